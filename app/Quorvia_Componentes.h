// The control classes the windows are designed with. The enhanced grids and
// the status bar with child controls are not built yet; until they are, each
// name stands for the nearest platform control, so the swap is one line here.
#pragma once

#include "gui/ComCtrls.h"
#include "gui/DBCtrls.h"
#include "gui/DBGrids.h"
#include "controls/extended/ToolEdit.h"
#include "controls/extended/XCDBCtrl.h"
#include "controls/extended/XcDBComb.h"
#include "controls/extended/XcLookup.h"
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

// Data grids: the two enhanced grids.
using TGdDBGrid = TDBGrid;
using TGdXcDBGrid = TDBGrid;

// The status bar that holds child controls.
using TGdStatusBar = TStatusBar;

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
