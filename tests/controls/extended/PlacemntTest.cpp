// Form placement over an INI file in a temporary folder: the form's
// position and state, the version, linked settings and the grid's layout.
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "controls/extended/Placemnt.h"
#include "controls/extended/XCDBCtrl.h"
#include "gui/DBTestSupport.h"
#include "win/Windows.h"

namespace {

// A form that brings its own placement component. The class name matters: it is the section under
// which the tests find the stored values.
class TPlacedForm : public TForm {
public:
    explicit TPlacedForm(TComponent* owner) : TForm(owner) {
        SetBorderStyle(TFormBorderStyle::bsSizeable);
        // Shows counts the calls of the form's own handler, which must keep running although the
        // placement also acts when the form is shown.
        OnShow = [this](TObject*) { ++Shows; };
        // The form owns the placement, so deleting the form frees it too.
        Placement = new TFormPlacement(this);
    }
    TFormPlacement* Placement;
    int Shows = 0;
    bool AnswerSizing = false;   // WM_NCHITTEST answers the sizing corner

protected:
    void WMNCHitTest(TMessage& m) override {
        TForm::WMNCHitTest(m);
        // The inherited handler runs first and its answer is then replaced, so a test can simulate
        // the sizing corner at any point.
        if (AnswerSizing) m.Result = HTBOTTOMRIGHT;
    }
};

// Each test starts without an INI file and removes it at the end, so nothing stored by one test
// reaches the next.
class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Path = (std::filesystem::temp_directory_path() / ("qv_placement_test-" + std::to_string(::getpid()) + ".ini")).string();
        std::filesystem::remove(Path);
    }
    void TearDown() override { std::filesystem::remove(Path); }
    // The caller owns the form and has to delete it. The file name is set before the form is
    // shown, because showing is what reads the stored placement.
    TPlacedForm* MakeForm() {
        auto* form = new TPlacedForm(nullptr);
        form->Placement->SetIniFileName(Path);
        return form;
    }
    std::string Path;
};

}  // namespace

TEST_F(PlacementTest, ThePositionComesBackOnTheNextShow) {
    {
        TPlacedForm* form = MakeForm();
        form->Show();
        EXPECT_EQ(form->Shows, 1);
        // The bounds are set after Show, since showing may restore others; CloseQuery then saves
        // them. NormPos holds left, top, right and bottom: 40 + 300 = 340 and 50 + 200 = 250.
        form->SetBounds(40, 50, 300, 200);
        EXPECT_TRUE(form->CloseQuery());
        EXPECT_TRUE(form->Placement->GetSaved());
        delete form;
        // The form's own handler still ran; no second save on destruction.
        TIniFile ini(Path);
        EXPECT_EQ(ini.ReadString("TPlacedForm", "NormPos", ""), "40,50,340,250");
        // The default is true, so false can only come from a value that was stored.
        EXPECT_FALSE(ini.ReadBool("TPlacedForm", "Visible", true));
    }
    TPlacedForm* form = MakeForm();
    // Bounds unlike the stored ones, so that 40 and 300 can only come from the file.
    form->SetBounds(0, 0, 100, 100);
    form->Show();
    EXPECT_EQ(form->GetLeft(), 40);
    EXPECT_EQ(form->GetWidth(), 300);
    delete form;
}

// A damaged INI file: a normal rectangle beyond the window system's
// coordinates or larger than the screen is not taken, and the form keeps its
// bounds.
TEST_F(PlacementTest, ARectangleBeyondTheScreenIsNotTaken) {
    // The first rectangle is too large. The second measures just 300 by 200 but lies far outside.
    // The third has a width of 4294967295, more than a 32-bit int holds, so a plain subtraction
    // could make it look small.
    for (const char* pos : {"0,0,2000000000,2000000000", "2000000000,-2000000000,2000000300,-1999999800",
                            "-2147483648,0,2147483647,300"}) {
        SCOPED_TRACE(pos);
        {
            TIniFile ini(Path);
            ini.WriteString("TPlacedForm", "NormPos", pos);
            // The text has to be in the file before the form opens it.
            ini.UpdateFile();
        }
        TPlacedForm* form = MakeForm();
        form->SetBounds(10, 20, 300, 200);
        form->Show();
        EXPECT_EQ(form->GetBoundsRect(), Rect(10, 20, 310, 220));
        delete form;
    }
}

TEST_F(PlacementTest, AnOlderVersionIsNotRestoredButStillSaved) {
    {
        TIniFile ini(Path);
        ini.WriteInteger("TPlacedForm", "FormVersion", 1);
        ini.WriteString("TPlacedForm", "NormPos", "10,10,200,200");
    }
    TPlacedForm* form = MakeForm();
    // The version is set before Show, which compares it with the stored 1. As they differ, the
    // left edge stays 5 instead of 10, and the save on closing replaces the 1 by 2.
    form->Placement->Version = 2;
    form->SetBounds(5, 6, 150, 150);
    form->Show();
    EXPECT_EQ(form->GetLeft(), 5);
    form->CloseQuery();
    delete form;
    TIniFile ini(Path);
    EXPECT_EQ(ini.ReadInteger("TPlacedForm", "FormVersion", 0), 2);
}

// A link is called back when its placement loads and saves, and may use the open storage only
// inside those calls. Here it follows the form from show to close to destruction.
TEST_F(PlacementTest, LinksSaveAndLoadWithTheForm) {
    TPlacedForm* form = MakeForm();
    TIniLink link;
    std::vector<std::string> calls;
    link.OnSave = [&](TObject*) {
        calls.push_back("save");
        StorageWriteString(link.OpenStorageObject(), "Extra", "K", "v");
    };
    link.OnLoad = [&](TObject*) { calls.push_back("load"); };
    link.SetPlacement(form->Placement);
    // Outside a load or save there is no storage object, while the save handler above writes
    // through it.
    EXPECT_EQ(link.OpenStorageObject(), nullptr);
    EXPECT_EQ(link.BaseSection(), "");
    form->Placement->SetIniSection("Janela");
    // A section set by hand becomes a prefix ending in a backslash; without one the base is empty.
    EXPECT_EQ(link.BaseSection(), "Janela\\");
    form->Show();
    form->CloseQuery();
    EXPECT_EQ(calls, (std::vector<std::string>{"load", "save"}));
    EXPECT_EQ(form->Placement->ReadText("Extra", "K", ""), "v");
    // Single values need no load or save around them: the placement can read and write them at any
    // time.
    form->Placement->WriteNumber("N", 7);
    EXPECT_EQ(form->Placement->ReadNumber("N", 0), 7);
    delete form;
    // The link outlives the form, so its reference must be cleared when the placement is
    // destroyed.
    EXPECT_EQ(link.GetPlacement(), nullptr);
}

TEST_F(PlacementTest, TheGridKeepsItsColumnLayoutInTheFormsStorage) {
    // One life of the form: build, show, perhaps change the column, close and delete. It returns
    // the width seen right after showing, before any change; a width of 0 leaves the column alone.
    const auto run = [this](int width) {
        TPlacedForm* form = MakeForm();
        auto* data = new TMemDataSet(form, {{"ID", ftInteger, 0}, {"NOME", ftString, 20}});
        data->AddRow({Variant(1), Variant("a")});
        auto* source = new TDataSource(form);
        source->SetDataSet(data);
        auto* grid = new TXcDBGrid(form);
        grid->SetName("Grade");
        grid->SetParent(form);
        for (const char* name : {"ID", "NOME"}) grid->GetColumns()->Add()->SetFieldName(name);
        grid->SetDataSource(source);
        // The storage is connected before Show, so the grid's layout is loaded together with the
        // form's placement.
        grid->SetIniStorage(form->Placement);
        data->Open();
        form->Show();
        const int restored = grid->GetColumns()->GetItem(1)->GetWidth();
        if (width > 0) grid->GetColumns()->GetItem(1)->SetWidth(width);
        form->CloseQuery();
        delete form;
        return restored;
    };
    run(123);
    EXPECT_EQ(run(0), 123);
    TIniFile ini(Path);
    // The section joins the form's section and the grid's name, the key the grid's name and the
    // field. The value is the column's index and its width.
    EXPECT_EQ(ini.ReadString("TPlacedFormGrade", "Grade.NOME", ""), "1,123");
}

// The normal rectangle must survive while the window is maximised: what is saved is 60, 70, 60 +
// 320 and 70 + 240, not the bounds of the maximised window.
TEST_F(PlacementTest, AFormSavedMaximisedComesBackMaximisedWithItsNormalRectangle) {
    {
        TPlacedForm* form = MakeForm();
        form->Show();
        form->SetBounds(60, 70, 320, 240);
        form->SetWindowState(TWindowState::wsMaximized);
        EXPECT_TRUE(form->CloseQuery());
        delete form;
        TIniFile ini(Path);
        EXPECT_EQ(ini.ReadInteger("TPlacedForm", "ShowCmd", 0), 3);
        EXPECT_EQ(ini.ReadString("TPlacedForm", "NormPos", ""), "60,70,380,310");
        // Flags and the minimised and maximised positions as the window has them.
        ini.WriteInteger("TPlacedForm", "Flags", 2);
        // The value tagged with the screen size comes before the plain one.
        ini.WriteString("TPlacedForm", "MinMaxPos", "0,0,0,0");
        // The name includes the current screen size, so the value matches whatever screen the test
        // runs on. If the plain entry were used, the minimum position would be 0,0 instead of 3,4.
        ini.WriteString("TPlacedForm", Format("MinMaxPos(%dx%d)", Screen->GetWidth(), Screen->GetHeight()),
                        "3,4,-8,-9");
    }
    TPlacedForm* form = MakeForm();
    form->SetBounds(0, 0, 100, 100);
    form->Show();
    EXPECT_EQ(form->GetWindowState(), TWindowState::wsMaximized);
    WINDOWPLACEMENT placement;
    ASSERT_TRUE(GetWindowPlacement(form->GetHandle(), &placement));
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_EQ(placement.flags, 2u);
    EXPECT_EQ(placement.ptMinPosition.X, 3);
    EXPECT_EQ(placement.ptMinPosition.Y, 4);
    // After the restore a sizeable form without limits is maximised over
    // its sizing frame, whatever position was stored.
    EXPECT_EQ(placement.ptMaxPosition.X, -GetSystemMetrics(SM_CXFRAME));
    EXPECT_EQ(placement.ptMaxPosition.Y, -GetSystemMetrics(SM_CYFRAME));
    EXPECT_EQ(placement.rcNormalPosition.Left, 60);
    EXPECT_EQ(placement.rcNormalPosition.Bottom, 310);
    // Restored, the form takes its normal rectangle again.
    form->SetWindowState(TWindowState::wsNormal);
    EXPECT_EQ(form->GetLeft(), 60);
    EXPECT_EQ(form->GetTop(), 70);
    EXPECT_EQ(form->GetWidth(), 320);
    EXPECT_EQ(form->GetHeight(), 240);
    delete form;
}

// Left tells whether the rectangle was restored: 30 comes from the file, 7 from the bounds set
// before Show. The state comes from the stored command where there is one; 9 and the unknown 42
// both give a normal window.
TEST_F(PlacementTest, TheStoredShowCommandAndTheDefaultStateDecideTheWindowState) {
    struct Case {
        int ShowCmd;   // 0: none stored
        TPosition Position;
        int PixelsPerInch;   // 0: the screen's
        TWindowState State;
        int Left;
    };
    // No main form is set here, so every form counts as the main one: one
    // placed by the system (poDefault) opens maximised unless told otherwise.
    const Case cases[] = {
        {0, TPosition::poDesigned, 0, TWindowState::wsNormal, 30},
        {0, TPosition::poDefault, 0, TWindowState::wsMaximized, 30},
        {1, TPosition::poDefault, 0, TWindowState::wsNormal, 30},
        {9, TPosition::poDesigned, 0, TWindowState::wsNormal, 30},
        {3, TPosition::poDesigned, 0, TWindowState::wsMaximized, 30},
        {42, TPosition::poDesigned, 0, TWindowState::wsNormal, 30},
        // Another resolution in dots per inch: the state only.
        {3, TPosition::poDesigned, 1, TWindowState::wsMaximized, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ShowCmd);
        std::filesystem::remove(Path);
        {
            TIniFile ini(Path);
            if (c.ShowCmd) ini.WriteInteger("TPlacedForm", "ShowCmd", c.ShowCmd);
            ini.WriteString("TPlacedForm", "NormPos", "30,40,330,240");
            // The offset is added to the screen's own value, so 0 matches on any screen and 1
            // differs on any.
            ini.WriteInteger("TPlacedForm", "PixelsPerInch", Screen->PixelsPerInch + c.PixelsPerInch);
        }
        TPlacedForm* form = MakeForm();
        form->SetPosition(c.Position);
        form->SetBounds(7, 8, 100, 100);
        form->Show();
        EXPECT_EQ(form->GetWindowState(), c.State);
        // The left edge of a maximised window says nothing about its normal rectangle, so the form
        // is restored before it is checked.
        form->SetWindowState(TWindowState::wsNormal);
        EXPECT_EQ(form->GetLeft(), c.Left);
        delete form;
    }
}

TEST_F(PlacementTest, APlacementKeptInTheRegistryComesBackFromIt) {
    // The registry is kept in a file of its own beside the INI file. TearDown does not know this
    // file, so the test removes it itself.
    const std::string store = Path + ".registry";
    TRegistry::SetStoreFileName(store);
    {
        TPlacedForm* form = MakeForm();
        form->Placement->UseRegistry = true;
        form->Placement->SetIniFileName("Software\\QuorviaTest");
        form->Placement->RegistryRoot = prLocalMachine;
        form->Show();
        form->SetBounds(44, 55, 310, 210);
        EXPECT_TRUE(form->CloseQuery());
        delete form;
    }
    EXPECT_FALSE(std::filesystem::exists(Path));   // no INI file was written
    {
        // Reading through a separate registry object shows where the values landed: under the
        // local machine root chosen above, with 44 + 310 = 354 and 55 + 210 = 265.
        TRegIniFile reg("Software\\QuorviaTest", KEY_READ);
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        EXPECT_EQ(reg.ReadString("TPlacedForm", "NormPos", ""), "44,55,354,265");
        EXPECT_EQ(reg.ReadInteger("TPlacedForm", "ShowCmd", 0), 1);
    }
    TPlacedForm* form = MakeForm();
    form->Placement->UseRegistry = true;
    form->Placement->SetIniFileName("Software\\QuorviaTest");
    form->Placement->RegistryRoot = prLocalMachine;
    form->SetBounds(0, 0, 100, 100);
    form->Show();
    EXPECT_EQ(form->GetLeft(), 44);
    EXPECT_EQ(form->GetWidth(), 310);
    delete form;
    // Without a file name the key is "Software\" and the program's name.
    TFormPlacement placement(nullptr);
    placement.UseRegistry = true;
    EXPECT_EQ(placement.GetIniFileName(), DefaultRegistryKey());
    // The store name is a static setting and would otherwise still point to this file in later
    // tests.
    TRegistry::SetStoreFileName("");
    std::filesystem::remove(store);
}

// The limits have to reach both the Qt window and the WM_GETMINMAXINFO answer, and setting them
// back has to undo both kinds of restriction.
TEST_F(PlacementTest, TrackingLimitsAndPreventResizeWorkThroughTheFormsHook) {
    std::unique_ptr<TPlacedForm> form(MakeForm());
    form->SetBounds(10, 10, 300, 200);
    form->Show();
    QWidget* window = form->GetWidget();
    EXPECT_EQ(window->minimumSize(), QSize(0, 0));   // nothing set: nothing hooked

    // The limits object is reached through the placement; changes to it take effect on the open
    // window at once, without another Show.
    TWinMinMaxInfo* limits = form->Placement->GetMinMaxInfo();
    limits->SetMinTrackWidth(250);
    limits->SetMaxTrackHeight(400);
    EXPECT_EQ(window->minimumWidth(), 250);
    EXPECT_EQ(window->maximumHeight(), 400);
    EXPECT_EQ(window->minimumHeight(), 0);   // a 0 leaves the platform's value
    TMinMaxInfo asked{};
    asked.ptMinTrackSize = {1, 1};
    // The caller's structure comes back with only the set limit filled in: the width goes from 1
    // to 250, while the height keeps its 1 because no minimum height was set.
    EXPECT_EQ(form->Perform(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&asked)), 1);
    EXPECT_EQ(asked.ptMinTrackSize.X, 250);
    EXPECT_EQ(asked.ptMinTrackSize.Y, 1);

    // No resizing: the window keeps its size, the sizing borders are no
    // borders and the maximise button goes (and comes back afterwards).
    form->Placement->SetPreventResize(true);
    // The window is held by making minimum and maximum equal to its current 300 by 200.
    EXPECT_EQ(window->minimumSize(), QSize(300, 200));
    EXPECT_EQ(window->maximumSize(), QSize(300, 200));
    EXPECT_FALSE(form->GetBorderIcons().Contains(TBorderIcon::biMaximize));
    form->AnswerSizing = true;
    // The form itself answers with the sizing corner, so HTNOWHERE shows that the placement has
    // the last word on the message.
    EXPECT_EQ(form->Perform(WM_NCHITTEST, 0, PointToLParam(form->ClientToScreen({0, 0}))), HTNOWHERE);

    form->Placement->SetPreventResize(false);
    limits->SetMinTrackWidth(0);
    limits->SetMaxTrackHeight(0);
    EXPECT_TRUE(form->GetBorderIcons().Contains(TBorderIcon::biMaximize));
    EXPECT_EQ(window->minimumSize(), QSize(0, 0));
    // QWIDGETSIZE_MAX is Qt's value for no maximum, so a limit of 0 must be turned back into it
    // and not passed on as a height.
    EXPECT_EQ(window->maximumHeight(), QWIDGETSIZE_MAX);
}
