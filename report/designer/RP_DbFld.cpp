/*
 * Lets the user pick fields of a data set and turns them into text objects on the designer's
 * current page, optionally with headings and bands. The dialog lists the data sets when shown, and
 * the one selected there decides which fields it offers. After OK, the insertion follows the
 * chosen fields in list order with a running position, narrows a horizontal row that runs too far,
 * adds the bands and then refreshes selection, band order, picture and undo. Component names come
 * from a walk over the forms and the application's components and are written as the current
 * report's owner sees them.
 */
#include "report/designer/RP_DCtrl.h"
#include "report/designer/RP_DbFld.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "db/DB.h"
#include "report/RP_DSet.h"
#include "report/RP_Lookup.h"
#include "report/RP_Memo.h"
#include "report/RP_Page.h"
#include "report/RP_Report.h"
#include "report/RP_Vars.h"
#include "report/designer/RP_Desgn.h"

namespace {

// The forms and data modules of the application, each once.
std::vector<TComponent*> Containers()
{
    std::vector<TComponent*> out;
    if (Screen)
        for (int i = 0; i < Screen->GetFormCount(); ++i) out.push_back(Screen->GetForms(i));
    if (Application)
        for (int i = 0; i < Application->GetComponentCount(); ++i) {
            TComponent* c = Application->GetComponent(i);
            // A form owned by the application is already in the list from the screen's forms;
            // without this search its components would be reported twice.
            if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
        }
    return out;
}

// Visits the direct components of the containers and passes on those that match. With the form
// that holds Query1 as owner the name is "Query1"; with another owner, or a null one, it gets the
// container's name in front.
void EachComponent(const std::function<bool(TComponent*)>& match, TComponent* owner,
                   const std::function<void(TComponent*, const std::string&)>& found)
{
    for (TComponent* container : Containers())
        for (int i = 0; i < container->GetComponentCount(); ++i) {
            TComponent* c = container->GetComponent(i);
            if (!match(c)) continue;
            found(c, container == owner ? c->GetName() : container->GetName() + "." + c->GetName());
        }
}

TComponent* ReportOwner()
{
    return rpCurReport ? rpCurReport->GetOwner() : nullptr;
}

}  // namespace

void rpGetComponentsOfClass(TComponent* owner, const std::function<bool(TComponent*)>& match, TStrings* list)
{
    EachComponent(match, owner, [list](TComponent*, const std::string& name) { list->Add(name); });
}

std::string rpFindDataSetName(TDataSet* dataSet)
{
    std::string result;
    EachComponent(
        [dataSet](TComponent* c) {
            auto* source = dynamic_cast<TrpDBDataSet*>(c);
            return source && source->GetDataSet() == dataSet;
        },
        ReportOwner(),
        [&result](TComponent*, const std::string& name) {
            // EachComponent cannot be stopped early, so later matches are passed over and the
            // first one in container order stays.
            if (result.empty()) result = name;
        });
    return result;
}

TrpInsertFieldsForm::TrpInsertFieldsForm(TComponent* owner) : TForm(owner)
{
    SetName("rpInsertFieldsForm");
    SetCaption("Insert fields");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientWidth(300);
    SetClientHeight(300);
    auto* label = new TLabel(this);
    label->SetParent(this);
    label->SetCaption("&Available datasets");
    label->SetBounds(8, 6, 200, 14);
    DatasetCB = new TComboBox(this);
    DatasetCB->SetParent(this);
    DatasetCB->SetStyle(TComboBoxStyle::csDropDownList);
    DatasetCB->SetSorted(true);
    DatasetCB->SetBounds(8, 22, 284, 21);
    DatasetCB->OnChange = [this](TObject*) { FillFields(); };
    FieldsL = new TListBox(this);
    FieldsL->SetParent(this);
    FieldsL->SetMultiSelect(true);
    FieldsL->SetBounds(8, 50, 160, 240);
    auto* placement = new TGroupBox(this);
    placement->SetParent(this);
    placement->SetCaption("Placement");
    placement->SetBounds(176, 50, 116, 60);
    HorzRB = new TRadioButton(this);
    HorzRB->SetParent(placement);
    HorzRB->SetCaption("&Horizontal");
    HorzRB->SetBounds(8, 16, 100, 17);
    HorzRB->SetChecked(true);
    VertRB = new TRadioButton(this);
    VertRB->SetParent(placement);
    VertRB->SetCaption("&Vertical");
    VertRB->SetBounds(8, 36, 100, 17);
    HeaderCB = new TCheckBox(this);
    HeaderCB->SetParent(this);
    HeaderCB->SetCaption("&Include headers");
    HeaderCB->SetBounds(176, 118, 116, 17);
    BandCB = new TCheckBox(this);
    BandCB->SetParent(this);
    BandCB->SetCaption("Include &bands");
    BandCB->SetBounds(176, 140, 116, 17);
    rpOkCancel(this, Button1, Button2, 217, 232, true);
    // Filling at each showing, not once at construction, makes the list follow the report that is
    // current at that moment.
    OnShow = [this](TObject*) { Fill(); };
}

void TrpInsertFieldsForm::Fill()
{
    ChosenDataSet = nullptr;
    DatasetCB->Clear();
    rpGetDataSetNames(ReportOwner(), DatasetCB->GetItems());
    if (DatasetCB->GetItems()->GetCount() > 0) DatasetCB->SetItemIndex(0);
    // Called directly, not left to OnChange, so that the field list is emptied as well when there
    // is no data set.
    FillFields();
}

void TrpInsertFieldsForm::FillFields()
{
    FieldsL->Clear();
    // Reset before the lookup: when nothing is selected or the name finds no data set, this stays
    // null and InsertDBFields gives up.
    ChosenDataSet = nullptr;
    const int i = DatasetCB->GetItemIndex();
    if (i < 0) return;
    try {
        ChosenDataSet = dynamic_cast<TDataSet*>(rpFindReportComponent(DatasetCB->GetItems()->Get(i)));
        if (ChosenDataSet) rpGetDataSetFieldNames(ChosenDataSet, FieldsL->GetItems());
    } catch (const Exception&) {
        // ChosenDataSet may already be set here; with the list emptied there is nothing to select,
        // so InsertDBFields stops at its check for chosen fields.
        FieldsL->Clear();
    }
}

// Works on a modal dialog that lives only for this call. The page is not touched until both a data
// set and at least one field are known, so leaving early needs no clean-up.
void TrpDesignerForm::InsertDBFields()
{
    if (!Page) return;
    std::unique_ptr<TrpInsertFieldsForm> form(new TrpInsertFieldsForm(nullptr));
    if (form->ShowModal() != mrOk || !form->ChosenDataSet) return;
    TDataSet* dataSet = form->ChosenDataSet;
    std::vector<int> chosen;
    for (int i = 0; i < form->FieldsL->GetItems()->GetCount(); ++i)
        if (form->FieldsL->GetSelected(i)) chosen.push_back(i);
    if (chosen.empty()) return;
    const bool headers = form->HeaderCB->GetChecked();
    const bool horizontal = form->HorzRB->GetChecked();
    const std::string dataSetName = form->DatasetCB->GetItems()->Get(form->DatasetCB->GetItemIndex());
    // The marks come off while the old selection still stands, since they are removed by drawing
    // the same marks again.
    PageView->HideMarks();
    Unselect();
    int x = Page->LeftMargin(), y = Page->TopMargin();
    TCanvas* canvas = PageView->GetImage()->GetCanvas();
    // Rounds down to whole grid steps: with a grid of 4, 103 becomes 100.
    auto toGrid = [this](int w) { return w / GridSize * GridSize; };
    // Creates a selected text object at the current x and y and hands it to the page's list. It
    // also leaves the object's font on the canvas, and the TextWidth calls below depend on that.
    auto newText = [&](bool bold) {
        auto* m = static_cast<TrpMemoView*>(rpCreateViewObject(otMemo, ""));
        m->CreateUniqueName();
        const TSize size = GetDefaultSize();
        m->SetBounds(x, y, size.cx, size.cy);
        m->Font->SetName(LastFontName);
        m->Font->SetSize(LastFontSize);
        if (bold) m->Font->SetStyle({TFontStyle::fsBold});
        canvas->SetFont(m->Font);
        m->Selected = 1;
        Page->Objects.push_back(m);
        return m;
    };
    std::vector<TrpView*> headings, fields;
    for (int index : chosen) {
        const std::string fieldName = form->FieldsL->GetItems()->Get(index);
        int chars = 6;
        std::string display = fieldName;
        if (TField* f = dataSet->FindField(fieldName)) {
            chars = f->GetDisplayWidth();
            display = f->GetDisplayName();
        } else if (index < dataSet->GetFieldDefs()->GetCount()) {
            // The position in the dialog's list serves as the index of the field definition, so
            // the list has to keep the definitions' order.
            TFieldDef* def = dataSet->GetFieldDefs()->GetItem(index);
            chars = def->Size;
            display = def->Name;
        }
        // A missing or very large width falls back to 6 characters; 255 itself is still accepted.
        if (chars <= 0 || chars > 255) chars = 6;
        // Data set DM.Query1 and field Name give [DM.Query1."Name"].
        const std::string expression = "[" + dataSetName + ".\"" + fieldName + "\"]";
        // With headings wanted, this first object is the bold heading and the field follows as a
        // second one; otherwise it is the field itself.
        TrpMemoView* first = newText(headers);
        TrpView* last = first;
        if (headers) {
            first->Memo->SetText(display);
            first->Width = toGrid(canvas->TextWidth(display + "   "));
            headings.push_back(first);
            TrpMemoView* field = newText(false);
            field->Memo->SetText(expression);
            // A horizontal layout puts the field 72 pixels under its heading, which is also where
            // the master data band starts below; a vertical one puts it beside the heading, two
            // grid steps away.
            if (horizontal)
                field->Top = first->Top + 72;
            else
                field->Left = first->Left + first->Width + GridSize * 2;
            // Measured in the plain font the second newText call has set. Ten characters with a
            // "=" 7 pixels wide make 70, which is 68 on a grid of 4.
            field->Width = toGrid(canvas->TextWidth("=") * chars);
            fields.push_back(field);
            last = field;
        } else {
            first->Memo->SetText(expression);
            first->Width = toGrid(canvas->TextWidth("=") * chars);
            fields.push_back(first);
        }
        if (horizontal)
            x += last->Width + GridSize;
        else
            y += last->Height + GridSize;
    }
    if (horizontal && !fields.empty()) {
        const int usable = Page->RightMargin() - Page->LeftMargin();
        const int right = fields.back()->Left + fields.back()->Width;
        if (usable > 0 && right > usable) {
            const double f = static_cast<double>(right) / usable;
            const int lm = Page->LeftMargin();
            for (std::size_t i = 0; i < fields.size(); ++i) {
                TrpView* v = fields[i];
                // Distances from the left margin and widths shrink by the same factor. With a
                // margin of 40 and f = 1.25, a field at 140 and 100 wide moves to 120 and becomes
                // 80 wide.
                v->Left = static_cast<int>(std::lround((v->Left - lm) / f)) + lm;
                v->Width = static_cast<int>(std::lround(v->Width / f));
                // Headings and fields are added in pairs, so equal indexes belong together;
                // without headings this vector is empty.
                if (i < headings.size()) {
                    TrpView* h = headings[i];
                    h->Left = static_cast<int>(std::lround((h->Left - lm) / f)) + lm;
                    if (h->Width > v->Width) h->Width = v->Width;
                }
            }
        }
    }
    if (form->BandCB->GetChecked()) {
        TrpView* last = headers ? headings.back() : fields.back();
        // From the top margin down to the bottom of the last object; the bands made below share
        // this height.
        const int height = last->Top + last->Height - Page->TopMargin();
        auto newBand = [&](TrpBandType type, int top) {
            auto* b = static_cast<TrpBandView*>(rpCreateViewObject(otBand, ""));
            b->SetBandType(type);
            std::string base = rpBandNames[type];
            base.erase(std::remove(base.begin(), base.end(), ' '), base.end());
            b->BaseName = base;
            b->CreateUniqueName();
            b->SetBounds(0, top, Page->PrnInfo.PPgWidth, height);
            b->Selected = 1;
            Page->Objects.push_back(b);
            return b;
        };
        if (headers && horizontal) {
            // A page header already on the page is kept and no second one is added.
            if (!rpBandExists(btPageHeader)) newBand(btPageHeader, Page->TopMargin());
            newBand(btMasterData, Page->TopMargin() + 72)->FormatStr = rpFindDataSetName(dataSet);
        } else {
            newBand(btMasterData, Page->TopMargin())->FormatStr = rpFindDataSetName(dataSet);
        }
    }
    // Counted again from the flags, because the new texts and bands were created selected without
    // touching SelNum, which SelectionChanged reads.
    SelNum = 0;
    for (TrpView* v : Page->Objects) SelNum += v->Selected ? 1 : 0;
    SelectionChanged();
    rpSortBands(Page);
    PageView->GetMultipleSelected();
    RedrawPage();
    // Recorded at the end, when the new objects are in their final places and still selected.
    AddUndoAction(acInsert);
}
