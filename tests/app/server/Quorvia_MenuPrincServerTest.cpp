#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "app/server/AppServerSupport.h"

using namespace guitest;

namespace {

class LoginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CarregaBaseDemo(); }
    TPastaTemporaria Pasta;
    TJanelas Janelas;
    TResponderScope Dialogos;
};

TEST_F(LoginTest, WrongPasswordAsksAgainThenTheStripConnectsAndClosingDisconnects) {
    Pasta.EscreveIni("[Servidor]\nNome=" + ServidorTeste() + "\nCrMax=28\n");
    int vez = 0;
    Dialogos.Responder.OnModal = [&vez](TCustomForm* form) {
        RespondeLogin(form, UsuarioTeste, ++vez == 1 ? "errada" : SenhaTeste);
    };
    Jan_Inicial->Show();

    EXPECT_EQ(vez, 2);
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
    EXPECT_EQ(Dialogos.Responder.Messages[0].Text,
              "Não foi possível conectar com a base de dados! Verifique seu nome de usuário e senha.");
    ASSERT_TRUE(Bases->BD->GetConnected());
    EXPECT_EQ(CrMax, 28);
    EXPECT_EQ(Jan_Inicial->GetCaption(), "[127] Quorvia v3-r2008.09.01");
    EXPECT_TRUE(Jan_Inicial->Timer->GetEnabled());

    const QImage imagem = SaveGrab(Jan_Inicial, "app-main-window-logged-in");
    EXPECT_EQ(imagem.height(), AlturaJanelaPrincipal);
    EXPECT_EQ(imagem.width(), Screen->GetWidth());

    // The first dataset runs on the open connection.
    EXPECT_TRUE(Jan_Inicial->AbreCadastro("24M001"));

    Jan_Inicial->Close();
    EXPECT_FALSE(Bases->BD->GetConnected());
    EXPECT_FALSE(Jan_Inicial->GetVisible());
}

}  // namespace

namespace {

// A user name or a password pasted with a zero character and more after it
// is refused as a wrong one: the server was given the text up to the zero
// character, so the right password followed by anything at all let the user
// in.
TEST_F(LoginTest, AUserNameOrPasswordWithAZeroCharacterDoesNotConnect) {
    Pasta.EscreveIni("[Servidor]\nNome=" + ServidorTeste() + "\n");
    const std::pair<std::string, std::string> casos[] = {
        {UsuarioTeste, std::string(SenhaTeste) + std::string("\0qualquer", 9)},
        {std::string(UsuarioTeste) + std::string("\0x", 2), SenhaTeste},
    };
    for (const auto& [usuario, senha] : casos) {
        SCOPED_TRACE(usuario.size());
        int vez = 0;
        std::string colados;
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.OnModal = [&](TCustomForm* form) {
            ASSERT_EQ(form, frmLogin);
            if (++vez > 1) {
                RespondeLogin(form, "", "", true);
                return;
            }
            // Pasted, as such a text reaches the edits.
            for (const auto& [edit, texto] :
                 {std::pair<TEdit*, std::string>{frmLogin->user, usuario}, {frmLogin->password, senha}}) {
                QGuiApplication::clipboard()->setText(
                    QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())));
                PressKey(edit, 'V', Qt::ControlModifier);
            }
            colados = frmLogin->user->GetText() + "|" + frmLogin->password->GetText();
            Click(frmLogin->LoginBtn);
        };
        Jan_Inicial->Show();
        EXPECT_EQ(colados, usuario + "|" + senha);
        EXPECT_EQ(vez, 2);
        EXPECT_FALSE(Bases->BD->GetConnected());
        ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
        EXPECT_EQ(Dialogos.Responder.Messages[0].Text,
                  "Não foi possível conectar com a base de dados! Verifique seu nome de usuário e senha.");
        // The login cancelled closed the strip.
        EXPECT_FALSE(Jan_Inicial->GetVisible());
    }
}

}  // namespace
