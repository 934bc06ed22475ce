// The custom control base: repaint brackets, hit test, opaque style and
// window recreation, focus events.
#include <gtest/gtest.h>

#include "controls/themed/ThCustomControl.h"
#include "controls/themed/ThPanel.h"
#include "gui/GuiTest.h"

namespace {

// Drives the themed panel through its nested repaint lock, hit testing, window recreation and
// focus notifications. Counting adds one to Repaints for each PropertyChanged call and then
// forwards it, so a test can read how many change reports came through the lock. The tests that
// need a window give the panel a form as owner and parent, which is why those panels are created
// with new and not deleted here.
class Counting : public TThCustomPanel {
public:
    using TThCustomPanel::TThCustomPanel;
    void PropertyChanged(TObject* sender) override {
        ++Repaints;
        TThCustomPanel::PropertyChanged(sender);
    }
    int Repaints = 0;
};

}  // namespace

TEST(ThCustomControl, DefaultsAndRepaintBrackets) {
    Counting c(nullptr);
    EXPECT_EQ(c.GetWidth(), 100);
    EXPECT_EQ(c.GetHeight(), 40);
    EXPECT_FALSE(c.GetTabStop());
    EXPECT_EQ(c.GetColor(), clBtnFace);
    EXPECT_TRUE(c.IsNonOpaque());
    EXPECT_EQ(c.GetControlKind(), 21);
    // Locks nest. After two calls the first UnlockUpdate(true) still leaves one lock and reports
    // nothing; the second releases the last one and repaints once.
    c.LockUpdate();
    c.LockUpdate();
    c.UnlockUpdate(true);
    EXPECT_EQ(c.Repaints, 0);
    c.UnlockUpdate(true);
    EXPECT_EQ(c.Repaints, 1);
    c.UnlockUpdate(true);   // already at 0: repaints once more, stays at 0
    EXPECT_EQ(c.Repaints, 2);
    EXPECT_FALSE(c.IsUpdateLocked());
    c.GetBackFX()->SetInvert(true);   // owned effects repaint too
    EXPECT_EQ(c.Repaints, 3);
    c.SetImageIndex(-1);
    EXPECT_EQ(c.GetImageIndex(), 0);
}

TEST(ThCustomControl, HitTestForSizingAndMoving) {
    TForm form(nullptr);
    auto* c = new TThCustomPanel(&form);
    c->SetParent(&form);
    c->SetBounds(10, 10, 100, 40);
    EXPECT_EQ(c->HitTest(Point(1, 1), HTCLIENT), HTCLIENT);   // neither sizeable nor movable
    c->SetSizeable(true);
    // Points are relative to the control, not the form: it stands at (10, 10) and is 100 by 40, so
    // (1, 1) is its top left corner and (98, 38) its bottom right.
    EXPECT_EQ(c->HitTest(Point(1, 1), HTCLIENT), 13);          // HTTOPLEFT
    EXPECT_EQ(c->HitTest(Point(98, 38), HTCLIENT), 17);        // HTBOTTOMRIGHT
    EXPECT_EQ(c->HitTest(Point(50, 20), HTCLIENT), HTCLIENT);
    c->SetMovable(true);
    EXPECT_EQ(c->HitTest(Point(50, 20), HTCLIENT), 2);         // HTCAPTION
    // Locked overrides both switches, which are still on here.
    c->SetLocked(true);
    EXPECT_EQ(c->HitTest(Point(1, 1), HTCLIENT), HTCLIENT);
    c->SetLocked(false);
    c->SetAlign(TAlign::alTop);
    EXPECT_EQ(c->HitTest(Point(50, 20), HTCLIENT), HTCLIENT);  // aligned: never moved
}

TEST(ThCustomControl, TransparencyRecreatesAnOpaqueWindowOnce) {
    TForm form(nullptr);
    auto* c = new TThCustomPanel(&form);
    c->SetParent(&form);
    form.Show();
    c->HandleNeeded();
    // Classic drawing and not transparent: the style becomes opaque.
    EXPECT_TRUE(c->UpdateOpaqueStyle());
    EXPECT_FALSE(c->IsNonOpaque());
    int creates = 0;
    TWndMethod old = c->GetWindowProc();
    c->SetWindowProc(TWndMethod([&creates, old](TMessage& m) {
        if (m.Msg == WM_CREATE) ++creates;
        old(m);
    }));
    c->SetTransparent(true);
    EXPECT_EQ(creates, 1);
    EXPECT_TRUE(c->IsNonOpaque());
    c->SetTransparent(true);
    EXPECT_EQ(creates, 1);
    // The lambda refers to creates, which goes out of scope before the form does, so the old
    // procedure is put back first.
    c->SetWindowProc(old);
}

TEST(ThCustomControl, FocusEventsArriveAfterTheChange) {
    TForm form(nullptr);
    auto* a = new TThCustomPanel(&form);
    a->SetParent(&form);
    auto* b = new TThCustomPanel(&form);
    b->SetParent(&form);
    b->SetLeft(120);
    form.Show();
    // Messages left from showing the form are handled before the handlers are attached, so they
    // cannot add events.
    Application->ProcessMessages();
    std::vector<std::string> events;
    a->OnFocusIn = [&](TObject*) { events.push_back("a in"); };
    a->OnFocusOut = [&](TObject*) { events.push_back("a out"); };
    a->SetFocus();
    b->SetFocus();
    EXPECT_TRUE(events.empty());   // posted, not sent
    Application->ProcessMessages();
    EXPECT_EQ(events, (std::vector<std::string>{"a in", "a out"}));
}
