/*
 * Answers catalogue questions about a MySQL server (databases, tables, columns, keys, indexes,
 * privileges, types) with SHOW statements, selects on the mysql database or fixed tables, and
 * copies what it finds into virtual result sets. The numbers in the Update calls are positions in
 * the layout that MetadataColumnDefs gives, so the two must stay in step. A question first settles
 * its database through DatabaseFor, then quotes names and escapes patterns before they enter the
 * SQL text. Column questions also use two pieces of kept state: the server's handling of letter
 * case in table names, and a fingerprint of the last columns read.
 */
#include "dbc/mysql/DsDbcMySqlMetadata.h"

#include <algorithm>
#include <optional>

#include "dbc/DsDbcCatalogQuery.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/mysql/DsDbcMySqlUtils.h"
#include "rtl/SysUtils.h"

namespace {

// Errors of the calling thread stay silent while one of these lives.
class TSilentMySQLErrors {
public:
    // Entering and leaving are tied to a scope, so the silence also ends when an exception leaves
    // the guarded block, which is the usual way out when a table is missing.
    TSilentMySQLErrors() { EnterSilentMySQLError(); }
    ~TSilentMySQLErrors() { LeaveSilentMySQLError(); }
    // A copy would leave the silence twice for one entering, so copying is ruled out.
    TSilentMySQLErrors(const TSilentMySQLErrors&) = delete;
    TSilentMySQLErrors& operator=(const TSilentMySQLErrors&) = delete;
};

// Runs Question, a catalogue question about one table, with the server's
// errors silent; false when the server says the table, or its database, is
// not there (Question's answer is then none). Any other error (the link
// lost, a refusal) is no answer: it is raised as the error it is.
template <typename TQuestion>
bool AskedOfTable(TQuestion&& Question) {
    // The test is applied at two places below: to an error that arrives as an ordinary SQL
    // exception, and to one that was raised silently and noted. Another code to be taken as "not
    // there" need only be added here.
    auto noSuchTable = [](int32_t ErrorCode) {
        constexpr int32_t NoSuchTable = 1146, BadDatabase = 1049, WrongDatabaseName = 1102,
                          WrongTableName = 1103;
        return ErrorCode == NoSuchTable || ErrorCode == BadDatabase || ErrorCode == WrongDatabaseName ||
               ErrorCode == WrongTableName;
    };
    // The code and text are kept outside the inner block so that the error is raised again only
    // after the silence has ended. Raised inside the block, it would still fall under the silence.
    int32_t errorCode = 0;
    std::string message;
    {
        TSilentMySQLErrors silent;
        try {
            Question();
            // True says only that the question ran. Whether it had any rows is for the question
            // itself to note, as TableExists does.
            return true;
        } catch (const EDsMySQLSilentException& E) {
            errorCode = E.GetErrorCode();
            message = E.Message();
        } catch (const EDsSQLException& E) {
            // An error can arrive as an ordinary one in spite of the silence. The bare throw
            // passes on the same exception object, with its own type and details, instead of a new
            // one.
            if (!noSuchTable(E.GetErrorCode())) throw;
            return false;
        }
    }
    if (noSuchTable(errorCode)) return false;
    throw EDsSQLException(errorCode, message);
}

// The non-empty pieces of Text between any of the Delimiters.
TStringDynArray Pieces(std::string_view Text, std::string_view Delimiters) {
    return SplitString(Text, Delimiters)->ToVector();
}

// Name, or "%" when it is empty.
std::string PatternOrAny(const std::string& Pattern) { return Pattern.empty() ? "%" : Pattern; }

// The column size of a type name that carries no size of its own.
int32_t DefaultColumnSize(const std::string& TypeName) {
    // The match is exact, so the caller must pass the name in lower case and without its
    // parameters: "varchar" gives 255, while "VARCHAR" or a type not listed, such as "json", gives
    // 0.
    static const struct {
        const char* Name;
        int32_t Size;
    } sizes[] = {{"tinyint", 1},
                 {"smallint", 6},
                 {"mediumint", 6},
                 {"int", 11},
                 {"integer", 11},
                 {"bigint", 25},
                 {"int24", 25},
                 {"real", 12},
                 {"float", 12},
                 {"decimal", 12},
                 {"numeric", 12},
                 {"double", 22},
                 {"char", 1},
                 {"varchar", 255},
                 {"date", 10},
                 {"time", 8},
                 {"timestamp", 19},
                 {"datetime", 19},
                 {"tinyblob", 255},
                 {"blob", 65535},
                 {"mediumblob", 16277215},
                 {"longblob", 2147483647},
                 {"tinytext", 255},
                 {"text", 65535},
                 {"mediumtext", 16277215},
                 {"enum", 255},
                 {"set", 255}};
    for (const auto& entry : sizes)
        if (TypeName == entry.Name) return entry.Size;
    return 0;
}

// The server's spellings of the current time as a column default:
// CURRENT_TIMESTAMP, current_timestamp(), current_timestamp(3).
bool IsCurrentTimestamp(const std::string& Default) {
    const std::string text = LowerCase(Default);
    const std::string name = "current_timestamp";
    if (!text.starts_with(name)) return false;
    // The rest is what follows the name: nothing, "()" or "(3)". Any other tail, such as " on
    // update", fails the test for the opening parenthesis, and the default is then taken as plain
    // text.
    std::string_view rest = std::string_view(text).substr(name.size());
    if (rest.empty()) return true;
    // A lone "(" fails the second half of this test, so the rest has at least two characters below
    // and the size less 2 cannot wrap around. For "()" the part between is empty and passes.
    if (rest.front() != '(' || rest.back() != ')') return false;
    for (char c : rest.substr(1, rest.size() - 2))
        if (c < '0' || c > '9') return false;
    return true;
}

// Tells the types whose default must be written as a quoted literal. The default of a type not
// listed, a number for instance, is passed on without quotes.
bool IsQuotedDefaultType(TDsSQLType Type) {
    switch (Type) {
        case stString:
        case stUnicodeString:
        case stAsciiStream:
        case stBinaryStream:
        case stDate:
        case stTime:
        case stTimestamp: return true;
        default: return false;
    }
}

}  // namespace

TDsMySQLDatabaseMetadata::TDsMySQLDatabaseMetadata(IDsConnection* Connection,
                                                   const std::string& Url, const TStrings* Info)
    : TDsAbstractDatabaseMetadata(Connection, Url, Info) {
    // The URL is taken apart in full, but only the database name is kept, in FDatabase. It is the
    // last choice of DatabaseFor when a question names neither catalogue nor schema. The other
    // parts are dropped when the constructor ends.
    std::string hostName, user, password;
    int32_t port = 0;
    TStringList resultInfo;
    ResolveDatabaseUrl(Url, Info, hostName, port, FDatabase, user, password, resultInfo);
}

// Capability answers ---------------------------------------------------------

std::string TDsMySQLDatabaseMetadata::GetDatabaseProductName() { return "MySQL"; }
// A fixed text, whatever server is connected. Code that depends on the server's real version asks
// GetServerVersion, as the Supports methods further down do.
std::string TDsMySQLDatabaseMetadata::GetDatabaseProductVersion() { return "3+"; }

std::string TDsMySQLDatabaseMetadata::GetDriverName() {
    return "Quorvia Database Connectivity Driver for MySQL";
}

int32_t TDsMySQLDatabaseMetadata::GetDriverMinorVersion() { return 1; }
bool TDsMySQLDatabaseMetadata::UsesLocalFilePerTable() { return true; }
std::string TDsMySQLDatabaseMetadata::GetIdentifierQuoteString() { return "`"; }

std::string TDsMySQLDatabaseMetadata::GetSQLKeywords() {
    // The literals are joined by the compiler into one list without blanks. Each line but the last
    // must therefore end in a comma, or the last word of one line and the first of the next become
    // a single word.
    return "AUTO_INCREMENT,BINARY,BLOB,ENUM,INFILE,LOAD,MEDIUMINT,OPTION,OUTFILE,REPLACE,SET,"
           "TEXT,UNSIGNED,ZEROFILL,ACCESSIBLE,ADD,ALL,ALTER,ANALYZE,AND,ASC,ASENSITIVE,BEFORE,"
           "BETWEEN,BIGINT,BOTH,CALL,CASCADE,CASE,CHANGE,CHARACTER,CHECK,COLLATE,COLUMN,"
           "CONDITION,CONSTRAINT,CONTINUE,CONVERT,CROSS,CURRENT_DATE,CURRENT_TIME,"
           "CURRENT_TIMESTAMP,CURRENT_USER,CURSOR,DATABASE,DATABASES,DAY_HOUR,DAY_MICROSECOND,"
           "DAY_MINUTE,DAY_SECOND,DEC,DECIMAL,DECLARE,DEFAULT,DELAYED,DESC,DESCRIBE,"
           "DETERMINISTIC,DISTINCT,DISTINCTROW,DIV,DOUBLE,DUAL,EACH,ELSE,ELSEIF,ENCLOSED,ESCAPED,"
           "EXISTS,EXIT,EXPLAIN,FALSE,FETCH,FLOAT,FLOAT4,FLOAT8,FOR,FORCE,FOREIGN,FULLTEXT,GRANT,"
           "HIGH_PRIORITY,HOUR_MICROSECOND,HOUR_MINUTE,HOUR_SECOND,IF,IGNORE,IN,INNER,INOUT,"
           "INSENSITIVE,INT,INT1,INT2,INT3,INT4,INT8,INTERVAL,ITERATE,JOIN,KEYS,KILL,LEADING,"
           "LEAVE,LEFT,LIKE,LIMIT,LINEAR,LINES,LOCALTIME,LOCALTIMESTAMP,LOCK,LONG,LONGBLOB,"
           "LONGTEXT,LOOP,LOW_PRIORITY,MASTER_SSL_VERIFY_SERVER_CERT,MATCH,MEDIUMBLOB,MEDIUMTEXT,"
           "MIDDLEINT,MINUTE_MICROSECOND,MINUTE_SECOND,MOD,MODIFIES,NATURAL,NOT,"
           "NO_WRITE_TO_BINLOG,NUMERIC,OPTIMIZE,OPTIONALLY,OR,OUT,OUTER,PRECISION,PROCEDURE,"
           "PURGE,RANGE,READ,READS,READ_ONLY,READ_WRITE,REAL,REFERENCES,REGEXP,RELEASE,RENAME,"
           "REPEAT,REQUIRE,RESTRICT,RETURN,REVOKE,RIGHT,RLIKE,SCHEMA,SCHEMAS,SECOND_MICROSECOND,"
           "SENSITIVE,SEPARATOR,SHOW,SMALLINT,SPATIAL,SPECIFIC,SQL,SQLEXCEPTION,SQLSTATE,"
           "SQLWARNING,SQL_BIG_RESULT,SQL_CALC_FOUND_ROWS,SQL_SMALL_RESULT,SSL,STARTING,"
           "STRAIGHT_JOIN,TERMINATED,THEN,TINYBLOB,TINYINT,TINYTEXT,TO,TRAILING,TRIGGER,TRUE,"
           "UNDO,UNION,UNIQUE,UNLOCK,USAGE,USE,USING,UTC_DATE,UTC_TIME,UTC_TIMESTAMP,VARBINARY,"
           "VARCHARACTER,VARYING,WHEN,WHILE,WITH,WRITE,X509,XOR,YEAR_MONTH,ACCESSIBLE,LINEAR,"
           "MASTER_SSL_VERIFY_SERVER_CERT,RANGE,READ_ONLY,READ_WRITE";
}

std::string TDsMySQLDatabaseMetadata::GetNumericFunctions() {
    return "ABS,ACOS,ASIN,ATAN,ATAN2,BIT_COUNT,CEILING,COS,COT,DEGREES,EXP,FLOOR,LOG,LOG10,MAX,"
           "MIN,MOD,PI,POW,POWER,RADIANS,RAND,ROUND,SIN,SQRT,TAN,TRUNCATE,BIT_COUNT,CEIL,CRC32,"
           "LN,LOG2,SIGN,UUID";
}

std::string TDsMySQLDatabaseMetadata::GetStringFunctions() {
    return "ASCII,CHAR,CHAR_LENGTH,CHARACTER_LENGTH,CONCAT,ELT,FIELD,FIND_IN_SET,INSERT,INSTR,"
           "INTERVAL,LCASE,LEFT,LENGTH,LOCATE,LOWER,LTRIM,MID,POSITION,OCTET_LENGTH,REPEAT,"
           "REPLACE,REVERSE,RIGHT,RTRIM,SPACE,SOUNDEX,SUBSTRING,SUBSTRING_INDEX,TRIM,UCASE,"
           "UPPER,AES_DECRYPT,AES_ENCRYPT,BIN,BIT_LENGTH,CHARSET,COERCIBILITY,COLLATION,"
           "COMPRESS,CONCAT_WS,DECODE,DES_DECRYPT,DES_ENCRYPT,ENCODE,ENCRYPT,EXPORT_SET,FORMAT,"
           "HEX,LOAD_FILE,LPAD,MAKE_SET,MD5,OCT,ORD,QUOTE,RPAD,STRCMP,SHA,SHA1,SUBSTR,UNHEX,"
           "EXTRACTVALUE,UPDATEXML,UNCOMPRESS,UNCOMPRESSED_LENGTH";
}

std::string TDsMySQLDatabaseMetadata::GetSystemFunctions() {
    return "DATABASE,USER,SYSTEM_USER,SESSION_USER,PASSWORD,ENCRYPT,LAST_INSERT_ID,VERSION,"
           "BENCHMARK,CONNECTION_ID,CURRENT_USER,DEFAULT,FOUND_ROWS,GET_LOCK,INET_ATON,"
           "INET_NTOA,IS_FREE_LOCK,IS_USED_LOCK,MASTER_POS_WAIT,NAME_CONST,OLD_PASSWORD,"
           "RELEASE_LOCK,ROW_COUNT,SCHEMA,SLEEP";
}

std::string TDsMySQLDatabaseMetadata::GetTimeDateFunctions() {
    return "DAYOFWEEK,WEEKDAY,DAYOFMONTH,DAYOFYEAR,MONTH,DAYNAME,MONTHNAME,QUARTER,WEEK,YEAR,"
           "HOUR,MINUTE,SECOND,PERIOD_ADD,PERIOD_DIFF,TO_DAYS,FROM_DAYS,DATE_FORMAT,"
           "TIME_FORMAT,CURDATE,CURRENT_DATE,CURTIME,CURRENT_TIME,NOW,SYSDATE,"
           "CURRENT_TIMESTAMP,UNIX_TIMESTAMP,FROM_UNIXTIME,SEC_TO_TIME,TIME_TO_SEC,ADDDATE,"
           "ADDTIME,CONVERT_TZ,CURRENT_TIMESTAMP,DATE_ADD,DATE_SUB,DATE,DATEDIFF,DAYOFWEEK,"
           "GET_FORMAT,LAST_DAY,LOCALTIME,LOCALTIMESTAMP,MAKEDATE,MAKETIME,MICROSECOND,"
           "STR_TO_DATE,SUBDATE,SUBTIME,TIMEDIFF,TIMESTAMP,TIMESTAMPADD,TIMESTAMPDIFF,UTC_DATE,"
           "UTC_TIME,UTC_TIMESTAMP,WEEKOFYEAR,YEARWEEK";
}

// One backslash. ParseCatalogPattern is given this same text to remove escapes from table name
// patterns, so a change here also changes which patterns count as plain names in the table and
// column questions.
std::string TDsMySQLDatabaseMetadata::GetSearchStringEscape() { return "\\"; }

bool TDsMySQLDatabaseMetadata::SupportsOrderByUnrelated() {
    int32_t major, minor;
    // On a server whose host version reads as 4.0 or lower this runs a statement of its own, so
    // the answer needs an open connection and may cost a round trip.
    GetServerVersion(major, minor);
    return major >= 5;
}

bool TDsMySQLDatabaseMetadata::SupportsGroupByUnrelated() { return false; }
bool TDsMySQLDatabaseMetadata::SupportsGroupByBeyondSelect() { return true; }
std::string TDsMySQLDatabaseMetadata::GetSchemaTerm() { return {}; }
std::string TDsMySQLDatabaseMetadata::GetProcedureTerm() { return {}; }
std::string TDsMySQLDatabaseMetadata::GetCatalogTerm() { return "Database"; }

bool TDsMySQLDatabaseMetadata::SupportsCatalogsInDataManipulation() {
    int32_t major, minor;
    GetServerVersion(major, minor);
    // The minor number counts only for major version 3: 3.21 gives false, 3.22 gives true, and 4.0
    // gives true although its minor number is below 22.
    return (major == 3 && minor >= 22) || major > 3;
}

bool TDsMySQLDatabaseMetadata::SupportsSubqueriesInComparisons() { return true; }

bool TDsMySQLDatabaseMetadata::SupportsUnionAll() {
    int32_t major, minor;
    GetServerVersion(major, minor);
    return major >= 4;
}

bool TDsMySQLDatabaseMetadata::SupportsOpenStatementsAcrossCommit() { return false; }
bool TDsMySQLDatabaseMetadata::SupportsOpenStatementsAcrossRollback() { return false; }
int32_t TDsMySQLDatabaseMetadata::GetMaxBinaryLiteralLength() { return 16777208; }
int32_t TDsMySQLDatabaseMetadata::GetMaxCharLiteralLength() { return 16777208; }
int32_t TDsMySQLDatabaseMetadata::GetMaxColumnNameLength() { return 64; }
int32_t TDsMySQLDatabaseMetadata::GetMaxColumnsInGroupBy() { return 16; }
int32_t TDsMySQLDatabaseMetadata::GetMaxColumnsInIndex() { return 16; }
int32_t TDsMySQLDatabaseMetadata::GetMaxColumnsInOrderBy() { return 16; }
int32_t TDsMySQLDatabaseMetadata::GetMaxColumnsInSelect() { return 256; }
int32_t TDsMySQLDatabaseMetadata::GetMaxColumnsInTable() { return 512; }
int32_t TDsMySQLDatabaseMetadata::GetMaxCursorNameLength() { return 64; }
int32_t TDsMySQLDatabaseMetadata::GetMaxIndexLength() { return 128; }
int32_t TDsMySQLDatabaseMetadata::GetMaxCatalogNameLength() { return 32; }
int32_t TDsMySQLDatabaseMetadata::GetMaxRowSize() { return 2147483639; }
int32_t TDsMySQLDatabaseMetadata::GetMaxStatementLength() { return 65531; }
int32_t TDsMySQLDatabaseMetadata::GetMaxTableNameLength() { return 64; }
int32_t TDsMySQLDatabaseMetadata::GetMaxTablesInSelect() { return 256; }
int32_t TDsMySQLDatabaseMetadata::GetMaxUserNameLength() { return 16; }

TDsTransactIsolationLevel TDsMySQLDatabaseMetadata::GetDefaultTransactionIsolation() {
    return tiNone;
}

bool TDsMySQLDatabaseMetadata::SupportsDataManipulationTransactionsOnly() {
    IDsConnectionPtr connection = GetConnection();
    // Without a connection the answer is false, not the exception that RequireConnection would
    // raise; the first half of the condition also guards the call in the second.
    return connection && connection->GetTransactionIsolation() != tiNone;
}

// Helpers ---------------------------------------------------------------------

void TDsMySQLDatabaseMetadata::GetServerVersion(int32_t& Major, int32_t& Minor) {
    // The third part of the version is needed only to call SplitVersionNumber and is dropped
    // afterwards.
    int32_t sub = 0;
    SplitVersionNumber(RequireConnection()->GetHostVersion(), Major, Minor, sub);
    // The connection's own version is believed from 4.1 on. Anything lower, including 0.0 for a
    // version that is not known, is checked by asking the server itself.
    if (Major > 4 || (Major == 4 && Minor > 0)) return;

    TCatalogQuery result(RequireConnection(), "SELECT VERSION()");
    if (!result->Next()) return;
    // "4.0.27-standard" splits into 4, 0, 27 and standard, which gives major 4 and minor 0. An
    // answer with no row or of a single piece leaves the numbers of the connection in place, and a
    // piece that is not a number counts as 0.
    const TStringDynArray pieces = Pieces(result->GetString(1), ".-");
    if (pieces.size() > 1) {
        Major = StrToIntDef(pieces[0], 0);
        Minor = StrToIntDef(pieces[1], 0);
    }
}

IDsConnectionPtr TDsMySQLDatabaseMetadata::RequireConnection() {
    // Turns a missing connection into a clear exception. The catalogue queries in this class take
    // their connection from here, so none of them is started on a null pointer.
    IDsConnectionPtr connection = GetConnection();
    if (!connection) throw EDsSQLException(SConnectionIsNotOpened);
    return connection;
}

std::string TDsMySQLDatabaseMetadata::Escape(const std::string& Value) {
    // The connection does the escaping, so one must be open. The result carries no quotes of its
    // own: the caller puts it between single quotes in the SQL text. Names used as identifiers go
    // through the identifier convertor's Quote instead.
    return RequireConnection()->EscapeString(Value);
}

std::string TDsMySQLDatabaseMetadata::DatabaseFor(const std::string& Catalog,
                                                  const std::string& Schema) const {
    // A catalogue wins over a schema, and a schema over the connection's database. With "a" and
    // "b" the answer is "a", with "" and "b" it is "b", and with both empty it is FDatabase, which
    // may itself be empty when the URL named none.
    if (!Catalog.empty()) return Catalog;
    return Schema.empty() ? FDatabase : Schema;
}

bool TDsMySQLDatabaseMetadata::TableExists(const std::string& Database, const std::string& Table) {
    IDsIdentifierConvertorPtr convertor = GetIdentifierConvertor();
    // Set from inside the question, because AskedOfTable reports only that the question ran. Both
    // must hold: the server knows the table, and it showed at least one column.
    bool hasColumns = false;
    const bool there = AskedOfTable([&] {
        TCatalogQuery result(
            RequireConnection(),
            Format("SHOW COLUMNS FROM %s.%s", convertor->Quote(Database), convertor->Quote(Table)));
        hasColumns = result->Next();
    });
    return there && hasColumns;
}

bool TDsMySQLDatabaseMetadata::TableNamesAreExact() {
    // -1 means not asked yet, -2 asked without a usable answer, and 0 or more is the server's own
    // setting. Only a setting of 0 makes names exact, so an unknown setting counts as not exact,
    // and the column question then goes by way of the table listing.
    if (FLowerCaseTableNames == -1) {
        // Not kept when the server gave no answer (the link lost): the
        // next question asks again.
        int32_t value = -2;
        {
            TSilentMySQLErrors silent;
            try {
                TCatalogQuery result(RequireConnection(), "SELECT @@lower_case_table_names");
                // No row, or a null, leaves the value at -2. That is stored all the same, so a
                // server that answered without a setting is not asked again.
                if (result->Next()) {
                    const int32_t read = result->GetInt(1);
                    if (!result->WasNull()) value = read;
                }
            } catch (const EDsMySQLSilentException& E) {
                // A server without the variable keeps names as the files do.
                constexpr int32_t UnknownSystemVariable = 1193;
                // Any other error leaves by this throw before the assignment below is reached, so
                // the field stays at -1. For an unknown variable the code goes on, and -2 is
                // stored.
                if (E.GetErrorCode() != UnknownSystemVariable)
                    throw EDsSQLException(E.GetErrorCode(), E.Message());
            }
        }
        FLowerCaseTableNames = value;
    }
    return FLowerCaseTableNames == 0;
}

// Catalogue queries -----------------------------------------------------------

IDsResultSetPtr TDsMySQLDatabaseMetadata::UncachedGetTables(const std::string& Catalog,
                                                            const std::string& SchemaPattern,
                                                            const std::string& TableNamePattern,
                                                            const TStringDynArray& Types) {
    const std::string database = DatabaseFor(Catalog, SchemaPattern);
    const std::string pattern = PatternOrAny(TableNamePattern);
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlTables));
    // Positions 1, 3 and 4 take the database, the table name and the type. Others are left unset.
    // InsertRow must close each row begun by MoveToInsertRow, or its values do not join the
    // result.
    auto addTable = [&](const std::string& Name) {
        result->MoveToInsertRow();
        result->UpdateString(1, database);
        result->UpdateString(3, Name);
        result->UpdateString(4, "TABLE");
        result->InsertRow();
    };

    IDsIdentifierConvertorPtr convertor = GetIdentifierConvertor();
    // The database is quoted as an identifier, but the pattern is a string literal for LIKE. It is
    // therefore escaped for the literal, while its % and _ keep their meaning as wildcards.
    TCatalogQuery tables(RequireConnection(), Format("SHOW TABLES FROM %s LIKE '%s'",
                                                     convertor->Quote(database), Escape(pattern)));
    bool found = false;
    while (tables->Next()) {
        addTable(tables->GetString(1));
        found = true;
    }
    // A pattern without wildcards that LIKE does not match may still name a
    // table (letter case, a temporary table): ask for the columns of the
    // name it stands for, its escapes removed.
    if (!found) {
        const TDsCatalogPattern parsed = ParseCatalogPattern(pattern, GetSearchStringEscape());
        // The second question is asked only for a plain name: for "my\_table" it is my_table,
        // whereas "my%" ends with an empty result. The row added carries the name as it was asked
        // for, not a spelling returned by the server.
        if (parsed.IsName && TableExists(database, parsed.Name)) addTable(parsed.Name);
    }
    return result;
}

IDsResultSetPtr TDsMySQLDatabaseMetadata::UncachedGetCatalogs() {
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlCatalogs));
    TCatalogQuery databases(RequireConnection(), "SHOW DATABASES");
    while (databases->Next()) {
        result->MoveToInsertRow();
        result->UpdateString(1, databases->GetString(1));
        result->InsertRow();
    }
    return result;
}

IDsResultSetPtr TDsMySQLDatabaseMetadata::UncachedGetTableTypes() {
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlTableTypes));
    result->MoveToInsertRow();
    // This is the one type there is here, and it must stay the same text that UncachedGetTables
    // writes for its rows, or a caller comparing the two finds no match.
    result->UpdateString(1, "TABLE");
    result->InsertRow();
    return result;
}

// Works by one of two routes. A plain table name on a server with exact names is asked for
// directly, and the answer may be nullptr, meaning that the columns are unchanged and the kept
// answer still holds. Everything else lists the tables first and then asks for the columns of
// each, and gives a result set in every case where no error is raised.
IDsResultSetPtr TDsMySQLDatabaseMetadata::UncachedGetColumns(const std::string& Catalog,
                                                             const std::string& SchemaPattern,
                                                             const std::string& TableNamePattern,
                                                             const std::string& ColumnNamePattern) {
    const std::string database = DatabaseFor(Catalog, SchemaPattern);
    const std::string columnPattern = PatternOrAny(ColumnNamePattern);
    // Made once the rows are read (none when an answer kept stands).
    IDsVirtualResultSetPtr result;
    IDsIdentifierConvertorPtr convertor = GetIdentifierConvertor();

    auto columnsQuery = [&](const std::string& Table) {
        // The table is an identifier here and the column pattern a string literal, so one is
        // quoted and the other escaped. An empty column pattern has already become "%", which
        // matches every column.
        return Format("SHOW COLUMNS FROM %s.%s LIKE '%s'", convertor->Quote(database),
                      convertor->Quote(Table), Escape(columnPattern));
    };
    // The server's rows for one table, as SHOW COLUMNS gives them.
    struct TShownColumn {
        // The rows are held in memory before any result is built, since the fingerprint has to be
        // taken over all of them before it is known whether a new result is needed.
        std::string Field, Type, Null, Extra, Default;
        bool NoDefault = false;
    };
    auto readColumns = [&](TCatalogQuery& Columns) {
        std::vector<TShownColumn> shown;
        // The columns of the server's answer are looked up by name, once and ahead of the loop, so
        // their order in the answer does not matter.
        const int32_t field = ColumnOf(*Columns, "Field"), type = ColumnOf(*Columns, "Type"),
                      null = ColumnOf(*Columns, "Null"), extra = ColumnOf(*Columns, "Extra"),
                      byDefault = ColumnOf(*Columns, "Default");
        while (Columns->Next()) {
            TShownColumn& column = shown.emplace_back();
            column.Field = Columns->GetString(field);
            column.Type = Columns->GetString(type);
            column.Null = Columns->GetString(null);
            column.Extra = Columns->GetString(extra);
            column.Default = Columns->GetString(byDefault);
            // WasNull speaks of the value read last, so Default must be read immediately before
            // it. Another read put between the two would make NoDefault tell of the wrong column.
            column.NoDefault = Columns->WasNull();
        }
        return shown;
    };
    // Everything the answer for Table is made of: the same text, the same
    // answer.
    auto fingerprint = [&](const std::string& Table, const std::vector<TShownColumn>& Shown) {
        std::string text;
        auto add = [&](const std::string& Part) {
            // Each part is preceded by its length, so the borders between parts are part of the
            // text. "ab" and "c" give "2:ab1:c", "a" and "bc" give "1:a2:bc"; merely joined, both
            // would be "abc" and two different tables could look alike.
            text += std::to_string(Part.size());
            text += ':';
            text += Part;
        };
        add(database);
        add(Table);
        // The pattern belongs to the fingerprint because the same table asked for with another
        // column pattern is a different question with a different answer.
        add(columnPattern);
        for (const TShownColumn& column : Shown) {
            add(column.Field);
            add(column.Type);
            add(column.Null);
            add(column.Extra);
            add(column.Default);
            // A null default and an empty one are treated differently in addColumns, so a change
            // from one to the other must change the fingerprint as well. A new field that
            // addColumns comes to use must be added here too.
            text += column.NoDefault ? 'N' : 'D';
        }
        return text;
    };
    // Writes one result row per column shown. It works on the captured result, which is null at
    // this point, so both routes must construct the result set before they call it.
    auto addColumns = [&](const std::string& Table, const std::vector<TShownColumn>& Shown) {
        const std::string& table = Table;
        // Counts from 1 anew for each table, although the rows of several tables go into the same
        // result.
        int32_t ordinal = 1;
        for (const TShownColumn& shownColumn : Shown) {
            const std::string& columnName = shownColumn.Field;
            const std::string& typeText = shownColumn.Type;

            // "decimal(10,2)" is the type name decimal with the parameters 10,2.
            std::string typeName = typeText;
            std::string parameters;
            if (typeText.find('(') != std::string::npos) {
                // "int(10) unsigned" splits into "int", "10" and " unsigned": the name is int and
                // the parameters are 10. What follows the parenthesis is dropped here, but the
                // type conversion below still gets the whole text. A type without parentheses
                // keeps all of it as its name.
                const TStringDynArray parts = Pieces(typeText, "()");
                typeName = parts.empty() ? std::string() : parts[0];
                if (parts.size() > 1) parameters = parts[1];
            }
            // The comparisons below, and the table in DefaultColumnSize, are written in lower case
            // and depend on this.
            typeName = LowerCase(typeName);
            const TDsSQLType dataType = ConvertMySQLTypeToSQLType(typeName, typeText);

            int32_t columnSize = 0;
            int32_t decimalDigits = 0;
            // The enumeration comes first because its list of values usually holds commas too and
            // would otherwise be read as size and digits. "decimal(10,2)" then gives 10 and 2,
            // "varchar(40)" gives 40 and 0, and "date", having no parameters, takes 10 from
            // DefaultColumnSize.
            if (typeName == "enum") {
                for (const std::string& value : Pieces(parameters, ","))
                    columnSize = std::max(columnSize, static_cast<int32_t>(value.size()));
            } else if (typeText.find(',') != std::string::npos) {
                const TStringDynArray sizes = Pieces(parameters, ",");
                if (!sizes.empty()) columnSize = StrToIntDef(sizes[0], 0);
                if (sizes.size() > 1) decimalDigits = StrToIntDef(sizes[1], 0);
            } else if (!parameters.empty()) {
                columnSize = StrToIntDef(parameters, 0);
            } else {
                columnSize = DefaultColumnSize(typeName);
            }

            const bool nullable = shownColumn.Null == "YES";
            const std::string& extra = shownColumn.Extra;

            std::string defaultValue = shownColumn.Default;
            const bool noDefault = shownColumn.NoDefault;
            bool hasDefault = !noDefault && !defaultValue.empty();
            // An empty default that is not null counts as a default only for types that can hold
            // an empty text or have a first value; for an int it counts as none. For enum('y','n')
            // the text between the first two quotes is taken, which gives y.
            if (!noDefault && defaultValue.empty()) {
                hasDefault = typeName.find("blob") != std::string::npos ||
                             typeName.find("text") != std::string::npos ||
                             typeName.find("char") != std::string::npos || typeName == "set" ||
                             typeName == "enum";
                // An enumeration defaults to its first value.
                if (typeName == "enum" && parameters.size() > 1)
                    defaultValue = parameters.substr(1, parameters.find('\'', 1) - 1);
            }
            // An empty text in position 13 means that there is no default. A real default of an
            // empty string cannot be confused with it, for it is written as two single quotes by
            // the branch below.
            if (!hasDefault) {
                defaultValue.clear();
            } else if (IsQuotedDefaultType(dataType)) {
                // The current time must stay an expression; in quotes it would be a text that is
                // no date. "2020-01-01", on the other hand, is escaped and put in quotes.
                if (!IsCurrentTimestamp(defaultValue))
                    defaultValue = "'" + Escape(defaultValue) + "'";
            } else if (dataType == stBoolean && typeName == "enum") {
                // An enumeration that the type conversion takes for a boolean has its default
                // turned into a number: y or Y gives 1, any other value 0.
                defaultValue = defaultValue == "y" || defaultValue == "Y" ? "1" : "0";
            }

            result->MoveToInsertRow();
            result->UpdateString(1, database);
            result->UpdateString(2, "");
            result->UpdateString(3, table);
            result->UpdateString(4, columnName);
            // The type is stored as the number of the driver's own enumeration, not as the name
            // the server uses, which goes into position 6.
            result->UpdateShort(5, static_cast<int16_t>(dataType));
            result->UpdateString(6, typeName);
            result->UpdateInt(7, columnSize);
            result->UpdateInt(8, 65535);
            result->UpdateInt(9, decimalDigits);
            // Whether the column takes nulls is given twice, as a number here and as a word in
            // position 18. Both come from the same flag and must go on agreeing.
            result->UpdateInt(11, nullable ? 1 : 0);
            result->UpdateString(12, extra);
            result->UpdateString(13, defaultValue);
            result->UpdateInt(17, ordinal++);
            result->UpdateString(18, nullable ? "YES" : "NO");
            // The whole of Extra, trimmed and in any letter case, must be this word; a longer text
            // that merely contains it does not count.
            result->UpdateBoolean(19, LowerCase(Trim(extra)) == "auto_increment");
            result->UpdateBoolean(20, convertor->NeedsQuoting(columnName));
            // The server compares a single-precision value as a double: no
            // literal equals it, so it cannot find a row.
            result->UpdateBoolean(21, typeName.rfind("float", 0) != 0);
            // A generated column ("VIRTUAL GENERATED", "STORED GENERATED",
            // "PERSISTENT GENERATED") takes no value; a default made by an
            // expression ("DEFAULT_GENERATED") does.
            const std::string extraWords = UpperCase(extra);
            // The kind of generated column is searched for together with the word GENERATED. The
            // latter alone would also be found in "DEFAULT_GENERATED", and an ordinary column with
            // an expression as its default would become unwritable.
            const bool generated = extraWords.find("VIRTUAL GENERATED") != std::string::npos ||
                                   extraWords.find("STORED GENERATED") != std::string::npos ||
                                   extraWords.find("PERSISTENT GENERATED") != std::string::npos;
            result->UpdateBoolean(22, !generated);
            result->UpdateBoolean(23, !generated);
            result->UpdateBoolean(24, generated);
            result->InsertRow();
        }
    };

    // A name without wildcards, on a server that keeps table names exactly
    // as given, is the table's own spelling: its columns are asked for
    // directly, which also finds a temporary table (no listing shows one).
    // When the server says there is no such table or database, the listing
    // below answers as it would have; any other failure (the link lost) is
    // raised, not taken for a table without columns.
    const TDsCatalogPattern parsed =
        ParseCatalogPattern(PatternOrAny(TableNamePattern), GetSearchStringEscape());
    // An empty table pattern has become "%" and is no plain name. The test that may need a
    // statement of its own stands last, so the server's setting is not asked for when the name
    // already rules this route out.
    if (parsed.IsName && !parsed.Name.empty() && TableNamesAreExact()) {
        // The query runs as it is constructed, which has to happen inside AskedOfTable, but its
        // rows are read after that call. The optional lets it be made there and live on here.
        std::optional<TCatalogQuery> columns;
        if (!AskedOfTable([&] { columns.emplace(RequireConnection(), columnsQuery(parsed.Name)); }))
            columns.reset();
        if (columns) {
            const std::vector<TShownColumn> shown = readColumns(*columns);
            // Read again unchanged, the answer kept from before stands.
            if (NoteColumnsFingerprint(fingerprint(parsed.Name, shown))) return nullptr;
            // A table that is there but has no column matching the pattern gives an empty result
            // here; the listing below is not tried for it.
            result = ConstructVirtualResultSet(MetadataColumnDefs(mlColumns));
            addColumns(parsed.Name, shown);
            return result;
        }
    }

    // All names are collected before the first column query is run. This route notes no
    // fingerprint, so it builds its rows anew each time.
    TStringDynArray tableNames;
    IDsResultSetPtr tables = GetTables(Catalog, SchemaPattern, TableNamePattern, {});
    while (tables->Next()) tableNames.push_back(tables->GetStringByName("TABLE_NAME"));
    result = ConstructVirtualResultSet(MetadataColumnDefs(mlColumns));
    for (const std::string& table : tableNames) {
        // This query is not wrapped in AskedOfTable: the table was listed a moment ago, and an
        // error now, even for a table dropped in between, is raised and ends the whole question.
        TCatalogQuery columns(RequireConnection(), columnsQuery(table));
        addColumns(table, readColumns(columns));
    }
    return result;
}

IDsResultSetPtr TDsMySQLDatabaseMetadata::UncachedGetColumnPrivileges(
    const std::string& Catalog, const std::string& Schema, const std::string& Table,
    const std::string& ColumnNamePattern) {
    const std::string database = DatabaseFor(Catalog, Schema);
    IDsVirtualResultSetPtr result =
        ConstructVirtualResultSet(MetadataColumnDefs(mlColumnPrivileges));
    // Column grants do not carry their grantor, so they are joined with the table grants. The
    // table is matched as an exact name and the column as a pattern. The account connected must be
    // allowed to read the mysql database, or the server's error is raised.
    TCatalogQuery privileges(
        RequireConnection(),
        Format("SELECT c.host, c.db, t.grantor, c.user, c.table_name, c.column_name, c.column_priv "
               "FROM mysql.columns_priv c, mysql.tables_priv t WHERE c.host=t.host AND c.db=t.db "
               "AND c.table_name=t.table_name AND c.db='%s' AND c.table_name='%s' AND "
               "c.column_name LIKE '%s'",
               Escape(database), Escape(Table), Escape(PatternOrAny(ColumnNamePattern))));
    while (privileges->Next()) {
        const std::string host = privileges->GetString(1);
        std::string user = privileges->GetString(4);
        // An empty user name stands for the anonymous account and is shown as "%".
        if (user.empty()) user = "%";
        // Without a host the grant holds for the user on any host.
        const std::string grantee = host.empty() ? user : user + "@" + host;
        // The server keeps all privileges of a grant in one text. "Select,Update" becomes two rows
        // alike in everything but the privilege, so that a caller can look for a single one.
        for (const std::string& privilege : Pieces(privileges->GetString(7), ",")) {
            result->MoveToInsertRow();
            result->UpdateString(1, database);
            result->UpdateString(3, Table);
            result->UpdateString(4, privileges->GetString(6));
            result->UpdateString(5, privileges->GetString(3));
            result->UpdateString(6, grantee);
            result->UpdateString(7, Trim(privilege));
            result->InsertRow();
        }
    }
    return result;
}

IDsResultSetPtr TDsMySQLDatabaseMetadata::UncachedGetTablePrivileges(
    const std::string& Catalog, const std::string& SchemaPattern,
    const std::string& TableNamePattern) {
    const std::string database = DatabaseFor(Catalog, SchemaPattern);
    IDsVirtualResultSetPtr result =
        ConstructVirtualResultSet(MetadataColumnDefs(mlTablePrivileges));
    // Unlike the column question above, this one takes the table as a pattern, so the rows can
    // belong to several tables. The table's name is therefore taken from each row and not from the
    // argument.
    TCatalogQuery privileges(
        RequireConnection(),
        Format("SELECT host,db,table_name,grantor,user,table_priv from mysql.tables_priv "
               "WHERE db='%s' AND table_name LIKE '%s'",
               Escape(database), Escape(PatternOrAny(TableNamePattern))));
    while (privileges->Next()) {
        const std::string host = privileges->GetString(1);
        std::string user = privileges->GetString(5);
        if (user.empty()) user = "%";
        // A user ann with the host "%" gives "ann@%"; an empty host leaves the user's name alone,
        // as for column grants.
        const std::string grantee = host.empty() ? user : user + "@" + host;
        for (const std::string& privilege : Pieces(privileges->GetString(6), ",")) {
            result->MoveToInsertRow();
            result->UpdateString(1, privileges->GetString(2));
            result->UpdateString(3, privileges->GetString(3));
            result->UpdateString(4, privileges->GetString(4));
            result->UpdateString(5, grantee);
            result->UpdateString(6, Trim(privilege));
            result->InsertRow();
        }
    }
    return result;
}

IDsResultSetPtr TDsMySQLDatabaseMetadata::UncachedGetPrimaryKeys(const std::string& Catalog,
                                                                 const std::string& Schema,
                                                                 const std::string& Table) {
    // Checked before anything else, so no statement with an empty table name is sent to the
    // server.
    if (Table.empty()) throw Exception(STableIsNotSpecified);
    const std::string database = DatabaseFor(Catalog, Schema);
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlPrimaryKeys));
    IDsIdentifierConvertorPtr convertor = GetIdentifierConvertor();
    TCatalogQuery keys(
        RequireConnection(),
        Format("SHOW KEYS FROM %s.%s", convertor->Quote(database), convertor->Quote(Table)));
    while (keys->Next()) {
        // SHOW KEYS lists the columns of all indexes of the table, and MySQL names the primary one
        // PRIMARY. Rows of names that do not begin so are passed over, and a table without a
        // primary key gives an empty result.
        if (!UpperCase(keys->GetStringByName("Key_name")).starts_with("PRI")) continue;
        result->MoveToInsertRow();
        result->UpdateString(1, database);
        result->UpdateString(2, "");
        result->UpdateString(3, Table);
        result->UpdateString(4, keys->GetStringByName("Column_name"));
        // There is one row per key column. For a key of (a, b) the rows carry 1 for a and 2 for b,
        // which is what tells a caller the order of the key.
        result->UpdateShort(5, keys->GetShortByName("Seq_in_index"));
        result->InsertRow();
    }
    return result;
}

IDsResultSetPtr TDsMySQLDatabaseMetadata::UncachedGetIndexInfo(const std::string& Catalog,
                                                               const std::string& Schema,
                                                               const std::string& Table,
                                                               bool Unique, bool Approximate) {
    if (Table.empty()) throw Exception(STableIsNotSpecified);
    const std::string database = DatabaseFor(Catalog, Schema);
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlIndexInfo));
    IDsIdentifierConvertorPtr convertor = GetIdentifierConvertor();
    TCatalogQuery indexes(
        RequireConnection(),
        Format("SHOW INDEX FROM %s.%s", convertor->Quote(database), convertor->Quote(Table)));
    while (indexes->Next()) {
        // An index over several columns gives as many rows, tied together by the index name in
        // position 6 and put in order by position 8.
        result->MoveToInsertRow();
        result->UpdateString(1, database);
        result->UpdateString(3, indexes->GetStringByName("Table"));
        result->UpdateBoolean(4, indexes->GetIntByName("Non_unique") != 0);
        result->UpdateString(6, indexes->GetStringByName("Key_name"));
        result->UpdateShort(7, 3);
        result->UpdateShort(8, indexes->GetShortByName("Seq_in_index"));
        result->UpdateString(9, indexes->GetStringByName("Column_name"));
        CopyString(*indexes, "Collation", *result, 10);
        const int32_t cardinality = indexes->GetIntByName("Cardinality");
        // WasNull speaks of the cardinality read on the line before and must follow it directly.
        // An unknown cardinality stays null, so it is not mistaken for a count of 0.
        if (indexes->WasNull())
            result->UpdateNull(11);
        else
            result->UpdateInt(11, cardinality);
        result->UpdateInt(12, 0);
        result->InsertRow();
    }
    return result;
}

// Foreign keys are read from the comments the server gives InnoDB tables:
// descriptions such as (`pid`) REFER `db/parent`(`id`), separated by ";".
IDsResultSetPtr TDsMySQLDatabaseMetadata::ForeignKeys(TForeignKeys Kind,
                                                      const std::string& Database,
                                                      const std::string& Table,
                                                      const std::string& ForeignTable,
                                                      const std::string& PrimarySchema,
                                                      const std::string& ForeignSchema) {
    // The kind of question decides three things in this method: the layout of the result, which
    // tables and descriptions are passed over, and which side Table stands for. For imported keys
    // it is the referring table, for the other two the referenced one.
    const TDsMetadataLayout layout = Kind == TForeignKeys::Imported   ? mlImportedKeys
                                     : Kind == TForeignKeys::Exported ? mlExportedKeys
                                                                      : mlCrossReference;
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(layout));
    IDsIdentifierConvertorPtr convertor = GetIdentifierConvertor();
    // The comments belong to the referring tables, so Database is the one that holds those.
    // Imported keys need the status of one table only. The other kinds have to read every table,
    // since any of them may refer to the one asked about.
    std::string sql = Format("SHOW TABLE STATUS FROM %s", convertor->Quote(Database));
    if (Kind == TForeignKeys::Imported)
        sql += Format(" LIKE '%s'", Escape(AddEscapeCharToWildcards(Table)));
    TCatalogQuery tables(RequireConnection(), sql);
    // Older servers name the storage engine "Type", newer ones "Engine".
    const std::string engineColumn = tables->FindColumn("Type") > 0 ? "Type" : "Engine";

    while (tables->Next()) {
        const std::string comment = tables->GetStringByName("Comment");
        if (LowerCase(tables->GetStringByName(engineColumn)) != "innodb" || comment.empty())
            continue;
        const std::string tableName = tables->GetStringByName("Name");
        // LIKE is not used for this kind, so the referring table is picked out here by an exact
        // comparison of names.
        if (Kind == TForeignKeys::CrossReference && tableName != ForeignTable) continue;

        // Starts at 0 for each referring table. It is raised only where a row is written, so
        // descriptions passed over leave no gaps in the numbering.
        int16_t keySeq = 0;
        for (const std::string& description : Pieces(comment, ";")) {
            // (`pid`) REFER `db/parent`(`id`) splits into `pid`, REFER, `db, parent` and `id`,
            // five pieces.
            TStringDynArray parts = Pieces(description, "() /");
            // Other remarks in the comment are passed over here: "InnoDB free: 4096 kB" has only
            // four pieces. The count is tested first, which also makes the fixed indexes below
            // valid.
            if (parts.size() < 5 || !SameText(parts[1], "REFER")) continue;
            // Database and table share one pair of backquotes, so after the split each has a
            // single one left. Removing them wherever they stand gives plain names that can be
            // compared with the arguments.
            for (std::string& part : parts) part = StringReplace(part, "`", "", rfReplaceAll);
            const std::string& foreignColumn = parts[0];
            const std::string& referencedDatabase = parts[2];
            const std::string& referencedTable = parts[3];
            const std::string& referencedColumn = parts[4];
            // An exported key must refer to the very table in the very database, for a table of
            // the same name may exist in another one.
            if (Kind == TForeignKeys::Exported &&
                (referencedTable != Table || referencedDatabase != Database))
                continue;
            if (Kind == TForeignKeys::CrossReference && referencedTable != Table) continue;

            result->MoveToInsertRow();
            // Position 1 holds the referenced database and 5 the referring one; they differ when a
            // key crosses databases.
            result->UpdateString(1, referencedDatabase);
            result->UpdateString(5, Database);
            result->UpdateString(8, foreignColumn);
            result->UpdateShort(9, keySeq++);
            result->UpdateShort(10, 4);
            result->UpdateShort(11, 4);
            result->UpdateShort(14, 4);
            // Position 3 names the referenced table and 7 the referring one for each kind. Only
            // the source changes: the argument where the question fixes that side, the status row
            // or the description where it does not.
            switch (Kind) {
                case TForeignKeys::Imported:
                    result->UpdateString(7, Table);
                    result->UpdateString(3, referencedTable);
                    result->UpdateString(4, referencedColumn);
                    break;
                case TForeignKeys::Exported:
                    result->UpdateString(7, tableName);
                    result->UpdateString(3, Table);
                    break;
                case TForeignKeys::CrossReference:
                    result->UpdateString(7, tableName);
                    result->UpdateString(3, Table);
                    result->UpdateString(4, referencedColumn);
                    // The schemas are handed back only when the caller gave them, since the server
                    // has none of its own to report.
                    if (!PrimarySchema.empty()) result->UpdateString(2, PrimarySchema);
                    if (!ForeignSchema.empty()) result->UpdateString(6, ForeignSchema);
                    break;
            }
            result->InsertRow();
        }
    }
    return result;
}

IDsResultSetPtr TDsMySQLDatabaseMetadata::UncachedGetImportedKeys(const std::string& Catalog,
                                                                  const std::string& Schema,
                                                                  const std::string& Table) {
    if (Table.empty()) throw Exception(STableIsNotSpecified);
    // The last three arguments matter only to a cross reference, so they stay empty for imported
    // and exported keys.
    return ForeignKeys(TForeignKeys::Imported, DatabaseFor(Catalog, Schema), Table, "", "", "");
}

IDsResultSetPtr TDsMySQLDatabaseMetadata::UncachedGetExportedKeys(const std::string& Catalog,
                                                                  const std::string& Schema,
                                                                  const std::string& Table) {
    if (Table.empty()) throw Exception(STableIsNotSpecified);
    return ForeignKeys(TForeignKeys::Exported, DatabaseFor(Catalog, Schema), Table, "", "", "");
}

IDsResultSetPtr TDsMySQLDatabaseMetadata::UncachedGetCrossReference(
    const std::string& PrimaryCatalog, const std::string& PrimarySchema,
    const std::string& PrimaryTable, const std::string& ForeignCatalog,
    const std::string& ForeignSchema, const std::string& ForeignTable) {
    if (PrimaryTable.empty()) throw Exception(STableIsNotSpecified);
    // The tables searched are those of the foreign catalogue, or of the connection's database when
    // none is given, because the referring table's comment holds the description. PrimaryTable
    // becomes the referenced side.
    return ForeignKeys(TForeignKeys::CrossReference, DatabaseFor(ForeignCatalog, ""), PrimaryTable,
                       ForeignTable, PrimarySchema, ForeignSchema);
}

IDsResultSetPtr TDsMySQLDatabaseMetadata::UncachedGetTypeInfo() {
    // The types are a fixed table, so this question sends no statement and gives the same rows for
    // every server.
    static const struct {
        const char* Name;
        TDsSQLType Type;
        int32_t Precision;  // -1: none
    } types[] = {{"BIT", stByte, 1},
                 {"BOOL", stBoolean, -1},
                 {"TINYINT", stShort, 4},
                 {"BIGINT", stLong, 16},
                 {"MEDIUMBLOB", stBinaryStream, 16777215},
                 {"LONG VARBINARY", stBinaryStream, 16777215},
                 {"LONGBLOB", stBinaryStream, 65535},
                 {"BLOB", stBinaryStream, 65535},
                 {"TINYBLOB", stBinaryStream, 255},
                 {"VARBINARY", stBytes, 255},
                 {"BINARY", stBytes, 255},
                 {"LONG VARCHAR", stString, 16777215},
                 {"MEDIUMTEXT", stAsciiStream, 16777215},
                 {"LONGTEXT", stAsciiStream, 2147483647},
                 {"TEXT", stAsciiStream, 65535},
                 {"TINYTEXT", stAsciiStream, 255},
                 {"CHAR", stString, 255},
                 {"VARCHAR", stString, 255},
                 {"NUMERIC", stBigDecimal, 17},
                 {"DECIMAL", stBigDecimal, 17},
                 {"INTEGER", stInteger, 10},
                 {"INT", stInteger, 10},
                 {"MEDIUMINT", stInteger, 7},
                 {"SMALLINT", stShort, 4},
                 {"DOUBLE", stDouble, 17},
                 {"FLOAT", stFloat, 10},
                 {"REAL", stFloat, 10},
                 {"ENUM", stString, 65535},
                 {"SET", stString, 64},
                 {"DATE", stDate, -1},
                 {"TIME", stTime, -1},
                 {"DATETIME", stTimestamp, -1},
                 {"TIMESTAMP", stTimestamp, -1}};

    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlTypeInfo));
    for (const auto& type : types) {
        result->MoveToInsertRow();
        result->UpdateString(1, type.Name);
        result->UpdateShort(2, static_cast<int16_t>(type.Type));
        // A type with -1, such as DATE, leaves the precision unset, which is different from a
        // precision of 0.
        if (type.Precision >= 0) result->UpdateInt(3, type.Precision);
        switch (type.Type) {
            case stString:
            case stBytes:
            case stDate:
            case stTime:
            case stTimestamp:
            case stAsciiStream:
            case stBinaryStream:
                // Positions 4 and 5 are what goes before and after a literal of the type. Numbers
                // and booleans are written bare and leave both unset.
                result->UpdateString(4, "'");
                result->UpdateString(5, "'");
                break;
            default: break;
        }
        result->UpdateShort(7, 1);
        result->UpdateBoolean(8, false);
        result->UpdateShort(9, 0);
        result->UpdateBoolean(11, false);
        // The names are compared as text, since comparing the two pointers would not be reliable.
        // Only the row INTEGER gets true; INT, though of the same type and precision, gets false.
        result->UpdateBoolean(12, std::string_view(type.Name) == "INTEGER");
        result->UpdateInt(18, 10);
        result->InsertRow();
    }
    return result;
}

IDsResultSetPtr TDsMySQLDatabaseMetadata::UncachedGetVersionColumns(const std::string& Catalog,
                                                                    const std::string& Schema,
                                                                    const std::string& Table) {
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlVersionColumns));
    result->MoveToInsertRow();
    result->UpdateString(2, "ctid");
    result->UpdateString(4, "tid");
    result->InsertRow();
    return result;
}
