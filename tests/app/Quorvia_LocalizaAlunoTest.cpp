/*
 * Opens the student search from the main window's menu and checks, while it is open, its placement
 * and when its button is enabled, then the state left after a cancel. The checks sit in the
 * OnModal handler, which must be set before the menu click because the click returns only once the
 * dialog has closed.
 */
#include <gtest/gtest.h>

#include "app/AppTestSupport.h"

using namespace guitest;

namespace {

class LocalizaAlunoSemBaseTest : public ::testing::Test {
protected:
    TPastaTemporaria Pasta;
    TJanelas Janelas;
    TResponderScope Dialogos;
};

TEST_F(LocalizaAlunoSemBaseTest, LocalizaNeedsANumberOrANameAndCancelRestoresTheStrip) {
    Jan_Inicial->SetBounds(0, 0, Screen->GetWidth(), AlturaJanelaPrincipal);
    Dialogos.Responder.OnModal = [](TCustomForm* form) {
        auto* busca = dynamic_cast<TfrmLocalizaAluno*>(form);
        ASSERT_NE(busca, nullptr);
        EXPECT_EQ(busca->GetTop(), TopoSobAFaixa());
        EXPECT_EQ(busca->GetHeight(), AlturaLocalizaCompacta);
        EXPECT_EQ(Jan_Inicial->GetWidth(), LarguraLocaliza);
        EXPECT_FALSE(busca->Status->GetVisible());
        // One field with something other than blanks is enough; spaces alone count as empty.
        const struct { const char* Matricula; const char* Nome; bool Habilitado; } casos[] = {
            {"", "", false}, {"   ", "  ", false}, {"2", "", true}, {"", "x", true}, {" ", "", false}};
        for (const auto& caso : casos) {
            busca->matricula->SetText(caso.Matricula);
            busca->Nome->SetText(caso.Nome);
            EXPECT_EQ(busca->BitBtn1->GetEnabled(), caso.Habilitado)
                << "\"" << caso.Matricula << "\" / \"" << caso.Nome << "\"";
        }
        busca->Nome->SetText("");
        TypeText(busca->Nome, "souza");
        EXPECT_EQ(busca->Nome->GetText(), "SOUZA");
        SaveGrab(busca, "app-localiza-aluno");
    };
    Jan_Inicial->DadosPessoais1->Click();
    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
    // The handler presses no button, so the dialog ends as cancelled and the main window gets its
    // full width back.
    EXPECT_EQ(frmLocalizaAluno->GetModalResult(), mrCancel);
    EXPECT_EQ(Jan_Inicial->GetWidth(), Screen->GetWidth());
}

}  // namespace
