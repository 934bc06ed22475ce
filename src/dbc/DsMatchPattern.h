// Case-insensitive wildcard matching: "*" any run of characters, "?" any one
// character, "[abc]", "[a-z]" and "[!a-z]" (or "[^a-z]") character sets.
#pragma once

#include <string_view>

// Result codes of MatchPattern.
constexpr int MATCH_VALID = 1;    // the pattern matches the text
constexpr int MATCH_END = 2;      // the pattern ended while text was left
constexpr int MATCH_ABORT = 3;    // the text ended while pattern was left
constexpr int MATCH_RANGE = 4;    // a character set did not match
constexpr int MATCH_LITERAL = 5;  // a literal character did not match
constexpr int MATCH_PATTERN = 6;  // the pattern is malformed

// One of the result codes above.
int MatchPattern(std::string_view Pattern, std::string_view Text);
// True exactly when MatchPattern gives MATCH_VALID.
bool IsMatch(std::string_view Pattern, std::string_view Text);
// The continuation after a star: Pattern starts at the star, Text is what is
// left of the text.
int MatchAfterStar(std::string_view Pattern, std::string_view Text);
