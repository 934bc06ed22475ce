/*
 * Builds the print dialog and applies the printer choice while it is still open. The constructor
 * makes the controls, connects their events and then fills the printer list through FormCreate,
 * which also remembers the platform's printer index. Picking a printer selects it in the report
 * printer at once, so a dialog left without OK has to select the remembered index again. The copy
 * count and page range simply stay in the controls; the handlers only step the count and keep the
 * page number edit and its radio button together.
 */
#include "report/RP_PrDlg.h"

#include <algorithm>

#include "gui/Printers.h"
#include "report/RP_Prntr.h"
#include "rtl/SysUtils.h"

TrpPrintForm::TrpPrintForm(TComponent* owner) : TForm(owner)
{
    SetName("rpPrintForm");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(340);
    SetClientHeight(250);
    SetCaption("Print");

    GroupBox1 = rpNewControl<TGroupBox>(this, this, "GroupBox1", 8, 4, 324, 56);
    GroupBox1->SetCaption("Printer");
    CB1 = rpNewControl<TComboBox>(this, GroupBox1, "CB1", 8, 22, 220, 21);
    CB1->SetStyle(TComboBoxStyle::csDropDownList);
    PropButton = rpNewControl<TButton>(this, GroupBox1, "PropButton", 236, 20, 80, 25);
    PropButton->SetCaption("Properties");
    Image1 = rpNewControl<TImage>(this, GroupBox1, "Image1", 0, 0, 18, 16);
    Image1->SetVisible(false);

    Label1 = rpNewControl<TLabel>(this, this, "Label1", 16, 72, 60, 16);
    Label1->SetCaption("&Copies:");
    E1 = rpNewControl<TEdit>(this, this, "E1", 80, 68, 40, 21);
    E1->SetText("1");
    // The edit takes as many characters as the largest count has digits, which is 4 for 9999.
    E1->SetMaxLength(static_cast<int>(std::to_string(rpMaxCopies).size()));
    rpSpeedButton1 = rpNewControl<TrpSpeedButton>(this, this, "rpSpeedButton1", 121, 68, 16, 11);
    rpSpeedButton1->SetCaption("+");
    rpSpeedButton2 = rpNewControl<TrpSpeedButton>(this, this, "rpSpeedButton2", 121, 79, 16, 11);
    rpSpeedButton2->SetCaption("-");

    GroupBox2 = rpNewControl<TGroupBox>(this, this, "GroupBox2", 8, 98, 324, 112);
    GroupBox2->SetCaption("Page range");
    RB1 = rpNewControl<TRadioButton>(this, GroupBox2, "RB1", 8, 20, 150, 17);
    RB1->SetCaption("&All");
    RB1->SetChecked(true);
    RB2 = rpNewControl<TRadioButton>(this, GroupBox2, "RB2", 8, 40, 150, 17);
    RB2->SetCaption("Current &page");
    RB3 = rpNewControl<TRadioButton>(this, GroupBox2, "RB3", 8, 60, 90, 17);
    RB3->SetCaption("&Numbers:");
    E2 = rpNewControl<TEdit>(this, GroupBox2, "E2", 100, 58, 216, 21);
    Label2 = rpNewControl<TLabel>(this, GroupBox2, "Label2", 8, 82, 308, 28);
    Label2->SetWordWrap(true);
    Label2->SetCaption("Enter page numbers and/or page ranges, separated by commas. For example, 1,3,5-12");

    Button1 = rpNewControl<TButton>(this, this, "Button1", 176, 218, 75, 25);
    Button1->SetCaption("OK");
    Button1->SetDefault(true);
    // A button's modal result ends ShowModal with that value; FormDeactivate looks at it to tell
    // OK from the rest.
    Button1->ModalResult = mrOk;
    Button2 = rpNewControl<TButton>(this, this, "Button2", 257, 218, 75, 25);
    Button2->SetCaption("Cancel");
    Button2->Cancel = true;
    Button2->ModalResult = mrCancel;

    CB1->OnChange = [this](TObject* s) { CB1Click(s); };
    PropButton->OnClick = [this](TObject* s) { PropButtonClick(s); };
    rpSpeedButton1->OnClick = [this](TObject* s) { rpSpeedButton1Click(s); };
    rpSpeedButton2->OnClick = [this](TObject* s) { rpSpeedButton2Click(s); };
    E2->OnClick = [this](TObject* s) { E2Click(s); };
    RB3->OnClick = [this](TObject* s) { RB3Click(s); };
    OnDeactivate = [this](TObject* s) { FormDeactivate(s); };
    // Has to come after the controls are made, since it fills CB1.
    FormCreate(this);
}

void TrpPrintForm::FormCreate(TObject*)
{
    TPrinter* printer = Printer();
    CB1->GetItems()->Assign(printer->GetPrinters());
    // A negative index means that no printer is chosen. The handlers that pass an index on test
    // for this, because the report printer raises EPrinter for it.
    FOldIndex = printer->GetPrinterIndex();
    CB1->SetItemIndex(FOldIndex);
}

void TrpPrintForm::CB1Click(TObject*)
{
    const int index = CB1->GetItemIndex();
    // The list index can be used directly because the report printer, when bound to the same
    // platform printer, lists the platform's printers first and in the same order, with its own
    // extra entry after them.
    if (index >= 0) rpGlobalPrinter()->SetPrinterIndex(index);
}

void TrpPrintForm::PropButtonClick(TObject*)
{
    // The platform has no printer set-up dialog; the list follows the
    // platform's current printer.
    CB1->SetItemIndex(Printer()->GetPrinterIndex());
}

void TrpPrintForm::rpSpeedButton1Click(TObject*)
{
    // The count stops at the most copies the dialog takes.
    const int copies = StrToIntDef(E1->GetText(), 0);
    // Empty or unreadable text counts as 0, so the first click gives 1; 9998 goes to 9999, and
    // anything from 9999 up becomes 9999.
    E1->SetText(std::to_string(copies < rpMaxCopies ? copies + 1 : std::min(copies, rpMaxCopies)));
}

void TrpPrintForm::rpSpeedButton2Click(TObject*)
{
    // Unreadable text counts as 1 here, and the result does not go below 1: "5" becomes 4, while
    // "1" and an empty edit both give 1.
    E1->SetText(std::to_string(std::max(1, StrToIntDef(E1->GetText(), 1) - 1)));
}

void TrpPrintForm::E2Click(TObject*)
{
    RB3->SetChecked(true);
}

void TrpPrintForm::RB3Click(TObject*)
{
    // Focus is only moved when the edit can take it, as SetFocus on a hidden or disabled control
    // is an error.
    if (E2->CanFocus()) E2->SetFocus();
}

void TrpPrintForm::FormDeactivate(TObject*)
{
    // Every result other than mrOk counts as giving up the choice, including no result at all.
    if (GetModalResult() != mrOk && FOldIndex >= 0) rpGlobalPrinter()->SetPrinterIndex(FOldIndex);
}
