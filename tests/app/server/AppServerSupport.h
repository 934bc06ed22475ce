// The application against the private MariaDB server: the quorvdb schema
// and the demo data loaded once per test program, a login user of the
// application's own, and the settings file pointing at the server.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "app/AppTestSupport.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "support/TestClock.h"
#include "support/TestServer.h"

inline constexpr char UsuarioTeste[] = "secretaria";
inline constexpr char SenhaTeste[] = "s3cr3t@ria";

// Runs the mariadb client on the server's socket with the file (or text) as input.
inline void ExecutaNoServidor(const std::string& Entrada) {
    const std::string comando = "mariadb --no-defaults --socket='" + TestServer().Socket + "' -uroot " + Entrada;
    if (std::system(comando.c_str()) != 0) throw std::runtime_error("failed: " + comando);
}

// Loads db/schema.sql and db/demo.sql afresh (the tables are recreated). The
// demo's current semester and year are those of the program's clock, which
// tests/support/TestClock.h fixes for the whole run.
inline void CarregaBaseDemo() {
    DsRegisterDrivers();
    ExecutaNoServidor(std::string("< '") + QUORVIA_SOURCE_DIR + "/db/schema.sql'");
    ExecutaNoServidor("--init-command=\"" + testclock::ServerTimestampSQL() + "\" < '" + QUORVIA_SOURCE_DIR +
                      "/db/demo.sql'");
    ExecutaNoServidor(std::string("-e \"CREATE USER IF NOT EXISTS '") + UsuarioTeste + "'@'%' IDENTIFIED BY '" +
                      SenhaTeste + "'; GRANT ALL ON quorvdb.* TO '" + UsuarioTeste +
                      "'@'%'; GRANT ALL ON matricula.* TO '" + UsuarioTeste + "'@'%';\"");
}

// The host text of the settings file that reaches the test server.
inline std::string ServidorTeste() { return TestServer().Host + ":" + std::to_string(TestServer().Port); }

// The windows over a freshly loaded demo database, with the data module's
// connection open as the application's test user.
class AppServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CarregaBaseDemo(); }
    void SetUp() override {
        Bases->BD->SetHostName(ServidorTeste());
        Bases->BD->SetUser(UsuarioTeste);
        Bases->BD->SetPassword(SenhaTeste);
        Bases->BD->Connect();
    }

    TPastaTemporaria Pasta;
    TJanelas Janelas;
};
