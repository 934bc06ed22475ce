// A driver double for the dataset components: protocol "dsdouble". Its
// connections and statements write every call to one shared log, and every
// query answers the rows the test put on the double's table, through an
// in-memory result set that counts how often it is asked for its next row.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsDbcCachedResultSet.h"
#include "dbc/DsDbcConnection.h"
#include "dbc/DsDbcMetadata.h"
#include "dbc/DsDbcStatement.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsDbcIntfs.h"

// Stands in for a database server: a test sets columns, rows and switches on one shared
// TDoubleServer, and the driver, connections, statements and resolvers all read it and log to it.
// A query passes from TDoubleDriver::Connect to CreatePreparedStatement to one of the Execute
// methods, which builds a fresh result set from the table as it stands at that moment. Posted
// changes come back through TDoubleResolver as log lines and leave the server's Rows as they were.
// Since the state is shared, a test calls Reset first and sets its switches and table afterwards.
struct TDoubleColumn {
    std::string Label;
    TDsSQLType Type;
    int32_t Precision = 0;
    bool ReadOnly = false;
};

// Kind says which member of the variant holds the value, so each of these makers sets the two
// together.
inline TDsVariant DInt(int64_t Value) {
    TDsVariant v;
    v.Kind = vtInteger;
    v.IntegerValue = Value;
    return v;
}
inline TDsVariant DText(const std::string& Value) {
    TDsVariant v;
    v.Kind = vtString;
    v.StringValue = Value;
    return v;
}
inline TDsVariant DFloat(long double Value) {
    TDsVariant v;
    v.Kind = vtFloat;
    v.FloatValue = Value;
    return v;
}
inline TDsVariant DBool(bool Value) {
    TDsVariant v;
    v.Kind = vtBoolean;
    v.BooleanValue = Value;
    return v;
}
inline TDsVariant DDate(TDateTime Value) {
    TDsVariant v;
    v.Kind = vtDateTime;
    v.DateTimeValue = Value;
    return v;
}
inline TDsVariant DWide(const std::u16string& Value) {
    TDsVariant v;
    v.Kind = vtUnicodeString;
    v.UnicodeValue = Value;
    return v;
}
// A default variant stands for null: MakeDoubleResultSet recognises it by Kind == vtNull and
// ValueText writes it as "null".
inline TDsVariant DNull() { return TDsVariant(); }

// What every double connection and statement shares.
struct TDoubleServer {
    std::vector<std::string> Log;
    std::vector<TDoubleColumn> Columns;
    // Each row gives its cells in the order of Columns, counted from 0; the result set counts the
    // same cells from 1.
    std::vector<std::vector<TDsVariant>> Rows;
    // The statement gives an update count instead of rows.
    bool NoRows = false;
    // Next() calls on the result sets handed out.
    int Fetches = 0;
    // Queries answer through a cached result set that fetches the rows from
    // the in-memory one, as the drivers' do (so the rows are stored packed).
    bool FetchedRows = false;
    // Its texts may be longer than their columns declare (as SQLite's).
    bool LongValues = false;
    // A call whose log text starts with this raises an SQL error.
    std::string FailOn;
    // Set by MakeDoubleResultSet to what the latest query gave, which is the cached set when
    // FetchedRows is on. The pointer shares ownership, so that set lives on until the next query
    // or Reset.
    IDsResultSetPtr LastResultSet;
    // One counter for every sequence, whatever its name.
    int64_t SequenceValue = 0;
    // Its connections store every statement as it runs (no transactions).
    bool NoTransactions = false;

    // Assigning a new server drops the log, the table, the counters and every switch at once, so a
    // switch such as FetchedRows has to be set after this call.
    void Reset() { *this = TDoubleServer(); }
    // The text is logged before the failure is raised, so a failed call is still found in the log.
    // FailOn is compared as a prefix: "Post Deleted" fails the delete of any row, while "Post
    // Deleted 3" would also fail that of row 30. An empty FailOn would match every text, hence the
    // check for it.
    void Call(const std::string& Text) {
        Log.push_back(Text);
        if (!FailOn.empty() && Text.rfind(FailOn, 0) == 0)
            throw EDsSQLException(1205, "SQL Error: " + Text + " failed");
    }
    // Log entries that start with Prefix.
    std::vector<std::string> Calls(const std::string& Prefix) const {
        std::vector<std::string> result;
        for (const std::string& entry : Log)
            if (entry.rfind(Prefix, 0) == 0) result.push_back(entry);
        return result;
    }
    // Takes effect at the next query run, since the table is read only while a result set is
    // built; a refresh that runs the query again shows the new rows.
    void SetTable(std::vector<TDoubleColumn> NewColumns,
                  std::vector<std::vector<TDsVariant>> NewRows) {
        Columns = std::move(NewColumns);
        Rows = std::move(NewRows);
    }
};

inline TDoubleServer& DoubleServer() {
    // A static inside an inline function is one object for the whole program, made at the first
    // call, so every source file that includes this header sees the same server.
    static TDoubleServer server;
    return server;
}

// The in-memory rows of one query; counts the rows asked for. Its changes
// go to its resolver, when it has one.
class TCountingResultSet : public TDsVirtualResultSet {
public:
    using TDsVirtualResultSet::TDsVirtualResultSet;
    bool Next() override {
        // Counted before the move, so the call that finds no further row counts too.
        ++DoubleServer().Fetches;
        return TDsVirtualResultSet::Next();
    }
    void AttachStatement(const IDsStatementPtr& Statement) { FStatement = Statement; }
    bool ValuesMayExceedPrecision() const override { return DoubleServer().LongValues; }

protected:
    // MakeDoubleResultSet inserts the table's rows before it sets a resolver. This check and the
    // one in PostRowUpdates keep that filling away from a resolver that is not there, so it leaves
    // no "Post Inserted" in the log.
    void CalculateRowDefaults(TDsRowAccessor* RowAccessor) override {
        if (GetResolver()) TDsAbstractCachedResultSet::CalculateRowDefaults(RowAccessor);
    }
    void PostRowUpdates(TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor) override {
        if (GetResolver())
            TDsAbstractCachedResultSet::PostRowUpdates(OldRowAccessor, NewRowAccessor);
    }
};

// The resolver of an updatable double result set: logs each posted change
// as "Post <kind> <values of the new row, or of the old one for a delete>".
class TDoubleResolver : public TInterfacedObject, public virtual IDsCachedResolver {
public:
    void CalculateDefaults(const IDsCachedResultSetPtr&, TDsRowAccessor*) override {}
    void PostUpdates(const IDsCachedResultSetPtr&, TDsRowUpdateType UpdateType,
                     TDsRowAccessor* OldRowAccessor, TDsRowAccessor* NewRowAccessor) override {
        // Indexed by UpdateType itself, so the names must stand in the order of the enum's values.
        static const char* const kinds[] = {"Unmodified", "Modified", "Inserted", "Deleted"};
        // A delete has its values in the old row; the other kinds are described by the new one.
        TDsRowAccessor& row = UpdateType == utDeleted ? *OldRowAccessor : *NewRowAccessor;
        std::string text = std::string("Post ") + kinds[UpdateType];
        for (int32_t c = 1; c <= row.GetColumnCount(); ++c) {
            bool isNull = false;
            const std::string value = row.GetString(c, isNull);
            // A space goes before the first value and a comma before each later one: ID 4 and NAME
            // "four" give "Post Modified 4,four". A null is written as the word null, so a text
            // "null" looks the same in the log.
            text += (c == 1 ? " " : ",") + (row.IsNull(c) ? std::string("null") : value);
        }
        // Called once the text is complete, so FailOn can pick a kind of change or even one row,
        // and the error rises out of the post itself.
        DoubleServer().Call(text);
    }
    void UpdateAutoIncrementFields(const IDsCachedResultSetPtr&, TDsRowUpdateType,
                                   TDsRowAccessor*, TDsRowAccessor*,
                                   const IDsCachedResolverPtr&) override {
        // Only noted; the row accessors are left as they are.
        DoubleServer().Call("UpdateAutoIncrementFields");
    }
};

// The rows of the double's table; a statement that asks for an updatable
// result gets one with a logging resolver.
inline IDsResultSetPtr MakeDoubleResultSet(const IDsStatementPtr& Statement = nullptr) {
    TDoubleServer& server = DoubleServer();
    TDsColumnInfoList columns;
    for (const TDoubleColumn& c : server.Columns) {
        TDsColumnInfo& info = columns.Add();
        info.ColumnLabel = c.Label;
        info.ColumnName = c.Label;
        info.ColumnType = c.Type;
        info.Precision = c.Precision;
        info.ReadOnly = c.ReadOnly;
        info.Writable = !c.ReadOnly;
        info.Nullable = 1;
    }
    auto resultSet = std::make_shared<TCountingResultSet>(columns, "");
    resultSet->SetType(rtScrollInsensitive);
    // Rows can only be put in while the set is updatable; it goes back to read-only after the
    // filling, and turns updatable again only for a statement that asks for it.
    resultSet->SetConcurrency(rcUpdatable);
    for (const auto& row : server.Rows) {
        resultSet->MoveToInsertRow();
        // Columns count from 1 here, so cell 0 goes to column 1. A row with fewer cells than there
        // are columns leaves the rest untouched.
        for (size_t c = 0; c < row.size(); ++c)
            if (row[c].Kind == vtNull)
                resultSet->UpdateNull(static_cast<int32_t>(c) + 1);
            else
                resultSet->UpdateValue(static_cast<int32_t>(c) + 1, row[c]);
        resultSet->InsertRow();
    }
    resultSet->MoveToCurrentRow();
    resultSet->SetConcurrency(rcReadOnly);
    if (Statement) {
        resultSet->AttachStatement(Statement);
        if (Statement->GetResultSetConcurrency() == rcUpdatable) {
            resultSet->SetConcurrency(rcUpdatable);
            resultSet->SetResolver(std::make_shared<TDoubleResolver>());
        }
    }
    // The filling moved the cursor; from here the first Next gives row 1.
    resultSet->BeforeFirst();
    // Starts the count anew for this result set. The counter is shared, so what an earlier set had
    // counted is lost as well.
    server.Fetches = 0;
    if (server.FetchedRows) {
        // Remembered before the inner set is made read-only: the cache in front of it takes over
        // the concurrency asked for and gets a resolver of its own, so changes are posted from the
        // cache.
        const bool updatable = resultSet->GetConcurrency() == rcUpdatable;
        resultSet->SetConcurrency(rcReadOnly);
        auto cached = std::make_shared<TDsCachedResultSet>(
            resultSet, "", updatable ? std::make_shared<TDoubleResolver>() : nullptr);
        cached->SetType(rtScrollInsensitive);
        cached->SetConcurrency(updatable ? rcUpdatable : rcReadOnly);
        server.LastResultSet = cached;
        return cached;
    }
    server.LastResultSet = resultSet;
    return resultSet;
}

class TDoublePreparedStatement : public TDsAbstractPreparedStatement {
public:
    using TDsAbstractPreparedStatement::TDsAbstractPreparedStatement;

    // "<sql> [1=value:Type, ...]"
    std::string Describe() const {
        std::string text = GetSQL();
        // Without parameters the entry is the plain SQL, with no empty brackets after it.
        if (GetInParamCount() == 0) return text;
        text += " [";
        for (int32_t i = 1; i <= GetInParamCount(); ++i) {
            if (i > 1) text += ", ";
            text += std::to_string(i) + "=" + ValueText(GetInParamValue(i)) + ":" +
                    GetSQLTypeName(GetInParamType(i));
        }
        return text + "]";
    }

    static std::string ValueText(const TDsVariant& Value) {
        if (Value.Kind == vtNull) return "null";
        // A blob is written by its content; any other interface value has no text to show and
        // becomes "?".
        if (Value.Kind == vtInterface) {
            auto blob = std::dynamic_pointer_cast<IDsBlob>(Value.InterfaceValue);
            return blob ? blob->GetString() : "?";
        }
        return SoftVariantManager()->GetAsString(Value);
    }

    IDsResultSetPtr ExecuteQueryPrepared() override {
        NoteStatementRun(GetConnection().get(), GetSQL());
        DoubleServer().Call("ExecuteQuery " + Describe());
        // The run is logged even when no result set comes of it.
        if (DoubleServer().NoRows) return nullptr;
        return MakeDoubleResultSet(As<IDsStatement>());
    }
    // Reports one row changed whatever the SQL says; the table is not touched.
    int32_t ExecuteUpdatePrepared() override {
        NoteStatementRun(GetConnection().get(), GetSQL());
        DoubleServer().Call("ExecuteUpdate " + Describe());
        return 1;
    }
    // Only a SELECT gives rows.
    bool ExecutePrepared() override {
        NoteStatementRun(GetConnection().get(), GetSQL());
        DoubleServer().Call("Execute " + Describe());
        // Compares the first six characters after trimming, without regard to case: "  select ID"
        // gives rows, a statement that starts with WITH does not. A shorter text is no problem, as
        // substr stops at its end.
        if (DoubleServer().NoRows || UpperCase(Trim(GetSQL()).substr(0, 6)) != "SELECT") {
            // Drops the result set of an earlier run, so it is not taken for this one's.
            SetLastResultSet(nullptr);
            return false;
        }
        SetLastResultSet(MakeDoubleResultSet(As<IDsStatement>()));
        return true;
    }
    void Close() override {
        // Written to the log directly and not through Call, so FailOn cannot make a close throw;
        // the connection's Close does the same.
        DoubleServer().Log.push_back("CloseStatement");
        TDsAbstractPreparedStatement::Close();
    }
};

class TDoubleSequence : public TDsAbstractSequence {
public:
    using TDsAbstractSequence::TDsAbstractSequence;
    // Raised before it is returned, so the first value after a Reset is 1.
    int64_t GetNextValue() override { return ++DoubleServer().SequenceValue; }
    std::string CurrentValueExpression() override { return "CURRVAL(" + FName + ")"; }
    std::string NextValueExpression() override { return "NEXTVAL(" + FName + ")"; }
};

// Calls are logged first and then, where the base class keeps state for them, passed on; a call
// that FailOn stops therefore never reaches the base. Commit, Rollback, SetCatalog and the
// prepared-transaction calls end at the log.
class TDoubleConnection : public TDsAbstractConnection {
public:
    using TDsAbstractConnection::TDsAbstractConnection;
    using TDsAbstractConnection::GetDatabase;
    using TDsAbstractConnection::GetInfo;
    using TDsAbstractConnection::GetPassword;
    using TDsAbstractConnection::GetUser;

    IDsPreparedStatementPtr CreatePreparedStatement(const std::string& SQL,
                                                    const TStrings* Info) override {
        // The properties follow the SQL in braces as comma text, for example
        // {update=all,where=keyonly,defaults=true}, and are left out when there are none. Tests
        // compare this text whole, so its form must stay.
        std::string text = "Prepare " + SQL;
        if (Info && Info->GetCount() > 0) text += " {" + Info->GetCommaText() + "}";
        DoubleServer().Call(text);
        return std::make_shared<TDoublePreparedStatement>(As<IDsConnection>(), SQL, Info);
    }
    IDsSequencePtr CreateSequence(const std::string& Name, int32_t BlockSize) override {
        DoubleServer().Call("CreateSequence " + Name);
        return std::make_shared<TDoubleSequence>(As<IDsConnection>(), Name, BlockSize);
    }
    void SetAutoCommit(bool Value) override {
        DoubleServer().Call(std::string("SetAutoCommit ") + (Value ? "1" : "0"));
        TDsAbstractConnection::SetAutoCommit(Value);
    }
    void SetReadOnly(bool Value) override {
        DoubleServer().Call(std::string("SetReadOnly ") + (Value ? "1" : "0"));
        TDsAbstractConnection::SetReadOnly(Value);
    }
    void SetCatalog(const std::string& Value) override { DoubleServer().Call("SetCatalog " + Value); }
    void SetTransactionIsolation(TDsTransactIsolationLevel Level) override {
        // The level is logged as the number of its enum value.
        DoubleServer().Call("SetTransactionIsolation " + std::to_string(Level));
        TDsAbstractConnection::SetTransactionIsolation(Level);
    }
    bool HoldsTransactions() override { return !DoubleServer().NoTransactions; }
    void Commit() override { DoubleServer().Call("Commit"); }
    void Rollback() override { DoubleServer().Call("Rollback"); }
    void PrepareTransaction(const std::string& Id) override {
        DoubleServer().Call("PrepareTransaction " + Id);
    }
    void CommitPrepared(const std::string& Id) override { DoubleServer().Call("CommitPrepared " + Id); }
    void RollbackPrepared(const std::string& Id) override {
        DoubleServer().Call("RollbackPrepared " + Id);
    }
    int32_t PingServer() override {
        DoubleServer().Call("Ping");
        return 0;
    }
    void Open() override {
        DoubleServer().Call("Open");
        TDsAbstractConnection::Open();
    }
    void Close() override {
        DoubleServer().Log.push_back("Close");
        TDsAbstractConnection::Close();
    }
};

class TDoubleDriver : public TDsAbstractDriver {
public:
    TStringDynArray GetSupportedProtocols() override { return {"dsdouble"}; }
    IDsConnectionPtr Connect(const std::string& Url, const TStrings* Info) override {
        std::string text = "Connect " + Url;
        if (Info && Info->GetCount() > 0) text += " {" + Info->GetCommaText() + "}";
        // Logged before the URL is taken apart, so a failure set on "Connect" comes before any
        // connection exists. Opening is a separate call with its own log entry.
        DoubleServer().Call(text);
        std::string host, database, user, password;
        int32_t port = 0;
        TStringList info;
        ResolveDatabaseUrl(Url, Info, host, port, database, user, password, info);
        return std::make_shared<TDoubleConnection>(As<IDsDriver>(), Url, nullptr, host, port,
                                                   database, user, password, &info);
    }
};

// Registers the double once with the driver manager.
inline void RegisterDriverDouble() {
    // The lambda runs only the first time this is reached, so each test's SetUp may call the
    // function again without adding a second driver. Reset does not undo the registration.
    static const bool registered = [] {
        DriverManager()->RegisterDriver(std::make_shared<TDoubleDriver>());
        return true;
    }();
    (void)registered;
}
