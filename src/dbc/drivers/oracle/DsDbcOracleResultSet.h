// The Oracle native result set: a forward-only, read-only reader that
// describes the statement's columns, defines one output buffer per column,
// fetches one row per Next and converts the buffered values; and the blob of
// a large-object column or parameter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsDbcGenericResolver.h"
#include "dbc/DsDbcResultSet.h"
#include "dbc/drivers/oracle/DsDbcOracleUtils.h"

// Every getter checks that the result set is open and that the column is one
// of its columns. Columns of an unmapped server type read as null.
class TDsOracleResultSet : public TDsAbstractResultSet {
public:
    // OwnsHandles: Close frees the statement and error handles (a plain
    // statement's query); a prepared statement keeps its own.
    TDsOracleResultSet(const IDsOraclePlainDriverPtr& PlainDriver, const IDsStatementPtr& Statement,
                       const std::string& SQL, OCIHandle* StatementHandle, OCIHandle* ErrorHandle,
                       bool OwnsHandles);
    ~TDsOracleResultSet() override;

    void Open() override;
    bool Next() override;
    void Close() override;

    bool IsNull(int32_t ColumnIndex) override;
    const char* GetPChar(int32_t ColumnIndex) override;
    std::string GetString(int32_t ColumnIndex) override;
    bool GetBoolean(int32_t ColumnIndex) override;
    int8_t GetByte(int32_t ColumnIndex) override;
    int16_t GetShort(int32_t ColumnIndex) override;
    int32_t GetInt(int32_t ColumnIndex) override;
    int64_t GetLong(int32_t ColumnIndex) override;
    float GetFloat(int32_t ColumnIndex) override;
    double GetDouble(int32_t ColumnIndex) override;
    long double GetBigDecimal(int32_t ColumnIndex) override;
    TByteDynArray GetBytes(int32_t ColumnIndex) override;
    TDateTime GetDate(int32_t ColumnIndex) override;
    TDateTime GetTime(int32_t ColumnIndex) override;
    TDateTime GetTimestamp(int32_t ColumnIndex) override;
    // A LOB column gives a blob holding its own copy of the content, read at
    // once; another column a blob of its text; a null column an empty blob.
    IDsBlobPtr GetBlob(int32_t ColumnIndex) override;
    // Whether the column is a binary float (BINARY_FLOAT, BINARY_DOUBLE),
    // which alone holds a value that is not a number.
    bool IsBinaryFloat(int32_t ColumnIndex) const;

private:
    // The column's variable after the checks; null (and last was null) for
    // a null value.
    TDsOracleVar* GetColumnVar(int32_t ColumnIndex);
    std::string GetColumnText(int32_t ColumnIndex);
    int64_t GetColumnInteger(int32_t ColumnIndex);
    // The label of the column, for error messages.
    std::string ColumnLabel(int32_t ColumnIndex) const;
    long double GetColumnFloat(int32_t ColumnIndex);
    TDateTime GetColumnDateTime(int32_t ColumnIndex);
    IDsOracleConnection& GetOracleConnection();

    std::string FSQL;
    OCIHandle* FStatementHandle;
    OCIHandle* FErrorHandle;
    IDsOraclePlainDriverPtr FPlainDriver;
    TDsOracleVarBlockPtr FOutVars;
    bool FOwnsHandles;
};

// The generic resolver, which refuses a value that is not a number by the
// column's name but for a binary float: a NUMBER or FLOAT holds none.
class TDsOracleCachedResolver : public TDsGenericCachedResolver {
public:
    TDsOracleCachedResolver(const IDsStatementPtr& Statement, const IDsResultSetMetadataPtr& Metadata,
                            std::vector<bool> BinaryFloats)
        : TDsGenericCachedResolver(Statement, Metadata), FBinaryFloats(std::move(BinaryFloats)) {}

protected:
    bool HoldsNotANumber(int32_t ColumnIndex) override {
        return ColumnIndex >= 1 && static_cast<size_t>(ColumnIndex) <= FBinaryFloats.size() &&
               FBinaryFloats[static_cast<size_t>(ColumnIndex - 1)];
    }

private:
    std::vector<bool> FBinaryFloats;
};

class IDsOracleBlob : public virtual IDsBlob {
public:
    virtual OCIHandle* GetLobLocator() = 0;
    virtual void CreateTemporaryLob() = 0;
    virtual void ReadLob() = 0;
    virtual void WriteLob() = 0;
};

// A large object in memory bound to a LOB locator: ReadLob fetches the
// server's content in pieces of 1,024 bytes (once); WriteLob writes the
// content in one piece; a temporary large object is freed with the blob.
class TDsOracleBlob : public TDsAbstractBlob, public virtual IDsOracleBlob {
public:
    // A copy of Size bytes of Data (none for null Data); BlobType is
    // stAsciiStream or stBinaryStream.
    TDsOracleBlob(const IDsOraclePlainDriverPtr& PlainDriver, const void* Data, int32_t Size,
                  const IDsConnectionPtr& Connection, OCIHandle* LobLocator, TDsSQLType BlobType);
    ~TDsOracleBlob() override;

    bool IsEmpty() override;
    std::string GetString() override;
    std::unique_ptr<TStream> GetStream() override;
    IDsBlobPtr Clone() override;

    OCIHandle* GetLobLocator() override;
    void CreateTemporaryLob() override;
    void ReadLob() override;
    void WriteLob() override;

private:
    IDsOracleConnection& GetOracleConnection();

    IDsConnectionPtr FConnection;
    OCIHandle* FLobLocator;
    IDsOraclePlainDriverPtr FPlainDriver;
    TDsSQLType FBlobType;
    bool FTemporary = false;
};
