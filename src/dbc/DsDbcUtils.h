// Routines every driver shares: connection URL parsing, the SQL type names and
// allowed conversions, property lookup, quoting for metadata queries, and
// re-raising errors as SQL exceptions.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "dbc/DsCompatibility.h"
#include "dbc/DsDbcIntfs.h"
#include "rtl/Classes.h"

// The protocol of "qdbc:<protocol>:...", which must be one of
// SupportedProtocols (compared case-sensitively). Raises EDsSQLException
// "Incorrect connection URL: %s" or "Unsupported protocol: %s".
std::string GetProtocolFromUrl(const std::string& Url, const TStringDynArray& SupportedProtocols);

// Splits "qdbc:<protocol>:[//host[:port]/]database[?name=value;...]".
// The database ends at the first "?"; in it "%3F" stands for "?" and "%25"
// for "%" (see UrlDatabasePart).
// ResultInfo receives the URL's pairs, then the lines of Info (may be null).
// The user is "UID" or else "username", the password "PWD" or else "password".
// A malformed URL raises EDsSQLException "Incorrect connection URL: %s"; a
// port that is not a number raises EConvertError.
void ResolveDatabaseUrl(const std::string& Url, const TStrings* Info, std::string& HostName,
                        int32_t& Port, std::string& Database, std::string& UserName,
                        std::string& Password, TStrings& ResultInfo);

// Database as the database part of a connection URL: "%" and "?" written
// "%25" and "%3F", which ResolveDatabaseUrl reads back as they were.
std::string UrlDatabasePart(std::string_view Database);

// Whether a value of InitialType may be read as ResultType.
bool CheckConversion(TDsSQLType InitialType, TDsSQLType ResultType);
// "Boolean" .. "BinaryStream"; "Unknown" for any other code.
std::string GetSQLTypeName(TDsSQLType SQLType);

// Raises E again as an EDsSQLException: a copy when it is one, otherwise a new
// one with its message and error code -1. Call it from a catch block.
[[noreturn]] void ReraiseAsSQLException(const std::exception& E);

// The property Name of the statement's own list when not empty, else of the
// connection's list when not empty, else Default. Either list may be null.
std::string DefineStatementParameter(const TStrings* StatementInfo,
                                     const TStrings* ConnectionInfo, const std::string& Name,
                                     const std::string& Default);

// The property Name of the statement's own lines when not empty, else of its
// connection's, else Default.
std::string DefineStatementParameter(const IDsStatementPtr& Statement, const std::string& Name,
                                     const std::string& Default);

class TDsColumnInfoList;
// Appends to ToList a copy of every column info of FromList.
void CopyColumnInfos(const TDsColumnInfoList& FromList, TDsColumnInfoList& ToList);

// Value quoted with QuoteChar (doubled inside) when not empty; else DefaultText.
std::string QuoteOrDefault(std::string_view Value, std::string_view DefaultText, char QuoteChar);
// Value with every QuoteChar doubled: the inside of a literal in QuoteChar.
std::string DoubledQuotes(std::string_view Value, char QuoteChar);
// QuoteOrDefault with the bare text "null".
std::string QuoteOrNull(std::string_view Value, char QuoteChar);
// Value, or "%" when Value is empty.
std::string PatternOrAll(std::string_view Value);

// Value truncated toward zero as an integer of Target's size (stByte 8 bits,
// stShort 16, stInteger 32, any other 64). A value outside that range, or no
// number at all, raises EDsSQLException "Conversion error for field "%s" to
// SQLType "%s"" naming ColumnName and Target, instead of a cast whose result
// is undefined.
int64_t CheckedFloatToInteger(long double Value, const std::string& ColumnName,
                              TDsSQLType Target = stLong);

// A catalogue pattern read with the escape string its driver advertises
// (Escape followed by "%", "_" or Escape stands for that text itself).
struct TDsCatalogPattern {
    // No wildcard is left: the pattern names one object, Name.
    bool IsName = false;
    std::string Name;
    // The pattern for LIKE with the one-character escape LikeEscape: every
    // literal "%", "_" and LikeEscape is escaped with it.
    std::string LikePattern;
};
TDsCatalogPattern ParseCatalogPattern(std::string_view Pattern, std::string_view Escape,
                                      char LikeEscape = '\\');
// Whether Pattern, read with the escape Escape as ParseCatalogPattern reads
// it, may name the table Table (upper-cased): it has a wildcard, or the name
// it stands for is Table once its ASCII letters are upper-cased. Makes no
// text: it is asked of every cached answer when a table changes.
bool CatalogPatternMayName(std::string_view Pattern, std::string_view Escape, std::string_view Table);

// Whether SQL may change what the catalogue tells of a table's columns: it
// holds the word CREATE, ALTER, DROP or RENAME (in any case) outside quotes.
bool MayChangeSchema(std::string_view SQL);
// Whether SQL may change the session's own settings (its isolation level,
// its variables): it holds the word SET, CALL, EXECUTE, EXEC or BEGIN (in
// any case) outside quotes, or a quoted text not read for sure (one that
// holds a backslash, or is not closed). Words inside comments count as
// well. A stored function that a statement calls is not looked into.
bool MaySetSession(std::string_view SQL);
// The tables SQL makes or drops when it is one CREATE [TEMPORARY] TABLE or
// DROP [TEMPORARY] TABLE statement (their last name part, unquoted); false
// for any other statement, or one that goes on to change more.
bool TablesMadeOrDropped(std::string_view SQL, std::vector<std::string>& Tables);
// Drops the catalogue answers Connection's metadata keeps when SQL may
// change them (MayChangeSchema): a table made anew or altered is read again.
// A statement that makes or drops named tables drops only what may tell of
// them.
void ForgetCatalogueOnSchemaChange(IDsConnection* Connection, std::string_view SQL);
// Whether SQL is one COMMIT or ROLLBACK statement ([WORK], any case, a ";"
// after it) that ends the transaction as a whole; false for any other
// text (a ROLLBACK TO a savepoint, a chain, more statements after it).
bool EndsTransaction(std::string_view SQL);
// Whether SQL commits the transaction by its own text: COMMIT or END (any
// case, [WORK] or [TRANSACTION] and whatever follows), but not COMMIT
// PREPARED, which ends another, prepared for a two-phase commit.
bool CommitsTransaction(std::string_view SQL);
// Whether SQL's first word, after blanks and comments, is Word (given in
// upper case; the statement's in any case).
bool BeginsWithWord(std::string_view SQL, std::string_view Word);
// Whether SQL begins a transaction by its own text: BEGIN (not a compound
// statement's BEGIN NOT ATOMIC) or START TRANSACTION, any case, with
// whatever words follow.
bool BeginsTransaction(std::string_view SQL);
// What a driver does as it sends SQL on Connection: counts the statement
// (IDsConnection::NoteStatementRun), counts a change of the session where
// it may set it (MaySetSession, IDsConnection::NoteSessionChange) and
// forgets the catalogue answers it may change (ForgetCatalogueOnSchemaChange).
void NoteStatementRun(IDsConnection* Connection, std::string_view SQL);

// Raises "The statement text holds a zero byte, which would end it there"
// when SQL holds a zero byte: a client library that reads a statement text to
// its first zero byte would run the text before it alone.
void RefuseZeroByteInStatement(std::string_view SQL);
