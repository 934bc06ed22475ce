/*
 * Keeps two scroll bars matched to the extent of a control's children and scrolls by moving the
 * children themselves. A bar's valueChanged signal leads to ScrollTo, which shifts each child and
 * then calls UpdateScrollRange; that refits the bars and calls ScrollTo again if the position is
 * out of range. FScrollPos holds the shift already applied to the children, and FUpdating keeps
 * the bars' own signals from re-entering while they are being set.
 */
#include "gui/ScrollBox.h"

#include <algorithm>

#include <QScrollBar>
#include <QStyle>
#include <QWidget>

TScrollBox::TScrollBox(TComponent* owner) : TWinControl(owner) {
    ControlStyle = {TControlStyleFlag::csAcceptsControls, TControlStyleFlag::csCaptureMouse,
                    TControlStyleFlag::csClickEvents, TControlStyleFlag::csSetCaption,
                    TControlStyleFlag::csDoubleClicks};
    FWidth = 185;
    FHeight = 41;
}

void TScrollBox::InitWidget() {
    TWinControl::InitWidget();
    QWidget* widget = GetWidget();
    // The bars are plain Qt children, not in the control list, so ScrollTo never moves them; the
    // parent widget deletes them.
    FHorz = new QScrollBar(Qt::Horizontal, widget);
    FVert = new QScrollBar(Qt::Vertical, widget);
    FHorz->hide();
    FVert->hide();
    QObject::connect(FHorz, &QScrollBar::valueChanged, widget, [this](int value) {
        if (!FUpdating) ScrollTo(value, FScrollPos.Y);
    });
    QObject::connect(FVert, &QScrollBar::valueChanged, widget, [this](int value) {
        if (!FUpdating) ScrollTo(FScrollPos.X, value);
    });
    UpdateScrollRange();
}

void TScrollBox::ScrollTo(int x, int y) {
    x = std::max(0, x);
    y = std::max(0, y);
    const int dx = FScrollPos.X - x, dy = FScrollPos.Y - y;
    if (dx == 0 && dy == 0) return;
    FScrollPos = {x, y};
    // Hidden children move too, so they are in place when shown later.
    for (int i = 0; i < GetControlCount(); ++i) {
        TControl* child = GetControl(i);
        child->SetBounds(child->GetLeft() + dx, child->GetTop() + dy, child->GetWidth(), child->GetHeight());
    }
    Invalidate();
    UpdateScrollRange();
}

void TScrollBox::UpdateScrollRange() {
    if (!FHorz || !FVert || FUpdating) return;
    FUpdating = true;
    // The children's extent from the unscrolled origin.
    int right = 0, bottom = 0;
    for (int i = 0; i < GetControlCount(); ++i) {
        TControl* child = GetControl(i);
        if (!child->GetVisible()) continue;
        // Adding FScrollPos undoes the shift, so the extent does not change with scrolling.
        right = std::max(right, child->GetLeft() + child->GetWidth() + FScrollPos.X);
        bottom = std::max(bottom, child->GetTop() + child->GetHeight() + FScrollPos.Y);
    }
    const int bar = GetWidget()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int width = GetClientWidth(), height = GetClientHeight();
    bool horz = right > width, vert = bottom > height;
    // One bar can force the other: in a 185 by 41 client with 16 pixel bars, children reaching 200
    // by 30 need the horizontal bar, and 30 > 41 - 16 then needs the vertical one.
    if (horz && !vert) vert = bottom > height - bar;
    if (vert && !horz) horz = right > width - bar;
    const int viewWidth = std::max(0, width - (vert ? bar : 0));
    const int viewHeight = std::max(0, height - (horz ? bar : 0));
    FHorz->setRange(0, std::max(0, right - viewWidth));
    FHorz->setPageStep(std::max(1, viewWidth));
    FHorz->setSingleStep(8);
    FVert->setRange(0, std::max(0, bottom - viewHeight));
    FVert->setPageStep(std::max(1, viewHeight));
    FVert->setSingleStep(8);
    FHorz->setGeometry(0, height - bar, viewWidth, bar);
    FVert->setGeometry(width - bar, 0, bar, viewHeight);
    FHorz->setVisible(horz);
    FVert->setVisible(vert);
    FHorz->raise();
    FVert->raise();
    // A box grown past its children scrolls back what it can.
    const int x = std::min(FScrollPos.X, FHorz->maximum()), y = std::min(FScrollPos.Y, FVert->maximum());
    FHorz->setValue(x);
    FVert->setValue(y);
    FUpdating = false;
    // FUpdating must be cleared by now, or the nested UpdateScrollRange would return at once.
    if (x != FScrollPos.X || y != FScrollPos.Y) ScrollTo(x, y);
}

void TScrollBox::WMSize(TMessage& m) {
    TWinControl::WMSize(m);
    UpdateScrollRange();
}

void TScrollBox::Dispatch(TMessage& m) {
    TWinControl::Dispatch(m);
    if (m.Msg == CM_SHOWINGCHANGED || m.Msg == CM_CONTROLLISTCHANGE) UpdateScrollRange();
}
