/*
 * Lets the user pick a record of a lookup dataset and stores its key in a field of another
 * dataset, or in the control itself where there is no field. The data link reports record changes,
 * which lead through AssignKey or ReadValueFromField to HandleDataFieldChange; a choice goes the
 * other way, through WriteKey. FValue holds the key's text and FKeyValue its exact value, so the
 * two change together. Display texts are read from the record the lookup dataset stands on, so it
 * has to be located first. The combo's drop-down list shares that dataset and hands its key back
 * on closing.
 */
#include "controls/extended/XcLookup.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

#include "controls/extended/VCLUtils.h"
#include "gui/DBCtrls.h"
#include "gui/Forms.h"
#include "gui/Messaging.h"
#include "rtl/Utf8.h"
#include "win/Windows.h"

namespace {

// A key as its field holds it; none for a null.
Variant KeyOf(const TField* field) {
    if (!field || field->IsNull()) return Variant();
    return field->GetAsVariant();
}

bool IsTextField(const TField* field) {
    switch (field->GetDataType()) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftMemo:
        case ftFmtMemo:
            return true;
        default:
            return false;
    }
}

// Two keys held as their fields hold them: the same value, every digit.
bool SameKey(const Variant& left, const Variant& right) {
    // Two nulls match and a null matches no value, so == is reached with two real values.
    if (left.IsEmpty() || right.IsEmpty()) return left.IsEmpty() && right.IsEmpty();
    return left == right;
}

// The tick count of the last search key, shared by every lookup control.
uint32_t gLastSearchTick = 0;

// In milliseconds, compared with GetTickCount: a key that comes later than this after the last one
// starts a new search text. The popup list is exempt and keeps its text.
constexpr uint32_t SearchTimeout = 2000;
// Counted in bytes and tested before a character is added, so the text may pass it by part of one
// character: at 31 bytes a three-byte character still goes in and makes 34.
constexpr size_t MaxSearchLength = 32;

// s without its last (UTF-8) character.
std::string DropLastChar(const std::string& s) {
    if (s.empty()) return s;
    // Steps back over continuation bytes, those of the form 10xxxxxx, to the byte that starts the
    // character. For the bytes 61 C3 A9, end goes from 2 to 1, and "a" is left.
    size_t end = s.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return s.substr(0, end);
}

// The number of (UTF-8) characters of s; a byte of no character counts as one.
size_t CharCount(std::string_view s) {
    size_t count = 0;
    // Decode moves i past the character it reads, so the loop needs no step of its own for i.
    for (size_t i = 0; i < s.size(); ++count) qv_utf8::Decode(s, i);
    return count;
}

// The bytes of the first count characters of s (all of s where it has fewer).
size_t PrefixOfChars(std::string_view s, size_t count) {
    size_t i = 0;
    for (; i < s.size() && count > 0; --count) qv_utf8::Decode(s, i);
    return i;
}

}  // namespace

// ---------------------------------------------------------------------------
// Links

void TDataSourceLink::ActiveChanged() {
    if (FControl) FControl->HandleDataLinkActiveChange();
}

void TDataSourceLink::LayoutChanged() {
    if (FControl) FControl->HandleDataLinkLayoutChange();
}

void TDataSourceLink::RecordChanged(TField* field) {
    if (FControl) FControl->HandleDataRecordChange(field);
}

void TDataSourceLink::FocusControl(TField*& field) {
    // Clearing the field, which is passed by reference, marks the request as answered: another
    // link of this kind that gets it afterwards finds null and leaves the focus alone.
    if (FControl && field && field == FControl->FDataField && FControl->CanFocus()) {
        field = nullptr;
        FControl->SetFocus();
    }
}

void TLookupSourceLink::ActiveChanged() {
    if (FControl) FControl->BindLookupFields();
}

void TLookupSourceLink::LayoutChanged() {
    if (FControl) FControl->BindLookupFields();
}

void TLookupSourceLink::DataSetChanged() {
    if (FControl) FControl->HandleLookupDataSetChange();
}

// ---------------------------------------------------------------------------
// TXcLookupControl

TXcLookupControl::TXcLookupControl(TComponent* owner) : TCustomControl(owner) {
    ControlStyle.Include(TControlStyleFlag::csOpaque);
    SetTabStop(true);
    // Feeds FLookupLink in lookup mode, when the dataset comes from the lookup field and not from
    // the LookupSource property.
    FInternalSource = new TDataSource(this);
    FDataLink = new TDataSourceLink(this);
    FLookupLink = new TLookupSourceLink(this);
    FLocate.reset(CreateLocateObject(nullptr));
    FValue = FEmptyValue;
}

TXcLookupControl::~TXcLookupControl() {
    // The links lose their way back first, so that what they report while their sources are being
    // detached no longer reaches a control half destroyed.
    FDataLink->FControl = nullptr;
    FLookupLink->FControl = nullptr;
    FDataLink->SetDataSource(nullptr);
    FLookupLink->SetDataSource(nullptr);
    delete FDataLink;
    delete FLookupLink;
    FDataLink = nullptr;
    FLookupLink = nullptr;
}

void TXcLookupControl::SetDataSource(TDataSource* value) {
    FDataLink->SetDataSource(value);
    if (value) value->FreeNotification(this);
}

void TXcLookupControl::SetDataField(const std::string& value) {
    if (value == FDataFieldName) return;
    FDataFieldName = value;
    HandleDataLinkActiveChange();
}

TDataSource* TXcLookupControl::GetLookupSource() const {
    // In lookup mode the link holds the internal source, which is not shown to callers.
    return FLookupMode ? nullptr : FLookupLink->GetDataSource();
}

void TXcLookupControl::SetLookupSource(TDataSource* value) {
    CheckLookupEditable();
    FLookupLink->SetDataSource(value);
    if (value) value->FreeNotification(this);
    FLocate->SetDataSet(value ? value->GetDataSet() : nullptr);
    if (FListActive) HandleDataRecordChange(nullptr);
}

std::string TXcLookupControl::GetLookupField() const { return FLookupMode ? std::string() : FKeyFieldName; }

void TXcLookupControl::SetLookupField(const std::string& value) {
    CheckLookupEditable();
    if (value == FKeyFieldName) return;
    FKeyFieldName = value;
    BindLookupFields();
    if (FListActive) HandleDataRecordChange(nullptr);
}

void TXcLookupControl::SetLookupDisplay(const std::string& value) {
    if (value == FLookupDisplay) return;
    FLookupDisplay = value;
    BindLookupFields();
    if (FListActive) HandleDataRecordChange(nullptr);
}

void TXcLookupControl::SetLookupDisplayIndex(int value) {
    if (value == FDisplayIndex) return;
    FDisplayIndex = value;
    if (FListActive) BindLookupFields();
}

void TXcLookupControl::SetDisplayEmpty(const std::string& value) {
    if (value == FDisplayEmpty) return;
    // Called while FDisplayEmpty still holds the old text: the combo compares its shown text with
    // the old one to see whether it must be replaced.
    ApplyDisplayEmpty(value);
    FDisplayEmpty = value;
    if (!IsLoading()) Invalidate();
}

void TXcLookupControl::SetEmptyValue(const std::string& value) {
    if (value == FEmptyValue) return;
    // A control that stands on the empty value moves to the new one with it; left behind, the old
    // value would from then on count as a real key.
    if (FValue == FEmptyValue) FValue = value;
    FEmptyValue = value;
}

void TXcLookupControl::SetEmptyItemColor(TColor value) {
    FEmptyItemColor = value;
    if (!IsLoading() && !FDisplayEmpty.empty()) Invalidate();
}

int TXcLookupControl::FontTextHeight() const { return QFontMetrics(GetFont()->ToQFont()).height(); }

int TXcLookupControl::GetItemHeight() const { return std::max(FontTextHeight(), FItemHeight); }

void TXcLookupControl::SetItemHeight(int value) {
    // While loading, the value is stored as it comes; GetItemHeight raises it to the font's height
    // whenever it is asked.
    FItemHeight = IsLoading() ? value : std::max(FontTextHeight(), value);
    Perform(CM_FONTCHANGED);
}

void TXcLookupControl::SetFieldsDelimiter(char value) {
    if (value == FFieldsDelimiter) return;
    FFieldsDelimiter = value;
    if (FListStyle == lsDelimited) Invalidate();
}

void TXcLookupControl::SetListStyle(TLookupListStyle value) {
    if (value == FListStyle) return;
    FListStyle = value;
    Invalidate();
}

bool TXcLookupControl::CanModifyValue() const {
    // Without a data source an active list that is not read-only is enough. With one, the field
    // that takes the key must exist and accept changes; in lookup mode that is the key field, not
    // the lookup field shown.
    return FListActive && !GetReadOnly() && (!GetDataSource() || (FMasterField && FMasterField->GetCanModify()));
}

void TXcLookupControl::CheckCircularLinks() {
    if (!FDataLink->GetActive()) return;
    // Finding a key moves the lookup dataset. If it were also the edited dataset, the search would
    // leave the record being edited, so neither the source nor the dataset may be shared.
    const bool sameSource = GetDataSource() && GetDataSource() == FLookupLink->GetDataSource();
    const bool sameDataSet = FDataLink->GetDataSet() && FDataLink->GetDataSet() == FLookupLink->GetDataSet();
    if (sameSource || sameDataSet) RaiseDatabaseError("Ligações de dados circulares não são permitidas");
}

void TXcLookupControl::CheckLookupEditable() {
    if (FLookupMode) RaiseDatabaseError("Propriedade já definida pelo campo lookup");
}

void TXcLookupControl::HandleDataLinkActiveChange() {
    // Both fields are cleared before anything can throw, so a wrong field name or a circular link
    // leaves nulls and no pointers to former fields.
    FDataField = nullptr;
    FMasterField = nullptr;
    if (FDataLink->GetActive() && !FDataFieldName.empty()) {
        CheckCircularLinks();
        FDataField = FDataLink->GetDataSet()->FieldByName(FDataFieldName);
        FMasterField = FDataField;
    }
    // Needs FDataField set, as it reads the lookup settings from it. On entering lookup mode it
    // also replaces FMasterField, which the next line then reads.
    SetLookupMode(FDataField && FDataField->GetLookup());
    HandleDataRecordChange(nullptr);
}

void TXcLookupControl::HandleDataLinkLayoutChange() {
    if (!FDataLink->GetActive() || FDataFieldName.empty()) return;
    TField* field = FDataLink->GetDataSet()->FieldByName(FDataFieldName);
    // The same field object means that nothing has to be bound again. A new one takes the place of
    // the old, and its value is read even if the key is equal.
    if (field == FDataField) return;
    FDataField = nullptr;
    FMasterField = nullptr;
    CheckCircularLinks();
    FDataField = field;
    FMasterField = field;
    ReadValueFromField();
}

void TXcLookupControl::HandleDataRecordChange(TField* field) {
    // A null field stands for the whole record. A change of some other field is passed over, and
    // AssignKey does nothing when the key is the one already held.
    if (!field || field == FMasterField) {
        if (FMasterField)
            AssignKey(FMasterField->GetAsString(), KeyOf(FMasterField));
        else
            AssignKey(FEmptyValue, Variant());
    }
}

void TXcLookupControl::SetLookupMode(bool value) {
    if (value == FLookupMode) return;
    if (value) {
        // A lookup field is shown but not written: what takes the choice is the key field of the
        // same dataset that it names. The lookup dataset and its key field come from the lookup
        // field as well, in place of the properties.
        FMasterField = FDataField->GetDataSet()->FieldByName(FDataField->GetKeyFields());
        FInternalSource->SetDataSet(FDataField->GetLookupDataSet());
        FKeyFieldName = FDataField->GetLookupKeyFields();
        // Set, like FKeyFieldName, before the link gets its source, since attaching the source can
        // run BindLookupFields, which reads both.
        FLookupMode = true;
        FLookupLink->SetDataSource(FInternalSource);
    } else {
        FLookupLink->SetDataSource(nullptr);
        FLookupMode = false;
        FKeyFieldName.clear();
        FInternalSource->SetDataSet(nullptr);
        FMasterField = FDataField;
    }
}

void TXcLookupControl::BindLookupFields() {
    // Everything is cleared first and FListActive is set last, so an exception on the way leaves
    // an inactive list, which the other methods test for before they use the fields.
    FListActive = false;
    FKeyField = nullptr;
    FDisplayField = nullptr;
    FListFields.clear();
    try {
        if (FLookupLink->GetActive() && !FKeyFieldName.empty()) {
            CheckCircularLinks();
            TDataSet* dataSet = FLookupLink->GetDataSet();
            FKeyField = dataSet->FieldByName(FKeyFieldName);
            dataSet->GetFieldList(FListFields, FLookupDisplay);
            if (FLookupMode) {
                FDisplayField = dataSet->FieldByName(FDataField->GetLookupResultField());
                // The result field has to be among the columns; where LookupDisplay does not name
                // it, it becomes the first.
                if (std::find(FListFields.begin(), FListFields.end(), FDisplayField) == FListFields.end())
                    FListFields.insert(FListFields.begin(), FDisplayField);
            } else {
                if (FListFields.empty()) FListFields.push_back(FKeyField);
                // An index outside the list falls back to the first column: with three fields,
                // both -1 and 5 give field 0.
                const int index = FDisplayIndex >= 0 && FDisplayIndex < static_cast<int>(FListFields.size())
                                      ? FDisplayIndex
                                      : 0;
                FDisplayField = FListFields[index];
            }
            FListActive = true;
        }
    } catch (...) {
        // The search object follows the link's dataset after a failed binding too, so it does not
        // keep the former one.
        FLocate->SetDataSet(FLookupLink->GetDataSet());
        throw;
    }
    FLocate->SetDataSet(FLookupLink->GetDataSet());
}

void TXcLookupControl::AssignValue(const std::string& value) {
    if (value == FValue) return;
    FValue = value;
    // Only the text is known here, so the exact key of the former value is dropped; from then on
    // CurrentKeyIs compares by text.
    FKeyValue = Variant();
    HandleDataFieldChange();
}

void TXcLookupControl::AssignKey(const std::string& value, const Variant& key) {
    if (value == FValue && SameKey(key, FKeyValue)) return;
    FValue = value;
    FKeyValue = key;
    HandleDataFieldChange();
}

void TXcLookupControl::SelectKeyValue(const std::string& value) { WriteKey(value, Variant()); }

// Takes the key of the record the lookup dataset stands on, text and exact value both, so callers
// move the dataset first.
void TXcLookupControl::SelectCurrentKey() { WriteKey(CurrentKeyText(), KeyOf(FKeyField)); }

void TXcLookupControl::WriteKey(const std::string& value, const Variant& key) {
    if (FMasterField) {
        // When the change is refused, the method ends with the key, the display and Click
        // untouched. In this branch FValue is not set directly: it follows when the data link
        // reports the field's change to HandleDataRecordChange.
        if (!CanModifyValue() || !FDataLink->Edit()) return;
        // No key is a null, not an empty text; a key field's empty text is
        // a key, and a text field takes it. A key read from the key field
        // goes as its value: its text may round it (a double's digits past
        // the fifteenth, a moment's milliseconds). A text field takes the
        // key's text, as it always has.
        if (value.empty() && (key.IsEmpty() || !IsTextField(FMasterField)))
            FMasterField->Clear();
        else if (!key.IsEmpty() && !IsTextField(FMasterField))
            FMasterField->SetAsVariant(key);
        else
            FMasterField->SetAsString(value);
    } else {
        AssignKey(value, key);
    }
    // The display text is renewed before Click, so that handlers find the control in its new
    // state.
    RefreshDisplayValue();
    Invalidate();
    Click();
}

void TXcLookupControl::ResetToEmpty() {
    if (GetDataSource() && !CanModifyValue()) return;
    // The field is put in edit state first, so what the control shows is
    // what the record holds.
    if (GetDataSource() && FMasterField && FDataLink->Edit()) {
        // An empty value that is set, such as 0, is stored as it stands; where none is set, the
        // field becomes null.
        if (FEmptyValue.empty())
            FMasterField->Clear();
        else
            FMasterField->SetAsString(FEmptyValue);
    }
    FValue = FEmptyValue;
    FKeyValue = Variant();
    FDisplayValue.clear();
    FText = FDisplayEmpty;
    Invalidate();
    Click();
}

void TXcLookupControl::ReadValueFromField() {
    // Unlike AssignKey this does not compare with the held key: after a rebinding the same key has
    // to be located again through the new fields.
    FValue = FMasterField ? FMasterField->GetAsString() : FEmptyValue;
    FKeyValue = KeyOf(FMasterField);
    HandleDataFieldChange();
}

void TXcLookupControl::RefreshDisplayValue() {
    // Reads the display field from the current lookup record, so the key must have been located or
    // chosen before the call.
    FDisplayValue = IsEmptyKey(FValue, FKeyValue) || !FDisplayField ? std::string() : FieldListText(FDisplayField);
}

bool TXcLookupControl::LocateInLookup(TField* field, const std::string& value, bool exact) {
    if (IsEmptyValue(value) || !field) return false;
    try {
        FLocate->IndexSwitch = IndexSwitch;
        if (!FLocate->FindValue(field->GetFieldName(), value, exact, !IgnoreCase)) return false;
        // A search by display text finds a record whose key is not yet known, so the key is taken
        // from that record. A search in the key field leaves FValue and FKeyValue as they are.
        if (field == FDisplayField) {
            FValue = FKeyField->GetAsString();
            FKeyValue = KeyOf(FKeyField);
        }
        RefreshDisplayValue();
        return true;
    } catch (const Exception&) {
        // An Exception during the search, for instance over a text the field cannot take, counts
        // as nothing found.
        return false;
    }
}

bool TXcLookupControl::LocateKeyValue() {
    if (IsEmptyKey(FValue, FKeyValue)) return false;
    const bool byText = LocateInLookup(FKeyField, FValue, true);
    if (byText && CurrentKeyIs(FValue, FKeyValue)) return true;
    // The key's text found no record, or a neighbour shown alike: the
    // key's own value is looked for. Where that finds none either, a
    // record the text found stays (a key of another kind than the field's).
    TDataSet* dataSet = FLookupLink->GetDataSet();
    // Without an exact key there is nothing finer than the text to search by, so the result of the
    // first search stands.
    if (FKeyValue.IsEmpty() || !FKeyField || !dataSet) return byText;
    try {
        // Ends an edit still open in the lookup dataset before the cursor leaves its record.
        dataSet->CheckBrowseMode();
        if (!dataSet->Locate(FKeyField->GetFieldName(), FKeyValue, {}) || !CurrentKeyIs(FValue, FKeyValue))
            return byText;
    } catch (const Exception&) {
        return byText;
    }
    RefreshDisplayValue();
    return true;
}

bool TXcLookupControl::LocateDisplayValue() { return LocateInLookup(FDisplayField, FDisplayValue, true); }

std::string TXcLookupControl::CurrentKeyText() const { return FKeyField ? FKeyField->GetAsString() : std::string(); }

bool TXcLookupControl::CurrentKeyIs(const std::string& value, const Variant& key) const {
    if (!FKeyField) return false;
    // Where an exact key is held, it alone decides; two keys whose texts are rounded alike are
    // still told apart.
    return key.IsEmpty() ? CurrentKeyText() == value : SameKey(KeyOf(FKeyField), key);
}

void TXcLookupControl::ProcessSearchKey(char16_t key) {
    // A character beyond the 16-bit range comes as two keys, one for each
    // of its UTF-16 units: the first waits for the second, and a unit
    // without its partner is dropped.
    const char16_t high = FPendingSurrogate;
    // The first half of a pair is given up at the next key, whatever that is, so it can join only
    // the unit that directly follows it.
    FPendingSurrogate = 0;
    if (!FDisplayField) return;
    if (key == VK_TAB || key == VK_ESCAPE) {
        FSearchText.clear();
        return;
    }
    if (key >= 0xD800 && key <= 0xDBFF) {
        FPendingSurrogate = key;
        return;
    }
    char32_t ch = key;
    if (key >= 0xDC00 && key <= 0xDFFF) {
        if (high == 0) return;
        // Each unit carries ten bits of the character. For D83D and DE00: 3D shifted by ten is
        // F400, plus 200, plus 10000, makes 1F600 (all hexadecimal).
        ch = 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (key - 0xDC00);
    }
    // Backspace lies below 32 and is let in by name; the other control characters are no search
    // text.
    if (!(key == VK_BACK || ch >= 32) || !CanModifyValue()) return;
    if (!FPopup) {
        const uint32_t tick = GetTickCount();
        // The unsigned difference stays right when the tick count wraps round: from 4294967196 to
        // 100 it gives 200.
        if (tick - gLastSearchTick > SearchTimeout) FSearchText.clear();
        gLastSearchTick = tick;
    }
    std::string candidate;
    if (key == VK_BACK) {
        candidate = DropLastChar(FSearchText);
    } else {
        // A full search text lets further keys go and keeps its row.
        if (FSearchText.size() >= MaxSearchLength) return;
        candidate = FSearchText;
        qv_utf8::Encode(candidate, ch);
    }
    // The longer text is kept only when a record matches it, so a key that fits nothing is
    // dropped: after "an", a "q" with no record "anq" leaves "an". An emptied text is kept in any
    // case.
    if (SearchDisplayText(candidate) || candidate.empty()) FSearchText = candidate;
}

bool TXcLookupControl::SearchDisplayText(std::string& text) {
    TDataSet* dataSet = FLookupLink->GetDataSet();
    if (!dataSet) return false;
    if (text.empty()) {
        // Deleting the last search character chooses the first record; it does not bring back the
        // key held before the search.
        dataSet->First();
        SelectCurrentKey();
        return true;
    }
    // The search is not exact: it looks for a record whose display text begins with the typed
    // characters.
    if (!LocateInLookup(FDisplayField, text, false)) return false;
    // The search text takes the case of the data, character for character:
    // a letter's two cases may differ in length ("\u212A" and "k").
    const std::string found = FDisplayField->GetAsString();
    // The display text is copied before this call because choosing a key runs handlers, and those
    // may move the lookup dataset.
    SelectCurrentKey();
    // Typing "jo" and finding "Johnson" leaves "Jo" as the search text, two characters for two.
    text = found.substr(0, PrefixOfChars(found, CharCount(text)));
    return true;
}

TGraphic* TXcLookupControl::GetItemImage(bool, bool isEmpty, int& textMargin) {
    // Margin and picture are preset, so a handler that sets neither yields a row without a picture
    // strip.
    textMargin = 0;
    TGraphic* graphic = nullptr;
    if (OnGetImage) OnGetImage(this, isEmpty, graphic, textMargin);
    return graphic;
}

void TXcLookupControl::PaintPicture(TCanvas* canvas, const TRect& rect, TGraphic* graphic) {
    if (!graphic || graphic->GetEmpty()) return;
    HDC dc = canvas->GetHandle();
    if (dc) {
        // The clipping is undone by restore at the end; otherwise it would cut whatever is painted
        // after the picture.
        dc->save();
        dc->setClipRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), Qt::IntersectClip);
    }
    // Centres the picture. One larger than the rectangle starts outside it and is clipped on both
    // sides: 16 pixels in a strip from 0 to 10 start at -3.
    const int x = (rect.Left + rect.Right - graphic->GetWidth()) / 2;
    const int y = (rect.Top + rect.Bottom - graphic->GetHeight()) / 2;
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic))
        DrawBitmapMasked(canvas, x, y, bitmap, bitmap->GetTransparentColor());
    else
        canvas->Draw(x, y, graphic);
    if (dc) dc->restore();
}

int TXcLookupControl::NaturalListWidth() {
    int width = 0;
    const int m = GetCanvas()->TextWidth("M");
    // Uses the same column width as the painting: with an "M" 8 pixels wide, fields of 10 and 20
    // characters take 84 and 164, together 248. The scroll bar's width is added, and the screen's
    // width is the upper limit.
    for (TField* field : FListFields) width += field->GetDisplayWidth() * m + 4;
    width += GetSystemMetrics(SM_CXVSCROLL);
    return std::min(width, GetSystemMetrics(SM_CXSCREEN));
}

std::string TXcLookupControl::FieldTexts(bool isEmpty) const {
    if (isEmpty) return FDisplayEmpty;
    std::string text;
    for (size_t i = 0; i < FListFields.size(); ++i) {
        // The delimiter stands between fields, followed by a space: with ";" two fields read "12;
        // Lisbon".
        if (i > 0) text += std::string(1, FFieldsDelimiter) + " ";
        text += FieldListText(FListFields[i]);
    }
    return text;
}

void TXcLookupControl::DoChange() {
    if (OnChange) OnChange(this);
}

void TXcLookupControl::Click() { TCustomControl::Click(); }

void TXcLookupControl::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    if (operation != TOperation::opRemove) return;
    if (FDataLink && component == GetDataSource()) SetDataSource(nullptr);
    if (FLookupLink && component == FLookupLink->GetDataSource() && component != FInternalSource)
        FLookupLink->SetDataSource(nullptr);
}

void TXcLookupControl::Dispatch(TMessage& m) {
    if (m.Msg == CM_GETDATALINK) {
        m.Result = reinterpret_cast<LRESULT>(FDataLink);
        return;
    }
    TCustomControl::Dispatch(m);
}

void TXcLookupControl::WMSetFocus(TMessage& m) {
    TCustomControl::WMSetFocus(m);
    FFocused = true;
    Invalidate();
}

void TXcLookupControl::WMKillFocus(TMessage& m) {
    TCustomControl::WMKillFocus(m);
    FFocused = false;
    Invalidate();
}

// ---------------------------------------------------------------------------
// TXcDBLookupList

TXcDBLookupList::TXcDBLookupList(TComponent* owner) : TXcLookupControl(owner) {
    ControlStyle.Include(TControlStyleFlag::csDoubleClicks);
    SetColor(clWindow);
    SetWidth(121);
    SetRowCount(7);
}

void TXcDBLookupList::SetBorderStyle(TBorderStyle value) {
    if (value == FBorderStyle) return;
    FBorderStyle = value;
    FrameChanged();
    // The frame's height changes with the border, so the height is worked out again for the same
    // number of rows.
    if (!IsLoading()) SetRowCount(FRowCount);
}

void TXcDBLookupList::FrameStyles(DWORD& style, DWORD& exStyle) const {
    if (FBorderStyle != TBorderStyle::bsSingle) return;
    if (FPopup)
        style |= WS_BORDER;
    else
        exStyle |= WS_EX_CLIENTEDGE;
}

void TXcDBLookupList::SetRowCount(int value) {
    value = std::clamp(value, 1, 50);
    // Sets just the height; SetBounds derives FRowCount from it, so a height set directly and a
    // row count end in the same place.
    SetHeight(BorderHeight() + value * GetItemHeight());
}

void TXcDBLookupList::SetBounds(int left, int top, int width, int height) {
    if (!IsLoading()) {
        // Whole rows only.
        FRowCount = std::max(1, (height - BorderHeight()) / GetItemHeight());
        // The height is cut down to the rows that fit: with a border of 4, rows of 16 and a height
        // of 121, 117 / 16 gives 7 rows and a height of 116.
        height = BorderHeight() + FRowCount * GetItemHeight();
    }
    TXcLookupControl::SetBounds(left, top, width, height);
    SetBufferRows(HasEmptyRow());
}

void TXcDBLookupList::SetBufferRows(bool emptyRow) {
    // The empty row takes one place on screen but is no record, so the link buffers one record
    // fewer, though at least one.
    const int rows = std::max(1, emptyRow ? FRowCount - 1 : FRowCount);
    if (FLookupLink->GetBufferCount() == rows) return;
    FLookupLink->SetBufferCount(rows);
    HandleLookupDataSetChange();
}

// FDisplayEmpty still has its old text at this point, so the presence of the empty row is judged
// by the new text.
void TXcDBLookupList::ApplyDisplayEmpty(const std::string& newText) { SetBufferRows(!newText.empty()); }

void TXcDBLookupList::RefreshListState() {
    if (FListActive) {
        FRecordIndex = FLookupLink->GetActiveRecord();
        FRecordCount = FLookupLink->GetRecordCount();
        // With no key and the dataset still at its start nothing counts as chosen; Paint then
        // marks the first row without highlighting it.
        FKeySelected = !IsEmptyKey(FValue, FKeyValue) || !FLookupLink->GetDataSet()->GetBof();
    } else {
        FRecordIndex = 0;
        FRecordCount = 0;
        FKeySelected = false;
    }
    if (HandleAllocated()) Invalidate();
}

void TXcDBLookupList::HandleLookupDataSetChange() { RefreshListState(); }

void TXcDBLookupList::HandleDataFieldChange() {
    // While TakeCurrentRow holds the lock the dataset already stands on the chosen record and must
    // not be moved. Otherwise it goes to the key's record, or to the first one where the key is
    // not found.
    if (!FLockPosition && FListActive && !LocateKeyValue()) FLookupLink->GetDataSet()->First();
    RefreshListState();
}

void TXcDBLookupList::ShowKeyValue() {
    // Goes by the display text, not by the key; LocateInLookup takes over the key of the record it
    // finds.
    if (!FLockPosition && FListActive && !LocateDisplayValue()) FLookupLink->GetDataSet()->First();
    RefreshListState();
}

void TXcDBLookupList::BindLookupFields() {
    // Run after a successful and a failed binding alike, so that the buffer size and the row state
    // match whatever the binding left.
    const auto follow = [this] {
        SetBufferRows(HasEmptyRow());
        if (!FListActive || FLockPosition)
            RefreshListState();
        else if (FMasterField)
            ReadValueFromField();
        else
            HandleDataFieldChange();
    };
    try {
        TXcLookupControl::BindLookupFields();
    } catch (...) {
        follow();
        throw;
    }
    follow();
}

void TXcDBLookupList::TakeCurrentRow() {
    // Writing the key comes back through HandleDataFieldChange, which would search for the record
    // and could shift the rows under the mouse. Both flags are cleared on an exception as well; a
    // lock left on would stop the list from following its field.
    FLockPosition = true;
    try {
        if (FSelectEmpty)
            ResetToEmpty();
        else
            SelectCurrentKey();
    } catch (...) {
        FSelectEmpty = false;
        FLockPosition = false;
        throw;
    }
    FSelectEmpty = false;
    FLockPosition = false;
    RefreshListState();
}

int TXcDBLookupList::RowOfKeyValue() {
    if (IsEmptyKey(FValue, FKeyValue) || !FListActive) return -1;
    // The loop reads each buffered record by making it the link's active one, so the active record
    // is saved here and put back afterwards. The result is -1 when the key's record has been
    // scrolled out of the buffer.
    const int active = FLookupLink->GetActiveRecord();
    int found = -1;
    for (int i = 0; i < FLookupLink->GetRecordCount() && found < 0; ++i) {
        FLookupLink->SetActiveRecord(i);
        if (CurrentKeyIs(FValue, FKeyValue)) found = i;
    }
    FLookupLink->SetActiveRecord(active);
    return found;
}

void TXcDBLookupList::KeyDown(uint16_t& key, TShiftState shift) {
    TXcLookupControl::KeyDown(key, shift);
    FSelectEmpty = false;
    if (!CanModifyValue()) return;
    const int emptyRow = HasEmptyRow() ? 1 : 0;
    int delta = 0;
    switch (key) {
        case VK_UP:
        case VK_LEFT: delta = -1; break;
        case VK_DOWN:
        case VK_RIGHT: delta = 1; break;
        // A page leaves one row in common with the last: with 7 rows, one of them the empty row, 6
        // records are shown and the step is 5 up or down.
        case VK_PRIOR: delta = 1 - (FRowCount - emptyRow); break;
        case VK_NEXT: delta = (FRowCount - emptyRow) - 1; break;
        case VK_HOME:
        case VK_END: break;
        default: return;
    }
    TDataSet* dataSet = FLookupLink->GetDataSet();
    if (IsEmptyKey(FValue, FKeyValue) && emptyRow && delta < 0) FSelectEmpty = true;
    FSearchText.clear();
    if (key == VK_HOME) {
        dataSet->First();
    } else if (key == VK_END) {
        dataSet->Last();
    } else {
        // The wheel scrolls without choosing, so the dataset may stand away from the key. An arrow
        // or page key first returns to the key's row and counts from there. If that row is not in
        // the buffer, this key press just brings it back, with a step of 0.
        const int row = RowOfKeyValue();
        if (row < 0) {
            HandleDataFieldChange();
            delta = 0;
        } else {
            dataSet->MoveBy(row - FLookupLink->GetActiveRecord());
        }
        dataSet->MoveBy(delta);
        // A step that runs into the start of the dataset goes on to the empty row, which stands
        // above the first record.
        if (delta < 0 && emptyRow && dataSet->GetBof()) FSelectEmpty = true;
    }
    TakeCurrentRow();
    key = 0;
}

void TXcDBLookupList::KeyPress(char16_t& key) {
    TXcLookupControl::KeyPress(key);
    if (key != 0) ProcessSearchKey(key);
}

void TXcDBLookupList::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == TMouseButton::mbLeft) {
        FSearchText.clear();
        if (!FPopup) {
            if (CanFocus()) SetFocus();
            // If the focus was refused, for instance by the control that had it, the click chooses
            // nothing.
            if (!Focused()) return;
        }
        // The second press of a double click starts no tracking, as the first one has already
        // chosen the row.
        if (CanModifyValue() && !shift.Contains(TShiftStateFlag::ssDouble)) {
            SetMouseCapture(true);
            FTracking = true;
            SelectRowAt(y);
        }
    }
    TXcLookupControl::MouseDown(button, shift, x, y);
}

void TXcDBLookupList::MouseMove(TShiftState shift, int x, int y) {
    if (FTracking) {
        SelectRowAt(y);
        FMousePos = y;
        ScrollByTimer();
    }
    TXcLookupControl::MouseMove(shift, x, y);
}

void TXcDBLookupList::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (FTracking) {
        StopTracking();
        SelectRowAt(y);
    }
    TXcLookupControl::MouseUp(button, shift, x, y);
}

void TXcDBLookupList::StopTimer() {
    if (!FTimerActive) return;
    if (HandleAllocated()) KillWindowTimer(GetHandle(), 1);
    FTimerActive = false;
}

void TXcDBLookupList::StopTracking() {
    if (!FTracking) return;
    StopTimer();
    FTracking = false;
    SetMouseCapture(false);
}

void TXcDBLookupList::ScrollByTimer() {
    const int height = GetClientHeight();
    int delta = 0;
    int distance = 0;
    if (FMousePos < 0) {
        delta = -1;
        distance = -FMousePos;
    } else if (FMousePos >= height) {
        delta = 1;
        distance = FMousePos - height;
    }
    if (delta == 0 || !FListActive) {
        // The pointer is back over the list, or there is nothing to scroll: MouseMove starts the
        // timer again when it is needed.
        StopTimer();
        return;
    }
    FLookupLink->GetDataSet()->MoveBy(delta);
    TakeCurrentRow();
    // The timer is set anew at each step, and faster the farther the pointer is outside: 4 pixels
    // away gives 140 ms, 14 or more give 0.
    if (HandleAllocated())
        FTimerActive = SetWindowTimer(GetHandle(), 1, static_cast<UINT>(std::max(0, 200 - 15 * distance)));
}

void TXcDBLookupList::ScrollRows(int code) {
    if (!FListActive) return;
    FSearchText.clear();
    TDataSet* dataSet = FLookupLink->GetDataSet();
    switch (code) {
        // These steps count from the active row to just past the buffer's edge, so the rows shift
        // while the key stays. With 7 records and row 3 active, line up moves by -4 and line down
        // by 4; page up moves by -9 and page down by 9, each leaving one old row in view.
        case lscLineUp: dataSet->MoveBy(-(FRecordIndex + 1)); break;
        case lscLineDown: dataSet->MoveBy(FRecordCount - FRecordIndex); break;
        case lscPageUp: dataSet->MoveBy(1 - FRecordIndex - FRecordCount); break;
        case lscPageDown: dataSet->MoveBy(2 * FRecordCount - FRecordIndex - 2); break;
        case lscTop: dataSet->First(); break;
        case lscBottom: dataSet->Last(); break;
        default: break;
    }
    RefreshListState();
}

void TXcDBLookupList::Dispatch(TMessage& m) {
    if (m.Msg == WM_TIMER) {
        // Timer messages are not passed on, and one that arrives after the timer was stopped does
        // nothing.
        if (m.WParam == 1 && FTimerActive) ScrollByTimer();
        return;
    }
    if (m.Msg == WM_CANCELMODE) StopTracking();
    if (m.Msg == WM_MOUSEWHEEL) {
        // The wheel scrolls a line at a time.
        ScrollRows(static_cast<int16_t>(m.WParamHi()) < 0 ? lscLineDown : lscLineUp);
        m.Result = 1;
        return;
    }
    TXcLookupControl::Dispatch(m);
}

void TXcDBLookupList::SelectRowAt(int y) {
    // A drag above or below the list is held to the first or last row.
    y = std::clamp(y, 0, std::max(0, FRowCount * GetItemHeight() - 1));
    // Row 0 may be the empty row, which shifts the records down by one: with it present, a click
    // on row 3 while record 1 is active moves by 3 - 1 - 1 = 1, to record 2.
    const int row = y / GetItemHeight();
    const int emptyRow = HasEmptyRow() ? 1 : 0;
    if (emptyRow && row == 0)
        FSelectEmpty = true;
    else
        FLookupLink->GetDataSet()->MoveBy(row - FLookupLink->GetActiveRecord() - emptyRow);
    TakeCurrentRow();
}

void TXcDBLookupList::PaintItemText(TCanvas* canvas, const TRect& rect, bool isEmpty, bool) {
    const int top = (rect.Top + rect.Bottom - canvas->TextHeight("Xy")) / 2;
    if (FListStyle == lsDelimited || FListFields.empty()) {
        canvas->TextRect(rect, rect.Left + 2, top, FieldTexts(isEmpty));
        return;
    }
    const int m = canvas->TextWidth("M");
    int left = rect.Left;
    for (size_t i = 0; i < FListFields.size() && left < rect.Right; ++i) {
        TField* field = FListFields[i];
        const bool last = i + 1 == FListFields.size();
        // The last column takes all the remaining width; the others have their display width and
        // end at the row's edge at the latest.
        const int right = last ? rect.Right : std::min(rect.Right, left + field->GetDisplayWidth() * m + 4);
        const TRect column{left, rect.Top, right, rect.Bottom};
        // The empty row shows its text in the first column and leaves the others blank.
        const std::string text = isEmpty ? (i == 0 ? FDisplayEmpty : std::string()) : FieldListText(field);
        int x = left + 2;
        if (field->GetAlignment() == taRightJustify)
            x = right - canvas->TextWidth(text) - 3;
        else if (field->GetAlignment() == taCenter)
            x = left + (right - left - canvas->TextWidth(text)) / 2;
        canvas->TextRect(column, x, top, text);
        if (!last) {
            canvas->MoveTo(right, rect.Top);
            canvas->LineTo(right, rect.Bottom);
        }
        left = right + 1;
    }
}

void TXcDBLookupList::Paint() {
    TCanvas* canvas = GetCanvas();
    const TRect client = GetClientRect();
    canvas->SetFont(GetFont());
    canvas->GetPen()->SetColor(GetColor() == clBtnFace ? clBtnShadow : clBtnFace);
    const int emptyRow = HasEmptyRow() ? 1 : 0;
    const int itemHeight = GetItemHeight();
    for (int i = 0; i < FRowCount; ++i) {
        // The record's place in the buffer: -1 for the empty row, so with it present screen row 1
        // shows record 0.
        const int j = i - emptyRow;
        const TRect row{0, i * itemHeight, client.Right, (i + 1) * itemHeight};
        // Font and brush colours are set for every row, since a highlighted row before this one
        // has changed them.
        canvas->GetFont()->SetColor(GetFont()->GetColor());
        canvas->GetBrush()->SetColor(GetColor());
        if (j >= FRecordCount) {
            canvas->FillRect(row);
            continue;
        }
        const bool isEmpty = j < 0;
        bool selected = false;
        bool highlight = false;
        if (isEmpty) {
            highlight = IsEmptyKey(FValue, FKeyValue);
            if (!highlight) canvas->GetBrush()->SetColor(FEmptyItemColor);
        } else {
            // Field texts are read from the active record, so the row's record is made active
            // before it is compared and painted.
            FLookupLink->SetActiveRecord(j);
            highlight = !IsEmptyKey(FValue, FKeyValue) && CurrentKeyIs(FValue, FKeyValue);
            // Nothing chosen yet: the first row stands selected, unhighlighted.
            if (!FKeySelected && i == 0 && !emptyRow) selected = true;
        }
        if (highlight) {
            selected = true;
            canvas->GetFont()->SetColor(clHighlightText);
            canvas->GetBrush()->SetColor(clHighlight);
        }
        int margin = 0;
        TGraphic* picture = GetItemImage(false, isEmpty, margin);
        if (margin < 1) {
            PaintItemText(canvas, row, isEmpty, selected);
        } else {
            const TRect strip{row.Left, row.Top, row.Left + margin, row.Bottom};
            canvas->FillRect(strip);
            PaintPicture(canvas, strip, picture);
            PaintItemText(canvas, TRect{row.Left + margin, row.Top, row.Right, row.Bottom}, isEmpty, selected);
        }
        if (selected && (FFocused || FPopup)) canvas->DrawFocusRect(row);
    }
    // Puts back the active record that the painting moved; the mouse and scroll steps count from
    // it.
    if (FListActive) FLookupLink->SetActiveRecord(FRecordIndex);
}

// ---------------------------------------------------------------------------
// TXcPopupDataList

TXcPopupDataList::TXcPopupDataList(TComponent* owner) : TXcDBLookupList(owner) {
    FPopup = true;
    // A popup's frame is a plain line.
    FrameChanged();
    // FPopup was still unset when the base constructor set the height, and the popup's border is
    // another one, so the height is set again for the same rows.
    SetRowCount(GetRowCount());
    FCombo = dynamic_cast<TXcDBLookupCombo*>(owner);
    SetTabStop(false);
    SetVisible(false);
}

void TXcPopupDataList::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TXcDBLookupList::MouseUp(button, shift, x, y);
    // Called after the base class has chosen the row under the mouse, so the combo reads the final
    // choice when it closes the list.
    if (OnListMouseUp) OnListMouseUp(button, x, y);
}

// ---------------------------------------------------------------------------
// TXcDBLookupCombo

TXcDBLookupCombo::TXcDBLookupCombo(TComponent* owner) : TXcLookupControl(owner) {
    ControlStyle.Exclude(TControlStyleFlag::csSetCaption);
    SetBounds(GetLeft(), GetTop(), 145, 21);
    SetColor(clWindow);
    FrameChanged();
    // The combo is its owner, which is why the destructor does not delete it.
    FDataList = new TXcPopupDataList(this);
    FDataList->OnListMouseUp = [this](TMouseButton button, int x, int y) { HandleListMouseUp(button, x, y); };
    FPicture = std::make_unique<TPicture>();
}

TXcDBLookupCombo::~TXcDBLookupCombo() = default;

int TXcDBLookupCombo::MinimumHeight() const { return FontTextHeight() + 4 + 3; }

void TXcDBLookupCombo::SetDisplayAllFields(bool value) {
    if (value == FDisplayAllFields) return;
    FDisplayAllFields = FLookupMode ? false : value;
    if (IsLoading() || FLookupMode)
        Invalidate();
    else
        HandleDataFieldChange();
}

void TXcDBLookupCombo::SetFlat(bool value) {
    if (value == FFlat) return;
    FFlat = value;
    FrameChanged();
}

void TXcDBLookupCombo::FrameStyles(DWORD& style, DWORD& exStyle) const {
    if (FFlat)
        style |= WS_BORDER;
    else
        exStyle |= WS_EX_CLIENTEDGE;
}

void TXcDBLookupCombo::WMNCPaint(TMessage& m) {
    HDC dc = reinterpret_cast<HDC>(m.WParam);
    if (!FFlat || !dc) {
        TXcLookupControl::WMNCPaint(m);
        return;
    }
    TCanvas canvas;
    canvas.SetHandle(dc);
    TRect r = Rect(0, 0, GetWidth(), GetHeight());
    Frame3D(&canvas, r, clBtnShadow, clBtnHighlight, 1);
    // The handle belongs to the message, so the canvas lets go of it before it is destroyed.
    canvas.SetHandle(nullptr);
    m.Result = 0;
}

void TXcDBLookupCombo::SetListStyle(TLookupListStyle value) {
    if (value == FListStyle) return;
    FListStyle = value;
    if (FDisplayAllFields && !IsLoading()) HandleDataFieldChange();
}

void TXcDBLookupCombo::SetFieldsDelimiter(char value) {
    if (value == FFieldsDelimiter) return;
    TXcLookupControl::SetFieldsDelimiter(value);
    if (FListStyle == lsDelimited && FDisplayAllFields && !IsLoading()) HandleDataFieldChange();
}

void TXcDBLookupCombo::BuildDisplayText() {
    FFieldTexts.clear();
    if (GetDisplayAllFields()) {
        FText.clear();
        for (size_t i = 0; i < FListFields.size(); ++i) {
            const std::string text = FieldListText(FListFields[i]);
            if (i > 0) FText += std::string(1, FFieldsDelimiter) + " ";
            FText += text;
            // For the fixed style each text is kept with its field, whose display width gives
            // Paint the column. FText is filled as well.
            if (FListStyle == lsFixed) FFieldTexts.emplace_back(text, FListFields[i]);
        }
        if (FText.empty() && FDisplayField) FText = FieldListText(FDisplayField);
    } else {
        FText = FDisplayField ? FieldListText(FDisplayField) : std::string();
    }
    FAlignment = FDisplayField ? FDisplayField->GetAlignment() : taLeftJustify;
}

void TXcDBLookupCombo::HandleDataFieldChange() {
    if (FLookupMode) {
        FFieldTexts.clear();
        // In lookup mode the text comes from the lookup field of the edited record, so the lookup
        // dataset need not be moved.
        const bool shown = FDataLink->GetActive() && FDataField;
        FText = shown ? FieldListText(FDataField) : std::string();
        FAlignment = shown ? FDataField->GetAlignment() : taLeftJustify;
    } else if (FListActive && LocateKeyValue()) {
        BuildDisplayText();
    } else if (FListActive) {
        // A key with no record in the list is shown as empty. Only the control's own value
        // changes; the field keeps what it holds.
        FValue = FEmptyValue;
        FKeyValue = Variant();
        FText = FDisplayEmpty;
        FFieldTexts.clear();
        FAlignment = taLeftJustify;
    } else {
        FText.clear();
        FFieldTexts.clear();
    }
    RefreshDisplayValue();
    RefreshCurrentPicture();
    Invalidate();
}

void TXcDBLookupCombo::ShowKeyValue() {
    // LocateDisplayValue has already taken over the key of the record it found, so just the text
    // remains to be built.
    if (FListActive && LocateDisplayValue()) {
        BuildDisplayText();
    } else if (FListActive) {
        FValue = FEmptyValue;
        FKeyValue = Variant();
        FText = FDisplayEmpty;
        FFieldTexts.clear();
        FAlignment = taLeftJustify;
    } else {
        FText.clear();
        FFieldTexts.clear();
    }
    RefreshDisplayValue();
    RefreshCurrentPicture();
    Invalidate();
}

void TXcDBLookupCombo::BindLookupFields() {
    TXcLookupControl::BindLookupFields();
    if (FListActive && FMasterField)
        ReadValueFromField();
    else
        HandleDataFieldChange();
}

void TXcDBLookupCombo::HandleLookupDataSetChange() {
    // The combo passes over moves of the lookup dataset, its own searches among them, unless the
    // edited dataset is linked to the lookup source and so changes with it.
    if (FDataLink->GetActive() && FListActive && FDataLink->GetDataSet()->IsLinkedTo(FLookupLink->GetDataSource()))
        HandleDataRecordChange(nullptr);
}

void TXcDBLookupCombo::ApplyDisplayEmpty(const std::string& newText) {
    if (FText == FDisplayEmpty) FText = newText;
}

void TXcDBLookupCombo::ResetToEmpty() {
    // Closed without accepting, so that the row standing in the list is not written before the
    // value is cleared.
    if (FListVisible) CloseDropDown(false);
    FFieldTexts.clear();
    TXcLookupControl::ResetToEmpty();
    RefreshCurrentPicture();
    Invalidate();
}

void TXcDBLookupCombo::RefreshCurrentPicture() {
    FPicture->SetGraphic(nullptr);
    FTextMargin = 0;
    int margin = 0;
    // OnGetImage is asked here once for the current value and the answer kept; Paint gets it back
    // through GetItemImage with current set, so repainting the closed combo does not call the
    // handler.
    TGraphic* graphic = TXcLookupControl::GetItemImage(false, IsEmptyKey(FValue, FKeyValue), margin);
    if (graphic) {
        FPicture->SetGraphic(graphic);
        FTextMargin = margin;
    }
}

TGraphic* TXcDBLookupCombo::GetItemImage(bool current, bool isEmpty, int& textMargin) {
    if (!current) return TXcLookupControl::GetItemImage(current, isEmpty, textMargin);
    TGraphic* graphic = FPicture->GetGraphic();
    if (!graphic || graphic->GetEmpty()) {
        textMargin = 0;
        return nullptr;
    }
    textMargin = FTextMargin;
    return graphic;
}

void TXcDBLookupCombo::Click() {
    TXcLookupControl::Click();
    DoChange();
}

void TXcDBLookupCombo::ShowDropDown() {
    if (FListVisible || !CanModifyValue()) return;
    // Comes before the settings are handed to the list, so a handler can still change them for
    // this opening.
    if (OnDropDown) OnDropDown(this);
    TXcPopupDataList* list = FDataList;
    list->SetColor(GetColor());
    list->SetFont(GetFont());
    list->SetItemHeight(GetItemHeight());
    list->SetReadOnly(!CanModifyValue());
    list->SetEmptyValue(FEmptyValue);
    list->SetDisplayEmpty(FDisplayEmpty);
    list->SetEmptyItemColor(FEmptyItemColor);
    list->SetListStyle(FListStyle);
    list->SetFieldsDelimiter(FFieldsDelimiter);
    list->IgnoreCase = IgnoreCase;
    list->IndexSwitch = IndexSwitch;
    list->OnGetImage = OnGetImage;
    std::string names;
    int displayIndex = 0;
    for (size_t i = 0; i < FListFields.size(); ++i) {
        if (FListFields[i] == FDisplayField) displayIndex = static_cast<int>(i);
        // The names are rebuilt from the bound fields, not copied from LookupDisplay, so that a
        // result field added in lookup mode is a column of the list too.
        names += FListFields[i]->GetFieldName() + ";";
    }
    list->SetLookupField(FKeyFieldName);
    list->SetLookupDisplay(names);
    list->SetLookupDisplayIndex(displayIndex);
    // Follows the field names, so the list binds with all of them in place. The key comes after
    // it, since it can be located only in a bound list. From here on the combo and its list move
    // the same lookup dataset.
    list->SetLookupSource(FLookupLink->GetDataSource());
    list->SetKey(FValue, FKeyValue);
    list->SetRowCount(FDropDownCount);
    // A positive width is used as it is. A negative one asks for the width the columns need, but
    // at least the combo's, and 0 stands for the combo's own width.
    if (FDropDownWidth > 0)
        list->SetWidth(FDropDownWidth);
    else if (FDropDownWidth < 0)
        list->SetWidth(std::max(GetWidth(), list->NaturalListWidth()));
    else
        list->SetWidth(GetWidth());

    // The list drops down inside the combo's form, over the other controls.
    TWinControl* host = GetParentForm(this);
    if (!host) host = GetParent();
    if (!host) return;
    // The list lines up with the combo's window, frame included.
    const TRect frame = NonClientFrame();
    const TPoint origin = host->ScreenToClient(ClientToScreen({-frame.Left, -frame.Top}));
    const TRect area = host->GetClientRect();
    int y = origin.Y + GetHeight();
    // A list that would pass the bottom of the host opens above the combo: with the combo at 200
    // and 21 high, a list of 116 in a host of 300 would end at 337, so it starts at 84.
    if (y + list->GetHeight() > area.Height()) y = origin.Y - list->GetHeight();
    int x = origin.X;
    if (FDropDownAlign == daRight)
        x = origin.X + GetWidth() - list->GetWidth();
    else if (FDropDownAlign == daCenter)
        x = origin.X - (list->GetWidth() - GetWidth()) / 2;
    // Whatever the alignment, the list is first pulled inside the right edge and then held at 0,
    // so a list wider than the host shows its left side.
    if (x + list->GetWidth() > area.Width()) x = area.Width() - list->GetWidth();
    x = std::max(0, x);
    list->SetParent(host);
    list->SetBounds(x, y, list->GetWidth(), list->GetHeight());
    list->SetVisible(true);
    list->BringToFront();
    FListVisible = true;
    Invalidate();
}

void TXcDBLookupCombo::CloseDropDown(bool accept) {
    if (!FListVisible) return;
    // The choice is copied before the list loses its source, since unbinding may change what it
    // holds.
    const std::string chosen = FDataList->GetValue();
    const Variant chosenKey = FDataList->GetKeyValue();
    FDataList->SetVisible(false);
    // Cleared before the key is written, the focus moved and OnCloseUp called, so that a second
    // call from any of these returns at once.
    FListVisible = false;
    FDataList->SetLookupSource(nullptr);
    Invalidate();
    FSearchText.clear();
    FDataList->ClearSearchText();
    // Accepting the key already held writes nothing, and so does not put the record in edit state.
    if (accept && CanModifyValue() && (chosen != FValue || !SameKey(chosenKey, FKeyValue))) WriteKey(chosen, chosenKey);
    if (CanFocus() && !Focused()) SetFocus();
    if (OnCloseUp) OnCloseUp(this);
}

void TXcDBLookupCombo::KeyDown(uint16_t& key, TShiftState shift) {
    if ((key == VK_UP || key == VK_DOWN) && FListActive) {
        if (shift.Contains(TShiftStateFlag::ssAlt)) {
            if (FListVisible)
                CloseDropDown(true);
            else
                ShowDropDown();
            key = 0;
        } else if (!FListVisible && !GetReadOnly()) {
            TDataSet* dataSet = FLookupLink->GetDataSet();
            // The lookup dataset may stand on any record, so it returns to the key's record before
            // stepping. A key that is not in the list starts from the first record.
            if (LocateKeyValue())
                dataSet->MoveBy(key == VK_UP ? -1 : 1);
            else
                dataSet->First();
            SelectCurrentKey();
            key = 0;
        }
    }
    // The open list gets the keys left over; those it uses come back as 0.
    if (key != 0 && FListVisible) FDataList->HandleKey(key, shift);
    TXcLookupControl::KeyDown(key, shift);
}

void TXcDBLookupCombo::KeyPress(char16_t& key) {
    if (FListVisible) {
        // Enter accepts and Escape discards the choice. The key is used up here, so it does not
        // also reach the form as a dialog key below.
        if (key == u'\r' || key == 27) {
            CloseDropDown(key == u'\r');
            key = 0;
        } else {
            FDataList->HandleChar(key);
            key = 0;
        }
    } else if (key >= 32) {
        // Typing starts a search in the list.
        ShowDropDown();
        // The character that opens the list is also the first of the search text; if the list
        // could not open, it is dropped.
        if (FListVisible) FDataList->HandleChar(key);
        key = 0;
    } else if (key == 27 && EscapeClear && !IsEmptyKey(FValue, FKeyValue) && CanModifyValue()) {
        ResetToEmpty();
        key = 0;
    }
    TXcLookupControl::KeyPress(key);
    // Still set only when the list was closed and nothing was cleared: the form then gets the key
    // for its default or cancel button.
    if (key == u'\r' || key == 27) {
        if (TCustomForm* form = GetParentForm(this)) form->Perform(CM_DIALOGKEY, key, 0);
    }
}

void TXcDBLookupCombo::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == TMouseButton::mbLeft) {
        if (CanFocus()) SetFocus();
        if (!Focused()) return;
        if (FListVisible) {
            CloseDropDown(false);
        } else if (CanModifyValue()) {
            FTracking = true;
            TrackButton(x, y);
            ShowDropDown();
        }
    }
    TXcLookupControl::MouseDown(button, shift, x, y);
}

void TXcDBLookupCombo::MouseMove(TShiftState shift, int x, int y) {
    if (FTracking) TrackButton(x, y);
    TXcLookupControl::MouseMove(shift, x, y);
}

void TXcDBLookupCombo::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    StopButtonTracking();
    // A drag from the combo that ends over the open list chooses the row there.
    if (FListVisible && button == TMouseButton::mbLeft) {
        // The mouse position is relative to the combo, so it goes through screen coordinates to
        // those of the list.
        const TPoint p = FDataList->ScreenToClient(ClientToScreen({x, y}));
        const TRect listRect = FDataList->GetClientRect();
        if (PtInRect(listRect, p)) {
            // The press chooses the row and starts the list's tracking; the release ends it and
            // calls OnListMouseUp, which closes the list and accepts.
            FDataList->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
            FDataList->Perform(WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y));
            return;
        }
    }
    TXcLookupControl::MouseUp(button, shift, x, y);
}

void TXcDBLookupCombo::HandleListMouseUp(TMouseButton button, int x, int y) {
    if (button != TMouseButton::mbLeft) return;
    // A release outside the rows, after a drag out of the list, closes it without taking the
    // choice.
    CloseDropDown(PtInRect(FDataList->GetClientRect(), TPoint{x, y}));
}

void TXcDBLookupCombo::TrackButton(int x, int y) {
    // The button fills the last FButtonWidth pixels: with a client width of 141 and a button of
    // 17, x from 124 to 140 is on it.
    const bool pressed = x >= GetClientWidth() - FButtonWidth && x < GetClientWidth() && y >= 0 &&
                         y < GetClientHeight();
    if (pressed == FPressed) return;
    FPressed = pressed;
    Invalidate();
}

void TXcDBLookupCombo::StopButtonTracking() {
    if (!FTracking) return;
    // A point outside the client area, so the button comes up wherever the mouse was released.
    TrackButton(-1, -1);
    FTracking = false;
}

void TXcDBLookupCombo::WMKillFocus(TMessage& m) {
    TXcLookupControl::WMKillFocus(m);
    CloseDropDown(false);
}

void TXcDBLookupCombo::WMSize(TMessage& m) {
    TXcLookupControl::WMSize(m);
    // The new height sends another size message, which passes this test, so the correction happens
    // once.
    if (!IsLoading() && GetHeight() < MinimumHeight()) SetHeight(MinimumHeight());
}

void TXcDBLookupCombo::Paint() {
    TCanvas* canvas = GetCanvas();
    const TRect client = GetClientRect();
    canvas->SetFont(GetFont());
    canvas->GetBrush()->SetColor(GetColor());
    const bool selected = Focused() && !FListVisible;
    if (selected) {
        canvas->GetFont()->SetColor(clHighlightText);
        canvas->GetBrush()->SetColor(clHighlight);
    } else if (!GetEnabled()) {
        canvas->GetFont()->SetColor(clGrayText);
    }
    std::string text = FText;
    TAlignment alignment = FAlignment;
    bool allFields = GetDisplayAllFields();
    TGraphic* picture = nullptr;
    int margin = 0;
    bool searching = false;
    // While the list is open the combo shows the search text first, else the empty text or the
    // list's chosen record. FPicture belongs to the combo's own value, so the picture is asked for
    // anew in the cases that show the list's row.
    if (FListVisible) {
        allFields = false;
        if (!FDataList->GetSearchText().empty()) {
            text = FDataList->GetSearchText();
            alignment = taLeftJustify;
            searching = true;
        } else if (FDataList->IsEmptyKey(FDataList->GetValue(), FDataList->GetKeyValue())) {
            text = FDisplayEmpty;
            // The list can be scrolled away from its key; the shared dataset is therefore read in
            // the next case only when it stands on that key's record.
            picture = TXcLookupControl::GetItemImage(false, true, margin);
        } else if (FKeyField && CurrentKeyIs(FDataList->GetValue(), FDataList->GetKeyValue())) {
            text = FDisplayField ? FieldListText(FDisplayField) : text;
            picture = TXcLookupControl::GetItemImage(false, false, margin);
        } else {
            picture = GetItemImage(true, IsEmptyKey(FValue, FKeyValue), margin);
        }
    } else {
        picture = GetItemImage(true, IsEmptyKey(FValue, FKeyValue), margin);
    }
    const int w = client.Width() - FButtonWidth;
    // A combo hardly wider than its button paints the button alone.
    if (w > 4) {
        // The text cell leaves a column free before the button and a pixel
        // inside for the focus rectangle.
        const TRect r{0, 0, w - 1, client.Height()};
        if (margin > 0) ++margin;
        const int textWidth = canvas->TextWidth(text);
        int x = margin + 1;
        // Several fields or a search text stay at the left. Otherwise, with w 120 and a text of 30
        // pixels, right alignment starts at 86, and centring beside a margin of 20 starts at 55.
        if (!searching && !allFields) {
            if (alignment == taRightJustify)
                x = w - textWidth - 4;
            else if (alignment == taCenter)
                x = (w + margin - textWidth) / 2;
        }
        const int top = std::max(0, (r.Height() - canvas->TextHeight(text)) / 2);
        canvas->FillRect(r);
        if (allFields && FListStyle == lsFixed && !FFieldTexts.empty()) {
            int left = r.Left + margin;
            const int m = canvas->TextWidth("M");
            for (size_t i = 0; i < FFieldTexts.size() && left < r.Right; ++i) {
                const bool last = i + 1 == FFieldTexts.size();
                TField* field = FFieldTexts[i].second;
                const int right = last ? r.Right : std::min(r.Right, left + field->GetDisplayWidth() * m + 4);
                canvas->TextRect({left, r.Top, right, r.Bottom}, left + 2, r.Top + top, FFieldTexts[i].first);
                if (!last) {
                    canvas->GetPen()->SetColor(GetColor() == clBtnFace ? clBtnShadow : clBtnFace);
                    canvas->MoveTo(right, r.Top);
                    canvas->LineTo(right, r.Bottom);
                }
                left = right + 1;
            }
        } else {
            canvas->TextRect(r, r.Left + x, r.Top + top, text);
        }
        if (picture) PaintPicture(canvas, {r.Left, r.Top, r.Left + margin, r.Bottom}, picture);
        if (selected) canvas->DrawFocusRect(r);
    }
    TRect button{w, 0, client.Width(), client.Height()};
    UINT state = DFCS_SCROLLCOMBOBOX;
    if (FPressed)
        state |= DFCS_PUSHED | DFCS_FLAT;
    else if (!(FListActive && GetEnabled() && !GetReadOnly()))
        state |= DFCS_INACTIVE;
    if (FFlat) state |= DFCS_FLAT;
    DrawFrameControl(canvas->GetHandle(), button, DFC_SCROLL, state);
}
