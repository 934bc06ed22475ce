// The column chooser of the enhanced grids: the fields of a grid's dataset
// with a check mark each (the field's Visible), reordered by dragging.
// Both twin dialogs are this template over their grid class; each keeps its
// own unit state (the activation flag and the check-box width).
#pragma once

#include <memory>
#include <string>

#include "controls/extended/XCCtrls.h"
#include "controls/grids/GdStatusBar.h"
#include "db/DB.h"
#include "gui/CheckLst.h"
#include "gui/Dialogs.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"

template <class TGrid>
class TGdColSelectCore : public TForm {
public:
    explicit TGdColSelectCore(TComponent* owner);
    ~TGdColSelectCore() override;

    // Set by the opening grid.
    TGrid* Grid = nullptr;
    TDataSource* DataSource = nullptr;

    TCheckListBox* ColList;
    TGdStatusBar* GdStatusBar1;
    TPanel* Panel1;
    TXcSpeedButton* Okbtn;
    TPanel* Panel2;
    TXcSpeedButton* Cancelbtn;

    // The field an item stands for.
    TField* ItemField(int index) const;

    // Unit state shared by every dialog of the twin.
    static bool& Activated();
    static int& CheckWidth();

protected:
    void DoShow() override;
    void DoClose(TCloseAction& action) override;

private:
    void KeyPressed(char16_t& key);
    // The end of a drag over the list at (x, y): the remembered item moves
    // to the item there.
    void DropItemAt(int x, int y);
    void DrawItem(int index, const TRect& rect, TOwnerDrawState state);
};

// Creates the chooser through the application (kept in instance while it is
// shown), gives it the grid and its data source, shows it modally and
// releases it; answers its modal result.
template <class TChooser, class TGrid>
TModalResult RunColumnChooserFor(TGrid* grid, TChooser*& instance) {
    std::unique_ptr<TChooser> chooser(new TChooser(Application));
    instance = chooser.get();
    chooser->Grid = grid;
    chooser->DataSource = grid->GetDataSource();
    TModalResult result = mrNone;
    try {
        result = chooser->ShowModal();
    } catch (...) {
        instance = nullptr;
        throw;
    }
    instance = nullptr;
    return result;
}
