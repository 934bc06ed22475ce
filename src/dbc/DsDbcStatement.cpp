/*
 * Keeps the state that statements share (options, bound parameters, the last result set and update
 * count) and turns a text with "?" markers plus its bound values into plain SQL for an inner
 * statement to run. The base classes store options and parameters but mostly raise "unsupported"
 * where SQL would have to be executed, so a driver's class supplies that part. In the emulated
 * statement a prepared run cuts the text into chunks, writes the parameters between them and hands
 * the result to an inner statement that is made on first use and kept. Callable statements add
 * output parameters, whose getters go through one read that also records whether the value was
 * null. Parameters are bound before the run, and Reaim lets one emulated statement serve a new
 * text in place of making another.
 */
#include "dbc/DsDbcStatement.h"

#include <cmath>
#include <typeinfo>

#include "dbc/DsDbcConnection.h"
#include "dbc/DsDbcResultSet.h"
#include "dbc/DsDecimal.h"
#include "dbc/DsMessages.h"
#include "dbc/DsTokenizer.h"

// ---------------------------------------------------------------------------
// TDsAbstractStatement

TDsAbstractStatement::TDsAbstractStatement(const IDsConnectionPtr& Connection,
                                           const TStrings* Info)
    : FConnection(Connection) {
    // Into the empty list: the same lines as adding them, copied at once.
    if (Info) FInfo.Assign(Info);
}

// The call is qualified because a virtual call in a destructor reaches no derived class anyway.
// Exceptions from closing are swallowed: one that left a destructor would end the program.
TDsAbstractStatement::~TDsAbstractStatement() {
    try {
        TDsAbstractStatement::Close();
    } catch (...) {
    }
}

// Closes the result set held before, unless the same one is handed in again, which must stay open.
// Null just closes and drops the old one.
void TDsAbstractStatement::SetLastResultSet(const IDsResultSetPtr& Value) {
    if (FLastResultSet && FLastResultSet != Value) FLastResultSet->Close();
    FLastResultSet = Value;
}

// The base has no way to run SQL. There is no return statement because RaiseUnsupportedException
// does not come back.
IDsResultSetPtr TDsAbstractStatement::ExecuteQuery(const std::string& SQL) {
    RaiseUnsupportedException();
}

int32_t TDsAbstractStatement::ExecuteUpdate(const std::string& SQL) {
    RaiseUnsupportedException();
}

// Runs nothing: it clears what an earlier run left, with -1 for "no update count", and answers
// false for "no result set".
bool TDsAbstractStatement::Execute(const std::string& SQL) {
    SetLastResultSet(nullptr);
    FLastUpdateCount = -1;
    return false;
}

void TDsAbstractStatement::Cancel() { RaiseUnsupportedException(); }

// Puts the options, the cursor name and the queued batch back to fixed start values and sets the
// update count to -1. The connection, the info lines, the closed mark and the last result set are
// left alone; Reaim deals with those it needs itself.
void TDsAbstractStatement::ResetOptions() {
    FMaxFieldSize = 0;
    FMaxRows = 0;
    FEscapeProcessing = false;
    FQueryTimeout = 0;
    FLastUpdateCount = -1;
    FFetchDirection = fdForward;
    FFetchSize = 0;
    FResultSetConcurrency = rcReadOnly;
    FResultSetType = rtForwardOnly;
    FOptionByte1 = 0;
    FOptionByte2 = 0;
    FCursorName.clear();
    FBatchQueries.Clear();
}

void TDsAbstractStatement::Close() {
    if (FLastResultSet) {
        // The member is emptied before the result set is closed, so a second Close, even one made
        // while this one runs, finds nothing left to close.
        IDsResultSetPtr last = std::move(FLastResultSet);
        last->Close();
    }
    FClosed = true;
}

int32_t TDsAbstractStatement::GetMaxFieldSize() { return FMaxFieldSize; }
void TDsAbstractStatement::SetMaxFieldSize(int32_t Value) { FMaxFieldSize = Value; }
int32_t TDsAbstractStatement::GetMaxRows() { return FMaxRows; }
void TDsAbstractStatement::SetMaxRows(int32_t Value) { FMaxRows = Value; }
void TDsAbstractStatement::SetEscapeProcessing(bool Value) { FEscapeProcessing = Value; }
int32_t TDsAbstractStatement::GetQueryTimeout() { return FQueryTimeout; }
void TDsAbstractStatement::SetQueryTimeout(int32_t Value) { FQueryTimeout = Value; }
void TDsAbstractStatement::SetCursorName(const std::string& Value) { FCursorName = Value; }
IDsResultSetPtr TDsAbstractStatement::GetResultSet() { return FLastResultSet; }
int32_t TDsAbstractStatement::GetUpdateCount() { return FLastUpdateCount; }
bool TDsAbstractStatement::GetMoreResults() { return false; }
void TDsAbstractStatement::SetFetchDirection(TDsFetchDirection Value) { FFetchDirection = Value; }
TDsFetchDirection TDsAbstractStatement::GetFetchDirection() { return FFetchDirection; }
void TDsAbstractStatement::SetFetchSize(int32_t Value) { FFetchSize = Value; }
int32_t TDsAbstractStatement::GetFetchSize() { return FFetchSize; }

void TDsAbstractStatement::SetResultSetConcurrency(TDsResultSetConcurrency Value) {
    FResultSetConcurrency = Value;
}

TDsResultSetConcurrency TDsAbstractStatement::GetResultSetConcurrency() {
    return FResultSetConcurrency;
}

void TDsAbstractStatement::SetResultSetType(TDsResultSetType Value) { FResultSetType = Value; }
TDsResultSetType TDsAbstractStatement::GetResultSetType() { return FResultSetType; }
void TDsAbstractStatement::SetOptionByte1(uint8_t Value) { FOptionByte1 = Value; }
uint8_t TDsAbstractStatement::GetOptionByte1() { return FOptionByte1; }
void TDsAbstractStatement::SetOptionByte2(uint8_t Value) { FOptionByte2 = Value; }
uint8_t TDsAbstractStatement::GetOptionByte2() { return FOptionByte2; }

void TDsAbstractStatement::AddBatch(const std::string& SQL) { FBatchQueries.Add(SQL); }
void TDsAbstractStatement::ClearBatch() { FBatchQueries.Clear(); }

// Runs the queued texts in the order they were added; place i of the answer holds the update count
// of text i. An empty batch gives an empty array. When one text raises, the exception leaves
// before ClearBatch, so the queue stays as it was and the counts gathered so far are lost.
TIntegerDynArray TDsAbstractStatement::ExecuteBatch() {
    TIntegerDynArray result(static_cast<size_t>(FBatchQueries.GetCount()));
    for (int i = 0; i < FBatchQueries.GetCount(); ++i)
        result[static_cast<size_t>(i)] = ExecuteUpdate(FBatchQueries[i]);
    ClearBatch();
    return result;
}

IDsConnectionPtr TDsAbstractStatement::GetConnection() { return FConnection; }
// The pointer is to this statement's own list: it is not the caller's to free and ends with the
// statement. Changes made through it count in Reaim, which compares these lines.
TStrings* TDsAbstractStatement::GetParameters() { return &FInfo; }
EDsSQLWarningPtr TDsAbstractStatement::GetWarnings() { return nullptr; }
void TDsAbstractStatement::ClearWarnings() {}

// ---------------------------------------------------------------------------
// TDsAbstractPreparedStatement

TDsAbstractPreparedStatement::TDsAbstractPreparedStatement(const IDsConnectionPtr& Connection,
                                                           const std::string& SQL,
                                                           const TStrings* Info)
    : TDsAbstractStatement(Connection, Info), FSQL(SQL) {}

TDsAbstractPreparedStatement::~TDsAbstractPreparedStatement() = default;

// Index counts from 1, as in the setters. An index outside the bound parameters raises
// std::out_of_range from at(), not EDsSQLException; 0 becomes a huge size_t and is caught the same
// way.
const TDsVariant& TDsAbstractPreparedStatement::GetInParamValue(int32_t Index) const {
    return FInParamValues.at(static_cast<size_t>(Index - 1));
}

TDsSQLType TDsAbstractPreparedStatement::GetInParamType(int32_t Index) const {
    return FInParamTypes.at(static_cast<size_t>(Index - 1));
}

const std::string& TDsAbstractPreparedStatement::GetInParamDefaultValue(int32_t Index) const {
    return FInParamDefaultValues.at(static_cast<size_t>(Index - 1));
}

IDsResultSetPtr TDsAbstractPreparedStatement::ExecuteQueryPrepared() {
    RaiseUnsupportedException();
}

int32_t TDsAbstractPreparedStatement::ExecuteUpdatePrepared() { RaiseUnsupportedException(); }
bool TDsAbstractPreparedStatement::ExecutePrepared() { RaiseUnsupportedException(); }

IDsResultSetMetadataPtr TDsAbstractPreparedStatement::GetMetadata() {
    RaiseUnsupportedException();
}

// Keeps the three parallel vectors and FInParamCount at one size, which the unchecked indexing in
// SetInParam and SetDefaultValue relies on. Growing keeps the present entries and gives new ones
// stUnknown, shrinking drops the tail, and a negative count is taken as 0.
void TDsAbstractPreparedStatement::SetInParamCount(int32_t Count) {
    const size_t size = static_cast<size_t>(std::max(Count, 0));
    FInParamValues.resize(size);
    FInParamTypes.resize(size, stUnknown);
    FInParamDefaultValues.resize(size);
    FInParamCount = static_cast<int32_t>(size);
}

// The typed setters end here. ParameterIndex counts from 1 and has no upper limit, since the list
// grows to reach it: with 2 parameters, binding number 5 makes the count 5 and leaves 3 and 4 as
// stUnknown.
void TDsAbstractPreparedStatement::SetInParam(int32_t ParameterIndex, TDsSQLType SQLType,
                                              const TDsVariant& Value) {
    if (ParameterIndex < 1) throw EDsSQLException(Format(SColumnIsNotAccessable, ParameterIndex));
    // With the index equal to the count the resize is to the same size and changes nothing; a
    // smaller index skips it, so the parameters behind it are kept.
    if (ParameterIndex >= FInParamCount) SetInParamCount(ParameterIndex);
    FInParamTypes[static_cast<size_t>(ParameterIndex - 1)] = SQLType;
    FInParamValues[static_cast<size_t>(ParameterIndex - 1)] = Value;
}

// Stores the default text beside the value without touching value or type. It grows the list as
// SetInParam does, so a default may be set before its parameter is bound.
void TDsAbstractPreparedStatement::SetDefaultValue(int32_t ParameterIndex,
                                                   const std::string& Value) {
    if (ParameterIndex < 1) throw EDsSQLException(Format(SColumnIsNotAccessable, ParameterIndex));
    if (ParameterIndex >= FInParamCount) SetInParamCount(ParameterIndex);
    FInParamDefaultValues[static_cast<size_t>(ParameterIndex - 1)] = Value;
}

namespace {

// These helpers build the variants for the typed setters below, so that setters of one family
// differ only in the SQL type they pass on.
TDsVariant IntegerValue(int64_t Value) {
    TDsVariant result;
    DefaultVariantManager()->SetAsInteger(result, Value);
    return result;
}

TDsVariant FloatValue(long double Value) {
    TDsVariant result;
    DefaultVariantManager()->SetAsFloat(result, Value);
    return result;
}

TDsVariant StringValue(const std::string& Value) {
    TDsVariant result;
    DefaultVariantManager()->SetAsString(result, Value);
    return result;
}

TDsVariant DateTimeValue(TDateTime Value) {
    TDsVariant result;
    DefaultVariantManager()->SetAsDateTime(result, Value);
    return result;
}

}  // namespace

// The SQL type is stored along with the null, so the parameter still has a type when it has no
// value.
void TDsAbstractPreparedStatement::SetNull(int32_t ParameterIndex, TDsSQLType SQLType) {
    SetInParam(ParameterIndex, SQLType, NullZVariant());
}

void TDsAbstractPreparedStatement::SetBoolean(int32_t ParameterIndex, bool Value) {
    TDsVariant value;
    DefaultVariantManager()->SetAsBoolean(value, Value);
    SetInParam(ParameterIndex, stBoolean, value);
}

// The value is widened to 64 bits in the variant, as for the other integer setters; its original
// width lives on only in the SQL type.
void TDsAbstractPreparedStatement::SetByte(int32_t ParameterIndex, int8_t Value) {
    SetInParam(ParameterIndex, stByte, IntegerValue(Value));
}

void TDsAbstractPreparedStatement::SetShort(int32_t ParameterIndex, int16_t Value) {
    SetInParam(ParameterIndex, stShort, IntegerValue(Value));
}

void TDsAbstractPreparedStatement::SetInt(int32_t ParameterIndex, int32_t Value) {
    SetInParam(ParameterIndex, stInteger, IntegerValue(Value));
}

void TDsAbstractPreparedStatement::SetLong(int32_t ParameterIndex, int64_t Value) {
    SetInParam(ParameterIndex, stLong, IntegerValue(Value));
}

void TDsAbstractPreparedStatement::SetFloat(int32_t ParameterIndex, float Value) {
    SetInParam(ParameterIndex, stFloat, FloatValue(Value));
}

void TDsAbstractPreparedStatement::SetDouble(int32_t ParameterIndex, double Value) {
    SetInParam(ParameterIndex, stDouble, FloatValue(Value));
}

void TDsAbstractPreparedStatement::SetBigDecimal(int32_t ParameterIndex, long double Value) {
    SetInParam(ParameterIndex, stBigDecimal, FloatValue(Value));
}

// The number is kept as text, tagged stBigDecimal, so digits that a long double could not hold are
// not rounded away. Text that IsNumberText refuses raises before anything is stored.
void TDsAbstractPreparedStatement::SetBigDecimalText(int32_t ParameterIndex,
                                                     const std::string& Value) {
    if (!IsNumberText(Value)) throw EDsSQLException(Format(SNotADecimalNumber, Value));
    SetInParam(ParameterIndex, stBigDecimal, StringValue(Value));
}

// A null pointer is bound as an empty string, not as SQL NULL; SetNull is the way to bind that.
// The check is needed because a std::string must not be built from a null pointer.
void TDsAbstractPreparedStatement::SetPChar(int32_t ParameterIndex, const char* Value) {
    SetInParam(ParameterIndex, stString, StringValue(Value ? Value : ""));
}

void TDsAbstractPreparedStatement::SetString(int32_t ParameterIndex, const std::string& Value) {
    SetInParam(ParameterIndex, stString, StringValue(Value));
}

void TDsAbstractPreparedStatement::SetUnicodeString(int32_t ParameterIndex,
                                                    const std::u16string& Value) {
    TDsVariant value;
    DefaultVariantManager()->SetAsUnicodeString(value, Value);
    SetInParam(ParameterIndex, stUnicodeString, value);
}

// The bytes travel in a string variant built with an explicit length, so zero bytes inside do not
// cut it short. Only the type stBytes tells them from text.
void TDsAbstractPreparedStatement::SetBytes(int32_t ParameterIndex, const TByteDynArray& Value) {
    SetInParam(ParameterIndex, stBytes,
               StringValue(std::string(reinterpret_cast<const char*>(Value.data()), Value.size())));
}

// The date, time and timestamp setters store the whole TDateTime; nothing is cut off here. The SQL
// type alone says which part of it is meant.
void TDsAbstractPreparedStatement::SetDate(int32_t ParameterIndex, TDateTime Value) {
    SetInParam(ParameterIndex, stDate, DateTimeValue(Value));
}

void TDsAbstractPreparedStatement::SetTime(int32_t ParameterIndex, TDateTime Value) {
    SetInParam(ParameterIndex, stTime, DateTimeValue(Value));
}

void TDsAbstractPreparedStatement::SetTimestamp(int32_t ParameterIndex, TDateTime Value) {
    SetInParam(ParameterIndex, stTimestamp, DateTimeValue(Value));
}

// The stream setters each wrap the stream in a new blob and leave the storing to SetBlob.
void TDsAbstractPreparedStatement::SetAsciiStream(int32_t ParameterIndex, TStream* Value) {
    SetBlob(ParameterIndex, stAsciiStream, std::make_shared<TDsAbstractBlob>(Value));
}

void TDsAbstractPreparedStatement::SetUnicodeStream(int32_t ParameterIndex, TStream* Value) {
    SetBlob(ParameterIndex, stUnicodeStream, std::make_shared<TDsAbstractBlob>(Value));
}

void TDsAbstractPreparedStatement::SetBinaryStream(int32_t ParameterIndex, TStream* Value) {
    SetBlob(ParameterIndex, stBinaryStream, std::make_shared<TDsAbstractBlob>(Value));
}

// Takes the three stream types only; another type raises before the parameter list is touched.
void TDsAbstractPreparedStatement::SetBlob(int32_t ParameterIndex, TDsSQLType SQLType,
                                           const IDsBlobPtr& Value) {
    if (SQLType != stAsciiStream && SQLType != stUnicodeStream && SQLType != stBinaryStream)
        throw EDsSQLException(SWrongTypeForBlobParameter);
    TDsVariant value;
    DefaultVariantManager()->SetAsInterface(value, Value);
    SetInParam(ParameterIndex, SQLType, value);
}

// Picks the SQL type from the variant's kind and passes the value on unconverted. The widest type
// of a family is taken, as the variant does not tell the original width: an integer 5 is bound as
// stLong, not stInteger. Kinds not listed are bound as stString.
void TDsAbstractPreparedStatement::SetValue(int32_t ParameterIndex, const TDsVariant& Value) {
    TDsSQLType type;
    switch (Value.Kind) {
        case vtBoolean: type = stBoolean; break;
        case vtInteger: type = stLong; break;
        case vtFloat: type = stBigDecimal; break;
        case vtUnicodeString: type = stUnicodeString; break;
        case vtDateTime: type = stTimestamp; break;
        default: type = stString; break;
    }
    SetInParam(ParameterIndex, type, Value);
}

// Resets value, type and default of each parameter through the ordinary setters, then drops them
// all. The count holds still during the loop, since i does not pass it and the setters therefore
// do not grow the list.
void TDsAbstractPreparedStatement::ClearParameters() {
    for (int32_t i = 1; i <= FInParamCount; ++i) {
        SetInParam(i, stUnknown, NullZVariant());
        SetDefaultValue(i, "");
    }
    SetInParamCount(0);
}

// ---------------------------------------------------------------------------
// TDsAbstractCallableStatement

TDsAbstractCallableStatement::TDsAbstractCallableStatement(const IDsConnectionPtr& Connection,
                                                           const std::string& SQL,
                                                           const TStrings* Info)
    : TDsAbstractPreparedStatement(Connection, SQL, Info) {}

// Clears the input side first, then the output side. The registered output types go too, so
// RegisterOutParameter has to be called again before the next use.
void TDsAbstractCallableStatement::ClearParameters() {
    TDsAbstractPreparedStatement::ClearParameters();
    for (auto& value : FOutParamValues) value = TDsVariant();
    for (auto& type : FOutParamTypes) type = stUnknown;
    SetOutParamCount(0);
}

// The output counterpart of SetInParamCount: values, types and count stay in step, and a negative
// count is taken as 0.
void TDsAbstractCallableStatement::SetOutParamCount(int32_t Count) {
    const size_t size = static_cast<size_t>(std::max(Count, 0));
    FOutParamValues.resize(size);
    FOutParamTypes.resize(size, stUnknown);
    FOutParamCount = static_cast<int32_t>(size);
}

void TDsAbstractCallableStatement::RegisterOutParameter(int32_t ParameterIndex,
                                                        TDsSQLType SQLType) {
    if (ParameterIndex < 1) throw EDsSQLException(Format(SColumnIsNotAccessable, ParameterIndex));
    SetOutParamCount(ParameterIndex);
    FOutParamTypes[static_cast<size_t>(ParameterIndex - 1)] = SQLType;
}

// The getters read through this method, so each read renews FLastWasNull for WasNull. An index
// outside 1..FOutParamCount raises and leaves that flag as it was.
TDsVariant TDsAbstractCallableStatement::GetOutParam(int32_t ParameterIndex) {
    // Without output parameters the answer is a null value whatever the index; this comes before
    // the range check, which would otherwise raise.
    if (FOutParamValues.empty()) {
        FLastWasNull = true;
        return TDsVariant();
    }
    if (ParameterIndex < 1 || ParameterIndex > FOutParamCount)
        throw EDsSQLException(Format(SColumnIsNotAccessable, ParameterIndex));
    TDsVariant result = FOutParamValues[static_cast<size_t>(ParameterIndex - 1)];
    FLastWasNull = DefaultVariantManager()->IsNull(result);
    return result;
}

// Speaks of the latest read of an output parameter, so it has to be asked before the next one is
// read. IsNull counts as a read as well.
bool TDsAbstractCallableStatement::WasNull() { return FLastWasNull; }

bool TDsAbstractCallableStatement::IsNull(int32_t ParameterIndex) {
    GetOutParam(ParameterIndex);
    return FLastWasNull;
}

// The text is kept in FTemp so that the pointer outlives the call. The next GetPChar on this
// statement, for whichever parameter, overwrites it.
const char* TDsAbstractCallableStatement::GetPChar(int32_t ParameterIndex) {
    FTemp = GetString(ParameterIndex);
    return FTemp.c_str();
}

std::string TDsAbstractCallableStatement::GetString(int32_t ParameterIndex) {
    return SoftVariantManager()->GetAsString(GetOutParam(ParameterIndex));
}

std::u16string TDsAbstractCallableStatement::GetUnicodeString(int32_t ParameterIndex) {
    return SoftVariantManager()->GetAsUnicodeString(GetOutParam(ParameterIndex));
}

bool TDsAbstractCallableStatement::GetBoolean(int32_t ParameterIndex) {
    return SoftVariantManager()->GetAsBoolean(GetOutParam(ParameterIndex));
}

// Reads the 64-bit value and keeps its low 8 bits: 300 comes back as 44. GetShort and GetInt
// narrow in the same way to 16 and 32 bits.
int8_t TDsAbstractCallableStatement::GetByte(int32_t ParameterIndex) {
    return static_cast<int8_t>(GetLong(ParameterIndex));
}

int16_t TDsAbstractCallableStatement::GetShort(int32_t ParameterIndex) {
    return static_cast<int16_t>(GetLong(ParameterIndex));
}

int32_t TDsAbstractCallableStatement::GetInt(int32_t ParameterIndex) {
    return static_cast<int32_t>(GetLong(ParameterIndex));
}

int64_t TDsAbstractCallableStatement::GetLong(int32_t ParameterIndex) {
    return SoftVariantManager()->GetAsInteger(GetOutParam(ParameterIndex));
}

// GetFloat and GetDouble read the long double of GetBigDecimal and round it to their own
// precision.
float TDsAbstractCallableStatement::GetFloat(int32_t ParameterIndex) {
    return static_cast<float>(GetBigDecimal(ParameterIndex));
}

double TDsAbstractCallableStatement::GetDouble(int32_t ParameterIndex) {
    return static_cast<double>(GetBigDecimal(ParameterIndex));
}

long double TDsAbstractCallableStatement::GetBigDecimal(int32_t ParameterIndex) {
    return SoftVariantManager()->GetAsFloat(GetOutParam(ParameterIndex));
}

// The mirror of SetBytes: the characters of the string form are copied one to one as bytes, zero
// bytes included.
TByteDynArray TDsAbstractCallableStatement::GetBytes(int32_t ParameterIndex) {
    const std::string text = GetString(ParameterIndex);
    return TByteDynArray(text.begin(), text.end());
}

// The date, time and timestamp getters make the same conversion; they differ in name only.
TDateTime TDsAbstractCallableStatement::GetDate(int32_t ParameterIndex) {
    return SoftVariantManager()->GetAsDateTime(GetOutParam(ParameterIndex));
}

TDateTime TDsAbstractCallableStatement::GetTime(int32_t ParameterIndex) {
    return SoftVariantManager()->GetAsDateTime(GetOutParam(ParameterIndex));
}

TDateTime TDsAbstractCallableStatement::GetTimestamp(int32_t ParameterIndex) {
    return SoftVariantManager()->GetAsDateTime(GetOutParam(ParameterIndex));
}

TDsVariant TDsAbstractCallableStatement::GetValue(int32_t ParameterIndex) {
    return GetOutParam(ParameterIndex);
}

// ---------------------------------------------------------------------------
// TDsEmulatedPreparedStatement

TDsEmulatedPreparedStatement::TDsEmulatedPreparedStatement(const IDsConnectionPtr& Connection,
                                                           const std::string& SQL,
                                                           const TStrings* Info)
    : TDsAbstractPreparedStatement(Connection, SQL, Info) {}

// Closes here as well because the base destructor reaches only the base Close, which knows nothing
// of FLastStatement. When that destructor runs afterwards, the last result set is already gone and
// is not closed twice.
TDsEmulatedPreparedStatement::~TDsEmulatedPreparedStatement() {
    try {
        TDsEmulatedPreparedStatement::Close();
    } catch (...) {
    }
}

// Makes the inner statement on first use and returns the same one afterwards. The options are
// copied to it when it is made and again when FExecOptionsStale is set, as Reaim does, not at each
// run.
IDsStatementPtr TDsEmulatedPreparedStatement::GetExecStatement() {
    if (!FExecStatement || FExecOptionsStale) {
        IDsStatementPtr statement = FExecStatement ? FExecStatement : CreateExecStatement();
        statement->SetMaxFieldSize(FMaxFieldSize);
        statement->SetMaxRows(FMaxRows);
        statement->SetEscapeProcessing(FEscapeProcessing);
        statement->SetQueryTimeout(FQueryTimeout);
        statement->SetCursorName(FCursorName);
        statement->SetFetchDirection(FFetchDirection);
        statement->SetFetchSize(FFetchSize);
        statement->SetResultSetConcurrency(FResultSetConcurrency);
        statement->SetResultSetType(FResultSetType);
        // Stored only after the options have been accepted: if a setter raises, a new statement is
        // not kept half set up, and a stale one stays marked for the next try.
        FExecStatement = statement;
        FExecOptionsStale = false;
    }
    return FExecStatement;
}

namespace {

// Whether Info holds List's lines (a missing one none).
bool SameLines(const TStringList& List, const TStrings* Info) {
    // No list counts as an empty one, so a statement made without info lines matches a null Info.
    if (!Info) return List.GetCount() == 0;
    // The line-by-line comparison below is for exactly TStringList, which makes the cast valid;
    // other classes, those derived from it included, go through Equals.
    if (typeid(*Info) != typeid(TStringList)) return List.Equals(Info);
    const auto& other = static_cast<const TStringList&>(*Info);
    if (other.GetCount() != List.GetCount()) return false;
    for (int i = 0; i < List.GetCount(); ++i)
        if (List.Line(i) != other.Line(i)) return false;
    return true;
}

}  // namespace

// Turns this statement into one for another SQL text, as if newly made, while keeping the
// connection and, where possible, the inner statement. It answers false with nothing changed when
// the class does not allow it, the connection is missing or closed, or the info lines differ; the
// caller then needs a new statement.
bool TDsEmulatedPreparedStatement::Reaim(const std::string& SQL, const TStrings* Info) {
    if (!CanReaim() || !FConnection || FConnection->IsClosed() || !SameLines(FInfo, Info)) return false;
    // This has to come before the use count is read below: after Execute, FLastStatement is a
    // second reference to the inner statement, and Close lets go of it. Otherwise the count could
    // not fall to 1.
    Close();
    ClearParameters();
    ResetOptions();
    // Undoes the mark that Close has just set; the statement is in use again.
    FClosed = false;
    FSQL = SQL;
    // The chunks belong to the old text. Without this reset TokenizeSQLQuery would take them as
    // still valid and the old SQL would be run.
    FTokenized = false;
    FHasMarkers = false;
    FTokenizer.reset();
    FCachedQuery.clear();
    if (FExecStatement) {
        // Held elsewhere too (a result set of it still open): a new one is
        // made for the new text.
        if (FExecStatement.use_count() == 1) {
            FExecStatement->Close();
            // ResetOptions changed only this object's fields, so the inner statement still has the
            // old options until GetExecStatement copies them again.
            FExecOptionsStale = true;
        } else {
            FExecStatement.reset();
            FExecOptionsStale = false;
        }
    }
    return true;
}

// Fills FHasMarkers and, for a text with "?", the chunks that PrepareSQL joins. It is called
// before each run and mostly returns early.
void TDsEmulatedPreparedStatement::TokenizeSQLQuery() {
    // A text without "?" reads the same under whichever tokenizer, so once looked at it needs no
    // further check.
    if (FTokenized && !FHasMarkers) return;
    // The text is cut anew where the session has come to read it otherwise
    // since (a mode of the server changed between two runs).
    IDsTokenizerPtr tokenizer = FTokenized || FSQL.find('?') != std::string::npos
                                    ? GetSQLTokenizer()
                                    : nullptr;
    // The same tokenizer object means the text is still read the same way, and the chunks are
    // kept.
    if (FTokenized && tokenizer == FTokenizer) return;
    FCachedQuery.clear();
    FTokenizer = tokenizer;
    // A text without a "?" goes as it is: no chunks are kept of it.
    FHasMarkers = FSQL.find('?') != std::string::npos;
    // Text between markers is gathered into one chunk, and each marker gets a chunk of its own: "a
    // = ? or b = ?" becomes "a = ", marker, " or b = ", marker. Only a token that is exactly "?"
    // counts, so a question mark inside a longer token stays text.
    if (FHasMarkers) {
        const TDsTokenList tokens =
            tokenizer->TokenizeBufferToList(FSQL, TDsTokenizeOptions{tkoUnifyWhitespace});
        std::string chunk;
        for (const TDsToken& token : tokens) {
            if (token.Value == "?") {
                FCachedQuery.push_back({std::move(chunk), false});
                FCachedQuery.push_back({"?", true});
                // A moved-from string has no specified content, so it is emptied before the next
                // piece is gathered.
                chunk.clear();
            } else {
                chunk += token.Value;
            }
        }
        // The text behind the last marker; nothing is added when the SQL ends with the marker.
        if (!chunk.empty()) FCachedQuery.push_back({std::move(chunk), false});
    }
    FTokenized = true;
}

// TokenizeSQLQuery compares the returned pointer with the one it used before. An override should
// therefore return the same object while the text is read the same way, and another one when that
// changes.
IDsTokenizerPtr TDsEmulatedPreparedStatement::GetSQLTokenizer() {
    return FConnection->GetDriver()->GetTokenizer();
}

// ParamIndex counts from 0 here, unlike in GetInParamValue, to match the numbers PrepareSQL gives
// the markers. A marker without a bound parameter raises EDsSQLException.
const TDsVariant& TDsEmulatedPreparedStatement::InParamValue(int32_t ParamIndex) const {
    if (ParamIndex < 0 || ParamIndex >= FInParamCount)
        throw EDsSQLException(SInvalidInputParameterCount);
    return FInParamValues[static_cast<size_t>(ParamIndex)];
}

std::string TDsEmulatedPreparedStatement::QuotedEscaped(const std::string& Value) const {
    return "'" + FConnection->EscapeString(Value) + "'";
}

// Joins the chunks, replacing the markers from left to right with parameters 0, 1, 2 and so on;
// the index moves on only at a marker. Parameters bound beyond the last marker are not used.
std::string TDsEmulatedPreparedStatement::PrepareSQL() {
    TokenizeSQLQuery();
    if (!FHasMarkers) return FSQL;
    std::string result;
    // Sixteen characters per parameter is only a guess to save reallocations; longer values make
    // the string grow as usual.
    result.reserve(FSQL.size() + 16 * static_cast<size_t>(FInParamCount));
    int32_t paramIndex = 0;
    for (const TChunk& chunk : FCachedQuery)
        result += chunk.IsParameter ? PrepareSQLParam(paramIndex++) : chunk.Text;
    return result;
}

bool TDsEmulatedPreparedStatement::Execute(const std::string& SQL) {
    IDsStatementPtr statement = GetExecStatement();
    // The inner statement is normally the one used last time, so this ends its earlier run before
    // the new one starts. It must therefore accept Execute after a Close.
    if (FLastStatement) FLastStatement->Close();
    FLastStatement = statement;
    const bool result = statement->Execute(SQL);
    // True means the run gave a result set, which is taken over and closes the one held before;
    // otherwise the update count is taken.
    if (result)
        SetLastResultSet(statement->GetResultSet());
    else
        FLastUpdateCount = statement->GetUpdateCount();
    return result;
}

// The result set goes straight to the caller. It is not noted in FLastResultSet, so closing it is
// left to the caller.
IDsResultSetPtr TDsEmulatedPreparedStatement::ExecuteQuery(const std::string& SQL) {
    return GetExecStatement()->ExecuteQuery(SQL);
}

int32_t TDsEmulatedPreparedStatement::ExecuteUpdate(const std::string& SQL) {
    FLastUpdateCount = GetExecStatement()->ExecuteUpdate(SQL);
    return FLastUpdateCount;
}

// The result set is closed before the statement it came from. FExecStatement is kept, so a later
// run or Reaim can use it again; a second Close finds both members empty.
void TDsEmulatedPreparedStatement::Close() {
    TDsAbstractPreparedStatement::Close();
    if (FLastStatement) {
        IDsStatementPtr last = std::move(FLastStatement);
        last->Close();
    }
}

// A text without parameters is handed on as it is, not copied first.

IDsResultSetPtr TDsEmulatedPreparedStatement::ExecuteQueryPrepared() {
    // Must come first, as FHasMarkers is not known until the text has been looked at. PrepareSQL
    // calls it again, which returns early while the tokenizer is the same. The other two prepared
    // runs follow the same pattern.
    TokenizeSQLQuery();
    return FHasMarkers ? ExecuteQuery(PrepareSQL()) : ExecuteQuery(FSQL);
}

int32_t TDsEmulatedPreparedStatement::ExecuteUpdatePrepared() {
    TokenizeSQLQuery();
    return FHasMarkers ? ExecuteUpdate(PrepareSQL()) : ExecuteUpdate(FSQL);
}

bool TDsEmulatedPreparedStatement::ExecutePrepared() {
    TokenizeSQLQuery();
    return FHasMarkers ? Execute(PrepareSQL()) : Execute(FSQL);
}
