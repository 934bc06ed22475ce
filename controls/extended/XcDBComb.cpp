#include "controls/extended/XcDBComb.h"

#include <QComboBox>
#include <QLineEdit>

#include "controls/extended/VCLUtils.h"
#include "gui/DBCtrls.h"
#include "rtl/SysUtils.h"
#include "win/Windows.h"

namespace {

// The characters a field's text can hold: numbers take digits, signs and
// the format's separators, read by the field as a data-aware edit's text
// is ("1.000" a thousand, "1,5" one and a half), and the exponent when they
// have fractions. A separator standing where the field takes none makes
// the field refuse the text whole: dropped here, "1.5" was stored as 15.
bool IsValidFieldChar(TField* field, char16_t ch) {
    const TFormatSettings& settings = FormatSettings();
    const bool number = (ch >= u'0' && ch <= u'9') || ch == u'+' || ch == u'-' ||
                        ch == static_cast<unsigned char>(settings.DecimalSeparator) ||
                        ch == static_cast<unsigned char>(settings.ThousandSeparator);
    switch (field->GetDataType()) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
        case ftLargeint: return number;
        case ftFloat:
        case ftCurrency:
        case ftBCD: return number || ch == u'e' || ch == u'E';
        default: return true;
    }
}

bool IsTextStyle(TComboBoxStyle style) {
    return style == TComboBoxStyle::csDropDown || style == TComboBoxStyle::csSimple;
}

// The position of a field's text in a list: the entry equal to it, and only
// where there is none the first that differs from it in case alone, so a
// list holding both "a" and "A" shows and stores each as it is.
int PositionOf(const TStrings* list, const std::string& value) {
    for (int i = 0, n = list->GetCount(); i < n; ++i)
        if (list->Get(i) == value) return i;
    return list->IndexOf(value);
}

}  // namespace

// ---------------------------------------------------------------------------
// TCustomDBComboBox

TCustomDBComboBox::TCustomDBComboBox(TComponent* owner) : TCustomComboBox(owner) {
    FDataLink = new TFieldDataLink;
    FDataLink->SetControl(this);
    FDataLink->OnDataChange = [this](TObject*) { HandleDataChange(); };
    FDataLink->OnUpdateData = [this](TObject*) { HandleUpdateData(); };
    FDataLink->OnEditingChange = [this](TObject*) { HandleEditingChange(); };
    // The limit taken from a text field is its size: characters (from a
    // bytes or memo field, bytes: TakeFieldLimit sets the count).
    SetMaxLengthInCharacters(true);
}

TCustomDBComboBox::~TCustomDBComboBox() {
    FDataLink->OnDataChange = nullptr;
    FDataLink->OnUpdateData = nullptr;
    FDataLink->OnEditingChange = nullptr;
    FDataLink->SetDataSource(nullptr);
    delete FDataLink;
    FDataLink = nullptr;
}

void TCustomDBComboBox::SetDataSource(TDataSource* value) {
    FDataLink->SetDataSource(value);
    if (value) value->FreeNotification(this);
}

void TCustomDBComboBox::Notification(TComponent* component, TOperation operation) {
    TCustomComboBox::Notification(component, operation);
    if (operation == TOperation::opRemove && FDataLink && component == GetDataSource()) SetDataSource(nullptr);
}

void TCustomDBComboBox::SetItems(TStrings* value) {
    GetItems()->Assign(value);
    HandleDataChange();
}

std::string TCustomDBComboBox::GetComboText() {
    if (IsTextStyle(GetStyle())) return GetText();
    const int index = GetItemIndex();
    return index < 0 ? std::string() : GetItems()->Get(index);
}

void TCustomDBComboBox::SetComboText(const std::string& value) {
    if (value == GetComboText()) return;
    if (GetStyle() != TComboBoxStyle::csDropDown) {
        const int index = value.empty() ? -1 : PositionOf(GetItems(), value);
        SetItemIndex(index);
        Invalidate();
        if (index >= 0) return;
    }
    if (IsTextStyle(GetStyle())) SetText(value);
}

std::string TCustomDBComboBox::GetFieldText() {
    bool kept = false;
    return FieldEditText(kept);
}

std::string TCustomDBComboBox::FieldEditText(bool& kept) {
    kept = false;
    TField* field = GetField();
    if (!field) return {};
    if (!FieldEditedAsBytes(field)) {
        // A text holding a zero byte is kept, as bytes are that are no text.
        std::string text = field->GetText();
        kept = TextHoldsZeroByte(text);
        return text;
    }
    std::string text;
    kept = !FieldBytesEditText(field, GetMaxLength(), text);
    return kept ? field->GetDisplayText() : text;
}

bool TCustomDBComboBox::EditField() { return !FBytesKept && FDataLink->Edit(); }

bool TCustomDBComboBox::EditKeepingText() {
    FEditing = true;
    bool editing = false;
    try {
        editing = EditField();
    } catch (...) {
        FEditing = false;
        throw;
    }
    FEditing = false;
    return editing;
}

void TCustomDBComboBox::HandleDataChange() {
    // Entering edit state re-reads the record: the choice being made stays.
    if (FEditing || (HandleAllocated() && GetDroppedDown())) return;
    TField* field = GetField();
    // Typed text stops at what a text field holds, as in a data-aware edit:
    // the field would cut a longer one without a word. A limit taken so
    // follows the field the box shows; one set on the box itself stays.
    if (!IsDesigning()) TakeFieldLimit(this, FFieldLimit, field);
    bool kept = false;
    const std::string text = FieldEditText(kept);
    if (kept != FBytesKept) {
        FBytesKept = kept;
        SyncEditReadOnly();
    }
    if (field)
        SetComboText(text);
    else if (IsDesigning())
        SetComboText(GetName());
    else
        SetComboText("");
}

void TCustomDBComboBox::HandleUpdateData() {
    TField* field = GetField();
    if (!field || FBytesKept) return;
    // The field's own text, typed over or chosen again, is not written, as
    // a data-aware edit's is not: it may show the value rounded (a time
    // stamp's microseconds, a double's digits past the fifteenth).
    const std::string text = GetComboText();
    bool kept = false;
    if (text != FieldEditText(kept)) field->SetText(text);
}

void TCustomDBComboBox::HandleEditingChange() { SyncEditReadOnly(); }

void TCustomDBComboBox::SyncEditReadOnly() {
    if (!IsTextStyle(GetStyle())) return;
    if (auto* combo = qobject_cast<QComboBox*>(WidgetIfAllocated()); combo && combo->lineEdit())
        combo->lineEdit()->setReadOnly(!FDataLink->GetEditing() || FBytesKept);
}

void TCustomDBComboBox::InitWidget() {
    TCustomComboBox::InitWidget();
    SyncEditReadOnly();
}

void TCustomDBComboBox::Loaded() {
    TCustomComboBox::Loaded();
    if (IsDesigning()) HandleDataChange();
}

void TCustomDBComboBox::Change() {
    EditKeepingText();
    TCustomComboBox::Change();
    FDataLink->Modified();
}

void TCustomDBComboBox::Click() {
    EditKeepingText();
    TCustomComboBox::Click();
    FDataLink->Modified();
}

void TCustomDBComboBox::DropDown() {
    EditField();
    TCustomComboBox::DropDown();
}

void TCustomDBComboBox::CloseUp() {
    // Closed without editing: the field's text again.
    if (!FDataLink->GetEditing()) HandleDataChange();
    TCustomComboBox::CloseUp();
}

void TCustomDBComboBox::KeyDown(uint16_t& key, TShiftState shift) {
    TCustomComboBox::KeyDown(key, shift);
    if (key == VK_BACK || (key >= 32 && key <= 255)) {
        if (!EditField() && (key == VK_UP || key == VK_DOWN)) key = 0;
    }
}

void TCustomDBComboBox::KeyPress(char16_t& key) {
    TCustomComboBox::KeyPress(key);
    // Bytes the box keeps take no character, as a field takes no invalid one.
    if (key >= 32 && GetField() && (FBytesKept || !IsValidFieldChar(GetField(), key))) {
        PlainBeep();
        key = 0;
    }
    switch (key) {
        case 8:    // Backspace
        case 22:   // Ctrl+V
        case 24:   // Ctrl+X
            EditField();
            break;
        case 27:
            FDataLink->Reset();
            if (auto* combo = qobject_cast<QComboBox*>(WidgetIfAllocated()); combo && combo->lineEdit())
                combo->lineEdit()->selectAll();
            break;
        default:
            // Any character starts editing, one beyond Latin-1 too.
            if (key >= 32) EditField();
            break;
    }
}

void TCustomDBComboBox::CMExit(TMessage& m) {
    try {
        FDataLink->UpdateRecord();
    } catch (...) {
        if (auto* combo = qobject_cast<QComboBox*>(WidgetIfAllocated()); combo && combo->lineEdit())
            combo->lineEdit()->selectAll();
        if (CanFocus()) SetFocus();
        throw;
    }
    TCustomComboBox::CMExit(m);
}

void TCustomDBComboBox::Dispatch(TMessage& m) {
    if (m.Msg == CM_GETDATALINK) {
        m.Result = reinterpret_cast<LRESULT>(FDataLink);
        return;
    }
    if (!IsDesigning()) {
        if (m.Msg == CN_COMMAND && m.WParamHi() == CBN_SELCHANGE) {
            // A choice past the field's limit is refused whole, as typing or
            // pasting it is: the field stored it cut, unseen.
            const bool fits = WithinMaxLength(GetComboText());
            if (!fits) PlainBeep();
            if (!fits || !EditKeepingText()) {
                // Or a field that cannot change: the choice is undone and the list closes.
                if (GetStyle() != TComboBoxStyle::csSimple) SetDroppedDown(false);
                HandleDataChange();
                return;
            }
        }
        if (m.Msg == CB_SHOWDROPDOWN) {
            if (m.WParam) {
                EditField();
            } else if (!FDataLink->GetEditing()) {
                TCustomComboBox::Dispatch(m);
                HandleDataChange();
                return;
            }
        }
    }
    TCustomComboBox::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TXcDBComboBox

TXcDBComboBox::TXcDBComboBox(TComponent* owner) : TCustomDBComboBox(owner) {
    FValues = new TStringList;
    FValues->OnChange = [this](TObject*) {
        if (FEnableValues) HandleDataChange();
    };
}

TXcDBComboBox::~TXcDBComboBox() {
    FValues->OnChange = nullptr;
    delete FValues;
}

void TXcDBComboBox::SetEnableValues(bool value) {
    if (value == FEnableValues) return;
    if (value && IsTextStyle(GetStyle())) TCustomComboBox::SetStyle(TComboBoxStyle::csDropDownList);
    FEnableValues = value;
    HandleDataChange();
}

void TXcDBComboBox::SetStyle(TComboBoxStyle value) {
    if (FEnableValues && IsTextStyle(value)) value = TComboBoxStyle::csDropDownList;
    TCustomComboBox::SetStyle(value);
}

std::string TXcDBComboBox::GetComboText() {
    if (!FEnableValues) return TCustomDBComboBox::GetComboText();
    const int index = GetItemIndex();
    return index < 0 || index >= FValues->GetCount() ? std::string() : FValues->Get(index);
}

void TXcDBComboBox::SetComboText(const std::string& value) {
    if (value == GetComboText()) return;
    if (GetStyle() != TComboBoxStyle::csDropDown) {
        int index = value.empty() ? -1 : PositionOf(FEnableValues ? FValues : GetItems(), value);
        if (index >= GetItems()->GetCount()) index = -1;
        SetItemIndex(index);
        Invalidate();
        if (index >= 0) return;
    }
    if (IsTextStyle(GetStyle())) SetText(value);
}

std::string TXcDBComboBox::GetFieldText() {
    if (!FEnableValues) return TCustomDBComboBox::GetFieldText();
    bool kept = false;
    const int index = PositionOf(FValues, FieldEditText(kept));
    return index >= 0 && index < GetItems()->GetCount() ? GetItems()->Get(index) : std::string();
}
