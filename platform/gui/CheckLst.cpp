/*
 * Keeps a mark for each list item in FChecked and shows it in one of two ways. In the plain styles
 * Qt draws the box and turns it, and itemChanged copies the result back into FChecked;
 * owner-drawn, PaintItem draws the box and Dispatch turns the mark on a click or Space. ShowCheck
 * carries a mark from FChecked to the widget and raises FShowing meanwhile, so that the widget's
 * own signal is not read as a user's click. FChecked may be shorter than the list, and an item
 * past its end counts as unchecked.
 */
#include "gui/CheckLst.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

#include "gui/Forms.h"
#include "gui/QtSupport.h"
#include "gui/WidgetBridge.h"

TCheckListBox::TCheckListBox(TComponent* owner) : TCustomListBox(owner) {}

TCheckListBox::~TCheckListBox() {
    // The widget goes while FChecked and this class's overrides still exist. Left to the base
    // destructor, it would go after them, although its signal handler and painting use them.
    DestroyHandle();
}

bool TCheckListBox::GetChecked(int index) const {
    return index >= 0 && index < static_cast<int>(FChecked.size()) && FChecked[static_cast<size_t>(index)];
}

void TCheckListBox::SetChecked(int index, bool value) {
    if (index < 0 || index >= GetItems()->GetCount()) return;
    // Grows only as far as needed: marking item 4 when two marks are stored makes five, with items
    // 2 and 3 unchecked.
    if (index >= static_cast<int>(FChecked.size())) FChecked.resize(static_cast<size_t>(index) + 1, false);
    FChecked[static_cast<size_t>(index)] = value;
    ShowCheck(index);
}

void TCheckListBox::ToggleCheck(int index) {
    if (index < 0 || index >= GetItems()->GetCount()) return;
    SetChecked(index, !GetChecked(index));
}

void TCheckListBox::MoveItem(int fromIndex, int toIndex) {
    const int count = GetItems()->GetCount();
    if (fromIndex < 0 || fromIndex >= count || toIndex < 0 || toIndex >= count || fromIndex == toIndex) return;
    // Padded to the full count so that both positions exist. Moving item 0 to 2 with marks 1,0,0
    // erases to 0,0 and inserts at 2, giving 0,0,1: toIndex is the place after the removal.
    FChecked.resize(static_cast<size_t>(count), false);
    const bool checked = FChecked[static_cast<size_t>(fromIndex)];
    FChecked.erase(FChecked.begin() + fromIndex);
    FChecked.insert(FChecked.begin() + toIndex, checked);
    GetItems()->Move(fromIndex, toIndex);
    for (int i = 0; i < count; ++i) ShowCheck(i);
}

void TCheckListBox::SetStyle(TListBoxStyle value) {
    if (value == GetStyle()) return;
    TCustomListBox::SetStyle(value);
    // The style decides whether Qt or PaintItem draws the boxes, so each item's flags and check
    // data are set again.
    if (auto* list = qobject_cast<QListWidget*>(WidgetIfAllocated()))
        for (int i = 0; i < list->count(); ++i) ShowCheck(i);
}

TRect TCheckListBox::ItemRect(int index) {
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    QListWidgetItem* item = list ? list->item(index) : nullptr;
    if (!item) return {};
    const QRect r = list->visualItemRect(item);
    if (r.isEmpty()) return {};
    // visualItemRect answers in viewport coordinates. They are mapped to the list widget first and
    // then shifted to the client area of the control.
    const QPoint topLeft = list->viewport()->mapTo(list, r.topLeft());
    const TPoint offset = ClientOffset();
    TRect rect{topLeft.x() - offset.X, topLeft.y() - offset.Y, 0, 0};
    rect.Right = rect.Left + r.width();
    rect.Bottom = rect.Top + r.height();
    if (IsOwnerDraw()) rect.Left += GetCheckWidth();
    return rect;
}

void TCheckListBox::PaintItem(HDC painter, int index, const TRect& cell, bool selected, bool focused) {
    // The check cell: the platform's check box, centred.
    const TRect check{cell.Left, cell.Top, cell.Left + GetCheckWidth(), cell.Bottom};
    QStyleOptionButton box;
    // The box sits one pixel in from the left and is centred in height: in a cell 19 high it
    // starts (19 - 13) / 2 = 3 pixels down.
    box.rect = QRect(check.Left + 1, cell.Top + (cell.Bottom - cell.Top - CheckImageWidth) / 2, CheckImageWidth,
                     CheckImageWidth);
    box.state = QStyle::State_Enabled | (GetChecked(index) ? QStyle::State_On : QStyle::State_Off);
    box.palette = GetWidget()->palette();
    painter->fillRect(QRect(check.Left, check.Top, check.Right - check.Left, check.Bottom - check.Top),
                      ToQColor(GetColor()));
    GetWidget()->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, GetWidget());

    // The program draws only to the right of the check cell, in the same area that ItemRect
    // reports.
    const TRect rect{check.Right, cell.Top, cell.Right, cell.Bottom};
    TOwnerDrawState state;
    if (selected) state.Include(odSelected);
    if (focused) state.Include(odFocused);
    if (GetChecked(index)) state.Include(odChecked);
    if (!GetEnabled()) state.Include(odDisabled);
    DrawOwnerItem(this, painter, index, rect, state,
                  index < GetItems()->GetCount() ? GetItems()->Get(index) : std::string());
}

void TCheckListBox::ShowCheck(int index) {
    auto* list = qobject_cast<QListWidget*>(WidgetIfAllocated());
    if (!list || index >= list->count()) return;
    QListWidgetItem* item = list->item(index);
    // Changing the flags can itself signal itemChanged. Unguarded, the handler would copy the
    // widget's old check state into FChecked before the new one is read from it below.
    FShowing = true;
    if (IsOwnerDraw()) {
        // The cell is drawn here and the marks turned by the control.
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        // An empty value removes Qt's own check box; any stored state would have it drawn beside
        // ours.
        item->setData(Qt::CheckStateRole, QVariant());
        list->viewport()->update(list->visualItemRect(item));
    } else {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(GetChecked(index) ? Qt::Checked : Qt::Unchecked);
    }
    FShowing = false;
}

void TCheckListBox::InitWidget() {
    TCustomListBox::InitWidget();
    auto* list = qobject_cast<QListWidget*>(WidgetIfAllocated());
    if (!list) return;
    // Marks set before the widget existed are shown first, and the signal is connected afterwards.
    for (int i = 0; i < list->count(); ++i) ShowCheck(i);
    // A click on a check box changes the mark.
    QObject::connect(list, &QListWidget::itemChanged, list, [this, list](QListWidgetItem* item) {
        if (FShowing || IsOwnerDraw()) return;
        const int index = list->row(item);
        if (index < 0 || index >= GetItems()->GetCount()) return;
        if (index >= static_cast<int>(FChecked.size())) FChecked.resize(static_cast<size_t>(index) + 1, false);
        FChecked[static_cast<size_t>(index)] = item->checkState() == Qt::Checked;
    });
}

void TCheckListBox::Dispatch(TMessage& m) {
    const bool ownerDraw = IsOwnerDraw();
    switch (m.Msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            const TPoint p = LParamToPoint(m.LParam);
            const int index = ItemAtPos(p, true);
            if (ownerDraw && index >= 0) {
                const TRect rect = ItemRect(index);
                // ItemRect already leaves the check cell out, so the cell is the 15 pixels before
                // rect.Left. With rect.Left at 15, a press at X 0 to 14 turns the mark.
                if (p.X < rect.Left && p.X >= rect.Left - GetCheckWidth()) ToggleCheck(index);
            }
            // An automatic drag starts from an item the press has selected.
            if (m.Msg == WM_LBUTTONDOWN && DragMode == TDragMode::dmAutomatic && !IsDesigning()) {
                if (TCustomForm* form = GetParentForm(this); form && static_cast<TControl*>(form) != this)
                    form->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(this));
                DefaultHandler(m);
                // The press has been handled by now, and returning keeps the base Dispatch from
                // handling it again.
                BeginDrag(false);
                return;
            }
            break;
        }
        case WM_CHAR:
            if (ownerDraw && m.WParam == ' ') {
                // With no item selected the index is -1, which ToggleCheck ignores. The key is
                // swallowed either way.
                ToggleCheck(GetItemIndex());
                return;
            }
            break;
        default: break;
    }
    TCustomListBox::Dispatch(m);
}
