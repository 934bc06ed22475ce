// Feeds arbitrary bytes to the container readers (string, wave, bitmap and
// image lists, with and without the index table) and to the form-file reader
// of the lists and their items, read with no owner: any outcome but a clean
// result or a read error (or, for a bad component name, the component error)
// is a fault, and so is anything left unfreed.
#include <cstddef>
#include <cstdint>

#include "controls/themed/ThContainers.h"
#include "controls/themed/ThImageLists.h"
#include "rtl/Filer.h"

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

// A form file of lists and items; whatever it makes is freed again. A
// component name that is no identifier is refused as the platform refuses
// it anywhere, with the component error.
void ReadFormFile(const uint8_t* data, size_t size) {
    TMemoryStream source;
    source.WriteBuffer(data, static_cast<int64_t>(size));
    source.SetPosition(0);
    TReader reader(&source);
    try {
        delete reader.ReadComponent(nullptr);
    } catch (const EReadError&) {
    } catch (const EComponentError&) {
    } catch (const EThInvalidWave&) {
    } catch (const EThErrorCheckingWave&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Each class registers itself with the form-file reader when the first
    // of its kind is made.
    delete new TThStringList(nullptr);
    delete new TThWaveList(nullptr);
    delete new TThBitmapList(nullptr);
    delete new TThImageList(nullptr);
    delete new TThStringListItem(nullptr);
    delete new TThWaveListItem(nullptr);
    delete new TThBitmapListItem(nullptr);
    delete new TThImageListItem(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the reader.
    if (data[0] & 0x80) {
        ReadFormFile(data + 1, size - 1);
        return 0;
    }
    const bool withIndex = data[0] & 1;
    switch ((data[0] >> 1) % 4) {
        case 0: Feed<TThStringList>(data + 1, size - 1, withIndex); break;
        case 1: Feed<TThWaveList>(data + 1, size - 1, withIndex); break;
        case 2: Feed<TThBitmapList>(data + 1, size - 1, withIndex); break;
        default: Feed<TThImageList>(data + 1, size - 1, withIndex); break;
    }
    return 0;
}
