#include "gui/Graphics.h"

#include "gui/Clipbrd.h"

#include <atomic>
#include <cstring>
#include <cmath>
#include <map>
#include <typeinfo>

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImageReader>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>
#include <unordered_map>

#include "gui/Jpeg.h"
#include "gui/QtSupport.h"
#include "gui/ShapedText.h"

// ---------------------------------------------------------------------------
// Colours

namespace {

// The classic desktop scheme, as 0x00BBGGRR.
constexpr uint32_t kSystemColors[COLOR_ENDCOLORS + 1] = {
    0xC8C8C8,  // scroll bar
    0xA56E3A,  // desktop
    0x6A240A,  // active caption
    0x808080,  // inactive caption
    0xC8D0D4,  // menu
    0xFFFFFF,  // window
    0x000000,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0xFFFFFF,  // caption text
    0xC8D0D4,  // active border
    0xC8D0D4,  // inactive border
    0x808080,  // application work space
    0x6A240A,  // highlight
    0xFFFFFF,  // highlight text
    0xC8D0D4,  // button face
    0x808080,  // button shadow
    0x808080,  // grey text
    0x000000,  // button text
    0xC8D0D4,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x404040,  // 3-D dark shadow
    0xC8D0D4,  // 3-D light
    0x000000,  // tooltip text
    0xE1FFFF,  // tooltip background
};

struct TColorName {
    TColor Color;
    const char* Name;
};

constexpr TColorName kColorNames[] = {
    {clBlack, "clBlack"},         {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},         {clOlive, "clOlive"},
    {clNavy, "clNavy"},           {clPurple, "clPurple"},
    {clTeal, "clTeal"},           {clGray, "clGray"},
    {clSilver, "clSilver"},       {clRed, "clRed"},
    {clLime, "clLime"},           {clYellow, "clYellow"},
    {clBlue, "clBlue"},           {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},           {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},         {clMedGray, "clMedGray"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"}, {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},           {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"}, {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"}, {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"}, {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"}, {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},     {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"}, {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},     {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},       {clNone, "clNone"},
    {clDefault, "clDefault"},
};

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const int64_t p = static_cast<int64_t>(a) * b;
    const int64_t half = std::llabs(c) / 2;
    const int64_t q = (p >= 0) == (c > 0) ? (std::llabs(p) + half) / std::llabs(c)
                                          : -((std::llabs(p) + half) / std::llabs(c));
    return static_cast<int>(q);
}

}  // namespace

uint32_t GetSystemColorRGB(int index) {
    if (index < 0 || index > COLOR_ENDCOLORS) return 0;
    return kSystemColors[index];
}

int32_t ColorToRGB(TColor color) {
    if (color < 0) return static_cast<int32_t>(GetSystemColorRGB(color & 0xFF));
    return color & 0x00FFFFFF;
}

std::string ColorToString(TColor color) {
    for (const auto& entry : kColorNames)
        if (entry.Color == color) return entry.Name;
    return Format("$%.8x", static_cast<unsigned>(color));
}

TColor StringToColor(const std::string& text) {
    for (const auto& entry : kColorNames)
        if (SameText(entry.Name, text)) return entry.Color;
    return static_cast<TColor>(StrToInt64(text));
}

QColor ToQColor(TColor color) {
    const int32_t rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQColor(const QColor& color) {
    return RGB(static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
               static_cast<uint8_t>(color.blue()));
}

// ---------------------------------------------------------------------------
// Drawing objects

void TGraphicsObject::Changed() {
    if (OnChange) OnChange(this);
}

const char* DefaultFontName() { return "DejaVu Sans"; }

TFont::TFont() : FName(DefaultFontName()), FHeight(DefaultFontHeight) {}

uint64_t TFont::NewStamp() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TFont::Changed() {
    FStamp = NewStamp();
    FFaceStamp = FStamp;
    TGraphicsObject::Changed();
}

void TFont::Assign(const TPersistent* source) {
    // A plain font (nearly always) is told by its type alone.
    const auto* font = source && typeid(*source) == typeid(TFont) ? static_cast<const TFont*>(source)
                                                                   : dynamic_cast<const TFont*>(source);
    if (font) {
        FColor = font->FColor;
        FCharset = font->FCharset;
        FOrientation = font->FOrientation;
        // The same point size on a device of another resolution.
        const int height = PixelsPerInch == font->PixelsPerInch ? font->FHeight
                                                                : -MulDiv(font->GetSize(), PixelsPerInch, 72);
        // The Qt font follows the name, size, style and pitch: a grid
        // assigns the same font for every cell, and its Qt font is kept
        // (or the source's taken) rather than looked up again.
        const bool sameQtFont =
            FQtFontMade && FHeight == height && FStyle == font->FStyle && FPitch == font->FPitch && FName == font->FName;
        if (!sameQtFont) {
            FName = font->FName;
            FStyle = font->FStyle;
            FPitch = font->FPitch;
            FHeight = height;
            FQtFontMade = font->FQtFontMade && height == font->FHeight;
            if (FQtFontMade) FQtFont = font->FQtFont;
        }
        // A font made the same as its source (at the same resolution) takes
        // its stamp: assigning one to the other again is then seen to
        // change nothing.
        TGraphicsObject::Changed();
        FStamp = PixelsPerInch == font->PixelsPerInch ? font->FStamp : NewStamp();
        FFaceStamp = PixelsPerInch == font->PixelsPerInch ? font->FFaceStamp : FStamp;
        return;
    }
    TPersistent::Assign(source);
}

void TFont::SetName(const std::string& value) {
    if (value.empty() || value == FName) return;
    FName = value;
    FQtFontMade = false;
    Changed();
}

int TFont::GetSize() const { return -MulDiv(FHeight, 72, PixelsPerInch); }

void TFont::SetSize(int value) { SetHeight(-MulDiv(value, PixelsPerInch, 72)); }

void TFont::SetHeight(int value) {
    if (value == FHeight) return;
    FHeight = value;
    FQtFontMade = false;
    Changed();
}

void TFont::SetColor(TColor value) {
    if (value == FColor) return;
    FColor = value;
    // Of another colour alone: its face keeps its stamp.
    FStamp = NewStamp();
    TGraphicsObject::Changed();
}

void TFont::SetStyle(TFontStyles value) {
    if (value == FStyle) return;
    FStyle = value;
    FQtFontMade = false;
    Changed();
}

void TFont::SetCharset(TFontCharset value) {
    if (value == FCharset) return;
    FCharset = value;
    Changed();
}

void TFont::SetPitch(TFontPitch value) {
    if (value == FPitch) return;
    FPitch = value;
    FQtFontMade = false;
    Changed();
}

void TFont::SetOrientation(int value) {
    value %= 3600;
    if (value < 0) value += 3600;
    if (value == FOrientation) return;
    FOrientation = value;
    Changed();
}

QFont TFont::ToQFont() const { return QtFont(); }

const QFont& TFont::QtFont() const {
    // A font made was made with the application there.
    if (FQtFontMade) return *FQtFont;
    EnsureQtApplication();
    // A positive height counts the internal leading as well; the character
    // height is then about seven eighths of it.
    const int pixels = FHeight < 0 ? -FHeight : (FHeight * 7 + 4) / 8;
    const int size = std::max(1, pixels == 0 ? -DefaultFontHeight : pixels);
    const bool fixed = FPitch == TFontPitch::fpFixed;
    // Canvases assign fonts back and forth (a grid cell's font, then the
    // next one's): the Qt fonts of the last few descriptions are kept and
    // shared.
    struct TMade {
        std::string Name;
        int Size;
        TFontStyles Style;
        bool Fixed;
        QFont Font;
    };
    thread_local std::vector<TMade> made;
    for (size_t i = made.size(); i-- > 0;) {
        const TMade& m = made[i];
        if (m.Size == size && m.Style == FStyle && m.Fixed == fixed && m.Name == FName) {
            FQtFont = m.Font;
            FQtFontMade = true;
            return *FQtFont;
        }
    }
    QFont font(QString::fromStdString(FName));
    font.setPixelSize(size);
    font.setBold(FStyle.Contains(TFontStyle::fsBold));
    font.setItalic(FStyle.Contains(TFontStyle::fsItalic));
    font.setUnderline(FStyle.Contains(TFontStyle::fsUnderline));
    font.setStrikeOut(FStyle.Contains(TFontStyle::fsStrikeOut));
    if (fixed) font.setFixedPitch(true);
    if (made.size() >= 16) made.erase(made.begin());
    made.push_back({FName, size, FStyle, fixed, font});
    FQtFont = font;
    FQtFontMade = true;
    return *FQtFont;
}

void TPen::Assign(const TPersistent* source) {
    if (auto* pen = dynamic_cast<const TPen*>(source)) {
        FColor = pen->FColor;
        FWidth = pen->FWidth;
        FStyle = pen->FStyle;
        FMode = pen->FMode;
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

void TPen::SetColor(TColor value) {
    if (value == FColor) return;
    FColor = value;
    Changed();
}

void TPen::SetWidth(int value) {
    if (value < 0 || value == FWidth) return;
    FWidth = value;
    Changed();
}

void TPen::SetStyle(TPenStyle value) {
    if (value == FStyle) return;
    FStyle = value;
    Changed();
}

void TPen::SetMode(TPenMode value) {
    if (value == FMode) return;
    FMode = value;
    Changed();
}

TBrush::~TBrush() { delete FBitmap; }

void TBrush::Assign(const TPersistent* source) {
    if (auto* brush = dynamic_cast<const TBrush*>(source)) {
        FColor = brush->FColor;
        FStyle = brush->FStyle;
        SetBitmap(brush->FBitmap);
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

void TBrush::SetColor(TColor value) {
    if (value == FColor && FStyle != TBrushStyle::bsClear) return;
    FColor = value;
    if (FStyle == TBrushStyle::bsClear) FStyle = TBrushStyle::bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle value) {
    if (value == FStyle) return;
    FStyle = value;
    Changed();
}

void TBrush::SetBitmap(TBitmap* value) {
    delete FBitmap;
    FBitmap = nullptr;
    if (value) {
        FBitmap = new TBitmap;
        FBitmap->Assign(value);
    }
    Changed();
}

// ---------------------------------------------------------------------------
// Qt forms of the drawing objects

namespace {

QPen MakeQPen(const TPen* pen) {
    if (pen->GetStyle() == TPenStyle::psClear) return QPen(Qt::NoPen);
    QPen qpen(ToQColor(pen->GetColor()));
    qpen.setWidth(pen->GetWidth());
    switch (pen->GetStyle()) {
        case TPenStyle::psDash: qpen.setStyle(Qt::DashLine); break;
        case TPenStyle::psDot: qpen.setStyle(Qt::DotLine); break;
        case TPenStyle::psDashDot: qpen.setStyle(Qt::DashDotLine); break;
        case TPenStyle::psDashDotDot: qpen.setStyle(Qt::DashDotDotLine); break;
        default: qpen.setStyle(Qt::SolidLine); break;
    }
    qpen.setCapStyle(Qt::FlatCap);
    qpen.setJoinStyle(Qt::MiterJoin);
    return qpen;
}

QBrush MakeQBrush(const TBrush* brush) {
    if (brush->GetBitmap() && !brush->GetBitmap()->GetEmpty())
        return QBrush(brush->GetBitmap()->Image());
    const QColor color = ToQColor(brush->GetColor());
    switch (brush->GetStyle()) {
        case TBrushStyle::bsClear: return QBrush(Qt::NoBrush);
        case TBrushStyle::bsHorizontal: return QBrush(color, Qt::HorPattern);
        case TBrushStyle::bsVertical: return QBrush(color, Qt::VerPattern);
        case TBrushStyle::bsFDiagonal: return QBrush(color, Qt::FDiagPattern);
        case TBrushStyle::bsBDiagonal: return QBrush(color, Qt::BDiagPattern);
        case TBrushStyle::bsCross: return QBrush(color, Qt::CrossPattern);
        case TBrushStyle::bsDiagCross: return QBrush(color, Qt::DiagCrossPattern);
        default: return QBrush(color);
    }
}

bool HasRasterOps(QPainter* p) {
    return p->paintEngine() && p->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
}

QPainter::CompositionMode PenComposition(TPenMode mode) {
    switch (mode) {
        case TPenMode::pmBlack: return QPainter::RasterOp_ClearDestination;
        case TPenMode::pmWhite: return QPainter::RasterOp_SetDestination;
        case TPenMode::pmNot: return QPainter::RasterOp_NotDestination;
        case TPenMode::pmNotCopy: return QPainter::RasterOp_NotSource;
        case TPenMode::pmMerge: return QPainter::RasterOp_SourceOrDestination;
        case TPenMode::pmMask: return QPainter::RasterOp_SourceAndDestination;
        case TPenMode::pmXor: return QPainter::RasterOp_SourceXorDestination;
        case TPenMode::pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
        case TPenMode::pmNotMerge: return QPainter::RasterOp_NotSourceAndNotDestination;
        case TPenMode::pmNotMask: return QPainter::RasterOp_NotSourceOrNotDestination;
        case TPenMode::pmMergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
        case TPenMode::pmMaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
        case TPenMode::pmMergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
        case TPenMode::pmMaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
        default: return QPainter::CompositionMode_SourceOver;
    }
}

// Whether straight lines of Pen on p are rectangles of its colour: a solid
// pen that paints over what is there, on a painter that at most moves.
bool PenLinesAreRects(QPainter* p, const TPen& Pen) {
    const bool solid = Pen.GetStyle() == TPenStyle::psSolid || Pen.GetStyle() == TPenStyle::psInsideFrame;
    return solid && (PenComposition(Pen.GetMode()) == QPainter::CompositionMode_SourceOver || !HasRasterOps(p)) &&
           p->transform().type() <= QTransform::TxTranslate;
}

QString PlainText(const std::string& text) {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

}  // namespace

bool RasterOpMode(DWORD rop, int& mode) {
    switch (rop) {
        case SRCCOPY: mode = QPainter::CompositionMode_Source; return true;
        case SRCPAINT: mode = QPainter::RasterOp_SourceOrDestination; return true;
        case SRCAND: mode = QPainter::RasterOp_SourceAndDestination; return true;
        case SRCINVERT: mode = QPainter::RasterOp_SourceXorDestination; return true;
        case SRCERASE: mode = QPainter::RasterOp_SourceAndNotDestination; return true;
        case NOTSRCCOPY: mode = QPainter::RasterOp_NotSource; return true;
        case NOTSRCERASE: mode = QPainter::RasterOp_NotSourceAndNotDestination; return true;
        case MERGEPAINT: mode = QPainter::RasterOp_NotSourceOrDestination; return true;
        case DSTINVERT: mode = QPainter::RasterOp_NotDestination; return true;
        case BLACKNESS: mode = QPainter::RasterOp_ClearDestination; return true;
        case WHITENESS: mode = QPainter::RasterOp_SetDestination; return true;
        default: return false;
    }
}

// ---------------------------------------------------------------------------
// Text with DT_ formats

namespace {

int QtTextFlags(UINT format) {
    int flags = 0;
    if (format & DT_CENTER) flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT) flags |= Qt::AlignRight;
    else flags |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        if (format & DT_VCENTER) flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM) flags |= Qt::AlignBottom;
        else flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
    }
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
    if (format & DT_NOCLIP) flags |= Qt::TextDontClip;
    if (!(format & DT_NOPREFIX))
        flags |= (format & DT_HIDEPREFIX) ? Qt::TextHideMnemonic : Qt::TextShowMnemonic;
    return flags;
}

// Shortens each line that does not fit, as the ellipsis formats ask.
QString Elide(const QFontMetrics& fm, const QString& text, UINT format, int width) {
    Qt::TextElideMode mode = Qt::ElideNone;
    if (format & DT_PATH_ELLIPSIS) mode = Qt::ElideMiddle;
    else if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) mode = Qt::ElideRight;
    if (mode == Qt::ElideNone) return text;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) line = fm.elidedText(line, mode, std::max(0, width));
    return lines.join(QLatin1Char('\n'));
}

// The text as it shows: "&x" marks x, "&&" is an "&".
QString WithoutPrefixes(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

int LayoutText(const QFontMetrics& fm, QPainter* painter, const std::string& text, TRect& rect,
               UINT format) {
    QString s = PlainText(text);
    const int flags = QtTextFlags(format);
    const QRect box(rect.Left, rect.Top, std::max(0, rect.Width()), std::max(0, rect.Height()));
    s = Elide(fm, s, format, box.width());
    if (format & DT_CALCRECT) {
        int width = 0, height = 0;
        if (format & DT_WORDBREAK) {
            const QRect bounds = fm.boundingRect(QRect(box.left(), box.top(), box.width(), 0x3FFFFFFF),
                                                 flags & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom),
                                                 s);
            width = bounds.width();
            height = std::max(bounds.height(), fm.height());
        } else {
            // Each line as wide as its characters advance.
            const QStringList lines = (format & DT_SINGLELINE) ? QStringList{QString(s).replace(QLatin1Char('\n'), QLatin1Char(' '))}
                                                               : s.split(QLatin1Char('\n'));
            for (const QString& line : lines) {
                const QString shown = (format & DT_NOPREFIX) ? line : WithoutPrefixes(line);
                width = std::max(width, fm.horizontalAdvance((format & DT_EXPANDTABS) ? QString(shown).replace(QLatin1Char('\t'), QStringLiteral("        ")) : shown));
            }
            height = fm.height() * static_cast<int>(lines.size());
        }
        rect.Right = rect.Left + width;
        rect.Bottom = rect.Top + height;
        return height;
    }
    // The height of a text of several lines: the text drawn gives its
    // bounds as it is laid out, so it is measured apart only where nothing
    // is drawn (Qt draws no empty text and nothing with no pen) or the
    // text goes into a path.
    QRect bounds;
    const TDeviceContextState* state = painter ? DeviceContextState(painter, false) : nullptr;
    const bool path = state && state->Path == TDeviceContextState::TPath::Open;
    if (!(format & DT_SINGLELINE) && (path || !painter || s.isEmpty() || painter->pen().style() == Qt::NoPen))
        bounds = fm.boundingRect(box, flags, s);
    if (path) {
        // A path takes each line's outline where the line would stand.
        const QStringList lines = (format & DT_SINGLELINE) ? QStringList{QString(s).replace(QLatin1Char('\n'), QLatin1Char(' '))}
                                                           : s.split(QLatin1Char('\n'));
        int y = box.top();
        if (format & DT_SINGLELINE) {
            if (format & DT_VCENTER) y = box.top() + (box.height() - fm.height()) / 2;
            else if (format & DT_BOTTOM) y = box.bottom() + 1 - fm.height();
        }
        for (const QString& line : lines) {
            const QString shown = (format & DT_NOPREFIX) ? line : WithoutPrefixes(line);
            const int w = fm.horizontalAdvance(shown);
            int x = box.left();
            if (format & DT_CENTER) x = box.left() + (box.width() - w) / 2;
            else if (format & DT_RIGHT) x = box.right() + 1 - w;
            TextLineOn(painter, x, y, shown.toStdString(), 0, nullptr);
            y += fm.height();
        }
    } else if (painter && !s.isEmpty() && painter->pen().style() != Qt::NoPen) {
        // A line at the top left (a label's caption) in kept glyphs: where
        // drawText would lay it out the same, one line from the left.
        const bool topLeft =
            !(flags & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom | Qt::TextWordWrap)) &&
            painter->layoutDirection() == Qt::LeftToRight &&
            !((flags & (Qt::TextShowMnemonic | Qt::TextHideMnemonic)) && s.contains(QLatin1Char('&')));
        // Any other one line (a button's caption, centred) likewise, where
        // no mnemonic is marked in it and it is not wrapped.
        const bool oneLine = !(flags & Qt::TextWordWrap) && painter->layoutDirection() == Qt::LeftToRight &&
                             !((flags & (Qt::TextShowMnemonic | Qt::TextHideMnemonic)) && s.contains(QLatin1Char('&')));
        qreal height = 0;
        QRectF placed;
        if (topLeft && DrawShapedLineTop(painter, box.topLeft(), s, (flags & Qt::TextDontClip) ? nullptr : &box, &height))
            bounds = QRect(box.left(), box.top(), 0, static_cast<int>(std::ceil(height)));
        else if (!topLeft && oneLine &&
                 DrawShapedLineIn(painter, box, flags & ~(Qt::TextShowMnemonic | Qt::TextHideMnemonic | Qt::TextExpandTabs),
                                  s, &placed))
            bounds = placed.toAlignedRect();
        else
            painter->drawText(box, flags, s, &bounds);
    }
    if (format & DT_SINGLELINE) return fm.height();
    return bounds.height();
}

}  // namespace

int DrawTextOn(QPainter* painter, const std::string& text, TRect& rect, UINT format) {
    if (!painter) return 0;
    return LayoutText(QFontMetrics(painter->font(), painter->device()), painter, text, rect, format);
}

Q_GUI_EXPORT int qt_defaultDpiX();
Q_GUI_EXPORT int qt_defaultDpiY();

namespace {

// Texts measured before, per font, resolution, format and width given:
// measuring shapes the text, which costs far more than looking it up. A
// window measures the same captions each time it paints.
struct TMeasureKey {
    QFont Font;
    int DpiX = 0, DpiY = 0;
    std::string Text;
    UINT Format = 0;
    int Width = 0;
    bool operator==(const TMeasureKey& O) const {
        return DpiX == O.DpiX && DpiY == O.DpiY && Format == O.Format && Width == O.Width && Text == O.Text &&
               Font == O.Font;
    }
};

size_t qHash(const TMeasureKey& Key, size_t Seed = 0) {
    return qHashMulti(Seed, QByteArrayView(Key.Text.data(), static_cast<qsizetype>(Key.Text.size())), Key.Format,
                      Key.Width, Key.DpiY, Key.Font.pixelSize(), Key.Font.pointSizeF(), Key.Font.weight());
}

struct TMeasure {
    int Width = 0, Height = 0, Result = 0;
};

constexpr qsizetype kMeasuresKept = 1024;
constexpr size_t kLongestMeasured = 1024;  // characters; longer texts are measured each time
constexpr UINT kExtent = ~0u;              // the format of a text's extent

thread_local QHash<TMeasureKey, TMeasure> KeptMeasures;

template <typename TMeasureIt>
TMeasure Measured(TMeasureKey&& Key, TMeasureIt&& Measure) {
    if (Key.Text.size() > kLongestMeasured) return Measure();
    auto found = KeptMeasures.constFind(Key);
    if (found != KeptMeasures.cend()) return *found;
    if (KeptMeasures.size() >= kMeasuresKept) KeptMeasures.clear();
    return *KeptMeasures.insert(std::move(Key), Measure());
}

}  // namespace

int MeasureText(const QFont& font, const std::string& text, TRect& rect, UINT format) {
    EnsureQtApplication();
    const int width = rect.Width();
    const TMeasure m = Measured(TMeasureKey{font, qt_defaultDpiX(), qt_defaultDpiY(), text, format, width}, [&] {
        TRect r = Rect(0, 0, width, rect.Height());
        TMeasure measure;
        measure.Result = LayoutText(QFontMetrics(font), nullptr, text, r, format | DT_CALCRECT);
        measure.Width = r.Width();
        measure.Height = r.Height();
        return measure;
    });
    rect.Right = rect.Left + m.Width;
    rect.Bottom = rect.Top + m.Height;
    return m.Result;
}

// ---------------------------------------------------------------------------
// Device-context state

namespace {

std::unordered_map<const QPainter*, TDeviceContextState>& DeviceContexts() {
    static std::unordered_map<const QPainter*, TDeviceContextState> states;
    return states;
}

}  // namespace

TDeviceContextState* DeviceContextState(HDC dc, bool create) {
    if (!dc) return nullptr;
    auto& states = DeviceContexts();
    auto it = states.find(dc);
    if (it != states.end()) return &it->second;
    return create ? &states[dc] : nullptr;
}

void ReleaseDeviceContextState(HDC dc) {
    auto it = DeviceContexts().find(dc);
    if (it == DeviceContexts().end()) return;
    const TDeviceContextState& state = it->second;
    if (state.Canvases.empty() && state.CharacterExtra == 0 && state.Path == TDeviceContextState::TPath::None)
        DeviceContexts().erase(it);
}

void ForgetDeviceContext(HDC dc) {
    auto it = DeviceContexts().find(dc);
    if (it != DeviceContexts().end() && it->second.Canvases.empty()) DeviceContexts().erase(it);
}

namespace {

void ApplyCharacterExtraOf(HDC dc, const TDeviceContextState* state) {
    const int extra = state ? state->CharacterExtra : 0;
    const QFont& font = dc->font();
    // A font's own spacing (a percentage of 0, never set, or of 100) adds
    // nothing; it is kept as it is, so the painter's font stays the one set.
    const bool none = font.letterSpacingType() == QFont::AbsoluteSpacing
                          ? font.letterSpacing() == 0
                          : font.letterSpacing() == 0 || font.letterSpacing() == 100;
    if (font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() == extra : (none && extra == 0))
        return;
    QFont spaced = font;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, extra);
    dc->setFont(spaced);
}

}  // namespace

void ApplyCharacterExtra(HDC dc) { ApplyCharacterExtraOf(dc, DeviceContextState(dc, false)); }

void TextLineOn(HDC dc, int x, int y, const std::string& text, int orientation, const QBrush* background) {
    if (!dc) return;
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QFontMetrics fm(dc->font(), dc->device());
    QTransform turn;
    turn.translate(x, y);
    if (orientation != 0) turn.rotate(-orientation / 10.0);
    TDeviceContextState* state = DeviceContextState(dc, false);
    if (state && state->Path == TDeviceContextState::TPath::Open) {
        QPainterPath glyphs;
        glyphs.addText(QPointF(0, fm.ascent()), dc->font(), s);
        state->Outline->addPath(turn.map(glyphs));
        return;
    }
    if (orientation == 0 && dc->transform().type() <= QTransform::TxTranslate) {
        // Level text on a painter that at most shifts: the same pixels
        // without a turned copy of its state.
        if (background) dc->fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), *background);
        const QPoint baseline(x, y + fm.ascent());
        if (!DrawShapedLine(dc, baseline, s)) dc->drawText(baseline, s);
        return;
    }
    dc->save();
    dc->setTransform(turn, true);
    if (background) dc->fillRect(QRect(0, 0, fm.horizontalAdvance(s), fm.height()), *background);
    dc->drawText(QPoint(0, fm.ascent()), s);
    dc->restore();
}

int DeviceContextOrientation(HDC dc) {
    const TDeviceContextState* state = DeviceContextState(dc, false);
    const TCanvas* canvas = state ? state->Canvas() : nullptr;
    return canvas ? canvas->GetFont()->GetOrientation() : 0;
}

QPen DeviceContextPen(HDC dc) {
    const TDeviceContextState* state = DeviceContextState(dc, false);
    const TCanvas* canvas = state ? state->Canvas() : nullptr;
    return canvas ? MakeQPen(canvas->GetPen()) : dc->pen();
}

QBrush DeviceContextBrush(HDC dc) {
    const TDeviceContextState* state = DeviceContextState(dc, false);
    const TCanvas* canvas = state ? state->Canvas() : nullptr;
    return canvas ? MakeQBrush(canvas->GetBrush()) : dc->brush();
}

// ---------------------------------------------------------------------------
// The focus frame

namespace {

// The frame as a dotted line inverting the pixels it covers (drawn in black
// where the device cannot invert).
void StrokeFocusFrame(QPainter* p, const QRect& r) {
    p->save();
    QPen pen(Qt::white, 1, Qt::DotLine);
    if (HasRasterOps(p)) p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    else pen.setColor(Qt::black);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1));
    p->restore();
}

// The pixels the dotted line inverts for a frame of one size, and what
// fills its gaps when the painter's background is opaque (the line's gaps
// then invert by the background colour): the line itself stroked once on
// black, with a margin of FocusMargin pixels around the frame. The last few
// kinds are kept.
constexpr int FocusMargin = 2;
constexpr int FocusMaskPixels = 1 << 20;

// A mask and, of each of its four edges (or of the whole mask where the
// edges meet), the part whose pixels are not black: where it inverts
// anything at all.
struct TFocusMask {
    int Width = 0, Height = 0;
    bool Opaque = false;
    QRgb Gaps = 0;
    QImage Image;
    QRect Inked[4];
    int Parts = 0;
};

// The box of the pixels of Area in Image that are not black (empty where
// there are none).
QRect InkedPart(const QImage& Image, const QRect& Area) {
    int left = Area.right() + 1, right = Area.left() - 1, top = Area.bottom() + 1, bottom = Area.top() - 1;
    for (int y = Area.top(); y <= Area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(Image.constScanLine(y));
        for (int x = Area.left(); x <= Area.right(); ++x) {
            if ((line[x] & 0x00FFFFFFu) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return left > right ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

const TFocusMask& FocusMask(int width, int height, const QBrush* gaps) {
    thread_local std::vector<TFocusMask> masks;
    const QRgb gapColor = gaps ? gaps->color().rgba() : 0;
    for (size_t i = masks.size(); i-- > 0;) {
        const TFocusMask& m = masks[i];
        if (m.Width == width && m.Height == height && m.Opaque == (gaps != nullptr) && m.Gaps == gapColor)
            return m;
    }
    QImage image(width + 2 * FocusMargin, height + 2 * FocusMargin, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        if (gaps) {
            painter.setBackgroundMode(Qt::OpaqueMode);
            painter.setBackground(*gaps);
        }
        StrokeFocusFrame(&painter, QRect(FocusMargin, FocusMargin, width, height));
    }
    TFocusMask mask{width, height, gaps != nullptr, gapColor, std::move(image), {}, 0};
    // Its edges, or the whole mask where they meet; of each, the part the
    // line inks (black inverts nothing).
    const int w = mask.Image.width(), h = mask.Image.height(), edge = FocusMargin + 1;
    if (w <= 2 * edge + 2 || h <= 2 * edge + 2) {
        mask.Inked[0] = InkedPart(mask.Image, QRect(0, 0, w, h));
        mask.Parts = 1;
    } else {
        const QRect edges[4] = {QRect(0, 0, w, edge), QRect(0, h - edge, w, edge),
                                QRect(0, edge, edge, h - 2 * edge), QRect(w - edge, edge, edge, h - 2 * edge)};
        for (const QRect& e : edges) mask.Inked[mask.Parts++] = InkedPart(mask.Image, e);
    }
    if (masks.size() >= 8) masks.erase(masks.begin());
    masks.push_back(std::move(mask));
    return masks.back();
}

// Whether the mask's inversion gives the stroke's pixels on p: a raster
// device of 32-bit pixels without alpha (the inversion sets the alpha of
// every pixel it passes), drawing without smoothing, at full opacity, under
// at most a shift by whole pixels, with a plain background colour if any.
bool FocusMaskFits(QPainter* p, const QRect& r) {
    if (!HasRasterOps(p) || p->testRenderHint(QPainter::Antialiasing) || p->opacity() != 1.0) return false;
    if (p->backgroundMode() == Qt::OpaqueMode && p->background().style() != Qt::SolidPattern) return false;
    if (static_cast<int64_t>(r.width() + 2 * FocusMargin) * (r.height() + 2 * FocusMargin) > FocusMaskPixels)
        return false;
    if (QPoint shift; !WholePixelShift(p->transform(), shift)) return false;
    const QPaintDevice* device = p->paintEngine()->paintDevice();
    return device && device->devType() == QInternal::Image &&
           static_cast<const QImage*>(device)->format() == QImage::Format_RGB32;
}

}  // namespace

namespace {

// Rows a rectangle spans before its parts are worth a clip each.
constexpr int kTallestUnsplit = 24;
constexpr int kMostParts = 8;

// The paint event's region in the painter's coordinates where it is one of
// several rectangles and the painter draws on it by a shift of whole pixels
// through the raster engine; false otherwise.
bool SystemRegionParts(QPainter* painter, QRegion& system, QPoint& shift) {
    QPaintEngine* engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return false;
    system = engine->systemClip();
    if (system.rectCount() <= 1) return false;
    return WholePixelShift(painter->deviceTransform(), shift);
}

// Runs fill under a clip to part (in the painter's coordinates) and puts the
// painter's clipping back as it was.
template <typename TFill>
void FillUnderClip(QPainter* painter, const QRect& part, TFill&& fill) {
    if (!painter->hasClipping()) {
        // No clip of the painter's own: the part replaces none, and going
        // back to none needs no saved state.
        painter->setClipRect(part, Qt::ReplaceClip);
        fill();
        painter->setClipping(false);
        return;
    }
    painter->save();
    painter->setClipRect(part, Qt::IntersectClip);
    fill();
    painter->restore();
}

}  // namespace

void FillRectInRegion(QPainter* painter, const QRect& r, const QBrush& brush) {
    if (brush.style() == Qt::SolidPattern && FillSolidRects(painter, &r, 1, brush.color())) return;
    QRegion system;
    QPoint shift;
    if (r.height() >= kTallestUnsplit && SystemRegionParts(painter, system, shift)) {
        const QRegion parts = system.intersected(r.translated(shift));
        if (parts.rectCount() <= kMostParts) {
            for (const QRect& part : parts)
                FillUnderClip(painter, part.translated(-shift), [&] { painter->fillRect(r, brush); });
            return;
        }
    }
    painter->fillRect(r, brush);
}

void FillRectsInRegion(QPainter* painter, const TColouredRect* rects, size_t count) {
    if (!painter || !rects || count == 0) return;
    // Written straight into the image where it takes them all; otherwise
    // the painter fills them all again, in turn, over any written here.
    size_t direct = 0;
    while (direct < count && FillSolidRects(painter, &rects[direct].Rect, 1, rects[direct].Colour)) ++direct;
    if (direct == count) return;
    QRegion system;
    QPoint shift;
    bool tall = false;
    QRect bounds;
    for (size_t i = 0; i < count; ++i) {
        tall = tall || rects[i].Rect.height() >= kTallestUnsplit;
        bounds |= rects[i].Rect;
    }
    if (tall && SystemRegionParts(painter, system, shift)) {
        const QRegion parts = system.intersected(bounds.translated(shift));
        if (parts.rectCount() <= kMostParts) {
            // Each pixel lies in one part: the rectangles filled over each
            // part in turn leave it as filling them in turn over the whole.
            for (const QRect& devicePart : parts) {
                const QRect part = devicePart.translated(-shift);
                FillUnderClip(painter, part, [&] {
                    for (size_t i = 0; i < count; ++i)
                        if (rects[i].Rect.intersects(part)) painter->fillRect(rects[i].Rect, rects[i].Colour);
                });
            }
            return;
        }
    }
    for (size_t i = 0; i < count; ++i) painter->fillRect(rects[i].Rect, rects[i].Colour);
}

void DrawFocusFrame(QPainter* p, const QRect& r) {
    if (!p || r.width() <= 0 || r.height() <= 0) return;
    if (!FocusMaskFits(p, r)) {
        StrokeFocusFrame(p, r);
        return;
    }
    // The mask inverted onto the frame's place, in its four edges (its
    // inside inverts nothing).
    const bool opaque = p->backgroundMode() == Qt::OpaqueMode;
    const TFocusMask& kept = FocusMask(r.width(), r.height(), opaque ? &p->background() : nullptr);
    const QImage& mask = kept.Image;
    const int w = mask.width(), h = mask.height(), edge = FocusMargin + 1;
    const QPoint at(r.left() - FocusMargin, r.top() - FocusMargin);
    // Written straight into the image where the painter allows it: the
    // inked parts of its edges alone, as black inverts nothing on pixels
    // without alpha.
    if (XorRgb32Image(p, at, mask, kept.Inked, kept.Parts)) return;
    const QPainter::CompositionMode mode = p->compositionMode();
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (w <= 2 * edge + 2 || h <= 2 * edge + 2) {
        p->drawImage(at, mask);
    } else {
        p->drawImage(at, mask, QRect(0, 0, w, edge));
        p->drawImage(at + QPoint(0, h - edge), mask, QRect(0, h - edge, w, edge));
        p->drawImage(at + QPoint(0, edge), mask, QRect(0, edge, edge, h - 2 * edge));
        p->drawImage(at + QPoint(w - edge, edge), mask, QRect(w - edge, edge, edge, h - 2 * edge));
    }
    p->setCompositionMode(mode);
}

// ---------------------------------------------------------------------------
// TCanvas

TCanvas::TCanvas() : FFont(new TFont), FPen(new TPen), FBrush(new TBrush) {
    FFont->SetColor(clBlack);
}

TCanvas::~TCanvas() {
    SetHandle(nullptr);
    delete FFont;
    delete FPen;
    delete FBrush;
}

HDC TCanvas::GetHandle() {
    PrepareDrawing();
    PrepareText();
    return FHandle;
}

void TCanvas::SetHandle(HDC value) {
    FTextMeasures.Painter = nullptr;
    if (FHandle == value) return;
    if (FHandle) {
        if (TDeviceContextState* state = DeviceContextState(FHandle, false)) {
            auto& canvases = state->Canvases;
            for (auto it = canvases.end(); it != canvases.begin();) {
                if (*--it == this) {
                    canvases.erase(it);
                    break;
                }
            }
            // A painter no canvas draws on any more is ended by its owner;
            // a new painter at the same address starts clean.
            ForgetDeviceContext(FHandle);
        }
    }
    FHandle = value;
    FHandleState = nullptr;
    FTextFont.Made = false;
    FTextReady.Painter = nullptr;
    if (value) {
        FHandleState = DeviceContextState(value, true);
        FHandleState->Canvases.push_back(this);
    }
}

void TCanvas::Changing() {
    if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}

namespace {

// The painter's brush, set only when it differs in value (the painter tells
// brushes apart by identity alone, and each new one is taken up anew).
void UseBrush(QPainter* p, const QBrush& brush) {
    if (!(p->brush() == brush)) p->setBrush(brush);
}

const QBrush& NoBrush() {
    static const QBrush none(Qt::NoBrush);
    return none;
}

}  // namespace

QPen TCanvas::MadePen() {
    const QRgb color = ToQColor(FPen->GetColor()).rgba();
    const int style = static_cast<int>(FPen->GetStyle());
    if (FMadePen.Style != style || FMadePen.Color != color || FMadePen.Width != FPen->GetWidth()) {
        // Lines drawn in a few colours in turn (a bevel's light and shadow
        // edges, cell after cell) take their pens from the last few made,
        // whatever canvas made them.
        struct TKept {
            QRgb Color = 0;
            int Width = 0;
            int Style = -1;
            QPen Pen;
        };
        thread_local TKept kept[4];
        thread_local unsigned next = 0;
        TKept* found = nullptr;
        for (TKept& k : kept)
            if (k.Style == style && k.Color == color && k.Width == FPen->GetWidth()) found = &k;
        if (!found) {
            found = &kept[next++ % 4];
            *found = {color, FPen->GetWidth(), style, MakeQPen(FPen)};
        }
        FMadePen.Pen = found->Pen;
        FMadePen.Color = color;
        FMadePen.Width = found->Width;
        FMadePen.Style = style;
    }
    return FMadePen.Pen;
}

const QBrush& TCanvas::MadeBrush() {
    // A pattern bitmap may have changed since: its brush is made anew (and
    // the next plain brush too).
    if (FBrush->GetBitmap() && !FBrush->GetBitmap()->GetEmpty()) {
        FMadeBrush.Brush = MakeQBrush(FBrush);
        FMadeBrush.Style = -1;
        return FMadeBrush.Brush;
    }
    const int32_t color = ColorToRGB(FBrush->GetColor());
    const int style = static_cast<int>(FBrush->GetStyle());
    if (FMadeBrush.Style != style || FMadeBrush.Color != color) {
        FMadeBrush.Brush = MakeQBrush(FBrush);
        FMadeBrush.Color = color;
        FMadeBrush.Style = style;
    }
    return FMadeBrush.Brush;
}

QPainter* TCanvas::PrepareDrawing() {
    if (!FHandle) CreateHandle();
    FlushShapedBoxes();
    return FHandle;
}

QPainter* TCanvas::PreparePen() {
    QPainter* p = PrepareDrawing();
    if (!p) return nullptr;
    p->setPen(MadePen());
    UseBrush(p, NoBrush());
    if (p->testRenderHint(QPainter::Antialiasing)) p->setRenderHint(QPainter::Antialiasing, false);
    p->setCompositionMode(HasRasterOps(p) ? PenComposition(FPen->GetMode())
                                          : QPainter::CompositionMode_SourceOver);
    return p;
}

QPainter* TCanvas::PrepareFill() {
    QPainter* p = PrepareDrawing();
    if (!p) return nullptr;
    p->setPen(Qt::NoPen);
    UseBrush(p, MadeBrush());
    if (p->testRenderHint(QPainter::Antialiasing)) p->setRenderHint(QPainter::Antialiasing, false);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return p;
}

QPainter* TCanvas::PrepareShape() {
    QPainter* p = PreparePen();
    if (p) UseBrush(p, MadeBrush());
    return p;
}

QPainter* TCanvas::PrepareText() {
    QPainter* p = FHandle;
    if (!p) return nullptr;
    // Within a run on the painter (a grid's row), nothing was drawn or
    // changed on it since the last text was prepared here while the run's
    // number stays the same: for the same font and colours, nothing is to
    // be done.
    const int32_t penColor = ColorToRGB(FFont->GetColor());
    const int32_t backColor = ColorToRGB(FBrush->GetColor());
    const int extra = FHandleState ? FHandleState->CharacterExtra : 0;
    if (FTextReady.Painter == p && FTextReady.Epoch != 0 && FTextReady.Epoch == ShapedRunEpoch(p) &&
        ShapedRunPreparer(p) == this &&
        FTextReady.FontStamp == FFont->FaceStamp() && FTextReady.Pen == penColor && FTextReady.Back == backColor &&
        FTextReady.Style == FBrush->GetStyle() && FTextReady.Extra == extra && !FBrush->GetBitmap())
        return p;
    const Qt::BGMode mode = FBrush->GetStyle() == TBrushStyle::bsClear ? Qt::TransparentMode : Qt::OpaqueMode;
    FTextReady.Painter = nullptr;
    const QFont& font = FFont->QtFont();
    // The painter's font is mostly the one left here last, for the same
    // canvas font and extra spacing: then nothing is to be done. Else a
    // font equal to this one is kept as it is (setting it again would only
    // resolve a copy of it for the device).
    // Whether what boxes of text read of the painter (its font, pen and
    // composition) changes here.
    bool restyled = false;
    if (!FTextFont.Made || !FTextFont.Source.isCopyOf(font) || !FTextFont.Set.isCopyOf(p->font()) ||
        FTextFont.Extra != extra) {
        restyled = true;
        if (!(p->font() == font)) p->setFont(font);
        ApplyCharacterExtraOf(p, FHandleState);
        FTextFont.Source = font;
        FTextFont.Set = p->font();
        FTextFont.Extra = extra;
        FTextFont.Made = true;
    }
    // The pen and background as setPen(QColor) and setBackground(QColor)
    // would make them, made once per colour.
    if (!FTextPen.Made || FTextPen.Color != penColor) {
        FTextPen.Pen = QPen(ToQColor(FFont->GetColor()));
        FTextPen.Color = penColor;
        FTextPen.Made = true;
    }
    if (!(p->pen() == FTextPen.Pen)) {
        p->setPen(FTextPen.Pen);
        restyled = true;
    }
    UseBrush(p, MadeBrush());
    if (!FTextBackground.Made || FTextBackground.Color != backColor) {
        FTextBackground.Brush = QBrush(ToQColor(FBrush->GetColor()));
        FTextBackground.Color = backColor;
        FTextBackground.Made = true;
    }
    if (!(p->background() == FTextBackground.Brush)) p->setBackground(FTextBackground.Brush);
    if (p->backgroundMode() != mode) p->setBackgroundMode(mode);
    if (p->compositionMode() != QPainter::CompositionMode_SourceOver) {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        restyled = true;
    }
    const quint64 epoch = NoteShapedPainterChange(p, restyled, this);
    // A brush of a pattern is made anew each time: it is never taken as
    // the same.
    if (!FBrush->GetBitmap())
        FTextReady = {p, epoch, FFont->FaceStamp(), penColor, backColor, FBrush->GetStyle(), extra};
    return p;
}

void TCanvas::MoveTo(int x, int y) { FPenPos = {x, y}; }

namespace {

// Room for up to N values, left unset until written: the rectangles and
// colours of a few lines, gathered for every cell's edges.
template <typename T, int N>
struct TRoomFor {
    TRoomFor() {}
    union {
        T Items[N];
    };
};

// The pixels a straight line of a solid pen covers: from the start up to,
// not including, the end point, whichever way it runs.
QRect StraightLineRect(const TPoint& from, const TPoint& to, int width) {
    const bool level = from.Y == to.Y;
    const int lo = level ? std::min(from.X, to.X + (to.X < from.X ? 1 : 0))
                         : std::min(from.Y, to.Y + (to.Y < from.Y ? 1 : 0));
    const int length = level ? std::abs(to.X - from.X) : std::abs(to.Y - from.Y);
    const int half = (width - 1) / 2;
    return level ? QRect(lo, to.Y - half, length, width) : QRect(to.X - half, lo, width, length);
}

// A solid brush of the colour, kept so that the painter, which tells brushes
// apart by identity, takes up one it already has without a fresh set-up.
const QBrush& KeptSolidBrush(const QColor& color) {
    struct TKept {
        QRgb Color = 0;
        bool Made = false;
        QBrush Brush;
    };
    thread_local TKept kept[4];
    thread_local unsigned next = 0;
    const QRgb rgba = color.rgba();
    for (TKept& k : kept)
        if (k.Made && k.Color == rgba) return k.Brush;
    TKept& slot = kept[next++ % 4];
    slot = {rgba, true, QBrush(color)};
    return slot.Brush;
}

}  // namespace

void TCanvas::LineTo(int x, int y) {
    QPainter* p = PreparePen();
    const TPoint from = FPenPos;
    FPenPos = {x, y};
    if (!p || (from.X == x && from.Y == y)) return;
    Changing();
    const int width = std::max(1, FPen->GetWidth());
    const bool solid = FPen->GetStyle() == TPenStyle::psSolid || FPen->GetStyle() == TPenStyle::psInsideFrame;
    if (solid && (from.Y == y || from.X == x) && p->compositionMode() == QPainter::CompositionMode_SourceOver) {
        const QRect line = StraightLineRect(from, {x, y}, width);
        const QColor color = p->pen().color();
        if (!FillSolidRects(p, &line, 1, color)) p->fillRect(line, color);
    } else {
        // A flat cap leaves the end point out.
        p->drawLine(from.X, from.Y, x, y);
    }
    Changed();
}

void TCanvas::PolylineTo(std::initializer_list<TPoint> points) {
    constexpr std::size_t kMostLines = 8;
    if (points.size() == 0) return;
    QPainter* p = PrepareDrawing();
    if (!p) {
        FPenPos = *(points.end() - 1);
        return;
    }
    // Straight lines of a solid pen that paints over what is there are
    // rectangles of its colour: filled in one call, in order, they leave the
    // pixels the lines one by one leave.
    bool together = points.size() <= kMostLines && PenLinesAreRects(p, *FPen);
    TRoomFor<QRect, kMostLines> room;
    QRect* rects = room.Items;
    int count = 0;
    if (together) {
        const int width = std::max(1, FPen->GetWidth());
        TPoint from = FPenPos;
        for (const TPoint& to : points) {
            if (from.X == to.X && from.Y == to.Y) continue;
            if (from.X != to.X && from.Y != to.Y) {
                together = false;
                break;
            }
            rects[count++] = StraightLineRect(from, to, width);
            from = to;
        }
    }
    if (!together) {
        for (const TPoint& to : points) LineTo(to.X, to.Y);
        return;
    }
    FPenPos = *(points.end() - 1);
    if (count == 0) return;
    Changing();
    // Written straight into the painter's image where it can be, with the
    // painter as it is (it already fills over what is there, unsmoothed).
    const QColor color = ToQColor(FPen->GetColor());
    if (!FillSolidRects(p, rects, count, color)) {
        if (p->testRenderHint(QPainter::Antialiasing)) p->setRenderHint(QPainter::Antialiasing, false);
        if (p->compositionMode() != QPainter::CompositionMode_SourceOver)
            p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->setPen(Qt::NoPen);
        UseBrush(p, KeptSolidBrush(color));
        p->drawRects(rects, count);
    }
    Changed();
}

void TCanvas::PenRuns(std::initializer_list<TPenRun> runs) {
    constexpr int kMostLines = 16;
    auto oneByOne = [&] {
        for (const TPenRun& run : runs) {
            FPen->SetColor(run.Color);
            if (run.From) MoveTo(run.From->X, run.From->Y);
            if (run.Points.size() > 0) PolylineTo(run.Points);
        }
    };
    QPainter* p = PrepareDrawing();
    // As PolylineTo takes them together.
    if (!p || !PenLinesAreRects(p, *FPen)) {
        oneByOne();
        return;
    }
    TRoomFor<QRect, kMostLines> rectRoom;
    TRoomFor<QColor, kMostLines> colorRoom;
    QRect* rects = rectRoom.Items;
    QColor* colors = colorRoom.Items;
    int count = 0;
    int drawingRuns = 0;  // the runs PolylineTo would draw something for
    const int width = std::max(1, FPen->GetWidth());
    TPoint from = FPenPos;
    for (const TPenRun& run : runs) {
        if (run.From) from = *run.From;
        if (run.Points.size() > 8) {
            oneByOne();
            return;
        }
        const int before = count;
        const QColor color = ToQColor(run.Color);
        for (const TPoint& to : run.Points) {
            if (from.X == to.X && from.Y == to.Y) continue;
            if ((from.X != to.X && from.Y != to.Y) || count == kMostLines) {
                oneByOne();
                return;
            }
            rects[count] = StraightLineRect(from, to, width);
            colors[count++] = color;
            from = to;
        }
        if (count > before) ++drawingRuns;
    }
    if (!FillSolidRects(p, rects, colors, count)) {
        oneByOne();
        return;
    }
    // What the calls one by one leave: the pen in the last run's colour at
    // the last point, and a change told for each run that drew.
    for (const TPenRun& run : runs) FPen->SetColor(run.Color);
    FPenPos = from;
    for (int i = 0; i < drawingRuns; ++i) {
        Changing();
        Changed();
    }
}

void TCanvas::Bevels(const TRect* rects, int count, TColor light, TColor shadow) {
    auto runsOf = [&](const TRect& r) {
        PenRuns({
            {light, TPoint{r.Left, r.Bottom - 1}, {{r.Left, r.Top}, {r.Right, r.Top}}},
            {shadow, TPoint{r.Right - 1, r.Top}, {{r.Right - 1, r.Bottom - 1}, {r.Left - 1, r.Bottom - 1}}},
        });
    };
    if (!rects || count <= 0) return;
    QPainter* p = PrepareDrawing();
    if (!p || !PenLinesAreRects(p, *FPen)) {
        for (int i = 0; i < count; ++i) runsOf(rects[i]);
        return;
    }
    // The lines of each, as PenRuns gathers them: those of no length left
    // out, each run that draws something told as a change.
    const int width = std::max(1, FPen->GetWidth());
    const QColor colours[2] = {ToQColor(light), ToQColor(shadow)};
    std::vector<QRect> lines;
    std::vector<QColor> lineColours;
    lines.reserve(size_t(count) * 4);
    lineColours.reserve(size_t(count) * 4);
    int drawingRuns = 0;
    TPoint at = FPenPos;
    for (int i = 0; i < count; ++i) {
        const TRect& r = rects[i];
        const TPoint runs[2][3] = {{{r.Left, r.Bottom - 1}, {r.Left, r.Top}, {r.Right, r.Top}},
                                   {{r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left - 1, r.Bottom - 1}}};
        for (int run = 0; run < 2; ++run) {
            bool drew = false;
            at = runs[run][0];
            for (int k = 1; k < 3; ++k) {
                const TPoint to = runs[run][k];
                if (at.X == to.X && at.Y == to.Y) continue;
                if (at.X != to.X && at.Y != to.Y) {
                    // Not a level or upright line (a rectangle given the
                    // wrong way round): each drawn by PenRuns itself.
                    for (int j = 0; j < count; ++j) runsOf(rects[j]);
                    return;
                }
                lines.push_back(StraightLineRect(at, to, width));
                lineColours.push_back(colours[run]);
                at = to;
                drew = true;
            }
            if (drew) ++drawingRuns;
        }
    }
    if (!FillSolidRects(p, lines.data(), lineColours.data(), static_cast<int>(lines.size()))) {
        for (int i = 0; i < count; ++i) runsOf(rects[i]);
        return;
    }
    FPen->SetColor(light);
    FPen->SetColor(shadow);
    FPenPos = at;
    for (int i = 0; i < drawingRuns; ++i) {
        Changing();
        Changed();
    }
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    QPainter* p = PrepareShape();
    if (!p) return;
    Changing();
    const QRect r = QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                          QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
    if (FBrush->GetStyle() != TBrushStyle::bsClear) p->fillRect(r, p->brush());
    if (FPen->GetStyle() != TPenStyle::psClear) {
        p->setBrush(Qt::NoBrush);
        const int w = std::max(1, FPen->GetWidth());
        // A wide pen inside the frame keeps to the rectangle.
        const int inset = FPen->GetStyle() == TPenStyle::psInsideFrame ? w / 2 : 0;
        p->drawRect(r.adjusted(inset, inset, -inset - 1, -inset - 1));
    }
    Changed();
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
    QPainter* p = PrepareShape();
    if (!p) return;
    Changing();
    p->drawRoundedRect(QRect(QPoint(x1, y1), QPoint(x2 - 2, y2 - 2)), x3 / 2.0, y3 / 2.0);
    Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    QPainter* p = PrepareShape();
    if (!p) return;
    Changing();
    p->drawEllipse(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                         QPoint(std::max(x1, x2) - 2, std::max(y1, y2) - 2)));
    Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    QPainter* p = PrepareShape();
    if (!p || points.empty()) return;
    Changing();
    QPolygon poly;
    for (const TPoint& pt : points) poly << QPoint(pt.X, pt.Y);
    // A small one (a row's marker, an arrow on a button) is kept as drawn
    // over the pixels under it: the area it may ink, its points' box with
    // room for the pen's width and joins.
    constexpr size_t kKeptPoints = 16;
    bool drawn = false;
    if (points.size() <= kKeptPoints) {
        const QPen& pen = p->pen();
        const double width = pen.style() == Qt::NoPen ? 0 : std::max(1.0, pen.widthF());
        const int room = 2 + static_cast<int>(std::ceil(width * std::max(2.0, pen.miterLimit())));
        const QRect area = poly.boundingRect().adjusted(-room, -room, room, room);
        QPoint relative[kKeptPoints];
        for (size_t i = 0; i < points.size(); ++i) relative[i] = poly[qsizetype(i)] - area.topLeft();
        const qint32 rule = Qt::OddEvenFill;
        QByteArray shape;
        shape.reserve(qsizetype(sizeof(rule) + points.size() * sizeof(QPoint)));
        shape.append(reinterpret_cast<const char*>(&rule), qsizetype(sizeof(rule)));
        shape.append(reinterpret_cast<const char*>(relative), qsizetype(points.size() * sizeof(QPoint)));
        drawn = DrawShapeOverKept(p, area, shape, [&](QPainter* on) { on->drawPolygon(poly, Qt::OddEvenFill); });
    }
    if (!drawn) p->drawPolygon(poly, Qt::OddEvenFill);
    Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    QPainter* p = PreparePen();
    if (!p || points.empty()) return;
    Changing();
    QPolygon poly;
    for (const TPoint& pt : points) poly << QPoint(pt.X, pt.Y);
    p->drawPolyline(poly);
    FPenPos = points.back();
    Changed();
}

void TCanvas::FillRect(const TRect& r) {
    QPainter* p = PrepareFill();
    if (!p || IsRectEmpty(r)) return;
    Changing();
    FillRectInRegion(p, QRect(r.Left, r.Top, r.Width(), r.Height()), p->brush());
    Changed();
}

void TCanvas::FillRects(const TRect* rects, int count) {
    constexpr int kAtOnce = 64;
    if (!rects || count <= 0) return;
    QPainter* p = PrepareFill();
    if (!p) return;
    Changing();
    const QBrush& brush = p->brush();
    for (int first = 0; first < count; first += kAtOnce) {
        TRoomFor<QRect, kAtOnce> room;
        QRect* parts = room.Items;
        int n = 0;
        for (int i = first; i < count && i < first + kAtOnce; ++i)
            if (!IsRectEmpty(rects[i])) parts[n++] = QRect(rects[i].Left, rects[i].Top, rects[i].Width(), rects[i].Height());
        if (brush.style() == Qt::SolidPattern && FillSolidRects(p, parts, n, brush.color())) continue;
        for (int i = 0; i < n; ++i) FillRectInRegion(p, parts[i], brush);
    }
    Changed();
}

void TCanvas::FrameRect(const TRect& r) {
    QPainter* p = PrepareFill();
    if (!p || IsRectEmpty(r)) return;
    Changing();
    const QBrush brush = p->brush();
    FillRectInRegion(p, QRect(r.Left, r.Top, r.Width(), 1), brush);
    FillRectInRegion(p, QRect(r.Left, r.Bottom - 1, r.Width(), 1), brush);
    FillRectInRegion(p, QRect(r.Left, r.Top, 1, r.Height()), brush);
    FillRectInRegion(p, QRect(r.Right - 1, r.Top, 1, r.Height()), brush);
    Changed();
}

void TCanvas::DrawFocusRect(const TRect& r) {
    QPainter* p = PrepareDrawing();
    if (!p || IsRectEmpty(r)) return;
    Changing();
    DrawFocusFrame(p, QRect(r.Left, r.Top, r.Width(), r.Height()));
    Changed();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    PrepareDrawing();
    QPainter* p = PrepareText();
    if (!p) return;
    Changing();
    const QFontMetrics fm(p->font(), p->device());
    const int width = fm.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    const QBrush background(ToQColor(FBrush->GetColor()));
    p->setBackgroundMode(Qt::TransparentMode);
    TextLineOn(p, x, y, text, FFont->GetOrientation(),
               FBrush->GetStyle() != TBrushStyle::bsClear ? &background : nullptr);
    FPenPos = {x + width, y};
    Changed();
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
    TextRectSpaced(r, x, y, text, 0);
}

double LetterSpacingUnit(const QFont& font, const QPaintDevice* device) {
    struct TUnit {
        QFont Font;
        const QPaintDevice* Device = nullptr;
        int DpiX = 0;
        double Unit = 0;
    };
    thread_local TUnit last;
    if (last.Device != device || last.DpiX != device->logicalDpiX() || !(last.Font == font)) {
        QFont spaced = font;
        const double extra = font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() : 0;
        const QString probe(QLatin1Char('x'));
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, extra);
        const double plain = QFontMetricsF(spaced, device).horizontalAdvance(probe);
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, extra + 1);
        last = {font, device, device->logicalDpiX(), QFontMetricsF(spaced, device).horizontalAdvance(probe) - plain};
    }
    return last.Unit;
}

void TCanvas::TextRectSpaced(const TRect& r, int x, int y, const std::string& text, double spacing) {
    if (!FHandle) CreateHandle();
    QPainter* p = PrepareText();
    if (!p) return;
    Changing();
    const QRect box(r.Left, r.Top, r.Width(), r.Height());
    const bool opaque = FBrush->GetStyle() != TBrushStyle::bsClear;
    bool filled = false;
    if (spacing == 0 && FFont->GetOrientation() == 0 && p->transform().type() <= QTransform::TxTranslate) {
        // A level line in kept glyphs, clipped only where it reaches the
        // rectangle's edges; on a filled box, the box kept as drawn.
        const TDeviceContextState* state = FHandleState;
        if (!state || state->Path != TDeviceContextState::TPath::Open) {
            const QColor fill = opaque ? ToQColor(FBrush->GetColor()) : QColor();
            if (text.empty()) {
                // Nothing to draw in the box but its fill.
                if (opaque && !FillShapedBox(p, box, fill, &FBoxStyle)) {
                    FlushShapedBoxes();
                    p->fillRect(box, fill);
                }
                Changed();
                return;
            }
            // Within a run whose number has not changed since the measures
            // were checked, the painter and its font are the same.
            const quint64 epoch = ShapedRunEpoch(p);
            const QPaintDevice* device = epoch != 0 && FTextMeasures.Epoch == epoch ? FTextMeasures.Device : p->device();
            // The painter's font is mostly the very one measured (a copy of
            // it), else one equal to it.
            const bool sameFont =
                (epoch != 0 && FTextMeasures.Epoch == epoch) || FTextMeasures.Font.isCopyOf(p->font());
            if (!sameFont && FTextMeasures.Painter == p && FTextMeasures.Device == device &&
                FTextMeasures.Font == p->font())
                FTextMeasures.Font = p->font();
            else if (!sameFont || FTextMeasures.Painter != p || FTextMeasures.Device != device) {
                FTextMeasures.Painter = p;
                FTextMeasures.Device = device;
                FTextMeasures.Font = p->font();
                FTextMeasures.Ascent = QFontMetrics(p->font(), device).ascent();
                const TShapedResolution resolution = ShapedResolution(p);
                FTextMeasures.DpiX = resolution.DpiX;
                FTextMeasures.DpiY = resolution.DpiY;
            }
            FTextMeasures.Epoch = epoch;
            const QPointF baseline(x, y + FTextMeasures.Ascent);
            // A kept box is drawn as on a transparent background: the
            // painter's mode need not change for it. It is found by the
            // text as given.
            if (opaque && DrawShapedBoxUtf8(p, box, fill, baseline, text,
                                            TShapedResolution{FTextMeasures.DpiX, FTextMeasures.DpiY}, FBoxStyle)) {
                Changed();
                return;
            }
            FlushShapedBoxes();
            const QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
            const Qt::BGMode mode = p->backgroundMode();
            p->setBackgroundMode(Qt::TransparentMode);
            if (opaque) p->fillRect(box, fill);
            filled = true;
            const bool drawn = DrawShapedLine(p, baseline, line, &box);
            p->setBackgroundMode(mode);
            if (drawn) {
                Changed();
                return;
            }
        }
    }
    FlushShapedBoxes();
    if (opaque && !filled) p->fillRect(box, ToQColor(FBrush->GetColor()));
    p->save();
    if (spacing != 0) {
        QFont font = p->font();
        const double extra = font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() : 0;
        const double unit = LetterSpacingUnit(font, p->device());
        font.setLetterSpacing(QFont::AbsoluteSpacing, extra + (unit > 0 ? spacing / unit : spacing));
        p->setFont(font);
    }
    p->setClipRect(box, Qt::IntersectClip);
    p->setBackgroundMode(Qt::TransparentMode);
    TextLineOn(p, x, y, text, FFont->GetOrientation(), nullptr);
    p->restore();
    Changed();
}

TSize TCanvas::TextExtent(const std::string& text) {
    auto extent = [&text](const QFontMetrics& fm) {
        const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        return TMeasure{fm.horizontalAdvance(s), fm.height(), 0};
    };
    if (!FHandle) CreateHandle();
    if (FHandle) {
        PrepareText();
        const QFont& font = FHandle->font();
        const QPaintDevice* device = FHandle->device();
        const TMeasure m = Measured(TMeasureKey{font, device->logicalDpiX(), device->logicalDpiY(), text, kExtent, 0},
                                    [&] { return extent(QFontMetrics(font, device)); });
        return {m.Width, m.Height};
    }
    EnsureQtApplication();
    const QFont font = FFont->ToQFont();
    const TMeasure m = Measured(TMeasureKey{font, qt_defaultDpiX(), qt_defaultDpiY(), text, kExtent, 0},
                                [&] { return extent(QFontMetrics(font)); });
    return {m.Width, m.Height};
}

int TCanvas::TextWidth(const std::string& text) { return TextExtent(text).cx; }
int TCanvas::TextHeight(const std::string& text) { return TextExtent(text).cy; }

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    if (!graphic || graphic->GetEmpty()) return;
    StretchDraw(Bounds(x, y, graphic->GetWidth(), graphic->GetHeight()), graphic);
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
    if (!graphic || graphic->GetEmpty()) return;
    PrepareDrawing();
    if (!FHandle) return;
    Changing();
    graphic->Draw(this, r);
    Changed();
}

QImage TCanvas::CopyImage(const TRect& r) {
    PrepareDrawing();
    if (!FHandle) return {};
    if (auto* image = dynamic_cast<QImage*>(FHandle->device()))
        return image->copy(QRect(r.Left, r.Top, r.Width(), r.Height()));
    return {};
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source) {
    if (!canvas) return;
    const QImage image = canvas->CopyImage(source);
    QPainter* p = PrepareDrawing();
    if (!p || image.isNull()) return;
    Changing();
    p->save();
    int mode = QPainter::CompositionMode_SourceOver;
    if (HasRasterOps(p) && RasterOpMode(CopyMode, mode))
        p->setCompositionMode(static_cast<QPainter::CompositionMode>(mode));
    p->drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()), image);
    p->restore();
    Changed();
}

TColor TCanvas::GetPixel(int x, int y) {
    PrepareDrawing();
    if (!FHandle) return clNone;
    if (auto* image = dynamic_cast<QImage*>(FHandle->device())) {
        const QPointF device = FHandle->transform().map(QPointF(x, y));
        const QPoint pt = device.toPoint();
        if (!image->valid(pt)) return clNone;
        return FromQColor(image->pixelColor(pt));
    }
    return clNone;
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    QPainter* p = PrepareDrawing();
    if (!p) return;
    Changing();
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(QRect(x, y, 1, 1), ToQColor(color));
    p->restore();
    Changed();
}

TRect TCanvas::GetClipRect() {
    QPainter* p = PrepareDrawing();
    if (!p) return {};
    QRectF bounds;
    if (p->hasClipping()) {
        bounds = p->clipBoundingRect();
    } else if (p->device()) {
        const QRectF device(0, 0, p->device()->width(), p->device()->height());
        bounds = p->transform().inverted().mapRect(device);
    }
    const QRect r = bounds.toAlignedRect();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// ---------------------------------------------------------------------------
// TGraphic

void TGraphic::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const std::string& fileName) {
    TFileStream stream(fileName, fmCreate);
    SaveToStream(&stream);
    stream.Flush();
}

void TGraphic::SetTransparent(bool value) {
    if (value == FTransparent) return;
    FTransparent = value;
    Changed();
}

void TGraphic::SetModified(bool value) {
    if (value) Changed();
    else FModified = false;
}

void TGraphic::Changed() {
    FModified = true;
    if (OnChange) OnChange(this);
}

void TGraphic::LoadFromClipboardFormat(uint16_t format, void* data, void* palette) {
    throw EInvalidGraphic("Unsupported clipboard format");
}

void TGraphic::SaveToClipboardFormat(uint16_t& format, void*& data, void*& palette) {
    format = CF_BITMAP;
    data = new QImage(ToImage());
    palette = nullptr;
}

// ---------------------------------------------------------------------------
// TBitmap

class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap* bitmap) : FBitmap(bitmap) {}
    ~TBitmapCanvas() override { FreeContext(); }

    void FreeContext() {
        if (!FPainter) return;
        FPainter->end();
        delete FPainter;
        FPainter = nullptr;
        SetHandle(nullptr);
        if (FConverted) {
            FBitmap->FImage = FWork.convertToFormat(FBitmap->FImage.format(), FBitmap->FImage.colorTable());
            FWork = QImage();
            FConverted = false;
        }
    }

    QImage CopyImage(const TRect& r) override {
        return FBitmap->Image().copy(QRect(r.Left, r.Top, r.Width(), r.Height()));
    }

protected:
    void CreateHandle() override {
        if (FPainter || FBitmap->FImage.isNull()) return;
        EnsureQtApplication();
        QImage* target = &FBitmap->FImage;
        if (!IsPaintable(target->format())) {
            FWork = target->convertToFormat(QImage::Format_RGB32);
            FConverted = true;
            target = &FWork;
        }
        FPainter = new QPainter(target);
        SetHandle(FPainter);
    }

    void Changed() override {
        TCanvas::Changed();
        FBitmap->Changed();
    }

private:
    static bool IsPaintable(QImage::Format format) {
        return format != QImage::Format_Indexed8 && format != QImage::Format_Mono &&
               format != QImage::Format_MonoLSB;
    }
    TBitmap* FBitmap;
    QPainter* FPainter = nullptr;
    QImage FWork;
    bool FConverted = false;
};

namespace {

QImage::Format FormatOf(TPixelFormat format) {
    switch (format) {
        case TPixelFormat::pf1bit: return QImage::Format_Mono;
        case TPixelFormat::pf4bit:
        case TPixelFormat::pf8bit: return QImage::Format_Indexed8;
        case TPixelFormat::pf15bit: return QImage::Format_RGB555;
        case TPixelFormat::pf16bit: return QImage::Format_RGB16;
        case TPixelFormat::pf24bit: return QImage::Format_BGR888;
        default: return QImage::Format_RGB32;
    }
}

QList<QRgb> PaletteOf(TPixelFormat format) {
    QList<QRgb> colors;
    if (format == TPixelFormat::pf1bit) {
        colors << qRgb(0, 0, 0) << qRgb(255, 255, 255);
    } else if (format == TPixelFormat::pf4bit) {
        static const QRgb vga[16] = {
            qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(128, 128, 128),
            qRgb(192, 192, 192), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
        for (QRgb c : vga) colors << c;
    } else if (format == TPixelFormat::pf8bit) {
        // A colour cube, then greys.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) colors << qRgb(r * 51, g * 51, b * 51);
        for (int i = 0; colors.size() < 256; ++i) colors << qRgb(i * 6, i * 6, i * 6);
    }
    return colors;
}

TPixelFormat PixelFormatOfImage(const QImage& image) {
    switch (image.depth()) {
        case 1: return TPixelFormat::pf1bit;
        case 8: return image.colorCount() <= 16 && image.colorCount() > 0 ? TPixelFormat::pf4bit
                                                                          : TPixelFormat::pf8bit;
        case 16: return image.format() == QImage::Format_RGB555 ? TPixelFormat::pf15bit
                                                                : TPixelFormat::pf16bit;
        case 24: return TPixelFormat::pf24bit;
        default: return TPixelFormat::pf32bit;
    }
}

QImage ConvertTo(const QImage& image, TPixelFormat format) {
    if (image.isNull()) return image;
    const QImage::Format target = FormatOf(format);
    if (target == QImage::Format_Indexed8 || target == QImage::Format_Mono) {
        if (image.format() == target) return image;
        return image.convertToFormat(target, PaletteOf(format));
    }
    return image.format() == target ? image : image.convertToFormat(target);
}

// The picture with the pixels of one colour see-through.
QImage Masked(const QImage& image, TColor transparent) {
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = ToQColor(transparent).rgb() & 0x00FFFFFF;
    for (int y = 0; y < argb.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == key) line[x] = 0;
    }
    return argb;
}

}  // namespace

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() { delete FCanvas; }

void TBitmap::Dormant() {
    if (FCanvas) FCanvas->FreeContext();
}

const QImage& TBitmap::Image() const {
    const_cast<TBitmap*>(this)->Dormant();
    return FImage;
}

QImage TBitmap::ToImage() const { return Image(); }

void TBitmap::LoadFromClipboardFormat(uint16_t format, void* data, void* palette) {
    if (format != CF_BITMAP || !data) TGraphic::LoadFromClipboardFormat(format, data, palette);
    SetImage(*static_cast<const QImage*>(data));
}

void TBitmap::SetImage(const QImage& image) {
    Dormant();
    if (image.isNull()) {
        FImage = QImage();
    } else {
        if (FPixelFormat == TPixelFormat::pfDevice || FPixelFormat == TPixelFormat::pfCustom)
            FImage = ConvertTo(image, TPixelFormat::pfDevice);
        else FImage = ConvertTo(image, FPixelFormat);
    }
    Changed();
}

void TBitmap::Assign(const TPersistent* source) {
    if (source == this) return;
    if (!source) {
        Dormant();
        FImage = QImage();
        Changed();
        return;
    }
    if (auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
        Dormant();
        FImage = bitmap->Image();
        FPixelFormat = bitmap->FPixelFormat;
        FTransparentColor = bitmap->FTransparentColor;
        FTransparentMode = bitmap->FTransparentMode;
        TGraphic::SetTransparent(bitmap->GetTransparent());
        Changed();
        return;
    }
    if (auto* picture = dynamic_cast<const TPicture*>(source)) {
        Assign(picture->GetGraphic());
        return;
    }
    if (auto* graphic = dynamic_cast<const TGraphic*>(source)) {
        SetImage(graphic->ToImage());
        return;
    }
    TGraphic::Assign(source);
}

bool TBitmap::GetEmpty() const { return FImage.isNull() || FImage.width() == 0 || FImage.height() == 0; }
int TBitmap::GetWidth() const { return FImage.width(); }
int TBitmap::GetHeight() const { return FImage.height(); }
void TBitmap::SetWidth(int value) { SetSize(value, GetHeight()); }
void TBitmap::SetHeight(int value) { SetSize(GetWidth(), value); }

void TBitmap::SetSize(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == GetWidth() && height == GetHeight()) return;
    Resize(width, height);
    Changed();
}

void TBitmap::Resize(int width, int height) {
    Dormant();
    if (width == 0 || height == 0) {
        FImage = QImage();
        return;
    }
    const TPixelFormat format = FPixelFormat == TPixelFormat::pfCustom ? TPixelFormat::pfDevice : FPixelFormat;
    QImage fresh(width, height, QImage::Format_RGB32);
    fresh.fill(Qt::white);
    if (!FImage.isNull()) {
        QPainter p(&fresh);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, FImage);
    }
    FImage = ConvertTo(fresh, format);
}

void TBitmap::SetPixelFormat(TPixelFormat value) {
    if (value == FPixelFormat) return;
    Dormant();
    FPixelFormat = value;
    if (!FImage.isNull()) FImage = ConvertTo(FImage, value);
    Changed();
}

void TBitmap::SetMonochrome(bool value) {
    if (value == GetMonochrome()) return;
    SetPixelFormat(value ? TPixelFormat::pf1bit : TPixelFormat::pfDevice);
}

TColor TBitmap::GetTransparentColor() const {
    if (FTransparentColor == clDefault || FTransparentMode == TTransparentMode::tmAuto) {
        const QImage& image = Image();
        if (image.isNull()) return clDefault;
        return FromQColor(image.pixelColor(0, image.height() - 1));
    }
    return FTransparentColor;
}

void TBitmap::SetTransparentColor(TColor value) {
    if (value == FTransparentColor) return;
    FTransparentColor = value;
    FTransparentMode = value == clDefault ? TTransparentMode::tmAuto : TTransparentMode::tmFixed;
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode value) {
    if (value == FTransparentMode) return;
    FTransparentMode = value;
    if (value == TTransparentMode::tmAuto) FTransparentColor = clDefault;
    else if (FTransparentColor == clDefault) FTransparentColor = GetTransparentColor();
    Changed();
}

TCanvas* TBitmap::GetCanvas() {
    if (!FCanvas) FCanvas = new TBitmapCanvas(this);
    return FCanvas;
}

uint8_t* TBitmap::ScanLine(int y) {
    Dormant();
    if (y < 0 || y >= FImage.height())
        throw EInvalidGraphicOperation("Índice da linha de varredura fora dos limites");
    return FImage.scanLine(y);
}

void CheckDeclaredPixels(const QSize& size, uint64_t maxPixels, const char* tooLarge) {
    if (maxPixels > 0 && size.isValid() && uint64_t(size.width()) * uint64_t(size.height()) > maxPixels)
        throw EGraphicTooLarge(Format(tooLarge, size.width(), size.height()));
}

namespace {

uint32_t LittleEndian(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

// The most pixels a bitmap file may declare: its 32-bit image stays within
// 1 GiB.
constexpr int64_t kMaxBitmapPixels = int64_t(1) << 28;

// Whether the information header of a whole bitmap file describes a picture
// that the file can hold: a known header size, depth and compression, sizes
// above 0 and within kMaxBitmapPixels, and, for uncompressed rows, all rows
// inside the file. Gives the size it declares.
bool PlausibleBitmapFile(const QByteArray& data, int64_t& declaredWidth, int64_t& declaredHeight) {
    const auto* p = reinterpret_cast<const uint8_t*>(data.constData());
    const int64_t size = data.size();
    const uint32_t offBits = LittleEndian(p + 10, 4);
    const uint32_t infoSize = LittleEndian(p + 14, 4);
    if (infoSize < 12 || infoSize > size - 14) return false;
    int64_t width, height;
    uint32_t bits, compression = 0;
    if (infoSize == 12) {
        width = LittleEndian(p + 18, 2);
        height = LittleEndian(p + 20, 2);
        bits = LittleEndian(p + 24, 2);
    } else {
        if (infoSize < 16) return false;
        width = static_cast<int32_t>(LittleEndian(p + 18, 4));
        height = infoSize >= 20 ? static_cast<int32_t>(LittleEndian(p + 22, 4)) : 0;
        bits = infoSize >= 20 ? LittleEndian(p + 28, 2) : 0;
        if (infoSize >= 24) compression = LittleEndian(p + 30, 4);
    }
    height = height < 0 ? -height : height;
    if (width <= 0 || height <= 0 || width * height > kMaxBitmapPixels) return false;
    declaredWidth = width;
    declaredHeight = height;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (compression == 0 || compression == 3) {
        const int64_t rowBytes = (width * bits + 31) / 32 * 4;
        if (offBits > size || rowBytes * height > size - offBits) return false;
    }
    return true;
}

}  // namespace

void TBitmap::LoadFromStream(TStream* stream) {
    // A bitmap file: "BM", the file size, then the rest of the file. Every
    // size is checked against the stream before anything is allocated.
    uint8_t header[14];
    if (stream->Read(header, sizeof(header)) != sizeof(header) || header[0] != 'B' || header[1] != 'M')
        throw EInvalidGraphic("Imagem Bitmap não é válida");
    const uint32_t fileSize = LittleEndian(header + 2, 4);
    const int64_t rest = int64_t(fileSize) - int64_t(sizeof(header));
    if (fileSize < sizeof(header) + 12 || rest > stream->GetSize() - stream->GetPosition())
        throw EInvalidGraphic("Imagem Bitmap não é válida");
    QByteArray data(reinterpret_cast<const char*>(header), sizeof(header));
    data.resize(fileSize);
    int64_t width = 0, height = 0;
    if (stream->Read(data.data() + sizeof(header), rest) != rest || !PlausibleBitmapFile(data, width, height))
        throw EInvalidGraphic("Imagem Bitmap não é válida");
    // Run-length coded rows can declare many pixels in a few bytes.
    CheckDeclaredPixels(QSize(static_cast<int>(width), static_cast<int>(height)), MaxPixels,
                        "Imagem Bitmap de %d x %d pixels: maior do que o permitido");
    EnsureQtApplication();
    QImage image;
    if (!image.loadFromData(data, "BMP")) throw EInvalidGraphic("Imagem Bitmap não é válida");
    // The format the file was written in (bits per pixel of its header).
    const int bits = data.size() >= 30 ? static_cast<uint8_t>(data[28]) | (static_cast<uint8_t>(data[29]) << 8) : 0;
    TPixelFormat format;
    switch (bits) {
        case 1: format = TPixelFormat::pf1bit; break;
        case 4: format = TPixelFormat::pf4bit; break;
        case 8: format = TPixelFormat::pf8bit; break;
        case 16: format = TPixelFormat::pf16bit; break;
        case 24: format = TPixelFormat::pf24bit; break;
        case 32: format = TPixelFormat::pf32bit; break;
        default: format = PixelFormatOfImage(image); break;
    }
    QImage converted;
    if (format == TPixelFormat::pf4bit || format == TPixelFormat::pf8bit || format == TPixelFormat::pf1bit)
        converted = image.format() == FormatOf(format) ? image : image.convertToFormat(FormatOf(format));
    else converted = ConvertTo(image, format);
    // A conversion that found no memory gives a null picture.
    if (converted.isNull()) throw EInvalidGraphic("Imagem Bitmap não é válida");
    Dormant();
    FPixelFormat = format;
    FImage = std::move(converted);
    Changed();
}

void TBitmap::SaveToStream(TStream* stream) {
    const QImage& image = Image();
    if (image.isNull()) return;
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP")) throw EInvalidGraphic("Imagem Bitmap não é válida");
    stream->WriteBuffer(data.constData(), data.size());
}

void TBitmap::Draw(TCanvas* canvas, const TRect& r) {
    QPainter* p = canvas->GetHandle();
    if (!p || GetEmpty()) return;
    const QImage source = GetTransparent() ? Masked(Image(), GetTransparentColor()) : Image();
    p->save();
    int mode = QPainter::CompositionMode_SourceOver;
    if (!GetTransparent() && canvas->CopyMode != SRCCOPY && HasRasterOps(p) &&
        RasterOpMode(canvas->CopyMode, mode))
        p->setCompositionMode(static_cast<QPainter::CompositionMode>(mode));
    p->drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), source);
    p->restore();
}

// ---------------------------------------------------------------------------
// TIcon

void TIcon::Assign(const TPersistent* source) {
    if (!source) {
        FImage = QImage();
        Changed();
        return;
    }
    if (auto* icon = dynamic_cast<const TIcon*>(source)) {
        FImage = icon->FImage;
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

void TIcon::SetWidth(int) {
    throw EInvalidGraphicOperation("Não é possível alterar o tamanho de um ícone");
}

void TIcon::SetHeight(int) {
    throw EInvalidGraphicOperation("Não é possível alterar o tamanho de um ícone");
}

void TIcon::SetImage(const QImage& image) {
    FImage = image.convertToFormat(QImage::Format_ARGB32);
    Changed();
}

namespace {

// The size the header of a picture in format declares, invalid when it
// declares none.
QSize DeclaredSize(const QByteArray& data, const char* format) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, format).size();
}

// The PNG that is the first image of an icon or cursor file (the one Qt's
// icon reader decodes, whatever size its directory gives), null when data
// is no such file or that image no PNG.
QByteArray FirstIconPng(const QByteArray& data) {
    static const char magic[] = "\x89PNG\r\n\x1A\n";
    if (data.size() < 22) return QByteArray();
    const auto* p = reinterpret_cast<const uint8_t*>(data.constData());
    const uint32_t type = LittleEndian(p + 2, 2);
    if (LittleEndian(p, 2) != 0 || (type != 1 && type != 2) || LittleEndian(p + 4, 2) == 0) return QByteArray();
    const uint32_t bytes = LittleEndian(p + 6 + 8, 4);
    const uint32_t offset = LittleEndian(p + 6 + 12, 4);
    if (offset >= uint32_t(data.size()) || data.size() - offset < 8 || std::memcmp(p + offset, magic, 8) != 0)
        return QByteArray();
    return data.mid(offset, std::min<int64_t>(bytes, data.size() - offset));
}

}  // namespace

QImage ReadImageWithin(const QByteArray& data, const char* format, uint64_t maxPixels, const char* tooLarge) {
    EnsureQtApplication();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The reader gives the size from the header, decoding nothing.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return QImage();
    // An icon's directory tells at most 256 x 256, and nothing of an image
    // that is a PNG, which can be of any size: its own header tells.
    const QByteArray png = FirstIconPng(data);
    CheckDeclaredPixels(png.isNull() ? size : DeclaredSize(png, "PNG"), maxPixels, tooLarge);
    QImage image;
    if (!reader.read(&image)) return QImage();
    // A header that told less than was decoded.
    CheckDeclaredPixels(image.size(), maxPixels, tooLarge);
    return image;
}

void TIcon::LoadFromStream(TStream* stream) {
    const int64_t size = stream->GetSize() - stream->GetPosition();
    QByteArray data(static_cast<qsizetype>(std::max<int64_t>(0, size)), '\0');
    if (size > 0) stream->ReadBuffer(data.data(), size);
    const QImage image = ReadImageWithin(data, "ICO", MaxPixels, "Ícone de %d x %d pixels: maior do que o permitido");
    if (image.isNull()) throw EInvalidGraphic("Ícone não é válido");
    SetImage(image);
}

namespace {

// Qt writes the rows of an icon's transparency mask, 32-bit aligned, with
// the bits past the image's width as it found them in memory, so the same
// icon came out as other bytes each time it was written. Those bits are
// cleared in the one 32-bit image Qt writes.
void ClearIconMaskPadding(QByteArray& data) {
    const auto byteAt = [&](qsizetype at) { return static_cast<uint32_t>(static_cast<uint8_t>(data[at])); };
    const auto u16 = [&](qsizetype at) { return byteAt(at) | byteAt(at + 1) << 8; };
    const auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
    if (data.size() < 22 || u16(2) != 1 || u16(4) != 1) return;
    const int64_t offset = u32(18);
    if (offset + 40 > data.size() || u32(offset) != 40) return;
    const int64_t width = static_cast<int32_t>(u32(offset + 4)), height = static_cast<int32_t>(u32(offset + 8)) / 2;
    if (width <= 0 || height <= 0 || u16(offset + 14) != 32 || u32(offset + 16) != 0) return;
    const int64_t row = (width + 31) / 32 * 4;
    const int64_t mask = offset + 40 + width * 4 * height;
    if (mask + row * height > data.size()) return;
    for (int64_t y = 0; y < height; ++y)
        for (int64_t bit = width; bit < row * 8; ++bit) {
            const qsizetype at = static_cast<qsizetype>(mask + y * row + bit / 8);
            data[at] = static_cast<char>(byteAt(at) & ~(0x80u >> (bit % 8)));
        }
}

}  // namespace

void TIcon::SaveToStream(TStream* stream) {
    if (FImage.isNull()) return;
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (FImage.width() > 256 || FImage.height() > 256) {
        // Qt's icon writer shrinks an image to 256 pixels a side; a larger
        // one (read from an icon holding a PNG) goes in whole as a PNG, the
        // size its own header gives.
        // Its pixels alone: the resolution and texts a PNG read brings
        // along would make the same icon other bytes once read back.
        const QImage pixels(FImage.constBits(), FImage.width(), FImage.height(), FImage.bytesPerLine(),
                            FImage.format());
        QByteArray png;
        QBuffer pngBuffer(&png);
        pngBuffer.open(QIODevice::WriteOnly);
        if (!pixels.save(&pngBuffer, "PNG")) throw EInvalidGraphic("Ícone não é válido");
        const auto u16 = [&](uint32_t v) { data.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8)); };
        const auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
        u16(0), u16(1), u16(1);   // an icon file of one image
        u32(0), u16(1), u16(32);  // 256 x 256 or more, 1 plane, 32 bits
        u32(static_cast<uint32_t>(png.size())), u32(22);
        data.append(png);
    } else {
        if (!FImage.save(&buffer, "ICO")) throw EInvalidGraphic("Ícone não é válido");
        ClearIconMaskPadding(data);
    }
    stream->WriteBuffer(data.constData(), data.size());
}

void TIcon::Draw(TCanvas* canvas, const TRect& r) {
    QPainter* p = canvas->GetHandle();
    if (!p || FImage.isNull()) return;
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), FImage);
    p->restore();
}

// ---------------------------------------------------------------------------
// TPicture

namespace {

struct TFileFormat {
    std::string Description;
    TGraphicClass Class;
};

std::map<std::string, TFileFormat>& FileFormats() {
    static std::map<std::string, TFileFormat> formats = [] {
        std::map<std::string, TFileFormat> f;
        f["bmp"] = {"Bitmaps", [] { return static_cast<TGraphic*>(new TBitmap); }};
        f["ico"] = {"Icons", [] { return static_cast<TGraphic*>(new TIcon); }};
        f["jpg"] = {"JPEG Image File", [] { return static_cast<TGraphic*>(new TJPEGImage); }};
        f["jpeg"] = {"JPEG Image File", [] { return static_cast<TGraphic*>(new TJPEGImage); }};
        return f;
    }();
    return formats;
}

std::string ExtensionKey(const std::string& extension) {
    std::string key = LowerCase(extension);
    if (!key.empty() && key[0] == '.') key.erase(0, 1);
    return key;
}

// A new empty picture of the same kind as graphic.
TGraphic* NewOfKind(const TGraphic* graphic) {
    if (TGraphic* fresh = graphic->NewOfSameKind()) return fresh;
    if (dynamic_cast<const TJPEGImage*>(graphic)) return new TJPEGImage;
    if (dynamic_cast<const TBitmap*>(graphic)) return new TBitmap;
    if (dynamic_cast<const TIcon*>(graphic)) return new TIcon;
    for (auto& [ext, format] : FileFormats()) {
        TGraphic* candidate = format.Class();
        if (typeid(*candidate) == typeid(*graphic)) return candidate;
        delete candidate;
    }
    throw EInvalidGraphic("Formato de imagem não registrado");
}

}  // namespace

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  TGraphicClass graphicClass) {
    FileFormats()[ExtensionKey(extension)] = {description, std::move(graphicClass)};
}

void TPicture::UnregisterFileFormat(const std::string& extension) {
    FileFormats().erase(ExtensionKey(extension));
}

bool TPicture::IsFileFormatRegistered(const std::string& extension) {
    return FileFormats().count(ExtensionKey(extension)) > 0;
}

TPicture::~TPicture() { delete FGraphic; }

void TPicture::Changed() {
    if (OnChange) OnChange(this);
}

void TPicture::Replace(TGraphic* graphic) {
    delete FGraphic;
    FGraphic = graphic;
    if (FGraphic) FGraphic->OnChange = [this](TObject*) { Changed(); };
    Changed();
}

void TPicture::SetGraphic(TGraphic* value) {
    if (value == FGraphic) return;
    if (!value) {
        Replace(nullptr);
        return;
    }
    TGraphic* copy = NewOfKind(value);
    try {
        copy->Assign(value);
    } catch (...) {
        delete copy;
        throw;
    }
    Replace(copy);
}

void TPicture::Assign(const TPersistent* source) {
    if (!source) {
        SetGraphic(nullptr);
    } else if (auto* picture = dynamic_cast<const TPicture*>(source)) {
        SetGraphic(picture->FGraphic);
    } else if (auto* graphic = dynamic_cast<const TGraphic*>(source)) {
        SetGraphic(const_cast<TGraphic*>(graphic));
    } else {
        TPersistent::Assign(source);
    }
}

TBitmap* TPicture::GetBitmap() {
    if (auto* bitmap = dynamic_cast<TBitmap*>(FGraphic)) return bitmap;
    Replace(new TBitmap);
    return static_cast<TBitmap*>(FGraphic);
}

void TPicture::LoadFromFile(const std::string& fileName) {
    const std::string ext = ExtensionKey(ExtractFileExt(fileName));
    auto it = FileFormats().find(ext);
    if (it == FileFormats().end())
        throw EInvalidGraphic(Format("Extensão de arquivo de imagem desconhecida (.%s)", ext));
    TGraphic* graphic = it->second.Class();
    try {
        if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) bitmap->MaxPixels = MaxPixels;
        else if (auto* icon = dynamic_cast<TIcon*>(graphic)) icon->MaxPixels = MaxPixels;
        else if (auto* jpeg = dynamic_cast<TJPEGImage*>(graphic)) jpeg->MaxPixels = MaxPixels;
        graphic->LoadFromFile(fileName);
    } catch (...) {
        delete graphic;
        throw;
    }
    Replace(graphic);
}

void TPicture::SaveToFile(const std::string& fileName) {
    if (FGraphic) FGraphic->SaveToFile(fileName);
}
