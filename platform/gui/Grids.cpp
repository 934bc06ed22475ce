// The cell grids: geometry, painting, selection, scrolling, sizing and
// moving by mouse, keyboard navigation and the in-place editor.
#include "gui/Grids.h"

#include <algorithm>
#include <memory_resource>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

#include "gui/Forms.h"
#include "gui/QtSupport.h"
#include "gui/ShapedText.h"
#include "gui/WidgetBridge.h"

namespace {

// Taken off the client area for each bar shown, in GetClientRect, and used again as the bars'
// thickness in LayoutScrollBars. The two must agree, or a bar would cover cells or leave a strip
// beside it.
constexpr int kScrollBarExtent = 17;
// A column or row is laid out no wider or higher than a window can be: one
// near the largest int (a stored layout's) wrapped round when summed with
// the others, and the cells after it were taken for shown.
constexpr int kLargestCellExtent = 16777215;
// Only the upper end is capped. Zero and negative extents pass through unchanged, because the
// layout code reads them as a hidden column or row. CalcFixedInfo and PaintCells both go through
// here, so painting and hit testing use the same sizes.
int CellExtent(int extent) { return std::min(extent, kLargestCellExtent); }
// How near a line the pointer starts sizing a column or row.
constexpr int kSizingMargin = 3;

constexpr const char* SGridIndexOutOfRange = "Índice de grade fora dos limites";
constexpr const char* SFixedColTooBig = "Número de colunas fixas deve ser menor que o número de colunas";
constexpr const char* SFixedRowTooBig = "Número de linhas fixas deve ser menor que o número de linhas";

bool HasShift(TShiftState s) { return s.Contains(TShiftStateFlag::ssShift); }
bool HasCtrl(TShiftState s) { return s.Contains(TShiftStateFlag::ssCtrl); }
bool HasAlt(TShiftState s) { return s.Contains(TShiftStateFlag::ssAlt); }

void GridBeep() { QApplication::beep(); }

// A pick list that tells its editor when it closes, however it closes.
class TPickListWidget : public QListWidget {
public:
    // Qt closes a popup window by itself when the mouse is pressed outside it, so the list can
    // disappear without CloseUp being called. Taking no focus leaves the focus with the editor,
    // whose DoExit closes the list.
    explicit TPickListWidget(QWidget* parent) : QListWidget(parent) {
        setWindowFlags(Qt::Popup);
        setFocusPolicy(Qt::NoFocus);
    }
    std::function<void()> OnHidden;

protected:
    // Hiding is the one point passed both when the editor closes the list and when Qt does, so the
    // editor's visible flag is kept right from here.
    void hideEvent(QHideEvent* event) override {
        QListWidget::hideEvent(event);
        if (OnHidden) OnHidden();
    }
};

// Draws the button's face in black on a transparent 12 by 12 image. For esEllipsis the loop puts
// 2-pixel squares at x = 1, 5 and 9; other styles get a triangle pointing down. UpdateButton
// leaves before this call for esSimple.
QIcon ButtonIcon(TEditStyle style) {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    if (style == esEllipsis) {
        for (int i = 0; i < 3; ++i) painter.drawRect(1 + i * 4, 8, 2, 2);
    } else {
        const QPoint arrow[3] = {QPoint(2, 4), QPoint(10, 4), QPoint(6, 8)};
        painter.drawPolygon(arrow, 3);
    }
    return QIcon(pixmap);
}

}   // namespace

// Puts two opposite corners in order, whichever way the selection was drawn. Corners (5,2) and
// (3,7) give {3, 2, 5, 7}; the right and bottom values name the last cell inside, not the one
// after it.
TGridRect GridRect(TGridCoord a, TGridCoord b) {
    return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// ---------------------------------------------------------------------------
// TInplaceEdit

TInplaceEdit::TInplaceEdit(TComponent* owner) : TCustomEdit(owner) {
    // The grids' edit limits are the sizes of text fields: characters.
    SetMaxLengthInCharacters(true);
    // The editor stays hidden until Move gives it the rectangle of a shown cell. It is reached
    // through the grid rather than by tabbing, and its selection is set by UpdateContents and
    // SetEditorMode, so the automatic selection is turned off.
    FVisible = false;
    FTabStop = false;
    AutoSelect = false;
}

void TInplaceEdit::InitWidget() {
    TCustomEdit::InitWidget();
    if (auto* edit = qobject_cast<QLineEdit*>(FWidget)) edit->setFrame(false);
}

// Tells which keys the editor wants for itself. Tab is claimed only when the grid has goTabs, as
// KeyDown then hands it to the grid to change cells; otherwise it is left to move the focus
// between controls.
LRESULT TInplaceEdit::DialogCode() const {
    LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
    if (FGrid && FGrid->GetOptions().Contains(goTabs)) code |= DLGC_WANTTAB;
    return code;
}

// CellRect returns an empty rectangle for a cell that is scrolled out of view, so scrolling hides
// the editor here without ending editor mode, and scrolling back shows it again. Focus is taken
// only when the grid or its editor is already the active control, so a grid scrolled in the
// background does not steal it.
void TInplaceEdit::Move(const TRect& cellRect) {
    if (IsRectEmpty(cellRect)) {
        SetVisible(false);
        return;
    }
    SetBoundsRect(cellRect);
    SetVisible(true);
    if (FGrid && FGrid->IsActiveControl() && CanFocus()) SetFocus();
}

void TInplaceEdit::UpdateContents() {
    if (!FGrid) return;
    // While this is set, Change does not write to the grid. Without it, loading a cell's text
    // would be reported as an edit and written straight back to the cell.
    FUpdatingContents = true;
    try {
        // The limit comes first, so that the previous cell's limit is no longer in force when the
        // new text arrives.
        SetMaxLength(FGrid->GetEditLimit());
        SetText(FGrid->GetEditText(FGrid->GetCol(), FGrid->GetRow()));
    } catch (...) {
        // Fetching the text can run event handlers that throw. If the flag stayed set, later
        // typing would no longer reach the grid.
        FUpdatingContents = false;
        throw;
    }
    FUpdatingContents = false;
    SelectAll();
}

// The focus is read before hiding, because Qt takes the focus away from a widget that is hidden
// and the answer would then be lost. It goes back to the grid only if the editor had it.
void TInplaceEdit::HideEditor() {
    const bool hadFocus = Focused();
    SetVisible(false);
    if (hadFocus && FGrid && FGrid->CanFocus()) FGrid->SetFocus();
}

// Each change made by the user is written to the grid at once through UpdateText, so the cell
// follows the typing instead of waiting for the editor to close.
void TInplaceEdit::Change() {
    TCustomEdit::Change();
    if (!FUpdatingContents && FGrid) FGrid->UpdateText();
}

// Runs the grid's own key handling and then clears the key, whatever the grid did with it. The
// callers test for zero afterwards, so the line edit does not act on the same key as well.
void TInplaceEdit::SendToGrid(uint16_t& key, TShiftState shift) {
    if (FGrid) FGrid->HandleKeyDown(key, shift);
    key = 0;
}

void TInplaceEdit::KeyDown(uint16_t& key, TShiftState shift) {
    if (!FGrid) {
        TCustomEdit::KeyDown(key, shift);
        return;
    }
    // The caret at the edge of the text lets Left and Right move between
    // cells when the editor is always shown.
    const bool alwaysShown = FGrid->GetOptions().Contains(goAlwaysShowEditor);
    // Counted in QString's UTF-16 units, since the length is compared with the caret's place
    // below. The byte count of the std::string can be larger for accented text, and the end of the
    // text would then not be recognised.
    const int length = static_cast<int>(ToQString(GetText()).size());
    switch (key) {
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_ESCAPE:
            // These keys mean nothing inside a single line of text, so they go to the grid
            // whatever the caret's place or the modifiers.
            SendToGrid(key, shift);
            break;
        case VK_INSERT:
            // Plain Insert goes to the grid. Shift+Insert is a paste, so the grid is asked first
            // and a refusal drops the key; Ctrl+Insert only copies and passes through.
            if (shift.Empty())
                SendToGrid(key, shift);
            else if (shift == TShiftState{TShiftStateFlag::ssShift} && !FGrid->CanEditModify())
                key = 0;
            break;
        case VK_LEFT:
        case VK_HOME:
            // Left moves to another cell only from the very start with nothing selected. Just
            // after UpdateContents has selected the whole text, the length is not zero, so the
            // first Left stays in the text and ends the selection.
            if (HasCtrl(shift) || (alwaysShown && GetSelStart() == 0 && GetSelLength() == 0))
                SendToGrid(key, shift);
            break;
        case VK_RIGHT:
        case VK_END:
            // The end of the selection is what counts here. With "abc" wholly selected, 0 + 3 >= 3
            // holds, so Right leaves the cell at once, unlike Left in the same state.
            if (HasCtrl(shift) || (alwaysShown && GetSelStart() + GetSelLength() >= length))
                SendToGrid(key, shift);
            break;
        case VK_TAB:
            if (!HasAlt(shift)) SendToGrid(key, shift);
            break;
        case VK_DELETE:
            // Ctrl+Delete belongs to the grid. Plain Delete changes the text, so CanEditModify is
            // asked before the line edit can act on it.
            if (HasCtrl(shift))
                SendToGrid(key, shift);
            else if (!FGrid->CanEditModify())
                key = 0;
            break;
        default:
            break;
    }
    if (key != 0) TCustomEdit::KeyDown(key, shift);
}

// The grid's handler sees the character first and may clear it; Enter, for example, closes the
// editor in HandleKeyPress. Printable characters must then pass CanEditAcceptKey, and whatever
// would change the text must pass CanEditModify, before the line edit gets the key.
void TInplaceEdit::KeyPress(char16_t& key) {
    if (!FGrid) {
        TCustomEdit::KeyPress(key);
        return;
    }
    FGrid->HandleKeyPress(key);
    if (key >= 32 && !FGrid->CanEditAcceptKey(key)) {
        key = 0;
        GridBeep();
    }
    switch (key) {
        case 0:
            break;
        case u'\t':
        case 27:
        case u'\r':
            // Tab, Escape and Enter have had their effect in the grid by now, so they are not
            // passed on as text.
            key = 0;
            break;
        case 8:
        case 22:   // Ctrl+V
        case 24:   // Ctrl+X
            // Backspace, paste and cut are control characters that change the text, so they need
            // the same permission as typing. Copy (3) falls to the default case, where being below
            // 32 lets it through even if the cell may not be changed.
            if (!FGrid->CanEditModify()) key = 0;
            break;
        default:
            if (key >= 32 && !FGrid->CanEditModify()) key = 0;
            break;
    }
    if (key != 0) TCustomEdit::KeyPress(key);
}

// The grid comes first here too; if it clears the key, the editor's own handling is skipped.
void TInplaceEdit::KeyUp(uint16_t& key, TShiftState shift) {
    if (FGrid) FGrid->HandleKeyUp(key, shift);
    if (key != 0) TCustomEdit::KeyUp(key, shift);
}

// ---------------------------------------------------------------------------
// TInplaceEditList

TInplaceEditList::TInplaceEditList(TComponent* owner)
    : TInplaceEdit(owner), FPickList(new TStringList) {}

// The list of strings belongs to the editor and is freed here. The drop-down widget does not: it
// is a child of the edit widget, and Qt deletes it with its parent.
TInplaceEditList::~TInplaceEditList() { delete FPickList; }

// Makes the drop-down list along with the edit widget, as its child, so both go away together. It
// is filled only when DropDown opens it.
QWidget* TInplaceEditList::CreateWidget() {
    QWidget* widget = TCustomEdit::CreateWidget();
    auto* list = new TPickListWidget(widget);
    list->OnHidden = [this, widget] {
        // The list can be hidden while its widget is being taken down. The lookup makes sure the
        // widget still belongs to this editor before the field is written.
        if (TWinControl::FindControl(widget) == this) FListVisible = false;
    };
    QObject::connect(list, &QListWidget::itemClicked, list, [this, widget](QListWidgetItem*) {
        // The click has already made the item the current row, which is the row CloseUp reads.
        if (TWinControl::FindControl(widget) == this) GuardedCall(this, [this] { CloseUp(true); });
    });
    FList = list;
    return widget;
}

void TInplaceEditList::InitWidget() {
    TInplaceEdit::InitWidget();
    // The button is an action of the line edit and is lost with it, so each new widget gets one
    // for the present style.
    UpdateButton();
}

void TInplaceEditList::DestroyWnd() {
    // The pointer is cleared before the inherited call destroys the edit widget and the list
    // inside it. DropDown and CloseUp test it for null.
    FList = nullptr;
    FListVisible = false;
    TInplaceEdit::DestroyWnd();
}

// An open list is closed while the old style still holds, and its row is not accepted. The button
// is then replaced to match the new style.
void TInplaceEditList::SetEditStyle(TEditStyle value) {
    if (value == FEditStyle) return;
    if (FListVisible) CloseUp(false);
    FEditStyle = value;
    UpdateButton();
}

// Rebuilds the button from nothing: every action on the line edit is removed, and one is added
// unless the style is esSimple. An action put on this line edit by other code would therefore be
// lost as well.
void TInplaceEditList::UpdateButton() {
    auto* edit = qobject_cast<QLineEdit*>(FWidget);
    if (!edit) return;
    // QWidget::actions returns a list by value, so taking actions off the widget does not disturb
    // the loop.
    for (QAction* action : edit->actions()) {
        edit->removeAction(action);
        delete action;
    }
    if (FEditStyle == esSimple) return;
    QAction* action = edit->addAction(ButtonIcon(FEditStyle), QLineEdit::TrailingPosition);
    // The edit widget is the context object, so the connection ends with it. The style is read
    // when the button is pressed, not when it was made.
    QObject::connect(action, &QAction::triggered, edit, [this, edit] {
        if (TWinControl::FindControl(edit) != this) return;
        GuardedCall(this, [this] {
            if (FEditStyle == esEllipsis)
                EditButtonClick();
            else if (FListVisible)
                CloseUp(false);
            else
                DropDown();
        });
    });
}

// Does nothing unless the style is esPickList and the widget exists. The items are copied in
// afresh at each opening, so changes made to the pick list while it was closed are seen.
void TInplaceEditList::DropDown() {
    if (FListVisible || FEditStyle != esPickList || !FList) return;
    FList->clear();
    for (int i = 0; i < FPickList->GetCount(); ++i) FList->addItem(ToQString(FPickList->Get(i)));
    const int index = FPickList->IndexOf(GetText());
    FList->setCurrentRow(index);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. With DropDownRows at 8, 20 items show 8 rows, 3 items show 3, and an empty list
    // still shows 1.
    const int rows = std::clamp(FPickList->GetCount(), 1, std::max(1, DropDownRows));
    // Qt gives -1 as the height hint when there is no such row, so an empty list falls back to 12
    // pixels. Eight rows of 16 pixels then make a list 8 * 16 + 4 = 132 high.
    const int rowHeight = std::max(FList->sizeHintForRow(0), 12);
    const QPoint below = FWidget->mapToGlobal(QPoint(0, FWidget->height()));
    FList->setGeometry(below.x(), below.y(), std::max(FWidget->width(), 60), rows * rowHeight + 4);
    FListVisible = true;
    FList->show();
}

// Gives -1 while the list is closed, even if the widget still remembers a row.
int TInplaceEditList::GetListIndex() const { return FList && FListVisible ? FList->currentRow() : -1; }

void TInplaceEditList::SetListIndex(int value) {
    if (FList && FListVisible) FList->setCurrentRow(value);
}

// The row is read first, then the flag is cleared, and only then is the list hidden. Hiding runs
// OnHidden and may move the focus into DoExit, which calls here again; with the flag already clear
// that call returns at once and the item is accepted once.
void TInplaceEditList::CloseUp(bool accept) {
    if (!FListVisible) return;
    const int index = FList ? FList->currentRow() : -1;
    FListVisible = false;
    if (FList) FList->hide();
    // A current row of -1, as when nothing is chosen, accepts nothing. The index is checked
    // against the string list too, since that may have been changed while the drop-down was open.
    if (accept && index >= 0 && index < FPickList->GetCount()) PickListAccepted(FPickList->Get(index));
}

void TInplaceEditList::PickListAccepted(const std::string& text) {
    // Choosing the text that is already there is no edit, so CanEditModify is not asked and the
    // modified mark is left alone.
    if (text == GetText() || !FGrid) return;
    // An item past the editor's limit is refused whole, as a paste of it
    // is: set as the text, it showed whole and its field stored it cut.
    if (!WithinMaxLength(text)) {
        GridBeep();
        return;
    }
    if (!FGrid->CanEditModify()) return;
    SetText(text);
    SetModified(true);
    SelectAll();
}

void TInplaceEditList::EditButtonClick() {
    if (FGrid) FGrid->EditButtonClick();
    if (OnEditButtonClick) OnEditButtonClick(this);
}

// The list gets the first say on keys. What it does not use goes on to TInplaceEdit::KeyDown,
// which may send it to the grid.
void TInplaceEditList::KeyDown(uint16_t& key, TShiftState shift) {
    if (FEditStyle == esEllipsis && key == VK_RETURN && shift == TShiftState{TShiftStateFlag::ssCtrl}) {
        key = 0;
        EditButtonClick();
        return;
    }
    if (FEditStyle == esPickList) {
        // Alt+Down and F4 both open the list. Pressed again while it is open, they close it and
        // accept the current row.
        if ((key == VK_DOWN && HasAlt(shift)) || (key == VK_F1 + 3 && shift.Empty())) {
            key = 0;
            if (FListVisible)
                CloseUp(true);
            else
                DropDown();
            return;
        }
        if (FListVisible) {
            switch (key) {
                case VK_UP:
                case VK_DOWN:
                    // While the list is open, Up and Down move inside it instead of changing the
                    // grid's row. The ends hold: with 5 items, Down on row 4 gives 5 and is
                    // brought back to 4. From no row at all (-1), both keys land on row 0, and an
                    // empty list keeps the bounds 0 to 0.
                    SetListIndex(std::clamp(GetListIndex() + (key == VK_UP ? -1 : 1), 0,
                                            std::max(0, FPickList->GetCount() - 1)));
                    key = 0;
                    return;
                case VK_RETURN:
                case VK_ESCAPE:
                    // Enter accepts and Escape does not. The key is cleared so that neither
                    // reaches the grid as well.
                    CloseUp(key == VK_RETURN);
                    key = 0;
                    return;
                default:
                    break;
            }
        }
    }
    TInplaceEdit::KeyDown(key, shift);
}

// While the list is open, the characters of Enter and Escape are stopped here. Passed on, Enter
// would reach the grid's HandleKeyPress, which takes it as a request to close the editor.
void TInplaceEditList::KeyPress(char16_t& key) {
    if (FListVisible && (key == u'\r' || key == 27)) {
        key = 0;
        return;
    }
    TInplaceEdit::KeyPress(key);
}

// Leaving the editor drops an open list without taking its row.
void TInplaceEditList::DoExit() {
    CloseUp(false);
    TInplaceEdit::DoExit();
}

// ---------------------------------------------------------------------------
// TCustomGrid: construction and shape

TCustomGrid::TCustomGrid(TComponent* owner) : TCustomControl(owner) {
    ControlStyle = {TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csOpaque,
                    TControlStyleFlag::csDoubleClicks, TControlStyleFlag::csClickEvents};
    // The fields are set directly, not through the setters, which would raise change notices and
    // update scroll bars while the object is still being built.
    FWidth = 320;
    FHeight = 120;
    FColor = clWindow;
    FParentColor = false;
    FTabStop = true;
    // The lists hold one entry per column or row at all times; the getters index them after
    // checking only against FColCount and FRowCount. ChangeSize is where the counts and the lists
    // change together.
    FColWidths.assign(FColCount, FDefaultColWidth);
    FRowHeights.assign(FRowCount, FDefaultRowHeight);
    FTabStops.assign(FColCount, true);
}

TCustomGrid::~TCustomGrid() { Destroying(); }

QWidget* TCustomGrid::CreateWidget() {
    auto* widget = new TBridged<QWidget>(this);
    // Its painting covers all of it (frame, erased client area, cells),
    // so what lies under it is not painted first.
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    widget->setFocusPolicy(Qt::StrongFocus);
    // The bars are plain children of the grid's own widget, not of a scroll area. They start
    // hidden; SetScrollInfo decides whether they are needed and LayoutScrollBars places them.
    for (int bar : {SB_HORZ, SB_VERT}) {
        auto* scrollBar = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, widget);
        scrollBar->setFocusPolicy(Qt::NoFocus);
        scrollBar->setVisible(false);
        // actionTriggered comes from the user's actions and not from setValue, so a position the
        // grid itself sets does not come back as a scroll request.
        QObject::connect(scrollBar, &QAbstractSlider::actionTriggered, scrollBar, [this, widget, bar](int action) {
            if (TWinControl::FindControl(widget) == this) GuardedCall(this, [&] { ScrollBarAction(bar, action); });
        });
        QObject::connect(scrollBar, &QAbstractSlider::sliderReleased, scrollBar, [this, widget, bar] {
            if (TWinControl::FindControl(widget) == this) GuardedCall(this, [&] { ScrollBarReleased(bar); });
        });
        FBars[bar] = scrollBar;
    }
    return widget;
}

// The scroll state is kept in FScroll, not in the Qt bars, so a widget that is made again gets its
// bars set from the values held there.
void TCustomGrid::InitWidget() {
    TCustomControl::InitWidget();
    // A grid that is no tab stop can still be given the focus with a click.
    FWidget->setFocusPolicy(FTabStop ? Qt::StrongFocus : Qt::ClickFocus);
    for (int bar : {SB_HORZ, SB_VERT}) SetScrollInfo(bar, FScroll[bar], false);
    LayoutScrollBars();
}

void TCustomGrid::DestroyWnd() {
    // The bars die with the widget, so their pointers are cleared first. The scrolling code checks
    // them for null and keeps working on FScroll alone.
    FBars[SB_HORZ] = FBars[SB_VERT] = nullptr;
    TCustomControl::DestroyWnd();
}

void TCustomGrid::Loaded() {
    TCustomControl::Loaded();
    UpdateScrollRange();
}

// With goRowSelect the grid asks for the arrows only: HandleKeyDown gives Tab no meaning there,
// and CanShowEditor allows no editor to type into.
LRESULT TCustomGrid::DialogCode() const {
    LRESULT code = DLGC_WANTARROWS;
    if (FOptions.Contains(goRowSelect)) return code;
    if (FOptions.Contains(goTabs)) code |= DLGC_WANTTAB;
    if (FOptions.Contains(goEditing)) code |= DLGC_WANTCHARS;
    return code;
}

// Entries that stay keep their own sizes; those added at the end get the default.
void TCustomGrid::ResizeExtents(std::vector<int>& extents, int count, int defaultExtent) {
    extents.resize(static_cast<size_t>(count), defaultExtent);
}

void TCustomGrid::ChangeSize(int newColCount, int newRowCount) {
    const int oldColCount = FColCount;
    const int oldRowCount = FRowCount;
    if (newColCount == oldColCount && newRowCount == oldRowCount) return;
    // The counts and the three lists are changed together, before anything that reads the geometry
    // or runs a descendant's code.
    FColCount = newColCount;
    FRowCount = newRowCount;
    ResizeExtents(FColWidths, newColCount, FDefaultColWidth);
    ResizeExtents(FRowHeights, newRowCount, FDefaultRowHeight);
    FTabStops.resize(static_cast<size_t>(newColCount), true);
    // Keep the current cell, the anchor and the view inside the grid.
    const int maxCol = std::max(FFixedCols, newColCount - 1);
    // The lower bound is the first cell that scrolls. Going from 10 rows to 4 with 1 fixed gives
    // max(1, 3) = 3, so a current row of 7 becomes 3.
    const int maxRow = std::max(FFixedRows, newRowCount - 1);
    FCurrent = {std::min(FCurrent.X, maxCol), std::min(FCurrent.Y, maxRow)};
    FAnchor = {std::min(FAnchor.X, maxCol), std::min(FAnchor.Y, maxRow)};
    if (FOptions.Contains(goRowSelect)) FAnchor.X = newColCount - 1;
    FTopLeft = {std::min(FTopLeft.X, maxCol), std::min(FTopLeft.Y, maxRow)};
    // Descendants drop or add their own data here, before the view is updated and the editor asks
    // for a cell's text again.
    SizeChanged(oldColCount, oldRowCount);
    InvalidateGrid();
    UpdateScrollRange();
    // The editor may still hold the text of a cell that is gone or has been replaced as the
    // current one. Its cell is forgotten, so that the text is not written anywhere, and the
    // contents are loaded anew.
    if (FEditorMode) InvalidateEditor();
}

void TCustomGrid::SetColCount(int value) {
    if (value < 1) value = 1;
    // Fixed columns must stay fewer than all columns, and SetFixedCols checks against the count
    // still in force, so it has to run first. With 5 columns, 2 of them fixed, a new count of 2
    // makes 1 fixed; a count of 1 makes none.
    if (value <= FFixedCols) SetFixedCols(value - 1);
    ChangeSize(value, FRowCount);
}

void TCustomGrid::SetRowCount(int value) {
    if (value < 1) value = 1;
    if (value <= FFixedRows) SetFixedRows(value - 1);
    ChangeSize(FColCount, value);
}

// Keeps 0 <= fixed < count, and pushes the current cell, the anchor and the first shown column out
// of the fixed part. The rest of the class relies on those three lying at or past FFixedCols.
void TCustomGrid::SetFixedCols(int value) {
    if (value < 0) throw EInvalidGridOperation(SGridIndexOutOfRange);
    if (value >= FColCount) throw EInvalidGridOperation(SFixedColTooBig);
    // The same count over cells that already lie past it changes nothing
    // (a layout sets it again and again).
    const bool rowSelect = FOptions.Contains(goRowSelect);
    if (value == FFixedCols && FCurrent.X >= value && FAnchor.X >= value && FTopLeft.X >= value &&
        (!rowSelect || (FCurrent.X == value && FAnchor.X == FColCount - 1)))
        return;
    FFixedCols = value;
    FCurrent.X = std::max(FCurrent.X, value);
    FAnchor.X = std::max(FAnchor.X, value);
    FTopLeft.X = std::max(FTopLeft.X, value);
    // With row selection the current cell is held in the first scrolling column and the anchor in
    // the last one. SetOptions, MoveCurrent, MoveAnchor and SetSelection keep to the same rule.
    if (rowSelect) {
        FCurrent.X = value;
        FAnchor.X = FColCount - 1;
    }
    InvalidateGrid();
    UpdateScrollRange();
}

// The same rules as for columns, without the row selection case, which concerns columns alone.
void TCustomGrid::SetFixedRows(int value) {
    if (value < 0) throw EInvalidGridOperation(SGridIndexOutOfRange);
    if (value >= FRowCount) throw EInvalidGridOperation(SFixedRowTooBig);
    if (value == FFixedRows && FCurrent.Y >= value && FAnchor.Y >= value && FTopLeft.Y >= value) return;
    FFixedRows = value;
    FCurrent.Y = std::max(FCurrent.Y, value);
    FAnchor.Y = std::max(FAnchor.Y, value);
    FTopLeft.Y = std::max(FTopLeft.Y, value);
    InvalidateGrid();
    UpdateScrollRange();
}

void TCustomGrid::SetDefaultColWidth(int value) {
    FDefaultColWidth = value;
    // Widths set one by one are overwritten as well: the new default applies to all present
    // columns, not only to those added later.
    std::fill(FColWidths.begin(), FColWidths.end(), value);
    HandleColumnWidthsChange();
    InvalidateGrid();
}

void TCustomGrid::SetDefaultRowHeight(int value) {
    FDefaultRowHeight = value;
    std::fill(FRowHeights.begin(), FRowHeights.end(), value);
    HandleRowHeightsChange();
    InvalidateGrid();
}

// An index outside the grid gives the default width instead of an error, while SetColWidths throws
// for it. A width of zero or less hides the column: the layout then gives it neither room nor a
// line.
int TCustomGrid::GetColWidths(int index) const {
    if (index < 0 || index >= FColCount) return FDefaultColWidth;
    return FColWidths[static_cast<size_t>(index)];
}

void TCustomGrid::SetColWidths(int index, int value) {
    if (index < 0 || index >= FColCount) throw EInvalidGridOperation(SGridIndexOutOfRange);
    if (FColWidths[static_cast<size_t>(index)] == value) return;
    FColWidths[static_cast<size_t>(index)] = value;
    HandleColumnWidthsChange();
}

// VisibleRowCountWith depends on the default returned for rows past the end, since it lays out
// rows the grid may not have yet.
int TCustomGrid::GetRowHeights(int index) const {
    if (index < 0 || index >= FRowCount) return FDefaultRowHeight;
    return FRowHeights[static_cast<size_t>(index)];
}

void TCustomGrid::SetRowHeights(int index, int value) {
    if (index < 0 || index >= FRowCount) throw EInvalidGridOperation(SGridIndexOutOfRange);
    if (FRowHeights[static_cast<size_t>(index)] == value) return;
    FRowHeights[static_cast<size_t>(index)] = value;
    HandleRowHeightsChange();
}

// A column outside the grid counts as no tab stop, while setting one throws.
bool TCustomGrid::GetTabStops(int index) const {
    if (index < 0 || index >= FColCount) return false;
    return FTabStops[static_cast<size_t>(index)];
}

void TCustomGrid::SetTabStops(int index, bool value) {
    if (index < 0 || index >= FColCount) throw EInvalidGridOperation(SGridIndexOutOfRange);
    FTabStops[static_cast<size_t>(index)] = value;
}

void TCustomGrid::SetGridLineWidth(int value) {
    if (value == FGridLineWidth) return;
    // A negative width is stored as 0, which stands for no lines.
    FGridLineWidth = std::max(0, value);
    // This handler updates the scroll ranges of both axes, so the one for row heights need not be
    // called too.
    HandleColumnWidthsChange();
    InvalidateGrid();
}

void TCustomGrid::SetOptions(TGridOptions value) {
    if (value == FOptions) return;
    // Row selection excludes the in-place editor, as CanShowEditor also refuses it, so a
    // permanently shown editor is taken out of the set before it is stored.
    if (value.Contains(goRowSelect)) value.Exclude(goAlwaysShowEditor);
    FOptions = value;
    // HideEditor also writes the text still in the editor to its cell before closing it.
    if (!value.Contains(goEditing)) HideEditor();
    if (value.Contains(goRowSelect)) {
        FCurrent.X = FFixedCols;
        FAnchor = {FColCount - 1, FCurrent.Y};
    } else if (!value.Contains(goRangeSelect)) {
        // Without range selection the selection is a single cell, so the anchor goes back to the
        // current cell and an earlier range disappears.
        FAnchor = FCurrent;
    }
    if (value.Contains(goAlwaysShowEditor)) ShowEditor();
    UpdateScrollRange();
    InvalidateGrid();
}

void TCustomGrid::SetFixedColor(TColor value) {
    if (value == FFixedColor) return;
    FFixedColor = value;
    InvalidateGrid();
}

void TCustomGrid::SetScrollBars(TScrollStyle value) {
    if (value == FScrollBars) return;
    FScrollBars = value;
    UpdateScrollRange();
}

void TCustomGrid::SetBorderStyle(TBorderStyle value) {
    if (value == FBorderStyle) return;
    FBorderStyle = value;
    LayoutScrollBars();
    // The border takes room from the client area, so the message is sent as for a real change of
    // size: WMSize then recomputes the scroll ranges and moves the editor.
    Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(FWidth), static_cast<WORD>(FHeight)));
    InvalidateGrid();
}

void TCustomGrid::SetCtl3D(bool value) {
    if (value == FCtl3D) return;
    FCtl3D = value;
    LayoutScrollBars();
    Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(FWidth), static_cast<WORD>(FHeight)));
    InvalidateGrid();
}

void TCustomGrid::SetDefaultDrawing(bool value) {
    if (value == FDefaultDrawing) return;
    FDefaultDrawing = value;
    InvalidateGrid();
}

// ---------------------------------------------------------------------------
// Geometry

int TCustomGrid::GetBorderWidth() const {
    // PaintWindow draws exactly this many pixels: two nested frames for the 3D look, one for the
    // flat look. GetClientRect and LayoutScrollBars count on the same number.
    if (FBorderStyle == TBorderStyle::bsNone) return 0;
    return FCtl3D ? 2 : 1;
}

TPoint TCustomGrid::ClientOffset() const {
    const int border = GetBorderWidth();
    return {border, border};
}

// What the frame and the shown bars leave over, with its own origin at 0, 0. A grid of 320 by 120
// with the 3D border and a vertical bar has 320 - 4 - 17 = 299 by 120 - 4 = 116 pixels. It uses
// FBarVisible and not the Qt bars, so it also works before a widget exists.
TRect TCustomGrid::GetClientRect() const {
    const int border = GetBorderWidth();
    const int width = FWidth - 2 * border - (FBarVisible[SB_VERT] ? kScrollBarExtent : 0);
    const int height = FHeight - 2 * border - (FBarVisible[SB_HORZ] ? kScrollBarExtent : 0);
    return Rect(0, 0, std::max(0, width), std::max(0, height));
}

// Lays out one axis: the fixed cells first, then the scrolling ones from FirstGridCell until the
// room runs out. With one fixed cell, all cells 64 wide, 1-pixel lines and 200 pixels of room, the
// fixed boundary is 65 and the cells after it end at 130 and 195. The next would end at 260, so
// GridBoundary becomes 200 and FullVisBoundary stays 195.
void TCustomGrid::CalcAxis(TGridAxisDrawInfo& axis, int gridExtent) const {
    const int line = axis.EffectiveLineWidth;
    auto span = [&](int i) {
        const int extent = axis.GetExtent(i);
        // A hidden cell takes no room, not even for its line.
        return extent > 0 ? extent + line : 0;
    };
    axis.GridExtent = gridExtent;
    axis.FixedBoundary = 0;
    for (int i = 0; i < axis.FixedCellCount; ++i) axis.FixedBoundary += span(i);
    axis.GridBoundary = axis.FixedBoundary;
    axis.FullVisBoundary = axis.FixedBoundary;
    // Starting from the first scrolling cell means that a cell larger than the whole area still
    // counts as the last visible one. Page sizes worked out from this value then do not fall below
    // one.
    axis.LastFullVisibleCell = axis.FirstGridCell;
    for (int i = axis.FirstGridCell; i < axis.GridCellCount; ++i) {
        axis.GridBoundary += span(i);
        // The line after a cell may fall outside: a cell that ends exactly at the edge still
        // counts as fully visible. The loop stops at the first one that does not fit, so its
        // length depends on what is shown and not on the size of the grid.
        if (axis.GridBoundary > gridExtent + line) {
            axis.GridBoundary = gridExtent;
            break;
        }
        axis.LastFullVisibleCell = i;
        axis.FullVisBoundary = axis.GridBoundary;
    }
}

void TCustomGrid::CalcFixedInfo(TGridDrawInfo& info) const {
    const TRect client = GetClientRect();
    // The room for lines is reserved if either the fixed cells or the others have them, so that
    // both parts keep the same pitch and stay aligned. PaintCells uses the same rule and must be
    // changed along with this one.
    info.Horz.EffectiveLineWidth =
        FOptions.Contains(goFixedVertLine) || FOptions.Contains(goVertLine) ? FGridLineWidth : 0;
    info.Vert.EffectiveLineWidth =
        FOptions.Contains(goFixedHorzLine) || FOptions.Contains(goHorzLine) ? FGridLineWidth : 0;
    info.Horz.FixedCellCount = FFixedCols;
    info.Vert.FixedCellCount = FFixedRows;
    info.Horz.GridCellCount = FColCount;
    info.Vert.GridCellCount = FRowCount;
    info.Horz.FirstGridCell = FTopLeft.X;
    info.Vert.FirstGridCell = FTopLeft.Y;
    // The functions read the grid's sizes at the time of the call, so an info kept across a change
    // of width mixes old boundaries with new extents. It should be computed again after such a
    // change.
    info.Horz.GetExtent = [this](int i) { return CellExtent(GetColWidths(i)); };
    info.Vert.GetExtent = [this](int i) { return CellExtent(GetRowHeights(i)); };
    info.Horz.GridExtent = client.Width();
    info.Vert.GridExtent = client.Height();
}

void TCustomGrid::CalcDrawInfo(TGridDrawInfo& info) const {
    CalcFixedInfo(info);
    CalcAxis(info.Horz, info.Horz.GridExtent);
    CalcAxis(info.Vert, info.Vert.GridExtent);
}

int TCustomGrid::AxisPosition(const TGridAxisDrawInfo& axis, int index, int& extent) const {
    // The left (top) pixel of a cell shown now, or -1.
    const int line = axis.EffectiveLineWidth;
    // The extent is filled in even when the cell is not shown and -1 is returned; for an index
    // outside the grid it is the default size.
    extent = axis.GetExtent(index);
    if (index < 0 || index >= axis.GridCellCount || extent <= 0) return -1;
    int pos = 0;
    int first = 0;
    if (index >= axis.FixedCellCount) {
        if (index < axis.FirstGridCell) return -1;
        // Scrolling cells are counted from the end of the fixed ones. With a fixed boundary of 65,
        // first cell 5 and cells of 64 plus a 1-pixel line, cell 7 starts at 65 + 65 + 65 = 195.
        pos = axis.FixedBoundary;
        first = axis.FirstGridCell;
    }
    // A scrolling cell past the client area is not shown: the sum stops there.
    for (int i = first; i < index && (index < axis.FixedCellCount || pos < axis.GridExtent); ++i) {
        const int e = axis.GetExtent(i);
        if (e > 0) pos += e + line;
    }
    // Fixed cells are exempt from this test, so they have a position even where the window is too
    // small to show them.
    if (index >= axis.FixedCellCount && pos >= axis.GridExtent) return -1;
    return pos;
}

// Returns false, with start at -1, when the cell is hidden or scrolled out of view. HandleMouseUp
// then leaves the size alone.
bool TCustomGrid::CellPosition(bool horizontal, int index, int& start, int& extent) const {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    start = AxisPosition(horizontal ? info.Horz : info.Vert, index, extent);
    return start >= 0;
}

TRect TCustomGrid::CellRect(int col, int row) const { return BoxRect(col, row, col, row); }

TRect TCustomGrid::BoxRect(int left, int top, int right, int bottom) const {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    auto span = [&](const TGridAxisDrawInfo& axis, int from, int to, int& start, int& end) {
        start = -1;
        end = -1;
        for (int i = std::min(from, to); i <= std::max(from, to); ++i) {
            int extent = 0;
            const int pos = AxisPosition(axis, i, extent);
            // Cells that are not shown are skipped, so the box runs from the first shown cell of
            // the range to the last. With 1 fixed column and the view starting at column 5,
            // columns 0 to 6 give a box from the fixed column to the end of column 6.
            if (pos < 0) continue;
            if (start < 0) start = pos;
            end = pos + extent;
        }
        return start >= 0;
    };
    int x1, x2, y1, y2;
    // If either axis shows nothing of the range, the result is the empty rectangle, which the
    // callers read as "not in view".
    if (!span(info.Horz, left, right, x1, x2) || !span(info.Vert, top, bottom, y1, y2)) return {};
    return Rect(x1, y1, x2, y2);
}

// Finds the column and the row separately, with -1 for an axis on which the point lies before or
// past the cells. A point right of the last column can thus still have a row; MouseCoord joins the
// two answers.
TGridCoord TCustomGrid::CalcCoordFromPoint(int x, int y, const TGridDrawInfo& info) const {
    auto find = [](const TGridAxisDrawInfo& axis, int pos) {
        if (pos < 0) return -1;
        const int line = axis.EffectiveLineWidth;
        int start = 0;
        int first = 0;
        int last = axis.FixedCellCount;
        if (pos >= axis.FixedBoundary) {
            start = axis.FixedBoundary;
            first = axis.FirstGridCell;
            last = axis.GridCellCount;
            if (pos >= axis.GridBoundary) return -1;
        }
        for (int i = first; i < last; ++i) {
            const int extent = axis.GetExtent(i);
            if (extent <= 0) continue;
            // The line after a cell belongs to that cell. With 64-pixel cells, 1-pixel lines and
            // one fixed column, x = 64 is still column 0 and x = 65 is the first scrolling column.
            if (pos < start + extent + line) return i;
            start += extent + line;
        }
        return -1;
    };
    return {find(info.Horz, x), find(info.Vert, y)};
}

TGridCoord TCustomGrid::MouseCoord(int x, int y) const {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    TGridCoord coord = CalcCoordFromPoint(x, y, info);
    // A point that misses on one axis is given as missing on both, so the caller gets either a
    // real cell or -1, -1.
    if (coord.X < 0) coord.Y = -1;
    else if (coord.Y < 0) coord.X = -1;
    return coord;
}

void TCustomGrid::MouseToCell(int x, int y, int& col, int& row) const {
    const TGridCoord coord = MouseCoord(x, y);
    col = coord.X;
    row = coord.Y;
}

// For each axis, finds the smallest first cell with which coord is still fully shown, by walking
// back from it until the room is used up. With 200 pixels, 65 of them fixed, the room is 135.
// Cells of 64 plus 1 use 65, then 130, and the third would need 195, so for cell 9 the answer is
// 8. Called with the grid's last cell, it gives the furthest the view may scroll.
TGridCoord TCustomGrid::CalcMaxTopLeft(const TGridCoord& coord, const TGridDrawInfo& info) const {
    auto calc = [](const TGridAxisDrawInfo& axis, int start) {
        const int line = axis.EffectiveLineWidth;
        const int room = axis.GridExtent - axis.FixedBoundary;
        int result = start;
        int used = 0;
        for (int i = start; i >= axis.FixedCellCount; --i) {
            const int extent = axis.GetExtent(i);
            const int span = extent > 0 ? extent + line : 0;
            // A cell larger than the room is still accepted when it is the one asked for; it then
            // becomes the first cell itself.
            if (used + span > room + line && i != start) break;
            used += span;
            result = i;
        }
        return std::max(result, axis.FixedCellCount);
    };
    return {calc(info.Horz, coord.X), calc(info.Vert, coord.Y)};
}

int TCustomGrid::GetVisibleColCount() const {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // At least 1, even where not a single column fits in full.
    return std::max(1, info.Horz.LastFullVisibleCell - FTopLeft.X + 1);
}

int TCustomGrid::GetVisibleRowCount() const {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    return std::max(1, info.Vert.LastFullVisibleCell - FTopLeft.Y + 1);
}

// Tells how many rows would be fully visible if the grid had rowCount rows, without changing the
// grid. Only the vertical axis is laid out, on a copy of the drawing info with the count replaced.
int TCustomGrid::VisibleRowCountWith(int rowCount) const {
    rowCount = std::max(rowCount, 1);
    TGridDrawInfo info;
    CalcFixedInfo(info);
    info.Vert.GridCellCount = rowCount;
    // A grid made that short would bring its top row inside it.
    const int top = std::min(FTopLeft.Y, std::max(FFixedRows, rowCount - 1));
    info.Vert.FirstGridCell = top;
    CalcAxis(info.Vert, info.Vert.GridExtent);
    return std::max(1, info.Vert.LastFullVisibleCell - top + 1);
}

// The right end of what is shown, including fixed columns and lines, and not the sum of all
// columns: once the columns overflow the client area, CalcAxis limits it to the client's width.
int TCustomGrid::GetGridWidth() const {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    return info.Horz.GridBoundary;
}

int TCustomGrid::GetGridHeight() const {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    return info.Vert.GridBoundary;
}

// ---------------------------------------------------------------------------
// Painting

TColor TCustomGrid::GridLineColor() const {
    // Silver lines would vanish on a silver background, so they are gray there.
    return ColorToRGB(FColor) == clSilver ? clGray : clSilver;
}

void TCustomGrid::PaintWindow(HDC dc) {
    // The border and the corner between the scroll bars lie outside the
    // client area, which starts at the painter's origin.
    const int border = GetBorderWidth();
    if (dc && border > 0) {
        TCanvas* canvas = GetCanvas();
        canvas->SetHandle(dc);
        // The painter's origin is the client's corner, so the frame starts at negative coordinates
        // and its far side lies one border width short of the full size.
        TRect frame = Rect(-border, -border, FWidth - border, FHeight - border);
        if (FCtl3D) {
            Frame3D(canvas, frame, clBtnShadow, clBtnHighlight, 1);
            Frame3D(canvas, frame, cl3DDkShadow, cl3DLight, 1);
        } else {
            canvas->GetBrush()->SetColor(clWindowFrame);
            canvas->FrameRect(frame);
        }
        if (FBarVisible[SB_HORZ] && FBarVisible[SB_VERT]) {
            const TRect client = GetClientRect();
            canvas->GetBrush()->SetColor(clBtnFace);
            canvas->FillRect(Rect(client.Right, client.Bottom, client.Right + kScrollBarExtent,
                                  client.Bottom + kScrollBarExtent));
        }
        // The canvas is released before the inherited painting of the client area starts.
        canvas->SetHandle(nullptr);
    }
    TCustomControl::PaintWindow(dc);
}

void TCustomGrid::PaintFixedCellEdge(const TRect& rect) {
    GetCanvas()->Bevels(&rect, 1, clBtnHighlight, clBtnShadow);
}

// Paints one of the four blocks of PaintControl. Col and row name the first cell; the start and
// stop values are pixels. The lines come first, then the backgrounds where they can be filled
// together, then the cells' own painting with the edges and the focus rectangle. includeState
// carries gdFixed for the fixed blocks and is the base of each cell's state.
void TCustomGrid::PaintCells(int col, int row, int startX, int startY, int stopX, int stopY,
                             TColor color, TGridDrawState includeState) {
    TCanvas* canvas = GetCanvas();
    const TGridRect selection = GetSelection();
    const bool active = IsActiveControl();
    const bool designing = IsDesigning();
    const int vLine = FOptions.Contains(goFixedVertLine) || FOptions.Contains(goVertLine) ? FGridLineWidth : 0;
    const int hLine = FOptions.Contains(goFixedHorzLine) || FOptions.Contains(goHorzLine) ? FGridLineWidth : 0;

    // The block's shown columns and rows: where each starts and its extent.
    struct TSpan {
        int Index, Start, Extent;
    };
    // The block's lists live on the stack while they fit (a few dozen
    // columns and rows), on the heap past that.
    alignas(std::max_align_t) std::byte room[8192];
    // The arena gives nothing back until it is destroyed at the end of the call. It is declared
    // before the lists that use it, so it outlives them.
    std::pmr::monotonic_buffer_resource arena(room, sizeof(room));
    std::pmr::vector<TSpan> cols(&arena), rows(&arena);
    // The loop tests where a cell starts, so the last one may reach past stopX and is listed at
    // its full width. Hidden columns are left out, and the indexes in the list need not follow
    // each other directly.
    for (int x = startX, c = col; x < stopX && c < FColCount; ++c) {
        const int width = CellExtent(GetColWidths(c));
        if (width <= 0) continue;
        cols.push_back({c, x, width});
        x += width + vLine;
    }
    for (int y = startY, r = row; y < stopY && r < FRowCount; ++r) {
        const int height = CellExtent(GetRowHeights(r));
        if (height <= 0) continue;
        rows.push_back({r, y, height});
        y += height + hLine;
    }

    // The lines first, as cells lie between them: the one after a cell runs
    // down past the line below it, the one below it across past the line
    // after it. Lines of one kind that continue each other down a column
    // or along a row are one rectangle; those of fixed cells are black and
    // the others of the grid's line colour, and where two lines cross,
    // both are of the same kind, so each colour is filled at once.
    // The others' lines, then the fixed cells'.
    std::pmr::vector<TRect> lines[2] = {std::pmr::vector<TRect>(&arena), std::pmr::vector<TRect>(&arena)};
    auto addLines = [&](const TSpan& along, const std::pmr::vector<TSpan>& across, bool vertical) {
        // The spans across follow each other with a line between them,
        // those of fixed cells first: a line along them is of one kind up
        // to the first cell that is not fixed and of the other from there.
        const int edge = along.Start + along.Extent;
        const bool alongFixed = along.Index < (vertical ? FFixedCols : FFixedRows);
        const int fixedAcross = vertical ? FFixedRows : FFixedCols;
        // The search relies on the indexes rising along the list, which puts fixed cells ahead of
        // the others. A line that itself belongs to a fixed column or row is fixed over its whole
        // length and is not split.
        const auto split = alongFixed ? across.end()
                                      : std::partition_point(across.begin(), across.end(), [&](const TSpan& s) {
                                            return s.Index < fixedAcross;
                                        });
        auto add = [&](auto from, auto to, bool fixed) {
            if (from == to) return;
            const TGridOption option = vertical ? (fixed ? goFixedVertLine : goVertLine)
                                                : (fixed ? goFixedHorzLine : goHorzLine);
            // The room for a line is there even when its own kind is switched off; it is then
            // simply not filled.
            if (!FOptions.Contains(option)) return;
            const TSpan& first = *from;
            const TSpan& last = *(to - 1);
            // The rectangle runs on over the crossing line after the last cell, so no corner pixel
            // is missed. A column that starts at 65 and is 64 wide gets its line from x = 129 to
            // 130.
            lines[fixed ? 1 : 0].push_back(
                vertical ? Rect(edge, first.Start, edge + vLine, last.Start + last.Extent + hLine)
                         : Rect(first.Start, edge, last.Start + last.Extent + vLine, edge + hLine));
        };
        add(across.begin(), split, true);
        add(split, across.end(), false);
    };
    if (vLine > 0)
        for (const TSpan& c : cols) addLines(c, rows, true);
    if (hLine > 0)
        for (const TSpan& r : rows) addLines(r, cols, false);
    for (int fixed = 0; fixed < 2; ++fixed) {
        if (lines[fixed].empty()) continue;
        canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas->GetBrush()->SetColor(fixed ? clBlack : GridLineColor());
        canvas->FillRects(lines[fixed].data(), static_cast<int>(lines[fixed].size()));
    }

    // Fixed cells' raised edges, drawn after each cell; while the cells'
    // own painting keeps inside them, all the block's at once at its end.
    const bool fixedLines = FOptions.Contains(goFixedVertLine) || FOptions.Contains(goFixedHorzLine);
    std::pmr::vector<TRect> edges(&arena);
    auto drawEdges = [&] {
        if (edges.empty()) return;
        canvas->Bevels(edges.data(), static_cast<int>(edges.size()), clBtnHighlight, clBtnShadow);
        edges.clear();
    };
    // Adds focus and selection to the block's base state. With row selection, each scrolling cell
    // of the current row counts as the current one. Fixed cells get neither mark, even if the
    // selection rectangle covers them.
    auto stateOf = [&](int c, int r) {
        TGridDrawState state = includeState;
        const bool fixed = state.Contains(gdFixed);
        const bool current =
            IsRowSelect() ? (r == FCurrent.Y && c >= FFixedCols) : (c == FCurrent.X && r == FCurrent.Y);
        if (!fixed && active && current) state.Include(gdFocused);
        if (!fixed && PointInGridRect(c, r, selection)) state.Include(gdSelected);
        return state;
    };
    // The cell beneath the visible editor is skipped altogether, since the editor covers it.
    auto underEditor = [&](const TGridDrawState& state) {
        return state.Contains(gdFocused) && FOptions.Contains(goEditing) && FEditorMode && !designing &&
               FInplaceEdit && FInplaceEdit->GetVisible();
    };
    // The focused cell is part of the selection but normally keeps the plain background, so that
    // it stands out in a range. goDrawFocusSelected and row selection highlight it as well.
    auto highlighted = [&](const TGridDrawState& state) {
        return state.Contains(gdSelected) &&
               (!state.Contains(gdFocused) || FOptions.Contains(goDrawFocusSelected) || IsRowSelect());
    };
    auto cellRect = [](const TSpan& colSpan, const TSpan& rowSpan) {
        return Rect(colSpan.Start, rowSpan.Start, colSpan.Start + colSpan.Extent, rowSpan.Start + rowSpan.Extent);
    };
    // At design time the backgrounds are painted even if default drawing is off.
    const bool filling = FDefaultDrawing || designing;
    auto needsFill = [&](int c, int r) { return !FDefaultDrawing || !PaintCellCovers(c, r); };

    // The cells their own painting does not fill are filled first, all at
    // once in each colour, where no cell's painting reaches past its cell:
    // then none painted before a fill could have been covered by it.
    bool filledFirst = false;
    if (filling) {
        std::pmr::vector<TRect> fills[2] = {std::pmr::vector<TRect>(&arena), std::pmr::vector<TRect>(&arena)};
        bool inside = true;
        for (const TSpan& rowSpan : rows) {
            for (const TSpan& colSpan : cols) {
                // One cell that may paint beyond its rectangle is enough to give up filling in
                // advance. The partly built lists are then unused, and each cell is filled just
                // before it is painted, further down.
                if (!PaintCellKeepsInside(colSpan.Index, rowSpan.Index)) {
                    inside = false;
                    break;
                }
                const TGridDrawState state = stateOf(colSpan.Index, rowSpan.Index);
                if (underEditor(state) || !needsFill(colSpan.Index, rowSpan.Index)) continue;
                fills[highlighted(state) ? 1 : 0].push_back(cellRect(colSpan, rowSpan));
            }
            if (!inside) break;
        }
        if (inside) {
            filledFirst = true;
            canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
            for (int highlight = 0; highlight < 2; ++highlight) {
                if (fills[highlight].empty()) continue;
                canvas->GetBrush()->SetColor(highlight ? clHighlight : color);
                canvas->FillRects(fills[highlight].data(), static_cast<int>(fills[highlight].size()));
            }
        }
    }

    // The block's boxes of text and fills are written together at its end
    // (or before anything else is drawn): what was read of the painter for
    // one row's text then holds for the next rows too.
    const TShapedBoxRun run(PaintCellDrawsOnCanvas() ? canvas->AttachedHandle() : nullptr);
    for (const TSpan& rowSpan : rows) {
        const int r = rowSpan.Index;
        for (const TSpan& colSpan : cols) {
            const int c = colSpan.Index;
            const TRect where = cellRect(colSpan, rowSpan);
            const TGridDrawState state = stateOf(c, r);
            const bool fixed = state.Contains(gdFixed);
            if (underEditor(state)) continue;
            if (filling) {
                // Font and brush are set again for each cell, because the previous cell's painting
                // may have changed them. This is needed even when the fill was done in advance, as
                // PaintCell draws with whatever the canvas holds.
                canvas->SetFont(GetFont());
                if (highlighted(state)) {
                    canvas->GetBrush()->SetColor(clHighlight);
                    canvas->GetFont()->SetColor(clHighlightText);
                } else {
                    canvas->GetBrush()->SetColor(color);
                }
                canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
                if (!filledFirst && needsFill(c, r)) canvas->FillRect(where);
            }
            // A cell that may paint outside its rectangle must come after the edges of the cells
            // before it, as it would if each edge were drawn at once. The waiting edges are
            // therefore drawn first.
            if (!edges.empty() && !PaintCellKeepsInside(c, r)) drawEdges();
            PaintCell(c, r, where, state);
            if (FDefaultDrawing && fixed && FCtl3D && fixedLines) {
                edges.push_back(where);
                // The pen as the edge leaves it, for what is drawn next.
                canvas->GetPen()->SetColor(clBtnHighlight);
                canvas->GetPen()->SetColor(clBtnShadow);
                canvas->SetPenPos({where.Left - 1, where.Bottom - 1});
                if (!PaintCellKeepsInside(c, r)) drawEdges();
            }
            // The focus rectangle is left out for row selection, at design time, and where an
            // editor permanently marks the current cell.
            if (FDefaultDrawing && !designing && state.Contains(gdFocused) && !IsRowSelect() &&
                !(FOptions.Contains(goEditing) && FOptions.Contains(goAlwaysShowEditor))) {
                drawEdges();
                canvas->DrawFocusRect(where);
            }
        }
    }
    drawEdges();
}

void TCustomGrid::PaintControl() {
    TCanvas* canvas = GetCanvas();
    // Where the painter draws in its image is worked out once for all the
    // cells, lines and fills.
    const TDirectTargetHold hold(canvas->AttachedHandle());
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // These values are taken once and used for all four blocks, so the blocks meet without a gap
    // or an overlap.
    const int fixedW = info.Horz.FixedBoundary;
    const int fixedH = info.Vert.FixedBoundary;
    const int gridW = info.Horz.GridBoundary;
    const int gridH = info.Vert.GridBoundary;
    const int clientW = info.Horz.GridExtent;
    const int clientH = info.Vert.GridExtent;

    // The corner of fixed cells, the headings above the columns, the headings beside the rows, and
    // last the scrolling cells. Only the first three carry gdFixed and the fixed colour.
    PaintCells(0, 0, 0, 0, fixedW, fixedH, FFixedColor, {gdFixed});
    // When the fixed columns alone are wider than the client area, CalcAxis cuts GridBoundary down
    // to less than FixedBoundary. The max keeps the block's end from falling before its start.
    PaintCells(FTopLeft.X, 0, fixedW, 0, std::max(gridW, fixedW), fixedH, FFixedColor, {gdFixed});
    PaintCells(0, FTopLeft.Y, 0, fixedH, fixedW, std::max(gridH, fixedH), FFixedColor, {gdFixed});
    PaintCells(FTopLeft.X, FTopLeft.Y, fixedW, fixedH, gridW, gridH, FColor, {});

    // What lies beyond the last column and the last row.
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas->GetBrush()->SetColor(FColor);
    const int right = std::max(gridW, fixedW);
    const int bottom = std::max(gridH, fixedH);
    // Beside the rows, and below them across the whole width: each row of
    // pixels below is then one fill.
    if (right < clientW) canvas->FillRect(Rect(right, 0, clientW, std::min(bottom, clientH)));
    if (bottom < clientH) canvas->FillRect(Rect(0, bottom, std::max(right, clientW), clientH));

    // The line a size or a move of the mouse would leave.
    if (FGridState == gsColSizing || FGridState == gsRowSizing) {
        canvas->GetBrush()->SetColor(clBlack);
        if (FGridState == gsColSizing)
            canvas->FillRect(Rect(FSizingPos, 0, FSizingPos + 1, clientH));
        else
            canvas->FillRect(Rect(0, FSizingPos, clientW, FSizingPos + 1));
    } else if ((FGridState == gsColMoving || FGridState == gsRowMoving) && FMovePos != FMoveIndex) {
        const bool cols = FGridState == gsColMoving;
        const TRect r = cols ? CellRect(FMovePos, 0) : CellRect(0, FMovePos);
        if (!IsRectEmpty(r)) {
            canvas->GetBrush()->SetColor(clHighlight);
            // The moved column ends up on the far side of its target when it goes right and on the
            // near side when it goes left, and the mark is drawn accordingly. Moving 2 onto 5
            // marks the right edge of 5; moving 5 onto 2 marks the left edge of 2.
            const bool after = FMovePos > FMoveIndex;
            if (cols) {
                const int x = after ? r.Right : r.Left - 1;
                canvas->FillRect(Rect(x - 1, 0, x + 2, bottom));
            } else {
                const int y = after ? r.Bottom : r.Top - 1;
                canvas->FillRect(Rect(0, y - 1, right, y + 2));
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Invalidation

void TCustomGrid::InvalidateGridRect(const TGridRect& r) {
    // Without a window there is nothing to repaint, and the geometry need not be worked out.
    if (!HandleAllocated()) return;
    const TRect box = BoxRect(r.Left, r.Top, r.Right, r.Bottom);
    if (IsRectEmpty(box)) return;
    // BoxRect ends at the last cell's own edge. The line after it is added, because its kind may
    // also have to be drawn again.
    TRect withLines = box;
    withLines.Right += FGridLineWidth;
    withLines.Bottom += FGridLineWidth;
    TWinControl::InvalidateRect(withLines);
}

void TCustomGrid::InvalidateCell(int col, int row) { InvalidateGridRect({col, row, col, row}); }

// The heading cells and the scrolling cells are invalidated apart, because rows scrolled out of
// view lie between them. Without fixed rows the first range is 0 to -1; BoxRect puts it in order
// and skips -1, so at worst row 0 is painted once more.
void TCustomGrid::InvalidateCol(int col) {
    if (!HandleAllocated()) return;
    InvalidateGridRect({col, 0, col, FFixedRows - 1});
    InvalidateGridRect({col, FTopLeft.Y, col, FRowCount - 1});
}

void TCustomGrid::InvalidateRow(int row) {
    if (!HandleAllocated()) return;
    InvalidateGridRect({0, row, FFixedCols - 1, row});
    InvalidateGridRect({FTopLeft.X, row, FColCount - 1, row});
}

// ---------------------------------------------------------------------------
// Current cell, selection and view

TGridRect TCustomGrid::GetSelection() const {
    // The current cell and the anchor may lie either way round, so they are put in order here.
    // With row selection the whole width of the scrolling columns is returned, whatever the two
    // columns hold.
    TGridRect r = GridRect(FCurrent, FAnchor);
    if (IsRowSelect()) {
        r.Left = FFixedCols;
        r.Right = FColCount - 1;
    }
    return r;
}

// The left top corner becomes the anchor and the right bottom one the current cell. Unlike
// MoveCurrent, this neither asks SelectCell nor scrolls the cell into view, and it raises no
// Click.
void TCustomGrid::SetSelection(const TGridRect& value) {
    const TGridRect old = GetSelection();
    FAnchor = {value.Left, value.Top};
    FCurrent = {value.Right, value.Bottom};
    if (IsRowSelect()) {
        FCurrent.X = FFixedCols;
        FAnchor.X = FColCount - 1;
    }
    SelectionMoved(old);
}

void TCustomGrid::SelectionMoved(const TGridRect& oldSel) {
    if (!HandleAllocated()) return;
    // Both the old and the new range are repainted: cells that left the selection need their plain
    // background back.
    InvalidateGridRect(oldSel);
    InvalidateGridRect(GetSelection());
}

void TCustomGrid::SetCol(int value) {
    // Setting the present column again does nothing, so there is no Click for it.
    if (value != FCurrent.X) FocusCell(value, FCurrent.Y, true);
}

void TCustomGrid::SetRow(int value) {
    if (value != FCurrent.Y) FocusCell(FCurrent.X, value, true);
}

void TCustomGrid::SetLeftCol(int value) {
    if (value != FTopLeft.X) MoveTopLeft(value, FTopLeft.Y);
}

void TCustomGrid::SetTopRow(int value) {
    if (value != FTopLeft.Y) MoveTopLeft(FTopLeft.X, value);
}

// The usual way to change the cell from code, keys and the wheel. The editor is moved before
// Click, so a handler finds both the cell and the editor in their new place. Click also follows
// when SelectCell refuses the move, as MoveCurrent does not report that back.
void TCustomGrid::FocusCell(int col, int row, bool moveAnchor) {
    MoveCurrent(col, row, moveAnchor, true);
    UpdateEdit();
    Click();
}

void TCustomGrid::MoveColRow(int col, int row, bool moveAnchor, bool show) {
    MoveCurrent(col, row, moveAnchor, show);
}

// Changes the current cell without raising Click. SelectCell is asked before anything is touched,
// so a refusal leaves the cell, the selection and the editor as they were. An index outside the
// grid throws.
void TCustomGrid::MoveCurrent(int col, int row, bool moveAnchor, bool show) {
    if (col < 0 || row < 0 || col >= FColCount || row >= FRowCount)
        throw EInvalidGridOperation(SGridIndexOutOfRange);
    if (!SelectCell(col, row)) return;
    const TGridRect oldSel = GetSelection();
    const TGridCoord oldCurrent = FCurrent;
    FCurrent = {col, row};
    // FCurrent already names the new cell here. That does no harm to the text being edited,
    // because HideEditor writes it to FInplaceCol and FInplaceRow, the cell it was loaded from.
    if (!FOptions.Contains(goAlwaysShowEditor)) HideEditor();
    // Without range selection the anchor follows the current cell even if the caller asked for it
    // to stay.
    if (moveAnchor || !FOptions.Contains(goRangeSelect)) {
        FAnchor = FCurrent;
        if (IsRowSelect()) FAnchor.X = FColCount - 1;
    }
    // The column asked for is only used up to here; with row selection the current cell goes back
    // to the first scrolling column.
    if (IsRowSelect()) FCurrent.X = FFixedCols;
    if (show) ClampInView(FCurrent);
    SelectionMoved(oldSel);
    InvalidateCell(oldCurrent.X, oldCurrent.Y);
    InvalidateCell(FCurrent.X, FCurrent.Y);
}

// Extends the selection with the mouse. The current cell stays where it is and the anchor goes to
// the pointer, so SelectCell is not asked. Without range selection this is an ordinary move, which
// does ask it.
void TCustomGrid::MoveAnchor(const TGridCoord& coord) {
    if (!FOptions.Contains(goRangeSelect)) {
        MoveCurrent(coord.X, coord.Y, true, true);
        return;
    }
    const TGridRect oldSel = GetSelection();
    FAnchor = coord;
    if (IsRowSelect()) FAnchor.X = FColCount - 1;
    ClampInView(coord);
    SelectionMoved(oldSel);
}

// Scrolls just as far as needed to show the cell. One before the view becomes the first cell; one
// past the last fully visible cell becomes the last, through CalcMaxTopLeft. With equal rows and 3
// to 6 in view, row 7 makes 4 the top row. Fixed cells need no scrolling, and row selection does
// not scroll sideways.
void TCustomGrid::ClampInView(const TGridCoord& coord) {
    if (coord.X < 0 || coord.Y < 0) return;
    TGridDrawInfo info;
    CalcDrawInfo(info);
    const TGridCoord maxTopLeft = CalcMaxTopLeft(coord, info);
    int left = FTopLeft.X;
    int top = FTopLeft.Y;
    if (coord.X >= FFixedCols && !IsRowSelect()) {
        if (coord.X < left)
            left = coord.X;
        else if (coord.X > info.Horz.LastFullVisibleCell)
            left = maxTopLeft.X;
    }
    if (coord.Y >= FFixedRows) {
        if (coord.Y < top)
            top = coord.Y;
        else if (coord.Y > info.Vert.LastFullVisibleCell)
            top = maxTopLeft.Y;
    }
    MoveTopLeft(left, top);
}

// Scroll bars, keys and ClampInView all set the view through here. The values are brought between
// the first scrolling cell and the furthest useful position, so callers may pass numbers outside
// the grid.
void TCustomGrid::MoveTopLeft(int left, int top) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    const TGridCoord maxTopLeft = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, info);
    left = std::clamp(left, FFixedCols, std::max(FFixedCols, maxTopLeft.X));
    top = std::clamp(top, FFixedRows, std::max(FFixedRows, maxTopLeft.Y));
    // This test ends the recursion: moving the view updates the bars, which may change the client
    // size and lead back here through UpdateScrollRange.
    if (left == FTopLeft.X && top == FTopLeft.Y) return;
    const TGridCoord old = FTopLeft;
    FTopLeft = {left, top};
    TopLeftMoved(old);
}

void TCustomGrid::TopLeftMoved(const TGridCoord& oldTopLeft) {
    UpdateScrollPos();
    InvalidateGrid();
    HandleTopLeftChange();
}

// The editor follows its cell when the view scrolls, and hides when the cell leaves it, since
// CellRect is then empty.
void TCustomGrid::HandleTopLeftChange() {
    if (FEditorMode && FInplaceEdit) FInplaceEdit->Move(CellRect(FCurrent.X, FCurrent.Y));
}

// The scroll ranges come first, as they may move the view; the editor is then placed by the final
// geometry.
void TCustomGrid::HandleColumnWidthsChange() {
    UpdateScrollRange();
    UpdateEdit();
    InvalidateGrid();
}

void TCustomGrid::HandleRowHeightsChange() {
    UpdateScrollRange();
    UpdateEdit();
    InvalidateGrid();
}

// Renumbers one index after an item is taken from fromIndex and put in at toIndex. For a move from
// 2 to 5, index 2 becomes 5, while 3, 4 and 5 become 2, 3 and 4. For a move from 5 to 2, index 5
// becomes 2 and 2 to 4 go up by one. Others stay, including the -1 of an editor without a cell.
void TCustomGrid::MoveAdjust(int& cellPos, int fromIndex, int toIndex) {
    if (cellPos == fromIndex)
        cellPos = toIndex;
    else if (cellPos > fromIndex && cellPos <= toIndex)
        --cellPos;
    else if (cellPos < fromIndex && cellPos >= toIndex)
        ++cellPos;
}

void TCustomGrid::MoveColumn(int fromIndex, int toIndex) {
    if (fromIndex == toIndex) return;
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= FColCount || toIndex >= FColCount)
        throw EInvalidGridOperation(SGridIndexOutOfRange);
    auto move = [&](auto& list) {
        auto value = list[static_cast<size_t>(fromIndex)];
        list.erase(list.begin() + fromIndex);
        list.insert(list.begin() + toIndex, value);
    };
    move(FColWidths);
    move(FTabStops);
    // The indexes move with the columns, so the current cell and the editor stay with the same
    // data. The editor's column matters most: text written back later must land in the column it
    // came from.
    MoveAdjust(FCurrent.X, fromIndex, toIndex);
    MoveAdjust(FAnchor.X, fromIndex, toIndex);
    MoveAdjust(FInplaceCol, fromIndex, toIndex);
    // Descendants rearrange their data here. It comes before UpdateEdit, which may read or write a
    // cell by its new index.
    HandleColumnMoved(fromIndex, toIndex);
    InvalidateGrid();
    UpdateEdit();
}

void TCustomGrid::MoveRow(int fromIndex, int toIndex) {
    if (fromIndex == toIndex) return;
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= FRowCount || toIndex >= FRowCount)
        throw EInvalidGridOperation(SGridIndexOutOfRange);
    const int height = FRowHeights[static_cast<size_t>(fromIndex)];
    FRowHeights.erase(FRowHeights.begin() + fromIndex);
    FRowHeights.insert(FRowHeights.begin() + toIndex, height);
    // Renumbered for the same reason as in MoveColumn, here along the rows.
    MoveAdjust(FCurrent.Y, fromIndex, toIndex);
    MoveAdjust(FAnchor.Y, fromIndex, toIndex);
    MoveAdjust(FInplaceRow, fromIndex, toIndex);
    HandleRowMoved(fromIndex, toIndex);
    InvalidateGrid();
    UpdateEdit();
}

// The indexes are passed by reference, so a descendant may change which column is dragged as well
// as refuse the drag. By default it is allowed.
bool TCustomGrid::BeginColumnDrag(int& origin, int& destination, const TPoint&) { return true; }

// Columns may only be dropped among the scrolling ones, so a drag cannot change what is fixed.
bool TCustomGrid::CheckColumnDrag(int& origin, int& destination, const TPoint&) {
    return destination >= FFixedCols;
}

bool TCustomGrid::EndColumnDrag(int& origin, int& destination, const TPoint&) { return true; }

// ---------------------------------------------------------------------------
// The editor

bool TCustomGrid::IsActiveControl() const {
    // The grid also counts as active while its editor has the focus; otherwise opening the editor
    // would take the focus marks off the grid and make CanShowEditor refuse it. Inside a form the
    // form's active control decides. Without one, the parents of Qt's focus widget are searched
    // for the grid.
    auto* self = const_cast<TCustomGrid*>(this);
    if (TCustomForm* form = GetParentForm(self)) {
        TWinControl* active = form->GetActiveControl();
        return active && (active == self || (FInplaceEdit && active == FInplaceEdit));
    }
    if (!FWidget) return false;
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w == FWidget) return true;
    return false;
}

// An editor needs goEditing, editor mode and a window, and neither row selection nor design time.
// A grid without goAlwaysShowEditor must also be the active control.
bool TCustomGrid::CanShowEditor() {
    return FOptions.Contains(goEditing) && !IsRowSelect() && FEditorMode && !IsDesigning() &&
           HandleAllocated() && (FOptions.Contains(goAlwaysShowEditor) || IsActiveControl());
}

// Descendants override this to supply another kind of editor. UpdateEdit calls it once, the first
// time an editor is to be shown, and uses the same editor from then on.
TInplaceEdit* TCustomGrid::CreateInplaceEditor() { return new TInplaceEdit(this); }

void TCustomGrid::SetEditorMode(bool value) {
    if (!value) {
        HideEditor();
        return;
    }
    // Loading the contents leaves the whole text selected, so that typing replaces it. A switch
    // made by this property or by F2 is meant for changing the text, so the selection is undone
    // below.
    ShowEditor();
    if (FInplaceEdit && FInplaceEdit->GetVisible()) {
        // The caret goes after the text, nothing selected.
        const int length = static_cast<int>(ToQString(FInplaceEdit->GetText()).size());
        FInplaceEdit->SetSelStart(length);
    }
}

void TCustomGrid::ShowEditor() {
    // Set before UpdateEdit, because CanShowEditor tests it. It stays set if the editor cannot be
    // shown yet, so a later UpdateEdit can still bring it up.
    FEditorMode = true;
    UpdateEdit();
}

// Writes the text back, then forgets the editor's cell and hides it. The indexes go to -1 on both
// paths, so that the same text is not written again. If storing it throws, the editor is closed
// all the same and the exception goes on to the caller.
void TCustomGrid::HideEditor() {
    FEditorMode = false;
    if (!FInplaceEdit) return;
    try {
        UpdateText();
    } catch (...) {
        FInplaceCol = FInplaceRow = -1;
        FInplaceEdit->HideEditor();
        throw;
    }
    FInplaceCol = FInplaceRow = -1;
    FInplaceEdit->HideEditor();
}

// Uses the cell the editor was loaded from and not the current one, which may already have
// changed. With the indexes at -1 nothing is written.
void TCustomGrid::UpdateText() {
    if (FInplaceEdit && FInplaceCol >= 0 && FInplaceRow >= 0)
        SetEditText(FInplaceCol, FInplaceRow, FInplaceEdit->GetText());
}

// Brings the editor in line with the current cell: makes it on first use, reloads it when the cell
// has changed, and places it. When no editor may be shown it returns at once and does not hide one
// that is visible; that is for HideEditor.
void TCustomGrid::UpdateEdit() {
    if (!CanShowEditor()) return;
    auto loadContents = [this] {
        FInplaceCol = FCurrent.X;
        FInplaceRow = FCurrent.Y;
        FInplaceEdit->UpdateContents();
    };
    if (!FInplaceEdit) {
        FInplaceEdit = CreateInplaceEditor();
        FInplaceEdit->SetGrid(this);
        FInplaceEdit->SetParent(this);
        loadContents();
    } else if (FCurrent.X != FInplaceCol || FCurrent.Y != FInplaceRow) {
        // The old cell gets its text before the new cell's replaces it in the editor.
        UpdateText();
        FInplaceCol = FInplaceRow = -1;
        loadContents();
    }
    // Asked a second time, because storing and fetching the text can run event handlers, which may
    // have changed the options or left editor mode.
    if (CanShowEditor()) FInplaceEdit->Move(CellRect(FCurrent.X, FCurrent.Y));
}

// Forgetting the cell has two effects in UpdateEdit: the editor's present text is not written
// back, and the indexes differ from the current cell, so the contents are fetched again.
void TCustomGrid::InvalidateEditor() {
    FInplaceCol = -1;
    FInplaceRow = -1;
    UpdateEdit();
}

void TCustomGrid::UpdateEditor() { InvalidateEditor(); }

// Opens the editor with the character that was typed in the grid. A freshly loaded text is
// selected as a whole, so the character replaces it, as when typing over a selection.
void TCustomGrid::ShowEditorChar(char16_t ch) {
    ShowEditor();
    if (FInplaceEdit && FInplaceEdit->GetVisible()) FInplaceEdit->Perform(WM_CHAR, ch, 0);
}

// ---------------------------------------------------------------------------
// Scroll bars

bool TCustomGrid::GetScrollInfo(int bar, TScrollInfo& info) const {
    if (bar != SB_HORZ && bar != SB_VERT) return false;
    const TScrollInfo& s = FScroll[bar];
    // Only the fields named in the mask are filled; the caller's other values are left as they
    // are.
    if (info.fMask & SIF_RANGE) {
        info.nMin = s.nMin;
        info.nMax = s.nMax;
    }
    if (info.fMask & SIF_PAGE) info.nPage = s.nPage;
    if (info.fMask & SIF_POS) info.nPos = s.nPos;
    // During a drag the slider runs ahead of the stored position. Without a bar widget the stored
    // position stands in for it.
    if (info.fMask & SIF_TRACKPOS) info.nTrackPos = FBars[bar] ? FBars[bar]->sliderPosition() : s.nPos;
    return true;
}

// Takes over the fields named in the mask, brings the position within limits, passes the result to
// the Qt bar and decides whether the bar is shown.
void TCustomGrid::SetScrollInfo(int bar, const TScrollInfo& info, bool redraw) {
    if (bar != SB_HORZ && bar != SB_VERT) return;
    TScrollInfo& s = FScroll[bar];
    if (info.fMask & SIF_RANGE) {
        s.nMin = info.nMin;
        s.nMax = std::max(info.nMin, info.nMax);
    }
    if (info.fMask & SIF_PAGE) s.nPage = info.nPage;
    const int page = static_cast<int>(s.nPage);
    // The last position at which a full page still fits. With a range of 0 to 11 and a page of 4
    // it is 11 - 4 + 1 = 8. The Qt bar gets this as its maximum, since its range leaves the page
    // out.
    const int maxPos = std::max(s.nMin, s.nMax - std::max(page, 1) + 1);
    if (info.fMask & SIF_POS) s.nPos = info.nPos;
    s.nPos = std::clamp(s.nPos, s.nMin, page > 0 ? maxPos : s.nMax);
    const bool allowed = bar == SB_HORZ ? (FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth)
                                        : (FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth);
    // A bar is only shown if the style allows it and there is more than one page.
    // UpdateHorzScrollRange and UpdateVertScrollRange give a range of 0 to 0 when nothing can
    // scroll, which hides it.
    const bool visible = allowed && s.nMax > s.nMin && page <= s.nMax - s.nMin;
    // A thumb being dragged is left alone, so the grid does not pull it from under the pointer; it
    // is set right when the drag ends.
    if (QScrollBar* scrollBar = FBars[bar]; scrollBar && !scrollBar->isSliderDown()) {
        const QSignalBlocker blocker(scrollBar);
        scrollBar->setRange(s.nMin, page > 0 ? maxPos : s.nMax);
        scrollBar->setPageStep(std::max(1, page));
        scrollBar->setValue(s.nPos);
        if (redraw) scrollBar->update();
    }
    // This comes last because it can lead back here through WM_SIZE. By then this bar's values are
    // complete.
    SetBarVisible(bar, visible);
}

void TCustomGrid::SetBarVisible(int bar, bool visible) {
    if (FBarVisible[bar] == visible) return;
    FBarVisible[bar] = visible;
    LayoutScrollBars();
    InvalidateControl();
    // The client area changed size, as a window's does when a bar comes or goes.
    if (FScrollResizeDepth < 2) {
        // The size message runs UpdateScrollRange, which can show or hide a bar again. Two bars
        // that each take room from the other could go on without end, so the nesting is limited to
        // two levels. The count goes back down on an exception as well.
        ++FScrollResizeDepth;
        try {
            const TRect client = GetClientRect();
            Perform(WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(client.Width()), static_cast<WORD>(client.Height())));
        } catch (...) {
            --FScrollResizeDepth;
            throw;
        }
        --FScrollResizeDepth;
    }
}

// Places the bars along the right and bottom edges of the client area, inside the border. Hidden
// bars are placed too, so they are right when they appear.
void TCustomGrid::LayoutScrollBars() {
    if (!FWidget) return;
    const int border = GetBorderWidth();
    const TRect client = GetClientRect();
    if (QScrollBar* h = FBars[SB_HORZ]) {
        h->setGeometry(border, border + client.Height(), client.Width(), kScrollBarExtent);
        h->setVisible(FBarVisible[SB_HORZ]);
    }
    if (QScrollBar* v = FBars[SB_VERT]) {
        v->setGeometry(border + client.Width(), border, kScrollBarExtent, client.Height());
        v->setVisible(FBarVisible[SB_VERT]);
    }
}

void TCustomGrid::UpdateHorzScrollRange() {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    const TGridCoord maxTopLeft = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, info);
    // Positions are counted from the first scrolling cell, so 0 means nothing is scrolled. With 10
    // columns, 1 fixed, a furthest first column of 6 and 4 columns in view, there are 5 steps and
    // a page of 4. The maximum is then 5 + 4 - 1 = 8, and the thumb's last position is 5.
    const int steps = std::max(0, maxTopLeft.X - FFixedCols);
    const int page = std::max(1, info.Horz.LastFullVisibleCell - FTopLeft.X + 1);
    TScrollInfo s;
    s.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    s.nMin = 0;
    s.nMax = steps > 0 ? steps + page - 1 : 0;
    s.nPage = static_cast<UINT>(page);
    s.nPos = FTopLeft.X - FFixedCols;
    SetScrollInfo(SB_HORZ, s, true);
}

void TCustomGrid::UpdateVertScrollRange() {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    const TGridCoord maxTopLeft = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, info);
    // The same sums as for the columns: the range is the number of steps plus a page less one, so
    // the thumb's length shows how much is in view.
    const int steps = std::max(0, maxTopLeft.Y - FFixedRows);
    const int page = std::max(1, info.Vert.LastFullVisibleCell - FTopLeft.Y + 1);
    TScrollInfo s;
    s.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    s.nMin = 0;
    s.nMax = steps > 0 ? steps + page - 1 : 0;
    s.nPage = static_cast<UINT>(page);
    s.nPos = FTopLeft.Y - FFixedRows;
    SetScrollInfo(SB_VERT, s, true);
}

void TCustomGrid::UpdateScrollRange() {
    // A bar that comes or goes changes the room of the other: go round until
    // nothing moves.
    for (int pass = 0; pass < 3; ++pass) {
        // Comparing both bars before and after tells whether the room changed during the pass. The
        // limit of three passes guarantees an end if the bars keep affecting each other.
        const bool h = FBarVisible[SB_HORZ];
        const bool v = FBarVisible[SB_VERT];
        UpdateHorzScrollRange();
        UpdateVertScrollRange();
        if (h == FBarVisible[SB_HORZ] && v == FBarVisible[SB_VERT]) break;
    }
    // The top-left cell may lie beyond the new limits.
    MoveTopLeft(FTopLeft.X, FTopLeft.Y);
}

// Only the position is passed on, so the range and the page stay as they were last computed.
void TCustomGrid::UpdateScrollPos() {
    TScrollInfo s;
    s.fMask = SIF_POS;
    s.nPos = FTopLeft.X - FFixedCols;
    SetScrollInfo(SB_HORZ, s, true);
    s.nPos = FTopLeft.Y - FFixedRows;
    SetScrollInfo(SB_VERT, s, true);
}

// Turns an action of the Qt bar into the matching scroll message, so that user actions and
// messages sent by code take the same path through ModifyScrollBar.
void TCustomGrid::ScrollBarAction(int bar, int action) {
    QScrollBar* scrollBar = FBars[bar];
    WORD code;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
        default: return;
    }
    // Qt emits actionTriggered after it has moved the slider position but before the value
    // follows, so the slider position is the one to read.
    const int pos = scrollBar ? scrollBar->sliderPosition() : 0;
    Perform(bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL,
            MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
    // The pointer is read again, since handling the message may have destroyed or remade the
    // widget. While the thumb is dragged the bar is not corrected, as that would tear it away from
    // the pointer.
    if (code != SB_THUMBTRACK && (scrollBar = FBars[bar])) {
        // The bar shows what the grid made of the action.
        const QSignalBlocker blocker(scrollBar);
        scrollBar->setValue(FScroll[bar].nPos);
    }
}

// Sends the final place of the thumb and then the end of scrolling. In a grid without
// goThumbTracking, this first message is the one that moves the view, as those sent during the
// drag are ignored.
void TCustomGrid::ScrollBarReleased(int bar) {
    QScrollBar* scrollBar = FBars[bar];
    if (!scrollBar) return;
    const UINT msg = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    Perform(msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(scrollBar->sliderPosition())), 0);
    Perform(msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    if ((scrollBar = FBars[bar])) {
        const QSignalBlocker blocker(scrollBar);
        scrollBar->setValue(FScroll[bar].nPos);
    }
}

void TCustomGrid::ModifyScrollBar(int bar, int scrollCode, int pos) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    const TGridCoord maxTopLeft = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, info);
    const bool horz = bar == SB_HORZ;
    const int fixed = horz ? FFixedCols : FFixedRows;
    const int current = horz ? FTopLeft.X : FTopLeft.Y;
    // A page is the number of fully visible cells, and at least one, so paging moves even when a
    // single cell fills the view.
    const int page = horz ? std::max(1, info.Horz.LastFullVisibleCell - FTopLeft.X + 1)
                          : std::max(1, info.Vert.LastFullVisibleCell - FTopLeft.Y + 1);
    const int maxValue = horz ? maxTopLeft.X : maxTopLeft.Y;
    // A message carries 16 bits of the thumb's place: past them, the place
    // is the bar's own.
    if (scrollCode == SB_THUMBPOSITION || scrollCode == SB_THUMBTRACK) {
        TScrollInfo track;
        track.fMask = SIF_RANGE | SIF_TRACKPOS;
        GetScrollInfo(bar, track);
        if (track.nMax > 0xFFFF) pos = track.nTrackPos;
    }
    int value = current;
    switch (scrollCode) {
        case SB_LINEUP: value = current - 1; break;
        case SB_LINEDOWN: value = current + 1; break;
        case SB_PAGEUP: value = current - page; break;
        case SB_PAGEDOWN: value = current + page; break;
        // The bar counts from 0 at the first scrolling cell: with 1 fixed row, position 5 means
        // row 6 at the top.
        case SB_THUMBPOSITION: value = pos + fixed; break;
        case SB_THUMBTRACK:
            if (!FOptions.Contains(goThumbTracking)) return;
            value = pos + fixed;
            break;
        case SB_TOP: value = fixed; break;
        case SB_BOTTOM: value = maxValue; break;
        default: return;
    }
    // Line and page steps may have gone past either end. SB_ENDSCROLL and unknown codes have
    // already returned above.
    value = std::clamp(value, fixed, std::max(fixed, maxValue));
    if (horz)
        MoveTopLeft(value, FTopLeft.Y);
    else
        MoveTopLeft(FTopLeft.X, value);
}

void TCustomGrid::WMHScroll(TMessage& m) {
    ModifyScrollBar(SB_HORZ, m.WParamLo(), m.WParamHi());
}

void TCustomGrid::WMVScroll(TMessage& m) {
    ModifyScrollBar(SB_VERT, m.WParamLo(), m.WParamHi());
}

// ---------------------------------------------------------------------------
// Messages

bool TCustomGrid::PaintCoversClient() const {
    // The cell under the editor is not painted by PaintCells, so with an editor the background
    // must be erased as usual. Without default drawing the cells are not filled at run time
    // either.
    if (!FDefaultDrawing || FEditorMode || (FInplaceEdit && FInplaceEdit->GetVisible())) return false;
    // A line drawn after fixed cells but not after the others (or the
    // other way round) leaves a gap unpainted.
    if (FGridLineWidth <= 0) return true;
    return FOptions.Contains(goFixedVertLine) == FOptions.Contains(goVertLine) &&
           FOptions.Contains(goFixedHorzLine) == FOptions.Contains(goHorzLine);
}

void TCustomGrid::Dispatch(TMessage& m) {
    switch (m.Msg) {
        case WM_ERASEBKGND:
            if (PaintCoversClient()) {
                // A result of 1 says that the erasing is done. The painting covers the whole
                // client area in this case, so filling it first would be wasted work.
                m.Result = 1;
                break;
            }
            TCustomControl::Dispatch(m);
            break;
        case WM_HSCROLL: WMHScroll(m); break;
        case WM_VSCROLL: WMVScroll(m); break;
        case WM_MOUSEWHEEL: WMMouseWheel(m); break;
        case WM_CANCELMODE: WMCancelMode(m); break;
        default: TCustomControl::Dispatch(m); break;
    }
}

// The bars are placed first, then the ranges are worked out from the new size, which may show or
// hide a bar and scroll the view. The editor comes last, when its cell's place is settled.
void TCustomGrid::WMSize(TMessage& m) {
    TCustomControl::WMSize(m);
    LayoutScrollBars();
    UpdateScrollRange();
    if (FEditorMode && FInplaceEdit) FInplaceEdit->Move(CellRect(FCurrent.X, FCurrent.Y));
}

void TCustomGrid::WMSetFocus(TMessage& m) {
    TCustomControl::WMSetFocus(m);
    // The cells look different with the focus, so the selection is painted again. The focus then
    // goes on to a visible editor, so typing lands there.
    InvalidateGridRect(GetSelection());
    if (FInplaceEdit && FInplaceEdit->GetVisible() && FInplaceEdit->CanFocus()) FInplaceEdit->SetFocus();
}

void TCustomGrid::WMKillFocus(TMessage& m) {
    TCustomControl::WMKillFocus(m);
    InvalidateGridRect(GetSelection());
}

void TCustomGrid::WMKeyDown(TMessage& m) {
    // The grid itself does nothing more with a key than its handlers do.
    DoKeyDown(m);
}

// A printable character or Backspace opens the editor and is delivered to it. The grid's key press
// handling is not skipped by this: the editor's KeyPress calls HandleKeyPress with the same
// character.
void TCustomGrid::WMChar(TMessage& m) {
    const char16_t ch = static_cast<char16_t>(m.WParam);
    if (FOptions.Contains(goEditing) && (ch == 8 || ch >= 32)) {
        ShowEditorChar(ch);
        return;
    }
    DoKeyPress(m);
}

void TCustomGrid::WMMouseWheel(TMessage& m) {
    // The high word is signed: 0xFF88 must be read as -120 for a turn towards the user, not as a
    // large positive number.
    const int delta = static_cast<int16_t>(m.WParamHi());
    const TShiftState shift = KeysToShiftState(m.WParamLo());
    const TPoint pos = ScreenToClient(LParamToPoint(m.LParam));
    const bool handled = delta < 0 ? HandleWheelDown(shift, pos) : HandleWheelUp(shift, pos);
    if (handled) {
        m.Result = 1;
        return;
    }
    DefaultHandler(m);
}

// Drops a selection, sizing or move in progress. Nothing is applied; the repaint removes the
// sizing line or the move mark.
void TCustomGrid::WMCancelMode(TMessage& m) {
    if (FGridState != gsNormal) {
        FGridState = gsNormal;
        InvalidateGrid();
    }
    DefaultHandler(m);
}

// A handler can take the event over. Otherwise the wheel moves the current row by one, with the
// editor and Click following as for a key, instead of scrolling the view. On the last row it
// reports false, and the default handling gets the message.
bool TCustomGrid::HandleWheelDown(TShiftState shift, const TPoint& mousePos) {
    bool handled = false;
    if (OnMouseWheelDown) OnMouseWheelDown(this, shift, mousePos, handled);
    if (!handled && FCurrent.Y < FRowCount - 1) {
        SetRow(FCurrent.Y + 1);
        handled = true;
    }
    return handled;
}

bool TCustomGrid::HandleWheelUp(TShiftState shift, const TPoint& mousePos) {
    bool handled = false;
    if (OnMouseWheelUp) OnMouseWheelUp(this, shift, mousePos, handled);
    // Stops at the first scrolling row, so the wheel does not take the current cell into the
    // headings.
    if (!handled && FCurrent.Y > FFixedRows) {
        SetRow(FCurrent.Y - 1);
        handled = true;
    }
    return handled;
}

// ---------------------------------------------------------------------------
// Mouse

void TCustomGrid::CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos,
                                  int& sizingOfs, const TGridDrawInfo& info) {
    state = gsNormal;
    index = -1;
    // Along one axis: the line after a cell near pos.
    auto search = [&](const TGridAxisDrawInfo& axis, int pos, TGridState newState) {
        const int line = axis.EffectiveLineWidth;
        auto test = [&](int i, int start) {
            const int extent = axis.GetExtent(i);
            if (extent <= 0) return start;
            const int lineStart = start + extent;
            // A line can be caught a little to either side. With the column ending at 129 and a
            // 1-pixel line, positions 126 to 132 count.
            if (pos >= lineStart - kSizingMargin && pos <= lineStart + line + kSizingMargin - 1) {
                state = newState;
                index = i;
                sizingPos = lineStart;
                // The distance from the pointer to the line is kept for the whole drag. Caught at
                // 127 with the line at 129, the offset is 2, so the line does not jump when the
                // drag starts.
                sizingOfs = lineStart - pos;
            }
            return lineStart + line;
        };
        int start = 0;
        // Both loops stop at the first line found, so where the margins of narrow columns overlap,
        // the earlier column is sized.
        for (int i = 0; i < axis.FixedCellCount && state == gsNormal; ++i) start = test(i, start);
        start = axis.FixedBoundary;
        for (int i = axis.FirstGridCell; i < axis.GridCellCount && state == gsNormal; ++i) {
            if (start > axis.GridExtent) break;
            start = test(i, start);
        }
    };
    // Columns are sized in the heading rows only and rows in the heading columns only. Without
    // fixed cells the boundary is 0 and nothing can be caught. Where both could apply, in the
    // corner, columns win.
    if (FOptions.Contains(goColSizing) && y >= 0 && y < info.Vert.FixedBoundary)
        search(info.Horz, x, gsColSizing);
    if (state == gsNormal && FOptions.Contains(goRowSizing) && x >= 0 && x < info.Horz.FixedBoundary)
        search(info.Vert, y, gsRowSizing);
}

// The grid's own cursor is put back only if the sizing cursor was showing, so ordinary mouse moves
// do not touch the cursor.
void TCustomGrid::UpdateSizingCursor(int x, int y) {
    if (!FWidget) return;
    TGridDrawInfo info;
    CalcDrawInfo(info);
    TGridState state = gsNormal;
    int index = -1, pos = 0, ofs = 0;
    if (!IsDesigning()) CalcSizingState(x, y, state, index, pos, ofs, info);
    const bool sizing = state == gsColSizing || state == gsRowSizing;
    if (sizing)
        FWidget->setCursor(ToQCursor(state == gsColSizing ? crHSplit : crVSplit));
    else if (FSizingCursorShown)
        GetCursor() == crDefault ? FWidget->unsetCursor() : FWidget->setCursor(ToQCursor(GetCursor()));
    FSizingCursorShown = sizing;
}

void TCustomGrid::HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // The press must first get the focus. If the grid is still not active afterwards, as when
    // another control would not give the focus up, the press has no further effect.
    if (!IsDesigning() && (CanFocus() || !GetParentForm(this))) {
        if (!IsActiveControl()) SetFocus();
        if (!IsActiveControl()) return;
    }
    if (button == TMouseButton::mbLeft && !shift.Contains(TShiftStateFlag::ssDouble)) {
        TGridDrawInfo info;
        CalcDrawInfo(info);
        // Writes the result straight into the grid's state, so finding a line already starts the
        // sizing. The index, line position and offset are kept for the moves that follow.
        CalcSizingState(x, y, FGridState, FSizingIndex, FSizingPos, FSizingOfs, info);
        if (FGridState != gsNormal) {
            InvalidateGrid();
        } else {
            const TGridCoord cell = CalcCoordFromPoint(x, y, info);
            if (cell.X >= FFixedCols && cell.Y >= FFixedRows) {
                if (FOptions.Contains(goEditing)) {
                    // A click in the current cell opens the editor; a click elsewhere moves there
                    // first, and the editor shows only if editor mode stays on. A grid with
                    // goEditing does not start a drag selection.
                    if (cell == FCurrent && !IsRowSelect()) {
                        ShowEditor();
                    } else {
                        MoveCurrent(cell.X, cell.Y, true, true);
                        UpdateEdit();
                    }
                    Click();
                } else {
                    // Set before the move, so that the following mouse moves extend or shift the
                    // selection until the button is released.
                    FGridState = gsSelecting;
                    if (HasShift(shift) && FOptions.Contains(goRangeSelect))
                        MoveAnchor(cell);
                    else
                        MoveCurrent(cell.X, cell.Y, true, true);
                }
            } else if (FOptions.Contains(goRowMoving) && cell.X >= 0 && cell.X < FFixedCols &&
                       cell.Y >= FFixedRows) {
                // Source and target start out equal, which stands for "not moved": PaintControl
                // then draws no mark and HandleMouseUp moves nothing. BeginRowDrag gets both by
                // reference and may refuse.
                FMoveIndex = FMovePos = cell.Y;
                if (BeginRowDrag(FMoveIndex, FMovePos, {x, y})) FGridState = gsRowMoving;
            } else if (FOptions.Contains(goColMoving) && cell.Y >= 0 && cell.Y < FFixedRows &&
                       cell.X >= FFixedCols) {
                FMoveIndex = FMovePos = cell.X;
                if (BeginColumnDrag(FMoveIndex, FMovePos, {x, y})) FGridState = gsColMoving;
            }
        }
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomGrid::HandleMouseMove(TShiftState shift, int x, int y) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    switch (FGridState) {
        case gsSelecting: {
            // Past the edges the view follows the pointer.
            TGridCoord cell = CalcCoordFromPoint(std::clamp(x, 0, std::max(0, info.Horz.GridExtent - 1)),
                                                 std::clamp(y, 0, std::max(0, info.Vert.GridExtent - 1)), info);
            // Below the client area the target is the row after the last fully visible one.
            // ClampInView then scrolls by that row, so the view advances with each mouse move
            // outside.
            if (y >= info.Vert.GridExtent && info.Vert.LastFullVisibleCell + 1 < FRowCount)
                cell.Y = info.Vert.LastFullVisibleCell + 1;
            // Over the headings or above them, the row just before the view is taken, which
            // scrolls back in the same way.
            if (y < info.Vert.FixedBoundary && FTopLeft.Y > FFixedRows) cell.Y = FTopLeft.Y - 1;
            if (x >= info.Horz.GridExtent && info.Horz.LastFullVisibleCell + 1 < FColCount)
                cell.X = info.Horz.LastFullVisibleCell + 1;
            if (x < info.Horz.FixedBoundary && FTopLeft.X > FFixedCols) cell.X = FTopLeft.X - 1;
            if (cell.X >= FFixedCols && cell.Y >= FFixedRows) {
                if (FOptions.Contains(goRangeSelect))
                    MoveAnchor(cell);
                else if (!(cell == FCurrent))
                    MoveCurrent(cell.X, cell.Y, true, true);
            }
            break;
        }
        case gsColSizing:
        case gsRowSizing:
            // Only the line follows the pointer; the new size is applied when the button is
            // released.
            FSizingPos = (FGridState == gsColSizing ? x : y) + FSizingOfs;
            InvalidateGrid();
            break;
        case gsColMoving: {
            // The height is brought into the heading rows, so the drag goes on finding columns
            // when the pointer strays above or below them.
            const TGridCoord cell = CalcCoordFromPoint(x, std::max(0, std::min(y, info.Vert.FixedBoundary - 1)), info);
            // Over the fixed columns the column goes first among the scrolling ones.
            int target = cell.X >= 0 ? std::max(cell.X, FFixedCols) : (x < info.Horz.FixedBoundary ? FFixedCols : -1);
            // Past the last column the target is -1 and the previous one is kept. CheckColumnDrag
            // gets the target by reference, so it may change it as well as refuse it.
            if (target >= 0 && target != FMovePos && CheckColumnDrag(FMoveIndex, target, {x, y})) {
                FMovePos = target;
                InvalidateGrid();
            }
            break;
        }
        case gsRowMoving: {
            // The pointer is held within the heading columns in the same way. Outside the
            // scrolling rows the last target stays.
            const TGridCoord cell = CalcCoordFromPoint(std::max(0, std::min(x, info.Horz.FixedBoundary - 1)), y, info);
            if (cell.Y >= FFixedRows && cell.Y != FMovePos) {
                FMovePos = cell.Y;
                InvalidateGrid();
            }
            break;
        }
        default:
            UpdateSizingCursor(x, y);
            break;
    }
    TCustomControl::MouseMove(shift, x, y);
}

void TCustomGrid::HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    const TGridState state = FGridState;
    // Cleared before the work below, so the drag is over even if a handler throws.
    FGridState = gsNormal;
    switch (state) {
        case gsSelecting:
            // Set again for one call, so that HandleMouseMove extends the selection to the place
            // of release as it does during the drag.
            FGridState = gsSelecting;
            HandleMouseMove(shift, x, y);
            FGridState = gsNormal;
            UpdateEdit();
            Click();
            break;
        case gsColSizing:
        case gsRowSizing: {
            const bool cols = state == gsColSizing;
            const int pos = (cols ? x : y) + FSizingOfs;
            int start = 0, extent = 0;
            // The column may have been scrolled out of view or hidden during the drag; the size is
            // then left alone.
            if (CellPosition(cols, FSizingIndex, start, extent)) {
                // The size runs from the cell's start to the line. With the cell at 65 and a
                // release at 200 with offset 2, it is 202 - 65 = 137. The minimum of 1 keeps a
                // drag from hiding the column.
                const int size = std::max(1, pos - start);
                if (cols)
                    SetColWidths(FSizingIndex, size);
                else
                    SetRowHeights(FSizingIndex, size);
            }
            InvalidateGrid();
            break;
        }
        case gsColMoving:
            InvalidateGrid();
            // The last word on the move: a descendant may refuse it here or change either index,
            // as both are passed by reference.
            if (FMoveIndex != FMovePos && EndColumnDrag(FMoveIndex, FMovePos, {x, y}))
                MoveColumn(FMoveIndex, FMovePos);
            break;
        case gsRowMoving:
            InvalidateGrid();
            if (FMoveIndex != FMovePos) MoveRow(FMoveIndex, FMovePos);
            break;
        default:
            break;
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

// ---------------------------------------------------------------------------
// Keyboard

int TCustomGrid::TabStopCol(int from, bool forward, bool& wrapped) const {
    wrapped = false;
    int col = from;
    // Walks over the scrolling columns in the given direction, going round at the ends, until a
    // visible tab stop turns up. If there is none, the starting column comes back. With a single
    // scrolling column, wrapped is set as well, so Tab still goes on to the next row.
    for (int n = 0; n < FColCount; ++n) {
        col += forward ? 1 : -1;
        if (col >= FColCount) {
            col = FFixedCols;
            wrapped = true;
        } else if (col < FFixedCols) {
            col = FColCount - 1;
            wrapped = true;
        }
        if (col == from) return from;
        if (GetTabStops(col) && GetColWidths(col) > 0) return col;
    }
    return from;
}

// The inherited call runs first, and a handler that clears the key ends it there. The keys only
// work out a wanted view and cell; limits are applied once at the end, so the cases may step
// outside the grid.
void TCustomGrid::HandleKeyDown(uint16_t& key, TShiftState shift) {
    TCustomControl::KeyDown(key, shift);
    if (key == 0) return;
    TGridDrawInfo info;
    CalcDrawInfo(info);
    const int pageWidth = std::max(1, info.Horz.LastFullVisibleCell - FTopLeft.X + 1);
    const int pageHeight = std::max(1, info.Vert.LastFullVisibleCell - FTopLeft.Y + 1);
    TGridCoord newTopLeft = FTopLeft;
    TGridCoord newCurrent = FCurrent;
    // Left and right pass over hidden columns.
    auto stepCol = [&](int from, int direction) {
        int col = from + direction;
        while (col >= FFixedCols && col < FColCount && GetColWidths(col) <= 0) col += direction;
        // Returns the starting column if no visible one lies that way. Home starts just before the
        // first scrolling column and End just past the last, so both find the outermost visible
        // column.
        return col >= FFixedCols && col < FColCount ? col : from;
    };
    if (HasCtrl(shift)) {
        switch (key) {
            // Ctrl with Up or Down scrolls the view by a row and leaves the current cell alone.
            case VK_UP: --newTopLeft.Y; break;
            case VK_DOWN: ++newTopLeft.Y; break;
            case VK_LEFT:
                if (!IsRowSelect()) {
                    // The cell and the view move by the same amount, so the current cell keeps its
                    // place on the screen as far as the limits allow.
                    newCurrent.X -= pageWidth;
                    newTopLeft.X -= pageWidth;
                }
                break;
            case VK_RIGHT:
                if (!IsRowSelect()) {
                    newCurrent.X += pageWidth;
                    newTopLeft.X += pageWidth;
                }
                break;
            case VK_PRIOR: newCurrent.Y = FTopLeft.Y; break;
            case VK_NEXT: newCurrent.Y = info.Vert.LastFullVisibleCell; break;
            case VK_HOME:
                newCurrent = {FFixedCols, FFixedRows};
                break;
            case VK_END:
                newCurrent = {FColCount - 1, FRowCount - 1};
                break;
            default: break;
        }
    } else {
        switch (key) {
            case VK_UP: --newCurrent.Y; break;
            case VK_DOWN: ++newCurrent.Y; break;
            case VK_LEFT:
                // With row selection there is no current column to move, so Left and Right scroll
                // the view sideways.
                if (IsRowSelect()) --newTopLeft.X;
                else newCurrent.X = stepCol(FCurrent.X, -1);
                break;
            case VK_RIGHT:
                if (IsRowSelect()) ++newTopLeft.X;
                else newCurrent.X = stepCol(FCurrent.X, 1);
                break;
            case VK_NEXT:
                newCurrent.Y += pageHeight;
                newTopLeft.Y += pageHeight;
                break;
            case VK_PRIOR:
                newCurrent.Y -= pageHeight;
                newTopLeft.Y -= pageHeight;
                break;
            case VK_HOME:
                if (IsRowSelect()) newCurrent.Y = FFixedRows;
                else newCurrent.X = stepCol(FFixedCols - 1, 1);
                break;
            case VK_END:
                if (IsRowSelect()) newCurrent.Y = FRowCount - 1;
                else newCurrent.X = stepCol(FColCount, -1);
                break;
            case VK_TAB:
                if (!HasAlt(shift) && !IsRowSelect()) {
                    const bool forward = !HasShift(shift);
                    bool wrapped = false;
                    newCurrent.X = TabStopCol(FCurrent.X, forward, wrapped);
                    // Passing the last column goes on to the next row, and passing the first goes
                    // back one. From the last row Tab returns to the first scrolling row, and
                    // Shift+Tab does the reverse.
                    if (wrapped) {
                        newCurrent.Y += forward ? 1 : -1;
                        if (newCurrent.Y >= FRowCount) newCurrent.Y = FFixedRows;
                        if (newCurrent.Y < FFixedRows) newCurrent.Y = FRowCount - 1;
                    }
                    // Shift only gave the direction here. Left in place, it would be taken below
                    // as extending the selection.
                    shift = {};
                }
                break;
            case VK_F1 + 1:   // F2
                SetEditorMode(true);
                break;
            default: break;
        }
    }
    TGridDrawInfo maxInfo;
    // Computed again, since opening the editor with F2 can run event handlers that change the
    // grid's shape.
    CalcDrawInfo(maxInfo);
    const TGridCoord maxTopLeft = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, maxInfo);
    newTopLeft.X = std::clamp(newTopLeft.X, FFixedCols, std::max(FFixedCols, maxTopLeft.X));
    newTopLeft.Y = std::clamp(newTopLeft.Y, FFixedRows, std::max(FFixedRows, maxTopLeft.Y));
    // The view is moved before the cell. After paging, the new cell then already lies in view and
    // FocusCell needs no further scrolling.
    if (!(newTopLeft == FTopLeft)) MoveTopLeft(newTopLeft.X, newTopLeft.Y);
    newCurrent.X = std::clamp(newCurrent.X, FFixedCols, std::max(FFixedCols, FColCount - 1));
    newCurrent.Y = std::clamp(newCurrent.Y, FFixedRows, std::max(FFixedRows, FRowCount - 1));
    // Shift with goRangeSelect leaves the anchor in place, so the selection grows from it. If the
    // limits brought the cell back to where it was, there is neither a move nor a Click.
    if (!(newCurrent == FCurrent))
        FocusCell(newCurrent.X, newCurrent.Y, !(HasShift(shift) && FOptions.Contains(goRangeSelect)));
}

void TCustomGrid::HandleKeyUp(uint16_t& key, TShiftState shift) { TCustomControl::KeyUp(key, shift); }

// Enter opens and closes the editor, unless it is permanently shown. The character is then
// cleared, so the editor, whose KeyPress also comes through here, does nothing more with it.
void TCustomGrid::HandleKeyPress(char16_t& key) {
    TCustomControl::KeyPress(key);
    if (!FOptions.Contains(goAlwaysShowEditor) && key == u'\r') {
        if (FEditorMode)
            HideEditor();
        else
            ShowEditor();
        key = 0;
    }
}

// ---------------------------------------------------------------------------
// TDrawGrid

void TDrawGrid::PaintCell(int col, int row, const TRect& rect, TGridDrawState state) {
    // The base grid leaves the cell's content to this event; background, lines and edges are drawn
    // by PaintCells around it.
    if (OnDrawCell) OnDrawCell(this, col, row, rect, state);
}

bool TDrawGrid::SelectCell(int col, int row) {
    // Without a handler the cell may be selected; a handler has to say no.
    bool canSelect = true;
    if (OnSelectCell) OnSelectCell(this, col, row, canSelect);
    return canSelect;
}

std::string TDrawGrid::GetEditText(int col, int row) {
    std::string value;
    if (OnGetEditText) OnGetEditText(this, col, row, value);
    return value;
}

void TDrawGrid::SetEditText(int col, int row, const std::string& value) {
    if (OnSetEditText) OnSetEditText(this, col, row, value);
}

void TDrawGrid::HandleColumnMoved(int fromIndex, int toIndex) {
    if (OnColumnMoved) OnColumnMoved(this, fromIndex, toIndex);
}

void TDrawGrid::HandleRowMoved(int fromIndex, int toIndex) {
    if (OnRowMoved) OnRowMoved(this, fromIndex, toIndex);
}

void TDrawGrid::HandleTopLeftChange() {
    // The editor is moved with its cell first, so a handler finds it in the new place.
    TCustomGrid::HandleTopLeftChange();
    if (OnTopLeftChanged) OnTopLeftChanged(this);
}

// ---------------------------------------------------------------------------
// TStringGrid

const TStringGrid::TCell* TStringGrid::FindCell(int col, int row) const {
    // Rows and cells are stored only as far as they have been written, and rows may differ in
    // length. A null result therefore means an empty cell, not an error.
    if (row < 0 || row >= static_cast<int>(FCells.size())) return nullptr;
    const auto& cells = FCells[static_cast<size_t>(row)];
    if (col < 0 || col >= static_cast<int>(cells.size())) return nullptr;
    return &cells[static_cast<size_t>(col)];
}

// Gives a cell for writing and lengthens the store up to it. Writing to column 3 of row 5 in an
// empty grid makes six rows, of which only the last has cells, four of them. The reference holds
// only until the store grows or is rearranged.
TStringGrid::TCell& TStringGrid::CellAt(int col, int row) {
    if (col < 0 || row < 0 || col >= GetColCount() || row >= GetRowCount())
        throw EInvalidGridOperation(SGridIndexOutOfRange);
    if (static_cast<int>(FCells.size()) <= row) FCells.resize(static_cast<size_t>(row) + 1);
    auto& cells = FCells[static_cast<size_t>(row)];
    if (static_cast<int>(cells.size()) <= col) cells.resize(static_cast<size_t>(col) + 1);
    return cells[static_cast<size_t>(col)];
}

// Reading outside the grid gives an empty text, while writing there throws in CellAt.
std::string TStringGrid::GetCells(int col, int row) const {
    const TCell* cell = FindCell(col, row);
    return cell ? cell->Text : std::string();
}

void TStringGrid::SetCells(int col, int row, const std::string& value) {
    CellAt(col, row).Text = value;
    InvalidateCell(col, row);
}

TObject* TStringGrid::GetObjects(int col, int row) const {
    const TCell* cell = FindCell(col, row);
    return cell ? cell->Object : nullptr;
}

// Nothing is repainted, as the object takes no part in the grid's own painting.
void TStringGrid::SetObjects(int col, int row, TObject* value) { CellAt(col, row).Object = value; }

void TStringGrid::PaintCell(int col, int row, const TRect& rect, TGridDrawState state) {
    // The text goes in first and the event follows, so a handler can draw over it or add to it.
    if (GetDefaultDrawing()) GetCanvas()->TextRect(rect, rect.Left + 2, rect.Top + 2, GetCells(col, row));
    TDrawGrid::PaintCell(col, row, rect, state);
}

// A handler gets the cell's text as its starting value and may put another in its place for
// editing.
std::string TStringGrid::GetEditText(int col, int row) {
    std::string value = GetCells(col, row);
    if (OnGetEditText) OnGetEditText(this, col, row, value);
    return value;
}

void TStringGrid::SetEditText(int col, int row, const std::string& value) {
    // An unchanged text is not stored again, which saves a repaint; the event is raised in either
    // case.
    if (GetCells(col, row) != value) SetCells(col, row, value);
    TDrawGrid::SetEditText(col, row, value);
}

void TStringGrid::HandleColumnMoved(int fromIndex, int toIndex) {
    for (auto& cells : FCells) {
        // Rows may be shorter than the move needs, so each is lengthened first. A row of 2 cells
        // with a move from 1 to 4 grows to 5, and erasing and inserting then stay within it.
        const int needed = std::max(fromIndex, toIndex) + 1;
        if (static_cast<int>(cells.size()) < needed) cells.resize(static_cast<size_t>(needed));
        TCell cell = cells[static_cast<size_t>(fromIndex)];
        cells.erase(cells.begin() + fromIndex);
        cells.insert(cells.begin() + toIndex, cell);
    }
    TDrawGrid::HandleColumnMoved(fromIndex, toIndex);
}

void TStringGrid::HandleRowMoved(int fromIndex, int toIndex) {
    // Missing rows are added for the same reason. The row itself is moved out and in, so its texts
    // are not copied.
    const int needed = std::max(fromIndex, toIndex) + 1;
    if (static_cast<int>(FCells.size()) < needed) FCells.resize(static_cast<size_t>(needed));
    auto cells = std::move(FCells[static_cast<size_t>(fromIndex)]);
    FCells.erase(FCells.begin() + fromIndex);
    FCells.insert(FCells.begin() + toIndex, std::move(cells));
    TDrawGrid::HandleRowMoved(fromIndex, toIndex);
}

// Cells beyond the new size are dropped, so that their texts do not come back when the grid grows
// again. Growing needs nothing here, as CellAt extends the store when it is written to.
void TStringGrid::SizeChanged(int oldColCount, int oldRowCount) {
    if (static_cast<int>(FCells.size()) > GetRowCount()) FCells.resize(static_cast<size_t>(GetRowCount()));
    for (auto& cells : FCells)
        if (static_cast<int>(cells.size()) > GetColCount()) cells.resize(static_cast<size_t>(GetColCount()));
}
