// The ADO metadata against MariaDB: catalogue queries through the schema
// rowsets with restrictions.
#include "AdoServerFixture.h"
#include "dbc/drivers/ado/DsDbcAdoMetadata.h"
#include "rtl/SysUtils.h"
#include "support/ChildProcess.h"
#include "support/ReplyCutter.h"

namespace {

using Strings = std::vector<std::string>;

// Rewinds first, so one result set can be read for several columns in turn. It leaves the cursor
// behind the last row: a caller that wants to step through the rows afterwards must call
// BeforeFirst again.
Strings Column(const IDsResultSetPtr& Rows, const std::string& Name) {
    Strings result;
    Rows->BeforeFirst();
    while (Rows->Next()) result.push_back(Rows->GetStringByName(Name));
    return result;
}

// Adds a decoy table and a procedure to what AdoServer sets up. Both are dropped before they are
// created, so objects left by an aborted run do not make SetUp fail.
class AdoMetadata : public AdoServer {
protected:
    void SetUp() override {
        AdoServer::SetUp();
        Run("DROP TABLE IF EXISTS adoXitems");
        // Differs from ado_items only where that has "_". As a LIKE pattern "ado_items" matches
        // both names, so a lookup that forgets to escape would also return this table or its
        // column "other".
        Run("CREATE TABLE adoXitems (other INT)");
        Run("DROP PROCEDURE IF EXISTS ado_proc");
        // One IN INT and one OUT BIGINT, so that the parameter rows differ in both direction and
        // type.
        Run("CREATE PROCEDURE ado_proc(IN amount INT, OUT total BIGINT) SELECT amount * 2 INTO total");
        Metadata = Connection->GetMetadata();
    }
    void TearDown() override {
        Run("DROP TABLE IF EXISTS adoXitems");
        Run("DROP PROCEDURE IF EXISTS ado_proc");
        AdoServer::TearDown();
    }
    IDsDatabaseMetadataPtr Metadata;
};

// The expected lists have exactly one element, so a hit on adoXitems fails the test just as a
// missing ado_items does.
TEST_F(AdoMetadata, TablesAndColumnsAreFoundByExactNames) {
    const std::string db = TestServer().Database;
    IDsResultSetPtr tables = Metadata->GetTables(db, "", "ado_items", {"TABLE"});
    EXPECT_EQ(Column(tables, "TABLE_NAME"), Strings{"ado_items"});
    EXPECT_EQ(Column(tables, "TABLE_CAT"), Strings{db});
    EXPECT_EQ(Column(tables, "TABLE_TYPE"), Strings{"TABLE"});
    // A table asked for under the wrong type gives no rows rather than an error.
    EXPECT_TRUE(Column(Metadata->GetTables(db, "", "ado_items", {"VIEW"}), "TABLE_NAME").empty());

    // A "_" escaped for a pattern is the character itself.
    const std::string escaped = Metadata->AddEscapeCharToWildcards("ado_items");
    // The table argument is a pattern here, hence the escaped name; the empty column pattern
    // stands for all columns.
    IDsResultSetPtr columns = Metadata->GetColumns(db, "", escaped, "");
    EXPECT_EQ(Column(columns, "COLUMN_NAME"),
              (Strings{"id", "name", "memo", "price", "qty", "born", "stamp", "data"}));
    // Column() ran to the end, so the cursor has to go back before single rows are checked.
    columns->BeforeFirst();
    ASSERT_TRUE(columns->Next());
    EXPECT_EQ(columns->GetIntByName("ORDINAL_POSITION"), 1);
    EXPECT_FALSE(columns->GetBooleanByName("READONLY"));
    EXPECT_TRUE(columns->IsNullByName("TYPE_NAME"));
    // From row 1 (id) three steps lead to row 4, price. The four single steps further down lead on
    // to row 8, data. A new column in ado_items would shift both.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(columns->Next());
    EXPECT_EQ(columns->GetStringByName("COLUMN_NAME"), "price");
    EXPECT_EQ(columns->GetIntByName("NUM_PREC_RADIX"), 10);   // the precision
    EXPECT_EQ(columns->GetIntByName("DECIMAL_DIGITS"), 2);
    ASSERT_TRUE(columns->Next());
    ASSERT_TRUE(columns->Next());
    ASSERT_TRUE(columns->Next());
    ASSERT_TRUE(columns->Next());
    EXPECT_EQ(columns->GetStringByName("COLUMN_NAME"), "data");
    EXPECT_FALSE(columns->GetBooleanByName("SEARCHABLE"));   // a long column
}

TEST_F(AdoMetadata, KeysIndexesAndProcedures) {
    const std::string db = TestServer().Database;
    IDsResultSetPtr keys = Metadata->GetPrimaryKeys(db, "", "ado_items");
    EXPECT_EQ(Column(keys, "COLUMN_NAME"), Strings{"id"});
    keys->BeforeFirst();
    ASSERT_TRUE(keys->Next());
    EXPECT_EQ(keys->GetShortByName("KEY_SEQ"), 1);

    // With these flags the non-unique index is listed too, not just the primary key.
    IDsResultSetPtr indexes = Metadata->GetIndexInfo(db, "", "ado_items", false, false);
    EXPECT_EQ(Column(indexes, "INDEX_NAME"), (Strings{"PRIMARY", "ado_items_name"}));
    // Booleans read as text come out as "False" and "True". The three lists run in parallel:
    // PRIMARY is unique and covers id, ado_items_name is not unique and covers name.
    EXPECT_EQ(Column(indexes, "NON_UNIQUE"), (Strings{"False", "True"}));
    EXPECT_EQ(Column(indexes, "COLUMN_NAME"), (Strings{"id", "name"}));

    IDsResultSetPtr procedures = Metadata->GetProcedures(db, "", "ado_proc");
    EXPECT_EQ(Column(procedures, "PROCEDURE_NAME"), Strings{"ado_proc"});
    IDsResultSetPtr parameters = Metadata->GetProcedureColumns(db, "", "ado_proc", "");
    EXPECT_EQ(Column(parameters, "COLUMN_NAME"), (Strings{"amount", "total"}));
    EXPECT_EQ(Column(parameters, "COLUMN_TYPE"), (Strings{"1", "2"}));   // in, out
    // The types are the library's own numbers compared as text: INT maps to stInteger and BIGINT
    // to stLong.
    EXPECT_EQ(Column(parameters, "DATA_TYPE"),
              (Strings{std::to_string(stInteger), std::to_string(stLong)}));

    // Order counts here as well as content, since the vectors are compared element by element.
    EXPECT_EQ(Column(Metadata->GetTableTypes(), "TABLE_TYPE"),
              (Strings{"ALIAS", "TABLE", "SYNONYM", "SYSTEM TABLE", "VIEW", "GLOBAL TEMPORARY",
                       "LOCAL TEMPORARY", "SYSTEM VIEW"}));
    EXPECT_FALSE(Column(Metadata->GetTypeInfo(), "TYPE_NAME").empty());
}

TEST_F(AdoMetadata, RestrictionsGoOnlyWhereTheProviderTakesThem) {
    // IsSchemaSupported and BuildRestrictions are reached through the ADO class, so the interface
    // pointer is cast; the assertion ends the test before a null pointer could be used.
    auto metadata = std::dynamic_pointer_cast<TDsAdoDatabaseMetadata>(Metadata);
    ASSERT_TRUE(metadata);
    ASSERT_TRUE(metadata->IsSchemaSupported(adSchemaTables));
    const int32_t adSchemaViews = 23;   // not served
    EXPECT_FALSE(metadata->IsSchemaSupported(adSchemaViews));
    // A null variant stands for "no restrictions". It comes back both when no values are given and
    // when the schema is not supported, even though a value was passed in the second case.
    EXPECT_TRUE(metadata->BuildRestrictions(adSchemaTables, {}).IsNull());
    EXPECT_TRUE(metadata->BuildRestrictions(adSchemaViews, {"x"}).IsNull());

    // Indexes take the catalog, the schema, the index name and the table
    // (positions 0, 1, 2 and 4), not the type.
    const Variant index =
        metadata->BuildRestrictions(adSchemaIndexes, {"db", "", "", "1", "t/_x"});
    // Positions are kept, not closed up: the blank schema at 1 and the type "1" at 3 become empty
    // elements, so the table stays at 4.
    ASSERT_EQ(index.ArrayCount(), 5);
    EXPECT_EQ(index.GetElement(0).ToString(), "db");
    EXPECT_TRUE(index.GetElement(1).IsEmpty());
    EXPECT_TRUE(index.GetElement(3).IsEmpty());
    // The escape is taken off again, "t/_x" becoming "t_x", because a restriction is compared as a
    // plain name and not as a pattern.
    EXPECT_EQ(index.GetElement(4).ToString(), "t_x");

    // Names are quoted as the provider quotes them; "[]" while it cannot say.
    EXPECT_EQ(Metadata->GetIdentifierQuoteString(), "`");
    EXPECT_EQ(Metadata->GetIdentifierConvertor()->Quote("two words"), "`two words`");

    // The server keeps no schemas: an empty answer of the layout.
    IDsResultSetPtr schemas = Metadata->GetSchemas();
    // The column layout must be there even without rows, so callers can read the metadata of an
    // empty answer.
    EXPECT_EQ(schemas->GetMetadata()->GetColumnCount(), 1);
    EXPECT_FALSE(schemas->Next());
}

TEST_F(AdoMetadata, PrivilegesGrantedOnTheTableAndItsColumns) {
    const std::string db = TestServer().Database;
    Run("CREATE USER IF NOT EXISTS ado_reader");
    // A grant on the whole table and one on a single column, so that each of the two privilege
    // queries has a row of its own to find.
    Run("GRANT SELECT ON ado_items TO ado_reader");
    Run("GRANT UPDATE (name) ON ado_items TO ado_reader");
    IDsResultSetPtr tables = Metadata->GetTablePrivileges(db, "", "ado_items");
    bool select = false;
    // Other grants may be listed in any order, so every row is looked at and one hit is kept. The
    // grantee is searched for as a part of the text because MariaDB reports it with quotes and a
    // host.
    while (tables->Next())
        select |= tables->GetStringByName("PRIVILEGE") == "SELECT" &&
                  tables->GetStringByName("GRANTEE").find("ado_reader") != std::string::npos;
    EXPECT_TRUE(select);
    IDsResultSetPtr columns = Metadata->GetColumnPrivileges(db, "", "ado_items", "name");
    bool update = false;
    // IS_GRANTABLE is "NO" because the grant was made without WITH GRANT OPTION.
    while (columns->Next())
        update |= columns->GetStringByName("PRIVILEGE") == "UPDATE" &&
                  columns->GetStringByName("COLUMN_NAME") == "name" &&
                  columns->GetStringByName("IS_GRANTABLE") == "NO";
    EXPECT_TRUE(update);
    // Users belong to the whole server and do not go away with the tables, so this one is dropped
    // here.
    Run("DROP USER ado_reader");
}

}  // namespace

// Catalogue questions through a relay that cuts the link right after the
// server answered the provider's catalogue query: each fails naming the lost
// connection, where it was an empty answer (no such table, no column, no
// key). A table that is not there is an empty answer, no error.
TEST_F(AdoMetadata, ACatalogueQuestionWhoseAnswerWasLostIsAnErrorNotAnEmptyAnswer) {
    enum TQuestion { qTables, qColumns, qPrimaryKeys };
    const struct {
        TQuestion Question;
        const char* Table;
    } cases[] = {{qTables, "ado_items"}, {qColumns, "ado_items"}, {qPrimaryKeys, "ado_items"},
                 {qTables, "ado_not_there"}, {qColumns, "ado_not_there"}};
    for (const auto& c : cases) {
        // Decides both whether the link is cut and which outcome is expected.
        const bool there = std::string(c.Table) == "ado_items";
        SCOPED_TRACE(std::to_string(c.Question) + " " + c.Table);
        // The body runs in a child process and reports through its exit code alone, so the checks
        // are collected as bits instead of being made with EXPECT.
        const int code = childprocess::Run(
            [&] {
                ReplyCutter relay(TestServer().Host, TestServer().Port);
                // Must match the text in the connection string exactly. Otherwise nothing is
                // replaced, the connection goes past the relay, and the cases that expect a cut
                // end with bit 32.
                const std::string direct =
                    "SERVER=" + TestServer().Host + ";PORT=" + std::to_string(TestServer().Port);
                const std::string relayed = "SERVER=127.0.0.1;PORT=" + std::to_string(relay.Port());
                auto connection = AdoConnect(AdoUrl(StringReplace(MariaDbConnectionString(), direct, relayed, 0)),
                                             TestServer().User, TestServer().Password);
                connection->Open();
                const IDsDatabaseMetadataPtr catalogue = connection->GetMetadata();
                const std::string db = TestServer().Database;
                // Armed only after the connection is open and its metadata fetched, so the cut
                // hits the catalogue query and not the login.
                if (there) relay.CutReplyTo("INFORMATION_SCHEMA");
                // Stays -1 when the question itself throws, which tells that failure in the
                // printed line from one while reading rows.
                int rows = -1;
                std::string error = "no error";
                try {
                    IDsResultSetPtr answer;
                    switch (c.Question) {
                        case qTables: answer = catalogue->GetTables(db, "", c.Table, {}); break;
                        case qColumns: answer = catalogue->GetColumns(db, "", c.Table, ""); break;
                        case qPrimaryKeys: answer = catalogue->GetPrimaryKeys(db, "", c.Table); break;
                    }
                    // Reading belongs inside the try, since the loss may show only while rows are
                    // fetched. A null answer counts as zero rows.
                    for (rows = 0; answer && answer->Next();) ++rows;
                } catch (const std::exception& e) {
                    error = e.what();
                }
                // Exactly one cut is wanted for an existing table and none for a missing one. The
                // bits add up: no cut and no error on ado_items gives 32 + 1 = 33.
                int failed = relay.Cuts() == (there ? 1 : 0) ? 0 : 32;
                if (there && error.find("Lost connection") == std::string::npos) failed |= 1;
                if (!there && (error != "no error" || rows != 0)) failed |= 2;
                // The parent sees only the code, so the error text and the row count are printed
                // here.
                if (failed) std::fprintf(stderr, "%s | %d rows\n", error.c_str(), rows);
                return failed;
            },
            120);
        // 1: a lost answer was not an error naming the lost connection; 2:
        // no such table was not an empty answer; 32: no cut made.
        EXPECT_EQ(code, 0);
    }
}
