// The query and table components: the editable datasets the application
// places on its data module.
#pragma once

#include "components/DsAbstractDataset.h"
#include "components/DsAbstractTable.h"

// A dataset over the rows of its SQL text.
class TDsQuery : public TDsAbstractDataset {
public:
    explicit TDsQuery(TComponent* AOwner);
    ~TDsQuery() override;
};

// A dataset over the rows of one table.
class TDsTable : public TDsAbstractTable {
public:
    explicit TDsTable(TComponent* AOwner);
    ~TDsTable() override;
};
