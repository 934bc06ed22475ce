// Routines the ASA driver's connection, statements and result sets share:
// the descriptor wrapper that owns a descriptor area and its value buffers
// and converts between the client's native types and the driver's values,
// the SQLCA check that turns a failed call into an exception, the type
// mapping, and the statements' prepare, describe, bind and wrap helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/asa/DsPlainASADriver.h"
#include "rtl/Variants.h"

class IDsASAConnection;

// Raised by the parameter binding for a type it cannot send.
class EDsASAConvertError : public Exception {
public:
    using Exception::Exception;
};

// A broken promise of the descriptor wrapper's callers (a variable number
// out of range, a variable without buffer): "<message> (<unit>, line <n>)".
class EDsASAAssertion : public Exception {
public:
    using Exception::Exception;
};

TDsSQLType ASATypeToSQLType(int16_t Code);
std::string ASATypeName(int16_t Code);

// Raises EDsSQLException "SQL Error: <client's message>" with sqlcode as its
// error code when the last call failed (sqlcode negative), after logging it.
void CheckSQLCA(const IDsASAPlainDriverPtr& PlainDriver, SQLCA* SQLCA,
                TDsLoggingCategory LogCategory, const std::string& LogMessage);

class IDsASASQLDA : public virtual IInterface {
public:
    virtual void Allocate(int16_t NumVars) = 0;
    virtual void PrepareForFetch() = 0;
    virtual void Release() = 0;
    virtual SQLDA* GetDescriptor() = 0;
    virtual bool IsBlob(int32_t Index) = 0;
    virtual bool IsNullable(int32_t Index) = 0;
    virtual int32_t GetVariableCount() = 0;
    virtual std::string GetVariableName(int32_t Index) = 0;
    virtual int32_t FindVariable(const std::string& Name) = 0;
    virtual int32_t GetVariableScale(int32_t Index) = 0;
    virtual TDsSQLType GetVariableSQLType(int32_t Index) = 0;
    virtual int32_t GetVariableLength(int32_t Index) = 0;
    // The characters a text column holds as the library described it
    // (before its room became bytes for the fetch); 0 for another type or
    // a long text.
    virtual int32_t GetDeclaredCharacters(int32_t Index) = 0;
    // The bytes a binary column holds as the library described it (before
    // the fetch's room was added); 0 for another type or a long one.
    virtual int32_t GetDeclaredBytes(int32_t Index) = 0;
    virtual void SetNull(int32_t Index, bool IsNull) = 0;
    virtual void SetBoolean(int32_t Index, bool Value) = 0;
    virtual void SetByte(int32_t Index, int8_t Value) = 0;
    virtual void SetShort(int32_t Index, int16_t Value) = 0;
    virtual void SetInt(int32_t Index, int32_t Value) = 0;
    virtual void SetLong(int32_t Index, int64_t Value) = 0;
    virtual void SetFloat(int32_t Index, float Value) = 0;
    virtual void SetDouble(int32_t Index, double Value) = 0;
    virtual void SetBigDecimal(int32_t Index, long double Value) = 0;
    virtual void SetPChar(int32_t Index, const char* Value) = 0;
    virtual void SetString(int32_t Index, const std::string& Value) = 0;
    virtual void SetBytes(int32_t Index, const TByteDynArray& Value) = 0;
    virtual void SetDate(int32_t Index, TDateTime Value) = 0;
    virtual void SetTime(int32_t Index, TDateTime Value) = 0;
    virtual void SetTimestamp(int32_t Index, TDateTime Value) = 0;
    virtual void SetValue(int32_t Index, const Variant& Value) = 0;
    virtual void SetStream(int32_t Index, TStream* Stream) = 0;
    virtual bool IsNull(int32_t Index) = 0;
    virtual bool HasBuffer(int32_t Index) = 0;
    virtual bool GetBoolean(int32_t Index) = 0;
    virtual int8_t GetByte(int32_t Index) = 0;
    virtual int16_t GetShort(int32_t Index) = 0;
    virtual int32_t GetInt(int32_t Index) = 0;
    virtual int64_t GetLong(int32_t Index) = 0;
    virtual float GetFloat(int32_t Index) = 0;
    virtual double GetDouble(int32_t Index) = 0;
    virtual long double GetBigDecimal(int32_t Index) = 0;
    virtual std::string GetPChar(int32_t Index) = 0;
    virtual std::string GetString(int32_t Index) = 0;
    virtual TByteDynArray GetBytes(int32_t Index) = 0;
    virtual TDateTime GetDate(int32_t Index) = 0;
    virtual TDateTime GetTime(int32_t Index) = 0;
    virtual TDateTime GetTimestamp(int32_t Index) = 0;
    virtual Variant GetValue(int32_t Index) = 0;
    // The whole long value of the variable (read in pieces through the
    // cursor when the row holds only its length).
    virtual std::string ReadLongToString(int32_t Index) = 0;
    virtual void ReadLongToStream(int32_t Index, TStream* Stream) = 0;
    virtual Variant ReadLongToVariant(int32_t Index) = 0;
};
using IDsASASQLDAPtr = std::shared_ptr<IDsASASQLDA>;

// Variables count from 0. Long values (256 bytes or more) are not fetched
// with the row: they are read on demand in pieces of at most 32,700 bytes.
class TDsASASQLDA : public TInterfacedObject, public virtual IDsASASQLDA {
public:
    TDsASASQLDA(const IDsASAPlainDriverPtr& PlainDriver, SQLCA* SQLCA,
                const std::string& CursorName, int16_t NumVars);
    ~TDsASASQLDA() override;

    void Allocate(int16_t NumVars) override;
    void PrepareForFetch() override;
    void Release() override;
    SQLDA* GetDescriptor() override;
    bool IsBlob(int32_t Index) override;
    bool IsNullable(int32_t Index) override;
    int32_t GetVariableCount() override;
    std::string GetVariableName(int32_t Index) override;
    int32_t FindVariable(const std::string& Name) override;
    int32_t GetVariableScale(int32_t Index) override;
    TDsSQLType GetVariableSQLType(int32_t Index) override;
    int32_t GetVariableLength(int32_t Index) override;
    int32_t GetDeclaredCharacters(int32_t Index) override;
    int32_t GetDeclaredBytes(int32_t Index) override;
    void SetNull(int32_t Index, bool IsNull) override;
    void SetBoolean(int32_t Index, bool Value) override;
    void SetByte(int32_t Index, int8_t Value) override;
    void SetShort(int32_t Index, int16_t Value) override;
    void SetInt(int32_t Index, int32_t Value) override;
    void SetLong(int32_t Index, int64_t Value) override;
    void SetFloat(int32_t Index, float Value) override;
    void SetDouble(int32_t Index, double Value) override;
    void SetBigDecimal(int32_t Index, long double Value) override;
    void SetPChar(int32_t Index, const char* Value) override;
    void SetString(int32_t Index, const std::string& Value) override;
    void SetBytes(int32_t Index, const TByteDynArray& Value) override;
    void SetDate(int32_t Index, TDateTime Value) override;
    void SetTime(int32_t Index, TDateTime Value) override;
    void SetTimestamp(int32_t Index, TDateTime Value) override;
    void SetValue(int32_t Index, const Variant& Value) override;
    void SetStream(int32_t Index, TStream* Stream) override;
    bool IsNull(int32_t Index) override;
    bool HasBuffer(int32_t Index) override;
    bool GetBoolean(int32_t Index) override;
    int8_t GetByte(int32_t Index) override;
    int16_t GetShort(int32_t Index) override;
    int32_t GetInt(int32_t Index) override;
    int64_t GetLong(int32_t Index) override;
    float GetFloat(int32_t Index) override;
    double GetDouble(int32_t Index) override;
    long double GetBigDecimal(int32_t Index) override;
    std::string GetPChar(int32_t Index) override;
    std::string GetString(int32_t Index) override;
    TByteDynArray GetBytes(int32_t Index) override;
    TDateTime GetDate(int32_t Index) override;
    TDateTime GetTime(int32_t Index) override;
    TDateTime GetTimestamp(int32_t Index) override;
    Variant GetValue(int32_t Index) override;
    std::string ReadLongToString(int32_t Index) override;
    void ReadLongToStream(int32_t Index, TStream* Stream) override;
    Variant ReadLongToVariant(int32_t Index) override;

private:
    struct TDeclared {
        int16_t Type = 0;
        uint16_t Length = 0;
    };
    SQLVAR& CheckIndex(int32_t Index);
    SQLVAR& CheckBuffer(int32_t Index);
    void SetVariableType(int32_t Index, int16_t Type, int32_t Length, bool RecordDeclared);
    void StoreText(int32_t Index, const char* Data, size_t Length, bool Binary);
    void StoreDateTime(int32_t Index, TDateTime Value, int16_t Declared);
    // The number of the variable's value; raises the conversion error for a
    // type that is none.
    long double NumberOf(int32_t Index, TDsSQLType Target);
    int64_t IntegerOf(int32_t Index, TDsSQLType Target);
    std::string ReadLong(int32_t Index);
    void ReadLongData(int32_t Index, char* Buffer, uint32_t Length);
    [[noreturn]] void RaiseError(const std::string& Message);
    [[noreturn]] void RaiseConversionError(int32_t Index, TDsSQLType Target);

    SQLDA* FDescriptor = nullptr;
    IDsASAPlainDriverPtr FPlainDriver;
    SQLCA* FSQLCA;
    std::string FCursorName;
    std::vector<TDeclared> FDeclaredTypes;
};

// The statements' shared steps.
void PrepareASAStatement(IDsASAConnection& Connection, IDsASASQLDA& ResultSQLDA,
                         IDsASASQLDA& ParamSQLDA, const std::string& SQL,
                         a_sql_statement_number& StatementNumber, bool& Prepared,
                         bool& HasMoreResults);
void DescribeOpenCursor(IDsASAConnection& Connection, IDsASASQLDA& SQLDA,
                        const std::string& CursorName, const std::string& LogMessage);
void BindASAParameters(const std::vector<TDsVariant>& Values, const std::vector<TDsSQLType>& Types,
                       int32_t Count, IDsASASQLDA& ParamSQLDA);
IDsResultSetPtr WrapASAResultSet(const std::string& SQL, const IDsStatementPtr& Statement,
                                 const IDsResultSetPtr& NativeResultSet);
// Length decimal digits.
std::string RandomDigitString(int32_t Length);
