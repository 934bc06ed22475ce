// The data-aware radio buttons and the key-based dataset routines over the
// in-memory dataset.
#include <gtest/gtest.h>

#include <thread>

#include <QRadioButton>

#include "controls/extended/vgDBCtrl.h"
#include "controls/extended/vgDBUtl.h"
#include "gui/DBTestSupport.h"

using namespace guitest;

namespace {

// Fixture with two radio buttons bound to the same SEMESTRE field, one standing for "1" and the
// other for "2". Of the four records, the first two match one button each; the empty text and "A"
// match neither.
class DBRadioButtonTest : public DataFormTest {
protected:
    std::vector<TMemColumn> Columns() const override { return {{"ID", ftInteger, 0}, {"SEMESTRE", ftString, 2}}; }
    void SetUp() override {
        DataFormTest::SetUp();
        First = Make("1", 10);
        Second = Make("2", 40);
        // The ID is taken from the row count before the row goes in, so the IDs run from 1 to 4
        // and equal the record numbers the tests move to.
        for (const char* sem : {"1", "2", "", "A"}) Data->AddRow({Variant(Data->RowCount() + 1), Variant(sem)});
        ShowForm();
        Data->Open();
    }
    TDBRadioButton* Make(const char* value, int top) {
        auto* button = new TDBRadioButton(Form);
        button->SetParent(Form);
        button->SetBounds(10, top, 150, 20);
        button->SetValue(value);
        button->SetDataSource(Source);
        button->SetDataField("SEMESTRE");
        return button;
    }
    // Clicks the Qt widget itself, so the widget changes its own mark first, as with a user's
    // click, and the control has to react to that.
    void ClickButton(TDBRadioButton* button) { static_cast<QRadioButton*>(button->GetWidget())->click(); }

    TDBRadioButton* First = nullptr;
    TDBRadioButton* Second = nullptr;
};

}  // namespace

TEST_F(DBRadioButtonTest, TheFieldsTextChecksTheMatchingButton) {
    struct TCase {
        int Record;
        bool First, Second;
    };
    const TCase cases[] = {{1, true, false}, {2, false, true}, {3, false, false}, {4, false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Record);
        Data->SetRecNo(c.Record);
        EXPECT_EQ(First->GetChecked(), c.First);
        EXPECT_EQ(Second->GetChecked(), c.Second);
    }
    // Values compare with case.
    First->SetValue("a");
    // The loop ended on record 4, whose text is "A"; both checks below depend on that position.
    EXPECT_FALSE(First->GetChecked());
    First->SetValue("A");
    EXPECT_TRUE(First->GetChecked());
}

TEST_F(DBRadioButtonTest, AClickStoresTheButtonsValue) {
    // The dataset stands on record 1, which holds "1". The click opens an edit and writes "2" into
    // the field, but nothing is posted.
    ClickButton(Second);
    EXPECT_EQ(Data->GetState(), dsEdit);
    EXPECT_EQ(Field("SEMESTRE")->GetAsString(), "2");
    EXPECT_TRUE(Second->GetChecked());
    EXPECT_FALSE(First->GetChecked());
}

TEST_F(DBRadioButtonTest, AReadOnlyGroupDoesNotChange) {
    Second->SetReadOnly(true);
    // Set on the second button, read from the first: the two answer as one group.
    EXPECT_TRUE(First->GetReadOnly());
    ClickButton(Second);
    EXPECT_EQ(Data->GetState(), dsBrowse);
    EXPECT_EQ(Field("SEMESTRE")->GetAsString(), "1");
    EXPECT_FALSE(Second->GetChecked());
    // Qt marks a radio button as soon as it is clicked, so a refused change must also be taken
    // back in the widget, not just in the control's own state.
    EXPECT_FALSE(static_cast<QRadioButton*>(Second->GetWidget())->isChecked());

    // A dataset that cannot be edited: the same.
    Second->SetReadOnly(false);
    // The buttons accept changes again here, so the refusal has to come from the dataset.
    Data->ReadOnly = true;
    ClickButton(Second);
    EXPECT_EQ(Field("SEMESTRE")->GetAsString(), "1");
    EXPECT_FALSE(Second->GetChecked());
}

namespace {

// Fixture over five open records. The tests rely on ID and record number being equal: SetRecNo(3)
// is expected to give Id() 3.
class KeyRoutinesTest : public DataFormTest {
protected:
    void SetUp() override {
        DataFormTest::SetUp();
        Fill(5);
        Data->Open();
    }
};

}  // namespace

TEST_F(KeyRoutinesTest, KeyBookmarksAndLocate) {
    Data->SetRecNo(3);
    // With no field named, the key falls back to ID.
    PPKBookMarkData mark = GetKeyBookmark(Data, "");
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->KeyField, "ID");
    // Leaves record 3, so that only the mark can bring the dataset back to it.
    Data->First();
    EXPECT_TRUE(GotoKeyBookmark(Data, mark.get()));
    EXPECT_EQ(Id(), 3);
    FreeKeyBookmark(mark);
    // A freed mark gives false instead of a move; a missing key field likewise gives an empty
    // result and no exception.
    EXPECT_FALSE(GotoKeyBookmark(Data, mark.get()));
    EXPECT_FALSE(GetKeyBookmark(Data, "MISSING"));
    EXPECT_FALSE(LocateKey(Data, "MISSING", Variant(1)));
    EXPECT_TRUE(LocateKey(Data, "", Variant(5)));
    EXPECT_EQ(Id(), 5);
}

TEST_F(KeyRoutinesTest, RefreshReturnsToTheRecordOrTheGivenKey) {
    struct TCase {
        Variant Key;
        int Expected;
    };
    // Each case starts on record 2. An empty key returns there, 4 moves to record 4, and 99, which
    // no record has, falls back to 2.
    for (const TCase& c : {TCase{Variant(), 2}, TCase{Variant(4), 4}, TCase{Variant(99), 2}}) {
        SCOPED_TRACE(c.Expected);
        Data->SetRecNo(2);
        RefreshDataSet(Data, "ID", c.Key);
        EXPECT_TRUE(Data->GetActive());
        EXPECT_EQ(Id(), c.Expected);
    }
}

TEST_F(KeyRoutinesTest, OpenWithRetryAsksAgainUntilDeclined) {
    Data->Close();
    int failures = 2;
    Data->Faults["OpenCursor"] = [&] {
        // With failures at 2, the first two opens throw and the third succeeds, hence two
        // questions and two answers. The counter is captured by reference, so setting it later
        // arms the fault again.
        if (failures-- > 0) throw EDatabaseError("servidor ocupado");
    };
    TResponderScope scope;
    scope.Responder.MessageAnswers = {mrYes, mrYes};
    OpenWithRetry(Data);
    EXPECT_TRUE(Data->GetActive());
    ASSERT_EQ(scope.Responder.Messages.size(), 2u);
    EXPECT_EQ(scope.Responder.Messages[0].Text, "Cannot open table or query\n'servidor ocupado'\nRetry?");

    Data->Close();
    failures = 1;
    scope.Responder.MessageAnswers = {mrNo};
    // Declining ends in EAbort, not the database error. One failure is enough: a further attempt
    // would succeed and nothing would be thrown.
    EXPECT_THROW(OpenWithRetry(Data), EAbort);
    EXPECT_FALSE(Data->GetActive());
}

TEST(ScreenCursorStack, PushAndPopOnTheMainThreadOnly) {
    Application->Initialize();
    Screen->SetCursor(crDefault);
    PushScreenCursor(crHourGlass);
    EXPECT_EQ(Screen->GetCursor(), crHourGlass);
    PopScreenCursor();
    EXPECT_EQ(Screen->GetCursor(), crDefault);
    // A push from another thread must leave the cursor alone. The join comes before the check so
    // that the thread has finished by then.
    std::thread other([] { PushScreenCursor(crHourGlass); });
    other.join();
    EXPECT_EQ(Screen->GetCursor(), crDefault);
}

// Names TDataSet as the parent class, which the ancestor checks on TMemDataSet below need. C++
// wants a specialization declared before the first use that would instantiate it.
template <>
struct TClassParent<TMemDataSet> {
    using Type = TDataSet;
};

TEST(ClassList, OrderedItemsFollowTheirAncestorsAndLookupsWalkTheChain) {
    const TClassRef* persistent = ClassRefOf<TPersistent>();
    const TClassRef* component = ClassRefOf<TComponent>();
    const TClassRef* dataSet = ClassRefOf<TDataSet>();
    const TClassRef* memData = ClassRefOf<TMemDataSet>();
    EXPECT_TRUE(memData->InheritsFrom(component));
    EXPECT_FALSE(component->InheritsFrom(dataSet));

    TClassList list;
    EXPECT_EQ(list.Count(), 0);
    try {
        list.Items(0);
        FAIL() << "no list, no item";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "Lista de índices fora de faixa (0)");
    }
    // Only the addresses matter, as distinct data pointers for the items.
    int tags[4] = {};
    list.Add(dataSet, &tags[0], true, "data set");
    list.Add(memData, &tags[1], true, "memory");
    list.Add(persistent, &tags[2], true, "persistent");   // before its descendants
    list.Add(component, &tags[3], true, "component");     // after persistent, before data set
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Items(i)->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"persistent", "component", "data set", "memory"}));

    EXPECT_EQ(list.IndexOf(memData, false), 3);
    EXPECT_EQ(list.IndexOf(ClassRefOf<TObject>(), false), -1);
    // Inherited: the nearest ancestor, searched from the end.
    EXPECT_EQ(list.IndexOf(ClassRefOf<TDataSet>(), true), 2);
    // The search goes from the class asked for up to its ancestors, never down, so TObject finds
    // nothing although the items descend from it.
    EXPECT_EQ(list.IndexOf(ClassRefOf<TObject>(), true), -1);
    // Registering a class already listed returns its present index, 1, and adds no item.
    EXPECT_EQ(list.Register(component, nullptr, true, "again"), 1);
    EXPECT_EQ(list.Count(), 4);

    // Unordered items go to the end; emptying the list drops it.
    TClassList plain;
    plain.Add(memData, nullptr, false, "a");
    // In an ordered list TPersistent would go before its descendant; unordered, it stays second.
    plain.Add(persistent, nullptr, false, "b");
    EXPECT_EQ(plain.Items(1)->Name, "b");
    // The removed item passes to the caller, who frees it. The other item then moves down to index
    // 0, so the same call removes it too.
    delete plain.Delete(0);
    delete plain.Delete(0);
    EXPECT_EQ(plain.Count(), 0);
    EXPECT_THROW(plain.Items(0), EListError);
}

TEST_F(KeyRoutinesTest, TheRefreshRegistryKnowsTheRoutineOfEveryDataSet) {
    VgDBUtlStartup();
    // Stops the test here on a null registry, since the lines below dereference it.
    ASSERT_NE(Refreshers(), nullptr);
    EXPECT_EQ(FindRefresher(Data), &RefreshDataSet);
    // A second registration of the same class keeps one item.
    const int count = Refreshers()->Count();
    VgDBUtlStartup();
    EXPECT_EQ(Refreshers()->Count(), count);
    Data->SetRecNo(3);
    // Calls the routine through the pointer found; the empty key asks for a return to the current
    // record, 3.
    FindRefresher(Data)(Data, "ID", Variant());
    EXPECT_EQ(Id(), 3);
}
