#include "dbc/drivers/postgresql/DsDbcPostgreSqlStatement.h"

#include <cmath>

#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcConnection.h"
#include "dbc/DsDecimal.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/postgresql/DsDbcPostgreSql.h"
#include "dbc/drivers/postgresql/DsDbcPostgreSqlResultSet.h"
#include "dbc/drivers/postgresql/DsPostgreSqlToken.h"
#include "dbc/drivers/postgresql/DsDbcPostgreSqlUtils.h"
#include "rtl/DateUtils.h"

using namespace PostgreSqlClient;

namespace {

IDsPostgreSQLConnection* PostgreSQLConnection(const IDsConnectionPtr& Connection) {
    auto* connection = dynamic_cast<IDsPostgreSQLConnection*>(Connection.get());
    if (!connection) throw EDsSQLException(SConnectionIsNotOpened);
    return connection;
}

std::string DateText(TDateTime Value) {
    int year, month, day;
    DecodeDate(Value, year, month, day);
    return Format("%0.4d-%0.2d-%0.2d", year, month, day);
}

std::string TimeText(TDateTime Value) {
    int hour, minute, second, msec;
    DecodeTime(Value, hour, minute, second, msec);
    return Format("%0.2d:%0.2d:%0.2d", hour, minute, second) + SqlSecondFraction(Value);
}

// A float as the server reads it: its infinities and not-a-number by name,
// and a zero below zero quoted (-0 is the integer 0 negated, a zero of no
// sign).
std::string FloatParamText(long double Value) {
    if (std::isnan(Value)) return "'NaN'::float8";
    if (std::isinf(Value)) return Value > 0 ? "'Infinity'::float8" : "'-Infinity'::float8";
    if (Value == 0 && std::signbit(Value)) return "'-0'::float8";
    return FloatToExactSqlStr(Value);
}

}  // namespace

// ---------------------------------------------------------------------------
// TDsPostgreSQLStatement

TDsPostgreSQLStatement::TDsPostgreSQLStatement(const IDsPostgreSQLPlainDriverPtr& PlainDriver,
                                               const TStrings* Info,
                                               const IDsConnectionPtr& Connection)
    : TDsAbstractStatement(Connection, Info), FPlainDriver(PlainDriver) {
    FResultSetType = rtScrollInsensitive;
    const std::string own = FInfo.GetValue("oidasblob");
    FOidAsBlob = !own.empty() ? TextToBoolean(own) : PostgreSQLConnection(FConnection)->OidAsBlob();
}

bool TDsPostgreSQLStatement::OidAsBlob() { return FOidAsBlob; }

PPGconn TDsPostgreSQLStatement::Handle() {
    IDsPostgreSQLConnection* connection = PostgreSQLConnection(FConnection);
    if (connection->IsClosed()) connection->Open();
    return connection->Handle();
}

PPGresult TDsPostgreSQLStatement::ExecuteText(const std::string& SQL) {
    RefuseZeroByteInStatement(SQL);
    PPGconn handle = Handle();
    NoteStatementRun(FConnection.get(), SQL);
    PostgreSQLConnection(FConnection)->NoteStatementSending();
    // The COMMIT sent as SQL of a block the server aborted rolls it back,
    // and the server says no more than that it ended.
    const bool rollsBack =
        FPlainDriver->TransactionStatus(handle) == PgTransactionFailed && CommitsTransaction(SQL);
    PPGresult queryHandle = FPlainDriver->Exec(handle, SQL.c_str());
    try {
        RaiseOnPostgreSQLError(FConnection.get(), FPlainDriver, handle, lcExecute, SQL, queryHandle);
    } catch (...) {
        // A COMMIT the server refused (a constraint checked at the commit)
        // ended the block all the same, rolled back: the connection takes
        // it as ended now, not at the next statement that succeeds.
        if (FPlainDriver->Status(handle) != CONNECTION_BAD &&
            FPlainDriver->TransactionStatus(handle) == PgTransactionIdle) {
            try {
                PostgreSQLConnection(FConnection)->KeepTransactionBlock(SQL);
            } catch (const std::exception&) {
                // The statement's own error is the one to report.
            }
        }
        throw;
    }
    DriverManager()->LogMessage(lcExecute, FPlainDriver->GetProtocol(), SQL);
    try {
        PostgreSQLConnection(FConnection)->KeepTransactionBlock(SQL);
        if (rollsBack) throw EDsSQLException(STransactionRolledBack);
    } catch (...) {
        if (queryHandle) FPlainDriver->Clear(queryHandle);
        throw;
    }
    return queryHandle;
}

void TDsPostgreSQLStatement::CommitIfAutoCommit() {
    if (FConnection->GetAutoCommit()) FConnection->Commit();
}

IDsResultSetPtr TDsPostgreSQLStatement::CreateResultSet(const std::string& SQL,
                                                        PPGresult QueryHandle) {
    auto native = std::make_shared<TDsPostgreSQLResultSet>(FPlainDriver, As<IDsStatement>(), SQL,
                                                           Handle(), QueryHandle);
    native->SetConcurrency(rcReadOnly);
    if (FResultSetConcurrency == rcUpdatable) {
        // The driver's resolver is the result's own from the start: one set
        // after it opened would leave the generic one as its native resolver,
        // which an update object asks for what the driver knows.
        auto resolver = std::make_shared<TDsPostgreSQLCachedResolver>(As<IDsStatement>(), native->GetMetadata());
        resolver->SetLocalTimeColumns(native->LocalTimeColumns());
        resolver->SetServerSpelledColumns(native->ServerSpelledColumns());
        auto cached = std::make_shared<TDsCachedResultSet>(native, SQL, resolver);
        cached->SetConcurrency(rcUpdatable);
        return cached;
    }
    return native;
}

IDsResultSetPtr TDsPostgreSQLStatement::ExecuteQuery(const std::string& SQL) {
    PPGresult queryHandle = ExecuteText(SQL);
    if (!queryHandle) return nullptr;
    return CreateResultSet(SQL, queryHandle);
}

int32_t TDsPostgreSQLStatement::ExecuteUpdate(const std::string& SQL) {
    int32_t result = -1;
    if (PPGresult queryHandle = ExecuteText(SQL)) {
        result = StrToIntDef(FPlainDriver->CmdTuples(queryHandle), 0);
        FPlainDriver->Clear(queryHandle);
    }
    FLastUpdateCount = result;
    CommitIfAutoCommit();
    return result;
}

bool TDsPostgreSQLStatement::Execute(const std::string& SQL) {
    PPGresult queryHandle = ExecuteText(SQL);
    if (queryHandle && FPlainDriver->ResultStatus(queryHandle) == PGRES_TUPLES_OK) {
        SetLastResultSet(CreateResultSet(SQL, queryHandle));
        return true;
    }
    SetLastResultSet(nullptr);
    if (queryHandle) {
        FLastUpdateCount = StrToIntDef(FPlainDriver->CmdTuples(queryHandle), 0);
        FPlainDriver->Clear(queryHandle);
    }
    CommitIfAutoCommit();
    return false;
}

// ---------------------------------------------------------------------------
// TDsPostgreSQLPreparedStatement

TDsPostgreSQLPreparedStatement::TDsPostgreSQLPreparedStatement(
    const IDsPostgreSQLPlainDriverPtr& PlainDriver, const TStrings* Info, const std::string& SQL,
    const IDsConnectionPtr& Connection)
    : TDsEmulatedPreparedStatement(Connection, SQL, Info), FPlainDriver(PlainDriver) {
    FResultSetType = rtScrollInsensitive;
    FCharacterSetCode = PostgreSQLConnection(Connection)->CharacterSetCode();
}

IDsStatementPtr TDsPostgreSQLPreparedStatement::CreateExecStatement() {
    return std::make_shared<TDsPostgreSQLStatement>(FPlainDriver, GetParameters(),
                                                    GetConnection());
}

IDsTokenizerPtr TDsPostgreSQLPreparedStatement::GetSQLTokenizer() {
    // The client doubles a backslash it escapes where the server takes one
    // in a plain text as an escape.
    if (FConnection->EscapeString("\\") == "\\")
        return TDsEmulatedPreparedStatement::GetSQLTokenizer();
    static const IDsTokenizerPtr escaping = std::make_shared<TDsPostgreSQLTokenizer>(false);
    return escaping;
}

std::string TDsPostgreSQLPreparedStatement::EscapeStringPrefix() {
    IDsPostgreSQLConnection* connection = PostgreSQLConnection(FConnection);
    const int32_t major = connection->ServerMajorVersion();
    return major > 8 || (major == 8 && connection->ServerMinorVersion() >= 1) ? "E" : "";
}

std::string TDsPostgreSQLPreparedStatement::PrepareSQLParam(int32_t ParamIndex) {
    const TDsVariant& value = InParamValue(ParamIndex);
    const size_t index = static_cast<size_t>(ParamIndex);
    if (DefaultVariantManager()->IsNull(value)) return "NULL";

    const IDsVariantManagerPtr& soft = SoftVariantManager();
    IDsPostgreSQLConnection* connection = PostgreSQLConnection(FConnection);
    switch (FInParamTypes[index]) {
        case stBoolean:
            return soft->GetAsBoolean(value) ? "TRUE" : "FALSE";
        case stByte:
        case stShort:
        case stInteger:
        case stLong:
            return IntToStr(soft->GetAsInteger(value));
        case stBigDecimal:
            // A decimal given by its text goes as that number, every digit.
            if (value.Kind == vtString) return DecimalParamText(value.StringValue);
            return FloatParamText(soft->GetAsFloat(value));
        case stFloat:
        case stDouble:
            return FloatParamText(soft->GetAsFloat(value));
        case stBytes:
            // Binary data: only the client's binary escaping keeps every byte.
            if (connection->IsClosed()) connection->Open();
            return FPlainDriver->EscapeBytea(soft->GetAsString(value), connection->Handle());
        case stDate:
            return Format("'%s'::date", DateText(soft->GetAsDateTime(value)));
        case stTime:
            return Format("'%s'::time", TimeText(soft->GetAsDateTime(value)));
        case stTimestamp: {
            const TDateTime dateTime = soft->GetAsDateTime(value);
            return Format("'%s %s'::timestamp", DateText(dateTime), TimeText(dateTime));
        }
        case stAsciiStream:
        case stUnicodeStream:
        case stBinaryStream: {
            auto blob = std::dynamic_pointer_cast<IDsBlob>(soft->GetAsInterface(value));
            if (!blob || blob->IsEmpty()) return "NULL";
            if (FInParamTypes[index] != stBinaryStream)
                return EscapeStringPrefix() + QuoteBinaryLiteral(blob->GetString());
            if (connection->IsClosed()) connection->Open();
            if (connection->OidAsBlob()) {
                auto stream = blob->GetStream();
                auto largeObject = std::make_shared<TDsPostgreSQLBlob>(
                    FPlainDriver, nullptr, 0, connection->Handle(), 0);
                largeObject->SetStream(stream.get());
                largeObject->WriteBlob();
                return IntToStr(static_cast<int64_t>(largeObject->BlobOid()));
            }
            return FPlainDriver->EscapeBytea(blob->GetString(), connection->Handle());
        }
        case stString:
        case stUnicodeString:
        case stUnknown:
        default:
            // Every other value is written as its text, quoted and escaped.
            return EscapeStringPrefix() + QuoteTextLiteral(FCharacterSetCode, soft->GetAsString(value));
    }
}

// ---------------------------------------------------------------------------
// TDsPostgreSQLCachedResolver

bool TDsPostgreSQLCachedResolver::DefaultAlwaysCalculated(int32_t ColumnIndex) {
    const IDsResultSetMetadataPtr& metadata = GetMetadata();
    return metadata->IsNullable(ColumnIndex) == 0 && metadata->GetDefaultValue(ColumnIndex).rfind("nextval(", 0) == 0;
}

bool TDsPostgreSQLCachedResolver::IsSearchable(int32_t ColumnIndex) {
    const IDsResultSetMetadataPtr& metadata = GetMetadata();
    const TDsSQLType type = metadata->GetColumnType(ColumnIndex);
    return HasTable(ColumnIndex) && HasName(ColumnIndex) && metadata->IsSearchable(ColumnIndex) &&
           type != stUnknown && type != stUnicodeStream && type != stBinaryStream;
}

std::string TDsPostgreSQLCachedResolver::SubMillisecondsKept(int32_t ColumnIndex, const std::string& QuotedColumn,
                                                             int32_t OldMSec) {
    const TDsSQLType type = GetMetadata()->GetColumnType(ColumnIndex);
    if (type != stTime && type != stTimestamp) return "?";
    const std::string cast = type == stTime ? "time" : ShowsLocalTime(ColumnIndex) ? "timestamptz" : "timestamp";
    // The column on the right names the value stored before the change;
    // one changed by another since, beyond a millisecond, adds nothing.
    const std::string offset = "MOD(CAST(EXTRACT(MICROSECONDS FROM " + QuotedColumn + ") AS bigint),1000000)-" +
                               IntToStr(OldMSec * 1000);
    return "CAST(? AS " + cast + ")+CASE WHEN ABS(" + offset + ")<1000 THEN " + offset +
           " ELSE 0 END*INTERVAL '1 microsecond'";
}

std::string TDsPostgreSQLCachedResolver::ComparedParameter(int32_t ColumnIndex) {
    const IDsResultSetMetadataPtr& metadata = GetMetadata();
    // A cast, not "?::money": the cast binds before the sign of a negative
    // number, and money has no negation.
    if (metadata->IsCurrency(ColumnIndex)) return "CAST(? AS money)";
    const int32_t places = metadata->GetScale(ColumnIndex);
    // A timestamptz is compared by its local time (LocalTimeOf), with the
    // local time the row's value stands for: one the clocks skip when they
    // go forward was stored as the instant an hour on.
    if (ShowsLocalTime(ColumnIndex))
        return places >= 0 && places < 6 ? "CAST(CAST(? AS timestamptz(" + IntToStr(places) + ")) AS timestamp)"
                                         : "CAST(CAST(? AS timestamptz) AS timestamp)";
    switch (metadata->GetColumnType(ColumnIndex)) {
        case stTimestamp:
            return places >= 0 && places < 3 ? "CAST(? AS timestamp(" + IntToStr(places) + "))" : "?";
        case stTime: return places >= 0 && places < 3 ? "CAST(? AS time(" + IntToStr(places) + "))" : "?";
        case stBigDecimal: {
            const int32_t digits = metadata->GetPrecision(ColumnIndex);
            if (digits < 1 || digits > 1000 || places < 0 || places > digits) return "?";
            return "CAST(? AS numeric(" + IntToStr(digits) + "," + IntToStr(places) + "))";
        }
        default: return "?";
    }
}

void TDsPostgreSQLCachedResolver::PostUpdates(const IDsCachedResultSetPtr& Sender,
                                              TDsRowUpdateType UpdateType,
                                              TDsRowAccessor* OldRowAccessor,
                                              TDsRowAccessor* NewRowAccessor) {
    // The amounts written: those of a new row, and those changed (an
    // unchanged one is never written, see IsUnwritable).
    const IDsResultSetMetadataPtr& metadata = GetMetadata();
    for (int32_t i = 1; i <= metadata->GetColumnCount(); ++i) {
        if (metadata->IsCurrency(i) && WritesValue(i, UpdateType, OldRowAccessor, NewRowAccessor)) {
            bool isNull = false;
            const double amount = NewRowAccessor->GetDouble(i, isNull);
            __int128 cents = 0;
            if (!MoneyCentsOfDouble(amount, cents))
                throw EDsSQLException(Format(SValueNotExact, metadata->GetColumnName(i)));
            // Zero below zero is written as a float, which money is not
            // made from: the amount is zero.
            if (amount == 0 && std::signbit(amount)) NewRowAccessor->SetDouble(i, 0.0);
        }
        if (metadata->GetColumnType(i) == stTimestamp && !ShowsLocalTime(i) &&
            WritesValue(i, UpdateType, OldRowAccessor, NewRowAccessor))
            KeepInCalendarAtPlaces(*NewRowAccessor, i, metadata->GetScale(i));
    }
    try {
        TDsGenericCachedResolver::PostUpdates(Sender, UpdateType, OldRowAccessor, NewRowAccessor);
    } catch (const std::exception& E) {
        RaiseIfStoredAsItRan(E);
        throw;
    }
}

void TDsPostgreSQLCachedResolver::RaiseIfStoredAsItRan(const std::exception& E) {
    // Without a transaction the server stores each statement as it runs: a
    // change that failed on a link found dead may have been stored, only
    // its answer lost.
    const IDsConnectionPtr& connection = GetConnection();
    // Inside a block the caller began by text nothing is stored before its
    // COMMIT: the link lost, the block went with it.
    if (connection && !connection->HoldsTransactions() && connection->GetAutoCommit() && !connection->IsClosed()) {
        IDsPostgreSQLConnection* postgres = PostgreSQLConnection(connection);
        // One sent on a link found lost before never left.
        if (postgres->Handle() && postgres->GetPlainDriver()->Status(postgres->Handle()) == CONNECTION_BAD &&
            !postgres->LastStatementNotSent() && !dynamic_cast<const EDsSQLCommitNotConfirmed*>(&E))
            RaiseCommitNotConfirmed(E);
    }
}

bool TDsPostgreSQLCachedResolver::IsUnwritable(int32_t ColumnIndex, TDsRowAccessor& /*Row*/) {
    return GetMetadata()->IsCurrency(ColumnIndex) || ShowsLocalTime(ColumnIndex);
}

bool TDsPostgreSQLCachedResolver::ShowsLocalTime(int32_t ColumnIndex) const {
    return ColumnIndex >= 1 && static_cast<size_t>(ColumnIndex) <= FLocalTime.size() &&
           FLocalTime[static_cast<size_t>(ColumnIndex - 1)] != 0;
}

std::string TDsPostgreSQLCachedResolver::LocalTimeOf(int32_t ColumnIndex, const std::string& QuotedColumn) {
    // The session's time zone turns an instant into the local time the
    // rows were read in.
    return ShowsLocalTime(ColumnIndex) ? "CAST(" + QuotedColumn + " AS timestamp)" : std::string();
}

std::string TDsPostgreSQLCachedResolver::LocalTimeBounds(const std::string& QuotedColumn) {
    // No zone is more than 16 hours off universal time.
    return QuotedColumn + " BETWEEN (? AT TIME ZONE 'UTC') - interval '16 hours' AND (? AT TIME ZONE 'UTC') + "
                          "interval '16 hours'";
}

std::string TDsPostgreSQLCachedResolver::ReturningClause(const std::string& Columns) {
    return " RETURNING " + Columns;
}

bool TDsPostgreSQLCachedResolver::RoundsToDayEnd(TDsRowAccessor& Row, int32_t ColumnIndex, int32_t Places) {
    bool isNull = false;
    const TDateTime value = Row.GetTime(ColumnIndex, isNull);
    if (isNull) return false;
    // The server rounds halves up.
    int64_t unit = 1;
    for (int32_t place = Places; place < 3; ++place) unit *= 10;
    const int64_t msecs = std::llround(value * MSecsPerDay);
    return (msecs + unit / 2) / unit * unit >= static_cast<int64_t>(MSecsPerDay);
}

void TDsPostgreSQLCachedResolver::KeepInCalendarAtPlaces(TDsRowAccessor& Row, int32_t ColumnIndex, int32_t Places) {
    if (Places < 0 || Places >= 3) return;
    bool isNull = false;
    const TDateTime value = Row.GetTimestamp(ColumnIndex, isNull);
    if (isNull || !(value > MinDateTimeBound && value < MaxDateTimeBound)) return;
    // The server rounds halves up to the column's places: a moment of
    // 9999-12-31 that would round to the midnight after it would be stored
    // in the year 10000, which no date-time holds. It is written as the
    // last moment of the calendar that the column holds.
    int64_t unit = 1;
    for (int32_t place = Places; place < 3; ++place) unit *= 10;
    const auto msecs = static_cast<int64_t>(DateTimeToMSecs(value));
    const auto end = static_cast<int64_t>(DateTimeToMSecs(EncodeDate(9999, 12, 31))) + 86400000;
    if ((msecs + unit / 2) / unit * unit < end) return;
    Row.SetTimestamp(ColumnIndex, MSecsToDateTime(static_cast<double>((end - 1) / unit * unit)));
}

std::vector<int32_t> TDsPostgreSQLCachedResolver::ColumnsStoredRounded(TDsRowUpdateType UpdateType,
                                                                      const TDsRowAccessor* OldRow,
                                                                      TDsRowAccessor* NewRow) {
    const IDsResultSetMetadataPtr& metadata = GetMetadata();
    return WrittenColumnsOf(UpdateType, OldRow, NewRow, [&](int32_t Column) {
        const TDsSQLType type = metadata->GetColumnType(Column);
        const int32_t places = metadata->GetScale(Column);
        const bool spelled = static_cast<size_t>(Column) <= FSpelledByServer.size() &&
                             FSpelledByServer[static_cast<size_t>(Column - 1)] != 0;
        if (type == stBigDecimal) return !metadata->IsCurrency(Column) && metadata->GetPrecision(Column) > 0;
        return (type == stTimestamp && places < 3) || spelled ||
               (type == stTime && places >= 0 && places < 3 && !RoundsToDayEnd(*NewRow, Column, places));
    });
}
