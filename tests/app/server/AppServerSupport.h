// The application against the private MariaDB server: the quorvdb schema
// and the demo data loaded once per test program, a login user of the
// application's own, and the settings file pointing at the server.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/Funcoes_Uteis.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/DsDbcLogging.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "rtl/Classes.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"
#include "support/TestClock.h"
#include "support/TestServer.h"

inline constexpr char UsuarioTeste[] = "secretaria";
inline constexpr char SenhaTeste[] = "s3cr3t@ria";

// Runs the mariadb client on the server's socket with the file (or text) as input.
inline void ExecutaNoServidor(const std::string& Entrada) {
    const std::string comando = "mariadb --no-defaults --socket='" + TestServer().Socket + "' -uroot " + Entrada;
    if (std::system(comando.c_str()) != 0) throw std::runtime_error("failed: " + comando);
}

// While it lives, runs Acao at each statement the program sends whose text,
// in capitals, Escolhe takes, once the server took it.
class TSondaDeComandos {
public:
    TSondaDeComandos(std::function<bool(const std::string&)> Escolhe, std::function<void()> Acao)
        : FOuvinte(std::make_shared<TOuvinte>(std::move(Escolhe), std::move(Acao))) {
        DriverManager()->AddLoggingListener(FOuvinte);
    }
    ~TSondaDeComandos() { DriverManager()->RemoveLoggingListener(FOuvinte); }
    TSondaDeComandos(const TSondaDeComandos&) = delete;
    TSondaDeComandos& operator=(const TSondaDeComandos&) = delete;

private:
    struct TOuvinte : TInterfacedObject, IDsLoggingListener {
        TOuvinte(std::function<bool(const std::string&)> Escolhe, std::function<void()> Acao)
            : FEscolhe(std::move(Escolhe)), FAcao(std::move(Acao)) {}
        void LogEvent(const TDsLoggingEvent& Event) override {
            if (Event.Category == lcExecute && FEscolhe(UpperCase(Event.Message))) FAcao();
        }
        std::function<bool(const std::string&)> FEscolhe;
        std::function<void()> FAcao;
    };
    std::shared_ptr<TOuvinte> FOuvinte;
};

// While it lives, runs Acao at each statement the program sends that
// stores a row of the table Tabela (an INSERT, UPDATE or DELETE of it,
// named with its schema or not), once the server took it: the moment a program ended
// there, or a session the server ended there, leaves what Acao finds.
class TSondaDeGravacao : public TSondaDeComandos {
public:
    TSondaDeGravacao(std::string Tabela, std::function<void()> Acao)
        : TSondaDeComandos(
              [Tabela = std::move(Tabela)](const std::string& Texto) {
                  std::string resto;
                  for (const std::string inicio : {"INSERT INTO ", "UPDATE ", "DELETE FROM "})
                      if (Texto.rfind(inicio, 0) == 0) resto = Texto.substr(inicio.size());
                  std::string tabela = resto.substr(0, resto.find(' '));
                  tabela.erase(std::remove(tabela.begin(), tabela.end(), '`'), tabela.end());
                  return tabela == Tabela || tabela == "QUORVDB." + Tabela;
              },
              std::move(Acao)) {}
};

// Loads db/schema.sql and db/demo.sql afresh (the tables are recreated). The
// demo's current semester and year are those of the program's clock, which
// tests/support/TestClock.h fixes for the whole run.
inline void CarregaBaseDemo() {
    DsRegisterDrivers();
    ExecutaNoServidor(std::string("< '") + QUORVIA_SOURCE_DIR + "/db/schema.sql'");
    ExecutaNoServidor("--init-command=\"" + testclock::ServerTimestampSQL() + "\" < '" + QUORVIA_SOURCE_DIR +
                      "/db/demo.sql'");
    ExecutaNoServidor(std::string("-e \"CREATE USER IF NOT EXISTS '") + UsuarioTeste + "'@'%' IDENTIFIED BY '" +
                      SenhaTeste + "'; GRANT ALL ON quorvdb.* TO '" + UsuarioTeste +
                      "'@'%'; GRANT ALL ON matricula.* TO '" + UsuarioTeste + "'@'%';\"");
}

// The host text of the settings file that reaches the test server.
inline std::string ServidorTeste() { return TestServer().Host + ":" + std::to_string(TestServer().Port); }

// The windows over a freshly loaded demo database, with the data module's
// connection open as the application's test user.
class AppServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CarregaBaseDemo(); }
    void SetUp() override {
        Bases->BD->SetHostName(ServidorTeste());
        Bases->BD->SetUser(UsuarioTeste);
        Bases->BD->SetPassword(SenhaTeste);
        Bases->BD->Connect();
    }

    TPastaTemporaria Pasta;
    TJanelas Janelas;
};

// The main window shown over the test server, its commands chosen through
// the menu bar as staff choose them: the search, when it opens, is answered
// with Busca; another window shown modally goes to NaJanela.
class AppMenuTest : public AppServerTest {
protected:
    guitest::TResponderScope Dialogos;
    std::string Busca;
    std::function<void(TCustomForm*)> NaJanela;

    void SetUp() override {
        AppServerTest::SetUp();
        Pasta.EscreveIni("[Servidor]\nNome=" + ServidorTeste() + "\nLoginPrompt=0\n");
        Dialogos.Responder.OnModal = [this](TCustomForm* form) {
            if (form == frmLocalizaAluno) {
                guitest::TypeText(frmLocalizaAluno->matricula, Busca);
                guitest::Click(frmLocalizaAluno->BitBtn1);
            } else if (NaJanela) {
                NaJanela(form);
            }
        };
        Jan_Inicial->Show();
    }
    void TearDown() override {
        if (frmHistorico->GetVisible()) frmHistorico->Close();
        if (frmCadastro->GetVisible()) frmCadastro->Close();
    }

    // Chooses the item through the menu bar; the search, when it opens, is
    // answered with Numero.
    void Escolhe(TMenuItem* Item, const std::string& Numero = "") {
        Busca = Numero;
        ASSERT_TRUE(guitest::ClickMenuItem(Jan_Inicial, Item)) << Item->GetCaption();
    }

    // Answers the class dialog of an addition as staff answer it: the
    // current semester and year, class "A", confirmed.
    static void ConfirmaTurmaAtual(TCustomForm* Form) {
        ASSERT_EQ(Form, frmInsereDadosTurma);
        frmInsereDadosTurma->Semestre->SetItemIndex(StrToInt(SemestreAtual()) - 1);
        guitest::TypeText(frmInsereDadosTurma->Ano, AnoAtual());
        guitest::TypeText(frmInsereDadosTurma->Turma, "A");
        guitest::Click(frmInsereDadosTurma->BitBtn1);
    }

    // The same for a class of a past semester (the first one of 2020,
    // class "B"), for which no offer is looked for.
    static void ConfirmaTurmaPassada(TCustomForm* Form) {
        ASSERT_EQ(Form, frmInsereDadosTurma);
        frmInsereDadosTurma->Semestre->SetItemIndex(0);
        guitest::TypeText(frmInsereDadosTurma->Ano, "2020");
        guitest::TypeText(frmInsereDadosTurma->Turma, "B");
        guitest::Click(frmInsereDadosTurma->BitBtn1);
    }

    // What the transcript's row editor, opened with "Editar" on the current
    // row, made of Nota typed over the grade shown and saved with Post, Antes
    // run between the typing and the save (another user's change, a
    // restart): the save's messages, the row then as Le reads it and the
    // grade the editor shows; when the save left the row in edit, the
    // messages of a second one.
    struct TNotaGravada {
        std::vector<std::string> AoGravar, Depois;
        std::string Guardada, Mostrada;
    };
    TNotaGravada GravaNota(const std::string& Nota, const std::function<void()>& Antes,
                           const std::function<std::string()>& Le) {
        TNotaGravada gravada;
        const auto mensagens = [this] {
            std::vector<std::string> textos;
            for (const auto& m : Dialogos.Responder.Messages) textos.push_back(m.Text);
            Dialogos.Responder.Messages.clear();
            return textos;
        };
        NaJanela = [&](TCustomForm* form) {
            ASSERT_EQ(form, frmEditaHistorico);
            TfrmEditaHistorico* editor = frmEditaHistorico;
            guitest::Click(editor->DBNavigator1->GetButton(nbEdit));
            editor->DBEditNota->SetText("");
            guitest::TypeText(editor->DBEditNota, Nota);
            Antes();
            mensagens();
            guitest::Click(editor->DBNavigator1->GetButton(nbPost));
            gravada.AoGravar = mensagens();
            gravada.Guardada = Le();
            gravada.Mostrada = editor->DBEditNota->GetText();
            if (Bases->Notas->GetState() == dsEdit) guitest::Click(editor->DBNavigator1->GetButton(nbPost));
            gravada.Depois = mensagens();
            editor->Close();
        };
        guitest::Click(frmHistorico->BitBtn1);
        NaJanela = nullptr;
        return gravada;
    }

public:
    // Three windows of detail rows, opened as staff do, with Acao run in
    // each while it is open (public: tests' tables point at them).
    // 24C001's equivalence note of MAT101, through the row editor.
    void AbreNotaDeEquivalencia(const std::function<void()>& Acao) {
        Escolhe(Jan_Inicial->HistricoEscolar1, "24C001");
        ASSERT_TRUE(Bases->Query2->Locate("COD_DISC", Variant("MAT101"), {}));
        NaJanela = [&Acao](TCustomForm* form) {
            if (form == frmEditaObservacao) {
                Acao();
                frmEditaObservacao->Close();
                return;
            }
            ASSERT_EQ(form, frmEditaHistorico);
            guitest::Click(frmEditaHistorico->BitBtn1);
            frmEditaHistorico->Close();
        };
        guitest::Click(frmHistorico->BitBtn1);
    }
    // Asks for the removal of the catalogue subject Codigo in the catalogue
    // window opened from the menu, closed afterwards.
    void RemoveDoCatalogo(const std::string& Codigo) {
        NaJanela = [Codigo](TCustomForm* form) {
            ASSERT_EQ(form, frmCadDisciplinas);
            ASSERT_TRUE(Bases->Disciplinas->Locate("CODIGO", Variant(Codigo), {}));
            guitest::Click(frmCadDisciplinas->BitBtn2);
            frmCadDisciplinas->Close();
        };
        Escolhe(Jan_Inicial->CadastrodeDisciplinas1);
        NaJanela = nullptr;
    }
    // 23C002's entrance-exam scores, in the registration window.
    void AbreNotasDoVestibular(const std::function<void()>& Acao) {
        Escolhe(Jan_Inicial->DadosPessoais1, "23C002");
        Acao();
    }
    // 23C003's enrolment locks.
    void AbreTrancamentos(const std::function<void()>& Acao) { AbreTrancamentosDe("23C003", Acao); }
    // The enrolment locks of Numero, from its registration record.
    void AbreTrancamentosDe(const std::string& Numero, const std::function<void()>& Acao) {
        Escolhe(Jan_Inicial->DadosPessoais1, Numero);
        NaJanela = [&Acao](TCustomForm* form) {
            ASSERT_EQ(form, frmTrancamento);
            Acao();
            guitest::Click(frmTrancamento->Fecha);
        };
        Escolhe(Jan_Inicial->mpTrancamentoMatricula);
    }
};

// Commands chosen through the menu over the demo data, loaded afresh after
// each test; the texts of the messages shown so far.
class AppMenuDemoTest : public AppMenuTest {
protected:
    void TearDown() override {
        NaJanela = nullptr;
        AppMenuTest::TearDown();
        CarregaBaseDemo();
    }
    std::vector<std::string> Mensagens() const {
        std::vector<std::string> textos;
        for (const auto& m : Dialogos.Responder.Messages) textos.push_back(m.Text);
        return textos;
    }
    // The numbers the settings file keeps as owing their figures.
    std::string PendentesNoIni() const {
        TIniFile arquivo(Pasta.Ini().string());
        TStringList chaves;
        arquivo.ReadSection("FigurasPendentes", &chaves);
        std::string texto;
        for (int i = 0; i < chaves.GetCount(); ++i) texto += (texto.empty() ? "" : " ") + chaves.Get(i);
        return texto;
    }
};
