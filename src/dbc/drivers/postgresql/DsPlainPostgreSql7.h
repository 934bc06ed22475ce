// The PostgreSQL client library as the driver sees it (its C types, declared
// here so that the library is only loaded at run time), the record of its
// entry points, and the loader of the 7.x client interface, which binds 62 of
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "dbc/DsPlainLoader.h"

namespace PostgreSqlClient {

struct PGconn;             // a connection
struct PGresult;           // the result of one command
struct PGnotify;           // an asynchronous notification
struct PQconninfoOption;   // a connection option with its default
struct PQArgBlock;         // an argument of the fast-path interface

using Oid = uint32_t;
// The notice callback: its argument and the zero-terminated message.
using PQnoticeProcessor = void (*)(void* Arg, const char* Message);

// Connection status: CONNECTION_BAD.
inline constexpr int CONNECTION_BAD = 1;
// Result status: PGRES_COMMAND_OK and PGRES_TUPLES_OK.
inline constexpr int PGRES_COMMAND_OK = 1;
inline constexpr int PGRES_TUPLES_OK = 2;
// The diagnostic field of a result that holds the five-character SQLSTATE.
inline constexpr int PG_DIAG_SQLSTATE = 'C';
// Large-object open modes.
inline constexpr int INV_WRITE = 0x20000;
inline constexpr int INV_READ = 0x40000;

// Every entry point either binding uses; an entry point the loaded library
// lacks (or that the binding does not bind) stays null.
struct TPOSTGRESQL_API {
    void (*PQfreemem)(void* Ptr);
    unsigned char* (*PQescapeByteaConn)(PGconn*, const unsigned char* From, size_t FromLength,
                                        size_t* ToLength);
    unsigned char* (*PQescapeBytea)(const unsigned char* From, size_t FromLength,
                                    size_t* ToLength);
    unsigned char* (*PQunescapeBytea)(const unsigned char* From, size_t* ToLength);
    size_t (*PQescapeStringConn)(PGconn*, char* To, const char* From, size_t Length, int* Error);
    int (*PQtransactionStatus)(const PGconn*);
    PGconn* (*PQconnectdb)(const char* ConnInfo);
    PGconn* (*PQsetdbLogin)(const char* Host, const char* Port, const char* Options,
                            const char* Tty, const char* DbName, const char* Login,
                            const char* Pwd);
    PQconninfoOption* (*PQconndefaults)();
    void (*PQfinish)(PGconn*);
    void (*PQreset)(PGconn*);
    int (*PQrequestCancel)(PGconn*);
    char* (*PQdb)(const PGconn*);
    char* (*PQuser)(const PGconn*);
    char* (*PQpass)(const PGconn*);
    char* (*PQhost)(const PGconn*);
    char* (*PQport)(const PGconn*);
    char* (*PQtty)(const PGconn*);
    char* (*PQoptions)(const PGconn*);
    int (*PQstatus)(const PGconn*);
    char* (*PQerrorMessage)(const PGconn*);
    int (*PQsocket)(const PGconn*);
    int (*PQbackendPID)(const PGconn*);
    void (*PQtrace)(PGconn*, FILE* DebugPort);
    void (*PQuntrace)(PGconn*);
    PQnoticeProcessor (*PQsetNoticeProcessor)(PGconn*, PQnoticeProcessor Proc, void* Arg);
    PGresult* (*PQexec)(PGconn*, const char* Query);
    PGnotify* (*PQnotifies)(PGconn*);
    void (*PQfreeNotify)(PGnotify*);
    int (*PQsendQuery)(PGconn*, const char* Query);
    PGresult* (*PQgetResult)(PGconn*);
    int (*PQisBusy)(PGconn*);
    int (*PQconsumeInput)(PGconn*);
    int (*PQgetline)(PGconn*, char* Buffer, int Length);
    int (*PQputline)(PGconn*, const char* String);
    int (*PQgetlineAsync)(PGconn*, char* Buffer, int BufSize);
    int (*PQputnbytes)(PGconn*, const char* Buffer, int NBytes);
    int (*PQendcopy)(PGconn*);
    PGresult* (*PQfn)(PGconn*, int FnId, int* ResultBuf, int* ResultLen, int ResultIsInt,
                      const PQArgBlock* Args, int NArgs);
    int (*PQresultStatus)(const PGresult*);
    char* (*PQresultErrorMessage)(const PGresult*);
    char* (*PQresultErrorField)(const PGresult*, int FieldCode);
    int (*PQntuples)(const PGresult*);
    int (*PQnfields)(const PGresult*);
    int (*PQbinaryTuples)(const PGresult*);
    char* (*PQfname)(const PGresult*, int FieldNum);
    int (*PQfnumber)(const PGresult*, const char* FieldName);
    Oid (*PQftype)(const PGresult*, int FieldNum);
    int (*PQfsize)(const PGresult*, int FieldNum);
    int (*PQfmod)(const PGresult*, int FieldNum);
    char* (*PQcmdStatus)(PGresult*);
    Oid (*PQoidValue)(const PGresult*);
    char* (*PQoidStatus)(const PGresult*);
    char* (*PQcmdTuples)(PGresult*);
    char* (*PQgetvalue)(const PGresult*, int TupNum, int FieldNum);
    int (*PQgetlength)(const PGresult*, int TupNum, int FieldNum);
    int (*PQgetisnull)(const PGresult*, int TupNum, int FieldNum);
    void (*PQclear)(PGresult*);
    PGresult* (*PQmakeEmptyPGresult)(PGconn*, int Status);
    int (*lo_open)(PGconn*, Oid ObjId, int Mode);
    int (*lo_close)(PGconn*, int Fd);
    int (*lo_read)(PGconn*, int Fd, char* Buffer, size_t Length);
    int (*lo_write)(PGconn*, int Fd, const char* Buffer, size_t Length);
    int (*lo_lseek)(PGconn*, int Fd, int Offset, int Whence);
    Oid (*lo_creat)(PGconn*, int Mode);
    int (*lo_tell)(PGconn*, int Fd);
    int (*lo_unlink)(PGconn*, Oid ObjId);
    Oid (*lo_import)(PGconn*, const char* FileName);
    int (*lo_export)(PGconn*, Oid ObjId, const char* FileName);
};

// One entry point: its name and where its address goes in the record.
struct TPostgreSqlEntryPoint {
    const char* Name;
    size_t Offset;
};
using TPostgreSqlEntryPoints = std::vector<TPostgreSqlEntryPoint>;

}  // namespace PostgreSqlClient

namespace DsPlainPostgreSql7 {

class TDsPostgreSQLNativeLibraryLoader : public TDsNativeLibraryLoader {
public:
    explicit TDsPostgreSQLNativeLibraryLoader(const TStringDynArray& Locations);

    // Loads the library, then binds the entry points by name in their order;
    // a name the library lacks leaves its slot null.
    bool Load() override;

    // The entry points, null until loaded.
    PostgreSqlClient::TPOSTGRESQL_API API{};

protected:
    TDsPostgreSQLNativeLibraryLoader(const TStringDynArray& Locations,
                                     const PostgreSqlClient::TPostgreSqlEntryPoints& EntryPoints);

private:
    const PostgreSqlClient::TPostgreSqlEntryPoints& FEntryPoints;
};
using TDsPostgreSQLNativeLibraryLoaderPtr = std::shared_ptr<TDsPostgreSQLNativeLibraryLoader>;

// The 62 entry points of the 7.x interface, in binding order.
const PostgreSqlClient::TPostgreSqlEntryPoints& EntryPoints();

// The loader, made on first use; it loads nothing until a plain driver
// initialises.
const TDsPostgreSQLNativeLibraryLoaderPtr& LibraryLoader();

}  // namespace DsPlainPostgreSql7
