// Values at the edges of their types through a dataset on our own ASA
// client library: an edit of another column reaches exactly its row and
// leaves the value as the database file holds it, also when the post
// writes every column.
#include "AsaTestSupport.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "components/ExactValueChecks.h"
#include "dbc/drivers/DsRegisterDrivers.h"

namespace {

class AsaExactValues : public AsaFileTest, public ::testing::WithParamInterface<TDsWhereMode> {
protected:
    void SetUp() override {
        AsaFileTest::SetUp();
        DsRegisterDrivers();
        Component = std::make_unique<TDsConnection>(nullptr);
        Component->SetProtocol("ASA9");
        Component->SetDatabase(File);
        Component->SetUser("dba");
        Component->SetPassword("sql");
        Component->Connect();
        Values = std::make_unique<ExactValues>(*Component);
    }
    void TearDown() override {
        Values.reset();
        Component->Disconnect();
        Component.reset();
        AsaFileTest::TearDown();
    }
    // The first value SQL finds in the database file, with its storage
    // class, read past the library.
    std::string Stored(const std::string& SQL) {
        standin::Database db;
        db.Open(File);
        const standin::Outcome o = db.Execute(SQL);
        return o.rows.rows.empty() ? "<no row>" : o.rows.rows[0][0].AsText();
    }
    std::unique_ptr<TDsConnection> Component;
    std::unique_ptr<ExactValues> Values;
};

// Texts were fetched into as many bytes as the column has characters (wide
// characters and texts longer than their column came cut), decimals of more
// digits than a double holds came rounded, both were written back so, and
// no column could find its row by every column's value.
TEST_P(AsaExactValues, AnEditOfAnotherColumnKeepsTheValue) {
    const struct {
        const char* Type;
        const char* Literal;
    } cases[] = {
        {"BIGINT", "9223372036854775807"},
        {"BIGINT", "-9223372036854775808"},
        {"NUMERIC(38,0)", "1e30"},
        {"NUMERIC(38,0)", "-9223372036854775808"},
        {"NUMERIC(38,0)", "9007199254740993"},
        {"NUMERIC(38,10)", "12345.25"},
        {"NUMERIC(30,2)", "0.1"},
        {"DOUBLE", "9e999"},
        {"DOUBLE", "-9e999"},
        {"DATE", "'0001-01-01'"},
        {"DATE", "'9999-12-31'"},
        {"TIMESTAMP", "'9999-12-31 23:59:59.999'"},
        {"TIME", "'23:59:59.999'"},
        {"TIME", "'08:30:00'"},
        {"VARCHAR(10)", "'a😀b'"},
        {"VARCHAR(4)", "'😀😀😀😀'"},
        {"CHAR(2)", "'😀é'"},
        {"VARCHAR(4)", "'abcdefgh'"},
        {"CHAR(5)", "'ab   '"},
        {"VARCHAR(10)", "CAST(x'610062' AS TEXT)"},
    };
    for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Type) + " " + c.Literal + (update == umUpdateAll ? " all" : ""));
            const std::string table = Values->NewTable(
                std::string("ID INTEGER NOT NULL PRIMARY KEY, V ") + c.Type + ", N VARCHAR(10)");
            for (const char* id : {"1", "2"})
                Values->Run("INSERT INTO " + table + " (ID, V, N) VALUES (" + id + ", " + c.Literal + ", 'a')");
            const std::string value = "SELECT typeof(V) || ':' || hex(V) FROM " + table + " WHERE ID = 1";
            const std::string before = Stored(value);
            TDsQuery query(nullptr);
            Values->Prepare(query, GetParam(), "SELECT ID, V, N FROM " + table + " ORDER BY ID");
            query.SetUpdateMode(update);
            query.Open();
            query.Edit();
            query.FieldByName("N")->SetAsString("b");
            EXPECT_NO_THROW(query.Post());
            query.Close();
            EXPECT_EQ(Stored(value), before);
            EXPECT_EQ(Stored("SELECT group_concat(N, ',') FROM (SELECT N FROM " + table + " ORDER BY ID)"), "b,a");
        }
    }
}

TEST_P(AsaExactValues, AnEditFindsItsRowByTheExactKey) {
    Values->CheckKeys({{"BIGINT", "9223372036854775806", "9223372036854775807"},
                       {"BIGINT", "-9223372036854775808", "-9223372036854775807"},
                       {"NUMERIC(38,0)", "1e30", "2e30"},
                       {"NUMERIC(38,0)", "9223372036854775806", "9223372036854775807"},
                       {"CHAR(5)", "'ab'", "'ab '"}},
                      GetParam());
}

INSTANTIATE_TEST_SUITE_P(WhereModes, AsaExactValues,
                         ::testing::Values(wmWhereKeyOnly, wmWhereAll), WhereModeName);

}  // namespace
