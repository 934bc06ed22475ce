/*
 * Paints the designer's small pictures with QPainter instead of loading them from resources.
 * Painters() maps a glyph name to a closure that draws on a 16 x 16 canvas, and the helpers above
 * it draw the shapes that the closures share. Paint() runs one closure over a key-coloured image,
 * adds the colour bar if asked, and restores the key pixel that marks transparency. The public
 * functions look a name up and hand the caller a new bitmap that it owns. The arrow and the
 * orientation picture have other sizes, so they build their images themselves.
 */
#include "report/designer/RP_Glyphs.h"

#include <functional>
#include <map>
#include <vector>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace {

// The key colour: never used inside a picture.
const QColor kKey(128, 128, 0);
const QColor kBlack(0, 0, 0), kDark(64, 64, 64), kGray(128, 128, 128), kLight(192, 192, 192), kWhite(255, 255, 255);
const QColor kBlue(0, 64, 200), kNavy(0, 0, 128), kRed(200, 0, 0), kGreen(0, 144, 0), kYellow(255, 216, 0);
const QColor kPaper(255, 255, 240), kTeal(0, 128, 128), kOrange(232, 128, 0);

using Painter = std::function<void(QPainter&)>;

// Both end points are painted, so x from 2 to 13 gives 12 pixels. The pen stays set to this colour
// afterwards.
void Line(QPainter& p, const QColor& c, int x1, int y1, int x2, int y2)
{
    p.setPen(c);
    p.drawLine(x1, y1, x2, y2);
}

// QPainter::drawRect with a one-pixel pen covers one pixel more than the size it is given, hence w
// - 1 and h - 1. A box at x 1 with w 13 fills columns 1 to 13. The brush is cleared at the end so
// that later outlines are not filled by accident; the pen is left changed.
void Box(QPainter& p, const QColor& pen, const QColor& fill, int x, int y, int w, int h)
{
    p.setPen(pen);
    p.setBrush(fill);
    p.drawRect(x, y, w - 1, h - 1);
    p.setBrush(Qt::NoBrush);
}

// Unlike Box this uses neither pen nor brush: fillRect covers exactly w x h pixels and leaves the
// painter's state alone.
void Fill(QPainter& p, const QColor& c, int x, int y, int w, int h)
{
    p.fillRect(x, y, w, h, c);
}

// A sheet of paper with its top-right corner folded.
void Sheet(QPainter& p, int x, int y, int w, int h)
{
    // The outline skips the top-right corner with a slanted edge. For x 3, y 1, w 11, h 14 it runs
    // along the top to (9, 1), slants to (13, 5) and ends at row 14.
    const QPolygon outline({QPoint(x, y), QPoint(x + w - 5, y), QPoint(x + w - 1, y + 4), QPoint(x + w - 1, y + h - 1),
                            QPoint(x, y + h - 1)});
    p.setPen(kDark);
    p.setBrush(kPaper);
    p.drawPolygon(outline);
    p.setBrush(Qt::NoBrush);
    // These two lines close the folded corner into a small triangle; in the same example they meet
    // at (9, 5).
    Line(p, kDark, x + w - 5, y, x + w - 5, y + 4);
    Line(p, kDark, x + w - 5, y + 4, x + w - 1, y + 4);
}

// Text lines inside a rectangle, aligned 0 left, 1 centre, 2 right, 3 full.
void TextLines(QPainter& p, int align, int top = 3, int count = 5)
{
    // Lines alternate between 12 and 8 pixels, since lines of equal length would look the same for
    // each alignment. Full alignment uses 12 throughout.
    const int full = 12, widths[2] = {12, 8};
    for (int i = 0; i < count; ++i) {
        const int y = top + i * 2;
        const int w = align == 3 ? full : widths[i % 2];
        // The 12-pixel area starts at column 2. A short line of 8 starts at 2 when left aligned,
        // at 2 + (12 - 8) / 2 = 4 when centred and at 2 + 12 - 8 = 6 when right aligned.
        const int x = align == 0 ? 2 : align == 1 ? 2 + (full - w) / 2 : align == 2 ? 2 + full - w : 2;
        Line(p, kBlack, x, y, x + w - 1, y);
    }
}

// A bold letter in the middle of the glyph.
void Letter(QPainter& p, const QString& text, const QColor& c, bool bold, bool italic, bool underline, int dy = 0)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(13);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    // Smoothed edges would mix the letter's colour with the key colour behind it, and those mixed
    // pixels would not count as transparent.
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    p.setPen(c);
    // The text is centred in a box 15 rows high; dy moves that box, so a negative value lifts the
    // letter to leave room below it.
    p.drawText(QRect(0, dy, 16, 15), Qt::AlignCenter, text);
}

// A four-pointed frame drawn with dots: the sides not drawn solid.
void FrameSides(QPainter& p, bool top, bool left, bool bottom, bool right)
{
    // All four sides are dotted first, at 2, 4, ... 12, and the chosen sides are then drawn solid
    // over their dots.
    for (int i = 2; i <= 13; i += 2) {
        p.setPen(kGray);
        p.drawPoint(i, 2);
        p.drawPoint(i, 13);
        p.drawPoint(2, i);
        p.drawPoint(13, i);
    }
    p.setPen(QPen(kBlack, 2));
    if (top) p.drawLine(2, 2, 13, 2);
    if (left) p.drawLine(2, 2, 2, 13);
    if (bottom) p.drawLine(2, 13, 13, 13);
    if (right) p.drawLine(13, 2, 13, 13);
    // Setting the pen from a colour also brings its width back to one pixel, so the thick pen does
    // not reach later drawing.
    p.setPen(kBlack);
}

// Pen and brush share one colour, so the outline and the inside of the head form one solid shape.
// As in Box, the brush is cleared afterwards.
void Arrow(QPainter& p, const QColor& c, const QPolygon& head)
{
    p.setPen(c);
    p.setBrush(c);
    p.drawPolygon(head);
    p.setBrush(Qt::NoBrush);
}

// A curved arrow for undo (pointing left) and redo (pointing right).
void CurvedArrow(QPainter& p, bool left)
{
    // The two curves are mirror images, each x becoming 15 - x: the start at 12 becomes 3 and the
    // tip of the head at 2 becomes 13. A change to one side needs the same change on the other.
    QPainterPath path;
    if (left) {
        path.moveTo(12, 13);
        path.cubicTo(15, 8, 12, 4, 6, 5);
    } else {
        path.moveTo(3, 13);
        path.cubicTo(0, 8, 3, 4, 9, 5);
    }
    p.setPen(QPen(kBlue, 2));
    p.drawPath(path);
    if (left)
        Arrow(p, kBlue, QPolygon({QPoint(2, 5), QPoint(7, 1), QPoint(7, 9)}));
    else
        Arrow(p, kBlue, QPolygon({QPoint(13, 5), QPoint(8, 1), QPoint(8, 9)}));
}

// Alignment palette: bars over a guide line.
void AlignGlyph(QPainter& p, int which)
{
    // Bars are 4 pixels thick. A bar at x 4 with length 10 ends at column 13, so in the right-edge
    // picture it touches the guide at column 14 without covering it.
    auto hbar = [&](int x, int y, int w) { Box(p, kNavy, QColor(96, 160, 255), x, y, w, 4); };
    auto vbar = [&](int x, int y, int h) { Box(p, kNavy, QColor(96, 160, 255), x, y, 4, h); };
    switch (which) {
        case 1:   // left edges
            Line(p, kRed, 1, 0, 1, 15);
            hbar(2, 3, 10);
            hbar(2, 9, 6);
            break;
        case 2:   // horizontal centres
            hbar(2, 3, 12);
            hbar(4, 9, 8);
            // The guide is drawn after the bars here, because it crosses them and would otherwise
            // be hidden.
            Line(p, kRed, 8, 0, 8, 15);
            break;
        case 3:   // centre horizontally in window
            Line(p, kGray, 0, 1, 0, 14);
            Line(p, kGray, 15, 1, 15, 14);
            hbar(4, 6, 8);
            Arrow(p, kRed, QPolygon({QPoint(1, 8), QPoint(3, 6), QPoint(3, 10)}));
            Arrow(p, kRed, QPolygon({QPoint(14, 8), QPoint(12, 6), QPoint(12, 10)}));
            break;
        case 4:   // space equally, horizontally
            // Bars 4 pixels wide at 1, 6 and 11 leave one free column between neighbours, at 5 and
            // 10, which shows the equal spacing.
            vbar(1, 3, 10);
            vbar(6, 3, 10);
            vbar(11, 3, 10);
            Line(p, kRed, 0, 14, 15, 14);
            break;
        case 5:   // right edges
            Line(p, kRed, 14, 0, 14, 15);
            hbar(4, 3, 10);
            hbar(8, 9, 6);
            break;
        case 6:   // tops
            Line(p, kRed, 0, 1, 15, 1);
            vbar(3, 2, 10);
            vbar(9, 2, 6);
            break;
        case 7:   // vertical centres
            vbar(3, 2, 12);
            vbar(9, 4, 8);
            Line(p, kRed, 0, 8, 15, 8);
            break;
        case 8:   // centre vertically in window
            Line(p, kGray, 1, 0, 14, 0);
            Line(p, kGray, 1, 15, 14, 15);
            vbar(6, 4, 8);
            Arrow(p, kRed, QPolygon({QPoint(8, 1), QPoint(6, 3), QPoint(10, 3)}));
            Arrow(p, kRed, QPolygon({QPoint(8, 14), QPoint(6, 12), QPoint(10, 12)}));
            break;
        case 9:   // space equally, vertically
            hbar(3, 1, 10);
            hbar(3, 6, 10);
            hbar(3, 11, 10);
            Line(p, kRed, 14, 0, 14, 15);
            break;
        // Align10 ends up here. Both bars end at row 13 (3 + 11 - 1 and 8 + 6 - 1), directly above
        // the guide at row 14.
        default:   // bottoms
            Line(p, kRed, 0, 14, 15, 14);
            vbar(3, 3, 11);
            vbar(9, 8, 6);
            break;
    }
}

// The line-style samples: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 double.
void LineStyleGlyph(QPainter& p, int style)
{
    // One character stands for one column: '1' is painted black and '0' leaves the key colour, so
    // the gaps become transparent. Each string must have 16 characters, as the loop below reads
    // that many.
    const char* patterns[5] = {"1111111111111111", "1111100111110011", "1010101010101010", "1111101011111010",
                               "1111010101111010"};
    // The double line has no pattern, so it must return before the array is indexed: the valid
    // indexes there are 0 to 4.
    if (style == 5) {
        Line(p, kBlack, 0, 6, 15, 6);
        Line(p, kBlack, 0, 9, 15, 9);
        return;
    }
    p.setPen(kBlack);
    for (int x = 0; x < 16; ++x)
        if (patterns[style][x] == '1') {
            // The same column is painted in two rows, which makes the sample two pixels thick.
            p.drawPoint(x, 7);
            p.drawPoint(x, 8);
        }
}

// The map is built at the first call and kept for the rest of the program, so references and
// iterators into it stay valid. A new glyph needs just an entry here: lookup and the list of names
// both read this map.
const std::map<std::string, Painter>& Painters()
{
    static const std::map<std::string, Painter> painters = [] {
        std::map<std::string, Painter> m;
        // Standard bar
        m["FileBtn1"] = [](QPainter& p) { Sheet(p, 3, 1, 11, 14); };
        m["FileBtn2"] = [](QPainter& p) {
            Box(p, QColor(160, 112, 0), QColor(255, 208, 80), 1, 4, 13, 10);
            Fill(p, QColor(255, 208, 80), 2, 3, 5, 1);
            Line(p, QColor(160, 112, 0), 1, 3, 6, 3);
            p.setPen(QColor(160, 112, 0));
            p.setBrush(QColor(255, 232, 150));
            // The slanted front goes on last so that it overlaps the box behind it.
            p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
            p.setBrush(Qt::NoBrush);
        };
        m["FileBtn3"] = [](QPainter& p) {
            Box(p, kNavy, QColor(48, 80, 176), 1, 1, 14, 14);
            Fill(p, kWhite, 4, 2, 8, 5);
            Fill(p, kLight, 4, 10, 8, 5);
            Fill(p, kNavy, 9, 11, 2, 3);
        };
        m["FileBtn4"] = [](QPainter& p) {
            Sheet(p, 1, 1, 10, 13);
            p.setPen(QPen(kNavy, 1));
            p.setBrush(QColor(200, 230, 255));
            p.drawEllipse(6, 6, 6, 6);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(kBlack, 2));
            p.drawLine(12, 12, 14, 14);
        };
        m["CutB"] = [](QPainter& p) {
            Line(p, kGray, 5, 1, 9, 9);
            Line(p, kGray, 10, 1, 6, 9);
            p.setPen(QPen(kRed, 1));
            // An outlined ellipse also covers one pixel more than its size: this one spans columns
            // 2 to 6.
            p.drawEllipse(2, 9, 4, 4);
            p.drawEllipse(9, 9, 4, 4);
        };
        m["CopyB"] = [](QPainter& p) {
            Sheet(p, 1, 1, 9, 10);
            // The second sheet is filled with the paper colour and so hides the part of the first
            // one that it overlaps. The loop below puts lines on it at rows 9 and 11.
            Sheet(p, 6, 5, 9, 10);
            for (int y = 9; y <= 12; y += 2) Line(p, kGray, 8, y, 12, y);
        };
        m["PstB"] = [](QPainter& p) {
            Box(p, QColor(112, 72, 0), QColor(200, 152, 72), 1, 2, 11, 13);
            Box(p, kDark, kLight, 4, 1, 5, 3);
            Sheet(p, 7, 6, 8, 9);
        };
        m["UndoB"] = [](QPainter& p) { CurvedArrow(p, true); };
        m["RedoB"] = [](QPainter& p) { CurvedArrow(p, false); };
        // ZB1 and ZB2 differ in painting order: here the blue box is drawn last and lies in front,
        // while in ZB2 the grey one does.
        m["ZB1"] = [](QPainter& p) {
            Box(p, kGray, kLight, 1, 1, 9, 9);
            Box(p, kNavy, QColor(96, 160, 255), 5, 5, 10, 10);
        };
        m["ZB2"] = [](QPainter& p) {
            Box(p, kNavy, QColor(96, 160, 255), 1, 1, 10, 10);
            Box(p, kGray, kLight, 6, 6, 9, 9);
        };
        m["SelAllB"] = [](QPainter& p) {
            p.setPen(QPen(kBlack, 1, Qt::DotLine));
            // A size of 15 puts the outline on the outermost pixels, 0 to 15. Its bottom-left
            // pixel is later replaced by the key colour in Paint().
            p.drawRect(0, 0, 15, 15);
            Box(p, kNavy, QColor(96, 160, 255), 3, 3, 5, 4);
            Box(p, kNavy, QColor(96, 160, 255), 8, 8, 5, 5);
        };
        m["PgB1"] = [](QPainter& p) {
            Sheet(p, 1, 1, 11, 14);
            Fill(p, kGreen, 8, 10, 7, 2);
            Fill(p, kGreen, 10, 8, 2, 7);
        };
        m["PgB2"] = [](QPainter& p) {
            Sheet(p, 1, 1, 11, 14);
            Fill(p, kRed, 8, 10, 7, 3);
        };
        m["PgB3"] = [](QPainter& p) {
            Sheet(p, 1, 1, 11, 14);
            for (int y = 5; y <= 11; y += 3) Line(p, kGray, 3, y, 8, y);
            Box(p, kDark, kOrange, 9, 9, 6, 6);
            Fill(p, kWhite, 11, 11, 2, 2);
        };
        m["GB1"] = [](QPainter& p) {
            // A step of 3 gives dots at 1, 4, 7, 10 and 13, five in each direction.
            for (int y = 1; y < 16; y += 3)
                for (int x = 1; x < 16; x += 3) {
                    p.setPen(kBlack);
                    p.drawPoint(x, y);
                }
        };
        m["GB2"] = [](QPainter& p) {
            for (int y = 1; y < 16; y += 4)
                for (int x = 1; x < 16; x += 4) {
                    p.setPen(kGray);
                    p.drawPoint(x, y);
                }
            Box(p, kNavy, QColor(96, 160, 255), 5, 5, 6, 6);
            Arrow(p, kRed, QPolygon({QPoint(5, 5), QPoint(1, 3), QPoint(3, 1)}));
        };
        m["GB3"] = [](QPainter& p) {
            for (int y = 1; y < 16; y += 4)
                for (int x = 1; x < 16; x += 4) {
                    p.setPen(kGray);
                    p.drawPoint(x, y);
                }
            // The dots lie at 1, 5, 9 and 13. A box at 5 with size 9 ends at 13, so both marked
            // corners fall on dots of the grid.
            Box(p, kNavy, QColor(96, 160, 255), 5, 5, 9, 9);
            p.setPen(kRed);
            p.drawPoint(5, 5);
            p.drawPoint(13, 13);
        };
        m["HelpBtn"] = [](QPainter& p) {
            p.setPen(kNavy);
            p.setBrush(kBlue);
            p.drawEllipse(1, 1, 13, 13);
            p.setBrush(Qt::NoBrush);
            // The disc starts at row 1, and the offset of 1 lowers the question mark to match.
            Letter(p, QStringLiteral("?"), kWhite, true, false, false, 1);
        };
        m["ExitB"] = [](QPainter& p) {
            Box(p, kDark, QColor(176, 112, 48), 2, 1, 8, 14);
            p.setPen(kYellow);
            p.drawPoint(8, 8);
            Fill(p, kRed, 9, 7, 4, 2);
            Arrow(p, kRed, QPolygon({QPoint(15, 7), QPoint(12, 4), QPoint(12, 11)}));
        };
        // Text bar
        m["FnB1"] = [](QPainter& p) { Letter(p, QStringLiteral("B"), kBlack, true, false, false); };
        m["FnB2"] = [](QPainter& p) { Letter(p, QStringLiteral("I"), kBlack, true, true, false); };
        m["FnB3"] = [](QPainter& p) {
            // The letter is raised by one row and the underline drawn by hand, so its place at row
            // 14 does not depend on the font.
            Letter(p, QStringLiteral("U"), kBlack, true, false, false, -1);
            Line(p, kBlack, 3, 14, 12, 14);
        };
        m["HlB1"] = [](QPainter& p) {
            Fill(p, kYellow, 1, 3, 14, 10);
            Letter(p, QStringLiteral("A"), kRed, true, false, false);
        };
        // The numbers in these names do not follow the order of the alignments: AlB1 is left, AlB3
        // centre, AlB2 right and AlB8 full.
        m["AlB1"] = [](QPainter& p) { TextLines(p, 0, 3, 6); };
        m["AlB3"] = [](QPainter& p) { TextLines(p, 1, 3, 6); };
        m["AlB2"] = [](QPainter& p) { TextLines(p, 2, 3, 6); };
        m["AlB8"] = [](QPainter& p) { TextLines(p, 3, 3, 6); };
        // Makes the painter for one vertical position. The inner closure takes where by value,
        // because it is stored in the map and runs long after this call has returned.
        auto vertical = [](int where) {
            return [where](QPainter& p) {
                Box(p, kGray, kWhite, 0, 0, 16, 16);
                // Two lines start at row 2, 6 or 10, so the middle case paints rows 6 and 8.
                const int top = where == 0 ? 2 : where == 1 ? 6 : 10;
                for (int i = 0; i < 2; ++i) Line(p, kBlack, 3, top + i * 2, 12, top + i * 2);
            };
        };
        m["AlB6"] = vertical(0);
        m["AlB5"] = vertical(1);
        m["AlB7"] = vertical(2);
        m["AlB4"] = [](QPainter& p) {
            // The letter is turned a quarter counter-clockwise about the point (8, 8). Without the
            // restore, the arc and the arrow head below would be turned too.
            p.save();
            p.translate(8, 8);
            p.rotate(-90);
            p.translate(-8, -8);
            Letter(p, QStringLiteral("A"), kNavy, true, false, false);
            p.restore();
            p.setPen(kRed);
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
            // o'clock. Starting at -90 and spanning 180 gives the right half, from the bottom up
            // to the top.
            p.drawArc(8, 1, 7, 13, -90 * 16, 180 * 16);
            Arrow(p, kRed, QPolygon({QPoint(11, 1), QPoint(13, 0), QPoint(13, 3)}));
        };
        // Rectangle bar
        m["FrB1"] = [](QPainter& p) { FrameSides(p, true, false, false, false); };
        // FrB1 to FrB4 each draw one side solid, in the order of the parameters: top, left,
        // bottom, right. FrB5 draws all four and FrB6 leaves just the dots.
        m["FrB2"] = [](QPainter& p) { FrameSides(p, false, true, false, false); };
        m["FrB3"] = [](QPainter& p) { FrameSides(p, false, false, true, false); };
        m["FrB4"] = [](QPainter& p) { FrameSides(p, false, false, false, true); };
        m["FrB5"] = [](QPainter& p) { FrameSides(p, true, true, true, true); };
        m["FrB6"] = [](QPainter& p) { FrameSides(p, false, false, false, false); };
        m["StB1"] = [](QPainter& p) {
            Line(p, kBlack, 1, 3, 14, 3);
            // Dashes of three pixels start at 1, 5, 9 and 13; the last one ends at column 15, the
            // edge of the picture.
            for (int x = 1; x < 15; x += 4) Line(p, kBlack, x, 7, x + 2, 7);
            for (int x = 1; x < 15; x += 2) {
                p.setPen(kBlack);
                p.drawPoint(x, 11);
            }
            Line(p, kBlack, 1, 14, 14, 14);
            Line(p, kBlack, 1, 15, 14, 15);
        };
        m["SB1"] = [](QPainter& p) { Arrow(p, kBlack, QPolygon({QPoint(8, 5), QPoint(4, 9), QPoint(12, 9)})); };
        m["SB2"] = [](QPainter& p) { Arrow(p, kBlack, QPolygon({QPoint(8, 10), QPoint(4, 6), QPoint(12, 6)})); };
        // The index is captured by value, so each entry keeps its own style after the loop has
        // ended.
        for (int i = 0; i < 6; ++i)
            m["LineStyle" + std::to_string(i)] = [i](QPainter& p) { LineStyleGlyph(p, i); };
        // Objects bar
        m["OB1"] = [](QPainter& p) {
            p.setPen(kBlack);
            p.setBrush(kWhite);
            p.drawPolygon(QPolygon({QPoint(4, 1), QPoint(4, 13), QPoint(7, 10), QPoint(9, 15), QPoint(11, 14),
                                    QPoint(9, 9), QPoint(13, 9)}));
            p.setBrush(Qt::NoBrush);
        };
        m["OB2"] = [](QPainter& p) {
            Box(p, kBlack, kWhite, 0, 2, 16, 12);
            Letter(p, QStringLiteral("A"), kNavy, true, false, false, 0);
        };
        m["OB3"] = [](QPainter& p) {
            Fill(p, kLight, 0, 2, 7, 3);
            Line(p, kDark, 0, 5, 15, 5);
            // The first column alternates with y / 2: rows 6 and 10 start at 1, rows 8 and 12 at
            // 0. The grey dots are therefore staggered instead of standing in columns.
            for (int y = 6; y < 14; y += 2)
                for (int x = (y / 2) % 2; x < 16; x += 2) {
                    p.setPen(kGray);
                    p.drawPoint(x, y);
                }
            Line(p, kDark, 0, 14, 15, 14);
        };
        m["OB4"] = [](QPainter& p) {
            Box(p, kDark, QColor(160, 208, 255), 0, 1, 16, 14);
            p.setPen(QColor(0, 112, 0));
            p.setBrush(QColor(64, 176, 64));
            p.drawPolygon(QPolygon({QPoint(1, 13), QPoint(6, 6), QPoint(10, 11), QPoint(12, 9), QPoint(14, 13)}));
            p.setPen(kOrange);
            p.setBrush(kYellow);
            p.drawEllipse(10, 3, 3, 3);
            p.setBrush(Qt::NoBrush);
        };
        m["OB5"] = [](QPainter& p) {
            Sheet(p, 0, 0, 12, 15);
            Box(p, kNavy, QColor(96, 160, 255), 5, 6, 10, 9);
            Line(p, kWhite, 7, 9, 12, 9);
            Line(p, kWhite, 7, 11, 12, 11);
        };
        m["OB6"] = [](QPainter& p) {
            p.setPen(QPen(kBlack, 2));
            p.drawLine(2, 13, 13, 2);
            // This also returns the pen to a width of one, so the ends of the thick line get
            // single red pixels.
            p.setPen(kRed);
            p.drawPoint(2, 13);
            p.drawPoint(13, 2);
        };
        // The number in the name is the case that AlignGlyph draws, so the two must be changed
        // together.
        for (int i = 1; i <= 10; ++i) m["Align" + std::to_string(i)] = [i](QPainter& p) { AlignGlyph(p, i); };
        // Colour buttons: a picture over the colour bar (rows 13 to 15).
        m["ClB1"] = [](QPainter& p) {   // background: a paint bucket
            p.setPen(kDark);
            p.setBrush(kLight);
            p.drawPolygon(QPolygon({QPoint(2, 5), QPoint(7, 0), QPoint(12, 5), QPoint(7, 10)}));
            p.setBrush(Qt::NoBrush);
            Fill(p, kRed, 12, 5, 2, 5);
        };
        // Raised by three rows to keep the letter clear of the colour bar, which is painted over
        // whatever lies there.
        m["ClB2"] = [](QPainter& p) { Letter(p, QStringLiteral("A"), kBlack, true, false, false, -3); };
        m["ClB3"] = [](QPainter& p) {   // frame colour: a pen over a frame
            Box(p, kGray, kWhite, 1, 1, 10, 10);
            p.setPen(QPen(kDark, 2));
            p.drawLine(5, 11, 14, 2);
            p.setPen(kRed);
            p.drawPoint(4, 12);
        };
        // Tools
        m["InsertFields"] = [](QPainter& p) {
            p.setPen(kNavy);
            p.setBrush(QColor(240, 200, 80));
            p.drawRect(1, 3, 8, 10);
            p.drawEllipse(1, 1, 8, 4);
            // Starting at 180 degrees and going on for 180 gives the lower half of the ellipse,
            // the rounded bottom of the cylinder.
            p.drawArc(1, 11, 8, 4, 180 * 16, 180 * 16);
            p.setBrush(kWhite);
            p.drawRect(8, 7, 7, 7);
            p.setBrush(Qt::NoBrush);
            Line(p, kBlack, 10, 10, 13, 10);
            Line(p, kBlack, 10, 12, 13, 12);
        };
        return m;
    }();
    return painters;
}

// Runs one painter on a fresh image. A null bar means a glyph without a colour bar; the pointer is
// used just during the call.
std::unique_ptr<TBitmap> Paint(const Painter& painter, const QColor* bar)
{
    QImage image(16, 16, QImage::Format_RGB32);
    // A new QImage has undefined pixels. Filling it with the key colour makes whatever the painter
    // leaves untouched transparent.
    image.fill(kKey);
    {
        // The inner block ends the painter before the image is changed directly and passed on.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        painter(p);
        // Painted after the picture so that the bar shows its full colour in columns 1 to 14. It
        // starts at column 1, away from the key pixel.
        if (bar) p.fillRect(1, 13, 14, 3, *bar);
    }
    // The bottom-left pixel is what the buttons take as transparent.
    image.setPixel(0, 15, kKey.rgb());
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(image);
    return bitmap;
}

}  // namespace

std::unique_ptr<TBitmap> rpDesignerGlyph(const std::string& name)
{
    const auto& painters = Painters();
    const auto it = painters.find(name);
    if (it == painters.end()) return std::make_unique<TBitmap>();
    // A colour button's name works here too and gives its picture without a bar.
    return Paint(it->second, nullptr);
}

// Unlike rpDesignerGlyph, an unknown name does not give an empty bitmap: the result is a
// transparent picture with the bar alone.
std::unique_ptr<TBitmap> rpColorButtonGlyph(const std::string& name, TColor color)
{
    const auto& painters = Painters();
    const auto it = painters.find(name);
    QColor bar = ToQColor(color == clNone ? clBtnFace : color);
    // An olive bar must not turn transparent.
    if (bar.rgb() == kKey.rgb()) bar.setBlue(1);
    // By now an olive bar of (128, 128, 0) has become (128, 128, 1), which looks the same but
    // differs from the key. The empty lambda is wrapped in Painter so that both branches have one
    // type.
    return Paint(it == painters.end() ? Painter([](QPainter&) {}) : it->second, &bar);
}

std::unique_ptr<TBitmap> rpArrowGlyph(bool up)
{
    // The arrow takes four rows and the fifth stays in the key colour. Without it the bottom-left
    // pixel of the up arrow would be black, and black would be taken as transparent.
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(kKey);
    for (int row = 0; row < 4; ++row) {
        // Row 0 is the tip, one pixel at column 3, and row 3 is the base, columns 0 to 6. For the
        // down arrow the rows are placed from the bottom, so the tip lands on y 3.
        const int y = up ? row : 3 - row;
        for (int x = 3 - row; x <= 3 + row; ++x) image.setPixel(x, y, kBlack.rgb());
    }
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(image);
    return bitmap;
}

std::unique_ptr<TBitmap> rpOrientationPicture(bool landscape)
{
    QImage image(40, 44, QImage::Format_RGB32);
    // The background is the button face instead of the key colour, so this picture blends into a
    // dialog without any transparency.
    image.fill(ToQColor(clBtnFace));
    {
        QPainter p(&image);
        const QRect sheet = landscape ? QRect(2, 10, 36, 26) : QRect(7, 3, 26, 36);
        p.setPen(kDark);
        p.setBrush(kWhite);
        p.drawRect(sheet);
        // A shadow two pixels wide. QRect::right() is left + width - 1, so for landscape it takes
        // columns 38 and 39, the last ones of the image. It starts two rows down to look cast from
        // the upper left.
        p.fillRect(sheet.right() + 1, sheet.top() + 2, 2, sheet.height(), kGray);
        p.fillRect(sheet.left() + 2, sheet.bottom() + 1, sheet.width(), 2, kGray);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(18);
        f.setBold(true);
        p.setFont(f);
        p.setPen(kNavy);
        p.drawText(sheet, Qt::AlignCenter, QStringLiteral("A"));
    }
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(image);
    return bitmap;
}

const std::vector<std::string>& rpDesignerGlyphNames()
{
    // Built once from the map, so the names come in string order: "Align10" stands before
    // "Align2". The colour buttons' names are included.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& [name, painter] : Painters()) n.push_back(name);
        return n;
    }();
    return names;
}
