// TGdDBGrid: the enhanced data grid on the platform's data grid; it paints its
// column titles itself and moves a record per mouse-wheel notch.
#pragma once

#include "controls/grids/GdGridCore.h"
#include "gui/DBGrids.h"

class TGdDBGridControl : public TGdGridControlItem {
public:
    using TGdGridControlItem::TGdGridControlItem;
};

class TGdDBGridControls : public TGdGridControlList {
public:
    explicit TGdDBGridControls(TComponent* grid)
        : TGdGridControlList(grid, [](TCollection* c) { return new TGdDBGridControl(c); }) {}
    TGdDBGridControl* GetItem(int index) const { return static_cast<TGdDBGridControl*>(TCollection::GetItem(index)); }
    TGdDBGridControl* Add() { return static_cast<TGdDBGridControl*>(TCollection::Add()); }
};

class TGdDBGrid : public TGdGridCore<TDBGrid, TGdDBGridControls> {
public:
    explicit TGdDBGrid(TComponent* owner);
    // The name the layout is stored under when RegistrySaveName is empty.
    static constexpr const char* DefaultRegistrySaveName = "GdDBGrid";

protected:
    TModalResult RunColumnChooser() override;
    const char* DefaultRegistryName() const override { return DefaultRegistrySaveName; }
    bool BasePaintsTitles() const override { return false; }
};
