/*
 * Shows the folder browser and works on path text. BrowseFolder wraps a temporary
 * TBrowseFolderDlg, whose Execute fills a request, lets the dialog responder run it and copies the
 * answer into the result fields. ExpandLongPath and CompactShortPath both go through RebuildPath,
 * which asks ElementName for each element's name.
 */
#include "controls/extended/FileUtil.h"

#include <filesystem>
#include <system_error>

#include "gui/DialogSeam.h"

namespace {

bool IsDelimiter(char c) { return c == '/' || c == '\\'; }

// The file system keeps one name per element here: there is no separate
// short form, so both lookups answer the element's own name.
std::string ElementName(const std::string& path) {
    // With the error_code overload a failed lookup does not throw; it ends as an empty name, like
    // a missing element.
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::path(path), error)) return {};
    return std::filesystem::path(path).filename().string();
}

// Works from the end, passing nameOf the whole remaining path each time: "/usr/lib" adds "/lib",
// then "/usr". Text before the first delimiter is kept unchecked, and "\" comes out as "/".
std::string RebuildPath(const std::string& path, std::string (*nameOf)(const std::string&)) {
    std::string result;
    std::string rest = path;
    size_t p = rest.find_last_of("/\\");
    while (p != std::string::npos) {
        result = "/" + nameOf(rest) + result;
        rest = rest.substr(0, p);
        p = rest.find_last_of("/\\");
    }
    return rest + result;
}

}  // namespace

TBrowseFolderDlg::TBrowseFolderDlg(TComponent* owner) : TComponent(owner) {}

bool TBrowseFolderDlg::Execute() {
    TFolderRequest request;
    request.Title = DialogText;
    request.Root = DesktopRoot || BrowseKind == bfComputers ? std::string() : std::string("/");
    // A computer name is not a folder, so it skips the existence test.
    if (BrowseKind == bfComputers || FolderExists(FolderName)) request.StartFolder = FolderName;
    if (OnInitialized) OnInitialized(this);
    std::string chosen;
    if (!GetDialogResponder()->BrowseFolder(request, chosen)) return false;
    FolderName = BrowseKind == bfComputers ? chosen : StripTrailingBackslash(chosen);
    DisplayName = ElementName(FolderName);
    SelectedName = FolderName;
    if (OnSelChanged) OnSelChanged(this);
    return true;
}

bool BrowseFolder(std::string& folder, const std::string& dialogText, int32_t helpContext) {
    TBrowseFolderDlg dialog(nullptr);
    dialog.DialogText = dialogText;
    dialog.FolderName = folder;
    dialog.HelpContext = helpContext;
    if (!dialog.Execute()) return false;
    folder = dialog.FolderName;
    return true;
}

std::string StripTrailingBackslash(const std::string& path) {
    // The size test also keeps back() off an empty string.
    if (path.size() <= 1 || !IsDelimiter(path.back())) return path;
    const bool driveRoot = path.size() == 3 && path[1] == ':' &&
                           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return driveRoot ? path : path.substr(0, path.size() - 1);
}

std::string LongNameOf(const std::string& path) { return ElementName(path); }

std::string ShortNameOf(const std::string& path) { return ElementName(path); }

std::string ExpandLongPath(const std::string& path) { return RebuildPath(path, LongNameOf); }

std::string CompactShortPath(const std::string& path) { return RebuildPath(path, ShortNameOf); }
