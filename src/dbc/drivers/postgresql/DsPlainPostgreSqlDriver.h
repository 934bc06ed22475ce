// The plain drivers of the PostgreSQL client library: one interface through
// which the connection, statements, result sets and large objects call the
// client, and its two bindings (7.x and 8.x interface).
//
// Each wrapper passes its arguments to the client function of the same name
// and returns its result unchanged. A wrapper whose entry point the loaded
// library lacks raises EDsSQLException naming it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dbc/DsClasses.h"
#include "dbc/DsPlainDriver.h"
#include "dbc/drivers/postgresql/DsPlainPostgreSql7.h"

using PPGconn = PostgreSqlClient::PGconn*;
using PPGresult = PostgreSqlClient::PGresult*;
using PPGnotify = PostgreSqlClient::PGnotify*;
using TPGOid = PostgreSqlClient::Oid;

// The client's readers of a result's cells (as Getvalue, Getlength and
// Getisnull), for a reader that calls them for every cell; all null where
// the plain driver has none to lend.
struct TDsPostgreSQLCellReaders {
    char* (*Getvalue)(const PostgreSqlClient::PGresult*, int TupNum, int FieldNum) = nullptr;
    int (*Getlength)(const PostgreSqlClient::PGresult*, int TupNum, int FieldNum) = nullptr;
    int (*Getisnull)(const PostgreSqlClient::PGresult*, int TupNum, int FieldNum) = nullptr;
};

class IDsPostgreSQLPlainDriver : public virtual IDsPlainDriver {
public:
    // The SQL literal of binary data, quoted and escaped for the connection.
    virtual std::string EscapeBytea(const std::string& Value, PPGconn Handle) = 0;
    // The bytes of the server's text form of binary data.
    virtual std::string UnescapeBytea(const std::string& Value) = 0;
    // Value escaped by the client for a literal in apostrophes on the
    // connection (its encoding and string settings); false when the
    // library or the connection cannot do it.
    virtual bool EscapeStringConn(PPGconn Handle, const std::string& Value,
                                  std::string& Escaped) = 0;
    // The connection's transaction state (0 idle, 2 in a transaction
    // block, ...); -1 when the library cannot tell.
    virtual int TransactionStatus(PPGconn Handle) = 0;

    virtual PPGconn Connectdb(const char* ConnInfo) = 0;
    virtual PPGconn SetdbLogin(const char* Host, const char* Port, const char* Options,
                               const char* Tty, const char* Db, const char* User,
                               const char* Passwd) = 0;
    virtual PostgreSqlClient::PQconninfoOption* Conndefaults() = 0;
    virtual void Finish(PPGconn Handle) = 0;
    virtual void Reset(PPGconn Handle) = 0;
    virtual int RequestCancel(PPGconn Handle) = 0;
    virtual const char* Db(PPGconn Handle) = 0;
    virtual const char* User(PPGconn Handle) = 0;
    virtual const char* Pass(PPGconn Handle) = 0;
    virtual const char* Host(PPGconn Handle) = 0;
    virtual const char* Port(PPGconn Handle) = 0;
    virtual const char* Tty(PPGconn Handle) = 0;
    virtual const char* Options(PPGconn Handle) = 0;
    virtual int Status(PPGconn Handle) = 0;
    virtual const char* ErrorMessage(PPGconn Handle) = 0;
    virtual int Socket(PPGconn Handle) = 0;
    virtual int BackendPID(PPGconn Handle) = 0;
    virtual void Trace(PPGconn Handle, FILE* DebugPort) = 0;
    virtual void Untrace(PPGconn Handle) = 0;
    virtual PostgreSqlClient::PQnoticeProcessor SetNoticeProcessor(
        PPGconn Handle, PostgreSqlClient::PQnoticeProcessor Proc, void* Arg) = 0;
    virtual PPGresult Exec(PPGconn Handle, const char* Query) = 0;
    virtual PPGnotify Notifies(PPGconn Handle) = 0;
    virtual void FreeNotify(PPGnotify Notify) = 0;
    virtual int SendQuery(PPGconn Handle, const char* Query) = 0;
    virtual PPGresult GetResult(PPGconn Handle) = 0;
    virtual int IsBusy(PPGconn Handle) = 0;
    virtual int ConsumeInput(PPGconn Handle) = 0;
    virtual int Getline(PPGconn Handle, char* Buffer, int Length) = 0;
    virtual int Putline(PPGconn Handle, const char* Buffer) = 0;
    virtual int GetlineAsync(PPGconn Handle, char* Buffer, int Length) = 0;
    virtual int Putnbytes(PPGconn Handle, const char* Buffer, int NBytes) = 0;
    virtual int Endcopy(PPGconn Handle) = 0;
    virtual PPGresult Fn(PPGconn Handle, int FnId, int* ResultBuf, int* ResultLen,
                         int ResultIsInt, const PostgreSqlClient::PQArgBlock* Args,
                         int NArgs) = 0;
    virtual int ResultStatus(PPGresult Res) = 0;
    virtual const char* ResultErrorMessage(PPGresult Res) = 0;
    // The diagnostic field FieldCode of a failed result; empty when none.
    virtual std::string ResultErrorField(PPGresult Res, int FieldCode) = 0;
    virtual int Ntuples(PPGresult Res) = 0;
    virtual int Nfields(PPGresult Res) = 0;
    virtual int BinaryTuples(PPGresult Res) = 0;
    virtual const char* Fname(PPGresult Res, int FieldNum) = 0;
    virtual int Fnumber(PPGresult Res, const char* FieldName) = 0;
    virtual TPGOid Ftype(PPGresult Res, int FieldNum) = 0;
    virtual int Fsize(PPGresult Res, int FieldNum) = 0;
    virtual int Fmod(PPGresult Res, int FieldNum) = 0;
    virtual const char* CmdStatus(PPGresult Res) = 0;
    virtual TPGOid OidValue(PPGresult Res) = 0;
    virtual const char* OidStatus(PPGresult Res) = 0;
    virtual const char* CmdTuples(PPGresult Res) = 0;
    virtual const char* Getvalue(PPGresult Res, int TupNum, int FieldNum) = 0;
    virtual int Getlength(PPGresult Res, int TupNum, int FieldNum) = 0;
    virtual int Getisnull(PPGresult Res, int TupNum, int FieldNum) = 0;
    virtual TDsPostgreSQLCellReaders CellReaders() { return {}; }
    virtual void Clear(PPGresult Res) = 0;
    virtual PPGresult MakeEmptyPGresult(PPGconn Handle, int Status) = 0;
    virtual int LoOpen(PPGconn Handle, TPGOid ObjId, int Mode) = 0;
    virtual int LoClose(PPGconn Handle, int Fd) = 0;
    virtual int LoRead(PPGconn Handle, int Fd, char* Buffer, size_t Length) = 0;
    virtual int LoWrite(PPGconn Handle, int Fd, const char* Buffer, size_t Length) = 0;
    virtual int LoLseek(PPGconn Handle, int Fd, int Offset, int Whence) = 0;
    virtual TPGOid LoCreat(PPGconn Handle, int Mode) = 0;
    virtual int LoTell(PPGconn Handle, int Fd) = 0;
    virtual int LoUnlink(PPGconn Handle, TPGOid ObjId) = 0;
    virtual TPGOid LoImport(PPGconn Handle, const char* FileName) = 0;
    virtual int LoExport(PPGconn Handle, TPGOid ObjId, const char* FileName) = 0;
};
using IDsPostgreSQLPlainDriverPtr = std::shared_ptr<IDsPostgreSQLPlainDriver>;

// The wrappers both bindings share, over the entry points of one loader.
class TDsPostgreSQLAbstractPlainDriver : public TDsAbstractObject,
                                         public virtual IDsPostgreSQLPlainDriver {
public:
    // Loads the loader's library when it is not loaded yet.
    void Initialize() override;
    bool EscapeStringConn(PPGconn Handle, const std::string& Value, std::string& Escaped) override;
    int TransactionStatus(PPGconn Handle) override;

    PPGconn Connectdb(const char* ConnInfo) override;
    PPGconn SetdbLogin(const char* Host, const char* Port, const char* Options, const char* Tty,
                       const char* Db, const char* User, const char* Passwd) override;
    PostgreSqlClient::PQconninfoOption* Conndefaults() override;
    void Finish(PPGconn Handle) override;
    void Reset(PPGconn Handle) override;
    int RequestCancel(PPGconn Handle) override;
    const char* Db(PPGconn Handle) override;
    const char* User(PPGconn Handle) override;
    const char* Pass(PPGconn Handle) override;
    const char* Host(PPGconn Handle) override;
    const char* Port(PPGconn Handle) override;
    const char* Tty(PPGconn Handle) override;
    const char* Options(PPGconn Handle) override;
    int Status(PPGconn Handle) override;
    const char* ErrorMessage(PPGconn Handle) override;
    int Socket(PPGconn Handle) override;
    int BackendPID(PPGconn Handle) override;
    void Trace(PPGconn Handle, FILE* DebugPort) override;
    void Untrace(PPGconn Handle) override;
    PostgreSqlClient::PQnoticeProcessor SetNoticeProcessor(
        PPGconn Handle, PostgreSqlClient::PQnoticeProcessor Proc, void* Arg) override;
    PPGresult Exec(PPGconn Handle, const char* Query) override;
    PPGnotify Notifies(PPGconn Handle) override;
    void FreeNotify(PPGnotify Notify) override;
    int SendQuery(PPGconn Handle, const char* Query) override;
    PPGresult GetResult(PPGconn Handle) override;
    int IsBusy(PPGconn Handle) override;
    int ConsumeInput(PPGconn Handle) override;
    int Getline(PPGconn Handle, char* Buffer, int Length) override;
    int Putline(PPGconn Handle, const char* Buffer) override;
    int GetlineAsync(PPGconn Handle, char* Buffer, int Length) override;
    int Putnbytes(PPGconn Handle, const char* Buffer, int NBytes) override;
    int Endcopy(PPGconn Handle) override;
    PPGresult Fn(PPGconn Handle, int FnId, int* ResultBuf, int* ResultLen, int ResultIsInt,
                 const PostgreSqlClient::PQArgBlock* Args, int NArgs) override;
    int ResultStatus(PPGresult Res) override;
    const char* ResultErrorMessage(PPGresult Res) override;
    std::string ResultErrorField(PPGresult Res, int FieldCode) override;
    int Ntuples(PPGresult Res) override;
    int Nfields(PPGresult Res) override;
    int BinaryTuples(PPGresult Res) override;
    const char* Fname(PPGresult Res, int FieldNum) override;
    int Fnumber(PPGresult Res, const char* FieldName) override;
    TPGOid Ftype(PPGresult Res, int FieldNum) override;
    int Fsize(PPGresult Res, int FieldNum) override;
    int Fmod(PPGresult Res, int FieldNum) override;
    const char* CmdStatus(PPGresult Res) override;
    TPGOid OidValue(PPGresult Res) override;
    const char* OidStatus(PPGresult Res) override;
    const char* CmdTuples(PPGresult Res) override;
    const char* Getvalue(PPGresult Res, int TupNum, int FieldNum) override;
    int Getlength(PPGresult Res, int TupNum, int FieldNum) override;
    int Getisnull(PPGresult Res, int TupNum, int FieldNum) override;
    // The bound entry points (all null unless the three are bound).
    TDsPostgreSQLCellReaders CellReaders() override;
    void Clear(PPGresult Res) override;
    PPGresult MakeEmptyPGresult(PPGconn Handle, int Status) override;
    int LoOpen(PPGconn Handle, TPGOid ObjId, int Mode) override;
    int LoClose(PPGconn Handle, int Fd) override;
    int LoRead(PPGconn Handle, int Fd, char* Buffer, size_t Length) override;
    int LoWrite(PPGconn Handle, int Fd, const char* Buffer, size_t Length) override;
    int LoLseek(PPGconn Handle, int Fd, int Offset, int Whence) override;
    TPGOid LoCreat(PPGconn Handle, int Mode) override;
    int LoTell(PPGconn Handle, int Fd) override;
    int LoUnlink(PPGconn Handle, TPGOid ObjId) override;
    TPGOid LoImport(PPGconn Handle, const char* FileName) override;
    int LoExport(PPGconn Handle, TPGOid ObjId, const char* FileName) override;

protected:
    explicit TDsPostgreSQLAbstractPlainDriver(
        DsPlainPostgreSql7::TDsPostgreSQLNativeLibraryLoaderPtr Loader);
    const PostgreSqlClient::TPOSTGRESQL_API& API() const { return FLoader->API; }

private:
    // Held so that the library stays loaded while a plain driver lives.
    DsPlainPostgreSql7::TDsPostgreSQLNativeLibraryLoaderPtr FLoader;
};

// The 7.x binding ("postgresql-7"). Its client has no binary escaping and no
// diagnostic fields: binary data is escaped and unescaped by the driver
// itself, and ResultErrorField is always empty.
class TDsPostgreSQL7PlainDriver : public TDsPostgreSQLAbstractPlainDriver {
public:
    TDsPostgreSQL7PlainDriver();
    std::string GetProtocol() override;
    std::string GetDescription() override;
    // E'...' with every byte outside the printable ASCII range, the
    // apostrophe and the backslash written as a backslash pair and three
    // octal digits (the escape form of binary input).
    std::string EscapeBytea(const std::string& Value, PPGconn Handle) override;
    // The hexadecimal form ("\x...") or the escape form of binary output.
    std::string UnescapeBytea(const std::string& Value) override;
    // Empty, whatever is asked.
    std::string ResultErrorField(PPGresult Res, int FieldCode) override;
};

// The 8.x binding ("postgresql-8"): binary data through the client.
class TDsPostgreSQL8PlainDriver : public TDsPostgreSQLAbstractPlainDriver {
public:
    TDsPostgreSQL8PlainDriver();
    std::string GetProtocol() override;
    std::string GetDescription() override;
    // PQescapeByteaConn (PQescapeBytea when the library lacks it or there
    // is no connection), in apostrophes.
    std::string EscapeBytea(const std::string& Value, PPGconn Handle) override;
    // PQunescapeBytea.
    std::string UnescapeBytea(const std::string& Value) override;
};
