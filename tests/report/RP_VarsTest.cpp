// The variable and field pick lists: what they list, what they answer and
// what they remember.
#include <gtest/gtest.h>

#include <memory>

#include "db/MemDataSet.h"
#include "gui/GuiTest.h"
#include "report/RP_Class.h"
#include "report/RP_Funcs.h"
#include "report/RP_Report.h"
#include "report/RP_Vars.h"

namespace {

// Copies the list into a vector so that one comparison covers the count, the order and the texts,
// and a failure prints the whole list.
std::vector<std::string> Items(TStrings* s)
{
    std::vector<std::string> out;
    for (int i = 0; i < s->GetCount(); ++i) out.push_back(s->Get(i));
    return out;
}

class RpPickListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureQtApplication();
        rpLanguageStartup();
        // Both values outlive the form that set them, so a category chosen in one test would be
        // preselected in the next. Clearing them makes each test start with no remembered choice.
        rpLastVarCategory.clear();
        rpLastFieldsDataSet.clear();
        // The owner matters for the field list: datasets of the report's own module are listed by
        // bare name, those of another module with the module's name in front.
        module = new TDataModule(Application);
        module->SetName("Bases");
        report = new TrpReport(module);
        rpCurReport = report;
    }
    void TearDown() override
    {
        // The report is owned by the module and goes with it, so the global pointer is cleared
        // before the delete.
        rpCurReport = nullptr;
        delete module;
    }
    // Opens the form, chooses a category (or dataset) and an item, ends it.
    template <typename Form>
    std::string Pick(Form& form, int category, int item, TModalResult result = mrOk)
    {
        form.FormActivate(&form);
        if (category >= 0) {
            form.ValCombo->SetItemIndex(category);
            // The handler refills ValList for the category, so it has to run before the item index
            // is set; that index counts in the refilled list.
            form.ValComboClick(&form);
        }
        form.ValList->SetItemIndex(item);
        // FormDeactivate works from the modal result, so it is set first: with mrOk the form
        // answers, with mrCancel SelectedValue stays empty.
        form.SetModalResult(result);
        form.FormDeactivate(&form);
        return form.SelectedValue;
    }

    TDataModule* module = nullptr;
    TrpReport* report = nullptr;
};

TEST_F(RpPickListTest, OtherListsTheSystemVariablesAndAnswersEngineNames)
{
    TrpVarForm form(nullptr);
    EXPECT_EQ(form.GetCaption(), "Variables");
    form.FormActivate(&form);
    EXPECT_EQ(Items(form.ValCombo->GetItems()), (std::vector<std::string>{"Other", "Report variables"}))
        << "a report without variables still offers these two";
    form.ValCombo->SetItemIndex(0);
    form.ValComboClick(&form);
    EXPECT_EQ(form.ValList->GetItems()->GetCount(), 8) << "\"Expression\" is not listed";
    EXPECT_EQ(form.ValList->GetItems()->Get(3), "Line#");

    // The answer is not the caption: item 3 is listed as "Line#" and answers "LINE#". An index of
    // -1, no item selected, answers like item 0.
    struct Case { int item; const char* name; } cases[] = {
        {3, "LINE#"}, {-1, "PAGE#"}, {0, "PAGE#"}, {1, "DATE"}, {7, "TOTALPAGES"},
    };
    for (const Case& c : cases) {
        TrpVarForm f(nullptr);
        EXPECT_EQ(Pick(f, 0, c.item), c.name) << c.item;
    }
}

TEST_F(RpPickListTest, ReportCategoriesAndScriptVariables)
{
    // A line that starts with a space is a variable of the category above it: Aluno holds Nome and
    // Nota, Curso holds Sigla. The two fixed categories follow, at indexes 2 and 3.
    report->Variables->SetText("Aluno\n Nome\n Nota\nCurso\n Sigla\n");
    rpVariables->Clear();
    rpVariables->SetVariable("Soma", Variant(1));
    TrpVarForm form(nullptr);
    form.FormActivate(&form);
    EXPECT_EQ(Items(form.ValCombo->GetItems()),
              (std::vector<std::string>{"Aluno", "Curso", "Other", "Report variables"}));
    EXPECT_EQ(Items(form.ValList->GetItems()), (std::vector<std::string>{"Nome", "Nota"}));
    TrpVarForm second(nullptr);
    EXPECT_EQ(Pick(second, 1, 0), "Sigla");
    TrpVarForm script(nullptr);
    EXPECT_EQ(Pick(script, 3, 0), "Soma");
    rpVariables->Clear();

    // The category chosen last is preselected next time, even after Cancel.
    TrpVarForm again(nullptr);
    // The pick before this one left category 3 behind, so finding index 1 below shows that the
    // cancelled form stored its own choice.
    Pick(again, 1, -1, mrCancel);
    EXPECT_EQ(again.SelectedValue, "");
    TrpVarForm next(nullptr);
    next.FormActivate(&next);
    EXPECT_EQ(next.ValCombo->GetItemIndex(), 1);
}

TEST_F(RpPickListTest, FieldsOfTheApplicationsDatasets)
{
    auto* query = new TMemDataSet(module, {{"NOME", ftString, 40}, {"NOTA", ftFloat}});
    query->SetName("Query1");
    auto* other = new TDataModule(Application);
    other->SetName("Extra");
    auto* table = new TMemDataSet(other, {{"SIGLA", ftString, 8}});
    table->SetName("Cursos");

    TrpFieldsForm form(nullptr);
    EXPECT_EQ(form.GetCaption(), "Insert DB field");
    form.FormActivate(&form);
    EXPECT_EQ(Items(form.ValCombo->GetItems()), (std::vector<std::string>{"Extra.Cursos", "Query1"}))
        << "sorted; the report owner's own datasets by bare name";
    TrpFieldsForm pick(nullptr);
    // The answer is the listed dataset name, a dot and the field name in double quotes.
    EXPECT_EQ(Pick(pick, 1, 0), "Query1.\"NOME\"");
    EXPECT_EQ(rpLastFieldsDataSet, "Query1");

    TrpFieldsForm next(nullptr);
    next.FormActivate(&next);
    EXPECT_EQ(next.ValCombo->GetItemIndex(), 1) << "the dataset chosen last";
    TrpFieldsForm extra(nullptr);
    EXPECT_EQ(Pick(extra, 0, 0), "Extra.Cursos.\"SIGLA\"");
    // This module belongs to Application and not to the fixture's module, so TearDown would leave
    // it, and its dataset would turn up in later lists.
    delete other;
}

TEST_F(RpPickListTest, NoDatasetsGiveAnEmptyListAndNoAnswer)
{
    TrpFieldsForm form(nullptr);
    form.FormActivate(&form);
    EXPECT_EQ(form.ValCombo->GetItems()->GetCount(), 0);
    EXPECT_EQ(form.ValList->GetItems()->GetCount(), 0);
    form.SetModalResult(mrOk);
    form.FormDeactivate(&form);
    EXPECT_EQ(form.SelectedValue, "");
    EXPECT_EQ(rpLastFieldsDataSet, "");
}

TEST_F(RpPickListTest, EnterOrAClickInTheListEndsTheDialog)
{
    TrpVarForm form(nullptr);
    form.FormActivate(&form);
    uint16_t key = VK_RETURN;
    form.ValList->OnKeyDown(form.ValList, key, {});
    EXPECT_EQ(form.GetModalResult(), mrOk);
    // Back to mrNone, so that the next check passes only if the next handler sets a result itself.
    form.SetModalResult(mrNone);
    key = VK_ESCAPE;
    form.ValList->OnKeyDown(form.ValList, key, {});
    EXPECT_EQ(form.GetModalResult(), mrCancel);
    form.SetModalResult(mrNone);
    form.ValList->OnMouseUp(form.ValList, TMouseButton::mbLeft, {}, 1, 1);
    EXPECT_EQ(form.GetModalResult(), mrOk);
}

}  // namespace
