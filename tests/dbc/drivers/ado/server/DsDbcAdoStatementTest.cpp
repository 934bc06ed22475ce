// The ADO statements, result set and resolver against MariaDB.
#include <cmath>

#include "AdoServerFixture.h"
#include "dbc/drivers/ado/DsDbcAdoStatement.h"
#include "rtl/DateUtils.h"

namespace {

using Strings = std::vector<std::string>;

// One statement runs all the cases in turn, so each call must also replace the result set and
// count left by the one before.
TEST_F(AdoServer, SelectsGoThroughARecordsetAndOtherTextsThroughExecute) {
    Run("INSERT INTO ado_items (name) VALUES ('a'), ('b')");
    IDsStatementPtr statement = Connection->CreateStatement();
    struct Case {
        const char* SQL;
        bool HasResultSet;
        int32_t UpdateCount;
    };
    // Leading blanks and lower case still count as a SELECT, but a text starting with "(" does
    // not. An update count of -1 goes with a result set, while 0 means a statement that ran and
    // touched no row.
    const Case cases[] = {
        {"  select name FROM ado_items", true, -1},
        {"(SELECT name FROM ado_items)", false, 2},   // rows of a non-SELECT text are not read
        {"UPDATE ado_items SET qty = 1", false, 2},
        {"UPDATE ado_items SET qty = 1 WHERE id < 0", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.SQL);
        EXPECT_EQ(statement->Execute(c.SQL), c.HasResultSet);
        EXPECT_EQ(statement->GetResultSet() != nullptr, c.HasResultSet);
        EXPECT_EQ(statement->GetUpdateCount(), c.UpdateCount);
    }
}

// Covers moving through several results by hand, and ExecuteQuery skipping a leading count by
// itself.
TEST_F(AdoServer, BatchesAreWalkedAndAQueryReadsOnPastCounts) {
    Run("INSERT INTO ado_items (name) VALUES ('a'), ('b')");
    IDsStatementPtr statement = Connection->CreateStatement();
    ASSERT_TRUE(statement->Execute("SELECT 1; SELECT name FROM ado_items ORDER BY id"));
    IDsResultSetPtr first = statement->GetResultSet();
    ASSERT_TRUE(first->Next());
    EXPECT_EQ(first->GetInt(1), 1);
    EXPECT_FALSE(first->Next());
    // The first result is read to its end before the statement moves on to the next one, which is
    // then fetched with a new GetResultSet call.
    ASSERT_TRUE(statement->GetMoreResults());
    IDsResultSetPtr second = statement->GetResultSet();
    Strings names;
    while (second->Next()) names.push_back(second->GetString(1));
    EXPECT_EQ(names, (Strings{"a", "b"}));
    EXPECT_FALSE(statement->GetMoreResults());
    // False from GetMoreResults alone could also mean that a count comes next; together with -1 it
    // says that the batch is finished.
    EXPECT_EQ(statement->GetUpdateCount(), -1);

    // The most rows of the statement limit the recordset.
    statement->SetMaxRows(1);
    // The table holds two rows, so the second Next failing shows that the limit was applied.
    IDsResultSetPtr limited = statement->ExecuteQuery("SELECT name FROM ado_items");
    ASSERT_TRUE(limited->Next());
    EXPECT_FALSE(limited->Next());

    // The first result is a count: the query goes on to the rows.
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery(
        "UPDATE ado_items SET qty = 2; SELECT COUNT(*) FROM ado_items WHERE qty = 2");
    ASSERT_TRUE(rows && rows->Next());
    // Both rows counted with qty = 2 show that the skipped UPDATE was carried out before the
    // SELECT.
    EXPECT_EQ(rows->GetInt(1), 2);
}

TEST_F(AdoServer, ParametersAreCreatedOnFirstUseAndChangedInPlaceAfter) {
    // The cast gives access to the ADO command, whose parameter objects are checked directly
    // below.
    auto statement = std::dynamic_pointer_cast<TDsAdoPreparedStatement>(
        Connection->PrepareStatement("INSERT INTO ado_items (id, name, data) VALUES (?, ?, ?)"));
    ASSERT_TRUE(statement);
    // Keys above 2^32 go out and come back in 64 bits.
    const int64_t big = (int64_t{1} << 32) + 11;
    // The key is 4294967296 + 11 = 4294967307; cut to 32 bits it would come back as 11.
    statement->SetLong(1, big);
    statement->SetString(2, "first");
    // An empty array is sent as a null of type adVarBinary with size 0, not as a value of no
    // length.
    statement->SetBytes(3, {});
    // A reference to the command's own collection, so later changes show through it. Its items
    // count from 0 while the setters count from 1: parameter 3 is Item(2).
    Parameters& parameters = statement->GetAdoCommand()->GetParameters();
    ASSERT_EQ(parameters.GetCount(), 3);
    _ParameterPtr bytes = parameters.Item(2);
    EXPECT_TRUE(bytes->GetValue().IsNull());
    EXPECT_EQ(bytes->GetType(), adVarBinary);
    EXPECT_EQ(bytes->GetSize(), 0);
    EXPECT_EQ(parameters.Item(0)->GetType(), adBigInt);
    EXPECT_EQ(statement->ExecuteUpdatePrepared(), 1);

    // Kept to compare by identity: after the second round of setters the same object must still be
    // in place, with no parameter added.
    const _ParameterPtr firstParameter = parameters.Item(0);
    statement->SetLong(1, big + 1);
    statement->SetString(2, "second");
    statement->SetBytes(3, {1, 2, 3});
    EXPECT_EQ(parameters.GetCount(), 3);
    EXPECT_EQ(parameters.Item(0), firstParameter);
    // The size follows the new value, from 0 for the earlier null to 3 bytes.
    EXPECT_EQ(parameters.Item(2)->GetSize(), 3);
    EXPECT_EQ(statement->ExecuteUpdatePrepared(), 1);

    // A null of a type: the type comes from the parameter's type.
    statement->SetNull(2, stInteger);
    EXPECT_EQ(parameters.Item(1)->GetType(), adInteger);
    statement->SetInt(2, 5);
    EXPECT_EQ(parameters.Item(1)->GetType(), adInteger);

    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery(
        "SELECT id, name, data FROM ado_items ORDER BY id");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetLong(1), big);
    // The empty array of the first insert was stored as NULL.
    EXPECT_TRUE(rows->IsNull(3));
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetLong(1), big + 1);
    EXPECT_EQ(rows->GetString(2), "second");
    EXPECT_EQ(rows->GetBytes(3), (TByteDynArray{1, 2, 3}));

    // A prepared query reads with the parameters already set.
    IDsPreparedStatementPtr query =
        Connection->PrepareStatement("SELECT name FROM ado_items WHERE id = ?");
    query->SetLong(1, big + 1);
    IDsResultSetPtr one = query->ExecuteQueryPrepared();
    ASSERT_TRUE(one && one->Next());
    EXPECT_EQ(one->GetString(1), "second");
    // The same prepared query runs again with only its parameter changed, and must give the other
    // row, not the earlier answer.
    query->SetLong(1, big);
    one = query->ExecuteQueryPrepared();
    ASSERT_TRUE(one && one->Next());
    EXPECT_EQ(one->GetString(1), "first");
}

// One row with a value for each kind of column, read through the typed getters; then the flags of
// the same columns are checked from the metadata.
TEST_F(AdoServer, TypedReadsAndColumnFlagsOfTheFixtureColumns) {
    Run("INSERT INTO ado_items (name, memo, price, qty, born, stamp) VALUES "
        "('  padded  ', 'long text', 12.34, 7, '2024-02-29', '2024-03-01 13:14:15')");
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery(
        "SELECT id, name, memo, price, qty, born, stamp, qty * 2 AS twice FROM ado_items");
    ASSERT_TRUE(rows->Next());
    // Trailing blanks are cut from the text when it is read, leading ones are kept.
    EXPECT_EQ(rows->GetString(2), "  padded");
    EXPECT_EQ(rows->GetString(3), "long text");
    EXPECT_DOUBLE_EQ(rows->GetDouble(4), 12.34);
    EXPECT_EQ(rows->GetInt(5), 7);
    EXPECT_DOUBLE_EQ(rows->GetDate(6), EncodeDate(2024, 2, 29));
    // A TDateTime counts in days, so 1e-9 allows for about 0.09 milliseconds of rounding in the
    // time part. The pure date above has no fraction and is compared without such a margin.
    EXPECT_NEAR(rows->GetTimestamp(7), EncodeDate(2024, 3, 1) + EncodeTime(13, 14, 15, 0), 1e-9);
    EXPECT_EQ(rows->GetInt(8), 14);
    EXPECT_FALSE(rows->Next());

    IDsResultSetMetadataPtr metadata = rows->GetMetadata();
    struct Column {
        int32_t Index;
        TDsSQLType Type;
        bool Searchable;
        bool AutoIncrement;
    };
    // Only id is auto-increment, and only the long text is not searchable. The computed qty * 2 is
    // reported as stLong although qty itself is stInteger.
    const Column columns[] = {{1, stLong, true, true},        {2, stString, true, false},
                              {3, stAsciiStream, false, false}, {4, stBigDecimal, true, false},
                              {5, stInteger, true, false},     {6, stDate, true, false},
                              {7, stTimestamp, true, false},   {8, stLong, true, false}};
    for (const Column& c : columns) {
        SCOPED_TRACE(c.Index);
        EXPECT_EQ(metadata->GetColumnType(c.Index), c.Type);
        EXPECT_EQ(metadata->IsSearchable(c.Index), c.Searchable);
        EXPECT_EQ(metadata->IsAutoIncrement(c.Index), c.AutoIncrement);
    }
    // The computed column can be written by no one.
    EXPECT_FALSE(metadata->IsWritable(8));
    EXPECT_TRUE(metadata->IsWritable(2));
}

// Makes all three kinds of change through one result set, then checks them with separate queries
// on the connection, so that rows merely changed in memory would not pass.
TEST_F(AdoServer, AnUpdatableResultSetPostsInsertsUpdatesAndDeletes) {
    Run("INSERT INTO ado_items (name, qty) VALUES ('one', 1), ('two', 2)");
    // Generated keys beyond 32 bits come back whole.
    Run("ALTER TABLE ado_items AUTO_INCREMENT = 6000000000");
    IDsStatementPtr statement = Connection->CreateStatement();
    // Concurrency and type are set before the query, as they decide how its result set is opened.
    statement->SetResultSetConcurrency(rcUpdatable);
    statement->SetResultSetType(rtScrollInsensitive);
    IDsResultSetPtr rows = statement->ExecuteQuery("SELECT id, name, qty FROM ado_items");
    ASSERT_TRUE(rows);
    ASSERT_TRUE(rows->Next());
    rows->UpdateString(2, "uno");
    rows->UpdateRow();
    // The cursor moves from the changed row "one" to "two", which is the row deleted next.
    ASSERT_TRUE(rows->Next());
    rows->DeleteRow();
    rows->MoveToInsertRow();
    rows->UpdateString(2, "three");
    // The id is left unset, so the server generates it.
    rows->UpdateInt(3, 3);
    rows->InsertRow();
    // Read while still on the inserted row; after MoveToCurrentRow the getter would no longer
    // refer to it.
    const int64_t inserted = rows->GetLong(1);
    rows->MoveToCurrentRow();

    EXPECT_EQ(Names(*Connection), (Strings{"uno", "three"}));
    // The key reported by the result set is compared with the one the server stored, so a value
    // cut to 32 bits would show.
    EXPECT_EQ(ColumnTexts(*Connection, "SELECT id FROM ado_items WHERE name = 'three'"),
              Strings{std::to_string(inserted)});
    // Only the lower bound is checked, so the test does not depend on the exact number the server
    // hands out.
    EXPECT_GE(inserted, int64_t{6000000000});
}

}  // namespace

namespace {

// The result, 6000000000, does not fit in 32 bits, so the output has to come back as a full 64-bit
// value.
TEST_F(AdoServer, ACallableStatementRunsAProcedureAndReadsItsOutput) {
    Run("DROP PROCEDURE IF EXISTS ado_double");
    Run("CREATE PROCEDURE ado_double(IN amount BIGINT, OUT total BIGINT) "
        "SET total = amount * 2");
    IDsCallableStatementPtr call = Connection->PrepareCall("ado_double");
    // The out-parameter is registered before the call runs. Index 2 is thereby the highest
    // registered one, which is why index 3 below is simply null.
    call->RegisterOutParameter(2, stLong);
    call->SetLong(1, int64_t{3000000000});
    // The out-parameter has no input value, but its place is filled with a typed null.
    call->SetNull(2, stLong);
    call->ExecutePrepared();
    EXPECT_EQ(call->GetLong(2), int64_t{6000000000});
    EXPECT_FALSE(call->WasNull());
    // Above the registered out-parameters: null, ADO is not asked.
    EXPECT_TRUE(call->IsNull(3));
    Run("DROP PROCEDURE ado_double");
}

}  // namespace

// Eighteen-digit decimals go out with every digit, and the milliseconds of a
// TIME column survive both ways.
TEST_F(AdoServer, DecimalsAndTimeFractionsKeepEveryDigit) {
    Run("DROP TABLE IF EXISTS ado_exact");
    Run("CREATE TABLE ado_exact (id INT PRIMARY KEY, amount NUMERIC(18,4), at TIME(3))");
    auto insert = Connection->PrepareStatement("INSERT INTO ado_exact VALUES (?, ?, ?)");
    const TDateTime time = EncodeTime(13, 45, 7, 123);
    insert->SetInt(1, 1);
    // A double near this size moves in steps of about 0.002 and could not hold ".5678"; hence the
    // long double literal.
    insert->SetBigDecimal(2, 12345678901234.5678L);
    insert->SetTime(3, time);
    EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1);
    insert->SetInt(1, 2);
    // Rounded to a double this would become -100000000000000, which needs one digit more than
    // NUMERIC(18,4) has before the point.
    insert->SetBigDecimal(2, -99999999999999.9999L);
    // A single millisecond, the smallest step that TIME(3) can store.
    insert->SetTime(3, EncodeTime(0, 0, 0, 1));
    EXPECT_EQ(insert->ExecuteUpdatePrepared(), 1);
    // Written as SQL text, so this row checks the reading of milliseconds independently of how
    // parameters are sent.
    Run("INSERT INTO ado_exact VALUES (3, 0, '23:59:59.999')");

    // The server turns the amount into text, so the digits it stored are compared and not a number
    // converted again on the way back. The order by id lines the rows up with the two arrays.
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery(
        "SELECT CAST(amount AS CHAR), at FROM ado_exact ORDER BY id");
    const char* amounts[] = {"12345678901234.5678", "-99999999999999.9999", "0.0000"};
    const char* times[] = {"13:45:07.123", "00:00:00.001", "23:59:59.999"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(rows->Next());
        EXPECT_EQ(rows->GetString(1), amounts[i]);
        // The time is a fraction of a day; formatting it to milliseconds compares what was stored
        // without asking for equal floating-point values.
        EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", rows->GetTime(2)), times[i]);
    }
    Run("DROP TABLE ado_exact");
}
