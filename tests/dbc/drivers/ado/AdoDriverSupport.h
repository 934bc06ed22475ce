// What the ADO driver tests share: URLs over the test's ODBC drivers and a
// connection made through the driver manager.
#pragma once

#include <string>

#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/drivers/ado/DsDbcAdo.h"
#include "support/OdbcDrivers.h"

// "qdbc:ado://localhost/<connection string>".
inline std::string AdoUrl(const std::string& ConnectionString) {
    return "qdbc:ado://localhost/" + ConnectionString;
}

// A new connection of the URL, closed as the driver gives it.
inline IDsAdoConnectionPtr AdoConnect(const std::string& Url, const std::string& User = "",
                                      const std::string& Password = "") {
    OdbcDrivers();
    DsRegisterDrivers();
    TStringList info;
    if (!User.empty()) info.Add("username=" + User);
    if (!Password.empty()) info.Add("password=" + Password);
    auto connection = std::dynamic_pointer_cast<IDsAdoConnection>(
        DriverManager()->GetConnectionWithParams(Url, &info));
    if (!connection) throw std::runtime_error("no ADO connection for " + Url);
    return connection;
}

// The first column of every row of a query, as text.
inline std::vector<std::string> ColumnTexts(IDsConnection& Connection, const std::string& SQL) {
    IDsStatementPtr statement = Connection.CreateStatement();
    IDsResultSetPtr rows = statement->ExecuteQuery(SQL);
    std::vector<std::string> result;
    while (rows && rows->Next()) result.push_back(rows->GetString(1));
    return result;
}
