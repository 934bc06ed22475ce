// Data-aware controls that show and choose a key of a second dataset (the
// lookup dataset): the common base TXcLookupControl, the list
// TXcDBLookupList, its drop-down form TXcPopupDataList and the combo box
// TXcDBLookupCombo. The bound field holds the key (LookupField); the control
// shows the fields named in LookupDisplay of the matching lookup record. A
// data field that is itself a lookup field supplies the lookup definition
// (lookup mode). Without a data source the control just holds the chosen
// key and the lookup dataset's current record follows it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/extended/DBUtils.h"
#include "db/DB.h"
#include "gui/Controls.h"
#include "gui/Graphics.h"

class TXcLookupControl;

// The list's scroll requests (the vertical scroll bar's codes).
enum TListScrollCode : uint8_t { lscLineUp, lscLineDown, lscPageUp, lscPageDown, lscTop = 6, lscBottom = 7 };

enum TLookupListStyle : uint8_t { lsFixed, lsDelimited };
enum TDropDownAlign : uint8_t { daLeft, daRight, daCenter };

using TGetImageEvent = std::function<void(TObject* Sender, bool IsEmpty, TGraphic*& Graphic, int& TextMargin)>;

// The link to DataSource.
class TDataSourceLink : public TDataLink {
public:
    explicit TDataSourceLink(TXcLookupControl* control) : FControl(control) {}
    TXcLookupControl* FControl;

protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void FocusControl(TField*& field) override;
};

// The link to LookupSource (or, in lookup mode, to the data field's lookup dataset).
class TLookupSourceLink : public TDataLink {
public:
    explicit TLookupSourceLink(TXcLookupControl* control) : FControl(control) {}
    TXcLookupControl* FControl;

protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void DataSetChanged() override;
};

class TXcLookupControl : public TCustomControl {
public:
    explicit TXcLookupControl(TComponent* owner);
    ~TXcLookupControl() override;

    TDataSource* GetDataSource() const { return FDataLink->GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return FDataFieldName; }
    void SetDataField(const std::string& value);
    // Nil in lookup mode.
    TDataSource* GetLookupSource() const;
    void SetLookupSource(TDataSource* value);
    std::string GetLookupField() const;
    void SetLookupField(const std::string& value);
    const std::string& GetLookupDisplay() const { return FLookupDisplay; }
    void SetLookupDisplay(const std::string& value);
    int GetLookupDisplayIndex() const { return FDisplayIndex; }
    void SetLookupDisplayIndex(int value);
    const std::string& GetDisplayEmpty() const { return FDisplayEmpty; }
    void SetDisplayEmpty(const std::string& value);
    const std::string& GetEmptyValue() const { return FEmptyValue; }
    void SetEmptyValue(const std::string& value);
    TColor GetEmptyItemColor() const { return FEmptyItemColor; }
    void SetEmptyItemColor(TColor value);
    bool GetReadOnly() const { return FDataLink->GetReadOnly(); }
    void SetReadOnly(bool value) { FDataLink->SetReadOnly(value); }
    int GetItemHeight() const;
    void SetItemHeight(int value);
    char GetFieldsDelimiter() const { return FFieldsDelimiter; }
    virtual void SetFieldsDelimiter(char value);
    TLookupListStyle GetListStyle() const { return FListStyle; }
    virtual void SetListStyle(TLookupListStyle value);
    bool IgnoreCase = true;
    bool IndexSwitch = true;

    // The current key and the display field's text for it.
    const std::string& GetValue() const { return FValue; }
    // The current key as the key field holds it (every digit, a moment's
    // milliseconds); empty where the key came as a text alone.
    const Variant& GetKeyValue() const { return FKeyValue; }
    const std::string& GetDisplayValue() const { return FDisplayValue; }
    bool GetListActive() const { return FListActive; }
    bool GetLookupMode() const { return FLookupMode; }
    TField* GetKeyField() const { return FKeyField; }
    TField* GetDisplayField() const { return FDisplayField; }
    TField* GetMasterField() const { return FMasterField; }
    const std::vector<TField*>& GetListFields() const { return FListFields; }
    TDataSet* GetLookupDataSet() const { return FLookupLink->GetDataSet(); }

    bool CanModifyValue() const;
    bool IsEmptyValue(const std::string& s) const { return s == FEmptyValue; }
    // Whether a key is no key: its text is EmptyValue, unless that is an
    // empty text and the key a field's empty text, which is a key of its
    // own in a string column, apart from a null.
    bool IsEmptyKey(const std::string& value, const Variant& key) const {
        return value == FEmptyValue && (!value.empty() || key.IsEmpty());
    }
    bool HasEmptyRow() const { return !FDisplayEmpty.empty(); }
    // Chooses a key: written to the master field (the data link brings it
    // back), or just held without one; ends in Click.
    void SelectKeyValue(const std::string& value);
    // Chooses the key of the lookup dataset's current record, as the key
    // field holds it.
    void SelectCurrentKey();
    virtual void ResetToEmpty();
    // The list's natural width: the list fields' display widths in "M"s.
    int NaturalListWidth();

    TNotifyEvent OnChange;
    TGetImageEvent OnGetImage;

protected:
    friend class TDataSourceLink;
    friend class TLookupSourceLink;

    virtual void HandleDataFieldChange() {}
    virtual void ShowKeyValue() {}
    virtual void BindLookupFields();
    virtual void HandleLookupDataSetChange() {}
    virtual TGraphic* GetItemImage(bool current, bool isEmpty, int& textMargin);
    virtual void ApplyDisplayEmpty(const std::string& newText) {}
    virtual void DoChange();

    void HandleDataLinkActiveChange();
    void HandleDataLinkLayoutChange();
    void HandleDataRecordChange(TField* field);
    void SetLookupMode(bool value);
    void CheckCircularLinks();
    void CheckLookupEditable();
    void AssignValue(const std::string& value);
    // A key as its text and as the field holds it (empty: the text alone).
    void AssignKey(const std::string& value, const Variant& key);
    // Writes a chosen key to the master field, or holds it without one.
    void WriteKey(const std::string& value, const Variant& key);
    void ReadValueFromField();
    void RefreshDisplayValue();
    bool LocateInLookup(TField* field, const std::string& value, bool exact);
    bool LocateKeyValue();
    bool LocateDisplayValue();
    void ProcessSearchKey(char16_t key);
    bool SearchDisplayText(std::string& text);
    void PaintPicture(TCanvas* canvas, const TRect& rect, TGraphic* graphic);
    int FontTextHeight() const;
    // The key field's text on the lookup dataset's current record.
    std::string CurrentKeyText() const;
    // Whether the lookup dataset's current record holds the key given: by
    // the field's value where it is known, texts of neighbouring doubles,
    // decimals and moments being alike; by the text otherwise.
    bool CurrentKeyIs(const std::string& value, const Variant& key) const;
    std::string FieldTexts(bool isEmpty) const;

    void Click() override;
    void Notification(TComponent* component, TOperation operation) override;
    void Dispatch(TMessage& message) override;
    LRESULT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
    void WMSetFocus(TMessage& message) override;
    void WMKillFocus(TMessage& message) override;

    TDataSource* FInternalSource;
    TDataSourceLink* FDataLink;
    TLookupSourceLink* FLookupLink;
    std::string FDataFieldName;
    std::string FKeyFieldName;
    std::string FLookupDisplay;
    int FDisplayIndex = 0;
    TField* FDataField = nullptr;
    TField* FMasterField = nullptr;
    TField* FKeyField = nullptr;
    TField* FDisplayField = nullptr;
    std::vector<TField*> FListFields;
    std::string FValue;
    Variant FKeyValue;
    std::string FDisplayValue;
    std::string FDisplayEmpty;
    // The text the control shows (the combo's).
    std::string FText;
    std::string FSearchText;
    // The first UTF-16 unit of a typed character waiting for its second.
    char16_t FPendingSurrogate = 0;
    std::string FEmptyValue;
    TColor FEmptyItemColor = clWindow;
    bool FListActive = false;
    bool FPopup = false;
    bool FFocused = false;
    std::unique_ptr<TLocateObject> FLocate;
    int FItemHeight = 0;
    char FFieldsDelimiter = ',';
    TLookupListStyle FListStyle = lsFixed;
    bool FLookupMode = false;
};

class TXcDBLookupList : public TXcLookupControl {
public:
    explicit TXcDBLookupList(TComponent* owner);

    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    // The key shown as chosen (for the combo's drop-down).
    void SetValue(const std::string& value) { AssignValue(value); }
    void SetKey(const std::string& value, const Variant& key) { AssignKey(value, key); }

    int GetRowCount() const { return FRowCount; }
    // Sizes the list for n rows (1 to 50).
    void SetRowCount(int value);
    int GetRecordIndex() const { return FRecordIndex; }
    int GetRecordCount() const { return FRecordCount; }
    // The scroll timer runs while a drag holds the mouse above or below the rows.
    bool GetTimerActive() const { return FTimerActive; }
    void SetBounds(int left, int top, int width, int height) override;
    // The text drawn for the current lookup record (or DisplayEmpty).
    std::string ItemText(bool isEmpty) const { return FieldTexts(isEmpty); }

protected:
    void BindLookupFields() override;
    void HandleDataFieldChange() override;
    void ShowKeyValue() override;
    void HandleLookupDataSetChange() override;
    void ApplyDisplayEmpty(const std::string& newText) override;
    virtual void PaintItemText(TCanvas* canvas, const TRect& rect, bool isEmpty, bool selected);
    void Paint() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Dispatch(TMessage& message) override;
    // Scrolls the rows: by one, by a page, or to the first or last record.
    void ScrollRows(int code);

    void RefreshListState();
    void SetBufferRows(bool emptyRow);
    void TakeCurrentRow();
    int RowOfKeyValue();
    void SelectRowAt(int y);
    // Dragging above or below the rows: one record further, and again on
    // each tick of the timer, faster the farther the mouse is.
    void ScrollByTimer();
    void StopTimer();
    void StopTracking();
    // The height the window's frame adds.
    int BorderHeight() const {
        const TRect frame = NonClientFrame();
        return frame.Top + frame.Bottom;
    }
    // A single border: a sunken edge (a flat line around a popup list).
    void FrameStyles(DWORD& style, DWORD& exStyle) const override;

    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;

    int FRecordIndex = 0;
    int FRecordCount = 0;
    int FRowCount = 0;
    bool FKeySelected = false;
    bool FTracking = false;
    bool FTimerActive = false;
    int FMousePos = 0;
    bool FLockPosition = false;
    bool FSelectEmpty = false;
};

class TXcDBLookupCombo;

// The drop-down list of a TXcDBLookupCombo.
class TXcPopupDataList : public TXcDBLookupList {
public:
    explicit TXcPopupDataList(TComponent* owner);
    TXcDBLookupCombo* GetCombo() const { return FCombo; }
    // Searching and paging, as the combo passes them on.
    void HandleKey(uint16_t& key, TShiftState shift) { KeyDown(key, shift); }
    void HandleChar(char16_t& key) { KeyPress(key); }
    const std::string& GetSearchText() const { return FSearchText; }
    void ClearSearchText() { FSearchText.clear(); }

    std::function<void(TMouseButton Button, int X, int Y)> OnListMouseUp;

protected:
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    TXcDBLookupCombo* FCombo = nullptr;
};

class TXcDBLookupCombo : public TXcLookupControl {
public:
    explicit TXcDBLookupCombo(TComponent* owner);
    ~TXcDBLookupCombo() override;

    // The text the combo shows.
    const std::string& GetDisplayText() const { return FText; }
    bool GetListVisible() const { return FListVisible; }
    TXcPopupDataList* GetDataList() const { return FDataList; }
    int GetDropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int value) { FDropDownCount = value; }
    int GetDropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(int value) { FDropDownWidth = value; }
    TDropDownAlign GetDropDownAlign() const { return FDropDownAlign; }
    void SetDropDownAlign(TDropDownAlign value) { FDropDownAlign = value; }
    bool EscapeClear = true;
    bool GetDisplayAllFields() const { return FDisplayAllFields && !FLookupMode; }
    void SetDisplayAllFields(bool value);
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool value);
    void SetListStyle(TLookupListStyle value) override;
    void SetFieldsDelimiter(char value) override;

    virtual void ShowDropDown();
    virtual void CloseDropDown(bool accept);
    void ResetToEmpty() override;
    int MinimumHeight() const;

    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;

protected:
    void HandleDataFieldChange() override;
    void ShowKeyValue() override;
    void BindLookupFields() override;
    void HandleLookupDataSetChange() override;
    TGraphic* GetItemImage(bool current, bool isEmpty, int& textMargin) override;
    void ApplyDisplayEmpty(const std::string& newText) override;
    void Click() override;
    void Paint() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void WMKillFocus(TMessage& message) override;
    void WMSize(TMessage& message) override;
    LRESULT DialogCode() const override {
        return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_BUTTON;
    }
    // A sunken edge; a flat combo's is one pixel, shadow over highlight.
    void FrameStyles(DWORD& style, DWORD& exStyle) const override;
    void WMNCPaint(TMessage& message) override;

    void BuildDisplayText();
    void RefreshCurrentPicture();
    void TrackButton(int x, int y);
    void StopButtonTracking();
    void HandleListMouseUp(TMouseButton button, int x, int y);

private:
    TXcPopupDataList* FDataList;
    int FButtonWidth = 12;
    int FDropDownCount = 8;
    int FDropDownWidth = 0;
    TDropDownAlign FDropDownAlign = daLeft;
    bool FListVisible = false;
    bool FPressed = false;
    bool FTracking = false;
    TAlignment FAlignment = taLeftJustify;
    std::unique_ptr<TPicture> FPicture;
    int FTextMargin = 0;
    std::vector<std::pair<std::string, TField*>> FFieldTexts;
    bool FDisplayAllFields = false;
    bool FFlat = false;
};
