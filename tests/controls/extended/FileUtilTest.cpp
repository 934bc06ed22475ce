/*
 * Checks the path helpers and the folder dialog. The helpers are compared with fixed results,
 * partly over a folder made for the test and removed again. The dialog is never shown to a user: a
 * responder supplies queued answers and records what each call asked, so the test can check both
 * the returned folder and the title and start folder passed in.
 */
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "controls/extended/FileUtil.h"
#include "gui/Forms.h"
#include "gui/GuiTest.h"

using namespace guitest;

// A root keeps its delimiter, since "C:" without it would mean the drive's current folder. "1:\"
// has no drive letter, so it is shortened like any other path.
TEST(FileUtil, StripTrailingBackslash) {
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\", "C:\\"},   {"c:\\", "c:\\"}, {"C:\\Fotos\\", "C:\\Fotos"}, {"\\", "\\"},
        {"1:\\", "1:"},     {"/", "/"},       {"/tmp/fotos/", "/tmp/fotos"}, {"/tmp", "/tmp"},
        {"", ""},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(StripTrailingBackslash(path), expected) << path;
}

TEST(FileUtil, FoldersAndLongPaths) {
    const auto base = std::filesystem::temp_directory_path() / ("qv_fileutil-" + std::to_string(::getpid()));
    // Leftovers of an earlier run with the same process id would spoil the checks for missing
    // folders.
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "Fotos");
    const std::string root = base.string();
    EXPECT_TRUE(FolderExists(root + "/Fotos"));
    EXPECT_FALSE(FolderExists(root + "/Nada"));
    EXPECT_FALSE(FolderExists(""));
    EXPECT_EQ(ExpandLongPath(root + "/Fotos"), root + "/Fotos");
    // A missing middle element leaves two delimiters in a row.
    EXPECT_EQ(CompactShortPath(root + "/Nada/Fotos"), root + "//");
    std::filesystem::remove_all(base);
}

TEST(FileUtil, BrowseFolderAsksWithTheTextAndAnExistingStart) {
    Application->Initialize();
    const std::string start = std::filesystem::temp_directory_path().string();
    TResponderScope scope;
    // Answers are used in order: the first call gets a folder, whose trailing slash is stripped
    // from the result, and the second gets none, which stands for Cancel.
    scope.Responder.FolderAnswers = {std::string("/srv/fotos/"), std::nullopt};
    std::string folder = start;
    EXPECT_TRUE(BrowseFolder(folder, "Selecione o diretório onde estão gravadas as fotos dos alunos", 0));
    EXPECT_EQ(folder, "/srv/fotos");
    ASSERT_EQ(scope.Responder.Folders.size(), 1u);
    EXPECT_EQ(scope.Responder.Folders[0].Title, "Selecione o diretório onde estão gravadas as fotos dos alunos");
    EXPECT_EQ(scope.Responder.Folders[0].StartFolder, start);

    // Cancelled: unchanged; a start folder that does not exist is not preselected.
    folder = "/no/such/folder";
    EXPECT_FALSE(BrowseFolder(folder, "", 0));
    EXPECT_EQ(folder, "/no/such/folder");
    EXPECT_EQ(scope.Responder.Folders[1].StartFolder, "");
}
