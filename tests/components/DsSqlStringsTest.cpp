// SQL text with named parameters, and the parameter lists built from it.
#include <gtest/gtest.h>

#include "DriverDouble.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "components/DsSqlProcessor.h"
#include "components/DsSqlStrings.h"
#include "dbc/DsMessages.h"

namespace {

// Checks how SQL text is split into statements, how named parameters become ? markers, and how the
// parameter lists of queries and processors follow the result. Parse runs one text through a fresh
// list and copies the outcome into Parsed: a text and a row of indices per statement, and a single
// name list for all statements, into which the indices point. Tests that need state to carry over,
// such as replaced text, change events or kept values, work on a list, query or processor of their
// own.
struct Parsed {
    std::vector<std::string> Statements;
    std::vector<std::string> Names;
    std::vector<std::vector<int32_t>> Indices;
};

// Both switches are set before the text, so the text is read once, under the wanted settings. A
// refused text throws out of here to the caller.
Parsed Parse(const std::string& Text, bool ParamCheck = true, bool MultiStatements = true) {
    TDsSQLStrings sql;
    sql.SetParamCheck(ParamCheck);
    sql.SetMultiStatements(MultiStatements);
    sql.SetText(Text);
    Parsed result;
    for (int32_t i = 0; i < sql.GetParsedCount(); ++i) {
        result.Statements.push_back(sql.ParsedAt(i).GetText());
        result.Indices.push_back(sql.ParsedAt(i).GetParamIndices());
    }
    for (int32_t i = 0; i < sql.GetNameCount(); ++i) result.Names.push_back(sql.NameAt(i));
    return result;
}

using Strings = std::vector<std::string>;

}   // namespace

TEST(DsSqlStrings, SplitsStatementsAndTurnsNamesIntoMarkers) {
    struct Case {
        std::string Text;
        Strings Statements;
        Strings Names;
    };
    // A doubled colon stands for a plain one, so 1::int becomes 1:int with no parameter. Quoted
    // text is left whole, colons and comment signs included, but a quote right after a colon
    // encloses a parameter name. Comments and line breaks shrink to a single blank, and statements
    // with nothing in them are dropped, so " ; ;  " gives none.
    const Case cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :a", {"SELECT * FROM T WHERE A = ? AND B = ?"}, {"A"}},
        {"SELECT 1::int", {"SELECT 1:int"}, {}},
        {"SELECT ':x' FROM T", {"SELECT ':x' FROM T"}, {}},
        {"SELECT * FROM T WHERE N = :\"MY NAME\"", {"SELECT * FROM T WHERE N = ?"}, {"MY NAME"}},
        {"SELECT * FROM T WHERE N = :'quoted'", {"SELECT * FROM T WHERE N = ?"}, {"quoted"}},
        {"SELECT 1 /* :no */ FROM T\n WHERE X = :YES", {"SELECT 1 FROM T WHERE X = ?"}, {"YES"}},
        // A comment with no blank beside it still parts the words around it.
        {"SELECT a/* :no */FROM T//c\nWHERE X = :YES/*c*/;", {"SELECT a FROM T WHERE X = ?"}, {"YES"}},
        {"SELECT 'a/*c*/b' FROM T WHERE X = :X", {"SELECT 'a/*c*/b' FROM T WHERE X = ?"}, {"X"}},
        {"DELETE FROM A WHERE X = :X; DELETE FROM B WHERE Y = :Y;",
         {"DELETE FROM A WHERE X = ?", "DELETE FROM B WHERE Y = ?"}, {"X", "Y"}},
        {" ; ;  ", {}, {}},
        {"   \r\n  ", {}, {}},
    };
    for (const Case& c : cases) {
        Parsed parsed = Parse(c.Text);
        EXPECT_EQ(parsed.Statements, c.Statements) << c.Text;
        // The first spelling is the one kept: :A followed by :a leaves only "A".
        EXPECT_EQ(parsed.Names, c.Names) << c.Text;
    }
}

TEST(DsSqlStrings, TheSameNameTwiceSharesOneIndex) {
    Parsed parsed = Parse("SELECT * FROM T WHERE A = :A AND B = :B AND C = :a");
    // Three markers over two names: the third, :a, points back to index 0.
    EXPECT_EQ(parsed.Indices, (std::vector<std::vector<int32_t>>{{0, 1, 0}}));

    TDsSQLStrings sql;
    sql.SetText("UPDATE T SET A = :A WHERE B = :B OR C = :A");
    // One entry per marker, so A appears twice here, while the name list holds it once.
    EXPECT_EQ(sql.ParsedAt(0).MarkerNames(), (Strings{"A", "B", "A"}));
    // Markers count from 0 here, so 1 is the second one.
    EXPECT_EQ(sql.ParsedAt(0).NameOfMarker(1), "B");
    EXPECT_EQ(sql.IndexOfName("b"), 1);
}

// Names are one name in any case, accented ones as the list compares them,
// however many names the text holds (their lookups are indexed), and a
// dataset's parameters follow them one to a name.
TEST(DsSqlStrings, ManyNamesShareTheirIndicesInAnyCase) {
    struct Case {
        std::string Text;
        Strings Names;
        std::vector<int32_t> Indices;
    };
    // Indices follow the order of first appearance. In the second case ação takes 0 and AÇÃO
    // shares it, then a takes 1 and A shares that. A lookup that folded only ASCII letters would
    // see four uses but three names.
    const Case cases[] = {
        {"SELECT :A, :b, :a, :B, :_x, :_X", {"A", "b", "_x"}, {0, 1, 0, 1, 2, 2}},
        {"SELECT :ação, :AÇÃO, :a, :A", {"ação", "a"}, {0, 0, 1, 1}},
        {"SELECT :a, :ação, :A, :AÇÃO, :\"a b\", :\"A B\"", {"a", "ação", "a b"}, {0, 1, 0, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        Parsed parsed = Parse(c.Text);
        EXPECT_EQ(parsed.Names, c.Names) << c.Text;
        EXPECT_EQ(parsed.Indices, (std::vector<std::vector<int32_t>>{c.Indices})) << c.Text;
    }
    // Thousands of names, each written twice in the other case.
    std::string text = "SELECT 1";
    // Large enough for a slow lookup to be felt: scanning the list for each of the 40,000 markers
    // would take some 400 million name comparisons.
    constexpr int Count = 20000;
    for (int i = 0; i < Count; ++i) text += ", :p" + std::to_string(i);
    // Backwards, so that the repeats do not come in the order in which the names were stored.
    for (int i = Count - 1; i >= 0; --i) text += ", :P" + std::to_string(i);
    Parsed parsed = Parse(text);
    ASSERT_EQ(parsed.Names.size(), static_cast<size_t>(Count));
    ASSERT_EQ(parsed.Indices.size(), 1u);
    const std::vector<int32_t>& indices = parsed.Indices[0];
    ASSERT_EQ(indices.size(), static_cast<size_t>(2 * Count));
    for (int i = 0; i < Count; ++i) {
        // ASSERT stops at the first mismatch instead of reporting thousands of them.
        ASSERT_EQ(parsed.Names[static_cast<size_t>(i)], "p" + std::to_string(i));
        ASSERT_EQ(indices[static_cast<size_t>(i)], i);
        // Name i is repeated at the mirrored position: p0 at 0 and 39999, p19999 at 19999 and
        // 20000.
        ASSERT_EQ(indices[static_cast<size_t>(2 * Count - 1 - i)], i);
    }
    TDsQuery query(nullptr);
    query.GetSQL()->SetText(text);
    ASSERT_EQ(query.GetParams()->GetCount(), Count);
    // Found by the other case and read back by position, which shows that parameter 12345 belongs
    // to name 12345.
    query.GetParams()->ParamByName("P12345")->SetAsInteger(7);
    EXPECT_EQ(query.GetParams()->GetItem(12345)->GetAsInteger(), 7);
}

TEST(DsSqlStrings, AColonBeforeANumberOrKeywordIsAnError) {
    // In the last text it is the blank that matters: the name has to follow its colon directly.
    for (const char* text : {"SELECT * FROM T WHERE A = :1", "SELECT * FROM T WHERE A = :NULL",
                             "SELECT * FROM T WHERE A = :(", "SELECT * FROM T WHERE A = : B"}) {
        TDsSQLStrings sql;
        try {
            sql.SetText(text);
            ADD_FAILURE() << text;
        } catch (const EDsDatabaseError& e) {
            EXPECT_STREQ(e.what(), SIncorrectToken) << text;
        }
    }
}

TEST(DsSqlStrings, WithoutColonsAndSemicolonsTheTextStaysAsWritten) {
    // Both lines already end in \r\n, so the text comes back unchanged, double blank and comment
    // included.
    const std::string text = "SELECT *\r\n  FROM T -- all\r\n";
    Parsed parsed = Parse(text, false, false);
    EXPECT_EQ(parsed.Statements, Strings{text});

    // A colon without ParamCheck, a semicolon without MultiStatements.
    EXPECT_EQ(Parse("SELECT ':a'; SELECT 2", false, false).Statements,
              Strings{"SELECT ':a'; SELECT 2\r\n"});
    // Once the text is split, the pieces come without the line end that an untouched text carries.
    EXPECT_EQ(Parse("SELECT :A; SELECT 2", false, true).Statements,
              (Strings{"SELECT :A", "SELECT 2"}));
    // With only parameters looked for, the semicolon is ordinary text and both halves stay one
    // statement.
    EXPECT_EQ(Parse("SELECT :A; SELECT 2", true, false).Statements, Strings{"SELECT ?; SELECT 2"});
}

TEST(DsSqlStrings, ATextPutOverTheLastOneIsParsedAsItIs) {
    // One list, its one line put anew each time: a shorter text after a
    // longer one, one split into statements, a blank one, one line again.
    struct Step {
        std::string Text;
        bool MultiStatements;
        Strings Statements;
    };
    // The expected texts ending in \r\n are those kept as written: they hold no colon, and their
    // semicolons do not count while splitting is off. The third step is split and loses the line
    // end, so the steps move between both ways of reading, and a leftover from an earlier one
    // would show.
    const Step steps[] = {
        {"SELECT A, B, C FROM A_LONGER_TABLE_NAME", false, {"SELECT A, B, C FROM A_LONGER_TABLE_NAME\r\n"}},
        {"DROP TABLE T;", false, {"DROP TABLE T;\r\n"}},
        {"SELECT 1; SELECT 2", true, {"SELECT 1", "SELECT 2"}},
        {"SELECT 3", false, {"SELECT 3\r\n"}},
        {"  ", false, {}},
        {"SELECT 4", false, {"SELECT 4\r\n"}},
    };
    TDsSQLStrings sql;
    sql.Add("SELECT 0");
    for (const Step& step : steps) {
        // Switching reads the old line again under the new setting, so the result is looked at
        // only after Put.
        sql.SetMultiStatements(step.MultiStatements);
        sql.Put(0, step.Text);
        Strings parsed;
        for (int32_t i = 0; i < sql.GetParsedCount(); ++i) parsed.push_back(sql.ParsedAt(i).GetText());
        EXPECT_EQ(parsed, step.Statements) << step.Text;
    }
}

TEST(DsSqlStrings, SwitchesReparseWithoutFiringTheChangeEvent) {
    TDsSQLStrings sql;
    int changes = 0;
    sql.OnChange = [&](TObject*) { ++changes; };
    sql.SetText("SELECT :A; SELECT 2");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(sql.GetParsedCount(), 2);
    sql.SetMultiStatements(false);
    // The same text, now a single statement with the semicolon inside.
    EXPECT_EQ(sql.GetParsedCount(), 1);
    sql.SetParamCheck(false);
    EXPECT_EQ(sql.GetNameCount(), 0);
    // Still the one change from SetText: the switches altered the parse, not the text.
    EXPECT_EQ(changes, 1);
}

TEST(DsSqlStrings, ADatasetKeepsParameterValuesWhoseNamesSurvive) {
    TDsQuery query(nullptr);
    query.GetSQL()->SetText("SELECT * FROM T WHERE A = :Codigo AND B = :Other");
    ASSERT_EQ(query.GetParams()->GetCount(), 2);
    query.GetParams()->ParamByName("Codigo")->SetAsInteger(7);
    query.GetParams()->ParamByName("Other")->SetAsString("x");

    // CODIGO matches Codigo in any case, so it takes the new spelling but keeps the value 7 and
    // its integer type. Other has no marker any more and goes, value and all; New starts as null.
    query.GetSQL()->SetText("SELECT * FROM T WHERE A = :CODIGO AND C = :New");
    ASSERT_EQ(query.GetParams()->GetCount(), 2);
    EXPECT_EQ(query.GetParams()->GetItem(0)->GetName(), "CODIGO");
    EXPECT_EQ(query.GetParams()->ParamByName("codigo")->GetAsInteger(), 7);
    EXPECT_EQ(query.GetParams()->ParamByName("codigo")->GetDataType(), ftInteger);
    EXPECT_TRUE(query.GetParams()->ParamByName("New")->IsNull());
    EXPECT_EQ(query.GetParams()->FindParam("Other"), nullptr);

    // A failed parse leaves the parameters alone.
    EXPECT_THROW(query.GetSQL()->SetText("SELECT :1"), EDsDatabaseError);
    EXPECT_EQ(query.GetParams()->GetCount(), 2);

    // With the check off, :CODIGO is plain text, so the next text yields no names and even the
    // parameter that held 7 is removed.
    query.SetParamCheck(false);
    query.GetSQL()->SetText("SELECT * FROM T WHERE A = :CODIGO");
    EXPECT_EQ(query.GetParams()->GetCount(), 0);
}

TEST(DsSqlStrings, AnOwnerWhoseConnectionHasNoDriverParsesWithTheGenericTokenizer) {
    RegisterDriverDouble();
    TDsConnection connection(nullptr);
    // The double is registered, but under another protocol name, so this connection finds no
    // driver to ask for a tokenizer. Setting the text must still work and not raise an error about
    // the protocol.
    connection.SetProtocol("nosuchdriver");
    TDsQuery query(nullptr);
    query.SetConnection(&connection);
    query.GetSQL()->SetText("SELECT * FROM T WHERE A = :A");
    EXPECT_EQ(query.GetSQL()->ParsedAt(0).GetText(), "SELECT * FROM T WHERE A = ?");

    TDsSQLProcessor processor(nullptr);
    processor.SetConnection(&connection);
    processor.GetScript()->SetText("DELETE FROM T WHERE A = :A; DELETE FROM U");
    // The processor splits its script without being told to, so the semicolon gives two statements
    // here.
    EXPECT_EQ(processor.GetScript()->GetParsedCount(), 2);
    EXPECT_EQ(processor.GetParams()->GetCount(), 1);
}

TEST(DsSqlStrings, RebuildParamsTakesTheNamesOfEveryListInOrder) {
    TDsSQLStrings first, second;
    first.SetText("UPDATE T SET A = :A WHERE ID = :OLD_ID");
    second.SetText("INSERT INTO T VALUES (:ID, :a)");
    TParams params;
    // An old parameter at position 0, to show that its value is carried over by name and not by
    // position.
    params.CreateParam(ftString, "OLD_ID", ptInput)->SetAsString("9");
    // The first list gives A and OLD_ID; the second adds ID, while its :a is already covered by A.
    // That makes three parameters, with OLD_ID moved from position 0 to 1 and still holding "9".
    RebuildParams(params, {&first, &second});
    ASSERT_EQ(params.GetCount(), 3);
    EXPECT_EQ(params.GetItem(0)->GetName(), "A");
    EXPECT_EQ(params.GetItem(1)->GetName(), "OLD_ID");
    EXPECT_EQ(params.GetItem(1)->GetAsString(), "9");
    EXPECT_EQ(params.GetItem(2)->GetName(), "ID");
    // A had no earlier parameter to copy from, so its data type and direction stay unknown.
    EXPECT_EQ(params.GetItem(0)->GetDataType(), ftUnknown);
    EXPECT_EQ(params.GetItem(0)->GetParamType(), ptUnknown);
}
