// Any bytes as an icon file read by TIcon (half of them within a bound on
// pixels, an image's PNG checked from its header) and drawn on a bitmap: an
// icon or the invalid-graphic error, never a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <QImage>

#include "gui/Graphics.h"
#include "gui/QtSupport.h"
#include "support/CraftedPictures.h"
#include "support/FuzzSeeds.h"
#include "support/PictureTests.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnsureQtApplication();
    if (std::getenv("QUORVIA_FUZZ_SEEDS")) {
        QImage argb(3, 2, QImage::Format_ARGB32);
        argb.fill(qRgba(10, 200, 30, 128));
        QImage mono(16, 16, QImage::Format_Mono);
        mono.fill(1);
        QImage indexed = argb.convertToFormat(QImage::Format_Indexed8);
        using picturetests::Encoded;
        // Then an icon whose image is a PNG, and one whose PNG claims 30000 x
        // 30000.
        MaybeWriteFuzzSeeds({Encoded(argb, "ICO"), Encoded(mono, "ICO"), Encoded(indexed, "ICO"),
                             crafted::IconHolding(Encoded(argb, "PNG")), crafted::IconHolding(crafted::Png(30000, 30000))});
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TIcon icon;
    icon.MaxPixels = size % 2 ? 64 : 0;
    TMemoryStream source;
    source.WriteBuffer(data, static_cast<int64_t>(size));
    source.SetPosition(0);
    try {
        icon.LoadFromStream(&source);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    TBitmap target;
    target.SetSize(8, 8);
    icon.Draw(target.GetCanvas(), TRect{0, 0, 8, 8});
    return 0;
}
