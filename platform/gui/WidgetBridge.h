// The link between a windowed control and its Qt widget. Every widget a
// control owns is a TBridged<QtClass>: its events go to the control, which
// turns them into messages for its window procedure and gives them back to
// Qt's handling only when the procedure passes them on (DefaultHandler).
#pragma once

#include <utility>

#include <QAbstractScrollArea>
#include <QEvent>
#include <QRegion>
#include <QWidget>

class TWinControl;

class TWidgetBridge {
public:
    virtual ~TWidgetBridge() = default;
    // Null once the control has let the widget go.
    TWinControl* Control = nullptr;
    // Events of this widget now being handled (nested events count).
    int EventDepth = 0;
    // The control went away during an event: delete the widget afterwards.
    bool DeleteWhenIdle = false;

    virtual QWidget* Widget() = 0;
    // Qt's own handling of an event of the widget, and of its viewport for
    // scrolling widgets (whose mouse and paint events arrive there).
    virtual bool BaseEvent(QEvent* event) = 0;
    virtual bool BaseViewportEvent(QEvent* event) { return false; }
    virtual QWidget* Viewport() { return nullptr; }
};

// Runs f on the control of a widget whose signal fired, when it still has
// one; an exception goes to the application (signals can fire outside any
// event of the control, from Qt's own popups and timers).
void HandleGuiExceptionFor(TWinControl* control);
template <typename T, typename F>
void OnControl(TWidgetBridge* bridge, F f) {
    auto* control = static_cast<T*>(bridge->Control);
    if (!control) return;
    try {
        f(control);
    } catch (...) {
        HandleGuiExceptionFor(control);
    }
}

// The region that the paint event of control's widget being handled now
// asks to paint; null where none is being handled.
const QRegion* PaintEventRegion(const TWinControl* control);

// Hands a widget event to its control (or to Qt when it has none).
bool RouteWidgetEvent(TWidgetBridge* bridge, QEvent* event, bool viewport);
// The bridge of a widget, null for widgets that belong to no control.
TWidgetBridge* BridgeOf(QWidget* widget);

template <typename Base>
class TBridged : public Base, public TWidgetBridge {
public:
    template <typename... Args>
    explicit TBridged(TWinControl* control, Args&&... args) : Base(std::forward<Args>(args)...) {
        Control = control;
    }
    QWidget* Widget() override { return this; }
    bool BaseEvent(QEvent* event) override { return Base::event(event); }

protected:
    bool event(QEvent* event) override { return RouteWidgetEvent(this, event, false); }
};

// A scrolling widget: its viewport's events go to the control as well.
template <typename Base>
class TBridgedScrollArea : public TBridged<Base> {
public:
    using TBridged<Base>::TBridged;
    bool BaseViewportEvent(QEvent* event) override { return Base::viewportEvent(event); }
    QWidget* Viewport() override { return this->viewport(); }

protected:
    bool viewportEvent(QEvent* event) override { return RouteWidgetEvent(this, event, true); }
};
