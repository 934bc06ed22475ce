// A connection to the private MariaDB server for the metadata and resolver
// tests, with helpers to run SQL and to read catalogue answers. Every table
// these tests make starts with "meta_".
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/mysql/LogCapture.h"
#include "support/TestServer.h"

class MetadataServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DsRegisterDrivers(); }

    void SetUp() override { Connection = Connect(); }

    static IDsConnectionPtr Connect(const std::string& Pairs = "") {
        const auto& server = TestServer();
        std::string url = server.Url;
        if (!Pairs.empty()) url += "?" + Pairs;
        return DriverManager()->GetConnectionWithLogin(url, server.User, server.Password);
    }

    void Run(const std::string& SQL) {
        IDsStatementPtr statement = Connection->CreateStatement();
        statement->ExecuteUpdate(SQL);
        statement->Close();
    }

    // The first row of a query, every column as text ("<null>" for null).
    std::vector<std::string> Row(const std::string& SQL) {
        IDsStatementPtr statement = Connection->CreateStatement();
        IDsResultSetPtr rows = statement->ExecuteQuery(SQL);
        std::vector<std::string> values;
        if (rows->Next())
            for (int32_t i = 1; i <= rows->GetMetadata()->GetColumnCount(); ++i) {
                std::string value = rows->GetString(i);
                values.push_back(rows->WasNull() ? "<null>" : value);
            }
        statement->Close();
        return values;
    }

    // Column Name of every row of an answer, as text ("<null>" for null).
    static std::vector<std::string> Values(const IDsResultSetPtr& Rows, const std::string& Name) {
        std::vector<std::string> values;
        Rows->BeforeFirst();
        while (Rows->Next()) {
            std::string value = Rows->GetStringByName(Name);
            values.push_back(Rows->WasNull() ? "<null>" : value);
        }
        Rows->BeforeFirst();
        return values;
    }

    // The column labels of an answer.
    static std::vector<std::string> Labels(const IDsResultSetPtr& Rows) {
        std::vector<std::string> labels;
        IDsResultSetMetadataPtr metadata = Rows->GetMetadata();
        for (int32_t i = 1; i <= metadata->GetColumnCount(); ++i)
            labels.push_back(metadata->GetColumnLabel(i));
        return labels;
    }

    // How many logged statements start with Prefix.
    static size_t CountLogged(const TLogCapture& Log, const std::string& Prefix) {
        const auto messages = Log.Messages();
        return static_cast<size_t>(
            std::count_if(messages.begin(), messages.end(),
                          [&](const std::string& m) { return m.rfind(Prefix, 0) == 0; }));
    }

    IDsConnectionPtr Connection;
};
