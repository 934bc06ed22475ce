// The column chooser that TGdXcDBGrid opens from its "Customize" command.
#pragma once

#include "controls/grids/GdColSelectCore.h"

class TGdXcDBGrid;

class TGdXcColSelectFrm : public TGdColSelectCore<TGdXcDBGrid> {
public:
    using TGdColSelectCore::TGdColSelectCore;
};

// The dialog while one is shown.
extern TGdXcColSelectFrm* GdXcColSelectFrm;
