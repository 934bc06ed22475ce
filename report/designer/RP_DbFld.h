// "Insert DB fields": text objects for chosen fields of a data set, with
// optional headings and the bands that hold them.
#pragma once

#include <functional>
#include <string>

#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"

class TDataSet;

class TrpInsertFieldsForm : public TForm {
public:
    explicit TrpInsertFieldsForm(TComponent* owner);
    TComboBox* DatasetCB;
    TListBox* FieldsL;
    TRadioButton *HorzRB, *VertRB;
    TCheckBox *HeaderCB, *BandCB;
    TButton *Button1, *Button2;
    TDataSet* ChosenDataSet = nullptr;
    // Lists the data sets, chooses the first and lists its fields.
    void Fill();
    void FillFields();
};

// Names of the components that match, on every form and data module: bare
// for the owner's own, else the container's name, "." and the name.
void rpGetComponentsOfClass(TComponent* owner, const std::function<bool(TComponent*)>& match, TStrings* list);
// The name of the report data source bound to a data set, as the report
// owner sees it; empty when none.
std::string rpFindDataSetName(TDataSet* dataSet);
