// The file-name edit: normalising, validation, the file dialog, dropped
// files, the button and the read-only rules.
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QFontMetrics>
#include <QStyle>

#include "controls/standard/ScToolEdit.h"
#include "gui/GuiTest.h"

using namespace guitest;
namespace fs = std::filesystem;

namespace {

// Checks a file-name edit: how it cleans and quotes names, and how its button, click key, dropped
// files, action and pop-up change the text. The fixture makes a real folder and file whose names
// contain blanks, because the edit treats existing paths differently from other text. Dialogs are
// answered by a responder: a test queues the answer first, triggers the click, then inspects the
// recorded request. Later tests add a small pop-up and a subclass that exposes the calls needed to
// drive it.
class ScToolEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder per test process: ctest runs these tests side by side.
        Dir = fs::temp_directory_path() / ("sc tool edit " + std::to_string(::getpid()));
        fs::create_directories(Dir);
        Existing = (Dir / "card layout.rlf").string();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the edit looks for it.
        std::ofstream(Existing) << "x";
        Form = new TForm(nullptr);
        Form->SetBounds(0, 0, 320, 100);
        Edit = new TScFilenameEdit(Form);
        Edit->SetName("Arquivo");
        Edit->SetParent(Form);
        Edit->SetBounds(10, 10, 250, 21);
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        delete Form;
        Application->ProcessMessages();
        // Runs after the form is gone, so the edit no longer exists when its files disappear.
        fs::remove_all(Dir);
    }
    fs::path Dir;
    std::string Existing;
    TForm* Form = nullptr;
    TScFilenameEdit* Edit = nullptr;
};

TEST_F(ScToolEditTest, DefaultsOfTheFileNameEdit) {
    EXPECT_EQ(Edit->GetDialogTitle(), "Browse");
    EXPECT_EQ(Edit->GetFilter(), "All files (*.*)|*.*");
    EXPECT_EQ(Edit->GetImageKind(), TScImageKind::ikDefault);
    // 32808 is 32768 for Alt plus 40 for the down arrow, the key pressed in the dialog test below.
    EXPECT_EQ(Edit->ClickKey, 32808);
    EXPECT_TRUE(Edit->AddQuotes);
    EXPECT_TRUE(Edit->GetAcceptFiles());
    EXPECT_EQ(Edit->GetButtonWidth(), 21);
    EXPECT_GE(Edit->GetButton()->GetImageIndex(), 0);
    SaveGrab(Form, "ScFilenameEdit");
}

TEST_F(ScToolEditTest, FileNameNormalisesTheText) {
    const std::string folder = Dir.string();
    const struct {
        std::string text, fileName;
    } cases[] = {
        {"", ""},
        {Existing, Existing},                                  // an existing file with a blank
        {folder, folder + "/"},                                // an existing folder
        {"\"" + folder + "/no such file.rlf\"", folder + "/no such file.rlf"},
        {"/tmp/report.rlf -x", "/tmp/report.rlf"},
    };
    // An existing path is taken whole despite its blanks, and a folder gains a final slash. Quotes
    // are removed from a quoted name. Other text ends at the first blank, so "/tmp/report.rlf -x"
    // loses "-x".
    for (const auto& c : cases) {
        Edit->SetText(c.text);
        EXPECT_EQ(Edit->GetFileName(), c.fileName) << c.text;
    }
}

TEST_F(ScToolEditTest, InvalidFileNameRaisesAndKeepsTheText) {
    Edit->SetText("antes.rlf");
    try {
        Edit->SetFileName("/tmp/*.rlf");
        // Reached only if the wildcard was accepted without an exception.
        FAIL();
    } catch (const EComboEditError& e) {
        EXPECT_STREQ(e.what(), "Nome de arquivo inválido - /tmp/*.rlf");
    }
    EXPECT_EQ(Edit->GetText(), "antes.rlf");
    Edit->SetFileName(Existing);
    // The name contains blanks, so AddQuotes wraps it; with AddQuotes off the same name is stored
    // bare.
    EXPECT_EQ(Edit->GetText(), "\"" + Existing + "\"");
    Edit->AddQuotes = false;
    Edit->SetFileName(Existing);
    EXPECT_EQ(Edit->GetText(), Existing);
}

TEST_F(ScToolEditTest, ButtonOpensTheDialogAndTakesTheChosenFile) {
    TResponderScope scope;
    // The answer must be queued before the click, since the dialog is asked for and answered
    // within it.
    scope.Responder.FileAnswers.push_back(std::vector<std::string>{Existing});
    Edit->SetFilter("Arquivos de Relatório (*.RLF)|*.rlf");
    Click(Edit->GetButton());
    ASSERT_EQ(scope.Responder.Files.size(), 1u);
    EXPECT_EQ(scope.Responder.Files[0].Filter, "Arquivos de Relatório (*.RLF)|*.rlf");
    EXPECT_EQ(Edit->GetText(), "\"" + Existing + "\"");
    // Accepting a file also makes its folder the starting folder for the next dialog.
    EXPECT_EQ(Edit->GetInitialDir(), Dir.string());

    // With the text naming a folder the dialog opens there with no name.
    Edit->AddQuotes = false;
    Edit->SetText(Dir.string());
    scope.Responder.FileAnswers.push_back(std::vector<std::string>{Existing});
    PressKey(Edit, VK_DOWN, Qt::AltModifier);   // the click key
    ASSERT_EQ(scope.Responder.Files.size(), 2u);
    EXPECT_EQ(scope.Responder.Files[1].InitialDir, Dir.string());
    EXPECT_EQ(scope.Responder.Files[1].FileName, "");
    EXPECT_EQ(Edit->GetText(), Existing);
}

TEST_F(ScToolEditTest, DialogEventsCanStopOrDiscard) {
    TResponderScope scope;
    Edit->SetText("old.rlf");
    Edit->OnBeforeDialog = [](TObject*, std::string&, bool& action) { action = false; };
    Edit->EditButtonClick();
    // The handler cleared the action flag, so no dialog was requested at all.
    EXPECT_TRUE(scope.Responder.Files.empty());

    Edit->OnBeforeDialog = nullptr;
    // A known folder shows that a discarded choice leaves the starting folder unchanged as well as
    // the text.
    Edit->SetInitialDir("/var");
    Edit->OnAfterDialog = [](TObject*, std::string&, bool& action) { action = false; };
    scope.Responder.FileAnswers.push_back(std::vector<std::string>{Existing});
    Edit->EditButtonClick();
    EXPECT_EQ(Edit->GetText(), "old.rlf");
    EXPECT_EQ(Edit->GetInitialDir(), "/var");

    // Cancelled, but the handler accepts: the prepared name is written back.
    Edit->OnAfterDialog = [](TObject*, std::string&, bool& action) { action = true; };
    // An empty optional stands for a cancelled dialog.
    scope.Responder.FileAnswers.push_back(std::nullopt);
    Edit->SetText("/tmp/other.rlf");
    Edit->EditButtonClick();
    EXPECT_EQ(Edit->GetText(), "/tmp/other.rlf");
}

TEST_F(ScToolEditTest, ButtonDoesNothingWhenReadOnlyOrWithoutWidth) {
    TResponderScope scope;
    Edit->SetReadOnly(true);
    Click(Edit->GetButton());
    // Writable again, so that the zero width alone has to block the next attempt.
    Edit->SetReadOnly(false);
    Edit->SetButtonWidth(0);
    EXPECT_FALSE(Edit->GetButtonHolder()->GetVisible());
    // The holder is hidden and cannot be clicked, but the click key still reaches the edit and
    // must do nothing.
    PressKey(Edit, VK_DOWN, Qt::AltModifier);
    // One check covers both attempts, as neither may have asked for a dialog.
    EXPECT_TRUE(scope.Responder.Files.empty());
}

TEST_F(ScToolEditTest, DroppedFiles) {
    const std::vector<std::string> files = {Existing, "/tmp/b.rlf", "/tmp/c.rlf"};
    int drops = 0;
    Edit->OnDropFiles = [&](TObject*) { ++drops; };
    Edit->AddQuotes = false;
    // Three files are dropped, but without multiple selection only the first is used and the
    // dialog's list stays empty.
    DropFiles(Edit, files);
    EXPECT_EQ(Edit->GetText(), Existing);
    EXPECT_EQ(Edit->GetDialog()->GetFiles()->GetCount(), 0);
    EXPECT_EQ(drops, 1);

    Edit->SetDialogOptions({TOpenOption::ofAllowMultiSelect});
    // MultipleFiles follows the dialog option; the test never sets it directly.
    EXPECT_TRUE(Edit->MultipleFiles);
    DropFiles(Edit, files);
    EXPECT_EQ(Edit->GetText(), Existing);
    // The text still shows just the first file, while the dialog's list now holds all three.
    EXPECT_EQ(Edit->GetDialog()->GetFiles()->GetCount(), 3);

    // Unregistered, and again registered when the window is made anew.
    Edit->SetAcceptFiles(false);
    // Cleared so that a drop which wrongly got through would show in the text.
    Edit->SetText("");
    DropFiles(Edit, files);
    EXPECT_EQ(Edit->GetText(), "");
    Edit->SetAcceptFiles(true);
    Edit->RecreateWnd();
    DropFiles(Edit, {Existing});
    EXPECT_EQ(Edit->GetText(), Existing);
    // One drop in each of the two selection modes and one after the window was remade; the
    // unregistered drop did not count.
    EXPECT_EQ(drops, 3);
}

TEST_F(ScToolEditTest, ClipboardCommandsDecideReadOnly) {
    using C = TScClipboardCommand;
    // ReadOnly is derived from the command set: of the three sets tried, only the one with caPaste
    // leaves the edit writable.
    Edit->SetClipboardCommands({C::caCopy});
    EXPECT_TRUE(Edit->GetReadOnly());
    Edit->SetClipboardCommands({C::caCopy, C::caPaste});
    EXPECT_FALSE(Edit->GetReadOnly());
    Edit->SetClipboardCommands({});
    EXPECT_TRUE(Edit->GetReadOnly());
    TypeText(Edit, "abc");
    EXPECT_EQ(Edit->GetText(), "");
}

TEST_F(ScToolEditTest, DisabledEditUsesTheDisabledColours) {
    Edit->SetText("arquivo.rlf");
    Edit->SetDisabledColor(clYellow);
    Edit->SetEnabled(false);
    EXPECT_FALSE(Edit->GetButton()->GetEnabled());
    const QImage image = SaveGrab(Form, "ScFilenameEdit_disabled");
    // The edit starts at (10, 10) in the form. Point (200, 10) inside it lies past the short text
    // and left of the button, so it shows plain background.
    EXPECT_EQ(PixelAt(image, 10 + 200, 10 + 10), clYellow);
}

TEST_F(ScToolEditTest, OldGlyphKindSelectsTheEllipsis) {
    // The old property value arrives as text and is translated to the newer image kind.
    Edit->ReadGlyphKind("GKELLIPSIS");
    EXPECT_EQ(Edit->GetImageKind(), TScImageKind::ikEllipsis);
    EXPECT_TRUE(Edit->GetButton()->DrawsStandardGlyph);
    EXPECT_EQ(Edit->GetButton()->GetGlyph()->GetWidth(), 15);
    SaveGrab(Form, "ScFilenameEdit_ellipsis");
    TBitmap glyph;
    // Setting a glyph selects the custom kind, even though this bitmap was given no picture.
    Edit->SetGlyph(&glyph);
    EXPECT_EQ(Edit->GetImageKind(), TScImageKind::ikCustom);
}

TEST_F(ScToolEditTest, TypingClearsTheGroupSiblings) {
    auto* other = new TScFilenameEdit(Form);
    other->SetName("Outro");
    other->SetParent(Form);
    other->SetBounds(10, 40, 250, 21);
    other->SetText("outro.rlf");
    // The same non-zero index ties the two edits together, so typing in one empties the other.
    Edit->GroupIndex = 1;
    other->GroupIndex = 1;
    Edit->SetFocus();
    TypeText(Edit, "a");
    EXPECT_EQ(other->GetText(), "");
}

}  // namespace

TEST_F(ScToolEditTest, TheStripBesideTheButtonAnswersCaptionButTheEditStaysPut) {
    const TRect before = Edit->GetBoundsRect();
    // With width 250 and a 21-pixel button inside the 2-pixel border, the button covers x 227 to
    // 247, so x 249 is border.
    const int x = Edit->GetWidth() - 1;   // right of the button's left edge, outside the button
    EXPECT_EQ(Edit->Perform(WM_NCHITTEST, 0, PointToLParam(Edit->ClientToScreen({x, 10}))), HTCAPTION);
    EXPECT_EQ(Edit->Perform(WM_NCHITTEST, 0, PointToLParam(Edit->ClientToScreen({5, 5}))), HTCLIENT);
    // HTCAPTION normally lets the user drag a window. A full press, move and release on the strip
    // must still leave the edit's bounds as they were.
    SendMouse(Edit, QEvent::MouseButtonPress, x, 10, Qt::LeftButton, Qt::LeftButton);
    SendMouse(Edit, QEvent::MouseMove, x + 30, 40, Qt::NoButton, Qt::LeftButton);
    SendMouse(Edit, QEvent::MouseButtonRelease, x + 30, 40, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Edit->GetBoundsRect(), before);
}

TEST_F(ScToolEditTest, EnterAndEscapeReachTheFormsButtonsAndTheEditFitsItsFont) {
    auto* ok = new TButton(Form);
    ok->SetParent(Form);
    ok->SetBounds(10, 60, 75, 25);
    ok->SetDefault(true);
    auto* cancel = new TButton(Form);
    cancel->SetParent(Form);
    cancel->SetBounds(100, 60, 75, 25);
    cancel->Cancel = true;
    int oks = 0, cancels = 0;
    ok->OnClick = [&](TObject*) { ++oks; };
    cancel->OnClick = [&](TObject*) { ++cancels; };
    Edit->SetFocus();
    TypeText(Edit, "ab");
    PressKey(Edit, VK_RETURN, Qt::NoModifier, QString(QChar('\r')));
    // Enter went on to the default button, and the text check below shows that it left no
    // character behind.
    EXPECT_EQ(oks, 1);
    PressKey(Edit, VK_ESCAPE, Qt::NoModifier, QString(QChar(27)));
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(Edit->GetText(), "ab");
    // Ctrl+Enter is the form's.
    std::vector<uint16_t> formKeys;
    // Attached only now, so the list holds just the Ctrl+Enter key and not the earlier typing.
    Form->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { formKeys.push_back(key); };
    PressKey(Edit, VK_RETURN, Qt::ControlModifier);
    EXPECT_EQ(formKeys, std::vector<uint16_t>{VK_RETURN});
    // Still 1: Ctrl+Enter did not press the default button.
    EXPECT_EQ(oks, 1);

    // A larger font raises the edit; the text ends where the button starts.
    Edit->GetFont()->SetSize(24);
    Application->ProcessMessages();
    const int fontHeight = QFontMetrics(Edit->GetWidget()->font()).height();
    EXPECT_GE(Edit->GetHeight(), fontHeight + 8);
    TRect rect{};
    Edit->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
    // The right end of the text area is one pixel before the button holder.
    EXPECT_EQ(rect.Right, Edit->GetButtonHolder()->GetLeft() - 1);
    // The holder keeps two pixels of border above and two below, also after the edit has grown.
    EXPECT_EQ(Edit->GetButtonHolder()->GetHeight(), Edit->GetHeight() - 4);
    SaveGrab(Form, "sctooledit_large_font");
}

TEST_F(ScToolEditTest, AnActionGivesTheButtonItsHintKeyAndClickButNotTheText) {
    auto* actions = new TActionList(Form);
    auto* action = new TAction(Form);
    action->SetActionList(actions);
    action->SetCaption("Procurar");
    action->SetHint("Escolhe o arquivo");
    action->SetShortCut(scCtrl | 'F');
    int executed = 0;
    action->OnExecute = [&](TObject*) { ++executed; };
    // The text is set before the action, so the action's caption would be seen if it replaced it.
    Edit->SetText("abc");
    Edit->SetAction(action);
    EXPECT_EQ(Edit->GetText(), "abc");
    EXPECT_EQ(Edit->GetButtonHint(), "Escolhe o arquivo");
    // The action's shortcut replaces the default click key.
    EXPECT_EQ(Edit->ClickKey, scCtrl | 'F');
    TResponderScope scope;
    PressKey(Edit, 'F', Qt::ControlModifier);
    EXPECT_EQ(executed, 1);
    // Changed after the link was made, to show that later changes of the action reach the edit
    // too.
    action->SetHint("Outro");
    EXPECT_EQ(Edit->GetButtonHint(), "Outro");
    action->SetEnabled(false);
    EXPECT_FALSE(Edit->GetEnabled());
}

namespace {

// A pop-up that holds its value and remembers where it was shown.
class TTestPopup : public TScComboPopup {
public:
    using TScComboPopup::TScComboPopup;
    Variant GetPopupValue() override { return Value; }
    void SetPopupValue(const Variant& V) override { Value = V; }
    // Noting the position lets a test check the placement the edit worked out; the initial (-1,
    // -1) means not shown yet.
    void ShowAt(int X, int Y) override {
        Shown = {X, Y};
        SetVisible(true);
    }
    Variant Value;
    TPoint Shown{-1, -1};
};

// Lifts KeyPress and SetPopup into the public section so that tests can call them directly.
class TPopupEdit : public TScFilenameEdit {
public:
    using TScFilenameEdit::TScFilenameEdit;
    using TScFilenameEdit::KeyPress;
    using TScFilenameEdit::SetPopup;
};

}  // namespace

TEST_F(ScToolEditTest, APopupDropsUnderTheEditAndGivesItsValueBackOnClose) {
    auto* edit = new TPopupEdit(Form);
    edit->SetParent(Form);
    edit->SetBounds(10, 40, 250, 21);
    auto* popup = new TTestPopup(Form);
    popup->SetBounds(0, 0, 100, 80);
    // Starts hidden, so that only ShowPopup can make it appear.
    popup->SetVisible(false);
    edit->SetPopup(popup);
    edit->SetText("");
    edit->ShowPopup(true);
    ASSERT_TRUE(edit->GetPopupVisible());
    EXPECT_TRUE(popup->Value.IsNull());   // empty text: a null value
    const TPoint p = edit->ClientToScreen({0, 0});
    // The right edges line up: a 100-pixel pop-up under a 250-pixel edit starts 150 pixels from
    // the edit's left, but never left of the screen's zero.
    EXPECT_EQ(popup->Shown.X, std::max(0, p.X + edit->GetWidth() - 100));
    EXPECT_EQ(popup->Shown.Y, p.Y + edit->GetHeight());
    // Escape-like close keeps the text; an accepting one takes the value.
    popup->Value = Variant("escolhido");
    // False refuses the value: the pop-up closes and the text stays empty.
    edit->ClosePopup(false);
    EXPECT_FALSE(edit->GetPopupVisible());
    EXPECT_EQ(edit->GetText(), "");
    edit->ShowPopup(true);
    popup->Value = Variant("escolhido");
    edit->ClosePopup(true);
    EXPECT_FALSE(popup->GetVisible());
    EXPECT_EQ(edit->GetText(), "escolhido");
    // Accepting a value counts as a change by the user.
    EXPECT_TRUE(edit->GetModified());
    // A press on another control closes it without taking its value.
    edit->ShowPopup(true);
    popup->Value = Variant("outro");
    // The message names the control that was pressed. Here it is the fixture's Edit, a different
    // object from the local edit that owns the pop-up.
    edit->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Edit));
    EXPECT_FALSE(edit->GetPopupVisible());
    EXPECT_EQ(edit->GetText(), "escolhido");
    // An edit never gets lower than its font and frame.
    edit->SetHeight(5);
    EXPECT_GE(edit->GetHeight(), QFontMetrics(edit->GetWidget()->font()).height() + 5);
    // A read-only edit does not drop it.
    edit->SetReadOnly(true);
    edit->ShowPopup(true);
    EXPECT_FALSE(edit->GetPopupVisible());
}

TEST_F(ScToolEditTest, TheFocusedEditsCaretIsTwoPixelsWideWithABoldFont) {
    Edit->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(Edit->GetCaretWidth(), 1);
    Edit->GetFont()->SetStyle({TFontStyle::fsBold});
    // Focus goes to another control and back after the font change, so that the caret is set up
    // again with the bold style.
    auto* other = new TEdit(Form);
    other->SetParent(Form);
    other->SetFocus();
    Edit->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(Edit->GetCaretWidth(), 2);
    // The Qt style must report the same width, as that is the value Qt uses to draw the cursor.
    EXPECT_EQ(Edit->GetWidget()->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, Edit->GetWidget()), 2);
}

TEST_F(ScToolEditTest, TheButtonSitsInsideEachKindOfBorder) {
    const int w = Edit->GetWidth();
    const int bw = Edit->GetButtonWidth();
    // Position and height are those of the button holder. With w = 250 and bw = 21 its left edge
    // is 227 when sunken, 228 with the flat line and 229 without a border. The last field is how
    // far the text area ends before the holder.
    const struct {
        const char* name;
        bool ctl3D;
        TBorderStyle border;
        int left, top, heightLess, textEndsBeforeButton;
    } cases[] = {
        // Sunken: the button fills the right of the area inside the 2-pixel border.
        {"sunken", true, TBorderStyle::bsSingle, w - bw - 2, 2, 4, 1},
        // Flat line: a pixel border, two pixels kept free above the button.
        {"flat", false, TBorderStyle::bsSingle, w - bw - 1, 3, 4, 0},
        // No border: the whole right edge.
        {"none", true, TBorderStyle::bsNone, w - bw, 0, 0, 2},
        {"none, flat", false, TBorderStyle::bsNone, w - bw, 0, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Edit->SetBorderStyle(c.border);
        Edit->SetCtl3D(c.ctl3D);
        Application->ProcessMessages();
        // Read anew in each round, because the edit may change its height with its border.
        const int h = Edit->GetHeight();
        TWinControl* holder = Edit->GetButtonHolder();
        EXPECT_EQ(holder->GetBoundsRect(), Bounds(c.left, c.top, bw, h - c.heightLess));
        EXPECT_EQ(Edit->GetButton()->GetHeight(), h - c.heightLess);
        TRect rect{};
        Edit->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
        EXPECT_EQ(rect.Right, holder->GetLeft() - c.textEndsBeforeButton);
        SaveGrab(Form, std::string("sctooledit_border_") + c.name);
    }
}

TEST_F(ScToolEditTest, KeysThatEndAShowingPopupDoNotReachTheForm) {
    auto* edit = new TPopupEdit(Form);
    edit->SetParent(Form);
    edit->SetBounds(10, 40, 250, 21);
    auto* popup = new TTestPopup(Form);
    popup->SetBounds(0, 0, 100, 80);
    popup->SetVisible(false);
    edit->SetPopup(popup);
    auto* ok = new TButton(Form);
    ok->SetParent(Form);
    ok->SetBounds(10, 70, 75, 25);
    ok->SetDefault(true);
    auto* cancel = new TButton(Form);
    cancel->SetParent(Form);
    cancel->SetBounds(100, 70, 75, 25);
    cancel->Cancel = true;
    int formButtons = 0;
    // Both buttons share one counter, which must stay at 0 while a pop-up takes the keys.
    ok->OnClick = cancel->OnClick = [&](TObject*) { ++formButtons; };
    edit->SetFocus();
    Application->ProcessMessages();

    // Carriage return and line feed accept the pop-up's value; 27, the Escape character, refuses
    // it.
    const struct {
        char16_t key;
        bool accepted;
    } cases[] = {{u'\r', true}, {u'\n', true}, {27, false}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        // A known text before each round shows whether the value was taken or refused.
        edit->SetText("antes");
        edit->ShowPopup(true);
        ASSERT_TRUE(edit->GetPopupVisible());
        // Typing went to the pop-up: the edit shows no caret meanwhile.
        EXPECT_FALSE(edit->GetCaretShown());
        EXPECT_EQ(edit->GetWidget()->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, edit->GetWidget()), 0);
        // The number makes each value different, so one left from an earlier round cannot pass.
        popup->Value = Variant("escolhido " + std::to_string(++round));
        char16_t key = c.key;
        edit->KeyPress(key);
        // The key is passed by reference, and zero means that it was used up and nobody else
        // should act on it.
        EXPECT_EQ(key, 0);
        EXPECT_FALSE(edit->GetPopupVisible());
        EXPECT_FALSE(popup->GetVisible());
        EXPECT_EQ(edit->GetText(), c.accepted ? "escolhido " + std::to_string(round) : std::string("antes"));
        EXPECT_TRUE(edit->GetCaretShown());
        // The caret returns to one pixel once the pop-up is closed.
        EXPECT_EQ(edit->GetWidget()->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, edit->GetWidget()), 1);
    }
    // The real keys take the same way, and the form's buttons never hear them.
    edit->ShowPopup(true);
    popup->Value = Variant("pela tecla");
    PressKey(edit, VK_RETURN, Qt::NoModifier, QString(QChar('\r')));
    EXPECT_FALSE(edit->GetPopupVisible());
    EXPECT_EQ(edit->GetText(), "pela tecla");
    edit->ShowPopup(true);
    PressKey(edit, VK_ESCAPE, Qt::NoModifier, QString(QChar(27)));
    EXPECT_FALSE(edit->GetPopupVisible());
    // Neither the accepting Enter nor the Escape pressed the default or the cancel button.
    EXPECT_EQ(formButtons, 0);
    // With no pop-up showing, Enter is the form's again.
    PressKey(edit, VK_RETURN, Qt::NoModifier, QString(QChar('\r')));
    EXPECT_EQ(formButtons, 1);
}

TEST_F(ScToolEditTest, RightToLeftModeReachesThePopup) {
    auto* edit = new TPopupEdit(Form);
    edit->SetParent(Form);
    auto* popup = new TTestPopup(Form);
    popup->SetVisible(false);
    edit->SetPopup(popup);
    // The mode is passed on unchanged, including the reading-only variant; it is not reduced to
    // left or right.
    for (TBiDiMode mode : {TBiDiMode::bdRightToLeft, TBiDiMode::bdRightToLeftReadingOnly, TBiDiMode::bdLeftToRight}) {
        edit->SetBiDiMode(mode);
        EXPECT_EQ(popup->GetBiDiMode(), mode) << static_cast<int>(mode);
    }
    edit->SetBiDiMode(TBiDiMode::bdRightToLeft);
    // The mode must also reach Qt's layout direction, for the edit's widget and for the pop-up's.
    EXPECT_EQ(edit->GetWidget()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(popup->GetWidget()->layoutDirection(), Qt::RightToLeft);
    // An edit without a pop-up takes the mode alone.
    Edit->SetBiDiMode(TBiDiMode::bdRightToLeft);
    EXPECT_EQ(Edit->GetBiDiMode(), TBiDiMode::bdRightToLeft);
}
