// The one call interface of the ASA driver over the client library, and its
// three bindings (ASA7, ASA8, ASA9), which differ only in the library they
// load. Each wrapper passes its arguments to the entry point of its name,
// inserting the fixed values the entry point takes besides them; the
// library's results are not inspected here (the SQLCA check does that). A
// wrapper whose entry point the loaded library lacks raises EDsSQLException
// naming it instead of calling.
#pragma once

#include <memory>
#include <string>

#include "dbc/DsClasses.h"
#include "dbc/DsPlainDriver.h"
#include "dbc/drivers/asa/DsPlainASALoader.h"

using namespace DsASAClient;

// The contract through which connections, statements and descriptors use the client library
// without knowing its version. Text goes in as non-const char*, as the C interface wants it, so
// callers holding constant strings must supply a writable pointer. The void methods report nothing
// themselves: check the SQLCA after each call and before using what a descriptor received.
class IDsASAPlainDriver : public virtual IDsPlainDriver {
public:
    // Buffer belongs to the caller and must hold at least MaxSize bytes. Fetch the message before
    // making another call on the same SQLCA, since that call replaces the error state.
    virtual char* sqlerror_message(SQLCA* SQLCA, char* Buffer, int MaxSize) = 0;
    // Prepares the SQLCA for use and so comes before the other calls that take it; db_fini ends
    // that use, after the connection is closed.
    virtual int db_init(SQLCA* SQLCA) = 0;
    virtual int db_fini(SQLCA* SQLCA) = 0;
    virtual int db_string_connect(SQLCA* SQLCA, char* Parms) = 0;
    virtual int db_string_disconnect(SQLCA* SQLCA, char* Parms) = 0;
    virtual unsigned db_find_engine(SQLCA* SQLCA, char* Name) = 0;
    virtual int db_start_engine(SQLCA* SQLCA, char* Parms) = 0;
    virtual int db_stop_engine(SQLCA* SQLCA, char* Parms) = 0;
    virtual int db_start_database(SQLCA* SQLCA, char* Parms) = 0;
    virtual int db_stop_database(SQLCA* SQLCA, char* Parms) = 0;
    // NumVars is the room for variables, fixed at allocation. If a descriptor made for 10
    // variables meets a statement with 14 columns, it has to be freed, allocated again with 14 and
    // described again.
    virtual SQLDA* alloc_sqlda(unsigned NumVars) = 0;
    virtual SQLDA* fill_sqlda(SQLDA* Descriptor) = 0;
    virtual SQLDA* fill_s_sqlda(SQLDA* Descriptor, unsigned MaxLen) = 0;
    // Frees the area but not the value buffers its variables point to, so buffers the caller
    // allocated must be released first, while their pointers can still be read. A descriptor
    // filled by fill_sqlda goes to free_filled_sqlda instead.
    virtual void free_sqlda(SQLDA* Descriptor) = 0;
    virtual void free_sqlda_noind(SQLDA* Descriptor) = 0;
    virtual void free_filled_sqlda(SQLDA* Descriptor) = 0;
    virtual void dbpp_setconnect(SQLCA* SQLCA, char* Name) = 0;
    virtual void dbpp_disconnect(SQLCA* SQLCA, char* Name) = 0;
    virtual void dbpp_setoption(SQLCA* SQLCA, int Temporary, char* User, char* Option,
                                SQLDA* Descriptor) = 0;
    virtual void dbpp_describe_cursor(SQLCA* SQLCA, char* CursorName, SQLDA* Descriptor,
                                      unsigned What) = 0;
    virtual void dbpp_prepare_into(SQLCA* SQLCA, char* ProgName,
                                   a_sql_statement_number* StatementNumber, char* SQL,
                                   SQLDA* Descriptor1, SQLDA* Descriptor2, unsigned What) = 0;
    virtual void dbpp_prepare_describe(SQLCA* SQLCA, char* ProgName,
                                       a_sql_statement_number* StatementNumber, char* SQL,
                                       SQLDA* Descriptor, unsigned What, unsigned LongNames) = 0;
    // Ties a cursor name to a prepared statement, so it sits between the prepare call and
    // dbpp_open. The later open, fetch, get-data and close calls find the cursor by the same name.
    virtual void dbpp_declare(SQLCA* SQLCA, char* CursorName, char* StatementName, char* ProgName,
                              a_sql_statement_number* StatementNumber, unsigned Options) = 0;
    virtual void dbpp_describe(SQLCA* SQLCA, char* ProgName,
                               a_sql_statement_number* StatementNumber, SQLDA* Descriptor,
                               unsigned What) = 0;
    // Ends the use of the number a prepare call assigned; close a cursor that still works on the
    // statement first.
    virtual void dbpp_dropstmt(SQLCA* SQLCA, char* StatementName, char* ProgName,
                               a_sql_statement_number* StatementNumber) = 0;
    // Descriptor carries the statement's input parameters, so their values must be bound before
    // this call.
    virtual void dbpp_open(SQLCA* SQLCA, char* CursorName, char* ProgName,
                           a_sql_statement_number* StatementNumber, SQLDA* Descriptor,
                           int BlockSize, int IsolationLevel, unsigned Options) = 0;
    virtual void dbpp_close(SQLCA* SQLCA, char* CursorName) = 0;
    // OffsetKind says where Offset counts from, so the two have meaning only together. The row
    // lands in the descriptor's buffers, and the next fetch into the same descriptor overwrites
    // it.
    virtual void dbpp_fetch(SQLCA* SQLCA, char* CursorName, unsigned OffsetKind, int Offset,
                            SQLDA* Descriptor, int BlockSize, unsigned Options) = 0;
    virtual void dbpp_fetch_array(SQLCA* SQLCA, char* CursorName, unsigned OffsetKind, int Offset,
                                  SQLDA* Descriptor, int BlockSize, unsigned Options,
                                  unsigned ArrayWidth) = 0;
    // Reads part of one column from the cursor's current row, which serves long values that were
    // not fetched with the row. The cursor must still stand on that row, so read them before
    // moving on.
    virtual void dbpp_get_data(SQLCA* SQLCA, char* CursorName, unsigned ColumnNumber, int Offset,
                               SQLDA* Descriptor) = 0;
    virtual void dbpp_delete(SQLCA* SQLCA, char* CursorName) = 0;
    virtual void dbpp_update(SQLCA* SQLCA, char* CursorName, SQLDA* Descriptor) = 0;
    virtual void dbpp_put_into(SQLCA* SQLCA, char* CursorName, SQLDA* Descriptor,
                               SQLDA* ResultDescriptor) = 0;
    virtual void dbpp_put_array(SQLCA* SQLCA, char* CursorName, SQLDA* Descriptor,
                                SQLDA* ResultDescriptor, unsigned Rows) = 0;
    virtual void dbpp_select(SQLCA* SQLCA, char* ProgName, a_sql_statement_number* StatementNumber,
                             SQLDA* Descriptor1, SQLDA* Descriptor2) = 0;
    // InDescriptor supplies parameter values and OutDescriptor receives results, so output buffers
    // must be in place before the call.
    virtual void dbpp_execute_into(SQLCA* SQLCA, char* SQL, char* ProgName,
                                   a_sql_statement_number* StatementNumber, SQLDA* InDescriptor,
                                   SQLDA* OutDescriptor) = 0;
    virtual void dbpp_execute_imm(SQLCA* SQLCA, char* SQL) = 0;
    virtual void dbpp_commit(SQLCA* SQLCA, int TransLevel) = 0;
    virtual void dbpp_rollback(SQLCA* SQLCA, int TransLevel) = 0;
    virtual void dbpp_explain(SQLCA* SQLCA, char* CursorName, SQLDA* Descriptor) = 0;
    virtual void db_register_a_callback(SQLCA* SQLCA, uint8_t Index, void* Callback) = 0;
    virtual void dbpp_resume(SQLCA* SQLCA, char* CursorName) = 0;
    // Useful while another request on the same SQLCA is still waiting, so the call has to come
    // from somewhere other than the blocked code, such as another thread.
    virtual int db_cancel_request(SQLCA* SQLCA) = 0;
};
using IDsASAPlainDriverPtr = std::shared_ptr<IDsASAPlainDriver>;

// Adds no methods; the type itself tells which client version a driver serves, for example through
// a dynamic cast. The inheritance is virtual because a concrete driver reaches IDsASAPlainDriver
// by two paths and must contain it once.
class IDsASA7PlainDriver : public virtual IDsASAPlainDriver {};
class IDsASA8PlainDriver : public virtual IDsASAPlainDriver {};
class IDsASA9PlainDriver : public virtual IDsASAPlainDriver {};

// The wrappers over one loader's entry points.
class TDsASAPlainDriverBase : public TDsAbstractObject, public virtual IDsASAPlainDriver {
public:
    // Answers from a string stored at construction, so it works before Initialize.
    std::string GetProtocol() override;
    std::string GetDescription() override;
    // Loads the library when not loaded yet.
    void Initialize() override;

    // The overrides from here to db_cancel_request cover the interface's call methods, so a
    // version class adds only its constructor. A new interface method needs an override here, or
    // the drivers stay abstract, and a member of the same name in the loader's API table, or the
    // macro does not compile.
    char* sqlerror_message(SQLCA* SQLCA, char* Buffer, int MaxSize) override;
    int db_init(SQLCA* SQLCA) override;
    int db_fini(SQLCA* SQLCA) override;
    int db_string_connect(SQLCA* SQLCA, char* Parms) override;
    int db_string_disconnect(SQLCA* SQLCA, char* Parms) override;
    unsigned db_find_engine(SQLCA* SQLCA, char* Name) override;
    int db_start_engine(SQLCA* SQLCA, char* Parms) override;
    int db_stop_engine(SQLCA* SQLCA, char* Parms) override;
    int db_start_database(SQLCA* SQLCA, char* Parms) override;
    int db_stop_database(SQLCA* SQLCA, char* Parms) override;
    SQLDA* alloc_sqlda(unsigned NumVars) override;
    SQLDA* fill_sqlda(SQLDA* Descriptor) override;
    SQLDA* fill_s_sqlda(SQLDA* Descriptor, unsigned MaxLen) override;
    void free_sqlda(SQLDA* Descriptor) override;
    void free_sqlda_noind(SQLDA* Descriptor) override;
    void free_filled_sqlda(SQLDA* Descriptor) override;
    void dbpp_setconnect(SQLCA* SQLCA, char* Name) override;
    void dbpp_disconnect(SQLCA* SQLCA, char* Name) override;
    void dbpp_setoption(SQLCA* SQLCA, int Temporary, char* User, char* Option,
                        SQLDA* Descriptor) override;
    void dbpp_describe_cursor(SQLCA* SQLCA, char* CursorName, SQLDA* Descriptor,
                              unsigned What) override;
    void dbpp_prepare_into(SQLCA* SQLCA, char* ProgName, a_sql_statement_number* StatementNumber,
                           char* SQL, SQLDA* Descriptor1, SQLDA* Descriptor2,
                           unsigned What) override;
    void dbpp_prepare_describe(SQLCA* SQLCA, char* ProgName,
                               a_sql_statement_number* StatementNumber, char* SQL,
                               SQLDA* Descriptor, unsigned What, unsigned LongNames) override;
    void dbpp_declare(SQLCA* SQLCA, char* CursorName, char* StatementName, char* ProgName,
                      a_sql_statement_number* StatementNumber, unsigned Options) override;
    void dbpp_describe(SQLCA* SQLCA, char* ProgName, a_sql_statement_number* StatementNumber,
                       SQLDA* Descriptor, unsigned What) override;
    void dbpp_dropstmt(SQLCA* SQLCA, char* StatementName, char* ProgName,
                       a_sql_statement_number* StatementNumber) override;
    void dbpp_open(SQLCA* SQLCA, char* CursorName, char* ProgName,
                   a_sql_statement_number* StatementNumber, SQLDA* Descriptor, int BlockSize,
                   int IsolationLevel, unsigned Options) override;
    void dbpp_close(SQLCA* SQLCA, char* CursorName) override;
    // The parameters are plain int and unsigned here, while the entry point takes 16-bit values
    // for the kind, block size and options; the definition narrows them, so callers keep within
    // that range.
    void dbpp_fetch(SQLCA* SQLCA, char* CursorName, unsigned OffsetKind, int Offset,
                    SQLDA* Descriptor, int BlockSize, unsigned Options) override;
    void dbpp_fetch_array(SQLCA* SQLCA, char* CursorName, unsigned OffsetKind, int Offset,
                          SQLDA* Descriptor, int BlockSize, unsigned Options,
                          unsigned ArrayWidth) override;
    void dbpp_get_data(SQLCA* SQLCA, char* CursorName, unsigned ColumnNumber, int Offset,
                       SQLDA* Descriptor) override;
    void dbpp_delete(SQLCA* SQLCA, char* CursorName) override;
    void dbpp_update(SQLCA* SQLCA, char* CursorName, SQLDA* Descriptor) override;
    void dbpp_put_into(SQLCA* SQLCA, char* CursorName, SQLDA* Descriptor,
                       SQLDA* ResultDescriptor) override;
    void dbpp_put_array(SQLCA* SQLCA, char* CursorName, SQLDA* Descriptor, SQLDA* ResultDescriptor,
                        unsigned Rows) override;
    void dbpp_select(SQLCA* SQLCA, char* ProgName, a_sql_statement_number* StatementNumber,
                     SQLDA* Descriptor1, SQLDA* Descriptor2) override;
    void dbpp_execute_into(SQLCA* SQLCA, char* SQL, char* ProgName,
                           a_sql_statement_number* StatementNumber, SQLDA* InDescriptor,
                           SQLDA* OutDescriptor) override;
    void dbpp_execute_imm(SQLCA* SQLCA, char* SQL) override;
    void dbpp_commit(SQLCA* SQLCA, int TransLevel) override;
    void dbpp_rollback(SQLCA* SQLCA, int TransLevel) override;
    void dbpp_explain(SQLCA* SQLCA, char* CursorName, SQLDA* Descriptor) override;
    void db_register_a_callback(SQLCA* SQLCA, uint8_t Index, void* Callback) override;
    void dbpp_resume(SQLCA* SQLCA, char* CursorName) override;
    int db_cancel_request(SQLCA* SQLCA) override;

protected:
    // Protected, so only a derived version class can pair a loader with its protocol and
    // description. Loader must not be null, because Initialize and the wrappers dereference it
    // directly.
    TDsASAPlainDriverBase(std::shared_ptr<DsPlainASA::TDsASALoaderBase> Loader,
                          std::string Protocol, std::string Description);

private:
    // Held jointly with the version's LibraryLoader and its other drivers. It is set once at
    // construction, and the wrappers read their function pointers through it on each call.
    std::shared_ptr<DsPlainASA::TDsASALoaderBase> FLoader;
    // The version's short name, such as "ASA7"; it has no setter and keeps its constructor value.
    std::string FProtocol;
    std::string FDescription;
};

// The interface's methods are implemented in the base class, not here. They also satisfy
// IDsASA7PlainDriver because both sides share one virtual IDsASAPlainDriver; without virtual
// inheritance the second copy would leave this class abstract.
class TDsASA7PlainDriver : public TDsASAPlainDriverBase, public virtual IDsASA7PlainDriver {
public:
    // Takes no arguments, since the version fixes the loader and both texts; call Initialize
    // before using the object for database work.
    TDsASA7PlainDriver();
};
class TDsASA8PlainDriver : public TDsASAPlainDriverBase, public virtual IDsASA8PlainDriver {
public:
    TDsASA8PlainDriver();
};
// A sibling of the ASA7 and ASA8 classes, not a descendant, so a cast to their interfaces fails
// and a check by type matches one version only.
class TDsASA9PlainDriver : public TDsASAPlainDriverBase, public virtual IDsASA9PlainDriver {
public:
    TDsASA9PlainDriver();
};
