// Routines every part of the PostgreSQL driver shares: the error check after
// client calls, the character-set codes and the multibyte-aware quoting of
// text literals, the server-version parse, the mapping of server types to
// SQL types, and the text form of binary data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/postgresql/DsPlainPostgreSqlDriver.h"

// The client's transaction status of a block the server aborted after an
// error of one of its statements: its COMMIT rolls it back.
inline constexpr int PgTransactionFailed = 3;
// The client's transaction status outside any block.
inline constexpr int PgTransactionIdle = 0;

// The code of a client character-set name: an exact match (letter case
// ignored) of one of the 38 names, else the longest name found inside Name
// (letter case counting; the later of two equally long ones), else 38
// ("OTHER").
uint8_t LookupCharacterSetCode(const std::string& Name);

// The value of the decimal digits at the start of Text; 0 when there are none.
int32_t LeadingDigitsValue(std::string_view Text);

// The check after every client call that can fail. When the client reports
// an error text: rolls Connection back when it is given and in auto-commit
// mode (a failure of that rollback is ignored), logs the error, releases
// ResultHandle when given, and raises EDsSQLException "SQL Error: %s" with
// the result's SQLSTATE as its status text. Nothing happens without an
// error text. A connection whose client status went bad keeps its handle;
// the connection finishes it when it closes.
void RaiseOnPostgreSQLError(IDsConnection* Connection,
                            const IDsPostgreSQLPlainDriverPtr& PlainDriver, PPGconn Handle,
                            TDsLoggingCategory LogCategory, const std::string& LogMessage,
                            PPGresult ResultHandle);

// The character-boundary state after Byte in a text of character set Code:
// 0 outside a multibyte character.
int NextMultiByteState(int State, uint8_t Byte, uint8_t CharacterSetCode);

// Text in apostrophes with the bytes 0 and 39, and 92 outside a multibyte
// character, written as a backslash and three octal digits. The escapes need
// an escape-string literal (E'...') on servers with standard strings.
std::string QuoteTextLiteral(uint8_t CharacterSetCode, std::string_view Text);
// Bytes in apostrophes with every byte 0, 39 and 92 escaped as above.
std::string QuoteBinaryLiteral(std::string_view Bytes);

// The bytes of the server's text form of binary data: the hexadecimal form
// ("\x" and two hexadecimal digits per byte), or the escape form, where "\\"
// and "\'" give the character and "\ooo" the byte of that octal value.
std::string UnquoteBinaryText(std::string_view Text);

// The SQL type of a server type, by its OID and by its name. In large-object
// mode oid columns are binary streams and bytea columns byte arrays.
TDsSQLType SQLTypeOfPostgreSQLOid(bool OidAsBlob, TPGOid Oid);
TDsSQLType SQLTypeOfPostgreSQLTypeName(bool OidAsBlob, const std::string& TypeName);

// Money travels as a double. The amount in cents a double stands for: its
// text as a statement writes it, rounded to the cent as the server rounds
// it. False where a neighbouring cent's amount has the same nearest double,
// so that the double does not tell which amount it is (for many amounts
// from about 7 * 10^13 on, and for every one near the type's limits).
bool MoneyCentsOfDouble(double Value, __int128& Cents);
// Whether the server's text of a money amount ("$1,234.56", "-$0.01") is
// the amount Value stands for (MoneyCentsOfDouble); false for a text of
// another form.
bool MoneyHeldByDouble(std::string_view Text, double Value);
