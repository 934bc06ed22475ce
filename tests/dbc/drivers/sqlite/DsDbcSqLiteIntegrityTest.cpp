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

// A BLOB another program stored reads whole: zero bytes inside, and a percent
// sign that the driver's own escaped texts would read as an escape. Every
// getter gives the bytes, so does an updatable result set, and a change to
// another column of the row leaves them as stored.
TEST_F(SqLiteIntegrity, ABlobStoredByAnotherProgramReadsWhole) {
    Run("CREATE TABLE raw (id integer PRIMARY KEY, name varchar(20), data blob)");
    struct Case {
        const char* Hex;
        std::string Bytes;
    };
    const Case cases[] = {{"00410042", std::string("\0A\0B", 4)},
                          {"2530252541", "%0%%A"},
                          {"41FF00", std::string("A\xFF\0", 3)},
                          {"", ""}};
    for (size_t i = 0; i < std::size(cases); ++i)
        Run(Format("INSERT INTO raw VALUES (%d, 'row', X'%s')", int(i + 1), cases[i].Hex));

    IDsResultSetPtr plain =
        Connection->CreateStatement()->ExecuteQuery("SELECT id, name, data FROM raw ORDER BY id");
    IDsResultSetPtr updatable = Updatable("SELECT id, name, data FROM raw ORDER BY id");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Hex);
        ASSERT_TRUE(plain->Next());
        EXPECT_FALSE(plain->IsNull(3));
        EXPECT_EQ(plain->GetBlob(3)->GetString(), c.Bytes);
        EXPECT_EQ(plain->GetString(3), c.Bytes);
        EXPECT_EQ(plain->GetBytes(3), TByteDynArray(c.Bytes.begin(), c.Bytes.end()));
        auto stream = plain->GetBinaryStream(3);
        EXPECT_EQ(stream->GetSize(), static_cast<int64_t>(c.Bytes.size()));

        ASSERT_TRUE(updatable->Next());
        EXPECT_EQ(updatable->GetBlob(3)->GetString(), c.Bytes);
        updatable->UpdateString(2, "edited");
        updatable->UpdateRow();
        EXPECT_EQ(updatable->GetBlob(3)->GetString(), c.Bytes);
        const std::string id = updatable->GetString(1);
        EXPECT_EQ(Scalar("SELECT name FROM raw WHERE id = " + id), "edited");
        EXPECT_EQ(Scalar("SELECT hex(data) FROM raw WHERE id = " + id), c.Hex);
    }
}

// Times stored without seconds ("12:00", "2020-01-01 12:00", which SQLite's
// own date functions take) read as the hour and minute they name, where they
// read as midnight; an edit of another column of the row leaves their texts
// as stored.
TEST_F(SqLiteIntegrity, TimesWithoutSecondsReadAsTheirHourAndMinute) {
    Run("CREATE TABLE clock (id integer PRIMARY KEY, name varchar(20), t time, ts datetime)");
    struct Case {
        const char* Time;
        const char* Stamp;
        TDateTime TimeRead, StampRead;
    };
    const Case cases[] = {
        {"12:00", "2020-01-01 12:00", EncodeTime(12, 0, 0, 0), EncodeDateTime(2020, 1, 1, 12, 0, 0, 0)},
        {"23:59", "1899-12-29 06:30", EncodeTime(23, 59, 0, 0), EncodeDateTime(1899, 12, 29, 6, 30, 0, 0)},
        {"00:01", "0001-01-01 23:59", EncodeTime(0, 1, 0, 0), EncodeDateTime(1, 1, 1, 23, 59, 0, 0)},
        {"07:45", "9999-12-31 23:59", EncodeTime(7, 45, 0, 0), EncodeDateTime(9999, 12, 31, 23, 59, 0, 0)},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        Run(Format("INSERT INTO clock VALUES (%d, 'row', '%s', '%s')", int(i + 1), cases[i].Time, cases[i].Stamp));

    IDsResultSetPtr plain = Connection->CreateStatement()->ExecuteQuery("SELECT id, name, t, ts FROM clock ORDER BY id");
    IDsResultSetPtr updatable = Updatable("SELECT id, name, t, ts FROM clock ORDER BY id");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stamp);
        ASSERT_TRUE(plain->Next());
        EXPECT_EQ(plain->GetTime(3), c.TimeRead);
        EXPECT_EQ(plain->GetTimestamp(4), c.StampRead);
        EXPECT_FALSE(plain->WasNull());

        ASSERT_TRUE(updatable->Next());
        EXPECT_EQ(updatable->GetTime(3), c.TimeRead);
        EXPECT_EQ(updatable->GetTimestamp(4), c.StampRead);
        updatable->UpdateString(2, "edited");
        updatable->UpdateRow();
        const std::string id = updatable->GetString(1);
        EXPECT_EQ(Scalar("SELECT name || ',' || t || ',' || ts FROM clock WHERE id = " + id),
                  std::string("edited,") + c.Time + "," + c.Stamp);
    }
}

// A table made anew or altered through the connection is described as it
// is now: the columns a change writes are the table's present ones, not
// those the connection read before under the same name.
TEST_F(SqLiteIntegrity, AChangeAfterTheTableWasMadeAnewWritesItsPresentColumns) {
    const auto editSecond = [&](const std::string& Value) {
        IDsResultSetPtr rows = Updatable("SELECT * FROM remade");
        EXPECT_TRUE(rows->Next());
        const std::string name = rows->GetMetadata()->GetColumnName(2);
        rows->UpdateString(2, Value);
        rows->UpdateRow();
        return name;
    };
    Run("CREATE TABLE remade (id integer PRIMARY KEY, a varchar(10), b varchar(10))");
    Run("INSERT INTO remade VALUES (1, 'a1', 'b1')");
    EXPECT_EQ(editSecond("a2"), "a");
    EXPECT_EQ(Scalar("SELECT a || ',' || b FROM remade"), "a2,b1");

    Run("DROP TABLE remade");
    Run("CREATE TABLE remade (id integer PRIMARY KEY, b varchar(10), a varchar(10))");
    Run("INSERT INTO remade VALUES (1, 'b1', 'a1')");
    EXPECT_EQ(editSecond("b2"), "b");
    EXPECT_EQ(Scalar("SELECT a || ',' || b FROM remade"), "a1,b2");

    // Made again just as it was, then as it was first, then as it was.
    for (const char* columns :
         {"b varchar(10), a varchar(10)", "a varchar(10), b varchar(10)", "b varchar(10), a varchar(10)"}) {
        Run("DROP TABLE remade");
        Run(std::string("CREATE TABLE remade (id integer PRIMARY KEY, ") + columns + ")");
        Run("INSERT INTO remade (id, a, b) VALUES (1, 'a1', 'b1')");
        const std::string second(1, columns[0]);
        EXPECT_EQ(editSecond(second + "3"), second);
        EXPECT_EQ(Scalar("SELECT " + second + " FROM remade"), second + "3");
    }

    Run("ALTER TABLE remade RENAME COLUMN b TO c");
    EXPECT_EQ(editSecond("c3"), "c");
    EXPECT_EQ(Scalar("SELECT a || ',' || c FROM remade"), "a1,c3");
}

// Without an isolation level every statement is stored as it runs: a
// rollback out of auto-commit mode cannot undo them and says so, where it
// reported success before. In auto-commit mode there is nothing to undo.
TEST_F(SqLiteIntegrity, ARollbackWithoutALevelSaysTheChangesAreStored) {
    Run("CREATE TABLE kept (a integer)");
    Connection->SetAutoCommit(false);
    Run("INSERT INTO kept VALUES (1)");
    EXPECT_EQ(ErrorOf([&] { Connection->Rollback(); }), SNoTransactionToRollBack);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM kept"), "1");
    Connection->SetAutoCommit(true);
    EXPECT_EQ(ErrorOf([&] { Connection->Rollback(); }), "no error");
}
