// The designer's option dialogs: page options, report options and the
// designer's own options.
#pragma once

#include "gui/ComCtrls.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"
#include "report/RP_Ctrls.h"

class TrpPage;
class TrpReport;
class TrpDesignerForm;

class TrpPgoptForm : public TForm {
public:
    explicit TrpPgoptForm(TComponent* owner);
    TPageControl* PageControl1;
    TRadioButton *RB1, *RB2;
    TComboBox* ComB1;
    TEdit *E1, *E2, *E3, *E4, *E5, *E6, *E7, *Edit1;
    TCheckBox *CB1, *CB5;
    TImage *imgPortrait, *imgLandScape;
    TrpSpeedButton *SB1, *SB2;
    TButton *Button1, *Button2;
    // Fills the controls from the page.
    void Fill(const TrpPage* page);
    // Checks and converts every field first; a field that is not a whole
    // number raises EConvertError and leaves the page as it was.
    void Apply(TrpPage* page);
    void UpdateEnabling();
};

class TrpDocOptForm : public TForm {
public:
    explicit TrpDocOptForm(TComponent* owner);
    TComboBox* ComB1;
    TCheckBox *CB1, *CB2;
    TButton *Button1, *Button2;
};

class TrpDesOptionsForm : public TForm {
public:
    explicit TrpDesOptionsForm(TComponent* owner);
    TCheckBox *CB1, *CB2, *CB3, *CB4, *CB5;
    TRadioButton *RB1, *RB2, *RB3, *RB4, *RB5, *RB6, *RB7, *RB8;
    TButton *Button1, *Button2;
    void Fill(const TrpDesignerForm* designer);
    void Apply(TrpDesignerForm* designer);
};
