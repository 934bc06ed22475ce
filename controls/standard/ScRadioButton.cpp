/*
 * Keeps linked controls, size and hover look in step with the button by sending changes through a
 * few shared methods. Checked and enabled changes lead to UpdateLinkedControls, the former noticed
 * as a BM_SETCHECK message passing through DispatchHandlers. Caption and font changes lead to
 * AdjustSizeToCaption, which does nothing until the button has a parent and is no longer loading.
 * MouseEnter and MouseLeave work as a pair: the first saves the hint colour and font that the
 * second puts back.
 */
#include "ScRadioButton.h"

#include <QRadioButton>

#include "ScCtlUtils.h"
#include "gui/Forms.h"

TScRadioButton::TScRadioButton(TComponent* Owner)
    : TScExRadioButton(Owner),
      FHotTrackFont(new TFont),
      FSavedFont(new TFont),
      FMeasureCanvas(new TControlCanvas(this)),
      FLinkedControls(new TScLinkedControls(this)) {
    FLinkedControls->OnChange = [this](TObject*) { UpdateLinkedControls(); };
}

TScRadioButton::~TScRadioButton() {
    delete FHotTrackFont;
    delete FSavedFont;
    delete FLinkedControls;   // each item gives its control back its Enabled
    // Notification and UpdateLinkedControls test this pointer, so clearing it keeps a call made
    // during the rest of the teardown away from the freed list.
    FLinkedControls = nullptr;
    delete FMeasureCanvas;
}

void TScRadioButton::Loaded() {
    TScExRadioButton::Loaded();
    UpdateLinkedControls();
    // Sizing is skipped while the button is loading, so a caption and font read in that time are
    // first measured here.
    AdjustSizeToCaption();
}

void TScRadioButton::InitWidget() {
    TScExRadioButton::InitWidget();
    // The text side; the caption's alignment, layout and wrapping are kept
    // for the button's measuring (the native button draws one line).
    TRadioButton::SetAlignment(FLeftText ? taLeftJustify : taRightJustify);
    // Checks made before the window existed sent no BM_SETCHECK.
    UpdateLinkedControls();
}

void TScRadioButton::SetAlignment(TAlignment Value) {
    if (Value == FTextAlignment) return;
    FTextAlignment = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TScRadioButton::SetLayout(TTextLayout Value) {
    if (Value == FLayout) return;
    FLayout = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TScRadioButton::SetLeftText(bool Value) {
    if (Value == FLeftText) return;
    FLeftText = Value;
    // The base class call moves the text to the other side of the mark. This class's own
    // SetAlignment would store the caption alignment instead.
    TRadioButton::SetAlignment(Value ? taLeftJustify : taRightJustify);
}

// Wrapping and auto-sizing exclude each other. Turning one on calls the other setter with false,
// and that path makes no call back, so the two cannot recurse.
void TScRadioButton::SetWordWrap(bool Value) {
    if (Value == FWordWrap) return;
    FWordWrap = Value;
    if (Value) SetAutoSize(false);
    if (HandleAllocated()) RecreateWnd();
}

void TScRadioButton::SetAutoSize(bool Value) {
    if (Value == FOwnAutoSize) return;
    FOwnAutoSize = Value;
    if (Value) SetWordWrap(false);
    AdjustSizeToCaption();
}

void TScRadioButton::SetHotTrackFontOptions(TScTrackFontOptions Value) {
    if (Value == FHotTrackFontOptions) return;
    FHotTrackFontOptions = Value;
    UpdateTrackFont(FHotTrackFont, GetFont(), FHotTrackFontOptions);
}

// With a 13 by 13 mark and a 50 by 15 caption, the width is 50 + 13 + 8 = 71 and the height is the
// larger of 15 and 13 + 4, so 17. An empty caption leaves 13 by 17.
void TScRadioButton::AdjustSizeToCaption() {
    if (!GetParent() || !FOwnAutoSize || IsLoading() || IsDestroying()) return;
    TSize check = CheckMarkSize();
    check.cy += 4;
    FMeasureCanvas->GetFont()->Assign(GetFont());
    const std::string caption = GetCaption();
    int width = check.cx;
    int height = check.cy;
    if (!caption.empty()) {
        const TSize text = FMeasureCanvas->TextExtent(caption);
        width = text.cx + check.cx + 8;
        height = text.cy;
    }
    SetClientWidth(std::max(width, static_cast<int>(check.cx)));
    SetClientHeight(std::max(height, static_cast<int>(check.cy)));
}

void TScRadioButton::UpdateLinkedControls() {
    if (!FLinkedControls) return;
    using O = TScLinkedControlsOption;
    for (int i = 0; i < FLinkedControls->GetCount(); ++i) {
        TScLinkedControl* item = FLinkedControls->GetItem(i);
        TControl* control = item->GetControl();
        if (!control) continue;
        const TScLinkedControlsOptions options = item->GetOptions();
        // An item with neither option set leaves its control disabled. With both set, a checked
        // but disabled button disables the control, while loLinkChecked alone would enable it.
        bool enabled = false;
        if (options.Contains(O::loLinkChecked) && options.Contains(O::loLinkEnabled))
            enabled = GetChecked() && GetEnabled();
        else if (options.Contains(O::loLinkChecked))
            enabled = GetChecked();
        else if (options.Contains(O::loLinkEnabled))
            enabled = GetEnabled();
        control->SetEnabled(enabled);
    }
}

void TScRadioButton::Notification(TComponent* Component, TOperation Operation) {
    TScExRadioButton::Notification(Component, Operation);
    if (FLinkedControls) FLinkedControls->ComponentNotification(Component, Operation);
}

void TScRadioButton::DispatchHandlers(TMessage& Message) {
    // Read-only: a click from the window changes nothing; the native button
    // is set back to the button's state.
    if (Message.Msg == CN_COMMAND && Message.WParamHi() == BN_CLICKED && FClicksDisabled) {
        Perform(BM_SETCHECK, GetChecked() ? BST_CHECKED : BST_UNCHECKED);
        return;
    }
    TScExRadioButton::DispatchHandlers(Message);
    // This runs after the inherited handler because UpdateLinkedControls reads GetChecked, which
    // must already hold the new state.
    if (Message.Msg == BM_SETCHECK) UpdateLinkedControls();
}

void TScRadioButton::EnabledChanged() {
    TScExRadioButton::EnabledChanged();
    UpdateLinkedControls();
}

void TScRadioButton::TextChanged() {
    TScExRadioButton::TextChanged();
    AdjustSizeToCaption();
}

void TScRadioButton::HandleFontChanged() {
    TScExRadioButton::HandleFontChanged();
    AdjustSizeToCaption();
    UpdateTrackFont(FHotTrackFont, GetFont(), FHotTrackFontOptions);
}

void TScRadioButton::ParentColorChanged() {
    TScExRadioButton::ParentColorChanged();
    if (OnParentColorChange) OnParentColorChange(this);
}

void TScRadioButton::MouseEnter(TControl* Control) {
    // The flag keeps a second enter from saving the hot font and hint colour as if they were the
    // normal ones.
    if (IsDesigning() || FHotTrackEntered) return;
    FSavedHintColor = Application->GetHintColor();
    Application->SetHintColor(HintColor);
    if (HotTrack) {
        FSavedFont->Assign(GetFont());
        SetFont(FHotTrackFont);
    }
    FHotTrackEntered = true;
    TScExRadioButton::MouseEnter(Control);
}

void TScRadioButton::MouseLeave(TControl* Control) {
    if (!FHotTrackEntered) return;
    FHotTrackEntered = false;
    Application->SetHintColor(FSavedHintColor);
    if (HotTrack) SetFont(FSavedFont);
    TScExRadioButton::MouseLeave(Control);
}
