// Any bytes as a JPEG file read by TJPEGImage at each scale, in colour or
// grey (the first byte picks; the photo loader reads at an eighth), and
// drawn: a picture of some pixels or the JPEG error, never a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gui/Jpeg.h"
#include "gui/QtSupport.h"
#include "support/CraftedPictures.h"
#include "support/FuzzSeeds.h"
#include "support/QtJpeg.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnsureQtApplication();
    if (std::getenv("QUORVIA_FUZZ_SEEDS")) {
        MaybeWriteFuzzSeeds({
            std::string(1, '\3') + QtJpeg(17, 9, false, false),
            std::string(1, '\1') + QtJpeg(8, 8, true, false),
            std::string(1, '\6') + QtJpeg(5, 3, false, true),
            std::string(1, '\3') + crafted::Jpeg(16, 16, 1),
            std::string(1, '\0') + crafted::Jpeg(16, 16, 1, true),
        });
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    TJPEGImage jpeg;
    jpeg.SetScale(static_cast<TJPEGScale>(data[0] & 3));
    jpeg.SetGrayscale((data[0] & 4) != 0);
    TMemoryStream source;
    source.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
    source.SetPosition(0);
    try {
        jpeg.LoadFromStream(&source);
        jpeg.DIBNeeded();
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    if (jpeg.GetEmpty()) return 0;
    if (jpeg.GetWidth() <= 0 || jpeg.GetHeight() <= 0) std::abort();
    TBitmap target;
    target.SetSize(8, 8);
    jpeg.Draw(target.GetCanvas(), TRect{0, 0, 8, 8});
    return 0;
}
