// The abstract statements every driver builds its statements from: the plain
// statement with its options and batch, the prepared statement with typed
// positional parameters, the callable statement with output parameters, and
// the emulated prepared statement that pastes one literal per "?" into the
// SQL text for servers that take no parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsDbcIntfs.h"

// A statement keeps its last result set, and that result set keeps its
// statement: Close releases the result set.
class TDsAbstractStatement : public TInterfacedObject, public virtual IDsStatement {
public:
    // Info (may be null) is copied line by line.
    TDsAbstractStatement(const IDsConnectionPtr& Connection, const TStrings* Info);
    ~TDsAbstractStatement() override;

    // Closes the previous last result set and keeps Value (may be null).
    virtual void SetLastResultSet(const IDsResultSetPtr& Value);

    // Raise "Unsupported operation"; drivers override them.
    IDsResultSetPtr ExecuteQuery(const std::string& SQL) override;
    int32_t ExecuteUpdate(const std::string& SQL) override;
    // Drops the last result set; update count -1; false.
    bool Execute(const std::string& SQL) override;
    void Cancel() override;
    // Closes the last result set. The statement can still run SQL.
    void Close() override;

    int32_t GetMaxFieldSize() override;
    void SetMaxFieldSize(int32_t Value) override;
    int32_t GetMaxRows() override;
    void SetMaxRows(int32_t Value) override;
    void SetEscapeProcessing(bool Value) override;
    int32_t GetQueryTimeout() override;
    void SetQueryTimeout(int32_t Value) override;
    void SetCursorName(const std::string& Value) override;

    IDsResultSetPtr GetResultSet() override;
    int32_t GetUpdateCount() override;
    // False.
    bool GetMoreResults() override;

    void SetFetchDirection(TDsFetchDirection Value) override;
    TDsFetchDirection GetFetchDirection() override;
    void SetFetchSize(int32_t Value) override;
    int32_t GetFetchSize() override;
    void SetResultSetConcurrency(TDsResultSetConcurrency Value) override;
    TDsResultSetConcurrency GetResultSetConcurrency() override;
    void SetResultSetType(TDsResultSetType Value) override;
    TDsResultSetType GetResultSetType() override;
    void SetOptionByte1(uint8_t Value) override;
    uint8_t GetOptionByte1() override;
    void SetOptionByte2(uint8_t Value) override;
    uint8_t GetOptionByte2() override;

    void AddBatch(const std::string& SQL) override;
    void ClearBatch() override;
    // ExecuteUpdate of each text in order, then the batch is cleared; an
    // error leaves the batch as it was.
    TIntegerDynArray ExecuteBatch() override;

    IDsConnectionPtr GetConnection() override;
    TStrings* GetParameters() override;
    EDsSQLWarningPtr GetWarnings() override;
    void ClearWarnings() override;

    bool IsClosed() const { return FClosed; }

protected:
    // Back to the options of a statement just made (a driver's statement
    // that starts with others sets those again), its batch empty.
    virtual void ResetOptions();

    int32_t FMaxFieldSize = 0;
    int32_t FMaxRows = 0;
    bool FEscapeProcessing = false;
    int32_t FQueryTimeout = 0;
    int32_t FLastUpdateCount = -1;
    IDsResultSetPtr FLastResultSet;
    TDsFetchDirection FFetchDirection = fdForward;
    int32_t FFetchSize = 0;
    TDsResultSetConcurrency FResultSetConcurrency = rcReadOnly;
    TDsResultSetType FResultSetType = rtForwardOnly;
    uint8_t FOptionByte1 = 0;
    uint8_t FOptionByte2 = 0;
    std::string FCursorName;
    TStringList FBatchQueries;
    IDsConnectionPtr FConnection;
    TStringList FInfo;
    bool FClosed = false;
};

// Parameters are numbered from 1; setting parameter N grows the parameter
// arrays to N entries (the new ones null, stUnknown).
class TDsAbstractPreparedStatement : public TDsAbstractStatement,
                                     public virtual IDsPreparedStatement {
public:
    TDsAbstractPreparedStatement(const IDsConnectionPtr& Connection, const std::string& SQL,
                                 const TStrings* Info);
    ~TDsAbstractPreparedStatement() override;

    const std::string& GetSQL() const { return FSQL; }
    int32_t GetInParamCount() const { return FInParamCount; }
    const std::vector<TDsVariant>& GetInParamValues() const { return FInParamValues; }
    const std::vector<TDsSQLType>& GetInParamTypes() const { return FInParamTypes; }
    const TDsVariant& GetInParamValue(int32_t Index) const;
    TDsSQLType GetInParamType(int32_t Index) const;
    const std::string& GetInParamDefaultValue(int32_t Index) const;

    // Raise "Unsupported operation"; drivers override them.
    IDsResultSetPtr ExecuteQueryPrepared() override;
    int32_t ExecuteUpdatePrepared() override;
    bool ExecutePrepared() override;
    IDsResultSetMetadataPtr GetMetadata() override;

    void SetDefaultValue(int32_t ParameterIndex, const std::string& Value) override;
    void SetNull(int32_t ParameterIndex, TDsSQLType SQLType) override;
    void SetBoolean(int32_t ParameterIndex, bool Value) override;
    void SetByte(int32_t ParameterIndex, int8_t Value) override;
    void SetShort(int32_t ParameterIndex, int16_t Value) override;
    void SetInt(int32_t ParameterIndex, int32_t Value) override;
    void SetLong(int32_t ParameterIndex, int64_t Value) override;
    void SetFloat(int32_t ParameterIndex, float Value) override;
    void SetDouble(int32_t ParameterIndex, double Value) override;
    void SetBigDecimal(int32_t ParameterIndex, long double Value) override;
    // The text is held as the parameter's value; one that is no number raises.
    void SetBigDecimalText(int32_t ParameterIndex, const std::string& Value) override;
    void SetPChar(int32_t ParameterIndex, const char* Value) override;
    void SetString(int32_t ParameterIndex, const std::string& Value) override;
    void SetUnicodeString(int32_t ParameterIndex, const std::u16string& Value) override;
    void SetBytes(int32_t ParameterIndex, const TByteDynArray& Value) override;
    void SetDate(int32_t ParameterIndex, TDateTime Value) override;
    void SetTime(int32_t ParameterIndex, TDateTime Value) override;
    void SetTimestamp(int32_t ParameterIndex, TDateTime Value) override;
    void SetAsciiStream(int32_t ParameterIndex, TStream* Value) override;
    void SetUnicodeStream(int32_t ParameterIndex, TStream* Value) override;
    void SetBinaryStream(int32_t ParameterIndex, TStream* Value) override;
    // "Wrong type for Blob parameter" unless SQLType is a stream type.
    void SetBlob(int32_t ParameterIndex, TDsSQLType SQLType, const IDsBlobPtr& Value) override;
    // Typed by the value's kind (null, strings, pointers, interfaces: stString).
    void SetValue(int32_t ParameterIndex, const TDsVariant& Value) override;
    void ClearParameters() override;

protected:
    virtual void SetInParamCount(int32_t Count);
    virtual void SetInParam(int32_t ParameterIndex, TDsSQLType SQLType, const TDsVariant& Value);

    std::string FSQL;
    std::vector<TDsVariant> FInParamValues;
    std::vector<TDsSQLType> FInParamTypes;
    std::vector<std::string> FInParamDefaultValues;
    int32_t FInParamCount = 0;
};

// The output values are left by the driver in the output arrays; the getters
// read them with lenient conversion.
class TDsAbstractCallableStatement : public TDsAbstractPreparedStatement,
                                     public virtual IDsCallableStatement {
public:
    TDsAbstractCallableStatement(const IDsConnectionPtr& Connection, const std::string& SQL,
                                 const TStrings* Info);

    void ClearParameters() override;
    // Sets the output count to exactly ParameterIndex.
    void RegisterOutParameter(int32_t ParameterIndex, TDsSQLType SQLType) override;
    bool WasNull() override;
    bool IsNull(int32_t ParameterIndex) override;
    const char* GetPChar(int32_t ParameterIndex) override;
    std::string GetString(int32_t ParameterIndex) override;
    std::u16string GetUnicodeString(int32_t ParameterIndex) override;
    bool GetBoolean(int32_t ParameterIndex) override;
    int8_t GetByte(int32_t ParameterIndex) override;
    int16_t GetShort(int32_t ParameterIndex) override;
    int32_t GetInt(int32_t ParameterIndex) override;
    int64_t GetLong(int32_t ParameterIndex) override;
    float GetFloat(int32_t ParameterIndex) override;
    double GetDouble(int32_t ParameterIndex) override;
    long double GetBigDecimal(int32_t ParameterIndex) override;
    TByteDynArray GetBytes(int32_t ParameterIndex) override;
    TDateTime GetDate(int32_t ParameterIndex) override;
    TDateTime GetTime(int32_t ParameterIndex) override;
    TDateTime GetTimestamp(int32_t ParameterIndex) override;
    TDsVariant GetValue(int32_t ParameterIndex) override;

protected:
    virtual void SetOutParamCount(int32_t Count);
    // A copy of output value ParameterIndex; sets last-was-null. An index
    // outside the registered ones raises "Column with index %d is not
    // accessable".
    virtual TDsVariant GetOutParam(int32_t ParameterIndex);

    std::vector<TDsVariant> FOutParamValues;
    std::vector<TDsSQLType> FOutParamTypes;
    int32_t FOutParamCount = 0;
    bool FLastWasNull = true;
    std::string FTemp;
};

// The prepared statement of a server that takes no parameters: the SQL text
// is cut at its "?" tokens once, and each run pastes the literal of every
// parameter into it and hands the text to a plain statement of the driver
// (the exec statement, made on first use with this statement's options).
class TDsEmulatedPreparedStatement : public TDsAbstractPreparedStatement {
public:
    TDsEmulatedPreparedStatement(const IDsConnectionPtr& Connection, const std::string& SQL,
                                 const TStrings* Info);
    ~TDsEmulatedPreparedStatement() override;

    IDsResultSetPtr ExecuteQuery(const std::string& SQL) override;
    int32_t ExecuteUpdate(const std::string& SQL) override;
    bool Execute(const std::string& SQL) override;
    void Close() override;

    IDsResultSetPtr ExecuteQueryPrepared() override;
    int32_t ExecuteUpdatePrepared() override;
    bool ExecutePrepared() override;

    // The SQL text with the literal of every parameter in place of its "?".
    virtual std::string PrepareSQL();

    // Takes SQL as its text, as a statement made now for SQL with Info on
    // the same connection would be: no parameters, the options of a new
    // statement, its last result closed. The exec statement is kept where
    // nothing else holds it. False, and nothing changed, where the driver
    // does not take a new text, Info differs from the statement's own or the
    // connection is closed.
    bool Reaim(const std::string& SQL, const TStrings* Info);

protected:
    // Whether the statement may take a new text (see Reaim).
    virtual bool CanReaim() const { return false; }
    // A new plain statement of the driver on the same connection.
    virtual IDsStatementPtr CreateExecStatement() = 0;
    // The literal text of parameter ParamIndex (counted from 0).
    virtual std::string PrepareSQLParam(int32_t ParamIndex) = 0;
    // The value of parameter ParamIndex (counted from 0); EDsSQLException
    // when there is no such parameter.
    const TDsVariant& InParamValue(int32_t ParamIndex) const;
    // A text in apostrophes, escaped by the connection.
    std::string QuotedEscaped(const std::string& Value) const;
    // The tokenizer that finds the "?" markers: the driver's, unless the
    // connection's server reads the text otherwise.
    virtual IDsTokenizerPtr GetSQLTokenizer();

    IDsStatementPtr GetExecStatement();

private:
    struct TChunk {
        std::string Text;
        bool IsParameter;
    };
    // Cuts the SQL text at its "?" tokens (once).
    void TokenizeSQLQuery();

    IDsStatementPtr FExecStatement;
    std::vector<TChunk> FCachedQuery;
    bool FTokenized = false;
    bool FHasMarkers = false;
    // The tokenizer that cut the text.
    IDsTokenizerPtr FTokenizer;
    // The exec statement was kept by Reaim: it takes this statement's
    // options again before it runs.
    bool FExecOptionsStale = false;
    IDsStatementPtr FLastStatement;
};
