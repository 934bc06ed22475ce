// Integer and rectangle helpers.
#pragma once

#include "win/WinTypes.h"

// Picks the larger or smaller int, and measures rectangles, giving negative sizes for inverted
// ones.
inline int Larger(int a, int b) { return a > b ? a : b; }
inline int Smaller(int a, int b) { return a < b ? a : b; }
inline int RectWidth(const TRect& r) { return r.Right - r.Left; }
inline int RectHeight(const TRect& r) { return r.Bottom - r.Top; }
