/*
 * Drives cached result sets against in-memory native rows and a recording resolver, checking what
 * a row shows, what stays pending and what gets posted. Rows are pulled from the native set as the
 * cursor reaches them. An edit lives beside the stored row until UpdateRow, InsertRow or DeleteRow
 * takes it. The change is then posted at once or, after SetCachedUpdates(true), held until
 * PostUpdates or SetCachedUpdates(false). RevertRecord and CancelUpdates go back to the saved
 * rows. Later tests repeat this over packed rows, blobs and values too long for their column.
 */
#include <gtest/gtest.h>

#include <functional>

#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsMessages.h"
#include "dbc/ResultSetTestSupport.h"

namespace {

// A cached result set over an in-memory native result set of names, with a
// recording resolver; updatable.
class CachedResultSet : public ::testing::Test {
protected:
    // Builds rows 1 to Rows, so Open(3) gives name1, name2 and name3 with IDs 1 to 3. MaxRows goes
    // on the statement shared with the native set; the default 0 sets no limit. Native is kept as
    // a member so that a test can see how far the cache has read.
    void Open(int Rows, int32_t MaxRows = 0) {
        std::vector<TestRow> rows;
        // Row 2 alone has a null note, which gives the null tests a fixed place to look; the other
        // rows share the text "n".
        for (int i = 1; i <= Rows; ++i)
            rows.push_back({Text("name" + std::to_string(i)), Int(i), i == 2 ? Null() : Text("n")});
        auto statement = std::make_shared<TDsAbstractStatement>(nullptr, nullptr);
        statement->SetMaxRows(MaxRows);
        statement->SetResultSetType(rtScrollInsensitive);
        Native = std::make_shared<TTestResultSet>(
            statement,
            std::vector<TestColumn>{{"NAME", stString, 20}, {"ID", stInteger}, {"NOTE", stAsciiStream}},
            rows);
        Resolver = std::make_shared<TRecordingResolver>();
        Cached = std::make_shared<TDsCachedResultSet>(Native, "SELECT", Resolver);
        Cached->SetConcurrency(rcUpdatable);
    }
    // Refusals closes and resets Cached itself, so the pointer may be null here.
    void TearDown() override {
        if (Cached) Cached->Close();
    }
    std::string Name() { return Cached->GetString(1); }

    std::shared_ptr<TTestResultSet> Native;
    std::shared_ptr<TRecordingResolver> Resolver;
    std::shared_ptr<TDsCachedResultSet> Cached;
};

}  // namespace

TEST_F(CachedResultSet, RowsAreFetchedOnDemandWithTheirValues) {
    Open(5);
    EXPECT_EQ(Cached->GetRow(), 0);
    // The move goes straight from before the first row to row 2, so the cache has to read two
    // native rows and then stop.
    ASSERT_TRUE(Cached->MoveAbsolute(2));
    EXPECT_EQ(Native->GetRow(), 2);  // nothing beyond row 2 was read
    EXPECT_EQ(Name(), "name2");
    EXPECT_EQ(Cached->GetInt(2), 2);
    EXPECT_TRUE(Cached->IsNull(3));
    // A null reads as an empty string, so WasNull, asked straight after the getter, is what tells
    // it from a real empty text.
    EXPECT_EQ(Cached->GetString(3), "");
    EXPECT_TRUE(Cached->WasNull());
    ASSERT_TRUE(Cached->First());
    // Row 1 comes back from the cache with its note, although the native cursor has already gone
    // past it.
    EXPECT_EQ(Cached->GetBlob(3)->GetString(), "n");
    EXPECT_EQ(Cached->GetMetadata()->GetColumnLabel(2), "ID");
    EXPECT_TRUE(Cached->IsLast() == false);
    EXPECT_TRUE(Cached->Last());
    EXPECT_EQ(Cached->GetRow(), 5);
}

TEST_F(CachedResultSet, MovingAtTheEdges) {
    Open(3);
    // Position 0 counts as before the first row: the move returns false and a getter then throws
    // instead of returning a default.
    EXPECT_FALSE(Cached->MoveAbsolute(0));
    EXPECT_TRUE(Cached->IsBeforeFirst());
    EXPECT_EQ(ErrorOf([&] { Cached->GetInt(2); }), "Row data is not available");
    // Before every row is fetched, last + 1 fetches the next row and lands on it.
    ASSERT_TRUE(Cached->MoveAbsolute(1));
    EXPECT_TRUE(Cached->MoveAbsolute(2));
    EXPECT_EQ(Cached->GetInt(2), 2);
    // Last fetches the remaining row, so the count is now known to be 3 and position 4 can no
    // longer bring in another row.
    Cached->Last();
    EXPECT_FALSE(Cached->MoveAbsolute(4));
    EXPECT_TRUE(Cached->IsAfterLast());
    EXPECT_FALSE(Cached->MoveAbsolute(5));
    EXPECT_FALSE(Cached->MoveAbsolute(-1));
    // Neither 5 nor -1 takes the cursor elsewhere: it reads as row count plus one, 3 + 1 = 4.
    EXPECT_EQ(Cached->GetRow(), 4);
}

// The native set holds 50 rows, but the statement's limit of 10 makes row 10 the last one, and
// asking for row 11 fetches nothing more.
TEST_F(CachedResultSet, RowLimitStopsLastAtTheLimit) {
    Open(50, 10);
    EXPECT_TRUE(Cached->Last());
    EXPECT_EQ(Cached->GetRow(), 10);
    EXPECT_EQ(Cached->GetInt(2), 10);
    EXPECT_FALSE(Cached->MoveAbsolute(11));
}

TEST_F(CachedResultSet, AnEditWithoutUpdateRowLeavesTheStoredRow) {
    Open(3);
    Cached->First();
    Cached->UpdateString(1, "changed");
    Cached->UpdateString(3, "new note");
    // Getters read the edit in progress, so the new text is visible before UpdateRow.
    EXPECT_EQ(Name(), "changed");
    // Leaving the row drops the unsaved edit. Coming back shows the stored values, the note
    // included.
    Cached->Next();
    Cached->First();
    EXPECT_EQ(Name(), "name1");
    EXPECT_EQ(Cached->GetString(3), "n");  // the blob was cloned for the edit
    Cached->UpdateRow();                   // nothing changed since moving: no post
    EXPECT_TRUE(Resolver->Posts.empty());
}

// Cached updates are not switched on here, so UpdateRow, InsertRow and DeleteRow each post before
// they return. The three post counts follow one row through a change, an insert and a delete.
TEST_F(CachedResultSet, ImmediatePostingReachesTheResolverAtOnce) {
    Open(3);
    // Stopping at row 2 leaves name3 unfetched, which decides where the inserted row lands further
    // down.
    Cached->MoveAbsolute(2);
    Cached->UpdateString(1, "second");
    Cached->UpdateRow();
    ASSERT_EQ(Resolver->Posts.size(), 1u);
    EXPECT_EQ(Resolver->Posts[0].Type, utModified);
    EXPECT_EQ(Resolver->Posts[0].OldValue, "name2");
    EXPECT_EQ(Resolver->Posts[0].NewValue, "second");
    // A successful post clears both the pending entry and the row's modified state, so nothing
    // would be posted a second time.
    EXPECT_FALSE(Cached->IsPendingUpdates());
    EXPECT_FALSE(Cached->RowUpdated());  // posted rows are unmodified again

    Cached->MoveToInsertRow();
    Cached->UpdateString(1, "fourth");
    Cached->UpdateInt(2, 4);
    Cached->InsertRow();
    ASSERT_EQ(Resolver->Posts.size(), 2u);
    EXPECT_EQ(Resolver->Posts[1].Type, utInserted);
    EXPECT_EQ(Resolver->Posts[1].OldValue, "fourth");  // the saved copy of an insert
    EXPECT_EQ(Resolver->Defaults, 1);
    // The new row follows the rows fetched so far; the rest come after it.
    EXPECT_EQ(Cached->GetRow(), 3);
    EXPECT_EQ(Name(), "fourth");
    // Two fetched rows plus the insert made three; Last now brings in name3 as row 4, behind the
    // inserted row.
    EXPECT_TRUE(Cached->Last());
    EXPECT_EQ(Cached->GetRow(), 4);
    EXPECT_EQ(Name(), "name3");
    Cached->MoveAbsolute(3);

    Cached->DeleteRow();
    ASSERT_EQ(Resolver->Posts.size(), 3u);
    EXPECT_EQ(Resolver->Posts[2].Type, utDeleted);
    EXPECT_TRUE(Cached->RowDeleted());  // deleted rows stay in the list
}

// The saved copy is taken at the first UpdateRow and kept through later ones. With name1 changed
// to "one" and then "two", the initial row is still name1, and a later post carries the first old
// value with the last new one.
TEST_F(CachedResultSet, TwoUpdatesKeepOnePendingEntryAndRevertRestoresTheFirstState) {
    Open(3);
    Cached->SetCachedUpdates(true);
    Cached->First();
    Cached->UpdateString(1, "one");
    Cached->UpdateRow();
    Cached->UpdateString(1, "two");
    Cached->UpdateRow();
    EXPECT_TRUE(Cached->RowUpdated());
    Cached->MoveToInitialRow();
    EXPECT_EQ(Name(), "name1");
    // MoveToInitialRow changes what the getters show, not the stored row, so the changed text
    // "two" is still there after going back.
    Cached->MoveToCurrentRow();
    Cached->First();
    EXPECT_EQ(Name(), "two");
    // Reverting skips the intermediate "one" and removes the pending entry, so the next change
    // starts with a fresh saved copy of name1.
    Cached->RevertRecord();
    EXPECT_EQ(Name(), "name1");
    EXPECT_FALSE(Cached->IsPendingUpdates());
    EXPECT_TRUE(Resolver->Posts.empty());

    Cached->UpdateString(1, "three");
    Cached->UpdateRow();
    Cached->UpdateString(1, "four");
    Cached->UpdateRow();
    // Switching cached updates off flushes what is pending. "three" and "four" were merged into
    // one entry, hence a single post from name1 to "four".
    Cached->SetCachedUpdates(false);  // posts
    ASSERT_EQ(Resolver->Posts.size(), 1u);
    EXPECT_EQ(Resolver->Posts[0].OldValue, "name1");
    EXPECT_EQ(Resolver->Posts[0].NewValue, "four");
}

TEST_F(CachedResultSet, CancelledInsertsStayAsDeletedRows) {
    Open(2);
    Cached->SetCachedUpdates(true);
    Cached->Last();
    Cached->MoveToInsertRow();
    Cached->UpdateString(1, "new");
    Cached->InsertRow();
    EXPECT_TRUE(Cached->RowInserted());
    // Cancelling an insert has no earlier state to return to, so the row keeps its place, marked
    // deleted: two fetched rows plus this one keep the count at 3.
    Cached->CancelUpdates();
    EXPECT_FALSE(Cached->IsPendingUpdates());
    Cached->Last();
    EXPECT_EQ(Cached->GetRow(), 3);
    EXPECT_TRUE(Cached->RowDeleted());
    EXPECT_TRUE(Resolver->Posts.empty());

    // Deleting a pending insert drops it: nothing is posted for it.
    Cached->MoveToInsertRow();
    Cached->UpdateString(1, "other");
    Cached->InsertRow();
    // The server has not seen this insert, so deleting it cancels the pending entry instead of
    // adding a delete to post.
    Cached->DeleteRow();
    EXPECT_TRUE(Cached->RowDeleted());
    Cached->PostUpdates();
    EXPECT_TRUE(Resolver->Posts.empty());
}

TEST_F(CachedResultSet, PostingStopsAtTheFirstFailureAndKeepsTheRest) {
    Open(3);
    Cached->SetCachedUpdates(true);
    for (int row = 1; row <= 3; ++row) {
        Cached->MoveAbsolute(row);
        // The IDs become 10, 20 and 30 while the names stay untouched, so the old name in each
        // post shows which row it came from and in what order.
        Cached->UpdateInt(2, 10 * row);
        Cached->UpdateRow();
    }
    Resolver->Fail = true;
    // The first post throws and the changes stay pending, so the same call can be repeated once
    // the cause is gone. The retry ends with exactly three posts: no row is lost or recorded
    // twice.
    EXPECT_THROW(Cached->PostUpdates(), EDsSQLException);
    EXPECT_TRUE(Cached->IsPendingUpdates());
    Resolver->Fail = false;
    Cached->PostUpdates();
    ASSERT_EQ(Resolver->Posts.size(), 3u);
    EXPECT_EQ(Resolver->Posts[0].OldValue, "name1");  // oldest change first
    EXPECT_EQ(Resolver->Posts[2].OldValue, "name3");
}

// Without cached updates a failed post must leave no trace, since no pending entry would remain to
// retry or revert. The update, insert and delete paths each undo their own change to the rows and
// the pending list.
TEST_F(CachedResultSet, AFailedImmediatePostRestoresTheRow) {
    Open(2);
    Resolver->Fail = true;
    Cached->First();
    Cached->UpdateString(1, "lost");
    try {
        Cached->UpdateRow();
        // Without this an UpdateRow that returned normally would skip the catch block and its
        // checks unnoticed.
        FAIL() << "no error";
    } catch (const EDsSQLException& e) {
        EXPECT_EQ(e.GetErrorCode(), 1062);
        EXPECT_EQ(e.Message(), "SQL Error: Duplicate entry");
    }
    EXPECT_EQ(Name(), "name1");
    EXPECT_FALSE(Cached->IsPendingUpdates());

    Cached->MoveToInsertRow();
    Cached->UpdateString(1, "never");
    // The row was to be added for the insert, so the failure has to take it out again; a cancelled
    // insert, by contrast, stays in the list as deleted.
    EXPECT_THROW(Cached->InsertRow(), EDsSQLException);
    EXPECT_FALSE(Cached->IsPendingUpdates());
    Cached->Last();
    EXPECT_EQ(Cached->GetRow(), 2);  // the row count did not change

    Cached->First();
    EXPECT_THROW(Cached->DeleteRow(), EDsSQLException);
    EXPECT_FALSE(Cached->RowDeleted());
    EXPECT_EQ(Name(), "name1");
}

TEST_F(CachedResultSet, Refusals) {
    Open(2);
    // No row has been fetched or moved to yet, so there is nothing to update.
    EXPECT_EQ(ErrorOf([&] { Cached->UpdateRow(); }), "Row data is not available");
    Cached->First();
    Cached->SetConcurrency(rcReadOnly);
    EXPECT_EQ(ErrorOf([&] { Cached->UpdateRow(); }), "Operation is not allowed in READ ONLY mode");
    EXPECT_EQ(ErrorOf([&] { Cached->DeleteRow(); }), "Operation is not allowed in READ ONLY mode");
    Cached->SetConcurrency(rcUpdatable);
    // With cached updates on, the delete is only held as pending, yet the row already refuses
    // further updates.
    Cached->SetCachedUpdates(true);
    Cached->DeleteRow();
    EXPECT_EQ(ErrorOf([&] { Cached->UpdateRow(); }), "Cannot update a deleted row");
    EXPECT_EQ(ErrorOf([&] { Cached->Open(); }), "Resultset is already open");
    // Once closed, getters fail with the closed error rather than the one for a missing row.
    // Resetting the pointer afterwards keeps TearDown from closing the set again.
    Cached->Close();
    EXPECT_EQ(ErrorOf([&] { Cached->GetInt(1); }), "Operation is not allowed for closed dataset");
    Cached.reset();
}

TEST_F(CachedResultSet, CompareRowsUsesTheStoredRows) {
    Open(3);
    // Rows are compared by their number in the cache, so they must have been fetched first; row 4
    // of 3 is refused with the usual error for a missing row.
    Cached->Last();
    // The lists pair each column with its direction, true for ascending. ID 1 against ID 3 gives
    // -1, and the descending flag turns the same pair into 1.
    EXPECT_EQ(Cached->CompareRows(1, 3, {2}, {true}), -1);
    EXPECT_EQ(Cached->CompareRows(1, 3, {2}, {false}), 1);
    EXPECT_EQ(Cached->CompareRows(2, 1, {3}, {true}), -1);  // the null note first
    EXPECT_EQ(ErrorOf([&] { Cached->CompareRows(1, 4, {2}, {true}); }),
              "Row data is not available");
}

TEST(AbstractCachedResultSet, RowsMadeInMemory) {
    // Two columns with the same label must still be addressable by name, so the second becomes
    // ID_1 and UpdateIntByName reaches column 2 through it.
    auto rs = std::make_shared<TDsAbstractCachedResultSet>(
        MakeColumns({{"ID", stInteger}, {"ID", stInteger}}), "");
    // Held changes need no resolver, which is why the insert succeeds here and only the posting is
    // refused.
    rs->SetCachedUpdates(true);
    rs->MoveToInsertRow();
    rs->UpdateInt(1, 1);
    rs->UpdateIntByName("ID_1", 2);
    rs->InsertRow();
    EXPECT_EQ(rs->GetRow(), 1);
    EXPECT_EQ(rs->GetInt(2), 2);
    EXPECT_EQ(rs->GetMetadata()->GetColumnLabel(2), "ID_1");
    // Without a resolver posting is refused.
    EXPECT_EQ(ErrorOf([&] { rs->PostUpdates(); }), "Operation is not allowed in READ ONLY mode");
    rs->Close();
}

// Text cells are kept beside the rows; an edited note belongs to its row
// only, and reverting brings the fetched text back.
TEST_F(CachedResultSet, EditedTextCellsBelongToTheirRow) {
    Open(4);
    Cached->SetCachedUpdates(true);
    // Fetches the four rows before the edit, so that the later checks on rows 1 and 4 look at
    // texts already kept when row 3 changed.
    Cached->Last();
    Cached->MoveAbsolute(3);
    TStringStream note(std::string("observação"));
    Cached->UpdateAsciiStream(3, &note);
    Cached->UpdateRow();
    EXPECT_EQ(Cached->GetString(3), "observação");
    // Rows 1 and 4 lie on either side of the edited row and hold the same fetched text. Both ways
    // of reading are checked, as a string and as a blob.
    for (int32_t row : {1, 4}) {
        Cached->MoveAbsolute(row);
        EXPECT_EQ(Cached->GetString(3), "n");
        EXPECT_EQ(Cached->GetBlob(3)->GetString(), "n");
    }
    Cached->MoveAbsolute(3);
    Cached->RevertRecord();
    EXPECT_EQ(Cached->GetString(3), "n");
    Cached->MoveAbsolute(2);
    // Row 2 had a null note from the start; it must not pick up a text from its neighbour's edit
    // or from the revert.
    EXPECT_TRUE(Cached->IsNull(3));
}

namespace {

// A cached result set over rows with texts, wide texts, bytes and notes, all
// fetched (so stored packed), with a recording resolver; updatable.
class PackedCachedRows : public ::testing::Test {
protected:
    // Nulls are spread so that rows 2, 3 and 4 each miss a different column: the bytes, the wide
    // text and the note. Row 1 has none.
    void SetUp() override {
        std::vector<TestRow> rows;
        for (int i = 1; i <= 4; ++i) {
            const std::string n = std::to_string(i);
            rows.push_back({Text("name" + n), i == 3 ? Null() : Text("wide " + n),
                            i == 2 ? Null() : Text(std::string("c\0", 2) + n), Int(i),
                            i == 4 ? Null() : Text("note " + n)});
        }
        auto statement = std::make_shared<TDsAbstractStatement>(nullptr, nullptr);
        statement->SetResultSetType(rtScrollInsensitive);
        Native = std::make_shared<TTestResultSet>(
            statement,
            std::vector<TestColumn>{{"NAME", stString, 20},
                                    {"WNAME", stUnicodeString, 12},
                                    {"CODE", stBytes, 4},
                                    {"ID", stInteger},
                                    {"NOTE", stAsciiStream}},
            rows);
        Resolver = std::make_shared<TRecordingResolver>();
        Cached = std::make_shared<TDsCachedResultSet>(Native, "SELECT", Resolver);
        Cached->SetConcurrency(rcUpdatable);
        // Fetching to the end comes before the snapshot: Fetched is the state that later tests
        // compare with or expect to get back.
        Cached->Last();
        Fetched = Rows();
    }
    void TearDown() override { Cached->Close(); }

    // Every row as one line: its state, then its values.
    std::vector<std::string> Rows() {
        // Walks until MoveAbsolute fails, which leaves the cursor past the last row, so a test has
        // to position itself again after calling this. The states are tried in order, so a deleted
        // row gives "D" whatever else it reports. Row 1 as fetched gives "U|name1|wide
        // 1|c\01|1|note 1".
        std::vector<std::string> lines;
        for (int32_t row = 1; Cached->MoveAbsolute(row); ++row) {
            std::string line = Cached->RowDeleted()    ? "D"
                               : Cached->RowInserted() ? "I"
                               : Cached->RowUpdated()  ? "M"
                                                       : "U";
            for (int32_t column = 1; column <= 5; ++column) {
                const std::string value = Cached->GetString(column);
                line += "|";
                // WasNull speaks of the latest getter, so it is asked before another value is
                // read; "null" keeps a missing value apart from an empty one.
                if (Cached->WasNull()) {
                    line += "null";
                    continue;
                }
                // Bytes below 32 are written as a backslash and their decimal value. The cast
                // matters where char is signed: the bytes of accented UTF-8 letters would
                // otherwise be negative and be escaped too.
                for (char c : value)
                    line += static_cast<unsigned char>(c) < 32
                                ? "\\" + std::to_string(static_cast<int>(c))
                                : std::string(1, c);
            }
            lines.push_back(line);
        }
        return lines;
    }
    // Looks at the buffer behind the current row, so the answer depends on where the cursor
    // stands.
    bool CurrentIsPacked() { return IsPackedRow(Cached->GetRowAccessor()->GetRowBuffer()); }

    std::shared_ptr<TTestResultSet> Native;
    std::shared_ptr<TRecordingResolver> Resolver;
    std::shared_ptr<TDsCachedResultSet> Cached;
    std::vector<std::string> Fetched;
};

}  // namespace

TEST_F(PackedCachedRows, ImmediateChangesReplaceOnlyTheChangedRows) {
    // "\\01" in these lines is an escaped zero byte followed by the character '1', not an octal
    // escape.
    ASSERT_EQ(Fetched, (std::vector<std::string>{"U|name1|wide 1|c\\01|1|note 1",
                                                 "U|name2|wide 2|null|2|note 2",
                                                 "U|name3|null|c\\03|3|note 3",
                                                 "U|name4|wide 4|c\\04|4|null"}));
    std::vector<std::string> expected = Fetched;

    // Texts at their full precision, wider than any fetched one.
    Cached->MoveAbsolute(2);
    EXPECT_TRUE(CurrentIsPacked());
    // This text fills the declared 20 characters exactly. The wide text has 14 and is cut to 12,
    // and the five bytes exceed the declared 4.
    Cached->UpdateString(1, "twenty characters!!!");
    Cached->UpdateUnicodeString(2, u"largura máxima");
    Cached->UpdateBytes(3, {0, 0, 0, 0, 0});
    Cached->UpdateRow();
    // A changed row is stored in the unpacked form, while its neighbours stay as they were
    // fetched.
    EXPECT_FALSE(CurrentIsPacked());
    // Bytes longer than the column declares are kept whole (the server
    // decides on them), the wide text is cut to its precision.
    expected[1] = "U|twenty characters!!!|largura máxi|\\0\\0\\0\\0\\0|2|note 2";
    EXPECT_EQ(Rows(), expected);

    // Failing posts leave the rows as they were.
    Resolver->Fail = true;
    // Update, delete and insert each fail in turn. Comparing the complete list afterwards also
    // catches damage to rows that were not touched.
    Cached->MoveAbsolute(3);
    Cached->UpdateString(1, "lost");
    Cached->UpdateNull(5);
    EXPECT_THROW(Cached->UpdateRow(), EDsSQLException);
    Cached->MoveAbsolute(1);
    EXPECT_THROW(Cached->DeleteRow(), EDsSQLException);
    Cached->MoveToInsertRow();
    Cached->UpdateString(1, "never");
    EXPECT_THROW(Cached->InsertRow(), EDsSQLException);
    EXPECT_FALSE(Cached->IsPendingUpdates());
    EXPECT_EQ(Rows(), expected);
    Resolver->Fail = false;

    Cached->MoveAbsolute(4);
    Cached->DeleteRow();
    // A posted delete keeps the row's values and place; just its state letter changes.
    expected[3][0] = 'D';
    Cached->MoveToInsertRow();
    Cached->UpdateString(1, "fifth");
    Cached->UpdateInt(4, 5);
    Cached->InsertRow();
    // The rows were all fetched, so the insert lands at the end. It shows "U" because it has
    // already been posted, and columns that were not written are null.
    expected.push_back("U|fifth|null|null|5|null");
    EXPECT_EQ(Rows(), expected);

    // One change, one delete and one insert got through; the three failed attempts left no posts.
    ASSERT_EQ(Resolver->Posts.size(), 3u);
    EXPECT_EQ(Resolver->Posts[0].Type, utModified);
    EXPECT_EQ(Resolver->Posts[0].OldValue, "name2");
    EXPECT_EQ(Resolver->Posts[0].NewValue, "twenty characters!!!");
    EXPECT_EQ(Resolver->Posts[1].Type, utDeleted);
    EXPECT_EQ(Resolver->Posts[1].OldValue, "name4");
    EXPECT_EQ(Resolver->Posts[2].Type, utInserted);
    EXPECT_EQ(Resolver->Posts[2].NewValue, "fifth");
}

TEST_F(PackedCachedRows, CachedChangesRevertAndCancelToTheFetchedRows) {
    Cached->SetCachedUpdates(true);
    std::vector<std::string> expected = Fetched;

    Cached->MoveAbsolute(1);
    Cached->UpdateString(1, "first");
    Cached->UpdateRow();
    // Changes the row again while its first change is pending, with a longer text, so the stored
    // row must be replaced without losing the saved fetched one.
    Cached->UpdateString(1, "first, longer again");
    Cached->UpdateRow();
    expected[0] = "M|first, longer again|wide 1|c\\01|1|note 1";
    Cached->MoveAbsolute(3);
    Cached->UpdateUnicodeString(2, u"ç");
    Cached->UpdateNull(5);
    Cached->UpdateRow();
    expected[2] = "M|name3|ç|c\\03|3|null";
    Cached->MoveAbsolute(2);
    // Marking a packed row deleted also moves it to the unpacked form, even though no value
    // changes.
    EXPECT_TRUE(CurrentIsPacked());
    Cached->DeleteRow();
    EXPECT_FALSE(CurrentIsPacked());
    expected[1][0] = 'D';
    Cached->MoveToInsertRow();
    Cached->UpdateString(1, "new");
    Cached->UpdateBytes(3, {1});
    Cached->InsertRow();
    expected.push_back("I|new|null|\\1|null|null");
    EXPECT_EQ(Rows(), expected);

    // An edit without UpdateRow is dropped; the saved row is the fetched one.
    Cached->MoveAbsolute(4);
    Cached->UpdateString(1, "discarded");
    Cached->CancelRowUpdates();
    // Dropping the edit leaves row 4 in its fetched, packed form, because nothing reached the
    // stored row.
    EXPECT_TRUE(CurrentIsPacked());
    Cached->MoveAbsolute(1);
    Cached->MoveToInitialRow();
    EXPECT_EQ(Cached->GetString(1), "name1");
    Cached->MoveToCurrentRow();
    EXPECT_EQ(Rows(), expected);

    // Reverting touches just the current row: the changes to rows 1 and 2 and the insert stay
    // pending.
    Cached->MoveAbsolute(3);
    Cached->RevertRecord();
    expected[2] = Fetched[2];
    EXPECT_EQ(Rows(), expected);

    // A failing post keeps every change pending.
    Resolver->Fail = true;
    // Switching off posts first, so when the post throws the mode stays on and the pending changes
    // are still held.
    EXPECT_THROW(Cached->SetCachedUpdates(false), EDsSQLException);
    EXPECT_TRUE(Cached->IsCachedUpdates());
    EXPECT_EQ(Rows(), expected);
    Resolver->Fail = false;

    Cached->CancelUpdates();
    expected = Fetched;
    // Rows 1 and 2 return to their fetched values. The insert has none to return to and stays as a
    // deleted fifth row.
    expected.push_back("D|new|null|\\1|null|null");
    EXPECT_EQ(Rows(), expected);
    EXPECT_TRUE(Resolver->Posts.empty());

    Cached->MoveAbsolute(4);
    Cached->UpdateString(1, "posted");
    Cached->UpdateRow();
    Cached->SetCachedUpdates(false);
    expected[3] = "U|posted|wide 4|c\\04|4|null";
    EXPECT_EQ(Rows(), expected);
    // The single post is for row 4, which shows that the cancelled changes really left the pending
    // list.
    ASSERT_EQ(Resolver->Posts.size(), 1u);
    EXPECT_EQ(Resolver->Posts[0].OldValue, "name4");
    EXPECT_EQ(Resolver->Posts[0].NewValue, "posted");
}

// Rows compare, sort and copy into a record buffer by their stored values,
// packed or changed.
TEST_F(PackedCachedRows, CompareRowsOverPackedAndChangedRows) {
    // Both rows are still packed here: name1 sorts before name2.
    EXPECT_EQ(Cached->CompareRows(1, 2, {1}, {true}), -1);
    EXPECT_EQ(Cached->CompareRows(3, 1, {2}, {true}), -1);  // the null first
    // The codes of rows 1 and 3 differ only after their zero byte, so a comparison that stopped
    // there would call them equal.
    EXPECT_EQ(Cached->CompareRows(1, 3, {3}, {true}), -1);
    Cached->MoveAbsolute(1);
    Cached->UpdateString(1, "zz");
    Cached->UpdateRow();
    // Row 1 is now unpacked and row 2 still packed. Both argument orders are tried, and they must
    // give opposite signs.
    EXPECT_EQ(Cached->CompareRows(1, 2, {1}, {true}), 1);
    EXPECT_EQ(Cached->CompareRows(2, 1, {1}, {true}), -1);
    // A row equals itself over the five columns, the note included.
    EXPECT_EQ(Cached->CompareRows(1, 1, {1, 2, 3, 4, 5}, {true, true, true, true, true}), 0);
}

// While a row is shown as it was before its change (MoveToInitialRow),
// posting, reverting or cancelling the change shows the stored row again,
// and deleting deletes the stored row.
TEST_F(PackedCachedRows, TheRowShownAsItWasEndsWithItsChange) {
    struct Case {
        const char* Name;
        std::function<void()> End;
        bool Kept;  // the change stays in the stored row
    };
    const std::vector<Case> cases = {
        {"posted", [&] { Cached->PostUpdates(); }, true},
        {"switched off", [&] { Cached->SetCachedUpdates(false); }, true},
        {"reverted", [&] { Cached->RevertRecord(); }, false},
        {"cancelled", [&] { Cached->CancelUpdates(); }, false},
    };
    // Holds the text the stored row should have, and carries it from one case to the next: name1,
    // then "posted row", then "switched off row", which the reverted and cancelled cases leave in
    // place.
    std::string name = "name1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Has to be set again in every round, because the second case switches it off.
        Cached->SetCachedUpdates(true);
        Cached->MoveAbsolute(1);
        const std::string changed = std::string(c.Name) + " row";
        Cached->UpdateString(1, changed);
        Cached->UpdateRow();
        Cached->MoveToInitialRow();
        EXPECT_EQ(Cached->GetString(1), name);
        c.End();
        if (c.Kept) name = changed;
        // Read without moving the cursor: ending the change must itself bring the view back from
        // the saved row to the stored one.
        EXPECT_EQ(Cached->GetString(1), name);
        EXPECT_FALSE(Cached->WasNull());
        EXPECT_FALSE(Cached->RowUpdated());
        EXPECT_EQ(Rows()[0], "U|" + name + "|wide 1|c\\01|1|note 1");
    }

    Cached->SetCachedUpdates(true);
    Cached->MoveAbsolute(2);
    Cached->UpdateString(1, "second");
    Cached->UpdateRow();
    Cached->MoveToInitialRow();
    Cached->DeleteRow();
    EXPECT_TRUE(Cached->RowDeleted());
    Cached->SetCachedUpdates(false);
    ASSERT_FALSE(Resolver->Posts.empty());
    EXPECT_EQ(Resolver->Posts.back().Type, utDeleted);
    // The earlier change to "second" was never posted, so the delete must name the row by the
    // value the server still has, name2.
    EXPECT_EQ(Resolver->Posts.back().OldValue, "name2");
    EXPECT_EQ(Rows()[1][0], 'D');
}

// A packed row may come to hold a blob: a long note fetched (seen without
// asking for it), or the blob asked of a null note. Closing the result set
// releases it.
TEST(CachedResultSetBlobs, BlobsHeldByPackedRowsGoWhenTheResultSetCloses) {
    for (const TDsVariant& note : {Text(std::string(3000, 'x')), Null()}) {
        auto statement = std::make_shared<TDsAbstractStatement>(nullptr, nullptr);
        statement->SetResultSetType(rtScrollInsensitive);
        auto native = std::make_shared<TTestResultSet>(
            statement, std::vector<TestColumn>{{"ID", stInteger}, {"NOTE", stAsciiStream}},
            std::vector<TestRow>{{Int(1), Text("short")}, {Int(2), note}});
        auto cached = std::make_shared<TDsCachedResultSet>(native, "SELECT",
                                                           std::make_shared<TRecordingResolver>());
        cached->Last();
        ASSERT_TRUE(cached->MoveAbsolute(2));
        // A weak pointer watches the blob without keeping it alive. The null note gets its blob
        // through GetBlob; the long one is taken from the row buffer, so that GetBlob has no part
        // in creating it.
        std::weak_ptr<IDsBlob> blob =
            note.Kind == vtNull
                ? cached->GetBlob(2)
                : cached->GetRowAccessor()->GetBlobObject(cached->GetRowBuffer(2), 2);
        cached->MoveAbsolute(1);
        // Moving to another row does not release the blob; the row goes on holding it.
        EXPECT_FALSE(blob.expired());
        cached->Close();
        // The cached set still exists at this point, so the release is the work of Close and not
        // of its destructor.
        EXPECT_TRUE(blob.expired());
    }
}

// Texts longer than their column's room (as a driver whose declared lengths
// bind nothing sends them): the cache lays its rows out again as they come,
// a pending change and its saved row carried over, and past the widest room
// keeps the column as a stream. Every value reads whole, and the resolver
// gets the whole old and new values.
TEST(CachedResultSetLongValues, RowsAreLaidOutAgainAndNoValueIsCut) {
    const std::string hundred(100, 'a');
    std::string emoji;
    // Four bytes in UTF-8, repeated 10000 times, make 40000 bytes.
    for (int i = 0; i < 10000; ++i) emoji += "😀";  // past the widest room
    const std::string wider(150, 'b'), fits(180, 'c');
    // The declared length is 5, so the second value already overflows it. The last value has a
    // zero byte inside, which must survive in the new layout as well.
    const std::vector<std::string> names = {"name1", hundred, "name3", wider, fits, emoji, std::string("z\0z", 3)};
    std::vector<TestRow> rows;
    for (size_t i = 0; i < names.size(); ++i)
        rows.push_back({Text(names[i]), Int(static_cast<int32_t>(i) + 1), i == 1 ? Null() : Text("n")});
    auto statement = std::make_shared<TDsAbstractStatement>(nullptr, nullptr);
    statement->SetResultSetType(rtScrollInsensitive);
    auto native = std::make_shared<TTestResultSet>(
        statement, std::vector<TestColumn>{{"NAME", stString, 5}, {"ID", stInteger}, {"NOTE", stAsciiStream}}, rows);
    auto resolver = std::make_shared<TRecordingResolver>();
    auto cached = std::make_shared<TDsCachedResultSet>(native, "SELECT", resolver);
    cached->SetConcurrency(rcUpdatable);
    cached->SetCachedUpdates(true);

    ASSERT_TRUE(cached->First());
    // Made before the long values are fetched, so that a pending change and its saved row exist
    // when the layout changes under them.
    cached->UpdateString(1, "edited");
    cached->UpdateRow();
    const uint32_t layout = cached->LayoutVersion();
    ASSERT_TRUE(cached->MoveAbsolute(2));
    EXPECT_EQ(cached->GetString(1), hundred);
    // A raised version tells holders of row buffers or offsets that the layout they knew is no
    // longer the current one.
    EXPECT_GT(cached->LayoutVersion(), layout);
    EXPECT_EQ(cached->LongestValue(1), hundred.size());
    // Widened to 200 for the 150 bytes: the 180 after them fit.
    ASSERT_TRUE(cached->MoveAbsolute(5));
    // The column length reads one more than the room of 200, and the longest value is counted
    // separately: 180, not 200.
    EXPECT_EQ(cached->GetRowAccessor()->GetColumnLength(1), 201);
    EXPECT_EQ(cached->LongestValue(1), fits.size());
    ASSERT_TRUE(cached->Last());
    EXPECT_EQ(cached->GetRowAccessor()->GetColumnType(1), stAsciiStream);
    EXPECT_EQ(cached->LongestValue(1), emoji.size());
    // Reads the rows again after the last change of layout, since those fetched earlier had to be
    // carried over more than once.
    for (int32_t row = 1; row <= static_cast<int32_t>(names.size()); ++row) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(cached->MoveAbsolute(row));
        EXPECT_EQ(cached->GetString(1), row == 1 ? "edited" : names[static_cast<size_t>(row - 1)]);
        EXPECT_EQ(cached->GetInt(2), row);
        EXPECT_EQ(cached->GetString(3), row == 2 ? "" : "n");
    }
    cached->First();
    cached->MoveToInitialRow();
    EXPECT_EQ(cached->GetString(1), "name1");
    cached->MoveToCurrentRow();

    // Written longer than the room: laid out again before it is kept.
    const std::string typed(30000, 'b');
    ASSERT_TRUE(cached->MoveAbsolute(3));
    cached->UpdateString(1, typed);
    // Read before UpdateRow: the edit in progress already holds the 30000 characters whole.
    EXPECT_EQ(cached->GetString(1), typed);
    cached->UpdateRow();
    cached->SetCachedUpdates(false);
    // Rows 1 and 3 were the ones changed, so laying rows out again must not count as a change to
    // post.
    ASSERT_EQ(resolver->Posts.size(), 2u);
    EXPECT_EQ(resolver->Posts[0].OldValue, "name1");
    EXPECT_EQ(resolver->Posts[0].NewValue, "edited");
    EXPECT_EQ(resolver->Posts[1].OldValue, "name3");
    EXPECT_EQ(resolver->Posts[1].NewValue, typed);
    cached->Close();
}

// An in-memory cache (no native rows) widens its column for a long value
// written into a new row, up to the widest room.
TEST(CachedResultSetLongValues, AnInsertedRowKeepsItsWholeText) {
    auto rows = std::make_shared<TDsAbstractCachedResultSet>(
        MakeColumns({{"NAME", stString, 3}, {"DATA", stBytes, 2}}), "");
    rows->SetCachedUpdates(true);
    const std::string text(500, 'q');
    const TByteDynArray bytes(1000, 7);
    // The new row is being filled while its columns grow: the 500 characters written first must
    // still be there after the bytes column is widened for 1000.
    rows->MoveToInsertRow();
    rows->UpdateString(1, text);
    rows->UpdateBytes(2, bytes);
    rows->InsertRow();
    rows->MoveToCurrentRow();
    ASSERT_TRUE(rows->First());
    EXPECT_EQ(rows->GetString(1), text);
    EXPECT_EQ(rows->GetBytes(2), bytes);
    // 500 characters stay below the widest room, so the column is still a string and not a stream.
    EXPECT_EQ(rows->GetRowAccessor()->GetColumnType(1), stString);
    rows->Close();
}
