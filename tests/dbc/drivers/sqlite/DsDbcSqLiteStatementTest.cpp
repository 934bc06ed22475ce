// Statements, typed reads, prepared statements and posting changes back
// through the resolver, on a real database file.
#include <cmath>

#include <gtest/gtest.h>

#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/DsDbcResultSet.h"
#include "dbc/drivers/sqlite/SqLiteTestSupport.h"
#include "rtl/DateUtils.h"

namespace {

class SqLiteStatementTest : public SqLiteFileTest {
protected:
    void SetUp() override {
        SqLiteFileTest::SetUp();
        Connect();
        Run("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL,"
            " score NUMERIC(10,2), born DATE, wake TIME, seen DATETIME, active BOOLEAN,"
            " photo BLOB, note TEXT, city VARCHAR(20) DEFAULT 'Recife')");
    }
};

TEST_F(SqLiteStatementTest, ReadsColumnsByTheirDeclaredTypes) {
    Run("INSERT INTO people (id, name, score, born, wake, seen, active, note) VALUES"
        " (7, 'Ana', 12.5, '2001-02-03', '04:05:06', '2001-02-03 04:05:06', 'Y', 'n')");
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery(
        "SELECT id, name, score, born, wake, seen, active, photo, note, 1 + 1 FROM people");
    IDsResultSetMetadataPtr columns = rows->GetMetadata();
    const TDsSQLType expected[] = {stInteger,  stString,  stDouble,       stDate,
                                   stTime,     stTimestamp, stBoolean,    stBinaryStream,
                                   stAsciiStream, stString};
    ASSERT_EQ(columns->GetColumnCount(), 10);
    for (int32_t i = 1; i <= 10; ++i) EXPECT_EQ(columns->GetColumnType(i), expected[i - 1]) << i;
    EXPECT_EQ(columns->GetPrecision(2), 20);
    EXPECT_EQ(columns->GetScale(3), 2);

    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetInt(1), 7);
    EXPECT_EQ(rows->GetString(2), "Ana");
    EXPECT_DOUBLE_EQ(rows->GetDouble(3), 12.5);
    EXPECT_EQ(rows->GetDate(4), EncodeDate(2001, 2, 3));
    EXPECT_NEAR(rows->GetTime(5), EncodeTime(4, 5, 6, 0), 1e-9);
    EXPECT_NEAR(rows->GetTimestamp(6), EncodeDate(2001, 2, 3) + EncodeTime(4, 5, 6, 0), 1e-9);
    EXPECT_TRUE(rows->GetBoolean(7));
    EXPECT_TRUE(rows->IsNull(8));
    EXPECT_EQ(rows->GetString(10), "2");
    EXPECT_FALSE(rows->Next());
}

TEST_F(SqLiteStatementTest, TheZeroDateReadsAsNull) {
    Run("INSERT INTO people (name, born) VALUES ('Zé', '1899-12-30')");
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery("SELECT born FROM people");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetDate(1), 0);
    EXPECT_TRUE(rows->WasNull());
}

TEST_F(SqLiteStatementTest, AnEmptyResultStillDescribesItsColumns) {
    IDsResultSetPtr rows =
        Connection->CreateStatement()->ExecuteQuery("SELECT id, name FROM people WHERE id = 1");
    EXPECT_EQ(rows->GetMetadata()->GetColumnCount(), 2);
    EXPECT_EQ(rows->GetMetadata()->GetColumnLabel(2), "name");
    EXPECT_FALSE(rows->Next());
}

TEST_F(SqLiteStatementTest, ExecuteTellsRowsFromUpdateCounts) {
    Run("INSERT INTO people (name) VALUES ('a')");
    Run("INSERT INTO people (name) VALUES ('b')");
    IDsStatementPtr statement = Connection->CreateStatement();
    EXPECT_FALSE(statement->Execute("UPDATE people SET score = 1"));
    EXPECT_EQ(statement->GetUpdateCount(), 2);
    EXPECT_TRUE(statement->Execute("SELECT name FROM people WHERE id = 99"));
    ASSERT_TRUE(statement->GetResultSet());
    EXPECT_FALSE(statement->GetResultSet()->Next());
    EXPECT_EQ(statement->ExecuteUpdate("DELETE FROM people"), 2);
}

TEST_F(SqLiteStatementTest, BadSqlRaisesAndLeavesTheConnectionUsable) {
    IDsStatementPtr statement = Connection->CreateStatement();
    EXPECT_THROW(statement->ExecuteQuery("SELEC nothing"), EDsSQLException);
    EXPECT_THROW(statement->Execute("SELECT * FROM nowhere"), EDsSQLException);
    // A failing step releases its VM: the file can still be closed and
    // written.
    EXPECT_THROW(statement->ExecuteQuery("SELECT abs(-9223372036854775807-1)"), EDsSQLException);
    EXPECT_EQ(statement->ExecuteUpdate("INSERT INTO people (name) VALUES ('x')"), 1);
}

TEST_F(SqLiteStatementTest, MaxRowsLimitsTheRowsRead) {
    for (int i = 0; i < 5; ++i) Run("INSERT INTO people (name) VALUES ('n')");
    IDsStatementPtr statement = Connection->CreateStatement();
    statement->SetMaxRows(2);
    IDsResultSetPtr rows = statement->ExecuteQuery("SELECT id FROM people");
    int count = 0;
    while (rows->Next()) ++count;
    EXPECT_EQ(count, 2);
}

TEST_F(SqLiteStatementTest, PreparedParametersBecomeEscapedLiterals) {
    IDsPreparedStatementPtr insert = Connection->PrepareStatement(
        "INSERT INTO people (name, score, born, wake, seen, active, photo, note)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    const std::string bytes("a\0%'b", 5);
    TDsAbstractBlob photo(bytes.data(), static_cast<int32_t>(bytes.size()));
    insert->SetString(1, "O'Hara'); DROP TABLE people; --");
    insert->SetDouble(2, 3.25);
    insert->SetDate(3, EncodeDate(1999, 12, 31));
    insert->SetTime(4, EncodeTime(23, 59, 58, 0));
    insert->SetTimestamp(5, EncodeDate(2000, 1, 2) + EncodeTime(3, 4, 5, 0));
    insert->SetBoolean(6, true);
    insert->SetBlob(7, stBinaryStream, std::make_shared<TDsAbstractBlob>(bytes.data(), 5));
    insert->SetNull(8, stAsciiStream);
    EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1);

    EXPECT_EQ(Scalar("SELECT name || '|' || score || '|' || born || '|' || wake || '|' || seen"
                     " || '|' || active FROM people"),
              "O'Hara'); DROP TABLE people; --|3.25|1999-12-31|23:59:58|2000-01-02 03:04:05|Y");
    // Stored as text, read back decoded.
    EXPECT_EQ(Scalar("SELECT photo || '' FROM people"), "a%0%%'b");
    EXPECT_EQ(Scalar("SELECT note IS NULL FROM people"), "1");

    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery("SELECT photo FROM people");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetBlob(1)->GetString(), bytes);
    std::unique_ptr<TStream> stream = rows->GetBinaryStream(1);
    ASSERT_TRUE(stream);
    std::string read(static_cast<size_t>(stream->GetSize()), '\0');
    stream->Read(read.data(), stream->GetSize());
    EXPECT_EQ(read, bytes);
}

TEST_F(SqLiteStatementTest, PreparedQueryReadsWithParameters) {
    Run("INSERT INTO people (name) VALUES ('Ana')");
    Run("INSERT INTO people (name) VALUES ('Bia')");
    IDsPreparedStatementPtr query =
        Connection->PrepareStatement("SELECT id FROM people WHERE name = ?");
    query->SetString(1, "Bia");
    IDsResultSetPtr rows = query->ExecuteQueryPrepared();
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetInt(1), 2);

    IDsPreparedStatementPtr missing =
        Connection->PrepareStatement("SELECT id FROM people WHERE name = ? AND id = ?");
    missing->SetString(1, "Bia");
    try {
        missing->ExecuteQueryPrepared();
        FAIL();
    } catch (const EDsSQLException& e) {
        EXPECT_STREQ(e.what(), "Input parameter count is less then expected");
    }
}

class SqLiteResolverTest : public SqLiteStatementTest {
protected:
    IDsResultSetPtr Updatable(const std::string& SQL) {
        IDsStatementPtr statement = Connection->CreateStatement();
        statement->SetResultSetConcurrency(rcUpdatable);
        return statement->ExecuteQuery(SQL);
    }
};

TEST_F(SqLiteResolverTest, AnInsertedRowGetsItsNewRowIdAndTheDefaults) {
    Run("INSERT INTO people (id, name) VALUES (40, 'old')");
    IDsResultSetPtr rows = Updatable("SELECT id, name, city FROM people");
    rows->MoveToInsertRow();
    rows->UpdateString(2, "Nova");
    rows->InsertRow();
    EXPECT_EQ(rows->GetInt(1), 41);
    EXPECT_EQ(Scalar("SELECT name || '/' || city FROM people WHERE id = 41"), "Nova/Recife");

    // A key given by the caller is kept.
    rows->MoveToInsertRow();
    rows->UpdateInt(1, 100);
    rows->UpdateString(2, "Cem");
    rows->InsertRow();
    EXPECT_EQ(rows->GetInt(1), 100);
    EXPECT_EQ(Scalar("SELECT name FROM people WHERE id = 100"), "Cem");
}

TEST_F(SqLiteResolverTest, UpdatesAndDeletesReachTheFile) {
    Run("INSERT INTO people (id, name) VALUES (1, 'Ana')");
    Run("INSERT INTO people (id, name) VALUES (2, 'Bia')");
    IDsResultSetPtr rows = Updatable("SELECT id, name FROM people ORDER BY id");
    ASSERT_TRUE(rows->Next());
    rows->UpdateString(2, "D'Ávila");
    rows->UpdateRow();
    ASSERT_TRUE(rows->Next());
    rows->DeleteRow();
    EXPECT_EQ(Scalar("SELECT group_concat(name) FROM people"), "D'Ávila");
}

}  // namespace
