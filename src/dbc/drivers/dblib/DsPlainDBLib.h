// The loaders of the two DB-Library client libraries: each binds the
// library's entry points by name, starts the library, and installs an error
// and a message handler that collect what the library and the server report
// into that library's two lists, until the plain driver's CheckError turns
// them into an exception.
//
// The Sybase-style library is tried under the file names of
// QUORVIA_SYBDB_LIBRARY (when set) and then "libsybdb.so.5"; the MS-style one
// under QUORVIA_MSDBLIB_LIBRARY and then "libsybdb.so.5".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbc/DsPlainLoader.h"
#include "dbc/drivers/dblib/DsDBLibApi.h"

// One error the library reported.
struct TDBLibError {
    dblib::DBPROCESS* dbProc;
    int32_t Severity;
    int32_t DbErr;
    int32_t OsErr;
    std::string DbErrStr;
    std::string OsErrStr;
};

// One message the server sent.
struct TDBLibMessage {
    dblib::DBPROCESS* dbProc;
    int32_t MsgNo;
    int32_t MsgState;
    int32_t Severity;
    std::string MsgText;
    std::string SrvName;
    std::string ProcName;
    uint16_t Line;
};

// The entry points the driver calls; null where the library lacks them.
struct TDBLibAPI {
    dblib::RETCODE (*dbinit)() = nullptr;
    dblib::EHANDLEFUNC (*dberrhandle)(dblib::EHANDLEFUNC) = nullptr;
    dblib::MHANDLEFUNC (*dbmsghandle)(dblib::MHANDLEFUNC) = nullptr;
    void (*dbexit)() = nullptr;
    void (*dbwinexit)() = nullptr;
    dblib::DBBOOL (*dbdead)(dblib::DBPROCESS*) = nullptr;
    dblib::LOGINREC* (*dblogin)() = nullptr;
    void (*dbloginfree)(dblib::LOGINREC*) = nullptr;
    void (*dbfreelogin)(dblib::LOGINREC*) = nullptr;
    dblib::RETCODE (*dbsetlogintime)(int) = nullptr;
    dblib::RETCODE (*dbsetlname)(dblib::LOGINREC*, const char*, int) = nullptr;
    dblib::RETCODE (*dbsetmaxprocs)(int) = nullptr;
    dblib::DBPROCESS* (*dbopen)(dblib::LOGINREC*, const char*) = nullptr;
    dblib::RETCODE (*dbcancel)(dblib::DBPROCESS*) = nullptr;
    dblib::RETCODE (*dbcmd)(dblib::DBPROCESS*, const char*) = nullptr;
    dblib::RETCODE (*dbsqlexec)(dblib::DBPROCESS*) = nullptr;
    dblib::RETCODE (*dbresults)(dblib::DBPROCESS*) = nullptr;
    dblib::RETCODE (*dbcanquery)(dblib::DBPROCESS*) = nullptr;
    dblib::RETCODE (*dbmorecmds)(dblib::DBPROCESS*) = nullptr;
    dblib::RETCODE (*dbuse)(dblib::DBPROCESS*, const char*) = nullptr;
    // The Sybase-style form takes a fourth, integer parameter.
    dblib::RETCODE (*dbsetopt)(dblib::DBPROCESS*, int, const char*, int) = nullptr;
    dblib::RETCODE (*dbsetopt3)(dblib::DBPROCESS*, int, const char*) = nullptr;
    void (*dbclose)(dblib::DBPROCESS*) = nullptr;
    char* (*dbname)(dblib::DBPROCESS*) = nullptr;
    dblib::RETCODE (*dbcmdrow)(dblib::DBPROCESS*) = nullptr;
    int (*dbnumcols)(dblib::DBPROCESS*) = nullptr;
    char* (*dbcolname)(dblib::DBPROCESS*, int) = nullptr;
    int (*dbcoltype)(dblib::DBPROCESS*, int) = nullptr;
    dblib::DBINT (*dbcollen)(dblib::DBPROCESS*, int) = nullptr;
    // The Sybase-style library's alone.
    dblib::DBTYPEINFO* (*dbcoltypeinfo)(dblib::DBPROCESS*, int) = nullptr;
    dblib::BYTE* (*dbdata)(dblib::DBPROCESS*, int) = nullptr;
    dblib::DBINT (*dbdatlen)(dblib::DBPROCESS*, int) = nullptr;
    dblib::DBINT (*dbconvert)(dblib::DBPROCESS*, int, const dblib::BYTE*, dblib::DBINT, int,
                              dblib::BYTE*, dblib::DBINT) = nullptr;
    dblib::STATUS (*dbnextrow)(dblib::DBPROCESS*) = nullptr;
    dblib::STATUS (*dbgetrow)(dblib::DBPROCESS*, dblib::DBINT) = nullptr;
    dblib::DBINT (*dbcount)(dblib::DBPROCESS*) = nullptr;
    dblib::RETCODE (*dbrpcinit)(dblib::DBPROCESS*, const char*, dblib::DBSMALLINT) = nullptr;
    dblib::RETCODE (*dbrpcparam)(dblib::DBPROCESS*, const char*, dblib::BYTE, int, dblib::DBINT,
                                 dblib::DBINT, const dblib::BYTE*) = nullptr;
    dblib::RETCODE (*dbrpcsend)(dblib::DBPROCESS*) = nullptr;
    dblib::RETCODE (*dbrpcexec)(dblib::DBPROCESS*) = nullptr;
    dblib::RETCODE (*dbsqlok)(dblib::DBPROCESS*) = nullptr;
    dblib::DBINT (*dbretstatus)(dblib::DBPROCESS*) = nullptr;
    dblib::DBBOOL (*dbhasretstat)(dblib::DBPROCESS*) = nullptr;
    char* (*dbretname)(dblib::DBPROCESS*, int) = nullptr;
    dblib::BYTE* (*dbretdata)(dblib::DBPROCESS*, int) = nullptr;
    dblib::DBINT (*dbretlen)(dblib::DBPROCESS*, int) = nullptr;
    int (*dbrettype)(dblib::DBPROCESS*, int) = nullptr;
};

// What the two loaders share: binding, start-up, the handlers' lists.
class TDsDBLibNativeLibraryLoader : public TDsNativeLibraryLoader {
public:
    TDsDBLibNativeLibraryLoader(const TStringDynArray& Locations,
                                std::vector<const char*> EntryPoints, bool MSStyle);
    ~TDsDBLibNativeLibraryLoader() override;

    // Base load, then every listed entry point by name, then dbinit and the
    // two handlers (keeping the ones they replace).
    bool Load() override;
    // Puts the previous handlers back, shuts the library down (dbwinexit
    // where the library has it, dbexit), then frees it.
    void FreeNativeLibrary() override;

    const TDBLibAPI& API() const { return FAPI; }
    // Every listed entry point with its address (null where missing).
    const std::vector<std::pair<std::string, void*>>& EntryPoints() const { return FBound; }
    // The loaded library's numbering of login items and options: the
    // MS-style one when it frees logins with dbfreelogin and has no
    // dbloginfree, the Sybase-style one otherwise.
    const dblib::TDBLibNumbering& Numbering() const;

    // The lists the handlers fill. Two loaders that loaded the same library
    // file share the first one's lists: the library has one pair of
    // handlers, so its reports must reach both plain drivers.
    std::vector<TDBLibError>& Errors() { return FListOwner->FErrors; }
    std::vector<TDBLibMessage>& Messages() { return FListOwner->FMessages; }

protected:
    // The library's own handlers (one pair per loader class).
    virtual dblib::EHANDLEFUNC ErrorHandler() const = 0;
    virtual dblib::MHANDLEFUNC MessageHandler() const = 0;

    bool FMSStyle;

private:
    std::vector<TDBLibError> FErrors;
    std::vector<TDBLibMessage> FMessages;
    TDsDBLibNativeLibraryLoader* FListOwner = this;
    std::vector<const char*> FNames;
    std::vector<std::pair<std::string, void*>> FBound;
    TDBLibAPI FAPI{};
    dblib::EHANDLEFUNC FPreviousErrorHandler = nullptr;
    dblib::MHANDLEFUNC FPreviousMessageHandler = nullptr;
    bool FStarted = false;
};

class TDsSybaseNativeLibraryLoader : public TDsDBLibNativeLibraryLoader {
public:
    explicit TDsSybaseNativeLibraryLoader(const TStringDynArray& Locations);
    ~TDsSybaseNativeLibraryLoader() override;

protected:
    dblib::EHANDLEFUNC ErrorHandler() const override;
    dblib::MHANDLEFUNC MessageHandler() const override;
};

class TDsMSSqlNativeLibraryLoader : public TDsDBLibNativeLibraryLoader {
public:
    explicit TDsMSSqlNativeLibraryLoader(const TStringDynArray& Locations);
    ~TDsMSSqlNativeLibraryLoader() override;

protected:
    dblib::EHANDLEFUNC ErrorHandler() const override;
    dblib::MHANDLEFUNC MessageHandler() const override;
};

// The process-wide loaders, made on first use (nothing loaded yet); they
// live until the program ends, so the library stays loaded while a
// connection may use it.
TDsSybaseNativeLibraryLoader& SybaseLoader();
TDsMSSqlNativeLibraryLoader& MSSqlLoader();
