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

// Both texts are already folded to lower case; afterStar: the pattern
// starts at a star, whatever its first character.
//
// After a star the rest of the pattern is tried at each place of the text.
// When a try meets a star of its own, that star decides (every earlier star
// would only try the same star at later places, which it tries itself); when
// a try runs out of text, every later place, with less text, fails as well:
// without stopping there, each star multiplied the tries by the text's
// length. So only the last star met is kept, in a loop: a pattern of
// thousands of stars, each taking a call of its own, overflowed the stack.
int Match(std::string_view pattern, std::string_view text, bool afterStar) {
    std::size_t p = 0;
    std::size_t t = 0;
    // The last star met: where the rest after it starts in the pattern, and
    // the place in the text where it is tried now.
    bool starred = false;
    std::size_t rest = 0;
    std::size_t place = 0;
    for (;;) {
        int failed = 0;
        if (afterStar || (p < pattern.size() && t < text.size() && pattern[p] == '*')) {
            afterStar = false;
            while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) {
                if (pattern[p] == '?') {
                    if (t >= text.size()) return MATCH_ABORT;
                    t += CharLength(text, t);
                }
                ++p;
            }
            if (p >= pattern.size()) return MATCH_VALID;
            starred = true;
            rest = p;
            place = t;
        } else if (p >= pattern.size()) {
            if (t >= text.size()) return MATCH_VALID;
            failed = MATCH_END;
        } else if (t >= text.size()) {
            return OnlyStars(pattern.substr(p)) ? MATCH_VALID : MATCH_ABORT;
        } else {
            std::size_t length = 1;
            switch (pattern[p]) {
                case '?':
                    length = CharLength(text, t);
                    break;
                case '[': {
                    std::size_t next = t;
                    const int result = MatchSet(pattern, p, qv_utf8::Decode(text, next));
                    if (result != MATCH_VALID) failed = result;
                    length = next - t;
                    break;
                }
                default:
                    if (pattern[p] != text[t]) failed = MATCH_LITERAL;
            }
            if (!failed) {
                ++p;
                t += length;
                continue;
            }
        }
        if (failed) {
            if (!starred) return failed;
            // The try at this place failed short of the text's end: the
            // next place.
            place += CharLength(text, place);
        }
        // The next place where the rest can start.
        const char first = pattern[rest];
        while (place < text.size() && first != text[place] && first != '[')
            place += CharLength(text, place);
        if (place >= text.size()) return MATCH_ABORT;
        p = rest;
        t = place;
    }
}

}  // namespace

int MatchPattern(std::string_view Pattern, std::string_view Text) {
    return Match(qv_utf8::FoldCase(Pattern), qv_utf8::FoldCase(Text), false);
}

bool IsMatch(std::string_view Pattern, std::string_view Text) {
    return MatchPattern(Pattern, Text) == MATCH_VALID;
}

int MatchAfterStar(std::string_view Pattern, std::string_view Text) {
    return Match(qv_utf8::FoldCase(Pattern), qv_utf8::FoldCase(Text), true);
}
