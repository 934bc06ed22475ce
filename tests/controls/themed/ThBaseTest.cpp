// Base objects, change brackets, the timer pool and the shared routines.
#include <gtest/gtest.h>

#include "controls/themed/ThClass.h"
#include "controls/themed/ThCustomComponent.h"
#include "controls/themed/ThObject.h"
#include "controls/themed/ThUtils.h"
#include "gui/Forms.h"
#include "gui/GuiTest.h"
#include "win/Windows.h"

// The update flag holds back both Change and ChildChanged, so the count stays at 1 while it is
// set. Nothing is queued meanwhile: the argument of EndUpdate alone decides whether a report
// follows. With false, the two calls made under the flag are lost. With true, a report goes out
// although nothing changed since BeginUpdate, which takes the count from 1 to 2.
TEST(ThObject, ChangeWaitsForTheUpdateFlag) {
    TThObject obj(nullptr);
    int changes = 0;
    TObject* sender = nullptr;
    obj.OnChange = [&](TObject* s) { ++changes; sender = s; };
    obj.Change();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(sender, &obj);
    obj.BeginUpdate();
    obj.Change();
    obj.ChildChanged(nullptr);
    EXPECT_EQ(changes, 1);
    obj.EndUpdate(false);
    EXPECT_EQ(changes, 1);
    obj.BeginUpdate();
    obj.EndUpdate(true);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(obj.GetSummaryText(), "");
}

// Brackets are counted here, so two BeginUpdate calls need two EndUpdate calls. The inner
// EndUpdate(true) takes the count from 2 to 1 and reports nothing; the outer one takes it to 0 and
// sends the single report. A surplus EndUpdate must leave the count at 0, or a later BeginUpdate
// would not open a bracket.
TEST(ThCustomComponent, OnlyTheOutermostBracketReports) {
    TThCustomComponent c(nullptr);
    int changes = 0;
    c.OnChange = [&](TObject*) { ++changes; };
    c.BeginUpdate();
    c.BeginUpdate();
    c.Change();
    EXPECT_TRUE(c.IsUpdating());
    c.EndUpdate(true);
    EXPECT_EQ(changes, 0);
    c.EndUpdate(true);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(c.IsUpdating());
    c.EndUpdate(true);   // no bracket open: nothing happens
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(c.GetUpdateCount(), 0);
    IThControlKind* kind = nullptr;
    // ASSERT rather than EXPECT, because the next line dereferences the pointer that
    // SupportsInterface fills in.
    ASSERT_TRUE(SupportsInterface(&c, kind));
    EXPECT_EQ(kind->GetControlKind(), 21);
}

namespace {

// SendMessage returns after the window has handled the message, so a tick is finished when this
// returns and the tests can count ticks without waiting for a real timer.
void Tick(TThTimerPool& pool) { SendMessage(pool.GetWindow(), WM_TIMER, 1, 0); }

}  // namespace

// Start sets the tick counter to 1, the number of the next tick, and fires nothing itself. The
// nine ticks sent below are therefore numbered 1 to 9, and an item fires on the multiples of its
// interval.
TEST(ThTimerPool, ItemsFireOnTheirIntervalsAndLimits) {
    TThTimerPool pool(nullptr);
    std::vector<std::pair<int, int>> fired;   // ident, counter
    pool.OnTimer = [&](TObject* s, uint16_t ident, int32_t count) {
        EXPECT_EQ(s, &pool);
        fired.emplace_back(ident, count);
    };
    pool.AddItem(1, 3);
    // The third argument limits how often the item fires; when the limit is reached the pool
    // clears the item's Enabled flag.
    TThTimerItem* twice = pool.AddItem(2, 1, 2);
    int own = 0;
    TThTimerItem* withHandler = pool.AddItem(3, 2);
    // An item with its own handler bypasses the pool's OnTimer, so ident 3 is missing from the
    // fired list. The sender is still the pool, not the item.
    withHandler->OnItemTimer = [&](TObject* s) {
        EXPECT_EQ(s, &pool);
        ++own;
    };
    pool.Start(true);
    ASSERT_TRUE(pool.GetActive());
    EXPECT_EQ(pool.GetTickCounter(), 1);
    for (int i = 0; i < 9; ++i) Tick(pool);
    // Item 2 fires on ticks 1 and 2 and then reaches its limit; item 1 follows on ticks 3, 6 and
    // 9. The second number is the item's own firing count, not the tick.
    std::vector<std::pair<int, int>> expected = {{2, 1}, {2, 2}, {1, 1}, {1, 2}, {1, 3}};
    EXPECT_EQ(fired, expected);
    EXPECT_FALSE(twice->Enabled);
    EXPECT_EQ(own, 4);   // ticks 2, 4, 6, 8
    EXPECT_EQ(pool.ActiveItemCount(), 2);
    pool.Clear();
    EXPECT_FALSE(pool.GetActive());
    EXPECT_EQ(pool.GetItemCount(), 0);
    pool.Start(true);   // nothing enabled: stays stopped
    EXPECT_FALSE(pool.GetActive());
}

// Outside BeginLoading and EndLoading the setter is ignored without an error, so the default of
// 1000 stays. The constructor argument needs no loading bracket.
TEST(ThTimerPool, MinIntervalChangesOnlyWhileLoading) {
    TThTimerPool pool(nullptr);
    EXPECT_EQ(pool.GetMinInterval(), 1000);
    pool.SetMinInterval(20);
    EXPECT_EQ(pool.GetMinInterval(), 1000);
    pool.BeginLoading();
    pool.SetMinInterval(20);
    pool.EndLoading();
    EXPECT_EQ(pool.GetMinInterval(), 20);
    EXPECT_EQ(TThTimerPool(nullptr, 50).GetMinInterval(), 50);
}

TEST(ThTimerPool, KeepsFiringAfterAHandlerRaises) {
    TThTimerPool pool(nullptr);
    int calls = 0;
    std::string reported;
    // Application is shared by the whole test program, so its handler is saved here and put back
    // before the expectations run.
    auto previous = Application->OnException;
    Application->OnException = [&](TObject*, const Exception& e) { reported = e.Message(); };
    pool.AddItem(1, 1)->OnItemTimer = [&](TObject*) {
        // The first tick raises and the exception goes to Application->OnException instead of
        // leaving Tick; ticks 2 and 3 must still reach the handler, giving 3 calls.
        if (++calls == 1) throw EInvalidOperation("falhou");
    };
    pool.Start(true);
    Tick(pool);
    Tick(pool);
    Tick(pool);
    Application->OnException = previous;
    EXPECT_EQ(reported, "falhou");
    EXPECT_EQ(calls, 3);
}

TEST(ThTimerPool, RunsOnTheWindowTimer) {
    TThTimerPool pool(nullptr, 5);
    int fired = 0;
    pool.AddItem(1, 1)->OnItemTimer = [&](TObject*) { ++fired; };
    pool.Start(true);
    // Waits for the real timer with a limit of 5000 ms, so a timer that does not run fails the
    // test instead of hanging it. The unsigned subtraction stays right when the tick count wraps.
    const uint32_t start = GetTickCount();
    while (fired < 3 && GetTickCount() - start < 5000) Application->ProcessMessages();
    EXPECT_GE(fired, 3);
}

// ---------------------------------------------------------------------------

TEST(ThUtils, BorderHitTestClassifiesByTheDeflatedEdges) {
    // A border of 4 leaves the inner area from (4, 4) to (96, 46), and points on its edges give 0.
    // One step further right, x = 97, is on the border. A point beyond two edges gets a corner
    // code: (97, 47) gives 17, not the 11 of the right side or the 15 of the bottom.
    const TRect r = Rect(0, 0, 100, 50);
    struct Case {
        TPoint p;
        int code;
    };
    const Case cases[] = {
        {{50, 25}, 0},  {{4, 4}, 0},    {{96, 46}, 0},    // on the edges counts as inside
        {{50, 47}, 15}, {{97, 47}, 17}, {{2, 48}, 16},
        {{50, 3}, 12},  {{99, 0}, 14},  {{0, 0}, 13},
        {{97, 25}, 11}, {{3, 25}, 10},
    };
    for (const auto& c : cases) EXPECT_EQ(BorderHitTest(c.p, r, 4), c.code) << c.p.X << "," << c.p.Y;
}

TEST(ThUtils, SmallRoutines) {
    EXPECT_EQ(FocusStyleFlag(TThGlyphTextFocusStyle::fcText), 0x40);
    EXPECT_EQ(FocusStyleFlag(TThGlyphTextFocusStyle::fcGlyph), 0x80);
    EXPECT_EQ(FocusStyleFlag(TThGlyphTextFocusStyle::fcGlyphText), 0x100);
    EXPECT_EQ(FocusStyleFlag(TThGlyphTextFocusStyle::fcNone), 0);
    EXPECT_EQ(MaxOfInts({3, -1, 7, 2}), 7);
    EXPECT_EQ(MinOfInts({3, -1, 7, 2}), -1);
    EXPECT_EQ(MinOfInts({5}), 5);
    EXPECT_EQ(MinOfFloats({2.5L, 0.5L}), 0.5L);
    int32_t w, h;
    RectSize(Rect(2, 3, 12, 8), w, h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(PCharOf(""), nullptr);
    int32_t n = 4;
    EXPECT_EQ(IncAndGet(n), 5);

    // Starts with text in it, so the check can tell that the routine overwrites the output even
    // for ppFixed.
    std::string folder = "x";
    GetSpecialFolder(TThPathPrefix::ppFixed, true, folder);
    EXPECT_EQ(folder, "");
    GetSpecialFolder(TThPathPrefix::ppProgram, false, folder);
    EXPECT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    std::string withDelimiter;
    GetSpecialFolder(TThPathPrefix::ppProgram, true, withDelimiter);
    EXPECT_EQ(withDelimiter, folder + "/");
    TObject* none = nullptr;
    IThBackground* intf = nullptr;
    EXPECT_FALSE(SupportsInterface(none, intf));
}

namespace {

// A windowed control that shows a background and counts its updates.
class BackControl : public TWinControl, public IThBackground {
public:
    explicit BackControl(TComponent* owner) : TWinControl(owner) {}
    TBitmap* GetBackBitmap() override { return &Back; }
    bool IsBackAvailable() override { return true; }
    bool DrawBackArea(TCanvas*, const TRect&, uint32_t, const TPoint&) override { return true; }
    bool IsBackTransparent() override { return Transparent; }
    // The fixed 100 and 200 make it visible in a result that this method was asked for the offset.
    void GetBackOffset(const TPoint& p, TPoint& r) override { r = Point(p.X + 100, p.Y + 200); }
    HPALETTE GetBackPalette() override { return 0; }
    void UpdateBack() override { ++Updates; }
    TControl* GetBackControl(int i) override { return GetControl(i); }
    int GetBackControlCount() override { return GetControlCount(); }
    TBitmap Back;
    bool Transparent = true;
    int Updates = 0;
};

// A non-visual component that provides a form's background.
class Provider : public TComponent, public IThBackground {
public:
    explicit Provider(TComponent* owner) : TComponent(owner) {}
    TBitmap* GetBackBitmap() override { return &Back; }
    bool IsBackAvailable() override { return true; }
    bool DrawBackArea(TCanvas*, const TRect&, uint32_t, const TPoint&) override { return false; }
    bool IsBackTransparent() override { return false; }
    void GetBackOffset(const TPoint& p, TPoint& r) override { r = p; }
    HPALETTE GetBackPalette() override { return 0; }
    void UpdateBack() override {}
    TControl* GetBackControl(int) override { return nullptr; }
    int GetBackControlCount() override { return 0; }
    TBitmap Back;
};

}  // namespace

// Looks up the background behind a control in three settings: on a bare form, inside another
// background control, and on a form that owns a provider. The order matters, because creating the
// provider changes the answers for the form's direct children.
TEST(ThUtils, BackgroundWalk) {
    TForm form(nullptr);
    auto* outer = new BackControl(&form);
    outer->SetParent(&form);
    outer->SetBounds(10, 20, 100, 100);
    auto* a = new BackControl(&form);
    a->SetParent(outer);
    a->SetBounds(5, 6, 20, 20);
    auto* b = new BackControl(&form);
    b->SetParent(outer);

    // On a form without a provider there is no parent background.
    EXPECT_EQ(GetParentBackBitmap(outer), nullptr);
    EXPECT_FALSE(IsParentBackAvailable(outer));
    TPoint origin;
    GetBackOrigin(outer, Point(1, 1), origin);
    EXPECT_EQ(origin, Point(1, 1));

    // Inside a background control: its bitmap and offsets.
    EXPECT_EQ(GetParentBackBitmap(a), &outer->Back);
    EXPECT_TRUE(IsParentBackAvailable(a));
    a->Transparent = false;
    EXPECT_FALSE(IsParentBackAvailable(a));
    // The control's own position is added first, then the parent's offset: 1 + 5 + 100 = 106 and 1
    // + 6 + 200 = 207.
    GetBackOrigin(a, Point(1, 1), origin);
    EXPECT_EQ(origin, Point(106, 207));

    // A provider on the form serves the form's direct children.
    auto* provider = new Provider(&form);
    // Creating the provider with the form as owner is enough for it to be found; no further call
    // registers it. Its offset leaves points unchanged, so the origin below is just the control's
    // position added to the point: (1 + 10, 1 + 20).
    EXPECT_EQ(GetParentBackBitmap(outer), &provider->Back);
    EXPECT_TRUE(IsParentBackAvailable(outer));
    GetBackOrigin(outer, Point(1, 1), origin);
    EXPECT_EQ(origin, Point(11, 21));

    NotifyBackChildren(a, outer);
    EXPECT_EQ(a->Updates, 0);   // never the control that started it
    EXPECT_EQ(b->Updates, 1);
    // With one argument the control's own children are notified. Control a is still opaque yet is
    // updated now, so its earlier zero came from being the starter, not from its transparency.
    NotifyBackChildren(outer);
    EXPECT_EQ(a->Updates, 1);
    EXPECT_EQ(b->Updates, 2);
}
