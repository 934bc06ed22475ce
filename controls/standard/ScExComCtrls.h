// The adapters of the platform's status bar and list view.
#pragma once

#include "ScExControls.h"
#include "gui/ComCtrls.h"

class TScExStatusBar : public TScWinControlAdapter<TStatusBar> {
public:
    explicit TScExStatusBar(TComponent* Owner) : TScWinControlAdapter<TStatusBar>(Owner) {}
};

class TScExListView : public TScWinControlAdapter<TListView> {
public:
    explicit TScExListView(TComponent* Owner) : TScWinControlAdapter<TListView>(Owner) {}
};
