// The seam every modal question goes through: message boxes, input boxes,
// file and folder dialogs, forms shown modally and popup menus. The responder in use
// answers them; the default one shows Qt dialogs with the platform's
// Portuguese button texts. Tests install a responder of their own, so no
// test ever waits for a person; on the offscreen platform the default
// responder refuses to open a dialog nobody could answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/Controls.h"

enum class TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn : uint8_t {
    mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp
};
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

// The modal result of a button, and the button's caption.
TModalResult ButtonModalResult(TMsgDlgBtn button);
std::string ButtonCaption(TMsgDlgBtn button);
// The buttons in the order a message box shows them.
std::vector<TMsgDlgBtn> ButtonsInOrder(TMsgDlgButtons buttons);

struct TMessageRequest {
    std::string Caption;
    std::string Text;
    TMsgDlgType DlgType = TMsgDlgType::mtCustom;
    TMsgDlgButtons Buttons{TMsgDlgBtn::mbOK};
    // The modal result of the button that has the focus first.
    TModalResult DefaultResult = mrNone;
};

struct TInputRequest {
    std::string Caption;
    std::string Prompt;
    std::string Value;   // shown at first
};

struct TFileRequest {
    bool Save = false;
    std::string Title;
    std::string InitialDir;
    std::string FileName;
    // "Description|*.ext;*.ext2|Description 2|*.x"
    std::string Filter;
    int FilterIndex = 1;   // 1-based
    std::string DefaultExt;
    bool MultiSelect = false;
    bool FileMustExist = false;
    bool PathMustExist = false;
    bool OverwritePrompt = false;
};

class TMenuItem;

// A popup menu about to run modally at a screen position.
struct TPopupRequest {
    TPopupMenu* Menu = nullptr;
    TPoint At;
};

struct TFolderRequest {
    std::string Title;
    std::string Root;          // the top of what can be browsed (empty: all)
    std::string StartFolder;   // selected at first
};

// The colour dialog: the colour shown first, and whether it opens with its
// custom-colour part shown.
struct TColorRequest {
    TColor Color = clBlack;
    bool FullOpen = false;
};

// The help viewer is asked to show a topic of a help file that exists:
// Command is HELP_CONTENTS, HELP_CONTEXT, HELP_CONTEXTPOPUP, ... and Data
// its argument (the context number).
struct THelpRequest {
    std::string FileName;
    UINT Command = 0;
    intptr_t Data = 0;
};

class TDialogResponder {
public:
    virtual ~TDialogResponder() = default;
    // A message box: the modal result of the button chosen.
    virtual TModalResult Message(const TMessageRequest& request) = 0;
    // An input box: true (and value) for OK, false for Cancel.
    virtual bool InputQuery(const TInputRequest& request, std::string& value) = 0;
    // A file dialog: true and the chosen files (and filter) for OK.
    virtual bool FileDialog(const TFileRequest& request, std::vector<std::string>& files,
                            int& filterIndex) = 0;
    // A folder browser: true and the chosen folder for OK.
    virtual bool BrowseFolder(const TFolderRequest& request, std::string& folder) = 0;
    // A form is being shown modally (it is visible now). Return true after
    // working it (typing, clicking, setting ModalResult); false lets the
    // real modal loop run.
    virtual bool ShowModal(TCustomForm* form) { return false; }
    // A popup menu runs modally. Return true after choosing: chosen is the
    // item picked, or null when the menu was cancelled; false lets the real
    // menu run.
    virtual bool PopupMenu(const TPopupRequest& request, TMenuItem*& chosen) { return false; }
    // The colour dialog: true and the chosen colour for OK. A responder
    // that does not answer it cancels.
    virtual bool ColorDialog(const TColorRequest& request, TColor& color) { return false; }
    // The font dialog, given the font shown first: true after OK, with the
    // chosen name, size, style and colour written into font. A responder
    // that does not answer it cancels.
    virtual bool FontDialog(TFont* font) { return false; }
    // The help viewer on an existing help file: true when it showed. A
    // responder that does not answer it shows nothing.
    virtual bool ShowHelp(const THelpRequest& request) { return false; }
};

// The responder in use, for a modal question about to be asked: the mouse
// capture is cancelled first (WM_CANCELMODE to its holder), as a modal window
// does.
TDialogResponder* GetDialogResponder();
// Installs a responder (null restores the default); returns the previous.
TDialogResponder* SetDialogResponder(TDialogResponder* responder);

// Filters in the platform's form to Qt's "Text (*.a *.b);;..." form.
std::string FilterToQt(const std::string& filter);

// A message box's text as the box shows it: within a run of more than
// MessageRunLimit characters without a blank (a long name, a path) a
// zero-width space (U+200B) follows every character, so the box wraps the
// run at its width instead of growing past the screen or cutting it off.
// Nothing else changes.
inline constexpr int MessageRunLimit = 40;
std::string MessageBoxText(const std::string& text);

class QInputDialog;
class QMessageBox;

// A message box's text (as MessageBoxText gives it) and an input box's
// prompt, put in the box as plain text whatever they hold: they tell data
// (a name, a server's error quoting a typed value, a report's prompt), and
// one that began like markup was shown as markup, reading any file a
// picture in it named ("<img src=/dev/zero>" until memory ran out).
void SetMessageBoxText(QMessageBox& box, const std::string& text);
void SetInputBoxPrompt(QInputDialog& dialog, const std::string& prompt);
