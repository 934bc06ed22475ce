// A host, user, password or database name with a zero byte inside: each
// driver refuses it before its client library, which reads them as C
// strings, connects with the text before the zero byte.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "components/DsConnection.h"

// Configure points a connection at a database it opens; each value in turn,
// followed by a zero byte and more, keeps it closed and names the value.
inline void ExpectZeroByteLoginRefused(const std::function<void(TDsConnection&)>& Configure) {
    struct Case {
        const char* Name;
        const std::string& (TDsConnection::*Get)() const;
        void (TDsConnection::*Set)(const std::string&);
    };
    const Case cases[] = {
        {"host name", &TDsConnection::GetHostName, &TDsConnection::SetHostName},
        {"user name", &TDsConnection::GetUser, &TDsConnection::SetUser},
        {"password", &TDsConnection::GetPassword, &TDsConnection::SetPassword},
        {"database name", &TDsConnection::GetDatabase, &TDsConnection::SetDatabase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TDsConnection connection(nullptr);
        Configure(connection);
        (connection.*c.Set)((connection.*c.Get)() + std::string("\0anything", 9));
        try {
            connection.Connect();
            ADD_FAILURE() << "connected";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("The ") + c.Name + " to connect with holds a zero byte, which would end it there");
        }
        EXPECT_FALSE(connection.GetConnected());
    }
}
