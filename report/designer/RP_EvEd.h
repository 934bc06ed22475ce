// The report variables editor (what each variable stands for) with the
// variables list it opens, and the highlight editor of text objects.
#pragma once

#include <string>

#include "gui/Buttons.h"
#include "gui/Dialogs.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"

class TrpReport;
class TrpMemoView;
class TrpValue;

class TrpVaredForm : public TForm {
public:
    explicit TrpVaredForm(TComponent* owner);
    TMemo* Memo1;
    TButton *Button1, *Button2;
};

class TrpEvForm : public TForm {
public:
    TrpEvForm(TComponent* owner, TrpReport* report);
    TComboBox *VarCombo, *ValCombo;
    TListBox *VarList, *ValList;
    TEdit* Edit1;
    TButton *SB1, *SB2, *Button3, *Button1, *Button2;

    void FillCategories();
    void VarComboChange();
    void ValComboChange();
    // Shows the chosen variable's value.
    void VarListClick();
    // Stores the shown value into the chosen variable.
    void StoreValue();
    void EditVariablesList();
    void CopyVariables();
    void PasteVariables();
    void UpdateEdit();

private:
    TrpValue* ChosenValue() const;
    bool OtherChosen() const;
    bool ReportVarsChosen() const;
    TrpReport* FReport;
};

// The variables editor on the report; true when it was confirmed. Cancel
// gives back the value table and the variables exactly as they were.
bool rpEditVariables(TrpReport* report);

class TrpHilightForm : public TForm {
public:
    explicit TrpHilightForm(TComponent* owner);
    TEdit* Edit1;
    TCheckBox *CB1, *CB2, *CB3;
    TRadioButton *RB1, *RB2;
    TBitBtn *SpeedButton1, *SpeedButton2;
    TButton *Button1, *Button2;
    TColorDialog* ColorDialog1;
    int32_t FontColor = 0;
    int32_t FillColor = 0;
    // The colour buttons' glyphs show the two colours.
    void ShowColors();
};
