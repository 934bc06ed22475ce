// The one call interface of the DB-Library driver over its two client
// libraries, and the two plain drivers: "sybase" over the Sybase-style
// library, "mssql" over the MS-style one. Each operation forwards to the
// library's entry point of that name; an entry point the loaded library lacks
// raises EDsSQLException naming it instead of being called. Login items and
// options are numbered the way the loaded library numbers them.
#pragma once

#include <memory>
#include <string>

#include "dbc/DsClasses.h"
#include "dbc/DsPlainDriver.h"
#include "dbc/drivers/dblib/DsPlainDBLib.h"

using PDBPROCESS = dblib::DBPROCESS*;
using PLOGINREC = dblib::LOGINREC*;

class IDsDBLibPlainDriver : public virtual IDsPlainDriver {
public:
    // Turns the errors and messages collected since the last call into one
    // EDsSQLException (see TDsDBLibPlainDriverBase); empties both lists.
    virtual void CheckError() = 0;
    virtual bool dbDead(PDBPROCESS dbProc) = 0;
    virtual PLOGINREC dbLogin() = 0;
    virtual void dbLoginFree(PLOGINREC Login) = 0;
    virtual int dbSetLoginTime(int Seconds) = 0;
    virtual int dbsetlname(PLOGINREC Login, const char* Value, int Item) = 0;
    virtual int dbSetLHost(PLOGINREC Login, const char* HostName) = 0;
    virtual int dbSetLUser(PLOGINREC Login, const char* UserName) = 0;
    virtual int dbSetLPwd(PLOGINREC Login, const char* Password) = 0;
    virtual int dbSetLApp(PLOGINREC Login, const char* AppName) = 0;
    virtual int dbSetLNatLang(PLOGINREC Login, const char* Language) = 0;
    virtual int dbSetLCharSet(PLOGINREC Login, const char* CharSet) = 0;
    virtual int dbSetLSecure(PLOGINREC Login) = 0;
    virtual int dbSetMaxprocs(int Count) = 0;
    virtual PDBPROCESS dbOpen(PLOGINREC Login, const char* Host) = 0;
    virtual int dbCancel(PDBPROCESS dbProc) = 0;
    virtual int dbCmd(PDBPROCESS dbProc, const char* Cmd) = 0;
    virtual int dbSqlExec(PDBPROCESS dbProc) = 0;
    virtual int dbResults(PDBPROCESS dbProc) = 0;
    virtual int dbCanQuery(PDBPROCESS dbProc) = 0;
    virtual int dbMoreCmds(PDBPROCESS dbProc) = 0;
    virtual int dbUse(PDBPROCESS dbProc, const char* DbName) = 0;
    virtual int dbSetOpt(PDBPROCESS dbProc, int Option, const char* Char_Param,
                         int Int_Param) = 0;
    virtual void dbClose(PDBPROCESS dbProc) = 0;
    virtual const char* dbName(PDBPROCESS dbProc) = 0;
    virtual int dbCmdRow(PDBPROCESS dbProc) = 0;
    virtual int dbNumCols(PDBPROCESS dbProc) = 0;
    virtual const char* dbColName(PDBPROCESS dbProc, int Column) = 0;
    virtual int dbColType(PDBPROCESS dbProc, int Column) = 0;
    virtual int32_t dbColLen(PDBPROCESS dbProc, int Column) = 0;
    // The precision and scale of a NUMERIC or DECIMAL column; false where
    // the library cannot tell them.
    virtual bool dbColTypeInfo(PDBPROCESS dbProc, int Column, int32_t& Precision, int32_t& Scale) = 0;
    virtual const uint8_t* dbData(PDBPROCESS dbProc, int Column) = 0;
    virtual int32_t dbDatLen(PDBPROCESS dbProc, int Column) = 0;
    virtual int32_t dbConvert(PDBPROCESS dbProc, int SrcType, const uint8_t* Src, int32_t SrcLen,
                              int DestType, uint8_t* Dest, int32_t DestLen) = 0;
    virtual int dbNextRow(PDBPROCESS dbProc) = 0;
    virtual int dbGetRow(PDBPROCESS dbProc, int32_t Row) = 0;
    virtual int32_t dbCount(PDBPROCESS dbProc) = 0;
    virtual int dbRpcInit(PDBPROCESS dbProc, const char* RpcName, int16_t Options) = 0;
    virtual int dbRpcParam(PDBPROCESS dbProc, const char* ParamName, uint8_t Status, int Type,
                           int32_t MaxLen, int32_t DataLen, const uint8_t* Value) = 0;
    virtual int dbRpcSend(PDBPROCESS dbProc) = 0;
    virtual int dbRpcExec(PDBPROCESS dbProc) = 0;
    virtual int32_t dbRetStatus(PDBPROCESS dbProc) = 0;
    virtual bool dbHasRetStat(PDBPROCESS dbProc) = 0;
    virtual const char* dbRetName(PDBPROCESS dbProc, int RetNum) = 0;
    virtual const uint8_t* dbRetData(PDBPROCESS dbProc, int RetNum) = 0;
    virtual int32_t dbRetLen(PDBPROCESS dbProc, int RetNum) = 0;
    virtual int dbRetType(PDBPROCESS dbProc, int RetNum) = 0;
    // The loaded library's option number of the text limit.
    virtual int GetTextLimitOption() = 0;
};
using IDsDBLibPlainDriverPtr = std::shared_ptr<IDsDBLibPlainDriver>;

// What both plain drivers do the same way over their own loader.
class TDsDBLibPlainDriverBase : public TDsAbstractObject, public virtual IDsDBLibPlainDriver {
public:
    void Initialize() override;
    // The text: for each error its DB-Library text, a blank, its
    // operating-system text, a blank and a CR; then for each message of
    // severity above 1 its text, a blank and a CR. The code: the first such
    // message's number, else the first error's number. Nothing is raised
    // when the text is empty; both lists are emptied in any case.
    void CheckError() override;
    bool dbDead(PDBPROCESS dbProc) override;
    PLOGINREC dbLogin() override;
    // dbloginfree, or dbfreelogin where the library has only that.
    void dbLoginFree(PLOGINREC Login) override;
    int dbSetLoginTime(int Seconds) override;
    int dbsetlname(PLOGINREC Login, const char* Value, int Item) override;
    int dbSetLHost(PLOGINREC Login, const char* HostName) override;
    int dbSetLUser(PLOGINREC Login, const char* UserName) override;
    int dbSetLPwd(PLOGINREC Login, const char* Password) override;
    int dbSetLApp(PLOGINREC Login, const char* AppName) override;
    int dbSetLNatLang(PLOGINREC Login, const char* Language) override;
    int dbSetMaxprocs(int Count) override;
    PDBPROCESS dbOpen(PLOGINREC Login, const char* Host) override;
    int dbCancel(PDBPROCESS dbProc) override;
    int dbCmd(PDBPROCESS dbProc, const char* Cmd) override;
    int dbSqlExec(PDBPROCESS dbProc) override;
    int dbResults(PDBPROCESS dbProc) override;
    int dbCanQuery(PDBPROCESS dbProc) override;
    int dbMoreCmds(PDBPROCESS dbProc) override;
    int dbUse(PDBPROCESS dbProc, const char* DbName) override;
    // The MS-style library's dbsetopt takes no integer parameter.
    int dbSetOpt(PDBPROCESS dbProc, int Option, const char* Char_Param, int Int_Param) override;
    void dbClose(PDBPROCESS dbProc) override;
    const char* dbName(PDBPROCESS dbProc) override;
    int dbCmdRow(PDBPROCESS dbProc) override;
    int dbNumCols(PDBPROCESS dbProc) override;
    const char* dbColName(PDBPROCESS dbProc, int Column) override;
    int dbColType(PDBPROCESS dbProc, int Column) override;
    int32_t dbColLen(PDBPROCESS dbProc, int Column) override;
    bool dbColTypeInfo(PDBPROCESS dbProc, int Column, int32_t& Precision, int32_t& Scale) override;
    const uint8_t* dbData(PDBPROCESS dbProc, int Column) override;
    int32_t dbDatLen(PDBPROCESS dbProc, int Column) override;
    int32_t dbConvert(PDBPROCESS dbProc, int SrcType, const uint8_t* Src, int32_t SrcLen,
                      int DestType, uint8_t* Dest, int32_t DestLen) override;
    int dbNextRow(PDBPROCESS dbProc) override;
    int dbGetRow(PDBPROCESS dbProc, int32_t Row) override;
    int32_t dbCount(PDBPROCESS dbProc) override;
    int dbRpcInit(PDBPROCESS dbProc, const char* RpcName, int16_t Options) override;
    int dbRpcParam(PDBPROCESS dbProc, const char* ParamName, uint8_t Status, int Type,
                   int32_t MaxLen, int32_t DataLen, const uint8_t* Value) override;
    int dbRpcSend(PDBPROCESS dbProc) override;
    // dbrpcexec where the library has it; otherwise dbrpcsend and, only when
    // that succeeded, dbsqlok.
    int dbRpcExec(PDBPROCESS dbProc) override;
    int32_t dbRetStatus(PDBPROCESS dbProc) override;
    bool dbHasRetStat(PDBPROCESS dbProc) override;
    const char* dbRetName(PDBPROCESS dbProc, int RetNum) override;
    const uint8_t* dbRetData(PDBPROCESS dbProc, int RetNum) override;
    int32_t dbRetLen(PDBPROCESS dbProc, int RetNum) override;
    int dbRetType(PDBPROCESS dbProc, int RetNum) override;
    int GetTextLimitOption() override;

protected:
    virtual TDsDBLibNativeLibraryLoader& Loader() const = 0;
    const TDBLibAPI& API() const { return Loader().API(); }
    const dblib::TDBLibNumbering& Numbering() const { return Loader().Numbering(); }
    // Item 0 (the library has no such item): nothing is set, 0 is answered.
    int SetItem(PLOGINREC Login, const char* Value, int Item);
};

class TDsDBLibSybaseASE125PlainDriver : public TDsDBLibPlainDriverBase {
public:
    // "sybase".
    std::string GetProtocol() override;
    std::string GetDescription() override;
    int dbSetLCharSet(PLOGINREC Login, const char* CharSet) override;
    // Does nothing; 0.
    int dbSetLSecure(PLOGINREC Login) override;

protected:
    TDsDBLibNativeLibraryLoader& Loader() const override;
};

class TDsDBLibMSSQL7PlainDriver : public TDsDBLibPlainDriverBase {
public:
    // "mssql".
    std::string GetProtocol() override;
    std::string GetDescription() override;
    // Does nothing; 0.
    int dbSetLCharSet(PLOGINREC Login, const char* CharSet) override;
    int dbSetLSecure(PLOGINREC Login) override;

protected:
    TDsDBLibNativeLibraryLoader& Loader() const override;
};
