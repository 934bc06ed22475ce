// The adapter of the platform's radio button.
#pragma once

#include "ScExControls.h"
#include "gui/StdCtrls.h"

class TScExRadioButton : public TScWinControlAdapter<TRadioButton> {
public:
    explicit TScExRadioButton(TComponent* Owner) : TScWinControlAdapter<TRadioButton>(Owner) {}
};
