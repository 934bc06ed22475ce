// A stand-in for the MySQL client library: a plain driver whose record of
// entry points holds fake C functions that record what the driver sends and
// answer as configured. No library is loaded and no server is reached.
#pragma once

#include <string>
#include <vector>

#include "dbc/mysql/DsPlainMySqlDriver.h"

// Holds both the answers the fake client functions give and a record of what they were sent. A
// test sets the answers, runs the driver, then inspects the record. The functions reach the one
// shared instance through FakeClient, and the plain driver at the end puts them into its entry
// point record when initialised.
struct TFakeMySqlClient {
    struct TOption {
        int Code;
        bool HasArgument;
        unsigned int Number;  // MYSQL_OPT_CONNECT_TIMEOUT: the integer pointed at
        std::string Text;     // the text options
    };

    // Answers.
    bool RealConnectFails = false;
    unsigned int Errno = 0;
    std::string Error;
    int QueryResult = 0;
    MySqlClient::my_bool TransactionResult = 0;  // mysql_commit / rollback / autocommit
    int PingResult = 0;

    // What the driver sent.
    std::vector<TOption> Options;
    unsigned long Flags = 0;
    std::string Host, User, Password, Db;
    unsigned int Port = 0;
    std::vector<std::string> Queries;
    std::vector<std::string> Calls;  // "init", "close", "commit", "autocommit 0", ...
    std::vector<std::string> SslArguments;

    // Compares the full text, so "autocommit 0" and "autocommit 1" are counted separately.
    int Count(const std::string& call) const {
        int n = 0;
        for (const auto& c : Calls) n += c == call;
        return n;
    }
};

// There is one instance per process, so answers and records carry over from test to test until
// they are reset.
inline TFakeMySqlClient& FakeClient() {
    static TFakeMySqlClient client;
    return client;
}

namespace FakeMySqlApi {

using namespace MySqlClient;

// Only the address matters: it gives the driver a non-null handle, and no fake function reads
// through it.
inline MYSQL* Handle() {
    static char handle;
    return reinterpret_cast<MYSQL*>(&handle);
}
// Keeps a null argument distinguishable from an empty string in the record.
inline std::string Text(const char* s) { return s ? s : "(null)"; }

inline MYSQL* Init(MYSQL*) {
    FakeClient().Calls.push_back("init");
    return Handle();
}
inline int Options(MYSQL*, int option, const void* arg) {
    TFakeMySqlClient::TOption o{option, arg != nullptr, 0, {}};
    // The option decides what the untyped pointer means: code 0 points at an integer, and any
    // other code is read as zero-terminated text. An option with another kind of argument needs
    // its own branch.
    if (arg && option == 0) o.Number = *static_cast<const unsigned int*>(arg);
    if (arg && option != 0) o.Text = static_cast<const char*>(arg);
    FakeClient().Options.push_back(o);
    return 0;
}
// The arguments are recorded before the answer is chosen, so a refused connection can be inspected
// too. Null signals failure; otherwise the caller's handle comes back.
inline MYSQL* RealConnect(MYSQL* mysql, const char* host, const char* user, const char* passwd,
                          const char* db, unsigned int port, const char*, unsigned long flags) {
    auto& c = FakeClient();
    c.Calls.push_back("connect");
    c.Host = Text(host), c.User = Text(user), c.Password = Text(passwd), c.Db = Text(db);
    c.Port = port;
    c.Flags = flags;
    return c.RealConnectFails ? nullptr : mysql;
}
inline int SslSet(MYSQL*, const char* key, const char* cert, const char* ca, const char* capath,
                  const char* cipher) {
    FakeClient().SslArguments = {Text(key), Text(cert), Text(ca), Text(capath), Text(cipher)};
    return 0;
}
inline void Close(MYSQL*) { FakeClient().Calls.push_back("close"); }
inline unsigned int Errno(MYSQL*) { return FakeClient().Errno; }
// The pointer refers to the configured string and holds only until that string is changed.
inline const char* Error(MYSQL*) { return FakeClient().Error.c_str(); }
inline int Query(MYSQL*, const char* q) {
    FakeClient().Queries.push_back(q);
    return FakeClient().QueryResult;
}
inline int RealQuery(MYSQL*, const char* q, unsigned long length) {
    // Uses the given length, so a query containing zero bytes is recorded whole.
    FakeClient().Queries.emplace_back(q, length);
    return FakeClient().QueryResult;
}
inline my_bool Autocommit(MYSQL*, my_bool mode) {
    FakeClient().Calls.push_back(std::string("autocommit ") + (mode ? "1" : "0"));
    return FakeClient().TransactionResult;
}
inline my_bool Commit(MYSQL*) {
    FakeClient().Calls.push_back("commit");
    return FakeClient().TransactionResult;
}
inline my_bool Rollback(MYSQL*) {
    FakeClient().Calls.push_back("rollback");
    return FakeClient().TransactionResult;
}
inline int Ping(MYSQL*) {
    FakeClient().Calls.push_back("ping");
    return FakeClient().PingResult;
}

}  // namespace FakeMySqlApi

// The 4.1 client binding with the fake record in place of the library's.
class TMySQLPlainDriverDouble : public TDsMySQL41PlainDriver {
public:
    void Initialize() override {
        // Clears the record first, so entry points not assigned below stay null. A driver call
        // that needs another one requires a fake here.
        FAPI = {};
        FAPI.mysql_init = FakeMySqlApi::Init;
        FAPI.mysql_options = FakeMySqlApi::Options;
        FAPI.mysql_real_connect = FakeMySqlApi::RealConnect;
        FAPI.mysql_ssl_set = FakeMySqlApi::SslSet;
        FAPI.mysql_close = FakeMySqlApi::Close;
        FAPI.mysql_errno = FakeMySqlApi::Errno;
        FAPI.mysql_error = FakeMySqlApi::Error;
        FAPI.mysql_query = FakeMySqlApi::Query;
        FAPI.mysql_real_query = FakeMySqlApi::RealQuery;
        FAPI.mysql_autocommit = FakeMySqlApi::Autocommit;
        FAPI.mysql_commit = FakeMySqlApi::Commit;
        FAPI.mysql_rollback = FakeMySqlApi::Rollback;
        FAPI.mysql_ping = FakeMySqlApi::Ping;
    }
};
