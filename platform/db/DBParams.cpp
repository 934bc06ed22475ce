// Parameters and their collection; the provider's change record.
#include "db/DB.h"
#include "db/DBConsts.h"
#include "rtl/RtlConsts.h"

// ---------------------------------------------------------------------------
// TParam

TFieldType FieldTypeOfVariant(const Variant& value) {
    // The array test has to come first: a byte array's base type is varByte, so the switch would
    // make it ftSmallint instead of ftBlob. Arrays of other items have no field type.
    if (value.IsArray()) return value.BaseType() == varByte ? ftBlob : ftUnknown;
    switch (value.BaseType()) {
        case varSmallint:
        case varShortInt:
        case varByte:
            return ftSmallint;
        case varWord:
            return ftWord;
        case varInteger:
            return ftInteger;
        case varLongWord:
        case varInt64:
            // An unsigned 32-bit value goes to the 64-bit type because its upper half, such as
            // 4000000000, is beyond ftInteger.
            return ftLargeint;
        case varSingle:
        case varDouble:
        case varDecimal:
            return ftFloat;
        case varCurrency:
            return ftCurrency;
        case varDate:
            return ftDateTime;
        case varBoolean:
            return ftBoolean;
        case varString:
            return ftString;
        case varOleStr:
            return ftWideString;
        default:
            // A null or empty value ends here too, so SetValue leaves an untyped parameter open to
            // take its type from a later value.
            return ftUnknown;
    }
}

TParam::TParam(TParams* owner, std::string name, TFieldType dataType, TParamType paramType)
    : FOwner(owner), FName(std::move(name)), FDataType(dataType), FParamType(paramType) {}

void TParam::SetName(const std::string& name) {
    FName = name;
    // FindParam's index is keyed by name, so the owner must hear of a rename. A parameter may also
    // stand alone, without an owner.
    if (FOwner) FOwner->NameChanged();
}

void TParam::SetValue(const Variant& value) {
    FData = value;
    // The type is inferred once only: a parameter already ftString stays so when given the integer
    // 5. SetTypedValue is the way to replace both.
    if (FDataType == ftUnknown) FDataType = FieldTypeOfVariant(value);
}

void TParam::SetTypedValue(TFieldType type, const Variant& value) {
    FDataType = type;
    FData = value;
}

std::string TParam::GetAsString() const {
    if (IsNull()) return {};
    if (FData.IsArray()) {
        // The bytes are copied one for one, zero bytes included, with no conversion of their
        // encoding.
        std::vector<uint8_t> bytes = FData.ToBytes();
        return std::string(bytes.begin(), bytes.end());
    }
    return FData.ToString();
}

void TParam::SetAsString(const std::string& value) { SetTypedValue(ftString, Variant(value)); }
void TParam::SetAsMemo(const std::string& value) { SetTypedValue(ftMemo, Variant(value)); }
void TParam::SetAsBlob(const std::string& value) { SetTypedValue(ftBlob, Variant(value)); }

int16_t TParam::GetAsSmallInt() const {
    // A value beyond a SmallInt raises rather than reaching the server wrapped.
    return IsNull() ? 0 : static_cast<int16_t>(VarAsType(FData, varSmallint).RawInt());
}
void TParam::SetAsSmallInt(int16_t value) { SetTypedValue(ftSmallint, Variant(value)); }
int32_t TParam::GetAsInteger() const { return IsNull() ? 0 : FData.ToInteger(); }
void TParam::SetAsInteger(int32_t value) {
    SetTypedValue(ftInteger, Variant(static_cast<int>(value)));
}
int64_t TParam::GetAsLargeInt() const { return IsNull() ? 0 : FData.ToInt64(); }
void TParam::SetAsLargeInt(int64_t value) {
    // int64_t is long on some platforms and long long on others; the cast names one type for the
    // Variant on both.
    SetTypedValue(ftLargeint, Variant(static_cast<long long>(value)));
}
bool TParam::GetAsBoolean() const { return !IsNull() && FData.ToBoolean(); }
void TParam::SetAsBoolean(bool value) { SetTypedValue(ftBoolean, Variant(value)); }
double TParam::GetAsFloat() const { return IsNull() ? 0 : FData.ToDouble(); }
void TParam::SetAsFloat(double value) { SetTypedValue(ftFloat, Variant(value)); }
long double TParam::GetAsCurrency() const { return IsNull() ? 0 : FData.ToCurrency(); }
void TParam::SetAsCurrency(long double value) {
    SetTypedValue(ftCurrency, Variant::FromCurrency(value));
}
// A null reads as 0, which is also the moment 1899-12-30 00:00, so a caller that must tell them
// apart asks IsNull first. The numeric getters share this.
TDateTime TParam::GetAsDateTime() const { return IsNull() ? 0 : FData.ToDateTime(); }
// The three setters build the same kind of date value; only the field type tells a date, a time
// and a moment apart.
void TParam::SetAsDate(TDateTime value) { SetTypedValue(ftDate, Variant::FromDate(value)); }
void TParam::SetAsTime(TDateTime value) { SetTypedValue(ftTime, Variant::FromDate(value)); }
void TParam::SetAsDateTime(TDateTime value) { SetTypedValue(ftDateTime, Variant::FromDate(value)); }

// Takes the field's name, type and value but leaves FParamType as it was. A blob's content is
// taken as a string, and a null pointer changes nothing.
void TParam::AssignField(const TField* field) {
    if (!field) return;
    SetName(field->GetFieldName());
    FDataType = field->GetDataType();
    if (field->IsNull())
        Clear();
    else if (field->IsBlob())
        FData = Variant(field->GetAsString());
    else
        FData = field->GetAsVariant();
}

void TParam::Assign(const TPersistent* source) {
    const TParam* param = dynamic_cast<const TParam*>(source);
    if (!param) {
        TPersistent::Assign(source);
        return;
    }
    // The name goes through SetName so that this parameter's own owner is told; FOwner itself is
    // not copied, as the parameter stays in its collection.
    SetName(param->FName);
    FDataType = param->FDataType;
    FParamType = param->FParamType;
    FData = param->FData;
}

// ---------------------------------------------------------------------------
// TParams

TParam* TParams::GetItem(int index) const {
    if (index < 0 || index >= GetCount())
        TList::Error(SListIndexError, index);
    return FItems[index].get();
}

// The collection owns the parameter. The pointer returned outlives later additions, because the
// items are held by unique_ptr, but not Clear. Names are not checked for duplicates.
TParam* TParams::CreateParam(TFieldType dataType, const std::string& name, TParamType paramType) {
    FItems.push_back(std::make_unique<TParam>(this, name, dataType, paramType));
    return FItems.back().get();
}

void TParams::Clear() {
    FItems.clear();
    // The index holds plain pointers to the items just destroyed, and FIndexed counts the items
    // already indexed. Left at 20, it would keep the next 20 parameters out of the index.
    FIndex.clear();
    FIndexed = 0;
}

TParam* TParams::FindParam(std::string_view name) const {
    // A few parameters are searched in turn; more through their names'
    // index, which takes the parameters made since it was last asked.
    constexpr size_t Searched = 16;
    if (FItems.size() <= Searched) {
        for (const auto& param : FItems)
            if (SameText(param->GetName(), name)) return param.get();
        return nullptr;
    }
    // Zero means the index is to be built anew; old entries go first, since try_emplace would keep
    // them in place of the new ones.
    if (FIndexed == 0) FIndex.clear();
    // Only the tail is added: with 17 indexed and 20 present, three go in. For a repeated name
    // try_emplace keeps the first parameter, the one the search in turn finds too.
    for (; FIndexed < FItems.size(); ++FIndexed)
        FIndex.try_emplace(UpperCase(FItems[FIndexed]->GetName()), FItems[FIndexed].get());
    const auto found = FIndex.find(UpperCase(name));
    return found == FIndex.end() ? nullptr : found->second;
}

TParam* TParams::ParamByName(std::string_view name) const {
    TParam* param = FindParam(name);
    if (!param) DatabaseErrorFmt(SParameterNotFound, std::string(name));
    return param;
}

// Matches by name, not position; source parameters without a counterpart are passed over. The
// target takes the source's field type along with its value but keeps its own FParamType. If the
// source repeats a name, its last value stays.
void TParams::AssignValues(const TParams& source) {
    for (int i = 0; i < source.GetCount(); ++i) {
        const TParam* from = source.GetItem(i);
        if (TParam* to = FindParam(from->GetName()))
            to->SetTypedValue(from->FDataType, from->FData);
    }
}

void TParams::Assign(const TPersistent* source) {
    const TParams* params = dynamic_cast<const TParams*>(source);
    if (!params) {
        TPersistent::Assign(source);
        return;
    }
    // Clear would destroy the source's items before they were copied.
    if (params == this) return;
    Clear();
    // The placeholder name and types are all replaced by Assign; creating the parameter here gives
    // it this collection as owner.
    for (int i = 0; i < params->GetCount(); ++i)
        CreateParam(ftUnknown, "", ptUnknown)->Assign(params->GetItem(i));
}

// ---------------------------------------------------------------------------
// Provider change records

bool TProviderDeltaField::IsBlob() const { return IsBlobFieldType(DataType); }

// Bytes go out raw and other values as their text. A null or empty value gives an empty stream,
// not a null pointer, so the caller must look at NewValue to tell it from an empty text.
std::unique_ptr<TStream> TProviderDeltaField::NewValueStream() const {
    auto stream = std::make_unique<TMemoryStream>();
    if (NewValue.IsArray()) {
        std::vector<uint8_t> bytes = NewValue.ToBytes();
        stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    } else if (!NewValue.IsNull() && !NewValue.IsEmpty()) {
        std::string text = NewValue.ToString();
        stream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    }
    // Writing leaves the position at the end, where a reader would find nothing.
    stream->SetPosition(0);
    return stream;
}

// Answers the first field of that name, ignoring case, or null. The pointer leads into Fields, so
// it must not be kept past a change to that collection.
const TProviderDeltaField* TProviderDelta::FindField(std::string_view name) const {
    for (const TProviderDeltaField& field : Fields)
        if (SameText(field.FieldName, name)) return &field;
    return nullptr;
}
