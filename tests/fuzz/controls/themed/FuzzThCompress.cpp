// Feeds arbitrary bytes to the compressed-stream reader in both modes, to the
// zlib buffer reader and to the block decoder: any outcome but a clean result
// or a read error (a hang included) is a fault.
#include <cstddef>
#include <cstdint>
#include <vector>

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
    std::vector<uint8_t> inflated;
    try {
        DecompressBuf(data, static_cast<int32_t>(size), inflated, thcompress::MaxBlockOutput);
    } catch (const EReadError&) {
    }
    uint8_t out[thcompress::MaxBlockOutput];
    try {
        LZRWDecompress(data, out, size, sizeof out);
    } catch (const EReadError&) {
    }
    return 0;
}
