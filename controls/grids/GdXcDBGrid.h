// TGdXcDBGrid: the enhanced data grid on the extended grid TXcDBGrid, with its
// title buttons and sort markers, live scrolling while the thumb is dragged
// (ExtendedScroll) and the sort state of a title click.
#pragma once

#include "controls/extended/XCDBCtrl.h"
#include "controls/grids/GdGridCore.h"

class TGdXcDBGridControl : public TGdGridControlItem {
public:
    using TGdGridControlItem::TGdGridControlItem;
};

class TGdXcDBGridControls : public TGdGridControlList {
public:
    explicit TGdXcDBGridControls(TComponent* grid)
        : TGdGridControlList(grid, [](TCollection* c) { return new TGdXcDBGridControl(c); }) {}
    TGdXcDBGridControl* GetItem(int index) const {
        return static_cast<TGdXcDBGridControl*>(TCollection::GetItem(index));
    }
    TGdXcDBGridControl* Add() { return static_cast<TGdXcDBGridControl*>(TCollection::Add()); }
};

class TGdXcDBGrid : public TGdGridCore<TXcDBGrid, TGdXcDBGridControls> {
public:
    explicit TGdXcDBGrid(TComponent* owner);

    bool GetExtendedScroll() const { return FExtendedScroll; }
    void SetExtendedScroll(bool value);
    // The name the layout is stored under when RegistrySaveName is empty.
    static constexpr const char* DefaultRegistrySaveName = "GdXcDBGrid";

    // The title buttons' handlers the grid installs at the end of loading
    // when the form left them empty: the sort marker of the sorted field, and
    // the sort of a table (by its indexes) or a query (by its ORDER BY).
    void GetTitleButtonParams(TObject* sender, TField* field, TFont* font, TColor& background,
                              TSortMarker& sortMarker, bool isDown);
    void TitleButtonClick(TObject* sender, int col, TField* field);
    const std::string& GetSortFieldName() const { return FSortFieldName; }
    bool GetSorted() const { return FSorted; }
    bool GetAscending() const { return FAscending; }

protected:
    void Loaded() override;
    TModalResult RunColumnChooser() override;
    const char* DefaultRegistryName() const override { return DefaultRegistrySaveName; }
    bool BasePaintsTitles() const override;
    bool BaseAllowsEditor(TField* field) override;
    bool BaseOwnsTitlePress() const override { return GetTitleButtons(); }
    bool ScrollsWhileTracking() const override { return FExtendedScroll; }

    // The last title sort.
    std::string FSortFieldName;
    bool FSorted = false;
    bool FAscending = true;

private:
    void SortTable(class TTable* table, const std::string& fieldName);
    void SortQuery(class TQuery* query, const std::string& fieldName);
    bool FExtendedScroll = true;
};
