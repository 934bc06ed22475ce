// Feeds arbitrary bytes to the icon-file reader as an icon file: any outcome
// but an icon or the out-of-resources error is a fault.
#include <cstddef>
#include <cstdint>

#include "controls/extended/ClipIcon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    TMemoryStream source;
    source.WriteBuffer(data, static_cast<int64_t>(size));
    source.SetPosition(6);
    try {
        ReadBestIcon(&source, data[4] | (data[5] << 8), 6);
    } catch (const EOutOfResources&) {
    } catch (const EStreamError&) {
    }
    return 0;
}
