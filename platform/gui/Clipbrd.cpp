/*
 * Moves text and pictures between the program and Qt's clipboard. A picture read goes through
 * PastedImage into FHandedOut and leaves as an untyped pointer to that QImage; a picture written
 * comes from a graphic's SaveToClipboardFormat and ends in SetAsHandle. Ownership differs by
 * direction: the caller only borrows what GetAsHandle returns, but gives up what it passes to
 * SetAsHandle.
 */
#include "gui/Clipbrd.h"

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "gui/QtSupport.h"

namespace {

QClipboard* System() {
    // Qt's clipboard needs an application object, so one is made sure of before each use.
    EnsureQtApplication();
    return QGuiApplication::clipboard();
}

constexpr const char* kPastedTooLarge = "Imagem da área de transferência de %d x %d pixels: maior do que o permitido";

bool IsPictureFile(const QString& mimeType) { return mimeType.startsWith(QLatin1String("image/")); }

// The clipboard's picture, null when it has none. Another program puts the
// bytes of a picture file there (PNG first, then the other kinds in its
// order); they are decoded within kMaxPicturePixels, the size in their
// header checked before any pixel is made. A picture that this program put
// there is held to the same bound.
QImage PastedImage(const QMimeData* data) {
    QStringList kinds = data->formats();
    // The partition is stable: image/bmp, text/plain, image/png becomes image/png, image/bmp,
    // text/plain.
    std::stable_partition(kinds.begin(), kinds.end(),
                          [](const QString& kind) { return kind == QLatin1String("image/png"); });
    for (const QString& kind : kinds) {
        if (!IsPictureFile(kind)) continue;
        QImage image = ReadImageWithin(data->data(kind), nullptr, kMaxPicturePixels, kPastedTooLarge);
        // A kind that does not decode gives a null image, and the next one is tried.
        if (!image.isNull()) return image;
    }
    if (!data->hasImage()) return QImage();
    const QImage image = qvariant_cast<QImage>(data->imageData());
    // This image is already decoded, so its size can only be checked afterwards.
    CheckDeclaredPixels(image.size(), kMaxPicturePixels, kPastedTooLarge);
    return image;
}

}  // namespace

std::string TClipboard::GetAsText() const { return FromQString(System()->text()); }

void TClipboard::SetAsText(const std::string& value) { System()->setText(ToQString(value)); }

bool TClipboard::HasFormat(uint16_t format) const {
    const QMimeData* data = System()->mimeData();
    if (!data) return false;
    if (format == CF_TEXT || format == CF_UNICODETEXT) return data->hasText();
    if (format == CF_BITMAP) {
        const QStringList kinds = data->formats();
        return data->hasImage() || std::any_of(kinds.begin(), kinds.end(), IsPictureFile);
    }
    return false;
}

void TClipboard::Clear() { System()->clear(); }

TClipboard::~TClipboard() = default;

void* TClipboard::GetAsHandle(uint16_t format) {
    if (format != CF_BITMAP || !HasFormat(CF_BITMAP)) return nullptr;
    // HasFormat judges by the kinds offered, not by decoding. If none decodes, the result points
    // to a null QImage and is not itself null. When PastedImage throws, the image handed out
    // earlier stays in place.
    FHandedOut = std::make_unique<QImage>(PastedImage(System()->mimeData()));
    return FHandedOut.get();
}

void TClipboard::SetAsHandle(uint16_t format, void* data) {
    // Owned before the format is checked, so the throw below frees the image too.
    std::unique_ptr<QImage> image(static_cast<QImage*>(data));
    if (format != CF_BITMAP) throw EInvalidGraphic("Unsupported clipboard format");
    System()->setImage(image ? *image : QImage());
}

void TClipboard::Assign(const TPersistent* source) {
    // A picture stands for the graphic inside it. If it holds none, source becomes null and goes
    // on to the base Assign.
    if (auto* picture = dynamic_cast<const TPicture*>(source)) source = picture->GetGraphic();
    if (auto* graphic = dynamic_cast<const TGraphic*>(source)) {
        uint16_t format = 0;
        void* data = nullptr;
        void* palette = nullptr;
        const_cast<TGraphic*>(graphic)->SaveToClipboardFormat(format, data, palette);
        // A graphic that gives no data leaves the clipboard as it was.
        if (data) SetAsHandle(format, data);
        return;
    }
    TPersistent::Assign(source);
}

void TClipboard::AssignTo(TPersistent* dest) const {
    auto* self = const_cast<TClipboard*>(this);
    if (auto* graphic = dynamic_cast<TGraphic*>(dest)) {
        graphic->LoadFromClipboardFormat(CF_BITMAP, self->GetAsHandle(CF_BITMAP), nullptr);
        return;
    }
    if (auto* picture = dynamic_cast<TPicture*>(dest)) {
        TBitmap bitmap;
        bitmap.LoadFromClipboardFormat(CF_BITMAP, self->GetAsHandle(CF_BITMAP), nullptr);
        picture->SetGraphic(&bitmap);
        return;
    }
    TPersistent::AssignTo(dest);
}

TClipboard* Clipboard() {
    // Made at the first call and kept until the program ends.
    static TClipboard clipboard;
    return &clipboard;
}
