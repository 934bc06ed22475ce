// Edits with a push button inside their right edge: TCustomComboEdit (the
// button is a TEditButton), the file-or-folder edit TFileDirEdit and the
// folder edit TDirectoryEdit, whose button opens a folder dialog and which
// can collect several folders separated by ";".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "controls/extended/XCCtrls.h"
#include "gui/Mask.h"
#include "gui/Menus.h"
#include "rtl/Variants.h"

enum TGlyphKind : uint8_t { gkCustom, gkDefault, gkDropDown, gkEllipsis };
enum TDirDialogKind : uint8_t { dkVCL, dkWin32 };

using TExecOpenDialogEvent = std::function<void(TObject* Sender, std::string& Name, bool& Action)>;

class TCustomComboEdit;

class TEditButton : public TXcSpeedButton {
public:
    explicit TEditButton(TComponent* owner);

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void Click() override;

private:
    TCustomComboEdit* Edit() const;
    bool FNoAction = false;
};

class TCustomComboEdit : public TCustomMaskEdit {
public:
    explicit TCustomComboEdit(TComponent* owner);
    ~TCustomComboEdit() override;

    TEditButton* GetButton() const { return FButton; }
    int GetButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int value);
    TBitmap* GetGlyph() const { return FButton->GetGlyph(); }
    void SetGlyph(TBitmap* value);
    int GetNumGlyphs() const { return FButton->GetNumGlyphs(); }
    void SetNumGlyphs(int value);
    TGlyphKind GetGlyphKind() const { return FGlyphKind; }
    void SetGlyphKind(TGlyphKind value);
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    bool GetDirectInput() const { return FDirectInput; }
    void SetDirectInput(bool value);
    TShortCut ClickKey = scAlt | VK_DOWN;
    int MinimumHeight();

    // The button's press: HandleButtonClick unless read-only.
    void PressButton();

    // A drop-down control a descendant may give the edit (SetPopup): shown
    // under the edit (above it when there is no room), right edges aligned
    // (PopupAlign 0) or left edges (1), exchanging the value through
    // SetPopupValue and GetPopupValue.
    TWinControl* GetPopup() const { return FPopup; }
    bool GetPopupVisible() const { return FPopupVisible; }
    uint8_t PopupAlign = 0;
    // Closes an open popup; with accept its value becomes the text.
    void ClosePopup(bool accept);

    TNotifyEvent OnButtonClick;

protected:
    virtual TBitmap* DefaultButtonGlyph() { return nullptr; }
    void SetPopup(TWinControl* value) { FPopup = value; }
    virtual void ShowPopup(bool disableEdit);
    // Shows the popup at the screen point, keeping its size.
    virtual void PlacePopup(const TPoint& point);
    virtual void HidePopupWindow();
    virtual bool ValidatePopupValue(Variant& value) { return true; }
    virtual void AcceptPopupValue(const Variant& value);
    virtual void SetPopupValue(const Variant& value) {}
    virtual Variant GetPopupValue() { return Variant(); }
    virtual void HandlePopupTextChange() {}
    void Change() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void WMKillFocus(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    virtual void HandleButtonClick();
    void RebuildGlyph();
    void PlaceButton();
    void SetEditRect();
    void InitWidget() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void WMSize(TMessage& message) override;
    void CMEnabledChanged(TMessage& message) override;

    TWinControl* FButtonHolder;
    TEditButton* FButton;
    int FButtonWidth = 21;
    TGlyphKind FGlyphKind = gkCustom;
    bool FReadOnly = false;
    bool FDirectInput = true;
    int FDefNumGlyphs = 1;
    TWinControl* FPopup = nullptr;
    bool FPopupVisible = false;
};

class TFileDirEdit : public TCustomComboEdit {
public:
    explicit TFileDirEdit(TComponent* owner);

    // Files dropped from the desktop (WM_DROPFILES): the first name (every
    // one with MultipleDirs) goes to ReceiveFileName, then OnDropFiles fires.
    bool GetAcceptFiles() const { return FAcceptFiles; }
    void SetAcceptFiles(bool value);
    bool MultipleDirs = false;

    TNotifyEvent OnDropFiles;
    TExecOpenDialogEvent OnBeforeDialog;
    TExecOpenDialogEvent OnAfterDialog;

protected:
    TBitmap* DefaultButtonGlyph() override;
    virtual void ReceiveFileName(const std::string& name) = 0;
    virtual void ClearFileList() {}
    virtual void DoBeforeDialog(std::string& name, bool& action);
    virtual void DoAfterDialog(std::string& name, bool& action);
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& message) override;

private:
    void WMDropFiles(TMessage& message);
    bool FAcceptFiles = false;
};

class TDirectoryEdit : public TFileDirEdit {
public:
    explicit TDirectoryEdit(TComponent* owner);

    TDirDialogKind DialogKind = dkVCL;
    std::string DialogText;
    std::string InitialDir;

    // The text with every folder's path rebuilt from the file system's names.
    std::string GetLongPathText();
    std::string GetShortPathText();

protected:
    void HandleButtonClick() override;
    void ReceiveFileName(const std::string& name) override;

private:
    std::string ConvertPaths(std::string (*convert)(const std::string&));
};
