#include "DB_uteis.h"

#include <exception>

#include "Quorvia_Bases.h"
#include "components/DsAbstractRODataset.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/DsGenericSqlAnalyser.h"
#include "dbc/DsSelectSchema.h"
#include "gui/Dialogs.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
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
// The server's code for a statement that gave up waiting for a row another
// connection holds locked.
constexpr int32_t ErroEsperaPorTrava = 1205;
// The server's code for a number beyond what its column holds ("Out of
// range value for column 'X' at row N").
constexpr int32_t ErroForaDaFaixa = 1264;

int32_t CodigoDoErro(const std::exception& E) {
    if (const auto* erro = dynamic_cast<const EGravacaoIncerta*>(&E)) return erro->Codigo();
    if (const auto* erro = dynamic_cast<const EDsDatabaseError*>(&E)) return erro->ErrorCode;
    if (const auto* erro = dynamic_cast<const EDsSQLThrowable*>(&E)) return erro->GetErrorCode();
    return 0;
}

// E is the server giving up the wait for a row another connection holds
// locked.
bool LinhaTravada(const std::exception& E) { return CodigoDoErro(E) == ErroEsperaPorTrava; }

void TrocaSQL(TDsAbstractRODataset* Query, const std::string& Sql) {
    if (Query->GetActive()) Query->Close();
    // The same text again is no change: the dataset keeps what it made of it.
    TDsSQLStrings* sql = Query->GetSQL();
    if (sql->GetCount() == 1 && sql->Line(0) == Sql) return;
    // One change: the dataset reads the new text once, not the empty list
    // first. A text of one line takes the new one in its place, in the room
    // the old one had.
    sql->BeginUpdate();
    try {
        if (sql->GetCount() == 1 && !sql->GetObject(0) && !sql->GetSorted()) {
            sql->Put(0, Sql);
        } else {
            sql->Clear();
            sql->Add(Sql);
        }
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

// An open dataset of a connection about to be made again: its place (the
// values its record was read with, and its position) and, when it is being
// edited, what was typed (the fields that differ from the record read, or
// every filled field of a record being inserted).
struct TDadosAbertos {
    TDsAbstractRODataset* Dados;
    int RecNo;
    TDataSetState Estado;
    // By field name: the fields of a dataset are made again when it opens.
    std::vector<std::pair<std::string, Variant>> Lidos;
    std::vector<std::pair<std::string, Variant>> Valores;
    // The binary values (a photo) put in the record, as their bytes; empty
    // where the value was cleared.
    std::vector<std::pair<std::string, std::optional<std::string>>> Binarios;
    // What was typed as the user sees it, for telling what was not stored.
    std::vector<std::string> Digitados;
};

// A field holding a binary value (a picture), not a text.
bool CampoBinario(const TField* Campo) { return Campo->IsBlob() && Campo->GetDataType() != ftMemo; }

// Reads the values a record was read with, through the dataset's old-value
// state (for a binary value: as its bytes, not as an array of them).
class TValorLido : public TDataSet {
public:
    // The bytes a binary field held when its record was read; none for NULL.
    static std::optional<std::string> Binario(TField* Campo) {
        TDataSet* dados = Campo->GetDataSet();
        const TDataSetState anterior = (dados->*(&TValorLido::SetTempState))(dsOldValue);
        std::optional<std::string> valor;
        try {
            if (!Campo->IsNull()) valor = Campo->GetAsString();
        } catch (...) {
            (dados->*(&TValorLido::RestoreState))(anterior);
            throw;
        }
        (dados->*(&TValorLido::RestoreState))(anterior);
        return valor;
    }
};

// A binary field's value put in a record being edited or inserted, when it
// differs from the value read (or, inserting, when there is one). A picture
// pasted in or cut out counts as typed, as a text does.
bool BinarioAlterado(TField* Campo, bool Insercao, std::optional<std::string>& Valor) {
    if (!Campo->IsNull()) Valor = Campo->GetAsString();
    if (Insercao) return Valor.has_value();
    return Valor != TValorLido::Binario(Campo);
}

// Room in a statement for what surrounds a value pasted into it (the
// UPDATE, the column and the key of the row).
constexpr uint64_t FolgaDoComando = 1024;

// A field that holds a column's value as read and can be searched for.
bool CampoComparavel(const TField* Campo) {
    return Campo->GetFieldKind() == fkData && !Campo->IsBlob();
}

// The place of the open dataset Dados and, when it is being edited, what
// was typed in it (see TDadosAbertos).
TDadosAbertos GuardaDados(TDsAbstractRODataset* Dados) {
    TDadosAbertos aberto{Dados, Dados->GetRecNo(), Dados->GetState(), {}, {}, {}, {}};
    const bool insercao = aberto.Estado == dsInsert;
    const bool edicao = aberto.Estado == dsEdit;
    // What the edits hold goes to the fields first.
    if (insercao || edicao) Dados->UpdateRecord();
    TFields* campos = Dados->GetFields();
    for (int i = 0; i < campos->GetCount(); ++i) {
        TField* campo = campos->GetField(i);
        if (!insercao && !Dados->IsEmpty() && CampoComparavel(campo))
            aberto.Lidos.emplace_back(campo->GetFieldName(), edicao ? campo->GetOldValue() : campo->GetValue());
        if (!insercao && !edicao) continue;
        if (campo->GetFieldKind() != fkData) continue;
        if (CampoBinario(campo)) {
            std::optional<std::string> binario;
            if (!BinarioAlterado(campo, insercao, binario)) continue;
            aberto.Digitados.push_back(campo->GetDisplayLabel() + ": " +
                                       (binario ? Format("(%d bytes)", static_cast<int64_t>(binario->size()))
                                                : std::string("(vazio)")));
            aberto.Binarios.emplace_back(campo->GetFieldName(), std::move(binario));
            continue;
        }
        const Variant valor = campo->GetValue();
        if (insercao ? valor.IsNull() : valor == campo->GetOldValue()) continue;
        aberto.Valores.emplace_back(campo->GetFieldName(), valor);
        // A value cleared is told as such, not as the label with nothing
        // after it.
        std::optional<std::string> texto;
        if (!campo->IsNull() && !campo->GetAsString().empty()) texto = campo->GetAsString();
        aberto.Digitados.push_back(ValorDeOutro(campo->GetDisplayLabel(), texto));
    }
    return aberto;
}

// Records posted whose transaction the server did not commit (the
// connection went between the post and the commit): what they held in edit
// before the post, to be put back in edit when the connection is made
// again (GuardaDadosAbertos), as the record they show is not what is stored.
std::map<TDataSet*, TDadosAbertos>& PostsNaoConfirmados() {
    static std::map<TDataSet*, TDadosAbertos> posts;
    return posts;
}

// Those of PostsNaoConfirmados put back in edit while the server did not
// answer (see GravaEdicao).
std::set<TDataSet*>& PostsDevolvidosAEdicao() {
    static std::set<TDataSet*> devolvidos;
    return devolvidos;
}

// Puts what was typed (Aberto's values) in the record of its dataset, being
// edited or inserted.
void PoeDigitados(const TDadosAbertos& Aberto) {
    for (const auto& [campo, valor] : Aberto.Valores)
        if (TField* novo = Aberto.Dados->FindField(campo)) novo->SetValue(valor);
    for (const auto& [campo, valor] : Aberto.Binarios) {
        TField* novo = Aberto.Dados->FindField(campo);
        if (!novo) continue;
        if (valor)
            novo->SetAsString(*valor);
        else
            novo->Clear();
    }
}

// A record posted whose commit the server did not confirm, put back in edit
// while the server does not answer (Post): what it held before that post,
// with what was typed in it since.
TDadosAbertos PostNaoConfirmadoEmEdicao(const TDadosAbertos& Post) {
    TDadosAbertos aberto = Post;
    const TDadosAbertos agora = GuardaDados(Post.Dados);
    const auto poe = [](auto& Lista, const auto& Par) {
        for (auto& item : Lista)
            if (item.first == Par.first) return void(item.second = Par.second);
        Lista.push_back(Par);
    };
    for (const auto& valor : agora.Valores) poe(aberto.Valores, valor);
    for (const auto& binario : agora.Binarios) poe(aberto.Binarios, binario);
    aberto.Digitados.insert(aberto.Digitados.end(), agora.Digitados.begin(), agora.Digitados.end());
    return aberto;
}

void TestaServidor(TDsConnection* Conexao);

// Set while a window is given up (DesisteDaEdicao): its records leave their
// edit without a question.
bool EdicaoDesistida = false;

// The record of Dados, put back in edit over a row whose post the server
// never committed, shows that post once the edit is left (a navigator's
// cancel, a window given up): values that may be stored nowhere. Left so,
// it is read again (the connection made again where the server went, which
// reads every dataset as stored). While the server does not answer, what
// is stored cannot be read to be shown instead: a cancel then leaves the
// record in edit with what was typed, the user told; a window given up
// (DesisteDaEdicao) leaves it, and the next command that reaches the
// server reads it as stored.
void LeDeNovoAoCancelar(TDsAbstractRODataset* Dados) {
    Dados->BeforeCancel = [Dados](TDataSet*) {
        if (EdicaoDesistida || PostsDevolvidosAEdicao().count(Dados) == 0) return;
        TDsConnection* conexao = Dados->GetConnection();
        if (!conexao) return;
        try {
            TestaServidor(conexao);
        } catch (const std::exception& e) {
            if (!ConexaoPerdida(e)) throw;
            MessageDlg("A alteração não foi desfeita: não há conexão com o servidor do banco de dados para ler o "
                       "que está gravado.\r\nO que foi digitado continua na janela; cancele de novo quando o "
                       "servidor responder.",
                       TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
            throw EAbort("Cancelamento sem servidor");
        }
    };
    Dados->AfterCancel = [Dados](TDataSet*) {
        if (PostsDevolvidosAEdicao().count(Dados) == 0) return;
        try {
            TDsConnection* conexao = Dados->GetConnection();
            if (!conexao || !GaranteConexao(conexao)) {
                PostsDevolvidosAEdicao().erase(Dados);
                PostsNaoConfirmados().erase(Dados);
                Dados->Refresh();
            }
        } catch (const std::exception& e) {
            if (!ConexaoPerdida(e)) throw;
        }
    };
}

std::vector<TDadosAbertos> GuardaDadosAbertos(TDsConnection* Conexao) {
    std::vector<TDadosAbertos> abertos;
    for (TDsAbstractRODataset* dados : Conexao->GetDatasets()) {
        if (!dados->GetActive()) continue;
        const auto post = PostsNaoConfirmados().find(dados);
        // A record still showing its post goes back in edit with what it
        // held; one put back in edit already and left since was given up
        // by the user, and is read as stored.
        const bool devolvido = PostsDevolvidosAEdicao().count(dados) > 0;
        if (post != PostsNaoConfirmados().end() && dados->GetState() == dsEdit)
            abertos.push_back(PostNaoConfirmadoEmEdicao(post->second));
        else if (post != PostsNaoConfirmados().end() && dados->GetState() == dsBrowse && !devolvido)
            abertos.push_back(post->second);
        else
            abertos.push_back(GuardaDados(dados));
    }
    PostsNaoConfirmados().clear();
    PostsDevolvidosAEdicao().clear();
    return abertos;
}

// The one table Dados reads (as its name for a statement) and the fields of
// its primary key; false when it reads several tables, the key is unknown
// or one of its columns is not among the fields.
bool TabelaDosDados(TDsAbstractRODataset* Dados, std::string& Tabela, std::vector<std::string>& Chave) {
    try {
        TDsConnection* conexao = Dados->GetConnection();
        const IDsDriverPtr driver = conexao->ResolveDriver();
        if (!driver) return false;
        const IDsSelectSchemaPtr esquema = driver->GetStatementAnalyser()->DefineSelectSchemaFromQuery(
            *driver->GetTokenizer(), Dados->GetSQL()->GetText());
        if (!esquema || esquema->GetTableCount() != 1) return false;
        const TDsTableRef* tabela = esquema->GetTable(0);
        const IDsResultSetPtr chave = conexao->GetDbcConnection()->GetMetadata()->GetPrimaryKeys(
            tabela->Catalog, tabela->Schema, tabela->Table);
        Chave.clear();
        while (chave->Next()) {
            const std::string coluna = chave->GetString(4);
            const TField* campo = Dados->FindField(coluna);
            if (!campo || !CampoComparavel(campo)) return false;
            Chave.push_back(coluna);
        }
        Tabela = tabela->GetFullName();
        return !Chave.empty();
    } catch (const std::exception& e) {
        // A key the server could not give is unknown; a lost link is no
        // answer, and the check it serves is not skipped for it.
        if (ConexaoPerdida(e)) throw;
        return false;
    }
}

// The fields of the primary key of the one table Dados reads, ";" between
// them; empty when it reads several tables, the key is unknown or one of its
// columns is not among the fields.
std::string CamposDaChave(TDsAbstractRODataset* Dados) {
    std::string tabela, campos;
    std::vector<std::string> chave;
    if (!TabelaDosDados(Dados, tabela, chave)) return {};
    for (const std::string& coluna : chave) campos += (campos.empty() ? "" : ";") + coluna;
    return campos;
}

// Makes current the row of Dados read again that the record of Aberto was:
// the one with the same primary key values, or, where the key is not known,
// with the same values in every field. False when there is no such row.
bool VoltaAoRegistro(const TDadosAbertos& Aberto) {
    TDsAbstractRODataset* dados = Aberto.Dados;
    std::string chave = CamposDaChave(dados);
    std::vector<std::string> campos;
    if (chave.empty()) {
        for (const auto& [campo, valor] : Aberto.Lidos) {
            chave += (chave.empty() ? "" : ";") + campo;
            campos.push_back(campo);
        }
    } else {
        for (size_t inicio = 0; inicio <= chave.size();) {
            const size_t fim = std::min(chave.find(';', inicio), chave.size());
            campos.push_back(chave.substr(inicio, fim - inicio));
            inicio = fim + 1;
        }
    }
    if (campos.empty()) return false;
    TVariantArray valores;
    for (const std::string& campo : campos) {
        const auto lido = std::find_if(Aberto.Lidos.begin(), Aberto.Lidos.end(),
                                       [&campo](const auto& par) { return par.first == campo; });
        if (lido == Aberto.Lidos.end()) return false;
        valores.push_back(lido->second);
    }
    return campos.size() == 1 ? dados->Locate(chave, valores.front(), {})
                              : dados->Locate(chave, VarArrayOf(valores), {});
}

// A record being edited whose row is gone from the rows read again: what
// was typed in it, for the user.
struct TEdicaoPerdida {
    std::vector<std::string> Digitados;
};

// A record being edited whose row another user changed, where it was typed
// over, while the connection was made again: the fields, as "label: stored
// value", told when the record is saved (GravaEdicao), which then stores
// nothing.
struct TAlteradoPorOutro {
    std::string Campo;
    Variant Gravado;     // the value read again, the record's old value since
    std::string Texto;   // "label: stored value"
};
std::map<TDataSet*, std::vector<TAlteradoPorOutro>>& AlteradosNaReconexao() {
    static std::map<TDataSet*, std::vector<TAlteradoPorOutro>> alterados;
    return alterados;
}

// Opens each dataset again on the new connection, on its record (found by
// its key; a browsed record that is gone leaves the dataset at the same
// position). One being edited goes back in edit (or insert) with the typed
// values; one whose row is gone is left browsing, and what was typed in it
// is returned so that the user is told rather than have it written to
// another row. A dataset that cannot be opened again (its SQL reads
// temporary tables of the old connection) stays closed for its window to
// fill again. With AnotaAlterados, the fields typed over that another user
// changed meanwhile are noted for the record's save (AlteradosNaReconexao).
std::vector<TEdicaoPerdida> DevolveDadosAbertos(const std::vector<TDadosAbertos>& Abertos,
                                                bool AnotaAlterados = false) {
    std::vector<TEdicaoPerdida> perdidas;
    for (const TDadosAbertos& aberto : Abertos) {
        TDsAbstractRODataset* dados = aberto.Dados;
        try {
            if (!dados->GetActive()) dados->Open();
            if (aberto.Estado == dsInsert) {
                // Inserted where it stood, as the window had it: an appended
                // record, once posted on a sorted dataset, left another row
                // current.
                if (aberto.RecNo > 1) dados->MoveBy(aberto.RecNo - 1);
                dados->Insert();
            } else if (aberto.Estado == dsEdit) {
                if (!VoltaAoRegistro(aberto)) {
                    if (!aberto.Digitados.empty()) perdidas.push_back({aberto.Digitados});
                    continue;
                }
                if (AnotaAlterados) {
                    // What was typed over is compared with the row as it was
                    // read before, not as it is read now.
                    std::vector<TAlteradoPorOutro> alterados;
                    for (const auto& par : aberto.Valores) {
                        const std::string& campo = par.first;
                        const auto lido = std::find_if(aberto.Lidos.begin(), aberto.Lidos.end(),
                                                       [&campo](const auto& l) { return l.first == campo; });
                        TField* agora = dados->FindField(campo);
                        if (lido != aberto.Lidos.end() && agora && !(agora->GetValue() == lido->second))
                            alterados.push_back({campo, agora->GetValue(),
                                                 agora->GetDisplayLabel() + ": " +
                                                     (agora->IsNull() ? std::string("(vazio)")
                                                                      : agora->GetAsString())});
                    }
                    if (alterados.empty())
                        AlteradosNaReconexao().erase(dados);
                    else
                        AlteradosNaReconexao()[dados] = std::move(alterados);
                }
                dados->Edit();
            } else {
                if (!aberto.Lidos.empty() && VoltaAoRegistro(aberto)) continue;
                if (aberto.RecNo > 1) dados->MoveBy(aberto.RecNo - 1);
                continue;
            }
            PoeDigitados(aberto);
        } catch (const std::exception&) {
            // Left as far as it came; its window reads it again.
        }
    }
    return perdidas;
}

// The user is told that the row a change was typed in is gone, and what
// was typed, which was not stored anywhere.
void AvisaEdicoesPerdidas(const std::vector<TEdicaoPerdida>& Perdidas) {
    for (const TEdicaoPerdida& perdida : Perdidas) {
        std::string texto = "A conexão com o banco de dados foi refeita, mas a linha que estava sendo alterada não "
                            "existe mais. A alteração não foi gravada em nenhuma linha. O que foi digitado:";
        for (const std::string& digitado : perdida.Digitados) texto += "\r\n" + digitado;
        MessageDlg(texto, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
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
    AlteradosNaReconexao().clear();
    AvisaEdicoesPerdidas(DevolveDadosAbertos(abertos, true));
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
        // A link the server answered on a moment ago, with nothing come from
        // the server since (a session it ended shows as the link's end),
        // needs no round trip of its own.
        bool responde = Conexao->AnsweredJustNow();
        try {
            if (!responde) responde = Conexao->PingServer();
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

namespace {

// A column's name quoted for a statement.
std::string NomeCitado(const std::string& Nome) {
    std::string citado = "`";
    for (const char c : Nome) citado += c == '`' ? std::string("``") : std::string(1, c);
    return citado + "`";
}

// A table's name ("schema.table" or "table") quoted for a statement.
std::string TabelaCitada(const std::string& Tabela) {
    std::string citada;
    for (size_t inicio = 0; inicio <= Tabela.size();) {
        const size_t fim = std::min(Tabela.find('.', inicio), Tabela.size());
        citada += (inicio ? "." : "") + NomeCitado(Tabela.substr(inicio, fim - inicio));
        inicio = fim + 1;
    }
    return citada;
}

// A new record whose post lost its answer, its outcome not yet known: the
// statement that counts the stored rows holding its values, those values,
// and the count before the post.
struct TInsercaoIncerta {
    std::string Sql;
    std::vector<Variant> Valores;
    int64_t Antes = 0;
};
std::map<TDataSet*, TInsercaoIncerta>& InsercoesIncertas() {
    static std::map<TDataSet*, TInsercaoIncerta> incertas;
    return incertas;
}

// The count of the stored rows of the one table Dados reads that hold the
// values of the record being inserted (its filled fields, binary ones
// aside), in Insercao; false when the table is not known or nothing is
// filled.
bool ContaDaInsercao(TDsAbstractRODataset* Dados, TInsercaoIncerta& Insercao) {
    std::string tabela;
    std::vector<std::string> chave;
    if (!TabelaDosDados(Dados, tabela, chave)) return false;
    Dados->UpdateRecord();
    std::string condicao;
    TFields* campos = Dados->GetFields();
    for (int i = 0; i < campos->GetCount(); ++i) {
        TField* campo = campos->GetField(i);
        if (!CampoComparavel(campo) || campo->IsNull()) continue;
        condicao += (condicao.empty() ? "" : " AND ") + NomeCitado(campo->GetFieldName()) + " = :VALOR" +
                    std::to_string(Insercao.Valores.size());
        Insercao.Valores.push_back(campo->GetValue());
    }
    if (condicao.empty()) return false;
    Insercao.Sql = "SELECT COUNT(*) FROM " + TabelaCitada(tabela) + " WHERE " + condicao;
    return true;
}

int64_t ContaInsercao(TDsAbstractRODataset* Dados, const TInsercaoIncerta& Insercao) {
    auto conta = std::make_unique<TDsQuery>(nullptr);
    conta->SetConnection(Dados->GetConnection());
    conta->GetSQL()->SetText(Insercao.Sql);
    for (size_t i = 0; i < Insercao.Valores.size(); ++i)
        conta->GetParams()->ParamByName("VALOR" + std::to_string(i))->SetValue(Insercao.Valores[i]);
    conta->Open();
    return conta->GetFields()->GetField(0)->GetAsLargeInt();
}

// The columns of Campos of the row of Tabela (the one table Dados reads)
// whose key Chave holds the values Lido gives of the record, read locked:
// the row stays locked until the transaction it is read in ends (see
// GravaEdicao, RemoveRegistro), so that no other user changes it between
// this reading and the change that follows. Null when the server cannot
// take the statement (a field that is no column of the table): the change
// then finds its row by itself. A lost connection, and a row another
// connection held locked for longer than the wait, reach the caller.
std::unique_ptr<TDsQuery> LeLinhaTravada(TDsAbstractRODataset* Dados, const std::string& Tabela,
                                         const std::vector<std::string>& Chave, const std::vector<TField*>& Campos,
                                         const std::function<Variant(TField*)>& Lido) {
    std::string colunas, condicao;
    for (TField* campo : Campos) colunas += (colunas.empty() ? "" : ", ") + NomeCitado(campo->GetFieldName());
    for (size_t i = 0; i < Chave.size(); ++i)
        condicao += (i ? " AND " : "") + NomeCitado(Chave[i]) + " = :CHAVE" + std::to_string(i);
    auto guardada = std::make_unique<TDsQuery>(nullptr);
    guardada->SetConnection(Dados->GetConnection());
    guardada->GetSQL()->SetText("SELECT " + colunas + " FROM " + TabelaCitada(Tabela) + " WHERE " + condicao +
                                " FOR UPDATE");
    for (size_t i = 0; i < Chave.size(); ++i)
        guardada->GetParams()->ParamByName("CHAVE" + std::to_string(i))->SetValue(Lido(Dados->FieldByName(Chave[i])));
    try {
        guardada->Open();
    } catch (const std::exception& e) {
        if (ConexaoPerdida(e) || LinhaTravada(e)) throw;
        return nullptr;
    }
    return guardada;
}

// What another user did to the row of a record being edited since it was
// read.
// JaGuardada: the row holds what was typed already (a save whose answer was
// lost, or the same change made by another user).
enum class TOutroUsuario { Nada, Alterou, Removeu, JaGuardada };

// The fields typed over in Dados (being edited) whose stored values are no
// longer those the record was read with, nor what was typed, as "label:
// stored value" in Alterados; whether the row is still there, or holds
// every typed value already. A record whose table or key is not known, or
// that nobody else changed where it was typed over, is left to its post.
TOutroUsuario ConfereLinhaGuardada(TDsAbstractRODataset* Dados, std::vector<std::string>& Alterados) {
    if (Dados->GetState() != dsEdit) return TOutroUsuario::Nada;
    Dados->UpdateRecord();
    std::vector<TField*> digitados;
    TFields* campos = Dados->GetFields();
    for (int i = 0; i < campos->GetCount(); ++i) {
        TField* campo = campos->GetField(i);
        if (campo->GetFieldKind() != fkData) continue;
        // A memo's text, as a picture's bytes, is compared whole.
        std::optional<std::string> texto;
        if (campo->IsBlob() ? BinarioAlterado(campo, false, texto) : !(campo->GetValue() == campo->GetOldValue()))
            digitados.push_back(campo);
    }
    if (digitados.empty()) return TOutroUsuario::Nada;
    std::string tabela;
    std::vector<std::string> chave;
    if (!TabelaDosDados(Dados, tabela, chave)) return TOutroUsuario::Nada;
    // A row whose key was never read back finds no row by it: it is left to
    // its post too.
    for (const std::string& coluna : chave)
        if (Dados->FieldByName(coluna)->GetOldValue().IsNull()) return TOutroUsuario::Nada;

    const std::unique_ptr<TDsQuery> guardada =
        LeLinhaTravada(Dados, tabela, chave, digitados, [](TField* Campo) { return Campo->GetOldValue(); });
    if (!guardada) return TOutroUsuario::Nada;
    if (guardada->IsEmpty()) return TOutroUsuario::Removeu;
    size_t comoDigitados = 0;
    for (TField* campo : digitados) {
        TField* gravado = guardada->FieldByName(campo->GetFieldName());
        bool igual, comoDigitado;
        if (campo->IsBlob()) {
            std::optional<std::string> valor, digitado;
            if (!gravado->IsNull()) valor = gravado->GetAsString();
            if (!campo->IsNull()) digitado = campo->GetAsString();
            igual = valor == TValorLido::Binario(campo);
            comoDigitado = valor == digitado;
        } else {
            igual = gravado->GetValue() == campo->GetOldValue();
            comoDigitado = gravado->GetValue() == campo->GetValue();
        }
        // What was typed, stored already, is no other user's change to it.
        if (comoDigitado) ++comoDigitados;
        if (!igual && !comoDigitado) Alterados.push_back(ValorDeOutro(campo, gravado));
    }
    if (!Alterados.empty()) return TOutroUsuario::Alterou;
    return comoDigitados == digitados.size() ? TOutroUsuario::JaGuardada : TOutroUsuario::Nada;
}

// The record being edited in Dados, whose row another user changed where
// it was typed over, is read again as stored, back in edit with what was
// typed over it; the user is told what the other user stored.
void ReleComODigitado(TDsAbstractRODataset* Dados, const std::vector<std::string>& Alterados) {
    const TDadosAbertos aberto = GuardaDados(Dados);
    Dados->Cancel();
    Dados->Refresh();
    DevolveDadosAbertos({aberto});
    AvisaAlteradosPorOutro(Alterados);
}

// The record being edited in Dados, whose row another user removed: the
// edit is left and the user is told what was typed, which was stored
// nowhere.
void DeixaLinhaRemovida(TDsAbstractRODataset* Dados) {
    const TDadosAbertos aberto = GuardaDados(Dados);
    Dados->Cancel();
    AvisaLinhaRemovidaPorOutro(aberto.Digitados);
    try {
        Dados->Refresh();
    } catch (const std::exception& e) {
        if (ConexaoPerdida(e)) throw;
    }
}

// Whether the row of the record being edited in Dados, whose commit lost
// its answer, holds what was typed once the server answers: the edit is
// then left for the stored row, read again. Errors (the server not
// answering yet) reach the caller. The row is read locked on the session
// made anew, which would wait the server's own time for it: a row another
// station holds locked (its own save under way) is waited for a few seconds
// only, as a save waits (TransacaoComEsperaCurta); still held then, the user
// is told, Avisado is set and false returned, the record left in edit with
// what was typed.
bool EdicaoJaGravada(TDsAbstractRODataset* Dados, bool& Avisado) {
    TDsConnection* const conexao = Dados->GetConnection();
    if (conexao) GaranteConexao(conexao);
    if (Dados->GetState() != dsEdit) return false;
    // Back in edit over its row read again, a record that differs from it
    // nowhere holds what is stored.
    Dados->UpdateRecord();
    bool comoGuardado = true;
    TFields* campos = Dados->GetFields();
    for (int i = 0; i < campos->GetCount() && comoGuardado; ++i) {
        TField* campo = campos->GetField(i);
        if (campo->GetFieldKind() != fkData) continue;
        std::optional<std::string> valor;
        if (campo->IsBlob() ? BinarioAlterado(campo, false, valor) : !(campo->GetValue() == campo->GetOldValue()))
            comoGuardado = false;
    }
    if (!comoGuardado) {
        std::vector<std::string> alterados;
        TOutroUsuario outro = TOutroUsuario::Nada;
        const auto confere = [&] { outro = ConfereLinhaGuardada(Dados, alterados); };
        if (!conexao) {
            confere();
        } else if (!TransacaoComEsperaCurta(conexao, TOperacao::Gravacao, confere)) {
            Avisado = true;
            return false;
        }
        if (outro != TOutroUsuario::JaGuardada) return false;
    }
    AlteradosNaReconexao().erase(Dados);
    Dados->Cancel();
    Dados->Refresh();
    return true;
}

// Whether the new record of Dados whose post lost its answer is found
// stored, once the server answers: the record is then left and the rows
// read again, showing it. Known either way, it is forgotten. Errors (the
// server not answering yet) reach the caller, the record still in mind.
bool InsercaoJaGravada(TDsAbstractRODataset* Dados) {
    const auto incerta = InsercoesIncertas().find(Dados);
    if (incerta == InsercoesIncertas().end()) return false;
    if (TDsConnection* conexao = Dados->GetConnection()) GaranteConexao(conexao);
    // Only the same record, as typed then, can be the one stored: another
    // record inserted since is posted as it is.
    TInsercaoIncerta atual;
    if (Dados->GetState() != dsInsert || !ContaDaInsercao(Dados, atual) || atual.Sql != incerta->second.Sql ||
        !(atual.Valores == incerta->second.Valores)) {
        InsercoesIncertas().erase(incerta);
        return false;
    }
    const bool gravada = ContaInsercao(Dados, incerta->second) > incerta->second.Antes;
    InsercoesIncertas().erase(Dados);
    if (gravada) {
        Dados->Cancel();
        Dados->Refresh();
    }
    return gravada;
}

// Posts the record of Dados. A new record is stored once: when the post
// loses its answer (the server may have stored it), the record is looked
// for once the server answers, and found stored it is left for the stored
// row; when the server does not answer yet the error goes on, and the
// record stays in mind for its next save (InsercaoJaGravada).
void PostaUmaVez(TDsAbstractRODataset* Dados) {
    TInsercaoIncerta insercao;
    bool conta = false;
    if (Dados->GetState() == dsInsert && ContaDaInsercao(Dados, insercao)) {
        try {
            insercao.Antes = ContaInsercao(Dados, insercao);
            conta = true;
        } catch (const std::exception& e) {
            // A count the server cannot take (a field that is no column of
            // the table) leaves the record to its post alone.
            if (ConexaoPerdida(e)) throw;
        }
    }
    try {
        Dados->Post();
    } catch (const std::exception& e) {
        if (!conta || !ConexaoPerdida(e)) throw;
        InsercoesIncertas()[Dados] = std::move(insercao);
        try {
            if (InsercaoJaGravada(Dados)) return;
        } catch (const std::exception&) {
            // The server does not answer yet: the record stays in mind.
        }
        throw;
    }
}

// The datasets whose record RemoveRegistro is deleting itself, in the
// transaction that checked its row: their BeforeDelete lets that deletion go.
std::vector<TDataSet*>& RemocoesEmCurso() {
    static std::vector<TDataSet*> emCurso;
    return emCurso;
}

// What another user did to the row of the record Dados shows since it was
// read, for its removal: every column of the record is compared with the
// row read again locked (the lock holds until the transaction ends); the
// columns he changed go to Alterados as "label: stored value". A record
// whose table or key is not known is left to the deletion alone.
TOutroUsuario ConfereRemocao(TDsAbstractRODataset* Dados, std::vector<std::string>& Alterados) {
    std::string tabela;
    std::vector<std::string> chave;
    if (!TabelaDosDados(Dados, tabela, chave)) return TOutroUsuario::Nada;
    const bool edicao = Dados->GetState() == dsEdit;
    const auto lido = [edicao](TField* Campo) { return edicao ? Campo->GetOldValue() : Campo->GetValue(); };
    for (const std::string& coluna : chave)
        if (lido(Dados->FieldByName(coluna)).IsNull()) return TOutroUsuario::Nada;
    std::vector<TField*> campos;
    TFields* todos = Dados->GetFields();
    for (int i = 0; i < todos->GetCount(); ++i)
        if (todos->GetField(i)->GetFieldKind() == fkData) campos.push_back(todos->GetField(i));
    const std::unique_ptr<TDsQuery> guardada = LeLinhaTravada(Dados, tabela, chave, campos, lido);
    if (!guardada) return TOutroUsuario::Nada;
    if (guardada->IsEmpty()) return TOutroUsuario::Removeu;
    for (TField* campo : campos) {
        TField* gravado = guardada->FieldByName(campo->GetFieldName());
        bool igual;
        if (campo->IsBlob()) {
            std::optional<std::string> valor, mostrado;
            if (!gravado->IsNull()) valor = gravado->GetAsString();
            if (edicao)
                mostrado = TValorLido::Binario(campo);
            else if (!campo->IsNull())
                mostrado = campo->GetAsString();
            igual = valor == mostrado;
        } else {
            igual = gravado->GetValue() == lido(campo);
        }
        if (!igual) Alterados.push_back(ValorDeOutro(campo, gravado));
    }
    return Alterados.empty() ? TOutroUsuario::Nada : TOutroUsuario::Alterou;
}

// A warning of Texto followed by one line for each of Linhas.
void AvisaComLinhas(std::string Texto, const std::vector<std::string>& Linhas) {
    for (const std::string& linha : Linhas) Texto += "\r\n" + linha;
    MessageDlg(Texto, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
}

}  // namespace

std::string ValorDeOutro(const std::string& Rotulo, const std::optional<std::string>& Gravado) {
    return Rotulo + ": " + (Gravado ? TextoVisivel(*Gravado) : std::string("(vazio)"));
}

std::string ValorDeOutro(TField* Campo, TField* Gravado) {
    std::optional<std::string> valor;
    if (!Gravado->IsNull()) valor = Gravado->GetAsString();
    if (valor && CampoBinario(Campo))
        return Campo->GetDisplayLabel() + ": " + Format("(%d bytes)", static_cast<int64_t>(valor->size()));
    return ValorDeOutro(Campo->GetDisplayLabel(), valor);
}

void AvisaAlteradosPorOutro(const std::vector<std::string>& Alterados) {
    AvisaComLinhas("A alteração não foi gravada: outro usuário alterou estes dados depois que eles foram lidos. "
                   "Eles foram lidos de novo, com o que foi digitado por cima; confira e grave de novo.\r\n"
                   "Gravado pelo outro usuário:",
                   Alterados);
}

void AvisaRemocaoAlteradaPorOutro(const std::vector<std::string>& Alterados) {
    AvisaComLinhas("A remoção não foi feita: outro usuário alterou estes dados depois que eles foram lidos. Eles "
                   "foram lidos de novo; confira e remova de novo, se for o caso.\r\nGravado pelo outro usuário:",
                   Alterados);
}

void AvisaRemocaoJaFeitaPorOutro() {
    MessageDlg("A linha a remover já tinha sido removida por outro usuário.", TMsgDlgType::mtWarning,
               {TMsgDlgBtn::mbOK});
}

void AvisaLinhaRemovidaPorOutro(const std::vector<std::string>& Digitados) {
    AvisaComLinhas("A alteração não foi gravada: a linha que estava sendo alterada foi removida por outro usuário." +
                       std::string(Digitados.empty() ? "" : " O que foi digitado:"),
                   Digitados);
}

bool RemoveRegistro(TDsAbstractRODataset* Dados) {
    try {
        TDsConnection* conexao = Dados->GetConnection();
        // The rows read again on a new connection may put another one under
        // the cursor: the removal waits until the user selects it again.
        if (GaranteConexao(conexao)) {
            AvisaDadosRelidos();
            return false;
        }
        if (!Dados->GetActive() || Dados->IsEmpty()) return false;
        if (Dados->GetState() == dsInsert) {
            Dados->Cancel();
            return false;
        }
        // The row counted by its key, to find it removed should the answer
        // of its removal be lost.
        TInsercaoIncerta linha;
        std::vector<std::string> chave;
        std::string tabela;
        if (TabelaDosDados(Dados, tabela, chave)) {
            for (size_t i = 0; i < chave.size(); ++i) {
                TField* campo = Dados->FieldByName(chave[i]);
                linha.Sql += (i ? " AND " : "") + NomeCitado(chave[i]) + " = :VALOR" + std::to_string(i);
                linha.Valores.push_back(Dados->GetState() == dsEdit ? campo->GetOldValue() : campo->GetValue());
            }
            linha.Sql = "SELECT COUNT(*) FROM " + TabelaCitada(tabela) + " WHERE " + linha.Sql;
        }
        std::vector<std::string> alterados;
        TOutroUsuario outro = TOutroUsuario::Nada;
        bool removida = false;
        const bool feita = TransacaoComEsperaCurta(conexao, TOperacao::Remocao, [&] {
            try {
                conexao->StartTransaction();
                outro = ConfereRemocao(Dados, alterados);
                if (outro != TOutroUsuario::Nada) {
                    conexao->Rollback();
                    return;
                }
                RemocoesEmCurso().push_back(Dados);
                try {
                    Dados->Delete();
                } catch (...) {
                    RemocoesEmCurso().pop_back();
                    throw;
                }
                RemocoesEmCurso().pop_back();
                conexao->Commit();
                removida = true;
            } catch (const std::exception& e) {
                DesfazTransacao(conexao);
                if (!ConexaoPerdida(e) || linha.Sql.empty() || !DescartaConexaoPerdida(conexao, e)) throw;
                // A removal whose answer the server never sent may have
                // been made: the row found gone once the server answers, it
                // is done.
                try {
                    removida = ContaInsercao(Dados, linha) == 0;
                } catch (const std::exception&) {
                    // The server does not answer yet.
                }
                if (!removida) throw;
            }
        });
        // A row another station held locked stays as it is, the user told.
        if (!feita) return false;
        if (removida) return true;
        if (Dados->GetState() == dsEdit) Dados->Cancel();
        // The rows are read again (the record stays on its row, found by its
        // key, where the other user left it), and the user is told.
        try {
            Dados->Refresh();
        } catch (const std::exception& e) {
            if (ConexaoPerdida(e)) throw;
        }
        if (outro == TOutroUsuario::Alterou)
            AvisaRemocaoAlteradaPorOutro(alterados);
        else
            AvisaRemocaoJaFeitaPorOutro();
        return false;
    } catch (const std::exception& e) {
        if (!ConexaoPerdida(e)) throw;
    }
    AvisaNaoGravado();
    return false;
}

void DesisteDaEdicao(TDataSet* Dados) {
    const bool anterior = EdicaoDesistida;
    EdicaoDesistida = true;
    try {
        Dados->Cancel();
    } catch (...) {
        EdicaoDesistida = anterior;
        throw;
    }
    EdicaoDesistida = anterior;
}

bool PodeFecharEdicao(TDataSet* Dados, const std::string& Pergunta, const std::function<bool()>& Grava,
                      const std::string& Chave) {
    if (!Dados->GetActive() || (Dados->GetState() != dsEdit && Dados->GetState() != dsInsert)) return true;
    try {
        Dados->UpdateRecord();
    } catch (const Exception& e) {
        Application->ShowException(e);
        return false;
    }
    bool digitado = Dados->GetModified();
    if (Dados->GetState() == dsInsert) {
        digitado = false;
        TFields* campos = Dados->GetFields();
        for (int i = 0; i < campos->GetCount() && !digitado; ++i) {
            TField* campo = campos->GetField(i);
            digitado = campo->GetFieldName() != Chave && !campo->IsNull();
        }
    }
    if (!digitado) {
        DesisteDaEdicao(Dados);
        return true;
    }
    const TModalResult resposta = MessageDlg(Pergunta, TMsgDlgType::mtConfirmation,
                                             {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel});
    if (resposta == mrNo) {
        DesisteDaEdicao(Dados);
        return true;
    }
    if (resposta != mrYes) return false;
    try {
        // Not stored: the window stays open on what was typed.
        return Grava();
    } catch (const Exception& e) {
        Application->ShowException(e);
        return false;
    }
}

void ConfereRemocoes(TDsAbstractRODataset* Dados) {
    Dados->BeforeDelete = [Dados](TDataSet*) {
        // The deletion RemoveRegistro makes, once the row was checked.
        if (!RemocoesEmCurso().empty() && RemocoesEmCurso().back() == Dados) return;
        RemoveRegistro(Dados);
        // Removed (or told why not) there: the deletion asked for stops.
        throw EAbort("Remoção feita por RemoveRegistro");
    };
}

void DesfazTransacao(TDsConnection* Conexao) {
    if (Conexao->GetExplicitTransactionCounter() == 0) return;
    try {
        Conexao->Rollback();
    } catch (const std::exception&) {
        // The connection is gone, and with it what the server had not
        // committed.
    }
}

namespace {

// The session's wait for a locked row on Conexao, in seconds.
std::string EsperaDaSessao(TDsConnection* Conexao) {
    const IDsResultSetPtr espera =
        Conexao->GetDbcConnection()->CreateStatement()->ExecuteQuery("SELECT @@SESSION.innodb_lock_wait_timeout");
    if (!espera->Next()) throw EDatabaseError("O servidor não informou a espera por linhas travadas.");
    return InteiroSQL(espera->GetString(1));
}

std::string EsperaSQL(const std::string& Segundos) { return "SET SESSION innodb_lock_wait_timeout = " + Segundos; }

void MudaEspera(TDsConnection* Conexao, const std::string& Segundos) {
    Conexao->GetDbcConnection()->CreateStatement()->ExecuteUpdate(EsperaSQL(Segundos));
}

// Runs Sql, which puts a setting of the session back as it was; a
// connection that is gone took the session with it (a new one starts with
// the server's own settings). True where Sql ran.
bool DevolveNaSessao(TDsConnection* Conexao, const std::string& Sql) {
    try {
        if (!Conexao->GetConnected()) return false;
        Conexao->GetDbcConnection()->CreateStatement()->ExecuteUpdate(Sql);
        return true;
    } catch (const std::exception&) {
        // The connection went meanwhile.
        return false;
    }
}

// The session's wait put back as it was.
void DevolveEspera(TDsConnection* Conexao, const std::string& Segundos) {
    DevolveNaSessao(Conexao, EsperaSQL(Segundos));
}

// The statement that gives the session of Conexao back its isolation level:
// empty where the level already reads without locks (or the server names
// none this program knows), so that nothing is to change. Empty as well
// where the server logs statements as they are (log_bin on, binlog_format
// STATEMENT): it refuses writes to InnoDB tables, temporary ones among them,
// at READ COMMITTED, and the copy keeps the session's own level.
std::string IsolamentoDaSessao(TDsConnection* Conexao) {
    // Older servers name the variable tx_isolation, newer ones
    // transaction_isolation; some both, with one value.
    const IDsResultSetPtr variaveis = Conexao->GetDbcConnection()->CreateStatement()->ExecuteQuery(
        "SHOW SESSION VARIABLES WHERE Variable_name IN ('tx_isolation', 'transaction_isolation', 'log_bin', "
        "'binlog_format')");
    std::string nivel, registro, formato;
    while (variaveis->Next()) {
        const std::string nome = LowerCase(variaveis->GetString(1));
        const std::string valor = UpperCase(variaveis->GetString(2));
        if (nome == "log_bin")
            registro = valor;
        else if (nome == "binlog_format")
            formato = valor;
        else
            nivel = valor;
    }
    if (registro == "ON" && formato == "STATEMENT") return {};
    if (nivel == "REPEATABLE-READ") return "SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ";
    if (nivel == "SERIALIZABLE") return "SET SESSION TRANSACTION ISOLATION LEVEL SERIALIZABLE";
    return {};
}

// What IsolamentoDaSessao answered for a session, kept while nothing may
// have changed the session's settings since (its connection's count of
// session changes stands where it was): a copy made again reads no
// variables of the session again.
struct TIsolamentoLido {
    std::weak_ptr<IDsConnection> Conexao;
    uint64_t Mudancas = 0;
    std::string Devolve;
};
TIsolamentoLido IsolamentoLido;

// Keeps Devolve as what the session of Conexao answers now.
void GuardaIsolamento(TDsConnection* Conexao, const std::string& Devolve) {
    const IDsConnectionPtr dbc = Conexao->GetDbcConnection();
    IsolamentoLido = dbc ? TIsolamentoLido{dbc, dbc->GetSessionChanges(), Devolve} : TIsolamentoLido{};
}

// IsolamentoDaSessao of Conexao, as kept where it still holds.
std::string IsolamentoGuardado(TDsConnection* Conexao) {
    const IDsConnectionPtr dbc = Conexao->GetDbcConnection();
    if (dbc && IsolamentoLido.Conexao.lock() == dbc && IsolamentoLido.Mudancas == dbc->GetSessionChanges())
        return IsolamentoLido.Devolve;
    IsolamentoLido = {};
    const std::string devolve = IsolamentoDaSessao(Conexao);
    GuardaIsolamento(Conexao, devolve);
    return devolve;
}

}  // namespace

void AvisaGravacaoEmCurso(TOperacao Operacao) {
    const char* texto = "A alteração não foi gravada: outro usuário está gravando estes mesmos dados neste momento, "
                        "em outra estação.\r\nO que foi digitado continua na janela; grave de novo em alguns "
                        "instantes.";
    switch (Operacao) {
        case TOperacao::Gravacao:
            break;
        case TOperacao::Remocao:
            texto = "A remoção não foi feita: outro usuário está gravando estes mesmos dados neste momento, em "
                    "outra estação. Remova de novo em alguns instantes.";
            break;
        case TOperacao::Lote:
            texto = "A operação não foi feita: outro usuário está gravando estes mesmos dados neste momento, em "
                    "outra estação. Nada foi gravado; repita a operação em alguns instantes.";
            break;
        case TOperacao::Figuras:
            texto = "O CRA e os demais números do aluno não foram gravados: outro usuário está gravando estes "
                    "mesmos dados neste momento, em outra estação.\r\nEles serão calculados no próximo uso do "
                    "histórico do aluno, ou calcule-os de novo em alguns instantes.";
            break;
        case TOperacao::Foto:
            texto = "A foto de um aluno não foi gravada: outro usuário está gravando os dados deste aluno neste "
                    "momento, em outra estação.\r\nAs demais fotos continuam sendo carregadas; carregue de novo em "
                    "alguns instantes.";
            break;
    }
    MessageDlg(texto, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
}

void CopiaSemTravar(TDsConnection* Conexao, const std::function<void()>& Copia) {
    const TConexaoGarantida garantida(Conexao);
    std::string anterior;
    // The session whose level the copy changed, and its count of changes
    // just after.
    std::weak_ptr<IDsConnection> sessao;
    uint64_t mudancas = 0;
    try {
        anterior = IsolamentoGuardado(Conexao);
        if (!anterior.empty()) {
            const IDsConnectionPtr dbc = Conexao->GetDbcConnection();
            dbc->CreateStatement()->ExecuteUpdate("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED");
            sessao = dbc;
            mudancas = dbc->GetSessionChanges();
        }
    } catch (const std::exception& e) {
        // A connection lost meanwhile is let go, as by the query routines.
        DescartaConexaoPerdida(Conexao, e);
        throw;
    }
    if (anterior.empty()) return Copia();
    try {
        Copia();
    } catch (...) {
        DevolveNaSessao(Conexao, anterior);
        throw;
    }
    const bool devolvida = DevolveNaSessao(Conexao, anterior);
    // What was read of the session holds again once its level is back: the
    // statement that put it back the only change of the session since the
    // level was changed (the copy changed nothing of it, no session was
    // made anew).
    const IDsConnectionPtr dbc = sessao.lock();
    if (devolvida && dbc && dbc == Conexao->GetDbcConnection() && dbc->GetSessionChanges() == mudancas + 1)
        GuardaIsolamento(Conexao, anterior);
}

TTravaDoAluno::TTravaDoAluno(TDsConnection* Conexao, const std::string& Assunto, const std::string& Numero,
                             const std::string& Recusada)
    : FQuery(std::make_unique<TDsQuery>(nullptr)),
      FNome(Format("CONCAT(\"quorvdb.%s.\", MD5(\"%s\"))", Assunto, TextoSQL(Conexao, Numero))) {
    FQuery->SetConnection(Conexao);
    if (!AbreSQL(FQuery.get(), Format("SELECT GET_LOCK(%s, %d) AS TRAVA", FNome, EsperaPorLinhaTravada)) ||
        FQuery->FieldByName("TRAVA")->IsNull()) {
        if (!Recusada.empty()) throw Exception(Recusada);
        return;
    }
    FObtida = FQuery->FieldByName("TRAVA")->GetAsInteger() == 1;
}

TTravaDoAluno::~TTravaDoAluno() {
    if (!FObtida) return;
    try {
        AbreSQL(FQuery.get(), Format("SELECT RELEASE_LOCK(%s) AS TRAVA", FNome));
    } catch (const std::exception&) {
        // The session is gone, and the server let the lock go with it.
    }
}

bool TransacaoComEsperaCurta(TDsConnection* Conexao, TOperacao Operacao, const std::function<void()>& Transacao) {
    const std::string anterior = EsperaDaSessao(Conexao);
    MudaEspera(Conexao, IntToStr(EsperaPorLinhaTravada));
    try {
        Transacao();
    } catch (const std::exception& e) {
        if (!ConexaoPerdida(e)) DevolveEspera(Conexao, anterior);
        if (!LinhaTravada(e)) throw;
        DesfazTransacao(Conexao);
        AvisaGravacaoEmCurso(Operacao);
        return false;
    } catch (...) {
        DevolveEspera(Conexao, anterior);
        throw;
    }
    DevolveEspera(Conexao, anterior);
    return true;
}

bool GravaEdicao(TDsAbstractRODataset* Dados) {
    try {
        if (TDsConnection* conexao = Dados->GetConnection()) GaranteConexao(conexao);
        // The row in edit was gone once the connection was made again (here
        // or by the window just before): the user was told, and there is
        // nothing left to post.
        if (Dados->GetState() != dsEdit && Dados->GetState() != dsInsert) return false;
        // A new record whose post lost its answer may be stored already.
        if (InsercaoJaGravada(Dados)) return true;
        // Another user's change to what was typed over is not overwritten
        // unseen, nor is a row he removed written to: neither one made while
        // the connection was made again (the record then came back over the
        // row as he left it)...
        if (const auto anotado = AlteradosNaReconexao().find(Dados); anotado != AlteradosNaReconexao().end()) {
            const std::vector<TAlteradoPorOutro> anotados = std::move(anotado->second);
            AlteradosNaReconexao().erase(anotado);
            // Told while the record is still the one edited then, typed over
            // where the other user changed it.
            std::vector<std::string> alterados;
            if (Dados->GetState() == dsEdit) {
                Dados->UpdateRecord();
                for (const TAlteradoPorOutro& alterado : anotados) {
                    TField* campo = Dados->FindField(alterado.Campo);
                    if (campo && campo->GetOldValue() == alterado.Gravado &&
                        !(campo->GetValue() == campo->GetOldValue()))
                        alterados.push_back(alterado.Texto);
                }
            }
            if (!alterados.empty()) {
                AvisaAlteradosPorOutro(alterados);
                return false;
            }
        }
        // ... nor one made since the record was read: the row is read again
        // locked and the record posted in one transaction, so that no other
        // user's change comes between the two.
        TDsConnection* conexao = Dados->GetConnection();
        if (!conexao) {
            PostaUmaVez(Dados);
            return true;
        }
        // A new record meeting rows another station holds locked (a gap of
        // its key) is waited for a few seconds only, as an edit is: then it
        // stays in insert with what was typed, the user told.
        if (Dados->GetState() == dsInsert)
            return TransacaoComEsperaCurta(conexao, TOperacao::Gravacao, [Dados] { PostaUmaVez(Dados); });
        std::vector<std::string> alterados;
        TOutroUsuario outro = TOutroUsuario::Nada;
        bool gravada = false;
        // Told already that the check whether a commit whose answer was
        // lost was stored met its row locked: the record stays in edit.
        bool avisado = false;
        // That check found the change not stored on the connection made
        // again: the record is back in edit with what was typed, or its row
        // was gone, the user told so as the connection was made again.
        bool naoGravadaNaReconexao = false;
        const bool feita = TransacaoComEsperaCurta(conexao, TOperacao::Gravacao, [&] {
            conexao->StartTransaction();
            try {
                outro = ConfereLinhaGuardada(Dados, alterados);
                if (outro != TOutroUsuario::Nada) {
                    conexao->Rollback();
                    return;
                }
                const TDadosAbertos digitado = GuardaDados(Dados);
                Dados->Post();
                try {
                    conexao->Commit();
                } catch (const std::exception& e) {
                    DesfazTransacao(conexao);
                    // The record took the post, the server not: it goes
                    // back in edit, over the row as stored, with what was
                    // typed; with the connection gone, once it is made
                    // again (at once where the server answers).
                    if (ConexaoPerdida(e)) {
                        PostsNaoConfirmados()[Dados] = digitado;
                        DescartaConexaoPerdida(conexao, e);
                        // The commit may have been stored with only its
                        // answer lost: found so, the save is done.
                        try {
                            gravada = EdicaoJaGravada(Dados, avisado);
                            naoGravadaNaReconexao = !gravada && !avisado;
                        } catch (const std::exception&) {
                            // The server does not answer yet: the record
                            // goes back in edit with what was typed, to be
                            // saved again (or asked about on closing) as
                            // the user is told; the connection made again
                            // brings it over the row as stored.
                            if (Dados->GetState() == dsBrowse && PostsNaoConfirmados().count(Dados) > 0) {
                                Dados->Edit();
                                PoeDigitados(digitado);
                                PostsDevolvidosAEdicao().insert(Dados);
                                LeDeNovoAoCancelar(Dados);
                            }
                        }
                        if (gravada || avisado || naoGravadaNaReconexao) return;
                    } else {
                        try {
                            Dados->Refresh();
                            DevolveDadosAbertos({digitado});
                        } catch (const std::exception&) {
                            // Read again by the next command.
                        }
                    }
                    throw;
                }
                gravada = true;
            } catch (...) {
                DesfazTransacao(conexao);
                throw;
            }
        });
        // A row another station held locked: the record stays in edit with
        // what was typed, the user told.
        if (!feita || avisado) return false;
        if (gravada) return true;
        // The server answers: the user is told that the change was lost
        // with the connection, not that there is none.
        if (naoGravadaNaReconexao) {
            if (Dados->GetState() != dsEdit) return false;
            MessageDlg("A alteração não foi gravada: a conexão com o servidor do banco de dados caiu e foi "
                       "refeita.\r\nO que foi digitado continua na janela; grave de novo.",
                       TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
            return false;
        }
        if (outro == TOutroUsuario::JaGuardada) {
            AlteradosNaReconexao().erase(Dados);
            Dados->Cancel();
            Dados->Refresh();
            return true;
        }
        if (outro == TOutroUsuario::Alterou)
            ReleComODigitado(Dados, alterados);
        else
            DeixaLinhaRemovida(Dados);
        return false;
    } catch (const std::exception& e) {
        // A number the column cannot hold is told in the user's words,
        // naming the field; the record stays in edit with what was typed.
        if (CodigoDoErro(e) == ErroForaDaFaixa) {
            const std::string texto = e.what();
            const size_t inicio = texto.find('\'');
            const size_t fim = inicio == std::string::npos ? inicio : texto.find('\'', inicio + 1);
            const std::string nome =
                fim == std::string::npos ? std::string() : texto.substr(inicio + 1, fim - inicio - 1);
            if (TField* campo = nome.empty() ? nullptr : Dados->FindField(nome))
                throw EDatabaseError(Format("O valor \"%s\" está fora da faixa que o campo %s aceita.",
                                            campo->GetText(), campo->GetDisplayLabel()));
            throw EDatabaseError("O valor informado está fora da faixa que o campo aceita.");
        }
        if (!ConexaoPerdida(e)) throw;
    }
    AvisaNaoGravado();
    return false;
}

void AvisaNaoGravado() {
    MessageDlg("A alteração não foi gravada: não há conexão com o servidor do banco de dados.\r\nO que foi "
               "digitado continua na janela; grave de novo quando o servidor responder.",
               TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

void AvisaNaoGravado(const std::exception& E) {
    if (!dynamic_cast<const EGravacaoIncerta*>(&E)) return AvisaNaoGravado();
    MessageDlg("A alteração pode ter sido gravada: a conexão com o servidor do banco de dados caiu enquanto ela "
               "era enviada, e o servidor ainda não responde.\r\nO que foi digitado continua na janela; quando o "
               "servidor responder, grave de novo: o que já estiver gravado não será gravado outra vez.",
               TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
}

void AvisaNaoLido() {
    MessageDlg("Os dados não puderam ser lidos: não há conexão com o servidor do banco de dados.\r\nRepita o "
               "comando quando o servidor responder.",
               TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

void TrataErroNaoTratado(TObject* Sender, Exception& E) {
    if (!ConexaoPerdida(E)) {
        Application->ShowException(E);
        return;
    }
    DescartaConexaoPerdida(Bases ? Bases->BD : nullptr, E);
    AvisaNaoLido();
}

void AvisaDadosRelidos() {
    MessageDlg("A conexão com o banco de dados foi refeita e os dados foram lidos de novo. Selecione a linha e "
               "repita o comando.",
               TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
}

void ConfereFaixas(TDataSet* Dados,
                   std::initializer_list<std::tuple<const char*, const char*, TFaixaDeValor>> Campos) {
    const bool edicao = Dados->GetState() == dsEdit;
    for (const auto& [coluna, rotulo, faixa] : Campos) {
        TField* campo = Dados->FieldByName(coluna);
        if (campo->IsNull() || (edicao && campo->GetValue() == campo->GetOldValue())) continue;
        if (std::string erro = ValorForaDaFaixa(rotulo, campo->GetAsFloat(), faixa); !erro.empty())
            throw EDatabaseError(erro);
    }
}

void RotulaCampos(TDataSet* Dados, std::vector<std::pair<std::string, std::string>> Rotulos) {
    // Each label set on an open dataset tells its controls the layout
    // changed: with the controls held, they are told once.
    const auto rotula = [Rotulos = std::move(Rotulos)](TDataSet* Aberto) {
        const bool muda = std::any_of(Rotulos.begin(), Rotulos.end(), [Aberto](const auto& par) {
            const TField* campo = Aberto->FindField(par.first);
            return campo && campo->GetDisplayLabel() != par.second;
        });
        if (!muda) return;
        Aberto->DisableControls();
        try {
            for (const auto& [coluna, rotulo] : Rotulos)
                if (TField* campo = Aberto->FindField(coluna)) campo->SetDisplayLabel(rotulo);
        } catch (...) {
            Aberto->EnableControls();
            throw;
        }
        Aberto->EnableControls();
    };
    // The fields are made anew at each opening.
    Dados->AfterOpen = [anterior = Dados->AfterOpen, rotula](TDataSet* Aberto) {
        if (anterior) anterior(Aberto);
        rotula(Aberto);
    };
    if (Dados->GetActive()) rotula(Dados);
}

bool ChaveDuplicada(const std::exception& E) { return CodigoDoErro(E) == ErroChaveDuplicada; }

int64_t LimiteDoComando(TDsConnection* Conexao) {
    auto query = std::make_unique<TDsQuery>(nullptr);
    query->SetConnection(Conexao);
    AbreSQL(query.get(), "SELECT @@max_allowed_packet AS LIMITE");
    return query->FieldByName("LIMITE")->GetAsLargeInt();
}

bool CabeNumComando(const std::string& Dados, int64_t Limite) {
    // The escaping routine writes two bytes for each zero byte, quote,
    // backslash, line end and Ctrl-Z.
    uint64_t tamanho = Dados.size() + FolgaDoComando;
    for (char c : Dados)
        if (c == '\0' || c == '\'' || c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\x1a') ++tamanho;
    return Limite > 0 && tamanho <= static_cast<uint64_t>(Limite);
}

bool BinarioAlterado(TField* Campo) {
    const TDataSetState estado = Campo->GetDataSet()->GetState();
    if (estado != dsEdit && estado != dsInsert) return false;
    std::optional<std::string> valor;
    return BinarioAlterado(Campo, estado == dsInsert, valor);
}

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

void ExecutaJuntos(TDsAbstractRODataset* Query, const std::vector<std::string>& Sqls) {
    TDsConnection* conexao = Query->GetConnection();
    const TConexaoGarantida garantida(conexao);
    conexao->StartTransaction();
    try {
        for (const std::string& sql : Sqls) ExecutaSQL(Query, sql);
        conexao->Commit();
    } catch (...) {
        DesfazTransacao(conexao);
        throw;
    }
}

TReabertura::TReabertura(TDataSet* Query) : FQuery(Query), FErros(std::uncaught_exceptions()) {
    FQuery->BeginReopen();
}

TReabertura::~TReabertura() noexcept(false) {
    if (std::uncaught_exceptions() == FErros) {
        FQuery->EndReopen();
        return;
    }
    try {
        FQuery->EndReopen();
    } catch (...) {
        // The error that is leaving is the one to report.
    }
}

bool AbreSQL(TDsAbstractRODataset* Query, const std::string& Sql) {
    // The controls go from the old rows to the new ones without showing
    // the closed query in between.
    const TReabertura reabertura(Query);
    return NaConexao(Query, [&] {
        TrocaSQL(Query, Sql);
        Query->Open();
        return !Query->IsEmpty();
    });
}

namespace {

// The changes whose connection was lost while the server ran them, their
// outcome not yet known: by their count of rows, the count before they ran.
std::map<std::string, int64_t>& GravacoesIncertas() {
    static std::map<std::string, int64_t> incertas;
    return incertas;
}

int64_t ContaLinhas(TDsAbstractRODataset* Query, const std::string& Conta) {
    AbreSQL(Query, Conta);
    const int64_t linhas = Query->GetFields()->GetField(0)->GetAsLargeInt();
    Query->Close();
    return linhas;
}

}  // namespace

bool JaGravada(TDsAbstractRODataset* Query, const std::string& Conta) {
    const auto incerta = GravacoesIncertas().find(Conta);
    if (incerta == GravacoesIncertas().end()) return false;
    const bool gravada = ContaLinhas(Query, Conta) > incerta->second;
    GravacoesIncertas().erase(Conta);
    return gravada;
}

bool GravaUmaVez(TDsAbstractRODataset* Query, const std::string& Conta, const std::function<void()>& Grava) {
    if (JaGravada(Query, Conta)) return false;
    const int64_t antes = ContaLinhas(Query, Conta);
    try {
        Grava();
        return true;
    } catch (const std::exception& e) {
        if (!ConexaoPerdida(e)) throw;
        GravacoesIncertas()[Conta] = antes;
        try {
            if (JaGravada(Query, Conta)) return false;
        } catch (const std::exception&) {
            // The server does not answer yet: the change stays in mind for
            // its next run, and may have been stored.
            throw EGravacaoIncerta(e.what(), CodigoDoErro(e));
        }
        throw;
    }
}

bool RemocaoFeita(TDsAbstractRODataset* Query, const std::exception& E, const std::string& Conta) {
    if (!DescartaConexaoPerdida(Query->GetConnection(), E)) return false;
    try {
        return ContaLinhas(Query, Conta) == 0;
    } catch (const std::exception& e) {
        // The server does not answer yet.
        if (!ConexaoPerdida(e)) throw;
    }
    return false;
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
    // The server would keep a zero character, but every read of the value
    // stops at it: the text is refused before any statement is built.
    if (Texto.find('\0') != std::string::npos)
        throw Exception("Um texto digitado contém o caractere zero, que não pode ser gravado: apague-o e tente de "
                        "novo.");
    if (!Conexao->GetConnected()) Conexao->Connect();
    Conexao->CheckOpened();
    return Conexao->GetDbcConnection()->EscapeString(Texto);
}

std::string TextoSQL(const std::string& Texto) { return TextoSQL(Bases->BD, Texto); }

std::string TextoGuardadoSQL(const std::string& Texto) {
    TDsConnection* conexao = Bases->BD;
    if (!conexao->GetConnected()) conexao->Connect();
    conexao->CheckOpened();
    return conexao->GetDbcConnection()->EscapeString(Texto);
}

namespace {

// The sign a zero character shows as (U+2400, in UTF-8).
constexpr std::string_view SinalDeZero = "\xE2\x90\x80";

}  // namespace

std::string TextoVisivel(const std::string& Texto) {
    if (Texto.find('\0') == std::string::npos) return Texto;
    std::string visivel;
    visivel.reserve(Texto.size() + 8);
    for (char c : Texto) {
        if (c == '\0')
            visivel += SinalDeZero;
        else
            visivel += c;
    }
    return visivel;
}

void MostraCaracteresZero(TDataSet* Dados) {
    TFields* campos = Dados->GetFields();
    bool mudou = false;
    for (int i = 0; i < campos->GetCount(); ++i) {
        TField* campo = campos->GetField(i);
        const TFieldType tipo = campo->GetDataType();
        if (campo->GetFieldKind() != fkData || (tipo != ftString && tipo != ftWideString && tipo != ftMemo) ||
            campo->OnGetText || campo->OnSetText)
            continue;
        campo->OnGetText = [](TField* Campo, std::string& Texto, bool Exibicao) {
            // A memo's display text (a grid's cell) stays its kind's name.
            if (Exibicao && Campo->IsBlob())
                Texto = std::string("(") + FieldTypeName(Campo->GetDataType()) + ")";
            else
                Texto = TextoVisivel(Campo->GetAsString());
        };
        campo->OnSetText = [](TField* Campo, const std::string& Texto) {
            const std::string guardado = Campo->GetAsString();
            if (guardado.find('\0') != std::string::npos) {
                // Left as shown, the value keeps its stored bytes; a field
                // takes no zero character, so a changed text keeps none.
                if (Texto == TextoVisivel(guardado)) return;
                if (Texto.find(SinalDeZero) != std::string::npos)
                    throw EDatabaseError(Format("O campo \"%s\" contém o caractere zero, mostrado como \"%s\", que "
                                                "não pode ser gravado: apague-o e tente de novo.",
                                                Campo->GetDisplayLabel(), std::string(SinalDeZero)));
            }
            Campo->SetAsString(Texto);
        };
        mudou = true;
    }
    // The controls showed the values when the dataset opened, before the
    // fields had their texts.
    if (mudou && Dados->GetActive()) Dados->DataEvent(deDataSetChange);
}

std::string InteiroSQL(const std::string& Texto) {
    return IntToStr(DecimalStrToInt64(Trim(Texto)));
}
