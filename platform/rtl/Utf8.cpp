/*
 * Decodes and encodes UTF-8 and builds on that the case mapping, case folding and ordering of
 * texts. DecodeValid is the strict reader, and Decode puts the Latin-1 fallback over it so that a
 * loop over a text moves on at every step. Whole-text mapping runs through MapCharacters, which
 * asks DecodeValid itself and so can copy invalid bytes as they are. Collate and CaselessKey both
 * read characters with Decode and rank them with WeightOf. A change to the weights therefore
 * changes the sort order and the lookup keys together.
 */
#include "rtl/Utf8.h"

#include <unicode/uchar.h>

namespace qv_utf8 {

// The first byte is read without a test, so i must be below s.size(). cp is written only when the
// sequence is valid.
size_t DecodeValid(std::string_view s, size_t i, char32_t& cp) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
    const size_t left = s.size() - i;
    unsigned char c = p[0];
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t len;
    char32_t v;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        v = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        v = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        v = c & 0x07;
    } else {
        return 0;
    }
    // Tested before the following bytes are read, so a sequence cut off by the end of the text
    // never reads past it.
    if (left < len) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        // Each following byte adds six bits: E2 82 AC starts with v = 2, becomes 0x82 and then
        // 0x20AC, the euro sign.
        v = (v << 6) | (p[k] & 0x3F);
    }
    // Overlong forms, surrogates and values past the last plane are not valid.
    static const char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The minimum is looked up by length: C0 80 gives v = 0 with len 2, which is below 0x80 and so
    // refused.
    if (v < minimum[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    cp = v;
    return len;
}

// A lone byte E9 and the pair C3 A9 both come out as U+00E9. Two texts with different bytes can
// thus read alike, which Collate and CaselessKey rely on.
char32_t Decode(std::string_view s, size_t& i) {
    char32_t cp;
    size_t len = DecodeValid(s, i, cp);
    if (len == 0) {
        cp = static_cast<unsigned char>(s[i]);
        len = 1;
    }
    i += len;
    return cp;
}

// Picks the shortest form by the size of cp. It does not test cp, so the caller must pass a valid
// code point.
void Encode(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

// Latin Extended-A pairs: upper case on even code points in these ranges,
// on odd code points in the others.
bool UpperIsEven(char32_t cp) {
    return (cp >= 0x100 && cp <= 0x137) || (cp >= 0x14A && cp <= 0x177);
}

}  // namespace

// 0xF7 is a sign in the middle of the lower-case letters and stays as it is. 0xFF has its capital
// outside Latin-1, at 0x178.
char32_t ToUpper(char32_t cp) {
    if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
    if (cp == 0xFF) return 0x178;
    if (cp >= 0x100 && cp <= 0x17E && cp != 0x138 && cp != 0x149 && cp != 0x178) {
        bool odd = cp & 1;
        // With capitals on even code points 0x101 gives 0x100; in the other ranges 0x13A gives
        // 0x139. 0x138 and 0x149 belong to no pair and are kept out above.
        if (UpperIsEven(cp)) return odd ? cp - 1 : cp;
        return (!odd && cp >= 0x13A) ? cp - 1 : cp;
    }
    return cp;
}

char32_t ToLower(char32_t cp) {
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
    if (cp == 0x178) return 0xFF;
    if (cp >= 0x100 && cp <= 0x17E && cp != 0x138 && cp != 0x149) {
        bool odd = cp & 1;
        if (UpperIsEven(cp)) return odd ? cp : cp + 1;
        return (odd && cp >= 0x139 && cp <= 0x17D) ? cp + 1 : cp;
    }
    return cp;
}

namespace {

// Beyond Latin Extended-A the runtime's own tables know no cases.
constexpr char32_t LatinCasesEnd = 0x180;

}  // namespace

char32_t FoldCase(char32_t cp) {
    // Letters below this bound fold by the same pairs that ChangeCase uses, so folding and
    // lower-casing agree on them.
    if (cp < LatinCasesEnd) return ToLower(cp);
    const auto folded = static_cast<char32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT));
    // The Kelvin sign folds to "k", the sharp S to "ß": Latin letters again.
    return folded < LatinCasesEnd ? ToLower(folded) : folded;
}

namespace {

// s with every character given by Map (a valid character that Map leaves
// as it is, and every invalid byte, keep their bytes).
template <typename TMap>
std::string MapCharacters(std::string_view s, TMap Map) {
    std::string r;
    r.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            // The result is cut to one byte, so Map must keep ASCII within ASCII, as the three
            // mappings used here do.
            r += static_cast<char>(Map(c));
            ++i;
            continue;
        }
        char32_t cp;
        const size_t len = DecodeValid(s, i, cp);
        if (len == 0) {
            // Only one byte is passed over, so a valid sequence starting right after a bad byte is
            // still found.
            r += s[i++];
            continue;
        }
        const char32_t mapped = Map(cp);
        if (mapped == cp)
            r.append(s.data() + i, len);
        else
            Encode(r, mapped);
        // Moves by the length read, not the length written: the Kelvin sign takes three bytes and
        // folds to the single byte "k".
        i += len;
    }
    return r;
}

}  // namespace

std::string FoldCase(std::string_view s) {
    return MapCharacters(s, [](char32_t cp) { return FoldCase(cp); });
}

std::string ChangeCase(std::string_view s, bool upper) {
    return upper ? MapCharacters(s, [](char32_t cp) { return ToUpper(cp); })
                 : MapCharacters(s, [](char32_t cp) { return ToLower(cp); });
}

namespace {

// Accent classes (secondary weights).
enum : uint8_t { acNone, acAcute, acGrave, acCircumflex, acDiaeresis, acTilde, acRing,
                 acCedilla, acStroke, acOther };

// Weights are compared level by level. The primary values lie in separate bands: ASCII signs below
// 0x80, Latin-1 signs from 0x100, digits from 0x200, Latin letters from 0x300 and other characters
// from 0x10000. That order of bands is the sort order.
struct TWeight {
    uint32_t Primary;
    uint8_t Secondary;
    uint8_t Tertiary;   // 1 for upper case
};

// Base letter and accent of U+00C0..U+00DF (the lower-case letters are 0x20 above).
struct TLatinLetter {
    char Base;
    uint8_t Accent;
};
// Looked up by the low five bits, so both cases share an entry. WeightOf answers 0xD7, 0xF7, 0xDF
// and 0xFF before it gets to the table.
constexpr TLatinLetter LatinLetters[32] = {
    {'a', acGrave}, {'a', acAcute}, {'a', acCircumflex}, {'a', acTilde},
    {'a', acDiaeresis}, {'a', acRing}, {'a', acOther}, {'c', acCedilla},
    {'e', acGrave}, {'e', acAcute}, {'e', acCircumflex}, {'e', acDiaeresis},
    {'i', acGrave}, {'i', acAcute}, {'i', acCircumflex}, {'i', acDiaeresis},
    {'d', acStroke}, {'n', acTilde}, {'o', acGrave}, {'o', acAcute},
    {'o', acCircumflex}, {'o', acTilde}, {'o', acDiaeresis}, {0, 0},
    {'o', acStroke}, {'u', acGrave}, {'u', acAcute}, {'u', acCircumflex},
    {'u', acDiaeresis}, {'y', acAcute}, {'t', acOther}, {'s', acOther}};

inline uint32_t LetterWeight(char base) { return 0x300 + static_cast<uint32_t>(base - 'a'); }

// "É" (0xC9) takes entry 9, base "e" with an acute accent, and weighs {0x304, acAcute, 1}. "e"
// weighs {0x304, acNone, 0}, so the two differ only below the primary level.
TWeight WeightOf(char32_t cp) {
    if (cp < 0x80) {
        if (cp >= '0' && cp <= '9') return {0x200 + (cp - '0'), acNone, 0};
        if (cp >= 'a' && cp <= 'z') return {LetterWeight(static_cast<char>(cp)), acNone, 0};
        if (cp >= 'A' && cp <= 'Z') return {LetterWeight(static_cast<char>(cp + 32)), acNone, 1};
        return {cp, acNone, 0};
    }
    if (cp >= 0xC0 && cp <= 0xFF && cp != 0xD7 && cp != 0xF7) {
        if (cp == 0xFF) return {LetterWeight('y'), acDiaeresis, 0};
        if (cp == 0xDF) return {LetterWeight('s'), acOther, 0};   // sharp s has no upper case here
        bool upper = cp < 0xE0;
        const TLatinLetter& l = LatinLetters[(cp - 0xC0) & 0x1F];
        return {LetterWeight(l.Base), l.Accent, static_cast<uint8_t>(upper ? 1 : 0)};
    }
    if (cp < 0x100) return {0x80 + cp, acNone, 0};   // Latin-1 signs
    switch (cp) {
        case 0x152: return {LetterWeight('o'), acOther, 1};
        case 0x153: return {LetterWeight('o'), acOther, 0};
        case 0x160: return {LetterWeight('s'), acOther, 1};
        case 0x161: return {LetterWeight('s'), acOther, 0};
        case 0x17D: return {LetterWeight('z'), acOther, 1};
        case 0x17E: return {LetterWeight('z'), acOther, 0};
        case 0x178: return {LetterWeight('y'), acDiaeresis, 1};
        default: break;
    }
    // Other scripts by their case-folded letter, upper case after lower;
    // another form of a letter ("ς" of "σ", the Kelvin sign of "k") after
    // both, so that no two characters weigh alike.
    const char32_t folded = FoldCase(cp);
    const bool upper = cp >= LatinCasesEnd ? u_tolower(static_cast<UChar32>(cp)) != static_cast<UChar32>(cp)
                                           : ToLower(cp) != cp;
    // "ς" is not upper case yet folds to "σ", so it counts as another form. The Kelvin sign is
    // upper case, but its fold lands among the Latin letters, so it does too. "Σ" is plain upper
    // case.
    const bool otherForm = folded != cp && (!upper || (cp >= LatinCasesEnd && folded < LatinCasesEnd));
    const uint8_t tertiary = otherForm ? 2 : upper ? 1 : 0;
    if (folded < LatinCasesEnd && folded != cp) {
        // The folded letter folds to itself, so this call goes one level deep at most.
        TWeight w = WeightOf(folded);
        w.Tertiary = tertiary;
        return w;
    }
    return {0x10000 + folded, acNone, tertiary};
}

inline int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

// Each character gives five bytes, four of primary weight and one of accent: "É" gives 00 00 03 04
// 01. The tertiary weight is left out, which makes the key blind to case.
std::string CaselessKey(std::string_view s) {
    std::string key;
    key.reserve(s.size() * 5);
    for (size_t i = 0; i < s.size();) {
        const TWeight w = WeightOf(Decode(s, i));
        for (int shift = 24; shift >= 0; shift -= 8) key += static_cast<char>((w.Primary >> shift) & 0xFF);
        key += static_cast<char>(w.Secondary);
    }
    return key;
}

// A single pass: a primary difference decides at once, while the first accent and case differences
// are only remembered. "éa" comes before "eb", because "a" against "b" outweighs the accent met
// earlier.
int Collate(std::string_view a, std::string_view b, bool caseSensitive) {
    size_t i = 0, j = 0;
    int secondary = 0, tertiary = 0;
    while (i < a.size() && j < b.size()) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[j]);
        // Equal bytes settle a character only in ASCII; equal lead bytes of longer sequences say
        // nothing about the bytes after them.
        if (ca == cb && ca < 0x80) {
            ++i;
            ++j;
            continue;
        }
        TWeight wa = WeightOf(Decode(a, i));
        TWeight wb = WeightOf(Decode(b, j));
        if (wa.Primary != wb.Primary) return wa.Primary < wb.Primary ? -1 : 1;
        if (secondary == 0 && wa.Secondary != wb.Secondary) secondary = wa.Secondary < wb.Secondary ? -1 : 1;
        if (tertiary == 0 && wa.Tertiary != wb.Tertiary) tertiary = wa.Tertiary < wb.Tertiary ? -1 : 1;
    }
    // Length counts before accents: "é" comes before "ea", although its accent was noted as
    // greater.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    if (secondary != 0) return secondary;
    return caseSensitive ? Sign(tertiary) : 0;
}

}  // namespace qv_utf8
