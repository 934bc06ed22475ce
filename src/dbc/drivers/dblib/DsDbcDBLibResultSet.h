// The DB-Library native result set: the rows of the connection's current
// result, read forward only straight from the library's row buffer and
// converted with the library's own conversion when a column's type is not
// the one asked for; and the update resolver that fetches the identity of an
// inserted row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsDbcGenericResolver.h"
#include "dbc/DsDbcResultSet.h"
#include "dbc/drivers/dblib/DsDbcDBLib.h"

class TDsDBLibResultSet : public TDsAbstractResultSet {
public:
    // Describes the current result of the statement's connection (read on
    // Handle, the library's process its batch went to, where one is given);
    // raises "Cannot retrieve Resultset data" when it returns no rows.
    TDsDBLibResultSet(const IDsStatementPtr& Statement, const std::string& SQL, PDBPROCESS Handle = nullptr);
    ~TDsDBLibResultSet() override;

    void Open() override;
    // The next regular row the library holds; false at the end.
    bool Next() override;
    void Close() override;

    bool IsNull(int32_t ColumnIndex) override;
    // CHAR and TEXT without trailing blanks, IMAGE as it is, any other type
    // converted to text by the library.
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
    IDsBlobPtr GetBlob(int32_t ColumnIndex) override;
    // "Unsupported operation": the rows are read forward only.
    bool MoveAbsolute(int32_t Row) override;

private:
    // The index checks; sets last-was-null; the value's address (null for
    // NULL) and length.
    const uint8_t* Data(int32_t ColumnIndex, int32_t& Length);
    // Reads the column as DestType (Size bytes) into Result, converting
    // with the library when the column's type differs; false for NULL.
    bool ReadAs(int32_t ColumnIndex, int DestType, void* Result, int32_t Size,
                const char* CheckText);

    PDBPROCESS FHandle = nullptr;
    std::vector<int16_t> FColTypeCache;
    int32_t FColumnCount = 0;
    IDsDBLibConnectionPtr FDBLibConnection;
    IDsDBLibPlainDriverPtr FPlainDriver;
    std::string FProtocol;
};

// Posts like the generic resolver; after an INSERT that left the
// auto-increment column null, the new row gets "SELECT @@IDENTITY".
class TDsDBLibCachedResolver : public TDsGenericCachedResolver {
public:
    using TDsGenericCachedResolver::TDsGenericCachedResolver;

    void PostUpdates(const IDsCachedResultSetPtr& Sender, TDsRowUpdateType UpdateType,
                     TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor) override;

private:
    int32_t FAutoColumnIndex = -1;
};
