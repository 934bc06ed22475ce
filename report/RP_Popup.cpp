// The report objects' own items of the designer's object popup: the option
// bits of every object, band, text and picture, the text's display format
// and font.
#include <memory>

#include "gui/Dialogs.h"
#include "gui/Menus.h"
#include "report/RP_Class.h"
#include "report/RP_Fmt.h"
#include "report/RP_Memo.h"
#include "report/RP_Page.h"

namespace {

TMenuItem* AddItem(TPopupMenu* menu, const std::string& caption, TNotifyEvent onClick)
{
    // The menu is passed as the item's owner as well as receiving it in its item list, so callers
    // use the returned pointer without deleting it.
    auto* item = new TMenuItem(menu);
    item->SetCaption(caption);
    item->OnClick = std::move(onClick);
    menu->GetItems()->Add(item);
    return item;
}

void AddSeparator(TPopupMenu* menu)
{
    // A caption of a single dash is what makes a menu item a separator line.
    AddItem(menu, "-", nullptr);
}

// The cast is unchecked, so the view passed in must really be a TrpBandView; the callers pass the
// band's own this.
bool IsBandOf(TrpView* view, std::initializer_list<int> types)
{
    const int type = static_cast<TrpBandView*>(view)->GetBandType();
    for (int t : types)
        if (t == type) return true;
    return false;
}

}  // namespace

// Collects the selected objects of the designer's page, falling back to the clicked object when
// there is no designer, no page or no selection. The result therefore has at least one entry, but
// a clicked object outside an existing selection is not added to it.
std::vector<TrpView*> rpPopupTargets(TrpView* clicked)
{
    std::vector<TrpView*> targets;
    if (rpDesigner && rpDesigner->Page) {
        for (TrpView* v : rpDesigner->Page->Objects)
            if (v->Selected) targets.push_back(v);
    }
    if (targets.empty()) targets.push_back(clicked);
    return targets;
}

// Adds a check item for one option bit, its mark taken from the clicked object. A click writes the
// item's new state to each target instead of flipping each one's bit, so a mixed selection ends up
// uniform: if the clicked object has the bit and another lacks it, the first click clears it in
// both. With clickedOnly the selection is ignored.
TMenuItem* rpAddFlagItem(TPopupMenu* menu, const std::string& caption, TrpView* clicked, uint16_t bit,
                         bool clickedOnly, bool complete)
{
    TMenuItem* item = AddItem(menu, caption, nullptr);
    item->SetChecked((clicked->Flags & bit) != 0);
    // The handler is set after the item is made because it captures the item itself. It holds
    // plain pointers, so the item and the clicked object must both live as long as the menu can be
    // used.
    item->OnClick = [item, clicked, bit, clickedOnly, complete](TObject*) {
        // Called while the flags still hold their old values; it has to stay ahead of the loop
        // that changes them.
        if (rpDesigner) rpDesigner->BeforeChange();
        item->SetChecked(!item->GetChecked());
        const bool on = item->GetChecked();
        const std::vector<TrpView*> targets =
            clickedOnly ? std::vector<TrpView*>{clicked} : rpPopupTargets(clicked);
        // Only the given bit changes: with flags 5 and bit 4, switching on leaves 5 and switching
        // off gives 1.
        for (TrpView* v : targets) v->Flags = on ? (v->Flags | bit) : (v->Flags & ~bit);
        if (complete && rpDesigner) rpDesigner->AfterChange();
    };
    return item;
}

void TrpView::AddPopupItems(TPopupMenu* menu)
{
    AddSeparator(menu);
    rpAddFlagItem(menu, "Stretched", this, flStretched, false, true);
}

void TrpBandView::AddPopupItems(TPopupMenu* menu)
{
    // Type 3 gets neither the separator nor "Stretched", only the two page options below; types 13
    // to 15 are in none of the lists and get no items.
    if (IsBandOf(this, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17, 18})) TrpView::AddPopupItems(menu);
    if (IsBandOf(this, {0, 1, 5, 6, 8, 9, 11, 12, 16}))
        rpAddFlagItem(menu, "Force new page", this, flForceNewPage, false, false);
    if (IsBandOf(this, {5, 8})) rpAddFlagItem(menu, "Print if detail empty", this, flPrintIfDetailEmpty, false, false);
    if (IsBandOf(this, {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17}))
        rpAddFlagItem(menu, "Breaked", this, flBreaked, false, false);
    if (IsBandOf(this, {2, 3})) rpAddFlagItem(menu, "On first page", this, flOnFirstPage, true, false);
    if (IsBandOf(this, {3})) rpAddFlagItem(menu, "On last page", this, flOnLastPage, true, false);
    if (IsBandOf(this, {4, 7, 10, 16, 18}))
        rpAddFlagItem(menu, "Show on all pages", this, flShowOnAllPages, true, false);
}

void TrpPictureView::AddPopupItems(TPopupMenu* menu)
{
    TrpView::AddPopupItems(menu);
    rpAddFlagItem(menu, "Center picture", this, flCenterPicture, false, true);
    TMenuItem* keep = rpAddFlagItem(menu, "Keep aspect ratio", this, flKeepAspectRatio, false, true);
    // The enabled state is worked out once, while the menu is being built; toggling "Stretched"
    // later does not update this item.
    keep->SetEnabled((Flags & flStretched) != 0);
}

void TrpMemoView::AddPopupItems(TPopupMenu* menu)
{
    AddItem(menu, "Variable format...", [this](TObject*) {
        std::unique_ptr<TrpFmtForm> form(new TrpFmtForm(nullptr));
        form->Format = Format;
        form->Edit1->SetText(FormatStr);
        // Leaving here on anything but OK keeps BeforeChange from being called for a change that
        // never happens.
        if (form->ShowModal() != mrOk) return;
        if (rpDesigner) rpDesigner->BeforeChange();
        for (TrpView* v : rpPopupTargets(this)) {
            v->Format = form->Format;
            v->FormatStr = form->Edit1->GetText();
        }
    });
    AddItem(menu, "Font...", [this](TObject*) {
        TFontDialog dialog(nullptr);
        dialog.SetFont(Font);
        if (!dialog.Execute()) return;
        if (rpDesigner) rpDesigner->BeforeChange();
        // Only what was changed in the dialog goes to every selected text.
        const TFont* chosen = dialog.GetFont();
        // The clicked text is usually among the targets, so its font changes inside the loop.
        // Comparing with this copy keeps the test stable: going from size 10 to 12, a comparison
        // with the live font would find 12 equal to 12 after the clicked text was done and skip
        // the remaining ones.
        TFont before;
        before.Assign(Font);
        const TFont* const original = &before;
        for (TrpView* v : rpPopupTargets(this)) {
            auto* memo = dynamic_cast<TrpMemoView*>(v);
            // Bands and pictures in the selection are passed over here.
            if (!memo) continue;
            if (chosen->GetName() != original->GetName()) memo->Font->SetName(chosen->GetName());
            if (chosen->GetSize() != original->GetSize()) memo->Font->SetSize(chosen->GetSize());
            if (chosen->GetColor() != original->GetColor()) memo->Font->SetColor(chosen->GetColor());
            if (!(chosen->GetStyle() == original->GetStyle())) memo->Font->SetStyle(chosen->GetStyle());
            if (chosen->GetCharset() != original->GetCharset()) memo->Font->SetCharset(chosen->GetCharset());
        }
        if (rpDesigner) rpDesigner->AfterChange();
    });
    TrpView::AddPopupItems(menu);
    rpAddFlagItem(menu, "Word wrap", this, flWordWrap, false, true);
    rpAddFlagItem(menu, "Auto size", this, flAutoSize, false, true);
}
