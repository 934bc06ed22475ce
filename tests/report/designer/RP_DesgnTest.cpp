// The report designer offscreen: its window on a three-page report with a
// sub-report page, mouse and keys scripted through the platform's input,
// undo and redo, the designer clipboard and the selection marks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <vector>

#include <unistd.h>

#include "db/MemDataSet.h"
#include "gui/GuiTest.h"
#include "report/RP_BarC.h"
#include "report/RP_DSet.h"
#include "report/RP_Rich.h"
#include "support/ChildProcess.h"
#include "support/CraftedPictures.h"
#include "support/PictureTests.h"
#include "report/RP_Memo.h"
#include "report/RP_Page.h"
#include "report/RP_Report.h"
#include "report/RP_Prntr.h"
#include "report/designer/RP_BTyp.h"
#include "report/designer/RP_DFile.h"
#include "report/designer/RP_Edit.h"
#include "report/designer/RP_Insp.h"
#include "report/designer/RP_Opts.h"
#include "report/designer/RP_DbFld.h"
#include "report/designer/RP_EvEd.h"
#include "report/designer/RP_BEdit.h"
#include "report/designer/RP_GEdit.h"
#include "report/RP_Values.h"
#include "report/RP_Fmt.h"
#include "report/designer/RP_Desgn.h"
#include "rtl/Registry.h"
#include "win/Windows.h"
#include <QAction>
#include <QIcon>
#include <QFontDatabase>
#include <QPainter>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcutEvent>

namespace fs = std::filesystem;
using namespace guitest;

namespace {

// Every field the designer edits, as text, for comparing pages.
std::string Describe(const TrpPage* page)
{
    // Writes one line per object in list order, so a changed z-order alters the text just as a
    // changed field does. The text holds names, IDs and values but no pointers, so two pages
    // compare equal even where an undo put back another instance with the same fields.
    std::ostringstream out;
    for (const TrpView* v : page->Objects) {
        out << v->Name << '|' << v->ID << '|' << int(v->Typ) << '|' << v->Left << ',' << v->Top << ',' << v->Width
            << ',' << v->Height << '|' << v->FrameTyp << '|' << v->FrameWidth << '|' << v->FrameColor << '|'
            << v->FrameStyle << '|' << v->FillColor << '|' << v->FormatStr << '|' << v->Memo->GetText();
        // Font and alignment come from memo views, so the line of another kind of object ends
        // after its memo text. Of the font style just bold is written: a test that changes another
        // style will not see it in this comparison.
        if (auto* m = dynamic_cast<const TrpMemoView*>(v))
            out << '|' << m->Font->GetName() << ',' << m->Font->GetSize() << ','
                << int(m->Font->GetStyle().Contains(TFontStyle::fsBold)) << '|' << m->Adjust;
        out << '\n';
    }
    return out.str();
}

// The fixture pairs one designer window, shared by the whole suite, with a fresh three-page report
// per test. Work on the window goes through Design(), which shows it modally and runs the test's
// body meanwhile. SelNum, AnchorObject, rpCurReport and the Last... attributes are globals that
// outlive a test, so a test that changes attributes for new objects puts them back itself.
class DesignerTest : public ::testing::Test {
protected:
    // The Qt application has to exist before a widget is made, so it comes first, then the report
    // engine, then the designer that builds on it. This runs once for the suite, which is why
    // state left on the form reaches the next test.
    static void SetUpTestSuite()
    {
        EnsureQtApplication();
        rpStartup();
        rpDesignerStartup();
    }
    static void TearDownTestSuite() { rpDesignerShutdown(); }

    void SetUp() override
    {
        // The process ID in the name keeps test programs running side by side from sharing one
        // settings file. A file of that name left by an earlier run is removed, so a test starts
        // with nothing stored.
        store = fs::temp_directory_path() / ("rp_designer_" + std::to_string(::getpid()) + ".ini");
        fs::remove(store);
        // The store and the root key are redirected before the form is used, so what the designer
        // reads when shown and writes when hidden stays in this test's own file. TearDown puts
        // both back.
        TRegistry::SetStoreFileName(store.string());
        savedRoot = rpRegistryRoot;
        rpRegistryRoot = "Software\\DovoRurazu\\DesignerTest";
        form = rpDesignerForm();
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(rpDesigner, form);
        // The report has no owner, so TearDown deletes it. A test may delete it and put another in
        // its place, but must then leave the member pointing at a live report or at null.
        report = new TrpReport(nullptr);
        // Page 0 gets the objects, page 1 becomes the sub-report's page and page 2 stays empty,
        // which the paste tests use as a page without a page header.
        for (int i = 0; i < 3; ++i) report->Pages->Add();
        TrpPage* p = report->Pages->GetPage(0);
        // The coordinates in the tests rest on this layout: the header covers y 40 to 100, the
        // data band 160 to 200, both 700 wide. Memo1 covers 40..136 by 170..188, wholly inside the
        // data band, and Memo2 300..396 by 300..318, outside both bands.
        header = Band("PageHeader1", btPageHeader, 40, 60);
        data = Band("MasterData1", btMasterData, 160, 40);
        inside = Memo("Memo1", 40, 170, 96, 18);
        outside = Memo("Memo2", 300, 300, 96, 18);
        auto* sub = new TrpSubReportView;
        sub->Name = "SubReport1";
        sub->ID = rpObjectID++;
        sub->SetBounds(400, 400, 100, 40);
        // SubPage is the index of the page the sub-report prints, here the second one. That link
        // gives the page's tab the name SubReport1 and makes the object go when the page is
        // removed.
        sub->SubPage = 1;
        // The order matters to tests that index the list: 0 and 1 are the bands, 2 is Memo1, 3 is
        // Memo2, and back() is the sub-report until something else is added.
        for (TrpView* v : std::initializer_list<TrpView*>{header, data, inside, outside, sub}) p->Objects.push_back(v);
        // A hook left by an earlier test would take the place of the built-in editors, since the
        // form is shared. With no hook, Enter and double click open the designer's own dialogs.
        form->EditObject = nullptr;
    }

    void TearDown() override
    {
        // Deleting a null pointer does nothing, so a test that has freed its report may leave null
        // here. The global current-report pointer is cleared right after, as it could still name
        // the deleted report.
        delete report;
        rpCurReport = nullptr;
        rpRegistryRoot = savedRoot;
        TRegistry::SetStoreFileName("");
        fs::remove(store);
    }

    // Makes a band with a fresh ID across 700 pixels but does not put it on a page. The caller
    // adds it to a page's Objects or hands it to AddSelected().
    TrpBandView* Band(const char* name, TrpBandType type, int top, int height)
    {
        auto* b = new TrpBandView;
        b->Name = name;
        b->ID = rpObjectID++;
        b->SetBandType(type);
        b->SetBounds(0, top, 700, height);
        return b;
    }

    // Makes a text object whose text is its own name, so the text identifies it too. As with
    // Band(), the caller has to put it on a page.
    TrpMemoView* Memo(const char* name, int left, int top, int width, int height)
    {
        auto* m = new TrpMemoView;
        m->Name = name;
        m->ID = rpObjectID++;
        m->SetBounds(left, top, width, height);
        m->Memo->SetText(name);
        return m;
    }

    // Shows the designer modally on the report and runs body while it is
    // shown; the band-type chooser answers bandType.
    void Design(const std::function<void()>& body)
    {
        // The scope installs the scripted responder for as long as this call lasts. The member
        // pointer gives the body access to its queues of answers and its records, and is null
        // again afterwards because the responder ends with the scope.
        TResponderScope scope;
        responder = &scope.Responder;
        // The callback runs for the designer itself and again for a dialog opened from inside
        // body. The test on f tells the two apart, so body runs once, nested in DesignReport(),
        // while later calls answer the dialogs it causes.
        scope.Responder.OnModal = [&](TCustomForm* f) {
            if (f == form) {
                body();
            } else if (onDialog) {
                // A handler set by the test takes precedence over the default answer for the band
                // chooser, so such a test must answer the chooser itself. Handlers tend to capture
                // locals of the body by reference, so they are reset to null before those locals
                // end.
                onDialog(f);
            } else if (auto* chooser = dynamic_cast<TrpBandTypesForm*>(f)) {
                // The chooser is confirmed with the type in bandType, master data unless the test
                // changes it. That is how a band inserted with the mouse gets its type without a
                // user.
                chooser->BandType = bandType;
                chooser->SetModalResult(mrOk);
            }
            // Any other dialog (the memo editor after an insertion) is
            // cancelled.
        };
        // Returns once the body has run and the window is hidden. A failed ASSERT in the body
        // leaves just that lambda, not the test, so the lines after a Design() call run in that
        // case too.
        report->DesignReport();
        responder = nullptr;
    }

    // Mouse positions in the tests are pixels of this surface and match object coordinates: a
    // press at 50,175 lands in Memo1, which covers 40..136 by 170..188.
    TrpDesignerPage* Surface() const { return form->PageView; }
    // Qt events name the button that caused them and the buttons held afterwards. A press
    // therefore passes b twice, a drag passes no cause with the left button held, and a release
    // passes the left button with none held.
    void Press(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
    {
        SendMouse(Surface(), QEvent::MouseButtonPress, x, y, b, b, mods);
    }
    // One move with the button held and no release, so a test can look at the objects in the
    // middle of a drag and send further moves from there.
    void Drag(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        SendMouse(Surface(), QEvent::MouseMove, x, y, Qt::NoButton, Qt::LeftButton, mods);
    }
    void Release(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        SendMouse(Surface(), QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton, mods);
    }
    // A move with no button down. Tests read GetDesignCursor() after it to see which handle, edge
    // or insertion the surface recognises at that point.
    void Hover(int x, int y) { MoveMouse(Surface(), x, y); }
    void Key(WORD vk, Qt::KeyboardModifiers mods = Qt::NoModifier) { PressKey(Surface(), vk, mods); }
    TrpPage* Page0() const { return report->Pages->GetPage(0); }
    // Puts the objects on the first page as the only selection and draws it.
    void AddSelected(std::initializer_list<TrpView*> views)
    {
        // Clearing the old selection first keeps the count below right. An empty list is allowed:
        // it adds nothing, leaves nothing selected and redraws, which tests use before selecting
        // an object that is on the page already.
        form->Unselect();
        for (TrpView* v : views) {
            Page0()->Objects.push_back(v);
            v->Selected = 1;
        }
        // SelNum is kept apart from the Selected flags, so code that sets flags by hand has to set
        // the count too. Commands that look at the count would otherwise act as if nothing, or
        // something else, were selected.
        SelNum = static_cast<int>(views.size());
        // The surface works out its group data from the flags and the count, so this follows both.
        // The command states and the picture are refreshed last, from the finished selection.
        Surface()->GetMultipleSelected();
        form->SelectionChanged();
        form->RedrawPage();
    }
    // A drag with the left button from one point to another.
    void DragFrom(int x0, int y0, int x1, int y1)
    {
        // The whole distance is covered in one move, so a drag with grid alignment is measured
        // once from start to end and not in small steps.
        Press(x0, y0);
        Drag(x1, y1);
        Release(x1, y1);
    }
    // The report saved and read back, as its file holds it.
    std::unique_ptr<TrpReport> ReadBack()
    {
        // Writing leaves the position at the end of the stream, so it goes back to 0 before
        // loading. LoadFromStream() reports a bad stream through LoadOK, which the caller should
        // check before using the pages.
        TMemoryStream saved;
        report->SaveToStream(&saved);
        saved.SetPosition(0);
        auto back = std::make_unique<TrpReport>(nullptr);
        back->LoadFromStream(&saved);
        return back;
    }
    int Selected() const
    {
        // Counts the flags on the page the designer shows, independently of SelNum, so a test can
        // tell what is really marked.
        int n = 0;
        for (TrpView* v : form->Page->Objects) n += v->Selected ? 1 : 0;
        return n;
    }

    fs::path store;
    std::string savedRoot;
    // Belongs to the designer module and lives until rpDesignerShutdown(); the fixture does not
    // delete it.
    TrpDesignerForm* form = nullptr;
    TrpReport* report = nullptr;
    TrpBandView* header = nullptr;
    TrpBandView* data = nullptr;
    TrpMemoView* inside = nullptr;
    TrpMemoView* outside = nullptr;
    // Valid while Design() runs and null outside it. Anything a test wants to check later has to
    // be copied out in the body.
    TScriptedResponder* responder = nullptr;
    TrpBandType bandType = btMasterData;
    // Works the dialogs the designer shows modally.
    std::function<void(TCustomForm*)> onDialog;
};

// Runs the designer twice. The first showing changes settings, which are stored when the window
// hides; then the form's values are altered by hand, so the second showing can match just by
// reading the store.
TEST_F(DesignerTest, TabsSettingsAndCommandEnabling)
{
    Design([&] {
        EXPECT_TRUE(form->GetVisible());
        // The second tab bears the name of the sub-report that uses the page, while the third
        // still counts it and is called Page3.
        EXPECT_EQ(form->PageTabs->Tabs, (std::vector<std::string>{"Page1", "SubReport1", "Page3"}));
        EXPECT_EQ(form->GetCaption(), "Designer - Untitled");
        // Bands lie under every other object.
        EXPECT_EQ(Page0()->Objects[0], header);
        EXPECT_EQ(Page0()->Objects[1], data);

        struct Case {
            const char* What;
            std::vector<TrpView*> Select;
            bool Frame, Text, Any, Edit;
        };
        // Frame stands for the frame tools, Text for font and alignment, Any for commands on a
        // selection and Edit for those that need exactly one object. A band has no frame tools;
        // two memos keep the text tools but lose Edit, so the last row is true, true, true, false.
        const Case cases[] = {
            {"nothing", {}, false, false, false, false},
            {"one band", {header}, false, false, true, true},
            {"one memo", {inside}, true, true, true, true},
            {"one other", {Page0()->Objects.back()}, true, false, true, true},
            {"several", {inside, outside}, true, true, true, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.What);
            // Flags, count and SelectionChanged() follow in this order because the last call works
            // out the enabling from the first two.
            form->Unselect();
            for (TrpView* v : c.Select) v->Selected = 1;
            SelNum = static_cast<int>(c.Select.size());
            form->SelectionChanged();
            EXPECT_EQ(form->FrB1->GetEnabled(), c.Frame);
            EXPECT_EQ(form->E1->GetEnabled(), c.Frame);
            EXPECT_EQ(form->C2->GetEnabled(), c.Text);
            EXPECT_EQ(form->AlB1->GetEnabled(), c.Text);
            EXPECT_EQ(form->ZB1->GetEnabled(), c.Any);
            EXPECT_EQ(form->CutB->GetEnabled(), c.Any);
            EXPECT_EQ(form->N27->GetEnabled(), c.Any);
            EXPECT_EQ(form->N36->GetEnabled(), c.Edit);
            EXPECT_EQ(form->N6->GetEnabled(), c.Edit);
        }
        form->Unselect();
        form->SelectionChanged();
        EXPECT_FALSE(form->UndoB->GetEnabled());

        // Ctrl+G works with nothing selected; Ctrl+1 then does nothing.
        EXPECT_TRUE(form->ShowGrid);
        Key('G', Qt::ControlModifier);
        EXPECT_FALSE(form->ShowGrid);
        // With nothing selected there is no object to give a frame width, and the empty undo list
        // shows that no step was recorded either.
        Key('1', Qt::ControlModifier);
        EXPECT_TRUE(form->UndoList.empty());

        form->SetGridSize(8);
        form->SetUnits(1);
        EXPECT_EQ(form->StatusBar1->GetPanels()->GetItem(0)->GetText(), "MM");
        // The call toggles the bar, so the same call in the second showing brings it back and
        // leaves the shared form as other tests expect it.
        form->ToolbarClick(form->Pan6);   // hide the alignment palette
        EXPECT_FALSE(form->Panel5->GetIsVisible());
        // Something to undo.
        Press(50, 175);
        Release(50, 175);
        // An arrow with Ctrl moves the selected object by a pixel and records a step, which turns
        // on Undo and the modified mark at once.
        Key(VK_RIGHT, Qt::ControlModifier);
        EXPECT_EQ(form->UndoList.size(), 1u);
        EXPECT_TRUE(form->UndoB->GetEnabled());
        EXPECT_TRUE(form->Modified);
    });
    EXPECT_FALSE(form->GetVisible());
    EXPECT_TRUE(form->UndoList.empty()) << "hiding empties the histories";

    // A fresh window state, then showing again restores the settings.
    form->SetGridSize(4);
    // The form still holds the values of the first showing. Setting others here makes sure that 8,
    // hidden grid and millimetres can come back just from the stored settings.
    form->SetShowGrid(true);
    form->SetUnits(0);
    Design([&] {
        EXPECT_EQ(form->GridSize, 8);
        EXPECT_FALSE(form->ShowGrid);
        EXPECT_FALSE(form->GB1->GetDown());
        EXPECT_EQ(form->Units, 1);
        EXPECT_EQ(form->StatusBar1->GetPanels()->GetItem(0)->GetText(), "MM");
        EXPECT_FALSE(form->Panel5->GetIsVisible());
        EXPECT_TRUE(form->Panel4->GetIsVisible());
        // The three top bars keep their rows.
        EXPECT_EQ(form->Panel2->GetTop(), 0);
        EXPECT_EQ(form->Panel3->GetTop(), 26);
        EXPECT_EQ(form->Panel1->GetTop(), 52);
        EXPECT_EQ(form->Panel3->GetParent(), form->rpDock1);
        EXPECT_TRUE(form->UndoList.empty());
        EXPECT_FALSE(form->UndoB->GetEnabled());
        EXPECT_FALSE(form->Modified);
        // The usual values go back while the designer is shown, so that hiding it stores them. The
        // registry check below then reads grid size 4, which proves that this second showing wrote
        // its settings too.
        form->SetGridSize(4);
        form->SetShowGrid(true);
        form->SetUnits(0);
        form->ToolbarClick(form->Pan6);
    });
    TRegistry reg;
    // The path is the redirected root followed by Form and the name of the designer form. A change
    // to either name makes this open fail.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\DovoRurazu\\DesignerTest\\Form\\rpDesignerForm"));
    EXPECT_EQ(reg.ReadString("GridSize"), "4");
    EXPECT_EQ(reg.ReadString("GrayButtons"), "0");
}

TEST_F(DesignerTest, CompositeReportDisablesPreview)
{
    TrpCompositeReport composite(nullptr);
    composite.Pages->Add();
    TResponderScope scope;
    bool previewEnabled = true;
    // The two commands are joined with "or", so the result is false when both are disabled. The
    // variable starts as true, so the test also fails if the designer is never shown.
    scope.Responder.OnModal = [&](TCustomForm*) { previewEnabled = form->FileBtn4->GetEnabled() || form->N39->GetEnabled(); };
    composite.DesignReport();
    EXPECT_FALSE(previewEnabled);
    // The composite report is a local that ends with this test, so the global goes back to the
    // fixture's report.
    rpCurReport = report;
}

TEST_F(DesignerTest, MouseSelectsMovesInsertsAndRubberBands)
{
    Design([&] {
        form->SetGridAlign(true);
        form->SetGridSize(8);
        // The four values are left, top, width and height, although the fields of TRect are named
        // Right and Bottom. Just Left is compared below.
        const TRect original{inside->Left, inside->Top, inside->Width, inside->Height};

        // Grid stepping: 5 pixels do nothing, 13 move by 8 and keep 5.
        Press(50, 175);
        EXPECT_EQ(SelNum, 1);
        EXPECT_EQ(AnchorObject, inside);
        Drag(55, 175);
        EXPECT_EQ(inside->Left, original.Left);
        Drag(63, 175);
        EXPECT_EQ(inside->Left, original.Left + 8);
        Drag(66, 175);
        EXPECT_EQ(inside->Left, original.Left + 16) << "5 left over plus 3 reach the next step";
        Release(66, 175);
        // Three moves between one press and one release make a single undo step, so one Undo()
        // returns the object to where the drag began.
        EXPECT_EQ(form->UndoList.size(), 1u);
        form->Undo();
        EXPECT_EQ(inside->Left, original.Left);

        // The rubber band selects what it meets but never a band.
        DragFrom(20, 140, 200, 190);
        // The drag starts at y 140, on empty page between the header, which ends at 100, and the
        // data band, which begins at 160. Its rectangle holds Memo1 and overlaps the data band,
        // yet the count stays 1.
        EXPECT_EQ(SelNum, 1);
        EXPECT_TRUE(inside->Selected);
        EXPECT_FALSE(data->Selected);
        // Ctrl+drag starting on an object draws a rubber band too.
        Press(50, 175, Qt::ControlModifier);
        // The rectangle from 50,175 to 400,330 meets both memos but not the sub-report, whose top
        // is at 400. Without Ctrl the same press would have begun moving Memo1.
        Drag(400, 330, Qt::ControlModifier);
        Release(400, 330, Qt::ControlModifier);
        EXPECT_TRUE(inside->Selected);
        EXPECT_TRUE(outside->Selected);
        EXPECT_FALSE(data->Selected);
        // Shift+click removes a selected object from the selection.
        Press(320, 305, Qt::ShiftModifier);
        Release(320, 305, Qt::ShiftModifier);
        EXPECT_FALSE(outside->Selected);
        EXPECT_EQ(SelNum, 1);

        // Dragging a band takes the objects lying wholly inside it; undo
        // puts them all back.
        Press(600, 190);
        // At 600,190 the pointer is inside the data band but right of Memo1, so the band itself is
        // hit and becomes the selection.
        EXPECT_TRUE(data->Selected);
        EXPECT_EQ(SelNum, 1);
        Drag(600, 206);
        Release(600, 206);
        // Sixteen pixels are two grid steps: the band goes from 160 to 176 and Memo1 from 170 to
        // 186. Memo2 at 300 lies below the band and stays. SelNum was 1, so Memo1 moves with the
        // band without being selected.
        EXPECT_EQ(data->Top, 176);
        EXPECT_EQ(inside->Top, 186);
        EXPECT_EQ(outside->Top, 300);
        form->Undo();
        EXPECT_EQ(data->Top, 160);
        EXPECT_EQ(inside->Top, 170);
        // With Alt the band moves alone.
        Press(600, 190);
        Drag(600, 206, Qt::AltModifier);
        Release(600, 206, Qt::AltModifier);
        EXPECT_EQ(data->Top, 176);
        EXPECT_EQ(inside->Top, 170);
        form->Undo();

        // Resizing with the bottom-right handle.
        Press(320, 305);
        Release(320, 305);
        // The handle is at left plus width and top plus height, 396,318. Dragging it 16 pixels
        // both ways gives a width of 96 + 16 = 112 and a height of 18 + 16 = 34, with the top-left
        // corner fixed.
        Hover(outside->Left + outside->Width, outside->Top + outside->Height);
        EXPECT_EQ(Surface()->GetDesignCursor(), crSizeNWSE);
        DragFrom(396, 318, 412, 334);
        EXPECT_EQ(outside->Width, 112);
        EXPECT_EQ(outside->Height, 34);
        EXPECT_EQ(outside->Left, 300);
    });
}

TEST_F(DesignerTest, ClickInsertsAtDefaultSizeAndBandsSpanThePage)
{
    Design([&] {
        form->SetGridAlign(true);
        form->SetGridSize(8);
        const std::size_t before = Page0()->Objects.size();
        struct Case {
            const char* What;
            TrpTBButton* Tool;
            int X, Y;
            int ToX;          // where the button comes up (a drag across)
            TRect Expected;   // left, top, width, height
        };
        // A new band takes the width of the page as the printer settings give it, so the value is
        // read from the page and not written as a number.
        const int pageWidth = Page0()->PrnInfo.PPgWidth;
        // Positions snap down to the grid of 8: 205,517 gives 200,512 and 700 gives 696. A drag
        // with no height would make a flat object, so it falls back to the default size of its
        // kind, 96 by 18 for text and 40 by 40 for a picture.
        const Case cases[] = {
            {"text object by a click", form->OB2, 205, 517, 205, {200, 512, 96, 18}},
            {"picture dragged straight across", form->OB4, 100, 600, 180, {96, 600, 40, 40}},
            {"text dragged straight across", form->OB2, 300, 600, 380, {296, 600, 96, 18}},
            {"band by a click", form->OB3, 300, 700, 300, {0, 696, pageWidth, 40}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.What);
            Click(c.Tool);
            ASSERT_TRUE(c.Tool->GetDown());
            // Two moves without a button bring the pointer onto the surface before the press, so
            // the insertion cursor can be checked at the place where the object will go.
            Hover(c.X - 3, c.Y - 3);
            Hover(c.X, c.Y);
            EXPECT_EQ(Surface()->GetDesignCursor(), crCross);
            Press(c.X, c.Y);
            if (c.ToX != c.X) Drag(c.ToX, c.Y);
            Release(c.ToX, c.Y);
            // The object just inserted is the selection, which is how the test gets hold of it
            // without knowing its name. For the band, the default answer in Design() has chosen
            // master data.
            TrpView* v = form->SelectedObject();
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->Left, c.Expected.Left);
            EXPECT_EQ(v->Top, c.Expected.Top);
            // Right and Bottom of the expected rectangle hold width and height here.
            EXPECT_EQ(v->Width, c.Expected.Right);
            EXPECT_EQ(v->Height, c.Expected.Bottom);
            EXPECT_TRUE(form->OB1->GetDown()) << "the select tool comes back";
        }
        EXPECT_EQ(Page0()->Objects.size(), before + 4);
        TrpView* band = Page0()->FindObject("MasterData2");
        ASSERT_NE(band, nullptr) << "named after its type";
        EXPECT_EQ(band->Typ, otBand);
        // Index 2 is the first place after the two bands the page began with. A band put at the
        // end of the list would cover the memos.
        EXPECT_TRUE(rpIsBand(Page0()->Objects[2])) << "new bands go under the other objects";
        // Four insertions make four steps. The band came last, so the single Undo() below takes it
        // away and leaves the other three.
        EXPECT_EQ(form->UndoList.size(), 4u);
        form->Undo();
        EXPECT_EQ(Page0()->FindObject("MasterData2"), nullptr);
    });
}

TEST_F(DesignerTest, UndoKeepsAHundredStepsAndRedoGivesBackTheSamePage)
{
    Design([&] {
        const std::string initial = Describe(Page0());
        Press(320, 305);
        Release(320, 305);
        // Each key moves Memo2 by one pixel, from 300 to 401. The history holds 100 steps, so the
        // first of the 101 is dropped and undoing everything left ends at 301.
        for (int i = 0; i < 101; ++i) Key(VK_RIGHT, Qt::ControlModifier);
        EXPECT_EQ(outside->Left, 401);
        EXPECT_EQ(form->UndoList.size(), 100u);
        for (int i = 0; i < 100; ++i) form->Undo();
        EXPECT_EQ(outside->Left, 301) << "the first move is gone";
        EXPECT_FALSE(form->UndoB->GetEnabled());
        EXPECT_EQ(form->RedoList.size(), 100u);
        // The history cannot give back the dropped first move. The redo entries are cleared and
        // the left edge is set by hand, so the page again matches the text taken at the start.
        form->ClearRedo();
        outside->Left = 300;

        // Edit, z-order and delete, then all undone and redone.
        SelNum = 0;
        form->Unselect();
        outside->Selected = 1;
        SelNum = 1;
        // DoClick() is called directly, without a mouse click that would press the button in, so
        // its down state is set beforehand to ask for bold.
        form->FnB1->SetDown(true);
        form->DoClick(form->FnB1);
        form->DoClick(form->FrB5);
        form->SendToBack();
        inside->Selected = 1;
        SelNum = 2;
        form->DeleteObjects();
        const std::string changed = Describe(Page0());
        EXPECT_NE(changed, initial);
        const std::size_t steps = form->UndoList.size();
        // Bold, all frame lines, send to back and delete make one step apiece. Deleting the two
        // selected memos counts once.
        EXPECT_EQ(steps, 4u);
        for (std::size_t i = 0; i < steps; ++i) form->Undo();
        // The comparison covers IDs and list order as well as the fields, so undo has to restore
        // the deleted objects to their old places and redo has to repeat the result exactly.
        EXPECT_EQ(Describe(Page0()), initial);
        for (std::size_t i = 0; i < steps; ++i) form->Redo();
        EXPECT_EQ(Describe(Page0()), changed);
        // An entry of another page waits until its page is current again.
        form->SetCurrentPage(2);
        // The newest entry belongs to page 0 while page 2 is shown. The unchanged size shows that
        // the entry was neither applied nor thrown away.
        form->Undo();
        EXPECT_EQ(form->UndoList.size(), steps);
    });
}

TEST_F(DesignerTest, PasteSkipsASecondUniqueBandAndRenamesTakenNames)
{
    Design([&] {
        form->Unselect();
        header->Selected = 1;
        data->Selected = 1;
        inside->Selected = 1;
        SelNum = 3;
        // The copy holds a page header, a data band and a memo. The page header is a kind that a
        // page can have once, which makes the two pastes below differ.
        form->CopyToClipboard();
        EXPECT_TRUE(form->PstB->GetEnabled());
        const std::size_t before = Page0()->Objects.size();
        form->PstBClick(form->PstB);
        EXPECT_EQ(Page0()->Objects.size(), before + 2) << "the page header is skipped";
        EXPECT_EQ(SelNum, 2);
        int headers = 0;
        for (TrpView* v : Page0()->Objects)
            if (rpIsBand(v) && static_cast<TrpBandView*>(v)->GetBandType() == btPageHeader) ++headers;
        EXPECT_EQ(headers, 1);
        TrpView* pasted = Page0()->Objects.back();
        EXPECT_NE(pasted->Name, "Memo1") << "a taken name is replaced";
        // Offsets are taken from the top-left of everything copied, 0,40, set by the header. Memo1
        // at 40,170 lands at 40,130 even though the header itself is left out.
        EXPECT_EQ(pasted->Left, 40) << "at the top-left of the page, keeping the layout";
        EXPECT_EQ(pasted->Top, 130);
        EXPECT_NE(pasted->ID, inside->ID);
        // On another page the header goes in too.
        form->SetCurrentPage(2);
        form->PstBClick(form->PstB);
        EXPECT_EQ(report->Pages->GetPage(2)->Objects.size(), 3u);
        // The three objects pasted on the empty page go in one undo step.
        form->Undo();
        EXPECT_TRUE(report->Pages->GetPage(2)->Objects.empty());
    });
}

// A frame width typed in the bar: one below zero is refused as text that
// is no number is, with nothing changed and nothing to undo; a width of
// zero or more is taken.
TEST_F(DesignerTest, AFrameWidthBelowZeroIsRefusedWhereItIsTyped)
{
    struct Case {
        const char* typed;
        bool taken;
        float width;
    };
    // The decimal sign typed here is a comma, so "0,5" means 0.5. Zero is the lowest width taken;
    // the cases below it and the text that is no number expect the old width.
    const Case cases[] = {{"-0,5", false, 0}, {"-2", false, 0}, {"abc", false, 0},
                          {"0,5", true, 0.5f}, {"0", true, 0.0f}, {"2,25", true, 2.25f}};
    Design([&] {
        form->Unselect();
        inside->Selected = 1;
        SelNum = 1;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            // The starting width is put back for each case. No accepted case sets 1.5, so a
            // refused entry that changed something would be noticed.
            inside->FrameWidth = 1.5f;
            const std::size_t steps = form->UndoList.size();
            form->E1->SetText(c.typed);
            if (c.taken) {
                form->DoClick(form->E1);
                EXPECT_FLOAT_EQ(inside->FrameWidth, c.width);
                EXPECT_EQ(form->UndoList.size(), steps + 1);
            } else {
                try {
                    form->DoClick(form->E1);
                    ADD_FAILURE() << "taken";
                } catch (const EConvertError& e) {
                    // The wording of the message is checked for the numbers below zero; for text
                    // that is no number the exception type is enough.
                    if (c.typed[0] == '-') {
                        EXPECT_EQ(std::string(e.what()), "'" + std::string(c.typed) + "' is not a valid value");
                    }
                }
                EXPECT_FLOAT_EQ(inside->FrameWidth, 1.5f);
                EXPECT_EQ(form->UndoList.size(), steps);
            }
        }
        // A step from a width below zero starts from 1, as from text that is
        // no number.
        form->E1->SetText("-3");
        form->ApplyFrameWidthStep(1);
        EXPECT_EQ(form->E1->GetText(), "2");
        EXPECT_FLOAT_EQ(inside->FrameWidth, 2.0f);
        // An accepted width also becomes the default for new objects, a global, so it goes back to
        // 1 for later tests.
        LastFrameWidth = 1;
    });
}

// A frame width or a font size typed in the bar beyond what a report file
// keeps is refused, with nothing changed and nothing to undo, where it was
// taken and the file saved kept the largest it holds (a font of 20000 points
// read back as 10000, a frame of 10^30 as 2147483.6); the largest taken read
// back as typed.
TEST_F(DesignerTest, FrameWidthsAndFontSizesBeyondAReportFileAreRefusedWhereTyped)
{
    struct Case {
        bool Font;
        const char* Typed;
        bool Taken;
    };
    // Font picks the size box C3 or the frame width box E1. The bounds tried are 1000000 for a
    // width and 10000 either way for a size: the bound itself is taken, and 1000000,5 and -10001
    // just past it are refused.
    const Case cases[] = {{false, "1e30", false}, {false, "2147484", false}, {false, "1000000,5", false},
                          {false, "1000000", true},  {true, "20000", false},  {true, "-10001", false},
                          {true, "abc", false},      {true, "10000", true},   {true, "-10000", true},
                          // A hexadecimal prefix is no size typed (it took 16 points).
                          {true, "$10", false},      {true, "0x10", false}};
    std::vector<std::pair<std::string, std::vector<uint8_t>>> saved;
    Design([&] {
        form->Unselect();
        inside->Selected = 1;
        SelNum = 1;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Typed);
            inside->FrameWidth = 1.5f;
            // Size 10 and width 1.5 are set again before a case, so a saved report differs from
            // them in one attribute at most. The reading part relies on the size to tell the two
            // kinds apart.
            inside->Font->SetSize(10);
            const std::size_t steps = form->UndoList.size();
            (c.Font ? static_cast<TControl*>(form->C3) : form->E1)->SetText(c.Typed);
            const auto type = [&] { form->DoClick(c.Font ? static_cast<TObject*>(form->C3) : form->E1); };
            if (!c.Taken) {
                EXPECT_THROW(type(), EConvertError);
                EXPECT_FLOAT_EQ(inside->FrameWidth, 1.5f);
                EXPECT_EQ(inside->Font->GetSize(), 10);
                EXPECT_EQ(form->UndoList.size(), steps);
                continue;
            }
            type();
            EXPECT_EQ(form->UndoList.size(), steps + 1);
            // The accepted texts are whole numbers without a comma, so std::stof() reads them as
            // the designer does. These values fit a float exactly, which allows a plain
            // comparison.
            EXPECT_EQ(c.Font ? inside->Font->GetSize() : inside->FrameWidth, std::stof(c.Typed));
            // The report is saved inside the loop because the next case overwrites the values. The
            // bytes are kept under the typed text and read back once the designer is closed.
            TMemoryStream design;
            report->SaveToStream(&design);
            saved.emplace_back(c.Typed, design.Bytes());
        }
        LastFrameWidth = 1;
        LastFontSize = 10;
    });
    // One frame width and two font sizes are accepted. The count also guards the loop below, which
    // would pass without checking anything if the list were empty.
    ASSERT_EQ(saved.size(), 3u);
    for (const auto& [typed, bytes] : saved) {
        SCOPED_TRACE(typed);
        TMemoryStream design;
        design.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        design.SetPosition(0);
        TrpReport back(nullptr);
        back.LoadFromStream(&design);
        auto* read = dynamic_cast<TrpMemoView*>(back.FindObject("Memo1"));
        ASSERT_NE(read, nullptr);
        // A size other than 10 means that the case typed a font size; otherwise the frame width is
        // the value to compare.
        const bool font = read->Font->GetSize() != 10;
        EXPECT_EQ(font ? read->Font->GetSize() : read->FrameWidth, std::stof(typed));
    }
}

// Two objects copied and pasted land where two such objects always land,
// however far right or low they were: the offset is taken from their own
// top-left.
TEST_F(DesignerTest, PastedObjectsLandAtTheSamePlaceWhereverTheyWereCopiedFrom)
{
    struct Case {
        int left, top;
    };
    // The places include values past 32767, the largest number a signed 16-bit field holds, both
    // in the two directions together and in one alone.
    const Case cases[] = {{40, 170}, {20000, 30000}, {40000, 50000}, {32767, 32767}, {100000, 5}};
    std::vector<std::string> landed;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top));
        Design([&] {
            inside->SetBounds(c.left, c.top, 96, 18);
            // The second object lies 100 right of and 200 below the first. That distance has to
            // survive the copy, whatever the starting place.
            outside->SetBounds(c.left + 100, c.top + 200, 96, 18);
            form->Unselect();
            inside->Selected = 1;
            outside->Selected = 1;
            SelNum = 2;
            form->CopyToClipboard();
            const std::size_t before = Page0()->Objects.size();
            form->PstBClick(form->PstB);
            ASSERT_EQ(Page0()->Objects.size(), before + 2);
            // The pasted objects are the selection.
            std::vector<const TrpView*> pasted;
            for (const TrpView* v : Page0()->Objects)
                if (v->Selected) pasted.push_back(v);
            ASSERT_EQ(pasted.size(), 2u);
            // The two are told apart by their left edge, so the check does not depend on the order
            // in which the paste added them.
            const TrpView* first = pasted[0]->Left < pasted[1]->Left ? pasted[0] : pasted[1];
            const TrpView* second = first == pasted[0] ? pasted[1] : pasted[0];
            landed.push_back(std::to_string(first->Left) + "," + std::to_string(first->Top) + " " +
                             std::to_string(second->Left) + "," + std::to_string(second->Top));
            EXPECT_EQ(second->Left - first->Left, 100);
            EXPECT_EQ(second->Top - first->Top, 200);
            EXPECT_GE(first->Left, 0);
            EXPECT_GE(first->Top, 0);
        });
    }
    ASSERT_EQ(landed.size(), std::size(cases));
    // The places of all rounds are compared with those of the first, so the test fixes that they
    // agree without fixing which place it is.
    for (const std::string& at : landed) EXPECT_EQ(at, landed.front());
}

// A page header copied with a memo and pasted where a page header already is
// leaves the header out; pasted again on a page without one, the header
// and the memo keep the places they had to each other when copied, as each
// paste from the same copy lands the same.
TEST_F(DesignerTest, APasteLeavingOutAUniqueBandKeepsTheLayoutForTheNext)
{
    Design([&] {
        form->Unselect();
        header->Selected = 1;   // 0,40
        inside->Selected = 1;   // 40,170
        SelNum = 2;
        form->CopyToClipboard();
        std::vector<std::string> landed;
        // Page 0 has a header, so the paste leaves the copied one out. Page 2 is empty on its
        // first turn and takes both; on its second it has the header from the turn before. The
        // memo is expected at 40,130 in the three turns.
        for (int page : {0, 2, 2}) {
            SCOPED_TRACE(page);
            form->SetCurrentPage(page);
            form->PstBClick(form->PstB);
            std::string at;
            // The selection after a paste is what was pasted. Bands come first in the page's list,
            // so the text for the first paste on page 2 begins with the band.
            for (const TrpView* v : form->Page->Objects)
                if (v->Selected)
                    at += std::string(rpIsBand(v) ? "band " : "memo ") + std::to_string(v->Left) + "," +
                          std::to_string(v->Top) + " ";
            landed.push_back(at);
        }
        EXPECT_EQ(landed[0], "memo 40,130 ") << "the header is left out";
        EXPECT_EQ(landed[1], "band 0,0 memo 40,130 ");
        EXPECT_EQ(landed[2], "memo 40,130 ");
    });
}

TEST_F(DesignerTest, SelectionMarksDrawnTwiceLeaveTheSurfaceAsBefore)
{
    Design([&] {
        form->SelectAll();
        ASSERT_TRUE(Surface()->MarksShown());
        // copy() makes a separate image. The surface goes on drawing into its own one, so the
        // saved picture has to be detached from it.
        const QImage shown = Surface()->GetImage()->Image().copy();
        // The marks are showing, so this first call takes them off and the second puts them back.
        // Drawing works by inverting, and an even number of calls leaves the picture unchanged.
        Surface()->DrawSelected(1);
        const QImage hidden = Surface()->GetImage()->Image().copy();
        EXPECT_NE(hidden, shown);
        Surface()->DrawSelected(1);
        EXPECT_EQ(Surface()->GetImage()->Image(), shown);
        // The bottom-right mark of the object holding the group handle is teal.
        Surface()->DrawSelected(1);
        // The marks were taken off just before, while the old selection still said where they
        // were. Changing the flags first would leave those marks in the picture.
        form->Unselect();
        inside->Selected = outside->Selected = 1;
        SelNum = 2;
        Surface()->GetMultipleSelected();
        const QImage without = Surface()->GetImage()->Image().copy();
        Surface()->ShowMarks();
        const QImage with = Surface()->GetImage()->Image().copy();
        // RightBottom is an index into the page's object list, not a pointer, so it is good while
        // the list stays as it is. Memo2 reaches furthest right and down of the two.
        const TrpView* rb = Page0()->Objects[Surface()->RightBottom];
        const int x = rb->Left + rb->Width, y = rb->Top + rb->Height;
        EXPECT_EQ(rb, outside);
        // Marks are combined with the page by exclusive or, so combining the pixels with and
        // without them gives back the pen colour whatever lies underneath: teal at the group
        // handle, white at an ordinary mark.
        EXPECT_EQ(PixelAt(with, x, y) ^ PixelAt(without, x, y), clTeal);
        EXPECT_EQ(PixelAt(with, inside->Left, inside->Top) ^ PixelAt(without, inside->Left, inside->Top), clWhite);
    });
}

TEST_F(DesignerTest, GroupResizeScalesAndKeepsAZeroWidthBox)
{
    Design([&] {
        // Three objects: doubling the box's width doubles widths and offsets.
        form->SetGridAlign(false);
        // The box of the three runs from x 100 to 300. Dragging its right edge to 500 makes the
        // factor 400 / 200 = 2: A keeps left 100 and gets width 100, B's offset 50 becomes 100,
        // C's offset 100 becomes 200 and its width 200.
        auto* a = Memo("A", 100, 400, 50, 20);
        auto* b = Memo("B", 150, 430, 50, 20);
        auto* c = Memo("C", 200, 460, 100, 20);
        AddSelected({a, b, c});
        Hover(300, 480);
        EXPECT_EQ(Surface()->GetDesignCursor(), crSizeNWSE);
        DragFrom(300, 480, 500, 480);
        EXPECT_EQ(a->Left, 100);
        EXPECT_EQ(a->Width, 100);
        EXPECT_EQ(b->Left, 200);
        EXPECT_EQ(c->Left, 300);
        EXPECT_EQ(c->Width, 200);
        // The pointer stays at y 480, so the vertical factor is 1 and the tops do not move.
        EXPECT_EQ(c->Top, 460);

        // Two vertical lines at one x: the box has no width; the widths stay.
        TrpView* l1 = rpCreateViewObject(otLine, "");
        TrpView* l2 = rpCreateViewObject(otLine, "");
        l1->SetBounds(600, 100, 0, 40);
        l2->SetBounds(600, 150, 0, 40);
        AddSelected({l1, l2});
        // Both lines are at x 600 with width 0, so a horizontal factor would mean dividing by
        // zero. Left edges and widths stay as they are, while the box's height of 90 is dragged to
        // 180 and does scale.
        DragFrom(600, 190, 620, 280);
        EXPECT_EQ(l1->Width, 0);
        EXPECT_EQ(l2->Width, 0);
        EXPECT_EQ(l1->Left, 600);
        EXPECT_GT(l2->Top + l2->Height, 190) << "the height still scales";
    });
}

TEST_F(DesignerTest, AlignmentPaletteAndNeighbourKeys)
{
    Design([&] {
        struct Case {
            int Button;
            std::vector<int> Lefts;
            std::vector<int> Expected;
        };
        // Space equally sorts by the number, so 10000 comes after 9000.
        const Case cases[] = {
            {4, {0, 10, 100}, {0, 50, 100}},
            {4, {10000, 9000, 8000}, {10000, 9000, 8000}},
            {4, {9000, 12000, 9500}, {9000, 12000, 10500}},
            {1, {30, 10, 20}, {30, 30, 30}},
        };
        // Button 4 spaces evenly and keeps the outer two: 0, 10, 100 puts the middle one at 50.
        // With 9000, 12000, 9500 the middle one by number is 9500 and goes to 10500; sorted as
        // text, 12000 would come first. Button 1 gives the left edge of the anchor, 30.
        for (const Case& c : cases) {
            form->Unselect();
            std::vector<TrpView*> views;
            for (int left : c.Lefts) {
                TrpView* v = Memo("X", left, 500, 20, 10);
                Page0()->Objects.push_back(v);
                v->Selected = 1;
                views.push_back(v);
            }
            SelNum = static_cast<int>(views.size());
            // The anchor is the object the others line up with. It is a global pointer that a
            // mouse click would set, so the test sets it by hand.
            AnchorObject = views.front();
            form->AlignClick(c.Button);
            for (std::size_t i = 0; i < views.size(); ++i) EXPECT_EQ(views[i]->Left, c.Expected[i]) << c.Button << " " << i;
            for (TrpView* v : views) {
                // The object leaves the page's list before it is deleted, so that no later redraw
                // or command follows a pointer to freed memory.
                Page0()->Objects.erase(std::find(Page0()->Objects.begin(), Page0()->Objects.end(), v));
                delete v;
            }
        }
        // A plain arrow steps to the nearest object on that side; with two
        // selected it does nothing.
        form->Unselect();
        inside->Selected = 1;
        SelNum = 1;
        // Memo2 is the nearest object to the right of Memo1. The step moves the selection, so
        // Memo1 is no longer marked.
        Key(VK_RIGHT);
        EXPECT_TRUE(outside->Selected);
        EXPECT_FALSE(inside->Selected);
        inside->Selected = 1;
        SelNum = 2;
        Key(VK_LEFT);
        EXPECT_TRUE(outside->Selected);
        EXPECT_TRUE(inside->Selected);
        // Frame width steps never go below 1.
        form->E1->SetText("1");
        // A step down from 1 leaves 1 in the box, and that width is still applied to the selected
        // objects.
        form->ApplyFrameWidthStep(-1);
        EXPECT_EQ(form->E1->GetText(), "1");
        EXPECT_FLOAT_EQ(outside->FrameWidth, 1.0f);
    });
}

TEST_F(DesignerTest, RemovingAPageDropsItsSubReportAndTheOnlyPageEmpties)
{
    Design([&] {
        // Removing a page asks first, and the queued Yes answers it. The later No shows that the
        // same button then leaves the pages alone.
        responder->MessageAnswers.push_back(mrYes);
        form->SetCurrentPage(1);
        form->PgB2Click(nullptr);
        ASSERT_EQ(report->Pages->GetCount(), 2);
        EXPECT_EQ(Page0()->FindObject("SubReport1"), nullptr);
        // The sub-report's page is gone, so the former Page3 is now the second page and its tab
        // counts anew as Page2.
        EXPECT_EQ(form->PageTabs->Tabs, (std::vector<std::string>{"Page1", "Page2"}));
        EXPECT_EQ(form->CurPage, 0);
        responder->MessageAnswers.push_back(mrNo);
        form->PgB2Click(nullptr);
        EXPECT_EQ(report->Pages->GetCount(), 2);
        // RemovePage() is the step behind the button and asks nothing. A report keeps at least one
        // page: removing the last one empties it, so the count stays 1.
        form->RemovePage(1);
        form->RemovePage(0);
        ASSERT_EQ(report->Pages->GetCount(), 1);
        EXPECT_TRUE(report->Pages->GetPage(0)->Objects.empty());
    });
}

// A sub-report inserted adds its page; the insertion undone takes that page
// away again (it would print as a blank sheet of its own) and redone brings
// it back. A sub-report deleted keeps its page, undone and redone alike.
TEST_F(DesignerTest, UndoingASubReportInsertionTakesItsPageAway)
{
    Design([&] {
        // A copy of the tab names, so that after an undo the whole row can be compared and not
        // just its length.
        const auto tabs = form->PageTabs->Tabs;
        ASSERT_EQ(report->Pages->GetCount(), 3);
        Click(form->OB5);
        Hover(297, 597);
        Hover(300, 600);
        Press(300, 600);
        Release(300, 600);
        // The new sub-report's page shows; the page it is on comes back.
        form->SetCurrentPage(0);
        auto* added = dynamic_cast<TrpSubReportView*>(Page0()->Objects.back());
        ASSERT_NE(added, nullptr);
        // The report had three pages, so the page made for the sub-report is appended with index
        // 3.
        EXPECT_EQ(added->SubPage, 3);
        ASSERT_EQ(report->Pages->GetCount(), 4);
        EXPECT_EQ(form->PageTabs->Tabs.back(), added->Name);
        // The name is copied because undo takes the object off the page, and the pointer must not
        // be used after that. From here on the object is looked up by name.
        const std::string name = added->Name;
        // The second round shows that a redo leaves an undo entry that again knows about the page,
        // not just about the object.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            form->Undo();
            EXPECT_EQ(report->Pages->GetCount(), 3);
            EXPECT_EQ(form->PageTabs->Tabs, tabs);
            form->Redo();
            ASSERT_EQ(report->Pages->GetCount(), 4);
            auto* back = dynamic_cast<TrpSubReportView*>(Page0()->FindObject(name));
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->SubPage, 3);
            EXPECT_EQ(form->PageTabs->Tabs.back(), name);
        }
        // Deleting keeps the page: also its undo and redo.
        form->Unselect();
        Page0()->FindObject(name)->Selected = 1;
        SelNum = 1;
        // Deleting is not the reverse of inserting: the page may hold a design of its own and
        // stays. The count is therefore 4 after the delete, its undo and its redo.
        form->DeleteObjects();
        EXPECT_EQ(report->Pages->GetCount(), 4);
        form->Undo();
        EXPECT_EQ(report->Pages->GetCount(), 4);
        form->Redo();
        EXPECT_EQ(report->Pages->GetCount(), 4);
        EXPECT_EQ(Page0()->FindObject(name), nullptr);
    });
}

TEST_F(DesignerTest, SplitLinesPopupMenuAndEditors)
{
    Design([&] {
        form->SetGridAlign(false);
        // Two objects side by side: dragging their shared edge moves it,
        // but never so far that one of them loses its width.
        auto* a = Memo("A", 100, 600, 50, 20);
        auto* b = Memo("B", 150, 600, 50, 20);
        AddSelected({a, b});
        // The shared edge is at x 150 and the pointer is one pixel beside it, close enough for the
        // split cursor.
        Hover(151, 610);
        EXPECT_EQ(Surface()->GetDesignCursor(), crHSplit);
        // Twenty pixels to the right: A grows from 50 to 70, and B starts at 170 with 30 left of
        // its 50.
        DragFrom(151, 610, 171, 610);
        EXPECT_EQ(a->Width, 70);
        EXPECT_EQ(b->Left, 170);
        EXPECT_EQ(b->Width, 30);
        Hover(171, 610);
        ASSERT_EQ(Surface()->GetDesignCursor(), crHSplit);
        // Forty more would leave B with 30 - 40 = -10. The step is dropped as a whole, so A does
        // not grow either.
        DragFrom(171, 610, 211, 610);
        EXPECT_EQ(a->Width, 70) << "B would lose its width";
        EXPECT_EQ(b->Width, 30);

        // A line drawn from right to left ends at the pointer.
        Click(form->OB6);
        Hover(500, 700);
        EXPECT_EQ(Surface()->GetDesignCursor(), crPencil);
        DragFrom(500, 700, 400, 702);
        TrpView* line = form->SelectedObject();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->Typ, otLine);
        // The line was drawn from 500 back to 400. It is stored with the smaller x as its left
        // edge and a positive width of 100.
        EXPECT_EQ(line->Left, 400);
        EXPECT_EQ(line->Width, 100);
        EXPECT_FLOAT_EQ(line->FrameWidth, LastLineWidth);
        Click(form->OB1);

        // The right button selects and opens the object popup, whose items
        // follow the command rules.
        responder->PopupAnswers.push_back(std::string("Delete"));
        Press(320, 305, Qt::NoModifier, Qt::RightButton);
        // Queued messages are worked off first, so that the popup has opened and its scripted
        // answer has been carried out before the checks.
        Application->ProcessMessages();
        ASSERT_EQ(responder->Popups.size(), 1u);
        EXPECT_EQ(responder->Popups[0].Menu, form->Popup1);
        EXPECT_EQ(Page0()->FindObject("Memo2"), nullptr);
        // Undo puts it back at its place in the order.
        const std::size_t index = 3;
        form->Undo();
        ASSERT_GT(Page0()->Objects.size(), index);
        // Memo2 had index 3, after the two bands and Memo1. Adding it at the end instead would
        // have brought it in front of the sub-report.
        EXPECT_EQ(Page0()->Objects[index]->Name, "Memo2");

        // A menu command through the menu bar, and Del on the keyboard.
        ASSERT_TRUE(ClickMenuItem(form, form->N28));
        // The menu command selects everything on the page, bands included, unlike the rubber band.
        EXPECT_EQ(SelNum, static_cast<int>(Page0()->Objects.size()));
        Click(Surface(), 700, 650);
        EXPECT_EQ(SelNum, 0);
        Click(Surface(), 50, 175);
        Key(VK_DELETE);
        EXPECT_EQ(Page0()->FindObject("Memo1"), nullptr);

        // A double click opens the object's editor once; on the empty page
        // it asks for the page options.
        std::vector<std::string> edited;
        int pageOptions = 0;
        // The hook is called in place of the built-in editor. It collects names, so a double click
        // that opened the editor twice would show as two entries.
        form->EditObject = [&](TrpView* v) { edited.push_back(v->Name); };
        form->OnPageOptions = [&] { return ++pageOptions > 0; };
        DoubleClick(Surface(), 320, 305);
        EXPECT_EQ(edited, std::vector<std::string>{"Memo2"});
        DoubleClick(Surface(), 700, 650);
        EXPECT_EQ(pageOptions, 1);
        // Both hooks capture locals of this body, and the form lives on after the test, so they
        // must not stay set.
        form->OnPageOptions = nullptr;
        form->EditObject = nullptr;
    });
}

TEST_F(DesignerTest, FormattingCommandsAndTheColourPalette)
{
    Design([&] {
        Click(Surface(), 50, 175);
        ASSERT_EQ(form->SelectedObject(), inside);
        // Each formatting control by a click, and what it leaves on the
        // selected text object and as the attribute of new objects.
        struct Case {
            const char* What;
            TrpSpeedButton* Button;
            std::function<bool()> Applied;
        };
        // The cases build on each other. All frame lines give 15, and taking the top line away
        // leaves 7, so its bit is 8. In Adjust the two lowest bits hold the horizontal place, 2
        // for the centre, and the bits above 4 the vertical one: (Adjust >> 3) & 3 is 2 for the
        // bottom.
        const Case cases[] = {
            {"all frame lines", form->FrB5, [&] { return inside->FrameTyp == 15 && LastFrameTyp == 15; }},
            {"no top line", form->FrB1, [&] { return inside->FrameTyp == 7; }},
            {"no frame", form->FrB6, [&] { return inside->FrameTyp == 0 && LastFrameTyp == 0; }},
            {"centre", form->AlB3, [&] { return (inside->Adjust & 3) == 2 && LastAdjust == inside->Adjust; }},
            {"bottom", form->AlB7, [&] { return ((inside->Adjust >> 3) & 3) == 2; }},
            {"bold", form->FnB1, [&] { return inside->Font->GetStyle().Contains(TFontStyle::fsBold) && LastFontStyle == 2; }},
            {"double line", form->LineStyleButtons[5], [&] { return inside->FrameStyle == 5; }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.What);
            const std::size_t before = form->UndoList.size();
            // The line-style buttons sit on a panel that is hidden until its button is clicked, so
            // the panel is opened before such a case.
            if (c.Button->GetParent() == form->LinePanel) Click(form->StB1);
            Click(c.Button);
            EXPECT_TRUE(c.Applied());
            EXPECT_EQ(form->UndoList.size(), before + 1);
        }
        // Ctrl+digit sets the frame width.
        Key('3', Qt::ControlModifier);
        EXPECT_FLOAT_EQ(inside->FrameWidth, 3.0f);
        EXPECT_EQ(form->E1->GetText(), "3");

        // The fill colour through the palette; the button shows the colour.
        Click(form->ClB1);
        ASSERT_TRUE(form->ColorSelector->GetVisible());
        // The palette is addressed by position: 10 is red, 16 is transparent and, as another test
        // uses it, 17 opens the colour dialog.
        Click(form->ColorSelector->Buttons[10]);
        EXPECT_FALSE(form->ColorSelector->GetVisible());
        EXPECT_EQ(inside->FillColor, clRed);
        EXPECT_EQ(LastFillColor, clRed);
        EXPECT_EQ(form->ButtonColors[form->ClB1], clRed);
        // Transparent is no fill; undo gives the red back.
        Click(form->ClB1);
        Click(form->ColorSelector->Buttons[16]);
        EXPECT_EQ(inside->FillColor, clNone);
        form->Undo();
        EXPECT_EQ(inside->FillColor, clRed);
        // The clicks also changed the attributes given to new objects. These are globals, so they
        // go back to their starting values.
        LastFillColor = clNone;
        LastFrameTyp = 0;
        LastAdjust = 0;
        LastFontStyle = 0;
        LastFrameWidth = 1;
    });
}

// Reads the file in binary mode, so no line ending is translated and two files can be compared
// byte for byte. A file that cannot be opened gives an empty string.
std::string FileBytes(const fs::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Chooses a filter of the save dialog, as the user does in its type list.
class FilterResponder : public TScriptedResponder {
public:
    // Zero leaves the filter index as the base class answered it; another value is reported as the
    // filter the user chose.
    int Filter = 0;
    bool FileDialog(const TFileRequest& request, std::vector<std::string>& files, int& filterIndex) override
    {
        // The base class runs first, because it fills in the file names and records the request.
        // The filter index is replaced afterwards, so its answer does not overwrite the choice.
        const bool ok = TScriptedResponder::FileDialog(request, files, filterIndex);
        if (Filter) filterIndex = Filter;
        return ok;
    }
};

TEST_F(DesignerTest, AskToSaveKeepsTheDesignOnCancel)
{
    Design([&] {
        // Nothing changed: New asks nothing.
        form->FileBtn1Click(nullptr);
        EXPECT_TRUE(responder->Messages.empty());
        // New replaces the three pages with one blank page, so the page count tells whether it
        // went through.
        EXPECT_EQ(report->Pages->GetCount(), 1);
    });
    delete report;
    // The new report has two pages, which makes a design that stays (2) different from a new one
    // (1) in the checks below.
    report = new TrpReport(nullptr);
    for (int i = 0; i < 2; ++i) report->Pages->Add();
    Design([&] {
        report->Pages->GetPage(0)->Objects.push_back(Memo("Memo1", 40, 40, 96, 18));
        form->SetCurrentPage(0);
        Click(Surface(), 50, 45);
        // Moving the memo marks the file as changed, which is what makes New ask.
        Key(VK_RIGHT, Qt::ControlModifier);
        ASSERT_TRUE(form->FileModified);
        // Cancel, then Yes with Save as cancelled: the design stays.
        responder->MessageAnswers = {mrCancel, mrYes};
        // An empty answer stands for a cancelled file dialog. The first New uses up Cancel and
        // must not reach that dialog; the second uses Yes and does.
        responder->FileAnswers = {std::nullopt};
        form->FileBtn1Click(nullptr);
        ASSERT_EQ(responder->Messages.size(), 1u);
        EXPECT_EQ(responder->Messages[0].Text, "Save changes to Untitled?");
        EXPECT_EQ(report->Pages->GetCount(), 2);
        form->FileBtn1Click(nullptr);
        // A single file request after both attempts shows that Cancel ended the first one before
        // Save as.
        EXPECT_EQ(responder->Files.size(), 1u) << "Yes on an untitled design runs Save as";
        EXPECT_TRUE(responder->Files[0].Save);
        EXPECT_EQ(report->Pages->GetCount(), 2);
        EXPECT_TRUE(form->FileModified);
    });
}

TEST_F(DesignerTest, SaveAsOpenAndTemplates)
{
    const fs::path dir = fs::temp_directory_path() / ("rp_designer_files_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "templates");
    fs::create_directories(dir / "elsewhere");
    // The template folder is a global. It is cleared after the test so that no later test looks
    // into the removed directory.
    rpTemplateDir = (dir / "templates").string();
    Design([&] {
        FilterResponder files;
        // This responder replaces the one of Design() to choose filters. It takes over OnModal, so
        // dialogs still reach onDialog, and the previous one is put back before the local ends.
        TDialogResponder* previous = SetDialogResponder(&files);
        files.OnModal = responder->OnModal;
        // Save as with the report filter: the extension becomes .rlf.
        files.FileAnswers = {std::vector<std::string>{(dir / "x.txt").string()}};
        form->N20Click(nullptr);
        EXPECT_TRUE(rpDesignerSaved);
        EXPECT_TRUE(fs::exists(dir / "x.rlf"));
        EXPECT_FALSE(fs::exists(dir / "x.txt"));
        EXPECT_EQ(form->FileName, (dir / "x.rlf").string());
        EXPECT_EQ(form->GetCaption(), "Designer - x.rlf");
        // The bytes of the first save serve as the reference for saving again after a reload, and
        // further down as the source of a truncated file.
        const std::string first = FileBytes(dir / "x.rlf");
        // Open it again and save: the same bytes.
        files.FileAnswers = {std::vector<std::string>{(dir / "x.rlf").string()}};
        form->FileBtn2Click(nullptr);
        EXPECT_EQ(report->Pages->GetPage(0)->Objects.size(), 5u);
        EXPECT_EQ(form->PageTabs->Tabs.size(), 3u);
        form->FileBtn3Click(nullptr);
        EXPECT_EQ(FileBytes(dir / "x.rlf"), first);

        // Save as a template: written into the template folder.
        files.Filter = 2;
        files.FileAnswers = {std::vector<std::string>{(dir / "elsewhere" / "card.rlf").string()}};
        onDialog = [](TCustomForm* f) {
            auto* describe = dynamic_cast<TrpTemplNewForm*>(f);
            ASSERT_NE(describe, nullptr);
            describe->Memo1->SetText("A card");
            describe->SetModalResult(mrOk);
        };
        form->N20Click(nullptr);
        // A template goes into the template folder under the chosen base name with its own
        // extension, whatever folder the file dialog returned.
        EXPECT_TRUE(fs::exists(dir / "templates" / "card.rlt"));
        EXPECT_FALSE(fs::exists(dir / "elsewhere" / "card.rlt"));
        EXPECT_EQ(form->FileName, (dir / "x.rlf").string()) << "a template leaves the file name";

        // New from the template lists it with its description.
        report->Pages->Clear();
        // The report is cut down to one blank page, so the three pages found afterwards must have
        // come from the template.
        report->Pages->Add();
        std::string described;
        onDialog = [&](TCustomForm* f) {
            auto* choose = dynamic_cast<TrpTemplForm*>(f);
            ASSERT_NE(choose, nullptr);
            ASSERT_EQ(choose->LB1->GetItems()->GetCount(), 1);
            // OK is disabled until a template is chosen. The index is set from code, so
            // ListClick() is called by hand to load the description and enable the button.
            EXPECT_FALSE(choose->Button1->GetEnabled());
            choose->LB1->SetItemIndex(0);
            choose->ListClick();
            described = choose->Memo1->GetText();
            EXPECT_TRUE(choose->Button1->GetEnabled());
            choose->SetModalResult(mrOk);
        };
        form->N23Click(nullptr);
        // Trim() takes off the line break that the memo's text ends with.
        EXPECT_EQ(Trim(described), "A card");
        EXPECT_EQ(report->Pages->GetCount(), 3);
        EXPECT_EQ(form->FileName, "Untitled");
        onDialog = nullptr;

        // A file that does not load keeps the name, so Save cannot
        // overwrite it.
        form->SetFileName((dir / "x.rlf").string());
        files.Filter = 0;
        // The hexadecimal escape ends at the g, which is no hexadecimal digit, so the file is that
        // one byte followed by seven letters, eight in all.
        std::ofstream(dir / "bad.rlf", std::ios::binary) << std::string("\x16garbage", 8);
        files.FileAnswers = {std::vector<std::string>{(dir / "bad.rlf").string()}};
        form->FileBtn2Click(nullptr);
        EXPECT_EQ(form->FileName, (dir / "x.rlf").string());
        EXPECT_EQ(report->FileName, (dir / "x.rlf").string());
        EXPECT_FALSE(files.Messages.empty()) << "the engine says the file cannot be read";

        // A truncated report file neither: the pages shown stay, and Save
        // writes them, not a blank page.
        const std::string whole = Describe(report->Pages->GetPage(0));
        const std::size_t objects = report->Pages->GetPage(0)->Objects.size();
        ASSERT_GT(objects, 0u);
        // Seven bytes are missing from the end, so the file begins like a good one and fails late.
        // That exercises putting the old pages back, not just refusing a wrong beginning.
        std::ofstream(dir / "cut.rlf", std::ios::binary) << first.substr(0, first.size() - 7);
        files.Messages.clear();
        files.FileAnswers = {std::vector<std::string>{(dir / "cut.rlf").string()}};
        ASSERT_TRUE(ClickMenuItem(form, form->N19));
        ASSERT_EQ(files.Messages.size(), 1u);
        EXPECT_EQ(files.Messages[0].Text, "Unsupported RLF format");
        EXPECT_EQ(report->Pages->GetCount(), 3);
        EXPECT_EQ(Describe(report->Pages->GetPage(0)), whole);
        // The designer keeps a pointer to the page it shows. After a failed load it must name a
        // page of the current list, or the next redraw would use a deleted one.
        EXPECT_EQ(form->Page, report->Pages->GetPage(form->CurPage));
        ASSERT_TRUE(ClickMenuItem(form, form->N20));
        TrpReport reread(nullptr);
        reread.LoadFromFile((dir / "x.rlf").string());
        ASSERT_TRUE(reread.LoadOK);
        EXPECT_EQ(reread.Pages->GetPage(0)->Objects.size(), objects);
        // The second report is a local of this body. The global goes back to the report in the
        // designer, which the rest of the body and the closing window work with.
        rpCurReport = report;
        // The open dialog names its pattern once.
        EXPECT_EQ(files.Files.back().Filter, "DovoRurazu form (*.rlf)|*.rlf");
        // The description already has the pattern in brackets, so the conversion for Qt must not
        // append it a second time.
        EXPECT_EQ(FilterToQt(files.Files.back().Filter), "DovoRurazu form (*.rlf)");
        SetDialogResponder(previous);
    });
    rpTemplateDir.clear();
    fs::remove_all(dir);
}

// A value typed into the property rows is cut to its 100 bytes between
// characters: a name of accented letters was cut inside one, and the object
// kept a name that is no UTF-8.
TEST_F(DesignerTest, APropertyRowCutsALongValueBetweenCharacters)
{
    std::string accented;
    for (int i = 0; i < 60; ++i) accented += "ç";
    const struct {
        std::string Typed;
        std::size_t Kept;   // bytes of the name
    } cases[] = {{"x" + accented, 99}, {accented, 100}};
    // The letter takes two bytes in UTF-8. After one plain x, 49 of them reach byte 99 and the
    // next would end at 101, so 99 bytes are kept; without the x, 50 letters fill the 100 bytes
    // exactly.
    Design([&] {
        TrpInspForm* rows = form->Inspector;
        form->Unselect();
        inside->Selected = 1;
        SelNum = 1;
        form->SelectionChanged();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Typed.size());
            rows->SetItemIndex(0);
            rows->Edit1->SetText(c.Typed);
            // Text set from code does not count as typed, so the flag is set by hand. Enter then
            // writes the row back as it would after typing.
            rows->Edit1->SetModified(true);
            PressKey(rows->Edit1, VK_RETURN);
            EXPECT_EQ(inside->Name, c.Typed.substr(0, c.Kept));
        }
    });
}

TEST_F(DesignerTest, InspectorShowsSharedValuesAndWritesTypedExpressionsBack)
{
    Design([&] {
        TrpInspForm* insp = form->Inspector;
        EXPECT_TRUE(insp->GetVisible()) << "shown with the designer";
        EXPECT_TRUE(insp->Empty);
        EXPECT_FALSE(insp->Edit1->GetVisible());
        // Types into a row and presses Enter.
        auto type = [&](int row, const std::string& text) {
            // The returned text is what the row shows after Enter. An accepted value appears there
            // in its final form, while a refused or ignored one is replaced by the value the
            // object has.
            insp->SetItemIndex(row);
            insp->Edit1->SetText("");
            TypeText(insp->Edit1, text);
            PressKey(insp->Edit1, VK_RETURN);
            return insp->Edit1->GetText();
        };
        outside->Left = inside->Left;
        form->Unselect();
        inside->Selected = outside->Selected = 1;
        SelNum = 2;
        form->SelectionChanged();
        EXPECT_FALSE(insp->Empty);
        // The buffers follow the order of the rows: 0 name, 1 left, 2 top, 3 width, 5 visible.
        // With several objects a buffer is filled where they agree and empty where they differ.
        EXPECT_EQ(form->InspBuffers[1], "40") << "the shared left";
        EXPECT_EQ(form->InspBuffers[2], "") << "the tops differ";
        EXPECT_EQ(form->InspBuffers[0], "");
        EXPECT_EQ(type(2, "50"), "50");
        EXPECT_EQ(inside->Top, 50);
        EXPECT_EQ(outside->Top, 50);
        EXPECT_EQ(type(1, "10+5"), "15") << "an expression is replaced by its value";
        EXPECT_EQ(inside->Left, 15);
        EXPECT_EQ(type(1, "0"), "15") << "a left of 0 is ignored";
        EXPECT_EQ(type(3, "100000"), "96") << "wider than the page is ignored";
        EXPECT_EQ(inside->Width, 96);
        // Figures no coordinate holds are ignored, not wrapped round into
        // one that fits (2^32 + 100 as 100).
        for (const char* huge : {"4294967396", "1e300 * 1e300", "-4294967196"}) {
            // The second text overflows a double to infinity. The third is -2^32 + 100, which
            // would wrap to 100 just as the first does, so both signs are covered.
            EXPECT_EQ(type(1, huge), "15") << huge;
            EXPECT_EQ(inside->Left, 15) << huge;
        }

        // One object, in millimetres.
        form->Unselect();
        inside->Selected = 1;
        SelNum = 1;
        form->SetUnits(1);
        form->SelectionChanged();
        EXPECT_EQ(form->InspBuffers[0], "Memo1");
        // Ten millimetres are 36 pixels in the designer's scale of 3.6 pixels per millimetre, and
        // the row shows the value again with two decimals.
        EXPECT_EQ(type(3, "10"), "10.00");
        EXPECT_EQ(inside->Width, 36);
        form->SetUnits(0);
        // A name the report has, in any letter case, is refused.
        EXPECT_EQ(type(0, "memo2"), "Memo1");
        EXPECT_EQ(type(0, "Title"), "Title");
        EXPECT_EQ(inside->Name, "Title");
        EXPECT_EQ(type(5, "0"), "0");
        EXPECT_FALSE(inside->Visible);
        // Visible is a yes or no kept as a number: 1e10 is shown as 1, and 0,5 is cut to 0 and
        // hides the object.
        EXPECT_EQ(type(5, "1e10"), "1") << "any figure of 1 or more shows the object";
        EXPECT_TRUE(inside->Visible);
        EXPECT_EQ(type(5, "0,5"), "0");
        EXPECT_FALSE(inside->Visible);
        // Every write is one undo step.
        EXPECT_EQ(form->UndoList.size(), 13u);
        form->Undo();
        EXPECT_TRUE(inside->Visible);
    });
    EXPECT_FALSE(form->Inspector->GetVisible()) << "hidden with the designer";
}

TEST_F(DesignerTest, MemoEditorStoresTypedLinesOnOkOnly)
{
    Design([&] {
        Click(Surface(), 50, 175);
        ASSERT_EQ(form->SelectedObject(), inside);
        // The line is far wider than the editor. With word wrap on it is shown on several lines,
        // yet must come back as one, which the count of 1 below checks.
        const std::string longLine(300, 'x');
        struct Step {
            const char* What;
            std::function<void(TrpEditorForm*)> Work;
            std::string Memo;   // the memo afterwards
            std::size_t Undo;   // undo steps afterwards
        };
        // The pick list is a global hook. It is replaced so that no dialog opens, and put back
        // after the steps.
        const auto savedPick = rpPickLists.PickVariable;
        rpPickLists.PickVariable = [](std::string& name) {
            name = "PAGE#";
            return true;
        };
        // The steps run on the same object in this order, so the third expects the long line that
        // the second stored. The undo figures are running totals: Cancel adds none, and each OK
        // that changes something adds one.
        const Step steps[] = {
            {"typing, then Cancel",
             [](TrpEditorForm* e) {
                 TypeText(e->M1, "changed");
                 e->SetModalResult(mrCancel);
             },
             "Memo1", 0},
            {"a long line with word wrap, OK",
             [&](TrpEditorForm* e) {
                 e->CB3->SetChecked(true);
                 e->M1->SetText(longLine);
                 e->SetModalResult(mrOk);
             },
             longLine, 1},
            {"Insert in the script puts the variable there",
             [](TrpEditorForm* e) {
                 e->CB1->SetChecked(true);
                 e->M2->SetFocus();
                 PressKey(e->M2, VK_INSERT);
                 e->SetModalResult(mrOk);
             },
             longLine, 2},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.What);
            int shown = 0;
            onDialog = [&](TCustomForm* f) {
                auto* editor = dynamic_cast<TrpEditorForm*>(f);
                ASSERT_NE(editor, nullptr);
                EXPECT_EQ(editor->View, inside);
                EXPECT_TRUE(editor->Button5->GetVisible()) << "Format is offered for text objects";
                ++shown;
                step.Work(editor);
            };
            Key(VK_RETURN);
            EXPECT_EQ(shown, 1);
            ASSERT_EQ(inside->Memo->GetCount(), 1);
            EXPECT_EQ(inside->Memo->Get(0), step.Memo);
            EXPECT_EQ(form->UndoList.size(), step.Undo);
        }
        ASSERT_EQ(inside->Script->GetCount(), 1);
        // The picker gives the bare name, and the editor puts the square brackets around it.
        EXPECT_EQ(inside->Script->Get(0), "[PAGE#]");
        rpPickLists.PickVariable = savedPick;

        // The inspector's Memo row opens the same editor; Format is hidden
        // for a picture.
        TrpView* picture = rpCreateViewObject(otPicture, "");
        picture->SetBounds(500, 500, 40, 40);
        AddSelected({picture});
        // Starts as true, so the check fails if the row does not open the editor at all.
        bool formatShown = true;
        onDialog = [&](TCustomForm* f) {
            formatShown = static_cast<TrpEditorForm*>(f)->Button5->GetVisible();
            f->SetModalResult(mrCancel);
        };
        form->Inspector->SetItemIndex(6);
        form->Inspector->OpenEditor();
        EXPECT_FALSE(formatShown);
        onDialog = nullptr;
        // Without an object the editor answers Cancel at once.
        form->MemoEditor->View = nullptr;
        EXPECT_EQ(form->MemoEditor->ShowEditor(), mrCancel);
    });
}

TEST_F(DesignerTest, PageAndDesignerOptionsAndTheBandChooser)
{
    Design([&] {
        TrpPage* page = Page0();
        // At 3.6 pixels per millimetre, 36 pixels are 10 mm and 18 are 5 mm, the figures the
        // dialog is expected to show. Converting them back has to give the same pixels.
        page->Margins = {36, 36, 36, 36};
        page->ColGap = 18;
        page->ColCount = 1;
        const int paper = page->PaperSize;
        // OK without a change keeps the pixels; the fields show millimetres.
        onDialog = [&](TCustomForm* f) {
            auto* options = dynamic_cast<TrpPgoptForm*>(f);
            ASSERT_NE(options, nullptr);
            EXPECT_EQ(options->E3->GetText(), "10");
            EXPECT_EQ(options->E7->GetText(), "5");
            EXPECT_FALSE(options->E1->GetEnabled()) << "no custom size for " << paper;
            options->Edit1->SetText("0");
            // The button steps the column count down, and at 0 it has nowhere to go, so the text
            // stays.
            Click(options->SB2);
            EXPECT_EQ(options->Edit1->GetText(), "0");
            options->Edit1->SetText("2");
            options->SetModalResult(mrOk);
        };
        Click(form->PgB3);
        EXPECT_EQ(page->Margins[0], 36);
        EXPECT_EQ(page->ColGap, 18);
        EXPECT_EQ(page->ColCount, 2);
        EXPECT_TRUE(form->FileModified);

        // A field that is not a whole number changes nothing at all.
        onDialog = [&](TCustomForm* f) {
            auto* options = static_cast<TrpPgoptForm*>(f);
            // The margin and the check box hold good values and just the gap is wrong. If the
            // dialog stored fields one by one, the margin would already be changed when the gap
            // fails.
            options->E3->SetText("20");
            options->CB1->SetChecked(true);
            options->E7->SetText("abc");
            options->SetModalResult(mrOk);
        };
        EXPECT_THROW(form->PgB3Click(), EConvertError);
        EXPECT_EQ(page->Margins[0], 36);
        EXPECT_FALSE(page->PrintToPrevPage);
        // Nor is a column count typed "$3" (it made three columns).
        onDialog = [&](TCustomForm* f) {
            auto* options = static_cast<TrpPgoptForm*>(f);
            options->Edit1->SetText("$3");
            options->SetModalResult(mrOk);
        };
        EXPECT_THROW(form->PgB3Click(), EConvertError);
        EXPECT_EQ(page->ColCount, 2);

        // Designer options.
        onDialog = [&](TCustomForm* f) {
            auto* options = dynamic_cast<TrpDesOptionsForm*>(f);
            ASSERT_NE(options, nullptr);
            EXPECT_TRUE(options->RB6->GetChecked());
            // The page began in pixels, so RB6 is checked. RB7 switches to millimetres, and RB3
            // chooses the grid of 18 pixels, which is 5 mm.
            options->RB7->SetChecked(true);
            options->RB3->SetChecked(true);
            options->SetModalResult(mrOk);
        };
        form->N14Click(nullptr);
        EXPECT_EQ(form->Units, 1);
        EXPECT_EQ(form->GridSize, 18);
        form->SetUnits(0);
        form->SetGridSize(4);

        // The band chooser: the page header is on the page already.
        onDialog = [&](TCustomForm* f) {
            auto* chooser = dynamic_cast<TrpBandTypesForm*>(f);
            ASSERT_NE(chooser, nullptr);
            // The buttons are indexed by band type, so a type can be used directly as the index.
            // Types that a page has once and already has are disabled.
            ASSERT_EQ(chooser->Buttons.size(), 21u);
            EXPECT_FALSE(chooser->Buttons[btPageHeader]->GetEnabled());
            EXPECT_TRUE(chooser->Buttons[btMasterData]->GetEnabled());
            EXPECT_EQ(chooser->BandType, btReportTitle);
            chooser->SetModalResult(mrCancel);
        };
        TrpBandType type = btNone;
        // On Cancel the function returns false, and the caller must not go on to insert a band.
        EXPECT_FALSE(rpChooseBandType(type));
        onDialog = nullptr;
    });
}

TEST_F(DesignerTest, InsertDBFieldsLaysOutHeadingsAndFieldsInBands)
{
    // The window owns the data set, its bridge and, further down, the report, so the designer can
    // find the data set among the window's components.
    auto* window = new TForm(nullptr);
    window->SetName("frmDados");
    auto* table = new TMemDataSet(window, {{"NOME", ftString, 120}, {"CIDADE", ftString, 40}, {"IDADE", ftInteger}});
    table->SetName("Alunos");
    table->Open();
    auto* source = new TrpDBDataSet(window);
    source->SetName("rpAlunos");
    source->SetDataSet(table);
    // The fixture's report is replaced by one that belongs to the window, since the field dialog
    // looks for data sets from there.
    delete report;
    report = new TrpReport(window);
    report->Pages->Add();
    TrpPage* page = report->Pages->GetPage(0);
    page->Margins = {36, 36, 36, 36};
    page->UseMargins = true;
    struct Case {
        bool Headers, Horizontal, Bands;
    };
    const Case cases[] = {{true, true, true}, {false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Headers) + std::to_string(c.Horizontal));
        // The page is emptied between the cases, so the objects found afterwards come from one run
        // of the dialog.
        page->Clear();
        Design([&] {
            onDialog = [&](TCustomForm* f) {
                auto* insert = dynamic_cast<TrpInsertFieldsForm*>(f);
                ASSERT_NE(insert, nullptr);
                ASSERT_EQ(insert->DatasetCB->GetItems()->GetCount(), 1);
                // The list shows the name of the data set, while the band made from it refers to
                // the bridge, rpAlunos.
                EXPECT_EQ(insert->DatasetCB->GetItems()->Get(0), "Alunos");
                ASSERT_EQ(insert->FieldsL->GetItems()->GetCount(), 3);
                for (int i = 0; i < 3; ++i) insert->FieldsL->SetSelected(i, true);
                insert->HeaderCB->SetChecked(c.Headers);
                (c.Horizontal ? insert->HorzRB : insert->VertRB)->SetChecked(true);
                insert->BandCB->SetChecked(c.Bands);
                insert->SetModalResult(mrOk);
            };
            Click(form->ToolButtons.front());
            onDialog = nullptr;
        });
        std::vector<TrpMemoView*> texts;
        std::vector<TrpBandView*> bands;
        for (TrpView* v : page->Objects) {
            if (auto* m = dynamic_cast<TrpMemoView*>(v)) texts.push_back(m);
            if (auto* b = dynamic_cast<TrpBandView*>(v)) bands.push_back(b);
        }
        if (c.Headers) {
            // Three fields with headings give six texts in pairs: even places hold a heading, the
            // place after it the field. The third field therefore ends with text 5.
            ASSERT_EQ(texts.size(), 6u);
            EXPECT_EQ(texts[0]->Memo->Get(0), "NOME");
            EXPECT_TRUE(texts[0]->Font->GetStyle().Contains(TFontStyle::fsBold));
            // A field is printed through an expression in brackets, made of the data set's name
            // and the quoted field name.
            EXPECT_EQ(texts[1]->Memo->Get(0), "[Alunos.\"NOME\"]");
            EXPECT_EQ(texts[1]->Top, texts[0]->Top + 72);
            EXPECT_EQ(texts[0]->Top, 36);
            // The fields are squeezed into the usable width.
            EXPECT_LE(texts[5]->Left + texts[5]->Width, page->RightMargin() + 1);
            EXPECT_LT(texts[1]->Left + texts[1]->Width, texts[3]->Left + 1);
            ASSERT_EQ(bands.size(), 2u);
            EXPECT_EQ(bands[0]->GetBandType(), btPageHeader);
            EXPECT_EQ(bands[1]->GetBandType(), btMasterData);
            EXPECT_EQ(bands[1]->FormatStr, "rpAlunos");
            // The page header starts at the margin, 36, and the data band 72 below it at 108, the
            // same distance as between a heading and its field.
            EXPECT_EQ(bands[1]->Top, 36 + 72);
        } else {
            ASSERT_EQ(texts.size(), 3u);
            EXPECT_TRUE(bands.empty());
            for (std::size_t i = 0; i < texts.size(); ++i) {
                // In the vertical layout the fields share the left margin, lie 4 pixels apart and
                // have widths that are multiples of 4.
                EXPECT_EQ(texts[i]->Left, 36);
                if (i) {
                    EXPECT_EQ(texts[i]->Top, texts[i - 1]->Top + texts[i - 1]->Height + 4);
                }
                EXPECT_EQ(texts[i]->Width % 4, 0);
            }
        }
        EXPECT_EQ(form->UndoList.size(), 0u) << "the histories are cleared when the window hides";
    }
    // The report goes before the window that owns it, and the member is set to null so that
    // TearDown does not delete it again. The window then frees the data set and its bridge.
    delete report;
    report = nullptr;
    delete window;
}

// A variable name or an expression longer than a report file stores (255
// bytes) is refused where it is typed, the list and the value kept: it was
// taken, and then the report could not be saved ("Text too long for the
// report stream") nor its variables opened again to shorten it. The longest
// stored are taken and saved.
TEST_F(DesignerTest, VariableNamesAndExpressionsLongerThanAFileHoldsAreRefused)
{
    // A line without indent is a category, and a line that begins with a space is a variable of
    // the category above it. A variable also needs an entry in the value table, added next.
    report->Variables->SetText("Aluno\n Nome\n");
    report->Values->Items->Put(report->Values->AddValue(), "Nome");
    std::string longest;
    // The letter takes two bytes, so 127 of them and one x make 255 bytes. The limit counts bytes:
    // a check that counted characters would see 128.
    for (int i = 0; i < 127; ++i) longest += "ç";   // 254 bytes
    longest += "x";
    const std::string tooLong = longest + "y";
    std::string listed;
    Design([&] {
        // The refused length comes first, so the list and the value are checked while they still
        // hold what the test set up. The accepted one then replaces both.
        for (const std::string& name : {tooLong, longest}) {
            onDialog = [&](TCustomForm* f) {
                // Editing the list opens a second dialog from within the first. Both arrive at
                // this handler, and the type decides which one is answered.
                if (auto* list = dynamic_cast<TrpVaredForm*>(f)) {
                    list->Memo1->SetText("Aluno\n Nome\n " + name);
                    list->SetModalResult(mrOk);
                    return;
                }
                auto* ev = static_cast<TrpEvForm*>(f);
                if (name == tooLong) {
                    EXPECT_THROW(ev->EditVariablesList(), EConvertError);
                    // The text comes back with CR LF line ends although it was set with bare line
                    // feeds.
                    EXPECT_EQ(report->Variables->GetText(), "Aluno\r\n Nome\r\n");
                    EXPECT_EQ(report->Values->GetCount(), 1);
                } else {
                    ev->EditVariablesList();
                    ASSERT_NE(report->Values->FindVariable(longest), nullptr);
                }
                // The value of Nome: an expression of that length.
                ev->VarCombo->SetItemIndex(0);
                // Setting an index from code does not run the change handlers, so they are called
                // by hand to fill the next list in turn: category, variable, kind of value, entry.
                ev->VarComboChange();
                ev->VarList->SetItemIndex(0);
                ev->VarListClick();
                ev->ValCombo->SetItemIndex(ev->ValCombo->GetItems()->IndexOf("Other"));
                ev->ValComboChange();
                ev->ValList->SetItemIndex(2);
                ev->UpdateEdit();
                ev->Edit1->SetText(name);
                if (name == tooLong) EXPECT_THROW(ev->StoreValue(), EConvertError);
                else ev->StoreValue();
                ev->SetModalResult(mrOk);
            };
            if (name == tooLong) {
                // The text that is too long is still in the field when the dialog is answered with
                // OK. Storing it then fails as well, the exception reaches the caller, and the
                // variable keeps no value.
                EXPECT_THROW(form->N42Click(nullptr), EConvertError);
                EXPECT_EQ(report->Values->FindVariable("Nome")->Kind, vtNotAssigned);
            } else {
                form->N42Click(nullptr);
            }
        }
        listed = report->Variables->GetText();
        onDialog = nullptr;
    });
    EXPECT_EQ(listed, "Aluno\r\n Nome\r\n " + longest + "\r\n");
    TrpValue* nome = report->Values->FindVariable("Nome");
    ASSERT_NE(nome, nullptr);
    EXPECT_EQ(nome->FieldName, longest);
    TMemoryStream saved;
    report->SaveToStream(&saved);
    saved.SetPosition(0);
    TrpReport back(nullptr);
    // The saved report has to load again with both the long name and the long expression, which
    // shows that the accepted bound is really one the file can hold.
    back.LoadFromStream(&saved);
    ASSERT_NE(back.Values->FindVariable(longest), nullptr);
    EXPECT_EQ(back.Values->FindVariable("Nome")->FieldName, longest);
}

// A memo or script line longer than a report file stores (65535 bytes), or
// more lines than it stores (65535), is refused when the editor's OK is
// pressed, the object's text kept: it was taken, and then the report could
// not be saved ("Text too long for the report stream", "Too many lines for
// the report stream"). The longest stored line is taken, saved and read
// back, and so are the most lines.
TEST_F(DesignerTest, MemoAndScriptLinesLongerThanAFileHoldsAreRefused)
{
    // The last letter takes two bytes, so 65533 + 2 makes exactly 65535. With one more byte the
    // line is 65536 long, the figure that the message names.
    const std::string longest = std::string(0xFFFF - 2, 'x') + "ç";   // 65535 bytes
    const std::string tooLong = longest + "y";
    std::string most;
    // The last line break is cut off, since the count would otherwise depend on how an empty end
    // is read. That leaves 65535 lines, and adding one more break with a letter makes 65536.
    for (int i = 0; i < 0xFFFF; ++i) most += "a\r\n";
    most.resize(most.size() - 2);   // 65535 lines
    const struct {
        const char* What;
        bool Script;
        std::string Text;
        std::string Said;   // the start of the message, "" when taken
        int Lines;          // when taken
    } cases[] = {
        {"memo", false, "a\r\n" + tooLong + "\r\nb",
         "Memo line 2 too long for a report file (65536 bytes, at most 65535): xxx", 0},
        {"script", true, "a\r\n" + tooLong + "\r\nb",
         "Script line 2 too long for a report file (65536 bytes, at most 65535): xxx", 0},
        {"memo of too many lines", false, most + "\r\nb",
         "Memo has too many lines for a report file (65536 lines, at most 65535)", 0},
        {"script of too many lines", true, most + "\r\nb",
         "Script has too many lines for a report file (65536 lines, at most 65535)", 0},
        {"memo of the most lines", false, most, "", 0xFFFF},
        {"script of the most lines", true, most, "", 0xFFFF},
        {"memo of the longest line", false, "a\r\n" + longest + "\r\nb", "", 3},
        {"script of the longest line", true, "a\r\n" + longest + "\r\nb", "", 3},
    };
    Design([&] {
        Click(Surface(), 50, 175);
        ASSERT_EQ(form->SelectedObject(), inside);
        // The refused cases come first and must leave the short texts alone. The last two cases
        // leave the longest line in the memo and in the script, which the reading after the
        // designer closes depends on.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.What);
            const std::string memo = inside->Memo->GetText(), script = inside->Script->GetText();
            responder->Messages.clear();
            onDialog = [&](TCustomForm* f) {
                auto* editor = static_cast<TrpEditorForm*>(f);
                (c.Script ? editor->M2 : editor->M1)->SetText(c.Text);
                editor->SetModalResult(mrOk);
            };
            Key(VK_RETURN);
            if (c.Said.empty()) {
                EXPECT_TRUE(responder->Messages.empty());
                ASSERT_EQ((c.Script ? inside->Script : inside->Memo)->GetCount(), c.Lines);
                if (c.Lines == 3) EXPECT_EQ((c.Script ? inside->Script : inside->Memo)->Get(1), longest);
            } else {
                ASSERT_EQ(responder->Messages.size(), 1u);
                // Just the beginning is compared, because the message goes on with more of the
                // line.
                EXPECT_EQ(responder->Messages[0].Text.substr(0, c.Said.size()), c.Said);
                EXPECT_EQ(inside->Memo->GetText(), memo);
                EXPECT_EQ(inside->Script->GetText(), script);
            }
        }
        // A long line the object held already (a prepared page keeps a
        // field's long value) stays when another line is edited.
        const std::string kept = inside->Memo->GetText();
        inside->Memo->SetText(tooLong + "\r\nb");
        responder->Messages.clear();
        onDialog = [&](TCustomForm* f) {
            // The first line is as long as before and past the bound, but unchanged; just the
            // second one is edited. The check must look at what changed and not at the whole text.
            static_cast<TrpEditorForm*>(f)->M1->SetText(tooLong + "\r\nc");
            f->SetModalResult(mrOk);
        };
        Key(VK_RETURN);
        EXPECT_TRUE(responder->Messages.empty());
        ASSERT_EQ(inside->Memo->GetCount(), 2);
        EXPECT_EQ(inside->Memo->Get(1), "c");
        // The line that is too long is taken out again, since the report is saved below and a file
        // could not hold it.
        inside->Memo->SetText(kept);
        onDialog = nullptr;
    });
    const std::unique_ptr<TrpReport> back = ReadBack();
    ASSERT_TRUE(back->LoadOK);
    TrpView* read = back->Pages->GetPage(0)->FindObject("Memo1");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Memo->Get(1), longest);
    EXPECT_EQ(read->Script->Get(1), longest);
}

// A memo of 65,536 lines opens in the editor and is taken back with a line
// more, in a child well within a minute (each line the editor put in or
// read split the whole text again: minutes).
TEST_F(DesignerTest, ALongMemoOpensInTheEditorAndIsTakenBack)
{
    TStringList lines;
    for (int i = 0; i < 65536; ++i) lines.Add("linha " + std::to_string(i));
    // The codes: 0 when the memo came back with the added line, 2 when it differs, and 1 when the
    // body never got as far as comparing.
    const int result = childprocess::Run(
        [&] {
            int code = 1;
            Design([&] {
                Click(Surface(), 50, 175);
                if (form->SelectedObject() != inside) return;
                // The list is assigned directly, without going through the editor, so what the
                // child spends its time on is opening the editor and reading it back.
                inside->Memo->Assign(&lines);
                onDialog = [&](TCustomForm* f) {
                    auto* editor = static_cast<TrpEditorForm*>(f);
                    editor->M1->GetLines()->Add("fim");
                    editor->SetModalResult(mrOk);
                };
                Key(VK_RETURN);
                onDialog = nullptr;
                // The expected list gets the same last line after the editor is closed, so the
                // comparison covers the old lines and the new one.
                lines.Add("fim");
                code = inside->Memo->Equals(&lines) ? 0 : 2;
            });
            return code;
        },
        60);
    EXPECT_EQ(result, 0);
}

TEST_F(DesignerTest, VariablesEditorCancelRestoresAndHighlightTransparent)
{
    report->Variables->SetText("Aluno\n Nome\n Idade\nGeral\n Titulo\n");
    // Each variable of the list gets an entry in the value table. Titulo then gets an expression,
    // so there is a value that Cancel has to bring back.
    for (const char* name : {"Nome", "Idade", "Titulo"}) report->Values->Items->Put(report->Values->AddValue(), name);
    TrpValue* titulo = report->Values->FindVariable("Titulo");
    titulo->Kind = vtOther;
    titulo->OtherKind = 1;
    titulo->FieldName = "'Histórico'";
    auto snapshot = [&] {
        // The table's binary form and the list's text are joined into one string, so a comparison
        // covers kinds, order and values without naming every field.
        TMemoryStream values;
        report->Values->WriteBinaryData(&values);
        return report->Variables->GetText() + std::string(static_cast<const char*>(values.Memory()),
                                                          static_cast<std::size_t>(values.GetSize()));
    };
    const std::string before = snapshot();
    Design([&] {
        // Edit a value, paste other variables and rewrite the list, then Cancel.
        onDialog = [&](TCustomForm* f) {
            auto* ev = dynamic_cast<TrpEvForm*>(f);
            if (!ev) {
                auto* list = dynamic_cast<TrpVaredForm*>(f);
                ASSERT_NE(list, nullptr);
                list->Memo1->SetText("Aluno\n Nome\n Curso\n");
                list->SetModalResult(mrOk);
                return;
            }
            EXPECT_EQ(ev->VarCombo->GetItems()->GetCount(), 2);
            ev->VarCombo->SetItemIndex(1);
            ev->VarComboChange();
            EXPECT_EQ(ev->VarList->GetItems()->Get(0), "Titulo");
            EXPECT_EQ(ev->ValCombo->GetItems()->Get(ev->ValCombo->GetItemIndex()), "Other");
            EXPECT_EQ(ev->Edit1->GetText(), "'Histórico'");
            // The sequence changes a value, copies the variables, rewrites the list without Titulo
            // and pastes the copy. Cancel therefore has to take back several kinds of change at
            // once.
            ev->ValList->SetItemIndex(3);   // Date
            ev->StoreValue();
            ev->CopyVariables();
            ev->EditVariablesList();
            // The new variable is listed with no value; the deleted one lost its entry.
            EXPECT_EQ(ev->VarList->GetItems()->GetCount(), 2);
            EXPECT_NE(report->Values->FindVariable("Curso"), nullptr);
            EXPECT_EQ(report->Values->FindVariable("Curso")->Kind, vtNotAssigned);
            EXPECT_EQ(report->Values->FindVariable("Titulo"), nullptr);
            ev->PasteVariables();
            ev->SetModalResult(mrCancel);
        };
        form->N42Click(nullptr);
        EXPECT_EQ(snapshot(), before) << "Cancel gives back the table and the list exactly";
        EXPECT_FALSE(form->FileModified);

        // OK keeps a changed value.
        onDialog = [&](TCustomForm* f) {
            auto* ev = static_cast<TrpEvForm*>(f);
            ev->VarCombo->SetItemIndex(1);
            ev->VarComboChange();
            // The entry is chosen without calling StoreValue(), so OK itself has to store the
            // pending choice. Entry 0 means no value.
            ev->ValList->SetItemIndex(0);
            ev->SetModalResult(mrOk);
        };
        form->N42Click(nullptr);
        EXPECT_EQ(report->Values->FindVariable("Titulo")->Kind, vtNotAssigned);
        EXPECT_TRUE(form->FileModified);

        // A highlight with Transparent stores no fill.
        inside->HighlightFillColor = clRed;
        // Memo1 is on the page already, so an empty list clears the selection and redraws without
        // adding the object a second time.
        AddSelected({});
        inside->Selected = 1;
        SelNum = 1;
        onDialog = [&](TCustomForm* f) {
            auto* hl = dynamic_cast<TrpHilightForm*>(f);
            ASSERT_NE(hl, nullptr);
            EXPECT_TRUE(hl->RB2->GetChecked());
            // The highlight had a red fill, so the colour choice was checked. Clicking the other
            // button asks for transparent, which is stored as no colour.
            Click(hl->RB1);
            hl->Edit1->SetText("[Line#] mod 2");
            hl->CB1->SetChecked(false);
            hl->CB2->SetChecked(true);
            hl->SetModalResult(mrOk);
        };
        form->HlB1Click(nullptr);
        EXPECT_EQ(inside->HighlightFillColor, clNone);
        EXPECT_EQ(inside->HighlightCondition, "[Line#] mod 2");
        EXPECT_EQ(inside->HighlightStyle, 1);
        onDialog = nullptr;
    });
}

TEST_F(DesignerTest, BandDataSourceAndGroupEditors)
{
    Design([&] {
        // A data band keeps its source in FormatStr: the name of a bridge, or a plain number for
        // that many records without a data set.
        data->FormatStr = "5";
        Click(Surface(), 600, 190);
        ASSERT_EQ(form->SelectedObject(), data);
        struct Step {
            TModalResult Result;
            int Choose;   // entry of the data-source list, -1 keeps it
            std::string Source;
            std::size_t Undo;
        };
        // Cancel comes first and must leave the 5. OK then stores the first entry, [None], as the
        // one undo step.
        const Step steps[] = {{mrCancel, 0, "5", 0}, {mrOk, 0, "[None]", 1}};
        for (const Step& step : steps) {
            onDialog = [&](TCustomForm* f) {
                auto* editor = dynamic_cast<TrpBandEditorForm*>(f);
                ASSERT_NE(editor, nullptr);
                if (step.Undo == 0) {
                    EXPECT_EQ(editor->CB1->GetItemIndex(), 1) << "a record count is a virtual data set";
                    EXPECT_EQ(editor->Edit1->GetText(), "5");
                    EXPECT_TRUE(editor->Edit1->GetEnabled());
                }
                editor->CB1->SetItemIndex(step.Choose);
                // The index is set from code, so the enabling is refreshed by hand. The record
                // count can be edited just for the virtual data set, hence disabled for [None].
                editor->UpdateEnabling();
                EXPECT_FALSE(editor->Edit1->GetEnabled());
                editor->SetModalResult(step.Result);
            };
            Key(VK_RETURN);
            EXPECT_EQ(data->FormatStr, step.Source);
            EXPECT_EQ(form->UndoList.size(), step.Undo);
        }
        // A group header edits its condition.
        auto* group = Band("GroupHeader1", btGroupHeader, 500, 30);
        AddSelected({group});
        onDialog = [&](TCustomForm* f) {
            auto* editor = dynamic_cast<TrpGroupEditorForm*>(f);
            ASSERT_NE(editor, nullptr);
            editor->Edit1->SetText("[Alunos.\"CURSO\"]");
            editor->SetModalResult(mrOk);
        };
        form->ShowEditor();
        // A group header uses the same field for its condition that a data band uses for its
        // source.
        EXPECT_EQ(group->FormatStr, "[Alunos.\"CURSO\"]");
        onDialog = nullptr;
    });
}

// A template's comment that its file cannot hold (a line longer than 65535
// bytes, more than 65535 lines) is refused when the dialog's OK is pressed:
// it was taken, and then writing the template failed and the comment was
// lost. The longest line is taken.
TEST_F(DesignerTest, TemplateCommentsLongerThanAFileHoldsAreRefused)
{
    // 65536 lines, one more than a file holds. The break after the last one is removed so that it
    // does not count as a further line.
    std::string many;
    for (int i = 0; i < 0x10000; ++i) many += "a\r\n";
    many.resize(many.size() - 2);   // 65536 lines
    const std::string longest(0xFFFF, 'x');
    const struct {
        std::string Comment;
        const char* Said;   // "" when taken
    } cases[] = {
        {"a\r\n" + longest + "y", "Comment line 2 too long for a report file (65536 bytes, at most 65535): xxx"},
        {many, "Comment has too many lines for a report file (65536 lines, at most 65535)"},
        {"a\r\n" + longest, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Said);
        // The dialog is made and shown by itself, without the designer, so this test needs its own
        // responder scope.
        TrpTemplNewForm dialog(nullptr);
        guitest::TResponderScope scope;
        scope.Responder.OnModal = [&](TCustomForm* f) {
            dialog.Memo1->SetText(c.Comment);
            f->SetModalResult(mrOk);
        };
        const TModalResult result = dialog.ShowModal();
        if (*c.Said == 0) {
            EXPECT_EQ(result, mrOk);
            EXPECT_TRUE(scope.Responder.Messages.empty());
        } else {
            // The handler did answer OK, so another result shows that the dialog took the answer
            // back after its check failed.
            EXPECT_NE(result, mrOk);
            ASSERT_EQ(scope.Responder.Messages.size(), 1u);
            EXPECT_EQ(scope.Responder.Messages[0].Text.substr(0, std::string(c.Said).size()), c.Said);
        }
    }
}

// A group condition, a highlight condition or a display format longer than
// a report file stores (65535 bytes) is refused when the dialog's OK is
// pressed, the object's text kept: it was taken, and then the report could
// not be saved ("Text too long for the report stream"). The longest stored
// is taken.
TEST_F(DesignerTest, ConditionsAndFormatsLongerThanAFileHoldsAreRefused)
{
    const std::string longest = std::string(0xFFFF - 2, 'x') + "ç";   // 65535 bytes
    const std::string tooLong = longest + "y";
    auto* group = Band("GroupHeader1", btGroupHeader, 500, 30);
    // Open starts the dialog, Field finds its edit box and Stored points at the string the dialog
    // writes. The casts are to references, so a wrong dialog throws at once instead of giving a
    // null pointer.
    const struct {
        const char* What;
        std::function<void()> Open;
        std::function<TEdit*(TCustomForm*)> Field;
        std::string* Stored;
        const char* Said;
    } cases[] = {
        {"group condition", [&] { form->ShowEditor(); },
         [](TCustomForm* f) { return dynamic_cast<TrpGroupEditorForm&>(*f).Edit1; }, &group->FormatStr,
         "Condition too long for a report file (65536 bytes, at most 65535): xxx"},
        {"highlight condition", [&] { form->HlB1Click(nullptr); },
         [](TCustomForm* f) { return dynamic_cast<TrpHilightForm&>(*f).Edit1; }, &inside->HighlightCondition,
         "Condition too long for a report file (65536 bytes, at most 65535): xxx"},
        {"display format",
         [&] {
             // The format dialog is reached through the memo editor, which works on its View, so
             // that is set first.
             form->MemoEditor->View = inside;
             form->MemoEditor->EditFormat();
         },
         [](TCustomForm* f) { return dynamic_cast<TrpFmtForm&>(*f).Edit1; }, &inside->FormatStr,
         "Format too long for a report file (65536 bytes, at most 65535): xxx"},
    };
    Design([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.What);
            // The group header joins the page here, in the first case. Memo1 is there already, so
            // for the other cases it is just selected.
            if (c.Stored == &group->FormatStr) {
                AddSelected({group});
            } else {
                AddSelected({});
                inside->Selected = 1;
                SelNum = 1;
            }
            *c.Stored = "antes";
            // The refused text comes first, so the string must still read "antes" after it. The
            // longest accepted text follows and stays stored for the reading at the end.
            for (const std::string& text : {tooLong, longest}) {
                responder->Messages.clear();
                onDialog = [&](TCustomForm* f) {
                    c.Field(f)->SetText(text);
                    f->SetModalResult(mrOk);
                };
                c.Open();
                if (text == tooLong) {
                    ASSERT_EQ(responder->Messages.size(), 1u);
                    EXPECT_EQ(responder->Messages[0].Text.substr(0, std::string(c.Said).size()), c.Said);
                    EXPECT_EQ(*c.Stored, "antes");
                } else {
                    EXPECT_TRUE(responder->Messages.empty());
                    EXPECT_EQ(*c.Stored, longest);
                }
            }
        }
        onDialog = nullptr;
    });
    // The three strings are now as long as accepted. Loading them back in full shows that the
    // dialogs' bound and the file's bound agree.
    const std::unique_ptr<TrpReport> back = ReadBack();
    ASSERT_TRUE(back->LoadOK);
    auto* memo = dynamic_cast<TrpMemoView*>(back->Pages->GetPage(0)->FindObject("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->FormatStr, longest);
    EXPECT_EQ(memo->HighlightCondition, longest);
    ASSERT_NE(back->Pages->GetPage(0)->FindObject("GroupHeader1"), nullptr);
    EXPECT_EQ(back->Pages->GetPage(0)->FindObject("GroupHeader1")->FormatStr, longest);
}

TEST_F(DesignerTest, PictureEditorAndAboutBox)
{
    const fs::path bmp = fs::temp_directory_path() / ("rp_designer_" + std::to_string(::getpid()) + ".bmp");
    TBitmap image;
    image.SetSize(8, 6);
    image.GetCanvas()->GetBrush()->SetColor(clRed);
    image.GetCanvas()->FillRect({0, 0, 8, 6});
    image.SaveToFile(bmp.string());
    Design([&] {
        auto* picture = static_cast<TrpPictureView*>(rpCreateViewObject(otPicture, ""));
        picture->SetBounds(500, 500, 40, 40);
        AddSelected({picture});
        // Cancel runs first on the empty picture, so the same check covers both rounds: a graphic
        // is present exactly when the answer was OK.
        for (TModalResult result : {mrCancel, mrOk}) {
            // A file answer is used up by the dialog that takes it, so each round queues its own.
            responder->FileAnswers = {std::vector<std::string>{bmp.string()}};
            onDialog = [&](TCustomForm* f) {
                auto* editor = dynamic_cast<TrpGEditorForm*>(f);
                ASSERT_NE(editor, nullptr);
                const std::size_t asked = responder->Files.size();
                editor->Button3->Click();
                EXPECT_EQ(responder->Files.size(), asked + 1);
                EXPECT_FALSE(editor->Image1->GetPicture()->GetGraphic() == nullptr);
                editor->SetModalResult(result);
            };
            const std::size_t before = form->UndoList.size();
            Key(VK_RETURN);
            EXPECT_EQ(picture->Picture->GetGraphic() && !picture->Picture->GetGraphic()->GetEmpty(), result == mrOk);
            // The undo list grows by one for OK and not at all for Cancel, although the image was
            // loaded into the dialog both times.
            EXPECT_EQ(form->UndoList.size(), before + (result == mrOk ? 1 : 0));
        }
        ASSERT_NE(picture->Picture->GetGraphic(), nullptr);
        EXPECT_EQ(picture->Picture->GetGraphic()->GetWidth(), 8);
        bool about = false;
        onDialog = [&](TCustomForm* f) {
            about = dynamic_cast<TrpAboutForm*>(f) != nullptr;
            f->SetModalResult(mrOk);
        };
        EXPECT_TRUE(ClickMenuItem(form, form->N34));
        EXPECT_TRUE(about);
        onDialog = nullptr;
    });
    fs::remove(bmp);
}

// The designer's picture dialogs (a picture object's and a new template's
// icon) read a file within 50 megapixels: a bitmap whose run-length rows
// claim 8192 x 8192 in seventy bytes is refused from its header; one within
// the bound is read.
TEST(DesignerPictureFiles, AreHeldToTheBoundFromTheirHeader)
{
    // This test has no fixture, so it makes sure of the Qt application itself before creating the
    // dialogs.
    EnsureQtApplication();
    const fs::path dir = fs::temp_directory_path() / ("rp_designer_bound_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string big = (dir / "grande.bmp").string(), small = (dir / "pequena.bmp").string();
    for (const auto& [name, bytes] : {std::pair{big, crafted::RunLengthBmp(8192, 8192)},
                                      std::pair{small, crafted::RunLengthBmp(300, 200)}})
        std::ofstream(name, std::ios::binary) << bytes;
    TResponderScope scope;
    TrpGEditorForm pictureEditor(nullptr);
    TrpTemplNewForm templateForm(nullptr);
    const std::pair<TButton*, TImage*> dialogs[] = {{pictureEditor.Button3, pictureEditor.Image1},
                                                    {templateForm.Button3, templateForm.Image1}};
    for (const auto& [button, image] : dialogs) {
        // The helper returns 0 when the action is refused with the given message. The lambda names
        // button again in its capture because, before C++20, a lambda cannot capture a structured
        // binding directly.
        const int result = picturetests::RefusedAsTooLarge(
            [&, button = button] {
                scope.Responder.FileAnswers = {std::vector<std::string>{big}};
                button->Click();
            },
            "Imagem Bitmap de 8192 x 8192 pixels: maior do que o permitido");
        EXPECT_EQ(result, 0) << button->GetCaption();
        scope.Responder.FileAnswers = {std::vector<std::string>{small}};
        button->Click();
        // The small bitmap goes through the same button right after the refusal, so the dialog is
        // shown to work on and not just to reject.
        EXPECT_EQ(image->GetPicture()->GetWidth(), 300);
    }
    fs::remove_all(dir);
}

TEST_F(DesignerTest, CrossBandEditorGivesEachDataBandItsSource)
{
    Design([&] {
        auto* detail = Band("DetailData1", btDetailData, 300, 20);
        auto* cross = Band("CrossData1", btCrossData, 0, 100);
        // The band is set upright by hand, 40 wide and 700 high, since Band() makes one that lies
        // across the page.
        cross->SetBounds(400, 0, 40, 700);
        // A cross band stores a source per data band, as name=source pairs that each end in a
        // semicolon. DetailData1 has no pair yet.
        cross->FormatStr = "MasterData1=5;";
        AddSelected({detail, cross});
        // Both bands had to go on the page, but the editor works on one object, so the detail band
        // is deselected and the count corrected.
        detail->Selected = 0;
        SelNum = 1;
        bool shown = false;
        onDialog = [&](TCustomForm* f) {
            auto* editor = dynamic_cast<TrpVBandEditorForm*>(f);
            ASSERT_NE(editor, nullptr);
            shown = true;
            ASSERT_EQ(editor->LB1->GetItems()->GetCount(), 2);
            EXPECT_EQ(editor->LB1->GetItems()->Get(0), "MasterData1: Master data");
            EXPECT_EQ(editor->CB1->GetItemIndex(), 1);
            EXPECT_EQ(editor->Edit1->GetText(), "5");
            editor->LB1->SetItemIndex(1);
            editor->ShowBand(1);
            EXPECT_EQ(editor->CB1->GetItemIndex(), 0) << "no source named: [None]";
            editor->SetModalResult(mrOk);
        };
        form->ShowEditor();
        EXPECT_TRUE(shown);
        // OK writes a pair for both data bands, so the one that had no source now says [None].
        EXPECT_EQ(cross->FormatStr, "MasterData1=5;DetailData1=[None];");
        // Without horizontal data bands nothing is shown.
        form->SetCurrentPage(2);
        auto* lone = Band("CrossData2", btCrossData, 0, 100);
        report->Pages->GetPage(2)->Objects.push_back(lone);
        lone->Selected = 1;
        // Page 2 has no data bands that this cross band could refer to, so the editor has nothing
        // to list and must not open.
        SelNum = 1;
        shown = false;
        form->ShowEditor();
        EXPECT_FALSE(shown);
        onDialog = nullptr;
    });
}

}  // namespace

TEST_F(DesignerTest, MenuItemsShowTheGlyphsOfTheirButtons)
{
    Design([&] {
        // Linked items carry a 16 x 16 picture; the others none.
        for (TMenuItem* item : {form->N23, form->N11, form->N46, form->N41, form->N44})
            EXPECT_FALSE(item->Action()->icon().isNull()) << item->GetName();
        for (TMenuItem* item : {form->N17, form->N36, form->N14})
            EXPECT_TRUE(item->Action()->icon().isNull()) << item->GetName();
        EXPECT_EQ(form->LinkedButton(form->N11), form->CutB);
        EXPECT_EQ(form->LinkedButton(form->N44), form->PgB3);
        ASSERT_FALSE(form->MastMenu->GetCount() == 0);
        // The first entry of this menu stands for a tool button, so it has a linked button and
        // takes its picture from it.
        TMenuItem* tool = form->MastMenu->GetItem(0);
        EXPECT_NE(form->LinkedButton(tool), nullptr);
        EXPECT_FALSE(tool->Action()->icon().isNull());
        // The glyph's background is left out of the picture.
        const QImage pic = form->N11->Action()->icon().pixmap(16, 16).toImage();
        // The bottom-left pixel of a glyph gives its background colour. In the icon that pixel
        // must be fully transparent, while the count below makes sure that something is left to
        // see.
        EXPECT_EQ(qAlpha(pic.pixel(0, 15)), 0);
        int drawn = 0;
        for (int y = 0; y < pic.height(); ++y)
            for (int x = 0; x < pic.width(); ++x) drawn += qAlpha(pic.pixel(x, y)) != 0;
        EXPECT_GT(drawn, 0);
        // The object popup is linked each time it opens.
        form->Popup1Popup(form->Popup1);
        EXPECT_EQ(form->LinkedButton(form->N2), form->CutB);
        EXPECT_FALSE(form->N2->Action()->icon().isNull());
    });
}

TEST_F(DesignerTest, ToolWindowsStayOnTopOnlyWhileTheApplicationIsActive)
{
    Design([&] {
        form->Inspector->Show();
        // The palette is torn off its dock so that it has a window of its own. With the inspector,
        // that makes the two tool windows the test works on.
        form->Panel5->FloatAt(300, 200);
        ASSERT_NE(form->Panel5->GetFloatWindow(), nullptr);
        form->Panel5->GetFloatWindow()->Show();
        const std::vector<TCustomForm*> windows = form->ToolWindows();
        ASSERT_EQ(windows.size(), 2u);
        std::vector<QRect> places;
        // Qt hides a window when its flags change, so the designer has to show it again, and it
        // could come up elsewhere. The places are kept to check that it does not move.
        for (TCustomForm* f : windows) places.push_back(f->GetWidget()->geometry());
        auto onTop = [](TCustomForm* f) { return f->GetWidget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint); };
        form->AppDeactivate(nullptr);
        for (std::size_t i = 0; i < windows.size(); ++i) {
            EXPECT_FALSE(onTop(windows[i]));
            EXPECT_TRUE(windows[i]->GetWidget()->isVisible()) << i;
            EXPECT_EQ(windows[i]->GetWidget()->geometry(), places[i]);
        }
        form->AppActivate(nullptr);
        for (std::size_t i = 0; i < windows.size(); ++i) {
            EXPECT_TRUE(onTop(windows[i]));
            EXPECT_EQ(windows[i]->GetWidget()->geometry(), places[i]);
        }
        // The form is shared, so the palette goes back into its dock for later tests.
        form->Panel5->DockTo(form->rpDock4);
    });
}

TEST_F(DesignerTest, FontListMarksScalableFonts)
{
    Design([&] {
        TStrings* fonts = form->C2->GetItems();
        ASSERT_GT(fonts->GetCount(), 1);
        int scalable = -1;
        // The search starts at 1 because entry 0 is kept for the font of another kind further
        // down.
        for (int i = 1; i < fonts->GetCount() && scalable < 0; ++i)
            if (QFontDatabase::isSmoothlyScalable(QString::fromStdString(fonts->Get(i)))) scalable = i;
        ASSERT_GE(scalable, 1);
        EXPECT_EQ(form->FontType(scalable), TrpDesignerForm::TrueTypeFontType);
        // The kind of font is stored in the entry's object slot, so a null there makes the entry a
        // font without the mark, whatever its name.
        fonts->PutObject(0, nullptr);   // a font of another kind
        auto markDrawn = [&](int index) {
            QImage img(122, 16, QImage::Format_RGB32);
            QPainter p(&img);
            form->DrawFontItem(&p, QRect(0, 0, 122, 16), index, false);
            p.end();
            // The mark is drawn in the first 18 columns, left of the font's name. A pixel there
            // that is not the window colour means that it was drawn.
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < 18; ++x)
                    if (img.pixel(x, y) != ToQColor(clWindow).rgb()) return true;
            return false;
        };
        EXPECT_TRUE(markDrawn(scalable));
        EXPECT_FALSE(markDrawn(0));
        EXPECT_FALSE(markDrawn(fonts->GetCount()));   // past the end: blank
    });
}

TEST_F(DesignerTest, InspectorFoldsOnCaptionDoubleClickAndSinksItsCurrentRow)
{
    Design([&] {
        TrpInspForm* insp = form->Inspector;
        AddSelected({Memo("Memo9", 500, 500, 40, 18)});
        insp->SetItemIndex(2);
        // ValueX() is where the value column begins, so the divider is looked for at the pixel
        // before it and at the pixel itself.
        const int w = insp->PaintBox1->GetWidth(), w1 = insp->ValueX(), h = insp->RowHeight;
        const QImage rows = SaveGrab(insp->PaintBox1, "designer_inspector");
        // The current row: shadow line above, black top and left edges,
        // highlight under it; another row: shadow under it. Both divided.
        const int y = 2 * h;
        // Rows are h pixels high, so row 2 starts at 2 * h. The points at a quarter of the width
        // stay in the name column, clear of the edit box in the value column.
        EXPECT_EQ(PixelAt(rows, w / 4, y), ColorToRGB(clBtnShadow));
        EXPECT_EQ(PixelAt(rows, w / 4, y + 1), clBlack);
        EXPECT_EQ(PixelAt(rows, 2, y + h / 2), clBlack);
        EXPECT_EQ(PixelAt(rows, w / 4, y + h), ColorToRGB(clBtnHighlight));
        EXPECT_EQ(PixelAt(rows, w / 4, 4 * h), ColorToRGB(clBtnShadow));
        EXPECT_EQ(PixelAt(rows, w1 - 1, 4 * h + h / 2), ColorToRGB(clBtnShadow));
        EXPECT_EQ(PixelAt(rows, w1, 4 * h + h / 2), ColorToRGB(clBtnHighlight));

        const TRect full = insp->GetBoundsRect();
        ASSERT_EQ(full.Height(), insp->FullHeight) << "a window of its made size folds first";
        // The message is what a double click on the caption sends. Sent once it folds, sent again
        // it unfolds, and the full size has to be remembered in between.
        insp->Perform(WM_NCLBUTTONDBLCLK, 0, 0);
        EXPECT_TRUE(insp->GetFolded());
        EXPECT_EQ(insp->GetWidth(), insp->FullWidth / 2);
        EXPECT_LT(insp->GetHeight(), insp->FullHeight);
        EXPECT_EQ(insp->GetLeft(), full.Left);
        insp->Perform(WM_NCLBUTTONDBLCLK, 0, 0);
        EXPECT_FALSE(insp->GetFolded());
        EXPECT_EQ(insp->GetWidth(), insp->FullWidth);
        EXPECT_EQ(insp->GetHeight(), insp->FullHeight);
    });
}

TEST_F(DesignerTest, MemoEditorSplitterMovesTheBorderWhileTheScriptShows)
{
    Design([&] {
        Click(Surface(), 50, 175);
        ASSERT_EQ(form->SelectedObject(), inside);
        // The last value starts at -1, so the check for 0 fails if the editor never opened.
        int scriptGrew = 0, memoShrank = 0, stuckWithoutScript = -1;
        TCursor cursor = crDefault;
        onDialog = [&](TCustomForm* f) {
            auto* editor = dynamic_cast<TrpEditorForm*>(f);
            ASSERT_NE(editor, nullptr);
            TControl* bar = editor->Splitter;
            auto drag = [&](int dy) {
                // Positions are relative to the bar, and the drag is a press, one move and a
                // release at the same distance. A negative dy moves the border up.
                SendMouse(bar, QEvent::MouseButtonPress, 10, 2, Qt::LeftButton, Qt::LeftButton);
                SendMouse(bar, QEvent::MouseMove, 10, 2 + dy, Qt::NoButton, Qt::LeftButton);
                SendMouse(bar, QEvent::MouseButtonRelease, 10, 2 + dy, Qt::LeftButton, Qt::NoButton);
            };
            editor->CB1->SetChecked(false);
            editor->Arrange();
            const int hidden = editor->ScriptPanel->GetHeight();
            drag(-30);
            // With the script hidden there is nothing below the border to enlarge, so the same
            // drag must leave the panel's height alone.
            stuckWithoutScript = editor->ScriptPanel->GetHeight() - hidden;
            editor->CB1->SetChecked(true);
            editor->Arrange();
            cursor = bar->GetCursor();
            const int script = editor->ScriptPanel->GetHeight(), memo = editor->M1->GetHeight();
            drag(-30);
            scriptGrew = editor->ScriptPanel->GetHeight() - script;
            memoShrank = memo - editor->M1->GetHeight();
            // The script memo fills its panel down to a margin of 6 pixels, so it has to be
            // resized along with the panel.
            EXPECT_EQ(editor->M2->GetHeight(), editor->ScriptPanel->GetHeight() - editor->M2->GetTop() - 6);
            drag(-5000);   // both memos keep some room
            EXPECT_GT(editor->M1->GetHeight(), 10);
            // Windows asks a window for its size limits with this message and passes the structure
            // by address. The smallest width keeps the right-hand button visible with 12 pixels
            // beside it.
            TMinMaxInfo limits{};
            editor->Perform(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
            EXPECT_EQ(limits.ptMinTrackSize.X, editor->Button2->GetLeft() + editor->Button2->GetWidth() + 12);
            EXPECT_EQ(limits.ptMinTrackSize.Y, 200);
            editor->CB1->SetChecked(false);
            editor->Arrange();
            f->SetModalResult(mrCancel);
        };
        Key(VK_RETURN);
        onDialog = nullptr;
        EXPECT_EQ(stuckWithoutScript, 0);
        EXPECT_EQ(cursor, crVSplit);
        EXPECT_EQ(scriptGrew, 30);
        EXPECT_EQ(memoShrank, 30);
    });
}

// Layouts and templates whose stored numbers no page can hold: a band type
// past the band-name table (it crashed the drawing) and a page of 16,580,609
// columns (the background drew each one). Each is opened through File > Open
// and through New from a template, in a child process with a time limit: the
// engine's format error shows and the designer goes on with an empty page.
TEST_F(DesignerTest, DamagedLayoutsAndTemplatesAreRefusedWithTheFormatError)
{
    const fs::path dir = fs::temp_directory_path() / ("rp_designer_damaged_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // The fixture's own report is damaged just long enough to write the two files and then
    // repaired, so the designer itself starts on a sound page.
    const struct {
        const char* Name;
        std::function<void()> Damage, Repair;
    } cases[] = {
        {"band type 32", [&] { header->FrameTyp = static_cast<uint16_t>((header->FrameTyp & 0xFF00) | 32); },
         [&] { header->SetBandType(btPageHeader); }},
        {"16,580,609 columns", [&] { Page0()->ColCount = 16580609; }, [&] { Page0()->ColCount = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path templates = dir / "templates";
        fs::create_directories(templates);
        c.Damage();
        report->SaveToFile((dir / "damaged.rlf").string());
        TStringList comments;
        comments.Add("damaged");
        report->SaveTemplate((templates / "damaged.rlt").string(), &comments, nullptr);
        c.Repair();
        rpTemplateDir = templates.string();
        const int failures = childprocess::Run(
            [&] {
                int failed = 0;
                Design([&] {
                    FilterResponder files;
                    TDialogResponder* previous = SetDialogResponder(&files);
                    files.OnModal = [&](TCustomForm* f) {
                        // Choosing the entry and calling ListClick() enables the dialog's OK, as a
                        // click in the list would.
                        if (auto* choose = dynamic_cast<TrpTemplForm*>(f)) {
                            choose->LB1->SetItemIndex(0);
                            choose->ListClick();
                            choose->SetModalResult(mrOk);
                        }
                    };
                    // Refused, and the report is left as it was before the attempt.
                    const int pages = report->Pages->GetCount();
                    const size_t objects = Page0()->Objects.size();
                    auto refused = [&](int bit) {
                        // A load counts as refused when the message was shown and pages and
                        // objects are as many as before. The redraw comes in between, so contents
                        // that cannot be drawn would end the child here.
                        const bool told = !files.Messages.empty() &&
                                          files.Messages.back().Text == "Unsupported RLF format";
                        form->RedrawPage();
                        if (!told || report->Pages->GetCount() != pages || Page0()->Objects.size() != objects)
                            failed |= bit;
                        files.Messages.clear();
                    };
                    files.FileAnswers = {std::vector<std::string>{(dir / "damaged.rlf").string()}};
                    form->FileBtn2Click(nullptr);
                    // Each way in has its own bit, so the result tells which one failed: 3 would
                    // mean both.
                    refused(1);
                    form->N23Click(nullptr);
                    refused(2);
                    SetDialogResponder(previous);
                });
                return failed;
            },
            60);
        EXPECT_EQ(failures, 0) << "1: File > Open, 2: New from a template; negative: the signal";
        rpTemplateDir.clear();
        fs::remove_all(dir);
    }
}

namespace {

// The item of the object popup with that caption (null when absent).
TMenuItem* PopupItem(TPopupMenu* popup, const std::string& caption)
{
    // Walks the popup's own entries, without submenus, and compares the caption exactly as the
    // menu holds it.
    TMenuItem* items = popup->GetItems();
    for (int i = 0; i < items->GetCount(); ++i)
        if (items->GetItem(i)->GetCaption() == caption) return items->GetItem(i);
    return nullptr;
}

// The first seven entries are the same for every kind of object, so the list begins at index 7 and
// holds just what Popup1Popup() added for the selection.
std::vector<std::string> PopupCaptions(TPopupMenu* popup)
{
    std::vector<std::string> captions;
    TMenuItem* items = popup->GetItems();
    for (int i = 7; i < items->GetCount(); ++i) captions.push_back(items->GetItem(i)->GetCaption());
    return captions;
}

}  // namespace

TEST_F(DesignerTest, AddInObjectsOpenTheirOwnEditors)
{
    // The add-ins register themselves with these calls. Without them the designer has neither the
    // insert buttons nor the editors that this test opens.
    rpBarCodeStartup();
    rpRichStartup();
    auto* bar = new TrpBarCodeView;
    bar->Name = "Bar1";
    bar->ID = rpObjectID++;
    bar->SetBounds(100, 500, 120, 60);
    auto* rich = new TrpRichView;
    rich->Name = "Rich1";
    rich->ID = rpObjectID++;
    rich->SetBounds(300, 600, 120, 60);
    Page0()->Objects.push_back(bar);
    Page0()->Objects.push_back(rich);
    std::vector<std::string> editors;
    // The barcode editor is confirmed so that a change can be seen, the other two are cancelled.
    // The recorded names show which editor the designer picked for an object.
    onDialog = [&](TCustomForm* f) {
        if (auto* barEditor = dynamic_cast<TrpBarCodeForm*>(f)) {
            editors.push_back("barcode");
            barEditor->M1->SetText("987654");
            barEditor->SetModalResult(mrOk);
        } else if (dynamic_cast<TrpRichForm*>(f)) {
            editors.push_back("rich");
            f->SetModalResult(mrCancel);
        } else if (dynamic_cast<TrpEditorForm*>(f)) {
            editors.push_back("text");
            f->SetModalResult(mrCancel);
        }
    };
    Design([&] {
        // The add-in buttons carry the registry's glyphs.
        ASSERT_GE(form->AddInButtons.size(), 2u);
        for (TrpTBButton* b : form->AddInButtons) EXPECT_FALSE(b->GetGlyph()->GetEmpty());
        // A double click, and the popup's "&Edit...".
        DoubleClick(Surface(), 150, 530);
        ASSERT_EQ(editors, std::vector<std::string>{"barcode"});
        // A barcode keeps its code as the first line of the memo text.
        EXPECT_EQ(bar->Memo->Get(0), "987654");
        EXPECT_TRUE(form->FileModified);
        Click(Surface(), 350, 630);
        form->Popup1Popup(form->Popup1);
        form->N6->Click();
        EXPECT_EQ(editors, (std::vector<std::string>{"barcode", "rich"}));
        // A plain text object still gets the text editor.
        Click(Surface(), 50, 175);
        form->ShowEditor();
        EXPECT_EQ(editors.back(), "text");
    });
    onDialog = nullptr;
}

TEST_F(DesignerTest, ObjectPopupCarriesEachKindsItems)
{
    rpBarCodeStartup();
    auto* second = Memo("Memo9", 300, 500, 96, 18);
    // A size of its own lets the font check below notice if the dialog's whole font were copied
    // instead of the style that changed.
    second->Font->SetSize(14);
    auto* picture = new TrpPictureView;
    picture->Name = "Picture1";
    picture->ID = rpObjectID++;
    picture->SetBounds(100, 700, 60, 60);
    // The picture starts without the stretched bit, on which the enabling of its aspect ratio
    // entry depends.
    picture->Flags = 0;
    auto* footer = Band("PageFooter1", btPageFooter, 900, 30);
    auto* bar = new TrpBarCodeView;
    bar->Name = "Bar1";
    bar->ID = rpObjectID++;
    bar->SetBounds(400, 700, 100, 50);
    for (TrpView* v : std::initializer_list<TrpView*>{second, picture, footer, bar}) Page0()->Objects.push_back(v);
    Design([&] {
        // Selects the given objects and fills the popup without showing it; the entries are made
        // anew for the selection. Pointers to entries from an earlier call should not be used
        // afterwards.
        auto open = [&](std::initializer_list<TrpView*> views) {
            form->Unselect();
            for (TrpView* v : views) v->Selected = 1;
            SelNum = static_cast<int>(views.size());
            form->SelectionChanged();
            form->Popup1Popup(form->Popup1);
            return PopupCaptions(form->Popup1);
        };
        struct Case {
            const char* What;
            std::vector<TrpView*> Views;
            std::vector<std::string> Items;
        };
        // Entries depend on the kind and, for bands, on the type. A selection of mixed kinds gets
        // none, as does the barcode.
        const Case cases[] = {
            {"text", {inside}, {"Variable format...", "Font...", "-", "Stretched", "Word wrap", "Auto size"}},
            {"master data band", {data}, {"-", "Stretched", "Force new page", "Print if detail empty", "Breaked"}},
            {"page header", {header}, {"-", "Stretched", "On first page"}},
            {"page footer", {footer}, {"On first page", "On last page"}},
            {"picture", {picture}, {"-", "Stretched", "Center picture", "Keep aspect ratio"}},
            {"barcode", {bar}, {}},
            {"text and picture", {inside, picture}, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.What);
            form->Unselect();
            std::vector<std::string> items;
            // The helper takes an initializer list, which cannot be built from a vector at run
            // time, so one and two objects are written out.
            if (c.Views.size() == 1) items = open({c.Views[0]});
            else items = open({c.Views[0], c.Views[1]});
            EXPECT_EQ(items, c.Items);
        }
        // "Keep aspect ratio" only for a stretched picture.
        open({picture});
        EXPECT_FALSE(PopupItem(form->Popup1, "Keep aspect ratio")->GetEnabled());

        // A bit item acts on every selected text and can be undone.
        open({inside, second});
        TMenuItem* wrap = PopupItem(form->Popup1, "Word wrap");
        ASSERT_NE(wrap, nullptr);
        EXPECT_TRUE(wrap->GetChecked());
        const std::size_t undo = form->UndoList.size();
        wrap->Click();
        EXPECT_FALSE(inside->Flags & flWordWrap);
        EXPECT_FALSE(second->Flags & flWordWrap);
        // The click changed two objects and still counts as one step, so a single Undo() brings
        // both back.
        EXPECT_EQ(form->UndoList.size(), undo + 1);
        form->Undo();
        EXPECT_TRUE(second->Flags & flWordWrap);

        // "Font...": what changed in the dialog goes to every selected text;
        // the rest of each font stays.
        open({inside, second});
        // The handler changes just the style of the font it is given. The second memo must turn
        // bold and keep its size of 14.
        responder->OnFont = [](TFont* font) {
            font->SetStyle({TFontStyle::fsBold});
            return true;
        };
        PopupItem(form->Popup1, "Font...")->Click();
        EXPECT_EQ(responder->FontDialogs, 1);
        EXPECT_TRUE(inside->Font->GetStyle().Contains(TFontStyle::fsBold));
        EXPECT_TRUE(second->Font->GetStyle().Contains(TFontStyle::fsBold));
        EXPECT_EQ(second->Font->GetSize(), 14);
        responder->OnFont = nullptr;

        // A page header's "On first page" changes the clicked band only.
        open({header});
        const uint16_t footerFlags = footer->Flags;
        PopupItem(form->Popup1, "On first page")->Click();
        EXPECT_FALSE(header->Flags & flOnFirstPage);
        // The footer has the same bit and an entry with the same caption, but it is not selected
        // and must stay as it was.
        EXPECT_EQ(footer->Flags, footerFlags);
    });
}

TEST_F(DesignerTest, OtherColourOpensTheColourDialog)
{
    Design([&] {
        Click(Surface(), 50, 175);
        ASSERT_EQ(form->SelectedObject(), inside);
        // Cancelled: nothing changes and the palette stays open.
        Click(form->ClB1);
        // No colour answer is queued, which the responder treats as Cancel. The palette stays
        // open, so the same button can be clicked again below.
        Click(form->ColorSelector->Buttons[17]);
        ASSERT_EQ(responder->Colors.size(), 1u);
        EXPECT_TRUE(responder->Colors[0].FullOpen);
        EXPECT_TRUE(form->ColorSelector->GetVisible());
        EXPECT_EQ(inside->FillColor, clNone);
        // Confirmed: the colour is taken.
        responder->ColorAnswers = {static_cast<TColor>(0x123456)};
        Click(form->ColorSelector->Buttons[17]);
        EXPECT_FALSE(form->ColorSelector->GetVisible());
        EXPECT_EQ(inside->FillColor, static_cast<TColor>(0x123456));
        EXPECT_TRUE(responder->Inputs.empty()) << "no number is asked for";

        // The highlight editor's colour buttons use the same dialog and
        // show the colour taken.
        responder->ColorAnswers = {clBlue};
        onDialog = [&](TCustomForm* f) {
            auto* h = dynamic_cast<TrpHilightForm*>(f);
            ASSERT_NE(h, nullptr);
            Click(h->SpeedButton1);
            EXPECT_EQ(h->FontColor, static_cast<int32_t>(clBlue));
            const QImage glyph = h->SpeedButton1->GetGlyph()->ToImage();
            // The button shows the chosen colour in a bar at the foot of its glyph, and the point
            // 7,14 lies in that bar.
            EXPECT_EQ(FromQColor(glyph.pixelColor(7, 14)), clBlue);
            h->SetModalResult(mrOk);
        };
        form->HlB1Click(nullptr);
        EXPECT_EQ(inside->HighlightFontColor, clBlue);
        onDialog = nullptr;
        LastFillColor = clNone;
    });
}

TEST_F(DesignerTest, BandTitlesSettingAndOrientationPictures)
{
    Design([&] {
        onDialog = [&](TCustomForm* f) {
            auto* options = dynamic_cast<TrpDesOptionsForm*>(f);
            ASSERT_NE(options, nullptr);
            EXPECT_EQ(options->CB5->GetCaption(), "Show band &titles");
            EXPECT_TRUE(options->CB5->GetChecked());
            // The check box sits in a box on the tab sheet, so its page is two parents up.
            auto* tab = dynamic_cast<TTabSheet*>(options->CB5->GetParent()->GetParent());
            ASSERT_NE(tab, nullptr);
            EXPECT_EQ(tab->GetCaption(), "Designer");
            options->CB5->SetChecked(false);
            options->SetModalResult(mrOk);
        };
        ASSERT_TRUE(ClickMenuItem(form, form->N14));
        EXPECT_FALSE(rpShowBandTitles);
        // Without titles the band's name stands inside it and nothing is
        // drawn above it.
        const QImage surface = Surface()->GetImage()->Image();
        // The point is 4 pixels above the top of the data band, where its title would be. With
        // titles on it has the button colour, as the second check shows.
        EXPECT_NE(PixelAt(surface, data->Left + 50, data->Top - 4), ColorToRGB(clBtnFace));
        // The setting is a global that the dialog switched off. It goes back on for later tests,
        // and the redraw makes the picture follow.
        rpShowBandTitles = true;
        form->RedrawPage();
        EXPECT_EQ(PixelAt(Surface()->GetImage()->Image(), data->Left + 50, data->Top - 4), ColorToRGB(clBtnFace));

        // The page options show the picture of the chosen orientation.
        onDialog = [&](TCustomForm* f) {
            auto* page = dynamic_cast<TrpPgoptForm*>(f);
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(page->imgPortrait->GetVisible());
            EXPECT_FALSE(page->imgLandScape->GetVisible());
            EXPECT_FALSE(page->imgPortrait->GetPicture()->GetGraphic()->GetEmpty());
            Click(page->RB2);
            EXPECT_FALSE(page->imgPortrait->GetVisible());
            EXPECT_TRUE(page->imgLandScape->GetVisible());
            // The column steps have arrow glyphs.
            EXPECT_FALSE(page->SB1->GetGlyph()->GetEmpty());
            EXPECT_FALSE(page->SB2->GetGlyph()->GetEmpty());
            page->SetModalResult(mrCancel);
        };
        form->PgB3Click();
        onDialog = nullptr;
    });
}

// Page options a report file cannot hold (more columns than the page has
// units, a gap wider than the page, margins of kilometres or beyond an
// integer, a custom paper of metres or of nothing) are refused and leave the
// page as it was, where they were taken and the report saved with them could
// not be opened again ("Unsupported RLF format"); a layout within the bounds
// is kept and read back.
TEST_F(DesignerTest, PageOptionsNoReportFileHoldsAreRefused)
{
    struct Case {
        const char* Name;
        std::string Width, Height, Margin, Gap, Columns;   // Width "": the paper stays
    };
    // Each row spoils one thing and keeps the others at ordinary values, so a refusal can be put
    // down to that one field. The figures are millimetres except for the columns.
    const Case refused[] = {
        {"columns", "", "", "10", "5", "1000"},
        {"gap", "", "", "10", "1000", "2"},
        {"margins", "", "", "999999", "5", "1"},
        {"margins below", "", "", "-999999", "5", "1"},
        {"margins beyond an integer", "", "", "999999999", "5", "1"},
        {"paper of metres", "5000", "5000", "10", "5", "1"},
        {"paper beyond an integer", "999999999", "297", "10", "5", "1"},
        {"paper of nothing", "0", "0", "10", "5", "1"},
    };
    const Case kept = {"kept", "1000", "4000", "20", "4", "30"};
    const fs::path file = fs::temp_directory_path() / ("rp_layout_" + std::to_string(::getpid()) + ".frf");
    Design([&] {
        TrpPage* page = Page0();
        const auto fill = [&](const Case& c) {
            onDialog = [&c](TCustomForm* f) {
                auto* options = dynamic_cast<TrpPgoptForm*>(f);
                ASSERT_NE(options, nullptr);
                if (!c.Width.empty()) {
                    TrpPrinter* printer = rpGlobalPrinter();
                    const int custom = printer->PaperIndex(256);
                    // The lookup might fall back to another paper, so the code at the returned
                    // index is checked before the custom size is typed.
                    ASSERT_EQ(printer->PaperCodes[static_cast<std::size_t>(custom)], 256);
                    options->ComB1->SetItemIndex(custom);
                    options->E1->SetText(c.Width);
                    options->E2->SetText(c.Height);
                }
                for (TEdit* e : {options->E3, options->E4, options->E5, options->E6}) e->SetText(c.Margin);
                options->E7->SetText(c.Gap);
                options->Edit1->SetText(c.Columns);
                // The check box is set in each case too. layout() includes it, so a dialog that
                // stored the good fields before finding the bad one would be caught.
                options->CB1->SetChecked(true);
                options->SetModalResult(mrOk);
            };
        };
        const auto layout = [page] {
            return std::to_string(page->PaperSize) + " " + std::to_string(page->PrnInfo.PPgWidth) + "x" +
                   std::to_string(page->PrnInfo.PPgHeight) + " " + std::to_string(page->Margins[0]) + " " +
                   std::to_string(page->ColGap) + " " + std::to_string(page->ColCount) + " " +
                   std::to_string(page->PrintToPrevPage);
        };
        const std::string before = layout();
        for (const Case& c : refused) {
            fill(c);
            EXPECT_THROW(form->PgB3Click(), EConvertError) << c.Name;
            EXPECT_EQ(layout(), before) << c.Name;
        }
        fill(kept);
        EXPECT_TRUE(form->PgB3Click());
        EXPECT_EQ(page->ColCount, 30);
        EXPECT_EQ(page->PaperSize, 256);
        onDialog = nullptr;
    });
    report->SaveToFile(file.string());
    TrpReport again(nullptr);
    again.LoadFromFile(file.string());
    fs::remove(file);
    ASSERT_TRUE(again.LoadOK);
    EXPECT_EQ(again.Pages->GetPage(0)->ColCount, 30);
    // The page stores its paper size in tenths of a millimetre, so the 1000 typed becomes 10000.
    EXPECT_EQ(again.Pages->GetPage(0)->PaperWidth, 10000);
}

TEST_F(DesignerTest, EnterAndEscapeAnswerEveryOkCancelDialog)
{
    // Each dialog with its OK and Cancel: Enter in a field answers OK,
    // Escape answers Cancel.
    struct Case {
        const char* What;
        std::function<TForm*()> Make;
        std::function<TWinControl*(TForm*)> Field;
    };
    // A row makes a dialog and names one control in it to press the key in. The field differs in
    // kind from row to row, so the keys must work from check boxes and buttons as well as from
    // edit boxes.
    const Case cases[] = {
        {"page options", [] { return new TrpPgoptForm(nullptr); },
         [](TForm* f) { return static_cast<TrpPgoptForm*>(f)->RB1; }},
        {"designer options", [] { return new TrpDesOptionsForm(nullptr); },
         [](TForm* f) { return static_cast<TrpDesOptionsForm*>(f)->CB1; }},
        {"report options", [] { return new TrpDocOptForm(nullptr); },
         [](TForm* f) { return static_cast<TrpDocOptForm*>(f)->CB2; }},
        {"highlight", [] { return new TrpHilightForm(nullptr); },
         [](TForm* f) { return static_cast<TrpHilightForm*>(f)->Edit1; }},
        {"band type", [] { return new TrpBandTypesForm(nullptr); },
         [](TForm* f) { return static_cast<TrpBandTypesForm*>(f)->Buttons[5]; }},
    };
    for (const Case& c : cases) {
        for (const WORD key : {WORD(VK_RETURN), WORD(VK_ESCAPE)}) {
            SCOPED_TRACE(std::string(c.What) + (key == VK_RETURN ? " Enter" : " Escape"));
            // A new dialog is made for each key, so no result from the round before can answer
            // this one.
            std::unique_ptr<TForm> dialog(c.Make());
            TResponderScope scope;
            scope.Responder.OnModal = [&](TCustomForm* f) {
                TWinControl* field = c.Field(dialog.get());
                field->SetFocus();
                PressKey(field, key);
                // The key has to set a result while the dialog is still running; the value that
                // ShowModal() returns is compared afterwards.
                EXPECT_NE(f->GetModalResult(), mrNone);
            };
            EXPECT_EQ(dialog->ShowModal(), key == VK_RETURN ? mrOk : mrCancel);
        }
    }
}

TEST_F(DesignerTest, WindowPlacementGlyphsAndTheInspector)
{
    EXPECT_EQ(form->GetWindowState(), TWindowState::wsMaximized);
    Design([&] {
        EXPECT_TRUE(form->GetWidget()->isMaximized());
        // The inspector stands over the page area, clear of the menu and
        // the tool bars, wide enough for its caption.
        ASSERT_TRUE(form->Inspector->GetVisible());
        // The page area and the inspector belong to different windows, so both are compared in
        // screen coordinates.
        const TPoint area = form->ScrollBox1->ClientToScreen({0, 0});
        const TRect page = Bounds(area.X, area.Y, form->ScrollBox1->GetClientWidth(),
                                  form->ScrollBox1->GetClientHeight());
        const TRect inspector = Bounds(form->Inspector->GetLeft(), form->Inspector->GetTop(),
                                       form->Inspector->GetWidth(), form->Inspector->GetHeight());
        EXPECT_GE(inspector.Left, page.Left);
        EXPECT_GE(inspector.Top, page.Top);
        EXPECT_LE(inspector.Right, page.Right);
        // Beside the caption's text, 60 pixels are asked for, so that it is not cut short.
        EXPECT_GE(form->Inspector->GetClientWidth(),
                  form->Inspector->GetCanvas()->TextWidth(form->Inspector->GetCaption()) + 60);

        // Every tool-bar button shows a 16 x 16 picture of its own.
        std::map<std::string, std::string> seen;
        for (TrpToolBar* bar : form->Bars())
            for (int i = 0; i < bar->GetControlCount(); ++i) {
                auto* b = dynamic_cast<TrpTBButton*>(bar->GetControl(i));
                if (!b || b->GetName().empty()) continue;
                SCOPED_TRACE(b->GetName());
                // The pixels of the glyph serve as the key of the map, so two buttons with the
                // same picture collide and the message names the other one.
                const QImage glyph = b->GetGlyph()->ToImage();
                ASSERT_EQ(glyph.size(), QSize(16, 16));
                const QByteArray bits(reinterpret_cast<const char*>(glyph.constBits()), glyph.sizeInBytes());
                std::string key(bits.constData(), static_cast<std::size_t>(bits.size()));
                int drawn = 0;
                // The bottom-left pixel stands for the transparent colour, so pixels that differ
                // from it are the drawing. More than ten are asked for, so a nearly blank glyph
                // fails.
                const QRgb transparent = glyph.pixel(0, 15);
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x) drawn += glyph.pixel(x, y) != transparent;
                EXPECT_GT(drawn, 10);
                // The colour buttons show black bars now; the rest differ.
                EXPECT_TRUE(seen.emplace(key, b->GetName()).second) << "same picture as " << seen[key];
            }
        // Guards the loop above: if the bars or their names were not found, it would pass without
        // having looked at a button.
        EXPECT_GT(seen.size(), 55u);
        for (TrpSpeedButton* b : {form->SB1, form->SB2}) EXPECT_FALSE(b->GetGlyph()->GetEmpty());
        for (TrpSpeedButton* b : form->LineStyleButtons) EXPECT_FALSE(b->GetGlyph()->GetEmpty());

        // A picture of the window with its bars and the inspector over it
        // (on a real display: the whole screen, window frames included).
        Click(Surface(), 50, 175);
        Application->ProcessMessages();
        QImage picture;
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
            // On a real display the window system needs time to show and paint the windows, so
            // events are worked off for a number of short rounds before the screen is grabbed.
            for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        } else {
            picture = form->GetWidget()->grab().toImage();
            QPainter painter(&picture);
            QWidget* inspectorWidget = form->Inspector->GetWidget();
            // Without a screen to grab, the inspector's picture is painted over the window's. Its
            // corner goes through screen coordinates to find its place in the form.
            painter.drawImage(form->GetWidget()->mapFromGlobal(inspectorWidget->mapToGlobal(QPoint(0, 0))),
                              inspectorWidget->grab().toImage());
        }
        ASSERT_FALSE(picture.isNull());
        // The environment variable names the file to write; without it the picture goes into the
        // directory for grabs.
        const char* to = std::getenv("QUORVIA_DESIGNER_GRAB");
        picture.save(QString::fromStdString(to ? std::string(to) : (GrabDir() / "designer-window.png").string()));
    });
}

TEST_F(DesignerTest, FailedLoadsLeaveTheReportAsItWas)
{
    // Through the API: a report that held pages, values and variables, a
    // stream cut anywhere past its version byte, and a template cut short.
    TMemoryStream whole;
    report->Variables->SetText("Category\n Var1\n");
    report->Values->AddValue();
    report->SaveToStream(&whole);
    const std::string describe = Describe(Page0());
    TResponderScope boxes;
    // The cuts fall shortly after the beginning, in the middle and near the end, so loading breaks
    // off with nothing, some or nearly everything read.
    for (int64_t cut : {int64_t(3), whole.GetSize() / 2, whole.GetSize() - 5}) {
        SCOPED_TRACE(cut);
        TMemoryStream part;
        // A count of 0 copies the whole source. The copy is then shortened, so the complete stream
        // is still there for the next cut and for the good load at the end.
        part.CopyFrom(&whole, 0);
        part.SetSize(cut);
        part.SetPosition(0);
        report->FileName = "kept.rlf";
        report->LoadFromStream(&part);
        EXPECT_FALSE(report->LoadOK);
        EXPECT_EQ(report->Pages->GetCount(), 3);
        EXPECT_EQ(Describe(Page0()), describe);
        // One value and two lines of variables were set before saving. A load that cleared them
        // before reading would leave other counts.
        EXPECT_EQ(report->Values->GetCount(), 1);
        EXPECT_EQ(report->Variables->GetCount(), 2);
        EXPECT_EQ(report->FileName, "kept.rlf");
        whole.SetPosition(0);
    }
    // A whole stream loads and replaces everything.
    TrpReport other(nullptr);
    whole.SetPosition(0);
    other.LoadFromStream(&whole);
    EXPECT_TRUE(other.LoadOK);
    ASSERT_EQ(other.Pages->GetCount(), 3);
    EXPECT_EQ(other.Pages->GetPage(0)->Objects.size(), Page0()->Objects.size());
    // The other report is a local that ends with the test, so the global must not go on pointing
    // at it.
    rpCurReport = nullptr;
}

namespace {

// What a menu item's key does: its action is bound to that key, and the key
// reaches the action as the window's shortcut map hands it on.
void PressShortcut(TMenuItem* item, const QKeySequence& keys)
{
    // A mismatch leaves this helper before the event is sent, while the calling test goes on.
    ASSERT_EQ(item->Action()->shortcut(), keys);
    QShortcutEvent event(keys, 0);
    QCoreApplication::sendEvent(item->Action(), &event);
}

// A left click in the middle of a control.
void ClickOn(TControl* control)
{
    const int x = control->GetWidth() / 2, y = control->GetHeight() / 2;
    SendMouse(control, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
    SendMouse(control, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
}

using THelpAsked = std::vector<std::pair<UINT, intptr_t>>;

}  // namespace

TEST_F(DesignerTest, HelpContentsAndTheHelpToolFromTheMenuKeysAndButton)
{
    // The add-in has to be registered before the designer is shown, since the cases below ask for
    // its insert button.
    rpRichStartup();   // an add-in, with its insert button on the Objects bar
    THelpAsked asked;
    // The handler records each request and says it is dealt with. Setting callHelp to false keeps
    // a real help window from being opened.
    Application->OnHelp = [&](UINT command, intptr_t data, bool& callHelp) {
        asked.emplace_back(command, data);
        callHelp = false;
        return true;
    };
    Application->SetHelpFile("quorvia.hlp");
    std::string helpFileWhileDesigning;
    Design([&] {
        helpFileWhileDesigning = Application->GetHelpFile();
        // The bars show, also on a later showing with nothing stored of them.
        for (TrpToolBar* bar : {form->Panel1, form->Panel2, form->Panel3, form->Panel4, form->Panel5})
            ASSERT_TRUE(bar->GetIsVisible()) << bar->GetName();
        PressShortcut(form->N22, QKeySequence(Qt::Key_F1));
        EXPECT_TRUE(ClickMenuItem(form, form->N22));
        EXPECT_EQ(asked, (THelpAsked{{HELP_CONTENTS, 0}, {HELP_CONTENTS, 0}}));

        // The ways into the help tool, taken in turn.
        const std::function<void()> ways[] = {
            [&] { PressShortcut(form->N35, QKeySequence(Qt::SHIFT | Qt::Key_F1)); },
            [&] { EXPECT_TRUE(ClickMenuItem(form, form->N35)); },
            [&] { ClickOn(form->HelpBtn); },
        };
        // A case pairs a control with the help number its click must ask for. The help button
        // itself has none: clicking it in help mode just ends the mode.
        struct Case {
            std::string what;
            TControl* control;
            int number;   // 0: no help
        };
        std::vector<Case> cases = {
            {"top frame line", form->FrB1, 401},
            {"font colour", form->ClB2, 417},
            {"fit to grid", form->GB3, 400},
            {"frame width box", form->E1, 406},
            {"select tool", form->OB1, 430},
            {"insert picture", form->OB4, 431},
            {"insert band", form->OB3, 432},
            {"draw lines", form->OB6, 434},
            {"the help button itself", form->HelpBtn, 0},
        };
        // Add-in buttons of the Objects bar count as tag 5.
        ASSERT_FALSE(form->AddInButtons.empty());
        // The select tool has 430 and the insert buttons count on from it. Add-in tags start at
        // 10, and counting them as 5 gives the shared number 430 + 5 = 435.
        EXPECT_GE(form->AddInButtons.front()->Tag, 10);
        cases.push_back({"an add-in's insert button", form->AddInButtons.front(), 435});
        int way = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what + ", way " + std::to_string(way % 3));
            asked.clear();
            // The counter moves on with each case, so with ten cases each of the three ways is
            // used at least three times.
            ways[way++ % 3]();
            EXPECT_TRUE(form->GetHelpMode());
            EXPECT_TRUE(form->HelpBtn->GetDown());
            EXPECT_EQ(Screen->GetCursor(), crHelp);
            // The form captures the mouse while the tool is on, so the next click comes to it
            // whatever control lies under the pointer. The control is then asked about, not
            // pressed.
            EXPECT_EQ(GetCapture(), form->GetHandle());
            ClickOn(c.control);
            EXPECT_FALSE(form->GetHelpMode());
            EXPECT_FALSE(form->HelpBtn->GetDown());
            EXPECT_EQ(Screen->GetCursor(), crDefault);
            EXPECT_NE(GetCapture(), form->GetHandle());
            EXPECT_EQ(asked, (c.number ? THelpAsked{{HELP_CONTEXTPOPUP, c.number}} : THelpAsked{}));
        }
        // Another window taking the mouse ends the tool unanswered.
        asked.clear();
        ClickOn(form->HelpBtn);
        // Losing the capture must end the mode fully: button up, normal cursor and no help
        // request, or the next click would be swallowed.
        CancelMouseCapture();
        EXPECT_FALSE(form->GetHelpMode());
        EXPECT_FALSE(form->HelpBtn->GetDown());
        EXPECT_EQ(Screen->GetCursor(), crDefault);
        EXPECT_TRUE(asked.empty());
        // A click on the page afterwards is the page's again.
        Press(50, 175);
        Release(50, 175);
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(Selected(), 1);
    });
    // The handler captures a local of this test, so it is taken off the application before the
    // test ends.
    Application->OnHelp = nullptr;
    EXPECT_EQ(helpFileWhileDesigning, "DAdovu.hlp");
    // The designer sets its own help file while it is shown and puts back the one the program had
    // when it hides.
    EXPECT_EQ(Application->GetHelpFile(), "quorvia.hlp");
    Application->SetHelpFile("");
}

TEST_F(DesignerTest, WithoutItsHelpFileTheDesignerSaysWhichFileItLookedFor)
{
    const std::string lookedFor =
        (fs::path(Application->GetExeName()).parent_path() / "DAdovu.hlp").lexically_normal().string();
    // The test rests on the file being absent. If one lay beside the program, help would find it
    // and no message would come.
    ASSERT_FALSE(fs::exists(lookedFor)) << "no help file is shipped";
    std::vector<TMessageRequest> messages;
    Design([&] {
        PressShortcut(form->N22, QKeySequence(Qt::Key_F1));
        ClickOn(form->HelpBtn);
        // The first message comes from F1, the second from this click made with the help tool. In
        // help mode the frame button is asked about and does not change a frame.
        ClickOn(form->FrB5);
        // The records belong to the responder inside Design(), so they are copied out for the
        // checks that follow.
        messages = responder->Messages;
    });
    ASSERT_EQ(messages.size(), 2u);
    for (const TMessageRequest& m : messages) {
        EXPECT_EQ(m.DlgType, TMsgDlgType::mtError);
        EXPECT_NE(m.Text.find("\"" + lookedFor + "\""), std::string::npos) << m.Text;
    }
    EXPECT_EQ(Application->GetHelpFile(), "");
}

// The memo editor closed with OK and nothing typed keeps the text and
// script lines it was opened on, also those it cannot hold as they are: a
// zero byte and what follows it, bytes of no character, a line separator
// or a lone CR it takes for a line break, and empty lines at the end were
// changed or lost though nobody touched them.
TEST_F(DesignerTest, MemoEditorKeepsUntouchedLinesOnOk)
{
    Design([&] {
        Click(Surface(), 50, 175);
        ASSERT_EQ(form->SelectedObject(), inside);
        // The first line is given with its length, because a plain literal would end at the zero
        // byte. The length of 14 also takes in the literal's closing zero, so that byte belongs to
        // the line as well.
        const std::vector<std::vector<std::string>> cases = {
            {std::string("Nota\0[T.NOTA]", 14)},
            {"Concei\xE7\xE3o"},
            {"linha\xE2\x80\xA8separada", "CR\rsozinho"},
            {"", ""},
            {"[NOME]", "", ""},
            {"🎓 e\xCC\x81 \xC2\xA0[NOME]"},
        };
        for (const auto& lines : cases) {
            SCOPED_TRACE(lines.front());
            inside->Memo->Clear();
            inside->Script->Clear();
            for (const std::string& line : lines) {
                // Lines are added one at a time. Setting the text as a whole would split it at the
                // very breaks that are to stay inside a line.
                inside->Memo->Add(line);
                inside->Script->Add(line);
            }
            onDialog = [&](TCustomForm* f) { f->SetModalResult(mrOk); };
            Key(VK_RETURN);
            // The comparison is line by line, so a line split in two, a lost empty line at the end
            // or a replaced byte would show.
            EXPECT_EQ(inside->Memo->ToVector(), lines);
            EXPECT_EQ(inside->Script->ToVector(), lines);
        }
        onDialog = nullptr;
    });
}

// Ten thousand objects copied to another page: each pasted one whose name is
// taken gets the lowest free number of its kind, none is left without a
// name, and the paste takes a moment, not the hours of comparing every
// candidate name with every object.
TEST_F(DesignerTest, TenThousandObjectsPasteEachUnderANameOfItsOwn)
{
    for (int i = 3; i <= 10002; ++i)
        Page0()->Objects.push_back(Memo(("Memo" + std::to_string(i)).c_str(), 10 + i % 500, 10 + i / 20, 20, 10));
    Design([&] {
        form->SelectAll();
        form->CopyToClipboard();
        form->SetCurrentPage(2);
        // The codes: 1 for a wrong number of objects, 2 for an empty or repeated name, 3 for
        // unexpected numbers and 4 for the name of the extra memo.
        EXPECT_EQ(childprocess::Run(
                      [&] {
                          form->PstBClick(form->PstB);
                          const auto& pasted = report->Pages->GetPage(2)->Objects;
                          // The 10000 new memos and the five objects of the fixture make 10005.
                          // Page 2 was empty, so the page header is pasted as well.
                          if (pasted.size() != 10005) return 1;
                          std::set<std::string> names;
                          for (int p = 0; p < report->Pages->GetCount(); ++p)
                              for (TrpView* v : report->Pages->GetPage(p)->Objects)
                                  if (v->Name.empty() || !names.insert(UpperCase(v->Name)).second) return 2;
                          // Memo1 .. Memo10002 were taken.
                          if (pasted[2]->Name != "Memo10003" || pasted.back()->Name != "Memo20004") return 3;
                          // One more memo inserted on the page is named after all of them.
                          auto* more = new TrpMemoView;
                          Page0()->Objects.push_back(more);
                          // The object is on the page before it is named, so a name is sought for
                          // an object that is itself in the list. The next free number is 20005.
                          more->CreateUniqueName();
                          return more->Name == "Memo20005" ? 0 : 4;
                      },
                      60),
                  0);
    });
}
