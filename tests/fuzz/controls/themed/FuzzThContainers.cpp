// Feeds arbitrary bytes to the container readers (string, wave, bitmap and
// image lists, with and without the index table): any outcome but a clean
// result or a read error is a fault.
#include <cstddef>
#include <cstdint>

#include "controls/themed/ThContainers.h"
#include "controls/themed/ThImageLists.h"

namespace {

template <typename List>
void Feed(const uint8_t* data, size_t size, bool withIndex) {
    TMemoryStream source;
    source.WriteBuffer(data, static_cast<int64_t>(size));
    source.SetPosition(0);
    List list(nullptr);
    try {
        list.LoadFromStream(&source, withIndex);
    } catch (const EReadError&) {
    } catch (const EThInvalidWave&) {
    } catch (const EThErrorCheckingWave&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the reader.
    const bool withIndex = data[0] & 1;
    switch ((data[0] >> 1) % 4) {
        case 0: Feed<TThStringList>(data + 1, size - 1, withIndex); break;
        case 1: Feed<TThWaveList>(data + 1, size - 1, withIndex); break;
        case 2: Feed<TThBitmapList>(data + 1, size - 1, withIndex); break;
        default: Feed<TThImageList>(data + 1, size - 1, withIndex); break;
    }
    return 0;
}
