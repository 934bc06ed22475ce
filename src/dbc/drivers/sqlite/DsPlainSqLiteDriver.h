// The one call interface of the SQLite driver over the two generations of
// the SQLite library, and its two plain drivers. The 2.8 plain driver
// forwards every operation to the 2.8 entry point of the same role; the 3
// plain driver forwards where the 3 library has a counterpart and otherwise
// emulates the 2.8 calling style (notably Step, which hands back whole rows
// as text arrays). The connection, statements and result sets see only this
// interface.
//
// Codes are the library's result codes: 0 success, 100 a row is ready, 101
// the statement is done, 21 library routine used out of sequence (the 3
// plain driver answers it for the operations it does not offer). An error
// message out-parameter receives null or a text the library allocated, which
// the receiver releases with FreeMem of the same plain driver. An operation
// whose entry point the loaded library lacks raises EDsSQLException naming
// it, except OpenEncrypted, ReKey and Key, which then answer null or 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dbc/DsClasses.h"
#include "dbc/DsPlainDriver.h"
#include "dbc/drivers/sqlite/DsPlainSqLite28.h"
#include "dbc/drivers/sqlite/DsPlainSqLite3.h"

using Psqlite = void*;       // a database handle
using Psqlite_vm = void*;    // a compiled statement (the VM)
using Psqlite_func = void*;  // a user-function context
// An array of text pointers that its receiver owns (Step's rows).
using TDsSQLiteTextArray = std::unique_ptr<const char*[]>;
// The row callback of Execute.
using TDsSQLiteExecCallback = int (*)(void* Data, int ColumnCount, char** Values, char** Names);

// Result codes the driver tests.
inline constexpr int SQLiteResultOk = 0;
inline constexpr int SQLiteResultMisuse = 21;
inline constexpr int SQLiteResultRow = 100;
inline constexpr int SQLiteResultDone = 101;

// Storage classes of a cell (ColumnType).
inline constexpr int SQLiteInteger = 1;
inline constexpr int SQLiteFloat = 2;
inline constexpr int SQLiteText = 3;
inline constexpr int SQLiteBlob = 4;
inline constexpr int SQLiteNull = 5;

// A cell of the current row as the library stores it: its storage class and
// the value of that class (Text for a text or blob cell, valid as
// ColumnText's, and its Length in bytes, zero bytes inside counted).
struct TDsSQLiteCell {
    int Type = SQLiteNull;
    int Length = 0;
    int64_t Integer = 0;
    double Real = 0;
    const char* Text = nullptr;
};

// Whether a declared column type is INTEGER itself (in any case, without a
// size, blanks around it aside): a key column of that type holds whole
// numbers of 64 bits, as the row id it stands for does.
bool IsSQLiteIntegerKeyType(std::string_view Declared);

class IDsSQLitePlainDriver : public virtual IDsPlainDriver {
public:
    virtual Psqlite Open(const char* FileName, int Mode, char*& ErrorMessage) = 0;
    virtual void Close(Psqlite Handle) = 0;
    virtual int Execute(Psqlite Handle, const char* SQL, TDsSQLiteExecCallback Callback,
                        void* CallbackData, char*& ErrorMessage) = 0;
    virtual int64_t LastInsertRowId(Psqlite Handle) = 0;
    virtual int Changes(Psqlite Handle) = 0;
    virtual int LastStatementChanges(Psqlite Handle) = 0;
    virtual const char* ErrorString(int Code) = 0;
    virtual void Interrupt(Psqlite Handle) = 0;
    virtual int Complete(const char* SQL) = 0;
    // Handler, Callback, Function: C functions of the library's own forms.
    virtual void BusyHandler(Psqlite Handle, void* Handler, void* UserData) = 0;
    virtual void BusyTimeout(Psqlite Handle, int Milliseconds) = 0;
    virtual int GetTable(Psqlite Handle, const char* SQL, char**& Table, int& RowCount,
                         int& ColumnCount, char*& ErrorMessage) = 0;
    virtual void FreeTable(char** Table) = 0;
    virtual void FreeMem(void* Pointer) = 0;
    virtual const char* LibVersion() = 0;
    virtual const char* LibEncoding() = 0;
    virtual int CreateFunction(Psqlite Handle, const char* Name, int ArgumentCount,
                               void* Function, void* UserData) = 0;
    virtual int CreateAggregate(Psqlite Handle, const char* Name, int ArgumentCount,
                                void* StepFunction, void* FinalFunction, void* UserData) = 0;
    virtual int FunctionType(Psqlite Handle, const char* Name, int DataType) = 0;
    virtual const char* SetResultString(Psqlite_func Context, const char* Text, int Length) = 0;
    virtual void SetResultInt(Psqlite_func Context, int Value) = 0;
    virtual void SetResultDouble(Psqlite_func Context, double Value) = 0;
    virtual void SetResultError(Psqlite_func Context, const char* Text, int Length) = 0;
    virtual void* UserData(Psqlite_func Context) = 0;
    virtual void* AggregateContext(Psqlite_func Context, int ByteCount) = 0;
    virtual int AggregateCount(Psqlite_func Context) = 0;
    virtual int SetAuthorizer(Psqlite Handle, void* Callback, void* UserData) = 0;
    virtual void* Trace(Psqlite Handle, void* Callback, void* UserData) = 0;
    virtual int Compile(Psqlite Handle, const char* SQL, int Length, const char*& Tail,
                        Psqlite_vm& VM, char*& ErrorMessage) = 0;
    // One row of the VM. Values: ColumnCount texts (null for SQL NULL) and a
    // closing null, or null once the statement is done (101). ColumnNames:
    // the ColumnCount names, the ColumnCount declared types (null where a
    // column has none) and a closing null. The texts belong to the library
    // and stay valid until the next Step, Reset or Finalize of the VM. A code
    // other than 100 and 101 leaves the three out-parameters untouched.
    // With typed columns a BLOB cell's text is empty here: its bytes are
    // read through ColumnText and ColumnBytes, the cell keeping its class.
    virtual int Step(Psqlite_vm VM, int& ColumnCount, TDsSQLiteTextArray& Values,
                     TDsSQLiteTextArray& ColumnNames) = 0;
    // Typed reading of the current row, where the library has it
    // (HasTypedColumns): StepRow steps the VM without handing back arrays;
    // the cells are then read by column (from 0). ColumnText is null for
    // SQL NULL and stays valid until the next step of the VM.
    virtual bool HasTypedColumns() { return false; }
    virtual int StepRow(Psqlite_vm VM) {
        (void)VM;
        return SQLiteResultMisuse;
    }
    virtual int ColumnType(Psqlite_vm VM, int Column) {
        (void)VM;
        (void)Column;
        return SQLiteNull;
    }
    virtual int64_t ColumnInt64(Psqlite_vm VM, int Column) {
        (void)VM;
        (void)Column;
        return 0;
    }
    virtual double ColumnDouble(Psqlite_vm VM, int Column) {
        (void)VM;
        (void)Column;
        return 0;
    }
    virtual const char* ColumnText(Psqlite_vm VM, int Column) {
        (void)VM;
        (void)Column;
        return nullptr;
    }
    // The bytes of the cell's ColumnText (asked after it), zero bytes inside
    // counted; 0 where the library cannot tell.
    virtual int ColumnBytes(Psqlite_vm VM, int Column) {
        (void)VM;
        (void)Column;
        return 0;
    }
    // The first Count cells of the current row (Count within the columns)
    // in one pass, the connection held for the whole row; false, with
    // nothing read, where the library lacks the calls (then read by column).
    virtual bool ReadCells(Psqlite_vm VM, int Count, TDsSQLiteCell* Cells) {
        (void)VM;
        (void)Count;
        (void)Cells;
        return false;
    }
    // The typed library's entry points, for a reader that takes the cells of
    // many rows in a loop of its own, as ReadCells reads them (a value's
    // class, then its number or its text and length): given where the VM's
    // connection has no mutex to hold around the reads (it was opened
    // without one) and the library has every call ReadCells uses; null
    // otherwise (ReadCells then).
    virtual const DsPlainSqLite3::TSQLite3API* UnlockedCellCalls(Psqlite_vm VM) {
        (void)VM;
        return nullptr;
    }
    // The library's message of the last failure on Handle (naming the
    // table or column at fault, say), in memory that FreeMem releases; null
    // where the library gives none.
    virtual char* LastErrorMessage(Psqlite Handle) {
        (void)Handle;
        return nullptr;
    }
    // 1 while Handle is in a transaction begun by a statement, 0 while each
    // statement commits by itself, -1 where the library cannot tell.
    virtual int InTransaction(Psqlite Handle) {
        (void)Handle;
        return -1;
    }
    // Whether VM changes the file as it runs (an INSERT, UPDATE or DELETE,
    // one giving rows back by RETURNING too); false where the library
    // cannot tell (one without RETURNING gives back no rows).
    virtual bool StatementWrites(Psqlite_vm VM) {
        (void)VM;
        return false;
    }
    // Whether the library tells where a result column comes from, so that
    // ColumnIsIntegerKey may answer true.
    virtual bool TellsIntegerKeys() { return false; }
    // Whether result column Column (from 0) of VM reads a column of a table
    // that is of its key and declared INTEGER (the row id itself
    // included): such a column holds whole numbers of 64 bits. False where
    // the library cannot tell.
    virtual bool ColumnIsIntegerKey(Psqlite_vm VM, int Column) {
        (void)VM;
        (void)Column;
        return false;
    }
    virtual int Finalize(Psqlite_vm VM, char*& ErrorMessage) = 0;
    virtual int Reset(Psqlite_vm VM, char*& ErrorMessage) = 0;
    virtual int Bind(Psqlite_vm VM, int Index, const char* Value, int Length, int Copy) = 0;
    virtual void ProgressHandler(Psqlite Handle, int Count, void* Callback, void* UserData) = 0;
    virtual void* CommitHook(Psqlite Handle, void* Callback, void* UserData) = 0;
    virtual Psqlite OpenEncrypted(const char* FileName, const void* Key, int KeyLength,
                                  int& ErrorCode, char*& ErrorMessage) = 0;
    virtual int ReKey(Psqlite Handle, const void* Key, int KeyLength) = 0;
    virtual int Key(Psqlite Handle, const void* Key, int KeyLength) = 0;
};
using IDsSQLitePlainDriverPtr = std::shared_ptr<IDsSQLitePlainDriver>;

// "sqlite-2.8": the 2.8 library ("libsqlite.so.0").
class TDsSQLite28PlainDriver : public TDsAbstractObject, public virtual IDsSQLitePlainDriver {
public:
    TDsSQLite28PlainDriver();

    std::string GetProtocol() override;
    std::string GetDescription() override;
    void Initialize() override;

    Psqlite Open(const char* FileName, int Mode, char*& ErrorMessage) override;
    void Close(Psqlite Handle) override;
    int Execute(Psqlite Handle, const char* SQL, TDsSQLiteExecCallback Callback,
                void* CallbackData, char*& ErrorMessage) override;
    int64_t LastInsertRowId(Psqlite Handle) override;
    int Changes(Psqlite Handle) override;
    int LastStatementChanges(Psqlite Handle) override;
    const char* ErrorString(int Code) override;
    void Interrupt(Psqlite Handle) override;
    int Complete(const char* SQL) override;
    void BusyHandler(Psqlite Handle, void* Handler, void* UserData) override;
    void BusyTimeout(Psqlite Handle, int Milliseconds) override;
    int GetTable(Psqlite Handle, const char* SQL, char**& Table, int& RowCount, int& ColumnCount,
                 char*& ErrorMessage) override;
    void FreeTable(char** Table) override;
    void FreeMem(void* Pointer) override;
    const char* LibVersion() override;
    const char* LibEncoding() override;
    int CreateFunction(Psqlite Handle, const char* Name, int ArgumentCount, void* Function,
                       void* UserData) override;
    int CreateAggregate(Psqlite Handle, const char* Name, int ArgumentCount, void* StepFunction,
                        void* FinalFunction, void* UserData) override;
    int FunctionType(Psqlite Handle, const char* Name, int DataType) override;
    const char* SetResultString(Psqlite_func Context, const char* Text, int Length) override;
    void SetResultInt(Psqlite_func Context, int Value) override;
    void SetResultDouble(Psqlite_func Context, double Value) override;
    void SetResultError(Psqlite_func Context, const char* Text, int Length) override;
    void* UserData(Psqlite_func Context) override;
    void* AggregateContext(Psqlite_func Context, int ByteCount) override;
    int AggregateCount(Psqlite_func Context) override;
    int SetAuthorizer(Psqlite Handle, void* Callback, void* UserData) override;
    void* Trace(Psqlite Handle, void* Callback, void* UserData) override;
    // Length is not passed on.
    int Compile(Psqlite Handle, const char* SQL, int Length, const char*& Tail, Psqlite_vm& VM,
                char*& ErrorMessage) override;
    // The library's arrays copied into arrays the caller owns.
    int Step(Psqlite_vm VM, int& ColumnCount, TDsSQLiteTextArray& Values,
             TDsSQLiteTextArray& ColumnNames) override;
    int Finalize(Psqlite_vm VM, char*& ErrorMessage) override;
    int Reset(Psqlite_vm VM, char*& ErrorMessage) override;
    int Bind(Psqlite_vm VM, int Index, const char* Value, int Length, int Copy) override;
    void ProgressHandler(Psqlite Handle, int Count, void* Callback, void* UserData) override;
    void* CommitHook(Psqlite Handle, void* Callback, void* UserData) override;
    Psqlite OpenEncrypted(const char* FileName, const void* Key, int KeyLength, int& ErrorCode,
                          char*& ErrorMessage) override;
    int ReKey(Psqlite Handle, const void* Key, int KeyLength) override;
    int Key(Psqlite Handle, const void* Key, int KeyLength) override;

private:
    const DsPlainSqLite28::TSQLite28API& API() const { return FLoader->API; }

    DsPlainSqLite28::TDsSQLiteNativeLibraryLoaderPtr FLoader;
};

// "sqlite-3": the 3 library ("libsqlite3.so.0").
class TDsSQLite3PlainDriver : public TDsAbstractObject, public virtual IDsSQLitePlainDriver {
public:
    TDsSQLite3PlainDriver();

    std::string GetProtocol() override;
    std::string GetDescription() override;
    void Initialize() override;

    // Mode is not used and ErrorMessage is not written. A file the library
    // cannot open gives null (the handle the library made is closed again).
    // Read-write, made when missing; the connection has no mutex of its own
    // (it is used by one thread at a time).
    Psqlite Open(const char* FileName, int Mode, char*& ErrorMessage) override;
    void Close(Psqlite Handle) override;
    int Execute(Psqlite Handle, const char* SQL, TDsSQLiteExecCallback Callback,
                void* CallbackData, char*& ErrorMessage) override;
    int64_t LastInsertRowId(Psqlite Handle) override;
    int Changes(Psqlite Handle) override;
    // 21.
    int LastStatementChanges(Psqlite Handle) override;
    // The text of a code from a fixed table; "unknown error" outside it.
    const char* ErrorString(int Code) override;
    void Interrupt(Psqlite Handle) override;
    int Complete(const char* SQL) override;
    void BusyHandler(Psqlite Handle, void* Handler, void* UserData) override;
    void BusyTimeout(Psqlite Handle, int Milliseconds) override;
    int GetTable(Psqlite Handle, const char* SQL, char**& Table, int& RowCount, int& ColumnCount,
                 char*& ErrorMessage) override;
    void FreeTable(char** Table) override;
    // The fixed message of OpenEncrypted is not the library's and is left alone.
    void FreeMem(void* Pointer) override;
    const char* LibVersion() override;
    // Null.
    const char* LibEncoding() override;
    // 21 for the next three.
    int CreateFunction(Psqlite Handle, const char* Name, int ArgumentCount, void* Function,
                       void* UserData) override;
    int CreateAggregate(Psqlite Handle, const char* Name, int ArgumentCount, void* StepFunction,
                        void* FinalFunction, void* UserData) override;
    int FunctionType(Psqlite Handle, const char* Name, int DataType) override;
    // Null.
    const char* SetResultString(Psqlite_func Context, const char* Text, int Length) override;
    void SetResultInt(Psqlite_func Context, int Value) override;
    void SetResultDouble(Psqlite_func Context, double Value) override;
    void SetResultError(Psqlite_func Context, const char* Text, int Length) override;
    void* UserData(Psqlite_func Context) override;
    void* AggregateContext(Psqlite_func Context, int ByteCount) override;
    int AggregateCount(Psqlite_func Context) override;
    int SetAuthorizer(Psqlite Handle, void* Callback, void* UserData) override;
    void* Trace(Psqlite Handle, void* Callback, void* UserData) override;
    // Length and Tail are not used (the text is read up to its zero byte).
    // A statement compiled before another connection changed the schema is
    // compiled again as it steps, where the library can. ErrorMessage is
    // the library's message where compiling fails, else null.
    int Compile(Psqlite Handle, const char* SQL, int Length, const char*& Tail, Psqlite_vm& VM,
                char*& ErrorMessage) override;
    int Step(Psqlite_vm VM, int& ColumnCount, TDsSQLiteTextArray& Values,
             TDsSQLiteTextArray& ColumnNames) override;
    bool HasTypedColumns() override;
    int StepRow(Psqlite_vm VM) override;
    int ColumnType(Psqlite_vm VM, int Column) override;
    int64_t ColumnInt64(Psqlite_vm VM, int Column) override;
    double ColumnDouble(Psqlite_vm VM, int Column) override;
    const char* ColumnText(Psqlite_vm VM, int Column) override;
    int ColumnBytes(Psqlite_vm VM, int Column) override;
    // Through the cells' values, under the connection's mutex.
    bool ReadCells(Psqlite_vm VM, int Count, TDsSQLiteCell* Cells) override;
    const DsPlainSqLite3::TSQLite3API* UnlockedCellCalls(Psqlite_vm VM) override;
    char* LastErrorMessage(Psqlite Handle) override;
    int InTransaction(Psqlite Handle) override;
    bool StatementWrites(Psqlite_vm VM) override;
    // Where the library has its column metadata calls.
    bool TellsIntegerKeys() override;
    bool ColumnIsIntegerKey(Psqlite_vm VM, int Column) override;
    int Finalize(Psqlite_vm VM, char*& ErrorMessage) override;
    int Reset(Psqlite_vm VM, char*& ErrorMessage) override;
    // 21: the library binds no texts this way.
    int Bind(Psqlite_vm VM, int Index, const char* Value, int Length, int Copy) override;
    void ProgressHandler(Psqlite Handle, int Count, void* Callback, void* UserData) override;
    void* CommitHook(Psqlite Handle, void* Callback, void* UserData) override;
    // Null, ErrorCode 21 and the message "function is not used in the
    // current version of the library".
    Psqlite OpenEncrypted(const char* FileName, const void* Key, int KeyLength, int& ErrorCode,
                          char*& ErrorMessage) override;
    int ReKey(Psqlite Handle, const void* Key, int KeyLength) override;
    int Key(Psqlite Handle, const void* Key, int KeyLength) override;

private:
    const DsPlainSqLite3::TSQLite3API& API() const { return FLoader->API; }

    DsPlainSqLite3::TDsSQLiteNativeLibraryLoaderPtr FLoader;
};
