// Any pattern against any text (split at the first zero byte) through the
// wildcard matcher of LIKE filters: it ends, and for patterns of whole UTF-8
// characters without sets it matches exactly when a plain table of every
// pattern and text position does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dbc/DsMatchPattern.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"
#include "support/FuzzSeeds.h"

namespace {

// The bytes of the character at text[t]: a valid UTF-8 sequence whole, any
// other byte alone.
size_t CharLength(const std::string& text, size_t t) {
    char32_t code;
    const size_t length = qv_utf8::DecodeValid(text, t, code);
    return length == 0 ? 1 : length;
}

bool IsValidUtf8(const std::string& text) {
    char32_t code;
    for (size_t t = 0; t < text.size();) {
        const size_t length = qv_utf8::DecodeValid(text, t, code);
        if (length == 0) return false;
        t += length;
    }
    return true;
}

// "*" any run of characters, "?" one character (of one byte or several),
// anything else itself, byte for byte.
bool Matches(const std::string& pattern, const std::string& text) {
    std::vector<char> starts(text.size() + 1, 0);
    for (size_t t = 0; t <= text.size(); t += t < text.size() ? CharLength(text, t) : 1) starts[t] = 1;
    std::vector<char> row(text.size() + 1, 0), next(text.size() + 1, 0);
    row[0] = 1;
    for (char p : pattern) {
        next.assign(text.size() + 1, 0);
        bool reached = false;
        for (size_t t = 0; t <= text.size(); ++t) {
            if (p == '*') {
                reached = reached || row[t];
                if (reached && starts[t]) next[t] = 1;
            } else if (row[t] && t < text.size() && p == '?') {
                next[t + CharLength(text, t)] = 1;
            } else if (row[t] && t < text.size() && p == text[t]) {
                next[t + 1] = 1;
            }
        }
        row.swap(next);
    }
    return row[text.size()] != 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace std::string_literals;
    MaybeWriteFuzzSeeds({
        "*a*b?c\0xxaxbycz"s,
        "[!a-c]*[0-9]\0d123"s,
        "*.*.*.*\0"s + "10.0.0.1",
        "*a*a*a*a*a*b\0"s + std::string(300, 'a'),
        "jo?o*?\0JOÃO😀"s,
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    const std::string pattern = input.substr(0, zero);
    const std::string text = zero == std::string::npos ? std::string() : input.substr(zero + 1);
    const bool matched = IsMatch(pattern, text);
    if (pattern.find('[') == std::string::npos && IsValidUtf8(pattern) &&
        matched != Matches(AnsiLowerCase(pattern), AnsiLowerCase(text)))
        std::abort();
    return 0;
}
