// The Interbase/Firebird driver against the private loopback server: the
// connection URL forms and protocols, login errors, creating a database,
// round trips over the wire, a dataset through the connection component, and
// the catalogue of a fixture schema.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "components/DsConnection.h"
#include "components/ReturningChangeChecks.h"
#include "components/ZeroByteLoginChecks.h"
#include "components/DsDataset.h"
#include "components/DsSqlUpdate.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/drivers/interbase/DsDbcInterbase6.h"
#include "dbc/drivers/interbase/DsDbcInterbase6Metadata.h"
#include "dbc/drivers/interbase/FirebirdExitChild.h"
#include "dbc/drivers/interbase/FirebirdLifetimeChecks.h"
#include "dbc/drivers/interbase/FirebirdTestSupport.h"
#include "dbc/drivers/interbase/FirebirdValueChecks.h"
#include "rtl/DateUtils.h"
#include "support/ErrorText.h"
#include "dbc/ZeroByteStatementChecks.h"

namespace {

// Hands back a connection that is not yet attached: the tests with a wrong password or a refused
// path get it without an error and meet the failure at Open. Code that must catch a login error
// therefore has to wrap the Open or the first statement, not this call.
IDsConnectionPtr ConnectTo(const std::string& Url, const std::string& Password) {
    return DriverManager()->GetConnectionWithLogin(Url, FbTestServer().User, Password);
}

// The fixture tables are made once for the suite and shared, while the connection is asked for
// anew before each test. Tests that write to FB_PARENT set TITLE to itself, so its one row still
// reads as it was inserted, whatever order the tests run in. A test that needs other data makes a
// table of its own.
class FirebirdServer : public ::testing::Test {
protected:
    // Leftovers of an earlier run are dropped here at the start, not at the end, so a run that
    // broke off does not stop the next one. The drivers must be registered before Connect, which
    // goes through the driver manager.
    static void SetUpTestSuite() {
        PrepareFirebirdEnvironment();
        DsRegisterDrivers();
        auto connection = Connect();
        auto run = [&](const std::string& SQL) {
            connection->CreateStatement()->ExecuteUpdate(SQL);
        };
        // The name goes into the SQL as it is, inside quotes, so pass plain names, in upper case:
        // the server stores unquoted identifiers that way, and a lower-case name would count 0 and
        // skip the drop.
        auto exists = [&](const std::string& Relation) {
            auto rows = connection->CreateStatement()->ExecuteQuery(
                "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + Relation + "'");
            return rows->Next() && rows->GetInt(1) > 0;
        };
        // The order matters: the view selects from FB_PARENT and the child's foreign key refers to
        // it, so both must be gone before the parent can be dropped.
        if (exists("FB_VIEW")) run("DROP VIEW FB_VIEW");
        if (exists("FB_CHILD")) run("DROP TABLE FB_CHILD");
        if (exists("FB_PARENT")) run("DROP TABLE FB_PARENT");
        // Each oddity here feeds a metadata check: the key of two columns, the quoted lower-case
        // column, the computed column, and 'NOW' as the default of both a text and a timestamp,
        // which must be reported differently. Adding or moving a column changes the lists in the
        // column and privilege tests.
        run("CREATE TABLE FB_PARENT (CODE INTEGER NOT NULL, BRANCH SMALLINT NOT NULL, "
            "TITLE VARCHAR(10) DEFAULT 'NOW', PRICE NUMERIC(15,2), MADE TIMESTAMP DEFAULT 'NOW', "
            "\"lower\" INTEGER, DOUBLED COMPUTED BY (PRICE * 2), "
            "CONSTRAINT FB_PARENT_PK PRIMARY KEY (CODE, BRANCH))");
        // The two rules differ on purpose of the key test: the cascade on delete must come back as
        // 0 and the NO ACTION on update as 3.
        run("CREATE TABLE FB_CHILD (ID INTEGER NOT NULL PRIMARY KEY, P_CODE INTEGER, "
            "P_BRANCH SMALLINT, CONSTRAINT FB_CHILD_FK FOREIGN KEY (P_CODE, P_BRANCH) "
            "REFERENCES FB_PARENT (CODE, BRANCH) ON DELETE CASCADE ON UPDATE NO ACTION)");
        // A second unique index beside the one of the primary key, over two columns, so the index
        // test can check that both are listed in index order.
        run("CREATE UNIQUE INDEX FB_PARENT_TITLE ON FB_PARENT (TITLE, PRICE)");
        run("CREATE VIEW FB_VIEW AS SELECT CODE, TITLE FROM FB_PARENT");
        // The generator is made when missing and not dropped, so its value carries on from run to
        // run. Tests may compare two of its values but not expect a fixed one.
        auto generators = connection->CreateStatement()->ExecuteQuery(
            "SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'FB_COUNTER'");
        if (generators->Next() && generators->GetInt(1) == 0) run("CREATE GENERATOR FB_COUNTER");
        // Gives the privilege tests a grantee other than the owner, without the grant option.
        run("GRANT SELECT ON FB_PARENT TO PUBLIC");
        // The single parent row. MADE, lower and DOUBLED are left out: the first takes its
        // default, the second stays null, and the third is worked out by the server as 20.50.
        run("INSERT INTO FB_PARENT (CODE, BRANCH, TITLE, PRICE) VALUES (1, 1, 'um', 10.25)");
        connection->Close();
    }

    // Static, so that SetUpTestSuite can call it before there is a fixture object and the exit
    // child can pass it on in a lambda that captures nothing.
    static IDsConnectionPtr Connect(const std::string& Protocol = "firebird-2.0") {
        return ConnectTo(FbTestServer().UrlFor(Protocol), FbTestServer().Password);
    }

    void SetUp() override { Connection = Connect(); }

    IDsDatabaseMetadataPtr Metadata() { return Connection->GetMetadata(); }

    // A shared pointer that a test may let go of early: the exit and destruction children reset it
    // so that the fixture's own connection takes no part in what they examine.
    IDsConnectionPtr Connection;
};

// The component connection to the test server.
void ConfigureServerComponent(TDsConnection& Component) {
    // Sets the parts one by one, without a URL, and does not connect. Callers rely on that: the
    // COMMIT and ROLLBACK test still sets auto-commit between this and Connect. The function is
    // also handed to shared checks as a callback, so its signature is part of their contract.
    const auto& server = FbTestServer();
    Component.SetProtocol("firebird-2.0");
    Component.SetHostName(server.Host);
    Component.SetPort(server.Port);
    Component.SetDatabase(server.Database);
    Component.SetUser(server.User);
    Component.SetPassword(server.Password);
}

// The values of one column over every row of an answer.
std::vector<std::string> Column(const IDsResultSetPtr& Rows, const std::string& Name) {
    std::vector<std::string> values;
    // Going back to the start lets callers read several columns from one result set in turn, as
    // the key test does. It leaves the cursor past the last row, so a caller that walks the rows
    // afterwards must call BeforeFirst itself.
    Rows->BeforeFirst();
    while (Rows->Next()) values.push_back(Rows->GetStringByName(Name));
    return values;
}

TEST_F(FirebirdServer, ConnectsThroughEveryProtocolAndUrlForm) {
    // A real round trip for each protocol name: the server must answer with the user that logged
    // in, which an attachment merely believed open could not do.
    for (const char* protocol : {"firebird-2.0", "firebird-1.5", "firebird-1.0", "interbase-6"}) {
        auto connection = Connect(protocol);
        auto rows =
            connection->CreateStatement()->ExecuteQuery("SELECT CURRENT_USER FROM RDB$DATABASE");
        ASSERT_TRUE(rows->Next()) << protocol;
        EXPECT_EQ(rows->GetString(1), FbTestServer().User) << protocol;
        connection->Close();
    }
    // What is expected of a URL once parsed: the string the client library would attach with, and
    // the SQL dialect.
    struct Case {
        std::string Url;
        std::string AttachName;
        uint16_t Dialect;
    };
    // Port 3050 is left out of the attach name, while 3051 gives "srv/3051:/db/a.fdb". One slash
    // after the host is the separator and the rest is the path, so "srv//db/a.fdb" yields
    // "/db/a.fdb"; with no host the bare path remains. interbase-5 falls back to dialect 1 and the
    // others to 3, also where the dialect given is no number, as in "abc". An IPv6 host keeps its
    // brackets, which part its colons from the one before the path.
    const Case cases[] = {
        {"qdbc:firebird-2.0://srv:3050//db/a.fdb", "srv:/db/a.fdb", 3},
        {"qdbc:firebird-2.0://srv:3051//db/a.fdb", "srv/3051:/db/a.fdb", 3},
        {"qdbc:firebird-2.0://srv//db/a.fdb", "srv:/db/a.fdb", 3},
        {"qdbc:firebirdd-2.0:////db/a.fdb", "/db/a.fdb", 3},
        {"qdbc:interbase-5://srv//db/a.fdb", "srv:/db/a.fdb", 1},
        {"qdbc:interbase-5://srv//db/a.fdb?dialect=3", "srv:/db/a.fdb", 3},
        {"qdbc:firebird-1.5://srv//db/a.fdb?dialect=abc", "srv:/db/a.fdb", 3},
        {"qdbc:firebird-2.0://[::1]:3050//db/a.fdb", "[::1]:/db/a.fdb", 3},
        {"qdbc:firebird-2.0://[fd00::2]:3051//db/a.fdb", "[fd00::2]/3051:/db/a.fdb", 3},
    };
    for (const Case& c : cases) {
        // The cast reaches AttachName and GetDialect on the driver's own class. Nothing here calls
        // Open, so the host "srv" need not exist.
        auto connection = std::dynamic_pointer_cast<TDsInterbase6Connection>(
            DriverManager()->GetConnection(c.Url));
        ASSERT_TRUE(connection) << c.Url;
        EXPECT_EQ(connection->AttachName(), c.AttachName) << c.Url;
        EXPECT_EQ(connection->GetDialect(), c.Dialect) << c.Url;
    }
}

TEST_F(FirebirdServer, WrongPasswordRaisesWithTheServersCode) {
    auto connection = ConnectTo(FbTestServer().UrlFor("firebird-2.0"), "wrong");
    // The connection was made outside the try, so what is caught here comes from Open. FAIL leaves
    // the test at once, and an exception of another type is not caught and fails it too.
    try {
        connection->Open();
        FAIL() << "opened with a wrong password";
    } catch (const EDsSQLException& e) {
        // The server's SQL code must pass through unchanged, since callers can tell a login
        // failure by it; the text is checked for one word only, as its full wording is the
        // server's.
        EXPECT_EQ(e.GetErrorCode(), -902);
        EXPECT_NE(e.Message().find("password"), std::string::npos) << e.Message();
    }
    // A failed Open must not leave the object half open: it still reports itself closed.
    EXPECT_TRUE(connection->IsClosed());
}

TEST_F(FirebirdServer, CreateNewDatabaseMakesTheDatabaseOnce) {
    const auto& server = FbTestServer();
    const std::string path = server.DataDir + "/created.fdb";
    // CREATE DATABASE fails on a file that exists, so one left by an earlier run has to go first.
    // This works because the server runs on the same machine and shares its file system. A missing
    // file is no error here, as the result is not looked at.
    std::remove(path.c_str());
    TStringList info;
    info.Add("username=" + server.User);
    info.Add("password=" + server.Password);
    // The whole statement travels as a connection parameter, and it names the file in the
    // host/port:path form, with the login repeated inside it. The path must be the same as the one
    // in the URL below, or the later Open would look for another file.
    info.Add("createNewDatabase=CREATE DATABASE '" + server.Host + "/" +
             std::to_string(server.Port) + ":" + path + "' USER '" + server.User + "' PASSWORD '" +
             server.Password + "'");
    auto connection =
        DriverManager()->GetConnectionWithParams(server.UrlFor("firebird-2.0", path), &info);
    connection->Open();
    // A query proves that the first Open both made the database and attached to it.
    EXPECT_TRUE(connection->CreateStatement()->ExecuteQuery("SELECT 1 FROM RDB$DATABASE")->Next());
    connection->Close();
    // Opened again it attaches to the database it made.
    connection->Open();
    EXPECT_FALSE(connection->IsClosed());
    connection->Close();
    // A database outside the server's data folder is refused.
    auto outside = ConnectTo(server.UrlFor("firebird-2.0", "/tmp/outside.fdb"), server.Password);
    // The connection itself is made without complaint; the refusal is expected from Open alone.
    EXPECT_THROW(outside->Open(), EDsSQLException);
}

TEST_F(FirebirdServer, ValuesTravelOverTheWire) {
    // The casts give each parameter a declared type, without which the server could not tell what
    // a bare ? in a select list is. RDB$DATABASE holds exactly one row, so one row comes back.
    auto statement = Connection->PrepareStatement(
        "SELECT CAST(? AS VARCHAR(30)), CAST(? AS NUMERIC(15,2)), CAST(? AS BOOLEAN), "
        "CAST(? AS BLOB SUB_TYPE TEXT) FROM RDB$DATABASE");
    // Four letters but six bytes in UTF-8, so a mix-up of characters and bytes or a wrong
    // character set would show in the comparison.
    statement->SetString(1, "ação");
    statement->SetDouble(2, 1234567.89);
    statement->SetBoolean(3, true);
    // Long enough that it has to travel as a blob and not as an ordinary text value; its length
    // must come back as 20000.
    statement->SetString(4, std::string(20000, 'x'));
    auto rows = statement->ExecuteQueryPrepared();
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetString(1), "ação");
    EXPECT_DOUBLE_EQ(rows->GetDouble(2), 1234567.89);
    EXPECT_TRUE(rows->GetBoolean(3));
    EXPECT_EQ(rows->GetBlob(4)->Length(), 20000);
    statement->Close();
    // Two values in a row must rise. The first is not compared with a number, because the
    // generator keeps its value between runs.
    auto sequence = Connection->CreateSequence("FB_COUNTER", 1);
    const int64_t first = sequence->GetNextValue();
    EXPECT_GT(sequence->GetNextValue(), first);
}

// A prepared UPDATE or INSERT ... RETURNING delivers its row where it
// changed one and none where it changed none, a comment before it or not
// (led by a comment, one that changed no row delivered a row of nulls).
TEST_F(FirebirdServer, AChangeReturningValuesDeliversARowOnlyWhereItChangedOne) {
    // The fixture has a row with CODE 1 and none with CODE -1, so the same statement is tried with
    // and without a hit. Setting TITLE to itself counts as a change of the row yet leaves the data
    // as other tests expect it.
    const struct {
        const char* SQL;
        bool Row;
    } cases[] = {
        {"UPDATE FB_PARENT SET TITLE = TITLE WHERE CODE = 1 RETURNING TITLE", true},
        {"UPDATE FB_PARENT SET TITLE = TITLE WHERE CODE = -1 RETURNING TITLE", false},
        {"/* keep */ UPDATE FB_PARENT SET TITLE = TITLE WHERE CODE = 1 RETURNING TITLE", true},
        {"/* keep */ UPDATE FB_PARENT SET TITLE = TITLE WHERE CODE = -1 RETURNING TITLE", false},
        {"-- note\nUPDATE FB_PARENT SET TITLE = TITLE WHERE CODE = -1 RETURNING TITLE", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.SQL);
        auto statement = Connection->PrepareStatement(c.SQL);
        auto rows = statement->ExecuteQueryPrepared();
        // A result set must be there even where no row was changed; the difference shows at Next,
        // not as a null pointer.
        ASSERT_TRUE(rows);
        // An assertion, so that the value below is not read from a result set standing on no row.
        ASSERT_EQ(rows->Next(), c.Row);
        if (c.Row) EXPECT_EQ(rows->GetString(1), "um");
        rows->Close();
        statement->Close();
    }
}

TEST_F(FirebirdServer, AZeroByteInTheStatementTextIsRefusedNotCutThere) {
    auto run = [&](const std::string& SQL) { Connection->CreateStatement()->ExecuteUpdate(SQL); };
    // Gives -1 when the count delivers no row, so a failed read cannot pass for the expected 2.
    auto count = [&] {
        auto rows =
            Connection->CreateStatement()->ExecuteQuery("SELECT COUNT(*) FROM QV_NUL_TEXTS");
        return rows->Next() ? rows->GetInt(1) : -1;
    };
    auto exists = Connection->CreateStatement()->ExecuteQuery(
        "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'QV_NUL_TEXTS'");
    // The table may be left from a run that stopped before the DROP at the end of this test.
    if (exists->Next() && exists->GetInt(1) > 0) run("DROP TABLE QV_NUL_TEXTS");
    run("CREATE TABLE QV_NUL_TEXTS (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(10))");
    run("INSERT INTO QV_NUL_TEXTS VALUES (1, 'a')");
    run("INSERT INTO QV_NUL_TEXTS VALUES (2, 'b')");
    for (const std::string& text : ZeroByteDeletes("QV_NUL_TEXTS", "ID")) {
        ExpectZeroByteTextRefused(Connection, text);
        // Both rows must still be there after each text, which shows that the part before the zero
        // byte was not run as a DELETE of its own.
        EXPECT_EQ(count(), 2);
    }
    // A text given as a parameter keeps its zero bytes.
    auto insert = Connection->PrepareStatement("INSERT INTO QV_NUL_TEXTS VALUES (3, ?)");
    // The length 3 has to be given: built from the literal alone, the string would end at the zero
    // byte and hold just "x". The row gets ID 3, after the loop, so it does not disturb the count
    // of two above.
    insert->SetString(1, std::string("x\0y", 3));
    insert->ExecuteUpdatePrepared();
    auto rows =
        Connection->CreateStatement()->ExecuteQuery("SELECT T FROM QV_NUL_TEXTS WHERE ID = 3");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetString(1), std::string("x\0y", 3));
    // Closed before the DROP, because a cursor still open on the table can keep it in use and make
    // the DROP fail.
    rows->Close();
    run("DROP TABLE QV_NUL_TEXTS");
    Connection->Close();
}

TEST_F(FirebirdServer, DatasetOpensThroughTheConnectionComponent) {
    // The objects have no owner and live on the stack. The query is declared after the connection,
    // so it is destroyed first, while the connection it points to still exists.
    TDsConnection component(nullptr);
    ConfigureServerComponent(component);
    TDsQuery query(nullptr);
    query.SetConnection(&component);
    query.GetSQL()->SetText("SELECT CODE, TITLE, PRICE FROM FB_PARENT ORDER BY CODE");
    // No Connect was called: opening the query has to open its connection as well.
    query.Open();
    ASSERT_FALSE(query.GetEof());
    EXPECT_EQ(query.FieldByName("TITLE")->GetAsString(), "um");
    EXPECT_DOUBLE_EQ(query.FieldByName("PRICE")->GetAsFloat(), 10.25);
    query.Close();
    component.Disconnect();
}

// A text of another delimiter holds an apostrophe and a ":NAME" as they
// are; only the parameter outside it is one.
TEST_F(FirebirdServer, AQuotedTextOfAnotherDelimiterKeepsItsColons) {
    TDsConnection component(nullptr);
    ConfigureServerComponent(component);
    TDsQuery query(nullptr);
    query.SetConnection(&component);
    // In q'{...}' the text ends at }', so T is "it's :X", and in Q'!...!' it ends at !', so U is
    // "a':Y'". A parser that stopped at the first apostrophe would take :X or :Y for parameters.
    query.GetSQL()->SetText(
        "SELECT q'{it's :X}' AS T, Q'!a':Y'!' AS U FROM RDB$DATABASE WHERE 1 = :P");
    // Checked before the value is set: a count of 1 shows that neither :X nor :Y was taken for a
    // parameter, nor :P missed.
    ASSERT_EQ(query.GetParams()->GetCount(), 1);
    query.GetParams()->ParamByName("P")->SetAsInteger(1);
    query.Open();
    ASSERT_FALSE(query.GetEof());
    EXPECT_EQ(query.FieldByName("T")->GetAsString(), "it's :X");
    EXPECT_EQ(query.FieldByName("U")->GetAsString(), "a':Y'");
    query.Close();
    component.Disconnect();
}

TEST_F(FirebirdServer, TablesViewsAndTableTypes) {
    // An empty list of types means no filter by type, so tables and the view come together.
    auto tables = Metadata()->GetTables("", "", "FB_%", {});
    std::vector<std::string> names = Column(tables, "TABLE_NAME");
    // Sorted here, so the check does not depend on the order in which the driver lists tables.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"FB_CHILD", "FB_PARENT", "FB_VIEW"}));
    // Column left the cursor behind the last row; without this the loop would check nothing and
    // still pass.
    tables->BeforeFirst();
    while (tables->Next())
        EXPECT_EQ(tables->GetStringByName("TABLE_TYPE"),
                  tables->GetStringByName("TABLE_NAME") == "FB_VIEW" ? "VIEW" : "TABLE");
    // A type named twice delivers its tables twice. Callers who build the list must remove
    // duplicates themselves.
    EXPECT_EQ(Column(Metadata()->GetTables("", "", "FB_%", {"VIEW", "VIEW"}), "TABLE_NAME"),
              (std::vector<std::string>{"FB_VIEW", "FB_VIEW"}));
    // A system table is found even with no type asked for, and is told apart by its type.
    EXPECT_EQ(Column(Metadata()->GetTables("", "", "RDB$DATABASE", {}), "TABLE_TYPE"),
              (std::vector<std::string>{"SYSTEM TABLE"}));
    EXPECT_EQ(Column(Metadata()->GetTableTypes(), "TABLE_TYPE"),
              (std::vector<std::string>{"TABLE", "VIEW", "SYSTEM TABLE"}));
    // A name with an apostrophe is a name, not SQL.
    EXPECT_TRUE(Column(Metadata()->GetTables("", "", "FB_'X", {}), "TABLE_NAME").empty());
    EXPECT_TRUE(Column(Metadata()->GetTables("", "", "FB'%", {}), "TABLE_NAME").empty());
    // The limit lies between the two lengths tried: 63 characters raise the error and 62, in the
    // last check, are accepted.
    EXPECT_EQ(ErrorOf([&] { Metadata()->GetTables("", "", std::string(63, 'X'), {}); }),
              "Pattern is too long");
    EXPECT_NO_THROW(Metadata()->GetTables("", "", std::string(62, 'X'), {}));
}

TEST_F(FirebirdServer, ColumnsCarryTypesSizesDigitsAndDefaults) {
    // An empty column pattern stands for every column; they come in the order of the CREATE TABLE.
    auto columns = Metadata()->GetColumns("", "", "FB_PARENT", "");
    EXPECT_EQ(
        Column(columns, "COLUMN_NAME"),
        (std::vector<std::string>{"CODE", "BRANCH", "TITLE", "PRICE", "MADE", "lower", "DOUBLED"}));
    // Leaves the cursor on the row of that column, which the expectations after each call then
    // read. It must return nothing, as FAIL demands, and FAIL leaves just this lambda, not the
    // test.
    auto row = [&](const std::string& Name) {
        columns->BeforeFirst();
        while (columns->Next())
            if (columns->GetStringByName("COLUMN_NAME") == Name) return;
        FAIL() << Name;
    };
    row("PRICE");
    EXPECT_EQ(columns->GetStringByName("TYPE_NAME"), "NUMERIC");
    // NUMERIC(15,2) reports 15 as its size and 2 as its digits, while SMALLINT below reports a
    // size of 0.
    EXPECT_EQ(columns->GetIntByName("COLUMN_SIZE"), 15);
    EXPECT_EQ(columns->GetIntByName("DECIMAL_DIGITS"), 2);
    EXPECT_EQ(columns->GetIntByName("DATA_TYPE"), stBigDecimal);
    EXPECT_EQ(columns->GetStringByName("IS_NULLABLE"), "YES");
    row("BRANCH");
    EXPECT_EQ(columns->GetStringByName("TYPE_NAME"), "SMALLINT");
    EXPECT_EQ(columns->GetIntByName("COLUMN_SIZE"), 0);
    EXPECT_EQ(columns->GetIntByName("NULLABLE"), 0);
    // Positions count from 1, so BRANCH, the second column, has 2.
    EXPECT_EQ(columns->GetIntByName("ORDINAL_POSITION"), 2);
    row("MADE");
    // For a timestamp the default 'NOW' means the present moment and is reported as
    // CURRENT_TIMESTAMP. The same default on TITLE is plain text and must keep its quotes, as
    // checked next.
    EXPECT_EQ(columns->GetStringByName("COLUMN_DEF"), "CURRENT_TIMESTAMP");
    row("TITLE");
    EXPECT_EQ(columns->GetStringByName("TYPE_NAME"), "VARCHAR");
    EXPECT_EQ(columns->GetStringByName("COLUMN_DEF"), "'NOW'");
    // The size is reported in bytes, not characters, so it depends on the character set:
    // VARCHAR(10) gives 10 at one byte a character and 40 at four. Hence the lower bound in place
    // of a fixed number.
    EXPECT_EQ(columns->GetIntByName("COLUMN_SIZE"), columns->GetIntByName("CHAR_OCTET_LENGTH"));
    EXPECT_GE(columns->GetIntByName("CHAR_OCTET_LENGTH"), 10);
    row("lower");
    // The quoted name in lower case has to be quoted again in SQL, which this flag tells the
    // caller.
    EXPECT_TRUE(columns->GetBooleanByName("CASE_SENSITIVE"));
    row("DOUBLED");
    // A computed column cannot be assigned, so it is both not writable and read-only.
    EXPECT_FALSE(columns->GetBooleanByName("WRITABLE"));
    EXPECT_TRUE(columns->GetBooleanByName("READONLY"));
}

TEST_F(FirebirdServer, KeysAndIndexes) {
    auto primary = Metadata()->GetPrimaryKeys("", "", "FB_PARENT");
    // The rows come by column name, not by place in the key: BRANCH stands first though it is the
    // second key column. Whoever needs the key's own order must sort by KEY_SEQ, here 2 and 1.
    EXPECT_EQ(Column(primary, "COLUMN_NAME"), (std::vector<std::string>{"BRANCH", "CODE"}));
    EXPECT_EQ(Column(primary, "KEY_SEQ"), (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(Column(primary, "PK_NAME"),
              (std::vector<std::string>{"FB_PARENT_PK", "FB_PARENT_PK"}));

    auto imported = Metadata()->GetImportedKeys("", "", "FB_CHILD");
    // Unlike the primary key, a foreign key comes in key order, and each row pairs a column with
    // the one it refers to: P_CODE with CODE, then P_BRANCH with BRANCH.
    EXPECT_EQ(Column(imported, "FKCOLUMN_NAME"), (std::vector<std::string>{"P_CODE", "P_BRANCH"}));
    EXPECT_EQ(Column(imported, "PKCOLUMN_NAME"), (std::vector<std::string>{"CODE", "BRANCH"}));
    EXPECT_EQ(Column(imported, "KEY_SEQ"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Column(imported, "DELETE_RULE"), (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(Column(imported, "UPDATE_RULE"), (std::vector<std::string>{"3", "3"}));
    EXPECT_EQ(Column(imported, "FK_NAME"),
              (std::vector<std::string>{"FB_CHILD_FK", "FB_CHILD_FK"}));
    // One row for each column of the key, so a single foreign key of two columns names its table
    // twice.
    EXPECT_EQ(Column(Metadata()->GetExportedKeys("", "", "FB_PARENT"), "FKTABLE_NAME"),
              (std::vector<std::string>{"FB_CHILD", "FB_CHILD"}));

    // Asks for unique indexes, so NON_UNIQUE must be false on each row. Other indexes may be in
    // the answer, which is why the loop picks FB_PARENT_TITLE by name before it collects columns.
    auto indexes = Metadata()->GetIndexInfo("", "", "FB_PARENT", true, false);
    std::vector<std::string> unique;
    indexes->BeforeFirst();
    while (indexes->Next()) {
        EXPECT_FALSE(indexes->GetBooleanByName("NON_UNIQUE"));
        if (indexes->GetStringByName("INDEX_NAME") == "FB_PARENT_TITLE") {
            unique.push_back(indexes->GetStringByName("COLUMN_NAME"));
            EXPECT_EQ(indexes->GetIntByName("PAGES"), 2);
        }
    }
    EXPECT_EQ(unique, (std::vector<std::string>{"TITLE", "PRICE"}));
    // The answer is the same even for a table that does not exist, so it must not be taken as a
    // sign that the table is there.
    EXPECT_EQ(Column(Metadata()->GetVersionColumns("", "", "NO_SUCH_TABLE"), "COLUMN_NAME"),
              (std::vector<std::string>{"ctid"}));
}

TEST_F(FirebirdServer, GeneratorsPrivilegesAndTypes) {
    const std::vector<std::string> sequences =
        Column(Metadata()->GetSequences("", "", ""), "SEQUENCE_NAME");
    // Searched for rather than compared with a full list, since the database may hold other
    // generators.
    EXPECT_NE(std::find(sequences.begin(), sequences.end(), "FB_COUNTER"), sequences.end());
    // rfind with position 0 looks at the start of the name alone and gives 0 where it begins with
    // RDB$, so the server's own generators must not be listed.
    for (const auto& name : sequences) EXPECT_NE(name.rfind("RDB$", 0), 0u) << name;
    EXPECT_EQ(Column(Metadata()->GetSequences("", "", "FB_COUNTER"), "SEQUENCE_NAME"),
              (std::vector<std::string>{"FB_COUNTER"}));

    auto privileges = Metadata()->GetTablePrivileges("", "", "FB_PARENT");
    // Both start as false, so a privilege row that is missing altogether fails the test just as a
    // wrong IS_GRANTABLE does.
    bool publicSelect = false, ownerGrantable = false;
    privileges->BeforeFirst();
    while (privileges->Next()) {
        const std::string grantee = privileges->GetStringByName("GRANTEE");
        if (grantee == "PUBLIC" && privileges->GetStringByName("PRIVILEGE") == "SELECT")
            publicSelect = privileges->GetStringByName("IS_GRANTABLE") == "NO";
        if (grantee == FbTestServer().User)
            ownerGrantable = privileges->GetStringByName("IS_GRANTABLE") == "YES";
    }
    EXPECT_TRUE(publicSelect);
    EXPECT_TRUE(ownerGrantable);
    // The relation's privileges cover each of its columns.
    auto columns = Metadata()->GetColumnPrivileges("", "", "FB_PARENT", "");
    std::vector<std::string> publicColumns;
    columns->BeforeFirst();
    while (columns->Next())
        if (columns->GetStringByName("GRANTEE") == "PUBLIC" &&
            columns->GetStringByName("PRIVILEGE") == "SELECT")
            publicColumns.push_back(columns->GetStringByName("COLUMN_NAME"));
    EXPECT_EQ(publicColumns, (std::vector<std::string>{"CODE", "BRANCH", "TITLE", "PRICE", "MADE",
                                                       "lower", "DOUBLED"}));

    const std::vector<std::string> types = Column(Metadata()->GetTypeInfo(), "TYPE_NAME");
    EXPECT_NE(std::find(types.begin(), types.end(), "VARYING"), types.end());
    // GetServerVersion is reached through the driver's own metadata class, hence the cast,
    // asserted before use.
    auto ib = std::dynamic_pointer_cast<TDsInterbase6DatabaseMetadata>(Metadata());
    ASSERT_TRUE(ib);
    EXPECT_NE(ib->GetServerVersion().find("Firebird"), std::string::npos) << ib->GetServerVersion();
}

TEST_F(FirebirdServer, ValuesKeepEveryDigitByteAndMillisecond) {
    fbvalues::CheckValuesKeepEveryDigitByteAndMillisecond(Connection, "EXACT_VALUES");
}

// Every common column type at its edges, read through the native reader's
// getters and through the rows a scrollable result set caches (filled by the
// reader's row pass): both give the values the server holds, nulls as nulls.
TEST_F(FirebirdServer, CachedRowsReadAsTheNativeGettersReadEdgeValues) {
    auto exists = Connection->CreateStatement()->ExecuteQuery(
        "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'EDGE_READS'");
    if (exists->Next() && exists->GetInt(1) > 0) Connection->CreateStatement()->ExecuteUpdate("DROP TABLE EDGE_READS");
    auto run = [&](const std::string& SQL) { Connection->CreateStatement()->ExecuteUpdate(SQL); };
    run("CREATE TABLE EDGE_READS (ID INTEGER NOT NULL PRIMARY KEY, SI SMALLINT, I INTEGER, BI BIGINT, "
        "N41 NUMERIC(4,1), N92 NUMERIC(9,2), N184 NUMERIC(18,4), DP DOUBLE PRECISION, DT DATE, "
        "TS TIMESTAMP, TM TIME, V VARCHAR(20))");
    // The lowest value of each type. The ends of BIGINT are given as quoted text for the server to
    // convert: as a bare number, 9223372036854775808 would be read before its sign and is one too
    // large for the type. The times go down to a ten-thousandth of a second, the finest step the
    // server keeps.
    run("INSERT INTO EDGE_READS VALUES (1, -32768, -2147483648, '-9223372036854775808', -999.9, -9999999.99, "
        "'-99999999999999.9999', -1.5e300, '0001-01-01', '0001-01-01 00:00:00.0001', '00:00:00', '')");
    // ASCII_CHAR(0) puts a zero byte inside the text, followed by a character of four bytes, so
    // the value has 1 + 1 + 1 + 4 = 7 bytes. Reading it as a C string would give just "a".
    run("INSERT INTO EDGE_READS VALUES (2, 32767, 2147483647, '9223372036854775807', 999.9, 9999999.99, "
        "'99999999999999.9999', 2.5, '9999-12-31', '9999-12-31 23:59:59.9999', '23:59:59.9999', "
        "'a' || ASCII_CHAR(0) || 'b\xF0\x9F\x98\x80')");
    // 1899-12-30 is day 0 of TDateTime, so this row sits on the border between positive and
    // negative dates.
    run("INSERT INTO EDGE_READS VALUES (3, 0, 0, 0, 0, 0, 0, 0, '1899-12-30', '1899-12-29 12:00:00', '12:00:00', 'x')");
    // Every column but the key is null. The getters must give zeros and an empty text, and WasNull
    // alone tells these from the real zeros of row 3.
    run("INSERT INTO EDGE_READS (ID) VALUES (4)");
    run("INSERT INTO EDGE_READS VALUES (5, 7, 1, 5000000000, 10.0, 100.50, '1.5000', 3e-300, '2024-02-29', "
        "'2024-02-29 13:45:07.1234', '13:45:07.1234', 'Turma')");
    Connection->Commit();

    // One row as read through the getters. N184 is kept as text because its 18 digits are more
    // than a double can hold. Nulls gets one entry for each getter call, in column order; the
    // expected rows leave it empty, since the comparison builds that list itself.
    struct TValues {
        int16_t SI = 0;
        int32_t I = 0;
        int64_t BI = 0;
        double N41 = 0, N92 = 0;
        std::string N184;
        double DP = 0;
        TDateTime DT = 0, TS = 0, TM = 0;
        std::string V;
        std::vector<bool> Nulls;
    };
    const TDateTime dayOne = EncodeDate(1, 1, 1), lastDay = EncodeDate(9999, 12, 31), leapDay = EncodeDate(2024, 2, 29);
    // A time of day as a fraction of a day, from whole seconds and ten-thousandths of a second.
    // 13:45:07.1234 is 13 * 3600 + 45 * 60 + 7 = 49507 seconds and 1234 units.
    const auto time = [](int Seconds, int Units) { return Seconds * 1000.0 / 86400000.0 + Units / 864000000.0; };
    // Before day 0 the time of day counts away from zero, so it is subtracted from the negative
    // day: noon on 1899-12-29 is day -1 with half a day, written -1.5 and not -0.5. The same holds
    // for the first row, hence dayOne - time(0, 1).
    const TValues expected[] = {
        {-32768, INT32_MIN, INT64_MIN, -999.9, -9999999.99, "-99999999999999.9999", -1.5e300, dayOne,
         dayOne - time(0, 1), 0, "", {}},
        {32767, INT32_MAX, INT64_MAX, 999.9, 9999999.99, "99999999999999.9999", 2.5, lastDay,
         lastDay + time(86399, 9999), time(86399, 9999), std::string("a\0b\xF0\x9F\x98\x80", 7), {}},
        {0, 0, 0, 0, 0, "0", 0, 0, -1.5, 0.5, "x", {}},
        {0, 0, 0, 0, 0, "", 0, 0, 0, 0, "", {}},
        {7, 1, 5000000000, 10, 100.5, "1.5", 3e-300, leapDay, leapDay + time(49507, 1234), time(49507, 1234),
         "Turma", {}},
    };
    // Runs the same query with the same getters for both kinds of result set, so a difference
    // between the two lists can come from the way the rows are held and not from the reading code.
    // ORDER BY ID keeps the rows in step with the expected ones.
    const auto readAll = [&](TDsResultSetType Type) {
        auto statement = Connection->CreateStatement();
        statement->SetResultSetType(Type);
        statement->SetResultSetConcurrency(rcReadOnly);
        auto rows = statement->ExecuteQuery("SELECT SI, I, BI, N41, N92, N184, DP, DT, TS, TM, V FROM EDGE_READS ORDER BY ID");
        std::vector<TValues> read;
        while (rows->Next()) {
            TValues v;
            // WasNull speaks of the last value read, so it has to be asked right after each
            // getter. The comma operator below guarantees this: the assignment is complete before
            // was() runs.
            const auto was = [&] { v.Nulls.push_back(rows->WasNull()); };
            v.SI = rows->GetShort(1), was();
            v.I = rows->GetInt(2), was();
            v.BI = rows->GetLong(3), was();
            v.N41 = rows->GetDouble(4), was();
            v.N92 = rows->GetDouble(5), was();
            v.N184 = rows->GetString(6), was();
            v.DP = rows->GetDouble(7), was();
            v.DT = rows->GetDate(8), was();
            v.TS = rows->GetTimestamp(9), was();
            v.TM = rows->GetTime(10), was();
            v.V = rows->GetString(11), was();
            read.push_back(std::move(v));
        }
        return read;
    };
    const std::vector<TValues> native = readAll(rtForwardOnly), cached = readAll(rtScrollInsensitive);
    // Asserted, because the loop below uses one index for all three lists.
    ASSERT_EQ(native.size(), std::size(expected));
    ASSERT_EQ(cached.size(), std::size(expected));
    for (size_t r = 0; r < native.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r + 1));
        const TValues& e = expected[r];
        const TValues& n = native[r];
        EXPECT_EQ(n.SI, e.SI);
        EXPECT_EQ(n.I, e.I);
        EXPECT_EQ(n.BI, e.BI);
        EXPECT_DOUBLE_EQ(n.N41, e.N41);
        EXPECT_DOUBLE_EQ(n.N92, e.N92);
        EXPECT_EQ(n.N184, e.N184);
        EXPECT_DOUBLE_EQ(n.DP, e.DP);
        EXPECT_EQ(n.DT, e.DT);
        EXPECT_DOUBLE_EQ(n.TS, e.TS);
        // The tolerance of 1e-12 days is less than a tenth of a microsecond, far below the
        // ten-thousandth of a second that the column can tell apart.
        EXPECT_NEAR(n.TM, e.TM, 1e-12);
        EXPECT_EQ(n.V, e.V);
        // Index 3 is the row with ID 4, where all eleven columns are null; in the other rows none
        // is, not even the empty text of row 1.
        EXPECT_EQ(n.Nulls, std::vector<bool>(11, r == 3));
        // The cached rows hold exactly what the getters read.
        const TValues& c = cached[r];
        EXPECT_EQ(c.SI, n.SI);
        EXPECT_EQ(c.I, n.I);
        EXPECT_EQ(c.BI, n.BI);
        // Plain equality for the doubles too: the comparison with the expected values allowed for
        // rounding, but both ways of reading must arrive at the same bits of the same number.
        EXPECT_EQ(c.N41, n.N41);
        EXPECT_EQ(c.N92, n.N92);
        EXPECT_EQ(c.N184, n.N184);
        EXPECT_EQ(c.DP, n.DP);
        EXPECT_EQ(c.DT, n.DT);
        EXPECT_EQ(c.TS, n.TS);
        EXPECT_EQ(c.TM, n.TM);
        EXPECT_EQ(c.V, n.V);
        EXPECT_EQ(c.Nulls, n.Nulls);
    }
}

// The child's side of the exit test, a test only in the child that
// ExitsCleanlyWithObjectsLeftUnclosed starts.
class FirebirdServerExitChild : public FirebirdServer {
    void TestBody() override {
        // Lets the fixture's connection go first, so that what is still open at exit is what the
        // call below left behind.
        Connection.reset();
        fbexit::LeaveObjectsUnclosed([] { return Connect(); }, fbexit::ChildVariant());
    }
};
// The constant exists for its initializer, which registers the test before main runs. The suite
// and test name here must match the "FirebirdServer.ExitChild" that the parent passes to RunSelf.
// The factory returns the fixture type, so the child gets the same set-up as the other tests.
[[maybe_unused]] const bool FirebirdServerExitChildRegistered = fbexit::RegisterChild(
    "FirebirdServer", "ExitChild", __FILE__, __LINE__, []() -> FirebirdServer* { return new FirebirdServerExitChild; });

TEST_F(FirebirdServer, ExitsCleanlyWithObjectsLeftUnclosed) {
    // In a child the variant is set. Returning then keeps a child from starting children of its
    // own.
    if (!fbexit::ChildVariant().empty()) return;
    for (const char* variant : {"statement-first", "rows-first", "connection-first",
                                "connection-kept", "kept"})
        EXPECT_EQ(fbexit::RunSelf("FirebirdServer.ExitChild", variant, 60), fbexit::ChildFinished) << variant;
}

// The child's side of the destruction test, a test only in the child that
// DatasetsGoAwayInEveryOrder starts.
class FirebirdServerDestructionChild : public FirebirdServer {
    void TestBody() override {
        // The table is made with the fixture's connection, which is then released; the datasets
        // work through a component connection that the helper configures with the function passed
        // in.
        fblife::CreateRowsTable(Connection, "LIFE_ROWS");
        Connection.reset();
        fblife::OpenAndFreeDatasets(ConfigureServerComponent, "LIFE_ROWS", fbexit::ChildVariant());
    }
};
[[maybe_unused]] const bool FirebirdServerDestructionChildRegistered = fbexit::RegisterChild(
    "FirebirdServer", "DestructionChild", __FILE__, __LINE__,
    []() -> FirebirdServer* { return new FirebirdServerDestructionChild; });

TEST_F(FirebirdServer, DatasetsGoAwayInEveryOrder) {
    // As in the exit test, a child does nothing here.
    if (!fbexit::ChildVariant().empty()) return;
    for (const char* order : fblife::DestructionOrders)
        EXPECT_EQ(fbexit::RunSelf("FirebirdServer.DestructionChild", order, 60), fbexit::ChildFinished) << order;
}

// A COMMIT or ROLLBACK sent as SQL through a query ends the connection's
// transaction, and the next one begins: a post after it is stored in
// auto-commit, and out of it is the next transaction's, to commit or roll
// back. (The connection was left without a transaction: every statement
// after it failed until it was made again.)
TEST_F(FirebirdServer, ACommitOrRollbackSentAsSQLLeavesTheConnectionWorking) {
    struct Case {
        const char* End;
        bool AutoCommit;
        const char* Stored;
    };
    // Each run starts from 'one', sets 'x', ends the transaction by SQL and posts "after". In
    // auto-commit the post is stored at once, so "after" remains. Otherwise it is rolled back at
    // the end, and what shows is what the SQL did before: COMMIT kept 'x', ROLLBACK went back to
    // 'one'.
    const Case cases[] = {
        {"COMMIT", true, "after"},
        {"ROLLBACK", true, "after"},
        {"COMMIT", false, "x"},
        {"ROLLBACK", false, "one"},
    };
    auto run = [&](const std::string& SQL) { Connection->CreateStatement()->ExecuteUpdate(SQL); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.End) + (c.AutoCommit ? " in auto-commit" : ""));
        auto exists = Connection->CreateStatement()->ExecuteQuery(
            "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TEXT_ENDED_ROWS'");
        if (exists->Next() && exists->GetInt(1) > 0) run("DROP TABLE TEXT_ENDED_ROWS");
        // A dropped table goes when its transaction commits, so the name is free for the CREATE
        // that follows.
        Connection->Commit();
        run("CREATE TABLE TEXT_ENDED_ROWS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
        run("INSERT INTO TEXT_ENDED_ROWS VALUES (1, 'one')");
        Connection->Commit();
        TDsConnection component(nullptr);
        ConfigureServerComponent(component);
        // Set before Connect, so the component works in the chosen mode from its first transaction
        // on.
        component.SetAutoCommit(c.AutoCommit);
        component.Connect();
        TDsQuery query(nullptr);
        query.SetConnection(&component);
        query.GetSQL()->SetText("SELECT ID, NAME FROM TEXT_ENDED_ROWS");
        // Opened before the COMMIT or ROLLBACK is sent, because the point is whether a dataset
        // already open can still be edited and posted afterwards.
        query.Open();
        TDsQuery text(nullptr);
        text.SetConnection(&component);
        text.GetSQL()->SetText("UPDATE TEXT_ENDED_ROWS SET NAME = 'x'");
        text.ExecuteSQL();
        text.GetSQL()->SetText(c.End);
        text.ExecuteSQL();
        query.Edit();
        query.FieldByName("NAME")->SetAsString("after");
        EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
        // Without auto-commit this also shows that a new transaction had begun: there is one to
        // roll back, and the post belongs to it.
        if (!c.AutoCommit) {
            EXPECT_EQ(ErrorOf([&] { component.Rollback(); }), "no error");
        }
        // Read over another connection, so the answer is what was really stored and not what the
        // component's own transaction sees.
        auto rows = Connect()->CreateStatement()->ExecuteQuery("SELECT NAME FROM TEXT_ENDED_ROWS");
        ASSERT_TRUE(rows->Next());
        EXPECT_EQ(rows->GetString(1), c.Stored);
        query.Close();
        EXPECT_EQ(ErrorOf([&] { component.Disconnect(); }), "no error");
    }
}

// The attachment of Victim, ended by the server on the word of another one.
void KillSession(const IDsConnectionPtr& Victim) {
    // The victim names its own attachment while it is still alive; this must come before the kill.
    // An assertion that fails here leaves the helper alone, and the calling test goes on.
    auto id = Victim->CreateStatement()->ExecuteQuery(
        "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    ASSERT_TRUE(id->Next());
    auto killer = ConnectTo(FbTestServer().UrlFor("firebird-2.0"), FbTestServer().Password);
    // Deleting a row of MON$ATTACHMENTS is how Firebird ends another session. The count of 1
    // confirms that the attachment was found; with 0 the tests after it would run against a living
    // session and prove nothing.
    EXPECT_EQ(killer->CreateStatement()->ExecuteUpdate(
                  "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + id->GetString(1)),
              1);
    killer->Commit();
    killer->Close();
}

// The child's side of the killed-session test, a test only in the child
// that AKilledSessionEndsClosed starts. "connection": the connection's Close
// after the kill; "destructors": a dataset whose session was killed, left to
// the destructors; "reconnect": the same dataset after Disconnect and
// Connect; "cached": cached updates applied after the kill; "fetch": rows
// read on after the kill.
class FirebirdServerKilledSessionChild : public FirebirdServer {
    void TestBody() override {
        // The work is in a function of its own so that its many early returns and failed
        // assertions still come back to FinishChild. Its local query and component are also
        // destroyed at its end, before the child is finished, which is the very thing
        // "destructors" examines.
        Body(fbexit::ChildVariant());
        fbexit::FinishChild();
    }
    void Body(const std::string& variant);
};
[[maybe_unused]] const bool FirebirdServerKilledSessionChildRegistered = fbexit::RegisterChild(
    "FirebirdServer", "KilledSessionChild", __FILE__, __LINE__,
    []() -> FirebirdServer* { return new FirebirdServerKilledSessionChild; });

// Starts from a table with the one row (1, 'one'). Most variants have a branch that ends in
// return; "destructors" and "reconnect" share the code at the end, and an unknown name would land
// there too, so a new variant needs its branch before that.
void FirebirdServerKilledSessionChild::Body(const std::string& variant) {
    auto run = [&](const std::string& SQL) { Connection->CreateStatement()->ExecuteUpdate(SQL); };
    auto exists = Connection->CreateStatement()->ExecuteQuery(
        "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'KILLED_ROWS'");
    if (exists->Next() && exists->GetInt(1) > 0) run("DROP TABLE KILLED_ROWS");
    run("CREATE TABLE KILLED_ROWS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
    run("INSERT INTO KILLED_ROWS VALUES (1, 'one')");
    // Committed, so that the component, the victim and the reading connections, which are other
    // attachments, can see the table.
    Connection->Commit();

    if (variant == "connection") {
        auto victim = Connect();
        // Keeps the update in an open transaction, so the kill strikes while there is work that
        // Close would have to finish.
        victim->SetAutoCommit(false);
        victim->CreateStatement()->ExecuteUpdate("UPDATE KILLED_ROWS SET NAME = 'uncommitted'");
        KillSession(victim);
        // Its transaction cannot end on the server: Close says so, closed.
        EXPECT_NE(ErrorOf([&] { victim->Close(); }), "no error");
        EXPECT_TRUE(victim->IsClosed());
        // The error is told once: a second Close finds nothing left to end.
        EXPECT_EQ(ErrorOf([&] { victim->Close(); }), "no error");
        // Open again: a new attachment that works.
        victim->Open();
        auto rows = victim->CreateStatement()->ExecuteQuery("SELECT NAME FROM KILLED_ROWS");
        ASSERT_TRUE(rows->Next());
        // The uncommitted update went with the killed session, so the row reads as it was first
        // committed.
        EXPECT_EQ(rows->GetString(1), "one");
        return;
    }

    TDsConnection component(nullptr);
    ConfigureServerComponent(component);
    TDsQuery query(nullptr);
    query.SetConnection(&component);
    query.GetSQL()->SetText("SELECT ID, NAME FROM KILLED_ROWS");
    if (variant == "fetch") {
        // The session ends while rows are still to be fetched: reading on
        // fails, and keeps failing, instead of ending early as if all were
        // read; after a reconnect every row reads.
        run("INSERT INTO KILLED_ROWS SELECT 1 + ROW_NUMBER() OVER (), 'more' FROM RDB$RELATIONS "
            "CROSS JOIN RDB$FIELDS CROSS JOIN RDB$TYPES ROWS 50000");
        Connection->Commit();
        query.Open();
        KillSession(component.GetDbcConnection());
        // Last has to fetch the rest of the rows, which is what meets the dead session. It is
        // called twice, and the count is asked for as well, to show that the first error does not
        // turn into an end of data.
        EXPECT_NE(ErrorOf([&] { query.Last(); }), "no error");
        EXPECT_NE(ErrorOf([&] { query.Last(); }), "no error");
        EXPECT_NE(ErrorOf([&] { query.GetRecordCount(); }), "no error");
        // Whether closing over a dead session raises is left open here, so the result of ErrorOf
        // is dropped; it just keeps an exception from ending the test.
        ErrorOf([&] { query.Close(); });
        ErrorOf([&] { component.Disconnect(); });
        component.Connect();
        query.Open();
        query.Last();
        // ROW_NUMBER starts at 1, so the added rows have the ids 2 to 50001 and do not clash with
        // row 1: 50000 and 1 make 50001.
        EXPECT_EQ(query.GetRecordCount(), 50001);
        return;
    }
    // The names of the rows in the order of their ids, as another
    // attachment reads them.
    const auto stored = [&] {
        // A new connection each time, so the reading does not depend on the killed one and sees
        // committed rows alone.
        auto rows = Connect()->CreateStatement()->ExecuteQuery("SELECT NAME FROM KILLED_ROWS ORDER BY ID");
        std::string names;
        while (rows->Next()) names += (names.empty() ? "" : ",") + rows->GetString(1);
        return names;
    };
    if (variant == "commit") {
        // The session ends before the Commit of a transaction of two posts:
        // the Commit fails, neither post is stored, and after a reconnect
        // the connection works.
        run("INSERT INTO KILLED_ROWS VALUES (2, 'two')");
        Connection->Commit();
        // The order is needed because the loop below moves with Next from row 1 to row 2, and
        // "after" later has to land on row 1.
        query.GetSQL()->SetText("SELECT ID, NAME FROM KILLED_ROWS ORDER BY ID");
        component.Connect();
        query.Open();
        // Holds both posts in one transaction, which is still open when the session is killed.
        component.StartTransaction();
        for (const char* name : {"first", "second"}) {
            query.Edit();
            query.FieldByName("NAME")->SetAsString(name);
            query.Post();
            query.Next();
        }
        KillSession(component.GetDbcConnection());
        // Told failed, as it is: the server answered that the attachment
        // was shut, not that the commit may have been stored.
        const std::string error = ErrorOf([&] { component.Commit(); });
        EXPECT_NE(error, "no error");
        EXPECT_EQ(error.find("may have been stored"), std::string::npos) << error;
        EXPECT_EQ(stored(), "one,two");
        ErrorOf([&] { component.Disconnect(); });
        component.Connect();
        query.Open();
        query.Edit();
        query.FieldByName("NAME")->SetAsString("after");
        query.Post();
        query.Close();
        component.Disconnect();
        EXPECT_EQ(stored(), "after,two");
        return;
    }
    // The handler further down kills the session at a chosen point between two statements of a
    // single post, which no timing from outside could hit reliably.
    if (variant == "statements") {
        // An edit an update object stores with two statements, the second
        // writing a log row, on a connection in auto-commit: the session
        // ends between them. The post fails and stores neither; once
        // connected anew the same post stores both, once.
        auto logged = Connection->CreateStatement()->ExecuteQuery(
            "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'KILLED_LOG'");
        if (logged->Next() && logged->GetInt(1) > 0) run("DROP TABLE KILLED_LOG");
        run("CREATE TABLE KILLED_LOG (ID INTEGER, NOTE VARCHAR(20))");
        Connection->Commit();
        const auto log = [&] {
            auto rows = Connect()->CreateStatement()->ExecuteQuery("SELECT NOTE FROM KILLED_LOG");
            std::string notes;
            while (rows->Next()) notes += (notes.empty() ? "" : ",") + rows->GetString(1);
            return notes;
        };
        TDsUpdateSQL update(nullptr);
        // The semicolon parts the two statements. :OLD_ID is the key as it was before the edit,
        // while :ID and :NAME carry the new values.
        update.GetModifySQL()->SetText(
            "UPDATE KILLED_ROWS SET NAME = :NAME WHERE ID = :OLD_ID; INSERT INTO KILLED_LOG VALUES (:ID, :NAME)");
        bool cut = true;
        // Index counts from 0, so 1 is the second statement: the UPDATE has run by then and the
        // INSERT has not. The flag is cleared before the kill, so the second attempt goes through
        // untouched.
        update.BeforeModifySQLStatement = [&](TObject*, int32_t Index, bool&) {
            if (!cut || Index != 1) return;
            cut = false;
            KillSession(component.GetDbcConnection());
        };
        query.SetUpdateObject(&update);
        // Opens the query as well, so the same lambda serves for the first attempt and, after the
        // query was closed, for the repeat.
        const auto edit = [&] {
            query.Open();
            query.Edit();
            query.FieldByName("NAME")->SetAsString("changed");
            query.Post();
        };
        EXPECT_NE(ErrorOf(edit), "no error");
        // Shows that the handler was reached, so the error above did not come from something
        // earlier.
        EXPECT_FALSE(cut);
        EXPECT_EQ(stored(), "one");
        EXPECT_EQ(log(), "");
        // The failed post leaves the record in edit state; the edit is given up before the query
        // is closed.
        ErrorOf([&] { query.Cancel(); });
        ErrorOf([&] { query.Close(); });
        ErrorOf([&] { component.Disconnect(); });
        component.Connect();
        edit();
        query.Close();
        component.Disconnect();
        EXPECT_EQ(stored(), "changed");
        // A log row stored by both attempts would read "changed,changed".
        EXPECT_EQ(log(), "changed");
        return;
    }
    // Row 1 named "edited" and a row 3 "new" added, kept back as cached
    // changes of the query, opened.
    const auto editAndAppend = [&] {
        query.GetSQL()->SetText("SELECT ID, NAME FROM KILLED_ROWS ORDER BY ID");
        query.SetCachedUpdates(true);
        query.Open();
        query.Edit();
        query.FieldByName("NAME")->SetAsString("edited");
        query.Post();
        query.Append();
        query.FieldByName("ID")->SetAsInteger(3);
        query.FieldByName("NAME")->SetAsString("new");
        query.Post();
    };
    if (variant == "lastpost") {
        // Two cached changes (an edit, a new row) posted through an update
        // object: the session ends right after the last one ran, before the
        // commit. The transaction went with the attachment: the apply is
        // told failed, not as perhaps stored, nothing is stored, and both
        // changes stay pending, to be applied once on a connection made
        // anew.
        run("INSERT INTO KILLED_ROWS VALUES (2, 'two')");
        Connection->Commit();
        TDsUpdateSQL update(nullptr);
        update.GetModifySQL()->SetText("UPDATE KILLED_ROWS SET NAME = :NAME WHERE ID = :OLD_ID");
        update.GetInsertSQL()->SetText("INSERT INTO KILLED_ROWS (ID, NAME) VALUES (:ID, :NAME)");
        bool cut = false;
        // The edit of row 1 is applied before the new row, so the moment after the INSERT is after
        // the last change and before the commit. The flag keeps the second apply from being cut as
        // well.
        update.AfterInsertSQLStatement = [&](TObject*, int32_t, bool&) {
            if (cut) return;
            cut = true;
            KillSession(component.GetDbcConnection());
        };
        query.SetUpdateObject(&update);
        editAndAppend();
        // Switching cached updates off applies what is pending. When that fails the switch must
        // not take effect, which the check of GetCachedUpdates below shows.
        const std::string error = ErrorOf([&] { query.SetCachedUpdates(false); });
        EXPECT_TRUE(cut);
        EXPECT_NE(error, "no error");
        EXPECT_EQ(error.find("may have been stored"), std::string::npos) << error;
        EXPECT_TRUE(query.GetCachedUpdates());
        EXPECT_EQ(stored(), "one,two");
        // The rows as the dataset shows them, pending changes included, to set against what the
        // server has stored.
        const auto shown = [&] {
            std::string names;
            for (query.First(); !query.GetEof(); query.Next())
                names += (names.empty() ? "" : ",") + query.FieldByName("NAME")->GetAsString();
            return names;
        };
        EXPECT_EQ(shown(), "edited,two,new");
        // Closes the dead connection underneath and leaves the component and the query alone: the
        // query must stay open, since it holds the changes still to be applied.
        ErrorOf([&] { component.GetDbcConnection()->Close(); });
        EXPECT_EQ(ErrorOf([&] { query.SetCachedUpdates(false); }), "no error");
        // Stored once and complete; an insert left over from the first attempt would have clashed
        // with the primary key. The same is checked again after Disconnect.
        EXPECT_EQ(stored(), "edited,two,new");
        query.Close();
        component.Disconnect();
        EXPECT_EQ(stored(), "edited,two,new");
        return;
    }
    if (variant == "apply") {
        // Three cached changes (an edit, a new row, a deletion) pending when
        // the session ends: applying them fails, none reaches the server,
        // and each stays pending.
        run("INSERT INTO KILLED_ROWS VALUES (2, 'two')");
        Connection->Commit();
        editAndAppend();
        // After Append the cursor stands on the new row, so row 2 must be looked up before Delete
        // or the wrong row would go.
        ASSERT_TRUE(query.Locate("ID", Variant(2), TLocateOptions{}));
        query.Delete();
        KillSession(component.GetDbcConnection());
        EXPECT_NE(ErrorOf([&] { query.SetCachedUpdates(false); }), "no error");
        EXPECT_TRUE(query.GetCachedUpdates());
        EXPECT_EQ(stored(), "one,two");
        std::string shown;
        for (query.First(); !query.GetEof(); query.Next())
            shown += query.FieldByName("NAME")->GetAsString() + ",";
        // The deleted row 2 stays hidden although its deletion was not stored, while the server
        // still has "one,two".
        EXPECT_EQ(shown, "edited,new,");
        ErrorOf([&] { query.Close(); });
        ErrorOf([&] { component.Disconnect(); });
        // Neither Close nor Disconnect may send the pending changes later on.
        EXPECT_EQ(stored(), "one,two");
        return;
    }
    if (variant == "cached") {
        // Changes pending when the session ends: applying them fails, they
        // stay pending and shown, and nothing reaches the server.
        query.SetCachedUpdates(true);
        query.Open();
        query.Edit();
        query.FieldByName("NAME")->SetAsString("pending");
        query.Post();
        KillSession(component.GetDbcConnection());
        EXPECT_NE(ErrorOf([&] { query.SetCachedUpdates(false); }), "no error");
        EXPECT_TRUE(query.GetCachedUpdates());
        EXPECT_EQ(query.FieldByName("NAME")->GetAsString(), "pending");
        ErrorOf([&] { component.Disconnect(); });
        component.Connect();
        // By now Disconnect has done away with the pending edit, so switching off applies nothing:
        // the query opened next shows "one".
        query.SetCachedUpdates(false);
        query.Open();
        EXPECT_EQ(query.FieldByName("NAME")->GetAsString(), "one");
        query.Close();
        component.Disconnect();
        auto rows = Connect()->CreateStatement()->ExecuteQuery("SELECT NAME FROM KILLED_ROWS");
        ASSERT_TRUE(rows->Next());
        EXPECT_EQ(rows->GetString(1), "one");
        return;
    }
    query.Open();
    query.Edit();
    query.FieldByName("NAME")->SetAsString("before");
    // A post that succeeds before the kill, so the failure of the next one can be put down to the
    // lost session.
    query.Post();
    KillSession(component.GetDbcConnection());
    query.Edit();
    query.FieldByName("NAME")->SetAsString("lost");
    EXPECT_NE(ErrorOf([&] { query.Post(); }), "no error");
    // Ends the edit whose post failed, so the dataset is back in browsing state, with its session
    // still dead.
    query.Cancel();
    // "destructors" stops here with the query open and the component not disconnected, and leaves
    // both to be destroyed as they go out of scope.
    if (variant != "reconnect") return;
    ErrorOf([&] { component.Disconnect(); });
    EXPECT_FALSE(component.GetConnected());
    component.Connect();
    query.Open();
    query.Edit();
    query.FieldByName("NAME")->SetAsString("after");
    query.Post();
    query.Close();
    component.Disconnect();
    auto rows = Connect()->CreateStatement()->ExecuteQuery("SELECT NAME FROM KILLED_ROWS");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetString(1), "after");
}

TEST_F(FirebirdServer, AKilledSessionEndsClosed) {
    // The child returns here for the reason given in the exit test.
    if (!fbexit::ChildVariant().empty()) return;
    // These names reach the child as its variant and are compared there as text, so both places
    // must be changed together.
    for (const char* variant : {"connection", "destructors", "reconnect", "cached", "fetch"})
        EXPECT_EQ(fbexit::RunSelf("FirebirdServer.KilledSessionChild", variant, 60), fbexit::ChildFinished)
            << variant;
}

// A session the server ends before a Commit of two posts, before cached
// updates of several rows are applied, or between the two statements of an
// update object's edit, loses what was not stored with an error and stores
// nothing twice.
TEST_F(FirebirdServer, AKilledSessionStoresNothingHalfWay) {
    if (!fbexit::ChildVariant().empty()) return;
    for (const char* variant : {"commit", "apply", "lastpost", "statements"})
        EXPECT_EQ(fbexit::RunSelf("FirebirdServer.KilledSessionChild", variant, 60), fbexit::ChildFinished)
            << variant;
}

// A host, user, password or database name with a zero byte and more after
// it is refused before the client library reads it to the zero byte.
TEST(FirebirdLogin, AValueWithAZeroByteIsRefused) {
    // A plain TEST without the fixture, so SetUpTestSuite may not have run and the drivers have to
    // be registered here.
    DsRegisterDrivers();
    ExpectZeroByteLoginRefused(ConfigureServerComponent);
}

// An update object's UPDATE or DELETE ... RETURNING that reached no row (it
// was moved away meanwhile) was told stored: the edit was lost unseen.
TEST_F(FirebirdServer, AnUpdateObjectsChangeReturningRowsThatReachedNoRowIsToldNotFound) {
    TDsConnection connection(nullptr);
    ConfigureServerComponent(connection);
    // Connected beforehand, so the shared check starts with a working session and its table name
    // is free for it to use.
    connection.Connect();
    ExpectReturningChangeOfNoRowToldNotFound(connection, "QV_RETURNING");
}

}  // namespace
