// Fields and parameters at the edges of their types on the MariaDB server:
// a value read as a narrower type than it holds raises rather than coming
// out as another number, and a parameter reaches the server as the number
// it was given or not at all. The tables are ds20_*.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DsServerSupport.h"
#include "db/DB.h"

namespace {

class DsFieldEdgesServer : public ::testing::Test {
protected:
    void SetUp() override { Connection = MakeServerConnection(); }
    std::unique_ptr<TDsConnection> Connection;
};

struct TWholeReadCase {
    const char* Column;
    const char* Stored;
    std::optional<int32_t> AsInteger;   // none: raises
    std::optional<int64_t> AsLargeInt;  // none: raises
};

// Every case is a row of its own; its column holds Stored, the others null.
const std::vector<TWholeReadCase> WholeReads = {
    {"B", "2147483647", 2147483647, 2147483647},
    {"B", "2147483648", std::nullopt, 2147483648},
    {"B", "-2147483649", std::nullopt, -2147483649},
    {"B", "9223372036854775807", std::nullopt, INT64_MAX},
    {"B", "-9223372036854775808", std::nullopt, INT64_MIN},
    {"U", "18446744073709551615", std::nullopt, std::nullopt},
    {"U", "9223372036854775808", std::nullopt, std::nullopt},
    {"U", "9223372036854775807", std::nullopt, INT64_MAX},
    {"U", "9007199254740993", std::nullopt, 9007199254740993},
    {"U", "4294967295", std::nullopt, 4294967295},
    {"D", "99999999999999999999999999999999999.999999999999999999999999999999", std::nullopt, std::nullopt},
    {"D", "-99999999999999999999999999999999999.999999999999999999999999999999", std::nullopt, std::nullopt},
    {"D", "-9223372036854775808.4", std::nullopt, INT64_MIN},
    {"D", "-9223372036854775808.5", std::nullopt, std::nullopt},
    {"D", "922337203685477.5808", std::nullopt, 922337203685478},
    {"D", "2147483647.4999", 2147483647, 2147483647},
    {"D", "2147483647.5", std::nullopt, 2147483648},
    {"D", "-2.5", -3, -3},
    {"F", "1.7976931348623157e308", std::nullopt, std::nullopt},
    {"F", "-1e19", std::nullopt, std::nullopt},
    {"F", "-2147483648.4", INT32_MIN, -2147483648},
    {"F", "2.5", 3, 3},
};

// A BIGINT, a BIGINT UNSIGNED, a DECIMAL(65,30) and a DOUBLE read as an
// Integer or a LargeInt give the whole number they hold (a decimal rounded
// by its digits, halves away from zero) or raise where it lies beyond the
// type: they used to come out wrapped, or as the lowest LargeInt.
TEST_F(DsFieldEdgesServer, AWholeNumberBeyondTheTypeReadRaises) {
    RunSQL(*Connection, {"DROP TABLE IF EXISTS ds20_whole",
                         "CREATE TABLE ds20_whole (ID INT PRIMARY KEY, B BIGINT, U BIGINT UNSIGNED, "
                         "D DECIMAL(65,30), F DOUBLE)"});
    for (size_t i = 0; i < WholeReads.size(); ++i) {
        const std::string sql = "INSERT INTO ds20_whole (ID, " + std::string(WholeReads[i].Column) +
                                ") VALUES (" + std::to_string(i) + ", " + WholeReads[i].Stored + ")";
        RunSQL(*Connection, {sql.c_str()});
    }
    TDsQuery query(nullptr);
    query.SetConnection(Connection.get());
    query.GetSQL()->SetText("SELECT * FROM ds20_whole ORDER BY ID");
    query.Open();
    for (const TWholeReadCase& c : WholeReads) {
        SCOPED_TRACE(std::string(c.Column) + " = " + c.Stored);
        ASSERT_FALSE(query.GetEof());
        TField* field = query.FieldByName(c.Column);
        if (c.AsInteger)
            EXPECT_EQ(field->GetAsInteger(), *c.AsInteger);
        else
            EXPECT_THROW(field->GetAsInteger(), EDatabaseError);
        if (c.AsLargeInt)
            EXPECT_EQ(field->GetAsLargeInt(), *c.AsLargeInt);
        else
            EXPECT_THROW(field->GetAsLargeInt(), EDatabaseError);
        query.Next();
    }
}

}  // namespace
