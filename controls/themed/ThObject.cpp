/*
 * Change notices, a sub-object's included, reach OnChange except between BeginUpdate and
 * EndUpdate, which do not nest.
 */
#include "ThObject.h"

TThObject::TThObject(TObject* owner) : FOwner(owner) {}

void TThObject::Change() {
    if (!FUpdating && OnChange) OnChange(this);
}

void TThObject::ChildChanged(TObject*) { Change(); }

std::string TThObject::GetSummaryText() { return {}; }

void TThObject::EndUpdate(bool notify) {
    FUpdating = false;
    if (notify) Change();
}
