// A report that pulls its rows from the server while the server ends the
// session: the rows not yet read (a streamed result, or a detail opened per
// master row) fail the preparation with the server's error, instead of a
// report of fewer rows passed as complete; once connected anew the same
// report prints whole. Each case runs in a child process started afresh
// (the window's event loop does not survive a fork) under a time limit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include "app/server/AppServerSupport.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "report/RP_DSet.h"
#include "report/RP_Memo.h"
#include "report/RP_Report.h"

namespace {

class RelatorioServidorPerdidoTest : public AppServerTest {
protected:
    static void SetUpTestSuite() {
        AppServerTest::SetUpTestSuite();
        ExecutaNoServidor(
            "-e \"DROP TABLE IF EXISTS quorvdb.rpt_linhas, quorvdb.rpt_mestre; "
            "CREATE TABLE quorvdb.rpt_linhas (ID INT PRIMARY KEY, MESTRE INT, T CHAR(250)); "
            "INSERT INTO quorvdb.rpt_linhas SELECT seq, 1 + seq % 3, REPEAT('x', 250) FROM quorvdb.seq_1_to_60000; "
            "CREATE TABLE quorvdb.rpt_mestre (ID INT PRIMARY KEY); "
            "INSERT INTO quorvdb.rpt_mestre VALUES (1), (2), (3);\"");
    }
};

std::unique_ptr<TDsConnection> ConexaoDeTeste() {
    const TestServerInfo& servidor = TestServer();
    auto conexao = std::make_unique<TDsConnection>(nullptr);
    conexao->SetProtocol("mysql-4.1");
    conexao->SetHostName(servidor.Host);
    conexao->SetPort(servidor.Port);
    conexao->SetDatabase(servidor.Database);
    conexao->SetUser(servidor.User);
    conexao->SetPassword(servidor.Password);
    return conexao;
}

// The id of the connection's session.
std::string Sessao(TDsConnection& Conexao) {
    TDsQuery id(nullptr);
    id.SetConnection(&Conexao);
    id.GetSQL()->SetText("SELECT CONNECTION_ID()");
    id.Open();
    return id.GetFields()->GetField(0)->GetAsString();
}

// Ends the session from a root session of its own.
void EncerraSessao(const std::string& Id) {
    auto raiz = ConexaoDeTeste();
    raiz->Connect();
    TDsQuery kill(nullptr);
    kill.SetConnection(raiz.get());
    kill.GetSQL()->SetText("KILL CONNECTION " + Id);
    kill.ExecuteSQL();
}

TrpBandView* Faixa(TrpPage* Pagina, TrpBandType Tipo, int32_t Topo, const std::string& Fonte) {
    auto* faixa = new TrpBandView;
    faixa->SetBandType(Tipo);
    faixa->SetBounds(0, Topo, 700, 4);
    faixa->FormatStr = Fonte;
    faixa->Flags = flOnFirstPage | flOnLastPage;
    Pagina->Objects.push_back(faixa);
    auto* texto = new TrpMemoView;
    texto->SetBounds(20, Topo, 300, 4);
    texto->Flags = 0;
    texto->Memo->SetText("linha");
    Pagina->Objects.push_back(texto);
    return faixa;
}

// The report over the rows, streamed (one master band over every row) or
// per master row (a detail band whose query takes the master's ID); the
// session ends once ten rows were printed. 0: the report failed naming the
// lost link and kept no pages (or printed every row), and once connected
// anew printed every row; otherwise the step that went wrong.
int Relatorio(bool Detalhe) {
    DsRegisterDrivers();
    auto conexao = ConexaoDeTeste();
    if (!Detalhe) conexao->GetProperties()->Add("useresult=true");
    conexao->Connect();
    TComponent dono(nullptr);
    auto* mestre = new TDsQuery(&dono);
    mestre->SetConnection(conexao.get());
    mestre->SetReadOnly(true);
    auto* fonteMestre = new TDataSource(&dono);
    fonteMestre->SetDataSet(mestre);
    auto* detalhe = new TDsQuery(&dono);
    detalhe->SetConnection(conexao.get());
    if (Detalhe) {
        mestre->GetSQL()->SetText("SELECT ID FROM rpt_mestre ORDER BY ID");
        detalhe->GetSQL()->SetText("SELECT ID, T FROM rpt_linhas WHERE MESTRE = :ID ORDER BY ID");
        detalhe->SetDataSource(fonteMestre);
    } else {
        mestre->GetSQL()->SetText("SELECT ID, T FROM rpt_linhas ORDER BY ID");
    }
    auto* rpMestre = new TrpDBDataSet(&dono);
    rpMestre->SetName("rpMestre");
    rpMestre->SetDataSet(mestre);
    auto* rpDetalhe = new TrpDBDataSet(&dono);
    rpDetalhe->SetName("rpDetalhe");
    rpDetalhe->SetDataSet(detalhe);
    auto* relatorio = new TrpReport(&dono);
    relatorio->SetName("rpLinhas");
    relatorio->ShowProgress = false;
    relatorio->Pages->Add();
    TrpPage* pagina = relatorio->Pages->GetPage(0);
    Faixa(pagina, btMasterData, 20, "rpMestre");
    const TrpBandType dados = Detalhe ? btDetailData : btMasterData;
    if (Detalhe) Faixa(pagina, btDetailData, 40, "rpDetalhe");
    // Asked before the report: a statement sent while a result streams
    // reads the result through first.
    const std::string sessao = Sessao(*conexao);
    int linhas = 0;
    bool corta = true;
    relatorio->OnBeginBand = [&](TrpBand* Band) {
        if (Band->Typ != dados) return;
        if (++linhas == 10 && corta) {
            corta = false;
            EncerraSessao(sessao);
        }
    };
    std::string erro;
    try {
        relatorio->PrepareReport();
    } catch (const std::exception& e) {
        erro = e.what();
    }
    if (corta) return 1;
    if (erro.empty()) {
        if (linhas != 60000) return 2;
    } else {
        if (erro.find("Lost connection") == std::string::npos &&
            erro.find("server has gone away") == std::string::npos && erro.find("killed") == std::string::npos)
            return 3;
        if (relatorio->EMFPages->GetCount() != 0) return 4;
    }
    // Connected anew, the same report prints every row.
    try {
        mestre->Close();
        detalhe->Close();
    } catch (const std::exception&) {
    }
    try {
        conexao->Disconnect();
    } catch (const std::exception&) {
    }
    conexao->Connect();
    linhas = 0;
    if (!relatorio->PrepareReport() || linhas != 60000) return 5;
    return 0;
}

TEST_F(RelatorioServidorPerdidoTest, RowsLeftUnreadWhenTheSessionEndsFailTheReportWhichPrintsWholeAfter) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool detalhe : {false, true}) {
        SCOPED_TRACE(detalhe ? "detail per master row" : "streamed");
        EXPECT_EXIT(
            {
                ::alarm(120);
                std::_Exit(Relatorio(detalhe));
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
