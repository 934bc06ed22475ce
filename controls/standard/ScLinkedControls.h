// Linked controls: a collection of controls whose Enabled follows the
// checked and enabled state of the control that owns the collection.
#pragma once

#include "ScTypes.h"
#include "gui/Controls.h"

enum class TScLinkedControlsOption : uint8_t { loLinkChecked, loLinkEnabled };
using TScLinkedControlsOptions = TSet<TScLinkedControlsOption>;

class TScLinkedControls;

class TScLinkedControl : public TCollectionItem {
public:
    explicit TScLinkedControl(TCollection* Collection);
    ~TScLinkedControl() override;

    TControl* GetOwnerControl() const { return FOwnerControl; }
    TControl* GetControl() const { return FControl; }
    // Links Value (none unlinks); the previous control gets its saved
    // Enabled back when the collection restores. Linking the owner itself
    // raises ESCLException "Cannot link to owner control".
    void SetControl(TControl* Value);
    TScLinkedControlsOptions GetOptions() const { return FOptions; }
    void SetOptions(TScLinkedControlsOptions Value);
    bool GetSavedEnabled() const { return FSavedEnabled; }
    std::string GetDisplayName() const override;
    // Copies control and options from another linked control; anything else
    // raises the platform's assignment error.
    void Assign(const TPersistent* Source) override;

private:
    friend class TScLinkedControls;
    TScLinkedControls* LinkedCollection() const;
    void ControlFreed();
    TControl* FOwnerControl = nullptr;
    TControl* FControl = nullptr;
    TScLinkedControlsOptions FOptions{TScLinkedControlsOption::loLinkChecked, TScLinkedControlsOption::loLinkEnabled};
    bool FSavedEnabled = true;
};

class TScLinkedControls : public TCollection {
public:
    explicit TScLinkedControls(TControl* OwnerControl);
    // The items go while the collection is still whole, so each can give its
    // control back the saved Enabled.
    ~TScLinkedControls() override;

    TScLinkedControl* Add();
    TScLinkedControl* GetItem(int Index) const { return static_cast<TScLinkedControl*>(TCollection::GetItem(Index)); }
    TControl* GetOwnerControl() const { return FOwnerControl; }
    bool RestoreEnabled = true;
    TNotifyEvent OnChange;

    void Assign(const TPersistent* Source) override;
    // The owner's removal notifications: a freed control is unlinked (its
    // Enabled is not restored).
    virtual void ComponentNotification(TComponent* Component, TOperation Operation);

protected:
    void Update(TCollectionItem* Item) override;

private:
    TControl* FOwnerControl;
};
