/*
 * Drives the window that registers a student under a newly proposed number, from the main window's
 * menu command down to the rows it leaves in the database. A test puts its modal handler and
 * queued answers into the dialog responder first, because the window and its confirmation are
 * worked inside the click on the command. The proposed number joins the two-digit year, the first
 * character of the course code and a sequence of at least three digits, one above the highest
 * already taken. Expected numbers are therefore literals that depend on the students present, and
 * rows added along the way have to be removed again.
 */
#include <gtest/gtest.h>

#include "app/DB_uteis.h"
#include "app/server/AppServerSupport.h"
#include "rtl/SysUtils.h"

using namespace guitest;

namespace {

// A registration left behind would shift later proposals: with 23C006 still stored, the next 2023
// number for course C would be 23C007 and the literals here would fail.
class MatriculaExOficioTest : public AppServerTest {
protected:
    TResponderScope Dialogos;

    // Google Test runs this after a failed assertion too, so a test that stops halfway still gives
    // its numbers back. The empty number is in both lists for a record stored without one.
    void TearDown() override {
        ExecutaSQL(Bases->Query, "DELETE FROM quorvdb.CAD_ALUNOS WHERE MATRICULA IN (\"23C006\", \"24M004\", \"\")");
        ExecutaSQL(Bases->Query, "DELETE FROM quorvdb.CRA WHERE MATRICULA IN (\"23C006\", \"24M004\", \"\")");
    }

    // Types the name and date, then chooses the course of that name.
    static void Preenche(TfrmMatriculaExOficio* janela, const std::string& Nome, const std::string& Data,
                         const std::string& Curso) {
        TypeText(janela->Edit1, Nome);
        janela->DataMatricula->SetText(Data);
        const int indice = janela->CursoSel->GetItems()->IndexOf(Curso);
        // IndexOf gives -1 for a name the list lacks. The assertion then leaves only this helper,
        // not the calling handler, which goes on with no course chosen.
        ASSERT_GE(indice, 0);
        janela->CursoSel->SetItemIndex(indice);
        // Calling the handler by hand means the helper does not depend on SetItemIndex raising it.
        // It comes after the date is set, so the number is worked out from both values.
        janela->CursoSelChange(janela->CursoSel);
    }

    // Gives the field from the row the query opens on. The marker for no row differs from an empty
    // field, so a missing record cannot pass for a blank one. Bases->Query is reused, which
    // replaces whatever it held.
    std::string Coluna(const std::string& Sql, const char* Campo) {
        return AbreSQL(Bases->Query, Sql) ? Bases->Query->FieldByName(Campo)->GetAsString() : "<nenhuma linha>";
    }
};

TEST_F(MatriculaExOficioTest, ProposesTheNextNumberOfTheCourseAndYear) {
    Dialogos.Responder.OnModal = [](TCustomForm* form) {
        auto* janela = dynamic_cast<TfrmMatriculaExOficio*>(form);
        ASSERT_NE(janela, nullptr);
        EXPECT_EQ(janela->Edit2->GetText(), "");
        EXPECT_EQ(janela->CursoSel->GetItems()->GetCount(), 2);
        Preenche(janela, "Rui", "10/03/2024", "Matemática");
        EXPECT_EQ(janela->CodCurso, "M");
        EXPECT_EQ(janela->CodGrade, "MAT2018");
        EXPECT_EQ(janela->AnoMatricula, "24");
        // The date gives "24" and the course "M"; 004 follows when 24M003 is the highest number
        // present.
        EXPECT_EQ(janela->Edit2->GetText(), "24M004");
        // Changing the date afterwards proposes the number of its year.
        janela->DataMatricula->SetText("10/03/2023");
        // No handler is called by hand this time: setting the date alone has to recalculate the
        // year and the number, here the first of its year for course M.
        EXPECT_EQ(janela->AnoMatricula, "23");
        EXPECT_EQ(janela->Edit2->GetText(), "23M001");
        Preenche(janela, "", "10/03/2023", "Ciência da Computação");
        EXPECT_EQ(janela->Edit2->GetText(), "23C006");
        // No student of the course in that year: the year's first number.
        Preenche(janela, "", "10/03/2026", "Ciência da Computação");
        EXPECT_EQ(janela->Edit2->GetText(), "26C001");
        // No year typed yet: no number.
        Preenche(janela, "", "", "Ciência da Computação");
        EXPECT_EQ(janela->Edit2->GetText(), "");
        SaveGrab(janela, "app-matricula-ex-oficio");
        Click(janela->BitBtn2);
    };
    Jan_Inicial->MatriculaExOficio->Click();
    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
    // The course table the window lists from must be closed again once the window is dismissed.
    EXPECT_FALSE(Bases->Cad_Curso->GetActive());
    EXPECT_FALSE(frmCadastro->GetVisible());
}

TEST_F(MatriculaExOficioTest, NumbersKeepThreeDigitsAndGrowPastThem) {
    // The highest sequence of the course and year already taken, and the proposal.
    const struct { const char* Existente; const char* Proposta; } casos[] = {
        {"24M009", "24M010"}, {"24M099", "24M100"}, {"24M100", "24M101"}};
    // The inserted rows pile up until the DELETE after the loop, so the cases must stay in
    // ascending order. Each new row is then the highest: 009 gives a padded 010, 099 gives 100,
    // and 100 gives 101.
    for (const auto& caso : casos) {
        ExecutaSQL(Bases->Query, Format("INSERT INTO quorvdb.CAD_ALUNOS (MATRICULA, NOME, CURSO, STATUS) VALUES "
                                        "(\"%s\", \"TESTE\", \"M\", \"A\")",
                                        caso.Existente));
        EXPECT_EQ(frmMatriculaExOficio->NovaMatricula("24", "M"), caso.Proposta) << caso.Existente;
    }
    ExecutaSQL(Bases->Query, "DELETE FROM quorvdb.CAD_ALUNOS WHERE NOME = \"TESTE\"");
    // The first number of a course takes the code's first character whole,
    // however many bytes it has.
    EXPECT_EQ(frmMatriculaExOficio->NovaMatricula("24", "Éng"), "24É001");
    // The four escaped bytes are one UTF-8 character, so cutting at the first byte would break it.
    // The expected literal is split because a hex escape takes every hex digit after it, and "001"
    // would be read as part of \x80.
    EXPECT_EQ(frmMatriculaExOficio->NovaMatricula("24", "\xF0\x9F\x98\x80X"), "24\xF0\x9F\x98\x80" "001");
    // Hostile course and year texts are compared, not run.
    EXPECT_EQ(frmMatriculaExOficio->NovaMatricula("2\"4", "M\\"), "");
}

TEST_F(MatriculaExOficioTest, ConfirmingInsertsTheRecordAndItsFiguresThenOpensIt) {
    // Queued before the command is clicked, since the confirmation appears while the handler is
    // still pressing BitBtn1.
    Dialogos.Responder.MessageAnswers = {mrYes};
    Dialogos.Responder.OnModal = [](TCustomForm* form) {
        auto* janela = dynamic_cast<TfrmMatriculaExOficio*>(form);
        // Mixed case, accents, both kinds of quote and a backslash in one name: it must come back
        // in capitals, with á and é raised too, and otherwise unchanged in both the message and
        // the stored row.
        Preenche(janela, "Ana d'Ávila \\ \"Zé\"", "05/08/2023", "Ciência da Computação");
        Click(janela->BitBtn1);
    };
    Jan_Inicial->MatriculaExOficio->Click();

    ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
    EXPECT_EQ(Dialogos.Responder.Messages[0].Text,
              "Será adicionado um novo registro na base de dados com os dados abaixo:\r\n\r\nNº de matrícula: "
              "\"23C006\"\r\nNome: \"ANA D'ÁVILA \\ \"ZÉ\"\"\r\nData de matrícula inicial: \"05/08/2023\"\r\n"
              "Curso: \"Ciência da Computação\" \r\nGrade: \"CC2019\" \r\n\r\nContinua?");
    EXPECT_EQ(Dialogos.Responder.Messages[0].DlgType, TMsgDlgType::mtWarning);
    const std::string aluno = "SELECT * FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"23C006\"";
    EXPECT_EQ(Coluna(aluno, "NOME"), "ANA D'ÁVILA \\ \"ZÉ\"");
    EXPECT_EQ(Coluna(aluno, "ANO_MATRICULA"), "05/08/2023");
    EXPECT_EQ(Coluna(aluno, "STATUS"), "A");
    EXPECT_EQ(Coluna(aluno, "GRADE"), "CC2019");
    // Confirming writes two rows, the student's and this one of figures, which starts from zero.
    EXPECT_EQ(Coluna("SELECT * FROM quorvdb.CRA WHERE MATRICULA = \"23C006\"", "CR_CURSADOS"), "0");
    ASSERT_TRUE(frmCadastro->GetVisible());
    EXPECT_EQ(Jan_Inicial->VerHistorico->GetCaption(), "Ver Histórico (23C006)");
    frmCadastro->Close();
}

TEST_F(MatriculaExOficioTest, IncompleteDataOrAnImpossibleDateIsRefusedAndTheWindowStays) {
    const struct {
        const char* Nome;
        const char* Data;
        const char* Curso;   // chosen before the date is typed; nullptr: none
        const char* Mensagem;
    } casos[] = {
        {"", "", nullptr, "Preencha o campo \"Nome do aluno\"."},
        {"   ", "10/03/2024", "Matemática", "Preencha o campo \"Nome do aluno\"."},
        {"Rui", "", "Matemática", "Preencha o campo \"Data da matrícula\"."},
        {"Rui", "31/02/2024", "Matemática", "'31/02/2024' não é uma data válida"},
        {"Rui", "10/13/2024", "Matemática", "'10/13/2024' não é uma data válida"},
        {"Rui", "10/03/2024", nullptr, "Escolha o \"Curso\"."},
        // A course chosen before the date no longer leaves the number empty:
        // the date proposes it (EdicoesTest covers that through the menu).
    };
    // Capturing casos by reference holds because the handler runs during the click below, while
    // the array is still alive.
    Dialogos.Responder.OnModal = [&casos](TCustomForm* form) {
        auto* janela = dynamic_cast<TfrmMatriculaExOficio*>(form);
        ASSERT_NE(janela, nullptr);
        for (const auto& caso : casos) {
            janela->Edit1->SetText(caso.Nome);
            // One window serves all the cases, so each starts from an empty date and no course.
            // The course is then chosen while the date is still empty, and the date is typed last.
            janela->DataMatricula->SetText("");
            janela->CursoSel->SetItemIndex(-1);
            if (caso.Curso) {
                janela->CursoSel->SetItemIndex(janela->CursoSel->GetItems()->IndexOf(caso.Curso));
                janela->CursoSelChange(janela->CursoSel);
            }
            janela->DataMatricula->SetText(caso.Data);
            // Cleared so that the check after the click sees the result of this case alone.
            janela->SetModalResult(mrNone);
            Click(janela->BitBtn1);
            EXPECT_EQ(janela->GetModalResult(), mrNone) << caso.Mensagem;
        }
        Click(janela->BitBtn2);
    };
    Jan_Inicial->MatriculaExOficio->Click();
    // One message per case, in table order, lets index i pair them below. The first case lacks
    // everything and gets the name's message, so the name is checked ahead of the date and the
    // course.
    ASSERT_EQ(Dialogos.Responder.Messages.size(), std::size(casos));
    for (size_t i = 0; i < std::size(casos); ++i) {
        EXPECT_EQ(Dialogos.Responder.Messages[i].Text, casos[i].Mensagem);
        EXPECT_EQ(Dialogos.Responder.Messages[i].DlgType, TMsgDlgType::mtError);
    }
    // 24M004 is what "Matemática" with a 2024 date would propose, so both it and the empty number
    // must be absent.
    EXPECT_EQ(Coluna("SELECT COUNT(*) AS N FROM quorvdb.CAD_ALUNOS WHERE MATRICULA IN (\"\", \"24M004\")", "N"),
              "0");
    EXPECT_EQ(Coluna("SELECT COUNT(*) AS N FROM quorvdb.CRA WHERE MATRICULA = \"\"", "N"), "0");
    EXPECT_FALSE(frmCadastro->GetVisible());
}

// The last sequence that fits the record's number is proposed and stored;
// past it the window refuses the number instead of the server refusing the
// record, and stays open on what was typed.
TEST_F(MatriculaExOficioTest, ANumberLongerThanTheRecordTakesIsRefusedByTheWindow) {
    const struct {
        const char* Existente;
        const char* Proposta;
        bool Grava;
    } casos[] = {{"24M998", "24M999", true}, {"24M999", "24M1000", false}};
    // 24M998 leads to 24M999, six characters, which is stored; 24M999 leads to 24M1000, seven
    // characters, which is refused. Each round deletes its rows, so the second starts without
    // those of the first.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Existente);
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.MessageAnswers = {mrYes};
        ExecutaSQL(Bases->Query, Format("INSERT INTO quorvdb.CAD_ALUNOS (MATRICULA, NOME, CURSO, STATUS) VALUES "
                                        "(\"%s\", \"TESTE\", \"M\", \"A\")",
                                        caso.Existente));
        std::string proposta;
        TModalResult resultado = mrNone;
        Dialogos.Responder.OnModal = [&](TCustomForm* form) {
            auto* janela = dynamic_cast<TfrmMatriculaExOficio*>(form);
            Preenche(janela, "Rui", "10/03/2024", "Matemática");
            proposta = janela->Edit2->GetText();
            Click(janela->BitBtn1);
            // Read before BitBtn2 is pressed, which would overwrite it. mrNone means the window
            // refused and still has to be dismissed.
            resultado = janela->GetModalResult();
            if (resultado == mrNone) Click(janela->BitBtn2);
        };
        Jan_Inicial->MatriculaExOficio->Click();
        EXPECT_EQ(proposta, caso.Proposta);
        EXPECT_EQ(resultado == mrOk, caso.Grava);
        ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
        if (!caso.Grava) {
            EXPECT_EQ(Dialogos.Responder.Messages[0].Text,
                      "Não há mais números de matrícula livres para o curso \"Matemática\" no ano da data da "
                      "matrícula: o número seguinte, \"24M1000\", passa dos 6 caracteres do número de matrícula.");
            EXPECT_EQ(Dialogos.Responder.Messages[0].DlgType, TMsgDlgType::mtError);
        }
        EXPECT_EQ(Coluna("SELECT COUNT(*) AS N FROM quorvdb.CAD_ALUNOS WHERE NOME = \"RUI\"", "N"),
                  caso.Grava ? "1" : "0");
        if (frmCadastro->GetVisible()) frmCadastro->Close();
        ExecutaSQL(Bases->Query, "DELETE FROM quorvdb.CAD_ALUNOS WHERE NOME IN (\"TESTE\", \"RUI\")");
        // TearDown does not cover these numbers, so the figures row of the saved 24M999 is removed
        // here.
        ExecutaSQL(Bases->Query, "DELETE FROM quorvdb.CRA WHERE MATRICULA LIKE \"24M99%\"");
    }
}

TEST_F(MatriculaExOficioTest, AnsweringNoInsertsAndOpensNothing) {
    Dialogos.Responder.MessageAnswers = {mrNo};
    Dialogos.Responder.OnModal = [](TCustomForm* form) {
        auto* janela = dynamic_cast<TfrmMatriculaExOficio*>(form);
        Preenche(janela, "Rui", "10/03/2024", "Matemática");
        Click(janela->BitBtn1);
    };
    Jan_Inicial->MatriculaExOficio->Click();
    // 24M004 is the number that would have been stored had the answer been yes.
    EXPECT_EQ(Coluna("SELECT COUNT(*) AS N FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"24M004\"", "N"), "0");
    EXPECT_FALSE(frmCadastro->GetVisible());
}

}  // namespace
