#pragma once

// A dataset connection pointed at the private PostgreSQL test server, and
// the end of a session of it.

#include <chrono>
#include <thread>

#include "components/DsConnection.h"
#include "components/ExactValueChecks.h"
#include "dbc/drivers/postgresql/PgTestServer.h"

inline void PointAtPgTestServer(TDsConnection& Connection) {
    const PgTestServerInfo& server = PgTestServer();
    Connection.SetProtocol("postgresql-8");
    Connection.SetHostName(server.Host);
    Connection.SetPort(server.Port);
    Connection.SetDatabase(server.Database);
    Connection.SetUser(server.User);
    Connection.SetPassword(server.Password);
}

// Ends the server session of the backend Pid from a session of its own,
// and waits (a few seconds at most) until the backend is gone: the server
// only asks it to end.
inline void EndPgBackend(const std::string& Pid) {
    TDsConnection killer(nullptr);
    PointAtPgTestServer(killer);
    killer.Connect();
    ExactValues values(killer);
    values.Plain("SELECT pg_terminate_backend(" + Pid + ")");
    for (int tries = 0; tries < 500; ++tries) {
        if (values.Plain("SELECT count(*) FROM pg_stat_activity WHERE pid = " + Pid) == "0") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    killer.Disconnect();
}

// Ends the server session of Connection from a session of its own.
inline void EndSession(TDsConnection& Connection) {
    EndPgBackend(ExactValues(Connection).Plain("SELECT pg_backend_pid()"));
}
