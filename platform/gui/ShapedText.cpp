#include "gui/ShapedText.h"

#include <list>

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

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
    qreal Height = 0;
    qreal Width = 0;   // the advance of its text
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
    shaped.Height = line.height();
    shaped.Width = line.naturalTextWidth();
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

void Draw(QPainter* Painter, const QPointF& Baseline, const TShapedLine& Line, const QRect* Clip) {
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
    return qHashMulti(Seed, Key.Text, Key.Pen, Key.Fill, Key.Size.width(), Key.Size.height(), Key.Baseline.x(),
                      Key.Baseline.y(), Key.Font.pixelSize());
}

constexpr qsizetype kLargestBox = 1 << 16;        // pixels
constexpr qsizetype kBoxBytesKept = 8 << 20;       // in all

thread_local QHash<TBoxKey, QImage> KeptBoxes;
thread_local qsizetype KeptBoxBytes = 0;

bool Integral(qreal Value) { return Value == static_cast<qreal>(static_cast<qint64>(Value)); }

// DrawShapedBox for a baseline anywhere: the box lies on whole pixels and
// the painter moves by whole pixels, so the glyphs fall on the same
// fractions of a pixel in the kept image as on the painter.
bool DrawBox(QPainter* Painter, const QRect& Box, const QColor& Fill, const QPointF& Baseline, const QString& Text,
             const TShapedResolution* Resolution = nullptr, bool AnyBackground = false) {
    if (Box.isEmpty() || static_cast<qint64>(Box.width()) * Box.height() > kLargestBox) return false;
    if (Fill.alpha() != 255) return false;
    QPaintEngine* engine = Painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return false;
    const QPaintDevice* engineDevice = engine->paintDevice();
    if (!engineDevice || engineDevice->devType() != QInternal::Image) return false;
    const auto* target = static_cast<const QImage*>(engineDevice);
    if (target->devicePixelRatio() != 1 ||
        (target->format() != QImage::Format_RGB32 && target->format() != QImage::Format_ARGB32_Premultiplied))
        return false;
    const QTransform& transform = Painter->transform();
    if (transform.type() > QTransform::TxTranslate || !Integral(transform.dx()) || !Integral(transform.dy()))
        return false;
    if (Painter->compositionMode() != QPainter::CompositionMode_SourceOver || Painter->opacity() != 1.0) return false;
    const QPen& pen = Painter->pen();
    if (pen.brush().style() != Qt::SolidPattern || !pen.brush().transform().isIdentity()) return false;
    if (!Shapable(Painter, Text, AnyBackground)) return false;

    const TShapedResolution resolution = Resolution ? *Resolution : ShapedResolution(Painter);
    TBoxKey key{Text,
                Painter->font(),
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
        const TShapedLine* line = KeptLine(Painter, Text, AnyBackground);
        if (!line) return false;
        // Drawn as on the painter's own image: the same fill, the glyphs
        // blended into it by the same routines at the same places.
        QImage image(Box.size(), target->format());
        {
            QPainter p(&image);
            p.setRenderHints(QPainter::RenderHints::fromInt(~0), false);
            p.setRenderHints(Painter->renderHints());
            p.setLayoutDirection(Painter->layoutDirection());
            p.setPen(pen);
            p.setBackgroundMode(Qt::TransparentMode);
            p.fillRect(image.rect(), Fill);
            const QRect inside = image.rect();
            Draw(&p, key.Baseline, *line, &inside);
        }
        const qsizetype bytes = image.sizeInBytes();
        if (KeptBoxBytes + bytes > kBoxBytesKept) {
            KeptBoxes.clear();
            KeptBoxBytes = 0;
        }
        KeptBoxBytes += bytes;
        found = KeptBoxes.insert(key, image);
    }
    Painter->drawImage(Box.topLeft(), *found);
    return true;
}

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
    Draw(Painter, Baseline, *line, Clip);
    return true;
}

bool DrawShapedLineTop(QPainter* Painter, const QPointF& TopLeft, const QString& Text, const QRect* Clip,
                       qreal* Height) {
    const TShapedLine* line = KeptLine(Painter, Text);
    if (!line) return false;
    // As drawText into a rectangle: a line whose box fits in the rectangle
    // is not clipped, even where the ink of a glyph reaches past it.
    const bool fits = !Clip || QRectF(*Clip).contains(QRectF(TopLeft, QSizeF(line->Width, line->Height)));
    Draw(Painter, TopLeft + QPointF(0, line->Ascent), *line, fits ? nullptr : Clip);
    if (Height) *Height = line->Height;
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
