// Every dialect's tokenizer and statement analyser on any SQL text, and its
// quote state on any value. The first byte picks the test: below 0x80 the
// rest is SQL whose tokens give back the text byte for byte and which the
// analyser splits, composes and reads a select schema from (or raises its
// own error); from 0x80 on the rest is a value that each dialect encodes in
// apostrophes and in double quotes, and the literal must read back as one
// token that decodes to the value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsGenericSqlAnalyser.h"
#include "dbc/DsGenericSqlToken.h"
#include "dbc/drivers/dblib/DsSybaseAnalyser.h"
#include "dbc/drivers/dblib/DsSybaseToken.h"
#include "dbc/drivers/interbase/DsInterbaseAnalyser.h"
#include "dbc/drivers/interbase/DsInterbaseToken.h"
#include "dbc/drivers/oracle/DsOracleAnalyser.h"
#include "dbc/drivers/oracle/DsOracleToken.h"
#include "dbc/drivers/postgresql/DsPostgreSqlAnalyser.h"
#include "dbc/drivers/postgresql/DsPostgreSqlToken.h"
#include "dbc/drivers/sqlite/DsSqLiteAnalyser.h"
#include "dbc/drivers/sqlite/DsSqLiteToken.h"
#include "dbc/mysql/DsMySqlAnalyser.h"
#include "dbc/mysql/DsMySqlToken.h"
#include "support/FuzzSeeds.h"

namespace {

struct Dialect {
    std::shared_ptr<TDsTokenizer> Tokenizer;
    std::shared_ptr<IDsStatementAnalyser> Analyser;
    // Whether the dialect's literals hold a zero byte.
    bool KeepsZero;
};

const std::vector<Dialect>& Dialects() {
    static const std::vector<Dialect> dialects{
        {std::make_shared<TDsGenericSQLTokenizer>(), std::make_shared<TDsGenericStatementAnalyser>(), true},
        {std::make_shared<TDsMySQLTokenizer>(), std::make_shared<TDsMySQLStatementAnalyser>(), true},
        {std::make_shared<TDsPostgreSQLTokenizer>(), std::make_shared<TDsPostgreSQLStatementAnalyser>(), true},
        {std::make_shared<TDsSQLiteTokenizer>(), std::make_shared<TDsSQLiteStatementAnalyser>(), true},
        {std::make_shared<TDsInterbaseTokenizer>(), std::make_shared<TDsInterbaseStatementAnalyser>(), true},
        {std::make_shared<TDsOracleTokenizer>(), std::make_shared<TDsOracleStatementAnalyser>(), true},
        {std::make_shared<TDsSybaseTokenizer>(), std::make_shared<TDsSybaseStatementAnalyser>(), true},
    };
    return dialects;
}

void Statement(const Dialect& d, const std::string& text) {
    std::string joined;
    for (const TDsToken& token : d.Tokenizer->TokenizeBufferToList(text, {tkoSkipEOF})) joined += token.Value;
    if (joined != text) std::abort();
    try {
        const TDsStatementSectionList sections = d.Analyser->SplitSections(d.Analyser->TokenizeQuery(*d.Tokenizer, text, false));
        if (d.Analyser->ComposeSections(sections) != text) std::abort();
        d.Analyser->DefineSelectSchemaFromSections(sections);
        d.Analyser->DefineSelectSchemaFromQuery(*d.Tokenizer, text);
    } catch (const std::exception&) {
        // The analyser's own errors.
    }
}

void RoundTrip(const Dialect& d, const std::string& value) {
    TDsQuoteState* quotes = d.Tokenizer->GetQuoteState();
    for (char quote : {'\'', '"'}) {
        const std::string literal = quotes->EncodeString(value, quote);
        const TDsTokenList tokens = d.Tokenizer->TokenizeBufferToList(literal, {tkoSkipEOF});
        if (tokens.size() != 1 || tokens[0].Value != literal) std::abort();
        if (quotes->DecodeString(literal, quote) != value) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MaybeWriteFuzzSeeds({
        "SELECT a.x, b.y AS \"z\" FROM t a LEFT JOIN u b ON a.id = b.id WHERE a.x > ? ORDER BY 1",
        "select distinct first 5 skip 2 nome from alunos where curso = 'it''s' and x like '%\\%'",
        "SELECT * FROM (SELECT 1) q GROUP BY 1 HAVING count(*) > 1 UNION SELECT 2 FOR UPDATE",
        "x = E'a\\'b' || $$c'd$$ || [col] || `w` -- end\n/* c */ ;",
        "SELECT a FROM t1, t2 t WHERE t.x = :p1 AND @v = 0x1F AND N'x' = 1.5e-3",
        std::string("\x80it's \\ \"q\" \0 \n", 15),
        "\x81'';\\\\''\"",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 8192) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    for (const Dialect& d : Dialects()) {
        if (data[0] < 0x80) Statement(d, rest);
        else if (d.KeepsZero || rest.find('\0') == std::string::npos) RoundTrip(d, rest);
    }
    return 0;
}
