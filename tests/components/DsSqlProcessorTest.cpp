// The SQL processor on the driver double.
#include <gtest/gtest.h>

#include "DriverDouble.h"
#include "components/DsConnection.h"
#include "components/DsSqlProcessor.h"
#include "dbc/DsMessages.h"

namespace {

// Checks the SQL processor from script to driver: its parameter list follows the parsed script,
// CreateStatement prepares text on the assigned connection, and BindParameters fills the markers
// by name. The connection starts closed and unassigned, so tests can walk through each refusal
// before connecting. Results are read from the double's call log, which SetUp clears.
class DsSqlProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterDriverDouble();
        DoubleServer().Reset();
        Connection = std::make_unique<TDsConnection>(nullptr);
        Connection->SetProtocol("dsdouble");
    }
    std::unique_ptr<TDsConnection> Connection;
    // Declared after Connection and so destroyed before it, unless a test resets the connection
    // earlier to check that the processor forgets it.
    TDsSQLProcessor Processor{nullptr};
};

// Turns an expected database error into its message, so that several refusals can be compared in
// one test. Other exception types pass through and fail the test, and an action that succeeds
// gives a text that matches none of the expected messages.
std::string ErrorOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const EDsDatabaseError& e) {
        return e.what();
    }
    return "(no error)";
}

}   // namespace

TEST_F(DsSqlProcessorTest, StartsWithItsScriptSettings) {
    EXPECT_EQ(Processor.GetDelimiter(), ";");
    EXPECT_EQ(Processor.GetDelimiterType(), dtDefault);
    EXPECT_FALSE(Processor.GetCleanupStatements());
    EXPECT_TRUE(Processor.GetParamCheck());
    EXPECT_TRUE(Processor.GetScript()->GetMultiStatements());
}

TEST_F(DsSqlProcessorTest, ParamsFollowTheScriptKeepingValues) {
    Processor.GetScript()->SetText("INSERT INTO T VALUES (:A, :B); DELETE FROM U WHERE C = :a");
    // Three markers but two parameters: :a in the second statement is the same name as :A in the
    // first.
    ASSERT_EQ(Processor.GetParams()->GetCount(), 2);
    Processor.GetParams()->ParamByName("A")->SetAsInteger(3);
    Processor.GetScript()->SetText("DELETE FROM T WHERE X = :a");
    ASSERT_EQ(Processor.GetParams()->GetCount(), 1);
    // The 3 set under the old script survives, because the name matches in any case; B is gone
    // with its marker.
    EXPECT_EQ(Processor.GetParams()->ParamByName("A")->GetAsInteger(), 3);
    // Takes effect at once, without the script being set again.
    Processor.SetParamCheck(false);
    EXPECT_EQ(Processor.GetParams()->GetCount(), 0);
}

TEST_F(DsSqlProcessorTest, CreateStatementNeedsAnOpenConnection) {
    EXPECT_EQ(ErrorOf([&] { Processor.CreateStatement("SELECT 1", nullptr); }),
              SConnectionIsNotAssigned);
    Processor.SetConnection(Connection.get());
    EXPECT_EQ(ErrorOf([&] { Processor.CreateStatement("SELECT 1", nullptr); }),
              SConnectionIsNotOpened);
    Connection->Connect();
    // The properties reach the driver with the prepare call, logged in braces after the SQL.
    TStringList properties{"useresult=true"};
    EXPECT_NE(Processor.CreateStatement("SELECT 1", &properties), nullptr);
    EXPECT_EQ(DoubleServer().Calls("Prepare"),
              std::vector<std::string>{"Prepare SELECT 1 {useresult=true}"});

    // A connection that goes away is forgotten.
    Connection.reset();
    EXPECT_EQ(Processor.GetConnection(), nullptr);
    EXPECT_EQ(ErrorOf([&] { Processor.CreateStatement("SELECT 1", nullptr); }),
              SConnectionIsNotAssigned);
}

TEST_F(DsSqlProcessorTest, BindsParametersByName) {
    Processor.SetConnection(Connection.get());
    Connection->Connect();
    Processor.GetScript()->SetText("UPDATE T SET A = :A, B = :B, C = :C WHERE D = :D");
    TParams* params = Processor.GetParams();
    params->ParamByName("A")->SetAsString("x'y");
    // Only a type is given, so the value stays null, yet the type still travels with it: marker 2
    // is logged as null:Date.
    params->ParamByName("B")->SetDataType(ftDate);   // null
    params->ParamByName("C")->SetAsInteger(1);
    // A result parameter is not sent as input: its value 1 is left out and marker 3 goes out as
    // null:Unknown.
    params->ParamByName("C")->SetParamType(ptResult);
    params->ParamByName("D")->SetAsBoolean(true);
    const TDsSQLStatement& statement = Processor.GetScript()->ParsedAt(0);
    IDsPreparedStatementPtr prepared = Processor.CreateStatement(statement.GetText(), nullptr);
    // MarkerNames holds one name per marker in text order, here A, B, C, D, which ties each value
    // to its position, counted from 1 in the log. The quote in x'y needs no doubling, as the value
    // is bound and not written into the SQL.
    Processor.BindParameters(*prepared, statement.MarkerNames(), *params);
    prepared->ExecuteUpdatePrepared();
    EXPECT_EQ(DoubleServer().Calls("ExecuteUpdate"),
              std::vector<std::string>{"ExecuteUpdate UPDATE T SET A = ?, B = ?, C = ? WHERE D = ? "
                                       "[1=x'y:String, 2=null:Date, 3=null:Unknown, "
                                       "4=TRUE:Boolean]"});
}
