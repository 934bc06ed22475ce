// The platform's Variant: a self-describing value with the OLE type codes,
// one-dimensional arrays of variants or bytes, and the decimal type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/SysUtils.h"
#include "rtl/Types.h"

using TVarType = uint16_t;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;   // wide string
constexpr TVarType varDispatch = 0x0009;
constexpr TVarType varError = 0x000A;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varUnknown = 0x000D;  // an interface reference
constexpr TVarType varDecimal = 0x000E;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varString = 0x0100;   // 8-bit string
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;
constexpr TVarType varByRef = 0x4000;

// The OLE decimal: a 96-bit magnitude, a scale (digits after the point) and a sign.
struct TDecimal {
    uint8_t Scale = 0;
    bool Negative = false;
    uint32_t Hi32 = 0;
    uint64_t Lo64 = 0;
    long double ToFloat() const;
};

class Variant;
using TVariantArray = std::vector<Variant>;

class Variant {
public:
    Variant() = default;  // varEmpty
    Variant(bool v);
    Variant(int v) : FType(varInteger), FInt(v) {}
    Variant(int8_t v) : FType(varShortInt), FInt(v) {}
    Variant(int16_t v) : FType(varSmallint), FInt(v) {}
    Variant(uint8_t v) : FType(varByte), FInt(v) {}
    Variant(uint16_t v) : FType(varWord), FInt(v) {}
    Variant(uint32_t v) : FType(varLongWord), FInt(v) {}
    Variant(long v) : FType(varInt64), FInt(v) {}
    Variant(long long v) : FType(varInt64), FInt(v) {}
    Variant(float v) : FType(varSingle), FFloat(v) {}
    Variant(double v) : FType(varDouble), FFloat(v) {}
    Variant(long double v) : FType(varDouble), FFloat(static_cast<double>(v)) {}
    Variant(const char* v) : FType(varString), FStr(v ? v : "") {}
    Variant(std::string v) : FType(varString), FStr(std::move(v)) {}
    Variant(std::u16string v) : FType(varOleStr), FWide(std::move(v)) {}
    // Without this a wide literal would turn into a boolean.
    Variant(const char16_t* v) : FType(varOleStr), FWide(v ? v : u"") {}
    Variant(const TDecimal& v) : FType(varDecimal), FDecimal(v) {}

    static Variant Null() { Variant v; v.FType = varNull; return v; }
    static Variant FromDate(TDateTime d) { Variant v; v.FType = varDate; v.FFloat = d; return v; }
    static Variant FromCurrency(long double c);
    static Variant FromInterface(std::shared_ptr<void> intf, bool dispatch = false);
    static Variant FromError(int32_t code) { Variant v; v.FType = varError; v.FInt = code; return v; }
    // A double standing for a decimal of more digits than the double and the
    // decimal kind hold; Digits is the decimal as [-]digits[.digits], "." as
    // the point. It is a varDouble of Value in every conversion, text and
    // computation; the digits go along with its copies, so that a field
    // keeping decimals, a parameter and a search take the number whole.
    static Variant FromWideDecimal(double value, std::string_view digits);
    // A one-dimensional array of variants with the given bounds.
    static Variant CreateArray(int lowBound, int highBound, TVarType elementType = varVariant);
    static Variant ArrayOf(const TVariantArray& items);
    static Variant FromBytes(const std::vector<uint8_t>& bytes);  // array of varByte, bounds 0..n-1

    TVarType VarType() const { return FType; }
    TVarType BaseType() const { return FType & varTypeMask; }
    bool IsEmpty() const { return FType == varEmpty; }
    bool IsNull() const { return FType == varNull; }
    bool IsArray() const { return (FType & varArray) != 0; }
    bool IsStringType() const { return BaseType() == varString || BaseType() == varOleStr; }
    bool IsNumeric() const;
    bool IsOrdinal() const;
    bool IsFloat() const;

    // Conversions; bad ones raise EVariantError "Tipo de variante inválido".
    // Null and empty give 0, false or "" (Null raises for numbers, like the platform).
    std::string ToString() const;
    std::u16string ToWideString() const;
    int32_t ToInteger() const;
    int64_t ToInt64() const;
    double ToDouble() const;
    long double ToExtended() const;
    long double ToCurrency() const;
    bool ToBoolean() const;
    TDateTime ToDateTime() const;
    std::shared_ptr<void> ToInterface() const;
    std::vector<uint8_t> ToBytes() const;   // from a byte array

    // Raw access to the stored value of the current kind.
    int64_t RawInt() const { return FInt; }
    double RawFloat() const { return FFloat; }
    const std::string& RawString() const { return FStr; }
    const std::u16string& RawWide() const { return FWide; }
    const TDecimal& RawDecimal() const { return FDecimal; }
    // The digits of a FromWideDecimal value, without trailing zeros after
    // the point; empty for any other value.
    const std::string& WideDecimalDigits() const;

    // Arrays
    int ArrayLowBound() const;
    int ArrayHighBound() const;
    int ArrayCount() const { return ArrayHighBound() - ArrayLowBound() + 1; }
    const Variant& GetElement(int index) const;
    void PutElement(int index, const Variant& value);
    const TVariantArray& Elements() const;

    // Equality as the platform compares variants: numbers by value, strings by
    // text, Null equals only Null. Integers, decimals and wide decimals
    // beside each other compare by every digit.
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

private:
    TVarType FType = varEmpty;
    int64_t FInt = 0;
    double FFloat = 0;
    std::string FStr;
    std::u16string FWide;
    TDecimal FDecimal;
    std::shared_ptr<void> FIntf;
    struct ArrayData {
        int LowBound = 0;
        TVariantArray Items;
    };
    std::shared_ptr<ArrayData> FArray;
};

inline bool VarIsNull(const Variant& v) { return v.IsNull(); }
inline bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
inline bool VarIsArray(const Variant& v) { return v.IsArray(); }
inline TVarType VarType(const Variant& v) { return v.VarType(); }
std::string VarToStr(const Variant& v);             // "" for Null
std::string VarToStrDef(const Variant& v, const std::string& def);
// The digits of a number that keeps every one of them: an integer, a
// decimal or a wide decimal, as [-]digits[.digits] without trailing zeros
// after the point; false for any other value.
bool VarExactDigits(const Variant& v, std::string& digits);

// Numbers in that plain form ([-]digits[.digits], "." as the point, no
// zeros before the whole part but a lone 0, none after the last digit of
// the fraction, no sign for zero), computed with every digit. Answers are
// in the same form. Each is false where an operand is not in that form or
// has more than PlainDecimalMaxDigits digits (its fraction and the other's
// brought to one length), or where the answer would have more.
inline constexpr std::size_t PlainDecimalMaxDigits = 1000;
// -1, 0 or 1, for two texts in that form (of any length).
int ComparePlainDecimals(std::string_view A, std::string_view B);
bool AddPlainDecimals(std::string_view A, std::string_view B, std::string& Sum);
bool SubtractPlainDecimals(std::string_view A, std::string_view B, std::string& Difference);
bool MultiplyPlainDecimals(std::string_view A, std::string_view B, std::string& Product);
// A / B: exact where its digits end within PlainDecimalMaxDigits; else,
// for a Precision above 0, rounded half away from zero once Precision
// significant digits are taken (every digit of the whole part kept).
// False for a B of 0 and for a quotient that does not end where Precision
// is 0.
bool DividePlainDecimals(std::string_view A, std::string_view B, int Precision, std::string& Quotient);
// The significant digits of a number in that form (zeros before the first
// and after the last other digit not counted); 0 for 0.
std::size_t PlainDecimalSignificantDigits(std::string_view Plain);
// Whether a double would not show a decimal's digits ([-]digits[.digits])
// as they are: more than the 15 significant digits FloatToStr shows, or a
// magnitude beyond a double's normal range (it would read as 0, a denormal
// or an infinity). False for zero.
bool PlainDecimalBeyondDouble(std::string_view Digits);
// A number in that form as a variant that keeps every digit: a whole
// number of 64 bits as varInt64, one the decimal kind holds as varDecimal,
// a wider one as a double carrying its digits (Variant::FromWideDecimal),
// whose value is Value; a text in no such form gives Value alone.
Variant VarFromPlainDecimal(std::string_view Plain, double Value);
// The same with the nearest double of the number.
Variant VarFromPlainDecimal(std::string_view Plain);
Variant VarArrayOf(const TVariantArray& items);
Variant VarArrayCreate(int lowBound, int highBound, TVarType elementType);
inline int VarArrayLowBound(const Variant& v, int) { return v.ArrayLowBound(); }
inline int VarArrayHighBound(const Variant& v, int) { return v.ArrayHighBound(); }
int VarArrayDimCount(const Variant& v);
// Null-aware conversion to another type code (varString, varInteger, ...).
Variant VarAsType(const Variant& v, TVarType type);
