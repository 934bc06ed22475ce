// Keys of types a dataset holds as the server's text (uuid, a time with
// its zone, bit strings) on the private PostgreSQL server: a row is found
// by such a key for an edit, a refresh and a delete; the key itself is
// given and changed as text, and a key the server makes for a new row is
// the one the row shows.
#include <gtest/gtest.h>

#include "components/DsDataset.h"
#include "components/ExactValueChecks.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/drivers/postgresql/PgTestConnection.h"
#include "support/ErrorText.h"

namespace {

struct TTextKeyCase {
    const char* Type;
    // Two keys as the server writes them, and a third as typed, with the
    // server's text of it.
    const char* First;
    const char* Second;
    const char* Typed;
    const char* Stored;
};

const TTextKeyCase Cases[] = {
    {"uuid", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a12",
     "B0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A13", "b0eebc99-9c0b-4ef8-bb6d-6bb9bd380a13"},
    {"timetz", "12:00:00.5+03", "12:00:00.5+02", "13:00+05:30", "13:00:00+05:30"},
    {"bit(4)", "1010", "0101", "1111", "1111"},
    {"varbit", "10", "100", "0", "0"},
};

class PgTextTypedKeys : public ::testing::TestWithParam<TDsWhereMode> {
protected:
    void SetUp() override {
        DsRegisterDrivers();
        Connection = std::make_unique<TDsConnection>(nullptr);
        PointAtPgTestServer(*Connection);
        Connection->Connect();
        Values = std::make_unique<ExactValues>(
            *Connection, GetParam() == wmWhereAll ? "qv_text_key_all" : "qv_text_key_only");
    }
    void TearDown() override {
        Values.reset();
        Connection->Disconnect();
    }
    // The rows of Table as "key:name", in key order.
    std::string Stored(const std::string& Table) {
        return Values->Plain("SELECT string_agg(K::text || ':' || N, ',' ORDER BY K) FROM " + Table);
    }
    std::unique_ptr<TDsConnection> Connection;
    std::unique_ptr<ExactValues> Values;
};

// Two rows keyed by values of the type: one is edited (its name, then its
// key), refreshed and deleted, the other stays; a new row takes a key
// typed as text; also where the table has no key and the row is found by
// every column.
TEST_P(PgTextTypedKeys, ARowIsEditedRefreshedAndDeletedByItsKey) {
    for (const bool primary : {true, false}) {
        for (const TTextKeyCase& c : Cases) {
            SCOPED_TRACE(std::string(c.Type) + (primary ? " primary key" : " no key"));
            const std::string table = Values->NewTable(std::string("K ") + c.Type +
                                                       (primary ? " PRIMARY KEY" : "") + ", N varchar(10)");
            Values->Run("INSERT INTO " + table + " VALUES ('" + c.First + "', 'a'), ('" + c.Second + "', 'a')");
            const std::string first = std::string(c.First), second = std::string(c.Second);
            TDsQuery query(nullptr);
            Values->Prepare(query, GetParam(), "SELECT K, N FROM " + table);
            query.Open();
            ASSERT_TRUE(query.Locate("K", Variant(first), {}));
            query.Edit();
            query.FieldByName("N")->SetAsString("b");
            EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
            EXPECT_EQ(ErrorOf([&] { query.Refresh(); }), "no error");
            EXPECT_EQ(query.FieldByName("K")->GetAsString(), first);
            query.Edit();
            EXPECT_EQ(ErrorOf([&] { query.FieldByName("K")->SetAsString(c.Typed); }), "no error");
            EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
            EXPECT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE K = '" + c.Stored + "'"), "b");
            // The key as typed finds the row again.
            query.Edit();
            query.FieldByName("N")->SetAsString("c");
            EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
            EXPECT_EQ(ErrorOf([&] { query.Refresh(); }), "no error");
            EXPECT_EQ(query.FieldByName("N")->GetAsString(), "c");
            EXPECT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE K = '" + second + "'"), "a");
            EXPECT_EQ(ErrorOf([&] { query.Delete(); }), "no error");
            EXPECT_EQ(Values->Plain("SELECT COUNT(*) FROM " + table), "1");
            EXPECT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE K = '" + second + "'"), "a");
            query.Append();
            query.FieldByName("K")->SetAsString(c.First);
            query.FieldByName("N")->SetAsString("d");
            EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
            EXPECT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE K = '" + first + "'"), "d");
        }
    }
}

// A key the server makes for a new row (a default of a function of its
// own, other on each call) is the one stored, not another made for the
// row to show: the next edit of the row finds it.
TEST_P(PgTextTypedKeys, AKeyTheServerMakesIsTheOneTheNewRowShows) {
    const std::string table = Values->NewTable("K uuid PRIMARY KEY DEFAULT gen_random_uuid(), N varchar(10)");
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT K, N FROM " + table);
    query.Open();
    query.Append();
    query.FieldByName("N")->SetAsString("a");
    ASSERT_EQ(ErrorOf([&] { query.Post(); }), "no error");
    EXPECT_EQ(query.FieldByName("K")->GetAsString(), Values->Plain("SELECT K FROM " + table));
    query.Edit();
    query.FieldByName("N")->SetAsString("b");
    EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
    EXPECT_EQ(Values->Plain("SELECT N FROM " + table), "b");
}

INSTANTIATE_TEST_SUITE_P(WhereModes, PgTextTypedKeys, ::testing::Values(wmWhereKeyOnly, wmWhereAll),
                         WhereModeName);

}  // namespace
