/*
 * Painting helpers that work on plain pixels through QImage and QPainter, with a few font, style,
 * focus and cursor routines beside them. A canvas handle, and an HDC here, is a QPainter pointer;
 * the drawing routines return quietly when they get none. Disabled and embossed looks share one
 * method: pick out the shape's pixels, paint them light one pixel right and down, then dark in
 * place. The two bitmap creators do this through TwoTone, while DrawImageListDisabled does it
 * straight on the canvas. PaintParentBackground passes the painter itself inside messages, so
 * whoever answers draws in the coordinates set up beforehand.
 */
#include "ScCtlUtils.h"

#include <QCursor>
#include <QGuiApplication>
#include <QStyle>
#include <QStyleOptionButton>
#include <QApplication>
#include <QPainter>
#include <functional>

#include "gui/Forms.h"
#include "gui/QtSupport.h"
#include "ScCoreUtils.h"
#include "ScGlyphSlots.h"

#include <QPaintDevice>
#include <QPixmap>

void UpdateTrackFont(TFont* TrackFont, TFont* Font, TScTrackFontOptions Options) {
    using O = TScTrackFontOption;
    // Without hoFollowFont nothing is copied, whatever else Options holds. With hoFollowFont and
    // hoPreserveColor, every attribute below except the colour is copied.
    if (!TrackFont || !Font || !Options.Contains(O::hoFollowFont)) return;
    if (!Options.Contains(O::hoPreserveCharSet)) TrackFont->SetCharset(Font->GetCharset());
    if (!Options.Contains(O::hoPreserveColor)) TrackFont->SetColor(Font->GetColor());
    if (!Options.Contains(O::hoPreserveHeight)) TrackFont->SetHeight(Font->GetHeight());
    if (!Options.Contains(O::hoPreserveName)) TrackFont->SetName(Font->GetName());
    if (!Options.Contains(O::hoPreservePitch)) TrackFont->SetPitch(Font->GetPitch());
    if (!Options.Contains(O::hoPreserveStyle)) TrackFont->SetStyle(Font->GetStyle());
}

TSize CheckMarkSize() {
    // The size of the check indicator the style draws for check boxes.
    QStyle* style = QApplication::style();
    if (!style) return {13, 13};
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight);
    // Each measure falls back on its own: a style that reports width 0 and height 16 gives 13 by
    // 16.
    return {w > 0 ? w : 13, h > 0 ? h : 13};
}

// Either sign is enough: a Qt focus window, or an active form known to Screen when Qt reports
// none. Screen may be null, so it is tested first.
bool IsActiveWindowInThread() {
    // Every window of the program lives on the one GUI thread.
    return QGuiApplication::focusWindow() != nullptr || (Screen && Screen->GetActiveForm() != nullptr);
}

void RegisterDragCursors() {
    if (!Screen) return;
    // The first exception ends the block without reaching the caller: cursors set before it stay,
    // and later numbers are not assigned.
    try {
        EnsureQtApplication();   // cursors need the GUI
        Screen->SetCursors(100, ToQCursor(crMultiDrag));
        Screen->SetCursors(101, ToQCursor(crDrag));
        Screen->SetCursors(102, ToQCursor(crMultiDrag));
        Screen->SetCursors(103, ToQCursor(crMultiDrag));
    } catch (...) {
    }
}

namespace {

// Shape pixels drawn in highlight one pixel right and down (when wanted),
// then in shadow, on back.
TBitmap* TwoTone(const QImage& source, const std::function<bool(QRgb)>& inShape, QRgb back, bool withHighlight,
                 QRgb shadow, QRgb highlight) {
    const int w = source.width();
    const int h = source.height();
    QImage result(w, h, QImage::Format_RGB32);
    // The result starts as solid back, so source colours outside the shape do not survive.
    result.fill(back);
    // Alpha is forced to opaque before the test, so inShape must compare against opaque values.
    auto shape = [&](int x, int y) { return inShape(source.pixel(x, y) | 0xFF000000u); };
    if (withHighlight)
        for (int y = 0; y + 1 < h; ++y)
            for (int x = 0; x + 1 < w; ++x)
                if (shape(x, y)) result.setPixel(x + 1, y + 1, highlight);
    // This pass comes second so that shadow wins where both fall: with (2, 3) and (3, 4) in the
    // shape, (3, 4) is first highlighted because of (2, 3), then turned to shadow. Highlights that
    // would fall outside the bitmap are dropped by the loop bounds above.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (shape(x, y)) result.setPixel(x, y, shadow);
    auto* bitmap = new TBitmap;
    bitmap->SetImage(result);
    return bitmap;
}

}  // namespace

void DrawBitmapRectTransparent(TCanvas* Canvas, int X, int Y, int DstW, int DstH, int SrcX, int SrcY, int SrcW,
                               int SrcH, TBitmap* Bitmap, TColor TransparentColor) {
    QPainter* painter = Canvas ? Canvas->GetHandle() : nullptr;
    if (!painter || !Bitmap || Bitmap->GetEmpty()) return;
    // A missing target size comes from the whole bitmap, not from the source part: a bitmap 32
    // wide with SrcW 16 and DstW 0 is drawn 32 wide.
    if (DstW < 1) DstW = Bitmap->GetWidth();
    if (DstH < 1) DstH = Bitmap->GetHeight();
    // One missing source measure discards the whole source rectangle, its origin included.
    if (SrcW < 1 || SrcH < 1) {
        SrcX = SrcY = 0;
        SrcW = Bitmap->GetWidth();
        SrcH = Bitmap->GetHeight();
    }
    // Keying needs an alpha channel and overwrites pixels, so it works on a converted image;
    // scanLine detaches shared data, which leaves Bitmap unchanged.
    QImage image = Bitmap->Image().convertToFormat(QImage::Format_ARGB32);
    if (TransparentColor != clNone) {
        // clDefault is tested first and reads the corner even in a monochrome bitmap. For a
        // monochrome bitmap, other colours are ignored and white is the key.
        const QRgb key = TransparentColor == clDefault ? image.pixel(0, image.height() - 1) | 0xFF000000u
                         : Bitmap->GetMonochrome()     ? 0xFFFFFFFFu
                                                       : OpaqueRgb(TransparentColor);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] | 0xFF000000u) == key) line[x] = 0;
        }
    }
    painter->drawImage(QRect(X, Y, DstW, DstH), image, QRect(SrcX, SrcY, SrcW, SrcH));
}

void DrawBitmapTransparentAt(TCanvas* Canvas, int X, int Y, TBitmap* Bitmap, TColor TransparentColor) {
    // The zero sizes select the defaults: a 16 by 16 bitmap is drawn whole and unscaled at (X, Y).
    DrawBitmapRectTransparent(Canvas, X, Y, 0, 0, 0, 0, 0, 0, Bitmap, TransparentColor);
}

TBitmap* CreateEmbossedImage(TBitmap* Source, TColor BackColor) {
    const QRgb back = OpaqueRgb(BackColor);
    return TwoTone(
        Source->Image(), [back](QRgb p) { return p != back && p != 0xFFFFFFFFu; }, back, true,
        OpaqueRgb(clBtnShadow), OpaqueRgb(clBtnHighlight));
}

TBitmap* CreateTwoToneDisabledBitmap(TBitmap* Source, TColor ShapeColor, TColor BackColor, bool WithHighlight,
                                     TColor ShadowColor, TColor HighlightColor) {
    // Only an exact match counts as shape: an edge pixel one step off ShapeColor turns into
    // BackColor.
    const QRgb shape = OpaqueRgb(ShapeColor);
    return TwoTone(
        Source->Image(), [shape](QRgb p) { return p == shape; }, OpaqueRgb(BackColor), WithHighlight,
        OpaqueRgb(ShadowColor), OpaqueRgb(HighlightColor));
}

void DrawImageListDisabled(TCustomImageList* Images, TCanvas* Canvas, int X, int Y, int Index, TColor ShadowColor,
                           TColor HighlightColor, bool WithHighlight) {
    QPainter* painter = Canvas ? Canvas->GetHandle() : nullptr;
    if (!painter || !Images) return;
    const QImage image = Images->Image(Index);
    if (image.isNull()) return;
    // Any alpha above 0 counts as shape, so a faint pixel is painted in the full colour. The
    // shifted copy is not cut at the image's edge: a 16 by 16 image with highlight can touch 17 by
    // 17 canvas pixels.
    auto paintShape = [&](int dx, int dy, TColor color) {
        QImage shape(image.size(), QImage::Format_ARGB32);
        shape.fill(Qt::transparent);
        const QRgb rgb = OpaqueRgb(color);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0) shape.setPixel(x, y, rgb);
        painter->drawImage(X + dx, Y + dy, shape);
    };
    if (WithHighlight) paintShape(1, 1, HighlightColor);
    paintShape(0, 0, ShadowColor);
}

namespace {

// Marks a control as painting a copy for a scope.
class TPaintCopyScope {
public:
    explicit TPaintCopyScope(TControl* control) : FControl(control) {
        FControl->ControlState.Include(TControlStateFlag::csPaintCopy);
    }
    // Runs when painting throws as well, so the flag does not outlast the scope.
    ~TPaintCopyScope() { FControl->ControlState.Exclude(TControlStateFlag::csPaintCopy); }

private:
    TControl* FControl;
};

// The pixels a painter draws on, where they can be read.
QImage PainterPixels(QPainter* painter) {
    QPaintDevice* device = painter ? painter->device() : nullptr;
    if (!device) return {};
    // Copying a QImage only shares its data; the pixmap and widget cases below have to produce an
    // image first.
    if (device->devType() == QInternal::Image) return *static_cast<QImage*>(device);
    if (device->devType() == QInternal::Pixmap) return static_cast<QPixmap*>(device)->toImage();
    if (device->devType() == QInternal::Widget) return static_cast<QWidget*>(device)->grab().toImage();
    return {};
}

}  // namespace

void PaintParentBackground(TControl* Control, TCanvas* Canvas) {
    TWinControl* parent = Control ? Control->GetParent() : nullptr;
    QPainter* dc = Canvas ? Canvas->GetHandle() : nullptr;
    if (!parent || !dc) return;
    {
        TPaintCopyScope copy(parent);
        dc->save();
        // Puts Control's corner at (0, 0): for a Control at (30, 20), the parent's point (30, 20)
        // lands there. The clip is set after the shift and is therefore in the parent's
        // coordinates.
        dc->translate(-Control->GetLeft(), -Control->GetTop());
        const TRect client = parent->GetClientRect();
        dc->setClipRect(QRect(0, 0, client.Width(), client.Height()), Qt::IntersectClip);
        parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        parent->PaintOwnWindow(dc);
        dc->restore();
    }
    const TRect bounds = Control->GetBoundsRect();
    for (int i = 0; i < parent->GetControlCount(); ++i) {
        TControl* sibling = parent->GetControl(i);
        // Only siblings listed before Control lie behind it, so the walk ends at Control itself.
        if (sibling == Control) break;
        TRect common;
        if (dynamic_cast<TWinControl*>(sibling) || !sibling->GetVisible() ||
            !IntersectRect(common, sibling->GetBoundsRect(), bounds))
            continue;
        TPaintCopyScope copy(sibling);
        dc->save();
        // A sibling at left 50 behind a Control at left 30 is drawn 20 to the right. save and
        // restore keep one sibling's shift and clip from reaching the next.
        dc->translate(sibling->GetLeft() - Control->GetLeft(), sibling->GetTop() - Control->GetTop());
        dc->setClipRect(QRect(0, 0, sibling->GetWidth(), sibling->GetHeight()), Qt::IntersectClip);
        sibling->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        dc->restore();
    }
}

void MaskedStretchBlt(HDC DstDC, int DstX, int DstY, int DstW, int DstH, HDC SrcDC, int SrcX, int SrcY, int SrcW,
                      int SrcH, TColor MaskColor, void*) {
    if (!DstDC || DstW == 0 || DstH == 0 || SrcW <= 0 || SrcH <= 0) return;
    const QImage pixels = PainterPixels(SrcDC);
    // A null SrcDC ends here too, because PainterPixels returns a null image for it; the use of
    // SrcDC below relies on that.
    if (pixels.isNull()) return;
    // The source painter may draw in a shifted system; its pixels do not.
    const QPointF origin = SrcDC->transform().map(QPointF(SrcX, SrcY));
    // With the source painter shifted by (10, 5), source point (2, 3) is pixel (12, 8).
    const QImage keyed = ImageWithTransparentColor(
        pixels.copy(static_cast<int>(origin.x()), static_cast<int>(origin.y()), SrcW, SrcH),
        MaskColor & ~0x02000000);
    DstDC->save();
    // Smooth scaling would blend transparent pixels with their neighbours and fringe the shape.
    // Source-over is what lets the transparent pixels leave the destination alone.
    DstDC->setRenderHint(QPainter::SmoothPixmapTransform, false);
    DstDC->setCompositionMode(QPainter::CompositionMode_SourceOver);
    DstDC->drawImage(QRect(DstX, DstY, DstW, DstH), keyed);
    DstDC->restore();
}
