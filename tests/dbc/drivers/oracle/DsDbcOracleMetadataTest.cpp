// The Oracle metadata's catalogue answers over the dictionary views of our
// own OCI library, and the Oracle tokenizer and analyser.
#include <algorithm>
#include <random>
#include <vector>

#include "../../AnalyserTestSupport.h"
#include "OracleTestSupport.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/DsDbcLogging.h"
#include "dbc/drivers/oracle/DsDbcOracleStatement.h"
#include "dbc/drivers/oracle/DsOracleAnalyser.h"
#include "dbc/drivers/oracle/DsOracleToken.h"

namespace {

// Each test starts from its own logged-on connection with one table, one two-column index, one
// view and one sequence. The expected lists below depend on these names and column types, so a
// change to the schema in SetUp means a change to them too.
class OracleMetadataTest : public OracleFileTest {
protected:
    void SetUp() override {
        OracleFileTest::SetUp();
        Connect();
        Run("CREATE TABLE EMP (ID NUMBER(9) PRIMARY KEY, NAME VARCHAR2(30), CODE NUMBER(5) NOT NULL)");
        Run("CREATE INDEX EMP_NAME ON EMP (NAME DESC, CODE)");
        Run("CREATE VIEW EMP_VIEW AS SELECT ID FROM EMP");
        Run("CREATE SEQUENCE EMP_SEQ");
        Metadata = Connection->GetMetadata();
        // Added after the CREATE statements, so Texts starts without them.
        DriverManager()->AddLoggingListener(Listener);
    }
    void TearDown() override {
        // Undoes the registration of SetUp before the base fixture tears down, so nothing executed
        // from there on reaches the listener.
        DriverManager()->RemoveLoggingListener(Listener);
        OracleFileTest::TearDown();
    }
    // Reads from the cursor's place to the end, so a result set can be passed once. The values
    // keep the order of the rows, which makes each comparison a check of the sorting too; no rows
    // give an empty vector.
    std::vector<std::string> Column(const IDsResultSetPtr& Rows, const std::string& Name) {
        std::vector<std::string> values;
        while (Rows->Next()) values.push_back(Rows->GetStringByName(Name));
        return values;
    }

    IDsDatabaseMetadataPtr Metadata;
    // Keeps the messages of the execute category and drops the other events. Texts grows until a
    // test clears it, so a test clears it just before the call it wants to watch.
    struct TListener : TInterfacedObject, IDsLoggingListener {
        void LogEvent(const TDsLoggingEvent& Event) override {
            if (Event.Category == lcExecute) Texts.push_back(Event.Message);
        }
        std::vector<std::string> Texts;
    };
    std::shared_ptr<TListener> Listener = std::make_shared<TListener>();
};

TEST_F(OracleMetadataTest, TablesOfEachWantedType) {
    // An empty type list asks for all types. The rows come by name, with the sequence between the
    // table and the view, and the index EMP_NAME is absent although it matches the pattern.
    EXPECT_EQ(Column(Metadata->GetTables("", "", "EMP%", {}), "TABLE_NAME"),
              (std::vector<std::string>{"EMP", "EMP_SEQ", "EMP_VIEW"}));
    Listener->Texts.clear();
    // The type is asked for in lower case and answered in upper case.
    EXPECT_EQ(Column(Metadata->GetTables("", "", "%", {"view"}), "TABLE_TYPE"),
              (std::vector<std::string>{"VIEW"}));
    // The text must match exactly: the empty schema pattern has become '%', and no other
    // dictionary view is joined in, because views alone were wanted.
    EXPECT_NE(std::find(Listener->Texts.begin(), Listener->Texts.end(),
                        "SELECT NULL AS TABLE_CAT, OWNER AS TABLE_SCHEM, VIEW_NAME AS TABLE_NAME, "
                        "'VIEW' AS TABLE_TYPE, NULL AS REMARKS FROM SYS.ALL_VIEWS WHERE OWNER LIKE "
                        "'%' AND VIEW_NAME LIKE '%'"),
              Listener->Texts.end());
    EXPECT_EQ(Column(Metadata->GetTables("", "SCOTT", "EMP", {"TABLE"}), "TABLE_SCHEM"),
              (std::vector<std::string>{"SCOTT"}));
    // A name holding an apostrophe finds nothing and breaks nothing.
    EXPECT_TRUE(Column(Metadata->GetTables("", "", "O'HARA", {}), "TABLE_NAME").empty());
    // No wanted type left: an empty answer without a query.
    Listener->Texts.clear();
    EXPECT_TRUE(Column(Metadata->GetTables("", "", "%", {"ALIAS"}), "TABLE_NAME").empty());
    EXPECT_TRUE(Listener->Texts.empty());
    // This order is the driver's own and not alphabetical; ALIAS, asked for above, is not in it.
    EXPECT_EQ(Column(Metadata->GetTableTypes(), "TABLE_TYPE"),
              (std::vector<std::string>{"TABLE", "SYNONYM", "VIEW", "SEQUENCE"}));
    EXPECT_EQ(Column(Metadata->GetSchemas(), "TABLE_SCHEM"), (std::vector<std::string>{"SCOTT"}));
}

TEST_F(OracleMetadataTest, ColumnsKeysAndIndexes) {
    // The empty column pattern stands for every column; the rows follow the order of the CREATE
    // TABLE.
    IDsResultSetPtr columns = Metadata->GetColumns("", "", "EMP", "");
    ASSERT_TRUE(columns->Next());
    EXPECT_EQ(columns->GetStringByName("COLUMN_NAME"), "ID");
    EXPECT_EQ(columns->GetIntByName("DATA_TYPE"), stInteger);
    // ID was declared as PRIMARY KEY without NOT NULL; the key alone makes it not nullable.
    EXPECT_EQ(columns->GetIntByName("NULLABLE"), 0);
    ASSERT_TRUE(columns->Next());
    EXPECT_EQ(columns->GetStringByName("COLUMN_NAME"), "NAME");
    EXPECT_EQ(columns->GetIntByName("DATA_TYPE"), stString);
    EXPECT_EQ(columns->GetStringByName("TYPE_NAME"), "VARCHAR2");
    // For a text column the size is the declared length, here that of VARCHAR2(30).
    EXPECT_EQ(columns->GetIntByName("COLUMN_SIZE"), 30);
    EXPECT_EQ(columns->GetIntByName("NULLABLE"), 1);
    EXPECT_EQ(columns->GetStringByName("IS_NULLABLE"), "YES");
    EXPECT_EQ(columns->GetIntByName("ORDINAL_POSITION"), 2);
    ASSERT_TRUE(columns->Next());
    EXPECT_EQ(columns->GetIntByName("DATA_TYPE"), stInteger);
    EXPECT_EQ(columns->GetStringByName("IS_NULLABLE"), "NO");
    EXPECT_FALSE(columns->Next());

    IDsResultSetPtr keys = Metadata->GetPrimaryKeys("", "", "EMP");
    ASSERT_TRUE(keys->Next());
    EXPECT_EQ(keys->GetStringByName("COLUMN_NAME"), "ID");
    EXPECT_EQ(keys->GetIntByName("KEY_SEQ"), 1);
    EXPECT_FALSE(keys->Next());

    // With both flags false the unique index and the plain one are both answered, one row for each
    // indexed column.
    IDsResultSetPtr indexes = Metadata->GetIndexInfo("", "", "EMP", false, false);
    std::vector<std::string> seen;
    // Folds a row into name:column:direction:uniqueness. The index on (NAME DESC, CODE) gives
    // EMP_NAME:NAME:D:N and then EMP_NAME:CODE:A:N. The index behind the primary key comes first,
    // under a name the fixture never gave.
    while (indexes->Next())
        seen.push_back(indexes->GetStringByName("INDEX_NAME") + ":" +
                       indexes->GetStringByName("COLUMN_NAME") + ":" +
                       indexes->GetStringByName("ASC_OR_DESC") + ":" +
                       (indexes->GetBooleanByName("NON_UNIQUE") ? "N" : "U"));
    EXPECT_EQ(seen, (std::vector<std::string>{"SYS_PK_EMP:ID:A:U", "EMP_NAME:NAME:D:N",
                                              "EMP_NAME:CODE:A:N"}));
}

TEST_F(OracleMetadataTest, NamesAndCapabilities) {
    EXPECT_EQ(Metadata->GetDatabaseProductName(), "Oracle");
    EXPECT_EQ(Metadata->GetDriverName(), "Quorvia Database Connectivity Driver for Oracle");
    // The escape is two characters long; a slash needs no doubling in a C++ literal.
    EXPECT_EQ(Metadata->GetSearchStringEscape(), "//");
    EXPECT_TRUE(Metadata->StoresUpperCaseIdentifiers());
    EXPECT_TRUE(Metadata->StoresMixedCaseQuotedIdentifiers());
    EXPECT_EQ(Metadata->GetMaxCharLiteralLength(), 2000);
    EXPECT_EQ(Metadata->GetMaxStatementLength(), 65535);
    EXPECT_TRUE(Metadata->SupportsResultSetType(rtForwardOnly));
    EXPECT_FALSE(Metadata->SupportsResultSetType(rtScrollInsensitive));
}

TEST(OracleTokenizerTest, SplitsOracleText) {
    IDsTokenizerPtr tokenizer = std::make_shared<TDsOracleDriver>()->GetTokenizer();
    // In "a@b" the @ belongs to the word, while in "@c" it opens one and so stands alone as a
    // symbol. A line comment takes its line end with it, and 1.5e3 is one float and not a number
    // followed by a word.
    const struct {
        const char* Text;
        std::vector<TDsToken> Tokens;
    } cases[] = {
        {"a!=b", {{"a", tkWord}, {"!=", tkSymbol}, {"b", tkWord}}},
        {"a||b", {{"a", tkWord}, {"||", tkSymbol}, {"b", tkWord}}},
        {"SYS$USERS ORDER#2", {{"SYS$USERS", tkWord}, {" ", tkWhitespace}, {"ORDER#2", tkWord}}},
        {"a@b @c", {{"a@b", tkWord}, {" ", tkWhitespace}, {"@", tkSymbol}, {"c", tkWord}}},
        {"'a?b' -- c?\n", {{"'a?b'", tkQuoted}, {" ", tkWhitespace}, {"-- c?\n", tkComment}}},
        {"x NOT null 1.5e3", {{"x", tkWord}, {" ", tkWhitespace}, {"NOT", tkKeyword},
                             {" ", tkWhitespace}, {"null", tkKeyword}, {" ", tkWhitespace},
                             {"1.5e3", tkFloat}}},
    };
    // Skipping the end token keeps it out of every expected list. The comparison covers the text
    // and the type of each token.
    for (const auto& c : cases)
        EXPECT_EQ(tokenizer->TokenizeBufferToList(c.Text, TDsTokenizeOptions{tkoSkipEOF}), c.Tokens) << c.Text;
}

TEST(OracleTokenizerTest, AMarkerInAQuoteDelimitedTextIsNoParameter) {
    // The server reads q'[...]' to the closing delimiter and apostrophe; an
    // apostrophe or a marker inside is text.
    IDsTokenizerPtr tokenizer = std::make_shared<TDsOracleDriver>()->GetTokenizer();
    // An opening bracket is closed by its partner, any other delimiter by itself, and just when an
    // apostrophe follows: in Q'{a}?'}' the first brace is text because a marker comes after it.
    // The \xc3\xa3 case has one delimiter of two bytes, so delimiters are compared as whole UTF-8
    // characters.
    const struct {
        const char* Text;
        const char* Sent;
    } cases[] = {
        {"SELECT q'[it's ?]', ? FROM DUAL", "SELECT q'[it's ?]', :P1 FROM DUAL"},
        {"SELECT Q'{a}?'}' || ?", "SELECT Q'{a}?'}' || :P1"},
        {"SELECT q'<'?'>', ?", "SELECT q'<'?'>', :P1"},
        {"SELECT nq'('?)', NQ'(?'))' || ?", "SELECT nq'('?)', NQ'(?'))' || :P1"},
        {"SELECT q'!a'?!', ?", "SELECT q'!a'?!', :P1"},
        {"SELECT q'\xc3\xa3'?\xc3\xa3', ?", "SELECT q'\xc3\xa3'?\xc3\xa3', :P1"},
        // A name ending in "q" before a plain text, and "q" before a blank.
        {"SELECT xq'?', ?", "SELECT xq'?', :P1"},
        {"SELECT q ?", "SELECT q :P1"},
        // Unterminated, the text runs to the end.
        {"SELECT q'[it's ?", "SELECT q'[it's ?"},
    };
    // Numbering starts again with each text, so the first real marker is P1 whatever the quoted
    // text before it holds.
    for (const auto& c : cases) EXPECT_EQ(RewriteOraclePlaceholders(c.Text, tokenizer), c.Sent) << c.Text;
    // The names of a query on an Oracle connection.
    RegisterOracleDriver();
    // The connection is never opened: the protocol name is enough for the query to find the Oracle
    // tokenizer.
    TDsConnection connection(nullptr);
    connection.SetProtocol("oracle-9i");
    TDsQuery query(nullptr);
    query.SetConnection(&connection);
    query.GetSQL()->SetText("SELECT q'[it's :NO]' FROM T WHERE A = :YES");
    ASSERT_EQ(query.GetParams()->GetCount(), 1);
    EXPECT_EQ(query.GetParams()->GetItem(0)->GetName(), "YES");
    // The named parameter becomes a bare marker, the form that RewriteOraclePlaceholders takes,
    // while :NO stays as text.
    EXPECT_EQ(query.GetSQL()->ParsedAt(0).GetText(), "SELECT q'[it's :NO]' FROM T WHERE A = ?");
}

TEST(OracleTokenizerTest, AnyTextSplitsIntoTokensThatComposeBackToIt) {
    // A bounded smoke of what the fuzz program does at length.
    IDsTokenizerPtr tokenizer = std::make_shared<TDsOracleTokenizer>();
    TDsOracleStatementAnalyser analyser;
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(29);
    // The two bytes of the accented letter are drawn one by one, so the texts also hold incomplete
    // UTF-8 sequences, next to unclosed quotes and comments.
    const std::string alphabet = "SELECT?:'\"-/*.e1a@#$|!<>= \n\t\r\xc3\xa9\x00";
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 39, so the empty text is tried as well.
        std::string text(random() % 40, ' ');
        for (char& ch : text) ch = alphabet[random() % alphabet.size()];
        std::string composed;
        for (const TDsToken& token : tokenizer->TokenizeBufferToList(text, TDsTokenizeOptions{tkoSkipEOF}))
            composed += token.Value;
        ASSERT_EQ(composed, text);
        // The result is dropped: the call has to return, and an exception here would fail the
        // test.
        RewriteOraclePlaceholders(text, tokenizer);
        // The analyser may refuse a senseless text with a standard exception, which counts as a
        // good answer.
        try {
            analyser.SplitSections(analyser.TokenizeQuery(*tokenizer, text, true));
        } catch (const std::exception&) {
        }
    }
}

TEST(OracleAnalyserTest, HierarchicalQueriesSplitIntoTheirSections) {
    TDsOracleTokenizer tokenizer;
    TDsOracleStatementAnalyser analyser;
    const TDsStatementSectionList sections = analyser.SplitSections(analyser.TokenizeQuery(
        tokenizer, "SELECT ID FROM EMP START WITH MGR IS NULL CONNECT BY PRIOR ID = MGR", false));
    // The star stands for the gap between the two words of a section name. Each section keeps the
    // blank before the next one, so the four texts joined give the whole query again.
    EXPECT_EQ(DescribeSections(analyser, sections),
              (std::vector<std::string>{"SELECT=SELECT ID ", "FROM=FROM EMP ",
                                        "START*WITH=START WITH MGR IS NULL ",
                                        "CONNECT*BY=CONNECT BY PRIOR ID = MGR"}));
}

}  // namespace
