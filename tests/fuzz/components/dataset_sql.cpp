// Any text as a dataset's SQL, in each driver's dialect, with parameter
// checking and several statements on or off: statements and parameter names
// or the platform's errors, never a crash or a hang. Every marker of a
// statement names one of the parameters, the dataset gets one parameter per
// name, and the same text parses the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "components/DsSqlStrings.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "rtl/SysUtils.h"
#include "support/FuzzSeeds.h"

namespace {

// The protocols whose tokenizers the first byte picks; empty is the generic one.
const char* const Protocols[] = {"", "mysql-4.1", "postgresql-8", "sqlite-3", "firebird-2.0",
                                 "oracle-9i", "sybase", "ado"};

// The statements of Query's SQL, with their parameter indices.
std::vector<std::string> Statements(const TDsSQLStrings& SQL) {
    std::vector<std::string> result;
    for (int32_t i = 0; i < SQL.GetParsedCount(); ++i) {
        const TDsSQLStatement& statement = SQL.ParsedAt(i);
        std::string text = statement.GetText() + "|";
        for (int32_t index : statement.GetParamIndices()) text += std::to_string(index) + ",";
        result.push_back(std::move(text));
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Run with QUORVIA_FUZZ_SEEDS=<folder> it writes its seeds there and ends.
    using namespace std::string_literals;
    MaybeWriteFuzzSeeds({"\x03SELECT * FROM T WHERE A = :A AND B = :b; DELETE FROM T WHERE C = :\"x y\""s,
                         "\x07UPDATE T SET A = :A::int, B = ':no' /* :c */ -- :d\n WHERE E = :'e'"s,
                         "\x0bINSERT INTO T VALUES (:1, :NULL, :(, : B, `:q`, [:r]); ;;"s,
                         "\x13SET TERM ^ ; CREATE PROCEDURE P AS BEGIN :X = 1; END^"s,
                         "\x1fSELECT $$ :a $$, E'\\' :b', @v := :c, ?"s});
    DsRegisterDrivers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) return 0;
    const uint8_t options = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* protocol = Protocols[(options >> 2) % (sizeof Protocols / sizeof *Protocols)];

    TDsConnection connection(nullptr);
    if (*protocol) connection.SetProtocol(protocol);
    TDsQuery query(nullptr);
    if (*protocol) query.SetConnection(&connection);
    TDsSQLStrings* sql = query.GetSQL();
    sql->SetParamCheck((options & 1) != 0);
    sql->SetMultiStatements((options & 2) != 0);
    try {
        sql->SetText(text);
    } catch (const std::exception&) {
        return 0;  // a colon before what cannot name a parameter
    }

    const int32_t names = sql->GetNameCount();
    for (int32_t i = 0; i < sql->GetParsedCount(); ++i) {
        const TDsSQLStatement& statement = sql->ParsedAt(i);
        for (int32_t index : statement.GetParamIndices())
            if (index < 0 || index >= names) std::abort();
        if (statement.MarkerNames().size() != statement.GetParamIndices().size()) std::abort();
    }
    TParams* params = query.GetParams();
    if (params->GetCount() != names) std::abort();
    for (int32_t i = 0; i < names; ++i)
        if (!params->FindParam(sql->NameAt(i))) std::abort();

    // The same text, parsed again, gives the same statements.
    const std::vector<std::string> first = Statements(*sql);
    sql->Clear();
    sql->SetText(text);
    if (Statements(*sql) != first) std::abort();
    return 0;
}
