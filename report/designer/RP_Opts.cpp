/*
 * Builds three modal option dialogs in code and holds the designer commands that open them. A
 * dialog lives for one call: its controls are loaded from a page, a report or the designer, and
 * values go back only after the user answers OK. The page and designer dialogs do this in their
 * own Fill and Apply, Fill first; for the report dialog N8Click does it. Page values take the most
 * care, as they are converted, tested together as a layout and rolled back when refused.
 */
#include "report/designer/RP_Opts.h"

#include <algorithm>
#include <memory>

#include "report/RP_Page.h"
#include "report/RP_Prntr.h"
#include "report/RP_Report.h"
#include "report/designer/RP_DCtrl.h"
#include "report/designer/RP_DFile.h"
#include "report/designer/RP_Desgn.h"
#include "report/designer/RP_Glyphs.h"
#include "rtl/SysUtils.h"

namespace {

TEdit* LabelledEdit(TForm* form, TWinControl* parent, const std::string& caption, int left, int top)
{
    rpPut<TLabel>(form, parent, caption, left, top + 3, 90, 14);
    return rpPut<TEdit>(form, parent, "", left + 96, top, 50, 21);
}

// Places the pair from the form's client width, so SetClientWidth has to come first: at 330 the
// left edge is 330 - 164 = 166.
void OkCancel(TForm* form, TButton*& ok, TButton*& cancel, int top)
{
    rpOkCancel(form, ok, cancel, form->GetClientWidth() - 164, top);
}

// Surrounding blanks are tolerated; text that is not a whole number, an empty field included,
// raises an EConvertError that the callers let through.
int WholeNumber(TEdit* e)
{
    return DecimalStrToInt(Trim(e->GetText()));
}

// A field's whole number times num div den, refused where an integer does
// not hold the result.
int32_t ScaledNumber(TEdit* e, int64_t num, int64_t den)
{
    // The product is formed in 64 bits, so a large entry cannot wrap before the range test. The
    // division drops the fraction: 7 with 18/5 gives 126 / 5 = 25.
    const int64_t value = static_cast<int64_t>(WholeNumber(e)) * num / den;
    if (value < INT32_MIN || value > INT32_MAX) throw EConvertError("'" + e->GetText() + "' is not a valid value");
    return static_cast<int32_t>(value);
}

}  // namespace

// ---------------------------------------------------------------------------
// Page options

TrpPgoptForm::TrpPgoptForm(TComponent* owner) : TForm(owner)
{
    SetName("rpPgoptForm");
    SetCaption("Page options");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientWidth(330);
    SetClientHeight(250);
    PageControl1 = rpPut<TPageControl>(this, this, "", 4, 4, 322, 204);
    auto sheet = [this](const char* caption) {
        auto* s = new TTabSheet(this);
        s->SetCaption(caption);
        s->SetPageControl(PageControl1);
        return s;
    };
    TTabSheet* paper = sheet("Paper");
    TTabSheet* margins = sheet("Margins");
    TTabSheet* options = sheet("Options");
    auto* orientation = rpPut<TGroupBox>(this, paper, "Orientation", 4, 2, 306, 62);
    RB1 = rpPut<TRadioButton>(this, orientation, "&Portrait", 8, 18, 100, 17);
    RB2 = rpPut<TRadioButton>(this, orientation, "&Landscape", 8, 38, 100, 17);
    // Both pictures occupy the same spot; UpdateEnabling shows the one that matches the chosen
    // orientation and hides the other.
    imgPortrait = rpPut<TImage>(this, orientation, "", 200, 14, 40, 44);
    imgPortrait->GetPicture()->SetGraphic(rpOrientationPicture(false).get());
    imgLandScape = rpPut<TImage>(this, orientation, "", 200, 14, 40, 44);
    imgLandScape->GetPicture()->SetGraphic(rpOrientationPicture(true).get());
    RB1->OnClick = [this](TObject*) { UpdateEnabling(); };
    RB2->OnClick = [this](TObject*) { UpdateEnabling(); };
    auto* size = rpPut<TGroupBox>(this, paper, "Size", 4, 66, 306, 106);
    ComB1 = rpPut<TComboBox>(this, size, "", 8, 18, 290, 21);
    ComB1->SetStyle(TComboBoxStyle::csDropDownList);
    ComB1->OnChange = [this](TObject*) { UpdateEnabling(); };
    E1 = LabelledEdit(this, size, "&Width, mm", 8, 46);
    E2 = LabelledEdit(this, size, "&Height, mm", 8, 74);
    E3 = LabelledEdit(this, margins, "&Left, mm", 8, 8);
    E4 = LabelledEdit(this, margins, "&Top, mm", 8, 36);
    E5 = LabelledEdit(this, margins, "&Right, mm", 8, 64);
    E6 = LabelledEdit(this, margins, "&Bottom, mm", 8, 92);
    CB5 = rpPut<TCheckBox>(this, margins, "&Don't use", 8, 122, 120, 17);
    CB5->OnClick = [this](TObject*) { UpdateEnabling(); };
    CB1 = rpPut<TCheckBox>(this, options, "&Print to previous page", 8, 8, 200, 17);
    Edit1 = LabelledEdit(this, options, "&Number", 8, 36);
    SB1 = rpPut<TrpSpeedButton>(this, options, "", 152, 36, 16, 11);
    SB1->SetGlyph(rpArrowGlyph(true).get());
    SB2 = rpPut<TrpSpeedButton>(this, options, "", 152, 47, 16, 10);
    SB2->SetGlyph(rpArrowGlyph(false).get());
    // Text that is not a number counts as 0, so the up arrow then gives 1 and the down arrow 0.
    // The lower bound of 0 agrees with Apply, which refuses a negative column count.
    SB1->OnClick = [this](TObject*) { Edit1->SetText(std::to_string(StrToIntDef(Edit1->GetText(), 0) + 1)); };
    SB2->OnClick = [this](TObject*) {
        Edit1->SetText(std::to_string(std::max(0, StrToIntDef(Edit1->GetText(), 0) - 1)));
    };
    E7 = LabelledEdit(this, options, "&Column gap, mm", 8, 64);
    OkCancel(this, Button1, Button2, 218);
}

void TrpPgoptForm::Fill(const TrpPage* page)
{
    TrpPrinter* printer = rpGlobalPrinter();
    CB1->SetChecked(page->PrintToPrevPage);
    CB5->SetChecked(!page->UseMargins);
    (page->Orientation == 1 ? RB2 : RB1)->SetChecked(true);
    ComB1->GetItems()->Assign(printer->PaperNames);
    ComB1->SetItemIndex(printer->PaperIndex(page->PaperSize));
    // Only paper code 256 has a size of its own to edit. It is held in tenths of a millimetre, so
    // 2100 shows as 210; for other papers the fields stay blank.
    E1->SetText(page->PaperSize == 256 ? std::to_string(page->PaperWidth / 10) : "");
    E2->SetText(page->PaperSize == 256 ? std::to_string(page->PaperHeight / 10) : "");
    TEdit* margins[4] = {E3, E4, E5, E6};
    // Margins are stored at 18 units for 5 mm, so 90 shows as 90 * 5 / 18 = 25. The column gap
    // uses the same scale.
    for (int i = 0; i < 4; ++i) margins[i]->SetText(std::to_string(page->Margins[i] * 5 / 18));
    E7->SetText(std::to_string(page->ColGap * 5 / 18));
    Edit1->SetText(std::to_string(page->ColCount));
    // Cleared here and set at the end of Apply, so it stays false when the dialog is cancelled or
    // its values are refused.
    rpDesignerSaved = false;
    UpdateEnabling();
}

void TrpPgoptForm::UpdateEnabling()
{
    TrpPrinter* printer = rpGlobalPrinter();
    const int i = ComB1->GetItemIndex();
    // Without a selection the index is -1; the bounds are tested before the lookup, and the size
    // fields are then disabled.
    const bool custom = i >= 0 && i < static_cast<int>(printer->PaperCodes.size()) && printer->PaperCodes[i] == 256;
    E1->SetEnabled(custom);
    E2->SetEnabled(custom);
    // The picture of the chosen orientation.
    imgPortrait->SetVisible(!RB2->GetChecked());
    imgLandScape->SetVisible(RB2->GetChecked());
    for (TEdit* e : {E3, E4, E5, E6}) e->SetEnabled(!CB5->GetChecked());
}

// Works in three stages: convert the fields, store them while keeping the old values, then let
// LayoutFault judge the result. An error in the first stage leaves the page untouched; a layout
// fault is raised once the old values are back.
void TrpPgoptForm::Apply(TrpPage* page)
{
    TrpPrinter* printer = rpGlobalPrinter();
    const int i = std::max(0, ComB1->GetItemIndex());
    const int code = printer->PaperCodes[static_cast<std::size_t>(std::min<int>(i, 255))];
    // Every field is converted before the page changes.
    const int width = code == 256 ? ScaledNumber(E1, 10, 1) : page->PaperWidth;
    // Unless the paper is custom, the size fields are not read, so their blank text raises nothing
    // and the page's present size is passed on.
    const int height = code == 256 ? ScaledNumber(E2, 10, 1) : page->PaperHeight;
    int margins[4];
    TEdit* edits[4] = {E3, E4, E5, E6};
    // Margin fields are converted even when the margins are switched off, so they must hold whole
    // numbers then too. An entry of 25 becomes 25 * 18 / 5 = 90.
    for (int k = 0; k < 4; ++k) margins[k] = ScaledNumber(edits[k], 18, 5);
    const int gap = ScaledNumber(E7, 18, 5);
    const int columns = WholeNumber(Edit1);
    if (columns < 0 || width < 0 || height < 0) throw EConvertError("'" + Edit1->GetText() + "' is not a valid value");
    // These copies must be taken before the first assignment. A page setting added to this dialog
    // needs a copy here and a line in the rollback below.
    const int32_t oldPaper = page->PaperSize, oldWidth = page->PaperWidth, oldHeight = page->PaperHeight;
    const uint8_t oldOrientation = page->Orientation;
    const bool toPrevPage = page->PrintToPrevPage, useMargins = page->UseMargins;
    const auto oldMargins = page->Margins;
    const int32_t oldGap = page->ColGap, oldColumns = page->ColCount;
    page->PrintToPrevPage = CB1->GetChecked();
    page->UseMargins = !CB5->GetChecked();
    for (int k = 0; k < 4; ++k) page->Margins[k] = margins[k];
    page->ColGap = gap;
    page->ColCount = columns;
    page->ChangePaper(code, width, height, RB2->GetChecked() ? 1 : 0);
    // A layout no report file holds would leave the report saved with it
    // unreadable: the page is left as it was.
    const std::string fault = page->LayoutFault();
    // An empty string means the layout is accepted. The paper is restored through ChangePaper, the
    // call that changed it, and not by assigning the fields.
    if (!fault.empty()) {
        page->PrintToPrevPage = toPrevPage;
        page->UseMargins = useMargins;
        page->Margins = oldMargins;
        page->ColGap = oldGap;
        page->ColCount = oldColumns;
        page->ChangePaper(oldPaper, oldWidth, oldHeight, oldOrientation);
        throw EConvertError("Not a valid page layout: " + fault);
    }
    rpDesignerSaved = true;
}

// ---------------------------------------------------------------------------
// Report options

TrpDocOptForm::TrpDocOptForm(TComponent* owner) : TForm(owner)
{
    // Has no Fill or Apply: N8Click loads the public controls and reads them back itself.
    SetName("rpDocOptForm");
    SetCaption("Report options");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientWidth(300);
    SetClientHeight(170);
    auto* printer = rpPut<TGroupBox>(this, this, "Printer", 4, 4, 292, 74);
    ComB1 = rpPut<TComboBox>(this, printer, "", 8, 18, 274, 21);
    ComB1->SetStyle(TComboBoxStyle::csDropDownList);
    CB1 = rpPut<TCheckBox>(this, printer, "&Select when report loaded", 8, 46, 250, 17);
    auto* other = rpPut<TGroupBox>(this, this, "Other", 4, 84, 292, 44);
    CB2 = rpPut<TCheckBox>(this, other, "&Two-pass report", 8, 18, 250, 17);
    OkCancel(this, Button1, Button2, 138);
}

// ---------------------------------------------------------------------------
// Designer options

TrpDesOptionsForm::TrpDesOptionsForm(TComponent* owner) : TForm(owner)
{
    SetName("rpDesOptionsForm");
    SetCaption("Options");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientWidth(348);
    SetClientHeight(290);
    auto* pages = rpPut<TPageControl>(this, this, "", 4, 4, 340, 246);
    auto* designer = new TTabSheet(this);
    designer->SetCaption("Designer");
    designer->SetPageControl(pages);
    TWinControl* tab = designer;
    auto* grid = rpPut<TGroupBox>(this, tab, "Grid", 4, 4, 160, 60);
    CB1 = rpPut<TCheckBox>(this, grid, "&Show grid", 8, 16, 140, 17);
    CB2 = rpPut<TCheckBox>(this, grid, "Align to &grid", 8, 36, 140, 17);
    // Each set of radio buttons has its own group box, because buttons under one parent exclude
    // each other; grid size, moving and units can thus be chosen independently.
    auto* size = rpPut<TGroupBox>(this, tab, "Grid size", 4, 68, 160, 80);
    RB1 = rpPut<TRadioButton>(this, size, "&4 pixels", 8, 16, 140, 17);
    RB2 = rpPut<TRadioButton>(this, size, "&8 pixels", 8, 36, 140, 17);
    RB3 = rpPut<TRadioButton>(this, size, "&18 pixels (5mm)", 8, 56, 140, 17);
    auto* moving = rpPut<TGroupBox>(this, tab, "Object moving", 168, 4, 160, 60);
    RB4 = rpPut<TRadioButton>(this, moving, "S&hape", 8, 16, 140, 17);
    RB5 = rpPut<TRadioButton>(this, moving, "&Contents", 8, 36, 140, 17);
    auto* units = rpPut<TGroupBox>(this, tab, "Report units", 168, 68, 160, 80);
    RB6 = rpPut<TRadioButton>(this, units, "&Pixels", 8, 16, 140, 17);
    RB7 = rpPut<TRadioButton>(this, units, "&MM", 8, 36, 140, 17);
    RB8 = rpPut<TRadioButton>(this, units, "&Inches", 8, 56, 140, 17);
    auto* other = rpPut<TGroupBox>(this, tab, "Other", 4, 152, 324, 62);
    CB3 = rpPut<TCheckBox>(this, other, "Colored &buttons", 8, 16, 150, 17);
    CB4 = rpPut<TCheckBox>(this, other, "&Editing after insert", 8, 36, 150, 17);
    CB5 = rpPut<TCheckBox>(this, other, "Show band &titles", 164, 16, 150, 17);
    OkCancel(this, Button1, Button2, 258);
}

// The last choice in a chain takes the remaining values: a GridSize other than 4 or 8 ticks RB3,
// and Units other than 0 or 1 ticks RB8.
void TrpDesOptionsForm::Fill(const TrpDesignerForm* d)
{
    CB1->SetChecked(d->ShowGrid);
    CB2->SetChecked(d->GridAlign);
    (d->GridSize == 4 ? RB1 : d->GridSize == 8 ? RB2 : RB3)->SetChecked(true);
    (d->ObjectMoving == 1 ? RB5 : RB4)->SetChecked(true);
    (d->Units == 0 ? RB6 : d->Units == 1 ? RB7 : RB8)->SetChecked(true);
    CB3->SetChecked(!d->GrayButtons);
    CB4->SetChecked(d->EditAfterInsert);
    CB5->SetChecked(rpShowBandTitles);
}

void TrpDesOptionsForm::Apply(TrpDesignerForm* d)
{
    d->SetShowGrid(CB1->GetChecked());
    d->SetGridAlign(CB2->GetChecked());
    d->SetGridSize(RB1->GetChecked() ? 4 : RB2->GetChecked() ? 8 : 18);
    d->ObjectMoving = RB4->GetChecked() ? 0 : 1;
    d->SetUnits(RB6->GetChecked() ? 0 : RB7->GetChecked() ? 1 : 2);
    d->SetGrayButtons(!CB3->GetChecked());
    d->EditAfterInsert = CB4->GetChecked();
    // A global, not a field of the designer passed in. The redraw comes last, when the options are
    // all in place.
    rpShowBandTitles = CB5->GetChecked();
    d->RedrawPage();
}

// ---------------------------------------------------------------------------
// The designer's commands

bool TrpDesignerForm::PageOptions()
{
    // An assigned OnPageOptions replaces the built-in dialog, and its answer is returned as it is.
    return OnPageOptions ? OnPageOptions() : PgB3Click();
}

bool TrpDesignerForm::PgB3Click()
{
    if (!Page) return false;
    std::unique_ptr<TrpPgoptForm> form(new TrpPgoptForm(nullptr));
    form->Fill(Page);
    if (form->ShowModal() != mrOk) return false;
    // Apply may raise EConvertError. The flags below are then not set, and the unique_ptr frees
    // the dialog as the error passes on.
    form->Apply(Page);
    Modified = true;
    FileModified = true;
    SetCurrentPage(CurPage);
    return true;
}

void TrpDesignerForm::N8Click(TObject*)
{
    TrpReport* report = rpCurReport;
    if (!report) return;
    std::unique_ptr<TrpDocOptForm> form(new TrpDocOptForm(nullptr));
    TrpPrinter* printer = rpGlobalPrinter();
    form->CB1->SetChecked(!report->PrintToDefault);
    form->CB2->SetChecked(report->DoublePass);
    form->ComB1->GetItems()->Assign(printer->Printers);
    form->ComB1->SetItemIndex(printer->PrinterIndex);
    if (form->ShowModal() == mrOk) {
        report->PrintToDefault = !form->CB1->GetChecked();
        report->DoublePass = form->CB2->GetChecked();
        const int chosen = form->ComB1->GetItemIndex();
        // An index of -1 means nothing is selected, and the printer already in use needs no
        // change; otherwise ChangePrinter gets both the old and the new index.
        if (chosen >= 0 && chosen != printer->PrinterIndex) report->ChangePrinter(printer->PrinterIndex, chosen);
        Modified = true;
        FileModified = true;
    }
    SetCurrentPage(CurPage);
}

// Sets neither Modified nor FileModified, as these options belong to the designer and not to the
// report.
void TrpDesignerForm::N14Click(TObject*)
{
    std::unique_ptr<TrpDesOptionsForm> form(new TrpDesOptionsForm(nullptr));
    form->Fill(this);
    if (form->ShowModal() == mrOk) form->Apply(this);
}
