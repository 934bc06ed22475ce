// TXcDBGrid: the data grid with a multi-row selection of its own (marked in
// the indicator column), title cells that act as push buttons with sort
// markers, fixed data columns, pictures instead of text for blob-like
// fields, cell fonts and colours chosen by an event, and its column layout
// saved to and restored from an INI file.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "controls/extended/Placemnt.h"
#include "gui/DBGrids.h"
#include "gui/ImgList.h"
#include "rtl/IniFiles.h"

enum TSortMarker : uint8_t { smkNone, smkDown, smkUp };

using TTitleClickEvent = std::function<void(TObject* Sender, int ACol, TField* Field)>;
using TCheckTitleBtnEvent = std::function<void(TObject* Sender, int ACol, TField* Field, bool& Enabled)>;
using TGetCellParamsEvent =
    std::function<void(TObject* Sender, TField* Field, TFont* AFont, TColor& Background, bool Highlight)>;
using TGetBtnParamsEvent = std::function<void(TObject* Sender, TField* Field, TFont* AFont, TColor& Background,
                                              TSortMarker& SortMarker, bool IsDown)>;
using TGetCellPropsEvent = std::function<void(TObject* Sender, TField* Field, TFont* AFont, TColor& Background)>;
using TDBEditShowEvent = std::function<void(TObject* Sender, TField* Field, bool& AllowEdit)>;

// The grid's pictures, made on first use: 0 blob, 1 memo, 2 picture, 3 OLE,
// 4 object, 5 data, 6 not empty (18 x 14 on olive), 7 and 8 the sort markers
// down and up (10 x 9 on fuchsia).
TBitmap* GridGlyph(int index);
void FreeGridGlyphs();

class TXcDBGrid : public TDBGrid {
public:
    explicit TXcDBGrid(TComponent* owner);
    ~TXcDBGrid() override;

    // Reads back dgMultiSelect from MultiSelect; the platform grid itself
    // never multi-selects.
    TDBGridOptions GetOptions() const;
    void SetOptions(TDBGridOptions value);
    // Fixed data columns, the indicator not counted.
    int GetFixedCols() const;
    void SetFixedCols(int value);
    bool GetMultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool value);
    bool GetShowGlyphs() const { return FShowGlyphs; }
    void SetShowGlyphs(bool value);
    bool GetTitleButtons() const { return FTitleButtons; }
    void SetTitleButtons(bool value);
    bool GetDefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool value);
    bool GetClearSelection() const { return FClearSelection; }
    void SetClearSelection(bool value) { FClearSelection = value; }
    int GetRowsHeight() const { return GetDefaultRowHeight(); }
    void SetRowsHeight(int value);

    bool IsCurrentRowSelected() const;
    int TitleRowCount() const;
    TColumn* ColumnAtCell(int col, int row) const;
    int FieldGlyphIndex(TField* field) const;
    int FirstDataColumn() const;

    // The column layout in an INI file: persistent columns by grid name and
    // field name, default columns by the dataset's field layout.
    void SaveLayout(TObject* iniObject, const std::string& section);
    void RestoreLayout(TObject* iniObject, const std::string& section);
    // The same in the storage of IniStorage while it is open (a named grid only).
    void SaveLayoutToStorage();
    void RestoreLayoutFromStorage();
    TFormPlacement* GetIniStorage() const { return FIniLink->GetPlacement(); }
    void SetIniStorage(TFormPlacement* value);

    TCheckTitleBtnEvent OnCheckButton;
    TGetCellPropsEvent OnGetCellProps;
    TGetCellParamsEvent OnGetCellParams;
    TGetBtnParamsEvent OnGetBtnParams;
    TNotifyEvent OnEditChange;
    // Held here: the platform's key-press slot stays empty.
    TKeyPressEvent OnKeyPress;
    TTitleClickEvent OnTitleBtnClick;
    TDBEditShowEvent OnShowEditor;
    TNotifyEvent OnTopLeftChanged;

protected:
    void PaintControl() override;
    TInplaceEdit* CreateInplaceEditor() override;
    bool CanShowEditor() override;
    void PaintCell(int col, int row, const TRect& rect, TGridDrawState state) override;
    bool IsCellHighlighted(int col, int row, const std::string& value, TGridDrawState state) override;
    void HandleLayoutChange() override;
    void ApplyColumnAttributes() override;
    void HandleColumnWidthsChange() override;
    void HandleKeyDown(uint16_t& key, TShiftState shift) override;
    void HandleKeyPress(char16_t& key) override;
    void HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void HandleMouseMove(TShiftState shift, int x, int y) override;
    void HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void HandleTopLeftChange() override;
    void PaintColumnCell(const TRect& rect, int dataCol, TColumn* column, TGridDrawState state) override;
    bool PaintColumnCellCovers() const override;
    // Selection marks and title buttons draw pictures of their own.
    bool PaintCellKeepsInside(int col, int row) const override;
    void PaintDataCell(const TRect& rect, TField* field, TGridDrawState state) override {}
    void WMChar(TMessage& message) override;
    void WMCancelMode(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;

    virtual void DoTitleButtonClick(int col, TField* field);
    virtual void CheckTitleButton(int col, int row, bool& enabled);
    virtual void DoEditChange();
    virtual void QueryCellParams(TField* field, TFont* font, TColor& background, bool highlight);

    void DropRowSelection();
    void StepWithSelection(bool select, int direction);
    void StepUpWithSelection(bool select) { StepWithSelection(select, -1); }
    void StepDownWithSelection(bool select);
    bool ConfirmDeletion();
    void TabToNextStop(bool goForward);
    void TrackTitleButton(int x, int y);
    void StopTitleTracking();
    TRect TitleCellRect(TColumn* column, int row) const;
    void InvalidateGridRow(int row);

private:
    void PaintSelectionMark(int row, const TRect& rect);
    void PaintTitleButton(int col, int row, const TRect& rect);
    void SaveColumnLayout(TObject* iniObject, const std::string& section);
    void RestoreColumnLayout(TObject* iniObject, const std::string& section);

    bool FShowGlyphs = true;
    bool FDefaultDrawing = true;
    bool FMultiSelect = false;
    bool FClearSelection = true;
    bool FTitleButtons = false;
    TColumn* FPressedCol = nullptr;
    bool FPressed = false;
    bool FTracking = false;
    bool FSwapButtons = false;
    int FFixedColsStored = 0;
    TCustomImageList* FMsIndicators;
    std::unique_ptr<TIniLink> FIniLink;
    std::string LayoutSection();
};
