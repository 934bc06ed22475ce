/*
 * Finds a DB-Library client library, resolves its functions by name and gathers what it reports
 * through callbacks. Load opens the library, decides whose lists receive the reports, fills the
 * function table, starts the library and only then installs the callbacks. From there each
 * callback appends to the lists of its loader, which stay filled until someone reads and clears
 * them. FreeNativeLibrary undoes these steps in reverse and must run while the library is still
 * mapped. The two concrete loaders differ in their name list, environment variable, style flag and
 * callback pair.
 */
#include "dbc/drivers/dblib/DsPlainDBLib.h"

#include "rtl/SysUtils.h"

using namespace dblib;

namespace {

// Feeds only the list that EntryPoints() returns. The functions the driver calls are bound
// separately in Load, so a name added here does not become callable through API(), and
// dbcoltypeinfo is bound there without being listed here. Logins are freed with dbloginfree in
// this list.
const std::vector<const char*> SybaseEntryPoints = {
    "db12hour", "dberrhandle", "dbmsghandle", "abort_xact", "build_xact_string", "close_commit",
    "commit_xact", "open_commit", "remove_xact", "scan_xact", "start_xact", "stat_xact",
    "bcp_batch", "bcp_bind", "bcp_colfmt", "bcp_collen", "bcp_colptr", "bcp_columns",
    "bcp_control", "bcp_done", "bcp_exec", "bcp_init", "bcp_moretext", "bcp_readfmt",
    "bcp_sendrow", "bcp_writefmt", "dbadata", "dbadlen", "dbaltbind", "dbaltcolid", "dbaltlen",
    "dbaltop", "dbalttype", "dbaltutype", "dbanullbind", "dbbind", "dbbylist", "dbcancel",
    "dbcanquery", "dbchange", "dbclose", "dbclrbuf", "dbclropt", "dbcmd", "dbcmdrow",
    "dbcolbrowse", "dbcollen", "dbcolname", "dbcolsource", "dbcoltype", "dbcolutype",
    "dbconvert", "dbcount", "dbcurcmd", "dbcurrow", "dbcursor", "dbcursorbind",
    "dbcursorclose", "dbcursorcolinfo", "dbcursorfetch", "dbcursorinfo", "dbcursoropen",
    "dbdata", "dbdatecrack", "dbdatlen", "dbdead", "dbexit", "dbfcmd", "dbfirstrow",
    "dbfreebuf", "dbloginfree", "dbfreequal", "dbgetchar", "dbgetmaxprocs", "dbgetoff",
    "dbgetpacket", "dbgetrow", "dbgetuserdata", "dbhasretstat", "dbinit", "dbisavail",
    "dbisopt", "dblastrow", "dblogin", "dbmorecmds", "dbmoretext", "dbname", "dbnextrow",
    "dbnullbind", "dbnumalts", "dbnumcols", "dbnumcompute", "dbnumorders", "dbnumrets",
    "dbopen", "dbordercol", "dbprhead", "dbprrow", "dbprtype", "dbqual", "dbreadtext",
    "dbresults", "dbretdata", "dbretlen", "dbretname", "dbretstatus", "dbrettype", "dbrows",
    "dbrowtype", "dbrpcinit", "dbrpcparam", "dbrpcsend", "dbrpwclr", "dbsetavail",
    "dbsetmaxprocs", "dbsetlname", "dbsetlogintime", "dbsetnull", "dbsetopt", "dbsettime",
    "dbsetuserdata", "dbsqlexec", "dbsqlok", "dbsqlsend", "dbstrcpy", "dbstrlen",
    "dbtabbrowse", "dbtabcount", "dbtabname", "dbtabsource", "dbtsnewlen", "dbtsnewval",
    "dbtsput", "dbtxptr", "dbtxtimestamp", "dbtxtsnewval", "dbtxtsput", "dbuse", "dbvarylen",
    "dbwillconvert", "dbwritetext"};

// Differs from the Sybase list in, among others, dbfreelogin instead of dbloginfree, and in the
// additional dbwinexit and dbrpcexec. A listed name may be missing from the library that is really
// loaded; its address is then null.
const std::vector<const char*> MSSqlEntryPoints = {
    "dberrhandle", "dbmsghandle", "dbprocerrhandle", "dbprocmsghandle", "abort_xact",
    "build_xact_string", "close_commit", "commit_xact", "open_commit", "remove_xact",
    "scan_xact", "start_xact", "stat_xact", "bcp_batch", "bcp_bind", "bcp_colfmt",
    "bcp_collen", "bcp_colptr", "bcp_columns", "bcp_control", "bcp_done", "bcp_exec",
    "bcp_init", "bcp_moretext", "bcp_readfmt", "bcp_sendrow", "bcp_setl", "bcp_writefmt",
    "dbadata", "dbadlen", "dbaltbind", "dbaltcolid", "dbaltlen", "dbaltop", "dbalttype",
    "dbaltutype", "dbanullbind", "dbbind", "dbbylist", "dbcancel", "dbcanquery", "dbchange",
    "dbclose", "dbclrbuf", "dbclropt", "dbcmd", "dbcmdrow", "dbcolbrowse", "dbcolinfo",
    "dbcollen", "dbcolname", "dbcolsource", "dbcoltype", "dbcolutype", "dbconvert", "dbcount",
    "dbcurcmd", "dbcurrow", "dbcursor", "dbcursorbind", "dbcursorclose", "dbcursorcolinfo",
    "dbcursorfetch", "dbcursorfetchex", "dbcursorinfo", "dbcursorinfoex", "dbcursoropen",
    "dbdata", "dbdataready", "dbdatecrack", "dbdatlen", "dbdead", "dbexit", "dbwinexit",
    "dbenlisttrans", "dbenlistxatrans", "dbfcmd", "dbfirstrow", "dbfreebuf", "dbfreelogin",
    "dbfreequal", "dbgetchar", "dbgetmaxprocs", "dbgetoff", "dbgetpacket", "dbgetrow",
    "dbgettime", "dbgetuserdata", "dbhasretstat", "dbinit", "dbisavail", "dbiscount",
    "dbisopt", "dblastrow", "dblogin", "dbmorecmds", "dbmoretext", "dbname", "dbnextrow",
    "dbnullbind", "dbnumalts", "dbnumcols", "dbnumcompute", "dbnumorders", "dbnumrets",
    "dbopen", "dbordercol", "dbprocinfo", "dbprhead", "dbprrow", "dbprtype", "dbqual",
    "dbreadtext", "dbresults", "dbretdata", "dbretlen", "dbretname", "dbretstatus",
    "dbrettype", "dbrows", "dbrowtype", "dbrpcinit", "dbrpcparam", "dbrpcsend", "dbrpcexec",
    "dbrpwclr", "dbserverenum", "dbsetavail", "dbsetmaxprocs", "dbsetlname",
    "dbsetlogintime", "dbsetlpacket", "dbsetnull", "dbsetopt", "dbsettime", "dbsetuserdata",
    "dbsqlexec", "dbsqlok", "dbsqlsend", "dbstrcpy", "dbstrlen", "dbtabbrowse", "dbtabcount",
    "dbtabname", "dbtabsource", "dbtsnewlen", "dbtsnewval", "dbtsput", "dbtxptr",
    "dbtxtimestamp", "dbtxtsnewval", "dbtxtsput", "dbuse", "dbvarylen", "dbwillconvert",
    "dbwritetext", "dbupdatetext"};

// The file names of a loader: the environment's choice first.
TStringDynArray Locations(const char* Variable) {
    // The order is the order of preference. With the variable set to "my.so" the result is
    // "my.so", "libsybdb.so.5"; unset or empty, it is the default name alone.
    TStringDynArray names;
    const std::string chosen = GetEnvironmentVariable(Variable);
    if (!chosen.empty()) names.push_back(chosen);
    names.push_back("libsybdb.so.5");
    return names;
}

// Building a std::string from a null pointer is undefined, so an absent text becomes an empty one.
// The copy also keeps the report readable after the library reuses its buffer.
std::string Copy(const char* Text) { return Text ? std::string(Text) : std::string(); }

// The handlers of one loader: they append to that loader's lists and never
// raise.
template <TDsDBLibNativeLibraryLoader& (*Loader)()>
int CollectError(DBPROCESS* Proc, int Severity, int DbErr, int OsErr, char* DbErrStr,
                 char* OsErrStr) {
    // The library calls this from its own C code, and an exception must not unwind through those
    // frames.
    try {
        Loader().Errors().push_back({Proc, Severity, DbErr, OsErr, Copy(DbErrStr), Copy(OsErrStr)});
    } catch (...) {
        // Out of memory: the error is lost, the library goes on.
    }
    // INT_CANCEL makes the failing library call return with a failure instead of ending the
    // process, so the caller can go on to CheckError.
    return INT_CANCEL;
}

// The callback signature has no room for a user pointer, so the loader is fixed at compile time as
// a template argument. Messages of every severity are stored here; CheckError does the filtering.
template <TDsDBLibNativeLibraryLoader& (*Loader)()>
int CollectMessage(DBPROCESS* Proc, DBINT MsgNo, int MsgState, int Severity, char* MsgText,
                   char* SrvName, char* ProcName, int Line) {
    try {
        Loader().Messages().push_back({Proc, MsgNo, MsgState, Severity, Copy(MsgText),
                                     Copy(SrvName), Copy(ProcName), static_cast<uint16_t>(Line)});
    } catch (...) {
    }
    return 0;
}

// The template argument must be a function returning exactly the base class reference, which
// SybaseLoader and MSSqlLoader do not, hence these two wrappers.
TDsDBLibNativeLibraryLoader& SybaseBase() { return SybaseLoader(); }
TDsDBLibNativeLibraryLoader& MSSqlBase() { return MSSqlLoader(); }

}  // namespace

// ---------------------------------------------------------------------------

TDsDBLibNativeLibraryLoader::TDsDBLibNativeLibraryLoader(const TStringDynArray& Locations,
                                                         std::vector<const char*> EntryPoints,
                                                         bool MSStyle)
    : TDsNativeLibraryLoader(Locations), FMSStyle(MSStyle), FNames(std::move(EntryPoints)) {}

TDsDBLibNativeLibraryLoader::~TDsDBLibNativeLibraryLoader() = default;

// The order matters: the handle must exist before owners are compared and addresses looked up, and
// the list owner must be settled before the callbacks can fire.
bool TDsDBLibNativeLibraryLoader::Load() {
    const bool result = TDsNativeLibraryLoader::Load();
    // Starts again from its own lists, since a reload may bring in a different library than last
    // time.
    FListOwner = this;
    // Equal handles mean both loaders opened the same library. If the Sybase loader came first it
    // owns its lists, and the MS loader then takes over that owner, so whichever callback was
    // installed last still writes to the one shared place. Copying the other's owner, not the
    // other itself, keeps the link one step long.
    for (TDsDBLibNativeLibraryLoader* other :
         {static_cast<TDsDBLibNativeLibraryLoader*>(&SybaseLoader()),
          static_cast<TDsDBLibNativeLibraryLoader*>(&MSSqlLoader())})
        if (other != this && other->GetLoaded() && other->GetHandle() == GetHandle())
            FListOwner = other->FListOwner;
    FBound.clear();
    for (const char* name : FNames) FBound.emplace_back(name, GetAddress(name));
    // Cleared first, so no address of an earlier load survives.
    TDBLibAPI& e = FAPI;
    e = {};
// The macro uses the field name as the symbol name too, so a field of TDBLibAPI must be spelled
// exactly like the library's function.
#define QV_BIND(name) BindAddress(e.name, #name)
    QV_BIND(dbinit);
    QV_BIND(dberrhandle);
    QV_BIND(dbmsghandle);
    QV_BIND(dbexit);
    QV_BIND(dbwinexit);
    QV_BIND(dbdead);
    QV_BIND(dblogin);
    QV_BIND(dbloginfree);
    QV_BIND(dbfreelogin);
    QV_BIND(dbsetlogintime);
    QV_BIND(dbsetlname);
    QV_BIND(dbsetmaxprocs);
    QV_BIND(dbopen);
    QV_BIND(dbcancel);
    QV_BIND(dbcmd);
    QV_BIND(dbsqlexec);
    QV_BIND(dbresults);
    QV_BIND(dbcanquery);
    QV_BIND(dbmorecmds);
    QV_BIND(dbuse);
    QV_BIND(dbsetopt);
    QV_BIND(dbclose);
    QV_BIND(dbname);
    QV_BIND(dbcmdrow);
    QV_BIND(dbnumcols);
    QV_BIND(dbcolname);
    QV_BIND(dbcoltype);
    QV_BIND(dbcollen);
    QV_BIND(dbcoltypeinfo);
    QV_BIND(dbdata);
    QV_BIND(dbdatlen);
    QV_BIND(dbconvert);
    QV_BIND(dbnextrow);
    QV_BIND(dbgetrow);
    QV_BIND(dbcount);
    QV_BIND(dbrpcinit);
    QV_BIND(dbrpcparam);
    QV_BIND(dbrpcsend);
    QV_BIND(dbrpcexec);
    QV_BIND(dbsqlok);
    QV_BIND(dbretstatus);
    QV_BIND(dbhasretstat);
    QV_BIND(dbretname);
    QV_BIND(dbretdata);
    QV_BIND(dbretlen);
    QV_BIND(dbrettype);
#undef QV_BIND
    // Same symbol as dbsetopt, held a second time under the three-parameter signature; dbSetOpt
    // picks the one that fits the library.
    BindAddress(e.dbsetopt3, "dbsetopt");
    if (e.dbinit) e.dbinit();
    // Installing a handler returns the one it replaces, which is kept so that FreeNativeLibrary
    // can put it back.
    if (e.dberrhandle) FPreviousErrorHandler = e.dberrhandle(ErrorHandler());
    if (e.dbmsghandle) FPreviousMessageHandler = e.dbmsghandle(MessageHandler());
    FStarted = true;
    return result;
}

void TDsDBLibNativeLibraryLoader::FreeNativeLibrary() {
    // A second call, or one without a completed Load, skips the shutdown because FStarted is
    // false.
    if (FStarted && GetLoaded()) {
        // The old handlers go back before the exit calls, so reports made during shutdown no
        // longer reach this loader's lists.
        if (FAPI.dberrhandle) FAPI.dberrhandle(FPreviousErrorHandler);
        if (FAPI.dbmsghandle) FAPI.dbmsghandle(FPreviousMessageHandler);
        if (FMSStyle && FAPI.dbwinexit) FAPI.dbwinexit();
        if (FAPI.dbexit) FAPI.dbexit();
    }
    FStarted = false;
    // The addresses are about to become invalid, so they are dropped before the library is
    // released.
    FAPI = {};
    TDsNativeLibraryLoader::FreeNativeLibrary();
}

const TDBLibNumbering& TDsDBLibNativeLibraryLoader::Numbering() const {
    // Judged by what the library exports, not by FMSStyle: an MS loader that opened a library with
    // dbloginfree gets the Sybase numbers. With nothing loaded both pointers are null and the
    // Sybase table is returned.
    if (!FAPI.dbloginfree && FAPI.dbfreelogin) return MSSqlNumbering;
    return SybaseNumbering;
}

// ---------------------------------------------------------------------------

TDsSybaseNativeLibraryLoader::TDsSybaseNativeLibraryLoader(const TStringDynArray& Locations)
    : TDsDBLibNativeLibraryLoader(Locations, SybaseEntryPoints, false) {}

// Frees here because FAPI and the saved handlers are gone by the time the root class's destructor
// runs.
TDsSybaseNativeLibraryLoader::~TDsSybaseNativeLibraryLoader() {
    if (GetLoaded()) FreeNativeLibrary();
}

EHANDLEFUNC TDsSybaseNativeLibraryLoader::ErrorHandler() const {
    return &CollectError<SybaseBase>;
}
MHANDLEFUNC TDsSybaseNativeLibraryLoader::MessageHandler() const {
    return &CollectMessage<SybaseBase>;
}

TDsMSSqlNativeLibraryLoader::TDsMSSqlNativeLibraryLoader(const TStringDynArray& Locations)
    : TDsDBLibNativeLibraryLoader(Locations, MSSqlEntryPoints, true) {}

TDsMSSqlNativeLibraryLoader::~TDsMSSqlNativeLibraryLoader() {
    if (GetLoaded()) FreeNativeLibrary();
}

EHANDLEFUNC TDsMSSqlNativeLibraryLoader::ErrorHandler() const { return &CollectError<MSSqlBase>; }
MHANDLEFUNC TDsMSSqlNativeLibraryLoader::MessageHandler() const {
    return &CollectMessage<MSSqlBase>;
}

// The environment variable is read once, when the first call constructs the loader; changing it
// afterwards has no effect.
TDsSybaseNativeLibraryLoader& SybaseLoader() {
    static TDsSybaseNativeLibraryLoader loader(Locations("QUORVIA_SYBDB_LIBRARY"));
    return loader;
}

TDsMSSqlNativeLibraryLoader& MSSqlLoader() {
    static TDsMSSqlNativeLibraryLoader loader(Locations("QUORVIA_MSDBLIB_LIBRARY"));
    return loader;
}
