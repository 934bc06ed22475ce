#include "rtl/Variants.h"

#include <cmath>
#include <limits>

#include "rtl/DateUtils.h"

namespace {

const char* TypeName(TVarType type) {
    if (type & varArray) return "Array";
    switch (type & varTypeMask) {
        case varEmpty: return "Empty";
        case varNull: return "Null";
        case varSmallint: return "SmallInt";
        case varInteger: return "Integer";
        case varSingle: return "Single";
        case varDouble: return "Double";
        case varCurrency: return "Currency";
        case varDate: return "Date";
        case varOleStr: return "OleStr";
        case varDispatch: return "Dispatch";
        case varError: return "Error";
        case varBoolean: return "Boolean";
        case varVariant: return "Variant";
        case varUnknown: return "Unknown";
        case varDecimal: return "Decimal";
        case varShortInt: return "ShortInt";
        case varByte: return "Byte";
        case varWord: return "Word";
        case varLongWord: return "LongWord";
        case varInt64: return "Int64";
        case varString: return "String";
        default: return "Unknown";
    }
}

[[noreturn]] void RaiseCast(TVarType from, TVarType to) {
    throw EVariantError(Format("Não foi possível converter o variante do tipo (%s) para o tipo (%s)",
                               TypeName(from), TypeName(to)));
}

[[noreturn]] void RaiseInvalidType() { throw EVariantError("Tipo de variante inválido"); }

[[noreturn]] void RaiseNotArray() { throw EVariantError("O variante não é um array"); }

// 96-bit magnitude of a decimal as (quotient, remainder) by 10.
void DivMod10(uint32_t& hi, uint64_t& lo, uint32_t& remainder) {
    // Process 32-bit limbs from the most significant.
    uint64_t limbs[3] = {hi, lo >> 32, lo & 0xFFFFFFFFu};
    uint64_t rem = 0;
    for (auto& limb : limbs) {
        uint64_t cur = (rem << 32) | limb;
        limb = cur / 10;
        rem = cur % 10;
    }
    hi = static_cast<uint32_t>(limbs[0]);
    lo = (limbs[1] << 32) | limbs[2];
    remainder = static_cast<uint32_t>(rem);
}

std::string DecimalToStr(const TDecimal& d, char decimalSep) {
    uint32_t hi = d.Hi32;
    uint64_t lo = d.Lo64;
    std::string digits;
    while (hi != 0 || lo != 0) {
        uint32_t r;
        DivMod10(hi, lo, r);
        digits.insert(digits.begin(), static_cast<char>('0' + r));
    }
    if (digits.empty()) return "0";
    int scale = d.Scale;
    if (static_cast<int>(digits.size()) <= scale) digits.insert(0, scale - digits.size() + 1, '0');
    std::string r = d.Negative ? "-" : "";
    r.append(digits, 0, digits.size() - scale);
    if (scale > 0) {
        std::string frac = digits.substr(digits.size() - scale);
        while (!frac.empty() && frac.back() == '0') frac.pop_back();
        if (!frac.empty()) {
            r += decimalSep;
            r += frac;
        }
    }
    return r;
}

int64_t RoundToInt64(long double v, TVarType from, TVarType to) {
    long double r = std::nearbyint(v);   // rounds half to even
    if (!(r >= -9223372036854775808.0L && r < 9223372036854775808.0L)) RaiseCast(from, to);
    return static_cast<int64_t>(r);
}

}  // namespace

// The digits of a number that keeps every one of them: an integer, a
// decimal or a wide decimal, as [-]digits[.digits] without trailing zeros
// after the point; false for any other value.
bool VarExactDigits(const Variant& v, std::string& digits) {
    switch (v.VarType()) {
        case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
        case varLongWord: case varInt64:
            digits = IntToStr(v.RawInt());
            return true;
        case varDecimal:
            digits = DecimalToStr(v.RawDecimal(), '.');
            return true;
        case varDouble:
            digits = v.WideDecimalDigits();
            return !digits.empty();
        default:
            return false;
    }
}

long double TDecimal::ToFloat() const {
    long double magnitude = static_cast<long double>(Hi32) * 18446744073709551616.0L +
                            static_cast<long double>(Lo64);
    long double v = magnitude / std::pow(10.0L, Scale);
    return Negative ? -v : v;
}

Variant::Variant(bool v) : FType(varBoolean), FInt(v ? -1 : 0) {}

Variant Variant::FromCurrency(long double c) {
    Variant v;
    v.FType = varCurrency;
    v.FInt = static_cast<int64_t>(std::llround(c * 10000.0L));
    v.FFloat = static_cast<double>(v.FInt / 10000.0L);
    return v;
}

Variant Variant::FromWideDecimal(double value, std::string_view digits) {
    Variant v(value);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    const size_t point = digits.find('.');
    std::string_view whole = digits.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    if (whole.empty() && fraction.empty()) return v;
    for (std::string_view part : {whole, fraction})
        for (char c : part)
            if (c < '0' || c > '9') return v;
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    if (whole.empty()) whole = "0";
    if (negative && (whole != "0" || !fraction.empty())) v.FStr = "-";
    v.FStr += whole;
    if (!fraction.empty()) {
        v.FStr += '.';
        v.FStr += fraction;
    }
    return v;
}

const std::string& Variant::WideDecimalDigits() const {
    static const std::string none;
    return FType == varDouble ? FStr : none;
}

Variant Variant::FromInterface(std::shared_ptr<void> intf, bool dispatch) {
    Variant v;
    v.FType = dispatch ? varDispatch : varUnknown;
    v.FIntf = std::move(intf);
    return v;
}

Variant Variant::CreateArray(int lowBound, int highBound, TVarType elementType) {
    if (highBound < lowBound - 1) throw EVariantError("Limites do array de variantes inválidos");
    Variant v;
    v.FType = static_cast<TVarType>(varArray | (elementType & varTypeMask));
    v.FArray = std::make_shared<ArrayData>();
    v.FArray->LowBound = lowBound;
    Variant blank;
    if ((elementType & varTypeMask) != varVariant) blank = VarAsType(Variant(), elementType & varTypeMask);
    v.FArray->Items.assign(static_cast<size_t>(highBound - lowBound + 1), blank);
    return v;
}

Variant Variant::ArrayOf(const TVariantArray& items) {
    Variant v;
    v.FType = varArray | varVariant;
    v.FArray = std::make_shared<ArrayData>();
    v.FArray->Items = items;
    return v;
}

Variant Variant::FromBytes(const std::vector<uint8_t>& bytes) {
    Variant v;
    v.FType = varArray | varByte;
    v.FArray = std::make_shared<ArrayData>();
    v.FArray->Items.reserve(bytes.size());
    for (uint8_t b : bytes) v.FArray->Items.emplace_back(b);
    return v;
}

bool Variant::IsOrdinal() const {
    switch (FType) {
        case varSmallint: case varInteger: case varBoolean: case varShortInt:
        case varByte: case varWord: case varLongWord: case varInt64:
            return true;
        default:
            return false;
    }
}

bool Variant::IsFloat() const {
    switch (FType) {
        case varSingle: case varDouble: case varDate: case varCurrency: case varDecimal:
            return true;
        default:
            return false;
    }
}

bool Variant::IsNumeric() const { return IsOrdinal() || IsFloat(); }

std::string Variant::ToString() const {
    switch (FType) {
        case varEmpty:
        case varNull:
            return {};
        case varBoolean:
            return FInt ? "True" : "False";
        case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
        case varLongWord: case varInt64: case varError:
            return IntToStr(FInt);
        case varSingle:
            return FloatToStrF(FFloat, TFloatFormat::ffGeneral, 7, 0);
        case varDouble:
            return FloatToStr(FFloat);
        case varCurrency:
            return CurrToStr(FInt / 10000.0L);
        case varDate:
            return DateTimeToStr(FFloat);
        case varDecimal:
            return DecimalToStr(FDecimal, FormatSettings().DecimalSeparator);
        case varString:
            return FStr;
        case varOleStr:
            return Utf16ToUtf8(FWide);
        default:
            RaiseCast(FType, varString);
    }
}

std::u16string Variant::ToWideString() const {
    if (FType == varOleStr) return FWide;
    return Utf8ToUtf16(ToString());
}

long double Variant::ToExtended() const {
    switch (FType) {
        case varEmpty:
            return 0;
        case varBoolean: case varSmallint: case varInteger: case varShortInt: case varByte:
        case varWord: case varLongWord: case varInt64:
            return static_cast<long double>(FInt);
        case varSingle: case varDouble: case varDate:
            return FFloat;
        case varCurrency:
            return FInt / 10000.0L;
        case varDecimal:
            return FDecimal.ToFloat();
        case varString:
        case varOleStr: {
            std::string s = ToString();
            long double v;
            if (TryStrToFloat(s, v, FormatSettings())) return v;
            // Texts made for SQL use the invariant point.
            if (TryStrToFloat(s, v, TFormatSettings::Invariant())) return v;
            RaiseCast(FType, varDouble);
        }
        default:
            RaiseCast(FType, varDouble);
    }
}

double Variant::ToDouble() const {
    long double v = ToExtended();
    if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<double>::max()) RaiseCast(FType, varDouble);
    return static_cast<double>(v);
}

int64_t Variant::ToInt64() const {
    switch (FType) {
        case varEmpty:
            return 0;
        case varBoolean: case varSmallint: case varInteger: case varShortInt: case varByte:
        case varWord: case varLongWord: case varInt64:
            return FInt;
        case varString:
        case varOleStr: {
            std::string s = ToString();
            int64_t v;
            if (TryStrToInt64(s, v)) return v;
            return RoundToInt64(ToExtended(), FType, varInt64);
        }
        default:
            return RoundToInt64(ToExtended(), FType, varInt64);
    }
}

int32_t Variant::ToInteger() const {
    int64_t v = ToInt64();
    if (v < INT32_MIN || v > INT32_MAX) {
        // A 32-bit unsigned value keeps its bits, as the platform does.
        if (FType == varLongWord) return static_cast<int32_t>(static_cast<uint32_t>(v));
        RaiseCast(FType, varInteger);
    }
    return static_cast<int32_t>(v);
}

long double Variant::ToCurrency() const {
    if (FType == varCurrency) return FInt / 10000.0L;
    return std::nearbyint(ToExtended() * 10000.0L) / 10000.0L;
}

bool Variant::ToBoolean() const {
    switch (FType) {
        case varEmpty:
            return false;
        case varBoolean: case varSmallint: case varInteger: case varShortInt: case varByte:
        case varWord: case varLongWord: case varInt64:
            return FInt != 0;
        case varString:
        case varOleStr: {
            bool b;
            if (TryStrToBool(ToString(), b)) return b;
            RaiseCast(FType, varBoolean);
        }
        default:
            if (IsFloat()) return ToExtended() != 0;
            RaiseCast(FType, varBoolean);
    }
}

TDateTime Variant::ToDateTime() const {
    switch (FType) {
        case varDate:
            return FFloat;
        case varString:
        case varOleStr: {
            TDateTime d;
            std::string s = ToString();
            if (TryStrToDateTime(s, d, FormatSettings())) return d;
            if (TryStrToDateTime(s, d, TFormatSettings::Invariant())) return d;
            RaiseCast(FType, varDate);
        }
        default:
            return static_cast<TDateTime>(ToExtended());
    }
}

std::shared_ptr<void> Variant::ToInterface() const {
    switch (FType) {
        case varEmpty:
        case varNull:
            return nullptr;
        case varUnknown:
        case varDispatch:
            return FIntf;
        default:
            RaiseCast(FType, varUnknown);
    }
}

std::vector<uint8_t> Variant::ToBytes() const {
    if (!IsArray()) RaiseNotArray();
    std::vector<uint8_t> r;
    r.reserve(FArray->Items.size());
    for (const Variant& item : FArray->Items) {
        int64_t v = item.ToInt64();
        if (v < 0 || v > 255) RaiseCast(item.VarType(), varByte);
        r.push_back(static_cast<uint8_t>(v));
    }
    return r;
}

int Variant::ArrayLowBound() const {
    if (!IsArray()) RaiseNotArray();
    return FArray->LowBound;
}

int Variant::ArrayHighBound() const {
    if (!IsArray()) RaiseNotArray();
    return FArray->LowBound + static_cast<int>(FArray->Items.size()) - 1;
}

const Variant& Variant::GetElement(int index) const {
    if (!IsArray()) RaiseNotArray();
    int i = index - FArray->LowBound;
    if (i < 0 || i >= static_cast<int>(FArray->Items.size()))
        throw EVariantError("Índice do array de variantes fora dos limites");
    return FArray->Items[i];
}

void Variant::PutElement(int index, const Variant& value) {
    if (!IsArray()) RaiseNotArray();
    int i = index - FArray->LowBound;
    if (i < 0 || i >= static_cast<int>(FArray->Items.size()))
        throw EVariantError("Índice do array de variantes fora dos limites");
    // Copies share the array until one of them changes it.
    if (FArray.use_count() > 1) FArray = std::make_shared<ArrayData>(*FArray);
    TVarType element = BaseType();
    FArray->Items[i] = element == varVariant ? value : VarAsType(value, element);
}

const TVariantArray& Variant::Elements() const {
    if (!IsArray()) RaiseNotArray();
    return FArray->Items;
}

bool Variant::operator==(const Variant& other) const {
    if (FType == varNull || other.FType == varNull) return FType == other.FType;
    if (IsArray() || other.IsArray()) {
        if (!IsArray() || !other.IsArray()) return false;
        if (FArray == other.FArray) return true;
        return FArray->LowBound == other.FArray->LowBound && FArray->Items == other.FArray->Items;
    }
    if (FType == varEmpty && other.FType == varEmpty) return true;
    if (FType == varUnknown || FType == varDispatch || other.FType == varUnknown ||
        other.FType == varDispatch)
        return FType == other.FType && FIntf == other.FIntf;
    if (IsStringType() && other.IsStringType()) return ToString() == other.ToString();
    // Empty compares as zero or as the empty text.
    if (FType == varEmpty) return other.IsStringType() ? other.ToString().empty() : other.ToExtended() == 0;
    if (other.FType == varEmpty) return other == *this;
    if (IsOrdinal() && other.IsOrdinal()) return FInt == other.FInt;
    if (IsStringType() || other.IsStringType()) {
        // A text against a number: as numbers when the text reads as one.
        const Variant& text = IsStringType() ? *this : other;
        const Variant& number = IsStringType() ? other : *this;
        long double v;
        if (TryStrToFloat(text.ToString(), v, FormatSettings())) return v == number.ToExtended();
        return text.ToString() == number.ToString();
    }
    if (FType == varError || other.FType == varError) return FType == other.FType && FInt == other.FInt;
    // Digits beyond what an extended float keeps tell neighbours apart.
    if (std::string left, right; VarExactDigits(*this, left) && VarExactDigits(other, right)) return left == right;
    return ToExtended() == other.ToExtended();
}

std::string VarToStr(const Variant& v) { return v.ToString(); }

std::string VarToStrDef(const Variant& v, const std::string& def) {
    return v.IsNull() ? def : v.ToString();
}

Variant VarArrayOf(const TVariantArray& items) { return Variant::ArrayOf(items); }

Variant VarArrayCreate(int lowBound, int highBound, TVarType elementType) {
    return Variant::CreateArray(lowBound, highBound, elementType);
}

int VarArrayDimCount(const Variant& v) { return v.IsArray() ? 1 : 0; }

Variant VarAsType(const Variant& v, TVarType type) {
    if (v.VarType() == type) return v;
    if (v.IsNull() && type != varEmpty) return v;
    switch (type) {
        case varEmpty: return Variant();
        case varNull: return Variant::Null();
        case varSmallint: {
            int64_t i = v.ToInt64();
            if (i < INT16_MIN || i > INT16_MAX) RaiseCast(v.VarType(), type);
            return Variant(static_cast<int16_t>(i));
        }
        case varInteger: return Variant(static_cast<int>(v.ToInteger()));
        case varSingle: return Variant(static_cast<float>(v.ToDouble()));
        case varDouble: return Variant(v.ToDouble());
        case varCurrency: return Variant::FromCurrency(v.ToCurrency());
        case varDate: return Variant::FromDate(v.ToDateTime());
        case varOleStr: return Variant(v.ToWideString());
        case varBoolean: return Variant(v.ToBoolean());
        case varVariant: return v;
        case varShortInt: {
            int64_t i = v.ToInt64();
            if (i < INT8_MIN || i > INT8_MAX) RaiseCast(v.VarType(), type);
            return Variant(static_cast<int8_t>(i));
        }
        case varByte: {
            int64_t i = v.ToInt64();
            if (i < 0 || i > 255) RaiseCast(v.VarType(), type);
            return Variant(static_cast<uint8_t>(i));
        }
        case varWord: {
            int64_t i = v.ToInt64();
            if (i < 0 || i > 65535) RaiseCast(v.VarType(), type);
            return Variant(static_cast<uint16_t>(i));
        }
        case varLongWord: {
            int64_t i = v.ToInt64();
            if (i < 0 || i > static_cast<int64_t>(UINT32_MAX)) RaiseCast(v.VarType(), type);
            return Variant(static_cast<uint32_t>(i));
        }
        case varInt64: return Variant(static_cast<long long>(v.ToInt64()));
        case varString: return Variant(v.ToString());
        default: RaiseInvalidType();
    }
}
