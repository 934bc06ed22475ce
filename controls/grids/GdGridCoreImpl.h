// The enhanced grids' shared core: the member definitions of TGdGridCore.
// Included only by the two twin units, each of which instantiates the
// template once for its own base grid.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include <QImage>
#include <QPainter>

#include "controls/grids/GdDBGridCtls.h"
#include "controls/grids/GdDBQbf.h"
#include "controls/grids/GdGridCore.h"
#include "controls/grids/UnitReport.h"
#include "db/DBTables.h"
#include "gui/Clipbrd.h"
#include "gui/Dialogs.h"
#include "gui/Forms.h"
#include "gui/Jpeg.h"
#include "gui/QtSupport.h"
#include "rtl/DateUtils.h"
#include "rtl/Registry.h"
#include "rtl/SysUtils.h"
#include "win/Windows.h"

namespace gdgrid {

// Every exception of a step that must not stop the grid ends here.
template <class F>
void Swallow(F&& fn) {
    try {
        // What fn did before it threw stays done, as nothing is rolled back. Callers therefore
        // pass steps that may stop half way, such as moving the focus, placing a hint or working
        // out column widths after a resize.
        fn();
    } catch (...) {
    }
}

// Just the three modifier keys are looked at, so mouse-button flags in the set do not matter.
// Ctrl+Shift+C is refused here and so is not taken as a copy in HandleKeyDown.
inline bool HasOnlyCtrl(TShiftState shift) {
    return shift.Contains(TShiftStateFlag::ssCtrl) && !shift.Contains(TShiftStateFlag::ssShift) &&
           !shift.Contains(TShiftStateFlag::ssAlt);
}

// Text formats of the cells: ellipsis or wrapped, with an alignment.
inline UINT CellTextFormat(bool ellipsis, TAlignment alignment) {
    // The two layouts exclude each other: one line cut with dots, or text wrapped at word ends.
    // DT_NOPREFIX stands in both so that an ampersand in the data is drawn as itself and not taken
    // as an underline mark. Left alignment adds no flag, since DT_LEFT is zero.
    UINT format = ellipsis ? DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE : DT_NOPREFIX | DT_WORDBREAK;
    if (alignment == taRightJustify) format |= DT_RIGHT;
    if (alignment == taCenter) format |= DT_CENTER;
    return format;
}

// The choice between one line and wrapped lines is left open here. PaintTitleText adds it from the
// ellipsis and multi-line settings, while PaintColumnTitle adds DT_SINGLELINE, so a new caller has
// to add its own.
inline UINT TitleFormat(TAlignment alignment) {
    UINT format = DT_EXPANDTABS | DT_NOPREFIX;
    if (alignment == taRightJustify) format |= DT_RIGHT;
    if (alignment == taCenter) format |= DT_CENTER;
    return format;
}

// The mark of a check box recoloured: the dark area met first on the
// middle line is filled with the colour.
void RecolourCheckMark(QImage& image, const QColor& colour);

}  // namespace gdgrid

// ---------------------------------------------------------------------------
// Construction

template <class B, class C>
TGdGridClassState& TGdGridCore<B, C>::ClassState() {
    // One state exists per instantiation of the template, shared by every grid of that
    // instantiation. It holds the click counters, the copy of the background picture, the pending
    // clipboard key and the check-box size, so a change made for one grid is seen by its siblings.
    static TGdGridClassState state;
    return state;
}

template <class B, class C>
TGdGridCore<B, C>::TGdGridCore(TComponent* owner) : B(owner) {
    // Default drawing is switched off at both levels by qualified calls, the base grid's setter
    // and the one of TCustomGrid, because the cell content is drawn by PaintColumnCell and the
    // titles and edges by PaintDecorations.
    this->B::SetDefaultDrawing(false);
    this->TCustomGrid::SetDefaultDrawing(false);
    this->ControlStyle.Include(TControlStyleFlag::csAcceptsControls);
    this->ControlStyle.Include(TControlStyleFlag::csFramed);
    this->ControlStyle.Include(TControlStyleFlag::csOpaque);
    this->ControlStyle.Include(TControlStyleFlag::csDisplayDragImage);
    this->SetBorderStyle(TBorderStyle::bsNone);
    TGdGridClassState& unit = ClassState();
    // One cell of the check-box picture: the frame control's box.
    unit.CheckWidth = 13;
    unit.CheckHeight = 13;
    // Two kinds of ownership start here. FControls, FBackgroundPicture and FLockedFont are plain
    // objects that the destructor deletes by hand. The image list, the timer and the hint windows
    // are created with this grid as owner, which frees them, and Notification clears their
    // pointers.
    FControls = new C(this);
    FBackgroundPicture = new TBitmap;
    // A changed picture drops the shared copy, and PaintControl makes a new one when it next finds
    // none. The handler captures nothing, so it does not depend on this grid.
    FBackgroundPicture->OnChange = [](TObject*) { ClassState().Background.reset(); };
    FLockedFont = new TFont;
    FDragImages = new TImageList(this);
    FDragTimer = new TTimer(this);
    // The timer ticks twice a second and waits switched off. TitleDragMove starts it when a
    // dragged title reaches an edge, and DragScrollTimer stops it once the pointer is back inside.
    FDragTimer->SetInterval(500);
    FDragTimer->SetEnabled(false);
    FDragTimer->OnTimer = [this](TObject*) { DragScrollTimer(); };
    FCellHintWindow = new THintWindow(this);
    FCellHintWindow->SetColor(clInfoBk);
    FCellHintWindow->GetFont()->SetColor(clInfoText);
    FCellHintState.Color = clInfoBk;
    FScrollHintWindow = new THintWindow(this);
    FScrollHintState.Color = Application ? Application->GetHintColor() : clInfoBk;
    FScrollHintWindow->SetColor(FScrollHintState.Color);
    // With all options set, every entry of the menu built below starts visible. SetGdMenuOptions
    // compares with this value and changes the entries' visibility when it gets a different set.
    FGdMenuOptions = AllGdMenuOptions();
    unit.MemoClicks = 0;
    unit.DateClicks = 0;
    // While designing there is no option menu, so FOptionMenu has to be tested before use, as
    // MenuPopup, SetGdMenuOptions and HandleMouseUp do.
    if (!this->IsDesigning()) BuildOptionMenu();
}

template <class B, class C>
TGdGridCore<B, C>::~TGdGridCore() {
    // This comes first because the embedded control may still run this grid's window procedure.
    // Its own procedure has to be put back while the grid is whole, or the control's next message
    // would go to a destroyed object.
    ReleaseCellControl();
    delete FControls;
    FControls = nullptr;
    delete FLockedFont;
    FLockedFont = nullptr;
    // The shared copy goes too, even when sibling grids still use it. They lose nothing lasting:
    // each makes the copy again from its own picture at its next PaintControl.
    ClassState().Background.reset();
    delete FBackgroundPicture;
    FBackgroundPicture = nullptr;
}

template <class B, class C>
void TGdGridCore<B, C>::Notification(TComponent* component, TOperation operation) {
    B::Notification(component, operation);
    // Below, each pointer to a component that can be freed before the grid is set to null. The
    // other methods test these pointers for null, so a new component member with such a life needs
    // a line here as well.
    if (operation != TOperation::opRemove) return;
    // The control is being destroyed, so its window procedure is not put back as
    // ReleaseCellControl would do. Forgetting both the control and the saved procedure is enough.
    if (component == FCellControl) {
        FCellControl = nullptr;
        FSavedWindowProc = TWndMethod();
    }
    // The entries were created with the menu as their owner and go with it. Clearing the whole
    // array keeps ToggleEntry from reading a dead entry: with a null one it falls back on the
    // option value passed to it.
    if (component == FOptionMenu) {
        FOptionMenu = nullptr;
        std::fill(std::begin(FMenuEntries), std::end(FMenuEntries), nullptr);
    }
    if (component == FMemoEditor) FMemoEditor = nullptr;
    if (component == FRichEditor) FRichEditor = nullptr;
    if (component == FDatePicker) FDatePicker = nullptr;
    if (component == FDragTimer) FDragTimer = nullptr;
    if (component == FDragImages) FDragImages = nullptr;
    if (component == FCellHintWindow) FCellHintWindow = nullptr;
    if (component == FScrollHintWindow) FScrollHintWindow = nullptr;
}

template <class B, class C>
void TGdGridCore<B, C>::Loaded() {
    // The editors start as null and are created at first use by PrepareMemoEditor and
    // PrepareDatePicker.
    FMemoEditor = nullptr;
    FRichEditor = nullptr;
    FDatePicker = nullptr;
    // Kept for CMMouseLeave, which puts this colour back after hot tracking has changed the grid's
    // font colour.
    FSavedFontColor = this->GetFont()->GetColor();
    // Entering the column reads the dataset and calls the OnColEnter handler. An error in either
    // must not break off the loading of the form.
    gdgrid::Swallow([this] { HandleColumnEnter(); });
    B::Loaded();
    // Bound controls wait hidden until their cell is edited.
    for (int i = 0; i < FControls->GetCount(); ++i) {
        // A binding holds the control's name, not a pointer, so the control is looked up among the
        // owner's components. A name that finds nothing is passed over.
        auto* item = static_cast<TGdGridControlItem*>(FControls->GetItem(i));
        if (TWinControl* control = FindBoundControl(item->ControlName)) control->Hide();
    }
}

template <class B, class C>
TInplaceEdit* TGdGridCore<B, C>::CreateInplaceEditor() {
    TInplaceEdit* editor = B::CreateInplaceEditor();
    // The colour is given at creation because SetEditColor can only reach an editor that exists
    // already.
    editor->SetColor(FEditColor);
    return editor;
}

template <class B, class C>
void TGdGridCore<B, C>::InvalidateControl() {
    // The embedded control belongs to a record being edited. Once the dataset has left dsEdit and
    // dsInsert, by a post, a cancel or closing, the next invalidation releases the control. A
    // missing dataset counts as inactive and releases it too.
    if (FCellControl) {
        TDataSet* dataSet = this->FDataLink ? this->FDataLink->GetDataSet() : nullptr;
        const TDataSetState state = dataSet ? dataSet->GetState() : dsInactive;
        if (state != dsEdit && state != dsInsert) ReleaseCellControl();
    }
    // Other option changes can take goRowSizing away from the grid beneath, so it is put back here
    // while row sizing is allowed. The test comes first, so nothing is set when the option is
    // already there.
    if (FRowSizingAllowed && !this->TCustomGrid::GetOptions().Contains(goRowSizing))
        ApplyGridOptions({goRowSizing}, {});
    B::InvalidateControl();
}

template <class B, class C>
void TGdGridCore<B, C>::ApplyColumnAttributes() {
    // The base grid applies the column attributes first. The locked columns' font and colour go on
    // afterwards, or the base grid's step could cover them.
    B::ApplyColumnAttributes();
    ApplyLockedColumns();
    this->InvalidateGrid();
}

// Changes the options of TCustomGrid directly and leaves the database grid's own option set alone.
// Removal comes after addition, so an option named in both ends up off. The setter is called only
// for a real difference, which spares a needless layout and lets callers use this freely while
// painting or entering a column.
template <class B, class C>
void TGdGridCore<B, C>::ApplyGridOptions(TGridOptions add, TGridOptions remove) {
    const TGridOptions old = this->TCustomGrid::GetOptions();
    const TGridOptions options = (old + add) - remove;
    if (options != old) this->TCustomGrid::SetOptions(options);
}

// ---------------------------------------------------------------------------
// Property setters

template <class B, class C>
void TGdGridCore<B, C>::SetEditColor(TColor value) {
    if (value == FEditColor) return;
    FEditColor = value;
    if (TInplaceEdit* editor = this->GetInplaceEditor()) editor->SetColor(value);
    this->InvalidateGrid();
}

// Shared setter for plain display flags; the reference names the member to change.
// HandleColumnEnter has to follow, because these flags help decide whether the current column may
// use the text editor: a Boolean shown as a check box, for example, is switched by a click
// instead.
template <class B, class C>
void TGdGridCore<B, C>::SetDisplayOption(bool& option, bool value) {
    if (value == option) return;
    option = value;
    HandleColumnEnter();
    this->InvalidateGrid();
}

template <class B, class C>
void TGdGridCore<B, C>::SetDisplayDateTime(bool value) {
    if (value == FDisplayDateTime) return;
    FDisplayDateTime = value;
    // A picker still open is hidden at once, since the column goes back to plain text. The call
    // below then gives the current date column its text editor back when the data can be edited.
    if (!value && FDatePicker && FDatePicker->GetVisible()) FDatePicker->Hide();
    HandleColumnEnter();
    this->InvalidateGrid();
}

template <class B, class C>
void TGdGridCore<B, C>::SetDisplayMemo(bool value) {
    if (value == FDisplayMemo) return;
    FDisplayMemo = value;
    // Full-size memos make sense only while memo text is shown, so this flag falls with it.
    // SetFullSizeMemo keeps the same rule from the other side by switching FDisplayMemo on.
    if (!value) FFullSizeMemo = false;
}

template <class B, class C>
void TGdGridCore<B, C>::SetUseRowColors(bool value) {
    if (value == FUseRowColors) return;
    FUseRowColors = value;
    // Row colours and the background picture exclude each other; the one switched on last wins.
    // PaintColumnCell tests the row colours first, so with both set the picture would not show.
    if (value) FUseBackgroundPicture = false;
    this->InvalidateGrid();
}

template <class B, class C>
void TGdGridCore<B, C>::SetUseBackgroundPicture(bool value) {
    if (value != FUseBackgroundPicture) {
        FUseBackgroundPicture = value;
        if (value) FUseRowColors = false;
        this->InvalidateGrid();
    }
    // While designing the grid is redrawn even when the value is the same as before.
    if (this->IsDesigning()) this->Refresh();
}

template <class B, class C>
void TGdGridCore<B, C>::SetBackgroundPicture(TBitmap* value) {
    // Assign copies the picture into the grid's own bitmap, which stays the same object, so its
    // OnChange handler remains attached. The shared copy is dropped because PaintControl makes a
    // new one only when there is none.
    FBackgroundPicture->Assign(value);
    ClassState().Background.reset();
    if (this->IsDesigning()) this->Refresh();
    this->InvalidateGrid();
}

template <class B, class C>
void TGdGridCore<B, C>::SetMultiLineTitles(bool value) {
    if (value != FMultiLineTitles) {
        FMultiLineTitles = value;
        this->InvalidateGrid();
    }
    // This runs even when the value has not changed, so setting the property again measures the
    // titles anew, for example after a caption was changed.
    UpdateMultiLineTitleHeight();
}

template <class B, class C>
void TGdGridCore<B, C>::SetMultiLineRows(bool value) {
    if (value == FMultiLineRows) return;
    FMultiLineRows = value;
    // Multi-line rows fix the height of each row, which contradicts rows sized by the user, so one
    // switches the other off. SetRowSizingAllowed does the same in the other direction. The height
    // itself comes from HandleLayoutChange.
    if (value) FRowSizingAllowed = false;
    HandleLayoutChange();
    this->InvalidateGrid();
}

template <class B, class C>
void TGdGridCore<B, C>::SetLinesPerRow(int value) {
    if (value == FLinesPerRow) return;
    FLinesPerRow = value;
    HandleLayoutChange();
    this->InvalidateGrid();
}

template <class B, class C>
void TGdGridCore<B, C>::SetSearchMode(bool value) {
    if (value == FSearchMode) return;
    FSearchMode = value;
    // Leaving search mode closes the search box at once. While the mode is on, HandleMouseDown
    // starts no title drag, so that a press on a title remains a click and reaches
    // HandleTitleClick.
    if (!value) HideSearchEdit();
    HandleLayoutChange();
    this->InvalidateGrid();
}

template <class B, class C>
void TGdGridCore<B, C>::SetLockedFont(TFont* value) {
    // The caller's font is copied, not kept. The columns are then painted over again because each
    // locked column holds its own copy of the font.
    FLockedFont->Assign(value);
    ApplyLockedColumns();
    this->InvalidateGrid();
}

// ---------------------------------------------------------------------------
// The option menu

template <class B, class C>
TMenuItem* TGdGridCore<B, C>::AddMenuEntry(TMenuItem* parent, const std::string& caption,
                                           std::function<void()> command) {
    // The menu owns each entry, so the entries are freed with it and Notification can drop them
    // all at once.
    auto* item = new TMenuItem(FOptionMenu);
    item->SetCaption(caption);
    // An empty command leaves the entry without a click handler. The separators and the parent of
    // the fixed-column submenu are made this way.
    if (command) item->OnClick = [command](TObject*) { command(); };
    parent->Add(item);
    return item;
}

// Runs fn while the dataset's controls are disabled, so that walking the records does not repaint
// the grid at each step. Every way out enables them once, which matters because the dataset counts
// these calls: calls may nest, as when a menu command ends in DataScan, but one left over would
// keep all bound controls frozen.
template <class B, class C>
void TGdGridCore<B, C>::RunWithControlsDisabled(const std::function<void()>& fn) {
    TDataSet* dataSet = this->FDataLink->GetDataSet();
    // With no dataset there is nothing to disable, and fn still runs. The option setters rely on
    // this when a menu entry is used on an unconnected grid.
    if (!dataSet) {
        fn();
        return;
    }
    dataSet->DisableControls();
    try {
        fn();
    } catch (...) {
        // The controls come back whatever failed, then the error goes on.
        dataSet->EnableControls();
        throw;
    }
    dataSet->EnableControls();
}

// The entry's check mark is taken as the present state, and current is used only when there is no
// entry. The mark changes after the setter has returned, so a setter that throws leaves it as it
// was. Where a setter turns the request down, MenuPopup corrects the mark the next time the menu
// opens.
template <class B, class C>
void TGdGridCore<B, C>::ToggleEntry(int entry, bool current, const std::function<void(bool)>& setter) {
    TMenuItem* item = FMenuEntries[entry];
    const bool checked = item ? item->GetChecked() : current;
    RunWithControlsDisabled([&] { setter(!checked); });
    if (item) item->SetChecked(!checked);
}

template <class B, class C>
void TGdGridCore<B, C>::BuildOptionMenu() {
    FOptionMenu = new TPopupMenu(this);
    FOptionMenu->OnPopup = [this](TObject*) { MenuPopup(); };
    TMenuItem* root = FOptionMenu->GetItems();
    // Makes the click command of a simple on/off option out of a getter and setter pair. The
    // getter is read at the click and not now, so the command sees the value of that moment.
    auto toggle = [this](int entry, auto getter, auto setter) {
        return [this, entry, getter, setter] {
            ToggleEntry(entry, (this->*getter)(), [this, setter](bool v) { (this->*setter)(v); });
        };
    };
    using Self = TGdGridCore<B, C>;
    struct Entry {
        const char* Caption;
        std::function<void()> Command;
    };
    // The order of this table is binding. Entry i is stored in FMenuEntries[i], and the me...
    // constants and the separator positions in SetGdMenuOptions are indexes into it. Inserting a
    // line means changing the constants, GdMenuEntryCount and those positions together.
    const Entry entries[GdMenuEntryCount] = {
        {"Auto Size", toggle(meAutoSize, &Self::GetGridAutoSize, &Self::SetGridAutoSize)},
        {"Auto Width",
         [this] {
             // Auto width is a mode with several values, so the on/off entry maps it: any mode but
             // awNone counts as on, and switching on from the menu chooses awUniform.
             ToggleEntry(meAutoWidth, FGridAutoWidth != awNone,
                         [this](bool on) { SetGridAutoWidth(on ? awUniform : awNone); });
         }},
        {"-", nullptr},
        {"Display Boolean", toggle(meDisplayBoolean, &Self::GetDisplayBoolean, &Self::SetDisplayBoolean)},
        {"Display Images", toggle(meDisplayImages, &Self::GetDisplayImages, &Self::SetDisplayImages)},
        {"Display Memo", toggle(meDisplayMemo, &Self::GetDisplayMemo, &Self::SetDisplayMemo)},
        {"Display Date/Time", toggle(meDisplayDateTime, &Self::GetDisplayDateTime, &Self::SetDisplayDateTime)},
        {"-", nullptr},
        {"Show Text Ellipsis", toggle(meShowTextEllipsis, &Self::GetShowTextEllipsis, &Self::SetShowTextEllipsis)},
        {"Show Title Ellipsis",
         toggle(meShowTitleEllipsis, &Self::GetShowTitleEllipsis, &Self::SetShowTitleEllipsis)},
        {"Full Size Memo", toggle(meFullSizeMemo, &Self::GetFullSizeMemo, &Self::SetFullSizeMemo)},
        {"-", nullptr},
        {"Allow Row Sizing", toggle(meAllowRowSizing, &Self::GetRowSizingAllowed, &Self::SetRowSizingAllowed)},
        {"Cell Hints", toggle(meCellHints, &Self::GetCellHints, &Self::SetCellHints)},
        {"Multi Line Titles", toggle(meMultiLineTitles, &Self::GetMultiLineTitles, &Self::SetMultiLineTitles)},
        {"Use Row Colors", toggle(meUseRowColors, &Self::GetUseRowColors, &Self::SetUseRowColors)},
        {"Fixed Columns", nullptr},
        {"-", nullptr},
        {"Print Grid",
         [this] {
             // Printing can leave the dataset on another record. GoFirst runs after the controls
             // are enabled again, so the grid follows the move to the first record.
             RunWithControlsDisabled([this] { PrintGrid(); });
             GoFirst();
         }},
        {"Print DataSet",
         [this] {
             RunWithControlsDisabled([this] { PrintDataSet(); });
             GoFirst();
         }},
        {"-", nullptr},
        {"Export Grid",
         [this] {
             // An empty name makes ExportToFile use its default file beside the program.
             RunWithControlsDisabled([this] { ExportToFile(""); });
             GoFirst();
         }},
        {"-", nullptr},
        {"Select All", [this] { SelectAllRecords(); }},
        {"Unselect All", [this] { UnselectAllRecords(); }},
        {"-", nullptr},
        {"Query By Form", [this] { QueryByForm(); }},
        {"Sort By Form", [this] { SortByForm(); }},
        {"-", nullptr},
        {"Memo Editor Mode",
         [this] {
             // The two editor entries work as a pair of radio buttons kept in step by hand. A
             // click on the one already checked does nothing, so one of them stays checked.
             if (FMenuEntries[meMemoEditorMode]->GetChecked()) return;
             SetMemoInplaceEditor(TMemoInplaceEditor::Memo);
             FMenuEntries[meMemoEditorMode]->SetChecked(true);
             FMenuEntries[meRichEditEditorMode]->SetChecked(false);
         }},
        {"RichEdit Editor Mode",
         [this] {
             if (FMenuEntries[meRichEditEditorMode]->GetChecked()) return;
             SetMemoInplaceEditor(TMemoInplaceEditor::RichEdit);
             FMenuEntries[meRichEditEditorMode]->SetChecked(true);
             FMenuEntries[meMemoEditorMode]->SetChecked(false);
         }},
        {"-", nullptr},
        {"Customize", [this] { Customize(); }},
        {"Search Mode", toggle(meSearchMode, &Self::GetSearchMode, &Self::SetSearchMode)},
        {"-", nullptr},
        {"Save Layout", [this] { SaveLayout(); }},
        {"Load Layout", [this] { LoadLayout(); }},
    };
    // Caption and command are taken over one by one, and each resulting item is kept at the index
    // it has in the table.
    for (int i = 0; i < GdMenuEntryCount; ++i) FMenuEntries[i] = AddMenuEntry(root, entries[i].Caption, entries[i].Command);
    TMenuItem* fixed = FMenuEntries[meFixedColumns];
    // The submenu offers none to five locked columns. Tag holds the count plus one: "3 Fixed
    // Columns" has Tag 4, and the click takes one off again to set FLockedCols to 3. All six share
    // one radio group, so checking one clears the others.
    for (int n = 0; n <= 5; ++n) {
        const std::string caption = n == 1 ? "1 Fixed Column" : std::to_string(n) + " Fixed Columns";
        TMenuItem* item = AddMenuEntry(fixed, caption, nullptr);
        item->SetRadioItem(true);
        item->GroupIndex = 9;
        item->Tag = n + 1;
        item->SetChecked(n == 0);
        // The handler is attached here rather than passed to AddMenuEntry because it needs the
        // item itself, which exists only after that call.
        item->OnClick = [this, item](TObject*) {
            RunWithControlsDisabled([this, item] {
                FLockedCols = static_cast<int>(item->Tag) - 1;
                ApplyLockedColumns();
            });
            item->SetChecked(true);
        };
        FFixedColumnEntries[n] = item;
    }
}

// Brings all marks into line with the options just before the menu shows. Options can also change
// in code or through one another, as when row colours switch the background picture off, and
// ToggleEntry trusts the marks.
template <class B, class C>
void TGdGridCore<B, C>::MenuPopup() {
    if (!FOptionMenu) return;
    const std::pair<int, bool> marks[] = {
        {meAutoSize, FGridAutoSize},         {meDisplayBoolean, FDisplayBoolean},
        {meDisplayImages, FDisplayImages},   {meDisplayMemo, FDisplayMemo},
        {meDisplayDateTime, FDisplayDateTime}, {meShowTextEllipsis, FShowTextEllipsis},
        {meShowTitleEllipsis, FShowTitleEllipsis}, {meFullSizeMemo, FFullSizeMemo},
        {meAllowRowSizing, FRowSizingAllowed}, {meCellHints, FCellHints},
        {meMultiLineTitles, FMultiLineTitles}, {meUseRowColors, FUseRowColors},
        {meSearchMode, FSearchMode},         {meAutoWidth, FGridAutoWidth != awNone},
    };
    for (const auto& [entry, on] : marks) FMenuEntries[entry]->SetChecked(on);
    // Tag is the number of locked columns plus one, so with two locked columns the entry with Tag
    // 3 gets the mark.
    for (TMenuItem* item : FFixedColumnEntries)
        if (item->Tag == FLockedCols + 1) item->SetChecked(true);
    const bool memo = FMemoInplaceEditor == TMemoInplaceEditor::Memo;
    FMenuEntries[meMemoEditorMode]->SetChecked(memo);
    FMenuEntries[meRichEditEditorMode]->SetChecked(!memo);
}

template <class B, class C>
void TGdGridCore<B, C>::SetGdMenuOptions(TGdMenuOptions value) {
    if (value == FGdMenuOptions) return;
    FGdMenuOptions = value;
    // Without a menu only the value is stored.
    if (FOptionMenu) {
        // Command entries follow their option; a separator shows while any
        // option of the group before it is set.
        static const std::pair<int, TGdMenuOption> commands[] = {
            {meAutoSize, exAutoSize}, {meAutoWidth, exAutoWidth}, {meDisplayBoolean, exDisplayBoolean},
            {meDisplayImages, exDisplayImages}, {meDisplayMemo, exDisplayMemo},
            {meDisplayDateTime, exDisplayDateTime}, {meShowTextEllipsis, exShowTextEllipsis},
            {meShowTitleEllipsis, exShowTitleEllipsis}, {meFullSizeMemo, exFullSizeMemo},
            {meAllowRowSizing, exAllowRowSizing}, {meCellHints, exCellHints},
            {meMultiLineTitles, exMultiLineTitles}, {meUseRowColors, exUseRowColors},
            {meFixedColumns, exFixedColumns}, {mePrintGrid, exPrintGrid}, {mePrintDataSet, exPrintDataSet},
            {meExportGrid, exExportGrid}, {meSelectAll, exSelectAll}, {meUnSelectAll, exUnSelectAll},
            {meQueryByForm, exQueryByForm}, {meSortByForm, exSortByForm},
            {meMemoEditorMode, exMemoInplaceEditors}, {meRichEditEditorMode, exMemoInplaceEditors},
            {meCustomize, exCustomize}, {meSearchMode, exSearchMode}, {meSaveLayout, exSaveLayout},
            {meLoadLayout, exLoadLayout},
        };
        // Both memo editor entries hang on the same option, so they appear and vanish together.
        for (const auto& [entry, option] : commands) FMenuEntries[entry]->SetVisible(value.Contains(option));
        // The numbers are the positions of the "-" lines in BuildOptionMenu's table, counted from
        // zero: "Auto Size" is 0, "Auto Width" 1 and the first separator 2. The last one, 34,
        // follows exSaveLayout, the option of the entry just after it.
        static const std::pair<int, TGdMenuOptions> separators[] = {
            {2, {exAutoSize, exAutoWidth}},
            {7, {exDisplayBoolean, exDisplayImages, exDisplayMemo, exDisplayDateTime}},
            {11, {exShowTextEllipsis, exShowTitleEllipsis, exFullSizeMemo}},
            {17, {exAllowRowSizing, exCellHints, exMultiLineTitles, exUseRowColors}},
            {20, {exPrintGrid, exPrintDataSet}},
            {22, {exExportGrid}},
            {25, {exSelectAll, exUnSelectAll}},
            {28, {exQueryByForm, exSortByForm}},
            {31, {exMemoInplaceEditors}},
            {34, {exSaveLayout}},
        };
        // The product of two sets is their common part, so a separator shows when at least one
        // option of its group is in the new value.
        for (const auto& [entry, group] : separators) FMenuEntries[entry]->SetVisible(!(value * group).Empty());
    }
    this->InvalidateGrid();
}

template <class B, class C>
void TGdGridCore<B, C>::SelectAllRecords() {
    // Multi-select is switched on first, since the list of selected rows is meant for that mode.
    if (!this->GetOptions().Contains(dgMultiSelect)) this->SetOptions(this->GetOptions() + TDBGridOptions{dgMultiSelect});
    TDataSet* dataSet = this->FDataLink->GetDataSet();
    if (dataSet && this->FDataLink->GetActive()) {
        // Each record is visited from first to last and marked as the current one. The dataset
        // ends on its last record afterwards; the position from before is not restored.
        RunWithControlsDisabled([&] {
            dataSet->First();
            while (!dataSet->GetEof()) {
                this->GetSelectedRows()->SetCurrentRowSelected(true);
                dataSet->Next();
            }
        });
    }
    // Setting the database grid's options can rebuild the options of the grid beneath without
    // goRowSizing, so it is added again while row sizing is allowed. UnselectAllRecords does the
    // same.
    if (FRowSizingAllowed) ApplyGridOptions({goRowSizing}, {});
    this->InvalidateGrid();
}

template <class B, class C>
void TGdGridCore<B, C>::UnselectAllRecords() {
    // This also ends multi-select, which SelectAllRecords switched on. When the option is already
    // off the list of selected rows is left alone, but the dataset still goes to its first record.
    if (this->GetOptions().Contains(dgMultiSelect)) {
        this->SetOptions(this->GetOptions() - TDBGridOptions{dgMultiSelect});
        this->GetSelectedRows()->Clear();
    }
    if (TDataSet* dataSet = this->FDataLink->GetDataSet(); dataSet && this->FDataLink->GetActive()) dataSet->First();
    if (FRowSizingAllowed) ApplyGridOptions({goRowSizing}, {});
    this->InvalidateGrid();
}

// ---------------------------------------------------------------------------
// Field kinds

template <class B, class C>
bool TGdGridCore<B, C>::IsMemoLike(TField* field) const {
    // Fields of type ftBytes count as memos here although they are no memo class, so their content
    // is shown and edited as text. A null field gives false.
    return field && (dynamic_cast<TMemoField*>(field) || field->GetDataType() == ftFmtMemo ||
                     field->GetDataType() == ftBytes);
}

template <class B, class C>
bool TGdGridCore<B, C>::IsBlobField(TField* field) const {
    // Blobs that are not shown as text, such as pictures. A null field is allowed, because the
    // cast of a null pointer gives null and so false.
    return dynamic_cast<TBlobField*>(field) && !IsMemoLike(field);
}

template <class B, class C>
bool TGdGridCore<B, C>::IsBooleanField(TField* field) const {
    if (!field) return false;
    // A handler replaces the class test completely. It can declare an integer field to be Boolean,
    // and it can also refuse a real Boolean field. IsChecked then reads the value as a number, and
    // HandleCellClick writes it as one.
    if (OnIsBooleanField) return OnIsBooleanField(field);
    return dynamic_cast<TBooleanField*>(field) != nullptr;
}

template <class B, class C>
bool TGdGridCore<B, C>::IsDateField(TField* field) {
    return dynamic_cast<TDateTimeField*>(field) != nullptr;
}

// With a handler in place anything but ValueUnChecked counts as checked: if that value is 0, both
// 1 and 7 show a mark. PaintCheckBox tests for a null value before it asks.
template <class B, class C>
bool TGdGridCore<B, C>::IsChecked(TField* field) const {
    // The whole value: a 64-bit one cut to 32 bits could read as unchecked,
    // and one past Int64 (an unsigned BIGINT's upper half) raised a range
    // error at every paint. Rounded as a double it equals ValueUnChecked,
    // a 32-bit number, only where it is that number.
    if (OnIsBooleanField) return std::round(field->GetAsFloat()) != ValueUnChecked;
    return field->GetAsBoolean();
}

// The result can be null, as the editor of the chosen kind is first created by PrepareMemoEditor.
template <class B, class C>
TCustomMemo* TGdGridCore<B, C>::GetMemoEditor() const {
    return FMemoInplaceEditor == TMemoInplaceEditor::RichEdit ? FRichEditor : FMemoEditor;
}

// ---------------------------------------------------------------------------
// Painting

template <class B, class C>
void TGdGridCore<B, C>::PaintControl() {
    TGdGridClassState& unit = ClassState();
    // The shared copy is made at the first painting that needs it and kept until the picture
    // changes. A grid of the same instantiation that uses no picture drops it when it paints, and
    // it is made again when next needed.
    if (FUseBackgroundPicture && !unit.Background && !FBackgroundPicture->GetEmpty()) {
        unit.Background = std::make_unique<TBitmap>();
        unit.Background->Assign(FBackgroundPicture);
    } else if (!FUseBackgroundPicture) {
        unit.Background.reset();
    }
    // Direct painting: the base grid draws straight to the window and none of the bitmap steps
    // below apply.
    if (!FUseBitmapDrawing) {
        B::PaintControl();
        return;
    }
    // The whole grid is painted into a bitmap of its size first; only the
    // part being painted is copied to the window.
    TCanvas* canvas = this->GetCanvas();
    HDC screen = canvas->GetHandle();
    const TRect clip = canvas->GetClipRect();
    // Each side is at least one pixel, because a painter cannot work on an image without size, as
    // a collapsed grid would ask for.
    QImage image(std::max(1, this->GetWidth()), std::max(1, this->GetHeight()), QImage::Format_RGB32);
    image.fill(ToQColor(this->GetColor()));
    {
        QPainter memory(&image);
        // The canvas is pointed at the image for the time of the painting, so the base grid and
        // all cell methods draw there unchanged. The handle goes back on success and on error
        // alike, since the painter dies at the end of this block. The block also ends the painter
        // before the image is read below.
        canvas->SetHandle(&memory);
        try {
            B::PaintControl();
        } catch (...) {
            canvas->SetHandle(screen);
            throw;
        }
        canvas->SetHandle(screen);
    }
    if (screen) screen->drawImage(QPoint(clip.Left, clip.Top), image, ToQRect(clip));
}

// Tells whether the record the data link stands on lies between the two ends of the cell range.
// The range may have been drawn upwards or downwards, so both orders are accepted. With the start
// at record 8 and the end at 3, record 5 compares below the start and above the end, and the
// second half of the test holds. PaintCell sets the link's active record before calling.
template <class B, class C>
bool TGdGridCore<B, C>::RecordInRange() {
    // Without both ends there is no range, and nothing is highlighted.
    if (FRangeStartBookmark.empty() || FRangeEndBookmark.empty()) return false;
    TDataSet* dataSet = this->FDataLink->GetDataSet();
    const TBookmarkStr here = dataSet->GetBookmark();
    TBookmarkList* list = this->GetSelectedRows();
    const int a = list->Compare(here, FRangeStartBookmark);
    const int b = list->Compare(here, FRangeEndBookmark);
    return (a >= 0 && b <= 0) || (a <= 0 && b >= 0);
}

template <class B, class C>
void TGdGridCore<B, C>::PaintCell(int col, int row, const TRect& rect, TGridDrawState state) {
    TCanvas* canvas = this->GetCanvas();
    const bool active = this->FDataLink->GetActive();
    if (!FShowTitlesWhenInactive && !this->IsDesigning() && !active) {
        // An inactive grid that hides its titles is a plain surface. The fill reaches one pixel
        // past the cell on each side to cover the grid lines as well.
        canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas->GetBrush()->SetColor(this->GetColor());
        canvas->FillRect(Rect(rect.Left - 1, rect.Top - 1, rect.Right + 1, rect.Bottom + 1));
        return;
    }
    const int titleOffset = this->GetTitleOffset();
    const int indicatorOffset = this->GetIndicatorOffset();
    // Whether a cell belongs to the range depends on its record, so the data link is moved to that
    // row's record for the test: with a title row, grid row 3 is record 2 of the link's buffer.
    // The old record has to be put back on both ways out, or the rest of the painting would read
    // its values from the wrong row.
    if (FEnableCellRangeSelect && active && row >= titleOffset) {
        const int oldActive = this->FDataLink->GetActiveRecord();
        bool inRange = false;
        try {
            this->FDataLink->SetActiveRecord(row - titleOffset);
            inRange = RecordInRange();
        } catch (...) {
            this->FDataLink->SetActiveRecord(oldActive);
            throw;
        }
        this->FDataLink->SetActiveRecord(oldActive);
        // The range can be drawn from right to left as well, so its columns are put in order
        // first.
        const int left = std::min(FRangeStart.X, FRangeEnd.X);
        const int right = std::max(FRangeStart.X, FRangeEnd.X);
        if (inRange && col >= left && col <= right) state.Include(gdSelected);
    }
    const int dataCol = col - indicatorOffset;
    // The indicator column and any cell past the last column have no column object and get null,
    // which the title steps below allow for.
    TColumn* column = dataCol >= 0 && dataCol < this->GetColumns()->GetCount() ? this->GetColumns()->GetItem(dataCol)
                                                                              : nullptr;
    const bool title = row < titleOffset;
    const bool locked = !title && col >= indicatorOffset && col < this->TCustomGrid::GetFixedCols();
    // Locked columns lie in the grid's fixed area but show data. Without gdFixed, PaintColumnCell
    // gives them row colours, highlight and cell attributes like any other data cell.
    if (locked) state.Exclude(gdFixed);
    // The title and indicator cells are filled here, since the base grid
    // draws them without filling.
    if (title || col < indicatorOffset) {
        canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas->GetBrush()->SetColor(title && column ? column->GetTitle()->GetColor() : this->GetFixedColor());
        canvas->FillRect(rect);
    }
    // The decorations come after the cell, as their lines, edges and title text lie on top of what
    // the base grid has drawn.
    B::PaintCell(col, row, rect, state);
    PaintDecorations(col, row, rect, state);
}

// Draws the lower right edge in two lines: one in the fixed colour on the last pixels inside the
// cell, then a shadow line one pixel further out, where the grid line runs.
template <class B, class C>
void TGdGridCore<B, C>::RaisedEdge(TCanvas* canvas, const TRect& r) {
    canvas->GetPen()->SetColor(this->GetFixedColor());
    canvas->Polyline({{r.Left + 1, r.Bottom - 1}, {r.Right - 1, r.Bottom - 1}, {r.Right - 1, r.Top}});
    canvas->GetPen()->SetColor(clBtnShadow);
    canvas->Polyline({{r.Left - 1, r.Bottom}, {r.Right, r.Bottom}, {r.Right, r.Top - 1}});
}

template <class B, class C>
void TGdGridCore<B, C>::PaintTitleText(TCanvas* canvas, TColumn* column, const TRect& rect, bool multiLine) {
    TColumnTitle* title = column->GetTitle();
    canvas->SetFont(title->GetFont());
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas->GetBrush()->SetColor(title->GetColor());
    TRect r = Rect(rect.Left + 2, rect.Top + 2, rect.Right, rect.Bottom);
    canvas->FillRect(r);
    UINT format = gdgrid::TitleFormat(title->GetAlignment());
    // The ellipsis wins over wrapped titles, since cutting with dots needs a single line. The
    // multiLine argument counts only while it is off.
    if (FShowTitleEllipsis)
        format |= DT_END_ELLIPSIS | DT_SINGLELINE;
    else
        format |= multiLine ? DT_WORDBREAK : DT_SINGLELINE;
    // The text is drawn with a clear brush over the area just filled. The brush is solid again
    // afterwards, as the drawing that follows expects.
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    DrawText(canvas->GetHandle(), title->GetCaption(), r, format);
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
}

template <class B, class C>
void TGdGridCore<B, C>::PaintDecorations(int col, int row, const TRect& rect, TGridDrawState state) {
    TCanvas* canvas = this->GetCanvas();
    const TDBGridOptions options = this->GetOptions();
    const bool indicator = options.Contains(dgIndicator);
    const bool titles = options.Contains(dgTitles);
    const int dataCol = indicator ? col - 1 : col;
    // The raised look needs lines in both directions; if either option is missing the flat look is
    // drawn even with FCells3D set.
    const bool mode3D = FCells3D && options.Contains(dgColLines) && options.Contains(dgRowLines);
    if (mode3D) {
        // The grid's own colour follows the look. White or window colour becomes the fixed colour
        // for raised cells, and button face or silver becomes the window colour again for flat
        // ones. Any other colour, chosen by the application, is left alone.
        if (this->GetColor() == clWhite || this->GetColor() == clWindow) this->SetColor(this->GetFixedColor());
    } else if (this->GetColor() == clBtnFace || this->GetColor() == clSilver) {
        this->SetColor(clWindow);
    }
    const TRect& r = rect;
    if (FTitleCheck && col == 0 && row == 0 && indicator && titles) {
        // Centres a downward triangle seven pixels wide, the sign that this corner opens the
        // option menu. In a cell 11 wide and 17 high, f is 2 and c is 5: the top edge runs from x
        // 2 to x 9 at y 5, and the point lies at x 5, y 12. HandleMouseUp opens the menu from the
        // same cell.
        const int f = (r.Right - r.Left - 7) / 2;
        const int c = (r.Bottom - r.Top - 7) / 2;
        canvas->GetPen()->SetColor(clBlack);
        canvas->GetBrush()->SetColor(clBlack);
        canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas->Polygon({{r.Left + f, r.Top + c}, {r.Left + f + 7, r.Top + c}, {r.Left + f + 3, r.Bottom - c}});
    }
    TDBGridColumns* columns = this->GetColumns();
    TColumn* column = dataCol >= 0 && dataCol < columns->GetCount() ? columns->GetItem(dataCol) : nullptr;
    // Titles are drawn here when they may wrap, or when the base grid says it does not draw them
    // itself. An empty caption is skipped.
    if (row == 0 && titles && column && !column->GetTitle()->GetCaption().empty()) {
        if (FMultiLineTitles)
            PaintTitleText(canvas, column, rect, true);
        else if (!BasePaintsTitles())
            PaintTitleText(canvas, column, rect, false);
    }
    const bool indicatorCell = indicator && col == 0;
    if (mode3D) {
        if (row == 0) {
            // The two bold settings work by leaving the raised edge out. Without titles the first
            // row holds data, so the title setting does not apply there and the edge is drawn.
            if (titles ? !FBoldTitlesWhenCells3D : true) RaisedEdge(canvas, r);
            if (indicatorCell && !FBoldIndicatorsWhenCells3D) RaisedEdge(canvas, r);
        } else if (indicatorCell && !FBoldIndicatorsWhenCells3D) {
            RaisedEdge(canvas, r);
        }
        // The light line along the left and top, together with the dark edge at the lower right,
        // makes the cell look raised.
        canvas->GetPen()->SetColor(clHighlightText);
        canvas->Polyline({{r.Left, r.Bottom - 1}, {r.Left, r.Top}, {r.Right, r.Top}});
    } else {
        // For plain data cells the lower and right lines are drawn in the fixed colour, without
        // the shadow that RaisedEdge adds.
        auto fixedLine = [&] {
            canvas->GetPen()->SetColor(this->GetFixedColor());
            canvas->Polyline({{r.Left, r.Bottom}, {r.Right, r.Bottom}, {r.Right, r.Top - 1}});
        };
        if (row == 0) {
            if (titles)
                RaisedEdge(canvas, r);
            else
                fixedLine();
            if (indicatorCell) RaisedEdge(canvas, r);
        } else if (indicatorCell) {
            RaisedEdge(canvas, r);
        } else {
            fixedLine();
        }
    }
    // The pen is left black for whatever is drawn next on the same canvas.
    canvas->GetPen()->SetColor(clBlack);
}

// The handler may change the canvas's brush and font. PaintColumnCell calls it before its last
// fill and before the text, so such changes show in the cell.
template <class B, class C>
void TGdGridCore<B, C>::DoApplyCellAttribute(TField* field, TCanvas* canvas, TGridDrawState state) {
    if (OnApplyCellAttribute) OnApplyCellAttribute(this, field, canvas, state);
}

template <class B, class C>
void TGdGridCore<B, C>::DrawCellText(TCanvas* canvas, TRect rect, const std::string& text, TAlignment alignment) {
    const TBrushStyle style = canvas->GetBrush()->GetStyle();
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    // The text is cut to what the cell can show before it is laid out, so a memo of great length
    // costs no more than the visible part. The line height is kept at one or more, as it serves as
    // a measure for the cut.
    const std::string_view shown =
        gdgrid::CellTextShown(text, rect.Width(), rect.Height(), std::max(1, canvas->TextHeight("Wg")));
    DrawText(canvas->GetHandle(), std::string(shown), rect, gdgrid::CellTextFormat(FShowTextEllipsis, alignment));
    canvas->GetBrush()->SetStyle(style);
}

// Draws one data cell in layers: plain fill, row colour or background picture, highlight, the
// application's attributes, then the content by kind of field, then the focus marks. Each layer
// may cover the one before it, so the order decides what wins.
template <class B, class C>
void TGdGridCore<B, C>::PaintColumnCell(const TRect& rect, int dataCol, TColumn* column, TGridDrawState state) {
    // A column without a field name is left as it is, and the base grid's drawing step at the end
    // is skipped too.
    if (!column || column->GetFieldName().empty()) return;
    TCanvas* canvas = this->GetCanvas();
    TField* field = column->GetField();
    const bool selected = state.Contains(gdSelected);
    const bool focused = state.Contains(gdFocused);
    const bool fixed = state.Contains(gdFixed);
    canvas->Lock();
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas->FillRect(rect);
    if (FUseRowColors) {
        if (!selected && !fixed) {
            // The band comes from the cell's place on the screen, not from the record number. With
            // rows 17 high and a line between them, a cell at top 36 gives 36 / 18 = 2, an even
            // band and so FRowColor2; the row above, at 18, gives band 1 and FRowColor1.
            // HandleDataScroll has to redraw the whole grid for this reason.
            const int band = rect.Top / (rect.Bottom - rect.Top + 1);
            canvas->GetBrush()->SetColor(band % 2 ? FRowColor1 : FRowColor2);
            canvas->FillRect(rect);
        }
    } else if (FUseBackgroundPicture && !selected && !fixed && ClassState().Background) {
        TBitmap* background = ClassState().Background.get();
        // Source and target rectangles are the same, so each cell shows the part of the picture
        // that lies behind it and the cells together form one image. The brush is then made clear,
        // which keeps the later fill from covering the picture.
        canvas->CopyRect(rect, background->GetCanvas(), rect);
        canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    }
    if ((focused || selected) && !fixed) {
        canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas->GetBrush()->SetColor(FHighlightColor);
        canvas->GetFont()->SetColor(FHighlightFontColor);
        canvas->FillRect(rect);
    }
    // The attributes come after the highlight, so a cell that is focused but not selected can
    // still be recoloured by the handler. Selected cells keep the highlight colours.
    if (!selected && !fixed && field) DoApplyCellAttribute(field, canvas, state);
    // This fill makes a brush colour set by the handler visible. It is left out for a clear brush,
    // so the background picture stays.
    if (canvas->GetBrush()->GetStyle() != TBrushStyle::bsClear) canvas->FillRect(rect);
    const TRect text = Rect(rect.Left + 2, rect.Top + 2, rect.Right, rect.Bottom);
    const TRect narrowed = Rect(rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom);
    const bool designing = this->IsDesigning();
    auto stringValue = [field] { return field ? field->GetAsString() : std::string(); };
    // While designing the display text is centred as a placeholder; at run time the field's whole
    // string value is drawn from the left.
    auto designOrValue = [&](const TRect& r) {
        if (designing)
            DrawCellText(canvas, r, field ? field->GetDisplayText() : std::string(), taCenter);
        else
            DrawCellText(canvas, r, stringValue(), taLeftJustify);
    };
    if (field && IsBlobField(field)) {
        if (FDisplayImages) {
            // A picture gets its own highlight colour behind it, because it may cover just part of
            // the cell. The font goes back to the grid's colour at the same time.
            if (focused || selected) {
                canvas->GetBrush()->SetColor(FImageHighlightColor);
                canvas->GetFont()->SetColor(this->GetFont()->GetColor());
                canvas->FillRect(rect);
            }
            // When no picture can be read the value is drawn as text instead. The normal highlight
            // has to be put back first for a selected cell, since the picture's highlight was
            // filled in above.
            if (!PaintPicture(canvas, rect, field)) {
                if (selected) {
                    canvas->GetBrush()->SetColor(FHighlightColor);
                    canvas->GetFont()->SetColor(FHighlightFontColor);
                    canvas->FillRect(rect);
                }
                designOrValue(narrowed);
            }
        } else {
            designOrValue(narrowed);
        }
    } else if (field && IsMemoLike(field)) {
        if (FDisplayMemo)
            DrawCellText(canvas, text, stringValue(), taLeftJustify);
        else
            designOrValue(narrowed);
    } else if (field && IsBooleanField(field)) {
        if (FDisplayBoolean)
            PaintCheckBox(canvas, rect, field, state);
        else
            DrawCellText(canvas, narrowed, field->GetDisplayText(), field->GetAlignment());
    } else if (field && IsDateField(field)) {
        // The text is the same in both cases; without the picker option it merely stops two pixels
        // earlier on the right.
        DrawCellText(canvas, FDisplayDateTime ? text : narrowed, stringValue(), taLeftJustify);
    } else {
        DrawCellText(canvas, narrowed, field ? field->GetDisplayText() : std::string(), column->GetAlignment());
    }
    if (!FCells3D && FDrawFocusRect) {
        const TDBGridOptions options = this->GetOptions();
        const bool rowSelect = options.Contains(dgRowSelect);
        // Without dgAlwaysShowSelection a focused cell gets the dotted focus frame, and a selected
        // one without the focus a yellow frame. With the option every selected cell gets the focus
        // frame. Row selection draws neither.
        if (!options.Contains(dgAlwaysShowSelection)) {
            if (selected && !focused && !rowSelect && !FEnableCellRangeSelect) {
                canvas->GetBrush()->SetColor(clYellow);
                canvas->FrameRect(rect);
            } else if (focused && !rowSelect) {
                canvas->DrawFocusRect(rect);
            }
        } else if (selected && !rowSelect) {
            canvas->DrawFocusRect(rect);
        }
    }
    canvas->Unlock();
    // The base grid's step comes last, on the unlocked canvas, so anything it draws lies over the
    // finished cell.
    B::PaintColumnCell(rect, dataCol, column, state);
}

// Draws the field's picture as large as the cell allows without distorting it, centred. Returns
// false when there is no picture or anything fails, and the caller then draws text, so a damaged
// picture does not stop the painting of the grid.
template <class B, class C>
bool TGdGridCore<B, C>::PaintPicture(TCanvas* canvas, const TRect& cell, TField* field) {
    try {
        std::unique_ptr<TGraphic> picture = gdgrid::LoadCellPicture(field, cell.Width(), cell.Height());
        if (!picture || picture->GetEmpty()) return false;
        const int pw = picture->GetWidth();
        const int ph = picture->GetHeight();
        const int cw = cell.Width();
        const int ch = cell.Height();
        // The smaller of the two factors decides. For a picture of 50 by 40 in a cell of 100 by
        // 20, sx is 2 and sy is 0.5: the height stays 20, the width becomes 25, and (100 - 25) / 2
        // puts it 37 pixels in from the left.
        const double sx = pw ? static_cast<double>(cw) / pw : 0;
        const double sy = ph ? static_cast<double>(ch) / ph : 0;
        int w = cw;
        int h = ch;
        if (sy >= sx)
            h = static_cast<int>(std::lround(sx * ph));
        else
            w = static_cast<int>(std::lround(sy * pw));
        const int left = cell.Left + (cw - w) / 2;
        const int top = cell.Top + (ch - h) / 2;
        canvas->StretchDraw(Rect(left, top, left + w, top + h), picture.get());
        return true;
    } catch (...) {
        return false;
    }
}

template <class B, class C>
void TGdGridCore<B, C>::PaintCheckBox(TCanvas* canvas, const TRect& cell, TField* field, TGridDrawState state) {
    const TGdGridClassState& unit = ClassState();
    canvas->FillRect(cell);
    const bool flatFrame = FFlatCheckBox && FFlatCheckBoxType != TFlatCheckBoxType::Bold;
    TRect box;
    // Centres the box in the cell. In a cell 60 pixels wide the 13 pixel box starts at (60 - 13) /
    // 2 = 23 and ends at 36.
    box.Left = cell.Left + (cell.Width() - unit.CheckWidth) / 2;
    box.Right = box.Left + unit.CheckWidth;
    box.Top = cell.Top + (cell.Height() - unit.CheckWidth) / 2;
    box.Bottom = box.Top + unit.CheckHeight;
    // For the flat frames the box is drawn one pixel larger on each side and clipped to its normal
    // size. That cuts its outer border away and leaves room for the frame drawn at the end.
    const TRect clip = flatFrame ? box : cell;
    TRect drawn = box;
    if (flatFrame) drawn = Rect(box.Left - 1, box.Top - 1, box.Right + 1, box.Bottom + 1);
    // A null value shows as unchecked; IsChecked is not asked about it.
    const bool checked = !field->IsNull() && IsChecked(field);
    // The box is drawn into a picture of its own so that its mark can be
    // recoloured, then copied into the cell, clipped.
    QImage image(std::max(1, drawn.Width()), std::max(1, drawn.Height()), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        TRect local = Rect(0, 0, drawn.Width(), drawn.Height());
        DrawFrameControl(&painter, local, DFC_BUTTON,
                         DFCS_BUTTONCHECK | (checked ? DFCS_CHECKED : 0) | (FFlatCheckBox ? DFCS_FLAT : 0));
    }
    const TColor fontColor = canvas->GetFont()->GetColor();
    const bool selected = state.Contains(gdSelected);
    // The mark takes the font colour (checked as painted: a field declared
    // Boolean need not read as one).
    if (checked &&
        ((!selected && ColorToRGB(fontColor) != 0) || (selected && fontColor != FHighlightFontColor)))
        gdgrid::RecolourCheckMark(image, ToQColor(fontColor));
    HDC dc = canvas->GetHandle();
    if (!dc) return;
    dc->save();
    // In a cell smaller than the box the drawing is cut at the cell's edge, so it does not run
    // into the neighbours. The save and restore around it keep this clip from affecting later
    // cells.
    TRect visible;
    IntersectRect(visible, clip, cell);
    dc->setClipRect(ToQRect(visible), Qt::IntersectClip);
    dc->drawImage(QPoint(drawn.Left, drawn.Top), image);
    dc->restore();
    if (flatFrame) {
        // Normal: a grey frame; None: one in the cell's own colour.
        if (FFlatCheckBoxType == TFlatCheckBoxType::Normal) canvas->GetBrush()->SetColor(static_cast<TColor>(0x808080));
        canvas->FrameRect(box);
    }
}

// Draws one title complete with frame onto any canvas; BuildTitleDragImage uses it to paint the
// picture of a dragged title. The column is a grid column, so the indicator is taken off first,
// and an index outside the columns draws nothing.
template <class B, class C>
void TGdGridCore<B, C>::PaintColumnTitle(TCanvas* canvas, int column, TGridDrawState state, const TRect& rect) {
    const int index = this->GetOptions().Contains(dgIndicator) ? column - 1 : column;
    TDBGridColumns* columns = this->GetColumns();
    if (index < 0 || index >= columns->GetCount()) return;
    TColumnTitle* title = columns->GetItem(index)->GetTitle();
    canvas->SetFont(title->GetFont());
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas->GetBrush()->SetColor(title->GetColor());
    canvas->FillRect(rect);
    // Frame3D draws the frame and shrinks r by its width, so the text offsets below count from
    // inside the frame. With gdFixed the dark colour is at the top left, which makes the title
    // look pressed.
    TRect r = rect;
    if (state.Contains(gdFixed))
        Frame3D(canvas, r, clBtnShadow, clBtnHighlight, 1);
    else
        Frame3D(canvas, r, clBtnHighlight, clBtnShadow, 1);
    const TAlignment alignment = title->GetAlignment();
    if (alignment == taLeftJustify) r.Left += 1;
    if (alignment == taRightJustify) r.Right -= 2;
    r.Left += 2;
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    DrawText(canvas->GetHandle(), title->GetCaption(), r, gdgrid::TitleFormat(alignment) | DT_SINGLELINE);
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas->SetFont(this->GetFont());
}

// ---------------------------------------------------------------------------
// Editing

template <class B, class C>
template <class F>
void TGdGridCore<B, C>::Locked(F&& fn) {
    // Keeps updates of the grid held back while fn runs and releases them exactly once, also when
    // fn throws. A return inside fn leaves just the function passed in, so the release is still
    // reached.
    this->BeginUpdate();
    try {
        fn();
    } catch (...) {
        this->EndUpdate();
        throw;
    }
    this->EndUpdate();
}

template <class B, class C>
bool TGdGridCore<B, C>::IsGridFocused() {
    return this->IsActiveControl();
}

// Tells whether a key may change data at all: not in range selection or design, and only with an
// active, writable link and a dataset that can be modified. The key handlers ask this before they
// act on the current cell.
template <class B, class C>
bool TGdGridCore<B, C>::IsBrowsableWritable() {
    if (FEnableCellRangeSelect || this->IsDesigning() || this->GetReadOnly()) return false;
    if (!this->FDataLink->GetActive() || this->FDataLink->GetReadOnly()) return false;
    TDataSet* dataSet = this->FDataLink->GetDataSet();
    return dataSet && dataSet->CanModify();
}

// Finds the control of a binding by its name among the components of the grid's owner. The result
// is null for an empty name, for a grid without an owner, and when the named component is no
// window control.
template <class B, class C>
TWinControl* TGdGridCore<B, C>::FindBoundControl(const std::string& name) const {
    TComponent* owner = this->GetOwner();
    if (!owner || name.empty()) return nullptr;
    return dynamic_cast<TWinControl*>(owner->FindComponent(name));
}

// Decides whether the current cell may be edited, but is more than a question: for a column with a
// bound control it also shows that control and puts the dataset into edit. Callers have to expect
// the focus to move.
template <class B, class C>
bool TGdGridCore<B, C>::CanEditCell() {
    if (FEnableCellRangeSelect) return false;
    const TDBGridOptions options = this->GetOptions();
    if (!options.Contains(dgEditing) || this->IsDesigning() || !this->HandleAllocated() ||
        this->GetLayoutLock() != 0)
        return false;
    // With dgAlwaysShowEditor the editor may show without the focus; otherwise the grid has to be
    // the active control.
    if (!options.Contains(dgAlwaysShowEditor) && !IsGridFocused()) return false;
    if (!this->FDataLink->GetActive()) return false;
    const int index = this->GetSelectedIndex();
    if (index < 0 || index >= this->GetColumns()->GetCount()) return false;
    TField* field = this->GetColumns()->GetItem(index)->GetField();
    if (!field) return false;
    TGdGridControlItem* binding = FControls->FindByFieldName(field->GetFieldName());
    const bool writable = field->GetCanModify() && !field->GetReadOnly();
    bool allowed = false;
    // A bound control may edit any kind of field that is writable. Without one, blobs that are not
    // text are ruled out. For a lookup field only its read-only flag counts, and GetCanModify is
    // not asked.
    if (binding)
        allowed = writable;
    else if (IsMemoLike(field) || !dynamic_cast<TBlobField*>(field))
        allowed = field->GetLookup() ? !field->GetReadOnly() : writable;
    if (!allowed || !BaseAllowsEditor(field)) return false;
    if (binding) {
        if (TWinControl* control = FindBoundControl(binding->ControlName))
            ShowCellControl(control, this->GetCol(), this->GetRow());
        // The answer is true even if the named control was not found. CanShowEditor looks at
        // FCellControl to tell whether one really opened.
        return true;
    }
    // Booleans drawn as check boxes and dates edited in the picker have editing of their own, so
    // the text editor is refused for them.
    switch (field->GetDataType()) {
        case ftBoolean: return !FDisplayBoolean;
        case ftDate:
        case ftTime:
        case ftDateTime: return !FDisplayDateTime;
        default: break;
    }
    if (IsMemoLike(field)) return true;
    return allowed;
}

template <class B, class C>
bool TGdGridCore<B, C>::CanShowEditor() {
    // The order of the tests matters. CanEditCell may open the bound control and set FCellControl,
    // and only after that does the last test see it and keep the text editor from appearing on top
    // of it.
    if (!this->GetEditorMode() || !CanEditCell() || FCellControl) return false;
    return TCustomDBGrid::CanShowEditor();
}

// Brings the grid into line with the column just entered: moves the selection out of the fixed
// area, allows or forbids the text editor, opens the list of a lookup field and calls the handler.
// The display setters, Loaded and Customize call it as well, because their changes can alter what
// the same column allows.
template <class B, class C>
void TGdGridCore<B, C>::HandleColumnEnter() {
    const int fixed = this->TCustomGrid::GetFixedCols();
    // A selection inside the fixed columns moves to the first free one. With three fixed columns
    // and the selection on column 1, both the left column and the current one become 3. If all
    // columns were fixed there would be no place to go, so nothing moves.
    if (fixed >= this->GetCol() && fixed < this->GetColCount()) {
        this->SetLeftCol(fixed);
        this->SetCol(fixed);
    }
    if (this->GetSelectedIndex() < 0) this->SetSelectedIndex(FLockedCols);
    if (this->IsDesigning()) return;
    TDataSet* dataSet = this->FDataLink->GetDataSet();
    if (!this->GetReadOnly() && this->FDataLink->GetActive() && !this->FDataLink->GetReadOnly() && dataSet &&
        dataSet->CanModify()) {
        TField* field = this->GetSelectedField();
        // These fields are edited by a click, a dialog, the memo editor or the date picker. Taking
        // goEditing away keeps the base grid from opening its text editor over them, and the next
        // plain column gets it back.
        const bool noTextEditor =
            field && (IsBooleanField(field) || dynamic_cast<TBlobField*>(field) || field->GetDataType() == ftBytes ||
                      (IsDateField(field) && FDisplayDateTime));
        if (noTextEditor)
            ApplyGridOptions({}, {goEditing});
        else
            ApplyGridOptions({goEditing}, {});
        // For a lookup field the editor opens on entry and its list drops down at once, provided
        // the grid has the focus. Without that condition a grid in the background would open a
        // list.
        if (field && field->GetLookup() && this->IsActiveControl() && this->GetOptions().Contains(dgEditing)) {
            this->SetEditorMode(true);
            if (auto* list = dynamic_cast<TInplaceEditList*>(this->GetInplaceEditor());
                list && list->GetVisible() && list->GetEditStyle() == esPickList)
                list->DropDown();
        }
        if (OnColEnter) OnColEnter(this);
        return;
    }
    // Reached when the data cannot be edited now. If nothing is read-only, as with a link that is
    // merely inactive, the options stay as they are and the handler is not called; a read-only
    // grid, link or dataset loses the text editor below.
    if (!this->GetReadOnly() && !this->FDataLink->GetReadOnly() && (!dataSet || dataSet->CanModify())) return;
    ApplyGridOptions({}, {goEditing});
    if (OnColEnter) OnColEnter(this);
}

// Opens an editor at the second click on the same cell. The counter is passed by reference from
// the shared state and reaches 2 at that click. A first click on cell A and a second on cell B
// compare two different corners, so nothing opens, both counters return to zero and the next click
// counts as the first again.
template <class B, class C>
void TGdGridCore<B, C>::CountSecondClick(int& counter, int& other, bool isMemo) {
    TGdGridClassState& unit = ClassState();
    TDataSet* dataSet = this->FDataLink->GetDataSet();
    // While a new record is being inserted the cell is looked for one row further down.
    const int row = this->GetRow() + (dataSet && dataSet->GetState() == dsInsert ? 1 : 0);
    const TRect cell = this->CellRect(this->GetCol(), row);
    const TPoint corner{cell.Left, cell.Top};
    ++counter;
    if (counter == 1) {
        // The cell is recognised by its top left corner on the screen, not by column and record.
        // Scrolling between the clicks can therefore make the same cell look like another one.
        unit.FirstClickCorner = corner;
    } else if (counter > 1) {
        unit.LastClickCorner = corner;
        const bool same = unit.FirstClickCorner == unit.LastClickCorner;
        counter = 0;
        other = 0;
        if (same) {
            if (isMemo)
                ShowMemoEditor(true);
            else
                ShowDatePicker();
        }
    }
}

// Switches a check box or leads to the memo editor or date picker, then lets the base grid handle
// the click. All of it runs with updates held back. A grid that cannot be written, or is in range
// selection, ignores the click here, and the base grid is not called either.
template <class B, class C>
void TGdGridCore<B, C>::HandleCellClick(TColumn* column) {
    if (FEnableCellRangeSelect || this->IsDesigning() || this->GetReadOnly() || !this->FDataLink->GetActive() ||
        this->FDataLink->GetReadOnly())
        return;
    Locked([&] {
        HideSearchEdit();
        const TDBGridOptions options = this->GetOptions();
        TField* field = column ? column->GetField() : nullptr;
        if (field && !options.Contains(dgRowSelect) && options.Contains(dgEditing)) {
            TGdGridClassState& unit = ClassState();
            // The in-place memo editor is for memos shown as text. With popup editors on, a double
            // click opens the dialog instead, and full-size memos are not edited in the cell.
            const bool memoEditor = IsMemoLike(field) && !FDisplayPopupEditors && FDisplayMemo && !FFullSizeMemo;
            const bool datePicker = IsDateField(field) && FDisplayDateTime;
            // The switch needs the whole chain: field and column writable, and the link willing to
            // go into edit. Edit comes last, so the dataset enters the edit state only when
            // everything else allows it.
            if (FDisplayBoolean && IsBooleanField(field) && field->GetCanModify() && !column->GetReadOnly() &&
                this->FDataLink->Edit()) {
                // A failing toggle leaves the value as it was and the error
                // reaches the user.
                if (OnIsBooleanField)
                    field->SetAsInteger(IsChecked(field) ? ValueUnChecked : ValueChecked);
                else
                    field->SetAsBoolean(!field->GetAsBoolean());
            }
            // In this mode one click is enough to open the editor; otherwise CountSecondClick
            // waits for the second one.
            if (options.Contains(dgAlwaysShowEditor)) {
                if (memoEditor)
                    ShowMemoEditor(true);
                else if (datePicker)
                    ShowDatePicker();
            } else if (memoEditor) {
                CountSecondClick(unit.MemoClicks, unit.DateClicks, true);
            } else if (datePicker) {
                CountSecondClick(unit.DateClicks, unit.MemoClicks, false);
            } else if (!IsMemoLike(field) && !IsBooleanField(field) && !IsDateField(field)) {
                // A click on an ordinary field starts the count afresh, so a click on a memo
                // before it and one after it do not add up to two.
                unit.MemoClicks = 0;
                unit.DateClicks = 0;
            }
        }
        B::HandleCellClick(column);
    });
}

template <class B, class C>
void TGdGridCore<B, C>::HandleDoubleClick() {
    if (FEnableCellRangeSelect || this->IsDesigning()) return;
    if (FCellHints) CellHintHide();
    // With popup editors on, a double click opens the dialog for any blob field, memos included as
    // far as they are blobs. The cast also sorts out a null field, which ShowBlobEditor could not
    // take. The base grid gets the double click afterwards in any case.
    if (FDisplayPopupEditors && !this->GetReadOnly() && this->FDataLink->GetActive() &&
        !this->FDataLink->GetReadOnly()) {
        Locked([&] {
            const TDBGridOptions options = this->GetOptions();
            TField* field = this->GetSelectedField();
            if (!options.Contains(dgRowSelect) && options.Contains(dgEditing) && dynamic_cast<TBlobField*>(field))
                ShowBlobEditor(field);
        });
    }
    B::HandleDoubleClick();
}

// Lets the base grid handle the key first and then adds the grid's own keys: copy and paste,
// opening an editor, and refusing a record appended by moving past the end. Setting key to 0 marks
// it as used for the caller, since it is passed by reference.
template <class B, class C>
void TGdGridCore<B, C>::HandleKeyDown(uint16_t& key, TShiftState shift) {
    if (EnterAsTab && key == VK_RETURN) key = VK_TAB;
    if (FCellHints) CellHintHide();
    TDataSet* before = this->FDataLink->GetDataSet();
    // The state has to be read before the base grid acts, because its handling of Down or Tab may
    // start a new record. Comparing before and after tells such a record from one the user was
    // already entering.
    const bool wasInserting = before && before->GetState() == dsInsert;
    B::HandleKeyDown(key, shift);
    if (key == 0 || !IsBrowsableWritable()) return;
    Locked([&] {
        const TDBGridOptions options = this->GetOptions();
        const bool cellEditing = !options.Contains(dgRowSelect) && options.Contains(dgEditing);
        TField* field = this->GetSelectedField();
        TDataSet* dataSet = this->FDataLink->GetDataSet();
        if ((key == 'C' || key == 'V') && gdgrid::HasOnlyCtrl(shift)) {
            // The key is only noted here. The clipboard work is done in HandleKeyPress, which also
            // swallows the control character that the same keystroke produces.
            ClassState().PendingClipboardKey = static_cast<char>(key);
            key = 0;
        } else if ((key == VK_SPACE || key == VK_RETURN || key == VK_F2) && cellEditing && field) {
            const bool f2 = key == VK_F2;
            // Space and Enter are used up here, but F2 stays set for the caller.
            if (!f2) key = 0;
            const TFieldType type = field->GetDataType();
            const bool memoType = type == ftMemo || type == ftFmtMemo || type == ftBytes;
            // For F2 a field of a memo class is told by its class, for the other keys by its data
            // type. In both cases formatted memos and byte fields count as text and do not open
            // the blob dialog.
            const bool blobNotMemo = f2 ? dynamic_cast<TBlobField*>(field) && !dynamic_cast<TMemoField*>(field) &&
                                              type != ftFmtMemo && type != ftBytes
                                        : dynamic_cast<TBlobField*>(field) && !memoType;
            if (IsBooleanField(field)) {
                if (!FDisplayBoolean)
                    ApplyGridOptions({goEditing}, {});
                else if (field->GetCanModify())
                    HandleCellClick(this->GetColumns()->GetItem(this->GetSelectedIndex()));
            } else if (FDisplayPopupEditors && blobNotMemo) {
                HandleDoubleClick();
            } else if (FDisplayMemo && !FFullSizeMemo && memoType) {
                // F2 opens the memo with the caret at the end, ready for adding text; Space and
                // Enter select the whole text, so typing replaces it.
                ShowMemoEditor(!f2);
            } else if (!FDisplayMemo && FDisplayPopupEditors && IsMemoLike(field)) {
                HandleDoubleClick();
            } else if (FDisplayDateTime && IsDateField(field)) {
                ShowDatePicker();
            }
        } else if ((key == VK_DOWN || key == VK_NEXT || key == VK_TAB) && !FAllowAutoAppend &&
                   dataSet->GetState() == dsInsert && (dataSet->GetEof() || !wasInserting)) {
            // The base grid's handling appended a record past the last one.
            key = 0;
            // Cancelling removes the record just begun. A record the user was already entering is
            // kept, unless the dataset stands at its end.
            dataSet->Cancel();
        }
    });
}

template <class B, class C>
void TGdGridCore<B, C>::HandleKeyUp(uint16_t& key, TShiftState shift) {
    if (EnterAsTab && key == VK_RETURN) key = VK_TAB;
    B::HandleKeyUp(key, shift);
}

template <class B, class C>
void TGdGridCore<B, C>::HandleKeyPress(char16_t& key) {
    if (FCellHints) CellHintHide();
    // While the in-place editor is open Enter is left alone, so that the editor receives it
    // itself.
    if (!this->GetEditorMode() && EnterAsTab && key == u'\r') key = u'\t';
    B::HandleKeyPress(key);
    TGdGridClassState& unit = ClassState();
    // The pending key is tested first, so ordinary typing leaves here. It stays pending if the
    // grid cannot be written at this moment.
    if (!unit.PendingClipboardKey || !IsBrowsableWritable()) return;
    Locked([&] {
        const char pending = unit.PendingClipboardKey;
        unit.PendingClipboardKey = 0;
        // The character is swallowed, or Ctrl+C and Ctrl+V would reach the cell as control
        // characters.
        key = 0;
        TField* field = this->GetSelectedField();
        if (!field) return;
        if (pending == 'C') {
            Clipboard()->SetAsText(gdgrid::CellClipboardText(field));
        } else {
            const TDataSetState state = this->FDataLink->GetDataSet()->GetState();
            if (state == dsEdit || state == dsInsert) {
                // The cell's own text pasted back is no change: the string
                // value may show the value rounded (a time stamp's
                // microseconds, a double's digits past the fifteenth).
                // Other text reads as typed text does ("1.000" a thousand).
                const std::string text = Clipboard()->GetAsText();
                if (text != field->GetAsString() && text != gdgrid::CellClipboardText(field)) field->SetText(text);
            } else {
                // Pasting does not start an edit by itself. Outside the edit and insert states the
                // user hears a beep and the field keeps its value.
                MessageBeep(0);
            }
        }
    });
}

// ---------------------------------------------------------------------------
// The in-place memo editor and date picker

template <class B, class C>
TRect TGdGridCore<B, C>::CellRectOnForm(int col, int row) {
    // The memo editor and the date picker are children of the form and not of the grid, so the
    // cell has to be given in the form's coordinates. The way leads over the screen, which works
    // however deeply the grid is nested. Without a form the grid's parent serves, and without that
    // the grid's own coordinates are returned.
    const TRect cell = this->CellRect(col, row);
    TWinControl* form = GetParentForm(this);
    if (!form) form = this->GetParent();
    if (!form) return cell;
    const TPoint topLeft = form->ScreenToClient(this->ClientToScreen({cell.Left, cell.Top}));
    return Bounds(topLeft.X, topLeft.Y, cell.Width(), cell.Height());
}

template <class B, class C>
void TGdGridCore<B, C>::FocusGrid() {
    if (!this->Focused() && this->CanFocus()) this->SetFocus();
}

// Creates the chosen editor at first use and sets it up over the current cell, still hidden and
// without data. ShowMemoEditor connects and shows it. The editor is kept for the next time, so all
// settings that may have changed meanwhile are given again at each call.
template <class B, class C>
void TGdGridCore<B, C>::PrepareMemoEditor() {
    const bool rich = FMemoInplaceEditor == TMemoInplaceEditor::RichEdit;
    // A reference to the member, so that a newly created editor is stored in the one that matches
    // the chosen kind.
    TDBMemo*& editor = rich ? FRichEditor : FMemoEditor;
    if (!editor) {
        // The rich editor shows a formatted memo's text formatted.
        editor = rich ? new TDBRichEdit(this) : new TDBMemo(this);
        editor->Hide();
        editor->SetAutoDisplay(true);
        editor->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) { MemoKeyDown(key); };
        editor->OnExit = [this](TObject*) { MemoExit(); };
    }
    TWinControl* form = GetParentForm(this);
    editor->SetParent(form ? form : this->GetParent());
    // The editor is cut off from its last field first, so that moving and restyling it does not
    // touch a record.
    editor->SetDataSource(nullptr);
    editor->SetDataField("");
    editor->SetBoundsRect(CellRectOnForm(this->GetCol(), this->GetRow()));
    editor->SetParentFont(true);
    editor->SetColor(FEditColor);
    editor->SetReadOnly(false);
    // Wrapped text needs no horizontal scrolling and gets no scroll bars at all; unwrapped text
    // gets both.
    const bool wrap = FMemoViewType == TMemoViewType::WordWrapOn;
    editor->SetScrollBars(wrap ? TScrollStyle::ssNone : TScrollStyle::ssBoth);
    editor->SetWordWrap(wrap);
}

template <class B, class C>
void TGdGridCore<B, C>::ShowMemoEditor(bool selectAll) {
    TField* field = this->GetSelectedField();
    if (!field) return;
    PrepareMemoEditor();
    TDBMemo* editor = FMemoInplaceEditor == TMemoInplaceEditor::RichEdit ? FRichEditor : FMemoEditor;
    Application->ProcessMessages();
    // The source comes before the field name, because the name is looked up in the source's
    // dataset.
    editor->SetDataSource(this->GetDataSource());
    editor->SetDataField(field->GetFieldName());
    editor->Show();
    editor->BringToFront();
    if (editor->CanFocus()) editor->SetFocus();
    Application->ProcessMessages();
    // The selection is made last, after the focus change has been worked off, since taking the
    // focus may set a selection of its own.
    if (selectAll) {
        editor->SelectAll();
    } else {
        editor->SetSelStart(static_cast<int>(editor->GetText().size()));
        editor->SetSelLength(0);
    }
}

template <class B, class C>
void TGdGridCore<B, C>::MemoKeyDown(uint16_t& key) {
    if (key != VK_ESCAPE) return;
    TDBMemo* editor = FMemoInplaceEditor == TMemoInplaceEditor::RichEdit ? FRichEditor : FMemoEditor;
    if (!editor) return;
    // Hiding comes first. When the focus then leaves, MemoExit passes over a hidden editor and so
    // does not write the discarded text back. Only an edit is cancelled; a record being inserted
    // stays, as the user may have filled in other cells.
    editor->Hide();
    TDataSet* dataSet = this->FDataLink->GetDataSet();
    if (dataSet && dataSet->GetState() == dsEdit) dataSet->Cancel();
    editor->SetDataSource(nullptr);
    editor->SetDataField("");
    FocusGrid();
}

template <class B, class C>
void TGdGridCore<B, C>::MemoExit() {
    for (TDBMemo* editor : {FMemoEditor, FRichEditor}) {
        // Both kinds are looked at, because the chosen kind may have changed while an editor was
        // open. The test for visibility also ends the matter when hiding the editor or moving the
        // focus causes another exit.
        if (!editor || !editor->GetVisible()) continue;
        // Leaving keeps the change in the record buffer.
        editor->GetDataLink()->UpdateRecord();
        editor->Hide();
        editor->SetDataSource(nullptr);
        editor->SetDataField("");
        FocusGrid();
    }
}

// Creates the picker at first use and places it over the current cell with the field's value,
// still hidden. It also remembers the column and clears the note about edits of its own, on which
// DateKeyDown and DateExit rely.
template <class B, class C>
void TGdGridCore<B, C>::PrepareDatePicker() {
    TField* field = this->GetSelectedField();
    if (!FDatePicker) {
        FDatePicker = new TGdDateTimePicker(this);
        FDatePicker->Hide();
        FDatePicker->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) { DateKeyDown(key); };
        FDatePicker->OnChange = [this](TObject*) { DateChange(); };
        FDatePicker->OnExit = [this](TObject*) { DateExit(); };
    }
    FDatePicker->SetDateMode(TDTDateMode::dmComboBox);
    // Time fields get the time form; dates, date-times and a missing field get the date form.
    FDatePicker->SetKind(field && field->GetDataType() == ftTime ? TDateTimeKind::dtkTime : TDateTimeKind::dtkDate);
    TWinControl* form = GetParentForm(this);
    FDatePicker->SetParent(form ? form : this->GetParent());
    FDatePicker->SetParentFont(true);
    // Over the cell; a cell too narrow for the whole date gets a picker
    // wide enough for it, reaching over the next cell.
    TRect bounds = CellRectOnForm(this->GetCol(), this->GetRow());
    const int fitting = FDatePicker->FittingWidth();
    if (bounds.Right - bounds.Left < fitting) {
        bounds.Right = bounds.Left + fitting;
        if (TWinControl* parent = FDatePicker->GetParent(); parent && bounds.Right > parent->GetClientWidth()) {
            // Moves a widened picker back inside its parent without passing the left edge. A cell
            // at 300 with a width of 60 and a fitting width of 100 would reach to 400; in a parent
            // 380 wide the shift is 20, and the picker lies from 280 to 380.
            const int shift = std::min(bounds.Left, bounds.Right - parent->GetClientWidth());
            bounds.Left -= shift;
            bounds.Right -= shift;
        }
    }
    FDatePicker->SetBoundsRect(bounds);
    FDatePicker->SetColor(FEditColor);
    FDatePicker->SetBorderColor(FEditColor);
    // Setting the date is no user change.
    TNotifyEvent change = std::move(FDatePicker->OnChange);
    // A null value starts the picker at the present moment, which is not stored unless the user
    // changes or confirms it. The handler was taken off above because DateChange would otherwise
    // put the dataset into edit just for opening the picker.
    FDatePicker->SetDateTime(field && !field->IsNull() ? field->GetAsDateTime() : Now());
    FDatePicker->OnChange = std::move(change);
    // DateKeyDown stores the date in the column the picker was opened for, even if the selection
    // has moved meanwhile.
    FDatePickerCol = this->GetSelectedIndex();
    FDatePickerEdited = false;
}

template <class B, class C>
void TGdGridCore<B, C>::ShowDatePicker() {
    // A date the picker cannot show (before the year 100) is not offered
    // to it: it would show another day, and a key there would store that.
    TField* field = this->GetSelectedField();
    if (field && !field->IsNull() && !TDateTimePicker::Shows(field->GetAsDateTime())) return;
    PrepareDatePicker();
    Application->ProcessMessages();
    FDatePicker->Show();
    FDatePicker->BringToFront();
    // The picker may be unable to take the focus, for instance on a form that is not showing. That
    // error is no reason to stop.
    gdgrid::Swallow([this] { FDatePicker->SetFocus(); });
    Application->ProcessMessages();
}

// With editingAllowed false a dataset already in edit or insert is refused as well. DateChange
// uses this to act only when its own change would begin the edit, while DateKeyDown passes true
// and accepts either state.
template <class B, class C>
bool TGdGridCore<B, C>::DateEditAllowed(bool editingAllowed) {
    TDataSet* dataSet = this->FDataLink->GetDataSet();
    if (!dataSet || this->GetReadOnly() || !this->FDataLink->GetActive() || this->FDataLink->GetReadOnly() ||
        !dataSet->CanModify())
        return false;
    const TDataSetState state = dataSet->GetState();
    return editingAllowed || (state != dsInsert && state != dsEdit);
}

template <class B, class C>
void TGdGridCore<B, C>::DateKeyDown(uint16_t& key) {
    if (!FDatePicker) return;
    TDataSet* dataSet = this->FDataLink->GetDataSet();
    if (key == VK_TAB || key == VK_RETURN) {
        key = 0;
        // The picker is hidden before anything else, so DateExit, which passes over a hidden
        // picker, does not cancel the edit that is about to be posted.
        FDatePicker->Hide();
        const int index = FDatePickerCol;
        TField* field = index >= 0 && index < this->GetColumns()->GetCount()
                            ? this->GetColumns()->GetItem(index)->GetField()
                            : this->GetSelectedField();
        // A date refused, by the field or by the server at the post, goes
        // to the user with the focus back on the grid, the record still in
        // edit: the focus stayed on the hidden picker, and the grid took
        // no key until clicked.
        try {
            // The edit is begun only if the dataset is not in one already. A record being inserted
            // is filled in and posted as it is.
            if (DateEditAllowed(true) && dataSet->GetState() != dsEdit && dataSet->GetState() != dsInsert)
                dataSet->Edit();
            if (field) field->SetAsDateTime(FDatePicker->GetDateTime());
            if (dataSet && (dataSet->GetState() == dsEdit || dataSet->GetState() == dsInsert)) dataSet->Post();
        } catch (...) {
            FocusGrid();
            throw;
        }
        FocusGrid();
    } else if (key == VK_ESCAPE) {
        FDatePicker->Hide();
        // Escape gives up an edit as a whole, including one begun before the picker opened; a
        // record being inserted is kept.
        if (dataSet && dataSet->GetState() == dsEdit) dataSet->Cancel();
        FocusGrid();
    }
}

template <class B, class C>
void TGdGridCore<B, C>::DateChange() {
    if (!FDatePicker || !DateEditAllowed(false)) return;
    TField* field = this->GetSelectedField();
    if (!field) return;
    this->FDataLink->GetDataSet()->Edit();
    // The note is set after Edit has succeeded. It tells DateExit that this edit was begun by the
    // picker and may be undone when the picker is left without Enter or Tab.
    FDatePickerEdited = true;
    field->SetAsDateTime(FDatePicker->GetDateTime());
}

template <class B, class C>
void TGdGridCore<B, C>::DateExit() {
    if (!FDatePicker || !FDatePicker->GetVisible()) return;
    FDatePicker->Hide();
    // Leaving the picker undoes the edit its own change began; a record the
    // user was already editing keeps what was typed in its other cells
    // (they were cancelled with it, unseen).
    TDataSet* dataSet = this->FDataLink->GetDataSet();
    if (dataSet && dataSet->GetState() == dsEdit && FDatePickerEdited) dataSet->Cancel();
    FDatePickerEdited = false;
    FocusGrid();
}

// ---------------------------------------------------------------------------
// Embedded cell controls

template <class B, class C>
void TGdGridCore<B, C>::ShowCellControl(TWinControl* control, int column, int row) {
    if (!control || !this->FDataLink->Edit()) return;
    const TWndMethod hook(this, &TGdGridCore::CellControlWindowProc);
    // The hook is set only for a control that does not have it yet. Hooking the same control twice
    // would save the grid's own procedure as the control's, and each message would then call
    // itself without end.
    if (control != FCellControl) {
        ReleaseCellControl();
        FCellControl = control;
        // Asks for word when the control is destroyed, so that Notification can forget it.
        // ReleaseCellControl takes the request back.
        control->FreeNotification(this);
        FSavedWindowProc = control->GetWindowProc();
        control->SetWindowProc(hook);
    }
    TWinControl* parent = this->GetParent();
    // The control becomes a sibling of the grid, which lets it lie over the cell and reach past
    // the grid's edge. PlaceCellControl works in the coordinates of whatever parent it has.
    if (control->GetParent() != parent) control->SetParent(parent);
    control->BringToFront();
    control->Show();
    PlaceCellControl(column, row);
    TCustomForm* form = GetParentForm(this);
    if (this->GetVisible() && control->GetVisible() && parent && parent->GetVisible() && form &&
        form->GetVisible()) {
        const TDBGridOptions options = this->GetOptions();
        if (options.Contains(dgCancelOnExit)) {
            // Leaving the grid for the control must not cancel a new record.
            this->SetOptions(options - TDBGridOptions{dgCancelOnExit});
            // The option is put back on both ways out, since it is missing only for the moment in
            // which the focus leaves the grid.
            try {
                if (control->CanFocus()) control->SetFocus();
            } catch (...) {
                this->SetOptions(options);
                throw;
            }
            this->SetOptions(options);
        } else if (control->CanFocus()) {
            control->SetFocus();
        }
    }
}

template <class B, class C>
void TGdGridCore<B, C>::ReleaseCellControl() {
    TWinControl* control = FCellControl;
    if (!control) return;
    // The member is cleared before anything else happens, so a message or a second call that
    // arrives during the steps below finds no control and does nothing.
    FCellControl = nullptr;
    // The procedure goes back only while the control still runs ours.
    if (control->GetWindowProc() == TWndMethod(this, &TGdGridCore::CellControlWindowProc))
        control->SetWindowProc(FSavedWindowProc);
    FSavedWindowProc = TWndMethod();
    control->RemoveFreeNotification(this);
    // Hiding comes after the hook is gone. The exit message it may cause then goes to the
    // control's own procedure and not back into this grid.
    control->Hide();
}

// Every message goes to the control's own procedure first; the grid then reacts to two of them.
// Escape, taken at key up, releases the control and returns the focus, unless the editor is always
// shown. Losing the focus releases it as well.
template <class B, class C>
void TGdGridCore<B, C>::CellControlWindowProc(TMessage& message) {
    // Both are copied before the message is passed on, because handling it may release the control
    // or replace it with another. The test below then stops if the control is no longer the
    // current one.
    TWinControl* control = FCellControl;
    const TWndMethod saved = FSavedWindowProc;
    if (saved)
        saved(message);
    else if (control)
        control->WndProc(message);
    if (!control || control != FCellControl) return;
    if (message.Msg == WM_KEYUP && message.WParam == VK_ESCAPE &&
        !this->GetOptions().Contains(dgAlwaysShowEditor)) {
        ReleaseCellControl();
        if (this->GetVisible() && this->CanFocus()) this->SetFocus();
    } else if (message.Msg == CM_EXIT) {
        ReleaseCellControl();
    }
}

// ---------------------------------------------------------------------------
// Column widths

template <class B, class C>
int TGdGridCore<B, C>::LastColumnIndex() const {
    return this->GetColCount() - 1 - (this->GetOptions().Contains(dgIndicator) ? 1 : 0);
}

// Calls perRecord on each record from the last back to the first, with the controls disabled. An
// empty dataset reports its beginning at once, so the function is not called. Whether it succeeds
// or fails, the dataset ends on its first record and not where it stood before.
template <class B, class C>
void TGdGridCore<B, C>::DataScan(const std::function<void()>& perRecord) {
    TDataSet* dataSet = this->FDataLink->GetDataSet();
    RunWithControlsDisabled([&] {
        try {
            dataSet->Last();
            while (!dataSet->GetBof()) {
                perRecord();
                dataSet->Prior();
            }
        } catch (...) {
            dataSet->First();
            throw;
        }
        dataSet->First();
    });
}

// Returns the widest text of a column over all records, but not less than start. The caller passes
// the title's width as start when that is to count too, or 0. Null values are passed over, so a
// column without any values returns start unchanged.
template <class B, class C>
int TGdGridCore<B, C>::ScanWidth(TColumn* column, int start) {
    TCanvas* canvas = this->GetCanvas();
    canvas->SetFont(column->GetFont());
    // A column grows no wider than the client area: of each value only what
    // a line that wide shows is measured. The whole of a memo of megabytes
    // was laid out for each record, and past some millions of pixels its
    // width came back wrapped round to a few.
    const int lineHeight = std::max(1, canvas->TextHeight("Wg"));
    const int clientWidth = this->GetClientWidth();
    int widest = start;
    DataScan([&] {
        TField* field = column->GetField();
        if (!field || field->IsNull()) return;
        const TFieldType type = field->GetDataType();
        const bool memoType = type == ftMemo || type == ftFmtMemo || type == ftBytes;
        // Memos are measured by their content only with full-size memos on; otherwise by the
        // display text, which is commonly just a placeholder.
        const std::string text = FFullSizeMemo && memoType ? field->GetAsString() : field->GetDisplayText();
        const std::string_view shown = gdgrid::CellTextShown(text, clientWidth, lineHeight, lineHeight);
        widest = std::max(widest, canvas->TextWidth(std::string(shown)));
    });
    return widest;
}

// Five pixels are added as room beside the text, and the client width is the limit. In a client
// area of 400 a text of 80 gives 85 and one of 398 gives 400. When nothing was measured the column
// returns to its default width.
template <class B, class C>
void TGdGridCore<B, C>::ApplyWidth(TColumn* column, int widest) {
    column->SetWidth(widest > 0 ? std::min(widest + 5, this->GetClientWidth()) : column->DefaultWidth());
}

template <class B, class C>
void TGdGridCore<B, C>::SetGridAutoSize(bool value) {
    // If the user may not resize columns, the grid does not do so either, and the property stays
    // off. SetGridAutoWidth keeps the same rule.
    if (!this->GetOptions().Contains(dgColumnResize)) {
        FGridAutoSize = false;
        return;
    }
    FGridAutoSize = value;
    // Sizing to the content and sharing out the width exclude each other, so switching this on
    // ends the other. The choice is stored even when the data is not open, but the columns are
    // measured only with an active link.
    if (value) FGridAutoWidth = awNone;
    if (this->IsDesigning() || !this->FDataLink->GetActive() || !FGridAutoSize) return;
    Locked([&] {
        TDBGridColumns* columns = this->GetColumns();
        for (int i = 0; i <= LastColumnIndex() && i < columns->GetCount(); ++i) {
            TColumn* column = columns->GetItem(i);
            if (column->GetVisible()) ApplyWidth(column, ScanWidth(column, 0));
        }
    });
}

// Stores the mode, reports it to the handler and sizes the visible columns at once if the data is
// open. While the form is loading the mode is only stored. Unless FGridAutoWidthOnResize is set
// this is a single action: the mode returns to awNone at the end, and WMSize does not repeat it.
template <class B, class C>
void TGdGridCore<B, C>::SetGridAutoWidth(TAutoWidth value) {
    if (!this->GetOptions().Contains(dgColumnResize)) {
        FGridAutoWidth = awNone;
        return;
    }
    FGridAutoWidth = value;
    const bool loading = this->IsLoading();
    if (FGridAutoWidth != awNone && !loading) {
        FGridAutoSize = false;
        FFullSizeMemo = false;
    }
    if (OnAutoWidthChange) OnAutoWidthChange(this, FGridAutoWidth);
    // Taken after the handler has run, so a mode changed there is the one that is applied.
    const TAutoWidth mode = FGridAutoWidth;
    if (mode != awNone && !loading) {
        if (mode != awWidestValue && mode != awWidestValueTitle) FFullSizeMemo = false;
        if (this->FDataLink->GetActive()) {
            // New column widths can make a scroll bar come or go, and with it a size message. This
            // flag keeps WMSize from starting the same sizing again from within.
            FSizingBusy = true;
            const TCursor oldCursor = Screen->GetCursor();
            Screen->SetCursor(crHourGlass);
            auto restore = [&] {
                // An hourglass found at the start is replaced by the default cursor, so it does
                // not stay behind after the work.
                Screen->SetCursor(oldCursor == crHourGlass ? crDefault : oldCursor);
                FSizingBusy = false;
            };
            try {
                Locked([&] {
                    TDBGridColumns* columns = this->GetColumns();
                    std::vector<TColumn*> visible;
                    for (int i = 0; i < columns->GetCount(); ++i)
                        if (columns->GetItem(i)->GetVisible()) visible.push_back(columns->GetItem(i));
                    const TDBGridOptions options = this->GetOptions();
                    const int line = options.Contains(dgColLines) ? this->GetGridLineWidth() : 0;
                    switch (mode) {
                        case awDefault:
                            for (TColumn* column : visible) column->SetWidth(column->DefaultWidth());
                            break;
                        case awProportional:
                        case awUniform: {
                            // With no visible column there is nothing to share.
                            const int n = static_cast<int>(visible.size());
                            if (n == 0) break;
                            // Each visible column brings a grid line, and the indicator its own
                            // width and one more line. Three columns with one-pixel lines in a
                            // client area of 500, without an indicator, leave 497 to share.
                            int available = this->GetClientWidth() - line * n;
                            if (options.Contains(dgIndicator)) available -= IndicatorWidth + line;
                            // Widths near the largest int (a stored layout's) add up past it.
                            int64_t sum = 0;
                            for (TColumn* column : visible) sum += column->GetWidth();
                            if (mode == awProportional && sum > 0) {
                                const int whole = available;
                                // Each column keeps its share of the old total, and the last one
                                // takes what rounding left over. Three columns of 100 sharing 497
                                // would each round to 166; that is one too many, so the last gets
                                // 165 and the sum is right.
                                for (int i = 0; i < n; ++i) {
                                    const int w = static_cast<int>(
                                        std::nearbyint(static_cast<double>(visible[i]->GetWidth()) * whole / sum));
                                    available -= w;
                                    visible[i]->SetWidth(i == n - 1 ? w + available : w);
                                }
                            } else {
                                // Uniform, and proportional over widths that add up to nothing.
                                const int each = available / n;
                                const int extra = available % n;
                                for (TColumn* column : visible)
                                    column->SetWidth(each + (column->GetIndex() < extra ? 1 : 0));
                            }
                            break;
                        }
                        case awWidestValue:
                        case awWidestValueTitle:
                            for (TColumn* column : visible) {
                                int start = 0;
                                if (mode == awWidestValueTitle) {
                                    this->GetCanvas()->SetFont(column->GetTitle()->GetFont());
                                    // Here the title's text width plus two is the least the column
                                    // gets, so a long title over short values is not cut.
                                    start = this->GetCanvas()->TextWidth(column->GetTitle()->GetCaption()) + 2;
                                }
                                ApplyWidth(column, ScanWidth(column, start));
                            }
                            break;
                        default: break;
                    }
                });
            } catch (...) {
                restore();
                throw;
            }
            restore();
        }
    }
    // Without sizing on resize the mode has done its work. Going back to awNone lets the same mode
    // be chosen again later and clears the mark of the menu entry when it next opens.
    if (FGridAutoWidth != awNone && !loading && !FGridAutoWidthOnResize) FGridAutoWidth = awNone;
}

template <class B, class C>
void TGdGridCore<B, C>::SetGridAutoWidthOnResize(bool value) {
    if (value == FGridAutoWidthOnResize) return;
    FGridAutoWidthOnResize = value;
    // The present mode is applied at once, so the columns fit before the first size change
    // arrives.
    if (value) SetGridAutoWidth(FGridAutoWidth);
}

template <class B, class C>
void TGdGridCore<B, C>::SetFullSizeMemo(bool value) {
    if (value == FFullSizeMemo) return;
    FFullSizeMemo = value;
    if (value) {
        FDisplayMemo = true;
        // The other width modes pay no regard to the content and would undo the full width of the
        // memos. The two that measure the widest value are kept.
        if (FGridAutoWidth != awNone && FGridAutoWidth != awWidestValue && FGridAutoWidth != awWidestValueTitle)
            FGridAutoWidth = awNone;
    }
    if (!this->FDataLink->GetActive()) return;
    FSizingBusy = true;
    try {
        Locked([&] {
            TDBGridColumns* columns = this->GetColumns();
            for (int i = 0; i < columns->GetCount(); ++i) {
                TColumn* column = columns->GetItem(i);
                TField* field = column->GetField();
                if (!column->GetVisible() || !field) continue;
                const TFieldType type = field->GetDataType();
                if (type != ftMemo && type != ftFmtMemo && type != ftBytes) continue;
                this->GetCanvas()->SetFont(column->GetFont());
                // Switching on measures every record's whole text; switching off uses just the
                // display text of the current record. Columns that hold no memo are not touched.
                const int widest =
                    FFullSizeMemo ? ScanWidth(column, 0) : this->GetCanvas()->TextWidth(field->GetDisplayText());
                ApplyWidth(column, widest);
            }
        });
    } catch (...) {
        FSizingBusy = false;
        throw;
    }
    FSizingBusy = false;
}

// ---------------------------------------------------------------------------
// Row heights

template <class B, class C>
void TGdGridCore<B, C>::SetDefaultRowHeight(int value) {
    // Both have to agree before the call is skipped. The requested height may be unchanged while
    // the grid has meanwhile gone back to another one.
    if (value == FRequestedRowHeight && value == TCustomGrid::GetDefaultRowHeight()) return;
    // Changing the height can cause a layout change, which would call this method again. While the
    // counter is above zero HandleLayoutChange stops after the base grid's part. It is a counter
    // because calls can nest, and it goes down on every way out.
    ++FRowHeightNesting;
    try {
        if (value != 0) {
            FRequestedRowHeight = value;
            Locked([&] { this->TCustomGrid::SetDefaultRowHeight(value); });
            UpdateTitleHeight();
            if (!this->IsLoading()) this->UpdateRowCount();
        } else {
            FRequestedRowHeight = TCustomGrid::GetDefaultRowHeight();
        }
    } catch (...) {
        --FRowHeightNesting;
        throw;
    }
    --FRowHeightNesting;
}

template <class B, class C>
void TGdGridCore<B, C>::UpdateTitleHeight() {
    if (!this->GetOptions().Contains(dgTitles) || this->GetRowCount() < 1) return;
    TDBGridColumns* columns = this->GetColumns();
    // A cache of 0 means not measured yet; HandleLayoutChange sets it back to 0 when fonts or
    // columns may have changed. The largest title font among the visible columns decides, plus
    // four pixels: a text height of 15 gives a title row of 19. Before the window exists nothing
    // is measured and the default row height is used.
    if (FTitleHeightCache == 0 && columns->GetCount() > 0 && this->HandleAllocated()) {
        int height = 0;
        for (int i = 0; i < columns->GetCount(); ++i) {
            TColumn* column = columns->GetItem(i);
            if (!column->GetVisible()) continue;
            this->GetCanvas()->SetFont(column->GetTitle()->GetFont());
            height = std::max(height, this->GetCanvas()->TextHeight("\xC3\x82_"));
        }
        FTitleHeightCache = height > 0 ? height + 4 : 0;
    }
    const int title = FTitleHeightCache > 0 ? FTitleHeightCache : TCustomGrid::GetDefaultRowHeight();
    // The row is set only for a real difference, since each change of a row height triggers
    // further handling in the grid.
    if (this->GetRowHeights(0) != title) this->SetRowHeights(0, title);
}

// Gives the title row the height of its tallest wrapped caption. Each caption is measured at its
// column's width less one, with two or three pixels added and 17 as the least. With row lines a
// measured 30 gives 33, while 13 gives 16 and is raised to 17.
template <class B, class C>
void TGdGridCore<B, C>::UpdateMultiLineTitleHeight() {
    if (!this->GetOptions().Contains(dgTitles) || this->GetRowCount() < 1) return;
    if (!FMultiLineTitles) {
        if (this->GetRowHeights(0) != 17) this->SetRowHeights(0, 17);
        return;
    }
    TDBGridColumns* columns = this->GetColumns();
    int height = 0;
    for (int i = 0; i < columns->GetCount(); ++i) {
        TColumn* column = columns->GetItem(i);
        TRect r = Rect(0, 0, std::max(1, column->GetWidth() - 1), 0);
        height = std::max(height, MeasureText(column->GetTitle()->GetFont()->ToQFont(), column->GetTitle()->GetCaption(),
                                              r, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT));
    }
    if (height <= 0) return;
    height += this->GetOptions().Contains(dgRowLines) ? 3 : 2;
    this->SetRowHeights(0, std::max(height, 17));
}

template <class B, class C>
void TGdGridCore<B, C>::HandleLayoutChange() {
    // The base grid lays out first and may reset the row heights. After that the requested height
    // is restored, then the title row is fitted, and multi-line rows come last so that their
    // height wins.
    B::HandleLayoutChange();
    if (FRowHeightNesting != 0 || this->IsLoading()) return;
    FTitleHeightCache = 0;
    const int requested = FRequestedRowHeight;
    // A request of 0 also goes to SetDefaultRowHeight, which then takes the present height as the
    // requested one. If the height already fits, only the title row is checked.
    if (requested == 0 || requested != TCustomGrid::GetDefaultRowHeight()) SetDefaultRowHeight(requested);
    else UpdateTitleHeight();
    if (FMultiLineTitles) UpdateMultiLineTitleHeight();
    // The row height is a multiple of the line height: with a line height of 17 and three lines
    // per row, each row becomes 51 pixels high.
    if (FMultiLineRows) SetDefaultRowHeight(FLineHeight * FLinesPerRow);
}

template <class B, class C>
void TGdGridCore<B, C>::HandleRowHeightsChange() {
    TDataSet* dataSet = this->FDataLink->GetDataSet();
    if (dataSet && dataSet->GetActive()) {
        const int last = std::min(this->GetVisibleRowCount() + 1, this->GetRowCount() - 1);
        // When the user drags one row to a new height, the first row that differs from the default
        // gives its height to all. Row 0 is left out because the title has a height of its own,
        // and the search stops at the last row in view.
        for (int row = 1; row <= last; ++row) {
            const int height = this->GetRowHeights(row);
            if (height != TCustomGrid::GetDefaultRowHeight()) {
                SetDefaultRowHeight(height);
                break;
            }
        }
    }
    if (!this->GetOptions().Contains(dgAlwaysShowEditor)) B::HandleRowHeightsChange();
}

template <class B, class C>
void TGdGridCore<B, C>::SetRowSizingAllowed(bool value) {
    if (value == FRowSizingAllowed) return;
    FRowSizingAllowed = value;
    const TGridOptions common{goDrawFocusSelected, goColSizing, goRowMoving, goColMoving, goTabs, goThumbTracking};
    if (value) {
        // Rows sized by the user and rows of a fixed number of lines exclude each other, so
        // multi-line rows end here.
        FMultiLineRows = false;
        ApplyGridOptions(common + TGridOptions{goRowSizing}, {});
    } else {
        ApplyGridOptions(common, {goRowSizing});
    }
}

template <class B, class C>
void TGdGridCore<B, C>::CMFontChanged(TMessage& m) {
    B::CMFontChanged(m);
    this->GetCanvas()->SetFont(this->GetFont());
    const int height = this->GetCanvas()->TextHeight("Wg");
    // The rows grow when the new font is higher than the line height, but a smaller font does not
    // shrink them.
    if (height > FLineHeight) SetDefaultRowHeight(height);
    if (this->IsDesigning()) this->InvalidateGrid();
}

// ---------------------------------------------------------------------------
// Locked columns

template <class B, class C>
void TGdGridCore<B, C>::ApplyFixedColumnCount() {
    TDataSet* dataSet = this->FDataLink->GetDataSet();
    if (dataSet && dataSet->GetActive()) {
        const int count = this->GetIndicatorOffset() + FFixedDataColumns;
        if (count < this->GetColCount() && this->TCustomGrid::GetFixedCols() != count) this->TCustomGrid::SetFixedCols(count);
    }
}

// Gives the locked columns their font and colour, returns all others to the grid's, and sets the
// number of fixed columns to match. It has to run again whenever columns were moved, rebuilt or
// restyled, so many methods end with it.
template <class B, class C>
void TGdGridCore<B, C>::ApplyLockedColumns() {
    // Changing a column's font or colour can lead back here through ApplyColumnAttributes. The
    // flag stops that circle and is cleared on both ways out, as otherwise the locked columns
    // would stay as they are from then on.
    if (!this->FDataLink->GetActive() || FApplyingLocked) return;
    FApplyingLocked = true;
    try {
        TDBGridColumns* columns = this->GetColumns();
        const int indicator = this->GetIndicatorOffset();
        const TColor plain = FCells3D ? this->GetFixedColor() : this->GetColor();
        auto paint = [](TColumn* column, TFont* font, TColor color) {
            TFont* own = column->GetFont();
            // The font is compared piece by piece and set only if it differs, because setting it
            // starts a new layout of the grid.
            if (own->GetName() != font->GetName() || own->GetHeight() != font->GetHeight() ||
                own->GetColor() != font->GetColor() || own->GetStyle() != font->GetStyle())
                column->SetFont(font);
            if (column->GetColor() != color) column->SetColor(color);
        };
        // At least two data columns must stay free. With 6 grid columns including the indicator,
        // up to 3 can be locked. A larger number locks none: every column gets the plain look and
        // the count of fixed columns is left alone.
        const bool lock = FLockedCols > 0 && FLockedCols < this->GetColCount() - indicator - 1;
        for (int i = 0; i < columns->GetCount(); ++i) {
            if (lock && i < FLockedCols)
                paint(columns->GetItem(i), FLockedFont, FLockedColor);
            else
                paint(columns->GetItem(i), this->GetFont(), plain);
        }
        if (FLockedCols == 0) {
            if (this->TCustomGrid::GetFixedCols() != indicator) this->TCustomGrid::SetFixedCols(indicator);
        } else if (lock) {
            if (this->TCustomGrid::GetFixedCols() != indicator + FLockedCols)
                this->TCustomGrid::SetFixedCols(indicator + FLockedCols);
        }
    } catch (...) {
        FApplyingLocked = false;
        throw;
    }
    FApplyingLocked = false;
}

template <class B, class C>
void TGdGridCore<B, C>::HandleLinkActive(bool value) {
    B::HandleLinkActive(value);
    // While the grid is being destroyed the link closes too, and the steps below would work on
    // columns that are going away.
    if (this->IsDestroying()) return;
    ApplyFixedColumnCount();
    ApplyLockedColumns();
    // A failure while fitting the rows must not reach the code that opened or closed the dataset.
    gdgrid::Swallow([this] { HandleRowHeightsChange(); });
}

template <class B, class C>
void TGdGridCore<B, C>::HandleColumnWidthsChange() {
    B::HandleColumnWidthsChange();
    gdgrid::Swallow([this] {
        if (FFixedDataColumns > 0) ApplyFixedColumnCount();
    });
}

template <class B, class C>
void TGdGridCore<B, C>::HandleColumnMoved(int fromIndex, int toIndex) {
    B::HandleColumnMoved(fromIndex, toIndex);
    this->Perform(WM_HSCROLL, SB_LINELEFT, 0);
}

template <class B, class C>
void TGdGridCore<B, C>::HandleRowMoved(int fromIndex, int toIndex) {
    B::HandleRowMoved(fromIndex, toIndex);
    this->Perform(WM_HSCROLL, SB_LINELEFT, 0);
}

template <class B, class C>
void TGdGridCore<B, C>::WMSize(TMessage& m) {
    B::WMSize(m);
    // Sizes the columns again to the new width if the mode is to last. It is skipped while a
    // sizing is running, whose own changes may have caused this message.
    if (!FSizingBusy && FGridAutoWidth != awNone && FGridAutoWidthOnResize)
        gdgrid::Swallow([this] { SetGridAutoWidth(FGridAutoWidth); });
    // The embedded control lies outside the grid window, so it does not follow by itself and is
    // placed over its cell again.
    if (FCellControl && FCellControl->GetVisible()) PlaceCellControl(this->GetCol(), this->GetRow());
}

// Needs FCellControl to be set; both callers make sure of that. The corners go through screen
// coordinates into those of the control's parent, as the control is no child of the grid.
template <class B, class C>
void TGdGridCore<B, C>::PlaceCellControl(int column, int row) {
    TWinControl* control = FCellControl;
    TWinControl* parent = control->GetParent();
    const TRect cell = this->CellRect(column, row);
    TPoint topLeft = this->ClientToScreen({cell.Left, cell.Top});
    TPoint bottomRight = this->ClientToScreen({cell.Right, cell.Bottom});
    if (parent) {
        topLeft = parent->ScreenToClient(topLeft);
        bottomRight = parent->ScreenToClient(bottomRight);
    }
    control->SetBoundsRect(Rect(topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y));
}

// ---------------------------------------------------------------------------
// Pointer, hints, scrolling and cell ranges

template <class B, class C>
void TGdGridCore<B, C>::WMLButtonDown(TMessage& m) {
    gdgrid::Swallow([this] {
        // The focus is taken before the base grid sees the press, so that leaving the previous
        // control, with any check of its input, happens first. If that fails the press is still
        // handled.
        if (this->CanFocus() && !this->IsActiveControl()) this->SetFocus();
    });
    B::WMLButtonDown(m);
}

template <class B, class C>
void TGdGridCore<B, C>::WMRButtonDown(TMessage& m) {
    gdgrid::Swallow([this] {
        if (this->CanFocus() && !this->IsActiveControl()) this->SetFocus();
    });
    B::WMRButtonDown(m);
    if (OnRightClick) OnRightClick(this);
}

template <class B, class C>
void TGdGridCore<B, C>::WMContextMenu(TMessage& m) {
    if (FPoppedOnPress) {
        // The press popped the menu up already.
        FPoppedOnPress = false;
        // HandleMouseDown has shown the popup menu on the press and set the flag. This message,
        // which follows the same click, is reported as handled, or the menu would open a second
        // time. The flag counts once.
        m.Result = 1;
        return;
    }
    B::WMContextMenu(m);
}

// Stores the cell and a bookmark of the dataset's current record, since row numbers lose their
// meaning once the grid scrolls. The dataset must already stand on the record of that cell, which
// is why the mouse handlers let the base grid move there first. SetRangeEnd works the same way.
template <class B, class C>
void TGdGridCore<B, C>::SetRangeStart(TGridCoord cell) {
    if (cell == FRangeStart) return;
    FRangeStart = cell;
    if (TDataSet* dataSet = this->FDataLink->GetDataSet(); dataSet && dataSet->GetActive())
        FRangeStartBookmark = dataSet->GetBookmark();
    DoStartCellChanged();
}

template <class B, class C>
void TGdGridCore<B, C>::SetRangeEnd(TGridCoord cell) {
    if (cell == FRangeEnd) return;
    FRangeEnd = cell;
    if (TDataSet* dataSet = this->FDataLink->GetDataSet(); dataSet && dataSet->GetActive())
        FRangeEndBookmark = dataSet->GetBookmark();
    DoEndCellChanged();
}

template <class B, class C>
void TGdGridCore<B, C>::DoStartCellChanged() {
    if (OnStartCellChanged) OnStartCellChanged(this);
}

template <class B, class C>
void TGdGridCore<B, C>::DoEndCellChanged() {
    if (OnEndCellChanged) OnEndCellChanged(this);
}

template <class B, class C>
void TGdGridCore<B, C>::InvalidateRange(const TGridRect& range) {
    if (!this->HandleAllocated()) return;
    // The corners may come in any order and can be negative for cells outside, so they are put in
    // order and cut at zero. A range that lies wholly outside is skipped.
    const int left = std::max(0, std::min(range.Left, range.Right));
    const int right = std::max(range.Left, range.Right);
    const int top = std::max(0, std::min(range.Top, range.Bottom));
    const int bottom = std::max(range.Top, range.Bottom);
    if (right < 0 || bottom < 0) return;
    this->InvalidateRect(this->BoxRect(left, top, right, bottom));
}

// Three separate ways: selecting a cell range, opening the popup menu, and starting a title drag.
// Only when none applies does the press take its normal course through the handler and the base
// grid.
template <class B, class C>
void TGdGridCore<B, C>::HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    const TGridCoord cell = this->MouseCoord(x, y);
    if (FEnableCellRangeSelect) {
        if (x <= 0 || y <= 0) return;
        // A press on the current cell is left to the base grid, with the mouse capture off, so no
        // range is begun or dragged from it.
        if (cell == TGridCoord{this->GetCol(), this->GetRow()}) {
            this->SetMouseCapture(false);
            B::HandleMouseDown(button, shift, x, y);
            return;
        }
        // The base grid goes first because it moves the dataset to the pressed row, whose bookmark
        // the two setters then take. The old range is kept to be redrawn, as it loses its
        // highlight.
        B::HandleMouseDown(button, shift, x, y);
        const TGridRect old = GridRect(FRangeStart, FRangeEnd);
        SetRangeStart(cell);
        SetRangeEnd(cell);
        InvalidateRange(old);
        // The capture keeps the moves coming when the pointer leaves the grid. It also serves as
        // the sign that a range is being drawn: HandleMouseMove and HandleMouseUp extend the range
        // only while it is held.
        this->SetMouseCapture(true);
        return;
    }
    if (button == TMouseButton::mbRight) {
        // The menu opens on the press for data cells, unless the application handles the right
        // click itself. The flag keeps WMContextMenu from opening it again.
        if (TPopupMenu* menu = this->GetPopupMenu(); menu && cell.X != 0 && cell.Y != 0 && !OnRightClick) {
            const TPoint p = this->ClientToScreen({x, y});
            menu->SetPopupComponent(this);
            FPoppedOnPress = true;
            menu->Popup(p.X, p.Y);
            return;
        }
    }
    const int titleOffset = this->GetTitleOffset();
    if (button == TMouseButton::mbLeft && !FSearchMode && !BaseOwnsTitlePress() && cell.Y >= 0 &&
        cell.Y < titleOffset && cell.X >= this->GetIndicatorOffset() && this->ShowsOwnCursor() &&
        !shift.Contains(TShiftStateFlag::ssDouble)) {
        TGridDrawInfo info;
        this->CalcDrawInfo(info);
        TGridState sizing = gsNormal;
        int index = -1, pos = 0, ofs = 0;
        // A press near the border of a title resizes the column. Only when the grid finds no such
        // border is it taken as the possible start of a drag.
        this->CalcSizingState(x, y, sizing, index, pos, ofs, info);
        if (sizing == gsNormal && this->GetOptions().Contains(dgColumnResize)) {
            // The base grid does not get this press, so that it does not begin a column move of
            // its own. If the pointer hardly moves, HandleMouseUp treats the whole as a plain
            // click.
            StartTitleDrag(x, y);
            if (this->AcquireFocusIfAllowed() && OnMouseDown) OnMouseDown(this, button, shift, x, y);
            return;
        }
    }
    if (this->AcquireFocusIfAllowed()) {
        if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
        B::HandleMouseDown(button, shift, x, y);
    }
}

template <class B, class C>
void TGdGridCore<B, C>::HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    const TGridCoord cell = this->MouseCoord(x, y);
    if (FEnableCellRangeSelect) {
        if (this->GetMouseCapture() && button == TMouseButton::mbLeft) {
            this->SetMouseCapture(false);
            // If the pointer is still on the last cell the range is already right and only the
            // capture ends.
            if (x <= 0 || y <= 0 || cell == FRangeEnd) return;
            // Handing the base grid a press at this place moves the current cell and the dataset
            // there, so that SetRangeEnd takes the bookmark of the right record. HandleMouseMove
            // does the same at each new cell.
            B::HandleMouseDown(TMouseButton::mbLeft, shift, x, y);
            const TGridRect old = GridRect(FRangeStart, FRangeEnd);
            SetRangeEnd(cell);
            InvalidateRange(GridRect(FRangeStart, FRangeEnd));
            InvalidateRange(old);
        } else {
            B::HandleMouseUp(button, shift, x, y);
        }
        return;
    }
    if (FTitleDrag) {
        // Read before EndTitleDrag clears it. A drag that really began ends here; a press that did
        // not pass the threshold goes on below as an ordinary release, so a click on a title still
        // works.
        const bool started = FTitleDragStarted;
        if (started) TitleDragDrop(x, y);
        EndTitleDrag();
        if (started) return;
    }
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
    B::HandleMouseUp(button, shift, x, y);
    if (this->IsDesigning()) return;
    const TDBGridOptions options = this->GetOptions();
    // The corner cell with the triangle drawn by PaintDecorations opens the option menu. The
    // conditions are the same as for the triangle, with open data and an existing menu added.
    if (FTitleCheck && options.Contains(dgTitles) && options.Contains(dgIndicator) && this->FDataLink->GetActive() &&
        cell == TGridCoord{0, 0} && FOptionMenu) {
        const TPoint p = this->ClientToScreen({x, y});
        FOptionMenu->SetPopupComponent(this);
        FOptionMenu->Popup(p.X, p.Y);
    }
    // A release in the title row may end a move or resize of columns by the base grid, so the
    // locked columns are put right again.
    if (cell.Y < this->GetTitleOffset()) ApplyLockedColumns();
}

template <class B, class C>
void TGdGridCore<B, C>::HandleMouseMove(TShiftState shift, int x, int y) {
    if (FEnableCellRangeSelect) {
        if (!this->GetMouseCapture()) {
            B::HandleMouseMove(shift, x, y);
            return;
        }
        const TGridCoord cell = this->MouseCoord(x, y);
        // Moves within the same cell are ignored, as are those outside all cells, so the range is
        // extended and redrawn once per cell.
        if (x <= 0 || y <= 0 || cell == FRangeEnd || cell.X < 0 || cell.Y < 0) return;
        B::HandleMouseDown(TMouseButton::mbLeft, shift, x, y);
        const TGridRect old = GridRect(FRangeStart, FRangeEnd);
        SetRangeEnd(cell);
        InvalidateRange(GridRect(FRangeStart, FRangeEnd));
        InvalidateRange(old);
        return;
    }
    if (FTitleDrag) {
        TitleDragMove(x, y);
        return;
    }
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
    B::HandleMouseMove(shift, x, y);
    // Showing a hint window can itself produce a move message at the same place. Without this test
    // the hint would be worked out again for a pointer that has not moved.
    if (FCellHints && TPoint{x, y} != FLastMousePos) {
        FLastMousePos = {x, y};
        UpdateCellHint(x, y);
    }
}

// Shows the whole text of the cell under the pointer when the cell is too small for it, and hides
// the hint otherwise. The text belongs to the row pointed at, not to the current record.
template <class B, class C>
void TGdGridCore<B, C>::UpdateCellHint(int x, int y) {
    const TGridCoord cell = this->MouseCoord(x, y);
    const TDBGridOptions options = this->GetOptions();
    const int index = cell.X - (options.Contains(dgIndicator) ? 1 : 0);
    const int dataRow = cell.Y - (options.Contains(dgTitles) ? 1 : 0);
    TDBGridColumns* columns = this->GetColumns();
    if (!this->FDataLink->GetActive() || cell.X < 0 || cell.Y < 0 || index < 0 || dataRow < 0 ||
        index >= columns->GetCount() || dataRow >= this->FDataLink->GetRecordCount()) {
        CellHintHide();
        return;
    }
    TColumn* column = columns->GetItem(index);
    TField* field = column->GetField();
    std::string text;
    const int oldActive = this->FDataLink->GetActiveRecord();
    try {
        // The data link is moved to the row under the pointer just to read its value and set back
        // on every way out, as PaintCell does. The dataset itself does not move.
        this->FDataLink->SetActiveRecord(dataRow);
        if (field && !dynamic_cast<TBooleanField*>(field) && !dynamic_cast<TGraphicField*>(field)) {
            try {
                text = field->GetAsString();
            } catch (...) {
                // A value that cannot be read as a string is shown by its display text instead.
                text = field->GetDisplayText();
            }
        }
    } catch (...) {
        this->FDataLink->SetActiveRecord(oldActive);
        throw;
    }
    this->FDataLink->SetActiveRecord(oldActive);
    TCanvas* canvas = this->GetCanvas();
    canvas->SetFont(column->GetFont());
    // Only what could show is measured, at each move: the start of the text
    // a hint window half the screen wide and the screen high can hold, and
    // of that the start the one-line cell can hold (a text cut there is
    // wider than the cell).
    const int lineHeight = std::max(1, canvas->TextHeight("Wg"));
    text.resize(gdgrid::CellTextShown(text, Screen->GetWidth() / 2, Screen->GetHeight(), lineHeight).size());
    const std::string_view inCell = gdgrid::CellTextShown(text, column->GetWidth(), lineHeight, lineHeight);
    // No hint is needed when the text is empty, is being edited, or fits. It fits if nothing was
    // cut and its width plus two, the left margin of cell text, stays within the column: a text of
    // 98 fits a column of 100, one of 99 does not.
    if (text.empty() || this->GetEditorMode() ||
        (inCell.size() == text.size() && column->GetWidth() >= canvas->TextWidth(text) + 2) || this->IsDesigning()) {
        CellHintHide();
        return;
    }
    gdgrid::Swallow([&] {
        FCellHintState.Color = Application->GetHintColor();
        if (FCellHintWindow) FCellHintWindow->SetColor(FCellHintState.Color);
        // A Hint has a short and a long part divided by a bar. The cell's text replaces the short
        // part, and the long part set by the application is kept.
        this->SetHint(text + "|" + GetLongHint(this->GetHint()));
        // The cell's text whole: the short part of the Hint ends at the
        // text's own first "|".
        const std::string& shortHint = text;
        TRect r = FCellHintWindow ? FCellHintWindow->CalcHintRect(Screen->GetWidth() / 2, shortHint, nullptr)
                                  : Rect(0, 0, 0, 0);
        const TRect cellRect = this->CellRect(cell.X, cell.Y);
        const TPoint origin = this->ClientToScreen({cellRect.Left, cellRect.Top});
        r = Bounds(origin.X - 1, origin.Y - 1, r.Width(), r.Height());
        // Near the right or lower edge the window is moved back onto the screen with its size
        // unchanged. On a screen 1000 wide, a hint of 200 starting at 900 is moved to 800.
        if (r.Right > Screen->GetWidth()) r = Bounds(Screen->GetWidth() - r.Width(), r.Top, r.Width(), r.Height());
        if (r.Bottom > Screen->GetHeight())
            r = Bounds(r.Left, Screen->GetHeight() - r.Height(), r.Width(), r.Height());
        // The window is shown again only if it was hidden or has to move to another place, which
        // avoids flicker while the pointer moves within one cell.
        if (!FCellHintState.Visible || FCellHintState.Rect.Left != r.Left || FCellHintState.Rect.Top != r.Top) {
            FCellHintState.Rect = r;
            FCellHintState.Text = shortHint;
            ShowHint(FCellHintWindow, FCellHintState, true);
        }
    });
}

template <class B, class C>
void TGdGridCore<B, C>::ShowHint(THintWindow* window, TGdHintState& state, bool visible) {
    // The state is recorded even without a window, so that UpdateCellHint can rely on it. Hiding
    // releases the window's handle, and only if it is showing.
    state.Visible = visible;
    if (!window) return;
    if (visible)
        window->ActivateHint(state.Rect, state.Text);
    else if (window->IsHintVisible())
        window->ReleaseHandle();
}

template <class B, class C>
void TGdGridCore<B, C>::CMMouseEnter(TMessage& m) {
    // The colour is set on the grid's own font. CMMouseLeave sets FSavedFontColor, taken in
    // Loaded, when the pointer leaves.
    if (!FEnableCellRangeSelect && HotTrack) this->GetFont()->SetColor(FHotTrackColor);
    (void)m;
}

template <class B, class C>
void TGdGridCore<B, C>::CMMouseLeave(TMessage& m) {
    B::CMMouseLeave(m);
    if (FEnableCellRangeSelect) return;
    if (FCellHints) CellHintHide();
    if (HotTrack) this->GetFont()->SetColor(FSavedFontColor);
    if (FTitleDrag) FDragImagePos = {-200, -200};
}

template <class B, class C>
void TGdGridCore<B, C>::HandleDataScroll(int distance) {
    // Scrolling moves the pixels already drawn, but the row colours belong to places on the
    // screen, so every row has to be painted anew. Otherwise two neighbouring rows could end up in
    // the same colour.
    if (FUseRowColors) this->InvalidateGrid();
    B::HandleDataScroll(distance);
    if (FCellHints) CellHintHide();
}

template <class B, class C>
void TGdGridCore<B, C>::HandleTopLeftChange() {
    B::HandleTopLeftChange();
}

template <class B, class C>
void TGdGridCore<B, C>::WMHScroll(TMessage& m) {
    Locked([&] {
        // While the thumb is dragged the grid is also told to go to the position at once, so that
        // the content follows the thumb instead of waiting for its release.
        if (ScrollsWhileTracking() && m.WParamLo() == SB_THUMBTRACK)
            gdgrid::Swallow([&] { this->Perform(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, m.WParamHi()), m.LParam); });
        B::WMHScroll(m);
        // The background picture stays in place while the cells move over it. The pixels moved by
        // the scrolling carry the wrong part of the picture, so all cells are drawn again.
        if (FUseBackgroundPicture) this->InvalidateGrid();
    });
}

template <class B, class C>
void TGdGridCore<B, C>::WMVScroll(TMessage& m) {
    Locked([&] {
        if (ScrollsWhileTracking() && m.WParamLo() == SB_THUMBTRACK)
            gdgrid::Swallow([&] { this->Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, m.WParamHi()), m.LParam); });
        B::WMVScroll(m);
    });
    TDataSource* source = this->GetDataSource();
    if (this->IsDesigning() || !FScrollHints || !source || source->GetState() == dsInactive) return;
    // An earlier hint is hidden first, so nothing out of date remains if the button has been
    // released meanwhile.
    ShowHint(FScrollHintWindow, FScrollHintState, false);
    TDataSet* dataSet = source->GetDataSet();
    // Built after the scrolling, so it names the record reached, as in " 12 of 340 ".
    FScrollHintState.Text = Format(" %d of %d ", dataSet->GetRecNo(), dataSet->GetRecordCount());
    TRect r = FScrollHintWindow ? FScrollHintWindow->CalcHintRect(100, FScrollHintState.Text, nullptr) : TRect{};
    TPoint cursor;
    GetCursorPos(cursor);
    FScrollHintState.Rect = Bounds(cursor.X + GetSystemMetrics(SM_CXCURSOR) / 2,
                                   cursor.Y + GetSystemMetrics(SM_CYCURSOR) / 2, r.Width(), r.Height());
    // Shown only while the thumb is dragged with the left button.
    if (GetKeyState(VK_LBUTTON) < 0) ShowHint(FScrollHintWindow, FScrollHintState, true);
}

// Takes the vertical scroll bar away when all rows fit easily, and leaves it to the base grid
// otherwise. With a height of 200 and rows of 17, 200 / 17 - 1 is cut to 10; the bar goes for up
// to 8 rows, as 8 + 1 is still below 10.
template <class B, class C>
void TGdGridCore<B, C>::UpdateScrollBar() {
    const int rowHeight = std::max(1, TCustomGrid::GetDefaultRowHeight());
    const int room = static_cast<int>(static_cast<double>(this->GetHeight()) / rowHeight - 1);
    if (this->GetRowCount() + 1 < room) {
        TScrollInfo old;
        old.fMask = SIF_ALL;
        this->GetScrollInfo(SB_VERT, old);
        // An empty range is what makes Windows hide the bar. It is set only if some value is still
        // there, as each call can cause a new size message and drawing.
        if (old.nMin != 0 || old.nMax != 0 || old.nPage != 0 || old.nPos != 0) {
            TScrollInfo none;
            none.fMask = SIF_ALL;
            this->SetScrollInfo(SB_VERT, none, true);
        }
        return;
    }
    B::UpdateScrollBar();
}

// ---------------------------------------------------------------------------
// Title dragging

template <class B, class C>
void TGdGridCore<B, C>::StartTitleDrag(int x, int y) {
    FTitleDrag = true;
    FTitleDragStarted = false;
    FDraggedColumn = this->MouseCoord(x, y).X;
    FTitleDragOrigin = {x, y};
}

template <class B, class C>
void TGdGridCore<B, C>::BuildTitleDragImage(int column) {
    const int width = std::max(1, this->GetColWidths(column));
    const int height = std::max(1, this->GetRowHeights(0));
    // The image list is emptied before its size changes, and holds just the picture of the title
    // now being dragged. The title is painted in its pressed look.
    FDragImages->Clear();
    TBitmap bitmap;
    bitmap.SetSize(width, height);
    PaintColumnTitle(bitmap.GetCanvas(), column, TGridDrawState{gdFixed}, Rect(0, 0, width, height));
    FDragImages->SetWidth(width);
    FDragImages->SetHeight(height);
    FDragImages->Add(&bitmap, nullptr);
}

template <class B, class C>
void TGdGridCore<B, C>::TitleDragMove(int x, int y) {
    if (!FTitleDragStarted) {
        const int threshold = std::max(1, GetSystemMetrics(SM_CXDRAG));
        // The drag starts when the pointer has moved by the system's drag distance in one
        // direction. Until then nothing is visible, so a slightly shaky click stays a click.
        if (std::abs(x - FTitleDragOrigin.X) < threshold && std::abs(y - FTitleDragOrigin.Y) < threshold) return;
        FTitleDragStarted = true;
        this->SetCursor(crNone);
        BuildTitleDragImage(FDraggedColumn);
        FDragImagePos = {-100, -100};
    }
    FLastDragPoint = {x, y};
    const int edge = this->CellRect(this->GetLeftCol(), 0).Left;
    // Five pixels before the right edge, or left of the first scrolling column, the timer starts
    // to scroll the grid, and it goes on without further moves of the mouse. DragScrollTimer ends
    // it.
    if (x < edge - 5 || x > this->GetClientWidth() - 5) FDragTimer->SetEnabled(true);
    FDragImagePos = {x, 0};
}

template <class B, class C>
void TGdGridCore<B, C>::DragScrollTimer() {
    const TPoint shown = FDragImagePos;
    // The drag image's position is set far outside for the time of the scrolling and put back
    // afterwards.
    FDragImagePos = {-200, -200};
    const int x = FLastDragPoint.X;
    const int edge = this->CellRect(this->GetLeftCol(), 0).Left;
    if (x < edge - 5)
        this->Perform(WM_HSCROLL, SB_LINELEFT, 0);
    else if (x > this->GetClientWidth() - 5)
        this->Perform(WM_HSCROLL, SB_LINERIGHT, 0);
    else
        FDragTimer->SetEnabled(false);
    FDragImagePos = shown;
}

template <class B, class C>
void TGdGridCore<B, C>::TitleDragDrop(int x, int y) {
    const int indicator = this->GetIndicatorOffset();
    // The target column is looked up at the height of the title row, so the release may happen
    // anywhere below it and only the horizontal place counts.
    const int titleY = std::max(0, this->CellRect(this->GetLeftCol(), 0).Top);
    TGridCoord target = this->MouseCoord(x, titleY);
    const int last = this->GetColCount() - 1;
    // Past the last column the title goes to the end, and left of the grid to the first free
    // column. The block below also keeps it out of the indicator and the fixed columns.
    if (target.X < 0) target.X = x < 0 ? this->TCustomGrid::GetFixedCols() : last;
    if (target.X < indicator || target.X < this->TCustomGrid::GetFixedCols()) {
        target.X = this->TCustomGrid::GetFixedCols();
        this->InvalidateGrid();
    }
    const int from = FDraggedColumn;
    if (from < indicator || from > last || target.X == from) return;
    const bool wasCurrent = this->GetCol() == from;
    const int row = this->GetRow();
    const int col = this->GetCol();
    this->MoveColumn(from, target.X);
    // The move can upset the fixed count and the look of the locked columns, which belong to
    // places and not to particular columns. Both are set again before the current cell is
    // restored.
    ApplyFixedColumnCount();
    ApplyLockedColumns();
    // If the moved column was the current one, the selection goes with it to its new place.
    if (wasCurrent)
        this->SetCol(target.X);
    else if (this->GetCol() != col && col < this->GetColCount())
        this->SetCol(this->GetCol());
    if (this->GetRow() != row) this->SetRow(row);
    this->InvalidateEditor();
}

// Also called for a press that did not become a drag, so every step must work when nothing was
// started. The timer is tested for null, as Notification may have cleared it.
template <class B, class C>
void TGdGridCore<B, C>::EndTitleDrag() {
    FTitleDrag = false;
    FTitleDragStarted = false;
    FDragImagePos = {-100, -100};
    if (FDragTimer) FDragTimer->SetEnabled(false);
    this->SetCursor(crDefault);
}

// ---------------------------------------------------------------------------
// Search mode

template <class B, class C>
void TGdGridCore<B, C>::HideSearchEdit() {
    if (FSearchEdit && FSearchEdit->GetVisible()) FSearchEdit->Hide();
}

// In search mode a click on a title puts an edit box over it, in which typing looks for a value in
// that column. The box is created at the first use and then moved from title to title. The base
// grid handles the click afterwards in either mode, except while designing.
template <class B, class C>
void TGdGridCore<B, C>::HandleTitleClick(TColumn* column) {
    if (FSearchMode && column && !this->IsDesigning()) {
        const int col = column->GetIndex() + (this->GetOptions().Contains(dgIndicator) ? 1 : 0);
        const TRect cell = this->CellRect(col, 0);
        if (!FSearchEdit) FSearchEdit = new TEdit(this);
        FSearchEdit->Hide();
        FSearchEdit->SetBorderStyle(TBorderStyle::bsNone);
        FSearchEdit->ControlStyle.Include(TControlStyleFlag::csOpaque);
        FSearchEdit->SetParent(this);
        FSearchEdit->OnKeyUp = [this](TObject*, uint16_t& key, TShiftState) { SearchEditKeyUp(key); };
        FSearchEdit->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) { SearchEditKeyDown(key); };
        FSearchEdit->OnExit = [this](TObject*) { SearchEditExit(); };
        FSearchEdit->SetBounds(cell.Left, cell.Top, cell.Right - cell.Left, cell.Bottom - cell.Top);
        FSearchEdit->SetParentFont(true);
        FSearchEdit->SetParentColor(false);
        FSearchEdit->SetColor(FEditColor);
        TDataSet* dataSet = this->FDataLink->GetDataSet();
        if (dataSet) {
            const TCursor oldCursor = Screen->GetCursor();
            Screen->SetCursor(crHourGlass);
            try {
                // The search needs a table with indexes, so for any other dataset the box stays
                // hidden.
                if (auto* table = dynamic_cast<TTable*>(dataSet)) {
                    table->UpdateIndexDefs();
                    TIndexDefs* defs = table->GetIndexDefs();
                    for (int i = 0; i < defs->GetCount(); ++i) {
                        // Only an index on exactly this one column is taken, because FindKey
                        // searches by the current index. Without a match the table keeps the index
                        // it has.
                        if (defs->GetItem(i).Fields != column->GetFieldName()) continue;
                        table->SetIndexFieldNames(defs->GetItem(i).Fields);
                        table->First();
                        table->Refresh();
                        break;
                    }
                    FSearchEdit->Show();
                } else {
                    FSearchEdit->Hide();
                }
            } catch (...) {
                Screen->SetCursor(oldCursor);
                throw;
            }
            Screen->SetCursor(oldCursor);
        } else {
            FSearchEdit->Hide();
        }
        // The box is emptied and focused only when it is showing, as a hidden control cannot take
        // the focus.
        if (FSearchEdit->GetVisible()) {
            FSearchEdit->SetText("");
            FSearchEdit->SetFocus();
        }
    }
    if (!this->IsDesigning()) B::HandleTitleClick(column);
}

// Searches again after each key with the whole text typed so far. If FindKey throws, for example
// because the text does not fit the key's type, Locate looks in the selected field for a value
// that begins with the text, ignoring case. An empty box searches nothing.
template <class B, class C>
void TGdGridCore<B, C>::SearchEditKeyUp(uint16_t& key) {
    auto* table = dynamic_cast<TTable*>(this->FDataLink->GetDataSet());
    const std::string text = FSearchEdit->GetText();
    if (!table || text.empty()) return;
    try {
        table->FindKey({Variant(text)});
    } catch (const Exception&) {
        TField* field = this->GetSelectedField();
        if (field) table->Locate(field->GetFieldName(), Variant(text), TLocateOptions{loCaseInsensitive, loPartialKey});
    }
}

template <class B, class C>
void TGdGridCore<B, C>::SearchEditKeyDown(uint16_t& key) {
    if (key != VK_ESCAPE && key != VK_RETURN) return;
    key = 0;
    // Hidden first, so that SearchEditExit, which passes over a hidden box, does not set the focus
    // a second time.
    FSearchEdit->Hide();
    if (!this->Focused()) this->SetFocus();
}

template <class B, class C>
void TGdGridCore<B, C>::SearchEditExit() {
    if (!FSearchEdit->GetVisible()) return;
    FSearchEdit->Hide();
    this->SetFocus();
}

// ---------------------------------------------------------------------------
// Export

template <class B, class C>
void TGdGridCore<B, C>::GoFirst() {
    TDataSet* dataSet = this->FDataLink->GetDataSet();
    if (dataSet && dataSet->GetActive()) dataSet->First();
}

template <class B, class C>
void TGdGridCore<B, C>::ExportToFile(const std::string& fileName) {
    std::string name = fileName;
    // Without a name the file goes into the program's own folder.
    if (name.empty()) name = IncludeTrailingPathDelimiter(ExtractFilePath(Application->GetExeName())) + "DataExport.Dat";
    // The value of ExportDelimiter is used as an index, so the order here has to match the order
    // of that type's values.
    static const char delimiters[] = {'|', ',', '"'};
    ExportWithDelimiter(name, delimiters[static_cast<int>(ExportDelimiter)]);
    MessageDlg("Exported To File: " + name, TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

// Writes one line per record with the display text of each column, hidden ones included. All lines
// are collected in memory and saved at the end, so an error while reading leaves an existing file
// as it was.
template <class B, class C>
void TGdGridCore<B, C>::ExportWithDelimiter(const std::string& fileName, char delimiter) {
    TDataSet* dataSet = this->FDataLink->GetDataSet();
    if (!dataSet) return;
    dataSet->DisableControls();
    // Whatever fails, the dataset goes back to its first record and its
    // controls come back before the error goes on.
    auto restore = [dataSet] {
        // The move back to the first record may fail as well, for instance after a lost
        // connection. It is swallowed so that the controls are enabled in any case and the first
        // error is the one reported.
        gdgrid::Swallow([dataSet] {
            if (dataSet->GetActive()) dataSet->First();
        });
        dataSet->EnableControls();
    };
    try {
        dataSet->First();
        TStringList lines;
        TDBGridColumns* columns = this->GetColumns();
        while (!dataSet->GetEof()) {
            std::string line;
            for (int i = 0; i < columns->GetCount(); ++i) {
                if (i > 0) line += delimiter;
                // A column without a field leaves its place empty, but the delimiter is still
                // written, so the columns line up in every line.
                if (TField* field = columns->GetItem(i)->GetField()) line += field->GetDisplayText();
            }
            lines.Add(line);
            dataSet->Next();
        }
        // With an empty name the records are read but nothing is written.
        if (!fileName.empty()) lines.SaveToFile(fileName);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// ---------------------------------------------------------------------------
// Layout storage

template <class B, class C>
std::string TGdGridCore<B, C>::RegistryKeyName() {
    // An empty name is replaced once by the default and kept in the property, so saving and
    // loading use the same key.
    if (RegistrySaveName.empty()) RegistrySaveName = DefaultRegistryName();
    return "\\Software\\" + RegistrySaveName;
}

// Writes one value per column in the order shown, "Column0" onwards, in the form "True|NAME,120"
// for visibility, field and width. LoadLayoutFromRegistry reads this form through
// ParseLayoutValue, so both have to change together.
template <class B, class C>
void TGdGridCore<B, C>::SaveLayoutToRegistry() {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKey(RegistryKeyName(), true)) return;
    TDBGridColumns* columns = this->GetColumns();
    const int count = columns->GetCount();
    // Each column names the field it shows, with that field's visibility.
    for (int i = 0; i < count; ++i) {
        TColumn* column = columns->GetItem(i);
        TField* field = column->GetField();
        const bool visible = field ? field->GetVisible() : column->GetVisible();
        registry.WriteString("Column" + std::to_string(i), std::string(visible ? "True|" : "False|") +
                                                             column->GetFieldName() + "," +
                                                             std::to_string(column->GetWidth()));
    }
    // Removes what a longer layout left behind. Loading reads on until a value is missing, so
    // after saving 5 columns an old "Column5" would be taken as part of the new layout.
    for (int n = count; n <= 100; ++n) registry.DeleteValue("Column" + std::to_string(n));
}

template <class B, class C>
void TGdGridCore<B, C>::LoadLayoutFromRegistry() {
    // The automatic widths are switched off first, as they would otherwise override the widths
    // about to be loaded.
    FGridAutoSize = false;
    FGridAutoWidth = awNone;
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(RegistryKeyName())) return;
    TDataSet* dataSet = this->FDataLink->GetDataSet();
    if (!dataSet) return;
    TDBGridColumns* columns = this->GetColumns();
    // Columns are looked up by field each time and not kept, because changing the state of the
    // column list below can replace the column objects.
    auto columnOf = [columns](TField* field) -> TColumn* {
        for (int i = 0; i < columns->GetCount(); ++i)
            if (columns->GetItem(i)->GetField() == field) return columns->GetItem(i);
        return nullptr;
    };
    // The widths the columns have now, for stored widths that are not numbers.
    std::map<TField*, int> currentWidths;
    for (int i = 0; i < columns->GetCount(); ++i)
        if (TField* field = columns->GetItem(i)->GetField()) currentWidths[field] = columns->GetItem(i)->GetWidth();
    // All fields are hidden first and shown again as the stored layout says. A field that the
    // layout does not name therefore stays hidden.
    for (int i = 0; i < dataSet->GetFieldCount(); ++i) dataSet->GetFields()->GetField(i)->SetVisible(false);
    // The shown fields in their stored order, with their widths (-1: keep).
    std::vector<std::pair<TField*, int>> shown;
    std::vector<TField*> seen;
    for (int n = 0;; ++n) {
        const std::string value = registry.ReadString("Column" + std::to_string(n));
        // The first missing value ends the list. One that cannot be parsed, or names a field no
        // longer in the dataset, is just passed over.
        if (value.empty()) break;
        const TGdLayoutValue parsed = ParseLayoutValue(value);
        if (!parsed.Valid) continue;
        // A width that is not a whole number keeps the column's width.
        const int32_t width = parsed.HasWidth ? parsed.Width : -1;
        TField* field = parsed.FieldName.empty() ? nullptr : dataSet->FindField(parsed.FieldName);
        if (!field) continue;
        // A field stored twice takes its first place only (a damaged store).
        if (std::find_if(seen.begin(), seen.end(), [field](TField* f) { return f == field; }) != seen.end())
            continue;
        seen.push_back(field);
        // An open dataset keeps its field order: the columns take the order.
        if (!dataSet->GetActive()) field->SetIndex(std::min(n, dataSet->GetFieldCount() - 1));
        field->SetVisible(parsed.Visible);
        if (field->GetVisible()) shown.emplace_back(field, width);
    }
    // The default state makes the columns follow the fields, so the visibility set above takes
    // effect and one column remains for each visible field.
    columns->SetState(csDefault);
    bool reordered = false;
    for (size_t i = 0; i < shown.size(); ++i) {
        TColumn* column = columnOf(shown[i].first);
        if (!column || column->GetIndex() == static_cast<int>(i)) continue;
        // The list is switched to its own columns only when one really has to move. If the order
        // already fits it stays in the default state.
        if (!reordered) columns->SetState(csCustomized);
        reordered = true;
        // Looked up once more, since the change of state may have replaced the column found above.
        column = columnOf(shown[i].first);
        if (column && static_cast<int>(i) < columns->GetCount()) column->SetIndex(static_cast<int>(i));
    }
    // The widths come last, after the columns have been rebuilt and moved, or those steps could
    // undo them. A width of -1 falls back on the width noted at the start.
    for (const auto& [field, width] : shown) {
        TColumn* column = columnOf(field);
        if (!column) continue;
        if (width >= 0) column->SetWidth(width);
        else if (currentWidths.count(field)) column->SetWidth(currentWidths[field]);
    }
}

// ---------------------------------------------------------------------------
// Printing, dialogs

template <class B, class C>
void TGdGridCore<B, C>::PrintGrid() {
    // The caption falls back on a general title when the application has set none; PrintDataSet
    // does the same.
    PrintGridListing(this, ReportCaption.empty() ? "Data Printout" : ReportCaption, 1);
}

template <class B, class C>
void TGdGridCore<B, C>::PrintDataSet() {
    TDataSet* dataSet = this->FDataLink->GetDataSet();
    if (dataSet) PrintDataSetListing(dataSet, ReportCaption.empty() ? "Data Printout" : ReportCaption, 1);
}

template <class B, class C>
void TGdGridCore<B, C>::Customize() {
    const TModalResult result = RunColumnChooser();
    // The dialog may have changed which columns show, so an automatic width in force is worked out
    // again. This happens even when the dialog was cancelled; only the handler at the end depends
    // on the OK button.
    if (FGridAutoSize) SetGridAutoSize(true);
    if (FGridAutoWidth != awNone) {
        const TAutoWidth mode = FGridAutoWidth;
        FGridAutoWidth = awNone;
        SetGridAutoWidth(mode);
    }
    HandleColumnEnter();
    this->InvalidateGrid();
    if (result == mrOk && OnCustomize) OnCustomize(this);
}

template <class B, class C>
void TGdGridCore<B, C>::QueryByForm() {
    // The dialog lives for this one call and is freed on return, also after an error. SortByForm
    // uses the same dialog class through its other entry.
    std::unique_ptr<TdlgGdDBQbf> dialog(new TdlgGdDBQbf(Application));
    dialog->QueryByForm(this);
}

template <class B, class C>
void TGdGridCore<B, C>::SortByForm() {
    std::unique_ptr<TdlgGdDBQbf> dialog(new TdlgGdDBQbf(Application));
    dialog->SortByForm(this);
}

// Opens the field's content in a modal dialog that is freed when it closes. The field must not be
// null, as its label is read at once; HandleDoubleClick calls this only after its cast to a blob
// field has succeeded.
template <class B, class C>
void TGdGridCore<B, C>::ShowBlobEditor(TField* field) {
    std::unique_ptr<TGdDBGridCtlsForm> form(new TGdDBGridCtlsForm(this));
    form->CaptionText = "Field: " + field->GetDisplayLabel();
    form->Field = field;
    form->DataSource = this->GetDataSource();
    form->ShowModal();
}
