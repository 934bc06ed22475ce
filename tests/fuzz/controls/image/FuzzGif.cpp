// Feeds arbitrary bytes to the GIF reader and decodes every frame it kept,
// half of the inputs within a bound on pixels (as the data-aware picture
// reads them) and through a copy: any outcome but a picture or the reader's
// own errors is a fault.
#include <cstddef>
#include <cstdint>

#include "controls/image/DsGif.h"
#include "gui/QtSupport.h"
#include "support/CraftedPictures.h"
#include "support/FuzzSeeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MaybeWriteFuzzSeeds({crafted::Gif(8, 8, 8, 8, 16), crafted::Gif(2, 2, 2, 2, 1), crafted::Gif(4, 4, 8, 2, 4),
                         crafted::FilledGif(300, 200, 300, 200), crafted::FilledGif(65535, 65535, 16, 16)});
    EnsureQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TDsGIFImage gif;
    gif.MaxPixels = size % 2 ? 50000 : 0;
    TMemoryStream source;
    source.WriteBuffer(data, static_cast<int64_t>(size));
    source.SetPosition(0);
    try {
        gif.LoadFromStream(&source);
    } catch (const EInvalidGraphicOperation&) {
        return 0;
    } catch (const EGraphicTooLarge&) {
        return 0;
    } catch (const EStreamError&) {
        return 0;
    }
    TDsGIFImage copy;
    copy.Assign(&gif);
    for (int i = 0; i < copy.GetFrameCount(); ++i) {
        try {
            copy.GetFrame(i)->FrameBitmap();
        } catch (const EInvalidGraphicOperation&) {
        } catch (const EGraphicTooLarge&) {
        }
    }
    return 0;
}
