#include "gui/CheckLst.h"

#include <QListWidget>

bool TCheckListBox::GetChecked(int index) const {
    return index >= 0 && index < static_cast<int>(FChecked.size()) && FChecked[static_cast<size_t>(index)];
}

void TCheckListBox::SetChecked(int index, bool value) {
    if (index < 0 || index >= GetItems()->GetCount()) return;
    if (index >= static_cast<int>(FChecked.size())) FChecked.resize(static_cast<size_t>(index) + 1, false);
    FChecked[static_cast<size_t>(index)] = value;
    ShowCheck(index);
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

void TCheckListBox::ShowCheck(int index) {
    auto* list = qobject_cast<QListWidget*>(WidgetIfAllocated());
    if (!list || index >= list->count()) return;
    QListWidgetItem* item = list->item(index);
    FShowing = true;
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(GetChecked(index) ? Qt::Checked : Qt::Unchecked);
    FShowing = false;
}

void TCheckListBox::InitWidget() {
    TCustomListBox::InitWidget();
    auto* list = qobject_cast<QListWidget*>(WidgetIfAllocated());
    if (!list) return;
    for (int i = 0; i < list->count(); ++i) ShowCheck(i);
    // A click on a check box changes the mark.
    QObject::connect(list, &QListWidget::itemChanged, list, [this, list](QListWidgetItem* item) {
        if (FShowing) return;
        const int index = list->row(item);
        if (index < 0 || index >= GetItems()->GetCount()) return;
        if (index >= static_cast<int>(FChecked.size())) FChecked.resize(static_cast<size_t>(index) + 1, false);
        FChecked[static_cast<size_t>(index)] = item->checkState() == Qt::Checked;
    });
}
