// What the dataset tests against the private MariaDB server share: a
// connection component set up for the server, and running SQL texts.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "support/TestServer.h"

inline std::unique_ptr<TDsConnection> MakeServerConnection() {
    DsRegisterDrivers();
    const TestServerInfo& server = TestServer();
    auto connection = std::make_unique<TDsConnection>(nullptr);
    connection->SetProtocol("mysql-4.1");
    connection->SetHostName(server.Host);
    connection->SetPort(server.Port);
    connection->SetDatabase(server.Database);
    connection->SetUser(server.User);
    connection->SetPassword(server.Password);
    return connection;
}

// Runs each text as a statement without a result.
inline void RunSQL(TDsConnection& Connection, std::initializer_list<const char*> Statements) {
    TDsQuery query(nullptr);
    query.SetConnection(&Connection);
    for (const char* sql : Statements) {
        query.GetSQL()->SetText(sql);
        query.ExecuteSQL();
    }
}

// The first column of every row a query gives, as text.
inline std::vector<std::string> ColumnOf(TDsConnection& Connection, const std::string& SQL) {
    TDsQuery query(nullptr);
    query.SetConnection(&Connection);
    query.GetSQL()->SetText(SQL);
    query.Open();
    std::vector<std::string> values;
    for (; !query.GetEof(); query.Next())
        values.push_back(query.GetFields()->GetField(0)->GetAsString());
    return values;
}

// The values of one field over the visible rows; the current record is kept.
inline std::vector<std::string> FieldValues(TDataSet& DataSet, const std::string& FieldName) {
    std::vector<std::string> values;
    const TBookmark bookmark = DataSet.GetBookmark();
    for (DataSet.First(); !DataSet.GetEof(); DataSet.Next())
        values.push_back(DataSet.FieldByName(FieldName)->GetAsString());
    if (!bookmark.empty()) DataSet.GotoBookmark(bookmark);
    return values;
}

template <typename E>
std::string ErrorOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const E& e) {
        return e.what();
    }
    return "(no error)";
}
