// The catalogue of an SQLite database: tables, columns, keys, indexes and
// type information, also of an attached database.
#include <gtest/gtest.h>

#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/sqlite/SqLiteTestSupport.h"

namespace {

// Each test starts from the tables, view and indexes made here, and the expected lists below spell
// out their names, columns and order. Adding or reordering anything in SetUp therefore changes
// what several tests must expect.
class SqLiteMetadataTest : public SqLiteFileTest {
protected:
    void SetUp() override {
        SqLiteFileTest::SetUp();
        Connect();
        Run("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL,"
            " age INT DEFAULT 5, city TEXT DEFAULT 'Recife', nick DEFAULT NULL)");
        // The key names b before a while the table has a before b, so a test can tell key order
        // from table order. INT beside INTEGER and a column without a type serve the type checks.
        Run("CREATE TABLE pairs (a INT, b INTEGER, c, PRIMARY KEY (b, a))");
        Run("CREATE TABLE plain (k INT PRIMARY KEY)");
        Run("CREATE VIEW adults AS SELECT * FROM people WHERE age >= 18");
        Run("CREATE UNIQUE INDEX people_name ON people (name, age)");
        Run("CREATE INDEX people_city ON people (city)");
        Metadata = Connection->GetMetadata();
    }

    // The values of one column of every row, as text.
    static std::vector<std::string> Column(const IDsResultSetPtr& Rows, const std::string& Name) {
        // The rows come back in the order the result set gives them, unsorted, so comparing with a
        // list also checks the order.
        std::vector<std::string> result;
        // Rewinding lets one result set be read again for another column; without it a second call
        // would start past the last row and return nothing.
        Rows->BeforeFirst();
        while (Rows->Next()) {
            // The value is fetched before WasNull is asked, since WasNull speaks of the getter
            // called last.
            const std::string value = Rows->GetStringByName(Name);
            result.push_back(Rows->WasNull() ? "<null>" : value);
        }
        return result;
    }

    // Fetched once in SetUp, yet some tests create tables afterwards and ask this same object, so
    // its answers must include tables made later.
    IDsDatabaseMetadataPtr Metadata;
};

TEST_F(SqLiteMetadataTest, TablesByTypeAndPattern) {
    using Names = std::vector<std::string>;
    // Empty arguments and an empty type list restrict nothing, so the view is listed along with
    // the tables.
    EXPECT_EQ(Column(Metadata->GetTables("", "", "", {}), "TABLE_NAME"),
              (Names{"people", "pairs", "plain", "adults"}));
    EXPECT_EQ(Column(Metadata->GetTables("", "", "", {"VIEW"}), "TABLE_NAME"), (Names{"adults"}));
    // The type is accepted in lower case, but TABLE_TYPE still reports it in capitals.
    IDsResultSetPtr tables = Metadata->GetTables("", "", "p%", {"table"});
    EXPECT_EQ(Column(tables, "TABLE_NAME"), (Names{"people", "pairs", "plain"}));
    EXPECT_EQ(Column(tables, "TABLE_TYPE"), (Names{"TABLE", "TABLE", "TABLE"}));
    EXPECT_TRUE(Column(Metadata->GetTables("", "", "", {"SYSTEM TABLE"}), "TABLE_NAME").empty());
    // A quote in the pattern cannot break the statement.
    EXPECT_TRUE(Column(Metadata->GetTables("", "", "x' OR '1'='1", {}), "TABLE_NAME").empty());
    EXPECT_EQ(Column(Metadata->GetTableTypes(), "TABLE_TYPE"), (Names{"TABLE", "VIEW"}));
}

TEST_F(SqLiteMetadataTest, ColumnsFromTableInfo) {
    IDsResultSetPtr columns = Metadata->GetColumns("", "", "people", "");
    using Names = std::vector<std::string>;
    EXPECT_EQ(Column(columns, "COLUMN_NAME"), (Names{"id", "name", "age", "city", "nick"}));
    // The declared length is split off: VARCHAR(20) gives the name VARCHAR here and 20 as
    // COLUMN_SIZE. A column declared without a type, nick, has an empty name and counts as a
    // string of size 255.
    EXPECT_EQ(Column(columns, "TYPE_NAME"), (Names{"INTEGER", "VARCHAR", "INT", "TEXT", ""}));
    EXPECT_EQ(Column(columns, "DATA_TYPE"),
              (Names{std::to_string(stLong), std::to_string(stString),
                     std::to_string(stInteger), std::to_string(stAsciiStream),
                     std::to_string(stString)}));
    EXPECT_EQ(Column(columns, "COLUMN_SIZE"), (Names{"0", "20", "0", "0", "255"}));
    // Just the NOT NULL clause on name makes a column not nullable; the primary key id, declared
    // without it, still reports 1.
    EXPECT_EQ(Column(columns, "NULLABLE"), (Names{"1", "0", "1", "1", "1"}));
    EXPECT_EQ(Column(columns, "IS_NULLABLE"), (Names{"YES", "NO", "YES", "YES", "YES"}));
    // A bare default is quoted, a text default stays one literal, NULL is
    // no default.
    EXPECT_EQ(Column(columns, "COLUMN_DEF"),
              (Names{"<null>", "<null>", "'5'", "'Recife'", "<null>"}));
    EXPECT_EQ(Column(columns, "ORDINAL_POSITION"), (Names{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(Column(columns, "AUTO_INCREMENT"), (Names{"True", "False", "False", "False", "False"}));
    // No catalog was asked for and none is reported; compare the attached database below, where
    // TABLE_CAT carries its name.
    EXPECT_EQ(Column(columns, "TABLE_CAT"), (Names(5, "<null>")));

    // INT PRIMARY KEY and a key of several columns are no row ids.
    EXPECT_EQ(Column(Metadata->GetColumns("", "", "plain", ""), "AUTO_INCREMENT"),
              (Names{"False"}));
    EXPECT_EQ(Column(Metadata->GetColumns("", "", "pairs", ""), "AUTO_INCREMENT"),
              (Names{"False", "False", "False"}));
    // A key column declared INTEGER holds 64 bits, also beside another; INT
    // is of 32 bits.
    EXPECT_EQ(Column(Metadata->GetColumns("", "", "plain", ""), "DATA_TYPE"),
              (Names{std::to_string(stInteger)}));
    EXPECT_EQ(Column(Metadata->GetColumns("", "", "pairs", ""), "DATA_TYPE"),
              (Names{std::to_string(stInteger), std::to_string(stLong), std::to_string(stString)}));
    // An unknown table gives an empty result, not an exception.
    EXPECT_TRUE(Column(Metadata->GetColumns("", "", "nowhere", ""), "COLUMN_NAME").empty());
}

TEST_F(SqLiteMetadataTest, PrimaryKeysInTableOrder) {
    IDsResultSetPtr keys = Metadata->GetPrimaryKeys("", "", "pairs");
    EXPECT_EQ(Column(keys, "COLUMN_NAME"), (std::vector<std::string>{"a", "b"}));
    // KEY_SEQ numbers the rows in table order: b stands first in the key (b, a) and still gets 2.
    EXPECT_EQ(Column(keys, "KEY_SEQ"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Column(Metadata->GetPrimaryKeys("", "", "people"), "COLUMN_NAME"),
              (std::vector<std::string>{"id"}));
}

TEST_F(SqLiteMetadataTest, IndexesAllOrUniqueOnly) {
    using Names = std::vector<std::string>;
    IDsResultSetPtr all = Metadata->GetIndexInfo("", "", "people", false, false);
    std::vector<std::string> rows;
    all->BeforeFirst();
    while (all->Next())
        rows.push_back(all->GetStringByName("INDEX_NAME") + "." +
                       all->GetStringByName("COLUMN_NAME") + "#" +
                       all->GetStringByName("ORDINAL_POSITION") +
                       (all->GetBooleanByName("NON_UNIQUE") ? " non-unique" : " unique"));
    // Sorting frees the check from the order in which indexes are reported. ORDINAL_POSITION is
    // the place within the index: age is the third column of people but second in people_name.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (Names{"people_city.city#1 non-unique", "people_name.age#2 unique",
                           "people_name.name#1 unique"}));
    // There is one row per indexed column, so the two-column people_name appears twice, and
    // people_city drops out as not unique.
    EXPECT_EQ(Column(Metadata->GetIndexInfo("", "", "people", true, false), "INDEX_NAME"),
              (Names{"people_name", "people_name"}));
}

TEST_F(SqLiteMetadataTest, AnAttachedDatabaseIsACatalog) {
    const std::string other = (Folder / "other.db").string();
    // SQLite creates the file if it does not exist. The path stands inside a quoted literal, hence
    // the escaping, and the alias after AS is the catalog name passed to the calls below.
    Run("ATTACH DATABASE '" + Connection->EscapeString(other) + "' AS other");
    Run("CREATE TABLE other.things (tid INTEGER PRIMARY KEY, label CHAR(3))");
    using Names = std::vector<std::string>;
    IDsResultSetPtr tables = Metadata->GetTables("other", "", "", {});
    EXPECT_EQ(Column(tables, "TABLE_NAME"), (Names{"things"}));
    EXPECT_EQ(Column(tables, "TABLE_CAT"), (Names{"other"}));
    IDsResultSetPtr columns = Metadata->GetColumns("other", "", "things", "");
    EXPECT_EQ(Column(columns, "COLUMN_NAME"), (Names{"tid", "label"}));
    EXPECT_EQ(Column(columns, "TABLE_CAT"), (Names{"other", "other"}));
    EXPECT_EQ(Column(Metadata->GetPrimaryKeys("other", "", "things"), "COLUMN_NAME"),
              (Names{"tid"}));
}

TEST_F(SqLiteMetadataTest, TypeInfoAndCapabilities) {
    IDsResultSetPtr types = Metadata->GetTypeInfo();
    const std::vector<std::string> names = Column(types, "TYPE_NAME");
    // This asserts instead of expecting because the fixed positions read below, up to 13, would
    // run past the end of a shorter list.
    ASSERT_EQ(names.size(), 22u);
    EXPECT_EQ(names.front(), "BOOLEAN");
    EXPECT_EQ(names.back(), "TEXT");
    EXPECT_EQ(Column(types, "AUTO_INCREMENT")[4], "True");  // INTEGER
    EXPECT_EQ(Column(types, "PRECISION")[5], "16");         // BIGINT
    EXPECT_EQ(Column(types, "LITERAL_PREFIX")[13], "'");    // VARCHAR
    EXPECT_EQ(Column(types, "LITERAL_PREFIX")[0], "<null>");

    EXPECT_EQ(Metadata->GetDatabaseProductName(), "SQLite");
    EXPECT_EQ(Metadata->GetDriverName(), "Quorvia Database Connectivity Driver for SQLite");
    EXPECT_EQ(Metadata->GetCatalogTerm(), "database");
    EXPECT_EQ(Metadata->GetDefaultTransactionIsolation(), tiNone);
    EXPECT_EQ(Metadata->GetMaxStatementLength(), 65535);
    EXPECT_TRUE(Metadata->StoresMixedCaseIdentifiers());
    EXPECT_FALSE(Metadata->StoresUpperCaseIdentifiers());
    EXPECT_TRUE(Metadata->SupportsResultSetType(rtForwardOnly));
    EXPECT_FALSE(Metadata->SupportsResultSetType(rtScrollInsensitive));
    EXPECT_FALSE(Metadata->SupportsResultSetConcurrency(rtForwardOnly, rcUpdatable));
}

// A name whose "_" and "%" are escaped the driver's way finds that table
// only; the same text unescaped is a pattern.
TEST_F(SqLiteMetadataTest, EscapedWildcardsInATableNameAreThatName) {
    using Names = std::vector<std::string>;
    Run("CREATE TABLE \"vida_academica%x\" (id INT PRIMARY KEY, name TEXT)");
    // A decoy that the unescaped name would match as a pattern: "_" takes the X and "%" takes the
    // Y before the final x.
    Run("CREATE TABLE vidaXacademicaYx (other INT)");
    const std::string escaped = Metadata->AddEscapeCharToWildcards("vida_academica%x");
    EXPECT_EQ(escaped, "vida//_academica//%x");
    EXPECT_EQ(Column(Metadata->GetTables("", "", escaped, {}), "TABLE_NAME"),
              (Names{"vida_academica%x"}));
    // If the name were taken as a pattern here, the decoy's column "other" would join the list.
    EXPECT_EQ(Column(Metadata->GetColumns("", "", escaped, ""), "COLUMN_NAME"),
              (Names{"id", "name"}));
    // Unescaped, "_" matches both "_" and "X", and "%" matches both "%x" and "Yx", so both tables
    // are found.
    EXPECT_EQ(Column(Metadata->GetTables("", "", "vida_academica%", {}), "TABLE_NAME").size(), 2u);
}

}  // namespace
