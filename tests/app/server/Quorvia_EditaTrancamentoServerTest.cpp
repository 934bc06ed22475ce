#include <gtest/gtest.h>

#include "app/Funcoes_Uteis.h"
#include "app/Quorvia_EditaTrancamento.h"
#include "app/server/AppServerConsulta.h"
#include "app/server/AppServerSupport.h"

using namespace guitest;

namespace {

// 24M002 is active and takes MAT102 and MAT110 this semester; it has no locks.
constexpr char AlunoTrancado[] = "24M002";

class TrancamentoTest : public AppServerTest {
protected:
    void TearDown() override {
        frmTrancamento->Hide();
        CarregaBaseDemo();
    }
    void InsereTrava(const std::string& Valores) {
        ExecutaSQLTeste(
            "INSERT INTO quorvdb.INF_TRANCAMENTO (MATRICULA, SEMESTRE, ANO, PERIODOS, STATUS, ANO_ABER, SEM_ABER) "
            "VALUES (\"" +
            std::string(AlunoTrancado) + "\", " + Valores + ")");
    }
    // Opens the registration record and the window over it.
    void Abre() {
        Bases->Inf_Trancamento->Close();
        ASSERT_TRUE(Jan_Inicial->AbreCadastro(AlunoTrancado));
        frmTrancamento->Show();
    }
    bool InsereVisivel() { return frmTrancamento->DBNavigator1->GetVisibleButtons().Contains(nbInsert); }

    TResponderScope Dialogos;
};

TEST_F(TrancamentoTest, ShowsTheEndOfTheLastLockAndWhetherItHoldsStill) {
    struct Caso {
        const char* Trava;
        const char* Vencimento;
        const char* Situacao;
        TColor Cor;
    } const casos[] = {
        {"\"1\", \"2008\", 4, \"A\", NULL, NULL", "1º Semestre/2010", "Vencido", clRed},
        {"\"2\", \"2090\", 1, \"A\", NULL, NULL", "1º Semestre/2091", "Válido", clGreen},
        {"\"1\", \"2008\", 1, \"R\", \"2008\", \"2\"", "2º Semestre/2008", "Reaberto", clBlue},
        // Outside 1 to 4 semesters there is no end, and the state is left as it was.
        {"\"1\", \"2008\", 6, \"A\", NULL, NULL", "", "Reaberto", clBlue},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Trava);
        ExecutaSQLTeste("DELETE FROM quorvdb.INF_TRANCAMENTO WHERE MATRICULA = \"24M002\"");
        InsereTrava(c.Trava);
        Abre();
        EXPECT_EQ(frmTrancamento->Vencimento->GetCaption(), c.Vencimento);
        EXPECT_EQ(frmTrancamento->Situacao->GetCaption(), c.Situacao);
        EXPECT_EQ(frmTrancamento->Situacao->GetFont()->GetColor(), c.Cor);
        frmTrancamento->Hide();
    }
    SaveGrab(frmTrancamento, "app-trancamento-locks");
}

TEST_F(TrancamentoTest, TheTotalCountsWhatEachLockLastedAndPastThreeOffersNoInsert) {
    InsereTrava("\"1\", \"2008\", 4, \"R\", \"2008\", \"2\"");  // reopened after 1 semester
    InsereTrava("\"2\", \"2090\", 2, \"A\", NULL, NULL");       // never reopened: 2
    Abre();
    EXPECT_EQ(frmTrancamento->TotPer->GetCaption(), "3");
    frmTrancamento->AtualizaSituacao();
    EXPECT_TRUE(InsereVisivel());

    InsereTrava("\"1\", \"2091\", 1, \"A\", NULL, NULL");
    Bases->Inf_Trancamento->Refresh();
    frmTrancamento->CalculaTotalDePeriodos();
    EXPECT_EQ(frmTrancamento->TotPer->GetCaption(), "4");
    frmTrancamento->AtualizaSituacao();
    EXPECT_FALSE(InsereVisivel());
}

// A lock whose year is no number or blank (typed so in the grid, or stored so
// by another program) has no end and, reopened, counts no semester: the
// window opens from the menu on it without an error, and the year typed
// right there is stored and counted.
TEST_F(TrancamentoTest, ALockWhoseYearIsNoNumberStillOpensTheWindowToBeCorrected) {
    InsereTrava("\"2\", \"abcd\", 2, \"R\", \"2025\", \"1\"");   // reopened: counts none
    InsereTrava("\"1\", NULL, 3, \"A\", NULL, NULL");                 // never reopened: 3
    ASSERT_TRUE(Jan_Inicial->AbreCadastro(AlunoTrancado));
    Jan_Inicial->mpTrancamentoMatricula->SetEnabled(true);
    std::vector<std::string> vistos;
    Dialogos.Responder.OnModal = [&](TCustomForm* form) {
        ASSERT_EQ(form, frmTrancamento);
        TDataSet* travas = Bases->Inf_Trancamento;
        vistos.push_back(frmTrancamento->TotPer->GetCaption() + "|" + frmTrancamento->Vencimento->GetCaption());
        ASSERT_TRUE(travas->Locate("ANO", Variant("abcd"), {}));
        frmTrancamento->AtualizaSituacao();
        vistos.push_back(frmTrancamento->TotPer->GetCaption() + "|" + frmTrancamento->Vencimento->GetCaption());
        Click(frmTrancamento->DBNavigator1->GetButton(nbEdit));
        travas->FieldByName("ANO")->SetAsString("2024");
        Click(frmTrancamento->DBNavigator1->GetButton(nbPost));
        vistos.push_back(frmTrancamento->TotPer->GetCaption() + "|" + frmTrancamento->Vencimento->GetCaption());
        Click(frmTrancamento->Fecha);
    };
    Jan_Inicial->mpTrancamentoMatricula->Click();
    EXPECT_EQ(Dialogos.Responder.Messages.size(), 0u);
    // Reopened in the first semester of 2025 after starting in the second
    // of 2024, the corrected lock counts one semester.
    EXPECT_EQ(vistos, (std::vector<std::string>{"3|", "3|", "4|2º Semestre/2025"}));
    EXPECT_EQ(ValorSQL("SELECT GROUP_CONCAT(IFNULL(ANO, 'NULL') ORDER BY ITEM) FROM quorvdb.INF_TRANCAMENTO WHERE "
                       "MATRICULA = \"24M002\""),
              "2024,NULL");
}

TEST_F(TrancamentoTest, LockingAndReopeningChangeTheLocksTheSubjectsAndTheStatus) {
    const std::string cursando = "SELECT COUNT(*) FROM quorvdb.NOTAS WHERE STATUS = \"C\"";
    const int cursandoAntes = std::stoi(ValorSQL(cursando));
    Abre();
    Dialogos.Responder.InputAnswers.push_back(std::string("2"));
    Click(frmTrancamento->Tranca);

    ASSERT_EQ(Dialogos.Responder.Inputs.size(), 1u);
    EXPECT_EQ(Dialogos.Responder.Inputs[0].Caption, "Trancamento de Matrícula");
    EXPECT_EQ(Dialogos.Responder.Inputs[0].Prompt, "Entre com o número de períodos");
    EXPECT_EQ(Dialogos.Responder.Inputs[0].Value, "4");
    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
    const std::string trava =
        "SELECT CONCAT_WS(\"|\", SEMESTRE, ANO, PERIODOS, STATUS, TRANCOU_EM, ANO_ABER, "
        "SEM_ABER, REABRIU_EM) FROM quorvdb.INF_TRANCAMENTO WHERE MATRICULA = \"24M002\"";
    EXPECT_EQ(ValorSQL(trava), SemestreAtual() + "|" + AnoAtual() + "|2|A|" + DataAtualSQL());
    EXPECT_EQ(ValorSQL("SELECT GROUP_CONCAT(DISTINCT STATUS) FROM quorvdb.NOTAS WHERE MATRICULA = \"24M002\" "
                       "AND ANO = \"" + AnoAtual() + "\""),
              "T");
    EXPECT_EQ(ValorSQL("SELECT STATUS FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"24M002\""), "C");
    EXPECT_EQ(Bases->Aluno->FieldByName("STATUS")->GetAsString(), "C");
    EXPECT_EQ(frmTrancamento->TotPer->GetCaption(), "2");
    // Other students keep their subjects.
    EXPECT_EQ(std::stoi(ValorSQL(cursando)), cursandoAntes - 2);

    Click(frmTrancamento->Reabre);
    EXPECT_EQ(ValorSQL(trava), SemestreAtual() + "|" + AnoAtual() + "|2|R|" + DataAtualSQL() + "|" + AnoAtual() + "|" +
                                   SemestreAtual() + "|" + DataAtualSQL());
    EXPECT_EQ(ValorSQL("SELECT STATUS FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"24M002\""), "A");
    EXPECT_EQ(frmTrancamento->Situacao->GetCaption(), "Reaberto");
}

// "Reabrir" on a new lock row being added in the grid, which is no stored
// lock yet, reopens nothing: the student stays as he was (he was made
// active, his lock still running), and the row stays as typed.
TEST_F(TrancamentoTest, ReopeningANewRowBeingAddedChangesNothing) {
    InsereTrava("\"1\", \"2025\", 4, \"A\", NULL, NULL");
    ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET STATUS = \"C\" WHERE MATRICULA = \"24M002\"");
    const std::string travas = "SELECT GROUP_CONCAT(CONCAT_WS(\"|\", SEMESTRE, ANO, PERIODOS, STATUS, "
                               "IFNULL(ANO_ABER, \"-\"), IFNULL(SEM_ABER, \"-\"))) FROM quorvdb.INF_TRANCAMENTO "
                               "WHERE MATRICULA = \"24M002\"";
    Abre();
    Click(frmTrancamento->DBNavigator1->GetButton(nbInsert));
    ASSERT_EQ(Bases->Inf_Trancamento->GetState(), dsInsert);
    Bases->Inf_Trancamento->FieldByName("PERIODOS")->SetAsInteger(2);
    Click(frmTrancamento->Reabre);
    EXPECT_EQ(ValorSQL(travas), "1|2025|4|A|-|-");
    EXPECT_EQ(ValorSQL("SELECT STATUS FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"24M002\""), "C");
    EXPECT_EQ(Bases->Inf_Trancamento->GetState(), dsInsert);
    EXPECT_EQ(Bases->Inf_Trancamento->FieldByName("PERIODOS")->GetAsString(), "2");
    Click(frmTrancamento->DBNavigator1->GetButton(nbCancel));
}

TEST_F(TrancamentoTest, ACancelledOrNonNumericPeriodChangesNothing) {
    Abre();
    Dialogos.Responder.InputAnswers.push_back(std::nullopt);
    // A typed text that would add rows of its own if it were pasted bare.
    const std::string digitado = "2, \"A\", \"2008-01-01\"), (\"23C001\", \"1\", \"2008\", 1";
    Dialogos.Responder.InputAnswers.push_back(digitado);
    Click(frmTrancamento->Tranca);
    Click(frmTrancamento->Tranca);

    // The refused text is asked for again, and that question cancelled.
    ASSERT_EQ(Dialogos.Responder.Inputs.size(), 3u);
    EXPECT_EQ(Dialogos.Responder.Inputs[2].Value, digitado);
    EXPECT_EQ(Dialogos.Responder.Messages.size(), 1u);  // the conversion error
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.INF_TRANCAMENTO"), "2");
    EXPECT_EQ(ValorSQL("SELECT STATUS FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"24M002\""), "A");
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.NOTAS WHERE MATRICULA = \"24M002\" AND STATUS = \"C\""), "2");
}

// A number of periods past the INT column's range is refused from the menu's
// window as a non-number is, by the conversion's message rather than the
// server's, and asked for again on what was typed; the range's end is
// stored.
TEST_F(TrancamentoTest, APeriodPastTheColumnsRangeIsAskedForAgain) {
    ASSERT_TRUE(Jan_Inicial->AbreCadastro(AlunoTrancado));
    Jan_Inicial->mpTrancamentoMatricula->SetEnabled(true);
    const struct {
        const char* Digitado;
        const char* Guardado;  // null: refused
    } casos[] = {{"2147483648", nullptr},
                 {"-2147483649", nullptr},
                 // A typed hexadecimal prefix is no number (it locked 2 periods).
                 {"$2", nullptr},
                 {"0x2", nullptr},
                 {" 2147483647", "2147483647"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Digitado);
        Dialogos.Responder.Inputs.clear();
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.InputAnswers = {std::string(caso.Digitado), std::nullopt};
        Dialogos.Responder.OnModal = [](TCustomForm* form) {
            ASSERT_EQ(form, frmTrancamento);
            Click(frmTrancamento->Tranca);
            Click(frmTrancamento->Fecha);
        };
        Jan_Inicial->mpTrancamentoMatricula->Click();
        const std::string guardado =
            ValorSQL("SELECT GROUP_CONCAT(PERIODOS) FROM quorvdb.INF_TRANCAMENTO WHERE MATRICULA = \"24M002\"");
        if (caso.Guardado) {
            EXPECT_EQ(Dialogos.Responder.Inputs.size(), 1u);
            EXPECT_EQ(Dialogos.Responder.Messages.size(), 0u);
            EXPECT_EQ(guardado, caso.Guardado);
            continue;
        }
        ASSERT_EQ(Dialogos.Responder.Inputs.size(), 2u);
        EXPECT_EQ(Dialogos.Responder.Inputs[1].Value, caso.Digitado);
        ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
        EXPECT_EQ(Dialogos.Responder.Messages[0].Text,
                  std::string("'") + caso.Digitado + "' não é um valor inteiro válido.");
        EXPECT_EQ(guardado, "");
        EXPECT_EQ(ValorSQL("SELECT STATUS FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"24M002\""), "A");
    }
}

// A lock lasts one period at least: none or fewer is refused and asked for
// again on what was typed, as a non-number is; nothing is locked. (A lock of
// fewer than none would take periods off the total the window limits.)
TEST_F(TrancamentoTest, APeriodBelowOneIsAskedForAgain) {
    Abre();
    for (const char* digitado : {"0", "-3", " -0 "}) {
        SCOPED_TRACE(digitado);
        Dialogos.Responder.Inputs.clear();
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.InputAnswers = {std::string(digitado), std::nullopt};
        Click(frmTrancamento->Tranca);
        ASSERT_EQ(Dialogos.Responder.Inputs.size(), 2u);
        EXPECT_EQ(Dialogos.Responder.Inputs[1].Value, digitado);
        ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
        EXPECT_EQ(Dialogos.Responder.Messages[0].Text,
                  "O trancamento dura pelo menos um período: informe um número de períodos maior que zero.");
        EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.INF_TRANCAMENTO WHERE MATRICULA = \"24M002\""), "0");
        EXPECT_EQ(ValorSQL("SELECT STATUS FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"24M002\""), "A");
    }
}

// Periods below one typed in the grid, over a lock or in a new one, are
// refused as those asked for by "Trancar" are: nothing is stored, the row
// stays in edit on what was typed and the total keeps its count.
TEST_F(TrancamentoTest, APeriodBelowOneTypedInTheGridIsRefused) {
    InsereTrava("\"1\", \"2008\", 2, \"A\", NULL, NULL");
    ASSERT_TRUE(Jan_Inicial->AbreCadastro(AlunoTrancado));
    Jan_Inicial->mpTrancamentoMatricula->SetEnabled(true);
    const struct {
        TNavigateBtn Botao;
        int32_t Periodos;
    } casos[] = {{nbEdit, 0}, {nbEdit, -3}, {nbInsert, -2147483647 - 1}};
    std::vector<std::string> vistos;
    Dialogos.Responder.OnModal = [&](TCustomForm* form) {
        ASSERT_EQ(form, frmTrancamento);
        TDataSet* travas = Bases->Inf_Trancamento;
        TDBNavigator* navegador = frmTrancamento->DBNavigator1;
        for (const auto& caso : casos) {
            Dialogos.Responder.Messages.clear();
            Click(navegador->GetButton(caso.Botao));
            if (caso.Botao == nbInsert) {
                travas->FieldByName("SEMESTRE")->SetAsString("2");
                travas->FieldByName("ANO")->SetAsString("2090");
            }
            travas->FieldByName("PERIODOS")->SetAsInteger(caso.Periodos);
            Click(navegador->GetButton(nbPost));
            std::string visto = travas->GetState() == dsBrowse ? "gravada" : travas->FieldByName("PERIODOS")->GetAsString();
            for (const auto& m : Dialogos.Responder.Messages) visto += "|" + m.Text;
            vistos.push_back(visto);
            Click(navegador->GetButton(nbCancel));
        }
        vistos.push_back(frmTrancamento->TotPer->GetCaption());
        Click(frmTrancamento->Fecha);
    };
    Jan_Inicial->mpTrancamentoMatricula->Click();
    const std::string recusa = "|O trancamento dura pelo menos um período: informe um número de períodos maior que zero.";
    EXPECT_EQ(vistos, (std::vector<std::string>{"0" + recusa, "-3" + recusa, "-2147483648" + recusa, "2"}));
    EXPECT_EQ(ValorSQL("SELECT GROUP_CONCAT(CONCAT_WS('|', SEMESTRE, ANO, PERIODOS)) FROM quorvdb.INF_TRANCAMENTO "
                       "WHERE MATRICULA = \"24M002\""),
              "1|2008|2");
}

// The navigator's Edit and Insert leave the lock row in edit until Post,
// which stores it (a new row on the student of the record shown); the
// total then counts it.
TEST_F(TrancamentoTest, TheNavigatorEditsAndInsertsALockRowThatTheTotalThenCounts) {
    InsereTrava("\"1\", \"2008\", 1, \"A\", NULL, NULL");
    ASSERT_TRUE(Jan_Inicial->AbreCadastro(AlunoTrancado));
    Jan_Inicial->mpTrancamentoMatricula->SetEnabled(true);
    std::vector<TDataSetState> estados;
    std::vector<std::string> totais;
    Dialogos.Responder.OnModal = [&](TCustomForm* form) {
        ASSERT_EQ(form, frmTrancamento);
        TDataSet* travas = Bases->Inf_Trancamento;
        TDBNavigator* navegador = frmTrancamento->DBNavigator1;
        Click(navegador->GetButton(nbEdit));
        estados.push_back(travas->GetState());
        travas->FieldByName("PERIODOS")->SetAsInteger(2);
        Click(navegador->GetButton(nbPost));
        totais.push_back(frmTrancamento->TotPer->GetCaption());
        Click(navegador->GetButton(nbInsert));
        estados.push_back(travas->GetState());
        travas->FieldByName("SEMESTRE")->SetAsString("2");
        travas->FieldByName("ANO")->SetAsString("2090");
        travas->FieldByName("PERIODOS")->SetAsInteger(1);
        travas->FieldByName("STATUS")->SetAsString("A");
        Click(navegador->GetButton(nbPost));
        totais.push_back(frmTrancamento->TotPer->GetCaption());
        Click(frmTrancamento->Fecha);
    };
    Jan_Inicial->mpTrancamentoMatricula->Click();
    EXPECT_EQ(Dialogos.Responder.Messages.size(), 0u);
    EXPECT_EQ(estados, (std::vector<TDataSetState>{dsEdit, dsInsert}));
    EXPECT_EQ(totais, (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(ValorSQL("SELECT GROUP_CONCAT(CONCAT_WS('|', SEMESTRE, ANO, PERIODOS, STATUS) ORDER BY ANO) FROM "
                       "quorvdb.INF_TRANCAMENTO WHERE MATRICULA = \"24M002\""),
              "1|2008|2|A,2|2090|1|A");
}

// A lock inserted with the navigator is the one selected once posted, also
// when the server ended the session while it was being typed (the post then
// goes over a new connection, which reads the locks again).
TEST_F(TrancamentoTest, AnInsertedLockIsSelectedOncePostedEvenAfterALostConnection) {
    InsereTrava("\"2\", \"2025\", 1, \"A\", NULL, NULL");
    for (const bool derruba : {false, true}) {
        SCOPED_TRACE(derruba ? "lost connection" : "live connection");
        Bases->Inf_Trancamento->Close();
        ASSERT_TRUE(Jan_Inicial->AbreCadastro(AlunoTrancado));
        Jan_Inicial->mpTrancamentoMatricula->SetEnabled(true);
        const std::string ano = derruba ? "9999" : "9998";
        std::string selecionada, vencimento;
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.OnModal = [&](TCustomForm* form) {
            ASSERT_EQ(form, frmTrancamento);
            TDataSet* travas = Bases->Inf_Trancamento;
            TDBNavigator* navegador = frmTrancamento->DBNavigator1;
            Click(navegador->GetButton(nbInsert));
            ASSERT_EQ(travas->GetState(), dsInsert);
            travas->FieldByName("SEMESTRE")->SetAsString("1");
            travas->FieldByName("ANO")->SetAsString(ano);
            travas->FieldByName("PERIODOS")->SetAsInteger(1);
            travas->FieldByName("STATUS")->SetAsString("A");
            if (derruba) ExecutaNoServidor("-e \"KILL " + ValorSQL("SELECT CONNECTION_ID()") + "\"");
            Click(navegador->GetButton(nbPost));
            selecionada = travas->FieldByName("ANO")->GetAsString();
            vencimento = frmTrancamento->Vencimento->GetCaption();
            Click(frmTrancamento->Fecha);
        };
        Jan_Inicial->mpTrancamentoMatricula->Click();
        EXPECT_EQ(Dialogos.Responder.Messages.size(), 0u);
        EXPECT_EQ(selecionada, ano);
        EXPECT_EQ(vencimento, "2º Semestre/" + ano);
        EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.INF_TRANCAMENTO WHERE MATRICULA = \"24M002\" AND ANO = " +
                           ano),
                  "1");
        ExecutaSQLTeste("DELETE FROM quorvdb.INF_TRANCAMENTO WHERE ANO = " + ano);
    }
}

TEST_F(TrancamentoTest, TheMenuCommandOpensTheWindowModal) {
    ASSERT_TRUE(Jan_Inicial->AbreCadastro(AlunoTrancado));
    // As showing the registration window of an active student does.
    Jan_Inicial->mpTrancamentoMatricula->SetEnabled(true);
    Dialogos.Responder.OnModal = [](TCustomForm* form) {
        EXPECT_EQ(form, frmTrancamento);
        Click(frmTrancamento->Fecha);
    };
    Jan_Inicial->mpTrancamentoMatricula->Click();
    EXPECT_EQ(Dialogos.Responder.ModalForms.size(), 1u);
}

// Locking and reopening change the lock, the subjects and the student's
// status together: when the server refuses one of the changes (here the
// student's status, as a dropped connection would leave it unwritten),
// none is stored, and the window still shows what the database holds.
TEST_F(TrancamentoTest, ALockOrReopeningTheServerRefusesHalfwayChangesNothing) {
    InsereTrava("\"1\", \"2008\", 1, \"A\", NULL, NULL");
    const std::string estado =
        "SELECT CONCAT_WS('/', (SELECT GROUP_CONCAT(CONCAT_WS(':', ANO, STATUS, IFNULL(ANO_ABER, '-')) ORDER BY ITEM) "
        "FROM quorvdb.INF_TRANCAMENTO WHERE MATRICULA = '24M002'), (SELECT GROUP_CONCAT(STATUS ORDER BY ITEM) FROM "
        "quorvdb.NOTAS WHERE MATRICULA = '24M002'), (SELECT STATUS FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = "
        "'24M002'))";
    const std::string antes = ValorSQL(estado);
    ExecutaSQLTeste("CREATE TRIGGER quorvdb.recusa_situacao BEFORE UPDATE ON quorvdb.CAD_ALUNOS FOR EACH ROW "
                    "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Situação recusada pelo servidor'");
    Abre();
    const std::pair<const char*, TBitBtn*> comandos[] = {{"lock", frmTrancamento->Tranca},
                                                         {"reopening", frmTrancamento->Reabre}};
    for (const auto& [nome, botao] : comandos) {
        SCOPED_TRACE(nome);
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.InputAnswers.push_back(std::string("2"));
        Click(botao);
        ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
        EXPECT_NE(Dialogos.Responder.Messages[0].Text.find("Situação recusada pelo servidor"), std::string::npos);
        EXPECT_EQ(ValorSQL(estado), antes);
        EXPECT_EQ(Bases->Inf_Trancamento->GetRecordCount(), 1);
        EXPECT_EQ(Bases->Inf_Trancamento->FieldByName("STATUS")->GetAsString(), "A");
    }
    ExecutaSQLTeste("DROP TRIGGER quorvdb.recusa_situacao");
}

// A lock row changed or added in the grid and not saved is asked about when
// the window closes ("Sair"), where it was left in edit behind the closed
// window and dropped unasked with the record: saved, given up, or the
// window stays on it; a new row with nothing typed closes unasked.
TEST_F(TrancamentoTest, ALockRowTypedAndNotSavedIsAskedAboutOnClosing) {
    struct Caso {
        const char* Nome;
        bool Nova;        // a row added with the navigator, else the one there changed
        bool Digita;
        std::deque<TModalResult> Respostas;
        bool Fecha;
        const char* Guardado;   // the student's locks' periods as stored after
    };
    const Caso casos[] = {{"changed, saved", false, true, {mrYes}, true, "3"},
                          {"changed, given up", false, true, {mrNo}, true, "1"},
                          {"changed, kept open", false, true, {mrCancel}, false, "1"},
                          {"added, saved", true, true, {mrYes}, true, "1,2"},
                          {"added, nothing typed", true, false, {}, true, "1"}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        ExecutaSQLTeste("DELETE FROM quorvdb.INF_TRANCAMENTO WHERE MATRICULA = \"24M002\"");
        InsereTrava("\"1\", \"2008\", 1, \"A\", NULL, NULL");
        Bases->Inf_Trancamento->Close();
        ASSERT_TRUE(Jan_Inicial->AbreCadastro(AlunoTrancado));
        Jan_Inicial->mpTrancamentoMatricula->SetEnabled(true);
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.MessageAnswers = caso.Respostas;
        bool fechou = false;
        TDataSetState depois = dsInactive;
        Dialogos.Responder.OnModal = [&](TCustomForm* form) {
            ASSERT_EQ(form, frmTrancamento);
            TDataSet* travas = Bases->Inf_Trancamento;
            Click(frmTrancamento->DBNavigator1->GetButton(caso.Nova ? nbInsert : nbEdit));
            if (caso.Digita && caso.Nova) {
                travas->FieldByName("SEMESTRE")->SetAsString("2");
                travas->FieldByName("ANO")->SetAsString("2090");
                travas->FieldByName("PERIODOS")->SetAsInteger(2);
                travas->FieldByName("STATUS")->SetAsString("A");
            } else if (caso.Digita) {
                travas->FieldByName("PERIODOS")->SetAsInteger(3);
            }
            fechou = frmTrancamento->CloseQuery();
            depois = travas->GetState();
            if (!fechou) travas->Cancel();
        };
        Jan_Inicial->mpTrancamentoMatricula->Click();
        EXPECT_EQ(fechou, caso.Fecha);
        EXPECT_EQ(depois, caso.Fecha ? dsBrowse : (caso.Nova ? dsInsert : dsEdit));
        ASSERT_EQ(Dialogos.Responder.Messages.size(), caso.Respostas.size());
        if (!caso.Respostas.empty())
            EXPECT_EQ(Dialogos.Responder.Messages[0].Text,
                      "As alterações deste trancamento ainda não foram gravadas.\r\nGravar antes de fechar?");
        EXPECT_EQ(ValorSQL("SELECT GROUP_CONCAT(PERIODOS ORDER BY ANO) FROM quorvdb.INF_TRANCAMENTO WHERE "
                           "MATRICULA = \"24M002\""),
                  caso.Guardado);
    }
}

}  // namespace
