// The MySQL statement analyser: the generic analyser with MySQL's key words,
// over the MySQL tokenizer.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbc/AnalyserTestSupport.h"
#include "dbc/mysql/DsMySqlAnalyser.h"
#include "dbc/mysql/DsMySqlToken.h"

namespace {

// Kept apart from ::testing::Test because TestWithParam already derives from it; a second Test
// base would make the fixtures ambiguous. GoogleTest builds a new fixture object for each case, so
// no tokenizer or analyser state carries over from one case to the next.
class MySqlAnalyserTest {
protected:
    TDsMySQLTokenizer Tokenizer;
    TDsMySQLStatementAnalyser Analyser;
};

class MySqlSections : public MySqlAnalyserTest, public ::testing::TestWithParam<SectionCase> {};

TEST_P(MySqlSections, StartAtMySqlSectionKeywords) {
    // The order is fixed: tokens first, with the case's clean-up flag, then the split over those
    // tokens.
    const TDsStatementSectionList sections =
        Analyser.SplitSections(Analyser.TokenizeQuery(Tokenizer, GetParam().SQL, GetParam().Cleanup));
    EXPECT_EQ(DescribeSections(Analyser, sections), GetParam().Sections);
}

// Expected entries read key=text. A key of several words is joined with stars and may be shorter
// than its text: LOCK*IN*SHARE leaves MODE to the text alone. Blanks before a keyword belong to
// the section before it, hence "SELECT a " with its trailing blank. SET starts no section and
// stays inside UPDATE.
INSTANTIATE_TEST_SUITE_P(
    Analyser, MySqlSections,
    ::testing::Values(
        SectionCase{"SELECT a FROM t LOCK IN SHARE MODE", false,
                    {"SELECT=SELECT a ", "FROM=FROM t ", "LOCK*IN*SHARE=LOCK IN SHARE MODE"}},
        // The first prefix in the list wins: INTO before INTO*OUTFILE.
        SectionCase{"SELECT a INTO OUTFILE '/tmp/x' FROM t", false,
                    {"SELECT=SELECT a ", "INTO=INTO OUTFILE '/tmp/x' ", "FROM=FROM t"}},
        SectionCase{"SELECT a FROM t PROCEDURE ANALYSE()", false,
                    {"SELECT=SELECT a ", "FROM=FROM t ", "PROCEDURE=PROCEDURE ANALYSE()"}},
        // Comments go with clean-up, executable comments stay.
        SectionCase{"SELECT /*!40001 SQL_NO_CACHE */ a -- c\nFROM `t` # x", true,
                    {"SELECT=SELECT /*!40001 SQL_NO_CACHE */ a ", "FROM=FROM `t` "}},
        SectionCase{"UPDATE HISTORICO SET NOTA = 9.5 WHERE MATRICULA = \"05A123\" LIMIT 1", false,
                    {"UPDATE=UPDATE HISTORICO SET NOTA = 9.5 ",
                     "WHERE=WHERE MATRICULA = \"05A123\" ", "LIMIT=LIMIT 1"}}));

TEST(MySqlAnalyser, ComposeSectionsGivesTheTextBack) {
    TDsMySQLTokenizer tokenizer;
    TDsMySQLStatementAnalyser analyser;
    for (const std::string text :
         {"SELECT `a`, 'It\\'s' FROM t -- x\r\n WHERE b = 0x1F # y",
          "/*!40101 SET NAMES utf8 */; SELECT 1e-3 /**/ FROM `t``x` LOCK IN SHARE MODE",
          "INSERT INTO ALUNOS (MATRICULA, NOME) VALUES (\"05A123\", \"João D'Ávila\")"}) {
        // Clean-up must be off here, since it drops comments and the text could not come back
        // whole. The second text also opens with an executable comment, so what stands before the
        // first SELECT has to survive the split too.
        const TDsTokenList tokens = analyser.TokenizeQuery(tokenizer, text, false);
        EXPECT_EQ(analyser.ComposeSections(analyser.SplitSections(tokens)), text);
    }
}

TEST(MySqlAnalyser, AnOptimizerHintNamesNoFieldAsACommentNamesNone) {
    TDsMySQLTokenizer tokenizer;
    TDsMySQLStatementAnalyser analyser;
    for (const std::string hint : {"", "/* c */", "/*+ BKA(t) */"}) {
        SCOPED_TRACE(hint);
        IDsSelectSchemaPtr schema =
            analyser.DefineSelectSchemaFromQuery(tokenizer, "SELECT " + hint + " a, t.b FROM t");
        ASSERT_NE(schema, nullptr);
        // A field is written as dot-separated places with its name last and its table just before;
        // places not given stay empty. So a gives "...a" and t.b gives "..t.b".
        EXPECT_EQ(DescribeFields(*schema), (std::vector<std::string>{"...a", "..t.b"}));
        EXPECT_EQ(DescribeTables(*schema), (std::vector<std::string>{"..t"}));
    }
}

class MySqlSchemas : public MySqlAnalyserTest, public ::testing::TestWithParam<SchemaCase> {};

TEST_P(MySqlSchemas, ReadFieldsAndTablesAndLinkThem) {
    IDsSelectSchemaPtr schema = Analyser.DefineSelectSchemaFromQuery(Tokenizer, GetParam().SQL);
    ASSERT_NE(schema, nullptr);
    // Checked before linking, because LinkReferences changes the schema's fields in place.
    EXPECT_EQ(DescribeFields(*schema), GetParam().Fields);
    EXPECT_EQ(DescribeTables(*schema), GetParam().Tables);
    // Without a convertor, names keep their back-quotes: `t`.`a` matches table `db`.`t` and
    // becomes .`db`.`t`.`a`. An alias gives way to its table, so b.c over "t3 b" becomes ..t3.c. A
    // field without a qualifier stays unlinked, even when there is just one table.
    schema->LinkReferences(nullptr);
    EXPECT_EQ(DescribeFields(*schema), GetParam().LinkedFields);
}

// STRAIGHT_JOIN appears in both its roles, as an option after SELECT and as a join between tables.
// USING, USE INDEX and IGNORE INDEX must be taken neither for aliases nor for tables.
INSTANTIATE_TEST_SUITE_P(
    Analyser, MySqlSchemas,
    ::testing::Values(
        // A back-quoted alias starts an expression without alias: no field.
        SchemaCase{"SELECT a AS `x` FROM t", {}, {"..t"}, {}},
        // A back-quoted table alias is passed over.
        SchemaCase{"SELECT a FROM t AS `u`", {"...a"}, {"..t"}, {"...a"}},
        SchemaCase{"SELECT `t`.`a` FROM `db`.`t`", {"..`t`.`a`"}, {".`db`.`t`"},
                   {".`db`.`t`.`a` -> `db`.`t`"}},
        SchemaCase{"SELECT HIGH_PRIORITY SQL_BIG_RESULT STRAIGHT_JOIN a, b.c FROM t1 "
                   "CROSS JOIN t2 USING (id) STRAIGHT_JOIN t3 b USE INDEX (i) WHERE x = 1",
                   {"...a", "..b.c"}, {"..t1", "..t2", "..t3 AS b"},
                   {"...a", "..t3.c -> t3"}},
        SchemaCase{"SELECT DISTINCTROW a.NOME FROM ALUNOS a NATURAL JOIN CURSOS, DISCIPLINAS d "
                   "IGNORE INDEX (k) WHERE a.MATRICULA = \"05A123\"",
                   {"..a.NOME"}, {"..ALUNOS AS a", "..CURSOS", "..DISCIPLINAS AS d"},
                   {"..ALUNOS.NOME -> ALUNOS"}}));

TEST(MySqlAnalyser, LinksBackQuotedNamesThroughTheConvertor) {
    class TBackQuotes : public TDsAbstractObject, public IDsIdentifierConvertor {
    public:
        bool NeedsQuoting(const std::string&) override { return false; }
        // The size test comes first: front() and back() are undefined on an empty string, and a
        // lone back-quote would otherwise count as both opening and closing quote.
        bool IsQuoted(const std::string& Name) override {
            return Name.size() > 1 && Name.front() == '`' && Name.back() == '`';
        }
        std::string Quote(const std::string& Name) override { return "`" + Name + "`"; }
        // `Col` has five characters, so substr(1, 3) gives Col; a name without quotes comes back
        // unchanged.
        std::string ExtractQuote(const std::string& Name) override {
            return IsQuoted(Name) ? Name.substr(1, Name.size() - 2) : Name;
        }
    };
    TDsMySQLTokenizer tokenizer;
    TDsMySQLStatementAnalyser analyser;
    IDsSelectSchemaPtr schema =
        analyser.DefineSelectSchemaFromQuery(tokenizer, "SELECT `T`.`Col`, x FROM `db`.`T`");
    ASSERT_NE(schema, nullptr);
    // With a convertor the linked names lose their quotes, in the table list as well as in the
    // fields: `T`.`Col` becomes .db.T.Col, linked to db.T.
    schema->LinkReferences(std::make_shared<TBackQuotes>());
    EXPECT_EQ(DescribeFields(*schema), (std::vector<std::string>{".db.T.Col -> db.T", "...x"}));
    EXPECT_EQ(DescribeTables(*schema), (std::vector<std::string>{".db.T"}));
}

}  // namespace
