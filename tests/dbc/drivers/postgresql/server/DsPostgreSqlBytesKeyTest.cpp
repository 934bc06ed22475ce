// Locate, Lookup and lookup fields by the value of a bytea key on the
// private PostgreSQL server (table qv_bytes_key).
#include <gtest/gtest.h>

#include <memory>

#include "components/BytesKeyChecks.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/drivers/postgresql/PgTestConnection.h"

namespace {

// Runs the shared bytes-key checks against a bytea column: each test gets its own connection and a
// table created in SetUp, then hands over to one method of Checks, which does the asserting.
class PgBytesKey : public ::testing::Test {
protected:
    void SetUp() override {
        DsRegisterDrivers();
        Connection = std::make_unique<TDsConnection>(nullptr);
        PointAtPgTestServer(*Connection);
        Connection->Connect();
        Checks = std::make_unique<BytesKeyChecks>(*Connection, "qv_bytes_key", "bytea", [](const std::string& Hex) {
            // Turns hex digits into an SQL expression of type bytea: "00ff" becomes decode('00ff',
            // 'hex'), the two bytes 00 and FF.
            return "decode('" + Hex + "', 'hex')";
        });
        Checks->CreateTable();
    }
    void TearDown() override {
        // Checks was built on *Connection, so it is destroyed while the session is still open.
        Checks.reset();
        Connection->Disconnect();
    }
    std::unique_ptr<TDsConnection> Connection;
    // Declared after Connection, so it is also destroyed first if TearDown did not reset it.
    std::unique_ptr<BytesKeyChecks> Checks;
};

TEST_F(PgBytesKey, ARowIsFoundByTheBytesItsKeyFieldGives) { Checks->CheckOneKeyByFieldValue(); }

TEST_F(PgBytesKey, OneKeyFieldComparesEveryByteOfAByteArray) { Checks->CheckOneKeyByBytes(); }

TEST_F(PgBytesKey, TwoKeyFieldsTakeAnArrayOfValuesThatMayHoldBytes) { Checks->CheckTwoKeys(); }

TEST_F(PgBytesKey, ALookupFieldFindsItsRowByABytesKey) { Checks->CheckLookupField(); }

TEST_F(PgBytesKey, ADetailFollowsItsMasterByBytes) { Checks->CheckMasterDetail(); }

}  // namespace
