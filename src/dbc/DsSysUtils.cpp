/*
 * Converts between the text forms a database server uses and native values: floats, money, dates,
 * times, durations, byte strings, escaped strings, string lists and version numbers. Readers of
 * numbers and dates try a cheap strict shape first and turn to the general runtime conversion only
 * when it does not match. In the other direction doubles are first searched for a short decimal
 * and only then handed to the general formatter. Bad input is mostly reported by a false result, a
 * default or a zero date. The functions keep no state between calls; the month memo of the date
 * reader belongs to its caller. A small quicksort for pointer lists closes the unit.
 */
#include "dbc/DsSysUtils.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

#include "dbc/DsMatchPattern.h"
#include "dbc/DsMessages.h"
#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A 1-based field of Str read as an integer; 0 for bad text.
int FieldOf(std::string_view str, int index, int count) {
    return StrToIntDef(Copy(str, index, count), 0);
}

// Joins a date and a time of day: the time is added to a date on or after
// 1899-12-30 and subtracted from an earlier (negative) one, so that the
// fraction stays the time of day.
TDateTime CombineDateAndTime(TDateTime date, TDateTime time) {
    // Example: 6:00 is 0.25, so on day -1 the result is -1 - 0.25 = -1.25. Adding would give
    // -0.75, whose fraction reads as 18:00.
    return date >= 0 ? date + time : date - time;
}

}  // namespace

// Delimiters is a set of single characters, not a substring. The result is a 1-based position, so
// that 0 can mean "none found".
int FindFirstDelimiter(std::string_view Delimiters, std::string_view Str) {
    const auto pos = Str.find_first_of(Delimiters);
    return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
}

int FindLastDelimiter(std::string_view Delimiters, std::string_view Str) {
    const auto pos = Str.find_last_of(Delimiters);
    return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
}

// The length is tested first because memcmp must not be given null pointers, even for zero bytes;
// two empty buffers are therefore equal whatever their addresses.
bool MemEqual(const void* A, const void* B, std::size_t Length) {
    return Length == 0 || std::memcmp(A, B, Length) == 0;
}

// substr clips at the end of Str, so a shorter Str simply compares unequal. An empty SubStr
// matches every Str, unlike in EndsWith.
bool StartsWith(std::string_view Str, std::string_view SubStr) {
    return Str.substr(0, SubStr.size()) == SubStr;
}

bool EndsWith(std::string_view Str, std::string_view SubStr) {
    // An empty suffix counts as no match. The size test also keeps the unsigned subtraction below
    // from wrapping.
    if (SubStr.empty() || Str.size() < SubStr.size()) return false;
    return Str.substr(Str.size() - SubStr.size()) == SubStr;
}

namespace {

// A plain decimal "[-]digits[.digits]" of at most 19 digits, read as the
// quotient of two integers that the extended type holds exactly: the one
// rounding of the division gives what the general reading gives.
bool PlainDecimal(std::string_view Str, long double& Value) {
    // Indexed by the number of digits after the point, which the digit limit below keeps at 19 or
    // less, the last entry of the table.
    static const long double powers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                         1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};
    size_t i = 0;
    const bool negative = !Str.empty() && Str[0] == '-';
    if (negative) ++i;
    uint64_t mantissa = 0;
    // fraction is -1 until the point is seen and then counts the digits after it, so it also
    // serves to reject a second point.
    int digits = 0, fraction = -1;
    for (; i < Str.size(); ++i) {
        const char c = Str[i];
        if (c >= '0' && c <= '9') {
            // Nineteen digits stay below 10^19 and so below 2^64: the mantissa cannot wrap.
            // Leading zeros count towards the limit too.
            if (++digits > 19) return false;
            mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
            if (fraction >= 0) ++fraction;
        } else if (c == '.' && fraction < 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    // Turns away "", "-" and ".", which pass the loop without a digit. "5." and ".5" are accepted.
    if (digits == 0) return false;
    // "-12.50" arrives here as mantissa 1250 with fraction 2: 1250 / 100 = 12.5, negated on the
    // next line. Without a point the divisor is 1.
    const long double value =
        static_cast<long double>(mantissa) / powers[fraction < 0 ? 0 : fraction];
    Value = negative ? -value : value;
    return true;
}

}  // namespace

namespace {

// The texts a server gives for a float or numeric beyond the finite.
bool NonFiniteFloat(std::string_view Str, long double& Value) {
    // The spelling is matched exactly, case included, and a signed NaN is not recognised.
    if (Str == "NaN") {
        Value = std::numeric_limits<long double>::quiet_NaN();
        return true;
    }
    const bool negative = !Str.empty() && Str.front() == '-';
    if (Str.substr(negative ? 1 : 0) != "Infinity") return false;
    Value = negative ? -std::numeric_limits<long double>::infinity()
                     : std::numeric_limits<long double>::infinity();
    return true;
}

// A number of any length in the plain shape "[-]digits[.digits][e[sign]digits]".
bool LongDecimal(std::string_view Str, long double& Value) {
    const size_t first = !Str.empty() && Str.front() == '-' ? 1 : 0;
    // from_chars also understands words such as "inf" and "nan"; requiring a digit or a point at
    // the start keeps them out.
    if (first >= Str.size() || (!IsDigit(Str[first]) && Str[first] != '.')) return false;
    const char* end = Str.data() + Str.size();
    const std::from_chars_result read = std::from_chars(Str.data(), end, Value);
    // The whole text must be consumed, so "12abc" fails, and so does a number outside the range of
    // the type, for which from_chars reports an error.
    return read.ec == std::errc() && read.ptr == end;
}

// A money amount as a server shows it, read as a plain decimal.
bool MoneyAmount(std::string_view Str, long double& Value) {
    std::string number;
    // An amount with more than 19 digits is refused by PlainDecimal and goes to the general
    // conversion.
    return MoneyPlainText(Str, number) &&
           (PlainDecimal(number, Value) || TryStrToFloat(number, Value, TFormatSettings::Invariant()));
}

}  // namespace

// Strips the dollar sign and all commas: "-$1,234.50" becomes "-1234.50". What remains is not
// checked to be a number; MoneyAmount leaves that to the parsers. Without the "$" or "-$" prefix
// the result is false and Plain is left untouched.
bool MoneyPlainText(std::string_view Str, std::string& Plain) {
    const bool negative = StartsWith(Str, "-$");
    if (!negative && !StartsWith(Str, "$")) return false;
    Plain = negative ? "-" : "";
    for (const char c : Str.substr(negative ? 2 : 1))
        if (c != ',') Plain += c;
    return true;
}

// Tries the readings from the cheapest and most common to the rarest; the first that accepts the
// whole text wins, and Default is returned when none does.
long double SqlStrToFloatDef(std::string_view Str, long double Default) {
    long double plain = 0;
    if (PlainDecimal(Str, plain) || MoneyAmount(Str, plain)) return plain;
    long double value = 0;
    if (TryStrToFloat(Str, value, TFormatSettings::Invariant())) return value;
    return NonFiniteFloat(Str, value) || LongDecimal(Str, value) ? value : Default;
}

// Goes straight to the general conversion: the money, "Infinity" and long-decimal readings of
// SqlStrToFloatDef are not tried here.
long double SqlStrToFloat(std::string_view Str) {
    return StrToFloat(Str, TFormatSettings::Invariant());
}

std::string FloatToSqlStr(long double Value) {
    return FloatToStr(Value, TFormatSettings::Invariant());
}

namespace {

// Plain decimals where they are short, so that a server reads an exact
// number (an integer beyond 2^53 keeps every digit).
std::chars_format ExactFormat(long double Magnitude) {
    // Expects a magnitude, not a signed value. 1e20 is written out as 1 and twenty zeros, while
    // 1e21 becomes "1e+21" and 0.00001 becomes "1e-05". Zero is named separately because it lies
    // below the lower bound.
    return Magnitude == 0 || (Magnitude >= 1e-4L && Magnitude < 1e21L) ? std::chars_format::fixed
                                                                         : std::chars_format::general;
}

}  // namespace

std::string FloatToExactSqlStr(long double Value) {
    if (!std::isfinite(Value)) return FloatToSqlStr(Value);
    // The shortest text that reads back as the same value: as a double when
    // the value is one, else with the digits the extended type needs.
    const double asDouble = static_cast<double>(Value);
    char buffer[ExactDoubleRoom];
    // 0.5 survives the round trip through double and takes this path; 0.1L does not, as its
    // extended digits are lost in a double.
    if (static_cast<long double>(asDouble) == Value)
        return std::string(buffer, FiniteDoubleToExactSqlChars(asDouble, buffer));
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, Value, ExactFormat(std::fabs(Value)));
    return std::string(buffer, written.ptr);
}

// Reports whether the text has the shape "0000-00-00", not whether the date exists: 2024-02-30
// returns true with Days = 0. On false Days is left unchanged. Memo may be null; when given, it
// lets later dates of the same month skip the calendar computation.
bool dbc_dates::ReadSqlDate(std::string_view Str, TDateTime& Days, TDsMonthMemo* Memo) {
    static constexpr TDigitPattern CenturyYearMonth = DigitPattern("0000-00-");
    static constexpr TDigitPattern YearMonthDay = DigitPattern("00-00-00");
    uint64_t head, date;
    // The two reads take the text's first ten characters.
    if (Str.size() < 10 || !ReadDigitPairs(Str.data(), CenturyYearMonth, head) ||
        !ReadDigitPairs(Str.data() + 2, YearMonthDay, date))
        return false;
    // The two reads overlap. For "2024-03-15" head covers "2024-03-" and date covers "24-03-15",
    // so the year is 20 * 100 + 24, the month is the pair at 3 and the day the pair at 6.
    const int year = PairAt(head, 0) * 100 + PairAt(date, 0), month = PairAt(date, 3), day = PairAt(date, 6);
    const int32_t yearMonth = year * 100 + month;
    TDateTime days = 0;
    if (year == 0 || month == 0 || day == 0) {
        days = 0;
    } else if (Memo && Memo->YearMonth == yearMonth) {
        // The length check replaces the validation that TryEncodeDate would do: with April
        // remembered, day 31 gives 0.
        days = day <= Memo->Length ? Memo->DayZero + day : 0;
    } else if (!TryEncodeDate(year, month, day, days)) {
        days = 0;
    } else if (Memo) {
        // A valid date: its month is one.
        Memo->YearMonth = yearMonth;
        // The day number of the day before the first. 2024-03-15 is day 45366, so DayZero is
        // 45351, and a later 2024-03-20 is found as 45351 + 20 = 45371.
        Memo->DayZero = static_cast<int32_t>(days) - day;
        Memo->Length = qv_dates::MonthDays[IsLeapYear(year)][month - 1];
        std::memcpy(&Memo->MonthText, Str.data(), sizeof Memo->MonthText);
    }
    // The day fields are stored only for a real date, so a bad one leaves the previous entry
    // whole. Day 0 itself, 1899-12-30, cannot be told from a bad date here and is not remembered.
    if (Memo && days != 0) {
        Memo->Day = static_cast<int32_t>(days);
        std::memcpy(&Memo->DayText, Str.data(), sizeof Memo->DayText);
        std::memcpy(&Memo->DayTextEnd, Str.data() + 8, sizeof Memo->DayTextEnd);
    }
    Days = days;
    return true;
}

// Finds the fewest decimals for which Value is a whole number over a power of ten. 12.5 fails at 0
// decimals and gives Scaled = 125, Decimals = 1 at the next. The sign is dropped, so callers must
// take it from Value. False means that no short form was found, not that the value is invalid.
bool ShortDoubleDigits(double Value, uint64_t& Scaled, int& Decimals) {
    // Most amounts are found by scaling: below 2^40 after scaling, a whole
    // number that divides back to the value is the only one of that many
    // decimals that does, and the first such count of decimals gives the
    // shortest text, the one the general search finds.
    const double magnitude = std::fabs(Value);
    // Written as a negated condition so that NaN, for which both comparisons are false, is
    // rejected too. Zero and infinity also leave here.
    if (!(magnitude >= 1e-3 && magnitude < 0x1p40)) return false;
    double scale = 1;
    for (int decimals = 0; magnitude * scale < 0x1p40; ++decimals, scale *= 10) {
        // Rounded to a whole number as nearbyint rounds it (below 2^52 the
        // sum's last place is the unit), without a library call.
        const double product = magnitude * scale;
        // Adding 2^52 pushes the fraction out of the significand, and subtracting it leaves the
        // rounded number. This relies on strict evaluation order: a compiler allowed to
        // reassociate floating-point sums would cancel the two constants.
        const double scaled = (product + 0x1p52) - 0x1p52;
        // A count of decimals that fits lies within a few units in the last
        // place of its product: the division (slow) only for one that may.
        if (std::fabs(product - scaled) > product * 0x1p-48 || scaled / scale != magnitude) continue;
        Scaled = static_cast<uint64_t>(scaled);
        Decimals = decimals;
        return true;
    }
    return false;
}

bool ScaledDoubleDigits(double Value, int Scale, uint64_t& Scaled, int& Decimals) {
    // The count of decimals without the trailing zeros of the digits at
    // Scale is the first that ShortDoubleDigits finds.
    if (uint64_t digits = 0; DigitsAtScale(Value, Scale, digits)) {
        // Digits 125000 at Scale 4 shrink to 125 with 1 decimal. Stopping at 0 decimals keeps the
        // zeros of whole numbers: 120000 at Scale 2 ends as 1200, not 12.
        int decimals = Scale;
        for (; decimals > 0 && digits % 10 == 0; --decimals) digits /= 10;
        Scaled = digits;
        Decimals = decimals;
        return true;
    }
    return ShortDoubleDigits(Value, Scaled, Decimals);
}

// Writes the text without a terminating zero and returns its length. Buffer must have room for
// ExactDoubleRoom characters, the bound given to the general formatter below.
size_t FiniteDoubleToExactSqlChars(double Value, char* Buffer) {
    uint64_t scaled = 0;
    int decimals = 0;
    if (ShortDoubleDigits(Value, scaled, decimals)) {
        const size_t count = static_cast<size_t>(decimals);
        char digits[24];
        // The digits start at offset 8 to leave room in front for leading zeros. At most three are
        // needed, because ShortDoubleDigits accepts nothing below 0.001.
        char* end = std::to_chars(digits + 8, digits + sizeof digits, scaled).ptr;
        char* first = digits + 8;
        while (static_cast<size_t>(end - first) <= count) *--first = '0';
        // The zeros just added guarantee a digit before the point: 0.05 comes as 5 with 2
        // decimals, is padded to "005" and is written as "0", "." and "05".
        char* out = Buffer;
        if (Value < 0) *out++ = '-';
        out = std::copy(first, end - count, out);
        if (count > 0) {
            *out++ = '.';
            out = std::copy(end - count, end, out);
        }
        return static_cast<size_t>(out - Buffer);
    }
    // Reached by zero, by very small or large magnitudes and by values without a short decimal,
    // such as 1/3.
    const std::to_chars_result written = std::to_chars(
        Buffer, Buffer + ExactDoubleRoom, Value, ExactFormat(std::fabs(static_cast<long double>(Value))));
    return static_cast<size_t>(written.ptr - Buffer);
}

// Passes no format settings, unlike the Sql functions above, which ask for the invariant ones.
long double StrToFloatDefault(std::string_view Str, long double Default) {
    return StrToFloatDef(Str, Default);
}

std::string BufferToStr(const char* Buffer, int Length) {
    // A null buffer or a negative length gives an empty string. Otherwise exactly Length bytes are
    // taken, zero bytes included.
    if (Buffer == nullptr || Length <= 0) return std::string();
    return std::string(Buffer, static_cast<std::size_t>(Length));
}

std::string BytesToHex(std::string_view Bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * Bytes.size());
    // The element type must be unsigned: as a signed char, a byte from 0x80 up would give a
    // negative table index.
    for (const unsigned char c : Bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Besides the listed words, compared without regard to case, any text that reads as a non-zero
// integer is true. Text that is neither, such as "no" or "", falls to the default 0 and is false.
bool TextToBoolean(std::string_view Str) {
    for (const std::string_view word : {"Y", "YES", "T", "TRUE"})
        if (SameText(Str, word)) return true;
    return StrToInt64Def(Str, 0) != 0;
}

std::string BooleanToText(bool Value) {
    return Value ? "True" : "False";
}

// Only 1 counts as true; 2 or 255 gives "False".
std::string BoolToString(uint8_t Value) {
    return Value == 1 ? "True" : "False";
}

// Two or more colons mark an IPv6 address, which needs brackets before a port can follow: "::1"
// becomes "[::1]". A name with one colon, as in "host:5432", and an already bracketed host are
// returned unchanged.
std::string BracketedHost(const std::string& Host) {
    if (Host.starts_with('[') || std::count(Host.begin(), Host.end(), ':') < 2) return Host;
    return "[" + Host + "]";
}

// Accepts dotted IPv4 only: four parts of one to three digits, each up to 255.
bool IsIpAddress(std::string_view Str) {
    if (!IsMatch("*.*.*.*", Str)) return false;
    int dots = 0;
    for (char c : Str) {
        if (c == '.')
            ++dots;
        else if (!IsDigit(c))
            return false;
    }
    if (dots != 3) return false;
    std::size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        std::size_t end = Str.find('.', start);
        // The last part has no dot after it and runs to the end of the text.
        if (end == std::string_view::npos) end = Str.size();
        const std::string_view digits = Str.substr(start, end - start);
        if (digits.empty() || digits.size() > 3) return false;
        // The default of 256 makes a part that cannot be read fail the same test as one that is
        // too large.
        if (StrToIntDef(digits, 256) >= 256) return false;
        start = end + 1;
    }
    return true;
}

// Each character of Delimiters separates on its own, and empty pieces are dropped: "a,,b;" split
// at ",;" adds "a" and "b". Existing items of List are kept.
void AppendSplitString(TStrings& List, std::string_view Str, std::string_view Delimiters) {
    std::size_t start = 0;
    while (start <= Str.size()) {
        std::size_t end = Str.find_first_of(Delimiters, start);
        if (end == std::string_view::npos) end = Str.size();
        if (end > start) List.Add(std::string(Str.substr(start, end - start)));
        // After the last piece start becomes Str.size() + 1, which ends the loop.
        start = end + 1;
    }
}

std::unique_ptr<TStringList> SplitString(std::string_view Str, std::string_view Delimiters) {
    auto list = std::make_unique<TStringList>();
    AppendSplitString(*list, Str, Delimiters);
    return list;
}

void SplitStringInto(TStrings& List, std::string_view Str, std::string_view Delimiters) {
    List.Clear();
    AppendSplitString(List, Str, Delimiters);
}

// Here Delimiter is matched as a whole, and empty pieces between delimiters are kept, unlike in
// AppendSplitString: "a||b|" split at "|" adds "a", "" and "b". Only an empty piece at the very
// end is dropped.
void AppendSplitStringBySubstring(TStrings& List, std::string_view Str,
                                  std::string_view Delimiter) {
    // An empty delimiter would be found at position 0 for ever without consuming anything; it is
    // skipped, and Str is added as one piece.
    if (!Delimiter.empty()) {
        for (auto pos = Str.find(Delimiter); pos != std::string_view::npos;
             pos = Str.find(Delimiter)) {
            List.Add(std::string(Str.substr(0, pos)));
            Str.remove_prefix(pos + Delimiter.size());
        }
    }
    if (!Str.empty()) List.Add(std::string(Str));
}

void SplitStringBySubstringInto(TStrings& List, std::string_view Str,
                                std::string_view Delimiter) {
    List.Clear();
    AppendSplitStringBySubstring(List, Str, Delimiter);
}

std::string JoinStrings(const TStrings& List, std::string_view Delimiter) {
    const int count = List.GetCount();
    // Leaving early also keeps count - 1 from turning negative in the length computed below.
    if (count == 0) return std::string();
    std::size_t length = Delimiter.size() * static_cast<std::size_t>(count - 1);
    for (int i = 0; i < count; ++i) length += List.Get(i).size();
    std::string result;
    result.reserve(length);
    for (int i = 0; i < count; ++i) {
        if (i > 0) result += Delimiter;
        result += List.Get(i);
    }
    return result;
}

std::string BytesToStr(const TByteDynArray& Value) {
    return std::string(Value.begin(), Value.end());
}

TByteDynArray StrToBytes(std::string_view Value) {
    return TByteDynArray(Value.begin(), Value.end());
}

Variant BytesToVariant(const TByteDynArray& Value) {
    return Variant::FromBytes(Value);
}

TByteDynArray VariantToBytes(const Variant& Value) {
    // Only a one-dimensional array of bytes is accepted; any other variant, Null included, raises
    // the exception.
    if (!Value.IsArray() || Value.BaseType() != varByte || VarArrayDimCount(Value) != 1)
        throw Exception(SInvalidVarByteArray);
    return Value.ToBytes();
}

std::u16string VarToWideString(const Variant& Value) {
    return VarToWideStringDef(Value, std::u16string());
}

std::u16string VarToWideStringDef(const Variant& Value, const std::u16string& Default) {
    // Default replaces Null only; an empty string in the variant is returned as it is.
    return Value.IsNull() ? Default : Value.ToWideString();
}

bool IsStringVariant(const Variant& Value) {
    const TVarType type = Value.BaseType();
    return type == varOleStr || type == varString;
}

std::string DequoteString(std::string_view Str, char Quote) {
    std::string result = AnsiDequotedStr(Str, Quote);
    return result.empty() ? std::string(Str) : result;
}

namespace {

// The microseconds of a time of a duration, "[-|+]h:mm:ss[.f]" (up to nine
// digits of hours, up to six places of a second); false for any other text.
bool TimeOfDurationOf(std::string_view Text, int64_t& Micros) {
    const bool negative = !Text.empty() && Text[0] == '-';
    if (negative || (!Text.empty() && Text[0] == '+')) Text.remove_prefix(1);
    // Reads Count digits at From and fails on a short text or a non-digit. The callers pass at
    // most nine digits, so Value cannot overflow.
    const auto digits = [&](size_t From, size_t Count, int64_t& Value) {
        if (From + Count > Text.size()) return false;
        Value = 0;
        for (size_t i = From; i < From + Count; ++i) {
            if (Text[i] < '0' || Text[i] > '9') return false;
            Value = Value * 10 + (Text[i] - '0');
        }
        return true;
    };
    const size_t colon = Text.find(':');
    int64_t hours = 0, minutes = 0, seconds = 0, fraction = 0;
    // The order of the tests matters: the length is verified before the second colon is looked up
    // at colon + 3.
    if (colon == std::string_view::npos || colon == 0 || colon > 9 || !digits(0, colon, hours) ||
        Text.size() < colon + 6 || Text[colon + 3] != ':' || !digits(colon + 1, 2, minutes) ||
        !digits(colon + 4, 2, seconds))
        return false;
    size_t end = colon + 6;
    if (end < Text.size()) {
        const size_t places = Text.size() - end - 1;
        if (Text[end] != '.' || places < 1 || places > 6 || !digits(end + 1, places, fraction)) return false;
        // Scales the fraction to microseconds: ".5" has one place, so 5 is multiplied by ten five
        // times to give 500000.
        for (size_t i = places; i < 6; ++i) fraction *= 10;
    }
    // Nine digits of hours come to about 3.6e18 microseconds, still within int64_t. The sign is
    // applied last, so it covers the fraction as well.
    Micros = ((hours * 60 + minutes) * 60 + seconds) * 1000000 + fraction;
    if (negative) Micros = -Micros;
    return true;
}

}  // namespace

// Packs a time with its zone into one integer that sorts by instant first and by zone second. Key
// is written only on success.
bool TimeWithZoneOf(std::string_view Text, int64_t& Key) {
    constexpr int64_t MicrosPerSecond = 1000000;
    // The zone follows the time: its sign is the first after the time's.
    const size_t sign = Text.find_first_of("+-", 1);
    // An empty text finds no sign and leaves by the first test, before Text[0] is read.
    if (sign == std::string_view::npos || Text[0] == '+' || Text[0] == '-') return false;
    int64_t time = 0;
    // 24:00:00 itself is still accepted as a time.
    if (!TimeOfDurationOf(Text.substr(0, sign), time) || time > int64_t{24} * 3600 * MicrosPerSecond) return false;
    // "hh", "hh:mm" or "hh:mm:ss", up to 15:59:59 as the server keeps it.
    const std::string_view zone = Text.substr(sign + 1);
    int32_t parts[3] = {0, 0, 0};
    size_t part = 0, at = 0;
    while (true) {
        // Refuses a fourth part, and also a trailing colon, after which no two digits remain.
        if (part == 3 || at + 2 > zone.size() || zone[at] < '0' || zone[at] > '9' || zone[at + 1] < '0' ||
            zone[at + 1] > '9')
            return false;
        parts[part++] = (zone[at] - '0') * 10 + (zone[at + 1] - '0');
        at += 2;
        if (at == zone.size()) break;
        if (zone[at] != ':') return false;
        ++at;
    }
    // The limit of 15 hours keeps |west| at 57599 or less, which the packing below depends on.
    if (parts[0] > 15 || parts[1] > 59 || parts[2] > 59) return false;
    // Seconds west of UTC, as the server keeps the zone.
    const int64_t west = (Text[sign] == '+' ? -1 : 1) * (int64_t{parts[0]} * 3600 + parts[1] * 60 + parts[2]);
    // The instant first; the zone (|west| < 2^16) breaks ties.
    Key = (time + west * MicrosPerSecond) * (int64_t{1} << 17) + (west + (int64_t{1} << 16));
    return true;
}

// Both texts must be of the same kind, since the keys of durations and of zoned times are on
// different scales. On false the keys may hold leftovers of a failed attempt and must not be used.
bool OrderKeysOf(std::string_view A, std::string_view B, int64_t& KeyA, int64_t& KeyB) {
    if (DurationOf(A, KeyA) && DurationOf(B, KeyB)) return true;
    return TimeWithZoneOf(A, KeyA) && TimeWithZoneOf(B, KeyB);
}

// Sums the words from left to right: "1 mon -3 days 04:05:06" is 30 - 3 = 27 days plus 14706
// seconds, or 2347506000000 microseconds. Each count carries its own sign.
bool DurationOf(std::string_view Text, int64_t& Micros) {
    constexpr int64_t MicrosPerDay = int64_t{86400} * 1000000;
    // Nine digits of years exceed int64_t, yet a later negative part may bring the sum back into
    // range. So the sum is kept in 128 bits and checked once at the end.
    __int128 total = 0;
    bool any = false;
    while (!Text.empty()) {
        const size_t blank = Text.find(' ');
        const std::string_view word = Text.substr(0, blank);
        if (word.find(':') != std::string_view::npos) {
            // The time comes last.
            int64_t time = 0;
            if (blank != std::string_view::npos || !TimeOfDurationOf(word, time)) return false;
            total += time;
            any = true;
            break;
        }
        // A count and its unit: "-3 days".
        if (blank == std::string_view::npos) return false;
        const std::string_view rest = Text.substr(blank + 1);
        const size_t unitEnd = rest.find(' ');
        const std::string_view unit = rest.substr(0, unitEnd);
        std::string_view number = word;
        const bool negative = !number.empty() && number[0] == '-';
        if (negative || (!number.empty() && number[0] == '+')) number.remove_prefix(1);
        if (number.empty() || number.size() > 9) return false;
        int64_t count = 0;
        for (const char c : number) {
            if (c < '0' || c > '9') return false;
            count = count * 10 + (c - '0');
        }
        if (negative) count = -count;
        // As the server compares them: a month of 30 days, a year of 12
        // months.
        if (unit == "day" || unit == "days")
            total += static_cast<__int128>(count) * MicrosPerDay;
        else if (unit == "mon" || unit == "mons")
            total += static_cast<__int128>(count) * 30 * MicrosPerDay;
        else if (unit == "year" || unit == "years")
            total += static_cast<__int128>(count) * 360 * MicrosPerDay;
        else
            return false;
        any = true;
        if (unitEnd == std::string_view::npos) break;
        Text = rest.substr(unitEnd + 1);
    }
    // any tells an empty text, which is no duration, from one that adds up to zero.
    if (!any || total > INT64_MAX || total < INT64_MIN) return false;
    Micros = static_cast<int64_t>(total);
    return true;
}

TDateTime AnsiSqlDateToDateTime(std::string_view Str) {
    TDateTime result = 0;
    // The strict reader settles the plain shapes; the code below takes texts it refuses and reads
    // fields by position without checking the separators.
    if (TryReadPlainSqlDateTime(Str, result)) return result;
    std::string rest(Str);
    // "hh:nn:ss[.f...]" alone is a time of day, not a date.
    const bool timeOnly = rest.size() > 2 && rest[2] == ':';
    if (rest.size() > 9 && !timeOnly) {
        const int year = FieldOf(rest, 1, 4);
        const int month = FieldOf(rest, 6, 2);
        const int day = FieldOf(rest, 9, 2);
        TDateTime date = 0;
        // An impossible or zero date leaves the result at 0, and the time after it is still read.
        if (year != 0 && month != 0 && day != 0 && TryEncodeDate(year, month, day, date))
            result = date;
        // Skips ten characters of date and one separator, whichever it is, so that the time fields
        // start at position 1 in either case.
        rest = rest.size() > 11 ? rest.substr(11) : std::string();
    }
    if (rest.size() > 7) {
        // Fractions of a second are kept to the millisecond.
        int msec = 0;
        if (rest.size() > 9 && rest[8] == '.') {
            double fraction = 0, scale = 0.1;
            // Stops at the first non-digit, so anything after the fraction, such as a zone, is
            // ignored.
            for (size_t i = 9; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
                fraction += (rest[i] - '0') * scale;
                scale /= 10;
            }
            // ".9996" rounds to 1000, which is no valid millisecond; it is held at 999 instead of
            // carrying into the next second.
            msec = std::min(999, static_cast<int>(fraction * 1000 + 0.5));
        }
        TDateTime time = 0;
        // An invalid time leaves the date alone. For "2024-03-15 06:00:00" the result is 45366 +
        // 0.25.
        if (TryEncodeTime(FieldOf(rest, 1, 2), FieldOf(rest, 4, 2), FieldOf(rest, 7, 2), msec, time))
            result = CombineDateAndTime(result, time);
    } else if (rest.size() == 5 && rest[2] == ':') {
        // "hh:nn", a time without seconds (SQLite keeps such texts): the
        // hour and minute it names, not midnight.
        TDateTime time = 0;
        if (TryEncodeTime(FieldOf(rest, 1, 2), FieldOf(rest, 4, 2), 0, 0, time))
            result = CombineDateAndTime(result, time);
    }
    return result;
}

bool TryTextToDateTime(std::string_view Str, TDateTime& Value) {
    Value = AnsiSqlDateToDateTime(Str);
    if (IsMatch("????" "-??" "-??*", Str) || IsMatch("??:??*", Str)) return true;
    TDateTime typed = 0;
    // Any other text is read by the current format settings. If that fails, Value still holds the
    // result of the first reading, so callers must look at the return value.
    if (!TryStrToDateTime(Str, typed, FormatSettings())) return false;
    Value = typed;
    return true;
}

TDateTime TimestampStrToDateTime(std::string_view Str) {
    const int length = static_cast<int>(Str.size());
    int year = 0;
    int pos = 0;
    // These two lengths start with a four-digit year, any other with two digits; pos is where the
    // month begins. In "20240315060000" the month is at 5, the day at 7 and the hour at 9.
    if (length == 14 || length == 8) {
        year = FieldOf(Str, 1, 4);
        pos = 5;
    } else {
        year = FieldOf(Str, 1, 2);
        pos = 3;
    }
    const int month = length >= 3 ? FieldOf(Str, pos, 2) : 0;
    const int day = length > 4 ? FieldOf(Str, pos + 2, 2) : 0;
    // The length limits follow the form with a two-digit year. A text of 8 characters passes this
    // one as well, but position 9 lies past its end and the hour reads as 0.
    const int hour = length > 6 ? FieldOf(Str, pos + 4, 2) : 0;
    const int minute = length > 8 ? FieldOf(Str, pos + 6, 2) : 0;
    const int second = length > 10 ? FieldOf(Str, pos + 8, 2) : 0;

    TDateTime result = 0;
    TDateTime date = 0;
    if (year != 0 && month != 0 && day != 0 && TryEncodeDate(year, month, day, date))
        result = date;
    TDateTime time = 0;
    if (TryEncodeTime(hour, minute, second, 0, time)) result = CombineDateAndTime(result, time);
    return result;
}

std::string DateTimeToAnsiSqlDate(TDateTime Value) {
    return FormatDateTime("yyyy-mm-dd hh:nn:ss", Value, TFormatSettings::Invariant()) +
           SqlSecondFraction(Value);
}

std::string SqlSecondFraction(TDateTime Value) {
    int hour, minute, second, msec;
    DecodeTime(Value, hour, minute, second, msec);
    // Whole seconds add nothing; 5 milliseconds give ".005", padded so that the digits keep their
    // place value.
    return msec == 0 ? std::string() : Format(".%0.3d", msec);
}

// The first pass only measures, so that the result is allocated once; its three cases must match
// those of the second pass. Line breaks and tabs are copied as they are.
std::string EncodeCString(std::string_view Value) {
    std::size_t length = 0;
    for (char c : Value) {
        if (c == '\0')
            length += 4;
        else if (c == '"' || c == '\'' || c == '\\')
            length += 2;
        else
            length += 1;
    }
    std::string result;
    result.reserve(length);
    for (char c : Value) {
        if (c == '\0') {
            // All three octal digits are written because DecodeCString takes up to three: with a
            // shorter escape, a digit following the zero byte would be read as part of it.
            result += "\\000";
        } else {
            if (c == '"' || c == '\'' || c == '\\') result += '\\';
            result += c;
        }
    }
    return result;
}

std::string DecodeCString(std::string_view Value) {
    std::string result;
    result.reserve(Value.size());
    std::size_t i = 0;
    while (i < Value.size()) {
        const char c = Value[i++];
        if (c != '\\') {
            result += c;
            continue;
        }
        if (i >= Value.size()) break;  // a lone backslash at the end
        const char next = Value[i];
        if (IsDigit(next)) {
            unsigned code = 0;
            // Octal, at most three digits: "\101" is 64 + 0 + 1 = 65, the letter A. The mask below
            // keeps the low byte of larger codes.
            for (int n = 0; n < 3 && i < Value.size() && IsDigit(Value[i]); ++n, ++i)
                code = code * 8 + static_cast<unsigned>(Value[i] - '0');
            result += static_cast<char>(code & 0xFF);
            continue;
        }
        ++i;
        switch (next) {
            case 'n': result += '\n'; break;
            case 'r': result += '\r'; break;
            case 't': result += '\t'; break;
            // Any other character stands for itself, which undoes the escaped quotes and
            // backslashes of EncodeCString.
            default: result += next;
        }
    }
    return result;
}

// 12, 3 and 45 give 12003045. Minor and Sub must lie within 0 to 999 for SplitVersionNumber to
// recover them, and a Major above 2147 overflows the 32-bit result.
int32_t ComposeVersionNumber(int32_t Major, int32_t Minor, int32_t Sub) {
    return Major * 1000000 + Minor * 1000 + Sub;
}

void SplitVersionNumber(int32_t Version, int32_t& Major, int32_t& Minor, int32_t& Sub) {
    Major = Version / 1000000;
    Minor = (Version % 1000000) / 1000;
    Sub = Version % 1000;
}

void TDsSortedList::Sort(const TDsListSortCompare& Compare) {
    // QuickSort reads a pivot at once, so it must not be started on an empty range.
    if (GetCount() > 0) QuickSort(List(), 0, GetCount() - 1, Compare);
}

// Sorts Items[Left..Right], both ends included, by partitioning around the middle item. Items that
// compare equal may change their order.
void TDsSortedList::QuickSort(void** Items, int Left, int Right,
                              const TDsListSortCompare& Compare) {
    int i = Left;
    do {
        i = Left;
        int j = Right;
        // The pivot is kept as a pointer value, so swapping the items does not change what the
        // scans compare with.
        void* pivot = Items[(Left + Right) / 2];
        do {
            while (i < Right && Compare(Items[i], pivot) < 0) ++i;
            while (j > Left && Compare(Items[j], pivot) > 0) --j;
            // The swap also runs when i equals j: it changes nothing, but the steps after it move
            // the indexes past each other and end the loop.
            if (i <= j) {
                std::swap(Items[i], Items[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Now Left..j holds nothing above the pivot and i..Right nothing below it. The left part
        // is sorted by recursion, the right part by another round of the outer loop with Left
        // moved to i.
        if (Left < j) QuickSort(Items, Left, j, Compare);
        Left = i;
    } while (i < Right);
}
