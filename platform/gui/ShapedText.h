#pragma once
// Lines of text kept shaped for painting them again.
//
// A grid, a list or a form draws the same short texts over and over
// ("Aprovado", "2021", a column title); shaping one (splitting it into
// scripts, running the shaper, placing its glyphs) costs more than
// drawing its glyphs. DrawShapedLine draws a line from glyphs kept per
// font, device resolution and direction, with the pixels QPainter::drawText
// would give at that baseline.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <functional>
#include <string_view>

#include <QByteArrayView>

class QPainter;

// Draws one line of plain text with its baseline starting at Baseline, as
// QPainter::drawText(Baseline, Text) would. Returns false, drawing
// nothing, where the kept glyphs could draw otherwise than drawText: a
// painter that does not rasterise into an image or turns or scales, an
// opaque background, an underlined, overlined or struck-out font, control
// characters or a text of over 256 characters. The caller draws those
// itself.
//
// With Clip, the line is kept inside that rectangle (in the painter's
// coordinates): a line whose glyphs lie well inside it is drawn as it is,
// any other with the painter clipped to it for the time of the drawing.
bool DrawShapedLine(QPainter* Painter, const QPointF& Baseline, const QString& Text, const QRect* Clip = nullptr);

// The same line placed by the top of its line instead of its baseline, as
// QPainter::drawText into a rectangle places a line aligned to the top
// left: the baseline lies below it by the line's ascent (the highest of
// the fonts its glyphs come from). Height receives the line's height.
// Clip is applied as drawText applies its rectangle: only to a line whose
// box (its advance by its height) does not fit in it.
bool DrawShapedLineTop(QPainter* Painter, const QPointF& TopLeft, const QString& Text, const QRect* Clip,
                       qreal* Height = nullptr);

// A box filled with Fill and one line of plain text drawn in it, kept
// inside the box: the pixels of QPainter::fillRect(Box, Fill) followed by
// DrawShapedLine(Painter, Baseline, Text, &Box). Boxes drawn before are
// kept as images (per text, font, resolution, pen, fill, size and place of
// the baseline in the box, up to a few megabytes in all) and copied again,
// which draws the same pixels without blending the glyphs anew. Returns
// false, drawing nothing, where it cannot keep the box: besides
// DrawShapedLine's cases, a painter that is not on an image of 32-bit
// pixels (at a ratio of one device pixel to one pixel), moves by a part of
// a pixel, draws translucently or in another composition mode, a
// translucent fill, a pen that is not one colour, a baseline between
// pixels or a box of over 65,536 pixels.
bool DrawShapedBox(QPainter* Painter, const QRect& Box, const QColor& Fill, const QPointF& Baseline,
                   const QString& Text);

// A painter's device resolution, which kept lines and boxes are told
// apart by: a caller drawing many boxes with one painter reads it once.
struct TShapedResolution {
    int DpiX = 0;
    int DpiY = 0;
};
TShapedResolution ShapedResolution(const QPainter* Painter);

// DrawShapedBox with the resolution of the painter's device given (as
// ShapedResolution read it from this painter), and with the line drawn as
// on a transparent background whatever the painter's background mode:
// the box's fill lies under the whole line anyway.
bool DrawShapedBox(QPainter* Painter, const QRect& Box, const QColor& Fill, const QPointF& Baseline,
                   const QString& Text, const TShapedResolution& Resolution);

// The same for a text given in UTF-8: a box drawn before in the same font,
// pen, fill, size and place of the baseline is found by the text as given
// and copied, without the text being converted or looked up again.
bool DrawShapedBoxUtf8(QPainter* Painter, const QRect& Box, const QColor& Fill, const QPointF& Baseline,
                       std::string_view Text, const TShapedResolution& Resolution);
// A line drawn into Box as QPainter::drawText(Box, Flags, Text) draws a
// text of one line, for Flags of the horizontal and vertical alignments,
// Qt::TextSingleLine and Qt::TextDontClip alone, from left to right;
// Bounds receives the line's box as drawText gives it. False, drawing
// nothing, for other flags or directions, a text with a space at either
// end, and in DrawShapedLine's cases.
bool DrawShapedLineIn(QPainter* Painter, const QRect& Box, int Flags, const QString& Text, QRectF* Bounds = nullptr);

// The same box with its line placed by the top of the line, as
// DrawShapedLineTop places it: the pixels of QPainter::fillRect(Box, Fill)
// followed by DrawShapedLineTop(Painter, TopLeft, Text, &Box), with
// TopLeft on whole pixels (the line's ascent may put its baseline between
// pixels). Unlike DrawShapedLineTop, the box always keeps the glyphs'
// ink inside it, as a widget's own area does. False, drawing nothing, in
// DrawShapedBox's other cases.
bool DrawShapedBoxTop(QPainter* Painter, const QRect& Box, const QColor& Fill, const QPointF& TopLeft,
                      const QString& Text);

// The measures of the line DrawShapedLine would draw, shaped and kept on
// first use as it keeps it: the advance of its text (as
// QTextLine::naturalTextWidth gives it, so without the spaces that end
// it) and its ascent (the highest of the fonts its glyphs come from).
// False, setting nothing, in DrawShapedLine's cases.
// Ink, when given, receives the box the glyphs' outlines cover, from the
// start of the baseline.
bool ShapedLineMeasures(QPainter* Painter, const QString& Text, qreal* Width, qreal* Ascent,
                        QRectF* Ink = nullptr);

// How far past the outlines' box antialiasing and a glyph's place between
// pixels may ink: a line whose box lies this far inside a clip is drawn
// alike clipped or not.
constexpr qreal ShapedInkMargin = 2;

// Whether Transform moves by whole pixels alone, by less than a million in
// either direction, and by how much: where a painter's drawing may be
// written straight into its image's pixels.
bool WholePixelShift(const QTransform& Transform, QPoint& Shift);
// The image of 32-bit pixels without alpha, at a pixel ratio of 1, that
// Painter draws on by a whole-pixel Shift (WholePixelShift of its device
// transform); null for any other device or transform.
const QImage* PainterRgb32Image(QPainter* Painter, QPoint& Shift);

// Rectangles filled with one opaque colour, in the painter's coordinates,
// written straight into the image the painter draws on: the pixels of
// QPainter::fillRect(Rects[i], Color) for each, without the painter's
// cost per rectangle and per row of pixels. Returns false, drawing
// nothing, unless the painter rasterises into an image of 32-bit pixels,
// moves by whole pixels only, neither clips (beyond the area it was
// given to paint) nor smooths, and draws at full opacity over what is
// there; and for a translucent colour.
bool FillSolidRects(QPainter* Painter, const QRect* Rects, int Count, const QColor& Color);
// The same with a colour for each rectangle (Colors[i] for Rects[i]), filled
// in turn; false, drawing nothing, where any of them is translucent.
bool FillSolidRects(QPainter* Painter, const QRect* Rects, const QColor* Colors, int Count);

// Parts of an image of 32-bit pixels without alpha put onto the painter's
// image in exclusive-or, Source's top left at At (in the painter's
// coordinates): the pixels of QPainter::drawImage(At + Parts[i].topLeft(),
// Source, Parts[i]) in RasterOp_SourceXorDestination for each, written
// straight into the image. False, drawing nothing, in FillSolidRects' cases
// of a painter it cannot write into, for a painter image that is not of
// 32-bit pixels without alpha, and for a Source of another format.
bool XorRgb32Image(QPainter* Painter, const QPoint& At, const QImage& Source, const QRect* Parts, int Count);

// An opaque picture drawn with its top left at At (in the painter's
// coordinates), as QPainter::drawImage(At, Picture) draws it: written
// straight into the painter's image, within the area it was given to
// paint, where FillSolidRects could write and the picture is of the
// image's own format at a pixel ratio of 1; through drawImage otherwise.
void DrawOpaquePicture(QPainter* Painter, const QPoint& At, const QImage& Picture);

// A small shape drawn over what is there, kept: Draw, given a painter with
// Painter's pen, brush and hints whose origin lies at Area's top left,
// draws the pixels Draw would draw on Painter itself, all inside Area (in
// the painter's coordinates). Where the same Shape (the bytes that tell
// how Draw draws, with Area's size) in the same pen and brush falls on the
// same pixels again, the pixels it gave then are copied. False, drawing
// nothing, in DrawShapedBox's cases of a painter it cannot write into, for
// a pen or brush that is not one opaque colour (or none), a pen that is
// not a solid line, and an Area of over 4,096 pixels or not wholly within
// where the painter paints.
bool DrawShapeOverKept(QPainter* Painter, const QRect& Area, QByteArrayView Shape,
                       const std::function<void(QPainter*)>& Draw);

// A box of one opaque colour, in the painter's coordinates: the pixels of
// FillSolidRects(Painter, &Box, 1, Fill), and false where that draws
// nothing. Within a run on the painter the fill is put off as a kept box
// is (see TShapedBoxRun).
// Style, where given, is what the run's boxes of text read of the painter
// (see DrawShapedBoxUtf8 below).
struct TShapedBoxStyle;
bool FillShapedBox(QPainter* Painter, const QRect& Box, const QColor& Fill, const TShapedBoxStyle* Style = nullptr);

// While one lives (on the stack, within a TDirectTargetHold of Painter),
// the boxes DrawShapedBoxUtf8 copies from those kept and the fills
// FillShapedBox makes are put off and written when it ends, or at once
// before anything else is written straight into the painter's image. Whoever
// opens one draws nothing on the painter by other means while it lives
// without calling FlushShapedBoxes first (a canvas does so for all its
// drawing); a run opened within another is part of it.
class TShapedBoxRun {
public:
    explicit TShapedBoxRun(QPainter* Painter);
    ~TShapedBoxRun();
    TShapedBoxRun(const TShapedBoxRun&) = delete;
    TShapedBoxRun& operator=(const TShapedBoxRun&) = delete;

private:
    bool FOpened = false;
};
// Writes what an open run has put off so far.
void FlushShapedBoxes();
// A number of the run open on Painter (0 where none is) that changes
// whenever anything may have been drawn on it or its pen, font or
// composition changed, other than boxes put off in the run:
// FlushShapedBoxes and every writing straight into its image change it.
// While it stays the same, what was read of the painter for boxes holds.
quint64 ShapedRunEpoch(const QPainter* Painter);
// Whoever sets the painter up for text within a run (Preparer, which
// ShapedRunPreparer tells until the next) calls this, with Restyled where
// its pen, font or composition changed; it returns the run's number.
quint64 NoteShapedPainterChange(const QPainter* Painter, bool Restyled, const void* Preparer);
const void* ShapedRunPreparer(const QPainter* Painter);

// What DrawShapedBoxUtf8 reads of a painter for a box, kept by a caller
// that draws box after box in a run: while the run's number stays the same
// it is not read again.
struct TShapedBoxStyle {
    const QPainter* Painter = nullptr;
    quint64 Epoch = 0;
    QRgb Fill = 0;
    int DpiX = 0, DpiY = 0;
    quint64 Font = 0;
    int Direction = 0;
    QRgb Pen = 0;
    int Hints = 0;
    int Format = 0;
    int ShiftX = 0, ShiftY = 0;
};
// DrawShapedBoxUtf8 keeping what it read of the painter in Style.
bool DrawShapedBoxUtf8(QPainter* Painter, const QRect& Box, const QColor& Fill, const QPointF& Baseline,
                       std::string_view Text, const TShapedResolution& Resolution, TShapedBoxStyle& Style);

// While one lives (on the stack, for a painter that is painting), where
// Painter draws in its image is worked out once: writing into its image
// straight (kept boxes, solid fills, kept shapes) checks again only what
// the painter may change meanwhile (its clip, opacity, composition and
// transform). A painter that is not writable when the hold is made is
// left to be drawn on as it would be without it.
class TDirectTargetHold {
public:
    explicit TDirectTargetHold(QPainter* Painter);
    ~TDirectTargetHold();
    TDirectTargetHold(const TDirectTargetHold&) = delete;
    TDirectTargetHold& operator=(const TDirectTargetHold&) = delete;

    struct TState;

private:
    TState* FState = nullptr;
};
