// The ways of the fetch benchmarks that read through this system: every
// row of the benchmark table through a result set or a TDsQuery's fields,
// summed as the reference loops sum them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Rounds.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/DsDbcIntfs.h"

namespace bench {

// Reads the result set to its end, then holds what it keeps and closes it.
inline TChecksum SumResultSet(const IDsResultSetPtr& rs, const THeld& Held) {
    TChecksum sum;
    while (rs->Next()) {
        sum.Ints += rs->GetInt(1);
        sum.Longs += rs->GetLong(2);
        sum.Amounts += rs->GetDouble(3);
        sum.Bytes += static_cast<int64_t>(rs->GetString(4).size());
        sum.Days += rs->GetDate(5);
        sum.Stamps += rs->GetTimestamp(6);
        sum.Ratios += rs->GetDouble(7);
        const int32_t nint = rs->GetInt(8);
        if (rs->WasNull())
            ++sum.Nulls;
        else
            sum.Ints += nint;
        for (int32_t column : {9, 10}) {
            const std::string text = rs->GetString(column);
            if (rs->WasNull())
                ++sum.Nulls;
            else
                sum.Bytes += static_cast<int64_t>(text.size());
        }
        ++sum.Rows;
    }
    Held();
    rs->Close();
    return sum;
}

// Opens the dataset, reads every record through its fields, then holds
// what it keeps and closes it.
inline TChecksum SumDataset(TDsQuery& Dataset, const THeld& Held) {
    TChecksum sum;
    Dataset.Open();
    std::vector<TField*> f;
    for (int i = 0; i < 10; ++i) f.push_back(Dataset.GetFields()->GetField(i));
    while (!Dataset.GetEof()) {
        sum.Ints += f[0]->GetAsInteger();
        sum.Longs += f[1]->GetAsLargeInt();
        sum.Amounts += f[2]->GetAsFloat();
        sum.Bytes += static_cast<int64_t>(f[3]->GetAsString().size());
        sum.Days += f[4]->GetAsDateTime();
        sum.Stamps += f[5]->GetAsDateTime();
        sum.Ratios += f[6]->GetAsFloat();
        if (f[7]->IsNull())
            ++sum.Nulls;
        else
            sum.Ints += f[7]->GetAsInteger();
        for (int i : {8, 9}) {
            if (f[i]->IsNull())
                ++sum.Nulls;
            else
                sum.Bytes += static_cast<int64_t>(f[i]->GetAsString().size());
        }
        ++sum.Rows;
        Dataset.Next();
    }
    Held();
    Dataset.Close();
    return sum;
}

// The query through a statement of the connection with the given
// concurrency and, when named, result set type.
struct TStatementWay {
    IDsStatementPtr Statement;
    std::string Query;
    TStatementWay(const IDsConnectionPtr& Connection, std::string Query, TDsResultSetConcurrency Concurrency,
                  std::optional<TDsResultSetType> Type = std::nullopt)
        : Statement(Connection->CreateStatement()), Query(std::move(Query)) {
        if (Type) Statement->SetResultSetType(*Type);
        Statement->SetResultSetConcurrency(Concurrency);
    }

    TChecksum Run(const THeld& Held) { return SumResultSet(Statement->ExecuteQuery(Query), Held); }
};

// Points a connection component at a private test server (its state's host,
// port, database, user and password).
template <class TServer>
void ConnectTo(TDsConnection& Connection, const std::string& Protocol, const TServer& Server) {
    Connection.SetProtocol(Protocol);
    Connection.SetHostName(Server.Host);
    Connection.SetPort(Server.Port);
    Connection.SetDatabase(Server.Database);
    Connection.SetUser(Server.User);
    Connection.SetPassword(Server.Password);
}

// The query through a TDsQuery on a connection component of its own.
struct TQueryWay {
    TDsConnection Connection{nullptr};
    TDsQuery Dataset{nullptr};
    TQueryWay(const std::string& Query, const std::function<void(TDsConnection&)>& Connect) {
        Connect(Connection);
        Dataset.SetConnection(&Connection);
        Dataset.GetSQL()->SetText(Query);
    }

    TChecksum Run(const THeld& Held) { return SumDataset(Dataset, Held); }
};

}  // namespace bench
