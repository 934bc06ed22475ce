// Messages through window procedures, notifications, painting and mouse
// routing of the control bases.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <QHelpEvent>

#include "gui/GuiTest.h"
#include "gui/StdCtrls.h"

using namespace guitest;

namespace {

// A self-painting control that records every message its WndProc sees.
class TProbe : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // Filled from the control's creation on, so it already holds the messages of SetUp when a test
    // begins. A test that needs an exact count of something the set-up may also cause clears it
    // first.
    std::vector<UINT> Seen;
    // Left empty the control draws nothing of its own; Paint tests for that, because calling an
    // empty std::function throws std::bad_function_call.
    std::function<void(TCanvas*)> PaintWith;

protected:
    // Records before handing on, so a message is in Seen even if its handler raises. A procedure
    // put in with SetWindowProc runs ahead of this one, and what it does not pass on is missing
    // from Seen.
    void WndProc(TMessage& m) override {
        Seen.push_back(m.Msg);
        TCustomControl::WndProc(m);
    }
    void Paint() override {
        if (PaintWith) PaintWith(GetCanvas());
    }
};

// A windowless control that paints a colour and records its messages.
class TDot : public TGraphicControl {
public:
    explicit TDot(TComponent* owner) : TGraphicControl(owner) {}
    // Whole messages rather than their numbers, since a test reads LParam for the mouse position.
    // Each is a copy taken before the base class handles it, so Result here is the value on
    // arrival, not the answer.
    std::vector<TMessage> Seen;
    TColor Fill = clGreen;

protected:
    void WndProc(TMessage& m) override {
        Seen.push_back(m);
        TGraphicControl::WndProc(m);
    }
    // Draws in the control's own coordinates: the client rectangle starts at 0, 0 although the
    // pixels land on the parent at the control's Left and Top.
    void Paint() override {
        GetCanvas()->GetBrush()->SetColor(Fill);
        GetCanvas()->FillRect(GetClientRect());
    }
};

// A hook in the way components subclass a control: it keeps the procedure
// it replaced, calls it on, and puts it back only while it is still the
// control's procedure.
class THook {
public:
    // Keeps a reference to the log, and Install binds a procedure to this object's address. Both
    // the log and the hook must therefore stay alive and in place for as long as the control can
    // still reach Proc.
    THook(TControl* control, std::string name, std::vector<std::string>& log)
        : FControl(control), FName(std::move(name)), FLog(log) {}
    // The current procedure has to be read before the new one is set. The other way round
    // FPrevious would be this hook's own Proc, which would then call itself without end.
    void Install() {
        FMine = TWndMethod(this, &THook::Proc);
        FPrevious = FControl->GetWindowProc();
        FControl->SetWindowProc(FMine);
    }
    // Switches the logging off first, whatever follows. If another hook was installed on top, the
    // control's procedure is no longer FMine and nothing is put back: that other hook still calls
    // this Proc, which stays in the chain as a silent link.
    void Remove() {
        FActive = false;
        if (FControl->GetWindowProc() == FMine) FControl->SetWindowProc(FPrevious);
    }
    const TWndMethod& Mine() const { return FMine; }

private:
    // Logs before passing on, so of two chained hooks the one installed last writes its name
    // first. The message goes on to FPrevious even when the hook is inactive; without that, a
    // removed hook still in the chain would cut off the control.
    void Proc(TMessage& m) {
        if (FActive && m.Msg == WM_USER + 7) FLog.push_back(FName);
        FPrevious(m);
    }
    TControl* FControl;
    std::string FName;
    std::vector<std::string>& FLog;
    TWndMethod FMine;
    TWndMethod FPrevious;
    bool FActive = true;
};

// std::count returns a signed difference type; the cast to int lets the tests compare the result
// with plain int literals.
int CountOf(const std::vector<UINT>& seen, UINT msg) {
    return static_cast<int>(std::count(seen.begin(), seen.end(), msg));
}

// Gives each test a shown form of 300 x 200 with a probe of 100 x 50 at 20, 30. The pixel
// positions and rectangles expected in the tests are worked out from these sizes, so changing them
// here changes the expected numbers there.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Form = new TForm(nullptr);
        Form->SetBounds(10, 10, 300, 200);
        Probe = new TProbe(Form);
        Probe->SetParent(Form);
        Probe->SetBounds(20, 30, 100, 50);
        Form->Show();
        // Lets the messages that showing the form has queued be handled now, so that they do not
        // turn up in the middle of a test.
        Application->ProcessMessages();
    }
    // Runs after the test's local variables are gone. Deleting the form can still send messages,
    // so a test whose window procedure captures locals by reference puts the old procedure back
    // before it ends. The probe is owned by the form and goes with it.
    void TearDown() override {
        delete Form;
        Application->ProcessMessages();
    }
    TForm* Form = nullptr;
    TProbe* Probe = nullptr;
};

TEST_F(ControlsTest, AMouseClickArrivesAsButtonMessagesAndClicks) {
    int clicks = 0;
    // A position no click in the test can give, so the comparison with 10, 12 fails if OnMouseDown
    // did not run.
    TPoint down{-1, -1};
    Probe->OnClick = [&](TObject*) { ++clicks; };
    Probe->OnMouseDown = [&](TObject*, TMouseButton button, TShiftState, int x, int y) {
        EXPECT_EQ(button, TMouseButton::mbLeft);
        down = {x, y};
    };
    Click(Probe, 10, 12);
    auto downAt = std::find(Probe->Seen.begin(), Probe->Seen.end(), WM_LBUTTONDOWN);
    auto upAt = std::find(Probe->Seen.begin(), Probe->Seen.end(), WM_LBUTTONUP);
    // Both messages must have been found before their positions are compared: a missing release
    // would give the end iterator, which lies after any press and would pass the order check.
    ASSERT_NE(downAt, Probe->Seen.end());
    ASSERT_NE(upAt, Probe->Seen.end());
    EXPECT_LT(downAt, upAt);
    EXPECT_EQ(down, (TPoint{10, 12}));
    EXPECT_EQ(clicks, 1);
}

// A windowless control that keeps the mouse while a button is down (as a
// navigator's buttons do).
class TCapturingDot : public TDot {
public:
    explicit TCapturingDot(TComponent* owner) : TDot(owner) {
        // Assigns the whole set, so these two flags replace whatever the base class had put in
        // ControlStyle.
        ControlStyle = {TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csClickEvents};
    }
};

// A click whose handler raises (a command that failed) still ends the
// capture: the next click goes to the control under the pointer.
TEST_F(ControlsTest, AClickWhoseHandlerRaisesLetsTheMouseGo) {
    auto* falha = new TCapturingDot(Form);
    falha->SetParent(Form);
    falha->SetBounds(150, 30, 40, 40);
    auto* outra = new TCapturingDot(Form);
    outra->SetParent(Form);
    outra->SetBounds(200, 30, 40, 40);
    int cliques = 0;
    // EAbort ends the handler like any other exception but brings up no message box, so the test
    // needs no responder to answer one.
    falha->OnClick = [](TObject*) { throw EAbort("falhou"); };
    outra->OnClick = [&cliques](TObject*) { ++cliques; };
    Click(falha);
    // Were the capture still held, the next click would be routed to the first control although
    // the pointer is over the second, and cliques would stay 0.
    EXPECT_EQ(GetCaptureControl(), nullptr);
    Click(outra);
    EXPECT_EQ(cliques, 1);
}

TEST_F(ControlsTest, AReplacedWindowProcSeesMessagesFirstAndCanSwallowThem) {
    std::vector<UINT> hookSeen;
    // A copy of the procedure, which the lambda calls to pass messages on and which is set again
    // at the end.
    const TWndMethod previous = Probe->GetWindowProc();
    Probe->SetWindowProc(TWndMethod([&](TMessage& m) {
        hookSeen.push_back(m.Msg);
        // Returning without calling previous stops the message here: neither the probe's WndProc
        // nor the OnMouseDown behind it runs. The release is passed on, yet makes no click because
        // the control took no press.
        if (m.Msg == WM_LBUTTONDOWN) return;   // swallowed
        previous(m);
    }));
    int mouseDowns = 0, clicks = 0;
    Probe->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++mouseDowns; };
    Probe->OnClick = [&](TObject*) { ++clicks; };
    Probe->Seen.clear();

    Click(Probe, 5, 5);

    EXPECT_EQ(CountOf(hookSeen, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(CountOf(hookSeen, WM_LBUTTONUP), 1);
    EXPECT_EQ(CountOf(Probe->Seen, WM_LBUTTONDOWN), 0);
    EXPECT_EQ(CountOf(Probe->Seen, WM_LBUTTONUP), 1);
    EXPECT_EQ(mouseDowns, 0);
    EXPECT_EQ(clicks, 0);   // no press, so no click
    Probe->SetWindowProc(previous);
    EXPECT_TRUE(Probe->GetWindowProc() == Probe->GetDefaultWindowProc());
}

// This equality is what THook::Remove relies on to tell whether its own procedure is still the
// control's.
TEST_F(ControlsTest, WindowProceduresCompareByObjectAndMethod) {
    const TWndMethod a(static_cast<TControl*>(Probe), &TControl::WndProc);
    const TWndMethod b(static_cast<TControl*>(Probe), &TControl::WndProc);
    const TWndMethod other(static_cast<TControl*>(Form), &TControl::WndProc);
    const TWndMethod lambda([](TMessage&) {});
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == Probe->GetDefaultWindowProc());
    EXPECT_FALSE(a == other);
    // A lambda offers no object and method to compare, so it equals a copy of its own TWndMethod
    // but not one made from another lambda, even when both bodies are the same.
    EXPECT_TRUE(lambda == TWndMethod(lambda));
    EXPECT_FALSE(lambda == TWndMethod([](TMessage&) {}));
}

// Seen by a procedure after it freed its control; kept outside it, since its
// own captures may be gone by then.
std::weak_ptr<int> gProcedureToken;
// Set by the procedure after the delete and read by the test once the send has returned. It is
// reset for each way of sending, so a true left by the first cannot pass for the second.
bool gProcedureHeld = false;

// A procedure that frees its control runs to its end: whoever sent the
// message holds the procedure, and lets it go afterwards.
TEST_F(ControlsTest, AProcedureThatFreesItsControlIsHeldUntilItReturns) {
    const std::pair<const char*, std::function<void(TWinControl*)>> ways[] = {
        {"Perform", [](TWinControl* c) { c->Perform(WM_USER); }},
        {"SendWindowMessage", [](TWinControl* c) { SendWindowMessage(c->GetHandle(), WM_USER, 0, 0); }},
    };
    for (const auto& [way, send] : ways) {
        SCOPED_TRACE(way);
        // The test does not delete this control itself: its window procedure does so when WM_USER
        // arrives.
        auto* victim = new TProbe(Form);
        victim->SetParent(Form);
        // The pointer is moved into the lambda, so afterwards the procedure and its copies hold
        // the only strong references. The weak pointer thus tells whether any copy of the
        // procedure is alive, which makes it valid inside the call and expired after it.
        auto token = std::make_shared<int>(0);
        gProcedureToken = token;
        gProcedureHeld = false;
        victim->SetWindowProc(TWndMethod(
            [victim, previous = victim->GetWindowProc(), token = std::move(token)](TMessage& m) {
                // Messages other than WM_USER go to the procedure read in the capture list, which
                // is evaluated before SetWindowProc replaces it.
                if (m.Msg != WM_USER) return previous(m);
                delete victim;
                // With the control deleted, this line touches globals alone and none of the
                // captures.
                gProcedureHeld = !gProcedureToken.expired();
            }));
        send(victim);
        EXPECT_TRUE(gProcedureHeld);
        EXPECT_TRUE(gProcedureToken.expired());
    }
}

// The parameter tells whether the hook installed last is removed first.
class HookOrderTest : public ControlsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HookOrderTest, TwoHooksChainAndUnhook) {
    const bool removeTopFirst = GetParam();
    std::vector<std::string> log;
    THook first(Probe, "first", log), second(Probe, "second", log);
    first.Install();
    second.Install();

    Probe->Perform(WM_USER + 7);
    // The second hook was installed over the first, so it logs first and then calls it; the first
    // calls the probe's own procedure, which records the message once.
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(CountOf(Probe->Seen, WM_USER + 7), 1);

    if (removeTopFirst) {
        second.Remove();
        // Removing the top hook puts back what it had replaced, which is the first hook's
        // procedure.
        EXPECT_TRUE(Probe->GetWindowProc() == first.Mine());
        first.Remove();
        EXPECT_TRUE(Probe->GetWindowProc() == Probe->GetDefaultWindowProc());
    } else {
        // The first hook is no longer on top: it leaves the second in place.
        first.Remove();
        // The control's procedure is the second hook's, so the first one's Remove finds no match
        // and changes nothing but its own flag.
        EXPECT_TRUE(Probe->GetWindowProc() == second.Mine());
        second.Remove();
        // The second hook restores the procedure it found at Install, which is the first hook's,
        // though that one was already removed. The first is inactive by now and merely passes
        // messages on.
        EXPECT_TRUE(Probe->GetWindowProc() == first.Mine());
    }
    log.clear();
    Probe->Perform(WM_USER + 7);
    EXPECT_TRUE(log.empty());
    // Two in all, because Seen was not cleared after the first send: in either order of removal
    // the message still reaches the probe, while the log stays empty.
    EXPECT_EQ(CountOf(Probe->Seen, WM_USER + 7), 2);
    // The hooks live on this stack only.
    Probe->SetWindowProc(Probe->GetDefaultWindowProc());
}

INSTANTIATE_TEST_SUITE_P(BothOrders, HookOrderTest, ::testing::Bool());

TEST_F(ControlsTest, PropertyChangesRaiseTheirNotifications) {
    struct TCase {
        const char* Name;
        std::function<void(TProbe*)> Change;
        UINT Msg;
    };
    // The cases run on one probe and their changes add up: the probe is disabled and hidden from
    // the second case on. The checks after the loop count on Enabled being false and Text being
    // "abc".
    const TCase cases[] = {
        {"Enabled", [](TProbe* p) { p->SetEnabled(false); }, CM_ENABLEDCHANGED},
        {"Visible", [](TProbe* p) { p->SetVisible(false); }, CM_VISIBLECHANGED},
        {"Text", [](TProbe* p) { p->SetText("abc"); }, CM_TEXTCHANGED},
        {"Font", [](TProbe* p) { p->GetFont()->SetSize(14); }, CM_FONTCHANGED},
        {"Color", [](TProbe* p) { p->SetColor(clRed); }, CM_COLORCHANGED},
        {"ShowHint", [](TProbe* p) { p->SetShowHint(true); }, CM_SHOWHINTCHANGED},
        {"Cursor", [](TProbe* p) { p->SetCursor(crHandPoint); }, CM_CURSORCHANGED},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Probe->Seen.clear();
        c.Change(Probe);
        EXPECT_EQ(CountOf(Probe->Seen, c.Msg), 1);
    }
    // Setting a property to the value it has raises nothing.
    Probe->Seen.clear();
    Probe->SetEnabled(false);
    Probe->SetText("abc");
    // Looks at the notifications from CM_BASE upwards and leaves ordinary window messages out,
    // since those may arrive for other reasons.
    EXPECT_TRUE(std::none_of(Probe->Seen.begin(), Probe->Seen.end(), [](UINT m) { return m >= CM_BASE; }));
    EXPECT_FALSE(Probe->GetWidget()->isEnabled());
    // Asked relative to the form, so the answer depends on the probe being hidden and not on
    // whether the form itself is on the screen.
    EXPECT_FALSE(Probe->GetWidget()->isVisibleTo(Form->GetWidget()));
}

TEST_F(ControlsTest, ChildrenFollowTheirParentsFontAndColorUntilTheyGetTheirOwn) {
    auto* child = new TProbe(Form);
    child->SetParent(Probe);
    Probe->GetFont()->SetStyle({TFontStyle::fsBold});
    EXPECT_TRUE(child->GetFont()->GetStyle().Contains(TFontStyle::fsBold));
    EXPECT_TRUE(child->GetParentFont());
    // A lower bound, because Seen also holds what the child received when it was given its parent.
    EXPECT_GE(CountOf(child->Seen, CM_PARENTFONTCHANGED), 1);

    Probe->SetColor(clYellow);
    EXPECT_EQ(child->GetColor(), clYellow);
    // Setting a colour of its own clears the child's ParentColor, so the parent's change to lime
    // below no longer reaches it.
    child->SetColor(clAqua);
    Probe->SetColor(clLime);
    EXPECT_EQ(child->GetColor(), clAqua);
    EXPECT_FALSE(child->GetParentColor());
}

TEST_F(ControlsTest, EnteringAndLeavingAWindowRaisesMouseNotifications) {
    std::vector<LPARAM> formSaw;
    const TWndMethod previous = Form->GetWindowProc();
    Form->SetWindowProc(TWndMethod([&](TMessage& m) {
        if (m.Msg == CM_MOUSEENTER) formSaw.push_back(m.LParam);
        previous(m);
    }));
    EnterWidget(Probe);
    LeaveWidget(Probe);
    EXPECT_EQ(CountOf(Probe->Seen, CM_MOUSEENTER), 1);
    EXPECT_EQ(CountOf(Probe->Seen, CM_MOUSELEAVE), 1);
    // The parent hears of it too, with the control that was entered.
    ASSERT_EQ(formSaw.size(), 1u);
    // The message carries the address as a TControl pointer. The cast gives the same base address
    // before it becomes an integer; a derived pointer need not have the same value.
    EXPECT_EQ(formSaw[0], reinterpret_cast<LPARAM>(static_cast<TControl*>(Probe)));
    Form->SetWindowProc(previous);
}

TEST_F(ControlsTest, ACustomControlPaintsItselfThroughItsCanvas) {
    Probe->SetColor(clWhite);
    Probe->PaintWith = [](TCanvas* canvas) {
        canvas->GetBrush()->SetColor(clRed);
        canvas->FillRect(Rect(0, 0, 40, 20));
        canvas->GetPen()->SetColor(clBlue);
        // The brush is still red from the fill above. Without the clear style Rectangle would fill
        // its inside, and the pixel at 70, 25 would not stay white.
        canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
        canvas->Rectangle(50, 5, 90, 45);
        canvas->GetPen()->SetColor(clBlack);
        canvas->MoveTo(0, 30);
        canvas->LineTo(40, 30);
        canvas->SetPixel(45, 48, clLime);
    };
    // The rectangle from 50, 5 to 90, 45 leaves out its right and bottom edges, so its last
    // outline pixel is 89, 44. In the same way the fill to 40, 20 ends at 39, 19.
    const QImage image = SaveGrab(Probe, "custom-control");
    ASSERT_EQ(image.width(), 100);
    ASSERT_EQ(image.height(), 50);
    EXPECT_EQ(PixelAt(image, 0, 0), clRed);
    EXPECT_EQ(PixelAt(image, 39, 19), clRed);
    EXPECT_EQ(PixelAt(image, 40, 20), clWhite);   // right and bottom edges stay out
    EXPECT_EQ(PixelAt(image, 50, 5), clBlue);
    EXPECT_EQ(PixelAt(image, 89, 44), clBlue);
    EXPECT_EQ(PixelAt(image, 90, 45), clWhite);
    EXPECT_EQ(PixelAt(image, 70, 25), clWhite);    // a clear brush leaves the inside
    EXPECT_EQ(PixelAt(image, 0, 30), clBlack);
    EXPECT_EQ(PixelAt(image, 39, 30), clBlack);
    EXPECT_EQ(PixelAt(image, 40, 30), clWhite);    // the end point is not drawn
    EXPECT_EQ(PixelAt(image, 45, 48), clLime);
}

TEST_F(ControlsTest, AGraphicControlPaintsOnItsParentAndGetsItsMouseMessages) {
    Form->SetColor(clWhite);
    auto* dot = new TDot(Form);
    dot->SetParent(Form);
    dot->SetBounds(150, 20, 40, 30);
    std::vector<UINT> formSaw;
    const TWndMethod previous = Form->GetWindowProc();
    Form->SetWindowProc(TWndMethod([&](TMessage& m) {
        formSaw.push_back(m.Msg);
        previous(m);
    }));

    const QImage image = SaveGrab(Form, "graphic-control");
    // The dot covers 150 to 189 across and 20 to 49 down, as its left 150 plus width 40 is the
    // first column outside; hence green at 189, 49 and white at 190, 50.
    EXPECT_EQ(PixelAt(image, 150, 20), clGreen);
    EXPECT_EQ(PixelAt(image, 189, 49), clGreen);
    EXPECT_EQ(PixelAt(image, 190, 50), clWhite);

    int clicks = 0;
    dot->OnClick = [&](TObject*) { ++clicks; };
    Click(dot, 5, 6);
    auto down = std::find_if(dot->Seen.begin(), dot->Seen.end(),
                             [](const TMessage& m) { return m.Msg == WM_LBUTTONDOWN; });
    ASSERT_NE(down, dot->Seen.end());
    // The position is in the dot's coordinates, although the form's window took the press at 155,
    // 26.
    EXPECT_EQ(LParamToPoint(down->LParam), (TPoint{5, 6}));
    EXPECT_EQ(clicks, 1);
    // The parent's procedure saw the press and passed it to the child.
    EXPECT_EQ(CountOf(formSaw, WM_LBUTTONDOWN), 1);

    dot->Seen.clear();
    // The point 160, 30 lies inside the dot and 10, 150 outside it. The first move brings the
    // enter and the one WM_MOUSEMOVE; the second brings the leave and is not passed on as a move.
    MoveMouse(Form, 160, 30);
    MoveMouse(Form, 10, 150);
    auto saw = [&](UINT msg) {
        return std::count_if(dot->Seen.begin(), dot->Seen.end(), [msg](const TMessage& m) { return m.Msg == msg; });
    };
    EXPECT_EQ(saw(CM_MOUSEENTER), 1);
    EXPECT_EQ(saw(CM_MOUSELEAVE), 1);
    EXPECT_EQ(saw(WM_MOUSEMOVE), 1);
    Form->SetWindowProc(previous);
}

TEST_F(ControlsTest, ExceptionsFromEventHandlersAreShownByTheApplication) {
    TResponderScope scope;
    Application->SetTitle("Quorvia");
    Probe->OnClick = [](TObject*) { throw EConvertError("Valor inválido"); };
    Click(Probe, 5, 5);
    ASSERT_EQ(scope.Responder.Messages.size(), 1u);
    // The text shown ends in a full stop that the exception's message does not have.
    EXPECT_EQ(scope.Responder.Messages[0].Text, "Valor inválido.");
    EXPECT_EQ(scope.Responder.Messages[0].Caption, "Quorvia");
    EXPECT_EQ(scope.Responder.Messages[0].DlgType, TMsgDlgType::mtError);
    // EAbort is silent.
    Probe->OnClick = [](TObject*) { throw EAbort("x"); };
    Click(Probe, 5, 5);
    // Still the one message of the conversion error, so the second click added none.
    EXPECT_EQ(scope.Responder.Messages.size(), 1u);
}

TEST_F(ControlsTest, AlignedChildrenShareTheClientAreaAndAnchorsKeepTheirDistances) {
    auto* top = new TProbe(Form);
    top->SetParent(Form);
    top->SetHeight(30);
    top->SetAlign(TAlign::alTop);
    auto* client = new TProbe(Form);
    client->SetParent(Form);
    // Created before the bottom control and yet given what top and bottom leave over: 200 less 30
    // and 20 is a height of 150, from 30 to 180. The order of creation does not decide who gets
    // the rest.
    client->SetAlign(TAlign::alClient);
    auto* bottom = new TProbe(Form);
    bottom->SetParent(Form);
    bottom->SetHeight(20);
    bottom->SetAlign(TAlign::alBottom);
    auto* anchored = new TDot(Form);
    anchored->SetParent(Form);
    anchored->SetBounds(250, 10, 40, 10);
    // Anchored right and not left, the control keeps its width and its distance to the right edge.
    // That is 300 - 290 = 10, so in a form 400 wide its left becomes 400 - 10 - 40 = 350.
    anchored->SetAnchors({TAnchorKind::akTop, TAnchorKind::akRight});

    EXPECT_EQ(top->GetBoundsRect(), Rect(0, 0, 300, 30));
    EXPECT_EQ(bottom->GetBoundsRect(), Rect(0, 180, 300, 200));
    EXPECT_EQ(client->GetBoundsRect(), Rect(0, 30, 300, 180));

    Form->SetBounds(10, 10, 400, 300);
    EXPECT_EQ(top->GetBoundsRect(), Rect(0, 0, 400, 30));
    EXPECT_EQ(bottom->GetBoundsRect(), Rect(0, 280, 400, 300));
    EXPECT_EQ(client->GetBoundsRect(), Rect(0, 30, 400, 280));
    EXPECT_EQ(anchored->GetLeft(), 350);
    // QRect takes a width and a height where Rect takes right and bottom: 280 - 30 gives the 250.
    // This checks that the Qt widget moved along with the control's bounds.
    EXPECT_EQ(client->GetWidget()->geometry(), QRect(0, 30, 400, 250));
}

TEST_F(ControlsTest, TheChildListNotificationsComeBeforeAndAfterEachChange) {
    // Which message came, for which child, and whether the child was in the
    // list at that moment.
    std::vector<std::tuple<UINT, LPARAM, bool>> log;
    const TWndMethod previous = Probe->GetWindowProc();
    Probe->SetWindowProc(TWndMethod([&](TMessage& m) {
        if (m.Msg == CM_CONTROLLISTCHANGE || m.Msg == CM_CONTROLCHANGE) {
            auto* child = reinterpret_cast<TControl*>(m.WParam);
            // The test against Probe itself keeps the flag to real children, so that a control
            // counted as containing itself could not make it true.
            log.emplace_back(m.Msg, m.LParam, Probe->ContainsControl(child) && child != Probe);
        }
        previous(m);
    }));
    auto* child = new TDot(Form);
    child->SetParent(Probe);
    child->SetParent(nullptr);
    using E = std::tuple<UINT, LPARAM, bool>;
    // LParam is 1 for an insertion and 0 for a removal. The list message is the outer one of each
    // pair, sent while the child is not in the list; CM_CONTROLCHANGE is sent while it is.
    EXPECT_EQ(log, (std::vector<E>{E{CM_CONTROLLISTCHANGE, 1, false}, E{CM_CONTROLCHANGE, 1, true},
                                   E{CM_CONTROLCHANGE, 0, true}, E{CM_CONTROLLISTCHANGE, 0, false}}));
    Probe->SetWindowProc(previous);
    delete child;
}

TEST_F(ControlsTest, RecreatingTheWindowKeepsTheProcedureAndTheText) {
    Probe->SetText("texto");
    const HWND before = Probe->GetHandle();
    std::vector<UINT> hooked;
    const TWndMethod previous = Probe->GetWindowProc();
    Probe->SetWindowProc(TWndMethod([&](TMessage& m) {
        if (m.Msg == WM_CREATE || m.Msg == WM_DESTROY) hooked.push_back(m.Msg);
        previous(m);
    }));
    Probe->RecreateWnd();
    EXPECT_NE(Probe->GetHandle(), before);
    // The old handle serves here as a mere key: after the recreation it no longer leads to a
    // control, and the new one leads to the probe.
    EXPECT_EQ(TWinControl::FindControl(before), nullptr);
    EXPECT_EQ(TWinControl::FindControl(Probe->GetHandle()), Probe);
    // The replaced procedure belongs to the control and not to its window, so it sees the old
    // window go and the new one come, in that order.
    EXPECT_EQ(hooked, (std::vector<UINT>{WM_DESTROY, WM_CREATE}));
    EXPECT_EQ(Probe->GetText(), "texto");
    EXPECT_TRUE(Probe->GetWidget()->isVisible());
    Probe->SetWindowProc(previous);
}

// A control's text reads back whole whatever its length, around the sizes
// a read may take at once, and with characters of several bytes across
// them; a window procedure answering WM_GETTEXT itself is the text's source.
TEST_F(ControlsTest, TextsReadBackWholeWhateverTheirLength) {
    auto* edit = new TEdit(Form);
    edit->SetParent(Form);
    auto* dot = new TDot(Form);
    dot->SetParent(Form);
    std::vector<std::string> texts;
    for (size_t n : {0, 1, 254, 255, 256, 257, 1000}) texts.push_back(std::string(n, 'a'));
    // The tail is five bytes, two for each accented letter and one for the o. With 253 letters
    // before it the first accented letter takes bytes 253 and 254, so a read cut after 254 bytes
    // would split it; the other lengths shift the split by one.
    for (size_t n : {253, 254, 255}) texts.push_back(std::string(n, 'b') + "ção");
    const std::pair<const char*, TControl*> controls[] = {{"custom", Probe}, {"edit", edit}, {"graphic", dot}};
    for (const auto& [what, control] : controls)
        for (const std::string& text : texts) {
            control->SetText(text);
            EXPECT_EQ(control->GetText(), text) << what << ", " << text.size() << " bytes";
        }
    std::string answered(300, 'z');
    const TWndMethod previous = Probe->GetWindowProc();
    Probe->SetWindowProc(TWndMethod([&](TMessage& m) {
        if (m.Msg == WM_GETTEXTLENGTH) {
            // The length leaves out the terminating null, while the size passed in WParam with
            // WM_GETTEXT includes it. For 300 bytes a buffer of 301 is needed, and the copy below
            // takes at most WParam - 1 bytes before writing the null.
            m.Result = static_cast<LRESULT>(answered.size());
            return;
        }
        if (m.Msg == WM_GETTEXT) {
            const size_t n = std::min(answered.size(), static_cast<size_t>(m.WParam) - 1);
            std::copy_n(answered.data(), n, reinterpret_cast<char*>(m.LParam));
            reinterpret_cast<char*>(m.LParam)[n] = '\0';
            m.Result = static_cast<LRESULT>(n);
            return;
        }
        previous(m);
    }));
    // The list copies answered before the loop starts, so assigning to it inside is harmless. The
    // procedure captured it by reference and answers with the new text each time, ending with an
    // empty one.
    for (const std::string& text : {answered, std::string("curto"), std::string()}) {
        answered = text;
        EXPECT_EQ(Probe->GetText(), text) << text.size() << " bytes answered";
    }
    Probe->SetWindowProc(previous);
}

TEST_F(ControlsTest, AFormReleasedByItsOwnButtonGoesOnceItsMessagesAreHandled) {
    // Without an owner and not deleted by the test: the Release in the button's handler is what
    // frees it.
    auto* other = new TForm(nullptr);
    auto* button = new TButton(other);
    button->SetParent(other);
    bool destroyed = false;
    other->AfterConstruction();
    other->OnDestroy = [&](TObject*) { destroyed = true; };
    button->OnClick = [&](TObject*) { other->Release(); };
    other->Show();
    Click(button);
    // Release only asks for the deletion. Freeing the form at once would destroy the button while
    // its own click handler is still running, so the form goes when messages are next processed.
    EXPECT_FALSE(destroyed);
    Application->ProcessMessages();
    EXPECT_TRUE(destroyed);
}

TEST_F(ControlsTest, HintsAskTheControlAndFeedTheApplication) {
    Probe->SetHint("Localiza|Localiza o aluno pelo número");
    Probe->SetShowHint(true);
    THintInfo seen;
    const TWndMethod previous = Probe->GetWindowProc();
    Probe->SetWindowProc(TWndMethod([&](TMessage& m) {
        // LParam points to a record that belongs to the sender, so it is copied. The copy is made
        // before the control's own procedure runs and shows what the application had filled in:
        // the part of the hint before the bar, and its own hint colour.
        if (m.Msg == CM_HINTSHOW) seen = *reinterpret_cast<THintInfo*>(m.LParam);
        previous(m);
    }));
    std::string applicationHint;
    Application->OnHint = [&](TObject*) { applicationHint = Application->GetHint(); };
    QWidget* widget = Probe->GetWidget();
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
    // Delivered directly and handled before the call returns, so the test need not wait for the
    // tool tip delay.
    QCoreApplication::sendEvent(widget, &help);
    EXPECT_EQ(seen.HintControl, Probe);
    EXPECT_EQ(seen.HintStr, "Localiza");
    EXPECT_EQ(seen.HintColor, Application->GetHintColor());
    Probe->Seen.clear();
    MoveMouse(Probe, 6, 6);
    EXPECT_EQ(CountOf(Probe->Seen, WM_MOUSEMOVE), 1);
    EXPECT_EQ(Application->GetHint(), "Localiza o aluno pelo número");
    EXPECT_EQ(applicationHint, "Localiza o aluno pelo número");
    // The application outlives this test, and the handler writes to a local string, so it has to
    // be taken off here.
    Application->OnHint = nullptr;
    Probe->SetWindowProc(previous);
}

// A 3D frame of some width: each ring has the top colour along the top and
// down the left, the bottom colour down the right and along the bottom
// (with the two corners it shares); the rectangle comes back inside the
// frame and the inside is left alone.
TEST(Frame3DTest, RingsTakeTheirColoursAndTheRectangleShrinks) {
    for (int width = 1; width <= 3; ++width) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        TBitmap bitmap;
        bitmap.SetSize(40, 30);
        TCanvas* canvas = bitmap.GetCanvas();
        canvas->GetBrush()->SetColor(clWhite);
        canvas->FillRect(Rect(0, 0, 40, 30));
        TRect rect = Rect(5, 4, 35, 26);
        Frame3D(canvas, rect, clRed, clBlue, width);
        // The rectangle is passed by reference and comes back smaller by the width on each side:
        // for width 3 it goes from 5, 4, 35, 26 to 8, 7, 32, 23.
        EXPECT_EQ(rect, Rect(5 + width, 4 + width, 35 - width, 26 - width));
        for (int ring = 0; ring < width; ++ring) {
            // The last column and row of a ring, right and bottom being exclusive: 34 and 25 for
            // the outer ring, 32 and 23 for the third. The corners at r, t and l, b are checked as
            // the bottom colour, so the top colour ends one pixel before each.
            const int l = 5 + ring, t = 4 + ring, r = 34 - ring, b = 25 - ring;
            EXPECT_EQ(canvas->GetPixel(l, t), clRed);
            EXPECT_EQ(canvas->GetPixel(r - 1, t), clRed);
            EXPECT_EQ(canvas->GetPixel(l, b - 1), clRed);
            EXPECT_EQ(canvas->GetPixel(r, t), clBlue);
            EXPECT_EQ(canvas->GetPixel(l, b), clBlue);
            EXPECT_EQ(canvas->GetPixel(r, b), clBlue);
            EXPECT_EQ(canvas->GetPixel(20, b), clBlue);
            EXPECT_EQ(canvas->GetPixel(r, 15), clBlue);
        }
        // The first and last pixels inside the frame, 8, 7 and 31, 22 for width 3, followed by the
        // pixels diagonally just outside it; a frame drawn one pixel too thick or too large would
        // colour one of them.
        EXPECT_EQ(canvas->GetPixel(5 + width, 4 + width), clWhite);
        EXPECT_EQ(canvas->GetPixel(34 - width, 25 - width), clWhite);
        EXPECT_EQ(canvas->GetPixel(4, 3), clWhite);
        EXPECT_EQ(canvas->GetPixel(35, 26), clWhite);
    }
}

}  // namespace
