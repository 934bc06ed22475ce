// The plain drivers of the Interbase/Firebird client library: the interface
// through which the connection, statements, result sets, blobs and metadata
// call the client, and its bindings, one per library generation.
//
// Each operation passes its arguments to the client entry point of the same
// name and returns its result unchanged. An operation whose entry point the
// loaded library lacks raises EDsSQLException naming it instead of calling a
// missing address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsClasses.h"
#include "dbc/DsPlainDriver.h"
#include "dbc/drivers/interbase/DsPlainFirebirdInterbaseConstants.h"
#include "dbc/drivers/interbase/DsPlainInterbase6.h"

using InterbaseClient::isc_blob_handle;
using InterbaseClient::ISC_DATE;
using InterbaseClient::isc_db_handle;
using InterbaseClient::ISC_QUAD;
using InterbaseClient::ISC_STATUS;
using InterbaseClient::isc_stmt_handle;
using InterbaseClient::ISC_TIME;
using InterbaseClient::ISC_TIMESTAMP;
using InterbaseClient::isc_tr_handle;
using InterbaseClient::TIscEventCallback;
using InterbaseClient::TIscTm;
using InterbaseClient::XSQLDA;
using InterbaseClient::XSQLVAR;

// Callers hold this interface and need not know which library generation is behind it. The bases
// are virtual, so a driver that reaches the interface both through its implementation and through
// its generation marker still has a single copy of it. Handles are passed by address throughout,
// because the client fills them in and clears them. A first status vector element of 1 followed by
// a non-zero code marks an error.
class IDsInterbasePlainDriver : public virtual IDsPlainDriver {
public:
    // DbHandle must be null on entry and receives the new attachment. With NameLength 0 the client
    // takes DbName up to its zero byte. ParmBuffer is the database parameter block, which carries
    // the user name, password and other attach options.
    virtual ISC_STATUS isc_attach_database(ISC_STATUS* StatusVector, int16_t NameLength,
                                           const char* DbName, isc_db_handle* DbHandle,
                                           int16_t ParmBufferLength, const char* ParmBuffer) = 0;
    // The client refuses to detach while transactions are active on the attachment, so commit or
    // roll them back first.
    virtual ISC_STATUS isc_detach_database(ISC_STATUS* StatusVector, isc_db_handle* DbHandle) = 0;
    // Deletes the attached database itself, not just the attachment. On success the handle is
    // cleared and no detach is needed.
    virtual ISC_STATUS isc_drop_database(ISC_STATUS* StatusVector, isc_db_handle* DbHandle) = 0;
    // ItemListBuffer holds one-byte request codes. The answer is a run of entries, each made of
    // the code, a two-byte length and that many bytes of data, so an entry with 4 data bytes takes
    // 7. Decode the length with isc_vax_integer. When the space runs out, the client writes a
    // truncation code into the result instead of failing, so a reader must look for it.
    virtual ISC_STATUS isc_database_info(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                         int16_t ItemListBufferLength, const char* ItemListBuffer,
                                         int16_t ResultBufferLength, char* ResultBuffer) = 0;
    virtual ISC_STATUS isc_array_gen_sdl(ISC_STATUS* StatusVector, const void* Descriptor,
                                         int16_t* SdlBufferLength, unsigned char* SdlBuffer,
                                         int16_t* SdlLength) = 0;
    // Reads elements of an array column. ArrayId is the value fetched from the row, and Descriptor
    // says which bounds to read and how the elements are laid out in DestArray.
    virtual ISC_STATUS isc_array_get_slice(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                           isc_tr_handle* TrHandle, ISC_QUAD* ArrayId,
                                           const void* Descriptor, void* DestArray,
                                           int32_t* SliceLength) = 0;
    // Fills Descriptor from the metadata, including the bounds of each dimension, so it can serve
    // for the whole array at once. Narrow the bounds in it to work on a part.
    virtual ISC_STATUS isc_array_lookup_bounds(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                               isc_tr_handle* TrHandle, const char* TableName,
                                               const char* ColumnName, void* Descriptor) = 0;
    // Fills Descriptor like isc_array_lookup_bounds but without the bounds. The caller has to set
    // them before passing it to a slice operation.
    virtual ISC_STATUS isc_array_lookup_desc(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                             isc_tr_handle* TrHandle, const char* TableName,
                                             const char* ColumnName, void* Descriptor) = 0;
    // Builds Descriptor from the arguments instead of the metadata, which saves a trip to the
    // server. The bounds are again left to the caller.
    virtual ISC_STATUS isc_array_set_desc(ISC_STATUS* StatusVector, const char* TableName,
                                          const char* ColumnName, const int16_t* SqlDType,
                                          const int16_t* SqlLength, const int16_t* Dimensions,
                                          void* Descriptor) = 0;
    // Writes elements from SourceArray, whose size in bytes goes in through SliceLength.
    // Descriptor must describe the layout of the source, as it does the destination in
    // isc_array_get_slice.
    virtual ISC_STATUS isc_array_put_slice(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                           isc_tr_handle* TrHandle, ISC_QUAD* ArrayId,
                                           const void* Descriptor, void* SourceArray,
                                           int32_t* SliceLength) = 0;
    // For memory the client handed out, such as the two buffers of isc_event_block. Pointers from
    // new or malloc must not be passed.
    virtual int32_t isc_free(char* IscArgPtr) = 0;
    // Reduces the status vector to one SQLCODE, which is negative for errors. Call it before
    // another operation reuses the vector, or the cause is overwritten.
    virtual int32_t isc_sqlcode(const ISC_STATUS* StatusVector) = 0;
    // Writes the general text for an SQLCODE, such as the one from isc_sqlcode. The messages
    // particular to the failure come from isc_interprete.
    virtual void isc_sql_interprete(int16_t SqlCode, char* Buffer, int16_t BufferLength) = 0;
    // Writes one message of the status vector per call and returns its length, or 0 when no
    // message is left. Call it in a loop to collect the whole text.
    virtual int32_t isc_interprete(char* Buffer, ISC_STATUS** StatusVectorPtr) = 0;
    // TrHandle must be null on entry and receives the new transaction. TpbAddress holds the
    // isolation and lock options; a length of 0 with a null address selects the client's defaults.
    virtual ISC_STATUS isc_start_transaction(ISC_STATUS* StatusVector, isc_tr_handle* TrHandle,
                                             int16_t DbHandleCount, isc_db_handle* DbHandle,
                                             uint16_t TpbLength, const char* TpbAddress) = 0;
    // Starts one transaction over several attachments. Each element of the vector names a database
    // handle and the parameter block to use for it.
    virtual ISC_STATUS isc_start_multiple(ISC_STATUS* StatusVector, isc_tr_handle* TrHandle,
                                          int16_t DbHandleCount, void* TebVectorAddress) = 0;
    // Undoes the work and ends the transaction; the handle is cleared on success and a new one has
    // to be started.
    virtual ISC_STATUS isc_rollback_transaction(ISC_STATUS* StatusVector,
                                                isc_tr_handle* TrHandle) = 0;
    // Undoes the work but keeps the transaction open under the same handle, so work can go on
    // without a new start.
    virtual ISC_STATUS isc_rollback_retaining(ISC_STATUS* StatusVector,
                                              isc_tr_handle* TrHandle) = 0;
    // Makes the work permanent but keeps the transaction context and its open cursors, which a
    // plain commit would close.
    virtual ISC_STATUS isc_commit_retaining(ISC_STATUS* StatusVector, isc_tr_handle* TrHandle) = 0;
    // Makes the work permanent and ends the transaction. If it fails, the transaction is still
    // there and has to be rolled back or committed again.
    virtual ISC_STATUS isc_commit_transaction(ISC_STATUS* StatusVector,
                                              isc_tr_handle* TrHandle) = 0;
    // StmtHandle must be null on entry. The caller owns the statement and gives it back with the
    // drop option of isc_dsql_free_statement.
    virtual ISC_STATUS isc_dsql_allocate_statement(ISC_STATUS* StatusVector,
                                                   isc_db_handle* DbHandle,
                                                   isc_stmt_handle* StmtHandle) = 0;
    // Differs from isc_dsql_allocate_statement in that the client releases the statement by itself
    // when the database is detached.
    virtual ISC_STATUS isc_dsql_alloc_statement2(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                                 isc_stmt_handle* StmtHandle) = 0;
    // Describes the output columns of a prepared statement. The client fills at most sqln elements
    // and puts the real number in sqld. If sqld is larger, say 12 against a sqln of 10, allocate
    // XSQLDA_LENGTH(12) bytes, set sqln to 12 and call again.
    virtual ISC_STATUS isc_dsql_describe(ISC_STATUS* StatusVector, isc_stmt_handle* StmtHandle,
                                         uint16_t Dialect, XSQLDA* Xsqlda) = 0;
    // The counterpart of isc_dsql_describe for the input parameters, with the same rule for sqln
    // and sqld.
    virtual ISC_STATUS isc_dsql_describe_bind(ISC_STATUS* StatusVector, isc_stmt_handle* StmtHandle,
                                              uint16_t Dialect, XSQLDA* Xsqlda) = 0;
    // Runs a prepared statement. Xsqlda carries the input parameters and may be null when there
    // are none. Rows of a select are then read with isc_dsql_fetch.
    virtual ISC_STATUS isc_dsql_execute(ISC_STATUS* StatusVector, isc_tr_handle* TrHandle,
                                        isc_stmt_handle* StmtHandle, uint16_t Dialect,
                                        const XSQLDA* Xsqlda) = 0;
    // For statements that give back a single row, such as a procedure call: the values arrive in
    // OutXsqlda with the call itself, and no fetch follows.
    virtual ISC_STATUS isc_dsql_execute2(ISC_STATUS* StatusVector, isc_tr_handle* TrHandle,
                                         isc_stmt_handle* StmtHandle, uint16_t Dialect,
                                         const XSQLDA* InXsqlda, const XSQLDA* OutXsqlda) = 0;
    // Prepares and runs the text in one step without a statement handle. It cannot return rows,
    // and text that runs repeatedly is cheaper to prepare once.
    virtual ISC_STATUS isc_dsql_execute_immediate(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                                  isc_tr_handle* TrHandle, uint16_t Length,
                                                  const char* Statement, uint16_t Dialect,
                                                  const XSQLDA* Xsqlda) = 0;
    // Returns 0 for a row and 100 when there are no more rows, so a non-zero result is not by
    // itself an error. Dialect should be the one used at prepare.
    virtual ISC_STATUS isc_dsql_fetch(ISC_STATUS* StatusVector, isc_stmt_handle* StmtHandle,
                                      uint16_t Dialect, const XSQLDA* Xsqlda) = 0;
    // Options decides what is released: closing only ends the open cursor and leaves the statement
    // ready to run again, while dropping frees the statement as a whole and clears its handle.
    virtual ISC_STATUS isc_dsql_free_statement(ISC_STATUS* StatusVector,
                                               isc_stmt_handle* StmtHandle, uint16_t Options) = 0;
    // Parses the text for the allocated statement and, when Xsqlda is not null, also describes the
    // output columns as isc_dsql_describe does.
    virtual ISC_STATUS isc_dsql_prepare(ISC_STATUS* StatusVector, isc_tr_handle* TrHandle,
                                        isc_stmt_handle* StmtHandle, uint16_t Length,
                                        const char* Statement, uint16_t Dialect,
                                        XSQLDA* Xsqlda) = 0;
    // Names the cursor so that another statement can update or delete the current row through
    // WHERE CURRENT OF. The name has to be set before the cursor is opened.
    virtual ISC_STATUS isc_dsql_set_cursor_name(ISC_STATUS* StatusVector,
                                                isc_stmt_handle* StmtHandle, const char* CursorName,
                                                uint16_t Type) = 0;
    // Answers questions about a prepared statement, such as its type or the number of rows it
    // touched, in the entry layout of isc_database_info.
    virtual ISC_STATUS isc_dsql_sql_info(ISC_STATUS* StatusVector, isc_stmt_handle* StmtHandle,
                                         int16_t ItemLength, const char* Items,
                                         int16_t BufferLength, char* Buffer) = 0;
    // Opens the existing blob named by BlobId. BlobHandle must be null on entry; the parameter
    // block may ask for a filter between blob subtypes.
    virtual ISC_STATUS isc_open_blob2(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                      isc_tr_handle* TrHandle, isc_blob_handle* BlobHandle,
                                      ISC_QUAD* BlobId, uint16_t BpbLength,
                                      const unsigned char* BpbAddress) = 0;
    // Creates a new blob and writes its id to BlobId. The id has to be stored in a row within the
    // same transaction, or the blob is discarded.
    virtual ISC_STATUS isc_create_blob2(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                        isc_tr_handle* TrHandle, isc_blob_handle* BlobHandle,
                                        ISC_QUAD* BlobId, int16_t BpbLength,
                                        const char* BpbAddress) = 0;
    virtual ISC_STATUS isc_blob_info(ISC_STATUS* StatusVector, isc_blob_handle* BlobHandle,
                                     int16_t ItemListBufferLength, const char* ItemListBuffer,
                                     int16_t ResultBufferLength, char* ResultBuffer) = 0;
    // Completes a blob that was being written and clears the handle. Until then its content is not
    // finished and its id should not be stored.
    virtual ISC_STATUS isc_close_blob(ISC_STATUS* StatusVector, isc_blob_handle* BlobHandle) = 0;
    // Discards a blob that is being created, which makes it the way out after a failed write. A
    // blob opened for reading is simply closed.
    virtual ISC_STATUS isc_cancel_blob(ISC_STATUS* StatusVector, isc_blob_handle* BlobHandle) = 0;
    // Reads the next segment or a part of it. Two non-zero results are no failures: one says that
    // the segment is longer than the buffer and goes on in the next call, the other that the end
    // of the blob is reached.
    virtual ISC_STATUS isc_get_segment(ISC_STATUS* StatusVector, isc_blob_handle* BlobHandle,
                                       uint16_t* ActualSegLength, uint16_t SegBufferLength,
                                       char* SegBuffer) = 0;
    // Appends one segment of at most 65535 bytes, the limit of the length type. Longer content has
    // to be split: 100000 bytes need at least two calls.
    virtual ISC_STATUS isc_put_segment(ISC_STATUS* StatusVector, isc_blob_handle* BlobHandle,
                                       uint16_t SegBufferLength, const char* SegBuffer) = 0;
    // The first step of waiting for events. Both buffers belong to the caller afterwards and go
    // back through isc_free; the returned length is the one to pass to isc_que_events and
    // isc_event_counts.
    virtual int32_t isc_event_block(char** EventBuffer, char** ResultBuffer,
                                    const std::vector<std::string>& EventNames) = 0;
    // Compares the buffers and stores for each name how often its event was posted since the last
    // call, then brings EventBuffer up to date for the next wait. EventCounts needs room for every
    // name given to isc_event_block.
    virtual void isc_event_counts(uint32_t* EventCounts, int16_t BufferLength, char* EventBuffer,
                                  const char* ResultBuffer) = 0;
    // Withdraws the request that isc_que_events registered under EventId. Do this before the
    // buffers or the callback's argument are freed.
    virtual ISC_STATUS isc_cancel_events(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                         int32_t* EventId) = 0;
    // Registers interest and returns at once, storing the id of the request in EventId. A request
    // fires only once, so it has to be queued again after each callback. The first callback
    // usually comes right away and only sets the starting counts.
    virtual ISC_STATUS isc_que_events(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                      int32_t* EventId, int16_t Length, const char* EventBuffer,
                                      TIscEventCallback EventFunction, void* EventFunctionArg) = 0;
    virtual void isc_decode_date(const ISC_QUAD* IbDate, TIscTm* TmDate) = 0;
    virtual void isc_encode_date(const TIscTm* TmDate, ISC_QUAD* IbDate) = 0;
    // Decodes the lengths and numbers found in info results. Length is the number of bytes to
    // read, up to 4.
    virtual int32_t isc_vax_integer(const char* Buffer, int16_t Length) = 0;
    virtual void isc_decode_sql_date(const ISC_DATE* IbDate, TIscTm* TmDate) = 0;
    virtual void isc_decode_sql_time(const ISC_TIME* IbTime, TIscTm* TmDate) = 0;
    virtual void isc_decode_timestamp(const ISC_TIMESTAMP* IbDate, TIscTm* TmDate) = 0;
    virtual void isc_encode_sql_date(const TIscTm* TmDate, ISC_DATE* IbDate) = 0;
    virtual void isc_encode_sql_time(const TIscTm* TmDate, ISC_TIME* IbTime) = 0;
    virtual void isc_encode_timestamp(const TIscTm* TmDate, ISC_TIMESTAMP* IbDate) = 0;
};
using IDsInterbasePlainDriverPtr = std::shared_ptr<IDsInterbasePlainDriver>;

// Adds no operation; the type alone tells the generation, so a dynamic cast can ask for it.
class IDsInterbase6PlainDriver : public virtual IDsInterbasePlainDriver {};
class IDsInterbase5PlainDriver : public virtual IDsInterbasePlainDriver {};

// The operations every binding shares, over the entry points of one loader.
class TDsInterbaseAbstractPlainDriver : public TDsAbstractObject,
                                        public virtual IDsInterbasePlainDriver {
public:
    // Loads the loader's library when it is not loaded yet.
    void Initialize() override;

    ISC_STATUS isc_attach_database(ISC_STATUS* StatusVector, int16_t NameLength, const char* DbName,
                                   isc_db_handle* DbHandle, int16_t ParmBufferLength,
                                   const char* ParmBuffer) override;
    ISC_STATUS isc_detach_database(ISC_STATUS* StatusVector, isc_db_handle* DbHandle) override;
    ISC_STATUS isc_drop_database(ISC_STATUS* StatusVector, isc_db_handle* DbHandle) override;
    ISC_STATUS isc_database_info(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                 int16_t ItemListBufferLength, const char* ItemListBuffer,
                                 int16_t ResultBufferLength, char* ResultBuffer) override;
    ISC_STATUS isc_array_gen_sdl(ISC_STATUS* StatusVector, const void* Descriptor,
                                 int16_t* SdlBufferLength, unsigned char* SdlBuffer,
                                 int16_t* SdlLength) override;
    ISC_STATUS isc_array_get_slice(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                   isc_tr_handle* TrHandle, ISC_QUAD* ArrayId,
                                   const void* Descriptor, void* DestArray,
                                   int32_t* SliceLength) override;
    ISC_STATUS isc_array_lookup_bounds(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                       isc_tr_handle* TrHandle, const char* TableName,
                                       const char* ColumnName, void* Descriptor) override;
    ISC_STATUS isc_array_lookup_desc(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                     isc_tr_handle* TrHandle, const char* TableName,
                                     const char* ColumnName, void* Descriptor) override;
    ISC_STATUS isc_array_set_desc(ISC_STATUS* StatusVector, const char* TableName,
                                  const char* ColumnName, const int16_t* SqlDType,
                                  const int16_t* SqlLength, const int16_t* Dimensions,
                                  void* Descriptor) override;
    ISC_STATUS isc_array_put_slice(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                   isc_tr_handle* TrHandle, ISC_QUAD* ArrayId,
                                   const void* Descriptor, void* SourceArray,
                                   int32_t* SliceLength) override;
    int32_t isc_free(char* IscArgPtr) override;
    int32_t isc_sqlcode(const ISC_STATUS* StatusVector) override;
    void isc_sql_interprete(int16_t SqlCode, char* Buffer, int16_t BufferLength) override;
    int32_t isc_interprete(char* Buffer, ISC_STATUS** StatusVectorPtr) override;
    ISC_STATUS isc_start_transaction(ISC_STATUS* StatusVector, isc_tr_handle* TrHandle,
                                     int16_t DbHandleCount, isc_db_handle* DbHandle,
                                     uint16_t TpbLength, const char* TpbAddress) override;
    ISC_STATUS isc_start_multiple(ISC_STATUS* StatusVector, isc_tr_handle* TrHandle,
                                  int16_t DbHandleCount, void* TebVectorAddress) override;
    ISC_STATUS isc_rollback_transaction(ISC_STATUS* StatusVector, isc_tr_handle* TrHandle) override;
    ISC_STATUS isc_rollback_retaining(ISC_STATUS* StatusVector, isc_tr_handle* TrHandle) override;
    ISC_STATUS isc_commit_retaining(ISC_STATUS* StatusVector, isc_tr_handle* TrHandle) override;
    ISC_STATUS isc_commit_transaction(ISC_STATUS* StatusVector, isc_tr_handle* TrHandle) override;
    ISC_STATUS isc_dsql_allocate_statement(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                           isc_stmt_handle* StmtHandle) override;
    ISC_STATUS isc_dsql_alloc_statement2(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                         isc_stmt_handle* StmtHandle) override;
    ISC_STATUS isc_dsql_describe(ISC_STATUS* StatusVector, isc_stmt_handle* StmtHandle,
                                 uint16_t Dialect, XSQLDA* Xsqlda) override;
    ISC_STATUS isc_dsql_describe_bind(ISC_STATUS* StatusVector, isc_stmt_handle* StmtHandle,
                                      uint16_t Dialect, XSQLDA* Xsqlda) override;
    ISC_STATUS isc_dsql_execute(ISC_STATUS* StatusVector, isc_tr_handle* TrHandle,
                                isc_stmt_handle* StmtHandle, uint16_t Dialect,
                                const XSQLDA* Xsqlda) override;
    ISC_STATUS isc_dsql_execute2(ISC_STATUS* StatusVector, isc_tr_handle* TrHandle,
                                 isc_stmt_handle* StmtHandle, uint16_t Dialect,
                                 const XSQLDA* InXsqlda, const XSQLDA* OutXsqlda) override;
    ISC_STATUS isc_dsql_execute_immediate(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                          isc_tr_handle* TrHandle, uint16_t Length,
                                          const char* Statement, uint16_t Dialect,
                                          const XSQLDA* Xsqlda) override;
    ISC_STATUS isc_dsql_fetch(ISC_STATUS* StatusVector, isc_stmt_handle* StmtHandle,
                              uint16_t Dialect, const XSQLDA* Xsqlda) override;
    ISC_STATUS isc_dsql_free_statement(ISC_STATUS* StatusVector, isc_stmt_handle* StmtHandle,
                                       uint16_t Options) override;
    ISC_STATUS isc_dsql_prepare(ISC_STATUS* StatusVector, isc_tr_handle* TrHandle,
                                isc_stmt_handle* StmtHandle, uint16_t Length, const char* Statement,
                                uint16_t Dialect, XSQLDA* Xsqlda) override;
    ISC_STATUS isc_dsql_set_cursor_name(ISC_STATUS* StatusVector, isc_stmt_handle* StmtHandle,
                                        const char* CursorName, uint16_t Type) override;
    ISC_STATUS isc_dsql_sql_info(ISC_STATUS* StatusVector, isc_stmt_handle* StmtHandle,
                                 int16_t ItemLength, const char* Items, int16_t BufferLength,
                                 char* Buffer) override;
    ISC_STATUS isc_open_blob2(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                              isc_tr_handle* TrHandle, isc_blob_handle* BlobHandle,
                              ISC_QUAD* BlobId, uint16_t BpbLength,
                              const unsigned char* BpbAddress) override;
    ISC_STATUS isc_create_blob2(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                isc_tr_handle* TrHandle, isc_blob_handle* BlobHandle,
                                ISC_QUAD* BlobId, int16_t BpbLength,
                                const char* BpbAddress) override;
    ISC_STATUS isc_blob_info(ISC_STATUS* StatusVector, isc_blob_handle* BlobHandle,
                             int16_t ItemListBufferLength, const char* ItemListBuffer,
                             int16_t ResultBufferLength, char* ResultBuffer) override;
    ISC_STATUS isc_close_blob(ISC_STATUS* StatusVector, isc_blob_handle* BlobHandle) override;
    ISC_STATUS isc_cancel_blob(ISC_STATUS* StatusVector, isc_blob_handle* BlobHandle) override;
    ISC_STATUS isc_get_segment(ISC_STATUS* StatusVector, isc_blob_handle* BlobHandle,
                               uint16_t* ActualSegLength, uint16_t SegBufferLength,
                               char* SegBuffer) override;
    ISC_STATUS isc_put_segment(ISC_STATUS* StatusVector, isc_blob_handle* BlobHandle,
                               uint16_t SegBufferLength, const char* SegBuffer) override;
    // Throws for an empty list or more than 15 names. The client function takes a variable
    // argument list, which the vector hides from callers.
    int32_t isc_event_block(char** EventBuffer, char** ResultBuffer,
                            const std::vector<std::string>& EventNames) override;
    void isc_event_counts(uint32_t* EventCounts, int16_t BufferLength, char* EventBuffer,
                          const char* ResultBuffer) override;
    ISC_STATUS isc_cancel_events(ISC_STATUS* StatusVector, isc_db_handle* DbHandle,
                                 int32_t* EventId) override;
    ISC_STATUS isc_que_events(ISC_STATUS* StatusVector, isc_db_handle* DbHandle, int32_t* EventId,
                              int16_t Length, const char* EventBuffer,
                              TIscEventCallback EventFunction, void* EventFunctionArg) override;
    void isc_decode_date(const ISC_QUAD* IbDate, TIscTm* TmDate) override;
    void isc_encode_date(const TIscTm* TmDate, ISC_QUAD* IbDate) override;
    int32_t isc_vax_integer(const char* Buffer, int16_t Length) override;
    void isc_decode_sql_date(const ISC_DATE* IbDate, TIscTm* TmDate) override;
    void isc_decode_sql_time(const ISC_TIME* IbTime, TIscTm* TmDate) override;
    void isc_decode_timestamp(const ISC_TIMESTAMP* IbDate, TIscTm* TmDate) override;
    void isc_encode_sql_date(const TIscTm* TmDate, ISC_DATE* IbDate) override;
    void isc_encode_sql_time(const TIscTm* TmDate, ISC_TIME* IbTime) override;
    void isc_encode_timestamp(const TIscTm* TmDate, ISC_TIMESTAMP* IbDate) override;

protected:
    // Derived drivers choose the loader here. It must not be null, as Initialize and API() use it
    // unchecked. Nothing is loaded at this point.
    explicit TDsInterbaseAbstractPlainDriver(
        DsPlainInterbase6::TDsInterbaseNativeLibraryLoaderPtr Loader);
    // Refers to the loader's own record and not to a copy, so it shows the slots as they are now.
    // The reference must not outlive the driver, which may be the loader's last holder.
    const InterbaseClient::TINTERBASE_API& API() const { return FLoader->API; }

private:
    // Held so that the library stays loaded while a plain driver lives.
    DsPlainInterbase6::TDsInterbaseNativeLibraryLoaderPtr FLoader;
};

// "interbase-6".
class TDsInterbase6PlainDriver : public TDsInterbaseAbstractPlainDriver,
                                 public virtual IDsInterbase6PlainDriver {
public:
    TDsInterbase6PlainDriver();
    std::string GetProtocol() override;
    std::string GetDescription() override;
};

// "interbase-5": its library has no SQL date and time conversions; those six
// operations raise "This version does not support ..." without a call.
class TDsInterbase5PlainDriver : public TDsInterbaseAbstractPlainDriver,
                                 public virtual IDsInterbase5PlainDriver {
public:
    // Differs from the generation 6 driver in its loader and in the six overrides below; the
    // remaining operations are inherited.
    TDsInterbase5PlainDriver();
    std::string GetProtocol() override;
    std::string GetDescription() override;
    // Overridden so that callers get a message about the unsupported conversion, and not one about
    // a missing entry point.
    void isc_decode_sql_date(const ISC_DATE* IbDate, TIscTm* TmDate) override;
    void isc_decode_sql_time(const ISC_TIME* IbTime, TIscTm* TmDate) override;
    void isc_decode_timestamp(const ISC_TIMESTAMP* IbDate, TIscTm* TmDate) override;
    void isc_encode_sql_date(const TIscTm* TmDate, ISC_DATE* IbDate) override;
    void isc_encode_sql_time(const TIscTm* TmDate, ISC_TIME* IbTime) override;
    void isc_encode_timestamp(const TIscTm* TmDate, ISC_TIMESTAMP* IbDate) override;
};

// The size in bytes of a descriptor block with Count variables.
size_t XSQLDA_LENGTH(size_t Count);
