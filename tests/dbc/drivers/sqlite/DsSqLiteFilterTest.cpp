// A filter expression over a dataset on an SQLite file: a comparison of one
// numeric field with a number, of every width and on either side, lets the
// same rows through as the same expression tested row by row (which a
// filter event brings about), nulls and the evaluator's float tolerance
// included.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/drivers/sqlite/SqLiteTestSupport.h"

namespace {

class SqLiteFilter : public SqLiteFileTest {
protected:
    void SetUp() override {
        SqLiteFileTest::SetUp();
        Connect();
        // A text before the numbers: they lie at other places in a changed
        // row than in a row as fetched.
        Run("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20), b TINYINT, s SMALLINT, "
            "i INTEGER, l BIGINT, d DOUBLE)");
        Run("INSERT INTO t VALUES (1, 'um', 5, 300, 500, 5000000000, 2.5), "
            "(2, NULL, NULL, NULL, NULL, NULL, NULL), "
            "(3, 'três', -128, -32768, 501, 9223372036854775807, 2.500004), "
            "(4, 'quatro', 127, 32767, -2147483648, -9223372036854775808, -0.5), "
            "(5, 'cinco', 0, 0, 0, 0, 0)");
        Component = std::make_unique<TDsConnection>(nullptr);
        Component->SetProtocol("sqlite-3");
        Component->SetDatabase(File);
        Query = std::make_unique<TDsQuery>(nullptr);
        Query->SetConnection(Component.get());
        Query->GetSQL()->SetText("SELECT id, name, b, s, i, l, d FROM t ORDER BY id");
        Query->Open();
    }
    void TearDown() override {
        Query.reset();
        Component.reset();
        SqLiteFileTest::TearDown();
    }

    std::vector<int32_t> Ids() {
        std::vector<int32_t> ids;
        for (Query->First(); !Query->GetEof(); Query->Next())
            ids.push_back(Query->FieldByName("id")->GetAsInteger());
        return ids;
    }
    // The rows Filter lets through, as the dataset filters all its rows at
    // once and, with a filter event that takes every row, row by row.
    std::vector<int32_t> Filtered(const std::string& Filter, bool RowByRow) {
        Query->SetFiltered(false);
        Query->OnFilterRecord = nullptr;
        if (RowByRow) Query->OnFilterRecord = [](TDataSet*, bool& Accept) { Accept = true; };
        Query->SetFilter(Filter);
        Query->SetFiltered(true);
        return Ids();
    }

    std::unique_ptr<TDsConnection> Component;
    std::unique_ptr<TDsQuery> Query;
};

}   // namespace

// A null on the left of a comparison is below every value; on the right,
// beside a number, it reads as zero. Floats closer than 0.00001 are equal.
TEST_F(SqLiteFilter, AComparisonWithANumberPassesWhatTheRowByRowTestPasses) {
    struct Case {
        const char* Filter;
        std::vector<int32_t> Ids;
    };
    const Case cases[] = {
        {"i > 500", {3}},
        {"500 < i", {3}},
        {"500 > i", {2, 4, 5}},
        {"i < 1", {2, 4, 5}},
        {"i <> 500", {2, 3, 4, 5}},
        {"0 = i", {2, 5}},
        {"i >= -2147483648", {1, 3, 4, 5}},
        {"i <= 500", {1, 2, 4, 5}},
        {"b = 127", {4}},
        {"b > 4", {1, 4}},
        {"-128 >= b", {3}},
        {"s <= -32768", {2, 3}},
        {"32767 = s", {4}},
        {"l > 5000000000", {3}},
        {"l < 0", {2, 4}},
        {"9223372036854775807 = l", {3}},
        {"l <> 0", {1, 2, 3, 4}},
        {"d = 2.5", {1, 3}},
        {"d > 2.4", {1, 3}},
        {"2.5 <= d", {1, 3}},
        {"0.0 >= d", {2, 4, 5}},
        {"d <> 2.500004", {2, 4, 5}},
        // Kinds the evaluator converts between, and two fields.
        {"d < 0", {2, 4}},
        {"i > 500.5", {3}},
        {"i > id", {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Filter);
        EXPECT_EQ(Filtered(c.Filter, false), c.Ids);
        EXPECT_EQ(Filtered(c.Filter, true), c.Ids);
    }
}

// In cached updates a changed row is filtered by its new value, and a
// deleted one stays out unless deleted rows are shown.
TEST_F(SqLiteFilter, AComparisonReadsChangedRowsAndLeavesOutDeletedOnes) {
    Query->SetCachedUpdates(true);
    ASSERT_TRUE(Query->Locate("id", Variant(5), TLocateOptions{}));
    Query->Edit();
    Query->FieldByName("i")->SetAsInteger(900);
    Query->Post();
    ASSERT_TRUE(Query->Locate("id", Variant(3), TLocateOptions{}));
    Query->Delete();
    for (const bool rowByRow : {false, true}) {
        SCOPED_TRACE(rowByRow);
        Query->SetShowRecordTypes(TUpdateStatusSet{usUnmodified, usModified, usInserted});
        EXPECT_EQ(Filtered("i > 500", rowByRow), (std::vector<int32_t>{5}));
        Query->SetShowRecordTypes(TUpdateStatusSet{usUnmodified, usModified, usInserted, usDeleted});
        EXPECT_EQ(Filtered("i > 500", rowByRow), (std::vector<int32_t>{3, 5}));
    }
}
