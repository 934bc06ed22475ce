/*
 * Checks the rules behind the transcript and the class-data and CRA windows. The first three tests
 * call routines directly with fixed inputs and need no window. The other two share a fixture that
 * builds the program's windows, then type and click in them and watch which buttons become
 * enabled.
 */
#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "app/Quorvia_CalculaCRA.h"

using namespace guitest;

namespace {

// The text must match exactly, case included: "aprovado" has no colour although "Aprovado" has
// one.
TEST(CorDaSituacao, EachResultTextHasItsColourAndTheRestNone) {
    struct Caso {
        const char* Situacao;
        bool TemCor;
        TColor Cor;
    };
    const Caso casos[] = {
        {"Aprovado", true, 0xCCFFCC},     {"Reprovado", true, 0xEAD5FF},   {"Repr./Freq.", true, 0xEAD5FF},
        {"Cursando", true, 0xBFFFFF},     {"Dispensado", true, 0xFFFFD9},  {"Equivalência", true, 0xF9C559},
        {"Trancou", true, 0xE1E1E1},      {"Aproveitada", true, 0xC4D7D6}, {"Aprov. Equiv.", true, 0xC4D7D6},
        {"Não Cursou", false, 0},         {"", false, 0},                  {"aprovado", false, 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Situacao);
        TColor cor = clNone;
        EXPECT_EQ(CorDaSituacao(caso.Situacao, cor), caso.TemCor);
        // The colour counts only when the routine returns true, so its value is left unchecked for
        // the other texts.
        if (caso.TemCor) {
            EXPECT_EQ(cor, caso.Cor);
        }
    }
}

TEST(CreditosFaltantes, CurriculumTotalLessCreditsInternshipAndExtraOptionals) {
    struct Caso {
        int Total, Cursados;
        bool Estagiou;
        int Optativos, Faltantes;
    };
    // Missing credits are the total less those taken, less 24 for an internship, less the optional
    // credits above 8, and never below 0. In the last row 80 - 60 - 24 is -4, which gives 0; the 8
    // optional credits not taken are not added back, or the result would be 4.
    const Caso casos[] = {
        {200, 160, true, 12, 12},   // 200 - 160 - 24 - (12 - 8)
        {200, 160, false, 12, 36},
        {200, 160, false, 8, 40},   // exactly the optional credits that count
        {80, 150, false, 0, 0},     // more taken than required
        {80, 60, true, 0, 0},
    };
    for (const Caso& caso : casos)
        EXPECT_EQ(CreditosFaltantes(caso.Total, caso.Cursados, caso.Estagiou, caso.Optativos), caso.Faltantes)
            << caso.Total << " " << caso.Cursados << " " << caso.Estagiou << " " << caso.Optativos;
}

TEST(ContaCodigos, BlankListIsEmptyElseOneMoreThanTheCommas) {
    // Blank has to be told apart first: a text with no comma otherwise counts as one code.
    EXPECT_EQ(TfrmSelecionaDisciplina::ContaCodigos("  "), 0);
    EXPECT_EQ(TfrmSelecionaDisciplina::ContaCodigos("\"MAT101\""), 1);
    EXPECT_EQ(TfrmSelecionaDisciplina::ContaCodigos("\"DCC201\", \"DCC102\""), 2);
}

// Members are built in this order and destroyed in reverse, so the temporary folder exists before
// the windows and outlives them.
class JanelasTest : public ::testing::Test {
protected:
    TPastaTemporaria Pasta;
    TJanelas Janelas;
};

TEST_F(JanelasTest, ClassDataConfirmsOnlyWithSemesterYearAndClassOrAnEquivalence) {
    TfrmInsereDadosTurma* dados = frmInsereDadosTurma;
    dados->Show();
    // "0" means no semester is chosen; below, item index 1 gives "2", the index plus one.
    EXPECT_EQ(dados->SemestreEscolhido(), "0");
    TypeText(dados->Ano, "2025");
    TypeText(dados->Turma, "a");
    EXPECT_EQ(dados->Turma->GetText(), "A");
    // Year and class alone are not enough while the semester is open.
    EXPECT_FALSE(dados->BitBtn1->GetEnabled());
    dados->Semestre->SetItemIndex(1);
    EXPECT_TRUE(dados->BitBtn1->GetEnabled());
    EXPECT_EQ(dados->SemestreEscolhido(), "2");
    SaveGrab(dados, "app-insere-dados-turma");

    // An equivalence confirms without class data.
    dados->Hide();
    // The window has to be hidden first, as showing a visible window again would not run its
    // opening steps.
    dados->Show();
    Click(dados->Equiv);
    EXPECT_TRUE(dados->BitBtn1->GetEnabled());
    // Showing again clears the class data and the equivalence box: each
    // addition starts from the default.
    dados->Hide();
    dados->Show();
    EXPECT_EQ(dados->Ano->GetText(), "");
    EXPECT_EQ(dados->SemestreEscolhido(), "0");
    EXPECT_FALSE(dados->Equiv->GetChecked());
    EXPECT_FALSE(dados->BitBtn1->GetEnabled());
    dados->Hide();
}

TEST_F(JanelasTest, CraWindowEnablesWhatTheChosenModeNeeds) {
    TfrmCalculaCRA* cra = frmCalculaCRA;
    cra->Show();
    EXPECT_FALSE(cra->BitBtn1->GetEnabled());
    EXPECT_FALSE(cra->BitBtn2->GetEnabled());
    EXPECT_EQ(cra->Label1->GetCaption(), "Cálculo do CRA (Parado)");
    // In this mode the button depends on Edit1 holding something other than blanks; the collective
    // mode below swaps Edit1 for Progresso and enables the button.
    Click(cra->Individual);
    EXPECT_TRUE(cra->Edit1->GetEnabled());
    EXPECT_FALSE(cra->Progresso->GetEnabled());
    EXPECT_FALSE(cra->BitBtn1->GetEnabled());
    TypeText(cra->Edit1, " ");
    EXPECT_FALSE(cra->BitBtn1->GetEnabled());
    TypeText(cra->Edit1, "x");
    EXPECT_TRUE(cra->BitBtn1->GetEnabled());
    Click(cra->Coletivo);
    EXPECT_FALSE(cra->Edit1->GetEnabled());
    EXPECT_TRUE(cra->Progresso->GetEnabled());
    EXPECT_TRUE(cra->BitBtn1->GetEnabled());
    SaveGrab(cra, "app-calcula-cra");
    cra->Hide();
}

}  // namespace
