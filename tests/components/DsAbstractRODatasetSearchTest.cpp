// The read-only dataset's sort specifications, filter event, searches over
// calculated fields and provider operations, on the driver double.
#include <cstdint>

#include <gtest/gtest.h>

#include "DriverDouble.h"
#include "components/DsAbstractRODataset.h"
#include "components/DsConnection.h"
#include "dbc/DsMessages.h"

namespace {

// Each test works on a new connection and dataset over the shared driver double: it gives the
// server a table, sets the SQL and options, opens the dataset and then compares what a walk, a
// search or the server's call log shows. The table has to be in place before OpenSQL, because
// opening runs the statement against it.
class DsSearchTest : public ::testing::Test {
protected:
    // The driver is registered before the connection names its protocol, and the server is reset
    // because tables and switches set by one test would otherwise reach the next.
    void SetUp() override {
        RegisterDriverDouble();
        DoubleServer().Reset();
        Connection = std::make_unique<TDsConnection>(nullptr);
        Connection->SetProtocol("dsdouble");
        Query = std::make_unique<TDsAbstractRODataset>(nullptr);
        Query->SetConnection(Connection.get());
    }
    // The exception display goes first: a test may have installed a lambda that refers to its own
    // locals, and those are gone by now. The dataset goes before the connection it points to.
    void TearDown() override {
        SetExceptionDisplay(nullptr);
        Query.reset();
        Connection.reset();
    }

    // ID 1..Count and NAME "n<ID>".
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
    // Walks from the first row to the end, so the result shows filter and sort order together. It
    // moves the current record; a test that depends on the position must set it again afterwards.
    std::vector<int32_t> Ids() {
        std::vector<int32_t> ids;
        for (Query->First(); !Query->GetEof(); Query->Next()) ids.push_back(Id());
        return ids;
    }

    std::unique_ptr<TDsConnection> Connection;
    std::unique_ptr<TDsAbstractRODataset> Query;
};

}   // namespace

// A direction shared by every field is taken out of the names and kept as the sort type. Mixed
// directions cannot be held that way, so the text stays whole and the type becomes stIgnored.
TEST_F(DsSearchTest, SortTextsGiveTheirTypeAndFieldNames) {
    struct Case {
        const char* Text;
        TSortType Type;
        const char* SortedFields;
        const char* IndexFieldNames;
    };
    const Case cases[] = {
        {"NAME DESC", stDescending, "NAME", "NAME Desc"},
        {"  name desc; id desc ", stDescending, "name; id", "name Desc; id Desc"},
        {"A ASC, B DESC", stIgnored, "A ASC, B DESC", "A ASC, B DESC"},
        {"A, B", stAscending, "A, B", "A Asc, B Asc"},
        // Names that only begin like a direction are names.
        {"ID, DESCRICAO", stAscending, "ID, DESCRICAO", "ID Asc, DESCRICAO Asc"},
        {"DESC", stAscending, "DESC", "DESC Asc"},
        {"", stAscending, "", ""},
    };
    // One dataset takes all the texts in turn without being opened, so each assignment must
    // replace the type left by the one before: "A, B" has to leave stIgnored again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Query->SetSortedFields(c.Text);
        EXPECT_EQ(Query->GetSortType(), c.Type);
        EXPECT_EQ(Query->GetSortedFields(), c.SortedFields);
        EXPECT_EQ(Query->GetIndexFieldNames(), c.IndexFieldNames);
    }

    // Index field names are read back into the same two properties: the brackets are dropped and
    // the direction becomes the type.
    Query->SetIndexFieldNames("[NAME] Desc");
    EXPECT_EQ(Query->GetSortedFields(), "NAME");
    EXPECT_EQ(Query->GetSortType(), stDescending);
    // Setting the type alone rewrites the direction in the index field names and keeps the field.
    Query->SetSortType(stAscending);
    EXPECT_EQ(Query->GetIndexFieldNames(), "NAME Asc");
    Query->SetSortedFields("A ASC, B DESC");
    Query->SetSortType(stDescending);   // one direction for every field
    EXPECT_EQ(Query->GetSortedFields(), "A, B");
    EXPECT_EQ(Query->GetIndexFieldNames(), "A Desc, B Desc");
}

// REST is ID % 3, so IDs 1 to 5 give 1, 2, 0, 1, 2. Descending by REST and then by ID, the order
// is 2, 5, 1, 4, 3.
TEST_F(DsSearchTest, CalculatedFieldsSortAndLocateThroughRecordBuffers) {
    NumberedRows(5);
    auto* id = new TIntegerField(Query.get());
    id->SetFieldName("ID");
    id->SetDataSet(Query.get());
    // No column stands behind REST, so this field cannot come from the result set and is made by
    // hand before opening.
    auto* rest = new TIntegerField(Query.get());
    rest->SetFieldName("REST");
    rest->SetFieldKind(fkCalculated);
    rest->SetDataSet(Query.get());
    Query->OnCalcFields = [&](TDataSet*) { rest->SetAsInteger(id->GetAsInteger() % 3); };
    Query->SetSortedFields("REST DESC, ID");
    OpenSQL("SELECT ID FROM T");
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2, 5, 1, 4, 3}));

    // Rows 1 and 4 both have REST 1; the second key decides for 4, which shows that a calculated
    // and a stored field are matched together.
    EXPECT_TRUE(Query->Locate("REST;ID", Variant::ArrayOf({Variant(1), Variant(4)}), {}));
    EXPECT_EQ(Id(), 4);
    EXPECT_EQ(Query->Lookup("REST", Variant(0), "ID").ToInteger(), 3);
    EXPECT_EQ(Id(), 4);   // a lookup does not move
}

// Each row's values replace the last row's in the filter's variables, nulls
// included: a null on the left of a comparison is below every value, a null
// on the right beside a number reads as zero.
TEST_F(DsSearchTest, FilterExpressionsReadEachRowsValuesAndNulls) {
    // Row 1 has a value in every column and row 2 has nulls beside its ID. If the filter kept row
    // 1's values, "N > 2" would also let row 2 through.
    DoubleServer().SetTable(
        {{"ID", stInteger}, {"N", stInteger}, {"F", stDouble}, {"S", stString, 40}},
        {{DInt(1), DInt(5), DFloat(2.5), DText("a text longer than a short string")},
         {DInt(2), DNull(), DNull(), DNull()},
         {DInt(3), DInt(3), DFloat(1), DText("b")},
         {DInt(4), DNull(), DFloat(0.5), DNull()},
         {DInt(5), DInt(0), DNull(), DText("a")}});
    OpenSQL("SELECT ID, N, F, S FROM T");
    struct Case {
        const char* Filter;
        std::vector<int32_t> Ids;
    };
    // The sides matter for nulls: "N = 0" finds row 5 alone, while "0 = N" adds the null rows 2
    // and 4. In "S < 'b'" row 1 passes by its text, row 5 by 'a', and rows 2 and 4 as nulls.
    const Case cases[] = {
        {"N > 2", {1, 3}},
        {"N < 4", {2, 3, 4, 5}},
        {"N = 0", {5}},
        {"0 = N", {2, 4, 5}},
        {"N IS NULL", {2, 4}},
        {"F >= 1", {1, 3}},
        {"F < 0.6", {2, 4, 5}},
        {"S = 'b'", {3}},
        {"S < 'b'", {1, 2, 4, 5}},
        {"N > 2 OR S = 'a'", {1, 3, 5}},
        {"S IS NOT NULL AND N < 4", {3, 5}},
    };
    // Filtering is switched on once, so every later SetFilter acts on an open, filtered dataset
    // and must judge all rows anew.
    Query->SetFiltered(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Filter);
        Query->SetFilter(c.Filter);
        EXPECT_EQ(Ids(), c.Ids);
    }
}

// Integer literals beyond 32 bits filter a 64-bit field by its exact value,
// also past 2^53 where a double holds two neighbours as one, and beside a
// 32-bit or a float field compare by their values.
TEST_F(DsSearchTest, FilterLiteralsBeyond32BitsCompareExactly) {
    DoubleServer().FetchedRows = true;
    // Rows 2 and 3 hold 2^53 and 2^53 + 1. As doubles both are 9007199254740992, so a comparison
    // made in doubles could not tell them apart.
    DoubleServer().SetTable(
        {{"ID", stInteger}, {"BIG", stLong}, {"F", stDouble}},
        {{DInt(1), DInt(5000000000LL), DFloat(5e9)},
         {DInt(2), DInt(9007199254740992LL), DFloat(9007199254740992.0)},
         {DInt(3), DInt(9007199254740993LL), DFloat(0.5)},
         {DInt(4), DInt(-5000000000LL), DFloat(-5e9)},
         {DInt(5), DInt(INT64_MAX), DNull()}});
    OpenSQL("SELECT ID, BIG, F FROM T");
    struct Case {
        const char* Filter;
        std::vector<int32_t> Ids;
    };
    // 9223372036854775808 is one more than a signed 64-bit integer holds, yet it must compare as
    // larger than every row. 4294967297 is 2^32 + 1: cut to 32 bits it would be 1 and would
    // wrongly drop row 1. The subtraction gives 1 for row 3 only if it is done in integers.
    const Case cases[] = {
        {"BIG = 5000000000", {1}},
        {"BIG = -5000000000", {4}},
        {"BIG = 9007199254740993", {3}},
        {"BIG = 9007199254740992", {2}},
        {"BIG > 9007199254740992", {3, 5}},
        {"BIG >= 9007199254740993", {3, 5}},
        {"BIG < 9007199254740993", {1, 2, 4}},
        {"BIG = 9223372036854775807", {5}},
        {"BIG < 9223372036854775808", {1, 2, 3, 4, 5}},
        {"BIG > 99999999999999999999", {}},
        {"BIG - 9007199254740992 = 1", {3}},
        {"ID < 5000000000", {1, 2, 3, 4, 5}},
        {"ID > -5000000000 AND ID <> 4294967297", {1, 2, 3, 4, 5}},
        {"F = 5000000000", {1}},
        {"F < -4294967296", {4, 5}},   // a null below every value
        {"F >= 9007199254740992", {2}},
    };
    Query->SetFiltered(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Filter);
        // An exception from one filter is recorded as that case's failure, and the remaining cases
        // still run.
        try {
            Query->SetFilter(c.Filter);
            EXPECT_EQ(Ids(), c.Ids);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_F(DsSearchTest, TheFilterEventReadsEachRowAndItsErrorsAreShown) {
    NumberedRows(6);
    std::vector<std::string> shown;
    SetExceptionDisplay([&](const std::exception& e) { shown.push_back(e.what()); });
    // Accept is set before the throw, so row 4 is already accepted when its error is raised: it
    // stays in the result and the message goes to the display.
    Query->OnFilterRecord = [&](TDataSet* DataSet, bool& Accept) {
        const int32_t value = DataSet->FieldByName("ID")->GetAsInteger();
        Accept = value % 2 == 0;
        if (value == 4) throw Exception("bad row");   // judged by the flag as it stands
    };
    OpenSQL("SELECT ID, NAME FROM T");
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));   // Filtered off
    Query->SetFiltered(true);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2, 4, 6}));
    // A single message for switching the filter on and walking the rows: row 4 raised its error
    // once, not again on each visit.
    EXPECT_EQ(shown, std::vector<std::string>{"bad row"});

    // The current record survives a filter that keeps it.
    Query->SetFiltered(false);
    // Row 4 is the row whose event raises, so the position is kept even when judging that row ends
    // in an error.
    Query->Locate("ID", Variant(4), {});
    Query->SetFiltered(true);
    EXPECT_EQ(Id(), 4);
}

// Values go to the statement in the order of the list, each with a type of its own. The parameter
// N gets no value and is sent as a null that still carries its Integer type.
TEST_F(DsSearchTest, ProviderStatementsBindEveryTypeInFull) {
    NumberedRows(1);
    TParams params;
    params.CreateParam(ftFloat, "F", ptInput)->SetAsFloat(1.1);
    params.CreateParam(ftLargeint, "L", ptInput)->SetAsLargeInt(5000000000LL);
    params.CreateParam(ftCurrency, "C", ptInput)->SetAsCurrency(12.34L);
    params.CreateParam(ftString, "S", ptInput)->SetAsString("O'Brien");
    params.CreateParam(ftInteger, "N", ptInput);
    EXPECT_EQ(Query->ProviderExecuteStatement("UPDATE T SET F = ?, L = ?, C = ?, S = ?, N = ?",
                                              &params),
              1);
    // The log shows 1.1 and 12.34 with no stray digits, the large integer uncut, and the quote in
    // O'Brien as it is, since a bound value is not written into the SQL text.
    EXPECT_EQ(DoubleServer().Calls("ExecuteUpdate"),
              std::vector<std::string>{
                  "ExecuteUpdate UPDATE T SET F = ?, L = ?, C = ?, S = ?, N = ? [1=1.1:Double, "
                  "2=5000000000:Long, 3=12.34:BigDecimal, 4=O'Brien:String, 5=null:Integer]"});

    // Without a connection the provider calls do not raise: the statement reports 0 rows and the
    // quote character falls back to a double quote.
    TDsAbstractRODataset orphan(nullptr);
    EXPECT_EQ(orphan.ProviderExecuteStatement("DELETE FROM T", nullptr), 0);
    EXPECT_EQ(orphan.ProviderGetQuoteChar(), "\"");
}

TEST_F(DsSearchTest, ProviderTableNameAndCommandComeFromTheSQL) {
    struct Case {
        const char* SQL;
        const char* Table;
    };
    // A name is given only where a single table is selected from: the database prefix stays, the
    // alias goes. Two tables or an UPDATE give an empty name.
    const Case cases[] = {
        {"SELECT ID, NAME FROM ALUNO WHERE ID > 1", "ALUNO"},
        {"SELECT * FROM db.ALUNO A", "db.ALUNO"},
        {"SELECT * FROM A, B", ""},
        {"UPDATE A SET X = 1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.SQL);
        Query->ProviderSetCommandText(c.SQL);
        // The SQL is kept as a list of lines, and reading its text ends the line with a break.
        EXPECT_EQ(Query->GetSQL()->GetText(), std::string(c.SQL) + "\r\n");
        EXPECT_EQ(Query->ProviderGetTableName(), c.Table);
    }
    EXPECT_TRUE(Query->ProviderIsSQLBased());

    TParams params;
    params.CreateParam(ftInteger, "X", ptInput)->SetAsInteger(3);
    Query->ProviderSetCommandText("SELECT * FROM T WHERE ID = :X");
    Query->ProviderSetParams(params);
    EXPECT_EQ(Query->ProviderGetParams()->ParamByName("X")->GetAsInteger(), 3);
}

// The error code comes from the exception at hand, the previous code from the update error passed
// in: 1205 after 1062 gives the pair 1205 and 1062. With no previous error the second number is 0.
TEST_F(DsSearchTest, ProviderUpdateErrorsCarryTheSqlCodes) {
    const EUpdateError first = Query->ProviderGetUpdateException(
        std::make_exception_ptr(EDsSQLException(1062, "SQL Error: duplicate")), nullptr);
    EXPECT_STREQ(first.what(), "SQL Error: duplicate");
    EXPECT_EQ(first.GetErrorCode(), 1062);
    EXPECT_EQ(first.GetPreviousError(), 0);
    const EUpdateError second = Query->ProviderGetUpdateException(
        std::make_exception_ptr(EDsSQLException(1205, "SQL Error: lock")), &first);
    EXPECT_EQ(second.GetPreviousError(), 1062);
    const EUpdateError other =
        Query->ProviderGetUpdateException(std::make_exception_ptr(Exception("plain")), &first);
    // An exception that has no SQL code gives -1 for both numbers, even though the error passed in
    // holds 1062.
    EXPECT_EQ(other.GetErrorCode(), -1);
    EXPECT_EQ(other.GetPreviousError(), -1);
}

// A search without regard to case finds a name whatever its script and case,
// whole or by its start, in a text column, a wide column and a calculated
// field alike; Latin names are found as before.
TEST_F(DsSearchTest, CaselessLocateFindsEveryScriptInEitherCase) {
    // The position in this list plus one is the row's ID, which is what the cases below expect.
    const char* names[] = {"Ωμέγα", "ΣΟΦΊΑ", "москва", "Çağla", "Ação"};
    std::vector<std::vector<TDsVariant>> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back({DInt(i + 1), DText(names[i]), DWide(Utf8ToUtf16(names[i]))});
    DoubleServer().SetTable({{"ID", stInteger}, {"NAME", stString, 40}, {"WIDE", stUnicodeString, 40}},
                            std::move(rows));
    auto* id = new TIntegerField(Query.get());
    id->SetFieldName("ID");
    id->SetDataSet(Query.get());
    auto* name = new TStringField(Query.get());
    name->SetFieldName("NAME");
    name->SetSize(40);
    name->SetDataSet(Query.get());
    auto* wide = new TWideStringField(Query.get());
    wide->SetFieldName("WIDE");
    wide->SetSize(40);
    wide->SetDataSet(Query.get());
    auto* calc = new TStringField(Query.get());
    calc->SetFieldName("CALC");
    calc->SetSize(40);
    calc->SetFieldKind(fkCalculated);
    calc->SetDataSet(Query.get());
    // CALC repeats NAME, so a search on it must give the same rows as the column while taking its
    // values from the calculation.
    Query->OnCalcFields = [&](TDataSet*) { calc->SetAsString(name->GetAsString()); };
    OpenSQL("SELECT ID, NAME, WIDE FROM T");

    struct Case {
        const char* Key;
        bool Partial;
        int32_t Id;   // 0: found nowhere
    };
    // Only case is overlooked: "acao" without its accents, "ωμέγα " with a trailing space, and
    // "ΟΦ" from the middle of a name are not found. "AÇ" goes to row 5, since row 4 starts with Ç.
    const Case cases[] = {
        {"ΩΜΈΓΑ", false, 1}, {"ωμ", true, 1},      {"σοφία", false, 2}, {"Σοφ", true, 2},
        {"МОСКВА", false, 3}, {"МОС", true, 3},    {"ÇAĞLA", false, 4}, {"AÇ", true, 5},
        {"ação", false, 5},   {"acao", false, 0},  {"ωμέγα ", false, 0}, {"ΟΦ", true, 0},
    };
    for (const char* field : {"NAME", "WIDE", "CALC"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(field) + " " + c.Key);
            Query->First();
            TLocateOptions options{loCaseInsensitive};
            if (c.Partial) options.Include(loPartialKey);
            const bool found = Query->Locate(field, Variant(std::string(c.Key)), options);
            EXPECT_EQ(found, c.Id != 0);
            if (found) EXPECT_EQ(Id(), c.Id);
            // Case is heeded when the search asks for it.
            Query->First();
            const bool cased = Query->Locate(field, Variant(std::string(c.Key)),
                                             c.Partial ? TLocateOptions{loPartialKey} : TLocateOptions{});
            // After a hit the field is read from the row found, after a miss from row 1, where
            // First left it. For every key in the table the right side is false: "МОС", for one,
            // does not begin "москва" when case counts.
            EXPECT_EQ(cased, c.Id != 0 && Query->FieldByName(field)->GetAsString().rfind(c.Key, 0) == 0);
        }
    }
}
