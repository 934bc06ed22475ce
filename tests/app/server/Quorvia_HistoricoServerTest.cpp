/*
 * Drives the transcript window and its dialogs against a test database and checks both what the
 * controls show and what the tables hold afterwards. A typical test opens a student with
 * AbreHistorico, moves the current row of the shared Bases->Query2 to a subject and clicks a
 * command, then reads the result back with ValorSQL. Modal forms and message boxes are answered by
 * the fixture's responder, so answers and handlers have to be in place before the click that needs
 * them. The forms, the data module and globals such as Cod_Estagio and CrMax outlive a single
 * test, so the window is closed and changed globals are put back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include "app/Funcoes_Uteis.h"
#include "app/server/AppServerConsulta.h"
#include "app/server/AppServerSupport.h"
#include "gui/Forms.h"
#include "win/Messages.h"
#include "win/Windows.h"
#include "gui/Printers.h"
#include "report/RP_Report.h"
#include "rtl/SysUtils.h"

using namespace guitest;

namespace {

// The transcript list as "code|result|grade|attendance|semester|period" lines, in its order.
std::vector<std::string> Lista() {
    // The walk uses the window's own dataset, so it also moves the current row and leaves it at
    // the end of the list. A caller that needs a certain row must go back to it afterwards.
    std::vector<std::string> linhas;
    TDsQuery* q = Bases->Query2;
    for (q->First(); !q->GetEof(); q->Next()) {
        std::string linha;
        // The bar is left out only while the line is still empty, that is before the code. Empty
        // fields after it keep theirs, so a subject not taken reads "MAT110|Não Cursou||||2", with
        // grade, attendance and semester blank.
        for (const char* campo : {"COD_DISC", "STATUS", "NOTA", "PERC_FREQ", "SEMESTRE", "PERIODO"})
            linha += (linha.empty() ? "" : "|") + q->FieldByName(campo)->GetAsString();
        linhas.push_back(linha);
    }
    return linhas;
}

// One field of each row in the list's present order, as text. Like Lista it walks Query2 itself
// and leaves the current row at the end.
std::vector<std::string> Coluna(const char* Campo) {
    std::vector<std::string> valores;
    TDsQuery* q = Bases->Query2;
    for (q->First(); !q->GetEof(); q->Next()) valores.push_back(q->FieldByName(Campo)->GetAsString());
    return valores;
}

// Makes a subject the current row, which is what the window's colours and buttons follow. The
// ASSERT returns from this helper only: when the code is not in the list the test is marked failed
// but goes on with whatever row is current.
void VaiPara(const std::string& Codigo) {
    ASSERT_TRUE(Bases->Query2->Locate("COD_DISC", Variant(Codigo), {})) << Codigo;
}

// Holds the responder that records messages and answers dialogs during a test, and cleans up what
// the transcript tests share: the window, the internship code and the stored figures.
class HistoricoTest : public AppServerTest {
protected:
    TResponderScope Dialogos;
    void TearDown() override {
        // A test that stops at a failed ASSERT leaves the window open, and the next test would
        // then start from the wrong student and menu state.
        if (frmHistorico->GetVisible()) frmHistorico->Close();
        Cod_Estagio.clear();
        // Without stored figures the next opening has to compute them again, so no test sees
        // figures computed from another test's grades.
        ExecutaSQLTeste("DELETE FROM quorvdb.CRA");
    }
};

TEST_F(HistoricoTest, OpeningComputesMissingFiguresAndListsHistoryWithCompulsorySubjectsNotTaken) {
    // MAT201 is not in this student's curriculum, so it must be listed last as "Extra-Curr.". Its
    // attendance of 75.50 shows that a fraction other than .00 keeps both decimals.
    ExecutaSQLTeste("INSERT INTO quorvdb.NOTAS (MATRICULA, COD_DISC, SEMESTRE, ANO, TURMA, STATUS, NOTA, PERC_FREQ) "
                    "VALUES ('23C003', 'MAT201', '2', '2024', 'A', 'A', 7.5, 75.50)");
    Jan_Inicial->AbreHistorico("23C003");
    ASSERT_TRUE(frmHistorico->GetVisible());
    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
    // The four curriculum subjects passed weigh the same: (7 + 6 + 8 + 6.5) / 4 = 27.5 / 4 =
    // 6.875. The 7.5 in MAT201 would raise this, so the subject outside the curriculum is not
    // counted. ValorSQL gives a real with a decimal comma.
    EXPECT_EQ(ValorSQL("SELECT CRA FROM quorvdb.CRA WHERE MATRICULA = '23C003'"), "6,875");
    EXPECT_EQ(frmHistorico->Matricula->GetText(), "23C003");
    EXPECT_EQ(frmHistorico->DBEdit2->GetText(), "CARLA MENDES DA SILVA");
    EXPECT_EQ(frmHistorico->DBEdit10->GetText(), "Trancou Matrícula");
    // With the registration locked there is no subject to lock, while an addition remains
    // possible. For 23C001, who is not locked, the same item is enabled in
    // CurrentRowDecidesColoursAndCommands.
    EXPECT_FALSE(Jan_Inicial->TrancarDisc->GetEnabled());
    EXPECT_TRUE(Jan_Inicial->AdicionarDisciplina1->GetEnabled());
    // Computing figures from the menu is off while a transcript is open, and closing the window
    // turns it on again.
    EXPECT_FALSE(Jan_Inicial->CalculoDoCRA->GetEnabled());

    // Curriculum period, then year (none first), semester and name; grades with a comma; ".00" dropped from the
    // attendance only; optional subjects never taken left out; the subject
    // outside the curriculum last.
    const std::vector<std::string> esperado = {
        "MAT101|Aprovado|7|90|1º|1",     "FIS101|Aprovado|6|80|1º|1",        "DCC101|Aprovado|8|95|1º|1",
        "MAT110|Não Cursou||||2",        "MAT102|Aprovado|6,5|85|2º|2",      "DCC102|Trancou|||2º|2",
        "DCC202|Não Cursou||||3",        "EST201|Não Cursou||||3",           "DCC201|Não Cursou||||3",
        "DCC303|Não Cursou||||4",        "DCC301|Não Cursou||||4",           "DCC302|Não Cursou||||4",
        "EST900|Não Cursou||||Estágio",  "MAT201|Aprovado|7,5|75.50|2º|Extra-Curr.",
    };
    EXPECT_EQ(Lista(), esperado);
    SaveGrab(frmHistorico, "app-historico-23C003");
    // TearDown empties only the CRA table, so the test takes out the transcript row it added.
    ExecutaSQLTeste("DELETE FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT201'");
}

TEST_F(HistoricoTest, GridRowsArePaintedInTheirResultColourAndTheCurrentRowHighlighted) {
    Jan_Inicial->AbreHistorico("23C003");
    ASSERT_TRUE(frmHistorico->GetVisible());
    // The grid paints when its pending messages are handled; a picture taken before that could
    // show it without its rows.
    Application->ProcessMessages();
    TXcDBGrid* grade = frmHistorico->GridHistorico;
    // The picture is taken before Coluna walks the list, because the walk moves the current row
    // and the highlight with it.
    const QImage imagem = SaveGrab(grade, "app-historico-grade-23C003");
    // Grid rows from 1 (the titles are row 0); the name column is column 1.
    struct Caso {
        int Linha;
        const char* Codigo;
        TColor Fundo;
    };
    const Caso casos[] = {
        {1, "MAT101", ColorToRGB(clHighlight)},  // the current row
        {2, "FIS101", 0xCCFFCC},                 // passed
        {4, "MAT110", ColorToRGB(clWindow)},     // not taken: the column's colour
        {6, "DCC102", 0xE1E1E1},                 // locked
    };
    const std::vector<std::string> codigos = Coluna("COD_DISC");
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Codigo);
        // The titles take grid row 0, so grid row 1 is the list's element 0. Checking the code
        // first tells a changed list order apart from a wrong colour.
        ASSERT_EQ(codigos.at(static_cast<size_t>(caso.Linha - 1)), caso.Codigo);
        const TRect celula = grade->CellRect(1, caso.Linha);
        // The sample lies just inside the cell's lower right corner, away from the grid line and
        // from where the name's text starts, so it reads the background and not a letter.
        EXPECT_EQ(PixelAt(imagem, celula.Right - 3, celula.Bottom - 2), caso.Fundo);
    }
}

// The list reopened in another order has new fields: each row is still
// painted in the colour of its own result. Run in a child process (started
// afresh, as the window's event loop does not survive a fork) under a time
// limit, as a field kept past its dataset's rebuild would be read after it
// was freed.
int CoresAposReordenar() {
    // The return value becomes the child's exit code and tells where it stopped: 10 when the
    // transcript did not open, 20 to 23 for the order in which a row had the wrong colour or too
    // few rows were shown, 0 when all four orders passed.
    Jan_Inicial->AbreHistorico("23C003");
    if (!frmHistorico->GetVisible()) return 10;
    Application->ProcessMessages();
    TXcDBGrid* grade = frmHistorico->GridHistorico;
    int etapa = 20;
    // The default order comes first and last, so the list is also rebuilt on the way back to an
    // order the grid has already painted.
    for (TMenuItem* ordem : {frmHistorico->pmOrdemDefault, frmHistorico->pmOrdemDisciplina,
                             frmHistorico->pmOrdemSituacao, frmHistorico->pmOrdemDefault}) {
        ordem->Click();
        const std::vector<std::string> situacoes = Coluna("STATUS");
        // Coluna has left the current row at the end. Going back to the first row scrolls the grid
        // to the top, so that row i of the list is again grid row i + 1, and puts the highlight on
        // the one row the loop skips.
        Bases->Query2->First();
        Application->ProcessMessages();
        const QImage imagem = grade->GrabImage();
        // Each row shown below the current one (the first, highlighted):
        // its result's colour, or the column's where it has none.
        const size_t linhas = std::min<size_t>(situacoes.size(), static_cast<size_t>(grade->GetVisibleRowCount()));
        // With fewer than five visible rows the comparison would prove little, so that counts as a
        // failure too.
        if (linhas < 5) return etapa;
        for (size_t i = 1; i < linhas; ++i) {
            // Starts from the grid's plain background, which stays the expected colour when
            // CorDaSituacao has none for the result.
            TColor esperada = ColorToRGB(clWindow);
            CorDaSituacao(situacoes[i], esperada);
            const TRect celula = grade->CellRect(1, static_cast<int>(i) + 1);
            if (PixelAt(imagem, celula.Right - 3, celula.Bottom - 2) != esperada) return etapa;
        }
        ++etapa;
    }
    return 0;
}

TEST_F(HistoricoTest, GridRowColoursFollowTheListWhenItIsReopenedInAnotherOrder) {
    // In this style the child runs the test binary again from its start up to the statement below,
    // so it has its own application and window and shares no state with the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The alarm ends a child that hangs by a signal, which is not an exit with code 0 and so fails
    // the test. _Exit leaves at once without running destructors or exit handlers, so nothing
    // after the check can change the exit code.
    EXPECT_EXIT(
        {
            ::alarm(120);
            std::_Exit(CoresAposReordenar());
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(HistoricoTest, CurrentRowDecidesColoursAndCommands) {
    // The internship is recognised by this global and not by anything in the row, so it must be
    // set before the list is opened. TearDown empties it again.
    Cod_Estagio = "EST900";
    Jan_Inicial->AbreHistorico("23C001");
    ASSERT_TRUE(frmHistorico->GetVisible());
    // A student who is attending has the situation shown in white on green; for 23C003, whose
    // registration is locked, the same edit is black on silver.
    EXPECT_EQ(frmHistorico->DBEdit10->GetColor(), TColor(0x008000));
    EXPECT_EQ(frmHistorico->DBEdit10->GetFont()->GetColor(), clWhite);
    EXPECT_TRUE(Jan_Inicial->TrancarDisc->GetEnabled());

    struct Caso {
        const char* Codigo;
        // A TColor keeps blue in its high byte and red in the low one, so 0xBFFFFF is a light
        // yellow and not a light cyan.
        TColor Cor;
        // The state expected of the edit, removal and addition buttons. A passed subject can still
        // be added, as a further attempt, while a subject not taken has no stored row to edit or
        // remove.
        bool Editar, Remover, Adicionar;
    };
    const Caso casos[] = {
        {"MAT101", 0xCCFFCC, true, true, true},      // passed
        {"DCC301", 0xBFFFFF, true, true, true},      // being taken
        {"DCC303", clSilver, false, false, true},    // not taken: only an addition
        {"EST900", clSilver, false, false, false},   // internship: never removed nor added
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Codigo);
        // Moving the current row is all that happens here, so the colour and the buttons must
        // follow the dataset's scroll without a click in the grid.
        VaiPara(caso.Codigo);
        EXPECT_EQ(frmHistorico->DBEdit3->GetColor(), caso.Cor);
        EXPECT_EQ(frmHistorico->BitBtn1->GetEnabled(), caso.Editar);
        EXPECT_EQ(frmHistorico->BitBtn2->GetEnabled(), caso.Remover);
        EXPECT_EQ(frmHistorico->BitBtn3->GetEnabled(), caso.Adicionar);
        EXPECT_EQ(frmHistorico->pmRemover->GetEnabled(), caso.Remover);
        EXPECT_EQ(frmHistorico->pmAdicionar->GetEnabled(), caso.Adicionar);
    }
    frmHistorico->Close();
    EXPECT_FALSE(Jan_Inicial->AdicionarDisciplina1->GetEnabled());
    EXPECT_TRUE(Jan_Inicial->CalculoDoCRA->GetEnabled());
    // Closing unbinds the registration number's edit from its field, so no text of the last
    // student stays behind; the next opening binds it again.
    EXPECT_EQ(frmHistorico->Matricula->GetDataField(), "");
}

// The internship's row is edited when the student has it, whatever row the
// list stood on before: its "Editar" follows the row as every other row's
// does (never removed nor added again), and a subject not taken opens no
// editor that would say the row was removed by another user.
TEST_F(HistoricoTest, TheInternshipsRowIsEditableExactlyWhenTheStudentHasIt) {
    Cod_Estagio = "EST900";
    struct Caso {
        const char* Antes;   // the row the list stood on
        bool Feito;          // the student has an internship row
    };
    // DCC301 is being taken and enables "Editar", while DCC303 is not taken and disables it.
    // Coming from both, with and without an internship row, shows that the state is worked out
    // afresh and not carried over from the row before.
    const Caso casos[] = {{"DCC301", false}, {"DCC303", false}, {"DCC301", true}, {"DCC303", true}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.Antes) + (caso.Feito ? " feito" : " não feito"));
        // Clears the row of the case before, so that a student meant to have one internship row
        // never has two.
        ExecutaSQLTeste("DELETE FROM quorvdb.NOTAS WHERE MATRICULA = '23C001' AND COD_DISC = 'EST900'");
        if (caso.Feito)
            ExecutaSQLTeste("INSERT INTO quorvdb.NOTAS (MATRICULA, COD_DISC, SEMESTRE, ANO, TURMA, STATUS) VALUES "
                            "('23C001', 'EST900', '1', '2024', 'A', 'C')");
        Jan_Inicial->AbreHistorico("23C001");
        // The first move sets the buttons from the earlier row; only the second one is under test.
        VaiPara(caso.Antes);
        VaiPara("EST900");
        EXPECT_EQ(frmHistorico->BitBtn1->GetEnabled(), caso.Feito);
        EXPECT_EQ(frmHistorico->pmEditar->GetEnabled(), caso.Feito);
        EXPECT_FALSE(frmHistorico->BitBtn2->GetEnabled());
        EXPECT_FALSE(frmHistorico->BitBtn3->GetEnabled());
        frmHistorico->Close();
    }
    ExecutaSQLTeste("DELETE FROM quorvdb.NOTAS WHERE MATRICULA = '23C001' AND COD_DISC = 'EST900'");
}

// The header's edits, given another student's texts while the window is
// painted from kept pictures, show them to the keyboard: tabbing through
// the header reaches each edit, which shows its text, selects it whole
// and copies it to the clipboard; the situation keeps its colours.
TEST_F(HistoricoTest, TheHeaderEditsGiveTheirTextsToTabbingSelectingAndCopying) {
    // A first student is opened and closed so that the window has been painted with other texts
    // before 23C003's arrive. An edit that kept its old picture or text would then show 23C001's
    // data below.
    Jan_Inicial->AbreHistorico("23C001");
    Application->ProcessMessages();
    frmHistorico->Close();
    Application->ProcessMessages();
    Jan_Inicial->AbreHistorico("23C003");
    Application->ProcessMessages();
    ASSERT_TRUE(frmHistorico->GetVisible());
    EXPECT_EQ(frmHistorico->DBEdit10->GetText(), "Trancou Matrícula");
    EXPECT_EQ(frmHistorico->DBEdit10->GetColor(), clSilver);
    EXPECT_EQ(frmHistorico->DBEdit10->GetFont()->GetColor(), clBlack);
    TDBEdit* const cabecalho[] = {frmHistorico->Matricula, frmHistorico->DBEdit2, frmHistorico->DBEdit5,
                                  frmHistorico->DBEdit6,   frmHistorico->DBEdit7, frmHistorico->DBEdit8,
                                  frmHistorico->DBEdit9,   frmHistorico->DBEdit10};
    // Each edit is compared with the display text of its own field, so the check does not depend
    // on the figures' values and covers the number format as well.
    for (TDBEdit* campo : cabecalho)
        EXPECT_EQ(campo->GetText(), Bases->Query1->FieldByName(campo->GetDataField())->GetDisplayText())
            << campo->GetName();
    EXPECT_EQ(frmHistorico->Matricula->GetText(), "23C003");

    frmHistorico->Matricula->SetFocus();
    Application->ProcessMessages();
    std::vector<std::string> visitados;
    // Tabbing may pass through controls outside the header, so up to twelve steps are allowed for
    // the eight edits. The limit also ends the loop when the focus gets stuck.
    for (int i = 0; i < 12 && visitados.size() < std::size(cabecalho); ++i) {
        auto* ativo = dynamic_cast<TDBEdit*>(frmHistorico->GetActiveControl());
        if (ativo && std::find(std::begin(cabecalho), std::end(cabecalho), ativo) != std::end(cabecalho)) {
            SCOPED_TRACE(ativo->GetName());
            const std::string texto = ativo->GetText();
            auto* linha = qobject_cast<QLineEdit*>(ativo->GetWidget());
            ASSERT_NE(linha, nullptr);
            // GetText is the control's idea of its text, and displayText is what the Qt widget
            // really shows; the two could differ if the widget had not been brought up to date.
            EXPECT_EQ(FromQString(linha->displayText()), texto);
            ativo->SelectAll();
            EXPECT_EQ(ativo->GetSelText(), texto);
            // Emptied first, so that the text copied from the edit before cannot pass for this
            // one's.
            QGuiApplication::clipboard()->clear();
            ativo->CopyToClipboard();
            EXPECT_EQ(FromQString(QGuiApplication::clipboard()->text()), texto);
            visitados.push_back(ativo->GetName());
        }
        // The key goes to whatever control is active now, in the header or not, so the loop moves
        // on past controls it does not check.
        PressKey(static_cast<TWinControl*>(frmHistorico->GetActiveControl()), VK_TAB);
        Application->ProcessMessages();
    }
    // Fewer entries mean that an edit of the header was not reached by the keyboard.
    EXPECT_EQ(visitados.size(), std::size(cabecalho));
}

TEST_F(HistoricoTest, SortItemsReorderTheListAndBecomeTheDefault) {
    Jan_Inicial->AbreHistorico("23C001");
    // A sort item does two things when clicked: it reopens the list in its order and becomes the
    // menu's default item, which the one before stops being.
    frmHistorico->pmOrdemPeriodo->Click();
    EXPECT_TRUE(frmHistorico->pmOrdemPeriodo->GetDefault());
    EXPECT_FALSE(frmHistorico->pmOrdemDefault->GetDefault());
    // The period as text: numbers first, then the words.
    const std::vector<std::string> periodos = Coluna("PERIODO");
    // The comparison is by bytes, and digits come before letters, so "1" to "8" precede "Estágio",
    // "Extra-Curr." and "Optativa".
    EXPECT_TRUE(std::is_sorted(periodos.begin(), periodos.end()));
    EXPECT_EQ(periodos.back(), "Optativa");

    frmHistorico->pmOrdemDisciplina->Click();
    const std::vector<std::string> nomes = Coluna("NOME");
    // The server sorts the accented letter as an A. By bytes "Á" would come after every plain
    // letter, so std::is_sorted cannot be used on the names as it is on the periods.
    EXPECT_EQ(nomes.front(), "Álgebra Linear");

    frmHistorico->pmOrdemDefault->Click();
    EXPECT_TRUE(frmHistorico->pmOrdemDefault->GetDefault());
    EXPECT_FALSE(frmHistorico->pmOrdemDisciplina->GetDefault());
    std::vector<int> ordens;
    // Turned into numbers before the comparison, since as text "10" would come before "9".
    for (const std::string& ordem : Coluna("ORDEM")) ordens.push_back(StrToInt(ordem));
    EXPECT_TRUE(std::is_sorted(ordens.begin(), ordens.end()));
}

// A number that finds no student must end in the one plain message, with the window closed and the
// grades untouched. Besides an unknown number, the cases hold quotes, backslashes and SQL words,
// which have to reach the server as part of the text and not of the statement.
TEST_F(HistoricoTest, UnknownOrHostileNumberReportsNoTranscriptAndShowsNothing) {
    const std::string notas = ValorSQL("SELECT COUNT(*) FROM quorvdb.NOTAS");
    // The last one is longer than a registration number: its figures cannot
    // be stored, and it is told as the others are.
    for (const std::string numero : {"ZZ9999", "a\"b'\\", "\")--", "1\" OR \"1\"=\"1"}) {
        SCOPED_TRACE(numero);
        // The messages add up over the loop, so they are cleared to let the check below mean one
        // message for this number.
        Dialogos.Responder.Messages.clear();
        Jan_Inicial->AbreHistorico(numero);
        ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
        EXPECT_EQ(Dialogos.Responder.Messages[0].Text, "Registro de Histórico não encontrado!");
        EXPECT_FALSE(frmHistorico->GetVisible());
    }
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.NOTAS"), notas);
}

// Adds nothing to its base and only gives the removal tests a suite name of their own.
class HistoricoRemocaoTest : public HistoricoTest {};

TEST_F(HistoricoRemocaoTest, RemovingTheOnlyAttemptLeavesTheSubjectNotTakenAndRecomputesTheFigures) {
    Jan_Inicial->AbreHistorico("23C003");
    VaiPara("MAT102");
    // The row's own key is kept, because after the removal the list still shows MAT102, then as a
    // curriculum subject without a stored row.
    const std::string item = Bases->Query2->FieldByName("ITEM")->GetAsString();

    // Only the first question is answered with No. The queue is empty by the second click, which
    // gets the responder's default answer.
    Dialogos.Responder.MessageAnswers = {mrNo};
    frmHistorico->BitBtn2->Click();
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.NOTAS WHERE ITEM = " + item), "1");

    frmHistorico->BitBtn2->Click();   // the default answer is Yes
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 2u);
    EXPECT_EQ(Dialogos.Responder.Messages[1].Text,
              "Esta operação irá remover a disciplina \"Cálculo Diferencial e Integral II\" do Histórico do "
              "aluno.\r\nContinua?");
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.NOTAS WHERE ITEM = " + item), "0");
    // The list is rebuilt after the removal and must come back to the same subject, not to its
    // first row.
    EXPECT_EQ(Bases->Query2->FieldByName("COD_DISC")->GetAsString(), "MAT102");
    EXPECT_EQ(Bases->Query2->FieldByName("STATUS")->GetAsString(), "Não Cursou");
    // Without the 6.5 in MAT102 the average is (7 + 6 + 8) / 3 = 7.
    EXPECT_EQ(frmHistorico->DBEdit5->GetText(), "7");
}

// The class data a test types into the class-data dialog.
struct TDadosTurma {
    std::string Semestre;   // "1", "2" or "" for none
    std::string Ano;
    std::string Turma;
    // Asks for the equivalence box to be ticked. Such a subject can be stored without semester,
    // year and class.
    bool Equivalencia = false;
};

// Adds a way to fill in the class-data dialog, which an addition opens once its earlier questions
// have been answered with Yes.
class HistoricoAdicaoTest : public HistoricoTest {
protected:
    // Answers the class-data dialog with Dados.
    void RespondeTurma(const TDadosTurma& Dados) {
        // Dados is copied into the handler, which runs only later, inside the dialog, when the
        // caller's temporary no longer exists.
        Dialogos.Responder.OnModal = [Dados](TCustomForm* form) {
            auto* dados = dynamic_cast<TfrmInsereDadosTurma*>(form);
            ASSERT_NE(dados, nullptr);
            // A click toggles the box, so it is clicked only when its state differs from the one
            // wanted.
            if (dados->Equiv->GetChecked() != Dados.Equivalencia) Click(dados->Equiv);
            // The list's items count from 0, so semester "2" is item 1. For an empty semester the
            // dialog's own choice is left as it is.
            if (!Dados.Semestre.empty()) dados->Semestre->SetItemIndex(StrToInt(Dados.Semestre) - 1);
            TypeText(dados->Ano, Dados.Ano);
            TypeText(dados->Turma, Dados.Turma);
            // The button is enabled only for data the dialog accepts, so this also checks that an
            // equivalence needs no class data.
            ASSERT_TRUE(dados->BitBtn1->GetEnabled());
            Click(dados->BitBtn1);
        };
    }
};

TEST_F(HistoricoAdicaoTest, AddingTheCurrentSubjectChecksPrerequisitesClassAndCreditLimit) {
    const std::string sem = SemestreAtual();
    const std::string ano = AnoAtual();
    struct Caso {
        const char* Nome;
        const char* Matricula;
        const char* Codigo;
        TDadosTurma Turma;
        // One answer for each question in the order they appear. A case that ends with mrNo stops
        // at the question in UltimaMensagem, and its Inserida is then empty.
        std::deque<TModalResult> Respostas;
        const char* UltimaMensagem;   // "" when the last question is the first one
        std::string Inserida;         // the new row "SEMESTRE|ANO|TURMA|STATUS", or "" for none
    };
    const Caso casos[] = {
        {"free class of this semester", "23C003", "MAT110", {sem, ano, "A"}, {mrYes}, "", sem + "|" + ano + "|A|C"},
        {"class of another semester, hostile text", "23C003", "MAT110", {"1", "2020", "X\"'\\"}, {mrYes}, "",
         "1|2020|X\"'\\|C"},
        {"equivalence without class data", "23C003", "MAT110", {"", "", "", true}, {mrYes}, "", "0|||E"},
        {"full class, user stops", "23C003", "DCC302", {sem, ano, "A"}, {mrYes, mrYes, mrNo},
         "A Disciplina \"Redes de Computadores - Turma A\", não tem vagas neste semestre!\r\nContinua?", ""},
        {"class nobody takes this semester", "23C003", "MAT110", {sem, ano, "Z"}, {mrYes},
         "A disciplina \"Álgebra Linear - Turma Z\" não foi oferecida no semestre!", ""},
        {"over the credit limit, user stops", "24C004", "DCC301", {sem, ano, "A"}, {mrYes, mrNo},
         "Se a Disciplina \"DCC301\", for adicionada ao Histórico, o aluno ficará com 16 créditos no semestre. "
         "Ultrapassando o máximo de créditos que é 14 créditos\r\nContinua mesmo assim?",
         ""},
    };
    // 24C004 would reach 16 credits with DCC301, the 12 being taken and the subject's own 4, so a
    // limit of 14 makes the question appear and one of 30 would not.
    CrMax = 14;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        Jan_Inicial->AbreHistorico(caso.Matricula);
        VaiPara(caso.Codigo);
        // Rows a case adds get a higher ITEM than any stored before, so this value separates them
        // from the demo data, for the check and for the clean-up.
        const std::string antes = ValorSQL("SELECT MAX(ITEM) FROM quorvdb.NOTAS");
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.MessageAnswers = caso.Respostas;
        RespondeTurma(caso.Turma);
        frmHistorico->BitBtn3->Click();
        // CONCAT_WS leaves out NULL values together with their separator. The expected "0|||E"
        // therefore also shows that year and class of an equivalence are stored as empty texts and
        // not as NULL.
        const std::string nova = ValorSQL("SELECT CONCAT_WS('|', SEMESTRE, ANO, TURMA, STATUS) FROM quorvdb.NOTAS "
                                          "WHERE ITEM > " + antes);
        EXPECT_EQ(nova, caso.Inserida);
        if (*caso.UltimaMensagem) {
            ASSERT_FALSE(Dialogos.Responder.Messages.empty());
            EXPECT_EQ(Dialogos.Responder.Messages.back().Text, caso.UltimaMensagem);
        }
        // The list moves to the new row when it is being taken.
        if (!caso.Inserida.empty() && !caso.Turma.Equivalencia) {
            EXPECT_EQ(Bases->Query2->FieldByName("COD_DISC")->GetAsString(), caso.Codigo);
            EXPECT_EQ(Bases->Query2->FieldByName("STATUS")->GetAsString(), "Cursando");
        }
        // Each case starts from the same grades; a row left behind would count in the next case's
        // credits and class places.
        ExecutaSQLTeste("DELETE FROM quorvdb.NOTAS WHERE ITEM > " + antes);
        frmHistorico->Close();
    }
    // The limit is a global that TearDown does not reset.
    CrMax = 30;
}

// The subject added while the user answered a question (here the credit
// limit's) by another station, for the same student and semester: it is not
// stored a second time as being taken, and the user is told why.
TEST_F(HistoricoAdicaoTest, ASubjectAnotherStationAddedWhileTheUserAnsweredIsNotAddedTwice) {
    const std::string sem = SemestreAtual();
    const std::string ano = AnoAtual();
    CrMax = 14;
    Jan_Inicial->AbreHistorico("24C004");
    VaiPara("DCC301");
    const std::string antes = ValorSQL("SELECT MAX(ITEM) FROM quorvdb.NOTAS");
    // One answer to confirm the addition, one to go on over the credit limit, and one for the
    // message that refuses it.
    Dialogos.Responder.MessageAnswers = {mrYes, mrYes, mrOk};
    // The handler runs while the question is on screen, before its answer takes effect. The other
    // station's row is thus stored after the window read its data and before it stores its own,
    // the moment that a check made only at the beginning would miss.
    Dialogos.Responder.OnMessage = [&](const TMessageRequest& Pergunta) {
        if (Pergunta.Text.find("Continua mesmo assim?") == std::string::npos) return;
        ExecutaSQLTeste("INSERT INTO quorvdb.NOTAS (MATRICULA, COD_DISC, SEMESTRE, ANO, TURMA, STATUS) VALUES "
                        "('24C004', 'DCC301', '" + sem + "', '" + ano + "', 'B', 'C')");
    };
    RespondeTurma({sem, ano, "A"});
    frmHistorico->BitBtn3->Click();
    // The handler refers to local variables of this test and must not be called after they are
    // gone.
    Dialogos.Responder.OnMessage = nullptr;
    // Put back before the checks, because a failed ASSERT leaves the test at once and the low
    // limit would stay for the tests after it.
    CrMax = 30;
    // The other station used class B and the user typed A, so a single "B" shows that only the
    // other row was stored.
    EXPECT_EQ(ValorSQL("SELECT GROUP_CONCAT(TURMA) FROM quorvdb.NOTAS WHERE ITEM > " + antes), "B");
    ASSERT_FALSE(Dialogos.Responder.Messages.empty());
    EXPECT_EQ(Dialogos.Responder.Messages.back().Text,
              "A disciplina \"Engenharia de Software\" já está sendo cursada no " + sem + "º semestre de " + ano + ".");
    ExecutaSQLTeste("DELETE FROM quorvdb.NOTAS WHERE ITEM > " + antes);
}

TEST_F(HistoricoAdicaoTest, PrerequisitesNotPassedAreNamedBeforeTheUserDecides) {
    Jan_Inicial->AbreHistorico("23C003");
    VaiPara("DCC303");   // needs DCC201 (not taken) and DCC102 (locked)
    Dialogos.Responder.MessageAnswers = {mrYes, mrNo};
    frmHistorico->BitBtn3->Click();
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 2u);
    EXPECT_EQ(Dialogos.Responder.Messages[1].Text,
              "Não cumpriu os pré-requisitos Abaixo:\r\n\r\n"
              "Estruturas de Dados;\nProjeto e Análise de Algoritmos.\r\rAcrescenta a disciplina assim mesmo?");
    // Prerequisites are checked before the class data is asked for, so a user who stops there
    // never sees that dialog.
    EXPECT_TRUE(Dialogos.Responder.ModalForms.empty());
}

// A curriculum credit requirement whose characters 2 to 4 are no number
// stopped every addition of its subject with a conversion error; it is now
// named and asked about, and the subject is added when the user goes on.
TEST_F(HistoricoAdicaoTest, AMalformedCreditRequirementIsNamedAndTheUserDecides) {
    // Characters 2 to 4 of "(1 2CR)" are "1 2", which is no number, while in a well-formed "(024
    // CR)" they are "024", that is 24 credits.
    ExecutaSQLTeste("UPDATE quorvdb.GRADE_CURRICULAR SET PRE_REQ = '(1 2CR)' WHERE COD_GRADE = 'CC2019' AND "
                    "COD_DISC = 'MAT110'");
    Jan_Inicial->AbreHistorico("23C003");
    VaiPara("MAT110");
    const std::string antes = ValorSQL("SELECT MAX(ITEM) FROM quorvdb.NOTAS");
    Dialogos.Responder.MessageAnswers = {mrYes, mrYes};
    RespondeTurma({SemestreAtual(), AnoAtual(), "A"});
    frmHistorico->BitBtn3->Click();
    // At least two, since questions about the class or the credit limit may follow once the user
    // goes on; only the second message is of interest here.
    ASSERT_GE(Dialogos.Responder.Messages.size(), 2u);
    EXPECT_EQ(Dialogos.Responder.Messages[1].Text,
              "O pré-requisito \"(1 2CR)\" desta disciplina não é válido: ele contém \"CR\", mas os caracteres 2 a "
              "4 não formam o número de créditos necessários.\r\rAcrescenta a disciplina assim mesmo?");
    EXPECT_EQ(ValorSQL("SELECT CONCAT_WS('|', COD_DISC, STATUS) FROM quorvdb.NOTAS WHERE ITEM > " + antes), "MAT110|C");
    ExecutaSQLTeste("DELETE FROM quorvdb.NOTAS WHERE ITEM > " + antes);
    // The curriculum is shared by the other tests, so MAT110 gets its empty requirement back.
    ExecutaSQLTeste("UPDATE quorvdb.GRADE_CURRICULAR SET PRE_REQ = '' WHERE COD_GRADE = 'CC2019' AND COD_DISC = "
                    "'MAT110'");
}

TEST_F(HistoricoAdicaoTest, OptionalSubjectFromThePickerIsAddedAsBeingTaken) {
    Jan_Inicial->AbreHistorico("23C003");
    // The handler is entered twice, once inside the other: the picker comes first, and its BitBtn1
    // opens the class-data dialog while the picker is still up. The dialog is therefore recognised
    // by type and dealt with before the picker's steps.
    Dialogos.Responder.OnModal = [](TCustomForm* form) {
        if (auto* dados = dynamic_cast<TfrmInsereDadosTurma*>(form)) {
            dados->Semestre->SetItemIndex(1);
            TypeText(dados->Ano, "2020");
            TypeText(dados->Turma, "B");
            Click(dados->BitBtn1);
            return;
        }
        auto* picker = dynamic_cast<TfrmSelecionaDisciplina*>(form);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->GetCaption(), "Seleciona Disciplina Optativa");
        EXPECT_EQ(Bases->Query3->GetRecordCount(), 3);
        ASSERT_TRUE(Bases->Query3->Locate("COD_DISC", Variant(std::string("LET101")), {}));
        // Moving Query3 alone chooses nothing. The cell click takes its current row as the choice
        // and fills in the name, so the row has to be located first; the handler is called
        // directly, without a column.
        picker->GdDBGrid1CellClick(nullptr);
        EXPECT_EQ(picker->Edit2->GetText(), "Inglês Instrumental");
        SaveGrab(picker, "app-seleciona-disciplina");
        Click(picker->BitBtn1);
        Click(picker->BitBtn2);
    };
    frmHistorico->Disciplinaoptativa1->Click();
    // No answers were queued, so the confirmation got the responder's default and the addition
    // went on.
    ASSERT_FALSE(Dialogos.Responder.Messages.empty());
    EXPECT_EQ(Dialogos.Responder.Messages[0].Text,
              "Você irá adicionar a Disciplina \r\r\"Inglês Instrumental\" \r\rno Histórico Escolar da aluna:\r\r "
              "CARLA MENDES DA SILVA. \r\rContinua?");
    EXPECT_EQ(ValorSQL("SELECT CONCAT_WS('|', SEMESTRE, ANO, TURMA, STATUS) FROM quorvdb.NOTAS WHERE MATRICULA = "
                       "'23C003' AND COD_DISC = 'LET101'"),
              "2|2020|B|C");
    // The optional subject was not in the list before. After the addition the list is rebuilt with
    // it, and it becomes the current row.
    EXPECT_EQ(Bases->Query2->FieldByName("COD_DISC")->GetAsString(), "LET101");
    EXPECT_EQ(Bases->Query2->FieldByName("STATUS")->GetAsString(), "Cursando");
    EXPECT_EQ(Bases->Query2->FieldByName("PERIODO")->GetAsString(), "Optativa");
    ExecutaSQLTeste("DELETE FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'LET101'");
}

TEST_F(HistoricoAdicaoTest, PickerAddsNothingWithoutAChoiceOrForASubjectAlreadyTakenThatSemester) {
    const std::string sem = SemestreAtual();
    const std::string ano = AnoAtual();
    Jan_Inicial->AbreHistorico("23C001");   // takes DCC402, class A, this semester
    const std::string antes = ValorSQL("SELECT MAX(ITEM) FROM quorvdb.NOTAS");
    Dialogos.Responder.MessageAnswers = {mrYes};
    Dialogos.Responder.OnModal = [&sem, &ano](TCustomForm* form) {
        if (auto* dados = dynamic_cast<TfrmInsereDadosTurma*>(form)) {
            dados->Semestre->SetItemIndex(StrToInt(sem) - 1);
            TypeText(dados->Ano, ano);
            TypeText(dados->Turma, "A");
            Click(dados->BitBtn1);
            return;
        }
        auto* picker = dynamic_cast<TfrmSelecionaDisciplina*>(form);
        ASSERT_NE(picker, nullptr);
        // Must only tell the user to choose a subject and keep the picker usable, as the same
        // button is clicked again after a choice.
        Click(picker->BitBtn1);   // no row clicked yet
        ASSERT_TRUE(Bases->Query3->Locate("COD_DISC", Variant(std::string("DCC402")), {}));
        picker->GdDBGrid1CellClick(nullptr);
        Click(picker->BitBtn1);
        Click(picker->BitBtn2);
    };
    frmHistorico->Disciplinaoptativa1->Click();
    // The three messages are the one about the missing choice, the question whether to add the
    // subject, and the refusal because it is already being taken.
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 3u);
    EXPECT_EQ(Dialogos.Responder.Messages[0].Text,
              "Nenhuma disciplina foi selecionada: clique na disciplina que será adicionada.");
    EXPECT_EQ(Dialogos.Responder.Messages[2].Text, "A disciplina \"Inteligência Artificial\" já está sendo cursada no " + sem +
                                                       "º semestre de " + ano + ".");
    EXPECT_EQ(Dialogos.Responder.Messages[2].DlgType, TMsgDlgType::mtError);
    // Neither the click without a choice nor the refused addition may store a row.
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.NOTAS WHERE ITEM > " + antes), "0");
}

// VerificaPreRequisitos is called directly, without the window. It answers "OK!" or the text to be
// shown, with what is missing by name, in the singular for one subject and in the plural for more.
TEST_F(HistoricoTest, PrerequisiteAnswers) {
    Jan_Inicial->AbreHistorico("23C002");   // builds the tables the checks use
    struct Caso {
        const char* Matricula;
        const char* PreRequisitos;
        // The credits the student has. They matter only for a requirement in credits, where having
        // exactly enough is enough: 24 meets "(024 CR)", but 100 does not meet "(120 CR)".
        int Creditos;
        const char* Resposta;
    };
    const Caso casos[] = {
        {"23C001", "", 0, "OK!"},
        {"23C001", "\"MAT101\", \"DCC102\"", 0, "OK!"},
        {"24C001", "\"MAT101\", \"MAT102\"", 0, "OK!"},   // passed by equivalence and recognition
        {"24M003", "\"MAT101\"", 0, "Não cumpriu o pré-requisito Abaixo:\r\n\r\nCálculo Diferencial e Integral I."},
        {"24M003", "\"MAT101\", \"MAT203\"", 0,
         "Não cumpriu os pré-requisitos Abaixo:\r\n\r\nCálculo Diferencial e Integral I;\nGeometria Analítica."},
        // Some passed: only the missing one is named, in the singular.
        {"23C002", "\"DCC201\", \"MAT102\"", 0,
         "Não cumpriu o pré-requisito Abaixo:\r\n\r\nProjeto e Análise de Algoritmos."},
        {"23C002", "(120 CR)", 100,
         "O aluno(a) não tem créditos suficientes para pedir matrícula nessa disciplina. Ele(a) cursou 100 dos  "
         "(120 CR) necessários, até o momento."},
        {"23C002", "(024 CR)", 24, "OK!"},
        // Codes are escaped one by one: a stored list cannot reach the statement.
        {"23C002", "\"X\\\") OR (\"1\"", 0,
         "Não cumpriu o pré-requisito Abaixo:\r\n\r\n1 (disciplina não cadastrada);\nX\\ (disciplina não "
         "cadastrada)."},
        // A prerequisite the catalogue lacks is named by its code.
        {"24M003", "\"MAT999\"", 0, "Não cumpriu o pré-requisito Abaixo:\r\n\r\nMAT999 (disciplina não cadastrada)."},
        {"24M003", "\"MAT101\", \"MAT999\"", 0,
         "Não cumpriu os pré-requisitos Abaixo:\r\n\r\nCálculo Diferencial e Integral I;\nMAT999 (disciplina não "
         "cadastrada)."},
        // A code holding "CR" is a code, not a number of credits.
        {"23C002", "\"CRI101\"", 300, "Não cumpriu o pré-requisito Abaixo:\r\n\r\nCriptografia."},
        {"23C002", "\"DCC101\", \"CRI101\"", 0, "Não cumpriu o pré-requisito Abaixo:\r\n\r\nCriptografia."},
        {"23C003", "\"MAT101\", \"CRI101\"", 0, "OK!"},
        // One of the list passed, another missing from the catalogue: the
        // missing one is still owed, unless the student passed it.
        {"23C003", "\"MAT101\", \"MAT999\"", 0,
         "Não cumpriu o pré-requisito Abaixo:\r\n\r\nMAT999 (disciplina não cadastrada)."},
        {"23C003", "\"MAT101\", \"OLD100\"", 0, "OK!"},
    };
    // CRI101 goes into the catalogue so that it can be named "Criptografia". OLD100 is given only
    // a passed row in the grades, which shows that a subject no longer in the catalogue still
    // counts as passed.
    ExecutaSQLTeste("INSERT INTO quorvdb.CAD_DISCIPLINAS (CODIGO, NOME, CH, CR) VALUES ('CRI101', 'Criptografia', 60, 4)");
    ExecutaSQLTeste("INSERT INTO quorvdb.NOTAS (MATRICULA, COD_DISC, SEMESTRE, ANO, TURMA, STATUS, NOTA) VALUES "
                    "('23C003', 'CRI101', '1', '2024', 'A', 'A', 8), ('23C003', 'OLD100', '1', '2020', 'A', 'A', 7)");
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.PreRequisitos);
        // The outer macro turns an exception into a failure of this one case, so the remaining
        // cases still run and the clean-up below is reached.
        EXPECT_NO_THROW(EXPECT_EQ(
            frmSelecionaDisciplina->VerificaPreRequisitos(caso.Matricula, caso.PreRequisitos, caso.Creditos),
            caso.Resposta));
    }
    ExecutaSQLTeste("DELETE FROM quorvdb.NOTAS WHERE COD_DISC IN ('CRI101', 'OLD100')");
    ExecutaSQLTeste("DELETE FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO = 'CRI101'");
    // The list's codes are the texts "MAT101" and "A'B\", where the backslash belongs to the code
    // and does not escape the closing quote. In the result the apostrophe and the backslash are
    // escaped, giving "A\'B\\", so the server reads the same code back.
    EXPECT_EQ(ListaDeCodigosSQL("\"MAT101\", \"A'B\\\""), "\"MAT101\", \"A\\'B\\\\\"");
    // A credit requirement whose characters 2 to 4 are no number names
    // itself as malformed (it raised a conversion error on every addition);
    // so does one that quotes no code and gives no credits (codes typed
    // without their quotes, a quote left open, a word), which stopped every
    // addition of the subject with the server's syntax error.
    const std::string semCreditos = "ele contém \"CR\", mas os caracteres 2 a 4 não formam o número de créditos "
                                    "necessários.";
    const std::string semCodigos = "ele não traz códigos de disciplinas entre aspas nem o número de créditos "
                                   "necessários.";
    // Each requirement is paired with the reason expected for it. "$10" and "0x1" are hexadecimal
    // numbers to StrToInt, so being convertible is not enough and characters 2 to 4 must be
    // decimal digits. "CR" alone is too short to have them.
    const std::pair<const char*, const std::string*> malformados[] = {
        {"(x CR)", &semCreditos}, {"CR", &semCreditos},         {"(2 4CR)", &semCreditos},
        {"($10 CR)", &semCreditos}, {"(0x1 CR)", &semCreditos}, {"DCC101", &semCodigos},
        {"DCC101, MAT101", &semCodigos}, {"\"DCC101", &semCodigos}, {"nenhum", &semCodigos},
        {"-", &semCodigos}};
    // With 300 credits a readable requirement in credits would be met, so the refusal can come
    // only from its text.
    for (const auto& [malformado, motivo] : malformados) {
        SCOPED_TRACE(malformado);
        EXPECT_NO_THROW(EXPECT_EQ(
            frmSelecionaDisciplina->VerificaPreRequisitos("23C002", malformado, 300),
            Format("O pré-requisito \"%s\" desta disciplina não é válido: ", malformado) + *motivo));
    }
}

// Gives the tests of the editor and of the windows opened from it a suite name of their own.
class HistoricoEdicaoTest : public HistoricoTest {};

TEST_F(HistoricoEdicaoTest, PostingAnEditedRowRecomputesTheFiguresAndRebuildsTheList) {
    Jan_Inicial->AbreHistorico("23C003");
    VaiPara("MAT101");
    Dialogos.Responder.OnModal = [](TCustomForm* form) {
        auto* editor = dynamic_cast<TfrmEditaHistorico*>(form);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->Edit1->GetText(), "MAT101");
        EXPECT_EQ(editor->Edit2->GetText(), "Cálculo Diferencial e Integral I");
        // The editor notes the row's result when it opens, in a global, as the full word shown in
        // the list and not as its stored letter.
        EXPECT_EQ(StatusAnterior, "Aprovado");
        // The grade can be set only while the dataset is in edit state, which the navigator's
        // button gives it as for a user.
        Click(editor->DBNavigator1->GetButton(nbEdit));
        Bases->Notas->FieldByName("NOTA")->SetAsFloat(9);
        Click(editor->DBNavigator1->GetButton(nbPost));
        // Posting, not typing, marks the data as changed. It is read before closing, while the
        // transcript has not yet acted on the change.
        EXPECT_TRUE(DadosAlterados);
        SaveGrab(editor, "app-edita-historico");
        editor->Close();
    };
    frmHistorico->BitBtn1->Click();
    EXPECT_EQ(ValorSQL("SELECT NOTA FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'"), "9");
    // (9 + 6 + 8 + 6.5) / 4 = 29.5 / 4 = 7.375.
    EXPECT_EQ(frmHistorico->DBEdit5->GetText(), "7,375");
    // The list is read again after the edit, so the current row must be found anew to stay on the
    // subject edited.
    EXPECT_EQ(Bases->Query2->FieldByName("COD_DISC")->GetAsString(), "MAT101");
    EXPECT_EQ(Bases->Query2->FieldByName("NOTA")->GetAsString(), "9");
}

// A row the figures cannot be computed from (a grade another program
// stored, whose sum overflows on the server) does not stop an edit of
// another row: it is stored as typed, and the user is told that the figures
// on screen are those from before it.
TEST_F(HistoricoEdicaoTest, FiguresThatCannotBeRecomputedAreToldAndNotLeftAsIfUpToDate) {
    Jan_Inicial->AbreHistorico("23C003");
    const std::string cra = frmHistorico->DBEdit5->GetText();
    // Stored after the transcript is open, since opening it computes missing figures and would
    // meet the same grade. Weighted by 4 credits it becomes 4e308, above the largest double of
    // about 1.8e308.
    ExecutaSQLTeste("UPDATE quorvdb.NOTAS SET NOTA = 1e308 WHERE MATRICULA = '23C003' AND COD_DISC = 'FIS101'");
    VaiPara("MAT101");
    Dialogos.Responder.OnModal = [](TCustomForm* form) {
        auto* editor = dynamic_cast<TfrmEditaHistorico*>(form);
        ASSERT_NE(editor, nullptr);
        Click(editor->DBNavigator1->GetButton(nbEdit));
        Bases->Notas->FieldByName("NOTA")->SetAsFloat(9);
        Click(editor->DBNavigator1->GetButton(nbPost));
        editor->Close();
    };
    frmHistorico->BitBtn1->Click();
    EXPECT_EQ(ValorSQL("SELECT NOTA FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'"), "9");
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
    // Only the beginning is compared, because the reason that follows is not the window's own
    // text.
    EXPECT_EQ(Dialogos.Responder.Messages[0].Text.rfind("As alterações foram gravadas, mas o CRA e o histórico não "
                                                        "puderam ser atualizados:\r\n", 0), 0u)
        << Dialogos.Responder.Messages[0].Text;
    EXPECT_EQ(Dialogos.Responder.Messages[0].DlgType, TMsgDlgType::mtWarning);
    // The header keeps the average read before the edit, which is what the message tells the user.
    EXPECT_EQ(frmHistorico->DBEdit5->GetText(), cra);
    // Both grades are put back, as the large one would stop any later computation for this
    // student.
    ExecutaSQLTeste("UPDATE quorvdb.NOTAS SET NOTA = 7 WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'");
    ExecutaSQLTeste("UPDATE quorvdb.NOTAS SET NOTA = 6 WHERE MATRICULA = '23C003' AND COD_DISC = 'FIS101'");
}

// A grade typed beyond the largest real the column holds is refused as the
// text it is, as any other text that is no number: nothing reaches the
// server (as an infinity it would not be a number there either).
TEST_F(HistoricoEdicaoTest, AGradeBeyondTheLargestRealIsRefusedAsTyped) {
    Jan_Inicial->AbreHistorico("23C003");
    VaiPara("MAT101");
    // The first two are written as numbers but lie beyond a double's range of about 1.8E308 on
    // either side. "9.5" is refused because the decimal sign here is the comma.
    for (const char* digitada : {"1E309", "-2,5E400", "9.5"}) {
        SCOPED_TRACE(digitada);
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.OnModal = [digitada](TCustomForm* form) {
            auto* editor = dynamic_cast<TfrmEditaHistorico*>(form);
            ASSERT_NE(editor, nullptr);
            Click(editor->DBNavigator1->GetButton(nbEdit));
            // Emptied first, so that the message quotes exactly the text typed and not the old
            // grade with it.
            editor->DBEditNota->SetText("");
            TypeText(editor->DBEditNota, digitada);
            Click(editor->DBNavigator1->GetButton(nbPost));
            // The refused post leaves the row in edit state for the user to correct. It is
            // cancelled before closing, which would otherwise ask about unsaved changes and add a
            // second message.
            EXPECT_EQ(Bases->Notas->GetState(), dsEdit);
            Click(editor->DBNavigator1->GetButton(nbCancel));
            editor->Close();
        };
        frmHistorico->BitBtn1->Click();
        ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
        EXPECT_EQ(Dialogos.Responder.Messages[0].Text,
                  std::string("'") + digitada + "' não é um valor de ponto flutuante válido.");
        EXPECT_EQ(ValorSQL("SELECT NOTA FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'"), "7");
    }
}

// The attendance column keeps two decimals: a value typed with more is
// stored rounded, and once saved the editor shows it as stored, not as typed.
TEST_F(HistoricoEdicaoTest, AfterSavingTheEditorShowsTheRowAsStored) {
    Jan_Inicial->AbreHistorico("23C003");
    VaiPara("MAT101");
    // What is typed, what the editor shows after saving and what the column holds. 12,345 is
    // rounded up to 12.35, 0,004 falls to 0.00 and 99,999 rises to 100.00; the editor leaves out
    // the zeros after the comma.
    const struct {
        const char* Digitada;
        const char* Mostrada;
        const char* Guardada;
    } casos[] = {{"12,345", "12,35", "12.35"}, {"0,004", "0", "0.00"}, {"99,999", "100", "100.00"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Digitada);
        std::string mostrada;
        Dialogos.Responder.OnModal = [&caso, &mostrada](TCustomForm* form) {
            auto* editor = dynamic_cast<TfrmEditaHistorico*>(form);
            ASSERT_NE(editor, nullptr);
            Click(editor->DBNavigator1->GetButton(nbEdit));
            editor->DBEditFreq->SetText(caso.Digitada);
            Click(editor->DBNavigator1->GetButton(nbPost));
            // Read right after the post, with the editor still open, since it is the row read back
            // from the server that has to show here.
            mostrada = editor->DBEditFreq->GetText();
            editor->Close();
        };
        frmHistorico->BitBtn1->Click();
        EXPECT_TRUE(Dialogos.Responder.Messages.empty());
        EXPECT_EQ(mostrada, caso.Mostrada);
        EXPECT_EQ(ValorSQL("SELECT CAST(PERC_FREQ AS CHAR) FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND "
                           "COD_DISC = 'MAT101'"),
                  caso.Guardada);
    }
}

TEST_F(HistoricoEdicaoTest, LockingASubjectBeingTakenGoesThroughTheLockWindowInsteadOfTheEdit) {
    Jan_Inicial->AbreHistorico("23C001");
    VaiPara("DCC301");
    std::string marcadas;
    Dialogos.Responder.OnModal = [&marcadas](TCustomForm* form) {
        if (auto* tranca = dynamic_cast<TfrmTrancaDisciplinas*>(form)) {
            // The flag is set only while the lock window is open on the editor's behalf; once back
            // in the editor it is off again, as checked below.
            EXPECT_TRUE(ChamadoDaEdicao);
            for (int i = 0; i < tranca->Disciplinas->GetItems()->GetCount(); ++i) {
                TListItem* linha = tranca->Disciplinas->GetItems()->GetItem(i);
                // Gathers the codes ticked when the window opens. Only DCC301, the subject being
                // edited, may be among them, so the user does not lock another one unawares.
                if (linha->GetChecked()) marcadas += linha->GetCaption() + " ";
            }
            // Leaves the window without locking, so the subject must still be stored as being
            // taken at the end.
            Click(tranca->BitBtn2);
            return;
        }
        auto* editor = dynamic_cast<TfrmEditaHistorico*>(form);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(StatusAnterior, "Cursando");
        Click(editor->DBNavigator1->GetButton(nbEdit));
        // The user picks "Trancou" in the list.
        editor->XcDBComboBox3->SetItemIndex(5);
        // Setting the index does not raise the change event by itself. This is the notification a
        // combo box sends when the user picks an item, with the code in the high word, and it is
        // what starts the lock.
        editor->XcDBComboBox3->Perform(CN_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), 0);
        EXPECT_FALSE(ChamadoDaEdicao);
        editor->Close();
    };
    frmHistorico->BitBtn1->Click();
    EXPECT_EQ(marcadas, "DCC301 ");
    EXPECT_EQ(ValorSQL("SELECT STATUS FROM quorvdb.NOTAS WHERE MATRICULA = '23C001' AND COD_DISC = 'DCC301'"), "C");
}

// A subject whose class (or year, or semester) was corrected and saved in
// the editor, then locked from it: the lock window lists the row as stored
// and locks it, not a row as it was before the save (which no longer is).
TEST_F(HistoricoEdicaoTest, ASubjectLockedFromTheEditorAfterASavedChangeIsLockedAsStored) {
    struct Caso {
        const char* Campo;
        const char* Valor;
    };
    const Caso casos[] = {{"TURMA", "B"}, {"ANO", "2011"}, {"SEMESTRE", "2"}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Campo);
        CarregaBaseDemo();
        // Gives the row known values, from which each case then changes just one.
        ExecutaSQLTeste("UPDATE quorvdb.NOTAS SET SEMESTRE = '1', ANO = '2010', TURMA = 'A' WHERE MATRICULA = "
                        "'23C001' AND COD_DISC = 'DCC301'");
        Jan_Inicial->AbreHistorico("23C001");
        VaiPara("DCC301");
        std::string listadas;
        // Answers the question the lock window asks before it locks.
        Dialogos.Responder.MessageAnswers = {mrYes};
        Dialogos.Responder.OnModal = [&](TCustomForm* form) {
            if (auto* tranca = dynamic_cast<TfrmTrancaDisciplinas*>(form)) {
                for (int i = 0; i < tranca->Disciplinas->GetItems()->GetCount(); ++i) {
                    TListItem* linha = tranca->Disciplinas->GetItems()->GetItem(i);
                    // The first sub-item is the class, so a row is noted as "DCC301/A ".
                    listadas += linha->GetCaption() + "/" + linha->GetSubItems()->Get(0) + " ";
                }
                Click(tranca->Trancar);
                return;
            }
            auto* editor = dynamic_cast<TfrmEditaHistorico*>(form);
            ASSERT_NE(editor, nullptr);
            Click(editor->DBNavigator1->GetButton(nbEdit));
            Bases->Notas->FieldByName(caso.Campo)->SetAsString(caso.Valor);
            // The first post stores the new class, year or semester. The second edit then starts
            // from a row whose stored values differ from those the transcript had when the editor
            // was opened.
            Click(editor->DBNavigator1->GetButton(nbPost));
            Click(editor->DBNavigator1->GetButton(nbEdit));
            editor->XcDBComboBox3->SetItemIndex(5);
            editor->XcDBComboBox3->Perform(CN_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), 0);
            editor->Close();
        };
        frmHistorico->BitBtn1->Click();
        // Only the first case changes the class and must list "DCC301/B "; the other two keep A.
        // One entry alone also shows that no row as it was before the save is listed beside it.
        EXPECT_EQ(listadas, std::string("DCC301/") + (std::string(caso.Campo) == "TURMA" ? "B" : "A") + " ");
        EXPECT_EQ(ValorSQL("SELECT STATUS FROM quorvdb.NOTAS WHERE MATRICULA = '23C001' AND COD_DISC = 'DCC301'"),
                  "T");
        VaiPara("DCC301");
        EXPECT_EQ(Bases->Query2->FieldByName("STATUS")->GetAsString(), "Trancou");
        frmHistorico->Close();
    }
    // The last case has locked the subject, so the demo data is loaded again for the tests that
    // follow.
    CarregaBaseDemo();
}

// An equivalence note typed and not saved is asked about when its window
// closes, as a transcript row is (it was dropped unasked): saved, given up,
// or the window stays on it; a new note nothing was typed in closes unasked.
TEST_F(HistoricoEdicaoTest, AnEquivalenceNoteTypedAndNotSavedIsAskedAboutOnClosing) {
    struct Caso {
        const char* Nome;
        // Without typing, the new note is begun with the insert button but holds nothing of the
        // user's.
        bool Digita;
        std::deque<TModalResult> Respostas;
        bool Fecha;
        int Guardadas;   // new notes stored
    };
    const Caso casos[] = {{"saved", true, {mrYes}, true, 1},
                          {"given up", true, {mrNo}, true, 0},
                          {"kept open", true, {mrCancel}, false, 0},
                          {"nothing typed", false, {}, true, 0}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        Jan_Inicial->AbreHistorico("24C001");
        VaiPara("MAT101");
        const std::string antes = ValorSQL("SELECT MAX(ITEM) FROM quorvdb.OBS_EQUIVALENCIA");
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.MessageAnswers = caso.Respostas;
        bool fechou = false;
        // Starts with a state that no case expects, so a handler that never reached the note
        // window would fail the check.
        TDataSetState depois = dsInactive;
        Dialogos.Responder.OnModal = [&](TCustomForm* form) {
            if (auto* notas = dynamic_cast<TfrmEditaObservacao*>(form)) {
                Click(notas->DBNavigator1->GetButton(nbInsert));
                if (caso.Digita) {
                    TypeText(notas->DBEditSeq, "eq3");
                    TypeText(notas->DBEditObs, "Geometria cursada na UFMG");
                }
                // Asks whether the window may close, with its question to the user, without
                // closing it, so the dataset's state can be read right after the answer.
                fechou = notas->CloseQuery();
                depois = Bases->Obs_Eqv->GetState();
                // When the window was to stay open the note is still pending; it is dropped here
                // so that the editor can close without it.
                if (!fechou) Bases->Obs_Eqv->Cancel();
                return;
            }
            auto* editor = dynamic_cast<TfrmEditaHistorico*>(form);
            ASSERT_NE(editor, nullptr);
            Click(editor->BitBtn1);
            editor->Close();
        };
        frmHistorico->BitBtn1->Click();
        EXPECT_EQ(fechou, caso.Fecha);
        // Saving and giving up both end the insertion, while choosing to stay leaves the typed
        // note in insert state.
        EXPECT_EQ(depois, caso.Fecha ? dsBrowse : dsInsert);
        // As many questions as answers, so the case in which nothing was typed must ask none.
        EXPECT_EQ(Dialogos.Responder.Messages.size(), caso.Respostas.size());
        if (!Dialogos.Responder.Messages.empty())
            EXPECT_EQ(Dialogos.Responder.Messages[0].Text,
                      "As alterações desta observação de equivalência ainda não foram gravadas.\r\nGravar antes de "
                      "fechar?");
        EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.OBS_EQUIVALENCIA WHERE ITEM > " + antes),
                  IntToStr(caso.Guardadas));
        if (caso.Guardadas > 0) {
            // The number of the student is filled in by the window. The sequence typed as "eq3" is
            // stored in capitals and also becomes the code of the equivalence.
            EXPECT_EQ(ValorSQL("SELECT CONCAT_WS('|', MATRICULA, COD_EQV, SEQ_EQUIV, OBS) FROM "
                               "quorvdb.OBS_EQUIVALENCIA WHERE ITEM > " + antes),
                      "24C001|EQ3|EQ3|Geometria cursada na UFMG");
        }
        ExecutaSQLTeste("DELETE FROM quorvdb.OBS_EQUIVALENCIA WHERE ITEM > " + antes);
        frmHistorico->Close();
    }
}

TEST_F(HistoricoEdicaoTest, NewEquivalenceNoteBelongsToTheStudentAndJoinsTheCodeList) {
    Jan_Inicial->AbreHistorico("24C001");
    VaiPara("MAT101");
    std::vector<std::string> codigos;
    Dialogos.Responder.OnModal = [&codigos](TCustomForm* form) {
        if (auto* notas = dynamic_cast<TfrmEditaObservacao*>(form)) {
            Click(notas->DBNavigator1->GetButton(nbInsert));
            TypeText(notas->DBEditSeq, "eq3");
            TypeText(notas->DBEditObs, "Geometria cursada na UFMG");
            Click(notas->DBNavigator1->GetButton(nbPost));
            SaveGrab(notas, "app-edita-observacao");
            notas->Close();
            return;
        }
        auto* editor = dynamic_cast<TfrmEditaHistorico*>(form);
        ASSERT_NE(editor, nullptr);
        // The student already has two codes, and the note shown is the one of the row being
        // edited, EQ1.
        EXPECT_EQ(editor->CodEqv->GetItems()->GetCount(), 2);
        EXPECT_EQ(Bases->Obs_Eqv->FieldByName("SEQ_EQUIV")->GetAsString(), "EQ1");
        Click(editor->BitBtn1);
        // The editor's list is read after the note window has closed, so EQ3 can be there only if
        // the editor filled its list again.
        for (int i = 0; i < editor->CodEqv->GetItems()->GetCount(); ++i)
            codigos.push_back(editor->CodEqv->GetItems()->Get(i));
        editor->Close();
    };
    frmHistorico->BitBtn1->Click();
    EXPECT_EQ(codigos, (std::vector<std::string>{"EQ1", "EQ2", "EQ3"}));
    EXPECT_EQ(ValorSQL("SELECT CONCAT_WS('|', MATRICULA, SEQ_EQUIV, OBS) FROM quorvdb.OBS_EQUIVALENCIA WHERE "
                       "COD_EQV = 'EQ3'"),
              "24C001|EQ3|Geometria cursada na UFMG");
    ExecutaSQLTeste("DELETE FROM quorvdb.OBS_EQUIVALENCIA WHERE COD_EQV = 'EQ3'");
}

// A transcript long enough for both columns of the first page and a second page.
TEST_F(HistoricoTest, PrintingFillsBothColumnsThenTheNextPageWithTheStudentsFigures) {
    std::string valores;
    // One failed attempt a year from 1900 to 1999 gives a hundred rows, each recognisable on paper
    // by its year.
    for (int ano = 1900; ano < 2000; ++ano)
        valores += Format("%s('23C003', 'MAT201', '1', '%d', 'A', 'R', 3.5, 80)", valores.empty() ? "" : ", ", ano);
    ExecutaSQLTeste("INSERT INTO quorvdb.NOTAS (MATRICULA, COD_DISC, SEMESTRE, ANO, TURMA, STATUS, NOTA, PERC_FREQ) "
                    "VALUES " + valores);
    // Figures as the computation stores them: unrounded.
    ExecutaSQLTeste("INSERT INTO quorvdb.CRA (MATRICULA, CRA, MEDIA, REPROVACOES, CH_CURSADA, CR_CURSADOS) VALUES "
                    "('23C003', 7.33333333333333, 5.55555555555556, 3, 240, 16)");
    // Opened after the figures were stored, so the transcript shows these instead of computing its
    // own.
    Jan_Inicial->AbreHistorico("23C003");
    ASSERT_TRUE(frmHistorico->GetVisible());

    // As in the program: the engine started and the data module owned by the
    // application, where the report's "Bases.Query2" names find it.
    rpStartup();
    Application->InsertComponent(Bases);
    // Takes the data module back from the application on every way out, including a failed ASSERT.
    // Otherwise it would stay among the application's components in the tests that follow.
    std::unique_ptr<TComponent, void (*)(TComponent*)> devolve(Bases, [](TComponent* b) {
        Application->RemoveComponent(b);
    });
    const std::filesystem::path pdf = Pasta.Pasta() / "historico.pdf";
    int paginas = 0;
    bool listaPresa = false;
    auto previaAnterior = rpShowPreviewProc;
    // Stands in for the preview window: it is called with the report already prepared, notes the
    // number of pages and prints the same pages to a PDF file instead of showing them.
    rpShowPreviewProc = [&](TrpReport* Relatorio, const std::string&) {
        // The report walks Query2, the list the grid shows, so the controls must be detached
        // meanwhile or the grid would scroll along; they have to be attached again afterwards.
        listaPresa = Bases->Query2->ControlsDisabled();
        paginas = Relatorio->EMFPages->GetCount();
        Printer()->SetPrinterIndex(-1);
        Printer()->OutputFileName = pdf.string();
        Relatorio->PrintPreparedReport("", 1);
    };
    frmHistorico->BitBtn4->Click();
    // Put back before any check, because the replacement refers to local variables of this test.
    rpShowPreviewProc = previaAnterior;
    ExecutaSQLTeste("DELETE FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT201'");

    EXPECT_TRUE(listaPresa);
    EXPECT_FALSE(Bases->Query2->ControlsDisabled());
    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
    ASSERT_GE(paginas, 2);
    const std::string texto = TextoPdf(pdf);
    // With this variable set, the printed file is also kept in the folder it names, to be looked
    // at.
    if (const char* grabs = std::getenv("QUORVIA_GRAB_DIR")) {
        std::filesystem::create_directories(grabs);
        std::filesystem::copy_file(pdf, std::filesystem::path(grabs) / "app-historico-impresso.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The text taken from the PDF ends each page with a form feed, so what comes before the first
    // one is page 1.
    const std::size_t quebra = texto.find('\f');
    ASSERT_NE(quebra, std::string::npos);
    const std::string primeira = texto.substr(0, quebra);
    const std::string total = "/" + std::to_string(paginas);
    for (const std::string& esperado : std::vector<std::string>{"HISTÓRICO PARA SIMPLES CONFERÊNCIA", "23C003", "CARLA MENDES DA SILVA",
                                 "Trancou Matrícula", "7,333", "5,556", "MAT101", "Cálculo Diferencial e Integral I",
                                 "FIS101", "Não Cursou", "EST900", "Página: 1" + total})
        EXPECT_NE(primeira.find(esperado), std::string::npos) << esperado;
    // Rows in the left column and in the right one (the page is laid out
    // side by side, so the right column's codes start far into a line).
    std::size_t esquerda = 0, direita = 0;
    // Goes through the first page line by line; the last line may have no line break and then ends
    // with the text.
    for (std::size_t at = 0, fim; at < primeira.size(); at = fim + 1) {
        fim = primeira.find('\n', at);
        if (fim == std::string::npos) fim = primeira.size();
        const std::string linha = primeira.substr(at, fim - at);
        // A line can hold a row of each column, so all occurrences are counted: a code before
        // position 20 belongs to the left column and one further on to the right.
        for (std::size_t p = linha.find("MAT201"); p != std::string::npos; p = linha.find("MAT201", p + 1))
            ++(p < 20 ? esquerda : direita);
    }
    EXPECT_GT(esquerda, 10u);
    EXPECT_GT(direita, 10u);
    const std::string ultima = texto.substr(texto.rfind("Página: "));
    // The last page label must carry the total on both sides, such as "Página: 3/3" for three
    // pages; the comparison is with the start of the text only, as other words may follow it.
    EXPECT_EQ(ultima.rfind("Página: " + std::to_string(paginas) + total, 0), 0u) << ultima;
    // The newest attempt comes near the end of the list, so finding it after the first page break
    // shows that the rows run on to a later page.
    EXPECT_NE(texto.find("1999", quebra), std::string::npos);
    EXPECT_EQ(texto.find("1999"), texto.rfind("1999"));   // every row once
}

}  // namespace
