#include "gui/Clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "gui/QtSupport.h"

namespace {

QClipboard* System() {
    EnsureQtApplication();
    return QGuiApplication::clipboard();
}

}  // namespace

std::string TClipboard::GetAsText() const { return FromQString(System()->text()); }

void TClipboard::SetAsText(const std::string& value) { System()->setText(ToQString(value)); }

bool TClipboard::HasFormat(uint16_t format) const {
    const QMimeData* data = System()->mimeData();
    if (!data) return false;
    if (format == CF_TEXT || format == CF_UNICODETEXT) return data->hasText();
    if (format == CF_BITMAP) return data->hasImage();
    return false;
}

void TClipboard::Clear() { System()->clear(); }

void TClipboard::Assign(const TPersistent* source) {
    if (auto* picture = dynamic_cast<const TPicture*>(source)) source = picture->GetGraphic();
    if (auto* graphic = dynamic_cast<const TGraphic*>(source)) {
        System()->setImage(graphic->ToImage());
        return;
    }
    TPersistent::Assign(source);
}

void TClipboard::AssignTo(TPersistent* dest) const {
    const QImage image = System()->image();
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
        bitmap->SetImage(image);
        return;
    }
    if (auto* picture = dynamic_cast<TPicture*>(dest)) {
        TBitmap bitmap;
        bitmap.SetImage(image);
        picture->SetGraphic(&bitmap);
        return;
    }
    TPersistent::AssignTo(dest);
}

TClipboard* Clipboard() {
    static TClipboard clipboard;
    return &clipboard;
}
