// Feeds arbitrary bytes to the compressed-stream reader in both modes and to
// the block decoder: any outcome but a clean result or a read error is a
// fault.
#include <cstddef>
#include <cstdint>

#include "controls/themed/ThCompress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int mode = 0; mode < 2; ++mode) {
        TMemoryStream source;
        source.WriteBuffer(data, static_cast<int64_t>(size));
        source.SetPosition(0);
        TMemoryStream dest;
        try {
            DecompressStream(&source, &dest, mode);
        } catch (const EReadError&) {
        }
    }
    uint8_t out[thcompress::MaxBlockOutput];
    try {
        LZRWDecompress(data, out, size, sizeof out);
    } catch (const EReadError&) {
    }
    return 0;
}
