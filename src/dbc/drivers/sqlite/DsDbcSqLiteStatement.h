// The SQLite driver's statements: a query is compiled into a VM and its rows
// are read at once into a cached result set (a forward-only read-only one
// is read as the VM steps); an update runs through the
// one-shot execute call; the prepared statement pastes every parameter into
// the SQL text as an SQLite literal (the library binds no parameters here).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsDbcStatement.h"
#include "dbc/drivers/sqlite/DsPlainSqLiteDriver.h"

class TDsSQLiteResultSet;

// Every statement runs on the connection's handle of the moment, so a
// statement made before the connection was closed and opened again still
// works. Library errors raise EDsSQLException "SQL Error: %s" with the
// library's code and its message, which names the table or column at fault.
class TDsSQLiteStatement : public TDsAbstractStatement {
public:
    TDsSQLiteStatement(const IDsSQLitePlainDriverPtr& PlainDriver, Psqlite Handle,
                       const TStrings* Info, const IDsConnectionPtr& Connection);

    // A scroll-insensitive cached result set over every row (also for a
    // statement that returns no columns); its concurrency is the statement's.
    // A forward-only, read-only statement gets the native result set, read
    // from the VM as it steps (see IDsSQLiteConnection::TakeStreamingRows).
    IDsResultSetPtr ExecuteQuery(const std::string& SQL) override;
    // The library's change count. In auto-commit mode the connection's
    // transaction (one is kept open at an isolation level) is committed
    // after the statement, as on the other drivers: else what it changed
    // would wait for a commit no auto-commit caller makes, and go when the
    // connection closes.
    int32_t ExecuteUpdate(const std::string& SQL) override;
    // True when the statement has result columns (the result set is then
    // GetResultSet), false with the change count as update count, committed
    // in auto-commit mode as ExecuteUpdate is.
    bool Execute(const std::string& SQL) override;
    // Closes the result sets still read from their VMs too, so that the
    // read they hold on the file ends with the statement.
    void Close() override;

private:
    // Compiles SQL and steps it once; the VM is released when stepping fails.
    Psqlite_vm CompileAndStep(const std::string& SQL, int& ColumnCount,
                              TDsSQLiteTextArray& ColumnNames, TDsSQLiteTextArray& Values);
    IDsResultSetPtr CreateResultSet(const std::string& SQL, Psqlite_vm VM, int ColumnCount,
                                    TDsSQLiteTextArray ColumnNames, TDsSQLiteTextArray Values);
    Psqlite GetHandle();
    // CheckSQLiteError for the statement's Code; a failure that ended the
    // connection's transaction (IDsSQLiteConnection::NoteFailedStatement)
    // says so after the library's message.
    void CheckStatementError(int Code, char* ErrorMessage, TDsLoggingCategory Category,
                             const std::string& LogMessage);
    // Before another statement runs: the connection's result sets read
    // from their VMs take their remaining rows.
    void TakeStreamingRows();
    // Commits the connection's transaction when it is in auto-commit mode
    // (nothing at tiNone, where the library stores each statement).
    void CommitIfAutoCommit();

    Psqlite FHandle;
    IDsSQLitePlainDriverPtr FPlainDriver;
    // The result sets of this statement read from their VMs.
    std::vector<std::weak_ptr<TDsSQLiteResultSet>> FStreams;
};

// Parameter literals: NULL, 'Y' / 'N' for booleans, numbers bare with "." as
// decimal point, dates 'yyyy-mm-dd', times 'hh:mm:ss', timestamps
// 'yyyy-mm-dd hh:mm:ss', texts quoted and escaped by the connection, text
// streams likewise (NULL when empty), binary streams by EncodeSQLiteBinary
// (NULL when empty); on SQLite 3 a text or bytes value with a zero byte goes
// as a blob literal X'...', a text one cast back to text. Fewer values than
// "?" raise "Input parameter count is less then expected".
class TDsSQLitePreparedStatement : public TDsEmulatedPreparedStatement {
public:
    TDsSQLitePreparedStatement(const IDsSQLitePlainDriverPtr& PlainDriver, Psqlite Handle,
                               const std::string& SQL, const TStrings* Info,
                               const IDsConnectionPtr& Connection);

protected:
    IDsStatementPtr CreateExecStatement() override;
    std::string PrepareSQLParam(int32_t ParamIndex) override;

private:
    // Value quoted and escaped, or, holding a zero byte, as a blob literal.
    std::string TextLiteral(const std::string& Value, bool Bytes);

    Psqlite FHandle;
    IDsSQLitePlainDriverPtr FPlainDriver;
};
