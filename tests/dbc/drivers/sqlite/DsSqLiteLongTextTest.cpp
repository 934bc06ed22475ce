// SQLite keeps a text or a blob of any length in a column declared
// VARCHAR(4), CHAR(2) or VARBINARY(4): such values read whole through the
// forward reader, the row cache (read forwards, then back) and a dataset, and
// a Post writes back only what changed, finding its row by the whole values.
// The file is written and read back with the library's own calls.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "components/ExactValueChecks.h"
#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/sqlite/SqLiteTestSupport.h"

namespace {

std::string Repeat(const std::string& Part, size_t Count) {
    std::string result;
    result.reserve(Part.size() * Count);
    for (size_t i = 0; i < Count; ++i) result += Part;
    return result;
}

// A value of a row; null when Null.
struct TCell {
    bool Null = true;
    std::string Bytes;
};
TCell Text(std::string Value) { return {false, std::move(Value)}; }
const TCell Null{};

// One row of table t: T VARCHAR(4), C CHAR(2), B VARBINARY(4), N VARCHAR(10).
struct TRow {
    int Id;
    TCell T, C, B;
    const char* N;
};

// Texts far beyond their declared lengths, in ASCII and in 4-byte
// characters (cut inside one they would no longer be UTF-8), a zero byte
// inside, a text of 1 MiB and a blob of 100 KiB; short values and nulls
// beside them.
const std::vector<TRow>& Rows() {
    static const std::vector<TRow> rows = {
        {1, Text(Repeat("a", 100)), Text("xy"), Text(std::string("\1\2\3", 3)), "um"},
        {2, Text(Repeat("😀", 40) + "ç"), Text("😀é😀é😀é"), Text(Repeat(std::string("b\0", 2), 150)), "dois"},
        {3, Text(std::string("abc\0def", 7) + Repeat("z", 50)), Text("cc"), Null, "tres"},
        {4, Text(Repeat("Observação 😀 ", 1 << 16).substr(0, 1 << 20)), Null, Text(Repeat(std::string("\xFF\0q", 3), 34000)), "quatro"},
        {5, Text("ab"), Null, Text(std::string("\0", 1)), "cinco"},
        {6, Null, Text(""), Null, "seis"},
    };
    return rows;
}

class SqLiteLongText : public SqLiteFileTest {
protected:
    void SetUp() override {
        SqLiteFileTest::SetUp();
        ASSERT_EQ(sqlite3_open(File.c_str(), &Db), SQLITE_OK);
        Exec("CREATE TABLE t (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(4), C CHAR(2), B VARBINARY(4), "
             "N VARCHAR(10))");
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(Db, "INSERT INTO t VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr), SQLITE_OK);
        for (const TRow& row : Rows()) {
            sqlite3_bind_int(insert, 1, row.Id);
            BindText(insert, 2, row.T);
            BindText(insert, 3, row.C);
            if (row.B.Null)
                sqlite3_bind_null(insert, 4);
            else
                sqlite3_bind_blob(insert, 4, row.B.Bytes.data(), static_cast<int>(row.B.Bytes.size()),
                                  SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 5, row.N, -1, SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    void TearDown() override {
        sqlite3_close(Db);
        SqLiteFileTest::TearDown();
    }
    void Exec(const std::string& SQL) { ASSERT_EQ(sqlite3_exec(Db, SQL.c_str(), nullptr, nullptr, nullptr), SQLITE_OK); }
    static void BindText(sqlite3_stmt* Statement, int Index, const TCell& Cell) {
        if (Cell.Null)
            sqlite3_bind_null(Statement, Index);
        else
            sqlite3_bind_text(Statement, Index, Cell.Bytes.data(), static_cast<int>(Cell.Bytes.size()),
                              SQLITE_TRANSIENT);
    }
    // A column of row Id as the file holds it, every byte.
    TCell Stored(int Id, const char* Column) {
        sqlite3_stmt* select = nullptr;
        const std::string sql = std::string("SELECT ") + Column + " FROM t WHERE ID = ?";
        EXPECT_EQ(sqlite3_prepare_v2(Db, sql.c_str(), -1, &select, nullptr), SQLITE_OK);
        sqlite3_bind_int(select, 1, Id);
        TCell cell;
        if (sqlite3_step(select) == SQLITE_ROW && sqlite3_column_type(select, 0) != SQLITE_NULL) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select, 0));
            cell = Text(std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(select, 0))));
        }
        sqlite3_finalize(select);
        return cell;
    }
    int StoredCount() {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(Db, "SELECT COUNT(*) FROM t", -1, &select, nullptr);
        const int count = sqlite3_step(select) == SQLITE_ROW ? sqlite3_column_int(select, 0) : -1;
        sqlite3_finalize(select);
        return count;
    }
    // The texts of the current row of a result set, as its getters read them.
    static void ExpectRow(IDsResultSet& Set, const TRow& Row) {
        SCOPED_TRACE("row " + std::to_string(Row.Id));
        EXPECT_EQ(Set.GetInt(1), Row.Id);
        const struct {
            int Column;
            const TCell& Cell;
        } cells[] = {{2, Row.T}, {3, Row.C}, {4, Row.B}};
        for (const auto& c : cells) {
            const std::string value = c.Column == 4 ? [&] {
                const TByteDynArray bytes = Set.GetBytes(c.Column);
                return std::string(bytes.begin(), bytes.end());
            }()
                                                    : Set.GetString(c.Column);
            EXPECT_EQ(Set.WasNull(), c.Cell.Null) << "column " << c.Column;
            // Compared by length first: a failure does not print a mebibyte.
            EXPECT_EQ(value.size(), c.Cell.Bytes.size()) << "column " << c.Column;
            EXPECT_TRUE(value == c.Cell.Bytes) << "column " << c.Column;
        }
        EXPECT_EQ(Set.GetString(5), Row.N);
    }

    sqlite3* Db = nullptr;
};

TEST_F(SqLiteLongText, TheForwardReaderAndTheCacheReadEveryValueWhole) {
    Connect();
    {
        IDsStatementPtr statement = Connection->CreateStatement();
        statement->SetResultSetType(rtForwardOnly);
        IDsResultSetPtr rows = statement->ExecuteQuery("SELECT ID, T, C, B, N FROM t ORDER BY ID");
        for (const TRow& row : Rows()) {
            ASSERT_TRUE(rows->Next());
            ExpectRow(*rows, row);
        }
        EXPECT_FALSE(rows->Next());
    }
    // The cache reads forwards, laying its rows out again as longer values
    // come; the rows read before them are still whole when read again.
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery("SELECT ID, T, C, B, N FROM t ORDER BY ID");
    ASSERT_NE(std::dynamic_pointer_cast<TDsCachedResultSet>(rows), nullptr);
    for (const TRow& row : Rows()) {
        ASSERT_TRUE(rows->Next());
        ExpectRow(*rows, row);
    }
    for (int i = static_cast<int>(Rows().size()); i >= 1; --i) {
        ASSERT_TRUE(rows->MoveAbsolute(i));
        ExpectRow(*rows, Rows()[static_cast<size_t>(i - 1)]);
    }
    // The mebibyte is kept once, not as room in every row.
    auto* cache = dynamic_cast<TDsCachedResultSet*>(rows.get());
    EXPECT_LT(cache->GetRowAccessor()->GetRowSize(), 64 * 1024);
    EXPECT_EQ(cache->LongestValue(2), Rows()[3].T.Bytes.size());
}

// Each column of every row through a dataset, and the fields wide enough
// for the longest value (what an edit control lets the user type).
TEST_F(SqLiteLongText, ADatasetReadsEveryValueWholeAndItsFieldsHoldThem) {
    TDsConnection connection(nullptr);
    connection.SetProtocol("sqlite-3");
    connection.SetDatabase(File);
    connection.Connect();
    TDsQuery query(nullptr);
    query.SetConnection(&connection);
    query.GetSQL()->SetText("SELECT ID, T, C, B, N FROM t ORDER BY ID");
    query.Open();
    EXPECT_GE(query.FieldByName("T")->GetSize(), 1 << 20);
    EXPECT_GE(query.FieldByName("C")->GetSize(), 12);
    EXPECT_GE(query.FieldByName("B")->GetSize(), 3 * 34000);
    // Twice: forwards as the rows come, then from the rows kept.
    for (int pass = 0; pass < 2; ++pass) {
        query.First();
        for (const TRow& row : Rows()) {
            SCOPED_TRACE("pass " + std::to_string(pass) + " row " + std::to_string(row.Id));
            ASSERT_FALSE(query.GetEof());
            EXPECT_EQ(query.FieldByName("ID")->GetAsInteger(), row.Id);
            for (const auto& [name, cell] : {std::pair<const char*, const TCell&>("T", row.T),
                                             std::pair<const char*, const TCell&>("C", row.C),
                                             std::pair<const char*, const TCell&>("B", row.B)}) {
                TField* field = query.FieldByName(name);
                EXPECT_EQ(field->IsNull(), cell.Null) << name;
                const std::string value = field->GetAsString();
                EXPECT_EQ(value.size(), cell.Bytes.size()) << name;
                EXPECT_TRUE(value == cell.Bytes) << name;
            }
            query.Next();
        }
        EXPECT_TRUE(query.GetEof());
    }
    query.Close();
}

class SqLiteLongTextPost : public SqLiteLongText,
                           public ::testing::WithParamInterface<std::tuple<TDsWhereMode, TDsUpdateMode>> {
protected:
    void SetUp() override {
        SqLiteLongText::SetUp();
        Component = std::make_unique<TDsConnection>(nullptr);
        Component->SetProtocol("sqlite-3");
        Component->SetDatabase(File);
        Component->Connect();
        Query = std::make_unique<TDsQuery>(nullptr);
        Query->SetConnection(Component.get());
        Query->SetWhereMode(std::get<0>(GetParam()));
        Query->SetUpdateMode(std::get<1>(GetParam()));
        Query->GetSQL()->SetText("SELECT ID, T, C, B, N FROM t ORDER BY ID");
    }
    void TearDown() override {
        Query.reset();
        Component->Disconnect();
        Component.reset();
        SqLiteLongText::TearDown();
    }
    void ExpectStored(int Id, const char* Column, const TCell& Cell) {
        const TCell stored = Stored(Id, Column);
        EXPECT_EQ(stored.Null, Cell.Null) << Column << " of row " << Id;
        EXPECT_EQ(stored.Bytes.size(), Cell.Bytes.size()) << Column << " of row " << Id;
        EXPECT_TRUE(stored.Bytes == Cell.Bytes) << Column << " of row " << Id;
    }
    std::unique_ptr<TDsConnection> Component;
    std::unique_ptr<TDsQuery> Query;
};

TEST_P(SqLiteLongTextPost, AnEditOfAnotherColumnLeavesEveryLongValueWhole) {
    Query->Open();
    for (const TRow& row : Rows()) {
        SCOPED_TRACE("row " + std::to_string(row.Id));
        Query->Edit();
        Query->FieldByName("N")->SetAsString(std::string(row.N) + "!");
        ASSERT_NO_THROW(Query->Post());
        Query->Next();
    }
    Query->Close();
    EXPECT_EQ(StoredCount(), static_cast<int>(Rows().size()));
    for (const TRow& row : Rows()) {
        SCOPED_TRACE("row " + std::to_string(row.Id));
        EXPECT_EQ(Stored(row.Id, "N").Bytes, std::string(row.N) + "!");
        ExpectStored(row.Id, "T", row.T);
        ExpectStored(row.Id, "C", row.C);
        ExpectStored(row.Id, "B", row.B);
    }
}

// What is typed into the long column is stored exactly, longer or shorter
// than what it held, in an edited row and a new one; the other rows stay.
TEST_P(SqLiteLongTextPost, AnEditOfTheLongColumnStoresExactlyWhatWasTyped) {
    const struct {
        int Id;
        std::string Typed;
    } edits[] = {
        {1, Repeat("🙂b", 70)},
        {2, "x"},
        {4, Repeat("Ω", 600000)},
        {5, Repeat("long ", 5000)},
    };
    Query->Open();
    for (const auto& edit : edits) {
        SCOPED_TRACE("row " + std::to_string(edit.Id));
        ASSERT_TRUE(Query->Locate("ID", Variant(edit.Id), TLocateOptions{}));
        Query->Edit();
        Query->FieldByName("T")->SetAsString(edit.Typed);
        EXPECT_EQ(Query->FieldByName("T")->GetAsString().size(), edit.Typed.size());
        ASSERT_NO_THROW(Query->Post());
        EXPECT_TRUE(Query->FieldByName("T")->GetAsString() == edit.Typed);
    }
    // The long bytes too (kept as a stream), in place of the ones read.
    const std::string bytes = Repeat(std::string("\0b\xFE", 3), 30000);
    ASSERT_TRUE(Query->Locate("ID", Variant(4), TLocateOptions{}));
    Query->Edit();
    Query->FieldByName("B")->SetAsString(bytes);
    ASSERT_NO_THROW(Query->Post());
    const std::string added = Repeat("novo 😀 ", 3000);
    Query->Append();
    Query->FieldByName("ID")->SetAsInteger(7);
    Query->FieldByName("T")->SetAsString(added);
    Query->FieldByName("N")->SetAsString("sete");
    ASSERT_NO_THROW(Query->Post());
    Query->Close();

    EXPECT_EQ(StoredCount(), static_cast<int>(Rows().size()) + 1);
    for (const auto& edit : edits) ExpectStored(edit.Id, "T", Text(edit.Typed));
    ExpectStored(3, "T", Rows()[2].T);
    ExpectStored(6, "T", Null);
    ExpectStored(7, "T", Text(added));
    for (const TRow& row : Rows()) {
        ExpectStored(row.Id, "B", row.Id == 4 ? Text(bytes) : row.B);
        ExpectStored(row.Id, "N", Text(row.N));
    }
}

std::string PostModeName(const ::testing::TestParamInfo<std::tuple<TDsWhereMode, TDsUpdateMode>>& Info) {
    return std::string(std::get<0>(Info.param) == wmWhereAll ? "WhereAll" : "WhereKeyOnly") +
           (std::get<1>(Info.param) == umUpdateAll ? "UpdateAll" : "UpdateChanged");
}

INSTANTIATE_TEST_SUITE_P(Modes, SqLiteLongTextPost,
                         ::testing::Combine(::testing::Values(wmWhereKeyOnly, wmWhereAll),
                                            ::testing::Values(umUpdateChanged, umUpdateAll)),
                         PostModeName);

}  // namespace
