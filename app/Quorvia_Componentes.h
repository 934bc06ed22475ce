// The control classes the windows are designed with.
#pragma once

#include "gui/ComCtrls.h"
#include "gui/DBCtrls.h"
#include "gui/DBGrids.h"
#include "controls/extended/ToolEdit.h"
#include "controls/extended/XCDBCtrl.h"
#include "controls/extended/XcDBComb.h"
#include "controls/extended/XcLookup.h"
#include "controls/grids/GdDBGrid.h"
#include "controls/grids/GdStatusBar.h"
#include "controls/grids/GdXcDBGrid.h"
#include "controls/image/DsImage.h"
#include "controls/standard/ScArrowButton.h"
#include "controls/standard/ScListView.h"
#include "controls/standard/ScRadioButton.h"
#include "controls/standard/ScStatusBar.h"
#include "controls/standard/ScToolEdit.h"
#include "controls/themed/ThRadioButton.h"
#include "gui/Dialogs.h"
#include "gui/ExtCtrls.h"
#include "gui/StdCtrls.h"
#include "gui/Buttons.h"

// The look the windows give their enhanced grids: 17-pixel rows in two
// alternating colours, the check-box values 1 and 0, the column drag image
// masked, and the given set of option-menu commands.
template <typename TGrade>
void AparenciaDaGrade(TGrade* Grade, TColor Cor1, TColor Cor2, TGdMenuOptions Comandos = AllGdMenuOptions()) {
    Grade->SetDefaultRowHeight(17);
    Grade->SetRowColor1(Cor1);
    Grade->SetRowColor2(Cor2);
    Grade->SetUseRowColors(true);
    Grade->SetGdMenuOptions(Comandos);
    Grade->SetMaskedColumnDrag(true);
    Grade->ValueChecked = 1;
    Grade->ValueUnChecked = 0;
}

// A pair (or more) of data-aware radio buttons on one column, standing in
// for the data-aware radio button: a choice reaches the field only while its
// dataset is already being edited or inserted; otherwise the buttons go back
// to the field's value.
class TDBRadioButtons : public TDBRadioGroup {
public:
    using TDBRadioGroup::TDBRadioGroup;

protected:
    void CanModify(bool& allowed) override {
        TDataSet* dados = GetDataSource() ? GetDataSource()->GetDataSet() : nullptr;
        allowed = dados && (dados->GetState() == dsEdit || dados->GetState() == dsInsert);
    }
};
