// The ADO driver's binding: no client library to load; the object layer of
// platform/ado is linked in and reached through its creators.
#pragma once

#include <string>

#include "dbc/DsClasses.h"
#include "dbc/DsPlainDriver.h"

class TDsAdoPlainDriver : public TDsAbstractObject, public virtual IDsPlainDriver {
public:
    // "ado".
    std::string GetProtocol() override;
    // "Native driver for Microsoft ADO".
    std::string GetDescription() override;
    // Nothing to load.
    void Initialize() override;
};
