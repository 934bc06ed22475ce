// Report streams (report files, templates, the window property): loading any
// bytes ends in a loaded design or the one error box, and what was loaded
// saves again.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "report/RP_Stream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    rpfuzz::Startup();
    TrpReport r(nullptr);
    rpfuzz::FillDesign(r);
    TMemoryStream m;
    r.SaveToStream(&m);
    const std::string design = rpfuzz::Bytes(m);
    rpfuzz::MaybeWriteSeeds({design, design.substr(0, design.size() / 2), std::string(1, '\x15') + design.substr(1)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    TrpReport r(nullptr);
    TMemoryStream in;
    if (size) in.WriteBuffer(data, static_cast<int64_t>(size));
    in.SetPosition(0);
    r.LoadFromStream(&in);
    TMemoryStream out;
    try {
        r.SaveToStream(&out);
    } catch (const EWriteError&) {
        // A loaded text too long for the stream's encodings.
    }
    return 0;
}
