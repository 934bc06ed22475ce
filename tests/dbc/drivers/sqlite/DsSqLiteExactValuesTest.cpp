// Values travel exactly through a dataset on an SQLite database: a Post
// writes only what changed and finds its row by the exact values read. A
// decimal column holds what SQLite keeps: whole 64-bit integers, doubles,
// and texts that are no plain number.
#include <gtest/gtest.h>

#include "components/DsAbstractDataset.h"
#include "components/ExactValueChecks.h"
#include "dbc/drivers/sqlite/SqLiteTestSupport.h"

namespace {

const std::vector<TExactValueCase> Untouched = {
    {"DECIMAL(20,0)", "9007199254740993", "9007199254740993"},
    {"NUMERIC(19,0)", "9223372036854775807", "9223372036854775807"},
    {"NUMERIC(18,6)", "-0.000001", "-0.000001"},
    {"DECIMAL(18,2)", "0.1", "0.1"},
};

const std::vector<TTypedValueCase> Typed = {
    {"DECIMAL(20,0)", "9007199254740993", "9007199254740993"},
    {"NUMERIC(19,0)", "-9223372036854775808", "-9223372036854775808"},
    {"DECIMAL(18,2)", "12.25", "12.25"},
};

const std::vector<TKeyPairCase> Keys = {
    {"DECIMAL(20,0)", "9007199254740992", "9007199254740993"},
    {"NUMERIC(19,0)", "9223372036854775806", "9223372036854775807"},
};

class SqLiteExactValues : public SqLiteFileTest,
                          public ::testing::WithParamInterface<TDsWhereMode> {
protected:
    void SetUp() override {
        SqLiteFileTest::SetUp();
        Component = std::make_unique<TDsConnection>(nullptr);
        Component->SetProtocol("sqlite-3");
        Component->SetDatabase(File);
        Component->Connect();
        Values = std::make_unique<ExactValues>(*Component);
    }
    void TearDown() override {
        Values.reset();
        Component->Disconnect();
        Component.reset();
        SqLiteFileTest::TearDown();
    }
    std::unique_ptr<TDsConnection> Component;
    std::unique_ptr<ExactValues> Values;
};

TEST_P(SqLiteExactValues, AnEditOfAnotherColumnKeepsTheValue) {
    Values->CheckUntouched(Untouched, GetParam());
}

TEST_P(SqLiteExactValues, ADecimalTypedAsTextKeepsEveryDigit) {
    Values->CheckTyped(Typed, GetParam());
}

TEST_P(SqLiteExactValues, AnEditFindsItsRowByTheExactKey) { Values->CheckKeys(Keys, GetParam()); }

TEST_P(SqLiteExactValues, ATextWithAZeroByteIsRefused) {
    Values->CheckZeroByteRefused("VARCHAR(10)");
}

INSTANTIATE_TEST_SUITE_P(WhereModes, SqLiteExactValues,
                         ::testing::Values(wmWhereKeyOnly, wmWhereAll),
                         WhereModeName);

}  // namespace
