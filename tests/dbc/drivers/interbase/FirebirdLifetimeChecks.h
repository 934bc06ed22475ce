// Datasets and connections that go away in any order, checked the same on
// the server and the embedded engine: the child of a test opens several
// datasets, then frees them and their connection from destructors in the
// order its variant names. The client writes to a statement handle's
// address when the statement is dropped or its attachment ends; the child
// frees everything beneath a guarded stretch of stack that covers the frames
// the datasets were opened from, so a write to a handle's old address there
// fails the child even where it would not crash it.
#pragma once

#include <gtest/gtest.h>

#include <alloca.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/interbase/FirebirdExitChild.h"

namespace fblife {

// The order in which the child frees what it opened: through the owner of
// everything (connection made before the datasets, or after them), the
// datasets one by one before the connection, or the connection first.
inline const char* const DestructionOrders[] = {"owner-connection-made-first",
                                                "owner-datasets-made-first",
                                                "datasets-then-connection",
                                                "connection-then-datasets",
                                                "reopened-then-owner"};

// A table with more rows than one fetch brings, so that every dataset keeps
// its cursor (and the statement under it) open. Dropped first when it exists.
inline void CreateRowsTable(const IDsConnectionPtr& Connection, const std::string& Table) {
    auto run = [&](const std::string& SQL) { Connection->CreateStatement()->ExecuteUpdate(SQL); };
    auto exists = Connection->CreateStatement()->ExecuteQuery(
        "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + Table + "'");
    if (exists->Next() && exists->GetInt(1) > 0) run("DROP TABLE " + Table);
    run("CREATE TABLE " + Table + " (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
    run("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 500) DO BEGIN "
        "INSERT INTO " + Table + " VALUES (:I, 'row ' || :I); I = I + 1; END END");
    Connection->Commit();
}

namespace detail {

struct Objects {
    std::unique_ptr<TComponent> Owner;
    TDsConnection* Connection = nullptr;
    TDsQuery* Queries[3] = {};
};

// Opens the datasets deep in calls of their own (the frames the guard covers
// later): a read-only one, an editable one, one with a parameter.
[[gnu::noinline]] inline void OpenAll(Objects& Made, const std::string& Table) {
    Made.Queries[0]->GetSQL()->SetText("SELECT ID, NAME FROM " + Table + " ORDER BY ID");
    Made.Queries[1]->GetSQL()->SetText("SELECT ID, NAME FROM " + Table + " ORDER BY ID DESC");
    Made.Queries[2]->GetSQL()->SetText("SELECT ID, NAME FROM " + Table + " WHERE ID >= :FIRST");
    Made.Queries[2]->GetParams()->ParamByName("FIRST")->SetAsInteger(7);
    Made.Queries[0]->SetReadOnly(true);
    for (TDsQuery* query : Made.Queries) {
        query->Open();
        query->Next();
    }
}

// Frees what Made holds in the given order with the guard in place; false
// when anything wrote into the guard.
[[gnu::noinline]] inline bool FreeUnderGuard(Objects& Made, const std::string& Order) {
    constexpr std::size_t Size = 256 * 1024;
    constexpr unsigned char Mark = 0xA5;
    auto guard = static_cast<volatile unsigned char*>(alloca(Size));
    for (std::size_t i = 0; i < Size; ++i) guard[i] = Mark;
    if (Order == "datasets-then-connection") {
        for (TDsQuery*& query : Made.Queries) {
            delete query;
            query = nullptr;
        }
        delete Made.Connection;
        Made.Connection = nullptr;
    } else if (Order == "connection-then-datasets") {
        delete Made.Connection;
        Made.Connection = nullptr;
        for (TDsQuery*& query : Made.Queries) {
            delete query;
            query = nullptr;
        }
    } else {
        Made.Owner.reset();
    }
    for (std::size_t i = 0; i < Size; ++i)
        if (guard[i] != Mark) return false;
    return true;
}

}  // namespace detail

// The child's work. Configure sets the connection component up; exits
// fbexit::ChildFinished when every dataset opened and everything was freed
// with the stack intact.
[[noreturn]] inline void OpenAndFreeDatasets(const std::function<void(TDsConnection&)>& Configure,
                                            const std::string& Table, const std::string& Order) {
    int code = fbexit::ChildFinished;
    try {
        detail::Objects made;
        const bool owned = Order.starts_with("owner") || Order.starts_with("reopened");
        if (owned) made.Owner = std::make_unique<TComponent>(nullptr);
        TComponent* owner = made.Owner.get();
        if (Order != "owner-datasets-made-first") made.Connection = new TDsConnection(owner);
        for (TDsQuery*& query : made.Queries) query = new TDsQuery(owner);
        if (!made.Connection) made.Connection = new TDsConnection(owner);
        Configure(*made.Connection);
        for (TDsQuery* query : made.Queries) query->SetConnection(made.Connection);
        detail::OpenAll(made, Table);
        if (Order == "reopened-then-owner") {
            // Statements of a second opening, and a reconnect between them.
            made.Connection->Disconnect();
            detail::OpenAll(made, Table);
        }
        if (!detail::FreeUnderGuard(made, Order)) code = 5;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", Order.c_str(), e.what());
        code = 6;
    }
    std::fflush(nullptr);
    std::exit(code);
}

}  // namespace fblife
