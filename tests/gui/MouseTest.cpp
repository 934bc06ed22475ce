// Mouse capture, and the menus and modal windows that take it away.
#include <gtest/gtest.h>

#include <optional>

#include "gui/DBCtrls.h"
#include "gui/Dialogs.h"
#include "gui/GuiTest.h"
#include "gui/ImgList.h"
#include "gui/Menus.h"

using namespace guitest;

namespace {

// Notes the messages it gets that a test is about.
template <typename Base>
class TMouseProbe : public Base {
public:
    using Base::Base;
    // Entries stand in order of arrival, the mouse ones with the position as the control received
    // it.
    std::vector<std::string> Log;

protected:
    void WndProc(TMessage& m) override {
        // The position is unpacked for every message but means something only for the three mouse
        // cases, which are the ones that use it.
        const TPoint p = LParamToPoint(m.LParam);
        switch (m.Msg) {
            case WM_LBUTTONDOWN: Log.push_back(Format("down %d,%d", p.X, p.Y)); break;
            case WM_LBUTTONUP: Log.push_back(Format("up %d,%d", p.X, p.Y)); break;
            case WM_MOUSEMOVE: Log.push_back(Format("move %d,%d", p.X, p.Y)); break;
            case WM_CANCELMODE: Log.push_back("cancelmode"); break;
            case WM_CAPTURECHANGED: Log.push_back("capturechanged"); break;
            default: break;
        }
        // The message is logged before the base handles it, so anything the handling sets off
        // comes later in the log: a press whose handler opens a message box reads "down", then
        // "cancelmode".
        Base::WndProc(m);
    }
};

class TGraphicProbe : public TMouseProbe<TGraphicControl> {
public:
    explicit TGraphicProbe(TComponent* owner) : TMouseProbe<TGraphicControl>(owner) {
        // With this style a press takes the capture and the release gives it up, without the test
        // calling SetMouseCapture.
        ControlStyle.Include(TControlStyleFlag::csCaptureMouse);
    }
};

// Two windowed probes sit on one form, A at x 10 and B at x 200, level with each other. Events are
// sent to one while the other may hold the capture, and each probe's Log tells who received them.
class MouseCaptureTest : public ::testing::Test {
protected:
    MouseCaptureTest() {
        Form.SetBounds(0, 0, 400, 300);
        A = Make<TMouseProbe<TCustomControl>>(10, 10);
        B = Make<TMouseProbe<TCustomControl>>(200, 10);
        Form.Show();
    }
    // The capture is shared by the whole program, so it is let go here, before the form and its
    // controls are destroyed, and cannot leak into the next test.
    ~MouseCaptureTest() override { ReleaseCaptureWindow(); }
    template <typename T>
    T* Make(int x, int y) {
        auto* c = new T(&Form);
        c->SetBounds(x, y, 100, 80);
        c->SetParent(&Form);
        return c;
    }
    TForm Form{nullptr};
    TMouseProbe<TCustomControl>* A;
    TMouseProbe<TCustomControl>* B;
};

TEST_F(MouseCaptureTest, TheHolderGetsEveryMouseMessageInItsOwnCoordinates) {
    A->SetMouseCapture(true);
    EXPECT_TRUE(A->GetMouseCapture());
    EXPECT_EQ(GetCaptureWindow(), A->GetHandle());
    // There are two views of the same capture: the window handle that holds it and the control it
    // is held for. They differ for a windowless control, as a later test shows.
    EXPECT_EQ(GetCaptureControl(), A);
    Click(B, 5, 6);
    MoveMouse(B, 7, 8);
    // B's (5, 6) is (195, 6) of A: B sits 190 pixels to the right.
    EXPECT_EQ(A->Log, (std::vector<std::string>{"down 195,6", "up 195,6", "move 197,8"}));
    EXPECT_TRUE(B->Log.empty());

    A->SetMouseCapture(false);
    EXPECT_EQ(GetCaptureWindow(), nullptr);
    A->Log.clear();
    Click(B, 5, 6);
    EXPECT_TRUE(A->Log.empty());
    EXPECT_EQ(B->Log, (std::vector<std::string>{"down 5,6", "up 5,6"}));
}

TEST_F(MouseCaptureTest, TakingTheCaptureAwayTellsTheHolder) {
    // Another window taking it: WM_CAPTURECHANGED.
    A->SetMouseCapture(true);
    B->SetMouseCapture(true);
    // Losing the capture to another window brings this one message, without the "cancelmode" that
    // a menu or modal window sends first.
    EXPECT_EQ(A->Log, (std::vector<std::string>{"capturechanged"}));
    EXPECT_FALSE(A->GetMouseCapture());

    // A menu opening or a modal window: WM_CANCELMODE, and the capture is gone.
    TResponderScope scope;
    auto* menu = new TPopupMenu(&Form);
    // The scripted responder answers the popup at once, so the empty menu does not block the test;
    // the same goes for ShowModal below.
    menu->Popup(0, 0);
    EXPECT_EQ(B->Log, (std::vector<std::string>{"cancelmode", "capturechanged"}));
    EXPECT_EQ(GetCaptureWindow(), nullptr);

    A->SetMouseCapture(true);
    // Clears the "capturechanged" left from the first part, so that only the modal window's
    // messages are compared.
    A->Log.clear();
    TForm dialog(nullptr);
    dialog.ShowModal();
    EXPECT_EQ(A->Log, (std::vector<std::string>{"cancelmode", "capturechanged"}));
    EXPECT_EQ(scope.Responder.ModalForms.size(), 1u);

    // A holder that goes away leaves no capture behind.
    B->SetMouseCapture(true);
    // B is freed while it holds the capture and must not be used after this line.
    delete B;
    EXPECT_EQ(GetCaptureWindow(), nullptr);
}

TEST_F(MouseCaptureTest, AWindowlessControlHoldsItFromThePressToTheRelease) {
    auto* g = Make<TGraphicProbe>(10, 150);
    SendMouse(g, QEvent::MouseButtonPress, 4, 4, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(GetCaptureControl(), g);
    // A windowless control has no handle of its own, so the capture is held through its parent's
    // window, here the form.
    EXPECT_EQ(GetCaptureWindow(), Form.GetHandle());
    // Moving over A still reaches g, relative to g.
    SendMouse(A, QEvent::MouseMove, 0, 0, Qt::NoButton, Qt::LeftButton);
    SendMouse(g, QEvent::MouseButtonRelease, 4, 4, Qt::LeftButton, Qt::NoButton);
    // A is at (10, 10) and g at (10, 150), so A's (0, 0) becomes (0, -140) for g: the same x, and
    // 140 pixels higher.
    EXPECT_EQ(g->Log, (std::vector<std::string>{"down 4,4", "move 0,-140", "up 4,4"}));
    EXPECT_TRUE(A->Log.empty());
    EXPECT_EQ(GetCaptureControl(), nullptr);

    // WM_CANCELMODE to the window it holds the capture through reaches it.
    g->SetMouseCapture(true);
    g->Log.clear();
    CancelMouseCapture();
    // Unlike the windowed probes above, the windowless holder logs no "capturechanged" here.
    EXPECT_EQ(g->Log, (std::vector<std::string>{"cancelmode"}));
    EXPECT_FALSE(g->GetMouseCapture());
}

// A message box that opens while a press is held takes the release (the user
// lets the button go over the box): the press must not leave the mouse held,
// or the next click on the window would go to the old holder.
TEST_F(MouseCaptureTest, AMessageBoxDuringAPressLeavesTheNextClickToItsTarget) {
    // The responder must be in place before the press, because the message box opens inside the
    // press handler and is answered there.
    TResponderScope dialogs;
    auto* g = Make<TGraphicProbe>(10, 150);
    g->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) {
        MessageDlg("Data inválida", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    };
    // No release follows, as the box would have taken it. The box itself has to end the capture
    // that g's style began with this press.
    SendMouse(g, QEvent::MouseButtonPress, 4, 4, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.Responder.Messages.size(), 1u);
    EXPECT_EQ(GetCaptureWindow(), nullptr);
    EXPECT_EQ(g->Log, (std::vector<std::string>{"down 4,4", "cancelmode"}));

    // B's own coordinates in its log show that the click was not redirected to g.
    Click(B, 5, 5);
    EXPECT_EQ(B->Log, (std::vector<std::string>{"down 5,5", "up 5,5"}));
    EXPECT_EQ(g->Log.size(), 2u) << "the old holder gets nothing more";
}

}  // namespace

namespace {

// Three equal controls on one form: Source starts a drag by itself on a press, Target accepts
// drags from Source, and Other has no drag handlers and so refuses. The handlers write enter,
// move, leave, drop and end to one Log, so a test compares the whole course of a drag in a single
// list.
class DragTest : public ::testing::Test {
protected:
    DragTest() {
        Form.SetBounds(0, 0, 400, 300);
        Source = Make(10, 10);
        Target = Make(200, 10);
        Other = Make(10, 150);
        Source->DragMode = TDragMode::dmAutomatic;
        Target->OnDragOver = [this](TObject*, TObject* source, int x, int y, TDragState state, bool& accept) {
            // The state is used as an index, so the names must keep the order of TDragState's
            // values.
            static const char* const names[] = {"enter", "leave", "move"};
            Log.push_back(Format("over %s %d,%d", names[static_cast<int>(state)], x, y));
            accept = source == Source;
            // The drag object is noted while a drag is under way. The pointer is meant to be read
            // before the drag ends.
            SeenObject = GetDragObject();
        };
        Target->OnDragDrop = [this](TObject*, TObject* source, int x, int y) {
            Log.push_back(Format("drop %d,%d", x, y));
            EXPECT_EQ(source, Source);
        };
        Source->OnEndDrag = [this](TObject*, TObject* target, int x, int y) {
            // A null target logs "none", which is how a drag that dropped nothing ends; "?" would
            // reveal a target that no test expects.
            Log.push_back(Format("end %s %d,%d", target == Target ? "Target" : target ? "?" : "none", x, y));
        };
        Form.Show();
    }
    TCustomControl* Make(int x, int y) {
        auto* c = new TCustomControl(&Form);
        c->SetBounds(x, y, 100, 80);
        c->SetParent(&Form);
        return c;
    }
    TForm Form{nullptr};
    TCustomControl *Source, *Target, *Other;
    std::vector<std::string> Log;
    TDragObject* SeenObject = nullptr;
};

TEST_F(DragTest, ADragFromOneControlToAnotherFiresDragOverAndDragDrop) {
    SendMouse(Source, QEvent::MouseButtonPress, 5, 5, Qt::LeftButton, Qt::LeftButton);
    // The press alone marks Source as dragging, but no drag object exists until the mouse has
    // moved far enough; one pixel each way is still too little.
    EXPECT_TRUE(Source->Dragging());
    EXPECT_EQ(GetDragObject(), nullptr);   // not started before the mouse moves far enough
    SendMouse(Source, QEvent::MouseMove, 6, 6, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(GetDragObject(), nullptr);
    // A move with a button held names no button of its own and carries the left one in the held
    // set. This point is about 190 pixels from the press, so the drag starts and enters Target at
    // once.
    SendMouse(Target, QEvent::MouseMove, 10, 12, Qt::NoButton, Qt::LeftButton);
    SendMouse(Target, QEvent::MouseMove, 11, 12, Qt::NoButton, Qt::LeftButton);
    // Examined before the release, while the drag is still running.
    auto* object = dynamic_cast<TDragControlObject*>(SeenObject);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Control, Source);
    EXPECT_EQ(object->DragTarget, Target);
    SendMouse(Target, QEvent::MouseButtonRelease, 11, 12, Qt::LeftButton, Qt::NoButton);
    // The release drops first and reports the end second, both at the release point in Target's
    // coordinates.
    EXPECT_EQ(Log, (std::vector<std::string>{"over enter 10,12", "over move 11,12", "drop 11,12", "end Target 11,12"}));
    EXPECT_FALSE(Source->Dragging());
    EXPECT_EQ(GetCaptureWindow(), nullptr);
}

TEST_F(DragTest, ARefusedOrCancelledDragDropsNothing) {
    // Over a control that does not accept, then released there.
    SendMouse(Source, QEvent::MouseButtonPress, 5, 5, Qt::LeftButton, Qt::LeftButton);
    SendMouse(Other, QEvent::MouseMove, 10, 10, Qt::NoButton, Qt::LeftButton);
    SendMouse(Other, QEvent::MouseButtonRelease, 10, 10, Qt::LeftButton, Qt::NoButton);
    // Other refuses, so there is no drop, and the end carries no target and the position 0,0.
    EXPECT_EQ(Log, (std::vector<std::string>{"end none 0,0"}));

    // Leaving the target, and a cancel.
    Log.clear();
    // Passing true starts the drag at once, with no press and no distance to cover.
    Source->BeginDrag(true);
    SendMouse(Target, QEvent::MouseMove, 10, 10, Qt::NoButton, Qt::LeftButton);
    SendMouse(Other, QEvent::MouseMove, 10, 10, Qt::NoButton, Qt::LeftButton);
    SendMouse(Target, QEvent::MouseMove, 20, 20, Qt::NoButton, Qt::LeftButton);
    CancelDrag();
    // Leave is given in Target's coordinates even though the mouse is over Other: Other's (10, 10)
    // is (20, 160) on the form, and less Target's (200, 10) that makes (-180, 150). The cancel
    // leaves Target at its last point, then ends with no target.
    EXPECT_EQ(Log, (std::vector<std::string>{"over enter 10,10", "over leave -180,150", "over enter 20,20",
                                             "over leave 20,20", "end none 0,0"}));
}

TEST(DragImageListTest, TheImageFollowsTheDragOverItsWindow) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    form.Show();
    TImageList images(nullptr);
    images.SetWidth(20);
    images.SetHeight(10);
    TBitmap bitmap;
    bitmap.SetSize(20, 10);
    bitmap.GetCanvas()->GetBrush()->SetColor(clRed);
    bitmap.GetCanvas()->FillRect(Bounds(0, 0, 20, 10));
    ASSERT_EQ(images.AddMasked(&bitmap, clNone), 0);
    ASSERT_EQ(images.GetCount(), 1);
    // Only index 0 exists, so image 3 is refused.
    EXPECT_FALSE(images.SetDragImage(3, 0, 0));
    // The hot spot (4, 2) is the point of the image that stays under the mouse.
    ASSERT_TRUE(images.SetDragImage(0, 4, 2));
    ASSERT_TRUE(images.BeginDrag(form.GetHandle(), -100, -100));
    EXPECT_TRUE(images.GetDragging());
    images.DragMove(50, 0);
    // Moving to (50, 0) puts the image's corner at the mouse less the hot spot: 50 - 4 = 46 and 0
    // - 2 = -2. The widget is placed in screen coordinates, hence the conversion.
    const TPoint at = form.ClientToScreen({46, -2});
    EXPECT_EQ(images.DragWidget()->pos(), QPoint(at.X, at.Y));
    EXPECT_TRUE(images.DragWidget()->isVisible());
    images.HideDragImage();
    EXPECT_FALSE(images.DragWidget()->isVisible());
    // Shown again first, so that the check after EndDrag proves that ending the drag hides the
    // image.
    images.ShowDragImage();
    EXPECT_TRUE(images.EndDrag());
    EXPECT_FALSE(images.DragWidget()->isVisible());
    EXPECT_FALSE(images.DragMove(1, 1));
}

// A control that answers WM_NCHITTEST with a code of the test's choosing.
TEST(NonClientTest, AControlAnsweringCaptionOrBorderIsMovedOrSizedByTheMouse) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 300);
    auto* panel = new TCustomControl(&form);
    panel->SetParent(&form);
    panel->SetBounds(20, 20, 100, 60);
    form.Show();
    // The window procedure below holds this by reference, so each case changes the hit code just
    // by assigning it.
    LRESULT answer = HTCAPTION;
    // The replaced procedure is kept and called for every message not answered here, or the panel
    // would lose its normal behaviour.
    const TWndMethod previous = panel->GetWindowProc();
    panel->SetWindowProc(TWndMethod([&](TMessage& m) {
        if (m.Msg == WM_NCHITTEST) {
            m.Result = answer;
            return;
        }
        if (m.Msg == WM_GETMINMAXINFO) {
            auto* info = reinterpret_cast<TMinMaxInfo*>(m.LParam);
            // Sizing is held between 50 by 40 and 150 by 100; the cases below run into both
            // limits.
            info->ptMinTrackSize = {50, 40};
            info->ptMaxTrackSize = {150, 100};
            return;
        }
        previous(m);
    }));
    struct TCase {
        LRESULT Code;
        int Dx, Dy;
        TRect Expected;
    };
    // The cases build on each other, each starting from the bounds the last one left. The second
    // asks for 200 by 160 and gets 150 by 100. The third would leave a width of 150 - 120 = 30, is
    // held to 50, and with the right edge fixed at 200 puts the left at 150.
    const TCase cases[] = {
        {HTCAPTION, 30, 20, Bounds(50, 40, 100, 60)},
        {HTBOTTOMRIGHT, 100, 100, Bounds(50, 40, 150, 100)},   // held to the largest size
        {HTLEFT, 120, 0, Bounds(150, 40, 50, 100)},            // the right edge stays
        {HTCLIENT, 30, 30, Bounds(150, 40, 50, 100)},          // the client area does not move
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Code);
        answer = c.Code;
        // The press is at (5, 5) in each case; the hit code, not the place, decides whether the
        // panel moves, is sized or stays.
        SendMouse(panel, QEvent::MouseButtonPress, 5, 5, Qt::LeftButton, Qt::LeftButton);
        SendMouse(panel, QEvent::MouseMove, 5 + c.Dx, 5 + c.Dy, Qt::NoButton, Qt::LeftButton);
        SendMouse(panel, QEvent::MouseButtonRelease, 5 + c.Dx, 5 + c.Dy, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(panel->GetBoundsRect(), c.Expected);
    }
}

// A control declaring a frame of the test's choosing; its client area is red.
class TFramed : public TCustomControl {
public:
    using TCustomControl::FrameChanged;
    using TCustomControl::TCustomControl;
    // Setting these fields changes nothing on screen by itself; FrameChanged has to be called
    // afterwards for a window that exists.
    DWORD Style = 0, ExStyle = 0;
    int ExtraTop = 0;   // more non-client room its own WM_NCCALCSIZE takes
    TRect PaintedClient;

protected:
    // The bits are added to those passed in, so styles already set there are kept.
    void FrameStyles(DWORD& style, DWORD& exStyle) const override {
        style |= Style;
        exStyle |= ExStyle;
    }
    void WMNCCalcSize(TMessage& m) override {
        TCustomControl::WMNCCalcSize(m);
        // The base has already reduced the first rectangle to the client area, so the extra room
        // adds to the declared frame: a border of 1 and an ExtraTop of 9 give a top of 10.
        reinterpret_cast<TNCCalcSizeParams*>(m.LParam)->rgrc[0].Top += ExtraTop;
    }
    void Paint() override {
        // Kept so that the test can check that painting saw the same client area as the one
        // reported outside.
        PaintedClient = GetClientRect();
        GetCanvas()->GetBrush()->SetColor(clRed);
        // More than the client area: the frame must stay out of reach.
        GetCanvas()->FillRect(Rect(-50, -50, 500, 500));
    }
};

// Each case gives a control of 80 by 60 a frame and checks it from every side: the reported
// widths, the client area, the place of a child, the painted pixels and the hit test. WS_BORDER
// takes 1 pixel per side, WS_EX_CLIENTEDGE takes 2, and both together take 3. The data image must
// match the plain control with the same frame.
TEST(NonClientTest, ADeclaredFrameLeavesTheClientAreaAndIsDrawnAroundIt) {
    struct TCase {
        DWORD Style, ExStyle;
        int ExtraTop;
        TRect Frame;                 // left, top, right, bottom widths
        TColor TopLeft, BottomRight;   // the outermost pixels
        // Instead of the test's control: a data image (red) with a border
        // style.
        std::optional<TBorderStyle> DataImage = std::nullopt;
    };
    const TCase cases[] = {
        {0, 0, 0, {0, 0, 0, 0}, clRed, clRed},
        {WS_BORDER, 0, 0, {1, 1, 1, 1}, clWindowFrame, clWindowFrame},
        {0, WS_EX_CLIENTEDGE, 0, {2, 2, 2, 2}, clBtnShadow, clBtnHighlight},
        {WS_BORDER, WS_EX_CLIENTEDGE, 0, {3, 3, 3, 3}, clWindowFrame, clWindowFrame},
        {WS_BORDER, 0, 9, {1, 10, 1, 1}, clWindowFrame, clWindowFrame},
        {0, WS_EX_CLIENTEDGE, 0, {2, 2, 2, 2}, clBtnShadow, clBtnHighlight, TBorderStyle::bsSingle},
        {0, 0, 0, {0, 0, 0, 0}, clRed, clRed, TBorderStyle::bsNone},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Format("%x %x %d %d", c.Style, c.ExStyle, c.ExtraTop, c.DataImage ? int(*c.DataImage) : -1));
        TForm form(nullptr);
        form.SetBounds(0, 0, 300, 200);
        TFramed* framed = nullptr;
        TDBImage* dbImage = nullptr;
        TCustomControl* control;
        if (c.DataImage) {
            control = dbImage = new TDBImage(&form);
            // The image has no data, so its background colour fills the client area and the same
            // red checks serve both kinds of control.
            dbImage->SetColor(clRed);
        } else {
            control = framed = new TFramed(&form);
        }
        control->SetParent(&form);
        control->SetBounds(10, 10, 80, 60);
        auto* child = new TCustomControl(&form);
        child->SetParent(control);
        // The child lies clear of the points sampled below, so it cannot disturb the red checks.
        child->SetBounds(20, 30, 10, 10);
        form.Show();
        // The frame can change after the window exists.
        if (dbImage) {
            // The opposite style goes first, so that the second call is a real change on a window
            // that already exists.
            dbImage->SetBorderStyle(*c.DataImage == TBorderStyle::bsNone ? TBorderStyle::bsSingle : TBorderStyle::bsNone);
            dbImage->SetBorderStyle(*c.DataImage);
        } else {
            framed->Style = c.Style;
            framed->ExStyle = c.ExStyle;
            framed->ExtraTop = c.ExtraTop;
            framed->FrameChanged();
        }
        EXPECT_EQ(control->NonClientFrame(), c.Frame);
        const TRect client = control->GetClientRect();
        // With the frame {1, 10, 1, 1} this is 80 - 2 = 78 wide and 60 - 11 = 49 high.
        EXPECT_EQ(client, Rect(0, 0, 80 - c.Frame.Left - c.Frame.Right, 60 - c.Frame.Top - c.Frame.Bottom));
        // Children and screen points count from the client area.
        EXPECT_EQ(child->GetWidget()->geometry().topLeft(), QPoint(c.Frame.Left + 20, c.Frame.Top + 30));
        const TPoint origin0 = control->GetClientOrigin(), expected0 = form.ClientToScreen({10 + c.Frame.Left, 10 + c.Frame.Top});
        EXPECT_EQ(origin0.X, expected0.X);
        EXPECT_EQ(origin0.Y, expected0.Y);

        const QImage image = control->GrabImage();
        if (framed) {
            EXPECT_EQ(framed->PaintedClient, client);
        }
        // Frame colours such as clBtnShadow are system colours, so both sides are turned into
        // plain RGB before they are compared.
        EXPECT_EQ(ColorToRGB(PixelAt(image, 0, 0)), ColorToRGB(c.TopLeft));
        EXPECT_EQ(ColorToRGB(PixelAt(image, 79, 59)), ColorToRGB(c.BottomRight));
        EXPECT_EQ(PixelAt(image, c.Frame.Left + 12, c.Frame.Top + 12), clRed);
        // The last client pixel at the bottom right must be red: the frame takes no more than its
        // declared width there.
        EXPECT_EQ(PixelAt(image, 79 - c.Frame.Right, 59 - c.Frame.Bottom), clRed);
        if (c.ExStyle) {
            // The column just outside the client area is the inner ring of the sunken edge, which
            // is darker than the outer one.
            EXPECT_EQ(ColorToRGB(PixelAt(image, c.Frame.Left - 1, 30)), ColorToRGB(cl3DDkShadow));
        }

        // The frame is border to the mouse, the client area is client.
        const TPoint origin = control->ClientToScreen({0, 0});
        // The hit test takes screen coordinates. One pixel left of the client area is frame when
        // there is one; with no frame the expected answer is still HTCLIENT.
        const LRESULT onFrame =
            control->Perform(WM_NCHITTEST, 0, PointToLParam({origin.X - 1, origin.Y + 20}));
        EXPECT_EQ(onFrame, c.Frame.Left ? HTBORDER : HTCLIENT);
        EXPECT_EQ(control->Perform(WM_NCHITTEST, 0, PointToLParam({origin.X + 5, origin.Y + 5})), HTCLIENT);
    }
}

}  // namespace
