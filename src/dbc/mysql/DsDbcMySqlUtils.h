// Routines the MySQL driver's connection, statements, result sets and
// metadata share: the error check that turns a client error into an SQL
// exception (silenced per thread while probing), version decoding, and the
// mappings from MySQL column types to SQL types.
#pragma once

#include <cstdint>
#include <string>

#include "dbc/DsDbcIntfs.h"
#include "dbc/mysql/DsPlainMySqlDriver.h"

// Raised instead of EDsSQLException while the calling thread's errors are
// silenced; a silent exception is never shown to the user.
// It keeps the client's error number.
class EDsMySQLSilentException : public EAbort {
public:
    using EAbort::EAbort;
    EDsMySQLSilentException(const std::string& Msg, int32_t ErrorCode) : EAbort(Msg), FErrorCode(ErrorCode) {}
    int32_t GetErrorCode() const { return FErrorCode; }

private:
    int32_t FErrorCode = -1;
};

// Raise / lower the calling thread's silent-error counter by one.
void EnterSilentMySQLError();
void LeaveSilentMySQLError();

// While one lives, the calling thread's errors are raised as errors again,
// also inside a silenced part: for a failure that belongs to another
// command than the one silenced (a streamed result read through first).
class TAudibleMySQLErrors {
public:
    TAudibleMySQLErrors();
    ~TAudibleMySQLErrors();
    TAudibleMySQLErrors(const TAudibleMySQLErrors&) = delete;
    TAudibleMySQLErrors& operator=(const TAudibleMySQLErrors&) = delete;

private:
    int32_t FSilenced;
};

// Nothing when the client reports no error for Handle. Otherwise raises
// EDsSQLException (the client's error number, "SQL Error: <message>") after
// logging it with Category and LogMessage, or, while the thread's errors are
// silenced, EDsMySQLSilentException with the same text and no log.
void CheckMySQLError(const IDsMySQLPlainDriverPtr& PlainDriver, PMYSQL Handle,
                     TDsLoggingCategory Category, const std::string& LogMessage);

// The client's encoding: 50045 is 5.0.45.
// Whether Name has the form of a character-set name (letters, digits and
// "_"); the server tells whether it knows it.
bool IsMySQLCharacterSetName(const std::string& Name);

// The most bytes one character takes in the character set a result column
// is sent in, from the column's character-set number (its collation's
// number): 4 for utf8mb4, 3 for utf8mb3, 1 for bytes (63) and for the
// one-byte sets. The server gives a text column's length as its characters
// times this. An unknown number gives 1.
unsigned int MySQLCharsetMaxBytes(unsigned int CharsetNr);

void DecodeMySQLVersion(int32_t Version, int32_t& Major, int32_t& Minor, int32_t& Sub);
// The database layer's encoding of a client version: 50045 gives 5000045.
int32_t ConvertMySQLVersion(int32_t Version);

// The SQL type of a result column from its field description; Flags are the
// field's flags. An unknown type code raises Exception "Unknown MySQL data type!".
TDsSQLType ConvertMySQLHandleToSQLType(const IDsMySQLPlainDriverPtr& PlainDriver,
                                       PMYSQL_FIELD Field, unsigned int Flags);
// The SQL type of a table column from the "Type" text of SHOW COLUMNS
// (TypeNameFull) and its part before "(" (TypeName). An unknown type raises
// Exception "Unknown MySQL data type!".
TDsSQLType ConvertMySQLTypeToSQLType(const std::string& TypeName,
                                     const std::string& TypeNameFull);
