// Opening, closing, the record buffer ring, navigation and bookmarks.
#include <cstdlib>

#include "DataSetFixture.h"
#include "db/DBConsts.h"

namespace {

using OpenCloseTest = RowsTest;

// The link has to be attached before Open, because its window decides how many rows are read: of
// 100 rows 20 are fetched, one call each. The active record stays on row 1, so Bof is on and Eof
// is off.
TEST_F(OpenCloseTest, OpenFetchesOnlyWhatTheLinksShow) {
    Fill(100);
    Attach(20);
    Data->Open();
    EXPECT_EQ(Data->CountOf("FetchRecord(next)"), 20);
    EXPECT_EQ(Data->LiveBuffers, 21);   // the window and one spare buffer
    EXPECT_EQ(Link.GetRecordCount(), 20);
    EXPECT_EQ(Id(), 1);
    EXPECT_TRUE(Data->GetBof());
    EXPECT_FALSE(Data->GetEof());
}

TEST_F(OpenCloseTest, OpenRunsTheCursorHooksBetweenItsEvents) {
    Fill(3);
    LogEvents(Data);
    Attach(2);
    Data->Open();
    // A partial name such as "Allocate" or "link." picks the log entries that carry it. A window
    // of two takes three allocations, one of them the spare. The second fetch reads beside row 1,
    // so the cursor is positioned on that row's buffer first.
    EXPECT_EQ(Data->LogOf({"BeforeOpen", "OpenCursor", "Allocate", "FetchRecord",
                           "PositionOnBuffer", "link.", "AfterOpen", "AfterScroll"}),
              (Strings{"BeforeOpen", "OpenCursor", "AllocateRecordBuffer", "AllocateRecordBuffer",
                       "AllocateRecordBuffer", "FetchRecord(next)", "PositionOnBuffer(1)",
                       "FetchRecord(next)", "link.ActiveChanged(on)", "AfterOpen", "AfterScroll"}));
    EXPECT_EQ(Data->GetState(), dsBrowse);
    EXPECT_EQ(Source->GetState(), dsBrowse);
}

TEST_F(OpenCloseTest, FailedOpenClosesTheCursorAndStaysClosed) {
    Fill(3);
    LogEvents(Data);
    // The fault is used up by one call, so the same dataset opens again below without Faults being
    // cleared.
    Data->Faults["OpenCursor"] = FailTimes("OpenCursor", 1);
    EXPECT_THROW(Data->Open(), EDatabaseError);
    EXPECT_FALSE(Data->GetActive());
    EXPECT_EQ(Data->GetState(), dsInactive);
    // CloseCursor runs although OpenCursor threw, so a half-opened cursor is not left behind, and
    // AfterOpen stays out because the open did not succeed.
    EXPECT_EQ(Data->LogOf({"BeforeOpen", "OpenCursor", "CloseCursor", "AfterOpen"}),
              (Strings{"BeforeOpen", "OpenCursor", "CloseCursor"}));
    Data->Open();   // the next attempt works
    EXPECT_EQ(Id(), 1);
}

TEST_F(OpenCloseTest, CloseReleasesEveryBufferBeforeClosingTheCursor) {
    Fill(5);
    Attach(3);
    LogEvents(Data);
    Data->Open();
    Data->Log.clear();
    Data->Close();
    // Four releases are the window of three and the spare. The link hears that it is off before
    // the buffers go, and the cursor is closed after the last of them.
    EXPECT_EQ(Data->LogOf({"BeforeClose", "link.", "Release", "CloseCursor", "AfterClose"}),
              (Strings{"BeforeClose", "link.ActiveChanged(off)", "ReleaseRecordBuffer",
                       "ReleaseRecordBuffer", "ReleaseRecordBuffer", "ReleaseRecordBuffer",
                       "CloseCursor", "AfterClose"}));
    EXPECT_EQ(Data->LiveBuffers, 0);
    EXPECT_EQ(Data->GetFieldCount(), 0);   // default fields go with the cursor
    EXPECT_EQ(Source->GetState(), dsInactive);
}

TEST_F(OpenCloseTest, ClosingDropsAPendingEditWithoutPosting) {
    Fill(2);
    Data->Open();
    Data->Edit();
    Field("NAME")->SetAsString("mudado");
    Data->Close();
    // Stored reads the row kept behind the dataset, with rows counted from 1, so it can be asked
    // after Close has taken the fields away.
    EXPECT_EQ(Data->Stored(1, "NAME"), Variant("N1"));
    EXPECT_EQ(Data->CountOf("PostRecord"), 0);
}

TEST_F(OpenCloseTest, OpenWithoutACursorGivesAnEmptyFieldlessDataset) {
    Fill(3);
    Data->NoCursor = true;
    Data->Open();
    EXPECT_TRUE(Data->GetActive());
    EXPECT_TRUE(Data->IsEmpty());
    EXPECT_TRUE(Data->GetEof());
    EXPECT_EQ(Data->GetFieldCount(), 0);
    EXPECT_EQ(Data->GetRecordCount(), 0);
    // With no cursor there are no buffers to fill, so the three moves must do nothing, without a
    // fetch or an error. Insert, which needs a record to work on, must raise instead.
    Data->First();
    Data->Next();
    Data->Last();
    EXPECT_EQ(Data->CountOf("FetchRecord(next)"), 0);
    EXPECT_EQ(Data->LiveBuffers, 0);
    EXPECT_THROW(Data->Insert(), EDatabaseError);
    Data->Close();
}

TEST_F(OpenCloseTest, LoadingOnlyRemembersActiveUntilLoaded) {
    Fill(1);
    Data->BeginLoading();
    // Between BeginLoading and EndLoading the request is just kept; EndLoading carries it out,
    // which is also where an error of the open comes up.
    Data->SetActive(true);
    EXPECT_FALSE(Data->GetActive());
    Data->EndLoading();
    EXPECT_TRUE(Data->GetActive());
}

TEST_F(OpenCloseTest, AnOpenErrorOfALoadedDatasetIsShownAtDesignTime) {
    Fill(1);
    std::vector<std::string> shown;
    SetExceptionDisplay([&](const std::exception& e) { shown.push_back(e.what()); });
    // Two failures are needed: one for the EndLoading at design time, which shows the error, and
    // one for the EndLoading at run time, which raises it.
    Data->Faults["OpenCursor"] = FailTimes("OpenCursor", 2);
    Data->SetDesigning(true);
    Data->BeginLoading();
    Data->SetActive(true);
    EXPECT_NO_THROW(Data->EndLoading());
    EXPECT_EQ(shown, (Strings{"OpenCursor falhou"}));
    Data->SetDesigning(false);
    Data->BeginLoading();
    Data->SetActive(true);
    EXPECT_THROW(Data->EndLoading(), EDatabaseError);   // at run time it is raised
    ShowException(EAbort("silencioso"));                // an abort is never shown
    EXPECT_EQ(shown.size(), 1u);
    // The display function holds a reference to the local list, so it has to be taken out before
    // the list goes out of scope.
    SetExceptionDisplay(nullptr);
}

TEST_F(OpenCloseTest, DestroyingAnOpenDatasetClosesItSilently) {
    Fill(3);
    Attach(2);
    // The events go to a local list because the dataset's own log is destroyed together with the
    // dataset, before the check.
    Strings events;
    Data->BeforeClose = [&](TDataSet*) { events.push_back("BeforeClose"); };
    Data->AfterClose = [&](TDataSet*) { events.push_back("AfterClose"); };
    Data->Open();
    delete Data;
    Data = nullptr;
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(Link.GetActive());
    EXPECT_EQ(Source->GetDataSet(), nullptr);
}

// The two fields are created by hand, so Open makes no default ones. Deleting ID while the dataset
// is open must close it first, as its buffers are laid out for the fields it had; NAME stays
// attached and serves the next Open alone.
TEST_F(OpenCloseTest, FreeingAFieldClosesItsDataset) {
    Fill(3);
    auto* id = new TIntegerField(&Owner);
    id->SetFieldName("ID");
    id->SetDataSet(Data);
    auto* name = new TStringField(&Owner);
    name->SetFieldName("NAME");
    name->SetDataSet(Data);
    Data->Open();
    delete id;
    EXPECT_FALSE(Data->GetActive());
    EXPECT_EQ(Data->GetFieldCount(), 1);
    Data->Open();
    EXPECT_EQ(name->GetAsString(), "N1");
}

// A component the dataset owns besides its fields, and one elsewhere linked
// to a field: both hear of the default fields as they come and go.
class TFieldWatcher : public TComponent {
public:
    TFieldWatcher(TComponent* owner, std::vector<std::string>* log) : TComponent(owner), FLog(log) {}
    // Set by the test and cleared in Notification when that component is removed, so it does not
    // keep pointing at a destroyed field.
    TComponent* Linked = nullptr;

protected:
    // The log words carry no component name, so what can be compared is how many notifications
    // came and in which order.
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        if (operation == opInsert) FLog->push_back("insert");
        if (operation == opRemove) {
            FLog->push_back("remove");
            if (component == Linked) Linked = nullptr;
        }
    }

private:
    std::vector<std::string>* FLog;
};

TEST_F(OpenCloseTest, DefaultFieldsComingAndGoingAreToldToTheDatasetsOtherComponents) {
    Fill(2);
    std::vector<std::string> owned, linked;
    auto* watcher = new TFieldWatcher(Data, &owned);
    TComponent elsewhere(nullptr);
    auto* outside = new TFieldWatcher(&elsewhere, &linked);
    // Close destroys the default fields and Open makes new ones, so a request for notice made on a
    // field ends with that field. The second round makes it again on the new NAME and shows that
    // reopening tells the watchers as the first open did.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        owned.clear();
        linked.clear();
        Data->Open();
        ASSERT_EQ(Data->GetFieldCount(), 3);
        EXPECT_EQ(owned, (std::vector<std::string>{"insert", "insert", "insert"}));
        outside->Linked = Data->FieldByName("NAME");
        // The outside watcher has another owner and hears nothing of these fields by itself. It
        // has to ask the field for notice, and so gets one "remove" and no "insert".
        outside->Linked->FreeNotification(outside);
        Data->Close();
        EXPECT_EQ(Data->GetFieldCount(), 0);
        EXPECT_EQ(owned, (std::vector<std::string>{"insert", "insert", "insert", "remove", "remove", "remove"}));
        EXPECT_EQ(outside->Linked, nullptr);
        EXPECT_EQ(linked, (std::vector<std::string>{"remove"}));
    }
    // Besides the fields, the watcher stays the dataset's own.
    EXPECT_EQ(Data->GetComponentCount(), 1);
    EXPECT_EQ(Data->GetComponent(0), watcher);
}

// --- Navigation

struct MoveCase {
    const char* Moves;   // F first, L last, N next, P prior, +n / -n MoveBy
    int Id;
    bool Bof;
    bool Eof;
};

class NavigationTest : public RowsTest, public ::testing::WithParamInterface<MoveCase> {};

// Each character of Moves is one call, and a signed number is one MoveBy. Ten rows over a window
// of four make some cases stay inside the window and others scroll it or fill it anew.
TEST_P(NavigationTest, LandsOnTheRecordWithItsFlags) {
    const MoveCase& c = GetParam();
    Fill(10);
    Attach(4);
    Data->Open();
    for (const char* p = c.Moves; *p; ++p) {
        switch (*p) {
            case 'F':
                Data->First();
                break;
            case 'L':
                Data->Last();
                break;
            case 'N':
                Data->Next();
                break;
            case 'P':
                Data->Prior();
                break;
            case '+':
            case '-': {
                char* end = nullptr;
                Data->MoveBy(static_cast<int>(std::strtol(p, &end, 10)));
                // strtol leaves end on the character after the number, and the loop's own step
                // then advances p once more, so p goes back by one. In "+5-3" end is at "-", p
                // rests on "5", and the next pass reads "-3": row 1 goes to 6, then to 3.
                p = end - 1;
                break;
            }
        }
    }
    EXPECT_EQ(Id(), c.Id) << c.Moves;
    EXPECT_EQ(Data->GetBof(), c.Bof) << c.Moves;
    EXPECT_EQ(Data->GetEof(), c.Eof) << c.Moves;
    // The link's window holds consecutive records around the active one.
    int first = Id() - Link.GetActiveRecord();
    // Moving the link's active record makes the fields read that row of the window, so the whole
    // window can be checked without scrolling the dataset. After "L" the active row is 3 and first
    // is 7, so the rows must read 7, 8, 9 and 10. The active row is put back after each look.
    for (int r = 0; r < Link.GetRecordCount(); ++r) {
        int saved = Link.GetActiveRecord();
        Link.SetActiveRecord(r);
        EXPECT_EQ(Id(), first + r) << c.Moves << " row " << r;
        Link.SetActiveRecord(saved);
    }
}

// Standing on an end row by itself does not set a flag; reaching beyond it does, as do First and
// Last. "+100" stops on 10 with Eof on, and "LP" turns Eof off again by leaving the end.
INSTANTIATE_TEST_SUITE_P(
    Moves, NavigationTest,
    ::testing::Values(MoveCase{"", 1, true, false}, MoveCase{"N", 2, false, false},
                      MoveCase{"NNNNN", 6, false, false}, MoveCase{"L", 10, false, true},
                      MoveCase{"LN", 10, false, true}, MoveCase{"LP", 9, false, false},
                      MoveCase{"LPPPPPP", 4, false, false}, MoveCase{"FP", 1, true, false},
                      MoveCase{"+3", 4, false, false}, MoveCase{"+100", 10, false, true},
                      MoveCase{"L-100", 1, true, false}, MoveCase{"+5-3", 3, false, false},
                      MoveCase{"LF", 1, true, false}));

using MoveTest = RowsTest;

// The answer is signed and counts the records really passed: from row 1 a request for 100 gives 9,
// one more gives 0, and going back by 100 gives -9.
TEST_F(MoveTest, MoveByAnswersHowFarItWent) {
    Fill(10);
    Data->Open();
    EXPECT_EQ(Data->MoveBy(100), 9);
    EXPECT_EQ(Data->MoveBy(1), 0);
    EXPECT_EQ(Data->MoveBy(-100), -9);
    EXPECT_EQ(Data->MoveBy(0), 0);
}

TEST_F(MoveTest, ScrollEventsSurroundEveryMove) {
    Fill(3);
    LogEvents(Data);
    Data->Open();
    Data->Log.clear();
    Data->Next();
    Data->Last();
    Data->First();
    EXPECT_EQ(Data->LogOf({"BeforeScroll", "AfterScroll"}),
              (Strings{"BeforeScroll", "AfterScroll", "BeforeScroll", "AfterScroll", "BeforeScroll",
                       "AfterScroll"}));
    Data->Log.clear();
    // First has left Bof on, so Prior returns before it runs an event or a fetch, and the whole
    // log stays empty.
    Data->Prior();   // already at the beginning: nothing happens
    EXPECT_TRUE(Data->Log.empty());
}

TEST_F(MoveTest, FetchingBeyondTheWindowPositionsOnItsEdgeFirst) {
    Fill(10);
    Attach(3);
    Data->Open();
    Data->Next();
    Data->Next();
    // The two moves stayed within rows 1 to 3. The next one needs row 4, which is read beside row
    // 3, so the cursor must stand there first.
    Data->Log.clear();
    Data->Next();
    EXPECT_EQ(Data->LogOf({"PositionOnBuffer", "FetchRecord"}),
              (Strings{"PositionOnBuffer(3)", "FetchRecord(next)"}));
    Data->Last();
    Data->Prior();
    Data->Prior();
    // Last filled the window with rows 8 to 10, and two Priors reached its first row. The third
    // must fetch row 7 from beside row 8.
    Data->Log.clear();
    Data->Prior();
    EXPECT_EQ(Data->LogOf({"PositionOnBuffer", "FetchRecord"}),
              (Strings{"PositionOnBuffer(8)", "FetchRecord(prior)"}));
    EXPECT_EQ(Id(), 7);
}

// A dataset whose fetch leaves its cursor on the row read is not positioned
// again before the next fetch beside that row; once the cursor went
// elsewhere (reading the record number, editing another record) it is, and
// every hook acts on the row it means.
TEST_F(MoveTest, AFetchThatLeavesTheCursorOnItsRowIsNotPositionedAgain) {
    Fill(10);
    Data->FetchPositionsCursor = true;
    Attach(3);
    Data->Open();
    Data->Next();
    Data->Next();
    Data->Log.clear();
    Data->Next();
    EXPECT_EQ(Data->LogOf({"PositionOnBuffer", "FetchRecord"}), (Strings{"FetchRecord(next)"}));
    EXPECT_EQ(Id(), 4);
    EXPECT_EQ(Data->CursorRow(), 4);

    // The record number puts the cursor on the active record (3); the fetch
    // after the window's edge (4) positions there first.
    Data->Prior();
    EXPECT_EQ(Data->GetRecNo(), 3);
    Data->Log.clear();
    // The window holds rows 2 to 4, so the first Next moves inside it without a fetch, and the
    // second has to read row 5.
    Data->Next();
    Data->Next();
    EXPECT_EQ(Data->LogOf({"PositionOnBuffer", "FetchRecord"}),
              (Strings{"PositionOnBuffer(4)", "FetchRecord(next)"}));
    EXPECT_EQ(Id(), 5);

    // Backwards alike: Last leaves the cursor on the window's first record.
    Data->Last();
    Data->Prior();
    Data->Prior();
    Data->Log.clear();
    Data->Prior();
    EXPECT_EQ(Data->LogOf({"PositionOnBuffer", "FetchRecord"}), (Strings{"FetchRecord(prior)"}));
    EXPECT_EQ(Id(), 7);

    // Editing a record that is not where the cursor stands changes that
    // record's row, and the next fetch still starts from the window's edge.
    Data->Next();
    // The window is now 7 to 9 with the cursor left on 7, while the active record is 8. Rows 7 and
    // 9 are checked as well, since a write made where the cursor stood would land on a neighbour.
    Data->Edit();
    Field("NAME")->SetAsString("changed");
    Data->Post();
    EXPECT_EQ(Data->Stored(8, "NAME").ToString(), "changed");
    EXPECT_EQ(Data->Stored(7, "NAME").ToString(), "N7");
    EXPECT_EQ(Data->Stored(9, "NAME").ToString(), "N9");
    Data->First();
    Data->MoveBy(4);
    EXPECT_EQ(Id(), 5);
    // The record after the deleted one becomes current: row 5 of the nine left holds ID 6, and
    // that is the record shown.
    Data->Delete();
    EXPECT_EQ(Data->RowCount(), 9);
    EXPECT_EQ(Data->IdAt(5), 6);
    EXPECT_EQ(Id(), 6);
}

// Next over a window of one record reads every record once, in order, ends
// on the last one at the end, and runs the same hooks whatever is told of
// the move (a scroll handler, a data source with a one-record link) and
// whether or not the fetch leaves the cursor on its row.
TEST_F(MoveTest, NextOverAWindowOfOneRecordAloneOrWatched) {
    struct Case {
        const char* Name;
        bool Handler;
        bool Linked;
        bool PositionsCursor;
    };
    for (const Case& c : {Case{"alone", false, false, false}, Case{"alone, cursor kept", false, false, true},
                          Case{"scroll handler", true, false, false}, Case{"linked", false, true, true}}) {
        SCOPED_TRACE(c.Name);
        TComponent owner(nullptr);
        // Each case gets a fresh dataset and source under a local owner, which frees them when the
        // round ends. The link still writes to the log of the fixture's first dataset, so its
        // notices do not mix with the hooks read below.
        Data = new TMemDataSet(&owner, {{"ID", ftInteger, 0}, {"NAME", ftString, 20}, {"VALUE", ftFloat, 0}});
        Source = new TDataSource(&owner);
        Fill(4);
        Data->FetchPositionsCursor = c.PositionsCursor;
        int scrolls = 0;
        if (c.Handler) Data->AfterScroll = [&](TDataSet*) { ++scrolls; };
        if (c.Linked) Attach(1);
        Data->Open();
        // Opening runs AfterScroll too, so the count starts again here. The loop then gives four:
        // three moves to rows 2, 3 and 4, and the Next that finds the end.
        scrolls = 0;
        std::vector<int> ids;
        Data->Log.clear();
        for (; !Data->GetEof(); Data->Next()) ids.push_back(Id());
        EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
        // Three records fetched after the first, one fetch past the last;
        // a fetch that did not keep the cursor positions it first.
        Strings wanted;
        for (int row = 1; row <= 4; ++row) {
            if (!c.PositionsCursor) wanted.push_back("PositionOnBuffer(" + std::to_string(row) + ")");
            wanted.push_back("FetchRecord(next)");
        }
        EXPECT_EQ(Data->LogOf({"PositionOnBuffer", "FetchRecord"}), wanted);
        EXPECT_EQ(scrolls, c.Handler ? 4 : 0);
        EXPECT_EQ(Id(), 4);
        EXPECT_FALSE(Data->GetBof());
        EXPECT_EQ(Data->MoveBy(1), 0);
        Data->Next();
        EXPECT_TRUE(Data->GetEof());
        EXPECT_EQ(Id(), 4);
        Data->Prior();
        EXPECT_EQ(Id(), 3);
        EXPECT_FALSE(Data->GetEof());

        // A failing fetch leaves the record shown, and the next Next goes on.
        Data->First();
        // The single failure hits the fetch of row 2. Row 1 must still be in the buffer
        // afterwards, and the second Next must read row 2 without skipping it.
        Data->Faults["FetchRecord"] = FailTimes("FetchRecord", 1);
        EXPECT_THROW(Data->Next(), EDatabaseError);
        EXPECT_EQ(Id(), 1);
        Data->Next();
        EXPECT_EQ(Id(), 2);
        Data->Faults.clear();
        // The link outlives this round's source, so it is detached before the local owner destroys
        // the source.
        if (c.Linked) Link.SetDataSource(nullptr);
        Data->Close();
    }
}

TEST_F(MoveTest, LastAndFirstMoveTheCursorBeforeFilling) {
    Fill(5);
    Attach(2);
    Data->Open();
    Data->Log.clear();
    Data->Last();
    // The cursor goes outside the rows first and the window is then filled inwards, one fetch per
    // row: 5 and 4 after MoveAfterLast, 1 and 2 after MoveBeforeFirst.
    EXPECT_EQ(Data->LogOf({"Move", "FetchRecord"}),
              (Strings{"MoveAfterLast", "FetchRecord(prior)", "FetchRecord(prior)"}));
    Data->Log.clear();
    Data->First();
    EXPECT_EQ(Data->LogOf({"Move", "FetchRecord"}),
              (Strings{"MoveBeforeFirst", "FetchRecord(next)", "FetchRecord(next)"}));
}

TEST_F(MoveTest, AnEmptyDatasetIsAtBothEnds) {
    Data->Open();
    EXPECT_TRUE(Data->IsEmpty());
    EXPECT_TRUE(Data->GetBof());
    EXPECT_TRUE(Data->GetEof());
    EXPECT_EQ(Data->MoveBy(1), 0);
    // With no rows Last must not turn Bof off as it does on a filled dataset; both flags stay on.
    Data->Last();
    EXPECT_TRUE(Data->GetBof());
    EXPECT_TRUE(Data->GetEof());
}

TEST_F(MoveTest, RecordNumbersAndCountComeFromTheDataset) {
    Fill(10);
    Data->Open();
    Data->MoveBy(2);
    Data->Log.clear();
    EXPECT_EQ(Data->GetRecNo(), 3);
    EXPECT_EQ(Data->LogOf({"PositionOnBuffer"}), (Strings{"PositionOnBuffer(3)"}));
    EXPECT_EQ(Data->GetRecordCount(), 10);
    EXPECT_EQ(Data->CountOf("CountRecords"), 1);
    Data->SetRecNo(7);
    EXPECT_EQ(Id(), 7);
    // A number outside the rows stops at the nearest one: 0 gives row 1 and 99 gives row 10.
    Data->SetRecNo(0);
    EXPECT_EQ(Id(), 1);
    Data->SetRecNo(99);
    EXPECT_EQ(Id(), 10);
}

TEST_F(MoveTest, LocateAndLookupAreTheDatasetsOwn) {
    Fill(10);
    Data->Open();
    EXPECT_TRUE(Data->Locate("NAME", Variant("N6"), {}));
    EXPECT_EQ(Id(), 6);
    EXPECT_TRUE(Data->GetFound());
    EXPECT_FALSE(Data->Locate("NAME", Variant("nada"), {}));
    EXPECT_EQ(Id(), 6);
    // Lookup reads NAME from the row with ID 3 while the active record stays on 6, unlike Locate,
    // which moves there when it finds a match.
    EXPECT_EQ(Data->Lookup("ID", Variant(3), "NAME"), Variant("N3"));
    EXPECT_EQ(Id(), 6);
}

TEST_F(MoveTest, RefreshKeepsTheRecordAndTheFields) {
    Fill(5);
    LogEvents(Data);
    Data->Open();
    Data->MoveBy(2);
    // The pointer is kept to show that Refresh does not rebuild the default fields as closing and
    // opening would, so pointers to them held elsewhere stay good.
    TField* name = Field("NAME");
    Data->Log.clear();
    Data->Refresh();
    EXPECT_EQ(Data->LogOf({"BeforeRefresh", "PositionOnBuffer", "RefreshCursor",
                           "FetchRecord(current)", "AfterRefresh"}),
              (Strings{"BeforeRefresh", "PositionOnBuffer(3)", "RefreshCursor",
                       "FetchRecord(current)", "AfterRefresh"}));
    EXPECT_EQ(Id(), 3);
    EXPECT_EQ(Field("NAME"), name);
}

// --- Bookmarks

using BookmarkTest = RowsTest;

TEST_F(BookmarkTest, GotoBookmarkReturnsToTheRecordCentred) {
    Fill(10);
    Attach(3);
    LogEvents(Data);
    Data->Open();
    Data->MoveBy(4);
    TBookmark mark = Data->GetBookmark();
    ASSERT_EQ(mark.size(), 4u);
    Data->Last();
    Data->Log.clear();
    Data->GotoBookmark(mark);
    EXPECT_EQ(Id(), 5);
    EXPECT_EQ(Link.GetActiveRecord(), 1);   // the middle of three
    // How many rows are fetched around the found one is left open, so the first three entries and
    // the last are compared. The size is asserted first because log[2] would otherwise read past a
    // short log.
    Strings log = Data->LogOf({"BeforeScroll", "GotoBookmarkRow", "FetchRecord", "AfterScroll"});
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "BeforeScroll");
    EXPECT_EQ(log[1], "GotoBookmarkRow(5)");
    EXPECT_EQ(log[2], "FetchRecord(current)");
    EXPECT_EQ(log.back(), "AfterScroll");
}

TEST_F(BookmarkTest, ValidityComparisonAndFreeing) {
    Fill(10);
    Data->Open();
    Data->Next();
    TBookmark second = Data->GetBookmark();
    Data->MoveBy(3);
    TBookmark fifth = Data->GetBookmark();
    EXPECT_TRUE(Data->BookmarkValid(second));
    EXPECT_EQ(Data->CompareBookmarks(second, fifth), -1);
    EXPECT_EQ(Data->CompareBookmarks(fifth, second), 1);
    EXPECT_EQ(Data->CompareBookmarks(fifth, fifth), 0);
    Data->SetBookmark(second);
    EXPECT_EQ(Id(), 2);
    Data->Delete();
    // The bookmark names the deleted row itself, not its position, so it does not become valid for
    // the row that moved up into second place.
    EXPECT_FALSE(Data->BookmarkValid(second));
    Data->FreeBookmark(fifth);
    EXPECT_TRUE(fifth.empty());
    EXPECT_FALSE(Data->BookmarkValid(fifth));
}

TEST_F(BookmarkTest, NoBookmarkWithoutACurrentRecord) {
    Data->Open();
    EXPECT_TRUE(Data->GetBookmark().empty());
    Data->Insert();
    EXPECT_TRUE(Data->GetBookmark().empty());   // a new record has none yet
}

TEST_F(BookmarkTest, AMissingRowKeepsTheDatasetWhereItWas) {
    Fill(5);
    Data->Open();
    Data->MoveBy(2);
    TBookmark third = Data->GetBookmark();
    Data->Delete();
    // Deleting row 3 made row 4 current. The failed jump must leave it so, rather than an empty
    // window or another row.
    EXPECT_THROW(Data->GotoBookmark(third), EDatabaseError);
    EXPECT_EQ(Id(), 4);
}

TEST_F(BookmarkTest, ExactResyncRequiresTheRow) {
    Fill(5);
    Data->Open();
    Data->MoveBy(2);
    TBookmark third = Data->GetBookmark();
    Data->Delete();
    Data->LenientBookmarks = true;   // the row is not found, but no error says so
    try {
        Data->GotoBookmark(third);
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        // The message tells the two failures apart: here the bookmark hook raised nothing, so the
        // error must come from the resync that then finds no record at the bookmark.
        EXPECT_EQ(e.Message(), SRecordNotFound);
    }
}

}   // namespace
