/*
 * Answers questions about a database's catalogue through a cache keyed by the question, with empty
 * results and capability answers as defaults for drivers to refine. A Get call builds a key and
 * goes through Cached, which copies the stored answer or runs the matching Uncached call and
 * stores a copy. Digests of column answers and column links of statements rest on that cache;
 * clearing a table sets them aside, and an unchanged answer brings them back. Serial numbers let a
 * repeated clearing skip what was already looked through. The identifier convertor takes its
 * quoting rules from the metadata.
 */
#include "dbc/DsDbcMetadata.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "dbc/DsDbcCatalogQuery.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsGenericSqlAnalyser.h"
#include "dbc/DsSysUtils.h"
#include "dbc/DsTokenizer.h"
#include "rtl/SysUtils.h"

// ---------------------------------------------------------------------------
// Column layouts

namespace {

// A string column gets a length of 255, the others 0. ConstructVirtualResultSet uses this length
// as both display size and precision, so TABLE_CAT ends up as a column of precision 255.
TDsMetadataColumnDef Col(const char* Name, TDsSQLType SQLType) {
    return {Name, SQLType, SQLType == stString ? 255 : 0};
}

// UncachedGetBestRowIdentifier writes these eight columns by position (1 is SCOPE, 2 to 7 are
// copied, 8 is PSEUDO_COLUMN), so a column moved or inserted here has to be followed there.
TDsMetadataColumnDefs BestRowLayout() {
    return {Col("SCOPE", stShort),          Col("COLUMN_NAME", stString),
            Col("DATA_TYPE", stShort),      Col("TYPE_NAME", stString),
            Col("COLUMN_SIZE", stInteger),  Col("BUFFER_LENGTH", stInteger),
            Col("DECIMAL_DIGITS", stShort), Col("PSEUDO_COLUMN", stShort)};
}

// Imported keys, exported keys and cross references share this one shape of fourteen columns, so a
// reader of one can read the other two by the same positions.
TDsMetadataColumnDefs KeysLayout() {
    return {Col("PKTABLE_CAT", stString),  Col("PKTABLE_SCHEM", stString),
            Col("PKTABLE_NAME", stString), Col("PKCOLUMN_NAME", stString),
            Col("FKTABLE_CAT", stString),  Col("FKTABLE_SCHEM", stString),
            Col("FKTABLE_NAME", stString), Col("FKCOLUMN_NAME", stString),
            Col("KEY_SEQ", stShort),       Col("UPDATE_RULE", stShort),
            Col("DELETE_RULE", stShort),   Col("FK_NAME", stString),
            Col("PK_NAME", stString),      Col("DEFERRABILITY", stShort)};
}

std::vector<TDsMetadataColumnDefs> BuildLayouts() {
    // Sized by mlUDTs, which therefore has to stay the largest layout value: an entry for a larger
    // one would be written past the end. A value left without an entry keeps an empty layout, and
    // so gives a result set with no columns.
    std::vector<TDsMetadataColumnDefs> layouts(mlUDTs + 1);
    layouts[mlProcedures] = {Col("PROCEDURE_CAT", stString),  Col("PROCEDURE_SCHEM", stString),
                             Col("PROCEDURE_NAME", stString), Col("RESERVED1", stString),
                             Col("RESERVED2", stString),      Col("RESERVED3", stString),
                             Col("REMARKS", stString),        Col("PROCEDURE_TYPE", stShort)};
    layouts[mlProcedureColumns] = {
        Col("PROCEDURE_CAT", stString),  Col("PROCEDURE_SCHEM", stString),
        Col("PROCEDURE_NAME", stString), Col("COLUMN_NAME", stString),
        Col("COLUMN_TYPE", stShort),     Col("DATA_TYPE", stShort),
        Col("TYPE_NAME", stString),      Col("PRECISION", stInteger),
        Col("LENGTH", stInteger),        Col("SCALE", stShort),
        Col("RADIX", stShort),           Col("NULLABLE", stShort),
        Col("REMARKS", stString)};
    layouts[mlTables] = {Col("TABLE_CAT", stString), Col("TABLE_SCHEM", stString),
                         Col("TABLE_NAME", stString), Col("TABLE_TYPE", stString),
                         Col("REMARKS", stString)};
    layouts[mlSchemas] = {Col("TABLE_SCHEM", stString)};
    layouts[mlCatalogs] = {Col("TABLE_CAT", stString)};
    layouts[mlTableTypes] = {Col("TABLE_TYPE", stString)};
    // DigestColumns and UncachedGetBestRowIdentifier find their columns in this answer by name, so
    // for them the names matter and the order does not.
    layouts[mlColumns] = {Col("TABLE_CAT", stString),
                          Col("TABLE_SCHEM", stString),
                          Col("TABLE_NAME", stString),
                          Col("COLUMN_NAME", stString),
                          Col("DATA_TYPE", stShort),
                          Col("TYPE_NAME", stString),
                          Col("COLUMN_SIZE", stInteger),
                          Col("BUFFER_LENGTH", stInteger),
                          Col("DECIMAL_DIGITS", stInteger),
                          Col("NUM_PREC_RADIX", stInteger),
                          Col("NULLABLE", stInteger),
                          Col("REMARKS", stString),
                          Col("COLUMN_DEF", stString),
                          Col("SQL_DATA_TYPE", stInteger),
                          Col("SQL_DATETIME_SUB", stInteger),
                          Col("CHAR_OCTET_LENGTH", stInteger),
                          Col("ORDINAL_POSITION", stInteger),
                          Col("IS_NULLABLE", stString),
                          Col("AUTO_INCREMENT", stBoolean),
                          Col("CASE_SENSITIVE", stBoolean),
                          Col("SEARCHABLE", stBoolean),
                          Col("WRITABLE", stBoolean),
                          Col("DEFINITELYWRITABLE", stBoolean),
                          Col("READONLY", stBoolean)};
    layouts[mlColumnPrivileges] = {Col("TABLE_CAT", stString),  Col("TABLE_SCHEM", stString),
                                   Col("TABLE_NAME", stString), Col("COLUMN_NAME", stString),
                                   Col("GRANTOR", stString),    Col("GRANTEE", stString),
                                   Col("PRIVILEGE", stString),  Col("IS_GRANTABLE", stString)};
    layouts[mlTablePrivileges] = {Col("TABLE_CAT", stString),   Col("TABLE_SCHEM", stString),
                                  Col("TABLE_NAME", stString),  Col("GRANTOR", stString),
                                  Col("GRANTEE", stString),     Col("PRIVILEGE", stString),
                                  Col("IS_GRANTABLE", stString)};
    layouts[mlBestRowIdentifier] = BestRowLayout();
    layouts[mlVersionColumns] = BestRowLayout();
    layouts[mlPrimaryKeys] = {Col("TABLE_CAT", stString),  Col("TABLE_SCHEM", stString),
                              Col("TABLE_NAME", stString), Col("COLUMN_NAME", stString),
                              Col("KEY_SEQ", stShort),     Col("PK_NAME", stString)};
    layouts[mlImportedKeys] = KeysLayout();
    layouts[mlExportedKeys] = KeysLayout();
    layouts[mlCrossReference] = KeysLayout();
    layouts[mlTypeInfo] = {Col("TYPE_NAME", stString),         Col("DATA_TYPE", stShort),
                           Col("PRECISION", stInteger),        Col("LITERAL_PREFIX", stString),
                           Col("LITERAL_SUFFIX", stString),    Col("CREATE_PARAMS", stString),
                           Col("NULLABLE", stShort),           Col("CASE_SENSITIVE", stBoolean),
                           Col("SEARCHABLE", stShort),         Col("UNSIGNED_ATTRIBUTE", stBoolean),
                           Col("FIXED_PREC_SCALE", stBoolean), Col("AUTO_INCREMENT", stBoolean),
                           Col("LOCAL_TYPE_NAME", stString),   Col("MINIMUM_SCALE", stShort),
                           Col("MAXIMUM_SCALE", stShort),      Col("SQL_DATA_TYPE", stInteger),
                           Col("SQL_DATETIME_SUB", stInteger), Col("NUM_PREC_RADIX", stInteger)};
    layouts[mlIndexInfo] = {Col("TABLE_CAT", stString),
                            Col("TABLE_SCHEM", stString),
                            Col("TABLE_NAME", stString),
                            Col("NON_UNIQUE", stBoolean),
                            Col("INDEX_QUALIFIER", stString),
                            Col("INDEX_NAME", stString),
                            Col("TYPE", stShort),
                            Col("ORDINAL_POSITION", stShort),
                            Col("COLUMN_NAME", stString),
                            Col("ASC_OR_DESC", stString),
                            Col("CARDINALITY", stInteger),
                            Col("PAGES", stInteger),
                            Col("FILTER_CONDITION", stString)};
    layouts[mlSequences] = {Col("SEQUENCE_CAT", stString), Col("SEQUENCE_SCHEM", stString),
                            Col("SEQUENCE_NAME", stString)};
    layouts[mlUDTs] = {Col("TYPE_CAT", stString),  Col("TYPE_SCHEM", stString),
                       Col("TYPE_NAME", stString), Col("CLASS_NAME", stString),
                       Col("DATA_TYPE", stShort),  Col("REMARKS", stString)};
    return layouts;
}

// Copies the value of column SourceIndex of the current row of Source into
// column DestIndex of Destination's current (insert) row, reading and writing
// it as Type; a null stays null. Streams go as text.
void CopyColumn(IDsResultSet& Source, int32_t SourceIndex, IDsResultSet& Destination,
                int32_t DestIndex, TDsSQLType Type) {
    // The switch goes by the type the caller names, not by the type of either column.
    // UncachedGetBestRowIdentifier uses this to read DECIMAL_DIGITS, an integer in the column
    // layout, as a short.
    switch (Type) {
        case stBoolean: Destination.UpdateBoolean(DestIndex, Source.GetBoolean(SourceIndex)); break;
        case stByte: Destination.UpdateByte(DestIndex, Source.GetByte(SourceIndex)); break;
        case stShort: Destination.UpdateShort(DestIndex, Source.GetShort(SourceIndex)); break;
        case stInteger: Destination.UpdateInt(DestIndex, Source.GetInt(SourceIndex)); break;
        case stLong: Destination.UpdateLong(DestIndex, Source.GetLong(SourceIndex)); break;
        case stFloat: Destination.UpdateFloat(DestIndex, Source.GetFloat(SourceIndex)); break;
        case stDouble: Destination.UpdateDouble(DestIndex, Source.GetDouble(SourceIndex)); break;
        case stBigDecimal:
            Destination.UpdateBigDecimal(DestIndex, Source.GetBigDecimal(SourceIndex));
            break;
        case stString:
        case stAsciiStream:
        case stUnicodeStream:
        case stBinaryStream:
            Destination.UpdateString(DestIndex, Source.GetString(SourceIndex));
            break;
        case stUnicodeString:
            Destination.UpdateUnicodeString(DestIndex, Source.GetUnicodeString(SourceIndex));
            break;
        case stBytes: Destination.UpdateBytes(DestIndex, Source.GetBytes(SourceIndex)); break;
        case stDate: Destination.UpdateDate(DestIndex, Source.GetDate(SourceIndex)); break;
        case stTime: Destination.UpdateTime(DestIndex, Source.GetTime(SourceIndex)); break;
        case stTimestamp:
            Destination.UpdateTimestamp(DestIndex, Source.GetTimestamp(SourceIndex));
            break;
        // Nothing was read for a type not listed, so WasNull below would speak of some earlier
        // read; the target cell is left as it was.
        default: return;
    }
    // WasNull speaks of the last value read from Source, so it has to follow the getter directly.
    // The plain value the getter gave for a null has been written by now, and this replaces it
    // with a real null.
    if (Source.WasNull()) Destination.UpdateNull(DestIndex);
}

// Case does not count here: the list comes from the key or index answer and the value from the
// column answer, and the two may spell a name differently.
bool ContainsText(const TStringDynArray& List, const std::string& Value) {
    return std::any_of(List.begin(), List.end(),
                       [&](const std::string& Item) { return SameText(Item, Value); });
}

}  // namespace

// The table is built at the first call and lives until the program ends, so the reference stays
// valid. The language makes that building run once even when several threads arrive together. A
// layout value beyond the table makes at() throw std::out_of_range.
const TDsMetadataColumnDefs& MetadataColumnDefs(TDsMetadataLayout Layout) {
    static const std::vector<TDsMetadataColumnDefs> layouts = BuildLayouts();
    return layouts.at(Layout);
}

// ---------------------------------------------------------------------------
// TDsVirtualResultSet

TDsVirtualResultSet::TDsVirtualResultSet(const TDsColumnInfoList& ColumnsInfo,
                                         const std::string& SQL)
    : TDsAbstractCachedResultSet(ColumnsInfo, SQL) {}

void TDsVirtualResultSet::CalculateRowDefaults(TDsRowAccessor* RowAccessor) {}

// Nothing is sent to a database: the rows exist only in memory, which lets catalogue answers be
// filled with MoveToInsertRow and InsertRow.
void TDsVirtualResultSet::PostRowUpdates(TDsRowAccessor* OldRowAccessor,
                                         TDsRowAccessor* NewRowAccessor) {}

// ---------------------------------------------------------------------------
// TDsAbstractDatabaseMetadata

TDsAbstractDatabaseMetadata::TDsAbstractDatabaseMetadata(IDsConnection* Connection,
                                                         const std::string& Url,
                                                         const TStrings* Info)
    : FConnection(Connection), FUrl(Url), FInfo(Info) {
    // Not virtual while constructing: a driver with other wildcards sets them
    // in its own constructor.
    TDsAbstractDatabaseMetadata::FillWildcards();
}

TDsAbstractDatabaseMetadata::~TDsAbstractDatabaseMetadata() = default;

// Each character is a wildcard on its own: GetWildcardsSet and AddEscapeCharToWildcards both walk
// the string character by character, so a wildcard of two characters cannot be expressed here.
void TDsAbstractDatabaseMetadata::FillWildcards() { FWildcards = "_%"; }

std::bitset<256> TDsAbstractDatabaseMetadata::GetWildcardsSet() const {
    std::bitset<256> result;
    // The cast matters where char is signed: a byte such as 0xE9 would otherwise be negative, turn
    // into a huge position and make bitset::set throw.
    for (char c : FWildcards) result.set(static_cast<uint8_t>(c));
    return result;
}

// Capability answers ---------------------------------------------------------

bool TDsAbstractDatabaseMetadata::AllProceduresAreCallable() { return true; }
bool TDsAbstractDatabaseMetadata::AllTablesAreSelectable() { return true; }
std::string TDsAbstractDatabaseMetadata::GetURL() { return FUrl; }

// UID wins over username, and an empty UID counts as absent. Without connection info the name is
// empty.
std::string TDsAbstractDatabaseMetadata::GetUserName() {
    if (!FInfo) return {};
    std::string result = FInfo->GetValue("UID");
    return result.empty() ? FInfo->GetValue("username") : result;
}

bool TDsAbstractDatabaseMetadata::IsReadOnly() { return false; }
bool TDsAbstractDatabaseMetadata::NullsAreSortedHigh() { return false; }
bool TDsAbstractDatabaseMetadata::NullsAreSortedLow() { return false; }
bool TDsAbstractDatabaseMetadata::NullsAreSortedAtStart() { return false; }
bool TDsAbstractDatabaseMetadata::NullsAreSortedAtEnd() { return false; }
std::string TDsAbstractDatabaseMetadata::GetDatabaseProductName() { return {}; }
std::string TDsAbstractDatabaseMetadata::GetDatabaseProductVersion() { return {}; }

std::string TDsAbstractDatabaseMetadata::GetDriverName() {
    return "Quorvia Database Connectivity Driver";
}

// Put together from the two number methods, so the text and the numbers cannot drift apart; 1 and
// 0 give "1.0".
std::string TDsAbstractDatabaseMetadata::GetDriverVersion() {
    return Format("%d.%d", GetDriverMajorVersion(), GetDriverMinorVersion());
}

int32_t TDsAbstractDatabaseMetadata::GetDriverMajorVersion() { return 1; }
int32_t TDsAbstractDatabaseMetadata::GetDriverMinorVersion() { return 0; }
bool TDsAbstractDatabaseMetadata::UsesLocalFiles() { return true; }
bool TDsAbstractDatabaseMetadata::UsesLocalFilePerTable() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsMixedCaseIdentifiers() { return false; }
// This answer and the next two are all true. For the identifier convertor that means letter case
// alone is no ground for quoting. ExtractQuote asks for mixed case first, then lower, then upper,
// so to have it fold names to upper case a driver needs both the mixed and the lower answer false.
bool TDsAbstractDatabaseMetadata::StoresUpperCaseIdentifiers() { return true; }
bool TDsAbstractDatabaseMetadata::StoresLowerCaseIdentifiers() { return true; }
bool TDsAbstractDatabaseMetadata::StoresMixedCaseIdentifiers() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsMixedCaseQuotedIdentifiers() { return true; }
// With these three false, ExtractQuote gives back a quoted name in the case it was written in.
bool TDsAbstractDatabaseMetadata::StoresUpperCaseQuotedIdentifiers() { return false; }
bool TDsAbstractDatabaseMetadata::StoresLowerCaseQuotedIdentifiers() { return false; }
bool TDsAbstractDatabaseMetadata::StoresMixedCaseQuotedIdentifiers() { return false; }
// The first character opens a quoted name. A second one, if present, closes it, so "[]" gives
// [name]; a single character does both. An empty string turns quoting off in Quote and IsQuoted.
std::string TDsAbstractDatabaseMetadata::GetIdentifierQuoteString() { return "\""; }
// Words to be quoted beyond the built-in list of ReservedWordsOf. They are parted by commas
// without blanks, as the pieces are not trimmed; their case does not matter, since the list is
// lower-cased there.
std::string TDsAbstractDatabaseMetadata::GetSQLKeywords() { return {}; }
std::string TDsAbstractDatabaseMetadata::GetNumericFunctions() { return {}; }
std::string TDsAbstractDatabaseMetadata::GetStringFunctions() { return {}; }
std::string TDsAbstractDatabaseMetadata::GetSystemFunctions() { return {}; }
std::string TDsAbstractDatabaseMetadata::GetTimeDateFunctions() { return {}; }
std::string TDsAbstractDatabaseMetadata::GetSearchStringEscape() { return "%"; }
std::string TDsAbstractDatabaseMetadata::GetExtraNameCharacters() { return {}; }
bool TDsAbstractDatabaseMetadata::SupportsAlterTableWithAddColumn() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsAlterTableWithDropColumn() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsColumnAliasing() { return true; }
bool TDsAbstractDatabaseMetadata::NullPlusNonNullIsNull() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsConvert() { return false; }

bool TDsAbstractDatabaseMetadata::SupportsConvertForTypes(TDsSQLType FromType, TDsSQLType ToType) {
    return false;
}

bool TDsAbstractDatabaseMetadata::SupportsTableCorrelationNames() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsDifferentTableCorrelationNames() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsExpressionsInOrderBy() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsOrderByUnrelated() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsGroupBy() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsGroupByUnrelated() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsGroupByBeyondSelect() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsLikeEscapeClause() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsMultipleResultSets() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsMultipleTransactions() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsNonNullableColumns() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsMinimumSQLGrammar() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsCoreSQLGrammar() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsExtendedSQLGrammar() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsANSI92EntryLevelSQL() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsANSI92IntermediateSQL() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsANSI92FullSQL() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsIntegrityEnhancementFacility() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsOuterJoins() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsFullOuterJoins() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsLimitedOuterJoins() { return true; }
std::string TDsAbstractDatabaseMetadata::GetSchemaTerm() { return "Schema"; }
std::string TDsAbstractDatabaseMetadata::GetProcedureTerm() { return "Procedure"; }
std::string TDsAbstractDatabaseMetadata::GetCatalogTerm() { return "Catalog"; }
bool TDsAbstractDatabaseMetadata::IsCatalogAtStart() { return false; }
std::string TDsAbstractDatabaseMetadata::GetCatalogSeparator() { return "."; }
bool TDsAbstractDatabaseMetadata::SupportsSchemasInDataManipulation() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsSchemasInProcedureCalls() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsSchemasInTableDefinitions() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsSchemasInIndexDefinitions() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsSchemasInPrivilegeDefinitions() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsCatalogsInDataManipulation() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsCatalogsInProcedureCalls() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsCatalogsInTableDefinitions() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsCatalogsInIndexDefinitions() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsCatalogsInPrivilegeDefinitions() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsPositionedDelete() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsPositionedUpdate() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsSelectForUpdate() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsStoredProcedures() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsSubqueriesInComparisons() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsSubqueriesInExists() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsSubqueriesInIns() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsSubqueriesInQuantifieds() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsCorrelatedSubqueries() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsUnion() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsUnionAll() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsOpenCursorsAcrossCommit() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsOpenCursorsAcrossRollback() { return false; }
bool TDsAbstractDatabaseMetadata::SupportsOpenStatementsAcrossCommit() { return true; }
bool TDsAbstractDatabaseMetadata::SupportsOpenStatementsAcrossRollback() { return true; }
int32_t TDsAbstractDatabaseMetadata::GetMaxBinaryLiteralLength() { return 0; }
int32_t TDsAbstractDatabaseMetadata::GetMaxCharLiteralLength() { return 0; }
int32_t TDsAbstractDatabaseMetadata::GetMaxColumnNameLength() { return 0; }
int32_t TDsAbstractDatabaseMetadata::GetMaxColumnsInGroupBy() { return 0; }
int32_t TDsAbstractDatabaseMetadata::GetMaxColumnsInIndex() { return 0; }
int32_t TDsAbstractDatabaseMetadata::GetMaxColumnsInOrderBy() { return 0; }
int32_t TDsAbstractDatabaseMetadata::GetMaxColumnsInSelect() { return 0; }
int32_t TDsAbstractDatabaseMetadata::GetMaxColumnsInTable() { return 0; }
int32_t TDsAbstractDatabaseMetadata::GetMaxConnections() { return 0; }
int32_t TDsAbstractDatabaseMetadata::GetMaxCursorNameLength() { return 0; }
int32_t TDsAbstractDatabaseMetadata::GetMaxIndexLength() { return 0; }
int32_t TDsAbstractDatabaseMetadata::GetMaxSchemaNameLength() { return 0; }
int32_t TDsAbstractDatabaseMetadata::GetMaxProcedureNameLength() { return 0; }
int32_t TDsAbstractDatabaseMetadata::GetMaxCatalogNameLength() { return 0; }
int32_t TDsAbstractDatabaseMetadata::GetMaxRowSize() { return 0; }
bool TDsAbstractDatabaseMetadata::DoesMaxRowSizeIncludeBlobs() { return true; }
int32_t TDsAbstractDatabaseMetadata::GetMaxStatementLength() { return 0; }
int32_t TDsAbstractDatabaseMetadata::GetMaxStatements() { return 0; }
int32_t TDsAbstractDatabaseMetadata::GetMaxTableNameLength() { return 0; }
int32_t TDsAbstractDatabaseMetadata::GetMaxTablesInSelect() { return 0; }
int32_t TDsAbstractDatabaseMetadata::GetMaxUserNameLength() { return 0; }

TDsTransactIsolationLevel TDsAbstractDatabaseMetadata::GetDefaultTransactionIsolation() {
    return tiReadCommitted;
}

bool TDsAbstractDatabaseMetadata::SupportsTransactions() { return true; }

// The level is not looked at, so a driver whose database lacks one of them needs its own answer.
bool TDsAbstractDatabaseMetadata::SupportsTransactionIsolationLevel(
    TDsTransactIsolationLevel Level) {
    return true;
}

bool TDsAbstractDatabaseMetadata::SupportsDataDefinitionAndDataManipulationTransactions() {
    return true;
}

bool TDsAbstractDatabaseMetadata::SupportsDataManipulationTransactionsOnly() { return false; }
bool TDsAbstractDatabaseMetadata::DataDefinitionCausesTransactionCommit() { return true; }
bool TDsAbstractDatabaseMetadata::DataDefinitionIgnoredInTransactions() { return false; }

bool TDsAbstractDatabaseMetadata::SupportsResultSetType(TDsResultSetType Type) { return true; }

bool TDsAbstractDatabaseMetadata::SupportsResultSetConcurrency(
    TDsResultSetType Type, TDsResultSetConcurrency Concurrency) {
    return true;
}

bool TDsAbstractDatabaseMetadata::SupportsBatchUpdates() { return true; }

// The connection, the convertor and the escape ------------------------------

IDsConnectionPtr TDsAbstractDatabaseMetadata::GetConnection() {
    // FConnection is a plain pointer that owns nothing. A counted reference comes from the object
    // behind it, which works only if that object is a TInterfacedObject; otherwise, or with no
    // connection set, the result is null.
    auto* owner = dynamic_cast<TInterfacedObject*>(FConnection);
    return owner ? owner->As<IDsConnection>() : nullptr;
}

// The convertor keeps a counted reference to the metadata, and this method gets one by asking the
// connection for its metadata. Hence the way round through GetConnection, and hence it throws for
// a metadata object that no connection hands out.
IDsIdentifierConvertorPtr TDsAbstractDatabaseMetadata::GetIdentifierConvertor() {
    // The reference the connection hands out shares its count.
    IDsConnectionPtr connection = GetConnection();
    IDsDatabaseMetadataPtr self = connection ? connection->GetMetadata() : nullptr;
    // Another metadata object could give other quoting rules, and a null would leave the convertor
    // without any, so both end in the exception. The cast brings this to the interface type so
    // that like addresses are compared.
    if (self.get() != static_cast<IDsDatabaseMetadata*>(this))
        throw Exception("The database metadata is not owned by a connection");
    return std::make_shared<TDsDefaultIdentifierConvertor>(std::move(self));
}

// KeepColumnsOfQuery uses this to pass a table's name where a pattern is expected. Without an
// escape there is nothing to put in front of a wildcard, and the pattern comes back untouched.
std::string TDsAbstractDatabaseMetadata::AddEscapeCharToWildcards(const std::string& Pattern) {
    const std::string escape = GetSearchStringEscape();
    if (escape.empty()) return Pattern;
    // The escapes already in the text go first. Done after the wildcards, this step would double
    // the escapes just added. With "\" as the escape, a_b\c becomes a_b\\c here and a\_b\\c after
    // the loop.
    std::string result = StringReplace(Pattern, escape, escape + escape, rfReplaceAll);
    for (char wildcard : FWildcards)
        result = StringReplace(result, std::string(1, wildcard), escape + wildcard, rfReplaceAll);
    return result;
}

// The cache -------------------------------------------------------------------

namespace {

// Statements whose column links are kept; more start the list afresh.
constexpr size_t MaxSelectColumnLinks = 256;
// Tables whose last clearing of the links is remembered.
constexpr size_t MaxTablesClearedKept = 64;

}  // namespace

// The marks in FTablesCleared and the two serial counters stay as they are. The counters go on
// rising, so an answer cached after this gets a higher number than any mark, and the next
// ClearCacheOfTable still looks at it.
void TDsAbstractDatabaseMetadata::ClearCache() {
    FCachedResultSets.clear();
    FColumnsDigests.clear();
    FSelectColumnLinks.clear();
    FFingerprints.clear();
    ForgetFormers();
}

// After this, GetColumnsDigest reads and digests columns as if for the first time, and
// RevalidateSelectColumnLinks finds nothing to bring back.
void TDsAbstractDatabaseMetadata::ForgetFormers() {
    FFormerColumns.clear();
    FFormerLinks.clear();
}

// Drops one answer with what was derived from it. Unlike ClearCacheOfTable it puts nothing aside
// for the key, so the same rows read later get a new digest, and former links that read the old
// one no longer pass their check.
void TDsAbstractDatabaseMetadata::ClearCache(const std::string& Key) {
    FCachedResultSets.erase(Key);
    FColumnsDigests.erase(Key);
    FFingerprints.erase(Key);
    FFormerColumns.erase(Key);
    // Links do not say which answers they read: all of them go.
    FSelectColumnLinks.clear();
}

namespace {

// Whether Name with its ASCII letters upper-cased is Table.
bool SameUpper(std::string_view Name, std::string_view Table) {
    if (Name.size() != Table.size()) return false;
    // Taking 32 away turns a small letter into its capital ('a' is 97, 'A' is 65); other bytes
    // have to match as they are. Table is not folded here, so the caller has to pass it
    // upper-cased.
    for (size_t i = 0; i < Name.size(); ++i)
        if ((Name[i] >= 'a' && Name[i] <= 'z' ? static_cast<char>(Name[i] - 32) : Name[i]) != Table[i]) return false;
    return true;
}

// Whether the answer cached under Key may tell of the table Table
// (upper-cased): a list, or an answer about one table whose name is Table
// or is a pattern. The key's table is its fourth ":" field; a table pattern
// is read with the escape Escape.
bool CachedAnswerMayTellOf(const std::string& Key, const std::string& Table, const std::string& Escape) {
    // A kind missing from this list is dropped whenever a clearing looks at it, which costs a new
    // read but keeps no old answer. A kind added here also needs its field count in expected
    // below.
    static constexpr std::string_view OneTable[] = {"get-columns",         "get-column-privileges",
                                                    "get-table-privileges", "get-best-row-identifier",
                                                    "get-version-columns",  "get-primary-keys",
                                                    "get-imported-keys",    "get-exported-keys",
                                                    "get-index-info"};
    static constexpr std::string_view Patterns[] = {"get-columns", "get-table-privileges"};
    // The first fields of the key, and how many there are.
    std::string_view fields[7];
    // Fields past the seventh are counted but not stored. Seven places are enough, since the
    // longest key that gets as far as the name check has six.
    size_t fieldCount = 0;
    for (std::string_view rest = Key;; ++fieldCount) {
        const size_t colon = rest.find(':');
        if (fieldCount < std::size(fields)) fields[fieldCount] = rest.substr(0, colon);
        // The last field has no colon after it, and leaving here skips the loop's own increment,
        // which the line after the loop makes up for. "get-primary-keys:c:s:t" leaves with 3 and
        // ends at 4.
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    ++fieldCount;
    // Keys such as get-schemas or get-type-info have no table field, and their answers count as
    // lists.
    if (fieldCount < 4) return true;
    const std::string_view kind = fields[0];
    // Lists such as get-tables end here, and so does get-cross-reference, whose key names two
    // tables.
    if (std::find(std::begin(OneTable), std::end(OneTable), kind) == std::end(OneTable)) return true;
    // A name with a ":" of its own leaves the fields unsure.
    const size_t expected = kind == "get-table-privileges" || kind == "get-version-columns" ||
                                    kind == "get-primary-keys" || kind == "get-imported-keys" ||
                                    kind == "get-exported-keys"
                                ? 4
                                : kind == "get-best-row-identifier" ? 6
                                : kind == "get-index-info"          ? 6
                                                                    : 5;
    // A table named a:b makes "get-primary-keys:c:s:a:b" five fields instead of four, and the
    // fourth would be just a. The answer is then dropped rather than judged by half a name.
    if (fieldCount != expected) return true;
    const std::string_view name = fields[3];
    // The table field of these kinds may hold wildcards, so it is matched as a pattern; for the
    // other kinds it is a plain name and is compared as text.
    if (std::find(std::begin(Patterns), std::end(Patterns), kind) != std::end(Patterns))
        return CatalogPatternMayName(name, Escape, Table);
    return SameUpper(name, Table);
}

}  // namespace

// Drops the cached answers and statement links that may concern one table. Column digests and
// checkable links are put aside, so that GetColumnsDigest and RevalidateSelectColumnLinks can
// bring them back if the columns turn out unchanged. Answers go first, then digests left without
// an answer, then links; the marks for the next clearing are written last.
void TDsAbstractDatabaseMetadata::ClearCacheOfTable(const std::string& Table) {
    // Keys and statement texts are compared in upper case, so one clearing covers a name however
    // it was written.
    const std::string table = UpperCase(Table);
    const std::string escape = GetSearchStringEscape();
    // What is dropped is kept aside a while, bounded as the links are.
    if (FFormerColumns.size() >= MaxSelectColumnLinks || FFormerLinks.size() >= MaxSelectColumnLinks)
        ForgetFormers();
    // A table made and dropped again and again (a temporary table) is
    // cleared again and again, while the answers and statements kept grow:
    // those kept before its last clearing were looked through then, and
    // none of them tells of it.
    auto cleared = FTablesCleared.find(table);
    // Left at its defaults, this has everything looked through. That is also the case when the
    // escape has changed, since patterns in the keys may then read differently and the earlier
    // judgement no longer counts.
    TTableCleared through;
    if (cleared != FTablesCleared.end() && cleared->second.Escape == escape) through = cleared->second;
    bool dropped = false;
    for (auto entry = FCachedResultSets.begin(); entry != FCachedResultSets.end();) {
        // An answer numbered at or below the mark was there at this table's last clearing and was
        // kept, so it is passed by without reading its key. With a mark of 40, answers 1 to 40 are
        // skipped and 41 and up are checked.
        if (entry->second.Serial <= through.Answers || !CachedAnswerMayTellOf(entry->first, table, escape)) {
            ++entry;
            continue;
        }
        // A column answer digested (one that links may have been read from)
        // may come back unchanged.
        auto digested = FColumnsDigests.find(entry->first);
        // The digest has to come from this very stored copy. The two are compared by identity, so
        // a digest made from an answer since replaced is not put aside.
        if (digested != FColumnsDigests.end() && digested->second.first == entry->second.Answer) {
            // Has to be looked up before the erase below. An answer without a fingerprint gets an
            // empty text, and ReadColumnsAgain then expects none and compares the rows instead.
            auto fingerprint = FFingerprints.find(entry->first);
            FFormerColumns[entry->first] = {entry->second.Answer, digested->second.second,
                                            fingerprint == FFingerprints.end() ? std::string()
                                                                               : fingerprint->second};
        }
        FFingerprints.erase(entry->first);
        // The entry goes last, because the lines above still use its key; erase hands back the
        // next entry to carry on from.
        entry = FCachedResultSets.erase(entry);
        dropped = true;
    }
    // Without this, digests whose answers are gone would pile up and hold those answers in memory.
    // With no answer dropped there is nothing to look for.
    if (dropped)
        std::erase_if(FColumnsDigests,
                      [&](const auto& Entry) { return !FCachedResultSets.contains(Entry.first); });
    // Links do not say which answers they read: those of every statement
    // whose text holds the table's name go.
    for (auto entry = FSelectColumnLinks.begin(); entry != FSelectColumnLinks.end();) {
        // A plain text search, so it may hit too much: clearing ORDER also drops the links of a
        // statement that reads ORDERS. Checkable links dropped needlessly can come back through
        // RevalidateSelectColumnLinks.
        if (entry->second.Serial <= through.Links || entry->second.UpperSQL.find(table) == std::string::npos) {
            ++entry;
            continue;
        }
        // Only links that can be checked against the digests they read are put aside; the others
        // go for good.
        if (entry->second.Links && entry->second.Links->Checkable)
            FFormerLinks[entry->first] = std::move(entry->second);
        entry = FSelectColumnLinks.erase(entry);
    }
    if (cleared == FTablesCleared.end()) {
        // Bounded: past it, tables are looked through whole again at first.
        if (FTablesCleared.size() >= MaxTablesClearedKept) FTablesCleared.clear();
        // The clear above emptied the map, so the iterator is taken anew from the entry just
        // added.
        cleared = FTablesCleared.try_emplace(table).first;
    }
    // Written after the drops: what is left with a number up to these two counters has been looked
    // at and does not concern the table. Marks written earlier, in a call that then failed, would
    // hide entries still to be dropped.
    cleared->second = {FAnswersCached, FLinksKept, escape};
}

// Tries to bring back links put aside by ClearCacheOfTable. Each column answer they were read from
// is asked for again, and GetColumnsDigest gives the former digest if the rows came back
// unchanged. One that differs ends the attempt with null.
TDsSelectColumnLinksPtr TDsAbstractDatabaseMetadata::RevalidateSelectColumnLinks(const std::string& SQL) {
    auto found = FFormerLinks.find(SQL);
    if (found == FFormerLinks.end()) return nullptr;
    // Taken out before any question is asked, so a failed check leaves no entry to try again, and
    // the links do not depend on the map while GetColumnsDigest runs.
    const TDsSelectColumnLinksPtr links = std::move(found->second.Links);
    FFormerLinks.erase(found);
    // The links cannot be null here, as ClearCacheOfTable puts aside only those that are set and
    // checkable. Digests are compared as handles, not by content, so equal rows in a newly made
    // digest do not pass.
    for (const TDsSelectColumnLinks::TRead& read : links->Read)
        if (GetColumnsDigest(read.Catalog, read.Schema, read.TablePattern, "") != read.Digest) return nullptr;
    // A statement not in the list gets a new serial here, so a later clearing of a table it names
    // looks at it again.
    KeepSelectColumnLinks(SQL, links);
    return links;
}

// While one answer is made: the fingerprint noted for it and whether it
// matched the one expected; what an answer being made around it had is put
// back after.
class TDsAbstractDatabaseMetadata::TAnswerMaking {
public:
    // Each exchange saves the outer value and gives this answer its starting one. Answers do nest:
    // UncachedGetBestRowIdentifier calls GetPrimaryKeys and GetColumns, each of which goes through
    // Cached with a TAnswerMaking of its own. Expected is only pointed to, so the text has to
    // outlive this object.
    TAnswerMaking(TDsAbstractDatabaseMetadata& Metadata, const std::string* Expected)
        : FMetadata(Metadata),
          FOuterNoted(std::exchange(Metadata.FNotedFingerprint, {})),
          FOuterExpected(std::exchange(Metadata.FExpectedFingerprint, Expected)),
          FOuterMatched(std::exchange(Metadata.FFingerprintMatched, false)) {}
    // Runs on an exception too, so a failed inner question leaves the outer one's state in place.
    ~TAnswerMaking() {
        FMetadata.FNotedFingerprint = std::move(FOuterNoted);
        FMetadata.FExpectedFingerprint = FOuterExpected;
        FMetadata.FFingerprintMatched = FOuterMatched;
    }
    // A copy would put the saved state back twice, the second time over whatever had been noted
    // since.
    TAnswerMaking(const TAnswerMaking&) = delete;
    TAnswerMaking& operator=(const TAnswerMaking&) = delete;

    // Takes the fingerprint out, so a second call gives an empty text. It has to be called while
    // this object lives, as the destructor puts the outer answer's fingerprint back.
    std::string Noted() { return std::exchange(FMetadata.FNotedFingerprint, {}); }
    bool Matched() const { return FMetadata.FFingerprintMatched; }

private:
    TDsAbstractDatabaseMetadata& FMetadata;
    std::string FOuterNoted;
    const std::string* FOuterExpected;
    bool FOuterMatched;
};

// An empty fingerprint means none was noted for this answer. Erasing matters for a key that had
// one: the old text would otherwise be taken for the new answer's.
void TDsAbstractDatabaseMetadata::KeepFingerprint(const std::string& Key, std::string Fingerprint) {
    if (Fingerprint.empty())
        FFingerprints.erase(Key);
    else
        FFingerprints[Key] = std::move(Fingerprint);
}

// Meant to be called while a column answer is being made. True means the fingerprint equals that
// of the answer ReadColumnsAgain is trying to bring back, and that answer is then used whatever
// UncachedGetColumns returns, even null. Under Cached nothing is expected, and the result is
// false.
bool TDsAbstractDatabaseMetadata::NoteColumnsFingerprint(std::string Fingerprint) {
    FNotedFingerprint = std::move(Fingerprint);
    FFingerprintMatched = FExpectedFingerprint && *FExpectedFingerprint == FNotedFingerprint;
    return FFingerprintMatched;
}

namespace {

// Whether two answers hold the same rows, cell by cell as text; both are
// left before their first row.
bool SameAnswer(IDsResultSet& A, IDsResultSet& B) {
    const int32_t count = A.GetMetadata()->GetColumnCount();
    if (B.GetMetadata()->GetColumnCount() != count) return false;
    A.BeforeFirst();
    B.BeforeFirst();
    bool same = true;
    while (same) {
        // Both sides advance in every round, so a longer answer on either side shows as a row
        // without a partner. With 2 rows against 3, the third round finds false against true, and
        // the answers differ.
        const bool more = A.Next();
        if (B.Next() != more) same = false;
        if (!more) break;
        for (int32_t i = 1; same && i <= count; ++i) {
            // WasNull is read right after its own GetString, as it speaks of the last value read.
            // It is compared besides the text because a null and an empty string could otherwise
            // pass as equal.
            const std::string a = A.GetString(i);
            const bool aNull = A.WasNull();
            const std::string b = B.GetString(i);
            same = aNull == B.WasNull() && a == b;
        }
    }
    A.BeforeFirst();
    B.BeforeFirst();
    return same;
}

}  // namespace

// Null means the statement has no links kept at present. Some may still be put aside, which this
// const lookup does not try; KeepColumnsOfQuery calls RevalidateSelectColumnLinks next for that.
TDsSelectColumnLinksPtr TDsAbstractDatabaseMetadata::GetSelectColumnLinks(
    const std::string& SQL) const {
    auto found = FSelectColumnLinks.find(SQL);
    return found == FSelectColumnLinks.end() ? nullptr : found->second.Links;
}

void TDsAbstractDatabaseMetadata::KeepSelectColumnLinks(const std::string& SQL,
                                                        TDsSelectColumnLinksPtr Links) {
    // At 256 statements a new one empties the list and becomes its first entry. A statement
    // already kept takes no new room, so it does not set this off.
    if (FSelectColumnLinks.size() >= MaxSelectColumnLinks && !FSelectColumnLinks.contains(SQL))
        FSelectColumnLinks.clear();
    auto [entry, added] = FSelectColumnLinks.try_emplace(SQL);
    TKeptLinks& kept = entry->second;
    kept.Links = std::move(Links);
    // A statement kept anew is looked through at the next clearing of any
    // table; one kept again keeps its text and its number.
    if (added) {
        // Upper-cased once here, since clearings search this text again and again.
        kept.UpperSQL = UpperCase(SQL);
        kept.Serial = ++FLinksKept;
    }
}

// Callers get a copy, so neither their cursor nor their Close touches the stored answer. A miss
// gives null, which Cached takes as the sign to run the query.
IDsResultSetPtr TDsAbstractDatabaseMetadata::GetResultSetFromCache(const std::string& Key) {
    auto found = FCachedResultSets.find(Key);
    return found == FCachedResultSets.end() ? nullptr : CloneCachedResultSet(found->second.Answer);
}

// Stores the given object itself, without copying. An answer put under a key already present keeps
// the old serial: whether it concerns a table is judged by the key, and that has not changed.
void TDsAbstractDatabaseMetadata::CacheAnswer(const std::string& Key, IDsResultSetPtr Answer) {
    auto [entry, added] = FCachedResultSets.try_emplace(Key);
    entry->second.Answer = std::move(Answer);
    if (added) entry->second.Serial = ++FAnswersCached;
}

void TDsAbstractDatabaseMetadata::AddResultSetToCache(const std::string& Key,
                                                      const IDsResultSetPtr& ResultSet) {
    // Has to be asked before CacheAnswer, after which the key is there in any case.
    const bool replaced = FCachedResultSets.contains(Key);
    CacheAnswer(Key, CloneCachedResultSet(ResultSet));
    // Links may have been read from the answer replaced.
    if (replaced) FSelectColumnLinks.clear();
}

// Copies the rows and the column descriptions into a result set in memory. Source is rewound
// before and after, so its cursor position is lost, and it has to be able to go back to its start.
IDsVirtualResultSetPtr TDsAbstractDatabaseMetadata::CloneCachedResultSet(
    const IDsResultSetPtr& Source) {
    IDsResultSetMetadataPtr metadata = Source->GetMetadata();
    TDsColumnInfoList columns;
    // Result set columns count from 1. The source's precision serves as display size too, just as
    // ConstructVirtualResultSet uses one length for both.
    for (int32_t i = 1; i <= metadata->GetColumnCount(); ++i) {
        TDsColumnInfo& column = columns.Add();
        column.ColumnLabel = metadata->GetColumnLabel(i);
        column.ColumnType = metadata->GetColumnType(i);
        column.ColumnDisplaySize = metadata->GetPrecision(i);
        column.Precision = column.ColumnDisplaySize;
    }
    // CopyToVirtualResultSet starts from wherever the cursor stands, so without this, rows already
    // passed would be missing from the copy.
    Source->BeforeFirst();
    auto result = std::make_shared<TDsVirtualResultSet>(columns, "");
    CopyToVirtualResultSet(Source, result);
    Source->BeforeFirst();
    return result;
}

// Appends the rows that follow the source's current position. The destination needs the same
// columns in the same order, since each cell is written at the position and with the type it has
// in the source.
void TDsAbstractDatabaseMetadata::CopyToVirtualResultSet(
    const IDsResultSetPtr& Source, const IDsVirtualResultSetPtr& Destination) {
    Destination->SetType(rtScrollInsensitive);
    // Updatable for the filling, and set back to read-only at the end, so the finished copy is
    // meant for reading.
    Destination->SetConcurrency(rcUpdatable);
    IDsResultSetMetadataPtr metadata = Source->GetMetadata();
    const int32_t count = metadata->GetColumnCount();
    std::vector<TDsSQLType> types;
    // Asked once per column rather than once per cell; the type of column i stands at i - 1.
    for (int32_t i = 1; i <= count; ++i) types.push_back(metadata->GetColumnType(i));
    while (Source->Next()) {
        Destination->MoveToInsertRow();
        for (int32_t i = 1; i <= count; ++i)
            CopyColumn(*Source, i, *Destination, i, types[static_cast<size_t>(i - 1)]);
        Destination->InsertRow();
    }
    Destination->BeforeFirst();
    Destination->SetConcurrency(rcReadOnly);
}

// Runs a catalogue query and turns each of its rows into one row of the layout. CopyRow is called
// between MoveToInsertRow and InsertRow, so it should read cells of From and set cells of To, and
// move neither. A query that gives no result set yields an empty answer. The result stays
// updatable, so a caller may still add rows.
IDsVirtualResultSetPtr TDsAbstractDatabaseMetadata::CopyCatalogRows(
    TDsMetadataLayout Layout, const std::string& SQL,
    const std::function<void(const IDsResultSetPtr& From, const IDsVirtualResultSetPtr& To)>& CopyRow) {
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(Layout));
    IDsStatementPtr statement = GetConnection()->CreateStatement();
    IDsResultSetPtr rows = statement->ExecuteQuery(SQL);
    if (rows) {
        try {
            while (rows->Next()) {
                result->MoveToInsertRow();
                CopyRow(rows, result);
                result->InsertRow();
            }
        } catch (...) {
            // A failure while copying closes the result set and the statement as the normal path
            // does, in the same order, and the error goes on to the caller.
            rows->Close();
            statement->Close();
            throw;
        }
        rows->Close();
    }
    statement->Close();
    result->BeforeFirst();
    return result;
}

// Makes an empty result set from a layout. It is left updatable, since the Uncached methods and
// CopyCatalogRows fill it afterwards.
IDsVirtualResultSetPtr TDsAbstractDatabaseMetadata::ConstructVirtualResultSet(
    const TDsMetadataColumnDefs& Layout) {
    TDsColumnInfoList columns;
    for (const TDsMetadataColumnDef& def : Layout) {
        TDsColumnInfo& column = columns.Add();
        column.ColumnLabel = def.Name;
        column.ColumnType = def.SQLType;
        column.ColumnDisplaySize = def.Length;
        column.Precision = def.Length;
    }
    auto result = std::make_shared<TDsVirtualResultSet>(columns, "");
    result->SetType(rtScrollInsensitive);
    result->SetConcurrency(rcUpdatable);
    return result;
}

// The way through the cache for the Get methods below. The first caller gets the result of Query
// itself, and later ones get copies of the stored copy. A null result is not stored, so the next
// call asks again; an exception from Query stores nothing either.
template <typename TQuery>
IDsResultSetPtr TDsAbstractDatabaseMetadata::Cached(const std::string& Key, TQuery Query) {
    if (IDsResultSetPtr cached = GetResultSetFromCache(Key)) return cached;
    // Made after the cache lookup, as a hit makes no answer. Nothing is expected, so a fingerprint
    // noted by the query is recorded but cannot match.
    TAnswerMaking making(*this, nullptr);
    IDsResultSetPtr result = Query();
    if (!result) return nullptr;
    AddResultSetToCache(Key, result);
    // Stored under the same key as the answer, so that ClearCacheOfTable can put both aside
    // together.
    KeepFingerprint(Key, making.Noted());
    result->BeforeFirst();
    return result;
}

// The cached catalogue queries ------------------------------------------------

IDsResultSetPtr TDsAbstractDatabaseMetadata::GetProcedures(
    const std::string& Catalog, const std::string& SchemaPattern,
    const std::string& ProcedureNamePattern) {
    // The key takes the arguments as they are given, so ORDERS and orders are cached as two
    // answers.
    return Cached(
        Format("get-procedures:%s:%s:%s", Catalog, SchemaPattern, ProcedureNamePattern),
        [&] { return UncachedGetProcedures(Catalog, SchemaPattern, ProcedureNamePattern); });
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::GetProcedureColumns(
    const std::string& Catalog, const std::string& SchemaPattern,
    const std::string& ProcedureNamePattern, const std::string& ColumnNamePattern) {
    return Cached(Format("get-procedure-columns:%s:%s:%s:%s", Catalog, SchemaPattern,
                         ProcedureNamePattern, ColumnNamePattern),
                  [&] {
                      return UncachedGetProcedureColumns(Catalog, SchemaPattern,
                                                         ProcedureNamePattern, ColumnNamePattern);
                  });
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::GetTables(const std::string& Catalog,
                                                       const std::string& SchemaPattern,
                                                       const std::string& TableNamePattern,
                                                       const TStringDynArray& Types) {
    std::string types;
    // Each type brings its own colon: TABLE and VIEW give ":TABLE:VIEW", and after the colon of
    // the format the key ends in "::TABLE:VIEW". The order counts, so the same types in another
    // order make a separate entry.
    for (const std::string& type : Types) types += ":" + type;
    return Cached(
        Format("get-tables:%s:%s:%s:%s", Catalog, SchemaPattern, TableNamePattern, types),
        [&] { return UncachedGetTables(Catalog, SchemaPattern, TableNamePattern, Types); });
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::GetSchemas() {
    // Without arguments the kind alone is the key, and a clearing treats the answer as a list that
    // may tell of any table.
    return Cached("get-schemas", [&] { return UncachedGetSchemas(); });
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::GetCatalogs() {
    return Cached("get-catalogs", [&] { return UncachedGetCatalogs(); });
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::GetTableTypes() {
    return Cached("get-table-types", [&] { return UncachedGetTableTypes(); });
}

namespace {

// GetColumns and GetColumnsDigest have to reach the same entry: the digest looks for the stored
// answer under this key after GetColumns has run. That is why the key is made in one place.
std::string ColumnsKey(const std::string& Catalog, const std::string& SchemaPattern,
                       const std::string& TableNamePattern, const std::string& ColumnNamePattern) {
    return Format("get-columns:%s:%s:%s:%s", Catalog, SchemaPattern, TableNamePattern,
                  ColumnNamePattern);
}

}  // namespace

// Reads a column answer once into plain rows. Nulls in the optional fields stay unset, so that
// readers can tell them from 0 and false; the four names are taken as GetString gives them. Rows
// is rewound before and after.
TDsColumnsDigestPtr DigestColumns(IDsResultSet& Rows) {
    auto digest = std::make_shared<TDsColumnsDigest>();
    // Positions are looked up by name once, outside the loop over the rows, so the order of the
    // columns in the answer does not matter.
    const int32_t catalog = ColumnOf(Rows, "TABLE_CAT"), schema = ColumnOf(Rows, "TABLE_SCHEM"),
                  table = ColumnOf(Rows, "TABLE_NAME"), column = ColumnOf(Rows, "COLUMN_NAME"),
                  dataType = ColumnOf(Rows, "DATA_TYPE"), nullable = ColumnOf(Rows, "NULLABLE"),
                  autoIncrement = ColumnOf(Rows, "AUTO_INCREMENT"),
                  caseSensitive = ColumnOf(Rows, "CASE_SENSITIVE"),
                  searchable = ColumnOf(Rows, "SEARCHABLE"), writable = ColumnOf(Rows, "WRITABLE"),
                  definitelyWritable = ColumnOf(Rows, "DEFINITELYWRITABLE"),
                  readOnly = ColumnOf(Rows, "READONLY"), columnDefault = ColumnOf(Rows, "COLUMN_DEF");
    // WasNull has to be asked before the next cell is read, as it speaks of the last one.
    auto readInt = [&](int32_t Column, std::optional<int32_t>& Target) {
        const int32_t value = Rows.GetInt(Column);
        if (!Rows.WasNull()) Target = value;
    };
    auto readBoolean = [&](int32_t Column, std::optional<bool>& Target) {
        const bool value = Rows.GetBoolean(Column);
        if (!Rows.WasNull()) Target = value;
    };
    Rows.BeforeFirst();
    while (Rows.Next()) {
        TDsColumnsDigest::TRow& row = digest->Rows.emplace_back();
        row.Catalog = Rows.GetString(catalog);
        row.Schema = Rows.GetString(schema);
        row.Table = Rows.GetString(table);
        row.Column = Rows.GetString(column);
        readInt(dataType, row.DataType);
        readInt(nullable, row.Nullable);
        readBoolean(autoIncrement, row.AutoIncrement);
        readBoolean(caseSensitive, row.CaseSensitive);
        readBoolean(searchable, row.Searchable);
        readBoolean(writable, row.Writable);
        readBoolean(definitelyWritable, row.DefinitelyWritable);
        readBoolean(readOnly, row.ReadOnly);
        // Held in a local first, so that a column without a default stays apart from one whose
        // default is an empty text.
        std::string defaultValue = Rows.GetString(columnDefault);
        if (!Rows.WasNull()) row.DefaultValue = std::move(defaultValue);
    }
    Rows.BeforeFirst();
    return digest;
}

// Looks for the digest in three places: the one already made from the stored answer, then a former
// one confirmed by ReadColumnsAgain, then a new one made from the stored rows. While the answer is
// kept or comes back unchanged, callers get the same digest, which is what
// RevalidateSelectColumnLinks compares. Null means there was no answer.
TDsColumnsDigestPtr TDsAbstractDatabaseMetadata::GetColumnsDigest(
    const std::string& Catalog, const std::string& SchemaPattern,
    const std::string& TableNamePattern, const std::string& ColumnNamePattern) {
    const std::string key = ColumnsKey(Catalog, SchemaPattern, TableNamePattern, ColumnNamePattern);
    auto cached = FCachedResultSets.find(key);
    auto digested = FColumnsDigests.find(key);
    // A digest belongs to one stored answer. AddResultSetToCache may have put another under the
    // key, and the identity check then keeps the old digest from being returned.
    if (cached != FCachedResultSets.end() && digested != FColumnsDigests.end() &&
        digested->second.first == cached->second.Answer)
        return digested->second.second;

    // An answer dropped with its table and read again unchanged brings its
    // digest back, and with it the links read from it; a changed one is
    // cached by the reading, and digested below.
    IDsResultSetPtr rows;
    auto former = FFormerColumns.find(key);
    // A former answer is tried only while nothing newer is cached under the key.
    if (former != FFormerColumns.end() && cached == FCachedResultSets.end()) {
        // ReadColumnsAgain points to the fingerprint in this object during the reading, so it has
        // to be a local that lives through the call, independent of the map entry erased next.
        const TFormerColumns kept = std::move(former->second);
        FFormerColumns.erase(former);
        if (TDsColumnsDigestPtr digest =
                ReadColumnsAgain(key, kept, Catalog, SchemaPattern, TableNamePattern, ColumnNamePattern))
            return digest;
        // Null came back either because the columns changed, and then the new answer has just been
        // cached, or because there was none. This lookup tells the two apart.
        cached = FCachedResultSets.find(key);
        if (cached != FCachedResultSets.end()) rows = cached->second.Answer;
    } else {
        // The digest reads the stored copy, which every later GetColumns copies.
        rows = GetColumns(Catalog, SchemaPattern, TableNamePattern, ColumnNamePattern);
        cached = FCachedResultSets.find(key);
    }
    if (!rows) return nullptr;
    // With nothing stored to tie a digest to, this one is made from the caller's rows and not
    // remembered.
    if (cached == FCachedResultSets.end() || !cached->second.Answer) return DigestColumns(*rows);
    TDsColumnsDigestPtr digest = DigestColumns(*cached->second.Answer);
    FColumnsDigests[key] = {cached->second.Answer, digest};
    return digest;
}

// Reads the columns past the cache and judges whether the former answer still holds, by a matching
// fingerprint or else row by row. If it does, answer, digest and fingerprint go back together. If
// not, the new answer is cached and null is returned, which leaves the digest to GetColumnsDigest.
TDsColumnsDigestPtr TDsAbstractDatabaseMetadata::ReadColumnsAgain(
    const std::string& Key, const TFormerColumns& Former, const std::string& Catalog,
    const std::string& SchemaPattern, const std::string& TableNamePattern,
    const std::string& ColumnNamePattern) {
    // UncachedGetColumns is called here without Cached, so the state for noting a fingerprint has
    // to be set up by hand. An empty former fingerprint counts as none expected.
    TAnswerMaking making(*this, Former.Fingerprint.empty() ? nullptr : &Former.Fingerprint);
    IDsResultSetPtr answer = UncachedGetColumns(Catalog, SchemaPattern, TableNamePattern, ColumnNamePattern);
    // The match is asked first: it makes the comparison needless and allows the new answer to be
    // null.
    if (making.Matched() || (answer && Former.Answer && SameAnswer(*answer, *Former.Answer))) {
        // The former object goes back, not the one just read, since digests are tied to stored
        // answers by identity.
        CacheAnswer(Key, Former.Answer);
        FColumnsDigests[Key] = {Former.Answer, Former.Digest};
        KeepFingerprint(Key, Former.Fingerprint);
        return Former.Digest;
    }
    if (!answer) return nullptr;
    AddResultSetToCache(Key, answer);
    // Replaces the former fingerprint by the one noted in this reading, or leaves the key without
    // one if none was noted.
    KeepFingerprint(Key, making.Noted());
    return nullptr;
}

// Gets the columns of a statement's tables into the cache ahead of need. It gives up quietly if
// there is no connection, driver, tokenizer or analyser, or if the analyser makes no select schema
// of the text. Statements whose links are kept or can be brought back need no work.
void TDsAbstractDatabaseMetadata::KeepColumnsOfQuery(const std::string& SQL) {
    if (GetSelectColumnLinks(SQL) || RevalidateSelectColumnLinks(SQL)) return;
    IDsConnectionPtr connection = GetConnection();
    IDsDriverPtr driver = connection ? connection->GetDriver() : nullptr;
    IDsTokenizerPtr tokenizer = driver ? driver->GetTokenizer() : nullptr;
    IDsStatementAnalyserPtr analyser = driver ? driver->GetStatementAnalyser() : nullptr;
    if (!tokenizer || !analyser) return;
    IDsSelectSchemaPtr schema = analyser->DefineSelectSchemaFromQuery(*tokenizer, SQL);
    if (!schema) return;
    // The tables as TDsAbstractResultSetMetadata::GetTableColumns asks for them.
    schema->LinkReferences(GetIdentifierConvertor());
    for (int32_t i = 0; i < schema->GetTableCount(); ++i) {
        const TDsTableRef& table = *schema->GetTable(i);
        // Called for its side effect, the caching of answer and digest. The empty column pattern
        // is the one RevalidateSelectColumnLinks uses, so both reach the same entry.
        GetColumnsDigest(table.Catalog, table.Schema, AddEscapeCharToWildcards(table.Table), "");
    }
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::GetColumns(const std::string& Catalog,
                                                        const std::string& SchemaPattern,
                                                        const std::string& TableNamePattern,
                                                        const std::string& ColumnNamePattern) {
    return Cached(ColumnsKey(Catalog, SchemaPattern, TableNamePattern, ColumnNamePattern),
                  [&] {
                      return UncachedGetColumns(Catalog, SchemaPattern, TableNamePattern,
                                                ColumnNamePattern);
                  });
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::GetColumnPrivileges(
    const std::string& Catalog, const std::string& Schema, const std::string& Table,
    const std::string& ColumnNamePattern) {
    // The table is a plain name here though the column is a pattern, so ClearCacheOfTable compares
    // it as text.
    return Cached(
        Format("get-column-privileges:%s:%s:%s:%s", Catalog, Schema, Table, ColumnNamePattern),
        [&] { return UncachedGetColumnPrivileges(Catalog, Schema, Table, ColumnNamePattern); });
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::GetTablePrivileges(
    const std::string& Catalog, const std::string& SchemaPattern,
    const std::string& TableNamePattern) {
    return Cached(
        Format("get-table-privileges:%s:%s:%s", Catalog, SchemaPattern, TableNamePattern),
        [&] { return UncachedGetTablePrivileges(Catalog, SchemaPattern, TableNamePattern); });
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::GetBestRowIdentifier(const std::string& Catalog,
                                                                  const std::string& Schema,
                                                                  const std::string& Table,
                                                                  int32_t Scope, bool Nullable) {
    // With the kind the key has six fields, the number CachedAnswerMayTellOf expects. A field
    // added here has to be counted there, or these answers would be dropped for tables they do not
    // concern.
    return Cached(
        Format("get-best-row-identifier:%s:%s:%s:%d:%s", Catalog, Schema, Table, Scope,
               BoolToString(Nullable)),
        [&] { return UncachedGetBestRowIdentifier(Catalog, Schema, Table, Scope, Nullable); });
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::GetVersionColumns(const std::string& Catalog,
                                                               const std::string& Schema,
                                                               const std::string& Table) {
    return Cached(Format("get-version-columns:%s:%s:%s", Catalog, Schema, Table),
                  [&] { return UncachedGetVersionColumns(Catalog, Schema, Table); });
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::GetPrimaryKeys(const std::string& Catalog,
                                                            const std::string& Schema,
                                                            const std::string& Table) {
    return Cached(Format("get-primary-keys:%s:%s:%s", Catalog, Schema, Table),
                  [&] { return UncachedGetPrimaryKeys(Catalog, Schema, Table); });
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::GetImportedKeys(const std::string& Catalog,
                                                             const std::string& Schema,
                                                             const std::string& Table) {
    return Cached(Format("get-imported-keys:%s:%s:%s", Catalog, Schema, Table),
                  [&] { return UncachedGetImportedKeys(Catalog, Schema, Table); });
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::GetExportedKeys(const std::string& Catalog,
                                                             const std::string& Schema,
                                                             const std::string& Table) {
    return Cached(Format("get-exported-keys:%s:%s:%s", Catalog, Schema, Table),
                  [&] { return UncachedGetExportedKeys(Catalog, Schema, Table); });
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::GetCrossReference(const std::string& PrimaryCatalog,
                                                               const std::string& PrimarySchema,
                                                               const std::string& PrimaryTable,
                                                               const std::string& ForeignCatalog,
                                                               const std::string& ForeignSchema,
                                                               const std::string& ForeignTable) {
    // Of the seven fields the fourth is the primary table and the last the foreign one.
    // CachedAnswerMayTellOf does not compare either and lets the answer go.
    return Cached(Format("get-cross-reference:%s:%s:%s:%s:%s:%s", PrimaryCatalog, PrimarySchema,
                         PrimaryTable, ForeignCatalog, ForeignSchema, ForeignTable),
                  [&] {
                      return UncachedGetCrossReference(PrimaryCatalog, PrimarySchema, PrimaryTable,
                                                       ForeignCatalog, ForeignSchema, ForeignTable);
                  });
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::GetTypeInfo() {
    return Cached("get-type-info", [&] { return UncachedGetTypeInfo(); });
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::GetIndexInfo(const std::string& Catalog,
                                                          const std::string& Schema,
                                                          const std::string& Table, bool Unique,
                                                          bool Approximate) {
    // Both flags belong to the key: UncachedGetBestRowIdentifier asks for unique indexes only, and
    // its answer must not serve a caller who wants all of them.
    return Cached(
        Format("get-index-info:%s:%s:%s:%s:%s", Catalog, Schema, Table, BoolToString(Unique),
               BoolToString(Approximate)),
        [&] { return UncachedGetIndexInfo(Catalog, Schema, Table, Unique, Approximate); });
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::GetSequences(const std::string& Catalog,
                                                          const std::string& SchemaPattern,
                                                          const std::string& SequenceNamePattern) {
    return Cached(
        Format("get-sequences:%s:%s:%s", Catalog, SchemaPattern, SequenceNamePattern),
        [&] { return UncachedGetSequences(Catalog, SchemaPattern, SequenceNamePattern); });
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::GetUDTs(const std::string& Catalog,
                                                     const std::string& SchemaPattern,
                                                     const std::string& TypeNamePattern,
                                                     const TIntegerDynArray& Types) {
    std::string types;
    // As in GetTables each type brings its colon, but here the format has none before them: types
    // 1 and 2 end the key in ":1:2", and an empty list adds nothing.
    for (int32_t type : Types) types += ":" + IntToStr(type);
    return Cached(Format("get-udts:%s:%s:%s%s", Catalog, SchemaPattern, TypeNamePattern, types),
                  [&] { return UncachedGetUDTs(Catalog, SchemaPattern, TypeNamePattern, Types); });
}

// The uncached answers of the base ---------------------------------------------

IDsResultSetPtr TDsAbstractDatabaseMetadata::UncachedGetTables(const std::string&,
                                                               const std::string&,
                                                               const std::string&,
                                                               const TStringDynArray&) {
    // An empty answer with the right columns. A caller can step through it without a null check,
    // and Cached stores it, which it would not do with a null. The other Uncached defaults below
    // work the same way.
    return ConstructVirtualResultSet(MetadataColumnDefs(mlTables));
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::UncachedGetSchemas() {
    return ConstructVirtualResultSet(MetadataColumnDefs(mlSchemas));
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::UncachedGetCatalogs() {
    return ConstructVirtualResultSet(MetadataColumnDefs(mlCatalogs));
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::UncachedGetTableTypes() {
    return ConstructVirtualResultSet(MetadataColumnDefs(mlTableTypes));
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::UncachedGetColumns(const std::string&,
                                                                const std::string&,
                                                                const std::string&,
                                                                const std::string&) {
    // No rows, yet not null, so GetColumnsDigest makes a digest without rows and remembers it.
    return ConstructVirtualResultSet(MetadataColumnDefs(mlColumns));
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::UncachedGetTablePrivileges(const std::string&,
                                                                        const std::string&,
                                                                        const std::string&) {
    return ConstructVirtualResultSet(MetadataColumnDefs(mlTablePrivileges));
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::UncachedGetColumnPrivileges(const std::string&,
                                                                         const std::string&,
                                                                         const std::string&,
                                                                         const std::string&) {
    return ConstructVirtualResultSet(MetadataColumnDefs(mlColumnPrivileges));
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::UncachedGetPrimaryKeys(const std::string&,
                                                                    const std::string&,
                                                                    const std::string&) {
    // With no key rows, UncachedGetBestRowIdentifier goes on to the unique indexes.
    return ConstructVirtualResultSet(MetadataColumnDefs(mlPrimaryKeys));
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::UncachedGetImportedKeys(const std::string&,
                                                                     const std::string&,
                                                                     const std::string&) {
    return ConstructVirtualResultSet(MetadataColumnDefs(mlImportedKeys));
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::UncachedGetExportedKeys(const std::string&,
                                                                     const std::string&,
                                                                     const std::string&) {
    return ConstructVirtualResultSet(MetadataColumnDefs(mlExportedKeys));
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::UncachedGetCrossReference(
    const std::string&, const std::string&, const std::string&, const std::string&,
    const std::string&, const std::string&) {
    return ConstructVirtualResultSet(MetadataColumnDefs(mlCrossReference));
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::UncachedGetIndexInfo(const std::string&,
                                                                  const std::string&,
                                                                  const std::string&, bool, bool) {
    // With no index rows either, UncachedGetBestRowIdentifier falls back to the columns
    // themselves.
    return ConstructVirtualResultSet(MetadataColumnDefs(mlIndexInfo));
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::UncachedGetSequences(const std::string&,
                                                                  const std::string&,
                                                                  const std::string&) {
    return ConstructVirtualResultSet(MetadataColumnDefs(mlSequences));
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::UncachedGetProcedures(const std::string&,
                                                                   const std::string&,
                                                                   const std::string&) {
    return ConstructVirtualResultSet(MetadataColumnDefs(mlProcedures));
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::UncachedGetProcedureColumns(const std::string&,
                                                                         const std::string&,
                                                                         const std::string&,
                                                                         const std::string&) {
    return ConstructVirtualResultSet(MetadataColumnDefs(mlProcedureColumns));
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::UncachedGetVersionColumns(const std::string&,
                                                                       const std::string&,
                                                                       const std::string&) {
    return ConstructVirtualResultSet(MetadataColumnDefs(mlVersionColumns));
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::UncachedGetTypeInfo() {
    return ConstructVirtualResultSet(MetadataColumnDefs(mlTypeInfo));
}

IDsResultSetPtr TDsAbstractDatabaseMetadata::UncachedGetUDTs(const std::string&, const std::string&,
                                                             const std::string&,
                                                             const TIntegerDynArray&) {
    return ConstructVirtualResultSet(MetadataColumnDefs(mlUDTs));
}

// Works out the columns that identify a row from other answers: the primary key if there is one,
// else the first unique index, else all columns other than bytes and streams. Rows come in the
// order of GetColumns, not in key order. The cached Get methods are used, so the answers read on
// the way are stored as well.
IDsResultSetPtr TDsAbstractDatabaseMetadata::UncachedGetBestRowIdentifier(
    const std::string& Catalog, const std::string& Schema, const std::string& Table, int32_t Scope,
    bool Nullable) {
    TStringDynArray keyColumns;
    IDsResultSetPtr keys = GetPrimaryKeys(Catalog, Schema, Table);
    while (keys->Next()) keyColumns.push_back(keys->GetStringByName("COLUMN_NAME"));

    if (keyColumns.empty()) {
        IDsResultSetPtr indexes = GetIndexInfo(Catalog, Schema, Table, true, false);
        if (indexes->Next()) {
            // The first row's index is taken and rows of other indexes are skipped by name, so the
            // rows need not be grouped. IX1 with A and B, followed by IX2 with C, gives A and B.
            const std::string indexName = indexes->GetStringByName("INDEX_NAME");
            // The test comes last because Next has already moved to the first row, which a plain
            // while loop would skip.
            do {
                if (indexes->GetStringByName("INDEX_NAME") == indexName)
                    keyColumns.push_back(indexes->GetStringByName("COLUMN_NAME"));
            } while (indexes->Next());
        }
    }

    IDsVirtualResultSetPtr result =
        ConstructVirtualResultSet(MetadataColumnDefs(mlBestRowIdentifier));
    IDsResultSetPtr columns = GetColumns(Catalog, Schema, Table, "");
    const int32_t dataTypeIndex = columns->FindColumn("DATA_TYPE");
    while (columns->Next()) {
        // Reached with neither a key nor a unique index: the columns then stand for the row
        // together.
        if (keyColumns.empty()) {
            const auto type = static_cast<TDsSQLType>(columns->GetShort(dataTypeIndex));
            if (type == stBytes || type == stAsciiStream || type == stUnicodeStream ||
                type == stBinaryStream)
                continue;
        } else if (!ContainsText(keyColumns, columns->GetStringByName("COLUMN_NAME"))) {
            continue;
        }
        result->MoveToInsertRow();
        result->UpdateShort(1, 2);
        // Names to look up in the column answer, with the types of the best-row layout.
        // DECIMAL_DIGITS is an integer there and a short here, so the type is given rather than
        // taken from the source.
        const struct {
            const char* Name;
            TDsSQLType Type;
        } copied[] = {{"COLUMN_NAME", stString},    {"DATA_TYPE", stShort},
                      {"TYPE_NAME", stString},      {"COLUMN_SIZE", stInteger},
                      {"BUFFER_LENGTH", stInteger}, {"DECIMAL_DIGITS", stShort}};
        // Entry i goes to column i + 2, since column 1 is SCOPE: COLUMN_NAME (0) goes to 2 and
        // DECIMAL_DIGITS (5) to 7. The limit 6 is the length of the array and has to follow it.
        for (int32_t i = 0; i < 6; ++i)
            CopyColumn(*columns, columns->FindColumn(copied[i].Name), *result, i + 2,
                       copied[i].Type);
        result->UpdateShort(8, 1);
        result->InsertRow();
    }
    // Not rewound here, as Cached does that before handing the result on.
    return result;
}

// ---------------------------------------------------------------------------
// TDsDefaultIdentifierConvertor

namespace {

// Tells NeedsQuoting which of the Stores answers to ask for; Special names need quotes whatever
// those answers are.
enum class TNameCase { Lower, Upper, Mixed, Special };

TNameCase ClassifyName(const std::string& Name) {
    // A digit may follow but not lead: 1st is Special, a1 is Lower.
    if (!Name.empty() && Name[0] >= '0' && Name[0] <= '9') return TNameCase::Special;
    bool lower = true, upper = true;
    for (char c : Name) {
        const bool common = (c >= '0' && c <= '9') || c == '_';
        const bool isLower = c >= 'a' && c <= 'z';
        const bool isUpper = c >= 'A' && c <= 'Z';
        // Any byte other than an ASCII letter, digit or underscore ends here, a blank or a byte of
        // an accented letter in UTF-8 included.
        if (!common && !isLower && !isUpper) return TNameCase::Special;
        // Digits and underscores fit either case and leave both flags standing. ab_1 is Lower,
        // AB_1 is Upper, and Ab clears both flags and is Mixed.
        lower = lower && (common || isLower);
        upper = upper && (common || isUpper);
    }
    // Lower is asked first, so a name without letters such as _1 counts as Lower.
    return lower ? TNameCase::Lower : (upper ? TNameCase::Upper : TNameCase::Mixed);
}

}  // namespace

// The convertor shares ownership of the metadata, so the metadata lives at least as long as the
// convertor.
TDsDefaultIdentifierConvertor::TDsDefaultIdentifierConvertor(IDsDatabaseMetadataPtr Metadata)
    : FMetadata(std::move(Metadata)) {}

namespace {

// The reserved words of a keyword list, made once per list: a convertor is
// made for each catalogue question, and each would split the list again.
std::shared_ptr<const std::unordered_set<std::string>> ReservedWordsOf(const std::string& Keywords) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const std::unordered_set<std::string>>, std::less<>> made;
    // One lock and one table serve all convertors. The lock is held while a missing set is built,
    // so two threads do not build the same one.
    const std::lock_guard lock(mutex);
    // At most 64 lists are remembered. Clearing the table takes nothing from convertors in use, as
    // each holds its own shared reference to its set.
    if (made.size() >= 64 && !made.contains(Keywords)) made.clear();
    auto& words = made[Keywords];
    if (!words) {
        // The built-in words end in a comma, so that the first driver keyword does not run into
        // number. The whole list is in lower case, as IsReservedWord expects of its argument.
        const std::string list =
            "insert,update,delete,select,drop,create,from,set,values,where,order,group,by,"
            "having,into,as,table,index,primary,key,on,is,null,char,varchar,integer,number," +
            LowerCase(Keywords);
        auto set = std::make_shared<std::unordered_set<std::string>>();
        // Every piece between commas counts, an empty one too (an empty
        // keyword list makes the empty name reserved).
        for (size_t start = 0; start <= list.size();) {
            size_t comma = list.find(',', start);
            // The last piece has no comma after it and runs to the end; start then becomes size +
            // 1 and ends the loop. For "a,b" the pieces start at 0 and 2, and start ends at 4.
            if (comma == std::string::npos) comma = list.size();
            set->emplace(list, start, comma - start);
            start = comma + 1;
        }
        words = std::move(set);
    }
    return words;
}

}  // namespace

// The set is fetched at the first question and kept, so a keyword list that changes later is not
// noticed by this convertor. The caller has to lower-case the name.
bool TDsDefaultIdentifierConvertor::IsReservedWord(const std::string& LowerName) {
    if (!FReservedWords) FReservedWords = ReservedWordsOf(FMetadata->GetSQLKeywords());
    return FReservedWords->contains(LowerName);
}

// A name needs quotes if it has unusual characters, if its case is one the metadata does not claim
// to store, or if it is a reserved word: "my col" for the first reason, order for the last. An
// empty name skips the first two checks and is judged by the word list alone.
bool TDsDefaultIdentifierConvertor::NeedsQuoting(const std::string& Name) {
    bool result = false;
    if (!Name.empty()) {
        switch (ClassifyName(Name)) {
            case TNameCase::Special: result = true; break;
            case TNameCase::Lower: result = !FMetadata->StoresLowerCaseIdentifiers(); break;
            case TNameCase::Upper: result = !FMetadata->StoresUpperCaseIdentifiers(); break;
            case TNameCase::Mixed: result = !FMetadata->StoresMixedCaseIdentifiers(); break;
        }
    }
    return result || IsReservedWord(LowerCase(Name));
}

// Looks at the first character only, against the opening quote. With an empty quote string no name
// counts as quoted.
bool TDsDefaultIdentifierConvertor::IsQuoted(const std::string& Name) {
    const std::string quote = FMetadata->GetIdentifierQuoteString();
    return !Name.empty() && !quote.empty() && Name[0] == quote[0];
}

// Takes a bare name. One that already stands in double quotes is Special because of them, and
// would be quoted a second time with its own quotes doubled.
std::string TDsDefaultIdentifierConvertor::Quote(const std::string& Name) {
    if (!NeedsQuoting(Name)) return Name;
    const std::string quote = FMetadata->GetIdentifierQuoteString();
    if (quote.empty()) return Name;
    const char open = quote[0];
    // With "[]" the name a]b becomes [a]]b], and a [ inside would stay single. With one double
    // quote for both ends, a"b becomes "a""b".
    const char close = quote.size() > 1 ? quote[1] : quote[0];
    // A closing quote inside the name is doubled, so it cannot end the name.
    const std::string closeText(1, close);
    return open + StringReplace(Name, closeText, closeText + closeText, rfReplaceAll) + close;
}

// Undoes Quote and then puts the name into the case the metadata says is stored. Quoted and
// unquoted names follow separate sets of Stores answers.
std::string TDsDefaultIdentifierConvertor::ExtractQuote(const std::string& Name) {
    IDsDatabaseMetadata& metadata = *FMetadata;
    if (IsQuoted(Name)) {
        // The last character is dropped without being compared with the closing quote, so the name
        // has to be complete. A lone quote character gives an empty name.
        std::string result = Name.size() >= 2 ? Name.substr(1, Name.size() - 2) : std::string();
        // A closing quote inside the name is doubled (as Quote writes it).
        const std::string quote = metadata.GetIdentifierQuoteString();
        const std::string closeText(1, quote.size() > 1 ? quote[1] : quote[0]);
        // Has to come after the outer quotes are gone: "a""b" has become a""b by now and turns
        // into a"b.
        result = StringReplace(result, closeText + closeText, closeText, rfReplaceAll);
        // Mixed case outweighs the other two answers: where it is stored, the name is kept as
        // written.
        const bool mixed = metadata.StoresMixedCaseQuotedIdentifiers();
        if (metadata.StoresLowerCaseQuotedIdentifiers() && !mixed) return LowerCase(result);
        if (metadata.StoresUpperCaseQuotedIdentifiers() && !mixed) return UpperCase(result);
        return result;
    }
    // Where several answers are true, the first one asked decides. The base class says true to all
    // three, so by default an unquoted name comes back unchanged.
    if (metadata.StoresMixedCaseIdentifiers()) return Name;
    if (metadata.StoresLowerCaseIdentifiers()) return LowerCase(Name);
    if (metadata.StoresUpperCaseIdentifiers()) return UpperCase(Name);
    return Name;
}
