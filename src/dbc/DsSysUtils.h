// String, number, date and byte-array helpers of the database layer.
// Positions are 1-based. Numbers in SQL texts always use "." as the decimal
// point; the process's format settings are never changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "dbc/DsCompatibility.h"
#include "rtl/Classes.h"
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

// Reads Str with "." as the decimal point; a leading "$" is dropped first.
long double SqlStrToFloatDef(std::string_view Str, long double Default);
// Reads Str with "." as the decimal point; bad text raises EConvertError.
long double SqlStrToFloat(std::string_view Str);
// General format, 15 significant digits, "." as the decimal point.
std::string FloatToSqlStr(long double Value);
// For SQL literals: the shortest text with "." as the decimal point that
// reads back as the same value (as a double when the value is one).
std::string FloatToExactSqlStr(long double Value);
// Reads Str with the process's decimal separator; Default on failure.
long double StrToFloatDefault(std::string_view Str, long double Default);

// Length bytes from Buffer; empty for a null buffer.
std::string BufferToStr(const char* Buffer, int Length);

// "Y", "YES", "T", "TRUE" (any case) or a non-zero integer text.
bool TextToBoolean(std::string_view Str);
// "True" / "False".
std::string BooleanToText(bool Value);
// "True" only for the byte value 1 (metadata cache keys).
std::string BoolToString(uint8_t Value);

// Four dot-separated decimal parts of one to three digits, each below 256.
bool IsIpAddress(std::string_view Str);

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
