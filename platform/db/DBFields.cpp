// Fields of every kind, the field collection and the field definitions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

#include "db/DB.h"
#include "db/DBConsts.h"
#include "rtl/DateUtils.h"
#include "rtl/RtlConsts.h"

namespace {

bool IsBlank(const std::string& text) { return Trim(text).empty(); }

// A number as a user types it, with the format's separators, made plain:
// where the thousands separator is another character than the decimal
// one, it stands between groups of three digits before the decimal
// separator and goes ("1.234.567,5" is "1234567,5"). False where it stands
// anywhere else ("1.5", "1.0000", ".500"): the text is no number. A text
// without it comes back as it is.
bool UngroupedNumber(const std::string& text, std::string& plain) {
    const TFormatSettings& settings = FormatSettings();
    const char thousands = settings.ThousandSeparator;
    if (thousands == settings.DecimalSeparator || text.find(thousands) == std::string::npos) {
        plain = text;
        return true;
    }
    const std::string trimmed = Trim(text);
    size_t at = !trimmed.empty() && (trimmed[0] == '-' || trimmed[0] == '+') ? 1 : 0;
    std::string digits = trimmed.substr(0, at);
    size_t group = 0;
    bool grouped = true, first = true;
    for (; at < trimmed.size() && trimmed[at] != settings.DecimalSeparator; ++at) {
        const char c = trimmed[at];
        if (c >= '0' && c <= '9') {
            digits += c;
            ++group;
            grouped = grouped && group <= 3;
        } else if (c == thousands) {
            grouped = grouped && group > 0 && (first || group == 3);
            first = false;
            group = 0;
        } else {
            break;
        }
    }
    grouped = grouped && group == 3 && !first;
    if (!grouped || trimmed.find(thousands, at) != std::string::npos) return false;
    plain = digits + trimmed.substr(at);
    return true;
}

// A whole number as a user types it, made plain for SetAsString; a text
// whose thousands separators make it no whole number is refused as typed,
// and so is one with a hexadecimal prefix ("$10", "0x10"), which a user
// never means as 16. A blank text stays blank and clears the field.
std::string PlainTypedInteger(const std::string& text) {
    std::string plain;
    int64_t value = 0;
    if (!UngroupedNumber(text, plain) || (!IsBlank(plain) && !TryDecimalStrToInt64(plain, value)))
        throw EConvertError(Format(SInvalidInteger, text));
    return plain;
}

// The exact digits of a decimal, a currency amount, or a double carrying a
// wide decimal's digits: "-", the whole digits, "." and the fraction; empty
// for any other value.
std::string ExactDigitsOf(const Variant& value) {
    if (value.VarType() == varCurrency) {
        // Ten-thousandths, whole in an extended value: near the top of the
        // range a double keeps no more than an eighth.
        const int64_t scaled = std::llround(value.ToCurrency() * 10000.0L);
        const uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
        std::string digits = std::to_string(magnitude);
        if (digits.size() <= 4) digits.insert(0, 5 - digits.size(), '0');
        digits.insert(digits.size() - 4, ".");
        return (scaled < 0 ? "-" : "") + digits;
    }
    // Whole numbers take the field's own way.
    if (value.VarType() != varDecimal && value.VarType() != varDouble) return {};
    std::string digits;
    return VarExactDigits(value, digits) ? digits : std::string();
}

// Digits (as ExactDigitsOf gives them) rounded to the nearest whole number,
// halves away from zero as std::round does; false for one beyond Int64.
bool RoundedDigits(const std::string& digits, int64_t& whole) {
    const bool negative = !digits.empty() && digits.front() == '-';
    size_t at = negative ? 1 : 0;
    unsigned __int128 magnitude = 0;
    for (; at < digits.size() && digits[at] != '.'; ++at) {
        magnitude = magnitude * 10 + static_cast<unsigned>(digits[at] - '0');
        if (magnitude > static_cast<unsigned __int128>(UINT64_MAX)) return false;
    }
    if (at + 1 < digits.size() && digits[at + 1] >= '5') ++magnitude;
    const auto limit = static_cast<unsigned __int128>(INT64_MAX) + (negative ? 1 : 0);
    if (magnitude > limit) return false;
    whole = negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(magnitude))
                     : static_cast<int64_t>(magnitude);
    return true;
}

// Digits as a message shows a number: the locale's decimal separator.
std::string ShownDigits(std::string digits) {
    std::replace(digits.begin(), digits.end(), '.', FormatSettings().DecimalSeparator);
    return digits;
}

// A field's whole number read as an Integer: one beyond its range raises
// SFieldRangeError rather than coming out as another number.
int32_t CheckedInteger(const TField* field, int64_t value) {
    if (value < INT32_MIN || value > INT32_MAX)
        DatabaseErrorFmt(SFieldRangeError, IntToStr(value), field->GetDisplayName(), IntToStr(INT32_MIN),
                         IntToStr(INT32_MAX));
    return static_cast<int32_t>(value);
}

}   // namespace

// A character starts at every byte that does not continue one.
size_t CharactersLengthScan(const char* Text, size_t Length, int32_t Size) {
    if (Length <= static_cast<size_t>(std::max(Size, 0))) return Length;
    int32_t characters = 0;
    for (size_t i = 0; i < Length; ++i) {
        if ((static_cast<uint8_t>(Text[i]) & 0xC0) == 0x80) continue;
        if (characters == Size) return i;
        ++characters;
    }
    return Length;
}

std::string CutToCharacters(const std::string& Text, int32_t Size) {
    if (Size <= 0) return {};
    // A byte that starts no character (a broken sequence) counts none: such
    // a text is bounded by the bytes of the room too, which it overran.
    return Text.substr(0, std::min(CharactersLength(Text.data(), Text.size(), Size), StringByteRoom(Size)));
}

// ---------------------------------------------------------------------------
// Field definitions

TFieldDef::TFieldDef(TFieldDefs* owner, std::string name, TFieldType dataType, int32_t size,
                     int32_t fieldNo, bool required)
    : Name(std::move(name)),
      DataType(dataType),
      Size(size),
      FieldNo(fieldNo),
      Required(required),
      FOwner(owner) {}

int TFieldDef::GetIndex() const {
    for (int i = 0; i < FOwner->GetCount(); ++i)
        if (FOwner->GetItem(i) == this) return i;
    return -1;
}

TField* TFieldDef::CreateField(TComponent* owner) const {
    TField* field = CreateDefaultField(DataType, owner, Name);
    if (!field) return nullptr;
    try {
        field->SetFieldName(Name);
        field->SetSize(Size);
        field->SetRequired(Required);
        field->SetReadOnly(Attributes.Contains(faReadonly));
        field->SetDataSet(FOwner->GetDataSet());
    } catch (...) {
        delete field;
        throw;
    }
    return field;
}

TFieldDef* TFieldDefs::Add(const std::string& name, TFieldType dataType, int32_t size,
                           int32_t fieldNo, bool required) {
    if (fieldNo <= 0) fieldNo = GetCount() + 1;
    if (FSpare.empty()) {
        FItems.push_back(std::make_unique<TFieldDef>(this, name, dataType, size, fieldNo, required));
    } else {
        // A definition cleared away is made again as a new one is made, its
        // name's room kept.
        FItems.push_back(std::move(FSpare.back()));
        FSpare.pop_back();
        // Every member as the constructor leaves it.
        TFieldDef& def = *FItems.back();
        def.Name.assign(name);
        def.DataType = dataType;
        def.Size = size;
        def.FieldNo = fieldNo;
        def.Required = required;
        def.Attributes = TFieldAttributes();
        def.Precision = 0;
    }
    return FItems.back().get();
}

void TFieldDefs::Clear() {
    // At most as many kept as the widest definitions seen.
    FSpare.reserve(FSpare.size() + FItems.size());
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) FSpare.push_back(std::move(*it));
    FItems.clear();
    FUpdated = false;
}

TFieldDef* TFieldDefs::GetItem(int index) const {
    if (index < 0 || index >= GetCount())
        TList::Error(SListIndexError, index);
    return FItems[index].get();
}

int TFieldDefs::IndexOf(std::string_view name) const {
    for (int i = 0; i < GetCount(); ++i)
        if (SameText(FItems[i]->Name, name)) return i;
    return -1;
}

TFieldDef* TFieldDefs::FindDef(std::string_view name) const {
    int index = IndexOf(name);
    return index < 0 ? nullptr : FItems[index].get();
}

TFieldDef* TFieldDefs::Find(std::string_view name) const {
    TFieldDef* def = FindDef(name);
    if (!def) DatabaseErrorFmt(SFieldNotFound, std::string(name));
    return def;
}

void TFieldDefs::Update() {
    if (FUpdated) return;
    FDataSet->BuildFieldDefs();
    FUpdated = true;
}

// ---------------------------------------------------------------------------
// The field collection

int TFields::IndexOf(const TField* field) const {
    for (int i = 0; i < GetCount(); ++i)
        if (FList[i] == field) return i;
    return -1;
}

TField* TFields::FindField(std::string_view name) const {
    for (TField* field : FList) {
        // Names mostly differ in length: only one of the same length is
        // compared letter by letter.
        const std::string& fieldName = field->GetFieldName();
        if (fieldName.size() == name.size() && SameText(fieldName, name)) return field;
    }
    return nullptr;
}

TField* TFields::FieldByName(std::string_view name) const {
    TField* field = FindField(name);
    if (!field) DatabaseErrorFmt(SFieldNotFound, std::string(name));
    return field;
}

void TFields::IndexError(int index) { TList::Error(SListIndexError, index); }

void TFields::Clear() {
    // Each field takes itself out of the list as it goes.
    while (!FList.empty()) delete FList.back();
}

void TFields::Add(TField* field) {
    FList.push_back(field);
    field->FDataSet = FDataSet;
}

void TFields::Remove(TField* field) {
    // Fields mostly go last first (Clear): looked for from the end.
    const auto found = std::find(FList.rbegin(), FList.rend(), field);
    if (found != FList.rend()) FList.erase(std::next(found).base());
    field->FDataSet = nullptr;
    field->FSlotKind = fskNone;
    field->FReferencedKind = fskNone;
}

void TFields::Move(TField* field, int index) {
    int current = IndexOf(field);
    if (current < 0) return;
    index = std::max(0, std::min(index, GetCount() - 1));
    FList.erase(FList.begin() + current);
    FList.insert(FList.begin() + index, field);
}

// ---------------------------------------------------------------------------
// TField

TField::TField(TComponent* owner) : TComponent(owner) {}

TField::~TField() {
    if (!FDataSet) return;
    // The record buffers hold one column per field: the dataset closes before
    // its field list changes.
    if (FDataSet->GetActive() && !FDataSet->IsDestroying()) {
        try {
            FDataSet->Close();
        } catch (const std::exception& e) {
            ShowException(e);
        }
    }
    FDataSet->FFields->Remove(this);
}

void TField::CheckInactive() const {
    if (FDataSet) FDataSet->CheckInactive();
}

void TField::SetDataSet(TDataSet* dataSet) {
    if (dataSet == FDataSet) return;
    CheckInactive();
    if (dataSet) dataSet->CheckInactive();
    if (FDataSet) FDataSet->FFields->Remove(this);
    if (dataSet) dataSet->FFields->Add(this);
}

void TField::SetFieldName(const std::string& name) {
    CheckInactive();
    FFieldName = name;
}

void TField::SetFieldKind(TFieldKind kind) {
    if (kind == FFieldKind) return;
    CheckInactive();
    FFieldKind = kind;
}

void TField::SetCalculated(bool value) {
    if (value)
        SetFieldKind(fkCalculated);
    else if (FFieldKind == fkCalculated)
        SetFieldKind(fkData);
}

void TField::SetLookup(bool value) {
    if (value)
        SetFieldKind(fkLookup);
    else if (FFieldKind == fkLookup)
        SetFieldKind(fkData);
}

void TField::SetSize(int32_t size) {
    CheckInactive();
    FSize = size;
}

void TField::SetDisplayLabel(const std::string& label) {
    if (label == FDisplayLabel) return;
    FDisplayLabel = label;
    PropertyChanged(true);
}

int32_t TField::GetDisplayWidth() const {
    return FDisplayWidth > 0 ? FDisplayWidth : GetDefaultWidth();
}

void TField::SetDisplayWidth(int32_t width) {
    if (width == FDisplayWidth) return;
    FDisplayWidth = width;
    PropertyChanged(true);
}

void TField::SetVisible(bool value) {
    if (value == FVisible) return;
    FVisible = value;
    PropertyChanged(true);
}

void TField::SetAlignment(TAlignment value) {
    if (value == FAlignment) return;
    FAlignment = value;
    PropertyChanged(false);
}

int TField::GetIndex() const { return FDataSet ? FDataSet->FFields->IndexOf(this) : -1; }

void TField::SetIndex(int index) {
    if (!FDataSet) return;
    CheckInactive();
    FDataSet->FFields->Move(this, index);
}

bool TField::GetCanModify() const {
    if (FReadOnly || !FDataSet) return false;
    switch (FFieldKind) {
        case fkData:
        case fkInternalCalc:
            return FFieldNo > 0 && FDataSet->CanModify();
        case fkLookup:
            return FDataSet->CanModify();
        case fkCalculated:
            break;
    }
    return false;
}

void TField::SetLookupDataSet(TDataSet* dataSet) {
    if (dataSet == FLookupDataSet) return;
    if (FLookupDataSet) FLookupDataSet->RemoveFreeNotification(this);
    FLookupDataSet = dataSet;
    if (dataSet) dataSet->FreeNotification(this);
}

void TField::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == FLookupDataSet) FLookupDataSet = nullptr;
}

void TField::PropertyChanged(bool layoutAffected) {
    if (FDataSet && FDataSet->GetActive())
        FDataSet->DataEvent(layoutAffected ? deLayoutChange : deDataSetChange);
}

void TField::SetRecordSlot(int32_t offset, TFieldSlotKind kind) {
    FSlotKind = FDataSet && offset >= 0 ? kind : fskNone;
    FSlotOffset = offset;
    FSlotSize = kind == fskValue ? std::max(GetDataSize(), 0) : 0;
    FReferencedKind = fskNone;
    FReferencedOffset = 0;
}

void TField::SetReferencedSlot(int32_t offset, TFieldSlotKind kind) {
    FReferencedKind = FSlotKind != fskNone && offset >= 0 ? kind : fskNone;
    FReferencedOffset = offset;
    // BrowsedSlot takes a referenced slot as it finds it.
    if (FReferencedKind == fskNone) FSlotKind = fskNone;
}

// Every read of a field with a slot starts here: kept inline.
namespace {

// A slot's null byte says null by its lowest bit (see SetRecordSlot).
[[gnu::always_inline]] inline bool IsNullSlot(const uint8_t* slot) { return (slot[0] & 1) != 0; }

}  // namespace

[[gnu::always_inline]] inline const uint8_t* TField::BrowsedSlot(TFieldSlotKind& kind) const {
    if (FSlotKind == fskNone || FValidating) return nullptr;
    const TDataSet& dataSet = *FDataSet;
    // The dataset never counts more records than it holds buffers, so one
    // unsigned comparison keeps the active record inside both.
    const auto record = static_cast<unsigned>(dataSet.FActiveRecord);
    if (dataSet.FState != dsBrowse || record >= static_cast<unsigned>(dataSet.FRecordCount))
        return nullptr;
    const uint8_t* buffer = dataSet.FBuffers.data()[record];
    if (dataSet.FRecordReference != 0) {
        const uint8_t* row;
        std::memcpy(&row, buffer + dataSet.FRecordReference, sizeof(row));
        if (row) {
            kind = FReferencedKind;
            return row + FReferencedOffset;
        }
    }
    kind = FSlotKind;
    return buffer + FSlotOffset;
}

namespace {

// The exchange value of a date, time or date-time field for a moment.
void DateTimeToExchange(TFieldType type, TDateTime value, void* buffer) {
    switch (type) {
        case ftDate: {
            const int32_t days = DateTimeToTimeStamp(value).Date;
            std::memcpy(buffer, &days, sizeof(days));
            break;
        }
        case ftTime: {
            const int32_t msecs = DateTimeToTimeStamp(value).Time;
            std::memcpy(buffer, &msecs, sizeof(msecs));
            break;
        }
        default: {
            const double msecs = DateTimeToMSecs(value);
            std::memcpy(buffer, &msecs, sizeof(msecs));
            break;
        }
    }
}

// The double of a decimal of Scale digits after the point where its digits
// and the power of ten of its scale are exact doubles, so that one division
// rounds it to the nearest; false otherwise.
[[gnu::always_inline]] inline bool ExactScaledDouble(unsigned __int128 magnitude, bool negative,
                                                     uint8_t scale, double& result) {
    static constexpr double tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (scale >= std::size(tens)) return false;
    if (magnitude >> 53 != 0) return false;
    result = static_cast<double>(static_cast<uint64_t>(magnitude)) / tens[scale];
    if (negative) result = -result;
    return true;
}

// The double of an fskDecimal value (the bytes after the null byte), as
// ExactScaledDouble.
[[gnu::always_inline]] inline bool ExactDecimalDouble(const uint8_t* value, double& result) {
    __int128 unscaled;
    std::memcpy(&unscaled, value, sizeof(unscaled));
    const auto magnitude = unscaled < 0 ? -static_cast<unsigned __int128>(unscaled)
                                        : static_cast<unsigned __int128>(unscaled);
    return ExactScaledDouble(magnitude, unscaled < 0, value[sizeof(unscaled)], result);
}

// The same for an fskShortDecimal value.
[[gnu::always_inline]] inline bool ShortDecimalDouble(const uint8_t* value, double& result) {
    // The null byte and the 7 bytes of the value in one load, the value
    // sign-extended from them.
    uint64_t word;
    std::memcpy(&word, value - 1, sizeof(word));
    const int64_t unscaled = static_cast<int64_t>(word) >> 8;
    const auto magnitude = unscaled < 0 ? -static_cast<uint64_t>(unscaled) : static_cast<uint64_t>(unscaled);
    return ExactScaledDouble(magnitude, unscaled < 0, value[7], result);
}

// The text of a present slot of a text kind (fskText, or a reference in a
// referred row): its whole length, a zero byte inside counted (up to the
// first zero byte where an fskText slot keeps no length within Room).
[[gnu::always_inline]] inline std::string_view SlotText(const uint8_t* slot, TFieldSlotKind kind,
                                                       size_t room) {
    if (kind == fskText) {
        const auto* value = reinterpret_cast<const char*>(slot + 1);
        uint32_t length;
        std::memcpy(&length, slot - sizeof(length), sizeof(length));
        return {value, length <= room ? length : strnlen(value, room)};
    }
    uint32_t distance = 0;
    if (kind == fskTextReferenceWide) {
        std::memcpy(&distance, slot + 1, sizeof(distance));
    } else {
        uint16_t narrow;
        std::memcpy(&narrow, slot + 1, sizeof(narrow));
        distance = narrow;
    }
    const uint8_t* value = slot + distance;
    if (value[0] != 0xFF) return {reinterpret_cast<const char*>(value + 1), value[0]};
    uint32_t length;
    std::memcpy(&length, value + 1, sizeof(length));
    return {reinterpret_cast<const char*>(value + 1 + sizeof(length)), length};
}

// The moment of a present slot of a date or time kind; false where the
// dataset must be asked.
[[gnu::always_inline]] inline bool SlotMoment(const uint8_t* slot, TFieldSlotKind kind,
                                              TDateTime& moment) {
    if (kind == fskDays) {
        int32_t days;
        std::memcpy(&days, slot + 1, sizeof(days));
        if (days >= (1 << 23) || days <= -(1 << 23)) return false;
        moment = days;
        return true;
    }
    std::memcpy(&moment, slot + 1, sizeof(moment));
    // A server's moment past its day's last millisecond reads in its day.
    moment = KeptInItsDay(moment);
    return true;
}

// The content of a present fskStream slot kept with the row; false where
// the dataset must be asked.
[[gnu::always_inline]] inline bool InlineStreamContent(const uint8_t* slot, std::string_view& content) {
    uintptr_t raw;
    std::memcpy(&raw, slot + 1, sizeof(raw));
    if ((raw & 1) == 0) return false;
    const auto* record = reinterpret_cast<const uint8_t*>(raw & ~uintptr_t{1});
    uint16_t length;
    std::memcpy(&length, record, sizeof(length));
    content = {reinterpret_cast<const char*>(record + sizeof(length)), length};
    return true;
}

template <size_t Size>
void CopySlotValue(const uint8_t* slot, bool present, void* buffer) {
    if (present)
        std::memcpy(buffer, slot + 1, Size);
    else
        std::memset(buffer, 0, Size);
}

}   // namespace

bool TField::GetData(void* buffer, bool nativeFormat) const {
    TFieldSlotKind kind;
    if (const uint8_t* slot = BrowsedSlot(kind)) {
        const bool present = !IsNullSlot(slot);
        // A present blob may still read as empty: the dataset says, unless
        // its content is kept with the row.
        if (kind == fskStream) {
            std::string_view content;
            if (!present || (!buffer && InlineStreamContent(slot, content))) return present;
        } else if (!buffer) {
            return present;
        }
        switch (kind) {
            case fskValue:
                // A null value reads as zero bytes.
                switch (FSlotSize) {
                    case 2: CopySlotValue<2>(slot, present, buffer); break;
                    case 4: CopySlotValue<4>(slot, present, buffer); break;
                    case 8: CopySlotValue<8>(slot, present, buffer); break;
                    default:
                        if (present)
                            std::memcpy(buffer, slot + 1, static_cast<size_t>(FSlotSize));
                        else
                            std::memset(buffer, 0, static_cast<size_t>(FSlotSize));
                }
                return present;
            case fskText: {
                if (!present) return false;
                const auto* text = reinterpret_cast<const char*>(slot + 1);
                const size_t length = CharactersLength(text, strnlen(text, StringByteRoom(FSize)), FSize);
                std::memcpy(buffer, text, length);
                static_cast<char*>(buffer)[length] = '\0';
                return true;
            }
            case fskTextReference:
            case fskTextReferenceWide: {
                if (!present) return false;
                // Up to the first zero byte, as the text of a record slot.
                const std::string_view whole = SlotText(slot, kind, 0);
                const size_t count = strnlen(whole.data(), std::min(whole.size(), StringByteRoom(FSize)));
                const size_t length = CharactersLength(whole.data(), count, FSize);
                std::memcpy(buffer, whole.data(), length);
                static_cast<char*>(buffer)[length] = '\0';
                return true;
            }
            case fskDateTime:
            case fskDays: {
                if (!present) return false;
                TDateTime value;
                if (!SlotMoment(slot, kind, value)) break;
                DateTimeToExchange(FDataType, value, buffer);
                return true;
            }
            case fskDecimal:
            case fskShortDecimal: {
                if (!present) return false;
                double value;
                if (!(kind == fskDecimal ? ExactDecimalDouble(slot + 1, value)
                                         : ShortDecimalDouble(slot + 1, value)))
                    break;
                std::memcpy(buffer, &value, sizeof(value));
                return true;
            }
            default:
                break;
        }
    }
    if (!FDataSet) DatabaseErrorFmt(SFieldNoDataSet, GetDisplayName());
    if (FValidating) {
        if (!FValueBuffer) return false;
        if (buffer) CopyData(FValueBuffer, buffer);
        return true;
    }
    return FDataSet->ReadFieldDataNative(const_cast<TField*>(this), buffer, nativeFormat);
}

void TField::SetData(const void* buffer, bool nativeFormat) {
    if (!FDataSet) DatabaseErrorFmt(SFieldNoDataSet, GetDisplayName());
    FDataSet->WriteFieldDataNative(this, buffer, nativeFormat);
}

bool TField::WriteDecimalText(const std::string& text) {
    return FDataSet && FDataSet->WriteFieldDecimalText(this, text);
}

bool TField::ReadDecimalText(std::string& text) const {
    return FDataSet && !FValidating && FDataSet->ReadFieldDecimalText(this, text);
}

void TField::CopyData(const void* source, void* dest) const {
    std::memcpy(dest, source, static_cast<size_t>(GetDataSize()));
}

void TField::Validate(const void* buffer) {
    if (!OnValidate) return;
    FValidating = true;
    FValueBuffer = buffer;
    try {
        OnValidate(this);
    } catch (...) {
        FValidating = false;
        FValueBuffer = nullptr;
        throw;
    }
    FValidating = false;
    FValueBuffer = nullptr;
}

void TField::Change() {
    if (OnChange) OnChange(this);
}

void TField::FocusControl() {
    if (!FDataSet || !FDataSet->GetActive()) return;
    TField* field = this;
    FDataSet->DataEvent(deFocusControl, reinterpret_cast<intptr_t>(&field));
}

[[gnu::always_inline]] inline std::string TField::Transliterated(std::string_view text,
                                                                 bool toOem) const {
    if (!FTransliterate || !FDataSet || !FDataSet->TranslatesText()) return std::string(text);
    return Translated(text, toOem);
}

std::string TField::Translated(std::string_view text, bool toOem) const {
    std::string result;
    FDataSet->TranslateText(text, result, toOem);
    return result;
}

bool TField::ReadBlobContent(std::string& data) const {
    TFieldSlotKind kind;
    if (FSlotKind == fskStream)
        if (const uint8_t* slot = BrowsedSlot(kind)) {
            std::string_view content;
            if (IsNullSlot(slot)) {
                data.clear();
                return true;
            }
            if (InlineStreamContent(slot, content)) {
                // A text longer than the string holds is made anew
                // (cheaper than growing it in place).
                if (content.size() > data.capacity())
                    data = std::string(content);
                else
                    data.assign(content);
                return true;
            }
        }
    if (!FDataSet) DatabaseErrorFmt(SFieldNoDataSet, GetDisplayName());
    return FDataSet->ReadBlobData(const_cast<TField*>(this), data);
}

template <typename T>
[[gnu::always_inline]] inline bool TField::GetNumberData(T& value) const {
    static_assert(std::is_arithmetic_v<T>);
    TFieldSlotKind kind;
    if (FSlotKind == fskValue && FSlotSize == static_cast<int32_t>(sizeof(T)))
        if (const uint8_t* slot = BrowsedSlot(kind)) {
            if (IsNullSlot(slot)) {
                value = 0;
                return false;
            }
            std::memcpy(&value, slot + 1, sizeof(T));
            return true;
        }
    // A double of an exact decimal, as GetData reads it.
    if constexpr (std::is_same_v<T, double>)
        if (FSlotKind == fskDecimal)
            if (const uint8_t* slot = BrowsedSlot(kind)) {
                if (IsNullSlot(slot)) {
                    value = 0;
                    return false;
                }
                if (kind == fskDecimal ? ExactDecimalDouble(slot + 1, value) : ShortDecimalDouble(slot + 1, value))
                    return true;
            }
    return GetData(&value);
}

[[gnu::always_inline]] inline bool TField::SlotTextView(std::string_view& text) const {
    TFieldSlotKind kind;
    if (FSlotKind != fskText) return false;
    const uint8_t* slot = BrowsedSlot(kind);
    if (!slot) return false;
    if (IsNullSlot(slot)) {
        text = {};
        return true;
    }
    // The whole text, by the length kept with it (up to the first zero byte
    // where a record slot keeps none).
    const size_t room = StringByteRoom(FSize);
    std::string_view whole = SlotText(slot, kind, room);
    if (whole.size() > room) whole = whole.substr(0, room);
    text = std::string_view(whole.data(), CharactersLength(whole.data(), whole.size(), FSize));
    return true;
}

[[gnu::always_inline]] inline bool TField::ReadTextView(std::string_view& text) const {
    if (SlotTextView(text)) return true;
    if (!FDataSet) DatabaseErrorFmt(SFieldNoDataSet, GetDisplayName());
    if (FValidating) {
        // The proposed value, as GetData would copy it.
        const auto* proposed = static_cast<const char*>(FValueBuffer);
        const size_t length = proposed ? strnlen(proposed, StringByteRoom(FSize)) : 0;
        text = std::string_view(proposed ? proposed : "", proposed ? CharactersLength(proposed, length, FSize) : 0);
        return true;
    }
    return FDataSet->ReadFieldTextView(const_cast<TField*>(this), text);
}

bool TField::IsNull() const {
    // A set null byte in a slot answers at once; a present blob may still be
    // empty, which GetData asks the dataset about.
    TFieldSlotKind kind;
    if (const uint8_t* slot = BrowsedSlot(kind)) {
        if (IsNullSlot(slot)) return true;
        std::string_view content;
        if (kind != fskStream || InlineStreamContent(slot, content)) return false;
        // What GetData would ask, without looking at the slot again.
        return !FDataSet->ReadFieldDataNative(const_cast<TField*>(this), nullptr, true);
    }
    return !GetData(nullptr);
}

void TField::Clear() { SetData(nullptr); }

void TField::AccessError(const char* typeName) const {
    DatabaseErrorFmt(SFieldAccessError, GetDisplayName(), typeName);
}

std::string TField::GetAsString() const { AccessError("String"); }
void TField::SetAsString(const std::string&) { AccessError("String"); }
int32_t TField::GetAsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(int32_t) { AccessError("Integer"); }
int64_t TField::GetAsLargeInt() const { AccessError("LargeInt"); }
void TField::SetAsLargeInt(int64_t) { AccessError("LargeInt"); }
double TField::GetAsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
long double TField::GetAsCurrency() const { return GetAsFloat(); }
void TField::SetAsCurrency(long double value) { SetAsFloat(static_cast<double>(value)); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }
Variant TField::GetAsVariant() const { AccessError("Variant"); }

void TField::SetAsVariant(const Variant& value) {
    if (value.IsNull() || value.IsEmpty()) {
        Clear();
        return;
    }
    if (value.IsArray()) AccessError("Variant");
    switch (value.BaseType()) {
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
        case varWord:
            SetAsInteger(value.ToInteger());
            break;
        case varLongWord:
        case varInt64:
            SetAsLargeInt(value.ToInt64());
            break;
        case varSingle:
        case varDouble:
        case varDecimal:
            SetAsFloat(value.ToDouble());
            break;
        case varCurrency:
            SetAsCurrency(value.ToCurrency());
            break;
        case varDate:
            SetAsDateTime(value.ToDateTime());
            break;
        case varBoolean:
            SetAsBoolean(value.ToBoolean());
            break;
        case varString:
        case varOleStr:
            SetAsString(value.ToString());
            break;
        default:
            AccessError("Variant");
    }
}

Variant TField::GetOldValue() const {
    return FDataSet->GetStateFieldValue(dsOldValue, const_cast<TField*>(this));
}
Variant TField::GetNewValue() const {
    return FDataSet->GetStateFieldValue(dsNewValue, const_cast<TField*>(this));
}
Variant TField::GetCurValue() const {
    return FDataSet->GetStateFieldValue(dsCurValue, const_cast<TField*>(this));
}

void TField::GetTextValue(std::string& text, bool displayText) const { text = GetAsString(); }

std::string TField::GetDisplayText() const {
    std::string text;
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), text, true);
    else
        GetTextValue(text, true);
    return text;
}

std::string TField::GetText() const {
    std::string text;
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), text, false);
    else
        GetTextValue(text, false);
    return text;
}

void TField::SetText(const std::string& text) {
    if (OnSetText)
        OnSetText(this, text);
    else
        SetTextValue(text);
}

// ---------------------------------------------------------------------------
// Text fields

TStringField::TStringField(TComponent* owner) : TField(owner) {
    SetDataType(ftString);
    SetSize(20);
    SetTransliterate(true);
}

void TStringField::CopyData(const void* source, void* dest) const {
    const auto* text = static_cast<const char*>(source);
    size_t length = CharactersLength(text, strnlen(text, StringByteRoom(GetSize())), GetSize());
    std::memcpy(dest, source, length);
    static_cast<char*>(dest)[length] = '\0';
}

std::string TStringField::GetAsString() const {
    // The text slot of the active record made the result at once.
    if (std::string_view text; SlotTextView(text)) return Transliterated(text, false);
    return GetAsStringAsked();
}

std::string TStringField::GetAsStringAsked() const {
    std::string_view view;
    if (ReadTextView(view)) return Transliterated(view, false);
    return GetAsStringByData();
}

std::string TStringField::GetAsStringByData() const {
    // Most values fit the stack buffer; the text is then copied once, into
    // the result.
    const size_t room = StringByteRoom(GetSize()) + 1;
    char small[256];
    std::vector<char> large;
    char* buffer = small;
    if (room > sizeof(small)) {
        large.resize(room);
        buffer = large.data();
    }
    buffer[0] = '\0';
    if (!GetData(buffer)) return {};
    return Transliterated(std::string_view(buffer, CharactersLength(buffer, strnlen(buffer, room), GetSize())), false);
}

void TStringField::SetAsString(const std::string& value) {
    // The exchange value ends at a zero byte: the text would be cut there.
    if (value.find('\0') != std::string::npos) DatabaseErrorFmt(SFieldZeroCharacter, GetDisplayName());
    // The exchange value is read up to its zero byte: the text's own is
    // room enough, where the field's whole room (four bytes a character of
    // a column told 2 GiB long) would be reserved at every write.
    const std::string text = Transliterated(value, true);
    // A text wider than the field (in characters, or in the bytes of its
    // room) would be stored cut: the caller learns it, the value stays.
    const int32_t size = GetSize();
    const size_t fits = size > 0 ? std::min(CharactersLength(text.data(), text.size(), size), StringByteRoom(size)) : 0;
    if (fits != text.size())
        DatabaseErrorFmt(SFieldTextTooLong, GetDisplayName(), size);
    SetData(text.c_str());
}

int32_t TStringField::GetAsInteger() const {
    std::string text = GetAsString();
    return IsBlank(text) ? 0 : StrToInt(text);
}
void TStringField::SetAsInteger(int32_t value) { SetAsString(IntToStr(value)); }
int64_t TStringField::GetAsLargeInt() const {
    std::string text = GetAsString();
    return IsBlank(text) ? 0 : StrToInt64(text);
}
void TStringField::SetAsLargeInt(int64_t value) { SetAsString(IntToStr(value)); }
double TStringField::GetAsFloat() const {
    std::string text = GetAsString();
    return IsBlank(text) ? 0 : static_cast<double>(StrToFloat(text));
}
void TStringField::SetAsFloat(double value) { SetAsString(FloatToStr(value)); }

Variant TStringField::GetAsVariant() const {
    if (IsNull()) return Variant::Null();
    return Variant(GetAsString());
}

TWideStringField::TWideStringField(TComponent* owner) : TField(owner) {
    SetDataType(ftWideString);
    SetSize(20);
}

void TWideStringField::CopyData(const void* source, void* dest) const {
    *static_cast<std::u16string*>(dest) = *static_cast<const std::u16string*>(source);
}

std::u16string TWideStringField::GetAsWideString() const {
    std::u16string value;
    if (!GetData(&value)) return {};
    return value;
}

void TWideStringField::SetAsWideString(const std::u16string& value) {
    // Record buffers end a text at a zero character: it would be cut there.
    if (value.find(u'\0') != std::u16string::npos)
        DatabaseErrorFmt(SFieldZeroCharacter, GetDisplayName());
    // The size counts characters, a pair of 16-bit units (an emoji) as one,
    // as the record's room does: a wider text would be stored cut, so the
    // caller learns it and the value stays.
    const int32_t size = GetSize();
    size_t characters = 0;
    for (size_t i = 0; i < value.size(); ++i, ++characters)
        if (value[i] >= 0xD800 && value[i] <= 0xDBFF && i + 1 < value.size() && value[i + 1] >= 0xDC00 &&
            value[i + 1] <= 0xDFFF)
            ++i;
    if (characters > static_cast<size_t>(std::max(size, 0)))
        DatabaseErrorFmt(SFieldTextTooLong, GetDisplayName(), size);
    SetData(&value);
}
std::string TWideStringField::GetAsString() const { return Utf16ToUtf8(GetAsWideString()); }
void TWideStringField::SetAsString(const std::string& value) {
    SetAsWideString(Utf8ToUtf16(value));
}

Variant TWideStringField::GetAsVariant() const {
    std::u16string value;
    if (!GetData(&value)) return Variant::Null();
    return Variant(value);
}

void TWideStringField::SetAsVariant(const Variant& value) {
    if (value.IsNull() || value.IsEmpty())
        Clear();
    else
        SetAsWideString(value.ToWideString());
}

// ---------------------------------------------------------------------------
// Numeric fields

TNumericField::TNumericField(TComponent* owner) : TField(owner) { SetAlignment(taRightJustify); }

TIntegerField::TIntegerField(TComponent* owner)
    : TIntegerField(owner, ftInteger, INT32_MIN, INT32_MAX) {}

TIntegerField::TIntegerField(TComponent* owner, TFieldType type, int64_t minValue, int64_t maxValue)
    : TNumericField(owner), FMinValue(minValue), FMaxValue(maxValue) {
    SetDataType(type);
}

TSmallintField::TSmallintField(TComponent* owner)
    : TIntegerField(owner, ftSmallint, INT16_MIN, INT16_MAX) {}
TWordField::TWordField(TComponent* owner) : TIntegerField(owner, ftWord, 0, UINT16_MAX) {}
TAutoIncField::TAutoIncField(TComponent* owner)
    : TIntegerField(owner, ftAutoInc, INT32_MIN, INT32_MAX) {}

int32_t TIntegerField::GetDataSize() const {
    return GetDataType() == ftSmallint || GetDataType() == ftWord ? 2 : 4;
}

[[gnu::always_inline]] inline bool TIntegerField::ReadInteger(int64_t& value) const {
    switch (GetDataType()) {
        case ftSmallint: {
            int16_t data = 0;
            if (!GetNumberData(data)) return false;
            value = data;
            return true;
        }
        case ftWord: {
            uint16_t data = 0;
            if (!GetNumberData(data)) return false;
            value = data;
            return true;
        }
        default: {
            int32_t data = 0;
            if (!GetNumberData(data)) return false;
            value = data;
            return true;
        }
    }
}

void TIntegerField::WriteInteger(int64_t value) {
    if (value < FMinValue || value > FMaxValue)
        DatabaseErrorFmt(SFieldRangeError, IntToStr(value), GetDisplayName(), IntToStr(FMinValue),
                         IntToStr(FMaxValue));
    switch (GetDataType()) {
        case ftSmallint: {
            int16_t data = static_cast<int16_t>(value);
            SetData(&data);
            break;
        }
        case ftWord: {
            uint16_t data = static_cast<uint16_t>(value);
            SetData(&data);
            break;
        }
        default: {
            int32_t data = static_cast<int32_t>(value);
            SetData(&data);
        }
    }
}

std::string TIntegerField::GetAsString() const {
    int64_t value = 0;
    return ReadInteger(value) ? IntToStr(value) : std::string();
}

void TIntegerField::SetAsString(const std::string& value) {
    if (IsBlank(value))
        Clear();
    else
        WriteInteger(StrToInt64(value));
}

void TIntegerField::SetTextValue(const std::string& text) { SetAsString(PlainTypedInteger(text)); }

int32_t TIntegerField::GetAsInteger() const {
    int64_t value = 0;
    return ReadInteger(value) ? static_cast<int32_t>(value) : 0;
}
void TIntegerField::SetAsInteger(int32_t value) { WriteInteger(value); }
int64_t TIntegerField::GetAsLargeInt() const {
    int64_t value = 0;
    return ReadInteger(value) ? value : 0;
}
void TIntegerField::SetAsLargeInt(int64_t value) { WriteInteger(value); }
double TIntegerField::GetAsFloat() const { return static_cast<double>(GetAsLargeInt()); }

void TIntegerField::SetAsFloat(double value) {
    double rounded = std::round(value);
    if (!(rounded >= static_cast<double>(FMinValue) && rounded <= static_cast<double>(FMaxValue)))
        DatabaseErrorFmt(SFieldRangeError, FloatToStr(value), GetDisplayName(), IntToStr(FMinValue),
                         IntToStr(FMaxValue));
    WriteInteger(static_cast<int64_t>(rounded));
}

void TIntegerField::SetAsVariant(const Variant& value) {
    // Through a double, a decimal just below a half (or of more digits than
    // a double keeps) would round to another number.
    const std::string digits = ExactDigitsOf(value);
    if (digits.empty()) return TField::SetAsVariant(value);
    int64_t whole = 0;
    if (!RoundedDigits(digits, whole) || whole < FMinValue || whole > FMaxValue)
        DatabaseErrorFmt(SFieldRangeError, ShownDigits(digits), GetDisplayName(), IntToStr(FMinValue),
                         IntToStr(FMaxValue));
    WriteInteger(whole);
}

Variant TIntegerField::GetAsVariant() const {
    int64_t value = 0;
    if (!ReadInteger(value)) return Variant::Null();
    switch (GetDataType()) {
        case ftSmallint:
            return Variant(static_cast<int16_t>(value));
        case ftWord:
            return Variant(static_cast<uint16_t>(value));
        default:
            return Variant(static_cast<int>(value));
    }
}

TLargeintField::TLargeintField(TComponent* owner) : TNumericField(owner) {
    SetDataType(ftLargeint);
}

int64_t TLargeintField::GetAsLargeInt() const {
    int64_t value = 0;
    return GetNumberData(value) ? value : 0;
}
void TLargeintField::SetAsLargeInt(int64_t value) { SetData(&value); }
std::string TLargeintField::GetAsString() const {
    int64_t value = 0;
    return GetNumberData(value) ? IntToStr(value) : std::string();
}
void TLargeintField::SetAsString(const std::string& value) {
    if (IsBlank(value))
        Clear();
    else
        SetAsLargeInt(StrToInt64(value));
}
void TLargeintField::SetTextValue(const std::string& text) { SetAsString(PlainTypedInteger(text)); }
int32_t TLargeintField::GetAsInteger() const { return CheckedInteger(this, GetAsLargeInt()); }
void TLargeintField::SetAsInteger(int32_t value) { SetAsLargeInt(value); }
double TLargeintField::GetAsFloat() const { return static_cast<double>(GetAsLargeInt()); }

void TLargeintField::SetAsFloat(double value) {
    double rounded = std::round(value);
    // 2^63 is the first double beyond the range.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
        DatabaseErrorFmt(SFieldRangeError, FloatToStr(value), GetDisplayName(), IntToStr(INT64_MIN),
                         IntToStr(INT64_MAX));
    SetAsLargeInt(static_cast<int64_t>(rounded));
}

void TLargeintField::SetAsVariant(const Variant& value) {
    // Through a double, a decimal beyond 2^53 would take a neighbour's value.
    const std::string digits = ExactDigitsOf(value);
    if (digits.empty()) return TField::SetAsVariant(value);
    int64_t whole = 0;
    if (!RoundedDigits(digits, whole))
        DatabaseErrorFmt(SFieldRangeError, ShownDigits(digits), GetDisplayName(), IntToStr(INT64_MIN),
                         IntToStr(INT64_MAX));
    SetAsLargeInt(whole);
}

Variant TLargeintField::GetAsVariant() const {
    int64_t value = 0;
    if (!GetNumberData(value)) return Variant::Null();
    return Variant(static_cast<long long>(value));
}

TFloatField::TFloatField(TComponent* owner) : TNumericField(owner) { SetDataType(ftFloat); }

void TFloatField::SetCurrency(bool value) {
    if (value == FCurrency) return;
    FCurrency = value;
    PropertyChanged(false);
}

double TFloatField::GetAsFloat() const {
    double value = 0;
    return GetNumberData(value) ? value : 0;
}
void TFloatField::SetAsFloat(double value) { SetData(&value); }
bool TFloatField::ReadWhole(int64_t& whole, std::string& shown) const {
    double value = 0;
    whole = 0;
    if (!GetNumberData(value)) return true;
    // A decimal kept whole rounds by its digits: through the double, one
    // beyond 2^53 would come out as a neighbour.
    std::string digits;
    if (ReadDecimalText(digits)) {
        if (RoundedDigits(digits, whole)) return true;
        shown = ShownDigits(digits);
        return false;
    }
    const double rounded = std::round(value);
    // 2^63 is the first double beyond the range.
    if (rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0) {
        whole = static_cast<int64_t>(rounded);
        return true;
    }
    shown = FloatToStr(value);
    return false;
}

int32_t TFloatField::GetAsInteger() const {
    int64_t whole = 0;
    std::string shown;
    if (!ReadWhole(whole, shown))
        DatabaseErrorFmt(SFieldRangeError, shown, GetDisplayName(), IntToStr(INT32_MIN), IntToStr(INT32_MAX));
    return CheckedInteger(this, whole);
}
void TFloatField::SetAsInteger(int32_t value) { SetAsFloat(value); }

int64_t TFloatField::GetAsLargeInt() const {
    int64_t whole = 0;
    std::string shown;
    if (!ReadWhole(whole, shown))
        DatabaseErrorFmt(SFieldRangeError, shown, GetDisplayName(), IntToStr(INT64_MIN), IntToStr(INT64_MAX));
    return whole;
}

void TFloatField::SetAsLargeInt(int64_t value) {
    // A dataset that keeps decimals takes every digit; a double the nearest.
    if (!WriteDecimalText(IntToStr(value))) SetAsFloat(static_cast<double>(value));
}
long double TFloatField::GetAsCurrency() const { return GetAsFloat(); }
void TFloatField::SetAsCurrency(long double value) { SetAsFloat(static_cast<double>(value)); }

bool TFloatField::WideDecimalText(std::string& text) const {
    // FloatToStr shows 15 significant digits: a decimal of no more keeps the
    // text it has always had.
    std::string digits;
    if (!ReadDecimalText(digits) || !PlainDecimalBeyondDouble(digits)) return false;
    text = std::move(digits);
    return true;
}

bool TFloatField::ExactText(std::string& text) const {
    if (!WideDecimalText(text)) return false;
    const char separator = FormatSettings().DecimalSeparator;
    for (char& c : text)
        if (c == '.') c = separator;
    return true;
}

std::string TFloatField::GetAsString() const {
    double value = 0;
    if (!GetNumberData(value)) return std::string();
    std::string text;
    return ExactText(text) ? text : FloatToStr(value);
}

void TFloatField::SetAsString(const std::string& value) {
    if (IsBlank(value)) {
        Clear();
        return;
    }
    // A dataset that keeps the value as an exact decimal takes every digit
    // of the text, with "." as the point; also a plain decimal beyond a
    // float's range, which StrToFloat refuses.
    std::string text = Trim(value);
    const char separator = FormatSettings().DecimalSeparator;
    if (separator != '.')
        for (char& c : text)
            if (c == separator) c = '.';
    long double number = 0;
    if (!TryStrToFloat(value, number)) {
        const size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
        const bool plain = text.find_first_not_of("0123456789.", start) == std::string::npos &&
                           text.find_first_of("0123456789", start) != std::string::npos &&
                           std::count(text.begin(), text.end(), '.') <= 1;
        if (plain && WriteDecimalText(text)) return;
        number = StrToFloat(value);
    }
    if (WriteDecimalText(text)) return;
    // The largest double's own text, fifteen digits ("1,79769313486232E308"),
    // lies beyond it: copied from a field and set again it was refused. Up
    // to that text a number reads as the largest double.
    constexpr long double LargestDoubleText = 1.79769313486232e308L;
    if (!std::isfinite(static_cast<double>(number)) && std::fabs(number) <= LargestDoubleText)
        number = std::copysign(static_cast<long double>(std::numeric_limits<double>::max()), number);
    // Beyond the largest double the value would be kept as an infinity,
    // which no column stores as a number: the text is refused as no number.
    if (!std::isfinite(static_cast<double>(number)))
        throw EConvertError(Format(SInvalidFloat, value));
    SetAsFloat(static_cast<double>(number));
}

void TFloatField::SetTextValue(const std::string& text) {
    // SetAsString takes "." as the point where the dataset keeps exact
    // decimals, as the program's own values come; "1.000" typed is a
    // thousand, in a decimal column as in a double one.
    std::string plain;
    if (!UngroupedNumber(text, plain)) throw EConvertError(Format(SInvalidFloat, text));
    SetAsString(plain);
}

void TFloatField::GetTextValue(std::string& text, bool displayText) const {
    double value = 0;
    if (!GetNumberData(value))
        text.clear();
    else if (displayText && FCurrency)
        text = FloatToStrF(value, TFloatFormat::ffCurrency, 15, FormatSettings().CurrencyDecimals);
    else if (!ExactText(text))
        text = FloatToStr(value);
}

Variant TFloatField::GetAsVariant() const {
    double value = 0;
    if (!GetNumberData(value)) return Variant::Null();
    std::string digits;
    return WideDecimalText(digits) ? VarFromPlainDecimal(digits, value) : Variant(value);
}

Variant TFloatField::GetAsExactVariant() const {
    double value = 0;
    if (!GetNumberData(value)) return Variant::Null();
    std::string digits;
    if (!ReadDecimalText(digits)) return Variant(value);
    return VarFromPlainDecimal(digits, value);
}

void TFloatField::SetAsVariant(const Variant& value) {
    // A decimal, and the digits a wide decimal's double stands for, reach a
    // dataset that keeps decimals whole; elsewhere they go as a double.
    std::string digits;
    if (value.VarType() == varDecimal) {
        digits = value.ToString();
        const char separator = FormatSettings().DecimalSeparator;
        for (char& c : digits)
            if (c == separator) c = '.';
    } else {
        digits = value.WideDecimalDigits();
    }
    if (!digits.empty() && WriteDecimalText(digits)) return;
    TField::SetAsVariant(value);
}

TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner) {
    SetDataType(ftCurrency);
    SetCurrency(true);
}

Variant TCurrencyField::GetAsVariant() const {
    double value = 0;
    if (!GetNumberData(value)) return Variant::Null();
    return Variant::FromCurrency(value);
}

// ---------------------------------------------------------------------------
// Boolean fields

TBooleanField::TBooleanField(TComponent* owner) : TField(owner) { SetDataType(ftBoolean); }

bool TBooleanField::GetAsBoolean() const {
    uint16_t value = 0;
    return GetNumberData(value) && value != 0;
}

void TBooleanField::SetAsBoolean(bool value) {
    uint16_t data = value ? 1 : 0;
    SetData(&data);
}

std::string TBooleanField::GetAsString() const {
    uint16_t value = 0;
    if (!GetNumberData(value)) return {};
    return value ? STextTrue : STextFalse;
}

void TBooleanField::SetAsString(const std::string& value) {
    std::string text = Trim(value);
    if (text.empty()) {
        Clear();
        return;
    }
    auto matches = [&text](const char* word) {
        return AnsiSameText(text, word) || AnsiSameText(text, std::string(1, word[0]));
    };
    if (matches(STextTrue) || matches("True"))
        SetAsBoolean(true);
    else if (matches(STextFalse) || matches("False"))
        SetAsBoolean(false);
    else
        DatabaseErrorFmt(SFieldValueError, value, GetDisplayName());
}

Variant TBooleanField::GetAsVariant() const {
    uint16_t value = 0;
    if (!GetNumberData(value)) return Variant::Null();
    return Variant(value != 0);
}

// ---------------------------------------------------------------------------
// Date and time fields

namespace {

// std::llround for |value| < 2^63, inline: half-way cases away from zero.
inline int64_t RoundHalfAway(double value) {
    auto whole = static_cast<int64_t>(value);   // towards zero
    const double rest = value - static_cast<double>(whole);   // exact
    if (rest >= 0.5)
        ++whole;
    else if (rest <= -0.5)
        --whole;
    return whole;
}

// The moment a date or date-time field reads through its exchange value,
// for the moments where that takes plain arithmetic: a whole day number
// of a date, a date-time from the origin on below 10^7 days (its
// milliseconds and their sum with the origin's stay exact doubles). False
// for the rest, which go through the time stamp conversions.
[[gnu::always_inline]] inline bool ExchangeKeeps(TFieldType type, TDateTime moment, TDateTime& value) {
    if (type == ftDate) {
        if (!(moment > -1e8 && moment < 1e8)) return false;
        const auto days = static_cast<int64_t>(moment);
        if (static_cast<double>(days) != moment) return false;
        value = static_cast<double>(days);   // -0 reads as 0
        return true;
    }
    if (type != ftDateTime || !(moment >= 0 && moment < 1e7)) return false;
    value = static_cast<double>(KeptInCalendar(RoundHalfAway(moment * MSecsPerDay), moment)) / MSecsPerDay;
    return true;
}

}   // namespace

// Reads the field's native date, time or date-time value: a moment kept in
// a slot goes through the exchange value's precision as GetData gives it.
[[gnu::always_inline]] inline bool TDateTimeField::ReadMoment(TDateTime& value) const {
    TTimeStamp stamp;
    TFieldSlotKind kind;
    TDateTime moment;
    if (GetRecordSlotKind() == fskDateTime)
        if (const uint8_t* slot = BrowsedSlot(kind); slot && (IsNullSlot(slot) || SlotMoment(slot, kind, moment))) {
            if (IsNullSlot(slot)) return false;
            if (ExchangeKeeps(GetDataType(), moment, value)) return true;
            switch (GetDataType()) {
                case ftDate:
                    stamp.Date = DateTimeToTimeStamp(moment).Date;
                    stamp.Time = 0;
                    break;
                case ftTime:
                    stamp.Date = DateDelta;
                    stamp.Time = DateTimeToTimeStamp(moment).Time;
                    break;
                default:
                    value = MSecsToDateTime(DateTimeToMSecs(moment));
                    return true;
            }
            value = TimeStampToDateTime(stamp);
            return true;
        }
    switch (GetDataType()) {
        case ftDate: {
            int32_t days = 0;
            if (!GetData(&days)) return false;
            stamp.Date = days;
            stamp.Time = 0;
            break;
        }
        case ftTime: {
            int32_t msecs = 0;
            if (!GetData(&msecs)) return false;
            stamp.Date = DateDelta;
            stamp.Time = msecs;
            break;
        }
        default: {
            double msecs = 0;
            if (!GetData(&msecs)) return false;
            value = MSecsToDateTime(msecs);
            return true;
        }
    }
    value = TimeStampToDateTime(stamp);
    return true;
}

namespace {

void WriteDateTime(TField* field, TDateTime value) {
    switch (field->GetDataType()) {
        case ftDate: {
            int32_t days = DateTimeToTimeStamp(value).Date;
            field->SetData(&days);
            break;
        }
        case ftTime: {
            int32_t msecs = DateTimeToTimeStamp(value).Time;
            field->SetData(&msecs);
            break;
        }
        default: {
            double msecs = DateTimeToMSecs(value);
            field->SetData(&msecs);
        }
    }
}

}   // namespace

TDateTimeField::TDateTimeField(TComponent* owner) : TDateTimeField(owner, ftDateTime) {}
TDateTimeField::TDateTimeField(TComponent* owner, TFieldType type) : TField(owner) {
    SetDataType(type);
}
TDateField::TDateField(TComponent* owner) : TDateTimeField(owner, ftDate) {}
TTimeField::TTimeField(TComponent* owner) : TDateTimeField(owner, ftTime) {}

TDateTime TDateTimeField::GetAsDateTime() const {
    TDateTime value = 0;
    return ReadMoment(value) ? value : 0;
}
void TDateTimeField::SetAsDateTime(TDateTime value) { WriteDateTime(this, value); }
double TDateTimeField::GetAsFloat() const { return GetAsDateTime(); }
void TDateTimeField::SetAsFloat(double value) { SetAsDateTime(value); }

std::string TDateTimeField::GetAsString() const {
    TDateTime value = 0;
    if (!ReadMoment(value)) return {};
    switch (GetDataType()) {
        case ftDate:
            return DateToStr(value);
        case ftTime:
            return TimeToStr(value);
        default:
            return DateTimeToStr(value);
    }
}

void TDateTimeField::SetAsString(const std::string& value) {
    if (IsBlank(value)) {
        Clear();
        return;
    }
    switch (GetDataType()) {
        case ftDate:
            SetAsDateTime(StrToDate(value));
            break;
        case ftTime:
            SetAsDateTime(StrToTime(value));
            break;
        default:
            SetAsDateTime(StrToDateTime(value));
    }
}

Variant TDateTimeField::GetAsVariant() const {
    TDateTime value = 0;
    if (!ReadMoment(value)) return Variant::Null();
    return Variant::FromDate(value);
}

// ---------------------------------------------------------------------------
// Binary fields

TBinaryField::TBinaryField(TComponent* owner, TFieldType type) : TField(owner) {
    SetDataType(type);
    SetSize(16);
}
TBytesField::TBytesField(TComponent* owner) : TBinaryField(owner, ftBytes) {}
TVarBytesField::TVarBytesField(TComponent* owner) : TBinaryField(owner, ftVarBytes) {}

void TBinaryField::CopyData(const void* source, void* dest) const {
    *static_cast<Variant*>(dest) = *static_cast<const Variant*>(source);
}

std::vector<uint8_t> TBinaryField::GetAsBytes() const {
    Variant value;
    if (!GetData(&value) || !value.IsArray()) return {};
    return value.ToBytes();
}

void TBinaryField::SetAsBytes(const std::vector<uint8_t>& value) {
    Variant data = Variant::FromBytes(value);
    SetData(&data);
}

std::string TBinaryField::GetAsString() const {
    std::vector<uint8_t> bytes = GetAsBytes();
    return std::string(bytes.begin(), bytes.end());
}

void TBinaryField::SetAsString(const std::string& value) {
    SetAsBytes(std::vector<uint8_t>(value.begin(), value.end()));
}

Variant TBinaryField::GetAsVariant() const {
    Variant value;
    if (!GetData(&value)) return Variant::Null();
    return value;
}

void TBinaryField::SetAsVariant(const Variant& value) {
    if (value.IsNull() || value.IsEmpty())
        Clear();
    else if (value.IsArray())
        SetAsBytes(value.ToBytes());
    else
        SetAsString(value.ToString());
}

void TBinaryField::GetTextValue(std::string& text, bool displayText) const {
    text = std::string("(") + FieldTypeName(GetDataType()) + ")";
}

// ---------------------------------------------------------------------------
// Blob fields

TBlobField::TBlobField(TComponent* owner) : TField(owner) { SetDataType(ftBlob); }
TMemoField::TMemoField(TComponent* owner) : TBlobField(owner) { SetBlobType(ftMemo); }
TGraphicField::TGraphicField(TComponent* owner) : TBlobField(owner) { SetBlobType(ftGraphic); }

namespace {

std::unique_ptr<TStream> OpenFieldStream(TBlobField* field, TBlobStreamMode mode) {
    if (!field->GetDataSet()) DatabaseErrorFmt(SFieldNoDataSet, field->GetDisplayName());
    return field->GetDataSet()->CreateBlobStream(field, mode);
}

}   // namespace

void TBlobField::Clear() { OpenFieldStream(this, bmWrite).reset(); }

int64_t TBlobField::GetBlobSize() const {
    return OpenFieldStream(const_cast<TBlobField*>(this), bmRead)->GetSize();
}

std::string TBlobField::GetAsString() const {
    // A text the row keeps itself becomes the result at once.
    TFieldSlotKind kind;
    if (GetRecordSlotKind() == fskStream)
        if (const uint8_t* slot = BrowsedSlot(kind)) {
            std::string_view text;
            if (IsNullSlot(slot)) return {};
            if (InlineStreamContent(slot, text)) return std::string(text);
        }
    std::string content;
    if (ReadBlobContent(content)) return content;
    std::unique_ptr<TStream> stream = OpenFieldStream(const_cast<TBlobField*>(this), bmRead);
    std::string data(static_cast<size_t>(stream->GetSize()), '\0');
    stream->SetPosition(0);
    stream->ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
    return data;
}

void TBlobField::SetAsString(const std::string& value) {
    std::unique_ptr<TStream> stream = OpenFieldStream(this, bmWrite);
    // An empty value is still written, as a write of no bytes: a stream
    // that tells an empty value from none (Clear writes nothing) keeps it
    // empty, not null.
    if (value.empty())
        stream->Write(value.data(), 0);
    else
        stream->WriteBuffer(value.data(), static_cast<int64_t>(value.size()));
    stream.reset();   // releasing stores the data
}

Variant TBlobField::GetAsVariant() const {
    if (IsNull()) return Variant::Null();
    std::string data = GetAsString();
    return Variant::FromBytes(std::vector<uint8_t>(data.begin(), data.end()));
}

void TBlobField::SetAsVariant(const Variant& value) {
    if (value.IsNull() || value.IsEmpty()) {
        Clear();
    } else if (value.IsArray()) {
        std::vector<uint8_t> bytes = value.ToBytes();
        SetAsString(std::string(bytes.begin(), bytes.end()));
    } else {
        SetAsString(value.ToString());
    }
}

void TBlobField::LoadFromStream(TStream* stream) {
    std::unique_ptr<TStream> blob = OpenFieldStream(this, bmWrite);
    blob->CopyFrom(stream, 0);
    blob.reset();
}

void TBlobField::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

void TBlobField::SaveToStream(TStream* stream) const {
    std::unique_ptr<TStream> blob = OpenFieldStream(const_cast<TBlobField*>(this), bmRead);
    stream->CopyFrom(blob.get(), 0);
}

void TBlobField::SaveToFile(const std::string& fileName) const {
    TFileStream file(fileName, fmCreate);
    SaveToStream(&file);
    file.Flush();
}

void TBlobField::GetTextValue(std::string& text, bool displayText) const {
    text = std::string("(") + FieldTypeName(GetDataType()) + ")";
}

Variant TMemoField::GetAsVariant() const {
    if (IsNull()) return Variant::Null();
    return Variant(GetAsString());
}

void TMemoField::GetTextValue(std::string& text, bool displayText) const {
    if (displayText)
        TBlobField::GetTextValue(text, displayText);
    else
        text = GetAsString();
}

// ---------------------------------------------------------------------------
// Default field classes

TField* CreateDefaultField(TFieldType type, TComponent* owner, const std::string& name) {
    TField* field = nullptr;
    switch (type) {
        case ftUnknown:
            return nullptr;
        case ftString:
        case ftFixedChar:
        case ftGuid:
            field = new TStringField(owner);
            break;
        case ftWideString:
            field = new TWideStringField(owner);
            break;
        case ftSmallint:
            field = new TSmallintField(owner);
            break;
        case ftInteger:
            field = new TIntegerField(owner);
            break;
        case ftWord:
            field = new TWordField(owner);
            break;
        case ftAutoInc:
            field = new TAutoIncField(owner);
            break;
        case ftLargeint:
            field = new TLargeintField(owner);
            break;
        case ftBoolean:
            field = new TBooleanField(owner);
            break;
        case ftFloat:
            field = new TFloatField(owner);
            break;
        case ftCurrency:
            field = new TCurrencyField(owner);
            break;
        case ftDate:
            field = new TDateField(owner);
            break;
        case ftTime:
            field = new TTimeField(owner);
            break;
        case ftDateTime:
            field = new TDateTimeField(owner);
            break;
        case ftBytes:
            field = new TBytesField(owner);
            break;
        case ftVarBytes:
            field = new TVarBytesField(owner);
            break;
        case ftBlob:
        case ftParadoxOle:
        case ftDBaseOle:
        case ftTypedBinary:
        case ftOraBlob:
            field = new TBlobField(owner);
            break;
        case ftMemo:
        case ftFmtMemo:
        case ftOraClob:
            field = new TMemoField(owner);
            break;
        case ftGraphic:
            field = new TGraphicField(owner);
            break;
        default:
            DatabaseErrorFmt(SFieldUnknownType, name);
    }
    field->SetDataType(type);
    return field;
}
