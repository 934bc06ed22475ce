// Page controls, list views, status bars, progress bars, date pickers,
// image lists, radio groups and panels.
#include <gtest/gtest.h>

#include <climits>

#include <QBackingStore>
#include <QDateTimeEdit>
#include <QProgressBar>
#include <QTabBar>
#include <QTreeWidget>

#include <cstdlib>
#include <ctime>
#include <string>

#include "gui/ComCtrls.h"
#include "gui/ExtCtrls.h"
#include "gui/GuiTest.h"
#include "rtl/DateUtils.h"

using namespace guitest;

namespace {

class ComCtrlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBounds(0, 0, 500, 400);
    }
    void TearDown() override {
        delete Form;
        Application->ProcessMessages();
    }
    template <typename T>
    T* Add(TWinControl* parent = nullptr) {
        auto* control = new T(Form);
        control->SetParent(parent ? parent : Form);
        return control;
    }
    void ShowForm() {
        Form->Show();
        Application->ProcessMessages();
    }
    TForm* Form = nullptr;
};

TEST_F(ComCtrlsTest, ClickingATabChangesThePageUnlessOnChangingRefuses) {
    auto* pages = Add<TPageControl>();
    pages->SetBounds(10, 10, 300, 200);
    auto* first = new TTabSheet(Form);
    first->SetPageControl(pages);
    first->SetCaption("Endereço");
    auto* second = new TTabSheet(Form);
    second->SetPageControl(pages);
    second->SetCaption("Estágio");
    ShowForm();
    EXPECT_EQ(pages->GetActivePage(), first);
    EXPECT_TRUE(first->GetVisible());
    EXPECT_FALSE(second->GetVisible());

    bool allow = false;
    int changes = 0;
    pages->OnChanging = [&](TObject*, bool& allowChange) { allowChange = allow; };
    pages->OnChange = [&](TObject*) { ++changes; };
    auto* tabs = pages->GetWidget()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(1), "Estágio");

    tabs->setCurrentIndex(1);   // as a click on the tab does
    EXPECT_EQ(pages->GetActivePage(), first);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(changes, 0);

    allow = true;
    tabs->setCurrentIndex(1);
    EXPECT_EQ(pages->GetActivePage(), second);
    EXPECT_TRUE(second->GetVisible());
    EXPECT_FALSE(first->GetVisible());
    EXPECT_EQ(changes, 1);

    // Choosing the page in code tells nobody.
    pages->SetActivePageIndex(0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(first->GetBoundsRect(), pages->GetDisplayRect());

    second->SetTabVisible(false);
    EXPECT_EQ(second->GetTabIndex(), -1);
    EXPECT_FALSE(tabs->isTabVisible(1));
}

class ListViewTest : public ComCtrlsTest {
protected:
    void SetUp() override {
        ComCtrlsTest::SetUp();
        View = Add<TListView>();
        View->SetBounds(10, 10, 400, 200);
        View->SetCheckboxes(true);
        View->SetRowSelect(true);
        for (const char* caption : {"Código", "Turma", "Nome", "Créditos"}) View->GetColumns()->Add()->SetCaption(caption);
        View->GetColumns()->GetItem(0)->SetWidth(100);
        View->GetColumns()->GetItem(3)->SetAlignment(taRightJustify);
    }
    TListItem* AddRow(const char* code, const char* name, const char* credits) {
        TListItem* item = View->GetItems()->Add();
        item->SetCaption(code);
        item->GetSubItems()->Add("A");
        item->GetSubItems()->Add(name);
        item->GetSubItems()->Add(credits);
        return item;
    }
    QTreeWidget* Tree() { return static_cast<QTreeWidget*>(View->GetWidget()); }
    TListView* View = nullptr;
};

TEST_F(ListViewTest, RowsShowCaptionsSubItemsAndChecks) {
    AddRow("MAT101", "Cálculo I", "4");
    AddRow("FIS101", "Física I", "4");
    ShowForm();
    ASSERT_EQ(Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(Tree()->headerItem()->text(2), "Nome");
    EXPECT_EQ(Tree()->topLevelItem(1)->text(2), "Física I");
    EXPECT_EQ(Tree()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(View->GetColumns()->GetItem(0)->GetWidth(), 100);
    View->GetItems()->GetItem(1)->SetChecked(true);
    EXPECT_EQ(Tree()->topLevelItem(1)->checkState(0), Qt::Checked);
    View->GetItems()->GetItem(0)->GetSubItems()->Put(1, "Cálculo II");
    EXPECT_EQ(Tree()->topLevelItem(0)->text(2), "Cálculo II");
}

TEST_F(ListViewTest, ThePressOnACheckBoxTogglesItBeforeOnMouseDown) {
    AddRow("MAT101", "Cálculo I", "4");
    AddRow("FIS101", "Física I", "4");
    ShowForm();
    std::vector<bool> seen;
    View->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
        seen.push_back(View->GetItems()->GetItem(1)->GetChecked());
    };
    std::vector<TItemChange> changes;
    View->OnChange = [&](TObject*, TListItem*, TItemChange change) { changes.push_back(change); };
    // The check box of the second row, in the view's client coordinates.
    QTreeWidgetItem* node = Tree()->topLevelItem(1);
    const QRect cell = Tree()->visualItemRect(node);
    const int indicator = Tree()->style()->pixelMetric(QStyle::PM_IndicatorWidth);
    const QPoint at = Tree()->viewport()->mapTo(Tree(), QPoint(cell.left() + 3 + indicator / 2, cell.center().y()));
    Click(View, at.x(), at.y());
    EXPECT_TRUE(View->GetItems()->GetItem(1)->GetChecked());
    EXPECT_EQ(seen, std::vector<bool>{true});
    EXPECT_NE(std::find(changes.begin(), changes.end(), TItemChange::ctState), changes.end());
    // A press on the text selects without toggling.
    const QPoint text = Tree()->viewport()->mapTo(Tree(), Tree()->visualItemRect(Tree()->topLevelItem(0)).center());
    Click(View, text.x(), text.y());
    EXPECT_FALSE(View->GetItems()->GetItem(0)->GetChecked());
    EXPECT_EQ(View->GetSelected(), View->GetItems()->GetItem(0));
}

TEST_F(ListViewTest, SortedViewsKeepRowsInCaptionOrder) {
    View->SetSortType(TListSortType::stText);
    AddRow("QUI101", "Química", "2");
    AddRow("FIS101", "Física I", "4");
    AddRow("MAT101", "Cálculo I", "4");
    ShowForm();
    std::vector<std::string> captions;
    for (int i = 0; i < View->GetItems()->GetCount(); ++i) captions.push_back(View->GetItems()->GetItem(i)->GetCaption());
    EXPECT_EQ(captions, (std::vector<std::string>{"FIS101", "MAT101", "QUI101"}));
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), "FIS101");

    // OnCompare decides when it is assigned.
    View->OnCompare = [](TObject*, TListItem* a, TListItem* b, int, int& compare) {
        compare = -AnsiCompareStr(a->GetCaption(), b->GetCaption());
    };
    View->AlphaSort();
    EXPECT_EQ(View->GetItems()->GetItem(0)->GetCaption(), "QUI101");
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), "QUI101");
}

TEST_F(ListViewTest, SmallImagesShowBesideTheCaption) {
    auto* images = new TImageList(Form);
    TBitmap strip;
    strip.SetSize(32, 16);
    strip.GetCanvas()->GetBrush()->SetColor(clRed);
    strip.GetCanvas()->FillRect(Rect(0, 0, 16, 16));
    strip.GetCanvas()->GetBrush()->SetColor(clBlue);
    strip.GetCanvas()->FillRect(Rect(16, 0, 32, 16));
    EXPECT_EQ(images->Add(&strip, nullptr), 0);
    EXPECT_EQ(images->GetCount(), 2);
    EXPECT_EQ(FromQColor(images->Image(1).pixelColor(3, 3)), clBlue);
    View->SetSmallImages(images);
    TListItem* item = AddRow("MAT101", "Cálculo I", "4");
    item->SetImageIndex(1);
    ShowForm();
    EXPECT_FALSE(Tree()->topLevelItem(0)->icon(0).isNull());
    SaveGrab(View, "list-view");
}

TEST_F(ComCtrlsTest, StatusBarPanelsBecomeTheBarsPartsAndTexts) {
    auto* bar = Add<TStatusBar>();
    std::vector<UINT> sent;
    const TWndMethod previous = bar->GetWindowProc();
    bar->SetWindowProc(TWndMethod([&](TMessage& m) {
        if (m.Msg == SB_SETPARTS || m.Msg == SB_SETTEXT) sent.push_back(m.Msg);
        previous(m);
    }));
    TStatusPanel* first = bar->GetPanels()->Add();
    first->SetWidth(120);
    first->SetText("Situação da Matrícula: Cursando");
    TStatusPanel* second = bar->GetPanels()->Add();
    second->SetAlignment(taRightJustify);
    second->SetText("v3");
    ShowForm();
    EXPECT_EQ(bar->GetAlign(), TAlign::alBottom);
    EXPECT_EQ(bar->GetTop(), Form->GetClientHeight() - bar->GetHeight());
    EXPECT_FALSE(sent.empty());

    int32_t edges[4] = {};
    ASSERT_EQ(bar->Perform(SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)), 2);
    EXPECT_EQ(edges[0], 120);
    EXPECT_EQ(edges[1], -1);
    char text[64] = {};
    bar->Perform(SB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "\t\tv3");

    // What others put in the bar directly shows as they put it.
    const int32_t whole[1] = {-1};
    bar->Perform(SB_SETPARTS, 1, reinterpret_cast<LPARAM>(whole));
    bar->Perform(SB_SETTEXT, 0 | SBT_NOBORDERS, reinterpret_cast<LPARAM>("Dica"));
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(bar->Perform(SB_GETTEXTLENGTH, 0))), 4);
    EXPECT_EQ(HIWORD(static_cast<uintptr_t>(bar->Perform(SB_GETTEXTLENGTH, 0))), SBT_NOBORDERS);
    bar->SetWindowProc(previous);
}

// The size grip: three pairs of diagonal lines in the bar's corner, each
// a highlight line from the bottom edge to the right edge and a shadow
// line just inside it; the rest of the corner keeps the bar's colour. So
// it stays as the bar's colour and size change, in a grab and on the
// window itself.
TEST_F(ComCtrlsTest, AStatusBarDrawsItsSizeGripInItsCorner) {
    auto* bar = Add<TStatusBar>();
    bar->SetSimplePanel(true);
    ShowForm();
    auto check = [](const QImage& image, TColor face) {
        const int w = image.width(), h = image.height();
        EXPECT_EQ(PixelAt(image, w - 3, h - 14), face);
        for (int i = 0; i < 3; ++i) {
            const int d = 4 + i * 4;
            for (int k = 0; k < d; ++k)
                EXPECT_EQ(PixelAt(image, w - d + k, h - 1 - k), ColorToRGB(clBtnHighlight)) << d << " " << k;
            for (int k = 0; k + 1 < d; ++k)
                EXPECT_EQ(PixelAt(image, w - d + 1 + k, h - 1 - k), ColorToRGB(clBtnShadow)) << d << " " << k;
            // Inside it, off the bar's edges, up to the next pair.
            for (int k = 1; k + 4 <= d; ++k)
                EXPECT_EQ(PixelAt(image, w - d + 2 + k, h - 1 - k), face) << d << " " << k;
        }
        // Nothing of the grip left of its square or above it.
        EXPECT_EQ(PixelAt(image, w - 14, h - 3), face);
    };
    struct TCase {
        const char* What;
        std::function<void()> Change;
    };
    const TCase cases[] = {
        {"as shown", [] {}},
        {"coloured", [&] { bar->SetColor(static_cast<TColor>(0x80C0FF)); }},
        {"narrower", [&] { Form->SetWidth(Form->GetWidth() - 37); }},
        {"coloured again", [&] { bar->SetColor(static_cast<TColor>(0xC0FFC0)); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        c.Change();
        Application->ProcessMessages();
        const TColor face = ColorToRGB(bar->GetColor());
        check(bar->GrabImage(), face);
        // The window's own picture of the bar.
        QWidget* window = Form->GetWidget();
        ASSERT_NE(window->backingStore(), nullptr);
        QPaintDevice* device = window->backingStore()->paintDevice();
        ASSERT_EQ(device->devType(), QInternal::Image);
        const QPoint at = bar->GetWidget()->mapTo(window, QPoint(0, 0));
        check(static_cast<QImage*>(device)->copy(QRect(at, bar->GetWidget()->size())), face);
    }
}

TEST_F(ComCtrlsTest, ProgressAndDatesKeepTheirValues) {
    auto* progress = Add<TProgressBar>();
    progress->SetMax(500);
    progress->SetPosition(10);
    progress->StepBy(5);
    auto* picker = Add<TDateTimePicker>();
    picker->SetTop(40);
    picker->SetDate(EncodeDate(2009, 3, 5));
    int changes = 0;
    picker->OnChange = [&](TObject*) { ++changes; };
    ShowForm();
    auto* bar = static_cast<QProgressBar*>(progress->GetWidget());
    EXPECT_EQ(bar->maximum(), 500);
    EXPECT_EQ(bar->value(), 15);
    progress->SetPosition(900);
    EXPECT_EQ(progress->GetPosition(), 500);

    auto* edit = static_cast<QDateTimeEdit*>(picker->GetWidget());
    EXPECT_EQ(edit->displayFormat(), "dd/MM/yyyy");
    EXPECT_EQ(edit->date(), QDate(2009, 3, 5));
    EXPECT_TRUE(edit->calendarPopup());
    edit->setDate(QDate(2010, 1, 2));   // the user picks a day
    EXPECT_EQ(changes, 1);
    EXPECT_DOUBLE_EQ(picker->GetDate(), EncodeDate(2010, 1, 2));
}

// A step past either end of a bar that spans the whole int range stops at
// that end: the position wrapped round to the other end of int, and the
// bar showed itself empty a step before full (or full before empty).
TEST_F(ComCtrlsTest, AStepPastTheEndsOfIntStopsAtThem) {
    auto* progress = Add<TProgressBar>();
    progress->SetMax(INT_MAX);
    progress->SetMin(INT_MIN);
    struct TCase {
        int From, Step, To;
    };
    for (const TCase& c : {TCase{INT_MAX - 5, 10, INT_MAX}, TCase{INT_MIN + 5, -10, INT_MIN},
                           TCase{1, INT_MAX, INT_MAX}, TCase{-2, INT_MIN, INT_MIN}, TCase{7, 3, 10}}) {
        SCOPED_TRACE(std::to_string(c.From) + " " + std::to_string(c.Step));
        progress->SetPosition(c.From);
        progress->StepBy(c.Step);
        EXPECT_EQ(progress->GetPosition(), c.To);
        progress->SetPosition(c.From);
        progress->Step = c.Step;
        progress->StepIt();
        EXPECT_EQ(progress->GetPosition(), c.To);
    }
}

// The system's zone for the life of the object, the former one after.
class ZoneOfTheSystem {
public:
    explicit ZoneOfTheSystem(const char* zone) {
        if (const char* old = std::getenv("TZ")) FOld = old, FHadOld = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneOfTheSystem() {
        if (FHadOld) setenv("TZ", FOld.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string FOld;
    bool FHadOld = false;
};

// A date-time belongs to no zone: under a system zone whose clocks went
// from 00:00 to 01:00 on 2018-11-04 (and from 00:00 back to 23:00 on
// 2019-02-17), the picker shows and takes every moment of those days as
// it is, where a day picked in the skipped hour became its 01:00 and the
// picker kept showing the day before when given its midnight.
TEST_F(ComCtrlsTest, ThePickerTakesTheMomentsAClockChangeSkipsOrRepeats) {
    ZoneOfTheSystem zone("America/Sao_Paulo");
    auto* picker = Add<TDateTimePicker>();
    ShowForm();
    auto* edit = static_cast<QDateTimeEdit*>(picker->GetWidget());
    picker->SetDateTime(EncodeDate(2018, 11, 3));
    edit->setDate(QDate(2018, 11, 4));   // the user picks the day
    EXPECT_EQ(DateTimeToStr(picker->GetDateTime()), "04/11/2018");
    const TDateTime moments[] = {EncodeDate(2018, 11, 4), EncodeDateTime(2018, 11, 4, 0, 30, 0, 0),
                                 EncodeDateTime(2019, 2, 16, 23, 30, 0, 0), EncodeDate(2019, 2, 17)};
    for (const TDateTime moment : moments) {
        SCOPED_TRACE(DateTimeToStr(moment));
        picker->SetDateTime(moment);
        EXPECT_EQ(edit->date(), QDate(YearOf(moment), MonthOf(moment), DayOf(moment)));
        EXPECT_EQ(edit->time().msecsSinceStartOfDay(), std::lround((moment - std::trunc(moment)) * MSecsPerDay));
        picker->SetDateTime(EncodeDate(2000, 1, 1));
        // The user types the day, then the time.
        edit->setDate(QDate(YearOf(moment), MonthOf(moment), DayOf(moment)));
        edit->setTime(QTime::fromMSecsSinceStartOfDay(
            static_cast<int>(std::lround((moment - std::trunc(moment)) * MSecsPerDay))));
        EXPECT_EQ(DateTimeToStr(picker->GetDateTime()), DateTimeToStr(moment));
    }
}

// Before 1899-12-30 a moment's time of day counts forward from the day's
// midnight: the picker shows, splits and takes such moments as they are,
// as it does at the calendar's last day.
TEST_F(ComCtrlsTest, ThePickerShowsAndTakesMomentsBeforeTheOrigin) {
    auto* picker = Add<TDateTimePicker>();
    ShowForm();
    auto* edit = static_cast<QDateTimeEdit*>(picker->GetWidget());
    const struct {
        QDateTime Shown;
        TDateTime Moment;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), EncodeDateTime(1899, 12, 29, 6, 0, 0, 0)},
        {QDateTime(QDate(1899, 12, 29), QTime(18, 30, 15)), EncodeDateTime(1899, 12, 29, 18, 30, 15, 0)},
        {QDateTime(QDate(1800, 1, 1), QTime(0, 0, 1)), EncodeDateTime(1800, 1, 1, 0, 0, 1, 0)},
        {QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)), EncodeDateTime(9999, 12, 31, 23, 59, 59, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(DateTimeToStr(c.Moment));
        picker->SetDateTime(c.Moment);
        EXPECT_EQ(edit->dateTime(), c.Shown);
        EXPECT_EQ(picker->GetDate(), std::trunc(c.Moment));
        EXPECT_EQ(DateTimeToStr(picker->GetTime()), DateTimeToStr(std::fabs(c.Moment - std::trunc(c.Moment))));
        picker->SetDateTime(0);
        edit->setDateTime(c.Shown);   // the user picks the moment
        EXPECT_EQ(DateTimeToStr(picker->GetDateTime()), DateTimeToStr(c.Moment));
        picker->SetDate(EncodeDate(1899, 12, 28));
        picker->SetTime(c.Moment);
        EXPECT_EQ(edit->dateTime(), QDateTime(QDate(1899, 12, 28), c.Shown.time()));
    }
}

// A moment a hair short of a midnight (the float error of a sum of a day
// and its time) shows in the picker as that midnight, the day its text
// shows: the picker showed the midnight of the day before, a whole day
// earlier, and a key there took that day. So too before 1899-12-30.
TEST_F(ComCtrlsTest, AMomentAHairShortOfMidnightShowsThatMidnight) {
    auto* picker = Add<TDateTimePicker>();
    ShowForm();
    auto* edit = static_cast<QDateTimeEdit*>(picker->GetWidget());
    const TDateTime hair = 1e-9;   // under a tenth of a millisecond
    const struct {
        TDateTime Moment;
        QDateTime Shown;
    } cases[] = {
        {EncodeDate(2020, 2, 29) - hair, QDateTime(QDate(2020, 2, 29), QTime(0, 0))},
        {EncodeDate(2020, 2, 28) + hair, QDateTime(QDate(2020, 2, 28), QTime(0, 0))},
        {EncodeDateTime(2020, 2, 28, 23, 59, 59, 999), QDateTime(QDate(2020, 2, 28), QTime(23, 59, 59, 999))},
        {EncodeDate(1850, 6, 15) - (1 - hair), QDateTime(QDate(1850, 6, 16), QTime(0, 0))},
        {EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(DateTimeToStr(c.Moment));
        picker->SetDateTime(c.Moment);
        EXPECT_EQ(edit->dateTime(), c.Shown);
        EXPECT_EQ(edit->date().toString("dd/MM/yyyy").toStdString(), FormatDateTime("dd/mm/yyyy", c.Moment));
    }
}

TEST_F(ComCtrlsTest, DatePicturesTranslateToQt) {
    struct TCase {
        const char* Picture;
        const char* Qt;
    };
    const TCase cases[] = {
        {"dd/mm/yyyy", "dd/MM/yyyy"},
        {"d/m/yy", "d/M/yy"},
        {"hh:nn:ss", "hh:mm:ss"},
        {"hh:mm", "hh:mm"},
        {"dddd, d' de 'mmmm' de 'yyyy", "dddd, d' de 'MMMM' de 'yyyy"},
    };
    for (const TCase& c : cases) EXPECT_EQ(ToQtDateTimeFormat(c.Picture), c.Qt) << c.Picture;
}

TEST_F(ComCtrlsTest, RadioGroupsLayTheirButtonsOutAndClickOnChoice) {
    auto* group = Add<TRadioGroup>();
    group->SetBounds(10, 10, 300, 100);
    group->SetCaption("Estado Civil");
    group->SetColumns(3);
    for (const char* item : {"&Solteiro", "&Casado", "S&eparado", "&Divorciado", "&Outros"})
        group->GetItems()->Add(item);
    int clicks = 0;
    group->OnClick = [&](TObject*) { ++clicks; };
    ShowForm();
    ASSERT_EQ(group->GetButtonCount(), 5);
    // Two rows in three columns.
    EXPECT_EQ(group->GetButton(2)->GetLeft(), group->GetButton(0)->GetLeft() + (300 - 10) / 3);
    EXPECT_EQ(group->GetButton(1)->GetLeft(), group->GetButton(0)->GetLeft());
    EXPECT_GT(group->GetButton(1)->GetTop(), group->GetButton(0)->GetTop());
    Click(group->GetButton(3), 8, group->GetButton(3)->GetHeight() / 2);
    EXPECT_EQ(group->GetItemIndex(), 3);
    EXPECT_EQ(clicks, 1);
    group->SetItemIndex(1);
    EXPECT_TRUE(group->GetButton(1)->GetChecked());
    EXPECT_FALSE(group->GetButton(3)->GetChecked());
    SaveGrab(group, "radio-group");
}

TEST_F(ComCtrlsTest, APanelPaintsItsBevelAndColor) {
    auto* panel = Add<TPanel>();
    panel->SetBounds(10, 10, 200, 40);
    panel->SetColor(static_cast<TColor>(0xD9FFFF));   // #FFFFD9
    panel->SetCaption("Para selecionar um aluno");
    ShowForm();
    const QImage image = SaveGrab(panel, "panel");
    EXPECT_EQ(PixelAt(image, 0, 0), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(PixelAt(image, 199, 39), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelAt(image, 3, 3), 0xD9FFFF);
}

// A caption wider than the panel shows its start and ends in "…" where it
// is cut (it ran off the edge, a long name reading as a whole shorter
// one): the upper half of the text line is clear near the right edge,
// where only the dots stand, and the text starts at the left.
TEST_F(ComCtrlsTest, ACaptionWiderThanThePanelEndsInAnEllipsis) {
    auto* panel = Add<TPanel>();
    panel->SetBounds(10, 10, 120, 21);
    panel->SetBevelOuter(TBevelCut::bvLowered);
    panel->SetAlignment(taLeftJustify);
    panel->SetColor(clWhite);
    panel->SetCaption(std::string(40, 'W'));
    ShowForm();
    const QImage image = SaveGrab(panel, "panel-caption-cut");
    const int h = panel->GetCanvas()->TextHeight("W");
    const int top = (21 - h) / 2;
    const auto inked = [&](int x0, int x1, int y0, int y1) {
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y < y1; ++y)
                if (PixelAt(image, x, y) != clWhite) return true;
        return false;
    };
    EXPECT_TRUE(inked(1, 12, top, top + h / 2));
    EXPECT_FALSE(inked(120 - 9, 120 - 1, top + 1, top + h / 2));
}

TEST_F(ComCtrlsTest, ATimerTicksWhileEnabled) {
    auto* timer = new TTimer(Form);
    timer->SetInterval(5);
    int ticks = 0;
    timer->OnTimer = [&](TObject*) {
        if (++ticks == 2) timer->SetEnabled(false);
    };
    for (int i = 0; i < 200 && timer->GetEnabled(); ++i) Application->HandleMessage();
    EXPECT_EQ(ticks, 2);
}

}  // namespace
