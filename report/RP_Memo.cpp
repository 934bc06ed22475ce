#include "report/RP_Memo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include "db/DB.h"
#include "report/RP_Pars.h"
#include "report/RP_Report.h"
#include "report/RP_Stream.h"
#include "rtl/Utf8.h"

namespace {

int32_t NearestInt(double v)
{
    return rpNearestInt(v);
}

bool IsVowel(char32_t c)
{
    static const std::u32string vowels = U"ЁАЕИОУЫЭЮЯ";
    return vowels.find(c) != std::u32string::npos;
}

char32_t UpperCyrillic(char32_t c)
{
    if (c >= U'а' && c <= U'я') return c - 0x20;
    if (c == U'ё') return U'Ё';
    if (c >= 'a' && c <= 'z') return c - 0x20;
    return c;
}

std::u32string Decode(const std::string& s)
{
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<uint8_t>(s[i]);
        int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        if (i + n > s.size()) n = 1;
        char32_t c = n == 1 ? b : b & (0x7F >> n);
        for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
        out.push_back(c);
        i += n;
    }
    return out;
}

// Byte length of the first n characters of s.
std::size_t BytesOfChars(const std::string& s, std::size_t start, int n)
{
    std::size_t i = start;
    for (int k = 0; k < n && i < s.size(); ++k) {
        ++i;
        while (i < s.size() && (static_cast<uint8_t>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return i - start;
}

// The end of the character a reader sees at start: the character there
// with the marks, variation selectors, skin tones and tags after it, the
// characters joined to it by U+200D, and the second of a flag's pair of
// regional indicators. A line is never broken inside one.
std::size_t EndOfSign(const std::string& s, std::size_t start)
{
    std::size_t end = start + BytesOfChars(s, start, 1);
    char32_t first = 0;
    if (qv_utf8::DecodeValid(s, start, first) == 0) return end;
    const auto regional = [](char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; };
    bool pairOpen = regional(first);
    while (end < s.size()) {
        char32_t c = 0;
        const std::size_t n = qv_utf8::DecodeValid(s, end, c);
        if (n == 0) break;
        const QChar::Category category = QChar::category(c);
        const bool extends = category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
                             category == QChar::Mark_Enclosing || c == 0x200C || (c >= 0x1F3FB && c <= 0x1F3FF) ||
                             (c >= 0xE0020 && c <= 0xE007F);
        if (extends) {
            end += n;
        } else if (c == 0x200D) {
            end += n;
            // The joiner takes the character after it, a blank or a
            // control aside.
            char32_t joined = 0;
            const std::size_t m = end < s.size() ? qv_utf8::DecodeValid(s, end, joined) : 0;
            if (m == 0 || joined <= 0x20) break;
            end += m;
        } else if (pairOpen && regional(c)) {
            end += n;
            pairOpen = false;
        } else {
            break;
        }
    }
    return end;
}

bool IsBreakCandidate(char c)
{
    return c == ' ' || c == ',' || c == '-' || c == '.';
}

// Bumped whenever the fonts the system offers change, and when the
// application goes: what was measured or shaped before may then come out
// otherwise.
uint64_t gFontGeneration = 0;
bool gWatchingFonts = false;

void ForgetFonts();

uint64_t FontGeneration()
{
    if (!gWatchingFonts && qGuiApp) {
        QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, [] { ++gFontGeneration; });
        // Nothing Qt made is kept past the application.
        qAddPostRoutine(ForgetFonts);
        gWatchingFonts = true;
    }
    return gFontGeneration;
}

// The longest line WrapText measures whole to see whether it fits: at the
// largest font its width stays well inside what the text engine counts in.
constexpr std::size_t MaxWholeLineBytes = 1024;

// The memory an entry holds beyond its text.
std::size_t BytesBeyondText(int32_t)
{
    return sizeof(int32_t);
}

// What texts came to in one font on one device (their widths, or their
// shaped glyphs), so that a text measured or shaped again (a value repeated
// down a column or over the pages, the same page printed again) costs a
// look-up. A text is kept from the second time it is met: one met a first
// time leaves only its hash, so the many texts printed once (a row's
// number, a name) do not crowd out those that repeat. Texts go to a pair of
// places chosen by their hash (a third one there takes the place of the one
// found least lately). Bounded: a few fonts, so many places a font, texts of
// a few hundred bytes, a few megabytes in all (everything kept is forgotten
// when that is reached).
template <class TValue, class TShared = bool>
class TTextCache {
public:
    struct TPlace {
        std::size_t Hash = 0;
        uint64_t Used = 0;   // when last found or kept; 0 while empty
        std::string Text;
        // Made when a text is kept: the many places left empty cost no
        // value each (a shaped text's run holds memory of its own).
        std::optional<TValue> Value;
    };
    struct TFontTexts {
        QFont Font;
        const QPaintDevice* Device = nullptr;
        int DpiX = 0, DpiY = 0;
        Qt::LayoutDirection Direction = Qt::LeftToRight;
        // What every text of the font shares (figures of the font itself).
        std::optional<TShared> Shared;
        std::vector<TPlace> Places;       // Sets pairs, made when a first text is kept
        // The hash of each place's text (0 while empty), beside the places:
        // a text not kept is told from this small array alone, without
        // reaching into the places.
        std::vector<std::size_t> PlaceHashes;
        std::vector<std::size_t> Seen;    // hashes of texts met once, by their hash
        uint64_t Clock = 0;

        const TValue* Find(const std::string& text, std::size_t hash)
        {
            if (Places.empty()) return nullptr;
            const std::size_t first = (hash & (Sets - 1)) * 2;
            const std::size_t* hashes = &PlaceHashes[first];
            if (hashes[0] != hash && hashes[1] != hash) return nullptr;
            TPlace* pair = &Places[first];
            for (int k = 0; k < 2; ++k)
                if (pair[k].Used && pair[k].Hash == hash && pair[k].Text == text) {
                    pair[k].Used = ++Clock;
                    return &*pair[k].Value;
                }
            return nullptr;
        }
    };

    TFontTexts& For(const QFont& font, const QPaintDevice* device, Qt::LayoutDirection direction)
    {
        const uint64_t generation = FontGeneration();
        if (generation != FGeneration) {
            Clear();
            FGeneration = generation;
        }
        const int dpiX = device ? device->logicalDpiX() : 0, dpiY = device ? device->logicalDpiY() : 0;
        for (auto& f : FFonts)
            if (f.Device == device && f.DpiX == dpiX && f.DpiY == dpiY && f.Direction == direction && f.Font == font)
                return f;
        if (FFonts.size() >= MaxFonts) Clear();
        FFonts.emplace_back();
        TFontTexts& f = FFonts.back();
        f.Font = font;
        f.Device = device;
        f.DpiX = dpiX;
        f.DpiY = dpiY;
        f.Direction = direction;
        return f;
    }

    // Keeps what text came to in f when text was met there before.
    void Offer(TFontTexts& f, const std::string& text, std::size_t hash, const TValue& value)
    {
        if (text.size() > MaxTextBytes) return;
        if (f.Seen.empty()) f.Seen.assign(SeenCount, 0);
        std::size_t& seen = f.Seen[(hash >> 12) & (SeenCount - 1)];
        if (seen != hash) {
            seen = hash;
            return;
        }
        const std::size_t bytes = text.size() + BytesBeyondText(value);
        if (FBytes + bytes > MaxBytes) {
            for (TFontTexts& other : FFonts) {
                other.Places = {};
                other.PlaceHashes = {};
            }
            FBytes = 0;
        }
        if (f.Places.empty()) {
            f.Places.resize(Sets * 2);
            f.PlaceHashes.assign(Sets * 2, 0);
        }
        const std::size_t first = (hash & (Sets - 1)) * 2;
        TPlace* pair = &f.Places[first];
        const int k = pair[0].Used <= pair[1].Used ? 0 : 1;
        TPlace& place = pair[k];
        if (place.Used) FBytes -= std::min(FBytes, place.Text.size() + BytesBeyondText(*place.Value));
        f.PlaceHashes[first + static_cast<std::size_t>(k)] = hash;
        place.Hash = hash;
        place.Used = ++f.Clock;
        place.Text = text;
        place.Value = value;
        FBytes += bytes;
    }

    void Clear()
    {
        FFonts.clear();
        FBytes = 0;
    }

private:
    static constexpr std::size_t MaxFonts = 8, Sets = 4096, SeenCount = 16384, MaxTextBytes = 256,
                                 MaxBytes = 8u << 20;
    std::vector<TFontTexts> FFonts;
    std::size_t FBytes = 0;   // held by the texts kept in every font
    uint64_t FGeneration = 0;
};

// What pairs of characters come to in a font on a device (the reference
// canvas, a PDF page), so that the width of a text of them, and where its
// glyphs go, are put together without shaping it. Shaping a text
// of Latin letters, digits and signs gives each character its glyph's
// advance, changed by its kerning with the next character alone; Qt adds
// these up in 1/64 pixel and rounds the sum. So a text's width is the sum,
// over its characters, of the advance of each one before the next (the
// pair's width less the next one's own) and of the last one's own width,
// each learnt once from Qt's shaping of the pair. A pair not shaped as the
// two characters' own glyphs (a ligature, a substitution) is never put
// together, and a font whose first texts, measured whole as well, do not all
// come out as put together is measured whole from then on.
struct TPairWidths {
    // Characters below this one, their rows made as a character is met
    // first in a pair: under a megabyte a font (about a hundred kilobytes
    // for the letters of one language).
    static constexpr char32_t Chars = 0x250;
    static constexpr int16_t Unknown = INT16_MIN, Unusable = INT16_MIN + 1;
    // Texts of a font measured whole as well as put together.
    static constexpr int Checks = 64;

    std::optional<QFontMetricsF> Metrics;
    std::vector<std::vector<int16_t>> Rows;   // Rows[a][b]: a's advance before b
    std::vector<int16_t> Alone;               // a character's width in a text of its own
    std::vector<quint32> Glyph;               // its glyph there
    std::vector<QRectF> Box;                  // the box of that glyph's ink
    // The font of the glyphs: a character shaped in another one (a font
    // that lacks it) is not taken.
    std::optional<QRawFont> Raw;
    int Checked = 0;
    bool Usable = true;

    // Characters of the Latin range that are shaped a glyph each: the
    // controls and the soft hyphen (drawn only where a line breaks) are not.
    static bool Takes(char32_t c) { return c < Chars && (c >= 0xA0 ? c != 0xAD : c >= 0x20 && c < 0x7F); }

    // 1/64 pixel of a width, where it fits the table.
    static bool Units(double width, int16_t& units)
    {
        const double v = width * 64;
        if (!(std::abs(v) < 30000) || v != std::floor(v)) return false;
        units = static_cast<int16_t>(v);
        return true;
    }

    std::vector<quint32> Glyphs(const QString& text, const QFont& font, const QPaintDevice* device)
    {
        QTextLayout layout(text, font, const_cast<QPaintDevice*>(device));
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        std::vector<quint32> glyphs;
        if (!line.isValid()) return glyphs;
        for (const QGlyphRun& run : line.glyphRuns()) {
            if (!Raw) Raw = run.rawFont();
            // A glyph of another font is told by no glyph at all.
            if (!(run.rawFont() == *Raw)) return {};
            for (const quint32 g : run.glyphIndexes()) glyphs.push_back(g);
        }
        return glyphs;
    }

    int16_t LearnAlone(char32_t c, const QFont& font, const QPaintDevice* device)
    {
        const QString text(QChar(static_cast<char16_t>(c)));
        const std::vector<quint32> glyphs = Glyphs(text, font, device);
        int16_t units = Unusable;
        if (glyphs.size() != 1 || !Units(Metrics->horizontalAdvance(text), units)) {
            units = Unusable;
        } else {
            Glyph[c] = glyphs.front();
            Box[c] = Raw->boundingRect(glyphs.front());
        }
        Alone[c] = units;
        return units;
    }

    int16_t LearnPair(char32_t a, char32_t b, const QFont& font, const QPaintDevice* device)
    {
        int16_t& slot = Rows[a][b];
        slot = Unusable;
        const int16_t ownA = Alone[a] == Unknown ? LearnAlone(a, font, device) : Alone[a];
        const int16_t ownB = Alone[b] == Unknown ? LearnAlone(b, font, device) : Alone[b];
        if (ownA == Unusable || ownB == Unusable) return slot;
        const QChar pair[2] = {QChar(static_cast<char16_t>(a)), QChar(static_cast<char16_t>(b))};
        const QString text(pair, 2);
        const std::vector<quint32> glyphs = Glyphs(text, font, device);
        int16_t units = 0;
        if (glyphs.size() == 2 && glyphs[0] == Glyph[a] && glyphs[1] == Glyph[b] &&
            Units(Metrics->horizontalAdvance(text), units) && std::abs(units - ownB) < 30000)
            slot = static_cast<int16_t>(units - ownB);
        return slot;
    }

    // Hands each character of text and its advance there (1/64 pixel) to
    // each, in order; false where the text cannot be put together.
    template <class TEach>
    bool Advances(const std::string& text, const QFont& font, const QPaintDevice* device, TEach&& each)
    {
        if (!Usable) return false;
        if (!Metrics) {
            Metrics.emplace(font, const_cast<QPaintDevice*>(device));
            Alone.assign(Chars, Unknown);
            Glyph.assign(Chars, 0);
            Box.assign(Chars, QRectF());
            Rows.resize(Chars);
        }
        const auto* p = reinterpret_cast<const uint8_t*>(text.data());
        const uint8_t* const end = p + text.size();
        // The characters of the Latin range are one or two bytes.
        const auto next = [&](char32_t& c) {
            const uint8_t b = *p++;
            if (b < 0x80) {
                c = b;
                return true;
            }
            if (b < 0xC2 || b > 0xC9 || p == end || (*p & 0xC0) != 0x80) return false;
            c = static_cast<char32_t>((b & 0x1F) << 6 | (*p++ & 0x3F));
            return true;
        };
        if (p == end) return true;
        char32_t a = 0;
        if (!next(a) || !Takes(a)) return false;
        while (p != end) {
            char32_t b = 0;
            if (!next(b) || !Takes(b)) return false;
            if (Rows[a].empty()) Rows[a].assign(Chars, Unknown);
            int16_t units = Rows[a][b];
            if (units == Unknown) units = LearnPair(a, b, font, device);
            if (units == Unusable) return false;
            each(a, units);
            a = b;
        }
        int16_t last = Alone[a];
        if (last == Unknown) last = LearnAlone(a, font, device);
        if (last == Unusable) return false;
        each(a, last);
        return true;
    }

    // The width of text as QFontMetrics gives it, where it can be put together.
    std::optional<int32_t> Width(const std::string& text, const QFont& font, const QPaintDevice* device)
    {
        int64_t sum = 0;
        if (!Advances(text, font, device, [&sum](char32_t, int16_t units) { sum += units; })) return std::nullopt;
        // Rounded as Qt rounds its fixed-point widths.
        if (sum < 0) return std::nullopt;
        const auto width = static_cast<int32_t>((sum + 32) >> 6);
        if (Checked < Checks) {
            ++Checked;
            QFontMetrics whole(font, const_cast<QPaintDevice*>(device));
            if (whole.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) != width) {
                Usable = false;
                return std::nullopt;
            }
        }
        return width;
    }
};

// Widths of texts on the reference canvas.
TTextCache<int32_t, TPairWidths> gRefWidths;

// A text shaped for a PDF page: its one run of glyphs (at the line's
// origin), its width rounded, where its base line lies below the line's
// top, and the box of each glyph's ink; nothing drawable where the text
// did not come out as one glyph a character.
struct TShapedText {
    bool Drawable = false;
    QGlyphRun Run;
    int32_t Width = 0;
    double Baseline = 0;
    QList<QRectF> Boxes;
};
std::size_t BytesBeyondText(const TShapedText& shaped)
{
    const auto glyphs = static_cast<std::size_t>(shaped.Boxes.size());
    return sizeof(TShapedText) + glyphs * (sizeof(quint32) + sizeof(QPointF) + sizeof(QRectF));
}
// Of the font on the device: its ascent and the unit of its letter spacing.
struct TShapedFont {
    int Ascent = 0;
    double SpacingUnit = 0;
    // What its pairs of characters come to, for texts put together.
    TPairWidths Pairs;
};
TTextCache<TShapedText, TShapedFont> gShaped;

void ForgetFonts()
{
    gRefWidths.Clear();
    gShaped.Clear();
    gWatchingFonts = false;
    ++gFontGeneration;
}

}  // namespace

std::string rpMakeLayoutLine(const std::string& text, bool endsParagraph, int width)
{
    std::string line = text;
    if (endsParagraph) line.push_back(rpEndOfParagraph);
    line.push_back(static_cast<char>((width >> 8) & 0xFF));
    line.push_back(static_cast<char>(width & 0xFF));
    return line;
}

bool rpSplitLayoutLine(const std::string& line, std::string& text, bool& endsParagraph, int& width)
{
    if (line.size() < 2) return false;
    width = (static_cast<uint8_t>(line[line.size() - 2]) << 8) | static_cast<uint8_t>(line.back());
    text = line.substr(0, line.size() - 2);
    endsParagraph = !text.empty() && text.back() == rpEndOfParagraph;
    if (endsParagraph) text.pop_back();
    return true;
}

std::string rpExpandLine(const std::string& line)
{
    if (!rpLanguage.ExpandVariable) return line;
    // Each bracketed expression gives way to its value, which is not looked
    // at again: the text after it is searched from where the expression ended.
    std::string s;
    std::size_t from = 0;
    while (from < line.size()) {
        std::size_t i = from, j = 0;
        const std::string expr = ExtractBracketed(line, i, j);
        if (i >= line.size()) break;
        s.append(line, from, i - from);
        s += rpLanguage.ExpandVariable(expr);
        from = j < line.size() ? j + 1 : line.size();
    }
    if (from < line.size()) s.append(line, from, std::string::npos);
    return s;
}

std::vector<int> rpHyphenate(const std::string& word)
{
    std::u32string w = Decode(word);
    for (auto& c : w) c = UpperCyrillic(c);
    std::vector<int> breaks;
    const int n = static_cast<int>(w.size());
    if (n <= 4) return breaks;
    auto at = [&](int pos) { return w[pos - 1]; };   // 1-based
    for (int i = 2; i <= n - 2; ++i) {
        bool allowed;
        if (IsVowel(at(i)))
            allowed = IsVowel(at(i + 1)) || IsVowel(at(i + 2));
        else
            allowed = !IsVowel(at(i + 1)) && at(i + 1) != U'Ъ' && at(i + 1) != U'Ь' && IsVowel(at(i + 2));
        if (allowed) breaks.push_back(i);
    }
    return breaks;
}

TrpMemoView::TrpMemoView() : Font(new TFont), FSavedFont(new TFont)
{
    Typ = otMemo;
    BaseName = "Memo";
    Flags = flStretched | flWordWrap;
    Font->SetName("Arial");
    Font->SetSize(10);
    Font->SetColor(clBlack);
    Font->SetCharset(rpDefaultCharset);
}

TrpMemoView::~TrpMemoView()
{
    delete Font;
    delete FSavedFont;
}

void TrpMemoView::ResetForRecord()
{
    ResetViewForRecord();
    ActualHeight = 0;
    DrawMode = 0;
    StopAtBottom = false;
    Exporting = false;
    LineHeight = 0;
    LinesDrawn = 0;
    HighlightStyle = 2;
    HighlightFontColor = clBlack;
    HighlightFillColor = clWhite;
    HighlightCondition.clear();
    LineSpacing = 2;
    CharacterSpacing = 0;
    FTextHeight = 0;
    FFirstLine = 0;
    FBareLines = false;
    ShownTextCurrent = false;
    FSavedFill = clNone;
    // A record with no font name keeps the font's; a new memo's is Arial.
    static const std::string arial = "Arial";
    Font->SetName(arial);
    // What the record does not set of the font.
    if (Font->GetPitch() != TFontPitch::fpDefault) Font->SetPitch(TFontPitch::fpDefault);
    if (Font->GetOrientation() != 0) Font->SetOrientation(0);
    Font->PixelsPerInch = 96;
}

void TrpMemoView::Assign(const TrpView* from)
{
    TrpView::Assign(from);
    if (auto* m = dynamic_cast<const TrpMemoView*>(from)) {
        Font->Assign(m->Font);
        Adjust = m->Adjust;
        HighlightStyle = m->HighlightStyle;
        HighlightFontColor = m->HighlightFontColor;
        HighlightFillColor = m->HighlightFillColor;
        HighlightCondition = m->HighlightCondition;
        LineSpacing = m->LineSpacing;
    }
}

void TrpMemoView::LoadFromStream(TStream* stream)
{
    TrpView::LoadFromStream(stream);
    Font->SetName(rpReadStreamString(stream));
    Font->SetSize(rpReadIntInRange(stream, -rpMaxFontSize, rpMaxFontSize));
    Font->SetStyle(rpFontStyleFromInt(rpReadWord(stream)));
    Font->SetColor(rpReadInt(stream));
    Adjust = rpReadInt(stream);
    const uint16_t charset = rpReadWord(stream);
    Font->SetCharset(rpStreamVersion < rpCurrentStreamVersion ? rpDefaultCharset : static_cast<uint8_t>(charset));
    if (!IsPrepared) {
        HighlightStyle = rpReadWord(stream);
        HighlightFontColor = rpReadInt(stream);
        HighlightFillColor = rpReadInt(stream);
        HighlightCondition = rpReadStreamString(stream);
    }
    if (rpStreamVersion == 21) Flags |= flWordWrap;
}

void TrpMemoView::SaveToStream(TStream* stream)
{
    TrpView::SaveToStream(stream);
    rpWriteString(stream, Font->GetName());
    // A size a script set beyond what the reader takes, as the largest.
    rpWriteInt(stream, std::clamp(Font->GetSize(), -rpMaxFontSize, rpMaxFontSize));
    rpWriteWord(stream, rpFontStyleToInt(Font->GetStyle()));
    rpWriteInt(stream, Font->GetColor());
    rpWriteInt(stream, Adjust);
    rpWriteWord(stream, Font->GetCharset());
    if (!IsPrepared) {
        rpWriteWord(stream, HighlightStyle);
        rpWriteInt(stream, HighlightFontColor);
        rpWriteInt(stream, HighlightFillColor);
        rpWriteString(stream, HighlightCondition);
    }
}

void TrpMemoView::GetBlob(TField* field)
{
    Memo1->SetText(field ? field->GetAsString() : std::string());
}

void TrpMemoView::ExpandMemo()
{
    Memo1->BeginUpdate();
    Memo1->Clear();
    for (int i = 0; i < Memo->GetCount(); ++i) {
        const std::string line = Memo->Get(i);
        if (line.empty()) {
            Memo1->Add(line);
            continue;
        }
        // A value with line breaks becomes several lines.
        TStringList parts;
        parts.SetText(rpExpandLine(line));
        if (parts.GetCount() == 0) Memo1->Add("");
        Memo1->AddStrings(&parts);
    }
    Memo1->EndUpdate();
}

void TrpMemoView::ComputeText()
{
    const bool hasHandler = rpCurReport && rpCurReport->OnEnterRect;
    const bool blob = BlobDataSet && !BlobFieldName.empty();
    if (DrawMode == 0 && (hasHandler || blob)) {
        Memo1->Assign(Memo);
        const std::string before = Memo1->GetText();
        EnterRect();
        if (Memo1->GetText() == before) ExpandMemo();
    } else if (DrawMode != 2 && DrawMode != 3) {
        ExpandMemo();
    }
}

void TrpMemoView::ApplyHighlight()
{
    FSavedFont->Assign(Font);
    FSavedFill = FillColor;
    if (HighlightCondition.empty() || !rpLanguage.Calc) return;
    const Variant v = rpLanguage.Calc(HighlightCondition);
    bool on = false;
    try {
        on = v.ToDouble() != 0;
    } catch (const Exception&) {
        on = !VarToStr(v).empty();
    }
    if (!on) return;
    Font->SetStyle(rpFontStyleFromInt(HighlightStyle));
    Font->SetColor(HighlightFontColor);
    FillColor = HighlightFillColor;
}

void TrpMemoView::PrepareRefFont(TCanvas* c) const
{
    c->GetFont()->Assign(Font);
    c->GetFont()->PixelsPerInch = 96;
    c->GetFont()->SetHeight(-NearestInt(Font->GetSize() * 96.0 / 72.0));
}

int32_t TrpMemoView::WrapText()
{
    FFirstLine = 0;
    // An export hands each line over at its place only: without word wrap
    // every line ends its paragraph, so a line put at the left edge (left or
    // justified) takes its place from no width. The lines then stay as they
    // are, for DrawText to take bare.
    if (TakesBareLines()) return TakeBareLines(gapy);
    TCanvas* c = rpRefCanvas();
    PrepareRefFont(c);
    // The reference canvas keeps this font while the memo is laid out: its
    // metrics are taken once, not for every width.
    QPainter* painter = c->GetHandle();
    std::optional<QFontMetrics> metrics;
    TTextCache<int32_t, TPairWidths>::TFontTexts* widths = nullptr;
    if (painter && painter->device()) {
        metrics.emplace(painter->font(), painter->device());
        widths = &gRefWidths.For(painter->font(), painter->device(), Qt::LeftToRight);
    }
    const auto textWidth = [&](const std::string& text) -> int32_t {
        if (!metrics) return c->TextWidth(text);
        if (!widths->Shared) widths->Shared.emplace();
        if (const std::optional<int32_t> width = widths->Shared->Width(text, widths->Font, widths->Device))
            return *width;
        const std::size_t hash = std::hash<std::string>{}(text);
        if (const int32_t* known = widths->Find(text, hash)) return *known;
        const int32_t width =
            metrics->horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        gRefWidths.Offer(*widths, text, hash, width);
        return width;
    };
    const int32_t pixelHeight = -c->GetFont()->GetHeight();
    const int32_t step = LineSpacing + pixelHeight;
    const bool turned = Adjust & 4;
    const int32_t maxWidth = turned ? Height - 2 * gapy : Width - 2 * gapx;
    // The laid-out lines, put in place of the text's once made: a text of
    // megabytes is held once as text and once as lines, not twice as lines.
    auto out = std::make_unique<TStringList>();
    auto putLine = [&](const std::string& text, bool endsParagraph) {
        out->Add(rpMakeLayoutLine(text, endsParagraph, textWidth(text)));
    };
    for (int li = 0; li < Memo1->GetCount(); ++li) {
        const std::string& s = Memo1->Line(li);
        if (!(Flags & flWordWrap)) {
            putLine(s, true);
            continue;
        }
        const bool hasBreaks = s.find_first_of("\r\n") != std::string::npos;
        // A long line is not measured whole: its width can pass what the
        // text engine counts in (a text of megabytes came back narrower than
        // the line, even below zero, and stayed one line cut at the edge);
        // the windows below measure it a line's width at a time.
        if (!hasBreaks && s.size() <= MaxWholeLineBytes) {
            // A line that fits is kept with the width it was measured at.
            const int32_t width = textWidth(s);
            if (width <= maxWidth || Decode(s).size() <= 1) {
                out->Add(rpMakeLayoutLine(s, true, width));
                continue;
            }
        }
        // Each piece up to a line break: the first character, not a blank,
        // whose text from the line's start (itself included) is wider than
        // the line ends the line. A text grows no narrower as characters are
        // added, so that character is found by halving, from a few widths
        // instead of one for every character, among the characters of a
        // window from the line's start that doubles until it holds one too
        // wide: a long paragraph costs the widths of its lines, not of all
        // the text after each of them.
        const auto widthOf = [&](std::size_t from, std::size_t to) { return textWidth(s.substr(from, to - from)); };
        const auto endOf = [&](std::size_t p) { return EndOfSign(s, p); };
        std::vector<std::size_t> starts;   // of the characters from start, as far as looked at
        std::size_t start = 0, stop = 0;
        while (start < s.size()) {
            if (start >= stop) {
                stop = s.find_first_of("\r\n", start);
                if (stop == std::string::npos) stop = s.size();
            }
            starts.clear();
            std::size_t seen = start;   // the end of the characters in starts
            const auto lookAt = [&](std::size_t count) {
                while (starts.size() < count && seen < stop) {
                    starts.push_back(seen);
                    seen = endOf(seen);
                }
            };
            int32_t whole = -1;   // measured once the window reaches stop
            bool tooWide = false;
            std::size_t lo = 0, hi = 0;
            for (std::size_t window = 64;; window *= 2) {
                lookAt(window);
                if (seen >= stop) {
                    whole = start < stop ? widthOf(start, stop) : 0;
                    tooWide = whole > maxWidth;
                    hi = starts.empty() ? 0 : starts.size() - 1;
                    break;
                }
                if (widthOf(start, seen) > maxWidth) {
                    tooWide = true;
                    hi = starts.size() - 1;
                    break;
                }
                lo = starts.size();   // every character so far fits
            }
            std::size_t i = std::string::npos, next = stop;
            if (tooWide) {
                while (lo < hi) {
                    const std::size_t mid = lo + (hi - lo) / 2;
                    if (widthOf(start, endOf(starts[mid])) > maxWidth) hi = mid;
                    else lo = mid + 1;
                }
                for (;; ++lo) {
                    if (lo >= starts.size()) lookAt(lo + 1);
                    if (lo >= starts.size() || s[starts[lo]] != ' ') break;
                }
                if (lo < starts.size()) {
                    i = starts[lo];
                    next = endOf(i);
                } else if (whole < 0) {
                    whole = widthOf(start, stop);   // blanks to the end of the piece
                }
            }
            if (i == std::string::npos) {
                // The piece fits: it ends its paragraph.
                out->Add(rpMakeLayoutLine(s.substr(start, stop - start), true, whole));
                start = stop;
                while (start < s.size() && (s[start] == '\r' || s[start] == '\n')) ++start;
                continue;
            }
            // The last place before i where the line may break.
            std::size_t candidate = std::string::npos;
            for (std::size_t p = start; p < i; ++p)
                if (IsBreakCandidate(s[p]) && EndOfSign(s, p) == p + 1) candidate = p;
            bool done = false;
            if (Flags & flWordBreak) {
                // Try to break the word after the last candidate at a syllable.
                const std::size_t ws = candidate == std::string::npos ? start : candidate + 1;
                // A syllable break within the characters before i may fit,
                // one at or past i cannot. The rules look at the two
                // characters after a break, and find none in a word of
                // fewer than five, so the word is taken as far as that.
                int before = 0;
                for (std::size_t p = ws; p < i; p += BytesOfChars(s, p, 1)) ++before;
                const std::size_t limit = ws + BytesOfChars(s, ws, std::max(before + 2, 5));
                std::size_t we = ws;
                while (we < limit && !IsBreakCandidate(s[we]) && s[we] != '\r' && s[we] != '\n') ++we;
                const std::string word = s.substr(ws, we - ws);
                std::size_t best = 0;
                for (int b : rpHyphenate(word)) {
                    const std::size_t len = BytesOfChars(word, 0, b);
                    if (textWidth(s.substr(start, ws - start) + word.substr(0, len) + "-") <= maxWidth)
                        best = len;
                }
                if (best > 0) {
                    putLine(s.substr(start, ws - start) + word.substr(0, best) + "-", false);
                    start = ws + best;
                    done = true;
                }
            }
            if (!done && candidate != std::string::npos) {
                putLine(s.substr(start, s[candidate] == ' ' ? candidate - start : candidate + 1 - start), false);
                start = candidate + 1;
                done = true;
            }
            if (!done) {
                // A word wider than the line: break it before the character
                // that no longer fits (keeping at least one character).
                const std::size_t cut = i > start ? i : next;
                putLine(s.substr(start, cut - start), false);
                start = cut;
            }
        }
    }
    delete std::exchange(Memo1, out.release());
    LineHeight = step;
    FTextHeight = 2 * gapy + Memo1->GetCount() * step;
    return FTextHeight;
}

bool TrpMemoView::TakesBareLines() const
{
    const int align = Adjust & 3;
    return Exporting && !(Flags & flWordWrap) && align != 1 && align != 2;
}

int32_t TrpMemoView::TakeBareLines(int32_t gapY)
{
    FBareLines = true;
    LineHeight = LineSpacing + NearestInt(Font->GetSize() * 96.0 / 72.0);
    FTextHeight = 2 * gapY + Memo1->GetCount() * LineHeight;
    return FTextHeight;
}

int32_t TrpMemoView::CalcWidth(const TStrings* lines)
{
    TCanvas* c = rpRefCanvas();
    PrepareRefFont(c);
    // A long line is measured a piece at a time (whole, its width can pass
    // what the text engine counts in and come back below zero), and no
    // memo is wider than a report object may be.
    int64_t widest = 0;
    for (int i = 0; i < lines->GetCount() && widest < rpMaxCoordinate; ++i) {
        const std::string line = lines->Get(i);
        int64_t width = 0;
        for (std::size_t at = 0; at < line.size() && width < rpMaxCoordinate;) {
            std::size_t end = std::min(line.size(), at + MaxWholeLineBytes);
            // A piece ends before a character's continuation bytes.
            while (end < line.size() && end > at + 1 && (static_cast<uint8_t>(line[end]) & 0xC0) == 0x80) --end;
            width += c->TextWidth(line.substr(at, end - at));
            at = end;
        }
        widest = std::max(widest, width);
    }
    return static_cast<int32_t>(std::min<int64_t>(widest, rpMaxCoordinate)) + NearestInt(2 * FrameWidth) + 2;
}

int32_t TrpMemoView::CalcHeight()
{
    DrawMode = 2;
    AttachCanvas(rpRefCanvas());
    if (rpLanguage.RunScript) rpLanguage.RunScript(Script);
    if (!Visible) return 0;
    DrawMode = 0;
    ComputeText();
    DrawMode = 2;
    ApplyHighlight();
    if ((Flags & flAutoSize) && Memo1->GetCount() > 0 && rpDocMode == dmPrinting) Width = CalcWidth(Memo1);
    ScaleCoordinates();
    int32_t h = 0;
    if (Memo1->GetCount() > 0) h = WrapText();
    RestoreCoordinates();
    Font->Assign(FSavedFont);
    FillColor = FSavedFill;
    return h;
}

int TrpMemoView::CountFittingLines() const
{
    const int32_t clipBottom = DRect.Bottom - 1;
    int32_t y = Top + gapy;
    int n = 0;
    for (; n < Memo1->GetCount() - FFirstLine; ++n) {
        if (clipBottom < y + LineHeight) break;
        y += LineHeight;
    }
    return n;
}

void TrpMemoView::Print(TStream* stream)
{
    AttachCanvas(rpRefCanvas());
    StopAtBottom = true;
    if (DrawMode != 3) FFirstLine = 0;
    if (DrawMode == 0 && rpLanguage.RunScript) rpLanguage.RunScript(Script);
    ComputeText();
    if (Visible) {
        ApplyHighlight();
        if (DrawMode == 3) {
            // The piece that fits goes out; the lines after it stay for the
            // next piece, where they are, so that a memo of many lines costs
            // each piece its own lines only.
            ScaleCoordinates();
            const int fitting = CountFittingLines();
            RestoreCoordinates();
            TStringList piece;
            bool hasMark = false;
            for (int i = FFirstLine; i < FFirstLine + fitting; ++i) {
                piece.Add(Memo1->Line(i));
                hasMark = hasMark || Memo1->Line(i).find(rpEndOfParagraph) != std::string::npos;
            }
            if (!hasMark) piece.Add(std::string(1, rpEndOfParagraph));
            TStringList* all = Memo1;
            Memo1 = &piece;
            try {
                WriteTypeHeader(stream);
                SaveToStream(stream);
            } catch (...) {
                Memo1 = all;
                throw;
            }
            Memo1 = all;
            FFirstLine += fitting;
        } else {
            WriteTypeHeader(stream);
            SaveToStream(stream);
        }
        Font->Assign(FSavedFont);
        FillColor = FSavedFill;
    }
    DrawMode = 0;
}

namespace {

// Characters that are shaped one glyph each, left to right, without marks
// joining them: the Latin, Greek and Cyrillic letters, digits and signs.
bool OneGlyphEach(const QString& text)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        const bool plain = (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u < 0x0300) || (u >= 0x0370 && u < 0x0483) ||
                           (u >= 0x048A && u < 0x0530);
        if (!plain) return false;
    }
    return true;
}

// A text shaped whole on a page; false for a text that is
// not taken there at all (empty, or of characters not shaped a glyph each).
bool ShapeWhole(const std::string& text, const QFont& font, QPaintDevice* device, Qt::LayoutDirection direction,
                TShapedText& made)
{
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (s.isEmpty() || !OneGlyphEach(s)) return false;
    QTextLayout layout(s, font, device);
    // Its glyphs are kept past the layout, or reading them shapes again.
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return false;
    const QList<QGlyphRun> runs = line.glyphRuns();
    if (runs.size() == 1 && runs.front().glyphIndexes().size() == s.size()) {
        made.Drawable = true;
        made.Run = runs.front();
        made.Width = qRound(line.horizontalAdvance());
        made.Baseline = line.y() + line.ascent();
        const QRawFont glyphFont = made.Run.rawFont();
        const QList<quint32> glyphs = made.Run.glyphIndexes();
        made.Boxes.reserve(glyphs.size());
        for (const quint32 glyph : glyphs) made.Boxes.push_back(glyphFont.boundingRect(glyph));
    }
    return true;
}

// A text shaped from what its pairs of characters come to (see
// TPairWidths): each glyph stands where the advances before it end, on the
// base line. Not for a text that ends in a blank, whose line's width leaves
// it out.
bool PutTogether(TPairWidths& pairs, const std::string& text, const QFont& font, const QPaintDevice* device,
                 TShapedText& made)
{
    if (text.empty() || text.back() == ' ' || (text.size() >= 2 && text.compare(text.size() - 2, 2, "\xC2\xA0") == 0))
        return false;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(static_cast<qsizetype>(text.size()));
    positions.reserve(static_cast<qsizetype>(text.size()));
    made.Boxes.reserve(static_cast<qsizetype>(text.size()));
    int64_t x = 0;
    const bool taken = pairs.Advances(text, font, device, [&](char32_t c, int16_t units) {
        glyphs.push_back(pairs.Glyph[c]);
        positions.push_back(QPointF(static_cast<double>(x) / 64, 0));
        made.Boxes.push_back(pairs.Box[c]);
        x += units;
    });
    if (!taken || glyphs.isEmpty() || x < 0) {
        made.Boxes.clear();
        return false;
    }
    made.Drawable = true;
    made.Run.setRawFont(*pairs.Raw);
    made.Run.setGlyphIndexes(glyphs);
    made.Run.setPositions(positions);
    made.Width = qRound(static_cast<double>(x) / 64);
    made.Baseline = 0;
    return true;
}

// Whether a text put together draws as the same text shaped whole.
bool SameRun(const TShapedText& together, const TShapedText& whole)
{
    if (!whole.Drawable || whole.Width != together.Width || whole.Boxes != together.Boxes ||
        whole.Run.flags() != together.Run.flags() || !(whole.Run.rawFont() == together.Run.rawFont()) ||
        whole.Run.glyphIndexes() != together.Run.glyphIndexes())
        return false;
    const QList<QPointF> a = together.Run.positions(), b = whole.Run.positions();
    if (a.size() != b.size()) return false;
    for (qsizetype k = 0; k < a.size(); ++k)
        if (a[k].x() != b[k].x() || b[k].y() != whole.Baseline) return false;
    return true;
}

// rpDrawFittedLine on a PDF page, for a line that needs no smaller font: the
// line is shaped once, its glyphs give its width and are then drawn where the
// canvas's spaced text puts them (the spacing goes to the font in 1/64 of a
// unit, cut toward zero, and follows every character). False, drawing
// nothing, where the canvas draws otherwise: another device, a turned or
// scaled page, a filled background, a decorated or spaced font, or text
// that is not shaped one glyph per character.
bool DrawFittedGlyphs(TCanvas* c, const TRect& clip, int32_t x, int32_t y, const std::string& text, int32_t e)
{
    if (c->GetBrush()->GetStyle() != TBrushStyle::bsClear || c->GetFont()->GetOrientation() != 0) return false;
    QPainter* p = c->GetHandle();
    if (!p || !p->paintEngine() || p->paintEngine()->type() != QPaintEngine::Pdf) return false;
    // The characters taken here all run left to right, unless the painter
    // is told otherwise.
    if (p->transform().type() > QTransform::TxTranslate || p->layoutDirection() == Qt::RightToLeft) return false;
    if (const TDeviceContextState* state = DeviceContextState(p, false))
        if (state->Path != TDeviceContextState::TPath::None) return false;
    const QFont font = p->font();
    if (font.letterSpacing() != 0 || font.wordSpacing() != 0 || font.underline() || font.overline() ||
        font.strikeOut())
        return false;
    QPaintDevice* device = p->device();
    auto& shaped = gShaped.For(font, device, p->layoutDirection());
    if (!shaped.Shared) {
        shaped.Shared.emplace();
        shaped.Shared->Ascent = QFontMetrics(font, device).ascent();
        shaped.Shared->SpacingUnit = LetterSpacingUnit(font, device);
    }
    // Only a text taken before is known: it has one glyph a character.
    const std::size_t hash = std::hash<std::string>{}(text);
    const TShapedText* known = shaped.Find(text, hash);
    // Made only for a text not known: an empty run already holds memory.
    std::optional<TShapedText> shapedNow;
    if (!known) {
        TShapedText& made = shapedNow.emplace();
        TPairWidths& pairs = shaped.Shared->Pairs;
        const bool together = PutTogether(pairs, text, font, device, made);
        if (!together || pairs.Checked < TPairWidths::Checks) {
            TShapedText whole;
            if (!ShapeWhole(text, font, device, p->layoutDirection(), whole)) return false;
            if (together) {
                ++pairs.Checked;
                if (!SameRun(made, whole)) pairs.Usable = false;
            }
            made = std::move(whole);
        }
        gShaped.Offer(shaped, text, hash, made);
        known = &made;
    }
    if (!known->Drawable) return false;
    const int32_t tw = known->Width;
    if (tw > e) return false;
    const qsizetype chars = known->Boxes.size();
    double step = 0;
    if (tw != e && chars >= 2) {
        const double unit = shaped.Shared->SpacingUnit;
        const double spacing = static_cast<double>(e - tw) / static_cast<double>(chars - 1);
        step = unit > 0 ? static_cast<int>(spacing / unit * 64) * unit / 64 : static_cast<int>(spacing * 64) / 64.0;
    }
    QGlyphRun run = known->Run;
    QList<QPointF> positions = run.positions();
    const QPointF shift = QPointF(x, y + shaped.Shared->Ascent) - QPointF(0, known->Baseline);
    // One copy of the shared positions, then moved in place.
    QPointF* moved = positions.data();
    for (qsizetype k = 0; k < positions.size(); ++k) moved[k] += shift + QPointF(static_cast<double>(k) * step, 0);
    run.setPositions(positions);
    // Clipping changes nothing where the glyphs' ink lies inside the clip
    // with a pixel to spare, and on a PDF page every clip costs a path and
    // a saved state around the line.
    QRectF ink;
    for (qsizetype k = 0; k < positions.size(); ++k) ink |= known->Boxes[k].translated(moved[k]);
    const QRectF spare(clip.Left + 1, clip.Top + 1, clip.Width() - 2, clip.Height() - 2);
    const bool clipped = !spare.contains(ink);
    if (c->OnChanging) c->OnChanging(c);
    // The painter's state is saved only where the line changes it: a clip,
    // or a background drawn behind text.
    const bool keepState = clipped || p->backgroundMode() != Qt::TransparentMode;
    if (keepState) {
        p->save();
        if (clipped) p->setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()), Qt::IntersectClip);
        p->setBackgroundMode(Qt::TransparentMode);
    }
    p->drawGlyphRun(QPointF(0, 0), run);
    if (keepState) p->restore();
    if (c->OnChange) c->OnChange(c);
    return true;
}

}  // namespace

void rpDrawFittedLine(TCanvas* c, const TRect& clip, int32_t x, int32_t y, const std::string& text, int32_t e)
{
    if (DrawFittedGlyphs(c, clip, x, y, text, e)) return;
    TFont* font = c->GetFont();
    const int savedHeight = font->GetHeight();
    int32_t tw = c->TextWidth(text);
    while (tw > e && font->GetHeight() < -1) {
        font->SetHeight(font->GetHeight() + 1);
        tw = c->TextWidth(text);
    }
    // The characters the canvas draws: a byte that is no UTF-8 shows as a
    // replacement sign of its own.
    const qsizetype chars = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4().size();
    if (tw == e || chars < 2)
        c->TextRect(clip, x, y, text);
    else
        c->TextRectSpaced(clip, x, y, text, static_cast<double>(e - tw) / static_cast<double>(chars - 1));
    font->SetHeight(savedHeight);
}

void TrpMemoView::DrawText()
{
    TCanvas* c = Canvas;
    c->GetFont()->Assign(Font);
    if (!IsPrinting) c->GetFont()->SetHeight(-NearestInt(Font->GetSize() * 96.0 / 72.0 * ScaleY));
    const int32_t pixelHeight = std::abs(c->GetFont()->GetHeight());
    const TRect clip{DRect.Left + 1, DRect.Top, DRect.Right - 2, DRect.Bottom - 1};
    const int32_t textHeight = NearestInt(FTextHeight * ScaleY);
    const int32_t savedTop = Top, savedLeft = Left;
    // Turned text (bit 2) reads upwards: its lines step to the right and the
    // alignments work along the height.
    const bool turned = Adjust & 4;
    const int vertical = Adjust & 0x18;
    int32_t& across = turned ? Left : Top;
    const int32_t acrossSize = turned ? Width : Height;
    if (vertical == 8)
        across += (acrossSize - textHeight) / 2;
    else if (vertical == 16)
        across = across + acrossSize - textHeight;
    const int align = Adjust & 3;
    const int32_t step = NearestInt(LineSpacing * ScaleY) + pixelHeight;
    // Along a line: from Left over Width, or (turned) up from the bottom
    // edge over Height, in a frame turned by 90 degrees.
    const int32_t lineStart = turned ? 0 : Left;
    const int32_t lineLength = turned ? Height : Width;
    const int32_t along = turned ? gapy : gapx;
    QPainter* painter = turned ? c->GetHandle() : nullptr;
    int32_t y = turned ? Left + gapx : Top + gapy;
    LinesDrawn = 0;
    c->GetBrush()->SetStyle(TBrushStyle::bsClear);
    for (int i = 0; i < Memo1->GetCount(); ++i) {
        if (!turned && StopAtBottom && clip.Bottom < y + step) break;
        const std::string& line = Memo1->Line(i);
        std::string split;
        bool endsParagraph = true;
        int w = 0;
        const std::string& text = FBareLines || !rpSplitLayoutLine(line, split, endsParagraph, w) ? line : split;
        const int32_t e = NearestInt(w * (turned ? ScaleY : ScaleX));
        int32_t lineY = y;
        TRect lineClip = clip;
        if (painter) {
            painter->save();
            painter->setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()), Qt::IntersectClip);
            painter->translate(0, Top + Height);
            painter->rotate(-90);
            // In the turned frame x runs up from the bottom edge and y to
            // the right.
            lineY = y;
            lineClip = TRect{-1000000, -1000000, 1000000, 1000000};
        }
        // A device's tab stops follow neither the zoom nor the reference
        // layout, and spreading a tabbed line to its width pulled its
        // letters apart: each piece between tabs stands where the layout's
        // tab stops put it and fills its own width. Returns where the text
        // ends, after its last tab's stop.
        const auto drawTabbed = [&](const std::string& tabbed, int32_t x) {
            TCanvas* rc = rpRefCanvas();
            PrepareRefFont(rc);
            const double k = turned ? ScaleY : ScaleX;
            for (std::size_t p = 0; p < tabbed.size();) {
                const std::size_t q = std::min(tabbed.find('\t', p), tabbed.size());
                if (q > p) {
                    // A text ending in a tab reaches that tab's stop.
                    const int32_t from = p == 0 ? 0 : rc->TextWidth(tabbed.substr(0, p));
                    const std::string piece = tabbed.substr(p, q - p);
                    rpDrawFittedLine(c, lineClip, x + NearestInt(from * k), lineY, piece,
                                     NearestInt(rc->TextWidth(piece) * k));
                }
                p = q + 1;
            }
            return x + NearestInt(rc->TextWidth(tabbed) * k);
        };
        // Justified: the text after the last tab is spread to the line's
        // end over its blanks; what comes before stands at the tab stops.
        const std::size_t lastTab = text.rfind('\t');
        const std::size_t spreadFrom = lastTab == std::string::npos ? 0 : lastTab + 1;
        if (align == 3 && !endsParagraph && text.find(' ', spreadFrom) != std::string::npos) {
            // Spread the missing width over the blanks.
            int32_t x = lineStart + along;
            if (Exporting && rpExportFilter) rpExportFilter->OnText(x, lineY, text, this);
            if (spreadFrom > 0 && !Exporting) x = drawTabbed(text.substr(0, spreadFrom), x);
            TStringList words;
            std::size_t p = spreadFrom;
            int32_t wordsWidth = 0;
            while (p <= text.size()) {
                const std::size_t q = std::min(text.find(' ', p), text.size());
                words.Add(text.substr(p, q - p));
                wordsWidth += c->TextWidth(text.substr(p, q - p));
                p = q + 1;
            }
            const int gaps = words.GetCount() - 1;
            const int32_t room = lineStart + lineLength - along - x - wordsWidth;
            for (int k = 0; k < words.GetCount() && !Exporting; ++k) {
                c->TextRect(lineClip, x, lineY, words.Get(k));
                x += c->TextWidth(words.Get(k)) + (k < gaps ? room / gaps + (k < room % gaps ? 1 : 0) : 0);
            }
        } else {
            int32_t x = lineStart + along;
            if (align == 1)
                x = lineStart + lineLength - along - e - 1;
            else if (align == 2)
                x = lineStart + along + (lineLength - 2 * along - e) / 2;
            if (Exporting) {
                if (rpExportFilter) rpExportFilter->OnText(x, lineY, text, this);
            } else if (text.find('\t') != std::string::npos) {
                drawTabbed(text, x);
            } else {
                rpDrawFittedLine(c, lineClip, x, lineY, text, e);
            }
        }
        if (painter) painter->restore();
        ++LinesDrawn;
        y += step;
    }
    c->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    Top = savedTop;
    Left = savedLeft;
}

void TrpMemoView::Draw(TCanvas* canvas)
{
    AttachCanvas(canvas);
    if ((Flags & flAutoSize) && Memo->GetCount() > 0 && rpDocMode == dmPrinting) {
        const int32_t w = CalcWidth(Memo);
        if (Adjust & 1) Left += Width - w;
        Width = w;
    }
    StopAtBottom = false;
    FBareLines = false;
    if (!IsPrepared && !ShownTextCurrent) Memo1->Assign(Memo);
    ShownTextCurrent = false;
    if (Memo1->GetCount() > 0) {
        // The part of a split memo that ends no paragraph carries a line of
        // the mark alone: its lines were laid out all the same.
        const int count = Memo1->GetCount();
        const std::string& last = Memo1->Line(count - 1);
        bool laidOut = last.size() == 1 && last[0] == rpEndOfParagraph;
        if (laidOut) Memo1->Delete(count - 1);
        for (int i = 0; i < count && !laidOut; ++i)
            laidOut = Memo1->Line(i).find(rpEndOfParagraph) != std::string::npos;
        if (!laidOut && TakesBareLines()) {
            // What laying out at scale 1 (below) comes to for these lines.
            TakeBareLines(GapY(1.0, FrameWidth));
        } else if (!laidOut) {
            const double sx = ScaleX, sy = ScaleY;
            const int32_t ox = OffsX, oy = OffsY;
            const int savedMode = rpDocMode;
            rpDocMode = dmDesigning;   // lay out at scale 1 without offsets
            ScaleCoordinates();
            WrapText();
            RestoreCoordinates();
            rpDocMode = savedMode;
            ScaleX = sx;
            ScaleY = sy;
            OffsX = ox;
            OffsY = oy;
        } else {
            TCanvas* rc = rpRefCanvas();
            PrepareRefFont(rc);
            LineHeight = LineSpacing - rc->GetFont()->GetHeight();
            FTextHeight = 2 * gapy + Memo1->GetCount() * LineHeight;
        }
    }
    ScaleCoordinates();
    if (!Exporting) {
        ShowBackground();
        ShowFrame();
    }
    if (Memo1->GetCount() > 0) DrawText();
    FBareLines = false;
    RestoreCoordinates();
}

void TrpMemoView::ExportData()
{
    TrpView::ExportData();
    Exporting = true;
    try {
        Draw(rpRefCanvas());
    } catch (...) {
        Exporting = false;
        throw;
    }
    Exporting = false;
}
