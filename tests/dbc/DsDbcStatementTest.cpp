/*
 * Runs plain, emulated prepared, prepared and callable statements without a server.
 * TRecordingStatement takes the server's place and logs the texts it receives.
 * TTestEmulatedStatement replaces each placeholder through PrepareSQLParam and passes the finished
 * text to a TRecordingStatement that it creates in CreateExecStatement. Setters number parameters
 * from 1, while PrepareSQLParam is asked from 0.
 */
#include <gtest/gtest.h>

#include "dbc/DsDbcConnection.h"
#include "dbc/DsDbcStatement.h"
#include "dbc/DsMessages.h"
#include "dbc/ResultSetTestSupport.h"

namespace {

// Names a protocol and nothing more, which is enough for a connection that the tests never use to
// reach a database.
class TStatementTestDriver : public TDsAbstractDriver {
public:
    TStringDynArray GetSupportedProtocols() override { return {"test"}; }
};

IDsConnectionPtr MakeStatementConnection() {
    return std::make_shared<TDsAbstractConnection>(std::make_shared<TStatementTestDriver>(),
                                                   "qdbc:test:db", nullptr, "", 0, "db", "", "",
                                                   nullptr);
}

// A plain statement that records the texts it is given: a text starting
// with SELECT gives one row, any other text an update count of 1; a text
// containing "fail" raises.
class TRecordingStatement : public TDsAbstractStatement {
public:
    using TDsAbstractStatement::TDsAbstractStatement;

    // Returns the rows directly and does not store them as the last result set, unlike Execute.
    IDsResultSetPtr ExecuteQuery(const std::string& SQL) override {
        Record("query", SQL);
        return Rows();
    }
    int32_t ExecuteUpdate(const std::string& SQL) override {
        Record("update", SQL);
        return 1;
    }
    bool Execute(const std::string& SQL) override {
        Record("execute", SQL);
        // The match is on the exact upper-case prefix. True tells the caller to fetch a result
        // set, false to look at the update count.
        if (SQL.starts_with("SELECT")) {
            SetLastResultSet(Rows());
            return true;
        }
        FLastUpdateCount = 1;
        return false;
    }

    std::vector<std::string> Calls;

private:
    void Record(const char* Kind, const std::string& SQL) {
        // Raising comes before logging, so a failed text never shows up in Calls.
        if (SQL.find("fail") != std::string::npos) throw EDsSQLException(1, "SQL Error: fail");
        Calls.push_back(std::string(Kind) + ": " + SQL);
    }
    IDsResultSetPtr Rows() {
        // The cell holds the number of calls logged so far, this one included, so the first call
        // gives 1 and rows of different runs can be told apart.
        return std::make_shared<TTestResultSet>(As<IDsStatement>(),
                                                std::vector<TestColumn>{{"A", stInteger}},
                                                std::vector<TestRow>{{Int(Calls.size())}});
    }
};

// Pastes "<n>" for parameter n; records the order in which they are asked.
class TTestEmulatedStatement : public TDsEmulatedPreparedStatement {
public:
    using TDsEmulatedPreparedStatement::TDsEmulatedPreparedStatement;

    // Stays null until the base first asks for the statement that does the running, so tests may
    // look at it only after an execution.
    std::shared_ptr<TRecordingStatement> Exec;
    std::vector<int32_t> Asked;

protected:
    IDsStatementPtr CreateExecStatement() override {
        Exec = std::make_shared<TRecordingStatement>(GetConnection(), GetParameters());
        return Exec;
    }
    std::string PrepareSQLParam(int32_t ParamIndex) override {
        // The value set for the parameter is ignored; the pasted index alone shows which
        // placeholder was replaced.
        Asked.push_back(ParamIndex);
        return "<" + std::to_string(ParamIndex) + ">";
    }
};

std::shared_ptr<TTestEmulatedStatement> Prepare(const std::string& SQL) {
    return std::make_shared<TTestEmulatedStatement>(MakeStatementConnection(), SQL, nullptr);
}

}  // namespace

TEST(DsEmulatedPreparedStatement, PlaceholdersAreCutWithTheDriversTokenizer) {
    struct Case {
        std::string SQL;
        std::string Prepared;
        std::vector<int32_t> Asked;
    };
    // With a placeholder the text is rebuilt from tokens, and each run of white space becomes one
    // space: "SELECT  a\n FROM" turns into "SELECT a FROM". A "?" inside quotes or a comment is no
    // placeholder and is not asked for.
    const std::vector<Case> cases = {
        {"SELECT  a\n FROM t", "SELECT  a\n FROM t", {}},  // no "?": unchanged
        {"SELECT a FROM t WHERE a=? AND b=?", "SELECT a FROM t WHERE a=<0> AND b=<1>", {0, 1}},
        {"SELECT  a\n FROM t WHERE a = ?", "SELECT a FROM t WHERE a = <0>", {0}},
        {"? = 1", "<0> = 1", {0}},
        {"VALUES (?,?)", "VALUES (<0>,<1>)", {0, 1}},
        {"SELECT '?'", "SELECT '?'", {}},
        {"SELECT a /* ? */ FROM t", "SELECT a /* ? */ FROM t", {}},
    };
    for (const auto& c : cases) {
        // A new statement for each case keeps Asked free of the indexes from the case before.
        auto statement = Prepare(c.SQL);
        EXPECT_EQ(statement->PrepareSQL(), c.Prepared) << c.SQL;
        EXPECT_EQ(statement->Asked, c.Asked) << c.SQL;
    }
}

TEST(DsEmulatedPreparedStatement, RunsThroughTheExecStatement) {
    auto statement = Prepare("SELECT ?");
    // The options must be set before the first execution, since that is when they are copied to
    // the inner statement.
    statement->SetMaxRows(10);
    statement->SetResultSetType(rtScrollInsensitive);
    statement->SetInt(1, 5);
    ASSERT_TRUE(statement->ExecutePrepared());
    IDsResultSetPtr executed = statement->GetResultSet();
    ASSERT_NE(executed, nullptr);
    EXPECT_EQ(statement->Exec->GetMaxRows(), 10);  // options copied at first use
    EXPECT_EQ(statement->Exec->GetResultSetType(), rtScrollInsensitive);

    IDsResultSetPtr queried = statement->ExecuteQueryPrepared();
    EXPECT_NE(queried, executed);
    EXPECT_EQ(statement->GetResultSet(), executed);  // a query is not the last result
    // A text given directly goes to the same inner statement, so its call joins the log after the
    // two prepared ones.
    EXPECT_EQ(statement->ExecuteUpdate("DELETE FROM t"), 1);
    EXPECT_EQ(statement->GetUpdateCount(), 1);
    EXPECT_EQ(statement->Exec->Calls,
              (std::vector<std::string>{"execute: SELECT <0>", "query: SELECT <0>",
                                        "update: DELETE FROM t"}));

    statement->SetMaxRows(20);
    // The inner statement is reused here, so it keeps the limit of 10 although the outer one now
    // says 20.
    statement->ExecutePrepared();
    EXPECT_EQ(statement->Exec->GetMaxRows(), 10);  // later changes do not reach it
    statement->Close();
    EXPECT_EQ(statement->GetResultSet(), nullptr);
}

TEST(DsAbstractPreparedStatement, ParameterArraysGrowWithTheIndex) {
    auto statement = Prepare("SELECT 1");
    // Setting index 3 on an empty list makes three entries at once; the skipped ones are null with
    // type stUnknown.
    statement->SetInt(3, 7);
    EXPECT_EQ(statement->GetInParamCount(), 3);
    EXPECT_EQ(statement->GetInParamType(1), stUnknown);
    EXPECT_EQ(statement->GetInParamValue(2).Kind, vtNull);
    EXPECT_EQ(statement->GetInParamType(3), stInteger);
    EXPECT_EQ(statement->GetInParamValue(3).IntegerValue, 7);
    statement->SetString(3, "x");  // the last existing entry, no growth
    EXPECT_EQ(statement->GetInParamCount(), 3);
    // A default value makes the list grow just as a value does, here from 3 entries to 4.
    statement->SetDefaultValue(4, "CURRENT_TIMESTAMP");
    EXPECT_EQ(statement->GetInParamCount(), 4);
    EXPECT_EQ(statement->GetInParamDefaultValue(4), "CURRENT_TIMESTAMP");

    struct Case {
        TDsVariant Value;
        TDsSQLType Type;
    };
    TDsVariant boolean;
    // Only the kind matters for the type chosen, so no boolean value is filled in.
    boolean.Kind = vtBoolean;
    for (const auto& c : std::vector<Case>{{Null(), stString}, {Int(1), stLong},
                                           {Float(1.5), stBigDecimal}, {Text("a"), stString},
                                           {boolean, stBoolean}}) {
        // SetValue derives the type from the variant's kind and takes the wide one: an integer
        // becomes stLong, a float stBigDecimal, and null counts as stString.
        statement->SetValue(1, c.Value);
        EXPECT_EQ(statement->GetInParamType(1), c.Type);
    }

    TStringStream data("abc");
    statement->SetBinaryStream(2, &data);
    // A stream parameter is stored as a blob behind InterfaceValue, so reading it back needs the
    // cast.
    auto blob = std::dynamic_pointer_cast<IDsBlob>(statement->GetInParamValue(2).InterfaceValue);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->GetString(), "abc");
    // The blob itself is valid; it is the type stString that gets refused.
    EXPECT_EQ(ErrorOf([&] { statement->SetBlob(1, stString, blob); }),
              "Wrong type for Blob parameter");

    statement->ClearParameters();
    EXPECT_EQ(statement->GetInParamCount(), 0);
}

TEST(DsAbstractStatement, BatchesRunInOrderAndAFailureKeepsThem) {
    auto statement = std::make_shared<TRecordingStatement>(MakeStatementConnection(), nullptr);
    // An empty batch gives no counts and sends nothing.
    EXPECT_TRUE(statement->ExecuteBatch().empty());
    EXPECT_TRUE(statement->Calls.empty());
    statement->AddBatch("INSERT 1");
    statement->AddBatch("INSERT 2");
    EXPECT_EQ(statement->ExecuteBatch(), (TIntegerDynArray{1, 1}));
    EXPECT_EQ(statement->Calls, (std::vector<std::string>{"update: INSERT 1", "update: INSERT 2"}));
    EXPECT_TRUE(statement->ExecuteBatch().empty());  // cleared

    statement->AddBatch("INSERT 3");
    statement->AddBatch("fail");
    EXPECT_THROW(statement->ExecuteBatch(), EDsSQLException);
    // INSERT 3 ran before the failure and was logged, so the log is emptied to show the next batch
    // alone.
    statement->Calls.clear();
    // Anything left of the failed batch would run ahead of INSERT 4, or raise again at "fail".
    statement->ClearBatch();
    statement->AddBatch("INSERT 4");
    statement->ExecuteBatch();
    EXPECT_EQ(statement->Calls, (std::vector<std::string>{"update: INSERT 4"}));
}

TEST(DsAbstractStatement, DefaultsAndRefusals) {
    TStringList info{"useresult=true"};
    auto connection = MakeStatementConnection();
    auto statement = std::make_shared<TDsAbstractStatement>(connection, &info);
    EXPECT_EQ(statement->GetConnection(), connection);
    EXPECT_EQ(statement->GetParameters()->GetValue("useresult"), "true");
    // -1 means that there is no update count yet, which keeps it apart from an update that touched
    // 0 rows.
    EXPECT_EQ(statement->GetUpdateCount(), -1);
    EXPECT_EQ(statement->GetResultSetType(), rtForwardOnly);
    EXPECT_EQ(statement->GetResultSetConcurrency(), rcReadOnly);
    EXPECT_FALSE(statement->GetMoreResults());
    // The base's Execute answers false without raising, while ExecuteQuery has no rows to return
    // and refuses.
    EXPECT_FALSE(statement->Execute("SELECT 1"));
    EXPECT_EQ(ErrorOf([&] { statement->ExecuteQuery("SELECT 1"); }), "Unsupported operation");
    EXPECT_EQ(ErrorOf([&] { statement->Cancel(); }), "Unsupported operation");

    auto prepared = std::make_shared<TDsAbstractPreparedStatement>(connection, "SELECT 1", nullptr);
    EXPECT_EQ(ErrorOf([&] { prepared->ExecutePrepared(); }), "Unsupported operation");
    EXPECT_EQ(ErrorOf([&] { prepared->GetMetadata(); }), "Unsupported operation");
}

TEST(DsAbstractCallableStatement, OutputParameters) {
    auto statement =
        std::make_shared<TDsAbstractCallableStatement>(MakeStatementConnection(), "CALL p(?)", nullptr);
    EXPECT_TRUE(statement->IsNull(1));  // nothing registered yet
    EXPECT_EQ(statement->GetString(1), "");
    statement->RegisterOutParameter(3, stInteger);
    // The last registration sets the count, even downwards: after 3 and then 1 the count is 1, so
    // reading parameter 2 raises.
    statement->RegisterOutParameter(1, stString);  // the count is exactly 1 now
    EXPECT_TRUE(statement->IsNull(1));
    EXPECT_THROW(statement->GetInt(2), EDsSQLException);
}
