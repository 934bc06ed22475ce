// The radio button with linked controls: the Enabled of each linked control
// follows the button's checked and enabled state. It also sizes itself to
// its caption, shows a hot-track font while the mouse is over it, has a
// read-only mode and a hint colour of its own.
#pragma once

#include "ScExStdCtrls.h"
#include "ScLinkedControls.h"
#include "ScTypes.h"

class TScRadioButton : public TScExRadioButton {
public:
    explicit TScRadioButton(TComponent* Owner);
    ~TScRadioButton() override;

    TColor HintColor = clInfoBk;
    TNotifyEvent OnParentColorChange;
    bool HotTrack = false;
    TFont* GetHotTrackFont() const { return FHotTrackFont; }
    void SetHotTrackFont(TFont* Value) { FHotTrackFont->Assign(Value); }
    TScTrackFontOptions GetHotTrackFontOptions() const { return FHotTrackFontOptions; }
    void SetHotTrackFontOptions(TScTrackFontOptions Value);

    // The caption's alignment inside the button (not the side of the text,
    // which LeftText sets).
    TAlignment GetAlignment() const { return FTextAlignment; }
    void SetAlignment(TAlignment Value);
    TTextLayout GetLayout() const { return FLayout; }
    void SetLayout(TTextLayout Value);
    bool GetLeftText() const { return FLeftText; }
    void SetLeftText(bool Value);
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    // The button's own AutoSize (fits the caption); true switches WordWrap off.
    bool GetAutoSize() const { return FOwnAutoSize; }
    void SetAutoSize(bool Value) override;
    // While set, a click neither checks the button nor fires OnClick, and
    // checking it in code fires no click.
    bool GetReadOnly() const { return FClicksDisabled; }
    void SetReadOnly(bool Value) { FClicksDisabled = Value; }
    TScLinkedControls* GetLinkedControls() const { return FLinkedControls; }
    void SetLinkedControls(TScLinkedControls* Value) { FLinkedControls->Assign(Value); }

    virtual void AdjustSizeToCaption();
    virtual void UpdateLinkedControls();

    void EnabledChanged() override;
    void TextChanged() override;
    void HandleFontChanged() override;
    void ParentColorChanged() override;
    void MouseEnter(TControl* Control) override;
    void MouseLeave(TControl* Control) override;
    void DispatchHandlers(TMessage& Message) override;

protected:
    void Loaded() override;
    void Notification(TComponent* Component, TOperation Operation) override;
    void InitWidget() override;

private:
    TColor FSavedHintColor = clInfoBk;
    bool FHotTrackEntered = false;
    TFont* FHotTrackFont;
    TFont* FSavedFont;
    TScTrackFontOptions FHotTrackFontOptions{TScTrackFontOption::hoFollowFont, TScTrackFontOption::hoPreserveColor,
                                             TScTrackFontOption::hoPreserveStyle};
    bool FOwnAutoSize = true;
    TControlCanvas* FMeasureCanvas;
    bool FWordWrap = false;
    TAlignment FTextAlignment = taLeftJustify;
    TTextLayout FLayout = TTextLayout::tlCenter;
    bool FLeftText = false;
    TScLinkedControls* FLinkedControls;
};
