// The standard controls: edits, memos, buttons, check boxes, radio
// buttons, labels, group boxes, combo boxes and list boxes. The native ones
// are Qt widgets; their notifications reach the control as WM_COMMAND
// reflected to CN_COMMAND, and the messages programs send to native controls
// (EM_*, BM_*, CB_*) are answered by the widget.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/Controls.h"

class QAbstractItemView;

// ---------------------------------------------------------------------------
// Item lists of list-like controls: the items live here and the control's
// widget follows every change.

enum class TStringsChange : uint8_t { icInserted, icDeleted, icChanged, icCleared };

class TItemStrings : public TStrings {
public:
    std::string Get(int index) const override;
    void Put(int index, const std::string& s) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* obj) override;
    int GetCount() const override { return static_cast<int>(FItems.size()); }
    int Add(const std::string& s) override;
    void Insert(int index, const std::string& s) override;
    void Delete(int index) override;
    void Clear() override;
    bool GetSorted() const { return FSorted; }
    void SetSorted(bool value);

    // Told of each change with the index it concerns.
    std::function<void(TStringsChange change, int index)> OnItemChange;

private:
    struct TItem {
        std::string Text;
        TObject* Object = nullptr;
    };
    void CheckIndex(int index) const;
    void Notify(TStringsChange change, int index) {
        if (OnItemChange) OnItemChange(change, index);
    }
    std::vector<TItem> FItems;
    bool FSorted = false;
};

// ---------------------------------------------------------------------------
// Edits

enum class TEditCharCase : uint8_t { ecNormal, ecUpperCase, ecLowerCase };
enum class TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

class TCustomEdit : public TWinControl {
public:
    explicit TCustomEdit(TComponent* owner);
    ~TCustomEdit() override;

    TEditCharCase GetCharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase value);
    // The character shown for each typed one (0: the text itself).
    char GetPasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char value);
    // Most bytes of UTF-8 the edit takes (0: no limit), or characters when
    // MaxLengthInCharacters is set (as for a field's size).
    int GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int value);
    bool GetMaxLengthInCharacters() const { return FMaxLengthInCharacters; }
    void SetMaxLengthInCharacters(bool value);
    // Whether text stays within MaxLength, counted as what is typed in is.
    bool WithinMaxLength(const std::string& text) const;
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    // bsNone draws the edit without its frame.
    // A change sends the edit CM_BORDERCHANGED.
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    // The sunken three-dimensional border (off: a flat line); a change
    // sends the edit CM_CTL3DCHANGED.
    bool GetCtl3D() const { return FCtl3D; }
    void SetCtl3D(bool value);
    bool AutoSelect = true;
    bool GetModified();
    void SetModified(bool value);

    // Selection, in characters from 0.
    int GetSelStart();
    void SetSelStart(int value);
    int GetSelLength();
    void SetSelLength(int value);
    std::string GetSelText();
    void SetSelText(const std::string& value);
    void SelectAll();
    void ClearSelection() { SetSelText(""); }
    void Clear() { SetText(""); }
    void CopyToClipboard() { Perform(WM_COPY); }
    void CutToClipboard() { Perform(WM_CUT); }
    void PasteFromClipboard() { Perform(WM_PASTE); }
    void Undo() { Perform(WM_UNDO); }
    bool CanUndo() { return Perform(EM_CANUNDO) != 0; }
    // What a text pasted or dropped into the one-line edit becomes there:
    // one line, its line breaks blanks (those at its end dropped), its
    // letters in CharCase as typed ones are.
    std::string PastedLine(const std::string& text) const;

    TNotifyEvent OnChange;

    // How many paints of read-only one-line edits drew their line from
    // kept glyphs instead of through the line edit's own painting.
    static int KeptLinePaints();
    // How many of those drew it as a kept box on the panel's plain part.
    static int KeptBoxPaints();
    // How many of those drew the whole edit from a kept picture of it.
    static int KeptPicturePaints();
    // How many texts were given to a line edit that held them without
    // laying them out (see HideLineLayout).
    static int TextsHeldUnlaidOut();

    // Gives the line edit back the layout of its text, where a read-only
    // edit that draws from kept glyphs had it hold the text without one;
    // whatever reads the line edit's display (its own painting, the caret,
    // the mouse, selection, the clipboard, accessibility) calls this first.
    void ShowLineLayout();

protected:
    virtual void Change();
    QWidget* CreateWidget() override;
    void InitWidget() override;
    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;
    std::string GetWidgetText() override;
    void SetWidgetText(const std::string& text) override;
    void AdjustWidgetPalette(QPalette& palette) override;
    LRESULT DialogCode() const override { return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL; }
    virtual void CNCommand(TMessage& message);
    void DoEnter() override;
    // The text as CharCase turns it.
    std::string ApplyCharCase(const std::string& text) const;

    TEditCharCase FCharCase = TEditCharCase::ecNormal;
    char FPasswordChar = 0;
    int FMaxLength = 0;
    bool FMaxLengthInCharacters = false;
    bool FReadOnly = false;
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
    bool FCtl3D = true;
    bool FModified = false;
    // The formatting rectangle (EM_SETRECT), empty when none is set.
    TRect FFormatRect;
    // Where the line edit's own painting last placed the top of the text
    // line, when it left the text unscrolled (kNoKeptLine otherwise): a
    // paint of a read-only edit may then draw the line itself as the line
    // edit would, so long as it would place it there again, which leaves
    // the line edit's scrolling as its own painting would.
    static constexpr int kNoKeptLine = -0x7FFFFFFF;
    int FQtLineTop = kNoKeptLine;
    bool PaintKeptLine();
    // The kept looks the last such paints found, with what they were found
    // by: two, for an edit painted by turns in two states (its window
    // active and not); null until one is found.
    struct TLooksSeen;
    std::unique_ptr<TLooksSeen> FLooksSeen;
    // QLineEdit lays out and shapes each text it is given; a read-only edit
    // whose line is drawn from kept glyphs does not need that layout. Such
    // an edit's line edit is given its texts with no echo (it holds the
    // text, and text() reads it, but lays out an empty line) until
    // something needs the layout (ShowLineLayout).
    bool FLineLayoutHidden = false;
    int FHiddenLayoutHints = 0;
    // A text given while the layout is hidden leaves the caret where the
    // line edit put it, at the end; ShowLineLayout moves it to the start.
    bool FCaretToStart = false;
    // The line edit's text as last read, and as UTF-8: read again while the
    // line edit holds the same (shared, so unchanged) text, it is not
    // converted again.
    QString FReadLine;
    std::string FReadText;
    void HideLineLayout();
};

class TEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
};

class TCustomMemo : public TCustomEdit {
public:
    explicit TCustomMemo(TComponent* owner);
    ~TCustomMemo() override;
    // The lines of the text (changing them changes the text).
    TStrings* GetLines() const { return FLines; }
    void SetLines(TStrings* value) { FLines->Assign(value); }
    TScrollStyle GetScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    bool WantReturns = true;
    bool WantTabs = false;
    // The length text (as the memo gives it out, lines ending in CR LF)
    // takes against MaxLength as the memo stores it: its bytes of UTF-8, or
    // its characters where MaxLengthInCharacters is set.
    virtual int64_t StoredTextLength(const std::string& text) const;
    // A pasted or dropped text refused whole for taking the memo past
    // MaxLength: nothing by default (the text stays as it was).
    virtual void TextRefused() {}
    // Counts what may have changed the text: each message to the memo but a
    // read of its text, and each change of its window's document.
    uint64_t TextChanges() const { return FTextChanges; }
    // Puts tail at the end of the text as SetText(GetText() + tail) would,
    // without reading or storing the whole text again and without telling
    // of the change (the caller sends CM_TEXTCHANGED); false, with nothing
    // done, where the text cannot grow so (a rich editor's window, a case
    // the memo turns its text to).
    bool AppendText(const std::string& tail);
    void WndProc(TMessage& message) override;

protected:
    QWidget* CreateWidget() override;
    void InitWidget() override;
    void DefaultHandler(TMessage& message) override;
    LRESULT DialogCode() const override;

private:
    TStrings* FLines;
    uint64_t FTextChanges = 0;
    TScrollStyle FScrollBars = TScrollStyle::ssNone;
    bool FWordWrap = true;
};

class TMemo : public TCustomMemo {
public:
    using TCustomMemo::TCustomMemo;
};

// ---------------------------------------------------------------------------
// Buttons

class TButtonControl : public TWinControl {
public:
    explicit TButtonControl(TComponent* owner);

protected:
    virtual void CNCommand(TMessage& message);
    void Dispatch(TMessage& message) override;
    std::string GetWidgetText() override;
    void SetWidgetText(const std::string& text) override;
    // Programmatic changes of the check state do not click while set.
    bool FClicksDisabled = false;
};

class TButton : public TButtonControl {
public:
    explicit TButton(TComponent* owner);
    // Enter presses the default button unless another button has the focus.
    bool GetDefault() const { return FDefault; }
    void SetDefault(bool value);
    // Escape presses the cancel button.
    bool Cancel = false;
    // Set on the form when the button is clicked.
    TModalResult ModalResult = mrNone;
    void Click() override;

protected:
    QWidget* CreateWidget() override;
    void InitWidget() override;
    void DefaultHandler(TMessage& message) override;
    void CNCommand(TMessage& message) override;
    void CMDialogKey(TMessage& message) override;
    void CMFocusChanged(TMessage& message) override;
    LRESULT DialogCode() const override;
    void ApplyDefaultLook();
    bool FDefault = false;
    // This button answers Enter now.
    bool FActive = false;
};

enum class TCheckBoxState : uint8_t { cbUnchecked, cbChecked, cbGrayed };
// Where a check box's text sits: taLeftJustify or taRightJustify.
using TLeftRight = TAlignment;

class TCheckBox : public TButtonControl {
public:
    explicit TCheckBox(TComponent* owner);
    bool GetChecked() const { return FState == TCheckBoxState::cbChecked; }
    void SetChecked(bool value) { SetState(value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked); }
    TCheckBoxState GetState() const { return FState; }
    // A change sends BM_SETCHECK to the window and clicks.
    void SetState(TCheckBoxState value);
    bool AllowGrayed = false;
    // Where the text is: right of the box (taRightJustify) or left of it.
    TLeftRight GetAlignment() const { return FAlignment; }
    void SetAlignment(TLeftRight value);

protected:
    virtual void Toggle();
    QWidget* CreateWidget() override;
    void InitWidget() override;
    void DefaultHandler(TMessage& message) override;
    void CNCommand(TMessage& message) override;

private:
    TCheckBoxState FState = TCheckBoxState::cbUnchecked;
    TLeftRight FAlignment = taRightJustify;
};

class TRadioButton : public TButtonControl {
public:
    explicit TRadioButton(TComponent* owner);
    bool GetChecked() const { return FChecked; }
    // Checking a button sends it BM_SETCHECK, unchecks the other radio
    // buttons of its parent the same way, and clicks.
    void SetChecked(bool value);
    TLeftRight GetAlignment() const { return FAlignment; }
    void SetAlignment(TLeftRight value);

protected:
    QWidget* CreateWidget() override;
    void InitWidget() override;
    void DefaultHandler(TMessage& message) override;
    void CNCommand(TMessage& message) override;

private:
    bool FChecked = false;
    TLeftRight FAlignment = taRightJustify;
};

// ---------------------------------------------------------------------------
// Labels and group boxes

class TCustomLabel : public TGraphicControl {
public:
    explicit TCustomLabel(TComponent* owner);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TTextLayout GetLayout() const { return FLayout; }
    void SetLayout(TTextLayout value);
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool GetShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool value);
    TWinControl* FocusControl = nullptr;

protected:
    void Paint() override;
    bool PaintInPlace(HDC dc) override;
    void AdjustSize() override;
    UINT TextFormat() const;
    // Draws the caption into rect; with DT_CALCRECT only measures it.
    void DoDrawText(TRect& rect, UINT format);

private:
    // An opaque label of one plain line at its top left is a filled box
    // with a line of text in it: drawn as such boxes are kept, the pixels
    // that filling the label and drawing its caption give. False, drawing
    // nothing, for any other label or where the box cannot be kept.
    bool PaintKeptBox(const TRect& client);
    // Whether the label is one such box (opaque, enabled, a single line at
    // the top left, no mnemonic), and its line of text.
    bool KeptBoxLine(QString& line);

    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = TTextLayout::tlTop;
    bool FWordWrap = false;
    bool FTransparent = false;
    bool FShowAccelChar = true;
};

class TLabel : public TCustomLabel {
public:
    using TCustomLabel::TCustomLabel;
};

class TCustomGroupBox : public TCustomControl {
public:
    explicit TCustomGroupBox(TComponent* owner);

protected:
    void Paint() override;
    void AdjustClientRect(TRect& rect) override;
    int CaptionHeight();
    void CMTextChanged(TMessage& message) override;

private:
    // The caption's extent as last measured, with what it was measured by.
    struct TCaptionExtent {
        QFont Font;
        std::string Text;
        int LineHeight = 0;
        TRect Extent{};
        bool Made = false;
    };
    TCaptionExtent FCaptionExtent;
};

class TGroupBox : public TCustomGroupBox {
public:
    using TCustomGroupBox::TCustomGroupBox;
};

// ---------------------------------------------------------------------------
// Combo boxes and list boxes

// The owner-drawn styles leave the items to OnDrawItem, of one height
// (ItemHeight) or of the height OnMeasureItem gives each.
enum class TComboBoxStyle : uint8_t { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum class TListBoxStyle : uint8_t { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
enum TOwnerDrawStateFlag : uint8_t { odSelected, odGrayed, odDisabled, odChecked, odFocused, odComboBoxEdit };
using TOwnerDrawState = TSet<TOwnerDrawStateFlag>;
using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, const TRect& Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

// What the list and combo boxes share for owner-drawn items: the canvas the
// handler draws on, the item height and the two events.
class TOwnerDrawItems {
public:
    TOwnerDrawItems();
    virtual ~TOwnerDrawItems();
    // The canvas OnDrawItem draws on (a painter only while an item draws).
    TCanvas* GetCanvas() const { return FCanvas; }
    int GetItemHeight() const { return FItemHeight; }
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;
    // Draws one item through OnDrawItem (the item text without a handler)
    // with the canvas on the painter.
    void DrawOwnerItem(TWinControl* control, HDC painter, int index, const TRect& rect, TOwnerDrawState state,
                       const std::string& text);
    // The height of an item: ItemHeight, or OnMeasureItem's answer when
    // the heights vary.
    int MeasureOwnerItem(TWinControl* control, int index, bool variable);

protected:
    int FItemHeight = 16;

private:
    TCanvas* FCanvas;
};

// Hands the painting and sizing of the items of an item view to the
// control while owner-drawn (bridged: the widget the control holds).
void InstallOwnerDrawDelegate(QWidget* bridged, QAbstractItemView* view, std::function<bool()> ownerDrawn,
                              std::function<void(HDC, int, const TRect&, bool, bool)> paint,
                              std::function<int(int)> height);

class TCustomComboBox : public TWinControl, public TOwnerDrawItems {
public:
    explicit TCustomComboBox(TComponent* owner);
    ~TCustomComboBox() override;

    TStrings* GetItems() const { return FItems; }
    void SetItems(TStrings* value) { FItems->Assign(value); }
    int GetItemIndex();
    void SetItemIndex(int value);
    TComboBoxStyle GetStyle() const { return FStyle; }
    void SetStyle(TComboBoxStyle value);
    bool IsOwnerDraw() const {
        return FStyle == TComboBoxStyle::csOwnerDrawFixed || FStyle == TComboBoxStyle::csOwnerDrawVariable;
    }
    void SetItemHeight(int value);
    // Draws item index into cell (the list's row, or the closed box's face).
    virtual void PaintItem(HDC painter, int index, const TRect& cell, bool selected, bool focused, bool edit);
    bool GetSorted() const { return FItems->GetSorted(); }
    void SetSorted(bool value) { FItems->SetSorted(value); }
    int GetDropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int value);
    int GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int value);
    // As for an edit: the limit counts bytes unless MaxLengthInCharacters
    // is set (as for a field's size).
    bool GetMaxLengthInCharacters() const { return FMaxLengthInCharacters; }
    void SetMaxLengthInCharacters(bool value);
    // Whether text stays within MaxLength, counted as what is typed in is.
    bool WithinMaxLength(const std::string& text) const;
    bool GetDroppedDown() { return Perform(CB_GETDROPPEDSTATE) != 0; }
    void SetDroppedDown(bool value) { Perform(CB_SHOWDROPDOWN, value ? 1 : 0); }
    void Clear();

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;

protected:
    friend class TQtComboBox;
    virtual void Change();
    virtual void Select();
    virtual void DropDown();
    virtual void CloseUp();
    QWidget* CreateWidget() override;
    void InitWidget() override;
    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;
    std::string GetWidgetText() override;
    void SetWidgetText(const std::string& text) override;
    void AdjustWidgetPalette(QPalette& palette) override;
    LRESULT DialogCode() const override { return DLGC_WANTCHARS | DLGC_WANTARROWS; }
    virtual void CNCommand(TMessage& message);

private:
    void ItemsChanged(TStringsChange change, int index);
    TItemStrings* FItems;
    TComboBoxStyle FStyle = TComboBoxStyle::csDropDown;
    int FItemIndex = -1;
    int FDropDownCount = 8;
    int FMaxLength = 0;
    bool FMaxLengthInCharacters = false;
    bool FUpdating = false;
};

class TComboBox : public TCustomComboBox {
public:
    using TCustomComboBox::TCustomComboBox;
};

class TCustomListBox : public TWinControl, public TOwnerDrawItems {
public:
    explicit TCustomListBox(TComponent* owner);
    ~TCustomListBox() override;

    TStrings* GetItems() const { return FItems; }
    void SetItems(TStrings* value) { FItems->Assign(value); }
    int GetItemIndex();
    void SetItemIndex(int value);
    bool GetMultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool value);
    bool GetSelected(int index);
    void SetSelected(int index, bool value);
    int GetSelCount();
    bool GetSorted() const { return FItems->GetSorted(); }
    void SetSorted(bool value) { FItems->SetSorted(value); }
    int GetTopIndex();
    void SetTopIndex(int value);
    // The item at a client point (-1 when none).
    int ItemAtPos(const TPoint& p, bool existing);
    void Clear() { FItems->Clear(); }
    TListBoxStyle GetStyle() const { return FStyle; }
    virtual void SetStyle(TListBoxStyle value);
    bool IsOwnerDraw() const { return FStyle != TListBoxStyle::lbStandard; }
    void SetItemHeight(int value);
    // Draws one item (the delegate of the list calls it while painting).
    virtual void PaintItem(HDC painter, int index, const TRect& cell, bool selected, bool focused);

protected:
    QWidget* CreateWidget() override;
    void InitWidget() override;
    void Dispatch(TMessage& message) override;
    void AdjustWidgetPalette(QPalette& palette) override;
    LRESULT DialogCode() const override { return DLGC_WANTCHARS | DLGC_WANTARROWS; }
    virtual void CNCommand(TMessage& message);

private:
    void ItemsChanged(TStringsChange change, int index);
    TItemStrings* FItems;
    TListBoxStyle FStyle = TListBoxStyle::lbStandard;
    bool FMultiSelect = false;
    int FItemIndex = -1;
    std::vector<bool> FSelected;
    bool FUpdating = false;
};

class TListBox : public TCustomListBox {
public:
    using TCustomListBox::TCustomListBox;
};

// Notification codes of list boxes in WM_COMMAND.
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD CBN_EDITCHANGE = 5;
