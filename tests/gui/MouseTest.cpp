// Mouse capture, and the menus and modal windows that take it away.
#include <gtest/gtest.h>

#include "gui/GuiTest.h"
#include "gui/Menus.h"

using namespace guitest;

namespace {

// Notes the messages it gets that a test is about.
template <typename Base>
class TProbe : public Base {
public:
    using Base::Base;
    std::vector<std::string> Log;

protected:
    void WndProc(TMessage& m) override {
        const TPoint p = LParamToPoint(m.LParam);
        switch (m.Msg) {
            case WM_LBUTTONDOWN: Log.push_back(Format("down %d,%d", p.X, p.Y)); break;
            case WM_LBUTTONUP: Log.push_back(Format("up %d,%d", p.X, p.Y)); break;
            case WM_MOUSEMOVE: Log.push_back(Format("move %d,%d", p.X, p.Y)); break;
            case WM_CANCELMODE: Log.push_back("cancelmode"); break;
            case WM_CAPTURECHANGED: Log.push_back("capturechanged"); break;
            default: break;
        }
        Base::WndProc(m);
    }
};

class TGraphicProbe : public TProbe<TGraphicControl> {
public:
    explicit TGraphicProbe(TComponent* owner) : TProbe<TGraphicControl>(owner) {
        ControlStyle.Include(TControlStyleFlag::csCaptureMouse);
    }
};

class MouseCaptureTest : public ::testing::Test {
protected:
    MouseCaptureTest() {
        Form.SetBounds(0, 0, 400, 300);
        A = Make<TProbe<TCustomControl>>(10, 10);
        B = Make<TProbe<TCustomControl>>(200, 10);
        Form.Show();
    }
    ~MouseCaptureTest() override { ReleaseCaptureWindow(); }
    template <typename T>
    T* Make(int x, int y) {
        auto* c = new T(&Form);
        c->SetBounds(x, y, 100, 80);
        c->SetParent(&Form);
        return c;
    }
    TForm Form{nullptr};
    TProbe<TCustomControl>* A;
    TProbe<TCustomControl>* B;
};

TEST_F(MouseCaptureTest, TheHolderGetsEveryMouseMessageInItsOwnCoordinates) {
    A->SetMouseCapture(true);
    EXPECT_TRUE(A->GetMouseCapture());
    EXPECT_EQ(GetCaptureWindow(), A->GetHandle());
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
    EXPECT_EQ(A->Log, (std::vector<std::string>{"capturechanged"}));
    EXPECT_FALSE(A->GetMouseCapture());

    // A menu opening or a modal window: WM_CANCELMODE, and the capture is gone.
    TResponderScope scope;
    auto* menu = new TPopupMenu(&Form);
    menu->Popup(0, 0);
    EXPECT_EQ(B->Log, (std::vector<std::string>{"cancelmode", "capturechanged"}));
    EXPECT_EQ(GetCaptureWindow(), nullptr);

    A->SetMouseCapture(true);
    A->Log.clear();
    TForm dialog(nullptr);
    dialog.ShowModal();
    EXPECT_EQ(A->Log, (std::vector<std::string>{"cancelmode", "capturechanged"}));
    EXPECT_EQ(scope.Responder.ModalForms.size(), 1u);

    // A holder that goes away leaves no capture behind.
    B->SetMouseCapture(true);
    delete B;
    EXPECT_EQ(GetCaptureWindow(), nullptr);
}

TEST_F(MouseCaptureTest, AWindowlessControlHoldsItFromThePressToTheRelease) {
    auto* g = Make<TGraphicProbe>(10, 150);
    SendMouse(g, QEvent::MouseButtonPress, 4, 4, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(GetCaptureControl(), g);
    EXPECT_EQ(GetCaptureWindow(), Form.GetHandle());
    // Moving over A still reaches g, relative to g.
    SendMouse(A, QEvent::MouseMove, 0, 0, Qt::NoButton, Qt::LeftButton);
    SendMouse(g, QEvent::MouseButtonRelease, 4, 4, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(g->Log, (std::vector<std::string>{"down 4,4", "move 0,-140", "up 4,4"}));
    EXPECT_TRUE(A->Log.empty());
    EXPECT_EQ(GetCaptureControl(), nullptr);

    // WM_CANCELMODE to the window it holds the capture through reaches it.
    g->SetMouseCapture(true);
    g->Log.clear();
    CancelMouseCapture();
    EXPECT_EQ(g->Log, (std::vector<std::string>{"cancelmode"}));
    EXPECT_FALSE(g->GetMouseCapture());
}

}  // namespace
