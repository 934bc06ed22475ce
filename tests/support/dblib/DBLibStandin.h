// Inside the DB-Library stand-in: the login and connection records, the
// results a batch leaves, and the helpers its files share. The library is
// built twice: with STANDIN_MS_NUMBERING the MS-style numbering of login
// items and options and its entry points (dbfreelogin, dbrpcexec,
// dbwinexit), otherwise the Sybase-style ones (dbloginfree, the sp_jdbc_
// catalogue procedures).
//
// Data lives under the folder named by QUORVIA_DBLIB_STANDIN_DIR: one folder
// per server name, one SQLite file per database ("<server>/<db>.db"). A
// login opens "master"; dbuse and "use" switch to an existing database;
// "create database" makes one.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "StandinKit.h"
#include "dbc/drivers/dblib/DsDBLibApi.h"

namespace dblib {

struct LOGINREC {
    std::string host, user, password, app, language, charset;
    bool secure = false;
};

// One column of a result: its DB-Library type and maximum length.
struct ColumnDesc {
    std::string name;
    int type = SYBCHAR;
    DBINT length = 0;
    bool fixed = false;  // CHAR(n): blank-padded to length
    int precision = 0;   // NUMERIC(p, s) and DECIMAL(p, s)
    int scale = 0;
    mutable DBTYPEINFO typeInfo{};  // what dbcoltypeinfo hands out
    bool identity = false;
    bool rowVersion = false;  // timestamp / rowversion
};

// A native value: the bytes in the library's layout, or none for NULL.
using Native = std::optional<std::string>;

// What one command of a batch left: rows (hasRows) or a count (-1 when the
// command counts nothing).
struct Result {
    bool hasRows = false;
    std::vector<ColumnDesc> columns;
    std::vector<std::vector<Native>> rows;
    DBINT count = -1;
    std::optional<DBINT> returnStatus;
    struct Ret {
        std::string name;
        int type;
        Native data;
    };
    std::vector<Ret> returns;
};

struct RpcParam {
    std::string name;
    BYTE status = 0;
    int type = SYBCHAR;
    Native data;
};

struct DBPROCESS {
    standin::Database db;
    std::string root;     // the server's folder
    std::string server;
    std::string dbname;
    bool dead = false;
    int trancount = 0;
    std::string command;  // the batch being built by dbcmd
    bool commandSent = false;
    std::deque<Result> pending;
    std::optional<Result> current;
    size_t row = 0;       // 1-based current row of current; 0 before the first
    int64_t rowcount = 0;
    std::optional<int64_t> identity;
    std::string isolation;
    int64_t textsize = 32768;
    int64_t textlimit = 4096;
    bool quotedIdentifier = false;
    std::map<int, std::string> options;
    // RPC being built, and the return values of the last one.
    std::string rpcName;
    std::vector<RpcParam> rpcParams;
    std::optional<DBINT> lastReturnStatus;
    std::vector<Result::Ret> lastReturns;
};

// The numbering of this build.
const TDBLibNumbering& Numbering();
bool MsBuild();

// Reports a server message (and the DB-Library error that announces it)
// through the installed handlers.
void ServerMessage(DBPROCESS* p, int number, int severity, const std::string& text);
// Reports a DB-Library error through the error handler.
void LibraryError(DBPROCESS* p, int severity, int number, const std::string& text);

// The DB-Library type and length of a declared SQL type, and of an
// expression column by what it holds.
ColumnDesc Describe(const standin::Column& column);
ColumnDesc DescribeDeclared(const std::string& name, const std::string& declared);
// A value in the column's native layout (CHAR blank-padded to its length,
// TEXT and IMAGE cut to limit when it is positive); nullopt for NULL. False
// in ok when the value cannot be held by the type.
Native Encode(const standin::Value& value, const ColumnDesc& column, int64_t limit, bool& ok);
// A native value read back (for RPC parameters and conversions).
standin::Value Decode(int type, const BYTE* data, DBINT length);
// dbconvert: the source value converted to the destination type, written
// into dest (destLength bytes; -1 for a CHAR destination asks for a closing
// NUL); the bytes written, or -1 when the value does not convert or fit.
DBINT Convert(DBPROCESS* p, int srcType, const BYTE* src, DBINT srcLength, int destType,
              BYTE* dest, DBINT destLength);
// A whole result of rows from the kit's answer.
Result MakeRows(const standin::Rows& rows, const DBPROCESS* p);

// Runs a catalogue procedure or a system-table query; false when name is
// none of those this build knows.
bool RunCatalogProcedure(DBPROCESS* p, const std::string& name,
                         const std::vector<standin::Value>& args, Result& out);
// Refreshes the emulated system tables (sysobjects, syscolumns, sysusers)
// when the text names one of them.
void RefreshSystemTables(DBPROCESS* p, std::string_view text);

// Folder of the server's data.
std::string DataRoot();

}  // namespace dblib
