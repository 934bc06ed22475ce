// Locate, Lookup and lookup fields by the value of a VARBINARY key on the
// private MariaDB server (table ds11_bytes).
#include <gtest/gtest.h>

#include "DsServerSupport.h"
#include "components/BytesKeyChecks.h"

namespace {

// Each test gets its own connection and checks object from SetUp, and its body only picks the one
// check to run.
class DsBytesKeyServer : public ::testing::Test {
protected:
    void SetUp() override {
        Connection = MakeServerConnection();
        // Dereferences Connection, so it has to come after the line that makes it. The lambda
        // turns hex digits into a SQL hex literal: 00FF becomes X'00FF'.
        Checks = std::make_unique<BytesKeyChecks>(*Connection, "ds11_bytes", "VARBINARY(8)",
                                                  [](const std::string& Hex) { return "X'" + Hex + "'"; });
        Checks->CreateTable();
    }
    // Declared before Checks, which is built on it: members are destroyed in reverse order, so the
    // connection outlives the checks.
    std::unique_ptr<TDsConnection> Connection;
    std::unique_ptr<BytesKeyChecks> Checks;
};

TEST_F(DsBytesKeyServer, ARowIsFoundByTheBytesItsKeyFieldGives) { Checks->CheckOneKeyByFieldValue(); }

TEST_F(DsBytesKeyServer, OneKeyFieldComparesEveryByteOfAByteArray) { Checks->CheckOneKeyByBytes(); }

TEST_F(DsBytesKeyServer, TwoKeyFieldsTakeAnArrayOfValuesThatMayHoldBytes) { Checks->CheckTwoKeys(); }

TEST_F(DsBytesKeyServer, ALookupFieldFindsItsRowByABytesKey) { Checks->CheckLookupField(); }

TEST_F(DsBytesKeyServer, ADetailFollowsItsMasterByBytes) { Checks->CheckMasterDetail(); }

}  // namespace
