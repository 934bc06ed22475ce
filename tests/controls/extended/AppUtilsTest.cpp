/*
 * Checks that values written to an INI file through the storage helpers read back the same, and
 * how a default section name is built from a component, its form and its parent.
 */
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "controls/extended/AppUtils.h"
#include "gui/Forms.h"
#include "gui/ExtCtrls.h"
#include "gui/StdCtrls.h"

class TPlacementForm : public TForm {
public:
    using TForm::TForm;
};

TEST(AppUtils, QuotedValuesComeBackUnchanged) {
    // The process id keeps test runs at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() / ("qv_placemnt_test-" + std::to_string(::getpid()) + ".ini");
    std::filesystem::remove(path);
    {
        TIniFile ini(path.string());
        // Quotes at the ends are the risky values, since INI readers commonly strip a surrounding
        // pair.
        for (const std::string value : {"plain", "\"quoted\"", "'single'", "\"half", "\""}) {
            StorageWriteString(&ini, "S", "K", value);
            EXPECT_EQ(StorageReadString(&ini, "S", "K", "?"), value);
        }
        StorageWriteInteger(&ini, "S", "N", 42);
        EXPECT_EQ(StorageReadInteger(&ini, "S", "N", 0), 42);
        StorageEraseSection(&ini, "S");
        EXPECT_EQ(StorageReadString(&ini, "S", "K", "gone"), "gone");
    }
    std::filesystem::remove(path);
}

TEST(AppUtils, DefaultSectionForNamesTheComponentAfterItsForm) {
    auto* form = new TPlacementForm(nullptr);
    form->SetName("Janela");
    auto* panel = new TPanel(form);
    panel->SetName("Painel");
    auto* edit = new TEdit(form);
    edit->SetName("Campo");
    // The parent chain ends at the panel until the panel itself gets the form as parent, so the
    // edit is checked only after that.
    edit->SetParent(panel);
    auto* loose = new TEdit(nullptr);
    loose->SetName("Solto");
    auto* other = new TComponent(form);
    other->SetName("Outro");

    EXPECT_EQ(DefaultSectionFor(nullptr), "");
    EXPECT_EQ(DefaultSectionFor(form), "TPlacementForm");
    EXPECT_EQ(DefaultSectionFor(panel), "Painel");
    panel->SetParent(form);
    EXPECT_EQ(DefaultSectionFor(edit), "TPlacementFormCampo");
    EXPECT_EQ(DefaultSectionFor(loose), "Solto");
    EXPECT_EQ(DefaultSectionFor(other), "TPlacementForm.Outro");
    // loose has no owner and must be deleted here; the form deletes the components it owns.
    delete loose;
    delete form;
}
