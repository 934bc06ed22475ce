// The editable dataset over one table: its SQL is the SELECT of every
// column of TableName.
#pragma once

#include <string>

#include "components/DsAbstractDataset.h"

class TDsAbstractTable : public TDsAbstractDataset {
public:
    using TDsAbstractDataset::TDsAbstractDataset;

    const std::string& GetTableName() const { return FTableName; }
    // "SELECT * FROM <name>"; an empty name clears the SQL. The statement
    // that runs quotes the name as one table (see CreateStatement).
    void SetTableName(const std::string& Value);

    bool ProviderIsSQLBased() override { return false; }
    std::string ProviderGetTableName() override { return FTableName; }
    // The command of a table is its name.
    void ProviderSetCommandText(const std::string& CommandText) override {
        SetTableName(CommandText);
    }

protected:
    // Opens the SELECT of the table with its name quoted by the connection.
    IDsPreparedStatementPtr CreateStatement(const std::string& SQL,
                                            const TStrings* Properties) override;

private:
    // The table name with each of its dotted parts quoted as one identifier
    // by the connection's quoting; an empty part raises.
    std::string QuotedTableName();

    std::string FTableName;
};
