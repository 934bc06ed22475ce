// Feeds arbitrary bytes to the container readers (string, wave, bitmap and
// image lists, with and without the index table) and to the form-file reader
// of the lists and their items, read with no owner: any outcome but a clean
// result or a read error (or, for a bad component name, the component error,
// and for a bitmap declaring more than 50 megapixels, the too-large error)
// is a fault, and so is anything left unfreed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "controls/themed/ThContainers.h"
#include "controls/themed/ThImageLists.h"
#include "controls/themed/ThWave.h"
#include "rtl/Filer.h"
#include "support/FuzzSeeds.h"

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
    } catch (const EGraphicTooLarge&) {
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
    } catch (const EGraphicTooLarge&) {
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
    // A bitmap list and an image list of one picture each, as their readers
    // take them (the first byte picks the reader, without the index table).
    TThBitmapList bitmaps(nullptr);
    static_cast<TThBitmapListItem*>(bitmaps.Items(bitmaps.AddItem(nullptr)))->GetBitmap()->SetSize(6, 4);
    TThImageList images(nullptr);
    TBitmap strip;
    strip.SetPixelFormat(TPixelFormat::pf24bit);
    strip.SetSize(8, 4);
    TMemoryStream item;
    WriteByteValue(&item, 0);
    for (const int32_t value : {4, 4, 4}) WriteInt32(&item, value);   // height, width, growth
    WriteByteValue(&item, 0);
    WriteInt32(&item, 2);
    WriteBitmap(&item, &strip, false, -1);
    item.SetPosition(0);
    static_cast<TThImageListItem*>(images.Items(images.AddItem(nullptr)))->ReadFromStream(&item);
    const auto saved = [](auto& list, char selector) {
        TMemoryStream s;
        list.SaveToStream(&s, false);
        return std::string(1, selector) + std::string(s.Bytes().begin(), s.Bytes().end());
    };
    MaybeWriteFuzzSeeds({saved(bitmaps, 4), saved(images, 6)});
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
