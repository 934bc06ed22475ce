// The data-aware controls: each shows one field of the current record of a
// data source through a TFieldDataLink, starts editing the record when the
// user changes it, and writes its value into the field when the dataset
// asks the links for their changes (posting, moving, leaving the control).
//
// TDBEdit, TDBMemo, TDBText, TDBCheckBox, TDBRadioGroup, TDBImage,
// TDBLookupComboBox, and TDBNavigator, the row of buttons that moves through
// a dataset and edits it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/DB.h"
#include "gui/ExtCtrls.h"
#include "gui/StdCtrls.h"

// The limit a control showing a field takes: the characters a text field
// holds (its size); the bytes a bytes field holds, or a memo field whose
// column holds a bounded text (its size, counted as the server counts a
// text column's bytes: those of the text's UTF-8 form); 0 for no field, a
// memo of any length and a field of any other kind.
int FieldTextLimit(const TField* field);
// Whether FieldTextLimit counts characters (a text field's) or bytes.
bool FieldLimitInCharacters(const TField* field);
// A control's limit follows the field it shows, where it took the one it
// has (Taken) from a field or has none: Taken becomes field's, and true is
// returned when the control is to take it (it differs from Current). A
// limit set on the control itself (Current, neither 0 nor Taken) stays.
bool FollowFieldLimit(int Current, int& Taken, const TField* field);
// Gives control (an edit, a memo or a combo box) the limit of the field it
// shows where it follows the field (FollowFieldLimit), counted in the
// field's characters or bytes; whether its limit or the count changed.
template <class Control>
bool TakeFieldLimit(Control* control, int& Taken, const TField* field) {
    const bool characters = FieldLimitInCharacters(field);
    if (FollowFieldLimit(control->GetMaxLength(), Taken, field)) {
        control->SetMaxLengthInCharacters(characters);
        control->SetMaxLength(Taken);
        return true;
    }
    if (Taken == 0 || control->GetMaxLength() != Taken || control->GetMaxLengthInCharacters() == characters)
        return false;
    control->SetMaxLengthInCharacters(characters);
    return true;
}

// A bytes or blob field (not a memo) whose texts come from no OnGetText of
// its own has its kind's name as its texts; an edit edits its bytes
// instead. FieldBytesText gives them where they are text a control holds
// as it is (UTF-8 without control characters; tabs and line breaks too in
// lines, for a memo): false for any others (a zero byte, a byte of no
// character), which a control shows as the kind's name and never changes.
bool FieldEditedAsBytes(const TField* field);
bool FieldBytesText(const TField* field, std::string& text, bool lines = false);
// The text of one line an edit or a combo box edits such a field by: its
// bytes (FieldBytesText) where they fit the control's limit (MaxLength, 0
// for none); false where the control is to show the field's kind instead
// and keep the bytes as they are (take no key, write nothing back).
bool FieldBytesEditText(const TField* field, int MaxLength, std::string& text);
// Whether a field's text holds a zero byte. A control shows such a text up
// to that byte, and a text field takes none: an edit, memo, combo box or
// grid cell shows it so and keeps it as it is (takes no key, writes nothing
// back), where typing wrote the text cut at the byte, its rest lost unseen.
inline bool TextHoldsZeroByte(std::string_view text) { return text.find('\0') != std::string_view::npos; }
// The text a lookup list or combo box shows for a field of its list: the
// bytes of a field edited as bytes where they are text of one line (as a
// focused edit shows them), its display text otherwise.
std::string FieldListText(const TField* field);

// The text a memo writes back for edited, its text as the memo gives it
// out (lines ending in CR LF), over stored, the text the field held when it
// was shown: each line break the user left as it was keeps the bytes it had
// in stored (LF, CR LF or CR, or a paragraph or line separator or a frame
// mark, which the memo shows as line breaks), and a new one takes the kind
// most of stored's LF, CR LF and CR breaks are (CR LF where they are as
// many, and where stored has none, as the memo writes). An untouched text
// comes back byte for byte.
std::string KeepLineBreaks(std::string_view stored, std::string_view edited);

// The most pixels a data-aware image decodes a picture of a record to: a
// larger JPEG (a file of some hundred kilobytes can claim 16384 x 16384, a
// gigabyte decoded) is shown at a half, a quarter or an eighth of its size;
// a larger bitmap or GIF, which cannot be read scaled (run-length or LZW
// coding fills a large one from a few kilobytes), shows as no picture.
constexpr uint64_t kDBImageMaxPixels = kMaxPicturePixels;

// ---------------------------------------------------------------------------
// TDBEdit

class TDBEdit : public TCustomEdit {
public:
    explicit TDBEdit(TComponent* owner);
    ~TDBEdit() override;

    TDataSource* GetDataSource() const { return FDataLink->GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return FDataLink->GetFieldName(); }
    void SetDataField(const std::string& value) { FDataLink->SetFieldName(value); }
    TField* GetField() const { return FDataLink->GetField(); }
    // Read-only here means the link: the field is shown and never changed.
    bool GetReadOnly() const { return FDataLink->GetReadOnly(); }
    void SetReadOnly(bool value) { FDataLink->SetReadOnly(value); }
    TFieldDataLink* GetDataLink() const { return FDataLink; }

protected:
    void Change() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void Dispatch(TMessage& message) override;
    void CMEnter(TMessage& message) override;
    void CMExit(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    virtual void DataChange();
    virtual void EditingChange();
    virtual void UpdateData();

private:
    // A field of a limited size limits the edit to its characters or
    // bytes; a limit taken so follows the field the edit shows. Whether it
    // changed.
    bool TakeFieldLimit(TField* field);

    TFieldDataLink* FDataLink;
    bool FFocused = false;
    bool FExiting = false;
    // The edit shows the kind of a field edited as bytes, not its bytes
    // (out of focus, or bytes that are no text): it takes no change and
    // writes nothing back.
    bool FBytesKept = false;
    int FFieldLimit = 0;   // the limit taken from the field, 0 when none
    // Changes the edit told of (Change calls): a new text that did tell
    // needs no second look at the edit's text.
    unsigned FChangesTold = 0;
};

// ---------------------------------------------------------------------------
// TDBMemo

class TDBMemo : public TCustomMemo {
public:
    explicit TDBMemo(TComponent* owner);
    ~TDBMemo() override;

    TDataSource* GetDataSource() const { return FDataLink->GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return FDataLink->GetFieldName(); }
    void SetDataField(const std::string& value) { FDataLink->SetFieldName(value); }
    TField* GetField() const { return FDataLink->GetField(); }
    bool GetReadOnly() const { return FDataLink->GetReadOnly(); }
    void SetReadOnly(bool value) { FDataLink->SetReadOnly(value); }
    // Off: a memo field shows its label until the user loads it (LoadMemo,
    // a double click or Enter).
    bool GetAutoDisplay() const { return FAutoDisplay; }
    void SetAutoDisplay(bool value);
    void LoadMemo();
    TFieldDataLink* GetDataLink() const { return FDataLink; }
    // The text as the memo writes it: with the line breaks of the field's
    // text (KeepLineBreaks).
    int64_t StoredTextLength(const std::string& text) const override;
    // Told as a text too long for the field is (SFieldTextTooLong); what
    // the memo held stays.
    void TextRefused() override;

protected:
    void Change() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void DblClick() override;
    void Dispatch(TMessage& message) override;
    void CMExit(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    virtual void DataChange();
    virtual void EditingChange();
    virtual void UpdateData();
    // The text the memo shows for the bytes of a blob field that holds no
    // memo: the bytes, where they are lines of text it holds as they are;
    // false for any others, which it shows as their kind and never changes.
    virtual bool BlobText(TField* field, std::string& text);

private:
    // The text the memo writes its own over: the field's bytes where it holds
    // them as they are, its edit text otherwise.
    static std::string StoredText(const TField* field);
    // Shows text, the field's, unless the memo shows its lines already.
    void ShowFieldText(const std::string& text);
    // A field of a limited size limits the memo as it limits an edit (a
    // memo field of a bounded column to its bytes); a limit taken so
    // follows the field the memo shows.
    void TakeFieldLimit(TField* field);

    TFieldDataLink* FDataLink;
    bool FAutoDisplay = true;
    bool FMemoLoaded = false;
    bool FExiting = false;
    int FFieldLimit = 0;   // the limit taken from the field, 0 when none
};

// ---------------------------------------------------------------------------
// TDBText: the field's display text as a label

class TDBText : public TCustomLabel {
public:
    explicit TDBText(TComponent* owner);
    ~TDBText() override;

    TDataSource* GetDataSource() const { return FDataLink->GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return FDataLink->GetFieldName(); }
    void SetDataField(const std::string& value) { FDataLink->SetFieldName(value); }
    TField* GetField() const { return FDataLink->GetField(); }
    TFieldDataLink* GetDataLink() const { return FDataLink; }

protected:
    void Dispatch(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    virtual void DataChange();

private:
    TFieldDataLink* FDataLink;
};

// ---------------------------------------------------------------------------
// TDBCheckBox: checked when the field holds ValueChecked (a Boolean field:
// when it is true); grayed for a null field or a value of neither list.

class TDBCheckBox : public TCheckBox {
public:
    explicit TDBCheckBox(TComponent* owner);
    ~TDBCheckBox() override;

    TDataSource* GetDataSource() const { return FDataLink->GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return FDataLink->GetFieldName(); }
    void SetDataField(const std::string& value) { FDataLink->SetFieldName(value); }
    TField* GetField() const { return FDataLink->GetField(); }
    bool GetReadOnly() const { return FDataLink->GetReadOnly(); }
    void SetReadOnly(bool value) { FDataLink->SetReadOnly(value); }
    // The stored texts; a ";" list of texts that all count, the first is
    // the one written.
    const std::string& GetValueChecked() const { return FValueChecked; }
    void SetValueChecked(const std::string& value);
    const std::string& GetValueUnchecked() const { return FValueUnchecked; }
    void SetValueUnchecked(const std::string& value);
    TFieldDataLink* GetDataLink() const { return FDataLink; }

protected:
    void Toggle() override;
    void KeyPress(char16_t& key) override;
    void Dispatch(TMessage& message) override;
    void CMExit(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    virtual void DataChange();
    virtual void UpdateData();
    TCheckBoxState GetFieldState() const;

private:
    TFieldDataLink* FDataLink;
    std::string FValueChecked;
    std::string FValueUnchecked;
    bool FExiting = false;
};

// ---------------------------------------------------------------------------
// TDBRadioGroup: the item whose value the field holds is checked. An item's
// value is its entry in Values, or its own text when Values has none.

class TDBRadioGroup : public TCustomRadioGroup {
public:
    explicit TDBRadioGroup(TComponent* owner);
    ~TDBRadioGroup() override;

    TDataSource* GetDataSource() const { return FDataLink->GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return FDataLink->GetFieldName(); }
    void SetDataField(const std::string& value) { FDataLink->SetFieldName(value); }
    TField* GetField() const { return FDataLink->GetField(); }
    bool GetReadOnly() const { return FDataLink->GetReadOnly(); }
    void SetReadOnly(bool value) { FDataLink->SetReadOnly(value); }
    TStrings* GetValues() const { return FValues; }
    void SetValues(TStrings* value) { FValues->Assign(value); }
    // The value of the checked item ("" when none is).
    const std::string& GetValue() const { return FValue; }
    void SetValue(const std::string& value);
    TFieldDataLink* GetDataLink() const { return FDataLink; }

    void Click() override;

    TNotifyEvent OnChange;

protected:
    void CanModify(bool& allowed) override;
    void Dispatch(TMessage& message) override;
    void CMExit(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    virtual void Change();
    virtual void DataChange();
    virtual void UpdateData();
    std::string GetButtonValue(int index) const;

private:
    TFieldDataLink* FDataLink;
    TStringList* FValues;
    std::string FValue;
    bool FInSetValue = false;
    bool FInClick = false;
    bool FExiting = false;
};

// ---------------------------------------------------------------------------
// TDBImage: the picture a blob field holds (a bitmap or a JPEG file)

class TDBImage : public TCustomControl {
public:
    explicit TDBImage(TComponent* owner);
    ~TDBImage() override;

    TDataSource* GetDataSource() const { return FDataLink->GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return FDataLink->GetFieldName(); }
    void SetDataField(const std::string& value) { FDataLink->SetFieldName(value); }
    TField* GetField() const { return FDataLink->GetField(); }
    bool GetReadOnly() const { return FDataLink->GetReadOnly(); }
    void SetReadOnly(bool value) { FDataLink->SetReadOnly(value); }
    TPicture* GetPicture() const { return FPicture; }
    void SetPicture(TPicture* value) { FPicture->Assign(value); }
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool value);
    bool GetCenter() const { return FCenter; }
    void SetCenter(bool value);
    bool GetAutoDisplay() const { return FAutoDisplay; }
    void SetAutoDisplay(bool value);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    // Reads the field's picture; data that is no picture shows as none.
    void LoadPicture();
    TFieldDataLink* GetDataLink() const { return FDataLink; }

protected:
    void Paint() override;
    void Dispatch(TMessage& message) override;
    void DblClick() override;
    void CMExit(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    virtual void DataChange();
    virtual void UpdateData();
    // Where the picture goes inside the client area.
    TRect DestRect() const;
    // A single border is the window's sunken edge.
    void FrameStyles(DWORD& style, DWORD& exStyle) const override;

private:
    void PictureChanged();
    TFieldDataLink* FDataLink;
    TPicture* FPicture;
    bool FStretch = false;
    bool FCenter = true;
    bool FAutoDisplay = true;
    bool FPictureLoaded = false;
    bool FSettingPicture = false;
    bool FExiting = false;
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
};

// ---------------------------------------------------------------------------
// TDBLookupComboBox: stores in DataField the KeyField value of the record
// of ListSource chosen by its ListField text.

class TDBLookupComboBox : public TCustomComboBox {
public:
    explicit TDBLookupComboBox(TComponent* owner);
    ~TDBLookupComboBox() override;

    TDataSource* GetDataSource() const { return FDataLink->GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return FDataLink->GetFieldName(); }
    void SetDataField(const std::string& value) { FDataLink->SetFieldName(value); }
    TField* GetField() const { return FDataLink->GetField(); }
    bool GetReadOnly() const { return FDataLink->GetReadOnly(); }
    void SetReadOnly(bool value) { FDataLink->SetReadOnly(value); }
    TDataSource* GetListSource() const;
    void SetListSource(TDataSource* value);
    const std::string& GetKeyField() const { return FKeyField; }
    void SetKeyField(const std::string& value);
    const std::string& GetListField() const { return FListField; }
    void SetListField(const std::string& value);
    // The key shown now (null when none matches).
    const Variant& GetKeyValue() const { return FKeyValue; }
    void SetKeyValue(const Variant& value);
    // The list text of the key shown ("" when none).
    std::string GetDisplayText() const;
    int GetDropDownRows() const { return GetDropDownCount(); }
    void SetDropDownRows(int value) { SetDropDownCount(value); }
    TFieldDataLink* GetDataLink() const { return FDataLink; }

protected:
    void Select() override;
    void KeyPress(char16_t& key) override;
    void Dispatch(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    virtual void DataChange();
    // Reads the key and list texts of every record of the list dataset.
    virtual void ListChanged();

private:
    class TListLink;
    void ShowKey();
    TFieldDataLink* FDataLink;
    TListLink* FListLink;
    std::string FKeyField;
    std::string FListField;
    Variant FKeyValue;
    std::vector<Variant> FKeys;
    bool FLoadingList = false;
};

// ---------------------------------------------------------------------------
// TDBNavigator

enum TNavigateBtn : uint8_t {
    nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh
};
using TButtonSet = TSet<TNavigateBtn>;
constexpr int NavigateButtonCount = 10;

using TNavClick = std::function<void(TObject* Sender, TNavigateBtn Button)>;

class TDBNavigator;

// One button of a navigator: it draws its own face and glyph.
class TNavButton : public TGraphicControl {
public:
    TNavButton(TDBNavigator* navigator, TNavigateBtn index);
    TNavigateBtn GetIndex() const { return FIndex; }
    bool GetDown() const { return FDown; }
    void Click() override;
    // How many button pictures are kept.
    static int KeptPictures();

protected:
    void Paint() override;
    bool PaintInPlace(HDC dc) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void CMEnabledChanged(TMessage& message) override;
    void PaintGlyph(TCanvas* canvas, const TRect& area);
    // The button's face, frame and glyph over its client rectangle.
    void PaintFace(TCanvas* canvas);

private:
    const QImage* KeptPicture(QPainter* painter);
    TDBNavigator* FNavigator;
    TNavigateBtn FIndex;
    bool FDown = false;
    bool FPressed = false;
};

class TDBNavigator : public TCustomPanel {
public:
    explicit TDBNavigator(TComponent* owner);
    ~TDBNavigator() override;

    TDataSource* GetDataSource() const;
    void SetDataSource(TDataSource* value);
    TButtonSet GetVisibleButtons() const { return FVisibleButtons; }
    void SetVisibleButtons(TButtonSet value);
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool value);
    // Ask before deleting a record.
    bool ConfirmDelete = true;
    // The buttons' hints, one per button in order ("" keeps the default).
    TStrings* GetHints() const { return FHints; }
    void SetHints(TStrings* value) { FHints->Assign(value); }
    TNavButton* GetButton(TNavigateBtn index) const { return FButtons[index]; }

    // What pressing a button does: the dataset action, then OnClick.
    virtual void BtnClick(TNavigateBtn index);

    TNavClick BeforeAction;
    TNavClick OnClick;

protected:
    void Dispatch(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    void CMEnabledChanged(TMessage& message) override;
    // Lays the visible buttons out over the width.
    void ArrangeButtons();
    virtual void ActiveChanged();
    virtual void DataChanged();
    virtual void EditingChanged();

private:
    class TNavDataLink;
    void HintsChanged();
    TNavDataLink* FDataLink;
    TNavButton* FButtons[NavigateButtonCount];
    TButtonSet FVisibleButtons;
    TStringList* FHints;
    bool FFlat = false;
};
