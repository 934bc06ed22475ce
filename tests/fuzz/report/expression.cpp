// The report expression language on any text: a value or an exception of
// the platform, never a crash or an endless recursion.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "report/RP_Funcs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    rpfuzz::Startup();
    rpfuzz::MaybeWriteSeeds({"2+3*4", "(1 = 1) AND (2 = 2)", "COPY('abcdef', 2, 3)", "IF(1 > 2, 'a', 'b')",
                             "INT(-2.7) + FRAC(2.75) + ROUND(2.5)", "%d'01/02/2003' + 1", "[LINE#] + [PAGE#]",
                             "UPPERCASE('x') + STR(5)", "Q.\"NOME\" + 'it''s'", "7 MOD 3 - -5; resto"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        rpParser->Calc(text);
    } catch (const std::exception&) {
        // The language's and the platform's errors.
    }
    return 0;
}
