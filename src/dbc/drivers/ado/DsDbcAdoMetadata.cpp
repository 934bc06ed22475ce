/*
 * Answers metadata questions about a database reached through ADO, partly from constants and
 * partly from the provider's OLE DB schema rowsets. Nearly all catalog queries go through
 * CopySchema, which opens a rowset with positional restrictions and has a small lambda copy each
 * row into a virtual result set with a fixed column layout. The list of schemas the provider
 * supports is loaded on first need and shared by later queries, since it decides both whether a
 * rowset may be opened and which restrictions may be sent. A schema that is not supported gives a
 * result set with its columns but no rows, while other failures are raised.
 */
#include "dbc/drivers/ado/DsDbcAdoMetadata.h"

#include "dbc/drivers/ado/DsDbcAdo.h"
#include "dbc/drivers/ado/DsDbcAdoResultSet.h"
#include "dbc/drivers/ado/DsDbcAdoUtils.h"

namespace {

// A fixed list that UncachedGetTableTypes hands out as it stands, so it does not depend on what
// the connected provider can report.
const char* const TableTypes[] = {"ALIAS", "TABLE", "SYNONYM", "SYSTEM TABLE", "VIEW",
                                  "GLOBAL TEMPORARY", "LOCAL TEMPORARY", "SYSTEM VIEW"};

// A name written for a pattern, with its search escapes undone: the escape
// before a wildcard or before itself stands for the character after it.
std::string UnescapePattern(const std::string& Text, char Escape) {
    // With '/' as the escape, "my/_tab" becomes "my_tab" and "a//b" becomes "a/b". In "a/b" the
    // escape is followed by an ordinary character, so both are kept, and an escape at the very end
    // is kept too. A bare % or _ passes through unchanged, so afterwards it can no longer be told
    // from an escaped one.
    std::string result;
    result.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == Escape && i + 1 < Text.size() &&
            (Text[i + 1] == '_' || Text[i + 1] == '%' || Text[i + 1] == Escape))
            ++i;
        result += Text[i];
    }
    return result;
}

// TABLE_CAT, TABLE_SCHEM and TABLE_NAME from the rowset's table columns,
// and COLUMN_NAME too when WithColumn.
void CopyTableName(IDsResultSet& Source, IDsResultSet& Destination, bool WithColumn = false) {
    // The destination must already stand on its insert row, as CopySchema arranges before it calls
    // a row copier. The rowset spells the names out in full (TABLE_CATALOG), while the result
    // layout uses the short forms (TABLE_CAT).
    Destination.UpdateStringByName("TABLE_CAT", Source.GetStringByName("TABLE_CATALOG"));
    Destination.UpdateStringByName("TABLE_SCHEM", Source.GetStringByName("TABLE_SCHEMA"));
    Destination.UpdateStringByName("TABLE_NAME", Source.GetStringByName("TABLE_NAME"));
    if (WithColumn)
        Destination.UpdateStringByName("COLUMN_NAME", Source.GetStringByName("COLUMN_NAME"));
}

// A row of the table or column privileges.
bool CopyPrivilege(IDsResultSet& Source, IDsResultSet& Destination, bool WithColumn) {
    // WithColumn has to match the layout being filled: the column privileges pass true and the
    // table privileges pass false, as only the former ask for COLUMN_NAME.
    CopyTableName(Source, Destination, WithColumn);
    Destination.UpdateStringByName("GRANTOR", Source.GetStringByName("GRANTOR"));
    Destination.UpdateStringByName("GRANTEE", Source.GetStringByName("GRANTEE"));
    Destination.UpdateStringByName("PRIVILEGE", Source.GetStringByName("PRIVILEGE_TYPE"));
    // The rowset's value is read as a boolean, but the result column is text, so it is turned into
    // the words YES and NO.
    Destination.UpdateStringByName("IS_GRANTABLE",
                                   Source.GetBooleanByName("IS_GRANTABLE") ? "YES" : "NO");
    // No privilege row is filtered out; returning true tells CopySchema to insert the row.
    return true;
}

}  // namespace

// The ADO connection is not fetched here. LoadSupportedSchemas takes it when a schema is first
// asked for, and the methods that need it earlier cast the connection object themselves.
TDsAdoDatabaseMetadata::TDsAdoDatabaseMetadata(IDsConnection* Connection, const std::string& Url,
                                               const TStrings* Info)
    : TDsAbstractDatabaseMetadata(Connection, Url, Info) {}

// ---------------------------------------------------------------------------
// Fixed answers

std::string TDsAdoDatabaseMetadata::GetDatabaseProductName() { return "ado"; }
std::string TDsAdoDatabaseMetadata::GetDatabaseProductVersion() {
    // The cast gives null when the connection object is not an ADO one, and the answer is then an
    // empty string. The version reported is that of the ADO library, not of the database server
    // behind it.
    auto connection = dynamic_cast<IDsAdoConnection*>(GetConnectionObject());
    return connection ? connection->GetComConnection()->GetVersion() : std::string();
}
std::string TDsAdoDatabaseMetadata::GetDriverName() {
    return "Quorvia Database Connectivity Driver for Microsoft ADO";
}
int32_t TDsAdoDatabaseMetadata::GetDriverMajorVersion() { return 1; }
int32_t TDsAdoDatabaseMetadata::GetDriverMinorVersion() { return 0; }
bool TDsAdoDatabaseMetadata::StoresUpperCaseQuotedIdentifiers() { return true; }
bool TDsAdoDatabaseMetadata::StoresLowerCaseQuotedIdentifiers() { return true; }
bool TDsAdoDatabaseMetadata::StoresMixedCaseQuotedIdentifiers() { return true; }

// Asks the provider for its quote character and falls back to a fixed pair of brackets. The
// fallback serves four cases: no ADO connection, a connection that is not open, a property that
// cannot be read, and one that is blank after trimming. The answer can therefore differ before and
// after the connection is opened.
std::string TDsAdoDatabaseMetadata::GetIdentifierQuoteString() {
    if (auto connection = dynamic_cast<IDsAdoConnection*>(GetConnectionObject())) {
        Connection15Ptr ado = connection->GetComConnection();
        // The provider's own properties can be relied on only once the connection is open, so a
        // closed one is not asked at all.
        if (ado->GetState() == adStateOpen) {
            try {
                const std::string quote =
                    Trim(VarToStr(ado->GetProperties().Item("Identifier Quote Char")->GetValue()));
                if (!quote.empty()) return quote;
            } catch (const EOleException&) {
                // No such property: the fixed answer.
            }
        }
    }
    // Two characters, the opening bracket and the closing one, whereas a provider commonly reports
    // a single character that serves at both ends.
    return "[]";
}

std::string TDsAdoDatabaseMetadata::GetSQLKeywords() { return ""; }
// This list and the three function lists after it are constants in Transact-SQL terms, separated
// by commas without spaces. They are the same for whatever provider is connected.
std::string TDsAdoDatabaseMetadata::GetNumericFunctions() {
    return "ABS,ACOS,ASIN,ATAN,ATN2,CEILING,COS,COT,DEGREES,EXP,FLOOR,LOG,LOG10,PI,POWER,RADIANS,"
           "RAND,ROUND,SIGN,SIN,SQUARE,SQRT,TAN";
}
std::string TDsAdoDatabaseMetadata::GetStringFunctions() {
    return "ASCII,CHAR,CHARINDEX,DIFFERENCE,LEFT,LEN,LOWER,LTRIM,NCHAR,PATINDEX,REPLACE,QUOTENAME,"
           "REPLICATE,REVERSE,RIGHT,RTRIM,SOUNDEX,SPACE,STR,STUFF,SUBSTRING,UNICODE,UPPER";
}
std::string TDsAdoDatabaseMetadata::GetSystemFunctions() {
    return "APP_NAME,CASE,CAST,CONVERT,COALESCE,CURRENT_TIMESTAMP,CURRENT_USER,DATALENGTH,@@ERROR,"
           "FORMATMESSAGE,GETANSINULL,HOST_ID,HOST_NAME,IDENT_INCR,IDENT_SEED,@@IDENTITY,IDENTITY,"
           "ISDATE,ISNULL,ISNUMERIC,NEWID,NULLIF,PARSENAME,PERMISSIONS,@@ROWCOUNT,SESSION_USER,"
           "STATS_DATE,SYSTEM_USER,@@TRANCOUNT,USER_NAME";
}
std::string TDsAdoDatabaseMetadata::GetTimeDateFunctions() {
    return "DATEADD,DATEDIFF,DATENAME,DATEPART,DAY,GETDATE,MONTH,YEAR";
}
// BuildRestrictions undoes this same escape before names go to the provider, and it uses only the
// first character of the string. A change here therefore changes how callers must write a literal
// _ or % in a name.
std::string TDsAdoDatabaseMetadata::GetSearchStringEscape() { return "/"; }
std::string TDsAdoDatabaseMetadata::GetExtraNameCharacters() { return "@$#"; }
bool TDsAdoDatabaseMetadata::SupportsGroupByBeyondSelect() { return true; }
std::string TDsAdoDatabaseMetadata::GetSchemaTerm() { return "owner"; }
std::string TDsAdoDatabaseMetadata::GetProcedureTerm() { return "procedure"; }
std::string TDsAdoDatabaseMetadata::GetCatalogTerm() { return "database"; }
std::string TDsAdoDatabaseMetadata::GetCatalogSeparator() { return "."; }
bool TDsAdoDatabaseMetadata::SupportsSchemasInDataManipulation() { return true; }
bool TDsAdoDatabaseMetadata::SupportsSchemasInProcedureCalls() { return true; }
bool TDsAdoDatabaseMetadata::SupportsSchemasInTableDefinitions() { return true; }
bool TDsAdoDatabaseMetadata::SupportsSchemasInIndexDefinitions() { return true; }
bool TDsAdoDatabaseMetadata::SupportsSchemasInPrivilegeDefinitions() { return true; }
bool TDsAdoDatabaseMetadata::SupportsCatalogsInDataManipulation() { return true; }
bool TDsAdoDatabaseMetadata::SupportsCatalogsInProcedureCalls() { return true; }
bool TDsAdoDatabaseMetadata::SupportsCatalogsInTableDefinitions() { return true; }
bool TDsAdoDatabaseMetadata::SupportsCatalogsInIndexDefinitions() { return true; }
bool TDsAdoDatabaseMetadata::SupportsCatalogsInPrivilegeDefinitions() { return true; }
bool TDsAdoDatabaseMetadata::SupportsPositionedDelete() { return true; }
bool TDsAdoDatabaseMetadata::SupportsPositionedUpdate() { return true; }
bool TDsAdoDatabaseMetadata::SupportsSelectForUpdate() { return true; }
bool TDsAdoDatabaseMetadata::SupportsStoredProcedures() { return true; }
bool TDsAdoDatabaseMetadata::SupportsSubqueriesInComparisons() { return true; }
bool TDsAdoDatabaseMetadata::SupportsSubqueriesInExists() { return true; }
bool TDsAdoDatabaseMetadata::SupportsSubqueriesInIns() { return true; }
bool TDsAdoDatabaseMetadata::SupportsSubqueriesInQuantifieds() { return true; }
bool TDsAdoDatabaseMetadata::SupportsCorrelatedSubqueries() { return true; }
bool TDsAdoDatabaseMetadata::SupportsUnion() { return true; }
bool TDsAdoDatabaseMetadata::SupportsUnionAll() { return true; }
bool TDsAdoDatabaseMetadata::SupportsOpenCursorsAcrossCommit() { return true; }
bool TDsAdoDatabaseMetadata::SupportsOpenCursorsAcrossRollback() { return true; }
bool TDsAdoDatabaseMetadata::SupportsOpenStatementsAcrossCommit() { return false; }
bool TDsAdoDatabaseMetadata::SupportsOpenStatementsAcrossRollback() { return false; }
// The limits from here on are constants and are not read from the provider, so they stay the same
// whichever database is connected.
int32_t TDsAdoDatabaseMetadata::GetMaxBinaryLiteralLength() { return 16000; }
int32_t TDsAdoDatabaseMetadata::GetMaxCharLiteralLength() { return 8000; }
int32_t TDsAdoDatabaseMetadata::GetMaxColumnNameLength() { return 128; }
// By the JDBC convention that these methods follow, a limit of zero means that there is none or
// that it is not known, not that nothing is allowed.
int32_t TDsAdoDatabaseMetadata::GetMaxColumnsInGroupBy() { return 0; }
int32_t TDsAdoDatabaseMetadata::GetMaxColumnsInIndex() { return 16; }
int32_t TDsAdoDatabaseMetadata::GetMaxColumnsInOrderBy() { return 0; }
int32_t TDsAdoDatabaseMetadata::GetMaxColumnsInSelect() { return 4096; }
int32_t TDsAdoDatabaseMetadata::GetMaxColumnsInTable() { return 1024; }
int32_t TDsAdoDatabaseMetadata::GetMaxConnections() { return 0; }
int32_t TDsAdoDatabaseMetadata::GetMaxCursorNameLength() { return 128; }
int32_t TDsAdoDatabaseMetadata::GetMaxIndexLength() { return 900; }
int32_t TDsAdoDatabaseMetadata::GetMaxSchemaNameLength() { return 128; }
int32_t TDsAdoDatabaseMetadata::GetMaxProcedureNameLength() { return 128; }
int32_t TDsAdoDatabaseMetadata::GetMaxCatalogNameLength() { return 128; }
int32_t TDsAdoDatabaseMetadata::GetMaxRowSize() { return 8060; }
bool TDsAdoDatabaseMetadata::DoesMaxRowSizeIncludeBlobs() { return false; }
int32_t TDsAdoDatabaseMetadata::GetMaxStatementLength() { return 0; }
int32_t TDsAdoDatabaseMetadata::GetMaxStatements() { return 0; }
int32_t TDsAdoDatabaseMetadata::GetMaxTableNameLength() { return 128; }
int32_t TDsAdoDatabaseMetadata::GetMaxTablesInSelect() { return 256; }
int32_t TDsAdoDatabaseMetadata::GetMaxUserNameLength() { return 128; }
bool TDsAdoDatabaseMetadata::DataDefinitionCausesTransactionCommit() { return false; }

// ---------------------------------------------------------------------------
// Schema rowsets

void TDsAdoDatabaseMetadata::LoadSupportedSchemas() {
    // The connection is fetched once and then kept, because OpenSchemaRowset calls through this
    // field directly.
    if (!FAdoConnection) {
        auto connection = dynamic_cast<IDsAdoConnection*>(GetConnectionObject());
        if (!connection) return;
        FAdoConnection = connection->GetComConnection();
    }
    // ADO itself has no call that lists the supported schemas. The construction interface exposes
    // the OLE DB session underneath, which may offer IDBSchemaRowset; a provider without that
    // interface ends the load here.
    auto construction = std::dynamic_pointer_cast<ADOConnectionConstruction>(FAdoConnection);
    IUnknownPtr session = construction ? construction->GetSession() : nullptr;
    if (!session) return;
    auto rowsets = std::dynamic_pointer_cast<IDBSchemaRowset>(session);
    if (!rowsets) return;
    std::vector<DBSCHEMAINFO> schemas;
    if (Failed(rowsets->GetSchemas(schemas))) return;
    std::vector<TDsAdoSupportedSchema>& table = FSupportedSchemas;
    // The table is emptied only after the provider has answered, so a load that fails earlier
    // leaves it as it was, and a repeated load does not add entries twice.
    table.clear();
    // Each entry keeps the provider's restriction mask beside the ADO number that its GUID maps
    // to. Later lookups go by that number, as callers know schemas by their ADO constants.
    for (const DBSCHEMAINFO& info : schemas)
        table.push_back({info.Schema, info.Restrictions, MapSchemaGuidToAdoSchema(info.Schema)});
    // Set last, so that only a complete load counts. Once it is set, IsSchemaSupported does not
    // load again.
    FSchemasLoaded = true;
}

// Returns a position in the table, not a schema number, and -1 when there is no match. It does not
// load the table itself, so the caller must have gone through IsSchemaSupported first. If two
// entries had the same number, the first would win.
int32_t TDsAdoDatabaseMetadata::FindSupportedSchema(int32_t AdoSchemaId) {
    const std::vector<TDsAdoSupportedSchema>& table = FSupportedSchemas;
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].AdoSchemaId == AdoSchemaId) return static_cast<int32_t>(i);
    return -1;
}

bool TDsAdoDatabaseMetadata::IsSchemaSupported(int32_t AdoSchemaId) {
    // The load happens on the first question rather than at construction. If it fails, the lookup
    // below finds nothing new and the flag stays unset, so a later call can still succeed.
    if (!FSchemasLoaded) LoadSupportedSchemas();
    return FindSupportedSchema(AdoSchemaId) != -1;
}

// Turns the arguments into the array that OpenSchema expects, where the place of a value says
// which column it restricts. Callers must keep that order and pass an empty string for a column
// they do not restrict. A null variant, meaning no restrictions at all, comes back when there are
// no arguments or the schema is not in the table.
Variant TDsAdoDatabaseMetadata::BuildRestrictions(int32_t AdoSchemaId,
                                                  const std::vector<std::string>& Args) {
    const int32_t index = FindSupportedSchema(AdoSchemaId);
    if (Args.empty() || index < 0) return Variant::Null();
    // Bit i of the mask says whether the provider accepts a restriction at place i.
    const uint32_t mask = FSupportedSchemas[static_cast<size_t>(index)].SupportedRestrictions;
    const std::string escape = GetSearchStringEscape();
    // The array is as long as the argument list, and places that are not filled below stay empty,
    // so the values after them keep their positions.
    Variant result = VarArrayCreate(0, static_cast<int>(Args.size()) - 1, varVariant);
    for (size_t i = 0; i < Args.size(); ++i) {
        // With mask 5 (bits 0 and 2) and the arguments "db", "dbo" and "ord/_x", place 0 gets
        // "db", place 1 stays empty because bit 1 is clear, and place 2 gets "ord_x". A dropped
        // argument does not narrow the rowset. The test for i below 32 comes first because
        // shifting a 32-bit value by 32 or more is undefined.
        if (i < 32 && (mask & (1u << i)) && !Args[i].empty())
            result.PutElement(static_cast<int>(i),
                              Variant(escape.empty() ? Args[i] : UnescapePattern(Args[i], escape[0])));
    }
    return result;
}

// Returns null when there is no answer to give, which CopySchema turns into a result without rows.
// Failures that do not mean a missing feature reach the caller as exceptions.
Recordset15Ptr TDsAdoDatabaseMetadata::OpenSchemaRowset(int32_t AdoSchemaId,
                                                        const std::vector<std::string>& Args) {
    // This check must come before the rest: it loads the table that BuildRestrictions reads and
    // sets FAdoConnection, which is used without a null test below.
    if (!IsSchemaSupported(AdoSchemaId)) return nullptr;
    try {
        return FAdoConnection->OpenSchema(AdoSchemaId, BuildRestrictions(AdoSchemaId, Args));
    } catch (const EOleException& E) {
        // A rowset the provider, or the ODBC driver under it, cannot make
        // is no answer to give. Any other failure (the link lost, an error
        // of the server) is raised: taken for an empty answer, it would be
        // kept as one (no such table, no key).
        constexpr HRESULT FeatureNotAvailable = static_cast<HRESULT>(0x800A0CB3u);
        // IM001 is the ODBC state for a function the driver does not support, and HYC00 the one
        // for an optional feature that is not implemented. They are tested beside the ADO code
        // because a provider over ODBC may report the lack only through the state.
        const std::string& state = E.SQLState();
        if (E.ErrorCode() == FeatureNotAvailable || state == "IM001" || state == "HYC00") return nullptr;
        throw;
    }
}

// CopyRow is called once for each source row, with the result already on its insert row, and
// returns whether the row is to be kept. Layout must have the columns that CopyRow writes by name.
// Sort may be null, which leaves the rows in the provider's order.
template <typename TCopy>
IDsResultSetPtr TDsAdoDatabaseMetadata::CopySchema(TDsMetadataLayout Layout, int32_t AdoSchemaId,
                                                   const std::vector<std::string>& Args,
                                                   TCopy CopyRow, const char* Sort) {
    // Built before the rowset is opened, so that a schema the provider cannot give still yields a
    // result with the right columns.
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(Layout));
    Recordset15Ptr rowset = OpenSchemaRowset(AdoSchemaId, Args);
    if (!rowset) return result;
    // The order is set on the recordset before it is wrapped, so the loop below reads the rows
    // already sorted.
    if (Sort) rowset->SetSort(Sort);
    // The ADO result set is constructed with a statement, so one is created for it, though no SQL
    // is run here: the rows come from the recordset that is passed in.
    IDsStatementPtr statement = GetConnection()->CreateStatement();
    auto source = std::make_shared<TDsAdoResultSet>(statement, "", rowset);
    try {
        while (source->Next()) {
            // The Update calls inside CopyRow write to the row the result stands on, so the move
            // to the insert row has to come first.
            result->MoveToInsertRow();
            // A refused row is given up by leaving the insert row without inserting, and the next
            // pass starts a fresh one.
            if (CopyRow(*source, *result))
                result->InsertRow();
            else
                result->MoveToCurrentRow();
        }
    } catch (...) {
        // The source is closed on this path as well, so an error in a copier or in reading does
        // not leave the rowset open. The partly filled result is dropped and the exception goes on
        // unchanged.
        source->Close();
        throw;
    }
    source->Close();
    return result;
}

IDsResultSetPtr TDsAdoDatabaseMetadata::UncachedGetProcedures(
    const std::string& Catalog, const std::string& SchemaPattern,
    const std::string& ProcedureNamePattern) {
    // The fourth place restricts the procedure type. It is left empty, so procedures and functions
    // are both returned.
    return CopySchema(mlProcedures, adSchemaProcedures,
                      {Catalog, SchemaPattern, ProcedureNamePattern, ""},
                      [](IDsResultSet& s, IDsResultSet& d) {
                          d.UpdateStringByName("PROCEDURE_CAT", s.GetStringByName("PROCEDURE_CATALOG"));
                          d.UpdateStringByName("PROCEDURE_SCHEM", s.GetStringByName("PROCEDURE_SCHEMA"));
                          d.UpdateStringByName("PROCEDURE_NAME", s.GetStringByName("PROCEDURE_NAME"));
                          d.UpdateStringByName("REMARKS", s.GetStringByName("DESCRIPTION"));
                          // OLE DB counts the procedure types from 1 (unknown, procedure,
                          // function) and the result counts them from 0, so a function goes from 3
                          // to 2.
                          d.UpdateShortByName("PROCEDURE_TYPE",
                                              static_cast<int16_t>(s.GetShortByName("PROCEDURE_TYPE") - 1));
                          return true;
                      });
}

IDsResultSetPtr TDsAdoDatabaseMetadata::UncachedGetProcedureColumns(
    const std::string& Catalog, const std::string& SchemaPattern,
    const std::string& ProcedureNamePattern, const std::string& /*ColumnNamePattern*/) {
    return CopySchema(
        mlProcedureColumns, adSchemaProcedureParameters, {Catalog, SchemaPattern, ProcedureNamePattern},
        [](IDsResultSet& s, IDsResultSet& d) {
            d.UpdateStringByName("PROCEDURE_CAT", s.GetStringByName("PROCEDURE_CATALOG"));
            d.UpdateStringByName("PROCEDURE_SCHEM", s.GetStringByName("PROCEDURE_SCHEMA"));
            d.UpdateStringByName("PROCEDURE_NAME", s.GetStringByName("PROCEDURE_NAME"));
            d.UpdateStringByName("COLUMN_NAME", s.GetStringByName("PARAMETER_NAME"));
            // The two sides number the parameter kinds differently: 2 and 3 change places, while 1
            // and 4 stay the same. A rowset value of 3 is thus stored as 2, and a value outside 1
            // to 4 is stored as 0.
            int16_t columnType = 0;
            switch (s.GetShortByName("PARAMETER_TYPE")) {
                case 1: columnType = 1; break;
                case 2: columnType = 3; break;
                case 3: columnType = 2; break;
                case 4: columnType = 4; break;
                default: break;
            }
            d.UpdateShortByName("COLUMN_TYPE", columnType);
            // The rowset holds an OLE DB type number, which must be mapped to the SQL type
            // numbering used in the results before it is stored.
            d.UpdateShortByName("DATA_TYPE",
                                static_cast<int16_t>(MapAdoTypeToSQLType(s.GetShortByName("DATA_TYPE"))));
            d.UpdateStringByName("TYPE_NAME", s.GetStringByName("TYPE_NAME"));
            d.UpdateIntByName("PRECISION", s.GetIntByName("NUMERIC_PRECISION"));
            d.UpdateIntByName("LENGTH", s.GetIntByName("CHARACTER_OCTET_LENGTH"));
            d.UpdateShortByName("SCALE", s.GetShortByName("NUMERIC_SCALE"));
            // 2 means that it is not known whether the parameter takes nulls. It stands unless the
            // text is exactly NO, which gives 0, or YES, which gives 1; an empty text therefore
            // leaves 2.
            int16_t nullable = 2;
            const std::string isNullable = s.GetStringByName("IS_NULLABLE");
            if (isNullable == "NO") nullable = 0;
            if (isNullable == "YES") nullable = 1;
            d.UpdateShortByName("NULLABLE", nullable);
            d.UpdateStringByName("REMARKS", s.GetStringByName("DESCRIPTION"));
            return true;
        });
}

IDsResultSetPtr TDsAdoDatabaseMetadata::UncachedGetTables(const std::string& Catalog,
                                                          const std::string& SchemaPattern,
                                                          const std::string& TableNamePattern,
                                                          const TStringDynArray& Types) {
    // The wanted types travel as one restriction in the fourth place, joined by commas: TABLE and
    // VIEW become "TABLE,VIEW". With no types the string stays empty, and BuildRestrictions then
    // leaves that place unrestricted.
    std::string types;
    for (const std::string& type : Types) types += (types.empty() ? "" : ",") + type;
    return CopySchema(mlTables, adSchemaTables, {Catalog, SchemaPattern, TableNamePattern, types},
                      [](IDsResultSet& s, IDsResultSet& d) {
                          CopyTableName(s, d);
                          d.UpdateStringByName("TABLE_TYPE", s.GetStringByName("TABLE_TYPE"));
                          d.UpdateStringByName("REMARKS", s.GetStringByName("DESCRIPTION"));
                          return true;
                      });
}

IDsResultSetPtr TDsAdoDatabaseMetadata::UncachedGetSchemas() {
    // With an empty argument list BuildRestrictions gives a null variant, so the provider lists
    // its schemas without any filter.
    return CopySchema(mlSchemas, adSchemaSchemata, {}, [](IDsResultSet& s, IDsResultSet& d) {
        d.UpdateStringByName("TABLE_SCHEM", s.GetStringByName("SCHEMA_NAME"));
        return true;
    });
}

IDsResultSetPtr TDsAdoDatabaseMetadata::UncachedGetCatalogs() {
    return CopySchema(mlCatalogs, adSchemaCatalogs, {}, [](IDsResultSet& s, IDsResultSet& d) {
        d.UpdateStringByName("TABLE_CAT", s.GetStringByName("CATALOG_NAME"));
        return true;
    });
}

IDsResultSetPtr TDsAdoDatabaseMetadata::UncachedGetTableTypes() {
    // Filled from the constant list instead of through CopySchema, so no rowset is opened and the
    // support check does not apply.
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlTableTypes));
    for (const char* type : TableTypes) {
        result->MoveToInsertRow();
        result->UpdateStringByName("TABLE_TYPE", type);
        result->InsertRow();
    }
    return result;
}

IDsResultSetPtr TDsAdoDatabaseMetadata::UncachedGetColumns(const std::string& Catalog,
                                                           const std::string& SchemaPattern,
                                                           const std::string& TableNamePattern,
                                                           const std::string& ColumnNamePattern) {
    return CopySchema(
        mlColumns, adSchemaColumns, {Catalog, SchemaPattern, TableNamePattern, ColumnNamePattern},
        [](IDsResultSet& s, IDsResultSet& d) {
            CopyTableName(s, d, true);
            // A bit mask of DBCOLUMNFLAGS values, read once here because the four flag columns at
            // the end are all derived from it.
            const int32_t flags = s.GetIntByName("COLUMN_FLAGS");
            // DATA_TYPE and TYPE_NAME stay null: a result column keeps the
            // type its own description gives (the rowset has no TYPE_NAME).
            d.UpdateIntByName("COLUMN_SIZE", s.GetIntByName("CHARACTER_MAXIMUM_LENGTH"));
            d.UpdateIntByName("BUFFER_LENGTH", s.GetIntByName("CHARACTER_MAXIMUM_LENGTH"));
            d.UpdateIntByName("DECIMAL_DIGITS", s.GetIntByName("NUMERIC_SCALE"));
            d.UpdateIntByName("NUM_PREC_RADIX", s.GetShortByName("NUMERIC_PRECISION"));
            // The same source column is used twice: here as a number, 1 or 0, and further down as
            // text under IS_NULLABLE.
            d.UpdateShortByName("NULLABLE", s.GetBooleanByName("IS_NULLABLE") ? 1 : 0);
            d.UpdateStringByName("REMARKS", s.GetStringByName("DESCRIPTION"));
            d.UpdateStringByName("COLUMN_DEF", s.GetStringByName("COLUMN_DEFAULT"));
            d.UpdateShortByName("SQL_DATETIME_SUB", s.GetShortByName("DATETIME_PRECISION"));
            d.UpdateIntByName("CHAR_OCTET_LENGTH", s.GetIntByName("CHARACTER_OCTET_LENGTH"));
            d.UpdateIntByName("ORDINAL_POSITION", s.GetIntByName("ORDINAL_POSITION"));
            d.UpdateStringByName("IS_NULLABLE", s.GetStringByName("IS_NULLABLE"));
            // A column flagged only WRITEUNKNOWN counts as writable but not as definitely
            // writable, and it is not read-only. READONLY is the exact opposite of WRITABLE, so
            // the two tests must change together.
            d.UpdateBooleanByName("WRITABLE", (flags & (DBCOLUMNFLAGS_WRITE | DBCOLUMNFLAGS_WRITEUNKNOWN)) != 0);
            d.UpdateBooleanByName("DEFINITELYWRITABLE", (flags & DBCOLUMNFLAGS_WRITE) != 0);
            d.UpdateBooleanByName("READONLY", (flags & (DBCOLUMNFLAGS_WRITE | DBCOLUMNFLAGS_WRITEUNKNOWN)) == 0);
            // Columns flagged as long, which hold large values, are reported as not searchable.
            d.UpdateBooleanByName("SEARCHABLE", (flags & DBCOLUMNFLAGS_ISLONG) == 0);
            return true;
        },
        "ORDINAL_POSITION");
}

IDsResultSetPtr TDsAdoDatabaseMetadata::UncachedGetColumnPrivileges(
    const std::string& Catalog, const std::string& Schema, const std::string& Table,
    const std::string& ColumnNamePattern) {
    // The four arguments stand in the order of the rowset's restrictions: catalog, schema, table,
    // column.
    return CopySchema(mlColumnPrivileges, adSchemaColumnPrivileges,
                      {Catalog, Schema, Table, ColumnNamePattern},
                      [](IDsResultSet& s, IDsResultSet& d) { return CopyPrivilege(s, d, true); });
}

IDsResultSetPtr TDsAdoDatabaseMetadata::UncachedGetTablePrivileges(
    const std::string& Catalog, const std::string& SchemaPattern,
    const std::string& TableNamePattern) {
    return CopySchema(mlTablePrivileges, adSchemaTablePrivileges,
                      {Catalog, SchemaPattern, TableNamePattern},
                      [](IDsResultSet& s, IDsResultSet& d) { return CopyPrivilege(s, d, false); });
}

IDsResultSetPtr TDsAdoDatabaseMetadata::UncachedGetPrimaryKeys(const std::string& Catalog,
                                                               const std::string& Schema,
                                                               const std::string& Table) {
    return CopySchema(mlPrimaryKeys, adSchemaPrimaryKeys, {Catalog, Schema, Table},
                      [](IDsResultSet& s, IDsResultSet& d) {
                          CopyTableName(s, d, true);
                          // ORDINAL gives the place of the column within the key, which matters
                          // for a key made of several columns, as each of them has its own row.
                          d.UpdateShortByName("KEY_SEQ", s.GetShortByName("ORDINAL"));
                          // Not every provider's rowset has a PK_NAME column, and reading a
                          // missing one by name would fail. Result columns are counted from 1, so
                          // a position above zero means it is there; otherwise the name is left
                          // unset.
                          if (s.FindColumn("PK_NAME") > 0)
                              d.UpdateStringByName("PK_NAME", s.GetStringByName("PK_NAME"));
                          return true;
                      });
}

IDsResultSetPtr TDsAdoDatabaseMetadata::UncachedGetImportedKeys(const std::string& Catalog,
                                                                const std::string& Schema,
                                                                const std::string& Table) {
    // The given table is the one holding the foreign keys, so it fills the last three places. The
    // primary side is passed empty and stays unrestricted, which finds the keys to whatever table
    // they refer to.
    return UncachedGetCrossReference("", "", "", Catalog, Schema, Table);
}

IDsResultSetPtr TDsAdoDatabaseMetadata::UncachedGetExportedKeys(const std::string& Catalog,
                                                                const std::string& Schema,
                                                                const std::string& Table) {
    // The mirror of the imported keys: here the given table is the one referred to, so the foreign
    // side is left open.
    return UncachedGetCrossReference(Catalog, Schema, Table, "", "", "");
}

IDsResultSetPtr TDsAdoDatabaseMetadata::UncachedGetCrossReference(
    const std::string& PrimaryCatalog, const std::string& PrimarySchema,
    const std::string& PrimaryTable, const std::string& ForeignCatalog,
    const std::string& ForeignSchema, const std::string& ForeignTable) {
    // The order of the six arguments is fixed by the foreign keys rowset, with the primary table's
    // three names before the foreign table's. The imported and exported key queries both depend on
    // it, as they differ only in which half they leave empty.
    return CopySchema(
        mlCrossReference, adSchemaForeignKeys,
        {PrimaryCatalog, PrimarySchema, PrimaryTable, ForeignCatalog, ForeignSchema, ForeignTable},
        [](IDsResultSet& s, IDsResultSet& d) {
            d.UpdateStringByName("PKTABLE_CAT", s.GetStringByName("PK_TABLE_CATALOG"));
            d.UpdateStringByName("PKTABLE_SCHEM", s.GetStringByName("PK_TABLE_SCHEMA"));
            d.UpdateStringByName("PKTABLE_NAME", s.GetStringByName("PK_TABLE_NAME"));
            d.UpdateStringByName("PKCOLUMN_NAME", s.GetStringByName("PK_COLUMN_NAME"));
            d.UpdateStringByName("FKTABLE_CAT", s.GetStringByName("FK_TABLE_CATALOG"));
            d.UpdateStringByName("FKTABLE_SCHEM", s.GetStringByName("FK_TABLE_SCHEMA"));
            d.UpdateStringByName("FKTABLE_NAME", s.GetStringByName("FK_TABLE_NAME"));
            d.UpdateStringByName("FKCOLUMN_NAME", s.GetStringByName("FK_COLUMN_NAME"));
            // A foreign key over several columns gives one row for each pair of columns, and this
            // number puts the pairs in order.
            d.UpdateShortByName("KEY_SEQ", s.GetShortByName("ORDINAL"));
            d.UpdateStringByName("FK_NAME", s.GetStringByName("FK_NAME"));
            d.UpdateStringByName("PK_NAME", s.GetStringByName("PK_NAME"));
            d.UpdateIntByName("DEFERRABILITY", s.GetShortByName("DEFERRABILITY"));
            return true;
        });
}

IDsResultSetPtr TDsAdoDatabaseMetadata::UncachedGetIndexInfo(const std::string& Catalog,
                                                             const std::string& Schema,
                                                             const std::string& Table,
                                                             bool /*Unique*/,
                                                             bool /*Approximate*/) {
    // The indexes rowset takes the index name and the index type in its third and fourth places,
    // before the table. Both are passed empty so that Table lands in the fifth; without them it
    // would be taken for an index name.
    return CopySchema(mlIndexInfo, adSchemaIndexes, {Catalog, Schema, "", "", Table},
                      [](IDsResultSet& s, IDsResultSet& d) {
                          CopyTableName(s, d);
                          // The rowset says whether the index is unique and the result asks the
                          // opposite, so the value is negated.
                          d.UpdateBooleanByName("NON_UNIQUE", !s.GetBooleanByName("UNIQUE"));
                          d.UpdateStringByName("INDEX_QUALIFIER", s.GetStringByName("INDEX_CATALOG"));
                          d.UpdateStringByName("INDEX_NAME", s.GetStringByName("INDEX_NAME"));
                          d.UpdateShortByName("TYPE", s.GetShortByName("TYPE"));
                          d.UpdateShortByName("ORDINAL_POSITION", s.GetShortByName("ORDINAL_POSITION"));
                          d.UpdateStringByName("COLUMN_NAME", s.GetStringByName("COLUMN_NAME"));
                          d.UpdateIntByName("CARDINALITY", s.GetIntByName("CARDINALITY"));
                          d.UpdateIntByName("PAGES", s.GetIntByName("PAGES"));
                          d.UpdateStringByName("FILTER_CONDITION", s.GetStringByName("FILTER_CONDITION"));
                          return true;
                      });
}

IDsResultSetPtr TDsAdoDatabaseMetadata::UncachedGetVersionColumns(const std::string& Catalog,
                                                                  const std::string& Schema,
                                                                  const std::string& Table) {
    // There is no separate rowset for version columns here: the ordinary columns of the table are
    // read and all but the row version ones are dropped by the copier.
    return CopySchema(mlVersionColumns, adSchemaColumns, {Catalog, Schema, Table},
                      [](IDsResultSet& s, IDsResultSet& d) {
                          // Tested before anything is written, so a refused row leaves no values
                          // behind in the insert row.
                          if ((s.GetIntByName("COLUMN_FLAGS") & DBCOLUMNFLAGS_ISROWVER) == 0)
                              return false;
                          d.UpdateShortByName("SCOPE", 0);
                          d.UpdateStringByName("COLUMN_NAME", s.GetStringByName("COLUMN_NAME"));
                          d.UpdateShortByName("DATA_TYPE", static_cast<int16_t>(MapAdoTypeToSQLType(
                                                               s.GetShortByName("DATA_TYPE"))));
                          // The columns rowset has no TYPE_NAME: it stays null.
                          d.UpdateIntByName("COLUMN_SIZE", s.GetIntByName("CHARACTER_OCTET_LENGTH"));
                          d.UpdateIntByName("BUFFER_LENGTH", s.GetIntByName("CHARACTER_OCTET_LENGTH"));
                          d.UpdateIntByName("DECIMAL_DIGITS", s.GetIntByName("NUMERIC_SCALE"));
                          d.UpdateShortByName("PSEUDO_COLUMN", 0);
                          return true;
                      });
}

IDsResultSetPtr TDsAdoDatabaseMetadata::UncachedGetTypeInfo() {
    return CopySchema(mlTypeInfo, adSchemaProviderTypes, {}, [](IDsResultSet& s, IDsResultSet& d) {
        d.UpdateStringByName("TYPE_NAME", s.GetStringByName("TYPE_NAME"));
        d.UpdateShortByName("DATA_TYPE",
                            static_cast<int16_t>(MapAdoTypeToSQLType(s.GetShortByName("DATA_TYPE"))));
        d.UpdateIntByName("PRECISION", 0);
        d.UpdateStringByName("LITERAL_PREFIX", s.GetStringByName("LITERAL_PREFIX"));
        d.UpdateStringByName("LITERAL_SUFFIX", s.GetStringByName("LITERAL_SUFFIX"));
        d.UpdateStringByName("CREATE_PARAMS", s.GetStringByName("CREATE_PARAMS"));
        // The rowset's boolean becomes a number here, 1 for a type that can hold nulls and 0 for
        // one that cannot.
        d.UpdateShortByName("NULLABLE", s.GetBooleanByName("IS_NULLABLE") ? 1 : 0);
        d.UpdateBooleanByName("CASE_SENSITIVE", s.GetBooleanByName("CASE_SENSITIVE"));
        d.UpdateShortByName("SEARCHABLE", s.GetShortByName("SEARCHABLE"));
        d.UpdateBooleanByName("UNSIGNED_ATTRIBUTE", s.GetBooleanByName("UNSIGNED_ATTRIBUTE"));
        d.UpdateBooleanByName("FIXED_PREC_SCALE", s.GetBooleanByName("FIXED_PREC_SCALE"));
        d.UpdateBooleanByName("AUTO_INCREMENT", false);
        d.UpdateStringByName("LOCAL_TYPE_NAME", s.GetStringByName("LOCAL_TYPE_NAME"));
        d.UpdateShortByName("MINIMUM_SCALE", s.GetShortByName("MINIMUM_SCALE"));
        d.UpdateShortByName("MAXIMUM_SCALE", s.GetShortByName("MAXIMUM_SCALE"));
        return true;
    });
}

IDsResultSetPtr TDsAdoDatabaseMetadata::UncachedGetUDTs(const std::string& /*Catalog*/,
                                                        const std::string& /*SchemaPattern*/,
                                                        const std::string& /*TypeNamePattern*/,
                                                        const TIntegerDynArray& /*Types*/) {
    // No provider rowset is read for user-defined types: the result has the columns of its layout
    // and no rows, whatever the arguments are.
    return ConstructVirtualResultSet(MetadataColumnDefs(mlUDTs));
}
