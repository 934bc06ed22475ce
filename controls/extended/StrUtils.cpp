/*
 * Splits delimited text in two ways: by words, where a run of delimiters counts as one, and by
 * fields, where each delimiter ends a field.
 */
#include "controls/extended/StrUtils.h"

// For n = 2 in "a;;b" the first word is at 1, both delimiters are skipped and the result is 4.
int FindWordStart(int n, const std::string& s, const TCharSet& delims) {
    const int length = static_cast<int>(s.size());
    int pos = 1;
    int count = 0;
    while (pos <= length && count != n) {
        while (pos <= length && delims.Contains(s[pos - 1])) ++pos;
        if (pos <= length) ++count;
        if (count == n) return pos;
        while (pos <= length && !delims.Contains(s[pos - 1])) ++pos;
    }
    return 0;
}

std::string ExtractNthWord(int n, const std::string& s, const TCharSet& delims) {
    const int start = FindWordStart(n, s, delims);
    if (start == 0) return {};
    int end = start;
    while (end <= static_cast<int>(s.size()) && !delims.Contains(s[end - 1])) ++end;
    return s.substr(start - 1, end - start);
}

std::string NextField(const std::string& s, int& pos, const TCharSet& delims) {
    const int length = static_cast<int>(s.size());
    const int start = pos;
    int end = start;
    while (end <= length && !delims.Contains(s[end - 1])) ++end;
    std::string field = start <= length ? s.substr(start - 1, end - start) : std::string();
    // From 1 in "a;b" the field is "a" and pos becomes 3; after "b" it is 4, past the end, which
    // stops a caller's loop.
    pos = end <= length ? end + 1 : length + 1;
    return field;
}
