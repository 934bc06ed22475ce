#include "DB_uteis.h"

#include "Quorvia_Bases.h"
#include "components/DsAbstractRODataset.h"
#include "components/DsConnection.h"
#include "rtl/SysUtils.h"

namespace {

void TrocaSQL(TDsAbstractRODataset* Query, const std::string& Sql) {
    if (Query->GetActive()) Query->Close();
    Query->GetSQL()->Clear();
    Query->GetSQL()->Add(Sql);
}

}  // namespace

void ExecutaSQL(TDsAbstractRODataset* Query, const std::string& Sql) {
    TrocaSQL(Query, Sql);
    Query->ExecuteSQL();
}

bool AbreSQL(TDsAbstractRODataset* Query, const std::string& Sql) {
    TrocaSQL(Query, Sql);
    Query->Open();
    return !Query->IsEmpty();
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
