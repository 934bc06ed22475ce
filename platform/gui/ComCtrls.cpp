/*
 * Builds page controls, progress bars, date pickers, status bars and column list views on Qt
 * widgets. The controls keep their state in their own fields, so it can be set before a widget
 * exists; InitWidget copies it over, and later setters update field and widget together. Qt's
 * signals return to the control through its bridge. While the code itself changes a widget,
 * FUpdatingTabs, FSyncing or a signal blocker is on, so that the change is not taken for the
 * user's. The status bar differs in that its panels become SB_ messages, which its own
 * DefaultHandler stores as parts and PaintWindow draws.
 */
#include "gui/ComCtrls.h"

#include <algorithm>
#include <cmath>

#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTimeZone>
#include <QTreeWidget>

#include "gui/Forms.h"
#include "gui/QtSupport.h"
#include "gui/ShapedText.h"
#include "gui/WidgetBridge.h"
#include "rtl/DateUtils.h"

namespace {

// The size grip: three pairs of diagonal lines in a square of the corner.
constexpr int kGripExtent = 12;

void DrawSizeGrip(QPainter* p, const QPoint& corner, const QColor& highlight, const QColor& shadow) {
    // No two lines touch, so the lines of each colour go in one call.
    QLine highlights[3], shadows[3];
    const int end = kGripExtent - 1;
    for (int i = 0; i < 3; ++i) {
        // d is 4, 8 and 12. In the square of 12 the highlights run from (8,11) to (11,8), (4,11)
        // to (11,4) and (0,11) to (11,0), and each shadow lies one pixel nearer the corner.
        const int d = 4 + i * 4;
        highlights[i] = QLine(kGripExtent - d, end, end, kGripExtent - d).translated(corner);
        shadows[i] = QLine(kGripExtent - d + 1, end, end, kGripExtent - d + 1).translated(corner);
    }
    p->setPen(highlight);
    p->drawLines(highlights, 3);
    p->setPen(shadow);
    p->drawLines(shadows, 3);
}

// The grip drawn once on a transparent square, for its colours (the last
// few kept: the colours change only with the system's).
const QImage& SizeGripPicture(const QColor& highlight, const QColor& shadow) {
    struct TKept {
        QRgb Highlight, Shadow;
        QImage Picture;
    };
    thread_local std::vector<TKept> kept;
    for (const TKept& k : kept)
        if (k.Highlight == highlight.rgba() && k.Shadow == shadow.rgba()) return k.Picture;
    // At most four pictures are kept, the oldest going first. The returned reference points into
    // this vector, so it holds only until a call that adds another picture.
    if (kept.size() >= 4) kept.erase(kept.begin());
    QImage picture(kGripExtent, kGripExtent, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is moved into the list; an image
        // must not be moved while it is painted on.
        QPainter painter(&picture);
        DrawSizeGrip(&painter, QPoint(0, 0), highlight, shadow);
    }
    kept.push_back({highlight.rgba(), shadow.rgba(), std::move(picture)});
    return kept.back().Picture;
}

// Right and Bottom lie just outside the rectangle, hence the - 1. The second colour is drawn last
// and so takes the top-right and bottom-left corner pixels.
void FillEdges(QPainter* p, const TRect& r, TColor topLeft, TColor bottomRight) {
    p->fillRect(QRect(r.Left, r.Top, r.Width(), 1), ToQColor(topLeft));
    p->fillRect(QRect(r.Left, r.Top, 1, r.Height()), ToQColor(topLeft));
    p->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), ToQColor(bottomRight));
    p->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), ToQColor(bottomRight));
}

}  // namespace

// ---------------------------------------------------------------------------
// TTabSheet

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
    ControlStyle = {TControlStyleFlag::csAcceptsControls, TControlStyleFlag::csNoDesignVisible};
    // A sheet starts hidden; the page control shows it when it becomes the active page.
    FVisible = false;
}

TTabSheet::~TTabSheet() {
    // Leaving has to happen here. The page control's RemoveControl recognises a sheet by a cast to
    // TTabSheet, which fails once this destructor has finished.
    if (FPageControl) SetParent(nullptr);
}

void TTabSheet::SetPageControl(TPageControl* value) {
    if (value == FPageControl) return;
    // FPageControl is not set here: the page control's InsertControl and RemoveControl set and
    // clear it as the parent changes.
    SetParent(value);
}

int TTabSheet::GetPageIndex() const {
    if (!FPageControl) return -1;
    const auto& pages = FPageControl->FPages;
    // Relies on a sheet being in FPages whenever its FPageControl is set; otherwise the result
    // would be the page count.
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int value) {
    if (!FPageControl) return;
    auto& pages = FPageControl->FPages;
    pages.erase(std::find(pages.begin(), pages.end(), this));
    // The limit is the size after the removal. With pages A, B, C, moving A to 5 clamps to 2 and
    // gives B, C, A.
    value = std::clamp(value, 0, static_cast<int>(pages.size()));
    pages.insert(pages.begin() + value, this);
    FPageControl->UpdateTabs();
}

// Counts only pages whose tab is visible. With A, B and C and B's tab hidden, C has page index 2
// but tab index 1.
int TTabSheet::GetTabIndex() const {
    if (!FPageControl || !FTabVisible) return -1;
    int index = 0;
    for (TTabSheet* page : FPageControl->FPages) {
        if (page == this) return index;
        if (page->FTabVisible) ++index;
    }
    return -1;
}

void TTabSheet::SetTabVisible(bool value) {
    if (value == FTabVisible) return;
    FTabVisible = value;
    if (!FPageControl) return;
    // FTabVisible is already false, so the search passes over this page. If no other tab is
    // visible it returns null, and the control is left without an active page.
    if (!value && FPageControl->FActivePage == this)
        FPageControl->ChangeActivePage(FPageControl->FindNextPage(this, true, true));
    FPageControl->UpdateTabs();
}

void TTabSheet::CMTextChanged(TMessage& m) {
    TWinControl::CMTextChanged(m);
    if (FPageControl) FPageControl->UpdateTabs();
}

void TTabSheet::CMVisibleChanged(TMessage& m) {
    TWinControl::CMVisibleChanged(m);
    if (FVisible && OnShow) OnShow(this);
    if (!FVisible && OnHide) OnHide(this);
}

// ---------------------------------------------------------------------------
// TPageControl

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) {
    ControlStyle = {TControlStyleFlag::csDoubleClicks, TControlStyleFlag::csOpaque};
    FWidth = 289;
    FHeight = 193;
    FTabStop = true;
}

int TPageControl::TabBarHeight() const {
    if (FTabBar) return FTabBar->sizeHint().height();
    EnsureQtApplication();
    // Before the tab bar exists its height is estimated from the font, so sheets can already be
    // placed: a font 13 high gives 21.
    return QFontMetrics(FFont->ToQFont()).height() + 8;
}

TRect TPageControl::GetDisplayRect() const {
    const int top = TabBarHeight();
    // The lower limits keep the rectangle from turning inside out in a small control. At 289 x 193
    // with a bar of 21 it is 2, 23, 287, 191; at width 1 its left and right are both 2.
    return Rect(2, top + 2, std::max(2, FWidth - 2), std::max(top + 2, FHeight - 2));
}

QWidget* TPageControl::CreateWidget() {
    auto* widget = new TBridged<QWidget>(this);
    widget->setFocusPolicy(Qt::NoFocus);
    auto* tabs = new QTabBar(widget);
    tabs->setDrawBase(false);
    tabs->setExpanding(false);
    TWidgetBridge* bridge = widget;
    QObject::connect(tabs, &QTabBar::currentChanged, [bridge](int index) {
        OnControl<TPageControl>(bridge, [index](TPageControl* control) { control->TabClicked(index); });
    });
    FTabBar = tabs;
    return widget;
}

void TPageControl::InitWidget() {
    TWinControl::InitWidget();
    // The tabs are filled in before the geometry is set, because the bar's height comes from its
    // size hint, which depends on its tabs.
    UpdateTabs();
    FTabBar->setGeometry(2, 0, std::max(0, FWidth - 4), TabBarHeight());
    FTabBar->show();
    // The sheets may have been placed by the estimated bar height; now the real one is known.
    Realign();
}

void TPageControl::UpdateTabs() {
    auto* tabs = static_cast<QTabBar*>(FTabBar);
    if (!tabs) return;
    // Qt makes the first tab added the current one and signals it. Without the flag, TabClicked
    // would take that for a click and change the page.
    FUpdatingTabs = true;
    while (tabs->count() > 0) tabs->removeTab(tabs->count() - 1);
    for (size_t i = 0; i < FPages.size(); ++i) {
        tabs->addTab(ToQString(FPages[i]->GetText()));
        // Hidden pages get a tab too, an invisible one. Tab numbers in the widget thus equal page
        // indexes, which TabClicked and setCurrentIndex rely on.
        tabs->setTabVisible(static_cast<int>(i), FPages[i]->FTabVisible);
    }
    tabs->setCurrentIndex(GetActivePageIndex());
    FUpdatingTabs = false;
}

void TPageControl::TabClicked(int index) {
    if (FUpdatingTabs || index < 0 || index >= GetPageCount()) return;
    TTabSheet* page = FPages[static_cast<size_t>(index)];
    if (page == FActivePage) return;
    if (!CanChange()) {
        // Qt has already moved to the clicked tab when OnChanging refuses, so the old tab is made
        // current again, with the flag up to keep that from counting as another click.
        FUpdatingTabs = true;
        static_cast<QTabBar*>(FTabBar)->setCurrentIndex(GetActivePageIndex());
        FUpdatingTabs = false;
        return;
    }
    ChangeActivePage(page);
    Change();
}

bool TPageControl::CanChange() {
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    return allow;
}

void TPageControl::Change() {
    if (OnChange) OnChange(this);
}

void TPageControl::ChangeActivePage(TTabSheet* page) {
    if (page == FActivePage) return;
    TTabSheet* old = FActivePage;
    // Set before any page is shown or hidden, so an OnShow or OnHide handler already finds the new
    // page active. The new page is shown before the old one is hidden, which avoids an empty frame
    // in between.
    FActivePage = page;
    if (page) {
        page->BringToFront();
        page->SetVisible(true);
    }
    if (old) old->SetVisible(false);
    if (auto* tabs = static_cast<QTabBar*>(FTabBar)) {
        FUpdatingTabs = true;
        tabs->setCurrentIndex(GetActivePageIndex());
        FUpdatingTabs = false;
    }
}

// Takes null or a page of this control and ignores others. Unlike a click or SelectNextPage, this
// route runs neither OnChanging nor OnChange.
void TPageControl::SetActivePage(TTabSheet* page) {
    if (page && page->FPageControl != this) return;
    ChangeActivePage(page);
}

int TPageControl::GetActivePageIndex() const { return FActivePage ? FActivePage->GetPageIndex() : -1; }

void TPageControl::SetActivePageIndex(int value) {
    // An index out of range leaves no page active.
    SetActivePage(value >= 0 && value < GetPageCount() ? FPages[static_cast<size_t>(value)] : nullptr);
}

int TPageControl::GetTabIndex() const { return FActivePage ? FActivePage->GetTabIndex() : -1; }

void TPageControl::SetTabIndex(int value) {
    int index = 0;
    for (TTabSheet* page : FPages) {
        if (!page->FTabVisible) continue;
        // value counts visible tabs only. If there are not that many, the active page stays.
        if (index++ == value) {
            SetActivePage(page);
            return;
        }
    }
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const {
    if (FPages.empty()) return nullptr;
    const int count = GetPageCount();
    int start = current ? current->GetPageIndex() : -1;
    // Without a current page the start is chosen so that the first step lands on an end. With 3
    // pages, forward starts at 2 and reaches (2 + 1) % 3 = 0; backward starts at 0 and reaches (0
    // + 2) % 3 = 2.
    if (start < 0) start = goForward ? count - 1 : 0;
    int i = start;
    // All pages are tried once and the current one last, so the result can be the current page
    // itself when no other fits.
    for (int n = 0; n < count; ++n) {
        i = goForward ? (i + 1) % count : (i + count - 1) % count;
        TTabSheet* page = FPages[static_cast<size_t>(i)];
        if (!checkTabVisible || page->FTabVisible) return page;
    }
    return nullptr;
}

void TPageControl::SelectNextPage(bool goForward) {
    TTabSheet* page = FindNextPage(FActivePage, goForward, true);
    // The search can come round to the active page. In that case nothing changes and OnChanging is
    // not asked.
    if (page && page != FActivePage && CanChange()) {
        ChangeActivePage(page);
        Change();
    }
}

void TPageControl::InsertControl(TControl* control) {
    TWinControl::InsertControl(control);
    auto* sheet = dynamic_cast<TTabSheet*>(control);
    if (!sheet) return;
    // The sheet joins FPages and gets its FPageControl before the tabs are rebuilt, since both the
    // tabs and the page index are read from them. The first sheet with a visible tab becomes the
    // active page.
    FPages.push_back(sheet);
    sheet->FPageControl = this;
    sheet->SetBoundsRect(GetDisplayRect());
    UpdateTabs();
    if (!FActivePage && sheet->FTabVisible) ChangeActivePage(sheet);
}

void TPageControl::RemoveControl(TControl* control) {
    if (auto* sheet = dynamic_cast<TTabSheet*>(control); sheet && sheet->FPageControl == this) {
        if (FActivePage == sheet) {
            // Looked up while the sheet is still in FPages, because the search starts from its
            // index. Getting the sheet itself back means no other page fits. FActivePage is set
            // directly, so the leaving sheet is not hidden.
            TTabSheet* next = IsDestroying() ? nullptr : FindNextPage(sheet, true, true);
            FActivePage = next == sheet ? nullptr : next;
            if (FActivePage) FActivePage->SetVisible(true);
        }
        FPages.erase(std::remove(FPages.begin(), FPages.end(), sheet), FPages.end());
        sheet->FPageControl = nullptr;
        if (!IsDestroying()) UpdateTabs();
    }
    TWinControl::RemoveControl(control);
}

void TPageControl::AlignControls(TControl* control, TRect& rect) {
    const TRect display = GetDisplayRect();
    // All sheets share the one display area, hidden ones included, so a sheet already has its size
    // when it is shown.
    for (TTabSheet* page : FPages) page->SetBoundsRect(display);
    TWinControl::AlignControls(control, rect);
}

void TPageControl::Dispatch(TMessage& m) {
    TWinControl::Dispatch(m);
    if (m.Msg == WM_SIZE && FTabBar) FTabBar->setGeometry(2, 0, std::max(0, FWidth - 4), TabBarHeight());
    if (m.Msg == CM_FONTCHANGED && FTabBar) {
        FTabBar->setFont(FFont->ToQFont());
        // Another font changes the height of the tab bar and with it the display area of the
        // sheets.
        Realign();
    }
}

void TPageControl::PaintWindow(HDC dc) {
    // The raised frame around the sheets.
    const TRect frame = Rect(0, TabBarHeight(), FWidth, FHeight);
    FillEdges(dc, frame, clBtnHighlight, cl3DDkShadow);
    // A second ring inside the first makes the edge two pixels thick, the margin GetDisplayRect
    // leaves around the sheets.
    TRect inner = frame;
    InflateRect(inner, -1, -1);
    FillEdges(dc, inner, cl3DLight, clBtnShadow);
}

// ---------------------------------------------------------------------------
// TProgressBar

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {
    FWidth = 150;
    FHeight = 16;
}

QWidget* TProgressBar::CreateWidget() {
    auto* bar = new TBridged<QProgressBar>(this);
    bar->setTextVisible(false);
    return bar;
}

void TProgressBar::InitWidget() {
    TWinControl::InitWidget();
    Apply();
}

void TProgressBar::Apply() {
    auto* bar = qobject_cast<QProgressBar*>(FWidget);
    if (!bar) return;
    bar->setOrientation(FOrientation == TProgressBarOrientation::pbVertical ? Qt::Vertical : Qt::Horizontal);
    // The minimum may be set above the old maximum before the maximum follows. SetMin(200) with a
    // maximum of 100 gives the bar 200 to 200 until SetMax(300) widens it.
    bar->setRange(FMin, std::max(FMin, FMax));
    bar->setValue(FPosition);
}

void TProgressBar::SetMin(int value) {
    FMin = value;
    FPosition = std::max(FPosition, FMin);
    Apply();
}

void TProgressBar::SetMax(int value) {
    FMax = value;
    FPosition = std::min(FPosition, FMax);
    Apply();
}

void TProgressBar::SetPosition(int value) {
    FPosition = std::clamp(value, FMin, std::max(FMin, FMax));
    Apply();
}

void TProgressBar::StepBy(int delta) {
    // Added in 64 bits, since the sum may not fit an int. A position of 10 with the largest int as
    // delta ends at the maximum and does not wrap to a negative number.
    const int64_t position = static_cast<int64_t>(FPosition) + delta;
    SetPosition(static_cast<int>(std::clamp<int64_t>(position, FMin, std::max(FMin, FMax))));
}

void TProgressBar::SetOrientation(TProgressBarOrientation value) {
    FOrientation = value;
    Apply();
}

// ---------------------------------------------------------------------------
// TDateTimePicker

std::string ToQtDateTimeFormat(const std::string& picture) {
    // Reads the picture one run of equal letters at a time, ignoring case, and writes the same
    // fields in Qt's letters. With / and : as separators, dd/mm/yyyy hh:mm becomes dd/MM/yyyy
    // hh:mm: the first mm is a month, the second follows an hour and is a minute.
    const TFormatSettings& settings = FormatSettings();
    std::string out;
    bool afterHour = false;
    auto run = [&](size_t i) {
        size_t n = 1;
        while (i + n < picture.size() && std::tolower(static_cast<unsigned char>(picture[i + n])) ==
                                             std::tolower(static_cast<unsigned char>(picture[i])))
            ++n;
        return n;
    };
    for (size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == '\'' || c == '"') {
            const size_t end = picture.find(c, i + 1);
            const std::string text = picture.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            // Quoted text comes out in single quotes, the only ones Qt knows. Without a closing
            // quote the text runs to the end of the picture.
            out += "'" + text + "'";
            i = end == std::string::npos ? picture.size() : end + 1;
            continue;
        }
        // Tested before the runs are split; otherwise the m in it would be read as a month or a
        // minute.
        if (lower == 'a' && picture.compare(i, 5, "am/pm") == 0) {
            out += "AP";
            i += 5;
            continue;
        }
        const size_t n = run(i);
        switch (lower) {
            case 'd': out += std::string(std::min<size_t>(n, 4), 'd'); afterHour = false; break;
            // One or two letters give the short year, three or more the full one.
            case 'y': out += n <= 2 ? "yy" : "yyyy"; afterHour = false; break;
            case 'm':
                // After an hour, m is the minute.
                out += afterHour ? std::string(std::min<size_t>(n, 2), 'm') : std::string(std::min<size_t>(n, 4), 'M');
                afterHour = false;
                break;
            // n stands for the minute wherever it is, so it needs no look at afterHour. Qt writes
            // it as m.
            case 'n': out += std::string(std::min<size_t>(n, 2), 'm'); break;
            case 'h': out += std::string(std::min<size_t>(n, 2), 'h'); afterHour = true; break;
            case 's': out += std::string(std::min<size_t>(n, 2), 's'); break;
            case 'z': out += n >= 3 ? "zzz" : "z"; break;
            case '/': out += std::string(n, settings.DateSeparator); break;
            case ':': out += std::string(n, settings.TimeSeparator); break;
            default:
                // Other letters are quoted, because Qt would read some of them as fields of its
                // own, such as t for the time zone. Signs and blanks pass through unchanged.
                if (std::isalpha(static_cast<unsigned char>(c))) out += "'" + picture.substr(i, n) + "'";
                else out += picture.substr(i, n);
                break;
        }
        i += n;
    }
    return out;
}

namespace {

// A TDateTime belongs to no time zone: the picker's moments are taken in
// universal time, which no clock change skips or repeats (in local time a
// day whose midnight the clocks skip was taken as its 01:00).
QDateTime PickerDateTime(const QDate& date, const QTime& time) { return QDateTime(date, time, QTimeZone::utc()); }

// Before 1899-12-30 a TDateTime's time of day counts forward from the
// day's midnight (-1.25 is 1899-12-29 06:00): the moment is taken on the
// line of days both ways.
QDateTime ToQDateTime(TDateTime value) {
    // Rounded to the millisecond on the line before it is split into its
    // day and time: a moment a hair short of a midnight is that midnight,
    // as its text shows it, not the midnight of the day before.
    const double msecs = std::round(DateTimeToDays(value) * 86400000.0);
    // floor, not truncation, gives the day before 1899-12-30 too. For -1.25 the value on the line
    // of days is -0.75: floor gives day -1, and the 21600000 ms left over are 06:00.
    const double days = std::floor(msecs / 86400000.0);
    // Kept below 24 hours, since adding a full day of milliseconds to a QTime wraps round to
    // midnight.
    const double time = std::clamp(msecs - days * 86400000.0, 0.0, 86399999.0);
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
    return PickerDateTime(date, QTime(0, 0).addMSecs(static_cast<int>(time)));
}

// The days the picker's widget shows: none before 1 January 100.
const QDate kPickerFirstDay(100, 1, 1);
const QDate kPickerLastDay(9999, 12, 31);

TDateTime FromQDateTime(const QDateTime& value) {
    const double days = static_cast<double>(QDate(1899, 12, 30).daysTo(value.date()));
    // The way back: 1899-12-29 06:00 is day -1 plus 0.25, or -0.75 on the line of days, which
    // DaysToDateTime turns into -1.25.
    return DaysToDateTime(days + value.time().msecsSinceStartOfDay() / 86400000.0);
}

}  // namespace

TDateTimePicker::TDateTimePicker(TComponent* owner) : TWinControl(owner), FDateTime(Now()) {
    FWidth = 186;
    FHeight = 21;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
}

QWidget* TDateTimePicker::CreateWidget() {
    auto* edit = new TBridged<QDateTimeEdit>(this);
    TWidgetBridge* bridge = edit;
    QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, [bridge](const QDateTime& value) {
        OnControl<TDateTimePicker>(bridge, [&](TDateTimePicker* control) {
            // Stored before Change, so an OnChange handler reads the new moment. The signal stands
            // for the user's edits, because the code blocks it when it sets the widget itself.
            control->FDateTime = FromQDateTime(value);
            control->Change();
        });
    });
    return edit;
}

void TDateTimePicker::InitWidget() {
    auto* edit = static_cast<QDateTimeEdit*>(FWidget);
    // Setting the range or the format may make the widget adjust its value and signal it.
    // Unblocked, that would overwrite FDateTime before it is shown at the end.
    const QSignalBlocker blocker(edit);
    TWinControl::InitWidget();
    edit->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // Has to match the universal time of PickerDateTime, or the widget would convert each moment
    // to local time and show another hour.
    edit->setTimeZone(QTimeZone::utc());
#else
    edit->setTimeSpec(Qt::UTC);
#endif
    // Set before the value, which the widget would otherwise fit into its former range.
    edit->setDateTimeRange(PickerDateTime(kPickerFirstDay, QTime(0, 0)),
                           PickerDateTime(kPickerLastDay, QTime(23, 59, 59, 999)));
    ApplyFormat();
    edit->setDateTime(ToQDateTime(FDateTime));
}

// Tells whether the day falls within the widget's range; a moment rounded up to midnight counts as
// the next day.
bool TDateTimePicker::Shows(TDateTime value) {
    const QDate day = ToQDateTime(value).date();
    return day >= kPickerFirstDay && day <= kPickerLastDay;
}

void TDateTimePicker::ApplyFormat() {
    auto* edit = qobject_cast<QDateTimeEdit*>(FWidget);
    if (!edit) return;
    const QSignalBlocker blocker(edit);
    const TFormatSettings& settings = FormatSettings();
    std::string picture;
    if (FKind == TDateTimeKind::dtkTime) picture = settings.LongTimeFormat;
    else picture = FDateFormat == TDTDateFormat::dfShort ? settings.ShortDateFormat : settings.LongDateFormat;
    edit->setDisplayFormat(ToQString(ToQtDateTimeFormat(picture)));
    // The drop-down calendar is offered only when a date is picked in combo box mode.
    edit->setCalendarPopup(FKind == TDateTimeKind::dtkDate && FDateMode == TDTDateMode::dmComboBox);
}

void TDateTimePicker::ApplyWidgetColors() {
    TWinControl::ApplyWidgetColors();
    if (!FWidget) return;
    QPalette palette = FWidget->palette();
    // Base is the palette role behind editable text; the colour would not show there if only the
    // window role were set.
    palette.setColor(QPalette::Base, ToQColor(FColor));
    FWidget->setPalette(palette);
}

void TDateTimePicker::Change() {
    if (OnChange) OnChange(this);
}

void TDateTimePicker::SetDateTime(TDateTime value) {
    // FDateTime keeps the value as given, even where the widget can show only whole milliseconds
    // or days in its range. With signals blocked, a value set by the program does not run
    // OnChange.
    FDateTime = value;
    if (auto* edit = qobject_cast<QDateTimeEdit*>(FWidget)) {
        const QSignalBlocker blocker(edit);
        edit->setDateTime(ToQDateTime(value));
    }
}

namespace {

// The day of a moment and its time of day (from the day's midnight, also
// before 1899-12-30), and a day joined with a time so.
TDateTime PickerDay(TDateTime value) { return std::trunc(value); }
// The fraction of a negative value is a time too: -1.25 gives day -1 and time 0.25, that is 06:00.
TDateTime PickerTime(TDateTime value) { return std::fabs(value - std::trunc(value)); }
// The time counts away from zero. Day -1 with 0.25 must give -1.25; adding would give -0.75, which
// is 18:00 on 1899-12-30.
TDateTime PickerMoment(TDateTime day, TDateTime time) { return day >= 0 ? day + time : day - time; }

}  // namespace

TDateTime TDateTimePicker::GetDate() const { return PickerDay(FDateTime); }

void TDateTimePicker::SetDate(TDateTime value) { SetDateTime(PickerMoment(PickerDay(value), GetTime())); }

TDateTime TDateTimePicker::GetTime() const { return PickerTime(FDateTime); }

void TDateTimePicker::SetTime(TDateTime value) { SetDateTime(PickerMoment(GetDate(), PickerTime(value))); }

void TDateTimePicker::SetKind(TDateTimeKind value) {
    FKind = value;
    ApplyFormat();
}

void TDateTimePicker::SetDateFormat(TDTDateFormat value) {
    FDateFormat = value;
    ApplyFormat();
}

void TDateTimePicker::SetDateMode(TDTDateMode value) {
    FDateMode = value;
    ApplyFormat();
}


// ---------------------------------------------------------------------------
// Status bars

TStatusPanel::TStatusPanel(TCollection* collection) : TCollectionItem(nullptr) {
    // Joined once whole: joining tells the bar, which reads the panel.
    SetCollection(collection);
}

void TStatusPanel::SetText(const std::string& value) {
    if (value == FText) return;
    FText = value;
    Changed(false);
}

void TStatusPanel::SetWidth(int value) {
    if (value == FWidth) return;
    FWidth = value;
    // Unlike the other properties, a width also moves the panels after this one.
    Changed(true);
}

void TStatusPanel::SetAlignment(TAlignment value) {
    if (value == FAlignment) return;
    FAlignment = value;
    Changed(false);
}

void TStatusPanel::SetBevel(TStatusPanelBevel value) {
    if (value == FBevel) return;
    FBevel = value;
    Changed(false);
}

void TStatusPanel::SetStyle(TStatusPanelStyle value) {
    if (value == FStyle) return;
    FStyle = value;
    Changed(false);
}

TStatusPanels::TStatusPanels(TStatusBar* statusBar)
    : TCollection([](TCollection* c) { return new TStatusPanel(c); }), FStatusBar(statusBar) {}

// Which item changed does not matter: the whole set of panels is sent to the bar again.
void TStatusPanels::Update(TCollectionItem*) { FStatusBar->UpdatePanels(); }

TStatusBar::TStatusBar(TComponent* owner)
    : TWinControl(owner), FPanels(new TStatusPanels(this)), FCanvas(new TControlCanvas(this)) {
    ControlStyle = {TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csClickEvents,
                    TControlStyleFlag::csDoubleClicks, TControlStyleFlag::csOpaque,
                    TControlStyleFlag::csAcceptsControls};
    FWidth = 100;
    FHeight = 19;
    FAlign = TAlign::alBottom;
    FColor = clBtnFace;
    FParentColor = false;
}

TStatusBar::~TStatusBar() {
    // The widget goes first, because its painting uses the panels and the canvas deleted next.
    DestroyHandle();
    delete FPanels;
    delete FCanvas;
}

void TStatusBar::InitWidget() {
    TWinControl::InitWidget();
    UpdatePanels();
}

void TStatusBar::UpdatePanels() {
    // Simple mode sends one text and leaves the panels' parts stored but unshown. Perform is a
    // direct call and DefaultHandler copies what it needs, so pointers to local data are enough
    // here and below.
    if (FSimplePanel) {
        Perform(SB_SIMPLE, 1);
        Perform(SB_SETTEXT, SB_SIMPLEID, reinterpret_cast<LPARAM>(FSimpleText.c_str()));
        return;
    }
    Perform(SB_SIMPLE, 0);
    const int count = FPanels->GetCount();
    std::vector<int32_t> edges(static_cast<size_t>(count));
    int position = 0;
    for (int i = 0; i < count; ++i) {
        position += FPanels->GetItem(i)->GetWidth();
        // SB_SETPARTS takes right edges, not widths. Widths of 50, 80 and 60 become 50, 130 and
        // -1, where -1 runs to the end of the bar and the last width is not used.
        edges[static_cast<size_t>(i)] = i == count - 1 ? -1 : position;
    }
    // The parts must exist before their texts are sent: SB_SETTEXT for an unknown part stores
    // nothing.
    Perform(SB_SETPARTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(edges.data()));
    for (int i = 0; i < count; ++i) {
        TStatusPanel* panel = FPanels->GetItem(i);
        std::string text = panel->GetText();
        if (panel->GetAlignment() == taCenter) text = "\t" + text;
        else if (panel->GetAlignment() == taRightJustify) text = "\t\t" + text;
        // The low byte of the parameter is the part's number and the next byte its drawing flags;
        // DefaultHandler splits them with 0xFF and 0xFF00.
        WPARAM flags = static_cast<WPARAM>(i);
        if (panel->GetBevel() == TStatusPanelBevel::pbNone) flags |= SBT_NOBORDERS;
        else if (panel->GetBevel() == TStatusPanelBevel::pbRaised) flags |= SBT_POPOUT;
        if (panel->GetStyle() == TStatusPanelStyle::psOwnerDraw) flags |= SBT_OWNERDRAW;
        Perform(SB_SETTEXT, flags, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

void TStatusBar::SetSimplePanel(bool value) {
    if (value == FSimplePanel) return;
    FSimplePanel = value;
    UpdatePanels();
}

void TStatusBar::SetSimpleText(const std::string& value) {
    FSimpleText = value;
    // Outside simple mode the text is only kept. SetSimplePanel sends it when the mode is turned
    // on.
    if (FSimplePanel) Perform(SB_SETTEXT, SB_SIMPLEID, reinterpret_cast<LPARAM>(FSimpleText.c_str()));
}

void TStatusBar::SetSizeGrip(bool value) {
    FSizeGrip = value;
    Invalidate();
}

bool TStatusBar::DoHint() {
    if (!OnHint) return false;
    OnHint(this);
    return true;
}

bool TStatusBar::ExecuteAction(TBasicAction* action) {
    auto* hint = dynamic_cast<THintAction*>(action);
    // The order of the tests matters, as DoHint runs the program's OnHint. It is reached only for
    // a hint action with AutoHint on, and when it returns true the bar does not write the hint
    // itself.
    if (!AutoHint || !hint || DoHint()) return TWinControl::ExecuteAction(action);
    if (FSimplePanel || FPanels->GetCount() == 0) SetSimpleText(hint->GetHint());
    else FPanels->GetItem(0)->SetText(hint->GetHint());
    return true;
}

TRect TStatusBar::GetPartRect(int index) {
    if (FSimple) return Rect(0, 2, FWidth, FHeight);
    if (index < 0 || index >= static_cast<int>(FParts.size())) return {};
    const int left = index == 0 ? 0 : FParts[static_cast<size_t>(index - 1)].Right;
    // A negative edge means the width of the bar. With edges 50, 130 and -1 and a width of 300,
    // part 1 spans 50 to 128 and part 2 spans 130 to 298; the two pixels held back separate the
    // parts.
    const int right = FParts[static_cast<size_t>(index)].Right < 0 ? FWidth : FParts[static_cast<size_t>(index)].Right;
    return Rect(left, 2, std::max(left, right - 2), FHeight);
}

void TStatusBar::DefaultHandler(TMessage& m) {
    switch (m.Msg) {
        case SB_SETPARTS: {
            const size_t count = m.WParam;
            const auto* edges = reinterpret_cast<const int32_t*>(m.LParam);
            FParts.resize(count);
            // Without a list of edges each part runs to the end. Parts that existed before keep
            // their text and flags, since only the edge is written.
            for (size_t i = 0; i < count; ++i) FParts[i].Right = edges ? edges[i] : -1;
            m.Result = 1;
            Invalidate();
            return;
        }
        case SB_SETTEXT: {
            const size_t index = m.WParam & 0xFF;
            // SB_SIMPLEID names the simple text, which can be set in either mode. Any other number
            // must be an existing part, or the result is 0.
            TPart* part = index == SB_SIMPLEID ? &FSimplePart : index < FParts.size() ? &FParts[index] : nullptr;
            if (part) {
                part->Text = m.LParam ? reinterpret_cast<const char*>(m.LParam) : "";
                part->Flags = m.WParam & 0xFF00;
            }
            m.Result = part ? 1 : 0;
            Invalidate();
            return;
        }
        case SB_GETTEXT:
        case SB_GETTEXTLENGTH: {
            const size_t index = m.WParam & 0xFF;
            // In simple mode the simple text answers, whatever part is asked for.
            const TPart* part = FSimple ? &FSimplePart : index < FParts.size() ? &FParts[index] : nullptr;
            if (!part) return;
            if (m.Msg == SB_GETTEXT && m.LParam) {
                char* buffer = reinterpret_cast<char*>(m.LParam);
                // The message carries no buffer size. The caller asks for SB_GETTEXTLENGTH first
                // and provides room for that many bytes and the closing zero.
                std::copy(part->Text.begin(), part->Text.end(), buffer);
                buffer[part->Text.size()] = '\0';
            }
            // The length is in the low word and the drawing flags in the high word.
            m.Result = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(part->Text.size()), static_cast<WORD>(part->Flags)));
            return;
        }
        case SB_SIMPLE:
            FSimple = m.WParam != 0;
            Invalidate();
            return;
        case SB_GETPARTS: {
            auto* edges = reinterpret_cast<int32_t*>(m.LParam);
            // Copies no more edges than the caller has room for, but answers with the full count:
            // asked for 2 of 3 parts, it fills 2 and returns 3.
            for (size_t i = 0; edges && i < FParts.size() && i < m.WParam; ++i) edges[i] = FParts[i].Right;
            m.Result = static_cast<LRESULT>(FParts.size());
            return;
        }
        case SB_GETRECT:
            if (auto* r = reinterpret_cast<TRect*>(m.LParam)) *r = GetPartRect(static_cast<int>(m.WParam));
            m.Result = 1;
            return;
        default:
            break;
    }
    TWinControl::DefaultHandler(m);
}

void TStatusBar::DrawPanel(TStatusPanel* panel, const TRect& rect) {
    if (OnDrawPanel) OnDrawPanel(this, panel, rect);
    else FCanvas->FillRect(rect);
}

void TStatusBar::PaintWindow(HDC dc) {
    // The canvas borrows the painter for this call only and is taken off it again at the end.
    FCanvas->SetHandle(dc);
    FCanvas->SetFont(FFont);
    FCanvas->GetBrush()->SetColor(FColor);
    auto drawPart = [&](const TPart& part, TRect r, int index) {
        if (!(part.Flags & SBT_NOBORDERS)) {
            const bool raised = part.Flags & SBT_POPOUT;
            // A part looks sunken, dark at the top left and light at the bottom right; SBT_POPOUT
            // swaps the two colours.
            FillEdges(dc, r, raised ? clBtnHighlight : clBtnShadow, raised ? clBtnShadow : clBtnHighlight);
        }
        InflateRect(r, -1, -1);
        // The simple part is passed with index -1, as there is no panel for OnDrawPanel to draw.
        if ((part.Flags & SBT_OWNERDRAW) && index >= 0 && index < FPanels->GetCount()) {
            DrawPanel(FPanels->GetItem(index), r);
            return;
        }
        // Leading tabs centre (one) or right-align (two) the text.
        std::string text = part.Text;
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
        size_t tabs = 0;
        while (tabs < text.size() && tabs < 2 && text[tabs] == '\t') ++tabs;
        // The marks UpdatePanels put in front are removed before drawing: two tabs and Total
        // become Total, drawn at the right. A third tab would stay in the text.
        text.erase(0, tabs);
        format |= tabs == 1 ? DT_CENTER : tabs == 2 ? DT_RIGHT : DT_LEFT;
        r.Left += 2;
        r.Right -= 2;
        FCanvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
        if (QPainter* p = FCanvas->GetHandle()) DrawTextOn(p, text, r, format);
        // Solid again, because DrawPanel fills a later owner-drawn panel with this brush when
        // there is no handler.
        FCanvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    };
    if (FSimple) {
        drawPart(FSimplePart, Rect(0, 2, FWidth, FHeight), -1);
    } else {
        for (size_t i = 0; i < FParts.size(); ++i) drawPart(FParts[i], GetPartRect(static_cast<int>(i)), static_cast<int>(i));
    }
    if (FSizeGrip) {
        const QColor highlight = ToQColor(clBtnHighlight), shadow = ToQColor(clBtnShadow);
        const QPoint corner(FWidth - kGripExtent, FHeight - kGripExtent);
        // A painter that shifts by whole pixels, without smoothing, puts
        // the grip's picture down as it would draw the lines.
        QPoint shift;
        if (!dc->testRenderHint(QPainter::Antialiasing) && dc->opacity() == 1.0 &&
            dc->compositionMode() == QPainter::CompositionMode_SourceOver &&
            WholePixelShift(dc->deviceTransform(), shift))
            dc->drawImage(corner, SizeGripPicture(highlight, shadow));
        else
            DrawSizeGrip(dc, corner, highlight, shadow);
    }
    FCanvas->SetHandle(nullptr);
}

// ---------------------------------------------------------------------------
// List views: columns and items

TListColumn::TListColumn(TCollection* collection) : TCollectionItem(nullptr) { SetCollection(collection); }

int TListColumn::GetWidth() const {
    auto* columns = static_cast<TListColumns*>(GetCollection());
    if (columns) {
        // While there is a tree its header knows the real width, and FWidth serves when there is
        // none.
        if (auto* tree = qobject_cast<QTreeWidget*>(columns->GetOwner()->WidgetIfAllocated()))
            return tree->header()->sectionSize(GetIndex());
    }
    return FWidth;
}

void TListColumn::SetCaption(const std::string& value) {
    FCaption = value;
    Changed(false);
}

void TListColumn::SetWidth(int value) {
    FWidth = value;
    Changed(false);
}

void TListColumn::SetAlignment(TAlignment value) {
    FAlignment = value;
    Changed(false);
}

TListColumns::TListColumns(TCustomListView* owner)
    : TCollection([](TCollection* c) { return new TListColumn(c); }), FOwner(owner) {}

void TListColumns::Update(TCollectionItem*) { FOwner->ColumnsChanged(); }

TListItem::TListItem(TListItems* owner) : FOwner(owner), FSubItems(new TStringList) {
    FSubItems->OnChange = [this](TObject*) {
        if (TCustomListView* view = GetListView()) view->ItemTextChanged(this);
    };
}

TListItem::~TListItem() {
    if (FOwner) {
        auto& items = FOwner->FItems;
        auto it = std::find(items.begin(), items.end(), this);
        // An item that was made but not inserted is not in the list, and its end is not announced.
        // For the others ItemRemoved runs before the erase, so an OnDeletion handler can still ask
        // for the item's index.
        if (it != items.end()) {
            FOwner->FOwner->ItemRemoved(this);
            items.erase(it);
        }
    }
    // Unhooked so that freeing the strings does not report a text change of an item being
    // destroyed.
    FSubItems->OnChange = nullptr;
    delete FSubItems;
}

TCustomListView* TListItem::GetListView() const { return FOwner ? FOwner->FOwner : nullptr; }

void TListItem::SetCaption(const std::string& value) {
    if (value == FCaption) return;
    FCaption = value;
    if (TCustomListView* view = GetListView()) view->ItemTextChanged(this);
}

void TListItem::SetImageIndex(int value) {
    if (value == FImageIndex) return;
    FImageIndex = value;
    if (TCustomListView* view = GetListView()) view->ItemImageChanged(this);
}

void TListItem::SetChecked(bool value) {
    if (value == FChecked) return;
    FChecked = value;
    if (TCustomListView* view = GetListView()) view->ItemCheckChanged(this);
}

// The node is the truth while there is one. FSelected stands in without a widget and is what
// SelectionChanged compares against.
bool TListItem::GetSelected() const { return FNode ? FNode->isSelected() : FSelected; }

void TListItem::SetSelected(bool value) {
    // Stored before the node changes, so the signal that follows finds no difference for this item
    // and runs neither OnChange nor OnSelectItem for it.
    FSelected = value;
    if (FNode) {
        TCustomListView* view = GetListView();
        auto* tree = FNode->treeWidget();
        // With single selection, making the node current also drops the row selected before.
        if (value && !view->FMultiSelect) tree->setCurrentItem(FNode);
        FNode->setSelected(value);
    }
}

bool TListItem::GetFocused() const { return FNode && FNode->treeWidget()->currentItem() == FNode; }

void TListItem::SetFocused(bool value) {
    if (!FNode) return;
    auto* tree = FNode->treeWidget();
    // NoUpdate moves the focus alone and leaves the selection as it is.
    if (value) tree->setCurrentItem(FNode, 0, QItemSelectionModel::NoUpdate);
    else if (tree->currentItem() == FNode) tree->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
}

int TListItem::GetIndex() const { return FOwner ? FOwner->IndexOf(this) : -1; }

// The destructor takes the item out of its list and the tree. The pointer must not be used
// afterwards.
void TListItem::Delete() { delete this; }

void TListItem::MakeVisible(bool) {
    if (FNode) FNode->treeWidget()->scrollToItem(FNode);
}

TListItems::TListItems(TCustomListView* owner) : FOwner(owner) {}

TListItems::~TListItems() { Clear(); }

TListItem* TListItems::Add() { return Insert(GetCount()); }

TListItem* TListItems::Insert(int index) {
    index = std::clamp(index, 0, GetCount());
    TListItem* item = FOwner->NewListItem();
    // The item is in FItems before ItemAdded runs, so its index is already right for an OnInsert
    // handler.
    FItems.insert(FItems.begin() + index, item);
    FOwner->ItemAdded(item, index);
    return item;
}

void TListItems::Delete(int index) { delete GetItem(index); }

void TListItems::Clear() {
    // Each item erases itself from FItems as it is deleted, which ends the loop; going from the
    // back avoids moving the rest. The update count holds off sorting meanwhile.
    BeginUpdate();
    while (!FItems.empty()) delete FItems.back();
    EndUpdate();
}

TListItem* TListItems::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) throw EListError(Format("Índice da lista fora dos limites (%d)", index));
    return FItems[static_cast<size_t>(index)];
}

int TListItems::IndexOf(const TListItem* item) const {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TListItems::BeginUpdate() { ++FUpdateCount; }

void TListItems::EndUpdate() {
    // Calls may be nested, and only the last EndUpdate sorts. One without a matching BeginUpdate
    // does nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0) FOwner->SortIfNeeded();
}

// ---------------------------------------------------------------------------
// List views: the view

namespace {

class TQtListView : public TBridgedScrollArea<QTreeWidget> {
public:
    using TBridgedScrollArea<QTreeWidget>::TBridgedScrollArea;
    // The item whose check box lies under a point of the viewport.
    QTreeWidgetItem* CheckAt(const QPoint& pos) {
        QTreeWidgetItem* item = itemAt(pos);
        if (!item) return nullptr;
        const QModelIndex index = indexFromItem(item, 0);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(index);
        // The style is asked where it would place the box in this row. Without this feature it
        // would reserve no room for one.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        option.index = index;
        const QRect check = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
        return check.contains(pos) ? item : nullptr;
    }
};

}  // namespace

TCustomListView::TCustomListView(TComponent* owner)
    : TWinControl(owner), FColumns(new TListColumns(this)), FItems(new TListItems(this)) {
    ControlStyle = {TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csClickEvents,
                    TControlStyleFlag::csDoubleClicks};
    FWidth = 250;
    FHeight = 150;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
}

TListItem* TCustomListView::NewListItem() { return new TListItem(FItems); }

TCustomListView::~TCustomListView() {
    // The image list would otherwise keep a callback that refers to this view.
    if (FSmallImages) FSmallImages->UnRegisterChanges(this);
    // The widget goes before the items, because DestroyWnd walks them to save their selection and
    // clear their nodes.
    DestroyHandle();
    delete FItems;
    delete FColumns;
}

QWidget* TCustomListView::CreateWidget() {
    auto* tree = new TQtListView(this);
    TWidgetBridge* bridge = tree;
    QObject::connect(tree, &QTreeWidget::itemSelectionChanged, [bridge] {
        OnControl<TCustomListView>(bridge, [](TCustomListView* view) {
            if (!view->FSyncing) view->SelectionChanged();
        });
    });
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, [bridge](int section) {
        OnControl<TCustomListView>(bridge, [section](TCustomListView* view) {
            // The tree has one column even when FColumns is empty, so a section may have no
            // TListColumn.
            if (section < view->FColumns->GetCount()) view->ColClick(view->FColumns->GetItem(section));
        });
    });
    QObject::connect(tree->header(), &QHeaderView::sectionResized, [bridge](int section, int, int size) {
        OnControl<TCustomListView>(bridge, [section, size](TCustomListView* view) {
            // Written straight to the field. SetWidth would report a change and send all the
            // columns to the header again, in the middle of the user's resizing.
            if (!view->FSyncing && section < view->FColumns->GetCount()) view->FColumns->GetItem(section)->FWidth = size;
        });
    });
    return tree;
}

void TCustomListView::InitWidget() {
    TWinControl::InitWidget();
    auto* tree = static_cast<QTreeWidget*>(FWidget);
    FSyncing = true;
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setSelectionMode(FMultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    tree->setAllColumnsShowFocus(FRowSelect);
    tree->setHeaderHidden(!FShowColumnHeaders);
    tree->header()->setSectionsClickable(FColumnClick);
    tree->header()->setSectionsMovable(false);
    tree->header()->setStretchLastSection(false);
    tree->setIconSize(FSmallImages ? QSize(FSmallImages->GetWidth(), FSmallImages->GetHeight()) : QSize(16, 16));
    FSyncing = false;
    ColumnsChanged();
    // ColumnsChanged lowers FSyncing when it ends, so the flag is raised again before the nodes
    // are made.
    FSyncing = true;
    for (int i = 0; i < FItems->GetCount(); ++i) {
        TListItem* item = FItems->GetItem(i);
        item->FNode = new QTreeWidgetItem;
        tree->addTopLevelItem(item->FNode);
        UpdateNode(item);
        // A node can be selected only once it is in the tree, so this comes after addTopLevelItem.
        item->FNode->setSelected(item->FSelected);
    }
    FSyncing = false;
}

void TCustomListView::DestroyWnd() {
    for (int i = 0; i < FItems->GetCount(); ++i) {
        TListItem* item = FItems->GetItem(i);
        // The tree owns the nodes and deletes them with itself. The selection is saved first, so
        // that a widget made later shows it again, and the pointers are cleared.
        if (item->FNode) item->FSelected = item->FNode->isSelected();
        item->FNode = nullptr;
    }
    TWinControl::DestroyWnd();
}

void TCustomListView::ApplyWidgetColors() {
    TWinControl::ApplyWidgetColors();
    if (!FWidget) return;
    QPalette palette = FWidget->palette();
    palette.setColor(QPalette::Base, ToQColor(FColor));
    FWidget->setPalette(palette);
}

void TCustomListView::ColumnsChanged() {
    auto* tree = qobject_cast<QTreeWidget*>(FWidget);
    if (!tree) return;
    FSyncing = true;
    // A view without columns still needs one in the tree to show the captions.
    const int count = std::max(1, FColumns->GetCount());
    tree->setColumnCount(count);
    QStringList labels;
    for (int i = 0; i < FColumns->GetCount(); ++i) labels << ToQString(FColumns->GetItem(i)->GetCaption());
    tree->setHeaderLabels(labels);
    for (int i = 0; i < FColumns->GetCount(); ++i) {
        TListColumn* column = FColumns->GetItem(i);
        // Reads the field, since GetWidth would return the size the header has now and the new
        // width would be lost.
        tree->header()->resizeSection(i, column->FWidth);
        const Qt::Alignment align = column->GetAlignment() == taRightJustify ? Qt::AlignRight
                                    : column->GetAlignment() == taCenter   ? Qt::AlignHCenter
                                                                                       : Qt::AlignLeft;
        tree->headerItem()->setTextAlignment(i, align | Qt::AlignVCenter);
    }
    for (int i = 0; i < FItems->GetCount(); ++i) UpdateNode(FItems->GetItem(i));
    FSyncing = false;
}

void TCustomListView::UpdateNode(TListItem* item) {
    QTreeWidgetItem* node = item->FNode;
    if (!node) return;
    // The earlier value is put back, not simply false, because callers such as ColumnsChanged hold
    // the flag over a whole loop.
    const bool syncing = FSyncing;
    FSyncing = true;
    // The nodes are not user-checkable, so Qt does not turn the boxes itself; DefaultHandler does,
    // through SetChecked.
    node->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    node->setText(0, ToQString(item->FCaption));
    const int columns = std::max(1, FColumns->GetCount());
    // Column 0 is the caption, and column c shows subitem c - 1. With 3 columns and one subitem,
    // the last cell is left empty; subitems past the last column are not shown.
    for (int c = 1; c < columns; ++c)
        node->setText(c, c - 1 < item->FSubItems->GetCount() ? ToQString(item->FSubItems->Get(c - 1)) : QString());
    for (int c = 0; c < FColumns->GetCount(); ++c) {
        const TAlignment a = FColumns->GetItem(c)->GetAlignment();
        node->setTextAlignment(c, (a == taRightJustify ? Qt::AlignRight
                                   : a == taCenter     ? Qt::AlignHCenter
                                                                   : Qt::AlignLeft) |
                                      Qt::AlignVCenter);
    }
    if (FCheckboxes) node->setCheckState(0, item->FChecked ? Qt::Checked : Qt::Unchecked);
    else node->setData(0, Qt::CheckStateRole, QVariant());
    const QImage image = FSmallImages ? FSmallImages->Image(item->FImageIndex) : QImage();
    node->setIcon(0, image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    FSyncing = syncing;
}

void TCustomListView::ItemAdded(TListItem* item, int index) {
    if (auto* tree = qobject_cast<QTreeWidget*>(FWidget)) {
        FSyncing = true;
        item->FNode = new QTreeWidgetItem;
        tree->insertTopLevelItem(index, item->FNode);
        UpdateNode(item);
        FSyncing = false;
    }
    // OnInsert comes last, when the item already has its node. Its caption is normally still empty
    // then, as Insert returns the item only afterwards.
    InsertItem(item);
}

void TCustomListView::ItemRemoved(TListItem* item) {
    // OnDeletion runs while the item is still whole, with its node and its place in the list.
    Delete(item);
    if (item->FNode) {
        FSyncing = true;
        // Deleting the node takes it out of the tree and may change the selection. The flag keeps
        // that from running selection events on an item that is going away.
        delete item->FNode;
        item->FNode = nullptr;
        FSyncing = false;
    }
}

void TCustomListView::ItemTextChanged(TListItem* item) {
    UpdateNode(item);
    Change(item, TItemChange::ctText);
    // A new caption or subitem may change the item's place, so the view sorts again at once,
    // unless BeginUpdate is in force.
    SortIfNeeded();
}

void TCustomListView::ItemCheckChanged(TListItem* item) {
    UpdateNode(item);
    Change(item, TItemChange::ctState);
}

void TCustomListView::ItemImageChanged(TListItem* item) {
    UpdateNode(item);
    Change(item, TItemChange::ctImage);
}

void TCustomListView::SetCheckboxes(bool value) {
    if (value == FCheckboxes) return;
    FCheckboxes = value;
    for (int i = 0; i < FItems->GetCount(); ++i) UpdateNode(FItems->GetItem(i));
}

void TCustomListView::SetRowSelect(bool value) {
    FRowSelect = value;
    if (auto* tree = qobject_cast<QTreeWidget*>(FWidget)) tree->setAllColumnsShowFocus(value);
}

void TCustomListView::SetMultiSelect(bool value) {
    FMultiSelect = value;
    if (auto* tree = qobject_cast<QTreeWidget*>(FWidget))
        tree->setSelectionMode(value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TCustomListView::SetGridLines(bool value) {
    FGridLines = value;
    Invalidate();
}

void TCustomListView::SetColumnClick(bool value) {
    FColumnClick = value;
    if (auto* tree = qobject_cast<QTreeWidget*>(FWidget)) tree->header()->setSectionsClickable(value);
}

void TCustomListView::SetShowColumnHeaders(bool value) {
    FShowColumnHeaders = value;
    if (auto* tree = qobject_cast<QTreeWidget*>(FWidget)) tree->setHeaderHidden(!value);
}

void TCustomListView::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == FSmallImages) {
        FSmallImages = nullptr;
        // A view being destroyed needs no new icons, and its items may be on their way out.
        if (!IsDestroying())
            for (int i = 0; i < FItems->GetCount(); ++i) UpdateNode(FItems->GetItem(i));
    }
}

void TCustomListView::SetSmallImages(TCustomImageList* value) {
    if (value == FSmallImages) return;
    if (FSmallImages) {
        FSmallImages->UnRegisterChanges(this);
        FSmallImages->RemoveFreeNotification(this);
    }
    FSmallImages = value;
    if (value) {
        // Two ties are made: FreeNotification reports the image list's end, so the pointer can be
        // cleared, and RegisterChanges redraws the icons when its pictures change. Both are undone
        // above for the old list.
        value->FreeNotification(this);
        value->RegisterChanges(this, [this](TObject*) {
            for (int i = 0; i < FItems->GetCount(); ++i) UpdateNode(FItems->GetItem(i));
        });
        if (auto* tree = qobject_cast<QTreeWidget*>(FWidget)) tree->setIconSize(QSize(value->GetWidth(), value->GetHeight()));
    }
    for (int i = 0; i < FItems->GetCount(); ++i) UpdateNode(FItems->GetItem(i));
}

void TCustomListView::SetSortType(TListSortType value) {
    if (value == FSortType) return;
    FSortType = value;
    SortIfNeeded();
}

void TCustomListView::SortIfNeeded() {
    if (FSortType == TListSortType::stNone || FItems->FUpdateCount > 0) return;
    AlphaSort();
}

bool TCustomListView::AlphaSort() {
    return CustomSort(nullptr, 0);
}

bool TCustomListView::CustomSort(const TLVCustomSortProc& compare, intptr_t data) {
    auto order = [&](TListItem* a, TListItem* b) {
        // The first rule that applies decides: the compare function, then OnCompare, then the
        // view's sort type. A negative answer puts a first. The answers must form a consistent
        // order, which std::stable_sort requires.
        if (compare) return compare(a, b, data) < 0;
        if (OnCompare) {
            int result = 0;
            OnCompare(this, a, b, static_cast<int>(data), result);
            return result < 0;
        }
        if (FSortType == TListSortType::stData)
            return reinterpret_cast<uintptr_t>(a->Data) < reinterpret_cast<uintptr_t>(b->Data);
        const int byText = AnsiCompareStr(a->FCaption, b->FCaption);
        // stBoth falls back to Data only for equal captions. AlphaSort called with stNone also
        // arrives here and sorts by caption.
        if (byText != 0 || FSortType != TListSortType::stBoth) return byText < 0;
        return reinterpret_cast<uintptr_t>(a->Data) < reinterpret_cast<uintptr_t>(b->Data);
    };
    // Stable, so items that compare equal keep their present order.
    std::stable_sort(FItems->FItems.begin(), FItems->FItems.end(), order);
    Reorder();
    return true;
}

void TCustomListView::Reorder() {
    auto* tree = qobject_cast<QTreeWidget*>(FWidget);
    if (!tree) return;
    FSyncing = true;
    QTreeWidgetItem* current = tree->currentItem();
    std::vector<bool> selected;
    // Taking a node out of the tree loses its selection, so it is noted first. FItems is already
    // in its new order, and the notes match the loop that adds the nodes back.
    for (TListItem* item : FItems->FItems) selected.push_back(item->FNode && item->FNode->isSelected());
    while (tree->topLevelItemCount() > 0) tree->takeTopLevelItem(0);
    for (size_t i = 0; i < FItems->FItems.size(); ++i) {
        TListItem* item = FItems->FItems[i];
        if (!item->FNode) continue;
        tree->addTopLevelItem(item->FNode);
        item->FNode->setSelected(selected[i]);
    }
    // takeTopLevelItem removes nodes without deleting them, so this pointer still holds. NoUpdate
    // restores the focus without touching the selection just put back.
    if (current) tree->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    FSyncing = false;
}

TListItem* TCustomListView::GetSelected() const {
    for (TListItem* item : FItems->FItems)
        if (item->GetSelected()) return item;
    return nullptr;
}

void TCustomListView::SetSelected(TListItem* item) {
    // Everything is cleared first, so one item at most remains selected, in a multi-select view
    // too. Null just clears.
    ClearSelection();
    if (item) {
        item->SetSelected(true);
        item->SetFocused(true);
    }
}

TListItem* TCustomListView::GetItemFocused() const {
    for (TListItem* item : FItems->FItems)
        if (item->GetFocused()) return item;
    return nullptr;
}

void TCustomListView::SetItemFocused(TListItem* item) {
    if (item) item->SetFocused(true);
    else if (auto* tree = qobject_cast<QTreeWidget*>(FWidget))
        tree->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
}

int TCustomListView::GetItemIndex() const {
    TListItem* item = GetSelected();
    return item ? item->GetIndex() : -1;
}

void TCustomListView::SetItemIndex(int value) {
    SetSelected(value >= 0 && value < FItems->GetCount() ? FItems->GetItem(value) : nullptr);
}

int TCustomListView::GetSelCount() const {
    return static_cast<int>(std::count_if(FItems->FItems.begin(), FItems->FItems.end(),
                                          [](TListItem* item) { return item->GetSelected(); }));
}

void TCustomListView::ClearSelection() {
    for (TListItem* item : FItems->FItems) item->SetSelected(false);
}

void TCustomListView::SelectAll() {
    for (TListItem* item : FItems->FItems) item->SetSelected(true);
}

TListItem* TCustomListView::GetItemAt(int x, int y) {
    auto* tree = qobject_cast<QTreeWidget*>(GetWidget());
    // The point is relative to the control, while itemAt expects the viewport, which starts below
    // the header.
    QTreeWidgetItem* node = tree->itemAt(tree->viewport()->mapFrom(tree, QPoint(x, y)));
    for (TListItem* item : FItems->FItems)
        if (item->FNode == node && node) return item;
    return nullptr;
}

TListItem* TCustomListView::GetTopItem() {
    auto* tree = qobject_cast<QTreeWidget*>(GetWidget());
    // The first pixel inside the viewport lies in the uppermost visible row. In an empty view
    // there is no node there, and the result is null.
    QTreeWidgetItem* node = tree->itemAt(QPoint(1, 1));
    for (TListItem* item : FItems->FItems)
        if (item->FNode == node && node) return item;
    return nullptr;
}

TListItem* TCustomListView::FindCaption(int startIndex, const std::string& value, bool partial, bool inclusive,
                                        bool wrap) const {
    const int count = FItems->GetCount();
    if (count == 0) return nullptr;
    // With 4 items, start 3, inclusive off and wrap on, i becomes 4, wraps to 0 and goes on
    // through 3, so the start item is tried last. Without wrap the same call finds nothing.
    int i = std::clamp(startIndex, 0, count - 1);
    if (!inclusive) ++i;
    for (int n = 0; n < count; ++n, ++i) {
        if (i >= count) {
            if (!wrap) return nullptr;
            i = 0;
        }
        TListItem* item = FItems->FItems[static_cast<size_t>(i)];
        const std::string& caption = item->FCaption;
        // The comparison ignores case. A partial search for an empty text matches the first item
        // tried.
        if (partial ? AnsiSameText(caption.substr(0, value.size()), value) : AnsiSameText(caption, value)) return item;
    }
    return nullptr;
}

void TCustomListView::SelectionChanged() {
    // Qt says only that the selection changed, so each item is compared with its last known state.
    // The loop walks a copy because the handlers may add or remove items.
    for (TListItem* item : std::vector<TListItem*>(FItems->FItems)) {
        if (!item->FNode) continue;
        const bool now = item->FNode->isSelected();
        if (now == item->FSelected) continue;
        // Updated before the handlers run, so a selection change made inside one does not report
        // this item again.
        item->FSelected = now;
        Change(item, TItemChange::ctState);
        if (OnSelectItem) OnSelectItem(this, item, now);
    }
}

void TCustomListView::ColClick(TListColumn* column) {
    if (OnColumnClick) OnColumnClick(this, column);
}

void TCustomListView::Change(TListItem* item, TItemChange change) {
    if (OnChange) OnChange(this, item, change);
}

void TCustomListView::Delete(TListItem* item) {
    if (OnDeletion) OnDeletion(this, item);
}

void TCustomListView::InsertItem(TListItem* item) {
    if (OnInsert) OnInsert(this, item);
}

void TCustomListView::DefaultHandler(TMessage& m) {
    auto* tree = dynamic_cast<TQtListView*>(FWidget);
    if (tree && FCheckboxes && m.Msg == WM_LBUTTONDOWN) {
        // The press toggles a check box it lands on, before anyone hears of
        // the press.
        const QPoint pos = tree->viewport()->mapFrom(tree, QPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)));
        // The hit is found before the press is handled, since handling it may scroll the rows. The
        // node is later only compared with the items' nodes, not used, so one removed meanwhile
        // simply finds no match.
        QTreeWidgetItem* node = tree->CheckAt(pos);
        TWinControl::DefaultHandler(m);
        for (TListItem* item : FItems->FItems)
            if (node && item->FNode == node) {
                item->SetChecked(!item->FChecked);
                break;
            }
        return;
    }
    if (tree && FCheckboxes && m.Msg == WM_KEYDOWN && m.WParam == VK_SPACE) {
        // Space turns the mark of the focused item, selected or not. Returning keeps the tree from
        // using the key for its selection.
        if (TListItem* item = GetItemFocused()) item->SetChecked(!item->FChecked);
        return;
    }
    TWinControl::DefaultHandler(m);
}
