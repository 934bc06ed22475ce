/*
 * Measures, arranges and draws text with 3D effects, with or without a glyph and a drop-down arrow
 * beside it. LayoutGlyphText has MeasureFxText size the text, arranges the parts as one block,
 * aligns it in the client area and, unless it just measures, draws through DrawFxText. The
 * caption's style and depths govern both the number and offset of the copies drawn and the room
 * reserved for them. For turned text, measuring also stores a starting position in the caption
 * that drawing then adds, so it has to come first.
 */
#include "ThEffectText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdlib>

#include "controls/themed/ThButtonLayout.h"
#include "controls/themed/ThFXCaption.h"
#include "controls/themed/ThGraphics.h"
#include "win/Windows.h"

namespace {

using S = TThThreeDStyle;

// Spaces the letters by the same tracing that DrawFxText gives to SetTextCharacterExtra, so the
// measured width matches the drawn one.
QFont FontOf(TFont* font, int tracing) {
    QFont f = font->ToQFont();
    if (tracing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, tracing);
    return f;
}

// 0 is a caption without position or angle, 1 an effect caption that lies level, 2 a turned one.
// Any result above 0 guarantees that the cast to TThFxCaption succeeds, which callers rely on.
int Kind(TTh3DCaption* caption) {
    auto* fx = dynamic_cast<TThFxCaption*>(caption);
    if (!fx) return 0;
    return fx->GetAngle() != 0 ? 2 : 1;
}

// The pixels an effect adds right and below the text.
int EffectDepth(TTh3DCaption* c) {
    const int ld = c->GetLightDepth(), sd = c->GetShadowDepth();
    // Must agree with the offsets in DrawFxText. A raised shadow with light depth 1 and shadow
    // depth 2 has copies up to 3 pixels apart, so 3 is added here and taken off the right edge
    // there.
    switch (c->GetStyle()) {
        case S::tdSunken:
        case S::tdRaised: return ld;
        case S::tdSunkenShadow:
        case S::tdRaisedShadow:
        case S::tdPColorSunken:
        case S::tdPColorRaised: return ld + sd;
        case S::tdShadow:
        case S::tdOutline:
        case S::tdExtrude:
        case S::tdExtrudeEnh: return sd;
        default: return 0;
    }
}

}  // namespace

// Step 0 gives color1 and step equal to steps gives color2; zero steps would divide by zero and
// return color1 instead. A channel going from 0 to 255 is 63 at step 1 of 4, as 63.75 is cut
// towards zero. The arguments must be plain RGB values, so system colours have to be converted
// first.
TColor BlendColor(TColor color1, TColor color2, int step, int steps) {
    if (steps == 0) return color1 & 0xFFFFFF;
    auto channel = [&](int shift) {
        const int a = (color1 >> shift) & 0xFF, b = (color2 >> shift) & 0xFF;
        return a + int(std::trunc(double(step) * (b - a) / steps));
    };
    return RGB(uint8_t(channel(0)), uint8_t(channel(8)), uint8_t(channel(16)));
}

// Replaces the rectangle by the size of the box around its turned shape, moved to the origin;
// angle 0 leaves even its position alone. The absolute values make it work in every quadrant: 100
// by 20 becomes 20 by 100 at 90 degrees and 85 by 85 at 45.
void RotateRectBounds(TRect& rect, int angle) {
    if (angle == 0) return;
    const double a = angle * M_PI / 180.0, s = std::sin(a), c = std::cos(a);
    const double w = rect.Width(), h = rect.Height();
    const double nw = std::fabs(w * c) + std::fabs(h * s), nh = std::fabs(w * s) + std::fabs(h * c);
    rect = Rect(0, 0, int(std::lround(nw)), int(std::lround(nh)));
}

void DrawFxText(TCanvas* canvas, const std::string& text, TTh3DCaption* caption, const TRect* clipRect,
                uint16_t flags, UINT format, const TRect& rect) {
    if (!canvas || text.empty() || IsRectEmpty(rect)) return;
    if (!canvas->GetHandle()) return;
    TFont* font = canvas->GetFont();
    // Without a caption this is a plain DrawText: flags and clipRect have no effect. The copy
    // protects the caller's const rectangle, since DrawText can change the one it gets.
    if (!caption) {
        TRect r = rect;
        DrawText(canvas->GetHandle(), text, r, format);
        return;
    }
    const int kind = Kind(caption);
    auto* fx = dynamic_cast<TThFxCaption*>(caption);
    const int saved = SaveDC(canvas->GetHandle());
    if (flags & fxClip) {
        // The text rectangle serves as the clip when none is given. The RestoreDC at the end lifts
        // the clipping again.
        const TRect c = clipRect ? *clipRect : rect;
        IntersectClipRect(canvas->GetHandle(), c.Left, c.Top, c.Right, c.Bottom);
    }
    S style = caption->GetStyle();
    TColor textColor;
    if ((flags & fxEnabled) || caption->GetDisabledStyle() == TThDisabledStyle::dsNone) {
        textColor = (style == S::tdPColorSunken || style == S::tdPColorRaised) ? canvas->GetBrush()->GetColor()
                                                                                : font->GetColor();
    } else {
        // Disabled text turns grey. Its style becomes sunken for ds3d, and for dsAuto just when
        // the caller passes fxAutoSunken; otherwise the caption's own style is kept.
        textColor = clGrayText;
        const TThDisabledStyle ds = caption->GetDisabledStyle();
        if (ds == TThDisabledStyle::ds3d || (ds == TThDisabledStyle::dsAuto && (flags & fxAutoSunken)))
            style = S::tdSunken;
    }
    // The font turns by the caption's angle for the drawing only: text the
    // owner writes afterwards on this canvas stays level.
    const int angle = fx ? fx->GetAngle() : 0;
    const int savedOrientation = font->GetOrientation();
    const TColor savedColor = font->GetColor();
    // Font orientation counts in tenths of a degree, so an angle of 30 becomes 300.
    if (kind == 2) font->SetOrientation(angle * 10);
    TRect d = rect;
    if (kind >= 1) {
        d.Left += fx->GetPosX();
        d.Top += fx->GetPosY();
    }
    const int tracing = caption->GetTracing();
    if (tracing != 0) SetTextCharacterExtra(canvas->GetHandle(), tracing);
    // Every copy is drawn without a background, so none erases another.
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    const int ld = caption->GetLightDepth(), sd = caption->GetShadowDepth();
    int stepX = 1, stepY = 1;
    // The extrusion is drawn from its far end towards the text, so some directions start shifted.
    // With toBottomRight and a shadow depth of 3, d starts at +4, the copies land at +3, +2 and
    // +1, and the text covers the last. With toTopLeft the copies land at +1, +2 and +3, and the
    // text ends at +3.
    if (style == S::tdExtrude || style == S::tdExtrudeEnh) {
        switch (caption->GetOrientation()) {
            case TThThreeDOrientation::toBottomLeft: OffsetRect(d, 0, sd + 1); stepX = 1; stepY = -1; break;
            case TThThreeDOrientation::toBottomRight: OffsetRect(d, sd + 1, sd + 1); stepX = -1; stepY = -1; break;
            case TThThreeDOrientation::toTopLeft: stepX = 1; stepY = 1; break;
            case TThThreeDOrientation::toTopRight: OffsetRect(d, sd + 1, 0); stepX = -1; stepY = 1; break;
        }
    }
    // The offsets add up: each call moves d from where the previous copy was, not from the
    // original rectangle. That is why the styles below use negative steps to come back. DrawText
    // works on a copy so that it cannot disturb d.
    auto draw = [&](int dx, int dy, TColor color) {
        font->SetColor(color);
        OffsetRect(d, dx, dy);
        HDC dc = canvas->GetHandle();
        SetBkMode(dc, TRANSPARENT);
        if (kind == 2) {
            ExtTextOut(dc, d.Left, d.Top, 0, nullptr, text);
        } else {
            TRect r = d;
            DrawText(dc, text, r, format);
        }
    };
    const TColor lc = caption->GetLightColor(), sc = caption->GetShadowColor();
    switch (style) {
        case S::tdNone: draw(0, 0, textColor); break;
        // With light depth 1 the light copy lies at +1 and the text returns to 0. The text comes
        // last so that it stays on top.
        case S::tdSunken:
            d.Right -= ld;
            draw(ld, ld, lc);
            draw(-ld, -ld, textColor);
            break;
        case S::tdRaised:
            d.Right -= ld;
            draw(0, 0, lc);
            draw(ld, ld, textColor);
            break;
        // With light depth 1 and shadow depth 2 the shadow lies at 0, the light copy at 3 and the
        // text at 2.
        case S::tdSunkenShadow:
        case S::tdPColorSunken:
            d.Right -= ld + sd;
            draw(0, 0, sc);
            draw(ld + sd, ld + sd, lc);
            draw(-ld, -ld, textColor);
            break;
        // The same depths put the shadow at 3, the light copy at 0 and the text at 1.
        case S::tdRaisedShadow:
        case S::tdPColorRaised:
            d.Right -= ld + sd;
            draw(ld + sd, ld + sd, sc);
            draw(-(ld + sd), -(ld + sd), lc);
            draw(ld, ld, textColor);
            break;
        case S::tdShadow:
            d.Right -= sd;
            draw(sd, sd, sc);
            draw(-sd, -sd, textColor);
            break;
        case S::tdOutline: {
            // The text's outline stroked with a pen of the shadow depth.
            TPen* pen = canvas->GetPen();
            const TColor penColor = pen->GetColor();
            const int penWidth = pen->GetWidth();
            const TPenStyle penStyle = pen->GetStyle();
            pen->SetStyle(TPenStyle::psSolid);
            // Between BeginPath and EndPath the drawing is recorded as an outline instead of
            // appearing. The shift by half the depth makes room for the stroke, which spreads to
            // both sides of the line: depth 3 gives a shift of 1 and a pen 3 wide.
            BeginPath(canvas->GetHandle());
            draw(sd / 2, sd / 2, textColor);
            EndPath(canvas->GetHandle());
            pen->SetColor(textColor);
            pen->SetWidth(std::max(1, sd));
            StrokePath(canvas->GetHandle());
            pen->SetColor(penColor);
            pen->SetWidth(penWidth);
            pen->SetStyle(penStyle);
            break;
        }
        case S::tdExtrude:
            for (int k = 0; k < sd; ++k) draw(stepX, stepY, sc);
            draw(0, 0, textColor);
            break;
        case S::tdExtrudeEnh:
            // The colour runs towards the pure shadow colour next to the text. With a depth of 4
            // the blend steps are 3, 2, 1 and 0. A depth of 0 skips the loop, so BlendColor is not
            // reached with zero steps.
            for (int k = sd; k >= 1; --k) draw(stepX, stepY, BlendColor(ColorToRGB(sc), ColorToRGB(lc), k - 1, sd));
            draw(0, 0, textColor);
            break;
    }
    if (tracing != 0) SetTextCharacterExtra(canvas->GetHandle(), 0);
    // These belong to the canvas's font object, not to the device context, so RestoreDC would not
    // bring them back.
    font->SetColor(savedColor);
    font->SetOrientation(savedOrientation);
    RestoreDC(canvas->GetHandle(), saved);
}

// Adds up the size in a fixed order: bare text, effect depth, rotation, margin. For level text
// rect.Right comes in as the width available for wrapping; for turned text the incoming rectangle
// is ignored and the text counts as one line.
void MeasureFxText(const std::string& text, TTh3DCaption* caption, TRect& rect, UINT format, int extra,
                   bool showAccelChar, bool wordWrap, TFont* font) {
    TFont fallback;
    if (!font) font = &fallback;
    const int kind = caption ? Kind(caption) : 0;
    auto* fx = dynamic_cast<TThFxCaption*>(caption);
    const int tracing = caption ? caption->GetTracing() : 0;
    const QFont qfont = FontOf(font, tracing);
    int w = 0, h = 0;
    if (kind < 2) {
        if (kind == 1) fx->SetOrigin(0, 0);
        format |= DT_CALCRECT | DT_EXPANDTABS;
        if (wordWrap) format |= DT_WORDBREAK;
        // Text that shows nothing, including a lone accelerator mark, is measured as one space, so
        // the result keeps the height of a line.
        const bool blank = text.empty() || (showAccelChar && text == "&");
        const std::string measured = blank ? std::string(1, ' ') : text;
        if (!showAccelChar) format |= DT_NOPREFIX;
        rect.Left = rect.Top = 0;
        MeasureText(qfont, measured, rect, format);
    } else {
        const QFontMetrics fm(qfont);
        w = fm.horizontalAdvance(QString::fromUtf8(text.c_str()));
        h = fm.height();
        rect = Rect(0, 0, w, h);
    }
    if (caption) {
        const int depth = EffectDepth(caption);
        rect.Right += depth;
        rect.Bottom += depth;
    }
    if (kind == 2) {
        const int angle = fx->GetAngle();
        // The effect depth is already included, so the turned box has room for the shifted copies
        // too.
        RotateRectBounds(rect, angle);
        const double a = angle * M_PI / 180.0, s = std::sin(a), c = std::cos(a);
        const int cx = rect.Width() / 2, cy = rect.Height() / 2;
        const int w2 = w / 2, h2 = h / 2;
        const int ld = caption->GetLightDepth(), sd = caption->GetShadowDepth();
        int e = 0;
        switch (caption->GetStyle()) {
            case S::tdSunken:
            case S::tdRaised: e = ld / 2 - 1; break;
            case S::tdSunkenShadow:
            case S::tdRaisedShadow:
            case S::tdPColorSunken:
            case S::tdPColorRaised: e = (ld + sd) / 2 - 1; break;
            case S::tdShadow:
            case S::tdExtrude:
            case S::tdExtrudeEnh: e = sd / 2 - 1; break;
            default: e = 0; break;
        }
        e = std::max(e, 0);
        // Finds where the text must start so that its middle falls on the middle of the box. Text
        // of 100 by 20 at 90 degrees without an effect has a box of 20 by 100 and starts at 0,100,
        // the bottom left corner, from which it runs upwards.
        const long px = std::lround(cx - w2 * c - h2 * s) - e;
        const long py = std::lround(w2 * s + cy - h2 * c) - e;
        // Held at zero or above because the position is unsigned; -1 would turn into 65535.
        fx->SetPosition(0, uint16_t(std::max(0L, px)));
        fx->SetPosition(1, uint16_t(std::max(0L, py)));
    }
    // Even with extra 0 there is one pixel on each side; LayoutGlyphText shifts the text by 1 to
    // match.
    rect.Right += 2 * (extra + 1);
    rect.Bottom += 2 * (extra + 1);
}

// Returns the union of glyph and text, then the text, then the glyph; the fourth rectangle stays
// empty. glyphRect goes in as the source area of the glyph and comes out as the focus rectangle,
// so a caller that needs the source again must keep a copy. The layout must not be null.
std::array<TRect, 4> LayoutGlyphText(TCanvas* canvas, const std::string& text, TTh3DCaption* caption, UINT format,
                                     uint16_t flags, bool transparent, bool showAccelChar, bool wordWrap,
                                     TThGlyphTextLayout* layout, TColor transparentColor, TBitmap* mask,
                                     TRect& glyphRect, TCanvas* glyphCanvas, const TRect& clientRect) {
    std::array<TRect, 4> rects{};
    TRect focus = clientRect;
    bool focusSet = false;
    // The flag lets a caller measure with a glyph before it has a canvas for it.
    const bool glyph = !IsRectEmpty(glyphRect) && (glyphCanvas || (flags & glGlyphPresent));
    const bool hasText = !text.empty();
    // Spacing counts when text and glyph are both there; a single part gets no gap.
    const int gap = (hasText == glyph) ? layout->GetSpacing() : 0;
    TRect g = glyph ? Rect(0, 0, glyphRect.Width(), glyphRect.Height()) : TRect{};
    TRect t{};
    if (hasText) {
        // The width left for the text: a client width of 100 with spacing 4 and a glyph 16 wide
        // leaves 80.
        t.Right = std::abs(std::abs(clientRect.Width()) - gap - g.Right);
        MeasureFxText(text, caption, t, format, 0, showAccelChar, wordWrap, canvas ? canvas->GetFont() : nullptr);
    }
    const bool drawing = !(flags & glMeasureOnly);
    if (!drawing) flags |= glFocusBoth;

    auto* button = dynamic_cast<TThButtonLayout*>(layout);
    const bool arrow = button && button->GetArrow();
    const int aw = arrow ? 2 * button->GetArrowSize() - 1 : 0;
    const TThArrowPosition ap = arrow ? button->GetArrowPosition() : TThArrowPosition::apRightText;
    // The arrow's room is added to the part it belongs to, so the arranging below treats both as
    // one. An arrow on the left later needs that part shifted to free the space.
    if (arrow) {
        if (ap == TThArrowPosition::apRightText || ap == TThArrowPosition::apLeftText)
            t.Right += aw + button->GetArrowIndent();
        else
            g.Right += aw + button->GetArrowIndent();
    }

    using A = TThTextArrange;
    const A arrange = layout->GetAlignText2Glyph();
    const int tw = t.Right, th = t.Bottom, gw = g.Right, gh = g.Bottom;
    int tOff = 0, gOff = 0;
    TRect block;
    const bool sideBySide = arrange == A::taLeft || arrange == A::taLeftTop || arrange == A::taRight ||
                            arrange == A::taRightTop;
    // The smaller part is centred against the larger: text 14 high beside a glyph 20 high gets a
    // tOff of 3.
    if (sideBySide) {
        const int m = std::max(th, gh);
        if (m > th) tOff = (m - th) / 2;
        else gOff = (m - gh) / 2;
        block = Rect(0, 0, tw + gap + gw, m);
    } else {
        const int m = std::max(tw, gw);
        if (m > tw) tOff = (m - tw) / 2;
        else gOff = (m - gw) / 2;
        block = Rect(0, 0, m, th + gap + gh);
    }
    switch (arrange) {
        case A::taLeft: OffsetRect(g, tw + gap, gOff); OffsetRect(t, 0, tOff); break;
        case A::taLeftTop: OffsetRect(g, tw + gap, 0); OffsetRect(t, 0, tOff); break;
        case A::taRight: OffsetRect(g, 0, gOff); OffsetRect(t, gw + gap, tOff); break;
        case A::taRightTop: OffsetRect(g, 0, 1); OffsetRect(t, gw + gap, tOff); break;
        case A::taTop: OffsetRect(g, gOff, th + gap); OffsetRect(t, tOff, 0); break;
        case A::taTopLeft: OffsetRect(g, 0, th + gap); OffsetRect(t, tOff, 0); break;
        case A::taBottom: OffsetRect(g, gOff, 0); OffsetRect(t, tOff, gh + gap); break;
        case A::taBottomLeft: OffsetRect(t, tOff, gh + gap); break;
    }
    // Without placement t and g stay relative to the origin; otherwise they move along with the
    // aligned block.
    if (flags & glNoPlacement) {
        block = AlignRectIn(TThAlignment::agTopLeft, block, clientRect);
    } else {
        block = AlignRectIn(layout->GetAlignment(), block, clientRect);
        OffsetRect(t, block.Left + 1, block.Top + 1);
        OffsetRect(g, block.Left, block.Top);
    }
    if (arrow && ap == TThArrowPosition::apLeftText) OffsetRect(t, button->GetArrowIndent() + aw, 0);
    if (canvas) canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    format |= DT_EXPANDTABS;
    if (wordWrap) {
        // Indexed by the alignment's enum value, so the order and number of entries must follow
        // TThAlignment.
        static const UINT alignFlags[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
        format |= DT_WORDBREAK | alignFlags[static_cast<size_t>(layout->GetAlignment())];
    }
    OffsetRect(t, layout->GetOffsetX(), layout->GetOffsetY());
    OffsetRect(g, layout->GetOffsetX(), layout->GetOffsetY());
    if (flags & glClipText) {
        t.Right = std::min(t.Right, clientRect.Right);
        t.Bottom = std::min(t.Bottom, clientRect.Bottom);
    }
    if (drawing && canvas) DrawFxText(canvas, text, caption, nullptr, flags, format, t);
    rects[1] = t;
    // The three focus flags are tried in the order text, glyph, both, and a later one replaces the
    // result of an earlier one.
    if (flags & glFocusText) {
        focus = t;
        InflateRect(focus, 1, 1);
        focusSet = true;
    }
    const bool enabled = flags & fxEnabled;
    if (arrow && drawing && canvas) {
        const int y = t.Top + (t.Bottom - t.Top) / 2 - button->GetArrowSize() / 2;
        if (ap == TThArrowPosition::apRightText) {
            const int x = wordWrap ? t.Right - button->GetArrowSize() - 1 : t.Right - aw - 1;
            DrawDropDownArrow(canvas, x, y, enabled, true, button->GetArrowColor(), button->GetArrowSize());
        } else if (ap == TThArrowPosition::apLeftText) {
            DrawDropDownArrow(canvas, t.Left - button->GetArrowIndent() - aw, y, enabled, true,
                              button->GetArrowColor(), button->GetArrowSize());
        }
    }
    if (arrow && ap == TThArrowPosition::apLeftGlyph) OffsetRect(g, button->GetArrowIndent() + aw, 0);
    if (glyph && drawing && glyphCanvas && canvas) {
        TRect drawn;
        uint16_t mode = 0;
        // A mask takes precedence over the transparent colour; without transparency the mode stays
        // 0.
        if (transparent && mask) mode = dbMask;
        else if (transparent) mode = dbTransparent;
        // Uses the glyph's own size, because g may have been widened for the arrow and would
        // stretch the picture.
        const TRect target = Bounds(g.Left, g.Top, glyphRect.Width(), glyphRect.Height());
        DrawBitmapEx(canvas, target, glyphCanvas, drawn, mask, 0, transparentColor, mode, glyphRect);
    }
    if (glyph && (flags & glFocusGlyph)) {
        focus = g;
        focusSet = true;
    }
    rects[2] = g;
    TRect both;
    UnionRect(both, g, t);
    if (flags & glFocusBoth) {
        focus = both;
        InflateRect(focus, 1, 1);
        focusSet = true;
    }
    rects[0] = both;
    if (arrow && drawing && canvas) {
        const int y = g.Top + (g.Bottom - g.Top) / 2 - button->GetArrowSize() / 2;
        if (ap == TThArrowPosition::apRightGlyph)
            DrawDropDownArrow(canvas, g.Right - aw, y, enabled, true, button->GetArrowColor(), button->GetArrowSize());
        else if (ap == TThArrowPosition::apLeftGlyph)
            DrawDropDownArrow(canvas, g.Left - button->GetArrowIndent() - aw, y, enabled, true,
                              button->GetArrowColor(), button->GetArrowSize());
    }
    // With no focus flag set, the focus falls back to the client area drawn in by one pixel.
    if (!focusSet) {
        focus = clientRect;
        InflateRect(focus, -1, -1);
    }
    if (!drawing) InflateRect(focus, 1, 1);
    glyphRect = focus;
    return rects;
}
