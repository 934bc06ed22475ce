/*
 * Routes the driver's calls to an Interbase client library that is loaded at run time. A plain
 * driver is built over a shared loader, Initialize has that loader bind the library, and from then
 * on each forwarding operation takes its slot from the loader's record, checks it and calls it
 * with the caller's own arguments. Status vectors and return codes go back untouched, so judging
 * success is left to the caller. Only isc_event_block reshapes its input, turning a list of names
 * into a fixed run of arguments. The generation 5 driver replaces six date and time operations
 * with ones that throw.
 */
#include "dbc/drivers/interbase/DsPlainInterbaseDriver.h"

#include "dbc/DsDbcIntfs.h"
#include "dbc/DsMessages.h"
#include "dbc/DsPlainEntryPoint.h"
#include "dbc/drivers/interbase/DsPlainInterbase5.h"

namespace {

// Yields the bound client function, ready to be called. The slot and the name used in the error
// text both come from the one macro argument, so they cannot drift apart. API() is evaluated at
// each use, so slots bound after the driver was built are seen. The macro works only inside
// members of a class that has API().
#define QV_IB(name) RequireEntryPoint(API().name, #name)

// The client reads at most this many event names.
constexpr size_t MaxEventNames = 15;

}  // namespace

// Measured from the offset of sqlvar and not from sizeof(XSQLDA), so that what the struct itself
// declares for that array is not counted a second time. Count 0 gives the header alone; Count 3
// gives the header plus three XSQLVAR elements. The caller still has to set sqln to the same
// Count, because the client takes the capacity from there and not from the allocation.
size_t XSQLDA_LENGTH(size_t Count) { return offsetof(XSQLDA, sqlvar) + Count * sizeof(XSQLVAR); }

// ---------------------------------------------------------------------------
// TDsInterbaseAbstractPlainDriver

TDsInterbaseAbstractPlainDriver::TDsInterbaseAbstractPlainDriver(
    DsPlainInterbase6::TDsInterbaseNativeLibraryLoaderPtr Loader)
    : FLoader(std::move(Loader)) {}

// Must run before the first client call: until the library is loaded the slots are null and QV_IB
// throws. Drivers of one generation are built over the same loader, so the first one to initialise
// loads the library for the rest.
void TDsInterbaseAbstractPlainDriver::Initialize() { FLoader->LoadIfNeeded(); }

ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_attach_database(
    ISC_STATUS* StatusVector, int16_t NameLength, const char* DbName, isc_db_handle* DbHandle,
    int16_t ParmBufferLength, const char* ParmBuffer) {
    // No result is checked here. A failed attach comes back as a non-zero status with the details
    // in StatusVector, and the caller must look at it. An exception means that the entry point is
    // missing; StatusVector has then not been written and must not be read for a cause. The same
    // holds for the other forwarding operations that take a status vector.
    return QV_IB(isc_attach_database)(StatusVector, NameLength, DbName, DbHandle, ParmBufferLength,
                                      ParmBuffer);
}
// The handle goes by address because the client clears it once the detach succeeds. A copy of the
// handle kept elsewhere is not cleared and must not be used again.
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_detach_database(ISC_STATUS* StatusVector,
                                                                isc_db_handle* DbHandle) {
    return QV_IB(isc_detach_database)(StatusVector, DbHandle);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_drop_database(ISC_STATUS* StatusVector,
                                                              isc_db_handle* DbHandle) {
    return QV_IB(isc_drop_database)(StatusVector, DbHandle);
}
// Both lengths are signed 16-bit values, so at most 32767 bytes of result space can be offered in
// one call, however large the buffer is.
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_database_info(
    ISC_STATUS* StatusVector, isc_db_handle* DbHandle, int16_t ItemListBufferLength,
    const char* ItemListBuffer, int16_t ResultBufferLength, char* ResultBuffer) {
    return QV_IB(isc_database_info)(StatusVector, DbHandle, ItemListBufferLength, ItemListBuffer,
                                    ResultBufferLength, ResultBuffer);
}
// Works from the descriptor alone, without a database or transaction handle, and reports through
// SdlLength how many bytes of the buffer it used.
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_array_gen_sdl(ISC_STATUS* StatusVector,
                                                              const void* Descriptor,
                                                              int16_t* SdlBufferLength,
                                                              unsigned char* SdlBuffer,
                                                              int16_t* SdlLength) {
    return QV_IB(isc_array_gen_sdl)(StatusVector, Descriptor, SdlBufferLength, SdlBuffer,
                                    SdlLength);
}
// SliceLength is read and written: it goes in as the size of DestArray in bytes and comes back as
// the bytes delivered. A caller that loops must set it again before each call.
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_array_get_slice(
    ISC_STATUS* StatusVector, isc_db_handle* DbHandle, isc_tr_handle* TrHandle, ISC_QUAD* ArrayId,
    const void* Descriptor, void* DestArray, int32_t* SliceLength) {
    return QV_IB(isc_array_get_slice)(StatusVector, DbHandle, TrHandle, ArrayId, Descriptor,
                                      DestArray, SliceLength);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_array_lookup_bounds(
    ISC_STATUS* StatusVector, isc_db_handle* DbHandle, isc_tr_handle* TrHandle,
    const char* TableName, const char* ColumnName, void* Descriptor) {
    return QV_IB(isc_array_lookup_bounds)(StatusVector, DbHandle, TrHandle, TableName, ColumnName,
                                          Descriptor);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_array_lookup_desc(
    ISC_STATUS* StatusVector, isc_db_handle* DbHandle, isc_tr_handle* TrHandle,
    const char* TableName, const char* ColumnName, void* Descriptor) {
    return QV_IB(isc_array_lookup_desc)(StatusVector, DbHandle, TrHandle, TableName, ColumnName,
                                        Descriptor);
}
// Takes no database or transaction handle, so nothing here confirms that the table and column
// exist. The type, length and dimension count go by address and therefore have to be variables,
// not literals.
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_array_set_desc(
    ISC_STATUS* StatusVector, const char* TableName, const char* ColumnName,
    const int16_t* SqlDType, const int16_t* SqlLength, const int16_t* Dimensions,
    void* Descriptor) {
    return QV_IB(isc_array_set_desc)(StatusVector, TableName, ColumnName, SqlDType, SqlLength,
                                     Dimensions, Descriptor);
}
// ArrayId goes by address because writing a slice can produce a new id. The caller has to store
// the id it gets back in the row, or the written elements stay unreachable from the table.
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_array_put_slice(
    ISC_STATUS* StatusVector, isc_db_handle* DbHandle, isc_tr_handle* TrHandle, ISC_QUAD* ArrayId,
    const void* Descriptor, void* SourceArray, int32_t* SliceLength) {
    return QV_IB(isc_array_put_slice)(StatusVector, DbHandle, TrHandle, ArrayId, Descriptor,
                                      SourceArray, SliceLength);
}
// Memory that the client allocated must go back through the client, since its allocator need not
// be the one this program uses.
int32_t TDsInterbaseAbstractPlainDriver::isc_free(char* IscArgPtr) {
    return QV_IB(isc_free)(IscArgPtr);
}
// Needs nothing but the vector, so it can be used even after a failed attach, when there is no
// database handle.
int32_t TDsInterbaseAbstractPlainDriver::isc_sqlcode(const ISC_STATUS* StatusVector) {
    return QV_IB(isc_sqlcode)(StatusVector);
}
void TDsInterbaseAbstractPlainDriver::isc_sql_interprete(int16_t SqlCode, char* Buffer,
                                                         int16_t BufferLength) {
    QV_IB(isc_sql_interprete)(SqlCode, Buffer, BufferLength);
}
// The pointer to the vector goes by address because the client moves it past the message it has
// just formatted. Pass the address of a spare pointer, otherwise the caller loses the start of its
// vector.
int32_t TDsInterbaseAbstractPlainDriver::isc_interprete(char* Buffer,
                                                        ISC_STATUS** StatusVectorPtr) {
    return QV_IB(isc_interprete)(Buffer, StatusVectorPtr);
}
// The client function accepts a repeated group of handle, length and parameter block for each
// database, but exactly one group is forwarded here. DbHandleCount must therefore be 1; with 2 the
// client would read arguments that were never passed. Transactions over several databases go
// through isc_start_multiple.
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_start_transaction(
    ISC_STATUS* StatusVector, isc_tr_handle* TrHandle, int16_t DbHandleCount,
    isc_db_handle* DbHandle, uint16_t TpbLength, const char* TpbAddress) {
    return QV_IB(isc_start_transaction)(StatusVector, TrHandle, DbHandleCount, DbHandle, TpbLength,
                                        TpbAddress);
}
// TebVectorAddress is untyped, so the compiler cannot check that it points at DbHandleCount
// consecutive blocks. A count larger than the array makes the client read past its end.
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_start_multiple(ISC_STATUS* StatusVector,
                                                               isc_tr_handle* TrHandle,
                                                               int16_t DbHandleCount,
                                                               void* TebVectorAddress) {
    return QV_IB(isc_start_multiple)(StatusVector, TrHandle, DbHandleCount, TebVectorAddress);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_rollback_transaction(ISC_STATUS* StatusVector,
                                                                     isc_tr_handle* TrHandle) {
    return QV_IB(isc_rollback_transaction)(StatusVector, TrHandle);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_rollback_retaining(ISC_STATUS* StatusVector,
                                                                   isc_tr_handle* TrHandle) {
    return QV_IB(isc_rollback_retaining)(StatusVector, TrHandle);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_commit_retaining(ISC_STATUS* StatusVector,
                                                                 isc_tr_handle* TrHandle) {
    return QV_IB(isc_commit_retaining)(StatusVector, TrHandle);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_commit_transaction(ISC_STATUS* StatusVector,
                                                                   isc_tr_handle* TrHandle) {
    return QV_IB(isc_commit_transaction)(StatusVector, TrHandle);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_dsql_allocate_statement(
    ISC_STATUS* StatusVector, isc_db_handle* DbHandle, isc_stmt_handle* StmtHandle) {
    return QV_IB(isc_dsql_allocate_statement)(StatusVector, DbHandle, StmtHandle);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_dsql_alloc_statement2(ISC_STATUS* StatusVector,
                                                                      isc_db_handle* DbHandle,
                                                                      isc_stmt_handle* StmtHandle) {
    return QV_IB(isc_dsql_alloc_statement2)(StatusVector, DbHandle, StmtHandle);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_dsql_describe(ISC_STATUS* StatusVector,
                                                              isc_stmt_handle* StmtHandle,
                                                              uint16_t Dialect, XSQLDA* Xsqlda) {
    return QV_IB(isc_dsql_describe)(StatusVector, StmtHandle, Dialect, Xsqlda);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_dsql_describe_bind(ISC_STATUS* StatusVector,
                                                                   isc_stmt_handle* StmtHandle,
                                                                   uint16_t Dialect,
                                                                   XSQLDA* Xsqlda) {
    return QV_IB(isc_dsql_describe_bind)(StatusVector, StmtHandle, Dialect, Xsqlda);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_dsql_execute(ISC_STATUS* StatusVector,
                                                             isc_tr_handle* TrHandle,
                                                             isc_stmt_handle* StmtHandle,
                                                             uint16_t Dialect,
                                                             const XSQLDA* Xsqlda) {
    return QV_IB(isc_dsql_execute)(StatusVector, TrHandle, StmtHandle, Dialect, Xsqlda);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_dsql_execute2(
    ISC_STATUS* StatusVector, isc_tr_handle* TrHandle, isc_stmt_handle* StmtHandle,
    uint16_t Dialect, const XSQLDA* InXsqlda, const XSQLDA* OutXsqlda) {
    return QV_IB(isc_dsql_execute2)(StatusVector, TrHandle, StmtHandle, Dialect, InXsqlda,
                                    OutXsqlda);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_dsql_execute_immediate(
    ISC_STATUS* StatusVector, isc_db_handle* DbHandle, isc_tr_handle* TrHandle, uint16_t Length,
    const char* Statement, uint16_t Dialect, const XSQLDA* Xsqlda) {
    return QV_IB(isc_dsql_execute_immediate)(StatusVector, DbHandle, TrHandle, Length, Statement,
                                             Dialect, Xsqlda);
}
// Xsqlda is const, yet the client writes the row through the sqldata and sqlind pointers stored in
// it. Those must point at live, large enough buffers at every fetch.
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_dsql_fetch(ISC_STATUS* StatusVector,
                                                           isc_stmt_handle* StmtHandle,
                                                           uint16_t Dialect, const XSQLDA* Xsqlda) {
    return QV_IB(isc_dsql_fetch)(StatusVector, StmtHandle, Dialect, Xsqlda);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_dsql_free_statement(ISC_STATUS* StatusVector,
                                                                    isc_stmt_handle* StmtHandle,
                                                                    uint16_t Options) {
    return QV_IB(isc_dsql_free_statement)(StatusVector, StmtHandle, Options);
}
// Length has 16 bits, so 65535 is the longest statement it can express. A length of 65536
// converted to this type becomes 0, which the client understands as text ending with a zero byte.
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_dsql_prepare(ISC_STATUS* StatusVector,
                                                             isc_tr_handle* TrHandle,
                                                             isc_stmt_handle* StmtHandle,
                                                             uint16_t Length, const char* Statement,
                                                             uint16_t Dialect, XSQLDA* Xsqlda) {
    return QV_IB(isc_dsql_prepare)(StatusVector, TrHandle, StmtHandle, Length, Statement, Dialect,
                                   Xsqlda);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_dsql_set_cursor_name(ISC_STATUS* StatusVector,
                                                                     isc_stmt_handle* StmtHandle,
                                                                     const char* CursorName,
                                                                     uint16_t Type) {
    return QV_IB(isc_dsql_set_cursor_name)(StatusVector, StmtHandle, CursorName, Type);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_dsql_sql_info(ISC_STATUS* StatusVector,
                                                              isc_stmt_handle* StmtHandle,
                                                              int16_t ItemLength, const char* Items,
                                                              int16_t BufferLength, char* Buffer) {
    return QV_IB(isc_dsql_sql_info)(StatusVector, StmtHandle, ItemLength, Items, BufferLength,
                                    Buffer);
}
// The parameter block is unsigned char with an unsigned length here, while isc_create_blob2 takes
// plain char with a signed length. Code that builds one block for both needs a cast for one of
// them.
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_open_blob2(ISC_STATUS* StatusVector,
                                                           isc_db_handle* DbHandle,
                                                           isc_tr_handle* TrHandle,
                                                           isc_blob_handle* BlobHandle,
                                                           ISC_QUAD* BlobId, uint16_t BpbLength,
                                                           const unsigned char* BpbAddress) {
    return QV_IB(isc_open_blob2)(StatusVector, DbHandle, TrHandle, BlobHandle, BlobId, BpbLength,
                                 BpbAddress);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_create_blob2(
    ISC_STATUS* StatusVector, isc_db_handle* DbHandle, isc_tr_handle* TrHandle,
    isc_blob_handle* BlobHandle, ISC_QUAD* BlobId, int16_t BpbLength, const char* BpbAddress) {
    return QV_IB(isc_create_blob2)(StatusVector, DbHandle, TrHandle, BlobHandle, BlobId, BpbLength,
                                   BpbAddress);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_blob_info(
    ISC_STATUS* StatusVector, isc_blob_handle* BlobHandle, int16_t ItemListBufferLength,
    const char* ItemListBuffer, int16_t ResultBufferLength, char* ResultBuffer) {
    return QV_IB(isc_blob_info)(StatusVector, BlobHandle, ItemListBufferLength, ItemListBuffer,
                                ResultBufferLength, ResultBuffer);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_close_blob(ISC_STATUS* StatusVector,
                                                           isc_blob_handle* BlobHandle) {
    return QV_IB(isc_close_blob)(StatusVector, BlobHandle);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_cancel_blob(ISC_STATUS* StatusVector,
                                                            isc_blob_handle* BlobHandle) {
    return QV_IB(isc_cancel_blob)(StatusVector, BlobHandle);
}
// ActualSegLength tells how many bytes of SegBuffer are valid. The data is not zero-terminated, so
// this count is the only way to find its end.
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_get_segment(ISC_STATUS* StatusVector,
                                                            isc_blob_handle* BlobHandle,
                                                            uint16_t* ActualSegLength,
                                                            uint16_t SegBufferLength,
                                                            char* SegBuffer) {
    return QV_IB(isc_get_segment)(StatusVector, BlobHandle, ActualSegLength, SegBufferLength,
                                  SegBuffer);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_put_segment(ISC_STATUS* StatusVector,
                                                            isc_blob_handle* BlobHandle,
                                                            uint16_t SegBufferLength,
                                                            const char* SegBuffer) {
    return QV_IB(isc_put_segment)(StatusVector, BlobHandle, SegBufferLength, SegBuffer);
}
// There is neither a status vector nor a result, so the client has no way to report a problem; the
// buffers and BufferLength must match what isc_event_block gave.
void TDsInterbaseAbstractPlainDriver::isc_event_counts(uint32_t* EventCounts, int16_t BufferLength,
                                                       char* EventBuffer,
                                                       const char* ResultBuffer) {
    QV_IB(isc_event_counts)(EventCounts, BufferLength, EventBuffer, ResultBuffer);
}
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_cancel_events(ISC_STATUS* StatusVector,
                                                              isc_db_handle* DbHandle,
                                                              int32_t* EventId) {
    return QV_IB(isc_cancel_events)(StatusVector, DbHandle, EventId);
}
// The client keeps EventFunction and calls it later, from a thread of its own, after this call has
// returned. EventFunctionArg must therefore outlive the registration, data shared with the
// callback needs locking, and no exception may leave the callback.
ISC_STATUS TDsInterbaseAbstractPlainDriver::isc_que_events(
    ISC_STATUS* StatusVector, isc_db_handle* DbHandle, int32_t* EventId, int16_t Length,
    const char* EventBuffer, TIscEventCallback EventFunction, void* EventFunctionArg) {
    return QV_IB(isc_que_events)(StatusVector, DbHandle, EventId, Length, EventBuffer,
                                 EventFunction, EventFunctionArg);
}
// This conversion and isc_encode_date use the ISC_QUAD form and are not overridden by the
// generation 5 driver, so they are the date pair that both drivers forward.
void TDsInterbaseAbstractPlainDriver::isc_decode_date(const ISC_QUAD* IbDate, TIscTm* TmDate) {
    QV_IB(isc_decode_date)(IbDate, TmDate);
}
void TDsInterbaseAbstractPlainDriver::isc_encode_date(const TIscTm* TmDate, ISC_QUAD* IbDate) {
    QV_IB(isc_encode_date)(TmDate, IbDate);
}
// Reads the bytes with the lowest first, whatever the byte order of the machine. The two bytes
// 0x01 0x02 with Length 2 give 0x0201, which is 513.
int32_t TDsInterbaseAbstractPlainDriver::isc_vax_integer(const char* Buffer, int16_t Length) {
    return QV_IB(isc_vax_integer)(Buffer, Length);
}
// From here to isc_encode_timestamp the conversions use the separate date, time and timestamp
// types. TDsInterbase5PlainDriver overrides all six, so these bodies serve the generation 6
// driver.
void TDsInterbaseAbstractPlainDriver::isc_decode_sql_date(const ISC_DATE* IbDate, TIscTm* TmDate) {
    QV_IB(isc_decode_sql_date)(IbDate, TmDate);
}
void TDsInterbaseAbstractPlainDriver::isc_decode_sql_time(const ISC_TIME* IbTime, TIscTm* TmDate) {
    QV_IB(isc_decode_sql_time)(IbTime, TmDate);
}
void TDsInterbaseAbstractPlainDriver::isc_decode_timestamp(const ISC_TIMESTAMP* IbDate,
                                                           TIscTm* TmDate) {
    QV_IB(isc_decode_timestamp)(IbDate, TmDate);
}
void TDsInterbaseAbstractPlainDriver::isc_encode_sql_date(const TIscTm* TmDate, ISC_DATE* IbDate) {
    QV_IB(isc_encode_sql_date)(TmDate, IbDate);
}
void TDsInterbaseAbstractPlainDriver::isc_encode_sql_time(const TIscTm* TmDate, ISC_TIME* IbTime) {
    QV_IB(isc_encode_sql_time)(TmDate, IbTime);
}
void TDsInterbaseAbstractPlainDriver::isc_encode_timestamp(const TIscTm* TmDate,
                                                           ISC_TIMESTAMP* IbDate) {
    QV_IB(isc_encode_timestamp)(TmDate, IbDate);
}

// Has the client allocate an event buffer and a result buffer for the given names and returns
// their length in bytes. The names are copied into the variable argument list of the client
// function as plain pointers, so EventNames must stay unchanged until the call returns.
int32_t TDsInterbaseAbstractPlainDriver::isc_event_block(
    char** EventBuffer, char** ResultBuffer, const std::vector<std::string>& EventNames) {
    // Checked before the pointer array is filled, because a 16th name would be written past its
    // end. One to 15 names pass; an empty list throws as well, and in both cases the output
    // pointers are left as they were.
    if (EventNames.empty() || EventNames.size() > MaxEventNames)
        throw EDsSQLException(SUnsupportedOperation);
    // The initialiser sets all 15 pointers to null, so the positions beyond the given names hold a
    // defined value when they are passed below.
    const char* n[MaxEventNames] = {};
    for (size_t i = 0; i < EventNames.size(); ++i) n[i] = EventNames[i].c_str();
    // Resolved on its own line, so that a missing entry point throws before the client has
    // allocated anything.
    auto f = QV_IB(isc_event_block);
    // Cannot lose bits, as the size was limited to 15 above. A call in C++ cannot pass a number of
    // arguments chosen at run time, so all 15 positions are passed and the count says how many are
    // real: for two names the count is 2, n[0] and n[1] are set, and n[2] to n[14] are null.
    const auto count = static_cast<uint16_t>(EventNames.size());
    // The entry point reads exactly Count trailing names.
    return f(EventBuffer, ResultBuffer, count, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8],
             n[9], n[10], n[11], n[12], n[13], n[14]);
}

// ---------------------------------------------------------------------------
// TDsInterbase6PlainDriver

TDsInterbase6PlainDriver::TDsInterbase6PlainDriver()
    : TDsInterbaseAbstractPlainDriver(DsPlainInterbase6::LibraryLoader()) {}
std::string TDsInterbase6PlainDriver::GetProtocol() { return "interbase-6"; }
std::string TDsInterbase6PlainDriver::GetDescription() {
    return "Native Plain Driver for Interbase 6+";
}

// ---------------------------------------------------------------------------
// TDsInterbase5PlainDriver

TDsInterbase5PlainDriver::TDsInterbase5PlainDriver()
    : TDsInterbaseAbstractPlainDriver(DsPlainInterbase5::LibraryLoader()) {}
std::string TDsInterbase5PlainDriver::GetProtocol() { return "interbase-5"; }
std::string TDsInterbase5PlainDriver::GetDescription() {
    return "Native Plain Driver for Interbase 5+";
}
// Throws before touching either argument, so TmDate keeps its old content. The type is the general
// Exception and not the EDsSQLException of a missing entry point, so a handler for the latter
// alone may not see it. The other five overrides below act the same way, each with its own
// message.
void TDsInterbase5PlainDriver::isc_decode_sql_date(const ISC_DATE*, TIscTm*) {
    throw Exception(SDecodeDateIsNotSupported);
}
void TDsInterbase5PlainDriver::isc_decode_sql_time(const ISC_TIME*, TIscTm*) {
    throw Exception(SDecodeTimeIsNotSupported);
}
void TDsInterbase5PlainDriver::isc_decode_timestamp(const ISC_TIMESTAMP*, TIscTm*) {
    throw Exception(SDecodeTimestampIsNotSupported);
}
void TDsInterbase5PlainDriver::isc_encode_sql_date(const TIscTm*, ISC_DATE*) {
    throw Exception(SEncodeDateIsNotSupported);
}
void TDsInterbase5PlainDriver::isc_encode_sql_time(const TIscTm*, ISC_TIME*) {
    throw Exception(SEncodeTimeIsNotSupported);
}
void TDsInterbase5PlainDriver::isc_encode_timestamp(const TIscTm*, ISC_TIMESTAMP*) {
    throw Exception(SEncodeTimestampIsNotSupported);
}
