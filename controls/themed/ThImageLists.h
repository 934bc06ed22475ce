// Image lists of the themed controls: items holding one bitmap or a strip
// of equally sized images, a connector presenting platform image lists as
// the lists of one framework list, and the routines that treat platform and
// framework image lists alike.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/themed/ThContainers.h"
#include "controls/themed/ThTypes.h"
#include "gui/ImgList.h"

class TThCustomImageList : public TThItemOwner<TCustomImageList>,
                           public IThControlKind,
                           public IFilerProperties,
                           public IFilerChildren {
public:
    explicit TThCustomImageList(TComponent* owner) : TThItemOwner(owner) {}
    void Assign(const TPersistent* source) override;
    int GetControlKind() override { return 14; }

    TThSavePixelFormat DefaultPixelFormat = TThSavePixelFormat::spfDefault;
    uint8_t ListKind() const { return FListKind; }

    // The design-time position: Left in the low 16 bits, Top in the high.
    uint32_t DesignInfo = 0;
    // "Left" and "Top", each written when it differs from the ancestor's
    // (from 0 without one); the items follow as child components.
    void DefineProperties(TFiler* filer) override;
    void GetChildren(const std::function<void(TComponent*)>& proc) override;

    void LockUpdate() { ++FUpdateCount; }
    void UnlockUpdate(bool notify);
    // Tells the registered controls, unless an update is open.
    void Change();

    // Image access by list index (an item) and image index; a negative list
    // index raises EListError.
    virtual TCanvas* GetListCanvas(int listIndex) = 0;
    virtual void GetImageRect(int listIndex, int imageIndex, TRect& rect) = 0;
    virtual int GetImageExtent(int listIndex, int which) = 0;
    virtual int ImageCountOf(int listIndex) = 0;
    virtual bool IsValidImage(int listIndex, int imageIndex) = 0;
    virtual void GetImageAsBitmap(int listIndex, int imageIndex, TBitmap* bitmap) = 0;
    virtual bool IsListMasked(int listIndex) = 0;
    virtual TColor GetTransparentColorOf(int listIndex, int imageIndex) = 0;
    virtual TColor GetImagePixel(const TPoint& point, int listIndex, int imageIndex) = 0;
    virtual void DrawImageAt(TCanvas* canvas, int x, int y, int listIndex, int imageIndex) = 0;
    // The image placed in destRect by the drawing flags (ThGraphics);
    // outRect receives the area covered.
    virtual void DrawImageInRect(TCanvas* canvas, const TRect& destRect, TRect& outRect, int imageIndex,
                                 int listIndex, uint16_t flags) = 0;
    // The same with a given transparent colour and, with dbClip, clipped to
    // rect moved by clipOffset.
    virtual void DrawImageEx(TCanvas* canvas, const TRect& rect, int imageIndex, int listIndex,
                             TColor transparentColor, uint32_t clipOffset, uint16_t flags) = 0;

protected:
    // Drawing a bitmap that holds the image (bitmap lists, connectors).
    static void DrawHeldInRect(TCanvas* canvas, const TRect& destRect, TRect& outRect, TBitmap* bitmap,
                               uint16_t flags);
    static void DrawHeldEx(TCanvas* canvas, const TRect& rect, TBitmap* bitmap, TColor transparentColor,
                           uint32_t clipOffset, uint16_t flags);
    void ItemsChanged() override { Change(); }
    void OpenBracket() override { LockUpdate(); }
    void CloseBracket() override { UnlockUpdate(true); }
    void CheckListIndex(int listIndex) const;
    uint8_t FListKind = 0;

private:
    uint16_t FUpdateCount = 0;
};

// Item flags bits 4-7 carry the pixel format the content is written at.
uint8_t PixelFormatFlag(TThSavePixelFormat format);
TThSavePixelFormat PixelFormatOfFlags(uint8_t flags);
// The depth WriteBitmap takes for a pixel format.
int DepthOf(TThSavePixelFormat format);

class TThBitmapListItem : public TThListItem, public IFilerChild {
public:
    explicit TThBitmapListItem(TComponent* owner);
    // Read inside a bitmap list, the item joins it.
    void SetParentComponent(TComponent* parent) override;
    void Assign(const TPersistent* source) override;
    TBitmap* GetBitmap() const { return FBitmap.get(); }
    void SetBitmap(const TBitmap* value) { FBitmap->Assign(value); }
    TThSavePixelFormat PixelFormat = TThSavePixelFormat::spfDefault;
    bool IsEmpty() override { return FBitmap->GetEmpty(); }
    uint8_t HeaderFlags() override;
    void ReadFromStream(TStream* stream) override;
    void WriteToStream(TStream* stream) override;
    void Clear() override { FBitmap = std::make_unique<TBitmap>(); }

private:
    std::unique_ptr<TBitmap> FBitmap;
};

class TThImageListItem : public TThListItem, public IFilerChild {
public:
    explicit TThImageListItem(TComponent* owner);
    // Read inside an image list, the item joins it.
    void SetParentComponent(TComponent* parent) override;
    // Also reads the older "Bitmap" property (an image block), never
    // written.
    void DefineProperties(TFiler* filer) override;
    void Assign(const TPersistent* source) override;

    int32_t AllocBy = 4;
    TThSavePixelFormat PixelFormat = TThSavePixelFormat::spfDefault;
    int32_t GetWidth() const { return FWidth; }
    int32_t GetHeight() const { return FHeight; }
    // A new size removes every image.
    void SetWidth(int32_t value);
    void SetHeight(int32_t value);
    bool GetMasked() const { return FMasked; }
    void SetMasked(bool value);
    int ImageCount() const { return static_cast<int>(FCells.size()); }
    int CellX(int index) const { return FCells.at(static_cast<size_t>(index)).X; }
    TBitmap* GetStrip() const { return FStrip.get(); }
    TBitmap* GetMask() const { return FMask.get(); }
    void ClearImages();
    // Appends the images of source (of the same size); raises
    // EInvalidGraphicOperation for another size or a strip above 32768
    // pixels.
    void AppendImagesOf(const TThImageListItem* source);
    void DrawImageAt(TCanvas* canvas, int x, int y, int imageIndex);

    bool IsEmpty() override { return FCells.empty(); }
    uint8_t HeaderFlags() override { return TThListItem::HeaderFlags() | PixelFormatFlag(PixelFormat); }
    void ReadFromStream(TStream* stream) override;
    void WriteToStream(TStream* stream) override;
    void Clear() override { ClearImages(); }

private:
    struct Cell {
        uint16_t X;
        uint8_t Masked;
        uint8_t Spare;
    };
    void RebuildCells(int count);
    // The number of images, the strip and, when masked, the mask.
    void ReadImageBlock(TStream* stream);
    int32_t FUsedWidth = 0;
    int32_t FHeight = 16;
    int32_t FWidth = 16;
    std::unique_ptr<TBitmap> FStrip;
    std::unique_ptr<TBitmap> FMask;
    std::vector<Cell> FCells;
    bool FMasked = false;
};

class TThBitmapList : public TThCustomImageList {
public:
    explicit TThBitmapList(TComponent* owner);
    TThBitmapListItem* Item(int listIndex) const;
    TCanvas* GetListCanvas(int listIndex) override;
    void GetImageRect(int listIndex, int imageIndex, TRect& rect) override;
    int GetImageExtent(int listIndex, int which) override;
    int ImageCountOf(int listIndex) override;
    bool IsValidImage(int listIndex, int imageIndex) override;
    void GetImageAsBitmap(int listIndex, int imageIndex, TBitmap* bitmap) override;
    bool IsListMasked(int) override { return false; }
    TColor GetTransparentColorOf(int listIndex, int imageIndex) override;
    TColor GetImagePixel(const TPoint& point, int listIndex, int imageIndex) override;
    void DrawImageAt(TCanvas* canvas, int x, int y, int listIndex, int imageIndex) override;
    void DrawImageInRect(TCanvas* canvas, const TRect& destRect, TRect& outRect, int imageIndex, int listIndex,
                         uint16_t flags) override;
    void DrawImageEx(TCanvas* canvas, const TRect& rect, int imageIndex, int listIndex, TColor transparentColor,
                     uint32_t clipOffset, uint16_t flags) override;

protected:
    TThListItem* NewItem() override { return new TThBitmapListItem(this); }
};

class TThImageList : public TThCustomImageList {
public:
    explicit TThImageList(TComponent* owner);
    void Assign(const TPersistent* source) override;
    TThImageListItem* Item(int listIndex) const;
    TCanvas* GetListCanvas(int listIndex) override;
    void GetImageRect(int listIndex, int imageIndex, TRect& rect) override;
    int GetImageExtent(int listIndex, int which) override;
    int ImageCountOf(int listIndex) override;
    bool IsValidImage(int listIndex, int imageIndex) override;
    void GetImageAsBitmap(int listIndex, int imageIndex, TBitmap* bitmap) override;
    bool IsListMasked(int listIndex) override;
    TColor GetTransparentColorOf(int listIndex, int imageIndex) override;
    TColor GetImagePixel(const TPoint& point, int listIndex, int imageIndex) override;
    void DrawImageAt(TCanvas* canvas, int x, int y, int listIndex, int imageIndex) override;
    void DrawImageInRect(TCanvas* canvas, const TRect& destRect, TRect& outRect, int imageIndex, int listIndex,
                         uint16_t flags) override;
    void DrawImageEx(TCanvas* canvas, const TRect& rect, int imageIndex, int listIndex, TColor transparentColor,
                     uint32_t clipOffset, uint16_t flags) override;

protected:
    TThListItem* NewItem() override { return new TThImageListItem(this); }
};

class TThImageListConnector;

// One platform image list of a connector, by name.
class TThBorImageListItem : public TPersistent {
public:
    explicit TThBorImageListItem(TThImageListConnector* connector) : FConnector(connector) {}
    ~TThBorImageListItem() override;
    // Takes another entry's ImageList and Name.
    void Assign(const TPersistent* source) override;
    TCustomImageList* GetImageList() const { return FImageList; }
    void SetImageList(TCustomImageList* value);
    const std::string& GetName() const { return FName; }
    void SetName(const std::string& value);
    // Name, else the image list's component name.
    std::string DisplayName() const;

private:
    TThImageListConnector* FConnector;
    TCustomImageList* FImageList = nullptr;
    std::string FName;
};

class TThImageListConnector : public TThCustomImageList {
public:
    explicit TThImageListConnector(TComponent* owner);
    ~TThImageListConnector() override;

    TThBorImageListItem* AddEntry();
    int EntryCount() const { return static_cast<int>(FEntries.size()); }
    TThBorImageListItem* Entry(int index) const { return FEntries.at(static_cast<size_t>(index)).get(); }
    // Copies the entries of another connector.
    void SetImageLists(const TThImageListConnector* source);

    int Count() const override { return EntryCount(); }
    TThListItem* Items(int index) const override;
    // The entries are not items: no child components.
    void GetChildren(const std::function<void(TComponent*)>&) override {}
    TCanvas* GetListCanvas(int) override { return nullptr; }
    void GetImageRect(int listIndex, int imageIndex, TRect& rect) override;
    int GetImageExtent(int listIndex, int which) override;
    int ImageCountOf(int listIndex) override;
    bool IsValidImage(int listIndex, int imageIndex) override;
    void GetImageAsBitmap(int listIndex, int imageIndex, TBitmap* bitmap) override;
    bool IsListMasked(int listIndex) override;
    TColor GetTransparentColorOf(int listIndex, int imageIndex) override;
    TColor GetImagePixel(const TPoint&, int, int) override { return 0xFFFFFF; }
    void DrawImageAt(TCanvas* canvas, int x, int y, int listIndex, int imageIndex) override;
    void DrawImageInRect(TCanvas* canvas, const TRect& destRect, TRect& outRect, int imageIndex, int listIndex,
                         uint16_t flags) override;
    void DrawImageEx(TCanvas* canvas, const TRect& rect, int imageIndex, int listIndex, TColor transparentColor,
                     uint32_t clipOffset, uint16_t flags) override;

protected:
    TThListItem* NewItem() override { return nullptr; }
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TThBorImageListItem;
    TCustomImageList* ListOf(int listIndex) const;
    std::vector<std::unique_ptr<TThBorImageListItem>> FEntries;
    TThListItem* FShared;
};
