// String, number, date and byte-array helpers of the database layer.
// Positions are 1-based. Numbers in SQL texts always use "." as the decimal
// point; the process's format settings are never changed.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "dbc/DsCompatibility.h"
#include "rtl/Classes.h"
#include "rtl/DateUtils.h"
#include "rtl/Types.h"
#include "rtl/Variants.h"

// Lowest / highest position in Str of any character of Delimiters; 0 when none.
int FindFirstDelimiter(std::string_view Delimiters, std::string_view Str);
int FindLastDelimiter(std::string_view Delimiters, std::string_view Str);

bool MemEqual(const void* A, const void* B, std::size_t Length);
// True for an empty SubStr.
bool StartsWith(std::string_view Str, std::string_view SubStr);
// False for an empty SubStr.
bool EndsWith(std::string_view Str, std::string_view SubStr);

// A money amount as a server shows it, "$1,234.56" or "-$0.01", as its sign,
// digits and point ("1234.56", "-0.01") in Plain; false for a text without
// the sign of currency.
bool MoneyPlainText(std::string_view Str, std::string& Plain);
// Reads Str with "." as the decimal point; a money amount ("$1,234.56",
// "-$0.01") reads without its sign of currency and thousands separators.
// "NaN", "Infinity" and "-Infinity" read as those values, and a plain number
// of any length as its nearest value.
long double SqlStrToFloatDef(std::string_view Str, long double Default);
// Reads Str with "." as the decimal point; bad text raises EConvertError.
long double SqlStrToFloat(std::string_view Str);
// General format, 15 significant digits, "." as the decimal point.
std::string FloatToSqlStr(long double Value);
// For SQL literals: the shortest text with "." as the decimal point that
// reads back as the same value (as a double when the value is one).
std::string FloatToExactSqlStr(long double Value);
// FloatToExactSqlStr of a finite double, written to Buffer (ExactDoubleRoom
// bytes); its length.
inline constexpr size_t ExactDoubleRoom = 128;
size_t FiniteDoubleToExactSqlChars(double Value, char* Buffer);
// The digits of that text for a value of few digits, 0.001 <= |Value| <
// 2^40: its magnitude as a whole number Scaled and the count of its
// Decimals (the last of them not 0); false for any other value.
bool ShortDoubleDigits(double Value, uint64_t& Scaled, int& Decimals);
// The same answer, found at once for a value of at most Scale decimals (a
// column's scale, 0 to 15): tried with that many, its trailing zeros then
// dropped; any other value is searched as ShortDoubleDigits searches.
bool ScaledDoubleDigits(double Value, int Scale, uint64_t& Scaled, int& Decimals);
// ScaledDoubleDigits' try at Scale alone, inline: the magnitude of Value
// times 10^Scale as the whole number Scaled that divides back to it exactly
// (its trailing zeros kept); false where that try does not find it.
inline bool DigitsAtScale(double Value, int Scale, uint64_t& Scaled) {
    // Two values of at most Scale decimals below 2^40 after scaling lie
    // further apart than a double's rounding, so the one that divides back
    // to the value is its shortest digits with zeros after them.
    static constexpr double Powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double magnitude = __builtin_fabs(Value);
    if (static_cast<unsigned>(Scale) >= std::size(Powers) || !(magnitude >= 1e-3)) return false;
    const double scale = Powers[Scale];
    const double product = magnitude * scale;
    if (!(product < 0x1p40)) return false;
    // Rounded to a whole number as nearbyint rounds it (below 2^52 the sum's
    // last place is the unit), without a library call.
    const double scaled = (product + 0x1p52) - 0x1p52;
    if (__builtin_fabs(product - scaled) > product * 0x1p-48 || scaled / scale != magnitude) return false;
    Scaled = static_cast<uint64_t>(scaled);
    return true;
}
// Reads Str with the process's decimal separator; Default on failure.
long double StrToFloatDefault(std::string_view Str, long double Default);

// Length bytes from Buffer; empty for a null buffer.
std::string BufferToStr(const char* Buffer, int Length);

// Each byte of Bytes as two upper-case hex digits, for binary literals.
std::string BytesToHex(std::string_view Bytes);

// "Y", "YES", "T", "TRUE" (any case) or a non-zero integer text.
bool TextToBoolean(std::string_view Str);
// "True" / "False".
std::string BooleanToText(bool Value);
// "True" only for the byte value 1 (metadata cache keys).
std::string BoolToString(uint8_t Value);

// Four dot-separated decimal parts of one to three digits, each below 256.
bool IsIpAddress(std::string_view Str);
// A host as an address names it: an IPv6 address not yet between brackets
// (two colons or more: "::1", "fd00::2") between brackets, so that its
// colons are not taken for the one before a port; any other host (a name,
// or an IPv4 address, with its port or not: "host:3307") as it is.
std::string BracketedHost(const std::string& Host);

// The non-empty pieces of Str cut at every character of Delimiters.
void AppendSplitString(TStrings& List, std::string_view Str, std::string_view Delimiters);
std::unique_ptr<TStringList> SplitString(std::string_view Str, std::string_view Delimiters);
void SplitStringInto(TStrings& List, std::string_view Str, std::string_view Delimiters);
// The pieces of Str between occurrences of Delimiter; pieces between two
// adjacent delimiters are kept as empty strings, an empty rest is dropped.
void AppendSplitStringBySubstring(TStrings& List, std::string_view Str,
                                  std::string_view Delimiter);
void SplitStringBySubstringInto(TStrings& List, std::string_view Str,
                                std::string_view Delimiter);
// The items of List with Delimiter between each two.
std::string JoinStrings(const TStrings& List, std::string_view Delimiter);

std::string BytesToStr(const TByteDynArray& Value);
TByteDynArray StrToBytes(std::string_view Value);
// An array Variant of bytes with bounds 0..length-1.
Variant BytesToVariant(const TByteDynArray& Value);
// The bytes of a one-dimensional byte array Variant; anything else raises
// Exception "Invalid VarByte array".
TByteDynArray VariantToBytes(const Variant& Value);

// Null gives an empty text.
std::u16string VarToWideString(const Variant& Value);
std::u16string VarToWideStringDef(const Variant& Value, const std::u16string& Default);
bool IsStringVariant(const Variant& Value);

// The text between the quotes with doubled quotes collapsed; Str itself when
// that gives nothing.
std::string DequoteString(std::string_view Str, char Quote);

// "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss" or "hh:mm:ss", the times with an
// optional fraction of a second (kept to the millisecond); invalid parts
// give 0.
TDateTime AnsiSqlDateToDateTime(std::string_view Str);

// A moment given as text by a caller (a filter's or a search's value, a
// parameter): "yyyy-mm-dd[ hh:nn:ss]" or "hh:nn[:ss]" as AnsiSqlDateToDateTime
// reads them, otherwise as typed in the short date format of the format
// settings ("31/12/2020", "31/12/2020 13:45"). False for a text that is
// neither, with Value what AnsiSqlDateToDateTime makes of it.
bool TryTextToDateTime(std::string_view Str, TDateTime& Value);

// The microseconds of a duration "[-]h:mm:ss[.f]" (up to nine digits of
// hours, up to six places of a second), after counts of years, months and
// days where it is spelled as a PostgreSQL interval ("1 year 2 mons -3 days
// +04:05:06", "1 day"; a month counts 30 days, as the server compares
// them); false for any other text and for one beyond 64 bits.
bool DurationOf(std::string_view Text, int64_t& Micros);

// The order key of a PostgreSQL time of day with its zone,
// "hh:mm:ss[.f]+hh[:mm[:ss]]" (or "-hh..."): keys compare as the server
// compares such times, by the instant they name within the day (UTC), then
// by the zone, equal only for the same time in the same zone; false for any
// other text.
bool TimeWithZoneOf(std::string_view Text, int64_t& Key);

// The order keys of two texts that are both durations or both times with
// their zones (see DurationOf, TimeWithZoneOf); false for any other pair.
bool OrderKeysOf(std::string_view A, std::string_view B, int64_t& KeyA, int64_t& KeyB);

namespace dbc_dates {

// Eight characters where a pattern such as "0000-00-" wants a digit at each
// '0' and its own character elsewhere, as one 64-bit word (first character
// lowest) to XOR with the text's.
struct TDigitPattern {
    uint64_t Bits = 0;        // the pattern's characters
    uint64_t Separators = 0;  // 0xFF at each place that is no digit
};
constexpr TDigitPattern DigitPattern(const char (&Pattern)[9]) {
    TDigitPattern result;
    for (int i = 7; i >= 0; --i) {
        result.Bits = result.Bits << 8 | static_cast<unsigned char>(Pattern[i]);
        result.Separators = result.Separators << 8 | (Pattern[i] == '0' ? 0u : 0xFFu);
    }
    return result;
}

// Reads the eight characters at Text against Pattern: false when one of them
// is not what the pattern wants. Else Pairs holds at byte i the two-digit
// number of the digits at i and i + 1 (meaningful where both are digits).
[[gnu::always_inline]] inline bool ReadDigitPairs(const char* Text, const TDigitPattern& Pattern, uint64_t& Pairs) {
    uint64_t word;
    std::memcpy(&word, Text, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    // A digit becomes its value, a matching separator 0: every byte must be
    // at most 9 (adding 0x76 leaves the top bit clear), the separators 0.
    const uint64_t x = word ^ Pattern.Bits;
    if ((((x + 0x7676767676767676u) | x) & 0x8080808080808080u) != 0 || (x & Pattern.Separators) != 0)
        return false;
    // Each byte at most 9, so neither product nor sum carries into the next.
    Pairs = x * 10 + (x >> 8);
    return true;
}

inline int PairAt(uint64_t Pairs, int Byte) { return static_cast<int>(Pairs >> (8 * Byte) & 0xFF); }

}  // namespace dbc_dates

// The month a reader of many dates (a column's) read last, so that the next
// date of that month takes its day number without the calendar arithmetic;
// and the last valid date's text and day number, for a date repeated (the
// day of many time stamps).
struct TDsMonthMemo {
    int32_t YearMonth = 0;  // year * 100 + month; 0 for none
    int32_t DayZero = 0;    // the date of the day before its first, in days
    int32_t Length = 0;     // its days
    int32_t Day = 0;        // the last valid date read; 0 for none
    uint64_t DayText = 0;   // its first 8 characters
    uint16_t DayTextEnd = 0;  // and its last 2
    uint64_t MonthText = 0;   // "yyyy-mm-" of the month (with YearMonth)
};

namespace dbc_dates {
// The date at the start of Str ("yyyy-mm-dd", at least 10 characters) as
// TryReadPlainSqlDateTime reads it where Memo does not know it (0 for a
// date outside the calendar); false for a text of another form. Memo, when
// given, learns it.
bool ReadSqlDate(std::string_view Str, TDateTime& Days, TDsMonthMemo* Memo);
}  // namespace dbc_dates

// Whether a date's text names 1899-12-30, day 0 of the date-time scale: a
// date like any other, where every other text that reads as 0 is a date
// the calendar lacks or no date at all.
inline bool IsScaleDayZeroText(std::string_view Text) { return Text.starts_with("1899-12-30"); }

// The forms servers send for every date and date-time cell, "yyyy-mm-dd"
// and "yyyy-mm-dd hh:nn:ss", read in place to the value AnsiSqlDateToDateTime
// gives; false for any other text (that it reads its general way). Memo,
// when given, holds what the dates read through it last were. In the line
// of its caller, a reader's loop over rows. Whole: a date-time whose time
// of day is out of range gives false too, where it reads as the date alone
// (a moment other than the text's).
template <bool Whole = false>
[[gnu::always_inline]] inline bool TryReadPlainSqlDateTime(std::string_view Str, TDateTime& Value,
                                                           TDsMonthMemo* Memo = nullptr) {
    using namespace dbc_dates;
    const bool withTime = Str.size() == 19;
    if (Str.size() != 10 && !withTime) return false;
    static constexpr TDigitPattern HourMinuteSecond = DigitPattern("00:00:00");
    uint64_t dayText = 0;
    uint16_t dayTextEnd = 0;
    TDateTime days = 0, time = 0;
    if (Memo) {
        std::memcpy(&dayText, Str.data(), sizeof dayText);
        std::memcpy(&dayTextEnd, Str.data() + 8, sizeof dayTextEnd);
    }
    if (Memo && Memo->Day != 0 && Memo->DayText == dayText && Memo->DayTextEnd == dayTextEnd) {
        // The same ten characters as a valid date read before.
        days = Memo->Day;
    } else if (Memo && Memo->YearMonth != 0 && Memo->MonthText == dayText) {
        // The year and month of the month read last: only the day's digits
        // are read.
        const unsigned tens = static_cast<unsigned char>(Str[8]) - unsigned{'0'};
        const unsigned units = static_cast<unsigned char>(Str[9]) - unsigned{'0'};
        if (tens > 9 || units > 9) return false;
        const int day = static_cast<int>(tens * 10 + units);
        days = day >= 1 && day <= Memo->Length ? Memo->DayZero + day : 0;
        if (days != 0) {
            Memo->Day = static_cast<int32_t>(days);
            Memo->DayText = dayText;
            Memo->DayTextEnd = dayTextEnd;
        }
    } else if (!ReadSqlDate(Str, days, Memo)) {
        return false;
    }
    uint64_t clock = 0;
    if (withTime && (Str[10] != ' ' || !ReadDigitPairs(Str.data() + 11, HourMinuteSecond, clock)))
        return false;
    // The time is added to a date from 1899-12-30 on and subtracted from an
    // earlier one, so that the fraction stays the time of day. It is the
    // value TryEncodeTime gives, in the line: its whole milliseconds (a
    // double holds them exactly) over the milliseconds of a day.
    if (withTime) {
        const int hour = PairAt(clock, 0), minute = PairAt(clock, 3), second = PairAt(clock, 6);
        if (hour <= 23 && minute <= 59 && second <= 59) {
            time = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000) / MSecsPerDay;
            Value = days >= 0 ? days + time : days - time;
            return true;
        }
        if constexpr (Whole) return false;
    }
    Value = days;
    return true;
}
// Compact timestamps: "yyyymmddhhnnss", "yyyymmdd", "yymmddhhnnss", ...
TDateTime TimestampStrToDateTime(std::string_view Str);
// "yyyy-mm-dd hh:nn:ss", with ".zzz" when the value has milliseconds.
std::string DateTimeToAnsiSqlDate(TDateTime Value);
// ".zzz" for the milliseconds of Value, or nothing when it has none.
std::string SqlSecondFraction(TDateTime Value);

// NUL as "\000"; backslash before '"', '\'' and '\\'.
std::string EncodeCString(std::string_view Value);
// Octal escapes "\ooo", "\n", "\r", "\t"; "\x" gives x.
std::string DecodeCString(std::string_view Value);

// Major * 1000000 + Minor * 1000 + Sub.
int32_t ComposeVersionNumber(int32_t Major, int32_t Minor, int32_t Sub);
void SplitVersionNumber(int32_t Version, int32_t& Major, int32_t& Minor, int32_t& Sub);

// A method comparing two items: negative, zero or positive.
using TDsListSortCompare = std::function<int(void* Item1, void* Item2)>;

// A pointer list with a quicksort of its own (not stable).
class TDsSortedList : public TList {
public:
    void Sort(const TDsListSortCompare& Compare);

private:
    void QuickSort(void** Items, int Left, int Right, const TDsListSortCompare& Compare);
};
