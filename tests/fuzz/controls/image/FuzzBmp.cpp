// Feeds arbitrary bytes to the bitmap-file reader, half of them within a
// bound on pixels: any outcome but a picture or the invalid-graphic error is
// a fault.
#include <cstddef>
#include <cstdint>

#include "gui/Graphics.h"
#include "gui/QtSupport.h"
#include "support/CraftedPictures.h"
#include "support/FuzzSeeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Small files of every depth, bottom-up and top-down, and both run-length
    // codings (rows of end-of-line codes).
    MaybeWriteFuzzSeeds({
        crafted::BmpDeclaring(4, 4, 1, 0),
        crafted::BmpDeclaring(4, 4, 4, 0),
        crafted::BmpDeclaring(4, 4, 8, 0),
        crafted::BmpDeclaring(4, -4, 16, 3),
        crafted::BmpDeclaring(4, 4, 24, 0),
        crafted::BmpDeclaring(4, 4, 32, 0),
        crafted::BmpDeclaring(4, 4, 8, 1),
        crafted::BmpDeclaring(4, 4, 4, 2),
        crafted::RunLengthBmp(300, 200),
    });
    EnsureQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBitmap bitmap;
    bitmap.MaxPixels = size % 2 ? 50000 : 0;
    TMemoryStream source;
    source.WriteBuffer(data, static_cast<int64_t>(size));
    source.SetPosition(0);
    try {
        bitmap.LoadFromStream(&source);
    } catch (const EInvalidGraphic&) {
    }
    return 0;
}
