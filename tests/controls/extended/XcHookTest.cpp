// Window-procedure hooks on a control that records the messages its own
// procedure sees.
#include <gtest/gtest.h>

#include "controls/extended/XcHook.h"
#include "gui/Forms.h"
#include "gui/GuiTest.h"

namespace {

// Checks how window-procedure hooks wrap a control, by sending one private message and comparing
// the order in which hooks and control log it. The fixture's form owns the control and the hooks,
// and they all append to the fixture's single log. Messages other than the probe are not logged,
// so window traffic cannot disturb the expected sequences.
constexpr UINT WM_PROBE = WM_USER + 7;

class TRecordingControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    std::vector<std::string>* Log = nullptr;
    void WndProc(TMessage& m) override {
        if (m.Msg == WM_PROBE && Log) Log->push_back("control");
        TCustomControl::WndProc(m);
    }
    using TCustomControl::RecreateWnd;
};

class XcHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Form = new TForm(nullptr);
        Control = new TRecordingControl(Form);
        Control->SetParent(Form);
        Control->Log = &Log;
        Form->Show();
    }
    void TearDown() override {
        // Deleting the form first destroys the hooks and controls it owns, so the shared list is
        // freed after its users are gone.
        delete Form;
        FreeSharedHookList();
        Application->ProcessMessages();
    }
    TXcWindowHook* Hook(const std::string& name, bool handleBefore = false) {
        auto* hook = new TXcWindowHook(Form);
        // The name is captured by value because the handler outlives this call.
        hook->BeforeMessage = [this, name, handleBefore](TObject*, TMessage& m, bool& handled) {
            if (m.Msg != WM_PROBE) return;
            Log.push_back(name + ":before");
            handled = handleBefore;
        };
        hook->AfterMessage = [this, name](TObject*, TMessage& m, bool&) {
            if (m.Msg == WM_PROBE) Log.push_back(name + ":after");
        };
        hook->SetWinControl(Control);
        return hook;
    }
    TForm* Form = nullptr;
    TRecordingControl* Control = nullptr;
    std::vector<std::string> Log;
};

}  // namespace

TEST_F(XcHookTest, TheLaterHookSeesMessagesFirst) {
    Hook("a");
    Hook("b");
    Control->Perform(WM_PROBE);
    // After handlers run in the same order as before handlers, newest hook first, rather than
    // unwinding in reverse.
    EXPECT_EQ(Log, (std::vector<std::string>{"b:before", "a:before", "control", "b:after", "a:after"}));
}

TEST_F(XcHookTest, HandledBeforeSkipsTheRest) {
    Hook("a");
    Hook("b", true);
    Control->Perform(WM_PROBE);
    // Setting handled in b's before step skips a, the control and even b's own after step.
    EXPECT_EQ(Log, (std::vector<std::string>{"b:before"}));
}

TEST_F(XcHookTest, ARecreatedWindowIsHookedAgain) {
    Hook("a");
    Control->RecreateWnd();
    Control->HandleNeeded();
    Application->ProcessMessages();
    Log.clear();
    Control->Perform(WM_PROBE);
    EXPECT_EQ(Log, (std::vector<std::string>{"a:before", "control", "a:after"}));
}

TEST_F(XcHookTest, MovingTheLastHookFreesTheOldControlHookLater) {
    TXcWindowHook* hook = Hook("a");
    auto* other = new TRecordingControl(Form);
    other->SetParent(Form);
    EXPECT_EQ(SharedHookList()->GetCount(), 1);
    hook->SetWinControl(other);
    // The old control's entry outlives the move until messages are processed, so the count goes 1,
    // 2, 1.
    EXPECT_EQ(SharedHookList()->GetCount(), 2);
    Application->ProcessMessages();
    EXPECT_EQ(SharedHookList()->GetCount(), 1);
    EXPECT_EQ(SharedHookList()->LookupControlHook(Control), nullptr);
    Control->Perform(WM_PROBE);
    EXPECT_EQ(Log, (std::vector<std::string>{"control"}));
}

TEST_F(XcHookTest, ALaterSubclassStaysWhenTheHookLeaves) {
    TXcWindowHook* hook = Hook("a");
    const TWndMethod hooked = Control->GetWindowProc();
    const TWndMethod later([this, hooked](TMessage& m) {
        if (m.Msg == WM_PROBE) Log.push_back("later");
        hooked(m);
    });
    Control->SetWindowProc(later);
    hook->SetActive(false);
    // Restoring the procedure saved at hooking time would drop the later subclass, which still
    // calls the hooked one.
    EXPECT_TRUE(Control->GetWindowProc() == later);
    Control->Perform(WM_PROBE);
    EXPECT_EQ(Log.front(), "later");
}
