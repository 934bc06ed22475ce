// Feeds arbitrary bytes to the bitmap-file reader: any outcome but a picture
// or the invalid-graphic error is a fault.
#include <cstddef>
#include <cstdint>

#include "gui/Graphics.h"
#include "gui/QtSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnsureQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBitmap bitmap;
    TMemoryStream source;
    source.WriteBuffer(data, static_cast<int64_t>(size));
    source.SetPosition(0);
    try {
        bitmap.LoadFromStream(&source);
    } catch (const EInvalidGraphic&) {
    }
    return 0;
}
