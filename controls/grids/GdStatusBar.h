// TGdStatusBar: the status bar that other controls can be placed on.
#pragma once

#include "gui/ComCtrls.h"

class TGdStatusBar : public TStatusBar {
public:
    explicit TGdStatusBar(TComponent* owner);
};
