// Exact decimals on the Firebird server and the embedded engine, checked the
// same on both: through a dataset (the cases of components/ExactValueChecks.h),
// through every reader a statement gives, and through SetBigDecimal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/DsAbstractDataset.h"
#include "components/ExactValueChecks.h"

namespace fbexact {

inline const std::vector<TExactValueCase> Untouched = {
    {"NUMERIC(18,0)", "999999999999999999", "999999999999999999"},
    {"NUMERIC(18,6)", "123456789012.345678", "123456789012.345678"},
    {"NUMERIC(18,4)", "12345678901234.5678", "12345678901234.5678"},
    {"NUMERIC(18,2)", "-90071992547409.93", "-90071992547409.93"},
    {"NUMERIC(9,2)", "1234567.89", "1234567.89"},
    // The lowest of each scale: its digits are one past the highest.
    {"NUMERIC(18,0)", "-9223372036854775808", "-9223372036854775808"},
    {"NUMERIC(18,4)", "-922337203685477.5808", "-922337203685477.5808"},
    {"NUMERIC(18,18)", "-9.223372036854775808", "-9.223372036854775808"},
    // The limits of the types, blanks and characters beyond three bytes.
    {"BIGINT", "9223372036854775807", "9223372036854775807"},
    {"BIGINT", "-9223372036854775808", "-9223372036854775808"},
    {"VARCHAR(10)", "'ab  '", "ab  "},
    {"VARCHAR(10) CHARACTER SET UTF8", "'😀 x'", "😀 x"},
};

inline const std::vector<TTypedValueCase> Typed = {
    {"NUMERIC(18,4)", "12345678901234.5678", "12345678901234.5678"},
    {"NUMERIC(18,6)", "1.234567", "1.234567"},
    {"NUMERIC(18,6)", "-0.000001", "-0.000001"},
    {"NUMERIC(18,2)", "90071992547409.93", "90071992547409.93"},
    {"NUMERIC(18,0)", "999999999999999999", "999999999999999999"},
};

inline const std::vector<TKeyPairCase> Keys = {
    {"NUMERIC(18,2)", "90071992547409.92", "90071992547409.93"},
    {"NUMERIC(18,0)", "999999999999999998", "999999999999999999"},
    {"NUMERIC(18,4)", "12345678901234.5678", "12345678901234.5679"},
    {"NUMERIC(18,6)", "0.000001", "0.000002"},
    // (The server's index puts the lowest BIGINT after its neighbour.)
    {"BIGINT", "9223372036854775806", "9223372036854775807"},
};

// Keys written as literals: texts told apart by a character beyond three
// bytes or a blank inside, and the first and last days of the calendar.
inline const std::vector<TKeyPairCase> LiteralKeys = {
    {"VARCHAR(10) CHARACTER SET UTF8", "'a😀'", "'a😁'"},
    {"CHAR(4)", "'a'", "'a b'"},
    {"DATE", "'0001-01-01'", "'0001-01-02'"},
    {"DATE", "'9999-12-30'", "'9999-12-31'"},
};

// A text field is as wide as its column in characters, whatever its
// character set takes for one (so that an edit stops where the column
// does), and holds that many characters of the widest kind.
inline void CheckCharacterSizes(ExactValues& Values) {
    const std::string table = Values.NewTable(
        "ID INTEGER NOT NULL PRIMARY KEY, U VARCHAR(4) CHARACTER SET UTF8, C CHAR(2) CHARACTER SET UTF8, "
        "F VARCHAR(5) CHARACTER SET UNICODE_FSS, W VARCHAR(6) CHARACTER SET ASCII, N VARCHAR(7)");
    Values.Run("INSERT INTO " + table + " (ID, U, C, F, W, N) VALUES (1, 'a', 'b', 'c', 'd', 'e')");
    TDsQuery query(nullptr);
    Values.Prepare(query, wmWhereKeyOnly, "SELECT ID, U, C, F, W, N FROM " + table);
    query.Open();
    for (const auto& [name, size] : std::vector<std::pair<std::string, int>>{
             {"U", 4}, {"C", 2}, {"F", 5}, {"W", 6}, {"N", 7}})
        EXPECT_EQ(query.FieldByName(name)->GetSize(), size) << name;
    query.Edit();
    query.FieldByName("U")->SetAsString("😀😁😂🤣");
    query.FieldByName("F")->SetAsString("çãõéí");
    query.FieldByName("W")->SetAsString("abcdef");
    query.Post();
    query.Close();
    EXPECT_EQ(Values.Plain("SELECT U || F || W FROM " + table), "😀😁😂🤣çãõéíabcdef");
}

// Every check of a dataset, with the key alone and with every column in the
// WHERE clause; Connection is connected.
inline void CheckDataset(TDsConnection& Connection, const std::string& Prefix) {
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "where all" : "where key only");
        ExactValues values(Connection, Prefix + (where == wmWhereAll ? "_A" : "_K"));
        values.CheckUntouched(Untouched, where);
        values.CheckTyped(Typed, where);
        values.CheckKeys(Keys, where);
        values.CheckKeys(LiteralKeys, where);
        values.CheckFoundByKey(Keys, where);
        values.CheckFullTexts("VARCHAR(4) CHARACTER SET UTF8", "CHAR(2) CHARACTER SET UTF8", where);
        values.CheckServerMadeColumn("COMPUTED BY (CHAR_LENGTH(N))", where, true);
        if (where == wmWhereKeyOnly) {
            values.CheckZeroByteRefused("VARCHAR(10)");
            CheckCharacterSizes(values);
            values.CheckAllOrNothing(Connection.GetTransactIsolationLevel());
        }
    }
}

// A scaled value reads with every digit from the cached reader a statement
// gives by default and from the forward-only one; SetBigDecimal keeps the
// column's own scale.
inline void CheckReadersAndParameters(TDsConnection& Connection, const std::string& Prefix) {
    ExactValues values(Connection, Prefix);
    const std::string table = values.NewTable(
        "ID INTEGER NOT NULL PRIMARY KEY, N184 NUMERIC(18,4), N186 NUMERIC(18,6), N92 NUMERIC(9,2)");
    const IDsConnectionPtr& connection = Connection.GetDbcConnection();
    auto insert = connection->PrepareStatement("INSERT INTO " + table +
                                               " (ID, N184, N186, N92) VALUES (?, ?, ?, ?)");
    struct Row {
        long double N184, N186;
        double N92;
        const char *Text184, *Text186;
    };
    const Row rows[] = {
        {12345678901234.5678L, 1.234567L, 1234567.89, "12345678901234.5678", "1.234567"},
        {-922337203685477.5807L, -0.000001L, -0.01, "-922337203685477.5807", "-0.000001"},
        {0.0001L, 123456789012.345678L, 0.5, "0.0001", "123456789012.345678"},
        // Stored with the column's scale: the fraction's zeros are dropped.
        {12.5L, 0.0L, -10.0, "12.5", "0"},
        {-90.1L, 100.0L, 1000000.1, "-90.1", "100"},
    };
    int32_t id = 0;
    for (const Row& row : rows) {
        insert->SetInt(1, ++id);
        insert->SetBigDecimal(2, row.N184);
        insert->SetBigDecimal(3, row.N186);
        insert->SetDouble(4, row.N92);
        EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1) << row.Text184;
    }
    insert->Close();
    const std::string select = "SELECT N184, N186, N92 FROM " + table + " ORDER BY ID";
    for (const bool forwardOnly : {false, true}) {
        SCOPED_TRACE(forwardOnly ? "forward-only reader" : "default reader");
        IDsStatementPtr statement = connection->CreateStatement();
        if (forwardOnly) statement->SetResultSetType(rtForwardOnly);
        IDsResultSetPtr read = statement->ExecuteQuery(select);
        for (const Row& row : rows) {
            ASSERT_TRUE(read->Next());
            EXPECT_EQ(read->GetString(1), row.Text184);
            EXPECT_EQ(read->GetString(2), row.Text186);
            EXPECT_EQ(read->GetDouble(3), row.N92);
            EXPECT_EQ(read->GetBigDecimal(1), row.N184);
            EXPECT_EQ(read->GetBigDecimal(2), row.N186);
        }
        read->Close();
        statement->Close();
    }
}

}  // namespace fbexact
