// Any pattern against any text (split at the first zero byte) through the
// wildcard matcher of LIKE filters: it ends, and for patterns without sets it
// matches exactly when a plain table of every pattern and text position does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dbc/DsMatchPattern.h"
#include "rtl/SysUtils.h"
#include "support/FuzzSeeds.h"

namespace {

// "*" any run, "?" one character, anything else itself.
bool Matches(const std::string& pattern, const std::string& text) {
    std::vector<char> row(text.size() + 1, 0), next(text.size() + 1, 0);
    row[0] = 1;
    for (size_t t = 1; t <= text.size(); ++t) row[t] = 0;
    for (char p : pattern) {
        next.assign(text.size() + 1, 0);
        for (size_t t = 0; t <= text.size(); ++t) {
            if (p == '*')
                next[t] = row[t] || (t > 0 && next[t - 1]);
            else if (t > 0)
                next[t] = row[t - 1] && (p == '?' || p == text[t - 1]);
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
    if (pattern.find('[') == std::string::npos && matched != Matches(AnsiLowerCase(pattern), AnsiLowerCase(text)))
        std::abort();
    return 0;
}
