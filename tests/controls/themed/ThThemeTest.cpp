// Theme binding, the theme manager, system information and the framework's
// application object.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "controls/themed/ThClass.h"
#include "controls/themed/ThSysInfo.h"
#include "controls/themed/ThUxTheme.h"
#include "controls/themed/ThXPThemeManager.h"
#include "gui/Forms.h"
#include "gui/GuiTest.h"
#include "gui/StdCtrls.h"
#include "rtl/DynLibs.h"
#include "win/Windows.h"

// Checks how system versions are classified, how the theme manager and the application object
// behave with and without a theme API, and how the framework starts, names its storage and detects
// another running process. Versions are passed in as plain records, so any system can be
// classified on any machine. For themes, a set of static functions is bound in place of the
// library and records each open, close and property change. That binding is global: a test that
// binds it must unload it at its end, because the classic test expects to find no library.
TEST(ThSysInfo, ClassifiesTheVersion) {
    struct Case {
        DWORD platform, major, minor;
        const char* csd;
        BYTE product;
        WORD suite;
        int mediaCenter;
        uint8_t kind;
    };
    // Major and minor version alone do not decide: 4.0 is kind 0 on platform 1 but kind 3 on
    // platform 2.
    const Case cases[] = {
        {1, 4, 0, "", 0, 0, 0, 0},    {1, 4, 10, "", 0, 0, 0, 1},   {1, 4, 90, "", 0, 0, 0, 2},
        {2, 4, 0, "", 1, 0, 0, 3},    {2, 5, 0, "", 1, 2, 0, 4},    {2, 5, 1, "", 1, 0, 0, 5},
        {2, 5, 2, "", 3, 2, 0, 6},    {2, 6, 0, "", 1, 0, 0, 7},
    };
    for (const auto& c : cases) {
        TOSVersionInfoEx v;
        v.PlatformId = c.platform;
        v.MajorVersion = c.major;
        v.MinorVersion = c.minor;
        v.CSDVersion = c.csd;
        v.ProductType = c.product;
        v.SuiteMask = c.suite;
        EXPECT_EQ(ClassifySystem(v, c.mediaCenter, 0, false).OSKind, c.kind) << c.major << "." << c.minor;
    }
    TOSVersionInfoEx xp;
    GetVersionEx(xp);
    TThSystemInfo s = ClassifySystem(xp, 0, 0, false);
    EXPECT_TRUE(s.IsNTPlatform && s.IsXP && s.IsXPSP2 && s.IsXPProfessional && s.IsXPSP2OrLater);
    EXPECT_FALSE(s.IsServer2003OrLater || s.IsVistaOrLater);
    EXPECT_TRUE(ClassifySystem(xp, 1, 0, false).IsMediaCenter);
    // Only these two fields change, so the server flags below come from product type and suite
    // mask, not from the version number.
    xp.ProductType = 3;
    xp.SuiteMask = 2;
    s = ClassifySystem(xp, 0, 0, false);
    EXPECT_TRUE(s.IsServer && s.IsServerEnterprise);
    EXPECT_EQ(OSVersionField(0), 5);
    EXPECT_EQ(OSVersionField(2), 2);
    EXPECT_EQ(OSVersionField(8), 0);
    EXPECT_FALSE(GetLoggedOnUserName().empty());
}

namespace {

// A theme API of the test's own.
struct FakeTheme {
    static inline int Opened = 0;
    static inline std::vector<HTHEME> Closed;
    static inline std::vector<DWORD> AppProperties;
    static inline std::u16string LastClass;
    static BOOL IsThemeActive() { return 1; }
    static HTHEME OpenThemeData(HWND, const char16_t* cls) {
        LastClass = cls;
        // Handles run 101, 102 and so on: never 0, which GetTheme uses for no theme, and new at
        // each open, so a kept handle can be told from a reopened one.
        return HTHEME(100 + ++Opened);
    }
    static HRESULT CloseThemeData(HTHEME h) {
        Closed.push_back(h);
        return 0;
    }
    static void SetThemeAppProperties(DWORD flags) { AppProperties.push_back(flags); }
    static void Bind() {
        Opened = 0;
        Closed.clear();
        AppProperties.clear();
        // The cast drops the signature, so each function must match the entry it is bound to
        // exactly. Entries not offered here resolve to null.
        BindThemeEntries([](const char* name) -> FARPROC {
            std::string n = name;
            if (n == "IsThemeActive") return reinterpret_cast<FARPROC>(&FakeTheme::IsThemeActive);
            if (n == "OpenThemeData") return reinterpret_cast<FARPROC>(&FakeTheme::OpenThemeData);
            if (n == "CloseThemeData") return reinterpret_cast<FARPROC>(&FakeTheme::CloseThemeData);
            if (n == "SetThemeAppProperties") return reinterpret_cast<FARPROC>(&FakeTheme::SetThemeAppProperties);
            return nullptr;
        });
    }
};

class ThApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { ThClassStartup(); }
    void TearDown() override {
        ThClassShutdown();
    }
};

}  // namespace

TEST_F(ThApplicationTest, WithoutAThemeLibraryEverythingIsClassic) {
    EXPECT_FALSE(ThemeLibraryAvailable());
    ASSERT_NE(ThApplication(), nullptr);
    // This is the wish for themes and starts out on even without a library; ThemesInUse tells
    // whether they really apply.
    EXPECT_TRUE(ThApplication()->GetUseThemes());
    EXPECT_FALSE(ThApplication()->ThemesAvailable());
    EXPECT_FALSE(ThApplication()->ThemesInUse());
    ThApplication()->SetUseThemes(false);
    ThApplication()->SetUseThemes(true);   // no themes: stays off
    EXPECT_FALSE(ThApplication()->GetUseThemes());
    EXPECT_EQ(ThemeManager()->GetTheme(tcButton), 0u);

    // An NT system of version 5.0 does not even try to load the library.
    TOSVersionInfoEx w2k;
    w2k.PlatformId = VER_PLATFORM_WIN32_NT;
    w2k.MajorVersion = 5;
    LoadThemeLibrary(w2k);
    EXPECT_FALSE(ThemeLibraryAvailable());
}

TEST_F(ThApplicationTest, ThemeChangesWithAThemeApi) {
    FakeTheme::Bind();
    // The manager remembers whether themes are in use, so binding alone is not enough; closing
    // makes it look again.
    ThemeManager()->CloseThemes();   // picks up that themes are now in use
    ASSERT_TRUE(ThApplication()->ThemesInUse());

    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    std::vector<std::string> heard;
    // Wraps a control's window procedure. The message is noted before the old procedure runs, so a
    // parent's entry comes ahead of whatever its handling sends to children. Passing the message
    // on is essential, or the form would stop forwarding it.
    auto listen = [&heard](TControl* c, const char* who) {
        TWndMethod old = c->GetWindowProc();
        c->SetWindowProc(TWndMethod([&heard, old, who](TMessage& m) {
            if (m.Msg == CM_THTHEMECHANGED) heard.push_back(std::string(who) + ":cm");
            if (m.Msg == WM_THEMECHANGED) heard.push_back(std::string(who) + ":wm");
            old(m);
        }));
    };
    listen(&form, "form");
    listen(edit, "edit");
    form.Show();
    // WM_THEMECHANGED is a window message, so the edit must have its handle before the change is
    // sent.
    edit->HandleNeeded();

    HTHEME first = ThemeManager()->GetTheme(tcButton);
    EXPECT_EQ(FakeTheme::LastClass, u"BUTTON");
    EXPECT_EQ(ThemeManager()->GetTheme(tcButton), first);   // kept open
    EXPECT_EQ(FakeTheme::Opened, 1);

    ThApplication()->SetUseThemes(true);   // unchanged: nothing is sent
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(FakeTheme::AppProperties.empty());

    // The system's theme change: handles closed, off and on again.
    SendMessage(ThemeManager()->GetWindow(), WM_THEMECHANGED, 0, 0);
    EXPECT_EQ(FakeTheme::Closed, std::vector<HTHEME>{first});
    EXPECT_EQ(FakeTheme::AppProperties, (std::vector<DWORD>{0, 3}));
    // One round: the edit's two messages lie between the form's two. The system's change switches
    // themes off and on again, hence 0 and 3 above and this round heard twice.
    const std::vector<std::string> once = {"form:cm", "edit:cm", "edit:wm", "form:wm"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(heard, twice);
    HTHEME fresh = ThemeManager()->GetTheme(tcButton);
    EXPECT_NE(fresh, first);
    // The second open happens on request: closing drops handle 101, and only the GetTheme call
    // above fetches 102.
    EXPECT_EQ(FakeTheme::Opened, 2);

    heard.clear();
    ThApplication()->SetUseThemes(false);
    // Switching off by hand is a single change, so one round is heard, not two.
    EXPECT_EQ(heard, once);
    EXPECT_EQ(FakeTheme::AppProperties.back(), 0u);
    EXPECT_EQ(ThemeManager()->GetTheme(tcButton), 0u);

    UnloadThemeLibrary();
    EXPECT_FALSE(ThemeLibraryAvailable());
}

TEST_F(ThApplicationTest, StartsOnceAndEndsWithTheLastShutdown) {
    TThApplication* app = ThApplication();
    // Startups are counted. SetUp made the first, this is the second, and the shutdown below only
    // takes the count back; the object goes with TearDown's call. Each startup needs its own
    // shutdown.
    ThClassStartup();
    EXPECT_EQ(ThApplication(), app);
    ThClassShutdown();
    EXPECT_EQ(ThApplication(), app);
    EXPECT_EQ(app->TimerPool()->GetMinInterval(), 50);
    EXPECT_NE(app->IniCtrl(), nullptr);
    EXPECT_EQ(app->Options, 54);
    EXPECT_FALSE(app->TimerPool()->GetActive());
}

TEST_F(ThApplicationTest, RegistryRootAndLogFile) {
    using A = TThApplication;
    EXPECT_EQ(A::RegistryRootFor("", "Quorvia", "/opt/q/quorvia", ""), "Software\\Quorvia\\");
    EXPECT_EQ(A::RegistryRootFor("Escola", "Quorvia", "/opt/q/quorvia", "Sub"), "Software\\Escola\\Quorvia\\Sub\\");
    // Blank parts are left out, and a blank title is replaced by the program's path. Its forward
    // slashes stay, since only backslashes separate registry keys.
    EXPECT_EQ(A::RegistryRootFor("  ", " ", "/opt/q/quorvia", ""), "Software\\/opt/q/quorvia\\");
    Application->SetTitle("Secretaria");
    // The title is read when asked for, not at startup: it was changed after SetUp had already
    // created the object.
    EXPECT_EQ(ThApplication()->RegistryRoot(), "Software\\Secretaria\\");

    const std::string exe = GetModuleFileName(0);
    EXPECT_EQ(ThApplication()->GetLogFile(), ChangeFileExt(exe, ".LOG"));
    ThApplication()->SetLogFile("registro");
    // A bare name lands in the program's folder and gets ".LOG"; with ppFixed below, path and
    // extension are taken as given.
    EXPECT_EQ(ThApplication()->GetLogFile(), ExtractFilePath(exe) + "registro.LOG");
    ThApplication()->LogFileKind = TThPathPrefix::ppFixed;
    ThApplication()->SetLogFile("/tmp/x.txt");
    EXPECT_EQ(ThApplication()->GetLogFile(), "/tmp/x.txt");
}

TEST_F(ThApplicationTest, ASecondProcessSeesTheInstanceRunning) {
    // The folder is dropped and the rest put in capitals, so copies of a program in different
    // folders share one mutex name.
    EXPECT_EQ(TThApplication::MutexNameFor("C:/Programas/report.exe"), "REPORT.EXE");
    EXPECT_EQ(TThApplication::MutexNameFor("/usr/bin/quorvia"), "QUORVIA");
    // Another process of this program sees the application object's mutex
    // (other test processes may hold it as well, so this one's own answer
    // is not checked).
    const std::string name = TThApplication::MutexNameFor(GetModuleFileName(0));
    // Forks a child that tries to create the mutex and reports through its exit code whether it
    // already existed.
    auto otherProcessSees = [](const std::string& mutex) {
        pid_t child = fork();
        if (child == 0) {
            HANDLE h = CreateMutex(nullptr, 0, mutex);
            // GetLastError must be read right after CreateMutex. _exit skips the exit handlers and
            // buffered output inherited from the test process, which would otherwise run or appear
            // twice.
            _exit(h != nullptr && GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 1);
        }
        int status = -1;
        waitpid(child, &status, 0);
        // A child killed by a signal has no exit code and counts as not having seen the mutex.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    EXPECT_TRUE(otherProcessSees(name));
    // A name of this test's own: free, held, free again.
    const std::string own = "THTEST-" + std::to_string(getpid());
    EXPECT_FALSE(otherProcessSees(own));
    HANDLE h = CreateMutex(nullptr, 0, own);
    // The probe above created the same mutex in its child, so 0 here also shows that a mutex
    // disappears with the process that held it.
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_TRUE(otherProcessSees(own));
    CloseHandle(h);
    EXPECT_FALSE(otherProcessSees(own));
}
