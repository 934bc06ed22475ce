// A plain columnar listing of a dataset's records, or of a data grid's
// visible columns, built at run time on the listing report classes and
// printed (mode 0) or previewed (mode 1); any other mode builds the listing
// and throws it away.
#pragma once

#include <string>

#include "db/DB.h"
#include "gui/DBGrids.h"

void PrintDataSetListing(TDataSet* dataSet, const std::string& title, int mode);
void PrintGridListing(TCustomDBGrid* grid, const std::string& title, int mode);
