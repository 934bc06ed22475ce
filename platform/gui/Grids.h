// Grids: TCustomGrid, an owner-drawn grid of cells with fixed rows and
// columns, column widths and row heights, scroll bars, a current cell and a
// selected range, sizing and moving by mouse, keyboard navigation and an
// in-place editor; TDrawGrid, whose cells a handler paints; TStringGrid,
// which keeps a text per cell.
//
// The grid paints every cell itself (PaintControl calls PaintCell per cell)
// and its descendants replace painting, sizing, the editor and the input
// handling one virtual operation at a time. Its scroll bars are the grid's
// own; moving them sends the grid WM_HSCROLL and WM_VSCROLL with the
// SB_ codes below, so a descendant can take over scrolling.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/Controls.h"
#include "gui/StdCtrls.h"

class QScrollBar;
class QListWidget;
class TCustomGrid;

QV_DECLARE_EXCEPTION(EInvalidGridOperation, Exception);

// ---------------------------------------------------------------------------
// Scroll bars: the window scroll-bar interface of the grid

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;

// Scroll codes in the low word of WM_HSCROLL / WM_VSCROLL (the position of a
// thumb code in the high word).
constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_PAGERIGHT = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_LEFT = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_RIGHT = 7;
constexpr WORD SB_ENDSCROLL = 8;

constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// A scroll bar's range, page and position. The thumb moves from nMin to
// nMax - nPage + 1; a bar whose page covers the whole range is hidden.
struct TScrollInfo {
    UINT fMask = SIF_ALL;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

// ---------------------------------------------------------------------------
// Types

enum TGridOption : uint8_t {
    goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
    goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect,
    goAlwaysShowEditor, goThumbTracking
};
using TGridOptions = TSet<TGridOption>;

enum TGridDrawStateFlag : uint8_t { gdSelected, gdFocused, gdFixed };
using TGridDrawState = TSet<TGridDrawStateFlag>;

enum TGridState : uint8_t { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

struct TGridCoord {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

// A block of cells; Right and Bottom are inside it.
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

inline bool PointInGridRect(int col, int row, const TGridRect& r) {
    return col >= r.Left && col <= r.Right && row >= r.Top && row <= r.Bottom;
}
// The rectangle with both corners, whatever their order.
TGridRect GridRect(TGridCoord a, TGridCoord b);

// Where the cells of one axis lie on the screen right now.
struct TGridAxisDrawInfo {
    int EffectiveLineWidth = 0;   // width of the line after each cell
    int FixedBoundary = 0;        // first pixel after the fixed cells
    int GridBoundary = 0;         // first pixel after the last cell shown
    int GridExtent = 0;           // the client area's extent
    int LastFullVisibleCell = 0;  // last scrolling cell shown whole
    int FullVisBoundary = 0;      // first pixel after it
    int FixedCellCount = 0;
    int FirstGridCell = 0;        // the first scrolling cell shown
    int GridCellCount = 0;
    std::function<int(int)> GetExtent;
};

struct TGridDrawInfo {
    TGridAxisDrawInfo Horz;
    TGridAxisDrawInfo Vert;
};

using TDrawCellEvent =
    std::function<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;
using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TGetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, std::string& Value)>;
using TSetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, const std::string& Value)>;
using TMovedEvent = std::function<void(TObject* Sender, int FromIndex, int ToIndex)>;
using TMouseWheelUpDownEvent =
    std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;

// ---------------------------------------------------------------------------
// The in-place editor: an edit placed over the current cell. It hands the
// keys that move between cells to its grid and asks the grid before any
// key that would change the text.

class TInplaceEdit : public TCustomEdit {
public:
    explicit TInplaceEdit(TComponent* owner);

    TCustomGrid* GetGrid() const { return FGrid; }
    void SetGrid(TCustomGrid* grid) { FGrid = grid; }
    // Puts the editor over a cell (grid client coordinates) and shows it.
    void Move(const TRect& cellRect);
    // Reads the text of the grid's current cell.
    virtual void UpdateContents();
    // Hides the editor; the grid takes the focus back from it.
    void HideEditor();

protected:
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void KeyUp(uint16_t& key, TShiftState shift) override;
    void Change() override;
    void InitWidget() override;
    LRESULT DialogCode() const override;
    // Forwards a key to the grid's key handling and swallows it.
    void SendToGrid(uint16_t& key, TShiftState shift);

    TCustomGrid* FGrid = nullptr;
    // Set while the editor writes its own text (no change goes back).
    bool FUpdatingContents = false;
};

// An editor with an optional button: an ellipsis button that reports a
// click, or a drop-down button that opens a pick list of texts.
enum TEditStyle : uint8_t { esSimple, esEllipsis, esPickList };

class TInplaceEditList : public TInplaceEdit {
public:
    explicit TInplaceEditList(TComponent* owner);
    ~TInplaceEditList() override;

    TEditStyle GetEditStyle() const { return FEditStyle; }
    void SetEditStyle(TEditStyle value);
    TStrings* GetPickList() const { return FPickList; }
    int DropDownRows = 7;
    bool GetListVisible() const { return FListVisible; }
    // Opens the pick list under the cell (selecting the item of the text).
    virtual void DropDown();
    // Closes it; with accept, the chosen item becomes the text.
    virtual void CloseUp(bool accept);
    // The item chosen in the open list (-1 when none).
    int GetListIndex() const;
    void SetListIndex(int value);
    // The ellipsis button was pressed (or Ctrl+Enter typed).
    virtual void EditButtonClick();

    TNotifyEvent OnEditButtonClick;

protected:
    QWidget* CreateWidget() override;
    void InitWidget() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void DoExit() override;
    void DestroyWnd() override;
    // The pick list's text for the current item was accepted.
    virtual void PickListAccepted(const std::string& text);

private:
    void UpdateButton();
    TEditStyle FEditStyle = esSimple;
    TStringList* FPickList;
    QListWidget* FList = nullptr;
    bool FListVisible = false;
};

// ---------------------------------------------------------------------------
// TCustomGrid

class TCustomGrid : public TCustomControl {
public:
    explicit TCustomGrid(TComponent* owner);
    ~TCustomGrid() override;

    // --- Shape
    int GetColCount() const { return FColCount; }
    void SetColCount(int value);
    int GetRowCount() const { return FRowCount; }
    void SetRowCount(int value);
    int GetFixedCols() const { return FFixedCols; }
    void SetFixedCols(int value);
    int GetFixedRows() const { return FFixedRows; }
    void SetFixedRows(int value);
    int GetDefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int value);
    int GetDefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int value);
    // Width 0 or less hides a column, height 0 or less a row.
    int GetColWidths(int index) const;
    void SetColWidths(int index, int value);
    int GetRowHeights(int index) const;
    void SetRowHeights(int index, int value);
    // Whether Tab stops on a column.
    bool GetTabStops(int index) const;
    void SetTabStops(int index, bool value);
    int GetGridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int value);
    TGridOptions GetOptions() const { return FOptions; }
    void SetOptions(TGridOptions value);
    TColor GetFixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor value);
    TScrollStyle GetScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    // Raised edges on the fixed cells and a sunken border.
    bool GetCtl3D() const { return FCtl3D; }
    void SetCtl3D(bool value);
    bool GetDefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool value);

    // --- Position and selection
    int GetCol() const { return FCurrent.X; }
    void SetCol(int value);
    int GetRow() const { return FCurrent.Y; }
    void SetRow(int value);
    TGridRect GetSelection() const;
    void SetSelection(const TGridRect& value);
    int GetLeftCol() const { return FTopLeft.X; }
    void SetLeftCol(int value);
    int GetTopRow() const { return FTopLeft.Y; }
    void SetTopRow(int value);
    // Scrolling cells shown whole (at least one).
    int GetVisibleColCount() const;
    int GetVisibleRowCount() const;
    // What GetVisibleRowCount would answer with rowCount rows (those past
    // the present ones at the default height), the grid left as it is.
    int VisibleRowCountWith(int rowCount) const;
    // Pixels the fixed and visible cells take.
    int GetGridWidth() const;
    int GetGridHeight() const;

    // --- Cells and points (client coordinates)
    // The cell's rectangle, empty when it is not shown.
    TRect CellRect(int col, int row) const;
    void MouseToCell(int x, int y, int& col, int& row) const;
    // The cell at a point; -1 in a coordinate outside every cell.
    TGridCoord MouseCoord(int x, int y) const;

    // --- The editor
    bool GetEditorMode() const { return FEditorMode; }
    void SetEditorMode(bool value);
    TInplaceEdit* GetInplaceEditor() const { return FInplaceEdit; }

    TRect GetClientRect() const override;
    TPoint ClientOffset() const override;

    // The scroll bars' state, as a window keeps it.
    bool GetScrollInfo(int bar, TScrollInfo& info) const;
    void SetScrollInfo(int bar, const TScrollInfo& info, bool redraw);
    bool IsScrollBarVisible(int bar) const { return FBarVisible[bar]; }

    // A double click goes to HandleDoubleClick.
    void DblClick() final { HandleDoubleClick(); }

    TMouseWheelUpDownEvent OnMouseWheelDown;
    TMouseWheelUpDownEvent OnMouseWheelUp;

protected:
    friend class TInplaceEdit;
    friend class TInplaceEditList;

    // --- Painting
    // Paints the whole client area: the cells, the lines and what lies
    // beyond the last cell.
    virtual void PaintControl();
    // Paints one cell; the grid has filled it already when DefaultDrawing,
    // unless PaintCellCovers says the cell's painting fills it anyway.
    virtual void PaintCell(int col, int row, const TRect& rect, TGridDrawState state) {}
    // True when PaintCell fills the whole cell with an opaque brush before
    // drawing on it: the grid then leaves out its own fill, which would
    // never show. The brush and font are set up for the cell all the same.
    virtual bool PaintCellCovers(int col, int row) const { return false; }
    // True when PaintCell draws nothing outside the cell: the fixed cells'
    // edges of a block are then drawn together after all its cells, and
    // where every cell of a block keeps inside, the grid's fills of its
    // cells go first, all at once.
    virtual bool PaintCellKeepsInside(int col, int row) const { return false; }
    // True when PaintCell draws only through the grid's canvas, never with
    // its painter held from earlier: then what it writes in a block may be
    // put off and written at the block's end (see TShapedBoxRun).
    virtual bool PaintCellDrawsOnCanvas() const { return false; }
    // True when PaintControl paints every pixel of the client area: each
    // cell filled (DefaultDrawing), each line between cells drawn, no
    // editor over a cell. The background is then not erased first.
    virtual bool PaintCoversClient() const;
    // Paints the cells of a block, from (col, row) and (startX, startY).
    void PaintCells(int col, int row, int startX, int startY, int stopX, int stopY, TColor color,
                    TGridDrawState includeState);
    void Paint() final { PaintControl(); }
    void PaintWindow(HDC dc) override;
    // Fixed cells' raised edges (Ctl3D).
    void PaintFixedCellEdge(const TRect& rect);

    // --- Invalidation
    virtual void InvalidateControl() { TCustomControl::Invalidate(); }
    void Invalidate() final { InvalidateControl(); }
    void InvalidateCell(int col, int row);
    void InvalidateCol(int col);
    void InvalidateRow(int row);
    void InvalidateGrid() { InvalidateControl(); }
    void InvalidateGridRect(const TGridRect& r);
    // The pixel rectangle around a block of cells.
    TRect BoxRect(int left, int top, int right, int bottom) const;

    // --- Geometry
    void CalcDrawInfo(TGridDrawInfo& info) const;
    void CalcFixedInfo(TGridDrawInfo& info) const;
    // The scrolling cells shown from the top-left cell.
    virtual void CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos,
                                 int& sizingOfs, const TGridDrawInfo& info);
    TGridCoord CalcCoordFromPoint(int x, int y, const TGridDrawInfo& info) const;
    // The greatest top-left cell that still fills the client area.
    TGridCoord CalcMaxTopLeft(const TGridCoord& coord, const TGridDrawInfo& info) const;

    // --- Cells, editing
    virtual bool SelectCell(int col, int row) { return true; }
    virtual bool CanEditAcceptKey(char16_t key) { return true; }
    // Asked before a key changes the editor's text (the cell may refuse).
    virtual bool CanEditModify() { return FCanEditModify; }
    // Whether the editor may open on the current cell now.
    virtual bool CanShowEditor();
    virtual TInplaceEdit* CreateInplaceEditor();
    virtual std::string GetEditText(int col, int row) { return {}; }
    virtual void SetEditText(int col, int row, const std::string& value) {}
    virtual int GetEditLimit() { return 0; }
    // The editor's text went back to the cell (as it is hidden or moved).
    void UpdateText();
    void ShowEditor();
    void HideEditor();
    // Opens the editor and passes it a typed character.
    void ShowEditorChar(char16_t ch);
    // Places the editor on the current cell again (after a move or resize).
    void UpdateEdit();
    void InvalidateEditor();
    // Re-reads the editor's text.
    void UpdateEditor();
    // The editor button's click.
    virtual void EditButtonClick() {}
    // True when the grid (or its editor) is the control with the focus.
    bool IsActiveControl() const;

    // --- Moving the current cell and the view
    void FocusCell(int col, int row, bool moveAnchor);
    void MoveColRow(int col, int row, bool moveAnchor, bool show);
    void MoveCurrent(int col, int row, bool moveAnchor, bool show);
    void MoveAnchor(const TGridCoord& coord);
    void MoveTopLeft(int left, int top);
    void ClampInView(const TGridCoord& coord);
    // The selection moved from oldSel: repaint both.
    void SelectionMoved(const TGridRect& oldSel);
    // Moves a column (with its width) or a row to another position.
    void MoveColumn(int fromIndex, int toIndex);
    void MoveRow(int fromIndex, int toIndex);
    // Whether a column drag may start at origin; destination may change.
    virtual bool BeginColumnDrag(int& origin, int& destination, const TPoint& mousePt);
    virtual bool CheckColumnDrag(int& origin, int& destination, const TPoint& mousePt);
    virtual bool EndColumnDrag(int& origin, int& destination, const TPoint& mousePt);
    virtual bool BeginRowDrag(int& origin, int& destination, const TPoint& mousePt) { return true; }

    // --- Notifications (each may be replaced)
    virtual void HandleColumnWidthsChange();
    virtual void HandleRowHeightsChange();
    virtual void HandleColumnMoved(int fromIndex, int toIndex) {}
    virtual void HandleRowMoved(int fromIndex, int toIndex) {}
    virtual void HandleTopLeftChange();
    // The column or row count changed from the old counts.
    virtual void SizeChanged(int oldColCount, int oldRowCount) {}

    // --- Input: the control's key and mouse hooks lead here, where
    // descendants take them over.
    virtual void HandleKeyDown(uint16_t& key, TShiftState shift);
    virtual void HandleKeyUp(uint16_t& key, TShiftState shift);
    virtual void HandleKeyPress(char16_t& key);
    virtual void HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void HandleMouseMove(TShiftState shift, int x, int y);
    virtual void HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void HandleDoubleClick() { TCustomControl::DblClick(); }
    virtual bool HandleWheelDown(TShiftState shift, const TPoint& mousePos);
    virtual bool HandleWheelUp(TShiftState shift, const TPoint& mousePos);
    void KeyDown(uint16_t& key, TShiftState shift) final { HandleKeyDown(key, shift); }
    void KeyUp(uint16_t& key, TShiftState shift) final { HandleKeyUp(key, shift); }
    void KeyPress(char16_t& key) final { HandleKeyPress(key); }
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) final {
        HandleMouseDown(button, shift, x, y);
    }
    void MouseMove(TShiftState shift, int x, int y) final { HandleMouseMove(shift, x, y); }
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) final {
        HandleMouseUp(button, shift, x, y);
    }

    // --- Messages
    void Dispatch(TMessage& message) override;
    void WMSize(TMessage& message) override;
    void WMSetFocus(TMessage& message) override;
    void WMKillFocus(TMessage& message) override;
    void WMKeyDown(TMessage& message) override;
    void WMChar(TMessage& message) override;
    virtual void WMHScroll(TMessage& message);
    virtual void WMVScroll(TMessage& message);
    virtual void WMMouseWheel(TMessage& message);
    virtual void WMCancelMode(TMessage& message);
    // Applies a scroll code to the grid's top-left cell.
    virtual void ModifyScrollBar(int bar, int scrollCode, int pos);
    // Sets the scroll bars from the grid's shape and top-left cell.
    virtual void UpdateScrollRange();
    virtual void UpdateScrollPos();
    void UpdateHorzScrollRange();
    void UpdateVertScrollRange();
    // Shows the cursor of the sizing line under the point (or the grid's own).
    void UpdateSizingCursor(int x, int y);
    // The cursor shown is the grid's own (not a sizing cursor).
    bool ShowsOwnCursor() const { return !FSizingCursorShown; }

    QWidget* CreateWidget() override;
    void InitWidget() override;
    void DestroyWnd() override;
    LRESULT DialogCode() const override;
    void Loaded() override;

    // --- Lines and draw state helpers for descendants
    TColor GridLineColor() const;
    int GetBorderWidth() const;

    TGridState FGridState = gsNormal;
    TInplaceEdit* FInplaceEdit = nullptr;
    TGridCoord FCurrent{1, 1};
    TGridCoord FAnchor{1, 1};
    TGridCoord FTopLeft{1, 1};
    bool FEditorMode = false;
    bool FCanEditModify = true;
    int FInplaceCol = -1;
    int FInplaceRow = -1;
    // Column and row moving and sizing by mouse
    int FMoveIndex = -1;
    int FMovePos = -1;
    int FSizingIndex = -1;
    int FSizingPos = 0;
    int FSizingOfs = 0;

private:
    void ChangeSize(int newColCount, int newRowCount);
    void ResizeExtents(std::vector<int>& extents, int count, int defaultExtent);
    void CalcAxis(TGridAxisDrawInfo& axis, int gridExtent) const;
    int AxisPosition(const TGridAxisDrawInfo& axis, int index, int& extent) const;
    bool CellPosition(bool horizontal, int index, int& start, int& extent) const;
    void TopLeftMoved(const TGridCoord& oldTopLeft);
    void LayoutScrollBars();
    void ScrollBarAction(int bar, int action);
    void ScrollBarReleased(int bar);
    void SetBarVisible(int bar, bool visible);
    bool IsRowSelect() const { return FOptions.Contains(goRowSelect); }
    void MoveAdjust(int& cellPos, int fromIndex, int toIndex);
    int TabStopCol(int from, bool forward, bool& wrapped) const;

    int FColCount = 5;
    int FRowCount = 5;
    int FFixedCols = 1;
    int FFixedRows = 1;
    int FDefaultColWidth = 64;
    int FDefaultRowHeight = 24;
    int FGridLineWidth = 1;
    TGridOptions FOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
    TColor FFixedColor = clBtnFace;
    TScrollStyle FScrollBars = TScrollStyle::ssBoth;
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
    bool FCtl3D = true;
    bool FDefaultDrawing = true;
    std::vector<int> FColWidths;
    std::vector<int> FRowHeights;
    std::vector<bool> FTabStops;
    TScrollInfo FScroll[2];
    bool FBarVisible[2] = {false, false};
    QScrollBar* FBars[2] = {nullptr, nullptr};
    int FScrollResizeDepth = 0;
    bool FSizingCursorShown = false;
};

// ---------------------------------------------------------------------------
// TDrawGrid: cells painted by OnDrawCell

class TDrawGrid : public TCustomGrid {
public:
    explicit TDrawGrid(TComponent* owner) : TCustomGrid(owner) {}

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TGetEditEvent OnGetEditText;
    TSetEditEvent OnSetEditText;
    TMovedEvent OnColumnMoved;
    TMovedEvent OnRowMoved;
    TNotifyEvent OnTopLeftChanged;

protected:
    void PaintCell(int col, int row, const TRect& rect, TGridDrawState state) override;
    bool SelectCell(int col, int row) override;
    std::string GetEditText(int col, int row) override;
    void SetEditText(int col, int row, const std::string& value) override;
    void HandleColumnMoved(int fromIndex, int toIndex) override;
    void HandleRowMoved(int fromIndex, int toIndex) override;
    void HandleTopLeftChange() override;
};

// ---------------------------------------------------------------------------
// TStringGrid: a text (and an object) per cell

class TStringGrid : public TDrawGrid {
public:
    explicit TStringGrid(TComponent* owner) : TDrawGrid(owner) {}

    std::string GetCells(int col, int row) const;
    void SetCells(int col, int row, const std::string& value);
    TObject* GetObjects(int col, int row) const;
    void SetObjects(int col, int row, TObject* value);

protected:
    void PaintCell(int col, int row, const TRect& rect, TGridDrawState state) override;
    std::string GetEditText(int col, int row) override;
    void SetEditText(int col, int row, const std::string& value) override;
    void HandleColumnMoved(int fromIndex, int toIndex) override;
    void HandleRowMoved(int fromIndex, int toIndex) override;
    void SizeChanged(int oldColCount, int oldRowCount) override;

private:
    struct TCell {
        std::string Text;
        TObject* Object = nullptr;
    };
    const TCell* FindCell(int col, int row) const;
    TCell& CellAt(int col, int row);
    // Rows of columns, grown on demand.
    std::vector<std::vector<TCell>> FCells;
};
