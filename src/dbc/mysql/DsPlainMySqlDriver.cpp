/*
 * Forwards driver calls to the client library through a record of function pointers that
 * Initialize copies from the loader, so Initialize has to come before the other calls. Functions
 * the driver relies on go through QV_BOUND; a few optional ones are tested for null and have a
 * fallback result. For the embedded server, BuildArguments fills a process-wide argument list that
 * Init then passes on, so it has to run before Init. The classes at the end choose the library,
 * the embedded flag and the protocol name.
 */
#include "dbc/mysql/DsPlainMySqlDriver.h"

#include <fstream>
#include <vector>

#include "dbc/DsDbcIntfs.h"
#include "dbc/DsPlainEntryPoint.h"
#include "dbc/mysql/DsPlainMySql5.h"

using namespace MySqlClient;

namespace {

// Passes the function's name along with its pointer: QV_BOUND(mysql_ping) becomes
// RequireEntryPoint(FAPI.mysql_ping, "mysql_ping"). It needs FAPI in scope, so it works inside the
// driver's methods.
#define QV_BOUND(name) RequireEntryPoint(FAPI.name, #name)

// The embedded server's arguments, shared by the whole process: the texts and
// the argument array handed to mysql_server_init.
std::vector<std::string> ServerArgumentTexts;
// Points into the strings of ServerArgumentTexts, so it must be rebuilt whenever those change.
std::vector<char*> ServerArgumentArray;

// The program's own path (its argument 0).
std::string ProgramPath() {
    // Linux separates the arguments in this file with zero bytes, so reading up to the first one
    // gives argument 0. If the file can't be opened, the result is empty.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string first;
    std::getline(in, first, '\0');
    return first;
}

}  // namespace

TStringDynArray GetServerArguments() {
    // A copy, empty until an embedded driver has run BuildArguments.
    return ServerArgumentTexts;
}

// ---------------------------------------------------------------------------
// TDsMySQLAbstractPlainDriver

TDsMySQLAbstractPlainDriver::TDsMySQLAbstractPlainDriver(
    DsPlainMySql41::TDsMySQLNativeLibraryLoaderPtr Loader, bool Embedded)
    : FLoader(std::move(Loader)), FEmbedded(Embedded) {}

void TDsMySQLAbstractPlainDriver::Initialize() {
    FLoader->LoadIfNeeded();
    // Copied after the load, because the loader's slots are null before it.
    FAPI = FLoader->API;
    FGetSocket = FEmbedded ? nullptr
                           : reinterpret_cast<int (*)(MYSQL*)>(FLoader->GetAddress("mysql_get_socket"));
    // Both extra functions are looked up outside the entry-point table. A library without them
    // leaves the pointer null, which Socket and ServerStatus check.
    FGetInfo = reinterpret_cast<char (*)(MYSQL*, int, void*, ...)>(FLoader->GetAddress("mariadb_get_infov"));
}

// Searches the whole table, not just the part this driver's loader binds. With a 4.1 loader
// mysql_get_character_set_info is found, but its slot is null, so the answer is false, as for an
// unknown name.
bool TDsMySQLAbstractPlainDriver::IsEntryPointBound(std::string_view Name) {
    for (const auto& entry : MySqlEntryPoints)
        if (Name == entry.Name) return GetEntryPoint(FAPI, entry) != nullptr;
    return false;
}

int32_t TDsMySQLAbstractPlainDriver::GetClientVersion() {
    return static_cast<int32_t>(QV_BOUND(mysql_get_client_version)());
}

int32_t TDsMySQLAbstractPlainDriver::GetServerVersion(PMYSQL Handle) {
    // Major times 10000 plus minor times 100 plus sub: 10.11.19 gives 101119.
    return static_cast<int32_t>(QV_BOUND(mysql_get_server_version)(Handle));
}

void TDsMySQLAbstractPlainDriver::ClearHandle(PMYSQL& Handle) {
    // Only the caller's pointer is reset; the connection itself is ended by Close.
    Handle = nullptr;
}

int64_t TDsMySQLAbstractPlainDriver::AffectedRows(PMYSQL Handle) {
    // The client reports an error as the largest unsigned 64-bit number, which the cast turns into
    // -1.
    return static_cast<int64_t>(QV_BOUND(mysql_affected_rows)(Handle));
}

unsigned int TDsMySQLAbstractPlainDriver::WarningCount(PMYSQL Handle) {
    // 0 can therefore also mean that the library has no warning count.
    return FAPI.mysql_warning_count ? FAPI.mysql_warning_count(Handle) : 0;
}

const char* TDsMySQLAbstractPlainDriver::Info(PMYSQL Handle) {
    // The client itself gives null for statements it has no information on, so callers have to
    // expect null anyway.
    return FAPI.mysql_info ? FAPI.mysql_info(Handle) : nullptr;
}

void TDsMySQLAbstractPlainDriver::Close(PMYSQL Handle) {
    // Frees the handle that Init had the library allocate. The caller's pointer keeps its old
    // value until ClearHandle.
    QV_BOUND(mysql_close)(Handle);
}

PMYSQL TDsMySQLAbstractPlainDriver::Connect(PMYSQL Handle, const char* Host, const char* User,
                                            const char* Password) {
    return QV_BOUND(mysql_connect)(Handle, Host, User, Password);
}

int TDsMySQLAbstractPlainDriver::CreateDb(PMYSQL Handle, const char* Database) {
    return QV_BOUND(mysql_create_db)(Handle, Database);
}

void TDsMySQLAbstractPlainDriver::DataSeek(PMYSQL_RES Res, uint64_t Offset) {
    // Needs a result from StoreResult; the rows of UseResult can't be sought. Offset counts rows
    // from 0.
    QV_BOUND(mysql_data_seek)(Res, Offset);
}

void TDsMySQLAbstractPlainDriver::Debug(const char* Debug) {
    QV_BOUND(mysql_debug)(Debug);
}

int TDsMySQLAbstractPlainDriver::DropDb(PMYSQL Handle, const char* Database) {
    return QV_BOUND(mysql_drop_db)(Handle, Database);
}

int TDsMySQLAbstractPlainDriver::DumpDebugInfo(PMYSQL Handle) {
    return QV_BOUND(mysql_dump_debug_info)(Handle);
}

int TDsMySQLAbstractPlainDriver::Errno(PMYSQL Handle) {
    // 0 means that the last call on this handle succeeded.
    return static_cast<int>(QV_BOUND(mysql_errno)(Handle));
}

const char* TDsMySQLAbstractPlainDriver::Error(PMYSQL Handle) {
    return QV_BOUND(mysql_error)(Handle);
}

unsigned long TDsMySQLAbstractPlainDriver::EscapeString(char* To, const char* From,
                                                        unsigned long Length) {
    // To needs room for 2 * Length + 1 bytes, as each byte may gain a backslash and a zero byte
    // ends the text: 10 bytes need 21.
    return QV_BOUND(mysql_escape_string)(To, From, Length);
}

PMYSQL_FIELD TDsMySQLAbstractPlainDriver::FetchField(PMYSQL_RES Res) {
    // Each call moves on to the next column and gives null after the last; FieldSeek sets the
    // position.
    return QV_BOUND(mysql_fetch_field)(Res);
}

PMYSQL_LENGTHS TDsMySQLAbstractPlainDriver::FetchLengths(PMYSQL_RES Res) {
    // The lengths belong to the row fetched last, so this comes after FetchRow and before the next
    // one.
    return QV_BOUND(mysql_fetch_lengths)(Res);
}

PMYSQL_ROW TDsMySQLAbstractPlainDriver::FetchRow(PMYSQL_RES Res) {
    // Null ends the rows. With a streamed result it can also mean an error, which Errno tells.
    return QV_BOUND(mysql_fetch_row)(Res);
}

void TDsMySQLAbstractPlainDriver::GetRowFunctions(TFetchRowFunction& FetchRow,
                                                  TFetchLengthsFunction& FetchLengths) {
    // The pointers are checked once here, and calls through them then go straight to the library.
    // They are good only while the library stays loaded, so the caller must not outlive the loader
    // with them.
    FetchRow = QV_BOUND(mysql_fetch_row);
    FetchLengths = QV_BOUND(mysql_fetch_lengths);
}

unsigned int TDsMySQLAbstractPlainDriver::FieldSeek(PMYSQL_RES Res, unsigned int Offset) {
    return QV_BOUND(mysql_field_seek)(Res, Offset);
}

void TDsMySQLAbstractPlainDriver::FreeResult(PMYSQL_RES Res) {
    // For a streamed result the client first reads off the rows not yet fetched, which can take
    // long.
    QV_BOUND(mysql_free_result)(Res);
}

const char* TDsMySQLAbstractPlainDriver::GetClientInfo() {
    return QV_BOUND(mysql_get_client_info)();
}

const char* TDsMySQLAbstractPlainDriver::GetHostInfo(PMYSQL Handle) {
    return QV_BOUND(mysql_get_host_info)(Handle);
}

unsigned int TDsMySQLAbstractPlainDriver::GetProtoInfo(PMYSQL Handle) {
    return QV_BOUND(mysql_get_proto_info)(Handle);
}

const char* TDsMySQLAbstractPlainDriver::GetServerInfo(PMYSQL Handle) {
    return QV_BOUND(mysql_get_server_info)(Handle);
}

PMYSQL TDsMySQLAbstractPlainDriver::Init(PMYSQL& Handle) {
    if (FAPI.mysql_server_init) {
        // The embedded server gets the shared arguments and the option-file groups to read. The
        // count leaves out the closing null: two texts make an array of three, and 2 is passed.
        if (FEmbedded) {
            static char embedded[] = "embedded";
            static char server[] = "server";
            static char* groups[] = {embedded, server, nullptr};
            FAPI.mysql_server_init(static_cast<int>(ServerArgumentTexts.size()),
                                   ServerArgumentArray.data(), groups);
        } else {
            FAPI.mysql_server_init(1, nullptr, nullptr);
        }
    }
    // Given null, the client allocates the handle itself; the result is null when memory runs out.
    // Handle and the return value are the same pointer.
    Handle = QV_BOUND(mysql_init)(nullptr);
    return Handle;
}

int64_t TDsMySQLAbstractPlainDriver::InsertId(PMYSQL Handle) {
    // 0 when the last statement generated no AUTO_INCREMENT value. An unsigned id above
    // 9223372036854775807 comes out negative.
    return static_cast<int64_t>(QV_BOUND(mysql_insert_id)(Handle));
}

int TDsMySQLAbstractPlainDriver::Kill(PMYSQL Handle, unsigned long Pid) {
    return QV_BOUND(mysql_kill)(Handle, Pid);
}

PMYSQL_RES TDsMySQLAbstractPlainDriver::ListDbs(PMYSQL Handle, const char* Wild) {
    return QV_BOUND(mysql_list_dbs)(Handle, Wild);
}

PMYSQL_RES TDsMySQLAbstractPlainDriver::ListFields(PMYSQL Handle, const char* Table,
                                                   const char* Wild) {
    return QV_BOUND(mysql_list_fields)(Handle, Table, Wild);
}

PMYSQL_RES TDsMySQLAbstractPlainDriver::ListProcesses(PMYSQL Handle) {
    return QV_BOUND(mysql_list_processes)(Handle);
}

PMYSQL_RES TDsMySQLAbstractPlainDriver::ListTables(PMYSQL Handle, const char* Wild) {
    return QV_BOUND(mysql_list_tables)(Handle, Wild);
}

int64_t TDsMySQLAbstractPlainDriver::NumRows(PMYSQL_RES Res) {
    // For a streamed result the number is right only after the last row has been fetched.
    return static_cast<int64_t>(QV_BOUND(mysql_num_rows)(Res));
}

int TDsMySQLAbstractPlainDriver::Options(PMYSQL Handle, TDsMySQLOption Option, const void* Arg) {
    // The enumeration's values must equal the client's own option numbers, as they are passed on
    // unchanged. What Arg points to depends on the option.
    return QV_BOUND(mysql_options)(Handle, static_cast<int>(Option), Arg);
}

int TDsMySQLAbstractPlainDriver::Ping(PMYSQL Handle) {
    return QV_BOUND(mysql_ping)(Handle);
}

int TDsMySQLAbstractPlainDriver::Socket(PMYSQL Handle) {
    // -1 stands for no socket: a null handle, an embedded server, or a library without the
    // function.
    return FGetSocket && Handle ? FGetSocket(Handle) : -1;
}

bool TDsMySQLAbstractPlainDriver::ServerStatus(PMYSQL Handle, unsigned int& Status) {
    // The client's number of the server status among the values it tells.
    constexpr int ConnectionServerStatus = 30;
    // Read into a local first, so the caller's Status stays untouched when false is returned.
    unsigned int status = 0;
    // The pointer is tested before the call, and a result other than 0 means that the client could
    // not tell the value.
    if (!FGetInfo || !Handle || FGetInfo(Handle, ConnectionServerStatus, &status) != 0) return false;
    Status = status;
    return true;
}

int TDsMySQLAbstractPlainDriver::Query(PMYSQL Handle, const char* Query) {
    // The text ends at its first zero byte; RealQuery takes a length and so can carry binary data.
    return QV_BOUND(mysql_query)(Handle, Query);
}

PMYSQL TDsMySQLAbstractPlainDriver::RealConnect(PMYSQL Handle, const char* Host, const char* User,
                                                const char* Password, const char* Db,
                                                unsigned int Port, const char* UnixSocket,
                                                unsigned long ClientFlag) {
    // Gives Handle back on success and null on failure. After a failure the handle still has to be
    // closed.
    return QV_BOUND(mysql_real_connect)(Handle, Host, User, Password, Db, Port, UnixSocket,
                                        ClientFlag);
}

unsigned long TDsMySQLAbstractPlainDriver::RealEscapeString(PMYSQL Handle, char* To,
                                                            const char* From,
                                                            unsigned long Length) {
    // Escapes by the character set of the connection, which EscapeString doesn't know. To needs 2
    // * Length + 1 bytes here too.
    return QV_BOUND(mysql_real_escape_string)(Handle, To, From, Length);
}

int TDsMySQLAbstractPlainDriver::RealQuery(PMYSQL Handle, const char* Query,
                                           unsigned long Length) {
    return QV_BOUND(mysql_real_query)(Handle, Query, Length);
}

int TDsMySQLAbstractPlainDriver::Refresh(PMYSQL Handle, unsigned int Options) {
    return QV_BOUND(mysql_refresh)(Handle, Options);
}

PMYSQL_ROWS TDsMySQLAbstractPlainDriver::RowSeek(PMYSQL_RES Res, PMYSQL_ROWS Offset) {
    // Returns the position before the move, so a caller can go back to it later.
    return QV_BOUND(mysql_row_seek)(Res, Offset);
}

int TDsMySQLAbstractPlainDriver::SelectDb(PMYSQL Handle, const char* Database) {
    return QV_BOUND(mysql_select_db)(Handle, Database);
}

int TDsMySQLAbstractPlainDriver::SslSet(PMYSQL Handle, const char* Key, const char* Cert,
                                        const char* Ca, const char* CaPath, const char* Cipher) {
    return QV_BOUND(mysql_ssl_set)(Handle, Key, Cert, Ca, CaPath, Cipher);
}

const char* TDsMySQLAbstractPlainDriver::Stat(PMYSQL Handle) {
    return QV_BOUND(mysql_stat)(Handle);
}

PMYSQL_RES TDsMySQLAbstractPlainDriver::StoreResult(PMYSQL Handle) {
    // Null means either an error or a statement without a result set; HasResultColumns and Errno
    // tell which.
    return QV_BOUND(mysql_store_result)(Handle);
}

unsigned long TDsMySQLAbstractPlainDriver::ThreadId(PMYSQL Handle) {
    return QV_BOUND(mysql_thread_id)(Handle);
}

PMYSQL_RES TDsMySQLAbstractPlainDriver::UseResult(PMYSQL Handle) {
    // Rows are read from the server as they are fetched, so all of them must be read, or the
    // result freed, before the next command on this connection.
    return QV_BOUND(mysql_use_result)(Handle);
}

int TDsMySQLAbstractPlainDriver::Shutdown(PMYSQL Handle) {
    constexpr int SHUTDOWN_DEFAULT = 0;
    return QV_BOUND(mysql_shutdown)(Handle, SHUTDOWN_DEFAULT);
}

bool TDsMySQLAbstractPlainDriver::Autocommit(PMYSQL Handle, bool Mode) {
    // The client returns 0 for success, so true means that the change worked, not that the mode is
    // now on. Commit and Rollback turn the result round in the same way.
    return QV_BOUND(mysql_autocommit)(Handle, Mode ? 1 : 0) == 0;
}

bool TDsMySQLAbstractPlainDriver::Commit(PMYSQL Handle) {
    return QV_BOUND(mysql_commit)(Handle) == 0;
}

bool TDsMySQLAbstractPlainDriver::Rollback(PMYSQL Handle) {
    return QV_BOUND(mysql_rollback)(Handle) == 0;
}

bool TDsMySQLAbstractPlainDriver::MoreResults(PMYSQL Handle) {
    // Here a value other than 0 is a yes, not an error.
    return QV_BOUND(mysql_more_results)(Handle) != 0;
}

int TDsMySQLAbstractPlainDriver::NextResult(PMYSQL Handle) {
    // Three outcomes, hence no bool: 0 when another result follows, -1 when there is none, above 0
    // for an error.
    return QV_BOUND(mysql_next_result)(Handle);
}

const char* TDsMySQLAbstractPlainDriver::Sqlstate(PMYSQL Handle) {
    return QV_BOUND(mysql_sqlstate)(Handle);
}

int64_t TDsMySQLAbstractPlainDriver::StmtAffectedRows(PMYSQL_STMT Stmt) {
    // -1 after an error, as in AffectedRows.
    return static_cast<int64_t>(QV_BOUND(mysql_stmt_affected_rows)(Stmt));
}

int TDsMySQLAbstractPlainDriver::StmtBindParam(PMYSQL_STMT Stmt, PMYSQL_BIND Bind) {
    // Bind is an array with one element for each parameter, StmtParamCount in all. The buffers it
    // points to are read by StmtExecute, so they must live until then.
    return QV_BOUND(mysql_stmt_bind_param)(Stmt, Bind);
}

int TDsMySQLAbstractPlainDriver::StmtBindResult(PMYSQL_STMT Stmt, PMYSQL_BIND Bind) {
    // StmtFetch writes into these buffers, so they must stay valid as long as rows are fetched.
    return QV_BOUND(mysql_stmt_bind_result)(Stmt, Bind);
}

int TDsMySQLAbstractPlainDriver::StmtClose(PMYSQL_STMT Stmt) {
    return QV_BOUND(mysql_stmt_close)(Stmt);
}

void TDsMySQLAbstractPlainDriver::StmtDataSeek(PMYSQL_STMT Stmt, uint64_t Offset) {
    QV_BOUND(mysql_stmt_data_seek)(Stmt, Offset);
}

int TDsMySQLAbstractPlainDriver::StmtErrno(PMYSQL_STMT Stmt) {
    return static_cast<int>(QV_BOUND(mysql_stmt_errno)(Stmt));
}

const char* TDsMySQLAbstractPlainDriver::StmtError(PMYSQL_STMT Stmt) {
    return QV_BOUND(mysql_stmt_error)(Stmt);
}

int TDsMySQLAbstractPlainDriver::StmtExecute(PMYSQL_STMT Stmt) {
    return QV_BOUND(mysql_stmt_execute)(Stmt);
}

int TDsMySQLAbstractPlainDriver::StmtFetch(PMYSQL_STMT Stmt) {
    // 0 for a row, 1 for an error, 100 after the last row and 101 when a value was cut to fit its
    // buffer.
    return QV_BOUND(mysql_stmt_fetch)(Stmt);
}

unsigned int TDsMySQLAbstractPlainDriver::StmtFieldCount(PMYSQL_STMT Stmt) {
    return QV_BOUND(mysql_stmt_field_count)(Stmt);
}

PMYSQL_STMT TDsMySQLAbstractPlainDriver::StmtInit(PMYSQL Handle) {
    return QV_BOUND(mysql_stmt_init)(Handle);
}

int64_t TDsMySQLAbstractPlainDriver::StmtInsertId(PMYSQL_STMT Stmt) {
    return static_cast<int64_t>(QV_BOUND(mysql_stmt_insert_id)(Stmt));
}

int64_t TDsMySQLAbstractPlainDriver::StmtNumRows(PMYSQL_STMT Stmt) {
    // Counts the rows only once StmtStoreResult has buffered them; StmtDataSeek and StmtRowSeek
    // need that as well.
    return static_cast<int64_t>(QV_BOUND(mysql_stmt_num_rows)(Stmt));
}

unsigned long TDsMySQLAbstractPlainDriver::StmtParamCount(PMYSQL_STMT Stmt) {
    return QV_BOUND(mysql_stmt_param_count)(Stmt);
}

int TDsMySQLAbstractPlainDriver::StmtPrepare(PMYSQL_STMT Stmt, const char* Query,
                                             unsigned long Length) {
    return QV_BOUND(mysql_stmt_prepare)(Stmt, Query, Length);
}

PMYSQL_RES TDsMySQLAbstractPlainDriver::StmtResultMetadata(PMYSQL_STMT Stmt) {
    // Holds column descriptions and no rows, and is null for a statement without a result set. The
    // caller frees it with FreeResult.
    return QV_BOUND(mysql_stmt_result_metadata)(Stmt);
}

PMYSQL_ROWS TDsMySQLAbstractPlainDriver::StmtRowSeek(PMYSQL_STMT Stmt, PMYSQL_ROWS Offset) {
    return QV_BOUND(mysql_stmt_row_seek)(Stmt, Offset);
}

const char* TDsMySQLAbstractPlainDriver::StmtSqlstate(PMYSQL_STMT Stmt) {
    return QV_BOUND(mysql_stmt_sqlstate)(Stmt);
}

int TDsMySQLAbstractPlainDriver::StmtStoreResult(PMYSQL_STMT Stmt) {
    return QV_BOUND(mysql_stmt_store_result)(Stmt);
}

int TDsMySQLAbstractPlainDriver::FieldType(PMYSQL_FIELD Field) {
    // The cast keeps the code between 0 and 255: 252 stays 252 and can't turn into -4.
    return static_cast<uint8_t>(Field->type);
}

unsigned int TDsMySQLAbstractPlainDriver::FieldFlags(PMYSQL_FIELD Field) {
    return Field->flags;
}

bool TDsMySQLAbstractPlainDriver::HasResultColumns(PMYSQL Handle) {
    // Known as soon as the query has run, before its result is stored or streamed.
    return QV_BOUND(mysql_field_count)(Handle) != 0;
}

int64_t TDsMySQLAbstractPlainDriver::RowCount(PMYSQL_RES Res) {
    return NumRows(Res);
}

unsigned int TDsMySQLAbstractPlainDriver::NumFields(PMYSQL_RES Res) {
    return QV_BOUND(mysql_num_fields)(Res);
}

const char* TDsMySQLAbstractPlainDriver::FieldName(PMYSQL_FIELD Field) {
    // The text belongs to the result set and is gone after FreeResult.
    return Field->name;
}

const char* TDsMySQLAbstractPlainDriver::FieldTable(PMYSQL_FIELD Field) {
    return Field->table;
}

unsigned long TDsMySQLAbstractPlainDriver::FieldLength(PMYSQL_FIELD Field) {
    return Field->length;
}

unsigned long TDsMySQLAbstractPlainDriver::FieldMaxLength(PMYSQL_FIELD Field) {
    // The longest value actually present, known only for a stored result; a streamed one gives 0.
    return Field->max_length;
}

unsigned int TDsMySQLAbstractPlainDriver::FieldCharsetNr(PMYSQL_FIELD Field) {
    // The number MySQLCharsetMaxBytes takes, for turning FieldLength's bytes into characters.
    return Field->charsetnr;
}

unsigned int TDsMySQLAbstractPlainDriver::FieldDecimals(PMYSQL_FIELD Field) {
    return Field->decimals;
}

const char* TDsMySQLAbstractPlainDriver::RowValue(PMYSQL_ROW Row, int Index) {
    // Null is an SQL NULL. Index isn't checked against NumFields, and a value may hold zero bytes,
    // so its size comes from FetchLengths.
    return Row[Index];
}

void TDsMySQLAbstractPlainDriver::BuildArguments(const TStrings* Info) {
    // A network driver leaves the shared arguments as they are.
    if (!FEmbedded) return;
    // As in a C program's argv, the first argument is the program itself.
    std::vector<std::string> arguments{ProgramPath()};
    if (Info) {
        for (int i = 0; i < Info->GetCount(); ++i) {
            const std::string name = Info->GetName(i);
            // Only the first 14 characters are compared, so ServerArgument1 and ServerArgument2
            // both count. Arguments keep the order of the list, whatever their numbers.
            if (name.size() >= 14 && SameText(name.substr(0, 14), "ServerArgument"))
                arguments.push_back(Info->GetValueFromIndex(i));
        }
    }
    bool hasDataDir = false;
    for (const std::string& argument : arguments) {
        const auto eq = argument.find('=');
        // The option needs a value to count: in "--datadir=" the "=" is at 9 and the size is 10,
        // so the default is still added.
        if (eq != std::string::npos && eq + 1 < argument.size() &&
            SameText(argument.substr(0, eq), "--datadir"))
            hasDataDir = true;
    }
    // The default is relative to the working directory of the process.
    if (!hasDataDir) arguments.push_back("--datadir=./data/");

    // Replaces the texts of an earlier call, which leaves the old pointers dangling, so the array
    // is rebuilt from the new texts right after.
    ServerArgumentTexts = std::move(arguments);
    ServerArgumentArray.clear();
    for (std::string& text : ServerArgumentTexts) ServerArgumentArray.push_back(text.data());
    // Closes the array as argv is closed; Init doesn't count it.
    ServerArgumentArray.push_back(nullptr);
}

// ---------------------------------------------------------------------------
// The four bindings

TDsMySQL41PlainDriver::TDsMySQL41PlainDriver()
    : TDsMySQL41PlainDriver(DsPlainMySql41::LibraryLoader(), false) {}

// Lets the embedded variant pass its own loader and flag while sharing everything else.
TDsMySQL41PlainDriver::TDsMySQL41PlainDriver(
    DsPlainMySql41::TDsMySQLNativeLibraryLoaderPtr Loader, bool Embedded)
    : TDsMySQLAbstractPlainDriver(std::move(Loader), Embedded) {}

std::string TDsMySQL41PlainDriver::GetProtocol() { return "mysql-4.1"; }
std::string TDsMySQL41PlainDriver::GetDescription() {
    return "Native Plain Driver for MySQL 4.1+";
}

TDsMySQLD41PlainDriver::TDsMySQLD41PlainDriver()
    : TDsMySQL41PlainDriver(DsPlainMySql41::LibraryLoaderEmbedded(), true) {}

std::string TDsMySQLD41PlainDriver::GetProtocol() { return "mysqld-4.1"; }
std::string TDsMySQLD41PlainDriver::GetDescription() {
    return "Native Plain Driver for Embedded MySQL 4.1+";
}

TDsMySQL5PlainDriver::TDsMySQL5PlainDriver()
    : TDsMySQL5PlainDriver(DsPlainMySql5::LibraryLoader(), false) {}

// Takes the 4.1 loader type, from which the 5.x loader derives; its larger entry-point count still
// applies.
TDsMySQL5PlainDriver::TDsMySQL5PlainDriver(DsPlainMySql41::TDsMySQLNativeLibraryLoaderPtr Loader,
                                           bool Embedded)
    : TDsMySQLAbstractPlainDriver(std::move(Loader), Embedded) {}

std::string TDsMySQL5PlainDriver::GetProtocol() { return "mysql-5"; }
std::string TDsMySQL5PlainDriver::GetDescription() {
    return "Native Plain Driver for MySQL 5.0+";
}

// The embedded flag must go with the embedded library: it makes Init pass the server arguments and
// BuildArguments collect them.
TDsMySQLD5PlainDriver::TDsMySQLD5PlainDriver()
    : TDsMySQL5PlainDriver(DsPlainMySql5::LibraryLoaderEmbedded(), true) {}

std::string TDsMySQLD5PlainDriver::GetProtocol() { return "mysqld-5"; }
std::string TDsMySQLD5PlainDriver::GetDescription() {
    return "Native Plain Driver for Embedded MySQL 5+";
}
