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

namespace {

// Paints the items of an owner-drawn check list box through the control.
class TOwnerDrawDelegate : public QStyledItemDelegate {
public:
    TOwnerDrawDelegate(TCheckListBox* control, QWidget* list) : QStyledItemDelegate(list), FControl(control), FList(list) {}
    // Owner-drawn while the control still holds the list.
    bool OwnerDrawn() const {
        TWidgetBridge* bridge = BridgeOf(FList);
        return bridge && bridge->Control == FControl && FControl->GetStyle() == TListBoxStyle::lbOwnerDrawFixed;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!OwnerDrawn()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QRect r = option.rect;
        painter->save();
        FControl->PaintItem(painter, index.row(), TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1},
                            option.state.testFlag(QStyle::State_Selected),
                            option.state.testFlag(QStyle::State_HasFocus));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!OwnerDrawn()) return QStyledItemDelegate::sizeHint(option, index);
        return {option.rect.width(), FControl->GetItemHeight()};
    }

private:
    TCheckListBox* FControl;
    QWidget* FList;
};

}  // namespace

TCheckListBox::TCheckListBox(TComponent* owner) : TCustomListBox(owner), FCanvas(new TCanvas) {}

TCheckListBox::~TCheckListBox() {
    DestroyHandle();
    delete FCanvas;
}

bool TCheckListBox::GetChecked(int index) const {
    return index >= 0 && index < static_cast<int>(FChecked.size()) && FChecked[static_cast<size_t>(index)];
}

void TCheckListBox::SetChecked(int index, bool value) {
    if (index < 0 || index >= GetItems()->GetCount()) return;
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
    FChecked.resize(static_cast<size_t>(count), false);
    const bool checked = FChecked[static_cast<size_t>(fromIndex)];
    FChecked.erase(FChecked.begin() + fromIndex);
    FChecked.insert(FChecked.begin() + toIndex, checked);
    GetItems()->Move(fromIndex, toIndex);
    for (int i = 0; i < count; ++i) ShowCheck(i);
}

void TCheckListBox::SetStyle(TListBoxStyle value) {
    if (value == FStyle) return;
    FStyle = value;
    if (auto* list = qobject_cast<QListWidget*>(WidgetIfAllocated())) {
        for (int i = 0; i < list->count(); ++i) ShowCheck(i);
        list->doItemsLayout();
        list->viewport()->update();
    }
}

void TCheckListBox::SetItemHeight(int value) {
    if (value <= 0 || value == FItemHeight) return;
    FItemHeight = value;
    if (auto* list = qobject_cast<QListWidget*>(WidgetIfAllocated())) list->doItemsLayout();
}

TRect TCheckListBox::ItemRect(int index) {
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    QListWidgetItem* item = list ? list->item(index) : nullptr;
    if (!item) return {};
    const QRect r = list->visualItemRect(item);
    if (r.isEmpty()) return {};
    const QPoint topLeft = list->viewport()->mapTo(list, r.topLeft());
    const TPoint offset = ClientOffset();
    TRect rect{topLeft.x() - offset.X, topLeft.y() - offset.Y, 0, 0};
    rect.Right = rect.Left + r.width();
    rect.Bottom = rect.Top + r.height();
    if (FStyle == TListBoxStyle::lbOwnerDrawFixed) rect.Left += GetCheckWidth();
    return rect;
}

void TCheckListBox::PaintItem(HDC painter, int index, const TRect& cell, bool selected, bool focused) {
    // The check cell: the platform's check box, centred.
    const TRect check{cell.Left, cell.Top, cell.Left + GetCheckWidth(), cell.Bottom};
    QStyleOptionButton box;
    box.rect = QRect(check.Left + 1, cell.Top + (cell.Bottom - cell.Top - CheckImageWidth) / 2, CheckImageWidth,
                     CheckImageWidth);
    box.state = QStyle::State_Enabled | (GetChecked(index) ? QStyle::State_On : QStyle::State_Off);
    box.palette = GetWidget()->palette();
    painter->fillRect(QRect(check.Left, check.Top, check.Right - check.Left, check.Bottom - check.Top),
                      ToQColor(GetColor()));
    GetWidget()->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, GetWidget());

    const TRect rect{check.Right, cell.Top, cell.Right, cell.Bottom};
    TOwnerDrawState state;
    if (selected) state.Include(odSelected);
    if (focused) state.Include(odFocused);
    if (GetChecked(index)) state.Include(odChecked);
    if (!GetEnabled()) state.Include(odDisabled);
    FCanvas->Lock();
    FCanvas->SetHandle(painter);
    try {
        FCanvas->SetFont(GetFont());
        FCanvas->GetBrush()->SetColor(selected ? clHighlight : GetColor());
        if (selected) FCanvas->GetFont()->SetColor(clHighlightText);
        if (OnDrawItem) {
            OnDrawItem(this, index, rect, state);
        } else {
            FCanvas->FillRect(rect);
            if (index < GetItems()->GetCount()) FCanvas->TextOut(rect.Left + 2, rect.Top, GetItems()->Get(index));
        }
    } catch (...) {
        FCanvas->SetHandle(nullptr);
        FCanvas->Unlock();
        throw;
    }
    FCanvas->SetHandle(nullptr);
    FCanvas->Unlock();
}

void TCheckListBox::ShowCheck(int index) {
    auto* list = qobject_cast<QListWidget*>(WidgetIfAllocated());
    if (!list || index >= list->count()) return;
    QListWidgetItem* item = list->item(index);
    FShowing = true;
    if (FStyle == TListBoxStyle::lbOwnerDrawFixed) {
        // The cell is drawn here and the marks turned by the control.
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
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
    list->setItemDelegate(new TOwnerDrawDelegate(this, list));
    for (int i = 0; i < list->count(); ++i) ShowCheck(i);
    // A click on a check box changes the mark.
    QObject::connect(list, &QListWidget::itemChanged, list, [this, list](QListWidgetItem* item) {
        if (FShowing || FStyle == TListBoxStyle::lbOwnerDrawFixed) return;
        const int index = list->row(item);
        if (index < 0 || index >= GetItems()->GetCount()) return;
        if (index >= static_cast<int>(FChecked.size())) FChecked.resize(static_cast<size_t>(index) + 1, false);
        FChecked[static_cast<size_t>(index)] = item->checkState() == Qt::Checked;
    });
}

void TCheckListBox::Dispatch(TMessage& m) {
    const bool ownerDraw = FStyle == TListBoxStyle::lbOwnerDrawFixed;
    switch (m.Msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            const TPoint p = LParamToPoint(m.LParam);
            const int index = ItemAtPos(p, true);
            if (ownerDraw && index >= 0) {
                const TRect rect = ItemRect(index);
                if (p.X < rect.Left && p.X >= rect.Left - GetCheckWidth()) ToggleCheck(index);
            }
            // An automatic drag starts from an item the press has selected.
            if (m.Msg == WM_LBUTTONDOWN && DragMode == TDragMode::dmAutomatic && !IsDesigning()) {
                if (TCustomForm* form = GetParentForm(this); form && static_cast<TControl*>(form) != this)
                    form->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(this));
                DefaultHandler(m);
                BeginDrag(false);
                return;
            }
            break;
        }
        case WM_CHAR:
            if (ownerDraw && m.WParam == ' ') {
                ToggleCheck(GetItemIndex());
                return;
            }
            break;
        default: break;
    }
    TCustomListBox::Dispatch(m);
}
