// The tagged value of the database layer, the two variant managers that
// convert, compare and compute with it, the boxed value TDsAnyValue and the
// converters to and from the platform's Variant.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsClasses.h"
#include "dbc/DsDecimal.h"
#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"
#include "rtl/Types.h"
#include "rtl/Variants.h"

enum TDsVariantType : uint8_t {
    vtNull,
    vtBoolean,
    vtInteger,        // 64-bit signed
    vtFloat,          // extended
    vtString,         // 8-bit string
    vtUnicodeString,  // wide string
    vtDateTime,
    vtPointer,
    vtInterface,
    vtDecimal,  // exact decimal of more digits than a double keeps
    // A decimal of more digits than vtDecimal holds: its plain text
    // ([-]digits[.digits]) in StringValue, its nearest float in FloatValue.
    vtWideDecimal
};

// Only the field of the current kind is meaningful.
struct TDsVariant {
    TDsVariantType Kind = vtNull;
    bool BooleanValue = false;
    int64_t IntegerValue = 0;
    long double FloatValue = 0;
    std::string StringValue;
    std::u16string UnicodeValue;
    TDateTime DateTimeValue = 0;
    void* PointerValue = nullptr;
    IInterfacePtr InterfaceValue;
    TDsDecimal DecimalValue;
};
using TDsVariantDynArray = std::vector<TDsVariant>;

// A decimal's plain text ([-]digits[.digits], as TryTextToPlainDecimal
// gives it) as the value that keeps every digit: vtDecimal where the
// decimal kind holds them, else vtWideDecimal.
TDsVariant PlainDecimalVariant(const std::string& Plain);

// Copies the kind of Src and its text, wide text or interface (the kinds
// that own storage; for another kind, only the kind).
void CopyVariantObject(const TDsVariant& Src, TDsVariant& Dst);

// Copies the kind and the field of that kind; the other fields of Dst keep
// what they held (Assign of the managers). Inline for the evaluator, which
// copies a value per operand; the kinds that own storage are copied out of
// line.
inline void CopyVariantValue(const TDsVariant& Src, TDsVariant& Dst) {
    switch (Src.Kind) {
        case vtNull: break;
        case vtBoolean: Dst.BooleanValue = Src.BooleanValue; break;
        case vtInteger: Dst.IntegerValue = Src.IntegerValue; break;
        case vtFloat: Dst.FloatValue = Src.FloatValue; break;
        case vtDateTime: Dst.DateTimeValue = Src.DateTimeValue; break;
        case vtPointer: Dst.PointerValue = Src.PointerValue; break;
        case vtDecimal: Dst.DecimalValue = Src.DecimalValue; break;
        case vtWideDecimal:
            Dst.FloatValue = Src.FloatValue;
            Dst.StringValue = Src.StringValue;
            break;
        default: CopyVariantObject(Src, Dst); return;
    }
    Dst.Kind = Src.Kind;
}

// The order Compare gives two integers, and two floats (equal when they
// differ by at most 0.00001, or round to the same double; not a number
// after every number): -1, 0 or 1. A
// decimal beside an integer, a float or a decimal is compared exactly by its
// digits.
inline int CompareIntegerValues(int64_t Left, int64_t Right) {
    return Left < Right ? -1 : (Right < Left ? 1 : 0);
}
inline int CompareFloatValues(long double Left, long double Right) {
    const long double delta = Left - Right;
    // A number written with more digits than a double keeps (an integer
    // constant, a key typed as text) is the double column's value where it
    // rounds to it: from about 10^11 on, the nearest double lies further
    // off than the tolerance (123456789012345678 is 123456789012345680).
    // Beyond the doubles' range both round to the same infinity, which
    // made 10^400 equal to 10^401: such values go by their own order.
    const auto sameDouble = [&] {
        const double left = static_cast<double>(Left);
        return left == static_cast<double>(Right) && std::isfinite(left);
    };
    if (delta < -0.00001L) return sameDouble() ? 0 : -1;
    if (delta > 0.00001L) return sameDouble() ? 0 : 1;
    // Not a number equals itself and follows every number, as the row cache
    // orders it (and PostgreSQL, whose columns hold it): its difference to
    // a number, neither above nor below the tolerance, made it equal to all.
    if (delta != delta) return int(Left != Left) - int(Right != Right);
    return 0;
}

// Raised with "Types mismatch" or "Unsupported operation".
class EDsVariantException : public Exception {
public:
    using Exception::Exception;
};

class IDsVariantManager;
using IDsVariantManagerPtr = std::shared_ptr<IDsVariantManager>;

// Conversion, comparison and arithmetic on TDsVariant values. "Left" is the
// first value argument, "Right" the second; the left kind decides.
class IDsVariantManager : public virtual IInterface {
public:
    virtual bool IsNull(const TDsVariant& Value) const = 0;
    virtual void SetNull(TDsVariant& Value) const = 0;

    virtual TDsVariant Convert(const TDsVariant& Value, TDsVariantType NewKind) const = 0;
    virtual void Assign(const TDsVariant& SrcValue, TDsVariant& DstValue) const = 0;
    virtual TDsVariant Clone(const TDsVariant& Value) const = 0;
    virtual int Compare(const TDsVariant& Value1, const TDsVariant& Value2) const = 0;

    virtual bool GetAsBoolean(const TDsVariant& Value) const = 0;
    virtual int64_t GetAsInteger(const TDsVariant& Value) const = 0;
    virtual long double GetAsFloat(const TDsVariant& Value) const = 0;
    virtual std::string GetAsString(const TDsVariant& Value) const = 0;
    virtual std::u16string GetAsUnicodeString(const TDsVariant& Value) const = 0;
    virtual TDateTime GetAsDateTime(const TDsVariant& Value) const = 0;
    virtual void* GetAsPointer(const TDsVariant& Value) const = 0;
    virtual IInterfacePtr GetAsInterface(const TDsVariant& Value) const = 0;

    virtual void SetAsBoolean(TDsVariant& Value, bool Data) const = 0;
    virtual void SetAsInteger(TDsVariant& Value, int64_t Data) const = 0;
    virtual void SetAsFloat(TDsVariant& Value, long double Data) const = 0;
    virtual void SetAsString(TDsVariant& Value, const std::string& Data) const = 0;
    virtual void SetAsUnicodeString(TDsVariant& Value, const std::u16string& Data) const = 0;
    virtual void SetAsDateTime(TDsVariant& Value, TDateTime Data) const = 0;
    virtual void SetAsPointer(TDsVariant& Value, void* Data) const = 0;
    virtual void SetAsInterface(TDsVariant& Value, const IInterfacePtr& Data) const = 0;

    virtual TDsVariant OpAdd(const TDsVariant& Value1, const TDsVariant& Value2) const = 0;
    virtual TDsVariant OpSub(const TDsVariant& Value1, const TDsVariant& Value2) const = 0;
    virtual TDsVariant OpMul(const TDsVariant& Value1, const TDsVariant& Value2) const = 0;
    virtual TDsVariant OpDiv(const TDsVariant& Value1, const TDsVariant& Value2) const = 0;
    virtual TDsVariant OpMod(const TDsVariant& Value1, const TDsVariant& Value2) const = 0;
    virtual TDsVariant OpPow(const TDsVariant& Value1, const TDsVariant& Value2) const = 0;
    virtual TDsVariant OpAnd(const TDsVariant& Value1, const TDsVariant& Value2) const = 0;
    virtual TDsVariant OpOr(const TDsVariant& Value1, const TDsVariant& Value2) const = 0;
    virtual TDsVariant OpXor(const TDsVariant& Value1, const TDsVariant& Value2) const = 0;
    virtual TDsVariant OpNot(const TDsVariant& Value) const = 0;
    virtual TDsVariant OpNegative(const TDsVariant& Value) const = 0;
    virtual TDsVariant OpEqual(const TDsVariant& Value1, const TDsVariant& Value2) const = 0;
    virtual TDsVariant OpNotEqual(const TDsVariant& Value1, const TDsVariant& Value2) const = 0;
    virtual TDsVariant OpMore(const TDsVariant& Value1, const TDsVariant& Value2) const = 0;
    virtual TDsVariant OpLess(const TDsVariant& Value1, const TDsVariant& Value2) const = 0;
    virtual TDsVariant OpMoreEqual(const TDsVariant& Value1, const TDsVariant& Value2) const = 0;
    virtual TDsVariant OpLessEqual(const TDsVariant& Value1, const TDsVariant& Value2) const = 0;
};

// The strict manager: only widens (boolean to integer to float, 8-bit to wide
// string and back) and raises "Types mismatch" for everything else.
class TDsDefaultVariantManager : public TInterfacedObject, public virtual IDsVariantManager {
public:
    bool IsNull(const TDsVariant& Value) const override;
    void SetNull(TDsVariant& Value) const override;

    TDsVariant Convert(const TDsVariant& Value, TDsVariantType NewKind) const override;
    void Assign(const TDsVariant& SrcValue, TDsVariant& DstValue) const override;
    TDsVariant Clone(const TDsVariant& Value) const override;
    int Compare(const TDsVariant& Value1, const TDsVariant& Value2) const override;

    bool GetAsBoolean(const TDsVariant& Value) const override;
    int64_t GetAsInteger(const TDsVariant& Value) const override;
    long double GetAsFloat(const TDsVariant& Value) const override;
    std::string GetAsString(const TDsVariant& Value) const override;
    std::u16string GetAsUnicodeString(const TDsVariant& Value) const override;
    TDateTime GetAsDateTime(const TDsVariant& Value) const override;
    void* GetAsPointer(const TDsVariant& Value) const override;
    IInterfacePtr GetAsInterface(const TDsVariant& Value) const override;

    void SetAsBoolean(TDsVariant& Value, bool Data) const override;
    void SetAsInteger(TDsVariant& Value, int64_t Data) const override;
    void SetAsFloat(TDsVariant& Value, long double Data) const override;
    void SetAsString(TDsVariant& Value, const std::string& Data) const override;
    void SetAsUnicodeString(TDsVariant& Value, const std::u16string& Data) const override;
    void SetAsDateTime(TDsVariant& Value, TDateTime Data) const override;
    void SetAsPointer(TDsVariant& Value, void* Data) const override;
    void SetAsInterface(TDsVariant& Value, const IInterfacePtr& Data) const override;

    TDsVariant OpAdd(const TDsVariant& Value1, const TDsVariant& Value2) const override;
    TDsVariant OpSub(const TDsVariant& Value1, const TDsVariant& Value2) const override;
    TDsVariant OpMul(const TDsVariant& Value1, const TDsVariant& Value2) const override;
    TDsVariant OpDiv(const TDsVariant& Value1, const TDsVariant& Value2) const override;
    TDsVariant OpMod(const TDsVariant& Value1, const TDsVariant& Value2) const override;
    TDsVariant OpPow(const TDsVariant& Value1, const TDsVariant& Value2) const override;
    TDsVariant OpAnd(const TDsVariant& Value1, const TDsVariant& Value2) const override;
    TDsVariant OpOr(const TDsVariant& Value1, const TDsVariant& Value2) const override;
    TDsVariant OpXor(const TDsVariant& Value1, const TDsVariant& Value2) const override;
    TDsVariant OpNot(const TDsVariant& Value) const override;
    TDsVariant OpNegative(const TDsVariant& Value) const override;
    TDsVariant OpEqual(const TDsVariant& Value1, const TDsVariant& Value2) const override;
    TDsVariant OpNotEqual(const TDsVariant& Value1, const TDsVariant& Value2) const override;
    TDsVariant OpMore(const TDsVariant& Value1, const TDsVariant& Value2) const override;
    TDsVariant OpLess(const TDsVariant& Value1, const TDsVariant& Value2) const override;
    TDsVariant OpMoreEqual(const TDsVariant& Value1, const TDsVariant& Value2) const override;
    TDsVariant OpLessEqual(const TDsVariant& Value1, const TDsVariant& Value2) const override;

protected:
    [[noreturn]] static void RaiseTypeMismatchError();
    [[noreturn]] static void RaiseUnsupportedOperation();

private:
    // The operators' dispatch on the left kind: null gives null, the named
    // kinds call their rule with the left value, any other kind raises
    // "Unsupported operation".
    template <typename OnInteger, typename OnFloat>
    static TDsVariant ByNumericKind(const TDsVariant& Value, OnInteger onInteger,
                                    OnFloat onFloat);
    template <typename OnBoolean, typename OnInteger>
    static TDsVariant ByLogicalKind(const TDsVariant& Value, OnBoolean onBoolean,
                                    OnInteger onInteger);
};

// The lenient manager: converts between all scalar kinds through text;
// unreadable text gives false, 0, 0.0 or date-time 0.
class TDsSoftVariantManager : public TDsDefaultVariantManager {
public:
    TDsVariant Convert(const TDsVariant& Value, TDsVariantType NewKind) const override;
};

// The process-wide managers and the null value, made on first use.
const IDsVariantManagerPtr& DefaultVariantManager();
const IDsVariantManagerPtr& SoftVariantManager();
const TDsVariant& NullZVariant();

// Whether Manager is a TDsDefaultVariantManager or a TDsSoftVariantManager
// itself, not a class derived from them, whose rules are known: a caller may
// then compare numbers and nulls, and join two booleans, itself (see
// CompareIntegerValues and CompareFloatValues above).
bool IsBuiltInVariantManager(const IDsVariantManager* Manager);

class IDsAnyValue;
using IDsAnyValuePtr = std::shared_ptr<IDsAnyValue>;

// A TDsVariant boxed as an object; the getters convert leniently.
class IDsAnyValue : public virtual IDsObject {
public:
    virtual bool IsNull() const = 0;
    virtual TDsVariant GetValue() const = 0;
    virtual bool GetBoolean() const = 0;
    virtual int64_t GetInteger() const = 0;
    virtual long double GetFloat() const = 0;
    virtual std::string GetString() const = 0;
    virtual std::u16string GetUnicodeString() const = 0;
    virtual TDateTime GetDateTime() const = 0;
};

// Collections and maps compare boxed values by value (lenient comparison by
// the left value's kind), so "1" and 1 are equal keys.
class TDsAnyValue : public TDsAbstractObject,
                    public virtual IDsAnyValue,
                    public virtual IDsEquatable {
public:
    explicit TDsAnyValue(const TDsVariant& Value);
    // The text stored as vtString.
    explicit TDsAnyValue(const std::string& Value);

    bool Equals(const IInterfacePtr& Value) const override;
    IInterfacePtr Clone() const override;
    std::string ToString() const override;

    bool IsNull() const override;
    TDsVariant GetValue() const override;
    bool GetBoolean() const override;
    int64_t GetInteger() const override;
    long double GetFloat() const override;
    std::string GetString() const override;
    std::u16string GetUnicodeString() const override;
    TDateTime GetDateTime() const override;

private:
    TDsVariant FValue;
};

// Interfaces travel in a Variant as their IInterface reference.
Variant DsVariantToOleVariant(const TDsVariant& Value);
Variant DsVariantArrayToOleVariant(const TDsVariantDynArray& Values);
// A byte array (of varByte elements) becomes a vtString holding its bytes,
// NULs included; any other array a null value.
TDsVariant OleVariantToZVariant(const Variant& Value);
// An array's elements, one value each; a value that is no array alone.
TDsVariantDynArray OleVariantToZVariantArray(const Variant& Value);
// The values of Count keys: an array of values, one per key (any of which
// may be a byte array), or the one key's value. A byte array given for a
// single key is that key's value, not a list of values.
TDsVariantDynArray OleVariantToKeyValues(const Variant& Value, size_t Count);
