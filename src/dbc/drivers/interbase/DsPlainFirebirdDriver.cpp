/*
 * Ties each Firebird protocol name to the loader of its client library. A public constructor picks
 * the loader and hands it down to the abstract base. The embedded drivers derive from the client
 * driver of their generation and replace only the loader and the two strings.
 */
#include "dbc/drivers/interbase/DsPlainFirebirdDriver.h"

#include "dbc/drivers/interbase/DsPlainFirebird10.h"
#include "dbc/drivers/interbase/DsPlainFirebird15.h"
#include "dbc/drivers/interbase/DsPlainFirebird20.h"

TDsFirebird10PlainDriver::TDsFirebird10PlainDriver()
    : TDsInterbaseAbstractPlainDriver(DsPlainFirebird10::LibraryLoader()) {}
std::string TDsFirebird10PlainDriver::GetProtocol() { return "firebird-1.0"; }
std::string TDsFirebird10PlainDriver::GetDescription() {
    return "Native Plain Driver for Firebird";
}

TDsFirebird15PlainDriver::TDsFirebird15PlainDriver()
    : TDsFirebird15PlainDriver(DsPlainFirebird15::LibraryLoader()) {}
// Lets a derived driver put in another loader while it keeps the rest of the 1.5 driver.
TDsFirebird15PlainDriver::TDsFirebird15PlainDriver(
    DsPlainInterbase6::TDsInterbaseNativeLibraryLoaderPtr Loader)
    : TDsInterbaseAbstractPlainDriver(std::move(Loader)) {}
std::string TDsFirebird15PlainDriver::GetProtocol() { return "firebird-1.5"; }
std::string TDsFirebird15PlainDriver::GetDescription() {
    return "Native Plain Driver for Firebird 1.5";
}

TDsFirebirdD15PlainDriver::TDsFirebirdD15PlainDriver()
    : TDsFirebird15PlainDriver(DsPlainFirebird15::EmbeddedLibraryLoader()) {}
// The second "d" alone tells this protocol from "firebird-1.5".
std::string TDsFirebirdD15PlainDriver::GetProtocol() { return "firebirdd-1.5"; }
std::string TDsFirebirdD15PlainDriver::GetDescription() {
    return "Native Plain Driver for Firebird Embedded 1.5";
}

TDsFirebird20PlainDriver::TDsFirebird20PlainDriver()
    : TDsFirebird20PlainDriver(DsPlainFirebird20::LibraryLoader()) {}
// Loader is a copy of the shared pointer, so the move leaves the static one in the loader function
// intact.
TDsFirebird20PlainDriver::TDsFirebird20PlainDriver(
    DsPlainInterbase6::TDsInterbaseNativeLibraryLoaderPtr Loader)
    : TDsInterbaseAbstractPlainDriver(std::move(Loader)) {}
std::string TDsFirebird20PlainDriver::GetProtocol() { return "firebird-2.0"; }
std::string TDsFirebird20PlainDriver::GetDescription() {
    return "Native Plain Driver for Firebird 2.0";
}

// Calls the protected constructor, since the default one would take the client loader.
TDsFirebirdD20PlainDriver::TDsFirebirdD20PlainDriver()
    : TDsFirebird20PlainDriver(DsPlainFirebird20::EmbeddedLibraryLoader()) {}
std::string TDsFirebirdD20PlainDriver::GetProtocol() { return "firebirdd-2.0"; }
std::string TDsFirebirdD20PlainDriver::GetDescription() {
    return "Native Plain Driver for Firebird Embedded 2.0";
}
