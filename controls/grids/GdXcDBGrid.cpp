#include "controls/grids/GdXcDBGrid.h"

#include "controls/grids/GdGridCoreImpl.h"

template class TGdGridCore<TXcDBGrid, TGdXcDBGridControls>;

TGdXcDBGrid::TGdXcDBGrid(TComponent* owner) : TGdGridCore(owner) {}

void TGdXcDBGrid::SetExtendedScroll(bool value) {
    if (value == FExtendedScroll) return;
    FExtendedScroll = value;
    InvalidateGrid();
}

bool TGdXcDBGrid::BasePaintsTitles() const { return GetTitleButtons() || GetFixedCols() > 0; }

bool TGdXcDBGrid::BaseAllowsEditor(TField* field) {
    bool allowed = true;
    if (OnShowEditor) OnShowEditor(this, field, allowed);
    return allowed;
}
