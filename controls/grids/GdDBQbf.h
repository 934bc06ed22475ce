// The query-by-form and sort-by-form dialog: one row per field of a data
// grid. In query mode the typed values limit the grid's table to the
// records whose fields equal them (an index on the fields and a key range);
// in sort mode the order of the rows, dragged into place, becomes the
// table's index.
#pragma once

#include "controls/extended/XCCtrls.h"
#include "gui/DBGrids.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/Grids.h"

class TdlgGdDBQbf : public TForm {
public:
    explicit TdlgGdDBQbf(TComponent* owner);

    void QueryByForm(TCustomDBGrid* grid);
    void SortByForm(TCustomDBGrid* grid);

    TStringGrid* gridQBF;
    TPanel* Panel1;
    TXcSpeedButton* OKBtn;
    TPanel* Panel2;
    TXcSpeedButton* CancelBtn;

    void OKBtnClick();
    void CancelBtnClick();

private:
    void ShowQbf();
    void KeyPressed(char16_t& key);
    TCustomDBGrid* FGrid = nullptr;
    bool FQueryMode = true;
};

// The dialog's global instance while one is shown.
extern TdlgGdDBQbf* dlgGdDBQbf;
