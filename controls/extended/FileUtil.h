// The folder browser as a component (TBrowseFolderDlg), a one-call routine
// that shows it, and small path routines. Paths use the platform's "/";
// a trailing "\" is taken as a delimiter as well.
#pragma once

#include <string>

#include "rtl/Classes.h"

enum TBrowseKind : uint8_t { bfFolders, bfComputers };
enum TDialogPosition : uint8_t { dpDefault, dpScreenCenter };

class TBrowseFolderDlg : public TComponent {
public:
    explicit TBrowseFolderDlg(TComponent* owner);

    // Runs the browser; true when a folder was chosen (FolderName then holds it).
    bool Execute();

    TBrowseKind BrowseKind = bfFolders;
    bool DesktopRoot = true;
    std::string DialogText;
    std::string FolderName;
    int32_t HelpContext = 0;
    TDialogPosition Position = dpScreenCenter;
    // Results.
    std::string DisplayName;
    std::string SelectedName;
    int32_t ImageIndex = 0;

    TNotifyEvent OnInitialized;
    TNotifyEvent OnSelChanged;
};

// Shows the browser starting at folder; on success folder is the choice.
bool BrowseFolder(std::string& folder, const std::string& dialogText, int32_t helpContext);

// One trailing delimiter less, except for a root ("/", "\", "C:\").
std::string StripTrailingBackslash(const std::string& path);
// Defined once, in the standard control library (ScCoreUtils).
bool FolderExists(const std::string& path);
// The last element's name as the file system has it ("" when not found).
std::string LongNameOf(const std::string& path);
std::string ShortNameOf(const std::string& path);
// The path rebuilt element by element from the file system's names; an
// element that is not found leaves an empty name (two delimiters in a row).
std::string ExpandLongPath(const std::string& path);
std::string CompactShortPath(const std::string& path);
