// Exact decimals through datasets, readers and parameters on the server.
#include <gtest/gtest.h>

#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/drivers/interbase/FirebirdExactValues.h"
#include "dbc/drivers/interbase/FirebirdTestSupport.h"

namespace {

class FirebirdServerExact : public ::testing::Test {
protected:
    void SetUp() override {
        PrepareFirebirdEnvironment();
        DsRegisterDrivers();
        const auto& server = FbTestServer();
        Connection = std::make_unique<TDsConnection>(nullptr);
        Connection->SetProtocol("firebird-2.0");
        Connection->SetHostName(server.Host);
        Connection->SetPort(server.Port);
        Connection->SetDatabase(server.Database);
        Connection->SetUser(server.User);
        Connection->SetPassword(server.Password);
        Connection->Connect();
    }
    void TearDown() override { Connection->Disconnect(); }
    std::unique_ptr<TDsConnection> Connection;
};

TEST_F(FirebirdServerExact, ADatasetPostsDecimalsExactly) {
    fbexact::CheckDataset(*Connection, "QV_EXACT");
}

TEST_F(FirebirdServerExact, ReadersAndParametersKeepEveryDigit) {
    fbexact::CheckReadersAndParameters(*Connection, "QV_EXACT_READ");
}

}  // namespace
