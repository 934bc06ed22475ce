// The designer's glyphs: 16 x 16 pictures painted in code, one for every
// tool-bar command, on the olive key colour the buttons and menus take as
// transparent (the bottom-left pixel).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/Graphics.h"

// The glyph of the tool-bar button of that name ("FileBtn1", "CutB",
// "Align3", "LineStyle2", ...); an empty bitmap for a name without one.
std::unique_ptr<TBitmap> rpDesignerGlyph(const std::string& name);
// The glyph of a colour button (ClB1, ClB2, ClB3) with its bar painted in
// the colour (button face for clNone).
std::unique_ptr<TBitmap> rpColorButtonGlyph(const std::string& name, TColor color);
// The 7 x 4 arrow of a small step button (up or down).
std::unique_ptr<TBitmap> rpArrowGlyph(bool up);
// The page options' orientation picture: a sheet upright (portrait) or
// lying (landscape) with a letter on it.
std::unique_ptr<TBitmap> rpOrientationPicture(bool landscape);
// The glyph names rpDesignerGlyph knows.
const std::vector<std::string>& rpDesignerGlyphNames();
