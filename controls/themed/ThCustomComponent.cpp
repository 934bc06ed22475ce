/*
 * Holds back OnChange while update brackets are open; an EndUpdate without an open bracket does
 * nothing.
 */
#include "ThCustomComponent.h"

TThCustomComponent::TThCustomComponent(TComponent* owner) : TComponent(owner) {}

void TThCustomComponent::Change() {
    if (FUpdateCount == 0 && OnChange) OnChange(this);
}

void TThCustomComponent::ChildChanged(TObject*) { Change(); }

void TThCustomComponent::EndUpdate(bool notify) {
    if (FUpdateCount == 0) return;
    --FUpdateCount;
    // Runs after the decrement, since Change is mute above zero.
    if (FUpdateCount == 0 && notify) Change();
}
