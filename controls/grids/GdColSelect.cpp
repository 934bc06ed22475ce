/*
 * Instantiates the chooser template for TGdDBGrid and defines the dialog pointer.
 */
#include "controls/grids/GdColSelect.h"

#include "controls/grids/GdColSelectCoreImpl.h"
#include "controls/grids/GdDBGrid.h"

template class TGdColSelectCore<TGdDBGrid>;

TGdColSelectFrm* GdColSelectFrm = nullptr;
