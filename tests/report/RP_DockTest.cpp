// Docks and tool bars: re-packing rows, moving and floating, docking at a
// point, and positions kept in a temporary registry store.
#include <gtest/gtest.h>

#include <filesystem>

#include "gui/GuiTest.h"
#include "report/RP_Ctrls.h"
#include "report/RP_Dock.h"
#include "report/RpTestSupport.h"
#include "rtl/Registry.h"

namespace fs = std::filesystem;

namespace {

// Each test builds its own 600 by 400 form with docks on three sides, all owned by the form, and
// points the registry at a temporary store file. Bar() adds tool bars to a dock, and the tests
// then move, float, save or restore them and check positions, dock thickness and stored values.
// SetUp switches the store before anything is saved, and TearDown deletes the form first, then
// switches the store away and removes the file.
class RpDockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureQtApplication();
        // The process id in the name keeps test processes running at the same time out of each
        // other's store; removing a leftover file makes each test start without saved positions.
        store = fs::temp_directory_path() / ("rp_dock_" + std::to_string(::getpid()) + ".ini");
        fs::remove(store);
        TRegistry::SetStoreFileName(store.string());
        form = new TForm(nullptr);
        form->SetName("rpDesignerForm");
        form->SetBounds(0, 0, 600, 400);
        top = Dock("TopDock", TAlign::alTop);
        left = Dock("LeftDock", TAlign::alLeft);
        bottom = Dock("BottomDock", TAlign::alBottom);
        label = new TLabel(form);
        // A component of the form that can be found by name but is no dock, for the restore test
        // with a wrong DockName.
        label->SetName("NotADock");
    }
    void TearDown() override
    {
        delete form;
        TRegistry::SetStoreFileName("");
        fs::remove(store);
    }
    TrpDock* Dock(const char* name, TAlign align)
    {
        auto* d = new TrpDock(form);
        d->SetName(name);
        d->SetParent(form);
        d->SetAlign(align);
        d->AdjustBounds();
        return d;
    }
    // A bar with a drag box and two 22-pixel buttons, docked at its dock's edge.
    TrpToolBar* Bar(const char* name, TrpDock* dock)
    {
        auto* bar = new TrpToolBar(form);
        bar->SetName(name);
        bar->SetParent(dock);
        for (int i = 0; i < 2; ++i) {
            auto* b = new TrpTBButton(form);
            b->SetParent(bar);
            // The lefts 100 and 101 do not survive as gaps: packing puts the buttons side by side,
            // which gives the 59 pixel width checked below.
            b->SetBounds(100 + i, 0, 22, 22);
        }
        bar->AdjustBounds();
        bar->DockTo(dock);
        return bar;
    }
    // The dimension that grows with rows of bars: height for a horizontal dock, width for a
    // vertical one.
    static int Thickness(TrpDock* d) { return d->IsHorizontal() ? d->GetHeight() : d->GetWidth(); }

    fs::path store;
    TForm* form = nullptr;
    TrpDock* top = nullptr;
    TrpDock* left = nullptr;
    TrpDock* bottom = nullptr;
    TLabel* label = nullptr;
};

TEST_F(RpDockTest, DocksGrowByRowsAndCloseEmptyRows)
{
    EXPECT_EQ(Thickness(top), 1) << "an empty dock";
    TrpToolBar* a = Bar("A", top);
    EXPECT_EQ(a->GetWidth(), 11 + 22 + 22 + 4);
    EXPECT_EQ(a->GetTop(), 0);
    // A row takes 26 pixels and the dock keeps 1 of its own, so one, two and three rows give 27,
    // 53 and 79.
    EXPECT_EQ(Thickness(top), 27);
    TrpToolBar* b = Bar("B", top);
    TrpToolBar* c = Bar("C", top);
    // DockTo opens a new row for each bar even though the first row has room to its right.
    EXPECT_EQ(b->GetTop(), 26);
    EXPECT_EQ(c->GetTop(), 52);
    EXPECT_EQ(Thickness(top), 79);

    // The middle row empties: the outer row moves in and the dock shrinks.
    b->AddToDock(bottom, 0, 1 - b->GetHeight());
    EXPECT_EQ(c->GetTop(), 26);
    EXPECT_EQ(Thickness(top), 53);
    EXPECT_EQ(b->GetParent(), bottom);
    // The bottom dock's spare pixel lies on its inner side, above the bar. The top passed was 1 -
    // 26 = -25, which put the bar's lower edge at the end of the empty 1 pixel dock; once the dock
    // is 27 high the bar sits at 1.
    EXPECT_EQ(b->GetTop(), 1);
    EXPECT_EQ(Thickness(bottom), 27);
}

TEST_F(RpDockTest, VerticalDockTurnsTheBar)
{
    TrpToolBar* bar = Bar("V", left);
    EXPECT_EQ(bar->GetDockAlign(), 3);
    // Length and thickness trade places: the 59 pixels now run downwards and the row is 26 wide.
    EXPECT_EQ(bar->GetWidth(), 26);
    EXPECT_EQ(bar->GetHeight(), 11 + 22 + 22 + 4);
    for (int i = 0; i < bar->GetControlCount(); ++i) EXPECT_EQ(bar->GetControl(i)->GetAlign(), TAlign::alTop);
    EXPECT_EQ(Thickness(left), 27);
}

TEST_F(RpDockTest, MovingInADockClampsPushesOrFloats)
{
    TrpToolBar* a = Bar("A", top);
    TrpToolBar* b = Bar("B", top);
    // The bar leaves its own row at 26 for the row at 0, so the vacated row closes and the dock is
    // back to one row.
    ASSERT_TRUE(b->MoveInDock(200, 0));
    EXPECT_EQ(b->GetLeft(), 200);
    EXPECT_EQ(b->GetTop(), 0);
    EXPECT_EQ(Thickness(top), 27) << "both bars share one row";

    // Onto the other bar: pushed past its far edge.
    ASSERT_TRUE(a->MoveInDock(210, 0));
    // The other bar covers 200 to 259, so a request for 210 ends at 259.
    EXPECT_EQ(a->GetLeft(), b->GetLeft() + b->GetWidth());

    // 21 pixels or more before the row's start: float, or stay at 0.
    a->CanFloat = false;
    ASSERT_TRUE(a->MoveInDock(-25, 0));
    EXPECT_FALSE(a->GetFloating());
    EXPECT_EQ(a->GetLeft(), 0);
    a->CanFloat = true;
    // Exactly 21 pixels before the start is the nearest position that must already float the bar.
    ASSERT_TRUE(a->MoveInDock(-21, 0));
    EXPECT_TRUE(a->GetFloating());
    ASSERT_NE(a->GetFloatWindow(), nullptr);
    EXPECT_EQ(a->GetParent(), a->GetFloatWindow());
    EXPECT_FALSE(a->GetDragBox()->GetVisible());
    // The float window leaves out the 11 pixels of the hidden drag box, which the bar's own width
    // still counts.
    EXPECT_EQ(a->GetFloatWindow()->GetClientWidth(), a->GetWidth() - 11);
}

TEST_F(RpDockTest, FocusFrameDrawnTwiceIsErased)
{
    rpDrawScreenFocusFrame(Rect(10, 10, 60, 40));
    EXPECT_TRUE(rpScreenFocusFrameShown());
    rpDrawScreenFocusFrame(Rect(10, 10, 60, 40));
    EXPECT_FALSE(rpScreenFocusFrameShown());

    // Floating at the cursor starts dragging the float window with a frame.
    TrpToolBar* bar = Bar("A", top);
    bar->FloatAtCursor();
    ASSERT_NE(bar->GetFloatWindow(), nullptr);
    EXPECT_TRUE(bar->GetFloatWindow()->GetDragging());
    EXPECT_TRUE(rpScreenFocusFrameShown());
    // The message goes straight to the window, so the drag ends without real mouse input, and the
    // frame must be erased with it.
    bar->GetFloatWindow()->Perform(WM_LBUTTONUP, 0, 0);
    EXPECT_FALSE(bar->GetFloatWindow()->GetDragging());
    EXPECT_FALSE(rpScreenFocusFrameShown());
    EXPECT_EQ(Thickness(top), 1) << "the dock it left is empty";
}

TEST_F(RpDockTest, DockingAtAPointRespectsOrientation)
{
    TrpToolBar* bar = Bar("H", top);
    bar->Orientation = TrpOrientation::toHorzOnly;
    bar->FloatAt(300, 200);
    EXPECT_FALSE(bar->DockAtPoint(form, Point(left->GetLeft() + 1, left->GetTop() + 40)));
    EXPECT_TRUE(bar->GetFloating()) << "a horizontal-only bar stays floating over a left dock";
    EXPECT_FALSE(bar->DockAtPoint(form, Point(300, 200))) << "no dock there";

    // The same bar is accepted by a horizontal dock, and the x of the point becomes its left. Its
    // float window is gone afterwards, and the bar itself is now being dragged.
    ASSERT_TRUE(bar->DockAtPoint(form, Point(120, top->GetTop())));
    EXPECT_FALSE(bar->GetFloating());
    EXPECT_EQ(bar->GetParent(), top);
    EXPECT_EQ(bar->GetFloatWindow(), nullptr);
    EXPECT_EQ(bar->GetLeft(), 120);
    EXPECT_TRUE(bar->GetDragging());
}

TEST_F(RpDockTest, ToolBarPositionsRoundTrip)
{
    TrpToolBar* a = Bar("Bar1", top);
    TrpToolBar* b = Bar("Bar2", top);
    a->MoveInDock(120, 0);
    rpSaveToolbarPosition(a);
    b->FloatAt(310, 220);
    b->SetIsVisible(false);
    rpSaveToolbarPosition(b);

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\DovoRurazu\\ToolBar\\Bar1"));
    EXPECT_EQ(reg.ReadString("isFloat"), "0");
    EXPECT_EQ(reg.ReadString("XPosition"), "120");
    EXPECT_EQ(reg.ReadString("DockName"), "TopDock");
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\DovoRurazu\\ToolBar\\Bar2"));
    EXPECT_EQ(reg.ReadString("isFloat"), "1");
    EXPECT_EQ(reg.ReadString("isVisible"), "0");
    // For a floating bar the position is that of its float window; for a docked one it is the
    // bar's place in the dock.
    EXPECT_EQ(reg.ReadString("XPosition"), "310");
    EXPECT_FALSE(reg.ValueExists("DockName")) << "written only for docked bars";
    reg.CloseKey();

    // Back in a fresh arrangement: Bar2 docked, Bar1 in the left dock.
    b->DockTo(bottom);
    // An empty dock is 1 pixel wide, so this left is 0, the first row. Both bars now differ from
    // what was saved, so the restore has to move one between docks and float the other.
    a->AddToDock(left, left->GetWidth() - 1, 0);
    rpRestoreToolbarPosition(a);
    EXPECT_EQ(a->GetParent(), top);
    EXPECT_EQ(a->GetLeft(), 120);
    EXPECT_TRUE(a->GetIsVisible());
    rpRestoreToolbarPosition(b);
    EXPECT_TRUE(b->GetFloating());
    EXPECT_EQ(b->GetFloatWindow()->GetLeft(), 310);
    EXPECT_EQ(b->GetFloatWindow()->GetTop(), 220);
    EXPECT_FALSE(b->GetIsVisible());
}

TEST_F(RpDockTest, RestoreWithUnknownOrWrongDockName)
{
    TrpToolBar* a = Bar("Bar1", top);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\DovoRurazu\\ToolBar\\Bar1", true));
    // No isFloat value is written, and the bar is expected to be restored as docked.
    reg.WriteString("XPosition", "90");
    reg.WriteString("YPosition", "x");   // not a number: the current top
    reg.WriteString("DockName", "NoSuchDock");
    reg.CloseKey();
    rpRestoreToolbarPosition(a);
    EXPECT_EQ(a->GetParent(), top) << "no dock of that name: stays where it is";
    EXPECT_EQ(a->GetLeft(), 90);
    EXPECT_EQ(a->GetTop(), 0);
    EXPECT_TRUE(a->GetVisible());

    ASSERT_TRUE(reg.OpenKey("\\Software\\DovoRurazu\\ToolBar\\Bar1", true));
    reg.WriteString("DockName", "NotADock");
    reg.CloseKey();
    // A name that finds a component of another class raises an error, unlike a name that finds
    // nothing. The bar was visible before the call and is hidden after it, so a caller that
    // catches the error has to show the bar again.
    EXPECT_THROW(rpRestoreToolbarPosition(a), EInvalidOperation);
    EXPECT_FALSE(a->GetVisible());
}

// Sizes and places from a damaged settings store: a bar and a window
// restored from them are no larger than the screen and stay within its
// reach, not 16 million pixels wide somewhere two thousand million pixels
// away.
TEST_F(RpDockTest, StoredSizesBeyondTheScreenAreNotTaken)
{
    TrpToolBar* bar = Bar("Bar1", top);
    TRegistry reg;
    // Bars and forms use the same value names under different keys, so one set of damaged values
    // serves both.
    for (const char* key : {"\\Software\\DovoRurazu\\ToolBar\\Bar1", "\\Software\\DovoRurazu\\Form\\Huge"}) {
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteString("isFloat", "1");
        reg.WriteString("XPosition", "2000000000");
        reg.WriteString("YPosition", "-2000000000");
        reg.WriteString("Width", "2000000000");
        reg.WriteString("Height", "2000000000");
        reg.CloseKey();
    }
    // The checks return false instead of using EXPECT, because a failure recorded in a child
    // process would not reach the parent's test result.
    EXPECT_EQ(rptest::RunInChild([&] {
                  rpRestoreToolbarPosition(bar);
                  TForm window(nullptr);
                  window.SetName("Huge");
                  window.SetBounds(10, 10, 200, 100);
                  rpRestoreFormPosition(&window);
                  // The bar is shown and pending messages are handled before measuring, so that
                  // sizes set late also count.
                  bar->SetIsVisible(true);
                  Application->ProcessMessages();
                  const TRect screen{0, 0, Screen->GetWidth(), Screen->GetHeight()};
                  for (TControl* c : {static_cast<TControl*>(bar->GetFloatWindow()), static_cast<TControl*>(&window)}) {
                      const TRect r = c->GetBoundsRect();
                      if (r.Width() > screen.Width() || r.Height() > screen.Height()) return false;
                      // Lying partly off the screen is allowed; only a window wholly past one edge
                      // fails.
                      if (r.Right <= screen.Left || r.Left >= screen.Right || r.Bottom <= screen.Top ||
                          r.Top >= screen.Bottom)
                          return false;
                  }
                  return true;
              }, 30, rlim_t(2) << 30),
              "");
}

TEST_F(RpDockTest, FormPositionsRoundTripUnderTheRoot)
{
    // The root is a global shared with other tests. The checks here are EXPECT, not ASSERT,
    // because an ASSERT would return before the last line puts the root back.
    const std::string savedRoot = rpRegistryRoot;
    rpRegistryRoot = "Software\\DovoRurazu\\Quorvia";
    TForm window(nullptr);
    window.SetName("rpInspForm");
    window.SetBounds(30, 40, 200, 150);
    rpSaveFormPosition(&window);
    window.SetBounds(0, 0, 10, 10);
    rpRestoreFormPosition(&window);
    EXPECT_EQ(window.GetBoundsRect(), Rect(30, 40, 230, 190));
    EXPECT_FALSE(window.GetVisible()) << "saved hidden";

    TForm unknown(nullptr);
    unknown.SetName("Unsaved");
    unknown.SetBounds(5, 6, 70, 80);
    rpRestoreFormPosition(&unknown);
    EXPECT_EQ(unknown.GetBoundsRect(), Rect(5, 6, 75, 86)) << "defaults: the current bounds";
    EXPECT_TRUE(unknown.GetVisible());
    TRegistry reg;
    // The key is made of the root, the word Form and the form's name, so two forms of one name
    // under the same root share their saved position.
    EXPECT_TRUE(reg.KeyExists("\\Software\\DovoRurazu\\Quorvia\\Form\\rpInspForm"));
    rpRegistryRoot = savedRoot;
}

TEST_F(RpDockTest, ABarRefusesItsHundredAndSecondControl)
{
    auto* bar = new TrpToolBar(form);
    // Counting starts at 1 because the new bar already holds one control, so MaxControls - 1
    // separators fill it.
    for (int i = 1; i < TrpToolBar::MaxControls; ++i) (new TrpTBSeparator(form))->SetParent(bar);
    EXPECT_EQ(bar->GetControlCount(), TrpToolBar::MaxControls);
    auto* extra = new TrpTBSeparator(form);
    EXPECT_THROW(extra->SetParent(bar), EInvalidOperation);
    // The refusal comes without a trace in the bar: the count is unchanged, and the extra
    // separator still belongs to the form, which frees it.
    EXPECT_EQ(bar->GetControlCount(), TrpToolBar::MaxControls);
}

}  // namespace
