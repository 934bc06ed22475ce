// Reading the database directly in the application's server tests.
#pragma once

#include <memory>
#include <string>

#include "app/DB_uteis.h"
#include "app/Quorvia_Bases.h"
#include "components/DsDataset.h"

// The first column of the first row of Sql on the data module's connection
// ("" when there is no row or the value is NULL).
inline std::string ValorSQL(const std::string& Sql) {
    auto query = std::make_unique<TDsQuery>(nullptr);
    query->SetConnection(Bases->BD);
    if (!AbreSQL(query.get(), Sql)) return "";
    return query->GetFields()->GetField(0)->GetAsString();
}

inline void ExecutaSQLTeste(const std::string& Sql) {
    auto query = std::make_unique<TDsQuery>(nullptr);
    query->SetConnection(Bases->BD);
    ExecutaSQL(query.get(), Sql);
}
