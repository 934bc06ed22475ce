// The C interface of a DB-Library client library as the driver calls it:
// the scalar types, the opaque login and connection records, the handler
// shapes, the codes this driver uses, and the native layouts of the values
// it decodes. Both the driver's binding and the tests' stand-in library
// include this one header.
#pragma once

#include <cstdint>

namespace dblib {

using RETCODE = int32_t;
using STATUS = int32_t;
using DBINT = int32_t;
using DBSMALLINT = int16_t;
using DBUSMALLINT = uint16_t;
using BYTE = uint8_t;
using DBBOOL = uint8_t;

// Opaque to the driver: each library lays them out its own way.
struct LOGINREC;
struct DBPROCESS;

// Error handler: connection (may be null), severity, DB-Library error
// number, operating-system error number, the two texts.
using EHANDLEFUNC = int (*)(DBPROCESS*, int, int, int, char*, char*);
// Message handler: connection, message number, state, severity, message
// text, server name, procedure name, line.
using MHANDLEFUNC = int (*)(DBPROCESS*, DBINT, int, int, char*, char*, char*, int);

inline constexpr RETCODE SUCCEED = 1;
inline constexpr RETCODE FAIL = 0;
inline constexpr RETCODE NO_MORE_RESULTS = 2;
inline constexpr STATUS REG_ROW = -1;
inline constexpr STATUS NO_MORE_ROWS = -2;
inline constexpr STATUS BUF_FULL = -3;
inline constexpr int INT_EXIT = 0;
inline constexpr int INT_CONTINUE = 1;
inline constexpr int INT_CANCEL = 2;
inline constexpr BYTE DBRPCRETURN = 1;

// Data type codes (the same in both numberings).
inline constexpr int SYBIMAGE = 34;
inline constexpr int SYBTEXT = 35;
inline constexpr int SYBBINARY = 45;
inline constexpr int SYBCHAR = 47;
inline constexpr int SYBINT1 = 48;
inline constexpr int SYBBIT = 50;
inline constexpr int SYBINT2 = 52;
inline constexpr int SYBINT4 = 56;
inline constexpr int SYBDATETIME4 = 58;
inline constexpr int SYBREAL = 59;
inline constexpr int SYBMONEY = 60;
inline constexpr int SYBDATETIME = 61;
inline constexpr int SYBFLT8 = 62;
inline constexpr int SYBDECIMAL = 106;
inline constexpr int SYBNUMERIC = 108;
// The 8-byte integer; the MS-style library calls the same code SQLINT8.
inline constexpr int SYBINT8 = 127;
inline constexpr int SQLINT8 = SYBINT8;
inline constexpr int SYBMONEYN = 110;
inline constexpr int SYBMONEY4 = 122;

// DB-Library error numbers the driver and the stand-in report.
inline constexpr int SYBECONN = 20009;  // unable to connect
inline constexpr int SYBESMSG = 20018;  // the server sent messages
inline constexpr int SYBECNOR = 20026;  // column number out of range
inline constexpr int SYBEAAMT = 20052;  // conversion failed
inline constexpr int SYBESEOF = 20017;  // unexpected end of data
inline constexpr int SYBEDDNE = 20047;  // the connection is dead

// The two numberings of login items and options: the Sybase-style library
// and the MS-style library number them differently. Item 0 means the
// library has no such item.
struct TDBLibNumbering {
    int HostItem, UserItem, PasswordItem, AppItem, LanguageItem, CharSetItem, SecureItem;
    int TextLimitOption;
};
inline constexpr TDBLibNumbering SybaseNumbering{1, 2, 3, 5, 7, 10, 0, 7};
inline constexpr TDBLibNumbering MSSqlNumbering{1, 2, 3, 4, 6, 0, 7, 4};

// Native value layouts, little-endian as the libraries keep them.
struct DBDATETIME {
    DBINT dtdays;     // days since 1900-01-01
    uint32_t dttime;  // 1/300 seconds since midnight
};
struct DBDATETIME4 {
    DBUSMALLINT days;     // days since 1900-01-01
    DBUSMALLINT minutes;  // minutes since midnight
};
struct DBMONEY {
    DBINT mnyhigh;     // high 32 bits of the amount in 1/10000 units
    uint32_t mnylow;   // low 32 bits
};
using DBMONEY4 = DBINT;  // the amount in 1/10000 units
// The precision and scale of a NUMERIC or DECIMAL column (dbcoltypeinfo).
struct DBTYPEINFO {
    DBINT precision;
    DBINT scale;
};
struct DBNUMERIC {
    BYTE precision;  // digits in all
    BYTE scale;      // digits after the point
    BYTE array[33];  // a sign byte (1: negative), then the digits' number, big-endian
};

}  // namespace dblib
