// A transaction whose server restarts after part of its work, checked on a
// real server: the connection is made again (after the next statement
// failed, or at once), more work is done, and Commit must not store the
// later part alone as if it were the whole. The transaction is an explicit
// one (StartTransaction) or the connection's own with auto-commit off. Each
// server's restart test gives its own way to restart the server and to read
// the table.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/DsMessages.h"
#include "support/ErrorText.h"

// How the transaction is held.
enum class TLostTransactionKind {
    Explicit,   // StartTransaction in auto-commit
    Manual,     // auto-commit off, no transaction started
};

// The cases each server's restart test runs, each in a child of its own:
// the transaction held either way, reconnected at once or after a statement
// on the lost link failed.
struct TLostTransactionCase {
    const char* Name;
    TLostTransactionKind Held;
    bool StatementFirst;
};
inline constexpr TLostTransactionCase LostTransactionCases[] = {
    {"started, reconnected at once", TLostTransactionKind::Explicit, false},
    {"started, a statement failed first", TLostTransactionKind::Explicit, true},
    {"auto-commit off, reconnected at once", TLostTransactionKind::Manual, false},
    {"auto-commit off, a statement failed first", TLostTransactionKind::Manual, true},
};

// Runs the transaction, held as Kind says, on Connection (connected, in
// auto-commit) over Table, an empty table of a BIGINT key K and a text N.
// Restart stops and starts the server; Stored gives the rows as a connection of their own
// reads them, and StoredAfter is what it gives once a transaction of the
// keys -9223372036854775807 and 9223372036854775806 ("b", "y") committed.
// Answers the checks that failed, as bits: 1: the statement on the lost
// link did not fail naming it (NamesLost); 2: the commit did not say the
// earlier work was lost; 4: something was stored; 8: the rollback did not
// end the transaction; 16: a transaction after it did not store its work
// whole; 32: with its work committed, a restart and reconnect then lost
// nothing: a row inserted after it (5, "c") was not stored by Commit.
inline int LostTransactionFailures(TDsConnection& Connection, const std::string& Table, bool StatementFirst,
                                   const std::function<void()>& Restart,
                                   const std::function<std::string()>& Stored, const std::string& StoredAfter,
                                   const std::function<bool(const std::string&)>& NamesLost,
                                   TLostTransactionKind Kind = TLostTransactionKind::Explicit) {
    const bool manual = Kind == TLostTransactionKind::Manual;
    const auto start = [&] {
        if (!manual) Connection.StartTransaction();
    };
    const std::string before = Stored();
    TDsQuery query(nullptr);
    query.SetConnection(&Connection);
    const auto insert = [&](const std::string& Row) {
        query.GetSQL()->SetText("INSERT INTO " + Table + " VALUES (" + Row + ")");
        query.ExecuteSQL();
    };
    int failed = 0;
    if (manual) Connection.SetAutoCommit(false);
    start();
    insert("-9223372036854775808, 'a'");
    Restart();
    if (StatementFirst && !NamesLost(ErrorOf([&] { insert("1, 'b'"); }))) failed |= 1;
    ErrorOf([&] { Connection.Disconnect(); });
    Connection.Connect();
    insert("9223372036854775807, 'z'");
    const std::string error = ErrorOf([&] { Connection.Commit(); });
    if (error != STransactionLostWithConnection) failed |= 2;
    if (Stored() != before) failed |= 4;
    if (ErrorOf([&] { Connection.Rollback(); }) != "no error" || Connection.GetAutoCommit() == manual ||
        Connection.GetExplicitTransactionCounter() != 0)
        failed |= 8;
    if (Stored() != before) failed |= 4;
    if (ErrorOf([&] {
            start();
            insert("-9223372036854775807, 'b'");
            insert("9223372036854775806, 'y'");
            Connection.Commit();
        }) != "no error" ||
        Stored() != StoredAfter)
        failed |= 16;
    Restart();
    ErrorOf([&] { Connection.Disconnect(); });
    if (ErrorOf([&] {
            Connection.Connect();
            start();
            insert("5, 'c'");
            Connection.Commit();
        }) != "no error" ||
        Stored() == StoredAfter || Stored().find("5:c") == std::string::npos)
        failed |= 32;
    if (failed) std::fprintf(stderr, "%s | %s\n", error.c_str(), Stored().c_str());
    return failed;
}
