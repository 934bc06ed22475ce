#pragma once

// A dataset connection pointed at the private PostgreSQL test server.

#include "components/DsConnection.h"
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
