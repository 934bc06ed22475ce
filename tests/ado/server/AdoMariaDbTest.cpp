// The object layer against the private MariaDB server through the MariaDB
// ODBC driver.
#include <gtest/gtest.h>

#include "ado/Ado.h"
#include "support/OdbcDrivers.h"

namespace {

// Every test works on one table, ado_layer, which SetUp creates anew and TearDown drops, so rows
// and generated keys do not pass from one test to the next. Statements go through Exec, which by
// default asks for no rows; tests that read a result pass -1 instead. The tests look at what this
// server adds: column descriptions, several results from one command, prepared parameters, native
// error codes and index schemas. Some reach below the recordset and command objects to the
// interfaces underneath them.
class AdoMariaDb : public ::testing::Test {
protected:
    void SetUp() override {
        Connection = CoConnection::Create();
        Connection->Open(MariaDbConnectionString(), TestServer().User, TestServer().Password, -1);
        // A run that stopped before TearDown leaves the table on the server, and CREATE TABLE
        // would then fail.
        Exec("DROP TABLE IF EXISTS ado_layer");
        Exec("CREATE TABLE ado_layer (id BIGINT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20), "
             "memo TEXT, price DECIMAL(10,2))");
    }
    void TearDown() override {
        // Needs the open connection, so it must come before Close.
        Exec("DROP TABLE IF EXISTS ado_layer");
        Connection->Close();
    }
    Recordset15Ptr Exec(const std::string& SQL, int32_t Options = adExecuteNoRecords) {
        Variant affected;
        return Connection->Execute(SQL, affected, Options);
    }

    Connection15Ptr Connection;
};

TEST_F(AdoMariaDb, ColumnDescriptionsSayWhatCanBeWritten) {
    // The two spaces after "a" must survive the round trip; the comparison below fails if the
    // layer trims strings.
    Exec("INSERT INTO ado_layer (name, memo, price) VALUES ('a  ', 'long text', 12.5)");
    auto rs = CoRecordset::Create();
    rs->Open("SELECT id, name, memo, price, id + 1 AS calc FROM ado_layer", Connection,
             adOpenStatic, adLockOptimistic, adAsyncFetch);
    auto& fields = rs->GetFields();
    EXPECT_EQ(fields.Item("id")->GetType(), adBigInt);
    EXPECT_TRUE(fields.Item("id")->GetProperties().Item("ISAUTOINCREMENT")->GetValue().ToBoolean());
    EXPECT_EQ(fields.Item("name")->GetValue().ToString(), "a  ");
    EXPECT_EQ(fields.Item("price")->GetType(), adNumeric);
    EXPECT_DOUBLE_EQ(fields.Item("price")->GetValue().ToDouble(), 12.5);
    // The calculated column comes from no table column, so its base name is null, while memo
    // reports its own name.
    EXPECT_TRUE(fields.Item("calc")->GetProperties().Item("BASECOLUMNNAME")->GetValue().IsNull());
    EXPECT_EQ(VarToStr(fields.Item("memo")->GetProperties().Item("BASECOLUMNNAME")->GetValue()),
              "memo");

    // The same columns are now read through the rowset's own interface. The cast gives null if the
    // rowset does not offer it, hence the assertion before use.
    auto info = std::dynamic_pointer_cast<IColumnsInfo>(rs->GetRowset());
    ASSERT_TRUE(info);
    std::vector<DBCOLUMNINFO> columns;
    ASSERT_EQ(info->GetColumnInfo(columns), S_OK);
    ASSERT_EQ(columns.size(), 5u);
    // Either flag counts as writable, since a driver may only be able to say that writing is
    // possibly allowed.
    const uint32_t writable = DBCOLUMNFLAGS_WRITE | DBCOLUMNFLAGS_WRITEUNKNOWN;
    // Indexes follow the SELECT list: 1 is name, 2 is memo and 4 is calc. Only the TEXT column may
    // be marked long, and the expression must not be writable.
    EXPECT_NE(columns[1].dwFlags & writable, 0u);
    EXPECT_EQ(columns[1].dwFlags & DBCOLUMNFLAGS_ISLONG, 0u);
    EXPECT_NE(columns[2].dwFlags & DBCOLUMNFLAGS_ISLONG, 0u);
    EXPECT_EQ(columns[4].dwFlags & writable, 0u);
}

TEST_F(AdoMariaDb, BatchesAreWalkedResultByResult) {
    auto rs = CoRecordset::Create();
    rs->Open("SELECT 1 AS a; UPDATE ado_layer SET name = 'x'; SELECT 2 AS b, 3 AS c",
             Connection, adOpenStatic, adLockOptimistic, adAsyncFetch);
    EXPECT_EQ(rs->GetFields().Item(0)->GetValue().ToInteger(), 1);
    Variant affected;
    auto second = rs->NextRecordset(affected);
    ASSERT_TRUE(second);
    // An UPDATE has no columns, so its place in the batch is a closed recordset. The affected
    // count is 0 because SetUp leaves the table empty.
    EXPECT_EQ(second->GetState(), adStateClosed);
    EXPECT_EQ(affected.ToInteger(), 0);
    // The walk goes on from the closed recordset, not from rs: each result leads to the one after
    // it, and a null pointer marks the end.
    auto third = second->NextRecordset(affected);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->GetFields().GetCount(), 2);
    EXPECT_EQ(third->GetFields().Item("c")->GetValue().ToInteger(), 3);
    EXPECT_FALSE(third->NextRecordset(affected));
}

TEST_F(AdoMariaDb, ANewCommandDiscardsTheResultsABatchStillHolds) {
    auto rs = CoRecordset::Create();
    rs->Open("SELECT 1 AS a; SELECT 2 AS b", Connection, adOpenStatic, adLockOptimistic,
             adAsyncFetch);
    // The server would refuse the next command while the second result waits.
    auto other = Exec("SELECT 3", -1);
    EXPECT_EQ(other->GetFields().Item(0)->GetValue().ToInteger(), 3);
    Variant affected;
    // The waiting second result was thrown away to make room for the new command, so there is
    // nothing more to walk to.
    EXPECT_FALSE(rs->NextRecordset(affected));
    // The first result had already been fetched, so its row stays readable after the discard.
    EXPECT_EQ(rs->GetFields().Item(0)->GetValue().ToInteger(), 1);
}

TEST_F(AdoMariaDb, CommandsDescribeTheirParametersOncePrepared) {
    auto command = CoCommand::Create();
    command->SetActiveConnection(Connection);
    command->SetCommandText("INSERT INTO ado_layer (id, name) VALUES (?, ?)");
    // Both interfaces are taken from the command's underlying object, so preparing through one
    // changes what the other can answer.
    auto described = std::dynamic_pointer_cast<ICommandWithParameters>(command->GetOLEDBCommand());
    auto prepare = std::dynamic_pointer_cast<ICommandPrepare>(command->GetOLEDBCommand());
    ASSERT_TRUE(described && prepare);
    std::vector<DBPARAMINFO> info;
    // The parameter descriptions come from preparing the statement. Asked earlier, the call
    // returns a code instead of guessing; afterwards it gives one entry for each "?".
    EXPECT_EQ(described->GetParameterInfo(info), DB_E_NOTPREPARED);
    ASSERT_EQ(prepare->Prepare(0), S_OK);
    ASSERT_EQ(described->GetParameterInfo(info), S_OK);
    EXPECT_EQ(info.size(), 2u);

    // A key above 2^32 goes out and comes back in 64 bits.
    const long long key = 5000000000LL + 7;
    command->GetParameters().Append(
        command->CreateParameter("P1", adBigInt, adParamInput, 0, Variant(key)));
    // The quote goes out as parameter data and needs no escaping. The size 3 counts it along with
    // the two letters.
    command->GetParameters().Append(
        command->CreateParameter("P2", adVarChar, adParamInput, 3, Variant("o'k")));
    Variant affected;
    command->Execute(affected, Variant(), -1);
    EXPECT_EQ(affected.ToInteger(), 1);
    auto rs = Exec("SELECT id, name FROM ado_layer", -1);
    ASSERT_EQ(rs->GetState(), adStateOpen);
    // Cut to 32 bits, 5000000007 would come back as 705032711.
    EXPECT_EQ(rs->GetFields().Item(0)->GetValue().ToInt64(), key);
    EXPECT_EQ(rs->GetFields().Item(1)->GetValue().ToString(), "o'k");
    // The next generated key follows it, and the identity query reads it.
    Exec("INSERT INTO ado_layer (name) VALUES ('next')");
    // The server keeps this value per connection, so it has to be read on the connection that did
    // the insert. The expected key is 5000000008.
    auto identity = Exec("SELECT @@IDENTITY", -1);
    EXPECT_EQ(identity->GetFields().Item(0)->GetValue().ToInt64(), key + 1);
}

TEST_F(AdoMariaDb, ServerErrorsCarryTheServerText) {
    try {
        Exec("INSERT INTO ado_layer (no_such_column) VALUES (1)");
        FAIL() << "no error";
    } catch (const EOleException& e) {
        EXPECT_NE(e.Message().find("no_such_column"), std::string::npos) << e.Message();
        // The same failure is checked at several levels: the layer's own code, the standard
        // SQLSTATE for an unknown column, and below, the server's native number in the
        // connection's error list.
        EXPECT_EQ(e.ErrorCode(), DB_E_ERRORSINCOMMAND);
        EXPECT_EQ(e.SQLState(), "42S22");
    }
    ASSERT_GE(Connection->GetErrors().GetCount(), 1);
    EXPECT_EQ(Connection->GetErrors().Item(0).NativeError, 1054);
}

TEST_F(AdoMariaDb, SchemaRowsetsNameTheFixtureTables) {
    // Gives the table a second index beside its primary key, so the index rowset has two names to
    // report.
    Exec("CREATE INDEX ado_layer_name ON ado_layer (name)");
    const Variant table = VarArrayOf({Variant(), Variant(), Variant("ado_layer")});
    auto tables = Connection->OpenSchema(adSchemaTables, table);
    ASSERT_EQ(tables->GetRecordCount(), 1);
    EXPECT_EQ(VarToStr(tables->GetFields().Item("TABLE_TYPE")->GetValue()), "TABLE");
    EXPECT_EQ(VarToStr(tables->GetFields().Item("TABLE_CATALOG")->GetValue()),
              TestServer().Database);
    auto columns = Connection->OpenSchema(adSchemaColumns, table);
    EXPECT_EQ(columns->GetRecordCount(), 4);
    auto keys = Connection->OpenSchema(adSchemaPrimaryKeys, table);
    ASSERT_EQ(keys->GetRecordCount(), 1);
    EXPECT_EQ(VarToStr(keys->GetFields().Item("COLUMN_NAME")->GetValue()), "id");
    // For indexes the table name is the fifth restriction, not the third as in the calls above.
    auto indexes = Connection->OpenSchema(
        adSchemaIndexes, VarArrayOf({Variant(), Variant(), Variant(), Variant(), Variant("ado_layer")}));
    std::vector<std::string> names;
    for (; !indexes->GetEOF(); indexes->MoveNext())
        names.push_back(VarToStr(indexes->GetFields().Item("INDEX_NAME")->GetValue()));
    // The comparison includes order: the primary key's index is expected ahead of the added one.
    EXPECT_EQ(names, (std::vector<std::string>{"PRIMARY", "ado_layer_name"}));
}

}  // namespace
