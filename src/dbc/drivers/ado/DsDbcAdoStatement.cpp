/*
 * Runs SQL through ADO and turns what comes back into result sets or update counts. Plain,
 * prepared and callable statements share one path: a lambda that yields a Recordset goes to
 * RunLogged, which clears the previous outcome, keeps the Recordset in FAdoRecordSet and has
 * TakeCurrentRecordset sort it into rows or a count. GetMoreResults sends each further result
 * through the same sorting. Prepared statements bind values to an ADO Command through SetInParam
 * before they run, and callable ones read output values back from that command's parameters.
 */
#include "dbc/drivers/ado/DsDbcAdoStatement.h"

#include <algorithm>
#include <cctype>

#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/ado/DsDbcAdo.h"
#include "dbc/drivers/ado/DsDbcAdoResultSet.h"
#include "dbc/drivers/ado/DsDbcAdoUtils.h"

// ---------------------------------------------------------------------------
// TDsAdoStatement

TDsAdoStatement::TDsAdoStatement(const IDsPlainDriverPtr& PlainDriver,
                                 const IDsConnectionPtr& Connection, const std::string& SQL,
                                 const TStrings* Info)
    : TDsAbstractCallableStatement(Connection, SQL, Info), FPlainDriver(PlainDriver) {}

// Decides which way a statement is run. Blanks and control characters before the first word are
// skipped, so "\n select 1" gives true, while a text that opens with a comment, a parenthesis or
// WITH gives false.
bool TDsAdoStatement::StartsWithSelect(const std::string& SQL) {
    size_t i = 0;
    while (i < SQL.size() && static_cast<unsigned char>(SQL[i]) <= ' ') ++i;
    // The loop stops at SQL.size() at the latest, so the subtraction cannot wrap; an empty or
    // blank text leaves 0 and is no SELECT.
    if (SQL.size() - i < 6) return false;
    std::string word = SQL.substr(i, 6);
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word == "SELECT";
}

Connection15Ptr TDsAdoStatement::GetComConnection() {
    auto connection = std::dynamic_pointer_cast<IDsAdoConnection>(FConnection);
    if (!connection) throw EDsSQLException("The statement has no ADO connection");
    return connection->GetComConnection();
}

void TDsAdoStatement::LogError(const std::string& SQL, const std::exception& Error) {
    DriverManager()->LogError(lcExecute, FPlainDriver->GetProtocol(), SQL, 0, Error.what());
}

// RunLogged calls this once the result has been taken, so a run that throws before then goes to
// LogError alone.
void TDsAdoStatement::LogMessage(const std::string& SQL) {
    NoteStatementRun(FConnection.get(), SQL);
    DriverManager()->LogMessage(lcExecute, FPlainDriver->GetProtocol(), SQL);
}

// Run gets a Variant for the affected count and returns the Recordset. Taking the result lies
// inside the try as well, so a Recordset that runs but cannot be presented as a result set is
// logged like a failed statement. The bare throw passes the exception on with its own type.
template <typename TRun>
bool TDsAdoStatement::RunLogged(const std::string& SQL, TRun Run) {
    // Cleared before the run: after an exception the count reads -1, not the number left by an
    // earlier statement.
    SetLastResultSet(nullptr);
    FLastUpdateCount = -1;
    try {
        Variant affected;
        FAdoRecordSet = Run(affected);
        const bool result = TakeCurrentRecordset(affected);
        LogMessage(SQL);
        return result;
    } catch (const std::exception& e) {
        LogError(SQL, e);
        throw;
    }
}

Recordset15Ptr TDsAdoStatement::NewRecordset() {
    Recordset15Ptr recordset = CoRecordset::Create();
    // ADO accepts MaxRecords only while the Recordset is closed, so it is set here, before the
    // callers open it.
    recordset->SetMaxRecords(FMaxRows);
    return recordset;
}

bool TDsAdoStatement::Execute(const std::string& SQL) {
    // TakeCurrentRecordset hands FSQL to the result sets it builds, so it must hold the new text
    // before the run.
    FSQL = SQL;
    return RunLogged(SQL, [&](Variant& Affected) {
        Connection15Ptr connection = GetComConnection();
        if (!StartsWithSelect(SQL)) return connection->Execute(SQL, Affected, adExecuteNoRecords);
        Recordset15Ptr recordset = NewRecordset();
        recordset->Open(SQL, connection, adOpenStatic, adLockOptimistic, adAsyncFetch);
        return recordset;
    });
}

// Leaves one of three states, which FirstResultSet relies on: no Recordset gives false with the
// count still -1 (the results are at an end), a closed one gives false with a count of 0 or more
// as reported, and an open one gives true with FLastResultSet set.
bool TDsAdoStatement::TakeCurrentRecordset(const Variant& RecordsAffected) {
    if (!FAdoRecordSet) return false;
    // State is a set of bits. The Recordsets are opened with adAsyncFetch, so one still fetching
    // can report open and fetching together (1 + 8 = 9); a comparison for equality would take it
    // for closed.
    if ((FAdoRecordSet->GetState() & adStateOpen) == 0) {
        // A missing count becomes 0 and not -1, since -1 would end the loop in FirstResultSet
        // before later results were looked at.
        FLastUpdateCount = RecordsAffected.IsEmpty() || RecordsAffected.IsNull()
                               ? 0
                               : RecordsAffected.ToInteger();
        return false;
    }
    auto native = std::make_shared<TDsAdoResultSet>(As<IDsStatement>(), FSQL, FAdoRecordSet);
    if (FResultSetConcurrency == rcUpdatable) {
        auto resolver = std::make_shared<TDsAdoCachedResolver>(GetComConnection(),
                                                               As<IDsStatement>(),
                                                               native->GetMetadata());
        // The metadata shows a single-precision column as a double. The resolver needs the ADO
        // types to recognise it and read back a value that was stored rounded.
        resolver->SetFieldTypes(native->GetFieldTypes());
        auto cached = std::make_shared<TDsCachedResultSet>(native, FSQL, resolver);
        cached->SetConcurrency(rcUpdatable);
        FLastResultSet = cached;
    } else {
        FLastResultSet = native;
    }
    return true;
}

// Passes over update counts until rows appear or the results run out. For a batch giving count 3,
// count 1, then rows, the 3 is already taken on entry, the first GetMoreResults yields 1 and the
// second returns true. The counts passed over are lost, and without any rows the answer is null.
IDsResultSetPtr TDsAdoStatement::FirstResultSet(bool HasResultSet) {
    if (!HasResultSet) {
        while (!GetMoreResults() && FLastUpdateCount != -1) {
        }
    }
    return FLastResultSet;
}

IDsResultSetPtr TDsAdoStatement::ExecuteQuery(const std::string& SQL) {
    SetLastResultSet(nullptr);
    FLastUpdateCount = -1;
    return FirstResultSet(Execute(SQL));
}

// Gives the count of the first result, not a sum over a batch; it is -1 when that result is rows.
int32_t TDsAdoStatement::ExecuteUpdate(const std::string& SQL) {
    SetLastResultSet(nullptr);
    FLastUpdateCount = -1;
    Execute(SQL);
    return FLastUpdateCount;
}

bool TDsAdoStatement::GetMoreResults() {
    FLastResultSet = nullptr;
    FLastUpdateCount = -1;
    if (!FAdoRecordSet) return false;
    Variant affected;
    // The pointer moves on to the next result and becomes null after the last one, so further
    // calls stop at the check above with the count at -1.
    FAdoRecordSet = FAdoRecordSet->NextRecordset(affected);
    return TakeCurrentRecordset(affected);
}

void TDsAdoStatement::Close() {
    TDsAbstractCallableStatement::Close();
    // Drops only the statement's own pointer; a TDsAdoResultSet holds another to the same
    // Recordset.
    FAdoRecordSet.reset();
}

// ---------------------------------------------------------------------------
// TDsAdoPreparedStatement

TDsAdoPreparedStatement::TDsAdoPreparedStatement(const IDsPlainDriverPtr& PlainDriver,
                                                 const IDsConnectionPtr& Connection,
                                                 const std::string& SQL, const TStrings* Info)
    : TDsAdoStatement(PlainDriver, Connection, SQL, Info), FAdoCommand(CoCommand::Create()) {
    FAdoCommand->SetCommandText(SQL);
    // Raises for a connection that is not an ADO one, so such a prepared statement fails when it
    // is built, not at its first run.
    FAdoCommand->SetActiveConnection(GetComConnection());
    FAdoCommand->SetPrepared(true);
}

void TDsAdoPreparedStatement::Close() {
    TDsAdoStatement::Close();
    // The null command is what marks the statement as closed for ExecutePrepared.
    FAdoCommand.reset();
}

void TDsAdoPreparedStatement::ClearParameters() {}

bool TDsAdoPreparedStatement::ExecutePrepared() {
    if (!FAdoCommand) throw EDsSQLException("Operation is not allowed for a closed statement");
    return RunLogged(FSQL, [&](Variant& Affected) {
        // The empty Variant passes no values, so those bound by SetInParam apply. Unlike Execute,
        // this does not ask for adExecuteNoRecords, so a stored procedure can still hand back
        // rows.
        if (!StartsWithSelect(FSQL)) return FAdoCommand->Execute(Affected, Variant(), -1);
        Recordset15Ptr recordset = NewRecordset();
        // The connection is set beforehand because ADO refuses a connection argument to Open when
        // the source is a Command.
        recordset->SetActiveConnection(FAdoCommand->GetActiveConnection());
        recordset->Open(FAdoCommand, adOpenForwardOnly, adLockOptimistic, adAsyncFetch);
        return recordset;
    });
}

IDsResultSetPtr TDsAdoPreparedStatement::ExecuteQueryPrepared() {
    SetLastResultSet(nullptr);
    FLastUpdateCount = -1;
    return FirstResultSet(ExecutePrepared());
}

int32_t TDsAdoPreparedStatement::ExecuteUpdatePrepared() {
    ExecutePrepared();
    return FLastUpdateCount;
}

// Tells SetInParam which positions exist already: those up to this count are overwritten, later
// ones appended. A provider that cannot describe its parameters counts as 0, so binding goes on by
// appending.
int32_t TDsAdoPreparedStatement::KnownParameterCount() {
    if (FAdoCommand->GetCommandType() == adCmdStoredProc) {
        try {
            return FAdoCommand->GetParameters().GetCount();
        } catch (const std::exception&) {
            return 0;
        }
    }
    auto command = FAdoCommand->GetOLEDBCommand();
    auto described = std::dynamic_pointer_cast<ICommandWithParameters>(command);
    if (!described) return 0;
    std::vector<DBPARAMINFO> info;
    // Some providers can describe parameters only once the command is prepared, so it is prepared
    // on demand and asked a second time.
    if (described->GetParameterInfo(info) == DB_E_NOTPREPARED) {
        if (auto prepare = std::dynamic_pointer_cast<ICommandPrepare>(command)) {
            prepare->Prepare(0);
            described->GetParameterInfo(info);
        }
    }
    return static_cast<int32_t>(info.size());
}

// Converts the value in steps: streams become text or bytes, the value becomes an OLE Variant by
// its kind, and size and ADO type follow from both. SQLType is a local copy and is rewritten on
// the way, so the later steps see stString, stUnicodeString or stBytes, not a stream type.
void TDsAdoPreparedStatement::SetInParam(int32_t ParameterIndex, TDsSQLType SQLType,
                                         const TDsVariant& Value) {
    TDsAbstractCallableStatement::SetInParam(ParameterIndex, SQLType, Value);
    const int32_t paramCount = KnownParameterCount();

    // Streams travel as their text or bytes.
    TDsVariant value = Value;
    const IDsVariantManagerPtr& manager = DefaultVariantManager();
    // A blob of no bytes is a value, not a null: it goes as no bytes.
    bool emptyBlob = false;
    if (SQLType == stAsciiStream || SQLType == stUnicodeStream || SQLType == stBinaryStream) {
        IDsBlobPtr blob;
        if (value.Kind == vtInterface)
            blob = std::dynamic_pointer_cast<IDsBlob>(manager->GetAsInterface(value));
        if (SQLType == stAsciiStream) {
            if (blob) manager->SetAsString(value, blob->GetString());
            SQLType = stString;
        } else if (SQLType == stUnicodeStream) {
            if (blob) manager->SetAsUnicodeString(value, blob->GetUnicodeString());
            SQLType = stUnicodeString;
        } else {
            // The bytes travel as a string inside the TDsVariant; StrToBytes turns them back
            // below.
            if (blob) manager->SetAsString(value, BytesToStr(blob->GetBytes()));
            emptyBlob = blob && !blob->IsEmpty() && blob->Length() == 0;
            SQLType = stBytes;
        }
    }

    const IDsVariantManagerPtr& soft = SoftVariantManager();
    Variant oleValue;
    // A decimal goes as the text of every digit, not through a double.
    bool decimalText = false;
    switch (value.Kind) {
        case vtNull: oleValue = Variant::Null(); break;
        case vtBoolean: oleValue = Variant(soft->GetAsBoolean(value)); break;
        case vtInteger: {
            // Values beyond 32 bits go as 64-bit integers.
            const int64_t v = soft->GetAsInteger(value);
            // 2147483647 still goes as a 32-bit integer, 2147483648 as a 64-bit one. The width
            // matters twice, since the ADO type is later taken from this Variant.
            if (v >= INT32_MIN && v <= INT32_MAX) oleValue = Variant(static_cast<int>(v));
            else oleValue = Variant(static_cast<long long>(v));
            break;
        }
        case vtFloat:
            if (SQLType == stBigDecimal) {
                oleValue = Variant(FloatToExactSqlStr(soft->GetAsFloat(value)));
                // Without this mark the ADO type would be taken from the Variant, and the decimal
                // would be declared as text.
                decimalText = true;
            } else {
                oleValue = Variant(static_cast<double>(soft->GetAsFloat(value)));
            }
            break;
        case vtString: oleValue = Variant(soft->GetAsString(value)); break;
        case vtUnicodeString: oleValue = Variant(soft->GetAsUnicodeString(value)); break;
        case vtDateTime: oleValue = Variant::FromDate(soft->GetAsDateTime(value)); break;
        default: oleValue = Variant(); break;
    }

    int32_t size = 0;
    // Text sizes are counted in bytes for a narrow string and in UTF-16 units for a wide one, with
    // 1 as the least, so '' has size 1. Types not handled here keep size 0.
    if (SQLType == stString) {
        size = std::max<int32_t>(static_cast<int32_t>(soft->GetAsString(value).size()), 1);
    } else if (SQLType == stUnicodeString) {
        size = std::max<int32_t>(static_cast<int32_t>(soft->GetAsUnicodeString(value).size()), 1);
    } else if (SQLType == stBytes) {
        const TByteDynArray bytes = value.Kind == vtNull ? TByteDynArray()
                                                         : StrToBytes(soft->GetAsString(value));
        size = static_cast<int32_t>(bytes.size());
        // No bytes mean null unless they came from a blob that is set but has length 0; that one
        // is sent as an empty array.
        oleValue = bytes.empty() && !emptyBlob ? Variant::Null() : BytesToVariant(bytes);
    }

    // A date goes as a date and a time as a time of day: as a timestamp the
    // server would store the time of a date and the day of a time.
    const bool dateTyped = value.Kind == vtDateTime &&
                           (SQLType == stDate || SQLType == stTime || SQLType == stTimestamp);
    // A null does not show its type, so the declared SQL type decides; the same holds for decimals
    // sent as text and for dates. Otherwise the Variant decides: an integer 5 bound as stString is
    // typed from the integer.
    const int32_t adoType = oleValue.IsNull() || decimalText || dateTyped
                                ? MapSQLTypeToAdoType(SQLType)
                                : MapVariantTypeToAdoType(oleValue);
    Parameters& parameters = FAdoCommand->GetParameters();
    // Append adds at the end whatever the index says, so positions beyond the known ones must be
    // bound in ascending order: with two known, binding 4 before 3 would put "P4" in third place.
    if (ParameterIndex > paramCount) {
        parameters.Append(FAdoCommand->CreateParameter("P" + IntToStr(ParameterIndex), adoType,
                                                       adParamInput, size, oleValue));
    } else {
        _ParameterPtr parameter = parameters.Item(ParameterIndex - 1);
        // Type and size are replaced together with the value, as the value bound before may have
        // been of another kind. The direction is left as it stands.
        parameter->SetType(adoType);
        parameter->SetSize(size);
        parameter->SetValue(oleValue);
    }
}

// ---------------------------------------------------------------------------
// TDsAdoCallableStatement

TDsAdoCallableStatement::TDsAdoCallableStatement(const IDsPlainDriverPtr& PlainDriver,
                                                 const IDsConnectionPtr& Connection,
                                                 const std::string& SQL, const TStrings* Info)
    : TDsAdoPreparedStatement(PlainDriver, Connection, SQL, Info) {
    // From here on the text is taken as a procedure name, and KnownParameterCount counts the
    // command's own Parameters.
    FAdoCommand->SetCommandType(adCmdStoredProc);
}

TDsVariant TDsAdoCallableStatement::GetOutParam(int32_t ParameterIndex) {
    TDsVariant result;
    // The index is a position from 1 in the command's whole parameter list. Outside 1 to
    // FOutParamCount nothing is raised: the caller gets an unset value and last-was-null.
    if (ParameterIndex > FOutParamCount || ParameterIndex < 1) {
        FLastWasNull = true;
        return result;
    }
    const Variant& value = FAdoCommand->GetParameters().Item(ParameterIndex - 1)->GetValue();
    const IDsVariantManagerPtr& manager = DefaultVariantManager();
    switch (value.BaseType()) {
        case varSmallint: case varInteger: case varInt64: case varShortInt: case varByte:
        case varWord: case varLongWord:
            manager->SetAsInteger(result, value.ToInt64());
            break;
        case varSingle: case varDouble:
            manager->SetAsFloat(result, value.ToDouble());
            break;
        case varDate:
            manager->SetAsDateTime(result, value.ToDateTime());
            break;
        case varOleStr: case varString:
            manager->SetAsString(result, value.ToString());
            break;
        // A kind without a case above reads as null, just as Null itself does, and FLastWasNull
        // does not tell the two apart.
        default:
            manager->SetNull(result);
            break;
    }
    FLastWasNull = manager->IsNull(result);
    return result;
}
