/*
 * Answers questions about an Interbase/Firebird database, partly with fixed texts and limits and
 * partly by querying the server's RDB$ system tables. A lookup that queries turns its name
 * patterns into SQL conditions with ConstructNameCondition, runs the text through TCatalogQuery on
 * the connection and refills a virtual result set whose columns are addressed by number, counted
 * from 1. A row is built between MoveToInsertRow and InsertRow, so updates belong between the two.
 * The server's version text is fetched on first need, kept in FServerVersion, and decides which
 * system columns may be named in the SQL. Catalogue and schema arguments are ignored throughout.
 */
#include "dbc/drivers/interbase/DsDbcInterbase6Metadata.h"

#include <algorithm>
#include <cstdlib>

#include "dbc/DsDbcCatalogQuery.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/drivers/interbase/DsDbcInterbase6.h"
#include "dbc/drivers/interbase/DsDbcInterbase6Utils.h"

namespace {

// The longest name pattern a condition is made of.
constexpr size_t MaxPatternLength = 62;

// The text of a description blob, cut to 255 characters.
std::string Remarks(IDsResultSet& Source, const std::string& Name) {
    // Position 0 is valid for a text of any length, so an empty description passes through substr
    // without an exception, and one shorter than 255 comes back whole.
    return Source.GetStringByName(Name).substr(0, 255);
}

// The code of a referential rule text; -1 for an unknown text.
int32_t RuleCode(const std::string& Rule) {
    // The place in this array is the code that is returned, so the order must stay as it is. It
    // gives the numbers JDBC uses for referential rules: CASCADE 0, RESTRICT 1, SET NULL 2, NO
    // ACTION 3, SET DEFAULT 4.
    static const char* const Rules[] = {"CASCADE", "RESTRICT", "SET NULL", "NO ACTION",
                                        "SET DEFAULT"};
    // The bound of 5 has to follow the length of the array. The comparison is exact, so a rule
    // text in lower case or with blanks at its end counts as unknown.
    for (int32_t i = 0; i < 5; ++i)
        if (Rule == Rules[i]) return i;
    // KeysOf tests for this negative value and then leaves the rule column untouched instead of
    // storing a code.
    return -1;
}

// Value between apostrophes, inner apostrophes doubled.
std::string Literal(const std::string& Value) { return QuoteOrDefault(Value, "''", '\''); }

}  // namespace

// ---------------------------------------------------------------------------
// Texts and capabilities

std::string TDsInterbase6DatabaseMetadata::GetDatabaseProductName() { return "Interbase/Firebird"; }
// A fixed text that needs no connection. The version the server itself reports comes from
// GetServerVersion.
std::string TDsInterbase6DatabaseMetadata::GetDatabaseProductVersion() { return "6.0+"; }
std::string TDsInterbase6DatabaseMetadata::GetDriverName() {
    return "Quorvia Database Connectivity Driver for Interbase and Firebird";
}
int32_t TDsInterbase6DatabaseMetadata::GetDriverMajorVersion() { return 1; }
int32_t TDsInterbase6DatabaseMetadata::GetDriverMinorVersion() { return 0; }
bool TDsInterbase6DatabaseMetadata::SupportsMixedCaseIdentifiers() { return true; }
// The server folds a name written without quotes to upper case and keeps a quoted one as written.
// UncachedGetColumns relies on the same rule when it tells names that need quotes by their lower
// case letters.
bool TDsInterbase6DatabaseMetadata::StoresUpperCaseIdentifiers() { return true; }
bool TDsInterbase6DatabaseMetadata::StoresLowerCaseIdentifiers() { return false; }
bool TDsInterbase6DatabaseMetadata::StoresMixedCaseIdentifiers() { return false; }
bool TDsInterbase6DatabaseMetadata::StoresUpperCaseQuotedIdentifiers() { return false; }
bool TDsInterbase6DatabaseMetadata::StoresLowerCaseQuotedIdentifiers() { return false; }
bool TDsInterbase6DatabaseMetadata::StoresMixedCaseQuotedIdentifiers() { return true; }

std::string TDsInterbase6DatabaseMetadata::GetSQLKeywords() {
    // The adjacent literals are joined into one comma-separated text, so a piece must end with its
    // own comma; without it, its last word and the first word of the next piece would run together
    // into one keyword.
    return "ACTIVE,AFTER,ASCENDING,BASE_NAME,BEFORE,BLOB,CACHE,CHECK_POINT_LENGTH,COMPUTED,"
           "CONDITIONAL,CONTAINING,CSTRING,DATABASE,RDB$DB_KEY,DEBUG,DESCENDING,DO,ENTRY_POINT,"
           "EXIT,FILE,FILTER,FUNCTION,GDSCODE,GENERATOR,GEN_ID,GROUP_COMMIT_WAIT_TIME,IF,"
           "INACTIVE,INPUT_TYPE,INDEX,LOGFILE,LOG_BUFFER_SIZE,MANUAL,MAXIMUM_SEGMENT,MERGE, "
           "MESSAGE,MODULE_NAME,NCHAR,NUM_LOG_BUFFERS,OUTPUT_TYPE,OVERFLOW,PAGE,PAGES,PAGE_SIZE,"
           "PARAMETER,PASSWORD,PLAN,POST_EVENT,PROTECTED,RAW_PARTITIONS,RESERV,RESERVING,RETAIN,"
           "RETURNING_VALUES,RETURNS,SEGMENT,SHADOW,SHARED,SINGULAR,SNAPSHOT,SORT,STABILITY,"
           "STARTS,STARTING,STATISTICS,SUB_TYPE,SUSPEND,TRIGGER,VARIABLE,RECORD_VERSION,WAIT,"
           "WHILE,WORK";
}

std::string TDsInterbase6DatabaseMetadata::GetNumericFunctions() { return ""; }
std::string TDsInterbase6DatabaseMetadata::GetStringFunctions() { return ""; }
std::string TDsInterbase6DatabaseMetadata::GetSystemFunctions() { return ""; }
std::string TDsInterbase6DatabaseMetadata::GetTimeDateFunctions() { return ""; }
// One backslash once C++ has read the literal. HasNoWildcards, StripEscape and
// ConstructNameCondition all ask for the escape here, so they agree on which characters of a
// pattern are meant literally.
std::string TDsInterbase6DatabaseMetadata::GetSearchStringEscape() { return "\\"; }
// A dollar sign may stand in a name without quotes, as it does in the names of the system tables
// queried below.
std::string TDsInterbase6DatabaseMetadata::GetExtraNameCharacters() { return "$"; }
bool TDsInterbase6DatabaseMetadata::SupportsExpressionsInOrderBy() { return false; }
bool TDsInterbase6DatabaseMetadata::SupportsGroupByBeyondSelect() { return true; }
std::string TDsInterbase6DatabaseMetadata::GetSchemaTerm() { return ""; }
std::string TDsInterbase6DatabaseMetadata::GetProcedureTerm() { return "PROCEDURE"; }
std::string TDsInterbase6DatabaseMetadata::GetCatalogTerm() { return ""; }
std::string TDsInterbase6DatabaseMetadata::GetCatalogSeparator() { return ""; }
bool TDsInterbase6DatabaseMetadata::SupportsPositionedDelete() { return true; }
bool TDsInterbase6DatabaseMetadata::SupportsPositionedUpdate() { return true; }
bool TDsInterbase6DatabaseMetadata::SupportsSelectForUpdate() { return true; }
bool TDsInterbase6DatabaseMetadata::SupportsStoredProcedures() { return true; }
bool TDsInterbase6DatabaseMetadata::SupportsSubqueriesInComparisons() { return true; }
bool TDsInterbase6DatabaseMetadata::SupportsSubqueriesInExists() { return true; }
bool TDsInterbase6DatabaseMetadata::SupportsSubqueriesInQuantifieds() { return true; }
bool TDsInterbase6DatabaseMetadata::SupportsCorrelatedSubqueries() { return true; }
bool TDsInterbase6DatabaseMetadata::SupportsUnion() { return true; }
bool TDsInterbase6DatabaseMetadata::SupportsUnionAll() { return true; }
// This limit and those that follow are constants: they are told without asking the server and so
// stay the same whichever server version is attached.
int32_t TDsInterbase6DatabaseMetadata::GetMaxCharLiteralLength() { return 1024; }
int32_t TDsInterbase6DatabaseMetadata::GetMaxColumnNameLength() { return 31; }
int32_t TDsInterbase6DatabaseMetadata::GetMaxColumnsInGroupBy() { return 16; }
int32_t TDsInterbase6DatabaseMetadata::GetMaxColumnsInIndex() { return 16; }
int32_t TDsInterbase6DatabaseMetadata::GetMaxColumnsInOrderBy() { return 16; }
int32_t TDsInterbase6DatabaseMetadata::GetMaxColumnsInSelect() { return 32767; }
int32_t TDsInterbase6DatabaseMetadata::GetMaxColumnsInTable() { return 32767; }
int32_t TDsInterbase6DatabaseMetadata::GetMaxCursorNameLength() { return 31; }
int32_t TDsInterbase6DatabaseMetadata::GetMaxIndexLength() { return 198; }
int32_t TDsInterbase6DatabaseMetadata::GetMaxCatalogNameLength() { return 27; }
int32_t TDsInterbase6DatabaseMetadata::GetMaxRowSize() { return 32664; }
bool TDsInterbase6DatabaseMetadata::DoesMaxRowSizeIncludeBlobs() { return false; }
int32_t TDsInterbase6DatabaseMetadata::GetMaxStatementLength() { return 640; }
int32_t TDsInterbase6DatabaseMetadata::GetMaxTableNameLength() { return 31; }
int32_t TDsInterbase6DatabaseMetadata::GetMaxTablesInSelect() { return 16; }
int32_t TDsInterbase6DatabaseMetadata::GetMaxUserNameLength() { return 31; }

TDsTransactIsolationLevel TDsInterbase6DatabaseMetadata::GetDefaultTransactionIsolation() {
    // One of the three levels that SupportsTransactionIsolationLevel accepts; the two answers have
    // to be kept in step.
    return tiSerializable;
}

bool TDsInterbase6DatabaseMetadata::SupportsTransactionIsolationLevel(
    TDsTransactIsolationLevel Level) {
    // tiReadUncommitted is among the levels answered with false, which agrees with the connection,
    // whose Open raises an error for it.
    return Level == tiReadCommitted || Level == tiRepeatableRead || Level == tiSerializable;
}

bool TDsInterbase6DatabaseMetadata::SupportsResultSetType(TDsResultSetType Type) {
    return Type == rtScrollInsensitive;
}

bool TDsInterbase6DatabaseMetadata::SupportsResultSetConcurrency(
    TDsResultSetType Type, TDsResultSetConcurrency Concurrency) {
    // Both parts must hold. A scroll-insensitive result set with any concurrency other than
    // rcReadOnly is refused, and so is a read-only one of another type.
    return Type == rtScrollInsensitive && Concurrency == rcReadOnly;
}

// ---------------------------------------------------------------------------
// Helpers

IDsConnectionPtr TDsInterbase6DatabaseMetadata::RequireConnection() {
    // The pointer that is tested is the pointer that is returned, so a caller gets a connection or
    // an exception and can pass the result straight to TCatalogQuery without a null test of its
    // own.
    IDsConnectionPtr connection = GetConnection();
    if (!connection) throw EDsSQLException(SConnectionIsNotOpened);
    return connection;
}

std::string TDsInterbase6DatabaseMetadata::ConstructNameCondition(const std::string& Pattern,
                                                                  const std::string& Column) {
    // The limit of 62 is twice the 31 characters of the longest name, so a full-length name with
    // an escape before each character still fits: 62 characters pass and 63 raise the error. The
    // length is checked before anything else, so an overlong pattern fails even when it holds
    // nothing but wildcards.
    if (Pattern.size() > MaxPatternLength) throw EDsSQLException(SPatternIsTooLong);
    // A pattern that restricts nothing gives an empty condition. Callers must test for that before
    // they add WHERE or AND, or the SQL would end in a dangling keyword.
    if (Pattern.empty() || Pattern == "%") return std::string();
    // Without live wildcards the name is compared by equality, after the escapes are taken out:
    // MY\_TABLE becomes = 'MY_TABLE'. Blank padding does no harm here, since the server ignores
    // trailing blanks when it compares for equality. Literal doubles apostrophes, so a name that
    // holds one cannot end the literal early.
    if (HasNoWildcards(Pattern)) return Format("%s = %s", Column, Literal(StripEscape(Pattern)));
    // The names are padded with blanks: the pattern matches what follows.
    // Its escapes are the driver's, made explicit for the server.
    const TDsCatalogPattern parsed = ParseCatalogPattern(Pattern, GetSearchStringEscape(), '\\');
    // LIKE has no escape character on this server unless the statement names one, so the ESCAPE
    // clause is needed, and its character must stay the same as the last argument given to
    // ParseCatalogPattern. Appending '' makes the left side an expression instead of a bare
    // column, which keeps the server from using an index on it for this comparison.
    return Format("%s || '' like %s escape '\\'", Column, Literal(parsed.LikePattern + "%"));
}

bool TDsInterbase6DatabaseMetadata::HasNoWildcards(const std::string& Pattern) {
    // Walks the pattern with one flag that remembers an escape. With '_' in the wildcard set, A_B
    // gives false, while A\_B gives true because the underscore is passed over.
    // ConstructNameCondition chooses between equality and LIKE by this answer.
    const std::string escape = GetSearchStringEscape();
    const char escapeChar = escape.empty() ? '\0' : escape[0];
    const std::bitset<256> wildcards = GetWildcardsSet();
    bool escaped = false;
    for (const char ch : Pattern) {
        // Whatever follows an escape is literal, be it a wildcard, an ordinary character or a
        // second escape, so it is skipped before the other tests see it.
        if (escaped) {
            escaped = false;
            continue;
        }
        if (ch == escapeChar) {
            escaped = true;
            continue;
        }
        // The cast is needed where char is signed: a byte above 127 would turn into a huge index,
        // and bitset::test throws std::out_of_range for it.
        if (wildcards.test(static_cast<unsigned char>(ch))) return false;
    }
    return true;
}

std::string TDsInterbase6DatabaseMetadata::StripEscape(const std::string& Pattern) {
    // Must read escapes by the same rule as HasNoWildcards, because it runs on patterns which that
    // method has found free of live wildcards. MY\_TABLE gives MY_TABLE.
    const std::string escape = GetSearchStringEscape();
    const char escapeChar = escape.empty() ? '\0' : escape[0];
    std::string result;
    bool escaped = false;
    for (const char ch : Pattern) {
        // The flag is tested first so that a doubled escape yields one literal escape character:
        // the first sets the flag and the second is appended. A lone escape at the end of the
        // pattern has nothing to protect and is dropped.
        if (!escaped && ch == escapeChar) {
            escaped = true;
            continue;
        }
        escaped = false;
        result += ch;
    }
    return result;
}

std::string TDsInterbase6DatabaseMetadata::PrivilegeName(const std::string& Code) {
    // The codes are compared whole, so they have to arrive without the blanks that pad a
    // fixed-length system column.
    if (Code == "S") return "SELECT";
    if (Code == "I") return "INSERT";
    if (Code == "U") return "UPDATE";
    if (Code == "D") return "DELETE";
    if (Code == "R") return "REFERENCE";
    // Any other code gives an empty name. The privilege lookups do not test for this and still
    // write their row, with the privilege column empty.
    return std::string();
}

std::string TDsInterbase6DatabaseMetadata::GetServerVersion() {
    // The text is kept for later calls, and nothing below clears it. An empty answer is not
    // remembered as one, so the next call asks the server again.
    if (FServerVersion.empty()) {
        // The plain driver and the database handle belong to the Interbase interface and not to
        // the general one. It inherits IDsConnection virtually, so a static cast down to it is not
        // possible; the dynamic cast gives null for a connection of another kind, which is treated
        // like a missing one.
        auto connection = std::dynamic_pointer_cast<IDsInterbase6Connection>(RequireConnection());
        if (!connection) throw EDsSQLException(SConnectionIsNotOpened);
        // The connection has to be attached first, because the handle passed to QueryServerVersion
        // is 0 while it is detached.
        if (connection->IsClosed()) connection->Open();
        FServerVersion =
            QueryServerVersion(connection->GetPlainDriver(), connection->GetDBHandle());
    }
    return FServerVersion;
}

bool TDsInterbase6DatabaseMetadata::IsInterbase5() {
    // Goes through GetServerVersion, so the first call may open the connection and may throw when
    // there is none.
    const std::string version = GetServerVersion();
    return version.find("Interbase 5") != std::string::npos ||
           version.find("V5.0") != std::string::npos;
}

namespace {

// The major version a Firebird server's version text names ("LI-V3.0.11
// Firebird 3.0"); 0 for another server.
int FirebirdMajorVersion(const std::string& Version) {
    // The 9 added below is the length of "Firebird " with its blank, so the conversion starts at
    // the number. It stops at the first character that is no digit: "Firebird 3.0" gives 3. A text
    // without a digit at that place gives 0, the same as for another server.
    const size_t at = Version.find("Firebird ");
    return at == std::string::npos ? 0 : std::atoi(Version.c_str() + at + 9);
}

// The WHERE part of two conditions.
std::string WherePart(const std::string& First, const std::string& Second) {
    // Either condition may be empty: A and B give " WHERE A AND B", one alone gives " WHERE A",
    // and none gives an empty text. The leading blank lets callers append the result straight
    // after the last word of a join.
    std::string result = First;
    if (!Second.empty()) result = result.empty() ? Second : result + " AND " + Second;
    return result.empty() ? result : " WHERE " + result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Procedures, tables and columns

IDsResultSetPtr TDsInterbase6DatabaseMetadata::UncachedGetProcedures(
    const std::string&, const std::string&, const std::string& ProcedureNamePattern) {
    const std::string condition =
        ConstructNameCondition(ProcedureNamePattern, "RDB$PROCEDURE_NAME");
    std::string sql =
        "SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_OUTPUTS, RDB$DESCRIPTION FROM RDB$PROCEDURES";
    // An empty condition asks for all procedures, and then the keyword WHERE has to be left out
    // with it.
    if (!condition.empty()) sql += " WHERE " + condition;
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlProcedures));
    TCatalogQuery query(RequireConnection(), sql);
    while (query->Next()) {
        result->MoveToInsertRow();
        CopyString(*query.Rows(), "RDB$PROCEDURE_NAME", *result, 3);
        CopyString(*query.Rows(), "RDB$DESCRIPTION", *result, 7);
        // The value itself is not needed. The read makes WasNull on the next line speak of this
        // column: null gives 1 and a value gives 2, the JDBC codes for a procedure without and
        // with a result. No other column may be read in between.
        query->GetStringByName("RDB$PROCEDURE_OUTPUTS");
        result->UpdateInt(8, query->WasNull() ? 1 : 2);
        result->InsertRow();
    }
    return result;
}

IDsResultSetPtr TDsInterbase6DatabaseMetadata::UncachedGetProcedureColumns(
    const std::string&, const std::string&, const std::string& ProcedureNamePattern,
    const std::string& ColumnNamePattern) {
    // The prefixes P and PP are the aliases both SQL texts below give to the procedures and to
    // their parameters, so they must change together.
    const std::string where =
        WherePart(ConstructNameCondition(ProcedureNamePattern, "P.RDB$PROCEDURE_NAME"),
                  ConstructNameCondition(ColumnNamePattern, "PP.RDB$PARAMETER_NAME"));
    // The Interbase 5 text does not ask for RDB$FIELD_PRECISION but returns the scale under that
    // name. The loop can then read the same column names from either query, so a name changed in
    // one text has to be changed in the other.
    std::string sql =
        IsInterbase5()
            ? " SELECT P.RDB$PROCEDURE_NAME, PP.RDB$PARAMETER_NAME, PP.RDB$PARAMETER_TYPE, "
              "F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_SCALE, F.RDB$FIELD_LENGTH, "
              "F.RDB$NULL_FLAG, PP.RDB$DESCRIPTION, F.RDB$FIELD_SCALE as RDB$FIELD_PRECISION, "
              "F.RDB$NULL_FLAG FROM RDB$PROCEDURES P JOIN RDB$PROCEDURE_PARAMETERS PP ON "
              "P.RDB$PROCEDURE_NAME=PP.RDB$PROCEDURE_NAME JOIN RDB$FIELDS F ON "
              "PP.RDB$FIELD_SOURCE=F.RDB$FIELD_NAME "
            : " SELECT P.RDB$PROCEDURE_NAME, PP.RDB$PARAMETER_NAME, PP.RDB$PARAMETER_TYPE, "
              "F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_SCALE, F.RDB$FIELD_LENGTH, "
              "F.RDB$NULL_FLAG, PP.RDB$DESCRIPTION, F.RDB$FIELD_PRECISION, F.RDB$NULL_FLAG  "
              "FROM RDB$PROCEDURES P JOIN RDB$PROCEDURE_PARAMETERS PP ON P.RDB$PROCEDURE_NAME "
              "= PP.RDB$PROCEDURE_NAME  JOIN RDB$FIELDS F ON PP.RDB$FIELD_SOURCE = "
              "F.RDB$FIELD_NAME ";
    // Descending parameter type lists the outputs (1) before the inputs (0) of a procedure, and
    // within each kind the parameters keep their declared order.
    sql += where +
           " ORDER BY  P.RDB$PROCEDURE_NAME, PP.RDB$PARAMETER_TYPE desc, "
           "PP.RDB$PARAMETER_NUMBER";
    IDsVirtualResultSetPtr result =
        ConstructVirtualResultSet(MetadataColumnDefs(mlProcedureColumns));
    TCatalogQuery query(RequireConnection(), sql);
    while (query->Next()) {
        const int32_t fieldType = query->GetIntByName("RDB$FIELD_TYPE");
        const int32_t subType = query->GetIntByName("RDB$FIELD_SUB_TYPE");
        const int32_t parameterType = query->GetIntByName("RDB$PARAMETER_TYPE");
        result->MoveToInsertRow();
        CopyString(*query.Rows(), "RDB$PROCEDURE_NAME", *result, 3);
        CopyString(*query.Rows(), "RDB$PARAMETER_NAME", *result, 4);
        // Translates the server's direction into the JDBC code: 0 is an input and gives 1, 1 is an
        // output and gives 4, and any other value gives 0 for unknown.
        result->UpdateInt(5, parameterType == 0 ? 1 : parameterType == 1 ? 4 : 0);
        result->UpdateInt(6, InterbaseFieldTypeToSQLType(fieldType, subType));
        // The type name column holds the number of the field type as text, for instance "37"; no
        // join to RDB$TYPES is made here to find a readable name.
        result->UpdateString(7, IntToStr(fieldType));
        result->UpdateInt(8, query->GetIntByName("RDB$FIELD_PRECISION"));
        result->UpdateInt(10, query->GetIntByName("RDB$FIELD_SCALE"));
        result->UpdateInt(11, 10);
        result->UpdateInt(12, query->GetIntByName("RDB$NULL_FLAG"));
        CopyString(*query.Rows(), "RDB$DESCRIPTION", *result, 13);
        result->InsertRow();
    }
    return result;
}

IDsResultSetPtr TDsInterbase6DatabaseMetadata::UncachedGetTables(
    const std::string&, const std::string&, const std::string& TableNamePattern,
    const TStringDynArray& Types) {
    const std::string condition = ConstructNameCondition(TableNamePattern, "a.RDB$RELATION_NAME");
    // The join to the relation's fields brings a row for each field, and DISTINCT folds those that
    // are alike in all selected columns. Without it a table of ten columns would be listed ten
    // times.
    std::string sql =
        "SELECT DISTINCT a.RDB$RELATION_NAME, b.RDB$SYSTEM_FLAG, b.RDB$VIEW_CONTEXT, "
        "a.RDB$VIEW_SOURCE, a.RDB$DESCRIPTION FROM RDB$RELATIONS a JOIN RDB$RELATION_FIELDS b "
        "ON a.RDB$RELATION_NAME=b.RDB$RELATION_NAME";
    if (!condition.empty()) sql += " WHERE " + condition;
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlTables));
    TCatalogQuery query(RequireConnection(), sql);
    while (query->Next()) {
        std::string type;
        // The system flag is looked at first, so a system relation is reported as such whether or
        // not it has a view source.
        if (query->GetIntByName("RDB$SYSTEM_FLAG") != 0) {
            type = "SYSTEM TABLE";
        } else {
            // Views are told from tables by the source text stored with them. The pointer is
            // tested before IsEmpty is called on it, since a null blob may come back as no object
            // at all.
            IDsBlobPtr source = query->GetBlobByName("RDB$VIEW_SOURCE");
            type = !source || source->IsEmpty() ? "TABLE" : "VIEW";
        }
        // With no type filter a relation is listed once. With one, it is listed as often as its
        // type stands in Types: {"VIEW"} gives 0 copies of a table and so drops it, while a type
        // named twice gives two rows. The comparison is exact, so types must be written in upper
        // case.
        size_t copies = 1;
        if (!Types.empty())
            copies = static_cast<size_t>(std::count(Types.begin(), Types.end(), type));
        // The query stays on the same source row during this loop, which is why the name and
        // description can be read again for a further copy.
        for (size_t i = 0; i < copies; ++i) {
            result->MoveToInsertRow();
            CopyString(*query.Rows(), "RDB$RELATION_NAME", *result, 3);
            result->UpdateString(4, type);
            result->UpdateString(5, Remarks(*query.Rows(), "RDB$DESCRIPTION"));
            result->InsertRow();
        }
    }
    return result;
}

IDsResultSetPtr TDsInterbase6DatabaseMetadata::UncachedGetTableTypes() {
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlTableTypes));
    // These texts must match the ones UncachedGetTables assigns, because a caller may pass them
    // back as its type filter.
    for (const char* type : {"TABLE", "VIEW", "SYSTEM TABLE"}) {
        result->MoveToInsertRow();
        result->UpdateString(1, type);
        result->InsertRow();
    }
    return result;
}

IDsResultSetPtr TDsInterbase6DatabaseMetadata::UncachedGetColumns(
    const std::string&, const std::string&, const std::string& TableNamePattern,
    const std::string& ColumnNamePattern) {
    const std::string where =
        WherePart(ConstructNameCondition(TableNamePattern, "a.RDB$RELATION_NAME"),
                  ConstructNameCondition(ColumnNamePattern, "a.RDB$FIELD_NAME"));
    // Identity columns came with Firebird 3.
    const bool identities = !IsInterbase5() && FirebirdMajorVersion(GetServerVersion()) >= 3;
    // The two identity columns are selected only when the server has them, since naming an unknown
    // column would make the whole query fail; the loop reads them under the same flag. RDB$TYPES
    // is joined from the left, with its RDB$FIELD_NAME test inside ON, so that a column whose type
    // has no entry there is still listed. The default of the domain gets an alias of its own
    // because both tables call the column RDB$DEFAULT_SOURCE.
    std::string sql =
        IsInterbase5()
            ? "SELECT a.RDB$RELATION_NAME, a.RDB$FIELD_NAME, a.RDB$FIELD_POSITION, "
              "a.RDB$NULL_FLAG, b. RDB$FIELD_LENGTH, b.RDB$FIELD_SCALE, c.RDB$TYPE_NAME, "
              "b.RDB$FIELD_TYPE, b.RDB$FIELD_SUB_TYPE, b.RDB$DESCRIPTION, "
              "b.RDB$CHARACTER_LENGTH, b.RDB$FIELD_SCALE as RDB$FIELD_PRECISION, "
              "a.RDB$DEFAULT_SOURCE, b.RDB$DEFAULT_SOURCE as RDB$DEFAULT_SOURCE_DOMAIN, "
              "b.RDB$COMPUTED_SOURCE as RDB$COMPUTED_SOURCE FROM RDB$RELATION_FIELDS a JOIN "
              "RDB$FIELDS b ON (b.RDB$FIELD_NAME = a.RDB$FIELD_SOURCE) LEFT JOIN RDB$TYPES c ON "
              "b.RDB$FIELD_TYPE = c.RDB$TYPE and c.RDB$FIELD_NAME = 'RDB$FIELD_TYPE'"
            : " SELECT a.RDB$RELATION_NAME, a.RDB$FIELD_NAME, a.RDB$FIELD_POSITION, "
              "a.RDB$NULL_FLAG, a.RDB$DEFAULT_VALUE, b. RDB$FIELD_LENGTH, b.RDB$FIELD_SCALE, "
              "c.RDB$TYPE_NAME, b.RDB$FIELD_TYPE, b.RDB$FIELD_SUB_TYPE, b.RDB$DESCRIPTION, "
              "b.RDB$CHARACTER_LENGTH, b.RDB$FIELD_PRECISION, b.RDB$CHARACTER_SET_ID, "
              "a.RDB$DEFAULT_SOURCE, "
              "b.RDB$DEFAULT_SOURCE as RDB$DEFAULT_SOURCE_DOMAIN,b.RDB$COMPUTED_SOURCE as "
              "RDB$COMPUTED_SOURCE" +
                  std::string(identities ? ", a.RDB$GENERATOR_NAME, a.RDB$IDENTITY_TYPE" : "") +
                  " FROM RDB$RELATION_FIELDS a JOIN RDB$FIELDS b ON "
              "(b.RDB$FIELD_NAME = a.RDB$FIELD_SOURCE) LEFT JOIN RDB$TYPES c ON "
              "(b.RDB$FIELD_TYPE = c.RDB$TYPE and c.RDB$FIELD_NAME = 'RDB$FIELD_TYPE')";
    sql += where + " ORDER BY a.RDB$RELATION_NAME, a.RDB$FIELD_POSITION";
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlColumns));
    TCatalogQuery query(RequireConnection(), sql);
    while (query->Next()) {
        const int32_t fieldType = query->GetIntByName("RDB$FIELD_TYPE");
        const int32_t subType = query->GetIntByName("RDB$FIELD_SUB_TYPE");
        const int32_t scale = query->GetIntByName("RDB$FIELD_SCALE");
        const std::string fieldName = query->GetStringByName("RDB$FIELD_NAME");
        std::string defaultText = query->GetStringByName("RDB$DEFAULT_SOURCE");
        // A default given on the column itself wins; the one of its domain is used when the column
        // has none.
        if (defaultText.empty()) defaultText = query->GetStringByName("RDB$DEFAULT_SOURCE_DOMAIN");
        defaultText = Trim(defaultText);
        // The search with rfind from position 0 is a test for the start of the text. The upper
        // case copy serves to find the keyword, and the text itself keeps its case: "default
        // 'Abc'" becomes 'Abc'. The position found in the copy is applied to the original, so
        // UpperCase must not change the length.
        if (UpperCase(defaultText).rfind("DEFAULT", 0) == 0) {
            const size_t at = UpperCase(defaultText).find("DEFAULT ");
            if (at != std::string::npos) defaultText.erase(at, 8);
            defaultText = Trim(defaultText);
        }
        // An identity column generated by default has the next value of its
        // generator for its default: a new row is given it before the
        // insert, and is found by it. Without one the insert wrote NULL
        // into the column, which the server refuses.
        if (identities && defaultText.empty() && query->GetIntByName("RDB$IDENTITY_TYPE") == 1 &&
            !query->WasNull()) {
            // Reached when RDB$IDENTITY_TYPE was read as 1; the WasNull in the condition stands
            // after that read because it reports on the latest one. The generator name is trimmed
            // of its padding, so a generator RDB$5 gives "NEXT VALUE FOR RDB$5".
            const std::string generator = Trim(query->GetStringByName("RDB$GENERATOR_NAME"));
            if (!generator.empty()) defaultText = "NEXT VALUE FOR " + generator;
        }
        // 'NOW' is a text which the server converts when it is stored in a date or time column.
        // Used as an expression by itself it would remain a text, so it is replaced by the
        // function that fits the field type: 12 a date, 13 a time, 35 a time stamp. In a column of
        // any other type it stays as written.
        const std::string upperDefault = UpperCase(defaultText);
        if (upperDefault == "'NOW'" || upperDefault == "\"NOW\"") {
            if (fieldType == 12) defaultText = "CURRENT_DATE";
            if (fieldType == 13) defaultText = "CURRENT_TIME";
            if (fieldType == 35) defaultText = "CURRENT_TIMESTAMP";
        }

        result->MoveToInsertRow();
        CopyString(*query.Rows(), "RDB$RELATION_NAME", *result, 3);
        result->UpdateString(4, fieldName);
        // Text of the character set OCTETS (1) holds bytes.
        const bool octets = !IsInterbase5() && (fieldType == 14 || fieldType == 37) &&
                            query->GetIntByName("RDB$CHARACTER_SET_ID") == 1;
        // The character set column is missing from the Interbase 5 query, so the test for that
        // server has to come first and keep it from being read. Types 14 and 37 are CHAR and
        // VARCHAR; such a column reports stBytes in place of the text type its field type would
        // give.
        result->UpdateInt(5, octets ? stBytes : InterbaseFieldTypeToSQLType(fieldType, subType));
        // For 7, 8 and 37 the SQL name is written directly, because RDB$TYPES lists them under
        // internal names (SHORT, LONG, VARYING). Types not named here take the name from that
        // table.
        switch (fieldType) {
            case 7: result->UpdateString(6, "SMALLINT"); break;
            case 8: result->UpdateString(6, "INTEGER"); break;
            case 37: result->UpdateString(6, "VARCHAR"); break;
            // A 64-bit integer also stores NUMERIC and DECIMAL values, and the sub type tells them
            // apart: 0 is the plain integer, 1 NUMERIC, 2 DECIMAL. An unknown sub type leaves the
            // name null.
            case 16:
                if (subType == 0)
                    CopyString(*query.Rows(), "RDB$TYPE_NAME", *result, 6);
                else if (subType == 1)
                    result->UpdateString(6, "NUMERIC");
                else if (subType == 2)
                    result->UpdateString(6, "DECIMAL");
                else
                    result->UpdateNull(6);
                break;
            default: CopyString(*query.Rows(), "RDB$TYPE_NAME", *result, 6); break;
        }
        // The size depends on the type: 0 for the two smaller integers, the number of digits for
        // the 64-bit type, and the stored length in bytes for the rest.
        if (fieldType == 7 || fieldType == 8)
            result->UpdateInt(7, 0);
        else if (fieldType == 16)
            result->UpdateInt(7, query->GetIntByName("RDB$FIELD_PRECISION"));
        else
            result->UpdateInt(7, query->GetIntByName("RDB$FIELD_LENGTH"));
        // The server keeps decimal places as a negative scale, so NUMERIC(12,2) has -2 and 2 is
        // reported. A scale of 0 or above means no places.
        result->UpdateInt(9, scale < 0 ? -scale : 0);
        result->UpdateInt(10, 10);
        const int32_t nullFlag = query->GetIntByName("RDB$NULL_FLAG");
        // Saved at once, because WasNull speaks of the latest column read, and description, length
        // and position are read before column 18 needs the answer.
        const bool nullFlagIsNull = query->WasNull();
        // The flag marks a column that refuses NULL, so it is turned round: a non-zero flag gives
        // 0 for not nullable, and 0 gives 1 for nullable.
        result->UpdateInt(11, nullFlag != 0 ? 0 : 1);
        result->UpdateString(12, Remarks(*query.Rows(), "RDB$DESCRIPTION"));
        result->UpdateString(13, defaultText);
        result->UpdateInt(16, query->GetIntByName("RDB$FIELD_LENGTH"));
        // Field positions count from 0 in the system table and ordinal positions from 1, so the
        // first column is reported as 1.
        result->UpdateInt(17, query->GetIntByName("RDB$FIELD_POSITION") + 1);
        result->UpdateString(18, nullFlagIsNull ? "YES" : "NO");
        // A name that differs from its upper case form can exist only if it was created in quotes,
        // so its case matters: Price gives true, PRICE gives false.
        result->UpdateBoolean(20, fieldName != UpperCase(fieldName));
        result->UpdateBoolean(21, true);
        // Read for the sake of WasNull alone: a column with a computed source is derived by the
        // server. It takes false in columns 22 and 23 and true in column 24, an ordinary column
        // the reverse.
        query->GetStringByName("RDB$COMPUTED_SOURCE");
        const bool computed = !query->WasNull();
        result->UpdateBoolean(22, !computed);
        result->UpdateBoolean(23, !computed);
        result->UpdateBoolean(24, computed);
        result->InsertRow();
    }
    return result;
}

// ---------------------------------------------------------------------------
// Privileges

IDsResultSetPtr TDsInterbase6DatabaseMetadata::UncachedGetColumnPrivileges(
    const std::string&, const std::string&, const std::string& Table,
    const std::string& ColumnNamePattern) {
    // Table is one name and not a pattern, so its wildcards are escaped first. ORDER_LINES is then
    // looked up by equality; left as it is, the underscore would match any character and bring in
    // the privileges of other tables.
    const std::string tableCondition =
        ConstructNameCondition(AddEscapeCharToWildcards(Table), "a.RDB$RELATION_NAME");
    const std::string columnCondition =
        ConstructNameCondition(ColumnNamePattern, "a.RDB$FIELD_NAME");
    std::string sql =
        "SELECT a.RDB$USER, a.RDB$GRANTOR, a.RDB$PRIVILEGE, a.RDB$GRANT_OPTION, "
        "a.RDB$RELATION_NAME, a.RDB$FIELD_NAME  FROM RDB$USER_PRIVILEGES a, RDB$TYPES b  WHERE "
        "a.RDB$OBJECT_TYPE = b.RDB$TYPE AND ";
    // The conditions stand in the middle of the WHERE part. An AND is open before them and the
    // fixed tail follows, so each one given must bring its own closing AND.
    if (!tableCondition.empty()) sql += tableCondition + " AND ";
    if (!columnCondition.empty()) sql += columnCondition + " AND ";
    sql +=
        " b.RDB$TYPE_NAME IN ('RELATION', 'VIEW', 'COMPUTED_FIELD', 'FIELD' ) AND "
        "b.RDB$FIELD_NAME='RDB$OBJECT_TYPE' ORDER BY a.RDB$FIELD_NAME, a.RDB$PRIVILEGE  ";
    // The privileges on a whole relation cover each of its columns.
    const std::string fieldCondition = ConstructNameCondition(ColumnNamePattern, "RDB$FIELD_NAME");
    IDsVirtualResultSetPtr result =
        ConstructVirtualResultSet(MetadataColumnDefs(mlColumnPrivileges));
    TCatalogQuery query(RequireConnection(), sql);
    while (query->Next()) {
        const std::string relation = query->GetStringByName("RDB$RELATION_NAME");
        const std::string grantor = query->GetStringByName("RDB$GRANTOR");
        const std::string grantee = query->GetStringByName("RDB$USER");
        const std::string privilege = PrivilegeName(query->GetStringByName("RDB$PRIVILEGE"));
        const std::string field = query->GetStringByName("RDB$FIELD_NAME");
        std::vector<std::string> columns;
        // Must follow directly on the read of RDB$FIELD_NAME. A null there marks a grant on the
        // whole relation, which is spread below over the columns of the relation, one row each; a
        // value marks a grant on that single column.
        if (!query->WasNull()) {
            columns.push_back(field);
        } else {
            // This second query runs while the outer one is still being walked. The values of the
            // outer row have been copied into strings before, so the rows written afterwards do
            // not depend on it.
            std::string fieldsSql =
                "SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE "
                "RDB$RELATION_NAME = " +
                Literal(relation);
            // This condition was made without the prefix "a.", because the query here gives its
            // one table no alias.
            if (!fieldCondition.empty()) fieldsSql += " AND " + fieldCondition;
            fieldsSql += " ORDER BY RDB$FIELD_POSITION";
            TCatalogQuery fields(RequireConnection(), fieldsSql);
            while (fields->Next()) columns.push_back(fields->GetString(1));
        }
        for (const std::string& column : columns) {
            result->MoveToInsertRow();
            result->UpdateString(3, relation);
            result->UpdateString(4, column);
            result->UpdateString(5, grantor);
            result->UpdateString(6, grantee);
            result->UpdateString(7, privilege);
            result->UpdateString(8, grantor == grantee ? "YES" : "NO");
            result->InsertRow();
        }
    }
    return result;
}

IDsResultSetPtr TDsInterbase6DatabaseMetadata::UncachedGetTablePrivileges(
    const std::string&, const std::string&, const std::string& TableNamePattern) {
    // Here the name is a real pattern, so its wildcards are left active, unlike in
    // UncachedGetColumnPrivileges.
    const std::string condition = ConstructNameCondition(TableNamePattern, "a.RDB$RELATION_NAME");
    // The test for a null field name keeps to grants on whole relations; grants on single columns
    // are the business of UncachedGetColumnPrivileges. RDB$TYPES translates the number of the
    // object type into the names listed, and the condition on the name can simply be appended
    // since the text ends with a complete test.
    std::string sql =
        "SELECT a.RDB$USER, a.RDB$GRANTOR, a.RDB$PRIVILEGE, a.RDB$GRANT_OPTION, "
        "a.RDB$RELATION_NAME FROM RDB$USER_PRIVILEGES a, RDB$TYPES b WHERE a.RDB$OBJECT_TYPE = "
        "b.RDB$TYPE AND  b.RDB$TYPE_NAME IN ('RELATION', 'VIEW', 'COMPUTED_FIELD', 'FIELD' ) "
        "AND a.RDB$FIELD_NAME IS NULL ";
    if (!condition.empty()) sql += " AND " + condition;
    sql += " ORDER BY a.RDB$RELATION_NAME, a.RDB$PRIVILEGE";
    IDsVirtualResultSetPtr result =
        ConstructVirtualResultSet(MetadataColumnDefs(mlTablePrivileges));
    TCatalogQuery query(RequireConnection(), sql);
    while (query->Next()) {
        const std::string grantor = query->GetStringByName("RDB$GRANTOR");
        const std::string grantee = query->GetStringByName("RDB$USER");
        result->MoveToInsertRow();
        CopyString(*query.Rows(), "RDB$RELATION_NAME", *result, 3);
        result->UpdateString(4, grantor);
        result->UpdateString(5, grantee);
        result->UpdateString(6, PrivilegeName(query->GetStringByName("RDB$PRIVILEGE")));
        result->UpdateString(7, grantor == grantee ? "YES" : "NO");
        result->InsertRow();
    }
    return result;
}

IDsResultSetPtr TDsInterbase6DatabaseMetadata::UncachedGetVersionColumns(const std::string&,
                                                                         const std::string&,
                                                                         const std::string&) {
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlVersionColumns));
    result->MoveToInsertRow();
    result->UpdateString(2, "ctid");
    result->UpdateString(4, "tid");
    result->UpdateInt(8, 2);
    result->InsertRow();
    return result;
}

// ---------------------------------------------------------------------------
// Keys

IDsResultSetPtr TDsInterbase6DatabaseMetadata::UncachedGetPrimaryKeys(const std::string&,
                                                                      const std::string&,
                                                                      const std::string& Table) {
    const std::string condition =
        ConstructNameCondition(AddEscapeCharToWildcards(Table), "a.RDB$RELATION_NAME");
    // The columns carry the names and order of the result set, because the rows are handed over
    // whole by CopyToVirtualResultSet instead of being filled column by column. Catalogue and
    // schema are selected as nulls to hold their places. KEY_SEQ is raised by one, as segments
    // count from 0.
    std::string sql =
        " SELECT null as TABLE_CAT, null as TABLE_SCHEM, a.RDB$RELATION_NAME as TABLE_NAME, "
        "b.RDB$FIELD_NAME as COLUMN_NAME, b.RDB$FIELD_POSITION+1 as KEY_SEQ, a.RDB$INDEX_NAME as "
        "PK_NAME FROM RDB$RELATION_CONSTRAINTS a JOIN RDB$INDEX_SEGMENTS b ON (a.RDB$INDEX_NAME "
        "= b.RDB$INDEX_NAME) WHERE  RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'";
    if (!condition.empty()) sql += " AND " + condition;
    // Rows come by column name and not by place in the key, as JDBC orders them. A key on
    // (ORDER_NO, LINE_NO) lists LINE_NO with KEY_SEQ 2 first, so a caller that needs the order of
    // the key must sort by KEY_SEQ.
    sql += " ORDER BY a.RDB$RELATION_NAME, b.RDB$FIELD_NAME";
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlPrimaryKeys));
    TCatalogQuery query(RequireConnection(), sql);
    CopyToVirtualResultSet(query.Rows(), result);
    return result;
}

IDsResultSetPtr TDsInterbase6DatabaseMetadata::KeysOf(const std::string& SQL) {
    // Serves both imported and exported keys with one layout. The query is read by position, since
    // names such as RDB$RELATION_NAME occur twice in it. Both callers must therefore select in
    // this order: primary table and column, foreign table and column, position, update rule,
    // delete rule, foreign constraint, primary constraint.
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlImportedKeys));
    TCatalogQuery query(RequireConnection(), SQL);
    while (query->Next()) {
        result->MoveToInsertRow();
        result->UpdateString(3, query->GetString(1));
        result->UpdateString(4, query->GetString(2));
        result->UpdateString(7, query->GetString(3));
        result->UpdateString(8, query->GetString(4));
        // The place in the key counts from 0 in the system table and from 1 in the result.
        result->UpdateInt(9, query->GetInt(5) + 1);
        const int32_t updateRule = RuleCode(query->GetString(6));
        // A rule text that RuleCode does not know leaves this column unset, so -1 is not passed on
        // as if it were a rule.
        if (updateRule >= 0) result->UpdateInt(10, updateRule);
        const int32_t deleteRule = RuleCode(query->GetString(7));
        if (deleteRule >= 0) result->UpdateInt(11, deleteRule);
        result->UpdateString(12, query->GetString(8));
        result->UpdateString(13, query->GetString(9));
        result->InsertRow();
    }
    return result;
}

IDsResultSetPtr TDsInterbase6DatabaseMetadata::UncachedGetImportedKeys(const std::string&,
                                                                       const std::string&,
                                                                       const std::string& Table) {
    // Restricts the foreign side: the result lists the keys by which Table refers to others.
    // UncachedGetExportedKeys puts the same condition on the primary side.
    const std::string condition =
        ConstructNameCondition(AddEscapeCharToWildcards(Table), "RELC_FOR.RDB$RELATION_NAME");
    std::string sql =
        "SELECT RELC_PRIM.RDB$RELATION_NAME,  IS_PRIM.RDB$FIELD_NAME,  "
        "RELC_FOR.RDB$RELATION_NAME,  IS_FOR.RDB$FIELD_NAME,  IS_FOR.RDB$FIELD_POSITION,  "
        "REFC_PRIM.RDB$UPDATE_RULE,  REFC_PRIM.RDB$DELETE_RULE,  RELC_FOR.RDB$CONSTRAINT_NAME,  "
        "RELC_PRIM.RDB$CONSTRAINT_NAME  FROM RDB$RELATION_CONSTRAINTS RELC_FOR, "
        "RDB$REF_CONSTRAINTS REFC_FOR,  RDB$RELATION_CONSTRAINTS RELC_PRIM, RDB$REF_CONSTRAINTS "
        "REFC_PRIM,  RDB$INDEX_SEGMENTS IS_PRIM,  RDB$INDEX_SEGMENTS IS_FOR  WHERE "
        "RELC_FOR.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND ";
    if (!condition.empty()) sql += condition + " AND ";
    // The path runs from the foreign constraint over RDB$CONST_NAME_UQ to the primary one, then
    // from both to the segments of their indexes. Matching the field positions pairs the columns;
    // without it a key of two columns would give four rows instead of two. REFC_PRIM is tied to
    // the foreign constraint's name, so the rules it supplies are those of the foreign key. A
    // foreign key that refers to a unique constraint is left out by the test for PRIMARY KEY.
    sql +=
        " RELC_FOR.RDB$CONSTRAINT_NAME=REFC_FOR.RDB$CONSTRAINT_NAME"
        " and REFC_FOR.RDB$CONST_NAME_UQ = RELC_PRIM.RDB$CONSTRAINT_NAME and "
        " RELC_PRIM.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' and "
        " RELC_PRIM.RDB$INDEX_NAME = IS_PRIM.RDB$INDEX_NAME and "
        " IS_FOR.RDB$INDEX_NAME = RELC_FOR.RDB$INDEX_NAME   and "
        " IS_PRIM.RDB$FIELD_POSITION = IS_FOR.RDB$FIELD_POSITION  and "
        " REFC_PRIM.RDB$CONSTRAINT_NAME = RELC_FOR.RDB$CONSTRAINT_NAME "
        " ORDER BY RELC_PRIM.RDB$RELATION_NAME, IS_FOR.RDB$FIELD_POSITION ";
    return KeysOf(sql);
}

IDsResultSetPtr TDsInterbase6DatabaseMetadata::UncachedGetExportedKeys(const std::string&,
                                                                       const std::string&,
                                                                       const std::string& Table) {
    const std::string condition =
        ConstructNameCondition(AddEscapeCharToWildcards(Table), "RC_PRIM.RDB$RELATION_NAME");
    // The select list has to keep the order of the one in UncachedGetImportedKeys, since KeysOf
    // reads both by position.
    std::string sql =
        " SELECT RC_PRIM.RDB$RELATION_NAME,  IS_PRIM.RDB$FIELD_NAME,  RC_FOR.RDB$RELATION_NAME,  "
        "IS_FOR.RDB$FIELD_NAME,  IS_FOR.RDB$FIELD_POSITION,  REFC_PRIM.RDB$UPDATE_RULE,  "
        "REFC_PRIM.RDB$DELETE_RULE,  RC_FOR.RDB$CONSTRAINT_NAME,  RC_PRIM.RDB$CONSTRAINT_NAME  "
        "FROM RDB$RELATION_CONSTRAINTS RC_FOR, RDB$REF_CONSTRAINTS REFC_FOR,  "
        "RDB$RELATION_CONSTRAINTS RC_PRIM, RDB$REF_CONSTRAINTS REFC_PRIM,  RDB$INDEX_SEGMENTS "
        "IS_PRIM, RDB$INDEX_SEGMENTS IS_FOR  WHERE RC_PRIM.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
        "and ";
    if (!condition.empty()) sql += condition + " AND ";
    // The same joins as for imported keys, seen from the table referred to. The rows are sorted by
    // the foreign table, which keeps the columns of one referring table together in key order when
    // it has a single key to Table.
    sql +=
        " REFC_FOR.RDB$CONST_NAME_UQ = RC_PRIM.RDB$CONSTRAINT_NAME"
        " and RC_FOR.RDB$CONSTRAINT_NAME = REFC_FOR.RDB$CONSTRAINT_NAME and "
        " RC_FOR.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' and "
        " RC_PRIM.RDB$INDEX_NAME = IS_PRIM.RDB$INDEX_NAME and "
        " IS_FOR.RDB$INDEX_NAME = RC_FOR.RDB$INDEX_NAME   and "
        " IS_PRIM.RDB$FIELD_POSITION = IS_FOR.RDB$FIELD_POSITION  and "
        " REFC_PRIM.RDB$CONSTRAINT_NAME = RC_FOR.RDB$CONSTRAINT_NAME "
        " ORDER BY RC_FOR.RDB$RELATION_NAME, IS_FOR.RDB$FIELD_POSITION ";
    return KeysOf(sql);
}

// ---------------------------------------------------------------------------
// Types, indexes and sequences

IDsResultSetPtr TDsInterbase6DatabaseMetadata::UncachedGetTypeInfo() {
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlTypeInfo));
    // RDB$TYPES lists the codes of many system columns, so the condition on RDB$FIELD_NAME picks
    // out the data types. The two selected columns are read by position below: the number first,
    // then the name.
    TCatalogQuery query(RequireConnection(),
                        " SELECT RDB$TYPE, RDB$TYPE_NAME FROM RDB$TYPES  WHERE RDB$FIELD_NAME = "
                        "'RDB$FIELD_TYPE' ");
    while (query->Next()) {
        result->MoveToInsertRow();
        result->UpdateString(1, query->GetString(2));
        // The list has no sub types, so 0 is passed, and a type whose SQL type depends on the sub
        // type is reported as its plain form.
        result->UpdateInt(2, InterbaseFieldTypeToSQLType(query->GetInt(1), 0));
        // From here on the values are constants, the same for every type, and not read from the
        // server.
        result->UpdateInt(3, 9);
        result->UpdateInt(7, 0);
        result->UpdateBoolean(8, false);
        result->UpdateBoolean(9, false);
        result->UpdateBoolean(11, false);
        result->UpdateBoolean(12, false);
        result->UpdateInt(18, 10);
        result->InsertRow();
    }
    return result;
}

IDsResultSetPtr TDsInterbase6DatabaseMetadata::UncachedGetIndexInfo(const std::string&,
                                                                    const std::string&,
                                                                    const std::string& Table,
                                                                    bool Unique, bool) {
    std::string sql =
        " SELECT I.RDB$RELATION_NAME, I.RDB$UNIQUE_FLAG, I.RDB$INDEX_NAME, "
        "ISGMT.RDB$FIELD_POSITION,\tISGMT.RDB$FIELD_NAME, I.RDB$INDEX_TYPE, "
        "I.RDB$SEGMENT_COUNT, COUNT (DISTINCT P.RDB$PAGE_NUMBER)  FROM RDB$INDICES I JOIN "
        "RDB$INDEX_SEGMENTS ISGMT ON I.RDB$INDEX_NAME = ISGMT.RDB$INDEX_NAME JOIN RDB$RELATIONS R "
        "ON (R.RDB$RELATION_NAME = I.RDB$RELATION_NAME) JOIN RDB$PAGES P ON (P.RDB$RELATION_ID = "
        "R.RDB$RELATION_ID AND P.RDB$PAGE_TYPE = 7 OR P.RDB$PAGE_TYPE = 6) WHERE ";
    if (Unique) sql += " I.RDB$UNIQUE_FLAG = 1 AND ";
    // Table is compared literally and is no pattern, so wildcards in it have no effect and an
    // empty name finds nothing. The grouping folds the joined pages, leaving a row for each index
    // segment, and must name all selected columns but the count. ORDER BY goes by place in the
    // select list (unique flag, index name, field position), so a change to that list has to be
    // followed here.
    sql += " I.RDB$RELATION_NAME = " + Literal(Table) +
           " GROUP BY  I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, I.RDB$UNIQUE_FLAG,  "
           "ISGMT.RDB$FIELD_POSITION, ISGMT.RDB$FIELD_NAME, I.RDB$INDEX_TYPE,  "
           "I.RDB$SEGMENT_COUNT ORDER BY 2,3,4";
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlIndexInfo));
    TCatalogQuery query(RequireConnection(), sql);
    while (query->Next()) {
        result->MoveToInsertRow();
        CopyString(*query.Rows(), "RDB$RELATION_NAME", *result, 3);
        // The result column asks whether the index allows duplicates, the opposite of the server's
        // flag, hence the negation.
        result->UpdateBoolean(4, !query->GetBooleanByName("RDB$UNIQUE_FLAG"));
        CopyString(*query.Rows(), "RDB$INDEX_NAME", *result, 6);
        result->UpdateInt(7, 0);
        result->UpdateInt(8, query->GetIntByName("RDB$FIELD_POSITION") + 1);
        CopyString(*query.Rows(), "RDB$FIELD_NAME", *result, 9);
        result->UpdateInt(12, query->GetIntByName("RDB$SEGMENT_COUNT"));
        result->InsertRow();
    }
    return result;
}

IDsResultSetPtr TDsInterbase6DatabaseMetadata::UncachedGetSequences(
    const std::string&, const std::string&, const std::string& SequenceNamePattern) {
    const std::string condition = ConstructNameCondition(SequenceNamePattern, "RDB$GENERATOR_NAME");
    // The brackets are needed because a name condition may be added with AND. AND binds more
    // tightly than OR, so without them the name would be tested on just the second half, and
    // generators with a null flag would be listed whatever their name.
    std::string sql =
        " SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE (RDB$SYSTEM_FLAG IS "
        "NULL OR RDB$SYSTEM_FLAG = 0)";
    if (!condition.empty()) sql += " AND " + condition;
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlSequences));
    TCatalogQuery query(RequireConnection(), sql);
    while (query->Next()) {
        result->MoveToInsertRow();
        CopyString(*query.Rows(), "RDB$GENERATOR_NAME", *result, 3);
        result->InsertRow();
    }
    return result;
}
