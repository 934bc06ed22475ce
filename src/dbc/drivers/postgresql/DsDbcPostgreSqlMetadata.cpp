/*
 * Answers questions about a PostgreSQL server: which features and limits it has, and which tables,
 * columns, keys, indexes, privileges and functions it holds. The listing methods build SQL over
 * the system catalogues, and where servers differ they pick the text through NewServer() and
 * HaveServerVersion(). Names and patterns from the caller enter that SQL through EscapeLiteral.
 * When the SELECT already has the shape of the answer, CopyQuery copies its rows into a virtual
 * result set. Otherwise a method walks a TCatalogQuery and fills the row by column number, turning
 * type OIDs, type modifiers and access-control lists into plain values. Whatever depends on the
 * server needs a connection, and the helpers throw SConnectionIsNotOpened without one.
 */
#include "dbc/drivers/postgresql/DsDbcPostgreSqlMetadata.h"

#include <algorithm>
#include <functional>

#include "dbc/DsDbcCatalogQuery.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/postgresql/DsDbcPostgreSql.h"
#include "dbc/drivers/postgresql/DsDbcPostgreSqlUtils.h"

namespace {

// These names must match the Type strings in TableTypeCondition letter for letter.
// UncachedGetTableTypes offers them to callers, who may pass them back to UncachedGetTables, and a
// name without a condition there selects nothing.
const char* const TableTypes[] = {"TABLE",        "VIEW",
                                  "INDEX",        "SEQUENCE",
                                  "SYSTEM TABLE", "SYSTEM TOAST TABLE",
                                  "SYSTEM TOAST INDEX", "SYSTEM VIEW",
                                  "SYSTEM INDEX", "TEMPORARY TABLE",
                                  "TEMPORARY INDEX"};

// The action word of a referential-integrity trigger function name
// ("RI_FKey_cascade_upd" gives "cascade") as its rule code.
int32_t ReferentialAction(const std::string& ProcName) {
    // The prefix "RI_FKey_" takes 8 characters and the ending "_upd" or "_del" takes 4, so the
    // action word is what lies between. "RI_FKey_cascade_upd" has 19 characters, and substr(8, 7)
    // gives "cascade". The size test keeps the unsigned subtraction from wrapping round on a
    // shorter name, which yields an empty action instead.
    const std::string action =
        ProcName.size() > 12 ? ProcName.substr(8, ProcName.size() - 12) : std::string();
    if (action == "cascade") return 0;
    if (action == "restrict") return 1;
    if (action == "setnull") return 2;
    if (action == "setdefault") return 4;
    // Both "noaction" and a word not listed above end here, as does the empty action of a name
    // that is too short.
    return 3;
}

// The grantee and privilege letters of an access-control entry
// "grantee=letters/grantor"; false when the entry has no "=".
bool SplitAclEntry(const std::string& Entry, std::string& Grantee, std::string& Privileges) {
    // "joe=rw/admin" gives the grantee "joe" and the letters "rw". The outputs are left untouched
    // when there is no "=", so a caller must test the result before reading them.
    const size_t equals = Entry.find('=');
    if (equals == std::string::npos) return false;
    Grantee = Entry.substr(0, equals);
    // PostgreSQL writes a grant to everybody with nothing before the "=", as in "=r/admin".
    if (Grantee.empty()) Grantee = "PUBLIC";
    Privileges = Entry.substr(equals + 1);
    // Only the text up to a second "=" can hold letters. This cut and the one at the slash work on
    // Privileges alone, so the grantee found above stays as it is.
    const size_t nextEquals = Privileges.find('=');
    if (nextEquals != std::string::npos) Privileges.erase(nextEquals);
    // The grantor's name after "/" is no privilege.
    const size_t slash = Privileges.find('/');
    if (slash != std::string::npos) Privileges.erase(slash);
    return true;
}

}  // namespace

// Capabilities ----------------------------------------------------------------

std::string TDsPostgreSQLDatabaseMetadata::GetDatabaseProductName() { return "PostgreSQL"; }
std::string TDsPostgreSQLDatabaseMetadata::GetDatabaseProductVersion() { return std::string(); }
std::string TDsPostgreSQLDatabaseMetadata::GetDriverName() {
    return "Quorvia Database Connectivity Driver for PostgreSQL";
}
int32_t TDsPostgreSQLDatabaseMetadata::GetDriverMajorVersion() { return 1; }
int32_t TDsPostgreSQLDatabaseMetadata::GetDriverMinorVersion() { return 1; }
bool TDsPostgreSQLDatabaseMetadata::StoresUpperCaseIdentifiers() { return false; }
// PostgreSQL folds unquoted names to lower case and keeps quoted ones as written, which is what
// this group of answers says together. The catalogue queries compare with the stored spelling, so
// a name created without quotes is found only in lower case.
bool TDsPostgreSQLDatabaseMetadata::StoresLowerCaseIdentifiers() { return true; }
bool TDsPostgreSQLDatabaseMetadata::StoresMixedCaseIdentifiers() { return false; }
bool TDsPostgreSQLDatabaseMetadata::SupportsMixedCaseQuotedIdentifiers() { return true; }
bool TDsPostgreSQLDatabaseMetadata::StoresUpperCaseQuotedIdentifiers() { return false; }
bool TDsPostgreSQLDatabaseMetadata::StoresLowerCaseQuotedIdentifiers() { return false; }
bool TDsPostgreSQLDatabaseMetadata::StoresMixedCaseQuotedIdentifiers() { return true; }

std::string TDsPostgreSQLDatabaseMetadata::GetSQLKeywords() {
    // Adjacent literals are joined with nothing between them, so each piece but the last must end
    // in a comma. Without the comma after "always" the list would hold the single word
    // "alwaysanalyse". The words are in lower case, without spaces.
    return "abort,absolute,access,action,add,admin,after,aggregate,all,also,alter,always,"
           "analyse,analyze,and,any,array,asc,assertion,assignment,asymmetric,at,authorization,"
           "backward,before,begin,between,bigint,binary,bit,boolean,both,cache,called,cascade,"
           "cascaded,case,cast,chain,character,characteristics,check,checkpoint,class,close,"
           "cluster,coalesce,collate,column,comment,commit,committed,concurrently,"
           "configuration,connect,connection,constraint,constraints,content,conversion,convert,"
           "copy,cost,createdb,createrole,createuser,cross,csv,current,current_date,"
           "current_role,current_time,current_timestamp,current_user,cursor,cycle,database,day,"
           "deallocate,dec,decimal,declare,default,defaults,deferrable,deferred,definer,"
           "delimiter,delimiters,desc,dictionary,disable,discard,distinct,do,document,domain,"
           "double,each,else,enable,encoding,encrypted,end,end-exec,enum,escape,except,"
           "excluding,exclusive,exec,execute,exists,explain,external,extract,false,family,fetch,"
           "first,float,for,force,foreign,forward,freeze,full,function,global,grant,granted,"
           "greatest,handler,header,hold,hour,if,ilike,immediate,immutable,implicit,in,"
           "including,increment,indexes,inherit,inherits,initially,inner,inout,input,"
           "insensitive,instead,int,intersect,interval,invoker,isnull,isolation,join,"
           "lancompiler,language,large,last,leading,least,left,level,like,limit,listen,load,"
           "local,localtime,localtimestamp,location,lock,login,mapping,match,maxvalue,minute,"
           "minvalue,mode,month,move,name,names,national,natural,nchar,new,next,no,nocreatedb,"
           "nocreaterole,nocreateuser,noinherit,nologin,none,nosuperuser,not,nothing,notify,"
           "notnull,nowait,nullif,nulls,numeric,object,of,off,offset,oids,old,only,operator,"
           "option,or,out,outer,overlaps,overlay,owned,owner,parser,partial,password,placing,"
           "plans,position,precision,prepare,prepared,preserve,prior,privileges,procedural,"
           "procedure,quote,read,real,reassign,recheck,references,reindex,relative,release,"
           "rename,repeatable,replace,replica,reset,restart,restrict,return,returning,returns,"
           "revoke,right,role,rollback,row,rows,rule,savepoint,schema,scroll,search,second,"
           "security,sequence,serializable,session,session_user,setof,share,show,similar,"
           "simple,smallint,some,stable,standalone,start,statement,statistics,stdin,stdout,"
           "storage,strict,strip,substring,superuser,symmetric,sysid,system,tablespace,temp,"
           "template,temporary,text,then,time,timestamp,to,trailing,transaction,treat,trigger,"
           "trim,true,truncate,trusted,type,uncommitted,unencrypted,union,unique,unknown,"
           "unlisten,until,user,using,vacuum,valid,validator,value,varying,verbose,version,"
           "view,volatile,when,whitespace,with,without,work,write,xml,xmlattributes,xmlconcat,"
           "xmlelement,xmlforest,xmlparse,xmlpi,xmlroot,xmlserialize,year,yes,zone";
}

// One backslash, the default escape character of LIKE. A caller who wants the table "my_table" and
// no other match passes "my\_table" as the pattern, and EscapeLiteral carries the backslash
// through to the server.
std::string TDsPostgreSQLDatabaseMetadata::GetSearchStringEscape() { return "\\"; }
// Answers that rest on HaveServerVersion read the version from the connection at each call. They
// therefore throw when there is no PostgreSQL connection, while the constant answers around them
// work without one.
bool TDsPostgreSQLDatabaseMetadata::SupportsOrderByUnrelated() { return HaveServerVersion(6, 4); }
bool TDsPostgreSQLDatabaseMetadata::SupportsGroupByUnrelated() { return HaveServerVersion(6, 4); }
bool TDsPostgreSQLDatabaseMetadata::SupportsGroupByBeyondSelect() {
    return HaveServerVersion(6, 4);
}
std::string TDsPostgreSQLDatabaseMetadata::GetSchemaTerm() { return "schema"; }
std::string TDsPostgreSQLDatabaseMetadata::GetProcedureTerm() { return "function"; }
std::string TDsPostgreSQLDatabaseMetadata::GetCatalogTerm() { return "database"; }
bool TDsPostgreSQLDatabaseMetadata::IsCatalogAtStart() { return false; }
std::string TDsPostgreSQLDatabaseMetadata::GetCatalogSeparator() { return "."; }
// The five schema answers follow NewServer(), the same test that decides whether the listing
// queries join pg_namespace. A server reported as having schemas is thus also queried by schema.
bool TDsPostgreSQLDatabaseMetadata::SupportsSchemasInDataManipulation() { return NewServer(); }
bool TDsPostgreSQLDatabaseMetadata::SupportsSchemasInProcedureCalls() { return NewServer(); }
bool TDsPostgreSQLDatabaseMetadata::SupportsSchemasInTableDefinitions() { return NewServer(); }
bool TDsPostgreSQLDatabaseMetadata::SupportsSchemasInIndexDefinitions() { return NewServer(); }
bool TDsPostgreSQLDatabaseMetadata::SupportsSchemasInPrivilegeDefinitions() {
    return NewServer();
}
bool TDsPostgreSQLDatabaseMetadata::SupportsSelectForUpdate() { return HaveServerVersion(6, 5); }
bool TDsPostgreSQLDatabaseMetadata::SupportsSubqueriesInComparisons() { return true; }
bool TDsPostgreSQLDatabaseMetadata::SupportsSubqueriesInExists() { return true; }
bool TDsPostgreSQLDatabaseMetadata::SupportsSubqueriesInIns() { return true; }
bool TDsPostgreSQLDatabaseMetadata::SupportsSubqueriesInQuantifieds() { return true; }
bool TDsPostgreSQLDatabaseMetadata::SupportsCorrelatedSubqueries() {
    return HaveServerVersion(7, 1);
}
bool TDsPostgreSQLDatabaseMetadata::SupportsUnion() { return true; }
bool TDsPostgreSQLDatabaseMetadata::SupportsUnionAll() { return HaveServerVersion(7, 1); }
// The limits on name lengths all come from MaxNameLength, which runs a catalogue query at each
// call. A caller that needs one repeatedly does well to keep the value.
int32_t TDsPostgreSQLDatabaseMetadata::GetMaxColumnNameLength() { return MaxNameLength(); }
int32_t TDsPostgreSQLDatabaseMetadata::GetMaxColumnsInIndex() { return MaxIndexKeys(); }
int32_t TDsPostgreSQLDatabaseMetadata::GetMaxColumnsInTable() { return 1600; }
int32_t TDsPostgreSQLDatabaseMetadata::GetMaxConnections() { return 8192; }
int32_t TDsPostgreSQLDatabaseMetadata::GetMaxCursorNameLength() { return MaxNameLength(); }
int32_t TDsPostgreSQLDatabaseMetadata::GetMaxSchemaNameLength() { return MaxNameLength(); }
int32_t TDsPostgreSQLDatabaseMetadata::GetMaxProcedureNameLength() { return MaxNameLength(); }
int32_t TDsPostgreSQLDatabaseMetadata::GetMaxCatalogNameLength() { return MaxNameLength(); }
int32_t TDsPostgreSQLDatabaseMetadata::GetMaxRowSize() {
    // The larger figure is 1 GB, 1 << 30 bytes. Before 7.1 a row had to fit into one page, 8192
    // bytes by default.
    return HaveServerVersion(7, 1) ? 1073741824 : 8192;
}
int32_t TDsPostgreSQLDatabaseMetadata::GetMaxStatementLength() {
    return HaveServerVersion(7, 0) ? 0 : 16348;
}
int32_t TDsPostgreSQLDatabaseMetadata::GetMaxStatements() { return 1; }
int32_t TDsPostgreSQLDatabaseMetadata::GetMaxTableNameLength() { return MaxNameLength(); }
int32_t TDsPostgreSQLDatabaseMetadata::GetMaxUserNameLength() { return MaxNameLength(); }
TDsTransactIsolationLevel TDsPostgreSQLDatabaseMetadata::GetDefaultTransactionIsolation() {
    return tiReadCommitted;
}
bool TDsPostgreSQLDatabaseMetadata::SupportsTransactionIsolationLevel(
    TDsTransactIsolationLevel Level) {
    // Only these two levels are accepted; any other value of the enumeration is answered with
    // false. The default level returned above is one of the two.
    return Level == tiReadCommitted || Level == tiSerializable;
}
bool TDsPostgreSQLDatabaseMetadata::DataDefinitionCausesTransactionCommit() { return false; }
bool TDsPostgreSQLDatabaseMetadata::SupportsResultSetType(TDsResultSetType Type) {
    return Type == rtScrollInsensitive;
}
bool TDsPostgreSQLDatabaseMetadata::SupportsResultSetConcurrency(
    TDsResultSetType Type, TDsResultSetConcurrency Concurrency) {
    // Holds for one pair only, so a scrollable insensitive set that can be updated is refused here
    // although its type alone passes SupportsResultSetType.
    return Type == rtScrollInsensitive && Concurrency == rcReadOnly;
}

// Helpers ---------------------------------------------------------------------

IDsConnectionPtr TDsPostgreSQLDatabaseMetadata::RequireConnection() {
    // Gives the catalogue queries a connection that is not null, or throws before any SQL is sent.
    // It does not check that the connection is a PostgreSQL one; the methods that need the server
    // version or type names cast for that themselves.
    IDsConnectionPtr connection = GetConnection();
    if (!connection) throw EDsSQLException(SConnectionIsNotOpened);
    return connection;
}

bool TDsPostgreSQLDatabaseMetadata::HaveServerVersion(int32_t Major, int32_t Minor) {
    // The cast gives null both for a missing connection and for one of another kind, so the two
    // cases end in the same exception.
    auto* connection = dynamic_cast<IDsPostgreSQLConnection*>(GetConnectionObject());
    if (!connection) throw EDsSQLException(SConnectionIsNotOpened);
    const int32_t major = connection->ServerMajorVersion();
    // The minor number counts only when the major numbers are equal. Asked for 7.3, a server 8.0
    // passes by its major number alone, a server 7.4 passes by its minor number, and a server 7.2
    // fails.
    return major > Major || (major == Major && connection->ServerMinorVersion() >= Minor);
}

// Returns a complete SQL literal with its quotes, so callers append it to the statement as it is.
// It keeps backslashes in the value, and therefore a LIKE pattern reaches the server with its
// escapes intact.
std::string TDsPostgreSQLDatabaseMetadata::EscapeLiteral(const std::string& Text) {
    // The client escapes for the connection's encoding, where a byte that
    // looks like an apostrophe or a backslash may be part of a character.
    if (auto* connection = dynamic_cast<IDsPostgreSQLConnection*>(GetConnectionObject())) {
        // When the client library reports failure the function goes on to the plain loop below,
        // and whatever was put into this local string is dropped.
        std::string escaped;
        if (connection->GetPlainDriver()->EscapeStringConn(connection->Handle(), Text, escaped))
            return "'" + escaped + "'";
    }
    // The fallback works byte by byte and puts a backslash before each apostrophe and backslash:
    // it's becomes it\'s between the quotes.
    std::string result = "'";
    for (const char ch : Text) {
        if (ch == '\'' || ch == '\\') result += '\\';
        result += ch;
    }
    result += '\'';
    // Backslash escapes need the E prefix where the server may read plain literals as they stand,
    // and servers before 8.1 do not know the prefix. The version test also means that without a
    // PostgreSQL connection this path throws instead of returning text.
    return HaveServerVersion(8, 1) ? "E" + result : result;
}

// Puts the E prefix before the fixed 'pg\\_...' patterns of the catalogue queries. Both
// backslashes are in the SQL text, and the server must read them as one so that LIKE takes the
// underscore literally. In a plain literal under standard_conforming_strings both would stay, and
// the pattern would look for a real backslash.
std::string TDsPostgreSQLDatabaseMetadata::FixedPatterns(std::string SQL) {
    if (!HaveServerVersion(8, 1)) return SQL;
    // As text this is an apostrophe, pg, two backslashes and an underscore. A fixed pattern that
    // starts in another way is not found here and would have to carry its own E.
    const std::string plain = "'pg\\\\_";
    // Each search starts beyond the apostrophe just handled, so the same literal is not met twice
    // and the loop moves on after an insertion.
    for (size_t p = SQL.find(plain); p != std::string::npos; p = SQL.find(plain, p + 2)) {
        // A literal that already has the prefix is left alone; a second E would make the statement
        // invalid. The test on p keeps the look back inside the string.
        if (p > 0 && SQL[p - 1] == 'E') continue;
        SQL.insert(p, "E");
        // The insertion moved the apostrophe one place to the right, and p follows it so that the
        // step of two in the loop header counts from the same character as before.
        ++p;
    }
    return SQL;
}

// Gives the WHERE condition that selects one table type, or an empty string for a type it does not
// know. The comparison is exact, so "table" in lower case is unknown. The conditions rely on the
// aliases of the UncachedGetTables queries: c for pg_class and, with schemas, n for pg_namespace.
std::string TDsPostgreSQLDatabaseMetadata::TableTypeCondition(const std::string& TableType,
                                                              bool UseSchemas) {
    // Schemas holds the condition for servers with schemas, where the schema tells system objects
    // from others. Old holds the one for servers without them, where only the prefix of the
    // relation's name can tell.
    struct TCondition {
        const char* Type;
        const char* Schemas;
        const char* Old;
    };
    // The doubled escapes leave two backslashes in the SQL, the form that FixedPatterns looks for.
    // A condition added here with a pg pattern must be written the same way, or it goes to the
    // server without its E prefix.
    static const TCondition Conditions[] = {
        {"TABLE", " c.relkind = 'r' AND n.nspname NOT LIKE 'pg\\\\_%' ",
         " c.relkind = 'r' AND c.relname NOT LIKE 'pg\\\\_%' "},
        {"VIEW", " c.relkind = 'v' AND n.nspname <> 'pg_catalog' ",
         " c.relkind = 'v' AND c.relname NOT LIKE 'pg\\\\_%' "},
        {"INDEX", " c.relkind = 'i' AND n.nspname NOT LIKE 'pg\\\\_%' ",
         " c.relkind = 'i' AND c.relname NOT LIKE 'pg\\\\_%' "},
        {"SEQUENCE", " c.relkind = 'S' ", " c.relkind = 'S' "},
        {"SYSTEM TABLE", " c.relkind = 'r' AND n.nspname = 'pg_catalog' ",
         " c.relkind = 'r' AND c.relname LIKE 'pg\\\\_%' AND c.relname NOT LIKE "
         "'pg\\\\_toast\\\\_%' AND c.relname NOT LIKE 'pg\\\\_temp\\\\_%' "},
        {"SYSTEM TOAST TABLE", " c.relkind = 'r' AND n.nspname = 'pg_toast' ",
         " c.relkind = 'r' AND c.relname LIKE 'pg\\\\_toast\\\\_%' "},
        {"SYSTEM TOAST INDEX", " c.relkind = 'i' AND n.nspname = 'pg_toast' ",
         " c.relkind = 'i' AND c.relname LIKE 'pg\\\\_toast\\\\_%' "},
        {"SYSTEM VIEW", " c.relkind = 'v' AND n.nspname = 'pg_catalog' ",
         "c.relkind = 'v' AND c.relname LIKE 'pg\\\\_%'"},
        {"SYSTEM INDEX", " c.relkind = 'i' AND n.nspname = 'pg_catalog' ",
         " c.relkind = 'i' AND c.relname LIKE 'pg\\\\_%' AND c.relname NOT LIKE "
         "'pg\\\\_toast\\\\_%' AND c.relname NOT LIKE 'pg\\\\_temp\\\\_%' "},
        {"TEMPORARY TABLE", " c.relkind = 'r' AND n.nspname LIKE 'pg\\\\_temp\\\\_%' ",
         " c.relkind = 'r' AND c.relname LIKE 'pg\\\\_temp\\\\_%' "},
        {"TEMPORARY INDEX", "c.relkind = 'i' AND n.nspname LIKE 'pg\\\\_temp\\\\_%' ",
         " c.relkind = 'i' AND c.relname LIKE 'pg\\\\_temp\\\\_%' "},
    };
    // Type names occur once in the table, so the first match decides. The const char* becomes a
    // std::string on return.
    for (const auto& condition : Conditions)
        if (TableType == condition.Type) return UseSchemas ? condition.Schemas : condition.Old;
    return std::string();
}

// Serves the listings whose SELECT already delivers the finished columns, in one step from SQL
// text to result set. The rows are copied into a virtual result set laid out by Layout, so the
// caller does not hold on to the server's query.
IDsResultSetPtr TDsPostgreSQLDatabaseMetadata::CopyQuery(TDsMetadataLayout Layout,
                                                         const std::string& SQL) {
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(Layout));
    TCatalogQuery query(RequireConnection(), SQL);
    CopyToVirtualResultSet(query.Rows(), result);
    return result;
}

// Reads one integer from the first row and ignores further rows. An empty answer throws, because
// the callers have no sensible limit to put in its place.
int32_t TDsPostgreSQLDatabaseMetadata::QueryInteger(const std::string& SQL, int32_t Column) {
    TCatalogQuery query(RequireConnection(), SQL);
    if (!query->Next()) throw Exception(SUnknownError);
    return query->GetInt(Column);
}

// The server stores identifiers in the type "name", so the length of that type in the catalogue is
// the figure returned. With schemas the query also demands pg_catalog, since a user's schema may
// hold another type called "name".
int32_t TDsPostgreSQLDatabaseMetadata::MaxNameLength() {
    return QueryInteger(
        NewServer() ? " SELECT t.typlen FROM pg_catalog.pg_type t, pg_catalog.pg_namespace n "
                      "WHERE t.typnamespace=n.oid AND t.typname='name' AND "
                      "n.nspname='pg_catalog' "
                    : " SELECT typlen FROM pg_type WHERE typname='name' ",
        1);
}

int32_t TDsPostgreSQLDatabaseMetadata::MaxIndexKeys() {
    // From 8.0 on the key vector has no fixed length; the server names the
    // limit itself.
    if (HaveServerVersion(8, 0)) return QueryInteger("SHOW max_index_keys", 1);
    // Before 8.0 the key columns of an index sat in an oidvector of fixed size, so its length
    // divided by that of one element gives the number of keys. A vector of 128 bytes with elements
    // of 4 bytes gives 32.
    std::string sql = " SELECT t1.typlen/t2.typlen FROM ";
    sql += NewServer() ? " pg_catalog.pg_namespace n, pg_catalog.pg_type t1, pg_catalog.pg_type "
                         "t2 WHERE t1.typnamespace=n.oid AND n.nspname='pg_catalog' AND "
                       : " pg_type t1, pg_type t2 WHERE ";
    // The join through typelem finds the element type of the vector, so its size need not be
    // written into the query.
    sql += " t1.typelem=t2.oid AND t1.typname='oidvector' ";
    return QueryInteger(sql, 1);
}

std::string TDsPostgreSQLDatabaseMetadata::TypeNameOfTypeOid(int32_t Oid) {
    auto* connection = dynamic_cast<IDsPostgreSQLConnection*>(GetConnectionObject());
    if (!connection) throw EDsSQLException(SConnectionIsNotOpened);
    // The connection does the lookup. UncachedGetColumns and UncachedGetProcedureColumns come
    // through here for each type they report, because the catalogue rows carry only the OID.
    return connection->TypeNameOfOid(static_cast<TPGOid>(Oid));
}

TDsSQLType TDsPostgreSQLDatabaseMetadata::SQLTypeOfTypeName(const std::string& Name) {
    auto* connection = dynamic_cast<IDsPostgreSQLConnection*>(GetConnectionObject());
    // Unlike its neighbours this does not throw without a PostgreSQL connection; the flag for
    // treating oid as a blob is then simply false.
    return SQLTypeOfPostgreSQLTypeName(connection && connection->OidAsBlob(), Name);
}

TDsSQLType TDsPostgreSQLDatabaseMetadata::SQLTypeOfTypeOid(int32_t Oid) {
    // Goes by way of the type name, so the mapping to SQL types is kept in one place, whether a
    // caller starts from a name or an OID.
    return SQLTypeOfTypeName(TypeNameOfTypeOid(Oid));
}

// Takes the text of a PostgreSQL array such as {joe=rw/admin,=r/admin} and adds its elements to
// List. Empty text adds nothing. The text {} adds one empty element, which SplitAclEntry later
// turns down because it has no "=".
void TDsPostgreSQLDatabaseMetadata::ParseAclList(TStrings& List, const std::string& AclText) {
    if (AclText.empty()) return;
    // Drops the first and the last character, taken to be the braces without a check. Text of a
    // single character leaves an empty body.
    const std::string body = AclText.size() >= 2 ? AclText.substr(1, AclText.size() - 2) : "";
    std::string piece;
    bool quoted = false;
    for (size_t i = 0; i < body.size(); ++i) {
        const char ch = body[i];
        // An apostrophe has no meaning here; only the double quote switches the state, and one
        // after a backslash belongs to the element. Quotes stay in the piece for now, so that the
        // last pass can recognise a quoted element.
        if (ch == '"' && (i == 0 || body[i - 1] != '\\')) quoted = !quoted;
        // A comma inside quotes is part of a name. In {"a,b=r/o",=r/o} the first comma is kept and
        // the second one divides, which gives the two elements a,b=r/o and =r/o.
        if (ch == ',' && !quoted) {
            List.Add(piece);
            piece.clear();
        } else {
            piece += ch;
        }
    }
    // The last element has no comma after it and is added here.
    List.Add(piece);
    // Takes the surrounding quotes off. The pass covers the whole of List, so entries that were in
    // it before the call are stripped as well; AclEntries passes a fresh list.
    for (int i = 0; i < List.GetCount(); ++i) {
        const std::string item = List.Get(i);
        if (item.size() >= 2 && item.front() == '"' && item.back() == '"')
            List.Put(i, item.substr(1, item.size() - 2));
    }
}

// The letters are case-sensitive, and "T" and "t" name different privileges. A character without a
// name still gives a row, with "UNKNOWN", since AddPrivilegeRows writes one row for each
// character.
std::string TDsPostgreSQLDatabaseMetadata::PrivilegeName(char Letter) {
    switch (Letter) {
        case 'C': return "CREATE";
        case 'R': return "RULE";
        case 'T': return "CREATE TEMP";
        case 'U': return "USAGE";
        case 'X': return "EXECUTE";
        case 'a': return "INSERT";
        case 'd': return "DELETE";
        case 'r': return "SELECT";
        case 't': return "TRIGGER";
        case 'w': return "UPDATE";
        case 'x': return "REFERENCES";
        default: return "UNKNOWN";
    }
}

// Tables, columns and types ---------------------------------------------------

IDsResultSetPtr TDsPostgreSQLDatabaseMetadata::UncachedGetTables(
    const std::string&, const std::string& SchemaPattern, const std::string& TableNamePattern,
    const TStringDynArray& Types) {
    // The statement is built in three parts: a SELECT that labels each relation with its type, the
    // conditions for the types and names asked for, and the sort order. Label and condition come
    // from separate texts, so a change to what a type means has to be made here and in
    // TableTypeCondition.
    std::string sql;
    std::string orderBy;
    const bool useSchemas = NewServer();
    if (useSchemas) {
        // The schema is tested first. Names in a schema that starts with pg_ or is
        // information_schema get the system labels, others the plain ones. Among the pg_ schemas,
        // pg_catalog and pg_toast have branches of their own and the rest fall to the temporary
        // labels, so a table in pg_temp_3 becomes "TEMPORARY TABLE".
        sql =
            " SELECT NULL AS TABLE_CAT, n.nspname AS TABLE_SCHEM, c.relname AS TABLE_NAME,   "
            "CASE (n.nspname LIKE 'pg\\\\_%')   OR (n.nspname='information_schema') WHEN true "
            "THEN CASE n.nspname    WHEN 'pg_catalog' THEN CASE c.relkind      WHEN 'r' THEN "
            "'SYSTEM TABLE'     WHEN 'v' THEN 'SYSTEM VIEW'      WHEN 'i' THEN 'SYSTEM INDEX'   "
            "   ELSE NULL    END    WHEN 'information_schema' THEN CASE c.relkind      WHEN 'r' "
            "THEN 'SYSTEM TABLE'     WHEN 'v' THEN 'SYSTEM VIEW'      WHEN 'i' THEN 'SYSTEM "
            "INDEX'      ELSE NULL    END    WHEN 'pg_toast' THEN CASE c.relkind      WHEN 'r' "
            "THEN 'SYSTEM TOAST TABLE'      WHEN 'i' THEN 'SYSTEM TOAST INDEX'      ELSE NULL    "
            "END    ELSE CASE c.relkind \tWHEN 'r' THEN 'TEMPORARY TABLE' \tWHEN 'i' THEN "
            "'TEMPORARY INDEX' \tELSE NULL    END  END  WHEN false THEN CASE c.relkind    WHEN "
            "'r' THEN 'TABLE'    WHEN 'i' THEN 'INDEX'    WHEN 'S' THEN 'SEQUENCE'    WHEN 'v' "
            "THEN 'VIEW'    ELSE NULL  END  ELSE NULL  END  AS TABLE_TYPE, d.description AS "
            "REMARKS  FROM pg_catalog.pg_namespace n, pg_catalog.pg_class c  LEFT JOIN "
            "pg_catalog.pg_description d ON (c.oid = d.objoid AND d.objsubid = 0)  LEFT JOIN "
            "pg_catalog.pg_class dc ON (d.classoid=dc.oid AND dc.relname='pg_class') LEFT JOIN "
            "pg_catalog.pg_namespace dn ON (dn.oid=dc.relnamespace AND dn.nspname='pg_catalog')  "
            "WHERE c.relnamespace = n.oid ";
        sql += " AND n.nspname LIKE " + EscapeLiteral(PatternOrAll(SchemaPattern));
        orderBy = " ORDER BY TABLE_TYPE,TABLE_SCHEM,TABLE_NAME";
    } else {
        // Without schemas the relation's name decides, with the narrower prefixes tested inside
        // the wider one. A table pg_toast_17 is a "SYSTEM TOAST TABLE", pg_temp_5 a "TEMPORARY
        // TABLE", pg_class a "SYSTEM TABLE", and orders a plain "TABLE".
        const std::string typeCase =
            " CASE c.relname LIKE 'pg\\\\_%' WHEN true THEN CASE c.relname LIKE "
            "'pg\\\\_toast\\\\_%' WHEN true THEN CASE c.relkind   WHEN 'r' THEN 'SYSTEM TOAST "
            "TABLE'   WHEN 'i' THEN 'SYSTEM TOAST INDEX'   ELSE NULL END WHEN false THEN CASE "
            "c.relname LIKE 'pg\\\\_temp\\\\_%'   WHEN true THEN CASE c.relkind     WHEN 'r' "
            "THEN 'TEMPORARY TABLE'     WHEN 'i' THEN 'TEMPORARY INDEX'     ELSE NULL   END   "
            "WHEN false THEN CASE c.relkind     WHEN 'r' THEN 'SYSTEM TABLE'     WHEN 'v' THEN "
            "'SYSTEM VIEW'     WHEN 'i' THEN 'SYSTEM INDEX'     ELSE NULL   END   ELSE NULL END "
            "ELSE NULL END WHEN false THEN CASE c.relkind   WHEN 'r' THEN 'TABLE'   WHEN 'i' "
            "THEN 'INDEX'   WHEN 'S' THEN 'SEQUENCE'   WHEN 'v' THEN 'VIEW'   ELSE NULL END ELSE "
            "NULL  END ";
        // "WHERE true" is there so that the conditions below can be appended with a leading AND,
        // as they are for the other query, which has a real condition at this place.
        sql = "SELECT NULL AS TABLE_CAT, NULL AS TABLE_SCHEM, c.relname AS TABLE_NAME, " +
              typeCase + " AS TABLE_TYPE," + " NULL AS REMARKS FROM pg_class c WHERE true ";
        orderBy = " ORDER BY TABLE_TYPE,TABLE_NAME ";
    }
    TStringDynArray types = Types;
    // An empty list asks for the usual types, not for nothing. System and toast objects and
    // temporary indexes come only when the caller names them.
    if (types.empty()) types = {"TABLE", "VIEW", "INDEX", "SEQUENCE", "TEMPORARY TABLE"};
    // A type this catalogue does not know selects nothing; with no known
    // type left the answer is empty, without asking the server.
    std::string conditions;
    for (const std::string& type : types) {
        const std::string condition = TableTypeCondition(type, useSchemas);
        if (!condition.empty()) conditions += " OR (" + condition + ")";
    }
    if (conditions.empty()) return ConstructVirtualResultSet(MetadataColumnDefs(mlTables));
    // Starting from "false" lets each condition begin with OR, the first one included. Type "VIEW"
    // gives AND (false OR ( c.relkind = 'v' ... )). The outer parentheses are needed because AND
    // binds tighter than OR, and the limits on name and schema would otherwise hold for one type
    // only.
    sql += " AND c.relname LIKE " + EscapeLiteral(PatternOrAll(TableNamePattern)) + " AND (false" +
           conditions + ")" + orderBy;
    // FixedPatterns must run on the finished text, since both the label expression and the
    // appended conditions contain pg patterns.
    return CopyQuery(mlTables, FixedPatterns(sql));
}

IDsResultSetPtr TDsPostgreSQLDatabaseMetadata::UncachedGetSchemas() {
    // Leaves out pg_toast and the schemas for temporary objects, while pg_catalog stays in the
    // list. A server without schemas answers with one row that holds an empty name, so the caller
    // still finds an entry.
    return CopyQuery(mlSchemas,
                     FixedPatterns(NewServer()
                                       ? "SELECT nspname AS TABLE_SCHEM FROM "
                                         "pg_catalog.pg_namespace WHERE nspname <> 'pg_toast' "
                                         "AND nspname NOT LIKE 'pg\\\\_temp\\\\_%' ORDER BY "
                                         "TABLE_SCHEM"
                                       : "SELECT ''::text AS TABLE_SCHEM ORDER BY TABLE_SCHEM"));
}

IDsResultSetPtr TDsPostgreSQLDatabaseMetadata::UncachedGetCatalogs() {
    return CopyQuery(mlCatalogs,
                     NewServer() ? "SELECT datname AS TABLE_CAT FROM pg_catalog.pg_database "
                                   "ORDER BY TABLE_CAT"
                                 : "SELECT datname AS TABLE_CAT FROM pg_database ORDER BY "
                                   "TABLE_CAT");
}

IDsResultSetPtr TDsPostgreSQLDatabaseMetadata::UncachedGetTableTypes() {
    // Built from the constant list at the top without a query, so the answer is the same for each
    // server version.
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlTableTypes));
    for (const char* type : TableTypes) {
        result->MoveToInsertRow();
        result->UpdateString(1, type);
        result->InsertRow();
    }
    return result;
}

IDsResultSetPtr TDsPostgreSQLDatabaseMetadata::UncachedGetColumns(
    const std::string&, const std::string& SchemaPattern, const std::string& TableNamePattern,
    const std::string& ColumnNamePattern) {
    // The query and the loop are tied together by column names. Both SELECTs deliver the same
    // names, with constants where an older catalogue has no such data, and the loop needs no
    // version test of its own.
    std::string sql;
    if (NewServer()) {
        // An identity column generated by default has the next value of its
        // sequence for its default, as a serial column has: a new row is
        // given it before the insert, and is found by it. Without one the
        // insert wrote NULL into the column, which the server refuses.
        std::string defaultValue =
            HaveServerVersion(10, 0)
                ? "COALESCE(pg_get_expr(def.adbin, def.adrelid), CASE WHEN a.attidentity = 'd' THEN "
                  "'nextval(' || quote_literal(pg_get_serial_sequence(quote_ident(n.nspname) || '.' || "
                  "quote_ident(c.relname), a.attname)) || '::regclass)' END)"
                : "pg_get_expr(def.adbin, def.adrelid)";
        // A generated column keeps its expression where a default is kept;
        // it has none (the expression names the row's other columns).
        if (HaveServerVersion(12, 0))
            defaultValue = "CASE WHEN a.attgenerated = 's' THEN NULL ELSE " + defaultValue + " END";
        // The columns the server makes, which it refuses written: an
        // identity generated always, a generated column.
        const std::string identity = HaveServerVersion(10, 0) ? "a.attidentity::text" : "''::text";
        // The cast to text gives the one-letter catalogue value the same type as the empty
        // constant used for older servers. An empty string reads as "not generated" in the
        // comparison further down.
        const std::string generated = HaveServerVersion(12, 0) ? "a.attgenerated::text" : "''::text";
        // attnum > 0 leaves out the system columns, and attisdropped the columns that were dropped
        // but keep their catalogue row. The left joins keep columns that have neither a default
        // nor a description.
        sql =
            "SELECT n.nspname,c.relname,a.attname,a.atttypid,a.attnotnull,a.atttypmod,a.attlen,"
            "a.attnum," + defaultValue + " as adsrc,dsc.description," + identity + " AS attidentity," +
            generated + " AS attgenerated  FROM "
            "pg_catalog.pg_namespace n  JOIN pg_catalog.pg_class c ON (c.relnamespace = n.oid)  "
            "JOIN pg_catalog.pg_attribute a ON (a.attrelid=c.oid)  LEFT JOIN "
            "pg_catalog.pg_attrdef def ON (a.attrelid=def.adrelid AND a.attnum = def.adnum) LEFT "
            "JOIN pg_catalog.pg_description dsc ON (c.oid=dsc.objoid AND a.attnum = "
            "dsc.objsubid)  LEFT JOIN pg_catalog.pg_class dc ON (dc.oid=dsc.classoid AND "
            "dc.relname='pg_class') LEFT JOIN pg_catalog.pg_namespace dn ON "
            "(dc.relnamespace=dn.oid AND dn.nspname='pg_catalog')  WHERE a.attnum > 0 AND NOT "
            "a.attisdropped";
        // An empty schema adds no condition, and tables of the same name in several schemas are
        // then listed together, kept apart by the sort on nspname.
        if (!SchemaPattern.empty()) sql += " AND n.nspname LIKE " + EscapeLiteral(SchemaPattern);
    } else {
        // Comments and default expressions are not read on this path, so the remarks and default
        // columns stay null.
        sql =
            "SELECT NULL::text AS nspname,c.relname,a.attname,a.atttypid,a.attnotnull,"
            "a.atttypmod,a.attlen,a.attnum,NULL AS adsrc,NULL AS description,''::text AS "
            "attidentity,''::text AS attgenerated FROM pg_class c, "
            "pg_attribute a  WHERE a.attrelid=c.oid AND a.attnum > 0 ";
    }
    // nspname, relname and attnum are output columns of both SELECTs, so one ORDER BY fits either.
    // Within a table the columns come in the order of their numbers.
    sql += " AND c.relname LIKE " + EscapeLiteral(PatternOrAll(TableNamePattern)) +
           " AND a.attname LIKE " + EscapeLiteral(PatternOrAll(ColumnNamePattern)) +
           " ORDER BY nspname,relname,attnum";

    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlColumns));
    IDsIdentifierConvertorPtr convertor = GetIdentifierConvertor();
    // Held in a local for the whole loop, because postgres below is a raw pointer to the same
    // object.
    const IDsConnectionPtr connection = RequireConnection();
    auto* postgres = dynamic_cast<IDsPostgreSQLConnection*>(connection.get());
    TCatalogQuery query(connection, sql);
    while (query->Next()) {
        // Neither value is const: the step for domains below may replace both, and it has to run
        // before the type name and the sizes are worked out from them.
        int32_t typeMod = query->GetIntByName("atttypmod");
        int32_t typeOid = query->GetIntByName("atttypid");
        // A column of a domain is of the domain's base type, with the
        // modifier the domain declares.
        if (postgres)
            typeOid = static_cast<int32_t>(postgres->BaseTypeOf(static_cast<TPGOid>(typeOid), typeMod));
        const std::string typeName = TypeNameOfTypeOid(typeOid);
        result->MoveToInsertRow();
        result->UpdateNull(1);
        CopyString(*query.Rows(), "nspname", *result, 2);
        CopyString(*query.Rows(), "relname", *result, 3);
        CopyString(*query.Rows(), "attname", *result, 4);
        result->UpdateInt(5, SQLTypeOfTypeOid(typeOid));
        result->UpdateString(6, typeName);
        int32_t columnSize;
        // The modifier of a character type is the declared length plus 4, so varchar(20) has 24
        // and gives 20. Without a declared length it is -1, and the size is given as 0.
        if (typeName == "bpchar" || typeName == "varchar") {
            columnSize = typeMod == -1 ? 0 : typeMod - 4;
            result->UpdateInt(7, columnSize);
        } else if (typeName == "numeric" || typeName == "decimal") {
            // Digits and scale in the modifier's halves, after the four the
            // server adds; a numeric declared without them (-1) tells none.
            const int32_t modifier = typeMod >= 4 ? typeMod - 4 : 0;
            // For numeric(10,2) the modifier is 655366. Less 4 that is 655362, or 10 * 65536 + 2,
            // so the upper half gives 10 digits and the lower half the scale 2. An undeclared
            // numeric was set to 0 above and gives 0 for both.
            columnSize = (modifier >> 16) & 0xFFFF;
            result->UpdateInt(7, columnSize);
            result->UpdateInt(9, modifier & 0xFFFF);
            result->UpdateInt(10, 10);
        } else if (typeName == "bit" || typeName == "varbit") {
            // Bit types store the declared length itself, without the extra 4: bit(8) has the
            // modifier 8.
            columnSize = typeMod;
            result->UpdateInt(7, columnSize);
            result->UpdateInt(10, 2);
        } else {
            // Other types report their storage length from the catalogue. PostgreSQL gives -1
            // there for types of variable length such as text, and the value is passed on
            // unchanged.
            columnSize = query->GetIntByName("attlen");
            result->UpdateInt(7, columnSize);
            result->UpdateInt(10, 2);
        }
        result->UpdateNull(8);
        // Nullability is written twice, as a word in column 18 and as a code in column 11. The two
        // must be changed together.
        if (query->GetBooleanByName("attnotnull")) {
            result->UpdateString(18, "NO");
            result->UpdateInt(11, 0);
        } else {
            result->UpdateString(18, "YES");
            result->UpdateInt(11, 1);
        }
        CopyString(*query.Rows(), "description", *result, 12);
        CopyString(*query.Rows(), "adsrc", *result, 13);
        result->UpdateNull(14);
        result->UpdateNull(15);
        // Repeats the size found in the branches above; each branch sets columnSize, so it always
        // has a value here.
        result->UpdateInt(16, columnSize);
        result->UpdateInt(17, query->GetIntByName("attnum"));
        result->UpdateNull(19);
        // Asked with the stored spelling, so that generated SQL can tell which names must be put
        // in quotes to be found again.
        result->UpdateBoolean(20, convertor->NeedsQuoting(query->GetStringByName("attname")));
        result->UpdateBoolean(21, true);
        // "a" marks an identity that is generated always, "s" a stored generated column. An
        // identity by default has "d" and stays writable, since a value given by the client is
        // accepted.
        const bool serverMade =
            query->GetStringByName("attidentity") == "a" || query->GetStringByName("attgenerated") == "s";
        // The three flags go together: a column made by the server is marked as not writable in 22
        // and 23 and as read-only in 24.
        result->UpdateBoolean(22, !serverMade);
        result->UpdateBoolean(23, !serverMade);
        result->UpdateBoolean(24, serverMade);
        result->InsertRow();
    }
    return result;
}

IDsResultSetPtr TDsPostgreSQLDatabaseMetadata::UncachedGetTypeInfo() {
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlTypeInfo));
    // There is no condition on the type, so the list also holds array types and the row types that
    // PostgreSQL keeps for tables.
    TCatalogQuery query(RequireConnection(), NewServer()
                                                 ? " SELECT typname FROM pg_catalog.pg_type "
                                                 : " SELECT typname FROM pg_type ");
    while (query->Next()) {
        const std::string name = query->GetString(1);
        result->MoveToInsertRow();
        result->UpdateString(1, name);
        // Only the name and this SQL type depend on the server's row. The values below are the
        // same for each type.
        result->UpdateInt(2, SQLTypeOfTypeName(name));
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

IDsResultSetPtr TDsPostgreSQLDatabaseMetadata::UncachedGetVersionColumns(const std::string&,
                                                                         const std::string&,
                                                                         const std::string&) {
    // Answers with one fixed row for any table, as the unnamed parameters show. ctid is the system
    // column that holds a row's physical place; PostgreSQL gives an updated row a new one, so it
    // can reveal that a row has changed.
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlVersionColumns));
    result->MoveToInsertRow();
    result->UpdateNull(1);
    result->UpdateString(2, "ctid");
    result->UpdateInt(3, SQLTypeOfTypeName("tid"));
    result->UpdateString(4, "tid");
    result->UpdateInt(8, 2);
    result->InsertRow();
    return result;
}

IDsResultSetPtr TDsPostgreSQLDatabaseMetadata::UncachedGetSequences(
    const std::string&, const std::string& SchemaPattern,
    const std::string& SequenceNamePattern) {
    // Goes to pg_catalog without a version test, so this listing needs a server with schemas.
    std::string sql =
        " SELECT nspname, relname FROM pg_catalog.pg_namespace n, pg_catalog.pg_class ct WHERE "
        "relkind = 'S' AND n.oid = ct.relnamespace";
    // The names are compared for equality, written as escaped literals.
    if (!SequenceNamePattern.empty()) sql += " AND relname = " + EscapeLiteral(SequenceNamePattern);
    if (!SchemaPattern.empty()) sql += " AND nspname = " + EscapeLiteral(SchemaPattern);
    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlSequences));
    TCatalogQuery query(RequireConnection(), sql);
    while (query->Next()) {
        result->MoveToInsertRow();
        result->UpdateNull(1);
        CopyString(*query.Rows(), "nspname", *result, 2);
        CopyString(*query.Rows(), "relname", *result, 3);
        result->InsertRow();
    }
    return result;
}

// Keys and indexes ------------------------------------------------------------

IDsResultSetPtr TDsPostgreSQLDatabaseMetadata::UncachedGetPrimaryKeys(const std::string&,
                                                                      const std::string& Schema,
                                                                      const std::string& Table) {
    // The parts that depend on schemas are collected in three strings and put into a common frame
    // below. Without schemas "where" stays empty, and the Schema argument has no effect.
    std::string select, from, where;
    if (NewServer()) {
        select = "SELECT NULL AS TABLE_CAT, n.nspname AS TABLE_SCHEM,";
        from = " FROM pg_catalog.pg_namespace n, pg_catalog.pg_class ct, pg_catalog.pg_class ci, "
               "pg_catalog.pg_attribute a, pg_catalog.pg_index i";
        where = " AND ct.relnamespace = n.oid";
        if (!Schema.empty()) where += " AND n.nspname = " + EscapeLiteral(Schema);
    } else {
        select = "SELECT NULL AS TABLE_CAT, NULL AS TABLE_SCHEM,";
        from = " FROM pg_class ct, pg_class ci, pg_attribute a, pg_index i";
    }
    // The attributes are those of the index relation (a.attrelid = ci.oid), not of the table.
    // KEY_SEQ is therefore the place within the key: for a key on (b, a), b has 1 and a has 2,
    // whatever their order in the table.
    std::string sql = select + " ct.relname AS TABLE_NAME, a.attname AS COLUMN_NAME," +
                      " a.attnum AS KEY_SEQ, ci.relname AS PK_NAME" + from +
                      " WHERE ct.oid=i.indrelid AND ci.oid=i.indexrelid" +
                      " AND a.attrelid=ci.oid AND i.indisprimary";
    // With an empty table name the keys of all tables in reach are returned, which is why the sort
    // begins with the table.
    if (!Table.empty()) sql += " AND ct.relname = " + EscapeLiteral(Table);
    // The lower-case names reach the upper-case aliases of the SELECT, because PostgreSQL folds
    // both when they are not quoted.
    sql += where + " ORDER BY table_name, pk_name, key_seq";
    return CopyQuery(mlPrimaryKeys, sql);
}

IDsResultSetPtr TDsPostgreSQLDatabaseMetadata::UncachedGetImportedKeys(const std::string& Catalog,
                                                                       const std::string& Schema,
                                                                       const std::string& Table) {
    // Empty names on the primary side mean "any", so this finds the keys that the given table
    // refers to. The exported keys below use the same query with the sides exchanged.
    return UncachedGetCrossReference("", "", "", Catalog, Schema, Table);
}

IDsResultSetPtr TDsPostgreSQLDatabaseMetadata::UncachedGetExportedKeys(const std::string& Catalog,
                                                                       const std::string& Schema,
                                                                       const std::string& Table) {
    return UncachedGetCrossReference(Catalog, Schema, Table, "", "", "");
}

IDsResultSetPtr TDsPostgreSQLDatabaseMetadata::UncachedGetCrossReference(
    const std::string&, const std::string& PrimarySchema, const std::string& PrimaryTable,
    const std::string&, const std::string& ForeignSchema, const std::string& ForeignTable) {
    // Both catalogue queries deliver the same 13 columns in the same order, and the loop reads
    // several of them by position. A column added to one must be added to the other at the same
    // place. c1 and n1 stand for the referenced table, c2 and n2 for the referring one.
    const bool newServer = NewServer();
    // Collected first because both statements take them. Each piece starts with AND, so the text
    // must follow a WHERE clause that already has a condition.
    std::string schemas;
    if (newServer) {
        if (!PrimarySchema.empty()) schemas += " AND n1.nspname = " + EscapeLiteral(PrimarySchema);
        if (!ForeignSchema.empty()) schemas += " AND n2.nspname = " + EscapeLiteral(ForeignSchema);
    }
    std::string sql;
    if (HaveServerVersion(9, 0)) {
        // The referential-integrity triggers carry no arguments from 9.0 on:
        // the same answer columns are read from the constraints, the
        // arguments written as the triggers once held them.
        sql =
            "SELECT n1.nspname as pnspname,n2.nspname as fnspname, c1.relname as prelname, "
            "c2.relname as frelname, con.conname AS tgconstrname, k.keyseq, ic.relname as "
            "fkeyname, con.condeferrable AS tgdeferrable, con.condeferred AS tginitdeferred, 0 "
            "AS tgnargs, con.conname || E'\\\\000' || c2.relname || E'\\\\000' || c1.relname || "
            "E'\\\\000UNSPECIFIED\\\\000' || (SELECT string_agg(fa.attname || E'\\\\000' || "
            "pa.attname, E'\\\\000' ORDER BY u.i) FROM unnest(con.conkey, con.confkey) WITH "
            "ORDINALITY AS u(fk, pk, i) JOIN pg_catalog.pg_attribute fa ON "
            "(fa.attrelid=con.conrelid AND fa.attnum=u.fk) JOIN pg_catalog.pg_attribute pa ON "
            "(pa.attrelid=con.confrelid AND pa.attnum=u.pk)) AS tgargs, 'RI_FKey_' || CASE "
            "con.confupdtype WHEN 'c' THEN 'cascade' WHEN 'r' THEN 'restrict' WHEN 'n' THEN "
            "'setnull' WHEN 'd' THEN 'setdefault' ELSE 'noaction' END || '_upd' as updaterule, "
            "'RI_FKey_' || CASE con.confdeltype WHEN 'c' THEN 'cascade' WHEN 'r' THEN 'restrict' "
            "WHEN 'n' THEN 'setnull' WHEN 'd' THEN 'setdefault' ELSE 'noaction' END || '_del' as "
            "deleterule FROM pg_catalog.pg_constraint con JOIN pg_catalog.pg_class c1 ON "
            "(c1.oid=con.confrelid) JOIN pg_catalog.pg_namespace n1 ON (n1.oid=c1.relnamespace) "
            "JOIN pg_catalog.pg_class c2 ON (c2.oid=con.conrelid) JOIN pg_catalog.pg_namespace "
            "n2 ON (n2.oid=c2.relnamespace) JOIN pg_catalog.pg_class ic ON (ic.oid=con.conindid) "
            "CROSS JOIN generate_series(1, array_length(con.conkey, 1)) AS k(keyseq) WHERE "
            "con.contype='f'" +
            schemas;
    } else {
        std::string select, from;
        if (newServer) {
            select = "SELECT DISTINCT n1.nspname as pnspname,n2.nspname as fnspname,";
            from =
                " FROM pg_catalog.pg_namespace n1 JOIN pg_catalog.pg_class c1 ON (c1.relnamespace "
                "= n1.oid) JOIN pg_catalog.pg_index i ON (c1.oid=i.indrelid) JOIN "
                "pg_catalog.pg_class ic ON (i.indexrelid=ic.oid) JOIN pg_catalog.pg_attribute a "
                "ON (ic.oid=a.attrelid), pg_catalog.pg_namespace n2 JOIN pg_catalog.pg_class c2 "
                "ON (c2.relnamespace=n2.oid), pg_catalog.pg_trigger t1 JOIN pg_catalog.pg_proc "
                "p1 ON (t1.tgfoid=p1.oid), pg_catalog.pg_trigger t2 JOIN pg_catalog.pg_proc p2 "
                "ON (t2.tgfoid=p2.oid)";
        } else {
            select = "SELECT DISTINCT NULL::text as pnspname, NULL::text as fnspname,";
            from =
                " FROM pg_class c1 JOIN pg_index i ON (c1.oid=i.indrelid) JOIN pg_class ic ON "
                "(i.indexrelid=ic.oid) JOIN pg_attribute a ON (ic.oid=a.attrelid), pg_class c2, "
                "pg_trigger t1 JOIN pg_proc p1 ON (t1.tgfoid=p1.oid), pg_trigger t2 JOIN pg_proc "
                "p2 ON (t2.tgfoid=p2.oid)";
        }
        // The referenced table has one trigger for updates (t1) and one for deletes (t2). The
        // first gives the constraint's name, its arguments and the update rule, the second gives
        // the delete rule. The backslashes in the patterns make the underscores literal, and the
        // part left open is the action word.
        sql = select + " c1.relname as prelname, c2.relname as frelname," +
              " t1.tgconstrname, a.attnum as keyseq, ic.relname as fkeyname," +
              " t1.tgdeferrable, t1.tginitdeferred, t1.tgnargs,t1.tgargs," +
              " p1.proname as updaterule, p2.proname as deleterule" + from +
              " WHERE (t1.tgrelid=c1.oid AND t1.tgisconstraint" +
              " AND t1.tgconstrrelid=c2.oid AND p1.proname" + " LIKE " +
              EscapeLiteral("RI\\_FKey\\_%\\_upd") + ") AND (t2.tgrelid=c1.oid" +
              " AND t2.tgisconstraint AND t2.tgconstrrelid=c2.oid " + " AND p2.proname LIKE " +
              EscapeLiteral("RI\\_FKey\\_%\\_del") + ") AND i.indisprimary" + schemas;
    }
    if (!PrimaryTable.empty()) sql += " AND c1.relname=" + EscapeLiteral(PrimaryTable);
    if (!ForeignTable.empty()) sql += " AND c2.relname=" + EscapeLiteral(ForeignTable);
    sql += " ORDER BY ";
    // Sorts by the side that varies: with a primary table given, by the tables that refer to it,
    // otherwise by the tables referred to. keyseq comes last so that the columns of a key follow
    // in order.
    if (!PrimaryTable.empty())
        sql += std::string(newServer ? "fnspname, " : "") + "frelname";
    else
        sql += std::string(newServer ? "pnspname, " : "") + "prelname";
    sql += ", keyseq";

    IDsVirtualResultSetPtr result = ConstructVirtualResultSet(MetadataColumnDefs(mlCrossReference));
    TCatalogQuery query(RequireConnection(), sql);
    TStringList arguments;
    std::string fkColumn, pkColumn;
    while (query->Next()) {
        result->MoveToInsertRow();
        CopyString(*query.Rows(), "pnspname", *result, 2);
        CopyString(*query.Rows(), "fnspname", *result, 6);
        CopyString(*query.Rows(), "prelname", *result, 3);
        CopyString(*query.Rows(), "frelname", *result, 7);
        // Positions 12 and 13 hold the function names for update and delete. When a name is empty,
        // its rule column in the answer is not written.
        const std::string updateRule = query->GetString(12);
        if (!updateRule.empty()) result->UpdateInt(10, ReferentialAction(updateRule));
        const std::string deleteRule = query->GetString(13);
        if (!deleteRule.empty()) result->UpdateInt(11, ReferentialAction(deleteRule));
        const std::string argumentText = query->GetString(11);
        arguments.Clear();
        // The separator is the four characters backslash, 0, 0, 0, the way the server shows a zero
        // byte in the trigger arguments. The text splits into the constraint name, the referring
        // table, the referenced table, the match type, and then pairs of referring and referenced
        // column.
        AppendSplitStringBySubstring(arguments, argumentText, "\\000");
        const int32_t keySeq = query->GetInt(6);
        // Four entries come before the pairs, and each pair takes two. keySeq 1 reads entries 4
        // and 5, and keySeq 2 reads (2 - 1) * 2 + 4 = 6 and 7.
        const int fkIndex = (keySeq - 1) * 2 + 4;
        // Reads a pair only when both its halves are in the list, so a short argument text does
        // not lead past the end.
        if (fkIndex + 1 < arguments.GetCount()) {
            fkColumn = arguments.Get(fkIndex);
            pkColumn = arguments.Get(fkIndex + 1);
        }
        result->UpdateString(8, fkColumn);
        result->UpdateString(4, pkColumn);
        result->UpdateString(9, IntToStr(keySeq));
        const std::string constraintName = arguments.GetCount() > 0 ? arguments.Get(0) : "";
        // A constraint without a name of its own is reported with its whole argument text, which
        // names the tables and columns and so still tells it from others.
        result->UpdateString(12, constraintName == "<unnamed>" ? argumentText : constraintName);
        // In spite of its alias, fkeyname is the name of the index on the referenced table that
        // the foreign key relies on.
        CopyString(*query.Rows(), "fkeyname", *result, 13);
        const bool deferrable = query->GetBoolean(8);
        const bool initiallyDeferred = query->GetBoolean(9);
        // Gives 5 for a constraint that is deferred from the start, 6 for one that can be deferred
        // but starts immediate, and 7 for one that cannot be deferred. The second flag has no
        // effect unless the first is set.
        result->UpdateInt(14, deferrable ? (initiallyDeferred ? 5 : 6) : 7);
        result->InsertRow();
    }
    return result;
}

IDsResultSetPtr TDsPostgreSQLDatabaseMetadata::UncachedGetIndexInfo(const std::string&,
                                                                    const std::string& Schema,
                                                                    const std::string& Table,
                                                                    bool Unique, bool) {
    // The frame is the same as for the primary keys, with pg_am added to learn the access method.
    // The last parameter has no name and does not influence the answer.
    std::string select, from, where;
    if (NewServer()) {
        select = "SELECT NULL AS TABLE_CAT, n.nspname AS TABLE_SCHEM,";
        from = " FROM pg_catalog.pg_namespace n, pg_catalog.pg_class ct, pg_catalog.pg_class ci, "
               "pg_catalog.pg_index i, pg_catalog.pg_attribute a, pg_catalog.pg_am am";
        where = " AND n.oid = ct.relnamespace";
        if (!Schema.empty()) where += " AND n.nspname = " + EscapeLiteral(Schema);
    } else {
        select = "SELECT NULL AS TABLE_CAT, NULL AS TABLE_SCHEM,";
        from = " FROM pg_class ct, pg_class ci, pg_index i, pg_attribute a, pg_am am";
    }
    // TYPE is 1 for an index by which the table was clustered, 2 for a hash index and 3 for
    // others; the clustered test comes first and wins. As the attributes are those of the index
    // relation, ORDINAL_POSITION counts within the index, with one row for each of its columns.
    std::string sql = select + " ct.relname AS TABLE_NAME, NOT i.indisunique" +
                      " AS NON_UNIQUE, NULL AS INDEX_QUALIFIER, ci.relname AS INDEX_NAME," +
                      " CASE i.indisclustered WHEN true THEN " + "1" +
                      " ELSE CASE am.amname WHEN 'hash' THEN " + "2" + " ELSE " + "3" +
                      " END END AS TYPE," + " a.attnum AS ORDINAL_POSITION, a.attname AS COLUMN_NAME," +
                      " NULL AS ASC_OR_DESC, ci.reltuples AS CARDINALITY," +
                      " ci.relpages AS PAGES, NULL AS FILTER_CONDITION" + from +
                      " WHERE ct.oid=i.indrelid AND ci.oid=i.indexrelid" +
                      " AND a.attrelid=ci.oid AND ci.relam=am.oid" + where +
                      " AND ct.relname = " + EscapeLiteral(Table);
    // Narrows the list to unique indexes only when asked; otherwise both kinds come, unique ones
    // first, as false sorts before true in NON_UNIQUE.
    if (Unique) sql += " AND i.indisunique";
    sql += " ORDER BY NON_UNIQUE, TYPE, INDEX_NAME, ORDINAL_POSITION";
    return CopyQuery(mlIndexInfo, sql);
}

// Privileges ------------------------------------------------------------------

namespace {

// One row of a privilege listing for each privilege letter of each
// access-control entry: the columns before Grantor that Key writes, then the
// owner as grantor, the grantee, the privilege and whether the grantee may
// grant it ("YES" for the owner).
void AddPrivilegeRows(const IDsVirtualResultSetPtr& Result, const std::vector<std::string>& Entries,
                      const std::string& Owner, int32_t Grantor,
                      const std::function<void(const IDsVirtualResultSetPtr&)>& Key) {
    // The caller's number for Grantor fixes four columns in a row. With 4, as for tables, owner,
    // grantee, privilege and grant flag go to columns 4 to 7; with 5, as for columns, they go to 5
    // to 8.
    for (const std::string& entry : Entries) {
        std::string grantee, privileges;
        // Passes over an entry without "=", among them the empty one that ParseAclList makes of an
        // empty array.
        if (!SplitAclEntry(entry, grantee, privileges)) continue;
        // "joe=rw/admin" becomes two rows, SELECT and UPDATE. An entry with no letters gives no
        // row.
        for (const char letter : privileges) {
            Result->MoveToInsertRow();
            // Key runs after the move to the insert row, as it writes into that row. It must fill
            // just the columns before Grantor.
            Key(Result);
            Result->UpdateString(Grantor, Owner);
            Result->UpdateString(Grantor + 1, grantee);
            Result->UpdateString(Grantor + 2, TDsPostgreSQLDatabaseMetadata::PrivilegeName(letter));
            Result->UpdateString(Grantor + 3, grantee == Owner ? "YES" : "NO");
            Result->InsertRow();
        }
    }
}

// The entries of an access-control list text, in their order.
std::vector<std::string> AclEntries(const std::string& AclText) {
    // A new list for each call, since ParseAclList appends and strips quotes over all it finds.
    // The copy into a vector lets the table listing sort the entries with the standard algorithms.
    TStringList entries;
    TDsPostgreSQLDatabaseMetadata::ParseAclList(entries, AclText);
    std::vector<std::string> list;
    for (int i = 0; i < entries.GetCount(); ++i) list.push_back(entries.Get(i));
    return list;
}

}  // namespace

IDsResultSetPtr TDsPostgreSQLDatabaseMetadata::UncachedGetTablePrivileges(
    const std::string&, const std::string& SchemaPattern, const std::string& TableNamePattern) {
    std::string sql;
    if (NewServer()) {
        sql = "SELECT n.nspname,c.relname,u.usename,c.relacl  FROM pg_catalog.pg_namespace n, "
              "pg_catalog.pg_class c, pg_catalog.pg_user u WHERE c.relnamespace = n.oid  AND "
              "u.usesysid = c.relowner AND c.relkind = 'r' ";
        if (!SchemaPattern.empty()) sql += " AND n.nspname LIKE " + EscapeLiteral(SchemaPattern);
    } else {
        sql = "SELECT NULL::text AS nspname,c.relname,u.usename,c.relacl  FROM pg_class c, "
              "pg_user u WHERE u.usesysid = c.relowner  AND c.relkind = 'r' ";
    }
    // Both queries deliver nspname, one of them as a constant null, so the sort and the loop serve
    // both.
    sql += " AND c.relname LIKE " + EscapeLiteral(PatternOrAll(TableNamePattern)) +
           " ORDER BY nspname, relname";

    IDsVirtualResultSetPtr result =
        ConstructVirtualResultSet(MetadataColumnDefs(mlTablePrivileges));
    TCatalogQuery query(RequireConnection(), sql);
    while (query->Next()) {
        const std::string schema = query->GetStringByName("nspname");
        // WasNull speaks of the value read last, so it has to be called before the next column is
        // fetched. A null schema must stay apart from an empty name, because it is written as null
        // below.
        const bool schemaNull = query->WasNull();
        const std::string table = query->GetStringByName("relname");
        const std::string owner = query->GetStringByName("usename");
        std::vector<std::string> sorted = AclEntries(query->GetStringByName("relacl"));
        // Sorts the entries without regard to case. An entry for PUBLIC begins with "=" and so
        // comes before those that begin with a letter. Entries that differ only in case keep the
        // order of the list.
        std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
            return LowerCase(a) < LowerCase(b);
        });
        AddPrivilegeRows(result, sorted, owner, 4, [&](const IDsVirtualResultSetPtr& row) {
            row->UpdateNull(1);
            if (schemaNull)
                row->UpdateNull(2);
            else
                row->UpdateString(2, schema);
            row->UpdateString(3, table);
        });
    }
    return result;
}

IDsResultSetPtr TDsPostgreSQLDatabaseMetadata::UncachedGetColumnPrivileges(
    const std::string&, const std::string& Schema, const std::string& Table,
    const std::string& ColumnNamePattern) {
    std::string sql;
    if (NewServer()) {
        // The privileges are those of the table (relacl), joined with its columns. Each column
        // therefore repeats the table's full list of entries.
        sql = "SELECT n.nspname,c.relname,u.usename,c.relacl,a.attname  FROM "
              "pg_catalog.pg_namespace n, pg_catalog.pg_class c, pg_catalog.pg_user u, "
              "pg_catalog.pg_attribute a  WHERE c.relnamespace = n.oid AND u.usesysid = "
              "c.relowner  AND c.oid = a.attrelid AND c.relkind = 'r' AND a.attnum > 0 AND NOT "
              "a.attisdropped";
        if (!Schema.empty()) sql += " AND n.nspname = " + EscapeLiteral(Schema);
    } else {
        sql = "SELECT NULL::text AS nspname,c.relname,u.usename,c.relacl,a.attname FROM pg_class "
              "c, pg_user u,pg_attribute a  WHERE u.usesysid = c.relowner AND c.oid = a.attrelid "
              " AND a.attnum > 0 AND c.relkind = 'r'";
    }
    // Only the column is matched as a pattern; schema and table are compared for equality, so
    // wildcards in them are taken literally.
    sql += " AND c.relname = " + EscapeLiteral(Table) + " AND a.attname LIKE " +
           EscapeLiteral(PatternOrAll(ColumnNamePattern)) + " ORDER BY attname";

    IDsVirtualResultSetPtr result =
        ConstructVirtualResultSet(MetadataColumnDefs(mlColumnPrivileges));
    TCatalogQuery query(RequireConnection(), sql);
    while (query->Next()) {
        const std::string column = query->GetStringByName("attname");
        const std::string owner = query->GetStringByName("usename");
        // The entries stay in the order of the access-control list; unlike the table listing, this
        // one does not sort them. The rows carry the schema and table from the arguments, not from
        // the query.
        AddPrivilegeRows(result, AclEntries(query->GetStringByName("relacl")), owner, 5,
                         [&](const IDsVirtualResultSetPtr& row) {
                             row->UpdateNull(1);
                             row->UpdateString(2, Schema);
                             row->UpdateString(3, Table);
                             row->UpdateString(4, column);
                         });
    }
    return result;
}

// Procedures ------------------------------------------------------------------

IDsResultSetPtr TDsPostgreSQLDatabaseMetadata::UncachedGetProcedures(
    const std::string&, const std::string& SchemaPattern, const std::string& ProcedureNamePattern) {
    // Worked out once, as both statements below use the same pattern.
    const std::string name = PatternOrAll(ProcedureNamePattern);
    std::string sql;
    if (NewServer()) {
        // The first literal is wrapped in std::string because two character pointers cannot be
        // added. The left joins keep functions without a description, whose REMARKS are then null.
        sql = std::string("SELECT NULL AS PROCEDURE_CAT, n.nspname AS PROCEDURE_SCHEM, p.proname AS "
              "PROCEDURE_NAME, NULL AS RESERVED1, NULL AS RESERVED2, NULL AS RESERVED3, "
              "d.description AS REMARKS, ") +
              "2" + " AS PROCEDURE_TYPE " +
              " FROM pg_catalog.pg_namespace n, pg_catalog.pg_proc p  " +
              " LEFT JOIN pg_catalog.pg_description d ON (p.oid=d.objoid) " +
              " LEFT JOIN pg_catalog.pg_class c ON (d.classoid=c.oid AND" +
              " c.relname='pg_proc') LEFT JOIN pg_catalog.pg_namespace pn ON" +
              " (c.relnamespace=pn.oid AND pn.nspname='pg_catalog') " +
              " WHERE p.pronamespace=n.oid";
        if (!SchemaPattern.empty()) sql += " AND n.nspname LIKE " + EscapeLiteral(SchemaPattern);
        sql += " AND p.proname LIKE " + EscapeLiteral(name) +
               " ORDER BY PROCEDURE_SCHEM, PROCEDURE_NAME";
    } else {
        sql = std::string("SELECT NULL AS PROCEDURE_CAT, NULL AS PROCEDURE_SCHEM, p.proname AS "
              "PROCEDURE_NAME, NULL AS RESERVED1, NULL AS RESERVED2, NULL AS RESERVED3, NULL AS "
              "REMARKS, ") +
              "2" + " AS PROCEDURE_TYPE" + " FROM pg_proc p WHERE p.proname LIKE " +
              EscapeLiteral(name) + " ORDER BY PROCEDURE_NAME";
    }
    return CopyQuery(mlProcedures, sql);
}

IDsResultSetPtr TDsPostgreSQLDatabaseMetadata::UncachedGetProcedureColumns(
    const std::string&, const std::string& SchemaPattern, const std::string& ProcedureNamePattern,
    const std::string&) {
    // One row comes back for each function, with its argument types packed into proargtypes. The
    // loop below unfolds it into a row for the return value, one for each argument, and one for
    // each attribute of a composite result.
    std::string sql;
    if (NewServer()) {
        sql = "SELECT n.nspname,p.proname,p.prorettype,p.proargtypes,t.typtype,t.typrelid FROM "
              "pg_catalog.pg_proc p, pg_catalog.pg_namespace n, pg_catalog.pg_type t WHERE "
              "p.pronamespace=n.oid AND p.prorettype=t.oid";
        // Schema and function name are patterns. The parameter for the column name is unnamed, so
        // all columns of a matching function are listed.
        if (!SchemaPattern.empty()) sql += " AND n.nspname LIKE " + EscapeLiteral(SchemaPattern);
        sql += " AND p.proname LIKE " + EscapeLiteral(PatternOrAll(ProcedureNamePattern)) +
               " ORDER BY n.nspname, p.proname";
    } else {
        sql = "SELECT NULL AS nspname,p.proname,p.prorettype,p.proargtypes,t.typtype,t.typrelid "
              "FROM pg_proc p, pg_type t WHERE p.prorettype=t.oid AND p.proname LIKE " +
              EscapeLiteral(PatternOrAll(ProcedureNamePattern)) + " ORDER BY p.proname";
    }

    IDsVirtualResultSetPtr result =
        ConstructVirtualResultSet(MetadataColumnDefs(mlProcedureColumns));
    TCatalogQuery query(RequireConnection(), sql);
    while (query->Next()) {
        const std::string schema = query->GetStringByName("nspname");
        const bool schemaNull = query->WasNull();
        const std::string procedure = query->GetStringByName("proname");
        // Writes one finished row, and holds the shared columns so that the three kinds of rows
        // below cannot drift apart. It captures by reference the schema and procedure of the
        // current pass, and so is made anew in each pass.
        auto addRow = [&](const std::string& ColumnName, int32_t ColumnType, int32_t TypeOid) {
            result->MoveToInsertRow();
            result->UpdateNull(1);
            if (schemaNull)
                result->UpdateNull(2);
            else
                result->UpdateString(2, schema);
            result->UpdateString(3, procedure);
            result->UpdateString(4, ColumnName);
            result->UpdateInt(5, ColumnType);
            // The OID is looked up both for the SQL type here and for the type name in the next
            // column. A name the connection cannot be asked for ends the listing with an
            // exception.
            result->UpdateInt(6, SQLTypeOfTypeOid(TypeOid));
            result->UpdateString(7, TypeNameOfTypeOid(TypeOid));
            result->UpdateInt(12, 2);
            result->InsertRow();
        };
        const int32_t returnType = query->GetIntByName("prorettype");
        const std::string kind = query->GetStringByName("typtype");
        const std::string typeRelation = query->GetStringByName("typrelid");
        TStringList argumentTypes;
        // proargtypes is an oidvector, shown as numbers with blanks between them. "23 25" gives
        // two entries, and a function without arguments is expected to give none.
        SplitStringInto(argumentTypes, query->GetStringByName("proargtypes"), "\n\r\t ");
        // A composite type ("c") is described by its attributes below, so the row "returnValue" is
        // written only for the other kinds.
        if (kind != "c") addRow("returnValue", 4, returnType);
        // The arguments are named by their position, counted from zero: the types "23 25" give the
        // rows "$0" and "$1". A piece that is not a number is passed on as OID 0.
        for (int i = 0; i < argumentTypes.GetCount(); ++i)
            addRow("$" + IntToStr(i), 1, StrToIntDef(argumentTypes.Get(i), 0));
        // typrelid points to the pg_class entry that belongs to the composite type, and the
        // attributes of that relation are the fields of the result. They come in the order of
        // their numbers and are marked 5, apart from the 4 of a return value and the 1 of an
        // argument.
        if (kind == "c") {
            TCatalogQuery attributes(
                RequireConnection(),
                Format("SELECT a.attname,a.atttypid FROM pg_catalog.pg_attribute a WHERE "
                       "a.attrelid=%d ORDER BY a.attnum",
                       StrToIntDef(typeRelation, 0)));
            while (attributes->Next())
                addRow(attributes->GetStringByName("attname"), 5,
                       attributes->GetIntByName("atttypid"));
        }
    }
    return result;
}
