// Image lists: pictures of one size kept in order, drawn by index.
#pragma once

#include <functional>
#include <vector>

#include <QImage>

#include "gui/Graphics.h"

class TCustomImageList : public TComponent {
public:
    explicit TCustomImageList(TComponent* owner);

    int GetWidth() const { return FWidth; }
    void SetWidth(int value);
    int GetHeight() const { return FHeight; }
    void SetHeight(int value);
    int GetCount() const { return static_cast<int>(FImages.size()); }
    TColor BkColor = clNone;
    bool Masked = true;

    // Adds the image (a strip of several when it is wider than the list);
    // the mask's white pixels are transparent. Returns the first index.
    int Add(TBitmap* image, TBitmap* mask);
    // Adds with the pixels of one colour transparent (clDefault: the
    // bottom-left pixel's).
    int AddMasked(TBitmap* image, TColor maskColor);
    int AddIcon(TIcon* icon);
    void Insert(int index, TBitmap* image, TBitmap* mask);
    void Replace(int index, TBitmap* image, TBitmap* mask);
    void Delete(int index);
    void Clear();
    void GetBitmap(int index, TBitmap* image) const;
    void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true) const;
    // The picture at index (with transparency); null when out of range.
    QImage Image(int index) const;

    // Callers told of every change, by key.
    void RegisterChanges(const void* key, TNotifyEvent onChange);
    void UnRegisterChanges(const void* key);
    TNotifyEvent OnChange;

protected:
    // Tells the registered callers and OnChange.
    void Changed();

private:
    std::vector<QImage> Split(const QImage& image) const;
    int FWidth = 16;
    int FHeight = 16;
    std::vector<QImage> FImages;
    std::vector<std::pair<const void*, TNotifyEvent>> FLinks;
};

class TImageList : public TCustomImageList {
public:
    using TCustomImageList::TCustomImageList;
};
