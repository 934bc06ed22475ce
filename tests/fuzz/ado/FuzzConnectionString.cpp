// The ADO connection string: any text as the connection string, the user
// and the password of Connection.Open, which joins them (quoting values with
// ";" or braces) and hands the result to the ODBC driver manager. No driver
// is registered (an empty odbcinst.ini of the program's own), so every open
// fails with the object layer's error: never a crash, and never an open
// connection.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ado/Ado.h"
#include "support/FuzzSeeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string folder = "/tmp/quorvia-fuzz-odbc-" + std::to_string(::getpid());
    std::system(("mkdir -p " + folder).c_str());
    std::ofstream(folder + "/odbcinst.ini").close();
    std::ofstream(folder + "/odbc.ini").close();
    setenv("ODBCSYSINI", folder.c_str(), 1);
    setenv("ODBCINSTINI", "odbcinst.ini", 1);
    setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);
    MaybeWriteFuzzSeeds({
        std::string("DRIVER={Quorvia SQLite3};Database=/tmp/x.db\0quorvia\0se;nha}", 59),
        std::string("DSN=quorvdb;UID=a;PWD={x}}y};\0 user\0{", 37),
        std::string("Provider=MSDASQL.1;Persist Security Info=False;Data Source=quorvdb;Extended Properties=\"DSN=q\"\0\0", 96),
        "DRIVER={No Such Driver};" + std::string(40000, 'x'),
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    // The connection string, the user and the password, split at zero bytes.
    std::string parts[3];
    int part = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && part < 2) ++part;
        else parts[part] += static_cast<char>(data[i]);
    }
    auto connection = CoConnection::Create();
    try {
        connection->Open(parts[0], parts[1], parts[2], -1);
    } catch (const EOleException&) {
        return 0;
    }
    std::abort();
}
