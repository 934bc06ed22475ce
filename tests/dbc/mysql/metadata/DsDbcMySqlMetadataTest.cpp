// The MySQL database metadata against the private MariaDB server.
#include <functional>

#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/mysql/DsDbcMySqlMetadata.h"
#include "dbc/mysql/metadata/MetadataServerFixture.h"
#include "support/ErrorText.h"

namespace {

// Checks the answers of the database metadata against tables that each test creates through the
// fixture's Run. Metadata comes from the fixture's Connection, so its cache and the test's own SQL
// share one session. Values reads one labelled column of an answer as text, Labels reads its
// headings, and Find positions it on a single row. TLogCapture shows which statements reached the
// server, which is how an answer from the cache is told from a fresh one. Tests that change a
// table behind the cache call ClearCache when the new state must be seen.
class MySqlMetadata : public MetadataServer {
protected:
    void SetUp() override {
        // Connection is used on the next line, so the base set-up has to run first.
        MetadataServer::SetUp();
        Metadata = Connection->GetMetadata();
    }

    // Gives each column a case of its own: a generated key, a nullable text without a default, a
    // decimal with places, a two-value enum and a long text. The unique key on name adds a second
    // index beside the primary one, which the index test expects.
    void MakeItemTable() {
        Run("DROP TABLE IF EXISTS meta_t");
        Run("CREATE TABLE meta_t (id int(11) NOT NULL auto_increment, "
            "name varchar(40) default NULL, price decimal(10,2) default '0.00', "
            "kind enum('y','n') default 'y', note text, PRIMARY KEY (id), "
            "UNIQUE KEY meta_t_name (name)) ENGINE=InnoDB");
    }

    // The answer's row whose COLUMN_NAME is Column, positioned there.
    static bool Find(const IDsResultSetPtr& Rows, const std::string& Column) {
        // Rewinding makes the search independent of where an earlier read left the cursor, so
        // columns can be looked up in any order.
        Rows->BeforeFirst();
        while (Rows->Next())
            if (Rows->GetStringByName("COLUMN_NAME") == Column) return true;
        // The rows are used up here and no row is current, so a caller must check the result
        // before reading fields.
        return false;
    }

    IDsDatabaseMetadataPtr Metadata;
};

}  // namespace

TEST_F(MySqlMetadata, ColumnsDescribeSizesNullabilityAndDefaults) {
    MakeItemTable();
    // The empty catalog, schema and column arguments narrow nothing: the rows still name quorvdb
    // as their catalog, and all five columns come back.
    IDsResultSetPtr columns = Metadata->GetColumns("", "", "meta_t", "");
    EXPECT_EQ(Labels(columns).size(), 24u);
    EXPECT_EQ(Values(columns, "COLUMN_NAME"),
              (std::vector<std::string>{"id", "name", "price", "kind", "note"}));

    // One expected row of the answer. Nullable and IsNullable hold the same fact in two forms, 0
    // with "NO" and 1 with "YES", and both are checked because callers may read either.
    struct TExpected {
        std::string Column;
        TDsSQLType Type;
        std::string TypeName;
        int32_t Size;
        int32_t Digits;
        int32_t Nullable;
        std::string IsNullable;
        std::string Default;
        bool AutoIncrement;
    };
    // The enum of 'y' and 'n' is described as a Boolean, and its default 'y' therefore reads "1".
    // A column without a default gives the empty string, while decimal(10,2) splits into size 10
    // and digits 2.
    const std::vector<TExpected> expected = {
        {"id", stInteger, "int", 11, 0, 0, "NO", "", true},
        {"name", stString, "varchar", 40, 0, 1, "YES", "", false},
        {"price", stBigDecimal, "decimal", 10, 2, 1, "YES", "0.00", false},
        {"kind", stBoolean, "enum", 3, 0, 1, "YES", "1", false},
        {"note", stAsciiStream, "text", 65535, 0, 1, "YES", "", false},
    };
    // Ordinal positions count from 1 in the order of the CREATE TABLE, so the expected list must
    // keep that order too.
    int32_t ordinal = 1;
    for (const TExpected& e : expected) {
        SCOPED_TRACE(e.Column);
        // An ASSERT, not an EXPECT: without a positioned row the reads below would have nothing to
        // read.
        ASSERT_TRUE(Find(columns, e.Column));
        EXPECT_EQ(columns->GetStringByName("TABLE_CAT"), "quorvdb");
        EXPECT_EQ(columns->GetStringByName("TABLE_NAME"), "meta_t");
        EXPECT_EQ(columns->GetShortByName("DATA_TYPE"), e.Type);
        EXPECT_EQ(columns->GetStringByName("TYPE_NAME"), e.TypeName);
        EXPECT_EQ(columns->GetIntByName("COLUMN_SIZE"), e.Size);
        EXPECT_EQ(columns->GetIntByName("DECIMAL_DIGITS"), e.Digits);
        EXPECT_EQ(columns->GetIntByName("NULLABLE"), e.Nullable);
        EXPECT_EQ(columns->GetStringByName("IS_NULLABLE"), e.IsNullable);
        EXPECT_EQ(columns->GetStringByName("COLUMN_DEF"), e.Default);
        EXPECT_EQ(columns->GetBooleanByName("AUTO_INCREMENT"), e.AutoIncrement);
        // The counter advances inside the check, which is sound because the macro evaluates its
        // argument once. For id it compares 1, for note 5.
        EXPECT_EQ(columns->GetIntByName("ORDINAL_POSITION"), ordinal++);
        EXPECT_EQ(columns->GetIntByName("BUFFER_LENGTH"), 65535);
        EXPECT_TRUE(columns->GetBooleanByName("WRITABLE"));
        EXPECT_FALSE(columns->GetBooleanByName("READONLY"));
    }
}

// Defaults of text and date columns are written as SQL literals, escaped;
// the server's spellings of the current time stay expressions.
TEST_F(MySqlMetadata, DefaultsBecomeSqlExpressions) {
    Run("DROP TABLE IF EXISTS meta_defaults");
    // The columns cover a quote, an empty text, a date, two spellings of the current time, an enum
    // that is not y/n, a number and a backslash. The four backslashes of the C++ literal are two
    // in the SQL, which the server reads as one, so h defaults to a\b.
    Run("CREATE TABLE meta_defaults (a varchar(10) default 'it''s', b char(3) default '', "
        "c date default '2020-01-02', d timestamp(3) not null default current_timestamp(3), "
        "e datetime default CURRENT_TIMESTAMP, f enum('x','z') default 'z', g int default 7, "
        "h varchar(5) default 'a\\\\b')");
    IDsResultSetPtr columns = Metadata->GetColumns("", "", "meta_defaults", "");
    // Text, date and enum defaults come quoted, the number 7 and the time functions bare; quoted,
    // current_timestamp(3) would be a plain string. The empty default of b is two quotes, which
    // keeps it apart from a column with no default, whose COLUMN_DEF is empty.
    EXPECT_EQ(Values(columns, "COLUMN_DEF"),
              (std::vector<std::string>{"'it\\'s'", "''", "'2020-01-02'", "current_timestamp(3)",
                                        "current_timestamp()", "'z'", "7", "'a\\\\b'"}));
    // Each default reads back as the value the server would store.
    for (const std::string& def : Values(columns, "COLUMN_DEF"))
        EXPECT_FALSE(Row("SELECT " + def).empty()) << def;
    // The two escaped forms from the list above are read back by the server as it's and a\b, the
    // values the table was created with.
    EXPECT_EQ(Row("SELECT 'it\\'s', 'a\\\\b'"), (std::vector<std::string>{"it's", "a\\b"}));
}

TEST_F(MySqlMetadata, TablesAreListedAndCachedUntilCleared) {
    MakeItemTable();
    TLogCapture log;
    // The empty list of table types sets no filter.
    IDsResultSetPtr tables = Metadata->GetTables("", "", "meta_t", {});
    EXPECT_EQ(Labels(tables), (std::vector<std::string>{"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME",
                                                        "TABLE_TYPE", "REMARKS"}));
    EXPECT_EQ(Values(tables, "TABLE_NAME"), std::vector<std::string>{"meta_t"});
    EXPECT_EQ(Values(tables, "TABLE_CAT"), std::vector<std::string>{"quorvdb"});
    EXPECT_EQ(Values(tables, "TABLE_TYPE"), std::vector<std::string>{"TABLE"});
    // The whole statement is matched here, to pin both the database taken from the URL and the
    // LIKE pattern. The later counts need only its beginning.
    EXPECT_EQ(CountLogged(log, "SHOW TABLES FROM quorvdb LIKE 'meta_t'"), 1u);

    EXPECT_EQ(Values(Metadata->GetTables("", "", "meta_t", {}), "TABLE_NAME").size(), 1u);
    // The log still holds the first statement, so an unchanged count of 1 means the second request
    // sent nothing.
    EXPECT_EQ(CountLogged(log, "SHOW TABLES"), 1u) << "answered from the cache";
    Metadata->ClearCache();
    Metadata->GetTables("", "", "meta_t", {});
    // The same request made after ClearCache goes to the server again, which brings the count to
    // 2.
    EXPECT_EQ(CountLogged(log, "SHOW TABLES"), 2u);

    // Without a pattern every table of the URL's database.
    std::vector<std::string> all = Values(Metadata->GetTables("", "", "", {}), "TABLE_NAME");
    // The database may hold other tables as well, so the test looks for meta_t among the names and
    // does not compare the whole list.
    EXPECT_NE(std::find(all.begin(), all.end(), "meta_t"), all.end());
}

TEST_F(MySqlMetadata, ATableThatLikeDoesNotMatchIsFoundByItsColumns) {
    // In the C++ literal the doubled backslash is one character, so the table is named meta\x.
    // Inside backticks the server takes it as an ordinary part of the name.
    Run("DROP TABLE IF EXISTS `meta\\x`");
    Run("CREATE TABLE `meta\\x` (id int)");
    // LIKE reads the backslash as an escape, so the pattern matches only "metax".
    EXPECT_EQ(Values(Metadata->GetTables("", "", "meta\\x", {}), "TABLE_NAME"),
              std::vector<std::string>{"meta\\x"});
    // Capturing starts after the successful lookup, so the entries checked below belong to the
    // missing table alone.
    TLogCapture log;
    // A missing table is an ordinary empty answer. The probe that finds this out fails on the
    // server, yet it must neither raise nor leave an error in the log.
    EXPECT_TRUE(Values(Metadata->GetTables("", "", "meta_missing", {}), "TABLE_NAME").empty());
    for (const auto& entry : log.Entries())
        EXPECT_TRUE(entry.Error.empty()) << "the failed probe is silent: " << entry.Message;
    Run("DROP TABLE `meta\\x`");
}

TEST_F(MySqlMetadata, NamesWithQuotesAreEscapedAndQuoted) {
    Run("DROP TABLE IF EXISTS `o'k`");
    // Quotes stand in three places: the table name o'k, the column it's, and the default x'y. The
    // doubled backtick makes a column named a`b.
    Run("CREATE TABLE `o'k` (id int primary key, `it's` varchar(5) default 'x''y', `a``b` int)");
    EXPECT_EQ(Values(Metadata->GetTables("", "", "o'k", {}), "TABLE_NAME"),
              std::vector<std::string>{"o'k"});
    IDsResultSetPtr columns = Metadata->GetColumns("", "", "o'k", "");
    EXPECT_EQ(Values(columns, "COLUMN_NAME"), (std::vector<std::string>{"id", "it's", "a`b"}));
    // Index 1 is the column it's, the second of the table. Its default x'y comes back as a literal
    // with the quote escaped by a backslash.
    EXPECT_EQ(Values(columns, "COLUMN_DEF")[1], "'x\\'y'");
    // The column argument is a pattern that also ends up inside SQL, so its quote has to be
    // escaped just as the table's is.
    EXPECT_EQ(Values(Metadata->GetColumns("", "", "o'k", "it's"), "COLUMN_NAME"),
              std::vector<std::string>{"it's"});
    EXPECT_EQ(Values(Metadata->GetPrimaryKeys("", "", "o'k"), "COLUMN_NAME"),
              std::vector<std::string>{"id"});
    // A backtick within a name is doubled before the name is wrapped in backticks, the same form
    // the CREATE TABLE above uses.
    EXPECT_EQ(Metadata->GetIdentifierConvertor()->Quote("a`b"), "`a``b`");
    Run("DROP TABLE `o'k`");
}

TEST_F(MySqlMetadata, PrimaryKeysAndIndexes) {
    MakeItemTable();
    IDsResultSetPtr keys = Metadata->GetPrimaryKeys("", "", "meta_t");
    EXPECT_EQ(Labels(keys), (std::vector<std::string>{"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME",
                                                      "COLUMN_NAME", "KEY_SEQ", "PK_NAME"}));
    // The key has a single column, so there is one row, and the Next after it must fail. The
    // fields are read by position, counted from 1 in the order of the labels above.
    ASSERT_TRUE(keys->Next());
    EXPECT_EQ(keys->GetString(1), "quorvdb");
    EXPECT_EQ(keys->GetString(3), "meta_t");
    EXPECT_EQ(keys->GetString(4), "id");
    EXPECT_EQ(keys->GetShort(5), 1);
    // The sixth field, PK_NAME, is left null and is not filled with the index name PRIMARY.
    EXPECT_TRUE(keys->IsNull(6));
    EXPECT_FALSE(keys->Next());

    IDsResultSetPtr indexes = Metadata->GetIndexInfo("", "", "meta_t", false, false);
    EXPECT_EQ(Labels(indexes).size(), 13u);
    // An index gives one row for each of its columns. Both indexes here have one column, so two
    // rows come back, the primary key first.
    EXPECT_EQ(Values(indexes, "INDEX_NAME"), (std::vector<std::string>{"PRIMARY", "meta_t_name"}));
    EXPECT_EQ(Values(indexes, "COLUMN_NAME"), (std::vector<std::string>{"id", "name"}));
    // Values reads every field as text, so a Boolean false shows as "False". Both indexes are
    // unique.
    EXPECT_EQ(Values(indexes, "NON_UNIQUE"), (std::vector<std::string>{"False", "False"}));
    EXPECT_EQ(Values(indexes, "TYPE"), (std::vector<std::string>{"3", "3"}));
    EXPECT_EQ(Values(indexes, "ASC_OR_DESC"), (std::vector<std::string>{"A", "A"}));

    // The primary key is the best row identifier.
    EXPECT_EQ(Values(Metadata->GetBestRowIdentifier("", "", "meta_t", 0, true), "COLUMN_NAME"),
              std::vector<std::string>{"id"});
}

TEST_F(MySqlMetadata, KeyQueriesRefuseAnEmptyTableName) {
    // Each call leaves the table name empty. The cross reference leaves only the primary table
    // empty and names the foreign one, so one given name is not enough.
    for (auto query : std::vector<std::function<void()>>{
             [&] { Metadata->GetPrimaryKeys("", "", ""); },
             [&] { Metadata->GetIndexInfo("", "", "", false, false); },
             [&] { Metadata->GetImportedKeys("", "", ""); },
             [&] { Metadata->GetExportedKeys("", "", ""); },
             [&] { Metadata->GetCrossReference("", "", "", "", "", "meta_t"); }}) {
        // The SQL error is caught ahead of the general one, so an SQL error fails the test even if
        // its text were the expected one. The refusal must be a general Exception carrying
        // STableIsNotSpecified.
        try {
            query();
            // Reached only when the call returned normally, which means the empty name was
            // accepted.
            ADD_FAILURE() << "no error";
        } catch (const EDsSQLException&) {
            ADD_FAILURE() << "a general error, not an SQL one";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), STableIsNotSpecified);
        }
    }
}

TEST_F(MySqlMetadata, ForeignKeysComeFromInnoDbTableComments) {
    Run("DROP TABLE IF EXISTS meta_child, meta_note, meta_parent");
    Run("CREATE TABLE meta_parent (id int primary key) ENGINE=InnoDB");
    // The table declares no FOREIGN KEY, so the link can come only from its comment. The text in
    // parentheses is the referring column, then follow the database and table divided by a slash,
    // and last the referred column: pid refers to id of quorvdb.meta_parent.
    Run("CREATE TABLE meta_child (id int primary key, pid int) ENGINE=InnoDB "
        "COMMENT='InnoDB free: 0 kB; (`pid`) REFER `quorvdb/meta_parent`(`id`)'");
    // This comment has parentheses too but no REFER part, so it must not be taken for a key.
    Run("CREATE TABLE meta_note (id int) ENGINE=InnoDB COMMENT='a plain note (for people)'");

    IDsResultSetPtr imported = Metadata->GetImportedKeys("", "", "meta_child");
    EXPECT_EQ(Labels(imported).size(), 14u);
    // The one link in the comment gives one row, with meta_parent on the PK side and meta_child on
    // the FK side.
    ASSERT_TRUE(imported->Next());
    EXPECT_EQ(imported->GetStringByName("PKTABLE_CAT"), "quorvdb");
    EXPECT_EQ(imported->GetStringByName("PKTABLE_NAME"), "meta_parent");
    EXPECT_EQ(imported->GetStringByName("PKCOLUMN_NAME"), "id");
    EXPECT_EQ(imported->GetStringByName("FKTABLE_CAT"), "quorvdb");
    EXPECT_EQ(imported->GetStringByName("FKTABLE_NAME"), "meta_child");
    EXPECT_EQ(imported->GetStringByName("FKCOLUMN_NAME"), "pid");
    EXPECT_EQ(imported->GetShortByName("UPDATE_RULE"), 4);
    EXPECT_EQ(imported->GetShortByName("DEFERRABILITY"), 4);
    EXPECT_FALSE(imported->Next());

    // The same link asked for from the parent's side: the parent's own comment says nothing, so
    // the answer has to come from the comment of meta_child.
    EXPECT_EQ(Values(Metadata->GetExportedKeys("", "", "meta_parent"), "FKTABLE_NAME"),
              std::vector<std::string>{"meta_child"});
    EXPECT_EQ(Values(Metadata->GetCrossReference("", "", "meta_parent", "", "", "meta_child"),
                     "FKCOLUMN_NAME"),
              std::vector<std::string>{"pid"});
    EXPECT_TRUE(Values(Metadata->GetImportedKeys("", "", "meta_note"), "FKTABLE_NAME").empty());
    Run("DROP TABLE meta_child, meta_note, meta_parent");
}

TEST_F(MySqlMetadata, PrivilegesOfTablesAndColumns) {
    MakeItemTable();
    // Users belong to the server and not to the database, so one left by an interrupted run would
    // make CREATE USER fail.
    Run("DROP USER IF EXISTS 'meta_user'@'localhost'");
    Run("CREATE USER 'meta_user'@'localhost'");
    Run("GRANT SELECT, INSERT ON quorvdb.meta_t TO 'meta_user'@'localhost'");
    // This grant covers one column only, which is what separates the two answers below.
    Run("GRANT UPDATE (name) ON quorvdb.meta_t TO 'meta_user'@'localhost'");

    IDsResultSetPtr tables = Metadata->GetTablePrivileges("", "", "meta_t");
    EXPECT_EQ(Labels(tables).size(), 7u);
    std::vector<std::string> privileges = Values(tables, "PRIVILEGE");
    // The order of the privileges is not part of what is tested, so they are sorted before the
    // comparison.
    std::sort(privileges.begin(), privileges.end());
    // Update is missing here because it was granted on name alone; the column answer below reports
    // it.
    EXPECT_EQ(privileges, (std::vector<std::string>{"Insert", "Select"}));
    // The grantee joins user and host with an at sign, without the quotes used in the GRANT.
    EXPECT_EQ(Values(tables, "GRANTEE")[0], "meta_user@localhost");
    EXPECT_EQ(Values(tables, "TABLE_CAT")[0], "quorvdb");

    IDsResultSetPtr columns = Metadata->GetColumnPrivileges("", "", "meta_t", "");
    EXPECT_EQ(Values(columns, "COLUMN_NAME"), std::vector<std::string>{"name"});
    EXPECT_EQ(Values(columns, "PRIVILEGE"), std::vector<std::string>{"Update"});
    EXPECT_EQ(Values(columns, "GRANTEE"), std::vector<std::string>{"meta_user@localhost"});
    Run("DROP USER 'meta_user'@'localhost'");
}

TEST_F(MySqlMetadata, CatalogsTypesAndCapabilities) {
    std::vector<std::string> catalogs = Values(Metadata->GetCatalogs(), "TABLE_CAT");
    EXPECT_NE(std::find(catalogs.begin(), catalogs.end(), "quorvdb"), catalogs.end());
    EXPECT_EQ(Values(Metadata->GetTableTypes(), "TABLE_TYPE"), std::vector<std::string>{"TABLE"});

    IDsResultSetPtr types = Metadata->GetTypeInfo();
    EXPECT_EQ(Values(types, "TYPE_NAME").size(), 33u);
    // Values has already read through this answer, and the checks below count on Next landing on
    // its first row, BIT.
    ASSERT_TRUE(types->Next());
    EXPECT_EQ(types->GetString(1), "BIT");
    EXPECT_EQ(types->GetShort(2), stByte);
    EXPECT_EQ(types->GetInt(3), 1);
    EXPECT_TRUE(types->IsNull(4));
    EXPECT_EQ(types->GetInt(18), 10);
    // The loop has no body because the condition does the moving. It stops on the INTEGER row, or
    // at the end if there is none.
    while (types->Next() && types->GetString(1) != "INTEGER") {
    }
    EXPECT_TRUE(types->GetBoolean(12));
    EXPECT_EQ(types->GetString(4), "");
    // A null string reads as the empty string, so only WasNull tells the two apart. It speaks of
    // the last field read and must directly follow that read.
    EXPECT_TRUE(types->WasNull());

    // A 10.x server.
    EXPECT_TRUE(Metadata->SupportsUnionAll());
    EXPECT_TRUE(Metadata->SupportsOrderByUnrelated());
    EXPECT_TRUE(Metadata->SupportsCatalogsInDataManipulation());
    EXPECT_FALSE(Metadata->SupportsDataManipulationTransactionsOnly());
    // The answer depends on the connection's isolation level: false before this call, true once
    // repeatable read is set.
    Connection->SetTransactionIsolation(tiRepeatableRead);
    EXPECT_TRUE(Metadata->SupportsDataManipulationTransactionsOnly());

    EXPECT_EQ(Metadata->GetDatabaseProductName(), "MySQL");
    EXPECT_EQ(Metadata->GetDriverVersion(), "1.1");
    EXPECT_EQ(Metadata->GetIdentifierQuoteString(), "`");
    IDsIdentifierConvertorPtr convertor = Metadata->GetIdentifierConvertor();
    // Keywords such as order and limit are quoted, while the ordinary name quorvdb is left bare.
    // An empty name needs no quotes.
    EXPECT_EQ(convertor->Quote("order"), "`order`");
    EXPECT_EQ(convertor->Quote("limit"), "`limit`");
    EXPECT_EQ(convertor->Quote("quorvdb"), "quorvdb");
    EXPECT_FALSE(convertor->NeedsQuoting(""));
    EXPECT_EQ(convertor->ExtractQuote("`Name`"), "Name");
}

// A name given as a pattern, its "_" escaped, finds the columns of that
// table, a temporary one too (which the table list does not show), and not
// those of a table that the unescaped pattern would also match.
TEST_F(MySqlMetadata, AnEscapedNameFindsTheColumnsOfTemporaryAndPermanentTables) {
    for (const bool temporary : {false, true}) {
        // The trailing space lets the word be joined straight into the CREATE statement; for a
        // permanent table it is empty.
        const std::string kind = temporary ? "TEMPORARY " : "";
        Run("DROP TABLE IF EXISTS VIDA_ACADEMICA_Q");
        Run("DROP TABLE IF EXISTS VIDAXACADEMICA_Q");
        Run("CREATE " + kind + "TABLE VIDA_ACADEMICA_Q (ALUNO int, NOTA decimal(5,2))");
        // This name differs only by an X where the other has its first underscore. Unescaped, "_"
        // matches any one character, so the column OUTRA would show up in the answer.
        Run("CREATE TABLE VIDAXACADEMICA_Q (OUTRA int)");
        // Both passes ask with the same name, so an answer kept from the permanent table could
        // stand in for the temporary one.
        Metadata->ClearCache();
        IDsResultSetPtr columns =
            Metadata->GetColumns("", "", Metadata->AddEscapeCharToWildcards("VIDA_ACADEMICA_Q"), "");
        EXPECT_EQ(Values(columns, "COLUMN_NAME"), (std::vector<std::string>{"ALUNO", "NOTA"}))
            << kind;
        // TABLE_NAME is repeated for each column, so two columns give the name twice.
        EXPECT_EQ(Values(columns, "TABLE_NAME"),
                  (std::vector<std::string>{"VIDA_ACADEMICA_Q", "VIDA_ACADEMICA_Q"}))
            << kind;
        Run("DROP TABLE VIDA_ACADEMICA_Q");
        Run("DROP TABLE VIDAXACADEMICA_Q");
    }
}

// On a server that keeps table names exactly (lower_case_table_names 0), the
// columns of a name without wildcards are asked for with one SHOW COLUMNS on
// the table itself and no listing; a missing table answers nothing without a
// logged error, a name in another letter case finds nothing (as the listing
// did), and an unknown database still raises.
TEST_F(MySqlMetadata, APlainNameIsLookedUpWithoutTheTableListing) {
    // A server that folds names would find META_PLAIN as meta_plain, and the empty answer expected
    // below would not hold.
    if (Row("SELECT @@lower_case_table_names") != std::vector<std::string>{"0"})
        GTEST_SKIP() << "the server folds table names";
    Run("DROP TABLE IF EXISTS meta_plain");
    Run("CREATE TABLE meta_plain (A int, B varchar(3))");
    Run("CREATE TEMPORARY TABLE meta_plain_tmp (C int)");
    // Two names that are found, one permanent and one temporary, and two that are not: one in
    // other letter case and one that does not exist.
    const struct {
        const char* Table;
        std::vector<std::string> Columns;
    } cases[] = {{"meta_plain", {"A", "B"}},
                 {"meta_plain_tmp", {"C"}},
                 {"META_PLAIN", {}},
                 {"meta_plain_missing", {}}};
    for (const auto& c : cases) {
        // The cache is emptied and a new log started for each name, so the counts below belong to
        // that name alone.
        Metadata->ClearCache();
        TLogCapture log;
        IDsResultSetPtr columns =
            Metadata->GetColumns("", "", Metadata->AddEscapeCharToWildcards(c.Table), "");
        EXPECT_EQ(Values(columns, "COLUMN_NAME"), c.Columns) << c.Table;
        // Builds the expected names by repeating the table once per column: two for meta_plain,
        // one for meta_plain_tmp, none for the names not found.
        EXPECT_EQ(Values(columns, "TABLE_NAME"),
                  std::vector<std::string>(c.Columns.size(), c.Table))
            << c.Table;
        for (const auto& entry : log.Entries())
            EXPECT_TRUE(entry.Error.empty()) << c.Table << ": " << entry.Message;
        // The count of statements is checked only for tables that exist; for the other two only
        // the empty answer and the clean log matter.
        if (!c.Columns.empty()) {
            EXPECT_EQ(CountLogged(log, "SHOW TABLES"), 0u) << c.Table;
            EXPECT_EQ(CountLogged(log, "SHOW COLUMNS"), 1u) << c.Table;
        }
    }
    Metadata->ClearCache();
    // A missing table gives an empty answer, but a missing database is an error that reaches the
    // caller.
    EXPECT_THROW(Metadata->GetColumns("quorvdb_missing", "", "meta_plain", ""), EDsSQLException);
    // With the word TEMPORARY the statement can drop only a temporary table.
    Run("DROP TEMPORARY TABLE meta_plain_tmp");
    Run("DROP TABLE meta_plain");
}

// A result set's column attributes come from the cached column answer: they
// stay what it said until the cache (all of it, or the table's key) is
// cleared, then follow the table as it is.
TEST_F(MySqlMetadata, ResultSetColumnsFollowTheCachedAnswerUntilCleared) {
    Run("DROP TABLE IF EXISTS meta_rsm");
    Run("CREATE TABLE meta_rsm (id int auto_increment primary key, v varchar(5) default 'x')");
    // Runs the query in a new statement and writes each column as name:table:auto:default. The id
    // column gives "id:meta_rsm:auto:", its last part empty for want of a default.
    auto attributes = [&] {
        IDsStatementPtr statement = Connection->CreateStatement();
        IDsResultSetPtr rows = statement->ExecuteQuery("SELECT * FROM meta_rsm");
        IDsResultSetMetadataPtr metadata = rows->GetMetadata();
        std::vector<std::string> found;
        for (int32_t i = 1; i <= metadata->GetColumnCount(); ++i)
            found.push_back(metadata->GetColumnName(i) + ":" + metadata->GetTableName(i) + ":" +
                            (metadata->IsAutoIncrement(i) ? "auto" : "") + ":" +
                            metadata->GetDefaultValue(i));
        statement->Close();
        return found;
    };
    auto expected = [](const std::string& Default) {
        // Default is passed with its own SQL quotes, since the metadata gives a text default as a
        // literal.
        return std::vector<std::string>{"id:meta_rsm:auto:", "v:meta_rsm::" + Default};
    };
    // Changed by another connection, behind the cache.
    const auto alterElsewhere = [](const std::string& SQL) { Connect()->CreateStatement()->ExecuteUpdate(SQL); };
    Metadata->ClearCache();
    // This first reading fills the cache, so the 'x' it finds is what the next one must repeat
    // after the change to 'y'.
    EXPECT_EQ(attributes(), expected("'x'"));
    alterElsewhere("ALTER TABLE meta_rsm MODIFY v varchar(5) default 'y'");
    EXPECT_EQ(attributes(), expected("'x'")) << "answered from the cache";
    Metadata->ClearCache();
    EXPECT_EQ(attributes(), expected("'y'"));
    alterElsewhere("ALTER TABLE meta_rsm MODIFY v varchar(5) default 'z'");
    // Clears one table's answer in place of the whole cache. The key holds the name in its escaped
    // form, so the bare meta_rsm, with its unescaped underscore, would name another key. The empty
    // parts match the empty arguments of the request.
    Metadata->ClearCache("get-columns:::" + Metadata->AddEscapeCharToWildcards("meta_rsm") + ":");
    EXPECT_EQ(attributes(), expected("'z'"));
    // A change made through the connection itself is read at once.
    Run("ALTER TABLE meta_rsm MODIFY v varchar(5) default 'w'");
    // There is no ClearCache before this reading: the ALTER went through Connection, and that
    // alone must make the old answer 'z' disappear.
    EXPECT_EQ(attributes(), expected("'w'"));
    Run("DROP TABLE meta_rsm");
}

// What a statement's result was linked to is kept for the statement, but
// only for a result of the same columns: the same text answering other
// columns (the table altered behind the cache) is linked afresh, each
// column by its own name.
TEST_F(MySqlMetadata, AStatementAnsweringOtherColumnsIsLinkedAfresh) {
    Run("DROP TABLE IF EXISTS meta_links");
    Run("CREATE TABLE meta_links (id int auto_increment primary key, v varchar(5))");
    // Writes each column as label:name:auto. The label is known from the result itself, while the
    // name and the auto mark come from linking the column to its table.
    auto columns = [&] {
        IDsStatementPtr statement = Connection->CreateStatement();
        IDsResultSetPtr rows = statement->ExecuteQuery("SELECT * FROM meta_links");
        IDsResultSetMetadataPtr metadata = rows->GetMetadata();
        std::vector<std::string> found;
        for (int32_t i = 1; i <= metadata->GetColumnCount(); ++i)
            found.push_back(metadata->GetColumnLabel(i) + ":" + metadata->GetColumnName(i) + ":" +
                            (metadata->IsAutoIncrement(i) ? "auto" : ""));
        statement->Close();
        return found;
    };
    Metadata->ClearCache();
    EXPECT_EQ(columns(), (std::vector<std::string>{"id:id:auto", "v:v:"}));
    // Repeating the same text lets the links kept from the first run be used before the table
    // changes.
    EXPECT_EQ(columns(), (std::vector<std::string>{"id:id:auto", "v:v:"}));
    // Altered by another connection, behind the cache.
    Connect()->CreateStatement()->ExecuteUpdate("ALTER TABLE meta_links ADD COLUMN w int FIRST");
    // Adding w in front moves id from position 1 to 2. Links reused by position would give
    // "w:id:auto". The column answer in the cache does not know w yet, so w has a label but no
    // name.
    EXPECT_EQ(columns(), (std::vector<std::string>{"w::", "id:id:auto", "v:v:"}));
    Run("DROP TABLE meta_links");
}

// A BIGINT UNSIGNED beyond the signed range does not read as a 64-bit
// integer: GetLong raises naming the column; the text and the decimal keep it.
TEST_F(MySqlMetadata, GetLongOfAnUnsignedValueBeyondTheSignedRangeRaises) {
    Run("DROP TABLE IF EXISTS meta_unsigned");
    Run("CREATE TABLE meta_unsigned (id int, big bigint unsigned)");
    // The values are the largest signed 64-bit integer, the one just above it, and the largest
    // unsigned one.
    Run("INSERT INTO meta_unsigned VALUES (1, 9223372036854775807), (2, 9223372036854775808), "
        "(3, 18446744073709551615)");
    IDsStatementPtr statement = Connection->CreateStatement();
    IDsResultSetPtr rows = statement->ExecuteQuery("SELECT big FROM meta_unsigned ORDER BY id");
    ASSERT_TRUE(rows->Next());
    // The upper bound itself still fits and must read without an error.
    EXPECT_EQ(rows->GetLong(1), INT64_MAX);
    // The texts follow the order of the ids, so each step reads the next row.
    for (const char* text : {"9223372036854775808", "18446744073709551615"}) {
        ASSERT_TRUE(rows->Next());
        // The error is raised on reading, not on moving to the row, so the same field can still be
        // read as text and as a decimal afterwards.
        EXPECT_EQ(ErrorOf([&] { rows->GetLong(1); }),
                  "Conversion error for field \"big\" to SQLType \"Long\"");
        EXPECT_EQ(rows->GetString(1), text);
        EXPECT_EQ(static_cast<long double>(rows->GetBigDecimal(1)), SqlStrToFloat(text));
    }
    statement->Close();
    Run("DROP TABLE meta_unsigned");
}
