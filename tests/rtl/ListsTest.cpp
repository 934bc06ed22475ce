/*
 * Checks TList, which holds bare pointers, and TStringList, which holds text lines with an
 * optional object beside each. Tests are chains of edits on one list, so an expectation often
 * depends on the state left by the steps before it, and a step added in the middle shifts the
 * indexes checked later. The delimited text tables keep input, expected items and expected text in
 * one row, so that parsing and writing back are checked together. The zero byte cases run in a
 * child process, which keeps a reading that does not end out of the test process.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/Classes.h"
#include "support/ChildProcess.h"

namespace {

// The lists under test store the addresses of these, so identity is what gets compared; only the
// sort test looks at the numbers. They are static, so nothing here has to be freed.
int A = 1, B = 2, C = 3;

TEST(TList, AddInsertDeleteMove) {
    TList list;
    EXPECT_EQ(list.Add(&A), 0);
    EXPECT_EQ(list.Add(&C), 1);
    list.Insert(1, &B);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list[0], &A);
    EXPECT_EQ(list[1], &B);
    EXPECT_EQ(list.Last(), &C);
    // Move takes the item out and puts it in at the target index, so the items between close up:
    // A,B,C becomes B,C,A. Exchange below swaps just the two ends, giving A,C,B, which is why
    // Remove then finds B at 2.
    list.Move(0, 2);
    EXPECT_EQ(list.IndexOf(&A), 2);
    EXPECT_EQ(list.First(), &B);
    list.Exchange(0, 2);
    EXPECT_EQ(list.First(), &A);
    EXPECT_EQ(list.Remove(&B), 2);
    EXPECT_EQ(list.Remove(&B), -1);
    EXPECT_EQ(list.Extract(&C), &C);
    EXPECT_EQ(list.Extract(&C), nullptr);
    EXPECT_EQ(list.GetCount(), 1);
    // Growing the count fills the new places with null, so one item becomes A,null,null; Pack then
    // drops the nulls and leaves A alone.
    list.SetCount(3);
    EXPECT_EQ(list[2], nullptr);
    list.Pack();
    EXPECT_EQ(list.GetCount(), 1);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCapacity(), 0);
}

TEST(TList, IndexErrorsRaiseListError) {
    TList list;
    list.Add(&A);
    EXPECT_THROW(list.Get(1), EListError);
    EXPECT_THROW(list.Get(-1), EListError);
    EXPECT_THROW(list.Delete(1), EListError);
    // With one item, 1 is still a place to insert at (the end), so 2 is the first index that is
    // refused.
    EXPECT_THROW(list.Insert(2, &B), EListError);
    EXPECT_THROW(list.Put(5, &B), EListError);
    EXPECT_THROW(list.Exchange(0, 1), EListError);
    EXPECT_THROW(list.Move(0, 3), EListError);
    EXPECT_THROW(list.SetCount(-1), EListError);
    // The capacity may not go below the count, which is 1 here; Clear is what brings both down to
    // 0.
    EXPECT_THROW(list.SetCapacity(0), EListError);
    list.Clear();
    EXPECT_THROW(list.First(), EListError);
    try {
        list.Get(7);
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "Índice da lista fora dos limites (7)");
    }
}

TEST(TList, SortAndNotifications) {
    // Notify is the virtual hook the list calls as items come and go. Each call is kept with its
    // action as a plain int, so the whole sequence can be compared in order.
    struct Recording : TList {
        std::vector<std::pair<void*, int>> Seen;
        void Notify(void* item, TListNotification action) override { Seen.emplace_back(item, action); }
    };
    Recording list;
    list.Add(&C);
    list.Add(nullptr);   // null items are not announced
    list.Add(&A);
    list.Delete(1);      // the null item: no notice
    list.Extract(&A);
    list.Delete(0);
    // Five of the calls above touch items and two of those concern the null one; the list must be
    // checked before it is destroyed, while the four notices are C and A added, A extracted and C
    // deleted.
    ASSERT_EQ(list.Seen.size(), 4u);
    EXPECT_EQ(list.Seen[0], std::make_pair(static_cast<void*>(&C), 0));   // added
    EXPECT_EQ(list.Seen[1], std::make_pair(static_cast<void*>(&A), 0));
    EXPECT_EQ(list.Seen[2], std::make_pair(static_cast<void*>(&A), 1));   // extracted
    EXPECT_EQ(list.Seen[3], std::make_pair(static_cast<void*>(&C), 2));   // deleted

    TList sorted;
    for (int* p : {&C, &A, &B}) sorted.Add(p);
    // The comparer receives the stored pointers themselves, not pointers to the list's slots,
    // hence the single cast. Subtraction gives the sign the sort needs, 1 - 3 = -2 for A before C,
    // and cannot overflow with values this small.
    sorted.Sort([](void* a, void* b) { return *static_cast<int*>(a) - *static_cast<int*>(b); });
    EXPECT_EQ(sorted[0], &A);
    EXPECT_EQ(sorted[2], &C);
}

TEST(TStringList, NameValueLines) {
    TStringList list;
    // Line breaks of both kinds are mixed on purpose: each ends one line, so "Host=localhost" must
    // come out without a trailing carriage return, and the final break adds no seventh line.
    list.SetText("Host=localhost\r\nPORT= 3306 \nhost=other\nempty=\nnovalue\nurl=a=b\n");
    ASSERT_EQ(list.GetCount(), 6);
    struct Case {
        const char* Name;
        const char* Value;
    };
    const Case cases[] = {
        {"host", "localhost"},   // names ignore case; the first line wins
        {"HOST", "localhost"},
        {"port", " 3306 "},      // the value is never trimmed
        {"empty", ""},
        {"novalue", ""},         // a line without "=" has no name
        {"url", "a=b"},          // everything after the first "="
        {"missing", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(list.GetValue(c.Name), c.Value) << c.Name;
    EXPECT_EQ(list.IndexOfName("HOST"), 0);
    // GetValue gives "" for an absent name, for an empty value and for a line without a separator;
    // IndexOfName is what tells them apart. The line "novalue" exists at index 4 but has no name
    // to be found by.
    EXPECT_EQ(list.IndexOfName("novalue"), -1);
    EXPECT_EQ(list.GetName(1), "PORT");
    EXPECT_EQ(list.GetName(4), "");
    EXPECT_EQ(list.GetValueFromIndex(5), "a=b");
    EXPECT_EQ(list.GetValueFromIndex(4), "");
}

// SetValue looks the name up first: a hit rewrites that line where it stands, a miss appends one,
// and an empty value removes the line instead of storing "name=".
TEST(TStringList, SetValueAddsReplacesAndDeletes) {
    TStringList list;
    list.SetValue("a", "1");
    list.SetValue("b", "2");
    list.SetValue("A", "3");   // the line takes the name as given
    EXPECT_EQ(list.GetText(), "A=3\r\nb=2\r\n");
    list.SetValue("b", "");
    EXPECT_EQ(list.GetCount(), 1);
    // The separator is read when a line is built or searched, so changing it affects the lines
    // already held too. With ':' the "=" in "x=y" is ordinary text of the value.
    list.NameValueSeparator = ':';
    list.SetValue("c", "x=y");
    EXPECT_EQ(list[1], "c:x=y");
    EXPECT_EQ(list.GetValue("C"), "x=y");
}

// Case folding covers accented letters, so Ç matches ç, but it does not strip accents: "acao" is a
// different word from "Ação" even while case is ignored.
TEST(TStringList, IndexOfIgnoresCaseOfAccentedLetters) {
    TStringList list{"Ação", "beta"};
    EXPECT_EQ(list.IndexOf("AÇÃO"), 0);
    EXPECT_EQ(list.IndexOf("acao"), -1);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf("AÇÃO"), -1);
    EXPECT_EQ(list.IndexOf("Ação"), 0);
}

TEST(TStringList, SortedListsAndDuplicates) {
    TStringList list;
    list.SetSorted(true);
    // "Maçã" equals "maçã" while case is ignored, so the second one is dropped and the spelling
    // added first stays; five calls leave four lines.
    for (const char* s : {"pera", "Banana", "abacaxi", "maçã", "Maçã"}) list.Add(s);
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"abacaxi", "Banana", "maçã", "pera"}));
    int index = -1;
    EXPECT_TRUE(list.Find("BANANA", index));
    EXPECT_EQ(index, 1);
    // On a miss, index is still set: it is the place where the text would keep the order.
    // "laranja" falls after "Banana" (1) and before "maçã", so it is 2.
    EXPECT_FALSE(list.Find("laranja", index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(list.Add("PERA"), 3);   // ignored duplicate: the index of the one present
    EXPECT_EQ(list.GetCount(), 4);
    // Placing a text by index could break the order that Find relies on, so a sorted list refuses
    // both Insert and Put, even at a valid index.
    EXPECT_THROW(list.Insert(0, "x"), EStringListError);
    EXPECT_THROW(list.Put(0, "x"), EStringListError);

    list.Duplicates = TDuplicates::dupError;
    EXPECT_THROW(list.Add("pera"), EStringListError);
    // The rule applies to later adds only. Two more spellings of "pera" join the one at index 3,
    // making six lines with equal ones at 3 to 5, and Find has to settle on the first of that run.
    list.Duplicates = TDuplicates::dupAccept;
    list.Add("pera");
    list.Add("Pera");
    EXPECT_EQ(list.GetCount(), 6);
    EXPECT_TRUE(list.Find("PERA", index));
    EXPECT_EQ(index, 3);   // the first of the equal ones

    // Case-sensitive order is re-established when the rule changes.
    list.SetCaseSensitive(true);
    EXPECT_TRUE(list.Find("Banana", index));
    EXPECT_FALSE(list.Find("banana", index));
    for (int i = 1; i < list.GetCount(); ++i) EXPECT_LE(AnsiCompareStr(list[i - 1], list[i]), 0);
}

TEST(TStringList, CustomSortAndObjects) {
    TStringList list{"10", "9", "100"};
    // The callback gets the list and two indexes rather than two strings, so it must read the
    // lines through the list. Comparing as numbers gives 9,10,100; comparing as text would put "9"
    // last.
    list.CustomSort([](TStringList* l, int a, int b) { return StrToInt(l->Get(a)) - StrToInt(l->Get(b)); });
    EXPECT_EQ(list.GetCommaText(), "9,10,100");
    TObject o1, o2;
    list.PutObject(0, &o1);
    // The objects have to travel with their lines. The insert gives 9,x,10,100; Move(1, 3) gives
    // 9,10,100,x; Exchange(0, 3) brings x and o2 to the front. Both objects live on the stack, so
    // this list must not own them.
    list.InsertObject(1, "x", &o2);
    EXPECT_EQ(list.GetObject(1), &o2);
    EXPECT_EQ(list.IndexOfObject(&o1), 0);
    list.Move(1, 3);
    EXPECT_EQ(list.GetObject(3), &o2);
    list.Exchange(0, 3);
    EXPECT_EQ(list.GetObject(0), &o2);
    EXPECT_THROW(list.GetObject(9), EStringListError);
    // Four lines are left, so 4 is the first index past the end.
    EXPECT_THROW(list.Delete(4), EStringListError);
}

TEST(TStringList, OwnsObjectsFreesThem) {
    // Static because the member functions of a local class cannot use the automatic variables of
    // the function around it.
    static int alive = 0;
    struct Counted : TObject {
        Counted() { ++alive; }
        ~Counted() override { --alive; }
    };
    {
        TStringList list;
        list.OwnsObjects = true;
        list.AddObject("a", new Counted);
        list.AddObject("b", new Counted);
        list.AddObject("c", new Counted);
        // An owning list frees an object as soon as its line is deleted, so three become two here;
        // the remaining two go when the list leaves the inner scope.
        list.Delete(0);
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
}

TEST(TStringList, ChangeEventsRespectUpdates) {
    TStringList list;
    int changes = 0, changing = 0;
    list.OnChange = [&](TObject*) { ++changes; };
    list.OnChanging = [&](TObject*) { ++changing; };
    list.Add("a");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(changing, 1);
    // Between BeginUpdate and EndUpdate the change event is held back: two adds and a delete leave
    // the counter at 1, and the closing call reports them as a single change.
    list.BeginUpdate();
    list.Add("b");
    list.Add("c");
    list.Delete(0);
    EXPECT_EQ(changes, 1);
    list.EndUpdate();
    EXPECT_EQ(changes, 2);
    list.SetText("x\ny");   // one bracket for the whole text
    EXPECT_EQ(changes, 3);
}

// A comma or a run of spaces outside quotes ends an item, and a doubled quote inside quotes stands
// for one. Back is the normal form rather than the input, so " a , b " returns as "a,b". An empty
// text is no item, a pair of quotes is one empty item, and a trailing comma adds an empty item.
TEST(TStringList, CommaAndDelimitedText) {
    struct Case {
        const char* Text;
        std::vector<std::string> Items;
        const char* Back;
    };
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}, "a,b,c"},
        {"a b", {"a", "b"}, "a,b"},
        {"\"a b\",c", {"a b", "c"}, "\"a b\",c"},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {" a , b ", {"a", "b"}, "a,b"},
        {"a,,b", {"a", "", "b"}, "a,,b"},
        {"a,", {"a", ""}, "a,"},
        {"", {}, ""},
        {"\"\"", {""}, "\"\""},
        {"ação,\"São Paulo\"", {"ação", "São Paulo"}, "ação,\"São Paulo\""},
    };
    for (const auto& c : cases) {
        TStringList list;
        list.SetCommaText(c.Text);
        EXPECT_EQ(list.ToVector(), c.Items) << c.Text;
        EXPECT_EQ(list.GetCommaText(), c.Back) << c.Text;
    }
    TStringList list;
    list.Delimiter = ';';
    list.QuoteChar = '\'';
    // With these settings the semicolon inside quotes is text, and a doubled quote character is a
    // single one, so 'it''s' reads as it's and is written back the same way.
    list.SetDelimitedText("a;'b;c';'it''s'");
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"a", "b;c", "it's"}));
    EXPECT_EQ(list.GetDelimitedText(), "a;'b;c';'it''s'");
}

// A zero byte outside quotes belongs to its item, as inside quotes, and the
// item is written back quoted. Run in a child: the reading used to add empty
// items without end.
TEST(TStringList, ZeroByteInCommaTextStaysInItsItem) {
    using namespace std::string_literals;
    // The texts are std::string, built from literals with the s suffix, because a const char*
    // would end at the zero byte and the case would lose its point.
    struct Case {
        std::string Text;
        std::vector<std::string> Items;
        std::string Back;
    };
    const Case cases[] = {
        {"a\0b"s, {"a\0b"s}, "\"a\0b\""s},
        {"\0"s, {"\0"s}, "\"\0\""s},
        {"x, \0 ,\"\0\""s, {"x", "\0"s, "\0"s}, "x,\"\0\",\"\0\""s},
    };
    for (const auto& c : cases) {
        const int code = childprocess::Run(
            [&] {
                TStringList list;
                list.SetCommaText(c.Text);
                // The result leaves the child as its return code: 1 for wrong items, 2 for right
                // items that are written back wrongly, 0 for success.
                if (list.ToVector() != c.Items) return 1;
                return list.GetCommaText() == c.Back ? 0 : 2;
            },
            20, size_t{512} << 20);
        // PrintToString shows the zero byte as an escape, which keeps the failing case readable.
        EXPECT_EQ(code, 0) << testing::PrintToString(c.Text);
    }
}

// Assigning a list leaves what adding its lines one by one leaves: in
// order or sorted (duplicates as the list takes them), objects and all, with
// one change told; a derived list's own adding is used.
TEST(TStringList, AssignLeavesWhatAddingEachLineLeaves) {
    TObject one, two;
    TStringList source;
    source.AddObject("b", &one);
    source.AddObject("a", nullptr);
    source.AddObject("b", &two);
    struct TKind {
        bool Sorted;
        TDuplicates Duplicates;
    };
    for (const TKind kind : {TKind{false, TDuplicates::dupIgnore}, TKind{true, TDuplicates::dupIgnore},
                             TKind{true, TDuplicates::dupAccept}}) {
        TStringList added, assigned;
        for (TStringList* list : {&added, &assigned}) {
            list->Duplicates = kind.Duplicates;
            list->SetSorted(kind.Sorted);
            // This line has to vanish: assigning replaces the contents, so the list filled by hand
            // is cleared first to match.
            list->Add("antes");
        }
        added.Clear();
        for (int i = 0; i < source.GetCount(); ++i) added.AddObject(source.Get(i), source.GetObject(i));
        int changes = 0;
        // Hooked up only now, so that the setup above is not counted and the counter shows what
        // Assign alone reports.
        assigned.OnChange = [&](TObject*) { ++changes; };
        assigned.Assign(&source);
        EXPECT_EQ(assigned.ToVector(), added.ToVector()) << kind.Sorted;
        ASSERT_EQ(assigned.GetCount(), added.GetCount());
        for (int i = 0; i < added.GetCount(); ++i) EXPECT_EQ(assigned.GetObject(i), added.GetObject(i)) << i;
        EXPECT_EQ(changes, 1);
        // Assigning a list to itself must leave it as it was; clearing the target before reading
        // the source would empty both.
        assigned.Assign(&assigned);
        EXPECT_EQ(assigned.ToVector(), added.ToVector());
    }
    class TUpperList : public TStringList {
    public:
        int AddObject(const std::string& s, TObject* obj) override {
            return TStringList::AddObject(AnsiUpperCase(s), obj);
        }
    };
    TUpperList upper;
    // Assign has to go through the virtual AddObject; a direct copy of the lines would leave them
    // in lower case.
    upper.Assign(&source);
    EXPECT_EQ(upper.ToVector(), (std::vector<std::string>{"B", "A", "B"}));
    TStringList plain;
    plain.Assign(&upper);
    EXPECT_EQ(plain.ToVector(), (std::vector<std::string>{"B", "A", "B"}));
    EXPECT_EQ(plain.GetObject(2), &two);
}

TEST(TStringList, TextAssignAndEquals) {
    TStringList a;
    // A CR LF pair, a lone LF and a lone CR each end one line, so the two LFs after "dois" leave
    // an empty line between, and the last CR adds none. GetText writes CR LF after each line,
    // whichever break was read.
    a.SetText("um\r\ndois\n\ntrês\r");
    EXPECT_EQ(a.ToVector(), (std::vector<std::string>{"um", "dois", "", "três"}));
    EXPECT_EQ(a.GetText(), "um\r\ndois\r\n\r\ntrês\r\n");
    TStringList b;
    b.Assign(&a);
    EXPECT_TRUE(b.Equals(&a));
    b.Add("x");
    EXPECT_FALSE(b.Equals(&a));
    // The list holds five lines and is its own source, so the number to copy must be fixed before
    // the first add; a loop against the growing count would not end.
    b.AddStrings(&b);
    EXPECT_EQ(b.GetCount(), 10);
    try {
        b.Assign(nullptr);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Não é possível atribuir nil a TStringList");
    }
}

}  // namespace
