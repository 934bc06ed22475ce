#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <functional>

#include "app/Quorvia_CalculaCRA.h"
#include "app/server/AppServerConsulta.h"
#include "app/server/AppServerSupport.h"

using namespace guitest;

namespace {

// A stored real with the 14 decimals a 15-digit text keeps, trailing zeros cut.
std::string Real(const std::string& Coluna) {
    return "TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM CAST(" + Coluna + " AS DECIMAL(20,14))))";
}

// The stored figures of a student, in the table's column order.
std::string Figuras(const std::string& Matricula) {
    return ValorSQL("SELECT CONCAT_WS(' ', " + Real("CRA") + ", " + Real("MEDIA") + ", REPROVACOES, CH_CURSADA, CR_CURSADOS, TOTCH_EQV, OPT_CR, "
                    "CR_CURSANDO, CH_CURSANDO, CR_FALTANTE) FROM quorvdb.CRA WHERE MATRICULA = '" +
                    Matricula + "'");
}

class CalculaCRATest : public AppServerTest {};

TEST_F(CalculaCRATest, FiguresOfDemoStudentsFromTheirCurriculumRows) {
    struct Caso {
        const char* Matricula;
        const char* Figuras;
    };
    const Caso casos[] = {
        // Failed then passed subjects count every attempt in the averages and
        // once per failure; NOTA2 replaces NOTA (MAT102: 6.5); two subjects
        // being taken (8 credits, 120 hours); 80 - 24 credits missing.
        {"23C002", "5.5 5.5 3 360 24 0 0 8 120 56"},
        // Equivalence ("E") and recognition ("P") credits count as taken but
        // not in the averages nor in the hours taken.
        {"24C001", "7.75 7.75 0 240 24 120 0 8 120 56"},
        // Internship concluded: its 24 credits are no longer missing; the 8
        // optional credits all count; a "D" row adds credits and hours
        // without a grade; the internship's grade (no credits) enters only
        // the plain average.
        {"23C004", "8.5 8.53571428571429 0 1140 56 0 8 0 0 0"},
        // Only "J" and "R": both failures, only "R" is averaged.
        {"24M003", "3 3 2 0 0 0 0 0 0 40"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Matricula);
        CalculaCRA(Bases->BD, caso.Matricula);
        EXPECT_EQ(Figuras(caso.Matricula), caso.Figuras);
    }
}

TEST_F(CalculaCRATest, AverageIsWrittenUnroundedWithAPointAndARecomputationReplacesTheRow) {
    // 8.0 on 4 credits and 6.0 on 2 credits: CRA 44/6, MEDIA 7.
    ExecutaSQLTeste("INSERT INTO quorvdb.CAD_ALUNOS (MATRICULA, NOME, STATUS, CURSO, GRADE, ESTAGIOU) VALUES "
                    "('99C001', 'TESTE', 'A', 'C', 'CC2019', 'N')");
    ExecutaSQLTeste("INSERT INTO quorvdb.NOTAS (MATRICULA, COD_DISC, SEMESTRE, ANO, STATUS, NOTA) VALUES "
                    "('99C001', 'MAT101', '1', '2024', 'A', 8.0), ('99C001', 'LET101', '1', '2024', 'A', 6.0)");
    CalculaCRA(Bases->BD, "99C001");
    EXPECT_EQ(ValorSQL("SELECT " + Real("CRA") + " FROM quorvdb.CRA WHERE MATRICULA = '99C001'"),
              "7.33333333333333");
    EXPECT_EQ(ValorSQL("SELECT OPT_CR FROM quorvdb.CRA WHERE MATRICULA = '99C001'"), "2");

    ExecutaSQLTeste("UPDATE quorvdb.NOTAS SET NOTA2 = 10 WHERE MATRICULA = '99C001' AND COD_DISC = 'LET101'");
    CalculaCRA(Bases->BD, "99C001");
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.CRA WHERE MATRICULA = '99C001'"), "1");
    EXPECT_EQ(Figuras("99C001"), "8.66666666666667 9 0 90 6 0 2 0 0 74");

    ExecutaSQLTeste("DELETE FROM quorvdb.NOTAS WHERE MATRICULA = '99C001'");
    ExecutaSQLTeste("DELETE FROM quorvdb.CRA WHERE MATRICULA = '99C001'");
    ExecutaSQLTeste("DELETE FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '99C001'");
}

TEST_F(CalculaCRATest, AnUnknownOrHostileNumberGetsARowOfZerosAndChangesNothingElse) {
    const std::string total = ValorSQL("SELECT COUNT(*) FROM quorvdb.NOTAS");
    for (const std::string numero : {"ZZ9999", "a\"b'\\"}) {
        SCOPED_TRACE(numero);
        CalculaCRA(Bases->BD, numero);
        EXPECT_EQ(Figuras(numero == "ZZ9999" ? numero : "a\"b\\'\\\\"), "0 0 0 0 0 0 0 0 0 0");
    }
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.NOTAS"), total);
    ExecutaSQLTeste("DELETE FROM quorvdb.CRA WHERE MATRICULA IN ('ZZ9999', 'a\"b\\'\\\\')");
}

class CalculaCRAJanelaTest : public AppServerTest {
protected:
    TResponderScope Dialogos;
};

TEST_F(CalculaCRAJanelaTest, CollectiveRunComputesEveryStudentAndCanBeInterrupted) {
    frmCalculaCRA->Show();
    EXPECT_FALSE(frmCalculaCRA->BitBtn1->GetEnabled());
    Click(frmCalculaCRA->Coletivo);
    ASSERT_TRUE(frmCalculaCRA->BitBtn1->GetEnabled());
    EXPECT_TRUE(frmCalculaCRA->Progresso->GetEnabled());
    EXPECT_FALSE(frmCalculaCRA->Edit1->GetEnabled());

    // "Cancelar" pressed while the run lets pending input through, before
    // the first student.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { Click(frmCalculaCRA->BitBtn2); }, Qt::QueuedConnection);
    Click(frmCalculaCRA->BitBtn1);
    EXPECT_EQ(frmCalculaCRA->Label1->GetCaption(), "Cálculo interrompido!");
    EXPECT_TRUE(frmCalculaCRA->BitBtn1->GetEnabled());
    EXPECT_FALSE(frmCalculaCRA->BitBtn2->GetEnabled());
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.CRA"), "0");

    Click(frmCalculaCRA->BitBtn1);
    EXPECT_EQ(frmCalculaCRA->Label1->GetCaption(), "Cálculo concluído.");
    EXPECT_TRUE(frmCalculaCRA->BitBtn2->GetEnabled());
    EXPECT_EQ(frmCalculaCRA->Progresso->GetPosition(), 12);
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.CRA"), "12");
    EXPECT_EQ(Figuras("23C002"), "5.5 5.5 3 360 24 0 0 8 120 56");
    SaveGrab(frmCalculaCRA, "app-calcula-cra-concluido");
    frmCalculaCRA->Close();
    ExecutaSQLTeste("DELETE FROM quorvdb.CRA");
}

TEST_F(CalculaCRAJanelaTest, TheMenuCommandOpensTheWindowWithItsThemedChoices) {
    Dialogos.Responder.OnModal = [](TCustomForm* form) {
        ASSERT_EQ(form, frmCalculaCRA);
        TThRadioButton* individual = frmCalculaCRA->Individual;
        TThRadioButton* coletivo = frmCalculaCRA->Coletivo;
        EXPECT_EQ(individual->GetAlignment()->GetAlignment(), TThAlignment::agTopLeft);
        EXPECT_EQ(individual->GetAlignment()->GetSpacing(), 4);
        EXPECT_FALSE(individual->GetChecked() || coletivo->GetChecked());
        Click(individual);
        EXPECT_TRUE(individual->GetChecked());
        EXPECT_TRUE(frmCalculaCRA->Edit1->GetEnabled());
        TypeText(frmCalculaCRA->Edit1, "24c001");
        Click(frmCalculaCRA->BitBtn1);
        EXPECT_EQ(Figuras("24C001"), "7.75 7.75 0 240 24 120 0 8 120 56");
        SaveGrab(frmCalculaCRA, "app-calcula-cra-individual");
        // Choosing the other unchecks the first and turns to the collective run.
        Click(coletivo);
        EXPECT_TRUE(coletivo->GetChecked());
        EXPECT_FALSE(individual->GetChecked());
        EXPECT_FALSE(frmCalculaCRA->Edit1->GetEnabled());
        EXPECT_TRUE(frmCalculaCRA->Progresso->GetEnabled());
        EXPECT_TRUE(frmCalculaCRA->BitBtn1->GetEnabled());
        frmCalculaCRA->Close();
    };
    Jan_Inicial->CalculoDoCRA->Click();
    ASSERT_EQ(Dialogos.Responder.ModalForms.size(), 1u);
    EXPECT_FALSE(frmCalculaCRA->GetVisible());
    ExecutaSQLTeste("DELETE FROM quorvdb.CRA");
}

// The window opened again from the menu, after a run or a choice left on
// a button that had the focus, opens with no choice and takes each one at
// its first click (or at the arrow key from the other choice): a click on
// "Coletivo" chosen at the last opening turns "Calcular" on, where it left
// it off, the button still holding the focus of that opening unchecked.
// Turned from "Coletivo" to "Individual", "Calcular" waits for a number.
TEST_F(CalculaCRAJanelaTest, EachOpeningTakesTheChoiceAtItsFirstClick) {
    struct Abertura {
        const char* Nome;
        std::function<void()> Escolhe;
        bool Coletivo;   // the choice it ends with
        bool Calcula;
    };
    const Abertura aberturas[] = {
        {"collective, run", [] { Click(frmCalculaCRA->Coletivo); }, true, true},
        {"collective again", [] { Click(frmCalculaCRA->Coletivo); }, true, false},
        {"collective once more", [] { Click(frmCalculaCRA->Coletivo); }, true, true},
        {"individual, run", [] { Click(frmCalculaCRA->Individual); }, false, true},
        {"individual again", [] { Click(frmCalculaCRA->Individual); }, false, false},
        {"collective, then the left arrow",
         [] {
             Click(frmCalculaCRA->Coletivo);
             PressKey(frmCalculaCRA->Coletivo, VK_LEFT);
         },
         false, false},
        {"collective, then individual",
         [] {
             Click(frmCalculaCRA->Coletivo);
             Click(frmCalculaCRA->Individual);
         },
         false, true},
        {"collective after individual", [] { Click(frmCalculaCRA->Coletivo); }, true, false},
    };
    for (const Abertura& abertura : aberturas) {
        SCOPED_TRACE(abertura.Nome);
        ExecutaSQLTeste("DELETE FROM quorvdb.CRA");
        Dialogos.Responder.ModalForms.clear();
        Dialogos.Responder.OnModal = [&abertura](TCustomForm* form) {
            ASSERT_EQ(form, frmCalculaCRA);
            TfrmCalculaCRA* janela = frmCalculaCRA;
            EXPECT_FALSE(janela->Individual->GetChecked() || janela->Coletivo->GetChecked());
            EXPECT_FALSE(janela->Individual->Focused() || janela->Coletivo->Focused());
            EXPECT_FALSE(janela->BitBtn1->GetEnabled());
            EXPECT_FALSE(janela->Edit1->GetEnabled());
            abertura.Escolhe();
            EXPECT_EQ(janela->Coletivo->GetChecked(), abertura.Coletivo);
            EXPECT_EQ(janela->Individual->GetChecked(), !abertura.Coletivo);
            EXPECT_EQ(janela->Edit1->GetEnabled(), !abertura.Coletivo);
            EXPECT_EQ(janela->Progresso->GetEnabled(), abertura.Coletivo);
            if (abertura.Coletivo) {
                EXPECT_TRUE(janela->BitBtn1->GetEnabled());
            } else {
                EXPECT_TRUE(janela->Edit1->Focused());
                EXPECT_FALSE(janela->BitBtn1->GetEnabled());
                TypeText(janela->Edit1, "23c002");
                EXPECT_TRUE(janela->BitBtn1->GetEnabled());
            }
            if (abertura.Calcula) Click(janela->BitBtn1);
            janela->Close();
        };
        Jan_Inicial->CalculoDoCRA->Click();
        ASSERT_EQ(Dialogos.Responder.ModalForms.size(), 1u);
        const char* calculados = !abertura.Calcula ? "0" : abertura.Coletivo ? "12" : "1";
        EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.CRA"), calculados);
    }
    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
    ExecutaSQLTeste("DELETE FROM quorvdb.CRA");
}

// An arrow key pressed before any click, where the keyboard is, ticks no
// choice at any opening from the menu: not at the first, nor after one
// that left the focus in the number box (disabled by the opening) or on a
// choice, where the form still took that control as its active one and
// moved from it to "Individual". The next click still takes its choice.
TEST_F(CalculaCRAJanelaTest, AnArrowKeyBeforeAnyClickTicksNoChoiceAtAnyOpening) {
    struct Abertura {
        const char* Nome;
        WORD Tecla;
        std::function<void()> Escolhe;   // the choice the opening ends with
    };
    const Abertura aberturas[] = {
        {"first opening, down", VK_DOWN, [] { Click(frmCalculaCRA->Individual); }},
        {"after the number box, right", VK_RIGHT, [] { Click(frmCalculaCRA->Individual); }},
        {"after the number box, up", VK_UP, [] { Click(frmCalculaCRA->Coletivo); }},
        {"after the collective choice, left", VK_LEFT, [] { Click(frmCalculaCRA->Individual); }},
    };
    for (const Abertura& abertura : aberturas) {
        SCOPED_TRACE(abertura.Nome);
        Dialogos.Responder.ModalForms.clear();
        bool marcada = true, caixa = true, escolhida = false;
        Dialogos.Responder.OnModal = [&](TCustomForm* form) {
            ASSERT_EQ(form, frmCalculaCRA);
            TfrmCalculaCRA* janela = frmCalculaCRA;
            TWinControl* teclado = janela->GetFocusedControl() ? janela->GetFocusedControl() : janela;
            PressKey(teclado, abertura.Tecla);
            marcada = janela->Individual->GetChecked() || janela->Coletivo->GetChecked();
            caixa = janela->Edit1->GetEnabled();
            abertura.Escolhe();
            escolhida = janela->Individual->GetChecked() != janela->Coletivo->GetChecked();
            janela->Close();
        };
        Jan_Inicial->CalculoDoCRA->Click();
        ASSERT_EQ(Dialogos.Responder.ModalForms.size(), 1u);
        EXPECT_FALSE(marcada);
        EXPECT_FALSE(caixa);
        EXPECT_TRUE(escolhida);
    }
    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
}

TEST_F(CalculaCRAJanelaTest, IndividualRunComputesTheTypedNumber) {
    frmCalculaCRA->Show();
    Click(frmCalculaCRA->Individual);
    EXPECT_TRUE(frmCalculaCRA->Edit1->GetEnabled());
    EXPECT_FALSE(frmCalculaCRA->BitBtn1->GetEnabled());
    TypeText(frmCalculaCRA->Edit1, "23c002");
    ASSERT_TRUE(frmCalculaCRA->BitBtn1->GetEnabled());
    Click(frmCalculaCRA->BitBtn1);
    EXPECT_EQ(Figuras("23C002"), "5.5 5.5 3 360 24 0 0 8 120 56");
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.CRA"), "1");
    EXPECT_TRUE(Dialogos.Responder.Messages.empty());

    // A mistyped number is reported and writes nothing.
    frmCalculaCRA->Edit1->SetText("");
    TypeText(frmCalculaCRA->Edit1, "23C0O2");
    Click(frmCalculaCRA->BitBtn1);
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
    EXPECT_EQ(Dialogos.Responder.Messages[0].Text, "Número de matrícula \"23C0O2\" não encontrado!");
    EXPECT_EQ(Dialogos.Responder.Messages[0].DlgType, TMsgDlgType::mtError);
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.CRA"), "1");
    frmCalculaCRA->Close();
    ExecutaSQLTeste("DELETE FROM quorvdb.CRA");
}

// A number the server matches to a student by ignoring accents or blanks
// at its end is that student's: his figures are stored under his number as
// stored, not under the one typed (which no student has).
TEST_F(CalculaCRAJanelaTest, AnIndividualRunStoresTheFiguresUnderTheStudentsStoredNumber) {
    for (const char* digitado : {"23Ç002", "23C002  "}) {
        SCOPED_TRACE(digitado);
        ExecutaSQLTeste("DELETE FROM quorvdb.CRA");
        frmCalculaCRA->Show();
        Click(frmCalculaCRA->Individual);
        frmCalculaCRA->Edit1->SetText(digitado);
        Click(frmCalculaCRA->BitBtn1);
        EXPECT_TRUE(Dialogos.Responder.Messages.empty());
        EXPECT_EQ(ValorSQL("SELECT GROUP_CONCAT(HEX(MATRICULA)) FROM quorvdb.CRA"), ValorSQL("SELECT HEX('23C002')"));
        EXPECT_EQ(Figuras("23C002"), "5.5 5.5 3 360 24 0 0 8 120 56");
        frmCalculaCRA->Close();
    }
    ExecutaSQLTeste("DELETE FROM quorvdb.CRA");
}

}  // namespace
