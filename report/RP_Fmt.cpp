/*
 * Edits a 32-bit format word and a custom format text through two linked lists and a few edit
 * fields. Activation loads Format into the controls, and from then on each change handler writes
 * its own bit field straight back through SetField. Format therefore changes while the user works,
 * before OK or Cancel, so a caller has to check the modal result before taking it. The custom text
 * stays in Edit1 and never enters the word. Two flags keep values set by code from being taken for
 * the user's input.
 */
#include "report/RP_Fmt.h"

#include <algorithm>
#include <map>

#include "report/RP_Ctrls.h"
#include "rtl/SysUtils.h"

namespace {

// Names of the formats, by string number 55150 + 5 x category + index;
// numbers without an entry are not listed.
const std::map<int, std::string>& FormatEntries()
{
    // "Custom" has to stay at index 4 of its category, since rpFmtCustomIndex is compared with the
    // position in the list.
    static const std::map<int, std::string> entries = {
        {55150, "[None]"},
        {55155, "1234,5"}, {55156, "1234,50"}, {55157, "1 234,5"}, {55158, "1 234,50"}, {55159, "Custom"},
        {55160, "11.15.98"}, {55161, "11.15.1998"}, {55162, "15 nov 1998"}, {55163, "15 november 1998"},
        {55164, "Custom"},
        {55165, "02:43:35"}, {55166, "2:43:35"}, {55167, "02:43"}, {55168, "2:43"}, {55169, "Custom"},
        {55170, "0;1"}, {55171, "No;Yes"}, {55172, "_;x"}, {55173, "False;True"}, {55174, "Custom"},
    };
    return entries;
}

}  // namespace

// A name's position is the category number stored in the word; ShowPanel1 relies on 1 being
// "Number".
const std::vector<std::string>& rpFormatCategories()
{
    static const std::vector<std::string> names = {"Text", "Number", "Date", "Time", "Boolean"};
    return names;
}

std::vector<std::string> rpFormatNames(int category)
{
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i) {
        // Category 2 with i = 3 gives 55163, "15 november 1998". Missing numbers are skipped, so
        // they may only follow a category's last entry: a gap before it would shift later names
        // away from their stored index.
        const auto it = FormatEntries().find(55150 + 5 * category + i);
        if (it != FormatEntries().end()) names.push_back(it->second);
    }
    return names;
}

TrpFmtForm::TrpFmtForm(TComponent* owner) : TForm(owner)
{
    SetName("rpFmtForm");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(250);
    SetClientHeight(190);
    SetCaption("Variable formatting");

    GroupBox2 = rpNewControl<TGroupBox>(this, this, "GroupBox2", 8, 4, 234, 146);
    GroupBox2->SetCaption("Variable format");
    ComboBox1 = rpNewControl<TComboBox>(this, GroupBox2, "ComboBox1", 10, 20, 214, 21);
    ComboBox1->SetStyle(TComboBoxStyle::csDropDownList);
    ComboBox2 = rpNewControl<TComboBox>(this, GroupBox2, "ComboBox2", 10, 48, 214, 21);
    ComboBox2->SetStyle(TComboBoxStyle::csDropDownList);

    // Lies on the same rectangle as Panel2, so the two must not show together.
    Panel1 = rpNewControl<TPanel>(this, GroupBox2, "Panel1", 6, 76, 222, 62);
    Panel1->SetBevelOuter(TBevelCut::bvNone);
    Panel1->SetVisible(false);
    Label5 = rpNewControl<TLabel>(this, Panel1, "Label5", 4, 8, 120, 16);
    Label5->SetCaption("&Decimal digits");
    Edit3 = rpNewControl<TEdit>(this, Panel1, "Edit3", 150, 4, 68, 21);
    Label6 = rpNewControl<TLabel>(this, Panel1, "Label6", 4, 36, 120, 16);
    Label6->SetCaption("Fraction &symbol");
    SplEdit = rpNewControl<TEdit>(this, Panel1, "SplEdit", 150, 32, 68, 21);
    SplEdit->SetMaxLength(1);

    Panel2 = rpNewControl<TPanel>(this, GroupBox2, "Panel2", 6, 76, 222, 62);
    Panel2->SetBevelOuter(TBevelCut::bvNone);
    Label1 = rpNewControl<TLabel>(this, Panel2, "Label1", 4, 8, 120, 16);
    Label1->SetCaption("&Format");
    Edit1 = rpNewControl<TEdit>(this, Panel2, "Edit1", 4, 28, 214, 21);

    Button1 = rpNewControl<TButton>(this, this, "Button1", 86, 158, 75, 25);
    Button1->SetCaption("OK");
    Button1->SetDefault(true);
    Button1->ModalResult = mrOk;
    Button2 = rpNewControl<TButton>(this, this, "Button2", 167, 158, 75, 25);
    Button2->SetCaption("Cancel");
    Button2->Cancel = true;
    Button2->ModalResult = mrCancel;

    OnActivate = [this](TObject* s) { FormActivate(s); };
    rpRefuseUnstorableText(this, "Format", Edit1);
    // The category is stored first, because the refill ends in ShowPanel1, which reads it from
    // Format.
    ComboBox1->OnChange = [this](TObject* s) {
        ComboBox1Click(s);
        ComboBox1Change(s);
    };
    ComboBox2->OnChange = [this](TObject* s) { ComboBox2Click(s); };
    Edit3->OnChange = [this](TObject* s) { DesEditChange(s); };
    SplEdit->OnChange = [this](TObject* s) { SplEditChange(s); };
    SplEdit->OnEnter = [this](TObject* s) { SplEditEnter(s); };
}

// Replaces one field and keeps all other bits: with 0x0100022C, shift 16 and value 4 give
// 0x0104022C. The category is four bits wide, so bits 28 to 31 survive.
void TrpFmtForm::SetField(int shift, int value)
{
    const uint32_t width = shift == rpFmtCategoryShift ? 0x0Fu : 0xFFu;
    uint32_t word = static_cast<uint32_t>(Format);
    word = (word & ~(width << shift)) | ((static_cast<uint32_t>(value) & width) << shift);
    Format = static_cast<int32_t>(word);
}

void TrpFmtForm::FormActivate(TObject*)
{
    FActivating = true;
    // ShowPanel1 fills its edits only when the panel goes from hidden to shown, so hiding it here
    // forces a fresh load from Format.
    Panel1->Hide();
    Panel2->Hide();
    ComboBox1->GetItems()->Clear();
    for (const std::string& name : rpFormatCategories()) ComboBox1->GetItems()->Add(name);
    ComboBox1->SetItemIndex(Category());
    ComboBox1Change(ComboBox1);
    // Must follow the refill, which selects entry 0.
    ComboBox2->SetItemIndex((Format >> rpFmtIndexShift) & 0xFF);
    ShowPanel2();
    ShowPanel1();
    FActivating = false;
}

void TrpFmtForm::ComboBox1Click(TObject*)
{
    if (FActivating) return;
    const int index = ComboBox1->GetItemIndex();
    if (index >= 0) SetField(rpFmtCategoryShift, index);
}

void TrpFmtForm::ComboBox1Change(TObject*)
{
    // Restoring the earlier value, not false, keeps the handlers silent when FormActivate makes
    // this call.
    const bool saved = FActivating;
    FActivating = true;   // refilling the format list is not a choice of the user
    ComboBox2->GetItems()->Clear();
    for (const std::string& name : rpFormatNames(std::max(0, ComboBox1->GetItemIndex())))
        ComboBox2->GetItems()->Add(name);
    ComboBox2->SetItemIndex(0);
    FActivating = saved;
    if (!FActivating) {
        ComboBox2Click(ComboBox2);
        ShowPanel1();
        // A custom text written for the former category is dropped; during activation it is kept.
        Edit1->SetText("");
    }
}

void TrpFmtForm::ComboBox2Click(TObject*)
{
    if (FActivating) return;
    SetField(rpFmtIndexShift, std::max(0, ComboBox2->GetItemIndex()));
    ShowPanel2();
    ShowPanel1();
}

void TrpFmtForm::ShowPanel2()
{
    Panel2->SetVisible(ComboBox2->GetItemIndex() == rpFmtCustomIndex);
}

void TrpFmtForm::ShowPanel1()
{
    const bool show = Category() == 1 && !Panel2->GetVisible();
    // For 0x0102022C the edits get "2" and ",". FFillingEdits stops their change handlers from
    // writing back while only one of them is filled.
    if (show && !Panel1->GetVisible()) {
        FFillingEdits = true;
        Edit3->SetText(std::to_string((Format >> rpFmtDigitsShift) & 0xFF));
        SplEdit->SetText(std::string(1, static_cast<char>(Format & 0xFF)));
        FFillingEdits = false;
    }
    Panel1->SetVisible(show);
}

void TrpFmtForm::DesEditChange(TObject*)
{
    if (FFillingEdits) return;
    const int digits = DecimalStrToInt(Edit3->GetText());
    // The count has one byte of the word; more would spill into the index.
    if (digits < 0 || digits > 255)
        throw EConvertError("'" + Edit3->GetText() + "' is not a valid number of decimal digits");
    // Only 0 to 255 gets here; SetField would otherwise mask 300 to 44 without notice.
    SetField(rpFmtDigitsShift, digits);
}

void TrpFmtForm::SplEditChange(TObject*)
{
    if (FFillingEdits) return;
    const std::string text = SplEdit->GetText();
    // An emptied field stores a comma.
    SetField(0, static_cast<uint8_t>(text.empty() ? ',' : text[0]));
}

void TrpFmtForm::SplEditEnter(TObject*)
{
    // With a maximum length of 1, the old symbol must be selected for a typed one to replace it.
    SplEdit->SelectAll();
}
