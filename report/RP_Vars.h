// The two pick lists of the report editors: report, system and script
// variables (TrpVarForm), and the application's datasets with their fields
// (TrpFieldsForm). Each answers one name in the form the report's text
// expansion reads.
#pragma once

#include <string>

#include "gui/Forms.h"
#include "gui/StdCtrls.h"

// The last category and dataset chosen in this run.
extern std::string rpLastVarCategory;
extern std::string rpLastFieldsDataSet;

class TrpVarForm : public TForm {
public:
    explicit TrpVarForm(TComponent* owner);

    TLabel* Label1;
    TComboBox* ValCombo;
    TListBox* ValList;
    std::string SelectedValue;

    void FormActivate(TObject* sender);
    void ValComboClick(TObject* sender);
    void FormDeactivate(TObject* sender);
};

class TrpFieldsForm : public TForm {
public:
    explicit TrpFieldsForm(TComponent* owner);

    TLabel* Label1;
    TComboBox* ValCombo;
    TListBox* ValList;
    std::string SelectedValue;

    void FormActivate(TObject* sender);
    void ValComboClick(TObject* sender);
    void FormDeactivate(TObject* sender);
};

// The datasets of the application's windows and data modules, sorted:
// "Window.DataSet", bare names for those of the report's owner.
void rpGetDataSetNames(TComponent* reportOwner, TStrings* list);
// Shows a pick list modally; true with the chosen name on OK.
bool rpPickVariable(std::string& name);
bool rpPickField(std::string& name);
