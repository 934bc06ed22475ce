// Any text through every SQL tokenizer, with the options of the first byte:
// tokens or the platform's errors, never a crash or a hang; without options
// the tokens give back the text byte for byte, and the array and list forms
// agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsGenericSqlToken.h"
#include "dbc/drivers/postgresql/DsPostgreSqlToken.h"
#include "dbc/drivers/sqlite/DsSqLiteToken.h"
#include "dbc/mysql/DsMySqlToken.h"
#include "support/FuzzSeeds.h"

namespace {

const std::vector<std::shared_ptr<IDsTokenizer>>& Tokenizers() {
    static const std::vector<std::shared_ptr<IDsTokenizer>> tokenizers{
        std::make_shared<TDsGenericSQLTokenizer>(), std::make_shared<TDsMySQLTokenizer>(),
        std::make_shared<TDsPostgreSQLTokenizer>(), std::make_shared<TDsSQLiteTokenizer>()};
    return tokenizers;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Run with QUORVIA_FUZZ_SEEDS=<folder> it writes its seeds there and ends.
    const std::vector<std::string> seeds{
        std::string("\0SELECT a, 'it''s', \"q\"\"x\", `b` FROM t -- c\n/* d */ WHERE x = ?", 63),
        "\x7fSELECT 5--1, 0x1F, 1.5e-3, .5, X'0A', B'01', N'x', E'\\n', $$a?b$$, $t$ $ $t$",
        "\x02" "a#b\n/*! 1 */ @v := :p || [w] ; 'unterminated",
        "\x40" "SELECT '\\'', \"\\\"\", ```` , $1, ::text, ->>, <=>, !="};
    MaybeWriteFuzzSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 16384) return 0;
    const TDsTokenizeOptions options = TDsTokenizeOptions::FromMask(data[0] & 0x7f);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    for (const std::shared_ptr<IDsTokenizer>& tokenizer : Tokenizers()) {
        try {
            const TDsTokenList list = tokenizer->TokenizeBufferToList(text, options);
            if (tokenizer->TokenizeBuffer(text, options) != list) std::abort();
            if (list.size() > text.size() + 1) std::abort();
            std::string joined;
            for (const TDsToken& token : tokenizer->TokenizeBufferToList(text, {}))
                joined += token.Value;
            if (joined != text) std::abort();
        } catch (const std::exception&) {
            // The tokenizer's own errors.
        }
    }
    return 0;
}
