/*
 * Turns setting texts into scrambled bytes and those into printable text, and back again. The
 * keyed pair shares one routine, Scramble, which keeps the length; the 6-bit pair carries the
 * original length in front, because its groups of three bytes need padding. No state is kept
 * between calls, so a text decodes only with the key it was encoded with.
 */
#include "ThStrings.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr uint32_t KeyMultiplier = 52845;
constexpr uint32_t KeyIncrement = 22719;

// Both directions feed the state with the scrambled byte.
std::string Scramble(const std::string& text, uint16_t key, bool encoding) {
    std::string out(text.size(), '\0');
    uint16_t k = key;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t in = static_cast<uint8_t>(text[i]);
        const uint8_t res = static_cast<uint8_t>(in ^ (k >> 8));
        out[i] = static_cast<char>(res);
        // The state must advance on the same byte in both directions: that is the output when
        // encoding and the input when decoding. With key 256, 'A' (0x41) becomes 0x41 ^ 1 = 0x40,
        // and both directions go on with state (0x40 + 256) * 52845 + 22719, cut to 16 bits:
        // 24831.
        const uint8_t fed = encoding ? res : in;
        k = static_cast<uint16_t>((uint32_t(fed) + k) * KeyMultiplier + KeyIncrement);
    }
    return out;
}

}  // namespace

int CountChar(const std::string& text, char c) {
    return static_cast<int>(std::count(text.begin(), text.end(), c));
}

bool IsBlank(const std::string& text) {
    // An empty text counts as blank; a tab does not.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

std::string TextBeforeLast(const std::string& text, char c) {
    const size_t p = text.rfind(c);
    return p == std::string::npos ? text : text.substr(0, p);
}

std::string AddBackslash(const std::string& text) {
    // The blank test also keeps back() from being called on an empty text.
    if (!IsBlank(text) && text.back() == '\\') return text;
    return text + "\\";
}

std::string RemoveBackslash(const std::string& text) {
    if (!IsBlank(text) && text.back() == '\\') return text.substr(0, text.size() - 1);
    return text;
}

std::string EncodeKeyed(const std::string& text, uint16_t key) { return Scramble(text, key, true); }

std::string DecodeKeyed(const std::string& text, uint16_t key) { return Scramble(text, key, false); }

std::string EncodeText6(const std::string& text) {
    std::string out = std::to_string(text.size()) + ": ";
    std::string padded = text;
    // An empty text still yields one group. The explicit count is needed because the literal holds
    // a NUL.
    if (padded.empty()) padded = std::string("  \0", 3);
    while (padded.size() % 3) padded += ' ';
    for (size_t i = 0; i < padded.size(); i += 3) {
        const uint32_t v = uint32_t(uint8_t(padded[i])) << 16 | uint32_t(uint8_t(padded[i + 1])) << 8 |
                           uint8_t(padded[i + 2]);
        // Each 6-bit value is moved up to the characters 48 to 111. "A" is padded to 0x41 0x20
        // 0x20, which splits into 16, 18, 0 and 32, so the result is "1: @B0P".
        out += static_cast<char>(48 + (v >> 18));
        out += static_cast<char>(48 + ((v >> 12) & 63));
        out += static_cast<char>(48 + ((v >> 6) & 63));
        out += static_cast<char>(48 + (v & 63));
    }
    return out;
}

std::string DecodeText6(const std::string& text) {
    const size_t sep = text.find(": ");
    if (sep == std::string::npos || sep == 0) return {};
    size_t n = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + sep, n);
    // The number must fill the whole prefix, so "12x: " is refused.
    if (ec != std::errc() || ptr != text.data() + sep) return {};
    std::string out;
    // Stops at an incomplete last group, so a truncated text gives a shorter result.
    for (size_t i = sep + 2; i + 4 <= text.size() && out.size() < n; i += 4) {
        uint32_t v = 0;
        for (size_t j = 0; j < 4; ++j) v = (v << 6) | ((uint8_t(text[i + j]) - 48) & 63);
        out += static_cast<char>(v >> 16);
        out += static_cast<char>(v >> 8);
        out += static_cast<char>(v);
    }
    // Drops the padding: for length 1 the group gave three bytes and one stays.
    if (out.size() > n) out.resize(n);
    return out;
}

std::vector<uint8_t> HexToBytes(const std::string& text) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    // An odd last digit is ignored: "4A6" gives the single byte 0x4A.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) break;
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return out;
}
