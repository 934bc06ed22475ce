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

// The list written by write and read back by read into a list with the
// same delimiter and quote is the same list.
template <typename Write, typename Read>
void ReadsBack(const TStringList& list, Write write, Read read) {
    TStringList back;
    back.Delimiter = list.Delimiter;
    back.QuoteChar = list.QuoteChar;
    read(back, write(list));
    Check(back.Equals(&list));
}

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

    const auto asText = [](const TStrings& l) { return l.GetText(); };
    const auto fromText = [](TStrings& l, const std::string& t) { l.SetText(t); };
    const auto asComma = [](const TStrings& l) { return l.GetCommaText(); };
    const auto fromComma = [](TStrings& l, const std::string& t) { l.SetCommaText(t); };
    const auto asDelimited = [](const TStrings& l) { return l.GetDelimitedText(); };
    const auto fromDelimited = [](TStrings& l, const std::string& t) { l.SetDelimitedText(t); };

    // The text's lines read back the same as text, comma text and delimited
    // text.
    TStringList lines;
    lines.SetText(text);
    ReadsBack(lines, asText, fromText);
    ReadsBack(lines, asComma, fromComma);
    if (Usable(delimiter) && Usable(quote) && delimiter != quote) {
        lines.Delimiter = delimiter;
        lines.QuoteChar = quote;
        ReadsBack(lines, asDelimited, fromDelimited);
    }

    // The text itself as comma text and delimited text: what it reads as is
    // written and read the same again.
    TStringList items;
    items.SetCommaText(text);
    ReadsBack(items, asComma, fromComma);
    items.Delimiter = delimiter;
    items.QuoteChar = quote;
    items.SetDelimitedText(text);
    (void)items.GetDelimitedText();
    for (int i = 0; i < lines.GetCount(); ++i) (void)lines.GetValue(lines.GetName(i));
    return 0;
}
