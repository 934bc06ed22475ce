/*
 * Checks that components free what they own and announce their removal, that an unsupported Assign
 * raises, and that collections keep the ids, order and update batching of their items. TWatcher
 * writes its own destruction and the notices it hears into a log held by the test, so comparing
 * the whole log proves the order of events as well as their number. TColumns does the like for
 * collections with a counter and a list of notices. The log must outlive the components that write
 * to it, so the tests declare it before the owners.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/Classes.h"

namespace {

// A component that records the removal notices it receives and keeps a
// reference that it clears on notice.
class TWatcher : public TComponent {
public:
    TWatcher(TComponent* owner, std::vector<std::string>* log, std::string tag)
        : TComponent(owner), FLog(log), FTag(std::move(tag)) {}
    ~TWatcher() override {
        if (FLog) FLog->push_back("destroy " + FTag);
    }
    TComponent* Link = nullptr;
    // Registers with c because c may belong to another owner, where its removal would not reach
    // this component through a shared one.
    void SetLink(TComponent* c) {
        Link = c;
        if (c) c->FreeNotification(this);
    }

protected:
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        // The log takes a line for whichever component is removed, but the pointer is cleared only
        // for the linked one. The derived part of that component may already be destroyed, so just
        // its address is compared.
        if (operation == opRemove) {
            if (FLog) FLog->push_back(FTag + " told");
            if (component == Link) Link = nullptr;
        }
    }

private:
    std::vector<std::string>* FLog;
    std::string FTag;
};

TEST(TComponent, OwnerFreesWhatItOwns) {
    std::vector<std::string> log;
    auto* owner = new TComponent(nullptr);
    auto* a = new TWatcher(owner, &log, "a");
    auto* b = new TWatcher(owner, &log, "b");
    EXPECT_EQ(owner->GetComponentCount(), 2);
    EXPECT_EQ(a->GetOwner(), owner);
    EXPECT_EQ(b->GetComponentIndex(), 1);
    EXPECT_EQ(owner->GetComponent(0), a);
    EXPECT_THROW(owner->GetComponent(2), EListError);
    delete owner;
    // Owned components go last first.
    EXPECT_EQ(log, (std::vector<std::string>{"destroy b", "destroy a"}));
}

TEST(TComponent, DeletingAnOwnedComponentLeavesItsOwner) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    new TComponent(&owner);
    // The deleted component must take itself off the owner's list; otherwise the owner, leaving
    // scope at the end of the test, would free it a second time.
    delete a;
    EXPECT_EQ(owner.GetComponentCount(), 1);
}

TEST(TComponent, FreeNotificationAcrossOwners) {
    std::vector<std::string> log;
    // Two separate owners, so the notice can travel only by way of FreeNotification.
    TComponent formA(nullptr), formB(nullptr);
    auto* watcher = new TWatcher(&formA, &log, "w");
    auto* target = new TWatcher(&formB, &log, "t");
    watcher->SetLink(target);
    delete target;
    EXPECT_EQ(watcher->Link, nullptr);
    // The derived part goes first; the notice comes from the base destructor.
    EXPECT_EQ(log, (std::vector<std::string>{"destroy t", "w told"}));
    // The link is gone both ways: deleting the watcher tells nobody.
    log.clear();
    delete watcher;
    EXPECT_EQ(log, (std::vector<std::string>{"destroy w"}));
}

TEST(TComponent, SiblingsHearOfRemovalThroughTheirOwner) {
    std::vector<std::string> log;
    {
        TComponent owner(nullptr);
        auto* watcher = new TWatcher(&owner, &log, "w");
        auto* target = new TWatcher(&owner, &log, "t");
        watcher->SetLink(target);
        // The watcher is both a sibling and registered for notice, yet the log shows one "w told":
        // the two routes do not double it.
        delete target;
        EXPECT_EQ(watcher->Link, nullptr);
        EXPECT_EQ(log, (std::vector<std::string>{"destroy t", "w told"}));
        // Freed with the owner: a component that was asked about is removed
        // with a notice to every sibling (itself included) before it goes.
        auto* other = new TWatcher(&owner, &log, "o");
        watcher->SetLink(other);
        // Cleared last, so that the log holds just what the owner's destructor causes. The owner
        // goes at the closing brace, and the log is compared after it.
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"o told", "w told", "destroy o", "destroy w"}));
}

TEST(TComponent, RemoveFreeNotificationStopsTheNotice) {
    std::vector<std::string> log;
    TComponent formA(nullptr), formB(nullptr);
    auto* watcher = new TWatcher(&formA, &log, "w");
    auto* target = new TWatcher(&formB, &log, "t");
    watcher->SetLink(target);
    target->RemoveFreeNotification(watcher);
    delete target;
    EXPECT_EQ(log, (std::vector<std::string>{"destroy t"}));
    // With the request withdrawn, Link still holds the address of the freed target. It may be
    // compared, as here, but not followed.
    EXPECT_EQ(watcher->Link, target);   // never told
}

TEST(TComponent, NamesAreUniqueWithinTheOwner) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName("edtNome");
    EXPECT_EQ(owner.FindComponent("EDTNOME"), a);
    EXPECT_EQ(owner.FindComponent("x"), nullptr);
    // Differs from the first name in case alone, so it counts as a duplicate.
    EXPECT_THROW(b->SetName("EdtNome"), EComponentError);
    EXPECT_THROW(b->SetName("1abc"), EComponentError);
    EXPECT_THROW(b->SetName("a b"), EComponentError);
    b->SetName("_ok2");
    // An empty name is exempt from the uniqueness and spelling rules; both components had none at
    // the start.
    b->SetName("");
    EXPECT_EQ(b->GetName(), "");
}

TEST(TComponent, InsertAndRemoveMoveOwnership) {
    TComponent first(nullptr), second(nullptr);
    auto* c = new TComponent(&first);
    // Inserting takes the component off its present owner's list, so it is not freed by both.
    second.InsertComponent(c);
    EXPECT_EQ(first.GetComponentCount(), 0);
    EXPECT_EQ(c->GetOwner(), &second);
    // After removal no owner frees the component, which is why the test deletes it itself.
    second.RemoveComponent(c);
    EXPECT_EQ(c->GetOwner(), nullptr);
    EXPECT_EQ(c->GetComponentIndex(), -1);
    delete c;
}

TEST(TComponent, StateFlags) {
    struct TLoadable : TComponent {
        using TComponent::TComponent;
        int LoadedCalls = 0;
        void Loaded() override {
            TComponent::Loaded();
            ++LoadedCalls;
        }
    };
    TComponent owner(nullptr);
    auto* c = new TLoadable(&owner);
    c->BeginLoading();
    EXPECT_TRUE(c->IsLoading());
    c->EndLoading();
    EXPECT_FALSE(c->IsLoading());
    EXPECT_EQ(c->LoadedCalls, 1);
    // Set on the owner and read on the child: the state reaches owned components.
    owner.SetDesigning(true);
    EXPECT_TRUE(c->IsDesigning());
    // Marks the tree as being destroyed but frees nothing yet, so c can still be asked.
    owner.Destroying();
    EXPECT_TRUE(c->IsDestroying());
}

TEST(TPersistent, AssignWithoutSupportRaises) {
    TComponent a(nullptr), b(nullptr);
    try {
        a.Assign(&b);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Não é possível atribuir TComponent a TComponent");
    }
}

class TColumn : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    std::string Title;
    // A null source or one of another class makes the cast yield null and is left to the base
    // class.
    void Assign(const TPersistent* source) override {
        if (auto* c = dynamic_cast<const TColumn*>(source)) {
            Title = c->Title;
            return;
        }
        TCollectionItem::Assign(source);
    }
};

class TColumns : public TCollection {
public:
    // The factory makes each added item a TColumn, which the static_cast in Item and in the tests
    // relies on.
    TColumns() : TCollection([](TCollection* c) { return new TColumn(c); }) {}
    TColumn* Item(int i) const { return static_cast<TColumn*>(GetItem(i)); }
    int Updates = 0;
    std::vector<std::string> Notices;

protected:
    void Update(TCollectionItem*) override { ++Updates; }
    void Notify(TCollectionItem* item, bool added) override {
        Notices.push_back(added ? "added" : "removed");
    }
};

TEST(TCollection, ItemsAndIds) {
    TColumns cols;
    auto* a = static_cast<TColumn*>(cols.Add());
    auto* b = static_cast<TColumn*>(cols.Add());
    auto* c = static_cast<TColumn*>(cols.Insert(0));
    EXPECT_EQ(cols.GetCount(), 3);
    EXPECT_EQ(c->GetIndex(), 0);
    // Ids follow the order of creation, not position: a keeps 0 although c now stands first.
    EXPECT_EQ(a->GetID(), 0);
    EXPECT_EQ(b->GetID(), 1);
    EXPECT_EQ(cols.FindItemID(1), b);
    EXPECT_EQ(cols.FindItemID(9), nullptr);
    // The order goes from c, a, b to b, c, a. Deleting c then leaves b, a, and Delete(0) leaves a
    // alone.
    b->SetIndex(0);
    EXPECT_EQ(cols.Item(0), b);
    EXPECT_EQ(cols.Item(2), a);
    EXPECT_THROW(b->SetIndex(5), EListError);
    delete c;
    EXPECT_EQ(cols.GetCount(), 2);
    cols.Delete(0);
    EXPECT_EQ(cols.Item(0), a);
    EXPECT_THROW(cols.GetItem(1), EListError);
    EXPECT_EQ(a->GetDisplayName(), "TColumn");
    // Three additions and two removals; the move by SetIndex sends no notice.
    EXPECT_EQ(cols.Notices, (std::vector<std::string>{"added", "added", "added", "removed", "removed"}));
}

TEST(TCollection, UpdatesAreBatched) {
    TColumns cols;
    cols.Add();
    int before = cols.Updates;
    // Between the two calls updates are held back, and two additions end in a single Update.
    cols.BeginUpdate();
    cols.Add();
    cols.Add();
    EXPECT_EQ(cols.Updates, before);
    cols.EndUpdate();
    EXPECT_EQ(cols.Updates, before + 1);
}

TEST(TCollection, AssignCopiesItems) {
    TColumns a, b;
    static_cast<TColumn*>(a.Add())->Title = "Nome";
    static_cast<TColumn*>(a.Add())->Title = "Idade";
    // Gives the target an item of its own, so a count of 2 rather than 3 proves that Assign
    // replaces the old items.
    b.Add();
    b.Assign(&a);
    ASSERT_EQ(b.GetCount(), 2);
    EXPECT_EQ(b.Item(1)->Title, "Idade");
    b.Clear();
    EXPECT_EQ(b.GetCount(), 0);
}

}  // namespace
