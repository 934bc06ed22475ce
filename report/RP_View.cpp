/*
 * Shows a report's finished pages in a window where they can be zoomed, scrolled, searched,
 * edited, saved and printed. The window takes the page list out of the report and leaves an empty
 * one there; work that needs the report to hold its pages gives the list back first and takes it
 * again afterwards. FormResize computes a rectangle per page in unscrolled coordinates, the scroll
 * bars supply the offsets FOfx and FOfy, and PaintPages adds the two. TrpPreview shows the same
 * window's inner panel inside another form, and rpRegisterPreview installs the hooks through which
 * callers open the preview and the pick lists.
 */
#include "report/RP_View.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "gui/DialogSeam.h"
#include "gui/Printers.h"
#include "report/RP_EMF.h"
#include "report/RP_PrDlg.h"
#include "report/RP_Report.h"
#include "report/RP_Srch.h"
#include "report/RP_Vars.h"
#include "rtl/Registry.h"
#include "rtl/SysUtils.h"
#include "win/Windows.h"

// The zoom a view starts with: N3Click stores both values and ResetView copies them into the
// window. Mode 0 uses the scale as it stands, while modes 1 to 3 have FormResize compute it from
// the box size.
double rpLastScale = 1.0;
int rpLastZoomMode = 0;

namespace {

constexpr TColor clPageGrey = 0x808080;
const char* const rpRegistryBase = "Software\\DovoRurazu\\";
const char* const rpDesignerFormName = "rpDesignerForm";

// Rounds halves away from zero, so 2.5 becomes 3. Layout and painting both use it for scaled
// sizes.
int Round(double v)
{
    return static_cast<int>(std::lround(v));
}

}  // namespace

// ---------------------------------------------------------------------------
// TrpScrollBar

TrpScrollBar::TrpScrollBar(TComponent* owner, bool vertical) : TCustomControl(owner), FVertical(vertical)
{
    SetBounds(0, 0, vertical ? 16 : 100, vertical ? 100 : 16);
}

void TrpScrollBar::SetMax(int value)
{
    // The new limit must be set before SetPosition, which clamps to it. Lowering the limit from
    // 500 to 200 with the bar at 300 moves it to 200 and fires OnChange.
    FMax = std::max(0, value);
    if (FPosition > FMax) SetPosition(FMax);
    Invalidate();
}

void TrpScrollBar::SetPosition(int value)
{
    // Callers may pass positions beyond either end, as the arrow keys and page jumps do. OnChange
    // fires only when the clamped value differs, so code that relies on the handler's side effects
    // gets none from setting the same position again.
    value = std::clamp(value, 0, FMax);
    if (value == FPosition) return;
    FPosition = value;
    Invalidate();
    if (OnChange) OnChange(this);
}

TRect TrpScrollBar::ThumbRect() const
{
    const int length = FVertical ? GetHeight() : GetWidth();
    // The thumb's share of the track is the visible share of the content. A track of 400 with FMax
    // 400 gives 400 * 400 / 800 = 200, and position 100 puts its start at 200 * 100 / 400 = 50. At
    // FMax the thumb ends at the end of the track; with no range it fills the track.
    const int thumb = std::max(8, FMax > 0 ? length * length / (length + FMax) : length);
    const int start = FMax > 0 ? (length - thumb) * FPosition / FMax : 0;
    return FVertical ? TRect{0, start, GetWidth(), start + thumb} : TRect{start, 0, start + thumb, GetHeight()};
}

void TrpScrollBar::Paint()
{
    TCanvas* c = GetCanvas();
    c->GetBrush()->SetColor(clBtnFace);
    c->FillRect(GetClientRect());
    if (!GetEnabled()) return;
    TRect r = ThumbRect();
    c->GetBrush()->SetColor(clBtnShadow);
    c->FillRect(r);
}

void TrpScrollBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (!GetEnabled() || button != TMouseButton::mbLeft) return;
    const TRect t = ThumbRect();
    const int at = FVertical ? y : x;
    const int start = FVertical ? t.Top : t.Left;
    const int end = FVertical ? t.Bottom : t.Right;
    // A press before the thumb goes back one large step and a press after it goes forward one. A
    // press on the thumb does nothing.
    if (at < start)
        SetPosition(FPosition - LargeChange);
    else if (at >= end)
        SetPosition(FPosition + LargeChange);
}

// ---------------------------------------------------------------------------
// TrpPBox

TrpPBox::TrpPBox(TComponent* owner, TrpPreviewForm* preview) : TPanel(owner), FPreview(preview)
{
    SetBevelInner(TBevelCut::bvNone);
    SetBevelOuter(TBevelCut::bvNone);
    SetColor(clPageGrey);
    // Without this style a second quick press counts as another single click, and DblClick would
    // not reach the page editor.
    ControlStyle.Include(TControlStyleFlag::csDoubleClicks);
}

void TrpPBox::Paint()
{
    FPreview->PaintPages(GetCanvas());
}

void TrpPBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TPanel::MouseDown(button, shift, x, y);
    FPreview->PageBoxMouseDown(button, x, y);
}

void TrpPBox::DblClick()
{
    TPanel::DblClick();
    FPreview->PageBoxDblClick();
}

// ---------------------------------------------------------------------------
// TrpPreviewForm: construction

TrpPreviewForm::TrpPreviewForm(TComponent* owner) : TForm(owner)
{
    SetName("rpPreviewForm");
    SetBounds(0, 0, 640, 480);
    // The form sees keys before the focused control does, so FormKeyDown works wherever the focus
    // is.
    KeyPreview = true;

    // The controls must exist before the handlers below are attached, since these lines go through
    // the pointers that the three Create methods fill in.
    CreateToolBar();
    CreatePreviewArea();
    CreateZoomMenu();

    OpenDialog = new TOpenDialog(this);
    OpenDialog->SetName("OpenDialog");
    SaveDialog = new TSaveDialog(this);
    SaveDialog->SetName("SaveDialog");

    ZoomBtn->OnClick = [this](TObject* s) { ZoomBtnClick(s); };
    LoadBtn->OnClick = [this](TObject* s) { LoadBtnClick(s); };
    SaveBtn->OnClick = [this](TObject* s) { SaveBtnClick(s); };
    PrintBtn->OnClick = [this](TObject* s) { PrintBtnClick(s); };
    FindBtn->OnClick = [this](TObject* s) { FindBtnClick(s); };
    HelpBtn->OnClick = [this](TObject* s) { HelpBtnClick(s); };
    ExitBtn->OnClick = [this](TObject* s) { ExitBtnClick(s); };
    PgUp->OnClick = [this](TObject* s) { PgUpClick(s); };
    PgDown->OnClick = [this](TObject* s) { PgDownClick(s); };
    VScrollBar->OnChange = [this](TObject* s) { VScrollBarChange(s); };
    HScrollBar->OnChange = [this](TObject* s) { HScrollBarChange(s); };
    FPBox->OnResize = [this](TObject* s) { FormResize(s); };
    OnKeyDown = [this](TObject* s, uint16_t& key, TShiftState shift) { FormKeyDown(s, key, shift); };
    FHelpTool = std::make_unique<TrpHelpTool>(this, HelpBtn);
    OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int y) { FHelpTool->MouseDown(x, y); };
}

// The tool bar along the top: its buttons and separators.
void TrpPreviewForm::CreateToolBar()
{
    TopPanel = rpNewControl<TPanel>(this, this, "TopPanel", 0, 0, 640, 29);
    TopPanel->SetAlign(TAlign::alTop);
    TopPanel->SetBevelOuter(TBevelCut::bvNone);
    Bevel2 = rpNewControl<TPanel>(this, TopPanel, "Bevel2", 0, 0, 640, 2);
    Bevel2->SetAlign(TAlign::alTop);
    Bevel2->SetBevelOuter(TBevelCut::bvLowered);
    Panel1 = rpNewControl<TPanel>(this, TopPanel, "Panel1", 0, 2, 640, 27);
    Panel1->SetAlign(TAlign::alClient);
    Panel1->SetBevelOuter(TBevelCut::bvNone);

    // Left-aligned items line up in the order they are placed, so each goes
    // to the right edge of the previous one.
    int x = 0;
    auto button = [&](const char* name, const std::string& hint, int tag, int width) {
        auto* b = rpNewControl<TrpTBButton>(this, Panel1, name, x, 0, width, 27);
        b->SetHint(hint);
        b->SetShowHint(true);
        b->Tag = tag;
        x += width;
        return b;
    };
    auto separator = [&](const char* name) {
        auto* s = rpNewControl<TrpTBSeparator>(this, Panel1, name, x, 0, 8, 27);
        x += 8;
        return s;
    };
    ZoomBtn = button("ZoomBtn", "Scale", 200, 50);
    rpTBSeparator1 = separator("rpTBSeparator1");
    LoadBtn = button("LoadBtn", "Open report", 201, 44);
    LoadBtn->SetCaption("Open");
    SaveBtn = button("SaveBtn", "Save report", 202, 44);
    SaveBtn->SetCaption("Save");
    PrintBtn = button("PrintBtn", "Print report", 203, 44);
    PrintBtn->SetCaption("Print");
    rpTBSeparator2 = separator("rpTBSeparator2");
    FindBtn = button("FindBtn", "Find text", 204, 44);
    FindBtn->SetCaption("Find");
    HelpBtn = button("HelpBtn", "Show help", 0, 27);
    HelpBtn->SetCaption("?");
    rpTBSeparator3 = separator("rpTBSeparator3");
    ExitBtn = button("ExitBtn", "Close preview", 205, 52);
    ExitBtn->SetCaption("Close");
    // Left-aligned items keep the order of their left edges.
    int left = 0;
    for (TControl* c : std::initializer_list<TControl*>{ZoomBtn, rpTBSeparator1, LoadBtn, SaveBtn, PrintBtn,
                                                        rpTBSeparator2, FindBtn, HelpBtn, rpTBSeparator3, ExitBtn}) {
        c->SetLeft(left);
        left += c->GetWidth();
    }
    Panel1->Realign();
}

// The page box with its scroll bars, page buttons and status label.
void TrpPreviewForm::CreatePreviewArea()
{
    PreviewPanel = rpNewControl<TPanel>(this, this, "PreviewPanel", 0, 29, 640, 451);
    PreviewPanel->SetAlign(TAlign::alClient);
    PreviewPanel->SetBevelOuter(TBevelCut::bvNone);
    BPanel = rpNewControl<TPanel>(this, PreviewPanel, "BPanel", 0, 434, 640, 17);
    BPanel->SetAlign(TAlign::alBottom);
    BPanel->SetBevelOuter(TBevelCut::bvNone);
    Bevel1 = rpNewControl<TPanel>(this, BPanel, "Bevel1", 0, 0, 100, 17);
    Bevel1->SetBevelOuter(TBevelCut::bvLowered);
    Bevel1->Tag = 206;
    Label1 = rpNewControl<TLabel>(this, Bevel1, "Label1", 4, 1, 92, 15);
    Label1->Tag = 206;
    HScrollBar = new TrpScrollBar(this, false);
    HScrollBar->SetName("HScrollBar");
    HScrollBar->SetParent(BPanel);
    // Starts right of the 100 pixel wide page label. FormResize keeps this left edge and adjusts
    // only the width.
    HScrollBar->SetBounds(100, 0, 540, 17);

    ScrollBox1 = rpNewControl<TPanel>(this, PreviewPanel, "ScrollBox1", 0, 0, 640, 434);
    ScrollBox1->SetAlign(TAlign::alClient);
    ScrollBox1->SetBevelOuter(TBevelCut::bvNone);
    RPanel = rpNewControl<TPanel>(this, ScrollBox1, "RPanel", 624, 0, 16, 434);
    RPanel->SetAlign(TAlign::alRight);
    RPanel->SetBevelOuter(TBevelCut::bvNone);
    VScrollBar = new TrpScrollBar(this, true);
    VScrollBar->SetName("VScrollBar");
    VScrollBar->SetParent(RPanel);
    VScrollBar->SetBounds(0, 0, 16, 401);
    PgUp = rpNewControl<TrpSpeedButton>(this, RPanel, "PgUp", 0, 402, 16, 16);
    PgUp->SetCaption("\xE2\x96\xB2");   // ▲
    PgDown = rpNewControl<TrpSpeedButton>(this, RPanel, "PgDown", 0, 418, 16, 16);
    PgDown->SetCaption("\xE2\x96\xBC");   // ▼
    FPBox = new TrpPBox(this, this);
    FPBox->SetName("PBox");
    FPBox->SetParent(ScrollBox1);
    FPBox->SetAlign(TAlign::alClient);
    FPBox->Tag = 207;
}

// The pop-up menu of scales and page commands.
void TrpPreviewForm::CreateZoomMenu()
{
    ProcMenu = new TPopupMenu(this);
    ProcMenu->SetName("ProcMenu");
    // Radio items share one group and one handler, N3Click, which reads the choice from Tag: 1 to
    // 3 are fitting modes, larger numbers are percentages. A new scale therefore needs only
    // another item with its percentage as tag.
    auto item = [&](const char* name, int tag, const std::string& caption, bool radio) {
        auto* i = new TMenuItem(this);
        i->SetName(name);
        i->Tag = tag;
        i->SetCaption(caption);
        if (radio) {
            i->SetRadioItem(true);
            i->GroupIndex = 1;
            i->OnClick = [this](TObject* s) { N3Click(s); };
        }
        ProcMenu->GetItems()->Add(i);
        return i;
    };
    N2001 = item("N2001", 200, "200%", true);
    N1501 = item("N1501", 150, "150%", true);
    N1001 = item("N1001", 100, "100%", true);
    N1001->SetChecked(true);
    N751 = item("N751", 75, "75%", true);
    N501 = item("N501", 50, "50%", true);
    N251 = item("N251", 25, "25%", true);
    N101 = item("N101", 10, "10%", true);
    N1 = item("N1", 1, "&Page width", true);
    N2 = item("N2", 2, "&Whole page", true);
    N3 = item("N3", 3, "&Two pages", true);
    // N4 to N7 are shown and hidden together as the page commands. FormKeyDown looks at N5 to tell
    // whether they are available.
    N4 = item("N4", 0, "-", false);
    N5 = item("N5", 0, "Edit page", false);
    N5->OnClick = [this](TObject* s) { EditBtnClick(s); };
    N6 = item("N6", 0, "Add page", false);
    N6->OnClick = [this](TObject* s) { NewPageBtnClick(s); };
    N7 = item("N7", 0, "Delete page", false);
    N7->OnClick = [this](TObject* s) { DelPageBtnClick(s); };
}

TrpPreviewForm::~TrpPreviewForm()
{
    // The window owns the list it last took; the report owns only the one that TakePages put in
    // its place.
    delete FPages;
    FPages = nullptr;
}

void TrpPreviewForm::DoClose(TCloseAction& action)
{
    TForm::DoClose(action);
    // Only a free-standing modeless window frees itself on closing. A modal one is deleted by the
    // code that opened it and an embedded one by its TrpPreview, so freeing it here as well would
    // delete it twice.
    if (!IsModal() && !GetParent()) action = TCloseAction::caFree;
}

bool TrpPreviewForm::DesignerExists() const
{
    return static_cast<bool>(rpDesignReportProc);
}

int TrpPreviewForm::BoxWidth() const
{
    return FPBox->GetWidth();
}

int TrpPreviewForm::BoxHeight() const
{
    return FPBox->GetHeight();
}

// ---------------------------------------------------------------------------
// Showing and holding pages

void TrpPreviewForm::ShowPreview(TrpReport* report)
{
    // The pages must be taken first, because ResetView returns at once when the window holds none.
    TakePages(report);
    const bool designing = report->ComponentState().Contains(TComponentStateFlag::csDesigning);
    // For a report in design mode the PreviewButtons set is ignored and the buttons keep the
    // visibility they have.
    if (!designing) {
        const TrpPreviewButtons& b = report->PreviewButtons;
        ZoomBtn->SetVisible(b.Contains(TrpPreviewButton::pbZoom));
        LoadBtn->SetVisible(b.Contains(TrpPreviewButton::pbLoad));
        SaveBtn->SetVisible(b.Contains(TrpPreviewButton::pbSave));
        PrintBtn->SetVisible(b.Contains(TrpPreviewButton::pbPrint));
        FindBtn->SetVisible(b.Contains(TrpPreviewButton::pbFind));
        HelpBtn->SetVisible(b.Contains(TrpPreviewButton::pbHelp));
        ExitBtn->SetVisible(b.Contains(TrpPreviewButton::pbExit));
        rpTBSeparator1->SetVisible(ZoomBtn->GetVisible());
        rpTBSeparator3->SetVisible(FindBtn->GetVisible() || HelpBtn->GetVisible());
    }
    PrintBtn->SetEnabled(Printer()->GetPrinters()->GetCount() > 0);
    const bool designer = DesignerExists();
    for (TMenuItem* i : {N4, N5, N6, N7}) i->SetVisible(designer);
    // A fixed InitialZoom overwrites the remembered mode, which ResetView reads just below, and so
    // also becomes the starting mode of later windows. With pzDefault the last choice stands.
    switch (report->InitialZoom) {
    case TrpPreviewZoom::pzPageWidth: rpLastZoomMode = 1; break;
    case TrpPreviewZoom::pzOnePage: rpLastZoomMode = 2; break;
    case TrpPreviewZoom::pzTwoPages: rpLastZoomMode = 3; break;
    case TrpPreviewZoom::pzDefault: break;
    }
    ResetView();
    VScrollBar->SetPosition(0);
    HScrollBar->SetPosition(0);

    bool gray = report->GrayedButtons;
    if (designer) {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        // When a designer is present, its stored setting replaces the report's GrayedButtons. A
        // missing key or value counts as off.
        gray = false;
        std::string key = "\\";
        key.append(rpRegistryBase).append(Application->GetTitle()).append("\\Form\\").append(rpDesignerFormName);
        if (reg.OpenKeyReadOnly(key) && reg.ValueExists("GrayButtons"))
            gray = reg.ReadString("GrayButtons") == "1";
    }
    for (int i = 0; i < Panel1->GetControlCount(); ++i)
        if (auto* b = dynamic_cast<TrpSpeedButton*>(Panel1->GetControl(i))) b->SetGrayedInactive(gray);

    // ShowModal returns when the window is closed, Show right away. In the second case the report
    // must outlive the window, which goes on using FReport.
    if (report->ModalPreview)
        ShowModal();
    else
        Show();
}

// Moves the report's page list into the window, frees the list held before and gives the report a
// new empty one, so each side owns a list of its own. After ReturnPages FPages is null, so the
// delete has no effect and the returned list survives the round trip.
void TrpPreviewForm::TakePages(TrpReport* report)
{
    FReport = report;
    delete FPages;
    FPages = report->EMFPages;
    report->EMFPages = new TrpEMFPages(report);
}

// The reverse of TakePages: the report's placeholder list is freed and the window's list takes its
// place. FPages becomes null so that the list has one owner, and handlers that test FPages do
// nothing until TakePages runs again. If the window holds no list, the report gets an empty one.
void TrpPreviewForm::ReturnPages()
{
    if (!FReport) return;
    delete FReport->EMFPages;
    FReport->EMFPages = FPages ? FPages : new TrpEMFPages(FReport);
    FPages = nullptr;
}

void TrpPreviewForm::TickZoomItems()
{
    for (int i = 0; i < ProcMenu->GetItems()->GetCount(); ++i) {
        TMenuItem* item = ProcMenu->GetItems()->GetItem(i);
        if (!item->GetRadioItem()) continue;
        // In a fitting mode the item whose tag is the mode is ticked. Otherwise the tag is
        // compared with the percentage, so scale 0.75 ticks the item tagged 75, and a scale
        // without an item ticks none. Requiring a tag above 3 keeps a scale of 1 to 3 percent from
        // ticking a mode.
        if (FZoomMode >= 1 && FZoomMode <= 3)
            item->SetChecked(item->Tag == FZoomMode);
        else
            item->SetChecked(item->Tag > 3 && item->Tag == FScale * 100);
    }
}

void TrpPreviewForm::ResetView()
{
    if (!FPages) return;
    FScale = rpLastScale;
    FZoomMode = rpLastZoomMode;
    TickZoomItems();
    FCurPage = 1;
    UpdatePageLabel();
    // The offsets are cleared directly because a bar that already stands at 0 does not fire
    // OnChange, and the handlers would then not reset them.
    FOfx = FOfy = 0;
    FLastV = FLastH = 0;
    VScrollBar->SetPosition(0);
    HScrollBar->SetPosition(0);
    FormResize(this);
    // Marks each page as not shown and passes Draw an empty rectangle, the same treatment
    // PaintPages gives to pages out of view. The next paint decides afresh which pages are
    // visible.
    for (int i = 0; i < FPages->GetCount(); ++i) {
        FPages->GetPageInfo(i)->Visible = false;
        FPages->Draw(i, FPBox->GetCanvas(), TRect{});
    }
    FPBox->Invalidate();
}

// ---------------------------------------------------------------------------
// Layout and scrolling

void TrpPreviewForm::FormResize(TObject*)
{
    if (!FPages || FPages->GetCount() == 0) return;
    // Moving the scroll bars below can ask for a repaint while rectangles are changing; PaintPages
    // draws nothing until FReady is set again.
    FReady = false;
    const int bw = BoxWidth(), bh = BoxHeight();
    // The fitting modes measure the current page only, and its scale then applies to all pages.
    // The lower limit of 1 on the sizes avoids a division by zero.
    const TrpPageInfo* cur = FPages->GetPageInfo(std::clamp(FCurPage, 1, FPages->GetCount()) - 1);
    const double pw = std::max(1, cur->PrnInfo.PPgWidth), ph = std::max(1, cur->PrnInfo.PPgHeight);
    // The constants are the 10 pixel gaps around the pages. In a box 820 wide, a page of 800 gets
    // scale (820 - 20) / 800 = 1.0 in mode 1 and (820 - 30) / 1600, about 0.49, in mode 3. Mode 2
    // fits the height alone, so a wide page may still need the horizontal bar.
    switch (FZoomMode) {
    case 1: FScale = (bw - 20) / pw; break;
    case 2: FScale = (bh - 20) / ph; break;
    case 3: FScale = (bw - 30) / (2 * pw); break;
    default: break;
    }
    ZoomBtn->SetCaption(std::to_string(Round(FScale * 100)) + "%");

    const int count = FPages->GetCount();
    // Finds q, the largest number of pages that fit side by side. In a box 1000 wide with pages
    // scaled to 300, g runs through 320, 630 and 940, and the fourth page would reach 1250, so q
    // is 3.
    int q = 0, c = 0, x = 10;
    for (int i = 0; i < count; ++i) {
        const int g = Round(FPages->GetPageInfo(i)->PrnInfo.PPgWidth * FScale) + x + 10;
        if (g > bw) {
            q = std::max(q, c);
            c = 0;
            x = 10;
        } else {
            x = g;
            ++c;
            if (i == count - 1) q = std::max(q, c);
        }
    }
    // A page wider than the box still gets a row to itself. Modes 2 and 3 then fix the number per
    // row at one and two, whatever the count above found.
    if (q == 0) q = 1;
    if (FZoomMode == 2) q = 1;
    if (FZoomMode == 3) q = 2;

    int y = 10, maxRight = 0, maxBottom = 0;
    for (int row = 0; row * q < count; ++row) {
        x = 10;
        int tallest = 0;
        for (int i = row * q; i < std::min(count, row * q + q); ++i) {
            TrpPageInfo* info = FPages->GetPageInfo(i);
            const int w = Round(info->PrnInfo.PPgWidth * FScale), h = Round(info->PrnInfo.PPgHeight * FScale);
            // In a single column a page narrower than the box is centred: width 800 in a box of
            // 1000 starts at 100. Otherwise pages follow each other from the left with 10 pixel
            // gaps.
            const int left = (q == 1 && w < bw) ? (bw - w) / 2 : x;
            info->R = TRect{left, y, left + w, y + h};
            x += w + 10;
            tallest = std::max(tallest, h);
            maxRight = std::max(maxRight, info->R.Right);
            maxBottom = std::max(maxBottom, info->R.Bottom);
        }
        // The next row starts below the tallest page of this one, so pages of different heights do
        // not overlap.
        y += tallest + 10;
    }

    // Stacks the bar and the two buttons from the bottom up. With a panel 434 high, PgDown sits at
    // 418, PgUp at 402 and the bar is 401 high.
    PgDown->SetTop(RPanel->GetHeight() - 16);
    PgUp->SetTop(PgDown->GetTop() - 16);
    VScrollBar->SetHeight(PgUp->GetTop() - 1);
    HScrollBar->SetWidth(BPanel->GetWidth() - HScrollBar->GetLeft() -
                         (RPanel->GetVisible() ? VScrollBar->GetWidth() : 0));

    // The extra 10 leaves a margin after the last page when scrolled to the end: pages reaching
    // 1100 in a box of 1000 give a range of 110. If everything fits, the range is 0 and the bar is
    // disabled, which also hides its thumb.
    const int hRange = maxRight > bw ? maxRight - bw + 10 : 0;
    const int vRange = maxBottom > bh ? maxBottom - bh + 10 : 0;
    HScrollBar->SetMax(hRange);
    HScrollBar->SetEnabled(hRange != 0);
    VScrollBar->SetMax(vRange);
    VScrollBar->SetEnabled(vRange != 0);
    // The new layout has moved the pages, so the view goes to the top of the current one; the
    // position within that page is not kept.
    ScrollToCurrentPage();
    FReady = true;
}

void TrpPreviewForm::ScrollToCurrentPage()
{
    if (!FPages || FCurPage < 1 || FCurPage > FPages->GetCount()) return;
    const int current = FCurPage;
    // Leaves the 10 pixel gap visible above the page. SetPosition clamps the value, so a page near
    // the end may not come up to the top of the box.
    VScrollBar->SetPosition(FPages->GetPageInfo(FCurPage - 1)->R.Top - 10);
    // Scrolling picks the page at the top; the page asked for stays current.
    FCurPage = current;
    UpdatePageLabel();
}

void TrpPreviewForm::UpdatePageLabel()
{
    Label1->SetCaption("Page " + std::to_string(FCurPage) + "/" +
                       std::to_string(FPages ? FPages->GetCount() : 0));
}

void TrpPreviewForm::VScrollBarChange(TObject*)
{
    const int pos = VScrollBar->GetPosition();
    FOfy = -pos;
    FLastV = pos;
    if (FPages) {
        for (int i = 0; i < FPages->GetCount(); ++i) {
            const TRect& r = FPages->GetPageInfo(i)->R;
            if (r.Top < 11 - FOfy && 11 - FOfy < r.Bottom) {
                FCurPage = i + 1;
                break;
            }
        }
    }
    UpdatePageLabel();
    FPBox->Invalidate();
}

void TrpPreviewForm::HScrollBarChange(TObject*)
{
    const int pos = HScrollBar->GetPosition();
    FOfx = -pos;
    FLastH = pos;
    FPBox->Invalidate();
}

void TrpPreviewForm::PgUpClick(TObject*)
{
    // Steps by page number, not by row. With two pages in a row, going from page 4 to page 3
    // changes the label but not the scroll position if their row is already at the top.
    if (FCurPage > 1) --FCurPage;
    UpdatePageLabel();
    ScrollToCurrentPage();
}

void TrpPreviewForm::PgDownClick(TObject*)
{
    if (FPages && FCurPage < FPages->GetCount()) ++FCurPage;
    UpdatePageLabel();
    ScrollToCurrentPage();
}

// ---------------------------------------------------------------------------
// Commands

void TrpPreviewForm::ZoomBtnClick(TObject*)
{
    for (TMenuItem* i : {N4, N5, N6, N7}) i->SetVisible(false);
    // The button's position is relative to its parent, so the parent converts it to screen
    // coordinates. The menu opens 2 pixels below the button.
    const TPoint p = ZoomBtn->GetParent()->ClientToScreen(TPoint{ZoomBtn->GetLeft(), ZoomBtn->GetTop() + ZoomBtn->GetHeight() + 2});
    ProcMenu->Popup(p.X, p.Y);
}

void TrpPreviewForm::N3Click(TObject* sender)
{
    if (!FPages) return;
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item) return;
    FOfx = 0;
    const int tag = item->Tag;
    // Tags 1 to 3 choose a fitting mode and leave the scale to FormResize; tag 150 sets mode 0 and
    // scale 1.5.
    if (tag >= 1 && tag <= 3) {
        FZoomMode = tag;
    } else {
        FZoomMode = 0;
        FScale = tag / 100.0;
    }
    item->SetChecked(true);
    TickZoomItems();
    HScrollBar->SetPosition(0);
    FormResize(this);
    // Stored after FormResize because a fitting mode gets its scale only there.
    rpLastScale = FScale;
    rpLastZoomMode = FZoomMode;
    FPBox->Invalidate();
}

void TrpPreviewForm::LoadBtnClick(TObject*)
{
    if (!FPages) return;
    OpenDialog->Filter = "Report file (*.rlp)|*.rlp";
    if (OpenDialog->Execute()) LoadPreparedFile(OpenDialog->FileName);
}

void TrpPreviewForm::LoadPreparedFile(const std::string& fileName)
{
    if (!FReport) return;
    // The old pages are freed before the file is read. With FPages null, an exception from the
    // load leaves the window without pages instead of with a pointer to freed ones.
    delete FPages;
    FPages = nullptr;
    FReport->LoadPreparedReport(fileName);
    TakePages(FReport);
    FCurPage = 1;
    FormResize(this);
    UpdatePageLabel();
    ScrollToCurrentPage();
    FPBox->Invalidate();
}

void TrpPreviewForm::SaveBtnClick(TObject*)
{
    if (!FPages) return;
    SaveDialog->Filter = "Report file (*.rlp)|*.rlp";
    SaveDialog->FilterIndex = 1;
    if (SaveDialog->Execute()) SavePreparedFile(SaveDialog->FileName);
}

void TrpPreviewForm::SavePreparedFile(const std::string& fileName)
{
    if (!FReport) return;
    // An extension already typed is replaced, not added to: both list.txt and list become
    // list.rlp.
    const std::string name = std::filesystem::path(fileName).replace_extension(".rlp").string();
    // The report saves the pages it holds, so they are lent to it for the call and taken back
    // whether or not it succeeds. Unlike WithPagesReturned, this leaves page, zoom and scroll
    // position as they are.
    ReturnPages();
    try {
        FReport->SavePreparedReport(name);
    } catch (...) {
        TakePages(FReport);
        throw;
    }
    TakePages(FReport);
}

void TrpPreviewForm::PrintBtnClick(TObject*)
{
    if (!FPages || !FReport || Printer()->GetPrinters()->GetCount() == 0) return;
    // Read before the dialog opens, since the user may choose another printer there; the
    // comparison below shows whether that happened.
    const int oldIndex = Printer()->GetPrinterIndex();
    auto dialog = std::make_unique<TrpPrintForm>(nullptr);
    if (dialog->ShowModal() != mrOk) return;
    const int newIndex = Printer()->GetPrinterIndex();
    // Pages are formed again only for a different printer and a report that can be rebuilt. In
    // other cases the pages on screen are printed as they are.
    if (newIndex != oldIndex && FReport->CanRebuild) {
        if (!FReport->ChangePrinter(oldIndex, newIndex)) return;
        // The pages formed for the old printer are dropped here. PrepareReport leaves its new ones
        // in the report, so each path below calls TakePages to bring them into the window.
        delete FPages;
        FPages = nullptr;
        bool formed = false;
        try {
            formed = FReport->PrepareReport();
        } catch (...) {
            // The window holds what the failed forming left: no page.
            TakePages(FReport);
            ResetView();
            throw;
        }
        if (!formed) {
            // The pages formed before a cancel or an error are not the report
            // for this printer: none is printed. After an error none is kept,
            // as when the report is shown.
            if (rpErrorOccured) FReport->EMFPages->Clear();
            TakePages(FReport);
            ResetView();
            if (rpErrorOccured)
                Application->MessageBox(rpErrorText, "Error", MB_OK | MB_ICONSTOP);
            else
                Application->MessageBox("The report was not printed: forming it for the printer chosen was cancelled.",
                                        "Print", MB_OK | MB_ICONINFORMATION);
            return;
        }
        TakePages(FReport);
    }
    // Stays empty when neither RB2 nor RB3 is chosen. RB2 gives the current page's number counted
    // from 1, RB3 the text typed in E2.
    std::string pages;
    if (dialog->RB2->GetChecked())
        pages = std::to_string(FCurPage);
    else if (dialog->RB3->GetChecked())
        pages = dialog->E2->GetText();
    // The copy count is read before the pages are handed over, so a bad
    // count leaves the window holding its pages.
    const int copies = DecimalStrToInt(dialog->E1->GetText());
    if (copies > rpMaxCopies)
        throw EConvertError("'" + dialog->E1->GetText() + "' is too many copies: at most " +
                            std::to_string(rpMaxCopies) + " are printed at a time");
    TrpReport* report = FReport;
    WithPagesReturned([&] { report->PrintPreparedReportDlg(pages, copies); });
}

// Runs work while the report holds the pages, then takes them back, on an exception before passing
// it on. The view starts again at page 1 because work may have changed the pages. Callers check
// FReport first, since TakePages uses it without a test.
void TrpPreviewForm::WithPagesReturned(const std::function<void()>& work)
{
    TrpReport* report = FReport;
    ReturnPages();
    try {
        work();
    } catch (...) {
        TakePages(report);
        ResetView();
        throw;
    }
    TakePages(report);
    ResetView();
}

void TrpPreviewForm::ExitBtnClick(TObject*)
{
    // A modal window ends by its result, which makes ShowModal return. A modeless one goes through
    // Close and so through DoClose, which decides whether it frees itself.
    if (FReport && IsModal())
        SetModalResult(mrOk);
    else
        Close();
}

void TrpPreviewForm::SetFind(const std::string& text, bool caseSensitive, bool fromFirstPage)
{
    FCaseSensitive = caseSensitive;
    // For a search without regard to case the text is stored in upper case; SearchPage converts
    // each line the same way before comparing.
    FFindStr = caseSensitive ? text : AnsiUpperCase(text);
    if (fromFirstPage) {
        FSearchPage = 0;
        FResumeRecord = 0;
    } else if (FCurPage != FSearchPage + 1) {
        // FSearchPage counts from 0 and FCurPage from 1. If another page is current than the one
        // searched last, the search begins at its top; on the same page FResumeRecord is kept, so
        // the search goes on after the last hit.
        FSearchPage = FCurPage - 1;
        FResumeRecord = 0;
    }
}

void TrpPreviewForm::FindBtnClick(TObject*)
{
    if (!FReport) return;
    auto dialog = std::make_unique<TrpPreviewSearchForm>(nullptr);
    if (dialog->ShowModal() != mrOk) return;
    SetFind(dialog->Edit1->GetText(), dialog->CB1->GetChecked(), dialog->RB1->GetChecked());
    FindNext();
}

bool TrpPreviewForm::SearchPage(int index)
{
    TrpPageInfo* info = FPages->GetPageInfo(index);
    // The page's objects may not be loaded yet; this call must fill info->Page before the loop
    // below walks them.
    if (!info->Page) FPages->ObjectsToPage(index);
    // Each object is one drawing record, followed by one text record per
    // line of its text.
    int record = 0;
    TStringList shown;
    for (TrpView* v : info->Page->Objects) {
        ++record;
        v->GetShownText(&shown);
        for (int l = 0; l < shown.GetCount(); ++l, ++record) {
            const std::string line = FCaseSensitive ? shown.Get(l) : AnsiUpperCase(shown.Get(l));
            // Records before FResumeRecord were covered by the previous search. As a hit resumes
            // at the following record, several matches within one line count as one hit.
            if (record < FResumeRecord || FFindStr.empty() || line.find(FFindStr) == std::string::npos) continue;
            FHit = true;
            // In unscaled page units; FindNext multiplies by FScale to get screen positions.
            FHitBounds = TRect{v->Left, v->Top, v->Left + v->Width, v->Top + v->Height};
            FResumeRecord = record + 1;
            return true;
        }
    }
    return false;
}

void TrpPreviewForm::FindNext()
{
    if (!FPages) return;
    FReady = false;
    FHit = false;
    // FSearchPage stays on the page of a hit, so the next call continues there. After a search
    // without a hit it equals the page count, which matches no current page, so F3 starts again
    // from the page being shown.
    for (; FSearchPage < FPages->GetCount(); ++FSearchPage) {
        if (SearchPage(FSearchPage)) {
            FCurPage = FSearchPage + 1;
            UpdatePageLabel();
            const TRect& r = FPages->GetPageInfo(FSearchPage)->R;
            // Brings the hit to 10 pixels below the top of the box. A hit at 200 with scale 0.5 on
            // a page whose top is 510 gives 100 + 510 - 10 = 600.
            VScrollBar->SetPosition(Round(FHitBounds.Top * FScale) + r.Top - 10);
            HScrollBar->SetPosition(Round(FHitBounds.Left * FScale) + r.Left - 10);
            // Moving the vertical bar ran VScrollBarChange, which may have made another page
            // current, so the page of the hit is set once more.
            FCurPage = FSearchPage + 1;
            UpdatePageLabel();
            break;
        }
        TrpPageInfo* info = FPages->GetPageInfo(FSearchPage);
        info->Visible = false;
        FPages->Draw(FSearchPage, FPBox->GetCanvas(), TRect{});
        // The resume point belongs to the page of the last hit; following pages are searched from
        // their first record.
        FResumeRecord = 0;
    }
    FReady = true;
    FPBox->Invalidate();
}

void TrpPreviewForm::DelPageBtnClick(TObject*)
{
    // The last remaining page cannot be deleted, so this command does not leave the view empty.
    if (!FPages || FPages->GetCount() <= 1) return;
    if (Application->MessageBox("Remove this page?", "Confirm", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    FPages->Delete(FCurPage - 1);
    ResetView();
}

void TrpPreviewForm::NewPageBtnClick(TObject*)
{
    // The insertion below passes on the report's first page, so a report without pages of its own
    // cannot add one.
    if (!FPages || !FReport || FReport->Pages->GetCount() == 0) return;
    FPages->Insert(FCurPage - 1, FReport->Pages->GetPage(0));
    ResetView();
}

void TrpPreviewForm::HelpBtnClick(TObject*)
{
    FHelpTool->Start();
    HelpBtn->Perform(CM_MOUSELEAVE);
}

void TrpPreviewForm::Activate()
{
    // The flag keeps a second activation without a deactivation between from saving the designer's
    // help file as if it were the application's own.
    if (!FHelpFileTaken) FHelpFile = Application->GetHelpFile();
    FHelpFileTaken = true;
    Application->SetHelpFile(rpDesignerHelpFile);
    TForm::Activate();
}

void TrpPreviewForm::Deactivate()
{
    if (FHelpFileTaken) Application->SetHelpFile(FHelpFile);
    FHelpFileTaken = false;
    TForm::Deactivate();
}

void TrpPreviewForm::Dispatch(TMessage& message)
{
    TForm::Dispatch(message);
    // Messages can arrive while the constructor is still building controls, before FHelpTool
    // exists.
    if (FHelpTool) FHelpTool->WindowMessage(message);
}

// ---------------------------------------------------------------------------
// Keys and the page box

void TrpPreviewForm::FormKeyDown(TObject*, uint16_t& key, TShiftState shift)
{
    if (!FPages) return;
    const bool ctrl = shift.Contains(TShiftStateFlag::ssCtrl);
    // Moves the focus to the bar that the key is going to scroll, unless that bar is disabled or
    // cannot take it.
    if ((key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN) && VScrollBar->GetEnabled() &&
        VScrollBar->CanFocus())
        VScrollBar->SetFocus();
    if ((key == VK_LEFT || key == VK_RIGHT) && HScrollBar->GetEnabled() && HScrollBar->CanFocus())
        HScrollBar->SetFocus();
    // A handled key is set to 0 at the end, so the focused control does not act on it as well. The
    // default case also swallows other Ctrl combinations, while plain keys pass through.
    bool handled = true;
    switch (key) {
    case VK_UP: VScrollBar->SetPosition(VScrollBar->GetPosition() - VScrollBar->SmallChange); break;
    case VK_DOWN: VScrollBar->SetPosition(VScrollBar->GetPosition() + VScrollBar->SmallChange); break;
    case VK_LEFT: HScrollBar->SetPosition(HScrollBar->GetPosition() - HScrollBar->SmallChange); break;
    case VK_RIGHT: HScrollBar->SetPosition(HScrollBar->GetPosition() + HScrollBar->SmallChange); break;
    case VK_PRIOR:
        if (ctrl)
            PgUpClick(this);
        else
            VScrollBar->SetPosition(VScrollBar->GetPosition() - VScrollBar->LargeChange);
        break;
    case VK_NEXT:
        if (ctrl)
            PgDownClick(this);
        else
            VScrollBar->SetPosition(VScrollBar->GetPosition() + VScrollBar->LargeChange);
        break;
    case VK_SPACE: ZoomBtnClick(this); break;
    case VK_ESCAPE: ExitBtnClick(this); break;
    case VK_HOME:
        if (ctrl)
            VScrollBar->SetPosition(0);
        else
            handled = false;
        break;
    case VK_END:
        if (ctrl) {
            FCurPage = FPages->GetCount();
            UpdatePageLabel();
            ScrollToCurrentPage();
        } else {
            handled = false;
        }
        break;
    case VK_F3:
        if (!ctrl && !FFindStr.empty()) {
            // The same rule as in SetFind: after a move to another page the search starts at the
            // top of that page.
            if (FCurPage != FSearchPage + 1) {
                FSearchPage = FCurPage - 1;
                FResumeRecord = 0;
            }
            FindNext();
        }
        break;
    case VK_DELETE:
        if (ctrl) break;
        // Delete, and Insert below, act only while the page commands are shown in the menu;
        // otherwise the key is passed on.
        if (N5->GetVisible())
            DelPageBtnClick(this);
        else
            handled = false;
        break;
    case VK_INSERT:
        if (ctrl) break;
        if (N5->GetVisible())
            NewPageBtnClick(this);
        else
            handled = false;
        break;
    case 'O': if (ctrl) LoadBtnClick(this); else handled = false; break;
    case 'S': if (ctrl) SaveBtnClick(this); else handled = false; break;
    case 'P':
        if (ctrl) {
            // The shortcut does not go through the button, so its disabled state, set when there
            // is no printer, has to be checked here.
            if (PrintBtn->GetEnabled()) PrintBtnClick(this);
        } else {
            handled = false;
        }
        break;
    case 'F': if (ctrl) FindBtnClick(this); else handled = false; break;
    case 'E':
        if (ctrl && N5->GetVisible()) EditBtnClick(this);
        handled = ctrl;
        break;
    default: handled = ctrl; break;
    }
    if (handled) key = 0;
}

void TrpPreviewForm::PageBoxMouseDown(TMouseButton button, int x, int y)
{
    if (!FPages) return;
    if (button == TMouseButton::mbLeft) {
        // Turns box coordinates into the layout coordinates of the page rectangles. Scrolled down
        // by 600, FOfy is -600 and a click at y 50 becomes 650.
        const TPoint p{x - FOfx, y - FOfy};
        for (int i = 0; i < FPages->GetCount(); ++i) {
            const TRect& r = FPages->GetPageInfo(i)->R;
            if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom) {
                FCurPage = i + 1;
                ScrollToCurrentPage();
                UpdatePageLabel();
                break;
            }
        }
    } else if (button == TMouseButton::mbRight) {
        if (DesignerExists())
            for (TMenuItem* i : {N4, N5, N6, N7}) i->SetVisible(true);
        TPopupMenu* menu = ProcMenu;
        // When a TrpPreview hosts the panel and has its own pop-up menu, that menu opens instead
        // of the built-in one.
        if (PreviewPanel->GetParent() && PreviewPanel->GetParent() != this &&
            PreviewPanel->GetParent()->GetPopupMenu())
            menu = PreviewPanel->GetParent()->GetPopupMenu();
        const TPoint s = FPBox->ClientToScreen(TPoint{x, y});
        menu->Popup(s.X, s.Y);
    }
}

void TrpPreviewForm::PageBoxDblClick()
{
    if (DesignerExists()) EditBtnClick(this);
}

void TrpPreviewForm::EditBtnClick(TObject*)
{
    if (!FReport || !FPages || !FReport->ModifyPrepared) return;
    TrpReport* report = FReport;
    // FCurPage still names the page the user chose, because the view is reset only after the
    // editor has returned.
    WithPagesReturned([&] { report->EditPreparedReport(FCurPage - 1); });
}

void TrpPreviewForm::PaintPages(TCanvas* canvas)
{
    if (!FReady) return;
    const TRect box{0, 0, BoxWidth(), BoxHeight()};
    if (!FPages || FPages->GetCount() == 0) {
        canvas->GetBrush()->SetColor(clBtnFace);
        canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas->FillRect(box);
        return;
    }
    const TRect paintArea = canvas->GetClipRect();
    for (int i = 0; i < FPages->GetCount(); ++i) {
        TrpPageInfo* info = FPages->GetPageInfo(i);
        TRect r = info->R;
        OffsetRect(r, FOfx, FOfy);
        TRect common;
        // Only pages that touch the area being repainted count as visible, so a partial repaint
        // skips the rest. Pages wholly above the box or starting below 2000 are ruled out as well.
        info->Visible = !(r.Top > 2000 || r.Bottom < 0) && IntersectRect(common, r, paintArea);
    }
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas->GetBrush()->SetColor(clPageGrey);
    canvas->FillRect(box);
    canvas->GetPen()->SetColor(clBlack);
    canvas->GetPen()->SetWidth(1);
    canvas->GetBrush()->SetColor(clWhite);
    for (int i = 0; i < FPages->GetCount(); ++i) {
        TrpPageInfo* info = FPages->GetPageInfo(i);
        if (!info->Visible) continue;
        TRect r = info->R;
        OffsetRect(r, FOfx, FOfy);
        canvas->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
        // Draws a second black line just outside the right and bottom edges, which makes those two
        // sides look thicker than the others.
        canvas->MoveTo(r.Left + 1, r.Bottom);
        canvas->LineTo(r.Right, r.Bottom);
        canvas->LineTo(r.Right, r.Top + 1);
    }
    // Contents are drawn in a pass of their own, after the background and all page frames, so no
    // frame is painted over them.
    for (int i = 0; i < FPages->GetCount(); ++i) {
        TrpPageInfo* info = FPages->GetPageInfo(i);
        TRect r = info->R;
        OffsetRect(r, FOfx, FOfy);
        if (!info->Visible) {
            FPages->Draw(i, canvas, TRect{});
            continue;
        }
        // Without pgMargins the contents go into the printable part of the page instead of the
        // whole sheet. At scale 0.5 an OfsX of 20 shifts them 10 pixels right, and a PrnPgWidth of
        // 760 makes them 380 wide.
        if (!info->pgMargins) {
            const TrpPageMetrics& m = info->PrnInfo;
            r = Bounds(r.Left + Round(m.OfsX * FScale), r.Top + Round(m.OfsY * FScale),
                       Round(m.PrnPgWidth * FScale), Round(m.PrnPgHeight * FScale));
        }
        FPages->Draw(i, canvas, r);
    }
}

// ---------------------------------------------------------------------------
// TrpPreview

TrpPreview::TrpPreview(TComponent* owner) : TPanel(owner), FWindow(new TrpPreviewForm(nullptr))
{
    SetBevelOuter(TBevelCut::bvLowered);
    SetScrollBars(TScrollStyle::ssBoth);
}

TrpPreview::~TrpPreview()
{
    // PreviewPanel is owned by the window even while this panel is its parent, so it goes together
    // with the window.
    delete FWindow;
}

void TrpPreview::SetScrollBars(TScrollStyle value)
{
    FScrollBars = value;
    // BPanel also carries the page label and RPanel the two page buttons, so hiding a bar hides
    // these too.
    FWindow->BPanel->SetVisible(value == TScrollStyle::ssHorizontal || value == TScrollStyle::ssBoth);
    FWindow->RPanel->SetVisible(value == TScrollStyle::ssVertical || value == TScrollStyle::ssBoth);
}

void TrpPreview::ShowPreview(TrpReport* report)
{
    // Only the inner panel moves into this control; the tool bar stays behind in the window, which
    // is not shown itself. TakePages must come before SetPage, which ignores any number while the
    // page count is 0.
    FWindow->PreviewPanel->SetParent(this);
    FWindow->TakePages(report);
    SetPage(1);
    FWindow->ResetView();
}

void TrpPreview::SetPage(int n)
{
    if (n < 1 || n > PageCount()) return;
    FWindow->FCurPage = n;
    FWindow->ScrollToCurrentPage();
}

int TrpPreview::PageCount() const
{
    return FWindow->FPages ? FWindow->FPages->GetCount() : 0;
}

void TrpPreview::Resize()
{
    TPanel::Resize();
    FWindow->FormResize(this);
}

// ---------------------------------------------------------------------------

void rpRegisterPreview()
{
    rpShowPreviewProc = [](TrpReport* report, const std::string& caption) {
        auto* form = new TrpPreviewForm(Application);
        form->SetCaption(caption);
        // Maximised is the whole screen. The window has that size before it
        // shows, so its pages are laid out for it whether or not a window
        // manager maximises the window (and however late it does).
        form->SetBounds(0, 0, Screen->GetWidth(), Screen->GetHeight());
        form->SetWindowState(TWindowState::wsMaximized);
        form->ShowPreview(report);
        // ShowPreview has returned because the modal window was closed, so it can be deleted here.
        // A modeless window is still open at this point and must be left alone.
        if (report->ModalPreview) delete form;
    };
    rpPickLists.PickVariable = rpPickVariable;
    rpPickLists.PickField = rpPickField;
}
