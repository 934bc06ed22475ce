// The check every client binding makes before it calls an entry point.
#pragma once

#include "dbc/DsDbcIntfs.h"
#include "rtl/SysUtils.h"

inline constexpr char SEntryPointNotBound[] = "The client library has no entry point %s";

// Function, or EDsSQLException naming the entry point when the loaded library
// lacks it (Function is null).
template <typename F>
F RequireEntryPoint(F Function, const char* Name) {
    if (!Function) throw EDsSQLException(Format(SEntryPointNotBound, Name));
    return Function;
}
