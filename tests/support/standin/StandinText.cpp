// Declared types, LIKE patterns, error tables, batch separators and date
// texts of the stand-in kit.
#include <cctype>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "StandinKit.h"

namespace standin {

// The cast to unsigned char matters: toupper is undefined for negative values, which a plain char
// holds for bytes above 127 where char is signed.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Treats each byte up to the space as blank, so tabs, line ends and other control characters go
// too. Text made only of blanks gives an empty string.
std::string Trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return std::string(text.substr(b, e - b));
}

// Doubles each single quote inside the text, so it's becomes 'it''s' and reads back as one SQL
// string.
std::string QuoteLiteral(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// Works on an upper-case copy in three stages: words joined into the name, then the numbers in
// parentheses, then a search of what is left for modifiers. "  numeric ( 10 , 2 )" gives NUMERIC
// with length and precision 10 and scale 2.
DeclaredType ParseDeclaredType(std::string_view declared) {
    DeclaredType t;
    const std::string up = Upper(declared);
    size_t i = 0;
    const size_t n = up.size();
    // The name: words up to "(" or a word that is a modifier.
    std::string name;
    std::string rest;
    while (i < n) {
        while (i < n && std::isspace(static_cast<unsigned char>(up[i]))) ++i;
        if (i >= n || up[i] == '(') break;
        size_t s = i;
        while (i < n && !std::isspace(static_cast<unsigned char>(up[i])) && up[i] != '(') ++i;
        const std::string word = up.substr(s, i - s);
        // UNSIGNED before a type's name is part of the name (UNSIGNED INT),
        // after it a modifier (INT UNSIGNED).
        if (word == "UNSIGNED" && name.empty()) {
            name = word;
            continue;
        }
        if (word == "IDENTITY" || word == "AUTOINCREMENT" || word == "AUTO_INCREMENT" ||
            word == "UNSIGNED" || word == "NOT" || word == "NULL" || word == "PRIMARY" ||
            word == "DEFAULT") {
            // Steps back to the start of the modifier, so the tail search below still sees it.
            // Without this, "int identity" would lose its identity flag.
            i = s;
            break;
        }
        // The word that makes SQLite keep a wide number as its text.
        if (word == ExactNumberStorage) continue;
        // Stands for two words of the name. Like the storage word above, it is compared with
        // upper-case text, so the constant must be upper case to match.
        if (word == ExactUnsignedBigint) {
            name += (name.empty() ? "" : " ") + std::string("UNSIGNED BIGINT");
            continue;
        }
        if (!name.empty()) name += ' ';
        name += word;
    }
    t.name = name;
    if (i < n && up[i] == '(') {
        // With no closing parenthesis the numbers are read up to the end of the text, and the tail
        // is then empty.
        const size_t close = up.find(')', i);
        const std::string inner = up.substr(i + 1, (close == std::string::npos ? n : close) - i - 1);
        // -1 means not given. It also stays for MAX, for text that is no number and for a negative
        // value.
        int a = -1, b = -1;
        if (Trim(inner) != "MAX") {
            char* end = nullptr;
            // strtol skips leading blanks and leaves end at the start when it finds no digits,
            // which tells "no number" from a real 0. The range check keeps the cast to int from
            // cutting off high bits.
            const long first = std::strtol(inner.c_str(), &end, 10);
            if (end != inner.c_str() && first >= 0 && first <= INT32_MAX) a = static_cast<int>(first);
            if (end && *end) {
                const char* comma = std::strchr(end, ',');
                if (comma) {
                    const long second = std::strtol(comma + 1, nullptr, 10);
                    if (second >= 0 && second <= INT32_MAX) b = static_cast<int>(second);
                }
            }
        }
        // The first number serves both readings: the length of a CHAR(5) and the precision of a
        // NUMERIC(10,2).
        t.length = a;
        t.precision = a;
        t.scale = b;
        i = close == std::string::npos ? n : close + 1;
    }
    // The tail starts at the modifier that ended the name or just after the closing parenthesis,
    // so both "INT IDENTITY" and "NUMERIC(10) IDENTITY" are recognised.
    const std::string tail = up.substr(std::min(i, n));
    t.identity = tail.find("IDENTITY") != std::string::npos ||
                 tail.find("AUTOINCREMENT") != std::string::npos ||
                 tail.find("AUTO_INCREMENT") != std::string::npos;
    t.unsignedFlag = tail.find("UNSIGNED") != std::string::npos;
    return t;
}

// Ignores case and must cover the whole text. An escape of 0 means the pattern has no escape
// character.
bool LikeMatch(std::string_view pattern, std::string_view text, char escape) {
    // Iterative match with one backtrack point for the last "%".
    size_t p = 0, t = 0, starP = std::string_view::npos, starT = 0;
    auto lower = [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    while (t < text.size()) {
        if (p < pattern.size()) {
            char pc = pattern[p];
            // An escape that ends the pattern has nothing to protect and is compared as an
            // ordinary character. When the protected character differs, control falls through to
            // the backtrack below.
            if (escape && pc == escape && p + 1 < pattern.size()) {
                if (lower(pattern[p + 1]) == lower(text[t])) {
                    p += 2;
                    ++t;
                    continue;
                }
            } else if (pc == '%') {
                // The "%" first takes no characters at all; its place and the text position are
                // kept so that it can take more later.
                starP = p++;
                starT = t;
                continue;
            } else if (pc == '_' || lower(pc) == lower(text[t])) {
                ++p;
                ++t;
                continue;
            }
        }
        if (starP == std::string_view::npos) return false;
        // After a mismatch the last "%" takes one more character and matching resumes behind it.
        // For "%ab" against "aab", b fails on the second a, so "%" takes the first a and "ab" then
        // fits. Earlier "%" need no retry, since the last one can absorb whatever they would.
        p = starP + 1;
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == '%') ++p;
    // The text is used up, so what remains of the pattern may only be "%", each matching nothing.
    return p == pattern.size();
}

// The first rule that fits wins, so narrow rules must stand before broad ones. A rule with code 0
// fits any code, and one with an empty fragment fits any message; the fragment search is
// case-sensitive.
int ErrorMap::Map(int code, int extended, std::string_view message) const {
    for (const ErrorRule& r : rules) {
        if (r.sqliteCode != 0 && r.sqliteCode != code && r.sqliteCode != extended) continue;
        if (!r.fragment.empty() && message.find(r.fragment) == std::string_view::npos) continue;
        return r.vendorCode;
    }
    return fallback;
}

// Returns the index of the next statement's first character, or the text's size when only blanks,
// semicolons and comments remain. A batch loop can therefore stop on that value.
size_t SkipSeparators(std::string_view text, size_t i) {
    while (i < text.size()) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) <= ' ' || c == ';') {
            ++i;
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 2;
        } else {
            break;
        }
    }
    return i;
}

namespace {
bool Digits(std::string_view s, size_t at, size_t count, int& value) {
    // Checked before any character is read, so callers may ask for digits beyond the end and
    // simply get false.
    if (at + count > s.size()) return false;
    value = 0;
    for (size_t k = 0; k < count; ++k) {
        const char c = s[at + k];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// "hh:mm[:ss[.fff]]" at the start of s.
bool ParseTime(std::string_view s, DateTime& v) {
    if (!Digits(s, 0, 2, v.hour) || s.size() < 5 || s[2] != ':' || !Digits(s, 3, 2, v.minute))
        return false;
    size_t i = 5;
    if (i < s.size() && s[i] == ':') {
        if (!Digits(s, i + 1, 2, v.second)) return false;
        i += 3;
        // A colon may also start the fraction, as in "13:45:07:123".
        if (i < s.size() && (s[i] == '.' || s[i] == ':')) {
            ++i;
            int ns = 0, digits = 0;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                // Nine digits are the most an int of nanoseconds needs; later ones are read but
                // dropped, which keeps ns from overflowing.
                if (digits < 9) {
                    ns = ns * 10 + (s[i] - '0');
                    ++digits;
                }
                ++i;
            }
            // Scales a short fraction up to nanoseconds: "5" becomes 500000000 and "123" becomes
            // 123000000.
            while (digits > 0 && digits < 9) {
                ns *= 10;
                ++digits;
            }
            v.nanosecond = ns;
            v.millisecond = ns / 1000000;
        }
    }
    return v.hour < 24 && v.minute < 60 && v.second < 60;
}
}  // namespace

std::optional<DateTime> ParseDateTime(std::string_view text) {
    const std::string s = Trim(text);
    DateTime v;
    // Dashes in both places settle the form: a fault further on returns nullopt without trying the
    // others.
    if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
        if (!Digits(s, 0, 4, v.year) || !Digits(s, 5, 2, v.month) || !Digits(s, 8, 2, v.day))
            return std::nullopt;
        if (v.month < 1 || v.month > 12 || v.day < 1 || v.day > 31) return std::nullopt;
        if (s.size() == 10) return v;
        if (s[10] != ' ' && s[10] != 'T') return std::nullopt;
        if (!ParseTime(std::string_view(s).substr(11), v)) return std::nullopt;
        return v;
    }
    if (s.size() >= 8 && Digits(s, 0, 4, v.year) && Digits(s, 4, 2, v.month) &&
        Digits(s, 6, 2, v.day)) {
        if (v.month < 1 || v.month > 12 || v.day < 1 || v.day > 31) return std::nullopt;
        if (s.size() == 8) return v;
        if (s[8] != ' ' || !ParseTime(std::string_view(s).substr(9), v)) return std::nullopt;
        return v;
    }
    if (ParseTime(s, v)) return v;
    return std::nullopt;
}

// Prints the millisecond field and not the nanoseconds, so digits finer than a millisecond do not
// appear.
std::string FormatDateTime(const DateTime& v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", v.year, v.month, v.day,
                  v.hour, v.minute, v.second, v.millisecond);
    return buf;
}

// Counts days from 1970-01-01, negative before it. Years are taken to begin in March, so a leap
// day falls at the end of its year, and are grouped in eras of 400 years or 146097 days. For
// 1970-01-01 the era is 4, yoe 369 and doe 135080: 584388 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is shifted by 399 first to round down and
    // keep yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 0 for
    // March, 31 for April, 61 for May.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same eras and March-based years.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. On an era's last day, doe 146096, this gives
    // 145999 / 365 = 399, where the plain division would give 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    year = static_cast<int>(y + (month <= 2));
}

// A double keeps any decimal number of up to 15 digits; beyond that, digits can be lost.
bool WideNumberType(const DeclaredType& type) {
    return (type.name == "NUMERIC" || type.name == "DECIMAL" || type.name == "NUMBER") && type.precision > 15;
}

// Measures the unsigned number at the start of text and returns its length, or 0 if there is none.
// Leading zeros do not count as significant, even behind the point: "0.00123" has three.
size_t NumberLiteral(std::string_view text, bool& wide) {
    wide = false;
    size_t i = 0, significant = 0;
    bool leading = true, any = false;
    const auto digits = [&] {
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            if (text[i] != '0') leading = false;
            if (!leading) ++significant;
            ++i;
            any = true;
        }
    };
    digits();
    const size_t whole = significant;
    // The last digits of the whole part, without leading zeros: "007" leaves "7". The limit check
    // below relies on that.
    const std::string_view wholeDigits = text.substr(i - std::min(i, whole), whole);
    const bool point = i < text.size() && text[i] == '.';
    if (point) {
        ++i;
        digits();
    }
    if (!any) return 0;
    bool exponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent is taken only if a digit follows, so "1e" is the number 1 and leaves the e
        // to the caller.
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
            i = j;
            exponent = true;
        }
    }
    // A whole number of 64 bits is an exact INTEGER already.
    const bool integer = !point && (whole < 19 || (whole == 19 && wholeDigits <= "9223372036854775807"));
    wide = !exponent && significant > 15 && !integer;
    return i;
}

// Returns how much of rest was used, including blanks before the parenthesis, or 0 with out
// untouched if the type is not wide. NUMERIC(38,2) is rewritten; NUMERIC(10,2) is left to the
// caller.
size_t RewriteWideNumberType(std::string_view word, std::string_view rest, std::string& out) {
    const size_t open = rest.find_first_not_of(" \t\r\n");
    if (open == std::string_view::npos || rest[open] != '(') return 0;
    const size_t close = rest.find(')', open);
    if (close == std::string_view::npos) return 0;
    const std::string_view digits = rest.substr(open, close + 1 - open);
    if (!WideNumberType(ParseDeclaredType(std::string(word) + std::string(digits)))) return 0;
    out += std::string(word) + " " + ExactNumberStorage + std::string(digits) + " COLLATE " + NumberCollation;
    return close + 1;
}

// Appends the number to out and returns the length read. A wide one is appended as a quoted
// string, so its digits are not rounded to a double.
size_t RewriteNumberLiteral(std::string_view text, std::string& out) {
    bool wide = false;
    const size_t length = NumberLiteral(text, wide);
    if (length == 0) return 0;
    std::string literal(text.substr(0, length));
    if (wide) {
        // A minus sign before it that no operand precedes is its own.
        const size_t sign = out.find_last_not_of(" \t\r\n");
        if (sign != std::string::npos && out[sign] == '-') {
            const size_t before = sign == 0 ? std::string::npos : out.find_last_not_of(" \t\r\n", sign - 1);
            // An opening parenthesis stands in for the start of the text, where a minus can only
            // be a sign.
            const char b = before == std::string::npos ? '(' : out[before];
            if (!std::isalnum(static_cast<unsigned char>(b)) && b != '_' && b != ')' && b != '\'' && b != '"' &&
                b != ']') {
                // The sign has to move inside the quotes. After "(" it does; after a name, as in
                // "a - 1234567890123456.5", it stays in out as a subtraction.
                out.erase(sign);
                literal.insert(0, "-");
            }
        }
        literal = QuoteLiteral(literal);
    }
    out += literal;
    return length;
}

}  // namespace standin
