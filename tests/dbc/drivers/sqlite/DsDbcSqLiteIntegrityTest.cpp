// Changes posted through the SQLite driver land in the right row of the
// right table with the values as written, or fail loudly.
#include "dbc/DsMessages.h"
#include "dbc/drivers/sqlite/SqLiteTestSupport.h"
#include "support/ErrorText.h"
#include "rtl/DateUtils.h"

namespace {

class SqLiteIntegrity : public SqLiteFileTest {
protected:
    void SetUp() override {
        SqLiteFileTest::SetUp();
        Connect();
    }

    IDsResultSetPtr Updatable(const std::string& SQL) {
        IDsStatementPtr statement = Connection->CreateStatement();
        statement->SetResultSetConcurrency(rcUpdatable);
        return statement->ExecuteQuery(SQL);
    }

};

}  // namespace

TEST_F(SqLiteIntegrity, AnUpdateLandsInTheTableTheQueryNames) {
    Run("CREATE TABLE tAx (id integer PRIMARY KEY, name varchar(60))");
    Run("CREATE TABLE t_x (id integer PRIMARY KEY, name varchar(60))");
    Run("INSERT INTO tAx VALUES (1, 'other')");
    Run("INSERT INTO t_x VALUES (1, 'mine')");
    for (const char* sql : {"SELECT id, name FROM t_x", "SELECT * FROM t_x"}) {
        SCOPED_TRACE(sql);
        IDsResultSetPtr rows = Updatable(sql);
        EXPECT_EQ(rows->GetMetadata()->GetColumnCount(), 2);
        ASSERT_TRUE(rows->Next());
        EXPECT_EQ(rows->GetMetadata()->GetTableName(2), "t_x");
        rows->UpdateString(2, std::string("changed by ") + sql);
        rows->UpdateRow();
        EXPECT_EQ(Scalar("SELECT name FROM t_x"), std::string("changed by ") + sql);
        EXPECT_EQ(Scalar("SELECT name FROM tAx"), "other");
    }
}

// Without a key every column finds the row. A row found changes; a row not
// found (gone, or a value the file keeps with more digits than it gives)
// makes the change fail and the row show its old values.
TEST_F(SqLiteIntegrity, ARowWithoutKeyIsFoundByItsValuesOrTheChangeFails) {
    Run("CREATE TABLE nokey (r real, t timestamp, d time, name varchar(20))");
    Run("INSERT INTO nokey VALUES (2.5, '2024-05-06 07:08:09.678', '13:45:07.500', 'before')");
    IDsResultSetPtr rows = Updatable("SELECT r, t, d, name FROM nokey");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", rows->GetTimestamp(2)), "07:08:09.678");
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", rows->GetTime(3)), "13:45:07.500");
    rows->UpdateString(4, "after");
    EXPECT_NO_THROW(rows->UpdateRow());
    EXPECT_EQ(Scalar("SELECT name FROM nokey"), "after");

    Run("UPDATE nokey SET name = 'by another user'");
    rows->UpdateString(4, "lost");
    EXPECT_EQ(ErrorOf([&] { rows->UpdateRow(); }), SRowNotFoundForUpdate);
    EXPECT_EQ(rows->GetString(4), "after");
    EXPECT_EQ(ErrorOf([&] { rows->DeleteRow(); }), SRowNotFoundForDelete);
    EXPECT_EQ(Scalar("SELECT name FROM nokey"), "by another user");
}
