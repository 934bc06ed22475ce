/*
 * Panels and images are painted, a radio group's buttons are kept in step with its item list, and
 * a timer is driven by a QTimer. Property setters store their value and then trigger what depends
 * on it: a realign, a repaint, a new button layout or a timer restart. The item list and the
 * picture report changes through OnChange lambdas that capture the control, so editing either one
 * directly also updates the control. Destructors clear those handlers before deleting the object,
 * so no late notification reaches a control being destroyed.
 */
#include "gui/ExtCtrls.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

#include "gui/Messaging.h"
#include "gui/QtSupport.h"

// ---------------------------------------------------------------------------
// TCustomPanel

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
    // The whole set is assigned, so flags the base constructor put there do not survive unless
    // listed here.
    ControlStyle = {TControlStyleFlag::csAcceptsControls, TControlStyleFlag::csCaptureMouse,
                    TControlStyleFlag::csClickEvents, TControlStyleFlag::csSetCaption,
                    TControlStyleFlag::csOpaque, TControlStyleFlag::csDoubleClicks,
                    TControlStyleFlag::csReplicatable};
    FWidth = 185;
    FHeight = 41;
    FColor = clBtnFace;
    FParentColor = false;
}

void TCustomPanel::Changed() {
    // Bevel and border settings change what AdjustClientRect leaves for child controls, so these
    // are realigned as well as the panel repainted.
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut value) {
    FBevelInner = value;
    Changed();
}

void TCustomPanel::SetBevelOuter(TBevelCut value) {
    FBevelOuter = value;
    Changed();
}

void TCustomPanel::SetBevelWidth(int value) {
    FBevelWidth = std::max(1, value);
    Changed();
}

void TCustomPanel::SetBorderWidth(int value) {
    FBorderWidth = std::max(0, value);
    Changed();
}

void TCustomPanel::SetBorderStyle(TBorderStyle value) {
    FBorderStyle = value;
    Changed();
}

void TCustomPanel::SetAlignment(TAlignment value) {
    FAlignment = value;
    // The alignment moves only the caption, so a repaint is enough and the children are not
    // realigned.
    Invalidate();
}

void TCustomPanel::CMTextChanged(TMessage& m) {
    TCustomControl::CMTextChanged(m);
    Invalidate();
}

void TCustomPanel::AdjustClientRect(TRect& rect) {
    // This sum must match the frames Paint draws, or aligned children would cover them or leave a
    // gap. A single border, BorderWidth 5 and two bevels of width 2 take 5 + 1 + 2 + 2 = 10 from
    // each side; the defaults take 1.
    int size = FBorderWidth + (FBorderStyle == TBorderStyle::bsSingle ? 1 : 0);
    if (FBevelOuter != TBevelCut::bvNone) size += FBevelWidth;
    if (FBevelInner != TBevelCut::bvNone) size += FBevelWidth;
    InflateRect(rect, -size, -size);
}

void TCustomPanel::Paint() {
    TCanvas* canvas = GetCanvas();
    TRect rect = GetClientRect();
    auto bevelColors = [](TBevelCut bevel, TColor& top, TColor& bottom) {
        top = bevel == TBevelCut::bvLowered ? clBtnShadow : clBtnHighlight;
        bottom = bevel == TBevelCut::bvLowered ? clBtnHighlight : clBtnShadow;
    };
    TColor top, bottom;
    // The frames go from the outside in: border line, outer bevel, border width, inner bevel.
    // Frame3D shrinks rect each time, so the order decides where each one lands, and what remains
    // is the inside.
    if (FBorderStyle == TBorderStyle::bsSingle) Frame3D(canvas, rect, clWindowFrame, clWindowFrame, 1);
    if (FBevelOuter != TBevelCut::bvNone) {
        bevelColors(FBevelOuter, top, bottom);
        Frame3D(canvas, rect, top, bottom, FBevelWidth);
    }
    Frame3D(canvas, rect, FColor, FColor, FBorderWidth);
    if (FBevelInner != TBevelCut::bvNone) {
        bevelColors(FBevelInner, top, bottom);
        Frame3D(canvas, rect, top, bottom, FBevelWidth);
    }
    canvas->GetBrush()->SetColor(FColor);
    // The inside as the background was just erased, where it was with
    // the same colour.
    if (!ClientErasedWith(canvas->AttachedHandle(), FColor)) canvas->FillRect(rect);
    const std::string caption = GetText();
    if (caption.empty()) return;
    canvas->SetFont(FFont);
    // With a clear brush the text is drawn without a filled background behind it.
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    const int h = canvas->TextHeight("W");
    // rect is narrowed to one text line in the middle: from 1 to 40 with a height of 13, Top
    // becomes (40 + 1 - 13) / 2 = 14 and Bottom 27.
    rect.Top = (rect.Bottom + rect.Top - h) / 2;
    rect.Bottom = rect.Top + h;
    // A caption wider than the panel ends in "…" where it is cut: cut at
    // the edge, a long name lost its end unseen and read as a whole shorter
    // name.
    UINT format = DT_EXPANDTABS | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    if (FAlignment == taCenter) format |= DT_CENTER;
    else if (FAlignment == taRightJustify) format |= DT_RIGHT;
    if (QPainter* painter = canvas->GetHandle()) {
        if (!FEnabled) painter->setPen(ToQColor(clGrayText));
        DrawTextOn(painter, caption, rect, format);
    }
}

// ---------------------------------------------------------------------------
// TCustomRadioGroup

TCustomRadioGroup::TCustomRadioGroup(TComponent* owner) : TCustomGroupBox(owner), FItems(new TStringList) {
    FItems->OnChange = [this](TObject*) { ItemsChanged(); };
}

TCustomRadioGroup::~TCustomRadioGroup() {
    FItems->OnChange = nullptr;
    // The buttons are not deleted in this body and so outlive it; without their handlers they
    // cannot call back into a group that is partly destroyed.
    for (TRadioButton* button : FButtons) button->OnClick = nullptr;
    delete FItems;
}

void TCustomRadioGroup::ItemsChanged() {
    // Setting Checked below may fire a button's OnClick; the flag makes ButtonClick ignore it, so
    // editing the items neither changes FItemIndex nor clicks the group.
    FUpdating = true;
    // One button per item, reusing the buttons there are.
    while (static_cast<int>(FButtons.size()) > FItems->GetCount()) {
        delete FButtons.back();
        FButtons.pop_back();
    }
    while (static_cast<int>(FButtons.size()) < FItems->GetCount()) {
        auto* button = new TRadioButton(this);
        button->OnClick = [this](TObject* sender) { ButtonClick(sender); };
        button->SetParent(this);
        FButtons.push_back(button);
    }
    for (size_t i = 0; i < FButtons.size(); ++i) {
        FButtons[i]->SetCaption(FItems->Get(static_cast<int>(i)));
        // The selection follows the position, not the text: after an insertion above the chosen
        // item, the same index marks a different item.
        FButtons[i]->SetChecked(static_cast<int>(i) == FItemIndex);
    }
    // An index past the end matched no button in the loop, so all are unchecked already and only
    // the number has to be reset.
    if (FItemIndex >= FItems->GetCount()) FItemIndex = -1;
    FUpdating = false;
    ArrangeButtons();
}

void TCustomRadioGroup::ButtonClick(TObject* sender) {
    if (FUpdating) return;
    auto it = std::find(FButtons.begin(), FButtons.end(), sender);
    if (it == FButtons.end()) return;
    // The index is stored before Click, so a click handler that reads it gets the new choice.
    FItemIndex = static_cast<int>(it - FButtons.begin());
    Click();
}

void TCustomRadioGroup::SetItemIndex(int value) {
    // Out-of-range values are clamped, not refused: with three buttons, 7 selects index 2 and -5
    // clears the selection. With no buttons the result is always -1.
    value = std::clamp(value, -1, static_cast<int>(FButtons.size()) - 1);
    if (value == FItemIndex) return;
    if (FItemIndex >= 0) FButtons[static_cast<size_t>(FItemIndex)]->SetChecked(false);
    // Stored before the new button is checked, so a click raised by SetChecked already finds the
    // new index.
    FItemIndex = value;
    if (value >= 0) FButtons[static_cast<size_t>(value)]->SetChecked(true);
}

void TCustomRadioGroup::SetColumns(int value) {
    // The lower bound also keeps FColumns usable as a divisor in ArrangeButtons.
    value = std::clamp(value, 1, 16);
    if (value == FColumns) return;
    FColumns = value;
    ArrangeButtons();
}

void TCustomRadioGroup::ArrangeButtons() {
    if (FButtons.empty()) return;
    EnsureQtApplication();
    const int textHeight = QFontMetrics(FFont->ToQFont()).height();
    const int count = static_cast<int>(FButtons.size());
    // Rounded up, and filled column by column: five buttons in two columns give (5 + 2 - 1) / 2 =
    // 3, so items 0 to 2 stand in the first column and 3 and 4 in the second. The early return for
    // no buttons keeps this from being zero, as it divides below.
    const int perColumn = (count + FColumns - 1) / FColumns;
    const int buttonWidth = (FWidth - 10) / FColumns;
    const int space = FHeight - textHeight - 5;
    const int buttonHeight = space / perColumn;
    // Half of the pixels left over by the division go above the first row. With height 107 and
    // text height 13, space is 89; three rows get 29 each, 2 remain, and the margin is 13 + 1 + 1
    // = 15.
    const int topMargin = textHeight + 1 + (space % perColumn) / 2;
    for (int i = 0; i < count; ++i) {
        FButtons[static_cast<size_t>(i)]->SetBounds((i / perColumn) * buttonWidth + 8,
                                                    (i % perColumn) * buttonHeight + topMargin, buttonWidth,
                                                    buttonHeight);
    }
}

void TCustomRadioGroup::Dispatch(TMessage& m) {
    TCustomGroupBox::Dispatch(m);
    // The layout is computed from the group's size and the font's height, so a change to either
    // one requires it again.
    if (m.Msg == WM_SIZE || m.Msg == CM_FONTCHANGED) ArrangeButtons();
}

// ---------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent* owner) : TGraphicControl(owner), FPicture(new TPicture) {
    ControlStyle.Include(TControlStyleFlag::csReplicatable);
    FWidth = 105;
    FHeight = 105;
    FPicture->OnChange = [this](TObject*) { PictureChanged(); };
}

TImage::~TImage() {
    FPicture->OnChange = nullptr;
    delete FPicture;
}

void TImage::PictureChanged() {
    if (FAutoSize) AdjustSize();
    // The picture may hold a different graphic now, so the control's setting is applied to it
    // again.
    if (TGraphic* graphic = FPicture->GetGraphic()) graphic->SetTransparent(FTransparent);
    Invalidate();
}

void TImage::AdjustSize() {
    // Without a graphic or a positive width the control keeps its size instead of collapsing.
    if (!FAutoSize || !FPicture->GetGraphic() || FPicture->GetWidth() <= 0) return;
    SetBounds(FLeft, FTop, FPicture->GetWidth(), FPicture->GetHeight());
}

void TImage::SetStretch(bool value) {
    FStretch = value;
    Invalidate();
}

void TImage::SetCenter(bool value) {
    FCenter = value;
    Invalidate();
}

void TImage::SetProportional(bool value) {
    FProportional = value;
    Invalidate();
}

void TImage::SetTransparent(bool value) {
    FTransparent = value;
    if (TGraphic* graphic = FPicture->GetGraphic()) graphic->SetTransparent(value);
    Invalidate();
}

TRect TImage::DestRect() const {
    int w = FPicture->GetWidth(), h = FPicture->GetHeight();
    const int cw = FWidth, ch = FHeight;
    // Proportional without Stretch only shrinks: a picture that already fits keeps its own size.
    if (FStretch || (FProportional && (w > cw || h > ch))) {
        if (FProportional && w > 0 && h > 0) {
            // The largest size that fits with the picture's proportions.
            if (static_cast<int64_t>(cw) * h > static_cast<int64_t>(ch) * w) {
                w = static_cast<int>(static_cast<int64_t>(ch) * w / h);
                h = ch;
            } else {
                h = static_cast<int>(static_cast<int64_t>(cw) * h / w);
                w = cw;
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    TRect r = Rect(0, 0, w, h);
    // The offsets turn negative for a picture larger than the control, which then shows its
    // middle.
    if (FCenter) OffsetRect(r, (cw - w) / 2, (ch - h) / 2);
    return r;
}

void TImage::Paint() {
    TGraphic* graphic = FPicture->GetGraphic();
    if (!graphic || graphic->GetEmpty()) {
        if (IsDesigning()) {
            GetCanvas()->GetPen()->SetStyle(TPenStyle::psDash);
            GetCanvas()->GetBrush()->SetStyle(TBrushStyle::bsClear);
            GetCanvas()->Rectangle(GetClientRect());
        }
        return;
    }
    GetCanvas()->StretchDraw(DestRect(), graphic);
}

// ---------------------------------------------------------------------------
// TTimer

TTimer::TTimer(TComponent* owner) : TComponent(owner) { UpdateTimer(); }

TTimer::~TTimer() { delete FTimer; }

void TTimer::SetEnabled(bool value) {
    if (value == FEnabled) return;
    FEnabled = value;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned value) {
    if (value == FInterval) return;
    FInterval = value;
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    if (!FEnabled || FInterval == 0) {
        // The QTimer is kept for reuse. An interval of 0 stops the ticking while GetEnabled still
        // returns true.
        if (FTimer) FTimer->stop();
        return;
    }
    if (!FTimer) {
        EnsureQtApplication();
        FTimer = new QTimer;
        QObject::connect(FTimer, &QTimer::timeout, [this] { GuardedCall(this, [this] { Timer(); }); });
    }
    // Starting a running QTimer begins its wait again: changing 1000 to 500 after 900 ms brings
    // the next tick 500 ms after the change.
    FTimer->start(static_cast<int>(FInterval));
}

void TTimer::Timer() {
    if (OnTimer) OnTimer(this);
}
