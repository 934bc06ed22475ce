// Any bytes as a picture file that another program put on the clipboard
// (under the MIME type the first byte picks) pasted into a bitmap and drawn:
// a picture of at most 50 megapixels or the invalid-graphic error (the
// too-large one among them), never a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "gui/Clipbrd.h"
#include "gui/QtSupport.h"
#include "support/CraftedPictures.h"
#include "support/FuzzSeeds.h"
#include "support/PictureTests.h"

namespace {

const char* const kMimeTypes[] = {"image/png", "image/bmp", "image/jpeg", "image/gif", "image/x-icon", "image/x-other"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnsureQtApplication();
    QImage image(5, 3, QImage::Format_ARGB32);
    image.fill(qRgba(200, 20, 30, 128));
    // The first byte is the MIME type's index.
    using picturetests::Encoded;
    MaybeWriteFuzzSeeds({std::string(1, '\0') + Encoded(image, "PNG"), std::string(1, '\1') + Encoded(image, "BMP"),
                         std::string(1, '\2') + Encoded(image, "JPEG"), std::string(1, '\4') + Encoded(image, "ICO"),
                         std::string(1, '\0') + crafted::Png(30000, 30000),
                         std::string(1, '\1') + crafted::RunLengthBmp(8192, 8192)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    auto* offered = new QMimeData;
    offered->setData(kMimeTypes[data[0] % std::size(kMimeTypes)],
                     QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
    QGuiApplication::clipboard()->setMimeData(offered);
    TBitmap pasted;
    try {
        pasted.Assign(Clipboard());
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    if (uint64_t(pasted.GetWidth()) * uint64_t(pasted.GetHeight()) > kMaxPicturePixels) __builtin_trap();
    TBitmap target;
    target.SetSize(8, 8);
    pasted.Draw(target.GetCanvas(), TRect{0, 0, 8, 8});
    return 0;
}
