// The report expression language: infix text is turned into a postfix text
// with one-character operators (function calls are answered during that
// conversion) and the postfix text is evaluated on a small value stack.
// Names, bracketed operands and functions reach the report through two hooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "rtl/SysUtils.h"
#include "rtl/Variants.h"

// Raised for texts the language cannot evaluate (a stack that over- or
// underflows, too many function arguments) and by the report for a name
// that leads back to itself.
QV_DECLARE_EXCEPTION(EParserError, Exception);

// Value of a name or of the inner text of a bracketed operand.
using TGetPValueEvent = std::function<void(const std::string& Name, Variant& Value)>;
// A function call: upper-cased name, up to three argument texts (unevaluated),
// and the result text that replaces the call in the expression.
using TFunctionEvent = std::function<void(const std::string& Name, Variant& p1, Variant& p2,
                                          Variant& p3, std::string& Val)>;

class TrpParser : public TObject {
public:
    TGetPValueEvent OnGetValue;
    TFunctionEvent OnFunction;

    // ConvertToPostfix, then EvaluatePostfix.
    Variant Calc(const std::string& s);
    std::string ConvertToPostfix(const std::string& s);
    Variant EvaluatePostfix(const std::string& s);

    // Room of the evaluation stack.
    static constexpr int StackSize = 8;
    // Expressions evaluated within one another, and call results read
    // within one another, beyond which EParserError is raised.
    static constexpr int MaxNesting = 64;
};

// The longest text an operator of the language makes (a concatenation):
// beyond it EParserError("Text too long") is raised, where a script doubling
// a text took every byte of memory.
constexpr std::size_t rpMaxTextBytes = std::size_t(64) << 20;
// The bytes of every text value the evaluation stacks of this thread have
// held so far: the work of a run of expressions over long texts, counted by
// the script interpreter against its step limit.
int64_t rpTextBytesEvaluated();

// The significant digits a float shows (FloatToStr takes 15).
constexpr std::size_t rpFloatDigits = 15;
// The digits of a value the language computes with exactly (an integer, a
// boolean as -1 or 0, a decimal or a wide decimal; Empty as 0) in the plain
// form of VarExactDigits; false for floats, dates, texts and Null.
bool rpExactDigits(const Variant& v, std::string& digits);
// A plain decimal as the language's value: an integer of 32 bits while it
// fits them, else as VarFromPlainDecimal gives it.
Variant rpExactValue(std::string_view plain);

// Operator codes of the postfix text (the other operators are their own
// characters: * / + - < = > and the parentheses).
namespace rpop {
constexpr char GreaterEqual = 1;
constexpr char LessEqual = 2;
constexpr char NotEqual = 3;
constexpr char Or = 4;
constexpr char And = 5;
constexpr char Int = 6;
constexpr char Frac = 7;
constexpr char Negate = 9;
constexpr char Plus = 10;
constexpr char Str = 11;
constexpr char Not = 12;
constexpr char Mod = 13;
constexpr char Round = 14;
}  // namespace rpop

// Lexical helpers shared by the memo expansion and the rich-text object.
// Positions are 0-based.

// The text between the first "[" found from position i and its matching "]"
// (brackets inside apostrophe or double-quote pairs do not count). On return
// i is the position of that "[" and j the position of the "]" (the last
// position of the text when the bracket is not closed). Without a "[" the
// result is empty, i is the length of the text and j equals i.
std::string ExtractBracketed(std::string_view s, std::size_t& i, std::size_t& j);
// From position i: skips blanks and takes a word up to the next delimiter
// (blank ( ) * + - / < = >); delimiters inside double quotes do not end it,
// nor does the sign of a number's exponent ("3E-5").
// i is left on the delimiter. A double quote left open raises EParserError.
std::string GetIdentifier(std::string_view s, std::size_t& i);
// At the apostrophe at i: the literal up to the apostrophe that closes it,
// both apostrophes included (the end of the text also ends it); doubled
// apostrophes stay inside. i is left on the closing apostrophe.
std::string GetQuotedString(std::string_view s, std::size_t& i);
// At the "(" at i: the argument texts of a call, and i on the matching ")"
// (or the end of the text). Raises EParserError for more than three arguments.
void SplitFunctionArgs(std::string_view s, std::size_t& i, std::string& p1, std::string& p2,
                       std::string& p3);
int OperatorPriority(char op);
// Doubles every apostrophe between the first and the last character of a
// text that starts with an apostrophe and is longer than two characters.
std::string DoubleInnerQuotes(std::string_view s);
