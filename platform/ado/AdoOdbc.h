// The ODBC side of the data-access object layer, shared by its units only:
// the handles, the fetched rows of a result and the calls that turn ODBC
// answers into the layer's types.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ado/Ado.h"

// The one environment handle of the process, made on first use.
struct TOdbcEnvironment {
    SQLHENV Handle = SQL_NULL_HENV;
    TOdbcEnvironment();
    ~TOdbcEnvironment();
    static const std::shared_ptr<TOdbcEnvironment>& Get();
};

struct TOdbcStatement;

struct TOdbcConnectionState {
    std::shared_ptr<TOdbcEnvironment> Environment;
    SQLHDBC Handle = SQL_NULL_HDBC;
    bool Connected = false;
    Errors* ErrorList = nullptr;
    // The statement whose further results may still wait on the server. A
    // server answers one command at a time, so before anything else is sent
    // they are discarded (the statement's recordsets then have no next one).
    std::weak_ptr<TOdbcStatement> Pending;
    void ReleasePending(const TOdbcStatement* Keep = nullptr);
    ~TOdbcConnectionState();
};

// A parameter value bound for one execution; the buffer lives as long as the
// statement may read or write it.
struct TBoundParameter {
    std::string Buffer;
    SQLLEN Indicator = 0;
    SQLSMALLINT CType = SQL_C_CHAR;
    int32_t AdoType = adEmpty;
};

struct TOdbcStatement {
    std::shared_ptr<TOdbcConnectionState> Connection;
    SQLHSTMT Handle = SQL_NULL_HSTMT;
    std::vector<TBoundParameter> Bound;
    // Counts the executions; a recordset reads further results only of the
    // execution it came from.
    uint64_t Generation = 0;
    explicit TOdbcStatement(const std::shared_ptr<TOdbcConnectionState>& Connection);
    ~TOdbcStatement();
};

struct TColumnData {
    std::string Name;
    int32_t Type = adVarChar;
    int32_t DefinedSize = 0;
    // The places after the point of a decimal column (of a second, for a
    // time or time stamp column).
    int32_t NumericScale = 0;
    uint32_t Flags = 0;
    Properties Props;
};

// The columns and the rows of one result.
struct TRowsetData {
    std::vector<TColumnData> Columns;
    std::vector<std::vector<Variant>> Rows;
    // The column of a name (letter case ignored), -1 when none.
    int32_t Find(const std::string& Name) const;
};

// Raises EOleException from the diagnostic records of the handle (also kept
// in Target when not null). Call only after a failed ODBC call.
[[noreturn]] void RaiseOdbcError(SQLSMALLINT HandleType, SQLHANDLE Handle, Errors* Target,
                                 const std::string& Fallback);
// Raises for a failed ODBC result (SQL_NO_DATA counts as success).
void CheckOdbc(SQLRETURN Result, SQLSMALLINT HandleType, SQLHANDLE Handle, Errors* Target,
               const std::string& Fallback);
inline void CheckStatement(SQLRETURN Result, TOdbcStatement& Statement, const std::string& Text) {
    CheckOdbc(Result, SQL_HANDLE_STMT, Statement.Handle, Statement.Connection->ErrorList, Text);
}

// The data type of an ODBC SQL type.
int32_t OdbcTypeToAdoType(SQLSMALLINT SqlType, bool Unsigned);
// The ODBC SQL type a parameter of the data type is sent as.
SQLSMALLINT AdoTypeToOdbcType(int32_t AdoType);

// The rows of the statement's current result (at most MaxRecords when
// positive); null when the result has no columns.
std::shared_ptr<TRowsetData> FetchResult(TOdbcStatement& Statement, int32_t MaxRecords);

// The most bytes one value may hold; a longer one raises.
constexpr size_t MaxValueBytes = 256u * 1024u * 1024u;

// The rows of a schema rowset.
std::shared_ptr<TRowsetData> FetchSchemaRowset(Connection15& Connection, int32_t Schema,
                                               const std::vector<Variant>& Restrictions);
// The schema rowsets the provider serves, with their restriction masks.
const std::vector<DBSCHEMAINFO>& SupportedSchemaRowsets();
