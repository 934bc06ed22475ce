// The data grid: TCustomDBGrid and TDBGrid show the records of a data
// source one per row, its fields in columns (TColumn, with a title
// TColumnTitle, kept by TDBGridColumns), an indicator column marking the
// current record and the dataset's state, an in-place editor with a pick
// list or an ellipsis button, and multi-selection kept as bookmarks.
//
// The grid holds only the rows its data link buffers: the link's buffer
// count follows the rows the grid can show, and each row is painted with
// the link's active record set to it. The vertical scroll bar reflects the
// dataset's position rather than the grid's rows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "db/DB.h"
#include "db/DBBookmarks.h"
#include "gui/Grids.h"

class TCustomDBGrid;
class TDBGridColumns;
class TColumn;

// The platform's questions before a delete.
inline constexpr const char* SDeleteRecordQuestion = "Excluir registro?";
inline constexpr const char* SDeleteMultipleRecordsQuestion = "Excluir todos os registros selecionados?";

enum TDBGridOption : uint8_t {
    dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines,
    dgTabs, dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect
};
using TDBGridOptions = TSet<TDBGridOption>;

// What a column holds of its own rather than taking from its field or grid.
enum TColumnValue : uint8_t {
    cvColor, cvWidth, cvFont, cvAlignment, cvReadOnly, cvTitleColor, cvTitleCaption,
    cvTitleAlignment, cvTitleFont
};
using TColumnValues = TSet<TColumnValue>;

enum TColumnButtonStyle : uint8_t { cbsAuto, cbsEllipsis, cbsNone };

// Default columns follow the dataset's fields; customized ones are the
// program's own.
enum TDBGridColumnsState : uint8_t { csDefault, csCustomized };

// The indicator's marks.
enum TIndicatorKind : uint8_t { ikNone, ikArrow, ikEdit, ikInsert, ikMultiDot, ikMultiArrow };

constexpr int IndicatorWidth = 11;

using TDBGridClickEvent = std::function<void(TColumn* Column)>;
using TDrawColumnCellEvent = std::function<void(TObject* Sender, const TRect& Rect, int DataCol,
                                                TColumn* Column, TGridDrawState State)>;
using TDrawDataCellEvent =
    std::function<void(TObject* Sender, const TRect& Rect, TField* Field, TGridDrawState State)>;

// ---------------------------------------------------------------------------
// Columns

class TColumnTitle : public TPersistent {
public:
    explicit TColumnTitle(TColumn* column);
    ~TColumnTitle() override;
    void Assign(const TPersistent* source) override;

    // Defaults: the field's display label, left alignment, the grid's
    // title font and fixed colour.
    std::string GetCaption() const;
    void SetCaption(const std::string& value);
    TAlignment GetAlignment() const;
    void SetAlignment(TAlignment value);
    TFont* GetFont() const;
    void SetFont(TFont* value);
    TColor GetColor() const;
    void SetColor(TColor value);
    std::string DefaultCaption() const;
    void RestoreDefaults();
    // Follows the grid's title font while the title has no font of its own.
    void RefreshDefaultFont();
    TColumn* GetColumn() const { return FColumn; }

private:
    friend class TColumn;
    void FontChanged();
    TColumn* FColumn;
    std::string FCaption;
    TAlignment FAlignment = taLeftJustify;
    TColor FColor = clBtnFace;
    TFont* FFont;
};

class TColumn : public TCollectionItem {
public:
    explicit TColumn(TCollection* collection);
    ~TColumn() override;
    void Assign(const TPersistent* source) override;
    std::string GetDisplayName() const override;

    TCustomDBGrid* GetGrid() const;
    const std::string& GetFieldName() const { return FFieldName; }
    void SetFieldName(const std::string& value);
    // The dataset's field of that name (null while the dataset has none).
    TField* GetField();
    void SetField(TField* value);
    TColumnTitle* GetTitle() const { return FTitle; }
    void SetTitle(TColumnTitle* value) { FTitle->Assign(value); }

    int GetWidth();
    void SetWidth(int value);
    TFont* GetFont();
    void SetFont(TFont* value);
    TColor GetColor();
    void SetColor(TColor value);
    TAlignment GetAlignment();
    void SetAlignment(TAlignment value);
    bool GetReadOnly();
    void SetReadOnly(bool value);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool value);
    // Visible, in a grid that shows it.
    bool Showing() const { return FVisible; }
    TColumnButtonStyle GetButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TColumnButtonStyle value);
    TStrings* GetPickList() const { return FPickList; }
    void SetPickList(TStrings* value) { FPickList->Assign(value); }
    int DropDownRows = 7;
    TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* value) { FPopupMenu = value; }

    TColumnValues GetAssignedValues() const { return FAssignedValues; }
    // What the column shows without values of its own.
    int DefaultWidth();
    TFont* DefaultFont() const;
    TColor DefaultColor() const;
    TAlignment DefaultAlignment();
    bool DefaultReadOnly();
    // Forgets the column's own values.
    void RestoreDefaults();

    // The grid's fonts or colours changed: columns without their own follow.
    void RefreshDefaultFont();

private:
    friend class TColumnTitle;
    friend class TDBGridColumns;
    friend class TCustomDBGrid;
    void FontChanged();
    void ChangedLayout() { Changed(false); }
    std::string FFieldName;
    TField* FField = nullptr;
    TColumnTitle* FTitle;
    int FWidth = 64;
    TFont* FFont;
    TColor FColor = clWindow;
    TAlignment FAlignment = taLeftJustify;
    bool FReadOnly = false;
    bool FVisible = true;
    TColumnButtonStyle FButtonStyle = cbsAuto;
    TStringList* FPickList;
    TPopupMenu* FPopupMenu = nullptr;
    TColumnValues FAssignedValues;
    bool FSettingFont = false;
};

class TDBGridColumns : public TCollection {
public:
    explicit TDBGridColumns(TCustomDBGrid* grid);

    TCustomDBGrid* GetGrid() const { return FGrid; }
    TColumn* GetItem(int index) const { return static_cast<TColumn*>(TCollection::GetItem(index)); }
    TColumn* operator[](int index) const { return GetItem(index); }
    // A column of the program's own: the first one ends the default columns.
    TColumn* Add();
    TDBGridColumnsState GetState() const { return FState; }
    // csDefault drops every column and follows the dataset again.
    void SetState(TDBGridColumnsState value);
    // Makes one column per visible field of the dataset, customized.
    void RebuildColumns();
    void RestoreDefaults();

protected:
    void Update(TCollectionItem* item) override;

private:
    friend class TCustomDBGrid;
    // A default column, made for a field.
    TColumn* AddDefault();
    TCustomDBGrid* FGrid;
    TDBGridColumnsState FState = csDefault;
};

// ---------------------------------------------------------------------------
// The grid's data link

class TGridDataLink : public TDataLink {
public:
    explicit TGridDataLink(TCustomDBGrid* grid) : FGrid(grid) {}

    TCustomDBGrid* GetGrid() const { return FGrid; }
    // The dataset field shown by a grid column (index of the column among
    // the grid's columns), -1 for none.
    int GetMappedIndex(int columnIndex) const;
    int GetFieldCount() const { return static_cast<int>(FFieldMap.size()); }
    TField* GetFields(int index) const;
    void ClearMapping() { FFieldMap.clear(); }
    // Maps the next column to the field of that name (-1 when absent).
    bool AddMapping(const std::string& fieldName);
    // The grid's columns are the dataset's default ones.
    bool GetDefaultFields() const { return FDefaultFields; }
    void SetDefaultFields(bool value) { FDefaultFields = value; }
    // The editor's text differs from the field.
    bool GetModified() const { return FModified; }
    void Modified() { FModified = true; }
    // Throws the change away (or cancels the record when there is none).
    void Reset();
    int MoveBy(int distance);
    bool GetBOF() const;
    bool GetEOF() const;

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void FocusControl(TField*& field) override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;
    void ReopenEnded() override;

private:
    TCustomDBGrid* FGrid;
    // The dataset closed inside a reopening and the grid kept its layout
    // for the open: the end of the reopening lays it out if none came.
    bool FLayoutHeld = false;
    std::vector<int> FFieldMap;
    bool FDefaultFields = true;
    bool FModified = false;
    bool FInUpdateData = false;
};

// ---------------------------------------------------------------------------
// The editor of a data grid: a pick list from the column or an ellipsis
// button by the column's ButtonStyle.

class TDBGridInplaceEdit : public TInplaceEditList {
public:
    explicit TDBGridInplaceEdit(TComponent* owner) : TInplaceEditList(owner) {}
    void UpdateContents() override;
};

// ---------------------------------------------------------------------------
// TCustomDBGrid

class TCustomDBGrid : public TCustomGrid {
public:
    explicit TCustomDBGrid(TComponent* owner);
    ~TCustomDBGrid() override;

    TDataSource* GetDataSource() const { return FDataLink->GetDataSource(); }
    void SetDataSource(TDataSource* value);
    TGridDataLink* GetDataLink() const { return FDataLink; }
    TDBGridColumns* GetColumns() const { return FColumns; }
    TDBGridOptions GetOptions() const { return FOptions; }
    void SetOptions(TDBGridOptions value);
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    TFont* GetTitleFont() const { return FTitleFont; }
    void SetTitleFont(TFont* value) { FTitleFont->Assign(value); }

    // The selected column among the grid's columns, and its field.
    int GetSelectedIndex() const;
    void SetSelectedIndex(int value);
    TField* GetSelectedField() const;
    void SetSelectedField(TField* value);
    // The records chosen with Ctrl and Shift under dgMultiSelect.
    TBookmarkList* GetSelectedRows() const { return FBookmarks; }
    int GetFieldCount() const { return FDataLink->GetFieldCount(); }
    TField* GetFields(int index) const { return FDataLink->GetFields(index); }
    bool ValidFieldIndex(int fieldIndex) const;
    int GetTitleOffset() const { return FTitleOffset; }
    int GetIndicatorOffset() const { return FIndicatorOffset; }
    // Between grid columns (the indicator counted) and data columns.
    int RawToDataColumn(int col) const { return col - FIndicatorOffset; }
    int DataToRawColumn(int col) const { return col + FIndicatorOffset; }
    // The column shown at a title depth (titles are one row deep).
    TColumn* ColumnAtDepth(TColumn* column, int depth) const { return column; }

    // The painting the grid does for a data cell: the field's text in the
    // column's alignment, on the canvas as the caller prepared it.
    void DefaultDrawColumnCell(const TRect& rect, int dataCol, TColumn* column, TGridDrawState state);
    void DefaultDrawDataCell(const TRect& rect, TField* field, TGridDrawState state);

    // Update brackets: no repainting of moved rows inside one; a layout
    // bracket defers rebuilding the columns to its end.
    void BeginUpdate() { ++FUpdateLock; }
    void EndUpdate();
    int GetUpdateLock() const { return FUpdateLock; }
    void BeginLayout();
    void EndLayout();
    int GetLayoutLock() const { return FLayoutLock; }

    TDBGridClickEvent OnCellClick;
    TDBGridClickEvent OnTitleClick;
    TNotifyEvent OnColEnter;
    TNotifyEvent OnColExit;
    TMovedEvent OnColumnMoved;
    TDrawColumnCellEvent OnDrawColumnCell;
    TDrawDataCellEvent OnDrawDataCell;
    TNotifyEvent OnEditButtonClick;

protected:
    friend class TGridDataLink;
    friend class TDBGridColumns;
    friend class TColumn;
    friend class TColumnTitle;
    friend class TDBGridInplaceEdit;

    // --- Painting
    void PaintCell(int col, int row, const TRect& rect, TGridDrawState state) override;
    // Titles and data cells of a shown column are filled by their text's
    // box (or by PaintColumnCell when that covers them) when DefaultDrawing.
    bool PaintCellCovers(int col, int row) const override;
    // Titles and indicators are drawn inside their cells (data cells may be
    // drawn by the handlers of OnDrawColumnCell).
    bool PaintCellKeepsInside(int col, int row) const override;
    // Without drawing handlers of its owner's, a cell is drawn by the grid
    // alone, through its canvas.
    bool PaintCellDrawsOnCanvas() const override { return !OnDrawColumnCell && !OnDrawDataCell; }
    // The data cell's own painting: fires OnDrawColumnCell.
    virtual void PaintColumnCell(const TRect& rect, int dataCol, TColumn* column, TGridDrawState state);
    // True when PaintColumnCell covers the whole cell again with an opaque
    // fill: the cell's default text is then not written before it, as it
    // would never show.
    virtual bool PaintColumnCellCovers() const { return false; }
    // Fires OnDrawDataCell (for default columns).
    virtual void PaintDataCell(const TRect& rect, TField* field, TGridDrawState state);
    virtual bool IsCellHighlighted(int col, int row, const std::string& value, TGridDrawState state);
    // The mark of a row in the indicator column.
    virtual TIndicatorKind GetIndicatorKind(int dataRow);
    void PaintIndicator(const TRect& rect, TIndicatorKind kind);
    // The field's text at the cell's alignment.
    void WriteCellText(const TRect& rect, int dx, int dy, const std::string& text, TAlignment alignment);

    // --- Layout
    virtual void HandleLayoutChange();
    virtual void ApplyColumnAttributes();
    void HandleColumnWidthsChange() override;
    void HandleColumnMoved(int fromIndex, int toIndex) override;
    bool BeginColumnDrag(int& origin, int& destination, const TPoint& mousePt) override;
    bool CheckColumnDrag(int& origin, int& destination, const TPoint& mousePt) override;
    bool EndColumnDrag(int& origin, int& destination, const TPoint& mousePt) override;
    void CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                         const TGridDrawInfo& info) override;
    void HandleTopLeftChange() override;
    // Builds the columns and the field map, then the rows.
    void InternalLayout();
    bool AcquireLayoutLock();
    void UpdateRowCount();
    void UpdateActive();
    void UpdateScrollRange() override;
    void UpdateScrollPos() override;
    // The vertical bar from the dataset's position.
    virtual void UpdateScrollBar();
    void WMVScroll(TMessage& message) override;

    // --- The data link's notices
    virtual void HandleLinkActive(bool value);
    // The dataset closed inside a reopening (BeginReopen): a grid of its own
    // columns keeps its rows and columns for the open that follows and lets
    // go of what the close frees (true); otherwise it is laid out as closed
    // (HandleLinkActive(false)) and false.
    virtual bool HoldLayoutOverReopen();
    virtual void HandleDataScroll(int distance);
    virtual void DataChanged();
    virtual void EditingChanged();
    virtual void RecordChanged(TField* field);
    // Writes the editor's text into the selected field.
    virtual void UpdateData();

    // --- Editing
    bool CanShowEditor() override;
    bool CanEditModify() override;
    TInplaceEdit* CreateInplaceEditor() override;
    std::string GetEditText(int col, int row) override;
    void SetEditText(int col, int row, const std::string& value) override;
    // The selected field's limit (FieldTextLimit): its characters or bytes.
    int GetEditLimit() override;
    void EditButtonClick() override;
    // The editor's style for the selected column.
    virtual TEditStyle GetEditStyle(int col, int row);

    // --- Moving
    // Makes a grid column current, stepping past hidden ones in direction.
    void MoveCol(int rawCol, int direction);
    virtual void HandleColumnEnter();
    virtual void HandleColumnExit();
    virtual void HandleCellClick(TColumn* column);
    virtual void HandleTitleClick(TColumn* column);
    // Drops the multi-selection (keeps it while a Shift selection extends).
    void ClearSelection();
    // Moves by direction records, extending a Shift selection when select.
    void DoSelection(bool select, int direction);
    void NextRow(bool select);
    void PriorRow(bool select);
    void Tab(bool goForward);
    // Focuses the grid when it may take the focus on a click; answers whether
    // the grid or its editor now has it.
    bool AcquireFocusIfAllowed();
    bool FAcquireFocus = true;

    // --- Input
    void HandleKeyDown(uint16_t& key, TShiftState shift) override;
    void HandleKeyPress(char16_t& key) override;
    void HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    bool HandleWheelDown(TShiftState shift, const TPoint& mousePos) override;
    bool HandleWheelUp(TShiftState shift, const TPoint& mousePos) override;

    // --- Messages and component notices
    void Dispatch(TMessage& message) override;
    void WMSize(TMessage& message) override;
    void CMExit(TMessage& message) override;
    void CMFontChanged(TMessage& message) override;
    void WMContextMenu(TMessage& message) override;
    virtual void CMGetDataLink(TMessage& message);
    void Notification(TComponent* component, TOperation operation) override;
    void Loaded() override;

    TGridDataLink* FDataLink;
    TDBGridColumns* FColumns;
    TBookmarkList* FBookmarks;
    TFont* FTitleFont;
    TDBGridOptions FOptions;
    int FTitleOffset = 1;
    int FIndicatorOffset = 1;
    int FUpdateLock = 0;
    int FLayoutLock = 0;
    bool FReadOnly = false;
    bool FInColExit = false;
    bool FSelecting = false;
    int FSelRow = 0;
    std::string FEditText;
    // The anchor of a Shift selection (a bookmark).
    TBookmarkStr FSelectionAnchor;

private:
    void TitleFontChanged();
    void SetGridOptionsFrom(TDBGridOptions value);
    bool FLayoutFromDataset = false;
    bool FUpdatingRowCount = false;
    bool FRowCountPending = false;
    bool FExiting = false;
    // The text of the data cell being painted, read once for the cell: its
    // field and record, and the text (null outside the cell's painting).
    TField* FCellField = nullptr;
    int FCellRecord = 0;
    const std::string* FCellText = nullptr;
};

class TDBGrid : public TCustomDBGrid {
public:
    using TCustomDBGrid::TCustomDBGrid;
};
