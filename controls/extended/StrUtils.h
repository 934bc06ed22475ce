// Words of delimited text. Positions count from 1, as the callers' texts do.
#pragma once

#include <bitset>
#include <initializer_list>
#include <string>

// A set of delimiter bytes.
class TCharSet {
public:
    TCharSet() = default;
    TCharSet(std::initializer_list<char> chars) {
        for (char c : chars) FBits.set(static_cast<unsigned char>(c));
    }
    bool Contains(char c) const { return FBits.test(static_cast<unsigned char>(c)); }

private:
    std::bitset<256> FBits;
};

// The position of the first character of the n-th word, 0 when there are
// fewer words.
int FindWordStart(int n, const std::string& s, const TCharSet& delims);
// The n-th word, empty when there is none.
std::string ExtractNthWord(int n, const std::string& s, const TCharSet& delims);
// The text from pos up to the next delimiter; pos moves past that delimiter
// (or to the length of s + 1).
std::string NextField(const std::string& s, int& pos, const TCharSet& delims);
