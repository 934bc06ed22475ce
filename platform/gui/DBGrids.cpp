// The data grid: columns, the grid's data link and the grid itself.
#include "gui/DBGrids.h"

#include <algorithm>
#include <typeinfo>

#include <QFontMetrics>

#include "gui/DBCtrls.h"
#include "gui/Dialogs.h"
#include "gui/Forms.h"
#include "gui/Menus.h"

namespace {

// Shows the records of a dataset as rows of cells and lets the user move through them, select,
// edit, insert and delete. The grid keeps no records itself: its data link buffers about as many
// as fit, and painting points the link at the row being drawn and then back. Columns store the
// values set on them, flagged in a set, and take the rest from their field or the grid. Dataset
// notices arrive through the link; changes of columns, fonts or options end in InternalLayout,
// guarded by two lock counters. Typed text waits in FEditText until the link has it written to the
// field.
int TextHeightOf(const TFont* font) { return QFontMetrics(font->QtFont()).height(); }

int TextWidthOf(const TFont* font, const std::string& text) {
    return QFontMetrics(font->ToQFont()).horizontalAdvance(QString::fromStdString(text));
}

// Fields whose text an editor cannot change.
bool IsNonTextType(TFieldType type) {
    switch (type) {
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
        case ftMemo:
        case ftGraphic:
        case ftFmtMemo:
        case ftParadoxOle:
        case ftDBaseOle:
        case ftTypedBinary:
        case ftCursor:
        case ftReference:
        case ftDataSet:
            return true;
        default:
            return false;
    }
}

// Whether the dataset numbers its records, so that its record count and
// record number are cheap to ask (the dataset's own protected answer).
struct TSequencedQuery : TDataSet {
    static bool Of(TDataSet* dataSet) {
        // A protected member may be named through the derived class, yet since it is inherited the
        // pointer has the base's type. So it can be called on a plain TDataSet, and no object of
        // this struct is ever made.
        bool (TDataSet::*hasRecordNumbers)() = &TSequencedQuery::HasRecordNumbers;
        return (dataSet->*hasRecordNumbers)();
    }
};

bool IsSequenced(TDataSet* dataSet) { return TSequencedQuery::Of(dataSet); }

}   // namespace

// ---------------------------------------------------------------------------
// TColumnTitle

TColumnTitle::TColumnTitle(TColumn* column) : FColumn(column), FFont(new TFont) {
    RefreshDefaultFont();
    // Hooked after the first copy from the grid's title font, so that copy is not taken for a font
    // set on the title. Later copies are kept out by FSettingFont.
    FFont->OnChange = [this](TObject*) { FontChanged(); };
}

TColumnTitle::~TColumnTitle() { delete FFont; }

// Copies just the values that are flagged on the source; what it takes from defaults leaves this
// title as it was. TColumn::Assign resets the title first, so there the result matches the source.
void TColumnTitle::Assign(const TPersistent* source) {
    auto* other = dynamic_cast<const TColumnTitle*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    const TColumnValues values = other->FColumn->GetAssignedValues();
    if (values.Contains(cvTitleCaption)) SetCaption(other->GetCaption());
    if (values.Contains(cvTitleAlignment)) SetAlignment(other->GetAlignment());
    if (values.Contains(cvTitleColor)) SetColor(other->GetColor());
    if (values.Contains(cvTitleFont)) SetFont(other->GetFont());
}

// While no field is found, as with a closed dataset that builds its own fields, the title shows
// the column's field name in place of the display label.
std::string TColumnTitle::DefaultCaption() const {
    if (TField* field = FColumn->GetField()) return field->GetDisplayLabel();
    return FColumn->GetFieldName();
}

std::string TColumnTitle::GetCaption() const {
    return FColumn->FAssignedValues.Contains(cvTitleCaption) ? FCaption : DefaultCaption();
}

void TColumnTitle::SetCaption(const std::string& value) {
    // The flag is part of the test because FCaption alone does not tell a default from a set
    // value. On a fresh column FCaption is empty, so SetCaption("") must still set the flag, or
    // the field's label would go on showing.
    if (FColumn->FAssignedValues.Contains(cvTitleCaption) && value == FCaption) return;
    FCaption = value;
    FColumn->FAssignedValues.Include(cvTitleCaption);
    FColumn->ChangedLayout();
}

TAlignment TColumnTitle::GetAlignment() const {
    return FColumn->FAssignedValues.Contains(cvTitleAlignment) ? FAlignment : taLeftJustify;
}

void TColumnTitle::SetAlignment(TAlignment value) {
    FAlignment = value;
    FColumn->FAssignedValues.Include(cvTitleAlignment);
    FColumn->ChangedLayout();
}

TFont* TColumnTitle::GetFont() const { return FFont; }

// The cvTitleFont flag is not set here: the font's OnChange leads to FontChanged, which sets it
// and asks for a new layout.
void TColumnTitle::SetFont(TFont* value) { FFont->Assign(value); }

TColor TColumnTitle::GetColor() const {
    if (FColumn->FAssignedValues.Contains(cvTitleColor)) return FColor;
    TCustomDBGrid* grid = FColumn->GetGrid();
    return grid ? grid->GetFixedColor() : clBtnFace;
}

void TColumnTitle::SetColor(TColor value) {
    FColor = value;
    FColumn->FAssignedValues.Include(cvTitleColor);
    FColumn->ChangedLayout();
}

void TColumnTitle::FontChanged() {
    // FSettingFont belongs to the column and serves both its own font and the title's. It is on
    // while a grid font is being copied in, so such a copy does not count as a font of the title's
    // own.
    if (FColumn->FSettingFont) return;
    FColumn->FAssignedValues.Include(cvTitleFont);
    FColumn->ChangedLayout();
}

// Copies the grid's title font as long as the title has none of its own. A column outside a grid
// keeps the font it has.
void TColumnTitle::RefreshDefaultFont() {
    if (FColumn->FAssignedValues.Contains(cvTitleFont)) return;
    TCustomDBGrid* grid = FColumn->GetGrid();
    if (!grid) return;
    FColumn->FSettingFont = true;
    FFont->Assign(grid->GetTitleFont());
    FColumn->FSettingFont = false;
}

void TColumnTitle::RestoreDefaults() {
    const bool fontAssigned = FColumn->FAssignedValues.Contains(cvTitleFont);
    // The flags go before the font is refreshed, since RefreshDefaultFont returns at once while
    // cvTitleFont is set. FColor and FAlignment keep their old values, which are not read without
    // their flags. The grid is told by TColumn::RestoreDefaults, not from here.
    FColumn->FAssignedValues -= TColumnValues{cvTitleColor, cvTitleCaption, cvTitleAlignment, cvTitleFont};
    FCaption.clear();
    if (fontAssigned) RefreshDefaultFont();
}

// ---------------------------------------------------------------------------
// TColumn

TColumn::TColumn(TCollection* collection)
    : TCollectionItem(collection), FFont(new TFont), FPickList(new TStringList) {
    // The title must exist before RefreshDefaultFont runs, as that passes the refresh on to the
    // title.
    FTitle = new TColumnTitle(this);
    RefreshDefaultFont();
    FTitle->RefreshDefaultFont();
    FFont->OnChange = [this](TObject*) { FontChanged(); };
}

TColumn::~TColumn() {
    delete FTitle;
    delete FFont;
    delete FPickList;
}

TCustomDBGrid* TColumn::GetGrid() const {
    // A grid's own columns (nearly always) are told by their type alone:
    // a grid asks for each cell it paints.
    TCollection* collection = GetCollection();
    auto* columns = collection && typeid(*collection) == typeid(TDBGridColumns)
                        ? static_cast<TDBGridColumns*>(collection)
                        : dynamic_cast<TDBGridColumns*>(collection);
    return columns ? columns->GetGrid() : nullptr;
}

std::string TColumn::GetDisplayName() const {
    return FFieldName.empty() ? TCollectionItem::GetDisplayName() : FFieldName;
}

void TColumn::Assign(const TPersistent* source) {
    auto* other = dynamic_cast<const TColumn*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    // The getters used below are not const, because reading a default may look up the field and
    // store it. The source's own settings are not altered.
    auto* from = const_cast<TColumn*>(other);
    // Holds the notices of the setters below, so a column in a grid causes one refresh at
    // EndUpdate and not one per value.
    if (GetCollection()) GetCollection()->BeginUpdate();
    try {
        // Clears this column's own values first; those the source has not set then fall back to
        // defaults here as well.
        RestoreDefaults();
        SetFieldName(from->FFieldName);
        const TColumnValues values = from->FAssignedValues;
        if (values.Contains(cvColor)) SetColor(from->GetColor());
        if (values.Contains(cvWidth)) SetWidth(from->GetWidth());
        if (values.Contains(cvFont)) SetFont(from->GetFont());
        if (values.Contains(cvAlignment)) SetAlignment(from->GetAlignment());
        if (values.Contains(cvReadOnly)) SetReadOnly(from->GetReadOnly());
        FTitle->Assign(from->FTitle);
        // From here on the members are written directly, with no notice of their own. The popup
        // menu is shared between the two columns, not copied.
        FVisible = from->FVisible;
        FButtonStyle = from->FButtonStyle;
        DropDownRows = from->DropDownRows;
        FPickList->Assign(from->FPickList);
        FPopupMenu = from->FPopupMenu;
    } catch (...) {
        if (GetCollection()) GetCollection()->EndUpdate();
        throw;
    }
    if (GetCollection()) GetCollection()->EndUpdate();
}

void TColumn::SetFieldName(const std::string& value) {
    // An equal name is not enough to return: a field held from before may have been renamed since,
    // and must then be dropped so that GetField looks again by name.
    if (value == FFieldName && (!FField || FField->GetFieldName() == value)) return;
    FFieldName = value;
    FField = nullptr;
    Changed(false);
}

TField* TColumn::GetField() {
    // The field is looked up when first asked for and then kept. A failed search is not
    // remembered, so a field that appears later is found on a later call.
    if (!FField && !FFieldName.empty()) {
        TCustomDBGrid* grid = GetGrid();
        TDataSet* dataSet = grid ? grid->GetDataLink()->GetDataSet() : nullptr;
        // Default fields exist only while the dataset is open, so a closed dataset is searched
        // only if its fields were defined in advance.
        if (dataSet && (dataSet->GetActive() || !dataSet->GetDefaultFields()))
            SetField(dataSet->FindField(FFieldName));
    }
    return FField;
}

void TColumn::SetField(TField* value) {
    if (value == FField) return;
    FField = value;
    // A null field leaves FFieldName alone, so the column can find its field again by name.
    if (!value) return;
    FFieldName = value->GetFieldName();
    // Asks the field to tell the grid when it is destroyed. TCustomDBGrid::Notification then
    // clears FField, which would otherwise dangle.
    if (TCustomDBGrid* grid = GetGrid()) value->FreeNotification(grid);
}

// The wider of the data and the title decides. With a display width of 10 and a "0" of 7 pixels
// the data needs 10 * 7 + 4 = 74; a caption of 90 pixels needs 94, so the column gets 94.
int TColumn::DefaultWidth() {
    TCustomDBGrid* grid = GetGrid();
    if (!grid) return 64;
    TField* field = GetField();
    if (!field) return grid->GetDefaultColWidth();
    // A field told very long (a text column of 2 GiB) gets no wider a
    // column than a window can be: its width overflowed, and the grid then
    // had no cell to open its editor on.
    constexpr int64_t WidestWindow = 16777215;
    // The product is taken in 64 bits and capped before the cast to int. A display width of
    // 2147483647 at 7 pixels gives about 15 billion, far past an int, and comes out as 16777215.
    const int64_t width =
        std::min<int64_t>(int64_t{field->GetDisplayWidth()} * TextWidthOf(GetFont(), "0") + 4, WidestWindow);
    const int titleWidth = TextWidthOf(FTitle->GetFont(), FTitle->GetCaption()) + 4;
    return std::max(static_cast<int>(width), titleWidth);
}

int TColumn::GetWidth() { return FAssignedValues.Contains(cvWidth) ? FWidth : DefaultWidth(); }

void TColumn::SetWidth(int value) {
    // A width equal to the default is not recorded, so the column goes on following its field and
    // font. HandleColumnWidthsChange relies on this: it passes the widths of the shown columns,
    // and those not resized stay at their default. Once a width is recorded it stays so, even if
    // set to the default value.
    if (!FAssignedValues.Contains(cvWidth) && value == DefaultWidth()) return;
    if (FAssignedValues.Contains(cvWidth) && value == FWidth) return;
    FWidth = value;
    FAssignedValues.Include(cvWidth);
    Changed(false);
}

TFont* TColumn::DefaultFont() const {
    TCustomDBGrid* grid = GetGrid();
    return grid ? grid->GetFont() : FFont;
}

TFont* TColumn::GetFont() { return FFont; }

void TColumn::SetFont(TFont* value) { FFont->Assign(value); }

// A change made by the user of the column marks the font as its own; a copy made by
// RefreshDefaultFont, with FSettingFont on, does not.
void TColumn::FontChanged() {
    if (FSettingFont) return;
    FAssignedValues.Include(cvFont);
    FTitle->RefreshDefaultFont();
    Changed(false);
}

void TColumn::RefreshDefaultFont() {
    if (!FAssignedValues.Contains(cvFont)) {
        TCustomDBGrid* grid = GetGrid();
        if (grid) {
            FSettingFont = true;
            FFont->Assign(grid->GetFont());
            FSettingFont = false;
        }
    }
    // Done even if the column has a font of its own: the title has a separate flag and tests it
    // itself.
    FTitle->RefreshDefaultFont();
}

TColor TColumn::DefaultColor() const {
    TCustomDBGrid* grid = GetGrid();
    return grid ? grid->GetColor() : clWindow;
}

TColor TColumn::GetColor() { return FAssignedValues.Contains(cvColor) ? FColor : DefaultColor(); }

// Unlike SetWidth, this records the colour even if it equals the default, and the column then no
// longer follows the grid's colour. SetAlignment and SetReadOnly work the same way.
void TColumn::SetColor(TColor value) {
    FColor = value;
    FAssignedValues.Include(cvColor);
    Changed(false);
}

TAlignment TColumn::DefaultAlignment() {
    TField* field = GetField();
    return field ? field->GetAlignment() : taLeftJustify;
}

TAlignment TColumn::GetAlignment() {
    return FAssignedValues.Contains(cvAlignment) ? FAlignment : DefaultAlignment();
}

void TColumn::SetAlignment(TAlignment value) {
    FAlignment = value;
    FAssignedValues.Include(cvAlignment);
    Changed(false);
}

// A column without a field is not read-only by default; CanEditModify refuses it for the missing
// field instead.
bool TColumn::DefaultReadOnly() {
    TField* field = GetField();
    return field && field->GetReadOnly();
}

bool TColumn::GetReadOnly() { return FAssignedValues.Contains(cvReadOnly) ? FReadOnly : DefaultReadOnly(); }

void TColumn::SetReadOnly(bool value) {
    FReadOnly = value;
    FAssignedValues.Include(cvReadOnly);
    Changed(false);
}

void TColumn::SetVisible(bool value) {
    if (value == FVisible) return;
    FVisible = value;
    // True reports a change to the whole collection, so TDBGridColumns::Update gets no item and
    // lays out the grid. False names this column, and just its cells and width are refreshed.
    Changed(true);
}

void TColumn::SetButtonStyle(TColumnButtonStyle value) {
    if (value == FButtonStyle) return;
    FButtonStyle = value;
    Changed(false);
}

void TColumn::RestoreDefaults() {
    // Remembered before the flags are cleared, as the grid's font needs copying only if the column
    // had one of its own. The field name, visibility, button style, pick list and menu are not
    // defaults in this sense and stay.
    const bool fontAssigned = FAssignedValues.Contains(cvFont);
    FTitle->RestoreDefaults();
    FAssignedValues = {};
    if (fontAssigned) RefreshDefaultFont();
    Changed(false);
}

// ---------------------------------------------------------------------------
// TDBGridColumns

TDBGridColumns::TDBGridColumns(TCustomDBGrid* grid)
    : TCollection([](TCollection* c) { return new TColumn(c); }), FGrid(grid) {}

TColumn* TDBGridColumns::Add() {
    if (FState == csDefault) {
        // The first column of the program's own replaces the default ones.
        BeginUpdate();
        try {
            Clear();
            // Set before EndUpdate, because the layout that its notice starts would fill a list
            // still marked csDefault with the dataset's fields again.
            FState = csCustomized;
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
    }
    return AddDefault();
}

// Adds a column without touching FState, unlike Add. InternalLayout uses it to build the default
// columns, and RebuildColumns to fill a list it has already marked as customized.
TColumn* TDBGridColumns::AddDefault() {
    // The grid hears of the new column once it is whole.
    BeginUpdate();
    TColumn* column = nullptr;
    try {
        column = static_cast<TColumn*>(TCollection::Add());
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return column;
}

void TDBGridColumns::SetState(TDBGridColumnsState value) {
    if (value == FState) return;
    // Going back to default drops the columns, and the next layout builds them from the dataset.
    // Going to customized keeps the present columns and just stops them from following the fields.
    if (value == csDefault) {
        BeginUpdate();
        try {
            Clear();
            FState = csDefault;
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
    } else {
        FState = csCustomized;
    }
}

// Replaces the columns with one per visible field and leaves them customized, so later changes of
// the fields do not rebuild them. Without a dataset the list ends up empty, but still customized.
void TDBGridColumns::RebuildColumns() {
    TDataSet* dataSet = FGrid ? FGrid->GetDataLink()->GetDataSet() : nullptr;
    BeginUpdate();
    try {
        Clear();
        FState = csCustomized;
        if (dataSet) {
            for (int i = 0; i < dataSet->GetFieldCount(); ++i) {
                TField* field = dataSet->GetFields()->GetField(i);
                if (!field->GetVisible()) continue;
                TColumn* column = AddDefault();
                column->FFieldName = field->GetFieldName();
                column->SetField(field);
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TDBGridColumns::RestoreDefaults() {
    BeginUpdate();
    try {
        for (int i = 0; i < GetCount(); ++i) GetItem(i)->RestoreDefaults();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TDBGridColumns::Update(TCollectionItem* item) {
    // While the grid loads nothing is done per column; Loaded lays everything out once at the end.
    if (!FGrid || FGrid->IsLoading() || FGrid->IsDestroying()) return;
    if (!item) {
        FGrid->HandleLayoutChange();
        return;
    }
    auto* column = static_cast<TColumn*>(item);
    const int raw = FGrid->DataToRawColumn(column->GetIndex());
    // A column can be in the collection before the grid has been given a place for it. The next
    // layout then sets its width.
    if (raw >= FGrid->GetColCount()) return;
    FGrid->InvalidateCol(raw);
    // A hidden column stays in the grid with the width -1. MoveCol, when given a direction, and
    // Tab pass over columns whose width is not above zero.
    FGrid->SetColWidths(raw, column->Showing() ? column->GetWidth() : -1);
}

// ---------------------------------------------------------------------------
// TGridDataLink

int TGridDataLink::GetMappedIndex(int columnIndex) const {
    // The map has one entry per column in column order, holding the field's index in the dataset.
    // The result -1 covers both an index out of range and a column whose field was not found.
    if (columnIndex < 0 || columnIndex >= static_cast<int>(FFieldMap.size())) return -1;
    return FFieldMap[static_cast<size_t>(columnIndex)];
}

TField* TGridDataLink::GetFields(int index) const {
    TDataSet* dataSet = GetDataSet();
    const int mapped = GetMappedIndex(index);
    // The field count is tested as well because the dataset's fields may have changed since the
    // map was built.
    if (!dataSet || mapped < 0 || mapped >= dataSet->GetFieldCount()) return nullptr;
    return dataSet->GetFields()->GetField(mapped);
}

bool TGridDataLink::AddMapping(const std::string& fieldName) {
    TDataSet* dataSet = GetDataSet();
    int index = -1;
    if (dataSet && !fieldName.empty()) {
        if (TField* field = dataSet->FindField(fieldName)) index = dataSet->GetFields()->IndexOf(field);
    }
    // An entry is added even when no field is found. Without it, the entries of the columns that
    // follow would move up by one and name the wrong fields.
    FFieldMap.push_back(index);
    return index >= 0;
}

void TGridDataLink::Reset() {
    // Escape works in two steps. Text typed but not yet written is dropped first and the record
    // stays in edit; with nothing typed, the dataset's own edit is cancelled.
    if (FModified)
        RecordChanged(nullptr);
    else if (TDataSet* dataSet = GetDataSet())
        dataSet->Cancel();
}

int TGridDataLink::MoveBy(int distance) {
    TDataSet* dataSet = GetDataSet();
    return dataSet ? dataSet->MoveBy(distance) : 0;
}

bool TGridDataLink::GetBOF() const {
    TDataSet* dataSet = GetDataSet();
    return dataSet && dataSet->GetBof();
}

bool TGridDataLink::GetEOF() const {
    TDataSet* dataSet = GetDataSet();
    return dataSet && dataSet->GetEof();
}

void TGridDataLink::ActiveChanged() {
    FModified = false;
    FLayoutHeld = false;
    if (!GetActive())
        if (TDataSet* dataSet = GetDataSet(); dataSet && dataSet->Reopening()) {
            FLayoutHeld = FGrid->HoldLayoutOverReopen();
            return;
        }
    FGrid->HandleLinkActive(GetActive());
}

void TGridDataLink::ReopenEnded() {
    // ActiveChanged clears the flag, so if it is still set here no other change of state came in
    // between. The handling put off is then done with the link as it is now.
    if (!FLayoutHeld) return;
    FLayoutHeld = false;
    FGrid->HandleLinkActive(GetActive());
}

void TGridDataLink::DataSetChanged() {
    FGrid->DataChanged();
    // The grid has been refreshed from the dataset, so text typed before no longer waits to be
    // written.
    FModified = false;
}

void TGridDataLink::DataSetScrolled(int distance) { FGrid->HandleDataScroll(distance); }

void TGridDataLink::FocusControl(TField*& field) {
    if (!field) return;
    FGrid->SetSelectedField(field);
    // The move can fail: the field may have no column, or an OnColExit handler may have gone
    // elsewhere. The caller's pointer is set to null just when this grid has really taken the
    // focus for the field, which marks the request as met.
    if (FGrid->GetSelectedField() == field && FGrid->AcquireFocusIfAllowed()) {
        field = nullptr;
        FGrid->ShowEditor();
    }
}

void TGridDataLink::EditingChanged() { FGrid->EditingChanged(); }

void TGridDataLink::LayoutChanged() {
    // The old value is put back rather than false, so a call nested in another does not end the
    // outer one's mark too early.
    const bool saved = FGrid->FLayoutFromDataset;
    FGrid->FLayoutFromDataset = true;
    try {
        FGrid->HandleLayoutChange();
    } catch (...) {
        FGrid->FLayoutFromDataset = saved;
        throw;
    }
    FGrid->FLayoutFromDataset = saved;
    // Runs even if the layout was refused because of a lock, so rows, scroll bar and cells still
    // follow the dataset.
    DataSetChanged();
}

void TGridDataLink::RecordChanged(TField* field) {
    FGrid->RecordChanged(field);
    FModified = false;
}

void TGridDataLink::UpdateData() {
    // Writing to a field can make the dataset ask for the data again. That inner request returns
    // at once, or the same text would be written twice.
    if (FInUpdateData) return;
    FInUpdateData = true;
    try {
        // FModified is cleared only after the write succeeds. If the field rejects the text, the
        // exception leaves it set and the text is tried again at the next request.
        if (FModified) FGrid->UpdateData();
        FModified = false;
    } catch (...) {
        FInUpdateData = false;
        throw;
    }
    FInUpdateData = false;
}

// ---------------------------------------------------------------------------
// TDBGridInplaceEdit

void TDBGridInplaceEdit::UpdateContents() {
    auto* grid = dynamic_cast<TCustomDBGrid*>(GetGrid());
    if (grid) {
        const int index = grid->GetSelectedIndex();
        SetEditStyle(grid->GetEditStyle(grid->GetCol(), grid->GetRow()));
        if (index >= 0 && index < grid->GetColumns()->GetCount()) {
            TColumn* column = grid->GetColumns()->GetItem(index);
            DropDownRows = column->DropDownRows;
            GetPickList()->Assign(column->GetPickList());
        } else {
            GetPickList()->Clear();
        }
        // The limit (GetEditLimit) is the field's, in its characters or bytes.
        SetMaxLengthInCharacters(FieldLimitInCharacters(grid->GetSelectedField()));
    }
    // Called last, so the inherited part works with the style, list and limit of this column.
    TInplaceEditList::UpdateContents();
}

// ---------------------------------------------------------------------------
// TCustomDBGrid: construction and properties

TCustomDBGrid::TCustomDBGrid(TComponent* owner)
    : TCustomGrid(owner),
      FDataLink(new TGridDataLink(this)),
      FColumns(new TDBGridColumns(this)),
      FBookmarks(new TBookmarkList(FDataLink)),
      FTitleFont(new TFont) {
    FTitleFont->Assign(GetFont());
    FTitleFont->OnChange = [this](TObject*) { TitleFontChanged(); };
    FOptions = {dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines,
                dgTabs, dgConfirmDelete, dgCancelOnExit};
    FBookmarks->OnChange = [this](TObject*) { InvalidateGrid(); };
    // FOptions was assigned directly, so the base grid's options have to be derived from it here;
    // SetOptions would do both.
    SetGridOptionsFrom(FOptions);
    // A start that suits the default options: the indicator and one column, the title row and one
    // more row. InternalLayout then sets the real shape.
    SetColCount(2);
    SetRowCount(2);
    SetColWidths(0, IndicatorWidth);
    HandleLayoutChange();
}

TCustomDBGrid::~TCustomDBGrid() {
    // Makes IsDestroying true first. Notices set off while the parts are freed then return early
    // instead of reaching columns or bookmarks that are already gone.
    Destroying();
    // The link is detached while the other parts still exist, since this can call back into the
    // grid.
    FDataLink->SetDataSource(nullptr);
    delete FBookmarks;
    FBookmarks = nullptr;
    delete FColumns;
    // Notification and TitleFontChanged test this pointer and do nothing once it is null.
    FColumns = nullptr;
    delete FDataLink;
    FDataLink = nullptr;
    delete FTitleFont;
}

void TCustomDBGrid::SetDataSource(TDataSource* value) {
    if (value == FDataLink->GetDataSource()) return;
    // Bookmarks mark places in the old dataset and mean nothing in the new one, so they go before
    // the source changes.
    FBookmarks->Clear();
    FDataLink->SetDataSource(value);
    if (value) value->FreeNotification(this);
    // Brings layout, bookmarks and scroll bar in line with the new source, whether or not the link
    // has sent a notice of its own.
    HandleLinkActive(FDataLink->GetActive());
}

// Translates the options the base grid understands. Titles, indicator, multiple selection and the
// like are handled in this class. Row sizing is not among them, because the layout gives the
// record rows one common height.
void TCustomDBGrid::SetGridOptionsFrom(TDBGridOptions value) {
    TGridOptions options{goFixedVertLine, goFixedHorzLine};
    if (value.Contains(dgColLines)) options.Include(goVertLine);
    if (value.Contains(dgRowLines)) options.Include(goHorzLine);
    if (value.Contains(dgColumnResize)) options += TGridOptions{goColSizing, goColMoving};
    if (value.Contains(dgTabs)) options.Include(goTabs);
    if (value.Contains(dgRowSelect)) options.Include(goRowSelect);
    if (value.Contains(dgEditing)) options.Include(goEditing);
    if (value.Contains(dgAlwaysShowEditor)) options.Include(goAlwaysShowEditor);
    TCustomGrid::SetOptions(options);
}

void TCustomDBGrid::SetOptions(TDBGridOptions value) {
    // With whole rows selected there is no single cell to keep an editor on. Dropped before the
    // comparison, so a set that differs in nothing else counts as unchanged.
    if (value.Contains(dgRowSelect)) value.Exclude(dgAlwaysShowEditor);
    if (value == FOptions) return;
    const TDBGridOptions old = FOptions;
    FOptions = value;
    SetGridOptionsFrom(value);
    // Without multiple selection the selected rows could no longer be seen or changed by the user,
    // so the list is emptied.
    if (old.Contains(dgMultiSelect) && !value.Contains(dgMultiSelect)) {
        FBookmarks->Clear();
        FSelecting = false;
    }
    const TDBGridOptions layout{dgTitles, dgIndicator, dgColLines, dgRowLines};
    // The * is set intersection, leaving the options that change the fixed cells or the row
    // height. Switching dgTabs alone gives equal sets on both sides and costs no layout.
    if ((old * layout) != (value * layout)) HandleLayoutChange();
    InvalidateGrid();
}

void TCustomDBGrid::SetReadOnly(bool value) {
    if (value == FReadOnly) return;
    FReadOnly = value;
    if (value) HideEditor();
    InvalidateGrid();
}

void TCustomDBGrid::TitleFontChanged() {
    if (IsDestroying() || !FColumns) return;
    // Titles hold copies of the font, so a change has to be copied to them again. A title with a
    // font of its own keeps it.
    for (int i = 0; i < FColumns->GetCount(); ++i) FColumns->GetItem(i)->FTitle->RefreshDefaultFont();
    HandleLayoutChange();
}

// The result can lie outside the column list: a grid without columns still has one empty cell
// column. Callers test it against the count first.
int TCustomDBGrid::GetSelectedIndex() const { return RawToDataColumn(GetCol()); }

void TCustomDBGrid::SetSelectedIndex(int value) { MoveCol(DataToRawColumn(value), 0); }

TField* TCustomDBGrid::GetSelectedField() const {
    const int index = GetSelectedIndex();
    if (index < 0 || index >= FColumns->GetCount()) return nullptr;
    return FColumns->GetItem(index)->GetField();
}

// A field no column shows leaves the current cell where it is, so FocusControl checks the result.
// If two columns show the field, the first is taken.
void TCustomDBGrid::SetSelectedField(TField* value) {
    if (!value) return;
    for (int i = 0; i < FColumns->GetCount(); ++i) {
        if (FColumns->GetItem(i)->GetField() == value) {
            MoveCol(DataToRawColumn(i), 0);
            return;
        }
    }
}

bool TCustomDBGrid::ValidFieldIndex(int fieldIndex) const {
    TDataSet* dataSet = FDataLink->GetDataSet();
    return dataSet && fieldIndex >= 0 && fieldIndex < dataSet->GetFieldCount();
}

void TCustomDBGrid::EndUpdate() {
    // The count does not go below zero. Reaching zero starts nothing: a layout refused in the
    // meantime is not made up for here, so code that needs one uses BeginLayout and EndLayout.
    if (FUpdateLock > 0) --FUpdateLock;
}

void TCustomDBGrid::BeginLayout() {
    // A layout lock also counts as an update lock. The column collection is locked by the
    // outermost call alone, as EndLayout releases it once.
    BeginUpdate();
    if (FLayoutLock == 0) FColumns->BeginUpdate();
    ++FLayoutLock;
}

void TCustomDBGrid::EndLayout() {
    if (FLayoutLock == 0) return;
    auto finish = [this] {
        // Released while the counts still stand. The notice it sends comes back to
        // HandleLayoutChange, which finds the locks taken and does nothing; with the counts
        // lowered first, a layout would set off the next one.
        if (FLayoutLock == 1) FColumns->EndUpdate();
        --FLayoutLock;
        EndUpdate();
    };
    try {
        // The outermost call does the work with the locks still held, so the changes it makes to
        // columns and sizes start no second layout. The locks are released even if the layout
        // throws.
        if (FLayoutLock == 1) InternalLayout();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// True means the locks were free and now belong to the caller, who must call EndLayout. False
// means an update or layout is under way, and the caller must leave the locks alone.
bool TCustomDBGrid::AcquireLayoutLock() {
    const bool free = FUpdateLock == 0 && FLayoutLock == 0;
    if (free) BeginLayout();
    return free;
}

// ---------------------------------------------------------------------------
// Layout

void TCustomDBGrid::HandleLayoutChange() {
    // With the locks free, the layout lock goes from 0 to 1, EndLayout sees 1 and runs
    // InternalLayout, and the count returns to 0. Inside an update or another layout the request
    // is dropped.
    if (AcquireLayoutLock()) EndLayout();
}

void TCustomDBGrid::InternalLayout() {
    if (IsLoading() || IsDestroying()) return;
    FTitleOffset = FOptions.Contains(dgTitles) ? 1 : 0;
    FIndicatorOffset = FOptions.Contains(dgIndicator) ? 1 : 0;

    // Columns: default ones follow the dataset's visible fields in order,
    // keeping what a column has of its own while its field stays the same.
    for (int i = 0; i < FColumns->GetCount(); ++i) FColumns->GetItem(i)->FField = nullptr;
    TDataSet* dataSet = FDataLink->GetActive() ? FDataLink->GetDataSet() : nullptr;
    if (FColumns->GetState() == csDefault) {
        if (!dataSet) {
            FColumns->Clear();
        } else {
            int count = 0;
            for (int i = 0; i < dataSet->GetFieldCount(); ++i) {
                TField* field = dataSet->GetFields()->GetField(i);
                if (!field->GetVisible()) continue;
                TColumn* column = count < FColumns->GetCount() ? FColumns->GetItem(count) : FColumns->AddDefault();
                if (column->FFieldName != field->GetFieldName()) {
                    // Columns are matched to fields by position. With columns A, B and C and field
                    // B now hidden, the second column turns from B to C and loses what was set on
                    // it, and the third is deleted below.
                    column->RestoreDefaults();
                    column->FFieldName = field->GetFieldName();
                }
                column->SetField(field);
                ++count;
            }
            while (FColumns->GetCount() > count) FColumns->Delete(FColumns->GetCount() - 1);
        }
    }
    FDataLink->ClearMapping();
    FDataLink->SetDefaultFields(FColumns->GetState() == csDefault);
    if (dataSet)
        for (int i = 0; i < FColumns->GetCount(); ++i) {
            TColumn* column = FColumns->GetItem(i);
            // The field the mapping found is the column's: not looked for again.
            if (FDataLink->AddMapping(column->GetFieldName())) column->SetField(FDataLink->GetFields(i));
        }

    // The shape: one grid column per column after the indicator.
    const int colCount = std::max(FColumns->GetCount(), 1) + FIndicatorOffset;
    // A grid needs more columns than fixed ones at each step. So it grows before SetFixedCols, for
    // an indicator just switched on, and shrinks after it, for one just switched off.
    if (GetColCount() < colCount) SetColCount(colCount);
    SetFixedCols(FIndicatorOffset);
    SetColCount(colCount);
    if (GetRowCount() <= FTitleOffset) SetRowCount(FTitleOffset + 1);
    SetFixedRows(FTitleOffset);

    // Fonts alike share their face stamp: the titles' fonts, taken from the
    // grid's title font, are measured once.
    uint64_t measuredFace = 0;
    int measuredHeight = 0;
    const auto heightOf = [&](const TFont* font) {
        if (font->FaceStamp() != measuredFace) {
            measuredHeight = TextHeightOf(font);
            measuredFace = font->FaceStamp();
        }
        return measuredHeight;
    };
    // With a font 16 pixels high and a line of 1, a record row gets 16 + 3 + 1 = 20. The title row
    // gets 16 + 4 = 20, or more if one of the titles has a taller font.
    int rowHeight = heightOf(GetFont()) + 3;
    if (FOptions.Contains(dgRowLines)) rowHeight += GetGridLineWidth();
    int titleRowHeight = rowHeight;
    if (FTitleOffset > 0) {
        int titleHeight = heightOf(FTitleFont);
        for (int i = 0; i < FColumns->GetCount(); ++i)
            titleHeight = std::max(titleHeight, heightOf(FColumns->GetItem(i)->GetTitle()->GetFont()));
        titleRowHeight = titleHeight + 4;
    }
    // Heights set again re-range the scroll bars: they are set when they
    // differ (the default, the title row's or a row of another height).
    bool sameHeights = GetDefaultRowHeight() == rowHeight && GetRowHeights(0) == titleRowHeight;
    for (int i = 1; sameHeights && i < GetRowCount(); ++i) sameHeights = GetRowHeights(i) == rowHeight;
    if (!sameHeights) {
        SetDefaultRowHeight(rowHeight);
        if (FTitleOffset > 0) SetRowHeights(0, titleRowHeight);
    }
    // The heights come first, because they decide how many rows fit and so how many records the
    // link buffers.
    UpdateRowCount();
    ApplyColumnAttributes();
    UpdateActive();
    InvalidateGrid();
}

void TCustomDBGrid::ApplyColumnAttributes() {
    for (int i = 0; i < FColumns->GetCount(); ++i) {
        TColumn* column = FColumns->GetItem(i);
        const int raw = DataToRawColumn(i);
        if (raw >= GetColCount()) break;
        TField* field = column->GetField();
        // Tab stops at columns the user could type into: shown, writable, with a field on an open
        // dataset that is not calculated. Tab relies on these marks.
        SetTabStops(raw, column->Showing() && !column->GetReadOnly() && FDataLink->GetActive() && field &&
                             field->GetFieldKind() != fkCalculated && !field->GetReadOnly());
        SetColWidths(raw, column->Showing() ? column->GetWidth() : -1);
    }
    // With no columns the one empty cell column gets the default width.
    if (FColumns->GetCount() == 0 && GetColCount() > FIndicatorOffset)
        SetColWidths(FIndicatorOffset, GetDefaultColWidth());
    if (FOptions.Contains(dgIndicator)) {
        SetColWidths(0, IndicatorWidth);
        SetTabStops(0, false);
    }
}

void TCustomDBGrid::UpdateRowCount() {
    // Setting the row count can bring or remove a scroll bar, and the resulting WMSize calls this
    // method again. The inner call just leaves a note, and the outer loop makes another pass with
    // the new size.
    if (FUpdatingRowCount) {
        FRowCountPending = true;
        return;
    }
    FUpdatingRowCount = true;
    try {
        // The room for rows changes when a scroll bar comes or goes.
        for (int pass = 0; pass < 3; ++pass) {
            FRowCountPending = false;
            if (GetRowCount() <= FTitleOffset) SetRowCount(FTitleOffset + 1);
            SetFixedRows(FTitleOffset);
            if (!FDataLink->GetActive() || FDataLink->GetRecordCount() == 0) {
                // An empty or closed dataset still shows one blank row below the titles, since the
                // grid needs a row that is not fixed.
                SetRowCount(FTitleOffset + 1);
            } else {
                // As many records as rows fit, counted without making the
                // grid that long first.
                FDataLink->SetBufferCount(VisibleRowCountWith(1000));
                SetRowCount(FDataLink->GetRecordCount() + FTitleOffset);
                if (FOptions.Contains(dgRowSelect)) SetTopRow(GetFixedRows());
                UpdateActive();
            }
            // No size change came during this pass, so the count fits. The limit of three passes
            // ends the case where the bar comes and goes with each new count.
            if (!FRowCountPending) break;
        }
    } catch (...) {
        FUpdatingRowCount = false;
        throw;
    }
    FUpdatingRowCount = false;
}

void TCustomDBGrid::UpdateActive() {
    if (!FDataLink->GetActive() || IsLoading()) return;
    // The grid's row follows the dataset, not the other way round: buffered record 3 below a title
    // row is grid row 4. A row the grid does not have yet is left for a later call, after the row
    // count is updated.
    const int newRow = FDataLink->GetActiveRecord() + FTitleOffset;
    if (newRow < GetRowCount() && GetRow() != newRow) {
        if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
        MoveColRow(GetCol(), newRow, false, false);
        InvalidateEditor();
    }
    TField* field = GetSelectedField();
    // The editor is filled again if the field's text is no longer the text in FEditText, for
    // example after a move to another record.
    if (field && field->GetText() != FEditText) InvalidateEditor();
}

void TCustomDBGrid::UpdateScrollBar() {
    TScrollInfo info;
    info.fMask = SIF_ALL;
    if (!FDataLink->GetActive()) {
        info.nMin = info.nMax = info.nPos = 0;
        info.nPage = 0;
        SetScrollInfo(SB_VERT, info, true);
        return;
    }
    TDataSet* dataSet = FDataLink->GetDataSet();
    TScrollInfo old;
    GetScrollInfo(SB_VERT, old);
    if (IsSequenced(dataSet)) {
        // A dataset that numbers its records: one position per record.
        const int count = std::max(0, dataSet->GetRecordCount());
        info.nMin = 1;
        info.nPage = static_cast<UINT>(GetVisibleRowCount());
        // The highest position a scroll bar reaches is nMax - nPage + 1. With 100 records and 10
        // visible rows nMax is 109, so the thumb ends at 109 - 10 + 1 = 100, the last record.
        info.nMax = count + static_cast<int>(info.nPage) - 1;
        const TDataSetState state = dataSet->GetState();
        // In other states, such as inserting, the thumb stays where it was instead of taking the
        // record number.
        info.nPos = state == dsInactive || state == dsBrowse || state == dsEdit ? dataSet->GetRecNo() : old.nPos;
    } else {
        // Without record numbers the bar has five positions: 0 at the first record, 4 at the last,
        // 2 for anywhere between. WMVScroll turns 1 and 3 into a page up or down.
        info.nMin = 0;
        info.nPage = 0;
        info.nMax = 4;
        info.nPos = FDataLink->GetBOF() ? 0 : FDataLink->GetEOF() ? 4 : 2;
    }
    // The bar is set just when something differs, which spares a redraw at each move of the
    // record.
    if (info.nMin != old.nMin || info.nMax != old.nMax || info.nPage != old.nPage || info.nPos != old.nPos)
        SetScrollInfo(SB_VERT, info, true);
}

void TCustomDBGrid::UpdateScrollRange() {
    // One scroll bar takes room from the other direction and can make the second one needed. The
    // ranges are worked out again until neither bar has come or gone, three times at most.
    for (int pass = 0; pass < 3; ++pass) {
        const bool h = IsScrollBarVisible(SB_HORZ);
        const bool v = IsScrollBarVisible(SB_VERT);
        UpdateHorzScrollRange();
        UpdateScrollBar();
        if (h == IsScrollBarVisible(SB_HORZ) && v == IsScrollBarVisible(SB_VERT)) break;
    }
    MoveTopLeft(GetLeftCol(), GetTopRow());
}

void TCustomDBGrid::UpdateScrollPos() {
    TScrollInfo info;
    info.fMask = SIF_POS;
    // The horizontal position counts columns from the first that scrolls. The vertical bar follows
    // the dataset's record and not the top row, so UpdateScrollBar sets it.
    info.nPos = GetLeftCol() - GetFixedCols();
    SetScrollInfo(SB_HORZ, info, true);
    UpdateScrollBar();
}

void TCustomDBGrid::WMVScroll(TMessage& m) {
    if (!FDataLink->GetActive()) return;
    TDataSet* dataSet = FDataLink->GetDataSet();
    int pos = m.WParamHi();
    TScrollInfo info;
    info.fMask = SIF_RANGE | SIF_TRACKPOS;
    GetScrollInfo(SB_VERT, info);
    // The message carries just 16 bits of the position. For ranges beyond 65535 the full one is
    // read from the scroll bar.
    if (info.nMax > 0xFFFF) pos = info.nTrackPos;
    switch (m.WParamLo()) {
        // Goes one record above the top row, so the view scrolls by a line at once. With the
        // active record at 3, MoveBy(-4) takes three steps to the top row and one more.
        // SB_LINEDOWN mirrors this: of 10 buffered records, 7 steps from record 3 reach the one
        // below the last.
        case SB_LINEUP: FDataLink->MoveBy(-FDataLink->GetActiveRecord() - 1); break;
        case SB_LINEDOWN: FDataLink->MoveBy(FDataLink->GetRecordCount() - FDataLink->GetActiveRecord()); break;
        case SB_PAGEUP: FDataLink->MoveBy(-GetVisibleRowCount()); break;
        case SB_PAGEDOWN: FDataLink->MoveBy(GetVisibleRowCount()); break;
        // Handled on release of the thumb; while it is dragged the dataset does not move.
        case SB_THUMBPOSITION:
            if (IsSequenced(dataSet)) {
                dataSet->SetRecNo(pos);
            } else {
                // The five positions set by UpdateScrollBar: the ends go to the first or last
                // record, 1 and 3 move by a page, and 2 leaves the record as it is.
                switch (pos) {
                    case 0: dataSet->First(); break;
                    case 1: FDataLink->MoveBy(-GetVisibleRowCount()); break;
                    case 3: FDataLink->MoveBy(GetVisibleRowCount()); break;
                    case 4: dataSet->Last(); break;
                    default: break;
                }
            }
            break;
        case SB_BOTTOM: dataSet->Last(); break;
        case SB_TOP: dataSet->First(); break;
        default: break;
    }
    // Puts the thumb back to the dataset's real position, also when the record did not move.
    UpdateScrollBar();
}

void TCustomDBGrid::HandleColumnWidthsChange() {
    // Takes widths the user has dragged back into the columns. During a layout the lock is not
    // free, so the widths it sets itself are not read back as widths of the columns' own.
    if ((FDataLink->GetActive() || FColumns->GetState() == csCustomized) && AcquireLayoutLock()) {
        try {
            for (int raw = FIndicatorOffset; raw < GetColCount(); ++raw) {
                const int index = RawToDataColumn(raw);
                if (index >= FColumns->GetCount()) break;
                TColumn* column = FColumns->GetItem(index);
                const int width = GetColWidths(raw);
                // Hidden columns are left out, or their -1 would be stored as a width and they
                // would have none when shown again.
                if (column->Showing() && width > 0) column->SetWidth(width);
            }
        } catch (...) {
            EndLayout();
            throw;
        }
        EndLayout();
    }
    TCustomGrid::HandleColumnWidthsChange();
}

void TCustomDBGrid::HandleColumnMoved(int fromIndex, int toIndex) {
    const int from = RawToDataColumn(fromIndex);
    const int to = RawToDataColumn(toIndex);
    if (from < 0 || to < 0 || from >= FColumns->GetCount() || to >= FColumns->GetCount()) return;
    // A moved default column keeps its place: the columns are the grid's own now.
    FColumns->FState = csCustomized;
    FDataLink->SetDefaultFields(false);
    // Must follow the change of state: moving the item causes a layout, and with default columns
    // that would put them back in the order of the fields.
    FColumns->GetItem(from)->SetIndex(to);
    if (OnColumnMoved) OnColumnMoved(this, from, to);
}

// The three drag checks keep the indicator in place: it can neither be picked up nor have a column
// dropped on it.
bool TCustomDBGrid::BeginColumnDrag(int& origin, int& destination, const TPoint&) {
    return origin >= FIndicatorOffset;
}

bool TCustomDBGrid::CheckColumnDrag(int& origin, int& destination, const TPoint&) {
    return destination >= FIndicatorOffset;
}

bool TCustomDBGrid::EndColumnDrag(int& origin, int& destination, const TPoint&) {
    return destination >= FIndicatorOffset;
}

// Lets the base grid find what the mouse is over, then turns what does not suit records back to
// normal. Rows can be neither sized nor moved, and the indicator keeps its width.
void TCustomDBGrid::CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos,
                                    int& sizingOfs, const TGridDrawInfo& info) {
    TCustomGrid::CalcSizingState(x, y, state, index, sizingPos, sizingOfs, info);
    if (state == gsRowSizing || state == gsRowMoving || (state == gsColSizing && index < FIndicatorOffset))
        state = gsNormal;
}

void TCustomDBGrid::HandleTopLeftChange() {
    TCustomGrid::HandleTopLeftChange();
    if (FOptions.Contains(dgRowSelect) && GetDefaultDrawing()) InvalidateRow(GetRow());
}

// ---------------------------------------------------------------------------
// The data link's notices

void TCustomDBGrid::HandleLinkActive(bool value) {
    if (!value) HideEditor();
    // Reached during destruction when the data source is detached; from here on bookmarks and
    // columns are needed.
    if (IsDestroying()) return;
    FBookmarks->LinkActive(value);
    FSelecting = false;
    // The layout settles how many rows are visible, which the scroll bar needs. The editor comes
    // last, because CanShowEditor refuses while a layout is running.
    HandleLayoutChange();
    UpdateScrollBar();
    if (value && FOptions.Contains(dgAlwaysShowEditor)) ShowEditor();
}

bool TCustomDBGrid::HoldLayoutOverReopen() {
    // Default columns follow the fields: they go with the close as ever.
    if (FColumns->GetState() == csDefault || IsDestroying()) {
        HandleLinkActive(false);
        return false;
    }
    HideEditor();
    FBookmarks->LinkActive(false);
    FSelecting = false;
    // Fields, mapping and bookmarks belong to the dataset being closed, so they are let go even
    // though the columns and their widths stay.
    for (int i = 0; i < FColumns->GetCount(); ++i) FColumns->GetItem(i)->FField = nullptr;
    FDataLink->ClearMapping();
    InvalidateGrid();
    return true;
}

void TCustomDBGrid::HandleDataScroll(int distance) {
    // The active record can lie beyond the rows the grid has. The row count is brought up first,
    // since UpdateActive does not move to a missing row.
    if (FDataLink->GetActiveRecord() >= GetRowCount() - FTitleOffset) UpdateRowCount();
    UpdateScrollBar();
    const int oldRow = GetRow();
    UpdateActive();
    // With distance 0 the view stands still and the current record alone has changed, so
    // repainting the row left and the row entered is enough.
    InvalidateRow(oldRow);
    InvalidateRow(GetRow());
    if (distance != 0) {
        // Every row shows another record now.
        HideEditor();
        InvalidateGrid();
        if (FOptions.Contains(dgAlwaysShowEditor)) ShowEditor();
    }
}

void TCustomDBGrid::DataChanged() {
    // The selection keeps the rows the dataset still has: a row deleted,
    // here or by another session and refreshed, leaves it. While a filter
    // is on, a row it hides is not told from a row gone, and both stay
    // until it is off.
    if (FOptions.Contains(dgMultiSelect) && FDataLink->GetActive() && !FDataLink->GetDataSet()->GetFiltered())
        FBookmarks->Refresh();
    // The row count goes first, as UpdateActive moves to a row only if the grid has it.
    UpdateRowCount();
    UpdateScrollBar();
    UpdateActive();
    InvalidateEditor();
    InvalidateGrid();
}

void TCustomDBGrid::EditingChanged() {
    if (FOptions.Contains(dgIndicator)) {
        // The indicator's sign changes with the edit state. Both the row that had it at the last
        // change and the current one are repainted, as the record may have moved in between.
        InvalidateCell(0, FSelRow);
        InvalidateCell(0, GetRow());
    }
    FSelRow = GetRow();
}

void TCustomDBGrid::RecordChanged(TField* field) {
    // No field means the whole record may have changed, so the full row is repainted. With a
    // field, its cells in that row are enough, and more than one column may show it.
    if (!field) {
        InvalidateRow(GetRow());
    } else {
        for (int i = 0; i < FColumns->GetCount(); ++i)
            if (FColumns->GetItem(i)->GetField() == field) InvalidateCell(DataToRawColumn(i), GetRow());
    }
    TField* selected = GetSelectedField();
    // The editor is refilled just when the text differs. A field that took the typed text as it is
    // then leaves the editor undisturbed.
    if ((!field || field == selected) && selected && selected->GetText() != FEditText) InvalidateEditor();
}

void TCustomDBGrid::UpdateData() {
    // A cell's text typed over and back again is not written, as a
    // data-aware edit's is not: the field's text may show its value rounded.
    if (TField* field = GetSelectedField(); field && FEditText != field->GetText()) field->SetText(FEditText);
}

// ---------------------------------------------------------------------------
// Painting

TIndicatorKind TCustomDBGrid::GetIndicatorKind(int dataRow) {
    if (!FDataLink->GetActive() || dataRow < 0 || dataRow >= FDataLink->GetRecordCount()) return ikNone;
    bool multiSelected = false;
    if (FOptions.Contains(dgMultiSelect)) {
        const int old = FDataLink->GetActiveRecord();
        try {
            // The bookmark list answers for the active record, so the link is pointed at the
            // painted row for the question. It must be set back before the comparison below, which
            // needs the real active record, and also when an error occurs.
            FDataLink->SetActiveRecord(dataRow);
            multiSelected = FBookmarks->GetCurrentRowSelected();
        } catch (...) {
            FDataLink->SetActiveRecord(old);
            throw;
        }
        FDataLink->SetActiveRecord(old);
    }
    // The edit and insert signs belong to the active record alone; other rows show at most the dot
    // of a selected row.
    if (dataRow != FDataLink->GetActiveRecord()) return multiSelected ? ikMultiDot : ikNone;
    switch (FDataLink->GetDataSet()->GetState()) {
        case dsEdit: return ikEdit;
        case dsInsert: return ikInsert;
        default: return multiSelected ? ikMultiArrow : ikArrow;
    }
}

void TCustomDBGrid::PaintIndicator(const TRect& rect, TIndicatorKind kind) {
    if (kind == ikNone) return;
    TCanvas* canvas = GetCanvas();
    const int cx = (rect.Left + rect.Right) / 2;
    const int cy = (rect.Top + rect.Bottom) / 2;
    canvas->GetPen()->SetColor(clBlack);
    canvas->GetBrush()->SetColor(clBlack);
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    auto arrow = [&](int x) { canvas->Polygon({{x - 2, cy - 4}, {x + 2, cy}, {x - 2, cy + 4}}); };
    auto dot = [&](int x) { canvas->Ellipse(x - 2, cy - 2, x + 2, cy + 2); };
    switch (kind) {
        case ikArrow: arrow(cx); break;
        case ikEdit:
            canvas->MoveTo(cx, cy - 4);
            canvas->LineTo(cx, cy + 5);
            canvas->MoveTo(cx - 2, cy - 4);
            canvas->LineTo(cx + 3, cy - 4);
            canvas->MoveTo(cx - 2, cy + 4);
            canvas->LineTo(cx + 3, cy + 4);
            break;
        case ikInsert:
            canvas->MoveTo(cx, cy - 4);
            canvas->LineTo(cx, cy + 5);
            canvas->MoveTo(cx - 3, cy - 2);
            canvas->LineTo(cx + 4, cy + 3);
            canvas->MoveTo(cx - 3, cy + 2);
            canvas->LineTo(cx + 4, cy - 3);
            break;
        case ikMultiDot: dot(cx); break;
        case ikMultiArrow:
            // Arrow and dot stand side by side: the arrow spans cx - 1 to cx + 3, the dot cx - 5
            // to cx - 1.
            arrow(cx + 1);
            dot(cx - 3);
            break;
        default: break;
    }
}

void TCustomDBGrid::WriteCellText(const TRect& rect, int dx, int dy, const std::string& text,
                                  TAlignment alignment) {
    TCanvas* canvas = GetCanvas();
    // The indent dx counts for left alignment alone. In a cell from 0 to 100 a text 40 wide starts
    // at 2 on the left, at 100 - 40 - 3 = 57 on the right, and at 30 in the centre.
    int x = rect.Left + dx;
    if (alignment == taRightJustify)
        x = rect.Right - canvas->TextWidth(text) - 3;
    else if (alignment == taCenter)
        x = rect.Left + (rect.Width() - canvas->TextWidth(text)) / 2;
    canvas->TextRect(rect, x, rect.Top + dy, text);
}

bool TCustomDBGrid::IsCellHighlighted(int col, int row, const std::string& value, TGridDrawState state) {
    // Asks about the link's active record, not about the row passed in. PaintCell has pointed the
    // link at the painted row by then; another caller would have to do the same.
    if (FOptions.Contains(dgMultiSelect) && FDataLink->GetActive() && FBookmarks->GetCurrentRowSelected())
        return true;
    return state.Contains(gdSelected) && (FOptions.Contains(dgAlwaysShowSelection) || IsActiveControl()) &&
           (FUpdateLock == 0 || FOptions.Contains(dgRowSelect));
}

// Follows the conditions in PaintCell: with default drawing it paints titles and cells of shown
// columns, while for hidden columns or places past the last one it returns without drawing.
bool TCustomDBGrid::PaintCellCovers(int col, int row) const {
    (void)row;
    if (!GetDefaultDrawing() || col < FIndicatorOffset) return false;
    const int dataCol = RawToDataColumn(col);
    return dataCol < FColumns->GetCount() && FColumns->GetItem(dataCol)->Showing();
}

bool TCustomDBGrid::PaintCellKeepsInside(int col, int row) const {
    return col < FIndicatorOffset || row < FTitleOffset;
}

void TCustomDBGrid::PaintCell(int col, int row, const TRect& rect, TGridDrawState state) {
    TCanvas* canvas = GetCanvas();
    if (col < FIndicatorOffset) {
        // The corner above the indicators is left without a sign, as no record belongs to it.
        if (row >= FTitleOffset) PaintIndicator(rect, GetIndicatorKind(row - FTitleOffset));
        return;
    }
    const int dataCol = RawToDataColumn(col);
    if (dataCol >= FColumns->GetCount()) return;
    TColumn* column = FColumns->GetItem(dataCol);
    if (!column->Showing()) return;
    if (row < FTitleOffset) {
        TColumnTitle* title = column->GetTitle();
        canvas->SetFont(title->GetFont());
        canvas->GetBrush()->SetColor(title->GetColor());
        if (GetDefaultDrawing()) WriteCellText(rect, 2, 2, title->GetCaption(), title->GetAlignment());
        return;
    }
    canvas->SetFont(column->GetFont());
    canvas->GetBrush()->SetColor(column->GetColor());
    if (!FDataLink->GetActive()) {
        if (GetDefaultDrawing()) canvas->FillRect(rect);
        return;
    }
    TField* field = column->GetField();
    const int oldActive = FDataLink->GetActiveRecord();
    try {
        // Points the link at this row's record, so the field returns its text and not that of the
        // current record. Both ways out set it back; otherwise the grid would take the last
        // painted row for the current one.
        FDataLink->SetActiveRecord(row - FTitleOffset);
        const std::string value = field ? field->GetDisplayText() : std::string();
        if (IsCellHighlighted(col, row, value, state)) {
            canvas->GetBrush()->SetColor(clHighlight);
            canvas->GetFont()->SetColor(clHighlightText);
        }
        // Comes after the highlight, so a disabled grid shows grey text even in selected cells.
        if (!GetEnabled()) canvas->GetFont()->SetColor(clGrayText);
        if (GetDefaultDrawing() && !PaintColumnCellCovers()) WriteCellText(rect, 2, 2, value, column->GetAlignment());
        if (FColumns->GetState() == csDefault) PaintDataCell(rect, field, state);
        // Default drawing in the column's drawing writes the same text.
        FCellField = field;
        FCellRecord = FDataLink->GetActiveRecord();
        FCellText = &value;
        PaintColumnCell(rect, dataCol, column, state);
        FCellText = nullptr;
    } catch (...) {
        FCellText = nullptr;
        FDataLink->SetActiveRecord(oldActive);
        throw;
    }
    FDataLink->SetActiveRecord(oldActive);
    if (GetDefaultDrawing() && state.Contains(gdSelected) &&
        (FOptions.Contains(dgAlwaysShowSelection) || IsActiveControl()) && !IsDesigning() &&
        !FOptions.Contains(dgRowSelect) && FUpdateLock == 0 && IsActiveControl())
        canvas->DrawFocusRect(rect);
}

void TCustomDBGrid::PaintColumnCell(const TRect& rect, int dataCol, TColumn* column, TGridDrawState state) {
    if (OnDrawColumnCell) OnDrawColumnCell(this, rect, dataCol, column, state);
}

void TCustomDBGrid::PaintDataCell(const TRect& rect, TField* field, TGridDrawState state) {
    if (OnDrawDataCell) OnDrawDataCell(this, rect, field, state);
}

void TCustomDBGrid::DefaultDrawColumnCell(const TRect& rect, int dataCol, TColumn* column,
                                          TGridDrawState state) {
    TField* field = column ? column->GetField() : nullptr;
    const TAlignment alignment = column ? column->GetAlignment() : taLeftJustify;
    // The stored text serves just for the field and record being painted. A handler that passes
    // another column, or has moved the link, gets the text fetched afresh.
    if (FCellText && field && field == FCellField && FDataLink->GetActiveRecord() == FCellRecord) {
        WriteCellText(rect, 2, 2, *FCellText, alignment);
        return;
    }
    const std::string value = field ? field->GetDisplayText() : std::string();
    WriteCellText(rect, 2, 2, value, alignment);
}

// No column is known here, so the field's own alignment applies and not one set on a column.
void TCustomDBGrid::DefaultDrawDataCell(const TRect& rect, TField* field, TGridDrawState state) {
    const std::string value = field ? field->GetDisplayText() : std::string();
    WriteCellText(rect, 2, 2, value, field ? field->GetAlignment() : taLeftJustify);
}

// ---------------------------------------------------------------------------
// Editing

bool TCustomDBGrid::CanShowEditor() { return FLayoutLock == 0 && TCustomGrid::CanShowEditor(); }

// More than a test: on success it puts the dataset into edit mode and marks the link as modified.
// The refusals come first, so a cell that cannot be edited leaves the dataset's state alone.
bool TCustomDBGrid::CanEditModify() {
    if (FReadOnly || !FDataLink->GetActive() || FDataLink->GetReadOnly()) return false;
    const int index = GetSelectedIndex();
    if (index < 0 || index >= FColumns->GetCount()) return false;
    TColumn* column = FColumns->GetItem(index);
    TField* field = column->GetField();
    if (column->GetReadOnly() || !field || !field->GetCanModify()) return false;
    // A field of no text is edited through its text handlers; bytes with no
    // OnGetText have their kind's name as their text, never to be written.
    if (IsNonTextType(field->GetDataType()) && (!field->OnSetText || FieldEditedAsBytes(field))) return false;
    if (TextHoldsZeroByte(field->GetText())) return false;
    FDataLink->Edit();
    // The request to edit may be turned down, for example by a data source that does not edit by
    // itself, so the state is asked afterwards.
    const bool editing = FDataLink->GetEditing();
    if (editing) FDataLink->Modified();
    return editing;
}

TInplaceEdit* TCustomDBGrid::CreateInplaceEditor() { return new TDBGridInplaceEdit(this); }

std::string TCustomDBGrid::GetEditText(int col, int row) {
    std::string result;
    const int index = RawToDataColumn(col);
    if (FDataLink->GetActive() && index >= 0 && index < FColumns->GetCount())
        if (TField* field = FColumns->GetItem(index)->GetField()) result = field->GetText();
    // The text handed to the editor is also the one UpdateData compares with, so a cell that is
    // opened and left without typing is not written. A cell without a field gives an empty text.
    FEditText = result;
    return result;
}

// Typing changes this string alone; the field gets it when the link next asks for the data.
void TCustomDBGrid::SetEditText(int col, int row, const std::string& value) { FEditText = value; }

int TCustomDBGrid::GetEditLimit() { return FieldTextLimit(GetSelectedField()); }

TEditStyle TCustomDBGrid::GetEditStyle(int col, int row) {
    const int index = RawToDataColumn(col);
    if (index < 0 || index >= FColumns->GetCount()) return esSimple;
    TColumn* column = FColumns->GetItem(index);
    switch (column->GetButtonStyle()) {
        case cbsEllipsis: return esEllipsis;
        // A list is offered just when it has entries and the column may be written. The ellipsis
        // button above shows on read-only columns too.
        case cbsAuto: return column->GetPickList()->GetCount() > 0 && !column->GetReadOnly() ? esPickList : esSimple;
        default: return esSimple;
    }
}

void TCustomDBGrid::EditButtonClick() {
    if (OnEditButtonClick) OnEditButtonClick(this);
}

// ---------------------------------------------------------------------------
// Moving

void TCustomDBGrid::MoveCol(int rawCol, int direction) {
    // Typed text is written while the old column is still current, since UpdateData writes to the
    // selected field. If the write fails, the exception leaves the cell where it was.
    if (FDataLink->GetActive()) FDataLink->UpdateRecord();
    // std::clamp needs its upper bound no lower than its lower one, which the inner max ensures
    // even if there is no column beyond the indicator.
    rawCol = std::clamp(rawCol, FIndicatorOffset, std::max(FIndicatorOffset, GetColCount() - 1));
    // Steps over hidden columns in the direction given. With widths 64, -1 and 80 in columns 1 to
    // 3, MoveCol(2, 1) ends on 3 and MoveCol(2, -1) on 1. If none is found the cell stays. With
    // direction 0 the column is taken as asked.
    if (direction != 0) {
        while (rawCol < GetColCount() && rawCol >= FIndicatorOffset && GetColWidths(rawCol) <= 0) rawCol += direction;
        if (rawCol >= GetColCount() || rawCol < FIndicatorOffset) return;
    }
    const int oldCol = GetCol();
    if (rawCol == oldCol) return;
    // An OnColExit handler may itself move to another column. That inner move goes through without
    // a second exit event, and the outer one then gives way to it below.
    if (!FInColExit) {
        FInColExit = true;
        try {
            HandleColumnExit();
        } catch (...) {
            FInColExit = false;
            throw;
        }
        FInColExit = false;
        if (GetCol() != oldCol) return;
    }
    if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
    SetCol(rawCol);
    HandleColumnEnter();
}

void TCustomDBGrid::HandleColumnEnter() {
    if (OnColEnter) OnColEnter(this);
}

void TCustomDBGrid::HandleColumnExit() {
    if (OnColExit) OnColExit(this);
}

void TCustomDBGrid::HandleCellClick(TColumn* column) {
    if (OnCellClick) OnCellClick(column);
}

void TCustomDBGrid::HandleTitleClick(TColumn* column) {
    if (OnTitleClick) OnTitleClick(column);
}

void TCustomDBGrid::ClearSelection() {
    if (!FOptions.Contains(dgMultiSelect)) return;
    FBookmarks->Clear();
    // The next move with Shift then starts from a new anchor.
    FSelecting = false;
}

void TCustomDBGrid::DoSelection(bool select, int direction) {
    bool addAfter = false;
    BeginUpdate();
    try {
        if (FOptions.Contains(dgMultiSelect) && FDataLink->GetActive()) {
            TDataSet* dataSet = FDataLink->GetDataSet();
            if (select && IsKeyDown(VK_SHIFT)) {
                if (!FSelecting) {
                    // The first step with Shift fixes the anchor at the record being left and
                    // selects it; the record reached is selected after the move.
                    FSelectionAnchor = dataSet->GetBookmark();
                    FBookmarks->SetCurrentRowSelected(true);
                    FSelecting = true;
                    addAfter = true;
                } else {
                    // Tells growing from shrinking by where the current record lies from the
                    // anchor. With anchor 5 and rows 5 to 7 selected, a step up finds 7 after 5,
                    // which gives 1, equal to -direction: row 7 is deselected before moving to 6.
                    // Going on past 5 the comparison gives 0, and row 4 is added.
                    addAfter = FBookmarks->Compare(dataSet->GetBookmark(), FSelectionAnchor) != -direction;
                    if (!addAfter) FBookmarks->SetCurrentRowSelected(false);
                }
            } else {
                ClearSelection();
            }
        }
        FDataLink->MoveBy(direction);
        if (addAfter) FBookmarks->SetCurrentRowSelected(true);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCustomDBGrid::NextRow(bool select) {
    TDataSet* dataSet = FDataLink->GetDataSet();
    // A new record nobody has typed into is dropped rather than stored when the user moves off it.
    // At the end of the data nothing happens, or each Down key would trade one blank record for
    // another.
    if (dataSet->GetState() == dsInsert && !dataSet->GetModified() && !FDataLink->GetModified()) {
        if (FDataLink->GetEOF()) return;
        dataSet->Cancel();
        return;
    }
    DoSelection(select, 1);
    // The move ran past the last record, so a new one is started if the grid and dataset allow it.
    if (FDataLink->GetEOF() && dataSet->CanModify() && !FReadOnly && FOptions.Contains(dgEditing))
        dataSet->Append();
}

void TCustomDBGrid::PriorRow(bool select) {
    TDataSet* dataSet = FDataLink->GetDataSet();
    // Cancelling a blank record at the end already brings back the one before it, so no further
    // move is made.
    if (dataSet->GetState() == dsInsert && !dataSet->GetModified() && FDataLink->GetEOF() &&
        !FDataLink->GetModified())
        dataSet->Cancel();
    else
        DoSelection(select, -1);
}

void TCustomDBGrid::Tab(bool goForward) {
    const int start = GetCol();
    int col = start;
    // The count of tries ends the search in a grid without a single tab stop.
    for (int n = 0; n <= GetColCount(); ++n) {
        col += goForward ? 1 : -1;
        if (col >= GetColCount()) {
            NextRow(false);
            col = FIndicatorOffset;
        } else if (col < FIndicatorOffset) {
            PriorRow(false);
            col = GetColCount() - 1;
        }
        // Back at the start, possibly on another record: with one column, Tab moves to the next
        // row and stops here, in the same column.
        if (col == start) return;
        if (GetTabStops(col) && GetColWidths(col) > 0) {
            MoveCol(col, 0);
            return;
        }
    }
}

bool TCustomDBGrid::AcquireFocusIfAllowed() {
    // True means the caller may go on, also where focus is not to be taken or cannot be. False
    // comes just when focus was asked for and not received, as when the control being left refuses
    // to let go.
    if (!FAcquireFocus || IsDesigning() || !CanFocus()) return true;
    if (!IsActiveControl()) SetFocus();
    return IsActiveControl();
}

// ---------------------------------------------------------------------------
// Input

void TCustomDBGrid::HandleKeyDown(uint16_t& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    // The user's key handler has run by now and can swallow the key by setting it to 0.
    if (key == 0 || !FDataLink->GetActive()) return;
    TDataSet* dataSet = FDataLink->GetDataSet();
    const bool ctrl = shift.Contains(TShiftStateFlag::ssCtrl);
    if (ctrl) {
        if (key == VK_UP || key == VK_PRIOR || key == VK_DOWN || key == VK_NEXT || key == VK_HOME ||
            key == VK_END)
            ClearSelection();
        switch (key) {
            case VK_UP:
            case VK_PRIOR: FDataLink->MoveBy(-FDataLink->GetActiveRecord()); break;
            case VK_DOWN:
            // Goes to the last row of the buffer without scrolling: with 10 rows and the active
            // one at 3 it moves 10 - 3 - 1 = 6, to row 9. Ctrl+Up goes to row 0 the same way.
            case VK_NEXT: FDataLink->MoveBy(FDataLink->GetBufferCount() - FDataLink->GetActiveRecord() - 1); break;
            // The direction points inwards from the edge, so a hidden first or last column is
            // passed over towards a shown one.
            case VK_LEFT: MoveCol(FIndicatorOffset, 1); break;
            case VK_RIGHT: MoveCol(GetColCount() - 1, -1); break;
            case VK_HOME: dataSet->First(); break;
            case VK_END: dataSet->Last(); break;
            case VK_DELETE:
                if (!FReadOnly && !dataSet->IsEmpty() && dataSet->CanModify() && CanEditModify()) {
                    // The selected rows the dataset shows; with none, the
                    // current row is deleted.
                    int selected = 0;
                    // Bookmarks of rows that a filter hides stay in the list, so just those the
                    // dataset can still find are counted for the question.
                    for (int i = 0; i < FBookmarks->GetCount(); ++i)
                        if (dataSet->BookmarkValid(FBookmarks->GetItem(i))) ++selected;
                    const bool many = selected > 1;
                    if (!FOptions.Contains(dgConfirmDelete) ||
                        MessageDlg(many ? SDeleteMultipleRecordsQuestion : SDeleteRecordQuestion,
                                   TMsgDlgType::mtConfirmation,
                                   TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrCancel) {
                        // Even one selected row goes through the list, because it need not be the
                        // current record.
                        if (selected > 0)
                            FBookmarks->Delete();
                        else
                            dataSet->Delete();
                    }
                }
                break;
            default: break;
        }
        return;
    }
    switch (key) {
        case VK_UP: PriorRow(true); break;
        case VK_DOWN: NextRow(true); break;
        case VK_LEFT:
            // With whole rows selected there is no cell to move, so the arrow keys scroll the
            // columns instead.
            if (FOptions.Contains(dgRowSelect)) SetLeftCol(GetLeftCol() - 1);
            else MoveCol(GetCol() - 1, -1);
            break;
        case VK_RIGHT:
            if (FOptions.Contains(dgRowSelect)) SetLeftCol(GetLeftCol() + 1);
            else MoveCol(GetCol() + 1, 1);
            break;
        case VK_HOME:
            // With a single column, or with whole rows selected, Home and End have nowhere to go
            // sideways and go to the first and last record.
            if (GetColCount() == FIndicatorOffset + 1 || FOptions.Contains(dgRowSelect)) {
                ClearSelection();
                dataSet->First();
            } else {
                MoveCol(FIndicatorOffset, 1);
            }
            break;
        case VK_END:
            if (GetColCount() == FIndicatorOffset + 1 || FOptions.Contains(dgRowSelect)) {
                ClearSelection();
                dataSet->Last();
            } else {
                MoveCol(GetColCount() - 1, -1);
            }
            break;
        case VK_NEXT:
            ClearSelection();
            FDataLink->MoveBy(GetVisibleRowCount());
            break;
        case VK_PRIOR:
            ClearSelection();
            FDataLink->MoveBy(-GetVisibleRowCount());
            break;
        case VK_INSERT:
            if (dataSet->CanModify() && !FReadOnly && FOptions.Contains(dgEditing)) {
                ClearSelection();
                dataSet->Insert();
            }
            break;
        case VK_TAB:
            if (!shift.Contains(TShiftStateFlag::ssAlt)) Tab(!shift.Contains(TShiftStateFlag::ssShift));
            break;
        case VK_ESCAPE:
            FDataLink->Reset();
            ClearSelection();
            if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
            break;
        case VK_F1 + 1:   // F2
            SetEditorMode(true);
            break;
        default: break;
    }
}

void TCustomDBGrid::HandleKeyPress(char16_t& key) {
    // Enter writes the typed text before the base grid acts on the key.
    if (!FOptions.Contains(dgAlwaysShowEditor) && key == u'\r') FDataLink->UpdateRecord();
    TCustomGrid::HandleKeyPress(key);
}

void TCustomDBGrid::HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (!AcquireFocusIfAllowed()) return;
    // The first press of a double click has already moved to the cell, so the second is left out.
    if (button == TMouseButton::mbLeft && shift.Contains(TShiftStateFlag::ssDouble)) return;
    TGridDrawInfo info;
    CalcDrawInfo(info);
    TGridState state = gsNormal;
    int index = -1, pos = 0, ofs = 0;
    CalcSizingState(x, y, state, index, pos, ofs, info);
    if (state != gsNormal) {
        // Typed text is written before the base grid sizes or moves columns.
        FDataLink->UpdateRecord();
        TCustomGrid::HandleMouseDown(button, shift, x, y);
        return;
    }
    const TGridCoord cell = MouseCoord(x, y);
    if (cell.X < 0 && cell.Y < 0) {
        TCustomGrid::HandleMouseDown(button, shift, x, y);
        return;
    }
    // A press on a title may be the start of dragging the column, which the base grid handles.
    // Without dgColumnResize it goes on below and selects the column, but not a row.
    if (FOptions.Contains(dgColumnResize) && cell.Y < FTitleOffset) {
        FDataLink->UpdateRecord();
        TCustomGrid::HandleMouseDown(button, shift, x, y);
        return;
    }
    if (!FDataLink->GetActive()) return;
    BeginUpdate();
    try {
        FDataLink->UpdateRecord();
        HideEditor();
        // Taken before the move, so a click on the cell that was already current can be told
        // apart: that one opens the editor.
        const int oldCol = GetCol();
        const int oldRow = GetRow();
        // The row itself is not set here: the dataset moves by the difference, two records from
        // row 3 to row 5, and its scroll notice brings the grid's row along.
        if (cell.Y >= FTitleOffset && cell.Y != GetRow()) FDataLink->MoveBy(cell.Y - GetRow());
        if (cell.X >= FIndicatorOffset) MoveCol(cell.X, 0);
        // The link is asked again, since the move can run event handlers that close the dataset.
        if (FOptions.Contains(dgMultiSelect) && FDataLink->GetActive()) {
            FSelecting = false;
            if (shift.Contains(TShiftStateFlag::ssCtrl)) {
                FBookmarks->SetCurrentRowSelected(!FBookmarks->GetCurrentRowSelected());
            } else {
                FBookmarks->Clear();
                FBookmarks->SetCurrentRowSelected(true);
            }
        }
        if (button == TMouseButton::mbLeft &&
            ((cell.X == oldCol && cell.Y == oldRow) || FOptions.Contains(dgAlwaysShowEditor)))
            ShowEditor();
        else
            InvalidateEditor();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    InvalidateGrid();
}

void TCustomDBGrid::HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // Copied before the base handles the release, which ends the sizing or moving.
    const TGridState state = FGridState;
    // A title dragged and dropped where it was has not moved and still counts as a click.
    const bool moved = state == gsColMoving && FMoveIndex != FMovePos;
    TCustomGrid::HandleMouseUp(button, shift, x, y);
    if (state == gsRowSizing || state == gsColSizing || moved) return;
    if (FInplaceEdit && FInplaceEdit->GetVisible() &&
        PtInRect(FInplaceEdit->GetBoundsRect(), TPoint{x, y}))
        return;
    const TGridCoord cell = MouseCoord(x, y);
    if (button != TMouseButton::mbLeft || cell.X < FIndicatorOffset || cell.Y < 0) return;
    if (cell.Y < FTitleOffset) {
        const int index = RawToDataColumn(cell.X);
        if (index < FColumns->GetCount()) HandleTitleClick(FColumns->GetItem(index));
    } else {
        // The column comes from the current cell, which the press has set, and not from the place
        // of the release.
        const int index = GetSelectedIndex();
        if (index >= 0 && index < FColumns->GetCount()) HandleCellClick(FColumns->GetItem(index));
    }
}

bool TCustomDBGrid::HandleWheelDown(TShiftState shift, const TPoint& mousePos) {
    bool handled = false;
    if (OnMouseWheelDown) OnMouseWheelDown(this, shift, mousePos, handled);
    if (handled || !AcquireFocusIfAllowed()) return handled;
    // The result tells whether a record was really moved to, so at the end of the data, or with a
    // closed link, the wheel counts as not handled.
    return FDataLink->GetActive() && FDataLink->MoveBy(1) != 0;
}

bool TCustomDBGrid::HandleWheelUp(TShiftState shift, const TPoint& mousePos) {
    bool handled = false;
    if (OnMouseWheelUp) OnMouseWheelUp(this, shift, mousePos, handled);
    if (handled || !AcquireFocusIfAllowed()) return handled;
    return FDataLink->GetActive() && FDataLink->MoveBy(-1) != 0;
}

// ---------------------------------------------------------------------------
// Messages and component notices

void TCustomDBGrid::Dispatch(TMessage& m) {
    if (m.Msg == CM_GETDATALINK) {
        CMGetDataLink(m);
        return;
    }
    TCustomGrid::Dispatch(m);
}

// Hands out the grid's own link. It still belongs to the grid and goes with it.
void TCustomDBGrid::CMGetDataLink(TMessage& m) { m.Result = reinterpret_cast<LRESULT>(FDataLink); }

void TCustomDBGrid::WMSize(TMessage& m) {
    TCustomGrid::WMSize(m);
    // Also inside an update: a scroll bar that comes or goes while the
    // columns are laid out changes the rows there is room for.
    UpdateRowCount();
}

void TCustomDBGrid::CMExit(TMessage& m) {
    // When writing the edit fails the focus comes back; the exit that causes
    // is not handled again.
    if (FExiting) return;
    FExiting = true;
    try {
        if (FDataLink->GetActive()) {
            TDataSet* dataSet = FDataLink->GetDataSet();
            // A blank new record that nobody has typed into is dropped on leaving; otherwise the
            // typed text is written.
            if (FOptions.Contains(dgCancelOnExit) && dataSet->GetState() == dsInsert && !dataSet->GetModified() &&
                !FDataLink->GetModified())
                dataSet->Cancel();
            else
                FDataLink->UpdateRecord();
        }
    } catch (...) {
        // The focus is taken back while FExiting is still on, so the exit this sets off returns at
        // the top.
        SetFocus();
        FExiting = false;
        throw;
    }
    FExiting = false;
    TCustomGrid::CMExit(m);
}

void TCustomDBGrid::CMFontChanged(TMessage& m) {
    TCustomGrid::CMFontChanged(m);
    // The columns copy the new font one after the other; the lock gathers this into the single
    // layout that EndLayout runs.
    BeginLayout();
    try {
        for (int i = 0; i < FColumns->GetCount(); ++i) FColumns->GetItem(i)->RefreshDefaultFont();
    } catch (...) {
        EndLayout();
        throw;
    }
    EndLayout();
}

void TCustomDBGrid::WMContextMenu(TMessage& m) {
    TPoint pos = LParamToPoint(m.LParam);
    TGridCoord cell;
    // The position -1, -1 means the menu was asked for by keyboard. It then opens below the
    // current cell.
    if (pos.X == -1 && pos.Y == -1) {
        cell = {GetCol(), GetRow()};
        const TRect r = CellRect(cell.X, cell.Y);
        pos = ClientToScreen({r.Left, r.Bottom});
    } else {
        const TPoint client = ScreenToClient(pos);
        cell = MouseCoord(client.X, client.Y);
    }
    const int index = RawToDataColumn(cell.X);
    if (cell.X >= FIndicatorOffset && index < FColumns->GetCount()) {
        if (TPopupMenu* menu = FColumns->GetItem(index)->GetPopupMenu()) {
            menu->SetPopupComponent(this);
            menu->Popup(pos.X, pos.Y);
            // The column's own menu has been shown, so the grid's is not. Columns without one fall
            // through to the base.
            m.Result = 1;
            return;
        }
    }
    TCustomGrid::WMContextMenu(m);
}

void TCustomDBGrid::Notification(TComponent* component, TOperation operation) {
    TCustomGrid::Notification(component, operation);
    // Notices can still come while the grid is taken apart, after the columns have been deleted.
    if (operation != opRemove || !FColumns) return;
    for (int i = 0; i < FColumns->GetCount(); ++i) {
        TColumn* column = FColumns->GetItem(i);
        // Just the pointer is cleared. The column keeps its field name and finds a new field of
        // that name later.
        if (column->FField == component) column->FField = nullptr;
        if (column->FPopupMenu == component) column->FPopupMenu = nullptr;
    }
}

void TCustomDBGrid::Loaded() {
    TCustomGrid::Loaded();
    // Layouts asked for during loading were turned away by InternalLayout, so the one that counts
    // is done here.
    HandleLayoutChange();
}
