// A connection of the ADO driver to the private MariaDB server (through the
// MariaDB ODBC driver), and the fixture table ado_items made anew per test.
#pragma once

#include <gtest/gtest.h>

#include "../AdoDriverSupport.h"
#include "dbc/mysql/LogCapture.h"

inline std::string MariaDbAdoUrl() { return AdoUrl(MariaDbConnectionString()); }

class AdoServer : public ::testing::Test {
protected:
    void SetUp() override {
        Connection = Connect();
        Run("DROP TABLE IF EXISTS ado_items");
        Run("CREATE TABLE ado_items (id BIGINT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(30), "
            "memo TEXT, price DECIMAL(10,2), qty INT, born DATE, stamp DATETIME, data BLOB)");
        Run("CREATE INDEX ado_items_name ON ado_items (name)");
    }
    void TearDown() override {
        if (Connection->IsClosed()) Connection->Open();
        Connection->SetAutoCommit(true);
        Run("DROP TABLE IF EXISTS ado_items");
        Connection->Close();
    }
    // A new connection, opened, auto-committing.
    IDsAdoConnectionPtr Connect() {
        auto connection = AdoConnect(MariaDbAdoUrl(), TestServer().User, TestServer().Password);
        connection->SetReadOnly(false);
        connection->Open();
        return connection;
    }
    void Run(const std::string& SQL) { Connection->CreateStatement()->ExecuteUpdate(SQL); }
    std::vector<std::string> Names(IDsConnection& On) {
        return ColumnTexts(On, "SELECT name FROM ado_items ORDER BY id");
    }

    IDsAdoConnectionPtr Connection;
};
