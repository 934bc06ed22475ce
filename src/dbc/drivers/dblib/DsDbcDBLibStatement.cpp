/*
 * Runs SQL batches and stored procedure calls over a DB-Library connection and turns their answers
 * into cached result sets and update counts. Execution sends the text or call on the connection's
 * current handle, then TDsDBLibResults::Fetch drains that same handle into a queue, which
 * GetMoreResults hands out one entry at a time. The emulated prepared statement writes its values
 * into the text and runs it through a plain statement, while the callable one sends typed
 * parameters. Order matters: rows must be read before output values, and output values before the
 * extra row count query, because that query cancels whatever is left on the handle.
 */
#include "dbc/drivers/dblib/DsDbcDBLibStatement.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsDecimal.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/DsVariant.h"
#include "dbc/drivers/dblib/DsDbcDBLibResultSet.h"
#include "dbc/drivers/dblib/DsDbcDBLibUtils.h"
#include "dbc/drivers/dblib/DsSybaseToken.h"

using namespace dblib;

namespace {

// The parameter number shown is the one the caller uses, counted from 1, so array index 1 is
// reported as parameter 2.
constexpr char SLongOutOfRange[] =
    "The value %d of parameter %d does not fit the 32-bit integer of a procedure call";
constexpr char SRowCountQuery[] = "select @@rowcount";

// The result walk only has the generic statement, so the driver's own connection is recovered by a
// cast. A connection of another kind, or none, raises here instead of giving a null pointer to the
// callers, which use the result unchecked.
IDsDBLibConnectionPtr DBLibConnectionOf(const IDsStatementPtr& Statement) {
    auto connection = std::dynamic_pointer_cast<IDsDBLibConnection>(Statement->GetConnection());
    if (!connection) throw EDsSQLException(SConnectionIsNotOpened);
    return connection;
}

// Raises what the library collected; when it collected nothing, a failure
// of its own naming the operation.
[[noreturn]] void RaiseFailure(const IDsDBLibConnectionPtr& Connection,
                               TDsLoggingCategory Category, const std::string& Text) {
    Connection->CheckDBLibError(Category, Text);
    throw EDsSQLException(Format(SSQLError1, Text));
}

// Removes every " AND NULL IS NULL" of the statement itself; a text, a
// quoted name or a comment keeps the words as they stand.
std::string WithoutNullTautology(const std::string& SQL) {
    // The leading blank belongs to the match, so "where a = 1 AND NULL IS NULL" becomes "where a =
    // 1" with no blank left at the end. The match is exact in case and spacing.
    static const std::string tautology = " AND NULL IS NULL";
    if (SQL.find(tautology) == std::string::npos) return SQL;
    auto removed = [&](std::string Run) {
        // The search resumes at the place of the removal, not after it, so two copies in a row are
        // both taken out.
        for (size_t at = Run.find(tautology); at != std::string::npos; at = Run.find(tautology, at))
            Run.erase(at, tautology.size());
        return Run;
    };
    static TDsSybaseTokenizer tokenizer;
    std::string result, run;
    // The phrase spans several tokens, so plain tokens are gathered in a run and searched
    // together. A quoted or comment token ends the run: the run is cleaned and written, then the
    // token is added untouched. Blanks must therefore come through as tokens too, or the rebuilt
    // text would lose them.
    for (const TDsToken& token : tokenizer.TokenizeBufferToList(SQL, {tkoSkipEOF})) {
        const char first = token.Value.empty() ? '\0' : token.Value.front();
        if (token.TokenType == tkComment || first == '\'' || first == '"' || first == '[' ||
            first == ']') {
            result += removed(std::move(run)) + token.Value;
            run.clear();
        } else {
            run += token.Value;
        }
    }
    // The last run has no quoted token after it to flush it, so it is cleaned and added here.
    return result + removed(std::move(run));
}


// Keeps a copy of a parameter's bytes until the call is sent; the copy.
const uint8_t* Bytes(std::deque<std::string>& Buffers, const void* Data, size_t Size) {
    // A deque keeps its elements in place when it grows at the end, so pointers handed out for
    // earlier parameters stay good. A vector could move its strings and leave the library with
    // dangling addresses.
    Buffers.emplace_back(static_cast<const char*>(Data), Size);
    return reinterpret_cast<const uint8_t*>(Buffers.back().data());
}

// Adds parameter i of a procedure call in the library's type for
// its SQL type; what the library answers.
int SendRpcParam(IDsDBLibPlainDriver& driver, PDBPROCESS handle, uint8_t status, TDsSQLType inType,
                 TDsSQLType type, const TDsVariant& value, int32_t i, std::deque<std::string>& buffers) {
    // Type says how the value is converted and sent; inType is the type set for the input alone
    // and is stUnknown for a parameter that was only registered as output. A null with an input
    // type is sent as a typed null of length 0, keeping the output flag in status. A null without
    // one goes on to the switch and is sent by its output type.
    const IDsVariantManagerPtr& soft = SoftVariantManager();
    if (DefaultVariantManager()->IsNull(value) && inType != stUnknown)
        return driver.dbRpcParam(handle, nullptr, status, ConvertSqlTypeToDBLibType(inType), -1, 0, nullptr);
    switch (type) {
        case stBoolean: {
            // Fixed-size types pass -1 for both lengths, since the library knows their size from
            // the type. That is why the copied size must match the type named: 1 byte here, 2 for
            // SYBINT2, 8 for SYBINT8.
            const uint8_t v = soft->GetAsBoolean(value) ? 1 : 0;
            return driver.dbRpcParam(handle, nullptr, status, SYBINT1, -1, -1, Bytes(buffers, &v, 1));
        }
        // The client's tiny integer holds 0 to 255: a signed byte goes as a
        // small integer, so that one below zero is not read as 256 more.
        case stByte: {
            const int16_t v = static_cast<int16_t>(soft->GetAsInteger(value));
            return driver.dbRpcParam(handle, nullptr, status, SYBINT2, -1, -1, Bytes(buffers, &v, 2));
        }
        case stShort: {
            const int16_t v = static_cast<int16_t>(soft->GetAsInteger(value));
            return driver.dbRpcParam(handle, nullptr, status, SYBINT2, -1, -1, Bytes(buffers, &v, 2));
        }
        case stLong: {
            const int64_t v = soft->GetAsInteger(value);
            return driver.dbRpcParam(handle, nullptr, status, SYBINT8, -1, -1, Bytes(buffers, &v, 8));
        }
        case stInteger: {
            // The value is read as 64 bits first and narrowed only after the range test, so
            // 3000000000 raises an error instead of wrapping to a negative number.
            const int64_t wide = soft->GetAsInteger(value);
            if (wide < std::numeric_limits<int32_t>::min() ||
                wide > std::numeric_limits<int32_t>::max())
                throw EDsSQLException(Format(SLongOutOfRange, wide, i + 1));
            const int32_t v = static_cast<int32_t>(wide);
            return driver.dbRpcParam(handle, nullptr, status, SYBINT4, -1, -1, Bytes(buffers, &v, 4));
        }
        case stFloat: {
            const float v = static_cast<float>(soft->GetAsFloat(value));
            return driver.dbRpcParam(handle, nullptr, status, SYBREAL, -1, -1, Bytes(buffers, &v, 4));
        }
        case stDouble:
        case stBigDecimal: {
            // A decimal of more digits than a double keeps goes as its text,
            // which the server reads as a number of the parameter's type.
            if (type == stBigDecimal) {
                std::string text;
                // Two sources can need more than a double: a decimal given as text, and a long
                // double that changes when narrowed. The round trip through double detects the
                // second: 0.5 comes back equal and leaves the text empty, so it goes as SYBFLT8.
                // Where long double is no wider than double, that branch is never taken.
                if (value.Kind == vtString) {
                    text = DecimalParamText(value.StringValue);
                } else if (const long double wide = soft->GetAsFloat(value);
                           std::isfinite(wide) && static_cast<long double>(static_cast<double>(wide)) != wide) {
                    text = FloatToExactSqlStr(wide);
                }
                // Having a text is not enough: it must also parse as a decimal and need more
                // digits than a double holds. Anything else falls through to the SYBFLT8 call
                // below.
                if (TDsDecimal exact; !text.empty() && TryTextToDecimal(text, exact) && IsWiderThanDouble(exact)) {
                    buffers.push_back(text);
                    // Char data needs its true length, unlike the fixed-size types, and the
                    // largest int as maximum leaves room for a returned value of any length.
                    return driver.dbRpcParam(handle, nullptr, status, SYBCHAR, std::numeric_limits<int32_t>::max(),
                                             static_cast<int32_t>(text.size()),
                                             reinterpret_cast<const uint8_t*>(buffers.back().c_str()));
                }
            }
            const double v = static_cast<double>(soft->GetAsFloat(value));
            return driver.dbRpcParam(handle, nullptr, status, SYBFLT8, -1, -1, Bytes(buffers, &v, 8));
        }
        case stString:
        case stUnicodeString:
        case stDate:
        case stTime:
        case stTimestamp: {
            // Dates and times travel as text too: DBLibDateText writes the date part unless the
            // type is stTime and the time part unless it is stDate, so stTimestamp gets both.
            std::string text;
            if (type == stString) text = soft->GetAsString(value);
            else if (type == stUnicodeString) text = Utf16ToUtf8(soft->GetAsUnicodeString(value));
            else
                text = DBLibDateText(soft->GetAsDateTime(value), type != stTime,
                                     type != stDate);
            const bool isText = type == stString || type == stUnicodeString;
            // A length of 0 means null to the library, so an empty string is sent with length 1.
            // The byte read is the terminator that c_str() guarantees, which keeps the read inside
            // the buffer.
            const int32_t length =
                isText && text.empty() ? 1 : static_cast<int32_t>(text.size());
            buffers.push_back(text);
            return driver.dbRpcParam(
                handle, nullptr, status, SYBCHAR, std::numeric_limits<int32_t>::max(),
                length, reinterpret_cast<const uint8_t*>(buffers.back().c_str()));
        }
        default:
            return driver.dbRpcParam(handle, nullptr, 0, SYBCHAR, 0, 0, nullptr);
    }
}


// A number given by its exact text: a decimal where a double would not keep
// every digit (an amount of 19 digits), a float otherwise.
TDsVariant ExactNumber(const std::string& Text) {
    TDsVariant out;
    // The decimal form is kept for numbers that need it: "922337203685477.5807" has 19 digits and
    // becomes vtDecimal, while "12.5" becomes an ordinary float.
    if (TDsDecimal exact; TryTextToDecimal(Text, exact) && IsWiderThanDouble(exact)) {
        out.Kind = vtDecimal;
        out.DecimalValue = exact;
        return out;
    }
    DefaultVariantManager()->SetAsFloat(out, SqlStrToFloat(Text));
    return out;
}

// Returned parameter RetNo of the call just made, read by its type (null
// when the library returns no data).
TDsVariant ReadRpcReturn(IDsDBLibPlainDriver& driver, PDBPROCESS handle, int retNo) {
    TDsVariant out;
    // RetNo is the library's own numbering of returned values, from 1, and not the index of the
    // parameter. A null pointer leaves the variant as constructed.
    const uint8_t* data = driver.dbRetData(handle, retNo);
    if (data) {
        const int32_t length = std::max(0, driver.dbRetLen(handle, retNo));
        const int type = driver.dbRetType(handle, retNo);
        const IDsVariantManagerPtr& manager = DefaultVariantManager();
        // The target is cleared first and the copy is cut to the shorter of the two sizes. Data
        // shorter than the type thus leaves no uninitialized bytes, and longer data cannot overrun
        // the variable. Copying also avoids reading a number through a pointer that may not be
        // aligned for it.
        auto read = [&](void* Target, size_t Size) {
            std::memset(Target, 0, Size);
            std::memcpy(Target, data, std::min(Size, static_cast<size_t>(length)));
        };
        uint8_t converted[8] = {};
        switch (type) {
            case SYBBINARY:
            case SYBCHAR:
                manager->SetAsString(out, std::string(reinterpret_cast<const char*>(data),
                                                      static_cast<size_t>(length)));
                break;
            case SYBINT1: {
                // Unsigned, because the server's tiny integer runs from 0 to 255: byte 200 must
                // read as 200 and not as -56.
                uint8_t v;
                read(&v, 1);
                manager->SetAsInteger(out, v);
                break;
            }
            case SYBINT2: {
                int16_t v;
                read(&v, 2);
                manager->SetAsInteger(out, v);
                break;
            }
            case SYBINT4: {
                int32_t v;
                read(&v, 4);
                manager->SetAsInteger(out, v);
                break;
            }
            case SYBREAL: {
                float v;
                read(&v, 4);
                manager->SetAsFloat(out, v);
                break;
            }
            case SYBFLT8: {
                double v;
                read(&v, 8);
                manager->SetAsFloat(out, v);
                break;
            }
            case SYBDECIMAL:
            case SYBNUMERIC: {
                // By its text, every digit (a decimal of up to 38); a double
                // only where the library gives no text.
                char text[96] = {};
                // One byte of the zeroed buffer is held back, and the text is used only by the
                // count returned. A failed conversion, a count beyond the buffer or a text that is
                // no number leads to the double below.
                const int written = driver.dbConvert(handle, type, data, length, SYBCHAR,
                                                     reinterpret_cast<uint8_t*>(text), sizeof text - 1);
                if (written > 0 && static_cast<size_t>(written) < sizeof text &&
                    IsNumberText(std::string_view(text, static_cast<size_t>(written)))) {
                    out = ExactNumber(std::string(text, static_cast<size_t>(written)));
                    break;
                }
                double v = 0;
                driver.dbConvert(handle, type, data, length, SYBFLT8,
                                        reinterpret_cast<uint8_t*>(&v), 8);
                manager->SetAsFloat(out, v);
                break;
            }
            case SYBMONEY:
                // Money is a scaled 64-bit integer, so it is turned into text without passing
                // through a double, and ExactNumber then picks the narrowest form that keeps its
                // digits.
                read(converted, 8);
                out = ExactNumber(DBLibMoneyToText(converted));
                break;
            case SYBMONEY4:
                // The 4-byte money is widened by the library first, so that both money types share
                // one decoder. SYBDATETIME4 is handled in the same way.
                driver.dbConvert(handle, type, data, length, SYBMONEY, converted, 8);
                out = ExactNumber(DBLibMoneyToText(converted));
                break;
            case SYBDATETIME:
                read(converted, 8);
                manager->SetAsDateTime(out, DBLibDateTimeToDateTime(converted));
                break;
            case SYBDATETIME4:
                driver.dbConvert(handle, type, data, length, SYBDATETIME, converted, 8);
                manager->SetAsDateTime(out, DBLibDateTimeToDateTime(converted));
                break;
            default:
                break;
        }
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// TDsDBLibResults

void TDsDBLibResults::Clear() {
    FResults.clear();
    RetrievedResultSet.reset();
    RetrievedUpdateCount = -1;
}

// Fills the queue in the order the server answered. For a batch that updates 3 rows and then
// selects, the queue holds a count of 3 followed by a row set, and LastRowsAffected ends as 3.
void TDsDBLibResults::Fetch(const IDsStatementPtr& Statement, const std::string& SQL,
                            TDsResultSetConcurrency Concurrency, bool Callable, PDBPROCESS Handle) {
    FResults.clear();
    const IDsDBLibConnectionPtr connection = DBLibConnectionOf(Statement);
    const IDsDBLibPlainDriverPtr plain = connection->GetPlainDriver();
    // The answer is read where the batch went, also when that connection
    // died since: one opened anew in its place holds none of it.
    PDBPROCESS handle = Handle;
    // -2 means that no command without rows was seen. It differs from the library's -1, an unknown
    // count, which is the one value that makes FetchRowCount ask the server.
    int32_t rowsAffected = -2;
    // The loop ends both when results run out and when one fails. The error check after the loop
    // tells the two apart by raising what the library collected.
    while (plain->dbResults(handle) == SUCCEED) {
        if (plain->dbCmdRow(handle) == SUCCEED) {
            auto native = std::make_shared<TDsDBLibResultSet>(Statement, SQL, handle);
            native->SetConcurrency(rcReadOnly);
            auto resolver = std::make_shared<TDsDBLibCachedResolver>(Statement, native->GetMetadata());
            auto cached = std::make_shared<TDsCachedResultSet>(native, SQL, resolver);
            cached->SetType(rtScrollInsensitive);
            // Every row is read before the next result is looked at.
            cached->Last();
            cached->BeforeFirst();
            cached->SetConcurrency(Concurrency);
            FResults.push_back(cached);
        } else {
            // Each command without rows overwrites this, so the last one decides LastRowsAffected.
            // A negative count is remembered but adds no entry to the queue.
            rowsAffected = plain->dbCount(handle);
            if (rowsAffected >= 0) FResults.push_back(std::make_shared<TDsUpdateCount>(rowsAffected));
        }
        // Drops any rows still unread of the current result, so that dbResults can go on to the
        // next one.
        if (!Callable) plain->dbCanQuery(handle);
    }
    connection->CheckDBLibError(lcOther, "FETCHRESULTS");
    LastRowsAffected = rowsAffected;
    // A procedure call skips this step here because the query would cancel the call's output
    // values before they are read. ExecutePrepared asks for the count itself once it has them.
    if (!Callable) FetchRowCount(Statement);
}

// Call this only when nothing on the handle is needed any more, as it starts and ends with a
// cancel. The count joins the end of the queue, so it is handed out after the results already
// waiting.
void TDsDBLibResults::FetchRowCount(const IDsStatementPtr& Statement) {
    if (LastRowsAffected != -1) return;
    const IDsDBLibConnectionPtr connection = DBLibConnectionOf(Statement);
    const IDsDBLibPlainDriverPtr plain = connection->GetPlainDriver();
    PDBPROCESS handle = connection->GetConnectionHandle();
    // The count is read from the batch's own row, so the batch is sent here
    // rather than run (and its rows dropped) by the connection.
    if (plain->dbCancel(handle) != SUCCEED || plain->dbCmd(handle, SRowCountQuery) != SUCCEED ||
        plain->dbSqlExec(handle) != SUCCEED)
        RaiseFailure(connection, lcExecute, SRowCountQuery);
    int32_t rowsAffected = -1;
    // The handle is cancelled on both paths, since a failed read would otherwise leave this
    // query's answer pending in front of the next batch.
    try {
        if (plain->dbResults(handle) == SUCCEED && plain->dbCmdRow(handle) == SUCCEED) {
            TDsDBLibResultSet rows(Statement, SRowCountQuery);
            if (rows.Next()) rowsAffected = rows.GetInt(1);
            rows.Close();
        }
    } catch (...) {
        plain->dbCancel(handle);
        throw;
    }
    plain->dbCancel(handle);
    connection->CheckDBLibError(lcOther, "FETCHRESULTS");
    LastRowsAffected = rowsAffected;
    FResults.push_back(std::make_shared<TDsUpdateCount>(rowsAffected));
}

// False has two meanings that RetrievedUpdateCount separates: a value other than -1 is a count
// just taken, and -1 means there is nothing more. A row set sets it to 0, so a loop testing for -1
// does not stop there. With a count of 3 and a row set queued, calls give false with 3, true with
// 0, then false with -1.
bool TDsDBLibResults::GetMoreResults() {
    RetrievedResultSet.reset();
    RetrievedUpdateCount = -1;
    if (FResults.empty()) return false;
    IInterfacePtr first = FResults.front();
    FResults.pop_front();
    if (auto rows = std::dynamic_pointer_cast<IDsResultSet>(first)) {
        RetrievedResultSet = rows;
        RetrievedUpdateCount = 0;
        return true;
    }
    if (auto count = std::dynamic_pointer_cast<IDsUpdateCount>(first))
        RetrievedUpdateCount = count->GetCount();
    return false;
}

// ---------------------------------------------------------------------------
// TDsDBLibStatement

TDsDBLibStatement::TDsDBLibStatement(const IDsConnectionPtr& Connection, const TStrings* Info)
    : TDsAbstractStatement(Connection, Info) {
    // Matches what Fetch builds: fully cached rows that can be scrolled and do not follow later
    // changes in the database.
    FResultSetType = rtScrollInsensitive;
    FDBLibConnection = std::dynamic_pointer_cast<IDsDBLibConnection>(Connection);
    if (FDBLibConnection) FPlainDriver = FDBLibConnection->GetPlainDriver();
}

TDsDBLibStatement::~TDsDBLibStatement() { FResults.Clear(); }

// Leaves the answer unread on FHandle, so FetchResults must follow before the handle serves
// another statement.
void TDsDBLibStatement::InternalExecuteStatement(const std::string& SQL) {
    // Must come first: the text is passed as a C string, which would end at a zero byte and run
    // only the part before it.
    RefuseZeroByteInStatement(SQL);
    // The handle and driver are taken again at each run, because a reopened connection has a new
    // handle. FHandle is kept so that the results are read from where this batch was sent.
    FHandle = FDBLibConnection->GetConnectionHandle();
    FPlainDriver = FDBLibConnection->GetPlainDriver();
    // Clears what an earlier batch may have left on the handle. A failed cancel stops the run only
    // if the library collected an error for it.
    if (FPlainDriver->dbCancel(FHandle) != SUCCEED) FDBLibConnection->CheckDBLibError(lcExecute, SQL);
    const std::string protocol = FPlainDriver->GetProtocol();
    NoteStatementRun(FConnection.get(), SQL);
    const std::string text =
        protocol == "mssql" ? DoubleBackslashBeforeCR(SQL) : WithoutNullTautology(SQL);
    if (FPlainDriver->dbCmd(FHandle, text.c_str()) != SUCCEED ||
        FPlainDriver->dbSqlExec(FHandle) != SUCCEED)
        RaiseFailure(FDBLibConnection, lcExecute, text);
    DriverManager()->LogMessage(lcExecute, protocol, text);
}

void TDsDBLibStatement::FetchResults() {
    FResults.Fetch(As<IDsStatement>(), FSQL, FResultSetConcurrency, false, FHandle);
}

// Publishes the next entry in the base class fields and drops the queue's own reference, so that
// the row set is not kept alive by FResults as well.
bool TDsDBLibStatement::GetMoreResults() {
    const bool result = FResults.GetMoreResults();
    FLastResultSet = FResults.RetrievedResultSet;
    FLastUpdateCount = FResults.RetrievedUpdateCount;
    FResults.RetrievedResultSet.reset();
    return result;
}

IDsResultSetPtr TDsDBLibStatement::ExecuteQuery(const std::string& SQL) {
    FSQL = SQL;
    InternalExecuteStatement(SQL);
    FetchResults();
    IDsResultSetPtr result;
    // Walks the whole queue, stepping over counts and keeping the latest row set: a count, set A
    // and set B give B. Nothing is left for GetMoreResults afterwards.
    while (FResults.GetMoreResults() || FResults.RetrievedUpdateCount != -1)
        if (FResults.RetrievedResultSet) result = FResults.RetrievedResultSet;
    FResults.RetrievedResultSet.reset();
    return result;
}

int32_t TDsDBLibStatement::ExecuteUpdate(const std::string& SQL) {
    FSQL = SQL;
    InternalExecuteStatement(SQL);
    FetchResults();
    // Takes the first entry only. With counts 3 and 5 queued this returns 3, and the 5 stays for
    // GetMoreResults.
    FResults.GetMoreResults();
    FResults.RetrievedResultSet.reset();
    FLastUpdateCount = FResults.RetrievedUpdateCount;
    return FLastUpdateCount;
}

bool TDsDBLibStatement::Execute(const std::string& SQL) {
    FSQL = SQL;
    InternalExecuteStatement(SQL);
    FetchResults();
    const bool result = FResults.GetMoreResults();
    FLastResultSet = FResults.RetrievedResultSet;
    FLastUpdateCount = FResults.RetrievedUpdateCount;
    FResults.RetrievedResultSet.reset();
    return result;
}

// ---------------------------------------------------------------------------
// TDsDBLibPreparedStatementEmulated

TDsDBLibPreparedStatementEmulated::TDsDBLibPreparedStatementEmulated(
    const IDsConnectionPtr& Connection, const std::string& SQL, const TStrings* Info)
    : TDsEmulatedPreparedStatement(Connection, SQL, Info) {
    FResultSetType = rtScrollInsensitive;
}

IDsResultSetMetadataPtr TDsDBLibPreparedStatementEmulated::GetMetadata() { return nullptr; }

// The text with its literals in place runs on an ordinary statement, which gets this one's
// settings and concurrency so that its cached results behave as asked for here.
IDsStatementPtr TDsDBLibPreparedStatementEmulated::CreateExecStatement() {
    auto statement = std::make_shared<TDsDBLibStatement>(FConnection, &FInfo);
    statement->SetResultSetConcurrency(FResultSetConcurrency);
    return statement;
}

std::string TDsDBLibPreparedStatementEmulated::PrepareSQLParam(int32_t ParamIndex) {
    if (ParamIndex < 0 || ParamIndex >= FInParamCount) return "NULL";
    auto connection = std::dynamic_pointer_cast<IDsDBLibConnection>(FConnection);
    // The protocol decides how a literal is written, such as the N prefix for "mssql". Without a
    // DB-Library connection it is empty and the plain form is used.
    const std::string protocol = connection ? connection->GetPlainDriver()->GetProtocol() : "";
    const size_t index = static_cast<size_t>(ParamIndex);
    // The value is checked before it becomes text, with the zero-byte test on because the literal
    // ends up inside the batch. The index counts from 0 and the message from 1.
    CheckParameterValue(FInParamValues[index], FInParamTypes[index], ParamIndex + 1, true);
    return PrepareSQLParameter(FInParamValues[index], FInParamTypes[index], protocol);
}

// ---------------------------------------------------------------------------
// TDsDBLibCallableStatement

TDsDBLibCallableStatement::TDsDBLibCallableStatement(const IDsConnectionPtr& Connection,
                                                     const std::string& SQL, const TStrings* Info)
    : TDsAbstractCallableStatement(Connection, SQL, Info) {
    FResultSetType = rtScrollInsensitive;
    FDBLibConnection = std::dynamic_pointer_cast<IDsDBLibConnection>(Connection);
    if (FDBLibConnection) FPlainDriver = FDBLibConnection->GetPlainDriver();
}

// Keeps the output arrays at least as long as the input arrays.
void TDsDBLibCallableStatement::SetInParamCount(int32_t Count) {
    TDsAbstractCallableStatement::SetInParamCount(Count);
    if (FOutParamCount < Count) SetOutParamCount(Count);
}

void TDsDBLibCallableStatement::RegisterOutParameter(int32_t ParameterIndex, TDsSQLType SQLType) {
    if (ParameterIndex < 1) throw EDsSQLException(Format(SColumnIsNotAccessable, ParameterIndex));
    // The output side grows first, so SetInParamCount below finds it long enough and does not
    // resize it again. The input side must grow too, because ExecutePrepared builds the call from
    // the input count: registering parameter 3 on an empty statement gives both sides 3 slots.
    if (FOutParamCount < ParameterIndex) SetOutParamCount(ParameterIndex);
    FOutParamTypes[static_cast<size_t>(ParameterIndex - 1)] = SQLType;
    if (FInParamCount < ParameterIndex) SetInParamCount(ParameterIndex);
}

bool TDsDBLibCallableStatement::GetMoreResults() {
    const bool result = FResults.GetMoreResults();
    FLastResultSet = FResults.RetrievedResultSet;
    FLastUpdateCount = FResults.RetrievedUpdateCount;
    FResults.RetrievedResultSet.reset();
    return result;
}

// Index 0 is the return status and is never sent, so the parameter loops start at 1. The sequence
// is fixed: check, build, send, read all results, then the status and output values, and the row
// count last.
bool TDsDBLibCallableStatement::ExecutePrepared() {
    FHandle = FDBLibConnection->GetConnectionHandle();
    FPlainDriver = FDBLibConnection->GetPlainDriver();
    const std::string name = Trim(FSQL);
    // Every value is checked before the call is begun, so that a value
    // refused leaves no call half-built in the library.
    for (int32_t i = 1; i < FInParamCount; ++i) {
        const size_t index = static_cast<size_t>(i);
        const TDsSQLType type = FInParamTypes[index] != stUnknown ? FInParamTypes[index]
                                : index < FOutParamTypes.size() ? FOutParamTypes[index]
                                                                : stUnknown;
        // The zero-byte test is off here, since text parameters are sent with an explicit length
        // and do not pass through the batch text.
        CheckParameterValue(FInParamValues[index], type, i + 1, false);
    }
    if (FPlainDriver->dbRpcInit(FHandle, name.c_str(), 0) != SUCCEED)
        RaiseFailure(FDBLibConnection, lcOther, "EXECUTEPREPARED:dbRPCInit");

    // The values stay here until the call is sent.
    std::deque<std::string> buffers;
    for (int32_t i = 1; i < FInParamCount; ++i) {
        const size_t index = static_cast<size_t>(i);
        const TDsSQLType outType =
            index < FOutParamTypes.size() ? FOutParamTypes[index] : stUnknown;
        // The flag asks the server to send the value back. Only flagged parameters appear among
        // the returned values read below.
        const uint8_t status = outType != stUnknown ? DBRPCRETURN : 0;
        const TDsSQLType inType = FInParamTypes[index];
        const TDsSQLType type = inType != stUnknown ? inType : outType;
        const TDsVariant& value = FInParamValues[index];
        const int result = SendRpcParam(*FPlainDriver, FHandle, status, inType, type, value, i, buffers);
        if (result != SUCCEED) RaiseFailure(FDBLibConnection, lcOther, "EXECUTEPREPARED:dbRPCParam");
    }

    if (FPlainDriver->dbRpcExec(FHandle) != SUCCEED)
        RaiseFailure(FDBLibConnection, lcOther, "EXECUTEPREPARED:dbRPCExec");
    // The library has the return status and output values only after every result has been read,
    // so this must precede the reads below.
    FResults.Fetch(As<IDsStatement>(), FSQL, FResultSetConcurrency, true, FHandle);
    const bool result = GetMoreResults();

    if (FOutParamCount >= 1) {
        // Stays null when the procedure returned no status, which keeps that case apart from a
        // status of 0.
        TDsVariant status;
        if (FPlainDriver->dbHasRetStat(FHandle))
            DefaultVariantManager()->SetAsInteger(status, FPlainDriver->dbRetStatus(FHandle));
        FOutParamValues[0] = status;
    }
    // Returned values are numbered without gaps, so the counter moves only for registered
    // parameters. With parameters 2 and 4 registered, index 1 reads value 1, index 2 is skipped
    // and index 3 reads value 2.
    int retNo = 1;
    for (int32_t i = 1; i < FOutParamCount; ++i) {
        if (FOutParamTypes[static_cast<size_t>(i)] == stUnknown) continue;
        const TDsVariant out = ReadRpcReturn(*FPlainDriver, FHandle, retNo);
        FOutParamValues[static_cast<size_t>(i)] = out;
        ++retNo;
    }
    FResults.FetchRowCount(As<IDsStatement>());
    DriverManager()->LogMessage(lcExecute, FPlainDriver->GetProtocol(), Format("EXEC %s", FSQL));
    return result;
}

// Gives the first row set, passing over counts before it, where the plain statement gives the
// last. Later results stay queued for GetMoreResults.
IDsResultSetPtr TDsDBLibCallableStatement::ExecuteQueryPrepared() {
    ExecutePrepared();
    IDsResultSetPtr result = FLastResultSet;
    while (!result && (GetMoreResults() || FLastUpdateCount != -1)) result = FLastResultSet;
    return result;
}

int32_t TDsDBLibCallableStatement::ExecuteUpdatePrepared() {
    // When a row set comes first, one step is made past it to reach the count behind it: a row set
    // followed by a count of 3 returns 3.
    if (ExecutePrepared()) GetMoreResults();
    return FLastUpdateCount;
}
