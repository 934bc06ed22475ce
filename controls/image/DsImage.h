// TDsDbImage: the picture a blob field of the current record holds, as a
// Windows bitmap, GIF or JPEG file recognised by its first bytes. Data it
// cannot read shows as an empty picture, never as an error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/image/DsGif.h"
#include "db/DB.h"
#include "gui/Controls.h"
#include "gui/Jpeg.h"

enum TDsImageKind : uint8_t { ikBitmap, ikGIF, ikJPEG, ikUnknown };

class TDsDbImage : public TCustomControl {
public:
    explicit TDsDbImage(TComponent* owner);
    ~TDsDbImage() override;

    TDataSource* GetDataSource() const { return FDataLink->GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return FDataLink->GetFieldName(); }
    void SetDataField(const std::string& value) { FDataLink->SetFieldName(value); }
    TField* GetField() const { return FDataLink->GetField(); }
    bool GetReadOnly() const { return FDataLink->GetReadOnly(); }
    void SetReadOnly(bool value) { FDataLink->SetReadOnly(value); }
    TFieldDataLink* GetDataLink() const { return FDataLink; }
    TPicture* GetPicture() const { return FPicture; }

    bool GetAutoDisplay() const { return FAutoDisplay; }
    void SetAutoDisplay(bool value);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool GetCenter() const { return FCenter; }
    void SetCenter(bool value);
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool value);
    bool GetQuickDraw() const { return FQuickDraw; }
    void SetQuickDraw(bool value) { FQuickDraw = value; }
    // True once the picture holds what was read from the field (or what the
    // user put there).
    bool GetPictureLoaded() const { return FPictureLoaded; }

    // Reads the field into the picture (once per record).
    void LoadPicture();
    // The kind of data that begins with these three bytes.
    virtual TDsImageKind DetectImageKind(const uint8_t header[3]) const;
    void CopyPicture();
    void CutPicture();
    void PastePicture();

protected:
    void Paint() override;
    void Dispatch(TMessage& message) override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void CMEnter(TMessage& message) override;
    void CMExit(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    // A single border is the window's sunken edge.
    void FrameStyles(DWORD& style, DWORD& exStyle) const override;

private:
    void HandleDataChange();
    void HandlePictureChange();
    void WriteBackPicture();
    // Reads the blob field into picture by the kind its first bytes tell.
    void ReadField(TField* field, TPicture* picture);

    TFieldDataLink* FDataLink;
    TPicture* FPicture;
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
    bool FAutoDisplay = true;
    bool FStretch = false;
    bool FCenter = true;
    bool FPictureLoaded = false;
    bool FQuickDraw = true;
    std::unique_ptr<TDsGIFImage> FGifDecoder;
    std::unique_ptr<TJPEGImage> FJpegDecoder;
};
