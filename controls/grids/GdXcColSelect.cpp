/*
 * Instantiates the column chooser core for TGdXcDBGrid and defines its dialog pointer.
 */
#include "controls/grids/GdXcColSelect.h"

#include "controls/grids/GdColSelectCoreImpl.h"
#include "controls/grids/GdXcDBGrid.h"

template class TGdColSelectCore<TGdXcDBGrid>;

TGdXcColSelectFrm* GdXcColSelectFrm = nullptr;
