/*
 * Holds the dialogs for a report's variables and for a memo's highlight. rpEditVariables saves the
 * values and the variable list, then runs TrpEvForm, which changes the report as the user clicks;
 * Cancel restores the saved state. In that form a choice on the left passes through VarComboChange
 * and VarListClick to show the variable's value on the right, and an item clicked on the right
 * passes through StoreValue into the report. The highlight dialog works on copies, which HlB1Click
 * writes to the memo after OK.
 */
#include "report/designer/RP_EvEd.h"

#include <memory>

#include "gui/DialogSeam.h"
#include "gui/Dialogs.h"
#include "report/RP_DSet.h"
#include "report/RP_Funcs.h"
#include "report/RP_Intrp.h"
#include "report/RP_Lookup.h"
#include "report/RP_Memo.h"
#include "report/RP_Report.h"
#include "report/RP_Stream.h"
#include "report/RP_Vars.h"
#include "report/designer/RP_DCtrl.h"
#include "report/designer/RP_Desgn.h"
#include "report/designer/RP_Glyphs.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

namespace {

// The order is the OtherKind number: Page# is 0, Expression 1, TotalPages 8. In ValList each
// stands one place further down, after [None], so a change here must agree with the tests for item
// 2, for OtherKind 1 and for the count 9.
const char* const kSystemNames[9] = {"Page#", "Expression", "Date", "Time", "Line#", "Line through#",
                                     "Column#", "Current line#", "TotalPages"};
const char* const kNoneItem = "[None]";
const char* const kOther = "Other";
const char* const kReportVars = "Report variables";

// The variables clipboard: a value table followed by the variables text.
TMemoryStream& VariablesClipboard()
{
    // Lives until the program ends, so variables copied from one report can be pasted into
    // another.
    static TMemoryStream clipboard;
    return clipboard;
}

}  // namespace

TrpVaredForm::TrpVaredForm(TComponent* owner) : TForm(owner)
{
    SetName("rpVaredForm");
    SetCaption("Variables list");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientWidth(300);
    SetClientHeight(300);
    rpPut<TLabel>(this, this, "&Categories and variables", 8, 4, 200, 14);
    Memo1 = rpPut<TMemo>(this, this, "", 8, 20, 284, 240);
    rpOkCancel(this, Button1, Button2, 136, 268);
}

TrpEvForm::TrpEvForm(TComponent* owner, TrpReport* report) : TForm(owner), FReport(report)
{
    SetName("rpEvForm");
    SetCaption("Variables editor");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientWidth(420);
    SetClientHeight(330);
    rpPut<TLabel>(this, this, "&Variable", 8, 4, 150, 14);
    VarCombo = rpPut<TComboBox>(this, this, "", 8, 20, 196, 21);
    VarCombo->SetStyle(TComboBoxStyle::csDropDownList);
    VarList = rpPut<TListBox>(this, this, "", 8, 46, 196, 200);
    rpPut<TLabel>(this, this, "Va&lue", 216, 4, 150, 14);
    ValCombo = rpPut<TComboBox>(this, this, "", 216, 20, 196, 21);
    ValCombo->SetStyle(TComboBoxStyle::csDropDownList);
    ValList = rpPut<TListBox>(this, this, "", 216, 46, 196, 160);
    rpPut<TLabel>(this, this, "&Expression", 216, 212, 150, 14);
    Edit1 = rpPut<TEdit>(this, this, "", 216, 228, 196, 21);
    SB1 = rpPut<TButton>(this, this, "C", 8, 256, 24, 24);
    SB1->SetHint("Copy variables");
    SB2 = rpPut<TButton>(this, this, "P", 34, 256, 24, 24);
    SB2->SetHint("Paste variables");
    Button3 = rpPut<TButton>(this, this, "Va&riables...", 8, 296, 100, 25);
    rpOkCancel(this, Button1, Button2, 256, 296);
    VarCombo->OnChange = [this](TObject*) { VarComboChange(); };
    VarList->OnClick = [this](TObject*) { VarListClick(); };
    // Picking a category changes the list on offer; the variable keeps its value until an item is
    // clicked.
    ValCombo->OnChange = [this](TObject*) {
        ValComboChange();
        UpdateEdit();
    };
    ValList->OnClick = [this](TObject*) {
        UpdateEdit();
        StoreValue();
    };
    Edit1->OnExit = [this](TObject*) { StoreValue(); };
    SB1->OnClick = [this](TObject*) { CopyVariables(); };
    SB2->OnClick = [this](TObject*) { PasteVariables(); };
    Button3->OnClick = [this](TObject*) { EditVariablesList(); };

    ValCombo->Clear();
    auto names = std::make_unique<TStringList>();
    rpGetDataSetNames(FReport->GetOwner(), names.get());
    // Sorted apart from the combo, so the two fixed entries stay at the end.
    names->Sort();
    ValCombo->GetItems()->AddStrings(names.get());
    ValCombo->GetItems()->Add(kOther);
    ValCombo->GetItems()->Add(kReportVars);
    ValCombo->SetItemIndex(0);
    ValComboChange();
    FillCategories();
    SB2->SetEnabled(VariablesClipboard().GetSize() > 0);
}

bool TrpEvForm::OtherChosen() const
{
    // The entry is known by its text, as its index depends on the number of data sets.
    const int i = ValCombo->GetItemIndex();
    return i >= 0 && ValCombo->GetItems()->Get(i) == kOther;
}

bool TrpEvForm::ReportVarsChosen() const
{
    const int i = ValCombo->GetItemIndex();
    return i >= 0 && ValCombo->GetItems()->Get(i) == kReportVars;
}

void TrpEvForm::FillCategories()
{
    VarCombo->Clear();
    FReport->GetCategoryList(VarCombo->GetItems());
    if (VarCombo->GetItems()->GetCount() > 0) VarCombo->SetItemIndex(0);
    VarComboChange();
}

void TrpEvForm::VarComboChange()
{
    VarList->Clear();
    const int i = VarCombo->GetItemIndex();
    if (i >= 0) FReport->GetVarList(i, VarList->GetItems());
    if (VarList->GetItems()->GetCount() > 0) {
        VarList->SetItemIndex(0);
        // Setting the index from code raises no OnClick, so the value is shown by a direct call.
        VarListClick();
    }
    UpdateEdit();
}

void TrpEvForm::ValComboChange()
{
    ValList->Clear();
    // [None] goes first in every category, which makes item 0 mean "not assigned" in StoreValue
    // and VarListClick.
    ValList->GetItems()->Add(kNoneItem);
    const int i = ValCombo->GetItemIndex();
    if (i < 0) return;
    if (ReportVarsChosen()) {
        if (rpVariables)
            for (int k = 0; k < rpVariables->GetCount(); ++k) ValList->GetItems()->Add(rpVariables->GetName(k));
    } else if (OtherChosen()) {
        for (const char* name : kSystemNames) ValList->GetItems()->Add(name);
    } else {
        try {
            auto* dataSet = dynamic_cast<TDataSet*>(rpFindComponentByPath(FReport->GetOwner(), ValCombo->GetItems()->Get(i)));
            if (dataSet) rpGetDataSetFieldNames(dataSet, ValList->GetItems());
        } catch (const Exception&) {
            // A data set that fails to give its fields may have added some already; the list goes
            // back to [None] alone.
            ValList->Clear();
            ValList->GetItems()->Add(kNoneItem);
        }
    }
}

// The result points into the report's own values, so writing through it changes the report at
// once. It is null when no variable is selected.
TrpValue* TrpEvForm::ChosenValue() const
{
    const int i = VarList->GetItemIndex();
    if (i < 0) return nullptr;
    return FReport->Values->FindVariable(VarList->GetItems()->Get(i));
}

void TrpEvForm::VarListClick()
{
    TrpValue* v = ChosenValue();
    if (!v) return;
    // ValList must hold the right category before an item is looked up in it; it is refilled just
    // when the category differs.
    auto chooseCategory = [this](const std::string& name) {
        const int i = ValCombo->GetItems()->IndexOf(name);
        if (i >= 0 && i != ValCombo->GetItemIndex()) {
            ValCombo->SetItemIndex(i);
            ValComboChange();
        }
    };
    int item = 0;
    switch (v->Kind) {
        case vtDBField: {
            std::string name = v->DataSetName;
            const std::string owner = FReport->GetOwner() ? FReport->GetOwner()->GetName() + "." : std::string();
            // With an owner named Form1, "Form1.Table1" is looked up as "Table1", the prefix being
            // compared without regard to case. Without an owner the name is used whole.
            if (!owner.empty() && SameText(name.substr(0, owner.size()), owner)) name = name.substr(owner.size());
            chooseCategory(name);
            // IndexOf gives -1 for a field that is gone, which max turns into 0, [None].
            item = std::max(0, ValList->GetItems()->IndexOf(v->FieldName));
            break;
        }
        case vtOther:
            chooseCategory(kOther);
            // Kinds 0 to 8 become items 1 to 9; any other number falls back to [None].
            item = v->OtherKind >= 0 && v->OtherKind < 9 ? v->OtherKind + 1 : 0;
            Edit1->SetText(v->OtherKind == 1 ? v->FieldName : std::string());
            break;
        case vtFRVar:
            chooseCategory(kReportVars);
            item = std::max(0, ValList->GetItems()->IndexOf(v->FieldName));
            break;
        default:
            item = 0;
            break;
    }
    // UpdateEdit reads the selected item, so the selection is set first.
    ValList->SetItemIndex(item);
    UpdateEdit();
}

void TrpEvForm::UpdateEdit()
{
    // Item 2 is Expression, after [None] and Page#. Any other choice empties the edit, so no old
    // expression stays in view beside it.
    const bool expression = OtherChosen() && ValList->GetItemIndex() == 2;
    Edit1->SetEnabled(expression);
    Edit1->SetColor(expression ? clWindow : clBtnFace);
    if (!expression) Edit1->SetText("");
}

namespace {

// A variable's name and its expression are stored in at most
// rpMaxShortString bytes: a longer one is refused where it is typed, as the
// report holding it could be neither saved nor its variables edited again.
void CheckStoredText(const char* what, const std::string& text)
{
    // Counts bytes, not characters: 255 pass and 256 throw. The message quotes at most 40 bytes of
    // the text.
    if (text.size() > rpMaxShortString)
        throw EConvertError(std::string(what) + " too long (" + std::to_string(text.size()) +
                            " bytes, at most 255): " + text.substr(0, 40));
}

}  // namespace

void TrpEvForm::StoreValue()
{
    TrpValue* v = ChosenValue();
    const int item = ValList->GetItemIndex();
    if (!v || item < 0) return;
    // Checked before the value is cleared, so a refused expression leaves the old value whole.
    if (OtherChosen() && item == 2) CheckStoredText("Expression", Edit1->GetText());
    const std::string chosen = ValList->GetItems()->Get(item);
    // All three are reset first, so nothing from the former kind remains beside the new one.
    v->DataSetName.clear();
    v->FieldName.clear();
    v->OtherKind = 0;
    if (item == 0) {
        v->Kind = vtNotAssigned;
    } else if (OtherChosen()) {
        v->Kind = vtOther;
        v->OtherKind = item - 1;
        if (v->OtherKind == 1) v->FieldName = Edit1->GetText();
    } else if (ReportVarsChosen()) {
        v->Kind = vtFRVar;
        v->FieldName = chosen;
    } else {
        v->Kind = vtDBField;
        v->DataSetName = ValCombo->GetItems()->Get(ValCombo->GetItemIndex());
        v->FieldName = chosen;
    }
}

void TrpEvForm::EditVariablesList()
{
    std::unique_ptr<TrpVaredForm> form(new TrpVaredForm(nullptr));
    form->Memo1->GetLines()->Assign(FReport->Variables);
    if (form->ShowModal() != mrOk) return;
    TStrings* lines = form->Memo1->GetLines();
    // A line starting with a space is a variable, its name being what follows; other lines are
    // categories. The names are checked before Assign, so one that is too long leaves the report
    // unchanged.
    for (int i = 0; i < lines->GetCount(); ++i)
        if (const std::string& line = lines->Get(i); !line.empty() && line[0] == ' ')
            CheckStoredText("Variable name", line.substr(1));
    FReport->Variables->Assign(lines);
    // Values follow the variables: gone ones lose their entry, new ones get one.
    TrpValues* values = FReport->Values;
    // Runs backwards because Delete moves the later entries down by one.
    for (int i = values->GetCount() - 1; i >= 0; --i)
        if (FReport->FindVariable(values->GetName(i)) < 0) values->Items->Delete(i);
    for (int i = 0; i < FReport->Variables->GetCount(); ++i) {
        const std::string line = FReport->Variables->Get(i);
        if (line.empty() || line[0] != ' ') continue;
        const std::string name = line.substr(1);
        // A name still in the list keeps its value; a renamed variable counts as one gone and one
        // new, and starts without its old value.
        if (!values->FindVariable(name)) values->Items->Put(values->AddValue(), name);
    }
    FillCategories();
}

void TrpEvForm::CopyVariables()
{
    TMemoryStream& clip = VariablesClipboard();
    clip.Clear();
    // Values first, then the variable text; PasteVariables reads them back in that order.
    FReport->Values->WriteBinaryData(&clip);
    rpWriteMemo(&clip, FReport->Variables);
    SB2->SetEnabled(true);
}

void TrpEvForm::PasteVariables()
{
    TMemoryStream& clip = VariablesClipboard();
    if (clip.GetSize() == 0) return;
    // Writing leaves the position at the end; starting at 0 also lets the same copy be pasted
    // again.
    clip.SetPosition(0);
    FReport->Values->ReadBinaryData(&clip);
    rpReadMemo(&clip, FReport->Variables);
    FillCategories();
}

bool rpEditVariables(TrpReport* report)
{
    if (!report) return false;
    TMemoryStream backup;
    report->Values->WriteBinaryData(&backup);
    TStringList variables;
    variables.Assign(report->Variables);
    // EditVariablesList puts a new name at the index AddValue returned; a sorted string list
    // places its entries itself and refuses that.
    report->Values->Items->SetSorted(false);
    std::unique_ptr<TrpEvForm> form(new TrpEvForm(nullptr, report));
    if (form->ShowModal() == mrOk) {
        // Edit1 stores its text on losing the focus; this call also takes an expression whose edit
        // still has it.
        form->StoreValue();
        return true;
    }
    backup.SetPosition(0);
    report->Values->ReadBinaryData(&backup);
    report->Variables->Assign(&variables);
    return false;
}

// ---------------------------------------------------------------------------
// Highlight

TrpHilightForm::TrpHilightForm(TComponent* owner) : TForm(owner)
{
    SetName("rpHilightForm");
    SetCaption("Highlight attributes");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientWidth(300);
    SetClientHeight(220);
    auto* condition = rpPut<TGroupBox>(this, this, "&Condition", 4, 4, 292, 48);
    Edit1 = rpPut<TEdit>(this, condition, "", 8, 18, 276, 21);
    auto* font = rpPut<TGroupBox>(this, this, "Font", 4, 56, 140, 110);
    SpeedButton1 = rpPut<TBitBtn>(this, font, "C&olor...", 8, 18, 90, 22);
    CB1 = rpPut<TCheckBox>(this, font, "&Bold", 8, 44, 120, 17);
    CB2 = rpPut<TCheckBox>(this, font, "&Italic", 8, 64, 120, 17);
    CB3 = rpPut<TCheckBox>(this, font, "&Underline", 8, 84, 120, 17);
    auto* background = rpPut<TGroupBox>(this, this, "Background", 152, 56, 144, 110);
    SpeedButton2 = rpPut<TBitBtn>(this, background, "Co&lor...", 8, 18, 90, 22);
    RB1 = rpPut<TRadioButton>(this, background, "&Transparent", 8, 44, 120, 17);
    RB2 = rpPut<TRadioButton>(this, background, "Ot&her", 8, 64, 120, 17);
    RB1->OnClick = [this](TObject*) {
        // clNone stands for a transparent background, so there is no colour to pick and the button
        // is disabled.
        FillColor = static_cast<int32_t>(clNone);
        SpeedButton2->SetEnabled(false);
    };
    RB2->OnClick = [this](TObject*) { SpeedButton2->SetEnabled(true); };
    // The colour dialog starts from the current colour; a confirmed colour
    // is taken and shown in the button's glyph.
    auto askColor = [this](int32_t& color) {
        ColorDialog1->Color = static_cast<TColor>(color) == clNone ? clWhite : static_cast<TColor>(color);
        if (!ColorDialog1->Execute()) return;
        color = static_cast<int32_t>(ColorDialog1->Color);
        ShowColors();
    };
    SpeedButton1->OnClick = [this, askColor](TObject*) { askColor(FontColor); };
    SpeedButton2->OnClick = [this, askColor](TObject*) { askColor(FillColor); };
    ColorDialog1 = new TColorDialog(this);
    // Drawn when the form is shown, as HlB1Click sets the colours after the constructor has run.
    OnShow = [this](TObject*) { ShowColors(); };
    rpOkCancel(this, Button1, Button2, 140, 186);
    rpRefuseUnstorableText(this, "Condition", Edit1);
}

void TrpHilightForm::ShowColors()
{
    SpeedButton1->SetGlyph(rpColorButtonGlyph("ClB2", static_cast<TColor>(FontColor)).get());
    SpeedButton2->SetGlyph(rpColorButtonGlyph("ClB1", static_cast<TColor>(FillColor)).get());
}

void TrpDesignerForm::HlB1Click(TObject*)
{
    if (!Page || SelNum == 0) return;
    // Of several selected objects the one rpTopSelected gives is edited, and it must be a
    // TrpMemoView.
    auto* memo = dynamic_cast<TrpMemoView*>(Page->Objects[rpTopSelected()]);
    if (!memo) return;
    std::unique_ptr<TrpHilightForm> form(new TrpHilightForm(nullptr));
    form->FontColor = static_cast<int32_t>(memo->HighlightFontColor);
    form->FillColor = static_cast<int32_t>(memo->HighlightFillColor);
    // Style bits: 1 italic, 2 bold, 4 underline; bold and underlined text has 6.
    form->CB1->SetChecked(memo->HighlightStyle & 2);
    form->CB2->SetChecked(memo->HighlightStyle & 1);
    form->CB3->SetChecked(memo->HighlightStyle & 4);
    form->Edit1->SetText(memo->HighlightCondition);
    (memo->HighlightFillColor == clNone ? form->RB1 : form->RB2)->SetChecked(true);
    form->SpeedButton2->SetEnabled(memo->HighlightFillColor != clNone);
    if (form->ShowModal() != mrOk) return;
    // Recorded after OK and before the first write, so a cancelled dialog adds no undo step.
    AddUndoAction(acEdit);
    memo->HighlightCondition = form->Edit1->GetText();
    memo->HighlightFontColor = static_cast<TColor>(form->FontColor);
    memo->HighlightFillColor = form->RB1->GetChecked() ? clNone : static_cast<TColor>(form->FillColor);
    memo->HighlightStyle = static_cast<uint16_t>((form->CB1->GetChecked() ? 2 : 0) | (form->CB2->GetChecked() ? 1 : 0) |
                                                 (form->CB3->GetChecked() ? 4 : 0));
}

void TrpDesignerForm::N42Click(TObject*)
{
    if (rpEditVariables(rpCurReport)) {
        // Set after OK even if nothing differs, as rpEditVariables reports how the dialog closed,
        // not what changed.
        Modified = true;
        FileModified = true;
    }
}
