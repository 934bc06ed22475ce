// The connection component and the query against the private MariaDB server.
// The tables of these tests are named ds9_*.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "DsServerSupport.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "components/DsSqlProcessor.h"
#include "db/DBConsts.h"
#include "dbc/DsMessages.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "rtl/DateUtils.h"
#include "support/TestServer.h"

namespace {

constexpr int RowCount = 1500;

// Exposes how many rows the dataset has fetched.
class TProbeQuery : public TDsQuery {
public:
    using TDsQuery::TDsQuery;
    int32_t FetchedRows() const { return FFetchCount; }
};

std::unique_ptr<TDsConnection> MakeConnection() {
    const TestServerInfo& server = TestServer();
    auto connection = std::make_unique<TDsConnection>(nullptr);
    connection->SetProtocol("mysql-4.1");
    connection->SetHostName(server.Host);
    connection->SetPort(server.Port);
    connection->SetDatabase(server.Database);
    connection->SetUser(server.User);
    connection->SetPassword(server.Password);
    return connection;
}

// A script on a MySQL connection: the statement an executable comment holds
// stays whole, its ";" parting nothing, and a name in it is a parameter.
TEST(DsSqlProcessorServer, AStatementInAnExecutableCommentKeepsItsSemicolons) {
    DsRegisterDrivers();
    auto connection = MakeConnection();
    TDsSQLProcessor processor(nullptr);
    processor.SetConnection(connection.get());
    processor.GetScript()->SetText(
        "SET @a = 1; /*!50003 CREATE TRIGGER t BEFORE INSERT ON x FOR EACH ROW BEGIN "
        "SET NEW.n = 1; SET NEW.m = :p; END */; SELECT /*+ a; */ 2; SELECT 3");
    TDsSQLStrings* script = processor.GetScript();
    ASSERT_EQ(script->GetParsedCount(), 4);
    EXPECT_EQ(script->ParsedAt(0).GetText(), "SET @a = 1");
    EXPECT_EQ(script->ParsedAt(1).GetText(),
              "/*!50003 CREATE TRIGGER t BEFORE INSERT ON x FOR EACH ROW BEGIN SET NEW.n = 1; "
              "SET NEW.m = ?; END */");
    EXPECT_EQ(script->ParsedAt(2).GetText(), "SELECT /*+ a; */ 2");
    EXPECT_EQ(script->ParsedAt(3).GetText(), "SELECT 3");
    ASSERT_EQ(processor.GetParams()->GetCount(), 1);
    EXPECT_EQ(processor.GetParams()->GetItem(0)->GetName(), "p");
}

class DsQueryServer : public ::testing::Test {
protected:
    // The tables, made once by the first test that runs (an error here fails
    // that test instead of skipping the suite).
    static void CreateTables() {
        static bool created = false;
        if (created) return;
        DsRegisterDrivers();
        auto connection = MakeConnection();
        TDsQuery query(nullptr);
        query.SetConnection(connection.get());
        for (const char* sql :
             {"DROP TABLE IF EXISTS ds9_rows", "DROP TABLE IF EXISTS ds9_blobs",
              "DROP TABLE IF EXISTS ds9_types", "SET max_recursive_iterations = 100000",
              "CREATE TABLE ds9_rows (ID INT PRIMARY KEY, NAME VARCHAR(40))",
              "INSERT INTO ds9_rows (ID, NAME) WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL "
              "SELECT n + 1 FROM seq WHERE n < 1500) SELECT n, CONCAT('nome ', n) FROM seq",
              "CREATE TABLE ds9_blobs (ID INT PRIMARY KEY, DATA LONGBLOB)",
              "CREATE TABLE ds9_types (I INT, S VARCHAR(10), F DOUBLE, D DATE, DT DATETIME, "
              "L BIGINT, T TEXT)",
              "INSERT INTO ds9_types VALUES (42, 'texto', 2.5, '2008-09-01', "
              "'2008-09-01 13:45:30', 5000000000, 'um memo'), "
              "(NULL, NULL, NULL, NULL, NULL, NULL, NULL)"}) {
            query.GetSQL()->SetText(sql);
            query.ExecuteSQL();
        }
        created = true;
    }

    void SetUp() override {
        CreateTables();
        Connection = MakeConnection();
        Query = std::make_unique<TProbeQuery>(nullptr);
        Query->SetConnection(Connection.get());
    }

    void OpenSQL(const std::string& SQL) {
        Query->GetSQL()->SetText(SQL);
        Query->Open();
    }
    int32_t Id() { return Query->FieldByName("ID")->GetAsInteger(); }

    std::unique_ptr<TDsConnection> Connection;
    std::unique_ptr<TProbeQuery> Query;
};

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

TEST_F(DsQueryServer, ConnectsOnDemandAndOpensWithNamedParameters) {
    EXPECT_FALSE(Connection->GetConnected());
    Query->GetSQL()->SetText(
        "SELECT ID, NAME FROM ds9_rows WHERE ID BETWEEN :LOW AND :high ORDER BY ID");
    Query->GetParams()->ParamByName("LOW")->SetAsInteger(10);
    Query->GetParams()->ParamByName("HIGH")->SetAsInteger(20);
    Query->Open();
    EXPECT_TRUE(Connection->GetConnected());
    EXPECT_EQ(Query->FieldByName("ID")->GetDataType(), ftInteger);
    EXPECT_EQ(Query->FieldByName("NAME")->GetDataType(), ftString);
    EXPECT_EQ(Query->GetRecordCount(), 11);
    EXPECT_EQ(Id(), 10);
    EXPECT_EQ(Query->FieldByName("NAME")->GetAsString(), "nome 10");

    // New values, same statement text: the dataset reopens with them.
    Query->Close();
    Query->GetParams()->ParamByName("LOW")->SetAsInteger(1499);
    Query->GetParams()->ParamByName("HIGH")->SetAsInteger(RowCount);
    Query->Open();
    EXPECT_EQ(Query->GetRecordCount(), 2);
}

TEST_F(DsQueryServer, FetchesRowsOnlyAsNavigationNeedsThem) {
    OpenSQL("SELECT ID, NAME FROM ds9_rows ORDER BY ID");
    EXPECT_LE(Query->FetchedRows(), 2);
    Query->MoveBy(5);
    EXPECT_EQ(Id(), 6);
    EXPECT_LE(Query->FetchedRows(), 7);
    EXPECT_EQ(Query->GetRecordCount(), RowCount);
    EXPECT_EQ(Query->FetchedRows(), RowCount);

    Query->Close();
    Query->Open();
    EXPECT_LE(Query->FetchedRows(), 2);
    Query->Last();
    EXPECT_EQ(Query->FetchedRows(), RowCount);
    EXPECT_EQ(Id(), RowCount);
}

TEST_F(DsQueryServer, GivesTypedFields) {
    OpenSQL("SELECT * FROM ds9_types ORDER BY I DESC");
    const std::pair<const char*, TFieldType> types[] = {
        {"I", ftInteger}, {"S", ftString},     {"F", ftFloat}, {"D", ftDate},
        {"DT", ftDateTime}, {"L", ftLargeint}, {"T", ftMemo}};
    for (auto [name, type] : types) EXPECT_EQ(Query->FieldByName(name)->GetDataType(), type) << name;
    EXPECT_EQ(Query->FieldByName("I")->GetAsInteger(), 42);
    EXPECT_EQ(Query->FieldByName("S")->GetAsString(), "texto");
    EXPECT_DOUBLE_EQ(Query->FieldByName("F")->GetAsFloat(), 2.5);
    EXPECT_DOUBLE_EQ(Query->FieldByName("D")->GetAsDateTime(), EncodeDate(2008, 9, 1));
    EXPECT_NEAR(Query->FieldByName("DT")->GetAsDateTime(),
                EncodeDate(2008, 9, 1) + EncodeTime(13, 45, 30, 0), 1e-8);
    EXPECT_EQ(Query->FieldByName("L")->GetAsLargeInt(), 5000000000LL);
    EXPECT_EQ(Query->FieldByName("T")->GetAsString(), "um memo");
    Query->Next();
    for (auto [name, type] : types) EXPECT_TRUE(Query->FieldByName(name)->IsNull()) << name;
}

// A text field's size is what its column holds in characters, whatever the
// bytes of the connection's character set; values of that many characters
// of any width travel whole both ways, and a longer one is refused (counted
// in characters) with the field's value kept.
TEST_F(DsQueryServer, TextFieldSizesCountCharacters) {
    TDsQuery setup(nullptr);
    setup.SetConnection(Connection.get());
    for (const char* sql :
         {"DROP TABLE IF EXISTS ds9_texts",
          "CREATE TABLE ds9_texts (ID INT PRIMARY KEY, S VARCHAR(10), C CHAR(3), "
          "L VARCHAR(5) CHARACTER SET latin1, B VARBINARY(8)) DEFAULT CHARSET=utf8mb4",
          "INSERT INTO ds9_texts VALUES (1, 'ação—éíõú€', 'ñão', 'àçéõü', 'abcdefgh')"}) {
        setup.GetSQL()->SetText(sql);
        setup.ExecuteSQL();
    }
    OpenSQL("SELECT * FROM ds9_texts");
    const std::tuple<const char*, int32_t, std::string> columns[] = {
        {"S", 10, "ação—éíõú€"}, {"C", 3, "ñão"}, {"L", 5, "àçéõü"}, {"B", 8, "abcdefgh"}};
    for (const auto& [name, size, value] : columns) {
        EXPECT_EQ(Query->FieldByName(name)->GetSize(), size) << name;
        EXPECT_EQ(Query->FieldByName(name)->GetAsString(), value) << name;
    }

    const std::string emoji = "😀😃😄😁😆😅😂🤣😊😇";
    Query->Edit();
    Query->FieldByName("S")->SetAsString(emoji);
    Query->FieldByName("L")->SetAsString("ÀÉÎÕÜ");
    Query->Post();
    EXPECT_EQ(Query->FieldByName("S")->GetAsString(), emoji);
    Query->Edit();
    EXPECT_THROW(Query->FieldByName("C")->SetAsString("çççç"), EDatabaseError);
    EXPECT_EQ(Query->FieldByName("C")->GetAsString(), "ñão");
    Query->FieldByName("C")->SetAsString("ççç");
    EXPECT_EQ(Query->FieldByName("C")->GetAsString(), "ççç");
    Query->Post();

    OpenSQL("SELECT S, C, L FROM ds9_texts");
    EXPECT_EQ(Query->FieldByName("S")->GetAsString(), emoji);
    EXPECT_EQ(Query->FieldByName("C")->GetAsString(), "ççç");
    EXPECT_EQ(Query->FieldByName("L")->GetAsString(), "ÀÉÎÕÜ");
}

// A TIME may hold more than a day, or less than nothing: the field shows
// the value the server holds, and a change to another column of its row
// leaves the value as it was, with a key and with every column finding the
// row.
TEST_F(DsQueryServer, TimesBeyondADayShowAsTheServerHoldsThem) {
    const char* const held[] = {"25:30:00.5", "838:59:59.0", "-01:00:00.0", "13:45:07.0",
                                "-838:59:59.0"};
    for (const char* key : {" PRIMARY KEY", ""}) {
        SCOPED_TRACE(*key ? "key" : "no key");
        for (const std::string& sql :
             {std::string("DROP TABLE IF EXISTS ds9_times"),
              "CREATE TABLE ds9_times (ID INT" + std::string(key) +
                  ", T TIME(1), NAME VARCHAR(10))",
              std::string("INSERT INTO ds9_times VALUES (1, '25:30:00.5', 'a'), "
                          "(2, '838:59:59', 'b'), (3, '-01:00:00', 'c'), (4, '13:45:07', 'd'), "
                          "(5, '-838:59:59', 'e')")}) {
            Query->GetSQL()->SetText(sql);
            Query->ExecuteSQL();
        }
        OpenSQL("SELECT ID, T, NAME FROM ds9_times ORDER BY ID");
        for (const char* value : held) {
            SCOPED_TRACE(value);
            ASSERT_FALSE(Query->GetEof());
            EXPECT_EQ(Query->FieldByName("T")->GetAsString(), value);
            Query->Edit();
            Query->FieldByName("NAME")->SetAsString("edited");
            Query->Post();
            auto rows = Connection->GetDbcConnection()->CreateStatement()->ExecuteQuery(
                "SELECT CAST(T AS CHAR), NAME FROM ds9_times WHERE ID = " +
                std::to_string(Id()));
            ASSERT_TRUE(rows->Next());
            EXPECT_EQ(rows->GetString(1), value);
            EXPECT_EQ(rows->GetString(2), "edited");
            Query->Next();
        }
        Query->Close();
    }
}

TEST_F(DsQueryServer, TwoColumnsOfOneNameGiveNumberedFields) {
    OpenSQL("SELECT a.ID, b.ID FROM ds9_rows a JOIN ds9_rows b ON b.ID = a.ID + 1 WHERE a.ID = 1");
    ASSERT_EQ(Query->GetFieldCount(), 2);
    EXPECT_EQ(Query->GetFields()->GetField(1)->GetFieldName(), "ID_1");
    EXPECT_EQ(Query->FieldByName("ID")->GetAsInteger(), 1);
    EXPECT_EQ(Query->FieldByName("ID_1")->GetAsInteger(), 2);
}

TEST_F(DsQueryServer, NavigatesByBookmarkAndRecordNumber) {
    OpenSQL("SELECT ID FROM ds9_rows WHERE ID <= 100 ORDER BY ID");
    Query->SetRecNo(40);
    EXPECT_EQ(Id(), 40);
    TBookmark fortieth = Query->GetBookmark();
    Query->SetRecNo(0);
    EXPECT_EQ(Id(), 1);
    Query->SetRecNo(1000);
    EXPECT_EQ(Id(), 100);
    EXPECT_EQ(Query->GetRecNo(), 100);
    Query->GotoBookmark(fortieth);
    EXPECT_EQ(Id(), 40);

    Query->Close();
    Query->Open();   // row 40 is not fetched yet: the bookmark is stale
    EXPECT_EQ(MessageOf<EDsDatabaseError>([&] { Query->GotoBookmark(fortieth); }),
              SBookmarkWasNotFound);
}

// Another session adds a row before a bookmarked one and deletes another:
// after the Refresh each bookmark leads to its own row or is found no more.
TEST_F(DsQueryServer, ABookmarkFindsItsOwnRowAfterARefresh) {
    RunSQL(*Connection, {"DROP TABLE IF EXISTS ds9_marks",
                         "CREATE TABLE ds9_marks (ID INT PRIMARY KEY, NAME VARCHAR(20))",
                         "INSERT INTO ds9_marks VALUES (1, 'b'), (2, 'd'), (3, 'f')"});
    OpenSQL("SELECT ID, NAME FROM ds9_marks ORDER BY NAME");
    std::vector<TBookmark> marks;
    for (; !Query->GetEof(); Query->Next()) marks.push_back(Query->GetBookmark());
    auto other = MakeConnection();
    RunSQL(*other, {"INSERT INTO ds9_marks VALUES (4, 'a')", "DELETE FROM ds9_marks WHERE ID = 2"});
    Query->Refresh();
    for (int id : {3, 1}) {
        Query->GotoBookmark(marks[static_cast<size_t>(id - 1)]);
        EXPECT_EQ(Id(), id);
    }
    EXPECT_FALSE(Query->BookmarkValid(marks[1]));
    EXPECT_EQ(MessageOf<EDsDatabaseError>([&] { Query->GotoBookmark(marks[1]); }),
              SBookmarkWasNotFound);
    EXPECT_EQ(Query->CompareBookmarks(marks[0], marks[2]), -1);
    RunSQL(*Connection, {"DROP TABLE ds9_marks"});
}

// Bookmarks taken before this dataset changed their rows: after a Refresh a
// row edited (its name, or its key, which a new row then took) is found
// with its new values, whether the key is every column or KeyFields names
// it; a row deleted, whose values a new row then took, is found no more;
// none of them leads to another row.
TEST_F(DsQueryServer, ABookmarkFollowsTheChangesItsDatasetPosted) {
    for (const char* keyFields : {"", "ID"}) {
        SCOPED_TRACE(std::string("KeyFields ") + keyFields);
        RunSQL(*Connection, {"DROP TABLE IF EXISTS ds9_marks",
                             "CREATE TABLE ds9_marks (ID INT PRIMARY KEY, NAME VARCHAR(20))",
                             "INSERT INTO ds9_marks VALUES (1, 'a'), (2, 'b'), (3, 'c')"});
        Query->GetProperties()->SetValue("KeyFields", keyFields);
        OpenSQL("SELECT ID, NAME FROM ds9_marks ORDER BY ID");
        std::vector<TBookmark> marks;
        for (; !Query->GetEof(); Query->Next()) marks.push_back(Query->GetBookmark());
        const auto edit = [&](int Id, int NewId, const char* Name) {
            ASSERT_TRUE(Query->Locate("ID", Variant(Id), {}));
            Query->Edit();
            Query->FieldByName("ID")->SetAsInteger(NewId);
            Query->FieldByName("NAME")->SetAsString(Name);
            Query->Post();
        };
        const auto append = [&](int Id, const char* Name) {
            Query->Append();
            Query->FieldByName("ID")->SetAsInteger(Id);
            Query->FieldByName("NAME")->SetAsString(Name);
            Query->Post();
        };
        edit(1, 1, "aa");
        edit(2, 5, "b");
        append(2, "b");
        ASSERT_TRUE(Query->Locate("ID", Variant(3), {}));
        Query->Delete();
        append(3, "c");
        // Edited once more after the Refresh, by a bookmark taken after it.
        Query->Refresh();
        Query->GotoBookmark(marks[1]);
        EXPECT_EQ(Id(), 5);
        Query->Edit();
        Query->FieldByName("ID")->SetAsInteger(6);
        Query->Post();
        Query->Refresh();
        for (const auto& [mark, id, name] : {std::tuple{0, 1, "aa"}, std::tuple{1, 6, "b"}}) {
            SCOPED_TRACE(mark);
            EXPECT_TRUE(Query->BookmarkValid(marks[static_cast<size_t>(mark)]));
            Query->First();
            Query->GotoBookmark(marks[static_cast<size_t>(mark)]);
            EXPECT_EQ(Id(), id);
            EXPECT_EQ(Query->FieldByName("NAME")->GetAsString(), name);
        }
        EXPECT_FALSE(Query->BookmarkValid(marks[2]));
        EXPECT_EQ(MessageOf<EDsDatabaseError>([&] { Query->GotoBookmark(marks[2]); }), SBookmarkWasNotFound);
        Query->Close();
    }
    RunSQL(*Connection, {"DROP TABLE ds9_marks"});
}

TEST_F(DsQueryServer, StreamsABlobInAndOutByteForByte) {
    std::string bytes;
    for (int i = 0; i < 3 * 256; ++i) bytes += static_cast<char>(i % 256);
    bytes += "'\\\"";
    Query->GetSQL()->SetText("REPLACE INTO ds9_blobs (ID, DATA) VALUES (:ID, :DATA)");
    Query->GetParams()->ParamByName("ID")->SetAsInteger(1);
    Query->GetParams()->ParamByName("DATA")->SetAsBlob(bytes);
    Query->ExecuteSQL();

    OpenSQL("SELECT ID, DATA FROM ds9_blobs WHERE ID = 1");
    TField* data = Query->FieldByName("DATA");
    EXPECT_EQ(data->GetDataType(), ftBlob);
    std::unique_ptr<TStream> stream = Query->CreateBlobStream(data, bmRead);
    std::string read(static_cast<size_t>(stream->GetSize()), '\0');
    stream->ReadBuffer(read.data(), stream->GetSize());
    EXPECT_EQ(read, bytes);
}

TEST_F(DsQueryServer, ExecuteSQLChangesRowsAndQuotesTextParameters) {
    Query->GetSQL()->SetText("UPDATE ds9_rows SET NAME = :NAME WHERE ID = :ID");
    Query->GetParams()->ParamByName("NAME")->SetAsString("O'Brien \\ \"x\"");
    Query->GetParams()->ParamByName("ID")->SetAsInteger(7);
    Query->ExecuteSQL();
    OpenSQL("SELECT NAME FROM ds9_rows WHERE ID = 7");
    EXPECT_EQ(Query->FieldByName("NAME")->GetAsString(), "O'Brien \\ \"x\"");
    Query->Close();
    Query->GetSQL()->SetText("UPDATE ds9_rows SET NAME = 'nome 7' WHERE ID = 7");
    Query->ExecuteSQL();
}

// A parameter of every kind a field or a caller gives it is bound: each
// finds exactly its row, a decimal given as a text by all of its digits.
TEST_F(DsQueryServer, ParametersOfEveryFieldTypeFindTheirRow) {
    RunSQL(*Connection, {"DROP TABLE IF EXISTS ds9_kinds",
                         "CREATE TABLE ds9_kinds (ID INT PRIMARY KEY, T VARCHAR(20), "
                         "B VARBINARY(10), K DECIMAL(30,0), M TEXT)",
                         "INSERT INTO ds9_kinds VALUES (1, 'abc', X'610062', "
                         "123456789012345678901234567890, 'memo'), (2, 'd''água', X'00', "
                         "123456789012345678901234567891, 'outro')"});
    struct Case {
        TFieldType Type;
        Variant Value;
        const char* Column;
        const char* Id;
    };
    const Case cases[] = {
        {ftFixedChar, Variant(std::string("abc")), "T", "1"},
        {ftWideString, Variant(std::u16string(u"d'água")), "T", "2"},
        {ftWord, Variant(2), "ID", "2"},
        {ftVarBytes, Variant(std::string("a\0b", 3)), "B", "1"},
        {ftBCD, Variant(std::string("123456789012345678901234567891")), "K", "2"},
        {ftBCD, Variant(1), "ID", "1"},
        {ftFmtMemo, Variant(std::string("outro")), "M", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FieldTypeName(c.Type));
        TDsQuery query(nullptr);
        query.SetConnection(Connection.get());
        query.GetSQL()->SetText(std::string("SELECT ID FROM ds9_kinds WHERE ") + c.Column +
                                " = :V");
        TParam* param = query.GetParams()->ParamByName("V");
        param->SetDataType(c.Type);
        param->SetValue(c.Value);
        EXPECT_EQ(MessageOf<Exception>([&] { query.Open(); }), "(no error)");
        if (!query.GetActive()) continue;
        EXPECT_EQ(FieldValues(query, "ID"), std::vector<std::string>{c.Id});
    }
}

// One dataset runs text after text, as a window's list is built: each runs
// as written, with its own parameters, rows and fields, also after the
// connection was made again or the dataset's properties changed.
TEST_F(DsQueryServer, TextAfterTextEachRunsAsWritten) {
    RunSQL(*Connection, {"DROP TABLE IF EXISTS ds9_steps", "CREATE TABLE ds9_steps (ID INT PRIMARY KEY, NAME VARCHAR(20))"});
    Query->SetReadOnly(false);
    const auto run = [&](const std::string& SQL) {
        Query->GetSQL()->SetText(SQL);
        Query->ExecuteSQL();
    };
    run("INSERT INTO ds9_steps VALUES (1, 'um'), (2, 'dois')");
    Query->GetSQL()->SetText("INSERT INTO ds9_steps VALUES (:ID, :NAME)");
    Query->GetParams()->ParamByName("ID")->SetAsInteger(3);
    Query->GetParams()->ParamByName("NAME")->SetAsString("tr\u00eas");
    Query->ExecuteSQL();
    run("UPDATE ds9_steps SET NAME = UPPER(NAME) WHERE ID < 3");
    OpenSQL("SELECT ID, NAME FROM ds9_steps ORDER BY ID");
    EXPECT_EQ(FieldValues(*Query, "NAME"), (std::vector<std::string>{"UM", "DOIS", "tr\u00eas"}));
    // A live result of a statement that ran other texts before posts.
    Query->Edit();
    Query->FieldByName("NAME")->SetAsString("one");
    Query->Post();

    run("DELETE FROM ds9_steps WHERE ID = 2");
    // A closed dataset keeps no statement of a connection closed since.
    OpenSQL("SELECT ID FROM ds9_steps");
    Query->Close();
    const std::weak_ptr<IDsConnection> closed = Connection->GetDbcConnection();
    Connection->Disconnect();
    EXPECT_TRUE(closed.expired());
    run("UPDATE ds9_steps SET NAME = 'three' WHERE ID = 3");
    Query->SetOptions(TDsDatasetOptions{});
    run("INSERT INTO ds9_steps (ID) VALUES (4)");
    OpenSQL("SELECT NAME, ID FROM ds9_steps ORDER BY ID");
    EXPECT_EQ(Query->GetFieldCount(), 2);
    EXPECT_EQ(Query->GetFields()->GetField(0)->GetFieldName(), "NAME");
    EXPECT_EQ(FieldValues(*Query, "NAME"), (std::vector<std::string>{"one", "three", ""}));
    EXPECT_EQ(FieldValues(*Query, "ID"), (std::vector<std::string>{"1", "3", "4"}));
    Query->Close();
    run("DROP TABLE ds9_steps");
}

// One dataset opened on statements of other columns in turn, each twice:
// every value reads as the server holds it, whatever the layout of the
// opening before (its record buffers and row layout are not this one's).
TEST_F(DsQueryServer, OpeningsOfOtherColumnsInTurnReadEveryValue) {
    using TValues = std::vector<std::pair<const char*, std::string>>;
    const struct {
        const char* SQL;
        TValues Texts;
        std::vector<std::pair<const char*, TDateTime>> Dates;
    } cases[] = {
        {"SELECT CAST(-9223372036854775808 AS SIGNED) AS L, CAST(9223372036854775807 AS SIGNED) AS H",
         {{"L", "-9223372036854775808"}, {"H", "9223372036854775807"}},
         {}},
        {"SELECT CONCAT('a', CHAR(0 USING utf8mb4), 'b') AS Z, _utf8mb4'\u00e9\U0001F600' AS E, NULL AS N, "
         "REPEAT('x', 300) AS W",
         {{"Z", std::string("a\0b", 3)}, {"E", "\u00e9\U0001F600"}, {"N", ""}, {"W", std::string(300, 'x')}},
         {}},
        {"SELECT DATE '0001-01-01' AS D1, DATE '9999-12-31' AS D2, 7 AS I",
         {{"I", "7"}},
         {{"D1", EncodeDate(1, 1, 1)}, {"D2", EncodeDate(9999, 12, 31)}}},
    };
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) {
            SCOPED_TRACE(c.SQL);
            OpenSQL(c.SQL);
            EXPECT_EQ(Query->GetFieldCount(), static_cast<int>(c.Texts.size() + c.Dates.size()));
            for (const auto& [name, text] : c.Texts) EXPECT_EQ(Query->FieldByName(name)->GetAsString(), text) << name;
            for (const auto& [name, date] : c.Dates)
                EXPECT_DOUBLE_EQ(Query->FieldByName(name)->GetAsDateTime(), date) << name;
            Query->Close();
        }
}

TEST_F(DsQueryServer, SmartOpenAcceptsAnUpdate) {
    Query->GetSQL()->SetText("UPDATE ds9_rows SET NAME = NAME WHERE ID = 1");
    EXPECT_EQ(MessageOf<Exception>([&] { Query->Open(); }), SCanNotOpenResultSet);
    EXPECT_FALSE(Query->GetActive());
    Query->SetOptions(TDsDatasetOptions{doSmartOpen, doCalcDefaults});
    Query->Open();
    EXPECT_TRUE(Query->GetActive());
    EXPECT_EQ(Query->GetFieldCount(), 0);
}

TEST_F(DsQueryServer, AReadOnlyDatasetRefusesWrites) {
    auto* id = new TIntegerField(Query.get());
    id->SetFieldName("ID");
    id->SetDataSet(Query.get());
    Query->SetReadOnly(true);
    Query->GetSQL()->SetText("SELECT ID FROM ds9_rows WHERE ID = 1");
    EXPECT_EQ(MessageOf<EDsDatabaseError>([&] { id->SetAsInteger(2); }), SOperationIsNotAllowed3);
    Query->Open();
    EXPECT_EQ(MessageOf<EDsDatabaseError>([&] { id->SetAsInteger(2); }), SOperationIsNotAllowed2);
}

TEST_F(DsQueryServer, RollbackUndoesAnExplicitTransaction) {
    Connection->Connect();
    Connection->StartTransaction();
    Query->GetSQL()->SetText("DELETE FROM ds9_rows WHERE ID = 1500");
    Query->ExecuteSQL();
    Connection->Rollback();
    EXPECT_TRUE(Connection->GetAutoCommit());
    OpenSQL("SELECT COUNT(*) AS N FROM ds9_rows");
    EXPECT_EQ(Query->FieldByName("N")->GetAsInteger(), RowCount);
}
