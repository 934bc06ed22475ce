/*
 * Finds the background a control should show through and offers small geometry, folder and number
 * helpers. The background routines share one choice: when the direct parent is a form, a
 * non-visual component of that form provides the background; otherwise the parent itself is asked
 * for IThBackground. NotifyBackChildren goes the other way and tells dependent controls to update.
 * Nothing here keeps state between calls.
 */
#include "ThUtils.h"

#include <algorithm>

#include "gui/Forms.h"
#include "rtl/DynLibs.h"
#include "win/WinSys.h"

namespace {

// Looks one level up only. A control on a panel gets null even if the panel lies on a form, and
// the callers then query the panel.
TCustomForm* ParentForm(TControl* control) {
    return control ? dynamic_cast<TCustomForm*>(control->GetParent()) : nullptr;
}

}  // namespace

bool FindBackgroundProvider(TCustomForm* form, IThBackground*& intf) {
    intf = nullptr;
    if (!form) return false;
    for (int i = 0; i < form->GetComponentCount(); ++i) {
        TComponent* c = form->GetComponent(i);
        if (dynamic_cast<TControl*>(c)) continue;
        if (SupportsInterface(c, intf)) return true;
    }
    return false;
}

TBitmap* GetParentBackBitmap(TControl* control) {
    IThBackground* intf = nullptr;
    if (TCustomForm* form = ParentForm(control)) {
        // A form without a provider ends the search; the form itself is not asked.
        return FindBackgroundProvider(form, intf) ? intf->GetBackBitmap() : nullptr;
    }
    if (control && SupportsInterface(control->GetParent(), intf)) return intf->GetBackBitmap();
    return nullptr;
}

bool IsParentBackAvailable(TControl* control) {
    IThBackground* self = nullptr;
    // Fails for null too, so control can be used freely below.
    if (!SupportsInterface(control, self)) return false;
    IThBackground* intf = nullptr;
    if (TCustomForm* form = ParentForm(control)) {
        return FindBackgroundProvider(form, intf) && intf->IsBackAvailable();
    }
    // Transparency matters only under a parent that is not a form; on a form the provider alone
    // decides.
    if (!self->IsBackTransparent()) return false;
    return SupportsInterface(control->GetParent(), intf) && intf->IsBackAvailable();
}

void GetBackOrigin(TControl* control, const TPoint& point, TPoint& result) {
    result = point;
    if (!control) return;
    IThBackground* intf = nullptr;
    if (TCustomForm* form = ParentForm(control)) {
        if (FindBackgroundProvider(form, intf)) {
            // With point (2, 3) and the control at (10, 20) the result is (12, 23). Without a
            // provider the point comes back unchanged.
            result.X += control->GetLeft();
            result.Y += control->GetTop();
        }
        return;
    }
    if (SupportsInterface(control->GetParent(), intf)) {
        TPoint offset;
        // The parent gets the control's position and answers with the offset to add, so it can
        // account for its own place in the background.
        intf->GetBackOffset(Point(control->GetLeft(), control->GetTop()), offset);
        result.X += offset.X;
        result.Y += offset.Y;
    }
}

HPALETTE GetParentBackPalette(TControl*) {
    // Bitmaps here are true-colour and carry no palette.
    return 0;
}

void NotifyBackChildren(TControl* control, TControl* origin) {
    IThBackground* intf = nullptr;
    // Each query overwrites intf. The second runs only when origin has no interface, so intf
    // belongs to origin whenever possible.
    if (!SupportsInterface(origin, intf) && !SupportsInterface(control, intf)) return;
    const int count = intf->GetBackControlCount();
    for (int i = 0; i < count; ++i) {
        TControl* child = intf->GetBackControl(i);
        IThBackground* childIntf = nullptr;
        if (child != control && SupportsInterface(child, childIntf)) childIntf->UpdateBack();
    }
}

int BorderHitTest(const TPoint& p, const TRect& rect, uint8_t width) {
    TRect r = rect;
    // For the rectangle (0, 0, 100, 50) and width 4 the inside is (4, 4, 96, 46). Point (98, 48)
    // gives 17 and (50, 48) gives 15, while (50, 46) lies on the inner edge and gives 0.
    InflateRect(r, -width, -width);
    if (p.Y > r.Bottom) {
        if (p.X > r.Right) return 17;
        if (p.X < r.Left) return 16;
        return 15;
    }
    if (p.Y < r.Top) {
        if (p.X > r.Right) return 14;
        if (p.X < r.Left) return 13;
        return 12;
    }
    if (p.X > r.Right) return 11;
    if (p.X < r.Left) return 10;
    return 0;
}

uint16_t FocusStyleFlag(TThGlyphTextFocusStyle style) {
    switch (style) {
        case TThGlyphTextFocusStyle::fcText: return 0x40;
        case TThGlyphTextFocusStyle::fcGlyph: return 0x80;
        case TThGlyphTextFocusStyle::fcGlyphText: return 0x100;
        default: return 0;
    }
}

void GetSpecialFolder(TThPathPrefix prefix, bool withDelimiter, std::string& result) {
    switch (prefix) {
        case TThPathPrefix::ppWindows: result = GetWindowsDirectory(); break;
        case TThPathPrefix::ppSystem: result = GetSystemDirectory(); break;
        case TThPathPrefix::ppProgram: result = ExtractFilePath(GetModuleFileName(0)); break;
        // Returns at once, so that the delimiter step cannot turn the empty text into "/".
        case TThPathPrefix::ppFixed: result.clear(); return;
    }
    if (withDelimiter) {
        if (result.empty() || result.back() != '/') result += '/';
    } else if (!result.empty() && result.back() == '/') {
        result.pop_back();
    }
}

int32_t MaxOfInts(const std::vector<int32_t>& values) {
    // An empty list has no element to dereference; its 0 cannot be told from a real 0.
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

int32_t MinOfInts(const std::vector<int32_t>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

long double MinOfFloats(const std::vector<long double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

void RectSize(const TRect& rect, int32_t& width, int32_t& height) {
    width = rect.Right - rect.Left;
    height = rect.Bottom - rect.Top;
}

int32_t ThMulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    const int64_t p = int64_t(a) * b;
    // Widened before the negation, so the smallest 32-bit divisor does not overflow. The sign
    // moves to n, leaving q positive.
    const int64_t q = c < 0 ? -int64_t(c) : c;
    const int64_t n = c < 0 ? -p : p;
    // Half the divisor is added to the magnitude, as integer division cuts towards zero: 7 / 2
    // gives (7 + 1) / 2 = 4, and -7 / 2 gives -4.
    const int64_t r = n >= 0 ? (n + q / 2) / q : -((-n + q / 2) / q);
    return static_cast<int32_t>(r);
}
