// The check every wrapper of a client-library entry point makes before it
// calls: a name the loaded library does not export raises EDsSQLException
// "The client library has no entry point <name>" instead of a call through
// a null address.
#pragma once

#include "dbc/DsDbcIntfs.h"

template <typename F>
F BoundEntryPoint(F Function, const char* Name) {
    if (!Function) throw EDsSQLException(Format("The client library has no entry point %s", Name));
    return Function;
}
