// A single-line edit with a push button inside its right edge
// (TScCustomComboEdit), the button (TScEditButton), the file and folder edit
// base that takes dropped files (TScFileDirEdit), and the file-name edit
// whose button opens an open or save dialog (TScFilenameEdit).
//
// The combo edit's drop-down pop-up window is not part of this system (no
// pop-up kind exists): its placement, value exchange and closing keys wait
// for a pop-up that the edits here never get.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ScExMask.h"
#include "ScSpeedButton.h"
#include "ScTypes.h"
#include "gui/Dialogs.h"
#include "gui/Menus.h"
#include "rtl/Variants.h"

QV_DECLARE_EXCEPTION(EComboEditError, ESCLException);

enum class TScImageKind : uint8_t { ikCustom, ikDefault, ikDropDown, ikEllipsis };
enum class TFileDialogKind : uint8_t { dkOpen, dkSave, dkOpenPicture, dkSavePicture };
using TExecOpenDialogEvent = std::function<void(TObject* Sender, std::string& Name, bool& Action)>;

class TScCustomComboEdit;

// What a combo edit expects of a drop-down pop-up: a windowed control that
// takes and gives back a value and shows itself at a screen point. No kind
// of pop-up belongs to this system, so the edits hold none.
class TScComboPopup : public TWinControl {
public:
    using TWinControl::TWinControl;
    virtual Variant GetPopupValue() = 0;
    virtual void SetPopupValue(const Variant& Value) = 0;
    virtual void ShowAt(int X, int Y) = 0;
};

// A file edit's WM_DROPFILES: when files were dropped, clear runs, then
// receive for the first name (every name with multiple), each whole, then
// dropped; the drop handle is released in any case and the result is 0.
void ReceiveDroppedFiles(TMessage& message, bool multiple, const std::function<void()>& clear,
                         const std::function<void(const std::string&)>& receive, const std::function<void()>& dropped);

// Where a drop-down popup of popupWidth x popupHeight goes for an edit whose
// top-left corner is at editTopLeft (screen): below the edit, or above it
// when it would pass the screen's bottom; its right edge at the edit's
// (kept at the edit's left when that gives x < 0), or with leftAligned its
// left edge at the edit's (moved to right-align when it would pass the
// screen's right edge); x held within the screen.
TPoint PopupPosition(const TPoint& editTopLeft, int editWidth, int editHeight, int popupWidth, int popupHeight,
                     bool leftAligned);

class TScEditButton : public TScImageSpeedButton {
public:
    explicit TScEditButton(TComponent* Owner);
    bool NoAction = false;
    bool AcceptOnCloseUp = true;
    // The button shows its own glyph bitmap (combo arrow or ellipsis)
    // instead of an image-list entry.
    bool DrawsStandardGlyph = false;
    void Click() override;
    void DispatchHandlers(TMessage& Message) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DrawGlyphAndText(TCanvas* Canvas, const TRect& Rect, bool DropArrow, TScSpeedButtonState DrawState,
                          const TPoint& Offset) override;

private:
    TScCustomComboEdit* ComboEdit() const;
};

class TScCustomComboEdit : public TScExCustomMaskEdit {
public:
    explicit TScCustomComboEdit(TComponent* Owner);
    ~TScCustomComboEdit() override;

    TNotifyEvent OnButtonClick;
    // The key combination that clicks the button (Alt+Down).
    TShortCut ClickKey = scAlt | VK_DOWN;
    bool EnableButtonWhenReadOnly = false;
    // Combo edits of one owner with the same non-negative group clear each
    // other's text when one is typed into or pasted into.
    int GroupIndex = -1;

    bool GetReadOnly() const { return FReadOnly; }
    virtual void SetReadOnly(bool Value);
    bool GetDirectInput() const { return FDirectInput; }
    void SetDirectInput(bool Value);
    TColor GetDisabledColor() const { return FDisabledColor; }
    void SetDisabledColor(TColor Value);
    TColor GetDisabledTextColor() const { return FDisabledTextColor; }
    void SetDisabledTextColor(TColor Value);
    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    TScImageKind GetImageKind() const { return FImageKind; }
    void SetImageKind(TScImageKind Value);
    int GetButtonWidth() const;
    void SetButtonWidth(int Value);
    std::string GetButtonHint() const { return FButton->GetHint(); }
    void SetButtonHint(const std::string& Value) { FButton->SetHint(Value); }
    bool GetButtonFlat() const { return FButton->GetFlat(); }
    void SetButtonFlat(bool Value) { FButton->SetFlat(Value); }
    // Kept for old layouts: assigning it selects ikCustom; it is never drawn.
    TBitmap* GetGlyph() const { return FGlyph; }
    void SetGlyph(TBitmap* Value);
    // Reads the obsolete "GlyphKind" identifier of old layouts.
    void ReadGlyphKind(const std::string& Identifier);

    // The drop-down pop-up (none in this system: every pop-up path is inert).
    TScComboPopup* GetPopup() const { return FPopup; }
    bool GetPopupVisible() const { return FPopupVisible; }
    // 0: right edges aligned (ppRight), 1: left edges aligned (ppLeft).
    uint8_t PopupPlacement = 0;
    // Drops the pop-up under (or above) the edit with the text as its value.
    virtual void ShowPopup(bool DisableEdit);
    // Hides it; with Accept its value becomes the text.
    virtual void ClosePopup(bool Accept);

    TScEditButton* GetButton() const { return FButton; }
    TWinControl* GetButtonHolder() const { return FButtonHolder; }
    bool GetHasFocus() const { return FHasFocus; }
    // The caret's width while focused: 1, or 2 with a bold font.
    int GetCaretWidth() const { return FCaretWidth; }
    // False while a pop-up that took the typing shows.
    bool GetCaretShown() const { return FCaretShown; }

    void SetClipboardCommands(TScClipboardCommands Value) override;
    void HandleClear() override;
    void HandlePaste() override;
    void HandleCut() override;
    void EnabledChanged() override;
    void HandleFontChanged() override;
    void FocusReceived(HWND PreviousWindow) override;
    void FocusLost(HWND NextWindow) override;
    void Resized() override;
    bool EraseBackground(TCanvas* Canvas, LPARAM Param) override;

    // The strip right of the button's left edge answers HTCAPTION; a press
    // there neither edits nor moves the edit.
    void DispatchHandlers(TMessage& Message) override;

    // What the button does: OnButtonClick.
    virtual void ButtonClick();
    // The button's click: ButtonClick unless the edit is read-only.
    void EditButtonClick();
    // Raises the edit to its font's height plus the frame (never lowers it).
    void AdjustHeight();
    // AdjustHeight, then the text ends where the button starts.
    void SetEditRect();

protected:
    // An action gives the button its hint, image, key and click, and the
    // edit its enabled state and visibility; never its caption (the text).
    void ActionChange(TObject* Sender, bool CheckDefaults) override;
    TControlActionLink* CreateActionLink() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    // Enter and Escape go to the form's dialog keys (Enter also to the
    // edit); Tab and line feed are not typed.
    void KeyPress(char16_t& Key) override;
    // The edit takes Enter and Escape itself and hands them on.
    LRESULT DialogCode() const override { return TScExCustomMaskEdit::DialogCode() | DLGC_WANTALLKEYS; }
    void InitWidget() override;
    void DoEnter() override;
    void SetPopup(TScComboPopup* Value) { FPopup = Value; }
    virtual bool ValidatePopupValue(const Variant&) { return true; }
    virtual void AcceptPopupValue(const Variant& Value);
    virtual void NotifyPopupTextChange() {}
    void Change() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    virtual int DefaultImageIndex() { return -1; }
    virtual TCustomImageList* DefaultImageList();
    void UpdateButtonGlyph();
    void UpdateButtonBounds();
    void ClearGroupSiblings();
    void Notification(TComponent* Component, TOperation Operation) override;

private:
    // The width of the border the edit keeps round its text: 2 sunken, 1
    // flat, 0 without a border.
    int BorderWidth() const;
    void CreateCaret();
    void HideCaret();
    void ApplyCaret();
    void ApplyEditReadOnly();
    void ApplyDisabledColors();
    TWinControl* FButtonHolder;
    TScEditButton* FButton;
    bool FReadOnly = false;
    bool FDirectInput = true;
    TBitmap* FGlyph;
    TColor FDisabledColor = clWindow;
    TColor FDisabledTextColor = clGrayText;
    TCustomImageList* FImages = nullptr;
    int FImageIndex = -1;
    TScImageKind FImageKind = TScImageKind::ikCustom;
    bool FHasFocus = false;
    bool FCreating = true;
    int FCaretWidth = 1;
    bool FCaretShown = true;
    TScComboPopup* FPopup = nullptr;
    bool FPopupVisible = false;
};

// Links an action's hint, image index, shortcut and execute handler to the
// edit's button.
class TScCustomComboEditActionLink : public TWinControlActionLink {
public:
    explicit TScCustomComboEditActionLink(TScCustomComboEdit* Client) : TWinControlActionLink(Client), FEdit(Client) {}

protected:
    void SetHint(const std::string& Value) override { FEdit->SetButtonHint(Value); }
    void SetImageIndex(int Value) override { FEdit->SetImageIndex(Value); }
    void SetShortCut(uint16_t Value) override { FEdit->ClickKey = Value; }

private:
    TScCustomComboEdit* FEdit;
};

// The shared image list of the edit buttons (14 x 12).
TCustomImageList* ScEditDefaultImages();

class TScFileDirEdit : public TScCustomComboEdit {
public:
    explicit TScFileDirEdit(TComponent* Owner);

    bool MultipleFiles = false;
    TNotifyEvent OnDropFiles;
    TExecOpenDialogEvent OnBeforeDialog;
    TExecOpenDialogEvent OnAfterDialog;
    // Files dropped from the desktop are taken (WM_DROPFILES): the window
    // is registered for them while it exists.
    bool GetAcceptFiles() const { return FAcceptFiles; }
    void SetAcceptFiles(bool Value);

    virtual std::string GetLongPathText() = 0;
    virtual std::string GetShortPathText() = 0;
    virtual void ReceiveFileName(const std::string& Name) = 0;
    virtual void ClearFileList() {}
    void DispatchHandlers(TMessage& Message) override;

protected:
    virtual void DoBeforeDialog(std::string& Name, bool& Action);
    virtual void DoAfterDialog(std::string& Name, bool& Action);
    void CreateWnd() override;
    void DestroyWnd() override;

private:
    bool FAcceptFiles = true;
};

class TScFilenameEdit : public TScFileDirEdit {
public:
    explicit TScFilenameEdit(TComponent* Owner);

    bool AddQuotes = true;
    TOpenDialog* GetDialog() const { return FDialog; }
    TFileDialogKind GetDialogKind() const { return FDialogKind; }
    void SetDialogKind(TFileDialogKind Value);
    // The text as a file name: an existing file as it is, an existing folder
    // with a trailing separator, else the first item of the text read as a
    // command line (surrounding quotes removed).
    std::string GetFileName();
    // An invalid name raises EComboEditError "Nome de arquivo inválido - %s".
    void SetFileName(const std::string& Value);
    std::string GetDefaultExt() const { return FDialog->DefaultExt; }
    void SetDefaultExt(const std::string& Value) { FDialog->DefaultExt = Value; }
    std::string GetFilter() const { return FDialog->Filter; }
    void SetFilter(const std::string& Value) { FDialog->Filter = Value; }
    int GetFilterIndex() const { return FDialog->FilterIndex; }
    void SetFilterIndex(int Value) { FDialog->FilterIndex = Value; }
    std::string GetInitialDir() const { return FDialog->InitialDir; }
    void SetInitialDir(const std::string& Value) { FDialog->InitialDir = Value; }
    TOpenOptions GetDialogOptions() const { return FDialog->Options; }
    void SetDialogOptions(TOpenOptions Value);
    std::string GetDialogTitle() const { return FDialog->Title; }
    void SetDialogTitle(const std::string& Value) { FDialog->Title = Value; }

    std::string GetLongPathText() override;
    std::string GetShortPathText() override;
    void ReceiveFileName(const std::string& Name) override;
    void ClearFileList() override;
    void ButtonClick() override;

protected:
    int DefaultImageIndex() override;

private:
    void CreateEditDialog();
    std::string Quoted(const std::string& Name) const;
    TOpenDialog* FDialog = nullptr;
    TFileDialogKind FDialogKind = TFileDialogKind::dkOpen;
};
