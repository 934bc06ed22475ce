// Forms (showing, closing, modal loops), the application, the screen, the
// dialog seam and menus.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <functional>

#include "gui/Dialogs.h"
#include "gui/ExtCtrls.h"
#include "gui/GuiTest.h"
#include "gui/Menus.h"
#include "gui/QtSupport.h"
#include "gui/StdCtrls.h"
#include "support/ChildProcess.h"

using namespace guitest;

namespace {

// A small login window: two edits and the two buttons.
class TLoginForm : public TForm {
public:
    explicit TLoginForm(TComponent* owner) : TForm(owner) {
        SetCaption("Sistema de Quorvia");
        SetBorderStyle(TFormBorderStyle::bsDialog);
        SetPosition(TPosition::poScreenCenter);
        SetBounds(0, 0, 300, 160);
        User = Make<TEdit>(10, 10);
        Password = Make<TEdit>(10, 40);
        Password->SetPasswordChar('*');
        Ok = Make<TButton>(10, 90);
        Ok->SetCaption("Entrar");
        Ok->ModalResult = mrOk;
        Cancel = Make<TButton>(100, 90);
        Cancel->SetCaption("Cancelar");
        Cancel->ModalResult = mrCancel;
        Cancel->Cancel = true;
        OnShow = [this](TObject*) {
            ++Shows;
            User->SetText("");
            Password->SetText("");
            SetActiveControl(User);
        };
    }
    template <typename T>
    T* Make(int left, int top) {
        auto* control = new T(this);
        control->SetParent(this);
        control->SetLeft(left);
        control->SetTop(top);
        return control;
    }
    TEdit* User;
    TEdit* Password;
    TButton* Ok;
    TButton* Cancel;
    int Shows = 0;
};

class FormsTest : public ::testing::Test {
protected:
    void TearDown() override { Application->ProcessMessages(); }
};

// The program's frame: forms created in order, the first the main one, and
// the message loop running until the main form closes. (In a child process:
// an application that has ended stays ended.)
void RunProgram() {
    Application->Initialize();
    Application->SetTitle("Quorvia");
    TForm* main = nullptr;
    TLoginForm* login = nullptr;
    std::vector<std::string> log;
    Application->CreateForm(main);
    main->OnShow = [&](TObject*) {
        log.push_back("show main");
        // Closing the main form ends the loop.
        PostWindowMessage(main->GetHandle(), WM_CLOSE, 0, 0);
    };
    main->OnCloseQuery = [&](TObject*, bool& canClose) {
        log.push_back("close query");
        canClose = true;
    };
    Application->CreateForm(login);
    if (Application->GetMainForm() != main || login->GetVisible()) std::exit(2);
    Application->Run();
    if (log != std::vector<std::string>{"show main", "close query"}) std::exit(3);
    DoneApplication();
    std::exit(Application->GetComponentCount() == 0 ? 0 : 4);
}

TEST_F(FormsTest, RunShowsTheMainFormAndEndsWhenItCloses) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunProgram(), ::testing::ExitedWithCode(0), "");
}

// A form whose modal loop a posted message ends.
class TEndsOnMessage : public TForm {
public:
    using TForm::TForm;
    static constexpr UINT EndMessage = WM_USER + 7;
    void Dispatch(TMessage& message) override {
        if (message.Msg == EndMessage) SetModalResult(mrOk);
        else TForm::Dispatch(message);
    }
};

// A new application's event loop, given the desktop it runs on; it must
// wake for a timer, a descriptor that turns readable and a posted message,
// and a modal loop must end when a posted message ends it.
void RunEventLoop(const char* desktop, bool glib) {
    unsetenv("QT_NO_GLIB");
    unsetenv("QT_QPA_PLATFORMTHEME");
    if (desktop) setenv("XDG_CURRENT_DESKTOP", desktop, 1);
    else unsetenv("XDG_CURRENT_DESKTOP");
    if (QCoreApplication::instance()) std::exit(2);
    EnsureQtApplication();
    // The choice is not handed down to programs the application starts.
    if (std::getenv("QT_NO_GLIB")) std::exit(3);
    // (Each platform has its own kind of either loop.)
    const QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    if (!loop || !loop->inherits(glib ? "QEventDispatcherGlib" : "QEventDispatcherUNIX")) std::exit(4);
    TForm form(nullptr);
    form.HandleNeeded();
    auto* timer = new TTimer(&form);
    timer->SetInterval(5);
    int ticks = 0;
    timer->OnTimer = [&](TObject*) { ++ticks; };
    int ends[2];
    if (pipe(ends) != 0) std::exit(5);
    int reads = 0;
    QSocketNotifier notifier(ends[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char c;
        if (read(ends[0], &c, 1) == 1) ++reads;
    });
    if (write(ends[1], "x", 1) != 1) std::exit(5);
    int closes = 0;
    form.OnCloseQuery = [&](TObject*, bool& canClose) {
        ++closes;
        canClose = false;
    };
    PostWindowMessage(form.GetHandle(), WM_CLOSE, 0, 0);
    for (int i = 0; i < 400 && (ticks < 2 || reads == 0 || closes == 0); ++i) Application->HandleMessage();
    if (ticks < 2 || reads != 1 || closes != 1) std::exit(6);
    // A modal loop ended by a posted message ends at once, with nothing
    // else coming to wake it (the alarm ends the process otherwise).
    timer->SetEnabled(false);
    TEndsOnMessage dialog(nullptr);
    dialog.HandleNeeded();
    // Posted once the dialog shows and has nothing else to do.
    auto* once = new TTimer(&dialog);
    once->SetInterval(50);
    once->OnTimer = [&](TObject*) {
        once->SetEnabled(false);
        PostWindowMessage(dialog.GetHandle(), TEndsOnMessage::EndMessage, 0, 0);
    };
    alarm(10);
    std::exit(dialog.ShowModal() == mrOk ? 0 : 7);
}

// Qt's own event loop unless the user chose (QT_NO_GLIB set, either way)
// or Qt may load its GTK theme, whose dialogs need GLib's. (In child
// processes: a process makes its application once.)
TEST_F(FormsTest, TheEventLoopIsQtsOwnUnlessGlibsMayBeNeeded) {
    struct TCase {
        const char* NoGlib;
        const char* Theme;
        const char* Desktop;
        bool Own;
    };
    const TCase cases[] = {
        {nullptr, nullptr, nullptr, true},       {nullptr, "", "", true},
        {nullptr, "qt6ct", "KDE", true},         {"1", nullptr, nullptr, false},
        {"0", nullptr, nullptr, false},          {"", nullptr, nullptr, false},
        {nullptr, "gtk3", nullptr, false},       {nullptr, "xdgdesktopportal:GTK3", "KDE", false},
        {nullptr, nullptr, "ubuntu:GNOME", false}, {nullptr, nullptr, "X-Cinnamon", false},
        {nullptr, nullptr, "XFCE", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(UseQtOwnEventDispatcher(c.NoGlib, c.Theme, c.Desktop), c.Own)
            << (c.NoGlib ? c.NoGlib : "-") << " " << (c.Theme ? c.Theme : "-") << " " << (c.Desktop ? c.Desktop : "-");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunEventLoop(nullptr, false), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunEventLoop("GNOME", true), ::testing::ExitedWithCode(0), "");
}

TEST_F(FormsTest, ShowModalIsAnsweredThroughTheSeam) {
    TResponderScope scope;
    TLoginForm form(nullptr);
    form.AfterConstruction();
    scope.Responder.OnModal = [&](TCustomForm* shown) {
        EXPECT_EQ(shown, &form);
        EXPECT_TRUE(form.GetWidget()->isVisible());
        EXPECT_EQ(form.GetActiveControl(), form.User);
        TypeText(form.User, "admin");
        TypeText(form.Password, "senha");
        Click(form.Ok);
    };
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(form.Shows, 1);
    EXPECT_EQ(form.User->GetText(), "admin");
    EXPECT_EQ(form.Password->GetText(), "senha");
    EXPECT_FALSE(form.GetVisible());
    EXPECT_FALSE(form.IsModal());
    // Centred on the screen.
    EXPECT_EQ(form.GetLeft(), (Screen->GetWidth() - 300) / 2);
    EXPECT_EQ(form.GetTop(), (Screen->GetHeight() - 160) / 2);

    // A responder that leaves the form open closes it as the close box does.
    scope.Responder.OnModal = nullptr;
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(form.Shows, 2);
}

TEST_F(FormsTest, TheRealModalLoopRunsUntilAButtonSetsTheResult) {
    TLoginForm form(nullptr);
    int queries = 0;
    // The first close is refused, and another click is queued.
    form.OnCloseQuery = [&](TObject*, bool& canClose) {
        canClose = ++queries > 1;
        if (!canClose) PostWindowMessage(form.Cancel->GetHandle(), BM_CLICK, 0, 0);
    };
    form.HandleNeeded();
    PostWindowMessage(form.Cancel->GetHandle(), BM_CLICK, 0, 0);
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(queries, 2);
    EXPECT_THROW(
        {
            form.Show();
            form.ShowModal();
        },
        EInvalidOperation);
}

TEST_F(FormsTest, CloseAsksAndThenHidesFreesOrStays) {
    struct TCase {
        TCloseAction Action;
        bool Visible;
        bool Freed;
    };
    const TCase cases[] = {
        {TCloseAction::caHide, false, false},
        {TCloseAction::caNone, true, false},
        {TCloseAction::caFree, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Action));
        auto* form = new TForm(nullptr);
        form->AfterConstruction();
        bool freed = false, hidden = false;
        form->OnDestroy = [&](TObject*) { freed = true; };
        form->OnHide = [&](TObject*) { hidden = true; };
        form->OnClose = [&](TObject*, TCloseAction& action) { action = c.Action; };
        form->Show();
        form->Close();
        Application->ProcessMessages();
        EXPECT_EQ(freed, c.Freed);
        if (!freed) {
            EXPECT_EQ(form->GetVisible(), c.Visible);
            EXPECT_EQ(hidden, !c.Visible);
            delete form;
        }
    }
}

TEST_F(FormsTest, FormsKnowTheirScreenActivationAndEvents) {
    std::vector<std::string> log;
    auto* first = new TForm(nullptr);
    auto* second = new TForm(nullptr);
    first->OnActivate = [&](TObject*) { log.push_back("activate first"); };
    first->OnDeactivate = [&](TObject*) { log.push_back("deactivate first"); };
    second->OnActivate = [&](TObject*) { log.push_back("activate second"); };
    second->OnResize = [&](TObject*) { log.push_back("resize second"); };
    const int before = Screen->GetFormCount();
    first->Show();
    second->SetBounds(0, 0, 200, 65);
    second->Show();
    EXPECT_EQ(Screen->GetActiveForm(), second);
    EXPECT_EQ(log, (std::vector<std::string>{"activate first", "resize second", "deactivate first", "activate second"}));
    // A strip that keeps its height, whatever asks.
    second->OnResize = [&](TObject*) { second->SetHeight(65); };
    second->SetHeight(300);
    EXPECT_EQ(second->GetHeight(), 65);
    delete second;
    delete first;
    EXPECT_EQ(Screen->GetFormCount(), before - 2);
    EXPECT_GT(Screen->GetWidth(), 0);
}

TEST_F(FormsTest, MessageDialogsTellTheirCaptionButtonsAndDefault) {
    TResponderScope scope;
    scope.Responder.MessageAnswers = {mrNo};
    EXPECT_EQ(MessageDlg("Continua?", TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}), mrNo);
    EXPECT_EQ(MessageDlg("Registro de Cadastro não encontrado!", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}), mrOk);
    Application->SetTitle("Quorvia");
    const int answer = Application->MessageBox("Tranca mesmo assim?", "Atenção", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(answer, IDNO);
    ShowMessage("Pronto");

    ASSERT_EQ(scope.Responder.Messages.size(), 4u);
    const auto& warning = scope.Responder.Messages[0];
    EXPECT_EQ(warning.Caption, "Aviso");
    EXPECT_EQ(warning.DlgType, TMsgDlgType::mtWarning);
    EXPECT_EQ(warning.DefaultResult, mrYes);
    EXPECT_EQ(scope.Responder.Messages[1].Caption, "Erro");
    const auto& box = scope.Responder.Messages[2];
    EXPECT_EQ(box.Caption, "Atenção");
    EXPECT_EQ(box.DlgType, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(box.DefaultResult, mrNo);
    EXPECT_EQ(box.Buttons, (TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}));
    EXPECT_EQ(scope.Responder.Messages[3].Caption, "Quorvia");
    EXPECT_EQ(ButtonCaption(TMsgDlgBtn::mbYes), "&Sim");
    EXPECT_EQ(ButtonCaption(TMsgDlgBtn::mbNo), "&Não");
    EXPECT_EQ(ButtonCaption(TMsgDlgBtn::mbCancel), "Cancelar");
}

TEST_F(FormsTest, InputQueryTellsCancelFromOk) {
    TResponderScope scope;
    scope.Responder.InputAnswers = {std::nullopt, std::string("2")};
    std::string periods = "4";
    EXPECT_FALSE(InputQuery("Trancamento de Matrícula", "Entre com o número de períodos", periods));
    EXPECT_EQ(periods, "4");
    EXPECT_TRUE(InputQuery("Trancamento de Matrícula", "Entre com o número de períodos", periods));
    EXPECT_EQ(periods, "2");
    ASSERT_EQ(scope.Responder.Inputs.size(), 2u);
    EXPECT_EQ(scope.Responder.Inputs[0].Value, "4");
    EXPECT_EQ(scope.Responder.Inputs[0].Prompt, "Entre com o número de períodos");
    EXPECT_EQ(InputBox("x", "y", "padrão"), "padrão");
}

TEST_F(FormsTest, FileAndFolderDialogsPassTheirSettingsAndAnswers) {
    TResponderScope scope;
    scope.Responder.FileAnswers = {std::vector<std::string>{"/tmp/carteira"}, std::nullopt};
    scope.Responder.FolderAnswers = {std::string("/tmp/fotos")};
    TOpenDialog dialog(nullptr);
    dialog.Filter = "Arquivos de Relatório (*.RLF)|*.rlf";
    dialog.Title = "Selecione o Arquivo de  Carteira";
    dialog.DefaultExt = "rlf";
    dialog.InitialDir = "/tmp";
    dialog.Options = {TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing, TOpenOption::ofFileMustExist};
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, "/tmp/carteira.rlf");
    EXPECT_FALSE(dialog.Execute());
    const TFileRequest& request = scope.Responder.Files[0];
    EXPECT_EQ(request.Title, "Selecione o Arquivo de  Carteira");
    EXPECT_TRUE(request.FileMustExist);
    EXPECT_FALSE(request.Save);
    // A description that names its patterns already does not name them twice.
    EXPECT_EQ(FilterToQt(request.Filter), "Arquivos de Relatório (*.rlf)");
    EXPECT_EQ(FilterToQt("DovoRurazu form (*.rlf)|*.rlf|DovoRurazu template (*.rlt)|*.rlt"),
              "DovoRurazu form (*.rlf);;DovoRurazu template (*.rlt)");
    EXPECT_EQ(FilterToQt("Picture file|*.bmp;*.jpg|All files|*.*"), "Picture file (*.bmp *.jpg);;All files (*.*)");

    std::string folder = "/home";
    ASSERT_TRUE(SelectDirectory("Selecione o diretório onde estão gravadas as fotos dos alunos", "", folder));
    EXPECT_EQ(folder, "/tmp/fotos");
    EXPECT_EQ(scope.Responder.Folders[0].StartFolder, "/home");
}

TEST_F(FormsTest, OffscreenDialogsWithNobodyToAnswerFailInsteadOfWaiting) {
    EXPECT_THROW(MessageDlg("?", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}),
                 EInvalidOperation);
    std::string value;
    EXPECT_THROW(InputQuery("a", "b", value), EInvalidOperation);
}

TEST_F(FormsTest, HelpGoesToTheViewerOrSaysWhichFileIsMissing) {
    const std::string folder = std::filesystem::path(Application->GetExeName()).parent_path().string();
    const auto dir = std::filesystem::temp_directory_path() / ("forms help " + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string present = (dir / "ajuda.hlp").string();
    std::ofstream(present) << "?";
    const std::string saved = Application->GetHelpFile();
    const struct {
        const char* what;
        std::string helpFile;
        std::string lookedFor;   // empty: nothing is looked for
        bool exists;
    } cases[] = {
        {"no help file", "", "", false},
        {"a missing file beside the program", "DAdovu.hlp", folder + "/DAdovu.hlp", false},
        {"a missing file by its path", (dir / "nada.hlp").string(), (dir / "nada.hlp").string(), false},
        {"a file that is there", present, present, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TResponderScope scope;
        Application->SetHelpFile(c.helpFile);
        EXPECT_EQ(Application->HelpFilePath(), c.lookedFor);
        EXPECT_EQ(Application->HelpCommand(HELP_CONTEXTPOPUP, 431), c.exists);
        EXPECT_EQ(Application->HelpContext(17), c.exists);
        if (c.exists) {
            ASSERT_EQ(scope.Responder.Helps.size(), 2u);
            EXPECT_EQ(scope.Responder.Helps[0].FileName, c.lookedFor);
            EXPECT_EQ(scope.Responder.Helps[0].Command, HELP_CONTEXTPOPUP);
            EXPECT_EQ(scope.Responder.Helps[0].Data, 431);
            EXPECT_EQ(scope.Responder.Helps[1].Command, HELP_CONTEXT);
            EXPECT_EQ(scope.Responder.Helps[1].Data, 17);
            EXPECT_TRUE(scope.Responder.Messages.empty());
        } else {
            EXPECT_TRUE(scope.Responder.Helps.empty());
            ASSERT_EQ(scope.Responder.Messages.size(), c.lookedFor.empty() ? 0u : 2u);
            for (const TMessageRequest& m : scope.Responder.Messages) {
                EXPECT_EQ(m.DlgType, TMsgDlgType::mtError);
                EXPECT_NE(m.Text.find("\"" + c.lookedFor + "\""), std::string::npos) << m.Text;
            }
        }
    }
    // OnHelp sees each request first and may answer it itself.
    TResponderScope scope;
    Application->SetHelpFile(present);
    std::vector<std::pair<UINT, intptr_t>> heard;
    bool pass = false;
    Application->OnHelp = [&](UINT command, intptr_t data, bool& callHelp) {
        heard.emplace_back(command, data);
        callHelp = pass;
        return true;
    };
    EXPECT_TRUE(Application->HelpCommand(HELP_CONTENTS, 0));
    EXPECT_TRUE(scope.Responder.Helps.empty());
    pass = true;
    EXPECT_TRUE(Application->HelpCommand(HELP_CONTEXT, 5));
    EXPECT_EQ(scope.Responder.Helps.size(), 1u);
    EXPECT_EQ(heard, (std::vector<std::pair<UINT, intptr_t>>{{HELP_CONTENTS, 0}, {HELP_CONTEXT, 5}}));
    Application->OnHelp = nullptr;
    Application->SetHelpFile(saved);
    std::filesystem::remove_all(dir);
}

TEST_F(FormsTest, ColourAndFontDialogsGoThroughTheSeam) {
    {
        TResponderScope scope;
        TColorDialog colour(nullptr);
        colour.Color = clRed;
        colour.Options = {TColorDialogOption::cdFullOpen};
        scope.Responder.ColorAnswers = {std::nullopt, clTeal};
        EXPECT_FALSE(colour.Execute());
        EXPECT_EQ(colour.Color, clRed) << "Cancel keeps the colour";
        EXPECT_TRUE(colour.Execute());
        EXPECT_EQ(colour.Color, clTeal);
        ASSERT_EQ(scope.Responder.Colors.size(), 2u);
        EXPECT_EQ(scope.Responder.Colors[0].Color, clRed);
        EXPECT_TRUE(scope.Responder.Colors[0].FullOpen);

        TFontDialog font(nullptr);
        font.GetFont()->SetName("DejaVu Sans");
        font.GetFont()->SetSize(10);
        std::string shown;
        scope.Responder.OnFont = [&](TFont* f) {
            shown = f->GetName();
            f->SetSize(14);
            f->SetStyle({TFontStyle::fsItalic});
            return scope.Responder.FontDialogs == 2;
        };
        EXPECT_FALSE(font.Execute());
        EXPECT_EQ(font.GetFont()->GetSize(), 10) << "Cancel keeps the font";
        EXPECT_TRUE(font.Execute());
        EXPECT_EQ(shown, "DejaVu Sans");
        EXPECT_EQ(font.GetFont()->GetSize(), 14);
        EXPECT_TRUE(font.GetFont()->GetStyle().Contains(TFontStyle::fsItalic));
    }
    // Nobody answers them offscreen.
    TColorDialog colour(nullptr);
    EXPECT_THROW(colour.Execute(), EInvalidOperation);
    TFontDialog font(nullptr);
    EXPECT_THROW(font.Execute(), EInvalidOperation);
}

TEST_F(FormsTest, AWindowsPlaceIsItsFrameAndAnUnplacedDialogCentresOnItsOwner) {
    TForm owner(nullptr);
    owner.SetBounds(100, 80, 600, 400);
    owner.Show();
    // Left and Top place the frame: the window's position, not its client area's.
    EXPECT_EQ(owner.GetWidget()->pos(), QPoint(100, 80));
    EXPECT_EQ(owner.GetWidget()->size(), QSize(600, 400));

    struct Case {
        const char* What;
        int Left, Top;
        TPoint Expected;
    };
    const Case cases[] = {
        {"no position", 0, 0, {100 + (600 - 200) / 2, 80 + (400 - 100) / 2}},
        {"a position of its own", 30, 40, {30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TForm dialog(&owner);
        dialog.SetBorderStyle(TFormBorderStyle::bsDialog);
        dialog.SetBounds(c.Left, c.Top, 200, 100);
        TResponderScope scope;
        TPoint at;
        scope.Responder.OnModal = [&](TCustomForm* f) {
            at = {f->GetLeft(), f->GetTop()};
            f->SetModalResult(mrOk);
        };
        dialog.ShowModal();
        EXPECT_EQ(at.X, c.Expected.X);
        EXPECT_EQ(at.Y, c.Expected.Y);
    }
    // A window shown maximised takes the screen.
    TForm big(nullptr);
    big.SetBounds(0, 0, 300, 200);
    big.SetWindowState(TWindowState::wsMaximized);
    big.Show();
    EXPECT_TRUE(big.GetWidget()->isMaximized());
}

TEST_F(FormsTest, MenusRunCommandsShowDefaultsAndSitAboveTheClientArea) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 200);
    auto* menu = new TMainMenu(&form);
    auto* queries = new TMenuItem(&form);
    queries->SetCaption("Consultas");
    menu->GetItems()->Add(queries);
    int runs = 0;
    auto* personal = new TMenuItem(&form);
    personal->SetCaption("Dados Pessoais...");
    personal->OnClick = [&](TObject*) { ++runs; };
    queries->Add(personal);
    auto* separator = new TMenuItem(&form);
    separator->SetCaption("-");
    queries->Add(separator);
    auto* courses = new TMenuItem(&form);
    courses->SetCaption("Cadastro de Cursos...");
    courses->SetEnabled(false);
    queries->Add(courses);
    form.SetMenu(menu);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(0, 0, 100, 20);
    form.Show();

    auto* bar = form.GetWidget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 1);
    EXPECT_EQ(bar->actions()[0]->text(), "Consultas");
    QMenu* sub = bar->actions()[0]->menu();
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->actions().size(), 3);
    EXPECT_TRUE(sub->actions()[1]->isSeparator());
    EXPECT_FALSE(sub->actions()[2]->isEnabled());

    sub->actions()[0]->trigger();
    EXPECT_EQ(runs, 1);
    personal->Click();
    EXPECT_EQ(runs, 2);

    // The default item is the menu's default action (shown in bold).
    courses->SetDefault(true);
    EXPECT_EQ(sub->defaultAction(), sub->actions()[2]);
    personal->SetDefault(true);
    EXPECT_FALSE(courses->GetDefault());
    EXPECT_EQ(sub->defaultAction(), sub->actions()[0]);

    // The client area starts under the menu bar.
    EXPECT_EQ(form.ClientOffset().Y, bar->height());
    EXPECT_EQ(edit->GetWidget()->y(), bar->height());
    EXPECT_EQ(form.GetClientHeight(), 200 - bar->height());
}

// The client area stays under the menu bar as the bar's height changes with
// its font, its items and the form's width.
TEST_F(FormsTest, TheClientAreaFollowsTheMenuBarsHeight) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 200);
    auto* menu = new TMainMenu(&form);
    auto* queries = new TMenuItem(&form);
    queries->SetCaption("Consultas");
    menu->GetItems()->Add(queries);
    form.SetMenu(menu);
    form.Show();
    auto* bar = form.GetWidget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    const int first = form.ClientOffset().Y;
    struct TCase {
        const char* What;
        std::function<void()> Change;
    };
    const TCase cases[] = {
        {"a bigger font", [&] { bar->setFont(QFont(bar->font().family(), 40)); }},
        {"an item added", [&] {
             auto* more = new TMenuItem(&form);
             more->SetCaption("Relatórios");
             menu->GetItems()->Add(more);
         }},
        {"an item renamed", [&] { queries->SetCaption("Consultas e cadastros"); }},
        {"a narrower form", [&] { form.SetWidth(60); }},
        {"a smaller font", [&] { bar->setFont(QFont(bar->font().family(), 6)); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        c.Change();
        Application->ProcessMessages();
        EXPECT_EQ(form.ClientOffset().Y, bar->QMenuBar::sizeHint().height());
    }
    EXPECT_NE(form.ClientOffset().Y, first);
}

// A window that narrows keeps its menu bar's titles where they are while
// they all fit; the bar looks as a bar laid out for the new width does, and
// titles that no longer fit (the window too narrow, or a title grown) go
// behind the bar's extension button as they would have.
TEST_F(FormsTest, AMenuBarLooksLaidOutForItsWindowsWidth) {
    struct TWindow {
        TForm Form{nullptr};
        TMainMenu* Menu = nullptr;
        std::vector<TMenuItem*> Titles;
        QMenuBar* Bar = nullptr;
        explicit TWindow(int width) {
            Form.SetBorderStyle(TFormBorderStyle::bsSingle);
            Form.SetBounds(0, 0, width, 120);
            Menu = new TMainMenu(&Form);
            for (const char* caption : {"Cadastros", "Consultas", "Relatórios", "Ajuda"}) {
                auto* title = new TMenuItem(&Form);
                title->SetCaption(caption);
                auto* item = new TMenuItem(&Form);
                item->SetCaption("Item");
                title->Add(item);
                Menu->GetItems()->Add(title);
                Titles.push_back(title);
            }
            Form.SetMenu(Menu);
            Form.Show();
            Application->ProcessMessages();
            Bar = Form.GetWidget()->findChild<QMenuBar*>();
        }
        // What the window shows of its bar.
        QImage BarPicture() {
            const QImage window = Form.GrabImage();
            return window.copy(0, 0, Form.GetWidth(), Bar->height());
        }
        // Whether a title can be reached in the bar itself (not only behind
        // the extension button).
        bool Shown(int i) {
            const QRect place = Bar->actionGeometry(Titles[i]->Action());
            return place.isValid() && place.right() < Form.GetWidth();
        }
    };
    TWindow wide(640);
    ASSERT_NE(wide.Bar, nullptr);
    const QRect first = wide.Bar->actionGeometry(wide.Titles[0]->Action());

    struct TCase {
        const char* What;
        int Width;
        bool AllShown;
    };
    const TCase cases[] = {
        {"narrower, titles fit", 420, true},
        {"narrower still, titles fit", 360, true},
        {"wider again", 520, true},
        {"too narrow for the titles", 150, false},
        {"wide again", 640, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        wide.Form.SetWidth(c.Width);
        Application->ProcessMessages();
        TWindow fresh(c.Width);
        EXPECT_EQ(wide.BarPicture(), fresh.BarPicture());
        EXPECT_EQ(wide.Form.ClientOffset().Y, fresh.Form.ClientOffset().Y);
        EXPECT_EQ(wide.Bar->actionGeometry(wide.Titles[0]->Action()), first);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(wide.Shown(i), fresh.Shown(i)) << i;
            if (c.AllShown) {
                EXPECT_TRUE(wide.Shown(i)) << i;
            }
        }
        if (!c.AllShown) {
            EXPECT_FALSE(wide.Shown(3));
        }
    }

    // A title that grows past the narrowed window while the bar is still
    // wider than it.
    wide.Form.SetWidth(360);
    Application->ProcessMessages();
    wide.Titles[3]->SetCaption("Ajuda e informações sobre o sistema inteiro");
    Application->ProcessMessages();
    TWindow fresh(360);
    fresh.Titles[3]->SetCaption("Ajuda e informações sobre o sistema inteiro");
    Application->ProcessMessages();
    EXPECT_FALSE(fresh.Shown(3));
    EXPECT_EQ(wide.Shown(3), fresh.Shown(3));
    EXPECT_EQ(wide.Bar->width(), 360);
    EXPECT_EQ(wide.BarPicture(), fresh.BarPicture());
}

TEST_F(FormsTest, APopupMenuOpensForItsControlOnTheContextMenuMessage) {
    TForm form(nullptr);
    auto* popup = new TPopupMenu(&form);
    auto* item = new TMenuItem(&form);
    item->SetCaption("Ordenar");
    popup->GetItems()->Add(item);
    int popups = 0;
    popup->OnPopup = [&](TObject*) { ++popups; };
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetPopupMenu(popup);
    form.Show();
    edit->Perform(WM_CONTEXTMENU, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(popup->GetPopupComponent(), edit);
    popup->GetItems()->SubMenu()->hide();
    delete popup;
    EXPECT_EQ(edit->GetPopupMenu(), nullptr);
}

}  // namespace

// A form's client area shows its colour (Qt fills a window's background
// first), after a change too; a control inside it shows its own.
TEST_F(FormsTest, AFormsBackgroundIsItsColourAsAWindowAndInsideAnotherControl) {
    TForm window(nullptr);
    window.SetBounds(0, 0, 120, 90);
    window.SetColor(clYellow);
    window.Show();
    Application->ProcessMessages();
    EXPECT_EQ(FromQColor(window.GrabImage().pixelColor(60, 45)), clYellow);
    window.SetColor(clAqua);
    EXPECT_EQ(FromQColor(window.GrabImage().pixelColor(60, 45)), clAqua);

    // A control that paints itself (here nothing but its erased background)
    // shows its own colour inside it.
    auto* panel = new TCustomControl(&window);
    panel->SetParent(&window);
    panel->SetBounds(10, 10, 50, 40);
    panel->SetColor(clLime);
    Application->ProcessMessages();
    const QImage image = window.GrabImage();
    EXPECT_EQ(FromQColor(image.pixelColor(35, 30)), clLime);
    EXPECT_EQ(FromQColor(image.pixelColor(100, 80)), clAqua);
    window.Hide();
}

// A form's menu bar paints from a kept picture while its titles fit, and
// looks as a plain bar with the same titles draws itself, on a patterned
// image at a shift and over part of it, after each thing the picture is
// kept by changes: a title's text, its being enabled or shown, the font,
// the palette, the size and a title's menu opened; a bar whose titles do
// not all fit, or laid out right to left, is painted straight.
TEST_F(FormsTest, AMenuBarPaintedFromItsKeptPictureLooksAsAPlainBar) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 120);
    auto* menu = new TMainMenu(&form);
    std::vector<TMenuItem*> titles;
    for (const char* caption : {"Consultas", "&Ferramentas", "Ajuda"}) {
        auto* title = new TMenuItem(&form);
        title->SetCaption(caption);
        auto* item = new TMenuItem(&form);
        item->SetCaption("Item");
        title->Add(item);
        menu->GetItems()->Add(title);
        titles.push_back(title);
    }
    form.SetMenu(menu);
    form.Show();
    Application->ProcessMessages();
    auto* bar = form.GetWidget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_GE(MenuBarKeptPictures(bar), 0);
    QMenuBar plain;
    plain.addActions(bar->actions());
    auto same = [&](auto&& change) {
        change(*bar);
        change(plain);
    };
    auto rendered = [](QMenuBar& which, const QRegion& part) {
        QImage image(440, 50, QImage::Format_RGB32);
        image.fill(Qt::lightGray);
        for (int x = 0; x < image.width(); x += 3) image.setPixel(x, (x * 7) % image.height(), qRgb(x % 256, 40, 200));
        which.render(&image, QPoint(5, 7), part, {});
        return image;
    };
    struct TCase {
        const char* What;
        std::function<void()> Change;
        bool Kept;
    };
    const TCase cases[] = {
        {"as shown", [] {}, true},
        {"a title renamed", [&] { titles[2]->SetCaption("Sobre o sistema"); }, true},
        {"a title disabled", [&] { titles[0]->SetEnabled(false); }, true},
        {"a title hidden", [&] { titles[1]->SetVisible(false); }, true},
        {"a title shown again", [&] { titles[1]->SetVisible(true); }, true},
        {"bold", [&] {
             same([](QMenuBar& b) {
                 QFont font = b.font();
                 font.setBold(true);
                 b.setFont(font);
             });
         }, true},
        {"green", [&] {
             same([](QMenuBar& b) {
                 QPalette palette = b.palette();
                 palette.setColor(QPalette::Window, QColor(0xCC, 0xFF, 0xCC));
                 palette.setColor(QPalette::ButtonText, Qt::darkBlue);
                 b.setPalette(palette);
             });
         }, true},
        {"narrower", [&] { same([](QMenuBar& b) { b.resize(380, b.height()); }); }, true},
        {"too narrow for its titles", [&] { same([](QMenuBar& b) { b.resize(150, b.height()); }); }, false},
        {"wide again", [&] { same([](QMenuBar& b) { b.resize(400, b.height()); }); }, true},
        {"right to left", [&] { same([](QMenuBar& b) { b.setLayoutDirection(Qt::RightToLeft); }); }, false},
    };
    plain.resize(bar->size());
    plain.setFont(bar->font());
    QPalette colours = bar->palette();
    colours.setResolveMask(~QPalette::ResolveMask(0));
    plain.setPalette(colours);
    QImage previous;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        c.Change();
        Application->ProcessMessages();
        const QImage expected = rendered(plain, QRegion());
        EXPECT_NE(expected, previous);
        previous = expected;

        // Painted straight (and kept once the paint is over), then from the
        // picture, whole and in part.
        EXPECT_EQ(rendered(*bar, QRegion()), expected);
        Application->ProcessMessages();
        const int paints = MenuBarPicturePaints();
        EXPECT_EQ(rendered(*bar, QRegion()), expected);
        const QRegion part = QRegion(10, 0, 60, 20) + QRegion(120, 4, 90, 10);
        EXPECT_EQ(rendered(*bar, part), rendered(plain, part));
        EXPECT_EQ(MenuBarPicturePaints() - paints, c.Kept ? 2 : 0);
    }
    EXPECT_GT(MenuBarKeptPictures(bar), 0);
    EXPECT_LE(MenuBarKeptPictures(bar), 4);

    // A title whose menu is open is drawn pressed (the style draws a title
    // under the mouse as any other): straight, then from its own picture.
    same([](QMenuBar& b) { b.setLayoutDirection(Qt::LeftToRight); });
    Application->ProcessMessages();
    const QImage closed = rendered(plain, QRegion());
    auto opened = [&](QMenuBar& which, int times) {
        std::vector<QImage> images;
        which.setActiveAction(which.actions()[0]);
        Application->ProcessMessages();
        for (int i = 0; i < times; ++i) {
            images.push_back(rendered(which, QRegion()));
            Application->ProcessMessages();
        }
        which.actions()[0]->menu()->hide();
        Application->ProcessMessages();
        return images;
    };
    const int paints = MenuBarPicturePaints();
    const std::vector<QImage> ours = opened(*bar, 2);
    const QImage expected = opened(plain, 1)[0];
    EXPECT_NE(expected, closed);
    EXPECT_EQ(ours[0], expected);
    EXPECT_EQ(ours[1], expected);
    EXPECT_EQ(MenuBarPicturePaints() - paints, 1);
    EXPECT_EQ(rendered(*bar, QRegion()), rendered(plain, QRegion()));
    form.Hide();
}

TEST(QtTranslationsTest, QtsOwnDialogTextsArePortuguese) {
    ASSERT_TRUE(InstallQtTranslations());
    EXPECT_TRUE(InstallQtTranslations());   // once is enough
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Cancelar");
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:").toStdString(), "Look in:");
}

namespace {

// A long word in a message (a name typed without end) wraps inside the box:
// the box stays within the screen, and the words read the same.
TEST(MessageBoxTextTest, ALongWordWrapsInsideTheBoxAndReadsTheSame) {
    const std::string nome(300, 'A');
    const std::string palavra40 = "Ação" + std::string(36, 'x');   // 40 characters, 42 bytes
    struct Caso {
        std::string Texto, Mostrado;
    };
    const Caso casos[] = {
        {"Nome: \"JOÃO\"\r\nContinua?", "Nome: \"JOÃO\"\r\nContinua?"},
        {palavra40, palavra40},                                     // at the limit: untouched
        {"ÁB" + std::string(39, 'c'), "Á\u200BB" + [] {              // one over: breakable everywhere
             std::string s;
             for (int i = 0; i < 39; ++i) s += "\u200Bc";
             return s;
         }()},
    };
    for (const Caso& caso : casos) EXPECT_EQ(MessageBoxText(caso.Texto), caso.Mostrado) << caso.Texto;

    const std::string texto = "Nome: \"" + nome + "\"\r\nContinua?";
    EnsureQtApplication();
    QMessageBox box;
    box.setText(ToQString(MessageBoxText(texto)));
    box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
    box.show();
    Application->ProcessMessages();
    box.grab().save(QString::fromStdString((GrabDir() / "mensagem-nome-longo.png").string()), "PNG");
    EXPECT_LE(box.width(), box.screen()->availableGeometry().width());
    // The text fits its label: nothing is cut off at the right.
    auto* rotulo = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(rotulo, nullptr);
    EXPECT_LE(rotulo->minimumSizeHint().width(), rotulo->width());
    std::string lido = FromQString(box.text());
    for (size_t at; (at = lido.find("\u200B")) != std::string::npos;) lido.erase(at, 3);
    EXPECT_EQ(lido, texto);
    box.hide();
}

// A message or a prompt holding markup (a server's error quoting a typed
// value, a report's prompt) shows as the text it is: one that began like
// markup was shown as markup, and a picture it named was read from any file
// (a named pipe waited for forever, "/dev/zero" until memory ran out).
TEST(MessageBoxTextTest, AMessageOrPromptHoldingMarkupShowsAsText) {
    EnsureQtApplication();
    const std::string fifo =
        (std::filesystem::temp_directory_path() / ("qv_mensagem-" + std::to_string(::getpid()))).string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = "Duplicate entry '<img src=\"" + fifo + "\"><b>x</b>' for key 'PRIMARY'";
    const int result = childprocess::Run(
        [&] {
            QMessageBox box;
            SetMessageBoxText(box, text);
            box.show();
            Application->ProcessMessages();
            auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            if (!label || FromQString(label->text()) != text || label->textFormat() != Qt::PlainText) return 1;
            QInputDialog dialog;
            SetInputBoxPrompt(dialog, text);
            dialog.show();
            Application->ProcessMessages();
            for (QLabel* prompt : dialog.findChildren<QLabel*>())
                if (FromQString(prompt->text()) == text && prompt->textFormat() == Qt::PlainText) return 0;
            return 2;
        },
        60, size_t(1) << 30);
    std::filesystem::remove(fifo);
    EXPECT_EQ(result, 0);
}

}  // namespace

namespace {

// Qt's own file, colour and font dialogs, with the program's translations
// loaded, label their parts in Portuguese.
TEST(QtTranslationsTest, QtsFileColourAndFontDialogsShowPortugueseLabels) {
    ASSERT_TRUE(InstallQtTranslations());
    auto rotulos = [](QWidget& dialogo) {
        std::string todos;
        for (QLabel* rotulo : dialogo.findChildren<QLabel*>()) todos += FromQString(rotulo->text()) + "|";
        return todos;
    };
    QFileDialog arquivo;
    arquivo.setOption(QFileDialog::DontUseNativeDialog);
    QColorDialog cor;
    cor.setOption(QColorDialog::DontUseNativeDialog);
    QFontDialog fonte;
    fonte.setOption(QFontDialog::DontUseNativeDialog);
    const std::pair<QWidget*, const char*> casos[] = {
        {&arquivo, "Nome do arquivo:"}, {&cor, "Cores &básicas"}, {&fonte, "&Fonte"}};
    for (const auto& [dialogo, esperado] : casos)
        EXPECT_NE(rotulos(*dialogo).find(esperado), std::string::npos) << rotulos(*dialogo);
}

}  // namespace
