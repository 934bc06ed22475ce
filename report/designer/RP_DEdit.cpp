// The designer's editing commands: undo and redo, the designer clipboard,
// delete, select all, z-order, pages, formatting by tag, the alignment
// palette, fit to grid, keyboard moves, editors and the object popup.
#include <algorithm>
#include <cmath>
#include <memory>

#include "gui/DialogSeam.h"
#include "report/RP_Memo.h"
#include "report/RP_Page.h"
#include "report/RP_Report.h"
#include "report/RP_Stream.h"
#include "report/designer/RP_BEdit.h"
#include "report/designer/RP_Desgn.h"
#include "rtl/SysUtils.h"

namespace {

// Carries out the editing commands on the page being shown and keeps the undo and redo lists in
// step with them. Commands work on the objects whose Selected is set, and SelNum has to match
// their number. An AddUndoAction call comes before the change it records, except in a paste, which
// is recorded once the new objects are on the page. ApplyUndo takes an entry from one list and
// puts the opposite action on the other, so undo and redo share one path. The lists and the
// clipboard own their view copies, so a copy must be freed or handed to a page exactly once.
bool IsUniqueBand(const TrpView* v)
{
    if (!rpIsBand(v)) return false;
    const int t = static_cast<const TrpBandView*>(v)->GetBandType();
    // Types outside these three ranges, such as 4 or 16, may be pasted even when the report
    // already has one.
    return (t >= 0 && t <= 3) || (t >= 13 && t <= 15) || (t >= 18 && t <= 21);
}

// Pairs the selected objects with their positions in ascending order; the positions hold only
// until the list is next changed.
std::vector<TrpObjectAt> SelectedAt(TrpPage* page)
{
    std::vector<TrpObjectAt> list;
    for (int i = 0; i < static_cast<int>(page->Objects.size()); ++i)
        if (page->Objects[i]->Selected) list.push_back({page->Objects[i], i});
    return list;
}

// A frame width typed with "," or "." as the decimal separator.
float ParseWidth(std::string text)
{
    // Both separators end up as a point, whatever the locale: "1,5" and "1.5" both give 1.5. Text
    // that is no number raises EConvertError, which DoClick lets through and ApplyFrameWidthStep
    // catches.
    std::replace(text.begin(), text.end(), ',', '.');
    TFormatSettings settings = FormatSettings();
    settings.DecimalSeparator = '.';
    return static_cast<float>(StrToFloat(Trim(text), settings));
}

}  // namespace

// -- undo -----------------------------------------------------------------------

void TrpDesignerForm::ReleaseEntry(TrpUndoEntry& entry)
{
    // Frees the copies the entry still owns. A copy that has gone to a page must have been set to
    // null in its record before this, or the page would be left with a deleted object.
    for (TrpUndoRecord& r : entry.Records) delete r.Copy;
    entry.Records.clear();
}

// Appends an entry to either list, for a new command as well as for the opposite of an undone one.
// It leaves the other list alone, which is why ApplyUndo can call it without losing the redo
// entries.
void TrpDesignerForm::AddAction(std::vector<TrpUndoEntry>& history, TrpUndoAction action,
                                const std::vector<TrpObjectAt>& list)
{
    // A full list gives up its oldest entry, along with the copies in it, before the new one goes
    // in.
    if (static_cast<int>(history.size()) >= rpMaxUndoActions) {
        ReleaseEntry(history.front());
        history.erase(history.begin());
    }
    TrpUndoEntry entry;
    entry.Action = action;
    entry.Page = CurPage;
    for (const TrpObjectAt& o : list) {
        TrpUndoRecord r;
        r.ObjID = o.View->ID;
        r.Index = o.Index;
        // Only a deletion and an edit need the object's former state. An insertion is undone by
        // finding the ID, and a z-order change by ID and index, so those records keep a null Copy.
        if (action == acDelete || action == acEdit) r.Copy = rpCopyView(o.View, true);
        entry.Records.push_back(r);
    }
    history.push_back(std::move(entry));
    Modified = true;
    FileModified = true;
    EnableControls();
}

void TrpDesignerForm::AddUndoAction(TrpUndoAction action)
{
    if (!Page) return;
    // A new command makes the undone ones unreachable, so redo is emptied first.
    ClearRedo();
    std::vector<TrpObjectAt> list;
    // A change of order shifts unselected objects too, so the whole list is recorded here and not
    // just the selection.
    if (action == acZOrder) {
        for (int i = 0; i < static_cast<int>(Page->Objects.size()); ++i) list.push_back({Page->Objects[i], i});
    } else {
        list = SelectedAt(Page);
    }
    AddAction(UndoList, action, list);
}

void TrpDesignerForm::ClearUndo()
{
    for (TrpUndoEntry& e : UndoList) ReleaseEntry(e);
    UndoList.clear();
    // The button may not exist yet when the list is cleared, so the controls are refreshed only
    // once it does.
    if (UndoB) EnableControls();
}

void TrpDesignerForm::ClearRedo()
{
    for (TrpUndoEntry& e : RedoList) ReleaseEntry(e);
    RedoList.clear();
    if (RedoB) EnableControls();
}

void TrpDesignerForm::Undo()
{
    ApplyUndo(UndoList, RedoList);
}

void TrpDesignerForm::Redo()
{
    ApplyUndo(RedoList, UndoList);
}

void TrpDesignerForm::ApplyUndo(std::vector<TrpUndoEntry>& from, std::vector<TrpUndoEntry>& to)
{
    // An entry of another page waits until its page is current again.
    if (from.empty() || !Page || from.back().Page != CurPage) return;
    // The entry is moved out of its list first, so its copies now belong to this local entry, to
    // be passed to the page or released at the end.
    TrpUndoEntry entry = std::move(from.back());
    from.pop_back();
    auto& objs = Page->Objects;
    // The opposite entry is collected and stored before the page changes: redoing an insertion
    // needs copies of the objects about to be deleted, and reversing an edit needs their present
    // state.
    std::vector<TrpObjectAt> opposite;
    TrpUndoAction oppositeAction = acEdit;
    switch (entry.Action) {
        case acInsert:
            oppositeAction = acDelete;
            for (const TrpUndoRecord& r : entry.Records) {
                // Objects are looked up by ID because their indexes may have moved since the
                // insertion, for instance when bands were sorted.
                const int i = Page->FindObjectByID(r.ObjID);
                if (i >= 0) opposite.push_back({objs[i], i});
            }
            break;
        case acDelete:
            oppositeAction = acInsert;
            // These objects are not on the page yet, so the ID comes from the stored copy and the
            // index from the record.
            for (const TrpUndoRecord& r : entry.Records) opposite.push_back({r.Copy, r.Index});
            break;
        case acEdit:
            oppositeAction = acEdit;
            for (const TrpUndoRecord& r : entry.Records)
                if (r.Index >= 0 && r.Index < static_cast<int>(objs.size())) opposite.push_back({objs[r.Index], r.Index});
            break;
        case acZOrder:
            oppositeAction = acZOrder;
            for (const TrpUndoRecord& r : entry.Records) {
                const int i = Page->FindObjectByID(r.ObjID);
                if (i >= 0) opposite.push_back({objs[i], i});
            }
            break;
    }
    AddAction(to, oppositeAction, opposite);
    // The flag travels with the entry, so that undoing and redoing again also removes or adds the
    // sub-report's page again.
    to.back().PageAdded = entry.PageAdded;
    TrpPages* pages = rpCurReport ? rpCurReport->Pages : nullptr;
    switch (entry.Action) {
        case acInsert: {
            int subPage = -1;
            for (const TrpUndoRecord& r : entry.Records) {
                // The lookup is repeated for each record because every Delete shifts the objects
                // behind it.
                const int i = Page->FindObjectByID(r.ObjID);
                if (i < 0) continue;
                // The page number is read before the object is deleted. It stays -1 when no
                // sub-report is among the records, and then no page is removed.
                if (auto* s = dynamic_cast<TrpSubReportView*>(objs[i])) subPage = s->SubPage;
                Page->Delete(i);
            }
            // The page the sub-report added goes, while it is the last, empty
            // and shown by no other sub-report.
            if (entry.PageAdded && pages && subPage > 0 && subPage == pages->GetCount() - 1 && subPage != CurPage &&
                pages->GetPage(subPage)->Objects.empty()) {
                bool shown = false;
                for (int p = 0; p < pages->GetCount(); ++p)
                    for (TrpView* v : pages->GetPage(p)->Objects)
                        if (auto* s = dynamic_cast<TrpSubReportView*>(v); s && s->SubPage == subPage) shown = true;
                if (!shown) pages->Delete(subPage);
            }
            break;
        }
        case acDelete: {
            std::vector<TrpUndoRecord> records = entry.Records;
            // Inserting from the lowest index up puts each object back where it stood. With C (2)
            // and E (4) gone from A B C D E F, inserting 2 and then 4 into A B D F restores the
            // order; 4 first would end in A B C D F E.
            std::stable_sort(records.begin(), records.end(),
                             [](const TrpUndoRecord& a, const TrpUndoRecord& b) { return a.Index < b.Index; });
            for (TrpUndoRecord& r : records) {
                // An index past the end of the list is pulled back to the end.
                const int at = std::clamp(r.Index, 0, static_cast<int>(objs.size()));
                objs.insert(objs.begin() + at, r.Copy);
            }
            // The copies are on the page now.
            for (TrpUndoRecord& r : entry.Records) {
                auto* s = dynamic_cast<TrpSubReportView*>(r.Copy);
                // The page is added again only if its number is the next free one: with three
                // pages, 0 to 2, a sub-report showing page 3 gets it back.
                if (entry.PageAdded && pages && s && s->SubPage == pages->GetCount()) pages->Add();
                // The page owns the object from here on; the null keeps ReleaseEntry from deleting
                // it.
                r.Copy = nullptr;
            }
            break;
        }
        case acEdit:
            for (TrpUndoRecord& r : entry.Records)
                if (r.Copy && r.Index >= 0 && r.Index < static_cast<int>(objs.size())) {
                    // The object keeps its own ID whatever Assign brings over, since other entries
                    // find it by that ID.
                    const int32_t id = objs[r.Index]->ID;
                    objs[r.Index]->Assign(r.Copy);
                    objs[r.Index]->ID = id;
                }
            break;
        case acZOrder: {
            // Each recorded object goes to its old slot. Objects with no record, an index out of
            // range or a slot already taken are kept in their present order for the gaps.
            std::vector<TrpView*> reordered(objs.size(), nullptr);
            std::vector<TrpView*> rest;
            for (TrpView* v : objs) {
                const auto rec = std::find_if(entry.Records.begin(), entry.Records.end(),
                                              [v](const TrpUndoRecord& r) { return r.ObjID == v->ID; });
                if (rec != entry.Records.end() && rec->Index >= 0 && rec->Index < static_cast<int>(objs.size()) &&
                    !reordered[rec->Index])
                    reordered[rec->Index] = v;
                else
                    rest.push_back(v);
            }
            std::size_t k = 0;
            // The gaps and the objects in rest are equal in number, because every object went
            // either to one slot or to rest, so k cannot run past the end.
            for (TrpView*& slot : reordered)
                if (!slot) slot = rest[k++];
            objs = reordered;
            break;
        }
    }
    // What is left to free here are the copies of an edit; those of a deletion were handed over
    // above.
    ReleaseEntry(entry);
    // The selection is dropped because the undo may have removed, replaced or moved the objects it
    // was made of.
    Unselect();
    SelectionChanged();
    UpdatePageTabs();
    RedrawPage();
    EnableControls();
}

// -- clipboard ---------------------------------------------------------------------

void TrpDesignerForm::CopyToClipboard()
{
    if (!Page) return;
    auto& clip = rpDesignerClipboard();
    // The clipboard owns its objects, so the former ones are deleted first. Copying with nothing
    // selected therefore leaves it empty.
    for (TrpView* v : clip) delete v;
    clip.clear();
    for (TrpView* v : Page->Objects)
        if (v->Selected) clip.push_back(rpCopyView(v, false));
    EnableControls();
}

void TrpDesignerForm::CutToClipboard()
{
    if (!Page || SelNum == 0) return;
    // Undo and clipboard each take their own copies, and both read the selection, so they must run
    // before RemoveSelected deletes the objects.
    AddUndoAction(acDelete);
    CopyToClipboard();
    RemoveSelected();
}

// Deletes the selected objects without recording them. The callers have to check Page and SelNum
// and add the undo entry beforehand.
void TrpDesignerForm::RemoveSelected()
{
    rpBuildSelectionRegion();
    PageView->HideMarks();
    // Going backwards keeps the indexes still to be visited valid, since Delete(i) shifts only the
    // objects behind i.
    for (int i = static_cast<int>(Page->Objects.size()) - 1; i >= 0; --i)
        if (Page->Objects[i]->Selected) Page->Delete(i);
    // A deleted sub-report object gives its page back its number.
    UpdatePageTabs();
    Unselect();
    // The anchor may have been one of the deleted objects, and AlignClick would read it.
    AnchorObject = nullptr;
    SelectionChanged();
    RedrawPage();
}

void TrpDesignerForm::PstBClick(TObject*)
{
    if (!Page || rpDesignerClipboard().empty()) return;
    PageView->HideMarks();
    Unselect();
    // The pasted objects keep their layout from the top-left one; objects
    // may lie anywhere, so the least of their own positions is the start.
    int minX = rpDesignerClipboard().front()->Left, minY = rpDesignerClipboard().front()->Top;
    for (TrpView* v : rpDesignerClipboard()) {
        minX = std::min(minX, v->Left);
        minY = std::min(minY, v->Top);
    }
    // The copies move; the clipboard keeps its objects where they were
    // copied, also those left out here, so each paste lands alike.
    const int surfaceLeft = PageView->GetLeft(), surfaceTop = PageView->GetTop();
    // The paste starts at the last grid step at or before the visible edge. With a grid of 4, a
    // surface at -10 and a least Left of 30, the start is 4 * (10 / 4) = 8 and dx is -22. An
    // unscrolled surface starts at 0.
    const int dx = (surfaceLeft < 0 ? GridSize * ((-surfaceLeft) / GridSize) : 0) - minX;
    const int dy = (surfaceTop < 0 ? GridSize * ((-surfaceTop) / GridSize) : 0) - minY;
    TrpObjectNames names(rpCurReport);
    for (TrpView* c : rpDesignerClipboard()) {
        // A band that may stand only once is left out if the report has it already; the rest is
        // still pasted.
        if (IsUniqueBand(c) && rpBandExists(static_cast<TrpBandView*>(c)->GetBandType())) continue;
        TrpView* v = rpCopyView(c, false);
        v->Left += dx;
        v->Top += dy;
        // A name that is still free is kept. Each pasted name joins the set, so a later object of
        // the same paste cannot take it again.
        if (rpCurReport && names.Contains(v->Name)) v->CreateUniqueName(&names);
        names.Add(v->Name);
        v->Selected = 1;
        Page->Objects.push_back(v);
        ++SelNum;
    }
    SelectionChanged();
    rpSortBands(Page);
    PageView->GetMultipleSelected();
    UpdatePageTabs();
    RedrawPage();
    // The entry comes after the insertion because it records the selection, which is now exactly
    // the pasted objects, at their places after the sorting. If every object was left out there is
    // nothing to undo.
    if (SelNum > 0) AddUndoAction(acInsert);
}

void TrpDesignerForm::DeleteObjects()
{
    if (!Page || SelNum == 0) return;
    AddUndoAction(acDelete);
    RemoveSelected();
}

void TrpDesignerForm::SelectAll()
{
    if (!Page) return;
    PageView->HideMarks();
    for (TrpView* v : Page->Objects) v->Selected = 1;
    // Selected was set directly, so the count must be brought in line by hand.
    SelNum = static_cast<int>(Page->Objects.size());
    PageView->GetMultipleSelected();
    PageView->ShowMarks();
    SelectionChanged();
}

void TrpDesignerForm::BringToFront()
{
    if (!Page || SelNum == 0) return;
    AddUndoAction(acZOrder);
    // Selected objects go to the end of the list and both groups keep their inner order: A b C d,
    // with b and d selected, becomes A C b d. The bands are sorted again afterwards, as after a
    // paste.
    std::stable_partition(Page->Objects.begin(), Page->Objects.end(), [](TrpView* v) { return !v->Selected; });
    rpSortBands(Page);
    RedrawPage();
}

void TrpDesignerForm::SendToBack()
{
    if (!Page || SelNum == 0) return;
    AddUndoAction(acZOrder);
    // The mirror of BringToFront: A b C d becomes b d A C.
    std::stable_partition(Page->Objects.begin(), Page->Objects.end(), [](TrpView* v) { return v->Selected; });
    rpSortBands(Page);
    RedrawPage();
}

// -- pages ---------------------------------------------------------------------------

void TrpDesignerForm::AddPage()
{
    if (!rpCurReport) return;
    Unselect();
    const int index = rpCurReport->Pages->Add();
    // Page already points at the new page while the options are shown, but CurPage still holds the
    // old index, which is the way back on Cancel.
    Page = rpCurReport->Pages->GetPage(index);
    const bool ok = PageOptions();
    if (ok) {
        Modified = true;
        FileModified = true;
        SetCurrentPage(index);
    } else {
        rpCurReport->Pages->Delete(index);
        // Page still points at the page just deleted, so the former one has to be made current
        // again.
        SetCurrentPage(CurPage);
    }
}

void TrpDesignerForm::PgB2Click(TObject*)
{
    TMessageRequest request;
    request.Caption = "Confirm";
    request.Text = "Remove this page?";
    request.DlgType = TMsgDlgType::mtConfirmation;
    request.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
    // Any answer but Yes leaves the page alone.
    if (GetDialogResponder()->Message(request) == mrYes) RemovePage(CurPage);
}

void TrpDesignerForm::RemovePage(int index)
{
    if (!rpCurReport) return;
    TrpPages* pages = rpCurReport->Pages;
    Modified = true;
    FileModified = true;
    // A report keeps at least one page, so the last one is emptied instead of removed.
    if (pages->GetCount() <= 1) {
        pages->GetPage(0)->Clear();
        Unselect();
        SetCurrentPage(0);
    } else {
        pages->Delete(index);
        // Sub-reports refer to pages by number, so all pages are searched. After page 2 goes, an
        // object showing page 2 is deleted, one showing 3 now shows 2, and one showing 1 is
        // unchanged. The inner loop runs backwards because it deletes.
        for (int p = 0; p < pages->GetCount(); ++p) {
            auto& objs = pages->GetPage(p)->Objects;
            for (int i = static_cast<int>(objs.size()) - 1; i >= 0; --i) {
                auto* s = dynamic_cast<TrpSubReportView*>(objs[i]);
                if (!s) continue;
                if (s->SubPage == index)
                    pages->GetPage(p)->Delete(i);
                else if (s->SubPage > index)
                    --s->SubPage;
            }
        }
        PageTabs->TabIndex = 0;
        SetCurrentPage(0);
    }
    // Entries name their page by index and would now be applied to the wrong page, so both lists
    // are emptied.
    ClearUndo();
    ClearRedo();
}

// -- formatting ------------------------------------------------------------------------

void TrpDesignerForm::DoClick(TObject* sender)
{
    if (Busy || !Page || SelNum == 0) return;
    auto* control = dynamic_cast<TControl*>(sender);
    if (!control) return;
    const int tag = control->Tag;
    // The width and the font size are read before anything changes: a width
    // that is no number, or one below zero (no frame is drawn thinner than
    // none), is refused, and so are a width and a size beyond what a report
    // file keeps (it would keep the largest it holds).
    float width = 0;
    if (tag == 6) {
        width = ParseWidth(E1->GetText());
        // Written as negated comparisons so that a value that is not a number, for which every
        // comparison is false, is refused as well.
        if (!(width >= 0) || !(width <= rpMaxCoordinate))
            throw EConvertError("'" + E1->GetText() + "' is not a valid value");
    }
    int fontSize = 0;
    if (tag == 8) {
        fontSize = DecimalStrToInt(Trim(C3->GetText()));
        if (fontSize < -rpMaxFontSize || fontSize > rpMaxFontSize)
            throw EConvertError("'" + C3->GetText() + "' is not a valid value");
    }
    // Comes after the checks above, so a refused value leaves neither an undo entry nor a
    // half-formatted selection.
    AddUndoAction(acEdit);
    PageView->HideMarks();
    rpBuildSelectionRegion();
    // The cast is unchecked, so only speed buttons may be passed.
    auto down = [](TControl* c) { return static_cast<TrpSpeedButton*>(c)->GetDown(); };
    for (TrpView* v : Page->Objects) {
        // Selected bands are in the undo entry but are not formatted.
        if (!v->Selected || rpIsBand(v)) continue;
        auto* m = dynamic_cast<TrpMemoView*>(v);
        // Sets or clears one side and leaves the other bits. The button's state is applied to each
        // object, so a mixed selection ends up alike.
        auto setBit = [v](uint16_t bit, bool on) { v->FrameTyp = on ? (v->FrameTyp | bit) : (v->FrameTyp & ~bit); };
        switch (tag) {
            case 1: setBit(frTop, down(FrB1)); break;
            case 2: setBit(frLeft, down(FrB2)); break;
            case 3: setBit(frBottom, down(FrB3)); break;
            case 4: setBit(frRight, down(FrB4)); break;
            // Tags 20 and 21 set and clear the four side bits together; bits above the low four
            // stay.
            case 20: v->FrameTyp |= 15; LastFrameTyp = 15; break;
            case 21: v->FrameTyp &= 0xFFF0; LastFrameTyp = 0; break;
            case 5: v->FillColor = ColorSelector->SelectedColor; LastFillColor = v->FillColor; break;
            case 19: v->FrameColor = ColorSelector->SelectedColor; LastFrameColor = v->FrameColor; break;
            case 6:
                // The width last used is remembered separately for lines and for other objects.
                v->FrameWidth = width;
                (v->Typ == otLine ? LastLineWidth : LastFrameWidth) = width;
                break;
            case 25: case 26: case 27: case 28: case 29: case 30:
                // The six tags map to styles 0 to 5, so tag 27 gives style 2.
                v->FrameStyle = static_cast<uint16_t>(tag - 25);
                break;
            default:
                break;
        }
        // The remaining tags concern text, so objects that are not memos stop here.
        if (!m) continue;
        switch (tag) {
            case 7:
                // Neither the first entry of the list (index 0) nor no choice at all (-1) changes
                // the font.
                if (C2->GetItemIndex() > 0) {
                    m->Font->SetName(C2->GetItems()->Get(C2->GetItemIndex()));
                    LastFontName = m->Font->GetName();
                }
                break;
            case 8: m->Font->SetSize(fontSize); LastFontSize = fontSize; break;
            case 9: case 10: case 18: {
                uint16_t style = rpFontStyleToInt(m->Font->GetStyle());
                // The bits do not follow the order of the tags: 9 is bit 2, 10 is bit 1 and 18 is
                // bit 4. Style 1 with tag 9 pressed becomes 3.
                const uint16_t bit = tag == 9 ? 2 : tag == 10 ? 1 : 4;
                const bool on = down(tag == 9 ? FnB1 : tag == 10 ? FnB2 : FnB3);
                style = on ? (style | bit) : (style & ~bit);
                LastFontStyle = style;
                m->Font->SetStyle(rpFontStyleFromInt(style));
                break;
            }
            case 17: m->Font->SetColor(ColorSelector->SelectedColor); LastFontColor = ColorSelector->SelectedColor; break;
            case 11: case 12: case 13: case 22:
                // The low two bits hold one choice out of four and must be cleared before the new
                // one goes in: Adjust 5 with tag 13 becomes 4 | 2 = 6.
                m->Adjust = (m->Adjust & ~3) | (tag == 11 ? 0 : tag == 12 ? 1 : tag == 13 ? 2 : 3);
                LastAdjust = m->Adjust;
                break;
            case 14:
                m->Adjust = AlB4->GetDown() ? (m->Adjust | 4) : (m->Adjust & ~4);
                LastAdjust = m->Adjust;
                break;
            case 15:
                // The next choice sits in bits 0x18: 8 for AlB5, 16 for AlB7, 0 for neither.
                // Adjust 5 with AlB7 down becomes 21.
                m->Adjust = (m->Adjust & ~0x18) | ((AlB5->GetDown() ? 1 : AlB7->GetDown() ? 2 : 0) << 3);
                LastAdjust = m->Adjust;
                break;
            default:
                break;
        }
    }
    PageView->Draw(rpTopSelected());
    SetFocusedControl(nullptr);
    // These two tags change all four sides without touching the buttons FrB1 to FrB4, so the
    // selection's state is passed on again.
    if (tag == 20 || tag == 21) SelectionChanged();
}

void TrpDesignerForm::ApplyFrameWidthStep(int delta)
{
    // Text that is no number, or a negative one, counts as 1 before the step, so "abc" stepped up
    // gives 2.
    double value = 1;
    try {
        value = ParseWidth(E1->GetText());
    } catch (const EConvertError&) {
        value = 1;
    }
    if (value < 0) value = 1;
    value += delta;
    // A step down that reaches zero or less goes back to 1: both 1 and 0.5 end at 1.
    if (delta < 0 && value <= 0) value = 1;
    // The text must be set before DoClick, which reads the width back from E1 and runs its own
    // checks on it.
    E1->SetText(FloatToStrF(value, TFloatFormat::ffGeneral, 2, 0));
    DoClick(E1);
}

void TrpDesignerForm::ColorButtonClick(TObject* sender)
{
    auto* b = static_cast<TrpSpeedButton*>(sender);
    // A second click on the same button closes the open selector; a click on another button moves
    // it there.
    if (ColorSelector->GetVisible() && FColorButton == b) {
        ColorSelector->Hide();
        return;
    }
    FColorButton = b;
    // The button may sit in a nested panel, so its corner goes through screen coordinates to reach
    // those of the form.
    const TPoint p = ScreenToClient(b->ClientToScreen({0, 0}));
    ColorSelector->SetBounds(p.X, p.Y + 26, ColorSelector->GetWidth(), ColorSelector->GetHeight());
    const auto known = ButtonColors.find(b);
    ColorSelector->SelectedColor = known != ButtonColors.end() ? known->second : clNone;
    ColorSelector->SetColor(ColorSelector->SelectedColor);
    ColorSelector->BringToFront();
    ColorSelector->Show();
}

void TrpDesignerForm::ColorSelected(TObject*)
{
    if (!FColorButton) return;
    SetColorGlyph(FColorButton, ColorSelector->SelectedColor);
    // The colour button acts as sender, so its Tag decides what is coloured; tags 5, 17 and 19
    // read SelectedColor.
    DoClick(FColorButton);
}

// -- alignment palette -----------------------------------------------------------------

void TrpDesignerForm::AlignClick(int which)
{
    if (!Page) return;
    // Centring on the page works with one object, spacing needs three, and lining up with an
    // anchor needs two.
    const int needs = (which == 3 || which == 8) ? 1 : (which == 4 || which == 9) ? 3 : 2;
    if (SelNum < needs) return;
    BeforeChange();
    PageView->HideMarks();
    std::vector<TrpView*> sel;
    for (TrpView* v : Page->Objects)
        if (v->Selected) sel.push_back(v);
    // The anchor may remain from an earlier selection, so it counts only while selected; otherwise
    // the top selected object is used.
    TrpView* anchor = AnchorObject && AnchorObject->Selected ? AnchorObject : Page->Objects[rpTopSelected()];
    int minL = 1 << 30, maxR = -(1 << 30), minT = 1 << 30, maxB = -(1 << 30);
    for (TrpView* v : sel) {
        minL = std::min(minL, v->Left);
        maxR = std::max(maxR, v->Left + v->Width);
        minT = std::min(minT, v->Top);
        maxB = std::max(maxB, v->Top + v->Height);
    }
    // Space equally: by the numeric position, keeping the list order of
    // equal positions.
    auto spread = [&](bool horizontal) {
        auto pos = [horizontal](TrpView* v) -> int32_t& { return horizontal ? v->Left : v->Top; };
        std::stable_sort(sel.begin(), sel.end(), [&](TrpView* a, TrpView* b) { return pos(a) < pos(b); });
        // Spaces the starting edges, not the gaps between objects. The first and last stay put and
        // the last interval takes the rounding: four objects from 0 to 100 give step 33 and
        // positions 0, 33, 66, 100. Three objects are required, so the divisor is at least 2.
        const int step = (pos(sel.back()) - pos(sel.front())) / static_cast<int>(sel.size() - 1);
        for (std::size_t i = 1; i + 1 < sel.size(); ++i) pos(sel[i]) = pos(sel[i - 1]) + step;
    };
    switch (which) {
        case 1: for (TrpView* v : sel) v->Left = anchor->Left; break;
        case 5: for (TrpView* v : sel) v->Left = anchor->Left + anchor->Width - v->Width; break;
        case 2: for (TrpView* v : sel) v->Left = anchor->Left + anchor->Width / 2 - v->Width / 2; break;
        case 6: for (TrpView* v : sel) v->Top = anchor->Top; break;
        case 10: for (TrpView* v : sel) v->Top = anchor->Top + anchor->Height - v->Height; break;
        case 7: for (TrpView* v : sel) v->Top = anchor->Top + anchor->Height / 2 - v->Height / 2; break;
        case 3: {
            // Moves the group as one, keeping its layout. A group from 100 to 300 on a page 800
            // wide gives 100 + (200 - 800) / 2 = -200, so it moves right to 300 to 500.
            const int shift = minL + (maxR - minL - Page->PrnInfo.PPgWidth) / 2;
            for (TrpView* v : sel) v->Left -= shift;
            break;
        }
        case 8: {
            // The same for the height: 50 to 150 on a page 1000 high gives -400 and ends at 450 to
            // 550.
            const int shift = minT + (maxB - minT - Page->PrnInfo.PPgHeight) / 2;
            for (TrpView* v : sel) v->Top -= shift;
            break;
        }
        case 4: spread(true); break;
        case 9: spread(false); break;
        default: break;
    }
    PageView->GetMultipleSelected();
    RedrawPage();
}

void TrpDesignerForm::FitToGrid()
{
    if (!Page || SelNum == 0) return;
    AddUndoAction(acEdit);
    PageView->HideMarks();
    // A double, so that the division keeps its fraction for the rounding: with a grid of 4, 6 / 4
    // = 1.5 rounds to 2 and gives 8, while 5 gives 4.
    const double g = GridSize;
    for (TrpView* v : Page->Objects) {
        if (!v->Selected) continue;
        for (int32_t* f : {&v->Left, &v->Top, &v->Width, &v->Height})
            *f = static_cast<int32_t>(std::lround(*f / g)) * GridSize;
        // A size under half a step rounds to zero; it is raised to one step so the object keeps an
        // extent.
        if (v->Width == 0) v->Width = GridSize;
        if (v->Height == 0) v->Height = GridSize;
    }
    RedrawPage();
    ShowPosition();
    PageView->GetMultipleSelected();
}

// -- keyboard moves -----------------------------------------------------------------------

void TrpDesignerForm::MoveObjects(int dx, int dy, bool resize)
{
    if (!Page || SelNum == 0) return;
    AddUndoAction(acEdit);
    // Runs while the objects stand at their old places, which could not be read from them after
    // the loop.
    rpBuildSelectionRegion();
    PageView->HideMarks();
    for (TrpView* v : Page->Objects) {
        if (!v->Selected) continue;
        if (resize) {
            v->Width += dx;
            v->Height += dy;
        } else {
            v->Left += dx;
            v->Top += dy;
        }
    }
    ShowPosition();
    PageView->GetMultipleSelected();
    PageView->Draw(rpTopSelected());
}

void TrpDesignerForm::StepToNeighbour(uint16_t key, bool alt)
{
    if (!Page || SelNum != 1) return;
    TrpView* s = SelectedObject();
    const bool horizontal = key == VK_LEFT || key == VK_RIGHT;
    const bool forward = key == VK_RIGHT || key == VK_DOWN;
    // Axes: a is the direction of travel, b the other one.
    auto a0 = [horizontal](TrpView* v) { return horizontal ? v->Left : v->Top; };
    auto a1 = [horizontal](TrpView* v) { return horizontal ? v->Left + v->Width : v->Top + v->Height; };
    auto b0 = [horizontal](TrpView* v) { return horizontal ? v->Top : v->Left; };
    auto b1 = [horizontal](TrpView* v) { return horizontal ? v->Top + v->Height : v->Left + v->Width; };
    const int e = a0(s), o = a1(s), f = b0(s), t = b1(s);
    TrpView* best = nullptr;
    // Doubles as a limit: a neighbour scoring 10000 or more is not found. Of equal scores the
    // first in the list wins.
    int bestScore = 10000;
    for (TrpView* c : Page->Objects) {
        if (c == s || c->Selected || rpIsBand(c)) continue;
        // The sideways offset: the gap if the candidate lies wholly to one side, 0 if it spans the
        // whole object, otherwise the distance between their starting edges.
        int v;
        if (b1(c) <= f)
            v = f - b1(c);
        else if (b0(c) >= t)
            v = b0(c) - t;
        else if (b0(c) <= f && b1(c) >= t)
            v = 0;
        else
            v = std::abs(b0(c) - f);
        int score;
        if (forward) {
            if (a0(c) <= e) continue;
            // An object lying clear ahead is measured from the far edge, an overlapping one from
            // the near edge. For an object from 10 to 60, one starting at 70 scores 10 and one at
            // 40 scores 30, plus the sideways offset.
            score = v + (a0(c) < o ? a0(c) - e : a0(c) - o);
        } else {
            if (a1(c) >= o) continue;
            score = v + (e < a1(c) ? o - a1(c) : e - a1(c));
        }
        if (score < bestScore) {
            bestScore = score;
            best = c;
        }
    }
    if (!best) return;
    PageView->HideMarks();
    if (!alt) {
        // One object is unselected and one selected, so SelNum stays 1.
        s->Selected = 0;
        best->Selected = 1;
        AnchorObject = best;
        PageView->ShowMarks();
    } else {
        switch (key) {
            case VK_RIGHT:
                // Stretches only up to a neighbour that does not overlap: from 10 to 60 with the
                // neighbour at 80, the width becomes 70.
                if (best->Left >= s->Left + s->Width) s->Width = best->Left - s->Left;
                break;
            case VK_DOWN:
                if (s->Top + s->Height < best->Top) s->Height = best->Top - s->Top;
                break;
            case VK_LEFT:
                if (s->Left >= best->Left + best->Width) {
                    // The width is worked out from the old Left, so it must change first. With
                    // Left 100, width 50 and a neighbour ending at 70, the width becomes 80 and
                    // Left 70; the right edge stays at 150.
                    s->Width += s->Left - (best->Left + best->Width);
                    s->Left = best->Left + best->Width;
                }
                break;
            case VK_UP:
                if (s->Top >= best->Top + best->Height) {
                    s->Height += s->Top - (best->Top + best->Height);
                    s->Top = best->Top + best->Height;
                }
                break;
            default:
                break;
        }
        RedrawPage();
    }
    SelectionChanged();
}

// -- editors and popup ------------------------------------------------------------------------

void TrpDesignerForm::ShowEditor()
{
    if (SelNum != 1) return;
    TrpView* v = SelectedObject();
    if (!v) return;
    // A sub-report has no dialog; its page is opened instead. This and the line check come before
    // EditObject, so that hook does not see either kind.
    if (auto* s = dynamic_cast<TrpSubReportView*>(v)) {
        SetCurrentPage(s->SubPage);
        return;
    }
    if (v->Typ == otLine) return;
    if (EditObject) {
        PageView->HideMarks();
        EditObject(v);
        RedrawPage();
    } else if (v->Typ == otAddIn) {
        // The add-in's own editor, as its registry entry names it; the memo
        // editor for one that has none.
        TrpObjEditorForm* editor = nullptr;
        for (const TrpAddInObjectInfo& info : rpAddInRegistry())
            if (info.ClassName == v->ViewClassName()) {
                // The first entry with the class name ends the search, even if it names no editor.
                // Add-ins are tested before memos, so one derived from the memo still gets its own
                // editor.
                if (info.Editor) editor = info.Editor();
                break;
            }
        if (editor) {
            PageView->HideMarks();
            if (editor->ShowEditor(v)) {
                Modified = true;
                FileModified = true;
            }
            RedrawPage();
        } else {
            ShowMemoEditor();
        }
    } else if (dynamic_cast<TrpMemoView*>(v)) {
        ShowMemoEditor();
    } else if (v->Typ == otPicture) {
        ShowPictureEditor();
    } else if (rpIsBand(v)) {
        PageView->HideMarks();
        const TrpBandType type = static_cast<TrpBandView*>(v)->GetBandType();
        // Band types not named in this chain have no editor and are just redrawn.
        if (type == btMasterData || type == btDetailData || type == btSubDetailData) {
            std::unique_ptr<TrpBandEditorForm> editor(new TrpBandEditorForm(nullptr));
            editor->Edit(v);
        } else if (type == btCrossData) {
            std::unique_ptr<TrpVBandEditorForm> editor(new TrpVBandEditorForm(nullptr));
            editor->Edit(v);
        } else if (type == btGroupHeader) {
            std::unique_ptr<TrpGroupEditorForm> editor(new TrpGroupEditorForm(nullptr));
            editor->Edit(v);
        }
        RedrawPage();
    }
    SelectionChanged();
    SetFocusedControl(nullptr);
}

void TrpDesignerForm::ShowMemoEditor()
{
    if (SelNum != 1) return;
    // The editor works on its View, so this has to be set before it is shown.
    MemoEditor->View = SelectedObject();
    if (MemoEditor->ShowEditor() == mrOk) {
        PageView->HideMarks();
        RedrawPage();
    }
    ShowPosition();
}

void TrpDesignerForm::Popup1Popup(TObject*)
{
    // Runs first, so that the menu items are linked to buttons whose state is up to date.
    EnableControls();
    for (const auto& [item, button] : {std::pair<TMenuItem*, TrpSpeedButton*>{N2, CutB}, {N1, CopyB}, {N3, PstB},
                                       {N16, SelAllB}})
        LinkMenuItem(item, button);
    TMenuItem* items = Popup1->GetItems();
    // Whatever stands past the first seven items was added by an earlier opening and would pile
    // up. Delete only takes an item out of the menu, so it is freed separately.
    while (items->GetCount() > 7) {
        TMenuItem* extra = items->GetItem(items->GetCount() - 1);
        items->Delete(items->GetCount() - 1);
        delete extra;
    }
    if (!Page || SelNum == 0) return;
    TrpView* top = Page->Objects[rpTopSelected()];
    if (SelNum > 1) {
        if (rpIsBand(top)) return;
        for (TrpView* v : Page->Objects) {
            if (!v->Selected) continue;
            // Several objects get extra items only if they are of one kind: all memos, or all of
            // the top object's type, with add-ins also sharing its class.
            const bool alike = (dynamic_cast<TrpMemoView*>(v) && dynamic_cast<TrpMemoView*>(top)) ||
                               (v->Typ == top->Typ && (v->Typ != otAddIn || v->ViewClassName() == top->ViewClassName()));
            if (!alike) return;
        }
    }
    top->AddPopupItems(Popup1);
}
