/*
 * Describes an ASA server to the generic database layer: fixed answers about names, limits and
 * features, and result sets about tables, columns, keys, indexes, procedures and types. Apart from
 * the table types, which come from a fixed list, a catalog method formats a call of an sp_jdbc_
 * procedure on the server and gives CopyRows the layout of the result and a list naming each
 * column with the way to copy it. CopyRows moves values by column name, not by position. The
 * methods for columns and for procedure columns then go over the copied rows again to correct
 * them.
 */
#include "dbc/drivers/asa/DsDbcASAMetadata.h"

#include "dbc/DsDbcUtils.h"
#include "dbc/DsSysUtils.h"

// Maps the type codes reported by the sp_jdbc_ procedures to the driver's own column types;
// CopyRows uses it for columns marked ckConverted. Several codes fall together: 2, 3, 6, 7 and 8
// all become stDouble, so the original code cannot be found again from the result. A code without
// a case gives stUnknown instead of an error, and a row with an unfamiliar type still reaches the
// caller.
TDsSQLType ConvertASAJDBCToSqlType(int16_t Code) {
    switch (Code) {
        case 1: case 12: case -8: case -9: return stString;
        case 2: case 3: case 6: case 7: case 8: return stDouble;
        case 4: return stInteger;
        case 5: return stShort;
        // The server's TINYINT holds 0 to 255.
        case -6: return stShort;
        case -5: return stLong;
        case -7: return stBoolean;
        case -2: case -3: return stBytes;
        case 91: return stDate;
        case 92: return stTime;
        case 11: case 93: return stTimestamp;
        // These codes are read as streams, unlike the plain string codes 1, 12, -8 and -9; the
        // next line does the same for binary data beside -2 and -3.
        case -1: case -10: return stAsciiStream;
        case -4: case -11: case 1111: return stBinaryStream;
        default: return stUnknown;
    }
}

std::string TDsASADatabaseMetadata::GetDatabaseProductName() { return "Sybase ASA"; }
// A fixed text, not the version of the connected server: connections through ASA7, ASA8 and ASA9
// get the same answer.
std::string TDsASADatabaseMetadata::GetDatabaseProductVersion() { return "7.0+"; }
std::string TDsASADatabaseMetadata::GetDriverName() {
    return "Quorvia Database Connectivity Driver for Sybase ASA";
}
bool TDsASADatabaseMetadata::NullsAreSortedAtStart() { return true; }
bool TDsASADatabaseMetadata::UsesLocalFiles() { return false; }
// This answer and the seven after it say together that names keep the letter case they were
// created with but are not told apart by it, quoted or not: Orders and ORDERS mean the same table.
bool TDsASADatabaseMetadata::SupportsMixedCaseIdentifiers() { return false; }
bool TDsASADatabaseMetadata::StoresUpperCaseIdentifiers() { return false; }
bool TDsASADatabaseMetadata::StoresLowerCaseIdentifiers() { return false; }
bool TDsASADatabaseMetadata::StoresMixedCaseIdentifiers() { return true; }
bool TDsASADatabaseMetadata::SupportsMixedCaseQuotedIdentifiers() { return false; }
bool TDsASADatabaseMetadata::StoresUpperCaseQuotedIdentifiers() { return false; }
bool TDsASADatabaseMetadata::StoresLowerCaseQuotedIdentifiers() { return false; }
bool TDsASADatabaseMetadata::StoresMixedCaseQuotedIdentifiers() { return true; }
std::string TDsASADatabaseMetadata::GetSQLKeywords() {
    return "add,all,alter,and,any,as,asc,backup,begin,between,bigint,binary,bit,bottom,break,by,"
           "call,capability,cascade,case,cast,char,char_convert,character,check,checkpoint,close,"
           "comment,commit,connect,constraint,contains,continue,convert,create,cross,cube,current,"
           "cursor,date,dbspace,deallocate,dec,decimal,declare,default,delete,deleting,desc,"
           "distinct,do,double,drop,dynamic,else,elseif,encrypted,end,endif,escape,exception,exec,"
           "execute,existing,exists,externlogin,fetch,first,float,for,foreign,forward,from,full,"
           "goto,grant,group,having,holdlock,identified,if,in,index,inner,inout,insensitive,insert,"
           "inserting,install,instead,int,integer,integrated,into,iq,is,isolation,join,key,left,"
           "like,lock,login,long,match,membership,message,mode,modify,natural,new,no,noholdlock,"
           "not,notify,null,numeric,of,off,on,open,option,options,or,order,others,out,outer,over,"
           "passthrough,precision,prepare,primary,print,privileges,proc,procedure,publication,"
           "raiserror,readtext,real,reference,references,release,remote,remove,rename,reorganize,"
           "resource,restore,restrict,returnrevoke,right,rollback,rollup,save,savepoint,schedule,"
           "scroll,select,sensitive,session,set,setuser,share,smallint,some,sqlcode,sqlstate,"
           "start,stop,subtrans,subtransaction,synchronize,syntax_error,table,temporary,then,time,"
           "timestamp,tinyint,to,top,tran,trigger,truncate,tsequal,union,unique,unknown,unsigned,"
           "update,updating,user,using,validate,values,varbinary,varchar,variable,varying,view,"
           "wait,waitfor,when,where,while,with,with_lparen,work,writetext";
}
std::string TDsASADatabaseMetadata::GetNumericFunctions() {
    // The compiler joins adjacent literals without adding anything, so the comma that ends the
    // first one is what separates POWER from RADIANS. A name added at a line end needs its comma
    // too.
    return "ABS,ACOS,ASIN,ATAN,ATN2,CEILING,COS,COT,DEGREES,EXP,FLOOR,LOG,LOG10,MOD,PI,POWER,"
           "RADIANS,RAND,REMAINDER,ROUND,SIGN,SIN,SQRT,TAN,TRUNCATE,TRUNCNUM";
}
std::string TDsASADatabaseMetadata::GetStringFunctions() {
    return "ASCII,BYTE_LENGTH,BYTE_SUBSTR,CHAR,CHARINDEX,CHAR_LENGTH,COMPARE,CSCONVERT,DIFFERENCE,"
           "INSERTSTR,LCASE,LEFT,LENGTH,LOCATE,LOWER,LTRIM,PATINDEX,REPEAT,REPLACE,REPLICATE,RIGHT,"
           "RTRIM,SIMILAR,SORTKEY,SOUNDEX,SPACE,STR,STRING,STRTOUUID,STUFF,SUBSTRING,TRIM,UCASE,"
           "UPPER,UUIDTOSTR";
}
std::string TDsASADatabaseMetadata::GetSystemFunctions() {
    return "CONNECTION_PROPERTY,DATALENGTH,DB_ID,DB_NAME,DB_PROPERTY,EVENT_CONDITION,"
           "EVENT_CONDITION_NAME,EVENT_PARAMETER,NEXT_CONNECTION,NEXT_DATABASE,PROPERTY,"
           "PROPERTY_DESCRIPTION,PROPERTY_NAME,PROPERTY_NUMBER,Col_length,Col_name,Datalength,"
           "Index_col,Object_id,Object_name,Suser_id,Suser_name,Tsequal,User_id,User_name,ARGN,"
           "COALESCE,ESTIMATE,ESTIMATE_SOURCE,EXPERIENCE_ESTIMATE,EXPLANATION,GET_IDENTITY,"
           "GRAPHICAL_PLAN,GRAPHICAL_ULPLAN,GREATER,IDENTITY,IFNULL,INDEX_ESTIMATE,ISNULL,LESSER,"
           "LONG_ULPLAN,NEWID,NULLIF,NUMBER,PLAN,REWRITE,SHORT_ULPLAN,SQLDIALECT,TRACEBACK,"
           "TRANSACTSQL,VAREXISTS,WATCOMSQL,TEXTPTR";
}
std::string TDsASADatabaseMetadata::GetTimeDateFunctions() {
    return "DATE,DATEADD,DATEDIFF,DATEFORMAT,DATENAME,DATEPART,DATETIME,DAY,DAYNAME,DAYS,DOW,"
           "GETDATE,HOUR,HOURS,MINUTE,MINUTES,MONTH,MONTHNAME,MONTHS,NOW,QUARTER,SECOND,SECONDS,"
           "TODAY,WEEKS,YEARS,YMD";
}
// A single backslash. The query for computed columns in UncachedGetColumns names the same
// character in its escape clauses, so the two have to change together. With it, the pattern
// order\_item matches only the name order_item, where a bare underscore would stand for any one
// character.
std::string TDsASADatabaseMetadata::GetSearchStringEscape() { return "\\"; }
std::string TDsASADatabaseMetadata::GetExtraNameCharacters() { return "@#$"; }
bool TDsASADatabaseMetadata::SupportsIntegrityEnhancementFacility() { return true; }
// Schemas are the owners of objects here. Catalogs have neither a term nor a separator, which
// agrees with the empty TABLE_CAT that the table and key results carry.
std::string TDsASADatabaseMetadata::GetSchemaTerm() { return "OWNER"; }
std::string TDsASADatabaseMetadata::GetProcedureTerm() { return "PROCEDURE"; }
std::string TDsASADatabaseMetadata::GetCatalogTerm() { return ""; }
std::string TDsASADatabaseMetadata::GetCatalogSeparator() { return ""; }
bool TDsASADatabaseMetadata::SupportsSchemasInDataManipulation() { return true; }
bool TDsASADatabaseMetadata::SupportsSchemasInProcedureCalls() { return true; }
bool TDsASADatabaseMetadata::SupportsSchemasInTableDefinitions() { return true; }
bool TDsASADatabaseMetadata::SupportsPositionedDelete() { return true; }
bool TDsASADatabaseMetadata::SupportsPositionedUpdate() { return true; }
bool TDsASADatabaseMetadata::SupportsSelectForUpdate() { return true; }
bool TDsASADatabaseMetadata::SupportsStoredProcedures() { return true; }
bool TDsASADatabaseMetadata::SupportsSubqueriesInComparisons() { return true; }
bool TDsASADatabaseMetadata::SupportsSubqueriesInExists() { return true; }
bool TDsASADatabaseMetadata::SupportsSubqueriesInIns() { return true; }
bool TDsASADatabaseMetadata::SupportsSubqueriesInQuantifieds() { return true; }
bool TDsASADatabaseMetadata::SupportsCorrelatedSubqueries() { return true; }
bool TDsASADatabaseMetadata::SupportsUnion() { return true; }
bool TDsASADatabaseMetadata::SupportsUnionAll() { return true; }
// With this and the next three answers true, a caller may go on using open cursors and statements
// after a Commit or Rollback and need not fetch all rows first.
bool TDsASADatabaseMetadata::SupportsOpenCursorsAcrossCommit() { return true; }
bool TDsASADatabaseMetadata::SupportsOpenCursorsAcrossRollback() { return true; }
bool TDsASADatabaseMetadata::SupportsOpenStatementsAcrossCommit() { return true; }
bool TDsASADatabaseMetadata::SupportsOpenStatementsAcrossRollback() { return true; }
int32_t TDsASADatabaseMetadata::GetMaxCharLiteralLength() { return 32768; }
int32_t TDsASADatabaseMetadata::GetMaxColumnNameLength() { return 128; }
int32_t TDsASADatabaseMetadata::GetMaxColumnsInIndex() { return 1000000; }
int32_t TDsASADatabaseMetadata::GetMaxColumnsInOrderBy() { return 1000000; }
int32_t TDsASADatabaseMetadata::GetMaxColumnsInSelect() { return 1000000; }
int32_t TDsASADatabaseMetadata::GetMaxColumnsInTable() { return 1000000; }
int32_t TDsASADatabaseMetadata::GetMaxCursorNameLength() { return 128; }
int32_t TDsASADatabaseMetadata::GetMaxSchemaNameLength() { return 128; }
int32_t TDsASADatabaseMetadata::GetMaxProcedureNameLength() { return 128; }
bool TDsASADatabaseMetadata::DoesMaxRowSizeIncludeBlobs() { return false; }
int32_t TDsASADatabaseMetadata::GetMaxTableNameLength() { return 128; }
// Shorter than the 128 given for column, cursor, schema, procedure and table names, so one shared
// limit will not do.
int32_t TDsASADatabaseMetadata::GetMaxUserNameLength() { return 30; }
TDsTransactIsolationLevel TDsASADatabaseMetadata::GetDefaultTransactionIsolation() {
    // This only reports a default and sets nothing on the server; the connection sends its own
    // FTransactIsolationLevel when it opens.
    return tiReadUncommitted;
}

// ---------------------------------------------------------------------------

namespace {

// Prepares one value as an argument of a procedure call. The results go into the SQL text as they
// are, so a name has to pass through here or through another quoting helper before it reaches
// Format.
std::string Quoted(const std::string& Value) { return QuoteOrNull(Value, '\''); }

// The items in single quotes, joined with ",", the whole in double quotes;
// the word null for none.
std::string QuotedList(const std::vector<std::string>& Items) {
    // Packs a list into one procedure argument: TABLE and VIEW become "'TABLE','VIEW'", double
    // quotes included. Without the outer quotes the commas would split the list into several
    // arguments. An empty list is answered here, before quoting, so that the procedure gets null
    // and not an empty string.
    if (Items.empty()) return "null";
    std::string list;
    for (const std::string& item : Items) {
        if (!list.empty()) list += ",";
        list += QuoteOrNull(item, '\'');
    }
    return QuoteOrNull(list, '"');
}

}  // namespace

IDsStatementPtr TDsASADatabaseMetadata::GetStatement() {
    return GetConnection()->CreateStatement();
}

IDsVirtualResultSetPtr TDsASADatabaseMetadata::CopyRows(TDsMetadataLayout Layout,
                                                        const std::string& SQL,
                                                        const std::vector<TCopy>& Copies) {
    // Fills one result row from the current catalog row by going through the copy list. A result
    // column that is missing from the list is not touched here.
    return CopyCatalogRows(Layout, SQL, [&](const IDsResultSetPtr& rows, const IDsVirtualResultSetPtr& result) {
        for (const TCopy& copy : Copies) {
            // Handled before the lookup, so the column need not exist in the procedure's answer,
            // and whatever it may hold there is ignored.
            if (copy.Kind == ckEmpty) {
                result->UpdateStringByName(copy.Name, "");
                continue;
            }
            // Columns count from 1, so 0 means the answer has no column of this name. It is
            // skipped without an error, which lets one list serve servers whose procedures answer
            // fewer columns.
            if (rows->FindColumn(copy.Name) == 0) continue;
            // Tested before the typed reads, so that a null stays null and does not turn into 0,
            // false or an empty text.
            if (rows->IsNullByName(copy.Name)) {
                result->UpdateNullByName(copy.Name);
                continue;
            }
            switch (copy.Kind) {
                case ckShort:
                    result->UpdateShortByName(copy.Name, rows->GetShortByName(copy.Name));
                    break;
                case ckInt:
                    result->UpdateIntByName(copy.Name, rows->GetIntByName(copy.Name));
                    break;
                case ckConverted:
                    // Stores the number of the driver's own type, not the code that was read: code
                    // 4 arrives as the number of stInteger.
                    result->UpdateShortByName(
                        copy.Name, static_cast<int16_t>(ConvertASAJDBCToSqlType(rows->GetShortByName(copy.Name))));
                    break;
                case ckOneIsTrue:
                    // Only 1 counts as true; 0 and other numbers give false.
                    result->UpdateBooleanByName(copy.Name, rows->GetShortByName(copy.Name) == 1);
                    break;
                default:
                    // Serves ckText, and would also take a new kind that has no case of its own.
                    result->UpdateStringByName(copy.Name, rows->GetStringByName(copy.Name));
                    break;
            }
        }
    });
}

std::string TDsASADatabaseMetadata::TablesSQL(const std::string& Catalog,
                                              const std::string& SchemaPattern,
                                              const std::string& TableNamePattern,
                                              const TStringDynArray& Types) {
    // The arguments go by position, and this procedure takes the table first, then the schema,
    // then the catalog, which is not the order of the parameters above. sp_jdbc_columns has the
    // same order, while the other procedures called with a catalog take it first.
    return Format("exec sp_jdbc_tables %s, %s, %s, %s", Quoted(TableNamePattern),
                  Quoted(SchemaPattern), Quoted(Catalog),
                  QuotedList(std::vector<std::string>(Types.begin(), Types.end())));
}

IDsResultSetPtr TDsASADatabaseMetadata::UncachedGetTables(const std::string& Catalog,
                                                          const std::string& SchemaPattern,
                                                          const std::string& TableNamePattern,
                                                          const TStringDynArray& Types) {
    // The types become one list argument, so filtering by type is left to the server. An empty
    // Types array passes null.
    return CopyRows(mlTables, TablesSQL(Catalog, SchemaPattern, TableNamePattern, Types),
                    {{"TABLE_CAT", ckEmpty}, {"TABLE_SCHEM", ckText}, {"TABLE_NAME", ckText},
                     {"TABLE_TYPE", ckText}, {"REMARKS", ckText}});
}

IDsResultSetPtr TDsASADatabaseMetadata::UncachedGetSchemas() {
    return CopyRows(mlSchemas, "exec sp_jdbc_getschemas", {{"TABLE_SCHEM", ckText}});
}

IDsResultSetPtr TDsASADatabaseMetadata::UncachedGetTableTypes() {
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlTableTypes));
    // No query is needed for these five fixed rows. For each one the cursor has to be on the
    // insert row before the value is set, and InsertRow then stores it.
    for (const char* type : {"TABLE", "BASE", "SYSTEM", "VIEW", "GLOBAL TEMPORARY"}) {
        result->MoveToInsertRow();
        result->UpdateString(1, type);
        result->InsertRow();
    }
    return result;
}

IDsResultSetPtr TDsASADatabaseMetadata::UncachedGetColumns(const std::string& Catalog,
                                                           const std::string& SchemaPattern,
                                                           const std::string& TableNamePattern,
                                                           const std::string& ColumnNamePattern) {
    // Works in three passes: the procedure's rows are copied, then the flags it does not supply
    // are set on each row as for an ordinary column, and last the rows of computed columns are
    // corrected. The last pass has to follow the second, which would otherwise mark the computed
    // columns writable again.
    IDsVirtualResultSetPtr result = CopyRows(
        mlColumns,
        Format("exec sp_jdbc_columns %s, %s, %s, %s", Quoted(TableNamePattern),
               Quoted(SchemaPattern), Quoted(Catalog), Quoted(ColumnNamePattern)),
        {{"TABLE_CAT", ckEmpty}, {"TABLE_SCHEM", ckText}, {"TABLE_NAME", ckText},
         {"COLUMN_NAME", ckText}, {"TYPE_NAME", ckText}, {"COLUMN_SIZE", ckInt},
         {"BUFFER_LENGTH", ckInt}, {"DECIMAL_DIGITS", ckInt}, {"NUM_PREC_RADIX", ckInt},
         {"REMARKS", ckText}, {"COLUMN_DEF", ckText}, {"SQL_DATA_TYPE", ckShort},
         {"SQL_DATETIME_SUB", ckShort}, {"CHAR_OCTET_LENGTH", ckInt}, {"ORDINAL_POSITION", ckInt},
         {"IS_NULLABLE", ckText}, {"NULLABLE", ckShort}});
    // The flags the procedure does not answer.
    result->BeforeFirst();
    while (result->Next()) {
        const std::string def = Trim(result->GetStringByName("COLUMN_DEF"));
        // Autoincrement shows only as the column's default. Blanks around the word and its letter
        // case do not matter, so " AUTOINCREMENT " gives true, while a default of 0 gives false.
        result->UpdateBooleanByName("AUTO_INCREMENT", SameText(def, "autoincrement"));
        // Left unknown on purpose: null tells the caller that there is no answer, where false
        // would be a claim.
        result->UpdateNullByName("CASE_SENSITIVE");
        // Any column compares in a WHERE clause (long values are left out
        // by their type).
        result->UpdateBooleanByName("SEARCHABLE", true);
        result->UpdateBooleanByName("WRITABLE", true);
        result->UpdateBooleanByName("DEFINITELYWRITABLE", true);
        result->UpdateBooleanByName("READONLY", false);
        // The changes to a row are stored only by this call, so it has to come before Next moves
        // on.
        result->UpdateRow();
    }
    // Computed columns are read-only. Rows are matched by table, owner and
    // position, never by position alone.
    IDsStatementPtr statement = GetStatement();
    // Asks the system tables directly, with the same patterns as the procedure call. A pattern
    // that was not given falls back to '%', because a comparison like null would be true for no
    // row. The doubled backslash in the literal reaches the server as a single one.
    IDsResultSetPtr computed = statement->ExecuteQuery(Format(
        "select c.column_id,c.nulls,t.table_name,USER_NAME(t.creator) from SYS.SYSCOLUMN as c "
        "join SYS.SYSTABLE as t on c.table_id=t.table_id where t.table_name like %s escape '\\' "
        "and USER_NAME(t.creator) like %s escape '\\' and c.column_name like %s escape '\\' and "
        "c.column_type='C' order by USER_NAME(t.creator) asc,t.table_name asc,c.column_id asc",
        QuoteOrDefault(TableNamePattern, "'%'", '\''), QuoteOrDefault(SchemaPattern, "'%'", '\''),
        QuoteOrDefault(ColumnNamePattern, "'%'", '\'')));
    try {
        while (computed->Next()) {
            const int32_t columnId = computed->GetInt(1);
            const std::string nulls = computed->GetString(2);
            const std::string table = computed->GetString(3);
            const std::string owner = computed->GetString(4);
            // The search starts from the top for each computed column, so it does not depend on
            // both results being sorted alike. The work grows with the number of computed columns
            // times the number of rows.
            result->BeforeFirst();
            while (result->Next()) {
                // All three have to agree. With a wide pattern the result holds many tables, and
                // each has its own column 1; equal table names can also occur under two owners.
                if (result->GetIntByName("ORDINAL_POSITION") != columnId ||
                    result->GetStringByName("TABLE_NAME") != table ||
                    result->GetStringByName("TABLE_SCHEM") != owner)
                    continue;
                result->UpdateBooleanByName("WRITABLE", false);
                result->UpdateBooleanByName("DEFINITELYWRITABLE", false);
                result->UpdateBooleanByName("READONLY", true);
                // Only "N" overrides what the procedure answered, and both columns change together
                // so that they cannot contradict each other. Any other value leaves them as
                // copied.
                if (nulls == "N") {
                    result->UpdateShortByName("NULLABLE", 0);
                    result->UpdateStringByName("IS_NULLABLE", "NO");
                }
                result->UpdateRow();
                // Table, owner and position point to a single column, so the search can stop at
                // the first match.
                break;
            }
        }
    } catch (...) {
        // The catalog query is closed on both ways out, here and after the loop; the error itself
        // passes on unchanged.
        computed->Close();
        throw;
    }
    computed->Close();
    // Puts the cursor back before the first row, since the passes above have moved it; without
    // this the caller's first Next would miss rows.
    result->BeforeFirst();
    return result;
}

IDsResultSetPtr TDsASADatabaseMetadata::UncachedGetTablePrivileges(
    const std::string& Catalog, const std::string& SchemaPattern,
    const std::string& TableNamePattern) {
    // Catalog, schema and table go in this order, unlike in the call for tables. TABLE_CAT is
    // written as empty whatever catalog was asked for.
    return CopyRows(mlTablePrivileges,
                    Format("exec sp_jdbc_gettableprivileges %s, %s, %s", Quoted(Catalog),
                           Quoted(SchemaPattern), Quoted(TableNamePattern)),
                    {{"TABLE_CAT", ckEmpty}, {"TABLE_SCHEM", ckText}, {"TABLE_NAME", ckText},
                     {"GRANTOR", ckText}, {"GRANTEE", ckText}, {"PRIVILEGE", ckText},
                     {"IS_GRANTABLE", ckText}});
}

IDsResultSetPtr TDsASADatabaseMetadata::UncachedGetColumnPrivileges(
    const std::string& Catalog, const std::string& Schema, const std::string& Table,
    const std::string& ColumnNamePattern) {
    // Differs from the table privileges by the column pattern sent as a fourth argument and by
    // COLUMN_NAME in each row.
    return CopyRows(mlColumnPrivileges,
                    Format("exec sp_jdbc_getcolumnprivileges %s, %s, %s, %s", Quoted(Catalog),
                           Quoted(Schema), Quoted(Table), Quoted(ColumnNamePattern)),
                    {{"TABLE_CAT", ckEmpty}, {"TABLE_SCHEM", ckText}, {"TABLE_NAME", ckText},
                     {"COLUMN_NAME", ckText}, {"GRANTOR", ckText}, {"GRANTEE", ckText},
                     {"PRIVILEGE", ckText}, {"IS_GRANTABLE", ckText}});
}

IDsResultSetPtr TDsASADatabaseMetadata::UncachedGetPrimaryKeys(const std::string& Catalog,
                                                               const std::string& Schema,
                                                               const std::string& Table) {
    // A key over several columns gives one row for each of them, and KEY_SEQ tells the place of
    // the column in the key.
    return CopyRows(mlPrimaryKeys,
                    Format("exec sp_jdbc_primarykey %s, %s, %s", Quoted(Catalog), Quoted(Schema),
                           Quoted(Table)),
                    {{"TABLE_CAT", ckEmpty}, {"TABLE_SCHEM", ckText}, {"TABLE_NAME", ckText},
                     {"COLUMN_NAME", ckText}, {"KEY_SEQ", ckShort}, {"PK_NAME", ckText}});
}

namespace {

// The copy list shared by the imported keys, exported keys and cross reference, whose rows all
// describe a primary key column and the foreign key column that refers to it. A change here alters
// all three results.
const std::vector<TDsASADatabaseMetadata::TCopy>& KeyCopies() {
    using M = TDsASADatabaseMetadata;
    // Built once, on the first call, and constant afterwards, so handing out a reference is
    // enough: the list lives until the program ends.
    static const std::vector<M::TCopy> copies = {
        {"PKTABLE_CAT", M::ckEmpty}, {"PKTABLE_SCHEM", M::ckText}, {"PKTABLE_NAME", M::ckText},
        {"PKCOLUMN_NAME", M::ckText}, {"FKTABLE_CAT", M::ckEmpty}, {"FKTABLE_SCHEM", M::ckText},
        {"FKTABLE_NAME", M::ckText}, {"FKCOLUMN_NAME", M::ckText}, {"KEY_SEQ", M::ckShort},
        {"UPDATE_RULE", M::ckShort}, {"DELETE_RULE", M::ckShort}, {"FK_NAME", M::ckText},
        {"PK_NAME", M::ckText}, {"DEFERRABILITY", M::ckInt}};
    return copies;
}

}  // namespace

IDsResultSetPtr TDsASADatabaseMetadata::UncachedGetImportedKeys(const std::string& Catalog,
                                                                const std::string& Schema,
                                                                const std::string& Table) {
    // Differs from the exported keys only in the layout and the procedure; arguments and copied
    // columns are the same.
    return CopyRows(mlImportedKeys,
                    Format("exec sp_jdbc_importkey %s, %s, %s", Quoted(Catalog), Quoted(Schema),
                           Quoted(Table)),
                    KeyCopies());
}

IDsResultSetPtr TDsASADatabaseMetadata::UncachedGetExportedKeys(const std::string& Catalog,
                                                                const std::string& Schema,
                                                                const std::string& Table) {
    return CopyRows(mlExportedKeys,
                    Format("exec sp_jdbc_exportkey %s, %s, %s", Quoted(Catalog), Quoted(Schema),
                           Quoted(Table)),
                    KeyCopies());
}

IDsResultSetPtr TDsASADatabaseMetadata::UncachedGetCrossReference(
    const std::string& PrimaryCatalog, const std::string& PrimarySchema,
    const std::string& PrimaryTable, const std::string& ForeignCatalog,
    const std::string& ForeignSchema, const std::string& ForeignTable) {
    // The primary side takes the first three arguments and the foreign side the last three. They
    // are told apart by position alone, so swapping the halves would ask for the opposite relation
    // without an error from the formatting.
    return CopyRows(mlCrossReference,
                    Format("exec sp_jdbc_getcrossreferences %s, %s, %s, %s, %s, %s",
                           Quoted(PrimaryCatalog), Quoted(PrimarySchema), Quoted(PrimaryTable),
                           Quoted(ForeignCatalog), Quoted(ForeignSchema), Quoted(ForeignTable)),
                    KeyCopies());
}

IDsResultSetPtr TDsASADatabaseMetadata::UncachedGetIndexInfo(const std::string& Catalog,
                                                             const std::string& Schema,
                                                             const std::string& Table, bool Unique,
                                                             bool Approximate) {
    // The two flags travel as quoted digits: Unique true and Approximate false end the call with
    // '1', '0'. NON_UNIQUE comes back as a number and becomes a Boolean that is true only for 1.
    return CopyRows(mlIndexInfo,
                    Format("exec sp_jdbc_getindexinfo %s, %s, %s, %s, %s", Quoted(Catalog),
                           Quoted(Schema), Quoted(Table), Unique ? "'1'" : "'0'",
                           Approximate ? "'1'" : "'0'"),
                    {{"TABLE_CAT", ckEmpty}, {"TABLE_SCHEM", ckText}, {"TABLE_NAME", ckText},
                     {"NON_UNIQUE", ckOneIsTrue}, {"INDEX_QUALIFIER", ckText},
                     {"INDEX_NAME", ckText}, {"TYPE", ckShort}, {"ORDINAL_POSITION", ckShort},
                     {"COLUMN_NAME", ckText}, {"ASC_OR_DESC", ckText}, {"CARDINALITY", ckInt},
                     {"PAGES", ckInt}, {"FILTER_CONDITION", ckText}});
}

IDsResultSetPtr TDsASADatabaseMetadata::UncachedGetProcedures(
    const std::string& Catalog, const std::string& SchemaPattern,
    const std::string& ProcedureNamePattern) {
    // PROCEDURE_TYPE is passed on with the number the server gives, unlike the parameter kinds in
    // the next method, which are renumbered.
    return CopyRows(mlProcedures,
                    Format("exec sp_jdbc_stored_procedures %s, %s, %s", Quoted(Catalog),
                           Quoted(SchemaPattern), Quoted(ProcedureNamePattern)),
                    {{"PROCEDURE_CAT", ckEmpty}, {"PROCEDURE_SCHEM", ckText},
                     {"PROCEDURE_NAME", ckText}, {"REMARKS", ckText}, {"PROCEDURE_TYPE", ckShort}});
}

IDsResultSetPtr TDsASADatabaseMetadata::UncachedGetProcedureColumns(
    const std::string& Catalog, const std::string& SchemaPattern,
    const std::string& ProcedureNamePattern, const std::string& ColumnNamePattern) {
    // Copies the parameter rows first and renumbers their kinds afterwards, because the copy list
    // has no way of copying that fits this mapping. DATA_TYPE is already converted during the
    // copy.
    IDsVirtualResultSetPtr result = CopyRows(
        mlProcedureColumns,
        Format("exec sp_jdbc_getprocedurecolumns %s, %s, %s, %s", Quoted(Catalog),
               Quoted(SchemaPattern), Quoted(ProcedureNamePattern), Quoted(ColumnNamePattern)),
        {{"PROCEDURE_CAT", ckEmpty}, {"PROCEDURE_SCHEM", ckText}, {"PROCEDURE_NAME", ckText},
         {"COLUMN_NAME", ckText}, {"COLUMN_TYPE", ckShort}, {"DATA_TYPE", ckConverted},
         {"TYPE_NAME", ckText}, {"PRECISION", ckInt}, {"LENGTH", ckInt}, {"SCALE", ckShort},
         {"RADIX", ckShort}, {"NULLABLE", ckShort}, {"REMARKS", ckText}});
    // The procedures number the kinds of parameters their own way.
    result->BeforeFirst();
    while (result->Next()) {
        const int16_t kind = result->GetShortByName("COLUMN_TYPE");
        // Kinds 2 and 3 change places, 5 becomes 4, 1 stays, and any other number becomes 0. The
        // mapping must run only once for each row: a second run would swap 2 and 3 back and turn
        // an original 5, by then 4, into 0.
        result->UpdateShortByName("COLUMN_TYPE",
                                  kind == 1 ? 1 : kind == 2 ? 3 : kind == 3 ? 2 : kind == 5 ? 4 : 0);
        result->UpdateRow();
    }
    // The renumbering loop ends behind the last row, so the cursor goes back for the caller.
    result->BeforeFirst();
    return result;
}

IDsResultSetPtr TDsASADatabaseMetadata::UncachedGetVersionColumns(const std::string& Catalog,
                                                                  const std::string& Schema,
                                                                  const std::string& Table) {
    // The table is named exactly, by catalog, schema and name. DATA_TYPE goes through the type
    // conversion, while SCOPE and PSEUDO_COLUMN keep the server's numbers.
    return CopyRows(mlVersionColumns,
                    Format("exec sp_jdbc_getversioncolumns %s, %s, %s", Quoted(Catalog),
                           Quoted(Schema), Quoted(Table)),
                    {{"SCOPE", ckShort}, {"COLUMN_NAME", ckText}, {"DATA_TYPE", ckConverted},
                     {"TYPE_NAME", ckText}, {"COLUMN_SIZE", ckInt}, {"BUFFER_LENGTH", ckInt},
                     {"DECIMAL_DIGITS", ckInt}, {"PSEUDO_COLUMN", ckShort}});
}

IDsResultSetPtr TDsASADatabaseMetadata::UncachedGetTypeInfo() {
    // Takes no arguments and lists the server's types. DATA_TYPE holds the driver's own type
    // number, while SQL_DATA_TYPE beside it keeps the number the server gave, so the two are not
    // interchangeable. The four columns marked ckOneIsTrue arrive as numbers and leave as
    // Booleans.
    return CopyRows(mlTypeInfo, "exec sp_jdbc_datatype_info",
                    {{"TYPE_NAME", ckText}, {"DATA_TYPE", ckConverted}, {"PRECISION", ckInt},
                     {"LITERAL_PREFIX", ckText}, {"LITERAL_SUFFIX", ckText},
                     {"CREATE_PARAMS", ckText}, {"NULLABLE", ckShort},
                     {"CASE_SENSITIVE", ckOneIsTrue}, {"SEARCHABLE", ckShort},
                     {"UNSIGNED_ATTRIBUTE", ckOneIsTrue}, {"FIXED_PREC_SCALE", ckOneIsTrue},
                     {"AUTO_INCREMENT", ckOneIsTrue}, {"LOCAL_TYPE_NAME", ckText},
                     {"MINIMUM_SCALE", ckShort}, {"MAXIMUM_SCALE", ckShort},
                     {"SQL_DATA_TYPE", ckShort}, {"SQL_DATETIME_SUB", ckShort},
                     {"NUM_PREC_RADIX", ckShort}});
}

IDsResultSetPtr TDsASADatabaseMetadata::UncachedGetUDTs(const std::string& Catalog,
                                                        const std::string& SchemaPattern,
                                                        const std::string& TypeNamePattern,
                                                        const TIntegerDynArray& Types) {
    std::vector<std::string> codes;
    // The codes become texts because QuotedList works on strings: 1 and 4 are sent as "'1','4'",
    // and an empty array as null.
    for (int32_t type : Types) codes.push_back(IntToStr(type));
    // Schema and type patterns fall back to '%' here, where the other procedure calls use Quoted.
    // TYPE_CAT is copied from the answer, unlike the catalog columns of the other results, which
    // are written as empty.
    return CopyRows(mlUDTs,
                    Format("exec sp_jdbc_getudts %s, %s, %s, %s", Quoted(Catalog),
                           QuoteOrDefault(SchemaPattern, "'%'", '\''),
                           QuoteOrDefault(TypeNamePattern, "'%'", '\''), QuotedList(codes)),
                    {{"TYPE_CAT", ckText}, {"TYPE_SCHEM", ckText}, {"TYPE_NAME", ckText},
                     {"JAVA_CLASS", ckText}, {"DATA_TYPE", ckConverted}, {"REMARKS", ckText}});
}
