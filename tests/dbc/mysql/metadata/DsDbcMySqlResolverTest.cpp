// Rows of an updatable query posted back through the MySQL resolver, against
// the private MariaDB server. The logging listener sees the SQL that reaches
// the server.
#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcGenericResolver.h"
#include "dbc/DsMessages.h"
#include "dbc/mysql/DsDbcMySql.h"
#include "dbc/mysql/DsDbcMySqlCachedResolver.h"
#include "dbc/mysql/metadata/MetadataServerFixture.h"

namespace {

// Changes rows of an updatable query and checks both the SQL that the resolver sends and what the
// table then holds. Query opens the cached result set as the statement gives it, and Open does the
// same but puts a new resolver on it. A test positions the rows, starts a TLogCapture, updates
// fields and posts them with UpdateRow, InsertRow or DeleteRow. Changes then picks the row
// statements out of the log. The capture must start after the query is opened, or the query's own
// SELECT would be counted.
class MySqlResolver : public MetadataServer {
protected:
    void SetUp() override {
        MetadataServer::SetUp();
        // Each test starts from the same two rows. Ids 1 and 2 are taken, so the next generated
        // key is 3.
        Run("DROP TABLE IF EXISTS meta_r");
        Run("CREATE TABLE meta_r (id int(11) NOT NULL auto_increment, "
            "name varchar(40) default NULL, price decimal(10,2) default '0.00', "
            "kind enum('y','n') default 'y', PRIMARY KEY (id))");
        Run("INSERT INTO meta_r VALUES (1, 'one', 1.50, 'y'), (2, NULL, 2.00, 'n')");
    }

    // An updatable query as the statement gives it; Properties are the
    // statement's own.
    IDsCachedResultSetPtr Query(const std::string& SQL,
                                std::initializer_list<std::string> Properties = {}) {
        TStringList info;
        for (const std::string& line : Properties) info.Add(line);
        // The statement is kept in the fixture because the resolver is given it as well and
        // TearDown closes it.
        Statement = Connection->CreateStatementWithParams(&info);
        // Must come before ExecuteQuery: the updatable setting is what makes the answer a cached
        // result set.
        Statement->SetResultSetConcurrency(rcUpdatable);
        auto rows = std::dynamic_pointer_cast<IDsCachedResultSet>(Statement->ExecuteQuery(SQL));
        // Throwing here means that callers never receive a null pointer and can use the rows at
        // once.
        if (!rows) throw std::runtime_error("not a cached result set: " + SQL);
        return rows;
    }

    // The same query posting through a resolver of its own, made as the
    // MySQL statement makes it.
    IDsCachedResultSetPtr Open(const std::string& SQL,
                               std::initializer_list<std::string> Properties = {}) {
        IDsCachedResultSetPtr rows = Query(SQL, Properties);
        auto mysql = std::dynamic_pointer_cast<IDsMySQLConnection>(Connection);
        rows->SetResolver(std::make_shared<TDsMySQLCachedResolver>(
            mysql->GetPlainDriver(), mysql->GetConnectionHandle(), Statement, rows->GetMetadata()));
        return rows;
    }

    // The statements of the log that change rows or compute defaults.
    static std::vector<std::string> Changes(const TLogCapture& Log) {
        std::vector<std::string> changes;
        for (const std::string& m : Log.Messages())
            for (const char* verb : {"INSERT", "UPDATE", "DELETE", "SELECT"})
                if (m.rfind(verb, 0) == 0) changes.push_back(m);
        return changes;
    }

    template <typename F>
    static std::string SqlErrorOf(F&& Action) {
        // Only SQL errors become text; any other exception passes through and fails the test.
        try {
            Action();
        } catch (const EDsSQLException& e) {
            return e.Message();
        }
        return "no error";
    }

    // Runs even when an ASSERT left the test early, so the statement is closed in that case too.
    // It is null if no query was opened.
    void TearDown() override {
        if (Statement) Statement->Close();
    }

    IDsStatementPtr Statement;
};

}  // namespace

TEST_F(MySqlResolver, TheStatementGivesItsCachedResultSetTheMySqlResolver) {
    IDsCachedResultSetPtr rows = Query("SELECT * FROM meta_r");
    auto resolver = std::dynamic_pointer_cast<TDsMySQLCachedResolver>(rows->GetResolver());
    ASSERT_NE(resolver, nullptr);
    // Columns count from 1, so this is id, the auto_increment one.
    EXPECT_EQ(resolver->GetAutoColumnIndex(), 1);
    EXPECT_TRUE(resolver->IsCalculateDefaults());
    EXPECT_FALSE(resolver->IsUpdateAll());
    EXPECT_FALSE(resolver->IsWhereAll());
}

TEST_F(MySqlResolver, AnUpdateSetsOnlyTheChangedColumnsAndFindsTheRowByItsKey) {
    IDsCachedResultSetPtr rows = Open("SELECT * FROM meta_r ORDER BY id");
    ASSERT_TRUE(rows->First());
    TLogCapture log;
    rows->UpdateString(2, "uno");
    rows->UpdateRow();
    // Only name changed, so it alone is set, and the primary key is enough to find the row.
    EXPECT_EQ(Changes(log),
              std::vector<std::string>{"UPDATE quorvdb.meta_r SET name='uno' WHERE id=1"});
    EXPECT_EQ(Row("SELECT name FROM meta_r WHERE id=1"), std::vector<std::string>{"uno"});

    // The same values again: nothing differs, nothing is sent.
    log.Clear();
    // The comparison is with the values posted last, where name is already "uno", and not with
    // those first read.
    rows->UpdateString(2, "uno");
    rows->UpdateRow();
    EXPECT_TRUE(Changes(log).empty());
}

TEST_F(MySqlResolver, WhereAllNamesEverySearchableColumnAndNullsWithIsNull) {
    IDsCachedResultSetPtr rows = Open("SELECT * FROM meta_r ORDER BY id", {"where=all"});
    // Row 2 has a null name, which "=" could never match, so the condition has to use IS NULL.
    ASSERT_TRUE(rows->MoveAbsolute(2));
    TLogCapture log;
    // The WHERE clause must carry the old price, 2, and SET the new one, 2.25; with the new price
    // in both, no row would be found.
    rows->UpdateDouble(3, 2.25);
    rows->UpdateRow();
    // A decimal is compared cast to its column's digits and places, as the
    // server stored a value given finer.
    EXPECT_EQ(Changes(log), std::vector<std::string>{
                                "UPDATE quorvdb.meta_r SET price=2.25 WHERE id=2 AND name IS NULL "
                                "AND price=CAST(2 AS DECIMAL(10,2)) AND kind='N'"});
    // Shows that the long condition really matched the stored row, including the 'N' written for
    // the enum value 'n'.
    EXPECT_EQ(Row("SELECT price FROM meta_r WHERE id=2"), std::vector<std::string>{"2.25"});
}

TEST_F(MySqlResolver, UpdateAllSetsEveryWritableColumn) {
    IDsCachedResultSetPtr rows = Open("SELECT id, name FROM meta_r ORDER BY id", {"update=all"});
    ASSERT_TRUE(rows->First());
    TLogCapture log;
    rows->UpdateString(2, "first");
    rows->UpdateRow();
    // The id is set as well although it did not change, because update=all skips the comparison of
    // old and new values.
    EXPECT_EQ(Changes(log),
              std::vector<std::string>{"UPDATE quorvdb.meta_r SET id=1,name='first' WHERE id=1"});
}

TEST_F(MySqlResolver, AnInsertTakesServerDefaultsAndTheGeneratedKey) {
    IDsCachedResultSetPtr rows = Open("SELECT * FROM meta_r ORDER BY id");
    TLogCapture log;
    // The fields set from here on belong to the new row, which is sent only by InsertRow.
    rows->MoveToInsertRow();
    rows->UpdateString(2, "three");
    rows->InsertRow();
    const std::vector<std::string> changes = Changes(log);
    ASSERT_EQ(changes.size(), 2u);
    // The row lacks price and kind, so their defaults are asked of the server in one SELECT: 0.00,
    // and 1 for the enum's 'y'. The id is left out because the server generates it.
    EXPECT_EQ(changes[0], "SELECT 0.00,1");
    // Only the beginning is compared, as far as the list of columns; the stored row is checked
    // below.
    EXPECT_EQ(changes[1].rfind("INSERT INTO quorvdb.meta_r (id,name,price,kind) VALUES (", 0), 0u)
        << changes[1];

    // The key and the defaults are written back into the cached row, so they can be read without
    // running the query again.
    EXPECT_EQ(rows->GetInt(1), 3) << "the generated key";
    EXPECT_EQ(rows->GetDouble(3), 0.0);
    EXPECT_FALSE(rows->IsNull(3));
    EXPECT_TRUE(rows->GetBoolean(4));
    EXPECT_EQ(Row("SELECT id, name, price, kind FROM meta_r WHERE name='three'"),
              (std::vector<std::string>{"3", "three", "0.00", "y"}));
}

TEST_F(MySqlResolver, ADeleteFindsTheRowByItsKey) {
    IDsCachedResultSetPtr rows = Open("SELECT * FROM meta_r ORDER BY id");
    ASSERT_TRUE(rows->First());
    TLogCapture log;
    rows->DeleteRow();
    EXPECT_EQ(Changes(log), std::vector<std::string>{"DELETE FROM quorvdb.meta_r WHERE id=1"});
    EXPECT_EQ(Row("SELECT COUNT(*) FROM meta_r"), std::vector<std::string>{"1"});
}

TEST_F(MySqlResolver, AJoinOfTwoTablesIsRefusedAndTheRowRestored) {
    Run("DROP TABLE IF EXISTS meta_r2");
    Run("CREATE TABLE meta_r2 (rid int primary key, label varchar(10))");
    Run("INSERT INTO meta_r2 VALUES (1, 'a')");
    // The columns come from two tables, so no single UPDATE could be built for the row.
    IDsCachedResultSetPtr rows = Open(
        "SELECT meta_r.id, meta_r.name, meta_r2.label FROM meta_r, meta_r2 "
        "WHERE meta_r2.rid = meta_r.id");
    ASSERT_TRUE(rows->First());
    TLogCapture log;
    rows->UpdateString(2, "changed");
    EXPECT_EQ(SqlErrorOf([&] { rows->UpdateRow(); }), SCanNotUpdateComplexQuery);
    // The refused change is undone in the cached row as well, which would otherwise show a value
    // the table does not hold.
    EXPECT_EQ(rows->GetString(2), "one");
    EXPECT_TRUE(Changes(log).empty());
}

// Of twin rows in a table of no key, an UPDATE reaches one alone, with
// ValidateUpdateCount among the statement's properties or not: where both
// changed, the property told an error after the fact, and without it
// success was told.
TEST_F(MySqlResolver, AnUpdateOfTwinRowsChangesOneAlone) {
    Run("DROP TABLE IF EXISTS meta_twins");
    Run("CREATE TABLE meta_twins (a int, b int)");
    Run("INSERT INTO meta_twins VALUES (1, 1), (1, 1)");
    // Each pass writes its own value, 2 and then 3, so the final rows show which pass changed
    // what.
    int32_t value = 2;
    for (const bool validated : {true, false}) {
        SCOPED_TRACE(validated ? "validated" : "not validated");
        IDsCachedResultSetPtr rows =
            validated ? Open("SELECT * FROM meta_twins ORDER BY b", {"ValidateUpdateCount=true"})
                      : Open("SELECT * FROM meta_twins ORDER BY b");
        // After the first pass the rows are (1,1) and (1,2). Ordering by b puts the untouched one
        // first, and the second pass changes that one.
        ASSERT_TRUE(rows->First());
        TLogCapture log;
        rows->UpdateInt(2, value);
        EXPECT_NO_THROW(rows->UpdateRow());
        // Without a key the condition names both columns and fits both twins in the first pass;
        // LIMIT 1 keeps the change to one of them.
        EXPECT_EQ(Changes(log), std::vector<std::string>{"UPDATE quorvdb.meta_twins SET b=" + std::to_string(value) +
                                                         " WHERE a=1 AND b=1 LIMIT 1"});
        ++value;
    }
    EXPECT_EQ(Row("SELECT GROUP_CONCAT(b ORDER BY b) FROM meta_twins"), std::vector<std::string>{"2,3"});
}

TEST_F(MySqlResolver, AChangeWithoutAWhereClauseIsNeverSent) {
    Run("DROP TABLE IF EXISTS meta_blobs");
    // The only column is a blob, which is not used in conditions, so no WHERE clause can be built.
    // Sent without one, the change would reach both rows.
    Run("CREATE TABLE meta_blobs (data blob)");
    Run("INSERT INTO meta_blobs VALUES ('x'), ('y')");
    IDsCachedResultSetPtr rows = Open("SELECT * FROM meta_blobs");
    ASSERT_TRUE(rows->First());
    TLogCapture log;
    rows->UpdateString(1, "z");
    EXPECT_EQ(SqlErrorOf([&] { rows->UpdateRow(); }), SCanNotUpdateThisQueryType);
    // A delete needs the same condition and is refused with the same message.
    EXPECT_EQ(SqlErrorOf([&] { rows->DeleteRow(); }), SCanNotUpdateThisQueryType);
    EXPECT_TRUE(Changes(log).empty());
    EXPECT_EQ(rows->GetString(1), "x");
    // Both stored values are still there, so neither refused change reached the table.
    EXPECT_EQ(Row("SELECT COUNT(*) FROM meta_blobs WHERE data IN ('x', 'y')"),
              std::vector<std::string>{"2"});
}
