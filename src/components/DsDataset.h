// The query component: a dataset over the rows of its SQL text.
#pragma once

#include "components/DsAbstractRODataset.h"

class TDsQuery : public TDsAbstractRODataset {
public:
    using TDsAbstractRODataset::TDsAbstractRODataset;
};
