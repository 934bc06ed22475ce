// The folder edit: its button's folder dialog, several folders, dropped
// files, the click key, read-only and the minimum height.
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "controls/extended/ToolEdit.h"
#include "controls/standard/ScToolEdit.h"
#include "gui/Forms.h"
#include "gui/GuiTest.h"

using namespace guitest;

namespace {

// Gives each test a shown form with one folder edit, and a scratch directory holding the folders
// "fotos" and "outras".
class DirectoryEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Form = new TForm(nullptr);
        Form->SetBounds(10, 10, 400, 120);
        // The form owns the edit, so TearDown deletes the form alone.
        Edit = new TDirectoryEdit(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(10, 10, 300, 24);
        Edit->DialogKind = dkWin32;
        Edit->DialogText = "Selecione o diretório onde estão gravadas as fotos dos alunos";
        Form->Show();
        // The process id keeps test runs that overlap apart; the removal that follows clears what
        // an earlier run with the same id may have left.
        Base = std::filesystem::temp_directory_path() / ("qv_tooledit-" + std::to_string(::getpid()));
        std::filesystem::remove_all(Base);
        std::filesystem::create_directories(Base / "fotos");
        std::filesystem::create_directories(Base / "outras");
    }
    void TearDown() override {
        delete Form;
        // Handles what is still queued after the form has gone, before the next test creates its
        // own.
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
    // While it lives, the scope's responder stands in for the user: FolderAnswers holds the coming
    // answers in order, and Folders records the dialogs asked for, with their titles and start
    // folders.
    TResponderScope scope;
    scope.Responder.FolderAnswers = {Dir("fotos")};
    Click(Edit->GetButton());
    ASSERT_EQ(scope.Responder.Folders.size(), 1u);
    EXPECT_EQ(scope.Responder.Folders[0].Title, Edit->DialogText);
    EXPECT_EQ(scope.Responder.Folders[0].StartFolder, "/");   // empty text, empty InitialDir
    EXPECT_EQ(Edit->GetText(), Dir("fotos"));
    // An accepted folder is remembered as InitialDir besides becoming the text.
    EXPECT_EQ(Edit->InitialDir, Dir("fotos"));

    // A folder that does not exist starts at the root as well.
    Edit->SetText("/no/such/folder");
    // InitialDir is "fotos" by now, yet the dialog starts at the root: a text goes before
    // InitialDir even when its folder is missing. The nullopt answer cancels the dialog, which
    // must leave the text as it was.
    scope.Responder.FolderAnswers = {std::nullopt};
    Edit->PressButton();
    EXPECT_EQ(scope.Responder.Folders[1].StartFolder, "/");
    EXPECT_EQ(Edit->GetText(), "/no/such/folder");
}

TEST_F(DirectoryEditTest, MultipleDirsAppendsTheChoice) {
    TResponderScope scope;
    Edit->SetText(Dir("fotos"));
    // One answer for each of the two presses. The first replaces the text, since MultipleDirs is
    // still off; the second is added after a semicolon.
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
    // Clearing action before the dialog stops the press there: no dialog is recorded.
    Edit->OnBeforeDialog = [](TObject*, std::string&, bool& action) { action = false; };
    Edit->PressButton();
    EXPECT_TRUE(scope.Responder.Folders.empty());

    Edit->OnBeforeDialog = nullptr;
    // Clearing it afterwards comes too late to stop the dialog, so one is recorded, but the chosen
    // folder is dropped and the text stays empty.
    Edit->OnAfterDialog = [](TObject*, std::string&, bool& action) { action = false; };
    scope.Responder.FolderAnswers = {Dir("fotos")};
    Edit->PressButton();
    EXPECT_EQ(scope.Responder.Folders.size(), 1u);
    EXPECT_EQ(Edit->GetText(), "");
}

TEST_F(DirectoryEditTest, ADroppedFileGivesItsFolder) {
    const std::string file = Dir("fotos") + "/2008001.jpg";
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before it is dropped.
    std::ofstream(file) << "x";
    int drops = 0;
    Edit->OnDropFiles = [&](TObject*) { ++drops; };
    DropFiles(Edit, {file, Dir("outras")});
    EXPECT_EQ(drops, 0) << "not registered by default";
    Edit->SetAcceptFiles(true);
    DropFiles(Edit, {file, Dir("outras")});
    // With MultipleDirs off, the first dropped name alone counts. A file loses its name but keeps
    // the slash before it; a folder, as in the second drop below, is taken as it stands, without a
    // slash.
    EXPECT_EQ(Edit->GetText(), Dir("fotos") + "/");
    // The event comes once for a drop, not once for a file: two names were dropped.
    EXPECT_EQ(drops, 1);
    Edit->MultipleDirs = true;
    DropFiles(Edit, {Dir("outras")});
    EXPECT_EQ(Edit->GetText(), Dir("fotos") + "/;" + Dir("outras"));
}

// A dropped photo deep in folders named with accents (a path of more than
// 255 bytes) gives its whole folder: the name was cut at 255 bytes, and the
// edit showed a folder that does not exist.
TEST_F(DirectoryEditTest, ADroppedFileOfALongPathGivesItsWholeFolder) {
    std::filesystem::path folder = Base;
    // In UTF-8 the dash takes 3 bytes and the accented letter 2, so one folder name has 44 bytes.
    // Six of them with their slashes make 270, past 255 before the base path and the file name are
    // counted.
    for (int i = 0; i < 6; ++i) folder /= "Fotografias dos alunos matriculados " + std::to_string(i) + " – á";
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "2008001.jpg").string();
    std::ofstream(file) << "x";
    // Guards the premise: with a shorter path the test would pass without trying the long case.
    ASSERT_GT(file.size(), 255u);
    Edit->SetAcceptFiles(true);
    DropFiles(Edit, {file});
    EXPECT_EQ(Edit->GetText(), folder.string() + "/");
}

TEST_F(DirectoryEditTest, ClickKeyReadOnlyAndHeight) {
    int presses = 0;
    Edit->OnButtonClick = [&](TObject*) { ++presses; };
    TResponderScope scope;
    Edit->SetFocus();
    // Alt+Down counts as a press of the button.
    PressKey(Edit, VK_DOWN, Qt::AltModifier);
    EXPECT_EQ(presses, 1);
    // Read-only blocks both ways to the button, the direct press and the key, so the count stays
    // at 1.
    Edit->SetReadOnly(true);
    Edit->PressButton();
    PressKey(Edit, VK_DOWN, Qt::AltModifier);
    EXPECT_EQ(presses, 1);
    // A height below the minimum is raised to it, not refused.
    Edit->SetHeight(5);
    EXPECT_EQ(Edit->GetHeight(), Edit->MinimumHeight());
    SaveGrab(Form, "directoryedit");
}

namespace {

// A combo edit with a drop-down list of its own: the popup keeps a value.
class TListComboEdit : public TCustomComboEdit {
public:
    // The edit owns the list, which stays hidden until the popup opens. SetPopup makes it the
    // control that the button shows and hides.
    explicit TListComboEdit(TComponent* owner) : TCustomComboEdit(owner) {
        List = new TCustomControl(this);
        List->SetBounds(0, 0, 80, 60);
        List->SetVisible(false);
        SetPopup(List);
    }
    TCustomControl* List;
    // Starts as a text so that a null handed over on opening can be told from no call at all.
    Variant Given = Variant(std::string("unset"));
    // What the popup gives back when it is closed accepting; the tests set it while the list is
    // open.
    std::string Chosen;
    int TypedWhileOpen = 0;

protected:
    // Receives the edit's text as the popup opens; GetPopupValue is asked for the new text when it
    // closes accepting.
    void SetPopupValue(const Variant& value) override { Given = value; }
    Variant GetPopupValue() override { return Variant(Chosen); }
    void HandlePopupTextChange() override { ++TypedWhileOpen; }
};

}  // namespace

TEST(ComboEditPopupTest, ThePopupOpensUnderTheEditAndClosesWithOrWithoutItsValue) {
    Application->Initialize();
    TForm form(nullptr);
    form.SetBounds(10, 10, 400, 200);
    auto* edit = new TListComboEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 200, 24);
    auto* other = new TCustomControl(&form);
    other->SetParent(&form);
    other->SetBounds(10, 100, 50, 30);
    form.Show();
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    // The popup's Left and Top are screen coordinates, so the edit's corner is converted before
    // they are compared.
    const TPoint corner = edit->ClientToScreen({0, 0});

    Click(edit->GetButton());
    ASSERT_TRUE(edit->GetPopupVisible());
    EXPECT_TRUE(edit->List->GetVisible());
    EXPECT_EQ(edit->List->GetLeft(), corner.X + 200 - 80);   // right edges aligned
    EXPECT_EQ(edit->List->GetTop(), corner.Y + 24);
    EXPECT_TRUE(edit->Given.IsNull()) << "an empty text is given as no value";
    EXPECT_TRUE(edit->TCustomEdit::GetReadOnly());   // no typing while the list is open

    // Enter takes the popup's value.
    edit->Chosen = "Minas Gerais";
    PressKey(edit, VK_RETURN, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_FALSE(edit->GetPopupVisible());
    EXPECT_FALSE(edit->List->GetVisible());
    EXPECT_EQ(edit->GetText(), "Minas Gerais");
    // Taking the value raises OnChange once; opening the list raised nothing.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(edit->TCustomEdit::GetReadOnly());

    // Escape, and a press elsewhere on the form, close it without.
    struct TCase {
        const char* Name;
        std::function<void()> Close;
    };
    const TCase closers[] = {
        {"escape", [&] { PressKey(edit, VK_ESCAPE, Qt::NoModifier, QStringLiteral("\x1b")); }},
        {"press elsewhere", [&] { Click(other, 5, 5); }},
        {"button again", [&] { Click(edit->GetButton()); }},
    };
    for (const TCase& c : closers) {
        SCOPED_TRACE(c.Name);
        Click(edit->GetButton());
        ASSERT_TRUE(edit->GetPopupVisible());
        EXPECT_EQ(VarToStr(edit->Given), "Minas Gerais");
        // Differs from the current text, so the check below can tell whether closing took the
        // popup's value.
        edit->Chosen = "Bahia";
        c.Close();
        EXPECT_FALSE(edit->GetPopupVisible());
        EXPECT_FALSE(edit->List->GetVisible());
        // Only the button takes the value (it closes accepting).
        EXPECT_EQ(edit->GetText(), std::string(c.Name) == "button again" ? "Bahia" : "Minas Gerais");
        // Undoes an accepted "Bahia", so that a round after it would open with the value checked
        // above, whatever the order of the closers.
        edit->SetText("Minas Gerais");
    }
}

TEST(ComboEditPopupTest, PopupPositionsKeepTheListOnTheScreen) {
    const int sw = Screen->GetWidth(), sh = Screen->GetHeight();
    struct TCase {
        TPoint Edit;
        bool Left;
        TPoint Expected;
    };
    // The edit is 200 by 24 and the popup 80 by 60. Right-aligned at 100 gives 100 + 200 - 80 =
    // 220. At -150 it would give -30, so it moves to 0. At sw - 50 a left-aligned popup would end
    // at sw + 30, so it moves back to sw - 80. At sh - 30 it would end at sh + 54, so it goes
    // above the edit.
    const TCase cases[] = {
        {{100, 100}, false, {100 + 200 - 80, 124}},
        {{100, 100}, true, {100, 124}},
        {{100, sh - 30}, false, {220, sh - 30 - 60}},     // above when the bottom has no room
        {{-150, 100}, false, {0, 124}},                   // right-aligned would leave the screen
        {{sw - 50, 100}, true, {sw - 80, 124}},           // left-aligned would pass the right edge
    };
    for (const TCase& c : cases) {
        const TPoint p = PopupPosition(c.Edit, 200, 24, 80, 60, c.Left);
        EXPECT_EQ(p.X, c.Expected.X) << c.Edit.X << "," << c.Edit.Y;
        EXPECT_EQ(p.Y, c.Expected.Y) << c.Edit.X << "," << c.Edit.Y;
    }
}
