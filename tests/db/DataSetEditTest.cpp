// Edit, insert, append, post, cancel and delete: the order of the hooks and
// events, where new rows land, and the error events.
#include <algorithm>
#include <functional>

#include "DataSetFixture.h"
#include "db/DBConsts.h"

namespace {

// Each test starts on row 2 of 3, which is why PositionOnBuffer(2) recurs in the expectations. The
// window of 5 is larger than the data, so all rows are buffered. The log is cleared last and holds
// only what the test itself causes.
class EditTest : public RowsTest {
protected:
    void SetUp() override {
        Fill(3);
        Attach(5);
        LogEvents(Data);
        Data->Open();
        Data->Next();
        Data->Log.clear();
    }
};

// Links are told to finish pending work before BeforeEdit runs. The cursor is then put on the
// active row, because BeginRowEdit acts on the row under the cursor, and links hear of the new
// state only after that hook has succeeded.
TEST_F(EditTest, EditPositionsTheCursorBeforeTheRowHook) {
    Data->Edit();
    EXPECT_EQ(Data->LogOf({"BeforeEdit", "PositionOnBuffer", "BeginRowEdit", "link.", "AfterEdit"}),
              (Strings{"link.CheckBrowseMode", "BeforeEdit", "PositionOnBuffer(2)", "BeginRowEdit",
                       "link.EditingChanged(on)", "link.RecordChanged(nil)", "AfterEdit"}));
    EXPECT_EQ(Data->GetState(), dsEdit);
    EXPECT_EQ(Source->GetState(), dsEdit);
    Data->Log.clear();
    // A second Edit is a complete no-op: no event, hook or notification is repeated.
    Data->Edit();   // already editing
    EXPECT_TRUE(Data->Log.empty());
}

// There is no row to edit, so Edit falls through to an insert.
TEST_F(EditTest, EditingAnEmptyDatasetInserts) {
    TMemDataSet* empty = new TMemDataSet(&Owner, {{"ID", ftInteger, 0}});
    empty->Open();
    empty->Edit();
    EXPECT_EQ(empty->GetState(), dsInsert);
}

// All three operations refuse with the same message before any Before event fires, so handlers
// never see an operation that cannot happen.
TEST_F(EditTest, AReadOnlyDatasetRefusesEditAndInsert) {
    Data->ReadOnly = true;
    const std::vector<std::function<void()>> operations = {
        [this] { Data->Edit(); }, [this] { Data->Insert(); }, [this] { Data->Append(); }};
    for (const auto& operation : operations) {
        try {
            operation();
            // FAIL returns from the test at once, so a missing exception cannot pass unnoticed.
            FAIL() << "no error";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), SDataSetReadOnly);
        }
    }
    EXPECT_EQ(Data->GetState(), dsBrowse);
    EXPECT_TRUE(Data->LogOf({"Before"}).empty());
}

// Controls hand over their text first, so BeforePost already sees the final values. After the post
// the row is fetched again, so the buffer shows what was actually stored.
TEST_F(EditTest, PostWritesPendingControlEditsThenPostsAtTheActiveRow) {
    Data->Edit();
    Field("NAME")->SetAsString("Novo");
    Data->Log.clear();
    Data->Post();
    Strings log = Data->LogOf({"link.UpdateData", "link.CheckBrowseMode", "BeforePost",
                               "PostRecord", "FetchRecord(current)", "AfterPost"});
    EXPECT_EQ(log, (Strings{"link.UpdateData", "link.CheckBrowseMode", "BeforePost", "PostRecord",
                            "FetchRecord(current)", "AfterPost"}));
    // The cursor must be on the active row immediately before the hook, since other work may have
    // moved it since Edit.
    EXPECT_EQ(Data->Preceding("PostRecord"), "PositionOnBuffer(2)");
    EXPECT_EQ(Data->Stored(2, "NAME"), Variant("Novo"));
    EXPECT_EQ(Data->GetState(), dsBrowse);
    EXPECT_FALSE(Data->GetModified());
    EXPECT_EQ(Id(), 2);
}

// SetUp leaves the dataset browsing, where there is nothing to post.
TEST_F(EditTest, PostOutsideEditingIsAnError) {
    try {
        Data->Post();
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), SNotEditing);
    }
}

// The handler runs after the buffer is cleared, otherwise its default would be wiped. It also runs
// before AfterInsert, and what it writes leaves Modified false, so an untouched new record can
// still be dropped.
TEST_F(EditTest, InsertOpensARecordBeforeTheActiveOne) {
    Data->OnNewRecord = [this](TDataSet*) {
        Data->Log.push_back("OnNewRecord");
        Field("NAME")->SetAsString("padrão");
    };
    Data->Insert();
    EXPECT_EQ(
        Data->LogOf({"Before", "ClearRecordBuffer", "OnNewRecord", "link.DataSetChanged", "After"}),
        (Strings{"BeforeInsert", "BeforeScroll", "ClearRecordBuffer", "OnNewRecord",
                 "link.DataSetChanged", "AfterInsert", "AfterScroll"}));
    EXPECT_EQ(Data->GetState(), dsInsert);
    EXPECT_FALSE(Data->GetModified());   // the default values do not count
    EXPECT_EQ(Field("NAME")->GetAsString(), "padrão");
    // The new record takes index 1, the place of row 2, which moves down by one.
    EXPECT_EQ(Link.GetActiveRecord(), 1);
    Field("ID")->SetAsInteger(99);
    Data->Log.clear();
    Data->Post();
    // Posting puts the cursor on the old row 2, so the new row is stored in front of it: 99
    // becomes the second row and 2 the third.
    EXPECT_EQ(Data->Preceding("PostRecord"), "PositionOnBuffer(2)");   // the record it goes before
    EXPECT_EQ(Data->Preceding("AppendRecordRow"), "PostRecord");
    EXPECT_EQ(Data->Stored(2, "ID"), Variant(99));
    EXPECT_EQ(Data->Stored(3, "ID"), Variant(2));
    EXPECT_EQ(Id(), 99);
}

// With no neighbour to position on, Post moves before the first row instead, and PositionOnBuffer
// does not appear in the log at all.
TEST_F(EditTest, InsertIntoAnEmptyDatasetStartsBeforeTheFirstRow) {
    TMemDataSet* empty = new TMemDataSet(&Owner, {{"ID", ftInteger, 0}});
    empty->Open();
    empty->Insert();
    empty->FieldByName("ID")->SetAsInteger(7);
    empty->Log.clear();
    empty->Post();
    EXPECT_EQ(empty->LogOf({"Move", "PositionOnBuffer", "PostRecord"}),
              (Strings{"MoveBeforeFirst", "PostRecord"}));
    EXPECT_EQ(empty->RowCount(), 1);
    EXPECT_EQ(empty->FieldByName("ID")->GetAsInteger(), 7);
    EXPECT_FALSE(empty->IsEmpty());
}

// The window is refilled backwards from the end. Three of the four prior fetches deliver the three
// rows and the fourth finds none left, so the new record sits at index 3.
TEST_F(EditTest, AppendStandsAfterTheLastRowAndPostsThere) {
    Data->Append();
    EXPECT_EQ(Data->LogOf({"Before", "MoveAfterLast", "ClearRecordBuffer", "FetchRecord", "After"}),
              (Strings{"BeforeInsert", "BeforeScroll", "MoveAfterLast", "ClearRecordBuffer",
                       "FetchRecord(prior)", "FetchRecord(prior)", "FetchRecord(prior)",
                       "FetchRecord(prior)", "AfterInsert", "AfterScroll"}));
    EXPECT_EQ(Link.GetActiveRecord(), 3);   // below the three rows
    Field("ID")->SetAsInteger(4);
    Data->Log.clear();
    // The cursor is sent past the end again at post time, because the fetches after Append moved
    // it away.
    Data->Post();
    EXPECT_EQ(Data->LogOf({"MoveAfterLast", "PostRecord"}),
              (Strings{"MoveAfterLast", "PostRecord"}));
    EXPECT_EQ(Data->Stored(4, "ID"), Variant(4));
    EXPECT_EQ(Id(), 4);
}

// CancelEdits is logged with the state it runs in, here still edit, so the hook can tell what it
// is undoing. The fetch that follows brings N2 back into the buffer.
TEST_F(EditTest, CancelUndoesAnEditWhileStillEditing) {
    Data->Edit();
    Field("NAME")->SetAsString("descartado");
    Data->Log.clear();
    Data->Cancel();
    EXPECT_EQ(
        Data->LogOf({"Before", "CancelEdits", "FetchRecord(current)", "After"}),
        (Strings{"BeforeCancel", "CancelEdits(edit)", "FetchRecord(current)", "AfterCancel"}));
    EXPECT_EQ(Data->Preceding("CancelEdits(edit)"), "PositionOnBuffer(2)");
    EXPECT_EQ(Field("NAME")->GetAsString(), "N2");
    EXPECT_EQ(Data->GetState(), dsBrowse);
}

// Unlike cancelling an edit, this changes the active record, so the scroll events fire too. The
// cursor goes to row 2, the one the new record was opened in front of.
TEST_F(EditTest, CancelOfAnInsertReturnsToTheRecordBefore) {
    Data->Insert();
    Data->Log.clear();
    Data->Cancel();
    EXPECT_EQ(Data->LogOf({"Before", "CancelEdits", "FetchRecord(current)", "After"}),
              (Strings{"BeforeCancel", "BeforeScroll", "CancelEdits(insert)",
                       "FetchRecord(current)", "AfterCancel", "AfterScroll"}));
    EXPECT_EQ(Data->Preceding("CancelEdits(insert)"), "PositionOnBuffer(2)");
    EXPECT_EQ(Id(), 2);
    EXPECT_EQ(Data->RowCount(), 3);
    EXPECT_EQ(Link.GetRecordCount(), 3);
}

// The next row moves up into the gap: deleting 2 leaves 3 active. Deleting 3 has no next row, so 1
// becomes active, and deleting that one leaves the dataset at both ends at once. A further Delete
// is an error.
TEST_F(EditTest, DeleteRemovesTheActiveRowAndMovesOn) {
    Data->Delete();
    EXPECT_EQ(Data->LogOf({"Before", "DeleteCurrentRow", "FetchRecord(current)", "After"}),
              (Strings{"BeforeDelete", "BeforeScroll", "DeleteCurrentRow", "FetchRecord(current)",
                       "AfterDelete", "AfterScroll"}));
    EXPECT_EQ(Data->Preceding("DeleteCurrentRow"), "PositionOnBuffer(2)");
    EXPECT_EQ(Id(), 3);
    Data->Delete();   // the last row: the one before takes its place
    EXPECT_EQ(Id(), 1);
    Data->Delete();
    EXPECT_TRUE(Data->IsEmpty());
    EXPECT_TRUE(Data->GetBof());
    EXPECT_TRUE(Data->GetEof());
    try {
        Data->Delete();
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), SDataSetEmpty);
    }
}

// The new record was never stored, so there is no row to delete. The insert is cancelled, the hook
// is not called and row 2 is active again.
TEST_F(EditTest, DeleteWhileInsertingCancelsTheNewRecord) {
    Data->Insert();
    Data->Delete();
    EXPECT_EQ(Data->CountOf("DeleteCurrentRow"), 0);
    EXPECT_EQ(Data->RowCount(), 3);
    EXPECT_EQ(Id(), 2);
}

// Edit and Insert check ReadOnly up front, but here the hook is reached once and the refusal comes
// from there. A dataset that implements DeleteCurrentRow has to make that check itself.
TEST_F(EditTest, DeleteLeavesTheReadOnlyRefusalToTheDataset) {
    Data->ReadOnly = true;
    EXPECT_THROW(Data->Delete(), EDatabaseError);
    EXPECT_EQ(Data->CountOf("DeleteCurrentRow"), 1);
    EXPECT_EQ(Data->RowCount(), 3);
}

// Leaving row 2 with a changed NAME stores it before moving on to row 3. Leaving row 3 with
// nothing changed cancels the edit, so no needless PostRecord reaches the dataset.
TEST_F(EditTest, ScrollingPostsAModifiedRecordAndCancelsAnUnmodifiedOne) {
    Data->Edit();
    Field("NAME")->SetAsString("rolado");
    Data->Next();
    EXPECT_EQ(Data->Stored(2, "NAME"), Variant("rolado"));
    EXPECT_EQ(Id(), 3);
    Data->Edit();
    Data->Log.clear();
    Data->Prior();
    EXPECT_EQ(Data->CountOf("PostRecord"), 0);
    EXPECT_EQ(Data->CountOf("CancelEdits(edit)"), 1);
    EXPECT_EQ(Id(), 2);
}

// The exception reaches the caller, but only after the half-made record is undone: same active
// row, same row count in the link. The buffer count is compared to show that no record buffer was
// left behind.
TEST_F(EditTest, AFailingNewRecordStepReturnsToBrowsing) {
    Data->OnNewRecord = [](TDataSet*) { throw EDatabaseError("sem valor padrão"); };
    int buffers = Data->LiveBuffers;
    EXPECT_THROW(Data->Insert(), EDatabaseError);
    EXPECT_EQ(Data->GetState(), dsBrowse);
    EXPECT_EQ(Id(), 2);
    EXPECT_EQ(Link.GetRecordCount(), 3);
    EXPECT_EQ(Data->LiveBuffers, buffers);
}

// --- Error events

enum class Outcome { Done, Aborted, Raised };

// HookCalls includes the failing call, so a retry that works gives 2 and the other actions give 1.
// RowsAfter drops to 2 only when a delete finally succeeds.
struct ErrorCase {
    const char* Hook;
    TDataAction Action;
    int HookCalls;
    Outcome Result;
    TDataSetState StateAfter;
    int RowsAfter;
};

class ErrorEventTest : public EditTest, public ::testing::WithParamInterface<ErrorCase> {};

// One body serves three hooks. The named hook is made to fail, the matching error event answers
// with the case's action, and the outcome is read from the exception that escapes, if there is
// one.
TEST_P(ErrorEventTest, TheActionDecides) {
    const ErrorCase& c = GetParam();
    const std::string hook = c.Hook;
    int handled = 0;
    std::string message;
    auto handler = [&](TDataSet*, EDatabaseError& e, TDataAction& action) {
        ++handled;
        message = e.Message();
        action = c.Action;
    };
    // Only the first call fails, so a retry succeeds and the handler runs exactly once in every
    // case.
    Data->Faults[hook] = FailTimes(hook, 1);
    Outcome outcome = Outcome::Done;
    try {
        // A post needs an open edit with a change in it, so both are made before the failing call.
        if (hook == "PostRecord") {
            Data->OnPostError = handler;
            Data->Edit();
            Field("NAME")->SetAsString("x");
            Data->Post();
        } else if (hook == "BeginRowEdit") {
            Data->OnEditError = handler;
            Data->Edit();
        } else {
            Data->OnDeleteError = handler;
            Data->Delete();
        }
    } catch (const EAbort&) {
        // daAbort surfaces as EAbort, while daFail lets the original database error through with
        // its message intact.
        outcome = Outcome::Aborted;
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), hook + " falhou");
        outcome = Outcome::Raised;
    }
    EXPECT_EQ(outcome, c.Result);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(message, hook + " falhou");
    EXPECT_EQ(Data->CountOf(hook), c.HookCalls);
    EXPECT_EQ(Data->GetState(), c.StateAfter);
    EXPECT_EQ(Data->RowCount(), c.RowsAfter);
}

// A failed post stays in dsEdit, so the user's changes are not lost. A failed BeginRowEdit never
// enters dsEdit, and a failed delete keeps all three rows.
INSTANTIATE_TEST_SUITE_P(
    Actions, ErrorEventTest,
    ::testing::Values(ErrorCase{"PostRecord", daRetry, 2, Outcome::Done, dsBrowse, 3},
                      ErrorCase{"PostRecord", daAbort, 1, Outcome::Aborted, dsEdit, 3},
                      ErrorCase{"PostRecord", daFail, 1, Outcome::Raised, dsEdit, 3},
                      ErrorCase{"BeginRowEdit", daRetry, 2, Outcome::Done, dsEdit, 3},
                      ErrorCase{"BeginRowEdit", daFail, 1, Outcome::Raised, dsBrowse, 3},
                      ErrorCase{"DeleteCurrentRow", daRetry, 2, Outcome::Done, dsBrowse, 2},
                      ErrorCase{"DeleteCurrentRow", daAbort, 1, Outcome::Aborted, dsBrowse, 3}));

// The handler would ask for a retry, but an EConvertError goes straight to the caller without it.
// This fault has no limit on its calls, so a retry could not succeed either.
TEST_F(EditTest, ErrorsOtherThanDatabaseErrorsBypassTheErrorEvent) {
    bool handled = false;
    Data->OnPostError = [&](TDataSet*, EDatabaseError&, TDataAction& action) {
        handled = true;
        action = daRetry;
    };
    Data->Faults["PostRecord"] = [] { throw EConvertError("não é um número"); };
    Data->Edit();
    Field("NAME")->SetAsString("x");
    EXPECT_THROW(Data->Post(), EConvertError);
    EXPECT_FALSE(handled);
    EXPECT_EQ(Data->GetState(), dsEdit);
}

// A failed attempt may leave the cursor elsewhere, so the retry has to repeat the positioning and
// not just the hook.
TEST_F(EditTest, RetryPositionsTheCursorAgain) {
    Data->OnPostError = [](TDataSet*, EDatabaseError&, TDataAction& action) { action = daRetry; };
    Data->Faults["PostRecord"] = FailTimes("PostRecord", 1);
    Data->Edit();
    Field("NAME")->SetAsString("x");
    Data->Log.clear();
    Data->Post();
    // Skips to the entry after BeforePost and takes four: two attempts of two entries each. The
    // log must hold at least that many from there on.
    auto first = std::find(Data->Log.begin(), Data->Log.end(), "BeforePost") + 1;
    Strings attempts(first, first + 4);
    EXPECT_EQ(attempts,
              (Strings{"PositionOnBuffer(2)", "PostRecord", "PositionOnBuffer(2)", "PostRecord"}));
}

}   // namespace
