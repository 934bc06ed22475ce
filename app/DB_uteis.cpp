#include "DB_uteis.h"

#include "Quorvia_Bases.h"
#include "components/DsAbstractRODataset.h"
#include "components/DsConnection.h"
#include "gui/Dialogs.h"
#include "gui/StdCtrls.h"
#include "rtl/SysUtils.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// The client library's codes for a server that cannot be reached and for a
// connection that is gone.
constexpr int32_t ErroSemServidorLocal = 2002;
constexpr int32_t ErroSemServidor = 2003;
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

bool ConexaoPerdida(const std::exception& E) {
    const int32_t codigo = CodigoDoErro(E);
    return codigo == ErroSemServidorLocal || codigo == ErroSemServidor || codigo == ErroServidorSumiu ||
           codigo == ErroConexaoPerdida;
}

namespace {

// An open dataset of a connection about to be made again: its place and,
// when it is being edited, what was typed (the fields that differ from the
// record read, or every filled field of a record being inserted).
struct TDadosAbertos {
    TDsAbstractRODataset* Dados;
    int RecNo;
    TDataSetState Estado;
    // By field name: the fields of a dataset are made again when it opens.
    std::vector<std::pair<std::string, Variant>> Valores;
};

std::vector<TDadosAbertos> GuardaDadosAbertos(TDsConnection* Conexao) {
    std::vector<TDadosAbertos> abertos;
    for (TDsAbstractRODataset* dados : Conexao->GetDatasets()) {
        if (!dados->GetActive()) continue;
        TDadosAbertos aberto{dados, dados->GetRecNo(), dados->GetState(), {}};
        const bool insercao = aberto.Estado == dsInsert;
        if (insercao || aberto.Estado == dsEdit) {
            // What the edits hold goes to the fields first.
            dados->UpdateRecord();
            TFields* campos = dados->GetFields();
            for (int i = 0; i < campos->GetCount(); ++i) {
                TField* campo = campos->GetField(i);
                if (campo->GetFieldKind() != fkData || (campo->IsBlob() && campo->GetDataType() != ftMemo))
                    continue;
                const Variant valor = campo->GetValue();
                if (insercao ? valor.IsNull() : valor == campo->GetOldValue()) continue;
                aberto.Valores.emplace_back(campo->GetFieldName(), valor);
            }
        }
        abertos.push_back(std::move(aberto));
    }
    return abertos;
}

// Opens each dataset again on the new connection, on its record; one being
// edited goes back in edit (or insert) with the typed values. A dataset that
// cannot be opened again (its SQL reads temporary tables of the old
// connection) stays closed for its window to fill again.
void DevolveDadosAbertos(const std::vector<TDadosAbertos>& Abertos) {
    for (const TDadosAbertos& aberto : Abertos) {
        TDsAbstractRODataset* dados = aberto.Dados;
        try {
            if (!dados->GetActive()) dados->Open();
            if (aberto.RecNo > 1) dados->MoveBy(aberto.RecNo - 1);
            if (aberto.Estado == dsInsert) {
                dados->Append();
            } else if (aberto.Estado == dsEdit) {
                if (dados->IsEmpty()) continue;
                dados->Edit();
            } else {
                continue;
            }
            for (const auto& [campo, valor] : aberto.Valores)
                if (TField* novo = dados->FindField(campo)) novo->SetValue(valor);
        } catch (const std::exception&) {
            // Left as far as it came; its window reads it again.
        }
    }
}

// Lets the connection go and makes a new one; what was open is open again
// (see DevolveDadosAbertos).
void RefazConexao(TDsConnection* Conexao) {
    const std::vector<TDadosAbertos> abertos = GuardaDadosAbertos(Conexao);
    try {
        Conexao->Disconnect();
    } catch (const std::exception&) {
        // The link is dead already; what matters is that it is let go.
    }
    Conexao->Connect();
    DevolveDadosAbertos(abertos);
}

// Connects to the server of Conexao with its settings on a connection of
// its own, closed again at once: the server answers. Its error otherwise.
void TestaServidor(TDsConnection* Conexao) {
    TDsConnection sonda(nullptr);
    sonda.SetProtocol(Conexao->GetProtocol());
    sonda.SetHostName(Conexao->GetHostName());
    sonda.SetPort(Conexao->GetPort());
    sonda.SetDatabase(Conexao->GetDatabase());
    sonda.SetUser(Conexao->GetUser());
    sonda.SetPassword(Conexao->GetPassword());
    sonda.SetCatalog(Conexao->GetCatalog());
    sonda.SetProperties(Conexao->GetProperties());
    sonda.SetLoginPrompt(false);
    sonda.Connect();
    sonda.Disconnect();
}

}  // namespace

bool DescartaConexaoPerdida(TDsConnection* Conexao, const std::exception& E) {
    if (!ConexaoPerdida(E)) return false;
    if (!Conexao) return true;
    try {
        GaranteConexao(Conexao);
    } catch (const std::exception&) {
        // The server does not answer yet: the next command tries again.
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
        // Only once the server answers is the dead link let go: until then
        // the windows keep what they show and what is being typed.
        TestaServidor(Conexao);
        RefazConexao(Conexao);
        return true;
    }
    Conexao->Connect();
    return true;
}

bool GravaEdicao(TDsAbstractRODataset* Dados) {
    try {
        if (TDsConnection* conexao = Dados->GetConnection()) GaranteConexao(conexao);
        Dados->Post();
        return true;
    } catch (const std::exception& e) {
        if (!ConexaoPerdida(e)) throw;
    }
    MessageDlg("A alteração não foi gravada: não há conexão com o servidor do banco de dados.\r\nO que foi "
               "digitado continua na janela; grave de novo quando o servidor responder.",
               TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    return false;
}

void AvisaDadosRelidos() {
    MessageDlg("A conexão com o banco de dados foi refeita e os dados foram lidos de novo. Selecione a linha e "
               "repita o comando.",
               TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
}

bool ChaveDuplicada(const std::exception& E) { return CodigoDoErro(E) == ErroChaveDuplicada; }

namespace {

// A TConexaoGarantida is alive: the connection was made sure of for the
// statements now running.
bool ConexaoJaGarantida = false;

}  // namespace

TConexaoGarantida::TConexaoGarantida(TDsConnection* Conexao) : FAnterior(ConexaoJaGarantida) {
    if (!ConexaoJaGarantida) GaranteConexao(Conexao);
    ConexaoJaGarantida = true;
}

TConexaoGarantida::~TConexaoGarantida() { ConexaoJaGarantida = FAnterior; }

namespace {

// Runs Comando on the dataset after making sure its connection is alive; a
// connection lost meanwhile is let go before the error goes on to the
// caller.
template <typename F>
auto NaConexao(TDsAbstractRODataset* Query, F Comando) {
    if (TDsConnection* conexao = Query->GetConnection(); conexao && !ConexaoJaGarantida) GaranteConexao(conexao);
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

void LimitaAsColunas(TDsAbstractRODataset* Query, const std::string& Tabela,
                     std::initializer_list<std::pair<TEdit*, const char*>> Campos) {
    std::string colunas;
    for (const auto& [edit, coluna] : Campos) colunas += (colunas.empty() ? "" : ", ") + std::string(coluna);
    AbreSQL(Query, "SELECT " + colunas + " FROM " + Tabela + " LIMIT 0");
    for (const auto& [edit, coluna] : Campos) {
        edit->SetMaxLengthInCharacters(true);
        edit->SetMaxLength(Query->FieldByName(coluna)->GetSize());
    }
    Query->Close();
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
