/*
 * Turns the driver's method calls into calls through the function table of a shared library
 * loader, and hides the differences between the two library styles. Initialize has to come first,
 * since the table is empty until the library is loaded. The wrappers hand back the library's own
 * results and do not look at its reports; CheckError does that, raising whatever has been
 * collected since the last check. The concrete drivers at the end choose the loader and the login
 * items that only one style supports.
 */
#include "dbc/drivers/dblib/DsPlainDBLibDriver.h"

#include "dbc/DsDbcIntfs.h"
#include "dbc/DsPlainEntryPoint.h"

using namespace dblib;

// Passes the pointer through RequireEntryPoint together with its name before it is called, as the
// pointer is null where the library lacks the function. Optional functions are tested directly
// instead.
#define QV_CALL(name) RequireEntryPoint(API().name, #name)

// The loader is shared by the whole process, so a further driver object finds the library already
// loaded.
void TDsDBLibPlainDriverBase::Initialize() { Loader().LoadIfNeeded(); }

// Takes all reports in the loader's lists, whichever dbProc they carry, and leaves both lists
// empty. For example, an error 20018 together with a message 208 of severity 16 raises one
// exception with code 208 and both texts, the error's first.
void TDsDBLibPlainDriverBase::CheckError() {
    TDsDBLibNativeLibraryLoader& loader = Loader();
    if (loader.Errors().empty() && loader.Messages().empty()) return;
    std::string text;
    int32_t code = 0;
    for (const TDBLibError& e : loader.Errors()) {
        // The separators are added even when both texts are empty, so an error is enough to make
        // the text non-empty and raise the exception.
        text += e.DbErrStr + " " + e.OsErrStr + " \r";
        if (code == 0) code = e.DbErr;
    }
    int32_t messageCode = 0;
    for (const TDBLibMessage& m : loader.Messages())
        if (m.Severity > 1) {
            text += m.MsgText + " \r";
            if (messageCode == 0) messageCode = m.MsgNo;
        }
    // Emptied before the throw, or the next check would raise the same reports again.
    loader.Errors().clear();
    loader.Messages().clear();
    // A server message's number is preferred to the library's error number, and within each list
    // the first nonzero one counts.
    if (messageCode != 0) code = messageCode;
    if (!text.empty()) throw EDsSQLException(code, text);
}

bool TDsDBLibPlainDriverBase::dbDead(PDBPROCESS dbProc) { return QV_CALL(dbdead)(dbProc) != 0; }
PLOGINREC TDsDBLibPlainDriverBase::dbLogin() { return QV_CALL(dblogin)(); }

// The two styles name this function differently. When neither exists, the dbfreelogin branch is
// the one that goes through the entry point check.
void TDsDBLibPlainDriverBase::dbLoginFree(PLOGINREC Login) {
    if (API().dbloginfree) API().dbloginfree(Login);
    else QV_CALL(dbfreelogin)(Login);
}

int TDsDBLibPlainDriverBase::dbSetLoginTime(int Seconds) {
    return QV_CALL(dbsetlogintime)(Seconds);
}

int TDsDBLibPlainDriverBase::dbsetlname(PLOGINREC Login, const char* Value, int Item) {
    return QV_CALL(dbsetlname)(Login, Value, Item);
}

// An item number of 0 marks an item that the loaded library's numbering does not have; the library
// is not called and the result is 0.
int TDsDBLibPlainDriverBase::SetItem(PLOGINREC Login, const char* Value, int Item) {
    if (Item == 0) return 0;
    return dbsetlname(Login, Value, Item);
}

// This and the following login setters differ only in the item number, which must come from
// Numbering() because the styles number their items differently. They act on a login record, so
// they have to run before dbOpen uses it.
int TDsDBLibPlainDriverBase::dbSetLHost(PLOGINREC Login, const char* HostName) {
    return SetItem(Login, HostName, Numbering().HostItem);
}
int TDsDBLibPlainDriverBase::dbSetLUser(PLOGINREC Login, const char* UserName) {
    return SetItem(Login, UserName, Numbering().UserItem);
}
int TDsDBLibPlainDriverBase::dbSetLPwd(PLOGINREC Login, const char* Password) {
    return SetItem(Login, Password, Numbering().PasswordItem);
}
int TDsDBLibPlainDriverBase::dbSetLApp(PLOGINREC Login, const char* AppName) {
    return SetItem(Login, AppName, Numbering().AppItem);
}
int TDsDBLibPlainDriverBase::dbSetLNatLang(PLOGINREC Login, const char* Language) {
    return SetItem(Login, Language, Numbering().LanguageItem);
}
int TDsDBLibPlainDriverBase::dbSetMaxprocs(int Count) { return QV_CALL(dbsetmaxprocs)(Count); }

PDBPROCESS TDsDBLibPlainDriverBase::dbOpen(PLOGINREC Login, const char* Host) {
    return QV_CALL(dbopen)(Login, Host);
}
int TDsDBLibPlainDriverBase::dbCancel(PDBPROCESS dbProc) { return QV_CALL(dbcancel)(dbProc); }
int TDsDBLibPlainDriverBase::dbCmd(PDBPROCESS dbProc, const char* Cmd) {
    return QV_CALL(dbcmd)(dbProc, Cmd);
}
int TDsDBLibPlainDriverBase::dbSqlExec(PDBPROCESS dbProc) { return QV_CALL(dbsqlexec)(dbProc); }
int TDsDBLibPlainDriverBase::dbResults(PDBPROCESS dbProc) { return QV_CALL(dbresults)(dbProc); }
int TDsDBLibPlainDriverBase::dbCanQuery(PDBPROCESS dbProc) {
    return QV_CALL(dbcanquery)(dbProc);
}
int TDsDBLibPlainDriverBase::dbMoreCmds(PDBPROCESS dbProc) {
    return QV_CALL(dbmorecmds)(dbProc);
}
int TDsDBLibPlainDriverBase::dbUse(PDBPROCESS dbProc, const char* DbName) {
    return QV_CALL(dbuse)(dbProc, DbName);
}

int TDsDBLibPlainDriverBase::dbSetOpt(PDBPROCESS dbProc, int Option, const char* Char_Param,
                                      int Int_Param) {
    // Numbering() returns a reference to one of two tables, so comparing addresses tells the
    // style. The MS form has three parameters and Int_Param is dropped; calling the function
    // through the wrong signature would be undefined behaviour.
    if (&Numbering() == &MSSqlNumbering) return QV_CALL(dbsetopt3)(dbProc, Option, Char_Param);
    return QV_CALL(dbsetopt)(dbProc, Option, Char_Param, Int_Param);
}

void TDsDBLibPlainDriverBase::dbClose(PDBPROCESS dbProc) { QV_CALL(dbclose)(dbProc); }
const char* TDsDBLibPlainDriverBase::dbName(PDBPROCESS dbProc) { return QV_CALL(dbname)(dbProc); }
int TDsDBLibPlainDriverBase::dbCmdRow(PDBPROCESS dbProc) { return QV_CALL(dbcmdrow)(dbProc); }
int TDsDBLibPlainDriverBase::dbNumCols(PDBPROCESS dbProc) { return QV_CALL(dbnumcols)(dbProc); }
const char* TDsDBLibPlainDriverBase::dbColName(PDBPROCESS dbProc, int Column) {
    return QV_CALL(dbcolname)(dbProc, Column);
}
int TDsDBLibPlainDriverBase::dbColType(PDBPROCESS dbProc, int Column) {
    return QV_CALL(dbcoltype)(dbProc, Column);
}
int32_t TDsDBLibPlainDriverBase::dbColLen(PDBPROCESS dbProc, int Column) {
    return QV_CALL(dbcollen)(dbProc, Column);
}
bool TDsDBLibPlainDriverBase::dbColTypeInfo(PDBPROCESS dbProc, int Column, int32_t& Precision, int32_t& Scale) {
    // An optional function, so its absence is not an error. On false, Precision and Scale keep the
    // values the caller put in.
    const DBTYPEINFO* info = API().dbcoltypeinfo ? API().dbcoltypeinfo(dbProc, Column) : nullptr;
    if (!info) return false;
    Precision = info->precision;
    Scale = info->scale;
    return true;
}
// The pointer leads into the library's own row buffer, so the bytes must be used or copied before
// the next row is fetched. It is null for an SQL NULL, and dbDatLen gives the length, as the data
// has no terminator.
const uint8_t* TDsDBLibPlainDriverBase::dbData(PDBPROCESS dbProc, int Column) {
    return QV_CALL(dbdata)(dbProc, Column);
}
int32_t TDsDBLibPlainDriverBase::dbDatLen(PDBPROCESS dbProc, int Column) {
    return QV_CALL(dbdatlen)(dbProc, Column);
}
int32_t TDsDBLibPlainDriverBase::dbConvert(PDBPROCESS dbProc, int SrcType, const uint8_t* Src,
                                           int32_t SrcLen, int DestType, uint8_t* Dest,
                                           int32_t DestLen) {
    return QV_CALL(dbconvert)(dbProc, SrcType, Src, SrcLen, DestType, Dest, DestLen);
}
int TDsDBLibPlainDriverBase::dbNextRow(PDBPROCESS dbProc) { return QV_CALL(dbnextrow)(dbProc); }
int TDsDBLibPlainDriverBase::dbGetRow(PDBPROCESS dbProc, int32_t Row) {
    return QV_CALL(dbgetrow)(dbProc, Row);
}
int32_t TDsDBLibPlainDriverBase::dbCount(PDBPROCESS dbProc) { return QV_CALL(dbcount)(dbProc); }
int TDsDBLibPlainDriverBase::dbRpcInit(PDBPROCESS dbProc, const char* RpcName, int16_t Options) {
    return QV_CALL(dbrpcinit)(dbProc, RpcName, Options);
}
int TDsDBLibPlainDriverBase::dbRpcParam(PDBPROCESS dbProc, const char* ParamName, uint8_t Status,
                                        int Type, int32_t MaxLen, int32_t DataLen,
                                        const uint8_t* Value) {
    return QV_CALL(dbrpcparam)(dbProc, ParamName, Status, Type, MaxLen, DataLen, Value);
}
int TDsDBLibPlainDriverBase::dbRpcSend(PDBPROCESS dbProc) { return QV_CALL(dbrpcsend)(dbProc); }

// Uses dbrpcexec where the library has it. Otherwise the same effect takes two steps: dbrpcsend
// sends the call and dbsqlok waits for the server's answer. A failed send is returned at once,
// since there would be no answer to wait for.
int TDsDBLibPlainDriverBase::dbRpcExec(PDBPROCESS dbProc) {
    if (API().dbrpcexec) return API().dbrpcexec(dbProc);
    const int sent = QV_CALL(dbrpcsend)(dbProc);
    if (sent != SUCCEED) return sent;
    return QV_CALL(dbsqlok)(dbProc);
}

int32_t TDsDBLibPlainDriverBase::dbRetStatus(PDBPROCESS dbProc) {
    return QV_CALL(dbretstatus)(dbProc);
}
bool TDsDBLibPlainDriverBase::dbHasRetStat(PDBPROCESS dbProc) {
    return QV_CALL(dbhasretstat)(dbProc) != 0;
}
const char* TDsDBLibPlainDriverBase::dbRetName(PDBPROCESS dbProc, int RetNum) {
    return QV_CALL(dbretname)(dbProc, RetNum);
}
// Like dbData, this returns memory of the library, to be read with the length from dbRetLen and
// the type from dbRetType.
const uint8_t* TDsDBLibPlainDriverBase::dbRetData(PDBPROCESS dbProc, int RetNum) {
    return QV_CALL(dbretdata)(dbProc, RetNum);
}
int32_t TDsDBLibPlainDriverBase::dbRetLen(PDBPROCESS dbProc, int RetNum) {
    return QV_CALL(dbretlen)(dbProc, RetNum);
}
int TDsDBLibPlainDriverBase::dbRetType(PDBPROCESS dbProc, int RetNum) {
    return QV_CALL(dbrettype)(dbProc, RetNum);
}
// The option number depends on the library style, so callers ask for it here and can pass it on to
// dbSetOpt.
int TDsDBLibPlainDriverBase::GetTextLimitOption() { return Numbering().TextLimitOption; }

// ---------------------------------------------------------------------------

std::string TDsDBLibSybaseASE125PlainDriver::GetProtocol() { return "sybase"; }
std::string TDsDBLibSybaseASE125PlainDriver::GetDescription() {
    return "Native dblib driver for Sybase ASE 12.5";
}
int TDsDBLibSybaseASE125PlainDriver::dbSetLCharSet(PLOGINREC Login, const char* CharSet) {
    return SetItem(Login, CharSet, Numbering().CharSetItem);
}
// Does nothing and returns 0, the same result SetItem gives for an item without a number.
int TDsDBLibSybaseASE125PlainDriver::dbSetLSecure(PLOGINREC) { return 0; }
TDsDBLibNativeLibraryLoader& TDsDBLibSybaseASE125PlainDriver::Loader() const {
    return SybaseLoader();
}

std::string TDsDBLibMSSQL7PlainDriver::GetProtocol() { return "mssql"; }
std::string TDsDBLibMSSQL7PlainDriver::GetDescription() {
    return "Native dblib driver for MS SQL 7+";
}
// The character set is ignored for this protocol, and the caller gets 0.
int TDsDBLibMSSQL7PlainDriver::dbSetLCharSet(PLOGINREC, const char*) { return 0; }
int TDsDBLibMSSQL7PlainDriver::dbSetLSecure(PLOGINREC Login) {
    // The item is a switch without a text, hence the null value. If the loaded library's table has
    // 0 for it, SetItem returns 0 without a call.
    return SetItem(Login, nullptr, Numbering().SecureItem);
}
TDsDBLibNativeLibraryLoader& TDsDBLibMSSQL7PlainDriver::Loader() const { return MSSqlLoader(); }
