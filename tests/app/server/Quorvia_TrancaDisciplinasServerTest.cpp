/*
 * Drives the frmTrancaDisciplinas window against the test database: a student's subjects are
 * listed, rows are checked, and the Trancar button turns their STATUS in quorvdb.NOTAS from C to
 * T. The usual order is CarregaDisciplinas, then Marca, then answers queued in Dialogos before the
 * click on Trancar. The outcome is read back with SQL as well as from the window. The forms and
 * the globals CrMin, DadosAlterados and ChamadoDaEdicao outlive a test, so the fixture puts them
 * back and reloads the demo data, on which the expected figures rest.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHelpEvent>
#include <QWidget>

#include "app/Quorvia_EditaHistorico.h"
#include "app/Quorvia_TrancaDisciplinas.h"
#include "app/server/AppServerConsulta.h"
#include "app/Funcoes_Uteis.h"
#include "app/server/AppServerSupport.h"

using namespace guitest;

namespace {

// 24C004 takes DCC201, DCC202 and EST201 this semester, 4 credits each.
constexpr char Aluno[] = "24C004";

class TrancaDisciplinasTest : public AppServerTest {
protected:
    // The student's transcript is open before each test body starts. A test that changes NOTAS and
    // needs the change in the transcript has to call AbreHistorico again.
    void SetUp() override {
        AppServerTest::SetUp();
        Jan_Inicial->AbreHistorico(Aluno);
    }
    // Runs after a failed ASSERT too, so a test that stops halfway does not hand its credit
    // minimum, flags or open windows to the next one.
    void TearDown() override {
        CrMin = 0;
        DadosAlterados = false;
        ChamadoDaEdicao = false;
        frmTrancaDisciplinas->Hide();
        frmHistorico->Hide();
        // Undoes the STATUS, TURMA, ANO and NOME updates the tests make; without it the next test
        // would not find three subjects with STATUS C.
        CarregaBaseDemo();
    }
    // Matches the whole caption from row 0 on, that row included. Callers use the result without a
    // null check, so the code must be in the list.
    TListItem* Linha(const std::string& Codigo) {
        return frmTrancaDisciplinas->Disciplinas->FindCaption(0, Codigo, false, true, false);
    }
    // Checks or unchecks a row, then presses the mouse on the list's empty area.
    void Marca(const std::string& Codigo, bool Marcada = true) {
        Linha(Codigo)->SetChecked(Marcada);
        // The press is what makes the form go over the checked rows: the credit question, the
        // totals and the button's caption are settled by the time this returns. An answer to that
        // question must therefore be queued before Marca is called.
        Click(frmTrancaDisciplinas->Disciplinas, 300, 170);
    }
    // Looks only at rows of the current year, whatever their semester. A row moved to another year
    // needs a query of its own.
    std::string StatusDe(const std::string& Matricula, const std::string& Codigo) {
        return ValorSQL("SELECT STATUS FROM quorvdb.NOTAS WHERE MATRICULA = \"" + Matricula +
                        "\" AND COD_DISC = \"" + Codigo + "\" AND ANO = \"" + AnoAtual() + "\"");
    }

    TResponderScope Dialogos;
};

TEST_F(TrancaDisciplinasTest, ListsTheSemestersSubjectsOfTheTranscriptStudent) {
    frmTrancaDisciplinas->CarregaDisciplinas(Aluno);
    TListItems* linhas = frmTrancaDisciplinas->Disciplinas->GetItems();
    // Stops the test here on a wrong count, since the lines below index row 0.
    ASSERT_EQ(linhas->GetCount(), 3);
    EXPECT_EQ(linhas->GetItem(0)->GetCaption(), "DCC201");
    EXPECT_EQ(linhas->GetItem(0)->GetSubItems()->Get(0), "A");
    EXPECT_EQ(linhas->GetItem(0)->GetSubItems()->Get(1), "Projeto e Análise de Algoritmos");
    EXPECT_EQ(linhas->GetItem(0)->GetSubItems()->Get(2), "4");
    EXPECT_EQ(frmTrancaDisciplinas->Nome->GetCaption(), " ÍSIS CARVALHO");
    EXPECT_EQ(frmTrancaDisciplinas->Matricula->GetText(), Aluno);
    EXPECT_FALSE(frmTrancaDisciplinas->Matricula->GetEnabled());
    // Three subjects of 4 credits make 12. With no row checked nothing is taken off, so Sobra
    // shows 12 as well.
    EXPECT_EQ(frmTrancaDisciplinas->CrMatr->GetCaption(), "12");
    EXPECT_EQ(frmTrancaDisciplinas->Sobra->GetCaption(), "12");
    EXPECT_FALSE(frmTrancaDisciplinas->Trancar->GetEnabled());
    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
}

TEST_F(TrancaDisciplinasTest, NoSubjectThisSemesterWarnsAndLeavesTheListEmpty) {
    // The list takes rows with STATUS C, so giving all of the student's C rows a result leaves
    // nothing to list.
    ExecutaSQLTeste("UPDATE quorvdb.NOTAS SET STATUS = 'A' WHERE MATRICULA = '24C004' AND STATUS = 'C'");
    frmTrancaDisciplinas->CarregaDisciplinas(Aluno);
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
    EXPECT_EQ(Dialogos.Responder.Messages[0].Text,
              "Não foram encontrados registros!\r\nVerifique se já foi executada a aceitação das matrícula");
    EXPECT_EQ(Dialogos.Responder.Messages[0].DlgType, TMsgDlgType::mtWarning);
    EXPECT_EQ(frmTrancaDisciplinas->Disciplinas->GetItems()->GetCount(), 0);
    // The number stays open for editing when nothing was found, whereas a successful load disables
    // it.
    EXPECT_TRUE(frmTrancaDisciplinas->Matricula->GetEnabled());
}

TEST_F(TrancaDisciplinasTest, BelowTheMinimumCreditsEachCheckedRowIsAskedAbout) {
    // Of 12 credits, one subject locked leaves 8, which is not below the minimum; a second leaves
    // 4, which is.
    CrMin = 8;
    frmTrancaDisciplinas->CarregaDisciplinas(Aluno);
    frmTrancaDisciplinas->Show();

    Marca("DCC201");   // 8 remain: nothing to ask
    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
    EXPECT_EQ(frmTrancaDisciplinas->Trancar->GetCaption(), "Trancar Disciplina");
    EXPECT_TRUE(frmTrancaDisciplinas->Trancar->GetEnabled());

    Dialogos.Responder.MessageAnswers.push_back(mrNo);
    Marca("EST201");
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
    const TMessageRequest& pergunta = Dialogos.Responder.Messages[0];
    EXPECT_EQ(pergunta.Caption, "Atenção");
    EXPECT_EQ(pergunta.Text,
              "Trancando esta disciplina o número de créditos matriculados será inferior a 8.\n\rTranca mesmo assim?");
    EXPECT_EQ(pergunta.DefaultResult, mrNo);
    // Answering No takes back the check on the row asked about and leaves DCC201 checked, so the
    // totals return to 4 locked and 8 remaining.
    EXPECT_FALSE(Linha("EST201")->GetChecked());
    EXPECT_EQ(frmTrancaDisciplinas->CrTranc->GetCaption(), "4");
    EXPECT_EQ(frmTrancaDisciplinas->Sobra->GetCaption(), "8");
    EXPECT_EQ(frmTrancaDisciplinas->DiscTranc->GetCaption(), "Disciplinas selecionadas: 1");

    // Accepted, it is asked about again at every press.
    Dialogos.Responder.MessageAnswers.push_back(mrYes);
    Marca("EST201");
    EXPECT_EQ(frmTrancaDisciplinas->Trancar->GetCaption(), "Trancar Disciplinas");
    EXPECT_EQ(frmTrancaDisciplinas->Sobra->GetCaption(), "4");
    Dialogos.Responder.MessageAnswers.push_back(mrYes);
    // DCC202 was not checked, so this changes no row and serves only for its press. EST201 is
    // still checked and brings the third question; DCC201, which leaves 8, brings none.
    Marca("DCC202", false);
    EXPECT_EQ(Dialogos.Responder.Messages.size(), 3u);
    SaveGrab(frmTrancaDisciplinas, "app-tranca-disciplinas");
}

TEST_F(TrancaDisciplinasTest, LockingConfirmedChangesOnlyTheCheckedRowsOfTheStudent) {
    frmTrancaDisciplinas->CarregaDisciplinas(Aluno);
    frmTrancaDisciplinas->Show();
    Marca("DCC201");

    // With CrMin at 0 no credit question comes up, so the two messages counted below are the two
    // confirmations. The No leaves the row checked, which is why the second click needs no new
    // Marca.
    Dialogos.Responder.MessageAnswers.push_back(mrNo);
    Click(frmTrancaDisciplinas->Trancar);
    EXPECT_EQ(StatusDe(Aluno, "DCC201"), "C");

    Dialogos.Responder.MessageAnswers.push_back(mrYes);
    Click(frmTrancaDisciplinas->Trancar);
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 2u);
    EXPECT_EQ(Dialogos.Responder.Messages[1].Caption, "Atenção!");
    EXPECT_EQ(Dialogos.Responder.Messages[1].Text,
              "A disciplina abaixo será \"trancada\" \r\n\r\n Projeto e Análise de Algoritmos (Turma: A)\r\n\r\n"
              "Confirma?");
    EXPECT_EQ(StatusDe(Aluno, "DCC201"), "T");
    EXPECT_EQ(StatusDe(Aluno, "DCC202"), "C");
    // Another student takes the same subject; an update keyed on the subject alone would have
    // changed this row too.
    EXPECT_EQ(StatusDe("23C002", "DCC201"), "C");
    EXPECT_TRUE(DadosAlterados);
    EXPECT_FALSE(frmTrancaDisciplinas->GetVisible());
    EXPECT_EQ(frmTrancaDisciplinas->Disciplinas->GetItems()->GetCount(), 0);
    // The transcript was rebuilt: the subject is no longer being taken.
    EXPECT_EQ(ValorSQL("SELECT STATUS FROM HISTORICO WHERE COD_DISC = \"DCC201\""), "T");
}

// A subject another station gave its result (or locked) while the list was
// open is not locked over that result: the others checked are locked, and
// the user is told which one was not.
TEST_F(TrancaDisciplinasTest, ASubjectAnotherStationGradedMeanwhileIsNotLockedOverItsResult) {
    frmTrancaDisciplinas->CarregaDisciplinas(Aluno);
    frmTrancaDisciplinas->Show();
    Marca("DCC201");
    Marca("DCC202");
    // Yes goes to the confirmation and OK to the notice that follows it.
    Dialogos.Responder.MessageAnswers = {mrYes, mrOk};
    Dialogos.Responder.OnMessage = [](const TMessageRequest& Pergunta) {
        // Only the confirmation carries this caption, so the other station's update lands after
        // the list was read and before the lock is written. Should it run again it would match
        // nothing, the row then being A.
        if (Pergunta.Caption != "Atenção!") return;
        ExecutaSQLTeste("UPDATE quorvdb.NOTAS SET STATUS = 'A', NOTA = 8 WHERE MATRICULA = '24C004' AND COD_DISC = "
                        "'DCC202' AND STATUS = 'C'");
    };
    Click(frmTrancaDisciplinas->Trancar);
    Dialogos.Responder.OnMessage = nullptr;
    EXPECT_EQ(StatusDe(Aluno, "DCC201"), "T");
    EXPECT_EQ(StatusDe(Aluno, "DCC202"), "A");
    EXPECT_EQ(StatusDe(Aluno, "EST201"), "C");
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 2u);
    EXPECT_EQ(Dialogos.Responder.Messages[1].Text,
              "Esta disciplina não foi trancada: outro usuário alterou a situação dela depois que ela foi listada. "
              "O histórico foi lido de novo; confira.\r\n Banco de Dados (Turma: A)");
    EXPECT_FALSE(frmTrancaDisciplinas->GetVisible());
    EXPECT_EQ(ValorSQL("SELECT STATUS FROM HISTORICO WHERE COD_DISC = \"DCC202\""), "A");
}

TEST_F(TrancaDisciplinasTest, AQuoteInTheNumberCannotWidenTheLock) {
    // The list is the number's own: a number that is no student's lists
    // nothing, so nothing can be locked.
    frmHistorico->Hide();
    // Put unescaped between double quotes, this text would make the condition MATRICULA = "24C004"
    // OR "1"="1", which is true for every row.
    frmTrancaDisciplinas->CarregaDisciplinas("24C004\" OR \"1\"=\"1");
    frmTrancaDisciplinas->Show();
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
    EXPECT_EQ(Dialogos.Responder.Messages[0].Text.rfind("Não foram encontrados registros!", 0), 0u);
    EXPECT_EQ(frmTrancaDisciplinas->Disciplinas->GetItems()->GetCount(), 0);
    EXPECT_FALSE(frmTrancaDisciplinas->Trancar->GetEnabled());
    // These students take DCC201 as well, so a lock that reached beyond one number would show
    // here.
    for (const char* matricula : {"24C004", "23C002", "24C001", "24C003"}) {
        EXPECT_EQ(StatusDe(matricula, "DCC201"), "C") << matricula;
    }
    EXPECT_EQ(StatusDe("24C001", "DCC202"), "C");
}

TEST_F(TrancaDisciplinasTest, FromTheRowEditorTheEditedRowsSemesterAndYearAreUsed) {
    // A subject still being taken from an earlier semester.
    ExecutaSQLTeste("UPDATE quorvdb.NOTAS SET SEMESTRE = \"1\", ANO = \"2008\" WHERE MATRICULA = \"24C004\" AND "
                    "COD_DISC = \"DCC202\" AND STATUS = \"C\"");
    Jan_Inicial->AbreHistorico(Aluno);
    TDataSet* historico = Bases->Query2;
    // The ASSERT in the body ends the test if DCC202 is not in the transcript; without it the loop
    // would have no end.
    for (historico->First(); historico->FieldByName("COD_DISC")->GetAsString() != "DCC202"; historico->Next())
        ASSERT_FALSE(historico->GetEof());
    // Opens the one row by its ITEM, which puts its year in the row editor; the next line makes
    // sure of that before the list relies on it.
    AbreSQL(Bases->Notas, "SELECT * FROM quorvdb.NOTAS WHERE ITEM = " + historico->FieldByName("ITEM")->GetAsString());
    ASSERT_EQ(frmEditaHistorico->DBEditAno->GetText(), "2008");

    ChamadoDaEdicao = true;
    frmTrancaDisciplinas->CarregaDisciplinas(Aluno);
    frmTrancaDisciplinas->MarcaDisciplina("DCC202");
    // Only DCC202 was moved to semester 1 of 2008. A count of 3, or of 2 without it, would mean
    // the current semester was used.
    ASSERT_EQ(frmTrancaDisciplinas->Disciplinas->GetItems()->GetCount(), 1);
    EXPECT_TRUE(Linha("DCC202")->GetChecked());
    Dialogos.Responder.MessageAnswers.push_back(mrYes);
    Click(frmTrancaDisciplinas->Trancar);
    ChamadoDaEdicao = false;

    EXPECT_EQ(ValorSQL("SELECT STATUS FROM quorvdb.NOTAS WHERE MATRICULA = \"24C004\" AND COD_DISC = \"DCC202\" "
                       "AND ANO = \"2008\""),
              "T");
    EXPECT_EQ(StatusDe(Aluno, "DCC201"), "C");
}

TEST_F(TrancaDisciplinasTest, TheMenuCommandListsTheSearchedStudent) {
    frmLocalizaAluno->matricula->SetText(Aluno);
    // Runs while the window is open as a modal form, and closes it through BitBtn2 so that the
    // menu click below can return.
    Dialogos.Responder.OnModal = [](TCustomForm* form) {
        EXPECT_EQ(form, frmTrancaDisciplinas);
        EXPECT_EQ(frmTrancaDisciplinas->Disciplinas->GetItems()->GetCount(), 3);
        Click(frmTrancaDisciplinas->BitBtn2);
    };
    Jan_Inicial->TrancarDisc->Click();
    // Shows that the window did open; otherwise the checks inside the handler would have been
    // skipped unnoticed.
    EXPECT_EQ(Dialogos.Responder.ModalForms.size(), 1u);
}

// The checked subjects are locked together: when the server refuses one of
// them (as a connection lost halfway would leave it unwritten), none is
// locked, the error is told and the list stays as checked for another try.
TEST_F(TrancaDisciplinasTest, ASubjectTheServerRefusesLeavesTheOthersUnlockedToo) {
    // SIGNAL makes the server fail any update of a DCC202 row with this message, while the other
    // two subjects would be accepted on their own.
    ExecutaSQLTeste("CREATE TRIGGER quorvdb.recusa_trava BEFORE UPDATE ON quorvdb.NOTAS FOR EACH ROW BEGIN IF "
                    "NEW.COD_DISC = 'DCC202' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Trancamento recusado "
                    "pelo servidor'; END IF; END");
    frmTrancaDisciplinas->CarregaDisciplinas(Aluno);
    frmTrancaDisciplinas->Show();
    Marca("DCC201");
    Marca("DCC202");
    Marca("EST201");
    Dialogos.Responder.MessageAnswers = {mrYes, mrOk};
    Click(frmTrancaDisciplinas->Trancar);
    // Dropped before the first ASSERT, so that a failed check cannot leave the trigger in place
    // for later tests.
    ExecutaSQLTeste("DROP TRIGGER quorvdb.recusa_trava");
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 2u);
    EXPECT_NE(Dialogos.Responder.Messages[1].Text.find("Trancamento recusado pelo servidor"), std::string::npos);
    for (const char* codigo : {"DCC201", "DCC202", "EST201"}) EXPECT_EQ(StatusDe(Aluno, codigo), "C") << codigo;
    // Nothing was written, so the flag that a successful lock sets must stay false.
    EXPECT_FALSE(DadosAlterados);
    EXPECT_TRUE(frmTrancaDisciplinas->GetVisible());
    EXPECT_TRUE(Linha("EST201")->GetChecked());
}

// A subject listed without a class (none stored, or an empty one) is
// locked as the others are, not left being taken behind a window that
// closed as if it had been locked.
TEST_F(TrancaDisciplinasTest, ASubjectWithoutAClassIsLockedToo) {
    // NULL and an empty text are separate cases: in SQL, TURMA = '' does not match a NULL, so a
    // lock that compares the class could miss either row.
    ExecutaSQLTeste("UPDATE quorvdb.NOTAS SET TURMA = NULL WHERE MATRICULA = '24C004' AND COD_DISC = 'DCC201'");
    ExecutaSQLTeste("UPDATE quorvdb.NOTAS SET TURMA = '' WHERE MATRICULA = '24C004' AND COD_DISC = 'DCC202'");
    Jan_Inicial->AbreHistorico(Aluno);
    frmTrancaDisciplinas->CarregaDisciplinas(Aluno);
    frmTrancaDisciplinas->Show();
    Marca("DCC201");
    Marca("DCC202");
    // A single answer is enough: the confirmation is expected, with no notice of a subject left
    // out.
    Dialogos.Responder.MessageAnswers = {mrYes};
    Click(frmTrancaDisciplinas->Trancar);
    EXPECT_FALSE(frmTrancaDisciplinas->GetVisible());
    for (const auto& [codigo, status] : {std::pair{"DCC201", "T"}, {"DCC202", "T"}, {"EST201", "C"}})
        EXPECT_EQ(StatusDe(Aluno, codigo), status) << codigo;
}

// A name as long as its column, wider than the "Nome" panel, shows its
// start there (ending in "…" where it is cut) and the whole of it under
// the mouse, a "|" in it too (which parts a short hint from a long one);
// a name read again replaces it.
TEST_F(TrancaDisciplinasTest, ANameWiderThanItsPanelShowsWholeUnderTheMouse) {
    for (const std::string nome : {"MARIA DA CONCEIÇÃO ÂNGELA JÚLIA ÉDIPO WÖLMER SANTANA ÑOÑO BRÁS DE ITÚ WANDERLÉIA",
                                   "MARIA DA CONCEIÇÃO | ÂNGELA JÚLIA ÉDIPO WÖLMER SANTANA ÑOÑO BRÁS DE ITÚ|WANDER"}) {
        SCOPED_TRACE(nome);
        ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET NOME = '" + nome + "' WHERE MATRICULA = '" + Aluno + "'");
        frmTrancaDisciplinas->CarregaDisciplinas(Aluno);
        frmTrancaDisciplinas->Show();
        TPanel* painel = frmTrancaDisciplinas->Nome;
        // Guards the case itself: if the font let the name fit the panel, the checks below would
        // prove nothing about a cut name.
        ASSERT_GT(painel->GetCanvas()->TextWidth(nome), painel->GetWidth());
        SaveGrab(frmTrancaDisciplinas, "app-tranca-disciplinas-nome-longo");
        EXPECT_EQ(painel->GetCaption(), " " + nome);
        QWidget* widget = painel->GetWidget();
        // Sending the tooltip event directly spares the wait for a resting mouse. The event needs
        // the same point in both widget and screen coordinates.
        QHelpEvent dica(QEvent::ToolTip, QPoint(400, 10), widget->mapToGlobal(QPoint(400, 10)));
        QCoreApplication::sendEvent(widget, &dica);
        EXPECT_TRUE(Application->GetHintWindow()->IsHintVisible());
        // The hint is the bare name, without the leading space of the caption, and in the second
        // case still has the text after each "|".
        EXPECT_EQ(Application->GetHintWindow()->GetCaption(), nome);
        LeaveWidget(painel);
    }
    TPanel* painel = frmTrancaDisciplinas->Nome;
    ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET NOME = 'ÍSIS CARVALHO' WHERE MATRICULA = '" + std::string(Aluno) + "'");
    frmTrancaDisciplinas->CarregaDisciplinas(Aluno);
    // The short name must replace the long hint, not leave the previous one behind.
    EXPECT_EQ(painel->GetHint(), "ÍSIS CARVALHO");
}

}  // namespace
