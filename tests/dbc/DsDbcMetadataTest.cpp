// The metadata base: its answer cache and keys, the fixed layouts, the best
// row identifier it derives from keys, indexes and columns, the in-memory
// answers, and the identifier convertor.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "dbc/DsDbcConnection.h"
#include "dbc/DsDbcMetadata.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"

namespace {

// A metadata whose catalogue is a few scripted answers; it counts how often
// each uncached query runs.
class TScriptedMetadata : public TDsAbstractDatabaseMetadata {
public:
    using TDsAbstractDatabaseMetadata::ConstructVirtualResultSet;
    using TDsAbstractDatabaseMetadata::TDsAbstractDatabaseMetadata;

    // Reading an entry that was not counted yet adds it as 0, so a test can check that a query did
    // not run without preparing the map.
    std::map<std::string, int> Calls;
    TStringDynArray Tables{"alpha", "beta"};
    // The flag is looked at after the call is counted, so a failed attempt still shows in Calls.
    bool FailTables = false;
    // Rows of GetPrimaryKeys / GetIndexInfo (index name, column) / GetColumns
    // (name, type) for any table.
    TStringDynArray PrimaryKey;
    // An index over several columns is several pairs with the same name, and those pairs need not
    // stand next to each other.
    std::vector<std::pair<std::string, std::string>> Indexes;
    std::vector<std::pair<std::string, TDsSQLType>> Columns;
    // Answers overridden by a test.
    std::function<bool()> StoresLower, StoresUpper, StoresMixed;
    std::string Keywords;
    // Tests that work with escaped wildcards set this to a backslash before they ask anything. The
    // value is read anew on each call, so a change takes effect at once.
    std::string Escape = "%";

    bool StoresLowerCaseIdentifiers() override {
        // An unset std::function tests as false, so without an override the answer of the base
        // class comes through.
        return StoresLower ? StoresLower()
                           : TDsAbstractDatabaseMetadata::StoresLowerCaseIdentifiers();
    }
    bool StoresUpperCaseIdentifiers() override {
        return StoresUpper ? StoresUpper()
                           : TDsAbstractDatabaseMetadata::StoresUpperCaseIdentifiers();
    }
    bool StoresMixedCaseIdentifiers() override {
        return StoresMixed ? StoresMixed()
                           : TDsAbstractDatabaseMetadata::StoresMixedCaseIdentifiers();
    }
    std::string GetSQLKeywords() override { return Keywords; }
    std::string GetSearchStringEscape() override { return Escape; }

protected:
    // Pattern is compared as plain text: an empty one gives every scripted table, anything else
    // just the table of exactly that name. A pattern such as "o%" thus gives an empty answer,
    // which is still cached and counted.
    IDsResultSetPtr UncachedGetTables(const std::string& Catalog, const std::string&,
                                      const std::string& Pattern, const TStringDynArray&) override {
        ++Calls["tables"];
        if (FailTables) throw EDsSQLException(1146, "SQL Error: no such table");
        auto result = ConstructVirtualResultSet(MetadataColumnDefs(mlTables));
        for (const std::string& table : Tables) {
            if (!Pattern.empty() && Pattern != table) continue;
            result->MoveToInsertRow();
            result->UpdateString(1, Catalog);
            result->UpdateString(3, table);
            result->UpdateString(4, "TABLE");
            result->InsertRow();
        }
        return result;
    }
    IDsResultSetPtr UncachedGetSchemas() override {
        ++Calls["schemas"];
        return TDsAbstractDatabaseMetadata::UncachedGetSchemas();
    }
    IDsResultSetPtr UncachedGetCatalogs() override {
        ++Calls["catalogs"];
        return TDsAbstractDatabaseMetadata::UncachedGetCatalogs();
    }
    IDsResultSetPtr UncachedGetPrimaryKeys(const std::string&, const std::string&,
                                           const std::string& Table) override {
        ++Calls["keys"];
        auto result = ConstructVirtualResultSet(MetadataColumnDefs(mlPrimaryKeys));
        // Column 5 numbers the key columns from 1 in the order of the script.
        int16_t seq = 1;
        for (const std::string& column : PrimaryKey) {
            result->MoveToInsertRow();
            result->UpdateString(3, Table);
            result->UpdateString(4, column);
            result->UpdateShort(5, seq++);
            result->InsertRow();
        }
        return result;
    }
    // Both flags are ignored, so the same rows come back whatever a caller asks for; the flags
    // matter to these tests as parts of the cache key.
    IDsResultSetPtr UncachedGetIndexInfo(const std::string&, const std::string&,
                                         const std::string& Table, bool, bool) override {
        ++Calls["indexes"];
        auto result = ConstructVirtualResultSet(MetadataColumnDefs(mlIndexInfo));
        for (const auto& [index, column] : Indexes) {
            result->MoveToInsertRow();
            result->UpdateString(3, Table);
            result->UpdateString(6, index);
            result->UpdateString(9, column);
            result->InsertRow();
        }
        return result;
    }
    // The column name pattern is ignored and all scripted columns are returned. Tests therefore
    // tell two requests apart by the count in Calls, not by their rows.
    IDsResultSetPtr UncachedGetColumns(const std::string&, const std::string&,
                                       const std::string& Table, const std::string&) override {
        ++Calls["columns"];
        auto result = ConstructVirtualResultSet(MetadataColumnDefs(mlColumns));
        for (const auto& [name, type] : Columns) {
            result->MoveToInsertRow();
            result->UpdateString(3, Table);
            result->UpdateString(4, name);
            result->UpdateShort(5, type);
            result->UpdateString(6, TypeText(type));
            // These two fixed values are carried into columns 5 and 6 of the best row identifier,
            // where a test looks for exactly 10 and 65535.
            result->UpdateInt(7, 10);
            result->UpdateInt(8, 65535);
            result->InsertRow();
        }
        return result;
    }

private:
    static std::string TypeText(TDsSQLType Type) { return "type" + IntToStr(Type); }
};

// The connection that owns a scripted metadata, as drivers own theirs.
class TMetadataConnection : public TDsAbstractConnection {
public:
    explicit TMetadataConnection(const TStrings* Info = nullptr)
        : TDsAbstractConnection(nullptr, "qdbc:test://host/db", nullptr, "host", 0, "db", "", "",
                                Info) {
        // The metadata takes the connection's own pointer and its FInfo, so it is made in the
        // body, after the base constructor has set up both.
        FMetadata = std::make_shared<TScriptedMetadata>(this, "qdbc:test://host/db", FInfo.get());
    }
    // The cast is to a reference, so metadata of another class would throw std::bad_cast here
    // instead of giving a null pointer.
    TScriptedMetadata& Scripted() { return dynamic_cast<TScriptedMetadata&>(*FMetadata); }
};

// Each test gets a connection of its own, so the cache starts empty and the counters at zero.
// Metadata and Script are the same object: tests ask through the interface and set up the answers
// through Script. Connection has to be declared first, since the other two members are initialized
// from it.
class MetadataTest : public ::testing::Test {
protected:
    std::shared_ptr<TMetadataConnection> Connection = std::make_shared<TMetadataConnection>();
    IDsDatabaseMetadataPtr Metadata = Connection->GetMetadata();
    TScriptedMetadata& Script = Connection->Scripted();

    // Reads one column of all rows as text. It rewinds first, so the cursor may stand anywhere,
    // and it leaves the cursor after the last row, so a caller that goes on reading must call
    // First or BeforeFirst.
    static TStringDynArray Column(const IDsResultSetPtr& ResultSet, int32_t Index) {
        TStringDynArray values;
        ResultSet->BeforeFirst();
        while (ResultSet->Next()) values.push_back(ResultSet->GetString(Index));
        return values;
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// The cache

TEST_F(MetadataTest, RepeatedQueryIsAnsweredFromTheCacheUntilCleared) {
    EXPECT_EQ(Column(Metadata->GetTables("", "", "", {}), 3), (TStringDynArray{"alpha", "beta"}));
    // The second request has to give the same rows although the query does not run again.
    EXPECT_EQ(Column(Metadata->GetTables("", "", "", {}), 3), (TStringDynArray{"alpha", "beta"}));
    EXPECT_EQ(Script.Calls["tables"], 1);

    // The schemas are asked for once, their key is cleared, and they are asked for again, which
    // makes 2. The tables are still answered from the first query, so their count stays at 1.
    Metadata->GetSchemas();
    Metadata->ClearCache("get-schemas");
    Metadata->GetSchemas();
    Metadata->GetTables("", "", "", {});
    EXPECT_EQ(Script.Calls["schemas"], 2);
    EXPECT_EQ(Script.Calls["tables"], 1) << "clearing one key keeps the others";

    // Without a key the whole cache goes, so each of the two queries runs once more: tables from 1
    // to 2, schemas from 2 to 3.
    Metadata->ClearCache();
    Metadata->GetTables("", "", "", {});
    Metadata->GetSchemas();
    EXPECT_EQ(Script.Calls["tables"], 2);
    EXPECT_EQ(Script.Calls["schemas"], 3);
}

// A table made or dropped drops what may tell of it: its own answers (its
// name in any case, escaped in a pattern), answers for a pattern, and the
// lists of tables; another table's answers stay.
TEST_F(MetadataTest, ClearingOneTableKeepsWhatTellsOfOthersOnly) {
    IDsDatabaseMetadata& m = *Metadata;
    // The requests name the table escaped in a pattern and in upper case, with and without a
    // catalogue and schema, next to requests for another table, a pattern and a list of tables.
    const auto ask = [&] {
        m.GetColumns("c", "s", "vida\\_x", "");
        m.GetPrimaryKeys("", "", "VIDA_X");
        m.GetColumns("c", "s", "other", "");
        m.GetPrimaryKeys("c", "s", "other");
        m.GetIndexInfo("c", "s", "other", false, true);
        m.GetColumns("c", "s", "o%", "");
        m.GetTables("c", "s", "other", {});
    };
    // With this escape the text vida\_x names one table. With another escape its underscore would
    // be a wildcard and the request would count as a pattern.
    Script.Escape = "\\";
    ask();
    // The first round only fills the cache; the counts start over so that they show just what the
    // second round had to ask again.
    Script.Calls.clear();
    Metadata->ClearCacheOfTable("Vida_X");
    ask();
    // Of the three column requests only the one for "other" is still cached. The pattern o% could
    // not match Vida_X, but it is dropped all the same, because answers for patterns go with any
    // table.
    EXPECT_EQ(Script.Calls["columns"], 2) << "vida_x and the pattern o% asked again";
    EXPECT_EQ(Script.Calls["keys"], 1) << "VIDA_X asked again, other kept";
    EXPECT_EQ(Script.Calls["indexes"], 0);
    // The list was asked for with the name "other", yet it is dropped too: lists of tables are not
    // kept by the name they were asked with.
    EXPECT_EQ(Script.Calls["tables"], 1) << "lists of tables are asked again";
}

// A table made or dropped drops the links of every statement whose text
// names it (in any case, within a longer name too), however often it is
// made and dropped again: a statement kept since its last clearing, kept
// again after its links went, or kept after the whole list went, is looked
// through at its next one; the others stay, with their links replaced too.
TEST_F(MetadataTest, ClearingATableAgainDropsTheLinksOfStatementsKeptSince) {
    TScriptedMetadata& m = Script;
    // Every call makes a new object, so keeping a statement again really replaces its links.
    const auto links = [] {
        auto made = std::make_shared<TDsSelectColumnLinks>();
        made->Checkable = true;
        return made;
    };
    // A null answer means that the statement has no usable links, either because they were dropped
    // or because none were kept.
    const auto kept = [&](const std::string& SQL) { return m.GetSelectColumnLinks(SQL) != nullptr; };
    // The header names CAD_ALUNOS and neither of the tables cleared first. The list names its
    // table in lower case, and the longer statement holds the same name as the start of another
    // one, so both case and partial matches are covered.
    const std::string header = "Select A.NOME From quorvdb.CAD_ALUNOS A Where A.MATRICULA = \"25C900\"";
    const std::string list = "select * from vida_academica order by ORDEM";
    const std::string longer = "SELECT * FROM VIDA_ACADEMICA_2";
    m.KeepSelectColumnLinks(header, links());
    m.KeepSelectColumnLinks(list, links());
    m.ClearCacheOfTable("Vida_Academica");
    EXPECT_TRUE(kept(header));
    EXPECT_FALSE(kept(list));

    // Kept again as a table made again as it was keeps them.
    ASSERT_NE(m.RevalidateSelectColumnLinks(list), nullptr);
    // Revalidation has made the dropped links usable again under the same text, so the next
    // clearing of this table must find the statement once more.
    ASSERT_TRUE(kept(list));
    m.KeepSelectColumnLinks(longer, links());
    m.ClearCacheOfTable("GRADE");
    EXPECT_TRUE(kept(list)) << "another table's name";
    m.ClearCacheOfTable("VIDA_ACADEMICA");
    EXPECT_FALSE(kept(list)) << "kept again since the last clearing";
    // VIDA_ACADEMICA is found inside VIDA_ACADEMICA_2. Dropping too much only costs another look
    // at the catalogue, while dropping too little would leave stale links.
    EXPECT_FALSE(kept(longer)) << "kept since the last clearing";
    EXPECT_TRUE(kept(header));

    // Links replaced for a statement kept before stay until its own table
    // goes.
    m.KeepSelectColumnLinks(header, links());
    // The header was looked through in earlier clearings, and its new links must not make it count
    // as naming this table. The clearing of cad_alunos below then shows that the replaced links
    // can still be found by their own table.
    m.ClearCacheOfTable("vida_academica");
    EXPECT_TRUE(kept(header));
    m.ClearCacheOfTable("cad_alunos");
    EXPECT_FALSE(kept(header));

    // After the whole list went, the same statements kept anew.
    m.KeepSelectColumnLinks(list, links());
    m.ClearCache();
    // Nothing remembered from before the full clearing may hide these statements: the table was
    // cleared earlier under the same name, and the list was known then too.
    m.KeepSelectColumnLinks(list, links());
    m.KeepSelectColumnLinks(header, links());
    m.ClearCacheOfTable("VIDA_ACADEMICA");
    EXPECT_FALSE(kept(list));
    EXPECT_TRUE(kept(header));

    // More tables cleared than are remembered: each still drops its own.
    for (int i = 0; i < 100; ++i) {
        // The ending "_X" keeps one name from being part of another: T1_X does not occur in T10_X,
        // while T1 would. Each clearing thus drops the links of one statement.
        const std::string table = "T" + IntToStr(i) + "_X";
        const std::string sql = "SELECT * FROM " + table;
        m.KeepSelectColumnLinks(sql, links());
        m.ClearCacheOfTable(table);
        EXPECT_FALSE(kept(sql)) << table;
        // The statement is kept again after its table was cleared, so the second loop has
        // something to drop for each of the 100 tables.
        m.KeepSelectColumnLinks(sql, links());
    }
    // The tables are cleared in the same order again, so each one comes back after 99 others. A
    // table that is no longer remembered must still have its statement looked through.
    for (int i = 0; i < 100; ++i) {
        const std::string table = "T" + IntToStr(i) + "_X";
        m.ClearCacheOfTable(table);
        EXPECT_FALSE(kept("SELECT * FROM " + table)) << table << ", kept again";
    }
    // The header names none of the 100 tables, so it has to come through all 200 clearings.
    EXPECT_TRUE(kept(header));
}

// The same for the cached answers: a table made and dropped again and
// again drops, each time, its own answers cached since and every pattern;
// an answer of another table stays, until the search escape changes what
// its pattern may name.
TEST_F(MetadataTest, ClearingATableAgainDropsItsAnswersCachedSince) {
    IDsDatabaseMetadata& m = *Metadata;
    Script.Escape = "\\";
    // The counter is emptied at the start, so the result is the number of column queries that this
    // round could not answer from the cache.
    const auto ask = [&] {
        Script.Calls.clear();
        m.GetColumns("c", "s", "vida\\_x", "");
        m.GetColumns("c", "s", "vida\\_y", "");
        m.GetColumns("c", "s", "o%", "");
        return Script.Calls["columns"];
    };
    EXPECT_EQ(ask(), 3);
    // Each round finds all three answers cached by the ask before it. The answer for vida\_y is
    // the one that stays, so 2 of the 3 queries run, in the later rounds as in the first.
    for (int round = 0; round < 3; ++round) {
        Metadata->ClearCacheOfTable("VIDA_X");
        EXPECT_EQ(ask(), 2) << "vida_x and the pattern o% asked again, round " << round;
    }
    // Read with another escape, "vida\\_y" is a pattern that may name VIDA_X.
    Script.Escape = "#";
    // The answer for vida\_y was cached while its text named one table. It has to be judged by the
    // present escape, so now it is dropped with the others.
    Metadata->ClearCacheOfTable("VIDA_X");
    EXPECT_EQ(ask(), 3);
    // The same holds for answers cached after the change: with this escape all three requests
    // count as patterns, so each clearing drops them all.
    Metadata->ClearCacheOfTable("VIDA_X");
    EXPECT_EQ(ask(), 3);
}

// A statement run makes the catalogue forget the tables it makes or drops,
// or all of it when it changes what it does not name; each time it runs,
// the same text or another of its length.
TEST_F(MetadataTest, EachStatementRunForgetsWhatItMakesOrDrops) {
    IDsDatabaseMetadata& m = *Metadata;
    // Gives the two counts as one text, so that a step can state them together. "1 1" means that
    // the columns of one of the two tables and the list were asked again, and "0 0" that
    // everything came from the cache.
    const auto asked = [&] {
        Script.Calls.clear();
        m.GetColumns("", "", "VIDAX", "");
        m.GetColumns("", "", "VIDAY", "");
        m.GetTables("", "", "VIDAX", {});
        return IntToStr(Script.Calls["columns"]) + " " + IntToStr(Script.Calls["tables"]);
    };
    // Fills the cache, so that the first step starts with all three answers present.
    asked();
    // The steps build on each other, since asked() refills the cache after every one. The first
    // two have the same text and the third differs in one letter at the same length, so a
    // statement must not be taken for the one before it. ALTER TABLE forgets everything, hence
    // both column answers and the list: "2 1".
    const struct {
        const char* SQL;
        const char* Asked;  // columns and lists asked again
    } steps[] = {
        {"DROP TABLE IF EXISTS VIDAX", "1 1"},
        {"DROP TABLE IF EXISTS VIDAX", "1 1"},
        {"DROP TABLE IF EXISTS VIDAY", "1 1"},
        {"SELECT 1 FROM VIDAX WHERE 1=1", "0 0"},
        {"CREATE TABLE VIDAY SELECT * FROM X", "1 1"},
        {"ALTER TABLE VIDAY ADD COLUMN A INT", "2 1"},
        {"DROP TABLE IF EXISTS VIDAY", "1 1"},
        {"ALTER TABLE VIDAY ADD COLUMN A INT", "2 1"},
    };
    for (const auto& step : steps) {
        // Only the text is passed on and nothing is run on a database; the cache is changed by
        // what the statement says.
        NoteStatementRun(Connection.get(), step.SQL);
        EXPECT_EQ(asked(), step.Asked) << step.SQL;
    }
}

// On a server that tells names apart by case these are two tables, so the second request must not
// get the first one's answer.
TEST_F(MetadataTest, KeysDifferingOnlyInCaseAreCachedApart) {
    Metadata->GetTables("", "", "alpha", {});
    Metadata->GetTables("", "", "ALPHA", {});
    EXPECT_EQ(Script.Calls["tables"], 2);
}

TEST_F(MetadataTest, AFailingQueryCachesNothing) {
    Script.FailTables = true;
    // The failed query is counted as the first call. Had the failure left an entry behind, the
    // next request would not run the query and the count would stay at 1.
    EXPECT_THROW(Metadata->GetTables("", "", "", {}), EDsSQLException);
    Script.FailTables = false;
    EXPECT_EQ(Column(Metadata->GetTables("", "", "", {}), 3).size(), 2u);
    EXPECT_EQ(Script.Calls["tables"], 2);
}

// Each key is checked by clearing exactly that key and seeing the query run again.
TEST_F(MetadataTest, CacheKeysAreBuiltFromTheArguments) {
    // Key is the exact text the cache should use, Counter the entry of Calls that the query
    // raises, and Query the request itself.
    struct TCase {
        std::string Key;
        std::string Counter;
        std::function<void()> Query;
    };
    IDsDatabaseMetadata& m = *Metadata;
    // The parts of a key are joined by colons, and empty arguments keep their place: no catalogue,
    // no schema and the pattern T give "get-tables:::T:". Each table type then adds a colon and
    // its name, which gives "get-tables:::T::TABLE:VIEW". Boolean arguments appear as True and
    // False.
    const std::vector<TCase> cases = {
        {"get-tables:::T::TABLE:VIEW", "tables",
         [&] {
             m.GetTables("", "", "T", {"TABLE", "VIEW"});
         }},
        {"get-tables:::T:", "tables", [&] { m.GetTables("", "", "T", {}); }},
        {"get-tables:c:s:T:", "tables", [&] { m.GetTables("c", "s", "T", {}); }},
        {"get-catalogs", "catalogs", [&] { m.GetCatalogs(); }},
        {"get-primary-keys:c:s:t", "keys", [&] { m.GetPrimaryKeys("c", "s", "t"); }},
        {"get-index-info:c:s:t:True:False", "indexes",
         [&] { m.GetIndexInfo("c", "s", "t", true, false); }},
        {"get-columns:c:s:t:%", "columns", [&] { m.GetColumns("c", "s", "t", "%"); }},
    };
    for (const TCase& c : cases) {
        // Several cases share a counter, so both the cache and the counts are emptied before each
        // one.
        Metadata->ClearCache();
        Script.Calls.clear();
        c.Query();
        c.Query();
        EXPECT_EQ(Script.Calls[c.Counter], 1) << c.Key;
        // If the key built from the arguments differed from this text, nothing would be cleared
        // here and the count would stay at 1 instead of reaching 2.
        Metadata->ClearCache(c.Key);
        c.Query();
        EXPECT_EQ(Script.Calls[c.Counter], 2) << c.Key;
    }
}

TEST_F(MetadataTest, EveryCallerOfACachedAnswerHasItsOwnReadOnlyCursor) {
    // This call fills the cache, so both result sets below are answered from it.
    Metadata->GetTables("", "", "", {});
    IDsResultSetPtr first = Metadata->GetTables("", "", "", {});
    IDsResultSetPtr second = Metadata->GetTables("", "", "", {});
    ASSERT_TRUE(first->Next());
    ASSERT_TRUE(first->Next());
    ASSERT_TRUE(second->Next());
    EXPECT_EQ(first->GetString(3), "beta");
    EXPECT_EQ(second->GetString(3), "alpha");

    EXPECT_EQ(second->GetConcurrency(), rcReadOnly);
    // Setting a value is accepted, and it is UpdateRow that refuses. The last check shows that the
    // value did not reach the rows other callers get.
    second->UpdateString(3, "changed");
    EXPECT_THROW(second->UpdateRow(), EDsSQLException);
    EXPECT_EQ(Column(Metadata->GetTables("", "", "", {}), 3), (TStringDynArray{"alpha", "beta"}));
}

// ---------------------------------------------------------------------------
// Layouts and in-memory answers

TEST(MetadataLayouts, HaveTheirFixedColumns) {
    const std::vector<std::pair<TDsMetadataLayout, size_t>> counts = {{mlProcedures, 8},
                                                                      {mlProcedureColumns, 13},
                                                                      {mlTables, 5},
                                                                      {mlSchemas, 1},
                                                                      {mlCatalogs, 1},
                                                                      {mlTableTypes, 1},
                                                                      {mlColumns, 24},
                                                                      {mlColumnPrivileges, 8},
                                                                      {mlTablePrivileges, 7},
                                                                      {mlBestRowIdentifier, 8},
                                                                      {mlVersionColumns, 8},
                                                                      {mlPrimaryKeys, 6},
                                                                      {mlImportedKeys, 14},
                                                                      {mlExportedKeys, 14},
                                                                      {mlCrossReference, 14},
                                                                      {mlTypeInfo, 18},
                                                                      {mlIndexInfo, 13},
                                                                      {mlSequences, 3},
                                                                      {mlUDTs, 6}};
    // The layout number is printed on a failure, because the counts alone would not tell which
    // layout is wrong: several of them have the same one.
    for (const auto& [layout, count] : counts) {
        const TDsMetadataColumnDefs& defs = MetadataColumnDefs(layout);
        EXPECT_EQ(defs.size(), count) << int(layout);
        for (const TDsMetadataColumnDef& def : defs)
            EXPECT_EQ(def.Length, def.SQLType == stString ? 255 : 0) << def.Name;
    }
    // The definitions count from 0 and the result set columns from 1, so index 12 is column 13 and
    // index 23 is the last of the 24. Code that fills these answers by number depends on this
    // order.
    const TDsMetadataColumnDefs& columns = MetadataColumnDefs(mlColumns);
    EXPECT_EQ(columns[12].Name, "COLUMN_DEF");
    EXPECT_EQ(columns[17].Name, "IS_NULLABLE");
    EXPECT_EQ(columns[23].Name, "READONLY");
    EXPECT_EQ(columns[23].SQLType, stBoolean);
    EXPECT_EQ(MetadataColumnDefs(mlIndexInfo)[3].SQLType, stBoolean);
}

TEST_F(MetadataTest, AnswersAreInMemoryResultSetsOfTheirLayout) {
    IDsResultSetPtr types = Metadata->GetTableTypes();
    IDsResultSetMetadataPtr columns = types->GetMetadata();
    ASSERT_EQ(columns->GetColumnCount(), 1);
    EXPECT_EQ(columns->GetColumnLabel(1), "TABLE_TYPE");
    EXPECT_EQ(columns->GetColumnType(1), stString);
    // The base class knows no table types, so the answer has its column but no rows.
    EXPECT_FALSE(types->Next());

    // A fresh answer takes rows that never reach a database.
    auto answer = Script.ConstructVirtualResultSet(MetadataColumnDefs(mlPrimaryKeys));
    EXPECT_EQ(answer->GetType(), rtScrollInsensitive);
    EXPECT_EQ(answer->GetConcurrency(), rcUpdatable);
    // Only column 4 is set. The other columns of the new rows stay null, which the last check sees
    // in column 5.
    for (const char* name : {"a", "b"}) {
        answer->MoveToInsertRow();
        answer->UpdateString(4, name);
        answer->InsertRow();
    }
    // The first row is changed from "a" to "z" and the last row "b" is deleted. No update may be
    // left pending after that, and the row that remains must hold the new value.
    ASSERT_TRUE(answer->First());
    answer->UpdateStringByName("COLUMN_NAME", "z");
    answer->UpdateRow();
    ASSERT_TRUE(answer->Last());
    answer->DeleteRow();
    EXPECT_FALSE(answer->IsPendingUpdates());
    ASSERT_TRUE(answer->First());
    EXPECT_EQ(answer->GetString(4), "z");
    EXPECT_TRUE(answer->IsNull(5));
}

// ---------------------------------------------------------------------------
// The best row identifier

TEST_F(MetadataTest, BestRowIdentifierIsThePrimaryKey) {
    Script.Columns = {{"a", stInteger}, {"b", stString}, {"c", stDouble}};
    // The key names "A" while the column is called "a". The answer takes the spelling of the
    // column, and "c" is missing because it is not part of the key.
    Script.PrimaryKey = {"A", "b"};
    IDsResultSetPtr best = Metadata->GetBestRowIdentifier("", "", "t", 0, false);
    EXPECT_EQ(Column(best, 2), (TStringDynArray{"a", "b"})) << "names compare without case";
    // Column has left the cursor after the last row, so it must be moved back before the values
    // can be read.
    ASSERT_TRUE(best->First());
    EXPECT_EQ(best->GetShort(1), 2);
    EXPECT_EQ(best->GetShort(3), stInteger);
    EXPECT_EQ(best->GetInt(5), 10);
    EXPECT_EQ(best->GetInt(6), 65535);
    EXPECT_EQ(best->GetShort(8), 1);
    // A primary key settles the question, so the indexes are not asked for at all.
    EXPECT_EQ(Script.Calls["indexes"], 0);
}

TEST_F(MetadataTest, BestRowIdentifierFallsBackToTheFirstIndexThenToPlainColumns) {
    Script.Columns = {{"a", stInteger},
                      {"b", stString},
                      {"img", stBinaryStream},
                      {"raw", stBytes},
                      {"memo", stAsciiStream}};
    // The first row makes ux_b the chosen index. Its columns are collected from all rows of that
    // name, so "img" counts although a row of ux_a stands between, and although it is a binary
    // stream.
    Script.Indexes = {{"ux_b", "b"}, {"ux_a", "a"}, {"ux_b", "img"}};
    EXPECT_EQ(Column(Metadata->GetBestRowIdentifier("", "", "t", 0, false), 2),
              (TStringDynArray{"b", "img"}));

    Script.Indexes.clear();
    // The answers given while there were indexes are cached and would be used again without this.
    Metadata->ClearCache();
    // With neither key nor index, the plain columns identify the row. The binary and long text
    // columns img, raw and memo are left out.
    EXPECT_EQ(Column(Metadata->GetBestRowIdentifier("", "", "t", 0, false), 2),
              (TStringDynArray{"a", "b"}));
}

// ---------------------------------------------------------------------------
// Capability answers and helpers

TEST_F(MetadataTest, BaseAnswers) {
    EXPECT_EQ(Metadata->GetURL(), "qdbc:test://host/db");
    EXPECT_EQ(Metadata->GetDriverName(), "Quorvia Database Connectivity Driver");
    EXPECT_EQ(Metadata->GetDriverVersion(), "1.0");
    EXPECT_EQ(Metadata->GetIdentifierQuoteString(), "\"");
    EXPECT_EQ(Metadata->GetDefaultTransactionIsolation(), tiReadCommitted);
    EXPECT_TRUE(Metadata->StoresMixedCaseIdentifiers());
    EXPECT_FALSE(Metadata->StoresMixedCaseQuotedIdentifiers());
    EXPECT_FALSE(Metadata->SupportsUnion());
    EXPECT_EQ(Metadata->GetMaxRowSize(), 0);
    EXPECT_TRUE(Metadata->SupportsBatchUpdates());
    // The connection is converted to its interface first, so that both sides are pointers of the
    // same type to the same base object.
    EXPECT_EQ(Metadata->GetConnection().get(), static_cast<IDsConnection*>(Connection.get()));
}

TEST(MetadataUserName, ComesFromUidElseUsername) {
    for (const auto& [lines, expected] :
         std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"UID=u1", "username=u2"}, "u1"}, {{"username=u2"}, "u2"}, {{}, ""}}) {
        // The entries go in as lines of the form name=value. UID wins when both are given,
        // username is used when it stands alone, and without either the user name is empty.
        TStringList info;
        for (const auto& line : lines) info.Add(line);
        auto connection = std::make_shared<TMetadataConnection>(&info);
        EXPECT_EQ(connection->GetMetadata()->GetUserName(), expected);
    }
}

TEST_F(MetadataTest, WildcardsAreEscapedAfterTheEscapeItself) {
    Script.Escape = "\\";
    // The escape character has to be doubled first. If the wildcards came first, the backslash put
    // before "_" would be doubled in turn and the underscore would be a wildcard again.
    EXPECT_EQ(Metadata->AddEscapeCharToWildcards("a_b%c\\d"), "a\\_b\\%c\\\\d");
    EXPECT_EQ(Metadata->AddEscapeCharToWildcards("plain"), "plain");
    EXPECT_TRUE(Script.GetWildcardsSet().test('_'));
    EXPECT_TRUE(Script.GetWildcardsSet().test('%'));
    // The escape character is not part of this set; it is handled apart from the two wildcards.
    EXPECT_EQ(Script.GetWildcardsSet().count(), 2u);
}

TEST(MetadataOwnership, AReferenceToTheMetadataKeepsItsConnection) {
    auto connection = std::make_shared<TMetadataConnection>();
    // A weak pointer watches the connection without keeping it alive, so it expires as soon as the
    // last real owner lets go.
    std::weak_ptr<TMetadataConnection> watch = connection;
    IDsDatabaseMetadataPtr metadata = connection->GetMetadata();
    IDsIdentifierConvertorPtr convertor = metadata->GetIdentifierConvertor();
    // From here the connection lives through the metadata reference alone. After that is given up
    // the convertor still holds the metadata, which in turn keeps the connection, and releasing
    // the convertor ends them all.
    connection.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_NE(metadata->GetConnection(), nullptr);
    metadata.reset();
    EXPECT_FALSE(watch.expired()) << "the convertor holds the metadata";
    convertor.reset();
    EXPECT_TRUE(watch.expired());
}

// ---------------------------------------------------------------------------
// The identifier convertor

TEST_F(MetadataTest, NamesNeedQuotingWhenSpecialReservedOrInACaseNotStored) {
    IDsIdentifierConvertorPtr convertor = Metadata->GetIdentifierConvertor();
    // The base class stores mixed case, so upper and lower case letters alone need no quotes. A
    // leading digit, a space, a hyphen, a letter outside ASCII or a reserved word in any case does
    // need them.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"name", false},    {"Name", false}, {"NAME", false},  {"order", true},
        {"ORDER", true},    {"1st", true},   {"my col", true}, {"a-b", true},
        {"situação", true}, {"_x1", false},  {"", true}};  // an empty keyword list leaves ",," in
                                                           // the reserved words
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(convertor->NeedsQuoting(name), expected) << '"' << name << '"';

    // With keywords present there is no longer an empty entry among the reserved words, so the
    // empty name needs no quotes. The keywords themselves match in any case. A new convertor is
    // taken after every change of the script.
    Script.Keywords = "LIMIT,SHOW";
    convertor = Metadata->GetIdentifierConvertor();
    EXPECT_FALSE(convertor->NeedsQuoting(""));
    EXPECT_TRUE(convertor->NeedsQuoting("limit"));

    // With neither lower nor mixed case stored, only a name wholly in upper case can be written
    // without quotes.
    Script.StoresLower = [] { return false; };
    Script.StoresMixed = [] { return false; };
    convertor = Metadata->GetIdentifierConvertor();
    EXPECT_TRUE(convertor->NeedsQuoting("name"));
    EXPECT_TRUE(convertor->NeedsQuoting("Name"));
    EXPECT_FALSE(convertor->NeedsQuoting("NAME"));
}

TEST_F(MetadataTest, QuoteAndExtractQuote) {
    IDsIdentifierConvertorPtr convertor = Metadata->GetIdentifierConvertor();
    EXPECT_EQ(convertor->Quote("my col"), "\"my col\"");
    EXPECT_EQ(convertor->Quote("name"), "name");
    // The empty name is quoted because the script has no keywords here, as in the test of
    // NeedsQuoting.
    EXPECT_EQ(convertor->Quote(""), "\"\"");
    EXPECT_EQ(convertor->Quote("a\"b"), "\"a\"\"b\"") << "a quote inside cannot end the name";
    EXPECT_TRUE(convertor->IsQuoted("\"x\""));
    EXPECT_FALSE(convertor->IsQuoted("x"));
    EXPECT_EQ(convertor->ExtractQuote("\"My Col\""), "My Col");
    // An unquoted name keeps its spelling while the server stores mixed case; the last part of
    // this test shows the other case.
    EXPECT_EQ(convertor->ExtractQuote("MyCol"), "MyCol");
    // A quote inside, doubled, is one quote of the name.
    for (const std::string name : {"a\"b", "\"", "a\"\"b\"", "x y"})
        EXPECT_EQ(convertor->ExtractQuote(convertor->Quote(name)), name) << name;

    // A server that stores unquoted names in upper case only.
    Script.StoresMixed = [] { return false; };
    // The same convertor is used on, so ExtractQuote has to ask for the case rules at each call.
    // Unquoted names are then folded as the server would store them, while a quoted name keeps its
    // case.
    Script.StoresLower = [] { return false; };
    EXPECT_EQ(convertor->ExtractQuote("MyCol"), "MYCOL");
    EXPECT_EQ(convertor->ExtractQuote("\"MyCol\""), "MyCol");
}
