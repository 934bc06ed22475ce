#include "controls/grids/GdDateTimePicker.h"

#include <optional>

#include <QPainter>
#include <QWidget>

TGdDateTimePicker::TGdDateTimePicker(TComponent* owner) : TDateTimePicker(owner) {
    ControlStyle.Include(TControlStyleFlag::csSetCaption);
    ControlStyle.Include(TControlStyleFlag::csOpaque);
    FBorderColor = clWhite;
}

void TGdDateTimePicker::SetBorderColor(TColor value) {
    if (value == FBorderColor) return;
    FBorderColor = value;
    if (HandleAllocated()) RecreateWnd();
}

int TGdDateTimePicker::FittingWidth() {
    HandleNeeded();
    return GetWidget()->sizeHint().width();
}

void TGdDateTimePicker::WMPaint(TMessage& m) {
    TDateTimePicker::WMPaint(m);
    // The picker's own edge is covered by a 2-pixel frame in the border
    // colour, over the whole window: on the given context, or on the window
    // while it paints.
    HDC dc = reinterpret_cast<HDC>(m.WParam);
    std::optional<QPainter> own;
    if (!dc) {
        QWidget* widget = WidgetIfAllocated();
        if (!widget || !widget->testAttribute(Qt::WA_WState_InPaintEvent)) return;
        own.emplace(widget);
        dc = &*own;
    }
    TCanvas canvas;
    canvas.Lock();
    canvas.SetHandle(dc);
    TRect r = Rect(0, 0, GetWidth(), GetHeight());
    Frame3D(&canvas, r, FBorderColor, FBorderColor, 2);
    canvas.SetHandle(nullptr);
    canvas.Unlock();
}
