// The interface through which a transparent themed control obtains the
// background of what lies behind it.
#pragma once

#include <cstdint>

#include "gui/Controls.h"
#include "gui/Graphics.h"

using HPALETTE = uintptr_t;

class IThBackground {
public:
    virtual ~IThBackground() = default;
    // The bitmap holding the background to show through, or null.
    virtual TBitmap* GetBackBitmap() = 0;
    virtual bool IsBackAvailable() = 0;
    // Draws part of the background; true when it drew.
    virtual bool DrawBackArea(TCanvas* canvas, const TRect& rect, uint32_t flags, const TPoint& offset) = 0;
    // The implementer wants to show its parent's background.
    virtual bool IsBackTransparent() = 0;
    // A point of the implementer in the background's coordinates.
    virtual void GetBackOffset(const TPoint& point, TPoint& result) = 0;
    virtual HPALETTE GetBackPalette() = 0;
    // Repaint after the background changed and pass the news on.
    virtual void UpdateBack() = 0;
    virtual TControl* GetBackControl(int index) = 0;
    virtual int GetBackControlCount() = 0;
};
