/*
 * Measures, places and paints a popup holding a hint's text. A caller sizes the text with
 * CalcHintRect, moves that rectangle to where the hint belongs and hands it to ActivateHint, which
 * stores the text as the caption that Paint draws later. Measuring and painting share kHintFormat,
 * so lines break alike in both.
 */
#include "gui/HintWindow.h"

#include <algorithm>

#include <QWidget>

#include "gui/Forms.h"
#include "gui/WidgetBridge.h"

namespace {
constexpr UINT kHintFormat = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;
}

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
    FVisible = false;
    SetColor(Application ? Application->GetHintColor() : clInfoBk);
    GetFont()->SetColor(clInfoText);
    GetCanvas()->GetBrush()->SetStyle(TBrushStyle::bsClear);
}

QWidget* THintWindow::CreateWidget() {
    auto* widget = new TBridged<QWidget>(this);
    widget->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
    widget->setFocusPolicy(Qt::NoFocus);
    return widget;
}

TRect THintWindow::CalcHintRect(int maxWidth, const std::string& hint, void*) {
    // A zero or negative maxWidth becomes 1. Text measured at 100 by 13 returns 106 by 15, and
    // ActivateHint adds 4 more to the height.
    TRect r = Bounds(0, 0, std::max(maxWidth, 1), 0);
    MeasureText(GetFont()->ToQFont(), hint, r, kHintFormat);
    r.Right += 6;
    r.Bottom += 2;
    return r;
}

void THintWindow::ActivateHint(TRect rect, const std::string& hint) {
    SetCaption(hint);
    rect.Bottom += 4;
    if (Screen) {
        // Kept on the screen: right and bottom edges first, then left and top.
        const int width = rect.Width(), height = rect.Height();
        // On a 1920 wide screen, 1900..2000 becomes 1820..1920. A hint wider than the screen ends
        // up at 0 and runs off the right.
        if (rect.Right > Screen->GetWidth()) rect.Left = Screen->GetWidth() - width;
        if (rect.Bottom > Screen->GetHeight()) rect.Top = Screen->GetHeight() - height;
        rect.Left = std::max(rect.Left, 0);
        rect.Top = std::max(rect.Top, 0);
        rect.Right = rect.Left + width;
        rect.Bottom = rect.Top + height;
    }
    SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
    HandleNeeded();
    FVisible = true;
    GetWidget()->setGeometry(rect.Left, rect.Top, rect.Width(), rect.Height());
    GetWidget()->show();
    Invalidate();
}

void THintWindow::ReleaseHandle() {
    FVisible = false;
    // Hides the widget but keeps it for the next ActivateHint; none is created just to be hidden.
    if (QWidget* widget = WidgetIfAllocated()) widget->hide();
}

bool THintWindow::IsHintVisible() const {
    QWidget* widget = WidgetIfAllocated();
    return widget && widget->isVisible();
}

void THintWindow::Paint() {
    TCanvas* canvas = GetCanvas();
    TRect r = GetClientRect();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas->FillRect(r);
    canvas->GetPen()->SetColor(clWindowFrame);
    // A clear brush makes Rectangle draw the border alone, keeping the fill beneath.
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    canvas->Rectangle(r);
    r.Left += 2;
    r.Top += 2;
    canvas->GetFont()->Assign(GetFont());
    DrawTextOn(canvas->GetHandle(), GetCaption(), r, kHintFormat);
}
