// The DB-Library binding on the real client library, where no server is
// needed: loading, binding, handler installation, login records, and a
// connection refused on an unused loopback port, whose errors travel through
// the handlers into the exception.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/dblib/DsDbcDBLib.h"
#include "support/ChildProcess.h"

namespace {

// A loopback port nothing listens on (bound once, then released).
int UnusedLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) close(fd);
        return 0;
    }
    close(fd);
    return ntohs(address.sin_port);
}

TEST(DBLibRealLibrary, BindsTheLibraryAndItsNumbering) {
    auto plain = std::make_shared<TDsDBLibSybaseASE125PlainDriver>();
    plain->Initialize();
    EXPECT_TRUE(SybaseLoader().GetLoaded());
    // The library numbers its text limit option the Sybase way.
    EXPECT_EQ(plain->GetTextLimitOption(), 7);
    size_t missing = 0;
    for (const auto& [name, address] : SybaseLoader().EntryPoints()) missing += address == nullptr;
    EXPECT_LT(missing, SybaseLoader().EntryPoints().size());
    PLOGINREC login = plain->dbLogin();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(plain->dbSetLUser(login, "sa"), dblib::SUCCEED);
    EXPECT_EQ(plain->dbSetLApp(login, "quorvia"), dblib::SUCCEED);
    EXPECT_EQ(plain->dbSetLSecure(login), 0);
    plain->dbLoginFree(login);
    // Nothing was reported: no exception.
    plain->CheckError();
}

// A plain driver over a library file that is no DB-Library at all.
class TForeignLibraryDriver : public TDsDBLibSybaseASE125PlainDriver {
protected:
    TDsDBLibNativeLibraryLoader& Loader() const override {
        static TDsSybaseNativeLibraryLoader loader(TStringDynArray{"libz.so.1"});
        return loader;
    }
};

TEST(DBLibRealLibrary, AMissingEntryPointIsNamedInsteadOfCalled) {
    TForeignLibraryDriver plain;
    plain.Initialize();  // loads: missing names are bound as null
    try {
        plain.dbLogin();
        FAIL() << "a missing entry point was called";
    } catch (const EDsSQLException& e) {
        EXPECT_NE(std::string(e.what()).find("dblogin"), std::string::npos) << e.what();
    }
}

TEST(DBLibRealLibrary, ARefusedConnectionRaisesTheLibrarysError) {
    const int port = UnusedLoopbackPort();
    ASSERT_NE(port, 0);
    setenv("TDSPORT", std::to_string(port).c_str(), 1);
    RegisterDBLibDriver();
    // Both protocols load the same library file, whose one pair of handlers
    // must serve both: "sybase" again after "mssql" still hears its errors.
    // Run apart, so that a library that waits cannot hang the test.
    const int code = childprocess::Run(
        [] {
            int failures = 0;
            for (const char* protocol : {"sybase", "mssql", "sybase"}) {
                IDsConnectionPtr connection = DriverManager()->GetConnection(
                    std::string("qdbc:") + protocol +
                    "://127.0.0.1/master?username=sa;password=x;timeout=5");
                try {
                    connection->Open();
                    ++failures;
                } catch (const EDsSQLException& e) {
                    std::fprintf(stderr, "%s: code %d: %s\n", protocol, e.GetErrorCode(), e.what());
                    failures += e.GetErrorCode() != 20009 || !connection->IsClosed();
                }
            }
            return failures;
        },
        60);
    EXPECT_EQ(code, 0);
}

}  // namespace
