// The common base of the windowless buttons of this library.
#pragma once

#include "ScExControls.h"

class TScGraphicControl : public TScExGraphicControl {
public:
    explicit TScGraphicControl(TComponent* Owner) : TScExGraphicControl(Owner) {}
};
