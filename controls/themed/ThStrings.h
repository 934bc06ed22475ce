// Text routines of the settings store: keyed scrambling, a 6-bit text form
// for scrambled bytes, and small text and path helpers. Texts are byte
// strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

int CountChar(const std::string& text, char c);
// Empty, or nothing but blanks.
bool IsBlank(const std::string& text);
// The text before the last c, or the whole text when c does not occur.
std::string TextBeforeLast(const std::string& text, char c);
// Registry paths: a trailing "\" added (a blank text gets one) or removed.
std::string AddBackslash(const std::string& text);
std::string RemoveBackslash(const std::string& text);

// A 16-bit keyed stream scrambling; decoding restores the text.
std::string EncodeKeyed(const std::string& text, uint16_t key);
std::string DecodeKeyed(const std::string& text, uint16_t key);
// Hexadecimal text, two characters a byte, up to the first pair that is not
// hexadecimal.
std::vector<uint8_t> HexToBytes(const std::string& text);

// "<length>: " and four printable characters per three bytes. Decoding a
// text without a valid length prefix gives the empty text.
std::string EncodeText6(const std::string& text);
std::string DecodeText6(const std::string& text);
