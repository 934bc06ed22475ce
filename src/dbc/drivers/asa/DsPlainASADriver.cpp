/*
 * Turns the driver's method calls into calls through function pointers that a version's loader
 * holds for the client library. The constructor only stores the loader; Initialize has it load the
 * library, and each wrapper then takes its pointer from the loader's API table, checks it and
 * calls it. The wrappers keep nothing between calls: the outcome travels in the SQLCA the caller
 * passes, and cursors and statements are known by the names and numbers handed in. Initialize
 * therefore has to come before the first wrapper call.
 */
#include "dbc/drivers/asa/DsPlainASADriver.h"

#include "dbc/DsDbcIntfs.h"
#include "dbc/DsPlainEntryPoint.h"
#include "dbc/drivers/asa/DsPlainASA7.h"
#include "dbc/drivers/asa/DsPlainASA8.h"
#include "dbc/drivers/asa/DsPlainASA9.h"

// Expands to the checked pointer from the loader's table: QV_ASA(db_init)(SQLCA) reads
// API.db_init, would report its absence under the text "db_init", and then calls it. One token
// serves as member name and message text, so the two cannot drift apart. It reads FLoader and so
// works only inside members of the base class.
#define QV_ASA(name) RequireEntryPoint(FLoader->API.name, #name)

// Takes its arguments by value and moves them in, so the driver holds its own share of the loader.
// Nothing is loaded here, so a driver can be created and asked for its protocol before the client
// library is needed.
TDsASAPlainDriverBase::TDsASAPlainDriverBase(std::shared_ptr<DsPlainASA::TDsASALoaderBase> Loader,
                                             std::string Protocol, std::string Description)
    : FLoader(std::move(Loader)),
      FProtocol(std::move(Protocol)),
      FDescription(std::move(Description)) {}

std::string TDsASAPlainDriverBase::GetProtocol() { return FProtocol; }
std::string TDsASAPlainDriverBase::GetDescription() { return FDescription; }
// Driver objects of one version share a loader, so a later Initialize finds the library already
// loaded.
void TDsASAPlainDriverBase::Initialize() { FLoader->LoadIfNeeded(); }

char* TDsASAPlainDriverBase::sqlerror_message(SQLCA* SQLCA, char* Buffer, int MaxSize) {
    return QV_ASA(sqlerror_message)(SQLCA, Buffer, MaxSize);
}
int TDsASAPlainDriverBase::db_init(SQLCA* SQLCA) { return QV_ASA(db_init)(SQLCA); }
int TDsASAPlainDriverBase::db_fini(SQLCA* SQLCA) { return QV_ASA(db_fini)(SQLCA); }
// The cast brings the entry point's own return type to the interface's int, as in the disconnect,
// start and stop calls below. Failure is still judged by a negative sqlcode in the SQLCA.
int TDsASAPlainDriverBase::db_string_connect(SQLCA* SQLCA, char* Parms) {
    return static_cast<int>(QV_ASA(db_string_connect)(SQLCA, Parms));
}
int TDsASAPlainDriverBase::db_string_disconnect(SQLCA* SQLCA, char* Parms) {
    return static_cast<int>(QV_ASA(db_string_disconnect)(SQLCA, Parms));
}
unsigned TDsASAPlainDriverBase::db_find_engine(SQLCA* SQLCA, char* Name) {
    return QV_ASA(db_find_engine)(SQLCA, Name);
}
int TDsASAPlainDriverBase::db_start_engine(SQLCA* SQLCA, char* Parms) {
    return static_cast<int>(QV_ASA(db_start_engine)(SQLCA, Parms));
}
int TDsASAPlainDriverBase::db_stop_engine(SQLCA* SQLCA, char* Parms) {
    return static_cast<int>(QV_ASA(db_stop_engine)(SQLCA, Parms));
}
int TDsASAPlainDriverBase::db_start_database(SQLCA* SQLCA, char* Parms) {
    return static_cast<int>(QV_ASA(db_start_database)(SQLCA, Parms));
}
int TDsASAPlainDriverBase::db_stop_database(SQLCA* SQLCA, char* Parms) {
    return static_cast<int>(QV_ASA(db_stop_database)(SQLCA, Parms));
}
SQLDA* TDsASAPlainDriverBase::alloc_sqlda(unsigned NumVars) {
    return QV_ASA(alloc_sqlda)(NumVars);
}
SQLDA* TDsASAPlainDriverBase::fill_sqlda(SQLDA* Descriptor) {
    return QV_ASA(fill_sqlda)(Descriptor);
}
SQLDA* TDsASAPlainDriverBase::fill_s_sqlda(SQLDA* Descriptor, unsigned MaxLen) {
    return QV_ASA(fill_s_sqlda)(Descriptor, MaxLen);
}
void TDsASAPlainDriverBase::free_sqlda(SQLDA* Descriptor) { QV_ASA(free_sqlda)(Descriptor); }
void TDsASAPlainDriverBase::free_sqlda_noind(SQLDA* Descriptor) {
    QV_ASA(free_sqlda_noind)(Descriptor);
}
void TDsASAPlainDriverBase::free_filled_sqlda(SQLDA* Descriptor) {
    QV_ASA(free_filled_sqlda)(Descriptor);
}
void TDsASAPlainDriverBase::dbpp_setconnect(SQLCA* SQLCA, char* Name) {
    QV_ASA(dbpp_setconnect)(SQLCA, Name);
}
void TDsASAPlainDriverBase::dbpp_disconnect(SQLCA* SQLCA, char* Name) {
    QV_ASA(dbpp_disconnect)(SQLCA, Name);
}
void TDsASAPlainDriverBase::dbpp_setoption(SQLCA* SQLCA, int Temporary, char* User, char* Option,
                                           SQLDA* Descriptor) {
    QV_ASA(dbpp_setoption)(SQLCA, Temporary, User, Option, Descriptor);
}
void TDsASAPlainDriverBase::dbpp_describe_cursor(SQLCA* SQLCA, char* CursorName,
                                                 SQLDA* Descriptor, unsigned What) {
    QV_ASA(dbpp_describe_cursor)(SQLCA, CursorName, Descriptor, What);
}
// A null goes in ahead of ProgName because this signature offers no statement name.
// StatementNumber is a pointer so that the library can write the number it assigns; the same
// variable then goes to the describe, declare, open and drop calls.
void TDsASAPlainDriverBase::dbpp_prepare_into(SQLCA* SQLCA, char* ProgName,
                                              a_sql_statement_number* StatementNumber, char* SQL,
                                              SQLDA* Descriptor1, SQLDA* Descriptor2,
                                              unsigned What) {
    QV_ASA(dbpp_prepare_into)(SQLCA, nullptr, ProgName, StatementNumber, SQL, Descriptor1,
                              Descriptor2, What);
}
// With one descriptor instead of two, a null fills the place where dbpp_prepare_into passes
// Descriptor1, and Descriptor lands where Descriptor2 goes.
void TDsASAPlainDriverBase::dbpp_prepare_describe(SQLCA* SQLCA, char* ProgName,
                                                  a_sql_statement_number* StatementNumber,
                                                  char* SQL, SQLDA* Descriptor, unsigned What,
                                                  unsigned LongNames) {
    QV_ASA(dbpp_prepare_describe)(SQLCA, nullptr, ProgName, StatementNumber, SQL, nullptr,
                                  Descriptor, What, static_cast<unsigned short>(LongNames));
}
// Only the low 16 bits of Options reach the library: 0x10001 would arrive as 0x0001, so flags must
// lie below 0x10000.
void TDsASAPlainDriverBase::dbpp_declare(SQLCA* SQLCA, char* CursorName, char* StatementName,
                                         char* ProgName, a_sql_statement_number* StatementNumber,
                                         unsigned Options) {
    QV_ASA(dbpp_declare)(SQLCA, CursorName, StatementName, ProgName, StatementNumber,
                         static_cast<unsigned short>(Options));
}
// What is narrowed to 16 bits here but not in the prepare calls, so a mask used for both has to
// fit the smaller width.
void TDsASAPlainDriverBase::dbpp_describe(SQLCA* SQLCA, char* ProgName,
                                          a_sql_statement_number* StatementNumber,
                                          SQLDA* Descriptor, unsigned What) {
    QV_ASA(dbpp_describe)(SQLCA, nullptr, ProgName, StatementNumber, Descriptor,
                          static_cast<unsigned short>(What));
}
void TDsASAPlainDriverBase::dbpp_dropstmt(SQLCA* SQLCA, char* StatementName, char* ProgName,
                                          a_sql_statement_number* StatementNumber) {
    QV_ASA(dbpp_dropstmt)(SQLCA, StatementName, ProgName, StatementNumber);
}
// BlockSize and IsolationLevel become signed 16-bit values and must lie between -32768 and 32767;
// a block size of 40000 would reach the library as -25536.
void TDsASAPlainDriverBase::dbpp_open(SQLCA* SQLCA, char* CursorName, char* ProgName,
                                      a_sql_statement_number* StatementNumber, SQLDA* Descriptor,
                                      int BlockSize, int IsolationLevel, unsigned Options) {
    QV_ASA(dbpp_open)(SQLCA, CursorName, nullptr, ProgName, StatementNumber, Descriptor,
                      static_cast<short>(BlockSize), static_cast<short>(IsolationLevel),
                      static_cast<unsigned short>(Options));
}
void TDsASAPlainDriverBase::dbpp_close(SQLCA* SQLCA, char* CursorName) {
    QV_ASA(dbpp_close)(SQLCA, CursorName);
}
// Offset keeps its full int width, so a row distance such as 100000 survives, while the kind,
// block size and options have to fit 16 bits.
void TDsASAPlainDriverBase::dbpp_fetch(SQLCA* SQLCA, char* CursorName, unsigned OffsetKind,
                                       int Offset, SQLDA* Descriptor, int BlockSize,
                                       unsigned Options) {
    QV_ASA(dbpp_fetch)(SQLCA, CursorName, static_cast<unsigned short>(OffsetKind), Offset,
                       Descriptor, static_cast<short>(BlockSize),
                       static_cast<unsigned short>(Options));
}
// ArrayWidth is passed as an unsigned 16-bit count, so 65535 is the most one call can ask for, and
// 65536 would turn into 0. The descriptor needs variables and buffers for that many rows, because
// the library writes through them.
void TDsASAPlainDriverBase::dbpp_fetch_array(SQLCA* SQLCA, char* CursorName, unsigned OffsetKind,
                                             int Offset, SQLDA* Descriptor, int BlockSize,
                                             unsigned Options, unsigned ArrayWidth) {
    QV_ASA(dbpp_fetch_array)(SQLCA, CursorName, static_cast<unsigned short>(OffsetKind), Offset,
                             Descriptor, static_cast<short>(BlockSize),
                             static_cast<unsigned short>(Options),
                             static_cast<unsigned short>(ArrayWidth));
}
// Offset stays a full int because long values are read in pieces: after three pieces of 32,700
// bytes the next starts at 98,100, which 16 bits could not hold. The closing 0 is fixed for
// callers of this interface.
void TDsASAPlainDriverBase::dbpp_get_data(SQLCA* SQLCA, char* CursorName, unsigned ColumnNumber,
                                          int Offset, SQLDA* Descriptor) {
    QV_ASA(dbpp_get_data)(SQLCA, CursorName, static_cast<unsigned short>(ColumnNumber), Offset,
                          Descriptor, 0);
}
// The two trailing nulls leave the cursor as the only thing that selects what is deleted, so it
// must be positioned on the intended row first.
void TDsASAPlainDriverBase::dbpp_delete(SQLCA* SQLCA, char* CursorName) {
    QV_ASA(dbpp_delete)(SQLCA, CursorName, nullptr, nullptr);
}
void TDsASAPlainDriverBase::dbpp_update(SQLCA* SQLCA, char* CursorName, SQLDA* Descriptor) {
    QV_ASA(dbpp_update)(SQLCA, CursorName, Descriptor);
}
void TDsASAPlainDriverBase::dbpp_put_into(SQLCA* SQLCA, char* CursorName, SQLDA* Descriptor,
                                          SQLDA* ResultDescriptor) {
    QV_ASA(dbpp_put_into)(SQLCA, CursorName, Descriptor, ResultDescriptor);
}
// Rows is narrowed like the array width of a fetch: 70000 would arrive as 4464, so larger batches
// have to be split.
void TDsASAPlainDriverBase::dbpp_put_array(SQLCA* SQLCA, char* CursorName, SQLDA* Descriptor,
                                           SQLDA* ResultDescriptor, unsigned Rows) {
    QV_ASA(dbpp_put_array)(SQLCA, CursorName, Descriptor, ResultDescriptor,
                           static_cast<unsigned short>(Rows));
}
void TDsASAPlainDriverBase::dbpp_select(SQLCA* SQLCA, char* ProgName,
                                        a_sql_statement_number* StatementNumber,
                                        SQLDA* Descriptor1, SQLDA* Descriptor2) {
    QV_ASA(dbpp_select)(SQLCA, nullptr, ProgName, StatementNumber, Descriptor1, Descriptor2);
}
void TDsASAPlainDriverBase::dbpp_execute_into(SQLCA* SQLCA, char* SQL, char* ProgName,
                                              a_sql_statement_number* StatementNumber,
                                              SQLDA* InDescriptor, SQLDA* OutDescriptor) {
    QV_ASA(dbpp_execute_into)(SQLCA, SQL, ProgName, StatementNumber, InDescriptor, OutDescriptor);
}
// The 2 is fixed for callers of this interface. The signature has no room for parameters or
// results, so a statement that needs either goes through a prepare call and then dbpp_execute_into
// or a cursor.
void TDsASAPlainDriverBase::dbpp_execute_imm(SQLCA* SQLCA, char* SQL) {
    QV_ASA(dbpp_execute_imm)(SQLCA, SQL, 2);
}
void TDsASAPlainDriverBase::dbpp_commit(SQLCA* SQLCA, int TransLevel) {
    QV_ASA(dbpp_commit)(SQLCA, TransLevel);
}
void TDsASAPlainDriverBase::dbpp_rollback(SQLCA* SQLCA, int TransLevel) {
    QV_ASA(dbpp_rollback)(SQLCA, TransLevel);
}
void TDsASAPlainDriverBase::dbpp_explain(SQLCA* SQLCA, char* CursorName, SQLDA* Descriptor) {
    QV_ASA(dbpp_explain)(SQLCA, CursorName, 0, Descriptor);
}
// Widening Index from uint8_t to int keeps 0 to 255 unchanged. Callback is an untyped pointer, so
// the compiler cannot check the function's signature; it has to match what the library expects for
// that index.
void TDsASAPlainDriverBase::db_register_a_callback(SQLCA* SQLCA, uint8_t Index, void* Callback) {
    QV_ASA(db_register_a_callback)(SQLCA, static_cast<int>(Index), Callback);
}
void TDsASAPlainDriverBase::dbpp_resume(SQLCA* SQLCA, char* CursorName) {
    QV_ASA(dbpp_resume)(SQLCA, CursorName);
}
int TDsASAPlainDriverBase::db_cancel_request(SQLCA* SQLCA) {
    return QV_ASA(db_cancel_request)(SQLCA);
}

// The loader pointer is copied out of the version's LibraryLoader, so all ASA7 driver objects work
// through the same API table. The copy also keeps the loader alive if a driver outlives the static
// that made it.
TDsASA7PlainDriver::TDsASA7PlainDriver()
    : TDsASAPlainDriverBase(DsPlainASA7::LibraryLoader(), "ASA7",
                            "Native Plain Driver for ASA 7.0 DBLib") {}
// The loader classes of the three versions share one name, so the namespace qualifier alone
// decides which library this driver gets.
TDsASA8PlainDriver::TDsASA8PlainDriver()
    : TDsASAPlainDriverBase(DsPlainASA8::LibraryLoader(), "ASA8",
                            "Native Plain Driver for ASA 8.0 DBLib") {}
TDsASA9PlainDriver::TDsASA9PlainDriver()
    : TDsASAPlainDriverBase(DsPlainASA9::LibraryLoader(), "ASA9",
                            "Native Plain Driver for ASA 9.0 DBLib") {}
