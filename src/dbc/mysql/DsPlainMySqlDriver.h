// The plain drivers of the MySQL client library: one interface through which
// the connection, statements, result sets and metadata call the client, and
// its four bindings (4.1 and 5.x interface, network client and embedded
// server).
//
// Each wrapper passes its arguments to the client function of the same name
// and returns its result unchanged, except where noted. A wrapper whose entry
// point the loaded library lacks raises EDsSQLException naming it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dbc/DsClasses.h"
#include "dbc/DsPlainDriver.h"
#include "dbc/mysql/DsPlainMySql41.h"
#include "dbc/mysql/DsPlainMysqlConstants.h"
#include "rtl/Classes.h"

class IDsMySQLPlainDriver : public virtual IDsPlainDriver {
public:
    virtual int32_t GetClientVersion() = 0;
    virtual int32_t GetServerVersion(PMYSQL Handle) = 0;
    // Sets Handle to null; calls nothing.
    virtual void ClearHandle(PMYSQL& Handle) = 0;
    virtual int64_t AffectedRows(PMYSQL Handle) = 0;
    // The warnings of the last statement; 0 where the library has no count.
    virtual unsigned int WarningCount(PMYSQL Handle) = 0;
    // The server's text about the last statement ("Rows matched: 1  Changed:
    // 0  Warnings: 0" after an UPDATE); null when it gave none.
    virtual const char* Info(PMYSQL Handle) = 0;
    virtual void Close(PMYSQL Handle) = 0;
    virtual PMYSQL Connect(PMYSQL Handle, const char* Host, const char* User,
                           const char* Password) = 0;
    virtual int CreateDb(PMYSQL Handle, const char* Database) = 0;
    virtual void DataSeek(PMYSQL_RES Res, uint64_t Offset) = 0;
    virtual void Debug(const char* Debug) = 0;
    virtual int DropDb(PMYSQL Handle, const char* Database) = 0;
    virtual int DumpDebugInfo(PMYSQL Handle) = 0;
    virtual int Errno(PMYSQL Handle) = 0;
    virtual const char* Error(PMYSQL Handle) = 0;
    virtual unsigned long EscapeString(char* To, const char* From, unsigned long Length) = 0;
    virtual PMYSQL_FIELD FetchField(PMYSQL_RES Res) = 0;
    virtual PMYSQL_LENGTHS FetchLengths(PMYSQL_RES Res) = 0;
    virtual PMYSQL_ROW FetchRow(PMYSQL_RES Res) = 0;
    virtual unsigned int FieldSeek(PMYSQL_RES Res, unsigned int Offset) = 0;
    virtual void FreeResult(PMYSQL_RES Res) = 0;
    virtual const char* GetClientInfo() = 0;
    virtual const char* GetHostInfo(PMYSQL Handle) = 0;
    virtual unsigned int GetProtoInfo(PMYSQL Handle) = 0;
    virtual const char* GetServerInfo(PMYSQL Handle) = 0;
    // Starts the client (or the embedded server) when the library can, then
    // makes a new client handle: Handle := mysql_init(null), also returned.
    virtual PMYSQL Init(PMYSQL& Handle) = 0;
    virtual int64_t InsertId(PMYSQL Handle) = 0;
    virtual int Kill(PMYSQL Handle, unsigned long Pid) = 0;
    virtual PMYSQL_RES ListDbs(PMYSQL Handle, const char* Wild) = 0;
    virtual PMYSQL_RES ListFields(PMYSQL Handle, const char* Table, const char* Wild) = 0;
    virtual PMYSQL_RES ListProcesses(PMYSQL Handle) = 0;
    virtual PMYSQL_RES ListTables(PMYSQL Handle, const char* Wild) = 0;
    virtual int64_t NumRows(PMYSQL_RES Res) = 0;
    // mysql_options with the option's ordinal as the option code.
    virtual int Options(PMYSQL Handle, TDsMySQLOption Option, const void* Arg) = 0;
    virtual int Ping(PMYSQL Handle) = 0;
    // The descriptor of the connection's socket; -1 where the client does
    // not tell it (an embedded server, a client without mysql_get_socket).
    virtual int Socket(PMYSQL Handle) = 0;
    // The server's status flags of the last answer on the link (a
    // transaction open, ...); false where the client does not tell them
    // (one without mariadb_get_infov).
    virtual bool ServerStatus(PMYSQL Handle, unsigned int& Status) = 0;
    virtual int Query(PMYSQL Handle, const char* Query) = 0;
    virtual PMYSQL RealConnect(PMYSQL Handle, const char* Host, const char* User,
                               const char* Password, const char* Db, unsigned int Port,
                               const char* UnixSocket, unsigned long ClientFlag) = 0;
    virtual unsigned long RealEscapeString(PMYSQL Handle, char* To, const char* From,
                                           unsigned long Length) = 0;
    virtual int RealQuery(PMYSQL Handle, const char* Query, unsigned long Length) = 0;
    virtual int Refresh(PMYSQL Handle, unsigned int Options) = 0;
    virtual PMYSQL_ROWS RowSeek(PMYSQL_RES Res, PMYSQL_ROWS Offset) = 0;
    virtual int SelectDb(PMYSQL Handle, const char* Database) = 0;
    virtual int SslSet(PMYSQL Handle, const char* Key, const char* Cert, const char* Ca,
                       const char* CaPath, const char* Cipher) = 0;
    virtual const char* Stat(PMYSQL Handle) = 0;
    virtual PMYSQL_RES StoreResult(PMYSQL Handle) = 0;
    virtual unsigned long ThreadId(PMYSQL Handle) = 0;
    virtual PMYSQL_RES UseResult(PMYSQL Handle) = 0;
    // The default shutdown level.
    virtual int Shutdown(PMYSQL Handle) = 0;

    // True when the client function succeeded (returned 0).
    virtual bool Autocommit(PMYSQL Handle, bool Mode) = 0;
    virtual bool Commit(PMYSQL Handle) = 0;
    virtual bool Rollback(PMYSQL Handle) = 0;
    // True when mysql_more_results returned non-zero.
    virtual bool MoreResults(PMYSQL Handle) = 0;
    virtual int NextResult(PMYSQL Handle) = 0;
    virtual const char* Sqlstate(PMYSQL Handle) = 0;

    virtual int64_t StmtAffectedRows(PMYSQL_STMT Stmt) = 0;
    virtual int StmtBindParam(PMYSQL_STMT Stmt, PMYSQL_BIND Bind) = 0;
    virtual int StmtBindResult(PMYSQL_STMT Stmt, PMYSQL_BIND Bind) = 0;
    virtual int StmtClose(PMYSQL_STMT Stmt) = 0;
    virtual void StmtDataSeek(PMYSQL_STMT Stmt, uint64_t Offset) = 0;
    virtual int StmtErrno(PMYSQL_STMT Stmt) = 0;
    virtual const char* StmtError(PMYSQL_STMT Stmt) = 0;
    virtual int StmtExecute(PMYSQL_STMT Stmt) = 0;
    virtual int StmtFetch(PMYSQL_STMT Stmt) = 0;
    virtual unsigned int StmtFieldCount(PMYSQL_STMT Stmt) = 0;
    virtual PMYSQL_STMT StmtInit(PMYSQL Handle) = 0;
    virtual int64_t StmtInsertId(PMYSQL_STMT Stmt) = 0;
    virtual int64_t StmtNumRows(PMYSQL_STMT Stmt) = 0;
    virtual unsigned long StmtParamCount(PMYSQL_STMT Stmt) = 0;
    virtual int StmtPrepare(PMYSQL_STMT Stmt, const char* Query, unsigned long Length) = 0;
    virtual PMYSQL_RES StmtResultMetadata(PMYSQL_STMT Stmt) = 0;
    virtual PMYSQL_ROWS StmtRowSeek(PMYSQL_STMT Stmt, PMYSQL_ROWS Offset) = 0;
    virtual const char* StmtSqlstate(PMYSQL_STMT Stmt) = 0;
    virtual int StmtStoreResult(PMYSQL_STMT Stmt) = 0;

    // Members of a field description, read without a client call.
    virtual int FieldType(PMYSQL_FIELD Field) = 0;
    virtual unsigned int FieldFlags(PMYSQL_FIELD Field) = 0;
    // mysql_field_count <> 0: the last statement gave a result with columns.
    virtual bool HasResultColumns(PMYSQL Handle) = 0;
    // mysql_num_rows.
    virtual int64_t RowCount(PMYSQL_RES Res) = 0;
    virtual unsigned int NumFields(PMYSQL_RES Res) = 0;
    virtual const char* FieldName(PMYSQL_FIELD Field) = 0;
    virtual const char* FieldTable(PMYSQL_FIELD Field) = 0;
    virtual unsigned long FieldLength(PMYSQL_FIELD Field) = 0;
    virtual unsigned long FieldMaxLength(PMYSQL_FIELD Field) = 0;
    virtual unsigned int FieldDecimals(PMYSQL_FIELD Field) = 0;
    // The number of the character set and collation a text column is sent
    // in (63 for bytes).
    virtual unsigned int FieldCharsetNr(PMYSQL_FIELD Field) = 0;
    // Element Index of a fetched row.
    virtual const char* RowValue(PMYSQL_ROW Row, int Index) = 0;
    // The client's own mysql_fetch_row and mysql_fetch_lengths, for a loop
    // over many rows that calls them directly; raises when one is not bound.
    using TFetchRowFunction = PMYSQL_ROW (*)(PMYSQL_RES);
    using TFetchLengthsFunction = PMYSQL_LENGTHS (*)(PMYSQL_RES);
    virtual void GetRowFunctions(TFetchRowFunction& FetchRow,
                                 TFetchLengthsFunction& FetchLengths) = 0;

    // Prepares the embedded server's arguments from the connection properties
    // (nothing for the network client).
    virtual void BuildArguments(const TStrings* Info) = 0;

    // Whether the loaded library has the entry point of that name (such as
    // "mysql_next_result"); false before Initialize.
    virtual bool IsEntryPointBound(std::string_view Name) = 0;
};
using IDsMySQLPlainDriverPtr = std::shared_ptr<IDsMySQLPlainDriver>;

// ---------------------------------------------------------------------------

// The wrappers every binding shares. A binding is a network client or an
// embedded server of one loader; Initialize copies the loader's record.
class TDsMySQLAbstractPlainDriver : public TDsAbstractObject,
                                    public virtual IDsMySQLPlainDriver {
public:
    void Initialize() override;

    int32_t GetClientVersion() override;
    int32_t GetServerVersion(PMYSQL Handle) override;
    void ClearHandle(PMYSQL& Handle) override;
    int64_t AffectedRows(PMYSQL Handle) override;
    unsigned int WarningCount(PMYSQL Handle) override;
    const char* Info(PMYSQL Handle) override;
    void Close(PMYSQL Handle) override;
    PMYSQL Connect(PMYSQL Handle, const char* Host, const char* User,
                   const char* Password) override;
    int CreateDb(PMYSQL Handle, const char* Database) override;
    void DataSeek(PMYSQL_RES Res, uint64_t Offset) override;
    void Debug(const char* Debug) override;
    int DropDb(PMYSQL Handle, const char* Database) override;
    int DumpDebugInfo(PMYSQL Handle) override;
    int Errno(PMYSQL Handle) override;
    const char* Error(PMYSQL Handle) override;
    unsigned long EscapeString(char* To, const char* From, unsigned long Length) override;
    PMYSQL_FIELD FetchField(PMYSQL_RES Res) override;
    PMYSQL_LENGTHS FetchLengths(PMYSQL_RES Res) override;
    PMYSQL_ROW FetchRow(PMYSQL_RES Res) override;
    unsigned int FieldSeek(PMYSQL_RES Res, unsigned int Offset) override;
    void FreeResult(PMYSQL_RES Res) override;
    const char* GetClientInfo() override;
    const char* GetHostInfo(PMYSQL Handle) override;
    unsigned int GetProtoInfo(PMYSQL Handle) override;
    const char* GetServerInfo(PMYSQL Handle) override;
    PMYSQL Init(PMYSQL& Handle) override;
    int64_t InsertId(PMYSQL Handle) override;
    int Kill(PMYSQL Handle, unsigned long Pid) override;
    PMYSQL_RES ListDbs(PMYSQL Handle, const char* Wild) override;
    PMYSQL_RES ListFields(PMYSQL Handle, const char* Table, const char* Wild) override;
    PMYSQL_RES ListProcesses(PMYSQL Handle) override;
    PMYSQL_RES ListTables(PMYSQL Handle, const char* Wild) override;
    int64_t NumRows(PMYSQL_RES Res) override;
    int Options(PMYSQL Handle, TDsMySQLOption Option, const void* Arg) override;
    int Ping(PMYSQL Handle) override;
    int Socket(PMYSQL Handle) override;
    bool ServerStatus(PMYSQL Handle, unsigned int& Status) override;
    int Query(PMYSQL Handle, const char* Query) override;
    PMYSQL RealConnect(PMYSQL Handle, const char* Host, const char* User, const char* Password,
                       const char* Db, unsigned int Port, const char* UnixSocket,
                       unsigned long ClientFlag) override;
    unsigned long RealEscapeString(PMYSQL Handle, char* To, const char* From,
                                   unsigned long Length) override;
    int RealQuery(PMYSQL Handle, const char* Query, unsigned long Length) override;
    int Refresh(PMYSQL Handle, unsigned int Options) override;
    PMYSQL_ROWS RowSeek(PMYSQL_RES Res, PMYSQL_ROWS Offset) override;
    int SelectDb(PMYSQL Handle, const char* Database) override;
    int SslSet(PMYSQL Handle, const char* Key, const char* Cert, const char* Ca,
               const char* CaPath, const char* Cipher) override;
    const char* Stat(PMYSQL Handle) override;
    PMYSQL_RES StoreResult(PMYSQL Handle) override;
    unsigned long ThreadId(PMYSQL Handle) override;
    PMYSQL_RES UseResult(PMYSQL Handle) override;
    int Shutdown(PMYSQL Handle) override;
    bool Autocommit(PMYSQL Handle, bool Mode) override;
    bool Commit(PMYSQL Handle) override;
    bool Rollback(PMYSQL Handle) override;
    bool MoreResults(PMYSQL Handle) override;
    int NextResult(PMYSQL Handle) override;
    const char* Sqlstate(PMYSQL Handle) override;
    int64_t StmtAffectedRows(PMYSQL_STMT Stmt) override;
    int StmtBindParam(PMYSQL_STMT Stmt, PMYSQL_BIND Bind) override;
    int StmtBindResult(PMYSQL_STMT Stmt, PMYSQL_BIND Bind) override;
    int StmtClose(PMYSQL_STMT Stmt) override;
    void StmtDataSeek(PMYSQL_STMT Stmt, uint64_t Offset) override;
    int StmtErrno(PMYSQL_STMT Stmt) override;
    const char* StmtError(PMYSQL_STMT Stmt) override;
    int StmtExecute(PMYSQL_STMT Stmt) override;
    int StmtFetch(PMYSQL_STMT Stmt) override;
    unsigned int StmtFieldCount(PMYSQL_STMT Stmt) override;
    PMYSQL_STMT StmtInit(PMYSQL Handle) override;
    int64_t StmtInsertId(PMYSQL_STMT Stmt) override;
    int64_t StmtNumRows(PMYSQL_STMT Stmt) override;
    unsigned long StmtParamCount(PMYSQL_STMT Stmt) override;
    int StmtPrepare(PMYSQL_STMT Stmt, const char* Query, unsigned long Length) override;
    PMYSQL_RES StmtResultMetadata(PMYSQL_STMT Stmt) override;
    PMYSQL_ROWS StmtRowSeek(PMYSQL_STMT Stmt, PMYSQL_ROWS Offset) override;
    const char* StmtSqlstate(PMYSQL_STMT Stmt) override;
    int StmtStoreResult(PMYSQL_STMT Stmt) override;
    int FieldType(PMYSQL_FIELD Field) override;
    unsigned int FieldFlags(PMYSQL_FIELD Field) override;
    bool HasResultColumns(PMYSQL Handle) override;
    int64_t RowCount(PMYSQL_RES Res) override;
    unsigned int NumFields(PMYSQL_RES Res) override;
    const char* FieldName(PMYSQL_FIELD Field) override;
    const char* FieldTable(PMYSQL_FIELD Field) override;
    unsigned long FieldLength(PMYSQL_FIELD Field) override;
    unsigned long FieldMaxLength(PMYSQL_FIELD Field) override;
    unsigned int FieldCharsetNr(PMYSQL_FIELD Field) override;
    unsigned int FieldDecimals(PMYSQL_FIELD Field) override;
    const char* RowValue(PMYSQL_ROW Row, int Index) override;
    void GetRowFunctions(TFetchRowFunction& FetchRow, TFetchLengthsFunction& FetchLengths) override;
    void BuildArguments(const TStrings* Info) override;
    bool IsEntryPointBound(std::string_view Name) override;

protected:
    TDsMySQLAbstractPlainDriver(DsPlainMySql41::TDsMySQLNativeLibraryLoaderPtr Loader,
                                bool Embedded);

    // This binding's copy of the loader's record.
    MySqlClient::TMYSQL_API FAPI{};

private:
    DsPlainMySql41::TDsMySQLNativeLibraryLoaderPtr FLoader;
    bool FEmbedded;
    // mysql_get_socket where the client has it: no part of the interface
    // tables, looked up by itself.
    int (*FGetSocket)(MySqlClient::MYSQL*) = nullptr;
    // mariadb_get_infov where the client has it, the same way.
    char (*FGetInfo)(MySqlClient::MYSQL*, int, void*, ...) = nullptr;
};

// The 4.1 client interface, network client ("mysql-4.1").
class TDsMySQL41PlainDriver : public TDsMySQLAbstractPlainDriver {
public:
    TDsMySQL41PlainDriver();
    std::string GetProtocol() override;
    std::string GetDescription() override;

protected:
    TDsMySQL41PlainDriver(DsPlainMySql41::TDsMySQLNativeLibraryLoaderPtr Loader, bool Embedded);
};

// The 4.1 client interface, embedded server ("mysqld-4.1").
class TDsMySQLD41PlainDriver : public TDsMySQL41PlainDriver {
public:
    TDsMySQLD41PlainDriver();
    std::string GetProtocol() override;
    std::string GetDescription() override;
};

// The 5.x client interface, network client ("mysql-5").
class TDsMySQL5PlainDriver : public TDsMySQLAbstractPlainDriver {
public:
    TDsMySQL5PlainDriver();
    std::string GetProtocol() override;
    std::string GetDescription() override;

protected:
    TDsMySQL5PlainDriver(DsPlainMySql41::TDsMySQLNativeLibraryLoaderPtr Loader, bool Embedded);
};

// The 5.x client interface, embedded server ("mysqld-5").
class TDsMySQLD5PlainDriver : public TDsMySQL5PlainDriver {
public:
    TDsMySQLD5PlainDriver();
    std::string GetProtocol() override;
    std::string GetDescription() override;
};

// The process-wide embedded-server arguments that the last BuildArguments of
// an embedded binding prepared (empty before).
TStringDynArray GetServerArguments();
