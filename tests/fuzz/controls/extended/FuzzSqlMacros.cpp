// Feeds arbitrary text to the SQL-macro parser and expands it with values
// that hold macro tokens themselves: both must end, without a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "controls/extended/XcQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const char macroChar = static_cast<char>(data[0]);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    TParams macros;
    ParseMacros(&macros, text, macroChar);
    // Each value repeats its own token and the text around it.
    for (int i = 0; i < macros.GetCount(); ++i)
        macros[i]->SetAsString(std::string(1, macroChar) + macros[i]->GetName() + " " + text.substr(0, 16));
    ExpandLine(text, macros, macroChar);
    return 0;
}
