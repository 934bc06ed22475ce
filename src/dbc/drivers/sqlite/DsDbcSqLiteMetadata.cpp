#include "dbc/drivers/sqlite/DsDbcSqLiteMetadata.h"

#include <vector>

#include "dbc/DsDbcUtils.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/sqlite/DsDbcSqLite.h"
#include "dbc/drivers/sqlite/DsDbcSqLiteUtils.h"

namespace {

// The rows of one catalogue statement on a new statement of the connection;
// the statement is closed with them.
class TCatalogRows {
public:
    // Runs the query while constructing. When ExecuteQuery raises, the destructor below does not
    // run and only the members already built are released.
    TCatalogRows(const IDsConnectionPtr& Connection, const std::string& SQL)
        : FStatement(Connection->CreateStatement()), FRows(FStatement->ExecuteQuery(SQL)) {}
    // Closing may raise, and this destructor also runs while another exception unwinds the stack;
    // one that escaped here would end the program, so it is swallowed.
    ~TCatalogRows() {
        try {
            FStatement->Close();
        } catch (...) {
        }
    }
    // A copy would share the statement, and the first of the two to go would close it under the
    // other.
    TCatalogRows(const TCatalogRows&) = delete;
    TCatalogRows& operator=(const TCatalogRows&) = delete;

    // Lets callers write rows->Next() and rows->GetInt(n) straight on the result set. The pointer
    // is good only as long as this object lives.
    IDsResultSet* operator->() const { return FRows.get(); }
    const IDsResultSetPtr& Rows() const { return FRows; }

private:
    // Must stay declared before FRows: members are initialised in declaration order, and FRows is
    // made by calling this statement.
    IDsStatementPtr FStatement;
    IDsResultSetPtr FRows;
};

// TABLE_CAT: the catalog, null when empty.
void UpdateCatalog(IDsResultSet& Result, const std::string& Catalog) {
    if (Catalog.empty())
        Result.UpdateNull(1);
    else
        Result.UpdateString(1, Catalog);
}

// The COLUMN_DEF of a column's declared default (the SQL text the table
// definition gives): a quoted literal stays as it is, NULL is no default,
// anything else is quoted.
bool ColumnDefault(const std::string& Declared, std::string& Default) {
    // Returns false and leaves Default untouched when there is no default to report. For example,
    // " 5 " is trimmed and quoted to '5', 'abc' passes through with its own quotes, and null in
    // any case gives false.
    const std::string text = Trim(Declared);
    if (text.empty() || SameText(text, "NULL")) return false;
    // The length test keeps a lone apostrophe from counting as both the opening and the closing
    // quote.
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
        Default = text;
    else
        Default = QuoteOrNull(text, '\'');
    return true;
}

// One type that UncachedGetTypeInfo reports; a Precision of 0 leaves the precision column unset.
struct TTypeInfoRow {
    const char* Name;
    TDsSQLType Type;
    int32_t Precision;  // 0: none
};

// The rows are reported in this order. Several names share one type, as MEDIUMINT and INTEGER do
// with stInteger, so a type alone does not identify a row.
constexpr TTypeInfoRow TypeInfoRows[] = {
    {"BOOLEAN", stBoolean, 0},   {"TINYINT", stByte, 2},       {"SMALLINT", stShort, 4},
    {"MEDIUMINT", stInteger, 9}, {"INTEGER", stInteger, 9},    {"BIGINT", stLong, 16},
    {"REAL", stFloat, 0},        {"FLOAT", stFloat, 0},        {"NUMERIC", stDouble, 0},
    {"DECIMAL", stDouble, 0},    {"NUMBER", stDouble, 0},      {"DOUBLE", stDouble, 0},
    {"CHAR", stString, 0},       {"VARCHAR", stString, 0},     {"BINARY", stBytes, 0},
    {"VARBINARY", stBytes, 0},   {"DATE", stDate, 0},          {"TIME", stTime, 0},
    {"DATETIME", stTimestamp, 0}, {"TIMESTAMP", stTimestamp, 0}, {"BLOB", stBinaryStream, 0},
    {"TEXT", stAsciiStream, 0}};

// Decides which types get an apostrophe as literal prefix and suffix in the type list. Numbers and
// booleans fall to the default; a type added to TypeInfoRows that is written in quotes needs a
// case here too.
bool IsQuotedLiteralType(TDsSQLType Type) {
    switch (Type) {
        case stString:
        case stBytes:
        case stDate:
        case stTime:
        case stTimestamp:
        case stAsciiStream:
        case stBinaryStream: return true;
        default: return false;
    }
}

}  // namespace

// Capability answers ---------------------------------------------------------

std::string TDsSQLiteDatabaseMetadata::GetDatabaseProductName() { return "SQLite"; }
// Empty, as the library is not asked for its version here.
std::string TDsSQLiteDatabaseMetadata::GetDatabaseProductVersion() { return {}; }
std::string TDsSQLiteDatabaseMetadata::GetDriverName() {
    return "Quorvia Database Connectivity Driver for SQLite";
}
int32_t TDsSQLiteDatabaseMetadata::GetDriverMajorVersion() { return 1; }
int32_t TDsSQLiteDatabaseMetadata::GetDriverMinorVersion() { return 0; }
bool TDsSQLiteDatabaseMetadata::SupportsMixedCaseIdentifiers() { return true; }
bool TDsSQLiteDatabaseMetadata::StoresUpperCaseIdentifiers() { return false; }
bool TDsSQLiteDatabaseMetadata::StoresLowerCaseIdentifiers() { return false; }
bool TDsSQLiteDatabaseMetadata::StoresMixedCaseIdentifiers() { return true; }
bool TDsSQLiteDatabaseMetadata::StoresUpperCaseQuotedIdentifiers() { return false; }
bool TDsSQLiteDatabaseMetadata::StoresLowerCaseQuotedIdentifiers() { return false; }
bool TDsSQLiteDatabaseMetadata::StoresMixedCaseQuotedIdentifiers() { return true; }

std::string TDsSQLiteDatabaseMetadata::GetSQLKeywords() {
    // Adjacent literals join into one comma-separated text, so each line but the last must end in
    // a comma; without it, the words on either side of the break would fuse into one.
    return "ALL,AND,AS,BETWEEN,BY,CASE,CHECK,COLLATE,COMMIT,CONSTRAINT,CREATE,DEFAULT,"
           "DEFERRABLE,DELETE,DISTINCT,DROP,ELSE,EXCEPT,FOREIGN,FROM,GLOB,GROUP,HAVING,IN,INDEX,"
           "INSERT,INTERSECT,INTO,IS,ISNULL,JOIN,LIKE,LIMIT,NOT,NOTNULL,NULL,ON,OR,ORDER,PRIMARY,"
           "REFERENCES,ROLLBACK,SELECT,SET,TABLE,THEN,TRANSACTION,UNION,UNIQUE,UPDATE,USING,"
           "VALUES,WHEN,WHERE,ABORT,AFTER,ASC,ATTACH,BEFORE,BEGIN,DEFERRED,CASCADE,CLUSTER,"
           "CONFLICT,COPY,CROSS,DATABASE,DELIMITERS,DESC,DETACH,EACH,END,EXPLAIN,FAIL,FOR,FULL,"
           "IGNORE,IMMEDIATE,INITIALLY,INNER,INSTEAD,KEY,LEFT,MATCH,NATURAL,OF,OFFSET,OUTER,"
           "PRAGMA,RAISE,REPLACE,RESTRICT,RIGHT,ROW,STATEMENT,TEMP,TEMPORARY,TRIGGER,VACUUM,VIEW";
}

std::string TDsSQLiteDatabaseMetadata::GetNumericFunctions() { return "ABS,MAX,MIN,RANDOM,ROUND"; }
std::string TDsSQLiteDatabaseMetadata::GetStringFunctions() {
    return "LENGTH,LIKE,LOWER,SOUNDEX,SUBSTRING,UPPER";
}
std::string TDsSQLiteDatabaseMetadata::GetSystemFunctions() {
    return "LAST_INSERT_ROWID,SQLITE_VERSION,TYPEOF";
}
std::string TDsSQLiteDatabaseMetadata::GetTimeDateFunctions() { return {}; }
// The escape is two characters long, so code that reads patterns must step by its size, not by
// one. SQLite's ESCAPE clause takes a single character, which is why NameCondition translates to a
// backslash.
std::string TDsSQLiteDatabaseMetadata::GetSearchStringEscape() { return "//"; }
std::string TDsSQLiteDatabaseMetadata::GetExtraNameCharacters() { return {}; }
bool TDsSQLiteDatabaseMetadata::SupportsExpressionsInOrderBy() { return false; }
bool TDsSQLiteDatabaseMetadata::SupportsOrderByUnrelated() { return false; }
bool TDsSQLiteDatabaseMetadata::SupportsGroupByBeyondSelect() { return true; }
std::string TDsSQLiteDatabaseMetadata::GetSchemaTerm() { return {}; }
std::string TDsSQLiteDatabaseMetadata::GetProcedureTerm() { return {}; }
std::string TDsSQLiteDatabaseMetadata::GetCatalogTerm() { return "database"; }
std::string TDsSQLiteDatabaseMetadata::GetCatalogSeparator() { return "."; }
bool TDsSQLiteDatabaseMetadata::SupportsSchemasInDataManipulation() { return true; }
bool TDsSQLiteDatabaseMetadata::SupportsCatalogsInDataManipulation() { return true; }
bool TDsSQLiteDatabaseMetadata::SupportsCatalogsInPrivilegeDefinitions() { return true; }
bool TDsSQLiteDatabaseMetadata::SupportsSubqueriesInComparisons() { return true; }
bool TDsSQLiteDatabaseMetadata::SupportsSubqueriesInExists() { return true; }
bool TDsSQLiteDatabaseMetadata::SupportsSubqueriesInIns() { return true; }
bool TDsSQLiteDatabaseMetadata::SupportsSubqueriesInQuantifieds() { return true; }
bool TDsSQLiteDatabaseMetadata::SupportsCorrelatedSubqueries() { return true; }
bool TDsSQLiteDatabaseMetadata::SupportsUnion() { return true; }
bool TDsSQLiteDatabaseMetadata::SupportsUnionAll() { return true; }
bool TDsSQLiteDatabaseMetadata::SupportsOpenStatementsAcrossCommit() { return false; }
bool TDsSQLiteDatabaseMetadata::SupportsOpenStatementsAcrossRollback() { return false; }
int32_t TDsSQLiteDatabaseMetadata::GetMaxStatementLength() { return 65535; }
// Agrees with the level a new TDsSQLiteConnection starts with, at which it begins no transaction
// of its own.
TDsTransactIsolationLevel TDsSQLiteDatabaseMetadata::GetDefaultTransactionIsolation() {
    return tiNone;
}
bool TDsSQLiteDatabaseMetadata::SupportsDataManipulationTransactionsOnly() { return true; }

bool TDsSQLiteDatabaseMetadata::SupportsResultSetType(TDsResultSetType Type) {
    return Type == rtForwardOnly;
}

bool TDsSQLiteDatabaseMetadata::SupportsResultSetConcurrency(TDsResultSetType Type,
                                                             TDsResultSetConcurrency Concurrency) {
    return Type == rtForwardOnly && Concurrency == rcReadOnly;
}

// Catalogue ------------------------------------------------------------------

std::string TDsSQLiteDatabaseMetadata::Escape(const std::string& Value) {
    // Doubles apostrophes by the connection's own rule, so O'Neil becomes O''Neil and stays inside
    // its literal.
    return GetConnection()->EscapeString(Value);
}

std::string TDsSQLiteDatabaseMetadata::PragmaText(const std::string& Catalog, const char* Pragma,
                                                  const std::string& Name) {
    const std::string prefix = Catalog.empty() ? std::string() : Catalog + ".";
    return Format("PRAGMA %s %s('%s')", prefix, Pragma, Escape(Name));
}

std::string TDsSQLiteDatabaseMetadata::NameCondition(const std::string& Pattern) {
    // The pattern's escapes are the driver's, made explicit for the server.
    const TDsCatalogPattern parsed =
        ParseCatalogPattern(PatternOrAll(Pattern), GetSearchStringEscape(), '\\');
    // The clause only where the pattern escapes something.
    const bool escapes = parsed.LikePattern.find('\\') != std::string::npos;
    // SQLite's LIKE has no escape character unless the clause names one, so a pattern holding a
    // backslash needs it. The doubled backslash is C++ spelling; the SQL text holds one.
    return "TBL_NAME LIKE '" + Escape(parsed.LikePattern) + "'" + (escapes ? " ESCAPE '\\'" : "");
}

IDsResultSetPtr TDsSQLiteDatabaseMetadata::UncachedGetTables(const std::string& Catalog,
                                                             const std::string& /*SchemaPattern*/,
                                                             const std::string& TableNamePattern,
                                                             const TStringDynArray& Types) {
    // An empty Types asks for both kinds. The names are compared without regard to case, and
    // unknown ones are passed over.
    bool tables = Types.empty(), views = Types.empty();
    for (const std::string& type : Types) {
        if (UpperCase(type) == "TABLE") tables = true;
        if (UpperCase(type) == "VIEW") views = true;
    }
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlTables));
    // Only unknown types were asked for: the answer is an empty set with the usual columns, and no
    // query is sent.
    if (!tables && !views) return result;

    std::string condition = tables ? "TYPE='table'" : "TYPE='view'";
    // The brackets are needed because AND binds tighter than OR: without them the name condition
    // would apply to views only, and every table would be returned.
    if (tables && views) condition = "(" + condition + " OR TYPE='view')";
    const std::string prefix = Catalog.empty() ? std::string() : Catalog + ".";
    // SQLITE_MASTER also lists indexes and triggers, whose TBL_NAME is that of their table; the
    // condition on TYPE keeps them from repeating the table's name.
    const std::string sql =
        "SELECT '" + Escape(Catalog) + "' AS TABLE_CAT, NULL AS TABLE_SCHEM," +
        " TBL_NAME AS TABLE_NAME, UPPER(TYPE) AS TABLE_TYPE, NULL AS REMARKS" + " FROM " + prefix +
        "SQLITE_MASTER WHERE " + condition + " AND " + NameCondition(TableNamePattern);
    TCatalogRows rows(GetConnection(), sql);
    CopyToVirtualResultSet(rows.Rows(), result);
    return result;
}

IDsResultSetPtr TDsSQLiteDatabaseMetadata::UncachedGetTableTypes() {
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlTableTypes));
    // The same two names that UncachedGetTables understands in its Types.
    for (const char* type : {"TABLE", "VIEW"}) {
        result->MoveToInsertRow();
        result->UpdateString(1, type);
        result->InsertRow();
    }
    return result;
}

IDsResultSetPtr TDsSQLiteDatabaseMetadata::UncachedGetColumns(
    const std::string& Catalog, const std::string& /*SchemaPattern*/,
    const std::string& TableNamePattern, const std::string& /*ColumnNamePattern*/) {
    // The table info pragma takes a name, not a pattern: an escaped wildcard
    // stands for itself.
    std::string tableName;
    {
        const std::string escape = GetSearchStringEscape();
        for (size_t i = 0; i < TableNamePattern.size();) {
            // An escape at the very end has nothing to act on, so it is copied as ordinary text;
            // the bound also keeps the look at the next byte inside the pattern.
            if (TableNamePattern.compare(i, escape.size(), escape) == 0 &&
                i + escape.size() < TableNamePattern.size()) {
                const size_t next = i + escape.size();
                // A doubled escape stands for one: "a////b" gives "a//b". Both are skipped
                // together, so the second cannot go on to escape what follows it.
                if (TableNamePattern.compare(next, escape.size(), escape) == 0) {
                    tableName += escape;
                    i = next + escape.size();
                    continue;
                }
                // In "my//_tab" the escape is found at 2 and "_" at 4; "_" is appended and reading
                // goes on at 5, giving "my_tab".
                if (TableNamePattern[next] == '_' || TableNamePattern[next] == '%') {
                    tableName += TableNamePattern[next];
                    i = next + 1;
                    continue;
                }
            }
            // Everything else is taken byte by byte, including a wildcard without an escape and an
            // escape before an ordinary character: "a//b" stays "a//b".
            tableName += TableNamePattern[i++];
        }
    }
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlColumns));

    struct TPragmaColumn {
        int32_t Cid;
        std::string Name, Type, Default;
        bool NotNull, HasDefault;
        // Zero for a column outside the primary key; in a key of two columns the values are 1 and
        // 2.
        int32_t Pk;
        bool Generated;
    };
    std::vector<TPragmaColumn> columns;
    int32_t keyColumns = 0;
    // table_xinfo (library 3.26 on) lists generated columns too, hidden 2
    // (virtual) or 3 (stored), which take no value; table_info leaves them
    // out. A library without it answers no rows.
    const auto readColumns = [&](bool Extended) {
        TCatalogRows rows(GetConnection(), PragmaText(Catalog, Extended ? "table_xinfo" : "table_info", tableName));
        while (rows->Next()) {
            const int32_t hidden = Extended ? rows->GetInt(7) : 0;
            // The hidden columns of a virtual table are none of its own.
            if (hidden == 1) continue;
            TPragmaColumn column{rows->GetInt(1), rows->GetString(2), rows->GetString(3), {},
                                 rows->GetInt(4) != 0, false, rows->GetInt(6), hidden == 2 || hidden == 3};
            const std::string declared = rows->GetString(5);
            // WasNull speaks of the value read last, so no other Get call may come between the
            // reading of column 5 and this test. Without a declared default, HasDefault stays
            // false.
            if (!rows->WasNull()) column.HasDefault = ColumnDefault(declared, column.Default);
            if (column.Pk != 0) ++keyColumns;
            columns.push_back(std::move(column));
        }
    };
    try {
        readColumns(true);
    } catch (const EDsSQLException&) {
        // A failure may come after some rows were stored. They and their key count are dropped, or
        // the second reading would list those columns twice and count their keys double.
        columns.clear();
        keyColumns = 0;
    }
    if (columns.empty()) readColumns(false);

    // A key column declared INTEGER holds 64 bits, where the library tells
    // the result sets' columns of it apart too.
    const auto sqliteConnection = std::dynamic_pointer_cast<IDsSQLiteConnection>(GetConnection());
    // With a connection of another kind the driver is null, and the keys keep the type their
    // declaration gives.
    const IDsSQLitePlainDriverPtr plainDriver = sqliteConnection ? sqliteConnection->GetPlainDriver() : nullptr;
    const bool wideKeys = plainDriver && plainDriver->TellsIntegerKeys();
    for (const TPragmaColumn& column : columns) {
        int32_t precision = 0, scale = 0;
        // Converts the full declaration, before the part in brackets is cut off below, since
        // precision and scale are filled by this call.
        TDsSQLType type = ConvertSQLiteTypeToSQLType(column.Type, precision, scale);
        if (wideKeys && type == stInteger && column.Pk != 0 && IsSQLiteIntegerKeyType(column.Type)) type = stLong;
        std::string typeName = UpperCase(column.Type);
        // Cuts the length or precision off the reported name: "varchar(20)" becomes "VARCHAR".
        const size_t open = typeName.find('(');
        if (open != std::string::npos) typeName.resize(open);

        result->MoveToInsertRow();
        UpdateCatalog(*result, Catalog);
        result->UpdateString(3, tableName);
        result->UpdateString(4, column.Name);
        result->UpdateShort(5, type);
        result->UpdateString(6, typeName);
        result->UpdateInt(7, precision);
        result->UpdateInt(9, scale);
        result->UpdateInt(10, 0);
        result->UpdateInt(11, column.NotNull ? 0 : 1);
        // Left unset when there is no default, which callers can tell from a default that is an
        // empty text.
        if (column.HasDefault) result->UpdateString(13, column.Default);
        result->UpdateInt(17, column.Cid + 1);
        result->UpdateString(18, column.NotNull ? "NO" : "YES");
        // Only the one key column of type INTEGER stands for the row id.
        result->UpdateBoolean(19, column.Pk == 1 && keyColumns == 1 && typeName == "INTEGER");
        result->UpdateBoolean(20, false);
        result->UpdateBoolean(21, true);
        // A generated column takes no value, so this flag and the next are false for it and the
        // last one is true.
        result->UpdateBoolean(22, !column.Generated);
        result->UpdateBoolean(23, !column.Generated);
        result->UpdateBoolean(24, column.Generated);
        result->InsertRow();
    }
    return result;
}

IDsResultSetPtr TDsSQLiteDatabaseMetadata::UncachedGetPrimaryKeys(const std::string& Catalog,
                                                                  const std::string& /*Schema*/,
                                                                  const std::string& Table) {
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlPrimaryKeys));
    TCatalogRows rows(GetConnection(), PragmaText(Catalog, "table_info", Table));
    int16_t keySeq = 0;
    while (rows->Next()) {
        // Column 6 is zero for columns outside the key. A table without a declared key thus gives
        // an empty result.
        if (rows->GetInt(6) == 0) continue;
        result->MoveToInsertRow();
        UpdateCatalog(*result, Catalog);
        result->UpdateString(3, Table);
        result->UpdateString(4, rows->GetString(2));
        // Raised before use, so the first row gets 1.
        result->UpdateShort(5, ++keySeq);
        result->InsertRow();
    }
    return result;
}

// Reads the whole index list first and closes its statement at the end of the block, then runs one
// index_info for each index kept. The result has one row per indexed column, not per index.
IDsResultSetPtr TDsSQLiteDatabaseMetadata::UncachedGetIndexInfo(const std::string& Catalog,
                                                                const std::string& /*Schema*/,
                                                                const std::string& Table,
                                                                bool Unique,
                                                                bool /*Approximate*/) {
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlIndexInfo));
    struct TIndex {
        std::string Name;
        bool Unique;
    };
    std::vector<TIndex> indexes;
    {
        TCatalogRows rows(GetConnection(), PragmaText(Catalog, "index_list", Table));
        while (rows->Next()) {
            TIndex index{rows->GetString(2), rows->GetInt(3) != 0};
            if (index.Name.find(" autoindex ") != std::string::npos) continue;
            // Unique narrows the list to unique indexes; false lets both kinds through.
            if (Unique && !index.Unique) continue;
            indexes.push_back(std::move(index));
        }
    }
    for (const TIndex& index : indexes) {
        TCatalogRows rows(GetConnection(), PragmaText(Catalog, "index_info", index.Name));
        while (rows->Next()) {
            result->MoveToInsertRow();
            UpdateCatalog(*result, Catalog);
            result->UpdateString(3, Table);
            result->UpdateBoolean(4, !index.Unique);
            result->UpdateString(6, index.Name);
            // index_info counts positions from 0: an index on two columns gives 0 and 1, reported
            // as 1 and 2.
            result->UpdateShort(8, static_cast<int16_t>(rows->GetInt(1) + 1));
            result->UpdateString(9, rows->GetString(3));
            result->UpdateString(10, "A");
            result->UpdateInt(11, 0);
            result->UpdateInt(12, 0);
            result->InsertRow();
        }
    }
    return result;
}

IDsResultSetPtr TDsSQLiteDatabaseMetadata::UncachedGetTypeInfo() {
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlTypeInfo));
    for (const TTypeInfoRow& row : TypeInfoRows) {
        result->MoveToInsertRow();
        result->UpdateString(1, row.Name);
        result->UpdateShort(2, row.Type);
        // Unset rather than 0 where the table gives no precision.
        if (row.Precision != 0) result->UpdateInt(3, row.Precision);
        if (IsQuotedLiteralType(row.Type)) {
            result->UpdateString(4, "'");
            result->UpdateString(5, "'");
        }
        result->UpdateShort(7, 1);
        result->UpdateBoolean(8, false);
        result->UpdateShort(9, 0);
        result->UpdateBoolean(11, false);
        // Told by name, as MEDIUMINT has the same type but, in SQLite, only a key declared INTEGER
        // stands for the row id.
        result->UpdateBoolean(12, row.Type == stInteger && std::string(row.Name) == "INTEGER");
        result->UpdateInt(18, 10);
        result->InsertRow();
    }
    return result;
}
