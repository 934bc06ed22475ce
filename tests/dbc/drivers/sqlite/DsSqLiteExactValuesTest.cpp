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
    {"DECIMAL(18,6)", "0.000001", "0.000002"},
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

TEST_P(SqLiteExactValues, LocateLookupRefreshAndCachedUpdatesFindTheExactKey) {
    Values->CheckFoundByKey(Keys, GetParam());
}

TEST_P(SqLiteExactValues, CachedUpdatesAndTransactionsAreAllOrNothing) { Values->CheckAllOrNothing(tiSerializable); }

TEST_P(SqLiteExactValues, ATextWithAZeroByteIsRefused) {
    Values->CheckZeroByteRefused("VARCHAR(10)");
}

// Values with zero bytes inside, stored as a blob and as a text: they read
// whole, an edit of another column finds their row, a new binary value with
// zero bytes is written, and parameters holding them find their row.
TEST_P(SqLiteExactValues, ValuesWithZeroBytesAreFoundAndWritten) {
    const std::string table =
        Values->NewTable("ID INTEGER NOT NULL PRIMARY KEY, B VARBINARY(8), T VARCHAR(8), N VARCHAR(8)");
    Values->Run("INSERT INTO " + table + " VALUES (1, x'610062', CAST(x'61006200' AS TEXT), 'a')");
    Values->Run("INSERT INTO " + table + " VALUES (2, x'6100', CAST(x'6100' AS TEXT), 'a')");
    auto hex = [&](const char* Column) {
        return Values->Plain(std::string("SELECT HEX(") + Column + ") FROM " + table + " WHERE ID = 1");
    };
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, B, T, N FROM " + table + " ORDER BY ID");
    query.Open();
    EXPECT_EQ(query.FieldByName("B")->GetAsString(), std::string("a\0b", 3));
    EXPECT_EQ(query.FieldByName("T")->GetAsString(), std::string("a\0b\0", 4));
    query.Edit();
    query.FieldByName("N")->SetAsString("b");
    EXPECT_NO_THROW(query.Post());
    EXPECT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE ID = 1"), "b");
    query.Edit();
    query.FieldByName("B")->SetAsString(std::string("\0x\0", 3));
    EXPECT_NO_THROW(query.Post());
    query.Close();
    EXPECT_EQ(hex("B"), "007800");
    EXPECT_EQ(hex("T"), "61006200");
    EXPECT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE ID = 2"), "a");

    struct Case {
        const char* Column;
        TFieldType Type;
        std::string Value;
    };
    const Case cases[] = {{"B", ftVarBytes, std::string("\0x\0", 3)},
                          {"B", ftBytes, std::string("a\0", 2)},
                          {"T", ftString, std::string("a\0b\0", 4)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Column);
        TDsQuery find(nullptr);
        find.SetConnection(&*Component);
        find.GetSQL()->SetText(std::string("SELECT ID FROM ") + table + " WHERE " + c.Column + " = :V");
        TParam* param = find.GetParams()->ParamByName("V");
        param->SetDataType(c.Type);
        param->SetValue(Variant(c.Value));
        EXPECT_NO_THROW(find.Open());
        EXPECT_EQ(find.GetActive() ? find.GetRecordCount() : -1, 1);
    }
}

// A real beyond the finite is kept as one: a post writing every column, or
// finding the row by every column, leaves it as stored.
TEST_P(SqLiteExactValues, InfinitiesStayAsStored) {
    for (const char* literal : {"9e999", "-9e999"}) {
        SCOPED_TRACE(literal);
        const std::string table = Values->NewTable("ID INTEGER NOT NULL PRIMARY KEY, V DOUBLE, N VARCHAR(8)");
        Values->Run("INSERT INTO " + table + " VALUES (1, " + literal + ", 'a')");
        const std::string stored = Values->Plain("SELECT typeof(V) || ':' || V FROM " + table);
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT ID, V, N FROM " + table);
        query.SetUpdateMode(umUpdateAll);
        query.Open();
        query.Edit();
        query.FieldByName("N")->SetAsString("b");
        EXPECT_NO_THROW(query.Post());
        query.Close();
        EXPECT_EQ(Values->Plain("SELECT typeof(V) || ':' || V FROM " + table), stored);
        EXPECT_EQ(Values->Plain("SELECT N FROM " + table), "b");
    }
}

// A whole number beyond the 32 bits of a column declared INTEGER (SQLite
// keeps 64 bits whatever the column declares) reads as null, not as 0: an
// edit of its row then reached the row whose key is 0. Now the edit finds
// no row and says so, and no row changes.
TEST_P(SqLiteExactValues, AnIntegerBeyondItsDeclaredTypeIsNotTakenForAnother) {
    for (const char* big : {"4294967297", "-2147483649", "9223372036854775807"}) {
        SCOPED_TRACE(big);
        const std::string table = Values->NewTable("ID INTEGER NOT NULL PRIMARY KEY, N VARCHAR(8)");
        Values->Run("INSERT INTO " + table + " VALUES (0, 'zero')");
        Values->Run("INSERT INTO " + table + " VALUES (" + std::string(big) + ", 'big')");
        const std::string before =
            Values->Plain("SELECT group_concat(ID || ':' || N, ' ') FROM (SELECT * FROM " + table + " ORDER BY ID)");
        for (const bool remove : {false, true}) {
            TDsQuery query(nullptr);
            Values->Prepare(query, GetParam(), "SELECT ID, N FROM " + table + " WHERE N = 'big'");
            query.Open();
            EXPECT_TRUE(query.FieldByName("ID")->IsNull());
            if (remove) {
                EXPECT_THROW(query.Delete(), Exception);
            } else {
                query.Edit();
                query.FieldByName("N")->SetAsString("edited");
                EXPECT_THROW(query.Post(), Exception);
            }
            query.Close();
            EXPECT_EQ(Values->Plain("SELECT group_concat(ID || ':' || N, ' ') FROM (SELECT * FROM " + table +
                                    " ORDER BY ID)"),
                      before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WhereModes, SqLiteExactValues,
                         ::testing::Values(wmWhereKeyOnly, wmWhereAll),
                         WhereModeName);

}  // namespace
