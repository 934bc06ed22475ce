// The band dialogs that edit a band's data source or group condition.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "gui/Forms.h"
#include "gui/StdCtrls.h"
#include "report/RP_Class.h"

// The data-source list: "[None]", "Virtual Dataset", then the report data
// sources by name.
void rpFillDataSources(TStrings* list);

class TrpBandEditorForm : public TForm {
public:
    explicit TrpBandEditorForm(TComponent* owner);
    TComboBox* CB1;
    TEdit* Edit1;
    TLabel* Label1;
    TButton *Button1, *Button2;
    // Shows a data source: a record count chooses "Virtual Dataset".
    void ShowDataSource(const std::string& source);
    std::string ChosenDataSource();
    void UpdateEnabling();
    // Edits a master, detail or subdetail data band; true after OK.
    bool Edit(TrpView* band);
};

// The data sources of a cross data band: one per horizontal data band of
// the page, kept as "name=source;" entries in the band's text.
class TrpVBandEditorForm : public TForm {
public:
    explicit TrpVBandEditorForm(TComponent* owner);
    TListBox* LB1;
    TComboBox* CB1;
    TEdit* Edit1;
    TLabel* Label1;
    TButton *Button1, *Button2;
    // Band name to data source while the dialog is open.
    std::vector<std::pair<std::string, std::string>> Sources;
    void ShowBand(int index);
    void StoreShown();
    // False without a horizontal data band on the page (nothing shown).
    bool Edit(TrpView* band);

private:
    void UpdateEnabling();
    int FShown = -1;
};

class TrpGroupEditorForm : public TForm {
public:
    explicit TrpGroupEditorForm(TComponent* owner);
    TEdit* Edit1;
    TButton *SpeedButton1, *Button1, *Button2;
    bool Edit(TrpView* band);
};
