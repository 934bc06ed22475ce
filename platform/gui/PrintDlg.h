// The print dialog: the printer the pages go to (or the PDF file when the
// machine has none) and the number of copies, asked in a modal window
// before a document prints. OK applies the choice to the program's
// printer.
#pragma once

#include "gui/Dialogs.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"

class TPrintDialog : public TCommonDialog {
public:
    using TCommonDialog::TCommonDialog;
    // True for OK; the printer then has the chosen device and copies.
    bool Execute() override;
    int Copies = 1;
};

// The window Execute shows (its controls, for programs and tests).
class TPrintDialogForm : public TForm {
public:
    explicit TPrintDialogForm(TComponent* owner);
    TComboBox* PrinterBox;
    TEdit* CopiesEdit;
    TButton* OkButton;
    TButton* CancelButton;
};
