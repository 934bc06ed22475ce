// The ways of the fetch benchmarks that read through this system: every
// row of the benchmark table through a result set or a TDsQuery's fields,
// summed as the reference loops sum them.
#pragma once

#include <string>
#include <vector>

#include "Rounds.h"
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

}  // namespace bench
