#include "DB_uteis.h"

#include "Quorvia_Bases.h"
#include "components/DsAbstractRODataset.h"
#include "components/DsConnection.h"
#include "rtl/SysUtils.h"

namespace {

// The client library's codes for a connection that is gone.
constexpr int32_t ErroServidorSumiu = 2006;
constexpr int32_t ErroConexaoPerdida = 2013;
// The server's code for a duplicate entry of a unique key.
constexpr int32_t ErroChaveDuplicada = 1062;

int32_t CodigoDoErro(const std::exception& E) {
    if (const auto* erro = dynamic_cast<const EDsDatabaseError*>(&E)) return erro->ErrorCode;
    if (const auto* erro = dynamic_cast<const EDsSQLThrowable*>(&E)) return erro->GetErrorCode();
    return 0;
}

void TrocaSQL(TDsAbstractRODataset* Query, const std::string& Sql) {
    if (Query->GetActive()) Query->Close();
    // One change: the dataset reads the new text once, not the empty list
    // first.
    TStrings* sql = Query->GetSQL();
    sql->BeginUpdate();
    try {
        sql->Clear();
        sql->Add(Sql);
    } catch (...) {
        sql->EndUpdate();
        throw;
    }
    sql->EndUpdate();
}

}  // namespace

bool DescartaConexaoPerdida(TDsConnection* Conexao, const std::exception& E) {
    const int32_t codigo = CodigoDoErro(E);
    if (codigo != ErroServidorSumiu && codigo != ErroConexaoPerdida) return false;
    if (!Conexao) return true;
    try {
        Conexao->Disconnect();
    } catch (const std::exception&) {
        // The link is dead already; what matters is that it is let go.
    }
    return true;
}

bool GaranteConexao(TDsConnection* Conexao) {
    if (Conexao->GetConnected()) {
        bool responde = false;
        try {
            responde = Conexao->PingServer();
        } catch (const std::exception&) {
            // A dead link may fail the ping itself.
        }
        if (responde) return false;
        try {
            Conexao->Disconnect();
        } catch (const std::exception&) {
            // The link is dead already; what matters is that it is let go.
        }
    }
    Conexao->Connect();
    return true;
}

bool ChaveDuplicada(const std::exception& E) { return CodigoDoErro(E) == ErroChaveDuplicada; }

namespace {

// Runs Comando on the dataset; a lost connection is let go before its error
// goes on to the caller.
template <typename F>
auto NaConexao(TDsAbstractRODataset* Query, F Comando) {
    try {
        return Comando();
    } catch (const std::exception& e) {
        DescartaConexaoPerdida(Query->GetConnection(), e);
        throw;
    }
}

}  // namespace

void ExecutaSQL(TDsAbstractRODataset* Query, const std::string& Sql) {
    NaConexao(Query, [&] {
        TrocaSQL(Query, Sql);
        Query->ExecuteSQL();
    });
}

bool AbreSQL(TDsAbstractRODataset* Query, const std::string& Sql) {
    return NaConexao(Query, [&] {
        TrocaSQL(Query, Sql);
        Query->Open();
        return !Query->IsEmpty();
    });
}

std::string TextoSQL(TDsConnection* Conexao, const std::string& Texto) {
    if (!Conexao->GetConnected()) Conexao->Connect();
    Conexao->CheckOpened();
    return Conexao->GetDbcConnection()->EscapeString(Texto);
}

std::string TextoSQL(const std::string& Texto) { return TextoSQL(Bases->BD, Texto); }

std::string InteiroSQL(const std::string& Texto) {
    return IntToStr(StrToInt64(Trim(Texto)));
}
