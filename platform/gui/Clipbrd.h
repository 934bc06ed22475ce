// The clipboard: text and pictures.
#pragma once

#include <memory>
#include <string>

#include <QImage>

#include "gui/Graphics.h"

constexpr uint16_t CF_TEXT = 1;
constexpr uint16_t CF_BITMAP = 2;
constexpr uint16_t CF_UNICODETEXT = 13;

class TClipboard : public TPersistent {
public:
    ~TClipboard() override;
    std::string GetAsText() const;
    void SetAsText(const std::string& value);
    // CF_BITMAP: a picture of this program or a picture file of another's.
    bool HasFormat(uint16_t format) const;
    void Clear();
    // The data of a format as a handle, null when there is none: CF_BITMAP
    // gives the picture, which the clipboard keeps until its next read or
    // change; one of more than kMaxPicturePixels raises EGraphicTooLarge,
    // a picture file of another program before it is decoded.
    void* GetAsHandle(uint16_t format);
    // Puts data given as a handle (CF_BITMAP: a picture from a graphic's
    // SaveToClipboardFormat) and takes the handle over.
    void SetAsHandle(uint16_t format, void* data);
    // Puts a picture on the clipboard in the form its graphic saves.
    void Assign(const TPersistent* source) override;

protected:
    // Loads the clipboard's picture into a graphic, or into a picture as a
    // bitmap.
    void AssignTo(TPersistent* dest) const override;

private:
    std::unique_ptr<QImage> FHandedOut;
};

// The one clipboard of the program.
TClipboard* Clipboard();
