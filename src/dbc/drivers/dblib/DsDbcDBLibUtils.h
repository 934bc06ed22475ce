// Type mappings and value texts of the DB-Library driver.
#pragma once

#include <cstdint>
#include <string>

#include "dbc/DsDbcIntfs.h"

// The SQL type of a column of a DB-Library type code (stUnknown for codes
// the driver does not read).
TDsSQLType ConvertDBLibTypeToSqlType(int Type);
// The DB-Library type code a parameter of SQLType is sent as; -1 for none.
int ConvertSqlTypeToDBLibType(TDsSQLType SQLType);
// The SQL type of an ODBC type code as the catalogue procedures report it.
TDsSQLType ConvertODBCToSqlType(int ODBCType);
// The SQL literal of one parameter value. A UnicodeString is a quoted
// literal, with the N prefix for "mssql". Texts have their quotes doubled.
std::string PrepareSQLParameter(const TDsVariant& Value, TDsSQLType SQLType,
                                const std::string& Protocol);
// Raises EDsSQLException when the server cannot be given the value of
// parameter Index (1-based) as SQLType: a float that is no finite number
// (no column stores an infinity or not-a-number, nor a REAL a double beyond
// its range), or, when the value goes inside the text of a statement
// (InStatementText), a text or long text holding a zero byte, where the
// library would end the statement.
void CheckParameterValue(const TDsVariant& Value, TDsSQLType SQLType, int32_t Index,
                         bool InStatementText);
// The value as DB-Library date texts: "yyyymmdd", "hh:mm:ss:zzz" or both
// with a blank between.
std::string DBLibDateText(TDateTime Value, bool WithDate, bool WithTime);
// The text with every backslash that stands directly before a carriage
// return doubled, so that the MS server does not read it as a line
// continuation.
std::string DoubleBackslashBeforeCR(const std::string& SQL);
// A native DATETIME (8 bytes: signed days since 1900-01-01, unsigned 1/300
// seconds since midnight) as a TDateTime.
TDateTime DBLibDateTimeToDateTime(const uint8_t* Data);
// A native MONEY (8 bytes: high 32 bits, then low 32 bits of the amount in
// 1/10000 units) as a number.
double DBLibMoneyToDouble(const uint8_t* Data);
// The same amount as its exact decimal text, every digit of the 64 bits:
// "-922337203685477.5808", "12.5", "0" (no trailing zeros after the point).
std::string DBLibMoneyToText(const uint8_t* Data);
