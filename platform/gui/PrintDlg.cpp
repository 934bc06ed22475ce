/*
 * Asks for a printer and a copy count in a modal form and, on OK, writes both to the shared
 * printer object. The form holds only controls; Execute fills them from the printer, waits in
 * ShowModal and reads them back, so a cancelled dialog leaves the printer as it was.
 */
#include "gui/PrintDlg.h"

#include <algorithm>
#include <memory>

#include "gui/Printers.h"
#include "rtl/SysUtils.h"

namespace {
constexpr const char* kFileChoice = "Arquivo PDF";
}

TPrintDialogForm::TPrintDialogForm(TComponent* owner) : TForm(owner) {
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetCaption("Imprimir");
    SetClientWidth(320);
    SetClientHeight(112);
    SetPosition(TPosition::poScreenCenter);
    auto label = [this](const char* caption, int top) {
        auto* l = new TLabel(this);
        l->SetParent(this);
        l->SetBounds(12, top + 3, 80, 16);
        l->SetCaption(caption);
    };
    label("&Impressora:", 12);
    PrinterBox = new TComboBox(this);
    PrinterBox->SetParent(this);
    PrinterBox->SetStyle(TComboBoxStyle::csDropDownList);
    PrinterBox->SetBounds(96, 12, 212, 22);
    label("&Cópias:", 44);
    CopiesEdit = new TEdit(this);
    CopiesEdit->SetParent(this);
    CopiesEdit->SetBounds(96, 44, 60, 22);
    OkButton = new TButton(this);
    OkButton->SetParent(this);
    OkButton->SetBounds(152, 78, 75, 25);
    OkButton->SetCaption("OK");
    OkButton->ModalResult = mrOk;
    OkButton->SetDefault(true);
    CancelButton = new TButton(this);
    CancelButton->SetParent(this);
    // Ends at 233 + 75 = 308, level with the printer box (96 + 212), which leaves a margin of 12
    // in the width of 320.
    CancelButton->SetBounds(233, 78, 75, 25);
    CancelButton->SetCaption("Cancelar");
    CancelButton->ModalResult = mrCancel;
    CancelButton->Cancel = true;
}

bool TPrintDialog::Execute() {
    TPrinter* printer = Printer();
    std::unique_ptr<TPrintDialogForm> form(new TPrintDialogForm(nullptr));
    TStrings* printers = printer->GetPrinters();
    form->PrinterBox->GetItems()->Add(kFileChoice);
    for (int i = 0; i < printers->GetCount(); ++i) form->PrinterBox->GetItems()->Add(printers->Get(i));
    // Entry 0 is the file, so the box runs one ahead of the printer's index: -1 shows entry 0 and
    // 2 shows entry 3. On the way back, a box without a selection counts as entry 0.
    form->PrinterBox->SetItemIndex(printer->GetPrinterIndex() + 1);
    form->CopiesEdit->SetText(std::to_string(std::max(1, printer->GetCopies())));
    if (OnShow) OnShow(this);
    const TModalResult result = form->ShowModal();
    if (OnClose) OnClose(this);
    if (result != mrOk) return false;
    // The first choice is the file; a copy count that is not a number in
    // 1..999 ("$10" is none) keeps the printer's.
    printer->SetPrinterIndex(std::max(0, form->PrinterBox->GetItemIndex()) - 1);
    int32_t copies = 0;
    if (TryDecimalStrToInt(Trim(form->CopiesEdit->GetText()), copies) && copies >= 1 && copies <= 999)
        printer->SetCopies(copies);
    // Read back from the printer, so it is right even when the typed text was rejected.
    Copies = printer->GetCopies();
    return true;
}
