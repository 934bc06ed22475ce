/*
 * Answers what Oracle can do with fixed values and reads the catalogue with SQL over the
 * dictionary views. The catalogue methods share one path: they build a SELECT, with NameCondition
 * or Escape preparing the caller's names, run it on a new statement, and return the rows in a
 * virtual result set laid out by MetadataColumnDefs. Where the view's columns fit the layout as
 * they stand, CopyQuery does the running and copying; columns and indexes are converted row by row
 * instead. Statements are closed before the answer is returned, so the answer needs no open
 * cursor.
 */
#include "dbc/drivers/oracle/DsDbcOracleMetadata.h"

#include "dbc/DsDbcUtils.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/oracle/DsDbcOracleUtils.h"

std::string TDsOracleDatabaseMetadata::GetDatabaseProductName() { return "Oracle"; }
// The version is left empty; no query is sent to find it.
std::string TDsOracleDatabaseMetadata::GetDatabaseProductVersion() { return ""; }
std::string TDsOracleDatabaseMetadata::GetDriverName() {
    return "Quorvia Database Connectivity Driver for Oracle";
}
int32_t TDsOracleDatabaseMetadata::GetDriverMajorVersion() { return 1; }
int32_t TDsOracleDatabaseMetadata::GetDriverMinorVersion() { return 0; }
// Oracle folds an unquoted name to upper case and keeps a quoted one as written, so emp is stored
// as EMP and "Emp" as Emp. These six answers describe that rule and have to agree with each other.
bool TDsOracleDatabaseMetadata::StoresUpperCaseIdentifiers() { return true; }
bool TDsOracleDatabaseMetadata::StoresLowerCaseIdentifiers() { return false; }
bool TDsOracleDatabaseMetadata::StoresMixedCaseIdentifiers() { return false; }
bool TDsOracleDatabaseMetadata::StoresUpperCaseQuotedIdentifiers() { return false; }
bool TDsOracleDatabaseMetadata::StoresLowerCaseQuotedIdentifiers() { return false; }
bool TDsOracleDatabaseMetadata::StoresMixedCaseQuotedIdentifiers() { return true; }

std::string TDsOracleDatabaseMetadata::GetSQLKeywords() {
    // The adjacent literals are joined into one comma-separated string without spaces, so each
    // piece but the last must end in a comma, or two words would run together.
    return "ACCESS,ADD,ALTER,AUDIT,CLUSTER,COLUMN,COMMENT,COMPRESS,CONNECT,DATE,DROP,EXCLUSIVE,"
           "FILE,IDENTIFIED,IMMEDIATE,INCREMENT,INDEX,INITIAL,INTERSECT,LEVEL,LOCK,LONG,"
           "MAXEXTENTS,MINUS,MODE,NOAUDIT,NOCOMPRESS,NOWAIT,NUMBER,OFFLINE,ONLINE,PCTFREE,PRIOR";
}
std::string TDsOracleDatabaseMetadata::GetNumericFunctions() {
    // The lists of functions use the portable names of the call-level escape syntax, such as LCASE
    // or CURDATE, and not Oracle's own spellings.
    return "ABS,ACOS,ASIN,ATAN,ATAN2,CEILING,COS,EXP,FLOOR,LOG,LOG10,MOD,PI,POWER,ROUND,SIGN,SIN,"
           "SQRT,TAN,TRUNCATE";
}
std::string TDsOracleDatabaseMetadata::GetStringFunctions() {
    return "ASCII,CHAR,CONCAT,LCASE,LENGTH,LTRIM,REPLACE,RTRIM,SOUNDEX,SUBSTRING,UCASE";
}
std::string TDsOracleDatabaseMetadata::GetSystemFunctions() { return "USER"; }
std::string TDsOracleDatabaseMetadata::GetTimeDateFunctions() {
    return "CURDATE,CURTIME,DAYOFMONTH,HOUR,MINUTE,MONTH,NOW,SECOND,YEAR";
}
// NameCondition hands this same string to ParseCatalogPattern, so changing it changes how the
// patterns given to the catalogue methods are read.
std::string TDsOracleDatabaseMetadata::GetSearchStringEscape() { return "//"; }
std::string TDsOracleDatabaseMetadata::GetExtraNameCharacters() { return "$#"; }
bool TDsOracleDatabaseMetadata::SupportsGroupByBeyondSelect() { return true; }
bool TDsOracleDatabaseMetadata::SupportsIntegrityEnhancementFacility() { return true; }
std::string TDsOracleDatabaseMetadata::GetSchemaTerm() { return "schema"; }
std::string TDsOracleDatabaseMetadata::GetProcedureTerm() { return "procedure"; }
// The catalogue term and separator are empty to match the queries below, which ignore their
// Catalog argument and return NULL in the catalogue column.
std::string TDsOracleDatabaseMetadata::GetCatalogTerm() { return ""; }
std::string TDsOracleDatabaseMetadata::GetCatalogSeparator() { return ""; }
bool TDsOracleDatabaseMetadata::SupportsSchemasInDataManipulation() { return true; }
bool TDsOracleDatabaseMetadata::SupportsSchemasInProcedureCalls() { return true; }
bool TDsOracleDatabaseMetadata::SupportsSchemasInTableDefinitions() { return true; }
bool TDsOracleDatabaseMetadata::SupportsSchemasInIndexDefinitions() { return true; }
bool TDsOracleDatabaseMetadata::SupportsSchemasInPrivilegeDefinitions() { return true; }
bool TDsOracleDatabaseMetadata::SupportsSelectForUpdate() { return true; }
bool TDsOracleDatabaseMetadata::SupportsStoredProcedures() { return true; }
bool TDsOracleDatabaseMetadata::SupportsSubqueriesInComparisons() { return true; }
bool TDsOracleDatabaseMetadata::SupportsSubqueriesInExists() { return true; }
bool TDsOracleDatabaseMetadata::SupportsSubqueriesInIns() { return true; }
bool TDsOracleDatabaseMetadata::SupportsSubqueriesInQuantifieds() { return true; }
bool TDsOracleDatabaseMetadata::SupportsCorrelatedSubqueries() { return true; }
bool TDsOracleDatabaseMetadata::SupportsUnion() { return true; }
bool TDsOracleDatabaseMetadata::SupportsUnionAll() { return true; }
bool TDsOracleDatabaseMetadata::SupportsOpenStatementsAcrossCommit() { return false; }
bool TDsOracleDatabaseMetadata::SupportsOpenStatementsAcrossRollback() { return false; }
int32_t TDsOracleDatabaseMetadata::GetMaxBinaryLiteralLength() { return 1000; }
int32_t TDsOracleDatabaseMetadata::GetMaxCharLiteralLength() { return 2000; }
int32_t TDsOracleDatabaseMetadata::GetMaxColumnNameLength() { return 30; }
int32_t TDsOracleDatabaseMetadata::GetMaxColumnsInIndex() { return 32; }
int32_t TDsOracleDatabaseMetadata::GetMaxColumnsInTable() { return 1000; }
int32_t TDsOracleDatabaseMetadata::GetMaxSchemaNameLength() { return 30; }
int32_t TDsOracleDatabaseMetadata::GetMaxProcedureNameLength() { return 30; }
int32_t TDsOracleDatabaseMetadata::GetMaxRowSize() { return 2000; }
int32_t TDsOracleDatabaseMetadata::GetMaxStatementLength() { return 65535; }
int32_t TDsOracleDatabaseMetadata::GetMaxTableNameLength() { return 30; }
int32_t TDsOracleDatabaseMetadata::GetMaxUserNameLength() { return 30; }
bool TDsOracleDatabaseMetadata::SupportsDataManipulationTransactionsOnly() { return true; }
bool TDsOracleDatabaseMetadata::SupportsResultSetType(TDsResultSetType Type) {
    // The answer fits TDsOracleResultSet, whose Next can only ask for the following row.
    return Type == rtForwardOnly;
}
bool TDsOracleDatabaseMetadata::SupportsResultSetConcurrency(TDsResultSetType Type,
                                                             TDsResultSetConcurrency Concurrency) {
    // Both conditions must hold: a forward-only result set that can be updated is refused just
    // like a scrollable one that is read-only.
    return Type == rtForwardOnly && Concurrency == rcReadOnly;
}

// ---------------------------------------------------------------------------

std::string TDsOracleDatabaseMetadata::Escape(const std::string& Value) {
    // Inside a quoted SQL text two apostrophes stand for one, so O'NEIL becomes O''NEIL and does
    // not end the literal early. The surrounding quotes are added by the callers.
    return DoubledQuotes(Value, '\'');
}

// Builds one condition of a WHERE clause. A parsed pattern SCOTT for OWNER gives OWNER LIKE
// 'SCOTT', while A\_B gives OWNER LIKE 'A\_B' ESCAPE '\', where the underscore matches only
// itself. Oracle's LIKE has no escape character unless the clause names one. Column is pasted in
// unchanged, so it must be a fixed column name and not a caller's text.
std::string TDsOracleDatabaseMetadata::NameCondition(const std::string& Column,
                                                     const std::string& Pattern) {
    const TDsCatalogPattern parsed =
        ParseCatalogPattern(PatternOrAll(Pattern), GetSearchStringEscape());
    // The clause only where the pattern escapes something.
    const bool escapes = parsed.LikePattern.find('\\') != std::string::npos;
    // Apostrophes are doubled after parsing, so the parser sees the pattern as the caller wrote
    // it.
    return Column + " LIKE '" + Escape(parsed.LikePattern) + "'" + (escapes ? " ESCAPE '\\'" : "");
}

// Runs SQL and copies its rows, so the select list has to fit the columns of Layout. The row set
// is closed before the statement it came from, and the answer stays usable after both are gone.
IDsResultSetPtr TDsOracleDatabaseMetadata::CopyQuery(TDsMetadataLayout Layout,
                                                     const std::string& SQL) {
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(Layout));
    IDsStatementPtr statement = GetConnection()->CreateStatement();
    IDsResultSetPtr rows = statement->ExecuteQuery(SQL);
    CopyToVirtualResultSet(rows, result);
    rows->Close();
    statement->Close();
    return result;
}

IDsResultSetPtr TDsOracleDatabaseMetadata::UncachedGetTables(const std::string& /*Catalog*/,
                                                             const std::string& SchemaPattern,
                                                             const std::string& TableNamePattern,
                                                             const TStringDynArray& Types) {
    // The views name their owner and name columns differently, so the column names are passed in
    // while the two patterns stay the same. It captures by reference and is used only while the
    // table of queries below is built.
    auto where = [&](const char* Owner, const char* Name) {
        return NameCondition(Owner, SchemaPattern) + " AND " + NameCondition(Name, TableNamePattern);
    };
    struct TTableQuery {
        const char* Type;
        std::string SQL;
    };
    // Each SELECT returns the same five columns in the same order, which UNION needs and the
    // layout expects. A new kind of object needs an entry here and its name in
    // UncachedGetTableTypes.
    const TTableQuery queries[] = {
        {"TABLE",
         "SELECT NULL AS TABLE_CAT, OWNER AS TABLE_SCHEM, TABLE_NAME, 'TABLE' AS TABLE_TYPE, NULL "
         "AS REMARKS FROM SYS.ALL_TABLES WHERE " + where("OWNER", "TABLE_NAME")},
        {"SYNONYM",
         "SELECT NULL AS TABLE_CAT, OWNER AS TABLE_SCHEM, SYNONYM_NAME AS TABLE_NAME, 'SYNONYM' AS "
         "TABLE_TYPE, NULL AS REMARKS FROM SYS.ALL_SYNONYMS WHERE " +
             where("OWNER", "SYNONYM_NAME")},
        {"VIEW",
         "SELECT NULL AS TABLE_CAT, OWNER AS TABLE_SCHEM, VIEW_NAME AS TABLE_NAME, 'VIEW' AS "
         "TABLE_TYPE, NULL AS REMARKS FROM SYS.ALL_VIEWS WHERE " + where("OWNER", "VIEW_NAME")},
        {"SEQUENCE",
         "SELECT NULL AS TABLE_CAT, SEQUENCE_OWNER AS TABLE_SCHEM, SEQUENCE_NAME AS TABLE_NAME, "
         "'SEQUENCE' AS TABLE_TYPE, NULL AS REMARKS FROM SYS.ALL_SEQUENCES WHERE " +
             where("SEQUENCE_OWNER", "SEQUENCE_NAME")}};
    std::string sql;
    for (const TTableQuery& query : queries) {
        // With no types given, wanted starts as true and each query is taken.
        bool wanted = Types.empty();
        // Only the caller's text is upper-cased, so the Type strings in the table must be written
        // in capitals. Types of view and Table select the TABLE query, then UNION, then the VIEW
        // query: the order is that of the table, and a type named twice adds its query once.
        for (const std::string& type : Types) wanted = wanted || UpperCase(type) == query.Type;
        if (!wanted) continue;
        // The separator goes in only when a query is already there, so a single wanted type gives
        // a plain SELECT.
        if (!sql.empty()) sql += " UNION ";
        sql += query.SQL;
    }
    // When no type matched there is no statement to send; the caller still gets a result set with
    // the right columns and no rows.
    if (sql.empty()) return ConstructVirtualResultSet(MetadataColumnDefs(mlTables));
    return CopyQuery(mlTables, sql);
}

IDsResultSetPtr TDsOracleDatabaseMetadata::UncachedGetSchemas() {
    return CopyQuery(mlSchemas, "SELECT USERNAME AS TABLE_SCHEM FROM SYS.ALL_USERS");
}

IDsResultSetPtr TDsOracleDatabaseMetadata::UncachedGetTableTypes() {
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlTableTypes));
    // These names must stay equal to the Type strings in UncachedGetTables, since callers may pass
    // them back in Types as a filter.
    for (const char* type : {"TABLE", "SYNONYM", "VIEW", "SEQUENCE"}) {
        result->MoveToInsertRow();
        result->UpdateString(1, type);
        result->InsertRow();
    }
    return result;
}

// Fills the answer by hand, because the type code, the nullable flags and the quoting flag are
// worked out from the row and cannot be copied from the view.
IDsResultSetPtr TDsOracleDatabaseMetadata::UncachedGetColumns(const std::string& /*Catalog*/,
                                                              const std::string& SchemaPattern,
                                                              const std::string& TableNamePattern,
                                                              const std::string& ColumnNamePattern) {
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlColumns));
    // The row is read by position below. The NULLs are placeholders that keep each selected column
    // at the number it has in the answer, so DATA_TYPE is 6 and COLUMN_ID is 17 on both sides.
    // Adding or removing an item shifts the numbers after it.
    const std::string sql =
        "SELECT NULL, OWNER, TABLE_NAME, COLUMN_NAME, NULL, DATA_TYPE, DATA_LENGTH, NULL, "
        "DATA_PRECISION, DATA_SCALE, NULLABLE, NULL, DATA_DEFAULT, NULL, NULL, NULL, COLUMN_ID, "
        "NULLABLE FROM SYS.ALL_TAB_COLUMNS WHERE " + NameCondition("OWNER", SchemaPattern) +
        " AND " + NameCondition("TABLE_NAME", TableNamePattern) + " AND " +
        NameCondition("COLUMN_NAME", ColumnNamePattern);
    IDsStatementPtr statement = GetConnection()->CreateStatement();
    IDsResultSetPtr rows = statement->ExecuteQuery(sql);
    IDsIdentifierConvertorPtr convertor = GetIdentifierConvertor();
    while (rows->Next()) {
        // The view's N means that nulls are not allowed. It yields 0 in column 11 and NO in column
        // 18; a Y yields 1 and YES.
        const bool notNull = UpperCase(rows->GetString(11)) == "N";
        const std::string columnName = rows->GetString(4);
        result->MoveToInsertRow();
        result->UpdateNull(1);
        result->UpdateString(2, rows->GetString(2));
        result->UpdateString(3, rows->GetString(3));
        result->UpdateString(4, columnName);
        const int32_t scale = rows->GetInt(10);
        // WasNull speaks of the column read last, so it must follow the read of column 10 before
        // another getter is called.
        const bool noScale = rows->WasNull();
        // A null scale reads as 0, the same as a declared scale of 0. Passing OracleFloatScale
        // keeps a NUMBER without a scale apart from NUMBER(10,0) when the type is chosen.
        result->UpdateShort(5, static_cast<int16_t>(OracleTypeNameToSQLType(
                                   rows->GetString(6), rows->GetInt(9),
                                   noScale ? OracleFloatScale : scale)));
        result->UpdateString(6, rows->GetString(6));
        result->UpdateInt(7, rows->GetInt(7));
        result->UpdateNull(8);
        // GetInt gives 0 for a null, so a column without a precision or scale shows 0 here and not
        // a null.
        result->UpdateInt(9, rows->GetInt(9));
        result->UpdateInt(10, rows->GetInt(10));
        result->UpdateInt(11, notNull ? 0 : 1);
        result->UpdateNull(12);
        result->UpdateString(13, rows->GetString(13));
        result->UpdateNull(14);
        result->UpdateNull(15);
        result->UpdateNull(16);
        result->UpdateInt(17, rows->GetInt(17));
        result->UpdateString(18, notNull ? "NO" : "YES");
        result->UpdateNull(19);
        // Tells the caller whether the name has to be quoted in SQL, as judged by the connection's
        // identifier convertor.
        result->UpdateBoolean(20, convertor->NeedsQuoting(columnName));
        result->UpdateBoolean(21, true);
        result->UpdateBoolean(22, true);
        result->UpdateBoolean(23, true);
        result->UpdateBoolean(24, false);
        result->InsertRow();
    }
    rows->Close();
    statement->Close();
    return result;
}

// Schema and Table are compared for equality, so a percent sign in them is no wildcard and letter
// case counts; only the column name is a pattern.
IDsResultSetPtr TDsOracleDatabaseMetadata::UncachedGetColumnPrivileges(
    const std::string& /*Catalog*/, const std::string& Schema, const std::string& Table,
    const std::string& ColumnNamePattern) {
    std::string sql =
        "SELECT NULL AS TABLE_CAT, TABLE_SCHEMA AS TABLE_SCHEM, TABLE_NAME, COLUMN_NAME, GRANTOR, "
        "GRANTEE, PRIVILEGE, GRANTABLE AS IS_GRANTABLE FROM SYS.ALL_COL_PRIVS WHERE";
    // Each optional part ends in AND because the column condition after it is always added. HR and
    // EMP give WHERE TABLE_SCHEMA='HR' AND TABLE_NAME='EMP' AND COLUMN_NAME LIKE and so on; with
    // both empty the column condition follows WHERE directly.
    if (!Schema.empty()) sql += " TABLE_SCHEMA='" + Escape(Schema) + "' AND";
    if (!Table.empty()) sql += " TABLE_NAME='" + Escape(Table) + "' AND";
    sql += " " + NameCondition("COLUMN_NAME", ColumnNamePattern);
    return CopyQuery(mlColumnPrivileges, sql);
}

// Unlike the column privileges, schema and table are patterns here, and both conditions are always
// present.
IDsResultSetPtr TDsOracleDatabaseMetadata::UncachedGetTablePrivileges(
    const std::string& /*Catalog*/, const std::string& SchemaPattern,
    const std::string& TableNamePattern) {
    return CopyQuery(mlTablePrivileges,
                     "SELECT NULL AS TABLE_CAT, TABLE_SCHEMA AS TABLE_SCHEM, TABLE_NAME, GRANTOR, "
                     "GRANTEE, PRIVILEGE, GRANTABLE AS IS_GRANTABLE FROM SYS.ALL_TAB_PRIVS WHERE " +
                         NameCondition("TABLE_SCHEMA", SchemaPattern) + " AND " +
                         NameCondition("TABLE_NAME", TableNamePattern));
}

// Works from the index views: each index is joined to its columns by owner and name, and each
// column gives a row with its position as KEY_SEQ.
IDsResultSetPtr TDsOracleDatabaseMetadata::UncachedGetPrimaryKeys(const std::string& /*Catalog*/,
                                                                  const std::string& Schema,
                                                                  const std::string& Table) {
    std::string sql =
        "SELECT NULL AS TABLE_CAT, A.OWNER AS TABLE_SCHEM, A.TABLE_NAME, B.COLUMN_NAME, "
        "B.COLUMN_POSITION AS KEY_SEQ, A.INDEX_NAME AS PK_NAME FROM ALL_INDEXES A, "
        "ALL_IND_COLUMNS B WHERE A.OWNER=B.INDEX_OWNER AND A.INDEX_NAME=B.INDEX_NAME AND "
        "A.TABLE_OWNER=B.TABLE_OWNER AND A.TABLE_NAME=B.TABLE_NAME AND A.UNIQUENESS='UNIQUE' AND "
        "A.GENERATED='Y' AND A.INDEX_NAME LIKE 'SYS_%'";
    // The WHERE clause already holds conditions, so these parts begin with AND and may be left out
    // freely. An empty Schema or Table does not restrict the rows.
    if (!Schema.empty()) sql += " AND A.OWNER='" + Escape(Schema) + "'";
    if (!Table.empty()) sql += " AND A.TABLE_NAME='" + Escape(Table) + "'";
    // Sorting by index and then position keeps the columns of one key together and in key order.
    sql += " ORDER BY A.INDEX_NAME, B.COLUMN_POSITION";
    return CopyQuery(mlPrimaryKeys, sql);
}

IDsResultSetPtr TDsOracleDatabaseMetadata::UncachedGetIndexInfo(const std::string& /*Catalog*/,
                                                                const std::string& Schema,
                                                                const std::string& Table,
                                                                bool Unique, bool /*Approximate*/) {
    // The select list follows the numbering of the answer, with NULLs and constants at the places
    // the views do not supply. The loop below reads it by position.
    std::string sql =
        "SELECT NULL, A.OWNER, A.TABLE_NAME, A.UNIQUENESS, NULL, A.INDEX_NAME, 3, "
        "B.COLUMN_POSITION, B.COLUMN_NAME, B.DESCEND, 0, 0, NULL FROM ALL_INDEXES A, "
        "ALL_IND_COLUMNS B WHERE A.OWNER=B.INDEX_OWNER AND A.INDEX_NAME=B.INDEX_NAME AND "
        "A.TABLE_OWNER=B.TABLE_OWNER AND A.TABLE_NAME=B.TABLE_NAME";
    // Schema is matched with the owner of the table, while column 2 of the answer shows the owner
    // of the index; the two can differ.
    if (!Schema.empty()) sql += " AND A.TABLE_OWNER='" + Escape(Schema) + "'";
    if (!Table.empty()) sql += " AND A.TABLE_NAME='" + Escape(Table) + "'";
    // With Unique false, both unique and other indexes are returned.
    if (Unique) sql += " AND A.UNIQUENESS='UNIQUE'";
    // Descending order puts UNIQUE before NONUNIQUE, since U sorts after N. Within an index the
    // columns follow their position.
    sql += " ORDER BY A.UNIQUENESS DESC, A.INDEX_NAME, B.COLUMN_POSITION";

    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlIndexInfo));
    IDsStatementPtr statement = GetConnection()->CreateStatement();
    IDsResultSetPtr rows = statement->ExecuteQuery(sql);
    while (rows->Next()) {
        result->MoveToInsertRow();
        result->UpdateNull(1);
        result->UpdateString(2, rows->GetString(2));
        result->UpdateString(3, rows->GetString(3));
        // The flag is inverted: it tells that the index allows duplicates, so UNIQUE gives false
        // and NONUNIQUE gives true.
        result->UpdateBoolean(4, UpperCase(rows->GetString(4)) != "UNIQUE");
        result->UpdateNull(5);
        result->UpdateString(6, rows->GetString(6));
        result->UpdateInt(7, rows->GetInt(7));
        result->UpdateInt(8, rows->GetInt(8));
        result->UpdateString(9, rows->GetString(9));
        // The view's word is cut to one letter: ASC becomes A, and any other text becomes D.
        result->UpdateString(10, rows->GetString(10) == "ASC" ? "A" : "D");
        result->UpdateInt(11, rows->GetInt(11));
        result->UpdateInt(12, rows->GetInt(12));
        result->UpdateNull(13);
        result->InsertRow();
    }
    rows->Close();
    statement->Close();
    return result;
}
