// Any SQL text through the Oracle tokenizer, the placeholder rewriting of
// the prepared statement and the Oracle statement analyser: tokens that
// compose back to the text, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "dbc/drivers/oracle/DsDbcOracleStatement.h"
#include "dbc/drivers/oracle/DsOracleAnalyser.h"
#include "dbc/drivers/oracle/DsOracleToken.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // scripts/fuzz asks each program for its seeds first.
    if (const char* folder = std::getenv("QUORVIA_FUZZ_SEEDS")) {
        const char* seeds[] = {"SELECT * FROM T WHERE A = ? AND B = '?'",
                               "UPDATE T SET A=? -- x?\nWHERE C=? /* ? */",
                               "SELECT a||b, \"x\"\"y\" FROM SYS$USERS START WITH 1=1 CONNECT BY PRIOR a=b",
                               "select 1.5e-3, .5, 'it''s' from dual"};
        int i = 0;
        for (const char* seed : seeds) std::ofstream(std::string(folder) + "/seed" + std::to_string(i++)) << seed;
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > 8192) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const IDsTokenizerPtr tokenizer = std::make_shared<TDsOracleTokenizer>();
    static TDsOracleStatementAnalyser analyser;
    const TDsTokenList tokens = tokenizer->TokenizeBufferToList(text, TDsTokenizeOptions{tkoSkipEOF});
    std::string composed;
    for (const TDsToken& token : tokens) composed += token.Value;
    if (composed != text) std::abort();
    RewriteOraclePlaceholders(text, tokenizer);
    try {
        analyser.SplitSections(analyser.TokenizeQuery(*tokenizer, text, true));
    } catch (const std::exception&) {
        // The analyser's own errors.
    }
    return 0;
}
