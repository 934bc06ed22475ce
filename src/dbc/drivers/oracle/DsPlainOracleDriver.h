// The one call interface of the Oracle driver over the client library: one
// operation per bound entry point, taking the entry point's arguments and
// returning its status unchanged. Every other part of the driver calls the
// library only through it. An operation whose entry point the loaded library
// lacks raises EDsSQLException naming it instead of calling.
#pragma once

#include <memory>
#include <string>

#include "dbc/DsClasses.h"
#include "dbc/DsPlainDriver.h"
#include "dbc/drivers/oracle/DsOracleClient.h"

using namespace DsOracleClient;

class IDsOraclePlainDriver : public virtual IDsPlainDriver {
public:
#define QV_OCI_DECLARE(name, params, args) virtual sword name params = 0;
    QV_OCI_ENTRIES(QV_OCI_DECLARE)
#undef QV_OCI_DECLARE
};
using IDsOraclePlainDriverPtr = std::shared_ptr<IDsOraclePlainDriver>;

// "oracle-9i". The first Initialize loads the library and calls
// OCIInitialize(OCI_THREADED) once for the process.
class TDsOracle9iPlainDriver : public TDsAbstractObject, public virtual IDsOraclePlainDriver {
public:
    TDsOracle9iPlainDriver();

    std::string GetProtocol() override;
    std::string GetDescription() override;
    void Initialize() override;

#define QV_OCI_OVERRIDE(name, params, args) sword name params override;
    QV_OCI_ENTRIES(QV_OCI_OVERRIDE)
#undef QV_OCI_OVERRIDE

private:
    // Keeps the library loaded while a plain driver lives.
    std::shared_ptr<void> FLoader;
};
