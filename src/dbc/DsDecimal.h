// Exact decimal numbers, as the row cache keeps decimal columns: a 128-bit
// integer and the count of its digits after the point (0 to 38). Values read
// from a text keep every digit; trailing zeros after the point are dropped,
// so two equal values have one form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TDsDecimal {
    __int128 Unscaled = 0;
    int32_t Scale = 0;
};

// The most significant digits a TDsDecimal holds.
inline constexpr int32_t MaxDecimalDigits = 38;

// Reads [spaces][sign]digits[.digits][(e|E)[sign]digits][spaces] (digits on
// at least one side of the point). False when Text is no such number or its
// value needs more than MaxDecimalDigits digits.
bool TryTextToDecimal(std::string_view Text, TDsDecimal& Value);
// A plain text: "-123.45", "0.001", "0".
std::string DecimalToText(const TDsDecimal& Value);
// -1, 0 or 1.
int CompareDecimals(const TDsDecimal& A, const TDsDecimal& B);
// The nearest long double and the nearest double.
long double DecimalToFloat(const TDsDecimal& Value);
double DecimalToDouble(const TDsDecimal& Value);
// Whether Text is a number in the form TryTextToDecimal reads, without
// spaces and of any length: a text a statement may hold as a numeric literal.
bool IsNumberText(std::string_view Text);
// Text as a numeric literal of a statement; "... is not a decimal number"
// when it is no number, so that nothing else is ever pasted.
const std::string& DecimalParamText(const std::string& Text);
