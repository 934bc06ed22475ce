/*
 * Sorts, copies and arranges the rows and columns of a list view that is shown by a QTreeWidget. A
 * header click goes through ColClick to CustomSort, whose comparisons end in
 * IsGreaterBySortMethod. Column order and header icons need the widget: an order set earlier waits
 * in FPendingOrder until InitWidget applies it, and UpdateHeaderImages does nothing until then.
 * Header images and pop-up menus are only referenced, so Notification drops them when they are
 * freed. Scroll bar changes are turned into messages that come back through DispatchHandlers,
 * which raises the scroll events.
 */
#include "ScListView.h"

#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QScrollBar>
#include <QTreeWidget>
#include <cmath>

#include "ScResources.h"
#include "gui/Clipbrd.h"
#include "gui/Forms.h"
#include "gui/Menus.h"
#include "rtl/DateUtils.h"

namespace {

// Bounds both the reading and the writing of the ColumnsOrder text.
constexpr int MaxColumns = 1024;
constexpr WORD SB_THUMBPOSITION = 4;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Fixed point with four decimals, as the currency type holds it.
int64_t CurrencyValue(const std::string& s) { return std::llround(StrToFloat(s) * 10000.0L); }

}  // namespace

// Scans up to the first character that is neither a digit nor the first separator, so "1.2.3"
// gives 3. When the text runs out first, the result ends after the last digit: "12." gives 2.
int NumericPrefixLength(const std::string& S) {
    int lastDigitEnd = 0;
    bool separatorSeen = false;
    for (size_t i = 0; i < S.size(); ++i) {
        const char c = S[i];
        if (IsDigit(c)) {
            lastDigitEnd = static_cast<int>(i) + 1;
        } else if ((c == ',' || c == '.') && !separatorSeen) {
            separatorSeen = true;
        } else {
            return static_cast<int>(i);
        }
    }
    return lastDigitEnd;
}

bool IsGreaterBySortMethod(const std::string& A, const std::string& B, TScSortMethod Method) {
    // The blank checks come before any conversion, so blank cells do not raise in the date, time
    // and currency methods. Two blanks are equal, as neither is greater.
    if (Trim(A).empty()) return false;
    if (Trim(B).empty()) return true;
    switch (Method) {
        case TScSortMethod::smAutomatic: {
            const int la = NumericPrefixLength(A);
            const int lb = NumericPrefixLength(B);
            long double va = 0, vb = 0;
            // Both texts must start with a number that converts, otherwise they are compared whole
            // as text. "10 kg" comes after "9 kg" here because 10 > 9, while a text comparison
            // would put it first.
            if (la > 0 && lb > 0 && TryStrToFloat(A.substr(0, static_cast<size_t>(la)), va) &&
                TryStrToFloat(B.substr(0, static_cast<size_t>(lb)), vb))
                return va > vb;
            return CompareStr(A, B) > 0;
        }
        case TScSortMethod::smAlphabetic: return CompareStr(A, B) > 0;
        case TScSortMethod::smNonCaseSensitive: return CompareStr(UpperCase(A), UpperCase(B)) > 0;
        case TScSortMethod::smNumeric: {
            long double va = 0, vb = 0;
            // Compared as read: a double would take whole numbers past 53
            // bits that differ for equal.
            if (TryStrToFloat(A, va) && TryStrToFloat(B, vb)) return va > vb;
            // Reached when at least one text is not a plain number; a text that is no integer
            // either counts as 0.
            return StrToInt64Def(A, 0) > StrToInt64Def(B, 0);
        }
        case TScSortMethod::smDate: return static_cast<double>(StrToDate(A)) > static_cast<double>(StrToDate(B));
        case TScSortMethod::smTime: return static_cast<double>(StrToTime(A)) > static_cast<double>(StrToTime(B));
        case TScSortMethod::smDateTime:
            return static_cast<double>(StrToDateTime(A)) > static_cast<double>(StrToDateTime(B));
        // Rounding to four decimals makes close values equal: 1.00001 and 1.00002 both become
        // 10000.
        case TScSortMethod::smCurrency: return CurrencyValue(A) > CurrencyValue(B);
    }
    return false;
}

TScListView::TScListView(TComponent* Owner) : TScExListView(Owner) {}

TScListView::~TScListView() {
    // The registered callback captures this view, so it must be gone before the view is.
    if (FHeaderImages) FHeaderImages->UnRegisterChanges(this);
}

void TScListView::SetHeaderImages(TCustomImageList* Value) {
    if (Value == FHeaderImages) return;
    // The old list is let go first, so that its later changes and its end no longer reach this
    // view.
    if (FHeaderImages) {
        FHeaderImages->UnRegisterChanges(this);
        FHeaderImages->RemoveFreeNotification(this);
    }
    FHeaderImages = Value;
    if (FHeaderImages) {
        FHeaderImages->RegisterChanges(this, [this](TObject*) { UpdateHeaderImages(); });
        FHeaderImages->FreeNotification(this);
    }
    UpdateHeaderImages();
}

void TScListView::SetSmallImages(TCustomImageList* Value) {
    TScExListView::SetSmallImages(Value);
    UpdateHeaderImages();
}

void TScListView::Notification(TComponent* Component, TOperation Operation) {
    TScExListView::Notification(Component, Operation);
    if (Operation != opRemove) return;
    if (Component == FHeaderImages) {
        // Cleared before the update, so UpdateHeaderImages does not read the list that is going
        // away.
        FHeaderImages = nullptr;
        UpdateHeaderImages();
        return;
    }
    for (int i = 0; i < GetItems()->GetCount(); ++i)
        if (auto* item = dynamic_cast<TScListItem*>(GetItems()->GetItem(i)); item && item->FPopupMenu == Component)
            item->FPopupMenu = nullptr;
}

void TScListItem::SetPopupMenu(TPopupMenu* Value) {
    FPopupMenu = Value;
    // The view hears of the menu's end and clears the reference.
    if (Value)
        if (TCustomListView* view = GetListView()) Value->FreeNotification(view);
}

TListItem* TScListView::NewListItem() {
    auto* item = new TScListItem(GetItems());
    item->SetPopupMenu(GetPopupMenu());
    return item;
}

void TScListView::SetPopupMenu(TPopupMenu* Value) {
    // Read before the base call replaces it.
    TPopupMenu* old = GetPopupMenu();
    TScExListView::SetPopupMenu(Value);
    if (!old || old == Value) return;
    // The base stopped hearing of the old menu; an item may still hold it.
    for (int i = 0; i < GetItems()->GetCount(); ++i)
        if (auto* item = dynamic_cast<TScListItem*>(GetItems()->GetItem(i)); item && item->FPopupMenu == old) {
            // One registration serves all items that hold the old menu, since Notification goes
            // through every item; the search can stop at the first.
            old->FreeNotification(this);
            return;
        }
}

void TScListView::Loaded() {
    TScExListView::Loaded();
    UpdateHeaderImages();
}

void TScListView::UpdateHeaderImages() {
    auto* tree = qobject_cast<QTreeWidget*>(WidgetIfAllocated());
    if (!tree || ViewStyle != TViewStyle::vsReport || !GetShowColumnHeaders()) return;
    // Without a list the loop below would clear the icons; while loading or being destroyed the
    // header is left as it is.
    if (!FHeaderImages && (IsLoading() || IsDestroying())) return;
    QTreeWidgetItem* header = tree->headerItem();
    for (int i = 0; i < GetColumns()->GetCount() && i < tree->columnCount(); ++i) {
        const int index = GetColumns()->GetItem(i)->ImageIndex;
        // A column without an image gets an empty icon, which also removes one set earlier.
        const QImage image = FHeaderImages && index >= 0 ? FHeaderImages->Image(index) : QImage();
        header->setIcon(i, image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    }
    tree->header()->viewport()->update();
}

int TScListView::CompareItemsAscending(TListItem* Item1, TListItem* Item2, int Column) {
    TScSortMethod method = SortMethod;
    // The handler is called for each comparison and is given the local method, so SortMethod
    // itself stays as set.
    if (OnAutoSort) OnAutoSort(this, Column, method);
    std::string a, b;
    if (Column == 0) {
        a = Item1->GetCaption();
        b = Item2->GetCaption();
    } else {
        const int n1 = Item1->GetSubItems()->GetCount();
        const int n2 = Item2->GetSubItems()->GetCount();
        // Column 0 is the caption, so column 2 needs two sub-items and reads index 1. With one
        // sub-item against two the result is -1; when both are short the items are equal.
        if (n1 < Column) return n2 >= Column ? -1 : 0;
        if (n2 < Column) return 1;
        a = Item1->GetSubItems()->Get(Column - 1);
        b = Item2->GetSubItems()->Get(Column - 1);
    }
    // Asking in both directions turns the yes-or-no test into three results; equal texts give 0.
    if (IsGreaterBySortMethod(a, b, method)) return 1;
    if (IsGreaterBySortMethod(b, a, method)) return -1;
    return 0;
}

void TScListView::ColClick(TListColumn* Column) {
    TScExListView::ColClick(Column);
    if (!SortOnClick) return;
    const int index = Column->GetIndex();
    if (index == FLastSortedColumn) {
        // -1 makes the next click on this column sort ascending again. Clicks on column 2 leave 2,
        // -1, 2 in turn, so after a descending sort GetLastSortedColumn answers -1.
        FLastSortedColumn = -1;
        CustomSort([this](TListItem* a, TListItem* b, intptr_t column) {
            return CompareItemsDescending(a, b, static_cast<int>(column));
        }, index);
    } else {
        FLastSortedColumn = index;
        CustomSort([this](TListItem* a, TListItem* b, intptr_t column) {
            return CompareItemsAscending(a, b, static_cast<int>(column));
        }, index);
    }
}

void TScListView::KeyUp(uint16_t& Key, TShiftState Shift) {
    TScExListView::KeyUp(Key, Shift);
    if (AutoClipboardCopy && (Key == 'C' || Key == 'c') && Shift.Contains(TShiftStateFlag::ssCtrl))
        CopyToClipboard();
}

void TScListView::CopyToClipboard() {
    std::string text;
    for (int i = 0; i < GetColumns()->GetCount(); ++i) text += GetColumns()->GetItem(i)->GetCaption() + "\t";
    if (!text.empty()) text += "\r\n";
    // With nothing selected, all rows are copied. The heading line has a tab after each caption,
    // while a row has tabs only between its cells.
    const bool none = GetSelCount() == 0;
    for (int i = 0; i < GetItems()->GetCount(); ++i) {
        TListItem* item = GetItems()->GetItem(i);
        if (!none && !item->GetSelected()) continue;
        text += item->GetCaption();
        for (int k = 0; k < item->GetSubItems()->GetCount(); ++k) text += "\t" + item->GetSubItems()->Get(k);
        text += "\r\n";
    }
    Clipboard()->SetAsText(text);
}

// Answers, for each display position, the index of the column shown there. Without a widget it
// takes the pending order, and the position itself where that order is too short.
std::vector<int> TScListView::NativeColumnOrder() {
    const int count = GetColumns()->GetCount();
    std::vector<int> order(static_cast<size_t>(count));
    auto* tree = qobject_cast<QTreeWidget*>(WidgetIfAllocated());
    for (int k = 0; k < count; ++k) {
        if (tree)
            order[static_cast<size_t>(k)] = tree->header()->logicalIndex(k);
        else
            order[static_cast<size_t>(k)] = k < static_cast<int>(FPendingOrder.size()) ? FPendingOrder[static_cast<size_t>(k)] : k;
    }
    return order;
}

void TScListView::ApplyColumnOrder(const std::vector<int>& order) {
    auto* tree = qobject_cast<QTreeWidget*>(WidgetIfAllocated());
    if (!tree) {
        FPendingOrder = order;
        return;
    }
    QHeaderView* header = tree->header();
    const int count = std::min(static_cast<int>(order.size()), header->count());
    // Positions that name no column, or name one already placed, keep the
    // column that is there.
    std::vector<bool> placed(static_cast<size_t>(header->count()), false);
    for (int k = 0; k < count; ++k) {
        const int logical = order[static_cast<size_t>(k)];
        if (logical < 0 || logical >= header->count() || placed[static_cast<size_t>(logical)]) continue;
        placed[static_cast<size_t>(logical)] = true;
        // Works from left to right. With {2,0,1} on columns 0, 1, 2, the first move gives 2, 0, 1
        // and the other two find their column in place.
        header->moveSection(header->visualIndex(logical), k);
    }
    // From here on the header itself holds the order, and NativeColumnOrder reads it there.
    FPendingOrder.clear();
}

std::string TScListView::GetColumnsOrder() {
    const int count = GetColumns()->GetCount();
    if (count > MaxColumns) throw ESCLException(ScResources::STooManyColumns);
    const std::vector<int> order = NativeColumnOrder();
    std::string result;
    for (int k = 0; k < count; ++k) {
        if (k > 0) result += ",";
        // The two numbers can belong to different columns: with column 1 shown first and widths 70
        // and 367 for columns 0 and 1, the text is "1=70,0=367".
        result += std::to_string(order[static_cast<size_t>(k)]) + "=" +
                  std::to_string(GetColumns()->GetItem(k)->GetWidth());
    }
    return result;
}

void TScListView::SetColumnsOrder(const std::string& Value) {
    const int count = GetColumns()->GetCount();
    // Missing entries stay 0, and ApplyColumnOrder skips a column already placed. "1=50" on three
    // columns gives {1,0,0}, shown as 1, 0, 2.
    std::vector<int> order(MaxColumns, 0);
    TStringList entries;
    entries.SetCommaText(Value);
    for (int k = 0; k < entries.GetCount() && k < MaxColumns; ++k) {
        std::string entry = entries.Get(k);
        const size_t eq = entry.find('=');
        if (eq != std::string::npos && k < count) {
            TListColumn* column = GetColumns()->GetItem(k);
            // A width that does not convert keeps the column's current one.
            column->SetWidth(StrToIntDef(entry.substr(eq + 1), column->GetWidth()));
            entry = entry.substr(0, eq);
        }
        order[static_cast<size_t>(k)] = StrToIntDef(entry, 0);
    }
    order.resize(static_cast<size_t>(std::min(count, MaxColumns)));
    ApplyColumnOrder(order);
}

void TScListView::InitWidget() {
    TScExListView::InitWidget();
    // Passes a copy, because ApplyColumnOrder takes a reference and clears FPendingOrder itself.
    if (!FPendingOrder.empty()) ApplyColumnOrder(std::vector<int>(FPendingOrder));
    // Scrolling reaches the view as WM_HSCROLL and WM_VSCROLL.
    auto* tree = static_cast<QTreeWidget*>(WidgetIfAllocated());
    // The tree is the context object, so the connection ends with the widget. The scroll value
    // travels in the high word of wParam.
    QObject::connect(tree->horizontalScrollBar(), &QScrollBar::valueChanged, tree,
                     [this](int value) { Perform(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(value))); });
    QObject::connect(tree->verticalScrollBar(), &QScrollBar::valueChanged, tree,
                     [this](int value) { Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(value))); });
    UpdateHeaderImages();
}

void TScListView::MouseEnter(TControl* Control) {
    if (IsDesigning()) return;
    // Saved before it is overwritten, for MouseLeave to put back. Both methods return early at
    // design time, so neither half of the pair runs there.
    FSavedHintColor = Application->GetHintColor();
    Application->SetHintColor(HintColor);
    TScExListView::MouseEnter(Control);
}

void TScListView::MouseLeave(TControl* Control) {
    if (IsDesigning()) return;
    Application->SetHintColor(FSavedHintColor);
    TScExListView::MouseLeave(Control);
}

void TScListView::ParentColorChanged() {
    TScExListView::ParentColorChanged();
    if (OnParentColorChange) OnParentColorChange(this);
}

void TScListView::DispatchHandlers(TMessage& Message) {
    // The base handles the message first, so the scroll events are raised after its handling.
    TScExListView::DispatchHandlers(Message);
    if (Message.Msg != WM_HSCROLL && Message.Msg != WM_VSCROLL) return;
    UpdateHeaderImages();
    if (Message.Msg == WM_HSCROLL && OnHorizontalScroll) OnHorizontalScroll(this);
    if (Message.Msg == WM_VSCROLL && OnVerticalScroll) OnVerticalScroll(this);
}
