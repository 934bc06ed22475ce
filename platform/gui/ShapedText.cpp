#include "gui/ShapedText.h"

#include <algorithm>
#include <list>
#include <vector>

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QRegion>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

bool WholePixelShift(const QTransform& Transform, QPoint& Shift) {
    // The matrix read as it is (its type is worked out by a call): a plain
    // move has ones down the diagonal and nothing else but the move. Qt
    // counts a nearly plain one as plain too; that one is turned down here
    // and drawn by the painter.
    if (Transform.m11() != 1 || Transform.m22() != 1 || Transform.m33() != 1 || Transform.m12() != 0 ||
        Transform.m21() != 0 || Transform.m13() != 0 || Transform.m23() != 0)
        return false;
    const qreal dx = Transform.dx(), dy = Transform.dy();
    // Within reach first, so that the casts below are defined; whole
    // pixels where a cast gives the same value back.
    if (!(std::abs(dx) < 1e6 && std::abs(dy) < 1e6)) return false;
    const int x = static_cast<int>(dx), y = static_cast<int>(dy);
    if (dx != static_cast<qreal>(x) || dy != static_cast<qreal>(y)) return false;
    Shift = QPoint(x, y);
    return true;
}

const QImage* PainterRgb32Image(QPainter* Painter, QPoint& Shift) {
    QPaintEngine* engine = Painter->paintEngine();
    const QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return nullptr;
    const auto* image = static_cast<const QImage*>(device);
    if (image->format() != QImage::Format_RGB32 || image->devicePixelRatio() != 1.0) return nullptr;
    return WholePixelShift(Painter->deviceTransform(), Shift) ? image : nullptr;
}

namespace {

constexpr qsizetype kLongestText = 256;
constexpr size_t kFontsKept = 8;
constexpr qsizetype kTextsPerFont = 1024;

// A shaped line: its glyphs, placed from the start of its baseline, and
// the box they cover there.
struct TShapedLine {
    QList<QGlyphRun> Runs;
    QRectF Ink;
    qreal Ascent = 0;  // of the line: its fonts' highest
    qreal Descent = 0;  // likewise, the deepest
    qreal Height = 0;
    qreal Width = 0;   // the advance of its text
    qreal Advance = 0;  // the same without the last glyph's overhang
};

// The lines shaped in one font on devices of one resolution, in one
// direction.
struct TFontLines {
    QFont Font;
    int DpiX = 0;
    int DpiY = 0;
    Qt::LayoutDirection Direction = Qt::LeftToRight;
    QHash<QString, TShapedLine> Lines;
};

// The fonts drawn with last come first.
thread_local std::list<TFontLines> Kept;

// Characters that drawText does not simply shape along the line: tabs
// and other controls, line and paragraph separators, the object mark.
bool PlainLine(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029 || u == 0xFFFC) return false;
    }
    return true;
}

TShapedLine Shape(const QString& text, const QFont& font, const QPaintDevice* device,
                  Qt::LayoutDirection direction) {
    QTextLayout layout(text, font, device);
    // The glyphs outlive the layout's lines: without the cache they would
    // be shaped again when read.
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return {};
    const QPointF baseline(0, line.y() + line.ascent());
    TShapedLine shaped;
    shaped.Ascent = line.ascent();
    shaped.Descent = line.descent();
    shaped.Height = line.height();
    shaped.Width = line.naturalTextWidth();
    shaped.Advance = line.horizontalAdvance();
    shaped.Runs = line.glyphRuns();
    for (QGlyphRun& run : shaped.Runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& p : positions) p -= baseline;
        run.setPositions(positions);
        // The glyphs' own boxes: the run's box is the line's height.
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QRectF box = font.boundingRect(glyphs[i]);
            if (!box.isEmpty()) shaped.Ink |= box.translated(positions[i]);
        }
    }
    return shaped;
}

// Antialiasing and the glyph's place between pixels can ink a pixel
// beside the outline's box; a line this far inside its clip is left
// unclipped.
constexpr qreal kInkMargin = ShapedInkMargin;

TFontLines& LinesOf(const QFont& font, const QPaintDevice* device, Qt::LayoutDirection direction) {
    const int dpiX = device->logicalDpiX(), dpiY = device->logicalDpiY();
    for (auto it = Kept.begin(); it != Kept.end(); ++it) {
        if (it->DpiX != dpiX || it->DpiY != dpiY || it->Direction != direction || !(it->Font == font)) continue;
        if (it != Kept.begin()) Kept.splice(Kept.begin(), Kept, it);
        return Kept.front();
    }
    if (Kept.size() >= kFontsKept) Kept.pop_back();
    Kept.push_front({font, dpiX, dpiY, direction, {}});
    return Kept.front();
}

// The painter's line of text, shaped on first use; null where kept glyphs
// could draw otherwise than the painter.
bool Shapable(QPainter* Painter, const QString& Text, bool AnyBackground = false) {
    const QPaintEngine* engine = Painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return false;
    if (Painter->transform().type() > QTransform::TxTranslate) return false;
    if (!AnyBackground && Painter->backgroundMode() != Qt::TransparentMode) return false;
    if (Text.isEmpty() || Text.size() > kLongestText || !PlainLine(Text)) return false;
    const QFont& font = Painter->font();
    return !font.underline() && !font.overline() && !font.strikeOut();
}

const TShapedLine* KeptLine(QPainter* Painter, const QString& Text, bool AnyBackground = false) {
    if (!Shapable(Painter, Text, AnyBackground)) return nullptr;
    const QFont& font = Painter->font();
    const QPaintDevice* device = Painter->device();
    TFontLines& lines = LinesOf(font, device, Painter->layoutDirection());
    auto found = lines.Lines.constFind(Text);
    if (found == lines.Lines.cend()) {
        if (lines.Lines.size() >= kTextsPerFont) lines.Lines.clear();
        found = lines.Lines.insert(Text, Shape(Text, font, device, Painter->layoutDirection()));
    }
    return &*found;
}

void FlushRun();

void Draw(QPainter* Painter, const QPointF& Baseline, const TShapedLine& Line, const QRect* Clip) {
    FlushRun();
    const bool inside =
        !Clip || QRectF(*Clip).contains(Line.Ink.translated(Baseline).adjusted(-kInkMargin, -kInkMargin, kInkMargin,
                                                                                kInkMargin));
    if (!inside) {
        Painter->save();
        Painter->setClipRect(*Clip, Qt::IntersectClip);
    }
    for (const QGlyphRun& run : Line.Runs) Painter->drawGlyphRun(Baseline, run);
    if (!inside) Painter->restore();
}


// The image a painter draws on, where it may draw there, and how its
// coordinates lie on it: for writing pixels straight into it.
struct TDirectTarget {
    const QImage* Image = nullptr;
    uchar* Bits = nullptr;
    qsizetype Stride = 0;
    QImage::Format Format = QImage::Format_Invalid;
    QPoint Shift;       // from the painter's coordinates to the image's
    QRect Bounds;       // of the area painted, in the image
    QRegion Parts;      // that area where it is not one rectangle
    bool Plain = true;  // the area is Bounds alone
};

// The image a painter draws on and where on it the painter was given to
// paint: what stays while it paints.
bool DeviceTarget(QPainter* Painter, TDirectTarget& Target) {
    QPaintEngine* engine = Painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return false;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image) return false;
    const auto* image = static_cast<const QImage*>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return false;
    // Where the painter was given to paint: its system clip (in the
    // image's own coordinates) or, without one, the whole image. A paint
    // asks for it again and again: the last one worked out is kept with
    // the clip and image size it came from (the same clip mostly shares
    // its data, which tells it at once).
    struct TArea {
        QRegion System;
        QSize Size;
        QRect Bounds;
        QRegion Parts;
        bool Plain = true;
        bool Made = false;
    };
    thread_local TArea area;
    const QRegion system = engine->systemClip();
    const QSize size = image->size();
    if (!area.Made || area.Size != size || !(area.System == system)) {
        const QRect whole(QPoint(0, 0), size);
        area.Plain = system.rectCount() <= 1;
        area.Parts = QRegion();
        if (system.isEmpty()) {
            area.Bounds = whole;
        } else if (area.Plain) {
            area.Bounds = system.boundingRect() & whole;
        } else {
            area.Parts = system & whole;
            area.Bounds = area.Parts.boundingRect();
            area.Plain = area.Parts.rectCount() <= 1;
        }
        area.System = system;
        area.Size = size;
        area.Made = true;
    }
    Target.Plain = area.Plain;
    Target.Bounds = area.Bounds;
    if (!area.Plain) Target.Parts = area.Parts;
    // The painter's own pixels: the buffer it writes into is the one the
    // image shares, never a copy made for us.
    Target.Image = image;
    Target.Bits = const_cast<uchar*>(image->constBits());
    Target.Stride = image->bytesPerLine();
    Target.Format = format;
    return Target.Bits != nullptr;
}

// Whether the painter itself lets its drawing be written straight: no
// clip of its own, full opacity, drawing over what is there.
bool PainterDrawsPlainly(const QPainter* Painter) {
    return !Painter->hasClipping() && Painter->opacity() == 1.0 &&
           Painter->compositionMode() == QPainter::CompositionMode_SourceOver;
}

// Where the painter a hold was made for draws, worked out once.
struct THeld {
    const QPainter* Painter = nullptr;
    TDirectTarget Target;
    bool Device = false;   // whether its device can be written into
    QTransform Transform;  // the device transform Target.Shift is of
    bool Shifted = false;  // whether that moves by whole pixels
};
thread_local THeld* Held = nullptr;

// The held painter's target, read in place (null where it cannot be
// written straight), or Scratch filled for any other painter.
const TDirectTarget* TargetOf(QPainter* Painter, TDirectTarget& Scratch) {
    if (Held && Held->Painter == Painter) {
        if (!Held->Device || !PainterDrawsPlainly(Painter)) return nullptr;
        const QTransform transform = Painter->deviceTransform();
        if (!(transform == Held->Transform)) {
            Held->Transform = transform;
            Held->Shifted = WholePixelShift(transform, Held->Target.Shift);
        }
        return Held->Shifted ? &Held->Target : nullptr;
    }
    if (!DeviceTarget(Painter, Scratch) || !PainterDrawsPlainly(Painter)) return nullptr;
    return WholePixelShift(Painter->deviceTransform(), Scratch.Shift) ? &Scratch : nullptr;
}

void FlushRun();

// Anything written straight into an image first writes what a run put
// off, so that the pixels go in in the order they were drawn.
bool DirectTarget(QPainter* Painter, TDirectTarget& Target) {
    FlushRun();
    const TDirectTarget* target = TargetOf(Painter, Target);
    if (!target) return false;
    if (target != &Target) Target = *target;
    return true;
}

// The part two rectangles of positive size share (empty where they do not
// meet), worked out in place: it is asked for every box and fill drawn.
inline QRect Meet(const QRect& A, const QRect& B) {
    const int left = std::max(A.left(), B.left()), right = std::min(A.right(), B.right());
    const int top = std::max(A.top(), B.top()), bottom = std::min(A.bottom(), B.bottom());
    if (left > right || top > bottom) return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Calls Draw with each part of Area (in the image) the painter may draw on.
template <typename TDraw>
void ForEachPart(const TDirectTarget& Target, const QRect& Area, TDraw&& Draw) {
    if (Target.Plain) {
        // Both are of positive size where anything is to be drawn.
        if (Area.isEmpty() || Target.Bounds.isEmpty()) return;
        const QRect part = Meet(Area, Target.Bounds);
        if (!part.isEmpty()) Draw(part);
        return;
    }
    if (!Area.intersects(Target.Bounds)) return;
    for (const QRect& clip : Target.Parts) {
        const QRect part = Area & clip;
        if (!part.isEmpty()) Draw(part);
    }
}

// Rows at least this long are filled by the C library's wide-character
// fill, which takes the widest stores the processor has.
constexpr int kLibraryFillFrom = 24;
static_assert(sizeof(wchar_t) == sizeof(quint32), "a pixel is filled as one wide character");

inline void FillWide(quint32* Pixel, int Count, quint32 Value) {
    std::wmemset(reinterpret_cast<wchar_t*>(Pixel), static_cast<wchar_t>(Value), static_cast<size_t>(Count));
}

void FillRow(quint32* Pixel, int Count, quint32 Value) {
    if (Count >= kLibraryFillFrom) {
        FillWide(Pixel, Count, Value);
        return;
    }
#ifdef __SSE2__
    const __m128i four = _mm_set1_epi32(static_cast<int>(Value));
    for (; Count >= 16; Count -= 16, Pixel += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Pixel), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Pixel + 4), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Pixel + 8), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Pixel + 12), four);
    }
    for (; Count >= 4; Count -= 4, Pixel += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(Pixel), four);
#endif
    switch (Count) {
        case 3: Pixel[2] = Value; [[fallthrough]];
        case 2: Pixel[1] = Value; [[fallthrough]];
        case 1: Pixel[0] = Value; break;
        default:
            for (; Count > 0; --Count) *Pixel++ = Value;
    }
}

void FillPart(const TDirectTarget& Target, const QRect& Part, quint32 Value) {
    uchar* row = Target.Bits + Part.top() * Target.Stride + Part.left() * qsizetype(sizeof(quint32));
    if (Part.width() == 1) {
        // A line down: one pixel a row, four rows at a time.
        const qsizetype stride = Target.Stride;
        int rows = Part.height();
        for (; rows >= 4; rows -= 4, row += 4 * stride) {
            *reinterpret_cast<quint32*>(row) = Value;
            *reinterpret_cast<quint32*>(row + stride) = Value;
            *reinterpret_cast<quint32*>(row + 2 * stride) = Value;
            *reinterpret_cast<quint32*>(row + 3 * stride) = Value;
        }
        for (; rows > 0; --rows, row += stride) *reinterpret_cast<quint32*>(row) = Value;
        return;
    }
    // Every row is as wide: a wide one goes to the library's fill at once.
    const int width = Part.width();
    if (width >= kLibraryFillFrom) {
        for (int y = Part.top(); y <= Part.bottom(); ++y, row += Target.Stride)
            FillWide(reinterpret_cast<quint32*>(row), width, Value);
        return;
    }
    for (int y = Part.top(); y <= Part.bottom(); ++y, row += Target.Stride)
        FillRow(reinterpret_cast<quint32*>(row), width, Value);
}

// An image of the target's format copied onto it with its top left at At
// (in the image): its pixels, where the image is opaque.
void CopyImage(const TDirectTarget& Target, const QPoint& At, const QImage& Source) {
    const qsizetype stride = Source.bytesPerLine();
    const uchar* bits = Source.constBits();
    ForEachPart(Target, QRect(At, Source.size()), [&](const QRect& part) {
        const uchar* from = bits + (part.top() - At.y()) * stride + (part.left() - At.x()) * qsizetype(sizeof(quint32));
        uchar* to = Target.Bits + part.top() * Target.Stride + part.left() * qsizetype(sizeof(quint32));
        const size_t bytes = size_t(part.width()) * sizeof(quint32);
        for (int y = part.top(); y <= part.bottom(); ++y, from += stride, to += Target.Stride)
            std::memcpy(to, from, bytes);
    });
}

// The image's pixels in Area (wholly within it) as a picture of their own
// (null where none could be made).
QImage ReadArea(const TDirectTarget& Target, const QRect& Area) {
    QImage picture(Area.size(), Target.Format);
    if (picture.isNull()) return picture;
    const uchar* from = Target.Bits + Area.top() * Target.Stride + Area.left() * qsizetype(sizeof(quint32));
    for (int y = 0; y < Area.height(); ++y, from += Target.Stride)
        std::memcpy(picture.scanLine(y), from, size_t(Area.width()) * sizeof(quint32));
    return picture;
}

// Whether Area (in the image) lies wholly within one rectangle of where
// the painter paints.
bool WithinOnePart(const TDirectTarget& Target, const QRect& Area) {
    if (Target.Plain) return Target.Bounds.contains(Area);
    return std::any_of(Target.Parts.begin(), Target.Parts.end(), [&](const QRect& part) { return part.contains(Area); });
}

// A number folded into a hash by one multiply: a box is looked up for
// every cell drawn.
inline quint64 FoldHash(quint64 Hash, quint64 Value) {
    Hash = (Hash ^ Value) * 0x9E3779B97F4A7C15ull;
    return Hash ^ (Hash >> 29);
}

// A box's picture as kept, with the rectangle of its ink: the pixels
// that differ from its fill, found in the picture itself. Outside it every
// pixel is Fill, so that the box is written as fills around a copy of the
// ink alone and most of its picture is never read.
struct TKeptBox {
    QImage Picture;
    QRect Ink;         // in the picture; empty where all of it is the fill
    quint32 Fill = 0;  // the pixel of the rest
};

TKeptBox MakeKeptBox(QImage Picture, quint32 Fill) {
    TKeptBox box;
    box.Fill = Fill;
    const int width = Picture.width(), height = Picture.height();
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const quint32*>(Picture.constScanLine(y));
        int x = 0;
        while (x < width && row[x] == Fill) ++x;
        if (x == width) continue;
        int last = width - 1;
        while (row[last] == Fill) --last;
        left = std::min(left, x);
        right = std::max(right, last);
        if (top > y) top = y;
        bottom = y;
    }
    if (bottom >= 0) box.Ink = QRect(QPoint(left, top), QPoint(right, bottom));
    box.Picture = std::move(Picture);
    return box;
}

constexpr int kCopiedMargin = 8;  // pixels

// A kept box written with its top left at At (in the image): its fill
// around its ink, and the ink copied from its picture.
void WriteBox(const TDirectTarget& Target, const QPoint& At, const TKeptBox& Box) {
    const QRect ink = Box.Ink.translated(At);
    const qsizetype stride = Box.Picture.bytesPerLine();
    const uchar* bits = Box.Picture.constBits();
    ForEachPart(Target, QRect(At, Box.Picture.size()), [&](const QRect& part) {
        QRect copied = Box.Ink.isEmpty() ? QRect() : Meet(ink, part);
        if (copied.isEmpty()) {
            FillPart(Target, part, Box.Fill);
            return;
        }
        // A few columns of the fill beside the ink (a cell's margin) are
        // copied with it rather than filled on their own, row by row.
        if (copied.left() - part.left() <= kCopiedMargin) copied.setLeft(part.left());
        if (part.right() - copied.right() <= kCopiedMargin) copied.setRight(part.right());
        if (part.top() < copied.top())
            FillPart(Target, QRect(part.left(), part.top(), part.width(), copied.top() - part.top()), Box.Fill);
        const int before = copied.left() - part.left(), after = part.right() - copied.right();
        const size_t bytes = size_t(copied.width()) * sizeof(quint32);
        const uchar* from =
            bits + (copied.top() - At.y()) * stride + (copied.left() - At.x()) * qsizetype(sizeof(quint32));
        uchar* to = Target.Bits + copied.top() * Target.Stride + part.left() * qsizetype(sizeof(quint32));
        if (before == 0 && after >= kLibraryFillFrom) {
            // Mostly: the ink copied from the box's left, a wide fill after it.
            for (int y = copied.top(); y <= copied.bottom(); ++y, from += stride, to += Target.Stride) {
                auto* row = reinterpret_cast<quint32*>(to);
                std::memcpy(row, from, bytes);
                FillWide(row + copied.width(), after, Box.Fill);
            }
        } else {
            for (int y = copied.top(); y <= copied.bottom(); ++y, from += stride, to += Target.Stride) {
                auto* row = reinterpret_cast<quint32*>(to);
                if (before > 0) FillRow(row, before, Box.Fill);
                std::memcpy(row + before, from, bytes);
                if (after > 0) FillRow(row + before + copied.width(), after, Box.Fill);
            }
        }
        if (copied.bottom() < part.bottom())
            FillPart(Target, QRect(QPoint(part.left(), copied.bottom() + 1), part.bottomRight()), Box.Fill);
    });
}

// A run: the boxes (kept pictures and fills of one colour) drawn on the
// held painter while it is open, put off and written when it closes or
// before anything else is written; pictures and fills the same way.
struct TPutOff {
    QRect Area;                       // in the image
    const TKeptBox* Box = nullptr;    // a kept box (of Area's size), or null
    quint32 Value = 0;                // else the fill's pixel
};

struct TRun {
    const QPainter* Painter = nullptr;  // null: none open
    const TDirectTarget* Target = nullptr;
    std::vector<TPutOff> Items;
    // Changed whenever the painter may have been drawn on or changed by
    // other than the boxes put off (never 0).
    quint64 Epoch = 1;
    // Who last set the painter up for text (see NoteShapedPainterChange).
    const void* Preparer = nullptr;
};
thread_local TRun Run;

// Whether A, of positive size, lies wholly within B, worked out in place.
inline bool Within(const QRect& A, const QRect& B) {
    return A.left() >= B.left() && A.right() <= B.right() && A.top() >= B.top() && A.bottom() <= B.bottom() &&
           !A.isEmpty();
}

void WriteItems(const TDirectTarget& Target, const std::vector<TPutOff>& Items) {
    for (const TPutOff& item : Items) {
        if (item.Box)
            WriteBox(Target, item.Area.topLeft(), *item.Box);
        else
            ForEachPart(Target, item.Area, [&](const QRect& part) { FillPart(Target, part, item.Value); });
    }
}

void FlushRun() {
    ++Run.Epoch;
    if (Run.Items.empty()) return;
    WriteItems(*Run.Target, Run.Items);
    Run.Items.clear();
}

// Whether Area (in the image) may be put off in the open run on Target.
bool PutsOff(const QPainter* Painter, const TDirectTarget* Target, const QRect& Area) {
    return Run.Painter == Painter && Target == Run.Target && Target->Plain && Within(Area, Target->Bounds);
}

// A box as drawn: its image, and what it was drawn from.
struct TBoxKey {
    QString Text;
    QFont Font;
    int DpiX = 0, DpiY = 0;
    int Direction = 0;
    QRgb Pen = 0, Fill = 0;
    int Hints = 0;
    int Format = 0;
    QSize Size;
    QPointF Baseline;  // in the box
    bool operator==(const TBoxKey& O) const {
        return Pen == O.Pen && Fill == O.Fill && Size == O.Size && Baseline == O.Baseline && DpiX == O.DpiX &&
               DpiY == O.DpiY && Direction == O.Direction && Hints == O.Hints && Format == O.Format &&
               Text == O.Text && Font == O.Font;
    }
};

size_t qHash(const TBoxKey& Key, size_t Seed = 0) {
    // The text's hash with the numbers folded in.
    auto place = [](qreal v) {
        return std::abs(v) < 1e9 ? static_cast<quint64>(static_cast<qint64>(v * 64)) : quint64(0);
    };
    quint64 h = qHash(Key.Text, Seed);
    h = FoldHash(h, (quint64(Key.Pen) << 32) | Key.Fill);
    h = FoldHash(h, (quint64(quint32(Key.Size.width())) << 32) | quint32(Key.Size.height()));
    h = FoldHash(h, (place(Key.Baseline.x()) << 32) ^ place(Key.Baseline.y()));
    h = FoldHash(h, quint64(quint32(Key.Font.pixelSize())));
    return static_cast<size_t>(h);
}

constexpr qsizetype kLargestBox = 1 << 16;        // pixels
constexpr qsizetype kBoxBytesKept = 8 << 20;       // in all

// One of each font the kept boxes were drawn in: a key takes the one equal
// to the painter's font, so that keys mostly tell their fonts equal by
// identity. The painter's font last seen and its match are remembered (a
// copy of it tells the same font again by identity). Each font kept has a
// number of its own, never given to another (Serial, where asked for).
const QFont& KeptFont(const QFont& Font, quint64* Serial = nullptr) {
    constexpr size_t kFonts = 16;
    struct TKept {
        QFont Font;
        quint64 Serial;
    };
    thread_local std::vector<TKept> fonts;
    thread_local quint64 made = 0;
    thread_local QFont lastSeen, lastKept;
    thread_local quint64 lastSerial = 0;
    thread_local bool last = false;
    if (!last || !lastSeen.isCopyOf(Font)) {
        auto found = std::find_if(fonts.begin(), fonts.end(), [&](const TKept& k) { return k.Font == Font; });
        if (found == fonts.end()) {
            if (fonts.size() >= kFonts) fonts.erase(fonts.begin());
            found = fonts.insert(fonts.end(), TKept{Font, ++made});
        }
        lastSeen = Font;
        lastKept = found->Font;
        lastSerial = found->Serial;
        last = true;
    }
    if (Serial) *Serial = lastSerial;
    return lastKept;
}

thread_local QHash<TBoxKey, TKeptBox> KeptBoxes;
thread_local qsizetype KeptBoxBytes = 0;
// Counts the times the kept boxes were let go, for what refers to them.
thread_local quint64 KeptBoxesDropped = 0;

bool Integral(qreal Value) { return Value == static_cast<qreal>(static_cast<qint64>(Value)); }

// DrawShapedBox for a baseline anywhere: the box lies on whole pixels and
// the painter moves by whole pixels, so the glyphs fall on the same
// fractions of a pixel in the kept image as on the painter.
// Kept, where given, receives the box's kept image (a shared copy).
bool DrawBox(QPainter* Painter, const QRect& Box, const QColor& Fill, const QPointF& Baseline, const QString& Text,
             const TShapedResolution* Resolution = nullptr, bool AnyBackground = false, TKeptBox* Kept = nullptr) {
    if (Box.isEmpty() || static_cast<qint64>(Box.width()) * Box.height() > kLargestBox) return false;
    if (Fill.alpha() != 255) return false;
    // Mostly the painter can be written into straight: that tells most of
    // what is to be seen of it at once.
    TDirectTarget direct;
    const bool straight = DirectTarget(Painter, direct);
    const QImage* target = direct.Image;
    if (straight) {
        // The device transform moves by whole pixels, the redirection by
        // whole pixels too: so does the painter's own transform.
        if (target->devicePixelRatio() != 1) return false;
    } else {
        QPaintEngine* engine = Painter->paintEngine();
        if (!engine || engine->type() != QPaintEngine::Raster) return false;
        const QPaintDevice* engineDevice = engine->paintDevice();
        if (!engineDevice || engineDevice->devType() != QInternal::Image) return false;
        target = static_cast<const QImage*>(engineDevice);
        if (target->devicePixelRatio() != 1 ||
            (target->format() != QImage::Format_RGB32 && target->format() != QImage::Format_ARGB32_Premultiplied))
            return false;
        if (QPoint shift; !WholePixelShift(Painter->transform(), shift)) return false;
        if (Painter->compositionMode() != QPainter::CompositionMode_SourceOver || Painter->opacity() != 1.0)
            return false;
    }
    const QPen& pen = Painter->pen();
    // A solid pen draws its one colour whatever its brush's transform.
    if (!pen.isSolid()) return false;
    // A box kept was drawn from a text and font that shape (both are in
    // its key); of the painter, its background is all that is left to see.
    if (!AnyBackground && Painter->backgroundMode() != Qt::TransparentMode) return false;

    const TShapedResolution resolution = Resolution ? *Resolution : ShapedResolution(Painter);
    TBoxKey key{Text,
                KeptFont(Painter->font()),
                resolution.DpiX,
                resolution.DpiY,
                static_cast<int>(Painter->layoutDirection()),
                pen.color().rgba(),
                Fill.rgba(),
                static_cast<int>(Painter->renderHints().toInt()),
                static_cast<int>(target->format()),
                Box.size(),
                Baseline - QPointF(Box.topLeft())};
    auto found = KeptBoxes.constFind(key);
    if (found == KeptBoxes.cend()) {
        if (!Shapable(Painter, Text, AnyBackground)) return false;
        const TShapedLine* line = KeptLine(Painter, Text, AnyBackground);
        if (!line) return false;
        // Drawn as on the painter's own image: the same fill, the glyphs
        // blended into it by the same routines at the same places.
        QImage image(Box.size(), target->format());
        quint32 fill = 0;
        {
            QPainter p(&image);
            p.setRenderHints(QPainter::RenderHints::fromInt(~0), false);
            p.setRenderHints(Painter->renderHints());
            p.setLayoutDirection(Painter->layoutDirection());
            p.setPen(pen);
            p.setBackgroundMode(Qt::TransparentMode);
            p.fillRect(image.rect(), Fill);
            fill = *reinterpret_cast<const quint32*>(image.constBits());
            const QRect inside = image.rect();
            Draw(&p, key.Baseline, *line, &inside);
        }
        const qsizetype bytes = image.sizeInBytes();
        if (KeptBoxBytes + bytes > kBoxBytesKept) {
            KeptBoxes.clear();
            KeptBoxBytes = 0;
            ++KeptBoxesDropped;
        }
        KeptBoxBytes += bytes;
        found = KeptBoxes.insert(key, MakeKeptBox(std::move(image), fill));
    }
    // The kept image is opaque and of the target's format: where the
    // painter would only copy it, it is copied.
    if (straight && direct.Format == found->Picture.format())
        WriteBox(direct, Box.topLeft() + direct.Shift, *found);
    else
        Painter->drawImage(Box.topLeft(), found->Picture);
    if (Kept) *Kept = *found;
    return true;
}

// What a box is drawn from besides its text, with the font told by its
// kept font's number: for finding a box by a text not yet converted.
struct TBoxParams {
    quint64 Font = 0;
    int DpiX = 0, DpiY = 0;
    int Direction = 0;
    QRgb Pen = 0, Fill = 0;
    int Hints = 0;
    int Format = 0;
    int Width = 0, Height = 0;
    int BaseX = 0, BaseY = 0;  // the baseline's start in the box
    bool operator==(const TBoxParams& O) const {
        return Font == O.Font && Pen == O.Pen && Fill == O.Fill && Width == O.Width && Height == O.Height &&
               BaseX == O.BaseX && BaseY == O.BaseY && DpiX == O.DpiX && DpiY == O.DpiY &&
               Direction == O.Direction && Hints == O.Hints && Format == O.Format;
    }
};

struct TUtf8BoxKey {
    std::string Text;
    TBoxParams Params;
};

struct TUtf8BoxProbe {
    std::string_view Text;
    const TBoxParams& Params;
};

struct TUtf8BoxHash {
    using is_transparent = void;
    static size_t Of(std::string_view Text, const TBoxParams& P) {
            quint64 h = std::hash<std::string_view>{}(Text);
        h = FoldHash(h, (quint64(P.Pen) << 32) | P.Fill);
        h = FoldHash(h, (quint64(quint32(P.Width)) << 32) | quint32(P.Height));
        h = FoldHash(h, (quint64(quint32(P.BaseX)) << 32) | quint32(P.BaseY));
        return static_cast<size_t>(FoldHash(h, P.Font));
    }
    size_t operator()(const TUtf8BoxKey& K) const { return Of(K.Text, K.Params); }
    size_t operator()(const TUtf8BoxProbe& K) const { return Of(K.Text, K.Params); }
};

struct TUtf8BoxEqual {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& L, const B& R) const {
        return L.Params == R.Params && std::string_view(L.Text) == std::string_view(R.Text);
    }
};

// The kept boxes by their text as given in UTF-8: each a share of the
// image kept for it, let go with the kept boxes.
constexpr size_t kUtf8BoxesKept = 4096;
struct TUtf8Boxes {
    std::unordered_map<TUtf8BoxKey, TKeptBox, TUtf8BoxHash, TUtf8BoxEqual> Boxes;
    quint64 Dropped = 0;  // KeptBoxesDropped when filled
    quint64 Cleared = 1;  // counts the times Boxes was emptied
};
thread_local TUtf8Boxes Utf8Boxes;

// The kept box last found at each of a few places (by the box's top left,
// in the painter's coordinates): a grid paints its cells at the same places
// again, mostly with the same texts, and the box found there before is told
// to be the one asked for by comparing its key alone, without hashing the
// text and searching. An entry points into Utf8Boxes and holds only while
// that was not emptied since.
struct TPlacedBox {
    const TUtf8BoxKey* Key = nullptr;
    const TKeptBox* Box = nullptr;
    quint64 Cleared = 0;  // Utf8Boxes.Cleared when found
};
constexpr unsigned kPlacesKept = 256;
thread_local TPlacedBox PlacedBoxes[kPlacesKept];

inline TPlacedBox& PlacedAt(const QPoint& At) {
    const quint32 h = quint32(At.x()) * 0x9E3779B1u ^ quint32(At.y()) * 0x85EBCA77u;
    return PlacedBoxes[(h ^ (h >> 16)) % kPlacesKept];
}

// The kept box of Text and Params, found at Place before or looked up.
const TKeptBox* FindUtf8Box(const QPoint& Place, std::string_view Text, const TBoxParams& Params) {
    TPlacedBox& placed = PlacedAt(Place);
    if (placed.Cleared == Utf8Boxes.Cleared && placed.Key->Params == Params &&
        std::string_view(placed.Key->Text) == Text)
        return placed.Box;
    const auto found = Utf8Boxes.Boxes.find(TUtf8BoxProbe{Text, Params});
    if (found == Utf8Boxes.Boxes.end()) return nullptr;
    placed = {&found->first, &found->second, Utf8Boxes.Cleared};
    return &found->second;
}

// A line drawn over what is there (a caption on a panel, over the
// panel's face and frame) and what it was drawn over, kept: where the same
// line in the same font and pen falls on the same pixels again, the
// pixels it gave then are copied instead of the glyphs being blended anew.
struct TOverKept {
    QImage Under, Drawn;
};

// Whether the image's pixels in Area (in the image) are those of Source.
bool SamePixels(const TDirectTarget& Target, const QRect& Area, const QImage& Source) {
    const uchar* to = Target.Bits + Area.top() * Target.Stride + Area.left() * qsizetype(sizeof(quint32));
    const uchar* from = Source.constBits();
    const size_t bytes = size_t(Area.width()) * sizeof(quint32);
    for (int y = 0; y < Area.height(); ++y, to += Target.Stride, from += Source.bytesPerLine())
        if (std::memcmp(to, from, bytes) != 0) return false;
    return true;
}

// Entries kept by key within a bound on their bytes: one that would pass it
// drops all the others first.
template <class TKey, qsizetype Limit>
struct TOverKeptStore {
    using TIterator = typename QHash<TKey, TOverKept>::iterator;
    QHash<TKey, TOverKept> Entries;
    qsizetype Bytes = 0;

    // Puts Kept in place of Found (Entries.end() where there was none).
    TIterator Keep(TIterator Found, const TKey& Key, TOverKept&& Kept) {
        const qsizetype bytes = Kept.Under.sizeInBytes() * 2;
        if (Found != Entries.end()) {
            Bytes -= Found->Under.sizeInBytes() * 2;
            Entries.erase(Found);
        }
        if (Bytes + bytes > Limit) {
            Entries.clear();
            Bytes = 0;
        }
        Bytes += bytes;
        return Entries.insert(Key, std::move(Kept));
    }

    // The entry for Key drawn over Area (in the image): the one kept where
    // it was drawn over the same pixels, else one made afresh. Draw then
    // draws on a painter of a copy of those pixels whose render hints are
    // Painter's, as the painter itself would draw over them (by the same
    // routines, at a shift of whole pixels).
    template <class TDraw>
    const TOverKept& DrawnOver(const TKey& Key, const TDirectTarget& Target, const QRect& Area,
                               const QPainter* Painter, TDraw&& Draw) {
        auto found = Entries.find(Key);
        if (found == Entries.end() || !SamePixels(Target, Area, found->Under)) {
            TOverKept kept;
            kept.Under = ReadArea(Target, Area);
            kept.Drawn = kept.Under.copy();
            {
                QPainter p(&kept.Drawn);
                p.setRenderHints(QPainter::RenderHints::fromInt(~0), false);
                p.setRenderHints(Painter->renderHints());
                Draw(p);
            }
            found = Keep(found, Key, std::move(kept));
        }
        return *found;
    }
};

thread_local TOverKeptStore<TBoxKey, 4 << 20> KeptOver;

bool DrawOverKept(QPainter* Painter, const QPointF& Baseline, const TShapedLine& Line, const QString& Text,
                  const QRect* Clip) {
    if (Line.Ink.isEmpty()) return false;
    TDirectTarget target;
    if (!DirectTarget(Painter, target)) return false;
    const QPen& pen = Painter->pen();
    if (pen.brush().style() != Qt::SolidPattern || !pen.brush().transform().isIdentity()) return false;
    QRect box = Line.Ink.translated(Baseline).adjusted(-kInkMargin, -kInkMargin, kInkMargin, kInkMargin).toAlignedRect();
    if (Clip) box &= *Clip;
    if (box.isEmpty() || static_cast<qint64>(box.width()) * box.height() > kLargestBox) return false;
    // The part of it the painter may draw on, read and written whole:
    // within one rectangle of where it paints.
    const QRect area = box.translated(target.Shift) & target.Bounds;
    if (area.isEmpty() || !WithinOnePart(target, area)) return false;
    box = area.translated(-target.Shift);
    const TShapedResolution resolution = ShapedResolution(Painter);
    const TBoxKey key{Text,
                      KeptFont(Painter->font()),
                      resolution.DpiX,
                      resolution.DpiY,
                      static_cast<int>(Painter->layoutDirection()),
                      pen.color().rgba(),
                      0,
                      static_cast<int>(Painter->renderHints().toInt()),
                      static_cast<int>(target.Format),
                      box.size(),
                      Baseline - QPointF(box.topLeft())};
    const TOverKept& kept = KeptOver.DrawnOver(key, target, area, Painter, [&](QPainter& p) {
        p.setLayoutDirection(Painter->layoutDirection());
        p.setPen(pen);
        p.setBackgroundMode(Qt::TransparentMode);
        const QRect inside(QPoint(0, 0), area.size());
        Draw(&p, key.Baseline, Line, &inside);
    });
    CopyImage(target, area.topLeft(), kept.Drawn);
    return true;
}

// Shapes drawn over what is there (a row's marker over a fixed cell), kept
// as DrawOverKept keeps lines: by what they were drawn from and over.
struct TShapeKey {
    QByteArray Shape;
    int Format = 0;
    QSize Size;
    bool operator==(const TShapeKey& O) const { return Size == O.Size && Format == O.Format && Shape == O.Shape; }
};

size_t qHash(const TShapeKey& Key, size_t Seed = 0) {
    quint64 h = qHash(Key.Shape, Seed);
    h = FoldHash(h, (quint64(quint32(Key.Size.width())) << 32) | quint32(Key.Size.height()));
    return static_cast<size_t>(FoldHash(h, quint64(Key.Format)));
}

constexpr qsizetype kLargestShape = 4096;  // pixels

thread_local TOverKeptStore<TShapeKey, 1 << 20> KeptShapes;

}  // namespace

TShapedResolution ShapedResolution(const QPainter* Painter) {
    const QPaintDevice* device = Painter->device();
    return device ? TShapedResolution{device->logicalDpiX(), device->logicalDpiY()} : TShapedResolution{};
}

bool DrawShapedBox(QPainter* Painter, const QRect& Box, const QColor& Fill, const QPointF& Baseline,
                   const QString& Text, const TShapedResolution& Resolution) {
    return Integral(Baseline.x()) && Integral(Baseline.y()) &&
           DrawBox(Painter, Box, Fill, Baseline, Text, &Resolution, true);
}

// What the last DrawShapedBoxUtf8 that got as far as looking its box up
// read of its painter.
struct TLastUtf8 {
    TBoxParams Params;
    QPoint Shift;
};
thread_local TLastUtf8 LastUtf8;

bool DrawShapedBoxUtf8(QPainter* Painter, const QRect& Box, const QColor& Fill, const QPointF& Baseline,
                       std::string_view Text, const TShapedResolution& Resolution) {
    if (!Integral(Baseline.x()) || !Integral(Baseline.y())) return false;
    auto slow = [&](TKeptBox* kept) {
        return DrawBox(Painter, Box, Fill, Baseline,
                       QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())), &Resolution, true, kept);
    };
    // The checks DrawBox makes of a painter it writes into straight; any
    // other is left to it.
    if (Box.isEmpty() || static_cast<qint64>(Box.width()) * Box.height() > kLargestBox || Fill.alpha() != 255)
        return false;
    // The target read in place: what a run put off is written only where
    // this box is not put off as well.
    TDirectTarget scratch;
    const TDirectTarget* target = TargetOf(Painter, scratch);
    if (!target || target->Image->devicePixelRatio() != 1) {
        FlushRun();
        return slow(nullptr);
    }
    const TDirectTarget& direct = *target;
    const QPen& pen = Painter->pen();
    if (!pen.isSolid()) return false;
    if (Utf8Boxes.Dropped != KeptBoxesDropped || Utf8Boxes.Boxes.size() >= kUtf8BoxesKept) {
        // A run may have put off boxes kept there.
        FlushRun();
        Utf8Boxes.Boxes.clear();
        ++Utf8Boxes.Cleared;
        Utf8Boxes.Dropped = KeptBoxesDropped;
    }
    TBoxParams params;
    KeptFont(Painter->font(), &params.Font);
    params.DpiX = Resolution.DpiX;
    params.DpiY = Resolution.DpiY;
    params.Direction = static_cast<int>(Painter->layoutDirection());
    params.Pen = pen.color().rgba();
    params.Fill = Fill.rgba();
    params.Hints = static_cast<int>(Painter->renderHints().toInt());
    params.Format = static_cast<int>(direct.Format);
    params.Width = Box.width();
    params.Height = Box.height();
    params.BaseX = static_cast<int>(Baseline.x()) - Box.x();
    params.BaseY = static_cast<int>(Baseline.y()) - Box.y();
    LastUtf8 = {params, direct.Shift};
    if (const TKeptBox* found = FindUtf8Box(Box.topLeft(), Text, params)) {
        const QRect area(Box.topLeft() + direct.Shift, Box.size());
        if (PutsOff(Painter, target, area)) {
            Run.Items.push_back({area, found, 0});
        } else {
            FlushRun();
            WriteBox(direct, area.topLeft(), *found);
        }
        return true;
    }
    FlushRun();
    TKeptBox kept;
    if (!slow(&kept)) return false;
    // Only a box of the target's format is copied as it is.
    if (kept.Picture.format() == direct.Format && Utf8Boxes.Dropped == KeptBoxesDropped)
        Utf8Boxes.Boxes.emplace(TUtf8BoxKey{std::string(Text), params}, std::move(kept));
    return true;
}

bool DrawShapedBoxUtf8(QPainter* Painter, const QRect& Box, const QColor& Fill, const QPointF& Baseline,
                       std::string_view Text, const TShapedResolution& Resolution, TShapedBoxStyle& Style) {
    const QRgb fill = Fill.rgba();
    const quint64 epoch = Run.Painter == Painter ? Run.Epoch : 0;
    if (epoch != 0 && Style.Epoch == epoch && Style.Painter == Painter && Style.Fill == fill &&
        Style.DpiX == Resolution.DpiX && Style.DpiY == Resolution.DpiY && Utf8Boxes.Dropped == KeptBoxesDropped &&
        Integral(Baseline.x()) && Integral(Baseline.y()) && !Box.isEmpty() &&
        static_cast<qint64>(Box.width()) * Box.height() <= kLargestBox) {
        // Nothing was drawn or changed on the painter since the style was
        // read from it: the box is looked up by what was read then.
        TBoxParams params;
        params.Font = Style.Font;
        params.DpiX = Style.DpiX;
        params.DpiY = Style.DpiY;
        params.Direction = Style.Direction;
        params.Pen = Style.Pen;
        params.Fill = fill;
        params.Hints = Style.Hints;
        params.Format = Style.Format;
        params.Width = Box.width();
        params.Height = Box.height();
        params.BaseX = static_cast<int>(Baseline.x()) - Box.x();
        params.BaseY = static_cast<int>(Baseline.y()) - Box.y();
        const TKeptBox* found = FindUtf8Box(Box.topLeft(), Text, params);
        const QRect area(Box.topLeft() + QPoint(Style.ShiftX, Style.ShiftY), Box.size());
        if (found && Within(area, Run.Target->Bounds)) {
            Run.Items.push_back({area, found, 0});
            return true;
        }
    }
    if (!DrawShapedBoxUtf8(Painter, Box, Fill, Baseline, Text, Resolution)) return false;
    // Where the box was put off in the run, what was read of the painter
    // holds for the next boxes of the run.
    if (epoch != 0 && Run.Painter == Painter && Run.Epoch == epoch && !Run.Items.empty() &&
        Run.Items.back().Box && LastUtf8.Params.Fill == fill) {
        const TBoxParams& p = LastUtf8.Params;
        Style = {Painter, epoch, fill, p.DpiX, p.DpiY, p.Font, p.Direction, p.Pen, p.Hints, p.Format,
                 LastUtf8.Shift.x(), LastUtf8.Shift.y()};
    }
    return true;
}

quint64 ShapedRunEpoch(const QPainter* Painter) { return Run.Painter && Run.Painter == Painter ? Run.Epoch : 0; }

quint64 NoteShapedPainterChange(const QPainter* Painter, bool Restyled, const void* Preparer) {
    if (Restyled) ++Run.Epoch;
    Run.Preparer = Preparer;
    return ShapedRunEpoch(Painter);
}

const void* ShapedRunPreparer(const QPainter* Painter) {
    return Run.Painter && Run.Painter == Painter ? Run.Preparer : nullptr;
}

bool DrawShapedBox(QPainter* Painter, const QRect& Box, const QColor& Fill, const QPointF& Baseline,
                   const QString& Text) {
    return Integral(Baseline.x()) && Integral(Baseline.y()) && DrawBox(Painter, Box, Fill, Baseline, Text);
}

bool DrawShapedBoxTop(QPainter* Painter, const QRect& Box, const QColor& Fill, const QPointF& TopLeft,
                      const QString& Text) {
    if (!Integral(TopLeft.x()) || !Integral(TopLeft.y())) return false;
    const TShapedLine* line = KeptLine(Painter, Text);
    return line && DrawBox(Painter, Box, Fill, TopLeft + QPointF(0, line->Ascent), Text);
}

bool DrawShapedLine(QPainter* Painter, const QPointF& Baseline, const QString& Text, const QRect* Clip) {
    const TShapedLine* line = KeptLine(Painter, Text);
    if (!line) return false;
    if (!DrawOverKept(Painter, Baseline, *line, Text, Clip)) Draw(Painter, Baseline, *line, Clip);
    return true;
}

bool DrawShapedLineTop(QPainter* Painter, const QPointF& TopLeft, const QString& Text, const QRect* Clip,
                       qreal* Height) {
    const TShapedLine* line = KeptLine(Painter, Text);
    if (!line) return false;
    // As drawText into a rectangle: a line whose box fits in the rectangle
    // is not clipped, even where the ink of a glyph reaches past it.
    const bool fits = !Clip || QRectF(*Clip).contains(QRectF(TopLeft, QSizeF(line->Width, line->Height)));
    const QPointF baseline = TopLeft + QPointF(0, line->Ascent);
    if (!DrawOverKept(Painter, baseline, *line, Text, fits ? nullptr : Clip)) Draw(Painter, baseline, *line, fits ? nullptr : Clip);
    if (Height) *Height = line->Height;
    return true;
}

bool DrawShapedLineIn(QPainter* Painter, const QRect& Box, int Flags, const QString& Text, QRectF* Bounds) {
    constexpr int kPlaces = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignTop | Qt::AlignBottom |
                            Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
    if (Flags & ~kPlaces) return false;
    if (Painter->layoutDirection() != Qt::LeftToRight) return false;
    // Spaces at either end count in a line's advance but not in its width.
    if (Text.isEmpty() || Text.front().isSpace() || Text.back().isSpace()) return false;
    const TShapedLine* line = KeptLine(Painter, Text);
    if (!line) return false;
    // Placed as drawText places its one line: its box (the text's width
    // by its ascent and descent, unrounded) put in the box by the
    // alignment, clipped to the box only where that does not hold it; the
    // glyphs aligned by their advance.
    const qreal width = line->Width, height = line->Ascent + line->Descent;
    auto across = [&](qreal extent) {
        if (Flags & Qt::AlignRight) return Box.width() - extent;
        if (Flags & Qt::AlignHCenter) return (Box.width() - extent) / 2;
        return qreal(0);
    };
    qreal y = 0;
    if (Flags & Qt::AlignBottom)
        y = Box.height() - height;
    else if (Flags & Qt::AlignVCenter)
        y = (Box.height() - height) / 2;
    const QRectF bounds(Box.x() + across(width), Box.y() + y, width, height);
    const bool clip = !(Flags & Qt::TextDontClip) && !QRectF(Box).contains(bounds);
    if (Bounds) *Bounds = bounds;
    const QPointF baseline(Box.x() + across(line->Advance), Box.y() + y + line->Ascent);
    if (!DrawOverKept(Painter, baseline, *line, Text, clip ? &Box : nullptr))
        Draw(Painter, baseline, *line, clip ? &Box : nullptr);
    return true;
}

bool ShapedLineMeasures(QPainter* Painter, const QString& Text, qreal* Width, qreal* Ascent, QRectF* Ink) {
    const TShapedLine* line = KeptLine(Painter, Text);
    if (!line) return false;
    if (Ink) *Ink = line->Ink;
    if (Width) *Width = line->Width;
    if (Ascent) *Ascent = line->Ascent;
    return true;
}

namespace {

// FillSolidRects with the colour of each rectangle given by Colour(i).
// One colour for all (Same) is read once.
template <typename TColourOf>
bool FillSolidRectsOf(QPainter* Painter, const QRect* Rects, int Count, TColourOf&& Colour, bool Same) {
    if (!Painter || Count < 0) return false;
    for (int i = 0; i < (Same ? std::min(Count, 1) : Count); ++i) {
        const QColor& color = Colour(i);
        if (!color.isValid() || color.alpha() != 255) return false;
    }
    if (Painter->testRenderHint(QPainter::Antialiasing)) return false;
    TDirectTarget target;
    if (!DirectTarget(Painter, target)) return false;
    // As the raster engine stores an opaque colour in either format.
    auto valueOf = [&](int i) { return 0xFF000000u | (Colour(i).rgba() & 0x00FFFFFFu); };
    const quint32 same = Same && Count > 0 ? valueOf(0) : 0;
    for (int i = 0; i < Count; ++i) {
        const quint32 value = Same ? same : valueOf(i);
        // As the painter takes a rectangle given the wrong way round: from
        // its end back to its start. Worked out in 64 bits and cut to the
        // area painted (in the image) first: a rectangle of any size gives
        // whole pixels of the image.
        qint64 x1 = qint64(Rects[i].x()) + target.Shift.x(), x2 = x1 + Rects[i].width();
        qint64 y1 = qint64(Rects[i].y()) + target.Shift.y(), y2 = y1 + Rects[i].height();
        if (x2 < x1) std::swap(x1, x2);
        if (y2 < y1) std::swap(y1, y2);
        x1 = std::max<qint64>(x1, target.Bounds.left());
        y1 = std::max<qint64>(y1, target.Bounds.top());
        x2 = std::min<qint64>(x2, qint64(target.Bounds.right()) + 1);
        y2 = std::min<qint64>(y2, qint64(target.Bounds.bottom()) + 1);
        if (x2 <= x1 || y2 <= y1) continue;
        const QRect r(int(x1), int(y1), int(x2 - x1), int(y2 - y1));
        ForEachPart(target, r, [&](const QRect& part) { FillPart(target, part, value); });
    }
    return true;
}

}  // namespace

bool FillSolidRects(QPainter* Painter, const QRect* Rects, int Count, const QColor& Color) {
    return FillSolidRectsOf(Painter, Rects, Count, [&](int) -> const QColor& { return Color; }, true);
}

bool FillSolidRects(QPainter* Painter, const QRect* Rects, const QColor* Colors, int Count) {
    return Colors && FillSolidRectsOf(Painter, Rects, Count, [&](int i) -> const QColor& { return Colors[i]; }, false);
}

void DrawOpaquePicture(QPainter* Painter, const QPoint& At, const QImage& Picture) {
    TDirectTarget target;
    if (Picture.devicePixelRatio() == 1.0 && DirectTarget(Painter, target) && Picture.format() == target.Format)
        CopyImage(target, At + target.Shift, Picture);
    else
        Painter->drawImage(At, Picture);
}

bool XorRgb32Image(QPainter* Painter, const QPoint& At, const QImage& Source, const QRect* Parts, int Count) {
    if (!Painter || Count < 0 || Source.format() != QImage::Format_RGB32) return false;
    TDirectTarget target;
    if (!DirectTarget(Painter, target) || target.Format != QImage::Format_RGB32) return false;
    // Where the source's top left lies in the image.
    const QPoint origin = At + target.Shift;
    const qsizetype stride = Source.bytesPerLine();
    const uchar* bits = Source.constBits();
    for (int i = 0; i < Count; ++i) {
        const QRect from = Parts[i] & Source.rect();
        if (from.isEmpty()) continue;
        ForEachPart(target, from.translated(origin), [&](const QRect& part) {
            // As the raster engine's exclusive-or of an opaque source: the
            // colours' bits exclusive-or'd, the pixel left opaque.
            const uchar* source = bits + (part.top() - origin.y()) * stride +
                                  (part.left() - origin.x()) * qsizetype(sizeof(quint32));
            uchar* row = target.Bits + part.top() * target.Stride + part.left() * qsizetype(sizeof(quint32));
            for (int y = part.top(); y <= part.bottom(); ++y, source += stride, row += target.Stride) {
                auto* to = reinterpret_cast<quint32*>(row);
                const auto* with = reinterpret_cast<const quint32*>(source);
                int n = part.width();
#ifdef __SSE2__
                const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
                for (; n >= 4; n -= 4, to += 4, with += 4) {
                    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
                    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(with));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_or_si128(_mm_xor_si128(a, b), opaque));
                }
#endif
                for (; n > 0; --n, ++to, ++with) *to = (*to ^ *with) | 0xFF000000u;
            }
        });
    }
    return true;
}

bool DrawShapeOverKept(QPainter* Painter, const QRect& Area, QByteArrayView Shape,
                       const std::function<void(QPainter*)>& Draw) {
    if (!Painter || Area.isEmpty() || static_cast<qint64>(Area.width()) * Area.height() > kLargestShape) return false;
    TDirectTarget target;
    if (!DirectTarget(Painter, target)) return false;
    // The painter's pen and brush as the shape is drawn: one opaque colour
    // each, or none; a solid line of plain ends and joins.
    const QPen& pen = Painter->pen();
    const QBrush& brush = Painter->brush();
    if (pen.style() != Qt::NoPen &&
        (pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern ||
         !pen.brush().transform().isIdentity() || pen.color().alpha() != 255))
        return false;
    if (brush.style() != Qt::NoBrush &&
        (brush.style() != Qt::SolidPattern || !brush.transform().isIdentity() || brush.color().alpha() != 255))
        return false;
    const QRect area = Area.translated(target.Shift);
    if (!WithinOnePart(target, area)) return false;
    // What the pixels depend on besides the shape: the pen, the brush and
    // the painter's hints.
    struct TLook {
        qint32 PenStyle, Cap, Join, Cosmetic, Hints, BrushStyle;
        QRgb PenColor, BrushColor;
        double PenWidth, Miter;
    } look{};
    look.PenStyle = static_cast<qint32>(pen.style());
    look.Cap = static_cast<qint32>(pen.capStyle());
    look.Join = static_cast<qint32>(pen.joinStyle());
    look.Cosmetic = pen.isCosmetic() ? 1 : 0;
    look.Hints = static_cast<qint32>(Painter->renderHints().toInt());
    look.BrushStyle = static_cast<qint32>(brush.style());
    look.PenColor = pen.style() == Qt::NoPen ? 0 : pen.color().rgba();
    look.BrushColor = brush.style() == Qt::NoBrush ? 0 : brush.color().rgba();
    look.PenWidth = pen.widthF();
    look.Miter = pen.miterLimit();
    TShapeKey key;
    key.Shape.reserve(Shape.size() + qsizetype(sizeof(look)));
    key.Shape.append(reinterpret_cast<const char*>(&look), qsizetype(sizeof(look)));
    key.Shape.append(Shape.data(), Shape.size());
    key.Format = static_cast<int>(target.Format);
    key.Size = Area.size();
    const TOverKept& kept = KeptShapes.DrawnOver(key, target, area, Painter, [&](QPainter& p) {
        p.setPen(pen);
        p.setBrush(brush);
        p.translate(-Area.left(), -Area.top());
        Draw(&p);
    });
    CopyImage(target, area.topLeft(), kept.Drawn);
    return true;
}

bool FillShapedBox(QPainter* Painter, const QRect& Box, const QColor& Fill, const TShapedBoxStyle* Style) {
    if (Painter && Run.Painter == Painter && Fill.isValid() && Fill.alpha() == 255 && !Box.isEmpty()) {
        // As FillSolidRects stores an opaque colour.
        const quint32 pixel = 0xFF000000u | (Fill.rgba() & 0x00FFFFFFu);
        if (Style && Style->Painter == Painter && Style->Epoch == Run.Epoch &&
            !(Style->Hints & QPainter::Antialiasing)) {
            // The painter as a box of text in the run found it (its hints
            // and its shift) holds still.
            const QRect area = Box.translated(Style->ShiftX, Style->ShiftY);
            if (Within(area, Run.Target->Bounds)) {
                Run.Items.push_back({area, nullptr, pixel});
                return true;
            }
        }
        if (!Painter->testRenderHint(QPainter::Antialiasing)) {
            TDirectTarget scratch;
            const TDirectTarget* target = TargetOf(Painter, scratch);
            const QRect area = target ? Box.translated(target->Shift) : QRect();
            if (target && PutsOff(Painter, target, area)) {
                Run.Items.push_back({area, nullptr, pixel});
                return true;
            }
        }
    }
    return FillSolidRects(Painter, &Box, 1, Fill);
}

void FlushShapedBoxes() { FlushRun(); }

TShapedBoxRun::TShapedBoxRun(QPainter* Painter) {
    // Within an open run another is part of it.
    if (Run.Painter || !Painter || !Held || Held->Painter != Painter || !Held->Device) return;
    ++Run.Epoch;
    Run.Preparer = nullptr;
    Run.Painter = Painter;
    Run.Target = &Held->Target;
    FOpened = true;
}

TShapedBoxRun::~TShapedBoxRun() {
    if (!FOpened) return;
    FlushRun();
    Run.Painter = nullptr;
    Run.Target = nullptr;
}

struct TDirectTargetHold::TState : THeld {
    THeld* Outer = nullptr;
};

TDirectTargetHold::TDirectTargetHold(QPainter* Painter) {
    // What a run put off goes in before another painter is held.
    FlushRun();
    if (!Painter || !Painter->isActive()) return;
    FState = new TState;
    FState->Outer = Held;
    FState->Painter = Painter;
    FState->Device = DeviceTarget(Painter, FState->Target);
    FState->Transform = Painter->deviceTransform();
    FState->Shifted = WholePixelShift(FState->Transform, FState->Target.Shift);
    Held = FState;
}

TDirectTargetHold::~TDirectTargetHold() {
    FlushRun();
    if (!FState) return;
    if (Run.Target == &FState->Target) {
        // A run left open on it (none should be) ends with it.
        Run.Painter = nullptr;
        Run.Target = nullptr;
    }
    Held = FState->Outer;
    delete FState;
}
