// UTF-8 helpers shared by the runtime units: decoding with Latin-1 fallback,
// case mapping of Latin letters, case folding and the locale-style collation.
#pragma once

#include <string>
#include <string_view>

namespace qv_utf8 {

// The code point at s[i] and advances i; a byte that does not start a valid
// UTF-8 sequence is read as its Latin-1 character.
char32_t Decode(std::string_view s, size_t& i);
// Length of the valid UTF-8 sequence at s[i] (0 when not valid); cp receives it.
size_t DecodeValid(std::string_view s, size_t i, char32_t& cp);
void Encode(std::string& out, char32_t cp);

// Upper or lower case of ASCII and Latin letters (Latin-1 and Latin
// Extended-A). Byte lengths never change; invalid bytes are kept as they are.
std::string ChangeCase(std::string_view s, bool upper);
char32_t ToUpper(char32_t cp);
char32_t ToLower(char32_t cp);
// The character that stands for cp's letter case aside: ASCII and Latin
// letters as ToLower gives them, every other script by the Unicode simple
// case folding ("Ω" and "ω" alike, "Σ", "σ" and "ς" alike).
char32_t FoldCase(char32_t cp);
// s with each character folded so; texts that are the same case aside have
// the same folded bytes (lengths may change). Invalid bytes are kept.
std::string FoldCase(std::string_view s);

// Compares letters by their base letter first, then accents, then case
// (lower before upper) when caseSensitive. Returns -1, 0 or 1.
int Collate(std::string_view a, std::string_view b, bool caseSensitive);
// A text whose bytes agree for two texts exactly when Collate without
// regard to case finds them the same: the base letter and accent of each
// character. For looking texts up by that sameness.
std::string CaselessKey(std::string_view s);

}  // namespace qv_utf8
