// The type check of TDBLocate over the in-memory dataset, and the SQL-macro
// routines.
#include <gtest/gtest.h>

#include <memory>

#include "controls/extended/BdeUtils.h"
#include "controls/extended/XcQuery.h"
#include "db/MemDataSet.h"

// Both rows hold numbers only, so each refused search value must leave the cursor on the first
// row; the last search then shows that the same object does find a value that converts.
TEST(DBLocate, ValuesThatCannotBeTheFieldsAreNotFound) {
    TMemDataSet data(nullptr, {{"ID", ftInteger, 0}, {"BIG", ftLargeint, 0}, {"NOTA", ftFloat, 0}});
    data.AddRow({Variant(1), Variant(int64_t{10}), Variant(7.5)});
    data.AddRow({Variant(2), Variant(int64_t{20}), Variant(8.0)});
    data.Open();
    // The registration sets the hook that CreateLocateObject consults. The hook outlives this
    // test, so it is cleared once the object exists; otherwise later tests would also get a
    // TDBLocate.
    RegisterDBLocate();
    std::unique_ptr<TLocateObject> locate(CreateLocateObject(&data));
    SetCreateLocateObjectHook(nullptr);
    ASSERT_TRUE(dynamic_cast<TDBLocate*>(locate.get()));
    EXPECT_FALSE(locate->FindValue("ID", "abc", true, true));
    EXPECT_FALSE(locate->FindValue("NOTA", "x", true, true));
    EXPECT_FALSE(locate->FindValue("BIG", "20", true, true));   // large integers are never searched
    // A failed search may not move the dataset: the three above started on ID 1 and must end
    // there.
    EXPECT_EQ(data.FieldByName("ID")->GetAsInteger(), 1);
    EXPECT_TRUE(locate->FindValue("ID", "2", true, true));
    EXPECT_EQ(data.FieldByName("ID")->GetAsInteger(), 2);
}

TEST(XcQueryMacros, ParsingFindsNamesOutsideQuotes) {
    TParams macros;
    // Only COND and ORDEM count. '%A' stands in single quotes, the doubled %% after 100 names
    // nothing, and the double quotes around ORDEM delimit the name without becoming part of it.
    ParseMacros(&macros, "SELECT * FROM ALUNO WHERE %COND AND NOME LIKE '%A' AND X = 100%% ORDER BY %\"ORDEM\"");
    ASSERT_EQ(macros.GetCount(), 2);
    EXPECT_EQ(macros[0]->GetName(), "COND");
    // A macro without a value reads 0=0, a condition that holds for each row, so a pattern with
    // WHERE %COND is valid SQL before anyone fills it in.
    EXPECT_EQ(macros[0]->GetAsString(), "0=0");
    EXPECT_EQ(macros[1]->GetName(), "ORDEM");

    // A new pattern keeps the values of the names that survive.
    macros[0]->SetAsString("ATIVO = 1");
    TParams next;
    ParseMacros(&next, "SELECT * FROM ALUNO WHERE %COND AND %OUTRA");
    // Values are matched by name. COND is in both lists and is copied, OUTRA has no counterpart
    // and keeps its default, and ORDEM is not added because the new pattern lacks it.
    next.AssignValues(macros);
    EXPECT_EQ(next.ParamByName("COND")->GetAsString(), "ATIVO = 1");
    EXPECT_EQ(next.ParamByName("OUTRA")->GetAsString(), "0=0");
}

// COND keeps its default 0=0 and T becomes ALUNO. Rows two and three pin down that a line comes
// back unchanged when the first occurrence of a token is quoted or begins a longer name such as
// %TX, even if a whole token follows later in the line.
TEST(XcQueryMacros, ExpandingReplacesWholeTokensOutsideQuotes) {
    TParams macros;
    ParseMacros(&macros, "%COND %T");
    macros.ParamByName("T")->SetAsString("ALUNO");
    struct TCase {
        const char* Line;
        const char* Expanded;
    };
    const TCase cases[] = {
        {"SELECT * FROM %T WHERE %COND", "SELECT * FROM ALUNO WHERE 0=0"},
        {"WHERE NOME = '%COND' AND %COND", "WHERE NOME = '%COND' AND %COND"},
        {"FROM %TX, %T", "FROM %TX, %T"},
        {"FROM %T,%T", "FROM ALUNO,ALUNO"},
    };
    for (const TCase& c : cases) EXPECT_EQ(ExpandLine(c.Line, macros), c.Expanded) << c.Line;

    // A value holding its own token is pasted once.
    macros.ParamByName("T")->SetAsString("%T");
    // If pasted text were scanned again, %T would be found in its own value without end.
    EXPECT_EQ(ExpandLine("FROM %T", macros), "FROM %T");

    TStringList pattern, expanded;
    pattern.Add("SELECT *");
    pattern.Add("WHERE %COND");
    ExpandMacros(&pattern, macros, &expanded);
    EXPECT_EQ(expanded.Get(1), "WHERE 0=0");
}

// --- Over the desktop engine's datasets

#include "db/BDETestSupport.h"

namespace {

// The index field must be chosen with the database and table names before Open; an empty one
// selects no index. Callers declare the database before the table, so the table is destroyed
// first.
std::unique_ptr<TTable> OpenStudents(const TBDETestDatabase& db, const std::string& index = "") {
    auto table = std::make_unique<TTable>(nullptr);
    table->SetDatabaseName(db.Name());
    table->SetTableName("ALUNO");
    table->SetIndexFieldNames(index);
    table->Open();
    return table;
}

}  // namespace

// All cases run on one table without rewinding, so their order matters: a search that fails is
// expected on the Id where the case before it ended. "Bia" stays on 3, found by "br", and "x"
// stays on 2, found by "9".
TEST(DBLocateEngine, SearchesThroughIndexesAndFilteredClones) {
    TBDETestDatabase db(StudentTableSql());
    auto table = OpenStudents(db, "CURSO");
    RegisterDBLocate();
    std::unique_ptr<TLocateObject> locate(CreateLocateObject(table.get()));
    SetCreateLocateObjectHook(nullptr);
    struct TCase {
        const char* Field;
        const char* Value;
        bool Exact;
        bool Found;
        int Id;   // where the table stands afterwards
    };
    const TCase cases[] = {
        {"NOME", "DANIEL", true, true, 4},    // a clone on NOME_IDX, which ignores case
        {"NOME", "br", false, true, 3},       // the nearest key, then a prefix match
        {"NOME", "Bia", true, false, 3},      // not found: the table stays
        {"CURSO", "FIS", true, true, 4},      // the table's own index
        {"NOTA", "9", false, true, 2},        // no index: a filtered clone
        {"NOTA", "x", false, false, 2},       // not a number
        {"NASC", "20/10", false, true, 2},  // dates compare as shown
        {"NOTA", "7,5", true, true, 1},       // a number and a date by their values
        {"NASC", "20/10/2000", true, true, 2},
        {"NOTA", "4,5", true, true, 4},
    };
    for (const TCase& c : cases) {
        // The last argument switches case sensitivity off, which is why "DANIEL" and "br" can
        // match names stored in other case.
        EXPECT_EQ(locate->FindValue(c.Field, c.Value, c.Exact, false), c.Found) << c.Field << " " << c.Value;
        EXPECT_EQ(table->FieldByName("ID")->GetAsInteger(), c.Id) << c.Field << " " << c.Value;
    }
    // The searches leave the table's index and range as they were.
    EXPECT_EQ(table->GetIndexFieldNames(), "CURSO");
    EXPECT_EQ(table->GetRecordCount(), 4);
}

TEST(DBLocateEngine, ClonesFollowTheirSource) {
    TBDETestDatabase db(StudentTableSql());
    auto table = OpenStudents(db, "NOME");
    // Filter and range both matter for the count below. The filter alone drops only record 4 with
    // its 4,5 and leaves three; the range from B to D takes away one more, which gives 2.
    table->SetRange({Variant("B")}, {Variant("D")});
    table->SetFilter("NOTA > 5");
    table->SetFiltered(true);

    TCloneTable keep(nullptr);
    // With false the clone takes over index, range and filter; with true, as further down, it
    // starts without them and sees all four records.
    keep.InitFromTable(table.get(), false);
    EXPECT_EQ(keep.GetIndexFieldNames(), "NOME");
    EXPECT_TRUE(keep.GetFiltered());
    EXPECT_EQ(keep.GetRecordCount(), 2);   // Bruno and carla

    TCloneTable reset(nullptr);
    // Read-only has to be chosen before the clone is opened: once InitFromTable has run, changing
    // it raises EDatabaseError.
    reset.SetReadOnly(true);
    reset.InitFromTable(table.get(), true);
    EXPECT_EQ(reset.GetIndexFieldNames(), "");
    EXPECT_FALSE(reset.GetFiltered());
    EXPECT_EQ(reset.GetRecordCount(), 4);
    EXPECT_EQ(reset.FieldByName("ID")->GetAsInteger(), 1);
    EXPECT_FALSE(reset.CanModify());
    EXPECT_THROW(reset.SetReadOnly(false), EDatabaseError);

    TCloneDbDataset any(nullptr);
    any.InitFromDataSet(table.get(), false);
    EXPECT_TRUE(any.GetFiltered());
    EXPECT_EQ(any.GetRecordCount(), 2);
    // A clone lives on its source's handle, so taking the handle away closes it.
    any.SetSourceHandle(nullptr);
    EXPECT_FALSE(any.GetActive());
}

// The query keeps two lists: GetSQL holds the pattern with its macros and GetQuerySQL the expanded
// text that is run. The test follows a change from either side into the other.
TEST(XcQuery, ExpandsItsPatternIntoTheQuery) {
    TBDETestDatabase db(StudentTableSql());
    TXcQuery query(nullptr);
    query.SetDatabaseName(db.Name());
    TStringList pattern;
    pattern.Add("SELECT NOME FROM %TAB");
    pattern.Add("WHERE %COND AND NOME <> '%COND'");
    query.SetSQL(&pattern);
    // COND appears twice in the pattern, but the second one is inside quotes; with TAB that makes
    // two macros.
    ASSERT_EQ(query.GetMacros()->GetCount(), 2);
    EXPECT_EQ(query.GetCursorStatus(), 2);
    query.GetMacros()->ParamByName("TAB")->SetAsString("ALUNO");
    query.Open();
    EXPECT_EQ(query.GetCursorStatus(), 0);
    EXPECT_EQ(query.GetQuerySQL()->GetText(), "SELECT NOME FROM ALUNO\r\nWHERE 0=0 AND NOME <> '%COND'\r\n");
    EXPECT_EQ(query.GetRecordCount(), 4);

    // AND binds tighter than OR, so the condition reads CURSO = 'MAT' OR (NOME = '%COND' AND NOME
    // <> '%COND'). The bracket can never hold, which leaves the two MAT rows. The new value is
    // picked up by closing and opening again.
    query.GetMacros()->ParamByName("COND")->SetAsString("CURSO = 'MAT' OR NOME = '%COND'");
    query.Close();
    query.Open();
    EXPECT_EQ(query.GetRecordCount(), 2);

    // Text stored into the query's own list becomes the pattern; the values
    // of the names that remain stay.
    query.GetQuerySQL()->SetText("SELECT NOME FROM %TAB WHERE %OUTRA\n");
    EXPECT_FALSE(query.GetActive());
    EXPECT_EQ(query.GetSQL()->GetText(), "SELECT NOME FROM %TAB WHERE %OUTRA\r\n");
    EXPECT_EQ(query.GetMacros()->ParamByName("TAB")->GetAsString(), "ALUNO");
    EXPECT_EQ(query.GetMacros()->FindParam("COND"), nullptr);
    // Reading the list back gives the expansion, not the text just stored: TAB still has ALUNO and
    // the new OUTRA gets the default.
    EXPECT_EQ(query.GetQuerySQL()->GetText(), "SELECT NOME FROM ALUNO WHERE 0=0\r\n");

    // Another macro character parses the pattern again.
    query.SetMacroChar('#');
    EXPECT_EQ(query.GetMacros()->GetCount(), 0);

    TStringList update;
    update.Add("UPDATE ALUNO SET NOTA = 0 WHERE %W");
    // The character must be % again before the pattern is set, or %W would not be recognised and
    // ParamByName would have no W to return.
    query.SetMacroChar('%');
    query.SetSQL(&update);
    query.GetMacros()->ParamByName("W")->SetAsString("ID = 4");
    query.ExecSQL();
    // ExecSQL yields no records to look at, so the update is checked through a separate table
    // opened afterwards.
    auto table = OpenStudents(db);
    ASSERT_TRUE(table->Locate("ID", Variant(4), {}));
    EXPECT_EQ(table->FieldByName("NOTA")->GetAsFloat(), 0.0);
}
