// The adapters' routing of control notifications to handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gui/GuiTest.h"
#include "controls/standard/ScComponent.h"
#include "controls/standard/ScExComCtrls.h"
#include "controls/standard/ScExMask.h"
#include "gui/Clipbrd.h"
#include "gui/ExtCtrls.h"

namespace {

// A status bar adapter that records what reaches its handlers.
class TRecordingBar : public TScExStatusBar {
public:
    using TScExStatusBar::TScExStatusBar;
    // Notifications in the order they arrived, as text, so that one comparison checks both content
    // and order.
    std::vector<std::string> Calls;
    // What HandleDialogChar returns; Perform then answers 1 for true and 0 for false.
    bool DialogCharAnswer = false;
    // Used in place of the incoming set while ReplaceCodes is true, and otherwise ignored.
    TScDialogKeys CodesToSet;
    bool ReplaceCodes = false;

    void HandleFontChanged() override {
        Calls.push_back("font");
        TScExStatusBar::HandleFontChanged();
    }
    // The child count goes into the entry because it tells whether the list had already changed
    // when the handler ran.
    void ChildListChanging(TControl* Control, bool Inserting) override {
        Calls.push_back(std::string("changing ") + (Inserting ? "insert " : "remove ") + Control->GetName() +
                        " count=" + std::to_string(GetControlCount()));
        TScExStatusBar::ChildListChanging(Control, Inserting);
    }
    void ChildListChanged(TControl* Control, bool Inserting) override {
        Calls.push_back(std::string("changed ") + (Inserting ? "insert " : "remove ") + Control->GetName() +
                        " count=" + std::to_string(GetControlCount()));
        TScExStatusBar::ChildListChanged(Control, Inserting);
    }
    // The base class is not called, so DialogCharAnswer alone decides. The shift state is turned
    // back into key data to show which flags survived the way to the handler.
    bool HandleDialogChar(uint16_t Key, TShiftState Shift, const std::u16string& Text) override {
        Calls.push_back("dialogchar");
        LastKeyData = ShiftStateToKeyData(Shift);
        LastText = Text;
        return DialogCharAnswer;
    }
    // Including dkChars leaves the rest of the incoming set alone, dkStandard among it; assigning
    // CodesToSet drops whatever it does not name.
    void QueryDialogCodes(TScDialogKeys& Codes) override {
        if (ReplaceCodes) Codes = CodesToSet;
        else Codes.Include(TScDialogKey::dkChars);
    }
    void Resized() override { Calls.push_back("resized"); }
    // Starts at -1, which differs from both values expected later, so a recorded 0 proves that the
    // handler ran.
    LPARAM LastKeyData = -1;
    std::u16string LastText;
};

class TRecordingGraphic : public TScGraphicControl {
public:
    using TScGraphicControl::TScGraphicControl;
    int AutoSizeCalls = 0;
    void SetAutoSize(bool Value) override {
        ++AutoSizeCalls;
        TScGraphicControl::SetAutoSize(Value);
    }

protected:
    // A size no test sets by hand, so a width of 77 can come from nowhere but an automatic resize.
    void AdjustSize() override { SetBounds(GetLeft(), GetTop(), 77, 33); }
};

// A bar that notes each message its handlers receive.
class TCountingBar : public TScExStatusBar {
public:
    using TScExStatusBar::TScExStatusBar;
    std::vector<UINT> Handled;
    // Records first and then forwards, so the platform's answer is still the result the caller
    // gets.
    void DispatchHandlers(TMessage& Message) override {
        Handled.push_back(Message.Msg);
        TScExStatusBar::DispatchHandlers(Message);
    }
};

class ScExControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBounds(0, 0, 300, 200);
        Bar = new TRecordingBar(Form);
        Bar->SetParent(Form);
    }
    // The form owns the bar and the other controls, so deleting it frees them too. Events still
    // queued are worked off before the next test starts.
    void TearDown() override {
        delete Form;
        Application->ProcessMessages();
    }
    TForm* Form = nullptr;
    TRecordingBar* Bar = nullptr;
};

TEST_F(ScExControlsTest, ChildListHandlersRunBeforeAndAfterEachChange) {
    auto* child = new TPanel(Form);
    child->SetName("Child");
    // Drops what the bar recorded during SetUp.
    Bar->Calls.clear();
    child->SetParent(Bar);
    child->SetParent(nullptr);
    // "changing" sees the list before the change and "changed" after it: inserting goes from 0 to
    // 1, removing from 1 to 0.
    const std::vector<std::string> expected = {
        "changing insert Child count=0", "changed insert Child count=1",
        "changing remove Child count=1", "changed remove Child count=0"};
    EXPECT_EQ(Bar->Calls, expected);
}

TEST_F(ScExControlsTest, NotificationsReachHandlersAndDefaultsRunPlatformHandling) {
    Bar->Calls.clear();
    Bar->GetFont()->SetSize(14);
    EXPECT_EQ(Bar->Calls, std::vector<std::string>{"font"});

    // A message that is no notification goes to the platform unchanged, and
    // the no-subclassing query answers 0 before the platform sees it.
    EXPECT_EQ(Bar->Perform(CM_SCNOSUBCLASSING), 0);

    Bar->Calls.clear();
    // The new size travels in the second parameter, width 100 in the low word and height 19 in the
    // high word.
    Bar->Perform(WM_SIZE, 0, MAKELPARAM(100, 19));
    EXPECT_EQ(Bar->Calls, std::vector<std::string>{"resized"});
}

TEST_F(ScExControlsTest, DialogCharResultAndKeyData) {
    Bar->DialogCharAnswer = false;
    // Bit 0x20000000 marks the Alt key, while 0x1E0001 carries a scan code and a repeat count. The
    // handler gets a shift state, which has no place for those two, so converting it back yields
    // the Alt bit alone.
    EXPECT_EQ(Bar->Perform(CM_DIALOGCHAR, 'a', 0x20000000 | 0x1E0001), 0);
    EXPECT_EQ(Bar->LastKeyData, 0x20000000);
    EXPECT_EQ(Bar->LastText, u"a");
    Bar->DialogCharAnswer = true;
    EXPECT_EQ(Bar->Perform(CM_DIALOGCHAR, 'b', 0), 1);
    EXPECT_EQ(Bar->LastKeyData, 0);
}

TEST_F(ScExControlsTest, QueryDialogCodesReplacesTheAnswerOnlyWithoutStandard) {
    // The platform's own answer, taken past the adapter's routing, is the reference for the
    // unchanged case.
    const LRESULT platform = BaseDispatch(Bar, WM_GETDLGCODE);
    EXPECT_EQ(Bar->Perform(WM_GETDLGCODE), platform);   // dkChars added, dkStandard kept
    Bar->ReplaceCodes = true;
    Bar->CodesToSet = {TScDialogKey::dkArrows};
    // Without dkStandard the set becomes the whole answer: arrows alone are 1, and below, tab
    // (0x0002) plus button (0x2000) make 0x2002.
    EXPECT_EQ(Bar->Perform(WM_GETDLGCODE), 1);
    Bar->CodesToSet = {TScDialogKey::dkTab, TScDialogKey::dkButton};
    EXPECT_EQ(Bar->Perform(WM_GETDLGCODE), 0x2002);
}

TEST_F(ScExControlsTest, BaseDispatchReachesTheSameHandlersWhetherTheControlsClassIsKnownOrNot) {
    auto* bar = new TCountingBar(Form);
    bar->SetParent(Form);
    for (int i = 0; i < 3; ++i) bar->GetPanels()->Add()->SetWidth(40);
    for (UINT msg : {WM_GETDLGCODE, SB_GETPARTS, CM_HITTEST}) {
        SCOPED_TRACE(msg);
        bar->Handled.clear();
        // The cast hides the bar's class from the call, so this takes the general route and the
        // next line the one for a known class. Both must end in DispatchHandlers, hence two
        // entries per message.
        const LRESULT generic = BaseDispatch(static_cast<TControl*>(bar), msg);
        const LRESULT known = BaseDispatch(bar, msg);
        EXPECT_EQ(known, generic);
        EXPECT_EQ(bar->Handled, (std::vector<UINT>{msg, msg}));
    }
    EXPECT_EQ(BaseDispatch(bar, SB_GETPARTS), 3);

    // Through the adapter's routing: a message that is no notification, and
    // one whose notification runs before the handlers, reach them once.
    for (UINT msg : {SB_GETPARTS, WM_SIZE}) {
        SCOPED_TRACE(msg);
        bar->Handled.clear();
        bar->Perform(msg, 0, msg == WM_SIZE ? MAKELPARAM(120, 19) : 0);
        // Counts the one message instead of comparing the whole list, because handling it may send
        // others to the bar.
        EXPECT_EQ(std::count(bar->Handled.begin(), bar->Handled.end(), msg), 1);
    }
}

TEST_F(ScExControlsTest, MouseEventsFireAfterPlatformHandling) {
    int enters = 0, leaves = 0;
    Bar->OnMouseEnter = [&](TObject* sender) {
        EXPECT_EQ(sender, Bar);
        ++enters;
    };
    Bar->OnMouseLeave = [&](TObject*) { ++leaves; };
    // Each message is sent once and each counter must be 1, so a doubled event fails as surely as
    // a lost one.
    Bar->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(Bar));
    Bar->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(Bar));
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);
}

TEST_F(ScExControlsTest, AutoSizeAssignmentReachesTheControlsOwnSetter) {
    auto* g = new TRecordingGraphic(Form);
    g->SetParent(Form);
    g->SetBounds(0, 0, 10, 10);
    // Calling through the base type shows that the setter is virtual and reaches the override.
    TControl* asControl = g;
    asControl->SetAutoSize(false);   // unchanged: nothing resizes
    EXPECT_EQ(g->AutoSizeCalls, 1);
    EXPECT_EQ(g->GetWidth(), 10);
    asControl->SetAutoSize(true);
    EXPECT_EQ(g->AutoSizeCalls, 2);
    EXPECT_TRUE(g->GetAutoSize());
    // Switching on runs AdjustSize, so the width jumps from 10 to 77.
    EXPECT_EQ(g->GetWidth(), 77);
    g->SetBounds(0, 0, 10, 10);
    // The width stays at the 10 just assigned: switching off does not run AdjustSize.
    asControl->SetAutoSize(false);
    EXPECT_EQ(g->GetWidth(), 10);
}

TEST_F(ScExControlsTest, FreeNotificationHelperClearsTheReferenceWhenTheControlGoes) {
    auto* panel = new TPanel(Form);
    // A made-up non-null value that is merely compared, so that its clearing can be seen.
    IInterface* ref = reinterpret_cast<IInterface*>(0x1);
    {
        TFreeNotificationHelper guard(panel, &ref);
        EXPECT_TRUE(guard.IsValid());
        // The control dies while the guard is alive, so the guard has to clear the reference and
        // report itself invalid.
        delete panel;
        EXPECT_FALSE(guard.IsValid());
        EXPECT_EQ(ref, nullptr);
    }
    auto* other = new TPanel(Form);
    {
        // The opposite order: the guard ends first and must withdraw its registration, or deleting
        // the control would notify an object that no longer exists.
        TFreeNotificationHelper guard(other, &ref);
    }
    delete other;   // the guard is gone and no longer registered
}

// The masked edit adapter gates the clipboard messages by its command set.
TEST_F(ScExControlsTest, MaskEditClipboardCommandsGateTheMessages) {
    using C = TScClipboardCommand;
    auto* edit = new TScExCustomMaskEdit(Form);
    edit->SetParent(Form);
    edit->SetText("abcdef");
    Form->Show();
    Application->ProcessMessages();

    Clipboard()->SetAsText("keep");
    edit->SetClipboardCommands({});
    edit->SelectAll();
    // With an empty command set none of the five may act. A paste would put "keep" into the edit,
    // and a copy or cut would put "abcdef" on the clipboard; the two checks below catch either.
    for (UINT msg : {WM_PASTE, WM_COPY, WM_CUT, WM_UNDO, WM_CLEAR}) edit->Perform(msg);
    EXPECT_EQ(edit->GetText(), "abcdef");
    EXPECT_EQ(Clipboard()->GetAsText(), "keep");

    // WM_CLEAR is a cut without the clipboard: it needs caCut.
    edit->SetClipboardCommands({C::caCopy, C::caPaste, C::caUndo});
    edit->SelectAll();
    edit->Perform(WM_CLEAR);
    EXPECT_EQ(edit->GetText(), "abcdef");
    // The blocked WM_CLEAR left the selection in place, so the copy takes the whole text.
    edit->Perform(WM_COPY);
    EXPECT_EQ(Clipboard()->GetAsText(), "abcdef");
    edit->SetClipboardCommands({C::caCut});
    edit->SelectAll();
    edit->Perform(WM_CLEAR);
    EXPECT_EQ(edit->GetText(), "");
}

}  // namespace
