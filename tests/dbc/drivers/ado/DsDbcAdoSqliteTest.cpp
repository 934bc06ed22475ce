// The ADO driver against SQLite files through the SQLite ODBC driver, and
// its type mappings.
#include <gtest/gtest.h>

#include <filesystem>

#include "AdoDriverSupport.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "components/ExactValueChecks.h"
#include "dbc/TokenTestSupport.h"
#include "dbc/drivers/ado/DsDbcAdoStatement.h"
#include "dbc/drivers/ado/DsDbcAdoUtils.h"
#include "rtl/DateUtils.h"

namespace {

using Strings = std::vector<std::string>;

// Runs the ADO driver end to end on an SQLite file, then checks its type mappings and tokenizer
// without opening a database. In the fixture tests, Connection creates the tables and reads them
// back. The dataset tests open a TDsConnection on the same file, so a value posted by one
// connection is judged by what another finds stored. Each fixture test starts with the table
// people holding one row, Ana, and removes its file at the end.
class AdoSqlite : public ::testing::Test {
protected:
    void SetUp() override {
        // The file is requested under the running test's name, so tests of this fixture do not
        // work on each other's tables.
        File = FreshSQLiteFile(::testing::UnitTest::GetInstance()->current_test_info()->name());
        Connection = AdoConnect(AdoUrl(SQLiteConnectionString(File)));
        // This has to come before Open: the access mode is taken when the connection opens, and a
        // new connection is read-only, so the CREATE TABLE below would have no write access.
        Connection->SetReadOnly(false);
        Connection->Open();
        Run("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20), born DATE, "
            "score DOUBLE)");
        Run("INSERT INTO people VALUES (1, 'Ana', '2001-02-03', 9.5)");
    }
    void TearDown() override {
        // Closed before the file is removed, because Windows may refuse to delete a file still in
        // use and remove then throws.
        Connection->Close();
        std::filesystem::remove(File);
    }
    // Takes one statement that returns no rows, on a statement object of its own. The update count
    // is dropped, and a failure reaches the test as an exception.
    void Run(const std::string& SQL) { Connection->CreateStatement()->ExecuteUpdate(SQL); }

    std::string File;
    IDsAdoConnectionPtr Connection;
};

TEST_F(AdoSqlite, QueriesUpdatesAndPreparedInsertsReachTheFile) {
    // The column born is left out, so Bia's row holds a null date, which the null checks further
    // down rely on.
    IDsPreparedStatementPtr insert =
        Connection->PrepareStatement("INSERT INTO people (id, name, score) VALUES (?, ?, ?)");
    insert->SetInt(1, 2);
    insert->SetString(2, "Bia");
    insert->SetDouble(3, 7.25);
    EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1);
    // Counts both rows, Ana and Bia; Ana's 9.5 becomes the 1 read back below.
    EXPECT_EQ(Connection->CreateStatement()->ExecuteUpdate("UPDATE people SET score = 1"), 2);
    // A closed prepared statement has no command left to run.
    insert->Close();
    EXPECT_THROW(insert->ExecuteUpdatePrepared(), EDsSQLException);

    IDsResultSetPtr rows =
        Connection->CreateStatement()->ExecuteQuery("select id, name, born, score FROM people");
    ASSERT_TRUE(rows && rows->Next());
    EXPECT_EQ(rows->GetString(2), "Ana");
    EXPECT_DOUBLE_EQ(rows->GetDate(3), EncodeDate(2001, 2, 3));
    EXPECT_DOUBLE_EQ(rows->GetDouble(4), 1);
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetString(2), "Bia");
    EXPECT_TRUE(rows->IsNull(3));
    // A null date reads as 0, which is also the value of 1899-12-30. Only WasNull, asked right
    // after the getter, tells the two apart.
    EXPECT_EQ(rows->GetDate(3), 0);
    EXPECT_TRUE(rows->WasNull());
    // A null column still gives a blob object, an empty one, so the result can be used without a
    // pointer check.
    EXPECT_TRUE(rows->GetBlob(3)->IsEmpty());
    EXPECT_FALSE(rows->Next());
}

TEST_F(AdoSqlite, MetadataAndUpdatableResultSets) {
    IDsDatabaseMetadataPtr metadata = Connection->GetMetadata();
    IDsResultSetPtr tables = metadata->GetTables("", "", "people", {});
    ASSERT_TRUE(tables->Next());
    EXPECT_EQ(tables->GetStringByName("TABLE_NAME"), "people");
    IDsResultSetPtr columns = metadata->GetColumns("", "", "people", "");
    Strings names;
    while (columns->Next()) names.push_back(columns->GetStringByName("COLUMN_NAME"));
    // The names are compared in order, so the columns must come as the table declares them.
    EXPECT_EQ(names, (Strings{"id", "name", "born", "score"}));
    IDsResultSetPtr keys = metadata->GetPrimaryKeys("", "", "people");
    ASSERT_TRUE(keys->Next());
    EXPECT_EQ(keys->GetStringByName("COLUMN_NAME"), "id");

    IDsStatementPtr statement = Connection->CreateStatement();
    // Asked for before the query runs, because the edits below go through the result set that this
    // query returns.
    statement->SetResultSetConcurrency(rcUpdatable);
    IDsResultSetPtr rows = statement->ExecuteQuery("SELECT id, name FROM people");
    ASSERT_TRUE(rows->Next());
    // The new value waits in the row until UpdateRow writes it; the insert row works the same way
    // with InsertRow.
    rows->UpdateString(2, "Ana Maria");
    rows->UpdateRow();
    rows->MoveToInsertRow();
    rows->UpdateInt(1, 5);
    rows->UpdateString(2, "Caio");
    rows->InsertRow();
    // A new query reads the table itself, so the check does not depend on what the edited result
    // set holds in memory.
    EXPECT_EQ(ColumnTexts(*Connection, "SELECT name FROM people ORDER BY id"),
              (Strings{"Ana Maria", "Caio"}));
}

TEST_F(AdoSqlite, PastedTextsAreEscapedForTheServer) {
    // Holds a plain quote, a quote after a backslash and a comment start. If either quote ended
    // the literal, the rest would run as SQL. SQLite gives a backslash no special meaning, so it
    // must arrive single; a doubled one would be stored as two.
    const std::string text = "O'Brien \\' OR 1=1 --";
    Run("INSERT INTO people (id, name) VALUES (9, '" + Connection->EscapeString(text) + "')");
    EXPECT_EQ(ColumnTexts(*Connection, "SELECT name FROM people WHERE id = 9"), Strings{text});
}

// A dataset edit of another column writes every value back as the file
// holds it, also when the post writes every column and finds its row by
// every column: dates went as timestamps, times with the day before the
// calendar's first, and wide decimals through a double.
TEST_F(AdoSqlite, AnEditOfAnotherColumnKeepsTheValue) {
    // The dates and time stamps include both ends of the calendar, years 1 and 9999.
    // -9223372036854775808 is the lowest 64-bit integer, and 9007199254740993 is 2^53 + 1, which a
    // double would turn into 9007199254740992.
    const struct {
        const char* Type;
        const char* Literal;
    } cases[] = {
        {"DATE", "'2001-02-03'"},
        {"DATE", "'0001-01-01'"},
        {"DATE", "'9999-12-31'"},
        {"TIME", "'23:59:59.999'"},
        {"TIME", "'08:30:00'"},
        {"TIMESTAMP", "'9999-12-31 23:59:59.999'"},
        {"TIMESTAMP", "'1899-12-29 06:00:00.000'"},
        {"TIMESTAMP", "'0001-01-01 00:00:00.001'"},
        {"NUMERIC(38,0)", "-9223372036854775808"},
        {"NUMERIC(38,0)", "9007199254740993"},
    };
    TDsConnection component(nullptr);
    component.SetProtocol("ado");
    component.SetHostName("localhost");
    component.SetDatabase(SQLiteConnectionString(File));
    component.Connect();
    // Numbers the tables across all loops: 2 where modes, 2 update modes and 10 cases make exact_1
    // to exact_40, so no round meets another's rows.
    int tables = 0;
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.Type) + " " + c.Literal +
                             (where == wmWhereAll ? " where all" : "") +
                             (update == umUpdateAll ? " update all" : ""));
                const std::string table = "exact_" + std::to_string(++tables);
                Run("CREATE TABLE " + table + " (id INTEGER NOT NULL PRIMARY KEY, v " + c.Type +
                    ", n VARCHAR(10))");
                // Both rows hold the same value and differ only by id, so a post that reached too
                // far would show in the second row's n.
                for (const char* id : {"1", "2"})
                    Run("INSERT INTO " + table + " VALUES (" + id + ", " + c.Literal + ", 'a')");
                // SQLite types each value, not the column, so the storage class is compared with
                // the content. A date kept as text gives text:'2001-02-03'; the same day stored as
                // a number or with a time added would differ.
                const std::string stored =
                    "SELECT typeof(v) || ':' || quote(v) FROM " + table + " ORDER BY id";
                // Read before the edit, so the comparison is with what SQLite made of the literal,
                // not with the literal's spelling.
                const Strings before = ColumnTexts(*Connection, stored);
                TDsQuery query(nullptr);
                query.SetConnection(&component);
                query.SetWhereMode(where);
                query.SetUpdateMode(update);
                query.GetSQL()->SetText("SELECT id, v, n FROM " + table + " ORDER BY id");
                query.Open();
                query.Edit();
                query.FieldByName("n")->SetAsString("b");
                EXPECT_NO_THROW(query.Post());
                query.Close();
                EXPECT_EQ(ColumnTexts(*Connection, stored), before);
                EXPECT_EQ(ColumnTexts(*Connection, "SELECT n FROM " + table + " ORDER BY id"),
                          (Strings{"b", "a"}));
            }
        }
    }
    component.Disconnect();
}

// A time stamp before 1899-12-30 reads with its own day and time of day, from
// a statement and in a dataset's field: the time was added to the negative
// day, so that 1899-12-29 06:00 read as 1899-12-30 18:00 and the first
// millisecond of the calendar as the end of its second day.
TEST_F(AdoSqlite, ATimeStampBeforeTheCalendarsDayZeroReadsAsStored) {
    // A TDateTime counts days from 1899-12-30, and before that day its fraction still runs forward
    // from midnight: 1899-12-29 06:00 is -1.25, while -1 + 0.25 = -0.75 means 18:00 on 1899-12-30.
    // The last case, 0.25, lies on day zero, where both ways agree.
    const struct {
        const char* Stored;
        TDateTime Moment;
        // The field's text leaves out milliseconds, so 18:30:15.500 shows as 18:30:15; the
        // comparison with Moment covers them.
        const char* Shown;
    } cases[] = {
        {"1899-12-29 06:00:00.000", EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), "29/12/1899 06:00:00"},
        {"1800-01-01 18:30:15.500", EncodeDateTime(1800, 1, 1, 18, 30, 15, 500), "01/01/1800 18:30:15"},
        {"0001-01-01 00:00:00.001", EncodeDateTime(1, 1, 1, 0, 0, 0, 1), "01/01/0001 00:00:00"},
        {"1899-12-30 06:00:00.000", EncodeDateTime(1899, 12, 30, 6, 0, 0, 0), "30/12/1899 06:00:00"},
    };
    Run("CREATE TABLE moments (id INTEGER PRIMARY KEY, t TIMESTAMP)");
    int id = 0;
    for (const auto& c : cases)
        Run("INSERT INTO moments VALUES (" + std::to_string(++id) + ", '" + c.Stored + "')");
    // The statement and the dataset are read in step with the cases, so both queries need the
    // order by id.
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery("SELECT t FROM moments ORDER BY id");
    TDsConnection component(nullptr);
    component.SetProtocol("ado");
    component.SetHostName("localhost");
    component.SetDatabase(SQLiteConnectionString(File));
    TDsQuery query(nullptr);
    query.SetConnection(&component);
    query.GetSQL()->SetText("SELECT id, t FROM moments ORDER BY id");
    // The component was not connected by hand; opening the query does it.
    query.Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        ASSERT_TRUE(rows->Next());
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", rows->GetTimestamp(1)), c.Stored);
        EXPECT_EQ(query.FieldByName("t")->GetAsDateTime(), c.Moment);
        EXPECT_EQ(query.FieldByName("t")->GetAsString(), c.Shown);
        query.Next();
    }
}

TEST_F(AdoSqlite, TheDayTheScaleCountsFromIsADateNotNull) {
    TDsConnection component(nullptr);
    component.SetProtocol("ado");
    component.SetHostName("localhost");
    component.SetDatabase(SQLiteConnectionString(File));
    component.Connect();
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "where all" : "where key");
        // The day is 1899-12-30, whose value 0 equals what a null date reads as. Each where mode
        // gets its own name prefix to keep the rounds apart.
        ExactValues(component, where == wmWhereAll ? "dayzero_all" : "dayzero_key")
            .CheckDayZero("DATE", "TIMESTAMP", where, " 00:00:00.000");
    }
    component.Disconnect();
}

TEST(AdoMappings, TypesAndSchemaIdentifiers) {
    // Several ADO types share one SQL type, such as adChar and adGUID as stString, so this mapping
    // cannot simply be turned round.
    const std::pair<int32_t, TDsSQLType> adoTypes[] = {
        {adTinyInt, stShort},         {adUnsignedInt, stInteger}, {adBigInt, stLong},
        {adSingle, stDouble},         {adNumeric, stBigDecimal},  {adBoolean, stBoolean},
        {adDBDate, stDate},           {adDBTime, stTime},         {adDBTimeStamp, stTimestamp},
        {adVarWChar, stUnicodeString}, {adLongVarChar, stAsciiStream},
        {adLongVarWChar, stUnicodeStream}, {adVarBinary, stBinaryStream}, {adChar, stString},
        {adGUID, stString}};
    for (const auto& [ado, sql] : adoTypes) EXPECT_EQ(MapAdoTypeToSQLType(ado), sql) << ado;

    EXPECT_EQ(MapSQLTypeToAdoType(stBytes), adVarBinary);
    // The bit 0x80 is ignored when the type is looked up, and an unknown type such as 99 gives
    // adEmpty, not an exception.
    EXPECT_EQ(MapSQLTypeToAdoType(stLong | 0x80), adBigInt);
    EXPECT_EQ(MapSQLTypeToAdoType(99), adEmpty);
    EXPECT_EQ(MapVariantTypeToAdoType(Variant::FromBytes({1})), adLongVarBinary);
    // 2^40 is 1099511627776, too large for 32 bits, so the value needs adBigInt. The cast comes
    // before the shift because a 32-bit int cannot be shifted by 40.
    EXPECT_EQ(MapVariantTypeToAdoType(Variant(static_cast<long long>(1) << 40)), adBigInt);
    // A null carries no type to go by and is mapped like a text.
    EXPECT_EQ(MapVariantTypeToAdoType(Variant::Null()), adVarChar);
    EXPECT_EQ(MapVariantTypeToAdoType(Variant("x")), adVarChar);

    EXPECT_EQ(MapSchemaGuidToAdoSchema(SchemaRowsetGuid(0xC8B52229)), adSchemaTables);
    EXPECT_EQ(MapSchemaGuidToAdoSchema(SchemaRowsetGuid(0xC8B522C5)), adSchemaPrimaryKeys);
    EXPECT_EQ(MapSchemaGuidToAdoSchema(SchemaRowsetGuid(0xC8B522DA)), 34);
    // An identifier without a known schema gives -1.
    EXPECT_EQ(MapSchemaGuidToAdoSchema(SchemaRowsetGuid(0xC8B52228)), -1);

    // Leading blanks and letter case do not matter.
    for (const char* query : {"SELECT 1", "  \tselect x", "Select"})
        EXPECT_TRUE(TDsAdoStatement::StartsWithSelect(query)) << query;
    // Only the first word counts and it must be complete. A query starting with WITH or a
    // parenthesis is answered with false although it returns rows.
    for (const char* other : {"WITH a AS (SELECT 1) SELECT 1", "(SELECT 1)", "SELEC", ""})
        EXPECT_FALSE(TDsAdoStatement::StartsWithSelect(other)) << other;
}

}  // namespace

namespace {

// The driver's dialect: "--" before a blank, a control character or the end
// comments out the rest of its line, as the servers read it; "5--1" is still
// 5 - -1, as on MariaDB. The generic rules stay for the rest.
TEST(AdoTokenizer, ALineCommentEndsAtItsLine) {
    const IDsTokenizerPtr tokenizer = RegisterAdoDriver()->GetTokenizer();
    // A comment token keeps its line break, with "\r\n" as two characters, and may also end with
    // the text. The quote in "it's" opens no string there, and "--" inside quotes opens no
    // comment.
    const struct {
        std::string Text;
        std::vector<TDsToken> Tokens;
    } cases[] = {
        {"a -- it's :p\nb", {{"a", tkWord}, {"-- it's :p\n", tkComment}, {"b", tkWord}}},
        {"a --\tx\r\nb", {{"a", tkWord}, {"--\tx\r\n", tkComment}, {"b", tkWord}}},
        {"a --", {{"a", tkWord}, {"--", tkComment}}},
        {"5--1", {{"5", tkInteger}, {"-", tkSymbol}, {"-", tkSymbol}, {"1", tkInteger}}},
        {"a - b /* c */ d", {{"a", tkWord}, {"-", tkSymbol}, {"b", tkWord}, {"/* c */", tkComment}, {"d", tkWord}}},
        {"'--' x", {{"'--'", tkQuoted}, {"x", tkWord}}},
    };
    // Blanks and the end mark are skipped but comments are not, so the lists show where each
    // comment stops.
    for (const auto& c : cases)
        EXPECT_EQ(tokenizer->TokenizeBufferToList(c.Text, {tkoSkipWhitespace, tkoSkipEOF}), c.Tokens) << c.Text;
}

}  // namespace
