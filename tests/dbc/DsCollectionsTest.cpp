/*
 * Exercises the list, map, iterator and base object of the collections layer through their public
 * calls. The list tests share a fixture that starts as [a,b,c], and most then compare the
 * collection's ToString with an expected text, so one check covers content and order. Helpers hand
 * out new named objects, which match only by identity, and boxed values, which match by what they
 * hold. Several tests depend on who holds the last reference to an item, so extra copies of a
 * pointer can change their outcome.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dbc/DsCollections.h"
#include "dbc/DsMessages.h"
#include "dbc/DsVariant.h"

namespace {

// A plain object: searched for by identity, shown by its name.
class TNamed : public TDsAbstractObject {
public:
    explicit TNamed(std::string name) : FName(std::move(name)) {}
    std::string ToString() const override { return FName; }

private:
    std::string FName;
};

// An object that can be cloned.
class TCounter : public TDsAbstractObject, public virtual IDsClonnable {
public:
    explicit TCounter(int value) : Value(value) {}
    // Builds a new object from Value, so a test can tell the clone from the original by pointer
    // while the number stays equal.
    IInterfacePtr Clone() const override { return std::make_shared<TCounter>(Value); }
    std::string ToString() const override { return std::to_string(Value); }
    int Value;
};

// An interface reference that is not an IDsObject.
class TBare : public TInterfacedObject {};

// Every call makes a distinct object, so two calls with the same text give two different items or
// keys.
IInterfacePtr Named(const std::string& name) {
    return std::make_shared<TNamed>(name);
}

IInterfacePtr Value(const std::string& text) {
    return std::make_shared<TDsAnyValue>(text);
}

// The number goes into a variant as an integer before it is boxed, so Value(1) and Value("1")
// start from different kinds of value.
IInterfacePtr Value(int64_t number) {
    TDsVariant value;
    DefaultVariantManager()->SetAsInteger(value, number);
    return std::make_shared<TDsAnyValue>(value);
}

class DsCollection : public ::testing::Test {
protected:
    void SetUp() override {
        // The braced list holds temporary copies of the pointers, gone once the loop ends. After
        // that only the fixture members and the list own the items.
        for (const auto& item : {a, b, c}) list->Add(item);
    }
    IInterfacePtr a = Named("a");
    IInterfacePtr b = Named("b");
    IInterfacePtr c = Named("c");
    std::shared_ptr<TDsCollection> list = std::make_shared<TDsCollection>();
};

TEST_F(DsCollection, AddInsertRemoveExchange) {
    EXPECT_EQ(list->ToString(), "[a,b,c]");
    EXPECT_EQ(list->First(), a);
    EXPECT_EQ(list->Last(), c);

    auto d = Named("d");
    list->Insert(1, d);
    // Index 4 equals the count at this point, so the insert appends.
    list->Insert(4, Named("e"));
    EXPECT_EQ(list->ToString(), "[a,d,b,c,e]");
    EXPECT_EQ(list->Remove(d), 1);
    EXPECT_EQ(list->Remove(d), -1);
    // The list is [a,b,c,e] here. The exchange gives [e,b,c,a], and deleting index 2 then drops c.
    list->Exchange(0, 3);
    list->Delete(2);
    EXPECT_EQ(list->ToString(), "[e,b,a]");
    list->Put(1, c);
    EXPECT_EQ(list->IndexOf(c), 1);
    EXPECT_EQ(list->IndexOf(b), -1);
    EXPECT_EQ(list->IndexOf(nullptr), -1);
}

TEST_F(DsCollection, ReleasesTheItemsItDrops) {
    // A weak pointer observes without owning. With the fixture's own reference reset, the list
    // holds the last one, so Delete must destroy the object.
    std::weak_ptr<IInterface> watched = b;
    b.reset();
    list->Delete(1);
    EXPECT_TRUE(watched.expired());

    auto item = Named("x");
    watched = item;
    list->Add(item);
    item.reset();
    list->Clear();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(list->GetCount(), 0);
    // Clear gives back the storage as well as the items.
    EXPECT_EQ(list->GetCapacity(), 0);
}

TEST_F(DsCollection, IndexErrorsRaiseListErrors) {
    // Three items make 0 to 2 the valid indices. Insert also takes the count itself, so its
    // failing case lies further out.
    EXPECT_THROW(list->Get(3), EListError);
    EXPECT_THROW(list->Get(-1), EListError);
    EXPECT_THROW(list->Put(3, a), EListError);
    EXPECT_THROW(list->Delete(3), EListError);
    EXPECT_THROW(list->Exchange(0, 3), EListError);
    EXPECT_THROW(list->Insert(5, a), EListError);
    EXPECT_THROW(TDsCollection().First(), EListError);
    EXPECT_EQ(list->GetCount(), 3);
}

TEST_F(DsCollection, GrowsByTheRuleOfItsCapacity) {
    TDsCollection grown;
    std::vector<int32_t> capacities;
    for (int i = 0; i < 100; ++i) {
        const int32_t before = grown.GetCapacity();
        grown.Add(a);
        if (grown.GetCapacity() != before) capacities.push_back(grown.GetCapacity());
    }
    // The steps grow with the capacity: 4 at a time up to 12, then 16 at a time up to 76, then a
    // quarter rounded down, as 76 + 19 = 95 and 95 + 23 = 118. The last one holds all 100 items.
    EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
}

TEST_F(DsCollection, WholeCollectionOperations) {
    auto other = std::make_shared<TDsCollection>();
    // An empty argument answers false in all three calls, even for ContainsAll, where plain set
    // logic would say true.
    EXPECT_FALSE(list->ContainsAll(other));
    EXPECT_FALSE(list->AddAll(other));
    EXPECT_FALSE(list->RemoveAll(other));

    other->Add(a);
    other->Add(c);
    EXPECT_TRUE(list->ContainsAll(other));
    other->Add(Named("z"));
    EXPECT_FALSE(list->ContainsAll(other));

    // True although z was not in the list: removing a and c is enough to count as a change.
    EXPECT_TRUE(list->RemoveAll(other));
    EXPECT_EQ(list->ToString(), "[b]");
    // Adding a list to itself must take its size once; reading the growing count would never end.
    EXPECT_TRUE(list->AddAll(list));
    EXPECT_EQ(list->ToString(), "[b,b]");
}

TEST_F(DsCollection, IteratorReadsTheCountAnew) {
    auto it = list->GetIterator();
    EXPECT_EQ(it->Next(), a);
    list->Add(Named("d"));
    int rest = 0;
    while (it->HasNext()) {
        it->Next();
        ++rest;
    }
    // The remaining items are b, c and the d added after the iterator was made.
    EXPECT_EQ(rest, 3);
    EXPECT_EQ(it->Next(), nullptr);
    EXPECT_FALSE(it->HasNext());
}

TEST_F(DsCollection, CloneCopiesClonnableItemsAndSharesTheOthers) {
    auto counter = std::make_shared<TCounter>(7);
    list->Add(counter);
    list->Add(std::make_shared<TBare>());
    auto copy = std::dynamic_pointer_cast<IDsCollection>(list->Clone());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->GetCount(), 5);
    // A plain named object cannot be cloned, so the copy holds the same pointer; the counter at
    // index 3 gets a new object.
    EXPECT_EQ(copy->Get(0), a);
    auto copied = std::dynamic_pointer_cast<TCounter>(copy->Get(3));
    ASSERT_TRUE(copied);
    EXPECT_NE(copied, counter);
    EXPECT_EQ(copied->Value, 7);
    EXPECT_TRUE(copy->ToString().starts_with("[a,b,c,7,<"));
}

TEST_F(DsCollection, ReadOnlyViewRefusesChanges) {
    auto view = std::make_shared<TDsUnmodifiableCollection>(list);
    EXPECT_EQ(view->GetCount(), 3);
    EXPECT_EQ(view->Get(1), b);
    EXPECT_TRUE(view->Contains(c));
    EXPECT_EQ(view->ToString(), "[a,b,c]");

    const std::function<void()> writes[] = {
        [&] { view->Put(0, a); },     [&] { view->Add(a); },
        [&] { view->Insert(0, a); },  [&] { view->Remove(a); },
        [&] { view->Exchange(0, 1); }, [&] { view->Delete(0); },
        [&] { view->Clear(); },       [&] { view->AddAll(list); },
        [&] { view->RemoveAll(list); }};
    for (const auto& write : writes) {
        try {
            write();
            // A non-fatal failure, so the remaining writes are still tried.
            ADD_FAILURE() << "a write went through";
        } catch (const EInvalidOperation& e) {
            EXPECT_EQ(e.Message(), SImmutableOpIsNotAllowed);
        }
    }
    EXPECT_EQ(list->ToString(), "[a,b,c]");

    // The view follows its collection; its iterator walks the view.
    list->Add(Named("d"));
    int count = 0;
    for (auto it = view->GetIterator(); it->HasNext(); it->Next()) ++count;
    EXPECT_EQ(count, 4);
}

TEST(DsHashMap, PutGetRemoveAndViews) {
    auto map = std::make_shared<TDsHashMap>();
    auto k1 = Named("k1");
    auto v1 = Named("v1");
    map->Put(k1, v1);
    map->Put(Named("k2"), Named("v2"));
    EXPECT_EQ(map->GetCount(), 2);
    EXPECT_EQ(map->Get(k1), v1);
    EXPECT_EQ(map->Get(Named("k1")), nullptr);  // another object with the same text

    auto keys = map->GetKeys();
    // Repeated calls return the same view object, and it stays live: after k1 is removed, the keys
    // fetched earlier show only k2.
    EXPECT_EQ(keys, map->GetKeys());
    EXPECT_EQ(map->GetValues()->ToString(), "[v1,v2]");
    EXPECT_THROW(keys->Clear(), EInvalidOperation);

    EXPECT_TRUE(map->Remove(k1));
    EXPECT_FALSE(map->Remove(k1));
    EXPECT_EQ(keys->ToString(), "[k2]");
    map->Clear();
    EXPECT_EQ(map->GetCount(), 0);
}

TEST(DsHashMap, BoxedValuesAreEqualKeys) {
    auto map = std::make_shared<TDsHashMap>();
    map->Put(Value("1"), Named("first"));
    // The text "1" and the number 1 count as one key, so this Put replaces the first value instead
    // of adding an entry.
    map->Put(Value(1), Named("second"));
    EXPECT_EQ(map->GetCount(), 1);
    EXPECT_EQ(map->GetValues()->ToString(), "[second]");
    auto found = map->Get(Value(1));
    ASSERT_TRUE(found);
    EXPECT_EQ(std::dynamic_pointer_cast<IDsObject>(found)->ToString(), "second");
    EXPECT_EQ(map->Get(Value("2")), nullptr);
}

TEST(DsHashMap, CloneIsIndependent) {
    auto map = std::make_shared<TDsHashMap>();
    map->Put(Value("a"), Value(1));
    auto copy = std::dynamic_pointer_cast<IDsHashMap>(map->Clone());
    ASSERT_TRUE(copy);
    copy->Put(Value("b"), Value(2));
    EXPECT_EQ(map->GetCount(), 1);
    EXPECT_EQ(copy->GetCount(), 2);
    EXPECT_EQ(copy->GetKeys()->ToString(), "[a,b]");
    EXPECT_EQ(map->GetKeys()->ToString(), "[a]");
}

TEST(DsAbstractObject, IdentityHashAndText) {
    auto x = std::make_shared<TNamed>("x");
    IInterfacePtr same = x;
    EXPECT_TRUE(x->Equals(same));
    EXPECT_FALSE(x->Equals(Named("x")));
    EXPECT_FALSE(x->Equals(nullptr));
    // The hash follows the object, not its content: the same object reached
    // through another reference hashes alike, an equal-looking one does not.
    EXPECT_EQ(std::dynamic_pointer_cast<IDsObject>(same)->GetHashCode(), x->GetHashCode());
    // The temporary lives until the statement ends, so both objects exist while their hashes are
    // compared.
    EXPECT_NE(std::make_shared<TNamed>("x")->GetHashCode(), x->GetHashCode());
    try {
        x->Clone();
        FAIL() << "cloning a plain object";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), SClonningIsNotSupported);
    }
    EXPECT_TRUE(x->InstanceOf<IDsObject>());
    EXPECT_FALSE(x->InstanceOf<IDsCollection>());
    EXPECT_TRUE(TDsCollection().InstanceOf<IDsClonnable>());

    TDsIterator plain(nullptr);
    // The qualified call bypasses any override and runs the base text, which begins with the class
    // name of the object.
    EXPECT_TRUE(plain.TDsAbstractObject::ToString().starts_with("TDsIterator <"));
}

}  // namespace
