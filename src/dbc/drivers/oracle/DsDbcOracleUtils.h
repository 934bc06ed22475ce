// Routines the Oracle driver's connection, statements, result sets and blobs
// share: the one translation of OCI statuses into errors, the variable
// buffers through which parameters and result columns travel, the handle,
// prepare and execute helpers, and the type mapping of catalogue names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/oracle/DsPlainOracleDriver.h"

class IDsOracleConnection;

// Every status but OCI_SUCCESS raises EDsSQLException "SQL Error: %s" after
// logging it: the library's code and text for OCI_ERROR (OCIErrorGet), the
// status's name for the other known statuses, and "OCI status %d" for a
// status the library explains no further, so no failure passes silently.
void CheckOracleError(const IDsOraclePlainDriverPtr& PlainDriver, OCIHandle* ErrorHandle,
                      sword Status, TDsLoggingCategory LogCategory, const std::string& LogMessage);

// One parameter or result column. OCI keeps the addresses of Buffer,
// Indicator and the handle fields, so a variable never moves while its
// statement lives (the block holds each one on the heap).
struct TDsOracleVar {
    OCIHandle* ParamHandle = nullptr;
    OCIHandle* DefineHandle = nullptr;
    OCIHandle* BindHandle = nullptr;
    // The value buffer (BufferLength bytes); null when there is none.
    void* Data = nullptr;
    ub2 ServerType = 0;
    ub2 DataSize = 0;
    int32_t BufferLength = 0;
    int32_t Precision = 0;
    int32_t Scale = 0;
    TDsSQLType SQLType = stUnknown;
    ub2 ExternalType = 0;
    sb2 Indicator = 0;
    // The length of a fetched value, as the library wrote it (a text's
    // without its terminating zero).
    ub2 ReturnedLength = 0;
    // A LOB parameter's temporary large object during one execution.
    IDsBlobPtr Blob;
    std::vector<char> Buffer;
};

// The variables of one statement or result set, numbered from 1.
class TDsOracleVarBlock {
public:
    explicit TDsOracleVarBlock(uint32_t Count);
    uint32_t GetCount() const { return static_cast<uint32_t>(FVars.size()); }
    TDsOracleVar& operator[](uint32_t Number) { return *FVars[Number - 1]; }

private:
    std::vector<std::unique_ptr<TDsOracleVar>> FVars;
};
using TDsOracleVarBlockPtr = std::unique_ptr<TDsOracleVarBlock>;

void AllocateOracleHandles(const IDsOraclePlainDriverPtr& PlainDriver,
                           IDsOracleConnection& Connection, OCIHandle*& StatementHandle,
                           OCIHandle*& ErrorHandle);
void FreeOracleHandles(const IDsOraclePlainDriverPtr& PlainDriver, OCIHandle*& StatementHandle,
                       OCIHandle*& ErrorHandle);
void PrepareOracleSQL(const IDsOraclePlainDriverPtr& PlainDriver, const std::string& SQL,
                      OCIHandle* StatementHandle, OCIHandle* ErrorHandle);
void ExecuteOracleSQL(const IDsOraclePlainDriverPtr& PlainDriver, IDsOracleConnection& Connection,
                      const std::string& SQL, OCIHandle* StatementHandle, OCIHandle* ErrorHandle);
int32_t GetOracleRowCount(const IDsOraclePlainDriverPtr& PlainDriver, OCIHandle* StatementHandle,
                          OCIHandle* ErrorHandle);
// The statement type (OCI_STMT_SELECT ...) of a prepared statement.
ub2 GetOracleStatementType(const IDsOraclePlainDriverPtr& PlainDriver, OCIHandle* StatementHandle,
                           OCIHandle* ErrorHandle);
// The native result set over the handles, wrapped in an updatable cached
// result set when the statement asks for an updatable or scrollable one.
// OwnsHandles: the result set frees the handles when it closes.
IDsResultSetPtr OpenOracleResultSet(const IDsOraclePlainDriverPtr& PlainDriver,
                                    const IDsStatementPtr& Statement, const std::string& SQL,
                                    OCIHandle* StatementHandle, OCIHandle* ErrorHandle,
                                    bool OwnsHandles);

// Sizes the variable's buffer for SQLType and the external type asked for
// (Long values take 8-byte integers; Boolean, BigDecimal and UnicodeString
// travel as text, Bytes as binary, stream types as LOBs or long values);
// LOB and timestamp cells get a descriptor.
void SetupOracleVar(const IDsOraclePlainDriverPtr& PlainDriver, IDsOracleConnection& Connection,
                    TDsOracleVar& Variable, TDsSQLType SQLType, ub2 ExternalType, ub2 DataSize);
// Binds parameter Number of the statement to its variable's buffer.
void BindOracleVar(const IDsOraclePlainDriverPtr& PlainDriver, OCIHandle* StatementHandle,
                   OCIHandle* ErrorHandle, uint32_t Number, TDsOracleVar& Variable,
                   const std::string& LogMessage);
// Writes the parameter values into the buffers before an execution. A value
// longer than its buffer gets a buffer of its size, bound again.
void FillOracleVars(const IDsOraclePlainDriverPtr& PlainDriver,
                    const std::shared_ptr<IDsOracleConnection>& Connection,
                    OCIHandle* StatementHandle, OCIHandle* ErrorHandle,
                    const std::vector<TDsVariant>& Values, TDsOracleVarBlock& Block);
// Releases the temporary large objects of the last execution.
void ResetOracleVars(TDsOracleVarBlock& Block);
// Frees the descriptors of every variable and the block.
void FreeOracleVars(const IDsOraclePlainDriverPtr& PlainDriver, TDsOracleVarBlockPtr& Block);

// The SQL type of a catalogue type name ("VARCHAR2", "NUMBER" with its
// precision and scale, ...).
// The SQL type of a column by its type name, precision and scale (the
// scale OracleFloatScale when the catalogue has none).
TDsSQLType OracleTypeNameToSQLType(const std::string& TypeName, int32_t Precision, int32_t Scale);
// The scale a NUMBER without one is described with.
constexpr int32_t OracleFloatScale = -127;
// The SQL type of a NUMBER column of this precision and scale.
TDsSQLType OracleNumberToSQLType(int32_t Precision, int32_t Scale);
