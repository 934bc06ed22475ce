// Building a window's controls and menus in its constructor.
#pragma once

#include <string>

#include "gui/Controls.h"
#include "gui/Menus.h"

// A control owned by Owner, placed on Parent at the given bounds.
template <typename T>
T* CriaControle(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                int Height) {
    auto* control = new T(Owner);
    if (Name && *Name) control->SetName(Name);
    control->SetParent(Parent);
    control->SetBounds(Left, Top, Width, Height);
    return control;
}

// A menu item owned by Owner, appended to Parent.
inline TMenuItem* CriaItem(TComponent* Owner, TMenuItem* Parent, const char* Name, const std::string& Caption,
                           bool Enabled = true) {
    auto* item = new TMenuItem(Owner);
    if (Name && *Name) item->SetName(Name);
    item->SetCaption(Caption);
    item->SetEnabled(Enabled);
    Parent->Add(item);
    return item;
}
