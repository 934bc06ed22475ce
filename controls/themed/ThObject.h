// The persistent property object with change notification from which every
// settings object of the themed controls derives.
#pragma once

#include <string>

#include "rtl/Classes.h"

class TThObject : public TPersistent {
public:
    // owner: the control or object the settings belong to; kept, never used.
    explicit TThObject(TObject* owner);

    TObject* GetOwner() const { return FOwner; }
    bool GetUpdating() const { return FUpdating; }

    // Raises OnChange with this object unless an update is open.
    virtual void Change();
    // Owned sub-objects (fonts, bitmaps) report their changes here.
    virtual void ChildChanged(TObject* sender);
    // A short description of the settings; empty here.
    virtual std::string GetSummaryText();
    void BeginUpdate() { FUpdating = true; }
    void EndUpdate(bool notify);

    TNotifyEvent OnChange;

protected:
    // A handler for sub-objects' OnChange that calls ChildChanged.
    TNotifyEvent ChildHandler() {
        return [this](TObject* sender) { ChildChanged(sender); };
    }

private:
    TObject* FOwner;
    bool FUpdating = false;
};
