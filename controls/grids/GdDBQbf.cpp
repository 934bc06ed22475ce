/*
 * Shows a modal list of a grid's fields and turns the user's input into an index and a key range
 * on the grid's table. QueryByForm and SortByForm store the grid and the mode, then ShowQbf checks
 * the grid, fills one row per usable field and runs the dialog. OKBtnClick reads the rows back
 * from top to bottom and changes the table, while cancelling leaves it alone. Both ends share a
 * hidden third column that holds each row's field name.
 */
#include "controls/grids/GdDBQbf.h"

#include "db/DBTables.h"
#include "gui/Dialogs.h"

TdlgGdDBQbf* dlgGdDBQbf = nullptr;

namespace {

// The string grid whose rows the user drags into order.
class TQbfGrid : public TStringGrid {
public:
    using TStringGrid::TStringGrid;
    using TStringGrid::MoveRow;
};

// The panel is handed back through the reference and the button fills it. The form owns both, so
// callers free neither.
TXcSpeedButton* AddPanelButton(TForm* form, TPanel*& panel, int top, const char* caption) {
    panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(324, top, 75, 23);
    auto* button = new TXcSpeedButton(form);
    button->SetParent(panel);
    button->SetAlign(TAlign::alClient);
    button->SetCaption(caption);
    return button;
}

// Applies in both modes, so a memo or blob field can be neither queried nor sorted by. Types not
// listed get a row.
bool TakesNoRow(TField* field) {
    switch (field->GetDataType()) {
        case ftUnknown:
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
        case ftMemo:
        case ftGraphic:
            return true;
        default:
            return false;
    }
}

}  // namespace

TdlgGdDBQbf::TdlgGdDBQbf(TComponent* owner) : TForm(owner) {
    SetClientWidth(408);
    SetClientHeight(175);
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetCaption("Dialog");
    SetColor(clBtnFace);
    GetFont()->SetName("Tahoma");
    GetFont()->SetSize(8);
    SetPosition(TPosition::poScreenCenter);
    // Lets the form see keys before the focused grid does, which KeyPressed needs to catch Escape
    // during cell editing.
    KeyPreview = true;
    OnKeyPress = [this](TObject*, char16_t& key) { KeyPressed(key); };
    gridQBF = new TQbfGrid(this);
    gridQBF->SetName("gridQBF");
    gridQBF->SetParent(this);
    gridQBF->SetBounds(8, 8, 305, 157);
    OKBtn = AddPanelButton(this, Panel1, 8, "&Ok");
    OKBtn->OnClick = [this](TObject*) { OKBtnClick(); };
    CancelBtn = AddPanelButton(this, Panel2, 38, "&Cancel");
    CancelBtn->OnClick = [this](TObject*) { CancelBtnClick(); };
    Panel2->OnClick = [this](TObject*) { CancelBtnClick(); };
}

void TdlgGdDBQbf::QueryByForm(TCustomDBGrid* grid) {
    FGrid = grid;
    FQueryMode = true;
    ShowQbf();
}

void TdlgGdDBQbf::SortByForm(TCustomDBGrid* grid) {
    FGrid = grid;
    FQueryMode = false;
    ShowQbf();
}

void TdlgGdDBQbf::ShowQbf() {
    const char* warning = nullptr;
    // Stays null without a data source, so the checks below can run in order and report the first
    // thing missing.
    TDataSet* dataSet = FGrid->GetDataSource() ? FGrid->GetDataSource()->GetDataSet() : nullptr;
    if (FGrid->GetFieldCount() == 0)
        warning = "QBF called for a Grid without any Fields";
    else if (!FGrid->GetDataSource())
        warning = "QBF called for a Grid without a DataSource";
    else if (!dataSet)
        warning = "QBF called for a Grid with a DataSource without a DataSet";
    else if (!dynamic_cast<TTable*>(dataSet))
        warning = "QBF called for a Grid with a wrong DataSource Type";
    if (warning) {
        MessageDlg(warning, TMsgDlgType::mtWarning, TMsgDlgButtons{TMsgDlgBtn::mbOK});
        return;
    }
    // The dynamic_cast above has proved the type. OKBtnClick repeats this cast without a check and
    // relies on it.
    auto* table = static_cast<TTable*>(dataSet);
    gridQBF->SetDefaultRowHeight(16);
    gridQBF->SetScrollBars(TScrollStyle::ssVertical);
    gridQBF->SetColCount(3);
    // Zero width hides the field names. They travel with their rows when dragged, so OKBtnClick
    // finds them in the new order.
    gridQBF->SetColWidths(2, 0);
    gridQBF->SetRowCount(FGrid->GetFieldCount() + 1);
    gridQBF->SetCells(0, 0, " Field ");
    TGridOptions options = gridQBF->GetOptions() + TGridOptions{goRowMoving};
    if (FQueryMode) {
        SetCaption(" Query For Table " + table->GetTableName());
        gridQBF->SetCells(1, 0, " Value ");
        options.Include(goEditing);
        gridQBF->SetColWidths(0, 150);
        gridQBF->SetColWidths(1, 150);
    } else {
        SetCaption(" Sort Order For Table " + table->GetTableName());
        gridQBF->SetCells(1, 0, "");
        options.Exclude(goEditing);
        // Column 0 nearly fills the 305-pixel grid, which pushes the unused value column out of
        // view.
        gridQBF->SetColWidths(0, 300);
        gridQBF->SetColWidths(1, 300);
    }
    gridQBF->SetOptions(options);
    gridQBF->SetColWidths(2, 0);
    int row = 1;
    for (int i = 0; i < FGrid->GetFieldCount(); ++i) {
        TField* field = FGrid->GetFields(i);
        if (TakesNoRow(field)) {
            // Gives back the row reserved for this field: with five fields, one of them a memo,
            // the count drops from 6 to 5 and rows 1 to 4 are filled.
            gridQBF->SetRowCount(gridQBF->GetRowCount() - 1);
            continue;
        }
        gridQBF->SetCells(0, row, field->GetDisplayLabel());
        // Clears what an earlier showing may have left here.
        gridQBF->SetCells(1, row, "");
        gridQBF->SetCells(2, row, field->GetFieldName());
        ++row;
    }
    dlgGdDBQbf = this;
    try {
        ShowModal();
    } catch (...) {
        dlgGdDBQbf = nullptr;
        throw;
    }
    dlgGdDBQbf = nullptr;
}

void TdlgGdDBQbf::OKBtnClick() {
    SetModalResult(mrOk);
    auto* table = static_cast<TTable*>(FGrid->GetDataSource()->GetDataSet());
    int last = gridQBF->GetRowCount() - 1;
    // A sort uses at most the top ten rows: with 14 fields, rows 1 to 10 form the index.
    if (!FQueryMode) last = std::min(last, 10);
    std::string fields;
    std::vector<int> rows;
    for (int row = 1; row <= last; ++row) {
        // Blank values set no condition: "Paris" for City, nothing for Country and "1999" for Year
        // give "City;Year" and rows 1 and 3.
        if (FQueryMode && gridQBF->GetCells(1, row).empty()) continue;
        fields += (fields.empty() ? "" : ";") + gridQBF->GetCells(2, row);
        rows.push_back(row);
    }
    if (FQueryMode && !fields.empty()) {
        // The records whose index fields equal the typed values: a range
        // from the values to the same values. The values go into the range
        // keys before anything else changes, so that a value its field
        // refuses leaves the table's index, range and rows as they were.
        auto assign = [&] {
            for (int row : rows) table->FieldByName(gridQBF->GetCells(2, row))->SetAsString(gridQBF->GetCells(1, row));
        };
        try {
            table->SetRangeStart();
            assign();
            table->SetRangeEnd();
            assign();
        } catch (...) {
            table->Cancel();
            throw;
        }
        table->Cancel();
        table->SetIndexFieldNames(fields);
        table->ApplyRange();
    } else {
        // Also reached by a query with no values, where the empty list drops the index fields and
        // all records show again. A sort likewise ends any earlier range.
        table->SetIndexFieldNames(fields);
        table->CancelRange();
    }
    table->Refresh();
    Hide();
}

void TdlgGdDBQbf::CancelBtnClick() {
    SetModalResult(mrCancel);
    Hide();
}

void TdlgGdDBQbf::KeyPressed(char16_t& key) {
    // Setting the result is enough to end the modal loop.
    if (key == 27) SetModalResult(mrCancel);
}
