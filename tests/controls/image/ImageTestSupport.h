// Bitmaps of a chosen depth and pixels for the picture tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QImage>

#include "gui/Graphics.h"
#include "gui/GuiTest.h"

namespace imagetest {

// An indexed bitmap of 1, 4 or 8 bits whose pixel (x, y) is index(x, y).
inline std::unique_ptr<TBitmap> IndexedBitmap(int width, int height, int bits,
                                              const std::function<int(int, int)>& index) {
    const int colors = 1 << bits;
    QList<QRgb> table;
    for (int i = 0; i < colors; ++i) table << qRgb((i * 37) & 255, (i * 91 + 7) & 255, (i * 53 + 11) & 255);
    QImage image(width, height, bits == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
    image.setColorTable(table);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, static_cast<uint>(index(x, y) % colors));
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(bits == 1 ? TPixelFormat::pf1bit : bits == 4 ? TPixelFormat::pf4bit : TPixelFormat::pf8bit);
    bitmap->SetImage(image);
    return bitmap;
}

// A 24-bit bitmap whose pixel (x, y) is color(x, y) (an RGB value).
inline std::unique_ptr<TBitmap> TrueColorBitmap(int width, int height, const std::function<QRgb(int, int)>& color) {
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, color(x, y));
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    bitmap->SetImage(image);
    return bitmap;
}

inline QRgb Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0x00FFFFFF; }

inline std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

}  // namespace imagetest
