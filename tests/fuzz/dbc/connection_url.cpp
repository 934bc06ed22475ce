// Any text as a connection URL, with the input's lines after the first as the
// connection's properties: the protocol and the URL's parts, or the error of a
// malformed URL (or of a port that is no number); never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dbc/DsDbcUtils.h"
#include "rtl/SysUtils.h"
#include "support/FuzzSeeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MaybeWriteFuzzSeeds({
        "qdbc:mysql://server:3307/quorvdb?UID=ana;PWD=s3cr=t\nusername=bia\npassword=x",
        "qdbc:postgresql://[::1]:5432/db?;;=;a==b\nUID=\n",
        "qdbc:sqlite:/tmp/a?b.db\n",
        "qdbc:firebird-3.0://h:99999999999/x",
        "qdbc::",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t newline = text.find('\n');
    const std::string url = text.substr(0, newline);
    TStringList info;
    if (newline != std::string::npos) info.SetText(text.substr(newline + 1));
    try {
        GetProtocolFromUrl(url, {"mysql", "postgresql", "sqlite", "firebird-3.0", ""});
    } catch (const EDsSQLException&) {
    }
    std::string host, database, user, password;
    int32_t port = -1;
    TStringList result;
    try {
        ResolveDatabaseUrl(url, &info, host, port, database, user, password, result);
    } catch (const EDsSQLException&) {
    } catch (const EConvertError&) {
    }
    return 0;
}
