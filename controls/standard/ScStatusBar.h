// The status bar: takes child controls, swaps the application's hint colour
// while the mouse is over it, and in automatic-hint mode shows a hint as one
// borderless part across the whole bar, hiding its panels and children until
// the hint is empty again.
#pragma once

#include <vector>

#include "ScExComCtrls.h"

class TScStatusBar : public TScExStatusBar {
public:
    explicit TScStatusBar(TComponent* Owner);

    TColor HintColor = clInfoBk;
    TNotifyEvent OnParentColorChange;
    // Automatic hints (the platform bar's AutoHint): the application's hint
    // action reaches ExecuteAction, which hands its hint to ExecuteHint.
    bool ExecuteAction(TBasicAction* Action) override;

    // What the application's hint action does with the bar: with AutoHint
    // and no OnHint of the bar, a non-empty hint (blanks trimmed) occupies
    // the whole bar and an empty one gives the panels back; answers true
    // (handled). Otherwise the bar leaves hint mode and answers false.
    bool ExecuteHint(const std::string& Hint);
    bool InHintMode() const { return FHintMode; }

    void MouseEnter(TControl* Control) override;
    void MouseLeave(TControl* Control) override;
    void ParentColorChanged() override;
    void Resized() override;
    void ChildListChanged(TControl* Control, bool Inserting) override;

protected:

private:
    void EnterHintMode();
    void LeaveHintMode();
    TColor FSavedHintColor = clInfoBk;
    bool FHintColorSwapped = false;
    bool FHintMode = false;
    std::vector<TControl*> FHiddenControls;
};
