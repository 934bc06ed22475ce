// The generic statement analyser and the select schema.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbc/AnalyserTestSupport.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/DsGenericSqlAnalyser.h"
#include "dbc/DsGenericSqlToken.h"
#include "dbc/DsSelectSchema.h"

namespace {

// Shared helpers for the parameterized fixtures below. It does not derive from ::testing::Test,
// because TestWithParam already brings that base; a second one would make the fixtures ambiguous
// for googletest.
class GenericAnalyserTest {
protected:
    TDsGenericSQLTokenizer Tokenizer;
    TDsGenericStatementAnalyser Analyser;

    // Cleanup acts while the text is tokenized, so comments and surplus blanks are gone before the
    // sections are cut. Brackets and key words are then judged on the remaining tokens.
    TDsStatementSectionList Split(const std::string& SQL, bool Cleanup) {
        return Analyser.SplitSections(Analyser.TokenizeQuery(Tokenizer, SQL, Cleanup));
    }
};

// ---------------------------------------------------------------------------
// Sections

class GenericSections : public GenericAnalyserTest,
                        public ::testing::TestWithParam<SectionCase> {};

TEST_P(GenericSections, StartAtSectionKeywords) {
    // Each section is described as its name, "=" and its text. Tokens before the first key word
    // form a section with an empty name, such as "= " for a leading blank.
    EXPECT_EQ(DescribeSections(Analyser, Split(GetParam().SQL, GetParam().Cleanup)),
              GetParam().Sections);
}

INSTANTIATE_TEST_SUITE_P(
    Analyser, GenericSections,
    ::testing::Values(
        // A sub-query stays inside the section that holds its brackets.
        SectionCase{"SELECT a FROM t WHERE x IN (SELECT b FROM u) ORDER BY a", false,
                    {"SELECT=SELECT a ", "FROM=FROM t ", "WHERE=WHERE x IN (SELECT b FROM u) ",
                     "ORDER*BY=ORDER BY a"}},
        SectionCase{" SELECT a FROM t", false, {"= ", "SELECT=SELECT a ", "FROM=FROM t"}},
        SectionCase{"select a from t group  by a having count(*)>1 limit 5 offset 2", false,
                    {"SELECT=select a ", "FROM=from t ", "GROUP*BY=group  by a ",
                     "HAVING=having count(*)>1 ", "LIMIT=limit 5 ", "OFFSET=offset 2"}},
        // Comments between the words of a key word belong to it.
        SectionCase{"SELECT a FROM t GROUP /* g */ BY a FOR UPDATE", false,
                    {"SELECT=SELECT a ", "FROM=FROM t ", "GROUP*BY=GROUP /* g */ BY a ",
                     "FOR*UPDATE=FOR UPDATE"}},
        // With clean-up: no comments, every run of blanks one blank.
        SectionCase{"SELECT  a /* x */\r\nFROM t", true, {"SELECT=SELECT a ", "FROM=FROM t"}},
        SectionCase{"UPDATE ALUNOS SET NOME = 'Ana' WHERE MATRICULA = \"05A123\"", false,
                    {"UPDATE=UPDATE ALUNOS SET NOME = 'Ana' ",
                     "WHERE=WHERE MATRICULA = \"05A123\""}},
        SectionCase{"INSERT INTO t (a, b) VALUES (1, 'x')", false,
                    {"INSERT=INSERT ", "INTO=INTO t (a, b) VALUES (1, 'x')"}},
        SectionCase{"DELETE FROM t", false, {"DELETE=DELETE ", "FROM=FROM t"}},
        // GROUP alone is no key word; a ")" that closes nothing goes alone.
        SectionCase{"x ) GROUP y", false, {"=x ) GROUP y"}},
        // An unclosed bracket runs to the end.
        SectionCase{"SELECT (a FROM t", false, {"SELECT=SELECT (a FROM t"}},
        // Quoted texts and generic key words never open sections.
        SectionCase{"SELECT 'FROM' \"WHERE\" NULL", false, {"SELECT=SELECT 'FROM' \"WHERE\" NULL"}},
        SectionCase{"", false, {}}));

// Splitting must lose nothing, even for text that is no valid statement: the samples include an
// unclosed bracket, a ")" without a partner, an open literal and an empty text.
TEST(GenericAnalyser, ComposeSectionsGivesTheTextBack) {
    TDsGenericSQLTokenizer tokenizer;
    TDsGenericStatementAnalyser analyser;
    for (const std::string text :
         {"SELECT a FROM t WHERE x IN (SELECT b FROM u) ORDER BY a",
          "  select  DISTINCT t.a -- c\r\n, 'it''s' FROM s.t , u AS v /* x */ WHERE (a = 1",
          "UPDATE HISTORICO SET NOTA = 9.5, SITUACAO = \"A\" WHERE MATRICULA = \"05A123\"",
          "x ) ( GROUP BY 'open", "São Conceição = 'ação'", ""}) {
        // Clean-up has to be off, as it drops comments and shortens blanks, and the text could not
        // be restored.
        const TDsTokenList tokens = analyser.TokenizeQuery(tokenizer, text, false);
        // Checked before the sections, so a failure shows whether tokenizing or splitting lost
        // something.
        EXPECT_EQ(analyser.ComposeTokens(tokens), text);
        EXPECT_EQ(analyser.ComposeSections(analyser.SplitSections(tokens)), text);
    }
}

// ---------------------------------------------------------------------------
// Select schema

class GenericSchemas : public GenericAnalyserTest, public ::testing::TestWithParam<SchemaCase> {};

TEST_P(GenericSchemas, ReadFieldsAndTablesAndLinkThem) {
    // Reads the fields and tables but links nothing yet, so the first two checks see the names as
    // the query spells them.
    IDsSelectSchemaPtr schema = Analyser.DefineSelectSchemaFromQuery(Tokenizer, GetParam().SQL);
    // Stops the test on null, since the schema is dereferenced below.
    ASSERT_NE(schema, nullptr);
    EXPECT_EQ(DescribeFields(*schema), GetParam().Fields);
    EXPECT_EQ(DescribeTables(*schema), GetParam().Tables);
    // Changes the schema in place, which is why the unlinked fields have to be described first.
    // Without a convertor the names are looked up as written.
    schema->LinkReferences(nullptr);
    EXPECT_EQ(DescribeFields(*schema), GetParam().LinkedFields);
}

// Names read catalog.schema.table.field, with an empty part leaving its dot, so "..t.a" has
// neither catalog nor schema. Linking replaces an alias by the real table: "..A.NOME" becomes
// "..ALUNOS.NOME -> ALUNOS". A bare "*" turns into one field per table, while "t.*" stays one
// field. A bare column stays unlinked even with a single table, and an expression without alias,
// like 1+2, gives no field.
INSTANTIATE_TEST_SUITE_P(
    Analyser, GenericSchemas,
    ::testing::Values(
        SchemaCase{"SELECT DISTINCT t.a AS x, b c, COUNT(*) total, 1+2 FROM s.t, u AS v",
                   {"..t.a AS x", "...b AS c", "expr AS total"},
                   {".s.t", "..u AS v"},
                   {".s.t.a AS x -> s.t", "...b AS c", "expr AS total"}},
        SchemaCase{"SELECT * FROM a, b", {"...*"}, {"..a", "..b"}, {"..a.* -> a", "..b.* -> b"}},
        SchemaCase{"SELECT * FROM (SELECT a FROM b) x", {"...*"}, {"..x"}, {"..x.* -> x"}},
        SchemaCase{"SELECT a FROM t1 JOIN t2 ON t1.id = t2.id LEFT JOIN t3 ON t3.k = t1.k",
                   {"...a"}, {"..t1", "..t2", "..t3"}, {"...a"}},
        SchemaCase{"SELECT a.x FROM a JOIN b ON a.x=b.x,c", {"..a.x"}, {"..a", "..b", "..c"},
                   {"..a.x -> a"}},
        // The application's shape: aliased tables, joins, a WHERE on MATRICULA.
        SchemaCase{"SELECT A.MATRICULA, A.NOME, H.COD_DISC AS Disciplina, H.NOTA "
                   "FROM ALUNOS A INNER JOIN HISTORICO H ON H.MATRICULA = A.MATRICULA "
                   "WHERE A.MATRICULA = \"05A123\" ORDER BY H.COD_DISC",
                   {"..A.MATRICULA", "..A.NOME", "..H.COD_DISC AS Disciplina", "..H.NOTA"},
                   {"..ALUNOS AS A", "..HISTORICO AS H"},
                   {"..ALUNOS.MATRICULA -> ALUNOS", "..ALUNOS.NOME -> ALUNOS",
                    "..HISTORICO.COD_DISC AS Disciplina -> HISTORICO",
                    "..HISTORICO.NOTA -> HISTORICO"}},
        // All four name parts; the catalog does not take part in the lookup.
        SchemaCase{"SELECT c.s.t.f, t.* FROM x.s.t", {"c.s.t.f", "..t.*"}, {"x.s.t"},
                   {"x.s.t.f -> x.s.t", "x.s.t.* -> x.s.t"}},
        // A double-quoted alias is a word in the generic dialect.
        SchemaCase{"SELECT a AS \"Nome\" FROM t", {"...a AS \"Nome\""}, {"..t"},
                   {"...a AS \"Nome\""}},
        // A field of an unknown table keeps its parts and has no table.
        SchemaCase{"SELECT z.a, (SELECT 1) sub, NULL n FROM t", {"..z.a", "expr AS sub", "expr AS n"},
                   {"..t"}, {"..z.a", "expr AS sub", "expr AS n"}},
        // A leading blank gives an unnamed first section; the schema is still read.
        SchemaCase{" SELECT a FROM t", {"...a"}, {"..t"}, {"...a"}}));

// Both sections are required: "SELECT 1" lacks FROM and "DELETE FROM t" lacks SELECT. Callers must
// expect null for such statements and for an empty text.
TEST(GenericAnalyser, NoSchemaWithoutSelectAndFrom) {
    TDsGenericSQLTokenizer tokenizer;
    TDsGenericStatementAnalyser analyser;
    for (const char* text : {"UPDATE t SET a = 1", "SELECT 1", "SELECT", "",
                             "DELETE FROM t"})
        EXPECT_EQ(analyser.DefineSelectSchemaFromQuery(tokenizer, text), nullptr) << text;
}

// ---------------------------------------------------------------------------
// Lookups and linking on a schema built by hand

class SelectSchemaTest : public ::testing::Test {
protected:
    // googletest runs this before each test of the fixture. The arguments are catalog, schema,
    // table and alias, so index 0 is s.t with alias "a", index 1 is "t" without schema or alias,
    // and index 2 is "u" with alias "v". The tests rely on this order and on two tables sharing
    // the name "t".
    void SetUp() override {
        Schema->AddTable(std::make_unique<TDsTableRef>("", "s", "t", "a"));
        Schema->AddTable(std::make_unique<TDsTableRef>("", "", "t", ""));
        Schema->AddTable(std::make_unique<TDsTableRef>("", "", "u", "v"));
    }
    // Appends a field without catalog, schema or linked table and returns the schema's own object.
    // The schema takes ownership, so the pointer is just borrowed.
    TDsFieldRef* AddField(const std::string& Table, const std::string& Field,
                          const std::string& Alias = "") {
        Schema->AddField(std::make_unique<TDsFieldRef>(true, "", "", Table, Field, Alias, nullptr));
        return Schema->GetField(Schema->GetFieldCount() - 1);
    }

    std::shared_ptr<TDsSelectSchema> Schema = std::make_shared<TDsSelectSchema>();
};

TEST_F(SelectSchemaTest, FindsTables) {
    // The catalog is not compared: "any" still finds a table that has none.
    EXPECT_EQ(Schema->FindTableByFullName("any", "s", "t"), Schema->GetTable(0));
    // Falling back to a table without schema.
    EXPECT_EQ(Schema->FindTableByFullName("", "other", "t"), Schema->GetTable(1));
    // The fallback without schema still needs the table name to match.
    EXPECT_EQ(Schema->FindTableByFullName("", "other", "w"), nullptr);
    // The alias before the name.
    EXPECT_EQ(Schema->FindTableByShortName("t"), Schema->GetTable(0));
    // Found by alias, as no table is named "v". In the lookup above, "t" is nobody's alias, so the
    // name decides and the first of the two tables called "t" is returned.
    EXPECT_EQ(Schema->FindTableByShortName("v"), Schema->GetTable(2));
    EXPECT_EQ(Schema->FindTableByShortName("a"), Schema->GetTable(0));
    // The lookup is case-sensitive.
    EXPECT_EQ(Schema->FindTableByShortName("T"), nullptr);
}

// The field with alias "x" must win although a field named "x" stands before it, because a result
// column carries the alias as its label.
TEST_F(SelectSchemaTest, FindsFieldsByAliasBeforeName) {
    TDsFieldRef* plain = AddField("", "x");
    TDsFieldRef* aliased = AddField("", "y", "x");
    EXPECT_EQ(Schema->FindFieldByShortName("x"), aliased);
    // A field that has an alias can still be found by its own name.
    EXPECT_EQ(Schema->FindFieldByShortName("y"), aliased);
    // An empty name finds nothing, although the first field has an empty alias that would equal
    // it.
    EXPECT_EQ(Schema->FindFieldByShortName(""), nullptr);
    EXPECT_NE(plain, nullptr);
}

TEST_F(SelectSchemaTest, ClaimsEachFieldOnceAndPrefersThePosition) {
    TDsFieldRef* first = AddField("v", "id");
    TDsFieldRef* second = AddField("t", "id");
    Schema->LinkReferences(nullptr);
    // Fetched again because linking may rebuild the field list, as it does when a "*" becomes one
    // field per table.
    first = Schema->GetField(0);
    second = Schema->GetField(1);

    // The field at the column's position wins over an earlier one.
    EXPECT_EQ(Schema->LinkFieldByIndexAndShortName(2, "id"), second);
    // The claim is recorded in the field itself; a field marked this way is passed over by the
    // next calls.
    EXPECT_TRUE(second->Linked);
    // Claimed once: the label now finds the other field, then none.
    EXPECT_EQ(Schema->LinkFieldByIndexAndShortName(2, "id"), first);
    // Both "id" fields are claimed by now, so neither the position nor the search finds a free
    // one.
    EXPECT_EQ(Schema->LinkFieldByIndexAndShortName(2, "id"), nullptr);
    // An empty label claims nothing.
    EXPECT_EQ(Schema->LinkFieldByIndexAndShortName(1, ""), nullptr);
}

TEST_F(SelectSchemaTest, ClaimsByTableAliasOrNameAndField) {
    AddField("v", "id");
    AddField("t", "id");
    // Linking comes first, because a label like "v.id" is matched through the table the field
    // belongs to.
    Schema->LinkReferences(nullptr);
    // Out of range positions are ignored.
    EXPECT_EQ(Schema->LinkFieldByIndexAndShortName(9, "t.id"), Schema->GetField(1));
    // Positions count from 1, so 0 is out of range and the label alone decides. "v" is the alias
    // of "u", the table of the first field.
    EXPECT_EQ(Schema->LinkFieldByIndexAndShortName(0, "v.id"), Schema->GetField(0));
    // The one field of "u" was claimed by the line before, so nothing is left for this label.
    EXPECT_EQ(Schema->LinkFieldByIndexAndShortName(0, "u.id"), nullptr);
}

TEST_F(SelectSchemaTest, LinkingPassesTheNamesThroughTheConvertor) {
    // A minimal convertor that treats square brackets as quotes, enough to show that names are
    // unquoted before they are looked up.
    class TUnquote : public TDsAbstractObject, public IDsIdentifierConvertor {
    public:
        bool NeedsQuoting(const std::string&) override { return false; }
        // The size test guards Name[0] and keeps a single "[" from counting as quoted. The closing
        // bracket is not examined.
        bool IsQuoted(const std::string& Name) override { return Name.size() > 1 && Name[0] == '['; }
        std::string Quote(const std::string& Name) override { return "[" + Name + "]"; }
        std::string ExtractQuote(const std::string& Name) override {
            // Drops the first and last byte: for "[id]" it takes 2 bytes from position 1, giving
            // "id". Unquoted names pass through.
            return IsQuoted(Name) ? Name.substr(1, Name.size() - 2) : Name;
        }
    };
    AddField("[v]", "[id]", "[k]");
    Schema->LinkReferences(std::make_shared<TUnquote>());
    // "[v]" is unquoted to "v", which is the alias of "u", so the table name is replaced as well.
    // Field and alias just lose their brackets.
    EXPECT_EQ(DescribeField(*Schema->GetField(0)), "..u.id AS k -> u");
}

TEST_F(SelectSchemaTest, EditsItsFieldList) {
    AddField("", "a");
    Schema->InsertField(0, std::make_unique<TDsFieldRef>(true, "", "", "", "b", "", nullptr));
    // Index 2 equals the number of fields at this point, which is allowed and appends.
    Schema->InsertField(2, std::make_unique<TDsFieldRef>(true, "", "", "", "c", "", nullptr));
    EXPECT_EQ(DescribeFields(*Schema), (std::vector<std::string>{"...b", "...a", "...c"}));
    // Removes "a" from the middle; "c" moves down to index 1.
    Schema->DeleteField(Schema->GetField(1));
    EXPECT_EQ(DescribeFields(*Schema), (std::vector<std::string>{"...b", "...c"}));
    // Two fields are left, so index 2 is the first one out of range.
    EXPECT_THROW(Schema->GetField(2), EListError);
    EXPECT_THROW(Schema->GetTable(-1), EListError);
    // Inserting is allowed up to the count, here 2; index 5 would leave a gap and throws.
    EXPECT_THROW(Schema->InsertField(5, std::make_unique<TDsFieldRef>()), EListError);
}

// Catalog, schema and table are joined by dots, and just the dots in front are dropped. An empty
// schema behind a catalog keeps its dot, giving "c..t", since "c.t" would read as schema and
// table. The alias takes no part.
TEST(TableRef, FullNameDropsLeadingDots) {
    EXPECT_EQ(TDsTableRef("", "", "t", "x").GetFullName(), "t");
    EXPECT_EQ(TDsTableRef("", "s", "t", "").GetFullName(), "s.t");
    EXPECT_EQ(TDsTableRef("c", "s", "t", "").GetFullName(), "c.s.t");
    EXPECT_EQ(TDsTableRef("c", "", "t", "").GetFullName(), "c..t");
}

}  // namespace
