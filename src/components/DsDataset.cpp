/*
 * Constructors hand the owner to the base datasets; behaviour is inherited.
 */
#include "components/DsDataset.h"

TDsQuery::TDsQuery(TComponent* AOwner) : TDsAbstractDataset(AOwner) {}
TDsQuery::~TDsQuery() = default;

TDsTable::TDsTable(TComponent* AOwner) : TDsAbstractTable(AOwner) {}
TDsTable::~TDsTable() = default;
