// The Transact-SQL tokenizer on any text: it ends, and its tokens put
// together give the text back byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "dbc/drivers/dblib/DsSybaseToken.h"

// With QUORVIA_FUZZ_SEEDS set, the program writes its samples as seed0, seed1 and so on into that
// folder, which must already exist, and exits before any input is tried.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("QUORVIA_FUZZ_SEEDS")) {
        const char* seeds[] = {"select [first name], 'O''Neil' from t where a != 0x1F -- c\n",
                               "exec sp_tables 'T%', null /* x */ , \"'TABLE','VIEW'\"",
                               "1e5 1.5E-3 12ex .5 . a--x @@identity #tmp [a]]b]"};
        int n = 0;
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before std::exit, which does not unwind locals.
        for (const char* seed : seeds)
            std::ofstream(std::string(folder) + "/seed" + std::to_string(n++)) << seed;
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    // One tokenizer serves every input of the process, so its result must not depend on the text
    // it saw before.
    static TDsSybaseTokenizer tokenizer;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string joined;
    for (const TDsToken& token : tokenizer.TokenizeBufferToList(text, {})) joined += token.Value;
    if (joined != text) std::abort();
    return 0;
}
