/*
 * Paints bitmaps and text for controls and wraps a few window and memory calls. Bitmap drawing
 * funnels into DrawBitmapPart, and grid-cell text goes through DrawGridTextWrap, which picks the
 * vertical offset, to DrawTextInRect, which fills and writes. MakeDisabledBitmap and its Ex form
 * return a new bitmap that the caller must delete. VCLUtilsStartup uses the global Screen, so
 * Screen has to exist before it runs.
 */
#include "controls/extended/VCLUtils.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include <QCursor>
#include <QPainter>

#include "gui/Controls.h"
#include "gui/Forms.h"
#include "rtl/Utf8.h"
#include "win/Windows.h"
#include "controls/extended/ClipIcon.h"
#include "controls/standard/ScCoreUtils.h"
#include "controls/standard/ScCtlUtils.h"

void PlainBeep() { MessageBeep(0); }

void VCLUtilsStartup() {
    RegisterIconClipboardFormat();
    Screen->SetCursors(crHandCursor, QCursor(Qt::PointingHandCursor));
    Screen->SetCursors(crDragHandCursor, QCursor(Qt::ClosedHandCursor));
}

// The block comes from calloc, so release it with FreeZeroed, not with delete.
void* AllocZeroed(long size) { return size <= 0 ? nullptr : std::calloc(1, static_cast<size_t>(size)); }

// Takes the pointer by reference and nulls it, so a second call on the same variable does nothing.
void FreeZeroed(void*& block) {
    if (!block) return;
    std::free(block);
    block = nullptr;
}

bool IsForegroundApp() {
    HWND active = GetActiveWindow();
    return active && TWinControl::FindControl(active) != nullptr;
}

// On a screen 1920 wide, a window of 800 gets left 560; one of 2000 would get -40 and is held at
// 0.
void CenterOnScreen(TWinControl* window) {
    const int left = std::max(0, (Screen->GetWidth() - window->GetWidth()) / 2);
    const int top = std::max(0, (Screen->GetHeight() - window->GetHeight()) / 2);
    window->SetBounds(left, top, window->GetWidth(), window->GetHeight());
}

TBitmap* MakeDisabledBitmapEx(TBitmap* bitmap, TColor outlineColor, TColor backColor, TColor highlightColor,
                              TColor shadowColor, bool drawHighlight) {
    auto result = std::make_unique<TBitmap>();
    const QImage source = bitmap->Image().convertToFormat(QImage::Format_RGB32);
    // The alpha byte is masked off here and in isOutline, so the comparison looks at red, green
    // and blue alone.
    const QRgb outline = ToQColor(outlineColor).rgb() & 0xFFFFFF;
    QImage image(source.size(), QImage::Format_RGB32);
    image.fill(ToQColor(backColor));
    const QRgb highlight = ToQColor(highlightColor).rgb();
    const QRgb shadow = ToQColor(shadowColor).rgb();
    const auto isOutline = [&](int x, int y) { return (source.pixel(x, y) & 0xFFFFFF) == outline; };
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            if (drawHighlight && x > 0 && y > 0 && isOutline(x - 1, y - 1)) image.setPixel(x, y, highlight);
        }
    // The shadow pass must come second: where an outline pixel also lies diagonally below another,
    // its highlight is overwritten and the shape stays whole.
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            if (isOutline(x, y)) image.setPixel(x, y, shadow);
    result->SetImage(image);
    return result.release();
}

TBitmap* MakeDisabledBitmap(TBitmap* bitmap, TColor outlineColor) {
    return MakeDisabledBitmapEx(bitmap, outlineColor, clBtnFace, clBtnHighlight, clBtnShadow, true);
}

void DrawBitmapPart(TCanvas* canvas, int dstX, int dstY, int dstW, int dstH, int srcX, int srcY, int srcW,
                    int srcH, TBitmap* bitmap, TColor transparentColor) {
    if (!bitmap || bitmap->GetEmpty()) return;
    // The fallback is the whole bitmap's width even when a part is selected, so a 16-pixel part of
    // a 64-pixel strip is stretched to 64 unless dstW is given.
    if (dstW < 1) dstW = bitmap->GetWidth();
    if (dstH < 1) dstH = bitmap->GetHeight();
    if (srcW < 1 || srcH < 1) {
        srcX = 0;
        srcY = 0;
        srcW = bitmap->GetWidth();
        srcH = bitmap->GetHeight();
    }
    TBitmap piece;
    piece.SetImage(bitmap->Image().copy(srcX, srcY, srcW, srcH));
    if (transparentColor != clNone) {
        // A monochrome bitmap uses white as its mask whatever colour was asked for. The clDefault
        // pixel is read from the full bitmap, not from the cut piece.
        TColor mask = transparentColor;
        if (bitmap->GetMonochrome())
            mask = clWhite;
        else if (transparentColor == clDefault)
            mask = FromQColor(bitmap->Image().pixelColor(0, bitmap->GetHeight() - 1));
        piece.SetTransparentColor(ColorToRGB(mask));
        piece.SetTransparentMode(TTransparentMode::tmFixed);
        piece.SetTransparent(true);
    }
    canvas->StretchDraw(Bounds(dstX, dstY, dstW, dstH), &piece);
}

void DrawBitmapMasked(TCanvas* canvas, int x, int y, TBitmap* bitmap, TColor transparentColor) {
    DrawBitmapPart(canvas, x, y, 0, 0, 0, 0, 0, 0, bitmap, transparentColor);
}

namespace {

UINT AlignmentFlags(TAlignment alignment) {
    // DT_NOPREFIX keeps an ampersand in the text visible instead of turning it into an underline.
    UINT flags = DT_EXPANDTABS | DT_NOPREFIX;
    if (alignment == taRightJustify) flags |= DT_RIGHT;
    else if (alignment == taCenter) flags |= DT_CENTER;
    return flags;
}

}  // namespace

void DrawTextInRect(TCanvas* canvas, const TRect& rect, int dx, int dy, const std::string& text,
                    TAlignment alignment, bool wordWrap, bool rightToLeft) {
    // A carriage return forces the multi-line path even without wrapping; a lone line feed does
    // not. The rightToLeft setting takes effect in this path alone.
    if (wordWrap || text.find('\r') != std::string::npos) {
        // Several lines: filled, then laid out by the text routine.
        canvas->FillRect(rect);
        UINT flags = AlignmentFlags(alignment);
        if (wordWrap) flags |= DT_WORDBREAK;
        if (rightToLeft) flags |= DT_RTLREADING;
        TRect r{rect.Left + dx, rect.Top + dy, rect.Right - 1, rect.Bottom - 1};
        HDC dc = canvas->GetHandle();
        if (!dc) return;
        // The painter is shared with the canvas, so clip, font and pen are put back by restore.
        dc->save();
        dc->setClipRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), Qt::IntersectClip);
        dc->setFont(canvas->GetFont()->ToQFont());
        dc->setPen(ToQColor(canvas->GetFont()->GetColor()));
        DrawText(dc, text, r, flags);
        dc->restore();
        return;
    }
    // The dx inset applies to left-aligned text. In a rect from 0 to 100, a text 40 wide starts at
    // 57 when right-aligned and at 30 when centred.
    int x = rect.Left + dx;
    if (alignment == taRightJustify)
        x = rect.Right - canvas->TextWidth(text) - 3;
    else if (alignment == taCenter)
        x = rect.Left + (rect.Right - rect.Left) / 2 - canvas->TextWidth(text) / 2;
    canvas->TextRect(rect, x, rect.Top + dy, text);
}

void DrawGridTextWrap(TControl*, TCanvas* canvas, int, int, const std::string& text, const TRect& rect,
                      TAlignment alignment, int vertAlign, bool wordWrap, bool rightToLeft) {
    // Offsets are measured for one line, wrapped or not. With a cell 20 high and text 13 high,
    // centre gives 3 and bottom gives 7; the minimums keep text from starting above a low cell.
    int dy = 2;
    if (vertAlign == 1)
        dy = Larger(1, (rect.Height() - canvas->TextHeight("W")) / 2);
    else if (vertAlign == 2)
        dy = Larger(2, rect.Height() - canvas->TextHeight("W"));
    DrawTextInRect(canvas, rect, 2, dy, text, alignment, wordWrap, rightToLeft);
}

void DrawGridText(TControl* control, TCanvas* canvas, int col, int row, const std::string& text, const TRect& rect,
                  TAlignment alignment, int vertAlign, bool rightToLeft) {
    DrawGridTextWrap(control, canvas, col, row, text, rect, alignment, vertAlign, alignment == taCenter,
                     rightToLeft);
}

std::string EllipsizeText(const std::string& s, TCanvas* canvas, int maxWidth) {
    // Counted in characters and cut where one starts, never inside its
    // UTF-8 bytes.
    std::vector<size_t> starts;
    for (size_t at = 0; at < s.size();) {
        starts.push_back(at);
        qv_utf8::Decode(s, at);
    }
    std::string result = s;
    const int length = static_cast<int>(starts.size());
    // The first cut already drops two characters: of 10, 8 stay before the dots. The last tries
    // leave just "...", which is returned even if it is wider than maxWidth. Empty text skips the
    // loop, so starts is not indexed.
    for (int i = 1; i <= length && canvas->TextWidth(result) > maxWidth; ++i)
        result = s.substr(0, starts[static_cast<size_t>(Larger(0, length - i - 1))]) + "...";
    return result;
}

void StretchMaskedBlt(HDC dstDC, int dstX, int dstY, int dstW, int dstH, HDC srcDC, int srcX, int srcY, int srcW,
                      int srcH, TColor maskColor, void* palette) {
    MaskedStretchBlt(dstDC, dstX, dstY, dstW, dstH, srcDC, srcX, srcY, srcW, srcH, maskColor, palette);
}

// The index moves behind the coordinates in the forwarded call, so keep the two argument orders
// apart.
void DrawImageDisabled(TCustomImageList* imageList, int index, TCanvas* canvas, int x, int y, TColor shadowColor,
                       TColor highlightColor, bool drawHighlight) {
    DrawImageListDisabled(imageList, canvas, x, y, index, shadowColor, highlightColor, drawHighlight);
}

void DiscardQueuedMessage(HWND window, UINT msg) { RemovePendingMessage(window, msg); }
