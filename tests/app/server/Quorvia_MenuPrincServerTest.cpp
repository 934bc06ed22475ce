#include <gtest/gtest.h>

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
