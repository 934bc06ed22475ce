// Small routines shared by the themed controls: interface queries, the walk
// to the provider of a parent's background, the border hit test, folders and
// rectangle helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/themed/ThTypes.h"
#include "controls/themed/intfThBackGround.h"

class TCustomForm;

// True, with intf set, when obj implements interface I (false for null).
template <typename I>
bool SupportsInterface(TObject* obj, I*& intf) {
    intf = obj ? dynamic_cast<I*>(obj) : nullptr;
    return intf != nullptr;
}

// The first component owned by form that is not a control and implements
// IThBackground.
bool FindBackgroundProvider(TCustomForm* form, IThBackground*& intf);
TBitmap* GetParentBackBitmap(TControl* control);
bool IsParentBackAvailable(TControl* control);
void GetBackOrigin(TControl* control, const TPoint& point, TPoint& result);
HPALETTE GetParentBackPalette(TControl* control);
// Calls UpdateBack of every background child of origin (or of control when
// origin has no background interface), except control itself.
void NotifyBackChildren(TControl* control, TControl* origin);
inline void NotifyBackChildren(TControl* control) { NotifyBackChildren(control, control); }

// The hit-test code of point near the edges of rect deflated by width:
// HTBOTTOMRIGHT (17) .. HTLEFT (10), 0 inside.
int BorderHitTest(const TPoint& point, const TRect& rect, uint8_t width);
// The layout flag of a focus style (0x40 text, 0x80 glyph, 0x100 both).
uint16_t FocusStyleFlag(TThGlyphTextFocusStyle style);

// The Windows folder, the system folder or the program's folder; empty for
// ppFixed. withDelimiter adds one trailing "/" (an empty text becomes "/"),
// otherwise one is removed.
void GetSpecialFolder(TThPathPrefix prefix, bool withDelimiter, std::string& result);

int32_t MaxOfInts(const std::vector<int32_t>& values);
int32_t MinOfInts(const std::vector<int32_t>& values);
long double MinOfFloats(const std::vector<long double>& values);
void RectSize(const TRect& rect, int32_t& width, int32_t& height);
// Null for an empty text, else the text's characters.
inline const char* PCharOf(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }
inline int32_t IncAndGet(int32_t& counter) { return ++counter; }

// a x b / c with a 64-bit product, rounded half away from zero; -1 for c = 0.
int32_t ThMulDiv(int32_t a, int32_t b, int32_t c);
