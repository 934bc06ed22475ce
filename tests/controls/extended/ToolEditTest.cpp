// The folder edit: its button's folder dialog, several folders, dropped
// files, the click key, read-only and the minimum height.
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "controls/extended/ToolEdit.h"
#include "gui/Forms.h"
#include "gui/GuiTest.h"

using namespace guitest;

namespace {

class DirectoryEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Form = new TForm(nullptr);
        Form->SetBounds(10, 10, 400, 120);
        Edit = new TDirectoryEdit(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(10, 10, 300, 24);
        Edit->DialogKind = dkWin32;
        Edit->DialogText = "Selecione o diretório onde estão gravadas as fotos dos alunos";
        Form->Show();
        Base = std::filesystem::temp_directory_path() / ("qv_tooledit-" + std::to_string(::getpid()));
        std::filesystem::remove_all(Base);
        std::filesystem::create_directories(Base / "fotos");
        std::filesystem::create_directories(Base / "outras");
    }
    void TearDown() override {
        delete Form;
        Application->ProcessMessages();
        std::filesystem::remove_all(Base);
    }
    std::string Dir(const char* name) const { return (Base / name).string(); }

    TForm* Form = nullptr;
    TDirectoryEdit* Edit = nullptr;
    std::filesystem::path Base;
};

}  // namespace

TEST_F(DirectoryEditTest, TheButtonOpensTheFolderDialog) {
    TResponderScope scope;
    scope.Responder.FolderAnswers = {Dir("fotos")};
    Click(Edit->GetButton());
    ASSERT_EQ(scope.Responder.Folders.size(), 1u);
    EXPECT_EQ(scope.Responder.Folders[0].Title, Edit->DialogText);
    EXPECT_EQ(scope.Responder.Folders[0].StartFolder, "/");   // empty text, empty InitialDir
    EXPECT_EQ(Edit->GetText(), Dir("fotos"));
    EXPECT_EQ(Edit->InitialDir, Dir("fotos"));

    // A folder that does not exist starts at the root as well.
    Edit->SetText("/no/such/folder");
    scope.Responder.FolderAnswers = {std::nullopt};
    Edit->PressButton();
    EXPECT_EQ(scope.Responder.Folders[1].StartFolder, "/");
    EXPECT_EQ(Edit->GetText(), "/no/such/folder");
}

TEST_F(DirectoryEditTest, MultipleDirsAppendsTheChoice) {
    TResponderScope scope;
    Edit->SetText(Dir("fotos"));
    scope.Responder.FolderAnswers = {Dir("outras"), Dir("outras")};
    Edit->PressButton();
    EXPECT_EQ(Edit->GetText(), Dir("outras"));
    Edit->SetText(Dir("fotos"));
    Edit->MultipleDirs = true;
    Edit->PressButton();
    EXPECT_EQ(Edit->GetText(), Dir("fotos") + ";" + Dir("outras"));
    EXPECT_EQ(Edit->GetLongPathText(), Dir("fotos") + ";" + Dir("outras"));
}

TEST_F(DirectoryEditTest, DialogEventsCanRefuse) {
    TResponderScope scope;
    Edit->OnBeforeDialog = [](TObject*, std::string&, bool& action) { action = false; };
    Edit->PressButton();
    EXPECT_TRUE(scope.Responder.Folders.empty());

    Edit->OnBeforeDialog = nullptr;
    Edit->OnAfterDialog = [](TObject*, std::string&, bool& action) { action = false; };
    scope.Responder.FolderAnswers = {Dir("fotos")};
    Edit->PressButton();
    EXPECT_EQ(scope.Responder.Folders.size(), 1u);
    EXPECT_EQ(Edit->GetText(), "");
}

TEST_F(DirectoryEditTest, ADroppedFileGivesItsFolder) {
    const std::string file = Dir("fotos") + "/2008001.jpg";
    std::ofstream(file) << "x";
    int drops = 0;
    Edit->OnDropFiles = [&](TObject*) { ++drops; };
    DropFiles(Edit, {file, Dir("outras")});
    EXPECT_EQ(drops, 0) << "not registered by default";
    Edit->SetAcceptFiles(true);
    DropFiles(Edit, {file, Dir("outras")});
    EXPECT_EQ(Edit->GetText(), Dir("fotos") + "/");
    EXPECT_EQ(drops, 1);
    Edit->MultipleDirs = true;
    DropFiles(Edit, {Dir("outras")});
    EXPECT_EQ(Edit->GetText(), Dir("fotos") + "/;" + Dir("outras"));
}

TEST_F(DirectoryEditTest, ClickKeyReadOnlyAndHeight) {
    int presses = 0;
    Edit->OnButtonClick = [&](TObject*) { ++presses; };
    TResponderScope scope;
    Edit->SetFocus();
    PressKey(Edit, VK_DOWN, Qt::AltModifier);
    EXPECT_EQ(presses, 1);
    Edit->SetReadOnly(true);
    Edit->PressButton();
    PressKey(Edit, VK_DOWN, Qt::AltModifier);
    EXPECT_EQ(presses, 1);
    Edit->SetHeight(5);
    EXPECT_EQ(Edit->GetHeight(), Edit->MinimumHeight());
    SaveGrab(Form, "directoryedit");
}
