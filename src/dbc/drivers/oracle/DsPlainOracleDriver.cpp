/*
 * Forwards each client call to the entry point bound in the shared loader, which Initialize fills.
 */
#include "dbc/drivers/oracle/DsPlainOracleDriver.h"

#include "dbc/DsDbcIntfs.h"
#include "dbc/DsPlainEntryPoint.h"
#include "dbc/drivers/oracle/DsPlainOracle9i.h"

using namespace DsPlainOracle9i;

TDsOracle9iPlainDriver::TDsOracle9iPlainDriver() : FLoader(LibraryLoader()) {}

std::string TDsOracle9iPlainDriver::GetProtocol() { return "oracle-9i"; }

std::string TDsOracle9iPlainDriver::GetDescription() { return "Native Plain Driver for Oracle 9i"; }

void TDsOracle9iPlainDriver::Initialize() {
    const TDsOracleNativeLibraryLoaderPtr& loader = LibraryLoader();
    // A library already loaded, even through another driver object, skips the OCIInitialize below.
    if (loader->GetLoaded()) return;
    loader->LoadIfNeeded();
    OCIInitialize(OCI_THREADED, nullptr, nullptr, nullptr, nullptr);
}

// The pointer is read from API at each call, so it is the one bound last.
#define QV_OCI_DEFINE(name, params, args) \
    sword TDsOracle9iPlainDriver::name params { return RequireEntryPoint(LibraryLoader()->API.name, #name) args; }
QV_OCI_ENTRIES(QV_OCI_DEFINE)
#undef QV_OCI_DEFINE
