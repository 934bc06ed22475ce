// Message boxes, input boxes, the file, colour and font dialogs and the
// folder browser. All of them ask through the dialog seam (gui/DialogSeam.h).
#pragma once

#include <cstdint>
#include <string>

#include "gui/DialogSeam.h"

// A message box with the type's caption ("Aviso", "Erro", "Informação",
// "Confirmação"; the application's title for mtCustom); OK, else Yes, else
// Retry is the default button.
TModalResult MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
// A message box titled with the application's title and an OK button.
void ShowMessage(const std::string& message);
// True when the user answered OK; value then holds the text.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
// The text typed, or def when the user cancelled.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& def);
// A folder browser; true and the chosen folder in directory for OK.
bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory);

class TCommonDialog : public TComponent {
public:
    using TComponent::TComponent;
    virtual bool Execute() = 0;
    intptr_t HelpContext = 0;
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;
};

enum class TOpenOption : uint8_t {
    ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
    ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,
    ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames,
    ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing,
    ofDontAddToRecent, ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption>;

// The file dialogs leave the process's current folder as it is.
class TOpenDialog : public TCommonDialog {
public:
    explicit TOpenDialog(TComponent* owner);
    ~TOpenDialog() override;
    bool Execute() override;
    std::string FileName;
    TStrings* GetFiles() const { return FFiles; }
    // "Description|*.ext;*.ext2|Description 2|*.x"
    std::string Filter;
    int FilterIndex = 1;
    std::string InitialDir;
    std::string Title;
    // Added to a chosen name that has no extension.
    std::string DefaultExt;
    TOpenOptions Options{TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing};

protected:
    bool DoExecute(bool save);

private:
    TStringList* FFiles;
};

class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;
    bool Execute() override;
};

enum class TColorDialogOption : uint8_t { cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor };
using TColorDialogOptions = TSet<TColorDialogOption>;

// The colour dialog: Color is shown first and holds the choice after OK.
class TColorDialog : public TCommonDialog {
public:
    using TCommonDialog::TCommonDialog;
    bool Execute() override;
    TColor Color = clBlack;
    TColorDialogOptions Options;
};

// The font dialog: Font (owned) is shown first and takes the chosen name,
// size, style and colour after OK.
class TFontDialog : public TCommonDialog {
public:
    explicit TFontDialog(TComponent* owner);
    ~TFontDialog() override;
    bool Execute() override;
    TFont* GetFont() const { return FFont; }
    void SetFont(const TFont* font) { FFont->Assign(font); }

private:
    TFont* FFont;
};
