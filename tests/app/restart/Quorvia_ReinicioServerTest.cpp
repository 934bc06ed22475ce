// The windows while their database server really goes down and comes back:
// the program's own private MariaDB server (scripts/mariadb-test-server),
// halted and resumed on its port and data, so no other test program's
// server is disturbed. Every command after a restart works the first time;
// a row being edited keeps what was typed while the server is down and is
// stored once it answers; the session is strict on a lenient server too.
// What was stored is read on a connection of the test's own, so that the
// check never repairs the program's connection before the program does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>

#include "app/DB_uteis.h"
#include "app/Funcoes_Uteis.h"
#include "app/Quorvia_CarregaFotos.h"
#include "app/Quorvia_Historico.h"
#include "app/server/AppServerConsulta.h"
#include "app/server/AppServerSupport.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "gui/Clipbrd.h"
#include "gui/Messaging.h"
#include "report/RP_EMF.h"
#include "report/RP_Report.h"
#include "support/ReplyCutter.h"

using namespace guitest;

namespace {

const std::string Script = std::string(QUORVIA_SOURCE_DIR) + "/scripts/mariadb-test-server";

void Servidor(const std::string& Acao) {
    // A server started again from a case's child process keeps none of its
    // files open: the pipe it reports to its parent on would stay open with
    // it, and the parent would wait on it for good.
    for (const auto& aberto : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(aberto.path().filename().c_str());
        if (fd > 2) fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
    const std::string comando = Script + " " + Acao + " '" + QUORVIA_RESTART_STATE + "' >/dev/null";
    if (std::system(comando.c_str()) != 0) throw std::runtime_error("failed: " + comando);
}

// Conexao set to reach the test server as the test's own user.
void ParaOServidor(TDsConnection& Conexao) {
    Conexao.SetProtocol("mysql-4.1");
    Conexao.SetHostName(ServidorTeste());
    Conexao.SetDatabase("quorvdb");
    Conexao.SetUser(UsuarioTeste);
    Conexao.SetPassword(SenhaTeste);
}

// The first column of the first row of Sql, read on a connection of its own.
std::string Guardado(const std::string& Sql) {
    TDsConnection conexao(nullptr);
    ParaOServidor(conexao);
    TDsQuery query(nullptr);
    query.SetConnection(&conexao);
    query.GetSQL()->SetText(Sql);
    query.Open();
    return query.IsEmpty() || query.GetFields()->GetField(0)->IsNull() ? ""
                                                                       : query.GetFields()->GetField(0)->GetAsString();
}

// The transfer-in window filled in for "Rui Novo", registered on 10/03/2024
// in Matemática (number 24M004).
void PreencheTransferencia() {
    TfrmMatriculaExOficio* janela = frmMatriculaExOficio;
    TypeText(janela->Edit1, "Rui Novo");
    janela->DataMatricula->SetText("10/03/2024");
    janela->CursoSel->SetItemIndex(janela->CursoSel->GetItems()->IndexOf("Matemática"));
    janela->CursoSelChange(janela->CursoSel);
}

// The program's connection made through a relay that can cut the answer of
// one statement, for its life; Corta arms the cut, and with Para the server
// goes down with the answer, until Retoma.
struct TConexaoPeloCorte {
    ReplyCutter Corte{TestServer().Host, TestServer().Port};
    bool Parado = false;
    TConexaoPeloCorte() {
        Bases->BD->Disconnect();
        Bases->BD->SetHostName("127.0.0.1:" + std::to_string(Corte.Port()));
        Bases->BD->Connect();
    }
    ~TConexaoPeloCorte() {
        Bases->BD->Disconnect();
        Bases->BD->SetHostName(ServidorTeste());
    }
    void Corta(const std::string& Pedido, bool Para) {
        Corte.CutReplyTo(Pedido, [this, Para] {
            if (!Para) return;
            Servidor("halt");
            Parado = true;
        });
    }
    void Retoma() {
        if (Parado) Servidor("resume");
        Parado = false;
    }
};

struct TLinhaDoNavegador;
struct TDuasGravacoes;

class ReinicioTest : public AppMenuTest {
protected:
    // A server of the program's own, started before anything reads the
    // state file (TestServer() keeps what it read first).
    // A case run in a child process started afresh (under a time limit)
    // uses the server its parent started: starting one would replace it.
    static void SetUpTestSuite() {
        setenv("QUORVIA_MARIADB_STATE", QUORVIA_RESTART_STATE, 1);
        std::filesystem::create_directories(std::filesystem::path(QUORVIA_RESTART_STATE).parent_path());
        if (!std::getenv(ServidorDoPai)) {
            Servidor("start");
            setenv(ServidorDoPai, "1", 1);
        }
        AppMenuTest::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        Servidor("stop");
        unsetenv(ServidorDoPai);
    }
    static constexpr const char* ServidorDoPai = "QUORVIA_RESTART_SERVER_STARTED";

    void TearDown() override {
        NaJanela = nullptr;
        Servidor("resume");
        AppMenuTest::TearDown();
        CarregaBaseDemo();
    }

    static void Reinicia() {
        Servidor("halt");
        Servidor("resume");
    }
    static void VaiPara(const std::string& Codigo) {
        ASSERT_TRUE(Bases->Query2->Locate("COD_DISC", Variant(Codigo), {})) << Codigo;
    }
public:
    // Caso's change typed and posted twice (see its definition below).
    TDuasGravacoes PostaDuasVezes(const TLinhaDoNavegador& Caso, const std::function<void()>& AposOPost,
                                  const std::function<void()>& Entre);
    // The subject lock window of 24C004's transcript, DCC201 and EST201 checked.
    void AbreTrancaDisciplinas(const std::function<void()>& Acao) {
        Escolhe(Jan_Inicial->HistricoEscolar1, "24C004");
        NaJanela = [&Acao](TCustomForm* form) {
            ASSERT_EQ(form, frmTrancaDisciplinas);
            for (const char* codigo : {"DCC201", "EST201"})
                frmTrancaDisciplinas->Disciplinas->FindCaption(0, codigo, false, true, false)->SetChecked(true);
            Click(frmTrancaDisciplinas->Disciplinas, 300, 170);
            Acao();
            if (frmTrancaDisciplinas->GetVisible()) Click(frmTrancaDisciplinas->BitBtn2);
        };
        Escolhe(Jan_Inicial->TrancarDisc);
    }
    // The row editor of 23C003's MAT101 in the transcript.
    void AbreEditorDeNota(const std::function<void()>& Acao) {
        Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
        VaiPara("MAT101");
        NaJanela = [&Acao](TCustomForm* form) {
            if (form != frmEditaHistorico) return;
            Acao();
            frmEditaHistorico->Close();
        };
        Click(frmHistorico->BitBtn1);
    }
protected:
    // A folder of the test photo as 23C002.jpg and 24C001.jpg, for the bulk
    // photo load.
    std::filesystem::path PastaDeDuasFotos() {
        GravaFotoDeTeste(Pasta.Pasta(), "24C002");
        const std::filesystem::path fotos = Pasta.Pasta() / "fotos";
        std::filesystem::create_directory(fotos);
        for (const char* matricula : {"23C002", "24C001"})
            std::filesystem::copy_file(Pasta.Pasta() / "foto.jpg", fotos / (std::string(matricula) + ".jpg"));
        return fotos;
    }
    std::vector<std::string> Mensagens() const {
        std::vector<std::string> textos;
        for (const auto& m : Dialogos.Responder.Messages) textos.push_back(m.Text);
        return textos;
    }
};

TEST_F(ReinicioTest, TheFirstCommandAfterARestartWorks) {
    ExecutaNoServidor("-e \"DELETE FROM quorvdb.CRA WHERE MATRICULA = '24M003'\"");
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    ASSERT_TRUE(frmHistorico->GetVisible());

    struct Comando {
        const char* Nome;
        std::function<void()> Executa;
        std::function<void()> Confere;
    };
    const Comando comandos[] = {
        {"search and registration", [this] { Escolhe(Jan_Inicial->DadosPessoais1, "24C002"); },
         [] {
             EXPECT_TRUE(frmCadastro->GetVisible());
             EXPECT_EQ(Bases->Aluno->FieldByName("MATRICULA")->GetAsString(), "24C002");
         }},
        {"registration post",
         [] {
             Click(frmCadastro->DBNavigator1->GetButton(nbEdit));
             Bases->Aluno->FieldByName("END_NUMERO")->SetAsString("77");
             Click(frmCadastro->DBNavigator1->GetButton(nbPost));
         },
         [] {
             EXPECT_EQ(Guardado("SELECT END_NUMERO FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24C002'"), "77");
         }},
        {"transcript sort", [] { frmHistorico->pmOrdemDisciplina->Click(); },
         [] { EXPECT_EQ(Bases->Query2->FieldByName("NOME")->GetAsString(), "Álgebra Linear"); }},
        {"search and transcript", [this] { Escolhe(Jan_Inicial->HistricoEscolar1, "23C001"); },
         [] { EXPECT_EQ(frmHistorico->DBEdit2->GetText(), "ANA BEATRIZ SOUZA"); }},
        {"figures of one student",
         [this] {
             frmHistorico->Close();
             frmCadastro->Close();
             NaJanela = [](TCustomForm* form) {
                 ASSERT_EQ(form, frmCalculaCRA);
                 Click(frmCalculaCRA->Individual);
                 TypeText(frmCalculaCRA->Edit1, "24M003");
                 Click(frmCalculaCRA->BitBtn1);
             };
             Escolhe(Jan_Inicial->CalculoDoCRA);
             NaJanela = nullptr;
         },
         [] { EXPECT_EQ(Guardado("SELECT COUNT(*) FROM quorvdb.CRA WHERE MATRICULA = '24M003'"), "1"); }},
        {"transfer-in", [this] {
             NaJanela = [](TCustomForm* form) {
                 ASSERT_EQ(form, frmMatriculaExOficio);
                 EXPECT_GT(frmMatriculaExOficio->CursoSel->GetItems()->GetCount(), 0);
                 Click(frmMatriculaExOficio->BitBtn2);
             };
             Escolhe(Jan_Inicial->MatriculaExOficio);
             NaJanela = nullptr;
         },
         [] {}},
    };
    for (const Comando& comando : comandos) {
        SCOPED_TRACE(comando.Nome);
        Dialogos.Responder.Messages.clear();
        Reinicia();
        comando.Executa();
        EXPECT_EQ(Mensagens(), std::vector<std::string>{});
        comando.Confere();
    }
}

// While the server is down a command says so and the windows keep what they
// show; once it is back the transcript is read again and the command works.
TEST_F(ReinicioTest, WhileTheServerIsDownTheWindowsKeepTheirData) {
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    const int linhas = Bases->Query2->GetRecordCount();
    int edicoes = 0;
    NaJanela = [&edicoes](TCustomForm* form) {
        ASSERT_EQ(form, frmEditaHistorico);
        ++edicoes;
        frmEditaHistorico->Close();
    };
    Servidor("halt");
    VaiPara("MAT101");
    Click(frmHistorico->BitBtn1);
    EXPECT_EQ(Mensagens().size(), 1u);
    EXPECT_EQ(edicoes, 0);
    EXPECT_TRUE(Bases->Query1->GetActive());
    EXPECT_EQ(frmHistorico->DBEdit2->GetText(), "CARLA MENDES DA SILVA");
    EXPECT_EQ(Bases->Query2->GetRecordCount(), linhas);
    SaveGrab(frmHistorico, "historico-servidor-parado");

    Servidor("resume");
    Dialogos.Responder.Messages.clear();
    Click(frmHistorico->BitBtn1);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"A conexão com o banco de dados foi refeita e o histórico foi "
                                                    "reaberto. Selecione a disciplina e repita o comando."});
    EXPECT_EQ(Bases->Query2->GetRecordCount(), linhas);
    VaiPara("MAT101");
    Click(frmHistorico->BitBtn1);
    EXPECT_EQ(edicoes, 1);
}

// A grade typed in the row editor while the server is down survives the
// failed save, both from the navigator's Post and from the question on
// closing; the user is told it was not saved, and once the server answers
// the same save stores it without closing the editor.
TEST_F(ReinicioTest, ARowEditKeepsTheTypedGradeUntilTheServerTakesIt) {
    const std::string naoGravada = "A alteração não foi gravada: não há conexão com o servidor do banco de dados.\r\n"
                                   "O que foi digitado continua na janela; grave de novo quando o servidor responder.";
    const std::string pergunta = "As alterações desta disciplina ainda não foram gravadas.\r\nGravar antes de fechar?";
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    struct Caso {
        const char* Nome;
        const char* Nota;
        bool PeloFechamento;   // saved through the question on closing, not Post
        const char* Guardada;
        std::deque<TModalResult> Respostas;
        std::vector<std::string> Mensagens;
    };
    const Caso casos[] = {
        {"post", "9,5", false, "9,5", {mrOk}, {naoGravada}},
        {"closing", "4,5", true, "4,5", {mrYes, mrOk, mrYes}, {pergunta, naoGravada, pergunta}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.MessageAnswers = caso.Respostas;
        std::string digitada, mostradaSemServidor, historicoSemServidor;
        bool editando = false, navegador = false, abertaSemServidor = false, abertaDepois = false;
        NaJanela = [&](TCustomForm* form) {
            ASSERT_EQ(form, frmEditaHistorico);
            TfrmEditaHistorico* editor = frmEditaHistorico;
            Click(editor->DBNavigator1->GetButton(nbEdit));
            editor->DBEditNota->SetText("");
            TypeText(editor->DBEditNota, caso.Nota);
            digitada = editor->DBEditNota->GetText();
            Servidor("halt");
            // Closing asks first (what the modal loop does when the editor
            // is closed); the editor stays when it refuses.
            if (caso.PeloFechamento)
                abertaSemServidor = !editor->CloseQuery();
            else
                Click(editor->DBNavigator1->GetButton(nbPost));
            if (!caso.PeloFechamento) abertaSemServidor = editor->GetVisible();
            mostradaSemServidor = editor->DBEditNota->GetText();
            editando = Bases->Notas->GetState() == dsEdit;
            navegador = editor->DBNavigator1->GetButton(nbPost)->GetEnabled();
            historicoSemServidor = frmHistorico->DBEdit2->GetText();
            SaveGrab(editor, std::string("edicao-servidor-parado-") + caso.Nome);
            Servidor("resume");
            if (caso.PeloFechamento) {
                editor->Close();
            } else {
                Click(editor->DBNavigator1->GetButton(nbPost));
                abertaDepois = editor->GetVisible();
                EXPECT_EQ(Bases->Notas->GetState(), dsBrowse);
                EXPECT_EQ(editor->DBEditNota->GetText(), digitada);
                SaveGrab(editor, "edicao-gravada-depois");
                editor->Close();
            }
        };
        VaiPara("MAT101");
        Click(frmHistorico->BitBtn1);
        EXPECT_EQ(digitada, caso.Nota);
        EXPECT_TRUE(abertaSemServidor);
        EXPECT_EQ(mostradaSemServidor, digitada);
        EXPECT_TRUE(editando);
        EXPECT_TRUE(navegador);
        EXPECT_EQ(historicoSemServidor, "CARLA MENDES DA SILVA");
        if (!caso.PeloFechamento) {
            EXPECT_TRUE(abertaDepois);
        }
        EXPECT_EQ(Mensagens(), caso.Mensagens);
        EXPECT_EQ(Guardado("SELECT NOTA FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'"),
                  caso.Guardada);
        // The transcript shows the stored grade and the figures made with it.
        VaiPara("MAT101");
        EXPECT_EQ(Bases->Query2->FieldByName("NOTA")->GetAsString(), caso.Nota);
        EXPECT_DOUBLE_EQ(Bases->Query1->FieldByName("CRA")->GetAsFloat(),
                         std::stod(Guardado("SELECT CAST(CRA AS CHAR) FROM quorvdb.CRA WHERE MATRICULA = '23C003'")));
    }
}

// A grade typed in the row editor while the server restarts, and another
// user changes the row meanwhile: over his grade, the save after the restart
// stores nothing and says what he stored, the editor keeping the typed grade
// over the row read again, and the next save stores it, where the typed
// grade went over his unseen; beside another column of his, both are kept
// at once.
TEST_F(ReinicioTest, AGradeTypedOverWhatAnotherUserChangedDuringARestartIsNotStoredUnseen) {
    struct Caso {
        const char* Nome;
        const char* Outro;
        std::vector<std::string> AoGravar;
        const char* Guardada;   // NOTA|PERC_FREQ after the first save
    };
    const char* consulta = "SELECT CONCAT_WS('|', NOTA, PERC_FREQ) FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' "
                           "AND COD_DISC = 'MAT101'";
    const Caso casos[] = {
        {"the same grade",
         "UPDATE quorvdb.NOTAS SET NOTA = 5 WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'",
         {"A alteração não foi gravada: outro usuário alterou estes dados depois que eles foram lidos. Eles foram "
          "lidos de novo, com o que foi digitado por cima; confira e grave de novo.\r\nGravado pelo outro "
          "usuário:\r\nGrau Final: 5"},
         "5|90.00"},
        {"another column",
         "UPDATE quorvdb.NOTAS SET PERC_FREQ = 50 WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'", {},
         "9|50.00"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
        VaiPara("MAT101");
        const TNotaGravada gravada = GravaNota(
            "9",
            [&caso] {
                Reinicia();
                ExecutaNoServidor(std::string("-e \"") + caso.Outro + "\"");
            },
            [consulta] { return Guardado(consulta); });
        EXPECT_EQ(gravada.AoGravar, caso.AoGravar);
        EXPECT_EQ(gravada.Guardada, caso.Guardada);
        EXPECT_EQ(gravada.Mostrada, "9");
        EXPECT_EQ(gravada.Depois, std::vector<std::string>{});
        EXPECT_EQ(Guardado(consulta).substr(0, 2), "9|");
        frmHistorico->Close();
        CarregaBaseDemo();
    }
}

// Posts the record of Dados with the navigator's button, the server going
// down once the row was posted, before the commit.
void PostaEParaOServidor(TDBNavigator* Navegador, TDataSet* Dados, TConexaoPeloCorte& Corte) {
    const auto depoisDoPost = Dados->AfterPost;
    Dados->AfterPost = [&Corte, depoisDoPost](TDataSet* d) {
        if (depoisDoPost) depoisDoPost(d);
        Corte.Parado = true;
        Servidor("halt");
    };
    Click(Navegador->GetButton(nbPost));
    Dados->AfterPost = depoisDoPost;
}

// A row changed with the navigator of its window: how the window opens, its
// navigator and dataset, the button that starts the change, what is typed,
// and what a query then reads stored.
struct TLinhaDoNavegador {
    const char* Nome;
    // Opens the window as staff do and runs its argument in it.
    void (ReinicioTest::*Abre)(const std::function<void()>&);
    std::function<TDBNavigator*()> Navegador;
    TDataSet* (*Dados)();
    TNavigateBtn Comeca;
    std::function<void()> Digita;
    const char* Consulta;
    const char* Guardado;
};

// What is typed in the registration record and the row editors of its
// children (an equivalence note, an entrance-exam score, an enrolment lock)
// while the server is down survives the failed Post, the user told it was
// not saved; once the server answers, the next Post stores it.
TEST_F(ReinicioTest, DetailRowsTypedWhileTheServerIsDownAreStoredByTheNextPost) {
    const std::string naoGravada = "A alteração não foi gravada: não há conexão com o servidor do banco de dados.\r\n"
                                   "O que foi digitado continua na janela; grave de novo quando o servidor responder.";
    using Caso = TLinhaDoNavegador;
    const Caso casos[] = {
        {"equivalence note",
         &ReinicioTest::AbreNotaDeEquivalencia,
         [] { return frmEditaObservacao->DBNavigator1; }, []() -> TDataSet* { return Bases->Obs_Eqv; },
         nbInsert,
         [] {
             TypeText(frmEditaObservacao->DBEditSeq, "eq3");
             TypeText(frmEditaObservacao->DBEditObs, "Geometria cursada na UFMG");
         },
         "SELECT CONCAT_WS('|', MATRICULA, SEQ_EQUIV, OBS) FROM quorvdb.OBS_EQUIVALENCIA WHERE COD_EQV = 'EQ3'",
         "24C001|EQ3|Geometria cursada na UFMG"},
        {"entrance-exam score",
         &ReinicioTest::AbreNotasDoVestibular,
         [] { return frmCadastro->DBNavigator2; }, []() -> TDataSet* { return Bases->INF_VEST; }, nbEdit,
         [] { Bases->INF_VEST->FieldByName("PONTOS")->SetAsString("77,5"); },
         "SELECT GROUP_CONCAT(PONTOS ORDER BY ITEM) FROM quorvdb.INF_VEST WHERE MATRICULA = '23C002'",
         "77.50,66.00"},
        {"registration record",
         &ReinicioTest::AbreNotasDoVestibular,
         [] { return frmCadastro->DBNavigator1; }, []() -> TDataSet* { return Bases->Aluno; }, nbEdit,
         [] { Bases->Aluno->FieldByName("END_NUMERO")->SetAsString("88"); },
         "SELECT END_NUMERO FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '23C002'", "88"},
        {"enrolment lock",
         &ReinicioTest::AbreTrancamentos,
         [] { return frmTrancamento->DBNavigator1; },
         []() -> TDataSet* { return Bases->Inf_Trancamento; }, nbEdit,
         [] { Bases->Inf_Trancamento->FieldByName("PERIODOS")->SetAsInteger(3); },
         "SELECT GROUP_CONCAT(PERIODOS) FROM quorvdb.INF_TRANCAMENTO WHERE MATRICULA = '23C003'", "3"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        Dialogos.Responder.Messages.clear();
        std::vector<std::string> semServidor, depois;
        bool editando = false, gravado = false;
        (this->*caso.Abre)([&] {
            TDBNavigator* navegador = caso.Navegador();
            TDataSet* dados = caso.Dados();
            Click(navegador->GetButton(caso.Comeca));
            caso.Digita();
            Servidor("halt");
            Click(navegador->GetButton(nbPost));
            semServidor = Mensagens();
            editando = dados->GetState() == dsEdit || dados->GetState() == dsInsert;
            Servidor("resume");
            Dialogos.Responder.Messages.clear();
            Click(navegador->GetButton(nbPost));
            depois = Mensagens();
            gravado = dados->GetState() == dsBrowse;
        });
        NaJanela = nullptr;
        EXPECT_EQ(semServidor, std::vector<std::string>{naoGravada});
        EXPECT_TRUE(editando);
        EXPECT_EQ(depois, std::vector<std::string>{});
        EXPECT_TRUE(gravado);
        EXPECT_EQ(Guardado(caso.Consulta), caso.Guardado);
        if (frmHistorico->GetVisible()) frmHistorico->Close();
        if (frmCadastro->GetVisible()) frmCadastro->Close();
    }
}

// A lock confirmed while the server is down (of subjects, of the whole
// enrolment, or its reopening) stores nothing: the user is told it was not
// saved, where the client's "Can't connect" error was all he got, and the
// window keeps what was chosen (the subjects checked, the number of periods
// typed, asked for again instead of the default). Once the server answers
// the same command stores it, once.
TEST_F(ReinicioTest, ALockConfirmedWhileTheServerIsDownIsToldAndKeptUntilItIsStored) {
    const std::string naoGravada = "A alteração não foi gravada: não há conexão com o servidor do banco de dados.\r\n"
                                   "O que foi digitado continua na janela; grave de novo quando o servidor responder.";
    const std::string travas = "SELECT GROUP_CONCAT(CONCAT(PERIODOS, STATUS) ORDER BY ITEM) FROM "
                               "quorvdb.INF_TRANCAMENTO WHERE MATRICULA = '23C003'";
    struct Caso {
        const char* Nome;
        // Opens the window as staff do and runs its argument in it.
        void (ReinicioTest::*Abre)(const std::function<void()>&);
        std::function<void()> Comando;
        // What the window keeps of the command once it failed.
        std::function<std::vector<std::string>()> Mantido;
        std::vector<std::string> Esperado;
        std::string Consulta;
        const char* Antes;
        const char* Depois;
    };
    const Caso casos[] = {
        {"subjects", &ReinicioTest::AbreTrancaDisciplinas,
         [this] {
             Dialogos.Responder.MessageAnswers = {mrYes};
             Click(frmTrancaDisciplinas->Trancar);
         },
         [] {
             std::vector<std::string> marcadas;
             TListItems* linhas = frmTrancaDisciplinas->Disciplinas->GetItems();
             for (int i = 0; i < linhas->GetCount(); ++i)
                 if (linhas->GetItem(i)->GetChecked()) marcadas.push_back(linhas->GetItem(i)->GetCaption());
             return marcadas;
         },
         {"DCC201", "EST201"},
         "SELECT GROUP_CONCAT(CONCAT(COD_DISC, ':', STATUS) ORDER BY COD_DISC) FROM quorvdb.NOTAS WHERE "
         "MATRICULA = '24C004' AND COD_DISC IN ('DCC201', 'DCC202', 'EST201')",
         "DCC201:C,DCC202:C,EST201:C", "DCC201:T,DCC202:C,EST201:T"},
        {"enrolment", &ReinicioTest::AbreTrancamentos,
         [this] {
             Dialogos.Responder.InputAnswers = {"2"};
             Click(frmTrancamento->Tranca);
         },
         [this] {
             // Asked again (and cancelled): the question shows what was typed.
             Dialogos.Responder.InputAnswers = {std::nullopt};
             Click(frmTrancamento->Tranca);
             return std::vector<std::string>{Dialogos.Responder.Inputs.back().Value};
         },
         {"2"}, travas, "2A", "2A,2A"},
        {"reopening", &ReinicioTest::AbreTrancamentos, [] { Click(frmTrancamento->Reabre); },
         [] { return std::vector<std::string>{}; }, {}, travas, "2A", "2R"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        CarregaBaseDemo();
        std::vector<std::string> semServidor, mantido, depois;
        std::string antes;
        (this->*caso.Abre)([&] {
            Dialogos.Responder.Messages.clear();
            Servidor("halt");
            caso.Comando();
            semServidor = Mensagens();
            mantido = caso.Mantido();
            Servidor("resume");
            antes = Guardado(caso.Consulta);
            Dialogos.Responder.Messages.clear();
            caso.Comando();
            depois = Mensagens();
        });
        NaJanela = nullptr;
        ASSERT_FALSE(semServidor.empty());
        EXPECT_EQ(semServidor.back(), naoGravada);
        EXPECT_EQ(std::count(semServidor.begin(), semServidor.end(), naoGravada), 1);
        EXPECT_EQ(mantido, caso.Esperado);
        EXPECT_EQ(antes, caso.Antes);
        EXPECT_EQ(std::count(depois.begin(), depois.end(), naoGravada), 0);
        EXPECT_EQ(Guardado(caso.Consulta), caso.Depois);
        if (frmHistorico->GetVisible()) frmHistorico->Close();
        if (frmCadastro->GetVisible()) frmCadastro->Close();
    }
}

// A row in edit comes back after a restart as the row it was, found by its
// key, whatever another client did to the student's rows meanwhile: a row
// that now sorts before it does not take the edit, and when the row itself
// is gone the user is shown what was typed and no other row is written.
TEST_F(ReinicioTest, AfterARestartTheEditReachesItsOwnRowOrNone) {
    const std::string linhas =
        "SELECT GROUP_CONCAT(CONCAT_WS(':', ITEM, MATRICULA, PONTOS) ORDER BY ITEM) FROM quorvdb.INF_VEST WHERE ITEM ";
    // The rows the change and the Post may touch, and the others.
    const std::string tocadas = linhas + "IN (1, 4, 5)", outras = linhas + "NOT IN (1, 4, 5)";
    const std::string outrasAntes = Guardado(outras);
    struct Caso {
        const char* Nome;
        const char* Mudanca;  // made on another connection while the edit waits
        std::vector<std::string> Mensagens;
        const char* Tocadas;
    };
    const Caso casos[] = {
        {"a row moved in before it", "UPDATE quorvdb.INF_VEST SET MATRICULA = '23C002' WHERE ITEM = 1", {},
         "1:23C002:92.00,4:23C002:77.50,5:23C002:66.00"},
        {"its row deleted", "DELETE FROM quorvdb.INF_VEST WHERE ITEM = 4",
         {"A conexão com o banco de dados foi refeita, mas a linha que estava sendo alterada não existe mais. A "
          "alteração não foi gravada em nenhuma linha. O que foi digitado:\r\nPontuação: 77,5"},
         "1:23C001:92.00,5:23C002:66.00"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        CarregaBaseDemo();
        Dialogos.Responder.Messages.clear();
        Escolhe(Jan_Inicial->DadosPessoais1, "23C002");
        ASSERT_TRUE(Bases->INF_VEST->Locate("ITEM", Variant(4), {}));
        Click(frmCadastro->DBNavigator2->GetButton(nbEdit));
        Bases->INF_VEST->FieldByName("PONTOS")->SetAsString("77,5");
        Reinicia();
        ExecutaNoServidor(std::string("-e \"") + caso.Mudanca + "\"");
        Click(frmCadastro->DBNavigator2->GetButton(nbPost));
        EXPECT_EQ(Mensagens(), caso.Mensagens);
        EXPECT_EQ(Bases->INF_VEST->GetState(), dsBrowse);
        EXPECT_EQ(Guardado(tocadas), caso.Tocadas);
        EXPECT_EQ(Guardado(outras), outrasAntes);
        frmCadastro->Close();
    }
}

// A detail row deleted with its navigator after a restart: the first Delete
// makes the connection again and reads the rows again (the current row may
// now be another one), deletes nothing and says so; the second deletes the
// row then selected.
TEST_F(ReinicioTest, AfterARestartADetailRowIsDeletedOnlyOnceSelectedAgain) {
    const std::string relidas = "A conexão com o banco de dados foi refeita e os dados foram lidos de novo. "
                                "Selecione a linha e repita o comando.";
    struct Caso {
        const char* Nome;
        // Opens the window as staff do and runs its argument in it.
        void (ReinicioTest::*Abre)(const std::function<void()>&);
        std::function<TDBNavigator*()> Navegador;
        const char* Consulta;
        const char* Antes;
        const char* Depois;
    };
    const Caso casos[] = {
        {"equivalence note",
         &ReinicioTest::AbreNotaDeEquivalencia,
         [] { return frmEditaObservacao->DBNavigator1; },
         "SELECT COUNT(*) FROM quorvdb.OBS_EQUIVALENCIA WHERE MATRICULA = '24C001' AND COD_EQV = 'EQ1'", "1", "0"},
        {"entrance-exam score",
         &ReinicioTest::AbreNotasDoVestibular,
         [] { return frmCadastro->DBNavigator2; },
         "SELECT COUNT(*) FROM quorvdb.INF_VEST WHERE MATRICULA = '23C002'", "2", "1"},
        {"enrolment lock",
         &ReinicioTest::AbreTrancamentos,
         [] { return frmTrancamento->DBNavigator1; },
         "SELECT COUNT(*) FROM quorvdb.INF_TRANCAMENTO WHERE MATRICULA = '23C003'", "1", "0"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        Dialogos.Responder.Messages.clear();
        std::vector<std::string> primeira, segunda;
        std::string aposPrimeira;
        (this->*caso.Abre)([&] {
            TDBNavigator* navegador = caso.Navegador();
            Reinicia();
            Dialogos.Responder.MessageAnswers = {mrOk};
            Click(navegador->GetButton(nbDelete));
            primeira = Mensagens();
            aposPrimeira = Guardado(caso.Consulta);
            Dialogos.Responder.Messages.clear();
            Dialogos.Responder.MessageAnswers = {mrOk};
            Click(navegador->GetButton(nbDelete));
            segunda = Mensagens();
        });
        NaJanela = nullptr;
        EXPECT_EQ(primeira, std::vector<std::string>{relidas});
        EXPECT_EQ(aposPrimeira, caso.Antes);
        // Only the question of the navigator itself.
        EXPECT_EQ(segunda.size(), 1u);
        EXPECT_EQ(Guardado(caso.Consulta), caso.Depois);
        if (frmHistorico->GetVisible()) frmHistorico->Close();
        if (frmCadastro->GetVisible()) frmCadastro->Close();
    }
}

// On a server whose own mode is lenient the program's session is still
// strict: a value longer than its column is refused, not cut, where a
// session of another program would cut it.
TEST_F(ReinicioTest, OnALenientServerTheSessionStillRefusesAValueThatDoesNotFit) {
    ExecutaNoServidor("-e \"SET GLOBAL sql_mode = ''\"");
    Bases->BD->Disconnect();
    Bases->BD->Connect();
    std::string longo(300, 'x');
    auto query = std::make_unique<TDsQuery>(nullptr);
    query->SetConnection(Bases->BD);
    EXPECT_THROW(ExecutaSQL(query.get(), "UPDATE quorvdb.CAD_ALUNOS SET END_NUMERO = '" + longo +
                                             "' WHERE MATRICULA = '24C002'"),
                 std::exception);
    const std::string antes = Guardado("SELECT END_NUMERO FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24C002'");
    EXPECT_NE(antes, longo.substr(0, 10));
    ExecutaNoServidor("-e \"UPDATE quorvdb.CAD_ALUNOS SET END_NUMERO = '" + longo + "' WHERE MATRICULA = '24C003'\"");
    EXPECT_EQ(Guardado("SELECT END_NUMERO FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24C003'"), longo.substr(0, 10));
    ExecutaNoServidor("-e \"SET GLOBAL sql_mode = DEFAULT\"");
}

// A dialog confirmed while the server is down (a transfer-in registration,
// a subject added to or edited in the catalogue) stores nothing and keeps
// what was typed, the user told it was not saved; once the server answers,
// confirming again stores it, once.
TEST_F(ReinicioTest, ADialogConfirmedWhileTheServerIsDownKeepsWhatWasTypedUntilItIsStored) {
    const std::string naoGravada = "A alteração não foi gravada: não há conexão com o servidor do banco de dados.\r\n"
                                   "O que foi digitado continua na janela; grave de novo quando o servidor responder.";
    TfrmAdicionaEditaDisciplina* const& disciplina = frmAdicionaEditaDisciplina;
    struct Caso {
        const char* Nome;
        TMenuItem* TJan_Inicial::*Comando;
        // The catalogue's button that opens the dialog (none: the command's own window).
        TBitBtn* TfrmCadDisciplinas::*Botao;
        std::function<void()> Preenche;
        std::function<std::vector<std::string>()> Digitado;
        std::function<void()> Confirma;
        std::deque<TModalResult> Respostas;
        const char* Consulta;
        const char* Antes;   // what it reads while the change waits
        const char* Guardado;
    };
    const auto preencheDisciplina = [&disciplina](const char* Codigo, const char* Nome) {
        return [&disciplina, Codigo, Nome] {
            disciplina->CODIGO->SetText("");
            TypeText(disciplina->CODIGO, Codigo);
            disciplina->DISCIPLINA->SetText("");
            TypeText(disciplina->DISCIPLINA, Nome);
        };
    };
    const auto digitadoDisciplina = [&disciplina] {
        return std::vector<std::string>{disciplina->CODIGO->GetText(), disciplina->DISCIPLINA->GetText()};
    };
    const Caso casos[] = {
        {"transfer-in", &TJan_Inicial::MatriculaExOficio, nullptr,
         PreencheTransferencia,
         [] {
             TfrmMatriculaExOficio* janela = frmMatriculaExOficio;
             return std::vector<std::string>{janela->Edit1->GetText(), janela->DataMatricula->GetText(),
                                             janela->CursoSel->GetText(), janela->Edit2->GetText()};
         },
         [] { Click(frmMatriculaExOficio->BitBtn1); }, {mrOk, mrYes},
         "SELECT CONCAT_WS('|', MATRICULA, ANO_MATRICULA, CURSO) FROM quorvdb.CAD_ALUNOS WHERE NOME = 'RUI NOVO'", "",
         "24M004|10/03/2024|M"},
        {"catalogue addition", &TJan_Inicial::CadastrodeDisciplinas1, &TfrmCadDisciplinas::Adiciona,
         preencheDisciplina("TST900", "Nova"), digitadoDisciplina, [&disciplina] { Click(disciplina->BitBtn1); },
         {mrOk}, "SELECT GROUP_CONCAT(NOME) FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO = 'TST900'", "", "Nova"},
        {"catalogue edit", &TJan_Inicial::CadastrodeDisciplinas1, &TfrmCadDisciplinas::BitBtn4,
         preencheDisciplina("MAT110", "Álgebra Linear II"), digitadoDisciplina,
         [&disciplina] { Click(disciplina->BitBtn1); }, {mrOk},
         "SELECT GROUP_CONCAT(NOME) FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO = 'MAT110'", "Álgebra Linear",
         "Álgebra Linear II"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        CarregaBaseDemo();
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.MessageAnswers = caso.Respostas;
        std::vector<std::string> digitado, mantido;
        std::string semServidor;
        int vezes = 0;
        const auto depoisDaFalha = [&] {
            mantido = caso.Digitado();
            Servidor("resume");
            semServidor = Guardado(caso.Consulta);
            caso.Confirma();
        };
        NaJanela = [&](TCustomForm* form) {
            if (form == frmCadDisciplinas) {
                ASSERT_TRUE(Bases->Disciplinas->Locate("CODIGO", Variant("MAT110"), {}));
                Click(frmCadDisciplinas->*caso.Botao);
                frmCadDisciplinas->Close();
                return;
            }
            // The dialog confirmed without the server opens again on what
            // was typed; a window that stays open is confirmed again in place.
            if (++vezes > 1) return depoisDaFalha();
            caso.Preenche();
            digitado = caso.Digitado();
            Servidor("halt");
            caso.Confirma();
            if (form->GetModalResult() == mrNone) depoisDaFalha();
        };
        Escolhe(Jan_Inicial->*caso.Comando);
        NaJanela = nullptr;
        EXPECT_EQ(mantido, digitado);
        EXPECT_EQ(semServidor, caso.Antes);
        const std::vector<std::string> mensagens = Mensagens();
        ASSERT_FALSE(mensagens.empty());
        EXPECT_EQ(mensagens.front(), naoGravada);
        EXPECT_EQ(std::count(mensagens.begin(), mensagens.end(), naoGravada), 1);
        EXPECT_EQ(Guardado(caso.Consulta), caso.Guardado);
        if (frmCadastro->GetVisible()) frmCadastro->Close();
    }
}

// The class dialog of a transcript addition confirmed while the server is
// down stores nothing: the user gets the usual "not saved" message and the
// dialog opens again on what was typed, to be confirmed once the server
// answers, which stores the row once.
TEST_F(ReinicioTest, TheClassDialogConfirmedWhileTheServerIsDownKeepsWhatWasTypedUntilItIsStored) {
    const std::string naoGravada = "A alteração não foi gravada: não há conexão com o servidor do banco de dados.\r\n"
                                   "O que foi digitado continua na janela; grave de novo quando o servidor responder.";
    struct Caso {
        const char* Nome;
        TMenuItem* TJan_Inicial::*Menu;   // the picker's menu item; null: the transcript's Adicionar
        const char* Codigo;
        bool Equivalencia;
        const char* Guardado;
    };
    const Caso casos[] = {
        {"class data", nullptr, "MAT110", false, "1|2020|XY|C"},
        {"equivalence from the optional picker", &TJan_Inicial::Optativa1, "LET101", true, "0|||E"},
    };
    const auto digitado = [] {
        TfrmInsereDadosTurma* dados = frmInsereDadosTurma;
        return std::vector<std::string>{dados->SemestreEscolhido(), dados->Ano->GetText(), dados->Turma->GetText(),
                                        dados->Equiv->GetChecked() ? "E" : "", dados->BitBtn1->GetEnabled() ? "ok" : ""};
    };
    const std::string consulta = "SELECT GROUP_CONCAT(CONCAT_WS('|', SEMESTRE, ANO, TURMA, STATUS)) FROM "
                                 "quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = '";
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        CarregaBaseDemo();
        Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
        ASSERT_TRUE(frmHistorico->GetVisible());
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.MessageAnswers = {mrYes, mrOk, mrYes, mrYes};
        std::vector<std::string> typed, kept;
        std::string semServidor = "?";
        int vezes = 0;
        NaJanela = [&](TCustomForm* form) {
            if (form == frmSelecionaDisciplina) {
                ASSERT_TRUE(Bases->Query3->Locate("COD_DISC", Variant(std::string(caso.Codigo)), {}));
                frmSelecionaDisciplina->GdDBGrid1CellClick(nullptr);
                Click(frmSelecionaDisciplina->BitBtn1);
                frmSelecionaDisciplina->Close();
                return;
            }
            ASSERT_EQ(form, frmInsereDadosTurma);
            TfrmInsereDadosTurma* dados = frmInsereDadosTurma;
            if (++vezes == 1) {
                if (caso.Equivalencia) {
                    Click(dados->Equiv);
                } else {
                    dados->Semestre->SetItemIndex(0);
                    TypeText(dados->Ano, "2020");
                    TypeText(dados->Turma, "xy");
                }
                typed = digitado();
                Servidor("halt");
            } else if (vezes == 2) {
                kept = digitado();
                Servidor("resume");
                semServidor = Guardado(consulta + caso.Codigo + "'");
            }
            Click(dados->BitBtn1);
        };
        if (caso.Menu) {
            Escolhe(Jan_Inicial->*caso.Menu);
        } else {
            VaiPara(caso.Codigo);
            Click(frmHistorico->BitBtn3);
        }
        NaJanela = nullptr;
        EXPECT_EQ(vezes, 2);
        EXPECT_EQ(kept, typed);
        EXPECT_EQ(semServidor, "");
        const std::vector<std::string> mensagens = Mensagens();
        EXPECT_EQ(std::count(mensagens.begin(), mensagens.end(), naoGravada), 1);
        EXPECT_EQ(Guardado(consulta + caso.Codigo + "'"), caso.Guardado);   // one row
    }
}

// A photo pasted into or cut out of the registration record being edited
// counts as typed: after a restart it comes back with the record and the
// Post stores it; a photo the user did not touch is left as the server
// holds it, even when another client changed it meanwhile.
TEST_F(ReinicioTest, APhotoChangedInTheRecordBeingEditedComesBackAfterARestart) {
    struct Caso {
        const char* Nome;
        std::function<void()> Foto;   // what the user does to the photo
        const char* Outro;            // another client's change during the restart
        const char* Guardado;         // the name and the photo's first bytes (hex)
    };
    const Caso casos[] = {
        {"pasted",
         [] {
             TBitmap bitmap;
             bitmap.SetSize(30, 40);
             Clipboard()->Assign(&bitmap);
             frmCadastro->Foto->PastePicture();
         },
         nullptr, "NOVO NOME|424D"},
        {"cut", [] { frmCadastro->Foto->CutPicture(); }, nullptr, "NOVO NOME|NULL"},
        {"untouched", [] {}, "UPDATE quorvdb.CAD_ALUNOS SET FOTO = 'outra' WHERE MATRICULA = '24C002'",
         "NOVO NOME|6F75"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        CarregaBaseDemo();
        Dialogos.Responder.Messages.clear();
        GravaFotoDeTeste(Pasta.Pasta(), "24C002");
        Escolhe(Jan_Inicial->DadosPessoais1, "24C002");
        ASSERT_TRUE(frmCadastro->GetVisible());
        Click(frmCadastro->DBNavigator1->GetButton(nbEdit));
        auto* nome = dynamic_cast<TDBEdit*>(frmCadastro->ControleDoCampo("NOME"));
        nome->SetText("");
        TypeText(nome, "Novo Nome");
        caso.Foto();
        Reinicia();
        if (caso.Outro) ExecutaNoServidor(std::string("-e \"") + caso.Outro + "\"");
        Click(frmCadastro->DBNavigator1->GetButton(nbPost));
        EXPECT_EQ(Mensagens(), std::vector<std::string>{});
        EXPECT_EQ(Bases->Aluno->GetState(), dsBrowse);
        EXPECT_EQ(Guardado("SELECT CONCAT_WS('|', NOME, IFNULL(HEX(LEFT(FOTO, 2)), 'NULL')) FROM quorvdb.CAD_ALUNOS "
                           "WHERE MATRICULA = '24C002'"),
                  caso.Guardado);
        frmCadastro->Close();
    }
}

// The collective CRA run stopped by the server going down is told as
// interrupted and can be started again: once the server answers, the same
// button computes every student's figures.
TEST_F(ReinicioTest, ACollectiveCraRunStoppedByTheServerCanBeStartedAgain) {
    ExecutaNoServidor("-e \"DELETE FROM quorvdb.CRA\"");
    std::string rotulo;
    bool calcularSemServidor = false, cancelarSemServidor = true;
    NaJanela = [&](TCustomForm* form) {
        ASSERT_EQ(form, frmCalculaCRA);
        TfrmCalculaCRA* janela = frmCalculaCRA;
        Click(janela->Coletivo);
        Servidor("halt");
        Click(janela->BitBtn1);
        rotulo = janela->Label1->GetCaption();
        calcularSemServidor = janela->BitBtn1->GetEnabled();
        cancelarSemServidor = janela->BitBtn2->GetEnabled();
        Servidor("resume");
        Click(janela->BitBtn1);
        EXPECT_EQ(janela->Label1->GetCaption(), "Cálculo concluído.");
        janela->Close();
    };
    Escolhe(Jan_Inicial->CalculoDoCRA);
    EXPECT_EQ(Mensagens().size(), 1u);
    EXPECT_EQ(rotulo, "Cálculo interrompido!");
    EXPECT_TRUE(calcularSemServidor);
    EXPECT_FALSE(cancelarSemServidor);
    EXPECT_EQ(Guardado("SELECT COUNT(*) FROM quorvdb.CRA"), Guardado("SELECT COUNT(*) FROM quorvdb.CAD_ALUNOS"));
}

// Figures computed with "Calcular CRA..." (of one student, or of every one)
// whose store lost its answer, the server answering again at once or gone
// with the answer: the user is told that the student's figures may have
// been stored, where he was told that the data could not be read though the
// server had stored them, and they stay owed, to be computed again when the
// transcript is used next.
TEST_F(ReinicioTest, FiguresWhoseStoreLostItsAnswerAreToldMaybeStoredAndStayOwed) {
    const auto aviso = [](const std::string& Numero) {
        return "O CRA e os demais números do aluno \"" + Numero +
               "\" podem ter sido gravados: a conexão com o servidor do banco de dados caiu antes que ele "
               "respondesse.\r\nEles serão calculados de novo no próximo uso do histórico do aluno, ou calcule-os "
               "de novo quando o servidor responder.";
    };
    TConexaoPeloCorte corte;
    for (const char* numero : {"23C002", ""})
        for (const bool caiu : {false, true}) {
            SCOPED_TRACE(std::string(*numero ? "one student" : "every student") +
                         (caiu ? ", the server down with the answer" : ", the server answering"));
            // The first student of the collective run.
            const std::string aluno = *numero ? numero : "23C001";
            ExecutaNoServidor("-e \"REPLACE INTO quorvdb.CRA (MATRICULA, CRA, MEDIA) VALUES ('" + aluno +
                              "', 1, 1)\"");
            FigurasAtualizadas(aluno);
            Dialogos.Responder.Messages.clear();
            const int cortes = corte.Corte.Cuts();
            NaJanela = [&](TCustomForm* form) {
                ASSERT_EQ(form, frmCalculaCRA);
                TfrmCalculaCRA* janela = frmCalculaCRA;
                if (*numero) {
                    Click(janela->Individual);
                    janela->Edit1->SetText("");
                    TypeText(janela->Edit1, numero);
                } else {
                    Click(janela->Individual);
                    Click(janela->Coletivo);
                }
                corte.Corta("UPDATE quorvdb.CRA SET", caiu);
                Click(janela->BitBtn1);
                janela->Close();
            };
            Escolhe(Jan_Inicial->CalculoDoCRA);
            NaJanela = nullptr;
            corte.Retoma();
            EXPECT_EQ(corte.Corte.Cuts(), cortes + 1);
            EXPECT_EQ(Mensagens(), std::vector<std::string>{aviso(aluno)});
            EXPECT_TRUE(FigurasPendentes(aluno));
            // Stored by the server before the answer was lost.
            EXPECT_NE(Guardado("SELECT CONCAT_WS(' ', CRA, MEDIA) FROM quorvdb.CRA WHERE MATRICULA = '" + aluno + "'"),
                      "1 1");
            FigurasAtualizadas(aluno);
        }
}

// The bulk photo load started while the server does not answer tells that
// nothing was stored, with the summary of what was; once the server
// answers, the same button stores the photo.
TEST_F(ReinicioTest, APhotoLoadWhileTheServerIsDownIsToldAndLoadsOnceItAnswers) {
    GravaFotoDeTeste(Pasta.Pasta(), "24C002");
    const std::filesystem::path fotos = Pasta.Pasta() / "fotos";
    std::filesystem::create_directory(fotos);
    std::filesystem::copy_file(Pasta.Pasta() / "foto.jpg", fotos / "24C001.jpg");
    ExecutaNoServidor("-e \"UPDATE quorvdb.CAD_ALUNOS SET FOTO = NULL WHERE MATRICULA = '24C001'\"");
    std::string semServidor, comServidor;
    NaJanela = [&](TCustomForm* form) {
        ASSERT_EQ(form, frmCarregaFotos);
        Dialogos.Responder.FolderAnswers.push_back(fotos.string());
        Click(frmCarregaFotos->Diretorio->GetButton());
        Servidor("halt");
        Click(frmCarregaFotos->Carrega);
        semServidor = frmCarregaFotos->Label2->GetCaption();
        Servidor("resume");
        Click(frmCarregaFotos->Carrega);
        comServidor = frmCarregaFotos->Label2->GetCaption();
        frmCarregaFotos->Close();
    };
    Escolhe(Jan_Inicial->CarregarFotos1);
    const std::vector<std::string> mensagens = Mensagens();
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0].rfind("A alteração não foi gravada: não há conexão", 0), 0u) << mensagens[0];
    EXPECT_EQ(semServidor, "Fotos carregadas: 0.");
    EXPECT_EQ(comServidor, "Fotos carregadas: 1.");
    EXPECT_EQ(Guardado("SELECT HEX(LEFT(FOTO, 2)) FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24C001'"), "FFD8");
}

// A command that only reads (the search, the catalogue, the sorting and
// printing of a transcript, the subject lock window's list, the ID card
// window's choice of a student) chosen while the server does not answer
// tells so in the application's words, where the client library's error
// came out; the transcript keeps what it shows. Once the server answers,
// the same command works.
TEST_F(ReinicioTest, AReadWhileTheServerIsDownIsToldAndWorksOnceItAnswers) {
    const std::string naoLido = "Os dados não puderam ser lidos: não há conexão com o servidor do banco de dados.\r\n"
                                "Repita o comando quando o servidor responder.";
    // A student with a photo and an active enrolment, whose card can be chosen.
    GravaFotoDeTeste(Pasta.Pasta(), "24C002");
    ExecutaNoServidor("-e \"UPDATE quorvdb.CAD_ALUNOS SET STATUS = 'A' WHERE MATRICULA = '24C002'\"");
    int linhas = 0;
    struct Comando {
        const char* Nome;
        const char* Historico;   // the transcript open before the command, if any
        std::function<void()> Executa;
        std::function<void()> Confere;   // once the command ran with the server up
    };
    const Comando comandos[] = {
        {"search", nullptr, [this] { Escolhe(Jan_Inicial->DadosPessoais1, "24C002"); },
         [] {
             EXPECT_TRUE(frmCadastro->GetVisible());
             EXPECT_EQ(Bases->Aluno->FieldByName("MATRICULA")->GetAsString(), "24C002");
         }},
        {"catalogue", nullptr,
         [this, &linhas] {
             linhas = 0;
             NaJanela = [&linhas](TCustomForm* form) {
                 ASSERT_EQ(form, frmCadDisciplinas);
                 linhas = Bases->Disciplinas->GetRecordCount();
                 form->Close();
             };
             Escolhe(Jan_Inicial->CadastrodeDisciplinas1);
             NaJanela = nullptr;
         },
         [&linhas] { EXPECT_GT(linhas, 0); }},
        {"transcript sort", "23C003",
         // As the popup menu's click runs it.
         [] { GuardedCall(frmHistorico->pmOrdemDisciplina, [] { frmHistorico->pmOrdemDisciplina->Click(); }); },
         [] { EXPECT_EQ(Bases->Query2->FieldByName("NOME")->GetAsString(), "Álgebra Linear"); }},
        {"transcript print", "23C003", [] { Click(frmHistorico->BitBtn4); },
         [] { EXPECT_GT(frmHistorico->rpHistorico->EMFPages->GetCount(), 0); }},
        {"subject lock list", "24C004",
         [this, &linhas] {
             linhas = 0;
             NaJanela = [&linhas](TCustomForm* form) {
                 ASSERT_EQ(form, frmTrancaDisciplinas);
                 linhas = frmTrancaDisciplinas->Disciplinas->GetItems()->GetCount();
                 Click(frmTrancaDisciplinas->BitBtn2);
             };
             Escolhe(Jan_Inicial->TrancarDisc);
             NaJanela = nullptr;
         },
         [&linhas] { EXPECT_GT(linhas, 0); }},
        {"ID card student", nullptr,
         [this, &linhas] {
             NaJanela = [&linhas](TCustomForm* form) {
                 ASSERT_EQ(form, frmImprimeCarteraEstudantil);
                 TfrmImprimeCarteraEstudantil* janela = frmImprimeCarteraEstudantil;
                 Click(janela->ImprimeSelecionados);
                 janela->Edit1->SetText("");
                 TypeText(janela->Edit1, "24C002");
                 Click(janela->AdMatricula);
                 linhas = janela->AlunosSelecionados->GetItems()->GetCount();
                 janela->Close();
             };
             Escolhe(Jan_Inicial->ImprCarteiraEstudante);
             NaJanela = nullptr;
         },
         [&linhas] { EXPECT_EQ(linhas, 1); }},
    };
    for (const Comando& comando : comandos) {
        SCOPED_TRACE(comando.Nome);
        if (comando.Historico) Escolhe(Jan_Inicial->HistricoEscolar1, comando.Historico);
        const std::string nome = comando.Historico ? frmHistorico->DBEdit2->GetText() : "";
        Dialogos.Responder.Messages.clear();
        Servidor("halt");
        comando.Executa();
        EXPECT_EQ(Mensagens(), std::vector<std::string>{naoLido});
        EXPECT_FALSE(frmCadastro->GetVisible());
        if (comando.Historico) {
            EXPECT_TRUE(frmHistorico->GetVisible());
            EXPECT_EQ(frmHistorico->DBEdit2->GetText(), nome);
        }
        Servidor("resume");
        Dialogos.Responder.Messages.clear();
        comando.Executa();
        EXPECT_EQ(Mensagens(), std::vector<std::string>{});
        comando.Confere();
        if (frmHistorico->GetVisible()) frmHistorico->Close();
        if (frmCadastro->GetVisible()) frmCadastro->Close();
    }
}

// The catalogue's list read again with its navigator while the server is
// down: the user is told, and the list keeps the subjects it shows, where it
// was emptied (its dataset closed, and the navigator's button with it) until
// another command read it; once the server answers, the same button reads it
// again.
TEST_F(ReinicioTest, TheCatalogueRefreshedWhileTheServerIsDownKeepsItsList) {
    int antes = 0, durante = -1, depois = -1;
    std::vector<std::string> avisos;
    NaJanela = [&](TCustomForm* form) {
        ASSERT_EQ(form, frmCadDisciplinas);
        TDsQuery* disciplinas = Bases->Disciplinas;
        TNavButton* releitura = frmCadDisciplinas->DBNavigator1->GetButton(nbRefresh);
        antes = disciplinas->GetRecordCount();
        Servidor("halt");
        Click(releitura);
        if (disciplinas->GetActive()) durante = disciplinas->GetRecordCount();
        avisos = Mensagens();
        Dialogos.Responder.Messages.clear();
        Servidor("resume");
        if (releitura->GetEnabled()) Click(releitura);
        if (disciplinas->GetActive()) depois = disciplinas->GetRecordCount();
        form->Close();
    };
    Escolhe(Jan_Inicial->CadastrodeDisciplinas1);
    NaJanela = nullptr;
    EXPECT_GT(antes, 0);
    EXPECT_EQ(avisos, std::vector<std::string>{"Os dados não puderam ser lidos: não há conexão com o servidor do "
                                               "banco de dados.\r\nRepita o comando quando o servidor responder."});
    EXPECT_EQ(durante, antes);
    EXPECT_EQ(depois, antes);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
}

// A grade stored just before the server goes down, its figures not yet
// computed: the user is told the change was stored and the figures were
// not brought up to date, for want of the server; once it answers, the
// transcript opened again computes them first and shows them, where it
// showed (and printed) the figures from before the change for good.
TEST_F(ReinicioTest, FiguresThatMissedAStoredGradeAreComputedWhenTheTranscriptOpensAgain) {
    const std::string cra = "SELECT CAST(CRA AS CHAR) FROM quorvdb.CRA WHERE MATRICULA = '23C003'";
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    const std::string antes = Guardado(cra);
    NaJanela = [](TCustomForm* form) {
        ASSERT_EQ(form, frmEditaHistorico);
        TfrmEditaHistorico* editor = frmEditaHistorico;
        Click(editor->DBNavigator1->GetButton(nbEdit));
        editor->DBEditNota->SetText("");
        TypeText(editor->DBEditNota, "10");
        Click(editor->DBNavigator1->GetButton(nbPost));
        Servidor("halt");
        editor->Close();
    };
    VaiPara("MAT101");
    Click(frmHistorico->BitBtn1);
    NaJanela = nullptr;
    EXPECT_EQ(Mensagens(), std::vector<std::string>{
                               "As alterações foram gravadas, mas o CRA e o histórico não puderam ser atualizados:\r\n"
                               "não há conexão com o servidor do banco de dados. Eles serão atualizados no próximo uso "
                               "do histórico do aluno, quando o servidor responder."});
    Servidor("resume");
    EXPECT_EQ(Guardado("SELECT NOTA FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'"), "10");
    EXPECT_EQ(Guardado(cra), antes);
    frmHistorico->Close();
    Dialogos.Responder.Messages.clear();

    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    const std::string depois = Guardado(cra);
    EXPECT_NE(depois, antes);
    EXPECT_DOUBLE_EQ(Bases->Query1->FieldByName("CRA")->GetAsFloat(), std::stod(depois));
}

// A transcript row or a catalogue subject removed while the server is down
// (gone before the command, or while its question was asked) is not
// removed: the user gets the usual message for a change not saved, where
// the client's error was all he got, and the row stays listed. Once the
// server answers, the same command on it removes that row, and only it.
TEST_F(ReinicioTest, ARemovalWhileTheServerIsDownIsToldAndTheRowRemovedOnceItAnswers) {
    const std::string naoGravada = "A alteração não foi gravada: não há conexão com o servidor do banco de dados.\r\n"
                                   "O que foi digitado continua na janela; grave de novo quando o servidor responder.";
    struct Janela {
        const char* Nome;
        // Opens the window as staff do on the row and runs its argument in it.
        std::function<void(const std::function<void()>&)> Abre;
        std::function<void()> Remove;
        std::function<bool()> Listada;   // the row is still listed
        std::string Consulta;            // the row and its neighbours as stored
        const char* Antes;
        const char* Depois;
    };
    ExecutaNoServidor("-e \"INSERT INTO quorvdb.CAD_DISCIPLINAS (CODIGO, NOME, APELIDO, CH, CR) VALUES ('TST901', "
                      "'Zeta Um', 'Z1', 30, 2), ('TST902', 'Zeta Dois', 'Z2', 30, 2)\"");
    const Janela janelas[] = {
        {"transcript row",
         [this](const std::function<void()>& Acao) {
             Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
             VaiPara("FIS101");
             Acao();
             frmHistorico->Close();
         },
         [] { Click(frmHistorico->BitBtn2); },
         [] { return Bases->Query2->Locate("COD_DISC;STATUS", VarArrayOf({"FIS101", "Aprovado"}), {}); },
         "SELECT GROUP_CONCAT(COD_DISC ORDER BY COD_DISC) FROM quorvdb.NOTAS WHERE MATRICULA = '23C003'",
         "DCC101,DCC102,FIS101,MAT101,MAT102", "DCC101,DCC102,MAT101,MAT102"},
        {"catalogue subject",
         [this](const std::function<void()>& Acao) {
             NaJanela = [&Acao](TCustomForm* form) {
                 ASSERT_EQ(form, frmCadDisciplinas);
                 ASSERT_TRUE(Bases->Disciplinas->Locate("CODIGO", Variant("TST901"), {}));
                 Acao();
                 frmCadDisciplinas->Close();
             };
             Escolhe(Jan_Inicial->CadastrodeDisciplinas1);
             NaJanela = nullptr;
         },
         [] { Click(frmCadDisciplinas->BitBtn2); },
         [] { return Bases->Disciplinas->Locate("CODIGO", Variant("TST901"), {}); },
         "SELECT GROUP_CONCAT(CODIGO ORDER BY CODIGO) FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO LIKE 'TST90%'",
         "TST901,TST902", "TST902"},
    };
    for (const Janela& janela : janelas) {
        for (const bool naPergunta : {false, true}) {
            SCOPED_TRACE(std::string(janela.Nome) + (naPergunta ? ", at the question" : ", before the command"));
            std::vector<std::string> semServidor, depois;
            bool listada = false;
            std::string guardadoSemServidor;
            janela.Abre([&] {
                Dialogos.Responder.Messages.clear();
                Dialogos.Responder.MessageAnswers = {mrYes, mrOk};
                if (naPergunta)
                    Dialogos.Responder.OnMessage = [](const TMessageRequest&) { Servidor("halt"); };
                else
                    Servidor("halt");
                janela.Remove();
                Dialogos.Responder.OnMessage = nullptr;
                semServidor = Mensagens();
                listada = janela.Listada();
                Servidor("resume");
                guardadoSemServidor = Guardado(janela.Consulta);
                Dialogos.Responder.Messages.clear();
                Dialogos.Responder.MessageAnswers = {mrYes};
                janela.Remove();
                depois = Mensagens();
            });
            ASSERT_FALSE(semServidor.empty());
            EXPECT_EQ(semServidor.back(), naoGravada);
            EXPECT_EQ(std::count(semServidor.begin(), semServidor.end(), naoGravada), 1);
            EXPECT_TRUE(listada);
            EXPECT_EQ(guardadoSemServidor, janela.Antes);
            // Asked once more, about the same row, and removed.
            ASSERT_EQ(depois.size(), 1u);
            EXPECT_NE(depois[0].find(janela.Nome[0] == 't' ? "Física" : "Zeta Um"), std::string::npos) << depois[0];
            EXPECT_EQ(Guardado(janela.Consulta), janela.Depois);
            CarregaBaseDemo();
            ExecutaNoServidor("-e \"INSERT INTO quorvdb.CAD_DISCIPLINAS (CODIGO, NOME, APELIDO, CH, CR) VALUES "
                              "('TST901', 'Zeta Um', 'Z1', 30, 2), ('TST902', 'Zeta Dois', 'Z2', 30, 2)\"");
        }
    }
}

// The message of a change not saved for want of the server.
const char* const NaoGravada =
    "A alteração não foi gravada: não há conexão com o servidor do banco de dados.\r\nO que foi digitado continua "
    "na janela; grave de novo quando o servidor responder.";
// The message of a change sent as the connection fell, the server not
// answering since: it may have been stored.
const char* const TalvezGravada =
    "A alteração pode ter sido gravada: a conexão com o servidor do banco de dados caiu enquanto ela era enviada, e "
    "o servidor ainda não responde.\r\nO que foi digitado continua na janela; quando o servidor responder, grave de "
    "novo: o que já estiver gravado não será gravado outra vez.";

// Works a dialog that opens again after each failed confirmation: the first
// time Preenche fills it (and arms what is to happen), the second time Retoma
// runs, each time confirmed with Confirma; a third opening is cancelled.
void ConfirmaAteGravar(TCustomForm* Dialogo, int& Vezes, const std::function<void()>& Preenche,
                       const std::function<void()>& Retoma, TBitBtn* Confirma) {
    if (++Vezes == 1) {
        Preenche();
    } else if (Vezes == 2) {
        Retoma();
    } else {
        Dialogo->SetModalResult(mrCancel);
        return;
    }
    Click(Confirma);
}

// The store of one photo of a bulk load whose answer the server never sent
// is made: once the server answers, the photo is found stored and counted
// with the others, and the loading goes on with the next file, where the
// summary counted one photo too few and the user was told nothing was
// saved. With the server down with the answer the user is told, and the
// summary says, that that photo may have been stored (where both told it
// not saved), and the same button once the server answers stores and
// counts both.
TEST_F(ReinicioTest, APhotoWhoseAnswerWasLostIsCountedLoaded) {
    const std::string FotoIncerta = "A foto do aluno \"23C002\" pode ter sido gravada: a conexão com o servidor do "
                                    "banco de dados caiu antes que ele respondesse.\r\nAs fotos seguintes não foram "
                                    "carregadas; carregue de novo quando o servidor responder.";
    const std::filesystem::path fotos = PastaDeDuasFotos();
    TConexaoPeloCorte corte;
    for (const bool caiu : {false, true}) {
        SCOPED_TRACE(caiu ? "the server down with the answer" : "the server answering");
        ExecutaNoServidor("-e \"UPDATE quorvdb.CAD_ALUNOS SET FOTO = NULL WHERE MATRICULA IN ('23C002', '24C001')\"");
        Dialogos.Responder.Messages.clear();
        const int cortes = corte.Corte.Cuts();
        std::string primeira, segunda;
        NaJanela = [&](TCustomForm* form) {
            ASSERT_EQ(form, frmCarregaFotos);
            Dialogos.Responder.FolderAnswers.push_back(fotos.string());
            Click(frmCarregaFotos->Diretorio->GetButton());
            // The first store, 23C002's.
            corte.Corta("UPDATE ", caiu);
            Click(frmCarregaFotos->Carrega);
            primeira = frmCarregaFotos->Label2->GetCaption();
            if (caiu) {
                corte.Retoma();
                Click(frmCarregaFotos->Carrega);
                segunda = frmCarregaFotos->Label2->GetCaption();
            }
            frmCarregaFotos->Close();
        };
        Escolhe(Jan_Inicial->CarregarFotos1);
        NaJanela = nullptr;
        corte.Retoma();
        EXPECT_EQ(corte.Corte.Cuts(), cortes + 1);
        EXPECT_EQ(Mensagens(), caiu ? std::vector<std::string>{FotoIncerta} : std::vector<std::string>{});
        EXPECT_EQ(primeira, caiu ? "Fotos carregadas: 0. A foto do aluno \"23C002\" pode ter sido gravada: a conexão "
                                   "caiu antes da resposta."
                                 : "Fotos carregadas: 2.");
        EXPECT_EQ(segunda, caiu ? "Fotos carregadas: 2." : "");
        EXPECT_EQ(Guardado("SELECT GROUP_CONCAT(HEX(LEFT(FOTO, 2)) ORDER BY MATRICULA) FROM quorvdb.CAD_ALUNOS "
                           "WHERE MATRICULA IN ('23C002', '24C001')"),
                  "FFD8,FFD8");
    }
}

// A bulk photo load the server leaves partway, going down after the first
// photo was stored, while the second student's row is read: the summary
// counts the photo stored, and only it, the user is told the rest was not
// saved, and the list marks the first photo alone; once the server answers,
// the same button stores and counts both.
TEST_F(ReinicioTest, APhotoLoadTheServerLeavesPartwayCountsWhatWasStored) {
    const std::filesystem::path fotos = PastaDeDuasFotos();
    ExecutaNoServidor("-e \"UPDATE quorvdb.CAD_ALUNOS SET FOTO = NULL WHERE MATRICULA IN ('23C002', '24C001')\"");
    const auto guardadas = [] {
        return Guardado("SELECT GROUP_CONCAT(MATRICULA ORDER BY MATRICULA) FROM quorvdb.CAD_ALUNOS WHERE MATRICULA "
                        "IN ('23C002', '24C001') AND HEX(LEFT(FOTO, 2)) = 'FFD8'");
    };
    TConexaoPeloCorte corte;
    std::string parcial, marcadas, guardadasParcial, depois;
    NaJanela = [&](TCustomForm* form) {
        ASSERT_EQ(form, frmCarregaFotos);
        Dialogos.Responder.FolderAnswers.push_back(fotos.string());
        Click(frmCarregaFotos->Diretorio->GetButton());
        corte.Corta("WHERE MATRICULA = \"24C001\"", true);
        Click(frmCarregaFotos->Carrega);
        parcial = frmCarregaFotos->Label2->GetCaption();
        TListItems* linhas = frmCarregaFotos->ListaDeFotos->GetItems();
        for (int i = 0; i < linhas->GetCount(); ++i)
            marcadas += linhas->GetItem(i)->GetCaption() + ":" + std::to_string(linhas->GetItem(i)->GetImageIndex()) +
                        ",";
        corte.Retoma();
        guardadasParcial = guardadas();
        Click(frmCarregaFotos->Carrega);
        depois = frmCarregaFotos->Label2->GetCaption();
        frmCarregaFotos->Close();
    };
    Escolhe(Jan_Inicial->CarregarFotos1);
    NaJanela = nullptr;
    corte.Retoma();
    EXPECT_EQ(corte.Corte.Cuts(), 1);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{NaoGravada});
    EXPECT_EQ(parcial, "Fotos carregadas: 1.");
    EXPECT_EQ(guardadasParcial, "23C002");
    EXPECT_EQ(marcadas, "23C002:" + std::to_string(ImagemTemFoto) + ",24C001:-1,");
    EXPECT_EQ(depois, "Fotos carregadas: 2.");
    EXPECT_EQ(guardadas(), "23C002,24C001");
}

// A server restarted while the question of a transcript row's removal is
// open takes with the connection the copy of the rows the row is checked
// against: nothing is removed, the transcript is read again and the user
// told to choose the row again (not shown the server's error of a table
// gone); the same command then removes it.
TEST_F(ReinicioTest, ATranscriptRowConfirmedAcrossARestartIsRemovedOnceChosenAgain) {
    const std::string consulta = "SELECT COUNT(*) FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'";
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    VaiPara("MAT101");
    Dialogos.Responder.MessageAnswers = {mrYes};
    Dialogos.Responder.OnMessage = [feito = false](const TMessageRequest&) mutable {
        if (!feito) Reinicia();
        feito = true;
    };
    Click(frmHistorico->BitBtn2);
    Dialogos.Responder.OnMessage = nullptr;
    std::vector<std::string> mensagens = Mensagens();
    ASSERT_EQ(mensagens.size(), 2u);
    EXPECT_EQ(mensagens[1], "A conexão com o banco de dados foi refeita e o histórico foi reaberto. Selecione a "
                            "disciplina e repita o comando.");
    EXPECT_EQ(Guardado(consulta), "1");
    Dialogos.Responder.Messages.clear();
    Dialogos.Responder.MessageAnswers = {mrYes};
    VaiPara("MAT101");
    Click(frmHistorico->BitBtn2);
    EXPECT_EQ(Mensagens().size(), 1u);
    EXPECT_EQ(Guardado(consulta), "0");
}

// A removal whose answer the server never sent (a catalogue subject, a
// transcript row, an entrance-exam score) is made: once the server
// answers, the row is found gone and the removal is done, without a
// message, where the user was told nothing was saved.
TEST_F(ReinicioTest, ARemovalWhoseAnswerWasLostIsDone) {
    TConexaoPeloCorte corte;
    struct Caso {
        const char* Nome;
        std::function<void()> Remove;   // with the cut armed
        const char* Consulta;           // counts the row
    };
    const Caso casos[] = {
        {"catalogue subject",
         [this] { RemoveDoCatalogo("MAT110"); },
         "SELECT COUNT(*) FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO = 'MAT110'"},
        {"transcript row",
         [this] {
             Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
             VaiPara("MAT101");
             Click(frmHistorico->BitBtn2);
             frmHistorico->Close();
         },
         "SELECT COUNT(*) FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'"},
        {"entrance-exam score",
         [this] { AbreNotasDoVestibular([] { Click(frmCadastro->DBNavigator2->GetButton(nbDelete)); }); },
         "SELECT COUNT(*) FROM quorvdb.INF_VEST WHERE MATRICULA = '23C002'"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        CarregaBaseDemo();
        const int antes = std::stoi(Guardado(caso.Consulta));
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.MessageAnswers = {mrYes};
        const int cortes = corte.Corte.Cuts();
        corte.Corta("\x03" "COMMIT", false);
        caso.Remove();
        NaJanela = nullptr;
        if (frmCadastro->GetVisible()) frmCadastro->Close();
        EXPECT_EQ(corte.Corte.Cuts(), cortes + 1);
        // Only the question.
        EXPECT_EQ(Mensagens().size(), 1u);
        EXPECT_EQ(std::stoi(Guardado(caso.Consulta)), antes - 1);
    }
}

// A change whose statement the server ran but whose answer never reached the
// program (the link cut right after the server answered: the transfer-in
// registration, the commit of a lock of subjects, of an enrolment or of its
// reopening, or of a catalogue edit, a catalogue addition, a transcript
// addition) is stored once. When the server answers at once it is found
// stored and done, without the "not saved" message; when the server went
// down with the answer, the user is told, and the same command once it is
// back finds it stored instead of storing it again.
TEST_F(ReinicioTest, AChangeWhoseAnswerWasLostIsStoredOnce) {
    const std::string naoGravada = NaoGravada;
    TConexaoPeloCorte corte;
    // Arma cuts the link once the statement ran; Retoma, run when the
    // command failed, brings the server back when it went down.
    using TAcao = std::function<void()>;
    struct Caso {
        const char* Nome;
        const char* Pedido;   // what the cut request holds
        std::function<void(const TAcao& Arma, const TAcao& Retoma)> Executa;
        std::string Consulta;
        const char* Guardado;
    };
    const auto adicionaNaTurma = [this](const char* Codigo, bool Equivalencia) {
        return [this, Codigo, Equivalencia](const TAcao& Arma, const TAcao& Retoma) {
            Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
            ASSERT_TRUE(frmHistorico->GetVisible());
            int vezes = 0;
            NaJanela = [&](TCustomForm* form) {
                ASSERT_EQ(form, frmInsereDadosTurma);
                TfrmInsereDadosTurma* dados = frmInsereDadosTurma;
                ConfirmaAteGravar(
                    form, vezes,
                    [&] {
                        if (Equivalencia) {
                            Click(dados->Equiv);
                        } else {
                            dados->Semestre->SetItemIndex(0);
                            TypeText(dados->Ano, "2020");
                            TypeText(dados->Turma, "xy");
                        }
                        Arma();
                    },
                    Retoma, dados->BitBtn1);
            };
            VaiPara(Codigo);
            Click(frmHistorico->BitBtn3);
            NaJanela = nullptr;
            frmHistorico->Close();
        };
    };
    // A command of the enrolment lock window, given again once the server is
    // back when the user was told it was not saved.
    const auto noTrancamento = [this, &naoGravada](std::function<void()> Comando) {
        return [this, &naoGravada, Comando](const TAcao& Arma, const TAcao& Retoma) {
            AbreTrancamentos([&] {
                Arma();
                Comando();
                const std::vector<std::string> mensagens = Mensagens();
                if (std::find(mensagens.begin(), mensagens.end(), naoGravada) == mensagens.end() &&
                    std::find(mensagens.begin(), mensagens.end(), TalvezGravada) == mensagens.end())
                    return;
                Retoma();
                Comando();
            });
            NaJanela = nullptr;
            if (frmCadastro->GetVisible()) frmCadastro->Close();
        };
    };
    // The catalogue's dialog opened by Botao on subject Atual, given the
    // code and name, confirmed until stored.
    const auto noCatalogo = [this](TBitBtn* TfrmCadDisciplinas::*Botao, const char* Atual, const char* Codigo,
                                   const char* Nome) {
        return [this, Botao, Atual, Codigo, Nome](const TAcao& Arma, const TAcao& Retoma) {
            int vezes = 0;
            NaJanela = [&](TCustomForm* form) {
                if (form == frmCadDisciplinas) {
                    ASSERT_TRUE(Bases->Disciplinas->Locate("CODIGO", Variant(std::string(Atual)), {}));
                    Click(frmCadDisciplinas->*Botao);
                    frmCadDisciplinas->Close();
                    return;
                }
                ASSERT_EQ(form, frmAdicionaEditaDisciplina);
                TfrmAdicionaEditaDisciplina* dialogo = frmAdicionaEditaDisciplina;
                ConfirmaAteGravar(
                    form, vezes,
                    [&] {
                        dialogo->CODIGO->SetText("");
                        TypeText(dialogo->CODIGO, Codigo);
                        dialogo->DISCIPLINA->SetText("");
                        TypeText(dialogo->DISCIPLINA, Nome);
                        Arma();
                    },
                    Retoma, dialogo->BitBtn1);
            };
            Escolhe(Jan_Inicial->CadastrodeDisciplinas1);
            NaJanela = nullptr;
        };
    };
    const Caso casos[] = {
        {"transfer-in", "INSERT INTO quorvdb.CAD_ALUNOS",
         [this](const TAcao& Arma, const TAcao& Retoma) {
             NaJanela = [&](TCustomForm* form) {
                 ASSERT_EQ(form, frmMatriculaExOficio);
                 TfrmMatriculaExOficio* janela = frmMatriculaExOficio;
                 PreencheTransferencia();
                 Arma();
                 Click(janela->BitBtn1);
                 if (form->GetModalResult() != mrNone) return;
                 Retoma();
                 Click(janela->BitBtn1);
                 if (form->GetModalResult() == mrNone) form->SetModalResult(mrCancel);
             };
             Escolhe(Jan_Inicial->MatriculaExOficio);
             NaJanela = nullptr;
             // The record that opens is the one stored.
             EXPECT_EQ(frmMatriculaExOficio->Edit2->GetText(), "24M004");
             if (frmCadastro->GetVisible()) frmCadastro->Close();
         },
         "SELECT GROUP_CONCAT(CONCAT_WS('|', MATRICULA, ANO_MATRICULA, CURSO)) FROM quorvdb.CAD_ALUNOS WHERE "
         "NOME = 'RUI NOVO'",
         "24M004|10/03/2024|M"},
        {"enrolment lock", "\x03" "COMMIT",
         noTrancamento([this] {
             Dialogos.Responder.InputAnswers = {"2"};
             Click(frmTrancamento->Tranca);
         }),
         "SELECT GROUP_CONCAT(CONCAT(PERIODOS, STATUS) ORDER BY ITEM) FROM quorvdb.INF_TRANCAMENTO WHERE MATRICULA = "
         "'23C003'",
         "2A,2A"},
        {"subject lock", "\x03" "COMMIT",
         [this](const TAcao& Arma, const TAcao& Retoma) {
             AbreTrancaDisciplinas([&] {
                 Arma();
                 Dialogos.Responder.MessageAnswers = {mrYes};
                 Click(frmTrancaDisciplinas->Trancar);
                 if (!frmTrancaDisciplinas->GetVisible()) return;
                 Retoma();
                 Dialogos.Responder.MessageAnswers = {mrYes};
                 Click(frmTrancaDisciplinas->Trancar);
             });
             NaJanela = nullptr;
             if (frmHistorico->GetVisible()) frmHistorico->Close();
         },
         "SELECT GROUP_CONCAT(CONCAT(COD_DISC, ':', STATUS) ORDER BY COD_DISC) FROM quorvdb.NOTAS WHERE "
         "MATRICULA = '24C004' AND COD_DISC IN ('DCC201', 'DCC202', 'EST201')",
         "DCC201:T,DCC202:C,EST201:T"},
        {"enrolment reopening", "\x03" "COMMIT", noTrancamento([] { Click(frmTrancamento->Reabre); }),
         "SELECT GROUP_CONCAT(CONCAT(PERIODOS, STATUS, REABRIU_EM IS NOT NULL) ORDER BY ITEM) FROM "
         "quorvdb.INF_TRANCAMENTO WHERE MATRICULA = '23C003'",
         "2R1"},
        {"catalogue addition", "INSERT INTO CAD_DISCIPLINAS",
         noCatalogo(&TfrmCadDisciplinas::Adiciona, "MAT110", "TST900", "Nova"),
         "SELECT GROUP_CONCAT(NOME) FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO = 'TST900'", "Nova"},
        {"catalogue edit", "\x03" "COMMIT",
         noCatalogo(&TfrmCadDisciplinas::BitBtn4, "MAT110", "MAT110", "Álgebra Linear II"),
         "SELECT GROUP_CONCAT(NOME) FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO = 'MAT110'", "Álgebra Linear II"},
        {"transcript addition", "INSERT INTO quorvdb.NOTAS", adicionaNaTurma("MAT110", false),
         "SELECT GROUP_CONCAT(CONCAT_WS('|', SEMESTRE, ANO, TURMA, STATUS)) FROM quorvdb.NOTAS WHERE MATRICULA = "
         "'23C003' AND COD_DISC = 'MAT110'",
         "1|2020|XY|C"},
        {"transcript equivalence", "INSERT INTO quorvdb.NOTAS", adicionaNaTurma("MAT110", true),
         "SELECT GROUP_CONCAT(CONCAT_WS('|', SEMESTRE, ANO, TURMA, STATUS)) FROM quorvdb.NOTAS WHERE MATRICULA = "
         "'23C003' AND COD_DISC = 'MAT110'",
         "0|||E"},
    };
    for (const bool caiu : {false, true}) {
        for (const Caso& caso : casos) {
            SCOPED_TRACE(std::string(caso.Nome) + (caiu ? ", the server down with the answer" : ""));
            CarregaBaseDemo();
            Dialogos.Responder.Messages.clear();
            Dialogos.Responder.MessageAnswers.clear();
            const int cortes = corte.Corte.Cuts();
            caso.Executa([&] { corte.Corta(caso.Pedido, caiu); }, [&] { corte.Retoma(); });
            corte.Retoma();
            EXPECT_EQ(corte.Corte.Cuts(), cortes + 1);
            const std::vector<std::string> mensagens = Mensagens();
            // Sent as the connection fell, the change may have been stored:
            // the user is not told that it was not.
            EXPECT_EQ(std::count(mensagens.begin(), mensagens.end(), naoGravada), 0);
            EXPECT_EQ(std::count(mensagens.begin(), mensagens.end(), std::string(TalvezGravada)), caiu ? 1 : 0);
            // Nor is the change refused as one already there.
            for (const std::string& mensagem : mensagens) EXPECT_EQ(mensagem.find("Já existe"), std::string::npos);
            EXPECT_EQ(Guardado(caso.Consulta), caso.Guardado);
        }
    }
}

// A transfer-in sent as the connection fell, the server down since, is
// told as maybe stored; once the server is back it is registered once,
// whatever the user does next: the name corrected and OK again opens the
// student stored (the user told his number), not a second one under the
// next number; the window given up tells the number of the student stored
// and computes his figures.
TEST_F(ReinicioTest, ATransferInWhoseAnswerWasLostIsRegisteredOnceWhateverIsDoneNext) {
    TConexaoPeloCorte corte;
    const std::string aberto = "O cadastro enviado antes, quando a conexão com o servidor caiu, foi gravado com o "
                               "número de matrícula \"24M004\".";
    for (const bool corrige : {true, false}) {
        SCOPED_TRACE(corrige ? "name corrected, OK again" : "window given up");
        CarregaBaseDemo();
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.MessageAnswers = {mrYes};
        NaJanela = [&](TCustomForm* form) {
            ASSERT_EQ(form, frmMatriculaExOficio);
            TfrmMatriculaExOficio* janela = frmMatriculaExOficio;
            PreencheTransferencia();
            corte.Corta("INSERT INTO quorvdb.CAD_ALUNOS", true);
            Click(janela->BitBtn1);
            ASSERT_EQ(form->GetModalResult(), mrNone);
            EXPECT_EQ(Mensagens().back(), TalvezGravada);
            corte.Retoma();
            if (!corrige) {
                Click(janela->BitBtn2);
                return;
            }
            janela->Edit1->SetText("");
            TypeText(janela->Edit1, "Rui Novo Filho");
            Dialogos.Responder.MessageAnswers = {mrYes};
            Click(janela->BitBtn1);
            if (form->GetModalResult() == mrNone) form->SetModalResult(mrCancel);
        };
        Escolhe(Jan_Inicial->MatriculaExOficio);
        NaJanela = nullptr;
        const std::vector<std::string> mensagens = Mensagens();
        EXPECT_EQ(std::count(mensagens.begin(), mensagens.end(), std::string(NaoGravada)), 0);
        ASSERT_FALSE(mensagens.empty());
        EXPECT_EQ(mensagens.back().substr(0, aberto.size()), aberto);
        EXPECT_EQ(Guardado("SELECT GROUP_CONCAT(CONCAT_WS('|', MATRICULA, NOME) ORDER BY MATRICULA) FROM "
                           "quorvdb.CAD_ALUNOS WHERE NOME LIKE 'RUI NOVO%'"),
                  "24M004|RUI NOVO");
        EXPECT_EQ(Guardado("SELECT COUNT(*) FROM quorvdb.CRA WHERE MATRICULA = '24M004'"), "1");
        if (frmCadastro->GetVisible()) frmCadastro->Close();
    }
}

// A row posted with its navigator whose answer the server never sent (a new
// equivalence note or entrance-exam score, an edited registration record or
// score) is stored once: when the server answers at once the row is found
// stored and shown as stored, without a message; when the server went down
// with the answer the user is told it was not saved, the row stays typed,
// and the next Post once the server is back finds it stored (a new row) or
// stores it again (an edit), without telling of another user's change where
// the change found is the user's own.
TEST_F(ReinicioTest, ARowWhoseAnswerWasLostIsStoredOnce) {
    const std::string naoGravada = NaoGravada;
    TConexaoPeloCorte corte;
    const TLinhaDoNavegador casos[] = {
        {"new equivalence note", &ReinicioTest::AbreNotaDeEquivalencia,
         [] { return frmEditaObservacao->DBNavigator1; }, []() -> TDataSet* { return Bases->Obs_Eqv; }, nbInsert,
         [] {
             TypeText(frmEditaObservacao->DBEditSeq, "eq3");
             TypeText(frmEditaObservacao->DBEditObs, "Geometria cursada na UFMG");
         },
         "SELECT GROUP_CONCAT(CONCAT_WS('|', MATRICULA, SEQ_EQUIV, OBS)) FROM quorvdb.OBS_EQUIVALENCIA WHERE "
         "COD_EQV = 'EQ3'",
         "24C001|EQ3|Geometria cursada na UFMG"},
        {"new entrance-exam score", &ReinicioTest::AbreNotasDoVestibular,
         [] { return frmCadastro->DBNavigator2; }, []() -> TDataSet* { return Bases->INF_VEST; }, nbInsert,
         [] {
             Bases->INF_VEST->FieldByName("PROVA")->SetAsString("Redação");
             Bases->INF_VEST->FieldByName("PONTOS")->SetAsString("81,25");
         },
         "SELECT GROUP_CONCAT(CONCAT_WS('|', MATRICULA, PONTOS)) FROM quorvdb.INF_VEST WHERE PROVA = 'Redação'",
         "23C002|81.25"},
        {"edited entrance-exam score", &ReinicioTest::AbreNotasDoVestibular,
         [] { return frmCadastro->DBNavigator2; }, []() -> TDataSet* { return Bases->INF_VEST; }, nbEdit,
         [] { Bases->INF_VEST->FieldByName("PONTOS")->SetAsString("77,5"); },
         "SELECT GROUP_CONCAT(PONTOS ORDER BY ITEM) FROM quorvdb.INF_VEST WHERE MATRICULA = '23C002'",
         "77.50,66.00"},
        {"edited registration record", &ReinicioTest::AbreNotasDoVestibular,
         [] { return frmCadastro->DBNavigator1; }, []() -> TDataSet* { return Bases->Aluno; }, nbEdit,
         [] { Bases->Aluno->FieldByName("END_NUMERO")->SetAsString("88"); },
         "SELECT END_NUMERO FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '23C002'", "88"},
    };
    for (const bool caiu : {false, true}) {
        for (const TLinhaDoNavegador& caso : casos) {
            SCOPED_TRACE(std::string(caso.Nome) + (caiu ? ", the server down with the answer" : ""));
            CarregaBaseDemo();
            Dialogos.Responder.Messages.clear();
            const int cortes = corte.Corte.Cuts();
            TDataSetState estado = dsInactive;
            (this->*caso.Abre)([&] {
                TDBNavigator* navegador = caso.Navegador();
                TDataSet* dados = caso.Dados();
                Click(navegador->GetButton(caso.Comeca));
                caso.Digita();
                // A new row is stored as its INSERT runs, an edit by the
                // commit of the transaction it is posted in.
                corte.Corta(caso.Comeca == nbInsert ? "INSERT INTO" : "\x03" "COMMIT", caiu);
                Click(navegador->GetButton(nbPost));
                if (dados->GetState() == dsInsert || dados->GetState() == dsEdit) {
                    corte.Retoma();
                    Click(navegador->GetButton(nbPost));
                }
                estado = dados->GetState();
            });
            NaJanela = nullptr;
            corte.Retoma();
            EXPECT_EQ(corte.Corte.Cuts(), cortes + 1);
            EXPECT_EQ(estado, dsBrowse);
            EXPECT_EQ(Mensagens(), caiu ? std::vector<std::string>{naoGravada} : std::vector<std::string>{});
            EXPECT_EQ(Guardado(caso.Consulta), caso.Guardado);
            if (frmHistorico->GetVisible()) frmHistorico->Close();
            if (frmCadastro->GetVisible()) frmCadastro->Close();
        }
    }
}

// A new row whose answer was lost while the server went down, then
// cancelled: another row typed next in its place, once the server is back,
// is stored as typed, not taken for the one whose answer was lost.
TEST_F(ReinicioTest, ARowTypedAfterOneWhoseAnswerWasLostIsStoredAsTyped) {
    TConexaoPeloCorte corte;
    const auto digita = [](const char* Sequencia) {
        Click(frmEditaObservacao->DBNavigator1->GetButton(nbInsert));
        TypeText(frmEditaObservacao->DBEditSeq, Sequencia);
        TypeText(frmEditaObservacao->DBEditObs, "Geometria cursada na UFMG");
    };
    AbreNotaDeEquivalencia([&] {
        digita("eq3");
        corte.Corta("INSERT INTO", true);
        Click(frmEditaObservacao->DBNavigator1->GetButton(nbPost));
        Click(frmEditaObservacao->DBNavigator1->GetButton(nbCancel));
        corte.Retoma();
        digita("eq4");
        Click(frmEditaObservacao->DBNavigator1->GetButton(nbPost));
    });
    NaJanela = nullptr;
    EXPECT_EQ(Mensagens(), std::vector<std::string>{NaoGravada});
    EXPECT_EQ(Guardado("SELECT GROUP_CONCAT(COD_EQV ORDER BY COD_EQV) FROM quorvdb.OBS_EQUIVALENCIA WHERE OBS = "
                       "'Geometria cursada na UFMG'"),
              "EQ3,EQ4");
    if (frmHistorico->GetVisible()) frmHistorico->Close();
}

// Starts Caso's change with its navigator and types it: what its query read
// stored before.
std::string DigitaNaLinha(const TLinhaDoNavegador& Caso) {
    const std::string antes = Guardado(Caso.Consulta);
    Click(Caso.Navegador()->GetButton(Caso.Comeca));
    Caso.Digita();
    return antes;
}

// Caso's change typed and posted twice with its navigator in its window:
// what the first Post and the second told, the state each left, and what
// was stored before, and between the two. AposOPost runs right after the
// first Post's row was posted (before its commit); Entre runs between the
// two Posts.
struct TDuasGravacoes {
    std::string Antes, Entre;
    std::vector<std::string> Mensagens, Depois;
    TDataSetState Estado = dsInactive, EstadoDepois = dsInactive;
};
TDuasGravacoes ReinicioTest::PostaDuasVezes(const TLinhaDoNavegador& Caso, const std::function<void()>& AposOPost,
                                            const std::function<void()>& Entre) {
    TDuasGravacoes gravacoes;
    (this->*Caso.Abre)([&] {
        TDBNavigator* navegador = Caso.Navegador();
        TDataSet* dados = Caso.Dados();
        gravacoes.Antes = DigitaNaLinha(Caso);
        const auto depoisDoPost = dados->AfterPost;
        dados->AfterPost = [&](TDataSet* d) {
            if (depoisDoPost) depoisDoPost(d);
            AposOPost();
        };
        Click(navegador->GetButton(nbPost));
        dados->AfterPost = depoisDoPost;
        gravacoes.Mensagens = Mensagens();
        gravacoes.Estado = dados->GetState();
        gravacoes.Entre = Guardado(Caso.Consulta);
        if (Entre) Entre();
        Dialogos.Responder.Messages.clear();
        Click(navegador->GetButton(nbPost));
        gravacoes.Depois = Mensagens();
        gravacoes.EstadoDepois = dados->GetState();
    });
    return gravacoes;
}

// The changes of the tests of a commit the server never took: the grade in
// the transcript's row editor, the registration record, an equivalence
// note, an enrolment lock.
std::vector<TLinhaDoNavegador> ComCommitNaoTomado() {
    using Caso = TLinhaDoNavegador;
    return {
        {"transcript grade", &ReinicioTest::AbreEditorDeNota, [] { return frmEditaHistorico->DBNavigator1; },
         []() -> TDataSet* { return Bases->Notas; }, nbEdit,
         [] {
             frmEditaHistorico->DBEditNota->SetText("");
             TypeText(frmEditaHistorico->DBEditNota, "9,5");
         },
         "SELECT NOTA FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'", "9,5"},
        {"registration record", &ReinicioTest::AbreNotasDoVestibular,
         [] { return frmCadastro->DBNavigator1; }, []() -> TDataSet* { return Bases->Aluno; }, nbEdit,
         [] { Bases->Aluno->FieldByName("END_NUMERO")->SetAsString("88"); },
         "SELECT END_NUMERO FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '23C002'", "88"},
        {"equivalence note", &ReinicioTest::AbreNotaDeEquivalencia,
         [] { return frmEditaObservacao->DBNavigator1; }, []() -> TDataSet* { return Bases->Obs_Eqv; }, nbEdit,
         [] { Bases->Obs_Eqv->FieldByName("OBS")->SetAsString("Outra nota"); },
         "SELECT GROUP_CONCAT(OBS) FROM quorvdb.OBS_EQUIVALENCIA WHERE MATRICULA = '24C001' AND COD_EQV = 'EQ1'",
         "Outra nota"},
        {"enrolment lock", &ReinicioTest::AbreTrancamentos,
         [] { return frmTrancamento->DBNavigator1; }, []() -> TDataSet* { return Bases->Inf_Trancamento; }, nbEdit,
         [] { Bases->Inf_Trancamento->FieldByName("PERIODOS")->SetAsInteger(3); },
         "SELECT GROUP_CONCAT(PERIODOS) FROM quorvdb.INF_TRANCAMENTO WHERE MATRICULA = '23C003'", "3"},
    };
}

// A change whose commit the server never took, going down after the row
// was posted and before the commit (the grade in the transcript's row
// editor, the registration record, an equivalence note, an enrolment
// lock): the user is told it was not saved, and
// the window stays in edit with what was typed, where it showed the row as
// if saved (the navigator's Post off, closing the window dropped it without
// a question); once the server answers, the same Post stores it.
TEST_F(ReinicioTest, AChangeWhoseCommitTheServerNeverTookStaysTypedUntilItIsStored) {
    TConexaoPeloCorte corte;   // a private connection, not the other tests'
    using Caso = TLinhaDoNavegador;
    const std::vector<Caso> casos = ComCommitNaoTomado();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        CarregaBaseDemo();
        Dialogos.Responder.Messages.clear();
        std::string antes, semServidor;
        std::vector<std::string> mensagens, depois;
        TDataSetState estado = dsInactive, estadoDepois = dsInactive;
        bool postar = false;
        (this->*caso.Abre)([&] {
            TDBNavigator* navegador = caso.Navegador();
            TDataSet* dados = caso.Dados();
            antes = DigitaNaLinha(caso);
            PostaEParaOServidor(navegador, dados, corte);
            mensagens = Mensagens();
            estado = dados->GetState();
            postar = navegador->GetButton(nbPost)->GetEnabled();
            corte.Retoma();
            semServidor = Guardado(caso.Consulta);
            Dialogos.Responder.Messages.clear();
            Click(navegador->GetButton(nbPost));
            depois = Mensagens();
            estadoDepois = dados->GetState();
        });
        NaJanela = nullptr;
        corte.Retoma();
        EXPECT_EQ(mensagens, std::vector<std::string>{NaoGravada});
        EXPECT_EQ(estado, dsEdit);
        EXPECT_TRUE(postar);
        EXPECT_EQ(semServidor, antes);
        EXPECT_EQ(depois, std::vector<std::string>{});
        EXPECT_EQ(estadoDepois, dsBrowse);
        EXPECT_EQ(Guardado(caso.Consulta), caso.Guardado);
        if (frmHistorico->GetVisible()) frmHistorico->Close();
        if (frmCadastro->GetVisible()) frmCadastro->Close();
    }
}

// A change whose commit the server never took, the server restarted after
// the row was posted and answering again at once (the grade in the
// transcript's row editor, the registration record, an equivalence note,
// an enrolment lock): the connection is made again and the change found not
// stored, and the user is told so, that the connection fell and was made
// again, not that there is no connection to the server; the window stays
// in edit with what was typed, and the same Post stores it.
TEST_F(ReinicioTest, AChangeWhoseCommitWasLostWithARestartIsToldNotStoredOnTheConnectionMadeAgain) {
    const std::string refeita = "A alteração não foi gravada: a conexão com o servidor do banco de dados caiu e foi "
                                "refeita.\r\nO que foi digitado continua na janela; grave de novo.";
    for (const TLinhaDoNavegador& caso : ComCommitNaoTomado()) {
        SCOPED_TRACE(caso.Nome);
        CarregaBaseDemo();
        Dialogos.Responder.Messages.clear();
        const TDuasGravacoes gravacoes = PostaDuasVezes(caso, [] { Reinicia(); }, {});
        NaJanela = nullptr;
        EXPECT_EQ(gravacoes.Mensagens, std::vector<std::string>{refeita});
        EXPECT_EQ(gravacoes.Estado, dsEdit);
        EXPECT_EQ(gravacoes.Entre, gravacoes.Antes);
        EXPECT_EQ(gravacoes.Depois, std::vector<std::string>{});
        EXPECT_EQ(gravacoes.EstadoDepois, dsBrowse);
        EXPECT_EQ(Guardado(caso.Consulta), caso.Guardado);
        if (frmHistorico->GetVisible()) frmHistorico->Close();
        if (frmCadastro->GetVisible()) frmCadastro->Close();
    }
}

// The same, the row removed by another user while the server restarted:
// the user is told once, that the row is gone and the change stored in no
// row, not then that there is no connection to the server and what was
// typed is still in the window (it is not: the edit was left).
TEST_F(ReinicioTest, AChangeWhoseCommitWasLostWithARestartOverARowRemovedMeanwhileIsToldOnce) {
    const TLinhaDoNavegador caso = ComCommitNaoTomado().front();
    const std::string removida = "A conexão com o banco de dados foi refeita, mas a linha que estava sendo alterada";
    const TDuasGravacoes gravacoes = PostaDuasVezes(caso, [] {
        Reinicia();
        ExecutaNoServidor("-e \"DELETE FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'\"");
    }, {});
    NaJanela = nullptr;
    ASSERT_EQ(gravacoes.Mensagens.size(), 1u);
    EXPECT_EQ(gravacoes.Mensagens[0].rfind(removida, 0), 0u) << gravacoes.Mensagens[0];
    EXPECT_EQ(gravacoes.Estado, dsBrowse);
    EXPECT_EQ(Guardado(caso.Consulta), "");
    if (frmHistorico->GetVisible()) frmHistorico->Close();
}

// A change whose commit was lost, its row removed by another user: the
// message that says so names what was typed (the grade in the transcript's
// row editor, the registration record, an equivalence note, an enrolment
// lock), whether the row went while the server restarted (told as the
// connection is made again), after the connection was made again (told by
// the next Post) or while the server was down (told by the Post once it
// answers); a value cleared, as "(vazio)", where the list showed the label
// and nothing after it. Nothing is stored in any row.
TEST_F(ReinicioTest, AChangeWhoseCommitWasLostOverARowRemovedMeanwhileNamesWhatWasTyped) {
    TConexaoPeloCorte corte;   // a private connection, not the other tests'
    const std::string refeita = "A conexão com o banco de dados foi refeita, mas a linha que estava sendo alterada "
                                "não existe mais. A alteração não foi gravada em nenhuma linha. O que foi digitado:"
                                "\r\n";
    const std::string removida = "A alteração não foi gravada: a linha que estava sendo alterada foi removida por "
                                 "outro usuário. O que foi digitado:\r\n";
    const std::pair<const char*, const char*> linhas[] = {
        {"DELETE FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'", "Grau Final: 9,5"},
        {"DELETE FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '23C002'", "Número: 88"},
        {"DELETE FROM quorvdb.OBS_EQUIVALENCIA WHERE MATRICULA = '24C001' AND COD_EQV = 'EQ1'", "Observação: Outra nota"},
        {"DELETE FROM quorvdb.INF_TRANCAMENTO WHERE MATRICULA = '23C003'", "Por Periodos: 3"},
        {"DELETE FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '23C002'", "Número: (vazio)"},
    };
    enum class TQuando { NoReinicio, DepoisDoReinicio, ComOServidorParado };
    std::vector<TLinhaDoNavegador> casos = ComCommitNaoTomado();
    // A value cleared is named as cleared.
    casos.push_back(casos[1]);
    casos.back().Digita = [] { Bases->Aluno->FieldByName("END_NUMERO")->Clear(); };
    for (std::size_t i = 0; i < casos.size(); ++i)
        for (const TQuando quando : {TQuando::NoReinicio, TQuando::DepoisDoReinicio, TQuando::ComOServidorParado}) {
            const TLinhaDoNavegador& caso = casos[i];
            const std::string remove = std::string("-e \"") + linhas[i].first + "\"";
            SCOPED_TRACE(std::string(caso.Nome) + " " + std::to_string(static_cast<int>(quando)));
            CarregaBaseDemo();
            Dialogos.Responder.Messages.clear();
            std::vector<std::string> mensagens;
            TDataSetState estado = dsInactive;
            (this->*caso.Abre)([&] {
                TDataSet* dados = caso.Dados();
                DigitaNaLinha(caso);
                if (quando == TQuando::ComOServidorParado) {
                    PostaEParaOServidor(caso.Navegador(), dados, corte);
                    corte.Retoma();
                    ExecutaNoServidor(remove);
                } else {
                    const auto depoisDoPost = dados->AfterPost;
                    dados->AfterPost = [&](TDataSet* d) {
                        if (depoisDoPost) depoisDoPost(d);
                        Reinicia();
                        if (quando == TQuando::NoReinicio) ExecutaNoServidor(remove);
                    };
                    Click(caso.Navegador()->GetButton(nbPost));
                    dados->AfterPost = depoisDoPost;
                    if (quando == TQuando::DepoisDoReinicio) ExecutaNoServidor(remove);
                }
                if (dados->GetState() == dsEdit) Click(caso.Navegador()->GetButton(nbPost));
                mensagens = Mensagens();
                estado = dados->GetState();
            });
            NaJanela = nullptr;
            corte.Retoma();
            ASSERT_FALSE(mensagens.empty());
            EXPECT_EQ(mensagens.back(),
                      (quando == TQuando::DepoisDoReinicio ? removida : refeita) + linhas[i].second);
            EXPECT_EQ(estado, dsBrowse);
            EXPECT_EQ(Guardado(caso.Consulta), "");
            if (frmHistorico->GetVisible()) frmHistorico->Close();
            if (frmCadastro->GetVisible()) frmCadastro->Close();
        }
}

// Another station in the middle of its own save: a transaction of its own
// connection holding the rows it read with SELECT ... FOR UPDATE, until
// Solta commits it.
class TEstacaoGravando {
public:
    void Trava(const std::string& Sql) {
        ParaOServidor(FConexao);
        FConexao.StartTransaction();
        FLinhas.SetConnection(&FConexao);
        FLinhas.GetSQL()->SetText(Sql);
        FLinhas.Open();
    }
    void Solta() {
        if (FConexao.GetExplicitTransactionCounter() == 0) return;
        FLinhas.Close();
        FConexao.Commit();
    }

private:
    TDsConnection FConexao{nullptr};
    TDsQuery FLinhas{nullptr};
};

// A change whose commit the server never took (it restarted after the row
// was posted), its row then held by another station in the middle of its
// own save while the connection is made again: the check whether the change
// was stored waits a few seconds for the row, not the server's fifty, then
// tells the user that another user is saving the same data right now; the
// window stays in edit with what was typed, and once the other station
// committed, the same Post stores it. Each case runs in a child process
// started afresh under a time limit (a wait for a row must not hang the
// tests).
TEST_F(ReinicioTest, AChangeWhoseCommitWasLostWaitsBrieflyForARowAnotherStationHolds) {
    const std::string gravando = "A alteração não foi gravada: outro usuário está gravando estes mesmos dados neste "
                                 "momento, em outra estação.\r\nO que foi digitado continua na janela; grave de novo "
                                 "em alguns instantes.";
    // The rows each case's change is stored in, as the other station holds them.
    const std::map<std::string, std::string> travas = {
        {"transcript grade",
         "SELECT * FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101' FOR UPDATE"},
        {"registration record", "SELECT * FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '23C002' FOR UPDATE"},
        {"equivalence note",
         "SELECT * FROM quorvdb.OBS_EQUIVALENCIA WHERE MATRICULA = '24C001' AND COD_EQV = 'EQ1' FOR UPDATE"},
        {"enrolment lock", "SELECT * FROM quorvdb.INF_TRANCAMENTO WHERE MATRICULA = '23C003' FOR UPDATE"},
    };
    // The case walked, in the child: 0 when it saw what it was to.
    const auto confere = [this, &gravando](const TLinhaDoNavegador& caso, const std::string& trava) {
        CarregaBaseDemo();
        TEstacaoGravando outra;
        const TDuasGravacoes gravacoes = PostaDuasVezes(
            caso,
            [&] {
                Reinicia();
                outra.Trava(trava);
            },
            [&] { outra.Solta(); });
        NaJanela = nullptr;
        const std::string& antes = gravacoes.Antes;
        const std::string& travado = gravacoes.Entre;
        const std::vector<std::string>& mensagens = gravacoes.Mensagens;
        const std::vector<std::string>& depois = gravacoes.Depois;
        const TDataSetState estado = gravacoes.Estado, estadoDepois = gravacoes.EstadoDepois;
        int falhas = 0;
        const auto vale = [&falhas](bool Certo, const std::string& Texto) {
            if (Certo) return;
            std::fprintf(stderr, "%s\n", Texto.c_str());
            ++falhas;
        };
        vale(mensagens == std::vector<std::string>{gravando},
             "told: " + (mensagens.empty() ? std::string("nothing") : mensagens[0]));
        vale(estado == dsEdit, "not left in edit");
        vale(travado == antes, "stored while held: " + travado);
        vale(depois.empty(), "told on the second Post: " + (depois.empty() ? "" : depois[0]));
        vale(estadoDepois == dsBrowse, "not stored by the second Post");
        vale(Guardado(caso.Consulta) == caso.Guardado, "stored: " + Guardado(caso.Consulta));
        std::fflush(stderr);
        return falhas;
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const TLinhaDoNavegador& caso : ComCommitNaoTomado()) {
        SCOPED_TRACE(caso.Nome);
        const std::string trava = travas.at(caso.Nome);
        EXPECT_EXIT(
            {
                ::alarm(40);
                std::_Exit(confere(caso, trava));
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// A change whose commit the server never took, put back in edit with what
// was typed, then cancelled with the navigator once the server answers:
// the record shows the row as stored, not what was typed and never stored.
// Cancelled while the server still does not answer, it stays in edit with
// what was typed and the user is told that what is stored cannot be read,
// where it left the edit showing what was typed as if stored; cancelled
// again once the server answers, it shows the row as stored.
TEST_F(ReinicioTest, AChangeWhoseCommitWasLostShowsTheStoredRowOnceCancelled) {
    TConexaoPeloCorte corte;   // a private connection, not the other tests'
    struct Caso {
        const char* Nome;
        void (ReinicioTest::*Abre)(const std::function<void()>&);
        std::function<TDBNavigator*()> Navegador;
        TDataSet* (*Dados)();
        std::function<void()> Digita;
        const char* Campo;
        const char* Consulta;
    };
    const Caso casos[] = {
        {"transcript grade", &ReinicioTest::AbreEditorDeNota, [] { return frmEditaHistorico->DBNavigator1; },
         []() -> TDataSet* { return Bases->Notas; },
         [] {
             frmEditaHistorico->DBEditNota->SetText("");
             TypeText(frmEditaHistorico->DBEditNota, "9,5");
         },
         "NOTA", "SELECT NOTA FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'"},
        {"registration record", &ReinicioTest::AbreNotasDoVestibular,
         [] { return frmCadastro->DBNavigator1; }, []() -> TDataSet* { return Bases->Aluno; },
         [] { Bases->Aluno->FieldByName("END_NUMERO")->SetAsString("88"); }, "END_NUMERO",
         "SELECT END_NUMERO FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '23C002'"},
        {"equivalence note", &ReinicioTest::AbreNotaDeEquivalencia,
         [] { return frmEditaObservacao->DBNavigator1; }, []() -> TDataSet* { return Bases->Obs_Eqv; },
         [] { Bases->Obs_Eqv->FieldByName("OBS")->SetAsString("Outra nota"); }, "OBS",
         "SELECT GROUP_CONCAT(OBS) FROM quorvdb.OBS_EQUIVALENCIA WHERE MATRICULA = '24C001' AND COD_EQV = 'EQ1'"},
        {"enrolment lock", &ReinicioTest::AbreTrancamentos,
         [] { return frmTrancamento->DBNavigator1; }, []() -> TDataSet* { return Bases->Inf_Trancamento; },
         [] { Bases->Inf_Trancamento->FieldByName("PERIODOS")->SetAsInteger(3); }, "PERIODOS",
         "SELECT GROUP_CONCAT(PERIODOS) FROM quorvdb.INF_TRANCAMENTO WHERE MATRICULA = '23C003'"},
    };
    const std::string naoDesfeita = "A alteração não foi desfeita: não há conexão com o servidor do banco de dados "
                                    "para ler o que está gravado.\r\nO que foi digitado continua na janela; cancele "
                                    "de novo quando o servidor responder.";
    for (const Caso& caso : casos)
        for (const bool semServidor : {false, true}) {
            SCOPED_TRACE(std::string(caso.Nome) + (semServidor ? ", cancelled first with the server down" : ""));
            CarregaBaseDemo();
            Dialogos.Responder.Messages.clear();
            std::string antes, mostradoAntes, digitado, mostrado, mostradoSemServidor;
            std::vector<std::string> mensagens, mensagensSemServidor;
            TDataSetState estado = dsInactive, estadoDepois = dsInactive, estadoSemServidor = dsInactive;
            (this->*caso.Abre)([&] {
                TDBNavigator* navegador = caso.Navegador();
                TDataSet* dados = caso.Dados();
                antes = Guardado(caso.Consulta);
                mostradoAntes = dados->FieldByName(caso.Campo)->GetAsString();
                Click(navegador->GetButton(nbEdit));
                caso.Digita();
                PostaEParaOServidor(navegador, dados, corte);
                mensagens = Mensagens();
                estado = dados->GetState();
                digitado = dados->FieldByName(caso.Campo)->GetAsString();
                if (semServidor) {
                    Dialogos.Responder.Messages.clear();
                    Click(navegador->GetButton(nbCancel));
                    mensagensSemServidor = Mensagens();
                    estadoSemServidor = dados->GetState();
                    mostradoSemServidor = dados->FieldByName(caso.Campo)->GetAsString();
                }
                corte.Retoma();
                Dialogos.Responder.Messages.clear();
                Click(navegador->GetButton(nbCancel));
                estadoDepois = dados->GetState();
                mostrado = dados->FieldByName(caso.Campo)->GetAsString();
            });
            NaJanela = nullptr;
            corte.Retoma();
            EXPECT_EQ(mensagens, std::vector<std::string>{NaoGravada});
            EXPECT_EQ(estado, dsEdit);
            EXPECT_NE(digitado, mostradoAntes);
            if (semServidor) {
                EXPECT_EQ(mensagensSemServidor, std::vector<std::string>{naoDesfeita});
                EXPECT_EQ(estadoSemServidor, dsEdit);
                EXPECT_EQ(mostradoSemServidor, digitado);
            }
            EXPECT_EQ(estadoDepois, dsBrowse);
            EXPECT_EQ(mostrado, mostradoAntes);
            EXPECT_EQ(Guardado(caso.Consulta), antes);
            if (frmHistorico->GetVisible()) frmHistorico->Close();
            if (frmCadastro->GetVisible()) frmCadastro->Close();
        }
}

// The grade of a commit the server never took, given up on closing the
// editor while the server is down: nothing is told as saved, and once the
// server answers the row is read as stored, not put back in edit with the
// grade given up.
TEST_F(ReinicioTest, AGradeGivenUpAfterItsCommitWasLostIsNeitherToldSavedNorBroughtBack) {
    const std::string pergunta = "As alterações desta disciplina ainda não foram gravadas.\r\nGravar antes de fechar?";
    TConexaoPeloCorte corte;   // a private connection, not the other tests'
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    VaiPara("MAT101");
    const std::string consulta = "SELECT NOTA FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'";
    const std::string antes = Guardado(consulta);
    std::vector<std::string> aoFechar;
    std::string reaberta;
    TDataSetState estado = dsInactive;
    int vezes = 0;
    NaJanela = [&](TCustomForm* form) {
        ASSERT_EQ(form, frmEditaHistorico);
        TfrmEditaHistorico* editor = frmEditaHistorico;
        if (++vezes == 2) {
            reaberta = editor->DBEditNota->GetText();
            estado = Bases->Notas->GetState();
            editor->Close();
            return;
        }
        Click(editor->DBNavigator1->GetButton(nbEdit));
        editor->DBEditNota->SetText("");
        TypeText(editor->DBEditNota, "9,5");
        const auto depoisDoPost = Bases->Notas->AfterPost;
        Bases->Notas->AfterPost = [&, depoisDoPost](TDataSet* d) {
            if (depoisDoPost) depoisDoPost(d);
            corte.Parado = true;
            Servidor("halt");
        };
        Click(editor->DBNavigator1->GetButton(nbPost));
        Bases->Notas->AfterPost = depoisDoPost;
        // Closing asks; the answer gives the grade up.
        Dialogos.Responder.MessageAnswers = {mrNo};
        editor->Close();
    };
    Click(frmHistorico->BitBtn1);
    aoFechar = Mensagens();
    corte.Retoma();
    Dialogos.Responder.Messages.clear();
    // The transcript, read again on the new connection, may ask for the row
    // to be chosen again first.
    for (int i = 0; i < 2 && vezes < 2; ++i) {
        VaiPara("MAT101");
        Click(frmHistorico->BitBtn1);
    }
    NaJanela = nullptr;
    EXPECT_EQ(aoFechar, (std::vector<std::string>{NaoGravada, pergunta}));
    EXPECT_EQ(vezes, 2);
    EXPECT_EQ(reaberta, antes);
    EXPECT_EQ(estado, dsBrowse);
    EXPECT_EQ(Guardado(consulta), antes);
    frmHistorico->Close();
}

}  // namespace
