// The list view: header-click sorting, Ctrl+C copying, column order storage.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

#include "controls/standard/ScListView.h"
#include "gui/Clipbrd.h"
#include "gui/GuiTest.h"
#include "gui/Menus.h"

using namespace guitest;

namespace {

// Counts leading digits with at most one separator, which belongs to the prefix if something
// follows it. "12." gives 2, "12.a" gives 3, and "1,2,3" stops before the second comma at 3. A
// sign is not accepted, so "-5" gives 0.
TEST(ScListViewSortTest, NumericPrefixLength) {
    const std::pair<const char*, int> cases[] = {
        {"12.5 kg", 4}, {"12.", 2}, {"12.a", 3}, {"1,2,3", 3}, {"-5", 0}, {"", 0}, {"007", 3}};
    for (const auto& [text, length] : cases) EXPECT_EQ(NumericPrefixLength(text), length) << text;
}

TEST(ScListViewSortTest, IsGreaterBySortMethod) {
    using M = TScSortMethod;
    struct Case {
        const char* a;
        const char* b;
        M method;
        // Strictly greater: equal values give false, as with "1,50" and "1,5" compared as
        // currency.
        bool greater;
    } cases[] = {
        {"10 kg", "9 kg", M::smAutomatic, true},
        {"abc", "10", M::smAutomatic, true},      // no number on one side: ordinal
        {"", "abc", M::smAutomatic, false},       // blanks first
        {"abc", "  ", M::smAutomatic, true},
        {"b", "B", M::smAlphabetic, true},
        {"b", "B", M::smNonCaseSensitive, false},
        {"10", "9", M::smAlphabetic, false},
        {"10", "9", M::smNumeric, true},
        {"2,5", "10", M::smNumeric, false},       // the platform's pt-BR decimal comma
        {"x", "3", M::smNumeric, false},          // not a number: counts as 0
        // Whole numbers past a double's 53 bits, by every digit.
        {"9007199254740993", "9007199254740992", M::smNumeric, true},
        {"9223372036854775807", "9223372036854775806", M::smNumeric, true},
        {"-9223372036854775807", "-9223372036854775808", M::smNumeric, true},
        {"9223372036854775806", "9223372036854775807", M::smNumeric, false},
        {"9007199254740993 kg", "9007199254740992 kg", M::smAutomatic, true},
        {"02/01/2026", "31/12/2025", M::smDate, true},
        {"10:00", "9:30", M::smTime, true},
        {"1,50", "1,5", M::smCurrency, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsGreaterBySortMethod(c.a, c.b, c.method), c.greater) << c.a << " vs " << c.b;
    // Unlike smNumeric, which counts unreadable text as 0, the date method raises on it, so a
    // caller sorting by date has to expect the exception.
    EXPECT_THROW(IsGreaterBySortMethod("no date", "01/01/2026", M::smDate), EConvertError);
}

class ScListViewTest : public ::testing::Test {
protected:
    // The four rows cover the awkward cases: numbers whose text order differs from their numeric
    // order, an empty caption, and a row that lacks the sub-item.
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBounds(0, 0, 460, 220);
        View = new TScListView(Form);
        View->SetParent(Form);
        View->SetBounds(0, 0, 460, 200);
        // Headers and sub-item columns are shown in report style, which the header clicks depend
        // on.
        View->ViewStyle = TViewStyle::vsReport;
        TListColumn* c0 = View->GetColumns()->Add();
        c0->SetCaption("Matrícula");
        c0->SetWidth(70);
        TListColumn* c1 = View->GetColumns()->Add();
        c1->SetCaption("Nome do Aluno");
        c1->SetWidth(367);
        AddRow("10", "Carla");
        AddRow("9", "Bruno");
        AddRow("100", "");
        // AddRow gave this row an empty sub-item. Clearing the list makes it differ from a row
        // whose sub-item is blank.
        View->GetItems()->GetItem(2)->GetSubItems()->Clear();   // no sub-item at all
        AddRow("", "Ana");
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        delete Form;
        Application->ProcessMessages();
    }
    void AddRow(const std::string& id, const std::string& name) {
        TListItem* item = View->GetItems()->Add();
        item->SetCaption(id);
        item->GetSubItems()->Add(name);
    }
    // Joins the captions in display order, each in brackets so that an empty one stays visible;
    // after SetUp this gives "[10][9][100][]".
    std::string Captions() {
        std::string s;
        for (int i = 0; i < View->GetItems()->GetCount(); ++i) s += "[" + View->GetItems()->GetItem(i)->GetCaption() + "]";
        return s;
    }
    // Sends a real press and release to the header's viewport, the widget that receives its mouse
    // events, so the whole path from click to sort is exercised.
    void ClickHeader(int column) {
        auto* tree = static_cast<QTreeWidget*>(View->GetWidget());
        QHeaderView* header = tree->header();
        // Ten pixels inside the section keeps clear of its edge, where a press would start
        // resizing the column.
        const int x = header->sectionViewportPosition(column) + 10;
        QWidget* target = header->viewport();
        const QPoint p(x, header->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, p, target->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, target->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
        Application->ProcessMessages();
    }
    TForm* Form = nullptr;
    TScListView* View = nullptr;
};

TEST_F(ScListViewTest, HeaderClicksSortAscendingThenDescending) {
    ClickHeader(0);
    // The automatic method compares by number with blanks first, so 9 precedes 10 and 100.
    EXPECT_EQ(Captions(), "[][9][10][100]");
    EXPECT_EQ(View->GetLastSortedColumn(), 0);
    ClickHeader(0);
    EXPECT_EQ(Captions(), "[100][10][9][]");
    // The descending sort resets this to -1, and so the third click on the same column starts
    // ascending again.
    EXPECT_EQ(View->GetLastSortedColumn(), -1);
    ClickHeader(0);
    EXPECT_EQ(Captions(), "[][9][10][100]");
    // Another column always starts ascending; the item without the sub-item
    // comes first.
    ClickHeader(1);
    // By name the order is the missing sub-item, Ana, Bruno, Carla. Ana's row has the empty
    // caption.
    EXPECT_EQ(Captions(), "[100][][9][10]");
    SaveGrab(View, "ScListView_sorted");
}

TEST_F(ScListViewTest, AutoSortEventChoosesTheMethodPerColumn) {
    int calls = 0;
    // The method comes in by reference, so the handler can replace it for the column being sorted.
    View->OnAutoSort = [&](TObject*, int column, TScSortMethod& method) {
        ++calls;
        if (column == 0) method = TScSortMethod::smAlphabetic;
    };
    ClickHeader(0);
    EXPECT_GT(calls, 0);
    // As text "10" comes before "100" and both before "9", unlike the numeric order.
    EXPECT_EQ(Captions(), "[][10][100][9]");
    // The handler's choice holds for that sort and does not overwrite the view's own setting.
    EXPECT_EQ(View->SortMethod, TScSortMethod::smAutomatic);
}

TEST_F(ScListViewTest, HeaderClicksDoNotSortWithoutColumnClickOrSortOnClick) {
    // Either switch alone is enough to stop the sorting, so SortOnClick is turned back on before
    // column clicks are turned off. The rows stay in the order they were added.
    View->SortOnClick = false;
    ClickHeader(0);
    EXPECT_EQ(Captions(), "[10][9][100][]");
    View->SortOnClick = true;
    View->SetColumnClick(false);
    ClickHeader(0);
    EXPECT_EQ(Captions(), "[10][9][100][]");
}

TEST_F(ScListViewTest, CtrlCCopiesHeaderAndSelectedOrAllRows) {
    View->SetFocus();
    PressKey(View, 'C', Qt::ControlModifier);
    // With nothing selected all rows are copied. The header line ends with a tab after its last
    // caption, the rows do not. The row without a sub-item is just "100", and the one with an
    // empty caption begins with the tab.
    EXPECT_EQ(Clipboard()->GetAsText(),
              "Matrícula\tNome do Aluno\t\r\n10\tCarla\r\n9\tBruno\r\n100\r\n\tAna\r\n");

    // Needed before two rows can be selected at once.
    View->SetMultiSelect(true);
    View->GetItems()->GetItem(1)->SetSelected(true);
    View->GetItems()->GetItem(3)->SetSelected(true);
    PressKey(View, 'C', Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Clipboard()->GetAsText(), "Matrícula\tNome do Aluno\t\r\n9\tBruno\r\n\tAna\r\n");

    // A known text on the clipboard shows whether the next key press copied anything.
    Clipboard()->SetAsText("kept");
    PressKey(View, 'C');   // no Ctrl
    EXPECT_EQ(Clipboard()->GetAsText(), "kept");
    View->AutoClipboardCopy = false;
    PressKey(View, 'C', Qt::ControlModifier);
    // Looks just for the header line, by which the view's own copy can be recognised.
    EXPECT_EQ(Clipboard()->GetAsText().find("Matrícula\t"), std::string::npos);
}

TEST_F(ScListViewTest, ColumnsOrderStoresOrderAndWidths) {
    // Each entry is a column index and its width, and the entries stand in display order.
    View->SetColumnsOrder("0=70,1=367");
    EXPECT_EQ(View->GetColumns()->GetItem(0)->GetWidth(), 70);
    EXPECT_EQ(View->GetColumns()->GetItem(1)->GetWidth(), 367);
    EXPECT_EQ(View->GetColumnsOrder(), "0=70,1=367");

    View->SetColumnsOrder("1=80,0=200");
    EXPECT_EQ(View->GetColumnsOrder(), "1=80,0=200");
    auto* tree = static_cast<QTreeWidget*>(View->GetWidget());
    // Column 1 was named first, so it must also stand first in the visible header, not just in the
    // stored text.
    EXPECT_EQ(tree->header()->visualIndex(1), 0);
    SaveGrab(View, "ScListView_reordered");

    // A width that is no number keeps the width; an order that is none puts
    // column 0 there.
    View->SetColumnsOrder("x=abc,1");
    // The 80 comes from the first entry set before, "1=80": since "abc" gives no number, that
    // width stays.
    EXPECT_EQ(View->GetColumns()->GetItem(0)->GetWidth(), 80);
    EXPECT_EQ(tree->header()->visualIndex(0), 0);
}

TEST_F(ScListViewTest, ColumnsOrderBeforeTheWindowExists) {
    auto* view = new TScListView(Form);
    view->GetColumns()->Add()->SetCaption("A");
    view->GetColumns()->Add()->SetCaption("B");
    view->SetBounds(0, 0, 60, 60);   // narrower than the columns: none is stretched
    // The view has no parent and so no window yet. The order has to be remembered and still hold
    // once HandleNeeded creates the window.
    view->SetColumnsOrder("1=40,0=50");
    EXPECT_EQ(view->GetColumnsOrder(), "1=40,0=50");
    view->SetParent(Form);
    view->HandleNeeded();
    EXPECT_EQ(view->GetColumnsOrder(), "1=40,0=50");
}

TEST_F(ScListViewTest, HeaderImagesShowInTheHeaderAndAreForgottenWhenFreed) {
    auto* images = new TImageList(Form);
    TBitmap picture;
    picture.SetSize(16, 16);
    picture.GetCanvas()->GetBrush()->SetColor(clRed);
    picture.GetCanvas()->FillRect(Rect(0, 0, 16, 16));
    images->Add(&picture, nullptr);
    // Column 0 gets no image index, which is why its header icon is expected to stay empty.
    View->GetColumns()->GetItem(1)->ImageIndex = 0;
    View->SetHeaderImages(images);
    auto* tree = static_cast<QTreeWidget*>(View->GetWidget());
    EXPECT_FALSE(tree->headerItem()->icon(1).isNull());
    EXPECT_TRUE(tree->headerItem()->icon(0).isNull());
    SaveGrab(View, "ScListView_headerImages");
    // The list is freed while the view still refers to it. The view has to drop its pointer and
    // take the icon out of the header, or it would be left with a dangling reference.
    delete images;
    EXPECT_EQ(View->GetHeaderImages(), nullptr);
    EXPECT_TRUE(tree->headerItem()->icon(1).isNull());
}

TEST_F(ScListViewTest, ScrollingFiresTheScrollEvents) {
    // Forty more rows exceed the view's height of 200, so the vertical bar has a range to move in.
    for (int i = 0; i < 40; ++i) AddRow(std::to_string(i), "Aluno " + std::to_string(i));
    Application->ProcessMessages();
    int vertical = 0, horizontal = 0;
    View->OnVerticalScroll = [&](TObject* sender) {
        EXPECT_EQ(sender, View);
        ++vertical;
    };
    View->OnHorizontalScroll = [&](TObject*) { ++horizontal; };
    auto* tree = static_cast<QTreeWidget*>(View->GetWidget());
    tree->verticalScrollBar()->setValue(5);
    EXPECT_EQ(vertical, 1);
    EXPECT_EQ(horizontal, 0);
}

TEST_F(ScListViewTest, ItemsKeepThePopupMenuOfTheirMakingUntilItIsFreed) {
    // A menu of the view's own form and one that no component owns: the
    // view hears of either's end.
    for (const bool ownedByTheForm : {true, false}) {
        SCOPED_TRACE(ownedByTheForm ? "menu owned by the form" : "menu without an owner");
        // Looks the item up by its current position at each call, so the same index can mean
        // another row after an insertion. The result is null if the item is of another class.
        auto item = [this](int i) { return dynamic_cast<TScListItem*>(View->GetItems()->GetItem(i)); };
        // The second round starts without the rows of the first, which keeps the indexes below
        // valid.
        View->GetItems()->Clear();
        AddRow("1", "before any menu");
        auto* first = new TPopupMenu(ownedByTheForm ? Form : nullptr);
        View->SetPopupMenu(first);
        // A row takes the menu the view has at the moment the row is made; changing the view's
        // menu later does not touch existing rows.
        AddRow("2", "with the first");
        auto* second = new TPopupMenu(ownedByTheForm ? Form : nullptr);
        View->SetPopupMenu(second);
        AddRow("3", "with the second");
        // Inserting at the front moves the others down by one: "1" is now item 1, "2" item 2 and
        // "3" item 3, while the new row takes the current menu, the second.
        View->GetItems()->Insert(0)->SetCaption("0");
        ASSERT_NE(item(0), nullptr);
        EXPECT_EQ(item(0)->GetPopupMenu(), second);
        EXPECT_EQ(item(1)->GetPopupMenu(), nullptr);
        EXPECT_EQ(item(2)->GetPopupMenu(), first);
        EXPECT_EQ(item(3)->GetPopupMenu(), second);
        // The view no longer shows the first menu, yet its items hear of its end.
        delete first;
        EXPECT_EQ(item(2)->GetPopupMenu(), nullptr);
        EXPECT_EQ(item(3)->GetPopupMenu(), second);
        delete second;
        // The second menu was also the view's current one, so the view's own reference must go
        // along with those of the rows.
        EXPECT_EQ(View->GetPopupMenu(), nullptr);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(item(i)->GetPopupMenu(), nullptr) << i;
        AddRow("4", "after the menus");
        EXPECT_EQ(item(4)->GetPopupMenu(), nullptr);
    }
}

TEST_F(ScListViewTest, TooManyColumnsRaise) {
    // With the two columns from SetUp this makes 1025. Adding them succeeds; the exception comes
    // when the order is read.
    for (int i = 0; i < 1023; ++i) View->GetColumns()->Add();
    try {
        View->GetColumnsOrder();
        FAIL();
    } catch (const ESCLException& e) {
        EXPECT_STREQ(e.what(), "TScListView.GetColumnsOrder: too many columns");
    }
}

}  // namespace
