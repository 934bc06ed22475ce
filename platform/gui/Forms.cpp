#include "gui/Forms.h"

#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <optional>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include "gui/DialogSeam.h"
#include "gui/HintWindow.h"
#include "gui/Menus.h"
#include "gui/QtSupport.h"
#include "gui/ShapedText.h"
#include "gui/WidgetBridge.h"

// Where a window shown zoomed before it had a frame goes when restored
// (GetWindowPlacement of win/Windows.cpp reads it too).
static constexpr char kFramePlaceToRestore[] = "quorviaFramePlaceToRestore";

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

// The application and the screen exist from the start of the program.
struct TGuiGlobals {
    TGuiGlobals() {
        Application = new TApplication(nullptr);
        Screen = new TScreen(nullptr);
    }
} gGuiGlobals;

// Whether a bar's titles, as it has them laid out now, all lie left of
// width with room to spare: only titles on the left (no separator pushes
// any to the right, no corner widget, left to right) and none of them put
// away behind the bar's extension button.
bool TitlesFitIn(QMenuBar* bar, int width) {
    if (!bar->isVisible() || bar->layoutDirection() != Qt::LeftToRight || bar->cornerWidget(Qt::TopLeftCorner) ||
        bar->cornerWidget(Qt::TopRightCorner))
        return false;
    // Room for the bar's frame and margins, and for the extension button.
    const int limit = width - 2 * bar->height();
    if (limit <= 0) return false;
    for (QAction* action : bar->actions()) {
        if (!action->isVisible()) continue;
        if (action->isSeparator()) return false;
        const QRect place = bar->actionGeometry(action);
        if (!place.isValid() || place.right() >= limit || place.bottom() >= bar->height()) return false;
    }
    return true;
}

// The menu bar of a form. Its size hint (which the form's client area is
// placed under) measures its items each time it is asked; it is kept until
// an event that may change it reaches the bar (its items, font, style or
// width change that way).
//
// Its look is kept as a picture while all its titles fit (a window's bar is
// painted again whenever the window is resized, which on most platforms
// throws away what the window showed): the picture is put back where the
// bar looks as it did, told by a key of everything its painting reads
// (its size, style, palette, font and direction, and each title's place
// and description as the bar gives it to the style: text, state, colour
// group, icon, shortcut letter shown or not).
class TFormMenuBar : public QMenuBar {
public:
    using QMenuBar::QMenuBar;
    QSize sizeHint() const override {
        if (!FHint) FHint = QMenuBar::sizeHint();
        return *FHint;
    }
    int KeptPictures() const { return static_cast<int>(FPictures.size()); }
    static inline int PicturePaints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        std::vector<qint64> key;
        if (FMaking || !LookKey(key)) {
            QMenuBar::paintEvent(event);
            return;
        }
        for (const TPicture& picture : FPictures)
            if (picture.Key == key && picture.Font == font()) {
                if (picture.Image.isNull()) break;  // a look that is not kept
                QPainter painter(this);
                DrawOpaquePicture(&painter, QPoint(0, 0), picture.Image);
                ++PicturePaints;
                return;
            }
        QMenuBar::paintEvent(event);
        // The picture is made once the paint is over (a widget is not
        // painted again inside its own paint), for the look the bar has then.
        if (!FKeepAsked) {
            FKeepAsked = true;
            QMetaObject::invokeMethod(this, [this] { Keep(); }, Qt::QueuedConnection);
        }
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::StyleChange) FPictures.clear();
        if (ChangesNoHint(event->type())) return QMenuBar::event(event);
        FHint.reset();
        const bool handled = QMenuBar::event(event);
        FHint.reset();
        // A bar left wider than its window (see LayoutMenuBar) whose titles
        // no longer fit the window takes the window's width again, so that
        // the titles that do not fit go behind the extension button.
        if (QWidget* window = parentWidget(); window && width() > window->width() && event->type() != QEvent::Resize &&
                                              !TitlesFitIn(this, window->width()))
            setGeometry(0, 0, window->width(), height());
        return handled;
    }

private:
    static bool ChangesNoHint(QEvent::Type type) {
        switch (type) {
            case QEvent::Paint:
            case QEvent::UpdateRequest:
            case QEvent::UpdateLater:
            case QEvent::Move:
            case QEvent::Hide:
            case QEvent::HideToParent:
            case QEvent::Enter:
            case QEvent::Leave:
            case QEvent::HoverEnter:
            case QEvent::HoverLeave:
            case QEvent::HoverMove:
            case QEvent::MouseMove:
            case QEvent::WindowActivate:
            case QEvent::WindowDeactivate:
            case QEvent::ActivationChange:
            case QEvent::ZOrderChange:
            case QEvent::ToolTip:
            case QEvent::StatusTip:
                return true;
            default:
                return false;
        }
    }
    // Everything the bar's painting reads but its font; false where the
    // bar is not kept (titles that do not all fit, an icon).
    bool LookKey(std::vector<qint64>& key) const {
        if (!TitlesFitIn(const_cast<TFormMenuBar*>(this), width())) return false;
        const QPalette& colours = palette();
        key = {width(), height(), reinterpret_cast<qintptr>(style()), PaletteColourId(colours),
               static_cast<qint64>(colours.currentColorGroup()), static_cast<qint64>(layoutDirection())};
        for (QAction* action : actions()) {
            const QRect place = actionGeometry(action);
            if (!action->isVisible() || place.isEmpty()) continue;
            QStyleOptionMenuItem option;
            initStyleOption(&option, action);
            if (!option.icon.isNull()) return false;
            key.insert(key.end(), {place.x(), place.y(), place.width(), place.height(),
                                   static_cast<qint64>(option.state),
                                   static_cast<qint64>(option.palette.currentColorGroup()),
                                   PaletteColourId(option.palette), static_cast<qint64>(option.menuItemType),
                                   static_cast<qint64>(option.checkType),
                                   // whether its shortcut letter is underlined (a style may tell by the keyboard)
                                   style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this),
                                   option.text.size()});
            for (const QChar c : option.text) key.push_back(c.unicode());
        }
        return true;
    }

    // The bar painted on black and on white: kept where it covers every
    // pixel (the same pictures), noted as not kept otherwise.
    void Keep() {
        FKeepAsked = false;
        std::vector<qint64> key;
        if (!isVisible() || !LookKey(key)) return;
        for (const TPicture& picture : FPictures)
            if (picture.Key == key && picture.Font == font()) return;
        QImage black(size(), QImage::Format_RGB32), white(size(), QImage::Format_RGB32);
        black.fill(Qt::black);
        white.fill(Qt::white);
        FMaking = true;
        try {
            render(&black, QPoint(), QRegion(), {});
            render(&white, QPoint(), QRegion(), {});
        } catch (...) {
            FMaking = false;
            throw;
        }
        FMaking = false;
        if (FPictures.size() >= MostPictures) FPictures.pop_front();
        FPictures.push_back({std::move(key), font(), black == white ? black : QImage()});
    }

    struct TPicture {
        std::vector<qint64> Key;
        QFont Font;
        QImage Image;  // null: a look not kept
    };
    static constexpr size_t MostPictures = 4;
    std::deque<TPicture> FPictures;
    bool FMaking = false;
    bool FKeepAsked = false;
    mutable std::optional<QSize> FHint;
};

}  // namespace

int MenuBarKeptPictures(QWidget* bar) {
    auto* kept = dynamic_cast<TFormMenuBar*>(bar);
    return kept ? kept->KeptPictures() : -1;
}

int MenuBarPicturePaints() { return TFormMenuBar::PicturePaints; }

// ---------------------------------------------------------------------------
// TCustomForm

TCustomForm::TCustomForm(TComponent* owner)
    : TWinControl(owner), FCanvas(new TControlCanvas(this)), FIcon(new TIcon) {
    ControlStyle = {TControlStyleFlag::csAcceptsControls, TControlStyleFlag::csCaptureMouse,
                    TControlStyleFlag::csClickEvents, TControlStyleFlag::csSetCaption,
                    TControlStyleFlag::csDoubleClicks};
    FVisible = false;
    FColor = clBtnFace;
    FParentColor = false;
    FParentFont = false;
    FWidth = 320;
    FHeight = 240;
    if (Screen) Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
    BeforeDestruction();
    Destroying();
    // The form's components go while it is still a form.
    DestroyComponents();
    if (Screen) Screen->RemoveForm(this);
    if (Application && Application->FMainForm == this) Application->FMainForm = nullptr;
    if (FMenu) FMenu->SetWindow(nullptr);
    DestroyHandle();
    delete FCanvas;
    delete FIcon;
}

void TCustomForm::AfterConstruction() {
    if (FCreated) return;
    FCreated = true;
    DoCreate();
}

void TCustomForm::BeforeDestruction() {
    if (!FCreated || FDestroyed) return;
    FDestroyed = true;
    DoDestroy();
}

void TCustomForm::DoCreate() {
    if (OnCreate) OnCreate(this);
}

void TCustomForm::DoDestroy() {
    if (OnDestroy) OnDestroy(this);
}

void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& action) {
    if (OnClose) OnClose(this, action);
}

void TCustomForm::Activate() {
    if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
    if (OnDeactivate) OnDeactivate(this);
}

QWidget* TCustomForm::CreateWidget() {
    auto* widget = new TBridged<QWidget>(this);
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
    return widget;
}

void TCustomForm::InitWidget() {
    ApplyWindowFlags();
    TWinControl::InitWidget();
    FWidget->setWindowTitle(ToQString(FText));
    if (FMenu) MenuChanged();
}

void TCustomForm::DestroyWnd() {
    // The menu bar goes with the widget.
    FMenuBar = nullptr;
    TWinControl::DestroyWnd();
}

void TCustomForm::SetWidgetText(const std::string& text) {
    if (FWidget) FWidget->setWindowTitle(ToQString(text));
}

void TCustomForm::ApplyWindowFlags() {
    if (!FWidget) return;
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    bool frameButtons = true;
    switch (FBorderStyle) {
        case TFormBorderStyle::bsNone:
            flags = Qt::Window | Qt::FramelessWindowHint;
            frameButtons = false;
            break;
        // Dialog and tool frames are plain windows without the minimise and
        // maximise buttons: Qt would otherwise tie them to whatever window
        // is active when they show.
        case TFormBorderStyle::bsDialog:
        case TFormBorderStyle::bsToolWindow:
        case TFormBorderStyle::bsSizeToolWin:
            frameButtons = false;
            break;
        default:
            break;
    }
    if (FBorderStyle != TFormBorderStyle::bsNone) {
        if (FBorderIcons.Contains(TBorderIcon::biSystemMenu))
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (frameButtons && FBorderIcons.Contains(TBorderIcon::biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
        if (frameButtons && FBorderIcons.Contains(TBorderIcon::biMaximize)) flags |= Qt::WindowMaximizeButtonHint;
        if (FBorderIcons.Contains(TBorderIcon::biHelp)) flags |= Qt::WindowContextHelpButtonHint;
    }
    if (FormStyle == TFormStyle::fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
    const bool visible = FWidget->isVisible();
    FWidget->setWindowFlags(flags);
    if (visible) FWidget->show();
}

void TCustomForm::ApplyBoundsToWidget() {
    if (!FWidget) return;
    FApplyingBounds = true;
    const bool sizeable = FBorderStyle == TFormBorderStyle::bsSizeable ||
                          FBorderStyle == TFormBorderStyle::bsSizeToolWin;
    if (sizeable) {
        // The sizes the user may give the window: what WM_GETMINMAXINFO
        // answers (a window hook may narrow them).
        TMinMaxInfo info{};
        info.ptMaxTrackSize = {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
        Perform(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        const auto limit = [](int v) { return std::clamp(v, 0, int(QWIDGETSIZE_MAX)); };
        FWidget->setMinimumSize(limit(info.ptMinTrackSize.X), limit(info.ptMinTrackSize.Y));
        FWidget->setMaximumSize(limit(std::max(info.ptMaxTrackSize.X, info.ptMinTrackSize.X)),
                                limit(std::max(info.ptMaxTrackSize.Y, info.ptMinTrackSize.Y)));
    } else {
        FWidget->setFixedSize(FWidth, FHeight);
    }
    // Width and Height are the client area's; Left and Top place the
    // window's frame (its caption stays on the screen at 0,0). A child
    // window has no frame of its own.
    if (FWidget->isWindow()) {
        FWidget->resize(FWidth, FHeight);
        PlaceFrame();
    } else {
        FWidget->setGeometry(FLeft, FTop, FWidth, FHeight);
    }
    FApplyingBounds = false;
    LayoutMenuBar();
}

// The frame's top-left corner at Left, Top.
void TCustomForm::PlaceFrame() {
    if (FWidget && FWidget->isWindow()) FWidget->move(FLeft, FTop);
}

void TCustomForm::TrackingLimitsChanged() { ApplyBoundsToWidget(); }

void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
    if (value == FBorderStyle) return;
    FBorderStyle = value;
    ApplyWindowFlags();
    ApplyBoundsToWidget();
}

void TCustomForm::SetBorderIcons(TBorderIcons value) {
    if (value == FBorderIcons) return;
    FBorderIcons = value;
    ApplyWindowFlags();
}

void TCustomForm::SetWindowState(TWindowState value) {
    FWindowState = value;
    if (!FWidget || !FVisible) return;
    if (value != TWindowState::wsNormal && !FWidget->isVisible())
        FWidget->setProperty(kFramePlaceToRestore, QPoint(FLeft, FTop));
    switch (value) {
        case TWindowState::wsMinimized: FWidget->showMinimized(); break;
        case TWindowState::wsMaximized: FWidget->showMaximized(); break;
        default: {
            FWidget->showNormal();
            // A window first shown maximised or minimised had no frame yet
            // when it was placed: its frame goes where it was placed now.
            const QVariant place = FWidget->property(kFramePlaceToRestore);
            if (place.isValid()) {
                FWidget->setProperty(kFramePlaceToRestore, QVariant());
                FLeft = place.toPoint().x();
                FTop = place.toPoint().y();
                PlaceFrame();
            }
            break;
        }
    }
}

void TCustomForm::ApplyPosition() {
    TCustomForm* center = nullptr;
    switch (FPosition) {
        case TPosition::poScreenCenter:
        case TPosition::poDesktopCenter:
            SetBounds((Screen->GetWidth() - FWidth) / 2, (Screen->GetHeight() - FHeight) / 2, FWidth, FHeight);
            return;
        case TPosition::poMainFormCenter:
            center = Application ? Application->GetMainForm() : nullptr;
            break;
        case TPosition::poOwnerFormCenter:
            center = dynamic_cast<TCustomForm*>(GetOwner());
            break;
        default:
            // A modal window nobody placed (still at 0,0) opens centred on
            // its owner, else on the window it was opened from.
            if (!FModal || FLeft != 0 || FTop != 0 || FWindowState != TWindowState::wsNormal) return;
            center = dynamic_cast<TCustomForm*>(GetOwner());
            if (!center || !center->FVisible) center = Screen ? Screen->GetActiveForm() : nullptr;
            if (!center || !center->FVisible) center = Application ? Application->GetMainForm() : nullptr;
            if (center && !center->FVisible) center = nullptr;
            break;
    }
    if (!center || center == this) {
        SetBounds((Screen->GetWidth() - FWidth) / 2, (Screen->GetHeight() - FHeight) / 2, FWidth, FHeight);
        return;
    }
    SetBounds(center->FLeft + (center->FWidth - FWidth) / 2, center->FTop + (center->FHeight - FHeight) / 2,
              FWidth, FHeight);
}

void TCustomForm::Show() {
    SetVisible(true);
    BringToFront();
    if (FWidget && FWidget->isVisible()) BringWindowToFront(FWidget);
}

void TCustomForm::CMVisibleChanged(TMessage&) {
    if (FVisible) {
        HandleNeeded();
        DoShow();
        if (!FVisible || !FWidget) return;
        ApplyPosition();
        const QPoint place(FLeft, FTop);
        if (FWindowState != TWindowState::wsNormal) FWidget->setProperty(kFramePlaceToRestore, place);
        if (FWindowState == TWindowState::wsMaximized) FWidget->showMaximized();
        else if (FWindowState == TWindowState::wsMinimized) FWidget->showMinimized();
        else FWidget->show();
        if (FWindowState == TWindowState::wsNormal && FWidget->pos() != place) {
            FLeft = place.x();
            FTop = place.y();
            PlaceFrame();
        }
        BringWindowToFront(FWidget);
        SetActive(true);
        SetWindowFocus();
    } else {
        if (FWidget) FWidget->hide();
        SetActive(false);
        DoHide();
        // Another visible form takes over (the last shown one).
        if (Screen && Screen->GetActiveForm() == nullptr) {
            for (int i = Screen->GetFormCount() - 1; i >= 0; --i) {
                TCustomForm* other = Screen->GetForms(i);
                if (other != this && other->FVisible && other->FWidget && other->FWidget->isVisible()) {
                    other->SetActive(true);
                    break;
                }
            }
        }
    }
}

void TCustomForm::SetActive(bool value) {
    if (value == FActive) return;
    if (value) {
        TCustomForm* previous = Screen ? Screen->GetActiveForm() : nullptr;
        if (previous && previous != this) previous->SetActive(false);
        FActive = true;
        if (Screen) Screen->SetActiveForm(this);
        Activate();
    } else {
        FActive = false;
        if (Screen && Screen->GetActiveForm() == this) Screen->SetActiveForm(nullptr);
        Deactivate();
    }
}

void TCustomForm::CMActivate(TMessage&) {
    SetActive(true);
    if (FActiveControl && FFocusedControl != FActiveControl && FActiveControl->CanFocus()) FocusNow(FActiveControl);
}

void TCustomForm::CMDeactivate(TMessage&) { SetActive(false); }

void TCustomForm::SetWindowFocus() {
    TWinControl* target = FActiveControl;
    if (!target || !target->CanFocus()) target = FindNextControl(nullptr, true, true, false);
    if (target) FocusNow(target);
    // Nothing to focus: the form takes the keyboard itself, also from a
    // control that held it when the form was last shown (it leaves it).
    else if (FFocusedControl && FFocusedControl != this) FocusNow(this);
    else if (!FFocusedControl) SetFocusedControl(this);
}

void TCustomForm::FocusNow(TWinControl* control) {
    if (!control) return;
    control->HandleNeeded();
    const uint64_t delivered = QtFocusEventCount();
    if (control->FWidget) control->FWidget->setFocus(Qt::OtherFocusReason);
    if (FFocusedControl == control || QtFocusEventCount() != delivered) return;
    // Qt gives the keyboard only to the active window (and not to controls
    // that take no focus); the control gets its focus messages either way.
    TWinControl* old = FFocusTarget;
    if (old && old != control) SendWindowMessage(old->FHandle, WM_KILLFOCUS, reinterpret_cast<WPARAM>(control->FHandle), 0);
    SendWindowMessage(control->FHandle, WM_SETFOCUS, old ? reinterpret_cast<WPARAM>(old->FHandle) : 0, 0);
}

void TCustomForm::SetActiveControl(TWinControl* control) {
    if (control && (GetParentForm(control) != this || (!IsLoading() && !control->CanFocus())))
        throw EInvalidOperation("Não é possível focalizar uma janela desabilitada ou invisível");
    FActiveControl = control;
    if (!FVisible || !FWidget || !FWidget->isVisible()) return;
    if (control)
        FocusNow(control);
    // No active control: the form takes the keyboard itself, so the control
    // that held it leaves it (the next click on it focuses it again).
    else if (FFocusedControl && FFocusedControl != this)
        FocusNow(this);
}

void TCustomForm::FocusControl(TWinControl* control) {
    if (control == this) {
        SetFocusedControl(this);
        return;
    }
    SetActiveControl(control);
}

void TCustomForm::WMSetFocus(TMessage& m) {
    TWinControl::WMSetFocus(m);
    // The form itself got the keyboard: pass it on to its active control.
    if (FActiveControl && FActiveControl != this && FActiveControl->CanFocus() && FFocusedControl == this)
        FocusNow(FActiveControl);
}

bool TCustomForm::SetFocusedControl(TWinControl* control) {
    if (!control) return false;
    if (control != this) FActiveControl = control;
    if (control->ControlState.Contains(TControlStateFlag::csFocusing)) return false;
    control->ControlState.Include(TControlStateFlag::csFocusing);
    struct TFocusingGuard {
        TWinControl* Control;
        ~TFocusingGuard() { Control->ControlState.Exclude(TControlStateFlag::csFocusing); }
    } guard{control};
    if (!FFocusedControl) FFocusedControl = this;
    if (FFocusedControl == control) return true;
    // Leave the controls that do not hold the new one, innermost first. A
    // handler that moves the keyboard elsewhere ends the change there.
    TWinControl* const target = FFocusTarget;
    while (FFocusedControl && !FFocusedControl->ContainsControl(control)) {
        TWinControl* leaving = FFocusedControl;
        leaving->Perform(CM_EXIT);
        if (FFocusTarget != target) return false;
        FFocusedControl = leaving->GetParent();
    }
    // Then enter those that hold it, outermost first.
    while (FFocusedControl != control) {
        TWinControl* entering = control;
        while (entering->GetParent() != FFocusedControl) entering = entering->GetParent();
        FFocusedControl = entering;
        entering->Perform(CM_ENTER);
        if (FFocusTarget != target) return false;
    }
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(static_cast<TControl*>(control)));
    if (Screen && Screen->OnActiveControlChange) Screen->OnActiveControlChange(Screen);
    return true;
}

void TCustomForm::ControlRemoved(TControl* control) {
    auto* win = dynamic_cast<TWinControl*>(control);
    if (!win) return;
    if (FActiveControl && win->ContainsControl(FActiveControl)) FActiveControl = nullptr;
    if (FFocusedControl && win->ContainsControl(FFocusedControl)) FFocusedControl = win->GetParent();
    if (FFocusTarget && win->ContainsControl(FFocusTarget)) FFocusTarget = nullptr;
}

void TCustomForm::NoteFocusTarget(TWinControl* control) { FFocusTarget = control; }

void TCustomForm::SetMenu(TMainMenu* value) {
    if (value == FMenu) return;
    if (FMenu) {
        FMenu->SetWindow(nullptr);
        FMenu->RemoveFreeNotification(this);
    }
    FMenu = value;
    if (value) {
        value->FreeNotification(this);
        value->SetWindow(this);
    }
    MenuChanged();
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == FMenu) {
        FMenu = nullptr;
        if (!IsDestroying()) MenuChanged();
    }
}

void TCustomForm::MenuChanged() {
    if (!FWidget) return;
    if (FMenu) {
        if (!FMenuBar) FMenuBar = new TFormMenuBar(FWidget);
        FMenu->BuildMenuBar(static_cast<QMenuBar*>(FMenuBar));
        FMenuBar->show();
    } else if (FMenuBar) {
        delete FMenuBar;
        FMenuBar = nullptr;
    }
    LayoutMenuBar();
    // The client area moved: children follow it.
    for (TControl* c : FControls)
        if (auto* win = dynamic_cast<TWinControl*>(c)) win->ApplyBoundsToWidget();
    Realign();
    Invalidate();
}

void TCustomForm::LayoutMenuBar() {
    if (!FMenuBar) return;
    const int height = FMenuBar->sizeHint().height();
    int width = FWidth;
    // A window that narrows leaves its bar as wide as it was (the window
    // clips it) while every title still shows well inside the new width:
    // the titles would stay where they are, and laying the bar out again
    // costs more than the rest of the window's resize.
    if (FMenuBar->width() > width && FMenuBar->height() == height &&
        TitlesFitIn(static_cast<QMenuBar*>(FMenuBar), width))
        width = FMenuBar->width();
    FMenuBar->setGeometry(0, 0, width, height);
}

TPoint TCustomForm::ClientOffset() const {
    const TPoint frame = TWinControl::ClientOffset();
    if (!FMenuBar) return frame;
    return {frame.X, frame.Y + FMenuBar->sizeHint().height()};
}

void TCustomForm::PaintWindow(HDC dc) {
    if (!OnPaint) return;
    FCanvas->Lock();
    FCanvas->SetHandle(dc);
    try {
        OnPaint(this);
    } catch (...) {
        FCanvas->SetHandle(nullptr);
        FCanvas->Unlock();
        throw;
    }
    FCanvas->SetHandle(nullptr);
    FCanvas->Unlock();
}

void TCustomForm::Dispatch(TMessage& m) {
    switch (m.Msg) {
        case WM_CLOSE: WMClose(m); break;
        case CM_ACTIVATE: CMActivate(m); break;
        case CM_DEACTIVATE: CMDeactivate(m); break;
        case CM_RELEASE: CMRelease(m); break;
        case CM_CANCELMODE:
            // The control that has the focus gives up what it holds open
            // (LParam: the control that caused it).
            if (TWinControl* active = GetActiveControl(); active && active != reinterpret_cast<TControl*>(m.LParam))
                active->Perform(CM_CANCELMODE, 0, m.LParam);
            break;
        case WM_INITMENUPOPUP:
            if (!FMenu || !FMenu->DispatchPopup(reinterpret_cast<TMenuItem*>(m.WParam))) TWinControl::Dispatch(m);
            break;
        case WM_SIZE:
            TWinControl::Dispatch(m);
            LayoutMenuBar();
            break;
        default: TWinControl::Dispatch(m); break;
    }
}

void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::CMRelease(TMessage&) {
    BeforeDestruction();
    delete this;
}

void TCustomForm::CMDialogKey(TMessage& m) {
    const WORD key = static_cast<WORD>(m.WParam);
    if (!IsKeyDown(VK_MENU) && !IsKeyDown(VK_CONTROL)) {
        if (key == VK_TAB) {
            SelectNext(FActiveControl, !IsKeyDown(VK_SHIFT), true);
            m.Result = 1;
            return;
        }
        if (key >= VK_LEFT && key <= VK_DOWN) {
            if (FActiveControl && FActiveControl->GetParent()) {
                FActiveControl->GetParent()->SelectNext(FActiveControl, key == VK_RIGHT || key == VK_DOWN, false);
                m.Result = 1;
            }
            return;
        }
    }
    TWinControl::CMDialogKey(m);
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close() {
    if (FModal) {
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = TCloseAction::caHide;
    DoClose(action);
    if (action == TCloseAction::caNone) return;
    if (Application && Application->GetMainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
        case TCloseAction::caHide: Hide(); break;
        case TCloseAction::caMinimize: SetWindowState(TWindowState::wsMinimized); break;
        case TCloseAction::caFree: Release(); break;
        default: break;
    }
}

void TCustomForm::CloseModal() {
    TCloseAction action = TCloseAction::caNone;
    if (CloseQuery()) {
        action = TCloseAction::caHide;
        DoClose(action);
    }
    if (action == TCloseAction::caNone) FModalResult = mrNone;
    else if (action == TCloseAction::caFree) Release();
}

void TCustomForm::EndModal() {
    FModal = false;
    // Hidden first: Qt forgets a modal window only while it is still modal.
    Hide();
    if (FWidget) FWidget->setWindowModality(Qt::NonModal);
}

void TCustomForm::Release() { PostWindowMessage(GetHandle(), CM_RELEASE, 0, 0); }

TModalResult TCustomForm::ShowModal() {
    if (FVisible || !FEnabled || FModal)
        throw EInvalidOperation("Não é possível tornar modal uma janela visível");
    HandleNeeded();
    // A modal window takes the mouse from whoever held it.
    CancelMouseCapture();
    FModal = true;
    FModalResult = mrNone;
    FWidget->setWindowModality(Qt::ApplicationModal);
    try {
        Show();
        if (GetDialogResponder()->ShowModal(this)) {
            // The responder has worked the form; whatever it left open closes
            // as by the close box.
            if (Application) Application->ProcessMessages();
            if (FModalResult != mrNone) CloseModal();
            if (FModalResult == mrNone) {
                FModalResult = mrCancel;
                CloseModal();
                if (FModalResult == mrNone) FModalResult = mrCancel;
            }
        } else {
            for (;;) {
                if (Application && Application->GetTerminated()) {
                    FModalResult = mrCancel;
                    break;
                }
                if (FModalResult != mrNone) {
                    CloseModal();
                    if (FModalResult != mrNone) break;
                    continue;
                }
                Application->HandleMessage();
            }
        }
    } catch (...) {
        EndModal();
        throw;
    }
    EndModal();
    return FModalResult;
}

// ---------------------------------------------------------------------------
// TDataModule

TDataModule::TDataModule(TComponent* owner) : TComponent(owner) {}

TDataModule::~TDataModule() {
    BeforeDestruction();
    Destroying();
    DestroyComponents();
}

void TDataModule::AfterConstruction() {
    if (FCreated) return;
    FCreated = true;
    if (OnCreate) OnCreate(this);
}

void TDataModule::BeforeDestruction() {
    if (!FCreated || FDestroyed) return;
    FDestroyed = true;
    if (OnDestroy) OnDestroy(this);
}

// ---------------------------------------------------------------------------
// TScreen

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}

int TScreen::GetWidth() const {
    EnsureQtApplication();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

int TScreen::GetHeight() const {
    EnsureQtApplication();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

TRect TScreen::GetWorkAreaRect() const {
    EnsureQtApplication();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? FromQRect(screen->availableGeometry()) : TRect{};
}

void TScreen::SetCursor(TCursor value) {
    if (value == FCursor) return;
    EnsureQtApplication();
    FCursor = value;
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    if (value != crDefault) QGuiApplication::setOverrideCursor(ToQCursor(value));
}

void TScreen::SetCursors(TCursor index, const QCursor& cursor) { RegisterCursor(index, cursor); }

bool TScreen::HasCursor(TCursor index) const { return index <= 0 || IsCursorRegistered(index); }

TWinControl* TScreen::GetActiveControl() const {
    return FActiveForm ? FActiveForm->GetActiveControl() : nullptr;
}

void TScreen::AddForm(TCustomForm* form) { FForms.push_back(form); }

void TScreen::RemoveForm(TCustomForm* form) {
    FForms.erase(std::remove(FForms.begin(), FForms.end(), form), FForms.end());
    if (FActiveForm == form) SetActiveForm(nullptr);
}

void TScreen::SetActiveForm(TCustomForm* form) {
    if (form == FActiveForm) return;
    FActiveForm = form;
    if (OnActiveFormChange) OnActiveFormChange(this);
}

// ---------------------------------------------------------------------------
// TApplication

TApplication::TApplication(TComponent* owner) : TComponent(owner) {
    SetQuitHandler([this](int) { FTerminated = true; });
    SetGuiExceptionHandler([this](TObject* sender) { HandleException(sender); });
}

TApplication::~TApplication() {
    SetQuitHandler(nullptr);
    SetGuiExceptionHandler(nullptr);
}

void TApplication::Initialize() { EnsureQtApplication(); }

void TApplication::Run() {
    EnsureQtApplication();
    if (FMainForm) FMainForm->Show();
    while (!FTerminated) HandleMessage();
}

void TApplication::Terminate() {
    FTerminated = true;
    // Wakes a loop that waits for messages.
    PostQuit(0);
}

void TApplication::ProcessMessages() {
    EnsureQtApplication();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    DeliverPostedMessages();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {

template <typename F>
bool AnyControl(TControl* control, F f) {
    if (f(control)) return true;
    if (auto* win = dynamic_cast<TWinControl*>(control))
        for (int i = 0; i < win->GetControlCount(); ++i)
            if (AnyControl(win->GetControl(i), f)) return true;
    return false;
}

}  // namespace

THintWindow* TApplication::GetHintWindow() {
    if (!FHintWindow) FHintWindow = new THintWindow(this);
    return FHintWindow;
}

void TApplication::ActivateHint(const THintInfo& info) {
    THintWindow* window = GetHintWindow();
    window->SetColor(info.HintColor);
    const int maxWidth = info.HintMaxWidth > 0 ? info.HintMaxWidth : (Screen ? Screen->GetWidth() / 2 : 400);
    TRect r = window->CalcHintRect(maxWidth, info.HintStr, info.HintData);
    OffsetRect(r, info.HintPos.X, info.HintPos.Y);
    window->ActivateHint(r, info.HintStr);
    FHintControl = info.HintControl;
    const int shown = ++FHintShown;
    if (info.HideTimeout > 0)
        QTimer::singleShot(info.HideTimeout, window->GetWidget(), [this, shown] {
            if (shown == FHintShown) CancelHint();
        });
}

void TApplication::CancelHint() {
    FHintControl = nullptr;
    ++FHintShown;
    if (FHintWindow) FHintWindow->ReleaseHandle();
}

bool TApplication::ExecuteAction(TBasicAction* action) {
    auto offer = [action](TCustomForm* form) {
        return form && AnyControl(form, [action](TControl* c) { return c->ExecuteAction(action); });
    };
    TCustomForm* active = Screen ? Screen->GetActiveForm() : nullptr;
    if (offer(active)) return true;
    if (FMainForm != active && offer(FMainForm)) return true;
    // No active or main form takes it (none is active offscreen): the
    // other showing forms.
    if (!Screen) return false;
    for (int i = 0; i < Screen->GetFormCount(); ++i) {
        TCustomForm* form = Screen->GetForms(i);
        if (form != active && form != FMainForm && form->IsShowing() && offer(form)) return true;
    }
    return false;
}

void TApplication::DoActionIdle() {
    if (!Screen) return;
    for (int i = 0; i < Screen->GetFormCount(); ++i) {
        TCustomForm* form = Screen->GetForms(i);
        if (!form->IsShowing()) continue;
        AnyControl(form, [](TControl* c) {
            if (c->GetVisible()) c->InitiateAction();
            return false;
        });
    }
}

void TApplication::HandleMessage() {
    EnsureQtApplication();
    GuardedCall(this, [this] { DoActionIdle(); });
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TApplication::DestroyForms() {
    std::vector<TComponent*> components;
    for (int i = 0; i < GetComponentCount(); ++i) components.push_back(GetComponent(i));
    for (TComponent* c : components) {
        if (auto* form = dynamic_cast<TCustomForm*>(c)) form->BeforeDestruction();
        else if (auto* module = dynamic_cast<TDataModule*>(c)) module->BeforeDestruction();
    }
    DestroyComponents();
    FMainForm = nullptr;
}

void TApplication::HandleException(TObject* sender) {
    if (!std::current_exception() || FHandlingException) return;
    FHandlingException = true;
    try {
        try {
            throw;
        } catch (const EAbort&) {
        } catch (Exception& e) {
            if (OnException) OnException(sender, e);
            else ShowException(e);
        } catch (const std::exception& e) {
            Exception wrapped(e.what());
            if (OnException) OnException(sender, wrapped);
            else ShowException(wrapped);
        } catch (...) {
            Exception wrapped("Exceção desconhecida");
            if (OnException) OnException(sender, wrapped);
            else ShowException(wrapped);
        }
    } catch (...) {
        FHandlingException = false;
        throw;
    }
    FHandlingException = false;
}

void TApplication::ShowException(const Exception& e) {
    std::string message = e.Message();
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    MessageBox(message, GetTitle(), MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
    TMessageRequest request;
    request.Caption = caption;
    request.Text = text;
    switch (flags & 0x0F) {
        case MB_OKCANCEL: request.Buttons = {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}; break;
        case MB_ABORTRETRYIGNORE:
            request.Buttons = {TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbIgnore};
            break;
        case MB_YESNOCANCEL: request.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}; break;
        case MB_YESNO: request.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}; break;
        case MB_RETRYCANCEL: request.Buttons = {TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbCancel}; break;
        default: request.Buttons = {TMsgDlgBtn::mbOK}; break;
    }
    switch (flags & 0xF0) {
        case MB_ICONSTOP: request.DlgType = TMsgDlgType::mtError; break;
        case MB_ICONQUESTION: request.DlgType = TMsgDlgType::mtConfirmation; break;
        case MB_ICONWARNING: request.DlgType = TMsgDlgType::mtWarning; break;
        case MB_ICONINFORMATION: request.DlgType = TMsgDlgType::mtInformation; break;
        default: request.DlgType = TMsgDlgType::mtCustom; break;
    }
    // The default button is the first, second or third one shown.
    const std::vector<TMsgDlgBtn> order = ButtonsInOrder(request.Buttons);
    // A message box shows Abort before Retry and Ignore, and Retry before
    // Cancel: the enumeration order already does.
    const size_t index = (flags & 0xF00) >> 8;
    request.DefaultResult = ButtonModalResult(order.at(std::min(index, order.size() - 1)));
    return GetDialogResponder()->Message(request);
}

std::string TApplication::HelpFilePath() const {
    if (FHelpFile.empty()) return {};
    const std::filesystem::path file(FHelpFile);
    if (file.is_absolute()) return file.lexically_normal().string();
    const std::filesystem::path folder = std::filesystem::path(GetExeName()).parent_path();
    return (folder / file).lexically_normal().string();
}

bool TApplication::HelpCommand(UINT command, intptr_t data) {
    if (OnHelp) {
        bool callHelp = true;
        const bool result = OnHelp(command, data, callHelp);
        if (!callHelp) return result;
    }
    const std::string path = HelpFilePath();
    if (path.empty()) return false;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        TMessageRequest request;
        request.Caption = GetTitle();
        request.Text = "Não foi possível encontrar o arquivo de ajuda \"" + path + "\".";
        request.DlgType = TMsgDlgType::mtError;
        request.Buttons = {TMsgDlgBtn::mbOK};
        GetDialogResponder()->Message(request);
        return false;
    }
    return GetDialogResponder()->ShowHelp({path, command, data});
}

std::string TApplication::GetExeName() const {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string TApplication::GetTitle() const {
    if (!FTitle.empty()) return FTitle;
    return ChangeFileExt(ExtractFileName(GetExeName()), "");
}

void TApplication::SetHintColor(TColor value) {
    FHintColor = value;
    if (!QCoreApplication::instance()) return;
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, ToQColor(value));
    QToolTip::setPalette(palette);
}

void TApplication::SetHint(const std::string& value) {
    if (value == FHint) return;
    FHint = value;
    if (OnHint) {
        OnHint(this);
        return;
    }
    // Without OnHint, whoever shows hints (a status bar with AutoHint) gets
    // the hint action.
    THintAction action(nullptr);
    action.SetHint(value);
    action.Execute();
}

void TApplication::HintMouseMessage(TControl* control, TMessage&) {
    std::string hint;
    for (TControl* c = control; c; c = c->GetParent())
        if (!c->GetHint().empty()) {
            hint = c->GetHint();
            break;
        }
    SetHint(GetLongHint(hint));
}

void DoneApplication() {
    if (Application) Application->DestroyForms();
}
