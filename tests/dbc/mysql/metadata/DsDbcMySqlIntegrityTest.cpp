// Changes posted through updatable queries must land in the right row of the
// right table, with the values as they were written, or fail loudly.
#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsMessages.h"
#include "dbc/mysql/metadata/MetadataServerFixture.h"
#include "support/ErrorText.h"
#include "rtl/SysUtils.h"
#include "rtl/DateUtils.h"

#include <chrono>
#include <thread>

namespace {

class MySqlIntegrity : public MetadataServer {
protected:
    IDsCachedResultSetPtr Query(const std::string& SQL,
                                std::initializer_list<std::string> Properties = {}) {
        TStringList info;
        for (const std::string& line : Properties) info.Add(line);
        Statement = Connection->CreateStatementWithParams(&info);
        Statement->SetResultSetConcurrency(rcUpdatable);
        auto rows = std::dynamic_pointer_cast<IDsCachedResultSet>(Statement->ExecuteQuery(SQL));
        if (!rows) throw std::runtime_error("not a cached result set: " + SQL);
        return rows;
    }


    void TearDown() override {
        if (Statement) Statement->Close();
    }

    IDsStatementPtr Statement;
};

}  // namespace

// "_" in a table name is a wildcard to the catalogue lookup; the columns of a
// table whose name it also matches must not be taken for the table's own.
TEST_F(MySqlIntegrity, AnUpdateLandsInTheTableTheQueryNames) {
    Run("DROP TABLE IF EXISTS meta_tAx");
    Run("DROP TABLE IF EXISTS meta_t_x");
    Run("CREATE TABLE meta_tAx (id int PRIMARY KEY, name varchar(60))");
    Run("CREATE TABLE meta_t_x (id int PRIMARY KEY, name varchar(60))");
    Run("INSERT INTO meta_tAx VALUES (1, 'other')");
    Run("INSERT INTO meta_t_x VALUES (1, 'mine')");

    for (const char* sql : {"SELECT id, name FROM meta_t_x", "SELECT * FROM meta_t_x"}) {
        SCOPED_TRACE(sql);
        IDsCachedResultSetPtr rows = Query(sql);
        EXPECT_EQ(rows->GetMetadata()->GetColumnCount(), 2);
        ASSERT_TRUE(rows->First());
        EXPECT_EQ(rows->GetMetadata()->GetTableName(2), "meta_t_x");
        rows->UpdateString(2, std::string("changed by ") + sql);
        rows->UpdateRow();
        EXPECT_EQ(Row("SELECT name FROM meta_t_x"), std::vector<std::string>{std::string("changed by ") + sql});
        EXPECT_EQ(Row("SELECT name FROM meta_tAx"), std::vector<std::string>{"other"});
        Statement->Close();
    }
}

// A row changed or deleted since it was read is not there to update: the
// change is refused and the row shows what it showed before.
TEST_F(MySqlIntegrity, AChangeToARowThatIsGoneRaisesAndRestoresTheRow) {
    Run("DROP TABLE IF EXISTS meta_gone");
    Run("CREATE TABLE meta_gone (id int PRIMARY KEY, name varchar(20))");
    Run("INSERT INTO meta_gone VALUES (1, 'one'), (2, 'two')");
    IDsCachedResultSetPtr rows = Query("SELECT id, name FROM meta_gone ORDER BY id");
    Run("DELETE FROM meta_gone");

    ASSERT_TRUE(rows->First());
    rows->UpdateString(2, "uno");
    EXPECT_EQ(ErrorOf([&] { rows->UpdateRow(); }), SRowNotFoundForUpdate);
    EXPECT_EQ(rows->GetString(2), "one");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(ErrorOf([&] { rows->DeleteRow(); }), SRowNotFoundForDelete);
    EXPECT_EQ(rows->GetString(2), "two");
}

// The server counts the rows an UPDATE changed: a row whose new value the
// server stores as the old one is still found.
TEST_F(MySqlIntegrity, AnUpdateTheServerStoresUnchangedIsNoError) {
    Run("DROP TABLE IF EXISTS meta_same");
    Run("CREATE TABLE meta_same (id int PRIMARY KEY, price decimal(10,2))");
    Run("INSERT INTO meta_same VALUES (1, 1.50)");
    IDsCachedResultSetPtr rows = Query("SELECT id, price FROM meta_same", {"ValidateUpdateCount=true"});
    ASSERT_TRUE(rows->First());
    rows->UpdateDouble(2, 1.501);
    EXPECT_NO_THROW(rows->UpdateRow());
    EXPECT_EQ(Row("SELECT price FROM meta_same"), std::vector<std::string>{"1.50"});
}

// Without a key every column finds the row: a double and a time with
// milliseconds must be written back exactly for it to be found.
TEST_F(MySqlIntegrity, ARowWithoutKeyIsFoundByItsExactValues) {
    Run("DROP TABLE IF EXISTS meta_nokey");
    Run("CREATE TABLE meta_nokey (x double, t datetime(3), d time(1), name varchar(20))");
    Run("INSERT INTO meta_nokey VALUES (0.4277977166068502, '2024-05-06 07:08:09.678', "
        "'13:45:07.5', 'before')");
    IDsCachedResultSetPtr rows = Query("SELECT x, t, d, name FROM meta_nokey");
    ASSERT_TRUE(rows->First());
    EXPECT_EQ(rows->GetDouble(1), 0.4277977166068502);
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", rows->GetTimestamp(2)), "07:08:09.678");
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", rows->GetTime(3)), "13:45:07.500");
    rows->UpdateString(4, "after");
    EXPECT_NO_THROW(rows->UpdateRow());
    EXPECT_EQ(Row("SELECT name FROM meta_nokey"), std::vector<std::string>{"after"});

    // A double parameter survives the trip into the table.
    IDsPreparedStatementPtr insert = Connection->PrepareStatement("UPDATE meta_nokey SET x = ?");
    insert->SetDouble(1, 0.1 + 0.2);
    insert->ExecuteUpdatePrepared();
    IDsResultSetPtr read = Connection->CreateStatement()->ExecuteQuery("SELECT x FROM meta_nokey");
    ASSERT_TRUE(read->Next());
    EXPECT_EQ(read->GetDouble(1), 0.1 + 0.2);
}

// A deadlock makes the server roll the victim's whole transaction back; its
// later Commit must not report the lost change as stored.
TEST_F(MySqlIntegrity, ACommitAfterTheServerRolledBackRaises) {
    Run("DROP TABLE IF EXISTS meta_locks");
    Run("CREATE TABLE meta_locks (id int PRIMARY KEY, v int) ENGINE=InnoDB");
    Run("INSERT INTO meta_locks VALUES (1, 0), (2, 0)");
    IDsConnectionPtr first = Connect(), second = Connect();
    for (const IDsConnectionPtr& c : {first, second}) c->SetAutoCommit(false);
    first->CreateStatement()->ExecuteUpdate("UPDATE meta_locks SET v = 1 WHERE id = 1");
    second->CreateStatement()->ExecuteUpdate("UPDATE meta_locks SET v = 2 WHERE id = 2");

    // The second waits for the first's row, then the first for the second's.
    std::string secondError = "no error";
    std::thread waiting([&] {
        secondError = ErrorOf(
            [&] { second->CreateStatement()->ExecuteUpdate("UPDATE meta_locks SET v = 2 WHERE id = 1"); });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string firstError = ErrorOf(
        [&] { first->CreateStatement()->ExecuteUpdate("UPDATE meta_locks SET v = 1 WHERE id = 2"); });
    waiting.join();

    const bool firstLost = firstError != "no error";
    ASSERT_NE(firstLost, secondError != "no error") << firstError << " / " << secondError;
    IDsConnectionPtr victim = firstLost ? first : second;
    IDsConnectionPtr winner = firstLost ? second : first;
    EXPECT_EQ(ErrorOf([&] { victim->Commit(); }), STransactionRolledBack);
    winner->Commit();
    EXPECT_EQ(Row("SELECT COUNT(*) FROM meta_locks WHERE v = " + std::string(firstLost ? "2" : "1")),
              std::vector<std::string>{"2"});

    // The next transaction of the victim commits as usual.
    victim->CreateStatement()->ExecuteUpdate("UPDATE meta_locks SET v = 3 WHERE id = 1");
    EXPECT_NO_THROW(victim->Commit());
    EXPECT_EQ(Row("SELECT v FROM meta_locks WHERE id = 1"), std::vector<std::string>{"3"});
}

// The "codepage" property names a character set, nothing more.
TEST_F(MySqlIntegrity, TheCodepageMustBeACharacterSet) {
    Run("DROP TABLE IF EXISTS meta_inj");
    Run("CREATE TABLE meta_inj (id int)");
    TStringList info;
    info.Add("username=" + TestServer().User);
    info.Add("password=" + TestServer().Password);
    info.Add("codepage=latin1; DROP TABLE meta_inj");
    EXPECT_EQ(ErrorOf([&] { DriverManager()->GetConnectionWithParams(TestServer().Url, &info); }),
              "Unknown character set: latin1; DROP TABLE meta_inj");
    EXPECT_EQ(Row("SELECT COUNT(*) FROM meta_inj"), std::vector<std::string>{"0"});
    IDsConnectionPtr latin = Connect("codepage=LATIN1");
    EXPECT_EQ(latin->CreateStatement()->ExecuteQuery("SELECT @@character_set_client")->Next(), true);
}

// BIGINT UNSIGNED reaches 2^64 - 1: the values keep every digit on reading
// and in a WHERE clause that names them.
TEST_F(MySqlIntegrity, UnsignedBigintValuesAreKept) {
    Run("DROP TABLE IF EXISTS meta_big");
    Run("CREATE TABLE meta_big (id bigint unsigned, name varchar(20))");
    Run("INSERT INTO meta_big VALUES (18446744073709551615, 'max'), (9223372036854775808, 'half')");
    IDsCachedResultSetPtr rows = Query("SELECT id, name FROM meta_big ORDER BY id", {"where=all"});
    ASSERT_TRUE(rows->First());
    EXPECT_EQ(rows->GetString(1), "9223372036854775808");
    EXPECT_EQ(rows->GetBigDecimal(1), 9223372036854775808.0L);
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetString(1), "18446744073709551615");
    EXPECT_EQ(rows->GetBigDecimal(1), 18446744073709551615.0L);
    rows->UpdateString(2, "top");
    EXPECT_NO_THROW(rows->UpdateRow());
    EXPECT_EQ(Row("SELECT name FROM meta_big WHERE id = 18446744073709551615"),
              std::vector<std::string>{"top"});
    EXPECT_EQ(Row("SELECT name FROM meta_big WHERE id = 9223372036854775808"),
              std::vector<std::string>{"half"});
}
