/*
 * Instantiates the grid core over TDBGrid and runs the column chooser, tracked in GdColSelectFrm.
 */
#include "controls/grids/GdDBGrid.h"

#include "controls/grids/GdColSelect.h"
#include "controls/grids/GdGridCoreImpl.h"

template class TGdGridCore<TDBGrid, TGdDBGridControls>;

TGdDBGrid::TGdDBGrid(TComponent* owner) : TGdGridCore(owner) {}

TModalResult TGdDBGrid::RunColumnChooser() { return RunColumnChooserFor(this, GdColSelectFrm); }
