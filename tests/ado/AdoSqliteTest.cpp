// The object layer against an SQLite file through the SQLite ODBC driver.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ado/Ado.h"
#include "support/ChildProcess.h"
#include "support/OdbcDrivers.h"

namespace {

// Each test gets a database file and an open connection from SetUp, builds its tables with Exec
// and reads them back with Query. The tests cover typed parameters, moving and sorting, errors,
// transactions and schema rowsets. Two of them leave the fixture's connection alone and try
// hostile connection strings in child processes, because a bad driver name can end the whole
// process. Those children report through a small result code, where 0 means the string was refused
// as expected.
class AdoSqlite : public ::testing::Test {
protected:
    // The file is asked for under the running test's name. An Open that fails raises here, before
    // the test body starts.
    void SetUp() override {
        File = FreshSQLiteFile(::testing::UnitTest::GetInstance()->current_test_info()->name());
        Connection = CoConnection::Create();
        Connection->Open(SQLiteConnectionString(File), "", "", -1);
    }
    // Closing comes first so that the file is not deleted under an open connection.
    void TearDown() override {
        Connection->Close();
        std::filesystem::remove(File);
    }
    // The affected count is dropped, and a failing statement leaves as the EOleException that
    // Execute raises. The failure test depends on that passing through.
    void Exec(const std::string& SQL) {
        Variant affected;
        Connection->Execute(SQL, affected, adExecuteNoRecords);
    }
    // The returned pointer is the caller's hold on the rows, so a caller that reads fields must
    // keep it in a variable.
    Recordset15Ptr Query(const std::string& SQL) {
        auto rs = CoRecordset::Create();
        rs->Open(SQL, Connection, adOpenStatic, adLockOptimistic, adAsyncFetch);
        return rs;
    }

    std::string File;
    Connection15Ptr Connection;
};

TEST_F(AdoSqlite, ParametersGoOutTypedAndRowsComeBackAsVariants) {
    Exec("CREATE TABLE items (id INTEGER PRIMARY KEY, big BIGINT, name VARCHAR(20), "
         "price DOUBLE, data BLOB)");
    auto command = CoCommand::Create();
    command->SetActiveConnection(Connection);
    command->SetCommandText("INSERT INTO items (id, big, name, price, data) VALUES (?,?,?,?,?)");
    auto& params = command->GetParameters();
    params.Append(command->CreateParameter("P1", adInteger, adParamInput, 0, Variant(1)));
    // 6000000000 does not fit in 32 bits, so a value narrowed on the way out or back would fail
    // the comparison below.
    params.Append(command->CreateParameter("P2", adBigInt, adParamInput, 0,
                                           Variant(static_cast<long long>(6000000000LL))));
    params.Append(command->CreateParameter("P3", adVarChar, adParamInput, 3, Variant("abc")));
    params.Append(command->CreateParameter("P4", adDouble, adParamInput, 0, Variant(2.5)));
    // The blob starts as null and gets bytes in the second run, so one parameter has to carry
    // both.
    params.Append(command->CreateParameter("P5", adVarBinary, adParamInput, 0, Variant::Null()));
    Variant affected;
    command->Execute(affected, Variant(), -1);
    EXPECT_EQ(affected.ToInteger(), 1);
    // The same command again with values changed in place.
    params.Item(0)->SetValue(Variant(2));
    // Only the parameters that change are set. Name and price keep "abc" and 2.5 for the second
    // row.
    params.Item(1)->SetValue(Variant(static_cast<long long>(-5)));
    // The leading zero byte shows that the length travels with the data: handled as a C string,
    // this value would come back empty.
    params.Item(4)->SetValue(Variant::FromBytes({0, 1, 2}));
    command->Execute(affected, Variant(), -1);

    auto rs = Query("SELECT id, big, name, price, data FROM items ORDER BY id");
    ASSERT_EQ(rs->GetState(), adStateOpen);
    EXPECT_EQ(rs->GetRecordCount(), 2);
    // This reference is taken once and follows the cursor: after MoveNext the same fields give the
    // second row's values.
    auto& fields = rs->GetFields();
    ASSERT_EQ(fields.GetCount(), 5);
    // The column is named "big" in the query, so finding it as "BIG" needs a lookup that ignores
    // case.
    EXPECT_EQ(fields.Item("BIG")->GetType(), adBigInt);
    EXPECT_EQ(fields.Item(1)->GetValue().ToInt64(), 6000000000LL);
    EXPECT_EQ(fields.Item(2)->GetValue().ToString(), "abc");
    EXPECT_DOUBLE_EQ(fields.Item(3)->GetValue().ToDouble(), 2.5);
    EXPECT_TRUE(fields.Item(4)->GetValue().IsNull());
    rs->MoveNext();
    EXPECT_EQ(fields.Item(1)->GetValue().ToInt64(), -5);
    EXPECT_EQ(fields.Item(4)->GetValue().ToBytes(), (std::vector<uint8_t>{0, 1, 2}));
    rs->MoveNext();
    EXPECT_TRUE(rs->GetEOF());
    // Two rows and two moves leave the cursor past the end, where there is no current row and
    // reading a value must raise.
    EXPECT_THROW(fields.Item(0)->GetValue(), EOleException);
}

TEST_F(AdoSqlite, NavigationAndSortWorkOnTheFetchedRows) {
    Exec("CREATE TABLE n (v INTEGER, t VARCHAR(5))");
    for (int v : {3, 1, 2}) Exec("INSERT INTO n VALUES (" + std::to_string(v) + ", 'x')");
    auto rs = Query("SELECT v FROM n");
    // Fetches the field anew on every call, so it reports whichever row is current after the sort
    // or move before it.
    auto value = [&] { return rs->GetFields().Item(0)->GetValue().ToInteger(); };
    // The rows went in as 3, 1, 2. Sorting also puts the cursor on the first row, so 1 is read
    // without a move.
    rs->SetSort("v");
    EXPECT_EQ(value(), 1);
    EXPECT_EQ(rs->GetAbsolutePosition(), 1);
    // The offset counts from the bookmark: one after the first of 1, 2, 3 is 2, and zero from the
    // last is 3.
    rs->Move(1, adBookmarkFirst);
    EXPECT_EQ(value(), 2);
    rs->Move(0, adBookmarkLast);
    EXPECT_EQ(value(), 3);
    // One step beyond the last row is not an error but ends at EOF, and the position then becomes
    // the marker adPosEOF instead of a row number.
    rs->Move(1, adBookmarkCurrent);
    EXPECT_TRUE(rs->GetEOF());
    EXPECT_EQ(rs->GetAbsolutePosition(), adPosEOF);
    // Sorting again brings the cursor back from EOF to the first row, which is now 3.
    rs->SetSort("v DESC");
    EXPECT_EQ(value(), 3);

    // A field kept past its recordset reads nothing.
    FieldPtr field = rs->GetFields().Item(0);
    rs->Close();
    EXPECT_THROW(field->GetValue(), EOleException);
    EXPECT_THROW(field->GetName(), EOleException);
    // No variable keeps the recordset that Query returns, so it is released at the end of this
    // statement and only the field remains. Reading must raise instead of touching freed rows.
    FieldPtr orphan = Query("SELECT v FROM n")->GetFields().Item(0);
    EXPECT_THROW(orphan->GetValue(), EOleException);

    // No value exceeds 10, and a recordset without rows is at its beginning and its end at once.
    auto empty = Query("SELECT v FROM n WHERE v > 10");
    EXPECT_TRUE(empty->GetBOF());
    EXPECT_TRUE(empty->GetEOF());
}

TEST_F(AdoSqlite, FailuresRaiseWithTheProviderTextAndFillErrors) {
    try {
        Exec("SELECT * FROM no_such_table");
        FAIL() << "no error";
    } catch (const EOleException& e) {
        EXPECT_NE(e.Message().find("no_such_table"), std::string::npos) << e.Message();
        EXPECT_TRUE(Failed(e.ErrorCode()));
    }
    // The errors stay on the connection after the exception has been caught.
    EXPECT_GE(Connection->GetErrors().GetCount(), 1);

    // No transaction to end; transactions do not nest.
    EXPECT_THROW(Connection->CommitTrans(), EOleException);
    Connection->BeginTrans();
    EXPECT_THROW(Connection->BeginTrans(), EOleException);
    // Ends the first transaction, which the refused second BeginTrans must have left open.
    Connection->RollbackTrans();

    // This connection is reused for each failure below. The state check at the end proves that no
    // failed Open left it half open.
    auto closed = CoConnection::Create();
    Variant affected;
    EXPECT_THROW(closed->Execute("SELECT 1", affected, -1), EOleException);
    EXPECT_THROW(closed->Open("DRIVER={No Such Driver}", "", "", -1), EOleException);
    // The front part is the string SetUp opens successfully, so the refusal has to come from the
    // 40000-character attribute added to it.
    EXPECT_THROW(closed->Open(SQLiteConnectionString(File) + ";X=" + std::string(40000, 'x'), "",
                              "", -1),
                 EOleException);
    EXPECT_EQ(closed->GetState(), adStateClosed);
}

// Connection strings the driver manager cannot take whole: an empty driver
// name (the driver manager stops the program loading a library of no name)
// and a zero byte (the rest would be cut off) are refused before it sees them.
TEST_F(AdoSqlite, ConnectionStringsTheDriverManagerCannotTakeAreRefused) {
    // The two strings with a zero byte are built with explicit lengths, 9 and 6, because a plain
    // literal would stop at the zero and lose the part being tested. The last case carries its
    // zero in the password, which reaches Open as a separate argument.
    const struct {
        std::string ConnectionString, Password;
    } cases[] = {{"DRIVER=", ""},
                 {"DRIVER={};DATABASE=x", ""},
                 {" driver = ;UID=a", ""},
                 {SQLiteConnectionString(File) + std::string(";\0DRIVER=", 9), ""},
                 {SQLiteConnectionString(File), std::string("se\0nha", 6)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ConnectionString);
        // The child returns 0 when Open raised and the connection is closed, 2 when it raised but
        // left another state, and 1 when the string was accepted.
        const int code = childprocess::Run(
            [&] {
                auto connection = CoConnection::Create();
                try {
                    connection->Open(c.ConnectionString, "", c.Password, -1);
                } catch (const EOleException&) {
                    return connection->GetState() == adStateClosed ? 0 : 2;
                }
                return 1;
            },
            30);
        EXPECT_EQ(code, 0);
    }
}

// Driver names that name no library, which the driver manager (with no
// driver registered) stopped the program on: a path ending in "/" or ":"
// (the separator of library search paths), also after white space before
// the key, and an empty name right after a
// braced value's closing brace, where the driver manager reads the next
// attribute with no ";" between (whichever way a doubled closing brace is
// read).
TEST_F(AdoSqlite, DriverNamesOfNoLibraryAreRefused) {
    namespace fs = std::filesystem;
    // The process id keeps test programs running at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("quorvia-no-drivers-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Opening and closing the streams leaves two empty files, which is how the driver manager
    // comes to have no driver registered.
    std::ofstream(folder / "odbcinst.ini").close();
    std::ofstream(folder / "odbc.ini").close();
    // In "DRIVER={Q}DRIVER={}" the first name is filled and the second is empty, so looking at the
    // first alone would let it through. "DRIVER=/usr/lib/ " needs the trailing space ignored
    // before the last character is judged.
    for (const std::string text : {"DRIVer={Q}DRIVer={", "X={Q}DRIVER={", "DRIVER={Q}DRIVER={}", "DRIVER={Q}DRIVER=;Y=1",
                                   "DRIVER={a}}}DRIVER=", "X={x}};DRIVER=", "DRIVER=/", "DRIVER={//};UID=a",
                                   "DRIVER=/usr/lib/ ", "DRIVER=:", "X={Q}DRIVer={:", "DRIVER=/::", "\nDRIVER=/",
                                   " \tDRIVER=/", "x=1;\r\nDRIVER=/"}) {
        SCOPED_TRACE(text);
        const int code = childprocess::Run(
            [&] {
                // Set in the child before it makes a connection, so the driver manager reads the
                // empty files while the test program keeps its own environment.
                setenv("ODBCSYSINI", folder.c_str(), 1);
                setenv("ODBCINSTINI", "odbcinst.ini", 1);
                setenv("ODBCINI", (folder / "odbc.ini").c_str(), 1);
                auto connection = CoConnection::Create();
                try {
                    connection->Open(text, "", "", -1);
                } catch (const EOleException& e) {
                    // The exact text matters: a driver manager error for an unknown driver would
                    // also arrive as EOleException, and must count as 2, not as a refusal by the
                    // layer's own check.
                    return e.Message() == "The connection string names no driver." ? 0 : 2;
                }
                return 1;
            },
            30);
        EXPECT_EQ(code, 0);
    }
    fs::remove_all(folder);
}

TEST_F(AdoSqlite, RollbackUndoesAndCommitKeeps) {
    // Created before the first transaction, so the rollback takes back the row and not the table.
    Exec("CREATE TABLE t (v INTEGER)");
    Connection->BeginTrans();
    Exec("INSERT INTO t VALUES (1)");
    Connection->RollbackTrans();
    Connection->BeginTrans();
    Exec("INSERT INTO t VALUES (2)");
    Connection->CommitTrans();
    // Row 1 was rolled back and row 2 committed, so a single row holding 2 is left.
    auto rs = Query("SELECT v FROM t");
    ASSERT_EQ(rs->GetRecordCount(), 1);
    EXPECT_EQ(rs->GetFields().Item(0)->GetValue().ToInteger(), 2);
}

TEST_F(AdoSqlite, SchemaRestrictionsCompareForEquality) {
    Exec("CREATE TABLE t_x (id INTEGER PRIMARY KEY, a TEXT)");
    // In a LIKE pattern "_" stands for any one character, so "t_x" would match this table too. Its
    // columns b and c would then show up in the results for t_x.
    Exec("CREATE TABLE tAx (id INTEGER PRIMARY KEY, b TEXT, c INTEGER)");
    auto session = std::dynamic_pointer_cast<IDBSchemaRowset>(Connection->GetSession());
    ASSERT_TRUE(session);
    std::vector<DBSCHEMAINFO> schemas;
    ASSERT_EQ(session->GetSchemas(schemas), S_OK);
    EXPECT_GE(schemas.size(), 5u);

    // Opens the schema rowset and collects one column in row order, so the comparisons below check
    // order as well as content.
    auto names = [&](int32_t Schema, const Variant& Restrictions, const char* Column) {
        auto rs = Connection->OpenSchema(Schema, Restrictions);
        std::vector<std::string> result;
        for (; !rs->GetEOF(); rs->MoveNext())
            result.push_back(VarToStr(rs->GetFields().Item(Column)->GetValue()));
        return result;
    };
    // Restrictions go by position, here with the table name third. An empty Variant leaves its
    // position unrestricted.
    const Variant tx = VarArrayOf({Variant(), Variant(), Variant("t_x")});
    EXPECT_EQ(names(adSchemaTables, tx, "TABLE_NAME"), std::vector<std::string>{"t_x"});
    EXPECT_EQ(names(adSchemaColumns, tx, "COLUMN_NAME"), (std::vector<std::string>{"id", "a"}));
    EXPECT_EQ(names(adSchemaPrimaryKeys, tx, "COLUMN_NAME"), std::vector<std::string>{"id"});
    // The fourth position takes a comma-separated list of table types. Both tables match it, while
    // "VIEW" alone finds nothing because no view was created.
    const Variant all = VarArrayOf({Variant(), Variant(), Variant(), Variant("TABLE,VIEW")});
    EXPECT_EQ(names(adSchemaTables, all, "TABLE_NAME").size(), 2u);
    EXPECT_TRUE(names(adSchemaTables, VarArrayOf({Variant(), Variant(), Variant(),
                                                  Variant("VIEW")}),
                      "TABLE_NAME")
                    .empty());
}

}  // namespace
