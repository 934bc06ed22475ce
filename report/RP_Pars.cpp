#include "report/RP_Pars.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "rtl/DateUtils.h"
#include "rtl/RtlConsts.h"

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool IsDelimiter(char c) {
    switch (c) {
        case ' ': case '(': case ')': case '*': case '+': case '-': case '/': case '<': case '=':
        case '>':
            return true;
        default:
            return false;
    }
}

bool IsOperatorChar(char c) {
    switch (c) {
        case rpop::GreaterEqual: case rpop::LessEqual: case rpop::NotEqual: case rpop::Or:
        case rpop::And: case rpop::Int: case rpop::Frac: case rpop::Negate: case rpop::Plus:
        case rpop::Str: case rpop::Not: case rpop::Mod: case rpop::Round:
        case '*': case '/': case '+': case '-': case '<': case '=': case '>':
            return true;
        default:
            return false;
    }
}

bool IsNumberStart(char c) { return c == ',' || c == '.' || (c >= '0' && c <= '9'); }

// COPY of the language: from and count are in characters, and a character
// of several bytes is taken whole or not at all.
std::string CopyCharacters(const std::string& s, int from, int count) {
    const auto next = [&s](std::size_t i) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        return i;
    };
    if (count <= 0) return {};
    std::size_t begin = 0;
    for (int k = 1; k < from && begin < s.size(); ++k) begin = next(begin);
    std::size_t end = begin;
    for (int k = 0; k < count && end < s.size(); ++k) end = next(end);
    return s.substr(begin, end - begin);
}

// ---------------------------------------------------------------------------
// Variant arithmetic and comparison of the language

bool IsText(const Variant& v) { return v.IsStringType(); }

// An integer: 32 bits wide while it fits them, else 64.
Variant IntegerValue(int64_t v) {
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
        return Variant(static_cast<int>(v));
    return Variant(static_cast<long long>(v));
}

// An integer result stays an integer while it fits.
// A float of finite figures beyond a float's range raises the platform's
// overflow, as the math functions do, where it went on as an infinity and
// printed "INF".
double FiniteFloat(long double v, long double x = 0, long double y = 0) {
    const double d = static_cast<double>(v);
    if (std::isinf(d) && std::isfinite(x) && std::isfinite(y)) throw EOverflow(SOverflow);
    return d;
}

Variant IntResult(long double v) {
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
        return Variant(static_cast<int>(v));
    if (v >= static_cast<long double>(std::numeric_limits<int64_t>::min()) &&
        v <= static_cast<long double>(std::numeric_limits<int64_t>::max()))
        return Variant(static_cast<long long>(v));
    return Variant(static_cast<double>(v));
}

bool BothOrdinal(const Variant& a, const Variant& b) {
    auto ordinal = [](const Variant& v) { return v.IsEmpty() || v.IsOrdinal(); };
    return ordinal(a) && ordinal(b);
}

Variant Arith(char op, const Variant& a, const Variant& b) {
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    if (op == '+' && IsText(a) && IsText(b)) {
        std::string x = a.ToString();
        const std::string y = b.ToString();
        if (x.size() + y.size() > rpMaxTextBytes) throw EParserError("Text too long");
        x += y;
        return Variant(std::move(x));
    }
    if (op == '+' && (IsText(a) && b.IsEmpty())) return a;
    if (op == '+' && (IsText(b) && a.IsEmpty())) return b;
    // Two integers give their exact sum, difference or product while 64
    // bits hold it; beyond, a float.
    if (BothOrdinal(a, b)) {
        const int64_t i = a.ToInt64(), j = b.ToInt64();
        int64_t exact = 0;
        bool overflow = false;
        switch (op) {
            case '+': overflow = __builtin_add_overflow(i, j, &exact); break;
            case '-': overflow = __builtin_sub_overflow(i, j, &exact); break;
            case '*': overflow = __builtin_mul_overflow(i, j, &exact); break;
            default: break;
        }
        if (!overflow) return IntegerValue(exact);
    }
    // Integers beyond 64 bits, decimals and wide decimals keep every digit.
    if (std::string x, y, r; rpExactDigits(a, x) && rpExactDigits(b, y)) {
        const bool done = op == '+'   ? AddPlainDecimals(x, y, r)
                          : op == '-' ? SubtractPlainDecimals(x, y, r)
                          : op == '*' ? MultiplyPlainDecimals(x, y, r)
                                      : false;
        if (done) return rpExactValue(r);
    }
    // A date is added and subtracted on the line of days: before 1899-12-30
    // its time of day counts forward from the day's midnight.
    const bool aDate = a.BaseType() == varDate, bDate = b.BaseType() == varDate;
    const bool onLine = op == '+' || op == '-';
    long double x = aDate && onLine ? DateTimeToDays(a.ToDateTime()) : a.ToExtended();
    long double y = bDate && onLine ? DateTimeToDays(b.ToDateTime()) : b.ToExtended();
    long double r = 0;
    switch (op) {
        case '+': r = x + y; break;
        case '-': r = x - y; break;
        case '*': r = x * y; break;
        default: break;
    }
    // A date moved by a number stays a date; the distance of two dates is a number.
    if ((op == '+' && (aDate != bDate)) || (op == '-' && aDate && !bDate))
        return Variant::FromDate(DaysToDateTime(static_cast<double>(r)));
    if (BothOrdinal(a, b)) return IntResult(r);
    return Variant(FiniteFloat(r, x, y));
}

// <0, 0, >0: texts against texts by the locale's rules; a text against
// anything else as numbers when the text reads as one, else as texts.
int Compare(const Variant& a, const Variant& b) {
    if (IsText(a) || IsText(b)) {
        long double v;
        const Variant& text = IsText(a) ? a : b;
        const Variant& other = IsText(a) ? b : a;
        bool asNumbers = !IsText(other) && !other.IsEmpty() &&
                         TryStrToFloat(text.ToString(), v, FormatSettings());
        if (!asNumbers) return AnsiCompareStr(a.ToString(), b.ToString());
    }
    if (std::string x, y; rpExactDigits(a, x) && rpExactDigits(b, y)) return ComparePlainDecimals(x, y);
    long double x = a.ToExtended(), y = b.ToExtended();
    // A date beside a date or a number, on the line of days.
    if (a.BaseType() == varDate || b.BaseType() == varDate) {
        x = DateTimeToDays(static_cast<double>(x));
        y = DateTimeToDays(static_cast<double>(y));
    }
    // Not a number (a float field holding it, a date plus it) equals itself
    // alone and follows every number and date, as a dataset orders it:
    // neither below nor above, it was equal to every value.
    if (x != x || y != y) return int(x != x) - int(y != y);
    return x < y ? -1 : (x > y ? 1 : 0);
}

Variant Comparison(char op, const Variant& a, const Variant& b) {
    bool r;
    if (a.IsNull() || b.IsNull()) {
        bool same = a.IsNull() && b.IsNull();
        switch (op) {
            case '=': case rpop::GreaterEqual: case rpop::LessEqual: r = same; break;
            case rpop::NotEqual: r = !same; break;
            default: r = false; break;
        }
        return Variant(r ? 1 : 0);
    }
    int c = Compare(a, b);
    switch (op) {
        case rpop::GreaterEqual: r = c >= 0; break;
        case rpop::LessEqual: r = c <= 0; break;
        case rpop::NotEqual: r = c != 0; break;
        case '<': r = c < 0; break;
        case '>': r = c > 0; break;
        default: r = c == 0; break;
    }
    return Variant(r ? 1 : 0);
}

bool IsZero(const Variant& v) { return !v.IsNull() && Compare(v, Variant(0)) == 0; }

Variant Divide(const Variant& a, const Variant& b) {
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    if (IsZero(b)) return Variant(0);
    // A quotient of exact numbers that ends is exact; one that does not
    // keeps as many significant digits as the wider of them where it has
    // more than a float keeps, else it is a float.
    if (std::string x, y, q; rpExactDigits(a, x) && rpExactDigits(b, y)) {
        const std::size_t digits =
            std::max(PlainDecimalSignificantDigits(x), PlainDecimalSignificantDigits(y));
        if (DividePlainDecimals(x, y, digits > rpFloatDigits ? static_cast<int>(digits) : 0, q)) return rpExactValue(q);
    }
    const long double x = a.ToExtended(), y = b.ToExtended();
    return Variant(FiniteFloat(x / y, x, y));
}

Variant Modulo(const Variant& a, const Variant& b) {
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    int64_t y = b.ToInt64();
    if (y == 0) throw EDivByZero("Divisão por zero");
    const int64_t x = a.ToInt64();
    // The lowest 64-bit value divided by -1 overflows; any remainder by -1 is 0.
    if (y == -1) return Variant(0);
    return IntResult(static_cast<long double>(x % y));
}

Variant Negate(const Variant& b) {
    if (b.IsNull()) return b;
    if (b.IsEmpty() || b.IsOrdinal()) {
        const int64_t i = b.ToInt64();
        if (i != std::numeric_limits<int64_t>::min()) return IntegerValue(-i);
        // The lowest 64-bit value negated is one beyond 64 bits: a decimal
        // of every digit, as the same value made by a subtraction is.
        return rpExactValue("9223372036854775808");
    }
    if (std::string x; rpExactDigits(b, x)) return rpExactValue(x == "0" ? x : x[0] == '-' ? x.substr(1) : "-" + x);
    return Variant(static_cast<double>(-b.ToExtended()));
}

// The whole part (towards zero) and the fraction of an exact number.
void SplitExact(const std::string& digits, std::string& whole, std::string& fraction) {
    const std::size_t point = digits.find('.');
    whole = digits.substr(0, point);
    fraction = point == std::string::npos ? std::string() : digits.substr(0, digits[0] == '-' ? 1 : 0) + "0" +
                                                                 digits.substr(point);
    if (whole == "-0") whole = "0";
}

Variant IntValue(const Variant& b) {
    if (b.IsOrdinal()) return IntegerValue(b.ToInt64());
    if (std::string x, whole, fraction; rpExactDigits(b, x)) {
        SplitExact(x, whole, fraction);
        return rpExactValue(whole);
    }
    return Variant(std::trunc(b.ToDouble()));
}

Variant FracValue(const Variant& b) {
    if (b.IsOrdinal()) return Variant(0);
    if (std::string x, whole, fraction; rpExactDigits(b, x)) {
        SplitExact(x, whole, fraction);
        return rpExactValue(fraction.empty() ? "0" : fraction);
    }
    const double x = b.ToDouble();
    return Variant(x - std::trunc(x));
}

// Halves go to the even neighbour; the result must fit 32 bits.
Variant RoundValue(const Variant& b) {
    long double x = b.ToExtended();
    // An exact number rounds by its digits: the float nearest to
    // 2.5000000000000000001 is 2.5.
    if (std::string digits, whole, fraction; rpExactDigits(b, digits)) {
        SplitExact(digits, whole, fraction);
        const bool negative = !fraction.empty() && fraction[0] == '-';
        if (negative) fraction.erase(0, 1);
        x = static_cast<long double>(StrToFloat(whole, TFormatSettings::Invariant()));
        if (!fraction.empty()) {
            const int half = ComparePlainDecimals(fraction, "0.5");
            const bool odd = (whole.back() - '0') % 2 != 0;
            if (half > 0 || (half == 0 && odd)) x += negative ? -1 : 1;
        }
        if (!(x >= std::numeric_limits<int32_t>::min() && x <= std::numeric_limits<int32_t>::max()))
            throw EInvalidOp("Operação de ponto flutuante inválida");
        return Variant(static_cast<int>(x));
    }
    long double r = std::nearbyint(x);
    if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()))
        throw EInvalidOp("Operação de ponto flutuante inválida");
    return Variant(static_cast<int>(r));
}

// The literal's text: outer apostrophes removed, each run of apostrophes
// inside reduced to one.
std::string LiteralText(std::string_view lit) {
    std::string_view inner = lit;
    if (!inner.empty() && inner.front() == '\'') inner.remove_prefix(1);
    if (!inner.empty() && inner.back() == '\'') inner.remove_suffix(1);
    std::string r;
    r.reserve(inner.size());
    for (char c : inner)
        if (c != '\'' || r.empty() || r.back() != '\'') r += c;
    return r;
}

// A number item: "," and "." both stand for the decimal separator. Digits
// alone are an integer while 64 bits hold it.
Variant NumberValue(const std::string& word) {
    if (int64_t i; word.find_first_not_of("0123456789") == std::string::npos && TryStrToInt64(word, i))
        return IntegerValue(i);
    std::string text = word;
    for (char& c : text)
        if (c == ',') c = '.';
    // Digits with a point, or more of them than 64 bits hold, are a decimal
    // of every digit written.
    if (std::string plain; AddPlainDecimals(text[0] == '.' ? "0" + text : text, "0", plain)) return rpExactValue(plain);
    return Variant(FiniteFloat(StrToFloat(text, TFormatSettings::Invariant())));
}

// STR: a wide decimal gives every digit.
std::string TextOf(const Variant& b) {
    std::string digits = b.WideDecimalDigits();
    if (digits.empty()) return b.ToString();
    for (char& c : digits)
        if (c == '.') c = FormatSettings().DecimalSeparator;
    return digits;
}

}  // namespace

bool rpExactDigits(const Variant& v, std::string& digits) {
    if (v.IsEmpty()) {
        digits = "0";
        return true;
    }
    if (v.IsOrdinal()) {
        digits = IntToStr(v.ToInt64());
        return true;
    }
    return VarExactDigits(v, digits);
}

Variant rpExactValue(std::string_view plain) {
    const Variant v = VarFromPlainDecimal(plain);
    return v.VarType() == varInt64 ? IntegerValue(v.RawInt()) : v;
}

// ---------------------------------------------------------------------------
// Lexical helpers

std::string ExtractBracketed(std::string_view s, std::size_t& i, std::size_t& j) {
    std::size_t n = s.size();
    std::size_t start = n, k = i;
    int depth = 0;
    bool inApos = false, inQuote = false;
    for (; k < n; ++k) {
        char c = s[k];
        if (c == '"' && !inApos) inQuote = !inQuote;
        else if (c == '\'' && !inQuote) inApos = !inApos;
        else if (!inApos && !inQuote) {
            if (c == '[') {
                if (depth == 0 && start == n) start = k;
                ++depth;
            } else if (c == ']' && depth > 0) {
                if (--depth == 0) break;
            }
        }
    }
    if (start == n) {
        i = j = n;
        return {};
    }
    if (k >= n) k = n - 1;  // not closed: stops on the last character
    i = start;
    j = k;
    return k > start ? std::string(s.substr(start + 1, k - start - 1)) : std::string();
}

namespace {

// Whether the sign at i follows the exponent mark of a number that starts
// at start and is followed by a digit: "3E-5" and "1,5E+300" are numbers
// (a float's text, as an aggregate gives it), not a subtraction.
bool IsExponentSign(std::string_view s, std::size_t start, std::size_t i) {
    if (i < start + 2 || i + 1 >= s.size() || (s[i - 1] != 'E' && s[i - 1] != 'e')) return false;
    if (s[i + 1] < '0' || s[i + 1] > '9') return false;
    for (std::size_t k = start; k + 1 < i; ++k)
        if (!IsNumberStart(s[k])) return false;
    return true;
}

}  // namespace

std::string GetIdentifier(std::string_view s, std::size_t& i) {
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t start = i;
    bool inQuote = false;
    while (i < s.size()) {
        char c = s[i];
        if (c == '"') inQuote = !inQuote;
        else if (!inQuote && IsDelimiter(c) && !((c == '-' || c == '+') && IsExponentSign(s, start, i))) break;
        ++i;
    }
    // A double quote that nothing closes would swallow the rest of the text,
    // blanks included, and the report's name lookup would evaluate that text
    // again and again, one blank longer each time.
    if (inQuote) throw EParserError("Unterminated string: " + std::string(s.substr(start)));
    return std::string(s.substr(start, i - start));
}

std::string GetQuotedString(std::string_view s, std::size_t& i) {
    std::size_t start = i++;
    while (i < s.size()) {
        if (s[i] == '\'') {
            if (i + 1 < s.size() && s[i + 1] == '\'') {
                i += 2;
                continue;
            }
            break;
        }
        ++i;
    }
    if (i >= s.size()) {
        i = s.size() - 1;
        return std::string(s.substr(start));
    }
    return std::string(s.substr(start, i - start + 1));
}

void SplitFunctionArgs(std::string_view s, std::size_t& i, std::string& p1, std::string& p2,
                       std::string& p3) {
    p1.clear();
    p2.clear();
    p3.clear();
    std::string* slots[] = {&p1, &p2, &p3};
    int depth = 0, arg = 0;
    bool inApos = false;
    std::size_t argStart = i + 1;
    auto keep = [&](std::size_t end) {
        if (arg >= 3) throw EParserError("Too many arguments");
        *slots[arg++] = std::string(s.substr(argStart, end - argStart));
        argStart = end + 1;
    };
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\'') inApos = !inApos;
        if (inApos) continue;
        if (c == '(') ++depth;
        else if (c == ')') {
            if (--depth == 0) {
                keep(i);
                return;
            }
        } else if (c == ',' && depth == 1) keep(i);
    }
    keep(s.size());  // the end of the text closes the call
    i = s.size() - 1;
}

int OperatorPriority(char op) {
    switch (op) {
        case '(': return 5;
        case ')': return 4;
        case rpop::GreaterEqual: case rpop::LessEqual: case rpop::NotEqual:
        case '<': case '=': case '>':
            return 3;
        case '+': case '-': case rpop::Negate: case rpop::Plus:
            return 2;
        case rpop::Or: case rpop::And: case rpop::Not: case rpop::Mod: case '*': case '/':
            return 1;
        default:
            return 0;
    }
}

std::string DoubleInnerQuotes(std::string_view s) {
    if (s.size() <= 2 || s.front() != '\'') return std::string(s);
    std::string r(1, s.front());
    for (std::size_t k = 1; k + 1 < s.size(); ++k) {
        r += s[k];
        if (s[k] == '\'') r += '\'';
    }
    r += s.back();
    return r;
}

// ---------------------------------------------------------------------------
// TrpParser

namespace {

// Expressions evaluated inside one another (a bracketed name whose value is
// an expression, a function's argument), across every parser: each level
// takes room on the program's stack.
thread_local int gCalcDepth = 0;
thread_local int64_t gTextBytesEvaluated = 0;

}  // namespace

int64_t rpTextBytesEvaluated() { return gTextBytesEvaluated; }

Variant TrpParser::Calc(const std::string& s) {
    if (gCalcDepth >= MaxNesting) throw EParserError("Expression nested too deeply");
    ++gCalcDepth;
    struct TLeave {
        ~TLeave() { --gCalcDepth; }
    } leave;
    return EvaluatePostfix(ConvertToPostfix(s));
}

std::string TrpParser::ConvertToPostfix(const std::string& text) {
    // The text being read. A call's result text is read in its place, in
    // parentheses, before the rest of the text that held the call: the rest
    // waits in pending (text and position), so that no call copies it.
    std::string s = text;
    std::vector<std::pair<std::string, std::size_t>> pending;
    std::string out;
    std::string stack;  // top first
    bool operandLast = false;

    auto operatorStep = [&](char op) {
        if (!operandLast) {
            if (op == '-') op = rpop::Negate;
            else if (op == '+') op = rpop::Plus;
        }
        // A prefix operator has no left operand, so it closes nothing that
        // waits on the stack (2 * -3, a AND NOT b).
        bool prefix = op == rpop::Negate || op == rpop::Plus || op == rpop::Not ||
                      op == rpop::Int || op == rpop::Frac || op == rpop::Str || op == rpop::Round;
        int prio = OperatorPriority(op);
        while (!prefix && !stack.empty() && prio >= OperatorPriority(stack.front())) {
            out += stack.front();
            stack.erase(0, 1);
        }
        stack.insert(stack.begin(), op);
        operandLast = false;
    };

    std::size_t i = 0;
    for (;;) {
        if (i >= s.size()) {
            if (pending.empty()) break;
            s = std::move(pending.back().first);
            i = pending.back().second;
            pending.pop_back();
            continue;
        }
        char c = s[i];
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        if (c == '(') {
            stack.insert(stack.begin(), '(');
            operandLast = false;
            ++i;
            continue;
        }
        if (c == ')') {
            std::size_t k = stack.find('(');
            out += stack.substr(0, k);
            stack.erase(0, k == std::string::npos ? std::string::npos : k + 1);
            ++i;
            continue;
        }
        if (c == ';') break;
        if (c == '*' || c == '+' || c == '-' || c == '/' || c == '<' || c == '=' || c == '>') {
            char next = i + 1 < s.size() ? s[i + 1] : '\0';
            char op = c;
            if (c == '<' && next == '>') op = rpop::NotEqual;
            else if (c == '>' && next == '=') op = rpop::GreaterEqual;
            else if (c == '<' && next == '=') op = rpop::LessEqual;
            if (op != c) ++i;
            ++i;
            operatorStep(op);
            continue;
        }

        // An item: number, keyword, call, name, literal or bracketed operand.
        std::string item;
        if (c == '%' && i + 1 < s.size()) {
            item = s.substr(i, 2);
            i += 2;
        }
        if (i < s.size() && s[i] == '\'') {
            item += GetQuotedString(s, i);
            ++i;
        } else if (i < s.size() && s[i] == '[') {
            std::size_t from = i, to;
            ExtractBracketed(s, from, to);
            item += s.substr(from, to - from + 1);
            i = to + 1;
        } else {
            item += GetIdentifier(s, i);
            if (item.empty()) {  // a character no rule takes
                item = s.substr(i, 1);
                ++i;
            }
        }

        if (IsNumberStart(item[0])) {
            out += item + ' ';
            operandLast = true;
            continue;
        }
        std::string upper = AnsiUpperCase(item);
        char code = 0;
        if (upper == "INT") code = rpop::Int;
        else if (upper == "FRAC") code = rpop::Frac;
        else if (upper == "ROUND") code = rpop::Round;
        else if (upper == "OR") code = rpop::Or;
        else if (upper == "AND") code = rpop::And;
        else if (upper == "NOT") code = rpop::Not;
        else if (upper == "STR") code = rpop::Str;
        else if (upper == "MOD") code = rpop::Mod;
        if (code) {
            operandLast = true;
            operatorStep(code);
            continue;
        }

        bool isCall = i < s.size() && s[i] == '(' && item[0] != '\'' && item[0] != '[' &&
                      item[0] != '%';
        if (!isCall) {
            out += item + ' ';
            operandLast = true;
            continue;
        }
        std::string p1, p2, p3;
        std::size_t close = i;
        SplitFunctionArgs(s, close, p1, p2, p3);
        std::string result;
        if (upper == "COPY") {
            std::string v = Calc(p1).ToString();
            int from = StrToInt(Calc(p2).ToString());
            int count = StrToInt(Calc(p3).ToString());
            result = DoubleInnerQuotes("'" + CopyCharacters(v, from, count) + "'");
        } else if (upper == "IF") {
            long double cond = StrToFloat(Calc(p1).ToString(), FormatSettings());
            result = DoubleInnerQuotes(std::trunc(cond) > 0 ? p2 : p3);
        } else {
            if (OnFunction) {
                Variant v1(p1), v2(p2), v3(p3);
                OnFunction(upper, v1, v2, v3, result);
            }
            result = DoubleInnerQuotes(result);
        }
        // A result that holds a call (IF's chosen text) is read in turn:
        // each such result waits on the one that gave it.
        if (static_cast<int>(pending.size()) >= MaxNesting) throw EParserError("Expression nested too deeply");
        pending.emplace_back(std::move(s), close + 1);
        s = "(" + result + ")";
        i = 0;
    }
    out += stack;
    return out;
}

Variant TrpParser::EvaluatePostfix(const std::string& s) {
    std::vector<Variant> stack;
    stack.reserve(StackSize);
    auto push = [&](Variant v) {
        if (static_cast<int>(stack.size()) >= StackSize)
            throw EParserError("Expression too complex");
        if (IsText(v)) gTextBytesEvaluated += static_cast<int64_t>(v.RawString().size());
        stack.push_back(std::move(v));
    };
    auto pop = [&]() {
        if (stack.empty()) throw EParserError("Missing operand");
        Variant v = std::move(stack.back());
        stack.pop_back();
        return v;
    };
    char mark = 0;  // 'D' or 'T' for the next literal
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == ' ') {
            ++i;
            continue;
        }
        if (c == '%') {
            char m = i + 1 < s.size() ? s[i + 1] : '\0';
            if (m == 'D' || m == 'd') mark = 'D';
            else if (m == 'T' || m == 't') mark = 'T';
            i += 2;
            continue;
        }
        if (c == '[') {
            std::size_t from = i, to;
            std::string name = ExtractBracketed(s, from, to);
            Variant v;
            if (OnGetValue) OnGetValue(name, v);
            push(v);
            i = to + 1;
            continue;
        }
        if (c == '\'') {
            std::string text = LiteralText(GetQuotedString(s, i));
            ++i;
            // An empty or blank date or time (STRTODATE of a field holding
            // none) is no value, as a null field is, not a malformed one.
            if (mark != 0 && Trim(text).empty()) push(Variant::Null());
            else if (mark == 'D') push(Variant::FromDate(StrToDate(text, FormatSettings())));
            else if (mark == 'T') push(Variant::FromDate(StrToTime(text, FormatSettings())));
            else push(Variant(text));
            mark = 0;
            continue;
        }
        if (!IsOperatorChar(c)) {
            std::string word = GetIdentifier(s, i);
            if (word.empty()) {
                ++i;
                continue;
            }
            if (IsNumberStart(word[0])) {
                push(NumberValue(word));
            } else {
                Variant v;
                if (OnGetValue) OnGetValue(AnsiUpperCase(word), v);
                push(v);
            }
            continue;
        }
        ++i;
        switch (c) {
            case rpop::Int: case rpop::Frac: case rpop::Negate: case rpop::Plus: case rpop::Str:
            case rpop::Not: case rpop::Round: {
                Variant b = pop();
                switch (c) {
                    case rpop::Int: push(IntValue(b)); break;
                    case rpop::Frac: push(FracValue(b)); break;
                    case rpop::Negate: push(Negate(b)); break;
                    case rpop::Plus: push(b); break;
                    case rpop::Str: push(Variant(TextOf(b))); break;
                    case rpop::Not: push(Variant(IsZero(b) ? 1 : 0)); break;
                    default: push(RoundValue(b)); break;
                }
                break;
            }
            default: {
                Variant b = pop();
                Variant a = pop();
                switch (c) {
                    case rpop::Or: push(Arith('+', a, b)); break;
                    case rpop::And: push(Arith('*', a, b)); break;
                    case rpop::Mod: push(Modulo(a, b)); break;
                    case '/': push(Divide(a, b)); break;
                    case '+': case '-': case '*': push(Arith(c, a, b)); break;
                    default: push(Comparison(c, a, b)); break;
                }
                break;
            }
        }
    }
    return stack.empty() ? Variant() : stack.front();
}
