// The enhanced data grids' shared core. TGdXcDBGrid (on the extended grid)
// and TGdDBGrid (on the platform's data grid) behave alike; everything they
// share is written once here, as a class template over the base grid and the
// twin's collection of embedded cell controls. Each twin instantiates it once,
// so state kept per class (the check-box size, the click counters of the
// second-click editors, the pending clipboard key, the background copy) has
// one copy per twin.
//
// The grid paints its data cells itself: row colour bands, a background
// picture, check boxes for Boolean fields (or integer fields an event
// declares Boolean, with ValueChecked/ValueUnChecked), pictures from blob
// fields, memo text and dates. It toggles check boxes by click or key, opens
// an in-place memo editor or date picker on a second click, sizes columns
// from the data (GridAutoSize, GridAutoWidth), keeps the first LockedCols
// columns fixed, moves columns by dragging their titles, puts ordinary
// controls named in Controls over a cell instead of the text editor, selects
// cell ranges, shows clipped cell texts as hints, and carries an option menu
// of display, sizing and data commands.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "controls/grids/GdDateTimePicker.h"
#include "db/DB.h"
#include "gui/DBCtrls.h"
#include "gui/DBGrids.h"
#include "gui/ExtCtrls.h"
#include "gui/HintWindow.h"
#include "gui/ImgList.h"
#include "gui/Menus.h"
#include "gui/StdCtrls.h"

enum TAutoWidth : uint8_t { awNone, awDefault, awProportional, awUniform, awWidestValue, awWidestValueTitle };
enum class TExportDelimiter : uint8_t { Pipe, Comma, Quote };
enum class TFlatCheckBoxType : uint8_t { Normal, Bold, None };
enum class TMemoViewType : uint8_t { WordWrapOn, ScrollBarsOn };
enum class TMemoInplaceEditor : uint8_t { Memo, RichEdit };

enum TGdMenuOption : uint8_t {
    exAutoSize, exAutoWidth, exDisplayBoolean, exDisplayImages, exDisplayMemo, exDisplayDateTime,
    exShowTextEllipsis, exShowTitleEllipsis, exFullSizeMemo, exAllowRowSizing, exCellHints,
    exMultiLineTitles, exUseRowColors, exFixedColumns, exPrintGrid, exPrintDataSet, exExportGrid,
    exSelectAll, exUnSelectAll, exQueryByForm, exSortByForm, exMemoInplaceEditors, exCustomize,
    exSearchMode, exSaveLayout, exLoadLayout
};
using TGdMenuOptions = TSet<TGdMenuOption>;
// Every option: the grids' default.
TGdMenuOptions AllGdMenuOptions();

using TCellAttribute = std::function<void(TObject* Sender, TField* Field, TCanvas* Canvas, TGridDrawState State)>;
using TAutoWidthEvent = std::function<void(TObject* Sender, TAutoWidth& NewValue)>;
using TIsBooleanField = std::function<bool(TField* Field)>;

// The option menu's entries, by position (separators included).
enum TGdMenuEntry : uint8_t {
    meAutoSize = 0, meAutoWidth = 1, meDisplayBoolean = 3, meDisplayImages = 4, meDisplayMemo = 5,
    meDisplayDateTime = 6, meShowTextEllipsis = 8, meShowTitleEllipsis = 9, meFullSizeMemo = 10,
    meAllowRowSizing = 12, meCellHints = 13, meMultiLineTitles = 14, meUseRowColors = 15, meFixedColumns = 16,
    mePrintGrid = 18, mePrintDataSet = 19, meExportGrid = 21, meSelectAll = 23, meUnSelectAll = 24,
    meQueryByForm = 26, meSortByForm = 27, meMemoEditorMode = 29, meRichEditEditorMode = 30, meCustomize = 32,
    meSearchMode = 33, meSaveLayout = 35, meLoadLayout = 36
};
constexpr int GdMenuEntryCount = 37;

// A stored column layout value: "True|NOME,368" (visibility, field name,
// width in pixels) or the older "NOME,368". Only the first 20 characters
// after the comma are the width; one that is not a whole number from 0 to
// 32767 is absent.
struct TGdLayoutValue {
    bool Valid = false;   // it has a comma
    bool Visible = true;
    std::string FieldName;
    bool HasWidth = false;
    int32_t Width = 0;
};
TGdLayoutValue ParseLayoutValue(const std::string& value);

namespace gdgrid {
// The bytes of a blob field of the current record (none beyond 64 MiB).
std::string BlobBytes(TField* field);
// A picture of graphic's kind read from the bytes after offset; null when
// they are not one.
std::unique_ptr<TGraphic> ReadGraphic(std::unique_ptr<TGraphic> graphic, const std::string& bytes, size_t offset);
// A JPEG picture read from the bytes, decoded to at most maxPixels (the
// pixels a data-aware image shows, kDBImageMaxPixels, unless told fewer),
// at a half, a quarter or an eighth of its size where it has more; null
// when they are not one.
std::unique_ptr<TGraphic> ReadJpeg(const std::string& bytes, uint64_t maxPixels = kDBImageMaxPixels);
// A bitmap read from the bytes after offset, of at most the pixels a
// data-aware image shows (kDBImageMaxPixels); null when they are not one
// or it has more.
std::unique_ptr<TGraphic> ReadBitmap(const std::string& bytes, size_t offset);
// The picture a blob field of the current record holds: a bitmap file, a
// bitmap behind an embedded object's header, or a JPEG (decoded to at most
// jpegPixels, as ReadJpeg).
std::unique_ptr<TGraphic> LoadBlobPicture(TField* field, uint64_t jpegPixels = kDBImageMaxPixels);
// The same picture as a cell of width x height pixels draws it: a JPEG is
// decoded at the smallest of its scales down to an eighth that still has
// the pixels the cell shows of it, not at its whole size for each drawing.
std::unique_ptr<TGraphic> LoadCellPicture(TField* field, int width, int height);
// The start of a cell's text that holds all a cell of width x height
// pixels, in lines lineHeight high, can show of it, cut between
// characters: drawing a text lays all of it out, and a memo of megabytes
// took a second for each cell at every paint. A line shows at most a
// character for each pixel of its width; the start kept is many times
// that, for characters of no width.
std::string_view CellTextShown(std::string_view text, int width, int height, int lineHeight);
// The text Ctrl+C puts on the clipboard for a cell: the field's string
// value; a double's with as many digits as read back to that very double.
std::string CellClipboardText(TField* field);
}  // namespace gdgrid

// ---------------------------------------------------------------------------
// Embedded cell controls: a field name bound to the name of a control on the
// grid's form. Each twin derives its own item and collection classes.

class TGdGridControlItem : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    // From another item of the same class: the two names; otherwise inherited.
    void Assign(const TPersistent* source) override;
    std::string ControlName;
    std::string FieldName;
};

class TGdGridControlList : public TCollection {
public:
    TGdGridControlList(TComponent* grid, ItemFactory factory) : TCollection(std::move(factory)), FGrid(grid) {}
    // The grid, which owns the items as far as streaming is concerned.
    TComponent* GetOwner() const { return FGrid; }
    // The first item bound to the field, ignoring letter case; null when none.
    TGdGridControlItem* FindByFieldName(const std::string& fieldName) const;

private:
    TComponent* FGrid;
};

// Unit-level state of one twin class, shared by all its grids.
struct TGdGridClassState {
    int CheckWidth = 13;
    int CheckHeight = 13;
    // The pending clipboard key of a Ctrl+C / Ctrl+V (0, 'C' or 'V').
    char PendingClipboardKey = 0;
    int MemoClicks = 0;
    int DateClicks = 0;
    TPoint FirstClickCorner;
    TPoint LastClickCorner;
    // The background picture as painted, made on demand.
    std::unique_ptr<TBitmap> Background;
};

// A hint the grid shows: its text, where it is and whether it shows (the
// hint window shows it on the screen).
struct TGdHintState {
    bool Visible = false;
    std::string Text;
    TRect Rect;
    TColor Color = clInfoBk;
};

template <class TBase, class TControls>
class TGdGridCore : public TBase {
public:
    explicit TGdGridCore(TComponent* owner);
    ~TGdGridCore() override;

    // --- Published properties
    TControls* GetControls() const { return FControls; }
    void SetControls(TControls* value) { FControls->Assign(value); }
    TColor GetEditColor() const { return FEditColor; }
    void SetEditColor(TColor value);
    int GetDefaultRowHeight() const { return TCustomGrid::GetDefaultRowHeight(); }
    void SetDefaultRowHeight(int value);
    bool GetRowSizingAllowed() const { return FRowSizingAllowed; }
    void SetRowSizingAllowed(bool value);
    bool GetDisplayImages() const { return FDisplayImages; }
    void SetDisplayImages(bool value) { SetDisplayOption(FDisplayImages, value); }
    bool GetDisplayMemo() const { return FDisplayMemo; }
    void SetDisplayMemo(bool value);
    bool GetDisplayBoolean() const { return FDisplayBoolean; }
    void SetDisplayBoolean(bool value) { SetDisplayOption(FDisplayBoolean, value); }
    bool GetDisplayDateTime() const { return FDisplayDateTime; }
    void SetDisplayDateTime(bool value);
    bool GetGridAutoSize() const { return FGridAutoSize; }
    void SetGridAutoSize(bool value);
    TAutoWidth GetGridAutoWidth() const { return FGridAutoWidth; }
    void SetGridAutoWidth(TAutoWidth value);
    bool GetGridAutoWidthOnResize() const { return FGridAutoWidthOnResize; }
    void SetGridAutoWidthOnResize(bool value);
    bool GetFullSizeMemo() const { return FFullSizeMemo; }
    void SetFullSizeMemo(bool value);
    bool GetCells3D() const { return FCells3D; }
    void SetCells3D(bool value) { SetAndInvalidate(FCells3D, value); }
    bool GetCellHints() const { return FCellHints; }
    void SetCellHints(bool value) { SetAndInvalidate(FCellHints, value); }
    TColor GetRowColor1() const { return FRowColor1; }
    void SetRowColor1(TColor value) { SetAndInvalidate(FRowColor1, value); }
    TColor GetRowColor2() const { return FRowColor2; }
    void SetRowColor2(TColor value) { SetAndInvalidate(FRowColor2, value); }
    bool GetUseRowColors() const { return FUseRowColors; }
    void SetUseRowColors(bool value);
    bool GetMultiLineTitles() const { return FMultiLineTitles; }
    void SetMultiLineTitles(bool value);
    bool GetTitleCheck() const { return FTitleCheck; }
    void SetTitleCheck(bool value) { SetAndInvalidate(FTitleCheck, value); }
    TBitmap* GetBackgroundPicture() const { return FBackgroundPicture; }
    void SetBackgroundPicture(TBitmap* value);
    bool GetUseBackgroundPicture() const { return FUseBackgroundPicture; }
    void SetUseBackgroundPicture(bool value);
    bool GetAllowAutoAppend() const { return FAllowAutoAppend; }
    void SetAllowAutoAppend(bool value) { SetAndInvalidate(FAllowAutoAppend, value); }
    bool GetDrawFocusRect() const { return FDrawFocusRect; }
    void SetDrawFocusRect(bool value) { SetAndInvalidate(FDrawFocusRect, value); }
    TColor GetHighlightColor() const { return FHighlightColor; }
    void SetHighlightColor(TColor value) { SetAndInvalidate(FHighlightColor, value); }
    TColor GetImageHighlightColor() const { return FImageHighlightColor; }
    void SetImageHighlightColor(TColor value) { SetAndInvalidate(FImageHighlightColor, value); }
    TColor GetHighlightFontColor() const { return FHighlightFontColor; }
    void SetHighlightFontColor(TColor value) { SetAndInvalidate(FHighlightFontColor, value); }
    TColor GetHotTrackColor() const { return FHotTrackColor; }
    void SetHotTrackColor(TColor value) { SetAndInvalidate(FHotTrackColor, value); }
    int GetLockedCols() const { return FLockedCols; }
    void SetLockedCols(int value) { SetLockedProperty(FLockedCols, value); }
    TFont* GetLockedFont() const { return FLockedFont; }
    void SetLockedFont(TFont* value);
    TColor GetLockedColor() const { return FLockedColor; }
    void SetLockedColor(TColor value) { SetLockedProperty(FLockedColor, value); }
    bool GetFlatCheckBox() const { return FFlatCheckBox; }
    void SetFlatCheckBox(bool value) { SetAndInvalidate(FFlatCheckBox, value); }
    TFlatCheckBoxType GetFlatCheckBoxType() const { return FFlatCheckBoxType; }
    void SetFlatCheckBoxType(TFlatCheckBoxType value) { SetAndInvalidate(FFlatCheckBoxType, value); }
    TMemoViewType GetMemoViewType() const { return FMemoViewType; }
    void SetMemoViewType(TMemoViewType value) { SetAndInvalidate(FMemoViewType, value); }
    bool GetShowTextEllipsis() const { return FShowTextEllipsis; }
    void SetShowTextEllipsis(bool value) { SetAndInvalidate(FShowTextEllipsis, value); }
    bool GetShowTitleEllipsis() const { return FShowTitleEllipsis; }
    void SetShowTitleEllipsis(bool value) { SetAndInvalidate(FShowTitleEllipsis, value); }
    bool GetMultiLineRows() const { return FMultiLineRows; }
    void SetMultiLineRows(bool value);
    int GetLinesPerRow() const { return FLinesPerRow; }
    void SetLinesPerRow(int value);
    bool GetSearchMode() const { return FSearchMode; }
    void SetSearchMode(bool value);
    TGdMenuOptions GetGdMenuOptions() const { return FGdMenuOptions; }
    void SetGdMenuOptions(TGdMenuOptions value);
    bool GetScrollHints() const { return FScrollHints; }
    void SetScrollHints(bool value) { SetAndInvalidate(FScrollHints, value); }
    bool GetUseBitmapDrawing() const { return FUseBitmapDrawing; }
    void SetUseBitmapDrawing(bool value) { SetAndInvalidate(FUseBitmapDrawing, value); }
    TMemoInplaceEditor GetMemoInplaceEditor() const { return FMemoInplaceEditor; }
    void SetMemoInplaceEditor(TMemoInplaceEditor value) { SetAndInvalidate(FMemoInplaceEditor, value); }
    bool GetDisplayPopupEditors() const { return FDisplayPopupEditors; }
    void SetDisplayPopupEditors(bool value) { SetAndInvalidate(FDisplayPopupEditors, value); }
    bool GetMaskedColumnDrag() const { return FDragImages->Masked; }
    void SetMaskedColumnDrag(bool value) { FDragImages->Masked = value; }
    bool GetShowTitlesWhenInactive() const { return FShowTitlesWhenInactive; }
    void SetShowTitlesWhenInactive(bool value) { SetAndInvalidate(FShowTitlesWhenInactive, value); }
    bool GetBoldTitlesWhenCells3D() const { return FBoldTitlesWhenCells3D; }
    void SetBoldTitlesWhenCells3D(bool value) { SetAndInvalidate(FBoldTitlesWhenCells3D, value); }
    bool GetBoldIndicatorsWhenCells3D() const { return FBoldIndicatorsWhenCells3D; }
    void SetBoldIndicatorsWhenCells3D(bool value) { SetAndInvalidate(FBoldIndicatorsWhenCells3D, value); }
    bool GetEnableCellRangeSelect() const { return FEnableCellRangeSelect; }
    void SetEnableCellRangeSelect(bool value) { SetAndInvalidate(FEnableCellRangeSelect, value); }

    // Plain stores.
    TExportDelimiter ExportDelimiter = TExportDelimiter::Pipe;
    bool EnterAsTab = false;
    std::string ReportCaption;
    bool HotTrack = false;
    std::string RegistrySaveName;
    int ValueChecked = 1;
    int ValueUnChecked = 0;

    // Events. OnMouseDown, OnMouseUp, OnMouseMove and OnColEnter are the
    // grid's own stores (the base classes' stay empty).
    TCellAttribute OnApplyCellAttribute;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnColEnter;
    TAutoWidthEvent OnAutoWidthChange;
    TNotifyEvent OnRightClick;
    TNotifyEvent OnCustomize;
    TIsBooleanField OnIsBooleanField;
    TNotifyEvent OnStartCellChanged;
    TNotifyEvent OnEndCellChanged;

    // --- Operations
    // The option menu (null for a grid made at design time).
    TPopupMenu* GetOptionMenu() const { return FOptionMenu; }
    // Sets the menu's check marks from the properties (runs before it opens).
    void MenuPopup();
    // Fixes the first LockedCols data columns and colours them.
    void ApplyLockedColumns();
    // Makes the indicator column the only fixed one while the dataset is open.
    virtual void ApplyFixedColumnCount();
    // Puts a control over the cell (grid coordinates) and hooks its window
    // procedure; ReleaseCellControl hides it and gives the procedure back.
    virtual void ShowCellControl(TWinControl* control, int column, int row);
    void ReleaseCellControl();
    TWinControl* GetCellControl() const { return FCellControl; }
    // Draws one column title into any canvas (the title drag's image).
    virtual void PaintColumnTitle(TCanvas* canvas, int column, TGridDrawState state, const TRect& rect);
    // The dragged title's picture, kept in the drag image list.
    virtual void BuildTitleDragImage(int column);
    TCustomImageList* GetDragImages() const { return FDragImages; }
    // Writes the grid's rows to a file with ExportDelimiter between the
    // values (empty: "DataExport.Dat" beside the program) and says so.
    virtual void ExportToFile(const std::string& fileName);
    // One line per record, the columns' display texts joined by delimiter,
    // saved to the file unless its name is empty. Whatever fails, the
    // dataset's controls come back and it returns to its first record.
    void ExportWithDelimiter(const std::string& fileName, char delimiter);
    // The column layout in the user's registry store, key "\Software\" and
    // RegistrySaveName (the twin's default name when empty).
    void SaveLayoutToRegistry();
    void LoadLayoutFromRegistry();
    // The listing of the grid's columns or of its dataset's fields, previewed.
    virtual void PrintGrid();
    virtual void PrintDataSet();
    // The column chooser; then sizing again, column entry and OnCustomize
    // when it ended with OK.
    virtual void Customize();
    // The search edit of search mode (null before the first search).
    TEdit* GetSearchEdit() const { return FSearchEdit; }
    // The cell range (grid coordinates) and the bookmarks of its corners.
    TGridCoord GetRangeStart() const { return FRangeStart; }
    TGridCoord GetRangeEnd() const { return FRangeEnd; }
    void SetRangeStart(TGridCoord cell);
    void SetRangeEnd(TGridCoord cell);
    void InvalidateRange(const TGridRect& range);
    // The cell hint under a client point.
    void UpdateCellHint(int x, int y);
    const TGdHintState& GetCellHint() const { return FCellHintState; }
    const TGdHintState& GetScrollHint() const { return FScrollHintState; }
    THintWindow* GetCellHintWindow() const { return FCellHintWindow; }
    THintWindow* GetScrollHintWindow() const { return FScrollHintWindow; }
    // The title drag in progress: dragged grid column, where its image is.
    bool GetTitleDragging() const { return FTitleDrag; }
    TPoint GetDragImagePos() const { return FDragImagePos; }
    TTimer* GetDragScrollTimer() const { return FDragTimer; }
    // The in-place editors made on first use (null before).
    TCustomMemo* GetMemoEditor() const;
    TGdDateTimePicker* GetDatePicker() const { return FDatePicker; }
    // Opens the in-place memo editor on the selected cell; selectAll picks
    // its whole text, else the caret goes after the last character.
    void ShowMemoEditor(bool selectAll);
    void ShowDatePicker();
    // The per-class state (shared by every grid of this twin).
    static TGdGridClassState& ClassState();

    using TCustomDBGrid::AcquireFocusIfAllowed;

protected:
    // Field kinds as the grid paints and edits them.
    bool IsMemoLike(TField* field) const;
    bool IsBlobField(TField* field) const;
    bool IsBooleanField(TField* field) const;
    static bool IsDateField(TField* field);
    bool IsChecked(TField* field) const;

    // --- Base grid overrides
    void Loaded() override;
    void InvalidateControl() override;
    void PaintControl() override;
    // Its painting leaves parts of the client area to the erased background.
    bool PaintCoversClient() const override { return false; }
    TInplaceEdit* CreateInplaceEditor() override;
    bool CanShowEditor() override;
    void PaintCell(int col, int row, const TRect& rect, TGridDrawState state) override;
    // The grid's own fill stays under every cell: decorations and range
    // marks are drawn over it.
    bool PaintCellCovers(int col, int row) const override { return false; }
    void PaintColumnCell(const TRect& rect, int dataCol, TColumn* column, TGridDrawState state) override;
    // A column without a field is left as the base grid paints it.
    bool PaintColumnCellCovers() const override { return false; }
    void HandleLayoutChange() override;
    void HandleLinkActive(bool value) override;
    // Fixed and locked columns are worked out again at every close.
    bool HoldLayoutOverReopen() override {
        this->HandleLinkActive(false);
        return false;
    }
    void HandleDataScroll(int distance) override;
    void ApplyColumnAttributes() override;
    void HandleColumnEnter() override;
    void HandleCellClick(TColumn* column) override;
    void HandleDoubleClick() override;
    void HandleKeyDown(uint16_t& key, TShiftState shift) override;
    void HandleKeyUp(uint16_t& key, TShiftState shift) override;
    void HandleKeyPress(char16_t& key) override;
    void HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void HandleMouseMove(TShiftState shift, int x, int y) override;
    void HandleColumnWidthsChange() override;
    void HandleRowHeightsChange() override;
    void HandleColumnMoved(int fromIndex, int toIndex) override;
    void HandleRowMoved(int fromIndex, int toIndex) override;
    void HandleTopLeftChange() override;
    void UpdateScrollBar() override;
    void WMSize(TMessage& message) override;
    void WMHScroll(TMessage& message) override;
    void WMVScroll(TMessage& message) override;
    void WMContextMenu(TMessage& message) override;
    void CMFontChanged(TMessage& message) override;
    void CMMouseEnter(TMessage& message) override;
    void CMMouseLeave(TMessage& message) override;
    void WMLButtonDown(TMessage& message) override;
    void WMRButtonDown(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;

    virtual void DoApplyCellAttribute(TField* field, TCanvas* canvas, TGridDrawState state);
    virtual void DoStartCellChanged();
    virtual void DoEndCellChanged();

    // --- Twin points
    // Whether the base grid writes single-line titles itself.
    virtual bool BasePaintsTitles() const = 0;
    // The base grid's veto on the editor (the extended grid's OnShowEditor).
    virtual bool BaseAllowsEditor(TField* field) { return true; }
    // A title press the base grid takes for its title buttons.
    virtual bool BaseOwnsTitlePress() const { return false; }
    // Thumb tracking sent on as a thumb position (live scrolling).
    virtual bool ScrollsWhileTracking() const { return false; }

    // --- Services of the option menu
    virtual void QueryByForm();
    virtual void SortByForm();
    virtual void SaveLayout() { SaveLayoutToRegistry(); }
    virtual void LoadLayout() { LoadLayoutFromRegistry(); }
    // The blob field viewer of a double click (DisplayPopupEditors).
    virtual void ShowBlobEditor(TField* field);
    // The search edit of search mode, hidden when it exists.
    virtual void HideSearchEdit();
    // A title click: search mode's edit over the title, then OnTitleClick.
    void HandleTitleClick(TColumn* column) override;
    // The twin's column chooser, shown modally over this grid; its result.
    virtual TModalResult RunColumnChooser() = 0;
    // The registry name the layout goes under when RegistrySaveName is empty.
    virtual const char* DefaultRegistryName() const = 0;

    // Editing
    bool CanEditCell();
    // Updates and runs fn inside the grid's update lock.
    template <class F>
    void Locked(F&& fn);

    TControls* FControls;

private:
    template <class T>
    void SetAndInvalidate(T& field, T value) {
        if (field == value) return;
        field = value;
        this->InvalidateGrid();
    }
    // A display option that decides which cells get the text editor.
    void SetDisplayOption(bool& option, bool value);
    template <class T>
    void SetLockedProperty(T& field, T value) {
        if (field == value) return;
        field = value;
        ApplyLockedColumns();
        this->InvalidateGrid();
    }
    void BuildOptionMenu();
    TMenuItem* AddMenuEntry(TMenuItem* parent, const std::string& caption, std::function<void()> command);
    void ToggleEntry(int entry, bool current, const std::function<void(bool)>& setter);
    void RunWithControlsDisabled(const std::function<void()>& fn);
    // The dataset's first record, when it is open.
    void GoFirst();
    void SelectAllRecords();
    void UnselectAllRecords();
    void ApplyGridOptions(TGridOptions add, TGridOptions remove);
    bool IsBrowsableWritable();
    bool IsGridFocused();

    // Painting
    void PaintDecorations(int col, int row, const TRect& rect, TGridDrawState state);
    void PaintTitleText(TCanvas* canvas, TColumn* column, const TRect& rect, bool multiLine);
    void PaintCheckBox(TCanvas* canvas, const TRect& cell, TField* field, TGridDrawState state);
    bool PaintPicture(TCanvas* canvas, const TRect& cell, TField* field);
    void DrawCellText(TCanvas* canvas, TRect rect, const std::string& text, TAlignment alignment);
    void RaisedEdge(TCanvas* canvas, const TRect& r);
    bool RecordInRange();

    // Editors
    void PrepareMemoEditor();
    void PrepareDatePicker();
    TRect CellRectOnForm(int col, int row);
    void MemoKeyDown(uint16_t& key);
    void MemoExit();
    void DateKeyDown(uint16_t& key);
    void DateChange();
    void DateExit();
    void FocusGrid();
    bool DateEditAllowed(bool editingAllowed);
    void CountSecondClick(int& counter, int& other, bool isMemo);

    // Sizing
    int ScanWidth(TColumn* column, int start);
    void ApplyWidth(TColumn* column, int widest);
    int LastColumnIndex() const;
    void UpdateTitleHeight();
    void UpdateMultiLineTitleHeight();
    void DataScan(const std::function<void()>& perRecord);

    // Pointer
    void CellHintHide() { ShowHint(FCellHintWindow, FCellHintState, false); }
    // Shows or hides a hint window as its state says.
    void ShowHint(THintWindow* window, TGdHintState& state, bool visible);
    void StartTitleDrag(int x, int y);
    void TitleDragMove(int x, int y);
    void TitleDragDrop(int x, int y);
    void EndTitleDrag();
    void DragScrollTimer();
    void CellControlWindowProc(TMessage& message);
    TWinControl* FindBoundControl(const std::string& name) const;
    // Moves the shown cell control over the cell (grid coordinates).
    void PlaceCellControl(int column, int row);

    void SearchEditKeyUp(uint16_t& key);
    void SearchEditKeyDown(uint16_t& key);
    void SearchEditExit();
    std::string RegistryKeyName();

    TEdit* FSearchEdit = nullptr;
    TWinControl* FCellControl = nullptr;
    TWndMethod FSavedWindowProc;
    int FLineHeight = 17;
    int FRowHeightNesting = 0;
    int FTitleHeightCache = 0;
    int FRequestedRowHeight = 0;
    bool FSizingBusy = false;
    TGdHintState FCellHintState;
    THintWindow* FCellHintWindow;
    THintWindow* FScrollHintWindow;
    TPopupMenu* FOptionMenu = nullptr;
    TMenuItem* FMenuEntries[GdMenuEntryCount] = {};
    TMenuItem* FFixedColumnEntries[6] = {};
    TColor FSavedFontColor = clWindowText;
    TGdHintState FScrollHintState;
    bool FTitleDrag = false;
    bool FTitleDragStarted = false;
    TPoint FTitleDragOrigin;
    TPoint FDragImagePos{-100, -100};
    TPoint FLastDragPoint;
    TCustomImageList* FDragImages;
    TTimer* FDragTimer;
    int FFixedDataColumns = 0;
    int FDraggedColumn = -1;
    TPoint FLastMousePos{-1, -1};
    TGridCoord FRangeStart{-1, -1};
    TGridCoord FRangeEnd{-1, -1};
    TBookmarkStr FRangeStartBookmark;
    TBookmarkStr FRangeEndBookmark;
    bool FPoppedOnPress = false;
    bool FApplyingLocked = false;
    TDBMemo* FMemoEditor = nullptr;
    TDBMemo* FRichEditor = nullptr;
    TGdDateTimePicker* FDatePicker = nullptr;
    int FDatePickerCol = -1;
    // Whether the picker's change put the record in edit (what leaving it
    // undoes).
    bool FDatePickerEdited = false;

    TColor FEditColor = clWindow;
    bool FRowSizingAllowed = false;
    bool FDisplayImages = true;
    bool FDisplayMemo = true;
    bool FDisplayBoolean = true;
    bool FDisplayDateTime = true;
    bool FGridAutoSize = false;
    TAutoWidth FGridAutoWidth = awNone;
    bool FGridAutoWidthOnResize = true;
    bool FFullSizeMemo = false;
    bool FCells3D = false;
    bool FCellHints = false;
    TColor FRowColor1 = static_cast<TColor>(12255087);
    TColor FRowColor2 = clWindow;
    bool FUseRowColors = false;
    bool FMultiLineTitles = false;
    bool FTitleCheck = false;
    TBitmap* FBackgroundPicture;
    bool FUseBackgroundPicture = false;
    bool FAllowAutoAppend = true;
    bool FDrawFocusRect = true;
    TColor FHighlightColor = static_cast<TColor>(0x800000);
    TColor FImageHighlightColor = clWindow;
    TColor FHighlightFontColor = static_cast<TColor>(0xFFFFFF);
    TColor FHotTrackColor = static_cast<TColor>(0x800000);
    int FLockedCols = 0;
    TFont* FLockedFont;
    TColor FLockedColor = static_cast<TColor>(0x808080);
    bool FFlatCheckBox = true;
    TFlatCheckBoxType FFlatCheckBoxType = TFlatCheckBoxType::Normal;
    TMemoViewType FMemoViewType = TMemoViewType::WordWrapOn;
    bool FShowTextEllipsis = false;
    bool FShowTitleEllipsis = false;
    bool FMultiLineRows = false;
    int FLinesPerRow = 1;
    bool FSearchMode = false;
    TGdMenuOptions FGdMenuOptions;
    bool FScrollHints = false;
    bool FUseBitmapDrawing = false;
    TMemoInplaceEditor FMemoInplaceEditor = TMemoInplaceEditor::Memo;
    bool FDisplayPopupEditors = false;
    bool FShowTitlesWhenInactive = false;
    bool FBoldTitlesWhenCells3D = false;
    bool FBoldIndicatorsWhenCells3D = false;
    bool FEnableCellRangeSelect = false;
};
