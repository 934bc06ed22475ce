/*
 * Checks how the columns of a result set get their labels, and how those that come straight from a
 * table field are completed from the database catalogue. Describe joins a SQL text, a list of
 * labels and a connection whose catalogue lives in memory; the first question that needs the
 * catalogue then makes the metadata load it, and a counter shows how often that happens. The
 * remaining tests exercise the list that holds the column infos: reused places, infos handed over,
 * copies, moves, and a list that shows the infos of another until it is changed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "dbc/DsDbcConnection.h"
#include "dbc/DsDbcMetadata.h"
#include "dbc/DsDbcResultSetMetadata.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/ResultSetTestSupport.h"

namespace {

class TMetadataTestDriver : public TDsAbstractDriver {
public:
    // The protocol is the one in the URL qdbc:test:db that the connection below uses.
    TStringDynArray GetSupportedProtocols() override { return {"test"}; }
};

// One row of a table's column catalogue.
struct CatalogueColumn {
    std::string Name;
    TDsSQLType Type;
    std::string Default;  // empty: no default (null)
    // Fills two catalogue columns at once: the writable flag, and as its opposite the read-only
    // flag.
    bool Writable = true;
};

// A database catalogue in memory; counts the column queries.
class TTestDatabaseMetadata : public TDsAbstractDatabaseMetadata {
public:
    using TDsAbstractDatabaseMetadata::TDsAbstractDatabaseMetadata;

    // Names are looked up exactly as written. Asking for an unknown table adds an empty entry and
    // gives an answer without rows.
    std::map<std::string, std::vector<CatalogueColumn>> Tables;
    // Only queries that reach the uncached method are counted; an answer from the metadata cache
    // adds nothing.
    int ColumnQueries = 0;

protected:
    // The table pattern is used as a plain name, and the catalogue, schema and column patterns are
    // ignored, so all columns of the table come back in their order.
    IDsResultSetPtr UncachedGetColumns(const std::string& Catalog,
                                       const std::string& SchemaPattern,
                                       const std::string& TableNamePattern,
                                       const std::string& ColumnNamePattern) override {
        ++ColumnQueries;
        IDsVirtualResultSetPtr rows = ConstructVirtualResultSet(MetadataColumnDefs(mlColumns));
        for (const CatalogueColumn& column : Tables[TableNamePattern]) {
            rows->MoveToInsertRow();
            rows->UpdateString(1, "quorvdb");
            rows->UpdateString(3, TableNamePattern);
            rows->UpdateString(4, column.Name);
            rows->UpdateShort(5, column.Type);
            rows->UpdateInt(11, 1);
            // Without this call the column stays null, and that is how a missing default is told
            // from a default that is there.
            if (!column.Default.empty()) rows->UpdateString(13, column.Default);
            rows->UpdateBoolean(19, false);
            rows->UpdateBoolean(20, true);
            rows->UpdateBoolean(21, true);
            rows->UpdateBoolean(22, column.Writable);
            rows->UpdateBoolean(23, false);
            rows->UpdateBoolean(24, !column.Writable);
            rows->InsertRow();
        }
        // The inserts have moved the cursor, so it is put back for a reader that starts with Next.
        rows->BeforeFirst();
        return rows;
    }
};

// A connection that owns a catalogue in memory.
class TMetadataTestConnection : public TDsAbstractConnection {
public:
    TMetadataTestConnection()
        : TDsAbstractConnection(std::make_shared<TMetadataTestDriver>(), "qdbc:test:db", nullptr, "", 0,
                                "db", "", "", nullptr) {
        FMetadata = std::make_shared<TTestDatabaseMetadata>(this, "qdbc:test:db", nullptr);
        // The connection is opened last, when its metadata is already in place.
        Open();
    }
    TTestDatabaseMetadata& Catalogue() { return dynamic_cast<TTestDatabaseMetadata&>(*FMetadata); }
};

// A result set of the given labels, all integers, whose metadata reads the
// catalogue for SQL.
std::shared_ptr<TTestResultSet> Describe(const std::shared_ptr<TMetadataTestConnection>& Connection,
                                         const std::string& SQL,
                                         const std::vector<std::string>& Labels) {
    // Every column is declared as an integer, so any other type seen later must have come from the
    // catalogue. The result set has no rows, since only its description is asked for.
    std::vector<TestColumn> columns;
    for (const auto& label : Labels) columns.push_back({label, stInteger});
    return std::make_shared<TTestResultSet>(
        nullptr, columns, std::vector<TestRow>{},
        std::make_unique<TDsAbstractResultSetMetadata>(Connection->GetMetadata(), SQL, nullptr));
}

class ResultSetMetadata : public ::testing::Test {
protected:
    void SetUp() override {
        Connection = std::make_shared<TMetadataTestConnection>();
        // This pointer is borrowed from the connection and is valid only as long as Connection
        // lives. The table gets one plain column, one with a default and one that cannot be
        // written.
        Catalogue = &Connection->Catalogue();
        Catalogue->Tables["t"] = {{"a", stInteger, ""},
                                  {"b", stString, "'x'"},
                                  {"c", stDate, "", false}};
    }
    std::shared_ptr<TMetadataTestConnection> Connection;
    TTestDatabaseMetadata* Catalogue = nullptr;
};

}  // namespace

TEST(ResultSetMetadataLabels, RepeatedAndEmptyLabelsBecomeUnique) {
    auto rs = std::make_shared<TTestResultSet>(
        nullptr,
        std::vector<TestColumn>{{"ID", stInteger}, {"ID", stInteger}, {"", stString},
                                {"", stString}, {"", stString}, {"ID", stInteger}},
        std::vector<TestRow>{});
    auto metadata = rs->GetMetadata();
    // The first use of a label stays as it is, and repeats are numbered from 1 for each label on
    // its own. The ID in place 6 is the third one and becomes ID_2. An empty label counts as
    // "Column" and is numbered in the same way.
    const std::vector<std::string> expected = {"ID", "ID_1", "Column", "Column_1", "Column_2",
                                               "ID_2"};
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(metadata->GetColumnLabel(i), expected[i - 1]);
    EXPECT_EQ(rs->FindColumn("ID_1"), 2);
    // Columns are numbered from 1 to 6 here, so the places just outside both ends must be refused.
    EXPECT_THROW(metadata->GetColumnLabel(7), EDsSQLException);
    EXPECT_THROW(metadata->IsWritable(0), EDsSQLException);
}

TEST(ResultSetMetadataLabels, WithoutDatabaseMetadataTheDriverValuesStay) {
    auto rs = std::make_shared<TTestResultSet>(
        nullptr, std::vector<TestColumn>{{"A", stInteger}}, std::vector<TestRow>{});
    // The column infos count from 0 and the metadata from 1, so entry 0 is what is asked for as
    // column 1.
    rs->GetColumnsInfo()[0].TableName = "t";
    rs->GetColumnsInfo()[0].Writable = true;
    auto metadata = rs->GetMetadata();
    EXPECT_EQ(metadata->GetTableName(1), "t");
    EXPECT_TRUE(metadata->IsWritable(1));
    // The driver set no column name, and with no catalogue to ask it stays empty.
    EXPECT_EQ(metadata->GetColumnName(1), "");
}

TEST_F(ResultSetMetadata, StarColumnsAreFilledByPosition) {
    auto metadata = Describe(Connection, "SELECT * FROM t", {"a", "b", "c"})->GetMetadata();
    EXPECT_EQ(Catalogue->ColumnQueries, 0);  // nothing loads before a question needs it
    EXPECT_EQ(metadata->GetColumnLabel(1), "a");
    EXPECT_EQ(Catalogue->ColumnQueries, 0);
    // The star names no fields, so the columns are matched by their place in the table: 1, 2 and 3
    // give "a", "b" and "c".
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(metadata->GetTableName(i), "t") << i;
        EXPECT_EQ(metadata->GetColumnName(i), std::string(1, char('a' + i - 1)));
        EXPECT_EQ(metadata->GetCatalogName(i), "quorvdb");
    }
    EXPECT_TRUE(metadata->IsWritable(1));
    EXPECT_FALSE(metadata->IsReadOnly(1));
    EXPECT_FALSE(metadata->IsWritable(3));
    EXPECT_TRUE(metadata->IsReadOnly(3));
    EXPECT_EQ(metadata->GetDefaultValue(2), "'x'");
    EXPECT_TRUE(metadata->HasDefaultValue(2));
    EXPECT_FALSE(metadata->HasDefaultValue(1));
    EXPECT_EQ(metadata->GetColumnType(3), stDate);  // the catalogue's type wins
    EXPECT_EQ(metadata->IsNullable(1), 1);
    EXPECT_EQ(Catalogue->ColumnQueries, 1);  // one catalogue query per table
}

TEST_F(ResultSetMetadata, ColumnsLinkToTheirFields) {
    // An empty expected table means that the column must not be linked to a field.
    struct Case {
        std::string SQL;
        std::vector<std::string> Labels;
        std::vector<std::string> Tables;   // expected table of each column
        std::vector<std::string> Columns;  // expected column name of each column
    };
    // An alias changes the label but not the field, so x still belongs to a. Computed columns have
    // no field, yet they must not shift the link of the column after them. A statement that is not
    // a SELECT links nothing.
    const std::vector<Case> cases = {
        {"SELECT a AS x, a FROM t", {"x", "a"}, {"t", "t"}, {"a", "a"}},
        {"SELECT COUNT(*) FROM t", {"COUNT(*)"}, {""}, {""}},
        {"SELECT 1+2, a FROM t", {"1+2", "a"}, {"", "t"}, {"", "a"}},
        {"SELECT A, B FROM t", {"A", "B"}, {"t", "t"}, {"A", "B"}},  // upper-case retry
        {"UPDATE t SET a = 1", {"a"}, {""}, {""}},
    };
    for (const auto& c : cases) {
        auto metadata = Describe(Connection, c.SQL, c.Labels)->GetMetadata();
        for (size_t i = 0; i < c.Labels.size(); ++i) {
            const int column = static_cast<int>(i) + 1;
            EXPECT_EQ(metadata->GetTableName(column), c.Tables[i]) << c.SQL << " #" << column;
            EXPECT_EQ(metadata->GetColumnName(column), c.Columns[i]) << c.SQL << " #" << column;
            // The linked columns in these cases can all be written, and an unlinked one stays
            // read-only by default, so being read-only goes with having no table.
            EXPECT_EQ(metadata->IsReadOnly(column), c.Tables[i].empty()) << c.SQL;
        }
    }
}

// The list keeps its infos in blocks it reuses after Clear: an info added
// again starts from the defaults, whatever the place held before, and the
// infos stay where they are while others are added.
TEST(ColumnInfoList, ReusedPlacesStartFromTheDefaults) {
    // One list serves all the cases, so from the second case on its places have held other infos
    // before.
    TDsColumnInfoList list;
    // Sets every field that the loop below checks to something other than its default, so a value
    // left over from an earlier case would be seen.
    const auto fill = [](TDsColumnInfo& info, int i) {
        info.ColumnLabel = "a rather long column label number " + std::to_string(i);
        info.TableName = "T";
        info.DefaultValue = "'x'";
        info.Precision = 40 + i;
        info.ColumnType = stString;
        info.ReadOnly = false;
        info.Nullable = 0;
    };
    struct TCase {
        const char* Name;
        int32_t Reserved;  // 0: no Reserve before the adds
        int Count;
    };
    // The 40 adds and the last case, which reserves 2 places and adds 20, make the list grow
    // beyond what it had at hand. Reserving is not a limit on the count.
    const TCase cases[] = {{"fewer than a block", 0, 3}, {"over several blocks", 0, 40}, {"reserved", 12, 12},
                           {"reserved short", 2, 20}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        list.Clear();
        if (c.Reserved) list.Reserve(c.Reserved);
        // The addresses are noted while adding and compared once all infos are in, which would
        // show any info that a later add had moved.
        std::vector<TDsColumnInfo*> places;
        for (int i = 0; i < c.Count; ++i) {
            TDsColumnInfo& info = list.Add();
            EXPECT_TRUE(info.ColumnLabel.empty());
            EXPECT_TRUE(info.TableName.empty());
            EXPECT_TRUE(info.DefaultValue.empty());
            EXPECT_EQ(info.Precision, 0);
            EXPECT_EQ(info.ColumnType, stUnknown);
            EXPECT_TRUE(info.ReadOnly);
            EXPECT_EQ(info.Nullable, 2);
            fill(info, i);
            places.push_back(&info);
        }
        ASSERT_EQ(list.GetCount(), c.Count);
        for (int i = 0; i < c.Count; ++i) {
            EXPECT_EQ(&list[i], places[static_cast<size_t>(i)]);
            EXPECT_EQ(list[i].ColumnLabel, "a rather long column label number " + std::to_string(i));
            EXPECT_EQ(list[i].Precision, 40 + i);
        }
    }
}

TEST(ColumnInfoList, HandedOverInfosKeepTheirOrderAmongTheOthers) {
    TDsColumnInfoList list;
    list.Add().ColumnLabel = "A";
    auto own = std::make_unique<TDsColumnInfo>();
    own->ColumnLabel = "B";
    TDsColumnInfo* handed = own.get();
    // The list takes over this very object instead of copying it, so its address stays the same
    // and it keeps its place between the infos the list makes itself.
    list.Add(std::move(own));
    list.Add().ColumnLabel = "C";
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(&list[1], handed);
    EXPECT_EQ(list[0].ColumnLabel + list[1].ColumnLabel + list[2].ColumnLabel, "ABC");

    TDsColumnInfoList copy;
    copy.Add().ColumnLabel = "old";
    copy.Clear();
    // Copying makes new infos in the same order. The target was cleared before, so the count of 3
    // also shows that nothing of its old content is left.
    CopyColumnInfos(list, copy);
    ASSERT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(copy[0].ColumnLabel + copy[1].ColumnLabel + copy[2].ColumnLabel, "ABC");
    EXPECT_NE(&copy[1], handed);

    // A list moved from is empty and takes new infos.
    TDsColumnInfoList moved(std::move(list));
    EXPECT_EQ(moved.GetCount(), 3);
    // Moving the list hands over the infos themselves, so pointers to them stay valid.
    EXPECT_EQ(&moved[1], handed);
    EXPECT_EQ(list.GetCount(), 0);  // NOLINT(bugprone-use-after-move): left empty on purpose
    list.Add().ColumnLabel = "D";
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list[0].ColumnLabel, "D");
    // The assignment replaces the three infos held so far with the single one, so the pointer kept
    // in handed is not used after this.
    moved = std::move(list);
    ASSERT_EQ(moved.GetCount(), 1);
    EXPECT_EQ(moved[0].ColumnLabel, "D");
}

// A list that shows another one's infos reads them in place; whatever
// changes it (a detach, an add, a reserve, a clear) leaves the shown list
// as it was, and a detached list holds copies of the infos it showed.
TEST(ColumnInfoList, AListShowingAnotherOnesInfosChangesOnlyItself) {
    const auto labels = [](const TDsColumnInfoList& List) {
        std::string text;
        for (int32_t i = 0; i < List.GetCount(); ++i) text += List[i].ColumnLabel + ";";
        return text;
    };
    struct TCase {
        const char* Name;
        // Change is applied to a list that at that moment shows the infos A and B of another one;
        // Expected is what the list itself must hold afterwards.
        std::function<void(TDsColumnInfoList&)> Change;
        const char* Expected;
    };
    // An add must first take copies of the shown infos and then append, which gives "A;B;C;" and
    // not "C;" alone. Clearing and moving away leave nothing to copy, so the list ends up empty.
    const TCase cases[] = {
        {"detached and changed", [](TDsColumnInfoList& L) { L.Detach(); L[0].ColumnLabel = "X"; }, "X;B;"},
        {"added to", [](TDsColumnInfoList& L) { L.Add().ColumnLabel = "C"; }, "A;B;C;"},
        {"reserved, then added to", [](TDsColumnInfoList& L) { L.Reserve(8); L.Add().ColumnLabel = "C"; }, "A;B;C;"},
        {"cleared", [](TDsColumnInfoList& L) { L.Clear(); }, ""},
        {"moved from", [](TDsColumnInfoList& L) { TDsColumnInfoList other(std::move(L)); }, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto shown = std::make_shared<TDsColumnInfoList>();
        shown->Add().ColumnLabel = "A";
        shown->Add().ColumnLabel = "B";
        TDsColumnInfoList list;
        list.Add().ColumnLabel = "own";
        // Sharing replaces what the list held: the label "own" is gone, and the infos are read at
        // the same addresses as in the shown list.
        list.Share(shown);
        ASSERT_TRUE(list.IsShared());
        EXPECT_EQ(&list[1], &(*shown)[1]);
        EXPECT_EQ(labels(list), "A;B;");
        c.Change(list);
        // After any of these changes the list stands on its own, and the shown one still has its
        // two labels.
        EXPECT_FALSE(list.IsShared());
        EXPECT_EQ(labels(list), c.Expected);
        EXPECT_EQ(labels(*shown), "A;B;");
        // The cleared and the moved-from list have no first info to compare. Where there is one,
        // it must be a copy at another address, or a later change would reach the shown list.
        if (list.GetCount() > 0) {
            EXPECT_NE(&list[0], &(*shown)[0]);
        }
    }
}
