// Form placement over an INI file in a temporary folder: the form's
// position and state, the version, linked settings and the grid's layout.
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "controls/extended/Placemnt.h"
#include "controls/extended/XCDBCtrl.h"
#include "gui/DBTestSupport.h"

namespace {

class TPlacedForm : public TForm {
public:
    explicit TPlacedForm(TComponent* owner) : TForm(owner) {
        SetBorderStyle(TFormBorderStyle::bsSizeable);
        OnShow = [this](TObject*) { ++Shows; };
        Placement = new TFormPlacement(this);
    }
    TFormPlacement* Placement;
    int Shows = 0;
};

class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Path = (std::filesystem::temp_directory_path() / ("qv_placement_test-" + std::to_string(::getpid()) + ".ini")).string();
        std::filesystem::remove(Path);
    }
    void TearDown() override { std::filesystem::remove(Path); }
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
        form->SetBounds(40, 50, 300, 200);
        EXPECT_TRUE(form->CloseQuery());
        EXPECT_TRUE(form->Placement->GetSaved());
        delete form;
        // The form's own handler still ran; no second save on destruction.
        TIniFile ini(Path);
        EXPECT_EQ(ini.ReadString("TPlacedForm", "NormPos", ""), "40,50,340,250");
        EXPECT_FALSE(ini.ReadBool("TPlacedForm", "Visible", true));
    }
    TPlacedForm* form = MakeForm();
    form->SetBounds(0, 0, 100, 100);
    form->Show();
    EXPECT_EQ(form->GetLeft(), 40);
    EXPECT_EQ(form->GetWidth(), 300);
    delete form;
}

TEST_F(PlacementTest, AnOlderVersionIsNotRestoredButStillSaved) {
    {
        TIniFile ini(Path);
        ini.WriteInteger("TPlacedForm", "FormVersion", 1);
        ini.WriteString("TPlacedForm", "NormPos", "10,10,200,200");
    }
    TPlacedForm* form = MakeForm();
    form->Placement->Version = 2;
    form->SetBounds(5, 6, 150, 150);
    form->Show();
    EXPECT_EQ(form->GetLeft(), 5);
    form->CloseQuery();
    delete form;
    TIniFile ini(Path);
    EXPECT_EQ(ini.ReadInteger("TPlacedForm", "FormVersion", 0), 2);
}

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
    EXPECT_EQ(link.OpenStorageObject(), nullptr);
    EXPECT_EQ(link.BaseSection(), "");
    form->Placement->SetIniSection("Janela");
    EXPECT_EQ(link.BaseSection(), "Janela\\");
    form->Show();
    form->CloseQuery();
    EXPECT_EQ(calls, (std::vector<std::string>{"load", "save"}));
    EXPECT_EQ(form->Placement->ReadText("Extra", "K", ""), "v");
    form->Placement->WriteNumber("N", 7);
    EXPECT_EQ(form->Placement->ReadNumber("N", 0), 7);
    delete form;
    EXPECT_EQ(link.GetPlacement(), nullptr);
}

TEST_F(PlacementTest, TheGridKeepsItsColumnLayoutInTheFormsStorage) {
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
    EXPECT_EQ(ini.ReadString("TPlacedFormGrade", "Grade.NOME", ""), "1,123");
}
