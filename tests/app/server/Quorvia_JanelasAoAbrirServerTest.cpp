// Windows as they open from the main menu a second time: what the last use
// left in them does not show, and what is disabled looks disabled.
#include <gtest/gtest.h>

#include "app/server/AppServerConsulta.h"
#include "app/server/AppServerSupport.h"

using namespace guitest;

namespace {

class JanelasAoAbrirTest : public AppMenuTest {
protected:
    void TearDown() override {
        AppMenuTest::TearDown();
        ExecutaSQLTeste("DELETE FROM quorvdb.CRA");
    }
};

// The optional and the extra-curricular picker open with empty boxes, even
// after a subject was clicked in the last list.
TEST_F(JanelasAoAbrirTest, ThePickerOpensWithoutTheLastPick) {
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    ASSERT_TRUE(frmHistorico->GetVisible());
    std::vector<std::pair<std::string, std::string>> caixas;
    NaJanela = [&caixas](TCustomForm* form) {
        auto* picker = dynamic_cast<TfrmSelecionaDisciplina*>(form);
        ASSERT_NE(picker, nullptr);
        caixas.emplace_back(picker->Edit1->GetText(), picker->Edit2->GetText());
        if (caixas.size() == 2) SaveGrab(picker, "app-seleciona-disciplina-reaberta");
        // A row clicked, then the window left without adding it.
        Bases->Query3->First();
        picker->GdDBGrid1CellClick(nullptr);
        EXPECT_FALSE(picker->Edit1->GetText().empty());
        Click(picker->BitBtn2);
    };
    for (TMenuItem* item : {Jan_Inicial->Optativa1, Jan_Inicial->Optativa1, Jan_Inicial->Extracurricular1})
        ASSERT_TRUE(ClickMenuItem(Jan_Inicial, item)) << item->GetCaption();
    using Caixas = std::pair<std::string, std::string>;
    EXPECT_EQ(caixas, (std::vector<Caixas>{{"", ""}, {"", ""}, {"", ""}}));
    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
}

// The CRA window opens with neither choice ticked and its number box grey,
// disabled and empty, however it was left.
TEST_F(JanelasAoAbrirTest, TheCRAWindowOpensWithItsNumberBoxGreyAndEmpty) {
    int aberturas = 0;
    NaJanela = [&aberturas](TCustomForm* form) {
        ASSERT_EQ(form, frmCalculaCRA);
        ++aberturas;
        Application->ProcessMessages();
        TEdit* numero = frmCalculaCRA->Edit1;
        EXPECT_FALSE(frmCalculaCRA->Individual->GetChecked() || frmCalculaCRA->Coletivo->GetChecked());
        EXPECT_FALSE(numero->GetEnabled());
        EXPECT_EQ(numero->GetText(), "");
        EXPECT_EQ(numero->GetColor(), clBtnFace);
        const QImage janela = SaveGrab(frmCalculaCRA, "app-calcula-cra-aberta-" + std::to_string(aberturas));
        EXPECT_EQ(PixelAt(janela, numero->GetLeft() + numero->GetWidth() / 2, numero->GetTop() + numero->GetHeight() / 2),
                  ColorToRGB(clBtnFace));
        // Left with a number typed and the box white.
        Click(frmCalculaCRA->Individual);
        TypeText(numero, "24C001");
        EXPECT_EQ(numero->GetColor(), clWhite);
        frmCalculaCRA->Close();
    };
    Escolhe(Jan_Inicial->CalculoDoCRA);
    Escolhe(Jan_Inicial->CalculoDoCRA);
    EXPECT_EQ(aberturas, 2);
}

}  // namespace
