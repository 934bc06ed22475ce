/*
 * Extends a data-bound grid with marked rows, title cells that act as push buttons, pictures in
 * place of binary and memo values, data columns that stay fixed at the left, and a column layout
 * that can be saved and restored. Key and mouse handlers first update the bookmark list and the
 * title-press state, then mostly pass the event on to the inherited grid. Painting reads that same
 * state back, so a change to it has to be followed by an invalidation. Columns are counted in two
 * ways: grid columns include the indicator, data columns are lower by FIndicatorOffset, and each
 * method converts where it crosses over. Painting and selection both depend on which record the
 * data link points at, so code that moves it for a moment must put it back.
 */
#include "controls/extended/XCDBCtrl.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include <QPainter>

#include "controls/extended/DBUtils.h"
#include "controls/extended/AppUtils.h"
#include "controls/extended/StrUtils.h"
#include "controls/extended/VCLUtils.h"
#include "controls/extended/XCConst.h"
#include "gui/Dialogs.h"
#include "gui/Forms.h"
#include "win/Windows.h"

// ---------------------------------------------------------------------------
// The grid's pictures

namespace {

// One slot per picture, shared by all grids and empty until GridGlyph fills it. Access goes
// through at(), so an index outside 0 to 8 throws.
std::array<std::unique_ptr<TBitmap>, 9>& GlyphTable() {
    static std::array<std::unique_ptr<TBitmap>, 9> table;
    return table;
}

// Draws picture index on an image filled with its transparent colour.
QImage MakeGlyph(int index) {
    // The two sort markers are 10 by 9 on fuchsia, the field pictures 18 by 14 on olive. The fill
    // must match the mask colour used when drawing: clFuchsia in PaintTitleButton, clOlive in
    // PaintColumnCell.
    const bool marker = index >= 7;
    QImage image(marker ? 10 : 18, marker ? 9 : 14, QImage::Format_RGB32);
    image.fill(marker ? QColor(255, 0, 255) : QColor(128, 128, 0));
    QPainter p(&image);
    p.setPen(Qt::black);
    if (marker) {
        // A hollow triangle pointing down (7) or up (8).
        const QPolygon down({QPoint(0, 1), QPoint(8, 1), QPoint(4, 7)});
        const QPolygon up({QPoint(4, 1), QPoint(8, 7), QPoint(0, 7)});
        p.drawPolygon(index == 7 ? down : up);
        return image;
    }
    // A card with a drawing of its own per kind.
    p.setBrush(Qt::white);
    // With a one-pixel pen this covers x 1 to 16 and y 1 to 12, which leaves a one-pixel
    // transparent rim inside the 18 by 14 image.
    p.drawRect(1, 1, 15, 11);
    QFont font;
    // A size in pixels keeps the letters inside the card whatever the screen resolution; a point
    // size would scale with it.
    font.setPixelSize(7);
    p.setFont(font);
    switch (index) {
        case 0: p.drawText(QRect(2, 2, 14, 10), Qt::AlignCenter, "101"); break;
        case 1:
            for (int y = 4; y <= 10; y += 2) p.drawLine(4, y, 13, y);
            break;
        case 2:
            p.setBrush(QColor(0, 128, 0));
            p.drawPolygon(QPolygon({QPoint(2, 11), QPoint(7, 5), QPoint(11, 9), QPoint(15, 11)}));
            break;
        case 3: p.drawText(QRect(2, 2, 14, 10), Qt::AlignCenter, "OLE"); break;
        case 4: p.drawEllipse(5, 3, 7, 7); break;
        case 5:
            for (int y = 4; y <= 10; y += 3) p.drawLine(2, y, 15, y);
            p.drawLine(8, 1, 8, 12);
            break;
        default: p.fillRect(5, 5, 7, 4, Qt::black); break;
    }
    return image;
}

// These numbers are both slots of the table and cases in MakeGlyph, so the two have to change
// together.
constexpr int GlyphBlob = 0, GlyphMemo = 1, GlyphPicture = 2, GlyphOle = 3, GlyphData = 5;
constexpr int GlyphSortDown = 7, GlyphSortUp = 8;

bool HasShift(TShiftState shift) { return shift.Contains(TShiftStateFlag::ssShift); }
bool HasCtrl(TShiftState shift) { return shift.Contains(TShiftStateFlag::ssCtrl); }

}  // namespace

// Draws the picture on the first request and answers the same bitmap afterwards. The table keeps
// ownership: callers must not delete the bitmap, nor hold the pointer across FreeGridGlyphs.
TBitmap* GridGlyph(int index) {
    auto& slot = GlyphTable().at(index);
    if (!slot) {
        slot = std::make_unique<TBitmap>();
        slot->SetImage(MakeGlyph(index));
    }
    return slot.get();
}

// Leaves the slots empty rather than unusable: a later GridGlyph call draws its picture again, but
// pointers handed out before are dead.
void FreeGridGlyphs() {
    for (auto& slot : GlyphTable()) slot.reset();
}

// ---------------------------------------------------------------------------
// TXcDBGrid

TXcDBGrid::TXcDBGrid(TComponent* owner) : TDBGrid(owner), FIniLink(std::make_unique<TIniLink>()) {
    // Both callbacks capture the grid, which owns the link. They let the form's placement object
    // trigger saving and loading without knowing the grid.
    FIniLink->OnSave = [this](TObject*) { SaveLayoutToStorage(); };
    FIniLink->OnLoad = [this](TObject*) { RestoreLayoutFromStorage(); };
    SetOptions({dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgConfirmDelete,
                dgCancelOnExit});
    // The selection marks: a dot and an arrowhead.
    FMsIndicators = new TCustomImageList(this);
    FMsIndicators->SetWidth(6);
    FMsIndicators->SetHeight(11);
    // The order matters: image 0 is the dot and image 1 the arrowhead, and PaintSelectionMark
    // picks 1 for the current row.
    for (int arrow = 0; arrow < 2; ++arrow) {
        QImage image(6, 11, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        if (arrow)
            p.drawPolygon(QPolygon({QPoint(1, 1), QPoint(5, 5), QPoint(1, 9)}));
        else
            p.drawEllipse(1, 3, 4, 4);
        // The painter has to let go of the image before the image is copied into the bitmap.
        p.end();
        TBitmap bitmap;
        bitmap.SetImage(image);
        // White is both the fill and the mask colour, so just the black shape shows over the
        // indicator cell.
        FMsIndicators->AddMasked(&bitmap, clWhite);
    }
}

TXcDBGrid::~TXcDBGrid() = default;

void TXcDBGrid::Notification(TComponent* component, TOperation operation) {
    TDBGrid::Notification(component, operation);
    // The placement is owned elsewhere. Dropping the pointer when it is destroyed keeps the link
    // from saving through a dead object.
    if (operation == TOperation::opRemove && FIniLink && component == FIniLink->GetPlacement())
        FIniLink->SetPlacement(nullptr);
}

// The inherited options never receive dgMultiSelect from SetOptions; the flag lives in
// FMultiSelect and is merged in here. Code that asks TCustomDBGrid::GetOptions() directly
// therefore must not look for it there.
TDBGridOptions TXcDBGrid::GetOptions() const {
    TDBGridOptions result = TCustomDBGrid::GetOptions();
    if (FMultiSelect)
        result.Include(dgMultiSelect);
    else
        result.Exclude(dgMultiSelect);
    return result;
}

// Splits the set in two: multi-selection goes to SetMultiSelect, because this class keeps its own
// list of marked rows, and the rest goes to the inherited grid.
void TXcDBGrid::SetOptions(TDBGridOptions value) {
    TDBGridOptions passed = value;
    passed.Exclude(dgMultiSelect);
    TCustomDBGrid::SetOptions(passed);
    // Read after the inherited call, so that the fixed-line changes below apply to the grid
    // options that call has left.
    TGridOptions gridOptions = TCustomGrid::GetOptions();
    if (!value.Contains(dgColLines)) gridOptions.Exclude(goFixedVertLine);
    if (!value.Contains(dgRowLines)) gridOptions.Exclude(goFixedHorzLine);
    TCustomGrid::SetOptions(gridOptions);
    SetMultiSelect(value.Contains(dgMultiSelect));
}

// Counts data columns without the indicator: three fixed grid columns with an indicator offset of
// 1 answer 2. While the link is inactive the grid has no real columns to count, so the stored wish
// is answered.
int TXcDBGrid::GetFixedCols() const {
    return FDataLink->GetActive() ? TCustomGrid::GetFixedCols() - FIndicatorOffset : FFixedColsStored;
}

// Takes a number of data columns; a negative one counts as 0. Without an active link, while
// loading, or with at most one data column, the number is just stored, and ApplyColumnAttributes
// applies it later.
void TXcDBGrid::SetFixedCols(int value) {
    int count = std::max(value, 0) + FIndicatorOffset;
    if (FDataLink->GetActive() && !IsLoading() && GetColCount() > FIndicatorOffset + 1) {
        // At least one column must stay scrollable. With 5 grid columns and an offset of 1, asking
        // for 10 gives 11, cut to 4, and 3 is what gets stored.
        count = std::min(count, GetColCount() - 1);
        TCustomGrid::SetFixedCols(count);
        for (int i = 1; i <= std::min(GetFixedCols(), GetColCount() - 1); ++i) SetTabStops(i, false);
    }
    FFixedColsStored = count - FIndicatorOffset;
}

// Answers a grid column, not a data column: the first one after the fixed part that has a width,
// since hidden columns have none. If there is no such column the result equals GetColCount(),
// which is why the layout handlers clamp it.
int TXcDBGrid::FirstDataColumn() const {
    int col = std::max(GetFixedCols(), 0) + FIndicatorOffset;
    while (col < GetColCount() && GetColWidths(col) <= 0) ++col;
    return col;
}

void TXcDBGrid::ApplyColumnAttributes() {
    TCustomDBGrid::ApplyColumnAttributes();
    // Applies the stored count again after the inherited work; a count set while the link was
    // inactive takes effect here.
    SetFixedCols(FFixedColsStored);
}

void TXcDBGrid::HandleLayoutChange() {
    // Remembered before the inherited call, which may move the current column. Afterwards the old
    // column is restored unless it lies in the fixed part: with the first scrolling column at 3,
    // an old column 1 becomes 3 and an old column 6 stays.
    const int oldCol = GetCol();
    TCustomDBGrid::HandleLayoutChange();
    if (FDataLink->GetActive() && GetFixedCols() > 0)
        SetCol(std::min(std::max(FirstDataColumn(), oldCol), GetColCount() - 1));
}

void TXcDBGrid::HandleColumnWidthsChange() {
    const int oldCol = GetCol();
    TCustomDBGrid::HandleColumnWidthsChange();
    if (FDataLink->GetActive() && GetFixedCols() > 0)
        SetCol(std::min(std::max(FirstDataColumn(), oldCol), GetColCount() - 1));
}

void TXcDBGrid::SetMultiSelect(bool value) {
    if (value == FMultiSelect) return;
    FMultiSelect = value;
    // Marks must not outlive the mode, or they would come back when it is switched on again.
    if (!value) {
        FBookmarks->Clear();
        FSelecting = false;
    }
    InvalidateGrid();
}

void TXcDBGrid::SetShowGlyphs(bool value) {
    if (value == FShowGlyphs) return;
    FShowGlyphs = value;
    InvalidateGrid();
}

void TXcDBGrid::SetTitleButtons(bool value) {
    if (value == FTitleButtons) return;
    FTitleButtons = value;
    InvalidateGrid();
    // Derives the grid options anew. The set comes from this class's GetOptions, so it carries the
    // multi-select flag and SetMultiSelect sees no change; the inherited set would switch the mode
    // off and clear the marks.
    SetOptions(GetOptions());
}

void TXcDBGrid::SetDefaultDrawing(bool value) {
    if (value == FDefaultDrawing) return;
    FDefaultDrawing = value;
    InvalidateGrid();
}

void TXcDBGrid::SetRowsHeight(int value) {
    if (IsDesigning() || value == GetDefaultRowHeight()) return;
    SetDefaultRowHeight(value);
    // The title row is two pixels taller than the data rows: a height of 20 gives a title of 22.
    if (TCustomDBGrid::GetOptions().Contains(dgTitles)) SetRowHeights(0, value + 2);
    if (HandleAllocated()) {
        const TRect client = GetClientRect();
        // The number of visible rows depends on the row height, but the window itself has not
        // changed size. A size message with the present size makes the grid work it out again.
        Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
    }
}

// Answers for the record the data link points at, which during painting is the row being drawn and
// not always the user's current row.
bool TXcDBGrid::IsCurrentRowSelected() const {
    return FMultiSelect && FDataLink->GetActive() && FBookmarks->GetCurrentRowSelected();
}

int TXcDBGrid::TitleRowCount() const { return TCustomDBGrid::GetOptions().Contains(dgTitles) ? 1 : 0; }

// Turns a grid cell into its column; null for the indicator, for a cell beyond the last column and
// without an active link. Title tracking and TitleCellRect compare the returned pointers, so cells
// that share one title count as the same button.
TColumn* TXcDBGrid::ColumnAtCell(int col, int row) const {
    if (TCustomDBGrid::GetOptions().Contains(dgIndicator)) col -= FIndicatorOffset;
    if (!FDataLink->GetActive() || col < 0 || col >= FColumns->GetCount()) return nullptr;
    return ColumnAtDepth(FColumns->GetItem(col), row);
}

void TXcDBGrid::InvalidateGridRow(int row) { InvalidateRow(row); }

// A result of -1 means the value is shown as text. Both painting and CanShowEditor ask here, so a
// cell shown as a picture is also one that gets no inplace editor.
int TXcDBGrid::FieldGlyphIndex(TField* field) const {
    if (!FShowGlyphs || !field) return -1;
    // An editable field with both text handlers converts its value to text and back itself, so it
    // is shown and edited as text whatever its type.
    if (!GetReadOnly() && field->GetCanModify() && field->OnGetText && field->OnSetText) return -1;
    switch (field->GetDataType()) {
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
        case ftTypedBinary:
        case ftOraBlob: return GlyphBlob;
        case ftMemo:
        case ftFmtMemo:
        case ftOraClob: return GlyphMemo;
        case ftGraphic: return GlyphPicture;
        case ftParadoxOle:
        case ftDBaseOle: return GlyphOle;
        case ftCursor:
        case ftReference:
        case ftDataSet: return GlyphData;
        default: return -1;
    }
}

bool TXcDBGrid::CanShowEditor() {
    bool result = TCustomDBGrid::CanShowEditor();
    if (result && FDataLink->GetActive()) {
        // The index is checked against the grid's fields, and the data set must hold at least as
        // many, before the field is fetched.
        const int index = GetSelectedIndex();
        if (index >= 0 && index < GetFieldCount() && FDataLink->GetDataSet()->GetFieldCount() >= GetFieldCount())
            result = FieldGlyphIndex(GetFields(index)) < 0;
    }
    // Asked last, and only when the editor would otherwise appear: a handler can refuse the editor
    // but cannot force one.
    if (result && OnShowEditor) OnShowEditor(this, GetSelectedField(), result);
    return result;
}

TInplaceEdit* TXcDBGrid::CreateInplaceEditor() {
    TInplaceEdit* editor = TCustomDBGrid::CreateInplaceEditor();
    editor->OnChange = [this](TObject*) { DoEditChange(); };
    return editor;
}

void TXcDBGrid::DoEditChange() {
    if (OnEditChange) OnEditChange(this);
}

void TXcDBGrid::DoTitleButtonClick(int col, TField* field) {
    if (OnTitleBtnClick) OnTitleBtnClick(this, col, field);
}

// The caller presets enabled. Without a handler that value stands, while a column outside the list
// is refused without asking.
void TXcDBGrid::CheckTitleButton(int col, int row, bool& enabled) {
    if (col < 0 || col >= FColumns->GetCount()) {
        enabled = false;
        return;
    }
    if (!OnCheckButton) return;
    // Titles are one row deep: the column at any title depth is the column.
    OnCheckButton(this, col, FColumns->GetItem(col)->GetField(), enabled);
}

// OnGetCellParams takes precedence: when it is assigned, OnGetCellProps is not called at all. Just
// the first is told whether the cell is highlighted.
void TXcDBGrid::QueryCellParams(TField* field, TFont* font, TColor& background, bool highlight) {
    if (OnGetCellParams) {
        OnGetCellParams(this, field, font, background, highlight);
    } else if (OnGetCellProps) {
        if (highlight) {
            // A highlighted cell keeps the selection's colours.
            const TColor fontColor = font->GetColor();
            // The handler's background goes into this copy and is dropped, and the font colour is
            // put back after the call. Other font changes, such as bold, remain.
            TColor scratch = background;
            OnGetCellProps(this, field, font, scratch);
            font->SetColor(fontColor);
        } else {
            OnGetCellProps(this, field, font, background);
        }
    }
}

// ---------------------------------------------------------------------------
// Selection

void TXcDBGrid::DropRowSelection() {
    // With FClearSelection off the marks stay, but the Shift run still ends, so the next Shift
    // step sets a new anchor.
    if (!FMultiSelect) return;
    if (FClearSelection) FBookmarks->Clear();
    FSelecting = false;
}

// Moves the current record by direction and, with Shift held, grows or shrinks the marked run. The
// first Shift step records the anchor and marks both the row left and the row reached. Without
// Shift, or with select false, the selection is dropped and the record just moves.
void TXcDBGrid::StepWithSelection(bool select, int direction) {
    bool addAfter = false;
    BeginUpdate();
    try {
        if (FMultiSelect && FDataLink->GetActive()) {
            TDataSet* dataSet = FDataLink->GetDataSet();
            if (select && IsKeyDown(VK_SHIFT)) {
                if (!FSelecting) {
                    FSelectionAnchor = dataSet->GetBookmark();
                    FBookmarks->SetCurrentRowSelected(true);
                    FSelecting = true;
                    addAfter = true;
                } else {
                    // The sum is 0 when the step leads back towards the anchor. One row below it
                    // Compare gives 1: stepping up, 1 - 1 = 0, so the row being left loses its
                    // mark; stepping down, 1 + 1 = 2, so the next row gains one. On the anchor
                    // itself, 0 plus or minus 1 always extends.
                    addAfter = FBookmarks->Compare(dataSet->GetBookmark(), FSelectionAnchor) + direction != 0;
                    if (!addAfter) FBookmarks->SetCurrentRowSelected(false);
                }
            } else {
                DropRowSelection();
            }
        }
        if (direction != 0) FDataLink->MoveBy(direction);
        // Marks the row just reached, so it has to follow the move; the mark always applies to the
        // current record.
        if (addAfter) FBookmarks->SetCurrentRowSelected(true);
    } catch (...) {
        // BeginUpdate must be balanced on this path too, or the grid would stay locked after a
        // failed move.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TXcDBGrid::StepDownWithSelection(bool select) {
    StepWithSelection(select, 1);
    TDataSet* dataSet = FDataLink->GetDataSet();
    // Read after the step: trying to go down past the last record sets end of file, and an
    // editable grid then opens a new record. The data set is used unchecked, so the link must be
    // active.
    if (FDataLink->GetEOF() && dataSet->CanModify() && !GetReadOnly() &&
        TCustomDBGrid::GetOptions().Contains(dgEditing))
        dataSet->Append();
}

// None or one marked row gets the singular question, two or more the plural one. Without
// dgConfirmDelete the answer is yes and no dialog appears.
bool TXcDBGrid::ConfirmDeletion() {
    const char* question = FBookmarks->GetCount() < 2 ? SDeleteRecordQuestion1 : SDeleteMultipleRecordsQuestion1;
    if (!TCustomDBGrid::GetOptions().Contains(dgConfirmDelete)) return true;
    return MessageDlg(question, TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) ==
           mrYes;
}

// Does not move the cursor; the inherited key handling does that. It walks ahead to the next tab
// stop just to find out whether Tab will leave the row, and drops the selection if so. With 5
// columns, Tab from column 4 reaches 5, which wraps to the first data column and ends the
// selection.
void TXcDBGrid::TabToNextStop(bool goForward) {
    if (!FMultiSelect || !FDataLink->GetActive()) return;
    const int start = GetCol();
    int col = start;
    // The pass limit ends the walk even when no column takes a tab stop.
    for (int n = 0; n <= GetColCount(); ++n) {
        col += goForward ? 1 : -1;
        if (col >= GetColCount()) {
            DropRowSelection();
            col = FIndicatorOffset;
        } else if (col < FIndicatorOffset) {
            DropRowSelection();
            col = GetColCount() - 1;
        }
        if (col == start || GetTabStops(col)) return;
    }
}

// ---------------------------------------------------------------------------
// Keys

void TXcDBGrid::HandleKeyDown(uint16_t& key, TShiftState shift) {
    // Raises OnKeyDown first. A handler that sets the key to 0 has consumed it, and nothing below
    // runs.
    TWinControl::KeyDown(key, shift);
    if (key == 0 || !FDataLink->GetActive()) return;
    TDataSet* dataSet = FDataLink->GetDataSet();
    const TDBGridOptions options = TCustomDBGrid::GetOptions();
    const bool rowSelect = options.Contains(dgRowSelect);
    const bool oneDataColumn = GetColCount() == FIndicatorOffset + 1;
    const bool canInsert = dataSet->CanModify() && !GetReadOnly() && options.Contains(dgEditing);
    if (HasCtrl(shift)) {
        switch (key) {
            case VK_PRIOR:
            case VK_NEXT:
            case VK_END:
            case VK_HOME:
            case VK_UP:
            case VK_DOWN: DropRowSelection(); break;
            case VK_LEFT:
                if (GetFixedCols() > 0) {
                    // SetSelectedIndex counts data columns, so the offset is taken off: grid
                    // column 3 with an offset of 1 is index 2.
                    SetSelectedIndex(FirstDataColumn() - FIndicatorOffset);
                    return;
                }
                break;
            case VK_DELETE:
                if (!GetReadOnly() && dataSet->CanModify() && !IsDataSetEmpty(dataSet)) {
                    if (ConfirmDeletion()) {
                        // Marked rows take precedence over the current record. The return below is
                        // taken even when the user declines, so the inherited handler never sees
                        // this key and cannot ask or delete a second time.
                        if (FBookmarks->GetCount() > 0)
                            FBookmarks->Delete();
                        else
                            dataSet->Delete();
                    }
                }
                return;
            default: break;
        }
    } else {
        switch (key) {
            case VK_HOME:
                if (GetFixedCols() > 0 && !rowSelect && !oneDataColumn) {
                    SetSelectedIndex(FirstDataColumn() - FIndicatorOffset);
                    return;
                }
                break;
            case VK_LEFT:
                // Swallowed at the first scrolling column, because a further step would put the
                // cursor into the fixed part.
                if (GetFixedCols() > 0 && !rowSelect && GetCol() <= FirstDataColumn()) return;
                break;
            case VK_UP:
                // Up and Down are taken over in browse state alone; while a record is being edited
                // or inserted, the inherited handling gets them.
                if (dataSet->GetState() == dsBrowse) {
                    StepUpWithSelection(true);
                    return;
                }
                break;
            case VK_DOWN:
                if (dataSet->GetState() == dsBrowse) {
                    StepDownWithSelection(true);
                    return;
                }
                break;
            default: break;
        }
        // Left, Right, Home and End normally move between cells of the same row and keep the
        // selection. They drop it under row select, and Home and End also when there is a single
        // data column.
        if (((key == VK_LEFT || key == VK_RIGHT) && rowSelect) ||
            ((key == VK_HOME || key == VK_END) && (oneDataColumn || rowSelect)) || key == VK_ESCAPE ||
            key == VK_PRIOR || key == VK_NEXT || (key == VK_INSERT && canInsert))
            DropRowSelection();
        else if (key == VK_TAB && !shift.Contains(TShiftStateFlag::ssAlt))
            TabToNextStop(!HasShift(shift));
    }
    // The inherited handling without calling OnKeyDown a second time.
    TKeyEvent keyDown = std::move(TWinControl::OnKeyDown);
    // Moving from the handler does not promise to leave it empty, so it is cleared explicitly. It
    // is put back on both ways out.
    TWinControl::OnKeyDown = nullptr;
    try {
        TCustomDBGrid::HandleKeyDown(key, shift);
    } catch (...) {
        TWinControl::OnKeyDown = std::move(keyDown);
        throw;
    }
    TWinControl::OnKeyDown = std::move(keyDown);
}

void TXcDBGrid::HandleKeyPress(char16_t& key) {
    // Outside the editor WMChar has already raised OnKeyPress, so the platform's slot is left
    // alone here and the event does not fire twice.
    if (!GetEditorMode()) {
        TCustomDBGrid::HandleKeyPress(key);
        return;
    }
    // The editor's characters reach OnKeyPress through the platform's slot.
    TWinControl::OnKeyPress = OnKeyPress;
    try {
        TCustomDBGrid::HandleKeyPress(key);
    } catch (...) {
        TWinControl::OnKeyPress = nullptr;
        throw;
    }
    TWinControl::OnKeyPress = nullptr;
}

void TXcDBGrid::WMChar(TMessage& m) {
    if (!GetEditorMode()) {
        char16_t key = static_cast<char16_t>(m.WParam);
        TCustomForm* form = GetParentForm(this);
        // The form sees the key before the grid's own handler when it previews keys. Either may
        // replace the character, or set it to 0 to swallow it.
        if (form && form->KeyPreview && form->OnKeyPress) form->OnKeyPress(form, key);
        if (key != 0 && OnKeyPress) OnKeyPress(this, key);
        // Writes a replaced character back, so that the inherited handler works with the new one.
        m.WParam = key;
        if (key == 0) return;
    }
    TCustomDBGrid::WMChar(m);
}

// ---------------------------------------------------------------------------
// Mouse

void TXcDBGrid::HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (!AcquireFocusIfAllowed()) return;
    // A double click goes straight to the inherited grid and neither presses a title button nor
    // changes the marks.
    if (button == TMouseButton::mbLeft && shift.Contains(TShiftStateFlag::ssDouble)) {
        TCustomDBGrid::HandleMouseDown(button, shift, x, y);
        return;
    }
    TGridDrawInfo info;
    CalcDrawInfo(info);
    TGridState state = gsNormal;
    int index = -1, pos = 0, ofs = 0;
    // Tested before the title buttons, because the borders where a column is resized lie inside
    // the title cells; otherwise a resize would start as a button press.
    CalcSizingState(x, y, state, index, pos, ofs, info);
    if (state != gsNormal) {
        TCustomDBGrid::HandleMouseDown(button, shift, x, y);
        return;
    }
    const TDBGridOptions options = TCustomDBGrid::GetOptions();
    const TGridCoord cell = MouseCoord(x, y);
    const int dataCol = cell.X - FIndicatorOffset;
    if (FTitleButtons && FDataLink->GetActive() && cell.Y >= 0 && cell.Y < TitleRowCount() && dataCol >= 0 &&
        !IsDesigning()) {
        if (button == TMouseButton::mbRight && options.Contains(dgColumnResize)) {
            // A right press on a title is handled as a left one while columns can be resized. The
            // flag lets HandleMouseUp turn the matching release round as well.
            FSwapButtons = true;
            button = TMouseButton::mbLeft;
        }
        if (button == TMouseButton::mbLeft) {
            bool enabled = true;
            CheckTitleButton(dataCol, cell.Y, enabled);
            if (enabled) {
                FTracking = true;
                // Has to be set before TrackTitleButton, which compares the column under the mouse
                // with it.
                FPressedCol = ColumnAtCell(cell.X, cell.Y);
                TrackTitleButton(x, y);
            } else {
                PlainBeep();
            }
            return;
        }
    }
    if (FDataLink->GetActive() && cell.X >= 0 && cell.X < TCustomGrid::GetFixedCols()) {
        // A press left of the scrolling columns acts on the row: as a press
        // in the indicator, or, without one, by moving to the pressed row.
        if (options.Contains(dgIndicator)) {
            // An x of 1 lies in the indicator, so the inherited grid treats the press as one on
            // the row's indicator; y still picks the row.
            TCustomDBGrid::HandleMouseDown(button, shift, 1, y);
        } else if (cell.Y >= TitleRowCount()) {
            // Rows to move from the active record. With one title row, a press on grid row 6 while
            // record 2 is active gives 6 - 1 - 2 = 3.
            const int delta = cell.Y - TitleRowCount() - FDataLink->GetActiveRecord();
            if (delta != 0) FDataLink->MoveBy(delta);
        }
    } else {
        TCustomDBGrid::HandleMouseDown(button, shift, x, y);
    }
    // The multi-selection of a click on a record.
    if (button == TMouseButton::mbLeft && FMultiSelect && FDataLink->GetActive() && cell.Y >= TitleRowCount()) {
        // Runs after the handling above has made the pressed row current, since marking acts on
        // the current record. Ctrl toggles the row's mark; a plain click clears the list and, with
        // FClearSelection, marks the row. Ending the Shift run makes the next Shift step anchor
        // here.
        FSelecting = false;
        if (HasCtrl(shift)) {
            FBookmarks->SetCurrentRowSelected(!FBookmarks->GetCurrentRowSelected());
        } else {
            FBookmarks->Clear();
            if (FClearSelection) FBookmarks->SetCurrentRowSelected(true);
        }
        InvalidateGrid();
    }
}

// The title looks pressed only while the mouse is over the title where the press began. Moving off
// raises it and moving back sinks it again, and the title rows are repainted only when that
// changes.
void TXcDBGrid::TrackTitleButton(int x, int y) {
    const TGridCoord cell = MouseCoord(x, y);
    const TRect client = GetClientRect();
    const bool inside = x >= 0 && y >= 0 && x < client.Width() && y < client.Height();
    const bool pressed = inside && cell.Y >= 0 && cell.Y < TitleRowCount() &&
                         ColumnAtCell(cell.X, cell.Y) == FPressedCol;
    if (pressed == FPressed) return;
    FPressed = pressed;
    for (int row = 0; row < TitleRowCount(); ++row) InvalidateRow(row);
}

void TXcDBGrid::StopTitleTracking() {
    if (!FTracking) return;
    // A point outside the client area counts as not pressed, so a title still drawn sunken is
    // repainted raised.
    TrackTitleButton(-1, -1);
    FTracking = false;
    FPressed = false;
}

void TXcDBGrid::HandleMouseMove(TShiftState shift, int x, int y) {
    if (FTracking) TrackTitleButton(x, y);
    TCustomDBGrid::HandleMouseMove(shift, x, y);
}

void TXcDBGrid::HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (FTracking && FPressedCol) {
        const TGridCoord cell = MouseCoord(x, y);
        const TRect client = GetClientRect();
        // A click needs the release over the same title as the press; releasing elsewhere cancels
        // it.
        const bool over = x >= 0 && y >= 0 && x < client.Width() && y < client.Height() && cell.Y >= 0 &&
                          cell.Y < TitleRowCount() && ColumnAtCell(cell.X, cell.Y) == FPressedCol;
        // Kept in a local, because the press is closed before the event is raised. A handler that
        // opens a dialog or changes the grid then finds no press in progress.
        TColumn* pressed = FPressedCol;
        StopTitleTracking();
        FPressedCol = nullptr;
        FSwapButtons = false;
        const int dataCol = cell.X - FIndicatorOffset;
        if (over && dataCol >= 0 && dataCol < FColumns->GetCount() && FDataLink->GetActive())
            DoTitleButtonClick(pressed->GetIndex(), pressed->GetField());
        return;
    }
    // Completes the swap made on the press: the inherited grid was given a left press and has to
    // see a left release.
    if (FSwapButtons) {
        FSwapButtons = false;
        if (button == TMouseButton::mbRight) button = TMouseButton::mbLeft;
    }
    TCustomDBGrid::HandleMouseUp(button, shift, x, y);
}

void TXcDBGrid::WMCancelMode(TMessage& m) {
    // A cancelled mouse capture ends the press with no click event, since a later release finds no
    // tracking in progress.
    StopTitleTracking();
    TCustomDBGrid::WMCancelMode(m);
}

void TXcDBGrid::Dispatch(TMessage& m) {
    // A column or row drag begun with the right button is ended here: HandleMouseUp turns this
    // release into a left one, which the inherited drag waits for.
    if (m.Msg == WM_RBUTTONUP && (FGridState == gsColMoving || FGridState == gsRowMoving) && FSwapButtons) {
        const TPoint p = LParamToPoint(m.LParam);
        HandleMouseUp(TMouseButton::mbRight, KeysToShiftState(static_cast<WORD>(m.WParam)), p.X, p.Y);
        return;
    }
    TCustomDBGrid::Dispatch(m);
}

void TXcDBGrid::HandleTopLeftChange() {
    // With row select the highlight spans the whole row, so a scroll must redraw all of it.
    if (TCustomDBGrid::GetOptions().Contains(dgRowSelect) && FDefaultDrawing) InvalidateRow(GetRow());
    TCustomDBGrid::HandleTopLeftChange();
    // After a scroll another title may lie under the mouse, so the press is given up.
    StopTitleTracking();
    if (OnTopLeftChanged) OnTopLeftChanged(this);
}

// ---------------------------------------------------------------------------
// Painting

bool TXcDBGrid::IsCellHighlighted(int col, int row, const std::string& value, TGridDrawState state) {
    // A marked row is highlighted in all its cells, whether or not the grid has the focus.
    if (IsCurrentRowSelected()) return true;
    return TCustomDBGrid::IsCellHighlighted(col, row, value, state);
}

void TXcDBGrid::PaintColumnCell(const TRect& rect, int dataCol, TColumn* column, TGridDrawState state) {
    TCanvas* canvas = GetCanvas();
    const TDBGridOptions options = TCustomDBGrid::GetOptions();
    // Starts from the colour the caller has left in the brush. The cell events may replace it, and
    // it is written back before anything is filled.
    TColor background = canvas->GetBrush()->GetColor();
    const bool highlight = state.Contains(gdSelected) && (options.Contains(dgAlwaysShowSelection) || IsActiveControl());
    TField* field = column ? column->GetField() : nullptr;
    QueryCellParams(field, canvas->GetFont(), background, highlight || IsCurrentRowSelected());
    canvas->GetBrush()->SetColor(background);
    if (FDefaultDrawing) {
        const int glyph = FieldGlyphIndex(field);
        if (glyph >= 0) {
            // The picture is centred over the cell's background. In a cell from 10 to 70 the
            // 18-pixel image starts at (10 + 70 - 18) / 2 = 31.
            canvas->FillRect(rect);
            TBitmap* bitmap = GridGlyph(glyph);
            DrawBitmapMasked(canvas, (rect.Left + rect.Right - bitmap->GetWidth()) / 2,
                             (rect.Top + rect.Bottom - bitmap->GetHeight()) / 2, bitmap, clOlive);
        } else {
            DefaultDrawColumnCell(rect, dataCol, column, state);
        }
    }
    // Raised after the default drawing, so a handler paints over it, and only while the columns
    // are the automatic ones.
    if (FColumns->GetState() == csDefault && OnDrawDataCell) OnDrawDataCell(this, rect, field, state);
    TCustomDBGrid::PaintColumnCell(rect, dataCol, column, state);
}

bool TXcDBGrid::PaintColumnCellCovers() const {
    // Default drawing fills the cell with the brush (the glyph's background
    // or the text's box) before drawing on it; only a solid brush hides
    // what was under it.
    return FDefaultDrawing && GetCanvas()->GetBrush()->GetStyle() == TBrushStyle::bsSolid;
}

bool TXcDBGrid::PaintCellKeepsInside(int col, int row) const {
    if (FMultiSelect && col == 0) return false;
    // A title is painted over the rectangle of the whole title, which can be wider than this one
    // cell, so staying inside cannot be promised.
    if ((FTitleButtons || GetFixedCols() > 0) && row < TitleRowCount()) return false;
    return TCustomDBGrid::PaintCellKeepsInside(col, row);
}

void TXcDBGrid::PaintControl() {
    TCustomDBGrid::PaintControl();
    // Drawn after all the cells, as one frame round the whole selected row; drawn earlier, the
    // cells would paint over it.
    if (!IsDesigning() && TCustomDBGrid::GetOptions().Contains(dgRowSelect) && FDefaultDrawing && Focused()) {
        const TGridRect sel = GetSelection();
        const TRect r = BoxRect(sel.Left, sel.Top, sel.Right, sel.Bottom);
        GetCanvas()->GetFont()->SetColor(clWindowText);
        GetCanvas()->DrawFocusRect(r);
    }
}

void TXcDBGrid::PaintCell(int col, int row, const TRect& rect, TGridDrawState state) {
    TCustomDBGrid::PaintCell(col, row, rect, state);
    const TDBGridOptions options = TCustomDBGrid::GetOptions();
    const int titleRows = TitleRowCount();
    // Marks are shown in browse state alone; during an edit or insert the inherited indicator
    // picture stays visible.
    if (options.Contains(dgIndicator) && col == 0 && row >= titleRows && FMultiSelect && FDataLink->GetActive() &&
        FDataLink->GetDataSet()->GetState() == dsBrowse) {
        PaintSelectionMark(row, rect);
    } else if (!IsLoading() && (FTitleButtons || GetFixedCols() > 0) && state.Contains(gdFixed) &&
               options.Contains(dgTitles) && row < titleRows) {
        PaintTitleButton(col, row, rect);
    } else {
        // Nothing is drawn for the remaining cells; the canvas is just left with the font of the
        // cell's column, or the grid's font where there is no column.
        const int dataCol = col - FIndicatorOffset;
        if (FDataLink->GetActive() && dataCol >= 0 && dataCol < FColumns->GetCount())
            GetCanvas()->SetFont(FColumns->GetItem(dataCol)->GetFont());
        else
            GetCanvas()->SetFont(GetFont());
    }
}

void TXcDBGrid::PaintSelectionMark(int row, const TRect& rect) {
    const TDBGridOptions options = TCustomDBGrid::GetOptions();
    TRect mark = rect;
    // The two settings place the mark alike. With the cell's right edge at 30, no lines give 30 -
    // 6 - 2 = 22, and with both kinds of lines the inset box gives 29 - 6 - 1 = 22.
    int offset = 2;
    if (options.Contains(dgColLines) && options.Contains(dgRowLines)) {
        mark = {rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1};
        offset = 1;
    }
    const int oldActive = FDataLink->GetActiveRecord();
    bool selected = false;
    bool current = false;
    try {
        // The bookmark list can only be asked about the link's active record, so the link is
        // pointed at this row for a moment. It is put back even after an exception; otherwise the
        // grid would go on with the wrong current record.
        FDataLink->SetActiveRecord(row - TitleRowCount());
        selected = IsCurrentRowSelected();
        current = FDataLink->GetActiveRecord() == oldActive;
    } catch (...) {
        FDataLink->SetActiveRecord(oldActive);
        throw;
    }
    FDataLink->SetActiveRecord(oldActive);
    if (!selected) return;
    TCanvas* canvas = GetCanvas();
    canvas->GetBrush()->SetColor(GetFixedColor());
    // Wipes the indicator picture the inherited painting has left; the inset box spares the grid
    // lines.
    canvas->FillRect(mark);
    FMsIndicators->Draw(canvas, mark.Right - FMsIndicators->GetWidth() - offset,
                        (mark.Top + mark.Bottom - FMsIndicators->GetHeight()) / 2, current ? 1 : 0);
}

// The rectangle of a title that may span several columns, joined from the visible cells that share
// it; empty when the column has no title at this row.
TRect TXcDBGrid::TitleCellRect(TColumn* column, int row) const {
    TColumn* master = ColumnAtDepth(column, row);
    if (!master) return {};
    int col = master->GetIndex() + FIndicatorOffset;
    // When the title's first column is scrolled off to the left, the rectangle starts at the first
    // visible scrolling column. Fixed columns do not scroll and keep their own place.
    if (col < GetLeftCol() && col >= TCustomGrid::GetFixedCols()) col = GetLeftCol();
    TRect result = CellRect(col, row);
    for (int next = col + 1; next < GetColCount(); ++next) {
        TColumn* other = ColumnAtCell(next, row);
        if (other != master) break;
        const TRect r = CellRect(next, row);
        // A right edge of 0 marks a cell that is not visible, and the cells after it are not
        // visible either.
        if (r.Right == 0) break;
        result.Right = std::max(result.Right, r.Right);
    }
    return result;
}

void TXcDBGrid::PaintTitleButton(int col, int row, const TRect& rect) {
    TCanvas* canvas = GetCanvas();
    const TDBGridOptions options = TCustomDBGrid::GetOptions();
    // The canvas is shared with the other cells, so the pen is copied here and restored on both
    // ways out.
    TPen savedPen;
    savedPen.Assign(canvas->GetPen());
    canvas->GetPen()->SetColor(clWindowFrame);
    const int dataCol = options.Contains(dgIndicator) ? col - FIndicatorOffset : col;
    TSortMarker marker = smkNone;
    TColumn* column = dataCol >= 0 && dataCol < FColumns->GetCount() ? FColumns->GetItem(dataCol) : nullptr;
    TColumn* master = nullptr;
    TRect textRect = rect;
    TField* field = nullptr;
    if (column && column->Showing()) {
        const TRect titleRect = TitleCellRect(column, row);
        master = ColumnAtDepth(column, row);
        if (!master) {
            canvas->SetPen(&savedPen);
            return;
        }
        textRect = titleRect;
        textRect.Right = std::max(textRect.Right, rect.Right);
        field = master->GetField();
        // The title of the last fixed data column closes the fixed part
        // where the grid's own lines do not.
        if (dataCol == GetFixedCols() - 1) {
            TColumn* next = dataCol + 1 < FColumns->GetCount() ? FColumns->GetItem(dataCol + 1) : nullptr;
            if ((options.Contains(dgColLines) || FTitleButtons) && (!next || !next->Showing())) {
                canvas->MoveTo(textRect.Right - 1, textRect.Top);
                canvas->LineTo(textRect.Right - 1, textRect.Bottom);
                --textRect.Right;   // the caption leaves the line alone
            }
            if ((options.Contains(dgRowLines) || FTitleButtons) && !master->Showing()) {
                canvas->MoveTo(textRect.Left, textRect.Bottom - 1);
                canvas->LineTo(textRect.Right, textRect.Bottom - 1);
                --textRect.Bottom;
            }
        }
    }
    // Sunken only while the mouse is over the pressed title; dragged off, it is drawn raised
    // although tracking goes on.
    const bool down = FPressed && FTitleButtons && master && master == FPressedCol;
    if (FTitleButtons || (options.Contains(dgColLines) && options.Contains(dgRowLines))) {
        TRect edge = textRect;
        DrawEdge(canvas->GetHandle(), edge, down ? BDR_SUNKENINNER : BDR_RAISEDINNER, BF_BOTTOM | BF_RIGHT);
        DrawEdge(canvas->GetHandle(), edge, down ? BDR_SUNKENINNER : BDR_RAISEDINNER, BF_TOP | BF_LEFT);
        // Leaves the one-pixel edge out of the area that the caption will fill.
        textRect = {textRect.Left + 1, textRect.Top + 1, textRect.Right - 1, textRect.Bottom - 1};
    }
    canvas->SetFont(GetTitleFont());
    canvas->GetBrush()->SetColor(GetFixedColor());
    if (master) {
        canvas->SetFont(master->GetTitle()->GetFont());
        canvas->GetBrush()->SetColor(master->GetTitle()->GetColor());
    }
    // The handler may change the font, the background and the sort marker. The marker starts as
    // smkNone, so no triangle appears unless the handler asks for one.
    if (FTitleButtons && field && OnGetBtnParams) {
        TColor background = canvas->GetBrush()->GetColor();
        OnGetBtnParams(this, field, canvas->GetFont(), background, marker, down);
        canvas->GetBrush()->SetColor(background);
    }
    // Moves the contents one pixel right and down, so that they seem to sink with the button.
    if (down) textRect = {textRect.Left + 1, textRect.Top + 1, textRect.Right + 1, textRect.Bottom + 1};
    if (!FDataLink->GetActive()) {
        canvas->FillRect(textRect);
    } else if (master) {
        TBitmap* bitmap = marker == smkDown ? GridGlyph(GlyphSortDown)
                          : marker == smkUp ? GridGlyph(GlyphSortUp)
                                            : nullptr;
        // Room kept free of the caption. The 10-pixel marker takes 16, so a title 80 wide leaves
        // 64 for the text; without a marker it leaves 79.
        const int markerWidth = bitmap ? bitmap->GetWidth() + 6 : 1;
        const std::string caption =
            EllipsizeText(master->GetTitle()->GetCaption(), canvas, textRect.Width() - markerWidth);
        DrawGridText(this, canvas, col, row, caption, textRect, master->GetTitle()->GetAlignment(), 1);
        if (bitmap) {
            int x = textRect.Right - bitmap->GetWidth() - 2;
            if (!down) --x;
            // The marker is drawn only where it fits completely; a column that is too narrow shows
            // none.
            if (x > textRect.Left && x + bitmap->GetWidth() < textRect.Right)
                DrawBitmapMasked(canvas, x, (textRect.Top + textRect.Bottom - bitmap->GetHeight()) / 2, bitmap,
                                 clFuchsia);
        }
    } else {
        // Empty text still paints the background of a title cell that has no column, such as the
        // one above the indicator.
        DrawGridText(this, canvas, col, row, "", rect, taLeftJustify, 1);
    }
    canvas->SetPen(&savedPen);
}

// ---------------------------------------------------------------------------
// Layout

void TXcDBGrid::SaveColumnLayout(TObject* iniObject, const std::string& section) {
    const std::string sectionName = section.empty() ? DefaultSectionFor(this) : section;
    // Erased first, so that columns which no longer exist leave no old entries behind.
    StorageEraseSection(iniObject, sectionName);
    for (int i = 0; i < FColumns->GetCount(); ++i) {
        TColumn* column = FColumns->GetItem(i);
        // One entry per column, named by grid and field. In a grid called Grid1, the column of
        // field City at position 2 and 80 pixels wide is written as Grid1.City with the value
        // 2,80.
        StorageWriteString(iniObject, sectionName, Format("%s.%s", GetName(), column->GetFieldName()),
                           Format("%d,%d", column->GetIndex(), column->GetWidth()));
    }
}

void TXcDBGrid::RestoreColumnLayout(TObject* iniObject, const std::string& section) {
    const std::string sectionName = section.empty() ? DefaultSectionFor(this) : section;
    struct TWanted {
        TColumn* Column;
        int Index;
    };
    // Holds column pointers rather than positions, because positions change while the columns are
    // being moved below.
    std::vector<TWanted> wanted;
    for (int i = 0; i < FColumns->GetCount(); ++i) {
        TColumn* column = FColumns->GetItem(i);
        const std::string value = StorageReadString(
            iniObject, sectionName, Format("%s.%s", GetName(), column->GetFieldName()), "");
        if (value.empty()) {
            // A column without an entry asks for no position and keeps its width, so columns added
            // since the last save do no harm.
            wanted.push_back({column, -1});
            continue;
        }
        const TCharSet delims{' ', ','};
        int index = column->GetIndex();
        int width = column->GetWidth();
        // An unreadable number falls back to the present value: x,80 keeps the position and sets
        // the width to 80.
        index = StrToIntDef(ExtractNthWord(1, value, delims), index);
        width = StrToIntDef(ExtractNthWord(2, value, delims), width);
        column->SetWidth(width);
        wanted.push_back({column, index});
    }
    // Position by position, the first column in the order of the moment
    // that wants it goes there.
    const auto wantedIndex = [&](TColumn* column) {
        for (const TWanted& w : wanted)
            if (w.Column == column) return w.Index;
        return -1;
    };
    // Filling positions from the left leaves the columns already placed undisturbed. If A, B, C
    // want 2, 0, 1, B moves first and gives B, A, C, then C gives B, C, A, and A is in place.
    for (int i = 0; i < FColumns->GetCount(); ++i)
        for (int j = 0; j < FColumns->GetCount(); ++j)
            if (TColumn* column = FColumns->GetItem(j); wantedIndex(column) == i) {
                column->SetIndex(i);
                // The move has reordered the list that j runs over, so the inner search must stop
                // here.
                break;
            }
}

void TXcDBGrid::SetIniStorage(TFormPlacement* value) {
    FIniLink->SetPlacement(value);
    // Asks the placement to report its destruction, on which Notification clears the link.
    if (value) value->FreeNotification(this);
}

// Customized columns belong to the grid and are stored under its name; automatic ones follow the
// fields and are stored under the data set's. Without a base section or a data set the answer is
// empty, for which SaveColumnLayout and RestoreColumnLayout choose the default section.
std::string TXcDBGrid::LayoutSection() {
    const std::string base = FIniLink->BaseSection();
    TDataSet* dataSet = GetDataSource() ? GetDataSource()->GetDataSet() : nullptr;
    if (FColumns->GetState() == csCustomized) return base + DefaultSectionFor(this);
    if (!base.empty() && dataSet) return base + DataSetSectionName(dataSet);
    return {};
}

void TXcDBGrid::SaveLayoutToStorage() {
    TObject* storage = FIniLink->OpenStorageObject();
    // Column entries are named after the grid, so a grid without a name has nothing to store them
    // under.
    if (GetName().empty() || !storage) return;
    SaveLayout(storage, LayoutSection());
}

void TXcDBGrid::RestoreLayoutFromStorage() {
    TObject* storage = FIniLink->OpenStorageObject();
    if (GetName().empty() || !storage) return;
    RestoreLayout(storage, LayoutSection());
}

void TXcDBGrid::SaveLayout(TObject* iniObject, const std::string& section) {
    TDataSet* dataSet = GetDataSource() ? GetDataSource()->GetDataSet() : nullptr;
    if (!dataSet) return;
    // Automatic columns are made from the fields, so the fields' layout is saved in their place.
    // RestoreLayout must choose by the same test to read back what was written.
    if (FColumns->GetState() == csCustomized)
        SaveColumnLayout(iniObject, section);
    else
        SaveFieldLayout(dataSet, iniObject, section);
}

void TXcDBGrid::RestoreLayout(TObject* iniObject, const std::string& section) {
    TDataSet* dataSet = GetDataSource() ? GetDataSource()->GetDataSet() : nullptr;
    if (!dataSet) return;
    // The window must exist before the columns are moved and sized.
    HandleNeeded();
    // Holds the layout back until the matching EndLayout, so that many width and position changes
    // cost one pass. The exception path has to close it too.
    BeginLayout();
    try {
        if (FColumns->GetState() == csCustomized)
            RestoreColumnLayout(iniObject, section);
        else
            RestoreFieldLayout(dataSet, iniObject, section, false);
    } catch (...) {
        EndLayout();
        throw;
    }
    EndLayout();
}
