/*
 * Turns numbers into text and text into numbers, and supplies the string, path, file and clock
 * helpers around that. Floats pass through one decimal form: FloatToDecimal fills a TFloatRec with
 * rounded digits, and FloatToText or ApplyPicture then lay those digits out. FormatV walks a
 * format string with TFormatReader, and its float directives end in the same FloatToText. Parsing
 * is built on Try functions that report failure through their result, with the raising and Def
 * variants wrapped around them. Overloads without a settings argument read the one shared object
 * behind FormatSettings(), so changing it changes what later calls write and accept.
 */
#include "rtl/SysUtils.h"

#include <cxxabi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <thread>

#include "rtl/RtlConsts.h"
#include "rtl/Utf8.h"

// ---------------------------------------------------------------------------
// Objects and exceptions

namespace {

// __cxa_demangle hands back a malloc'ed buffer, hence the unique_ptr with std::free. If demangling
// fails, the raw type name goes through the same trimming.
std::string DemangledName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string result = (status == 0 && name) ? name.get() : type.name();
    // Drop template arguments and namespaces: "qv::TFoo<int>" -> "TFoo".
    if (auto lt = result.find('<'); lt != std::string::npos) result.erase(lt);
    // The template arguments must be gone by now, since rfind would otherwise stop at a "::"
    // inside them: "a::TFoo<b::C>" has to become "a::TFoo" first, and then "TFoo".
    if (auto colon = result.rfind("::"); colon != std::string::npos) result.erase(0, colon + 2);
    return result;
}

}  // namespace

// typeid on the object itself looks up the run-time class when the type is polymorphic, so a
// derived class reports its own name without overriding anything.
std::string TObject::ClassName() const { return DemangledName(typeid(*this)); }

std::string Exception::ClassName() const { return DemangledName(typeid(*this)); }

void AbstractError() { throw EAbstractError("Erro abstrato"); }

// ---------------------------------------------------------------------------
// Format settings

const TFormatSettings& TFormatSettings::Invariant() {
    // Built once, on the first call, and const afterwards, so the returned reference stays valid
    // and unchanged. Fields not assigned here, such as CurrencyDecimals, keep the defaults of
    // TFormatSettings.
    static const TFormatSettings invariant = [] {
        TFormatSettings s;
        s.DecimalSeparator = '.';
        s.ThousandSeparator = ',';
        s.DateSeparator = '-';
        s.TimeSeparator = ':';
        s.CurrencyString = "";
        // These two codes select cases in AppendCurrency: 0 writes symbol then number, and 1 in
        // NegCurrFormat writes sign, symbol, number.
        s.CurrencyFormat = 0;
        s.NegCurrFormat = 1;
        s.ShortDateFormat = "yyyy-mm-dd";
        s.LongDateFormat = "yyyy-mm-dd";
        s.ShortTimeFormat = "hh:nn";
        s.LongTimeFormat = "hh:nn:ss";
        s.TimeAMString = "AM";
        s.TimePMString = "PM";
        static const char* const shortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        static const char* const longMonths[12] = {
            "January", "February", "March",     "April",   "May",      "June",
            "July",    "August",   "September", "October", "November", "December"};
        // Both day tables start on Sunday and must keep the same order, because one index serves
        // the short and the long name.
        static const char* const shortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static const char* const longDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                "Thursday", "Friday", "Saturday"};
        // Index 0 is January, so a month numbered from 1 needs one subtracted before the lookup.
        for (int i = 0; i < 12; ++i) {
            s.ShortMonthNames[i] = shortMonths[i];
            s.LongMonthNames[i] = longMonths[i];
        }
        for (int i = 0; i < 7; ++i) {
            s.ShortDayNames[i] = shortDays[i];
            s.LongDayNames[i] = longDays[i];
        }
        return s;
    }();
    return invariant;
}

// Returns a mutable reference to a single object created on first use, which also makes it usable
// from static initialisers elsewhere. A caller that needs output independent of it passes its own
// settings or Invariant().
TFormatSettings& FormatSettings() {
    static TFormatSettings settings;
    return settings;
}

// ---------------------------------------------------------------------------
// Float to text

namespace {

// Upper bound for significant digits. It sizes the digit buffer, clamps the requested precisions
// and fixes how many digits to_chars is asked for, so these stay in step.
constexpr int MaxFloatPrecision = 18;

// A float as decimal digits: value = 0.D1D2..Dn * 10^Exponent. Count 0 is zero.
struct TFloatRec {
    // Character digits without a terminator; the first Count of them are meaningful.
    // ParseCharsOutput stores at most MaxFloatPrecision + 1.
    char Digits[MaxFloatPrecision + 2];
    int Count = 0;
    // Tells where the point falls relative to the first digit: 123.45 is "12345" with 3, 0.00123
    // is "123" with -2, and 1200 is "12" with 4. Readers have to supply the zeros that are not
    // stored.
    int Exponent = 0;
    // Can be set while Count is 0, for -0.0 or a negative value that rounded away. Code that
    // writes a sign therefore has to look at Count as well.
    bool Negative = false;
    bool Special = false;   // NaN or infinity; Digits then holds nothing
    bool NaN = false;
};

// Reads "d.ddde+xx" or "ddd.ddd" output of to_chars into rec (digits without
// leading or trailing zeros).
void ParseCharsOutput(const char* first, const char* last, TFloatRec& rec) {
    rec.Count = 0;
    int pointPos = -1;     // digits (leading zeros included) before the point
    int seen = 0;          // digits seen, leading zeros included
    int leadingZeros = 0;  // zeros before the first non-zero digit
    bool started = false;
    const char* p = first;
    for (; p != last && *p != 'e'; ++p) {
        if (*p == '.') {
            pointPos = seen;
            continue;
        }
        ++seen;
        if (!started) {
            if (*p == '0') {
                ++leadingZeros;
                continue;
            }
            started = true;
        }
        // Digits beyond the buffer are dropped, but they were already counted in seen, so the
        // position of the point stays right.
        if (rec.Count < MaxFloatPrecision + 1) rec.Digits[rec.Count++] = *p;
    }
    // Without a point in the text, the point stands after the last digit.
    if (pointPos < 0) pointPos = seen;
    int exp10 = 0;
    if (p != last && *p == 'e') {
        ++p;
        bool neg = false;
        // The sign is consumed by hand because from_chars does not accept a leading "+".
        if (p != last && (*p == '+' || *p == '-')) neg = (*p++ == '-');
        std::from_chars(p, last, exp10);
        if (neg) exp10 = -exp10;
    }
    while (rec.Count > 0 && rec.Digits[rec.Count - 1] == '0') --rec.Count;
    // "1.2500e+02" has its point after 1 digit, no leading zeros and exponent 2, which gives 1 - 0
    // + 2 = 3, or 0.125 * 10^3. "0.050" has its point after 1 digit and 2 leading zeros, which
    // gives -1, or 0.5 * 10^-1.
    rec.Exponent = rec.Count == 0 ? 0 : pointPos - leadingZeros + exp10;
}

// Rounds value to `precision` significant digits and at most `decimals`
// digits after the point (decimals >= 9999: no such limit). Like the
// platform, the value is first taken to 18 significant digits, which are then
// rounded half away from zero (2.5 -> 3, 0.125 -> 0.13).
void FloatToDecimal(long double value, int precision, int decimals, TFloatRec& rec) {
    rec = TFloatRec();
    if (std::isnan(value)) {
        rec.Special = rec.NaN = true;
        return;
    }
    // signbit also sees the sign of -0.0 and of minus infinity. From here on the digits are worked
    // out from the absolute value.
    rec.Negative = std::signbit(value);
    if (std::isinf(value)) {
        rec.Special = true;
        return;
    }
    value = std::fabs(value);
    if (value == 0) return;
    precision = std::clamp(precision, 1, MaxFloatPrecision);
    char buf[64];
    // Most values hold no more than a double; its conversion is much faster.
    const double asDouble = static_cast<double>(value);
    // The round trip through double proves that nothing is lost before the faster branch is taken.
    // In scientific form the precision counts digits after the point, so MaxFloatPrecision - 1
    // asks for 18 digits in total.
    auto res = static_cast<long double>(asDouble) == value
                   ? std::to_chars(buf, buf + sizeof buf, asDouble, std::chars_format::scientific,
                                   MaxFloatPrecision - 1)
                   : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific,
                                   MaxFloatPrecision - 1);
    ParseCharsOutput(buf, res.ptr, rec);
    int keep = precision;
    // keep is the number of leading digits to retain. For 123.456 with 2 decimals it is 3 + 2 = 5,
    // unless precision is smaller. The double nearest 1.005 reads 1.00499999999999989 at 18
    // digits, so with 2 decimals the digit after the kept three is a 4 and the result is 1.00.
    if (decimals < 9999) keep = std::min(keep, rec.Exponent + decimals);
    if (keep >= rec.Count) return;
    // The first digit lies at least two places beyond the last kept one, so it cannot round up.
    // 0.0006 with 2 decimals has Exponent -3, keep is -1 and the result is zero. keep == 0 must go
    // on, because there the first digit still decides.
    if (keep < 0) {
        rec.Count = rec.Exponent = 0;
        return;
    }
    bool roundUp = rec.Digits[keep] >= '5';
    rec.Count = keep;
    if (roundUp) {
        // Nines that would turn into zeros are cut off instead of rewritten, as trailing zeros are
        // not stored. 1.2996 with 3 decimals keeps "1299", steps back over both nines and raises
        // the 2, leaving "13" with Count 2.
        int i = keep - 1;
        while (i >= 0 && rec.Digits[i] == '9') --i;
        // Either every kept digit was a 9 or none was kept. 0.006 with 2 decimals has Exponent -2
        // and keep 0; it becomes the digit "1" with Exponent -1, which is 0.01.
        if (i < 0) {
            // 999.. -> 1000..: one digit more before the point.
            rec.Digits[0] = '1';
            rec.Count = 1;
            ++rec.Exponent;
        } else {
            ++rec.Digits[i];
            rec.Count = i + 1;
        }
    }
    while (rec.Count > 0 && rec.Digits[rec.Count - 1] == '0') --rec.Count;
    // Zero has a single form, Count 0 with Exponent 0, whichever path led to it.
    if (rec.Count == 0) rec.Exponent = 0;
}

// The sign of a NaN is ignored, and neither text depends on the format settings.
void AppendSpecial(std::string& out, const TFloatRec& rec) {
    if (rec.NaN)
        out += "NAN";
    else
        out += rec.Negative ? "-INF" : "INF";
}

// minDigits pads the exponent with zeros and never shortens it: -3 with 2 gives "E-03", 120 with 2
// gives "E120", or "E+120" when plusSign is set.
void AppendExponent(std::string& out, int exponent, int minDigits, bool plusSign) {
    out += 'E';
    if (exponent < 0) {
        out += '-';
        exponent = -exponent;
    } else if (plusSign) {
        out += '+';
    }
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, exponent);
    int len = static_cast<int>(r.ptr - buf);
    for (int i = len; i < minDigits; ++i) out += '0';
    out.append(buf, r.ptr);
}

// The integer part of rec (no sign), grouped by thousands when sep != 0.
void AppendIntegerPart(std::string& out, const TFloatRec& rec, char thousandSep) {
    // An Exponent of 0 or less means the value is below 1, or zero, so a single "0" stands before
    // the point.
    if (rec.Exponent <= 0) {
        out += '0';
        return;
    }
    for (int i = 0; i < rec.Exponent; ++i) {
        // Positions past Count are zeros that the record does not store: 1200 is held as "12" with
        // Exponent 4.
        out += i < rec.Count ? rec.Digits[i] : '0';
        // The separator goes where a multiple of three digits is still to come. 1234567 gets one
        // after the 1, with 6 left, and one after the 4, with 3 left.
        int remaining = rec.Exponent - i - 1;
        if (thousandSep && remaining > 0 && remaining % 3 == 0) out += thousandSep;
    }
}

// decimals digits after the point (zero padded).
void AppendFraction(std::string& out, const TFloatRec& rec, int decimals, char decimalSep) {
    if (decimals <= 0) return;
    out += decimalSep;
    for (int i = 0; i < decimals; ++i) {
        // The index is negative for zeros between the point and the first digit. 0.005 has
        // Exponent -2, so three decimals read indexes -2, -1 and 0 and write "005".
        int index = rec.Exponent + i;
        out += (index >= 0 && index < rec.Count) ? rec.Digits[index] : '0';
    }
}

void FormatGeneral(std::string& out, const TFloatRec& rec, int precision, int digits,
                   const TFormatSettings& settings) {
    // Tested ahead of the sign, so a negative zero shows as plain "0".
    if (rec.Count == 0) {
        out += '0';
        return;
    }
    if (rec.Negative) out += '-';
    // Chooses plain or scientific layout. With precision 15, 1e14 has Exponent 15 and is written
    // out, while 1e15 has 16 and becomes "1E15". At the small end 0.0001 (Exponent -3) stays plain
    // and 0.00001 (Exponent -4) becomes "1E-5".
    if (rec.Exponent > precision || rec.Exponent < -3) {
        out += rec.Digits[0];
        if (rec.Count > 1) {
            out += settings.DecimalSeparator;
            out.append(rec.Digits + 1, rec.Count - 1);
        }
        // One digit now stands before the point, whereas the record's form has none there, hence
        // the exponent lowered by one.
        AppendExponent(out, rec.Exponent - 1, std::clamp(digits, 0, 4), false);
        return;
    }
    AppendIntegerPart(out, rec, 0);
    // More digits than integer places means a fraction exists. For 0.05, Count 1 and Exponent -1
    // give the two decimals it needs.
    if (rec.Count > rec.Exponent)
        AppendFraction(out, rec, rec.Count - rec.Exponent, settings.DecimalSeparator);
}

// number comes without a sign, since sign, symbol and number can be interleaved. The format codes
// are a plain table, and a code outside the listed cases takes the default layout instead of
// failing.
void AppendCurrency(std::string& out, const std::string& number, bool negative,
                    const TFormatSettings& s) {
    const std::string& c = s.CurrencyString;
    if (!negative) {
        switch (s.CurrencyFormat) {
            case 0: out += c; out += number; break;
            case 1: out += number; out += c; break;
            case 2: out += c; out += ' '; out += number; break;
            default: out += number; out += ' '; out += c; break;
        }
        return;
    }
    // With "R$" as the symbol, a negative 1.50 reads "(R$1.50)" under code 0 and "-1.50 R$" under
    // code 8.
    switch (s.NegCurrFormat) {
        case 0: out += '('; out += c; out += number; out += ')'; break;
        case 1: out += '-'; out += c; out += number; break;
        case 2: out += c; out += '-'; out += number; break;
        case 3: out += c; out += number; out += '-'; break;
        case 4: out += '('; out += number; out += c; out += ')'; break;
        case 5: out += '-'; out += number; out += c; break;
        case 6: out += number; out += '-'; out += c; break;
        case 7: out += number; out += c; out += '-'; break;
        case 8: out += '-'; out += number; out += ' '; out += c; break;
        case 9: out += '-'; out += c; out += ' '; out += number; break;
        case 10: out += number; out += ' '; out += c; out += '-'; break;
        case 11: out += c; out += ' '; out += number; out += '-'; break;
        case 12: out += c; out += ' '; out += '-'; out += number; break;
        case 13: out += number; out += '-'; out += ' '; out += c; break;
        case 14: out += '('; out += c; out += ' '; out += number; out += ')'; break;
        default: out += '('; out += number; out += ' '; out += c; out += ')'; break;
    }
}

// Appends to out without clearing it. The meaning of digits depends on the format: the minimum
// number of exponent digits for general and exponent, the number of decimals for fixed, number and
// currency.
void FloatToText(std::string& out, long double value, TFloatFormat format, int precision,
                 int digits, const TFormatSettings& settings) {
    // FloatToDecimal clamps its own copy too, but the layout tests and loops below need the same
    // limited value.
    precision = std::clamp(precision, 1, MaxFloatPrecision);
    TFloatRec rec;
    switch (format) {
        case TFloatFormat::ffGeneral:
            FloatToDecimal(value, precision, 9999, rec);
            if (rec.Special) return AppendSpecial(out, rec);
            FormatGeneral(out, rec, precision, digits, settings);
            return;
        case TFloatFormat::ffExponent: {
            FloatToDecimal(value, precision, 9999, rec);
            if (rec.Special) return AppendSpecial(out, rec);
            if (rec.Negative && rec.Count > 0) out += '-';
            out += rec.Count > 0 ? rec.Digits[0] : '0';
            if (precision > 1) {
                out += settings.DecimalSeparator;
                // Fills up to precision significant digits, so 1.5 with precision 3 shows "1.50"
                // ahead of the exponent.
                for (int i = 1; i < precision; ++i) out += i < rec.Count ? rec.Digits[i] : '0';
            }
            // Zero is stored with Exponent 0, and subtracting 1 from that would show it as E-1.
            AppendExponent(out, rec.Count > 0 ? rec.Exponent - 1 : 0, std::clamp(digits, 0, 4),
                           true);
            return;
        }
        case TFloatFormat::ffFixed:
        case TFloatFormat::ffNumber:
        case TFloatFormat::ffCurrency: {
            // Clamped before rounding, so the rounding and the zero padding below work with the
            // same number of decimals.
            digits = std::clamp(digits, 0, MaxFloatPrecision);
            FloatToDecimal(value, precision, digits, rec);
            if (rec.Special) return AppendSpecial(out, rec);
            // More integer places than precision can fill with real digits: the general layout
            // takes over and switches to scientific. 12345 as fixed with precision 3 gives
            // "1.23E4". Currency values leave this way without their symbol.
            if (rec.Exponent > precision) {
                FormatGeneral(out, rec, precision, 0, settings);
                return;
            }
            // Checks what is left after rounding, so -0.004 with 2 decimals shows "0.00" without a
            // sign.
            bool negative = rec.Negative && rec.Count > 0;
            char thousands = format == TFloatFormat::ffFixed ? 0 : settings.ThousandSeparator;
            if (format != TFloatFormat::ffCurrency) {
                if (negative) out += '-';
                AppendIntegerPart(out, rec, thousands);
                AppendFraction(out, rec, digits, settings.DecimalSeparator);
                return;
            }
            // Built apart from out because the currency layout may place text on both sides of it.
            std::string number;
            AppendIntegerPart(number, rec, thousands);
            AppendFraction(number, rec, digits, settings.DecimalSeparator);
            AppendCurrency(out, number, negative, settings);
            return;
        }
    }
}

}  // namespace

std::string FloatToStr(long double value) { return FloatToStr(value, FormatSettings()); }

std::string FloatToStr(long double value, const TFormatSettings& settings) {
    std::string out;
    // 15 digits hide the binary noise of a double: 0.1 + 0.2 held as a double shows as 0.3. The
    // price is that two neighbouring doubles can give the same text.
    FloatToText(out, value, TFloatFormat::ffGeneral, 15, 0, settings);
    return out;
}

std::string FloatToStrF(long double value, TFloatFormat format, int precision, int digits) {
    return FloatToStrF(value, format, precision, digits, FormatSettings());
}

std::string FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings) {
    std::string out;
    FloatToText(out, value, format, precision, digits, settings);
    return out;
}

std::string CurrToStr(long double value) {
    // Currency keeps four decimals; shown in the general format.
    TFloatRec rec;
    // Rounding to 4 decimals turns 1.23456 into 1.2346, and the general layout then leaves out
    // trailing zeros, so 1.5 stays "1.5".
    FloatToDecimal(value, MaxFloatPrecision, 4, rec);
    std::string out;
    if (rec.Special) {
        AppendSpecial(out, rec);
        return out;
    }
    FormatGeneral(out, rec, MaxFloatPrecision, 0, FormatSettings());
    return out;
}

// ---------------------------------------------------------------------------
// FormatFloat pictures

namespace {

// One section of a picture, analysed.
struct TPicture {
    // A view into the caller's picture, so it must not outlive that text.
    std::string_view Text;
    int IntPlaces = 0;        // digit placeholders before the point
    // Minimum number of integer digits. "#,##0" has 4 places and 1 here; "0##" has 3, because a
    // "#" after the first "0" counts too.
    int IntZeros = 0;         // placeholders from the first '0' to the point
    int FracPlaces = 0;       // placeholders after the point
    // Minimum number of decimals. ".0##" gives 1 and ".0#0" gives 3, since the last "0" makes the
    // places before it required.
    int FracZeros = 0;        // placeholders up to the last '0' after the point
    bool Thousands = false;
    bool Scientific = false;
    // Number of zeros after "E+" or "E-", used as the minimum width of the exponent.
    int ExpDigits = 0;
};

// Splits the picture at ";" outside quotes.
int SplitSections(std::string_view format, std::string_view sections[3]) {
    // Returns 1 to 3 and fills that many entries. After the second ";" the scan ends and the
    // remainder becomes the third section, so further semicolons stay in it as text. A picture
    // ending in ";" yields an empty last section, which the callers skip over.
    int count = 0;
    size_t start = 0;
    char quote = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            if (count < 2) sections[count++] = format.substr(start, i - start);
            start = i + 1;
            if (count == 2) break;
        }
    }
    if (count < 3) sections[count++] = format.substr(std::min(start, format.size()));
    return count;
}

// First of two passes: it counts the placeholders that ApplyPicture later fills. Both passes have
// to agree on quotes and on what is a placeholder, or digits would land in the wrong places.
TPicture AnalysePicture(std::string_view text) {
    TPicture p;
    p.Text = text;
    bool afterPoint = false;
    int firstIntZero = -1;
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        switch (c) {
            case '"':
            case '\'':
                quote = c;
                break;
            case '0':
            case '#':
                if (afterPoint) {
                    ++p.FracPlaces;
                    if (c == '0') p.FracZeros = p.FracPlaces;
                } else {
                    if (c == '0' && firstIntZero < 0) firstIntZero = p.IntPlaces;
                    ++p.IntPlaces;
                }
                break;
            case '.':
                afterPoint = true;
                break;
            case ',':
                // One comma anywhere before the point turns grouping on for the whole number;
                // where it stands does not matter.
                if (!afterPoint) p.Thousands = true;
                break;
            case 'E':
            case 'e':
                // An "E" without a sign after it is ordinary text. The zeros that follow the sign
                // are consumed here, as they set the exponent's width and must not be counted as
                // digit placeholders.
                if (!p.Scientific && i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-')) {
                    p.Scientific = true;
                    size_t j = i + 2;
                    while (j < text.size() && text[j] == '0') ++j;
                    p.ExpDigits = static_cast<int>(j - i - 2);
                    i = j - 1;
                }
                break;
            default:
                break;
        }
    }
    if (firstIntZero >= 0) p.IntZeros = p.IntPlaces - firstIntZero;
    return p;
}

// Formats a non-negative value with the picture section: Digits are its
// significant decimal digits, the point after PointAt of them.
void ApplyPicture(std::string& out, const TPicture& pic, std::string_view Digits, int PointAt,
                  int exponent, const TFormatSettings& settings) {
    const int count = static_cast<int>(Digits.size());
    // Integer digits: those before the point, padded to IntZeros.
    std::string intDigits;
    // A scientific picture shows a fixed number of integer digits, at least one, and the exponent
    // makes up for it. A plain picture shows as many as the value has.
    int intLen = pic.Scientific ? std::max(pic.IntPlaces, 1) : std::max(PointAt, 0);
    if (pic.Scientific && pic.IntZeros == 0 && count == 0) intLen = 0;
    for (int i = 0; i < intLen; ++i) intDigits += i < count ? Digits[i] : '0';
    if (!pic.Scientific) {
        size_t firstNonZero = intDigits.find_first_not_of('0');
        // If nothing but zeros is there, they all go. The next step puts back as many as the
        // picture's "0" places ask for, so a picture with just "#" shows no integer digit for
        // zero.
        intDigits.erase(0, firstNonZero == std::string::npos ? intDigits.size() : firstNonZero);
    }
    if (static_cast<int>(intDigits.size()) < pic.IntZeros)
        intDigits.insert(0, pic.IntZeros - intDigits.size(), '0');
    // Fraction digits, trailing zeros dropped down to FracZeros.
    std::string fracDigits;
    for (int i = 0; i < pic.FracPlaces; ++i) {
        // In a scientific picture the fraction continues after the integer digits taken above. In
        // a plain one PointAt may be negative, and the negative indexes give the zeros after the
        // point.
        int index = pic.Scientific ? intLen + i : PointAt + i;
        fracDigits += (index >= 0 && index < count) ? Digits[index] : '0';
    }
    // 1.5 in "0.0##" starts as "500" and shrinks to "5", while 1 in the same picture stops at "0".
    while (static_cast<int>(fracDigits.size()) > pic.FracZeros && fracDigits.back() == '0')
        fracDigits.pop_back();

    const int intCount = static_cast<int>(intDigits.size());
    int intPlace = 0;   // integer placeholders met so far
    int fracPlace = 0;
    bool afterPoint = false;
    char quote = 0;
    std::string_view text = pic.Text;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                out += c;
            continue;
        }
        switch (c) {
            case '"':
            case '\'':
                quote = c;
                break;
            case '0':
            case '#':
                if (afterPoint) {
                    if (fracPlace < static_cast<int>(fracDigits.size())) out += fracDigits[fracPlace];
                    ++fracPlace;
                    break;
                }
                {
                    // Placeholder k of IntPlaces maps to digit k - (IntPlaces - intCount);
                    // the first placeholder also writes the digits that have no place.
                    int first = intPlace - (pic.IntPlaces - intCount);
                    int last = first;
                    if (intPlace == 0) first = 0;
                    for (int d = std::max(first, 0); d <= last && d < intCount; ++d) {
                        out += intDigits[d];
                        int remaining = intCount - d - 1;
                        if (pic.Thousands && !pic.Scientific && remaining > 0 && remaining % 3 == 0 &&
                            settings.ThousandSeparator)
                            out += settings.ThousandSeparator;
                    }
                    ++intPlace;
                }
                break;
            case '.':
                if (!afterPoint) {
                    afterPoint = true;
                    // No separator is written when the decimals were all dropped: 3 in "0.##"
                    // shows "3" and not "3.".
                    if (!fracDigits.empty()) out += settings.DecimalSeparator;
                }
                break;
            case ',':
                // Writes nothing itself; the separators were placed along with the digits.
                break;
            case 'E':
            case 'e':
                // The sign after "E" decides how a non-negative exponent looks: "E+" writes a
                // plus, "E-" writes none. A negative exponent gets its minus either way.
                if (pic.Scientific && i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-')) {
                    out += c;
                    if (exponent < 0)
                        out += '-';
                    else if (text[i + 1] == '+')
                        out += '+';
                    char buf[16];
                    auto r = std::to_chars(buf, buf + sizeof buf, std::abs(exponent));
                    for (int k = static_cast<int>(r.ptr - buf); k < pic.ExpDigits; ++k) out += '0';
                    out.append(buf, r.ptr);
                    size_t j = i + 2;
                    while (j < text.size() && text[j] == '0') ++j;
                    i = j - 1;
                } else {
                    out += c;
                }
                break;
            default:
                // Other characters are copied byte by byte, which lets UTF-8 text in a picture
                // through unchanged.
                out += c;
                break;
        }
    }
}

}  // namespace

std::string FormatFloat(std::string_view format, long double value) {
    return FormatFloat(format, value, FormatSettings());
}

std::string FormatFloat(std::string_view format, long double value,
                        const TFormatSettings& settings) {
    std::string out;
    // Below 1e18 the integer part has at most 18 digits, which is what FloatToDecimal delivers.
    // Larger values, NaN, infinity and an empty picture take the general layout instead.
    if (format.empty() || std::isnan(value) || std::isinf(value) || std::fabs(value) >= 1e18L) {
        FloatToText(out, value, TFloatFormat::ffGeneral, 15, 0, settings);
        return out;
    }
    std::string_view sections[3];
    int count = SplitSections(format, sections);
    int sectionIndex = 0;
    // An empty section counts as absent, so the value falls back to the first one. This picks by
    // the unrounded value; the result of rounding is looked at further down.
    if (value == 0 && count >= 3 && !sections[2].empty())
        sectionIndex = 2;
    else if (value < 0 && count >= 2 && !sections[1].empty())
        sectionIndex = 1;
    TPicture pic = AnalysePicture(sections[sectionIndex]);

    TFloatRec rec;
    int exponent = 0;
    if (pic.Scientific) {
        // 12345 in "0.00E+00" asks for 1 + 2 = 3 digits and gets "123" with Exponent 5. Less the
        // one integer digit this leaves exponent 4, shown as "1.23E+04".
        int intDigits = std::max(pic.IntPlaces, 1);
        FloatToDecimal(value, std::clamp(intDigits + pic.FracPlaces, 1, MaxFloatPrecision), 9999, rec);
        if (rec.Count > 0) exponent = rec.Exponent - intDigits;
    } else {
        // The picture's decimal places set the rounding, so ApplyPicture merely places digits and
        // does not round.
        FloatToDecimal(value, MaxFloatPrecision, pic.FracPlaces, rec);
    }
    // A value that rounds to zero takes the zero section and never shows "-0".
    if (rec.Count == 0 && count >= 3 && !sections[2].empty() && sectionIndex != 2) {
        pic = AnalysePicture(sections[2]);
        sectionIndex = 2;
    }
    // The sign is added just for the first section, since a negative section brings its own
    // marking: -5 in "0;(0)" shows "(5)".
    if (value < 0 && sectionIndex == 0 && rec.Count > 0) out += '-';
    ApplyPicture(out, pic, std::string_view(rec.Digits, static_cast<size_t>(rec.Count)), rec.Exponent,
                 exponent, settings);
    return out;
}

// Does FormatFloat's work on digits given as text, which frees it from the 18 digit limit of
// TFloatRec. The value is 0.digits * 10^pointAt. A scientific picture is refused with false, which
// leaves the formatting to the caller.
bool FormatFloatDigits(std::string_view format, bool negative, std::string_view digits, int pointAt,
                       const TFormatSettings& settings, std::string& out) {
    // Dropping a leading zero moves the point one place: "00125" with pointAt 3 becomes "125" with
    // pointAt 1, still 1.25. With zeros alone, find_first_not_of returns npos, and min turns that
    // into the whole length.
    const size_t lead = std::min(digits.find_first_not_of('0'), digits.size());
    digits.remove_prefix(lead);
    pointAt -= static_cast<int>(lead);
    std::string_view sections[3];
    const int count = SplitSections(format, sections);
    int sectionIndex = 0;
    if (digits.empty() && count >= 3 && !sections[2].empty())
        sectionIndex = 2;
    else if (negative && count >= 2 && !sections[1].empty())
        sectionIndex = 1;
    TPicture pic = AnalysePicture(sections[sectionIndex]);
    if (pic.Scientific) return false;
    // Rounded to the picture's decimals, half away from zero.
    const int keep = pointAt + pic.FracPlaces;
    std::string kept(digits.substr(0, static_cast<size_t>(std::clamp(keep, 0, static_cast<int>(digits.size())))));
    // Looks at the first dropped digit. "1996" with pointAt 1 and 2 decimals keeps "199" and sees
    // a 6: both nines turn to 0 and the 1 goes up, giving "200", which is 2.00.
    if (keep >= 0 && keep < static_cast<int>(digits.size()) && digits[static_cast<size_t>(keep)] >= '5') {
        size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        // The carry ran past the first digit: "999" with pointAt 1 and 1 decimal keeps "99", which
        // becomes "100" with pointAt 2, or 10.0.
        if (i == 0) {
            kept.insert(0, 1, '1');
            ++pointAt;
        } else {
            ++kept[i - 1];
        }
    }
    while (!kept.empty() && kept.back() == '0') kept.pop_back();
    // A value that rounds to zero takes the zero section and never shows "-0".
    if (kept.empty() && count >= 3 && !sections[2].empty() && sectionIndex != 2) {
        pic = AnalysePicture(sections[2]);
        if (pic.Scientific) return false;
        sectionIndex = 2;
    }
    // Cleared after the last return of false, so a refused call leaves the caller's text as it
    // was.
    out.clear();
    if (negative && sectionIndex == 0 && !kept.empty()) out += '-';
    ApplyPicture(out, pic, kept, pointAt, 0, settings);
    return true;
}

// ---------------------------------------------------------------------------
// Integers

std::string IntToStr(int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign. to_chars writes no terminator,
    // so the end comes from r.ptr.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string UIntToStr(uint64_t value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// digits is a minimum and cuts nothing off. The value is shown as 64-bit two's complement, so -1
// gives sixteen F's, unlike the "%x" directive of Format, which shortens small negative values to
// 32 bits.
std::string IntToHex(int64_t value, int digits) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<uint64_t>(value), 16);
    std::string out;
    int len = static_cast<int>(r.ptr - buf);
    if (digits > len) out.assign(digits - len, '0');
    for (char* p = buf; p != r.ptr; ++p) out += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return out;
}

namespace {

// Counts control characters as blank along with the space. The unsigned cast keeps UTF-8 bytes
// from 0x80 up from looking negative and being taken for blanks.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Separates text that is no number from a number out of range. TryInteger reports both as false.
enum class TIntParse { Ok, Bad, Overflow };

// Parses [blanks] [sign] (digits | ("$" | "0x") hexdigits) [blanks]. Hex
// values may use the full unsigned range of the type (they wrap). Without
// allowHex the text is digits only: "$10" and "0x10" are bad text.
TIntParse ParseInteger(std::string_view s, int64_t minValue, int64_t maxValue, uint64_t hexMax,
                       int64_t& value, bool allowHex = true) {
    size_t i = 0, n = s.size();
    while (i < n && IsBlank(s[i])) ++i;
    while (n > i && IsBlank(s[n - 1])) --n;
    bool negative = false;
    // Takes one sign. A second one is rejected further on, because from_chars for an unsigned type
    // accepts no sign.
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    bool hex = false;
    if (allowHex && i < n && s[i] == '$') {
        hex = true;
        ++i;
    } else if (allowHex && i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Nothing is left after the sign or prefix, as in "-", "$" or a text of blanks.
    if (i >= n) return TIntParse::Bad;
    uint64_t magnitude = 0;
    const char* first = s.data() + i;
    const char* last = s.data() + n;
    auto r = std::from_chars(first, last, magnitude, hex ? 16 : 10);
    if (r.ec == std::errc::result_out_of_range) {
        // Still bad text if a non-digit follows the long number.
        const char* p = first;
        while (p != last && (hex ? std::isxdigit(static_cast<unsigned char>(*p)) : (*p >= '0' && *p <= '9'))) ++p;
        return p == last ? TIntParse::Overflow : TIntParse::Bad;
    }
    // Stopping early means a foreign character inside the text, such as the "a" in "12a" or a
    // blank between digits.
    if (r.ec != std::errc() || r.ptr != last) return TIntParse::Bad;
    if (hex) {
        if (magnitude > hexMax) return TIntParse::Overflow;
        int64_t v;
        // The 32-bit limit marks an Integer, whose top bit is a sign: "$FFFFFFFF" reads as -1
        // there and as 4294967295 for Int64.
        if (hexMax == 0xFFFFFFFFull)
            v = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
        else
            v = static_cast<int64_t>(magnitude);
        // Negated as unsigned, since negating the smallest int64_t directly would overflow.
        value = negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(v)) : v;
        return TIntParse::Ok;
    }
    if (negative) {
        // The negative range reaches one further than the positive: 2147483648 is accepted for
        // Integer with a minus and refused without. Adding 1 before negating minValue avoids
        // overflow when it is INT64_MIN.
        if (magnitude > static_cast<uint64_t>(maxValue) + 1 ||
            magnitude > static_cast<uint64_t>(-(minValue + 1)) + 1)
            return TIntParse::Overflow;
        value = static_cast<int64_t>(0 - magnitude);
    } else {
        if (magnitude > static_cast<uint64_t>(maxValue)) return TIntParse::Overflow;
        value = static_cast<int64_t>(magnitude);
    }
    return TIntParse::Ok;
}

[[noreturn]] void RaiseBadInteger(std::string_view s) {
    throw EConvertError(Format(SInvalidInteger, s));
}

// The text as a whole number of Integer's or Int64's range, as
// ParseInteger reads it; value is left alone when the text is none.
template <typename Int>
bool TryInteger(std::string_view s, Int& value, bool allowHex) {
    // The size of Int alone picks the limits, so the template suits the 32-bit and 64-bit signed
    // types it is used with.
    constexpr bool wide = sizeof(Int) == sizeof(int64_t);
    int64_t v;
    if (ParseInteger(s, wide ? INT64_MIN : INT32_MIN, wide ? INT64_MAX : INT32_MAX,
                     wide ? UINT64_MAX : 0xFFFFFFFFull, v, allowHex) != TIntParse::Ok)
        return false;
    value = static_cast<Int>(v);
    return true;
}

template <typename Int>
Int Integer(std::string_view s, bool allowHex) {
    Int v;
    if (!TryInteger(s, v, allowHex)) RaiseBadInteger(s);
    return v;
}

}  // namespace

bool TryStrToInt64(std::string_view s, int64_t& value) { return TryInteger(s, value, true); }
bool TryStrToInt(std::string_view s, int32_t& value) { return TryInteger(s, value, true); }
int32_t StrToInt(std::string_view s) { return Integer<int32_t>(s, true); }
int64_t StrToInt64(std::string_view s) { return Integer<int64_t>(s, true); }

bool TryDecimalStrToInt64(std::string_view s, int64_t& value) { return TryInteger(s, value, false); }
bool TryDecimalStrToInt(std::string_view s, int32_t& value) { return TryInteger(s, value, false); }
int32_t DecimalStrToInt(std::string_view s) { return Integer<int32_t>(s, false); }
int64_t DecimalStrToInt64(std::string_view s) { return Integer<int64_t>(s, false); }

// def stands in for malformed text and for numbers out of range alike.
int32_t StrToIntDef(std::string_view s, int32_t def) {
    int32_t v;
    return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64Def(std::string_view s, int64_t def) {
    int64_t v;
    return TryStrToInt64(s, v) ? v : def;
}

// Reads as far as it can and returns that part. code is 0 if the whole text was used, otherwise
// the 1-based position where reading stopped: "12a" gives 12 with code 3, and an empty text gives
// 0 with code 1. Blanks are skipped in front but not accepted at the end.
int64_t Val(std::string_view s, int& code) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n && s[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int base = 10;
    if (i < n && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    uint64_t magnitude = 0;
    size_t digitsStart = i;
    for (; i < n; ++i) {
        int d;
        char c = s[i];
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        // Decimal numbers are held to the signed range, one larger for negatives. Hex may fill all
        // 64 bits and wraps, so "$FFFFFFFFFFFFFFFF" returns -1 with code 0.
        uint64_t limit = base == 16 ? UINT64_MAX : static_cast<uint64_t>(INT64_MAX) + (negative ? 1 : 0);
        // The limit is divided instead of multiplying magnitude, which could itself overflow.
        // Breaking here leaves i on the digit that did not fit, and so code points at it.
        if (magnitude > (limit - d) / base) break;   // overflow: stop here
        magnitude = magnitude * base + d;
    }
    if (i == digitsStart || i < n)
        code = static_cast<int>(i) + 1;
    else
        code = 0;
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

// ---------------------------------------------------------------------------
// Text to float

bool TryStrToFloat(std::string_view s, long double& value, const TFormatSettings& settings) {
    size_t i = 0, n = s.size();
    while (i < n && IsBlank(s[i])) ++i;
    while (n > i && IsBlank(s[n - 1])) --n;
    // The length limit protects buf: each input character adds at most one byte to it, so 200 of
    // them fit in 208.
    if (i >= n || n - i > 200) return false;
    // Copy with "." as the point, checking the shape on the way:
    // [sign] digits [point digits] [e [sign] digits], one digit at least.
    char buf[208];
    size_t len = 0;
    bool negative = false;
    // The sign stays out of buf, as from_chars takes no leading "+", and is applied at the end.
    if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
    int mantissaDigits = 0;
    bool point = false;
    for (; i < n; ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            ++mantissaDigits;
            buf[len++] = c;
        } else if (c == settings.DecimalSeparator && !point) {
            // from_chars knows just "." whatever the settings say, hence the replacement. A second
            // separator, or a thousands separator, ends the loop and makes the text fail below.
            point = true;
            buf[len++] = '.';
        } else {
            break;
        }
    }
    // One digit on either side of the point is enough, so "5." and ".5" pass where "." is the
    // separator, while the separator alone does not.
    if (mantissaDigits == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        buf[len++] = 'e';
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) buf[len++] = s[i++];
        int expDigits = 0;
        for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i, ++expDigits) buf[len++] = s[i];
        if (expDigits == 0) return false;
    }
    if (i != n) return false;
    long double v = 0;
    auto r = std::from_chars(buf, buf + len, v);
    if (r.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is an error.
        bool tiny = false;
        for (size_t k = 0; k < len && buf[k] != 'e'; ++k)
            if (buf[k] >= '1' && buf[k] <= '9') tiny = true;
        const char* e = static_cast<const char*>(std::memchr(buf, 'e', len));
        // from_chars gives the same error for too large and too small, so the exponent's sign
        // tells them apart: "1e-5000" reads as 0 and "1e5000" is refused. A mantissa of zeros is 0
        // whatever its exponent.
        if (!tiny || (e && e[1] == '-'))
            v = 0;
        else
            return false;
    } else if (r.ec != std::errc() || r.ptr != buf + len) {
        return false;
    }
    value = negative ? -v : v;
    return true;
}

bool TryStrToFloat(std::string_view s, long double& value) {
    return TryStrToFloat(s, value, FormatSettings());
}

bool TryStrToFloat(std::string_view s, double& value, const TFormatSettings& settings) {
    long double v;
    if (!TryStrToFloat(s, v, settings)) return false;
    // A number beyond double's range is refused here instead of turning into infinity in the cast.
    // value keeps its old content on failure.
    if (std::fabs(v) > std::numeric_limits<double>::max()) return false;
    value = static_cast<double>(v);
    return true;
}

long double StrToFloat(std::string_view s) { return StrToFloat(s, FormatSettings()); }

long double StrToFloat(std::string_view s, const TFormatSettings& settings) {
    long double v;
    // SInvalidFloat has a "%s" that receives the text exactly as it was passed in, blanks
    // included.
    if (!TryStrToFloat(s, v, settings))
        throw EConvertError(Format(SInvalidFloat, s));
    return v;
}

long double StrToFloatDef(std::string_view s, long double def) {
    return StrToFloatDef(s, def, FormatSettings());
}

long double StrToFloatDef(std::string_view s, long double def, const TFormatSettings& settings) {
    long double v;
    return TryStrToFloat(s, v, settings) ? v : def;
}

// ---------------------------------------------------------------------------
// Booleans

std::string BoolToStr(bool value, bool useBoolStrs) {
    // Both spellings can be read back by TryStrToBool, the numeric one as a number and the words
    // through SameText.
    if (useBoolStrs) return value ? "True" : "False";
    return value ? "-1" : "0";
}

bool TryStrToBool(std::string_view s, bool& value) {
    long double number;
    // Numbers are tried first, and anything other than zero is true. This step uses the shared
    // settings, so the decimal separator accepted follows them.
    if (TryStrToFloat(s, number, FormatSettings())) {
        value = number != 0;
        return true;
    }
    // TryStrToFloat skips blanks itself, but SameText compares lengths, so the words need
    // trimming.
    std::string t = Trim(s);
    if (SameText(t, "True")) {
        value = true;
        return true;
    }
    if (SameText(t, "False")) {
        value = false;
        return true;
    }
    return false;
}

bool StrToBool(std::string_view s) {
    bool v;
    if (!TryStrToBool(s, v)) throw EConvertError(Format("'%s' não é um valor booleano válido", s));
    return v;
}

bool StrToBoolDef(std::string_view s, bool def) {
    bool v;
    return TryStrToBool(s, v) ? v : def;
}

// ---------------------------------------------------------------------------
// Format

namespace {

// Used both for a malformed directive and for an argument whose kind does not fit the type letter;
// the message quotes the whole format string.
[[noreturn]] void RaiseInvalidFormat(std::string_view fmt) {
    throw EConvertError("Formato '" + std::string(fmt) + "' inválido ou incompatível com o argumento");
}

void AppendUnsigned(std::string& out, uint64_t value, int base, int minDigits) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value, base);
    int len = static_cast<int>(r.ptr - buf);
    // A minDigits of -1, which is how an absent precision arrives, makes the loop do nothing.
    for (int i = len; i < minDigits; ++i) out += '0';
    if (base == 16)
        for (char* p = buf; p != r.ptr; ++p) out += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    else
        out.append(buf, r.ptr);
}

}  // namespace

std::string FormatV(std::string_view fmt, const std::vector<TVarRec>& args) {
    return FormatV(fmt, args, FormatSettings());
}

namespace {

// One "%" directive: its flags, width, precision and type letter.
struct TFormatSpec {
    bool Left = false;
    // -1 stands for "not given" here and in Precision, which keeps it distinct from an explicit 0.
    int Width = -1;
    int Precision = -1;
    char Type = 0;
};

// Walks a format string and its arguments: reads the directives and hands out
// the argument each one takes.
class TFormatReader {
public:
    TFormatReader(std::string_view fmt, const std::vector<TVarRec>& args) : Fmt(fmt), Args(args) {}

    // A view and, below it, a reference, so the format and the arguments must outlive the reader.
    // FormatV uses one reader per call.
    std::string_view Fmt;
    const std::vector<TVarRec>& Args;
    // The next argument to hand out. An explicit index moves it and later directives carry on from
    // there, so "%1:s %s" takes arguments 1 and 2.
    size_t ArgIndex = 0;
    size_t Pos = 0;

    const TVarRec& NextArg() {
        // Running out of arguments raises, while surplus arguments go unnoticed.
        if (ArgIndex >= Args.size())
            throw EConvertError("Nenhum argumento para o formato '" + std::string(Fmt) + "'");
        return Args[ArgIndex++];
    }

    // A number, "*" (taken from the arguments) or nothing (-1). Either is at
    // most MaxNumber (a negative width from the arguments at least minus
    // that): a width or precision is that many characters of output.
    static constexpr int MaxNumber = 1 << 20;
    int ReadNumber() {
        const size_t n = Fmt.size();
        if (Pos < n && Fmt[Pos] == '*') {
            ++Pos;
            const TVarRec& a = NextArg();
            if (a.VType != TVarRec::vkInteger && a.VType != TVarRec::vkUnsigned) RaiseInvalidFormat(Fmt);
            // A "*" argument gets the same limit as written digits, negative values included,
            // before it is narrowed to int.
            if (a.VInteger > MaxNumber || a.VInteger < -MaxNumber) RaiseInvalidFormat(Fmt);
            return static_cast<int>(a.VInteger);
        }
        if (Pos >= n || Fmt[Pos] < '0' || Fmt[Pos] > '9') return -1;
        int v = 0;
        while (Pos < n && Fmt[Pos] >= '0' && Fmt[Pos] <= '9') {
            v = v * 10 + (Fmt[Pos] - '0');
            // Checked after each digit, so v is at most MaxNumber before it is multiplied by 10
            // and cannot overflow an int.
            if (v > MaxNumber) RaiseInvalidFormat(Fmt);
            ++Pos;
        }
        return v;
    }

    // An argument index ("2:" or "*:"), which comes first only when a ":"
    // follows it; without one nothing is read.
    void ReadArgIndex() {
        // Needs Pos to be inside the format, which FormatV checks before it calls ReadSpec.
        const size_t n = Fmt.size();
        const size_t save = Pos;
        if (Fmt[Pos] != '*') {
            const int number = ReadNumber();
            if (Pos < n && Fmt[Pos] == ':' && number >= 0) {
                ArgIndex = static_cast<size_t>(number);
                ++Pos;
            } else {
                // The number was a width after all, as in "%5d", so Pos goes back and ReadSpec
                // reads it again.
                Pos = save;
            }
        } else {
            // Reading a "*" uses up an argument, so that has to be undone as well. "%*d" with 5
            // and 42 takes the 5 here, finds no ":", steps back, and then takes 5 as the width and
            // 42 as the value.
            const size_t saveArg = ArgIndex;
            const int number = ReadNumber();
            if (Pos < n && Fmt[Pos] == ':') {
                if (number < 0) RaiseInvalidFormat(Fmt);
                ArgIndex = static_cast<size_t>(number);
                ++Pos;
            } else {
                Pos = save;
                ArgIndex = saveArg;
            }
        }
    }

    // The rest of a directive after its "%": index, "-", width, precision, type.
    TFormatSpec ReadSpec() {
        const size_t n = Fmt.size();
        TFormatSpec spec;
        ReadArgIndex();
        if (Pos < n && Fmt[Pos] == '-') {
            spec.Left = true;
            ++Pos;
        }
        spec.Width = ReadNumber();
        // A negative width from a "*" asks for left alignment. The look back at the "*" tells a
        // real -1 from the -1 that means no width was given.
        if (spec.Width < 0 && Pos > 0 && Fmt[Pos - 1] == '*') {
            spec.Left = true;
            spec.Width = -spec.Width;
        }
        if (Pos < n && Fmt[Pos] == '.') {
            ++Pos;
            spec.Precision = ReadNumber();
            // A point without a number, as in "%.f", means precision 0 and not the default.
            if (spec.Precision < 0) spec.Precision = 0;
        }
        if (Pos >= n) RaiseInvalidFormat(Fmt);
        spec.Type = static_cast<char>(std::tolower(static_cast<unsigned char>(Fmt[Pos++])));
        return spec;
    }
};

void AppendFormattedFloat(std::string& out, long double value, char type, int precision,
                          const TFormatSettings& settings) {
    // An absent precision gets its default here. For "e" and "g" it counts significant digits, for
    // the others decimals, so "%.3e" of 1.5 gives "1.50E+000" and "%.3f" gives "1.500". The
    // default branch serves "m", the one other letter the caller passes on.
    switch (type) {
        case 'e':
            FloatToText(out, value, TFloatFormat::ffExponent, precision < 0 ? 15 : precision, 3, settings);
            break;
        case 'f':
            FloatToText(out, value, TFloatFormat::ffFixed, MaxFloatPrecision, precision < 0 ? 2 : precision,
                        settings);
            break;
        case 'g':
            FloatToText(out, value, TFloatFormat::ffGeneral, precision < 0 ? 15 : precision, 3, settings);
            break;
        case 'n':
            FloatToText(out, value, TFloatFormat::ffNumber, MaxFloatPrecision, precision < 0 ? 2 : precision,
                        settings);
            break;
        default:
            FloatToText(out, value, TFloatFormat::ffCurrency, MaxFloatPrecision,
                        precision < 0 ? settings.CurrencyDecimals : precision, settings);
            break;
    }
}

// The argument as the directive's type shows it, before padding to the width.
void AppendFormattedArg(std::string& out, const TFormatSpec& spec, const TVarRec& arg,
                        const TFormatSettings& settings, std::string_view fmt) {
    const bool isInt = arg.VType == TVarRec::vkInteger || arg.VType == TVarRec::vkUnsigned;
    const int precision = spec.Precision;
    switch (spec.Type) {
        case 'd': {
            // No conversion between kinds takes place: an integer given to "%f", or a float given
            // to "%d", raises.
            if (!isInt) RaiseInvalidFormat(fmt);
            uint64_t magnitude;
            if (arg.VType == TVarRec::vkUnsigned) {
                magnitude = static_cast<uint64_t>(arg.VInteger);
            } else {
                // Written ahead of the padded digits, so "%.3d" of -5 gives "-005". The magnitude
                // is negated as unsigned, which also works for INT64_MIN.
                if (arg.VInteger < 0) out += '-';
                magnitude = arg.VInteger < 0 ? 0 - static_cast<uint64_t>(arg.VInteger)
                                             : static_cast<uint64_t>(arg.VInteger);
            }
            AppendUnsigned(out, magnitude, 10, precision);
            break;
        }
        case 'u':
            if (!isInt) RaiseInvalidFormat(fmt);
            AppendUnsigned(out, static_cast<uint64_t>(arg.VInteger), 10, precision);
            break;
        case 'x': {
            if (!isInt) RaiseInvalidFormat(fmt);
            // -1 shows as FFFFFFFF, whereas a value below INT32_MIN keeps its 16 digits.
            uint64_t v = static_cast<uint64_t>(arg.VInteger);
            // Negative 32-bit values show as 32-bit two's complement.
            if (arg.VType == TVarRec::vkInteger && arg.VInteger < 0 && arg.VInteger >= INT32_MIN)
                v = static_cast<uint32_t>(arg.VInteger);
            AppendUnsigned(out, v, 16, precision);
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm':
            if (arg.VType != TVarRec::vkExtended) RaiseInvalidFormat(fmt);
            AppendFormattedFloat(out, arg.VExtended, spec.Type, precision, settings);
            break;
        case 's': {
            if (arg.VType != TVarRec::vkString) RaiseInvalidFormat(fmt);
            size_t len = arg.VString.size();
            // Precision caps the length, counted in bytes: "%.3s" of "abcdef" writes "abc".
            if (precision >= 0 && static_cast<size_t>(precision) < len) len = precision;
            out.append(arg.VString.data(), len);
            break;
        }
        case 'p':
            if (arg.VType != TVarRec::vkPointer) RaiseInvalidFormat(fmt);
            AppendUnsigned(out, reinterpret_cast<uintptr_t>(arg.VPointer), 16, static_cast<int>(sizeof(void*) * 2));
            break;
        default:
            RaiseInvalidFormat(fmt);
    }
}

// Pads what was written from start on with spaces up to the width, on the
// left or, for a "-" directive, on the right.
void PadToWidth(std::string& out, size_t start, const TFormatSpec& spec) {
    // Width is a minimum, measured in bytes, so longer text stays whole. Left padding has to be
    // inserted at start because the argument's text is already in out.
    const size_t written = out.size() - start;
    if (spec.Width > 0 && static_cast<size_t>(spec.Width) > written) {
        const size_t pad = spec.Width - written;
        if (spec.Left)
            out.append(pad, ' ');
        else
            out.insert(start, pad, ' ');
    }
}

}  // namespace

std::string FormatV(std::string_view fmt, const std::vector<TVarRec>& args,
                    const TFormatSettings& settings) {
    std::string out;
    out.reserve(fmt.size() + 8 * args.size());
    TFormatReader reader(fmt, args);
    const size_t n = fmt.size();
    // An alias of the reader's position: when ReadSpec moves past a directive, this loop moves
    // with it.
    size_t& i = reader.Pos;
    while (i < n) {
        const size_t pct = fmt.find('%', i);
        if (pct == std::string_view::npos) {
            out.append(fmt.data() + i, n - i);
            break;
        }
        out.append(fmt.data() + i, pct - i);
        i = pct + 1;
        // A "%" as the last character begins a directive that has no type letter.
        if (i >= n) RaiseInvalidFormat(fmt);
        if (fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        const TFormatSpec spec = reader.ReadSpec();
        // Marks where the argument's text begins, so the padding ignores the literal text before
        // it. ReadSpec has to run before NextArg, since a "*" width or precision takes its
        // arguments ahead of the value.
        const size_t start = out.size();
        AppendFormattedArg(out, spec, reader.NextArg(), settings, fmt);
        PadToWidth(out, start, spec);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Case and comparison

std::string UpperCase(std::string_view s) {
    // Changes ASCII letters alone; UTF-8 bytes of accented letters pass through. AnsiUpperCase is
    // the variant that hands the text to the UTF-8 code.
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
}

std::string LowerCase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
}

std::string AnsiUpperCase(std::string_view s) { return qv_utf8::ChangeCase(s, true); }
std::string AnsiLowerCase(std::string_view s) { return qv_utf8::ChangeCase(s, false); }

int CompareStr(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII. Callers should rely on the
        // sign of the result and not on its size. If one text begins with the other, the shorter
        // comes first.
        int d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
        if (d != 0) return d;
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

int CompareText(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        // Folding goes to upper case, which affects the order: "_" sorts after the letters, where
        // folding to lower case would put it before them.
        if (ca >= 'a' && ca <= 'z') ca -= 32;
        if (cb >= 'a' && cb <= 'z') cb -= 32;
        if (ca != cb) return ca - cb;
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

bool SameText(std::string_view a, std::string_view b) {
    // Valid as a shortcut because ASCII case folding does not change lengths.
    if (a.size() != b.size()) return false;
    // Equal bytes, or the same ASCII letter in the other case.
    for (size_t i = 0; i < a.size(); ++i) {
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[i]);
        // Setting bit 0x20 joins the two cases of a letter but also pairs signs such as "@" and
        // "`". The range test limits the match to letters, so those signs stay different.
        if (ca != cb && ((ca | 0x20) != (cb | 0x20) || (ca | 0x20) < 'a' || (ca | 0x20) > 'z')) return false;
    }
    return true;
}

bool SameStr(std::string_view a, std::string_view b) { return a == b; }

int AnsiCompareStr(std::string_view a, std::string_view b) { return qv_utf8::Collate(a, b, true); }
int AnsiCompareText(std::string_view a, std::string_view b) { return qv_utf8::Collate(a, b, false); }
bool AnsiSameText(std::string_view a, std::string_view b) {
    // Over ASCII the order weighs each letter and sign on its own, case
    // aside: the texts are the same while their bytes agree in either case.
    // Past the first other byte the order decides (an ASCII start adds no
    // accent to weigh).
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    for (; i < n; ++i) {
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[i]);
        // The cheap byte comparison holds for ASCII alone. From the first other byte on, the rest
        // of both texts goes to Collate.
        if (ca >= 0x80 || cb >= 0x80) break;
        if (ca != cb && ((ca | 0x20) != (cb | 0x20) || (ca | 0x20) < 'a' || (ca | 0x20) > 'z')) return false;
    }
    // The common length was ASCII and matched, so the texts are the same if neither has more to
    // come.
    if (i == n) return a.size() == b.size();
    return qv_utf8::Collate(a.substr(i), b.substr(i), false) == 0;
}
bool AnsiSameStr(std::string_view a, std::string_view b) { return a == b; }
// A null pointer is compared as an empty text, here and in AnsiStrIComp.
int AnsiStrComp(const char* a, const char* b) { return AnsiCompareStr(a ? a : "", b ? b : ""); }
int AnsiStrIComp(const char* a, const char* b) { return AnsiCompareText(a ? a : "", b ? b : ""); }

// ---------------------------------------------------------------------------
// Strings

std::string SysErrorMessage(int code) {
    // Some codes share one text, such as EACCES with EPERM. A code without a text of its own is
    // shown by number.
    switch (code) {
        case 0: return "Operação concluída";
        case ENOENT: return "O arquivo ou a pasta não existe.";
        case EACCES:
        case EPERM: return "Permissão negada.";
        case EISDIR: return "É uma pasta.";
        case ENOTDIR: return "Uma parte do caminho não é uma pasta.";
        case EEXIST: return "O arquivo já existe.";
        case ENOSPC: return "Não há espaço no disco.";
        case EROFS: return "O sistema de arquivos é somente leitura.";
        case ENAMETOOLONG: return "O nome do arquivo é longo demais.";
        case EMFILE:
        case ENFILE: return "Arquivos abertos demais.";
        case EBUSY: return "O arquivo está em uso.";
        case EIO: return "Erro de entrada e saída.";
        case ELOOP: return "Ligações simbólicas demais no caminho.";
        case EFBIG: return "O arquivo é grande demais.";
        default: return Format("Erro do sistema %d.", code);
    }
}

std::string Trim(std::string_view s) {
    size_t i = 0, n = s.size();
    while (i < n && IsBlank(s[i])) ++i;
    while (n > i && IsBlank(s[n - 1])) --n;
    // For a text of blanks, i and n meet at the end and the result is empty.
    return std::string(s.substr(i, n - i));
}

std::string TrimLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1])) --n;
    return std::string(s.substr(0, n));
}

std::string AnsiQuotedStr(std::string_view s, char quote) {
    std::string r;
    // Room for the two outer quotes; the string grows further for each quote inside that gets
    // doubled, as when O'Brien becomes 'O''Brien'.
    r.reserve(s.size() + 2);
    r += quote;
    for (char c : s) {
        r += c;
        if (c == quote) r += quote;
    }
    r += quote;
    return r;
}

std::string QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }

std::string AnsiDequotedStr(std::string_view s, char quote) {
    if (s.size() < 2 || s.front() != quote || s.back() != quote) return std::string(s);
    std::string r;
    r.reserve(s.size());
    size_t i = 1;
    for (; i < s.size(); ++i) {
        // Two quotes in a row stand for one, and a single one ends the text. i is left on that
        // closing quote for the check after the loop.
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                r += quote;
                ++i;
                continue;
            }
            break;
        }
        r += s[i];
    }
    // A closing quote before the end leaves the text as it is.
    if (i != s.size() - 1) return std::string(s);
    return r;
}

std::string StringOfChar(char c, int count) { return count > 0 ? std::string(count, c) : std::string(); }

int Pos(std::string_view sub, std::string_view s) {
    // find would report an empty pattern at the very start; here it counts as not found. Positions
    // are 1-based bytes, with 0 for no match.
    if (sub.empty()) return 0;
    size_t p = s.find(sub);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int PosEx(std::string_view sub, std::string_view s, int offset) {
    if (sub.empty() || offset < 1 || static_cast<size_t>(offset) > s.size()) return 0;
    // offset is the 1-based place to start from, but the result still counts from the beginning of
    // s: looking for "a" in "banana" from 3 gives 4.
    size_t p = s.find(sub, offset - 1);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// Searching bytes is enough for valid UTF-8, because the encoding of one character does not start
// in the middle of another. The result is a byte position.
int AnsiPos(std::string_view sub, std::string_view s) { return Pos(sub, s); }

std::string Copy(std::string_view s, int index, int count) {
    // An index below 1 moves to the start without shortening count, so Copy("abc", 0, 2) gives
    // "ab". A count past the end is cut by substr.
    if (index < 1) index = 1;
    if (count <= 0 || static_cast<size_t>(index) > s.size()) return {};
    return std::string(s.substr(index - 1, count));
}

void Delete(std::string& s, int index, int count) {
    // Unlike Copy, an index below 1 leaves the text untouched instead of being moved to 1.
    if (index < 1 || count <= 0 || static_cast<size_t>(index) > s.size()) return;
    s.erase(index - 1, count);
}

void Insert(std::string_view source, std::string& s, int index) {
    if (index < 1) index = 1;
    // Positions past the end append and positions below 1 prepend, so the call to insert stays
    // within its range.
    if (static_cast<size_t>(index) > s.size()) index = static_cast<int>(s.size()) + 1;
    s.insert(index - 1, source);
}

int LastDelimiter(std::string_view delimiters, std::string_view s) {
    size_t p = s.find_last_of(delimiters);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

std::string StringReplace(std::string_view s, std::string_view oldPattern,
                          std::string_view newPattern, int flags) {
    // An empty pattern would match without moving from forward, and the loop below would not end.
    if (oldPattern.empty()) return std::string(s);
    // Upper-casing keeps byte lengths, so positions found in the folded text
    // are positions in s.
    std::string foldedText, foldedPattern;
    // The search runs over text, while the pieces are copied from s, which keeps the original case
    // of whatever is not replaced. The folded strings are declared outside the if because these
    // views point into them.
    std::string_view text = s, pattern = oldPattern;
    if (flags & rfIgnoreCase) {
        foldedText = AnsiUpperCase(s);
        foldedPattern = AnsiUpperCase(oldPattern);
        text = foldedText;
        pattern = foldedPattern;
    }
    std::string r;
    r.reserve(s.size());
    size_t from = 0;
    while (true) {
        size_t p = text.find(pattern, from);
        if (p == std::string_view::npos) break;
        r.append(s.data() + from, p - from);
        r.append(newPattern);
        // Continues behind the match in the source, so the replacement is not searched again and
        // replacing "a" by "aa" comes to an end.
        from = p + pattern.size();
        if (!(flags & rfReplaceAll)) break;
    }
    r.append(s.data() + from, s.size() - from);
    return r;
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string r;
    r.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        // Decode moves i past the character it read, which is what advances this loop.
        char32_t cp = qv_utf8::Decode(s, i);
        if (cp >= 0x10000) {
            // Splits the 20 bits left after the subtraction into two halves. U+1F600 becomes
            // 0xF600, whose upper part 0x3D gives D83D and lower part 0x200 gives DE00.
            cp -= 0x10000;
            r += static_cast<char16_t>(0xD800 + (cp >> 10));
            r += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            r += static_cast<char16_t>(cp);
        }
    }
    return r;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Reverses the split for a valid pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra step of i skips the second half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;   // a lone surrogate
        }
        qv_utf8::Encode(r, cp);
    }
    return r;
}

// ---------------------------------------------------------------------------
// Files and folders

namespace {
// The path functions accept both delimiters when reading a path; when one has to be added, it is
// "/".
inline bool IsPathDelimiter(char c) { return c == '/' || c == '\\'; }

size_t LastPathDelimiter(const std::string& path) {
    size_t p = path.find_last_of("/\\");
    return p;
}
}  // namespace

bool FileExists(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a link to a missing target counts as absent. Everything that
    // is not a folder counts as a file, devices and pipes included.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) { return !path.empty() && ::unlink(path.c_str()) == 0; }

bool ForceDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // The return value is of no use for success, as it is false when the folders already existed.
    // The check that follows judges by what is there, so an existing folder counts as success.
    std::filesystem::create_directories(path, ec);
    return DirectoryExists(path);
}

std::string ExtractFilePath(const std::string& path) {
    // Keeps the delimiter, unlike ExtractFileDir: "/a/b.txt" gives "/a/" here and "/a" there.
    size_t p = LastPathDelimiter(path);
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileDir(const std::string& path) {
    size_t p = LastPathDelimiter(path);
    if (p == std::string::npos) return {};
    // The root keeps its delimiter.
    return p == 0 ? path.substr(0, 1) : path.substr(0, p);
}

std::string ExtractFileName(const std::string& path) {
    size_t p = LastPathDelimiter(path);
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractFileExt(const std::string& path) {
    // One search for dots and delimiters together keeps a dot in a folder name from counting: in
    // "/a.b/c" the last hit is the "/", so there is no extension. "x.tar.gz" gives ".gz", and a
    // name like ".profile" is taken whole as the extension.
    size_t p = path.find_last_of("./\\");
    if (p == std::string::npos || path[p] != '.') return {};
    return path.substr(p);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    size_t p = path.find_last_of("./\\");
    // ext has to bring its own dot. A path without an extension has it appended, and an empty ext
    // removes the old one.
    if (p == std::string::npos || path[p] != '.') return path + ext;
    return path.substr(0, p) + ext;
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    // A path ending in either delimiter is returned as it is. An empty path becomes "/".
    if (!path.empty() && IsPathDelimiter(path.back())) return path;
    return path + '/';
}

std::string ExcludeTrailingPathDelimiter(const std::string& path) {
    // Takes off a single delimiter, so "a//" becomes "a/" and "/" becomes empty.
    if (!path.empty() && IsPathDelimiter(path.back())) return path.substr(0, path.size() - 1);
    return path;
}

std::string GetCurrentDir() {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    // Failure, for instance when the current folder has been removed, shows as an empty text and
    // raises nothing.
    return ec ? std::string() : p.string();
}

std::string GetEnvironmentVariable(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    // A variable that is not set cannot be told from one set to an empty value.
    return v ? std::string(v) : std::string();
}

// ---------------------------------------------------------------------------
// Misc

void Sleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {
// Taken while this file's statics are initialised. The steady clock makes later differences immune
// to changes of the system time.
const auto ProcessStart = std::chrono::steady_clock::now();
}

uint32_t GetTickCount() {
    auto elapsed = std::chrono::steady_clock::now() - ProcessStart;
    // The cast keeps the low 32 bits, so the count starts again from 0 after about 49.7 days.
    // Subtracting two readings as uint32_t still gives the right interval across one such wrap.
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}
