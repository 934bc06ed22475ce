// The column chooser that TGdDBGrid opens from its "Customize" command.
#pragma once

#include "controls/grids/GdColSelectCore.h"

class TGdDBGrid;

class TGdColSelectFrm : public TGdColSelectCore<TGdDBGrid> {
public:
    using TGdColSelectCore::TGdColSelectCore;
};

// The dialog while one is shown.
extern TGdColSelectFrm* GdColSelectFrm;
