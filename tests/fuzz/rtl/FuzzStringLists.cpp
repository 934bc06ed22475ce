// Any text as a string list's whole text, comma text and delimited text
// (with the delimiter and quote of the first two bytes): every reading ends,
// and a list written as text, comma text or delimited text reads back as the
// same list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rtl/Classes.h"
#include "support/FuzzSeeds.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// A delimiter or quote that written text can hold apart from an item's own
// characters: blanks are skipped around items, so they cannot be either.
bool Usable(char c) { return static_cast<unsigned char>(c) > ' '; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace std::string_literals;
    MaybeWriteFuzzSeeds({
        ",\"a,\"\"b\"\", c\r\nd\n"s,
        ";'x;'' y; ;''\n\n\r\nz"s,
        "|\"\"\"\",\"|\0|,"s,
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const char delimiter = static_cast<char>(data[0]);
    const char quote = static_cast<char>(data[1]);
    const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

    // The text's lines: written as text, they read back the same.
    TStringList lines;
    lines.SetText(text);
    TStringList again;
    again.SetText(lines.GetText());
    Check(again.Equals(&lines));

    // The lines as comma text and as delimited text read back the same.
    TStringList split;
    split.SetCommaText(lines.GetCommaText());
    Check(split.Equals(&lines));
    if (Usable(delimiter) && Usable(quote) && delimiter != quote) {
        TStringList delimited;
        delimited.Delimiter = lines.Delimiter = delimiter;
        delimited.QuoteChar = lines.QuoteChar = quote;
        delimited.SetDelimitedText(lines.GetDelimitedText());
        Check(delimited.Equals(&lines));
    }

    // The text itself as comma text and delimited text: what it reads as is
    // written and read the same again.
    TStringList comma;
    comma.SetCommaText(text);
    TStringList comma2;
    comma2.SetCommaText(comma.GetCommaText());
    Check(comma2.Equals(&comma));
    TStringList any;
    any.Delimiter = delimiter;
    any.QuoteChar = quote;
    any.SetDelimitedText(text);
    (void)any.GetDelimitedText();
    for (int i = 0; i < lines.GetCount(); ++i) (void)lines.GetValue(lines.GetName(i));
    return 0;
}
