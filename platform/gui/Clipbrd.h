// The clipboard: text and pictures.
#pragma once

#include <string>

#include "gui/Graphics.h"

constexpr uint16_t CF_TEXT = 1;
constexpr uint16_t CF_BITMAP = 2;
constexpr uint16_t CF_UNICODETEXT = 13;

class TClipboard : public TPersistent {
public:
    std::string GetAsText() const;
    void SetAsText(const std::string& value);
    bool HasFormat(uint16_t format) const;
    void Clear();
    // Puts a picture (as a bitmap) on the clipboard.
    void Assign(const TPersistent* source) override;

protected:
    // Copies the clipboard's picture into a bitmap or picture.
    void AssignTo(TPersistent* dest) const override;
};

// The one clipboard of the program.
TClipboard* Clipboard();
