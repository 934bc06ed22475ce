// The base of every result set: the cursor, the options copied from the
// statement, the column descriptions and their metadata, lookups by column
// name, value boxing, row comparison and the refusals of a read-only,
// forward-only result set. A driver supplies the data by overriding the typed
// getters and the movement operations. Also the in-memory large object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbc/DsDbcIntfs.h"
#include "dbc/DsDbcResultSetMetadata.h"

class TDsRowAccessor;
struct TDsRowBuffer;

// Every refusal is an EDsSQLException with error code -1.
[[noreturn]] void RaiseForwardOnlyException();
[[noreturn]] void RaiseReadOnlyException();

class TDsAbstractResultSet : public TInterfacedObject, public virtual IDsResultSet {
public:
    // Copies the statement's options (none: the defaults). Metadata null
    // makes a TDsAbstractResultSetMetadata over the database metadata of the
    // statement's connection. The result set starts closed: the subclass
    // fills the column infos, then calls Open.
    TDsAbstractResultSet(const IDsStatementPtr& Statement, const std::string& SQL,
                         std::unique_ptr<TDsAbstractResultSetMetadata> Metadata = nullptr);
    ~TDsAbstractResultSet() override;

    virtual void Open();
    // The reader has taken every row and will not ask for one again: a
    // driver may free the rows it holds, keeping the columns and metadata.
    // The base does nothing.
    virtual void ReleaseRows() {}
    // The reader will not ask again for the rows before Row: a driver may
    // free those it holds. The base does nothing.
    virtual void ReleaseRowsBefore(int32_t Row) { (void)Row; }
    // Whether a text or bytes value may be longer than its column declares
    // (the precision of its metadata): a database that keeps any length in
    // any column. A reader that sizes its rows by the precision then learns
    // the lengths from the rows. The base: no.
    virtual bool ValuesMayExceedPrecision() const { return false; }
    // How many rows the result set gives in all, where the driver knows it
    // before they are read (it holds them already); -1 where it does not.
    // A reader may size its lists by it. The base: -1.
    virtual int32_t KnownRowCount() const { return -1; }
    // The current row's text of a column where the driver holds it as bytes:
    // Value views them (valid until the cursor moves) and WasNull is set as
    // by GetString. False, with nothing done, where the driver has no such
    // text; the base has none.
    virtual bool GetTextView(int32_t ColumnIndex, std::string_view& Value) {
        (void)ColumnIndex;
        (void)Value;
        return false;
    }
    // Writes the current row into Row's current buffer (a full row of the
    // layout of Columns), each column read by the getter of its type in
    // Columns and made null where the getter answers null. Stream columns
    // must be null when it starts; it writes every other column. The base
    // reads through the getters; a driver may read its row more directly,
    // with the same values.
    virtual void ReadRow(TDsRowAccessor& Row, const TDsColumnInfoList& Columns);
    // Next, then ReadRow of the row it moved to: false, Row untouched, when
    // there is none. A driver may take both steps at once (a reader of many
    // rows calls it once a row); the base calls the two.
    virtual bool NextRow(TDsRowAccessor& Row, const TDsColumnInfoList& Columns) {
        if (!Next()) return false;
        ReadRow(Row, Columns);
        return true;
    }
    // How a run of NextRows ended: Count rows read (Full); no row follows
    // (Ended); at a row it does not read so, nothing moved, for NextRow
    // to read (Stopped); at a row moved to whose String or Bytes value was
    // cut to its column's room (Cut: TakeCutValue of Row tells it), its
    // fill cancelled, the row current for ReadRow into wider rows.
    enum class TRowRunEnd : uint8_t { Full, Ended, Stopped, Cut };
    // NextRow for up to Count rows in one call, each read into a packed row
    // of Row (an accessor with an arena, no row being filled) as a reader
    // of many rows would: BeginPackedFill, the header's index FirstIndex +
    // the row's place in the run (unmodified), the row, and EndPackedFill
    // onto the end of Rows. Read counts the rows put there, also when it
    // raises (the row being read then is cancelled). The base reads none
    // (Stopped).
    virtual TRowRunEnd NextRows(TDsRowAccessor& Row, const TDsColumnInfoList& Columns,
                                std::vector<TDsRowBuffer*>& Rows, int32_t FirstIndex, int32_t Count,
                                int32_t& Read) {
        (void)Row, (void)Columns, (void)Rows, (void)FirstIndex, (void)Count;
        Read = 0;
        return TRowRunEnd::Stopped;
    }
    // The loop of a NextRows that reads rows one after another into packed
    // rows of Row (a TDsRowAccessor): each begun as NextRows tells, filled
    // by ReadOne(the row's buffer), which answers false where no row
    // follows (the row is then cancelled: Ended), cancelled where a value
    // was cut (Cut), or else ended onto Rows; Read counts them. A row being
    // read when something raises is cancelled.
    template <typename TAccessor, typename TReadOne>
    [[gnu::always_inline]] static TRowRunEnd ReadPackedRun(TAccessor& Row, std::vector<TDsRowBuffer*>& Rows,
                                                           int32_t FirstIndex, int32_t Count, int32_t& Read,
                                                           TReadOne&& ReadOne) {
        // Counted here, where the library's calls cannot reach it, and told
        // at every way out.
        int32_t read = Read;
        try {
            while (read < Count) {
                if (!ReadOne(Row.BeginPackedRunRow(FirstIndex + read))) {
                    Row.CancelPackedFill();
                    Read = read;
                    return TRowRunEnd::Ended;
                }
                if (Row.HasCutValue()) {
                    Row.CancelPackedFill();
                    Read = read;
                    return TRowRunEnd::Cut;
                }
                // The list's room before the row is ended (a row ended is
                // never lost with its blobs).
                Rows.push_back(nullptr);
                Rows.back() = Row.EndPackedRow();
                ++read;
            }
        } catch (...) {
            Row.CancelPackedFill();
            Read = read;
            throw;
        }
        Read = read;
        return TRowRunEnd::Full;
    }
    // ReadRow through the getters of any result set; TextViews, when given,
    // lends the texts (GetTextView).
    static void ReadRowByGetters(IDsResultSet& ResultSet, TDsAbstractResultSet* TextViews,
                                 TDsRowAccessor& Row, const TDsColumnInfoList& Columns);
    // One column of ReadRowByGetters, read by the getter of Type: for a
    // driver's ReadRow that reads the cells it knows itself.
    static void ReadColumnByGetters(IDsResultSet& ResultSet, TDsAbstractResultSet* TextViews,
                                    TDsRowAccessor& Row, int32_t Column, TDsSQLType Type);
    // The base moves with MoveAbsolute (row number + 1).
    bool Next() override;
    // Drops the column infos and the statement; row number 0.
    void Close() override;
    bool WasNull() override;

    // The getters by index of the base answer null values; drivers override
    // them.
    bool IsNull(int32_t ColumnIndex) override;
    const char* GetPChar(int32_t ColumnIndex) override;
    std::string GetString(int32_t ColumnIndex) override;
    std::u16string GetUnicodeString(int32_t ColumnIndex) override;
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
    // GetStream of GetBlob; null (and last was null) for a null column.
    std::unique_ptr<TStream> GetAsciiStream(int32_t ColumnIndex) override;
    std::unique_ptr<TStream> GetUnicodeStream(int32_t ColumnIndex) override;
    std::unique_ptr<TStream> GetBinaryStream(int32_t ColumnIndex) override;
    // A new empty blob.
    IDsBlobPtr GetBlob(int32_t ColumnIndex) override;
    // The column boxed by its metadata type; vtNull when it was null.
    TDsVariant GetValue(int32_t ColumnIndex) override;

    bool IsNullByName(const std::string& ColumnName) override;
    const char* GetPCharByName(const std::string& ColumnName) override;
    std::string GetStringByName(const std::string& ColumnName) override;
    std::u16string GetUnicodeStringByName(const std::string& ColumnName) override;
    bool GetBooleanByName(const std::string& ColumnName) override;
    int8_t GetByteByName(const std::string& ColumnName) override;
    int16_t GetShortByName(const std::string& ColumnName) override;
    int32_t GetIntByName(const std::string& ColumnName) override;
    int64_t GetLongByName(const std::string& ColumnName) override;
    float GetFloatByName(const std::string& ColumnName) override;
    double GetDoubleByName(const std::string& ColumnName) override;
    long double GetBigDecimalByName(const std::string& ColumnName) override;
    TByteDynArray GetBytesByName(const std::string& ColumnName) override;
    TDateTime GetDateByName(const std::string& ColumnName) override;
    TDateTime GetTimeByName(const std::string& ColumnName) override;
    TDateTime GetTimestampByName(const std::string& ColumnName) override;
    std::unique_ptr<TStream> GetAsciiStreamByName(const std::string& ColumnName) override;
    std::unique_ptr<TStream> GetUnicodeStreamByName(const std::string& ColumnName) override;
    std::unique_ptr<TStream> GetBinaryStreamByName(const std::string& ColumnName) override;
    IDsBlobPtr GetBlobByName(const std::string& ColumnName) override;
    TDsVariant GetValueByName(const std::string& ColumnName) override;

    EDsSQLWarningPtr GetWarnings() override;
    void ClearWarnings() override;
    std::string GetCursorName() override;
    IDsResultSetMetadataPtr GetMetadata() override;
    // The first column whose label equals the name, else the first whose
    // label equals it after upper-casing both; 0 when none.
    int32_t FindColumn(const std::string& ColumnName) override;

    bool IsBeforeFirst() override;
    bool IsAfterLast() override;
    bool IsFirst() override;
    bool IsLast() override;
    void BeforeFirst() override;
    void AfterLast() override;
    bool First() override;
    bool Last() override;
    int32_t GetRow() override;
    // Raises the forward-only error.
    bool MoveAbsolute(int32_t Row) override;
    bool MoveRelative(int32_t Rows) override;
    bool Previous() override;

    // Only fdForward is accepted.
    void SetFetchDirection(TDsFetchDirection Value) override;
    TDsFetchDirection GetFetchDirection() override;
    void SetFetchSize(int32_t Value) override;
    int32_t GetFetchSize() override;
    TDsResultSetType GetType() override;
    TDsResultSetConcurrency GetConcurrency() override;
    uint8_t GetOptionByte1() override;
    uint8_t GetOptionByte2() override;
    void SetType(TDsResultSetType Value) { FResultSetType = Value; }
    void SetConcurrency(TDsResultSetConcurrency Value) { FResultSetConcurrency = Value; }

    bool RowUpdated() override;
    bool RowInserted() override;
    bool RowDeleted() override;

    // The updaters of the base raise the read-only error, except UpdatePChar
    // (through UpdateString) and UpdateValue (by the value's kind).
    void UpdateNull(int32_t ColumnIndex) override;
    void UpdateBoolean(int32_t ColumnIndex, bool Value) override;
    void UpdateByte(int32_t ColumnIndex, int8_t Value) override;
    void UpdateShort(int32_t ColumnIndex, int16_t Value) override;
    void UpdateInt(int32_t ColumnIndex, int32_t Value) override;
    void UpdateLong(int32_t ColumnIndex, int64_t Value) override;
    void UpdateFloat(int32_t ColumnIndex, float Value) override;
    void UpdateDouble(int32_t ColumnIndex, double Value) override;
    void UpdateBigDecimal(int32_t ColumnIndex, long double Value) override;
    void UpdatePChar(int32_t ColumnIndex, const char* Value) override;
    void UpdateString(int32_t ColumnIndex, const std::string& Value) override;
    void UpdateUnicodeString(int32_t ColumnIndex, const std::u16string& Value) override;
    void UpdateBytes(int32_t ColumnIndex, const TByteDynArray& Value) override;
    void UpdateDate(int32_t ColumnIndex, TDateTime Value) override;
    void UpdateTime(int32_t ColumnIndex, TDateTime Value) override;
    void UpdateTimestamp(int32_t ColumnIndex, TDateTime Value) override;
    void UpdateAsciiStream(int32_t ColumnIndex, TStream* Value) override;
    void UpdateUnicodeStream(int32_t ColumnIndex, TStream* Value) override;
    void UpdateBinaryStream(int32_t ColumnIndex, TStream* Value) override;
    void UpdateValue(int32_t ColumnIndex, const TDsVariant& Value) override;

    void UpdateNullByName(const std::string& ColumnName) override;
    void UpdateBooleanByName(const std::string& ColumnName, bool Value) override;
    void UpdateByteByName(const std::string& ColumnName, int8_t Value) override;
    void UpdateShortByName(const std::string& ColumnName, int16_t Value) override;
    void UpdateIntByName(const std::string& ColumnName, int32_t Value) override;
    void UpdateLongByName(const std::string& ColumnName, int64_t Value) override;
    void UpdateFloatByName(const std::string& ColumnName, float Value) override;
    void UpdateDoubleByName(const std::string& ColumnName, double Value) override;
    void UpdateBigDecimalByName(const std::string& ColumnName, long double Value) override;
    void UpdatePCharByName(const std::string& ColumnName, const char* Value) override;
    void UpdateStringByName(const std::string& ColumnName, const std::string& Value) override;
    void UpdateUnicodeStringByName(const std::string& ColumnName,
                                   const std::u16string& Value) override;
    void UpdateBytesByName(const std::string& ColumnName, const TByteDynArray& Value) override;
    void UpdateDateByName(const std::string& ColumnName, TDateTime Value) override;
    void UpdateTimeByName(const std::string& ColumnName, TDateTime Value) override;
    void UpdateTimestampByName(const std::string& ColumnName, TDateTime Value) override;
    void UpdateAsciiStreamByName(const std::string& ColumnName, TStream* Value) override;
    void UpdateUnicodeStreamByName(const std::string& ColumnName, TStream* Value) override;
    void UpdateBinaryStreamByName(const std::string& ColumnName, TStream* Value) override;
    void UpdateValueByName(const std::string& ColumnName, const TDsVariant& Value) override;

    void InsertRow() override;
    void UpdateRow() override;
    void DeleteRow() override;
    // Raises "Unsupported operation".
    void RefreshRow() override;
    void CancelRowUpdates() override;
    void MoveToInsertRow() override;
    // Nothing.
    void MoveToCurrentRow() override;

    // Moves to each row and compares GetValue; the row number is restored.
    int CompareRows(int32_t Row1, int32_t Row2, const TIntegerDynArray& ColumnIndices,
                    const TBooleanDynArray& ColumnDirs) override;
    IDsStatementPtr GetStatement() override;

    // The column descriptions (the metadata reads them).
    TDsColumnInfoList& GetColumnsInfo() { return FColumnsInfo; }
    bool IsClosed() const { return FClosed; }

protected:
    // "Operation is not allowed for closed dataset".
    void CheckClosed() const;
    // The closed and index checks, then the conversion matrix for reading
    // the column as TargetType.
    void CheckColumnConvertion(int32_t ColumnIndex, TDsSQLType TargetType);
    // The closed and index checks, then a stream type.
    void CheckBlobColumn(int32_t ColumnIndex);
    // The index of the column labelled ColumnName; raises "Column with name
    // \"%s\" was not found".
    int32_t GetColumnIndex(const std::string& ColumnName);
    // Keeps Value for GetPChar and returns it.
    const char* KeepPChar(std::string Value);
    // Runs Check, the test of a fetch's outcome: the error it raises is kept
    // and raised again by every later RaiseFailedFetch, because the rows
    // read before a fetch the server failed are not all the rows there are.
    template <typename TCheck>
    void KeepFetchFailure(TCheck&& Check) {
        try {
            Check();
        } catch (const EDsSQLException& E) {
            FFetchFailure = std::make_unique<EDsSQLException>(E);
            throw;
        }
    }
    void RaiseFailedFetch() const {
        if (FFetchFailure) throw EDsSQLException(*FFetchFailure);
    }
    // A fetch failed before (RaiseFailedFetch raises).
    bool HasFetchFailure() const { return FFetchFailure != nullptr; }
    TDsAbstractResultSetMetadata& GetMetadataObject() const { return *FMetadata; }

    int32_t FRowNo = 0;
    int32_t FLastRowNo = 0;
    int32_t FMaxRows = 0;
    TDsFetchDirection FFetchDirection = fdForward;
    int32_t FFetchSize = 0;
    TDsResultSetType FResultSetType = rtForwardOnly;
    TDsResultSetConcurrency FResultSetConcurrency = rcReadOnly;
    uint8_t FOptionByte1 = 0;
    uint8_t FOptionByte2 = 0;
    TDsColumnInfoList FColumnsInfo;
    std::unique_ptr<TDsAbstractResultSetMetadata> FMetadata;
    IDsStatementPtr FStatement;
    bool FLastWasNull = true;
    bool FClosed = true;

private:
    std::string FTemp;
    std::unique_ptr<EDsSQLException> FFetchFailure;
};

// A large object in memory: its bytes, or empty (length -1, a null value).
class TDsAbstractBlob : public TInterfacedObject, public virtual IDsBlob {
public:
    // Empty.
    TDsAbstractBlob() = default;
    // The whole stream from position 0; null gives an empty blob.
    explicit TDsAbstractBlob(TStream* Stream);
    // A copy of Length bytes; a negative Length gives an empty blob.
    TDsAbstractBlob(const void* Buffer, int32_t Length);
    ~TDsAbstractBlob() override;

    bool IsEmpty() override;
    bool IsUpdated() override;
    int32_t Length() override;
    std::string GetString() override;
    void SetString(const std::string& Value) override;
    // The bytes read as UTF-8 text.
    std::u16string GetUnicodeString() override;
    void SetUnicodeString(const std::u16string& Value) override;
    TByteDynArray GetBytes() override;
    // An empty array makes the blob empty.
    void SetBytes(const TByteDynArray& Value) override;
    std::unique_ptr<TStream> GetStream() override;
    // Null makes the blob empty.
    void SetStream(TStream* Value) override;
    void Clear() override;
    // A private copy, not updated.
    IDsBlobPtr Clone() override;

    // The bytes without a copy (empty for an empty blob).
    const std::string& Data() const { return FData; }

protected:
    void Assign(const char* Buffer, size_t Length);
    void LoadStream(TStream* Stream);

    std::string FData;
    int32_t FSize = -1;
    bool FUpdated = false;
};
