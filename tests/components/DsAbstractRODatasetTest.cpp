// The read-only dataset on the driver double: opening, lazy fetching,
// fields, records, bookmarks, parameters and the refusals.
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "DriverDouble.h"
#include "components/DsAbstractRODataset.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "db/DBConsts.h"
#include "db/OemConv.h"
#include "dbc/DsMessages.h"
#include "rtl/DateUtils.h"

namespace {

// The read-only dataset itself; exposes how many rows it has fetched.
class TProbeQuery : public TDsAbstractRODataset {
public:
    using TDsAbstractRODataset::TDsAbstractRODataset;
    // Reads the counter without causing a fetch. GetRecordCount cannot serve for this, because it
    // fetches all remaining rows to count them.
    int32_t FetchedRows() const { return FFetchCount; }
    using TDataSet::RestoreState;
    using TDataSet::SetTempState;
};

// Each test gets its own connection and probe dataset on the shared driver double. Tests set a
// table first, then open, and check either the dataset's state or the calls the server logged.
class DsQueryTest : public ::testing::Test {
protected:
    // The reset empties the call log and clears switches such as NoRows, so the counts of logged
    // calls below start from zero in each test.
    void SetUp() override {
        RegisterDriverDouble();
        DoubleServer().Reset();
        Connection = std::make_unique<TDsConnection>(nullptr);
        Connection->SetProtocol("dsdouble");
        Query = std::make_unique<TProbeQuery>(nullptr);
        Query->SetConnection(Connection.get());
    }
    // The dataset holds a plain pointer to the connection, so it is destroyed first.
    void TearDown() override {
        Query.reset();
        Connection.reset();
    }

    // A table of Count rows: ID 1..Count and NAME "n<ID>".
    static void NumberedRows(int Count) {
        std::vector<std::vector<TDsVariant>> rows;
        for (int i = 1; i <= Count; ++i) rows.push_back({DInt(i), DText("n" + std::to_string(i))});
        DoubleServer().SetTable({{"ID", stInteger}, {"NAME", stString, 20}}, std::move(rows));
    }
    void OpenSQL(const std::string& SQL) {
        Query->GetSQL()->SetText(SQL);
        Query->Open();
    }
    int32_t Id() { return Query->FieldByName("ID")->GetAsInteger(); }

    std::unique_ptr<TDsConnection> Connection;
    std::unique_ptr<TProbeQuery> Query;
};

// Catches E and classes derived from it. An exception of another class passes through and fails
// the test, so a caller checks the class as well as the message; "(no error)" stands for an action
// that raised nothing.
template <typename E>
std::string MessageOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const E& e) {
        return e.what();
    }
    return "(no error)";
}

}   // namespace

TEST_F(DsQueryTest, ConnectsOnDemandAndFetchesOnlyWhatNavigationNeeds) {
    NumberedRows(1200);
    OpenSQL("SELECT ID, NAME FROM T");
    EXPECT_TRUE(Connection->GetConnected());
    // The limits are upper bounds: the first row is needed to show a record, and one more may be
    // read ahead.
    EXPECT_LE(DoubleServer().Fetches, 2);
    EXPECT_LE(Query->FetchedRows(), 2);
    EXPECT_EQ(Id(), 1);

    // Nine steps from row 1 reach row 10; 11 fetched rows leave room for a single row ahead.
    for (int i = 0; i < 9; ++i) Query->Next();
    EXPECT_EQ(Id(), 10);
    EXPECT_LE(Query->FetchedRows(), 11);

    // The count is known only at the end of the result set, so asking for it fetches all 1200 rows
    // while the current record stays where it was.
    EXPECT_EQ(Query->GetRecordCount(), 1200);
    EXPECT_EQ(Query->FetchedRows(), 1200);
    EXPECT_EQ(Id(), 10);   // counting does not move

    // Reopening runs the query again and starts with an empty fetch count; Last then has to fetch
    // everything to find the final row.
    Query->Close();
    Query->Open();
    EXPECT_LE(Query->FetchedRows(), 2);
    Query->Last();
    EXPECT_EQ(Query->FetchedRows(), 1200);
    EXPECT_EQ(Id(), 1200);
    // Last sets the end flag at once, without a further Next, and Prior still steps back from the
    // last row and not from a place behind it.
    EXPECT_TRUE(Query->GetEof());
    Query->Prior();
    EXPECT_EQ(Id(), 1199);
}

TEST_F(DsQueryTest, ScrollingShowsTheHourGlassWhileItFetchesOnlyWhenItIsOn) {
    // Counts the cursor changes of the screen.
    class TCountingScreen : public TDBScreen {
    public:
        TDBScreenCursor GetCursor() const override { return Cursor; }
        void SetCursor(TDBScreenCursor Value) override {
            Cursor = Value;
            ++Changes;
        }
        TDBScreenCursor Cursor = dcrDefault;
        int Changes = 0;
    } screen;
    // DBScreen is global and points at a local object here, so it is cleared at the end of the
    // test, before the object goes.
    DBScreen = &screen;
    NumberedRows(5);
    for (const bool on : {true, false}) {
        Connection->SetSQLHourGlass(on);
        OpenSQL("SELECT ID, NAME FROM T");
        // Opening may change the cursor as well, so the changes are counted from this point.
        const int opened = screen.Changes;
        Query->Next();   // fetches a row
        // One fetch makes two changes, to the hourglass and back to the default; with the option
        // off there are none.
        EXPECT_EQ(screen.Changes - opened, on ? 2 : 0) << on;
        EXPECT_EQ(screen.Cursor, dcrDefault) << on;
        // Both moves stay among rows already fetched, so the number of changes must not grow.
        Query->Prior();   // the row is at hand
        Query->Next();
        EXPECT_EQ(screen.Changes - opened, on ? 2 : 0) << on;
        Query->Close();
    }
    DBScreen = nullptr;
}

// With no rows the dataset is at its end at once, but the two fields exist, because they are made
// from the column descriptions and not from data.
TEST_F(DsQueryTest, AnEmptyResultOpensEmpty) {
    NumberedRows(0);
    OpenSQL("SELECT ID, NAME FROM T");
    EXPECT_TRUE(Query->IsEmpty());
    EXPECT_TRUE(Query->GetEof());
    EXPECT_EQ(Query->GetRecordCount(), 0);
    EXPECT_EQ(Query->GetFieldCount(), 2);
}

// The first column keeps its label and the repeats get _1 and _2. The names must differ, since
// FieldByName would otherwise reach only one of the three columns.
TEST_F(DsQueryTest, RepeatedColumnLabelsGetNumberedFieldNames) {
    DoubleServer().SetTable({{"ID", stInteger}, {"ID", stInteger}, {"ID", stInteger}},
                            {{DInt(1), DInt(2), DInt(3)}});
    OpenSQL("SELECT A.ID, B.ID, C.ID FROM A, B, C");
    ASSERT_EQ(Query->GetFieldCount(), 3);
    EXPECT_EQ(Query->GetFields()->GetField(0)->GetFieldName(), "ID");
    EXPECT_EQ(Query->GetFields()->GetField(1)->GetFieldName(), "ID_1");
    EXPECT_EQ(Query->GetFields()->GetField(2)->GetFieldName(), "ID_2");
    // The numbered name leads to its own column: the second ID holds 2.
    EXPECT_EQ(Query->FieldByName("ID_1")->GetAsInteger(), 2);
}

// The first row has a value in every column and the second is null throughout, so each column type
// is checked for its field class, its value and its null flag.
TEST_F(DsQueryTest, FieldsHaveTheTypesAndValuesOfTheColumns) {
    const TDateTime day = EncodeDate(2008, 9, 1);
    const TDateTime moment = day + EncodeTime(13, 45, 30, 0);
    const TDateTime time = EncodeTime(8, 15, 0, 0);
    DoubleServer().SetTable(
        {{"I", stInteger},
         {"S", stString, 10},
         {"F", stDouble},
         {"B", stBoolean},
         {"D", stDate},
         {"DT", stTimestamp},
         {"TM", stTime},
         {"L", stLong},
         {"W", stUnicodeString, 8},
         {"SH", stShort},
         {"BL", stBinaryStream},
         {"M", stAsciiStream},
         {"BY", stBytes, 4}},
        {{DInt(42), DText("it's"), DFloat(2.5), DBool(true), DDate(day), DDate(moment), DDate(time),
          DInt(5000000000LL), DWide(u"ação"), DInt(-7), DText(std::string("\0\1\2", 3)),
          DText("a memo"), DText("ab")},
         {DNull(), DNull(), DNull(), DNull(), DNull(), DNull(), DNull(), DNull(), DNull(), DNull(),
          DNull(), DNull(), DNull()}});
    OpenSQL("SELECT * FROM T");

    struct Expect {
        const char* Name;
        TFieldType Type;
        int32_t Size;
    };
    // Only string, wide string and bytes fields carry a size, the column's own; the others, blob
    // and memo included, report 0.
    const Expect types[] = {{"I", ftInteger, 0},   {"S", ftString, 10},    {"F", ftFloat, 0},
                            {"B", ftBoolean, 0},   {"D", ftDate, 0},       {"DT", ftDateTime, 0},
                            {"TM", ftTime, 0},     {"L", ftLargeint, 0},   {"W", ftWideString, 8},
                            {"SH", ftSmallint, 0}, {"BL", ftBlob, 0},      {"M", ftMemo, 0},
                            {"BY", ftBytes, 4}};
    for (const Expect& e : types) {
        TField* field = Query->FieldByName(e.Name);
        EXPECT_EQ(field->GetDataType(), e.Type) << e.Name;
        EXPECT_EQ(field->GetSize(), e.Size) << e.Name;
    }

    EXPECT_EQ(Query->FieldByName("I")->GetAsInteger(), 42);
    EXPECT_EQ(Query->FieldByName("S")->GetAsString(), "it's");
    EXPECT_DOUBLE_EQ(Query->FieldByName("F")->GetAsFloat(), 2.5);
    EXPECT_TRUE(Query->FieldByName("B")->GetAsBoolean());
    // A whole day is compared as a double. The two readings with a time of day may differ by 1e-8
    // of a day, a little under one millisecond.
    EXPECT_DOUBLE_EQ(Query->FieldByName("D")->GetAsDateTime(), day);
    EXPECT_NEAR(Query->FieldByName("DT")->GetAsDateTime(), moment, 1e-8);
    EXPECT_NEAR(Query->FieldByName("TM")->GetAsDateTime(), time, 1e-8);
    EXPECT_EQ(Query->FieldByName("L")->GetAsLargeInt(), 5000000000LL);
    EXPECT_EQ(Query->FieldByName("W")->GetAsString(), "ação");
    EXPECT_EQ(Query->FieldByName("SH")->GetAsInteger(), -7);
    // The length is given with the bytes, because the first of them is a zero and would end a
    // plain C string at once.
    EXPECT_EQ(Query->FieldByName("BL")->GetAsString(), std::string("\0\1\2", 3));
    EXPECT_EQ(Query->FieldByName("M")->GetAsString(), "a memo");
    EXPECT_EQ(Query->FieldByName("BY")->GetAsString(), "ab");

    Query->Next();
    for (const Expect& e : types) EXPECT_TRUE(Query->FieldByName(e.Name)->IsNull()) << e.Name;
}

TEST_F(DsQueryTest, BrowsingReadsTheRecordAsTheDatasetDoes) {
    // While browsing, fields read their values in place in the record
    // buffer; in the block-read state the same record is read through the
    // dataset. Both must agree for every type, for nulls, for a text that
    // fills its column, for moments that are not whole milliseconds, and for
    // decimals read as doubles in place or, beyond what one division rounds,
    // through the dataset.
    const TDateTime moment = EncodeDate(2008, 9, 1) + EncodeTime(13, 45, 30, 0) + 0.3 / 86400000;
    // The rows are chosen for the edges: "abcd" fills its four characters, 32767 and -32768 are
    // the ends of a 16-bit integer, -1.25 is a moment before day zero, and 0.999999999 lies within
    // a tenth of a millisecond of midnight.
    DoubleServer().SetTable({{"I", stInteger},
                             {"S", stString, 4},
                             {"F", stDouble},
                             {"B", stBoolean},
                             {"D", stDate},
                             {"DT", stTimestamp},
                             {"TM", stTime},
                             {"L", stLong},
                             {"W", stUnicodeString, 8},
                             {"SH", stShort},
                             {"M", stAsciiStream},
                             {"BL", stBinaryStream},
                             {"BY", stBytes, 4},
                             {"N", stBigDecimal, 30}},
                            {{DInt(-42), DText("abcd"), DFloat(-0.1), DBool(false), DDate(moment),
                              DDate(moment), DDate(moment), DInt(-5000000000LL), DWide(u"ação"),
                              DInt(32767), DText(""), DText(std::string("\0\1", 2)), DText("ab"),
                              DText("-0.10")},
                             {DNull(), DNull(), DNull(), DNull(), DNull(), DNull(), DNull(),
                              DNull(), DNull(), DNull(), DNull(), DNull(), DNull(), DNull()},
                             {DInt(0), DText(""), DFloat(1e300), DBool(true),
                              DDate(-700000.5), DDate(-1.25), DDate(0.999999999), DInt(0),
                              DWide(u""), DInt(-32768), DText("memo"), DText(""), DText(""),
                              DText("-9007199254740993")},
                             // Whole days; milliseconds that round up and a half one.
                             {DInt(1), DText("a"), DFloat(0), DBool(true),
                              DDate(std::floor(moment)), DDate(moment + 0.4 / 86400000),
                              DDate(0.75), DInt(1), DWide(u"a"), DInt(1), DText("m"), DText("b"),
                              DText("c"), DText("9007199254740991")},
                             {DInt(2), DText("b"), DFloat(0), DBool(false), DDate(-0.0),
                              DDate(1.5 / 86400000), DDate(-0.0), DInt(2), DWide(u"b"), DInt(2),
                              DText("n"), DText("c"), DText("d"), DText("0.0000000000000000000001")}});
    // Every reading, or the error it raises.
    const auto read = [](TField* Field) {
        std::string values;
        // An error is written into the text like a value, so the two ways of reading must also
        // fail alike, with the same message.
        const auto add = [&](const std::function<std::string()>& Read) {
            try {
                values += Read() + "|";
            } catch (const std::exception& e) {
                values += std::string("error ") + e.what() + "|";
            }
        };
        const auto number = [](auto Value) {
            char text[64];
            // Seventeen significant digits tell any two different doubles apart, so a difference
            // in the last bit shows in the text.
            std::snprintf(text, sizeof text, "%.17g", static_cast<double>(Value));
            return std::string(text);
        };
        add([&] { return std::string(Field->IsNull() ? "null" : "value"); });
        add([&] { return Field->GetAsString(); });
        add([&] { return Field->GetAsVariant().ToString(); });
        // For blobs the comparison ends with the null flag, the string and the variant; the
        // numeric readings below are for the other types.
        if (Field->IsBlob()) return values;
        add([&] { return number(Field->GetAsFloat()); });
        add([&] { return number(Field->GetAsLargeInt()); });
        add([&] { return number(Field->GetAsInteger()); });
        add([&] { return number(Field->GetAsDateTime()); });
        add([&] { return std::string(Field->GetAsBoolean() ? "true" : "false"); });
        return values;
    };
    // Reads every field of the five records twice, once in each state, and compares the texts. It
    // relies on the table having five rows.
    const auto compareRecords = [&] {
        Query->First();
        for (int record = 1; record <= 5; ++record, Query->Next()) {
            for (int i = 0; i < Query->GetFields()->GetCount(); ++i) {
                TField* field = Query->GetFields()->GetField(i);
                const std::string browsing = read(field);
                // The temporary state lasts for one reading and is put back before the next field,
                // since the loop still has to read in the browsing state and to move on with Next.
                const TDataSetState saved = Query->SetTempState(dsBlockRead);
                const std::string throughDataset = read(field);
                Query->RestoreState(saved);
                EXPECT_EQ(browsing, throughDataset) << field->GetFieldName() << " of record " << record;
            }
        }
    };
    OpenSQL("SELECT * FROM T");
    compareRecords();
    Query->First();
    // Agreement alone would also hold if both ways were wrong alike, so some values are checked
    // against the table.
    EXPECT_EQ(Query->FieldByName("S")->GetAsString(), "abcd");
    EXPECT_EQ(Query->FieldByName("SH")->GetAsInteger(), 32767);
    EXPECT_EQ(Query->FieldByName("L")->GetAsLargeInt(), -5000000000LL);
    // The decimals as their nearest doubles (the null one as 0).
    for (const double nearest : {-0.1, 0.0, -9007199254740992.0, 9007199254740991.0, 1e-22}) {
        // Each step reads N in the next record. -9007199254740993 has no double of its own and
        // becomes -9007199254740992, while 9007199254740991 is held exactly.
        EXPECT_EQ(Query->FieldByName("N")->GetAsFloat(), nearest);
        Query->Next();
    }
    Query->Close();

    // Persistent fields narrower than their columns, in another order.
    auto* text = new TStringField(Query.get());
    text->SetFieldName("S");
    text->SetSize(2);
    text->SetDataSet(Query.get());
    // The column is a 32-bit integer and the field a 16-bit one; the values of I, from -42 to 2,
    // fit both.
    auto* number = new TSmallintField(Query.get());
    number->SetFieldName("I");
    number->SetDataSet(Query.get());
    Query->Open();
    // The helper goes by the dataset's own field list, so the same comparison now covers the
    // persistent fields.
    compareRecords();
    Query->First();
    // The field's size of 2 cuts "abcd" to "ab".
    EXPECT_EQ(text->GetAsString(), "ab");
    EXPECT_EQ(number->GetAsInteger(), -42);
}

TEST_F(DsQueryTest, BookmarksAndRecordNumbers) {
    NumberedRows(50);
    OpenSQL("SELECT ID, NAME FROM T");
    // Four steps from row 1 lead to row 5, and ten more to row 15.
    Query->MoveBy(4);
    EXPECT_EQ(Query->GetRecNo(), 5);
    TBookmark fifth = Query->GetBookmark();
    Query->MoveBy(10);
    TBookmark fifteenth = Query->GetBookmark();
    EXPECT_EQ(Query->CompareBookmarks(fifth, fifteenth), -1);
    EXPECT_EQ(Query->CompareBookmarks(fifteenth, fifth), 1);
    // An empty bookmark compares as equal and raises no error, so a result of 0 does not prove
    // that two bookmarks mark the same row.
    EXPECT_EQ(Query->CompareBookmarks(fifth, TBookmark()), 0);
    EXPECT_TRUE(Query->BookmarkValid(fifth));

    Query->GotoBookmark(fifth);
    EXPECT_EQ(Id(), 5);

    // Record numbers: 0 goes to the first row, past the end to the last.
    struct Case {
        int RecNo;
        int Id;
    };
    // -3 ends at row 1 just as 0 does, and 500 at row 50. The record number read back is that of
    // the row reached, not the number asked for.
    for (Case c : {Case{20, 20}, Case{0, 1}, Case{-3, 1}, Case{500, 50}, Case{7, 7}}) {
        Query->SetRecNo(c.RecNo);
        EXPECT_EQ(Id(), c.Id) << c.RecNo;
        EXPECT_EQ(Query->GetRecNo(), c.Id) << c.RecNo;
    }

    // A bookmark of a row the reopened dataset has not fetched yet.
    Query->Close();
    // After reopening at most two rows have been fetched, so row 15 is unknown. Neither the check
    // nor the jump fetches on to look for it.
    Query->Open();
    EXPECT_FALSE(Query->BookmarkValid(fifteenth));
    EXPECT_EQ(MessageOf<EDsDatabaseError>([&] { Query->GotoBookmark(fifteenth); }),
              SBookmarkWasNotFound);
}

// After a Refresh another row stands at each bookmark's place: a row came
// before them and the second went. Bookmarks find their rows by their keys,
// of each type (a null key among them), or are found no more.
TEST_F(DsQueryTest, BookmarksFindTheirRowsAgainAfterARefreshByKeysOfEachType) {
    const TDateTime day = EncodeDate(2008, 9, 1);
    struct Case {
        const char* Name;
        TDoubleColumn Key;
        TDsVariant First, Second, Third, Before;
    };
    // First and Third stay, Second goes, and Before takes the top place. In the null case First
    // has no key value, so a null must match a null.
    const Case cases[] = {
        {"integer", {"K", stInteger}, DInt(10), DInt(20), DInt(30), DInt(5)},
        {"large integer", {"K", stLong}, DInt(5000000001LL), DInt(5000000002LL), DInt(5000000003LL), DInt(1)},
        {"text", {"K", stString, 10}, DText("b"), DText("c"), DText("d"), DText("a")},
        {"wide text", {"K", stUnicodeString, 10}, DWide(u"ação"), DWide(u"b"), DWide(u"c"), DWide(u"a")},
        {"float", {"K", stDouble}, DFloat(0.5), DFloat(1.5), DFloat(2.5), DFloat(-1)},
        {"timestamp", {"K", stTimestamp}, DDate(day + 0.25), DDate(day + 0.5), DDate(day + 0.75), DDate(day)},
        {"null key", {"K", stInteger}, DNull(), DInt(20), DInt(30), DInt(5)},
    };
    // Runs every case twice: with KeyFields naming K as the key, and without the property, where
    // the rows are told apart by all their fields.
    for (const char* keyFields : {"K", ""}) {
        // The property list outlives a round, so it is cleared; otherwise KeyFields would still
        // hold in the second one.
        Query->GetProperties()->Clear();
        if (*keyFields) Query->GetProperties()->Add(std::string("KeyFields=") + keyFields);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (*keyFields ? " (KeyFields)" : " (every field)"));
            const std::vector<TDoubleColumn> columns = {c.Key, {"NAME", stString, 10}};
            DoubleServer().SetTable(columns, {{c.First, DText("first")},
                                              {c.Second, DText("second")},
                                              {c.Third, DText("third")}});
            OpenSQL("SELECT K, NAME FROM T");
            std::vector<TBookmark> marks;
            // Walks to the end, so marks[0], marks[1] and marks[2] belong to first, second and
            // third.
            for (; !Query->GetEof(); Query->Next()) marks.push_back(Query->GetBookmark());
            // The new order is before, first, third. By position alone, marks[0] would lead to
            // "before" and marks[1] to "first", so a bookmark that ignored the keys would be
            // noticed.
            DoubleServer().SetTable(columns, {{c.Before, DText("before")},
                                              {c.First, DText("first")},
                                              {c.Third, DText("third")}});
            Query->Refresh();
            // The later bookmark is tried first, so the second jump has to go backwards.
            for (size_t i : {size_t{2}, size_t{0}}) {
                Query->GotoBookmark(marks[i]);
                EXPECT_EQ(Query->FieldByName("NAME")->GetAsString(), i == 0 ? "first" : "third");
            }
            // The row is gone, and the bookmark must not settle for the row now at its old place.
            EXPECT_FALSE(Query->BookmarkValid(marks[1]));
            Query->Close();
        }
    }
}

// A bookmark from before a Refresh whose row the filter hides is found once
// the filter lets the row through again.
TEST_F(DsQueryTest, ABookmarkOfARowTheFilterHidesIsFoundWhenItShowsAgain) {
    NumberedRows(5);
    OpenSQL("SELECT ID, NAME FROM T");
    Query->MoveBy(2);
    const TBookmark third = Query->GetBookmark();
    // The Refresh makes the bookmark older than the rows, so it has to be looked up again by its
    // values.
    Query->Refresh();
    Query->SetFilter("ID <> 3");
    Query->SetFiltered(true);
    // This question is asked while row 3 is hidden. The negative answer must not stick to the
    // bookmark, or the check after the filter is off would fail.
    EXPECT_FALSE(Query->BookmarkValid(third));
    Query->SetFiltered(false);
    ASSERT_TRUE(Query->BookmarkValid(third));
    Query->GotoBookmark(third);
    EXPECT_EQ(Id(), 3);
}

// A closed dataset has no rows to move among, so setting the number raises an error instead of
// being ignored.
TEST_F(DsQueryTest, TheRecordNumberOfAClosedDatasetCannotBeSet) {
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { Query->SetRecNo(1); }), SOperationIsNotAllowed3);
}

// The refusals are tried from the outermost inwards: a closed dataset, a read-only dataset, a
// dataset that is not editing, a read-only field and at last the storing itself. Each step removes
// one obstacle, so that the next message can show.
TEST_F(DsQueryTest, WritingRefusalsFollowTheirOrder) {
    NumberedRows(3);
    // A persistent field, so that it exists while the dataset is closed.
    auto* id = new TIntegerField(Query.get());
    id->SetFieldName("ID");
    id->SetDataSet(Query.get());
    auto* name = new TStringField(Query.get());
    name->SetFieldName("NAME");
    name->SetDataSet(Query.get());
    auto* doubled = new TIntegerField(Query.get());
    doubled->SetFieldName("DOUBLED");
    doubled->SetFieldKind(fkCalculated);
    doubled->SetDataSet(Query.get());
    Query->OnCalcFields = [&](TDataSet*) { doubled->SetAsInteger(id->GetAsInteger() * 2); };

    Query->GetSQL()->SetText("SELECT ID, NAME FROM T");
    EXPECT_EQ(MessageOf<EDsDatabaseError>([&] { id->SetAsInteger(5); }), SOperationIsNotAllowed3);

    Query->Open();
    // ID is 1 in the first row, so DOUBLED is 2. The handler sets the field through SetAsInteger
    // although the dataset refuses the same call on ID.
    EXPECT_EQ(doubled->GetAsInteger(), 2);   // a calculated field is written while read-only
    EXPECT_EQ(MessageOf<EDsDatabaseError>([&] { id->SetAsInteger(5); }), SOperationIsNotAllowed2);
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { Query->Edit(); }), SDataSetReadOnly);

    // A live dataset still needs the edit state.
    Query->SetReadOnly(false);
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { id->SetAsInteger(5); }), SNotEditing);
    // The dataset is still not in edit state, yet the message names the field: a field's own
    // read-only flag is tested before the edit state.
    name->SetReadOnly(true);
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { name->SetAsString("x"); }),
              Format(SFieldReadOnly, "NAME"));

    // Editing is allowed, storing the row is not.
    Query->Edit();
    // The new value sits in the edited record alone; the calculated field follows it, 99 * 2 =
    // 198.
    id->SetAsInteger(99);
    EXPECT_EQ(id->GetAsInteger(), 99);
    EXPECT_EQ(doubled->GetAsInteger(), 198);
    // The refused Post leaves the edit open, so Cancel is needed to drop the 99 and bring back the
    // 1.
    EXPECT_EQ(MessageOf<EDsDatabaseError>([&] { Query->Post(); }), SOperationIsNotAllowed2);
    Query->Cancel();
    EXPECT_EQ(id->GetAsInteger(), 1);
}

TEST_F(DsQueryTest, WritingABlobOutsideEditingIsRefused) {
    DoubleServer().SetTable({{"BL", stBinaryStream}}, {{DText("bytes")}});
    OpenSQL("SELECT BL FROM T");
    TField* blob = Query->FieldByName("BL");
    // The refusal comes when the stream is asked for, before any byte could be written.
    EXPECT_EQ(MessageOf<EDsDatabaseError>(
                  [&] { Query->CreateBlobStream(blob, bmWrite); }),
              SOperationIsNotAllowed2);
    // Reading needs no edit state. The caller owns the stream, here through the unique_ptr.
    std::unique_ptr<TStream> stream = Query->CreateBlobStream(blob, bmRead);
    std::string read(static_cast<size_t>(stream->GetSize()), '\0');
    stream->ReadBuffer(read.data(), stream->GetSize());
    EXPECT_EQ(read, "bytes");
}

TEST_F(DsQueryTest, SmartOpenAcceptsAStatementWithoutRows) {
    DoubleServer().NoRows = true;
    Query->GetSQL()->SetText("UPDATE T SET A = 1");
    // A statement that gives no result set is an error by default, and the dataset must be closed
    // after it, not left half open.
    EXPECT_EQ(MessageOf<Exception>([&] { Query->Open(); }), SCanNotOpenResultSet);
    EXPECT_FALSE(Query->GetActive());

    // With doSmartOpen the same statement opens the dataset with no fields and no rows.
    Query->SetOptions(TDsDatasetOptions{doSmartOpen});
    Query->Open();
    EXPECT_TRUE(Query->GetActive());
    EXPECT_EQ(Query->GetFieldCount(), 0);
    EXPECT_TRUE(Query->IsEmpty());
    // The space after the word keeps ExecuteQuery and ExecuteUpdate entries out of the count.
    EXPECT_EQ(DoubleServer().Calls("Execute ").size(), 1u);
}

TEST_F(DsQueryTest, ParametersAreBoundByNameWithTheirTypes) {
    NumberedRows(1);
    Query->GetSQL()->SetText(
        "SELECT * FROM T WHERE S = :S AND I = :I AND F = :F AND N = :N AND L = :L AND M = :M "
        "AND O = :O AND U = :U AND S2 = :s");
    TParams* params = Query->GetParams();
    // Nine markers make eight parameters, because :S and :s are one name without regard to case.
    ASSERT_EQ(params->GetCount(), 8);
    params->ParamByName("S")->SetAsString("O'Brien");
    params->ParamByName("I")->SetAsInteger(12);
    params->ParamByName("F")->SetAsFloat(1.5);
    // N gets a type but no value and is therefore bound as a null of that type.
    params->ParamByName("N")->SetDataType(ftInteger);
    params->ParamByName("L")->SetAsLargeInt(5000000000LL);
    params->ParamByName("M")->SetAsMemo("long text");
    params->ParamByName("O")->SetAsInteger(3);
    // As an output parameter O sends nothing in: its value 3 does not appear in the log, where it
    // stands as null:Unknown beside U, which was never set.
    params->ParamByName("O")->SetParamType(ptOutput);
    Query->Open();
    // Each marker becomes a question mark, numbered by its place in the text. Place 9 repeats the
    // value of place 1, since both come from the parameter S.
    EXPECT_EQ(DoubleServer().Calls("ExecuteQuery").at(0),
              "ExecuteQuery SELECT * FROM T WHERE S = ? AND I = ? AND F = ? AND N = ? AND L = ? "
              "AND M = ? AND O = ? AND U = ? AND S2 = ? [1=O'Brien:String, 2=12:Integer, "
              "3=1.5:Double, 4=null:Integer, 5=5000000000:Long, 6=long text:AsciiStream, "
              "7=null:Unknown, 8=null:Unknown, 9=O'Brien:String]");
}

TEST_F(DsQueryTest, AMasterFieldOfTheParameterNameWinsOverParams) {
    NumberedRows(2);
    TDsQuery master(nullptr);
    master.SetConnection(Connection.get());
    master.GetSQL()->SetText("SELECT ID, NAME FROM M");
    master.Open();
    // The master moves to its second row, so the ID that the detail should receive is 2.
    master.Next();
    TDataSource source(nullptr);
    source.SetDataSet(&master);

    Query->GetSQL()->SetText("SELECT * FROM D WHERE ID = :ID AND X = :X");
    // The 99 must lose against the master's ID. X is no field of the master, so its 5 is used.
    Query->GetParams()->ParamByName("ID")->SetAsInteger(99);
    Query->GetParams()->ParamByName("X")->SetAsInteger(5);
    Query->SetDataSource(&source);
    EXPECT_EQ(Query->GetDataSource(), &source);
    Query->Open();
    // The master's own query is in the log as well, so the entry is picked by the detail's text.
    EXPECT_EQ(DoubleServer().Calls("ExecuteQuery SELECT * FROM D").at(0),
              "ExecuteQuery SELECT * FROM D WHERE ID = ? AND X = ? [1=2:Integer, 2=5:Integer]");

    // The master cannot follow its own detail.
    TDataSource detailSource(nullptr);
    detailSource.SetDataSet(Query.get());
    // The detail already follows this master; a link the other way would make a circle, and it is
    // refused at the assignment.
    EXPECT_EQ(MessageOf<EDsDatabaseError>([&] { master.SetDataSource(&detailSource); }),
              SCircularLink);
    // The detail belongs to the fixture and outlives the local master and source, so it is closed
    // while they still exist.
    Query->Close();
}

// The property given by hand comes first and is followed by one made from the options. Clearing
// the options turns it from true to false, and the next opening prepares a statement that carries
// the new value.
TEST_F(DsQueryTest, StatementsCarryTheDatasetProperties) {
    NumberedRows(1);
    Query->GetProperties()->Add("useresult=true");
    OpenSQL("SELECT ID FROM T");
    Query->Close();
    Query->SetOptions(TDsDatasetOptions{});
    Query->Open();
    EXPECT_EQ(DoubleServer().Calls("Prepare"),
              (std::vector<std::string>{
                  "Prepare SELECT ID FROM T\r\n {useresult=true,defaults=true}",
                  "Prepare SELECT ID FROM T\r\n {useresult=true,defaults=false}"}));
}

TEST_F(DsQueryTest, ExecuteSQLRunsAnUpdateAndKeepsItsStatement) {
    Query->GetSQL()->SetText("DELETE FROM T WHERE ID = :ID");
    Query->GetParams()->ParamByName("ID")->SetAsInteger(4);
    Query->ExecuteSQL();
    // Only the parameter value changes, so the second run binds 5 to the statement prepared for
    // the first.
    Query->GetParams()->ParamByName("ID")->SetAsInteger(5);
    Query->ExecuteSQL();
    EXPECT_EQ(DoubleServer().Calls("Prepare").size(), 1u);
    EXPECT_EQ(DoubleServer().Calls("ExecuteUpdate"),
              (std::vector<std::string>{"ExecuteUpdate DELETE FROM T WHERE ID = ? [1=4:Integer]",
                                        "ExecuteUpdate DELETE FROM T WHERE ID = ? [1=5:Integer]"}));

    // A new text prepares anew.
    Query->GetSQL()->SetText("DELETE FROM U");
    Query->ExecuteSQL();
    EXPECT_EQ(DoubleServer().Calls("Prepare").size(), 2u);

    // So does a reconnect, for running and for opening alike: the old
    // statement belongs to a closed connection.
    Connection->Disconnect();
    Connection->Connect();
    Query->ExecuteSQL();
    EXPECT_EQ(DoubleServer().Calls("Prepare").size(), 3u);
    Connection->Disconnect();
    Connection->Connect();
    NumberedRows(1);
    // This text is new, so running it prepares a fourth time; after the reconnect, Open must not
    // take up that statement and prepares a fifth.
    Query->GetSQL()->SetText("SELECT ID FROM T");
    Query->ExecuteSQL();
    Connection->Disconnect();
    Connection->Connect();
    Query->Open();
    EXPECT_EQ(DoubleServer().Calls("Prepare").size(), 5u);
    EXPECT_EQ(Id(), 1);
}

// Each opening lacks one thing: the connection, the SQL text, or a single statement. With several
// statements allowed, the semicolon splits the text in two, and both Open and ExecuteSQL refuse
// it.
TEST_F(DsQueryTest, OpeningNeedsAConnectionAndOneStatement) {
    TDsQuery orphan(nullptr);
    orphan.GetSQL()->SetText("SELECT 1");
    EXPECT_EQ(MessageOf<EDsDatabaseError>([&] { orphan.Open(); }), SConnectionIsNotAssigned);

    EXPECT_EQ(MessageOf<EDsDatabaseError>([&] { Query->Open(); }), SQueryIsEmpty);
    Query->GetSQL()->SetMultiStatements(true);
    Query->GetSQL()->SetText("SELECT 1; SELECT 2");
    EXPECT_EQ(MessageOf<EDsDatabaseError>([&] { Query->Open(); }), SCanNotExecuteMoreQueries);
    EXPECT_EQ(MessageOf<EDsDatabaseError>([&] { Query->ExecuteSQL(); }),
              SCanNotExecuteMoreQueries);
}

TEST_F(DsQueryTest, ACancelledLoginLeavesTheDatasetClosed) {
    NumberedRows(1);
    Connection->SetLoginPrompt(true);
    // Returning false stands for a login the user cancelled. The connection then stays closed
    // without an error of its own, so the dataset has to notice it and raise one.
    LoginDialogProc = [](const std::string&, std::string&, std::string&) { return false; };
    Query->GetSQL()->SetText("SELECT ID FROM T");
    EXPECT_EQ(MessageOf<EDsDatabaseError>([&] { Query->Open(); }), SConnectionIsNotOpened);
    EXPECT_EQ(MessageOf<EDsDatabaseError>([&] { Query->ExecuteSQL(); }), SConnectionIsNotOpened);
    // The dialog procedure is global and is cleared so that later tests do not meet a cancelled
    // login.
    LoginDialogProc = nullptr;
    EXPECT_FALSE(Query->GetActive());
}

TEST_F(DsQueryTest, FieldDefinitionsOfAClosedDatasetComeFromATemporaryResultSet) {
    NumberedRows(1);
    Query->GetSQL()->SetText("SELECT ID, NAME FROM T");
    // The definitions need the column descriptions, so the statement is run and its result set
    // read for them, without the dataset becoming active.
    Query->GetFieldDefs()->Update();
    ASSERT_EQ(Query->GetFieldDefs()->GetCount(), 2);
    EXPECT_EQ(Query->GetFieldDefs()->GetItem(1)->Name, "NAME");
    EXPECT_EQ(Query->GetFieldDefs()->GetItem(1)->Size, 20);
    EXPECT_FALSE(Query->GetActive());
    // The statement's closing is the last thing the server saw, so the temporary result set has
    // been given up.
    EXPECT_EQ(DoubleServer().Log.back(), "CloseStatement");
}

TEST_F(DsQueryTest, DefinitionsMadeAgainHoldOnlyTheNewColumnsAttributes) {
    // Each table in turn; the same dataset's definitions must equal a new
    // dataset's for the same text, however the columns before them were.
    const std::vector<std::vector<TDoubleColumn>> tables{
        {{"CODE", stString, 30, true}, {"PRICE", stDouble, 12, true}, {"QTY", stInteger}},
        {{"ID", stInteger}, {"NAME", stString, 20}, {"NOTE", stString, 5}, {"WHEN", stTimestamp}},
        {{"FLAG", stBoolean}},
        {{"CODE", stString, 8}, {"PRICE", stDouble, 3}},
    };
    // The column count goes 3, 4, 1, 2, so definitions are both added and dropped. The last table
    // repeats CODE and PRICE with other sizes and without the flag set in the first, so an
    // attribute left over from there would show.
    for (size_t t = 0; t < tables.size(); ++t) {
        SCOPED_TRACE(t);
        DoubleServer().SetTable(tables[t], {});
        const std::string sql = "SELECT * FROM T" + std::to_string(t);
        OpenSQL(sql);
        // Made anew for each table, this dataset has no earlier definitions and so gives the
        // values to compare with.
        TProbeQuery fresh(nullptr);
        fresh.SetConnection(Connection.get());
        fresh.GetSQL()->SetText(sql);
        fresh.Open();
        const TFieldDefs* made = Query->GetFieldDefs();
        const TFieldDefs* expected = fresh.GetFieldDefs();
        // The count is also checked against the table itself, since two equally wrong datasets
        // would agree.
        ASSERT_EQ(made->GetCount(), static_cast<int>(tables[t].size()));
        ASSERT_EQ(made->GetCount(), expected->GetCount());
        for (int i = 0; i < made->GetCount(); ++i) {
            const TFieldDef& a = *made->GetItem(i);
            const TFieldDef& b = *expected->GetItem(i);
            EXPECT_EQ(a.Name, b.Name);
            EXPECT_EQ(a.DataType, b.DataType);
            EXPECT_EQ(a.Size, b.Size);
            EXPECT_EQ(a.FieldNo, b.FieldNo);
            EXPECT_EQ(a.Required, b.Required);
            EXPECT_EQ(a.Attributes.Contains(faReadonly), b.Attributes.Contains(faReadonly));
            EXPECT_EQ(a.Precision, b.Precision);
            // A definition must belong to this dataset's list and know its own place in it, also
            // after the list has shrunk and grown.
            EXPECT_EQ(a.GetCollection(), made);
            EXPECT_EQ(a.GetIndex(), i);
        }
        fresh.Close();
        Query->Close();
    }
}

TEST_F(DsQueryTest, PersistentFieldsMustMatchTheColumnTypeClass) {
    NumberedRows(1);
    auto* id = new TSmallintField(Query.get());   // an integer of another size: accepted
    id->SetFieldName("ID");
    id->SetDataSet(Query.get());
    OpenSQL("SELECT ID FROM T");
    EXPECT_EQ(id->GetAsInteger(), 1);
    Query->Close();
    // The field is removed from the dataset, which frees the name ID for the field of another
    // class below.
    delete id;

    auto* wrong = new TFloatField(Query.get());
    wrong->SetFieldName("ID");
    wrong->SetDataSet(Query.get());
    // A float field on an integer column is of another class, not just another size, so opening is
    // refused; the message gives the field's type before the column's.
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { Query->Open(); }),
              Format(SFieldTypeMismatch, "ID", "Float", "Integer"));
}

TEST_F(DsQueryTest, OemTranslationConvertsStringFields) {
    // The server holds the text in the OEM code page, so without the translation the field would
    // give other bytes for the accented letters.
    DoubleServer().SetTable({{"S", stString, 10}}, {{DText(CharToOem("ação"))}});
    Query->SetOptions(TDsDatasetOptions{doOemTranslate});
    OpenSQL("SELECT S FROM T");
    EXPECT_EQ(Query->FieldByName("S")->GetAsString(), "ação");
}

TEST_F(DsQueryTest, OldAndCurrentValuesComeFromTheResultSet) {
    NumberedRows(3);
    OpenSQL("SELECT ID, NAME FROM T");
    // In row 2 old and current value are both "n2": nothing has been edited, so they agree with
    // the row itself, and the row counts as unmodified.
    Query->Next();
    EXPECT_EQ(Query->FieldByName("NAME")->GetOldValue().ToString(), "n2");
    EXPECT_EQ(Query->FieldByName("NAME")->GetCurValue().ToString(), "n2");
    EXPECT_EQ(Query->UpdateStatus(), usUnmodified);
}
