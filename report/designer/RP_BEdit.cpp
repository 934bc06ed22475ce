/*
 * Three modal dialogs that edit a band's FormatStr: a single data source, a group condition, or
 * one source for each of several bands. Each Edit loads its controls from that text, runs the
 * dialog, and on OK calls the designer's BeforeChange before writing the text back; on cancel the
 * band stays untouched. A source is either a name from the list or a record count, recognised by a
 * first character of 1 to 9. Both source dialogs test for list index 1 to detect the virtual
 * dataset, so they depend on the order rpFillDataSources sets up.
 */
#include "report/designer/RP_DCtrl.h"
#include "report/designer/RP_BEdit.h"

#include <memory>

#include "report/RP_DSet.h"
#include "report/RP_Page.h"
#include "report/RP_Report.h"
#include "report/designer/RP_DCtrl.h"
#include "report/designer/RP_DbFld.h"

namespace {
const char* const kNone = "[None]";
const char* const kVirtual = "Virtual Dataset";
}

void rpFillDataSources(TStrings* list)
{
    auto names = std::make_unique<TStringList>();
    rpGetComponentsOfClass(rpCurReport ? rpCurReport->GetOwner() : nullptr,
                           [](TComponent* c) { return dynamic_cast<TrpDataset*>(c) != nullptr; }, names.get());
    // Only the dataset names are sorted. The two fixed entries are added afterwards, which keeps
    // them at indexes 0 and 1 whatever the datasets are called.
    names->Sort();
    list->Clear();
    list->Add(kNone);
    list->Add(kVirtual);
    list->AddStrings(names.get());
}

TrpBandEditorForm::TrpBandEditorForm(TComponent* owner) : TForm(owner)
{
    SetName("rpBandEditorForm");
    SetCaption("Band data source");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientWidth(260);
    SetClientHeight(130);
    auto* group = new TGroupBox(this);
    group->SetParent(this);
    group->SetCaption("&Data source");
    group->SetBounds(4, 4, 252, 84);
    CB1 = new TComboBox(this);
    CB1->SetParent(group);
    CB1->SetStyle(TComboBoxStyle::csDropDownList);
    CB1->SetBounds(8, 18, 236, 21);
    CB1->OnChange = [this](TObject*) { UpdateEnabling(); };
    Label1 = new TLabel(this);
    Label1->SetParent(group);
    Label1->SetCaption("&Record count");
    Label1->SetBounds(8, 52, 100, 14);
    Edit1 = new TEdit(this);
    Edit1->SetParent(group);
    Edit1->SetBounds(120, 48, 60, 21);
    rpOkCancel(this, Button1, Button2, 100, 98);
    rpFillDataSources(CB1->GetItems());
}

void TrpBandEditorForm::ShowDataSource(const std::string& source)
{
    // The first character alone decides: "25" selects index 1 and fills the edit, while "0" is
    // looked up as a name and, when not found, falls back to index 0.
    if (!source.empty() && source[0] >= '1' && source[0] <= '9') {
        Edit1->SetText(source);
        CB1->SetItemIndex(1);
    } else {
        const int i = CB1->GetItems()->IndexOf(source);
        CB1->SetItemIndex(i >= 0 ? i : 0);
    }
    UpdateEnabling();
}

std::string TrpBandEditorForm::ChosenDataSource()
{
    const int i = CB1->GetItemIndex();
    // Index 1 stands for the typed count, so the caption "Virtual Dataset" itself is not returned.
    if (i == 1) return Edit1->GetText();
    return i >= 0 ? CB1->GetItems()->Get(i) : std::string(kNone);
}

void TrpBandEditorForm::UpdateEnabling()
{
    const bool virtualSource = CB1->GetItemIndex() == 1;
    Label1->SetEnabled(virtualSource);
    Edit1->SetEnabled(virtualSource);
}

bool TrpBandEditorForm::Edit(TrpView* band)
{
    ShowDataSource(band->FormatStr);
    if (ShowModal() != mrOk) return false;
    // BeforeChange has to run while the band still holds its old text, and only after OK.
    if (rpDesigner) rpDesigner->BeforeChange();
    band->FormatStr = ChosenDataSource();
    return true;
}

TrpGroupEditorForm::TrpGroupEditorForm(TComponent* owner) : TForm(owner)
{
    SetName("rpGroupEditorForm");
    SetCaption("Group");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientWidth(300);
    SetClientHeight(100);
    auto* group = new TGroupBox(this);
    group->SetParent(this);
    group->SetCaption("&Condition");
    group->SetBounds(4, 4, 292, 50);
    Edit1 = new TEdit(this);
    Edit1->SetParent(group);
    Edit1->SetBounds(8, 18, 244, 21);
    SpeedButton1 = new TButton(this);
    SpeedButton1->SetParent(group);
    SpeedButton1->SetCaption("...");
    SpeedButton1->SetHint("Insert DB field");
    SpeedButton1->SetBounds(256, 18, 28, 21);
    SpeedButton1->OnClick = [this](TObject*) {
        std::string name;
        // Without a PickField hook the button does nothing. A picked field replaces the whole text
        // of the edit.
        if (rpPickLists.PickField && rpPickLists.PickField(name)) Edit1->SetText(name);
    };
    rpOkCancel(this, Button1, Button2, 140, 66);
    rpRefuseUnstorableText(this, "Condition", Edit1);
}

bool TrpGroupEditorForm::Edit(TrpView* band)
{
    Edit1->SetText(band->FormatStr);
    if (ShowModal() != mrOk) return false;
    if (rpDesigner) rpDesigner->BeforeChange();
    band->FormatStr = Edit1->GetText();
    return true;
}

// ---------------------------------------------------------------------------
// Cross data bands

TrpVBandEditorForm::TrpVBandEditorForm(TComponent* owner) : TForm(owner)
{
    SetName("rpVBandEditorForm");
    SetCaption("Band data sources");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientWidth(420);
    SetClientHeight(200);
    auto* bands = rpPut<TGroupBox>(this, this, "Bands", 4, 4, 200, 156);
    LB1 = rpPut<TListBox>(this, bands, "", 8, 18, 184, 130);
    auto* source = rpPut<TGroupBox>(this, this, "Data source", 212, 4, 204, 84);
    CB1 = rpPut<TComboBox>(this, source, "", 8, 18, 188, 21);
    CB1->SetStyle(TComboBoxStyle::csDropDownList);
    Label1 = rpPut<TLabel>(this, source, "&Record count", 8, 52, 90, 14);
    Edit1 = rpPut<TEdit>(this, source, "", 110, 48, 60, 21);
    rpOkCancel(this, Button1, Button2, 260, 168);
    rpFillDataSources(CB1->GetItems());
    LB1->OnClick = [this](TObject*) { ShowBand(LB1->GetItemIndex()); };
    CB1->OnChange = [this](TObject*) { UpdateEnabling(); };
    // Leaving either control saves both into the shown band's entry. FShown is -1 until the first
    // ShowBand, so an earlier exit stores nothing.
    CB1->OnExit = [this](TObject*) { StoreShown(); };
    Edit1->OnExit = [this](TObject*) { StoreShown(); };
}

void TrpVBandEditorForm::UpdateEnabling()
{
    const bool virtualSource = CB1->GetItemIndex() == 1;
    Label1->SetEnabled(virtualSource);
    Edit1->SetEnabled(virtualSource);
}

void TrpVBandEditorForm::ShowBand(int index)
{
    if (index < 0 || index >= static_cast<int>(Sources.size())) return;
    // The controls still hold the previous band's values, so they are stored before FShown moves;
    // the other way round they would land in the newly selected band.
    StoreShown();
    FShown = index;
    const std::string& source = Sources[index].second;
    // Drops the previous band's count, which would otherwise reappear when the virtual dataset is
    // chosen for this one.
    Edit1->SetText("");
    if (!source.empty() && source[0] >= '1' && source[0] <= '9') {
        Edit1->SetText(source);
        CB1->SetItemIndex(1);
    } else {
        const int i = CB1->GetItems()->IndexOf(source);
        CB1->SetItemIndex(i >= 0 ? i : 0);
    }
    UpdateEnabling();
}

void TrpVBandEditorForm::StoreShown()
{
    if (FShown < 0) return;
    const int i = CB1->GetItemIndex();
    // The entry follows the controls, not the text it was read from: a source of "0" is displayed
    // at index 0 and comes back as "[None]".
    Sources[FShown].second = i == 1 ? Edit1->GetText() : i >= 0 ? CB1->GetItems()->Get(i) : std::string("[None]");
}

// Fills Sources and LB1 in step, so one index addresses the same band in both. Neither is cleared
// first, so each call needs a fresh form.
bool TrpVBandEditorForm::Edit(TrpView* band)
{
    TrpPage* page = rpDesigner ? rpDesigner->Page : nullptr;
    if (!page) return false;
    const std::string text = band->FormatStr;
    const std::string upper = AnsiUpperCase(text);
    for (TrpView* v : page->Objects) {
        auto* b = dynamic_cast<TrpBandView*>(v);
        if (!b) continue;
        const int t = b->GetBandType();
        if (t <= 3 || t == 13 || (t >= 18 && t <= 20)) continue;
        LB1->GetItems()->Add(b->Name + ": " + rpBandNames[t]);
        std::string source = "0";
        // The search ignores case, but the value is cut from the original text. In
        // "Band1=25;Band2=0;" Band2 is found at 9, its value starts at 9 + 5 + 1 = 15 and ends
        // before the ';' at 16, giving "0".
        const std::size_t at = upper.find(AnsiUpperCase(b->Name) + "=");
        if (at != std::string::npos) {
            const std::size_t from = at + b->Name.size() + 1;
            const std::size_t end = text.find(';', from);
            source = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        } else if (text.find(';') == std::string::npos) {
            // Text without a ';' is a single source shared by the bands. With entries present but
            // none for this band, "0" stands.
            source = text;
        }
        Sources.emplace_back(b->Name, source);
    }
    if (Sources.empty()) return false;
    LB1->SetItemIndex(0);
    ShowBand(0);
    if (ShowModal() != mrOk) return false;
    // Picks up the band still on display, whichever control has the focus.
    StoreShown();
    if (rpDesigner) rpDesigner->BeforeChange();
    std::string result;
    // Rebuilt from the listed bands alone, so entries for other names disappear.
    for (const auto& [name, source] : Sources) result += name + "=" + source + ";";
    band->FormatStr = result;
    return true;
}
