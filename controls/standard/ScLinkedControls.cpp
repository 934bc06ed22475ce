#include "ScLinkedControls.h"

#include "ScResources.h"

// The item joins its collection only once it is built, and leaves it before
// it is taken apart: the collection's change handler reads its items.
TScLinkedControl::TScLinkedControl(TCollection* Collection) : TCollectionItem(nullptr) {
    SetCollection(Collection);
    if (TScLinkedControls* owner = LinkedCollection()) FOwnerControl = owner->GetOwnerControl();
}

TScLinkedControl::~TScLinkedControl() {
    if (FControl && !FControl->IsDestroying()) {
        if (FOwnerControl) FControl->RemoveFreeNotification(FOwnerControl);
        if (TScLinkedControls* owner = LinkedCollection(); owner && owner->RestoreEnabled)
            FControl->SetEnabled(FSavedEnabled);
    }
    FControl = nullptr;
    SetCollection(nullptr);
}

TScLinkedControls* TScLinkedControl::LinkedCollection() const {
    return dynamic_cast<TScLinkedControls*>(GetCollection());
}

void TScLinkedControl::SetControl(TControl* Value) {
    if (Value == FControl) return;
    TScLinkedControls* owner = LinkedCollection();
    if (!FOwnerControl && owner) FOwnerControl = owner->GetOwnerControl();
    if (FOwnerControl && Value == FOwnerControl) throw ESCLException(ScResources::SInvalidLinkedControl);
    if (FControl) {
        if (FOwnerControl) FControl->RemoveFreeNotification(FOwnerControl);
        // A control on its way out is not given its state back.
        if (owner && owner->RestoreEnabled && !FControl->IsDestroying()) FControl->SetEnabled(FSavedEnabled);
    }
    FControl = (FOwnerControl && FOwnerControl->IsDestroying()) ? nullptr : Value;
    if (FControl) {
        FSavedEnabled = FControl->GetEnabled();
        if (FOwnerControl) FControl->FreeNotification(FOwnerControl);
    }
    Changed(false);
}

void TScLinkedControl::ControlFreed() {
    // The control is being taken apart: it gets no state back.
    FControl = nullptr;
    Changed(false);
}

void TScLinkedControl::SetOptions(TScLinkedControlsOptions Value) {
    if (Value == FOptions) return;
    FOptions = Value;
    Changed(false);
}

std::string TScLinkedControl::GetDisplayName() const {
    return FControl ? FControl->GetName() : TCollectionItem::GetDisplayName();
}

void TScLinkedControl::Assign(const TPersistent* Source) {
    auto* other = dynamic_cast<const TScLinkedControl*>(Source);
    if (!other || other == this) {
        TCollectionItem::Assign(Source);   // raises the assignment error
        return;
    }
    SetControl(other->FControl);
    SetOptions(other->FOptions);
    Changed(false);
}

TScLinkedControls::TScLinkedControls(TControl* OwnerControl)
    : TCollection([](TCollection*) { return new TScLinkedControl(nullptr); }), FOwnerControl(OwnerControl) {}

TScLinkedControls::~TScLinkedControls() {
    BeginUpdate();
    Clear();
}

TScLinkedControl* TScLinkedControls::Add() {
    auto* item = static_cast<TScLinkedControl*>(TCollection::Add());
    item->FOwnerControl = FOwnerControl;
    return item;
}

void TScLinkedControls::Assign(const TPersistent* Source) {
    auto* other = dynamic_cast<const TScLinkedControls*>(Source);
    if (!other) {
        TCollection::Assign(Source);
        return;
    }
    BeginUpdate();
    try {
        Clear();
        for (int i = 0; i < other->GetCount(); ++i) Add()->Assign(other->GetItem(i));
        RestoreEnabled = other->RestoreEnabled;
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TScLinkedControls::Update(TCollectionItem* Item) {
    TCollection::Update(Item);
    if (auto* linked = dynamic_cast<TScLinkedControl*>(Item)) linked->FOwnerControl = FOwnerControl;
    if (OnChange) OnChange(this);
}

void TScLinkedControls::ComponentNotification(TComponent* Component, TOperation Operation) {
    // Also while the owner is being destroyed: a freed control must not stay
    // referenced, or the item's own destruction would touch it.
    // The component may be past its control part already: compare addresses.
    if (Operation != opRemove) return;
    BeginUpdate();
    try {
        for (int i = 0; i < GetCount(); ++i)
            if (static_cast<TComponent*>(GetItem(i)->GetControl()) == Component) GetItem(i)->ControlFreed();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}
