// Routines the SQLite driver's connection, statements, result sets and
// metadata share: the one error check, the mapping from declared column types
// to SQL types, and the text forms in which binary values and moments are
// stored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/sqlite/DsPlainSqLiteDriver.h"

// Releases ErrorMessage (a text of the library, may be null) with the plain
// driver's FreeMem. Codes 0, 100 and 101 pass; any other raises
// EDsSQLException with that code and "SQL Error: <message>" after logging it,
// the message being the library's text trimmed, or ErrorString of the code
// when the library gave none.
void CheckSQLiteError(const IDsSQLitePlainDriverPtr& PlainDriver, int ErrorCode,
                      char* ErrorMessage, TDsLoggingCategory LogCategory,
                      const std::string& LogMessage);

// The SQL type of a declared column type such as "VARCHAR(30)" or
// "NUMERIC(10,2)", with its precision and scale (0 when not given). An
// integer type with a precision is narrowed by it; a text without size gets
// precision 255; anything unknown, the empty text included, is a string.
TDsSQLType ConvertSQLiteTypeToSQLType(const std::string& TypeName, int32_t& Precision,
                                      int32_t& Scale);

// A binary value as a quoted SQL literal: a zero byte becomes "%0", "%"
// becomes "%%" and "'" becomes "''".
std::string EncodeSQLiteBinary(std::string_view Value);
// The bytes of a stored text (without quotes): "%0" gives a zero byte, "%"
// and any other character gives that character.
std::string DecodeSQLiteBinary(std::string_view Value);

// The text a date (Type stDate), time (stTime) or time stamp (any other) is
// written as, without quotes: "yyyy-mm-dd", "hh:nn:ss" or
// "yyyy-mm-dd hh:nn:ss", a time with its milliseconds (".zzz") where it has
// any.
std::string SQLiteMomentText(TDsSQLType Type, TDateTime Value);
