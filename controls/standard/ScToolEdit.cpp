/*
 * Builds edits with a button docked inside their right edge that runs a handler, opens a pop-up or
 * starts a file dialog. A press and the shortcut key in KeyDown both go through EditButtonClick to
 * ButtonClick. Size, border and button width changes lead to UpdateButtonBounds, which places the
 * button's holder and then fits the text rectangle to it. While a pop-up is open, FPopupVisible
 * steers keys, text changes and cancel messages until ClosePopup restores the edit. The file edit
 * needs its dialog from the start, since the dialog also holds the list of chosen or dropped
 * files.
 */
#include "ScToolEdit.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPalette>
#include <QProxyStyle>
#include <QWidget>
#include <filesystem>

#include "ScCoreUtils.h"
#include "ScResources.h"
#include "gui/Forms.h"
#include "win/Windows.h"

namespace {

// The plain window that hosts the button inside the edit.
class TScButtonHolder : public TWinControl {
public:
    explicit TScButtonHolder(TComponent* Owner) : TWinControl(Owner) {
        ControlStyle.Include(TControlStyleFlag::csReplicatable);
    }
};

constexpr int DefaultButtonWidth = 21;
// Created by the first call of ScEditDefaultImages and freed at program end by the static object
// below, so no edit owns it.
TCustomImageList* gDefaultImages = nullptr;
// Place of the file picture in the shared list; negative until DefaultImageIndex has added it.
int gFileImageIndex = -1;

struct TDefaultImagesRelease {
    ~TDefaultImagesRelease() {
        delete gDefaultImages;
        gDefaultImages = nullptr;
    }
} gDefaultImagesRelease;

// ReadGlyphKind casts the index of the matching name to TScImageKind, so this table and that enum
// must keep the same order.
const char* const GlyphKindNames[] = {"gkCustom", "gkDefault", "gkDropDown", "gkEllipsis"};

// The small picture of the file edit's button: a page with a folded corner
// on a magenta background (magenta is transparent).
TBitmap* MakeFileImage() {
    QImage image(14, 12, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 255));
    for (int y = 1; y < 11; ++y)
        for (int x = 3; x < 11; ++x) {
            // The first four tests give the outline of the page. The last one, for the fold, adds
            // just the pixel (9, 2): row 1 is outline already, and in row 3 it asks for x >= 10,
            // which is the right edge.
            const bool edge = x == 3 || x == 10 || y == 1 || y == 10 || (x >= 8 && y <= 3 && x - 8 >= y - 1);
            image.setPixel(x, y, edge ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    auto* bitmap = new TBitmap;
    bitmap->SetImage(image);
    return bitmap;
}

// The system combo-box arrow: a small triangle pointing down.
TBitmap* MakeComboArrow() {
    QImage image(11, 6, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    // The rows are 7, 5, 3 and 1 pixels wide, starting at x = 2, 3, 4 and 5.
    for (int row = 0; row < 4; ++row)
        for (int x = 2 + row; x < 9 - row; ++x) image.setPixel(x, 1 + row, qRgb(0, 0, 0));
    auto* bitmap = new TBitmap;
    bitmap->SetImage(image);
    return bitmap;
}

// Three 2 x 2 black squares on white, W = max(1, button width - 6) wide.
TBitmap* MakeEllipsis(int buttonWidth) {
    const int w = std::max(1, buttonWidth - 6);
    QImage image(w, 4, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    // For a button 21 wide, w is 15, the gap is 9 / 2 = 4 held to 3, and x0 is (15 - 6 - 6) / 2 =
    // 1, so the squares start at 1, 6 and 11.
    const int gap = std::clamp((w - 6) / 2, 1, 3);
    // Can be negative on a narrow button: with w = 1 the gap is 1 and the squares start at -3, 0
    // and 3. The range test before setPixel keeps such pixels out of the image.
    const int x0 = (w - 6 - 2 * gap) / 2;
    for (int k = 0; k < 3; ++k) {
        const int x = x0 + k * (gap + 2);
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                if (x + dx >= 0 && x + dx < w) image.setPixel(x + dx, 1 + dy, qRgb(0, 0, 0));
    }
    auto* bitmap = new TBitmap;
    bitmap->SetImage(image);
    return bitmap;
}

std::string FolderOf(const std::string& Name) {
    return ExcludeTrailingPathDelimiter(ExtractFilePath(Name));
}

}  // namespace

TCustomImageList* ScEditDefaultImages() {
    if (!gDefaultImages) {
        gDefaultImages = new TImageList(nullptr);
        // The size of the picture that MakeFileImage draws; the two must change together.
        gDefaultImages->SetWidth(14);
        gDefaultImages->SetHeight(12);
    }
    return gDefaultImages;
}

// ---------------------------------------------------------------------------
// TScEditButton

TScEditButton::TScEditButton(TComponent* Owner) : TScImageSpeedButton(Owner) {
    ControlStyle.Include(TControlStyleFlag::csReplicatable);
    SetParentShowHint(true);
}

// The button finds its edit through its owner, not its parent, which is the holder window. The
// answer is null under any other owner, so callers test it.
TScCustomComboEdit* TScEditButton::ComboEdit() const { return dynamic_cast<TScCustomComboEdit*>(GetOwner()); }

void TScEditButton::Click() {
    if (NoAction) {
        NoAction = false;
        return;
    }
    TScImageSpeedButton::Click();
}

void TScEditButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TScImageSpeedButton::MouseDown(Button, Shift, X, Y);
    TScCustomComboEdit* edit = ComboEdit();
    if (Button != TMouseButton::mbLeft || !edit) return;
    // No pop-up exists, so the press never closes one.
    NoAction = false;
    // A windowless button cannot hold the focus, so a left press gives it to the edit, unless the
    // edit is out of the tab order or has it already.
    if (edit->GetTabStop() && edit->CanFocus() && !edit->Focused()) edit->SetFocus();
}

void TScEditButton::DispatchHandlers(TMessage& Message) {
    if (Message.Msg == WM_CONTEXTMENU) {
        Message.Result = 1;   // no context menu from the button
        return;
    }
    TScImageSpeedButton::DispatchHandlers(Message);
}

void TScEditButton::Paint() {
    TScImageSpeedButton::Paint();
    // A pressed button keeps the frame the base class drew. Otherwise its left edge is painted
    // over with a face-coloured line at x = 0 and a highlight at x = 1.
    if (GetState() == TScSpeedButtonState::sbsDown || GetState() == TScSpeedButtonState::sbsExclusive) return;
    TCanvas* canvas = GetCanvas();
    canvas->GetPen()->SetColor(clBtnFace);
    canvas->MoveTo(0, 0);
    canvas->LineTo(0, GetHeight() - 1);
    canvas->GetPen()->SetColor(clBtnHighlight);
    canvas->MoveTo(1, 1);
    canvas->LineTo(1, GetHeight() - 2);
}

void TScEditButton::DrawGlyphAndText(TCanvas* Canvas, const TRect& Rect, bool DropArrow,
                                     TScSpeedButtonState DrawState, const TPoint& Offset) {
    // The arrow and the ellipsis are bitmaps set by UpdateButtonGlyph, so they are drawn without
    // an image list, caption or drop-down mark.
    if (DrawsStandardGlyph) {
        GetButtonGlyph()->DrawGlyphAndCaption(Canvas, Rect, Offset, "", GetLayout(), GetMargin(), GetSpacing(), false,
                                              DrawState, DT_CENTER);
        return;
    }
    TScImageSpeedButton::DrawGlyphAndText(Canvas, Rect, DropArrow, DrawState, Offset);
}

// ---------------------------------------------------------------------------
// TScCustomComboEdit

TScCustomComboEdit::TScCustomComboEdit(TComponent* Owner)
    : TScExCustomMaskEdit(Owner), FGlyph(new TBitmap) {
    ControlStyle.Include(TControlStyleFlag::csCaptureMouse);
    FButtonHolder = new TScButtonHolder(this);
    FButtonHolder->SetBounds(0, 0, DefaultButtonWidth, 17);
    FButtonHolder->SetParent(this);
    // The edit must be the owner, because ComboEdit casts GetOwner, while the holder is the parent
    // and gives the button its place.
    FButton = new TScEditButton(this);
    FButton->SetBounds(0, 0, DefaultButtonWidth, 17);
    FButton->SetParent(FButtonHolder);
    FButton->OnClick = [this](TObject*) { EditButtonClick(); };
    SetHeight(21);
    // From here on SetButtonWidth refuses a width that does not fit in the edit.
    FCreating = false;
}

TScCustomComboEdit::~TScCustomComboEdit() {
    // The handler captured this edit, so it is cut before the edit's parts go. The holder and the
    // button are owned components and are not deleted here.
    FButton->OnClick = nullptr;
    delete FGlyph;
    if (FImages) FImages->RemoveFreeNotification(this);
}

void TScCustomComboEdit::Notification(TComponent* Component, TOperation Operation) {
    TScExCustomMaskEdit::Notification(Component, Operation);
    // Drops a list that is being freed elsewhere, so that FImages never points to a dead object;
    // SetImages also puts the image index back to -1.
    if (Operation == opRemove && Component == FImages) SetImages(nullptr);
}

// Applies what may have been set before the widget existed: ApplyDisabledColors, for one, returns
// without effect until then.
void TScCustomComboEdit::InitWidget() {
    TScExCustomMaskEdit::InitWidget();
    ApplyEditReadOnly();
    ApplyDisabledColors();
    UpdateButtonBounds();
}

// The platform edit is read-only when either flag asks for it, but FReadOnly keeps just the
// property's own value. EditButtonClick looks at FReadOnly alone, so an edit that merely refuses
// typing still has a working button.
void TScCustomComboEdit::ApplyEditReadOnly() { TCustomEdit::SetReadOnly(FReadOnly || !FDirectInput); }

void TScCustomComboEdit::SetReadOnly(bool Value) {
    if (Value == FReadOnly) return;
    FReadOnly = Value;
    ApplyEditReadOnly();
}

// Has no early exit for an unchanged value: ClosePopup passes the present value to undo the
// read-only state that ShowPopup put on the platform edit.
void TScCustomComboEdit::SetDirectInput(bool Value) {
    FDirectInput = Value;
    ApplyEditReadOnly();
}

void TScCustomComboEdit::SetDisabledColor(TColor Value) {
    if (Value == FDisabledColor) return;
    FDisabledColor = Value;
    ApplyDisabledColors();
}

void TScCustomComboEdit::SetDisabledTextColor(TColor Value) {
    if (Value == FDisabledTextColor) return;
    FDisabledTextColor = Value;
    ApplyDisabledColors();
}

void TScCustomComboEdit::ApplyDisabledColors() {
    QWidget* widget = WidgetIfAllocated();
    if (!widget) return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Disabled, QPalette::Base, ToQColor(FDisabledColor));
    palette.setColor(QPalette::Disabled, QPalette::Text, ToQColor(FDisabledTextColor));
    widget->setPalette(palette);
    widget->update();
}

void TScCustomComboEdit::SetClipboardCommands(TScClipboardCommands Value) {
    if (Value == GetClipboardCommands()) return;
    TScExCustomMaskEdit::SetClipboardCommands(Value);
    // With copying set aside, an empty rest means no command could change the text, so the edit
    // becomes read-only. Copy alone gives read-only; copy with any other command makes the edit
    // writable again, whatever ReadOnly was before.
    TScClipboardCommands others = Value;
    others.Exclude(TScClipboardCommand::caCopy);
    SetReadOnly(others == TScClipboardCommands{});
}

void TScCustomComboEdit::HandleClear() { SetText(""); }

void TScCustomComboEdit::HandlePaste() {
    if (!FDirectInput || FReadOnly) return;
    TScExCustomMaskEdit::HandlePaste();
    // A paste counts as an entry, so it empties the other edits of the group as KeyDown does.
    ClearGroupSiblings();
}

void TScCustomComboEdit::HandleCut() {
    if (!FDirectInput || FReadOnly) return;
    TScExCustomMaskEdit::HandleCut();
}

void TScCustomComboEdit::EnabledChanged() {
    TScExCustomMaskEdit::EnabledChanged();
    Invalidate();
    FButton->SetEnabled(GetEnabled());
}

void TScCustomComboEdit::HandleFontChanged() {
    TScExCustomMaskEdit::HandleFontChanged();
    if (HandleAllocated()) UpdateButtonBounds();
}

// Answering true says the background is done. A disabled edit is filled here with its own colour
// instead of the base class's.
bool TScCustomComboEdit::EraseBackground(TCanvas* Canvas, LPARAM Param) {
    if (IsDestroying()) return true;
    if (GetEnabled()) return TScExCustomMaskEdit::EraseBackground(Canvas, Param);
    Canvas->GetBrush()->SetColor(FDisabledColor);
    Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    Canvas->FillRect(GetClientRect());
    return true;
}

namespace {

// Draws the text caret of one edit at its width.
class TCaretStyle : public QProxyStyle {
public:
    explicit TCaretStyle(int width) : FWidth(width) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        // Replaces this one metric and leaves the others to the proxied style; ApplyCaret passes 0
        // for a hidden caret.
        if (metric == PM_TextCursorWidth) return FWidth;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int FWidth;
};

}  // namespace

void TScCustomComboEdit::FocusReceived(HWND) {
    FHasFocus = true;
    CreateCaret();
}

void TScCustomComboEdit::CreateCaret() {
    // The caret: one pixel wide, two with a bold font, as high as the font.
    FCaretWidth = GetFont()->GetStyle().Contains(TFontStyle::fsBold) ? 2 : 1;
    FCaretShown = true;
    ApplyCaret();
}

void TScCustomComboEdit::HideCaret() {
    FCaretShown = false;
    ApplyCaret();
}

void TScCustomComboEdit::ApplyCaret() {
    QWidget* widget = WidgetIfAllocated();
    if (!widget) return;
    const int width = FCaretShown ? FCaretWidth : 0;
    auto* current = dynamic_cast<TCaretStyle*>(widget->style());
    // Keeps the style when the width is right already, so that repeated focus changes do not
    // install a new one each time.
    if (current && current->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, widget) == width) return;
    auto* style = new TCaretStyle(width);
    // QWidget::setStyle does not take ownership, so the widget is made the parent and frees the
    // style with itself.
    style->setParent(widget);
    widget->setStyle(style);
    // Released only after its successor is installed, and deferred, so the widget is never left
    // with a deleted style.
    if (current) current->deleteLater();
    widget->update();
}
void TScCustomComboEdit::FocusLost(HWND) {
    FHasFocus = false;
    // Losing the focus drops the pop-up's value, as Escape does.
    ClosePopup(false);
}

void TScCustomComboEdit::Resized() {
    // Never lower than the font with the frame: a lower edit is raised (and
    // comes back here at its new size).
    if (QWidget* widget = WidgetIfAllocated()) {
        // With a system border of 1 pixel this is 5, so a bordered edit with a font 15 high is at
        // least 20 high.
        const int frame = GetBorderStyle() == TBorderStyle::bsSingle ? 4 * GetSystemMetrics(SM_CYBORDER) + 1 : 0;
        const int least = QFontMetrics(widget->font()).height() + frame;
        if (GetHeight() < least) {
            SetHeight(least);
            return;
        }
    }
    UpdateButtonBounds();
}

void TScCustomComboEdit::DispatchHandlers(TMessage& Message) {
    if (Message.Msg == CM_BIDIMODECHANGED && FPopup) FPopup->SetBiDiMode(GetBiDiMode());
    if (Message.Msg == CM_CTL3DCHANGED || Message.Msg == CM_BORDERCHANGED) UpdateButtonBounds();
    if (Message.Msg == CM_CANCELMODE && FPopupVisible) {
        // A press elsewhere closes the pop-up without taking its value.
        auto* sender = reinterpret_cast<TControl*>(Message.LParam);
        // LParam names the control that was pressed. The edit, its button, the pop-up and anything
        // inside the pop-up do not count as elsewhere; a null sender does.
        if (sender != this && sender != FPopup && sender != FButton && !(sender && FPopup->ContainsControl(sender)))
            ClosePopup(false);
    }
    if (Message.Msg == WM_NCLBUTTONDOWN && Message.WParam == WPARAM(HTCAPTION)) {
        // The strip beside the button is the edit's caption only to keep
        // the caret and the selection out of it: the edit stays where it is.
        Message.Result = 0;
        return;
    }
    TScExCustomMaskEdit::DispatchHandlers(Message);
    // Runs after the base class because it corrects its answer: only a point already found in the
    // client area, and right of the holder's left edge, is changed. Both sides of the comparison
    // are screen coordinates.
    if (Message.Msg == WM_NCHITTEST && Message.Result == HTCLIENT &&
        LParamToPoint(Message.LParam).X > FButtonHolder->ClientToScreen({0, 0}).X)
        Message.Result = HTCAPTION;
}

int TScCustomComboEdit::BorderWidth() const {
    if (GetBorderStyle() != TBorderStyle::bsSingle) return 0;
    return GetCtl3D() ? 2 : 1;
}

void TScCustomComboEdit::UpdateButtonBounds() {
    const int width = GetButtonWidth();
    const int w = GetWidth(), h = GetHeight();
    // Left, top, width and height inside the border: with a sunken border
    // the button fills the right of the text area; with a flat line it
    // keeps two pixels from the line above; without a border it takes the
    // whole right edge.
    struct TPlace {
        int left, top, width, height;
    };
    // For an edit 100 x 21 with a button 21 wide, the sunken border gives left 75, top 0, height
    // 17, and the holder lands at (77, 2). The flat line gives 77, 2 and 17, and the holder lands
    // at (78, 3). Its right edge is then at 98 or 99, just inside the border.
    TPlace r{w - width, 0, width, h};
    if (GetBorderStyle() == TBorderStyle::bsSingle)
        r = GetCtl3D() ? TPlace{w - width - 4, 0, width, h - 4} : TPlace{w - width - 2, 2, width, h - 4};
    // The edit's border lies inside its window here: the holder moves past it.
    const int border = BorderWidth();
    FButtonHolder->SetBounds(r.left + border, r.top + border, r.width, std::max(0, r.height));
    FButton->SetHeight(FButtonHolder->GetHeight());
    // Comes last because the text rectangle is measured from the holder's new left edge.
    SetEditRect();
}

void TScCustomComboEdit::AdjustHeight() {
    QWidget* widget = WidgetIfAllocated();
    if (!widget) return;
    const int fontHeight = QFontMetrics(widget->font()).height();
    // With a system border of 1 and a font 15 high, a sunken edit needs 23 pixels and any other
    // 21.
    const int need = fontHeight + GetSystemMetrics(SM_CYBORDER) * (GetCtl3D() ? 8 : 6);
    // The new height can lead back through Resized and UpdateButtonBounds to this point; the
    // second pass finds enough height and ends the recursion.
    if (GetHeight() < need) SetHeight(need);
}

void TScCustomComboEdit::SetEditRect() {
    if (!WidgetIfAllocated()) return;
    AdjustHeight();
    // The text stops where the button starts: a pixel before it with the
    // sunken border, at it with the flat line, two before it without.
    const int offset = GetBorderStyle() != TBorderStyle::bsSingle ? 0 : GetCtl3D() ? 1 : 2;
    TRect rect{0, 0, GetWidth(), GetClientHeight() - 1};
    // In the 100 pixel edit with a 21 pixel button, the holder's left is 77 sunken, 78 flat and 79
    // without a border, which puts the right limit at 76, 78 and 77. With the holder hidden, the
    // text keeps the full width.
    if (FButtonHolder->GetVisible()) rect.Right = FButtonHolder->GetLeft() + offset - 2;
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&rect));
}

// With CheckDefaults, a property follows the action only while it still has its default: enabled,
// visible, an empty hint, image index -1, no click key, no click handler. Values set on the edit
// itself therefore survive the link. Without CheckDefaults all six are overwritten.
void TScCustomComboEdit::ActionChange(TObject* Sender, bool CheckDefaults) {
    auto* action = dynamic_cast<TCustomAction*>(Sender);
    if (!action) return;
    if (!CheckDefaults || GetEnabled()) SetEnabled(action->GetEnabled());
    if (!CheckDefaults || GetButtonHint().empty()) SetButtonHint(action->GetHint());
    if (!CheckDefaults || FImageIndex == -1) SetImageIndex(action->GetImageIndex());
    if (!CheckDefaults || ClickKey == 0) ClickKey = action->GetShortCut();
    if (!CheckDefaults || GetVisible()) SetVisible(action->GetVisible());
    if (!CheckDefaults || !OnButtonClick) OnButtonClick = action->OnExecute;
}

TControlActionLink* TScCustomComboEdit::CreateActionLink() { return new TScCustomComboEditActionLink(this); }

void TScCustomComboEdit::KeyPress(char16_t& Key) {
    if (FPopupVisible && (Key == u'\r' || Key == 27 || Key == u'\n')) {
        // The keys that end a pop-up: Escape drops its value, the others take it.
        ClosePopup(Key != 27);
        Key = 0;
    } else if (Key == u'\r' || Key == 27) {
        // A key the form took is not handed on again.
        if (TCustomForm* form = GetParentForm(this); form && form->Perform(CM_DIALOGKEY, Key, 0) != 0 && Key == 27)
            Key = 0;
        // Enter still reaches the base handler, then is zeroed for the caller. Tab and line feed
        // below are zeroed first, so the base handler sees 0.
        if (Key == u'\r') {
            TScExCustomMaskEdit::KeyPress(Key);
            Key = 0;
            return;
        }
    }
    if (Key == u'\t' || Key == u'\n') Key = 0;
    TScExCustomMaskEdit::KeyPress(Key);
}

int TScCustomComboEdit::GetButtonWidth() const { return FButton->GetWidth(); }

void TScCustomComboEdit::SetButtonWidth(int Value) {
    if (Value == GetButtonWidth()) return;
    // A width of 0 or 1 hides the holder, and SetEditRect then gives its room to the text.
    FButtonHolder->SetVisible(Value > 1);
    if (!FCreating) {
        const int limit = GetParent() ? GetClientWidth() : GetWidth();
        // A width that would fill the edit is dropped without an error. Without a parent the plain
        // width serves as the limit instead of the client width.
        if (Value >= limit) return;
    }
    FButtonHolder->SetWidth(Value);
    FButton->SetWidth(Value);
    UpdateButtonBounds();
    // The ellipsis bitmap is made for one button width, so a new width needs a new bitmap.
    UpdateButtonGlyph();
}

TCustomImageList* TScCustomComboEdit::DefaultImageList() { return ScEditDefaultImages(); }

// Only the arrow and the ellipsis have a bitmap made here; for the custom and default kinds the
// button is handed null, and SetImageKind gives it an image list.
void TScCustomComboEdit::UpdateButtonGlyph() {
    FButton->DrawsStandardGlyph = FImageKind == TScImageKind::ikDropDown || FImageKind == TScImageKind::ikEllipsis;
    std::unique_ptr<TBitmap> glyph;
    if (FImageKind == TScImageKind::ikDropDown) glyph.reset(MakeComboArrow());
    if (FImageKind == TScImageKind::ikEllipsis) glyph.reset(MakeEllipsis(GetButtonWidth()));
    FButton->SetGlyph(glyph.get());
    FButton->Invalidate();
}

void TScCustomComboEdit::SetImageKind(TScImageKind Value) {
    if (Value == FImageKind) return;
    FImageKind = Value;
    UpdateButtonGlyph();
    switch (Value) {
        case TScImageKind::ikCustom:
            FButton->SetImages(FImages);
            FButton->SetImageIndex(FImageIndex);
            break;
        case TScImageKind::ikDefault: {
            TCustomImageList* list = DefaultImageList();
            const int index = DefaultImageIndex();
            FButton->SetImages(list);
            FButton->SetImageIndex(index);
            // Widens the button to the image plus 6 pixels but never narrows it: the 14 pixel list
            // asks for 20, so a button 21 wide stays as it is.
            if (list && index >= 0) SetButtonWidth(std::max(list->GetWidth() + 6, GetButtonWidth()));
            break;
        }
        case TScImageKind::ikDropDown:
            FButton->SetImages(nullptr);
            SetButtonWidth(GetSystemMetrics(SM_CXVSCROLL));
            break;
        case TScImageKind::ikEllipsis: FButton->SetImages(nullptr); break;
    }
}

// The list is kept whatever the kind, but reaches the button only under ikCustom; SetImageKind
// hands it over when that kind is chosen later. The old list's notification must be removed before
// FImages changes.
void TScCustomComboEdit::SetImages(TCustomImageList* Value) {
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages)
        FImages->FreeNotification(this);
    else
        FImageIndex = -1;
    if (FImageKind == TScImageKind::ikCustom) {
        FButton->SetImages(FImages);
        FButton->SetImageIndex(FImageIndex);
    }
}

void TScCustomComboEdit::SetImageIndex(int Value) {
    if (Value == FImageIndex) return;
    FImageIndex = Value;
    if (FImageKind == TScImageKind::ikCustom) FButton->SetImageIndex(Value);
}

void TScCustomComboEdit::SetGlyph(TBitmap* Value) {
    FGlyph->Assign(Value);
    SetImageKind(TScImageKind::ikCustom);
}

void TScCustomComboEdit::ReadGlyphKind(const std::string& Identifier) {
    // Stops at the four names of the table. The comparison ignores case, and an unknown identifier
    // leaves the kind as it was.
    for (int k = 0; k < 4; ++k)
        if (SameText(Identifier, GlyphKindNames[k])) SetImageKind(static_cast<TScImageKind>(k));
}

void TScCustomComboEdit::ButtonClick() {
    // The handler runs before the pop-up is touched. Without a pop-up it is all that happens here;
    // with one, a second click closes it and takes its value.
    if (OnButtonClick) OnButtonClick(this);
    if (!FPopup) return;
    if (FPopupVisible)
        ClosePopup(true);
    else
        ShowPopup(true);
}

void TScCustomComboEdit::ShowPopup(bool DisableEdit) {
    if (!FPopup || FReadOnly || FPopupVisible) return;
    const TPoint p = ClientToScreen({0, 0});
    const TPoint at = PopupPosition(p, GetWidth(), GetHeight(), FPopup->GetWidth(), FPopup->GetHeight(),
                                    PopupPlacement == 1);
    const std::string text = GetText();
    FPopup->SetPopupValue(text.empty() ? Variant::Null() : Variant(text));
    if (CanFocus()) SetFocus();
    FPopup->ShowAt(at.X, at.Y);
    // Set only after ShowAt returns, so a failure there does not leave the edit believing a pop-up
    // is open.
    FPopupVisible = true;
    if (DisableEdit) {
        // Goes past this class's SetReadOnly so that FReadOnly keeps the value asked for;
        // ClosePopup needs it to restore the edit and to decide whether the value may be taken.
        TCustomEdit::SetReadOnly(true);
        HideCaret();
    }
}

void TScCustomComboEdit::ClosePopup(bool Accept) {
    if (!FPopup || !FPopupVisible) return;
    try {
        CancelMouseCapture();
        // Read before the pop-up is hidden and the focus moves, so later steps work with the value
        // as it stood at closing.
        const Variant value = FPopup->GetPopupValue();
        FPopup->SetVisible(false);
        try {
            if (CanFocus()) SetFocus();
            if (Focused()) CreateCaret();
        } catch (const Exception&) {
            // The edit stays without the focus.
        }
        SetDirectInput(FDirectInput);
        Invalidate();
        if (Accept && ValidatePopupValue(value) && !FReadOnly) {
            AcceptPopupValue(value);
            if (FHasFocus) SelectAll();
        }
    } catch (...) {
        // Without this reset, ShowPopup would refuse to open the pop-up again after an error.
        FPopupVisible = false;
        throw;
    }
    FPopupVisible = false;
}

void TScCustomComboEdit::AcceptPopupValue(const Variant& Value) {
    const std::string text = Value.IsNull() ? std::string() : Value.ToString();
    if (GetText() == text) return;
    SetText(text);
    SetModified(true);
    if (FPopup) FPopupVisible = FPopup->GetVisible();
}

void TScCustomComboEdit::Change() {
    // While the pop-up is open, a text change is reported to it and the base class's Change does
    // not run.
    if (FPopupVisible)
        NotifyPopupTextChange();
    else
        TScExCustomMaskEdit::Change();
}

void TScCustomComboEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FPopup && Button == TMouseButton::mbLeft) {
        if (CanFocus()) SetFocus();
        // If the edit could not get the focus, the press is dropped before it can close the pop-up
        // or reach the base class.
        if (!Focused()) return;
        if (FPopupVisible) ClosePopup(false);
    }
    TScExCustomMaskEdit::MouseDown(Button, Shift, X, Y);
}

void TScCustomComboEdit::EditButtonClick() {
    if (!FReadOnly || EnableButtonWhenReadOnly) ButtonClick();
}

void TScCustomComboEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    // Ctrl+Tab and Ctrl+Enter belong to the form.
    if (Shift.Contains(TShiftStateFlag::ssCtrl) && (Key == VK_TAB || Key == VK_RETURN)) {
        if (TCustomForm* form = GetParentForm(this); form && form->OnKeyDown) form->OnKeyDown(form, Key, Shift);
        Key = 0;
    }
    ClearGroupSiblings();
    TScExCustomMaskEdit::KeyDown(Key, Shift);
    // Key is tested for 0 because the form branch above or the base handler may have consumed it.
    // A button of width 0 does not answer the shortcut.
    if (Key != 0 && ShortCut(Key, Shift) == ClickKey && GetButtonWidth() > 0) {
        EditButtonClick();
        Key = 0;
    }
}

void TScCustomComboEdit::DoEnter() {
    // When a mouse press brings the focus, the text is not selected, so the click can place the
    // caret.
    if (AutoSelect && FDirectInput && !IsKeyDown(VK_LBUTTON)) SelectAll();
    TScExCustomMaskEdit::DoEnter();
}

void TScCustomComboEdit::ClearGroupSiblings() {
    TComponent* owner = GetOwner();
    // A GroupIndex of -1 means no group. Siblings are looked for among the components of the same
    // owner, and one that shares this edit's name is passed over.
    if (!owner || GroupIndex == -1) return;
    for (int i = 0; i < owner->GetComponentCount(); ++i) {
        auto* other = dynamic_cast<TScCustomComboEdit*>(owner->GetComponent(i));
        if (other && other != this && other->GetName() != GetName() && other->GroupIndex != -1 &&
            other->GroupIndex == GroupIndex)
            other->SetText("");
    }
}

TPoint PopupPosition(const TPoint& editTopLeft, int editWidth, int editHeight, int popupWidth, int popupHeight,
                     bool leftAligned) {
    const int screenWidth = Screen->GetWidth(), screenHeight = Screen->GetHeight();
    const TPoint p = editTopLeft;
    int y = p.Y + editHeight;
    // On a screen 1080 high, an edit at y = 1060 and 21 high would put a 150 high pop-up at 1081,
    // ending at 1231, so it goes above the edit at 910.
    if (y + popupHeight > screenHeight) y = p.Y - popupHeight;
    int x;
    if (!leftAligned) {
        x = p.X + editWidth - popupWidth;
        if (x < 0) x = p.X;
    } else {
        x = p.X;
        if (x + popupWidth > screenWidth) x = p.X + editWidth - popupWidth;
    }
    // The outer max comes last so that a pop-up wider than the screen starts at 0 rather than at a
    // negative x.
    x = std::max(0, std::min(x, screenWidth - popupWidth));
    return {x, y};
}

// ---------------------------------------------------------------------------
// TScFileDirEdit

TScFileDirEdit::TScFileDirEdit(TComponent* Owner) : TScCustomComboEdit(Owner) {
    SetImageKind(TScImageKind::ikDefault);
}

void TScFileDirEdit::DoBeforeDialog(std::string& Name, bool& Action) {
    if (OnBeforeDialog) OnBeforeDialog(this, Name, Action);
}

void TScFileDirEdit::DoAfterDialog(std::string& Name, bool& Action) {
    if (OnAfterDialog) OnAfterDialog(this, Name, Action);
}

void TScFileDirEdit::SetAcceptFiles(bool Value) {
    // Without a window there is nothing to register; the flag is stored all the same, and
    // CreateWnd registers the window once it exists.
    if (HandleAllocated() && !IsDesigning()) DragAcceptFiles(GetHandle(), Value);
    FAcceptFiles = Value;
}

void TScFileDirEdit::CreateWnd() {
    TScCustomComboEdit::CreateWnd();
    if (FAcceptFiles && !IsDesigning()) DragAcceptFiles(GetHandle(), 1);
}

void TScFileDirEdit::DestroyWnd() {
    // Must precede the base call, which takes away the handle that was registered.
    if (FAcceptFiles && !IsDesigning()) DragAcceptFiles(GetHandle(), 0);
    TScCustomComboEdit::DestroyWnd();
}

void TScFileDirEdit::DispatchHandlers(TMessage& Message) {
    if (Message.Msg != WM_DROPFILES) {
        TScCustomComboEdit::DispatchHandlers(Message);
        return;
    }
    ReceiveDroppedFiles(
        Message, MultipleFiles, [this] { ClearFileList(); },
        [this](const std::string& name) { ReceiveFileName(name); },
        [this] {
            if (OnDropFiles) OnDropFiles(this);
        });
}

void ReceiveDroppedFiles(TMessage& message, bool multiple, const std::function<void()>& clear,
                         const std::function<void(const std::string&)>& receive, const std::function<void()>& dropped) {
    message.Result = 0;
    auto drop = reinterpret_cast<HDROP>(message.WParam);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
    if (count > 0) {
        clear();
        // Each name whole: a path here is not held to 255 characters, and
        // one cut there names another file or none.
        for (UINT i = 0; i < count && (i == 0 || multiple); ++i) {
            // A null buffer makes the call answer the name's length without the terminator. The
            // second call passes size() + 1, so its terminator falls on the null the string
            // already keeps behind its text.
            std::string name(DragQueryFile(drop, i, nullptr, 0), '\0');
            DragQueryFile(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
            receive(name);
        }
        dropped();
    }
    // Frees the drop's memory, so it must follow the last DragQueryFile; an empty drop is released
    // here too.
    DragFinish(drop);
}

// ---------------------------------------------------------------------------
// TScFilenameEdit

TScFilenameEdit::TScFilenameEdit(TComponent* Owner) : TScFileDirEdit(Owner) {
    // Comes first because the file list methods use FDialog without testing it.
    CreateEditDialog();
    // The default image exists only now that the class is complete.
    SetImageKind(TScImageKind::ikCustom);
    // SetImageKind ignores an unchanged kind, and the parent constructor has already chosen
    // ikDefault. The detour through ikCustom makes the default branch run again, now with this
    // class's DefaultImageIndex.
    SetImageKind(TScImageKind::ikDefault);
}

int TScFilenameEdit::DefaultImageIndex() {
    if (gFileImageIndex < 0) {
        std::unique_ptr<TBitmap> image(MakeFileImage());
        // The mask colour must equal the background that MakeFileImage fills in. The index is
        // shared, so the picture is added once for all file edits.
        gFileImageIndex = ScEditDefaultImages()->AddMasked(image.get(), static_cast<TColor>(0xFF00FF));
    }
    return gFileImageIndex;
}

void TScFilenameEdit::CreateEditDialog() {
    TOpenDialog* dialog = (FDialogKind == TFileDialogKind::dkSave || FDialogKind == TFileDialogKind::dkSavePicture)
                              ? new TSaveDialog(this)
                              : new TOpenDialog(this);
    if (!FDialog) {
        dialog->Title = ScResources::SBrowse;
        dialog->Filter = ScResources::SDefaultFilter;
        dialog->Options = {TOpenOption::ofHideReadOnly};
    } else {
        // The new dialog takes over the old one's settings before that is deleted. Only the
        // properties listed here survive a change of kind, and a pointer to the old dialog must
        // not be kept across it.
        dialog->DefaultExt = FDialog->DefaultExt;
        dialog->FileName = FDialog->FileName;
        dialog->Filter = FDialog->Filter;
        dialog->FilterIndex = FDialog->FilterIndex;
        dialog->InitialDir = FDialog->InitialDir;
        dialog->GetFiles()->Assign(FDialog->GetFiles());
        dialog->Options = FDialog->Options;
        dialog->Title = FDialog->Title;
        delete FDialog;
    }
    FDialog = dialog;
}

void TScFilenameEdit::SetDialogKind(TFileDialogKind Value) {
    if (Value == FDialogKind) return;
    FDialogKind = Value;
    CreateEditDialog();
}

void TScFilenameEdit::SetDialogOptions(TOpenOptions Value) {
    if (Value == FDialog->Options) return;
    FDialog->Options = Value;
    // Dropped files obey the same rule as the dialog: several are taken only while multiple
    // selection is allowed, and switching that off empties the list.
    MultipleFiles = Value.Contains(TOpenOption::ofAllowMultiSelect);
    if (!MultipleFiles) ClearFileList();
}

namespace {

std::string NormalizeFileName(const std::string& text) {
    std::error_code ec;
    // Existing files are tested first, so a path with blanks is not split into program and
    // parameters. The error code keeps the test from throwing on a path that cannot be read.
    if (!text.empty() && std::filesystem::is_regular_file(std::filesystem::path(text), ec)) return text;
    if (FolderExists(text)) return WithTrailingBackslash(text);
    std::string program, params;
    SplitProgramAndParams(text, program, params);
    return program;
}

}  // namespace

std::string TScFilenameEdit::GetFileName() { return NormalizeFileName(GetText()); }

std::string TScFilenameEdit::Quoted(const std::string& Name) const {
    // With AddQuotes, a name such as my file.txt gets quotes because of its blank; one that
    // already starts with a quote is left alone.
    if (AddQuotes && Name.find(' ') != std::string::npos && (Name.empty() || Name.front() != '"'))
        return "\"" + Name + "\"";
    return Name;
}

void TScFilenameEdit::SetFileName(const std::string& Value) {
    // The check is made on the normalized name, but the text stored below is the value as given.
    // An empty value skips the check and clears the edit.
    if (!Value.empty() && !IsValidFileName(NormalizeFileName(Value)))
        throw EComboEditError(Format("Nome de arquivo inválido - %s", Value.c_str()));
    SetText(Quoted(Value));
    ClearFileList();
}

std::string TScFilenameEdit::GetLongPathText() {
    const std::string name = GetFileName();
    return LongFileNameOf(name).empty() ? std::string() : name;
}

std::string TScFilenameEdit::GetShortPathText() { return GetLongPathText(); }

void TScFilenameEdit::ReceiveFileName(const std::string& Name) {
    if (!MultipleFiles) {
        SetFileName(Name);
        return;
    }
    // Only the first file of a drop goes into the text. SetFileName clears the list, so the name
    // must be added after it, or the first file would be lost.
    if (FDialog->GetFiles()->GetCount() == 0) SetFileName(Name);
    FDialog->GetFiles()->Add(Name);
}

void TScFilenameEdit::ClearFileList() { FDialog->GetFiles()->Clear(); }

void TScFilenameEdit::ButtonClick() {
    TScFileDirEdit::ButtonClick();
    std::string name = GetFileName();
    bool action = true;
    DoBeforeDialog(name, action);
    // The handler of OnBeforeDialog can change the name or clear the flag; in the latter case
    // neither the dialog nor OnAfterDialog runs.
    if (!action) return;
    if (IsValidFileName(name)) {
        try {
            const std::string folder = FolderOf(name);
            // A folder that does not exist leaves InitialDir as it was, so the dialog opens where
            // it was last set.
            if (!folder.empty() && FolderExists(folder)) FDialog->InitialDir = folder;
            const std::string part = ExtractFileName(name);
            if (part.empty() || !IsValidFileName(part)) name.clear();
            FDialog->FileName = name;
        } catch (const Exception&) {
            // The dialog opens with what was set before the error.
        }
    } else {
        FDialog->FileName.clear();
    }
    action = FDialog->Execute();
    if (action) name = FDialog->FileName;
    if (CanFocus()) SetFocus();
    DoAfterDialog(name, action);
    // Tested again because OnAfterDialog receives the flag by reference and can reject the choice
    // or replace the name.
    if (action) {
        // Sets the text directly: SetFileName would clear the dialog's file list, and with it a
        // multiple selection just made.
        SetText(Quoted(name));
        // Taken from the dialog, not from the name, which the handler may have changed.
        const std::string folder = FolderOf(FDialog->FileName);
        if (!folder.empty()) FDialog->InitialDir = folder;
    }
}
