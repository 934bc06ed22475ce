/*
 * Answers questions about tables, columns, keys, procedures and types from the servers'
 * catalogues. Such a question becomes an SQL text with quoted arguments, which goes to
 * CopyCatalogRows together with a column layout and a small function that carries one source row
 * into the virtual result set. The MS SQL class also states fixed limits and features; the Sybase
 * class inherits from it and puts its own product names and the sp_jdbc procedures in place.
 * Column queries need a second step, FillColumnFlags, which reads syscolumns and completes the
 * rows already copied.
 */
#include "dbc/drivers/dblib/DsDbcDBLibMetadata.h"

#include <map>
#include <utility>

#include "dbc/DsDbcUtils.h"
#include "dbc/drivers/dblib/DsDbcDBLibUtils.h"

namespace {

// An argument in single quotes (quotes inside doubled), or null when empty.
std::string Q(const std::string& Value) { return QuoteOrNull(Value, '\''); }
// The same with a default for an empty value.
std::string QD(const std::string& Value, const std::string& Default) {
    // QD("", "%") gives '%', where Q("") gives null. Only an empty value is replaced; any other is
    // quoted just as Q does it.
    return Q(Value.empty() ? Default : Value);
}

// The escape string the metadata advertises for its patterns.
constexpr char PatternEscape[] = "/";
// syscolumns.usertype of a timestamp (row version) column.
constexpr int TimestampUserType = 80;

// A pattern argument of a catalogue procedure, or null when empty. The
// procedures compare with LIKE and know no escape character, so a literal
// "%", "_" or "[" (escaped with PatternEscape) goes in brackets.
std::string QP(const std::string& Pattern) {
    // The bare word null, without quotes, makes this a missing argument and not a search for
    // something named null.
    if (Pattern.empty()) return "null";
    // The '[' passed here is the mark that the parser puts before each literal character. The
    // pattern my/_t% comes back as my[_t%, the loop below makes it my[_]t%, and Q quotes it: the
    // underscore then matches only itself, while the percent sign stays a wildcard.
    const TDsCatalogPattern parsed = ParseCatalogPattern(Pattern, PatternEscape, '[');
    std::string text;
    for (size_t i = 0; i < parsed.LikePattern.size(); ++i) {
        const char c = parsed.LikePattern[i];
        if (c == '[' && i + 1 < parsed.LikePattern.size()) {
            // The index also moves past the marked character, so that it is not taken for a mark
            // itself: a marked bracket, [[, becomes [[]. A mark at the very end has nothing to
            // enclose and is copied by the other branch.
            text += std::string("[") + parsed.LikePattern[++i] + "]";
        } else {
            text += c;
        }
    }
    return Q(text);
}

// 'a','b' in double quotes (double quotes inside doubled), or null.
std::string QuotedList(const std::vector<std::string>& Items) {
    // The items TABLE and VIEW give "'TABLE','VIEW'", a single argument whose text is itself a
    // list of quoted names. An empty list gives null and not an empty pair of quotes.
    if (Items.empty()) return "null";
    std::string list;
    for (const std::string& item : Items) {
        if (!list.empty()) list += ",";
        list += Q(item);
    }
    std::string out = "\"";
    // Works on the finished list, whose single quotes Q has already doubled. A double quote inside
    // an item is doubled here, so it cannot end the argument early: a"b appears as 'a""b' between
    // the outer quotes.
    for (char c : list) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

using Rows = IDsResultSetPtr;
using Answer = IDsVirtualResultSetPtr;

void Text(const Rows& From, const Answer& To, const char* Source, const char* Target = nullptr) {
    // WasNull speaks of the value read last, so it has to be asked right after the getter, before
    // anything else is read from the row. A null is carried over as null and not as an empty text.
    // Without a Target the column has the same name on both sides.
    const std::string value = From->GetStringByName(Source);
    if (From->WasNull()) To->UpdateNullByName(Target ? Target : Source);
    else To->UpdateStringByName(Target ? Target : Source, value);
}

void Short(const Rows& From, const Answer& To, const char* Source, const char* Target = nullptr) {
    // The order of read and null test is the same as in Text; without the test a null would arrive
    // as an ordinary number.
    const int16_t value = From->GetShortByName(Source);
    if (From->WasNull()) To->UpdateNullByName(Target ? Target : Source);
    else To->UpdateShortByName(Target ? Target : Source, value);
}

void Int(const Rows& From, const Answer& To, const char* Source, const char* Target = nullptr) {
    const int32_t value = From->GetIntByName(Source);
    if (From->WasNull()) To->UpdateNullByName(Target ? Target : Source);
    else To->UpdateIntByName(Target ? Target : Source, value);
}

// An ODBC type code as the driver's SQL type.
void DataType(const Rows& From, const Answer& To, const char* Source = "DATA_TYPE") {
    // The result goes to DATA_TYPE whatever column the code came from. The null test stands before
    // the conversion, so a missing code is not translated as if it were a type.
    const int16_t value = From->GetShortByName(Source);
    if (From->WasNull()) To->UpdateNullByName("DATA_TYPE");
    else To->UpdateShortByName("DATA_TYPE", static_cast<int16_t>(ConvertODBCToSqlType(value)));
}

// True when the source is 1.
void Flag(const Rows& From, const Answer& To, const char* Source, const char* Target = nullptr) {
    // There is no null test here, so the target always gets a definite true or false and never
    // null. Any number but 1, such as 2, gives false.
    To->UpdateBooleanByName(Target ? Target : Source, From->GetShortByName(Source) == 1);
}

// NULLABLE 2, then 0 or 1 by IS_NULLABLE "NO" or "YES".
void NullableFromText(const Rows& From, const Answer& To) {
    // The comparison is exact: "yes" in small letters or an empty text also ends up as 2, the
    // value for not known.
    const std::string text = From->GetStringByName("IS_NULLABLE");
    To->UpdateIntByName("NULLABLE", text == "NO" ? 0 : text == "YES" ? 1 : 2);
}

// A procedure column's direction (the first catalogue's numbering, or the
// second one's where 0 also means input) as the driver's numbering.
int16_t ParameterDirection(int16_t Source, bool ZeroIsInput) {
    // Only code 0 depends on the catalogue: it becomes 1 (input) with ZeroIsInput and stays 0
    // without it. Codes 2 and 4 both become 3 and cannot be told apart afterwards; 3 and any code
    // not listed become 0.
    switch (Source) {
        case 0: return ZeroIsInput ? 1 : 0;
        case 1: return 1;
        case 2: return 3;
        case 3: return 0;
        case 4: return 3;
        case 5: return 4;
        default: return 0;
    }
}

// A row of the type catalogue; FixedColumn names the source of
// FIXED_PREC_SCALE.
void CopyTypeInfo(const Rows& f, const Answer& t, const char* FixedColumn) {
    // The type lists of both servers share their column names except for the one in FixedColumn,
    // which is MONEY on MS SQL and FIXED_PREC_SCALE on Sybase. The yes-or-no columns go through
    // Flag and are never null, while numbers such as MAXIMUM_SCALE keep a null where the catalogue
    // gives none.
    Text(f, t, "TYPE_NAME");
    DataType(f, t);
    Int(f, t, "PRECISION");
    for (const char* name : {"LITERAL_PREFIX", "LITERAL_SUFFIX", "CREATE_PARAMS"}) Text(f, t, name);
    Short(f, t, "NULLABLE");
    Flag(f, t, "CASE_SENSITIVE");
    Short(f, t, "SEARCHABLE");
    Flag(f, t, "UNSIGNED_ATTRIBUTE");
    Flag(f, t, FixedColumn, "FIXED_PREC_SCALE");
    Flag(f, t, "AUTO_INCREMENT");
    Text(f, t, "LOCAL_TYPE_NAME");
    for (const char* name :
         {"MINIMUM_SCALE", "MAXIMUM_SCALE", "SQL_DATA_TYPE", "SQL_DATETIME_SUB", "NUM_PREC_RADIX"})
        Short(f, t, name);
}


// The catalogue procedures of MS SQL (sp_*) and of Sybase (sp_jdbc_*) answer
// with the same rows under some other column names: the sources of those.
struct TCatalogSources {
    const char* Catalog;          // TABLE_CAT
    const char* Schema;           // TABLE_SCHEM
    const char* OrdinalPosition;  // an index column's ORDINAL_POSITION
    const char* AscOrDesc;        // ASC_OR_DESC
    const char* ColumnSize;       // a version column's COLUMN_SIZE
    const char* BufferLength;     // BUFFER_LENGTH
    const char* DecimalDigits;    // DECIMAL_DIGITS
};

// The texts are matched to the fields by position, so their order has to follow the struct. LENGTH
// stands twice because on MS SQL that one column feeds both COLUMN_SIZE and BUFFER_LENGTH.
const TCatalogSources MsSqlSources{"TABLE_QUALIFIER", "TABLE_OWNER", "SEQ_IN_INDEX", "COLLATION",
                                   "LENGTH", "LENGTH", "SCALE"};
// The Sybase procedures already use the target names, so each entry here equals the column it
// fills.
const TCatalogSources SybaseSources{"TABLE_CAT", "TABLE_SCHEM", "ORDINAL_POSITION", "ASC_OR_DESC",
                                    "COLUMN_SIZE", "BUFFER_LENGTH", "DECIMAL_DIGITS"};

// TABLE_CAT, TABLE_SCHEM and TABLE_NAME.
void CopyTableName(const Rows& f, const Answer& t, const TCatalogSources& Sources) {
    // Only the catalogue and schema columns differ between the servers; TABLE_NAME is the same in
    // both and needs no entry in Sources.
    Text(f, t, Sources.Catalog, "TABLE_CAT");
    Text(f, t, Sources.Schema, "TABLE_SCHEM");
    Text(f, t, "TABLE_NAME");
}

// A row of the table privileges, or of the column privileges with
// COLUMN_NAME after the table.
void CopyPrivilege(const Rows& f, const Answer& t, const TCatalogSources& Sources, bool OfColumn) {
    // OfColumn has to agree with the query and the layout: the column privileges pass true, and
    // the table privileges, whose rows are about whole tables, pass false.
    CopyTableName(f, t, Sources);
    if (OfColumn) Text(f, t, "COLUMN_NAME");
    for (const char* name : {"GRANTOR", "GRANTEE", "PRIVILEGE", "IS_GRANTABLE"}) Text(f, t, name);
}

// A key over several columns arrives as several rows, one for each column, with KEY_SEQ as the
// column's place in the key. Nothing is sorted here, so a caller that needs the key order goes by
// KEY_SEQ.
void CopyPrimaryKey(const Rows& f, const Answer& t, const TCatalogSources& Sources) {
    CopyTableName(f, t, Sources);
    Text(f, t, "COLUMN_NAME");
    Short(f, t, "KEY_SEQ");
    Text(f, t, "PK_NAME");
}

// The type code is translated by DataType like that of any other column, while the three size
// columns are read under the names that Sources gives for the server at hand.
void CopyVersionColumn(const Rows& f, const Answer& t, const TCatalogSources& Sources) {
    Short(f, t, "SCOPE");
    Text(f, t, "COLUMN_NAME");
    DataType(f, t);
    Text(f, t, "TYPE_NAME");
    Int(f, t, Sources.ColumnSize, "COLUMN_SIZE");
    Int(f, t, Sources.BufferLength, "BUFFER_LENGTH");
    Int(f, t, Sources.DecimalDigits, "DECIMAL_DIGITS");
    Short(f, t, "PSEUDO_COLUMN");
}

// An index over two columns gives two rows with the same INDEX_NAME, told apart by
// ORDINAL_POSITION. Missing values stay null except in NON_UNIQUE, where Flag answers true for 1
// and false otherwise.
void CopyIndexInfo(const Rows& f, const Answer& t, const TCatalogSources& Sources) {
    CopyTableName(f, t, Sources);
    Flag(f, t, "NON_UNIQUE");
    Text(f, t, "INDEX_QUALIFIER");
    Text(f, t, "INDEX_NAME");
    Short(f, t, "TYPE");
    Short(f, t, Sources.OrdinalPosition, "ORDINAL_POSITION");
    Text(f, t, "COLUMN_NAME");
    Text(f, t, Sources.AscOrDesc, "ASC_OR_DESC");
    Int(f, t, "CARDINALITY");
    Int(f, t, "PAGES");
    Text(f, t, "FILTER_CONDITION");
}

}  // namespace

TDsMsSqlDatabaseMetadata::TDsMsSqlDatabaseMetadata(IDsConnection* Connection,
                                                   const std::string& Url, const TStrings* Info)
    : TDsAbstractDatabaseMetadata(Connection, Url, Info) {}

std::string TDsMsSqlDatabaseMetadata::GetDatabaseProductName() { return "MS SQL"; }
// A fixed text: the server is not asked, so this does not tell which version the connection has
// reached.
std::string TDsMsSqlDatabaseMetadata::GetDatabaseProductVersion() { return "7+"; }
std::string TDsMsSqlDatabaseMetadata::GetDriverName() {
    return "Quorvia Database Connectivity Driver for Microsoft SQL Server";
}
int32_t TDsMsSqlDatabaseMetadata::GetDriverMajorVersion() { return 1; }
int32_t TDsMsSqlDatabaseMetadata::GetDriverMinorVersion() { return 0; }
bool TDsMsSqlDatabaseMetadata::StoresUpperCaseQuotedIdentifiers() { return true; }
bool TDsMsSqlDatabaseMetadata::StoresLowerCaseQuotedIdentifiers() { return true; }
bool TDsMsSqlDatabaseMetadata::StoresMixedCaseQuotedIdentifiers() { return true; }
std::string TDsMsSqlDatabaseMetadata::GetSQLKeywords() { return ""; }
std::string TDsMsSqlDatabaseMetadata::GetNumericFunctions() {
    // Adjacent literals join into one text, so each piece but the last has to end in a comma.
    // Without it RADIANS and RAND would run together as one name. The same holds for the lists
    // below.
    return "ABS,ACOS,ASIN,ATAN,ATN2,CEILING,COS,COT,DEGREES,EXP,FLOOR,LOG,LOG10,PI,POWER,RADIANS,"
           "RAND,ROUND,SIGN,SIN,SQUARE,SQRT,TAN";
}
std::string TDsMsSqlDatabaseMetadata::GetStringFunctions() {
    return "ASCII,CHAR,CHARINDEX,DIFFERENCE,LEFT,LEN,LOWER,LTRIM,NCHAR,PATINDEX,REPLACE,QUOTENAME,"
           "REPLICATE,REVERSE,RIGHT,RTRIM,SOUNDEX,SPACE,STR,STUFF,SUBSTRING,UNICODE,UPPER";
}
std::string TDsMsSqlDatabaseMetadata::GetSystemFunctions() {
    return "APP_NAME,CASE,CAST,CONVERT,COALESCE,CURRENT_TIMESTAMP,CURRENT_USER,DATALENGTH,@@ERROR,"
           "FORMATMESSAGE,GETANSINULL,HOST_ID,HOST_NAME,IDENT_INCR,IDENT_SEED,@@IDENTITY,IDENTITY,"
           "ISDATE,ISNULL,ISNUMERIC,NEWID,NULLIF,PARSENAME,PERMISSIONS,@@ROWCOUNT,SESSION_USER,"
           "STATS_DATE,SYSTEM_USER,@@TRANCOUNT,USER_NAME";
}
std::string TDsMsSqlDatabaseMetadata::GetTimeDateFunctions() {
    return "DATEADD,DATEDIFF,DATENAME,DATEPART,DAY,GETDATE,MONTH,YEAR";
}
// Callers escape their patterns with this text, while QP and FillColumnFlags read them with
// PatternEscape. The two have to stay equal, or an escaped underscore would turn into a wildcard
// again.
std::string TDsMsSqlDatabaseMetadata::GetSearchStringEscape() { return "/"; }
// None of these is a LIKE wildcard, so a name that holds them needs no escaping when it is used as
// a pattern.
std::string TDsMsSqlDatabaseMetadata::GetExtraNameCharacters() { return "@$#"; }
bool TDsMsSqlDatabaseMetadata::SupportsGroupByBeyondSelect() { return true; }
std::string TDsMsSqlDatabaseMetadata::GetSchemaTerm() { return "owner"; }
std::string TDsMsSqlDatabaseMetadata::GetProcedureTerm() { return "procedure"; }
std::string TDsMsSqlDatabaseMetadata::GetCatalogTerm() { return "database"; }
bool TDsMsSqlDatabaseMetadata::SupportsSchemasInDataManipulation() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsSchemasInProcedureCalls() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsSchemasInTableDefinitions() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsSchemasInIndexDefinitions() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsSchemasInPrivilegeDefinitions() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsCatalogsInDataManipulation() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsCatalogsInProcedureCalls() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsCatalogsInTableDefinitions() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsCatalogsInIndexDefinitions() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsCatalogsInPrivilegeDefinitions() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsPositionedDelete() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsPositionedUpdate() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsSelectForUpdate() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsStoredProcedures() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsSubqueriesInComparisons() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsSubqueriesInExists() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsSubqueriesInIns() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsSubqueriesInQuantifieds() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsCorrelatedSubqueries() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsUnion() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsUnionAll() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsOpenCursorsAcrossCommit() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsOpenCursorsAcrossRollback() { return true; }
bool TDsMsSqlDatabaseMetadata::SupportsOpenStatementsAcrossCommit() { return false; }
bool TDsMsSqlDatabaseMetadata::SupportsOpenStatementsAcrossRollback() { return false; }
int32_t TDsMsSqlDatabaseMetadata::GetMaxBinaryLiteralLength() { return 16000; }
int32_t TDsMsSqlDatabaseMetadata::GetMaxCharLiteralLength() { return 8000; }
int32_t TDsMsSqlDatabaseMetadata::GetMaxColumnNameLength() { return 128; }
// Zero does not mean that no column is allowed. As in the JDBC metadata calls of the same names,
// it says that there is no limit or that none is known; the other zeros in this group read the
// same way.
int32_t TDsMsSqlDatabaseMetadata::GetMaxColumnsInGroupBy() { return 0; }
int32_t TDsMsSqlDatabaseMetadata::GetMaxColumnsInIndex() { return 16; }
int32_t TDsMsSqlDatabaseMetadata::GetMaxColumnsInOrderBy() { return 0; }
int32_t TDsMsSqlDatabaseMetadata::GetMaxColumnsInSelect() { return 4096; }
int32_t TDsMsSqlDatabaseMetadata::GetMaxColumnsInTable() { return 1024; }
int32_t TDsMsSqlDatabaseMetadata::GetMaxConnections() { return 0; }
int32_t TDsMsSqlDatabaseMetadata::GetMaxCursorNameLength() { return 128; }
int32_t TDsMsSqlDatabaseMetadata::GetMaxIndexLength() { return 900; }
int32_t TDsMsSqlDatabaseMetadata::GetMaxSchemaNameLength() { return 128; }
int32_t TDsMsSqlDatabaseMetadata::GetMaxProcedureNameLength() { return 128; }
int32_t TDsMsSqlDatabaseMetadata::GetMaxCatalogNameLength() { return 128; }
int32_t TDsMsSqlDatabaseMetadata::GetMaxRowSize() { return 8060; }
// Goes with GetMaxRowSize: the 8060 bytes stated there do not count large text and image values.
bool TDsMsSqlDatabaseMetadata::DoesMaxRowSizeIncludeBlobs() { return false; }
int32_t TDsMsSqlDatabaseMetadata::GetMaxStatementLength() { return 0; }
int32_t TDsMsSqlDatabaseMetadata::GetMaxStatements() { return 0; }
int32_t TDsMsSqlDatabaseMetadata::GetMaxTableNameLength() { return 128; }
int32_t TDsMsSqlDatabaseMetadata::GetMaxTablesInSelect() { return 256; }
int32_t TDsMsSqlDatabaseMetadata::GetMaxUserNameLength() { return 128; }
bool TDsMsSqlDatabaseMetadata::SupportsTransactions() { return true; }
// This answer and the next two belong together: definitions and data changes may share a
// transaction, it is not limited to data changes, and a definition does not commit it. A change to
// one has to be matched in the others.
bool TDsMsSqlDatabaseMetadata::SupportsDataDefinitionAndDataManipulationTransactions() {
    return true;
}
bool TDsMsSqlDatabaseMetadata::SupportsDataManipulationTransactionsOnly() { return false; }
bool TDsMsSqlDatabaseMetadata::DataDefinitionCausesTransactionCommit() { return false; }

IDsStatementPtr TDsMsSqlDatabaseMetadata::GetStatement() {
    // Each call makes a new statement, which the caller has to close, as FillColumnFlags does.
    return GetConnection()->CreateStatement();
}

void TDsMsSqlDatabaseMetadata::FillColumnFlags(const IDsVirtualResultSetPtr& Result,
                                               const std::string& TablePattern,
                                               bool WithComputed) {
    struct Flags {
        int status;
        int type;
        int userType;
        int computed;
    };
    // Keyed by table name and column name, the two values that a row of Result offers for the
    // look-up.
    std::map<std::pair<std::string, std::string>, Flags> flags;
    // The status bits and the user type come straight from the system tables. Only the table
    // pattern narrows the query, so the map may hold columns that Result lacks; they are never
    // looked up. For my/_t% the condition reads like 'my\_t%' escape '\': a query of its own can
    // name an escape character, which the procedure arguments built by QP cannot.
    const std::string sql =
        std::string("select o.name as table_name, c.colid, c.name, c.type, c.usertype, c.prec, c.scale, ") +
        (WithComputed ? "c.colstat, c.status, c.iscomputed" : "c.status") +
        " from syscolumns c inner join sysobjects o on (o.id = c.id) where o.name like " +
        QuoteOrDefault(ParseCatalogPattern(TablePattern, PatternEscape, '\\').LikePattern, "''",
                       '\'') +
        " escape '\\' order by colid";
    // The query is read to its end and closed before the first row of Result is changed, so the
    // two never overlap on the connection.
    IDsStatementPtr statement = GetStatement();
    IDsResultSetPtr rows = statement->ExecuteQuery(sql);
    if (rows) {
        // iscomputed is read only when the query asked for it. Otherwise it counts as 0, and no
        // column is taken for a computed one.
        while (rows->Next())
            flags[{rows->GetStringByName("table_name"), rows->GetStringByName("name")}] = {
                rows->GetIntByName("status"), rows->GetIntByName("type"), rows->GetIntByName("usertype"),
                WithComputed ? rows->GetIntByName("iscomputed") : 0};
        rows->Close();
    }
    statement->Close();

    // The copying may have left the cursor anywhere, so the pass starts with a rewind; without it
    // rows could be skipped.
    Result->BeforeFirst();
    while (Result->Next()) {
        auto it = flags.find({Result->GetStringByName("TABLE_NAME"),
                              Result->GetStringByName("COLUMN_NAME")});
        // A column that the system tables did not return keeps the values the copying gave it.
        if (it == flags.end()) continue;
        const Flags& f = it->second;
        // Bit 0x80 of syscolumns.status marks an identity column. A status of 136 (0x88) has it, a
        // status of 8 does not.
        const bool autoIncrement = (f.status & 0x80) != 0;
        // A timestamp (row version) is of user type 80, whose server type
        // (37, varbinary) it shares with every varbinary column.
        const bool rowVersion = f.userType == TimestampUserType;
        // Three kinds of column get their value from the server and cannot be written: identity,
        // row version and computed columns. WRITABLE, DEFINITELYWRITABLE and READONLY below all
        // follow from this one value, so they cannot contradict each other.
        const bool writable = !autoIncrement && !rowVersion && f.computed == 0;
        Result->UpdateBooleanByName("AUTO_INCREMENT", autoIncrement);
        // Nothing in the query tells whether a column compares by case, so the answer is left open
        // with a null.
        Result->UpdateNullByName("CASE_SENSITIVE");
        if (WithComputed) {
            // On this path the row function has already set SEARCHABLE from the type, and it is
            // only narrowed here: a computed column loses it, and a false stays false.
            const bool searchable = Result->GetBooleanByName("SEARCHABLE");
            Result->UpdateBooleanByName("SEARCHABLE", searchable && f.computed == 0);
        } else {
            // On this path SEARCHABLE is set here for the first time. Types 34 and 35 are image
            // and text (SYBIMAGE and SYBTEXT), which are reported as not searchable.
            Result->UpdateBooleanByName("SEARCHABLE", f.type != 34 && f.type != 35);
        }
        Result->UpdateBooleanByName("WRITABLE", writable);
        Result->UpdateBooleanByName("DEFINITELYWRITABLE", writable);
        Result->UpdateBooleanByName("READONLY", !writable);
        if (autoIncrement) {
            // An identity column is reported as nullable whatever the catalogue said. Both columns
            // are changed together, because they state the same fact as a number and as a text.
            Result->UpdateIntByName("NULLABLE", 1);
            Result->UpdateStringByName("IS_NULLABLE", "YES");
        }
        // Stores the changes of the current row before Next leaves it.
        Result->UpdateRow();
    }
    // Hands the set back rewound, so that the caller's first Next reaches the first row.
    Result->BeforeFirst();
}

IDsResultSetPtr TDsMsSqlDatabaseMetadata::UncachedGetProcedures(
    const std::string& Catalog, const std::string& SchemaPattern,
    const std::string& ProcedureNamePattern) {
    // The procedure takes its arguments by position: name, owner, then database, the reverse of
    // the parameter order of this method. The database goes through Q and not QP because it is an
    // exact name and not a pattern.
    return CopyCatalogRows(mlProcedures,
                  Format("exec sp_stored_procedures %s, %s, %s", QP(ProcedureNamePattern),
                         QP(SchemaPattern), Q(Catalog)),
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) {
                      Text(f, t, "PROCEDURE_QUALIFIER", "PROCEDURE_CAT");
                      Text(f, t, "PROCEDURE_OWNER", "PROCEDURE_SCHEM");
                      Text(f, t, "PROCEDURE_NAME");
                      Text(f, t, "REMARKS");
                      // A constant that the source row has no part in; in JDBC's numbering 0 means
                      // that it is not known whether the procedure returns a result.
                      t->UpdateShortByName("PROCEDURE_TYPE", 0);
                  });
}

IDsResultSetPtr TDsMsSqlDatabaseMetadata::UncachedGetProcedureColumns(
    const std::string& Catalog, const std::string& SchemaPattern,
    const std::string& ProcedureNamePattern, const std::string& ColumnNamePattern) {
    // The argument order is that of the procedure list, with the column pattern added at the end.
    // An empty column pattern becomes null and so does not restrict the columns.
    return CopyCatalogRows(mlProcedureColumns,
                  Format("exec sp_sproc_columns %s, %s, %s, %s", QP(ProcedureNamePattern),
                         QP(SchemaPattern), Q(Catalog), QP(ColumnNamePattern)),
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) {
                      Text(f, t, "PROCEDURE_QUALIFIER", "PROCEDURE_CAT");
                      Text(f, t, "PROCEDURE_OWNER", "PROCEDURE_SCHEM");
                      Text(f, t, "PROCEDURE_NAME");
                      Text(f, t, "COLUMN_NAME");
                      // False, because in this catalogue 0 is not a second code for input; it
                      // stays 0.
                      t->UpdateShortByName("COLUMN_TYPE",
                                           ParameterDirection(f->GetShortByName("COLUMN_TYPE"), false));
                      DataType(f, t);
                      Text(f, t, "TYPE_NAME");
                      Int(f, t, "PRECISION");
                      Int(f, t, "LENGTH");
                      Short(f, t, "SCALE");
                      Short(f, t, "RADIX");
                      // The rule is that of NullableFromText, written out here because this layout
                      // takes NULLABLE as a short and not as an int.
                      const std::string nullable = f->GetStringByName("IS_NULLABLE");
                      t->UpdateShortByName("NULLABLE", nullable == "NO" ? 0 : nullable == "YES" ? 1 : 2);
                      Text(f, t, "REMARKS");
                  });
}

IDsResultSetPtr TDsMsSqlDatabaseMetadata::UncachedGetTables(const std::string& Catalog,
                                                            const std::string& SchemaPattern,
                                                            const std::string& TableNamePattern,
                                                            const TStringDynArray& Types) {
    // The types travel as one argument built by QuotedList. With no types given it is null, which
    // sp_tables takes as a wish for all types.
    return CopyCatalogRows(mlTables,
                  Format("exec sp_tables %s, %s, %s, %s", QP(TableNamePattern), QP(SchemaPattern),
                         Q(Catalog), QuotedList(Types)),
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) {
                      Text(f, t, "TABLE_QUALIFIER", "TABLE_CAT");
                      Text(f, t, "TABLE_OWNER", "TABLE_SCHEM");
                      Text(f, t, "TABLE_NAME");
                      Text(f, t, "TABLE_TYPE");
                      Text(f, t, "REMARKS");
                  });
}

IDsResultSetPtr TDsMsSqlDatabaseMetadata::UncachedGetSchemas() {
    // The query renames the column to TABLE_OWNER, the name the row function reads. The condition
    // on islogin keeps users with a login and leaves out roles, which sysusers lists as well.
    return CopyCatalogRows(mlSchemas, "select name as TABLE_OWNER from sysusers where islogin = 1",
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) {
                      Text(f, t, "TABLE_OWNER", "TABLE_SCHEM");
                  });
}

IDsResultSetPtr TDsMsSqlDatabaseMetadata::UncachedGetCatalogs() {
    return CopyCatalogRows(mlCatalogs, "exec sp_databases",
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) {
                      // The database name is the only column taken from the answer of
                      // sp_databases; its size and remarks are not carried over.
                      Text(f, t, "DATABASE_NAME", "TABLE_CAT");
                  });
}

IDsResultSetPtr TDsMsSqlDatabaseMetadata::UncachedGetTableTypes() {
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlTableTypes));
    // The list is fixed and no query is sent. The names are spelled as sp_tables spells them in
    // TABLE_TYPE, so a caller can pass them back as the Types of UncachedGetTables. The Sybase
    // class inherits this method.
    for (const char* type : {"SYSTEM TABLE", "TABLE", "VIEW"}) {
        result->MoveToInsertRow();
        result->UpdateStringByName("TABLE_TYPE", type);
        result->InsertRow();
    }
    result->BeforeFirst();
    return result;
}

IDsResultSetPtr TDsMsSqlDatabaseMetadata::UncachedGetColumns(const std::string& Catalog,
                                                             const std::string& SchemaPattern,
                                                             const std::string& TableNamePattern,
                                                             const std::string& ColumnNamePattern) {
    IDsVirtualResultSetPtr result = CopyCatalogRows(
        mlColumns,
        Format("exec sp_columns %s, %s, %s, %s", QP(TableNamePattern), QP(SchemaPattern), Q(Catalog),
               QP(ColumnNamePattern)),
        [](const Rows& f, const IDsVirtualResultSetPtr& t) {
            Text(f, t, "TABLE_QUALIFIER", "TABLE_CAT");
            Text(f, t, "TABLE_OWNER", "TABLE_SCHEM");
            Text(f, t, "TABLE_NAME");
            Text(f, t, "COLUMN_NAME");
            // DATA_TYPE is null in each row, and FillColumnFlags does not fill it in either; the
            // type is carried by TYPE_NAME and SQL_DATA_TYPE.
            t->UpdateNullByName("DATA_TYPE");
            Text(f, t, "TYPE_NAME");
            // LENGTH counts bytes and feeds both sizes, so an int column shows 4 and 4 and not its
            // precision of 10.
            Int(f, t, "LENGTH", "COLUMN_SIZE");
            Int(f, t, "LENGTH", "BUFFER_LENGTH");
            Int(f, t, "SCALE", "DECIMAL_DIGITS");
            Short(f, t, "RADIX", "NUM_PREC_RADIX");
            // Sets NULLABLE from the text of IS_NULLABLE. FillColumnFlags may still overwrite both
            // for an identity column.
            NullableFromText(f, t);
            Text(f, t, "REMARKS");
            Text(f, t, "COLUMN_DEF");
            Short(f, t, "SQL_DATA_TYPE");
            Short(f, t, "SQL_DATETIME_SUB");
            Int(f, t, "CHAR_OCTET_LENGTH");
            Int(f, t, "ORDINAL_POSITION");
            Text(f, t, "IS_NULLABLE");
            // Image (34) and text (35) are the types marked as not searchable. The value has to be
            // set here, because FillColumnFlags reads it back on the MS SQL path.
            const int16_t type = f->GetShortByName("SS_DATA_TYPE");
            t->UpdateBooleanByName("SEARCHABLE", type != 34 && type != 35);
        });
    // Has to come after the copying: it finds its columns by the TABLE_NAME and COLUMN_NAME of the
    // finished rows. True makes it ask for iscomputed as well.
    FillColumnFlags(result, TableNamePattern, true);
    return result;
}

IDsResultSetPtr TDsMsSqlDatabaseMetadata::UncachedGetColumnPrivileges(
    const std::string& Catalog, const std::string& Schema, const std::string& Table,
    const std::string& ColumnNamePattern) {
    // Table and owner are exact names here and go through Q, so an underscore in them needs no
    // escaping; only the column argument is a pattern.
    return CopyCatalogRows(mlColumnPrivileges,
                  Format("exec sp_column_privileges %s, %s, %s, %s", Q(Table), Q(Schema),
                         Q(Catalog), QP(ColumnNamePattern)),
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) { CopyPrivilege(f, t, MsSqlSources, true); });
}

IDsResultSetPtr TDsMsSqlDatabaseMetadata::UncachedGetTablePrivileges(
    const std::string& Catalog, const std::string& SchemaPattern,
    const std::string& TableNamePattern) {
    // Here the table and the owner are patterns, unlike in the column privileges, so both go
    // through QP.
    return CopyCatalogRows(mlTablePrivileges,
                  Format("exec sp_table_privileges %s, %s, %s", QP(TableNamePattern),
                         QP(SchemaPattern), Q(Catalog)),
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) { CopyPrivilege(f, t, MsSqlSources, false); });
}

IDsResultSetPtr TDsMsSqlDatabaseMetadata::UncachedGetVersionColumns(const std::string& Catalog,
                                                                    const std::string& Schema,
                                                                    const std::string& Table) {
    // The fourth argument 'V' asks sp_special_columns for the columns that change with each update
    // of a row. Without it the procedure would answer with the columns that identify a row best.
    return CopyCatalogRows(mlVersionColumns,
                  Format("exec sp_special_columns %s, %s, %s, %s", Q(Table), Q(Schema), Q(Catalog),
                         "'V'"),
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) { CopyVersionColumn(f, t, MsSqlSources); });
}

IDsResultSetPtr TDsMsSqlDatabaseMetadata::UncachedGetPrimaryKeys(const std::string& Catalog,
                                                                 const std::string& Schema,
                                                                 const std::string& Table) {
    // All three values are exact names. They are turned round to table, owner, database, the order
    // in which sp_pkeys expects them.
    return CopyCatalogRows(mlPrimaryKeys,
                  Format("exec sp_pkeys %s, %s, %s", Q(Table), Q(Schema), Q(Catalog)),
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) { CopyPrimaryKey(f, t, MsSqlSources); });
}

IDsResultSetPtr TDsMsSqlDatabaseMetadata::UncachedGetImportedKeys(const std::string& Catalog,
                                                                  const std::string& Schema,
                                                                  const std::string& Table) {
    // Leaves the primary side open. For the table orders of owner dbo in database db the text is
    // exec sp_fkeys null, null, null, 'orders', 'dbo', 'db', which finds the keys that orders
    // refers to, whatever table they belong to.
    return UncachedGetCrossReference("", "", "", Catalog, Schema, Table);
}

IDsResultSetPtr TDsMsSqlDatabaseMetadata::UncachedGetExportedKeys(const std::string& Catalog,
                                                                  const std::string& Schema,
                                                                  const std::string& Table) {
    // The mirror image: the given table is the primary side and the foreign side stays null, so
    // the answer lists the foreign keys of other tables that point to it.
    return UncachedGetCrossReference(Catalog, Schema, Table, "", "", "");
}

IDsResultSetPtr TDsMsSqlDatabaseMetadata::UncachedGetCrossReference(
    const std::string& PrimaryCatalog, const std::string& PrimarySchema,
    const std::string& PrimaryTable, const std::string& ForeignCatalog,
    const std::string& ForeignSchema, const std::string& ForeignTable) {
    // Also serves the imported and exported keys, which call it with one side empty. Q turns each
    // empty name into null, and sp_fkeys needs at least one of the two table names. Each side is
    // passed as table, owner, database.
    return CopyCatalogRows(mlCrossReference,
                  Format("exec sp_fkeys %s, %s, %s, %s, %s, %s", Q(PrimaryTable), Q(PrimarySchema),
                         Q(PrimaryCatalog), Q(ForeignTable), Q(ForeignSchema), Q(ForeignCatalog)),
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) {
                      Text(f, t, "PKTABLE_QUALIFIER", "PKTABLE_CAT");
                      Text(f, t, "PKTABLE_OWNER", "PKTABLE_SCHEM");
                      Text(f, t, "PKTABLE_NAME");
                      Text(f, t, "PKCOLUMN_NAME");
                      Text(f, t, "FKTABLE_QUALIFIER", "FKTABLE_CAT");
                      Text(f, t, "FKTABLE_OWNER", "FKTABLE_SCHEM");
                      Text(f, t, "FKTABLE_NAME");
                      Text(f, t, "FKCOLUMN_NAME");
                      Short(f, t, "KEY_SEQ");
                      Short(f, t, "UPDATE_RULE");
                      Short(f, t, "DELETE_RULE");
                      Text(f, t, "FK_NAME");
                      Text(f, t, "PK_NAME");
                      // A constant 0 in each row; the value is not taken from the source.
                      t->UpdateShortByName("DEFERRABILITY", 0);
                  });
}

IDsResultSetPtr TDsMsSqlDatabaseMetadata::UncachedGetTypeInfo() {
    // Called without an argument, the procedure lists all types of the server.
    return CopyCatalogRows(mlTypeInfo, "exec sp_datatype_info",
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) { CopyTypeInfo(f, t, "MONEY"); });
}

IDsResultSetPtr TDsMsSqlDatabaseMetadata::UncachedGetIndexInfo(const std::string& Catalog,
                                                               const std::string& Schema,
                                                               const std::string& Table,
                                                               bool Unique, bool Approximate) {
    // The doubled percent sign is an escape for Format and reaches the server as '%', which
    // matches any index name. 'Y' limits the answer to unique indexes, 'N' brings all. 'Q' allows
    // page and row counts that may be out of date, 'E' has them brought up to date first.
    return CopyCatalogRows(mlIndexInfo,
                  Format("exec sp_statistics %s, %s, %s, '%%', %s, %s", Q(Table), Q(Schema),
                         Q(Catalog), Unique ? "'Y'" : "'N'", Approximate ? "'Q'" : "'E'"),
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) { CopyIndexInfo(f, t, MsSqlSources); });
}

IDsResultSetPtr TDsMsSqlDatabaseMetadata::UncachedGetUDTs(const std::string&, const std::string&,
                                                          const std::string&,
                                                          const TIntegerDynArray&) {
    // No query is sent and the arguments are ignored: the caller gets a set without rows that
    // still has the usual columns.
    return ConstructVirtualResultSet(MetadataColumnDefs(mlUDTs));
}

// ---------------------------------------------------------------------------
// TDsSybaseDatabaseMetadata

std::string TDsSybaseDatabaseMetadata::GetDatabaseProductName() { return "Sybase"; }
std::string TDsSybaseDatabaseMetadata::GetDatabaseProductVersion() { return "12+"; }
std::string TDsSybaseDatabaseMetadata::GetDriverName() {
    return "Quorvia Database Connectivity Driver for Sybase ASE Server";
}

namespace {
// Copies columns of the same name.
void Same(const Rows& f, const IDsVirtualResultSetPtr& t, std::initializer_list<const char*> Names) {
    // Carries the values as text through Text, so nulls are kept. Columns that are numbers in the
    // result are copied by Short or Int instead.
    for (const char* name : Names) Text(f, t, name);
}
}  // namespace

IDsResultSetPtr TDsSybaseDatabaseMetadata::UncachedGetProcedures(
    const std::string& Catalog, const std::string& SchemaPattern,
    const std::string& ProcedureNamePattern) {
    // This procedure takes the database first and the name last, the opposite of
    // sp_stored_procedures. The two texts cannot be swapped between the classes without turning
    // the arguments round.
    return CopyCatalogRows(mlProcedures,
                  Format("exec sp_jdbc_stored_procedures %s, %s, %s", Q(Catalog), QP(SchemaPattern),
                         QP(ProcedureNamePattern)),
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) {
                      Same(f, t, {"PROCEDURE_CAT", "PROCEDURE_SCHEM", "PROCEDURE_NAME", "REMARKS"});
                      // Here the type comes from the row, where the MS SQL method writes a
                      // constant.
                      Short(f, t, "PROCEDURE_TYPE");
                  });
}

IDsResultSetPtr TDsSybaseDatabaseMetadata::UncachedGetProcedureColumns(
    const std::string& Catalog, const std::string& SchemaPattern,
    const std::string& ProcedureNamePattern, const std::string& ColumnNamePattern) {
    return CopyCatalogRows(mlProcedureColumns,
                  Format("exec sp_jdbc_getprocedurecolumns %s, %s, %s, %s", Q(Catalog),
                         QP(SchemaPattern), QP(ProcedureNamePattern), QP(ColumnNamePattern)),
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) {
                      Same(f, t, {"PROCEDURE_CAT", "PROCEDURE_SCHEM", "PROCEDURE_NAME",
                                  "COLUMN_NAME"});
                      // True, because this catalogue also uses 0 for input: 0 and 1 both arrive as
                      // 1.
                      t->UpdateShortByName("COLUMN_TYPE",
                                           ParameterDirection(f->GetShortByName("COLUMN_TYPE"), true));
                      DataType(f, t);
                      Text(f, t, "TYPE_NAME");
                      Int(f, t, "PRECISION");
                      Int(f, t, "LENGTH");
                      Short(f, t, "SCALE");
                      Short(f, t, "RADIX");
                      // The source already holds a number, so no text has to be translated as in
                      // the MS SQL method.
                      Short(f, t, "NULLABLE");
                      Text(f, t, "REMARKS");
                  });
}

IDsResultSetPtr TDsSybaseDatabaseMetadata::UncachedGetTables(const std::string& Catalog,
                                                             const std::string& SchemaPattern,
                                                             const std::string& TableNamePattern,
                                                             const TStringDynArray& Types) {
    // An exception among the sp_jdbc procedures used here: like sp_tables it takes the table first
    // and the database third.
    return CopyCatalogRows(mlTables,
                  Format("exec sp_jdbc_tables %s, %s, %s, %s", QP(TableNamePattern),
                         QP(SchemaPattern), Q(Catalog), QuotedList(Types)),
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) {
                      Same(f, t, {"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "TABLE_TYPE", "REMARKS"});
                  });
}

IDsResultSetPtr TDsSybaseDatabaseMetadata::UncachedGetSchemas() {
    // The column already has its final name, so no renaming is needed as in the MS SQL query.
    return CopyCatalogRows(mlSchemas, "exec sp_jdbc_getschemas",
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) { Text(f, t, "TABLE_SCHEM"); });
}

IDsResultSetPtr TDsSybaseDatabaseMetadata::UncachedGetCatalogs() {
    return CopyCatalogRows(mlCatalogs, "exec sp_jdbc_getcatalogs",
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) { Text(f, t, "TABLE_CAT"); });
}

IDsResultSetPtr TDsSybaseDatabaseMetadata::UncachedGetColumns(const std::string& Catalog,
                                                              const std::string& SchemaPattern,
                                                              const std::string& TableNamePattern,
                                                              const std::string& ColumnNamePattern) {
    IDsVirtualResultSetPtr result = CopyCatalogRows(
        mlColumns,
        Format("exec sp_jdbc_columns %s, %s, %s, %s", QP(TableNamePattern), QP(SchemaPattern),
               Q(Catalog), QP(ColumnNamePattern)),
        [](const Rows& f, const IDsVirtualResultSetPtr& t) {
            // Both columns hold an empty text, not a null, in each row; what the source has for
            // them is not copied.
            t->UpdateStringByName("TABLE_CAT", "");
            t->UpdateStringByName("TABLE_SCHEM", "");
            Same(f, t, {"TABLE_NAME", "COLUMN_NAME", "TYPE_NAME"});
            Int(f, t, "COLUMN_SIZE");
            Int(f, t, "BUFFER_LENGTH");
            Int(f, t, "DECIMAL_DIGITS");
            Int(f, t, "NUM_PREC_RADIX");
            Int(f, t, "NULLABLE");
            Same(f, t, {"REMARKS", "COLUMN_DEF"});
            Int(f, t, "SQL_DATA_TYPE");
            Int(f, t, "SQL_DATETIME_SUB");
            Int(f, t, "CHAR_OCTET_LENGTH");
            Int(f, t, "ORDINAL_POSITION");
            Text(f, t, "IS_NULLABLE");
        });
    // False, so that the query does not ask for colstat and iscomputed. SEARCHABLE is then worked
    // out there from the server type, which is why the row function above does not set it.
    FillColumnFlags(result, TableNamePattern, false);
    return result;
}

IDsResultSetPtr TDsSybaseDatabaseMetadata::UncachedGetColumnPrivileges(
    const std::string& Catalog, const std::string& Schema, const std::string& Table,
    const std::string& ColumnNamePattern) {
    // An empty column pattern is replaced by % before QP sees it, so this procedure gets '%' and
    // never null as its last argument.
    return CopyCatalogRows(mlColumnPrivileges,
                  Format("exec sp_jdbc_getcolumnprivileges %s, %s, %s, %s", Q(Catalog), Q(Schema),
                         Q(Table), QP(ColumnNamePattern.empty() ? "%" : ColumnNamePattern)),
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) { CopyPrivilege(f, t, SybaseSources, true); });
}

IDsResultSetPtr TDsSybaseDatabaseMetadata::UncachedGetTablePrivileges(
    const std::string& Catalog, const std::string& SchemaPattern,
    const std::string& TableNamePattern) {
    // Here empty patterns do become null. The row function is the one of the column privileges,
    // told by false that there is no COLUMN_NAME to read.
    return CopyCatalogRows(mlTablePrivileges,
                  Format("exec sp_jdbc_gettableprivileges %s, %s, %s", Q(Catalog),
                         QP(SchemaPattern), QP(TableNamePattern)),
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) { CopyPrivilege(f, t, SybaseSources, false); });
}

IDsResultSetPtr TDsSybaseDatabaseMetadata::UncachedGetVersionColumns(const std::string& Catalog,
                                                                     const std::string& Schema,
                                                                     const std::string& Table) {
    // This procedure serves version columns alone, so there is no counterpart to the 'V' that the
    // MS SQL method passes.
    return CopyCatalogRows(mlVersionColumns,
                  Format("exec sp_jdbc_getversioncolumns %s, %s, %s", Q(Catalog), Q(Schema),
                         Q(Table)),
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) { CopyVersionColumn(f, t, SybaseSources); });
}

IDsResultSetPtr TDsSybaseDatabaseMetadata::UncachedGetPrimaryKeys(const std::string& Catalog,
                                                                  const std::string& Schema,
                                                                  const std::string& Table) {
    // The names go out in the order of the parameters, database first, and not turned round as for
    // sp_pkeys.
    return CopyCatalogRows(mlPrimaryKeys,
                  Format("exec sp_jdbc_primarykey %s, %s, %s", Q(Catalog), Q(Schema), Q(Table)),
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) { CopyPrimaryKey(f, t, SybaseSources); });
}

namespace {
void CopyKeys(const Rows& f, const IDsVirtualResultSetPtr& t) {
    // Shared by the imported keys, the exported keys and the cross reference, whose procedures
    // answer with the same column names. They already are the target names, so no TCatalogSources
    // is needed.
    Same(f, t, {"PKTABLE_CAT", "PKTABLE_SCHEM", "PKTABLE_NAME", "PKCOLUMN_NAME", "FKTABLE_CAT",
                "FKTABLE_SCHEM", "FKTABLE_NAME", "FKCOLUMN_NAME"});
    Short(f, t, "KEY_SEQ");
    Short(f, t, "UPDATE_RULE");
    Short(f, t, "DELETE_RULE");
    Same(f, t, {"FK_NAME", "PK_NAME"});
    // Read from the row, while the MS SQL cross reference writes a constant 0.
    Int(f, t, "DEFERRABILITY");
}
}  // namespace

IDsResultSetPtr TDsSybaseDatabaseMetadata::UncachedGetImportedKeys(const std::string& Catalog,
                                                                   const std::string& Schema,
                                                                   const std::string& Table) {
    // Asks a procedure of its own with the layout mlImportedKeys, where the MS SQL class goes
    // through its cross reference and so returns that layout.
    return CopyCatalogRows(mlImportedKeys,
                  Format("exec sp_jdbc_importkey %s, %s, %s", Q(Catalog), Q(Schema), Q(Table)),
                  CopyKeys);
}

IDsResultSetPtr TDsSybaseDatabaseMetadata::UncachedGetExportedKeys(const std::string& Catalog,
                                                                   const std::string& Schema,
                                                                   const std::string& Table) {
    // Differs from the imported keys in procedure and layout only; the given table is now the one
    // that is referred to.
    return CopyCatalogRows(mlExportedKeys,
                  Format("exec sp_jdbc_exportkey %s, %s, %s", Q(Catalog), Q(Schema), Q(Table)),
                  CopyKeys);
}

IDsResultSetPtr TDsSybaseDatabaseMetadata::UncachedGetCrossReference(
    const std::string& PrimaryCatalog, const std::string& PrimarySchema,
    const std::string& PrimaryTable, const std::string& ForeignCatalog,
    const std::string& ForeignSchema, const std::string& ForeignTable) {
    // Each side is passed as database, owner, table, primary side first. For sp_fkeys the order
    // inside each side is the reverse.
    return CopyCatalogRows(mlCrossReference,
                  Format("exec sp_jdbc_getcrossreferences %s, %s, %s, %s, %s, %s",
                         Q(PrimaryCatalog), Q(PrimarySchema), Q(PrimaryTable), Q(ForeignCatalog),
                         Q(ForeignSchema), Q(ForeignTable)),
                  CopyKeys);
}

IDsResultSetPtr TDsSybaseDatabaseMetadata::UncachedGetTypeInfo() {
    return CopyCatalogRows(mlTypeInfo, "exec sp_jdbc_datatype_info",
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) {
                      // The source for the fixed precision flag already has the target's name
                      // here, in place of the MONEY column of MS SQL.
                      CopyTypeInfo(f, t, "FIXED_PREC_SCALE");
                  });
}

IDsResultSetPtr TDsSybaseDatabaseMetadata::UncachedGetIndexInfo(const std::string& Catalog,
                                                                const std::string& Schema,
                                                                const std::string& Table,
                                                                bool Unique, bool Approximate) {
    // Both switches are sent as '1' or '0', not as the letters that sp_statistics takes, and there
    // is no argument for an index name.
    return CopyCatalogRows(mlIndexInfo,
                  Format("exec sp_jdbc_getindexinfo %s, %s, %s, %s, %s", Q(Catalog), Q(Schema),
                         Q(Table), Unique ? "'1'" : "'0'", Approximate ? "'1'" : "'0'"),
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) { CopyIndexInfo(f, t, SybaseSources); });
}

IDsResultSetPtr TDsSybaseDatabaseMetadata::UncachedGetUDTs(const std::string& Catalog,
                                                           const std::string& SchemaPattern,
                                                           const std::string& TypeNamePattern,
                                                           const TIntegerDynArray& Types) {
    std::vector<std::string> codes;
    // The codes are turned into texts because QuotedList works on names: 2001 and 2002 arrive as
    // "'2001','2002'", and an empty array gives null.
    for (int32_t type : Types) codes.push_back(std::to_string(type));
    // An empty schema or type name is sent as '%' by QD, where Q would have sent null.
    return CopyCatalogRows(mlUDTs,
                  Format("exec sp_jdbc_getudts %s, %s, %s, %s", Q(Catalog), QD(SchemaPattern, "%"),
                         QD(TypeNamePattern, "%"), QuotedList(codes)),
                  [](const Rows& f, const IDsVirtualResultSetPtr& t) {
                      Same(f, t, {"TYPE_CAT", "TYPE_SCHEM", "TYPE_NAME"});
                      // The only renamed column of this row; the others keep their names.
                      Text(f, t, "JAVA_CLASS", "CLASS_NAME");
                      DataType(f, t);
                      Text(f, t, "REMARKS");
                  });
}
