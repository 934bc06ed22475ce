// The calling shapes and constants of the Oracle call interface (OCI) as this
// system uses them, written once for the driver's binding and for the client
// library of our own that the tests load in its place. Handles, descriptors
// and locators are opaque pointers the library owns.
#pragma once

#include <cstddef>
#include <cstdint>

namespace DsOracleClient {

using sword = int32_t;
using ub1 = uint8_t;
using sb1 = int8_t;
using ub2 = uint16_t;
using sb2 = int16_t;
using ub4 = uint32_t;
using sb4 = int32_t;
using oboolean = int32_t;
using OraText = unsigned char;
// A handle, descriptor or locator.
using OCIHandle = void;
// The callbacks the library's allocation hooks and piecewise calls take; the
// system never passes any.
using OCICallback = void*;

// Handle types.
inline constexpr ub4 OCI_HTYPE_ENV = 1;
// Collects the code and text of a failed call; CheckOracleError reads them back as record 1. The
// same number must be given when the handle is allocated, queried and freed.
inline constexpr ub4 OCI_HTYPE_ERROR = 2;
// The service context ties server, session and transaction together. It is the svchp argument of
// the execute, transaction and LOB calls.
inline constexpr ub4 OCI_HTYPE_SVCCTX = 3;
// Besides allocation and release, this goes to OCIAttrGet as the handle type when the row count or
// statement type is read.
inline constexpr ub4 OCI_HTYPE_STMT = 4;
// Bind handles are not allocated one by one: OCIBindByPos fills in a null pointer, and the handle
// goes away with its statement.
inline constexpr ub4 OCI_HTYPE_BIND = 5;
// The counterpart of a bind handle for a result column, filled in by OCIDefineByPos and likewise
// owned by the statement.
inline constexpr ub4 OCI_HTYPE_DEFINE = 6;
// These numbers belong to the library's interface, so the gap before 8 must stay: renumbering
// would ask the library for a different kind of handle.
inline constexpr ub4 OCI_HTYPE_SERVER = 8;
// Carries the user's credentials and becomes the usrhp argument of OCISessionBegin and
// OCISessionEnd.
inline constexpr ub4 OCI_HTYPE_SESSION = 9;
// A transaction handle takes effect once it is set on the service context through OCI_ATTR_TRANS.
inline constexpr ub4 OCI_HTYPE_TRANS = 10;
// Descriptor types.
inline constexpr ub4 OCI_DTYPE_LOB = 50;
// OCIParamGet hands out this descriptor for one select-list column; the column's name, type, size,
// precision and scale are then read from it.
inline constexpr ub4 OCI_DTYPE_PARAM = 53;
// Used for the cells of SQLT_TIMESTAMP variables. Allocation and release must name the same type,
// which is why FreeOracleVars checks the external type first.
inline constexpr ub4 OCI_DTYPE_TIMESTAMP = 68;
// Attributes.
inline constexpr ub4 OCI_ATTR_DATA_SIZE = 1;
// Attributes are written through an untyped pointer, so the receiving variable must have the width
// the library expects; for this one it is a ub2 holding a SQLT code.
inline constexpr ub4 OCI_ATTR_DATA_TYPE = 2;
// The library returns a pointer to its own text and the length through sizep. The text need not
// end in a zero byte, so the length has to be used.
inline constexpr ub4 OCI_ATTR_NAME = 4;
// Counts decimal digits. 0 means that the column was declared without a precision.
inline constexpr ub4 OCI_ATTR_PRECISION = 5;
// Signed, unlike most attributes here: a NUMBER without precision and scale reports -127, the
// value of OracleFloatScale.
inline constexpr ub4 OCI_ATTR_SCALE = 6;
// Shares the value 6 with OCI_ATTR_SCALE without a clash, because an attribute number is read
// together with the handle type: scale on a column descriptor, server on a service context.
inline constexpr ub4 OCI_ATTR_SERVER = 6;
// Set on the service context, so that calls made through it run in that session.
inline constexpr ub4 OCI_ATTR_SESSION = 7;
// Set on the service context to link a transaction handle to it.
inline constexpr ub4 OCI_ATTR_TRANS = 8;
// A ub4, read after execution. For INSERT, UPDATE and DELETE it is the number of rows affected;
// for a SELECT it counts the rows fetched so far, not the size of the result.
inline constexpr ub4 OCI_ATTR_ROW_COUNT = 9;
// The number of select-list columns, and so the last valid position for OCIParamGet, whose
// positions start at 1.
inline constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;
// Set on the session handle before OCISessionBegin, with the length of the text in the size
// argument.
inline constexpr ub4 OCI_ATTR_USERNAME = 22;
// Goes onto the session handle in the same way as the user name, and must be there before the
// session begins.
inline constexpr ub4 OCI_ATTR_PASSWORD = 23;
// A ub2, available as soon as the statement is prepared; GetOracleStatementType returns it.
inline constexpr ub4 OCI_ATTR_STMT_TYPE = 24;
// Modes and flags.
inline constexpr ub4 OCI_DEFAULT = 0;
// Given when the environment is created. The library then guards its internal structures for use
// from several threads.
inline constexpr ub4 OCI_THREADED = 1;
// A mode of OCIStmtExecute that describes the select list without running the query, so no rows
// result from it.
inline constexpr ub4 OCI_DESCRIBE_ONLY = 0x10;
// The language argument of OCIStmtPrepare: the text is parsed by the rules of the server's own
// version. It equals OCI_THREADED in value; the argument position decides the meaning.
inline constexpr ub4 OCI_NTV_SYNTAX = 1;
// The credt argument of OCISessionBegin: log in with the user name and password set on the session
// handle.
inline constexpr ub4 OCI_CRED_RDBMS = 1;
// Typed ub2 to match the orientation argument of OCIStmtFetch; moves forward through the rows.
inline constexpr ub2 OCI_FETCH_NEXT = 2;
// Flags of OCITransStart. This bit and the next are separate access and isolation requests, not
// handle or attribute numbers.
inline constexpr ub4 OCI_TRANS_READWRITE = 0x200;
// Queries in such a transaction see the data as of its start, and changing a row that another
// transaction has changed since then fails.
inline constexpr ub4 OCI_TRANS_SERIALIZABLE = 0x400;
// Modes of OCILobOpen, typed ub1 like its last parameter. A large object opened this way cannot be
// written until it is closed and opened again.
inline constexpr ub1 OCI_LOB_READONLY = 1;
// Needed when content is to be written while the large object is explicitly open.
inline constexpr ub1 OCI_LOB_READWRITE = 2;
// Tells OCILobWrite that the buffer holds the whole amount, so no callback and no further pieces
// follow.
inline constexpr ub1 OCI_ONE_PIECE = 0;
// The lobtype argument of OCILobCreateTemporary. It has to agree with the external type of the
// bind: this one with SQLT_BLOB.
inline constexpr ub1 OCI_TEMP_BLOB = 1;
// Goes with SQLT_CLOB; the content is treated as characters, so offsets and amounts may count
// characters instead of bytes.
inline constexpr ub1 OCI_TEMP_CLOB = 2;
// A temporary large object of this duration lives until it is freed or the session ends. Without a
// release after each execution they would pile up in a long session.
inline constexpr ub2 OCI_DURATION_SESSION = 10;
// The csfrm argument of the LOB calls: text is in the database character set, not the national one
// that NCLOB uses.
inline constexpr ub1 SQLCS_IMPLICIT = 1;
// Statement types.
inline constexpr ub2 OCI_STMT_SELECT = 1;
// For this type and the next two the row count attribute gives the rows affected, which can be 0
// on success.
inline constexpr ub2 OCI_STMT_UPDATE = 2;
inline constexpr ub2 OCI_STMT_DELETE = 3;
inline constexpr ub2 OCI_STMT_INSERT = 4;
// CREATE, DROP and ALTER make the server commit the open transaction by itself, whatever the
// auto-commit setting of the connection.
inline constexpr ub2 OCI_STMT_CREATE = 5;
inline constexpr ub2 OCI_STMT_DROP = 6;
inline constexpr ub2 OCI_STMT_ALTER = 7;
// This type and OCI_STMT_DECLARE are both anonymous PL/SQL blocks; they differ in whether the
// block starts with a declaration part.
inline constexpr ub2 OCI_STMT_BEGIN = 8;
inline constexpr ub2 OCI_STMT_DECLARE = 9;
// Status codes.
inline constexpr sword OCI_SUCCESS = 0;
// The call worked but left a warning in the error handle. CheckOracleError treats it as a failure,
// so code that wants to go on must look at the status itself.
inline constexpr sword OCI_SUCCESS_WITH_INFO = 1;
// Belongs to piecewise binds and fetches: the library waits for the next piece before the call can
// finish.
inline constexpr sword OCI_NEED_DATA = 99;
// The normal end of a fetch loop, positive like the other statuses that are not outright errors.
// Passed to CheckOracleError it would raise.
inline constexpr sword OCI_NO_DATA = 100;
// The one status for which CheckOracleError asks OCIErrorGet; the real Oracle error number comes
// from there.
inline constexpr sword OCI_ERROR = -1;
// The handle was null, freed or of the wrong kind. CheckOracleError reports just the name of this
// status and does not query the error handle.
inline constexpr sword OCI_INVALID_HANDLE = -2;
// Returned in non-blocking mode: the same call has to be repeated until another status comes back.
inline constexpr sword OCI_STILL_EXECUTING = -3123;
// A status that callbacks exchange with the library to let it carry on.
inline constexpr sword OCI_CONTINUE = -24200;
// External data types.
inline constexpr ub2 SQLT_CHR = 1;
// The server's own variable-length decimal format. The driver's buffers take integers, doubles or
// text instead, and the library converts.
inline constexpr ub2 SQLT_NUM = 2;
// A signed native integer whose width is the bound length: SetupOracleVar uses 4 or 8 bytes with
// this one code.
inline constexpr ub2 SQLT_INT = 3;
// A native floating-point number, again sized by the bound length; 8 bytes make it a double.
inline constexpr ub2 SQLT_FLT = 4;
// Text ended by a zero byte, which the buffer length must include. This is why setup adds one byte
// and why a zero inside the text is refused.
inline constexpr ub2 SQLT_STR = 5;
// The type code of a LONG column, whose values can be far longer than an ordinary text buffer.
inline constexpr ub2 SQLT_LNG = 8;
// Text preceded by a two-byte length, unlike the four-byte prefix of SQLT_LVC.
inline constexpr ub2 SQLT_VCS = 9;
// The address of a row, as the ROWID pseudocolumn gives it.
inline constexpr ub2 SQLT_RID = 11;
// Seven bytes: century, year, month, day, hour, minute and second, without fractions. Parameters
// use SQLT_TIMESTAMP, which keeps the milliseconds.
inline constexpr ub2 SQLT_DAT = 12;
// Raw bytes with neither prefix nor terminator. The bound length is the value's length, so
// FillOracleVars binds again when it changes.
inline constexpr ub2 SQLT_BIN = 23;
// The type code of a LONG RAW column, the binary counterpart of SQLT_LNG.
inline constexpr ub2 SQLT_LBI = 24;
// Character data after a four-byte length; SetupOracleVar adds those four bytes to the buffer.
inline constexpr ub2 SQLT_LVC = 94;
// The server's BINARY_FLOAT and BINARY_DOUBLE columns.
inline constexpr ub2 SQLT_IBFLOAT = 100;
// Native IEEE formats, not NUMBER: a BINARY_DOUBLE holds 8 bytes and a BINARY_FLOAT 4, so reading
// the latter as a double shows digits the column does not store.
inline constexpr ub2 SQLT_IBDOUBLE = 101;
// The binary form of SQLT_LVC with the same four-byte length; SetupOracleVar picks it for
// stBinaryStream when no LOB type is asked for.
inline constexpr ub2 SQLT_LVB = 95;
// Fixed-length CHAR text, padded with blanks to the column's width; comparisons follow the
// blank-padding rule.
inline constexpr ub2 SQLT_AFC = 96;
// CHAR text ended by a zero byte, as SQLT_STR, but compared as CHAR.
inline constexpr ub2 SQLT_AVC = 97;
// A row address held in a descriptor, not in the buffer itself.
inline constexpr ub2 SQLT_RDD = 104;
// The variable holds a locator pointer, and the content moves through the LOB calls. Binding
// therefore passes the size of a pointer, however long the text is.
inline constexpr ub2 SQLT_CLOB = 112;
// Handled as SQLT_CLOB is, but the content is bytes and undergoes no character set conversion.
inline constexpr ub2 SQLT_BLOB = 113;
// Text in the library's own string object rather than in a plain buffer.
inline constexpr ub2 SQLT_VST = 155;
// From here to the end the values live in date-time descriptors that the OCIDateTime calls read
// and write, not in plain buffers.
inline constexpr ub2 SQLT_DATE = 184;
inline constexpr ub2 SQLT_TIME = 185;
inline constexpr ub2 SQLT_TIME_TZ = 186;
// The type used for stDate, stTime and stTimestamp parameters alike. Its cell needs a descriptor
// of type OCI_DTYPE_TIMESTAMP.
inline constexpr ub2 SQLT_TIMESTAMP = 187;
// Keeps the time zone with the value, so the same moment can be stored with different offsets.
inline constexpr ub2 SQLT_TIMESTAMP_TZ = 188;
// Stores no zone: the server normalises the value and shows it in the time zone of the session.
inline constexpr ub2 SQLT_TIMESTAMP_LTZ = 232;

}  // namespace DsOracleClient

// The 71 entry points in the order the loader binds them:
// QV_OCI_ENTRY(name, (parameters), (argument names)). Every one returns the
// library's status (sword).
#define QV_OCI_ENTRIES(X)                                                                          \
    X(OCIEnvCreate, (OCIHandle** envhpp, ub4 mode, void* ctxp, OCICallback malocfp,               \
                     OCICallback ralocfp, OCICallback mfreefp, size_t xtramem_sz,                   \
                     void** usrmempp),                                                              \
      (envhpp, mode, ctxp, malocfp, ralocfp, mfreefp, xtramem_sz, usrmempp))                        \
    X(OCIInitialize, (ub4 mode, void* ctxp, OCICallback malocfp, OCICallback ralocfp,              \
                      OCICallback mfreefp),                                                         \
      (mode, ctxp, malocfp, ralocfp, mfreefp))                                                      \
    X(OCIEnvInit, (OCIHandle** envp, ub4 mode, size_t xtramem_sz, void** usrmempp),               \
      (envp, mode, xtramem_sz, usrmempp))                                                           \
    X(OCIHandleAlloc, (const OCIHandle* parenth, OCIHandle** hndlpp, ub4 type, size_t xtramem_sz, \
                       void** usrmempp),                                                            \
      (parenth, hndlpp, type, xtramem_sz, usrmempp))                                                \
    X(OCIHandleFree, (OCIHandle* hndlp, ub4 type), (hndlp, type))                                  \
    X(OCIAttrSet, (OCIHandle* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size,              \
                   ub4 attrtype, OCIHandle* errhp),                                                 \
      (trgthndlp, trghndltyp, attributep, size, attrtype, errhp))                                   \
    X(OCIAttrGet, (const OCIHandle* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep,      \
                   ub4 attrtype, OCIHandle* errhp),                                                 \
      (trgthndlp, trghndltyp, attributep, sizep, attrtype, errhp))                                  \
    X(OCIDescriptorAlloc, (const OCIHandle* parenth, OCIHandle** descpp, ub4 type,                \
                           size_t xtramem_sz, void** usrmempp),                                     \
      (parenth, descpp, type, xtramem_sz, usrmempp))                                                \
    X(OCIDescriptorFree, (OCIHandle* descp, ub4 type), (descp, type))                              \
    X(OCIErrorGet, (OCIHandle* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep,             \
                    OraText* bufp, ub4 bufsiz, ub4 type),                                           \
      (hndlp, recordno, sqlstate, errcodep, bufp, bufsiz, type))                                    \
    X(OCIServerAttach, (OCIHandle* srvhp, OCIHandle* errhp, const OraText* dblink,                \
                        sb4 dblink_len, ub4 mode),                                                  \
      (srvhp, errhp, dblink, dblink_len, mode))                                                     \
    X(OCIServerDetach, (OCIHandle* srvhp, OCIHandle* errhp, ub4 mode), (srvhp, errhp, mode))       \
    X(OCIServerVersion, (OCIHandle* hndlp, OCIHandle* errhp, OraText* bufp, ub4 bufsz,            \
                         ub1 hndltype),                                                             \
      (hndlp, errhp, bufp, bufsz, hndltype))                                                        \
    X(OCIBreak, (OCIHandle* hndlp, OCIHandle* errhp), (hndlp, errhp))                              \
    X(OCIReset, (OCIHandle* hndlp, OCIHandle* errhp), (hndlp, errhp))                              \
    X(OCISessionBegin, (OCIHandle* svchp, OCIHandle* errhp, OCIHandle* usrhp, ub4 credt,          \
                        ub4 mode),                                                                  \
      (svchp, errhp, usrhp, credt, mode))                                                           \
    X(OCISessionEnd, (OCIHandle* svchp, OCIHandle* errhp, OCIHandle* usrhp, ub4 mode),            \
      (svchp, errhp, usrhp, mode))                                                                  \
    X(OCIPasswordChange, (OCIHandle* svchp, OCIHandle* errhp, const OraText* user_name,           \
                          ub4 usernm_len, const OraText* opasswd, ub4 opasswd_len,                  \
                          const OraText* npasswd, ub4 npasswd_len, ub4 mode),                       \
      (svchp, errhp, user_name, usernm_len, opasswd, opasswd_len, npasswd, npasswd_len, mode))      \
    X(OCITransStart, (OCIHandle* svchp, OCIHandle* errhp, ub4 timeout, ub4 flags),                \
      (svchp, errhp, timeout, flags))                                                               \
    X(OCITransCommit, (OCIHandle* svchp, OCIHandle* errhp, ub4 flags), (svchp, errhp, flags))      \
    X(OCITransRollback, (OCIHandle* svchp, OCIHandle* errhp, ub4 flags), (svchp, errhp, flags))    \
    X(OCITransDetach, (OCIHandle* svchp, OCIHandle* errhp, ub4 flags), (svchp, errhp, flags))      \
    X(OCITransPrepare, (OCIHandle* svchp, OCIHandle* errhp, ub4 flags), (svchp, errhp, flags))     \
    X(OCITransForget, (OCIHandle* svchp, OCIHandle* errhp, ub4 flags), (svchp, errhp, flags))      \
    X(OCIStmtPrepare, (OCIHandle* stmtp, OCIHandle* errhp, const OraText* stmt, ub4 stmt_len,     \
                       ub4 language, ub4 mode),                                                     \
      (stmtp, errhp, stmt, stmt_len, language, mode))                                               \
    X(OCIStmtExecute, (OCIHandle* svchp, OCIHandle* stmtp, OCIHandle* errhp, ub4 iters,           \
                       ub4 rowoff, const OCIHandle* snap_in, OCIHandle* snap_out, ub4 mode),        \
      (svchp, stmtp, errhp, iters, rowoff, snap_in, snap_out, mode))                                \
    X(OCIStmtFetch, (OCIHandle* stmtp, OCIHandle* errhp, ub4 nrows, ub2 orientation, ub4 mode),   \
      (stmtp, errhp, nrows, orientation, mode))                                                     \
    X(OCIStmtGetPieceInfo, (OCIHandle* stmtp, OCIHandle* errhp, OCIHandle** hndlpp, ub4* typep,   \
                            ub1* in_outp, ub4* iterp, ub4* idxp, ub1* piecep),                      \
      (stmtp, errhp, hndlpp, typep, in_outp, iterp, idxp, piecep))                                  \
    X(OCIStmtSetPieceInfo, (OCIHandle* hndlp, ub4 type, OCIHandle* errhp, const void* bufp,       \
                            ub4* alenp, ub1 piece, const void* indp, ub2* rcodep),                  \
      (hndlp, type, errhp, bufp, alenp, piece, indp, rcodep))                                       \
    X(OCIParamGet, (const OCIHandle* hndlp, ub4 htype, OCIHandle* errhp, OCIHandle** parmdpp,     \
                    ub4 pos),                                                                       \
      (hndlp, htype, errhp, parmdpp, pos))                                                          \
    X(OCIResultSetToStmt, (OCIHandle* rsetdp, OCIHandle* errhp), (rsetdp, errhp))                  \
    X(OCIDefineByPos, (OCIHandle* stmtp, OCIHandle** defnp, OCIHandle* errhp, ub4 position,       \
                       void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* rlenp, ub2* rcodep,    \
                       ub4 mode),                                                                   \
      (stmtp, defnp, errhp, position, valuep, value_sz, dty, indp, rlenp, rcodep, mode))            \
    X(OCIDefineArrayOfStruct, (OCIHandle* defnp, OCIHandle* errhp, ub4 pvskip, ub4 indskip,       \
                               ub4 rlskip, ub4 rcskip),                                             \
      (defnp, errhp, pvskip, indskip, rlskip, rcskip))                                              \
    X(OCIBindByPos, (OCIHandle* stmtp, OCIHandle** bindp, OCIHandle* errhp, ub4 position,         \
                     void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* alenp, ub2* rcodep,      \
                     ub4 maxarr_len, ub4* curelep, ub4 mode),                                       \
      (stmtp, bindp, errhp, position, valuep, value_sz, dty, indp, alenp, rcodep, maxarr_len,       \
       curelep, mode))                                                                              \
    X(OCIBindByName, (OCIHandle* stmtp, OCIHandle** bindp, OCIHandle* errhp,                      \
                      const OraText* placeholder, sb4 placeh_len, void* valuep, sb4 value_sz,       \
                      ub2 dty, void* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len,                 \
                      ub4* curelep, ub4 mode),                                                      \
      (stmtp, bindp, errhp, placeholder, placeh_len, valuep, value_sz, dty, indp, alenp, rcodep,    \
       maxarr_len, curelep, mode))                                                                  \
    X(OCIBindDynamic, (OCIHandle* bindp, OCIHandle* errhp, void* ictxp, OCICallback icbfp,        \
                       void* octxp, OCICallback ocbfp),                                             \
      (bindp, errhp, ictxp, icbfp, octxp, ocbfp))                                                   \
    X(OCILobAppend, (OCIHandle* svchp, OCIHandle* errhp, OCIHandle* dst_locp,                     \
                     OCIHandle* src_locp),                                                          \
      (svchp, errhp, dst_locp, src_locp))                                                           \
    X(OCILobAssign, (OCIHandle* envhp, OCIHandle* errhp, const OCIHandle* src_locp,               \
                     OCIHandle** dst_locpp),                                                        \
      (envhp, errhp, src_locp, dst_locpp))                                                          \
    X(OCILobCopy, (OCIHandle* svchp, OCIHandle* errhp, OCIHandle* dst_locp, OCIHandle* src_locp,  \
                   ub4 amount, ub4 dst_offset, ub4 src_offset),                                     \
      (svchp, errhp, dst_locp, src_locp, amount, dst_offset, src_offset))                           \
    X(OCILobEnableBuffering, (OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp),               \
      (svchp, errhp, locp))                                                                         \
    X(OCILobDisableBuffering, (OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp),              \
      (svchp, errhp, locp))                                                                         \
    X(OCILobErase, (OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp, ub4* amount,             \
                    ub4 offset),                                                                    \
      (svchp, errhp, locp, amount, offset))                                                         \
    X(OCILobFileExists, (OCIHandle* svchp, OCIHandle* errhp, OCIHandle* filep, oboolean* flag),   \
      (svchp, errhp, filep, flag))                                                                  \
    X(OCILobFileGetName, (OCIHandle* envhp, OCIHandle* errhp, const OCIHandle* filep,             \
                          OraText* dir_alias, ub2* d_length, OraText* filename, ub2* f_length),     \
      (envhp, errhp, filep, dir_alias, d_length, filename, f_length))                               \
    X(OCILobFileSetName, (OCIHandle* envhp, OCIHandle* errhp, OCIHandle** filepp,                 \
                          const OraText* dir_alias, ub2 d_length, const OraText* filename,          \
                          ub2 f_length),                                                            \
      (envhp, errhp, filepp, dir_alias, d_length, filename, f_length))                              \
    X(OCILobFlushBuffer, (OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp, ub4 flag),         \
      (svchp, errhp, locp, flag))                                                                   \
    X(OCILobGetLength, (OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp, ub4* lenp),          \
      (svchp, errhp, locp, lenp))                                                                   \
    X(OCILobLoadFromFile, (OCIHandle* svchp, OCIHandle* errhp, OCIHandle* dst_locp,               \
                           OCIHandle* src_filep, ub4 amount, ub4 dst_offset, ub4 src_offset),       \
      (svchp, errhp, dst_locp, src_filep, amount, dst_offset, src_offset))                          \
    X(OCILobLocatorIsInit, (OCIHandle* envhp, OCIHandle* errhp, const OCIHandle* locp,            \
                            oboolean* is_initialized),                                              \
      (envhp, errhp, locp, is_initialized))                                                         \
    X(OCILobRead, (OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp, ub4* amtp, ub4 offset,    \
                   void* bufp, ub4 bufl, void* ctxp, OCICallback cbfp, ub2 csid, ub1 csfrm),        \
      (svchp, errhp, locp, amtp, offset, bufp, bufl, ctxp, cbfp, csid, csfrm))                      \
    X(OCILobTrim, (OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp, ub4 newlen),              \
      (svchp, errhp, locp, newlen))                                                                 \
    X(OCILobWrite, (OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp, ub4* amtp, ub4 offset,   \
                    void* bufp, ub4 buflen, ub1 piece, void* ctxp, OCICallback cbfp, ub2 csid,      \
                    ub1 csfrm),                                                                     \
      (svchp, errhp, locp, amtp, offset, bufp, buflen, piece, ctxp, cbfp, csid, csfrm))             \
    X(OCILobCreateTemporary, (OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp, ub2 csid,      \
                              ub1 csfrm, ub1 lobtype, oboolean cache, ub2 duration),                \
      (svchp, errhp, locp, csid, csfrm, lobtype, cache, duration))                                  \
    X(OCILobFreeTemporary, (OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp),                 \
      (svchp, errhp, locp))                                                                         \
    X(OCILobClose, (OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp), (svchp, errhp, locp))    \
    X(OCILobIsOpen, (OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp, oboolean* flag),        \
      (svchp, errhp, locp, flag))                                                                   \
    X(OCILobIsTemporary, (OCIHandle* envp, OCIHandle* errhp, OCIHandle* locp,                     \
                          oboolean* is_temporary),                                                  \
      (envp, errhp, locp, is_temporary))                                                            \
    X(OCILobOpen, (OCIHandle* svchp, OCIHandle* errhp, OCIHandle* locp, ub1 mode),                \
      (svchp, errhp, locp, mode))                                                                   \
    X(OCIDateTimeAssign, (OCIHandle* hndl, OCIHandle* err, const OCIHandle* from,                 \
                          OCIHandle* to),                                                           \
      (hndl, err, from, to))                                                                        \
    X(OCIDateTimeCheck, (OCIHandle* hndl, OCIHandle* err, const OCIHandle* date, ub4* valid),     \
      (hndl, err, date, valid))                                                                     \
    X(OCIDateTimeCompare, (OCIHandle* hndl, OCIHandle* err, const OCIHandle* date1,               \
                           const OCIHandle* date2, sword* result),                                  \
      (hndl, err, date1, date2, result))                                                            \
    X(OCIDateTimeConvert, (OCIHandle* hndl, OCIHandle* err, OCIHandle* indate,                    \
                           OCIHandle* outdate),                                                     \
      (hndl, err, indate, outdate))                                                                 \
    X(OCIDateTimeFromText, (OCIHandle* hndl, OCIHandle* err, const OraText* date_str,             \
                            size_t dstr_length, const OraText* fmt, ub1 fmt_length,                 \
                            const OraText* lang_name, size_t lang_length, OCIHandle* datetime),     \
      (hndl, err, date_str, dstr_length, fmt, fmt_length, lang_name, lang_length, datetime))        \
    X(OCIDateTimeGetDate, (OCIHandle* hndl, OCIHandle* err, const OCIHandle* date, sb2* yr,       \
                           ub1* mnth, ub1* dy),                                                     \
      (hndl, err, date, yr, mnth, dy))                                                              \
    X(OCIDateTimeGetTime, (OCIHandle* hndl, OCIHandle* err, OCIHandle* datetime, ub1* hr,         \
                           ub1* mm, ub1* ss, ub4* fsec),                                            \
      (hndl, err, datetime, hr, mm, ss, fsec))                                                      \
    X(OCIDateTimeGetTimeZoneOffset, (OCIHandle* hndl, OCIHandle* err,                             \
                                     const OCIHandle* datetime, sb1* hour, sb1* min),               \
      (hndl, err, datetime, hour, min))                                                             \
    X(OCIDateTimeSysTimeStamp, (OCIHandle* hndl, OCIHandle* err, OCIHandle* sys_date),            \
      (hndl, err, sys_date))                                                                        \
    X(OCIDateTimeConstruct, (OCIHandle* hndl, OCIHandle* err, OCIHandle* datetime, sb2 yr,        \
                             ub1 mnth, ub1 dy, ub1 hr, ub1 mm, ub1 ss, ub4 fsec,                    \
                             OraText* timezone, size_t timezone_length),                            \
      (hndl, err, datetime, yr, mnth, dy, hr, mm, ss, fsec, timezone, timezone_length))             \
    X(OCIDateTimeToText, (OCIHandle* hndl, OCIHandle* err, const OCIHandle* date,                 \
                          const OraText* fmt, ub1 fmt_length, ub1 fsprec,                           \
                          const OraText* lang_name, size_t lang_length, ub4* buf_size,              \
                          OraText* buf),                                                            \
      (hndl, err, date, fmt, fmt_length, fsprec, lang_name, lang_length, buf_size, buf))            \
    X(OCIDateTimeGetTimeZoneName, (OCIHandle* hndl, OCIHandle* err, const OCIHandle* datetime,    \
                                   ub1* buf, ub4* buflen),                                          \
      (hndl, err, datetime, buf, buflen))                                                           \
    X(OCIDescribeAny, (OCIHandle* svchp, OCIHandle* errhp, void* objptr, ub4 objnm_len,           \
                       ub1 objptr_typ, ub1 info_level, ub1 objtyp, OCIHandle* dschp),               \
      (svchp, errhp, objptr, objnm_len, objptr_typ, info_level, objtyp, dschp))
