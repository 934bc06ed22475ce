// The API functions: messages sent and posted to window handles, the queue
// PeekMessage looks into, window procedures, hidden windows, timers and
// drawing on device contexts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "gui/GuiTest.h"
#include "gui/StdCtrls.h"
#include "win/Windows.h"

using namespace guitest;

namespace {

// A window that records the messages it gets.
class TRecorder : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // Copies in order of arrival, taken before the inherited procedure sees the message.
    std::vector<TMessage> Seen;

protected:
    // Messages from WM_USER to WM_USER + 99 stop here and answer WParam + 1, which lets a sender
    // prove that this procedure produced the result. A timer message is recorded too but still
    // goes on to the inherited procedure, like everything else.
    void WndProc(TMessage& m) override {
        if (m.Msg >= WM_USER && m.Msg < WM_USER + 100) {
            Seen.push_back(m);
            m.Result = static_cast<LRESULT>(m.WParam + 1);
            return;
        }
        if (m.Msg == WM_TIMER) Seen.push_back(m);
        TCustomControl::WndProc(m);
    }
};

// Each test gets a fresh form with two recording children. Two are needed to show that a message
// filtered or posted by handle concerns one window and not its sibling.
class WindowsTest : public ::testing::Test {
protected:
    // Both children belong to the form, which frees them. Running the queue once after Show
    // handles what showing the form posted, so that the tests start with their own messages.
    void SetUp() override {
        Form = new TForm(nullptr);
        Recorder = new TRecorder(Form);
        Recorder->SetParent(Form);
        Other = new TRecorder(Form);
        Other->SetParent(Form);
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        delete Form;
        // Nothing stays queued for the next test.
        TMsg msg;
        // A null window and a zero message range filter nothing out, so this empties the queue,
        // including messages a test left there.
        while (PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    TForm* Form = nullptr;
    TRecorder* Recorder = nullptr;
    // Null once a test has deleted this child itself.
    TRecorder* Other = nullptr;
};

TEST_F(WindowsTest, SendMessageRunsTheProcedureNowAndReturnsItsResult) {
    // The recorder adds one to WParam, so 41 comes back as 42, and the message is in Seen without
    // the loop having run.
    EXPECT_EQ(SendMessage(Recorder->GetHandle(), WM_USER + 1, 41, 0), 42);
    ASSERT_EQ(Recorder->Seen.size(), 1u);
    EXPECT_EQ(SendMessage(nullptr, WM_USER + 1, 0, 0), 0);
    EXPECT_TRUE(IsWindow(Recorder->GetHandle()));
    EXPECT_EQ(GetParent(Recorder->GetHandle()), Form->GetHandle());
}

// Three messages are queued, for a, b and a again. Peeking by window and by message number must
// find the later ones behind the first, and only PM_REMOVE may shorten the queue.
TEST_F(WindowsTest, PeekMessageLooksIntoTheQueueWithAndWithoutTakingOut) {
    const HWND a = Recorder->GetHandle(), b = Other->GetHandle();
    ASSERT_TRUE(PostMessage(a, WM_USER + 1, 1, 0));
    ASSERT_TRUE(PostMessage(b, WM_USER + 2, 2, 0));
    ASSERT_TRUE(PostMessage(a, WM_USER + 3, 3, 0));
    EXPECT_TRUE(Recorder->Seen.empty());   // nothing runs before the loop

    TMsg msg;
    ASSERT_TRUE(PeekMessage(msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    ASSERT_TRUE(PeekMessage(msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);   // still there
    ASSERT_TRUE(PeekMessage(msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    // The range WM_USER + 3 to WM_USER + 3 passes over the older message for a and takes out just
    // the third. The first two stay queued, so the loop below delivers one message to each
    // recorder.
    ASSERT_TRUE(PeekMessage(msg, a, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a);
    EXPECT_FALSE(PeekMessage(msg, a, WM_USER + 3, WM_USER + 3, PM_NOREMOVE));

    Application->ProcessMessages();
    ASSERT_EQ(Recorder->Seen.size(), 1u);
    EXPECT_EQ(Recorder->Seen[0].Msg, WM_USER + 1u);
    ASSERT_EQ(Other->Seen.size(), 1u);
    EXPECT_FALSE(PeekMessage(msg, nullptr, 0, 0, PM_NOREMOVE));
}

// The message is posted while the window lives and the window is deleted before the loop runs, so
// delivery has to cope with a handle whose window is gone.
TEST_F(WindowsTest, MessagesForAWindowThatWentAwayAreDropped) {
    const HWND gone = Other->GetHandle();
    ASSERT_TRUE(PostMessage(gone, WM_USER + 1, 0, 0));
    delete Other;
    Other = nullptr;
    Application->ProcessMessages();
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(PostMessage(gone, WM_USER + 1, 0, 0));
}

TEST_F(WindowsTest, WindowProceduresChainThroughTheirHandles) {
    const HWND h = Recorder->GetHandle();
    std::vector<UINT> hooked;
    // Declared before the hook, which captures it by reference, because its value is known only
    // when SetWindowProc returns. A copy taken by the hook would stay empty.
    TWndMethod previous;
    const TWndMethod hook([&](TMessage& m) {
        hooked.push_back(m.Msg);
        m.Result = CallWindowProc(previous, h, m.Msg, m.WParam, m.LParam);
    });
    previous = SetWindowProc(h, hook);
    EXPECT_TRUE(previous == Recorder->GetDefaultWindowProc());
    EXPECT_TRUE(GetWindowProc(h) == hook);
    // The hook notes the message and passes it to the recorder's own procedure, whose 9 + 1
    // travels back through m.Result as 10.
    EXPECT_EQ(SendMessage(h, WM_USER + 5, 9, 0), 10);
    EXPECT_EQ(hooked, std::vector<UINT>{WM_USER + 5});
    // The old procedure must be back before the test ends: the hook refers to locals of this
    // function, while the window lives on until TearDown.
    EXPECT_TRUE(SetWindowProc(h, previous) == hook);
    EXPECT_EQ(DefWindowProc(h, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(WindowsTest, AHiddenWindowReceivesWhatIsPostedToIt) {
    std::vector<TMessage> got;
    // The handler writes into a local vector, so the window is released below before that vector
    // goes out of scope.
    const HWND hidden = AllocateHWnd(TWndMethod([&](TMessage& m) { got.push_back(m); }));
    ASSERT_TRUE(IsWindow(hidden));
    PostMessage(hidden, CM_BASE + 82, 0, 1234);
    Application->ProcessMessages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].LParam, 1234);
    DeallocateHWnd(hidden);
    EXPECT_FALSE(IsWindow(hidden));
}

TEST_F(WindowsTest, TimersTickUntilKilled) {
    const HWND h = Recorder->GetHandle();
    ASSERT_EQ(SetTimer(h, 7, 5), 7u);
    // Ticks arrive through the message loop, so it has to be turned by hand. The cap of 200 passes
    // keeps the loop from repeating without end if too few ticks come.
    for (int i = 0; i < 200 && Recorder->Seen.size() < 2; ++i) Application->HandleMessage();
    KillTimer(h, 7);
    // At least two, not exactly two, since a single pass may deliver more than one message.
    ASSERT_GE(Recorder->Seen.size(), 2u);
    EXPECT_EQ(Recorder->Seen[0].Msg, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(Recorder->Seen[0].WParam, 7u);
    // The timer is already gone, so a second kill reports failure.
    EXPECT_FALSE(KillTimer(h, 7));
}

TEST_F(WindowsTest, SystemValuesComeFromTheScreenAndTheLastInput) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), Screen->GetWidth());
    EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 0);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), static_cast<COLORREF>(ColorToRGB(clBtnFace)));
    PressKey(Form, VK_SHIFT, Qt::ShiftModifier);
    auto* edit = new TEdit(Form);
    edit->SetParent(Form);
    // The event carries the Shift modifier though its key is A. The key state follows the
    // modifiers of the latest key event, so the B without Shift below clears it. A negative value
    // means the key is down.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
    QCoreApplication::sendEvent(edit->GetWidget(), &press);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    QCoreApplication::sendEvent(edit->GetWidget(), &other);
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
}

TEST_F(WindowsTest, DrawingFunctionsWorkOnACanvasHandle) {
    TBitmap bitmap;
    bitmap.SetSize(20, 20);
    TCanvas* canvas = bitmap.GetCanvas();
    canvas->GetBrush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, 20, 20));
    HDC dc = canvas->GetHandle();
    TRect edge = Rect(0, 0, 10, 10);
    // BF_ADJUST shrinks the rectangle to what lies inside the edge. The sunken edge is two pixels
    // thick, so 0, 0, 10, 10 becomes 2, 2, 8, 8. Right and bottom are exclusive, which makes 9, 9
    // the last pixel of the edge.
    DrawEdge(dc, edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    EXPECT_EQ(edge, Rect(2, 2, 8, 8));
    EXPECT_EQ(canvas->GetPixel(0, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(canvas->GetPixel(9, 9), ColorToRGB(clBtnHighlight));

    // Drawing outside the clip rectangle changes nothing.
    const int saved = SaveDC(dc);
    // The fill covers 10 to 19 both ways, but the clip lets through only 12 to 15. Pixel 13, 13
    // turns black, while 11, 11 lies in the fill but outside the clip and stays white.
    IntersectClipRect(dc, 12, 12, 16, 16);
    PatBlt(dc, 10, 10, 10, 10, BLACKNESS);
    // Brings back the clip saved above; otherwise the copies to row 15 at the left edge would be
    // cut off.
    RestoreDC(dc, saved);
    EXPECT_EQ(canvas->GetPixel(13, 13), clBlack);
    EXPECT_EQ(canvas->GetPixel(11, 11), clWhite);

    // Copying with a raster operation.
    TBitmap source;
    source.SetSize(4, 4);
    source.GetCanvas()->GetBrush()->SetColor(clBlack);
    source.GetCanvas()->FillRect(Rect(0, 0, 4, 4));
    // The source is all black, so the inverted copy gives white and the plain copy beside it
    // black. Pixel 5, 16 comes from source pixel 1, 1, as that copy starts at 4, 15.
    BitBlt(canvas->GetHandle(), 0, 15, 4, 4, source.GetCanvas()->GetHandle(), 0, 0, NOTSRCCOPY);
    EXPECT_EQ(canvas->GetPixel(1, 16), clWhite);
    BitBlt(canvas->GetHandle(), 4, 15, 4, 4, source.GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
    EXPECT_EQ(canvas->GetPixel(5, 16), clBlack);

    // Starts empty, so any width found afterwards was put there by the measuring call.
    TRect text = Rect(0, 0, 0, 0);
    EXPECT_GT(DrawText(canvas->GetHandle(), "Turma", text, DT_CALCRECT | DT_SINGLELINE), 0);
    EXPECT_GT(text.Width(), 0);
    // The device is the bitmap, so its width is 20 and not that of the screen.
    EXPECT_EQ(GetDeviceCaps(canvas->GetHandle(), HORZRES), 20);
}

// Check boxes and radio buttons drawn inactive take the disabled colours:
// the inside of the box or circle is the active palette's base colour
// when active and the disabled one's when not.
TEST_F(WindowsTest, InactiveFrameControlsDrawInTheDisabledColours) {
    for (const UINT kind : {UINT(DFCS_BUTTONRADIO), UINT(DFCS_BUTTONCHECK)}) {
        TBitmap bitmap;
        bitmap.SetSize(26, 13);
        TCanvas* canvas = bitmap.GetCanvas();
        canvas->GetBrush()->SetColor(clBtnFace);
        canvas->FillRect(Rect(0, 0, 26, 13));
        // Two 13-pixel squares side by side, so a point in the second is the same point in the
        // first moved right by 13.
        TRect active = Rect(0, 0, 13, 13), inactive = Rect(13, 0, 26, 13);
        DrawFrameControl(canvas->GetHandle(), active, DFC_BUTTON, kind);
        DrawFrameControl(canvas->GetHandle(), inactive, DFC_BUTTON, kind | DFCS_INACTIVE);
        const QPalette palette = QApplication::palette();
        // Row 6 is the middle of 13, and column 3 is past the frame but short of the centre.
        EXPECT_EQ(canvas->GetPixel(3, 6), FromQColor(palette.color(QPalette::Active, QPalette::Base))) << kind;
        EXPECT_EQ(canvas->GetPixel(13 + 3, 6), FromQColor(palette.color(QPalette::Disabled, QPalette::Base)))
            << kind;
        // If the palette had the same base colour in both groups, the two checks above could not
        // tell the states apart.
        EXPECT_NE(canvas->GetPixel(3, 6), canvas->GetPixel(13 + 3, 6)) << kind;
    }
}

}  // namespace
