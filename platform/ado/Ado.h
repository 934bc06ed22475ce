// The data-access object layer: Connection, Command, Recordset with their
// Fields, Parameters, Properties and Errors, and the lower-level interfaces a
// caller reaches by asking an object (the session's schema rowsets, a
// command's parameter descriptions, a rowset's column descriptions). Objects
// are reference counted (std::shared_ptr); asking an object for an interface
// is a dynamic_pointer_cast (null when it has none). Every failure raises EOleException with the
// provider's text and an HRESULT-style code.
//
// The one provider is ODBC: a connection string names an ODBC driver
// ("DRIVER={...};...") or a data source ("DSN=...") and is handed to the
// driver manager unchanged. Recordsets are client-side: the rows of a result
// are read when it is opened, so a recordset moves freely and stays readable
// after the statement that produced it has moved on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtl/SysUtils.h"
#include "rtl/Variants.h"

using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DB_E_ERRORSINCOMMAND = static_cast<HRESULT>(0x80040E14u);
constexpr HRESULT DB_E_INTEGRITYVIOLATION = static_cast<HRESULT>(0x80040E2Fu);
constexpr HRESULT DB_E_NOTPREPARED = static_cast<HRESULT>(0x80040E4Au);
constexpr HRESULT DB_E_NOCOMMAND = static_cast<HRESULT>(0x80040E0Cu);
constexpr HRESULT XACT_E_NOTRANSACTION = static_cast<HRESULT>(0x8004D00Eu);
constexpr HRESULT XACT_E_XTIONEXISTS = static_cast<HRESULT>(0x8004D013u);
constexpr HRESULT adErrItemNotFound = static_cast<HRESULT>(0x800A0CC1u);
constexpr HRESULT adErrNoCurrentRecord = static_cast<HRESULT>(0x800A0BCDu);
constexpr HRESULT adErrObjectClosed = static_cast<HRESULT>(0x800A0E78u);
constexpr HRESULT adErrObjectOpen = static_cast<HRESULT>(0x800A0E79u);
constexpr HRESULT adErrInvalidConnection = static_cast<HRESULT>(0x800A0E7Du);

inline bool Succeeded(HRESULT hr) { return hr >= 0; }
inline bool Failed(HRESULT hr) { return hr < 0; }

// A failed call: the message is the provider's description (may be empty).
class EOleSysError : public Exception {
public:
    EOleSysError(std::string Message, HRESULT ErrorCode)
        : Exception(std::move(Message)), FErrorCode(ErrorCode) {}
    HRESULT ErrorCode() const { return FErrorCode; }

private:
    HRESULT FErrorCode;
};

class EOleException : public EOleSysError {
public:
    EOleException(std::string Message, HRESULT ErrorCode, std::string Source = "ODBC",
                  std::string SQLState = {})
        : EOleSysError(std::move(Message), ErrorCode),
          FSource(std::move(Source)),
          FSQLState(std::move(SQLState)) {}
    const std::string& Source() const { return FSource; }
    const std::string& SQLState() const { return FSQLState; }

private:
    std::string FSource;
    std::string FSQLState;
};

// Raises EOleException with the code and the text when Result is a failure.
void OleCheck(HRESULT Result, const std::string& Message = {});

// A number's text as SQL writes it, "." as the point: a decimal with every
// digit of its scale, a text as it stands.
std::string DecimalText(const Variant& Value);

// ---------------------------------------------------------------------------
// Enumerations

enum : int32_t { adModeUnknown = 0, adModeRead = 1, adModeWrite = 2, adModeReadWrite = 3 };
enum : int32_t { adUseServer = 2, adUseClient = 3 };
enum : int32_t {
    adXactUnspecified = -1,
    adXactChaos = 16,
    adXactReadUncommitted = 256,
    adXactReadCommitted = 4096,
    adXactRepeatableRead = 65536,
    adXactSerializable = 1048576
};
enum : int32_t { adStateClosed = 0, adStateOpen = 1 };
enum : int32_t {
    adCmdUnspecified = -1,
    adCmdText = 1,
    adCmdTable = 2,
    adCmdStoredProc = 4,
    adCmdUnknown = 8,
    adAsyncFetch = 32,
    adExecuteNoRecords = 128
};
enum : int32_t { adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };
enum : int32_t { adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3 };
enum : int32_t { adBookmarkCurrent = 0, adBookmarkFirst = 1, adBookmarkLast = 2 };
enum : int32_t {
    adParamUnknown = 0,
    adParamInput = 1,
    adParamOutput = 2,
    adParamInputOutput = 3,
    adParamReturnValue = 4
};
// Positions of a recordset that stands on no row.
enum : int32_t { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };

// Data types.
enum : int32_t {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adIDispatch = 9,
    adError = 10,
    adBoolean = 11,
    adVariant = 12,
    adIUnknown = 13,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adFileTime = 64,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adVarNumeric = 139,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205
};

// Schema rowsets.
enum : int32_t {
    adSchemaCatalogs = 1,
    adSchemaColumns = 4,
    adSchemaIndexes = 12,
    adSchemaColumnPrivileges = 13,
    adSchemaTablePrivileges = 14,
    adSchemaProcedures = 16,
    adSchemaSchemata = 17,
    adSchemaTables = 20,
    adSchemaProviderTypes = 22,
    adSchemaProcedureParameters = 26,
    adSchemaForeignKeys = 27,
    adSchemaPrimaryKeys = 28
};

// Column flags of a column description.
enum : uint32_t {
    DBCOLUMNFLAGS_WRITE = 0x4,
    DBCOLUMNFLAGS_WRITEUNKNOWN = 0x8,
    DBCOLUMNFLAGS_ISNULLABLE = 0x20,
    DBCOLUMNFLAGS_MAYBENULL = 0x40,
    DBCOLUMNFLAGS_ISLONG = 0x80,
    DBCOLUMNFLAGS_ISROWVER = 0x200
};

// Parameter flags of a parameter description.
enum : uint32_t { DBPARAMFLAGS_ISINPUT = 0x1, DBPARAMFLAGS_ISOUTPUT = 0x2 };

// ---------------------------------------------------------------------------
// Globally unique identifiers

struct TGUID {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    uint8_t D4[8] = {};
    bool operator==(const TGUID& Other) const;
    bool operator!=(const TGUID& Other) const { return !(*this == Other); }
};
// The schema rowset GUIDs share all but their first part.
TGUID SchemaRowsetGuid(uint32_t First);

// ---------------------------------------------------------------------------
// Properties and errors

class Property {
public:
    Property(std::string Name, Variant Value) : FName(std::move(Name)), FValue(std::move(Value)) {}
    const std::string& GetName() const { return FName; }
    const Variant& GetValue() const { return FValue; }
    void SetValue(const Variant& Value) { FValue = Value; }

private:
    std::string FName;
    Variant FValue;
};
using PropertyPtr = std::shared_ptr<Property>;

class Properties {
public:
    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    // By position from 0; adErrItemNotFound outside.
    PropertyPtr Item(int32_t Index) const;
    // By name, letter case ignored; adErrItemNotFound when absent.
    PropertyPtr Item(const std::string& Name) const;
    void Add(const std::string& Name, const Variant& Value);

private:
    std::vector<PropertyPtr> FItems;
};
using PropertiesPtr = std::shared_ptr<Properties>;

// One diagnostic record of the provider.
struct Error {
    HRESULT Number = 0;
    std::string Description;
    std::string SQLState;
    int32_t NativeError = 0;
    std::string Source;
};

// The errors of the connection's last failing call.
class Errors {
public:
    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    const Error& Item(int32_t Index) const;
    void Clear() { FItems.clear(); }
    void Add(Error Item) { FItems.push_back(std::move(Item)); }

private:
    std::vector<Error> FItems;
};

// ---------------------------------------------------------------------------
// Lower-level interfaces

struct DBCOLUMNINFO {
    std::string pwszName;
    uint32_t iOrdinal = 0;  // 0: the bookmark column
    uint32_t dwFlags = 0;
    uint32_t ulColumnSize = 0;
    int32_t wType = adEmpty;
};

struct DBPARAMINFO {
    uint32_t dwFlags = 0;
    uint32_t iOrdinal = 0;
    std::string pwszName;
    uint32_t ulParamSize = 0;
    int32_t wType = adEmpty;
};

// One schema rowset the provider serves and the restriction positions it
// takes (bit i: position i, from 0).
struct DBSCHEMAINFO {
    TGUID Schema;
    uint32_t Restrictions = 0;
};

class IUnknown {
public:
    virtual ~IUnknown() = default;
};
using IUnknownPtr = std::shared_ptr<IUnknown>;

class IColumnsInfo : public virtual IUnknown {
public:
    virtual HRESULT GetColumnInfo(std::vector<DBCOLUMNINFO>& Info) = 0;
};

class ICommandPrepare : public virtual IUnknown {
public:
    virtual HRESULT Prepare(uint32_t ExpectedRuns) = 0;
};

class ICommandWithParameters : public virtual IUnknown {
public:
    // DB_E_NOTPREPARED while the command text is not prepared.
    virtual HRESULT GetParameterInfo(std::vector<DBPARAMINFO>& Info) = 0;
};

class IDBSchemaRowset : public virtual IUnknown {
public:
    virtual HRESULT GetSchemas(std::vector<DBSCHEMAINFO>& Schemas) = 0;
};

// ---------------------------------------------------------------------------
// The objects

class Connection15;
class _Command;
class Recordset15;
class _Parameter;
class Field;
using Connection15Ptr = std::shared_ptr<Connection15>;
using _CommandPtr = std::shared_ptr<_Command>;
using Recordset15Ptr = std::shared_ptr<Recordset15>;
using _ParameterPtr = std::shared_ptr<_Parameter>;
using FieldPtr = std::shared_ptr<Field>;

class ADOConnectionConstruction : public virtual IUnknown {
public:
    // The session behind an open connection (answers IDBSchemaRowset); null
    // while closed.
    virtual IUnknownPtr GetSession() = 0;
};

class ADOCommandConstruction : public virtual IUnknown {
public:
    // The command behind (answers ICommandPrepare and ICommandWithParameters);
    // null without an active connection.
    virtual IUnknownPtr GetOLEDBCommand() = 0;
};

class ADORecordsetConstruction : public virtual IUnknown {
public:
    // The rowset behind an open recordset (answers IColumnsInfo).
    virtual IUnknownPtr GetRowset() = 0;
};

struct TOdbcConnectionState;
struct TOdbcStatement;
struct TRowsetData;
struct TColumnData;

class Connection15 : public virtual ADOConnectionConstruction,
                     public std::enable_shared_from_this<Connection15> {
public:
    Connection15();
    ~Connection15() override;

    const std::string& GetConnectionString() const { return FConnectionString; }
    void SetConnectionString(const std::string& Value);
    int32_t GetMode() const { return FMode; }
    // Only while closed.
    void SetMode(int32_t Value);
    int32_t GetCursorLocation() const { return FCursorLocation; }
    void SetCursorLocation(int32_t Value) { FCursorLocation = Value; }
    int32_t GetIsolationLevel() const { return FIsolationLevel; }
    void SetIsolationLevel(int32_t Value);
    // The current catalogue of an open connection.
    std::string GetDefaultDatabase();
    void SetDefaultDatabase(const std::string& Value);
    int32_t GetState() const;
    std::string GetVersion() const { return "2.8"; }
    Errors& GetErrors() { return FErrors; }
    // The provider's driver and server names ("DBMS Name", "DBMS Version",
    // "Driver Name"), filled at Open.
    Properties& GetProperties() { return FProperties; }

    // Options -1: unspecified. UserID and Password are added to the string
    // as UID and PWD when not empty.
    void Open(const std::string& ConnectionString, const std::string& UserID,
              const std::string& Password, int32_t Options);
    void Close();
    // A recordset for the first result (closed when it has no rows), or null
    // when the text gave no result at all.
    Recordset15Ptr Execute(const std::string& CommandText, Variant& RecordsAffected,
                           int32_t Options);
    // The nesting level (always 1: transactions do not nest).
    int32_t BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const { return FInTransaction; }
    // A recordset of the schema with the restrictions (Null or an array
    // whose empty elements restrict nothing); restrictions compare equal.
    Recordset15Ptr OpenSchema(int32_t Schema, const Variant& Restrictions);

    IUnknownPtr GetSession() override;

    // The ODBC side (for the layer's own objects).
    const std::shared_ptr<TOdbcConnectionState>& GetOdbc() const { return FOdbc; }
    // Raises for a closed connection.
    void CheckOpen() const;

private:
    // Ends the open transaction and turns auto-commit back on.
    void EndTransaction(bool Commit);

    std::string FConnectionString;
    int32_t FMode = adModeUnknown;
    int32_t FCursorLocation = adUseServer;
    int32_t FIsolationLevel = adXactReadCommitted;
    std::string FDefaultDatabase;
    bool FInTransaction = false;
    Errors FErrors;
    Properties FProperties;
    std::shared_ptr<TOdbcConnectionState> FOdbc;
    IUnknownPtr FSession;
};

class _Parameter {
public:
    _Parameter(std::string Name, int32_t Type, int32_t Direction, int32_t Size, Variant Value)
        : FName(std::move(Name)), FType(Type), FDirection(Direction), FSize(Size),
          FValue(std::move(Value)) {}
    const std::string& GetName() const { return FName; }
    int32_t GetType() const { return FType; }
    void SetType(int32_t Value) { FType = Value; }
    int32_t GetDirection() const { return FDirection; }
    void SetDirection(int32_t Value) { FDirection = Value; }
    int32_t GetSize() const { return FSize; }
    void SetSize(int32_t Value) { FSize = Value; }
    const Variant& GetValue() const { return FValue; }
    void SetValue(const Variant& Value) { FValue = Value; }

private:
    std::string FName;
    int32_t FType;
    int32_t FDirection;
    int32_t FSize;
    Variant FValue;
};

class Parameters {
public:
    explicit Parameters(_Command* Owner) : FOwner(Owner) {}
    // The command's parameters are described by the provider on first use
    // when none were appended.
    int32_t GetCount();
    _ParameterPtr Item(int32_t Index);
    _ParameterPtr Item(const std::string& Name);
    void Append(const _ParameterPtr& Parameter);
    void Clear() { FItems.clear(); }
    // Describes the command's parameters anew from the provider.
    void Refresh();
    const std::vector<_ParameterPtr>& Items() const { return FItems; }

private:
    _Command* FOwner;
    std::vector<_ParameterPtr> FItems;
    bool FRefreshed = false;
};

class _Command : public virtual ADOCommandConstruction,
                 public std::enable_shared_from_this<_Command> {
public:
    _Command();
    ~_Command() override;

    const Connection15Ptr& GetActiveConnection() const { return FActiveConnection; }
    void SetActiveConnection(const Connection15Ptr& Value);
    const std::string& GetCommandText() const { return FCommandText; }
    void SetCommandText(const std::string& Value);
    int32_t GetCommandType() const { return FCommandType; }
    void SetCommandType(int32_t Value) { FCommandType = Value; }
    bool GetPrepared() const { return FPrepared; }
    void SetPrepared(bool Value) { FPrepared = Value; }
    Parameters& GetParameters() { return FParameters; }
    _ParameterPtr CreateParameter(const std::string& Name, int32_t Type, int32_t Direction,
                                  int32_t Size, const Variant& Value);
    // Runs the command with the values of its parameters (Values, when an
    // array, replaces them in order). Output parameters are read back.
    Recordset15Ptr Execute(Variant& RecordsAffected, const Variant& Values, int32_t Options);

    IUnknownPtr GetOLEDBCommand() override;

    // The statement the command runs on: prepared for the current text.
    std::shared_ptr<TOdbcStatement> PreparedStatement();
    // The text sent to the provider (a call for a stored procedure).
    std::string ProviderText();
    // The statement prepared for the current text; null when there is none.
    std::shared_ptr<TOdbcStatement> CurrentStatement();

private:
    friend class Parameters;
    Connection15Ptr FActiveConnection;
    std::string FCommandText;
    int32_t FCommandType = adCmdUnknown;
    bool FPrepared = false;
    Parameters FParameters{this};
    std::shared_ptr<TOdbcStatement> FStatement;
    std::string FPreparedText;
    IUnknownPtr FOLEDBCommand;
};

// A field reads through its recordset; once that is closed or gone, every
// call raises adErrObjectClosed.
class Field {
public:
    Field(std::weak_ptr<Recordset15> Owner, int32_t Index) : FOwner(std::move(Owner)), FIndex(Index) {}
    const std::string& GetName() const;
    int32_t GetType() const;
    int32_t GetDefinedSize() const;
    // The places after the point of a decimal field (of a second, for a
    // time or time stamp field), 0 for other kinds.
    int32_t GetNumericScale() const;
    int32_t GetAttributes() const;
    // The value in the current row; adErrNoCurrentRecord on none.
    const Variant& GetValue() const;
    Properties& GetProperties();

private:
    // The recordset, checked open.
    std::shared_ptr<Recordset15> Owner() const;
    TColumnData& Column() const;

    std::weak_ptr<Recordset15> FOwner;
    int32_t FIndex;
};

class Fields {
public:
    explicit Fields(Recordset15* Owner) : FOwner(Owner) {}
    int32_t GetCount() const;
    FieldPtr Item(int32_t Index) const;
    // Letter case ignored; adErrItemNotFound when absent.
    FieldPtr Item(const std::string& Name) const;

private:
    Recordset15* FOwner;
};

class Recordset15 : public virtual ADORecordsetConstruction,
                    public std::enable_shared_from_this<Recordset15> {
public:
    Recordset15();
    ~Recordset15() override;

    int32_t GetState() const { return FData ? adStateOpen : adStateClosed; }
    int32_t GetMaxRecords() const { return FMaxRecords; }
    void SetMaxRecords(int32_t Value) { FMaxRecords = Value < 0 ? 0 : Value; }
    const Connection15Ptr& GetActiveConnection() const { return FActiveConnection; }
    void SetActiveConnection(const Connection15Ptr& Value) { FActiveConnection = Value; }
    // The text (or command) the recordset runs and the connection it runs on.
    void Open(const std::string& Source, const Connection15Ptr& ActiveConnection,
              int32_t CursorType, int32_t LockType, int32_t Options);
    void Open(const _CommandPtr& Source, int32_t CursorType, int32_t LockType, int32_t Options);
    void Close();

    bool GetBOF() const;
    bool GetEOF() const;
    void MoveFirst();
    void MoveNext();
    void MoveLast();
    // NumRecords from Start (a bookmark position); ends BOF or EOF when
    // moved past the rows.
    void Move(int32_t NumRecords, int32_t Start);
    // 1-based; adPosBOF / adPosEOF off the rows.
    int32_t GetAbsolutePosition() const;
    int32_t GetRecordCount() const;
    Fields& GetFields() { return FFields; }
    // "NAME" or "NAME DESC" (one column); the rows are reordered, stable.
    void SetSort(const std::string& Value);
    // The next result of the same statement: an open recordset with rows, a
    // closed one with a count, or null when none is left.
    Recordset15Ptr NextRecordset(Variant& RecordsAffected);

    IUnknownPtr GetRowset() override;

    // The layer's own: the recordset of a fetched result.
    static Recordset15Ptr FromData(std::shared_ptr<TRowsetData> Data,
                                   std::shared_ptr<TOdbcStatement> Statement,
                                   const Connection15Ptr& Connection);
    const std::shared_ptr<TRowsetData>& GetData() const { return FData; }
    int32_t GetPosition() const { return FPosition; }

private:
    void CheckOpen() const;
    // Runs the statement's current result into this recordset.
    void TakeResult();

    std::shared_ptr<TRowsetData> FData;
    std::shared_ptr<TOdbcStatement> FStatement;
    Connection15Ptr FActiveConnection;
    int32_t FMaxRecords = 0;
    // 0-based row; -1 before the first, row count after the last.
    int32_t FPosition = -1;
    uint64_t FGeneration = 0;
    Fields FFields{this};
    IUnknownPtr FRowset;
};

// The creators: a new object of each kind.
struct CoConnection {
    static Connection15Ptr Create();
};
struct CoCommand {
    static _CommandPtr Create();
};
struct CoRecordset {
    static Recordset15Ptr Create();
};
