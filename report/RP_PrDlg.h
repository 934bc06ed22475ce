// The print dialog of the preview: printer, copies and page range.
#pragma once

#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"
#include "report/RP_Ctrls.h"

// The most copies the dialog takes: a count past what any printer run
// makes (a slip of the keyboard) would print for hours or fill the disk
// with a PDF file.
constexpr int rpMaxCopies = 9999;

class TrpPrintForm : public TForm {
public:
    explicit TrpPrintForm(TComponent* owner);

    TGroupBox* GroupBox1;
    TComboBox* CB1;
    TButton* PropButton;
    TLabel* Label1;
    TEdit* E1;
    TrpSpeedButton* rpSpeedButton1;
    TrpSpeedButton* rpSpeedButton2;
    TGroupBox* GroupBox2;
    TRadioButton* RB1;
    TRadioButton* RB2;
    TRadioButton* RB3;
    TEdit* E2;
    TLabel* Label2;
    TButton* Button1;
    TButton* Button2;
    TImage* Image1;

    int GetOldIndex() const { return FOldIndex; }
    void FormCreate(TObject* sender);
    void CB1Click(TObject* sender);
    void PropButtonClick(TObject* sender);
    void rpSpeedButton1Click(TObject* sender);
    void rpSpeedButton2Click(TObject* sender);
    void E2Click(TObject* sender);
    void RB3Click(TObject* sender);
    void FormDeactivate(TObject* sender);

private:
    int FOldIndex = 0;
};
