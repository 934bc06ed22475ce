/*
 * Runs SQL text on a SQLite connection, giving back rows or a change count, and writes the values
 * of prepared parameters as SQL literals. A query is compiled and stepped once by CompileAndStep;
 * CreateResultSet then either leaves the VM open and reads it as the caller moves, or copies all
 * its rows into a scrollable cache. Before a new statement is compiled or executed, the connection
 * is told to have open streams take their remaining rows. Statements without columns have their
 * change count read and then pass through CommitIfAutoCommit. The prepared statement puts its
 * values into the text through PrepareSQLParam and supplies a TDsSQLiteStatement to run it.
 */
#include "dbc/drivers/sqlite/DsDbcSqLiteStatement.h"

#include <cmath>

#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDecimal.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/sqlite/DsDbcSqLite.h"
#include "dbc/drivers/sqlite/DsDbcSqLiteResultSet.h"
#include "dbc/drivers/sqlite/DsDbcSqLiteUtils.h"
#include "rtl/DateUtils.h"

namespace {

// The value as it is stored, in single quotes, whatever the program's
// settings; a time keeps its milliseconds.
std::string QuotedDateTime(TDsSQLType Type, TDateTime Value) { return "'" + SQLiteMomentText(Type, Value) + "'"; }

// Value as a blob literal of its bytes in hex.
std::string HexLiteral(std::string_view Value) { return "X'" + BytesToHex(Value) + "'"; }

// A float as the library reads it: an infinity as a number beyond the
// largest double; not a number is kept as NULL by the library anyway.
std::string FloatLiteral(long double Value) {
    if (std::isnan(Value)) return "NULL";
    // The largest double is about 1.8e308, so the library reads 9e999 as infinity; SQL has no
    // literal for infinity itself.
    if (std::isinf(Value)) return Value > 0 ? "9e999" : "-9e999";
    return FloatToExactSqlStr(Value);
}

}  // namespace

// ---------------------------------------------------------------------------
// TDsSQLiteStatement

TDsSQLiteStatement::TDsSQLiteStatement(const IDsSQLitePlainDriverPtr& PlainDriver, Psqlite Handle,
                                       const TStrings* Info, const IDsConnectionPtr& Connection)
    : TDsAbstractStatement(Connection, Info), FHandle(Handle), FPlainDriver(PlainDriver) {
    FResultSetType = rtScrollInsensitive;
}

// The connection is asked on each call, so its present handle is used; the handle given at
// construction serves only when the connection is null or not a SQLite one.
Psqlite TDsSQLiteStatement::GetHandle() {
    if (auto connection = std::dynamic_pointer_cast<IDsSQLiteConnection>(FConnection))
        return connection->GetConnectionHandle();
    return FHandle;
}

void TDsSQLiteStatement::TakeStreamingRows() {
    if (auto connection = std::dynamic_pointer_cast<IDsSQLiteConnection>(FConnection)) connection->TakeStreamingRows();
}

// Raises the library's error for a failed Code. When the connection answers true to
// NoteFailedStatement, the message also says that the transaction was rolled back.
void TDsSQLiteStatement::CheckStatementError(int Code, char* ErrorMessage, TDsLoggingCategory Category,
                                             const std::string& LogMessage) {
    const bool failed = Code != SQLiteResultOk && Code != SQLiteResultRow && Code != SQLiteResultDone;
    // Left null for a code that is no failure, so that the test below stops before
    // NoteFailedStatement: the connection hears of failures only.
    const auto connection = failed ? std::dynamic_pointer_cast<IDsSQLiteConnection>(FConnection) : nullptr;
    if (!connection || !connection->NoteFailedStatement()) {
        CheckSQLiteError(FPlainDriver, Code, ErrorMessage, Category, LogMessage);
        return;
    }
    try {
        CheckSQLiteError(FPlainDriver, Code, ErrorMessage, Category, LogMessage);
    } catch (const EDsSQLException& E) {
        // Keeps the error code and lengthens the text: "X" becomes "X. " followed by the rollback
        // message.
        throw EDsSQLException(E.GetErrorCode(), std::string(E.what()) + ". " + STransactionRolledBack);
    }
}

// Returns a VM that has already made its first step, so Values holds the first row if there is
// one. The caller owns the VM and must finalize it or pass it to CreateResultSet; when this method
// throws after compiling, the VM is already released.
Psqlite_vm TDsSQLiteStatement::CompileAndStep(const std::string& SQL, int& ColumnCount,
                                              TDsSQLiteTextArray& ColumnNames,
                                              TDsSQLiteTextArray& Values) {
    RefuseZeroByteInStatement(SQL);
    // Must come before the compile and step: a stream still reading its VM would otherwise see
    // what this statement changes, instead of what its own query found.
    TakeStreamingRows();
    NoteStatementRun(FConnection.get(), SQL);
    Psqlite_vm vm = nullptr;
    const char* tail = nullptr;
    char* errorMessage = nullptr;
    int code = FPlainDriver->Compile(GetHandle(), SQL.c_str(), static_cast<int>(SQL.size()), tail,
                                     vm, errorMessage);
    CheckStatementError(code, errorMessage, lcExecute, SQL);
    DriverManager()->LogMessage(lcExecute, FPlainDriver->GetProtocol(), SQL);

    ColumnCount = 0;
    // From here on a compiled VM exists that no object owns, so any exception has to finalize it
    // before going on.
    try {
        code = FPlainDriver->Step(vm, ColumnCount, Values, ColumnNames);
        const bool failed = code != SQLiteResultRow && code != SQLiteResultDone;
        // The library's message is fetched here, before the handler finalizes the VM, and only for
        // a failure; a row or a normal end passes null.
        CheckStatementError(code, failed ? FPlainDriver->LastErrorMessage(GetHandle()) : nullptr, lcOther, "FETCH");
    } catch (...) {
        char* finalizeMessage = nullptr;
        // The result code is dropped, since the first error is the one to report, but a message
        // that comes with it still has to be freed.
        FPlainDriver->Finalize(vm, finalizeMessage);
        if (finalizeMessage) FPlainDriver->FreeMem(finalizeMessage);
        throw;
    }
    return vm;
}

// Takes over VM in every case: the result set releases it later, or it is finalized here when the
// result set cannot be built.
IDsResultSetPtr TDsSQLiteStatement::CreateResultSet(const std::string& SQL, Psqlite_vm VM,
                                                    int ColumnCount,
                                                    TDsSQLiteTextArray ColumnNames,
                                                    TDsSQLiteTextArray Values) {
    std::shared_ptr<TDsSQLiteResultSet> native;
    try {
        native = std::make_shared<TDsSQLiteResultSet>(FPlainDriver, As<IDsStatement>(), SQL,
                                                      GetHandle(), VM, ColumnCount,
                                                      std::move(ColumnNames), std::move(Values));
    } catch (...) {
        // The destructor of an object whose constructor threw does not run, so nothing else would
        // release the VM.
        char* errorMessage = nullptr;
        FPlainDriver->Finalize(VM, errorMessage);
        if (errorMessage) FPlainDriver->FreeMem(errorMessage);
        throw;
    }
    // The native reader refuses an updatable concurrency; the one the caller asked for is set on
    // the cache further down.
    native->SetConcurrency(rcReadOnly);
    // A forward-only read is read straight from the VM as it steps, where
    // the library reads typed cells; other statements on the connection
    // have it take its remaining rows first.
    if (FResultSetType == rtForwardOnly && FResultSetConcurrency == rcReadOnly && FPlainDriver->HasTypedColumns()) {
        // A stream has to be registered with a SQLite connection, which is how other statements
        // reach it. Without such a connection the rows go into the cache as below.
        if (auto connection = std::dynamic_pointer_cast<IDsSQLiteConnection>(FConnection)) {
            // Has to be called before the first Next, so it is done before the caller gets the
            // result set.
            native->ReadAsCache();
            connection->AddStreamingResultSet(native);
            // Result sets the caller has let go are dropped at each addition, so a statement run
            // many times does not pile up dead entries.
            std::erase_if(FStreams, [](const std::weak_ptr<TDsSQLiteResultSet>& Stream) { return Stream.expired(); });
            FStreams.push_back(native);
            return native;
        }
    }
    // Changes made in the cached rows are posted through this resolver, which needs the native
    // metadata.
    auto resolver = std::make_shared<TDsSQLiteCachedResolver>(
        FPlainDriver, GetHandle(), As<IDsStatement>(), native->GetMetadata());
    auto cached = std::make_shared<TDsCachedResultSet>(native, SQL, resolver);
    cached->SetType(rtScrollInsensitive);
    // Every row is read now, so the VM is released before the caller sees
    // the result.
    cached->Last();
    // Goes back before the first row, so that the caller's first Next gives row one.
    cached->BeforeFirst();
    cached->SetConcurrency(FResultSetConcurrency);
    return cached;
}

// Builds a result set whatever the column count, unlike Execute, and commits nothing itself:
// ending the read transaction is left to the result set.
IDsResultSetPtr TDsSQLiteStatement::ExecuteQuery(const std::string& SQL) {
    int columnCount = 0;
    TDsSQLiteTextArray columnNames, values;
    Psqlite_vm vm = CompileAndStep(SQL, columnCount, columnNames, values);
    return CreateResultSet(SQL, vm, columnCount, std::move(columnNames), std::move(values));
}

// Runs the text in one call, with no VM to step or release; no row callback is passed, so any rows
// are ignored.
int32_t TDsSQLiteStatement::ExecuteUpdate(const std::string& SQL) {
    RefuseZeroByteInStatement(SQL);
    TakeStreamingRows();
    NoteStatementRun(FConnection.get(), SQL);
    const Psqlite handle = GetHandle();
    char* errorMessage = nullptr;
    const int code = FPlainDriver->Execute(handle, SQL.c_str(), nullptr, nullptr, errorMessage);
    CheckStatementError(code, errorMessage, lcExecute, SQL);
    DriverManager()->LogMessage(lcExecute, FPlainDriver->GetProtocol(), SQL);
    // Read before the commit, so that nothing run on the handle for the commit comes between the
    // statement and its count.
    FLastUpdateCount = FPlainDriver->Changes(handle);
    CommitIfAutoCommit();
    return FLastUpdateCount;
}

// Returns true with a result set when the statement has columns, and false with an update count
// when it has none. The columns decide, not the rows: a SELECT that finds nothing still has
// columns.
bool TDsSQLiteStatement::Execute(const std::string& SQL) {
    int columnCount = 0;
    TDsSQLiteTextArray columnNames, values;
    Psqlite_vm vm = CompileAndStep(SQL, columnCount, columnNames, values);
    if (columnCount != 0) {
        SetLastResultSet(
            CreateResultSet(SQL, vm, columnCount, std::move(columnNames), std::move(values)));
        return true;
    }
    SetLastResultSet(nullptr);
    FLastUpdateCount = FPlainDriver->Changes(GetHandle());
    char* errorMessage = nullptr;
    // Finalized before the commit, so that this call's own VM is no longer open on the connection
    // when the transaction ends.
    const int code = FPlainDriver->Finalize(vm, errorMessage);
    CheckSQLiteError(FPlainDriver, code, errorMessage, lcOther, "Finalize SQLite VM");
    CommitIfAutoCommit();
    return false;
}

// Closes the streams still alive before the base closes the statement they read for. FStreams
// holds weak pointers because each stream is given this statement; strong ones could keep both
// alive in a ring.
void TDsSQLiteStatement::Close() {
    std::vector<std::weak_ptr<TDsSQLiteResultSet>> streams;
    // The list is emptied first, so the loop walks a local copy that nothing done by a closing
    // result set can alter.
    streams.swap(FStreams);
    for (const std::weak_ptr<TDsSQLiteResultSet>& stream : streams)
        if (std::shared_ptr<TDsSQLiteResultSet> resultSet = stream.lock()) resultSet->Close();
    TDsAbstractStatement::Close();
}

// Called after a successful change. The connection is told through KeepTransaction in either mode
// and before any commit; the commit itself follows only in auto-commit mode.
void TDsSQLiteStatement::CommitIfAutoCommit() {
    if (const auto connection = std::dynamic_pointer_cast<IDsSQLiteConnection>(FConnection))
        connection->KeepTransaction();
    if (FConnection && FConnection->GetAutoCommit()) FConnection->Commit();
}

// ---------------------------------------------------------------------------
// TDsSQLitePreparedStatement

TDsSQLitePreparedStatement::TDsSQLitePreparedStatement(const IDsSQLitePlainDriverPtr& PlainDriver,
                                                       Psqlite Handle, const std::string& SQL,
                                                       const TStrings* Info,
                                                       const IDsConnectionPtr& Connection)
    : TDsEmulatedPreparedStatement(Connection, SQL, Info),
      FHandle(Handle),
      FPlainDriver(PlainDriver) {
    // Starts as forward-only, the type CreateResultSet asks for before it reads straight from the
    // VM; TDsSQLiteStatement starts as scrollable instead.
    FResultSetType = rtForwardOnly;
}

IDsStatementPtr TDsSQLitePreparedStatement::CreateExecStatement() {
    return std::make_shared<TDsSQLiteStatement>(FPlainDriver, FHandle, GetParameters(),
                                                GetConnection());
}

// Gives the SQL text that stands for one parameter. Null is settled first, whatever the declared
// type; after that the declared type, not the kind of the value, picks the literal. ParamIndex is
// used directly on FInParamTypes and must lie within it.
std::string TDsSQLitePreparedStatement::PrepareSQLParam(int32_t ParamIndex) {
    const TDsVariant& value = InParamValue(ParamIndex);
    const size_t index = static_cast<size_t>(ParamIndex);
    if (DefaultVariantManager()->IsNull(value)) return "NULL";

    const IDsVariantManagerPtr& soft = SoftVariantManager();
    switch (FInParamTypes[index]) {
        case stBoolean:
            // The same 'Y' and 'N' texts that the result set counts as an exactly held truth
            // value.
            return soft->GetAsBoolean(value) ? "'Y'" : "'N'";
        case stByte:
        case stShort:
        case stInteger:
        case stLong:
            return IntToStr(soft->GetAsInteger(value));
        case stBigDecimal:
            // A decimal given by its text goes as that number, every digit.
            if (value.Kind == vtString) return DecimalParamText(value.StringValue);
            return FloatLiteral(soft->GetAsFloat(value));
        case stFloat:
        case stDouble:
            return FloatLiteral(soft->GetAsFloat(value));
        case stDate:
            return QuotedDateTime(stDate, soft->GetAsDateTime(value));
        case stTime:
            return QuotedDateTime(stTime, soft->GetAsDateTime(value));
        case stTimestamp:
            return QuotedDateTime(stTimestamp, soft->GetAsDateTime(value));
        case stAsciiStream:
        case stUnicodeStream:
        case stBinaryStream: {
            auto blob = std::dynamic_pointer_cast<IDsBlob>(soft->GetAsInterface(value));
            // A value that is no blob object is written as NULL, and so is an empty blob.
            if (!blob || blob->IsEmpty()) return "NULL";
            // Goes in as the driver's escaped text, which GetBinaryStream and GetBlob decode
            // again; stBytes below goes as a real blob, which the result set takes as stored.
            if (FInParamTypes[index] == stBinaryStream) return EncodeSQLiteBinary(blob->GetString());
            return TextLiteral(blob->GetString(), false);
        }
        case stBytes:
            // As a blob, which the library compares equal to a stored blob
            // only (a quoted text never is); 2.8 keeps no blobs.
            if (FPlainDriver->GetProtocol() == "sqlite-3") return HexLiteral(soft->GetAsString(value));
            return TextLiteral(soft->GetAsString(value), true);
        case stString:
        default:
            // Wide texts and values of unknown type go as their text too:
            // every value reaches the library quoted and escaped.
            return TextLiteral(soft->GetAsString(value), false);
    }
}

// Example: the three bytes a, zero, b become CAST(X'610062' AS TEXT), or X'610062' alone when
// Bytes is set. Without the cast the library would store a blob, which never compares equal to a
// text. A value with no zero byte is quoted and escaped, whatever Bytes says.
std::string TDsSQLitePreparedStatement::TextLiteral(const std::string& Value, bool Bytes) {
    // The library reads a statement to its first zero byte, and a quoted
    // literal has no escape for one: such a value goes by its bytes, a text
    // cast back to text (the typed library keeps zero bytes inside values).
    if (Value.find('\0') != std::string::npos && FPlainDriver->GetProtocol() == "sqlite-3")
        return Bytes ? HexLiteral(Value) : "CAST(" + HexLiteral(Value) + " AS TEXT)";
    return QuotedEscaped(Value);
}
