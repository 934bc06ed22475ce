#pragma once
// Kept pictures of small controls, each under a key made of everything its
// painting reads; the oldest goes when one more is made.
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <deque>
#include <utility>

#include "gui/Graphics.h"

template <typename TKey, size_t Most>
class TKeptPictures {
public:
    int Count() const { return static_cast<int>(FPictures.size()); }

    // The picture kept under Key; else the one Paint(TCanvas*) paints on an
    // opaque Width x Height image, kept from now on.
    template <typename TPaint>
    const QImage& Get(TKey Key, int Width, int Height, TPaint&& Paint) {
        for (const TPicture& picture : FPictures)
            if (picture.Key == Key) return picture.Image;
        QImage image(Width, Height, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            TCanvas canvas;
            canvas.SetHandle(&painter);
            Paint(&canvas);
            canvas.SetHandle(nullptr);
        }
        if (FPictures.size() >= Most) FPictures.pop_front();
        FPictures.push_back({std::move(Key), std::move(image)});
        return FPictures.back().Image;
    }

private:
    struct TPicture {
        TKey Key;
        QImage Image;
    };
    std::deque<TPicture> FPictures;
};
