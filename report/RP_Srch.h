// The find dialog of the preview.
#pragma once

#include "gui/Forms.h"
#include "gui/StdCtrls.h"

// The constructor sets every control pointer below; the text and options can be read through them
// while the form exists.
class TrpPreviewSearchForm : public TForm {
public:
    explicit TrpPreviewSearchForm(TComponent* owner);

    TLabel* Label1;
    TEdit* Edit1;
    TGroupBox* GroupBox1;
    TCheckBox* CB1;
    TGroupBox* GroupBox2;
    TRadioButton* RB1;
    TRadioButton* RB2;
    TButton* Button1;
    TButton* Button2;

    void FormActivate(TObject* sender);
};
