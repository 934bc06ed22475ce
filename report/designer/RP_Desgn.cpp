/*
 * Builds and runs the report designer's window: menus, dockable tool bars, page tabs, the scrolled
 * page, the object inspector, the font list and the settings kept in the registry. Start-up
 * creates one window and installs a procedure that shows it modally; showing it loads the current
 * report's first page and restores the settings, and hiding it saves them and lets go of the page.
 * Commands from menus, buttons and keys work on the selected objects of the current page, after
 * which SelectionChanged and FillInspector bring the controls back in line with them. The
 * selection count and the flags on the objects must agree, and Busy marks the times when controls
 * are set by code and not by the user.
 */
#include "report/designer/RP_Desgn.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <memory>
#include <optional>

#include <QFontDatabase>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QGuiApplication>
#include <QWidget>
#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <functional>

#include "gui/DialogSeam.h"
#include "gui/Dialogs.h"
#include "gui/Forms.h"
#include "report/RP_Memo.h"
#include "report/RP_Page.h"
#include "report/RP_Funcs.h"
#include "report/RP_Report.h"
#include "report/RP_Stream.h"
#include "report/designer/RP_BTyp.h"
#include "report/designer/RP_Glyphs.h"
#include "rtl/Registry.h"
#include "rtl/SysUtils.h"
#include "win/Windows.h"

// Filled from the TrpDesigner component when that has been loaded.
std::string rpTemplateDir;

namespace {

// The one designer window, made by rpDesignerStartup without an owner and therefore deleted
// explicitly by rpDesignerShutdown.
TrpDesignerForm* gDesigner = nullptr;

TrpDock* NewDock(TrpDesignerForm* f, const char* name, TAlign align)
{
    auto* d = new TrpDock(f);
    d->SetName(name);
    d->SetParent(f);
    d->SetAlign(align);
    d->AdjustBounds();
    return d;
}

// The form owns the bar while the dock is its parent, so a bar can change docks without changing
// its lifetime. Its row in the dock is set later by ArrangeToolBars.
TrpToolBar* NewBar(TrpDesignerForm* f, const char* name, const char* caption, TrpDock* dock, TrpOrientation o)
{
    auto* bar = new TrpToolBar(f);
    bar->SetName(name);
    bar->SetCaption(caption);
    bar->Orientation = o;
    bar->SetParent(dock);
    return bar;
}

// The decimal separator is forced to a point whatever the user's locale says, so 3.5 gives "3.50"
// everywhere.
std::string FormatLength(double value)
{
    TFormatSettings settings = FormatSettings();
    settings.DecimalSeparator = '.';
    return FormatFloat("0.00", value, settings);
}

}  // namespace

// Holds the copied objects between designer sessions. The pointers are owned by this list;
// rpDesignerShutdown deletes the objects left in it.
std::vector<TrpView*>& rpDesignerClipboard()
{
    static std::vector<TrpView*> clipboard;
    return clipboard;
}

// TemplateDir has its stored value only once the component has been read, so it is passed on here
// and not at construction.
void TrpDesigner::Loaded()
{
    TComponent::Loaded();
    rpTemplateDir = TemplateDir;
}

// ---------------------------------------------------------------------------
// Colour selector

namespace {
// The order is the order of the buttons, four to a row; each colour is also stored as its button's
// Tag.
const TColor kPalette[16] = {clWhite, clBlack, clMaroon, clGreen, clOlive, clNavy,    clPurple, clTeal,
                             clGray,  clSilver, clRed,   clLime,  clYellow, clBlue, clFuchsia, clAqua};
}

// Makes 18 buttons whose positions the other methods rely on: 0 to 15 are the palette, 16 is
// "Transparent" with clNone as its Tag, and 17 is "Other..." with -1. Button 6, for instance, sits
// in column 2 of row 1, at 48,26.
TColorSelector::TColorSelector(TComponent* owner) : TPanel(owner)
{
    SetBounds(0, 0, 96, 132);
    for (int i = 0; i < 18; ++i) {
        auto* b = new TrpSpeedButton(this);
        b->SetParent(this);
        b->SetFlat(true);
        b->SetGroupIndex(1);
        b->SetAllowAllUp(true);
        if (i < 16) {
            b->SetBounds(4 + (i % 4) * 22, 4 + (i / 4) * 22, 22, 22);
            TBitmap g;
            // One row taller than the square drawn into it, so the bottom-left pixel, which glyphs
            // take as their transparent colour, is button face and not part of the square.
            g.SetSize(16, 17);
            g.GetCanvas()->GetBrush()->SetColor(clBtnFace);
            g.GetCanvas()->FillRect({0, 0, 16, 17});
            g.GetCanvas()->GetBrush()->SetColor(kPalette[i]);
            g.GetCanvas()->GetPen()->SetColor(clBtnShadow);
            g.GetCanvas()->Rectangle(0, 0, 16, 16);
            g.Dormant();
            b->SetGlyph(&g);
            b->Tag = static_cast<int>(kPalette[i]);
        } else {
            b->SetBounds(4, i == 16 ? 92 : 110, 88, 18);
            b->SetCaption(i == 16 ? "Transparent" : "Other...");
            b->Tag = i == 16 ? static_cast<int>(clNone) : -1;
        }
        b->OnClick = [this](TObject* s) { ButtonClick(s); };
        Buttons.push_back(b);
    }
}

// Shows which colour is current without choosing it. The loop stops before "Other...", whose -1 is
// a marker and no colour.
void TColorSelector::SetColor(TColor color)
{
    for (int i = 0; i < 17; ++i)
        if (static_cast<TColor>(Buttons[i]->Tag) == color) {
            Buttons[i]->SetDown(true);
            Buttons[17]->SetGlyph(nullptr);
            return;
        }
    // A colour outside the palette leaves all buttons up and appears as a small square on
    // "Other...".
    for (auto* b : Buttons) b->SetDown(false);
    TBitmap g;
    g.SetSize(12, 13);
    g.GetCanvas()->GetBrush()->SetColor(color);
    g.GetCanvas()->FillRect({0, 0, 12, 12});
    g.Dormant();
    Buttons[17]->SetGlyph(&g);
}

// SelectedColor is set before the callback because the handler is given only the selector and has
// to read the colour from it.
void TColorSelector::Choose(TColor color)
{
    SelectedColor = color;
    Hide();
    if (OnColorSelected) OnColorSelected(this);
}

void TColorSelector::ButtonClick(TObject* sender)
{
    auto* b = static_cast<TrpSpeedButton*>(sender);
    // Any Tag but -1 is the colour itself, clNone for "Transparent" included.
    if (b->Tag != -1) {
        Choose(static_cast<TColor>(b->Tag));
        return;
    }
    // "Other..." opens the colour dialog in its full form; Cancel leaves
    // the selector open.
    TColorDialog dialog(nullptr);
    dialog.Options = {TColorDialogOption::cdFullOpen};
    // clNone means no colour, so it is not offered to the dialog as a starting value.
    if (SelectedColor != clNone) dialog.Color = SelectedColor;
    if (!dialog.Execute()) return;
    Choose(dialog.Color);
}

// ---------------------------------------------------------------------------
// Page tabs and coordinate box

TrpPageTabs::TrpPageTabs(TComponent* owner) : TCustomControl(owner) {}

// Adds up the tabs from the left, starting at 2, each as wide as its title plus 16. With titles 34
// pixels wide the second tab runs from 52 to 102. An index without a tab gives an empty rectangle.
// Painting and hit testing both use this, so they agree on the edges.
TRect TrpPageTabs::TabRect(int index)
{
    int x = 2;
    for (int i = 0; i < static_cast<int>(Tabs.size()); ++i) {
        const int w = GetCanvas()->TextWidth(Tabs[i]) + 16;
        if (i == index) return {x, 2, x + w, GetHeight()};
        x += w;
    }
    return {};
}

void TrpPageTabs::Paint()
{
    TCanvas* c = GetCanvas();
    c->GetBrush()->SetColor(clBtnFace);
    c->FillRect(GetClientRect());
    for (int i = 0; i < static_cast<int>(Tabs.size()); ++i) {
        TRect r = TabRect(i);
        c->GetBrush()->SetColor(i == TabIndex ? clWhite : clBtnFace);
        c->GetPen()->SetColor(clBtnShadow);
        // The current tab starts two pixels higher than the others, and the bottom edge lies
        // outside the control so that no line closes the tabs from below.
        c->Rectangle(r.Left, i == TabIndex ? r.Top : r.Top + 2, r.Right, r.Bottom + 1);
        // A clear brush keeps the text from painting a background over the tab; solid is put back
        // for the next rectangle.
        c->GetBrush()->SetStyle(TBrushStyle::bsClear);
        c->TextOut(r.Left + 8, r.Top + 3, Tabs[i]);
        c->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    }
}

// The right button opens the page menu without changing the tab, so its commands apply to the
// current page. The left button looks for the tab under the pointer and ignores the one already
// current.
void TrpPageTabs::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button == TMouseButton::mbRight) {
        // The owner must be the designer window, as it is when BuildPageArea creates the tabs.
        auto* form = static_cast<TrpDesignerForm*>(GetOwner());
        const TPoint p = ClientToScreen({x, y});
        form->Popup2->Popup(p.X, p.Y);
        return;
    }
    for (int i = 0; i < static_cast<int>(Tabs.size()); ++i) {
        const TRect r = TabRect(i);
        if (x >= r.Left && x < r.Right && i != TabIndex) {
            // Set before OnChange runs, since the handler reads TabIndex to know which page to
            // open.
            TabIndex = i;
            Invalidate();
            if (OnChange) OnChange(this);
            return;
        }
    }
}

// Shows one of three things: the rectangle being dragged, the place and size of a single selected
// object, or the scale of a group while it is being sized with the mouse. The first that applies
// wins.
void TrpCoordBox::Paint()
{
    TCanvas* c = GetCanvas();
    c->GetBrush()->SetColor(clBtnFace);
    c->FillRect(GetClientRect());
    const TrpDesignerForm* f = FForm;
    // Pixels appear as "10;20"; in the other units both numbers go through ShowLength.
    auto pair = [f](int a, int b) {
        if (f->Units == 0) return std::to_string(a) + ";" + std::to_string(b);
        return f->ShowLength(a) + "; " + f->ShowLength(b);
    };
    c->GetBrush()->SetStyle(TBrushStyle::bsClear);
    c->TextOut(2, 1, "+");
    c->TextOut(92, 1, "#");
    if (ShowOldRect) {
        // A drag up or to the left leaves the right edge smaller than the left one. Sorting the
        // edges shows a drag from 50 to 20 as position 20 and width 30.
        const TRect r{std::min(OldRect.Left, OldRect.Right), std::min(OldRect.Top, OldRect.Bottom),
                      std::max(OldRect.Left, OldRect.Right), std::max(OldRect.Top, OldRect.Bottom)};
        c->TextOut(20, 1, pair(r.Left, r.Top));
        c->TextOut(110, 1, pair(r.Width(), r.Height()));
    } else if (SelNum == 1) {
        if (TrpView* v = f->SelectedObject()) {
            c->TextOut(20, 1, pair(v->Left, v->Top));
            c->TextOut(110, 1, pair(v->Width, v->Height));
            if (auto* p = dynamic_cast<TrpPictureView*>(v); p && !p->Picture->GetGraphic() == false) {
                TGraphic* g = p->Picture->GetGraphic();
                // The size checks keep the divisions below from dividing by zero. The percentage
                // is whole and rounded down: an object 150 wide with a picture 200 wide shows 75.
                if (g && !g->GetEmpty() && g->GetWidth() > 0 && g->GetHeight() > 0)
                    c->TextOut(170, 1, "% " + std::to_string(v->Width * 100 / g->GetWidth()) + "," +
                                           std::to_string(v->Height * 100 / g->GetHeight()));
            }
        }
    } else if (f->PageView->Down && SelectionBoxValid && f->PageView->GetDesignCursor() == crSizeNWSE &&
               SelectionBox.Width() && SelectionBox.Height()) {
        // Percentages of the box the group had before: 150 now against 120 then shows 125. The
        // condition above rules out a box of zero width or height.
        c->TextOut(170, 1, "% " + std::to_string(std::lround(OldRect.Width() * 100.0 / SelectionBox.Width())) + "," +
                               std::to_string(std::lround(OldRect.Height() * 100.0 / SelectionBox.Height())));
    }
    c->GetBrush()->SetStyle(TBrushStyle::bsSolid);
}

// ---------------------------------------------------------------------------
// The window

TrpDesignerForm::TrpDesignerForm(TComponent* owner) : TrpReportDesigner(owner)
{
    SetName("rpDesignerForm");
    SetBounds(0, 0, 900, 640);
    SetWindowState(TWindowState::wsMaximized);
    KeyPreview = true;
    FileName = "Untitled";
    // The menus come before the layout because several tool buttons copy their handlers from menu
    // items that must exist by then.
    BuildMenus();
    BuildLayout();
    // HelpBtn is created by BuildLayout, so the help tool can only be made after it.
    FHelpTool = std::make_unique<TrpHelpTool>(this, HelpBtn);
    FHelpTool->ContextOf = [this](const TControl* c) { return HelpContextOf(c); };
    FHelpTool->OnEnd = [this] { HelpBtn->SetDown(false); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnHide = [this](TObject* s) { FormHide(s); };
    OnResize = [this](TObject* s) { FormResize(s); };
    OnKeyDown = [this](TObject* s, uint16_t& key, TShiftState shift) { FormKeyDown(s, key, shift); };
    ChooseBandType = [](TrpBandType& type) { return rpChooseBandType(type); };

    MemoEditor = new TrpEditorForm(this);
    Inspector = new TrpInspForm(this);
    const char* rows[7] = {"Name", "Left", "Top", "Width", "Height", "Visible", "Memo"};
    // The row numbers are a contract: InspBuffers, FillInspector and InspectorModified use the
    // same indexes, 0 for the name, 1 to 4 for the lengths, 5 for visibility and 6 for the memo,
    // which alone has an editor window.
    for (int i = 0; i < 7; ++i)
        Inspector->AddProperty(rows[i], &InspBuffers[i], i == 6 ? MemoEditor : nullptr, i == 6 ? 1 : 0);
    Inspector->OnModify = [this](int index, std::string& text) { InspectorModified(index, text); };
    // Serves as the context of the connection below; destroying this object disconnects the
    // handler.
    FAppHook = std::make_unique<QObject>();
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, FAppHook.get(),
                     [this](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive)
                             AppActivate(this);
                         else
                             AppDeactivate(this);
                     });

    for (std::size_t i = 0; i < rpAddInRegistry().size(); ++i) {
        const auto& info = rpAddInRegistry()[i];
        // Add-in tools are numbered from 10, clear of the tags 0 to 4 of the built-in tools.
        AddObjectButton(info.ButtonBmp, info.ButtonHint, 10 + static_cast<int>(i));
    }
    // The designer's own tool, then every registered one.
    static std::unique_ptr<TBitmap> fieldsGlyph = rpDesignerGlyph("InsertFields");
    const auto& tools = rpToolRegistry();
    // The registry outlasts the window, so the tool is registered only when no entry has this
    // caption; a second window would otherwise add it again.
    if (std::none_of(tools.begin(), tools.end(), [](const TrpToolsInfo& t) { return t.Caption == "Insert DB fields"; }))
        rpRegisterTool("Insert DB fields", fieldsGlyph.get(), [](TObject*) {
            // The window is looked up when the tool is used, so the registered handler keeps no
            // pointer to a particular window. A handler in OnInsertFields takes the place of the
            // built-in dialog.
            if (TrpDesignerForm* f = rpDesignerForm()) {
                if (f->OnInsertFields)
                    f->OnInsertFields();
                else
                    f->InsertDBFields();
            }
        });
    // rpRegisterTool added it already when this window is the hook.
    if (rpDesigner != this)
        for (const auto& tool : rpToolRegistry()) AddToolItem(tool.Caption, tool.ButtonBmp, tool.OnClick);
    SetCaption(CaptionBase);
}

TrpDesignerForm::~TrpDesignerForm()
{
    // Disconnected first, so that a change of the application's state cannot call into a window
    // that is being taken apart.
    FAppHook.reset();
    ClearUndo();
    ClearRedo();
    // The hook is cleared only when it points here; another designer installed in the meantime
    // keeps it.
    if (rpDesigner == this) rpDesigner = nullptr;
}

// Creates the main menu and the two popup menus. It must run before the tool bars are built and
// before LinkMenus, both of which use the items by their pointers.
void TrpDesignerForm::BuildMenus()
{
    MainMenu1 = new TMainMenu(this);
    MainMenu1->SetName("MainMenu1");
    // Makes one item and appends it to its parent, so the order of the calls is the order in the
    // menu. An empty name or a zero shortcut is simply not set.
    auto item = [this](TMenuItem* parent, const char* name, const std::string& caption, TShortCut shortCut,
                       TNotifyEvent onClick) {
        auto* i = new TMenuItem(this);
        if (name && *name) i->SetName(name);
        i->SetCaption(caption);
        if (shortCut) i->SetShortCut(shortCut);
        i->OnClick = std::move(onClick);
        parent->Add(i);
        return i;
    };
    // A caption of "-" makes a separator, which LinkMenus later recognises and leaves alone.
    auto line = [&](TMenuItem* parent) { item(parent, "", "-", 0, nullptr); };
    TMenuItem* root = MainMenu1->GetItems();
    FileMenu = item(root, "FileMenu", "&File", 0, nullptr);
    EditMenu = item(root, "EditMenu", "&Edit", 0, nullptr);
    ToolsMenu = item(root, "ToolsMenu", "&Tools", 0, nullptr);
    HelpMenu = item(root, "HelpMenu", "?", 0, nullptr);
    const TShiftState ctrl{TShiftStateFlag::ssCtrl};

    // Options and dialogs come with their own windows; until then their
    // items stay disabled.
    N23 = item(FileMenu, "N23", "&New...", ShortCut('N', ctrl), [this](TObject* s) { N23Click(s); });
    N19 = item(FileMenu, "N19", "&Open...", ShortCut('O', ctrl), [this](TObject* s) { FileBtn2Click(s); });
    N20 = item(FileMenu, "N20", "&Save", ShortCut('S', ctrl), [this](TObject* s) { FileBtn3Click(s); });
    N17 = item(FileMenu, "N17", "Save &as...", 0, [this](TObject* s) { N20Click(s); });
    line(FileMenu);
    N42 = item(FileMenu, "N42", "Variables &list...", 0, [this](TObject* s) { N42Click(s); });
    line(FileMenu);
    N8 = item(FileMenu, "N8", "&Report options...", 0, [this](TObject* s) { N8Click(s); });
    N25 = item(FileMenu, "N25", "&Page options...", 0, [this](TObject*) { PageOptions(); });
    N39 = item(FileMenu, "N39", "Pre&view", ShortCut('P', ctrl), [this](TObject* s) { FileBtn4Click(s); });
    line(FileMenu);
    // Setting the modal result ends the ShowModal call made by the procedure that
    // rpDesignerStartup installs.
    N10 = item(FileMenu, "N10", "E&xit", 0, [this](TObject*) { SetModalResult(mrOk); });

    N46 = item(EditMenu, "N46", "&Undo", ShortCut('Z', ctrl), [this](TObject*) { Undo(); });
    N48 = item(EditMenu, "N48", "&Redo", ShortCut('Y', ctrl), [this](TObject*) { Redo(); });
    line(EditMenu);
    N11 = item(EditMenu, "N11", "C&ut", ShortCut('X', ctrl), [this](TObject*) { CutToClipboard(); });
    N12 = item(EditMenu, "N12", "&Copy", ShortCut('C', ctrl), [this](TObject*) { CopyToClipboard(); });
    N13 = item(EditMenu, "N13", "&Paste", ShortCut('V', ctrl), [this](TObject* s) { PstBClick(s); });
    N27 = item(EditMenu, "N27", "&Delete", 0, [this](TObject*) { DeleteObjects(); });
    N28 = item(EditMenu, "N28", "&Select all", ShortCut('A', ctrl), [this](TObject*) { SelectAll(); });
    N36 = item(EditMenu, "N36", "&Edit...", 0, [this](TObject*) { ShowEditor(); });
    line(EditMenu);
    N29 = item(EditMenu, "N29", "&Add page", 0, [this](TObject*) { AddPage(); });
    N30 = item(EditMenu, "N30", "&Remove page", 0, [this](TObject* s) { PgB2Click(s); });
    line(EditMenu);
    N32 = item(EditMenu, "N32", "Bring to &front", 0, [this](TObject*) { BringToFront(); });
    N33 = item(EditMenu, "N33", "Send to &back", 0, [this](TObject*) { SendToBack(); });

    N14 = item(ToolsMenu, "N14", "&Options...", 0, [this](TObject* s) { N14Click(s); });
    // Opening the submenu runs ToolbarsPopup, which sets the ticks from what is shown at that
    // moment.
    N37 = item(ToolsMenu, "N37", "&Toolbars", 0, [this](TObject* s) { ToolbarsPopup(s); });
    // The items share one handler, which tells them apart by the sender.
    auto bar = [&](const char* name, const char* caption) {
        return item(N37, name, caption, 0, [this](TObject* s) { ToolbarClick(s); });
    };
    Pan1 = bar("Pan1", "&Rectangle");
    Pan2 = bar("Pan2", "&Standard");
    Pan3 = bar("Pan3", "&Text");
    Pan4 = bar("Pan4", "&Objects");
    // From here the numbers of items and panels part: Pan5 is the inspector, Pan6 belongs to
    // Panel5 and Pan7 to Panel6.
    Pan5 = bar("Pan5", "Object &Inspector");
    Pan6 = bar("Pan6", "&Alignment palette");
    Pan7 = bar("Pan7", "Too&ls");
    MastMenu = item(ToolsMenu, "MastMenu", "Too&ls", 0, nullptr);
    // Disabled while empty; AddToolItem enables it with the first tool.
    MastMenu->SetEnabled(false);

    N22 = item(HelpMenu, "N22", "&Help contents", ShortCut(VK_F1, {}), [this](TObject* s) { N22Click(s); });
    N35 = item(HelpMenu, "N35", "Help &tool", ShortCut(VK_F1, {TShiftStateFlag::ssShift}),
               [this](TObject* s) { HelpBtnClick(s); });
    line(HelpMenu);
    N34 = item(HelpMenu, "N34", "&About...", 0, [this](TObject* s) { N34Click(s); });
    SetMenu(MainMenu1);

    Popup1 = new TPopupMenu(this);
    Popup1->SetName("Popup1");
    TMenuItem* p = Popup1->GetItems();
    N2 = item(p, "N2", "C&ut", 0, [this](TObject*) { CutToClipboard(); });
    N1 = item(p, "N1", "&Copy", 0, [this](TObject*) { CopyToClipboard(); });
    N3 = item(p, "N3", "&Paste", 0, [this](TObject* s) { PstBClick(s); });
    N5 = item(p, "N5", "&Delete", 0, [this](TObject*) { DeleteObjects(); });
    N16 = item(p, "N16", "Select &all", 0, [this](TObject*) { SelectAll(); });
    line(p);
    N6 = item(p, "N6", "&Edit...", 0, [this](TObject*) { ShowEditor(); });

    Popup2 = new TPopupMenu(this);
    Popup2->SetName("Popup2");
    TMenuItem* q = Popup2->GetItems();
    // Captions and handlers are taken from the Edit and File items made above, so both places run
    // the same command.
    N41 = item(q, "N41", N29->GetCaption(), 0, N29->OnClick);
    N43 = item(q, "N43", N30->GetCaption(), 0, N30->OnClick);
    N44 = item(q, "N44", N25->GetCaption(), 0, N25->OnClick);
}

// The status bar and the docks are made before the page area, which fills the space they leave and
// also puts its coordinate box into the status bar. The popup panels come last.
void TrpDesignerForm::BuildLayout()
{
    StatusBar1 = new TStatusBar(this);
    StatusBar1->SetName("StatusBar1");
    StatusBar1->SetParent(this);
    StatusBar1->SetAlign(TAlign::alBottom);
    for (int w : {75, 230, 50}) StatusBar1->GetPanels()->Add()->SetWidth(w);

    BuildToolBars();
    BuildPageArea();
    BuildPopupPanels();
}

// The four docks and the six tool bars with their buttons, each bar in
// its dock.
void TrpDesignerForm::BuildToolBars()
{
    rpDock1 = NewDock(this, "rpDock1", TAlign::alTop);
    rpDock3 = NewDock(this, "rpDock3", TAlign::alBottom);
    rpDock2 = NewDock(this, "rpDock2", TAlign::alLeft);
    rpDock4 = NewDock(this, "rpDock4", TAlign::alRight);

    Panel2 = NewBar(this, "Panel2", "Standard", rpDock1, TrpOrientation::toHorzOnly);
    Panel3 = NewBar(this, "Panel3", "Text", rpDock1, TrpOrientation::toHorzOnly);
    Panel1 = NewBar(this, "Panel1", "Rectangle", rpDock1, TrpOrientation::toHorzOnly);
    Panel6 = NewBar(this, "Panel6", "Tools", rpDock1, TrpOrientation::toAny);
    Panel4 = NewBar(this, "Panel4", "Objects", rpDock2, TrpOrientation::toAny);
    Panel5 = NewBar(this, "Panel5", "Alignment", rpDock4, TrpOrientation::toAny);

    // FToolOrder gives the items rising positions that serve only as their order until
    // ArrangeToolBars places them. FToggleGroup hands a group of its own to each button that
    // toggles alone, from 50 up and so clear of the shared groups 1, 2 and 3.
    FToolOrder = 100;
    FToggleGroup = 50;
    BuildStandardBar();
    BuildTextBar();
    BuildRectangleBar();
    BuildObjectsBar();
    BuildAlignmentBar();
    // Needs the finished bars, because it measures the items already in them.
    ArrangeToolBars();
}

// A flat button of a tool bar, after the bar's last item.
TrpTBButton* TrpDesignerForm::ToolButton(TrpToolBar* bar, const std::string& name, const std::string& hint, int tag,
                                         TNotifyEvent onClick)
{
    auto* b = new TrpTBButton(this);
    b->SetName(name);
    b->SetParent(bar);
    b->SetBounds(FToolOrder++, 0, 22, 22);
    b->SetHint(hint);
    b->SetShowHint(true);
    b->SetFlat(true);
    b->Tag = tag;
    // The picture is looked up by the button's name, so renaming a button changes which glyph it
    // asks for.
    b->SetGlyph(rpDesignerGlyph(name).get());
    b->OnClick = std::move(onClick);
    return b;
}

// A button that formats the selected objects (its tag says how).
TrpTBButton* TrpDesignerForm::FormatButton(TrpToolBar* bar, const char* name, const char* hint, int tag)
{
    return ToolButton(bar, name, hint, tag, [this](TObject* s) { DoClick(s); });
}

void TrpDesignerForm::ToolSeparator(TrpToolBar* bar)
{
    auto* s = new TrpTBSeparator(this);
    s->SetParent(bar);
    s->SetBounds(FToolOrder++, 0, 8, 22);
}

// A button that stays down when pressed, alone or in a group.
void TrpDesignerForm::ToolToggle(TrpTBButton* b, int group)
{
    b->SetGroupIndex(group);
    // Without this, a button alone in its group could be pressed but not released by a second
    // click.
    b->SetAllowAllUp(true);
}

// The "Standard" bar.
void TrpDesignerForm::BuildStandardBar()
{
    // Buttons whose command also stands in the menu partly borrow the item's handler, which is why
    // the menus have to be built already.
    FileBtn1 = ToolButton(Panel2, "FileBtn1", "New report", 0, [this](TObject* s) { FileBtn1Click(s); });
    FileBtn2 = ToolButton(Panel2, "FileBtn2", "Open report", 0, N19->OnClick);
    FileBtn3 = ToolButton(Panel2, "FileBtn3", "Save report", 0, N20->OnClick);
    FileBtn4 = ToolButton(Panel2, "FileBtn4", "Preview report", 0, N39->OnClick);
    ToolSeparator(Panel2);
    CutB = ToolButton(Panel2, "CutB", "Cut", 0, [this](TObject*) { CutToClipboard(); });
    CopyB = ToolButton(Panel2, "CopyB", "Copy", 0, [this](TObject*) { CopyToClipboard(); });
    PstB = ToolButton(Panel2, "PstB", "Paste", 0, [this](TObject* s) { PstBClick(s); });
    ToolSeparator(Panel2);
    UndoB = ToolButton(Panel2, "UndoB", "Undo last action", 0, [this](TObject*) { Undo(); });
    RedoB = ToolButton(Panel2, "RedoB", "Redo cancelled action", 0, [this](TObject*) { Redo(); });
    ToolSeparator(Panel2);
    ZB1 = ToolButton(Panel2, "ZB1", "Bring to front", 0, [this](TObject*) { BringToFront(); });
    ZB2 = ToolButton(Panel2, "ZB2", "Send to back", 0, [this](TObject*) { SendToBack(); });
    SelAllB = ToolButton(Panel2, "SelAllB", "Select all", 0, [this](TObject*) { SelectAll(); });
    ToolSeparator(Panel2);
    PgB1 = ToolButton(Panel2, "PgB1", "Add page", 0, [this](TObject*) { AddPage(); });
    PgB2 = ToolButton(Panel2, "PgB2", "Remove page", 0, [this](TObject* s) { PgB2Click(s); });
    PgB3 = ToolButton(Panel2, "PgB3", "Page options", 0, N25->OnClick);
    ToolSeparator(Panel2);
    // The handler reads the button's state after the click has switched it, which works because
    // ToolToggle below makes it a button that stays down.
    GB1 = ToolButton(Panel2, "GB1", "Grid", 0, [this](TObject*) { SetShowGrid(GB1->GetDown()); });
    GB2 = ToolButton(Panel2, "GB2", "Grid align", 0, [this](TObject*) { SetGridAlign(GB2->GetDown()); });
    GB3 = ToolButton(Panel2, "GB3", "Fit to grid", 0, [this](TObject*) { FitToGrid(); });
    // Separate groups let the grid and the grid alignment be on at the same time; "Fit to grid"
    // acts once and stays an ordinary button.
    ToolToggle(GB1, FToggleGroup++);
    ToolToggle(GB2, FToggleGroup++);
    ToolSeparator(Panel2);
    HelpBtn = ToolButton(Panel2, "HelpBtn", "Show help", 0, [this](TObject* s) { HelpBtnClick(s); });
    // Stays down while the help tool waits for its click.
    ToolToggle(HelpBtn, FToggleGroup++);
    ExitB = ToolButton(Panel2, "ExitB", "Close designer", 0, [this](TObject*) { SetModalResult(mrOk); });
    ExitB->SetCaption("Close");
    ExitB->SetWidth(66);
}

// The "Text" bar.
void TrpDesignerForm::BuildTextBar()
{
    C2 = new TComboBox(this);
    C2->SetName("C2");
    C2->SetParent(Panel3);
    C2->SetBounds(FToolOrder++, 0, 122, 22);
    C2->SetSorted(true);
    C2->SetStyle(TComboBoxStyle::csDropDownList);
    // The Tag is the number of the formatting command for DoClick, used the same way as in
    // FormatButton.
    C2->Tag = 7;
    C2->SetHint("Font name");
    C2->OnChange = [this](TObject* s) { DoClick(s); };
    C3 = new TComboBox(this);
    C3->SetName("C3");
    C3->SetParent(Panel3);
    C3->SetBounds(FToolOrder++, 0, 45, 22);
    for (const char* size : {"5", "6", "7", "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26",
                             "28", "36", "48", "72"})
        C3->GetItems()->Add(size);
    C3->Tag = 8;
    C3->SetHint("Font size");
    // Runs when a size is picked from the list, not at each typed character; a typed size is
    // applied by Enter in FormKeyDown.
    C3->OnSelect = [this](TObject* s) { DoClick(s); };
    FnB1 = FormatButton(Panel3, "FnB1", "Bold", 9);
    FnB2 = FormatButton(Panel3, "FnB2", "Italic", 10);
    FnB3 = FormatButton(Panel3, "FnB3", "Underline", 18);
    // A group each, since bold, italic and underline can be combined.
    for (TrpTBButton* b : {FnB1, FnB2, FnB3}) ToolToggle(b, FToggleGroup++);
    ToolSeparator(Panel3);
    ClB2 = ToolButton(Panel3, "ClB2", "Font color", 17, [this](TObject* s) { ColorButtonClick(s); });
    HlB1 = ToolButton(Panel3, "HlB1", "Highlight attributes", 0, [this](TObject* s) { HlB1Click(s); });
    ToolSeparator(Panel3);
    AlB1 = FormatButton(Panel3, "AlB1", "Left align", 11);
    AlB3 = FormatButton(Panel3, "AlB3", "Center align", 13);
    AlB2 = FormatButton(Panel3, "AlB2", "Right align", 12);
    AlB8 = FormatButton(Panel3, "AlB8", "Width align", 22);
    // One shared group, so pressing one horizontal alignment releases the others.
    for (TrpTBButton* b : {AlB1, AlB2, AlB3, AlB8}) ToolToggle(b, 2);
    ToolSeparator(Panel3);
    // The three vertical alignments have the same Tag, 15, so the number alone does not tell them
    // apart; group 3 keeps at most one of them down.
    AlB6 = FormatButton(Panel3, "AlB6", "Top align", 15);
    AlB5 = FormatButton(Panel3, "AlB5", "Vertical center", 15);
    AlB7 = FormatButton(Panel3, "AlB7", "Bottom align", 15);
    for (TrpTBButton* b : {AlB5, AlB6, AlB7}) ToolToggle(b, 3);
    ToolSeparator(Panel3);
    AlB4 = FormatButton(Panel3, "AlB4", "Normal text / 90 degrees", 14);
    ToolToggle(AlB4, FToggleGroup++);
}

// The "Rectangle" bar.
void TrpDesignerForm::BuildRectangleBar()
{
    FrB1 = FormatButton(Panel1, "FrB1", "Top frame line", 1);
    FrB2 = FormatButton(Panel1, "FrB2", "Left frame line", 2);
    FrB3 = FormatButton(Panel1, "FrB3", "Bottom frame line", 3);
    FrB4 = FormatButton(Panel1, "FrB4", "Right frame line", 4);
    // The four sides are independent, so each gets its own group, while "All" and "No frame" below
    // are single actions.
    for (TrpTBButton* b : {FrB1, FrB2, FrB3, FrB4}) ToolToggle(b, FToggleGroup++);
    ToolSeparator(Panel1);
    FrB5 = FormatButton(Panel1, "FrB5", "All frame lines", 20);
    FrB6 = FormatButton(Panel1, "FrB6", "No frame", 21);
    ToolSeparator(Panel1);
    ClB1 = ToolButton(Panel1, "ClB1", "Background color", 5, [this](TObject* s) { ColorButtonClick(s); });
    ClB3 = ToolButton(Panel1, "ClB3", "Frame color", 19, [this](TObject* s) { ColorButtonClick(s); });
    StB1 = ToolButton(Panel1, "StB1", "Line style", 0, [this](TObject*) {
        // A second click on the button closes the panel again.
        if (LinePanel->GetVisible()) {
            LinePanel->Hide();
            return;
        }
        // The panel is a child of the form, so the button's corner is converted through screen
        // coordinates into the form's. An offset of 26 puts it just below a button 22 high,
        // wherever the bar is docked.
        const TPoint p = ScreenToClient(StB1->ClientToScreen({0, 0}));
        LinePanel->SetBounds(p.X, p.Y + 26, LinePanel->GetWidth(), LinePanel->GetHeight());
        LinePanel->BringToFront();
        LinePanel->Show();
    });
    E1 = new TEdit(this);
    E1->SetName("E1");
    E1->SetParent(Panel1);
    E1->SetBounds(FToolOrder++, 0, 34, 22);
    E1->SetText("1");
    // The box has no change handler: its value is applied by Enter or by Ctrl with a digit, both
    // in FormKeyDown, and by the arrows beside it.
    E1->Tag = 6;
    E1->SetHint("Frame width");
    // The bar's boxes take the keyboard only when clicked: coming back from
    // a dialog, keys go to the page.
    for (TWinControl* c : std::initializer_list<TWinControl*>{C2, C3, E1}) c->SetTabStop(false);
    // The two arrows share one small panel, each taking 11 of its 22 pixels in height, so that the
    // bar lays them out as a single item.
    auto* spin = new TPanel(this);
    spin->SetParent(Panel1);
    spin->SetBevelOuter(TBevelCut::bvNone);
    spin->SetBounds(FToolOrder++, 0, 12, 22);
    SB1 = new TrpSpeedButton(this);
    SB1->SetName("SB1");
    SB1->SetParent(spin);
    SB1->SetBounds(0, 0, 12, 11);
    SB1->OnClick = [this](TObject*) { ApplyFrameWidthStep(1); };
    SB1->SetGlyph(rpArrowGlyph(true).get());
    SB2 = new TrpSpeedButton(this);
    SB2->SetName("SB2");
    SB2->SetParent(spin);
    SB2->SetBounds(0, 11, 12, 11);
    SB2->OnClick = [this](TObject*) { ApplyFrameWidthStep(-1); };
    SB2->SetGlyph(rpArrowGlyph(false).get());
}

// The "Objects" bar.
void TrpDesignerForm::BuildObjectsBar()
{
    OB1 = ToolButton(Panel4, "OB1", "Select object", 0, [this](TObject*) {
        // Going back to selecting also ends a tool that was set to stay.
        StickyInsert = false;
        PageView->Init();
    });
    ToolSeparator(Panel4);
    auto insertTool = [this](TObject*) {
        // Holding Shift while choosing a tool keeps it active after an insertion. Add-in buttons
        // reuse this handler and behave alike.
        StickyInsert = IsKeyDown(VK_SHIFT);
        PageView->Init();
    };
    OB2 = ToolButton(Panel4, "OB2", "Insert rectangle object", 0, insertTool);
    OB3 = ToolButton(Panel4, "OB3", "Insert band", 2, insertTool);
    OB4 = ToolButton(Panel4, "OB4", "Insert picture", 1, insertTool);
    OB5 = ToolButton(Panel4, "OB5", "Insert subreport", 3, insertTool);
    OB6 = ToolButton(Panel4, "OB6", "Draw lines", 4, insertTool);
    // Group 1 keeps a single tool down; the buttons made by AddObjectButton join it.
    for (TrpTBButton* b : {OB1, OB2, OB3, OB4, OB5, OB6}) b->SetGroupIndex(1);
}

// The "Alignment" bar.
void TrpDesignerForm::BuildAlignmentBar()
{
    // The first entry is empty so that an index is also the command number given to AlignClick,
    // starting at 1.
    const char* alignHints[11] = {"",
                                  "Align left edges",
                                  "Align horizontal centers",
                                  "Center horizontally in window",
                                  "Space equally, horizontally",
                                  "Align right edges",
                                  "Align tops",
                                  "Align vertical centers",
                                  "Center vertically in window",
                                  "Space equally, vertically",
                                  "Align bottoms"};
    Align[0] = nullptr;
    for (int i = 1; i <= 10; ++i) {
        // The gap separates the five horizontal commands from the five vertical ones.
        if (i == 6) ToolSeparator(Panel5);
        const std::string name = "Align" + std::to_string(i);
        Align[i] = ToolButton(Panel5, name, alignHints[i], i,
                          [this, i](TObject*) { AlignClick(i); });
    }
}

// Places the items of each bar one after another, along the height in a side dock and along the
// width otherwise, and then gives each bar its row. It has to run after the bars are filled.
void TrpDesignerForm::ArrangeToolBars()
{
    // Items keep the order they were made in; then the bars take their rows.
    for (TrpToolBar* bar : {Panel1, Panel2, Panel3, Panel4, Panel5, Panel6}) {
        const bool vertical = bar->GetParent() == rpDock2 || bar->GetParent() == rpDock4;
        int at = 0;
        for (int i = 0; i < bar->GetControlCount(); ++i) {
            TControl* c = bar->GetControl(i);
            // The drag box keeps its own place; only the room it takes is counted. If it is 10
            // wide, the first two buttons of 22 go to 10 and 32.
            if (c == bar->GetDragBox()) {
                at += vertical ? c->GetHeight() : c->GetWidth();
                continue;
            }
            rpDockAlignFor(c, bar);
            if (vertical)
                c->SetTop(at);
            else
                c->SetLeft(at);
            at += vertical ? c->GetHeight() : c->GetWidth();
        }
        bar->AdjustBounds();
    }
    Panel2->AddToDock(rpDock1, 0, 0);
    // Stands in the first row to the right of Panel2, whose width is known only after the loop
    // above has adjusted it. The Text and Rectangle bars then take the second and third rows.
    Panel6->AddToDock(rpDock1, Panel2->GetWidth(), 0);
    Panel3->AddToDock(rpDock1, 0, rpDock1->RowSize);
    Panel1->AddToDock(rpDock1, 0, 2 * rpDock1->RowSize);
    Panel4->AddToDock(rpDock2, 0, 0);
    Panel5->AddToDock(rpDock4, 0, 0);
}

// The page tabs, the scroll bars and the surface, and the coordinates in
// the status bar.
void TrpDesignerForm::BuildPageArea()
{
    Tab1 = new TPanel(this);
    Tab1->SetName("Tab1");
    Tab1->SetParent(this);
    Tab1->SetAlign(TAlign::alClient);
    Tab1->SetBevelOuter(TBevelCut::bvNone);
    PageTabs = new TrpPageTabs(this);
    PageTabs->SetName("PageTabs");
    PageTabs->SetParent(Tab1);
    PageTabs->SetAlign(TAlign::alTop);
    PageTabs->SetHeight(22);
    PageTabs->OnChange = [this](TObject*) { SetCurrentPage(PageTabs->TabIndex); };
    HScroll = new TrpScrollBar(this, false);
    HScroll->SetParent(Tab1);
    HScroll->SetAlign(TAlign::alBottom);
    HScroll->SetHeight(16);
    // ScrollTo changes one direction and is given the current value of the other. It writes the
    // limited position back to the bar, but only when it differs.
    HScroll->OnChange = [this](TObject*) { ScrollTo(HScroll->GetPosition(), ScrollY); };
    VScroll = new TrpScrollBar(this, true);
    VScroll->SetParent(Tab1);
    VScroll->SetAlign(TAlign::alRight);
    VScroll->SetWidth(16);
    VScroll->OnChange = [this](TObject*) { ScrollTo(ScrollX, VScroll->GetPosition()); };
    ScrollBox1 = new TPanel(this);
    ScrollBox1->SetName("ScrollBox1");
    ScrollBox1->SetParent(Tab1);
    ScrollBox1->SetAlign(TAlign::alClient);
    ScrollBox1->SetBevelOuter(TBevelCut::bvNone);
    ScrollBox1->SetColor(clGray);
    Spacer1 = new TPanel(this);
    Spacer1->SetParent(ScrollBox1);
    Spacer1->SetBevelOuter(TBevelCut::bvNone);
    Spacer1->SetColor(clGray);
    Spacer2 = new TPanel(this);
    Spacer2->SetParent(ScrollBox1);
    Spacer2->SetBevelOuter(TBevelCut::bvNone);
    Spacer2->SetColor(clGray);
    // Paints the page and takes the mouse input on it; ScrollBox1 is its parent, and ScrollTo has
    // it placed anew through SetPage.
    PageView = new TrpDesignerPage(this);
    PageView->SetName("PageView");
    PageView->Form = this;
    PageView->SetParent(ScrollBox1);
    PageView->SetShowHint(true);

    Panel7 = new TPanel(this);
    Panel7->SetName("Panel7");
    Panel7->SetParent(StatusBar1);
    Panel7->SetBevelOuter(TBevelCut::bvNone);
    // Lies over the second pane of the status bar: the first is 75 wide, so this starts at 77 and
    // takes 226 of the second one's 230.
    Panel7->SetBounds(77, 3, 226, 16);
    PBox1 = new TrpCoordBox(this, this);
    PBox1->SetName("PBox1");
    PBox1->SetParent(Panel7);
    PBox1->SetAlign(TAlign::alClient);
}

// The line-style panel and the colour selector, shown when asked for.
void TrpDesignerForm::BuildPopupPanels()
{
    LinePanel = new TPanel(this);
    LinePanel->SetName("LinePanel");
    LinePanel->SetParent(this);
    // Six buttons of 22 pixels and a margin of 2 above and below make a height of 136.
    LinePanel->SetBounds(0, 0, 28, 6 * 22 + 4);
    LinePanel->Hide();
    for (int i = 0; i < 6; ++i) {
        auto* b = new TrpSpeedButton(this);
        b->SetName("rpSpeedButton" + std::to_string(i + 1));
        b->SetParent(LinePanel);
        b->SetBounds(2, 2 + i * 22, 24, 22);
        b->SetFlat(true);
        // Tags 25 to 30 carry the line style to DoClick, the lowest standing for the first style.
        b->Tag = 25 + i;
        b->SetGlyph(rpDesignerGlyph("LineStyle" + std::to_string(i)).get());
        b->OnClick = [this](TObject* s) {
            LinePanel->Hide();
            DoClick(s);
        };
        LineStyleButtons[i] = b;
    }

    ColorSelector = new TColorSelector(this);
    ColorSelector->SetName("ColorSelector");
    ColorSelector->SetParent(this);
    ColorSelector->Hide();
    // The panels for colour and line style stay hidden until a button asks for them; the chosen
    // colour comes back through ColorSelected.
    ColorSelector->OnColorSelected = [this](TObject* s) { ColorSelected(s); };
}

// -- engine hook --------------------------------------------------------------

void TrpDesignerForm::AddObjectButton(TBitmap* buttonBmp, const std::string& hint, int tag)
{
    auto* b = new TrpTBButton(this);
    b->SetParent(Panel4);
    b->SetGlyph(buttonBmp);
    b->SetHint(hint);
    b->SetShowHint(true);
    // Sharing the group of the built-in tools means that choosing an add-in releases the tool that
    // was down.
    b->SetGroupIndex(1);
    b->SetFlat(true);
    // Far beyond the other items in both directions, so the new button counts as the last one
    // whether the bar runs across or down.
    b->SetBounds(1000, 1000, 22, 22);
    b->Tag = tag;
    b->OnClick = OB2->OnClick;
    // PressedTool searches this list after the built-in tools.
    AddInButtons.push_back(b);
    Panel4->AdjustBounds();
}

// Gives a registered tool both a menu item and a button with the same handler. The two are
// remembered as a pair so that the item can show the button's picture.
void TrpDesignerForm::AddToolItem(const std::string& caption, TBitmap* buttonBmp, TNotifyEvent onClick)
{
    auto* item = new TMenuItem(this);
    item->SetCaption(caption);
    item->OnClick = onClick;
    MastMenu->Add(item);
    MastMenu->SetEnabled(true);
    // An empty bar may be too small for a button, so it is first brought to at least 26 pixels
    // each way.
    if (Panel6->GetWidth() < 26) Panel6->SetWidth(26);
    if (Panel6->GetHeight() < 26) Panel6->SetHeight(26);
    auto* b = new TrpTBButton(this);
    b->SetParent(Panel6);
    b->SetBounds(1000, 0, 22, 22);
    b->SetFlat(true);
    b->SetGlyph(buttonBmp);
    b->SetHint(caption);
    b->SetShowHint(true);
    b->Tag = 36;
    b->OnClick = onClick;
    ToolButtons.push_back(b);
    FToolLinks.emplace_back(item, b);
    // Before the first showing the pair merely waits in FToolLinks for LinkMenus; after that a new
    // tool has to be linked at once.
    if (FMenusLinked) LinkMenuItem(item, b);
    Panel6->AdjustBounds();
}

// The windows that float over the designer: the inspector, and those tool bars that are not docked
// at the moment.
std::vector<TCustomForm*> TrpDesignerForm::ToolWindows() const
{
    std::vector<TCustomForm*> windows{Inspector};
    for (TrpToolBar* bar : {Panel1, Panel2, Panel3, Panel4, Panel5, Panel6})
        if (bar && bar->GetFloatWindow()) windows.push_back(bar->GetFloatWindow());
    return windows;
}

namespace {

// Puts a window above or among the others, leaving its place, size and
// the activation as they are.
void SetTopmost(TCustomForm* form, bool topmost)
{
    if (!form) return;
    form->FormStyle = topmost ? TFormStyle::fsStayOnTop : TFormStyle::fsNormal;
    // Without a window handle the style set above is enough, since there is no Qt window yet whose
    // flag could be changed.
    if (!form->HandleAllocated()) return;
    QWidget* w = form->GetWidget();
    // Leaving early when nothing changes matters, because Qt hides a window when its flags are
    // changed and it would flicker for no reason.
    if (!w || w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost) return;
    const bool visible = w->isVisible();
    const QRect geometry = w->geometry();
    const bool quiet = w->testAttribute(Qt::WA_ShowWithoutActivating);
    // The window is shown again below, and without this attribute that would take the activation
    // from the window the user is working in. The former value is put back at the end.
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    w->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    w->setGeometry(geometry);
    if (visible) w->show();
    w->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
}

}   // namespace

void TrpDesignerForm::AppActivate(TObject*)
{
    // While the application is active its tool windows stay above the designer; AppDeactivate
    // lowers them so that they do not cover other applications.
    for (TCustomForm* f : ToolWindows()) SetTopmost(f, true);
}

void TrpDesignerForm::AppDeactivate(TObject*)
{
    // With the designer hidden its tool windows need no change.
    if (!GetVisible()) return;
    for (TCustomForm* f : ToolWindows()) SetTopmost(f, false);
}

// Gives null both for an item that was never linked and for one linked without a button.
TrpSpeedButton* TrpDesignerForm::LinkedButton(const TMenuItem* item) const
{
    for (const TrpMenuItemInfo& info : MenuItemInfos)
        if (info.MenuItem == item) return info.Button;
    return nullptr;
}

// The item shows the first picture of the button's glyph, its transparent
// colour left out; the disabled look is derived from it when the item is
// disabled.
void TrpDesignerForm::LinkMenuItem(TMenuItem* item, TrpSpeedButton* button)
{
    // An item already listed has its button replaced and is not listed twice. LinkMenus depends on
    // this, as it first links items to nothing and then some of them to their buttons.
    auto it = std::find_if(MenuItemInfos.begin(), MenuItemInfos.end(),
                           [item](const TrpMenuItemInfo& i) { return i.MenuItem == item; });
    if (it != MenuItemInfos.end())
        it->Button = button;
    else
        MenuItemInfos.push_back({item, button});
    TBitmap* glyph = button ? button->GetGlyph() : nullptr;
    if (!glyph || glyph->GetEmpty()) {
        item->Action()->setIcon(QIcon());
        return;
    }
    QImage img = glyph->ToImage().convertToFormat(QImage::Format_ARGB32);
    // A glyph may hold several pictures side by side; one 32 wide with two pictures yields its
    // left 16 pixels.
    const int cells = std::max(1, button->GetNumGlyphs());
    const int w = img.width() / cells;
    if (w <= 0 || img.height() <= 0) return;
    img = img.copy(0, 0, w, img.height());
    // The bottom-left pixel defines the transparent colour, and all pixels of that colour are
    // cleared below.
    const QRgb transparent = img.pixel(0, img.height() - 1);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == transparent) img.setPixel(x, y, qRgba(0, 0, 0, 0));
    QPixmap pic(16, 16);
    pic.fill(Qt::transparent);
    {
        QPainter painter(&pic);
        // Larger pictures are reduced to fit 16 by 16 and smaller ones are centred: a picture 12
        // wide is drawn from x = 2.
        painter.drawImage((16 - std::min(w, 16)) / 2, (16 - std::min(img.height(), 16)) / 2,
                          img.scaled(std::min(w, 16), std::min(img.height(), 16), Qt::KeepAspectRatio));
    }
    item->Action()->setIcon(QIcon(pic));
}

// Runs once, at the first showing. The walk must come before the two loops, because it resets the
// items it meets to no button and would wipe out links made earlier.
void TrpDesignerForm::LinkMenus()
{
    const std::pair<TMenuItem*, TrpSpeedButton*> links[] = {
        {N23, FileBtn1}, {N19, FileBtn2}, {N20, FileBtn3}, {N39, FileBtn4}, {N10, ExitB},  {N46, UndoB},
        {N48, RedoB},    {N11, CutB},     {N12, CopyB},    {N13, PstB},     {N28, SelAllB}, {N29, PgB1},
        {N30, PgB2},     {N32, ZB1},      {N33, ZB2},      {N35, HelpBtn},  {N41, PgB1},
        {N43, PgB2},     {N44, PgB3}};
    // Every item of the File, Edit, Tools and Help menus takes part; those
    // without a button show no glyph.
    std::function<void(TMenuItem*)> walk = [&](TMenuItem* parent) {
        for (int i = 0; i < parent->GetCount(); ++i) {
            TMenuItem* item = parent->GetItem(i);
            // Separators are not linked; submenus are followed by the recursive call below.
            if (!item->IsLine()) LinkMenuItem(item, nullptr);
            walk(item);
        }
    };
    for (TMenuItem* menu : {FileMenu, EditMenu, ToolsMenu, HelpMenu}) walk(menu);
    for (const auto& [item, button] : links)
        if (button) LinkMenuItem(item, button);
    for (const auto& [item, button] : FToolLinks) LinkMenuItem(item, button);
    // From now on AddToolItem links new tools itself.
    FMenusLinked = true;
}

void TrpDesignerForm::BeforeChange()
{
    // The undo step has to be recorded while the objects still have their old values, so this goes
    // before an edit and AfterChange goes after it.
    AddUndoAction(acEdit);
}

void TrpDesignerForm::AfterChange()
{
    // The marks are taken off before the objects are drawn again, up to the topmost selected one.
    PageView->HideMarks();
    PageView->Draw(rpTopSelected());
}

void TrpDesignerForm::RedrawPage()
{
    // The limit stands for all objects of the page, in contrast to AfterChange, which stops at the
    // topmost selected one.
    PageView->Draw(10000);
}

// -- showing and hiding -------------------------------------------------------

void TrpDesignerForm::SetColorGlyph(TrpSpeedButton* button, TColor color)
{
    // The button's picture over a bar of the colour (button face for none).
    button->SetGlyph(rpColorButtonGlyph(button->GetName(), color).get());
    // The colour is remembered beside the glyph, since it could not be read back from the picture.
    ButtonColors[button] = color;
}

// Prepares a session: empty undo lists, first page, no selection, the select tool, then the stored
// settings. The order matters at the end, because FormResize needs the page and the restored
// layout to set scroll ranges, and it also brings back Panel7, hidden at the start.
void TrpDesignerForm::FormShow(TObject*)
{
    Panel7->Hide();
    // Preview is switched off for a composite report, in the tool bar and in the menu alike.
    const bool composite = dynamic_cast<TrpCompositeReport*>(rpCurReport) != nullptr;
    FileBtn4->SetEnabled(!composite);
    N39->SetEnabled(!composite);
    ClearUndo();
    ClearRedo();
    Modified = false;
    FileModified = false;
    // The menu pictures are made at the first showing and kept for later ones.
    if (!FMenusLinked) LinkMenus();
    FillFontList();
    SetCurrentPage(0);
    SetFileName(rpCurReport ? rpCurReport->FileName : std::string("Untitled"));
    Unselect();
    PageView->Init();
    OB1->SetDown(true);
    StickyInsert = false;
    for (TrpSpeedButton* b : {ClB1, ClB2, ClB3}) SetColorGlyph(b, clBlack);
    ColorSelector->Hide();
    LinePanel->Hide();
    RestoreState();
    EnableControls();
    ShowPosition();
    FormResize(this);
}

void TrpDesignerForm::FormHide(TObject*)
{
    FHelpTool->End();
    ClearUndo();
    ClearRedo();
    SaveState();
    // The name may have changed during the session, so it goes back to the report, from which
    // FormShow took it.
    if (rpCurReport) rpCurReport->FileName = FileName;
    // The report may load other pages while the window is hidden: the
    // window keeps no pointer into the old ones.
    SelNum = 0;
    Page = nullptr;
}

void TrpDesignerForm::FormResize(TObject*)
{
    // As long as the user has not placed the inspector, it moves along with the corner of the page
    // area.
    if (!FInspectorPlaced && GetVisible()) PlaceInspector();
    // The room for the page has changed, so the ranges are worked out again and the view returns
    // to the top left.
    ScrollTo(0, 0);
    // The height is kept at 1 or more even when the status bar is very low.
    Panel7->SetBounds(77, 3, 226, std::max(1, StatusBar1->GetHeight() - 4));
    Panel7->Show();
}

// The one place where the scroll position changes. It limits the position to the page plus 20
// pixels, brings both scroll bars in line and moves the surface. A page 800 wide in a view of 600
// can scroll by up to 220; a page that fits stays at 0.
void TrpDesignerForm::ScrollTo(int x, int y)
{
    if (!Page) return;
    const int maxX = std::max(0, Page->PrnInfo.PPgWidth + 20 - ScrollBox1->GetClientWidth());
    const int maxY = std::max(0, Page->PrnInfo.PPgHeight + 20 - ScrollBox1->GetClientHeight());
    ScrollX = std::clamp(x, 0, maxX);
    ScrollY = std::clamp(y, 0, maxY);
    HScroll->SetMax(maxX);
    VScroll->SetMax(maxY);
    // Written only when different, because a change of the bar's position can call this method
    // again through OnChange.
    if (HScroll->GetPosition() != ScrollX) HScroll->SetPosition(ScrollX);
    if (VScroll->GetPosition() != ScrollY) VScroll->SetPosition(ScrollY);
    PageView->SetPage();
}

// Opens a page of the current report; an index out of range is brought to the nearest page, and
// without a report or pages nothing happens. Other code follows the page through Page and
// rpCurPage, so both are set before anything is drawn.
void TrpDesignerForm::SetCurrentPage(int index)
{
    if (!rpCurReport || rpCurReport->Pages->GetCount() == 0) return;
    index = std::clamp(index, 0, rpCurReport->Pages->GetCount() - 1);
    CurPage = index;
    Page = rpCurReport->Pages->GetPage(index);
    rpCurPage = Page;
    ScrollX = ScrollY = 0;
    ScrollTo(0, 0);
    // The titles are rebuilt before the index is set, since UpdatePageTabs resets an index that
    // does not fit the new number of tabs.
    UpdatePageTabs();
    PageTabs->TabIndex = index;
    PageTabs->Changed();
    // The objects of this page may still carry selection flags from an earlier visit while the
    // count belongs to the page just left.
    Unselect();
    SelectionChanged();
    // Sorted before drawing, so that bands lie under the other objects.
    rpSortBands(Page);
    PageView->Draw(10000);
}

// A page is called "Page" and its number unless a subreport object points to it; then it takes
// that object's name. When several point to the same page, the last one found wins. It has to be
// called again after objects are renamed.
void TrpDesignerForm::UpdatePageTabs()
{
    if (!rpCurReport) return;
    TrpPages* pages = rpCurReport->Pages;
    std::vector<std::string> titles(static_cast<std::size_t>(pages->GetCount()));
    for (int i = 0; i < pages->GetCount(); ++i) titles[i] = "Page" + std::to_string(i + 1);
    for (int i = 0; i < pages->GetCount(); ++i)
        for (TrpView* v : pages->GetPage(i)->Objects)
            if (auto* s = dynamic_cast<TrpSubReportView*>(v); s && s->SubPage >= 0 && s->SubPage < pages->GetCount())
                titles[s->SubPage] = s->Name;
    PageTabs->Tabs = titles;
    if (PageTabs->TabIndex >= static_cast<int>(titles.size())) PageTabs->TabIndex = 0;
    PageTabs->Changed();
}

void TrpDesignerForm::SetFileName(const std::string& name)
{
    FileName = name;
    // The full name is kept, but the title bar shows only the part after the path.
    SetCaption(CaptionBase + " - " + ExtractFileName(name));
}

void TrpDesignerForm::FillFontList()
{
    C2->Clear();
    const QStringList families = QFontDatabase::families();
    // The slot for an object holds a plain number, the font type, and no pointer to an object;
    // FontType turns it back, and nothing may use it as an object.
    for (const QString& f : families)
        C2->GetItems()->AddObject(f.toStdString(), reinterpret_cast<TObject*>(
                                                       QFontDatabase::isSmoothlyScalable(f) ? TrueTypeFontType : 0));
    auto has = [this](const char* name) { return C2->GetItems()->IndexOf(name) >= 0; };
    // The font for new text objects: Arial if installed, then "Arial Cyr", then the first in the
    // list. With no fonts at all the former name stays.
    if (has("Arial"))
        LastFontName = "Arial";
    else if (has("Arial Cyr"))
        LastFontName = "Arial Cyr";
    else if (C2->GetItems()->GetCount() > 0)
        LastFontName = C2->GetItems()->Get(0);
    LastFontSize = 10;
    InstallFontDelegate();
}

int TrpDesignerForm::FontType(int index) const
{
    // An index outside the list, such as -1 for no selection, counts as a font that is not
    // scalable.
    if (index < 0 || index >= C2->GetItems()->GetCount()) return 0;
    return static_cast<int>(reinterpret_cast<intptr_t>(C2->GetItems()->GetObject(index)));
}

namespace {

// The 14-pixel-high mark of a scalable font: a doubled "T".
const QImage& ScalableMark()
{
    // Drawn at the first call and then reused. The black T lies 6 pixels to the right of the grey
    // one and 3 below it.
    static const QImage mark = [] {
        QImage img(18, 14, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(128, 128, 128));
        p.drawRect(1, 1, 9, 2);
        p.drawRect(5, 1, 2, 10);
        p.setBrush(QColor(0, 0, 0));
        p.drawRect(7, 4, 9, 2);
        p.drawRect(11, 4, 2, 9);
        return img;
    }();
    return mark;
}

// Paints the font list's items through the designer.
class TFontItemDelegate : public QStyledItemDelegate {
public:
    // The form is only referred to, not owned; the parent, the combo box, frees the delegate.
    TFontItemDelegate(const TrpDesignerForm* form, QObject* parent) : QStyledItemDelegate(parent), FForm(form) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        FForm->DrawFontItem(painter, option.rect, index.row(), option.state.testFlag(QStyle::State_Selected));
    }

private:
    const TrpDesignerForm* FForm;
};

}   // namespace

// Draws one row of the font list: background, the mark for a scalable font, then the name. The
// painter belongs to the list, so its state is saved first and restored at the end.
void TrpDesignerForm::DrawFontItem(QPainter* painter, const QRect& rect, int index, bool selected) const
{
    painter->save();
    painter->fillRect(rect, ToQColor(selected ? clHighlight : clWindow));
    if (FontType(index) & TrueTypeFontType) painter->drawImage(rect.left(), rect.top(), ScalableMark());
    if (index >= 0 && index < C2->GetItems()->GetCount()) {
        painter->setPen(ToQColor(selected ? clHighlightText : clWindowText));
        // Names start at 20 in all rows, past the mark that is 18 wide, so they line up with or
        // without it.
        painter->drawText(rect.adjusted(20, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          QString::fromStdString(C2->GetItems()->Get(index)));
    }
    painter->restore();
}

void TrpDesignerForm::InstallFontDelegate()
{
    auto* combo = qobject_cast<QComboBox*>(C2->GetWidget());
    // The list is filled at each showing, so the check keeps the delegate already in place. A
    // control whose widget is no QComboBox is left as it is.
    if (combo && !dynamic_cast<TFontItemDelegate*>(combo->itemDelegate()))
        combo->setItemDelegate(new TFontItemDelegate(this, combo));
}

// -- selection, enabling, status ---------------------------------------------

void TrpDesignerForm::Unselect()
{
    // Flags and count are cleared together. Without a page there are no flags to reach, and only
    // the count is set to zero.
    if (Page)
        for (TrpView* v : Page->Objects) v->Selected = 0;
    SelNum = 0;
}

// Returns the lowest selected object, so it stands for the selection only when SelNum is 1.
TrpView* TrpDesignerForm::SelectedObject() const
{
    if (!Page) return nullptr;
    for (TrpView* v : Page->Objects)
        if (v->Selected) return v;
    return nullptr;
}

// The tool that is down, built-in ones first, or null when none is.
TrpTBButton* TrpDesignerForm::PressedTool() const
{
    for (TrpTBButton* b : {OB1, OB2, OB3, OB4, OB5, OB6})
        if (b->GetDown()) return b;
    for (TrpTBButton* b : AddInButtons)
        if (b->GetDown()) return b;
    return nullptr;
}

// Derives what is enabled from the number and kind of selected objects, the clipboard and the undo
// lists. Frame controls are off for a single band, and text controls need a text object or several
// objects.
void TrpDesignerForm::EnableControls()
{
    // Setting the controls must not run their commands.
    const bool wasBusy = Busy;
    // The former value is restored at the end instead of false, because SelectionChanged calls
    // this with Busy already set and still needs it.
    Busy = true;
    TrpView* one = SelNum == 1 ? SelectedObject() : nullptr;
    const bool band = one && rpIsBand(one);
    const bool memo = one && dynamic_cast<TrpMemoView*>(one);
    const bool other = one && !band && !memo;
    const bool several = SelNum > 1;
    const bool any = SelNum > 0;
    for (TControl* c : std::initializer_list<TControl*>{FrB1, FrB2, FrB3, FrB4, FrB5, FrB6, ClB1, ClB3, E1, SB1, SB2,
                                                        StB1})
        c->SetEnabled(memo || other || several);
    const bool text = memo || several;
    for (TControl* c : std::initializer_list<TControl*>{C2, C3, FnB1, FnB2, FnB3, ClB2, AlB1, AlB2, AlB3, AlB4,
                                                        AlB5, AlB6, AlB7, AlB8, HlB1})
        c->SetEnabled(text);
    // Emptied so that the boxes do not keep showing the font of an object selected before.
    if (!text) {
        C2->SetItemIndex(-1);
        C3->SetText("");
    }
    for (TControl* c : std::initializer_list<TControl*>{ZB1, ZB2, GB3, CutB, CopyB}) c->SetEnabled(any);
    for (TMenuItem* i : {N32, N33, N11, N12, N27, N2, N1, N5}) i->SetEnabled(any);
    // The clipboard is kept outside the window, so objects copied in an earlier session can still
    // be pasted.
    const bool paste = !rpDesignerClipboard().empty();
    PstB->SetEnabled(paste);
    N13->SetEnabled(paste);
    N3->SetEnabled(paste);
    N36->SetEnabled(SelNum == 1);
    N6->SetEnabled(SelNum == 1);
    UndoB->SetEnabled(!UndoList.empty());
    N46->SetEnabled(!UndoList.empty());
    RedoB->SetEnabled(!RedoList.empty());
    N48->SetEnabled(!RedoList.empty());
    StatusBar1->Invalidate();
    Busy = wasBusy;
}

// For one selected object gives its name with the band type or with the first line of its text. A
// first line that is empty, or any other number of objects, gives an empty string.
std::string TrpDesignerForm::StatusObjectText() const
{
    if (SelNum != 1) return "";
    TrpView* v = SelectedObject();
    if (!v) return "";
    if (rpIsBand(v)) return v->Name + ": " + rpBandNames[static_cast<TrpBandView*>(v)->GetBandType()];
    if (v->Memo->GetCount() > 0 && !v->Memo->Get(0).empty()) return v->Name + ": " + v->Memo->Get(0);
    return "";
}

// To be called after the selection has changed and SelNum is right. It loads the tool bars from
// the selected object, under Busy so that this does not format anything, and then updates the
// status bar and the inspector.
void TrpDesignerForm::SelectionChanged()
{
    const bool wasBusy = Busy;
    Busy = true;
    EnableControls();
    if (SelNum == 1 || SelNum > 1) {
        // Of several objects the topmost one lends its attributes to the controls.
        TrpView* v = SelNum == 1 ? SelectedObject() : (Page ? Page->Objects[rpTopSelected()] : nullptr);
        if (v && !rpIsBand(v)) {
            FrB1->SetDown(v->FrameTyp & frTop);
            FrB2->SetDown(v->FrameTyp & frLeft);
            FrB3->SetDown(v->FrameTyp & frBottom);
            FrB4->SetDown(v->FrameTyp & frRight);
            E1->SetText(FormatFloat("0.##", v->FrameWidth));
            if (auto* m = dynamic_cast<TrpMemoView*>(v)) {
                // A font that is not installed gives the index -1, and the box then shows no name.
                C2->SetItemIndex(C2->GetItems()->IndexOf(m->Font->GetName()));
                C3->SetText(std::to_string(m->Font->GetSize()));
                const TFontStyles st = m->Font->GetStyle();
                FnB1->SetDown(st.Contains(TFontStyle::fsBold));
                FnB2->SetDown(st.Contains(TFontStyle::fsItalic));
                FnB3->SetDown(st.Contains(TFontStyle::fsUnderline));
                // Adjust packs three settings: bits 0 and 1 the horizontal alignment, bit 2 the
                // turn by 90 degrees, bits 3 and 4 the vertical alignment. The value 13, which is
                // 8 + 4 + 1, means right aligned, turned and vertically centred.
                switch (m->Adjust & 3) {
                    case 0: AlB1->SetDown(true); break;
                    case 1: AlB2->SetDown(true); break;
                    case 2: AlB3->SetDown(true); break;
                    default: AlB8->SetDown(true); break;
                }
                AlB4->SetDown(m->Adjust & 4);
                switch ((m->Adjust >> 3) & 3) {
                    case 1: AlB5->SetDown(true); break;
                    case 2: AlB7->SetDown(true); break;
                    default: AlB6->SetDown(true); break;
                }
            }
        }
    }
    StatusBar1->GetPanels()->GetItem(2)->SetText(StatusObjectText());
    ShowPosition();
    Busy = wasBusy;
}

void TrpDesignerForm::ShowPosition()
{
    FillInspector();
    PBox1->Invalidate();
}

void TrpDesignerForm::FillInspector()
{
    if (!Inspector) return;
    // Cleared first, so that a value the objects do not share is left blank.
    for (std::string& b : InspBuffers) b.clear();
    Inspector->CurObject = nullptr;
    std::vector<TrpView*> sel;
    if (Page)
        for (TrpView* v : Page->Objects)
            if (v->Selected) sel.push_back(v);
    if (sel.size() == 1) {
        Inspector->CurObject = Page->Objects[rpTopSelected()];
        InspBuffers[0] = sel[0]->Name;
    }
    if (!sel.empty()) {
        // Gives a value only when all selected objects agree: lefts of 10, 10 and 30 give none,
        // and the row stays empty.
        auto shared = [&](auto get) -> std::optional<int> {
            const int first = get(sel[0]);
            for (TrpView* v : sel)
                if (get(v) != first) return std::nullopt;
            return first;
        };
        const std::optional<int> values[5] = {shared([](TrpView* v) { return v->Left; }),
                                              shared([](TrpView* v) { return v->Top; }),
                                              shared([](TrpView* v) { return v->Width; }),
                                              shared([](TrpView* v) { return v->Height; }),
                                              shared([](TrpView* v) { return v->Visible ? 1 : 0; })};
        // Lengths are shown in the chosen unit; the offset of 1 skips the row of the name.
        for (int i = 0; i < 4; ++i)
            if (values[i]) InspBuffers[i + 1] = ShowLength(*values[i]);
        if (values[4]) InspBuffers[5] = std::to_string(*values[4]);
    }
    Inspector->Empty = sel.empty();
    // The memo can be edited for a single object only.
    Inspector->SetItemEnabled(6, sel.size() == 1);
    const int row = Inspector->ItemIndex;
    Inspector->ItemIndex = -1;
    // Keeps the user on the same row after a refresh, or goes to the first when there was none.
    Inspector->SetItemIndex(row < 0 ? 0 : row);
}

// The scale is 18 pixels to 5 millimetres: 10 mm give 36 pixels, and one inch gives 91.44, rounded
// to 91. ShowLength goes the other way, so a value read back can differ by the rounding.
int TrpDesignerForm::ParseLength(double value) const
{
    if (Units == 1) return static_cast<int>(std::lround(value / 5 * 18));
    if (Units == 2) return static_cast<int>(std::lround(value * 25.4 / 5 * 18));
    return static_cast<int>(std::lround(value));
}

// Applies a row's new text to all selected objects, or to the single one for a name. The text is
// also the answer: it is replaced by what the inspector shows afterwards, so a refused entry turns
// back into the old value.
void TrpDesignerForm::InspectorModified(int index, std::string& text)
{
    if (!Page) return;
    // Recorded ahead of the change, so that undo has the old values.
    AddUndoAction(acEdit);
    std::vector<TrpView*> sel;
    for (TrpView* v : Page->Objects)
        if (v->Selected) sel.push_back(v);
    if (index == 0 && sel.size() == 1) {
        // A name any object of the report has (this one included, in any
        // letter case) is refused by showing the old one again.
        if (!text.empty() && !(rpCurReport && rpCurReport->FindObject(text)))
            sel[0]->Name = text;
        // A subreport's name may be the title of a page's tab.
        UpdatePageTabs();
    } else if (index >= 1 && index <= 5) {
        // The text is an expression ("10+5"). A figure far beyond any page
        // (or none: infinite, not a number) changes nothing, rather than
        // coming back as another one when made an integer.
        double number = std::numeric_limits<double>::quiet_NaN();
        try {
            number = rpParser ? rpParser->Calc(text).ToDouble() : StrToFloat(text);
        } catch (const EMathError&) {
            // A figure beyond any float (1e300 * 1e300) changes nothing.
        }
        // A value that is not a number fails the comparison and is refused. The limit of a million
        // is for lengths; visibility takes any finite number.
        const bool usable = std::fabs(number) <= 1e6 || (index == 5 && std::isfinite(number));
        // The fraction is cut off for visibility, so 0.5 hides the object and 1.5 shows it.
        // Lengths are converted from the chosen unit.
        const int value = !usable ? 0 : index == 5 ? (std::trunc(number) != 0 ? 1 : 0) : ParseLength(number);
        const int pageW = Page->PrnInfo.PPgWidth, pageH = Page->PrnInfo.PPgHeight;
        for (TrpView* v : usable ? sel : std::vector<TrpView*>()) {
            // Zero, negative values and those reaching the page's size leave the object as it was.
            // Each object is set on its own, so several objects get the same value.
            switch (index) {
                case 1: if (value > 0 && value < pageW) v->Left = value; break;
                case 2: if (value > 0 && value < pageH) v->Top = value; break;
                case 3: if (value > 0 && value < pageW) v->Width = value; break;
                case 4: if (value > 0 && value < pageH) v->Height = value; break;
                case 5: v->Visible = value != 0; break;
                default: break;
            }
        }
    }
    PageView->GetMultipleSelected();
    FillInspector();
    // FillInspector has just read the objects again, so the buffer holds what was really stored.
    if (index >= 0 && index <= 5) text = InspBuffers[index];
    RedrawPage();
    StatusBar1->Invalidate();
    PBox1->Invalidate();
}

// -- settings -----------------------------------------------------------------

std::string TrpDesignerForm::UnitName() const
{
    static const char* names[3] = {"Pixels", "MM", "Inches"};
    return names[std::clamp(Units, 0, 2)];
}

// Turns pixels into text in the chosen unit: 36 pixels are "36", "10.00" millimetres or "0.39"
// inches.
std::string TrpDesignerForm::ShowLength(int pixels) const
{
    if (Units == 0) return std::to_string(pixels);
    const double mm = pixels * 5.0 / 18.0;
    return FormatLength(Units == 1 ? mm : mm / 25.4);
}

TSize TrpDesignerForm::GetDefaultSize() const
{
    // Both widths fit the grid: 108 is six steps of 18, and 96 is a multiple of 4 and of 8.
    const int w = GridSize == 18 ? 108 : 96;
    // The height follows the font size used last; sizes outside the two ranges below keep 18.
    int h = 18;
    if (LastFontSize == 12 || LastFontSize == 13) h = 20;
    if (LastFontSize >= 14 && LastFontSize <= 16) h = 24;
    return {w, h};
}

void TrpDesignerForm::SetGridSize(int value)
{
    // Grids of 4, 8 and 18 are known; any other value, for instance a damaged setting, becomes 4.
    if (value != 4 && value != 8 && value != 18) value = 4;
    if (value == GridSize) return;
    GridSize = value;
    // A hidden window is not redrawn, as FormHide has let go of its page.
    if (GetVisible()) RedrawPage();
}

void TrpDesignerForm::SetShowGrid(bool value)
{
    // Set ahead of the early return, so that the button is right even when the setting itself does
    // not change.
    GB1->SetDown(value);
    if (value == ShowGrid) return;
    ShowGrid = value;
    if (GetVisible()) RedrawPage();
}

void TrpDesignerForm::SetGridAlign(bool value)
{
    GridAlign = value;
    GB2->SetDown(value);
}

void TrpDesignerForm::SetUnits(int value)
{
    // Limited to the three units, since the value may come from the registry.
    Units = std::clamp(value, 0, 2);
    StatusBar1->GetPanels()->GetItem(0)->SetText(UnitName());
    PBox1->Invalidate();
}

void TrpDesignerForm::SetGrayButtons(bool value)
{
    GrayButtons = value;
    for (TrpToolBar* bar : Bars())
        for (int i = 0; i < bar->GetControlCount(); ++i)
            if (auto* b = dynamic_cast<TrpSpeedButton*>(bar->GetControl(i))) b->SetGrayedInactive(value);
}

std::vector<TrpToolBar*> TrpDesignerForm::Bars() const
{
    return {Panel1, Panel2, Panel3, Panel4, Panel5, Panel6};
}

namespace {

std::string SettingsKey()
{
    return "\\" + rpRegistryRoot + "\\Form\\rpDesignerForm";
}

// Reads a number stored as text or, failing that, as an integer. A missing key or name, or text
// that is no number, gives the default.
int ReadSetting(TRegistry& reg, bool open, const char* name, int def)
{
    if (!open || !reg.ValueExists(name)) return def;
    try {
        return StrToIntDef(reg.ReadString(name), def);
    } catch (const ERegistryException&) {
        try {
            return reg.ReadInteger(name);
        } catch (const ERegistryException&) {
            return def;
        }
    }
}

}  // namespace

// Called when the window hides. Settings are written as text, then each bar's position is saved
// and the bar hidden; a floating bar is a window of its own, so it is hidden here as well, like
// the inspector.
void TrpDesignerForm::SaveState()
{
    {
        TRegistry reg;
        if (reg.OpenKey(SettingsKey(), true)) {
            auto flag = [&](const char* name, bool v) { reg.WriteString(name, v ? "1" : "0"); };
            flag("GridShow", ShowGrid);
            flag("GridAlign", GridAlign);
            reg.WriteString("GridSize", std::to_string(GridSize));
            reg.WriteString("Units", std::to_string(Units));
            flag("GrayButtons", GrayButtons);
            flag("EditAfterInsert", EditAfterInsert);
            reg.WriteString("Selection", std::to_string(ObjectMoving));
        }
    }
    for (TrpToolBar* bar : Bars()) {
        rpSaveToolbarPosition(bar);
        bar->SetIsVisible(false);
    }
    rpSaveFormPosition(Inspector);
    Inspector->Hide();
}

// The counterpart of SaveState. Settings go through their setters where there is one, so that
// buttons, status bar and limits follow, and only then are bars and inspector put in place.
void TrpDesignerForm::RestoreState()
{
    {
        TRegistry reg;
        const bool open = reg.OpenKeyReadOnly(SettingsKey());
        SetShowGrid(ReadSetting(reg, open, "GridShow", 1) != 0);
        SetGridAlign(ReadSetting(reg, open, "GridAlign", 1) != 0);
        SetGridSize(ReadSetting(reg, open, "GridSize", 4));
        SetUnits(ReadSetting(reg, open, "Units", 0));
        SetGrayButtons(ReadSetting(reg, open, "GrayButtons", 0) != 0);
        EditAfterInsert = ReadSetting(reg, open, "EditAfterInsert", 1) != 0;
        // Limited to 0 and 1 whatever is stored.
        ObjectMoving = std::clamp(ReadSetting(reg, open, "Selection", 1), 0, 1);
    }
    // Restoring a bar hides it for a moment, and its dock closes the row it
    // leaves; bars are therefore restored from the dock's edge inwards, so
    // that each lands in its row after the rows before it are filled.
    std::vector<std::pair<int, TrpToolBar*>> order;
    for (TrpToolBar* bar : Bars()) {
        TRegistry reg;
        const bool open = reg.OpenKeyReadOnly("\\" + rpRegistryRoot + "\\ToolBar\\" + bar->GetName());
        const bool vertical = bar->GetParent() == rpDock2 || bar->GetParent() == rpDock4;
        // A bar never saved stays where it is, shown again (hiding the
        // window hid it).
        if (!open) {
            bar->SetIsVisible(true);
            continue;
        }
        // The distance from the dock's edge is the X position in a side dock and the Y position in
        // the others.
        order.emplace_back(ReadSetting(reg, open, vertical ? "XPosition" : "YPosition", 0), bar);
    }
    // Bars with the same distance stay in the order given by Bars().
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [position, bar] : order) {
        try {
            rpRestoreToolbarPosition(bar);
        } catch (const EInvalidOperation&) {
            // A stored dock name that is no dock leaves the bar where it was.
            bar->SetIsVisible(true);
        }
    }
    if (Panel6->GetWidth() < 26) Panel6->SetWidth(26);
    if (Panel6->GetHeight() < 26) Panel6->SetHeight(26);
    // The Tools bar is not shown while no tool is registered.
    if (ToolButtons.empty()) Panel6->SetIsVisible(false);
    for (TrpDock* d : {rpDock1, rpDock2, rpDock3, rpDock4}) d->AdjustBounds();
    // An inspector never placed by the user stands in the top-right corner
    // of the page area, clear of the menus and bars, and follows it when
    // the window changes size.
    {
        TRegistry reg;
        // A stored position means the user's placing counts, and FormResize then leaves the
        // inspector alone.
        FInspectorPlaced = reg.OpenKeyReadOnly("\\" + rpRegistryRoot + "\\Form\\" + Inspector->GetName()) &&
                           reg.ValueExists("XPosition");
    }
    if (!FInspectorPlaced) PlaceInspector();
    rpRestoreFormPosition(Inspector);
}

void TrpDesignerForm::PlaceInspector()
{
    // The top right corner of the page area in screen coordinates. With the corner at x = 1000 and
    // an inspector 180 wide, its left edge comes to 796, and it does not go below 0.
    const TPoint corner = ScrollBox1->ClientToScreen({ScrollBox1->GetClientWidth(), 0});
    Inspector->SetBounds(std::max(0, corner.X - Inspector->GetWidth() - 24), corner.Y + 8, Inspector->GetWidth(),
                         Inspector->GetHeight());
}

// Reads the state afresh, since bars can also be hidden by other means than this menu.
void TrpDesignerForm::ToolbarsPopup(TObject*)
{
    Pan1->SetChecked(Panel1->GetIsVisible());
    Pan2->SetChecked(Panel2->GetIsVisible());
    Pan3->SetChecked(Panel3->GetIsVisible());
    Pan4->SetChecked(Panel4->GetIsVisible());
    Pan6->SetChecked(Panel5->GetIsVisible());
    Pan5->SetChecked(Inspector->GetVisible());
    Pan7->SetChecked(Panel6->GetIsVisible());
}

// Switches one bar, or the inspector, between shown and hidden and sets the tick to match. The
// item is recognised by its pointer; an unknown sender changes nothing.
void TrpDesignerForm::ToolbarClick(TObject* sender)
{
    auto* item = static_cast<TMenuItem*>(sender);
    TrpToolBar* bar = item == Pan1   ? Panel1
                      : item == Pan2 ? Panel2
                      : item == Pan3 ? Panel3
                      : item == Pan4 ? Panel4
                      : item == Pan6 ? Panel5
                      : item == Pan7 ? Panel6
                                     : nullptr;
    if (item == Pan5) {
        Inspector->SetVisible(!Inspector->GetVisible());
        item->SetChecked(Inspector->GetVisible());
        return;
    }
    if (!bar) return;
    const bool show = !bar->GetIsVisible();
    item->SetChecked(show);
    // A floating bar belongs to no dock, so there is nothing to arrange again.
    if (bar->GetFloating()) {
        bar->SetIsVisible(show);
        return;
    }
    auto* dock = dynamic_cast<TrpDock*>(bar->GetParent());
    // Hiding a bar can close its row in the dock, so it is docked again before it is shown.
    if (show && dock) bar->DockTo(dock);
    bar->SetIsVisible(show);
    if (dock) dock->AdjustBounds();
}

// -- keyboard -------------------------------------------------------------------

void TrpDesignerForm::FormKeyDown(TObject*, uint16_t& key, TShiftState shift)
{
    // Handles the keys of the whole window. Setting key to 0 marks it as used, so the control with
    // the focus does not act on it as well.
    const bool ctrl = shift.Contains(TShiftStateFlag::ssCtrl);
    const bool shiftKey = shift.Contains(TShiftStateFlag::ssShift);
    TWinControl* focused = GetFocusedControl();
    // Enter in the size or frame width box applies its value; this comes before the test below,
    // where Enter opens an editor for the selected object.
    if (key == VK_RETURN && (focused == C3 || focused == E1)) {
        DoClick(focused);
        key = 0;
        return;
    }
    if (key == VK_RETURN && SelNum == 1) {
        if (ctrl) {
            ShowMemoEditor();
        } else {
            ShowEditor();
        }
        key = 0;
        return;
    }
    // From here on keys belong to the boxes of the tool bars while one has the focus; Delete there
    // must edit the text and not remove objects.
    if (focused == C2 || focused == C3 || focused == E1) return;
    // Tested before plain Delete, which would otherwise remove the objects without copying them.
    if (key == VK_DELETE && shiftKey) {
        if (CutB->GetEnabled()) CutToClipboard();
        key = 0;
    } else if (key == VK_DELETE && SelNum > 0) {
        DeleteObjects();
        key = 0;
    } else if (key == VK_INSERT && ctrl) {
        if (CopyB->GetEnabled()) CopyToClipboard();
        key = 0;
    } else if (key == VK_INSERT && shiftKey) {
        // The button's state is checked because the key bypasses the button, which is disabled
        // while the clipboard is empty.
        if (PstB->GetEnabled()) PstBClick(PstB);
        key = 0;
    } else if (ctrl && key >= '1' && key <= '9') {
        if (SelNum > 0) {
            // Ctrl+3 writes "3" into the frame width box and applies it as if it had been typed
            // there.
            E1->SetText(std::string(1, static_cast<char>(key)));
            DoClick(E1);
        }
        key = 0;
    } else if (ctrl && key == 'F') {
        if (SelNum > 0) DoClick(FrB5);
        key = 0;
    } else if (ctrl && key == 'D') {
        if (SelNum > 0) DoClick(FrB6);
        key = 0;
    } else if (ctrl && key == 'G') {
        SetShowGrid(!ShowGrid);
        key = 0;
    } else if (ctrl && key == 'B') {
        SetGridAlign(!GridAlign);
        key = 0;
    } else if (key == VK_PRIOR || key == VK_NEXT) {
        // A page key scrolls by 200 pixels; ScrollTo keeps the result within the page.
        ScrollTo(ScrollX, ScrollY + (key == VK_PRIOR ? -200 : 200));
        key = 0;
    } else if ((key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) && SelNum > 0) {
        // Each arrow gives a step of one in one direction. Ctrl moves the selection, Shift sizes
        // it, and without them the selection goes to a neighbouring object.
        const int dx = key == VK_LEFT ? -1 : key == VK_RIGHT ? 1 : 0;
        const int dy = key == VK_UP ? -1 : key == VK_DOWN ? 1 : 0;
        if (ctrl)
            MoveObjects(dx, dy, false);
        else if (shiftKey)
            MoveObjects(dx, dy, true);
        else
            StepToNeighbour(key, shift.Contains(TShiftStateFlag::ssAlt));
        key = 0;
    }
}

// ---------------------------------------------------------------------------
// Help

void TrpDesignerForm::N22Click(TObject*)
{
    Application->HelpCommand(HELP_CONTENTS, 0);
}

void TrpDesignerForm::HelpBtnClick(TObject*)
{
    // Pressed by code because the menu item runs this handler too. The tool's OnEnd releases the
    // button.
    HelpBtn->SetDown(true);
    FHelpTool->Start();
}

// Works out the help number from the control's Tag. Object tools start at 430, and their tag is
// cut to 5, so all add-ins share 435; other controls start at 400, which makes bold, with tag 9,
// 409.
int TrpDesignerForm::HelpContextOf(const TControl* control) const
{
    if (control->GetParent() == Panel4 && dynamic_cast<const TrpSpeedButton*>(control))
        return 430 + std::min<int>(static_cast<int>(control->Tag), 5);
    return 400 + static_cast<int>(control->Tag);
}

void TrpDesignerForm::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // The help tool is asked first; a click it takes does not reach the ordinary handling.
    if (!FHelpTool || !FHelpTool->MouseDown(x, y)) TrpReportDesigner::MouseDown(button, shift, x, y);
}

void TrpDesignerForm::Dispatch(TMessage& message)
{
    TrpReportDesigner::Dispatch(message);
    // Messages can arrive while the window is still being built and the help tool does not exist
    // yet. The window itself handles a message before the tool sees it.
    if (FHelpTool) FHelpTool->WindowMessage(message);
}

// ---------------------------------------------------------------------------
// Start-up

TrpDesignerForm* rpDesignerForm()
{
    return gDesigner;
}

// Creates the window once; further calls do nothing. The registry root and the attributes for new
// objects are set before that.
void rpDesignerStartup()
{
    if (gDesigner) return;
    // The application's title is part of the key, so applications with different titles keep
    // separate designer settings.
    rpRegistryRoot = std::string("Software\\DovoRurazu\\") + (Application ? Application->GetTitle() : "");
    LastFrameTyp = 0;
    LastFrameWidth = 1;
    LastLineWidth = 2;
    LastFrameColor = clBlack;
    LastFillColor = clNone;
    gDesigner = new TrpDesignerForm(nullptr);
    gDesigner->AfterConstruction();
    // Installed only after construction. The constructor therefore finds a different hook and adds
    // the tools already registered by itself.
    rpDesigner = gDesigner;
    // Runs a whole session: it returns when the window closes and then reports whether anything
    // was changed. The window works on the current report, so the argument is not used, and
    // without a window nothing happens.
    rpDesignReportProc = [](TrpReport*) {
        TrpDesignerForm* f = gDesigner;
        if (!f) return;
        f->ShowModal();
        rpDesignerModified = f->Modified;
    };
}

void rpDesignerShutdown()
{
    // Both hooks are cleared before the window is deleted, so nothing can reach it while it goes
    // away.
    rpDesignReportProc = nullptr;
    rpDesigner = nullptr;
    delete gDesigner;
    gDesigner = nullptr;
    // The copied objects belong to the clipboard and to no page, so they are deleted here.
    for (TrpView* v : rpDesignerClipboard()) delete v;
    rpDesignerClipboard().clear();
}
