/*
 * Gives the extended grid its title-click sorting. Once loaded, the grid fills empty title
 * handlers with its own: TitleButtonClick finds the dataset and passes it to SortTable or
 * SortQuery, and GetTitleButtonParams turns the recorded result into a marker. The three fields
 * FSortFieldName, FSorted and FAscending link the two.
 */
#include "controls/grids/GdXcDBGrid.h"

#include "controls/grids/GdGridCoreImpl.h"
#include "controls/grids/GdXcColSelect.h"
#include "db/DBTables.h"

template class TGdGridCore<TXcDBGrid, TGdXcDBGridControls>;

TGdXcDBGrid::TGdXcDBGrid(TComponent* owner) : TGdGridCore(owner) {}

void TGdXcDBGrid::SetExtendedScroll(bool value) {
    if (value == FExtendedScroll) return;
    FExtendedScroll = value;
    InvalidateGrid();
}

bool TGdXcDBGrid::BasePaintsTitles() const { return GetTitleButtons() || GetFixedCols() > 0; }

bool TGdXcDBGrid::BaseAllowsEditor(TField* field) {
    // Editing is allowed unless an OnShowEditor handler clears the flag.
    bool allowed = true;
    if (OnShowEditor) OnShowEditor(this, field, allowed);
    return allowed;
}

TModalResult TGdXcDBGrid::RunColumnChooser() { return RunColumnChooserFor(this, GdXcColSelectFrm); }

void TGdXcDBGrid::Loaded() {
    TGdGridCore::Loaded();
    if (IsDesigning()) return;
    // Handlers the form has set by now are kept, so this must follow the base class's loading.
    if (!OnGetBtnParams)
        OnGetBtnParams = [this](TObject* sender, TField* field, TFont* font, TColor& background, TSortMarker& marker,
                                bool isDown) { GetTitleButtonParams(sender, field, font, background, marker, isDown); };
    if (!OnTitleBtnClick)
        OnTitleBtnClick = [this](TObject* sender, int col, TField* field) { TitleButtonClick(sender, col, field); };
}

void TGdXcDBGrid::GetTitleButtonParams(TObject*, TField* field, TFont*, TColor&, TSortMarker& sortMarker, bool) {
    if (!field || field->GetFieldName() != FSortFieldName) return;
    // Titles of other fields returned above, their marker untouched.
    sortMarker = !FSorted ? smkNone : FAscending ? smkUp : smkDown;
}

void TGdXcDBGrid::TitleButtonClick(TObject*, int, TField* field) {
    if (!GetTitleButtons() || !field) return;
    TDataSet* dataSet = GetDataSource() ? GetDataSource()->GetDataSet() : nullptr;
    if (!dataSet || !dataSet->GetActive()) return;
    auto* table = dynamic_cast<TTable*>(dataSet);
    auto* query = dynamic_cast<TQuery*>(dataSet);
    if (!table && !query) return;
    // Sorting may close the dataset and free its fields: the name is kept.
    const std::string fieldName = field->GetFieldName();
    // Each way out below enables the controls again, the failing one included.
    dataSet->DisableControls();
    try {
        if (table) SortTable(table, fieldName);
        else SortQuery(query, fieldName);
    } catch (...) {
        dataSet->EnableControls();
        throw;
    }
    dataSet->EnableControls();
}

void TGdXcDBGrid::SortTable(TTable* table, const std::string& fieldName) {
    // Runs after an index was accepted; the sort is recorded last, so an attempt that throws
    // leaves the old record in place.
    auto sorted = [&] {
        table->First();
        table->Refresh();
        FSortFieldName = fieldName;
        FSorted = true;
    };
    try {
        table->UpdateIndexDefs();
        // A new field starts ascending and a repeated click reverses it: NAME, NAME, CITY sorts
        // up, down, up.
        FAscending = fieldName != FSortFieldName ? true : !FAscending;
        if (!FAscending) {
            // A descending index is named after its field with a D appended.
            try {
                table->SetIndexName(fieldName + "D");
                sorted();
                return;
            } catch (const Exception&) {
                // Without a usable descending index the click falls back to the ascending attempts
                // below.
                FAscending = true;
            }
        }
        try {
            // Three ascending attempts follow: an index over the field, an index named like the
            // field, and the primary index when it covers exactly this field.
            table->SetIndexFieldNames(fieldName);
            sorted();
            return;
        } catch (const Exception&) {
        }
        try {
            table->SetIndexName(fieldName);
            sorted();
            return;
        } catch (const Exception&) {
        }
        table->UpdateIndexDefs();
        TIndexDefs* defs = table->GetIndexDefs();
        for (int i = 0; i < defs->GetCount(); ++i) {
            const TIndexDef& def = defs->GetItem(i);
            if (def.Fields != fieldName || !def.Options.Contains(ixPrimary)) continue;
            try {
                table->SetIndexName("PrimaryKey");
            } catch (const Exception&) {
                table->SetIndexName("Primary");
            }
            sorted();
            return;
        }
    } catch (const Exception&) {
        // Reached when a step outside the inner attempts fails: the table returns to its default
        // order and the sort is forgotten.
        table->SetIndexFieldNames("");
        table->First();
        table->Refresh();
        FSortFieldName.clear();
        FSorted = false;
    }
}

void TGdXcDBGrid::SortQuery(TQuery* query, const std::string& fieldName) {
    std::string text = query->GetSQL()->GetText();
    const std::string original = text;
    // The query is closed before its text changes and opened again by tryOrder.
    query->Close();
    // The clause from ORDER BY on goes; the line break that ends the text stays.
    const size_t at = UpperCase(text).find("ORDER BY");
    if (at != std::string::npos) text.erase(at, text.size() - at - 1);
    FAscending = fieldName != FSortFieldName ? true : !FAscending;
    const std::string direction = FAscending ? "" : " DESC";
    auto tryOrder = [&](const std::string& name) {
        try {
            query->GetSQL()->SetText(text + "ORDER BY " + name + direction);
            query->Open();
            FSortFieldName = fieldName;
            FSorted = true;
            return true;
        } catch (const Exception&) {
            return false;
        }
    };
    // The quoted name doubles a quotation mark inside it.
    std::string quoted = "\"";
    for (char c : fieldName) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    // The plain name is tried first, then the quoted one, for names that SQL does not take bare:
    // a"b becomes "a""b".
    if (tryOrder(fieldName) || tryOrder(quoted + "\"")) return;
    // Neither form worked, so the query runs again with the text it had.
    query->GetSQL()->SetText(original);
    query->Open();
}
