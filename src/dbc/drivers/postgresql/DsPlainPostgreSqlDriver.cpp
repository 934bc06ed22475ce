/*
 * Forwards the driver's calls to the client library through the function pointers its loader has
 * bound. Initialize must come first, since the slots are null before the library is loaded. Most
 * methods pass their arguments straight on through QV_PQ; a few test a slot themselves and fall
 * back when the library lacks the function. The 7.x and 8.x drivers differ in the loader they hand
 * to the base class and in how they escape and unescape binary data and read error fields. Driver
 * objects of the same version share one loader and so one set of pointers.
 */
#include "dbc/drivers/postgresql/DsPlainPostgreSqlDriver.h"

#include "dbc/DsDbcIntfs.h"
#include "dbc/DsMessages.h"
#include "dbc/DsPlainEntryPoint.h"
#include "dbc/drivers/postgresql/DsDbcPostgreSqlUtils.h"
#include "dbc/drivers/postgresql/DsPlainPostgreSql8.h"

using namespace PostgreSqlClient;

namespace {

// Hands the slot's pointer and its name to RequireEntryPoint before the call. The slot is read
// anew at each use, so pointers bound by a later load are picked up. Code that uses API() directly
// has to test the slot for null itself.
#define QV_PQ(name) RequireEntryPoint(API().name, #name)

}  // namespace

// ---------------------------------------------------------------------------
// TDsPostgreSQLAbstractPlainDriver

TDsPostgreSQLAbstractPlainDriver::TDsPostgreSQLAbstractPlainDriver(
    DsPlainPostgreSql7::TDsPostgreSQLNativeLibraryLoaderPtr Loader)
    : FLoader(std::move(Loader)) {}

// Goes through LoadIfNeeded because the loader is shared: another driver object of the same
// version may have loaded the library already.
void TDsPostgreSQLAbstractPlainDriver::Initialize() { FLoader->LoadIfNeeded(); }

PPGconn TDsPostgreSQLAbstractPlainDriver::Connectdb(const char* ConnInfo) {
    return QV_PQ(PQconnectdb)(ConnInfo);
}
PPGconn TDsPostgreSQLAbstractPlainDriver::SetdbLogin(const char* Host, const char* Port,
                                                     const char* Options, const char* Tty,
                                                     const char* Db, const char* User,
                                                     const char* Passwd) {
    return QV_PQ(PQsetdbLogin)(Host, Port, Options, Tty, Db, User, Passwd);
}
PQconninfoOption* TDsPostgreSQLAbstractPlainDriver::Conndefaults() {
    return QV_PQ(PQconndefaults)();
}
// Frees the connection on the client side as well, so the handle must not be used again, not even
// to fetch an error text.
void TDsPostgreSQLAbstractPlainDriver::Finish(PPGconn Handle) { QV_PQ(PQfinish)(Handle); }
void TDsPostgreSQLAbstractPlainDriver::Reset(PPGconn Handle) { QV_PQ(PQreset)(Handle); }
int TDsPostgreSQLAbstractPlainDriver::RequestCancel(PPGconn Handle) {
    return QV_PQ(PQrequestCancel)(Handle);
}
const char* TDsPostgreSQLAbstractPlainDriver::Db(PPGconn Handle) { return QV_PQ(PQdb)(Handle); }
const char* TDsPostgreSQLAbstractPlainDriver::User(PPGconn Handle) {
    return QV_PQ(PQuser)(Handle);
}
const char* TDsPostgreSQLAbstractPlainDriver::Pass(PPGconn Handle) {
    return QV_PQ(PQpass)(Handle);
}
const char* TDsPostgreSQLAbstractPlainDriver::Host(PPGconn Handle) {
    return QV_PQ(PQhost)(Handle);
}
const char* TDsPostgreSQLAbstractPlainDriver::Port(PPGconn Handle) {
    return QV_PQ(PQport)(Handle);
}
const char* TDsPostgreSQLAbstractPlainDriver::Tty(PPGconn Handle) { return QV_PQ(PQtty)(Handle); }
const char* TDsPostgreSQLAbstractPlainDriver::Options(PPGconn Handle) {
    return QV_PQ(PQoptions)(Handle);
}
int TDsPostgreSQLAbstractPlainDriver::Status(PPGconn Handle) { return QV_PQ(PQstatus)(Handle); }
// The text belongs to the connection and may change with the next call on it; copy it before going
// on.
const char* TDsPostgreSQLAbstractPlainDriver::ErrorMessage(PPGconn Handle) {
    return QV_PQ(PQerrorMessage)(Handle);
}
int TDsPostgreSQLAbstractPlainDriver::Socket(PPGconn Handle) { return QV_PQ(PQsocket)(Handle); }
int TDsPostgreSQLAbstractPlainDriver::BackendPID(PPGconn Handle) {
    return QV_PQ(PQbackendPID)(Handle);
}
void TDsPostgreSQLAbstractPlainDriver::Trace(PPGconn Handle, FILE* DebugPort) {
    QV_PQ(PQtrace)(Handle, DebugPort);
}
void TDsPostgreSQLAbstractPlainDriver::Untrace(PPGconn Handle) { QV_PQ(PQuntrace)(Handle); }
PQnoticeProcessor TDsPostgreSQLAbstractPlainDriver::SetNoticeProcessor(PPGconn Handle,
                                                                       PQnoticeProcessor Proc,
                                                                       void* Arg) {
    return QV_PQ(PQsetNoticeProcessor)(Handle, Proc, Arg);
}
// The caller owns the result and has to release it with Clear, also when the command failed.
PPGresult TDsPostgreSQLAbstractPlainDriver::Exec(PPGconn Handle, const char* Query) {
    return QV_PQ(PQexec)(Handle, Query);
}
// Gives null when no notification is waiting; one that is returned has to be released with
// FreeNotify.
PPGnotify TDsPostgreSQLAbstractPlainDriver::Notifies(PPGconn Handle) {
    return QV_PQ(PQnotifies)(Handle);
}
void TDsPostgreSQLAbstractPlainDriver::FreeNotify(PPGnotify Notify) {
    QV_PQ(PQfreeNotify)(Notify);
}
int TDsPostgreSQLAbstractPlainDriver::SendQuery(PPGconn Handle, const char* Query) {
    return QV_PQ(PQsendQuery)(Handle, Query);
}
// After SendQuery this has to be called until it gives null, with a Clear for each result; before
// that the connection takes no new command.
PPGresult TDsPostgreSQLAbstractPlainDriver::GetResult(PPGconn Handle) {
    return QV_PQ(PQgetResult)(Handle);
}
int TDsPostgreSQLAbstractPlainDriver::IsBusy(PPGconn Handle) { return QV_PQ(PQisBusy)(Handle); }
int TDsPostgreSQLAbstractPlainDriver::ConsumeInput(PPGconn Handle) {
    return QV_PQ(PQconsumeInput)(Handle);
}
int TDsPostgreSQLAbstractPlainDriver::Getline(PPGconn Handle, char* Buffer, int Length) {
    return QV_PQ(PQgetline)(Handle, Buffer, Length);
}
int TDsPostgreSQLAbstractPlainDriver::Putline(PPGconn Handle, const char* Buffer) {
    return QV_PQ(PQputline)(Handle, Buffer);
}
int TDsPostgreSQLAbstractPlainDriver::GetlineAsync(PPGconn Handle, char* Buffer, int Length) {
    return QV_PQ(PQgetlineAsync)(Handle, Buffer, Length);
}
int TDsPostgreSQLAbstractPlainDriver::Putnbytes(PPGconn Handle, const char* Buffer,
                                                int NBytes) {
    return QV_PQ(PQputnbytes)(Handle, Buffer, NBytes);
}
int TDsPostgreSQLAbstractPlainDriver::Endcopy(PPGconn Handle) { return QV_PQ(PQendcopy)(Handle); }
PPGresult TDsPostgreSQLAbstractPlainDriver::Fn(PPGconn Handle, int FnId, int* ResultBuf,
                                               int* ResultLen, int ResultIsInt,
                                               const PQArgBlock* Args, int NArgs) {
    return QV_PQ(PQfn)(Handle, FnId, ResultBuf, ResultLen, ResultIsInt, Args, NArgs);
}
int TDsPostgreSQLAbstractPlainDriver::ResultStatus(PPGresult Res) {
    return QV_PQ(PQresultStatus)(Res);
}
const char* TDsPostgreSQLAbstractPlainDriver::ResultErrorMessage(PPGresult Res) {
    return QV_PQ(PQresultErrorMessage)(Res);
}
std::string TDsPostgreSQLAbstractPlainDriver::ResultErrorField(PPGresult Res, int FieldCode) {
    const char* value = QV_PQ(PQresultErrorField)(Res, FieldCode);
    // The client gives null for a field the result does not have, and a std::string must not be
    // built from null, so an absent field becomes an empty string.
    return value ? std::string(value) : std::string();
}
int TDsPostgreSQLAbstractPlainDriver::Ntuples(PPGresult Res) { return QV_PQ(PQntuples)(Res); }
int TDsPostgreSQLAbstractPlainDriver::Nfields(PPGresult Res) { return QV_PQ(PQnfields)(Res); }
int TDsPostgreSQLAbstractPlainDriver::BinaryTuples(PPGresult Res) {
    return QV_PQ(PQbinaryTuples)(Res);
}
const char* TDsPostgreSQLAbstractPlainDriver::Fname(PPGresult Res, int FieldNum) {
    return QV_PQ(PQfname)(Res, FieldNum);
}
int TDsPostgreSQLAbstractPlainDriver::Fnumber(PPGresult Res, const char* FieldName) {
    return QV_PQ(PQfnumber)(Res, FieldName);
}
TPGOid TDsPostgreSQLAbstractPlainDriver::Ftype(PPGresult Res, int FieldNum) {
    return QV_PQ(PQftype)(Res, FieldNum);
}
int TDsPostgreSQLAbstractPlainDriver::Fsize(PPGresult Res, int FieldNum) {
    return QV_PQ(PQfsize)(Res, FieldNum);
}
int TDsPostgreSQLAbstractPlainDriver::Fmod(PPGresult Res, int FieldNum) {
    return QV_PQ(PQfmod)(Res, FieldNum);
}
const char* TDsPostgreSQLAbstractPlainDriver::CmdStatus(PPGresult Res) {
    return QV_PQ(PQcmdStatus)(Res);
}
TPGOid TDsPostgreSQLAbstractPlainDriver::OidValue(PPGresult Res) {
    return QV_PQ(PQoidValue)(Res);
}
const char* TDsPostgreSQLAbstractPlainDriver::OidStatus(PPGresult Res) {
    return QV_PQ(PQoidStatus)(Res);
}
const char* TDsPostgreSQLAbstractPlainDriver::CmdTuples(PPGresult Res) {
    return QV_PQ(PQcmdTuples)(Res);
}
// The pointer leads into the result's own memory and is valid until Clear. An SQL null reads as an
// empty string here, so Getisnull is needed to tell the two apart.
const char* TDsPostgreSQLAbstractPlainDriver::Getvalue(PPGresult Res, int TupNum, int FieldNum) {
    return QV_PQ(PQgetvalue)(Res, TupNum, FieldNum);
}
int TDsPostgreSQLAbstractPlainDriver::Getlength(PPGresult Res, int TupNum, int FieldNum) {
    return QV_PQ(PQgetlength)(Res, TupNum, FieldNum);
}
int TDsPostgreSQLAbstractPlainDriver::Getisnull(PPGresult Res, int TupNum, int FieldNum) {
    return QV_PQ(PQgetisnull)(Res, TupNum, FieldNum);
}
// Hands out the raw cell functions so that a caller reading many cells can skip the slot check on
// each one. The pointers are copies and are good only while the library stays loaded.
TDsPostgreSQLCellReaders TDsPostgreSQLAbstractPlainDriver::CellReaders() {
    const auto& api = API();
    // All three or none: with one of them missing the caller gets an empty set and need not cope
    // with a partial one.
    if (!api.PQgetvalue || !api.PQgetlength || !api.PQgetisnull) return {};
    return {api.PQgetvalue, api.PQgetlength, api.PQgetisnull};
}
void TDsPostgreSQLAbstractPlainDriver::Clear(PPGresult Res) { QV_PQ(PQclear)(Res); }
PPGresult TDsPostgreSQLAbstractPlainDriver::MakeEmptyPGresult(PPGconn Handle, int Status) {
    return QV_PQ(PQmakeEmptyPGresult)(Handle, Status);
}
// Large-object descriptors live within a transaction, so open, read or write, and close belong in
// the same one.
int TDsPostgreSQLAbstractPlainDriver::LoOpen(PPGconn Handle, TPGOid ObjId, int Mode) {
    return QV_PQ(lo_open)(Handle, ObjId, Mode);
}
int TDsPostgreSQLAbstractPlainDriver::LoClose(PPGconn Handle, int Fd) {
    return QV_PQ(lo_close)(Handle, Fd);
}
int TDsPostgreSQLAbstractPlainDriver::LoRead(PPGconn Handle, int Fd, char* Buffer,
                                             size_t Length) {
    return QV_PQ(lo_read)(Handle, Fd, Buffer, Length);
}
int TDsPostgreSQLAbstractPlainDriver::LoWrite(PPGconn Handle, int Fd, const char* Buffer,
                                              size_t Length) {
    return QV_PQ(lo_write)(Handle, Fd, Buffer, Length);
}
int TDsPostgreSQLAbstractPlainDriver::LoLseek(PPGconn Handle, int Fd, int Offset, int Whence) {
    return QV_PQ(lo_lseek)(Handle, Fd, Offset, Whence);
}
TPGOid TDsPostgreSQLAbstractPlainDriver::LoCreat(PPGconn Handle, int Mode) {
    return QV_PQ(lo_creat)(Handle, Mode);
}
int TDsPostgreSQLAbstractPlainDriver::LoTell(PPGconn Handle, int Fd) {
    return QV_PQ(lo_tell)(Handle, Fd);
}
int TDsPostgreSQLAbstractPlainDriver::LoUnlink(PPGconn Handle, TPGOid ObjId) {
    return QV_PQ(lo_unlink)(Handle, ObjId);
}
TPGOid TDsPostgreSQLAbstractPlainDriver::LoImport(PPGconn Handle, const char* FileName) {
    return QV_PQ(lo_import)(Handle, FileName);
}
int TDsPostgreSQLAbstractPlainDriver::LoExport(PPGconn Handle, TPGOid ObjId,
                                               const char* FileName) {
    return QV_PQ(lo_export)(Handle, ObjId, FileName);
}

// ---------------------------------------------------------------------------
// TDsPostgreSQL7PlainDriver

TDsPostgreSQL7PlainDriver::TDsPostgreSQL7PlainDriver()
    : TDsPostgreSQLAbstractPlainDriver(DsPlainPostgreSql7::LibraryLoader()) {}

std::string TDsPostgreSQL7PlainDriver::GetProtocol() { return "postgresql-7"; }

std::string TDsPostgreSQL7PlainDriver::GetDescription() {
    return "Native Plain Driver for PostgreSQL 7.x";
}

// Builds the whole literal, E prefix and apostrophes included, without the client library, as the
// 7.x table binds no escaping function; the connection is therefore not used. Printable ASCII
// other than the apostrophe and backslash is copied as it is, and an empty value gives E''.
std::string TDsPostgreSQL7PlainDriver::EscapeBytea(const std::string& Value, PPGconn) {
    static constexpr char Digits[] = "01234567";
    std::string result = "E'";
    // Room for E and the two apostrophes, which is exact when nothing is escaped; each escaped
    // byte takes five characters instead of one, and the string then grows.
    result.reserve(Value.size() + 3);
    for (const char ch : Value) {
        const auto byte = static_cast<uint8_t>(ch);
        if (byte < 32 || byte > 126 || byte == '\'' || byte == '\\') {
            // Appends two backslashes, since the value is parsed twice: the E'...' literal turns
            // them into one, and the bytea input then reads that one with the three octal digits.
            // Byte 200 has the digits 200 >> 6 = 3, (200 >> 3) & 7 = 1 and 200 & 7 = 0, and is
            // written as \\310.
            result += "\\\\";
            result += Digits[byte >> 6];
            result += Digits[(byte >> 3) & 7];
            result += Digits[byte & 7];
        } else {
            result += ch;
        }
    }
    result += '\'';
    return result;
}

// Decodes with the driver's own routine, because the 7.x table has no PQunescapeBytea.
std::string TDsPostgreSQL7PlainDriver::UnescapeBytea(const std::string& Value) {
    return UnquoteBinaryText(Value);
}

// The 7.x table does not bind PQresultErrorField, so the base method would meet a null slot;
// errors raised through this driver carry no SQLSTATE.
std::string TDsPostgreSQL7PlainDriver::ResultErrorField(PPGresult, int) { return std::string(); }

// ---------------------------------------------------------------------------
// TDsPostgreSQL8PlainDriver

TDsPostgreSQL8PlainDriver::TDsPostgreSQL8PlainDriver()
    : TDsPostgreSQLAbstractPlainDriver(DsPlainPostgreSql8::LibraryLoader()) {}

std::string TDsPostgreSQL8PlainDriver::GetProtocol() { return "postgresql-8"; }

std::string TDsPostgreSQL8PlainDriver::GetDescription() {
    return "Native Plain Driver for PostgreSQL 8.x";
}

// Gives -1, which is none of the client's status values, for a null handle or a missing function.
// The 7.x table lacks this entry, so that driver reports -1 throughout.
int TDsPostgreSQLAbstractPlainDriver::TransactionStatus(PPGconn Handle) {
    return Handle && API().PQtransactionStatus ? API().PQtransactionStatus(Handle) : -1;
}

bool TDsPostgreSQLAbstractPlainDriver::EscapeStringConn(PPGconn Handle, const std::string& Value,
                                                        std::string& Escaped) {
    if (!Handle || !API().PQescapeStringConn) return false;
    // Keeps Value.size() * 2 + 1 below from exceeding what a string can hold.
    if (Value.size() > (std::string().max_size() - 1) / 2) throw EDsSQLException(SUnknownError);
    // The client requires this size: each character may be doubled, and a terminating zero
    // follows. For a'b that is 7 bytes, of which a''b uses 4 before the zero.
    std::string buffer(Value.size() * 2 + 1, '\0');
    int error = 0;
    const size_t length =
        API().PQescapeStringConn(Handle, buffer.data(), Value.data(), Value.size(), &error);
    // The client sets the flag for text that is invalid in the connection's encoding. The output
    // is then dropped rather than put into a statement.
    if (error != 0) throw EDsSQLException(Format(SSQLError1, ErrorMessage(Handle)));
    // The returned length leaves out the terminating zero, so this cuts off both the zero and the
    // unused rest.
    buffer.resize(length);
    Escaped = std::move(buffer);
    return true;
}

// Lets the client escape the bytes and adds the apostrophes itself, with no E prefix, unlike the
// 7.x method.
std::string TDsPostgreSQL8PlainDriver::EscapeBytea(const std::string& Value, PPGconn Handle) {
    const auto* from = reinterpret_cast<const unsigned char*>(Value.data());
    size_t length = 0;
    // Prefers the variant that takes the connection, since the right number of backslashes depends
    // on that connection's string settings. Without a handle or that function, the older variant
    // does the work.
    unsigned char* escaped =
        API().PQescapeByteaConn && Handle
            ? API().PQescapeByteaConn(Handle, from, Value.size(), &length)
            : QV_PQ(PQescapeBytea)(from, Value.size(), &length);
    if (!escaped) throw EDsSQLException(Format(SSQLError1, ErrorMessage(Handle)));
    // The length counts the terminating zero.
    std::string text(reinterpret_cast<const char*>(escaped), length > 0 ? length - 1 : 0);
    // The client allocated this memory, so it has to go back through the client's own function,
    // after the copy above has been made.
    QV_PQ(PQfreemem)(escaped);
    return "'" + text + "'";
}

// Reverses the server's text form of binary data through the client library. The input is passed
// as a zero-terminated string, hence c_str(), while the output comes with a length.
std::string TDsPostgreSQL8PlainDriver::UnescapeBytea(const std::string& Value) {
    size_t length = 0;
    unsigned char* bytes =
        QV_PQ(PQunescapeBytea)(reinterpret_cast<const unsigned char*>(Value.c_str()), &length);
    // With no buffer returned there is nothing to copy or free, and the result is an empty string.
    if (!bytes) return std::string();
    // Uses the length because decoded data may hold zero bytes, at which a plain C string copy
    // would stop.
    std::string result(reinterpret_cast<const char*>(bytes), length);
    QV_PQ(PQfreemem)(bytes);
    return result;
}
