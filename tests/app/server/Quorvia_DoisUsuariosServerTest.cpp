// Two staff at once on one student: the program's windows edit a
// transcript row or a registration record while another client (the
// server's own command-line client, a process of its own) changes or
// removes the same row. What either typed is stored or told, never
// overwritten unseen; the figures end as the rows stored give them.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "app/Quorvia_CalculaCRA.h"
#include "app/server/AppServerConsulta.h"
#include "app/server/AppServerSupport.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "rtl/SysUtils.h"

using namespace guitest;

namespace {

// A statement run by another client of the server.
void OutroUsuario(const std::string& Sql) { ExecutaNoServidor("quorvdb -e \"" + Sql + "\""); }

// The two saves of a row that check it for another user's change: the
// registration record's address of 24C002 and the grade of MAT101 in the
// transcript of 23C003.
struct TSalvamento {
    const char* Nome;
    bool Registro;
    const char* Tabela;
    const char* Outro;      // another user's change of the row
    const char* Consulta;   // reads the row's column
    const char* Digitado;   // as stored
};
const TSalvamento Salvamentos[] = {
    {"registration record", true, "CAD_ALUNOS",
     "UPDATE CAD_ALUNOS SET ENDERECO = 'RUA DO OUTRO' WHERE MATRICULA = '24C002'",
     "SELECT ENDERECO FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24C002'", "RUA NOVA"},
    {"transcript row", false, "NOTAS", "UPDATE NOTAS SET NOTA = 5 WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'",
     "SELECT NOTA FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'", "9"},
};

// What a save or a removal walked twice as staff walk it saw: the messages
// of the first try, made while another station held the row locked (a
// removal's question left out), what the window kept of what was typed,
// and the messages of the second try, made once that station committed.
struct TDuasTentativas {
    std::vector<std::string> Primeira;
    std::string Mantido;
    std::vector<std::string> Segunda;
};

class DoisUsuariosTest : public AppMenuDemoTest {
protected:
    // The save of Salvamento walked as staff walk it, from the menu: what
    // was typed, saved with Post, Armar run just before the save; Le reads
    // the row after it. A save that left the record in edit is made again
    // (see TNotaGravada), Entre run before.
    TNotaGravada Salva(const TSalvamento& Salvamento, const std::function<void()>& Armar,
                       const std::function<void()>& Entre = {}) {
        const auto le = [&Salvamento, &Entre] {
            std::string lido = ValorSQL(Salvamento.Consulta);
            if (Entre) Entre();
            return lido;
        };
        if (!Salvamento.Registro) {
            Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
            if (!Bases->Query2->Locate("COD_DISC", Variant("MAT101"), {})) return {{"no MAT101 row"}, {}, {}, {}};
            return GravaNota("9", Armar, le);
        }
        TNotaGravada gravada;
        Escolhe(Jan_Inicial->DadosPessoais1, "24C002");
        auto* endereco = dynamic_cast<TDBEdit*>(frmCadastro->ControleDoCampo("ENDERECO"));
        if (!endereco) return {{"no address edit"}, {}, {}, {}};
        endereco->SelectAll();
        TypeText(endereco, "rua nova");
        Armar();
        Dialogos.Responder.Messages.clear();
        Click(frmCadastro->DBNavigator1->GetButton(nbPost));
        gravada.AoGravar = Mensagens();
        gravada.Mostrada = Bases->Aluno->GetState() == dsEdit ? endereco->GetText() : "(not in edit)";
        gravada.Guardada = le();
        Dialogos.Responder.Messages.clear();
        if (Bases->Aluno->GetState() == dsEdit) Click(frmCadastro->DBNavigator1->GetButton(nbPost));
        gravada.Depois = Mensagens();
        return gravada;
    }
    // One opening of a dialog that opens again on what was typed after a
    // try that stored nothing: the first opening is filled (Preenche) and
    // the other station locks (Trava); the second takes the first try's
    // messages and what the dialog kept (Mantido), then the station commits
    // (Solta); each is confirmed with Confirma. A third opening (the second
    // try stored nothing either) takes its messages and is cancelled with
    // Cancela. Aberturas counts the openings.
    void AbreDeNovoAteGravar(int& Aberturas, TDuasTentativas& Tentativas, const std::function<void()>& Preenche,
                             const std::function<std::string()>& Mantido, const std::function<void()>& Trava,
                             const std::function<void()>& Solta, TBitBtn* Confirma, TBitBtn* Cancela) {
        if (++Aberturas == 1) {
            Preenche();
            Trava();
        } else if (Aberturas == 2) {
            Tentativas.Primeira = Mensagens();
            Tentativas.Mantido = Mantido();
            Solta();
        } else {
            Tentativas.Segunda = Mensagens();
            Click(Cancela);
            return;
        }
        Dialogos.Responder.Messages.clear();
        Click(Confirma);
    }
    // The record of Dados (in Estado: edit or insert) saved twice with the
    // Post of Navegador: first once the other station locks (Trava), what
    // field Campo holds kept while the record stays in Estado, then once the
    // station committed (Solta).
    TDuasTentativas PostaDuasVezes(TDBNavigator* Navegador, TDataSet* Dados, TDataSetState Estado,
                                   const char* Campo, const std::function<void()>& Trava,
                                   const std::function<void()>& Solta) {
        TDuasTentativas tentativas;
        Trava();
        Dialogos.Responder.Messages.clear();
        Click(Navegador->GetButton(nbPost));
        tentativas.Primeira = Mensagens();
        tentativas.Mantido =
            Dados->GetState() == Estado ? Dados->FieldByName(Campo)->GetAsString() : "(left the edit)";
        Solta();
        Dialogos.Responder.Messages.clear();
        Click(Navegador->GetButton(nbPost));
        tentativas.Segunda = Mensagens();
        return tentativas;
    }
    static TDsQuery* DadosDe(const TSalvamento& Salvamento) {
        return Salvamento.Registro ? Bases->Aluno : Bases->Notas;
    }
    void FechaJanelas() {
        if (frmCadastro->GetVisible()) frmCadastro->Close();
        if (frmHistorico->GetVisible()) frmHistorico->Close();
    }
};


const std::string Alterada = "A alteração não foi gravada: outro usuário alterou estes dados depois que eles foram "
                             "lidos. Eles foram lidos de novo, com o que foi digitado por cima; confira e grave de "
                             "novo.\r\nGravado pelo outro usuário:\r\n";
const std::string Removida = "A alteração não foi gravada: a linha que estava sendo alterada foi removida por outro "
                             "usuário. O que foi digitado:\r\n";

// A grade typed in the row editor while another user changes the same row:
// over his grade, the first save stores nothing and says what he stored,
// the editor keeping the typed grade over the row read again, and the next
// save stores it; beside another column of his, both are kept at once; on
// a row he removed, nothing is written anywhere and the user is told what
// he typed. The figures follow the rows stored (MAT101 9, FIS101 6, DCC101
// 8 and MAT102 6,5, 4 credits each: 29,5 * 4 / 16).
TEST_F(DoisUsuariosTest, ARowEditedByAnotherUserMeanwhileIsNeitherOverwrittenUnseenNorWrittenWhenRemoved) {
    struct Caso {
        const char* Nome;
        const char* Outro;            // what the other user does to the row (its ITEM appended)
        std::vector<std::string> AoGravar;   // the messages of the first save
        const char* Guardada;         // the row after the first save: NOTA|PERC_FREQ
        const char* Final;            // after a second save
        const char* Cra;              // the header's C.R.A. once the editor is closed
    };
    const Caso casos[] = {
        {"the same grade", "UPDATE NOTAS SET NOTA = 5 WHERE ITEM = ", {Alterada + "Grau Final: 5"}, "5|90.00", "9|90.00",
         "7,375"},
        {"another column", "UPDATE NOTAS SET PERC_FREQ = 50 WHERE ITEM = ", {}, "9|50.00", "9|50.00", "7,375"},
        {"the row removed", "DELETE FROM NOTAS WHERE ITEM = ", {Removida + "Grau Final: 9"}, "", "", "6,833"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
        ASSERT_TRUE(Bases->Query2->Locate("COD_DISC", Variant("MAT101"), {}));
        const std::string item = Bases->Query2->FieldByName("ITEM")->GetAsString();
        const std::string guardada = "SELECT CONCAT_WS('|', NOTA, PERC_FREQ) FROM quorvdb.NOTAS WHERE ITEM = " + item;
        const TNotaGravada gravada =
            GravaNota("9", [&] { OutroUsuario(caso.Outro + item); }, [&] { return ValorSQL(guardada); });
        EXPECT_EQ(gravada.AoGravar, caso.AoGravar);
        EXPECT_EQ(gravada.Guardada, caso.Guardada);
        EXPECT_EQ(gravada.Mostrada, caso.Guardada[0] == '\0' ? "" : "9");
        EXPECT_EQ(gravada.Depois, std::vector<std::string>{});
        EXPECT_EQ(ValorSQL(guardada), caso.Final);
        // The transcript shows the rows stored and their figures.
        EXPECT_EQ(frmHistorico->DBEdit5->GetText(), caso.Cra);
        ASSERT_TRUE(Bases->Query2->Locate("COD_DISC", Variant("MAT101"), {}));
        EXPECT_EQ(Bases->Query2->FieldByName("NOTA")->GetAsString(), caso.Final[0] == '\0' ? "" : "9");
        frmHistorico->Close();
        CarregaBaseDemo();
    }
}

// The registration record saved while another user changed the same
// student: his address is not overwritten unseen (the record is read again
// with the address typed over it, saved by the next Post), and his phone,
// a column not typed over, is kept beside the address saved.
TEST_F(DoisUsuariosTest, ARegistrationRecordChangedByAnotherUserMeanwhileIsNotOverwrittenUnseen) {
    struct Caso {
        const char* Nome;
        const char* Outro;
        std::vector<std::string> AoGravar;
        const char* Guardado;   // ENDERECO|END_TEL after the first Post
    };
    const std::string telefone = ValorSQL("SELECT END_TEL FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24C002'");
    const Caso casos[] = {
        {"the same column", "UPDATE CAD_ALUNOS SET ENDERECO = 'RUA DO OUTRO' WHERE MATRICULA = '24C002'",
         {Alterada + "Rua: RUA DO OUTRO"}, "RUA DO OUTRO|"},
        {"another column", "UPDATE CAD_ALUNOS SET END_TEL = '3333-0000' WHERE MATRICULA = '24C002'", {},
         "RUA NOVA|3333-0000"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        Escolhe(Jan_Inicial->DadosPessoais1, "24C002");
        ASSERT_TRUE(frmCadastro->GetVisible());
        auto* endereco = dynamic_cast<TDBEdit*>(frmCadastro->ControleDoCampo("ENDERECO"));
        ASSERT_NE(endereco, nullptr);
        endereco->SelectAll();
        TypeText(endereco, "rua nova");
        OutroUsuario(caso.Outro);
        Dialogos.Responder.Messages.clear();
        Click(frmCadastro->DBNavigator1->GetButton(nbPost));
        EXPECT_EQ(Mensagens(), caso.AoGravar);
        const std::string consulta =
            "SELECT CONCAT_WS('|', ENDERECO, IFNULL(END_TEL, '')) FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24C002'";
        std::string esperado = caso.Guardado;
        if (esperado.back() == '|') esperado += telefone;
        EXPECT_EQ(ValorSQL(consulta), esperado);
        if (!caso.AoGravar.empty()) {
            ASSERT_EQ(Bases->Aluno->GetState(), dsEdit);
            EXPECT_EQ(endereco->GetText(), "RUA NOVA");
            Dialogos.Responder.Messages.clear();
            Click(frmCadastro->DBNavigator1->GetButton(nbPost));
            EXPECT_EQ(Mensagens(), std::vector<std::string>{});
            EXPECT_EQ(ValorSQL(consulta), "RUA NOVA|" + telefone);
        }
        EXPECT_NE(Bases->Aluno->GetState(), dsEdit);
        frmCadastro->Close();
        CarregaBaseDemo();
    }
}

// Another user's change that reaches the server between the save's check of
// the row and its post would be overwritten unseen: the row is held locked
// from the check to the end of the save, so his change, made then, waits
// for the save (here, the server gives up on it after a second); the save
// stores what was typed and says nothing.
TEST_F(DoisUsuariosTest, NoOtherUsersChangeComesBetweenTheCheckOfARowAndItsSave) {
    for (const TSalvamento& salvamento : Salvamentos) {
        SCOPED_TRACE(salvamento.Nome);
        TDsQuery* dados = DadosDe(salvamento);
        int vezes = 0;
        bool recusado = false;
        const TDataSetNotifyEvent antes = dados->BeforePost;
        const TNotaGravada gravada = Salva(salvamento, [&] {
            dados->BeforePost = [&](TDataSet* Dados) {
                if (antes) antes(Dados);
                ++vezes;
                try {
                    OutroUsuario(std::string("SET SESSION innodb_lock_wait_timeout = 1; ") + salvamento.Outro);
                } catch (const std::runtime_error&) {
                    recusado = true;
                }
            };
        });
        dados->BeforePost = antes;
        EXPECT_EQ(vezes, 1);
        EXPECT_TRUE(recusado);
        EXPECT_EQ(gravada.AoGravar, std::vector<std::string>{});
        EXPECT_EQ(gravada.Guardada, salvamento.Digitado);
        FechaJanelas();
        CarregaBaseDemo();
    }
}

// A session the server ends between the save's post and its commit takes
// the change with it: the user is told that nothing was saved, the
// connection having fallen and been made again (not that there is none,
// the server answering), the record is back in edit with what was typed,
// over the row as stored, on a new connection, and the next save stores
// it; not left showing what was typed as if it were stored, to be lost at
// the next reading.
TEST_F(DoisUsuariosTest, ASaveWhoseSessionEndsBeforeItsCommitKeepsWhatWasTypedInEdit) {
    const std::string naoGravada = "A alteração não foi gravada: a conexão com o servidor do banco de dados caiu e foi "
                                   "refeita.\r\nO que foi digitado continua na janela; grave de novo.";
    for (const TSalvamento& salvamento : Salvamentos) {
        SCOPED_TRACE(salvamento.Nome);
        const std::string antes = ValorSQL(salvamento.Consulta);
        const std::string sessao = ValorSQL("SELECT CONNECTION_ID()");
        std::optional<TSondaDeGravacao> sonda;
        bool terminada = false;
        const TNotaGravada gravada = Salva(salvamento, [&] {
            sonda.emplace(salvamento.Tabela, [&] {
                if (terminada) return;
                terminada = true;
                OutroUsuario("KILL CONNECTION " + sessao);
            });
        });
        sonda.reset();
        EXPECT_TRUE(terminada);
        EXPECT_EQ(gravada.AoGravar, std::vector<std::string>{naoGravada});
        EXPECT_EQ(gravada.Guardada, antes);
        EXPECT_EQ(gravada.Mostrada, salvamento.Registro ? "RUA NOVA" : "9");
        EXPECT_EQ(gravada.Depois, std::vector<std::string>{});
        EXPECT_EQ(ValorSQL(salvamento.Consulta), salvamento.Digitado);
        EXPECT_NE(ValorSQL("SELECT CONNECTION_ID()"), sessao);
        FechaJanelas();
        CarregaBaseDemo();
    }
}

// The registration record being edited while its enrolment is locked from
// the menu's lock window: what was typed stays typed, neither saved unasked
// nor lost, and the lock's status is kept; a status typed in the record
// is not stored over the lock's unseen.
TEST_F(DoisUsuariosTest, ARecordBeingEditedWhileItsEnrolmentIsLockedKeepsWhatWasTypedAndTheLock) {
    struct Caso {
        const char* Nome;
        const char* Status;   // typed in the record too ("" for none)
        std::vector<std::string> AoGravar;
        bool Gravado;         // the address stored by the Post after the lock
    };
    const Caso casos[] = {
        {"the address typed", "", {}, true},
        {"the status typed too", "D", {Alterada + "Situação da matrícula: C"}, false},
    };
    const std::string consulta =
        "SELECT CONCAT_WS('|', ENDERECO, STATUS) FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24M002'";
    const std::string endereco = ValorSQL("SELECT ENDERECO FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24M002'");
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        Escolhe(Jan_Inicial->DadosPessoais1, "24M002");
        ASSERT_TRUE(frmCadastro->GetVisible());
        auto* campo = dynamic_cast<TDBEdit*>(frmCadastro->ControleDoCampo("ENDERECO"));
        ASSERT_NE(campo, nullptr);
        campo->SelectAll();
        TypeText(campo, "rua nova");
        if (*caso.Status) Bases->Aluno->FieldByName("STATUS")->SetAsString(caso.Status);
        Dialogos.Responder.InputAnswers.push_back(std::string("2"));
        NaJanela = [](TCustomForm* form) {
            ASSERT_EQ(form, frmTrancamento);
            Click(frmTrancamento->Tranca);
            Click(frmTrancamento->Fecha);
        };
        Dialogos.Responder.Messages.clear();
        Escolhe(Jan_Inicial->mpTrancamentoMatricula);
        NaJanela = nullptr;
        EXPECT_EQ(Mensagens(), std::vector<std::string>{});
        EXPECT_EQ(ValorSQL(consulta), endereco + "|C");
        ASSERT_EQ(Bases->Aluno->GetState(), dsEdit);
        EXPECT_EQ(campo->GetText(), "RUA NOVA");

        Click(frmCadastro->DBNavigator1->GetButton(nbPost));
        EXPECT_EQ(Mensagens(), caso.AoGravar);
        EXPECT_EQ(ValorSQL(consulta), (caso.Gravado ? std::string("RUA NOVA") : endereco) + "|C");
        if (!caso.Gravado) {
            EXPECT_EQ(Bases->Aluno->GetState(), dsEdit);
            Click(frmCadastro->DBNavigator1->GetButton(nbCancel));
        }
        frmCadastro->Close();
        CarregaBaseDemo();
    }
}

// A connection of its own to the test server.
std::unique_ptr<TDsConnection> NovaConexao() {
    auto conexao = std::make_unique<TDsConnection>(nullptr);
    conexao->SetProtocol("mysql-4.1");
    conexao->SetHostName(ServidorTeste());
    conexao->SetDatabase("quorvdb");
    conexao->SetUser(UsuarioTeste);
    conexao->SetPassword(SenhaTeste);
    conexao->SetLoginPrompt(false);
    conexao->Connect();
    return conexao;
}

std::string Valor(TDsConnection* Conexao, const std::string& Sql) {
    TDsQuery query(nullptr);
    query.SetConnection(Conexao);
    return AbreSQL(&query, Sql) ? query.GetFields()->GetField(0)->GetAsString() : "";
}

// Two stations computing one student's figures at once: the one that read
// the rows first cannot store its figures over those of the one that read a
// grade stored since. Here a station (a thread on a connection of its own)
// starts computing while the other is in the middle of its computation
// (holding the student's lock); it waits for it, and the figures stored
// last are those of the rows as they are. Before, it computed at once from
// the rows before the grade and stored them last. Run in a child process
// under a time limit: a computation that waits for good must not hang the
// tests.
int FigurasDeDuasEstacoes() {
    auto primeira = NovaConexao();
    auto segunda = NovaConexao();
    const std::string trava = "CONCAT(\"quorvdb.CRA.\", MD5(\"23C003\"))";
    // The second station is computing: it holds the lock.
    if (Valor(segunda.get(), "SELECT GET_LOCK(" + trava + ", 0)") != "1") return 10;
    std::atomic<bool> terminou{false};
    std::thread estacao([&] {
        try {
            CalculaCRA(primeira.get(), "23C003");
        } catch (const std::exception&) {
        }
        terminou = true;
    });
    // The first one waits on the lock before it reads a row.
    bool esperando = false;
    for (int i = 0; i < 2000 && !esperando && !terminou; ++i) {
        esperando = Valor(segunda.get(), "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE = "
                                         "'User lock' AND INFO LIKE '%GET_LOCK%'") == "1";
        if (!esperando) ::usleep(10000);
    }
    const bool esperou = esperando && !terminou;
    // The second station's change and its own figures, then the lock let go.
    TDsQuery query(nullptr);
    query.SetConnection(segunda.get());
    ExecutaSQL(&query, "UPDATE quorvdb.NOTAS SET NOTA = 10 WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'");
    CalculaCRA(segunda.get(), "23C003");
    Valor(segunda.get(), "SELECT RELEASE_LOCK(" + trava + ")");
    estacao.join();
    if (!esperou) return 20;
    // MAT101 10, FIS101 6, DCC101 8, MAT102 6,5 on 4 credits each.
    if (Valor(segunda.get(), "SELECT CRA FROM quorvdb.CRA WHERE MATRICULA = '23C003'") != "7,625") return 30;
    return 0;
}

TEST_F(DoisUsuariosTest, TwoStationsComputingOneStudentsFiguresAtOnceEndWithTheFiguresOfTheRowsStored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(120);
            std::_Exit(FigurasDeDuasEstacoes());
        },
        ::testing::ExitedWithCode(0), "");
}

// A removal told that the row is gone already, or that another user changed
// it (what he stored follows).
const std::string RemovidaAntes = "A linha a remover já tinha sido removida por outro usuário.";
const std::string RemocaoAlterada = "A remoção não foi feita: outro usuário alterou estes dados depois que eles foram "
                                    "lidos. Eles foram lidos de novo; confira e remova de novo, se for o caso.\r\n"
                                    "Gravado pelo outro usuário:\r\n";

// The question of a removal is answered Yes after Outro, another user's
// statement (its row's ITEM appended), reached the server: the moment the
// user reads it.
void OutroAoPerguntar(TScriptedResponder& Responder, const std::string& Outro) {
    Responder.MessageAnswers = {mrYes};
    Responder.OnMessage = [Outro, feito = false](const TMessageRequest&) mutable {
        if (!feito && !Outro.empty()) OutroUsuario(Outro);
        feito = true;
    };
}

// A transcript row removed while another user changed it (what the user
// confirmed is no longer that row) or removed it: nothing is removed, the
// user is told what he stored, or that the row is gone, not that it was
// removed here; the transcript shows the row as stored. Untouched, the row
// is removed.
TEST_F(DoisUsuariosTest, ATranscriptRowChangedOrRemovedByAnotherUserIsNotRemovedUnseen) {
    struct Caso {
        const char* Nome;
        const char* Outro;                  // what the other user does to the row (its ITEM appended)
        std::vector<std::string> Depois;    // the messages after the question
        const char* Guardada;               // the row's NOTA|COD_DISC afterwards
        const char* Listada;                // the NOTA the transcript shows for MAT101
    };
    const Caso casos[] = {
        {"another grade", "UPDATE NOTAS SET NOTA = 5 WHERE ITEM = ", {RemocaoAlterada + "MF: 5"}, "5|MAT101", "5"},
        {"another subject", "UPDATE NOTAS SET COD_DISC = 'MAT110' WHERE ITEM = ",
         {RemocaoAlterada + "Código da Disc.: MAT110"}, "7|MAT110", "7"},
        {"the row removed", "DELETE FROM NOTAS WHERE ITEM = ", {RemovidaAntes}, "", ""},
        {"untouched", "", {}, "", ""},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
        ASSERT_TRUE(Bases->Query2->Locate("COD_DISC", Variant("MAT101"), {}));
        const std::string item = Bases->Query2->FieldByName("ITEM")->GetAsString();
        Dialogos.Responder.Messages.clear();
        OutroAoPerguntar(Dialogos.Responder, *caso.Outro ? caso.Outro + item : "");
        Click(frmHistorico->BitBtn2);
        Dialogos.Responder.OnMessage = nullptr;
        std::vector<std::string> mensagens = Mensagens();
        ASSERT_FALSE(mensagens.empty());
        mensagens.erase(mensagens.begin());
        EXPECT_EQ(mensagens, caso.Depois);
        EXPECT_EQ(ValorSQL("SELECT CONCAT_WS('|', NOTA, COD_DISC) FROM quorvdb.NOTAS WHERE ITEM = " + item),
                  caso.Guardada);
        std::string listada;
        if (Bases->Query2->Locate("ITEM", Variant(std::stoi(item)), {}))
            listada = Bases->Query2->FieldByName("NOTA")->GetAsString();
        EXPECT_EQ(listada, caso.Listada);
        frmHistorico->Close();
        CarregaBaseDemo();
    }
}

// A detail row (an equivalence note, an entrance-exam score, an enrolment
// lock) deleted with its navigator while another user changed or removed
// it: nothing is removed, and the user is told what he stored, or that it
// is gone, where the row he changed was deleted unseen, or the server's
// English error came out for the row he removed.
TEST_F(DoisUsuariosTest, ADetailRowChangedOrRemovedByAnotherUserIsNotDeletedUnseen) {
    struct Janela {
        const char* Nome;
        void (DoisUsuariosTest::*Abre)(const std::function<void()>&);   // opens it, runs the argument in it
        void (*Remove)();                                               // asks for the current row's deletion
        TDataSet* (*Dados)();
        const char* Tabela;
        const char* Alteracao;   // the other user's change ("SET ...")
        const char* Alterada;    // as told
    };
    const Janela janelas[] = {
        {"equivalence note", &DoisUsuariosTest::AbreNotaDeEquivalencia,
         [] { Click(frmEditaObservacao->DBNavigator1->GetButton(nbDelete)); },
         []() -> TDataSet* { return Bases->Obs_Eqv; }, "OBS_EQUIVALENCIA", "SET OBS = 'Outra'", "Observação: Outra"},
        {"entrance-exam score", &DoisUsuariosTest::AbreNotasDoVestibular,
         [] { Click(frmCadastro->DBNavigator2->GetButton(nbDelete)); },
         []() -> TDataSet* { return Bases->INF_VEST; }, "INF_VEST", "SET PONTOS = 1", "Pontuação: 1"},
        {"enrolment lock", &DoisUsuariosTest::AbreTrancamentos,
         [] { Click(frmTrancamento->DBNavigator1->GetButton(nbDelete)); },
         []() -> TDataSet* { return Bases->Inf_Trancamento; }, "INF_TRANCAMENTO", "SET PERIODOS = 3", "Por Periodos: 3"},
        // The lock grid deletes its row with Ctrl+Delete, not through the
        // navigator.
        {"enrolment lock, from its grid", &DoisUsuariosTest::AbreTrancamentos,
         [] { PressKey(frmTrancamento->DBGridEH1, VK_DELETE, Qt::ControlModifier); },
         []() -> TDataSet* { return Bases->Inf_Trancamento; }, "INF_TRANCAMENTO", "SET PERIODOS = 3", "Por Periodos: 3"},
    };
    for (const Janela& janela : janelas) {
        for (const bool removida : {false, true}) {
            SCOPED_TRACE(std::string(janela.Nome) + (removida ? ", removed" : ", changed"));
            std::string item, guardada;
            std::vector<std::string> mensagens;
            (this->*janela.Abre)([&] {
                item = janela.Dados()->FieldByName("ITEM")->GetAsString();
                const std::string onde = std::string(" WHERE ITEM = ") + item;
                Dialogos.Responder.Messages.clear();
                OutroAoPerguntar(Dialogos.Responder, removida ? std::string("DELETE FROM ") + janela.Tabela + onde
                                                              : std::string("UPDATE ") + janela.Tabela + " " +
                                                                    janela.Alteracao + onde);
                janela.Remove();
                Dialogos.Responder.OnMessage = nullptr;
                mensagens = Mensagens();
            });
            NaJanela = nullptr;
            FechaJanelas();
            ASSERT_FALSE(mensagens.empty());
            mensagens.erase(mensagens.begin());
            EXPECT_EQ(mensagens,
                      std::vector<std::string>{removida ? RemovidaAntes : RemocaoAlterada + janela.Alterada});
            EXPECT_EQ(ValorSQL(std::string("SELECT COUNT(*) FROM quorvdb.") + janela.Tabela + " WHERE ITEM = " + item),
                      removida ? "0" : "1");
            CarregaBaseDemo();
        }
    }
}

// Another user's change that reaches the server between a removal's check
// of the row and its DELETE would be removed unseen: the row is held locked
// from the check to the end of the removal, so his change, made then, waits
// for it (here, the server gives up on it after a second); the row is
// removed and nothing more is said than the question.
TEST_F(DoisUsuariosTest, NoOtherUsersChangeComesBetweenTheCheckOfARowAndItsRemoval) {
    struct Caso {
        const char* Nome;
        const char* Tabela;   // read locked for the check
        const char* Outro;    // the other user's change, tried then
        std::function<void()> Remove;
        const char* Conta;    // counts the row
    };
    const Caso casos[] = {
        {"catalogue subject", "CAD_DISCIPLINAS", "UPDATE CAD_DISCIPLINAS SET CR = 9 WHERE CODIGO = 'MAT110'",
         [this] { RemoveDoCatalogo("MAT110"); },
         "SELECT COUNT(*) FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO = 'MAT110'"},
        {"transcript row", "NOTAS",
         "UPDATE NOTAS SET NOTA = 5 WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'",
         [this] {
             Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
             ASSERT_TRUE(Bases->Query2->Locate("COD_DISC", Variant("MAT101"), {}));
             Click(frmHistorico->BitBtn2);
         },
         "SELECT COUNT(*) FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'"},
        {"entrance-exam score", "INF_VEST", "UPDATE INF_VEST SET PONTOS = 1 WHERE MATRICULA = '23C002'",
         [this] { AbreNotasDoVestibular([] { Click(frmCadastro->DBNavigator2->GetButton(nbDelete)); }); },
         "SELECT COUNT(*) FROM quorvdb.INF_VEST WHERE MATRICULA = '23C002'"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        const int antes = std::stoi(ValorSQL(caso.Conta));
        int vezes = 0;
        bool recusado = false;
        const std::string tabela = caso.Tabela;
        const TSondaDeComandos sonda(
            [tabela](const std::string& Texto) {
                return Texto.rfind("SELECT ", 0) == 0 && Texto.find(tabela) != std::string::npos &&
                       Texto.find(" FOR UPDATE") != std::string::npos;
            },
            [&] {
                ++vezes;
                try {
                    OutroUsuario(std::string("SET SESSION innodb_lock_wait_timeout = 1; ") + caso.Outro);
                } catch (const std::runtime_error&) {
                    recusado = true;
                }
            });
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.MessageAnswers = {mrYes};
        caso.Remove();
        NaJanela = nullptr;
        FechaJanelas();
        EXPECT_EQ(vezes, 1);
        EXPECT_TRUE(recusado);
        EXPECT_EQ(Mensagens().size(), 1u);
        EXPECT_EQ(std::stoi(ValorSQL(caso.Conta)), antes - 1);
        CarregaBaseDemo();
    }
}

// Another station in the middle of its own save: a transaction of its own
// connection that changed rows (Muda, when given) and read rows with
// SELECT ... FOR UPDATE (Trava, the first time only), or took a lock by
// name with GET_LOCK, and holds them until Solta commits it and lets the
// named locks go.
class TOutraEstacao {
public:
    void Trava(const std::string& Sql, const std::string& Muda = {}) {
        if (FConexao) return;
        FConexao = NovaConexao();
        FConexao->StartTransaction();
        FLinhas = std::make_unique<TDsQuery>(nullptr);
        FLinhas->SetConnection(FConexao.get());
        if (!Muda.empty()) ExecutaSQL(FLinhas.get(), Muda);
        FTravadas = AbreSQL(FLinhas.get(), Sql);
    }
    void Solta() {
        if (!FConexao || FConexao->GetExplicitTransactionCounter() == 0) return;
        FLinhas->Close();
        FConexao->Commit();
        ExecutaSQL(FLinhas.get(), "DO RELEASE_ALL_LOCKS()");
    }
    // Trava read at least one row.
    bool Travou() const { return FTravadas; }

private:
    std::unique_ptr<TDsConnection> FConexao;
    std::unique_ptr<TDsQuery> FLinhas;
    bool FTravadas = false;
};

// The command Comando (a removal) asks to confirm, its question answered
// Yes, Trava run when the question is shown: the messages that follow the
// question.
std::vector<std::string> TentaConfirmando(TScriptedResponder& Responder, const std::function<void()>& Comando,
                                          const std::function<void()>& Trava) {
    Responder.Messages.clear();
    Responder.MessageAnswers = {mrYes};
    Responder.OnMessage = [&Trava](const TMessageRequest&) { Trava(); };
    Comando();
    Responder.OnMessage = nullptr;
    std::vector<std::string> mensagens;
    for (const auto& m : Responder.Messages) mensagens.push_back(m.Text);
    if (!mensagens.empty()) mensagens.erase(mensagens.begin());
    return mensagens;
}

using TTentativa = std::function<void()>;

// What a case walked with another station holding rows locked saw: its
// tries, whether the station held a row, and what the case's query read
// before, after the first try (the rows still held) and at the end.
struct TVisto {
    TDuasTentativas Tentativas;
    bool Travou = false;
    std::string Antes, AoTravar, Final;
};

// Walks Faz with another station holding the rows that Trava reads locked:
// Faz runs its first argument just before the first try (the station locks
// then), the second between the tries (Entre runs, then the station
// commits); Fecha closes what the walk left open. Consulta reads where the
// case shows.
TVisto TentaComLinhaTravada(const std::string& Trava, const std::string& Consulta,
                            const std::function<TDuasTentativas(const TTentativa&, const TTentativa&)>& Faz,
                            const std::function<void()>& Entre, const std::function<void()>& Fecha) {
    TOutraEstacao outra;
    TVisto visto;
    visto.Antes = ValorSQL(Consulta);
    visto.AoTravar = "(não soltou)";
    visto.Tentativas = Faz([&] { outra.Trava(Trava); },
                           [&] {
                               visto.AoTravar = ValorSQL(Consulta);
                               if (Entre) Entre();
                               outra.Solta();
                           });
    outra.Solta();
    Fecha();
    visto.Travou = outra.Travou();
    visto.Final = ValorSQL(Consulta);
    return visto;
}

// 0 when a case saw what it was to (Obtido is Esperado) and changed what it
// shows (Antes, before it, is not Final, what it was to end as); else both
// are written out, and 1.
int Compara(const std::string& Antes, const std::string& Final, const std::string& Esperado,
            const std::string& Obtido) {
    if (Obtido == Esperado && Antes != Final) return 0;
    std::fprintf(stderr, "antes: %s\nesperado:\n%s\nobtido:\n%s\n", Antes.c_str(), Esperado.c_str(), Obtido.c_str());
    return 1;
}

// Runs Confere (0 when the case saw what was expected) on each case in a
// child process under a time limit: a wait that never ends must not hang
// the tests.
template <typename TCaso, std::size_t N, typename F>
void CadaCasoNumFilho(const TCaso (&Casos)[N], const F& Confere) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const TCaso& caso : Casos) {
        SCOPED_TRACE(caso.Nome);
        EXPECT_EXIT(
            {
                ::alarm(90);
                std::_Exit(Confere(caso));
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// A save or a removal that meets its row held locked by another station
// (in the middle of its own save) waits a few seconds, not the server's
// fifty, and tells in Portuguese that another user is saving the same data
// right now, where it froze the window for the server's lock timeout and
// then showed its English error; so does a new row (a subject added to the
// catalogue, a transfer-in registration, the class data of a subject added
// to a transcript, an entrance-exam score) whose place another station
// holds locked, and a subject added to a transcript while another station
// adds one to the same student; nothing is stored, a record keeps what was
// typed in edit, and once the other station committed the next try stores
// it, once, on that row. Each case runs in a child process under a time
// limit (a wait that never ends must not hang the tests).
TEST_F(DoisUsuariosTest, ARowAnotherStationHoldsLockedIsWaitedForBrieflyThenToldAndNothingTypedIsLost) {
    const std::string gravando = "A alteração não foi gravada: outro usuário está gravando estes mesmos dados neste "
                                 "momento, em outra estação.\r\nO que foi digitado continua na janela; grave de novo "
                                 "em alguns instantes.";
    const std::string removendo = "A remoção não foi feita: outro usuário está gravando estes mesmos dados neste "
                                  "momento, em outra estação. Remova de novo em alguns instantes.";
    struct Caso {
        const char* Nome;
        const char* Trava;      // the rows the other station holds locked
        bool Remocao;
        // Walks the save or removal: Trava when the other station is to
        // hold the row (just before the first try), Solta between the tries.
        std::function<TDuasTentativas(const TTentativa& Trava, const TTentativa& Solta)> Faz;
        const char* Mantido;    // what the window kept of what was typed
        const char* Consulta;   // where the change shows
        const char* Final;      // as it shows after the second try
    };
    const auto salva = [this](const TSalvamento& Salvamento) {
        return [this, &Salvamento](const TTentativa& Trava, const TTentativa& Solta) {
            const TNotaGravada gravada = Salva(Salvamento, Trava, Solta);
            return TDuasTentativas{gravada.AoGravar, gravada.Mostrada, gravada.Depois};
        };
    };
    // DCC401 added to 24C004's transcript from "Seleciona Disciplina
    // Optativa", semester 1 of 2020, class B.
    const auto optativa = [this](const TTentativa& Trava, const TTentativa& Solta) {
        TDuasTentativas tentativas;
        Escolhe(Jan_Inicial->HistricoEscolar1, "24C004");
        int dialogos = 0;
        NaJanela = [&](TCustomForm* form) {
            if (form == frmSelecionaDisciplina) {
                if (Bases->Query3->Locate("COD_DISC", Variant(std::string("DCC401")), {})) {
                    frmSelecionaDisciplina->GdDBGrid1CellClick(nullptr);
                    Dialogos.Responder.MessageAnswers = {mrYes};
                    Click(frmSelecionaDisciplina->BitBtn1);
                }
                Click(frmSelecionaDisciplina->BitBtn2);
                return;
            }
            TfrmInsereDadosTurma* dados = frmInsereDadosTurma;
            AbreDeNovoAteGravar(
                dialogos, tentativas,
                [dados] {
                    dados->Semestre->SetItemIndex(0);
                    TypeText(dados->Ano, "2020");
                    TypeText(dados->Turma, "B");
                },
                [dados] { return dados->Ano->GetText() + "/" + dados->Turma->GetText(); }, Trava, Solta,
                dados->BitBtn1, dados->BitBtn2);
        };
        Escolhe(Jan_Inicial->Optativa1);
        NaJanela = nullptr;
        if (dialogos == 2) tentativas.Segunda = Mensagens();
        return tentativas;
    };
    const Caso casos[] = {
        {"registration record", "SELECT * FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24C002' FOR UPDATE", false,
         salva(Salvamentos[0]), "RUA NOVA",
         "SELECT GROUP_CONCAT(MATRICULA) FROM quorvdb.CAD_ALUNOS WHERE ENDERECO = 'RUA NOVA'", "24C002"},
        {"transcript row",
         "SELECT * FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101' FOR UPDATE", false,
         salva(Salvamentos[1]), "9",
         "SELECT CONCAT_WS('|', (SELECT GROUP_CONCAT(COD_DISC) FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND "
         "NOTA = 9), (SELECT COUNT(*) FROM quorvdb.NOTAS WHERE NOTA = 9))",
         "MAT101|9"},
        {"Editar Disciplina", "SELECT * FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO = 'MAT110' FOR UPDATE", false,
         [this](const TTentativa& Trava, const TTentativa& Solta) {
             TDuasTentativas tentativas;
             int dialogos = 0;
             NaJanela = [&](TCustomForm* form) {
                 if (form == frmCadDisciplinas) {
                     if (Bases->Disciplinas->Locate("CODIGO", Variant("MAT110"), {}))
                         Click(frmCadDisciplinas->BitBtn4);
                     frmCadDisciplinas->Close();
                     return;
                 }
                 TfrmAdicionaEditaDisciplina* dialogo = frmAdicionaEditaDisciplina;
                 AbreDeNovoAteGravar(
                     dialogos, tentativas,
                     [dialogo] {
                         dialogo->DISCIPLINA->SetText("");
                         TypeText(dialogo->DISCIPLINA, "Algebra Nova");
                     },
                     [dialogo] { return dialogo->DISCIPLINA->GetText(); }, Trava, Solta, dialogo->BitBtn1,
                     dialogo->BitBtn2);
             };
             Escolhe(Jan_Inicial->CadastrodeDisciplinas1);
             NaJanela = nullptr;
             if (dialogos == 2) tentativas.Segunda = Mensagens();
             return tentativas;
         },
         "Algebra Nova", "SELECT GROUP_CONCAT(CODIGO) FROM quorvdb.CAD_DISCIPLINAS WHERE NOME = 'Algebra Nova'",
         "MAT110"},
        // A new subject whose code falls among those another station holds
        // locked (the last ones and the gap after them).
        {"Adicionar Disciplina", "SELECT * FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO >= 'MAT2' FOR UPDATE", false,
         [this](const TTentativa& Trava, const TTentativa& Solta) {
             TDuasTentativas tentativas;
             int dialogos = 0;
             NaJanela = [&](TCustomForm* form) {
                 if (form == frmCadDisciplinas) {
                     Click(frmCadDisciplinas->Adiciona);
                     frmCadDisciplinas->Close();
                     return;
                 }
                 TfrmAdicionaEditaDisciplina* dialogo = frmAdicionaEditaDisciplina;
                 AbreDeNovoAteGravar(
                     dialogos, tentativas,
                     [dialogo] {
                         TypeText(dialogo->CODIGO, "NOV101");
                         TypeText(dialogo->DISCIPLINA, "Algebra Nova");
                     },
                     [dialogo] { return dialogo->CODIGO->GetText() + " " + dialogo->DISCIPLINA->GetText(); }, Trava,
                     Solta, dialogo->BitBtn1, dialogo->BitBtn2);
             };
             Escolhe(Jan_Inicial->CadastrodeDisciplinas1);
             NaJanela = nullptr;
             if (dialogos == 2) tentativas.Segunda = Mensagens();
             return tentativas;
         },
         "NOV101 Algebra Nova", "SELECT GROUP_CONCAT(CODIGO) FROM quorvdb.CAD_DISCIPLINAS WHERE NOME = 'Algebra Nova'",
         "NOV101"},
        // A transfer-in registration whose number falls where another
        // station holds the rows locked (23C005 and the gap after it).
        {"transfer-in registration",
         "SELECT * FROM quorvdb.CAD_ALUNOS WHERE MATRICULA BETWEEN '23C005' AND '23C009' FOR UPDATE", false,
         [this](const TTentativa& Trava, const TTentativa& Solta) {
             TDuasTentativas tentativas;
             NaJanela = [&](TCustomForm* form) {
                 if (form != frmMatriculaExOficio) return;
                 TfrmMatriculaExOficio* janela = frmMatriculaExOficio;
                 TypeText(janela->Edit1, "Rui Transferido");
                 janela->DataMatricula->SetText("05/08/2023");
                 janela->CursoSel->SetItemIndex(janela->CursoSel->GetItems()->IndexOf("Ciência da Computação"));
                 janela->CursoSelChange(janela->CursoSel);
                 const auto registra = [janela] { Click(janela->BitBtn1); };
                 tentativas.Primeira = TentaConfirmando(Dialogos.Responder, registra, Trava);
                 tentativas.Mantido = janela->GetVisible() ? janela->Edit1->GetText() + " " + janela->Edit2->GetText()
                                                           : "(closed)";
                 Solta();
                 tentativas.Segunda = TentaConfirmando(Dialogos.Responder, registra, [] {});
                 if (janela->GetVisible()) Click(janela->BitBtn2);
             };
             Escolhe(Jan_Inicial->MatriculaExOficio);
             NaJanela = nullptr;
             return tentativas;
         },
         "RUI TRANSFERIDO 23C006",
         "SELECT GROUP_CONCAT(MATRICULA) FROM quorvdb.CAD_ALUNOS WHERE NOME = 'RUI TRANSFERIDO'", "23C006"},
        // The class data of a subject added to a transcript whose rows
        // another station holds locked (its own change of them under way).
        {"class data of a subject added", "SELECT * FROM quorvdb.NOTAS WHERE MATRICULA = '24C004' FOR UPDATE", false,
         optativa,
         "2020/B",
         "SELECT GROUP_CONCAT(CONCAT_WS(':', COD_DISC, SEMESTRE, ANO, TURMA, STATUS)) FROM quorvdb.NOTAS WHERE "
         "MATRICULA = '24C004' AND COD_DISC = 'DCC401'",
         "DCC401:1:2020:B:C"},
        // ... or holds the student's lock (its own addition to his transcript
        // under way).
        {"subject added while another is being added",
         "SELECT GET_LOCK(CONCAT('quorvdb.NOTAS.', MD5('24C004')), 0)", false, optativa,
         "2020/B",
         "SELECT GROUP_CONCAT(CONCAT_WS(':', COD_DISC, SEMESTRE, ANO, TURMA, STATUS)) FROM quorvdb.NOTAS WHERE "
         "MATRICULA = '24C004' AND COD_DISC = 'DCC401'",
         "DCC401:1:2020:B:C"},
        // A new entrance-exam score of a student whose scores another
        // station holds locked (with the gap after them, where it goes).
        {"entrance-exam score added", "SELECT * FROM quorvdb.INF_VEST WHERE MATRICULA = '23C002' FOR UPDATE", false,
         [this](const TTentativa& Trava, const TTentativa& Solta) {
             TDuasTentativas tentativas;
             AbreNotasDoVestibular([&] {
                 TDBNavigator* navegador = frmCadastro->DBNavigator2;
                 TDataSet* notas = Bases->INF_VEST;
                 Click(navegador->GetButton(nbInsert));
                 notas->FieldByName("PROVA")->SetAsString("Redação Nova");
                 notas->FieldByName("PONTOS")->SetAsString("7");
                 tentativas = PostaDuasVezes(navegador, notas, dsInsert, "PROVA", Trava, Solta);
             });
             return tentativas;
         },
         "Redação Nova",
         "SELECT GROUP_CONCAT(CONCAT_WS(':', MATRICULA, PONTOS)) FROM quorvdb.INF_VEST WHERE PROVA = 'Redação Nova'",
         "23C002:7.00"},
        {"enrolment lock", "SELECT * FROM quorvdb.INF_TRANCAMENTO WHERE MATRICULA = '23C003' FOR UPDATE", false,
         [this](const TTentativa& Trava, const TTentativa& Solta) {
             TDuasTentativas tentativas;
             AbreTrancamentos([&] {
                 TDataSet* travas = Bases->Inf_Trancamento;
                 TDBNavigator* navegador = frmTrancamento->DBNavigator1;
                 Click(navegador->GetButton(nbEdit));
                 travas->FieldByName("PERIODOS")->SetAsInteger(3);
                 tentativas = PostaDuasVezes(navegador, travas, dsEdit, "PERIODOS", Trava, Solta);
             });
             NaJanela = nullptr;
             return tentativas;
         },
         "3",
         "SELECT GROUP_CONCAT(CONCAT_WS('|', MATRICULA, PERIODOS) ORDER BY MATRICULA) FROM quorvdb.INF_TRANCAMENTO",
         "23C003|3,24C003|1"},
        {"catalogue subject removed", "SELECT * FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO = 'MAT110' FOR UPDATE",
         true,
         [this](const TTentativa& Trava, const TTentativa& Solta) {
             const auto remove = [this] { RemoveDoCatalogo("MAT110"); };
             TDuasTentativas tentativas;
             tentativas.Primeira = TentaConfirmando(Dialogos.Responder, remove, Trava);
             Solta();
             tentativas.Segunda = TentaConfirmando(Dialogos.Responder, remove, Trava);
             return tentativas;
         },
         "", "SELECT COUNT(*) FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO = 'MAT110'", "0"},
        {"transcript row removed",
         "SELECT * FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101' FOR UPDATE", true,
         [this](const TTentativa& Trava, const TTentativa& Solta) {
             TDuasTentativas tentativas;
             Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
             if (!Bases->Query2->Locate("COD_DISC", Variant("MAT101"), {})) return tentativas;
             const auto remove = [] { Click(frmHistorico->BitBtn2); };
             tentativas.Primeira = TentaConfirmando(Dialogos.Responder, remove, Trava);
             // The row stays listed, under the cursor.
             tentativas.Mantido = Bases->Query2->FieldByName("COD_DISC")->GetAsString();
             Solta();
             tentativas.Segunda = TentaConfirmando(Dialogos.Responder, remove, Trava);
             return tentativas;
         },
         "MAT101", "SELECT COUNT(*) FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'", "0"},
        {"entrance-exam score removed", "SELECT * FROM quorvdb.INF_VEST WHERE MATRICULA = '23C002' FOR UPDATE", true,
         [this](const TTentativa& Trava, const TTentativa& Solta) {
             TDuasTentativas tentativas;
             AbreNotasDoVestibular([&] {
                 const auto remove = [] { Click(frmCadastro->DBNavigator2->GetButton(nbDelete)); };
                 tentativas.Primeira = TentaConfirmando(Dialogos.Responder, remove, Trava);
                 Solta();
                 tentativas.Segunda = TentaConfirmando(Dialogos.Responder, remove, Trava);
             });
             return tentativas;
         },
         "", "SELECT COUNT(*) FROM quorvdb.INF_VEST WHERE MATRICULA = '23C002'", "1"},
    };
    // What a case saw, as one text for the comparison.
    const auto descreve = [](const TDuasTentativas& Tentativas, bool Travou, const std::string& AoTravar,
                             const std::string& Final) {
        std::string texto = "travou: " + std::string(Travou ? "sim" : "não") + "\nprimeira:";
        for (const std::string& m : Tentativas.Primeira) texto += " [" + m + "]";
        texto += "\nmantido: " + Tentativas.Mantido + "\nguardado com a linha travada: " + AoTravar + "\nsegunda:";
        for (const std::string& m : Tentativas.Segunda) texto += " [" + m + "]";
        return texto + "\nfinal: " + Final;
    };
    // Walks Caso, in the child process: 0 when it saw what was expected.
    CadaCasoNumFilho(casos, [&](const Caso& Caso) {
        const TVisto visto = TentaComLinhaTravada(Caso.Trava, Caso.Consulta, Caso.Faz, {}, [this] { FechaJanelas(); });
        return Compara(visto.Antes, Caso.Final,
                       descreve({{Caso.Remocao ? removendo : gravando}, Caso.Mantido, {}}, true, visto.Antes,
                                Caso.Final),
                       descreve(visto.Tentativas, visto.Travou, visto.AoTravar, visto.Final));
    });
}

// The commands that store several rows together, and the student's
// figures, walked from the menu while another station (in the middle of its
// own save) holds one of their rows locked: an enrolment lock (its
// subjects' row held), its reopening (the student's record held), subjects
// locked (one of them held), the figures computed with "Calcular CRA..." (of
// one student or of every one), the figures that follow a stored
// enrolment lock (their row held) and a bulk photo load (one student's
// row held: the load goes on past him, his photo counted apart). Each
// waits a few seconds, not the server's fifty, and tells in Portuguese that
// another user is saving the same data right now, where it froze the
// window for the server's lock timeout and then showed its English error;
// nothing of the command is stored (the lock's other rows neither), the
// window keeps what was chosen (the periods typed asked for again, the lock
// selected, the subjects checked, the number typed) and figures not stored
// stay owed in the settings file. Once the other station committed, the
// command made again stores it, once, on those rows, and the figures are
// owed no more. Each case runs in a child process under a time limit (a
// wait that never ends must not hang the tests).
TEST_F(DoisUsuariosTest, ACommandOfSeveralRowsMeetingOneHeldLockedIsToldAfterAShortWaitAndStoresNothing) {
    // The bulk photo load's folder: the test photo as 23C002.jpg and 24C001.jpg.
    GravaFotoDeTeste(Pasta.Pasta(), "24C002");
    const std::filesystem::path fotos = Pasta.Pasta() / "fotos";
    std::filesystem::create_directory(fotos);
    for (const char* matricula : {"23C002", "24C001"})
        std::filesystem::copy_file(Pasta.Pasta() / "foto.jpg", fotos / (std::string(matricula) + ".jpg"));
    const std::string comando = "A operação não foi feita: outro usuário está gravando estes mesmos dados neste "
                                "momento, em outra estação. Nada foi gravado; repita a operação em alguns instantes.";
    const std::string figuras = "O CRA e os demais números do aluno não foram gravados: outro usuário está gravando "
                                "estes mesmos dados neste momento, em outra estação.\r\nEles serão calculados no "
                                "próximo uso do histórico do aluno, ou calcule-os de novo em alguns instantes.";
    struct Caso {
        const char* Nome;
        const char* Prepara;  // run on the server first, or null
        const char* Trava;    // the rows the other station holds locked
        // Walks the command: Trava when the other station is to hold the
        // row (just before the first try), Solta between the tries.
        std::function<TDuasTentativas(const TTentativa& Trava, const TTentativa& Solta)> Faz;
        std::string Aviso;     // the first try's message
        std::string Mantido;   // what the window kept of the user's choice
        std::string Consulta;  // where the command shows
        std::string AoTravar;  // as it shows after the first try; empty: as before it
        std::string Final;     // as it shows after the second try
        const char* Devida;    // whose figures are owed after the first try
    };
    const std::string ano = AnoAtual(), semestre = SemestreAtual();
    // The numbers of periods typed at each question of Tranca, the first
    // one's shown value kept as Mantido.
    const auto tranca = [this](TDuasTentativas& Tentativas, const std::string& Periodos, bool Primeira) {
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.Inputs.clear();
        Dialogos.Responder.InputAnswers = {Periodos};
        Click(frmTrancamento->Tranca);
        if (!Primeira && !Dialogos.Responder.Inputs.empty())
            Tentativas.Mantido = Dialogos.Responder.Inputs[0].Value;
        (Primeira ? Tentativas.Primeira : Tentativas.Segunda) = Mensagens();
    };
    // "Calcular CRA..." run twice, for the number Numero typed or, when it
    // is empty, for every student ("Coletivo" chosen again before the second
    // run: a finished run leaves "Calcular" off); the number typed, or the
    // run's last words, kept as Mantido.
    const auto calcula = [this](const std::string& Numero) {
        return [this, Numero](const TTentativa& Trava, const TTentativa& Solta) {
            TDuasTentativas tentativas;
            TfrmCalculaCRA* janela = frmCalculaCRA;
            NaJanela = [&](TCustomForm* form) {
                ASSERT_EQ(form, janela);
                if (Numero.empty()) {
                    Click(janela->Coletivo);
                } else {
                    Click(janela->Individual);
                    TypeText(janela->Edit1, Numero);
                }
                Trava();
                Dialogos.Responder.Messages.clear();
                Click(janela->BitBtn1);
                tentativas.Primeira = Mensagens();
                tentativas.Mantido = Numero.empty() ? janela->Label1->GetCaption() : janela->Edit1->GetText();
                Solta();
                Dialogos.Responder.Messages.clear();
                if (Numero.empty()) Click(janela->Coletivo);
                Click(janela->BitBtn1);
                tentativas.Segunda = Mensagens();
                janela->Close();
            };
            Escolhe(Jan_Inicial->CalculoDoCRA);
            NaJanela = nullptr;
            return tentativas;
        };
    };
    const Caso casos[] = {
        {"enrolment lock", nullptr,
         "SELECT * FROM quorvdb.NOTAS WHERE MATRICULA = '24M002' AND COD_DISC = 'MAT110' FOR UPDATE",
         [&](const TTentativa& Trava, const TTentativa& Solta) {
             TDuasTentativas tentativas;
             AbreTrancamentosDe("24M002", [&] {
                 Trava();
                 tranca(tentativas, "2", true);
                 Solta();
                 tranca(tentativas, "2", false);
             });
             return tentativas;
         },
         comando, "2",
         "SELECT CONCAT_WS('|', IFNULL((SELECT GROUP_CONCAT(CONCAT_WS(':', PERIODOS, STATUS)) FROM "
         "quorvdb.INF_TRANCAMENTO WHERE MATRICULA = '24M002'), '-'), (SELECT GROUP_CONCAT(STATUS ORDER BY ITEM) FROM "
         "quorvdb.NOTAS WHERE MATRICULA = '24M002'), (SELECT STATUS FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = "
         "'24M002'))",
         "", "2:A|A,F,A,A,T,T|C", "24M002"},
        {"enrolment reopened", nullptr, "SELECT * FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '23C003' FOR UPDATE",
         [&](const TTentativa& Trava, const TTentativa& Solta) {
             TDuasTentativas tentativas;
             AbreTrancamentosDe("23C003", [&] {
                 Trava();
                 Dialogos.Responder.Messages.clear();
                 Click(frmTrancamento->Reabre);
                 tentativas.Primeira = Mensagens();
                 TDataSet* travas = Bases->Inf_Trancamento;
                 tentativas.Mantido =
                     travas->FieldByName("ANO")->GetAsString() + "/" + travas->FieldByName("STATUS")->GetAsString();
                 Solta();
                 Dialogos.Responder.Messages.clear();
                 Click(frmTrancamento->Reabre);
                 tentativas.Segunda = Mensagens();
             });
             return tentativas;
         },
         comando, "2025/A",
         "SELECT CONCAT_WS('|', (SELECT GROUP_CONCAT(CONCAT_WS(':', STATUS, IFNULL(SEM_ABER, '-'), IFNULL(ANO_ABER, "
         "'-'))) FROM quorvdb.INF_TRANCAMENTO WHERE MATRICULA = '23C003'), (SELECT STATUS FROM quorvdb.CAD_ALUNOS "
         "WHERE MATRICULA = '23C003'))",
         "", "R:" + semestre + ":" + ano + "|A", "23C003"},
        {"subjects locked", nullptr,
         "SELECT * FROM quorvdb.NOTAS WHERE MATRICULA = '24C004' AND COD_DISC = 'EST201' FOR UPDATE",
         [&](const TTentativa& Trava, const TTentativa& Solta) {
             TDuasTentativas tentativas;
             Escolhe(Jan_Inicial->HistricoEscolar1, "24C004");
             NaJanela = [&](TCustomForm* form) {
                 ASSERT_EQ(form, frmTrancaDisciplinas);
                 TListView* lista = frmTrancaDisciplinas->Disciplinas;
                 for (const char* codigo : {"DCC201", "EST201"})
                     if (TListItem* linha = lista->FindCaption(0, codigo, false, true, false)) linha->SetChecked(true);
                 Click(lista, 300, 170);
                 const auto trancar = [] { Click(frmTrancaDisciplinas->Trancar); };
                 tentativas.Primeira = TentaConfirmando(Dialogos.Responder, trancar, Trava);
                 for (int i = 0; i < lista->GetItems()->GetCount(); ++i)
                     if (lista->GetItems()->GetItem(i)->GetChecked())
                         tentativas.Mantido += lista->GetItems()->GetItem(i)->GetCaption() + " ";
                 if (!frmTrancaDisciplinas->GetVisible()) tentativas.Mantido += "(closed)";
                 Solta();
                 tentativas.Segunda = TentaConfirmando(Dialogos.Responder, trancar, [] {});
             };
             Escolhe(Jan_Inicial->TrancarDisc);
             NaJanela = nullptr;
             return tentativas;
         },
         comando, "DCC201 EST201 ",
         "SELECT CONCAT_WS('|', (SELECT GROUP_CONCAT(CONCAT(COD_DISC, ':', STATUS) ORDER BY COD_DISC) FROM "
         "quorvdb.NOTAS WHERE MATRICULA = '24C004' AND STATUS IN ('C', 'T')), (SELECT GROUP_CONCAT(DISTINCT STATUS) "
         "FROM quorvdb.NOTAS WHERE MATRICULA <> '24C004' AND COD_DISC IN ('DCC201', 'EST201') AND ANO = '" +
             ano + "'))",
         "", "DCC201:T,DCC202:C,EST201:T|C", "24C004"},
        {"Calcular CRA", "INSERT INTO quorvdb.CRA (MATRICULA, CRA, MEDIA) VALUES ('23C002', 1, 1)",
         "SELECT * FROM quorvdb.CRA WHERE MATRICULA = '23C002' FOR UPDATE",
         calcula("23C002"),
         figuras, "23C002",
         "SELECT CONCAT_WS('|', (SELECT CONCAT_WS(' ', CRA, MEDIA, CR_CURSADOS) FROM quorvdb.CRA WHERE MATRICULA = "
         "'23C002'), (SELECT COUNT(*) FROM quorvdb.CRA))",
         "", "5.5 5.5 24|1", "23C002"},
        // Another station computing the same student's figures (holding
        // its lock by name) is waited for as a row held locked.
        {"Calcular CRA, another computation of the student under way",
         "INSERT INTO quorvdb.CRA (MATRICULA, CRA, MEDIA) VALUES ('23C002', 1, 1)",
         "SELECT GET_LOCK(CONCAT('quorvdb.CRA.', MD5('23C002')), 0)",
         calcula("23C002"),
         figuras, "23C002",
         "SELECT CONCAT_WS('|', (SELECT CONCAT_WS(' ', CRA, MEDIA, CR_CURSADOS) FROM quorvdb.CRA WHERE MATRICULA = "
         "'23C002'), (SELECT COUNT(*) FROM quorvdb.CRA))",
         "", "5.5 5.5 24|1", "23C002"},
        // The run goes on past the student held, whose figures stay owed.
        {"Calcular CRA, every student", "REPLACE INTO quorvdb.CRA (MATRICULA, CRA, MEDIA) VALUES ('23C003', 1, 1)",
         "SELECT * FROM quorvdb.CRA WHERE MATRICULA = '23C003' FOR UPDATE",
         calcula(""),
         figuras, "Cálculo concluído.",
         "SELECT CONCAT_WS('|', (SELECT CONCAT_WS(' ', CRA, MEDIA) FROM quorvdb.CRA WHERE MATRICULA = '23C003'), "
         "(SELECT COUNT(*) FROM quorvdb.CRA))",
         "1 1|12", "6.875 6.875|12", "23C003"},
        // The lock is stored; its figures are computed when the transcript
        // opens next.
        {"figures of an enrolment lock", "INSERT INTO quorvdb.CRA (MATRICULA, CRA, MEDIA) VALUES ('23C001', 1, 1)",
         "SELECT * FROM quorvdb.CRA WHERE MATRICULA = '23C001' FOR UPDATE",
         [&](const TTentativa& Trava, const TTentativa& Solta) {
             TDuasTentativas tentativas;
             AbreTrancamentosDe("23C001", [&] {
                 Trava();
                 tranca(tentativas, "1", true);
                 tentativas.Mantido = frmTrancamento->TotPer->GetCaption();
             });
             NaJanela = nullptr;
             FechaJanelas();
             Solta();
             Dialogos.Responder.Messages.clear();
             Escolhe(Jan_Inicial->HistricoEscolar1, "23C001");
             tentativas.Segunda = Mensagens();
             return tentativas;
         },
         figuras, "1",
         "SELECT CONCAT_WS('|', (SELECT CONCAT_WS(' ', CRA, MEDIA) FROM quorvdb.CRA WHERE MATRICULA = '23C001'), "
         "(SELECT GROUP_CONCAT(CONCAT_WS(':', PERIODOS, STATUS)) FROM quorvdb.INF_TRANCAMENTO WHERE MATRICULA = "
         "'23C001'))",
         "1 1|1:A", "7.94736842105263 8|1:A", "23C001"},
        // A bulk photo load meeting one student's row held locked goes on
        // past it, which the summary counts; the next load stores it.
        {"photo load", nullptr, "SELECT * FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '23C002' FOR UPDATE",
         [&](const TTentativa& Trava, const TTentativa& Solta) {
             TDuasTentativas tentativas;
             NaJanela = [&](TCustomForm* form) {
                 ASSERT_EQ(form, frmCarregaFotos);
                 Dialogos.Responder.FolderAnswers.push_back(fotos.string());
                 Click(frmCarregaFotos->Diretorio->GetButton());
                 Trava();
                 Dialogos.Responder.Messages.clear();
                 Click(frmCarregaFotos->Carrega);
                 tentativas.Primeira = Mensagens();
                 tentativas.Mantido = frmCarregaFotos->Label2->GetCaption();
                 Solta();
                 Dialogos.Responder.Messages.clear();
                 Click(frmCarregaFotos->Carrega);
                 tentativas.Segunda = Mensagens();
                 if (frmCarregaFotos->Label2->GetCaption() != "Fotos carregadas: 2.")
                     tentativas.Segunda.push_back(frmCarregaFotos->Label2->GetCaption());
                 frmCarregaFotos->Close();
             };
             Escolhe(Jan_Inicial->CarregarFotos1);
             NaJanela = nullptr;
             return tentativas;
         },
         "A foto de um aluno não foi gravada: outro usuário está gravando os dados deste aluno neste momento, em "
         "outra estação.\r\nAs demais fotos continuam sendo carregadas; carregue de novo em alguns instantes.",
         "Fotos carregadas: 1. 1 foto(s) não carregada(s): outro usuário estava gravando os dados do aluno.",
         "SELECT GROUP_CONCAT(MATRICULA ORDER BY MATRICULA) FROM quorvdb.CAD_ALUNOS WHERE MATRICULA IN ('23C002', "
         "'24C001') AND FOTO IS NOT NULL",
         "24C001", "23C002,24C001", ""},
    };
    // What a case saw, as one text for the comparison.
    const auto descreve = [](const TDuasTentativas& Tentativas, bool Travou, const std::string& AoTravar,
                             const std::string& Devidas, const std::string& Final, const std::string& DevidasNoFim) {
        std::string texto = "travou: " + std::string(Travou ? "sim" : "não") + "\nprimeira:";
        for (const std::string& m : Tentativas.Primeira) texto += " [" + m + "]";
        texto += "\nmantido: " + Tentativas.Mantido + "\nguardado com a linha travada: " + AoTravar +
                 "\nfiguras devidas: " + Devidas + "\nsegunda:";
        for (const std::string& m : Tentativas.Segunda) texto += " [" + m + "]";
        return texto + "\nfinal: " + Final + "\nfiguras devidas no fim: " + DevidasNoFim;
    };
    // Walks Caso, in the child process: 0 when it saw what was expected.
    CadaCasoNumFilho(casos, [&](const Caso& Caso) {
        if (Caso.Prepara) ExecutaSQLTeste(Caso.Prepara);
        std::string devidas = "(não soltou)";
        const TVisto visto = TentaComLinhaTravada(
            Caso.Trava, Caso.Consulta, Caso.Faz, [&] { devidas = PendentesNoIni(); }, [this] { FechaJanelas(); });
        return Compara(visto.Antes, Caso.Final,
                       descreve({{Caso.Aviso}, Caso.Mantido, {}}, true,
                                Caso.AoTravar.empty() ? visto.Antes : Caso.AoTravar, Caso.Devida, Caso.Final, ""),
                       descreve(visto.Tentativas, visto.Travou, visto.AoTravar, devidas, visto.Final,
                                PendentesNoIni()));
    });
}

// The transcript's list read while another station, in the middle of its
// own save, holds one of the student's rows locked (having changed it, not
// yet committed): opening the transcript from the menu, listing the
// subjects to lock ("Trancar Disciplinas"), making the transcript again
// after a grade saved and checking an optional subject's prerequisites
// read at once the rows as committed, as they show with no row held, where
// each froze the window for the server's lock timeout (its copy of the
// rows into temporary tables waited for the row) and then showed its
// English error. Each case runs in a child process under a time limit.
TEST_F(DoisUsuariosTest, TheTranscriptOpensAtOnceWithTheCommittedRowsWhileAnotherStationHoldsOneLocked) {
    struct Caso {
        const char* Nome;
        const char* Muda;   // the other station's change, not committed
        const char* Trava;  // the rows it holds locked
        // Walks the command, Trava run when the other station is to hold
        // the rows; what the window showed.
        std::function<std::string(const TTentativa& Trava)> Faz;
        const char* Mostra;  // part of what is to show
    };
    // The messages shown, the header's figures and the transcript's list.
    const auto transcrito = [this](const std::vector<std::string>& Avisos) {
        std::string texto;
        for (const std::string& m : Avisos) texto += "[" + m + "] ";
        if (!frmHistorico->GetVisible()) return texto + "(not shown)";
        texto += "CRA " + frmHistorico->DBEdit5->GetText() + ":";
        TDataSet* lista = Bases->Query2;
        for (lista->First(); !lista->GetEof(); lista->Next()) {
            texto += " " + lista->FieldByName("COD_DISC")->GetAsString() + ":" +
                     lista->FieldByName("NOTA")->GetAsString() + ":" + lista->FieldByName("TURMA")->GetAsString() +
                     ":" + lista->FieldByName("STATUS")->GetAsString();
        }
        return texto;
    };
    const Caso casos[] = {
        {"transcript opened", "UPDATE quorvdb.NOTAS SET NOTA = 1 WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'",
         "SELECT * FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101' FOR UPDATE",
         [&](const TTentativa& Trava) {
             Trava();
             Dialogos.Responder.Messages.clear();
             Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
             return transcrito(Mensagens());
         },
         "MAT101:7:A:Aprovado"},
        {"Trancar Disciplinas",
         "UPDATE quorvdb.NOTAS SET TURMA = 'Z' WHERE MATRICULA = '24C004' AND COD_DISC = 'EST201'",
         "SELECT * FROM quorvdb.NOTAS WHERE MATRICULA = '24C004' AND COD_DISC = 'EST201' FOR UPDATE",
         [&](const TTentativa& Trava) {
             // The transcript's tables hold another student: with the
             // transcript closed, the list builds them for the registration
             // window's one.
             Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
             Escolhe(Jan_Inicial->DadosPessoais1, "24C004");
             frmHistorico->Close();
             Trava();
             Dialogos.Responder.Messages.clear();
             std::string texto;
             NaJanela = [&](TCustomForm* form) {
                 if (form != frmTrancaDisciplinas) return;
                 TListView* lista = frmTrancaDisciplinas->Disciplinas;
                 for (int i = 0; i < lista->GetItems()->GetCount(); ++i) {
                     TListItem* linha = lista->GetItems()->GetItem(i);
                     texto += " " + linha->GetCaption();
                     for (int j = 0; j < linha->GetSubItems()->GetCount(); ++j)
                         texto += ":" + linha->GetSubItems()->Get(j);
                 }
             };
             Escolhe(Jan_Inicial->TrancarDisc);
             NaJanela = nullptr;
             for (const std::string& m : Mensagens()) texto += " [" + m + "]";
             return texto;
         },
         "Probabilidade e Estatística"},
        {"transcript made again after a save",
         "UPDATE quorvdb.NOTAS SET NOTA = 1 WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'",
         "SELECT * FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101' FOR UPDATE",
         [&](const TTentativa& Trava) {
             Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
             if (!Bases->Query2->Locate("COD_DISC", Variant("FIS101"), {})) return std::string("no FIS101 row");
             const TNotaGravada gravada = GravaNota("7", Trava, [] { return std::string(); });
             std::vector<std::string> avisos = gravada.AoGravar;
             avisos.insert(avisos.end(), gravada.Depois.begin(), gravada.Depois.end());
             return transcrito(avisos);
         },
         "FIS101:7:B:Aprovado"},
        // DCC401's prerequisite DCC102 read among the passed subjects.
        {"optional subject added",
         "UPDATE quorvdb.NOTAS SET STATUS = 'R' WHERE MATRICULA = '24C004' AND COD_DISC = 'DCC102'",
         "SELECT * FROM quorvdb.NOTAS WHERE MATRICULA = '24C004' AND COD_DISC = 'DCC102' FOR UPDATE",
         [&](const TTentativa& Trava) {
             Escolhe(Jan_Inicial->HistricoEscolar1, "24C004");
             Trava();
             Dialogos.Responder.Messages.clear();
             Dialogos.Responder.MessageAnswers = {mrYes};
             NaJanela = [](TCustomForm* form) {
                 if (form == frmInsereDadosTurma) return ConfirmaTurmaPassada(form);
                 ASSERT_EQ(form, frmSelecionaDisciplina);
                 ASSERT_TRUE(Bases->Query3->Locate("COD_DISC", Variant(std::string("DCC401")), {}));
                 frmSelecionaDisciplina->GdDBGrid1CellClick(nullptr);
                 Click(frmSelecionaDisciplina->BitBtn1);
                 Click(frmSelecionaDisciplina->BitBtn2);
             };
             Escolhe(Jan_Inicial->Optativa1);
             NaJanela = nullptr;
             return transcrito(Mensagens());
         },
         "DCC401::B:Cursando"},
    };
    CadaCasoNumFilho(casos, [&](const Caso& Caso) {
        // As the window shows it with no row held...
        const std::string livre = Caso.Faz([] {});
        FechaJanelas();
        CarregaBaseDemo();
        // ... and with the other station holding one.
        TOutraEstacao outra;
        const std::string travado = Caso.Faz([&] { outra.Trava(Caso.Trava, Caso.Muda); });
        outra.Solta();
        FechaJanelas();
        if (outra.Travou() && travado == livre && livre.find(Caso.Mostra) != std::string::npos) return 0;
        std::fprintf(stderr, "travou: %d\nlivre:  %s\ntravado: %s\n", outra.Travou(), livre.c_str(),
                     travado.c_str());
        return 1;
    });
}

// A lock reopened from the menu's lock window while another user removed
// it, or reopened it and locked the student again, since the window read
// it: nothing is stored over what he stored, the student keeps his status
// (not made active beside a lock still running), and the user is told,
// the locks read again. Before, the student was made active and nothing
// was said.
TEST_F(DoisUsuariosTest, ALockAnotherUserRemovedOrReopenedMeanwhileIsNotReopenedOverIt) {
    struct Caso {
        const char* Nome;
        const char* Outro;
        const char* Travas;   // 23C003's locks afterwards
    };
    const Caso casos[] = {
        {"removed", "DELETE FROM INF_TRANCAMENTO WHERE MATRICULA = '23C003'", ""},
        {"reopened and locked again",
         "UPDATE INF_TRANCAMENTO SET STATUS = 'R', ANO_ABER = '2026', SEM_ABER = '1', REABRIU_EM = '2026-01-10' "
         "WHERE MATRICULA = '23C003'; INSERT INTO INF_TRANCAMENTO (MATRICULA, SEMESTRE, ANO, PERIODOS, STATUS, "
         "TRANCOU_EM) VALUES ('23C003', '1', '2026', 2, 'A', '2026-01-11')",
         "R,2026,1,2026-01-10 ; A,1,2026,2026-01-11"},
    };
    const std::string travas =
        "SELECT IFNULL(GROUP_CONCAT(CONCAT_WS(',', STATUS, ANO_ABER, SEM_ABER, REABRIU_EM, "
        "IF(STATUS = 'A', CONCAT_WS(',', SEMESTRE, ANO, TRANCOU_EM), NULL)) ORDER BY ITEM SEPARATOR ' ; '), '') "
        "FROM quorvdb.INF_TRANCAMENTO WHERE MATRICULA = '23C003'";
    const std::string aviso = "A matrícula não foi reaberta: outro usuário alterou ou removeu este trancamento "
                              "depois que ele foi lido. Os trancamentos foram lidos de novo; confira.";
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        ASSERT_EQ(ValorSQL("SELECT STATUS FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '23C003'"), "C");
        std::string mostrados;
        AbreTrancamentos([&] {
            OutroUsuario(caso.Outro);
            Dialogos.Responder.Messages.clear();
            Click(frmTrancamento->Reabre);
            EXPECT_EQ(Mensagens(), std::vector<std::string>{aviso});
            mostrados = IntToStr(Bases->Inf_Trancamento->GetRecordCount());
        });
        EXPECT_EQ(ValorSQL("SELECT STATUS FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '23C003'"), "C");
        EXPECT_EQ(ValorSQL(travas), caso.Travas);
        EXPECT_EQ(mostrados, *caso.Travas ? "2" : "0");
        FechaJanelas();
        CarregaBaseDemo();
    }
}

// Two stations adding the same subject to one student's transcript at once,
// for the same semester: each looked for the subject being taken just
// before its write, but the look and the write were apart, so the other
// station's addition, made between them, was not seen and the subject was
// stored twice. Here the other station (a thread on a connection of its
// own, doing what the program does: the student's lock, the look, the
// write) adds the subject when this one has looked and not yet written: it
// now waits for this one's write, then finds the subject and adds nothing;
// the subject is stored once. Walked from the menu, by the transcript's
// addition and by the optional subjects' window.
struct TAdicaoDupla {
    const char* Nome;
    const char* Matricula;
    const char* Codigo;
    TMenuItem* TJan_Inicial::*Menu;   // the window that adds it; none: the transcript's addition
};
const TAdicaoDupla AdicoesDuplas[] = {
    {"transcript's addition", "23C003", "MAT110", nullptr},
    {"Seleciona Disciplina Optativa", "24C004", "DCC401", &TJan_Inicial::Optativa1},
};

class TOutraEstacaoAdicionando {
public:
    TOutraEstacaoAdicionando(const std::string& Matricula, const std::string& Codigo)
        : FConexao(NovaConexao()), FObserva(NovaConexao()),
          FTrava("CONCAT(\"quorvdb.NOTAS.\", MD5(\"" + Matricula + "\"))"),
          FConta("SELECT COUNT(*) FROM quorvdb.NOTAS WHERE MATRICULA = '" + Matricula + "' AND COD_DISC = '" +
                 Codigo + "' AND SEMESTRE = '1' AND ANO = '2020' AND STATUS = 'C'"),
          FInsere("INSERT INTO quorvdb.NOTAS (MATRICULA, COD_DISC, SEMESTRE, ANO, TURMA, STATUS) VALUES ('" +
                  Matricula + "', '" + Codigo + "', '1', '2020', 'A', 'C')") {}
    ~TOutraEstacaoAdicionando() {
        if (FEstacao.joinable()) FEstacao.join();
    }
    // Starts the addition, and returns once it stored or waits for the
    // student's lock.
    void Adiciona() {
        FEstacao = std::thread([this] {
            try {
                if (Valor(FConexao.get(), "SELECT GET_LOCK(" + FTrava + ", 60)") == "1") {
                    FAchou = Valor(FConexao.get(), FConta);
                    if (FAchou == "0") {
                        TDsQuery query(nullptr);
                        query.SetConnection(FConexao.get());
                        ExecutaSQL(&query, FInsere);
                    }
                    Valor(FConexao.get(), "SELECT RELEASE_LOCK(" + FTrava + ")");
                }
            } catch (const std::exception& e) {
                FAchou = e.what();
            }
            FTerminou = true;
        });
        for (int i = 0; i < 2000 && !FEsperou && !FTerminou; ++i) {
            FEsperou = Valor(FObserva.get(), "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE = "
                                             "'User lock' AND INFO LIKE '%GET_LOCK%'") == "1";
            if (!FEsperou) ::usleep(10000);
        }
    }
    // Waits for the end of the addition: how many rows of the subject it
    // found once it held the lock ("" when it never held it).
    std::string Achou() {
        if (FEstacao.joinable()) FEstacao.join();
        return FAchou;
    }
    bool Esperou() const { return FEsperou; }
    std::string Conta() { return Valor(FObserva.get(), FConta); }

private:
    std::unique_ptr<TDsConnection> FConexao, FObserva;
    const std::string FTrava, FConta, FInsere;
    std::thread FEstacao;
    std::atomic<bool> FTerminou{false};
    bool FEsperou = false;
    std::string FAchou;
};

TEST_F(DoisUsuariosTest, ASubjectTwoStationsAddToOneStudentAtOnceIsStoredOnce) {
    CadaCasoNumFilho(AdicoesDuplas, [this](const TAdicaoDupla& Caso) {
        TOutraEstacaoAdicionando outra(Caso.Matricula, Caso.Codigo);
        // This station has looked for the subject and is about to write it:
        // it counts the rows its write is to add to.
        const std::string conta = std::string("SELECT COUNT(*) FROM QUORVDB.NOTAS WHERE MATRICULA = \"") +
                                  Caso.Matricula + "\" AND COD_DISC = \"" + Caso.Codigo + "\"";
        std::atomic<bool> adicionou{false};
        const TSondaDeComandos sonda([conta](const std::string& Texto) { return Texto.rfind(conta, 0) == 0; },
                                     [&] {
                                         if (!adicionou.exchange(true)) outra.Adiciona();
                                     });
        Escolhe(Jan_Inicial->HistricoEscolar1, Caso.Matricula);
        NaJanela = [&Caso](TCustomForm* form) {
            if (form == frmSelecionaDisciplina) {
                if (Bases->Query3->Locate("COD_DISC", Variant(std::string(Caso.Codigo)), {})) {
                    frmSelecionaDisciplina->GdDBGrid1CellClick(nullptr);
                    Click(frmSelecionaDisciplina->BitBtn1);
                }
                Click(frmSelecionaDisciplina->BitBtn2);
                return;
            }
            if (form != frmInsereDadosTurma) return;
            frmInsereDadosTurma->Semestre->SetItemIndex(0);
            TypeText(frmInsereDadosTurma->Ano, "2020");
            TypeText(frmInsereDadosTurma->Turma, "A");
            Click(frmInsereDadosTurma->BitBtn1);
        };
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.MessageAnswers = {mrYes, mrYes, mrYes, mrYes};
        if (Caso.Menu) {
            Escolhe(Jan_Inicial->*Caso.Menu);
        } else {
            if (!Bases->Query2->Locate("COD_DISC", Variant(std::string(Caso.Codigo)), {})) return 10;
            Click(frmHistorico->BitBtn3);
        }
        NaJanela = nullptr;
        const std::string achou = outra.Achou();
        const std::string guardadas = outra.Conta();
        std::string mensagens;
        for (const std::string& m : Mensagens()) mensagens += m + "\n";
        if (adicionou && outra.Esperou() && achou == "1" && guardadas == "1" &&
            mensagens.find("já está sendo cursada") == std::string::npos)
            return 0;
        std::fprintf(stderr, "adicionou: %d\nesperou: %d\nachou: %s\nguardadas: %s\nmensagens:\n%s",
                     adicionou.load(), outra.Esperou(), achou.c_str(), guardadas.c_str(), mensagens.c_str());
        return 20;
    });
}

// A subject another station added to the student's semester after the
// checks of the class dialog, found as it is about to be stored: the user
// is told it is taken already, with the student's lock let go (the other
// stations' additions to him are not held up while the message is open),
// and it stays stored once.
TEST_F(DoisUsuariosTest, ASubjectFoundAddedMeanwhileIsToldWithTheStudentsLockLetGo) {
    const std::string cursada = "A disciplina \"Álgebra Linear\" já está sendo cursada no 1º semestre de 2020.";
    const std::string conta = "SELECT COUNT(*) FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = "
                              "'MAT110' AND SEMESTRE = '1' AND ANO = '2020' AND STATUS = 'C'";
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    ASSERT_TRUE(Bases->Query2->Locate("COD_DISC", Variant(std::string("MAT110")), {}));
    ASSERT_EQ(ValorSQL(conta), "0");
    bool adicionou = false;
    const TSondaDeComandos sonda(
        [](const std::string& Texto) { return Texto.rfind("SELECT GET_LOCK(CONCAT(\"QUORVDB.NOTAS.", 0) == 0; },
        [&] {
            if (adicionou) return;
            adicionou = true;
            OutroUsuario("INSERT INTO NOTAS (MATRICULA, COD_DISC, SEMESTRE, ANO, TURMA, STATUS) VALUES ('23C003', "
                         "'MAT110', '1', '2020', 'B', 'C')");
        });
    NaJanela = [](TCustomForm* form) {
        if (form != frmInsereDadosTurma) return;
        frmInsereDadosTurma->Semestre->SetItemIndex(0);
        TypeText(frmInsereDadosTurma->Ano, "2020");
        TypeText(frmInsereDadosTurma->Turma, "A");
        Click(frmInsereDadosTurma->BitBtn1);
    };
    std::string livre = "(not told)";
    Dialogos.Responder.Messages.clear();
    Dialogos.Responder.MessageAnswers = {mrYes, mrYes, mrYes, mrYes};
    Dialogos.Responder.OnMessage = [&](const TMessageRequest& Pedido) {
        if (Pedido.Text == cursada) livre = ValorSQL("SELECT IS_FREE_LOCK(CONCAT('quorvdb.NOTAS.', MD5('23C003')))");
    };
    Click(frmHistorico->BitBtn3);
    Dialogos.Responder.OnMessage = nullptr;
    NaJanela = nullptr;
    EXPECT_TRUE(adicionou);
    EXPECT_EQ(Mensagens().back(), cursada);
    EXPECT_EQ(livre, "1");
    EXPECT_EQ(ValorSQL(conta), "1");
}

// The course status (semester and year of the course) of a student who has
// none yet, as a transfer-in is registered, typed in the registration
// record while another user stored one for him: the save met his row's key
// and showed the server's English error, again at every try, so what was
// typed could not be saved. His row is now read, what was typed put over
// it, the user told what he stored, and the next save stores it.
TEST_F(DoisUsuariosTest, ACourseStatusAnotherUserAddedMeanwhileIsReadWithWhatWasTypedOverIt) {
    OutroUsuario("DELETE FROM INF_STATUS WHERE MATRICULA = '24C002'");
    const std::string consulta =
        "SELECT CONCAT_WS('|', SEMESTRE, ANO) FROM quorvdb.INF_STATUS WHERE MATRICULA = '24C002'";
    const std::string pergunta = "As alterações do cadastro do aluno ainda não foram gravadas.\r\nGravar antes de sair?";
    Escolhe(Jan_Inicial->DadosPessoais1, "24C002");
    ASSERT_TRUE(frmCadastro->GetVisible());
    auto* ano = dynamic_cast<TDBEdit*>(frmCadastro->ControleDoCampo("ANO"));
    ASSERT_NE(ano, nullptr);
    ASSERT_EQ(ano->GetDataSource(), Bases->DSInf_Status);
    TypeText(ano, "2026");
    Click(frmCadastro->SemestreCurso->GetButton(0));
    ASSERT_EQ(Bases->Inf_Status->GetState(), dsInsert);
    OutroUsuario("INSERT INTO INF_STATUS (MATRICULA, SEMESTRE, ANO) VALUES ('24C002', '2', '2025')");

    Dialogos.Responder.Messages.clear();
    Dialogos.Responder.MessageAnswers = {mrYes};
    frmCadastro->Close();
    EXPECT_EQ(Mensagens(), (std::vector<std::string>{pergunta, Alterada + "Do Curso: 2\r\nAno: 2025"}));
    EXPECT_EQ(ValorSQL(consulta), "2|2025");
    ASSERT_TRUE(frmCadastro->GetVisible());
    ASSERT_EQ(Bases->Inf_Status->GetState(), dsEdit);
    EXPECT_EQ(ano->GetText(), "2026");
    EXPECT_EQ(frmCadastro->SemestreCurso->GetItemIndex(), 0);

    Dialogos.Responder.Messages.clear();
    Dialogos.Responder.MessageAnswers = {mrYes};
    frmCadastro->Close();
    EXPECT_EQ(Mensagens(), std::vector<std::string>{pergunta});
    EXPECT_EQ(ValorSQL(consulta), "1|2026");
    EXPECT_FALSE(frmCadastro->GetVisible());
}

}  // namespace
