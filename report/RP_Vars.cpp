/*
 * Runs two modal pick windows that share one layout: a combo box of groups above a list of names.
 * Activation fills the combo box, a change of group refills the list, and deactivation turns the
 * selected row into SelectedValue and notes the group in a global, so the next window opens on it.
 * The two pick functions at the end read SelectedValue once ShowModal has returned, so they rely
 * on the deactivate handler having run by then.
 */
#include "report/RP_Vars.h"

#include <memory>

#include "db/DB.h"
#include "report/RP_Class.h"
#include "report/RP_Ctrls.h"
#include "report/RP_DSet.h"
#include "report/RP_Funcs.h"
#include "report/RP_Intrp.h"
#include "report/RP_Lookup.h"
#include "report/RP_Report.h"

std::string rpLastVarCategory;
std::string rpLastFieldsDataSet;

namespace {

const char* const rpOtherCategory = "Other";
const char* const rpScriptCategory = "Report variables";

// Enter or a mouse button in the list ends the dialog with OK, Escape with
// Cancel.
void WireListKeys(TForm* form, TListBox* list)
{
    list->OnKeyDown = [form](TObject*, uint16_t& key, TShiftState) {
        if (key == VK_RETURN) form->SetModalResult(mrOk);
        if (key == VK_ESCAPE) form->SetModalResult(mrCancel);
    };
    list->OnMouseUp = [form](TObject*, TMouseButton, TShiftState, int, int) { form->SetModalResult(mrOk); };
}

void BuildPickWindow(TForm* form, const char* name, const std::string& caption, const std::string& label,
                     TLabel*& labelControl, TComboBox*& combo, TListBox*& list)
{
    form->SetName(name);
    form->SetBorderStyle(TFormBorderStyle::bsDialog);
    form->SetPosition(TPosition::poScreenCenter);
    form->SetClientWidth(217);
    form->SetClientHeight(317);
    form->SetCaption(caption);
    labelControl = rpNewControl<TLabel>(form, form, "Label1", 8, 6, 200, 16);
    labelControl->SetCaption(label);
    combo = rpNewControl<TComboBox>(form, form, "ValCombo", 8, 24, 201, 21);
    combo->SetStyle(TComboBoxStyle::csDropDownList);
    list = rpNewControl<TListBox>(form, form, "ValList", 8, 52, 201, 257);
    WireListKeys(form, list);
}

}  // namespace

// ---------------------------------------------------------------------------
// TrpVarForm

TrpVarForm::TrpVarForm(TComponent* owner) : TForm(owner)
{
    BuildPickWindow(this, "rpVarForm", "Variables", "&Category:", Label1, ValCombo, ValList);
    OnActivate = [this](TObject* s) { FormActivate(s); };
    OnDeactivate = [this](TObject* s) { FormDeactivate(s); };
    ValCombo->OnChange = [this](TObject* s) { ValComboClick(s); };
}

void TrpVarForm::FormActivate(TObject*)
{
    TStrings* items = ValCombo->GetItems();
    items->Clear();
    if (rpCurReport) rpCurReport->GetCategoryList(items);
    // These two fixed groups must stay last and in this order: ValComboClick and FormDeactivate
    // recognise them by their distance from the end of the combo box.
    items->Add(rpOtherCategory);
    items->Add(rpScriptCategory);
    const int last = items->IndexOf(rpLastVarCategory);
    // A remembered category that this report lacks gives -1, and the first entry is chosen
    // instead. There is one even without a report, thanks to the two fixed groups.
    ValCombo->SetItemIndex(last >= 0 ? last : 0);
    ValComboClick(ValCombo);
}

void TrpVarForm::ValComboClick(TObject*)
{
    TStrings* list = ValList->GetItems();
    list->Clear();
    const int index = ValCombo->GetItemIndex();
    if (index < 0) return;
    const std::string category = ValCombo->GetItems()->Get(index);
    // With three report categories the combo box holds five entries: 0 to 2 are the report's own,
    // 3 is the system group and 4 the script group.
    const int reportCategories = ValCombo->GetItems()->GetCount() - 2;
    if (index == reportCategories + 1) {
        if (rpVariables)
            for (int i = 0; i < rpVariables->GetCount(); ++i) list->Add(rpVariables->GetName(i));
    } else if (index == reportCategories) {
        // Name 1 is left out of the list, so from the second row on a row number is one less than
        // its name index. FormDeactivate reverses this shift.
        for (int i = 0; i < 9; ++i)
            if (i != 1) list->Add(rpSysVarDisplayNames[i]);
    } else if (rpCurReport) {
        rpCurReport->GetVarList(index, list);
    }
}

void TrpVarForm::FormDeactivate(TObject*)
{
    const int category = ValCombo->GetItemIndex();
    const int reportCategories = ValCombo->GetItems()->GetCount() - 2;
    if (GetModalResult() == mrOk) {
        const int item = ValList->GetItemIndex();
        // Row 0 is name 0, row 1 is name 2 and row 7 is name 8, which skips the name the list
        // leaves out.
        if (category == reportCategories)
            SelectedValue = rpSysVarNames[item >= 1 ? item + 1 : 0];
        else
            SelectedValue = item >= 0 ? ValList->GetItems()->Get(item) : std::string();
    }
    // The category is remembered after a cancel too, while SelectedValue changes only on OK.
    if (category >= 0) rpLastVarCategory = ValCombo->GetItems()->Get(category);
}

// ---------------------------------------------------------------------------
// TrpFieldsForm

void rpGetDataSetNames(TComponent* reportOwner, TStrings* list)
{
    auto addFrom = [&](TComponent* holder) {
        for (int i = 0; i < holder->GetComponentCount(); ++i) {
            TComponent* c = holder->GetComponent(i);
            if (!dynamic_cast<TDataSet*>(c) || c->GetName().empty()) continue;
            list->Add(holder == reportOwner ? c->GetName() : holder->GetName() + "." + c->GetName());
        }
    };
    auto sorted = std::make_unique<TStringList>();
    TStrings* target = list;
    // The lambda captured list by reference, so from here on it fills the scratch list. Only the
    // names found by this call are sorted; what the caller's list already held keeps its place in
    // front of them.
    list = sorted.get();
    if (Application)
        for (int i = 0; i < Application->GetComponentCount(); ++i) {
            TComponent* c = Application->GetComponent(i);
            if (dynamic_cast<TCustomForm*>(c) || dynamic_cast<TDataModule*>(c)) addFrom(c);
        }
    // An owner that itself belongs to Application counts as covered by the loop above; adding it
    // again would list its datasets twice.
    if (reportOwner && (!Application || reportOwner->GetOwner() != Application)) addFrom(reportOwner);
    sorted->Sort();
    target->AddStrings(sorted.get());
}

TrpFieldsForm::TrpFieldsForm(TComponent* owner) : TForm(owner)
{
    BuildPickWindow(this, "rpFieldsForm", "Insert DB field", "&Available DB's", Label1, ValCombo, ValList);
    KeyPreview = true;
    OnActivate = [this](TObject* s) { FormActivate(s); };
    OnDeactivate = [this](TObject* s) { FormDeactivate(s); };
    ValCombo->OnChange = [this](TObject* s) { ValComboClick(s); };
}

void TrpFieldsForm::FormActivate(TObject*)
{
    TStrings* items = ValCombo->GetItems();
    items->Clear();
    rpGetDataSetNames(rpCurReport ? rpCurReport->GetOwner() : nullptr, items);
    const int last = items->IndexOf(rpLastFieldsDataSet);
    // Without datasets the index is -1, and ValComboClick then leaves the field list empty.
    ValCombo->SetItemIndex(last >= 0 ? last : (items->GetCount() > 0 ? 0 : -1));
    ValComboClick(ValCombo);
}

void TrpFieldsForm::ValComboClick(TObject*)
{
    ValList->GetItems()->Clear();
    const int index = ValCombo->GetItemIndex();
    if (index < 0) return;
    try {
        TComponent* owner = rpCurReport ? rpCurReport->GetOwner() : nullptr;
        // The combo box holds names, not pointers, so each is looked up again. A name that no
        // longer leads to a dataset yields null and an empty list.
        auto* dataSet = dynamic_cast<TDataSet*>(rpFindComponentByPath(owner, ValCombo->GetItems()->Get(index)));
        if (dataSet) rpGetDataSetFieldNames(dataSet, ValList->GetItems());
    } catch (const std::exception&) {
        // A dataset that cannot list its fields leaves the list as far as it got.
    }
}

void TrpFieldsForm::FormDeactivate(TObject*)
{
    const int index = ValCombo->GetItemIndex();
    if (index < 0) return;
    const std::string dataSet = ValCombo->GetItems()->Get(index);
    rpLastFieldsDataSet = dataSet;
    const int field = ValList->GetItemIndex();
    // Dataset Form1.Query1 with field Name gives Form1.Query1."Name". The modal result is not
    // consulted here; rpPickField drops the value unless the window closed with OK.
    if (field >= 0) SelectedValue = dataSet + ".\"" + ValList->GetItems()->Get(field) + "\"";
}

// ---------------------------------------------------------------------------

bool rpPickVariable(std::string& name)
{
    auto form = std::make_unique<TrpVarForm>(nullptr);
    const bool ok = form->ShowModal() == mrOk;
    // After a cancel the caller's string keeps its old content.
    if (ok) name = form->SelectedValue;
    return ok;
}

bool rpPickField(std::string& name)
{
    auto form = std::make_unique<TrpFieldsForm>(nullptr);
    const bool ok = form->ShowModal() == mrOk;
    if (ok) name = form->SelectedValue;
    return ok;
}
