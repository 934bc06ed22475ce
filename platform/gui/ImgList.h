// Image lists: pictures of one size kept in order, drawn by index.
#pragma once

#include <functional>
#include <vector>

#include <QImage>

#include "gui/Graphics.h"

class TCustomImageList : public TComponent {
public:
    explicit TCustomImageList(TComponent* owner);
    // Those told it goes unregister from it while its links still live.
    ~TCustomImageList() override { SendFreeNotifications(); }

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

class QWidget;

// An image list that can show one of its pictures following the mouse
// while something is dragged. Positions are in the client coordinates of
// the window the image is shown over (BeginDrag's or DragLock's); the
// picture's hot spot sits on the position.
class TDragImageList : public TCustomImageList {
public:
    using TCustomImageList::TCustomImageList;
    ~TDragImageList() override;
    bool SetDragImage(int index, int hotSpotX, int hotSpotY);
    bool BeginDrag(HWND window, int x, int y);
    bool DragLock(HWND window, int x, int y);
    void DragUnlock();
    bool DragMove(int x, int y);
    bool EndDrag();
    void ShowDragImage();
    void HideDragImage();
    bool GetDragging() const { return FDragging; }
    TPoint GetDragPosition() const { return FPos; }
    TPoint GetDragHotspot() const { return FHotSpot; }
    // The window the image shows in (null while not dragging).
    QWidget* DragWidget() const { return FWidget; }

private:
    void Place();
    QWidget* FWidget = nullptr;
    int FIndex = 0;
    TPoint FHotSpot{0, 0};
    HWND FWindow = nullptr;
    TPoint FPos{0, 0};
    bool FDragging = false;
    bool FShown = true;
};

class TImageList : public TDragImageList {
public:
    using TDragImageList::TDragImageList;
};
