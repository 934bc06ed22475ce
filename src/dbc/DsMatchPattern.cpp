#include "dbc/DsMatchPattern.h"

#include <string>
#include <utility>

#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"

namespace {

// "?" and a set take one character of the text: a UTF-8 sequence whole (a
// byte that starts none alone), so that "Jo?o" matches "João" and no
// character is split. Literals compare byte for byte.
std::size_t CharLength(std::string_view text, std::size_t t) {
    std::size_t next = t;
    qv_utf8::Decode(text, next);
    return next - t;
}

int Match(std::string_view pattern, std::string_view text);

bool OnlyStars(std::string_view pattern) {
    return pattern.find_first_not_of('*') == std::string_view::npos;
}

// Reads the set that starts at pattern[p] == '[' against the character c.
// Members and the ends of ranges are characters, ranges by their codes. On
// a match p is left on the closing ']'; otherwise the result code.
int MatchSet(std::string_view pattern, std::size_t& p, char32_t c) {
    ++p;
    bool invert = false;
    if (p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^')) {
        invert = true;
        ++p;
    }
    if (p >= pattern.size() || pattern[p] == ']') return MATCH_PATTERN;

    bool member = false;
    while (!member) {
        if (p >= pattern.size()) return MATCH_PATTERN;
        if (pattern[p] == ']') break;
        char32_t low = qv_utf8::Decode(pattern, p);
        char32_t high = low;
        if (p < pattern.size() && pattern[p] == '-') {
            ++p;
            if (p >= pattern.size() || pattern[p] == ']') return MATCH_PATTERN;
            high = qv_utf8::Decode(pattern, p);
        }
        if (low > high) std::swap(low, high);
        member = c >= low && c <= high;
    }
    if (member == invert) return MATCH_RANGE;
    while (p < pattern.size() && pattern[p] != ']') ++p;
    return p < pattern.size() ? MATCH_VALID : MATCH_PATTERN;
}

// Both texts are already folded to lower case.
int AfterStar(std::string_view pattern, std::string_view text) {
    std::size_t p = 0;
    std::size_t t = 0;
    while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) {
        if (pattern[p] == '?') {
            if (t >= text.size()) return MATCH_ABORT;
            t += CharLength(text, t);
        }
        ++p;
    }
    if (p >= pattern.size()) return MATCH_VALID;

    // Tries the rest at each place. When it ran out of text there (or a star
    // of its own found no place for what follows it), every later place,
    // with less text, fails as well: without stopping there, each star
    // multiplied the tries by the text's length.
    const std::string_view rest = pattern.substr(p);
    for (; t < text.size(); t += CharLength(text, t)) {
        if (rest[0] != text[t] && rest[0] != '[') continue;
        const int result = Match(rest, text.substr(t));
        if (result == MATCH_VALID || result == MATCH_ABORT) return result;
    }
    return MATCH_ABORT;
}

int Match(std::string_view pattern, std::string_view text) {
    std::size_t p = 0;
    std::size_t t = 0;
    for (;;) {
        if (p >= pattern.size()) return t >= text.size() ? MATCH_VALID : MATCH_END;
        if (t >= text.size()) return OnlyStars(pattern.substr(p)) ? MATCH_VALID : MATCH_ABORT;
        std::size_t length = 1;
        switch (pattern[p]) {
            case '*':
                return AfterStar(pattern.substr(p), text.substr(t));
            case '?':
                length = CharLength(text, t);
                break;
            case '[': {
                std::size_t next = t;
                const int result = MatchSet(pattern, p, qv_utf8::Decode(text, next));
                if (result != MATCH_VALID) return result;
                length = next - t;
                break;
            }
            default:
                if (pattern[p] != text[t]) return MATCH_LITERAL;
        }
        ++p;
        t += length;
    }
}

}  // namespace

int MatchPattern(std::string_view Pattern, std::string_view Text) {
    return Match(qv_utf8::FoldCase(Pattern), qv_utf8::FoldCase(Text));
}

bool IsMatch(std::string_view Pattern, std::string_view Text) {
    return MatchPattern(Pattern, Text) == MATCH_VALID;
}

int MatchAfterStar(std::string_view Pattern, std::string_view Text) {
    return AfterStar(qv_utf8::FoldCase(Pattern), qv_utf8::FoldCase(Text));
}
