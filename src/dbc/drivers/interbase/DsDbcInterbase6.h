// The Interbase/Firebird driver: the driver that turns "qdbc:interbase-...:"
// and "qdbc:firebird...:" URLs into connections, the connection that attaches
// through the client binding and holds one transaction, the generator
// sequence and the update resolver.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbc/DsDbcConnection.h"
#include "dbc/DsDbcGenericResolver.h"
#include "dbc/drivers/interbase/DsDbcInterbase6Utils.h"
#include "dbc/drivers/interbase/DsPlainInterbaseDriver.h"

// An Interbase/Firebird connection as the driver's statements, result sets,
// blobs and metadata see it.
class IDsInterbase6Connection : public virtual IDsConnection {
public:
    // The database handle (0 while detached).
    virtual isc_db_handle* GetDBHandle() = 0;
    // The transaction handle; with "hard_commit" a transaction is started
    // first when none is open.
    virtual isc_tr_handle* GetTrHandle() = 0;
    virtual uint16_t GetDialect() = 0;
    virtual IDsInterbasePlainDriverPtr GetPlainDriver() = 0;
    // Closes the connection and runs SQL (a CREATE DATABASE text) on its own
    // handles.
    virtual void CreateNewDatabase(const std::string& SQL) = 0;
    // After a statement of the connection ran: where its own text ended the
    // transaction (a COMMIT or ROLLBACK sent as SQL leaves no transaction
    // handle), the end is noted (NoteTransactionEnded) and, with soft
    // commit, the next transaction begins, so that the statements after it
    // have one to run in.
    virtual void KeepTransaction() = 0;
};
using IDsInterbase6ConnectionPtr = std::shared_ptr<IDsInterbase6Connection>;

class TDsInterbase6Driver : public TDsAbstractDriver {
public:
    // Makes the seven plain drivers; loads no library yet.
    TDsInterbase6Driver();

    // "interbase-5", "interbase-6", "firebird-1.0", "firebird-1.5",
    // "firebird-2.0", "firebirdd-1.5", "firebirdd-2.0".
    TStringDynArray GetSupportedProtocols() override;
    // A new connection for the URL and Info, not opened yet.
    IDsConnectionPtr Connect(const std::string& Url, const TStrings* Info) override;
    int32_t GetMajorVersion() override;
    int32_t GetMinorVersion() override;
    IDsTokenizerPtr GetTokenizer() override;
    IDsStatementAnalyserPtr GetStatementAnalyser() override;

    // The plain driver of the URL's protocol ("interbase-6" for none),
    // initialised.
    IDsInterbasePlainDriverPtr GetPlainDriver(const std::string& Url);

private:
    std::vector<IDsInterbasePlainDriverPtr> FPlainDrivers;
};

// Connection properties: "hard_commit" (false), "dialect" (1 for
// "interbase-5", 3 otherwise), "codepage", "rolename", "createNewDatabase";
// lines named "isc_dpb_..." and "isc_tpb_..." go into the parameter blocks.
//
// Soft commit (the default): one transaction from attach to close, kept by
// Commit and Rollback through the retaining calls. Hard commit: a
// transaction starts on first use and each Commit and Rollback ends it.
class TDsInterbase6Connection : public TDsAbstractConnection,
                                public virtual IDsInterbase6Connection {
public:
    // A port of 0 becomes 3050. Nothing is opened yet.
    TDsInterbase6Connection(const IDsDriverPtr& Driver, const std::string& Url,
                            const IDsInterbasePlainDriverPtr& PlainDriver,
                            const std::string& HostName, int32_t Port,
                            const std::string& Database, const std::string& User,
                            const std::string& Password, const TStrings* Info);
    ~TDsInterbase6Connection() override;

    IDsStatementPtr CreateRegularStatement(const TStrings* Info) override;
    IDsPreparedStatementPtr CreatePreparedStatement(const std::string& SQL,
                                                    const TStrings* Info) override;
    IDsCallableStatementPtr CreateCallableStatement(const std::string& SQL,
                                                    const TStrings* Info) override;
    IDsSequencePtr CreateSequence(const std::string& Name, int32_t BlockSize) override;

    void Commit() override;
    void Rollback() override;
    // tiReadUncommitted raises "Isolation level do not capable".
    void Open() override;
    void Close() override;
    // Apostrophes doubled: the server reads no backslash escapes.
    std::string EscapeString(const std::string& Value) override;

    virtual void StartTransaction();

    isc_db_handle* GetDBHandle() override;
    isc_tr_handle* GetTrHandle() override;
    uint16_t GetDialect() override;
    IDsInterbasePlainDriverPtr GetPlainDriver() override;
    void CreateNewDatabase(const std::string& SQL) override;
    void KeepTransaction() override;

    // The name the client attaches to: "host:path" on port 3050,
    // "host/port:path" on another port, the path alone without a host.
    std::string AttachName() const;
    bool IsHardCommit() const { return FHardCommit; }

private:
    void LogMessage(TDsLoggingCategory Category, const std::string& Msg);

    uint16_t FDialect;
    isc_db_handle FDatabaseHandle = 0;
    isc_tr_handle FTransactionHandle = 0;
    TIscStatusVector FStatusVector{};
    IDsInterbasePlainDriverPtr FPlainDriver;
    bool FHardCommit;
};

// A generator of the database.
class TDsInterbase6Sequence : public TDsAbstractSequence {
public:
    using TDsAbstractSequence::TDsAbstractSequence;

    int64_t GetCurrentValue() override;
    int64_t GetNextValue() override;
    // " GEN_ID("name", 0) " / " GEN_ID("name", block size) ".
    std::string CurrentValueExpression() override;
    std::string NextValueExpression() override;

private:
    int64_t QueryValue(int32_t Increment);
};

// Default values are asked for "FROM RDB$DATABASE".
class TDsInterbase6CachedResolver : public TDsGenericCachedResolver {
public:
    using TDsGenericCachedResolver::TDsGenericCachedResolver;

    std::string FormCalculateStatement(const TDsResolverParameters& Columns) override;
    // Time stamps and times of ten-thousandths of a second compare with
    // those written to the millisecond.
    bool FindsRoundedTimeKeys() override { return true; }
    // A time stamp or time: the value written plus the ten-thousandths of
    // a second the stored value lies off the one read.
    std::string SubMillisecondsKept(int32_t ColumnIndex, const std::string& QuotedColumn,
                                    int32_t OldMSec) override;
    // A text: the server compares it without trailing blanks, and by a
    // collation of no case (UNICODE_CI) or accents without them too.
    bool ComparesLoosely(int32_t ColumnIndex) override {
        const TDsSQLType type = GetMetadata()->GetColumnType(ColumnIndex);
        return type == stString || type == stUnicodeString;
    }
    // A float of a NUMERIC or DECIMAL column, an integer of its scale,
    // holds no value that is not a number: sent as a double, the server
    // stored one as the lowest integer.
    bool HoldsNotANumber(int32_t ColumnIndex) override { return GetMetadata()->GetScale(ColumnIndex) == 0; }
    // " RETURNING " and the columns, on a server of 2.1 on (computed
    // columns are read back after a post); none before.
    std::string ReturningClause(const std::string& Columns) override;
    // " ROWS 1" on a server of 2.0 on; none before, where rows alike are
    // refused.
    std::string OneRowSuffix() override;
    // The NUMERIC and DECIMAL columns of places written: the server rounds
    // a value given finer to its column's places (the row showed 1.005 for
    // the 1.01 stored until read again). Given back where the server gives
    // any back (ReturningClause), from the one row changed (a key, or
    // OneRowSuffix).
    std::vector<int32_t> ColumnsStoredRounded(TDsRowUpdateType UpdateType, const TDsRowAccessor* OldRow,
                                              TDsRowAccessor* NewRow) override;

protected:
    // An identity column (its default is the next value of its generator)
    // left null: an insert names every column, and the server refuses the
    // NULL, so the value is taken before the insert even with "defaults"
    // off, and the new row is found by it.
    bool DefaultAlwaysCalculated(int32_t ColumnIndex) override;

private:
    // Whether the server is Firebird of at least Major.Minor.
    bool IsFirebirdFrom(int Major, int Minor);
};

// Registers the one Interbase/Firebird driver with the driver manager (once;
// later calls do nothing) and returns it.
const IDsDriverPtr& RegisterInterbaseDriver();
