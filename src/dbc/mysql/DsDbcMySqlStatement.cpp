#include "dbc/mysql/DsDbcMySqlStatement.h"

#include "dbc/mysql/DsDbcMySqlCachedResolver.h"
#include "dbc/DsDecimal.h"

#include <cmath>
#include <typeinfo>

#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcMetadata.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/mysql/DsDbcMySql.h"
#include "dbc/mysql/DsDbcMySqlResultSet.h"
#include "dbc/mysql/DsDbcMySqlUtils.h"
#include "rtl/DateUtils.h"

namespace {

constexpr unsigned long MultipleResultsClientVersion = 40100;

}  // namespace

// ---------------------------------------------------------------------------
// TDsMySQLStatement

TDsMySQLStatement::TDsMySQLStatement(const IDsMySQLPlainDriverPtr& PlainDriver, PMYSQL Handle,
                                     const IDsConnectionPtr& Connection, const TStrings* Info)
    : TDsAbstractStatement(Connection, Info), FHandle(Handle), FPlainDriver(PlainDriver) {
    FResultSetType = rtScrollInsensitive;
    FUseResult = TextToBoolean(DefineStatementParameter(
        &FInfo, Connection ? Connection->GetParameters() : nullptr, "useresult", "false"));
}

bool TDsMySQLStatement::IsUseResult() { return FUseResult; }

TDsMySQLConnection* TDsMySQLStatement::MySQLConnection() {
    if (!FMySQLConnectionKnown) {
        FMySQLConnection = dynamic_cast<TDsMySQLConnection*>(FConnection.get());
        FMySQLConnectionKnown = true;
    }
    return FMySQLConnection;
}

void TDsMySQLStatement::RaiseMySQLError(const std::string& SQL) {
    try {
        CheckMySQLError(FPlainDriver, FHandle, lcExecute, SQL);
    } catch (const EDsSQLException& e) {
        if (TDsMySQLConnection* connection = MySQLConnection()) connection->NoteServerError(e.GetErrorCode());
        throw;
    }
    // The client gave neither code nor text: still a failure.
    DriverManager()->LogError(lcExecute, FPlainDriver->GetProtocol(), SQL, -1, SUnknownError);
    throw EDsSQLException(-1, Format(SSQLError1, SUnknownError));
}

void TDsMySQLStatement::SendQuery(const std::string& SQL) {
    TDsMySQLConnection* connection = MySQLConnection();
    if (connection) connection->ReadStreamedResultThrough();
    NoteStatementRun(FConnection.get(), SQL);
    if (connection) connection->NoteSending();
    // Sent with its length: a text the server does not escape with a
    // backslash (NO_BACKSLASH_ESCAPES) keeps its zero bytes as they are.
    const bool answered =
        FPlainDriver->RealQuery(FHandle, SQL.data(), static_cast<unsigned long>(SQL.size())) == 0;
    if (connection) connection->NoteAnswer(answered);
    if (!answered) RaiseMySQLError(SQL);
    if (connection && EndsTransaction(SQL)) connection->NoteTransactionEnded();
    if (connection) connection->NoteServerStatus();
    DriverManager()->LogMessage(lcExecute, FPlainDriver->GetProtocol(), SQL);
}

IDsResultSetPtr TDsMySQLStatement::CreateResultSet(const std::string& SQL) {
    const bool cached =
        FResultSetConcurrency == rcUpdatable || (FUseResult && FResultSetType != rtForwardOnly);
    // A cache takes the rows: the native result set keeps them compactly
    // and frees them as the cache takes them.
    // A cache meets the same columns again and again: the connection keeps
    // how the last ones were described.
    TDsMySQLConnection* connection = cached ? MySQLConnection() : nullptr;
    auto native = std::make_shared<TDsMySQLResultSet>(FPlainDriver, SelfAs<IDsStatement>(this), SQL,
                                                      FHandle, FUseResult, cached,
                                                      connection ? &connection->ResultShapes() : nullptr);
    native->SetConcurrency(rcReadOnly);
    if (cached) {
        auto resolver = std::make_shared<TDsMySQLCachedResolver>(
            FPlainDriver, FHandle, SelfAs<IDsStatement>(this), native->GetMetadata());
        const TDsMySQLResultShapePtr& shape = native->GetShape();
        auto cached = std::make_shared<TDsCachedResultSet>(native, SQL, resolver,
                                                           shape ? shape->Cached : nullptr);
        if (shape && !shape->Cached) native->KeepCachedColumns(cached->GetCachedColumns());
        cached->SetConcurrency(FResultSetConcurrency);
        // Rows left with the client are read through now, each straight
        // into the cache: the connection is free again when this returns.
        if (native->IsStreamOnce()) {
            try {
                cached->FetchAll();
            } catch (...) {
                cached->Close();
                throw;
            }
        }
        if (FUseResult && connection) connection->NoteStreamedResult(cached);
        return cached;
    }
    return native;
}

IDsResultSetPtr TDsMySQLStatement::ExecuteQuery(const std::string& SQL) {
    // A streamed result that a cache takes (a dataset's) has its tables'
    // columns looked up: asked once its rows stream, the server would send
    // every row first. They are read before; where that fails, the lookup
    // that needs them asks again.
    if (FUseResult && FResultSetType != rtForwardOnly) {
        if (TDsMySQLConnection* connection = MySQLConnection()) {
            try {
                if (TDsAbstractDatabaseMetadata* metadata = connection->GetMetadata()->AsAbstractMetadata())
                    metadata->KeepColumnsOfQuery(SQL);
            } catch (const EDsSQLException&) {
            }
        }
    }
    SendQuery(SQL);
    if (!FPlainDriver->HasResultColumns(FHandle)) throw EDsSQLException(SCanNotOpenResultSet);
    return CreateResultSet(SQL);
}

int32_t TDsMySQLStatement::ExecuteUpdate(const std::string& SQL) {
    SendQuery(SQL);
    int64_t count;
    if (FPlainDriver->HasResultColumns(FHandle)) {
        PMYSQL_RES result = FPlainDriver->StoreResult(FHandle);
        if (!result) RaiseMySQLError(SQL);
        count = FPlainDriver->NumRows(result);
        FPlainDriver->FreeResult(result);
    } else {
        count = FPlainDriver->AffectedRows(FHandle);
    }
    FLastUpdateCount = static_cast<int32_t>(count);
    return FLastUpdateCount;
}

bool TDsMySQLStatement::Execute(const std::string& SQL) {
    FSQL = SQL;
    SendQuery(SQL);
    if (FPlainDriver->HasResultColumns(FHandle)) {
        SetLastResultSet(CreateResultSet(SQL));
        return true;
    }
    FLastUpdateCount = static_cast<int32_t>(FPlainDriver->AffectedRows(FHandle));
    return false;
}

bool TDsMySQLStatement::GetMoreResults() {
    // Clients before 4.1.0 have no further results. MariaDB's client numbers
    // its own versions (3.x) but has them: it is told by its entry point.
    const auto clientVersion = static_cast<unsigned long>(FPlainDriver->GetClientVersion());
    if (clientVersion < MultipleResultsClientVersion &&
        !FPlainDriver->IsEntryPointBound("mysql_next_result"))
        return false;
    const int status = FPlainDriver->NextResult(FHandle);
    if (status > 0) RaiseMySQLError(FSQL);
    SetLastResultSet(nullptr);
    FLastUpdateCount = -1;
    // With no further result the field count is still the last one's.
    if (status != 0) return false;
    if (FPlainDriver->HasResultColumns(FHandle))
        SetLastResultSet(CreateResultSet(FSQL));
    else
        FLastUpdateCount = static_cast<int32_t>(FPlainDriver->AffectedRows(FHandle));
    return true;
}

// ---------------------------------------------------------------------------
// TDsMySQLPreparedStatement

TDsMySQLPreparedStatement::TDsMySQLPreparedStatement(const IDsMySQLPlainDriverPtr& PlainDriver,
                                                     PMYSQL Handle,
                                                     const IDsConnectionPtr& Connection,
                                                     const std::string& SQL, const TStrings* Info)
    : TDsEmulatedPreparedStatement(Connection, SQL, Info), FHandle(Handle),
      FPlainDriver(PlainDriver) {
    FResultSetType = rtScrollInsensitive;
}

bool TDsMySQLPreparedStatement::CanReaim() const {
    // A statement of a driver built on this one may keep more of its text.
    return typeid(*this) == typeid(TDsMySQLPreparedStatement);
}

void TDsMySQLPreparedStatement::ResetOptions() {
    TDsEmulatedPreparedStatement::ResetOptions();
    FResultSetType = rtScrollInsensitive;
}

IDsStatementPtr TDsMySQLPreparedStatement::CreateExecStatement() {
    return std::make_shared<TDsMySQLStatement>(FPlainDriver, FHandle, GetConnection(),
                                               GetParameters());
}

IDsTokenizerPtr TDsMySQLPreparedStatement::GetSQLTokenizer() {
    if (auto* connection = dynamic_cast<TDsMySQLConnection*>(GetConnection().get()))
        return connection->GetServerTokenizer();
    return TDsEmulatedPreparedStatement::GetSQLTokenizer();
}

std::string TDsMySQLPreparedStatement::PrepareSQLParam(int32_t ParamIndex) {
    const TDsVariant& value = InParamValue(ParamIndex);
    const size_t index = static_cast<size_t>(ParamIndex);

    if (DefaultVariantManager()->IsNull(value)) {
        const std::string& defaultValue = FInParamDefaultValues[index];
        if (!defaultValue.empty() &&
            TextToBoolean(DefineStatementParameter(SelfAs<IDsStatement>(this), "defaults", "true")))
            return defaultValue;
        return "NULL";
    }

    const IDsVariantManagerPtr& soft = SoftVariantManager();
    switch (FInParamTypes[index]) {
        case stBoolean:
            return soft->GetAsBoolean(value) ? "'Y'" : "'N'";
        case stByte:
        case stShort:
        case stInteger:
        case stLong:
            return IntToStr(soft->GetAsInteger(value));
        case stBigDecimal:
            // A decimal given by its text goes as that number, every digit.
            if (value.Kind == vtString) return DecimalParamText(value.StringValue);
            [[fallthrough]];
        case stFloat:
        case stDouble: {
            // An infinity or not-a-number would go as a bare word (inf, nan),
            // which the server reads as a column's name.
            const long double number = soft->GetAsFloat(value);
            if (!std::isfinite(number)) throw EDsSQLException(Format(SParameterNotFinite, ParamIndex + 1));
            return FloatToExactSqlStr(number);
        }
        case stDate: {
            int year, month, day;
            DecodeDate(soft->GetAsDateTime(value), year, month, day);
            return Format("'%0.4d-%0.2d-%0.2d'", year, month, day);
        }
        case stTime: {
            int hour, minute, second, msec;
            DecodeTime(soft->GetAsDateTime(value), hour, minute, second, msec);
            return Format("'%0.2d:%0.2d:%0.2d%s'", hour, minute, second,
                          SqlSecondFraction(soft->GetAsDateTime(value)));
        }
        case stTimestamp: {
            const TDateTime dateTime = soft->GetAsDateTime(value);
            int year, month, day, hour, minute, second, msec;
            DecodeDate(dateTime, year, month, day);
            DecodeTime(dateTime, hour, minute, second, msec);
            return Format("'%0.4d-%0.2d-%0.2d %0.2d:%0.2d:%0.2d%s'", year, month, day, hour,
                          minute, second, SqlSecondFraction(dateTime));
        }
        case stAsciiStream:
        case stUnicodeStream:
        case stBinaryStream: {
            auto blob = std::dynamic_pointer_cast<IDsBlob>(soft->GetAsInterface(value));
            if (!blob || blob->IsEmpty()) return "NULL";
            return QuotedEscaped(blob->GetString());
        }
        case stString:
        case stBytes:
        default:
            // Unknown and wide texts are written as their text too: every
            // value reaches the server escaped and quoted.
            return QuotedEscaped(soft->GetAsString(value));
    }
}
