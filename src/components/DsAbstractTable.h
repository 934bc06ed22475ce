// The editable dataset over one table: its SQL is the SELECT of every
// column of TableName.
#pragma once

#include <string>

#include "components/DsAbstractDataset.h"

class TDsAbstractTable : public TDsAbstractDataset {
public:
    using TDsAbstractDataset::TDsAbstractDataset;

    const std::string& GetTableName() const { return FTableName; }
    // "SELECT * FROM <name>"; an empty name clears the SQL.
    void SetTableName(const std::string& Value);

    bool ProviderIsSQLBased() override { return false; }
    std::string ProviderGetTableName() override { return FTableName; }
    // The command of a table is its name.
    void ProviderSetCommandText(const std::string& CommandText) override {
        SetTableName(CommandText);
    }

private:
    std::string FTableName;
};
