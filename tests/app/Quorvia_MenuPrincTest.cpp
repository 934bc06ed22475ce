/*
 * Drives the main window's start-up, the settings window and the login window against a settings
 * file in a temporary folder. Showing the main window reads the settings, asks for the login
 * unless LoginPrompt is 0, and either stays as a strip or closes. The modal login is answered by
 * the OnModal handler, so a test sets that, and writes any settings file, before the window is
 * shown.
 */
#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "rtl/IniFiles.h"

using namespace guitest;

namespace {

// The settings and login suites below derive from this fixture to share its folder, windows and
// dialog responder.
class MainWindowTest : public ::testing::Test {
protected:
    TPastaTemporaria Pasta;
    TJanelas Janelas;
    TResponderScope Dialogos;
};

TEST_F(MainWindowTest, WithoutSettingsFileUsesDefaultsAndCancelledLoginCloses) {
    Dialogos.Responder.OnModal = [](TCustomForm* form) { RespondeLogin(form, "", "", true); };
    // These globals start with values other than the defaults, so the checks below prove that
    // start-up sets them even without a file.
    CrMin = -1;
    CrMax = -1;
    Cod_Estagio = "x";
    Jan_Inicial->Show();

    // The list must hold one form before its first element is read.
    ASSERT_EQ(Dialogos.Responder.ModalForms.size(), 1u);
    EXPECT_EQ(Dialogos.Responder.ModalForms[0], frmLogin);
    EXPECT_EQ(Bases->BD->GetHostName(), "localhost");
    EXPECT_EQ(CrMin, 0);
    EXPECT_EQ(CrMax, 30);
    EXPECT_EQ(Cod_Estagio, "");
    EXPECT_FALSE(Jan_Inicial->GetVisible());
    EXPECT_FALSE(Jan_Inicial->Timer->GetEnabled());
    // Reading never creates the file.
    EXPECT_FALSE(std::filesystem::exists(Pasta.Ini()));
}

TEST_F(MainWindowTest, ReadsTheSettingsAndBecomesAStripWithoutLogin) {
    Pasta.EscreveIni(
        "[Servidor]\nNome=servidor.escola.br\nLoginPrompt=0\nCrMin=12\nCrMax=muitos\nCod_Estagio=EST900\n");
    Jan_Inicial->Show();

    // With LoginPrompt=0 there is neither a login nor a connection, yet the window stays open.
    EXPECT_TRUE(Dialogos.Responder.ModalForms.empty());
    EXPECT_FALSE(Bases->BD->GetConnected());
    EXPECT_EQ(Bases->BD->GetHostName(), "servidor.escola.br");
    EXPECT_EQ(CrMin, 12);
    EXPECT_EQ(CrMax, 30);   // not a number: the default
    EXPECT_EQ(Cod_Estagio, "EST900");
    EXPECT_EQ(Jan_Inicial->GetCaption(), "[servidor] Quorvia v3-r2008.09.01");
    EXPECT_TRUE(Jan_Inicial->Timer->GetEnabled());
    EXPECT_EQ(Jan_Inicial->GetLeft(), 0);
    EXPECT_EQ(Jan_Inicial->GetTop(), AlturaDaBarraDeTitulo());   // its caption at the screen's top
    EXPECT_EQ(Jan_Inicial->GetWidth(), Screen->GetWidth());
    EXPECT_EQ(Jan_Inicial->GetHeight(), AlturaJanelaPrincipal);

    // The strip's height is fixed: asking for 400 changes nothing.
    Jan_Inicial->SetHeight(400);
    EXPECT_EQ(Jan_Inicial->GetHeight(), AlturaJanelaPrincipal);
    SaveGrab(Jan_Inicial, "app-main-strip");

    Jan_Inicial->SairdoPrograma1->Click();
    EXPECT_FALSE(Jan_Inicial->GetVisible());
    EXPECT_FALSE(Jan_Inicial->Timer->GetEnabled());
}

TEST_F(MainWindowTest, FailedConnectionShowsTheFixedMessageAndAsksAgain) {
    // Nothing listens on port 1, so connecting fails at once.
    Pasta.EscreveIni("[Servidor]\nNome=127.0.0.1:1\n");
    int vez = 0;
    Dialogos.Responder.OnModal = [&vez](TCustomForm* form) {
        // The last argument cancels the login. On the first call vez becomes 1 and the login is
        // sent; on the second it becomes 2 and is cancelled, which ends the cycle of failing and
        // asking again.
        RespondeLogin(form, "secretaria", "senha", ++vez > 1);
    };
    Jan_Inicial->Show();

    EXPECT_EQ(vez, 2);
    // Only the failed attempt gives a message; cancelling adds none.
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
    EXPECT_EQ(Dialogos.Responder.Messages[0].Text,
              "Não foi possível conectar com a base de dados! Verifique seu nome de usuário e senha.");
    EXPECT_EQ(Dialogos.Responder.Messages[0].DlgType, TMsgDlgType::mtError);
    // The typed user name stays in the connection after the failure.
    EXPECT_EQ(Bases->BD->GetUser(), "secretaria");
    EXPECT_FALSE(Jan_Inicial->GetVisible());
}

TEST(MainWindowCaption, ShowsTheHostUpToItsFirstDotOrNothing) {
    // A host without a dot leaves the brackets empty, as "localhost" shows, while an IP address
    // keeps only its first number.
    const std::pair<const char*, const char*> cases[] = {
        {"localhost", "[] Quorvia v3-r2008.09.01"},
        {"db.escola.br", "[db] Quorvia v3-r2008.09.01"},
        {"127.0.0.1:3306", "[127] Quorvia v3-r2008.09.01"},
        {"", "[] Quorvia v3-r2008.09.01"},
    };
    for (const auto& [host, caption] : cases) EXPECT_EQ(TituloJanelaPrincipal(host), caption) << host;
}

class SettingsWindowTest : public MainWindowTest {};

TEST_F(SettingsWindowTest, ShowsTheHostAndSavesOnlyIt) {
    frmConfigura->Show();
    EXPECT_EQ(frmConfigura->Servidor->GetText(), "localhost");
    frmConfigura->Hide();

    // CrMax is there to show that saving rewrites the host and leaves the other keys alone. The
    // window is shown again because it reads the file on opening.
    Pasta.EscreveIni("[Servidor]\nNome=antigo.escola.br\nCrMax=40\n");
    frmConfigura->Show();
    EXPECT_EQ(frmConfigura->Servidor->GetText(), "antigo.escola.br");
    frmConfigura->Servidor->SetText("novo.escola.br");
    Click(frmConfigura->BitBtn1);
    EXPECT_EQ(frmConfigura->GetModalResult(), mrOk);
    EXPECT_EQ(Ini, nullptr);   // released at once

    TIniFile ini(Pasta.Ini().string());
    EXPECT_EQ(ini.ReadString("Servidor", "Nome", ""), "novo.escola.br");
    // The fallback 0 differs from the stored 40, so a lost key would be noticed.
    EXPECT_EQ(ini.ReadInteger("Servidor", "CrMax", 0), 40);
}

TEST_F(SettingsWindowTest, SavingCreatesTheFileInTheCurrentFolder) {
    frmConfigura->Show();
    frmConfigura->Servidor->SetText("db.escola.br");
    Click(frmConfigura->BitBtn1);
    TIniFile ini(Pasta.Ini().string());
    EXPECT_EQ(ini.ReadString("Servidor", "Nome", ""), "db.escola.br");
    // Only the host is written, so the new file does not fix a value for LoginPrompt.
    EXPECT_FALSE(ini.ValueExists("Servidor", "LoginPrompt"));
}

class LoginWindowTest : public MainWindowTest {};

TEST_F(LoginWindowTest, EntrarNeedsAPasswordThatIsNotBlank) {
    // A leftover name is planted before showing, to prove that opening the window clears it.
    frmLogin->user->SetText("velho");
    frmLogin->Show();
    EXPECT_EQ(frmLogin->user->GetText(), "");
    EXPECT_FALSE(frmLogin->LoginBtn->GetEnabled());

    TypeText(frmLogin->password, "   ");
    EXPECT_FALSE(frmLogin->LoginBtn->GetEnabled());
    TypeText(frmLogin->password, "x");
    EXPECT_TRUE(frmLogin->LoginBtn->GetEnabled());
    SaveGrab(frmLogin, "app-login");

    TypeText(frmLogin->user, "secretaria");
    // Emptying the password also disables the login button again.
    Click(frmLogin->BitBtn1);   // "Limpar"
    EXPECT_EQ(frmLogin->user->GetText(), "");
    EXPECT_EQ(frmLogin->password->GetText(), "");
    EXPECT_FALSE(frmLogin->LoginBtn->GetEnabled());
}

}  // namespace
