#include "dbc/mysql/DsDbcMySqlCachedResolver.h"

#include "dbc/mysql/DsDbcMySql.h"

TDsMySQLCachedResolver::TDsMySQLCachedResolver(const IDsMySQLPlainDriverPtr& PlainDriver,
                                               PMYSQL Handle, const IDsStatementPtr& Statement,
                                               const IDsResultSetMetadataPtr& Metadata)
    : TDsGenericCachedResolver(Statement, Metadata),
      FPlainDriver(PlainDriver),
      FHandle(Handle) {}

void TDsMySQLCachedResolver::PostUpdates(const IDsCachedResultSetPtr& Sender,
                                         TDsRowUpdateType UpdateType,
                                         TDsRowAccessor* OldRowAccessor,
                                         TDsRowAccessor* NewRowAccessor) {
    TDsGenericCachedResolver::PostUpdates(Sender, UpdateType, OldRowAccessor, NewRowAccessor);
    if (UpdateType == utInserted)
        UpdateAutoIncrementFields(Sender, UpdateType, OldRowAccessor, NewRowAccessor,
                                  As<IDsCachedResolver>());
}

std::string TDsMySQLCachedResolver::RoundedKeyCondition(const std::string& QuotedColumn) {
    return "(" + QuotedColumn + " > ? - INTERVAL 1000 MICROSECOND AND " + QuotedColumn +
           " < ? + INTERVAL 1000 MICROSECOND)";
}

void TDsMySQLCachedResolver::UpdateAutoIncrementFields(const IDsCachedResultSetPtr& Sender,
                                                       TDsRowUpdateType UpdateType,
                                                       TDsRowAccessor* OldRowAccessor,
                                                       TDsRowAccessor* NewRowAccessor,
                                                       const IDsCachedResolverPtr& Resolver) {
    TDsGenericCachedResolver::UpdateAutoIncrementFields(Sender, UpdateType, OldRowAccessor,
                                                        NewRowAccessor, Resolver);
    const int32_t column = GetAutoColumnIndex();
    if (column <= 0) return;
    bool isNull = false;
    const int64_t oldValue = OldRowAccessor->GetLong(column, isNull);
    if (!isNull && oldValue != 0) return;

    // The connection's handle of the moment: the INSERT ran on it, and the
    // handle the resolver was made with is gone once the connection reopens.
    IDsMySQLPlainDriverPtr plainDriver = FPlainDriver;
    PMYSQL handle = FHandle;
    if (auto connection = std::dynamic_pointer_cast<IDsMySQLConnection>(GetConnection())) {
        plainDriver = connection->GetPlainDriver();
        handle = connection->GetConnectionHandle();
    }
    NewRowAccessor->SetLong(column, plainDriver->InsertId(handle));
}
