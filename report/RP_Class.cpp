/*
 * Implements the report's base view object, the band, sub-report, picture and line objects, and
 * the registries through which add-in objects and designer tools join them. A view keeps its
 * geometry unscaled: drawing brackets its work between ScaleCoordinates and RestoreCoordinates,
 * and the background and frame helpers in between rely on the saved values. Printing refreshes the
 * working text Memo1 from the template Memo, runs the script and then writes a type header
 * followed by the record. Reading reverses this: rpCreateViewObject makes an object from the
 * header's type and class name, and LoadFromStream fills it in the order SaveToStream wrote. The
 * rp globals defined first are the state shared during a run, such as the current report, page and
 * view and the document mode.
 */
#include "report/RP_Class.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "db/DB.h"
#include "gui/DBCtrls.h"
#include "gui/Jpeg.h"
#include "gui/QtSupport.h"
#include "report/RP_Memo.h"
#include "report/RP_Page.h"
#include "report/RP_Report.h"
#include "report/RP_Stream.h"

// Indexed directly by the band type when a band draws its title, so the order must follow
// TrpBandType.
const std::array<const char*, rpBandTypeCount> rpBandNames = {
    "Report title", "Report summary", "Page header", "Page footer", "Master header", "Master data",
    "Master footer", "Detail header", "Detail data", "Detail footer", "Subdetail header", "Subdetail data",
    "Subdetail footer", "Overlay", "Column header", "Column footer", "Group header", "Group footer",
    "Cross header", "Cross data", "Cross footer", "None"};

TrpReport* rpCurReport = nullptr;
TrpReport* rpMasterReport = nullptr;
TrpPage* rpCurPage = nullptr;
TrpBand* rpCurBand = nullptr;
TrpBand* rpAggrBand = nullptr;
// Set by AttachCanvas to the view being drawn or printed.
TrpView* rpCurView = nullptr;
int rpDocMode = dmDesigning;
bool rpSkipOutput = false;
int32_t rpPageNo = 0;
bool rpAppendPage = false;
int32_t rpTotalPages = 0;
// The next ID rpCreateViewObject gives out; it grows by one for each object made there.
int32_t rpObjectID = 0;
uint8_t rpDefaultCharset = 0;
std::vector<TrpView*> rpNotifyList;
std::string rpErrorText;
bool rpErrorOccured = false;
TrpExportFilter* rpExportFilter = nullptr;
// Hooks may be unset, so callers test each one before calling it.
TrpLanguageHooks rpLanguage;
TrpPickLists rpPickLists;

namespace {

int32_t Nearest(double v)
{
    return rpNearestInt(v);
}

TBitmap* MakeRefBitmap()
{
    auto* b = new TBitmap;
    b->SetSize(8, 8);
    return b;
}

}  // namespace

// A small off-screen canvas that exists without any window. Callers share the one bitmap, so a
// font or pen set by one of them is still set for the next.
TCanvas* rpRefCanvas()
{
    // Must come before the bitmap is first made, because painting in Qt needs the application
    // object.
    EnsureQtApplication();
    static std::unique_ptr<TBitmap> bitmap(MakeRefBitmap());
    return bitmap->GetCanvas();
}

// The bitmap is built on the first call and lives until the program ends; callers borrow the
// pointer and must not delete it.
TBitmap* rpBandHatch()
{
    static std::unique_ptr<TBitmap> hatch([] {
        auto* b = new TBitmap;
        b->SetSize(8, 8);
        // A one-pixel checkerboard: (0, 0) gives an even sum and is white, (1, 0) an odd one and
        // is silver.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) b->GetCanvas()->SetPixel(x, y, (x + y) % 2 ? clSilver : clWhite);
        return b;
    }());
    return hatch.get();
}

// ---------------------------------------------------------------------------
// TrpView

TrpView::TrpView()
    : Memo1(new TStringList), Format(2 << 8 | ','), Memo(new TStringList), Script(new TStringList)
{
}

TrpView::~TrpView()
{
    delete Memo1;
    delete Memo;
    delete Script;
}

// Copies the design properties. Memo and Script are copied by content, so each view keeps its own
// lists. The working state, such as Memo1, Canvas, IsPrepared and the saved coordinates, is left
// as it was in this object.
void TrpView::Assign(const TrpView* from)
{
    Name = from->Name;
    Typ = from->Typ;
    Selected = from->Selected;
    Left = from->Left;
    Top = from->Top;
    Width = from->Width;
    Height = from->Height;
    Flags = from->Flags;
    FrameTyp = from->FrameTyp;
    FrameWidth = from->FrameWidth;
    FrameColor = from->FrameColor;
    FrameStyle = from->FrameStyle;
    FillColor = from->FillColor;
    Format = from->Format;
    FormatStr = from->FormatStr;
    Visible = from->Visible;
    Memo->Assign(from->Memo);
    Script->Assign(from->Script);
}

// Both drawing and printing start here, since the call also makes this view the current one.
void TrpView::AttachCanvas(TCanvas* canvas)
{
    Canvas = canvas;
    rpCurView = this;
}

void TrpView::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    Left = left;
    Top = top;
    Width = width;
    Height = height;
}

namespace {

bool IsAscii(const std::string& text)
{
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // pass the test.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Changes A to Z alone, whatever the locale, so the key built in Add and the one looked up in
// Contains agree.
std::string AsciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

TrpObjectNames::TrpObjectNames(const TrpReport* report)
{
    // Without a report the index starts empty, and the first name asked of Unique ends in 1.
    if (!report) return;
    for (int i = 0; i < report->Pages->GetCount(); ++i)
        for (const TrpView* v : report->Pages->GetPage(i)->Objects) Add(v->Name);
}

// FAll holds each name added, duplicates included, because its size bounds the search in Unique.
// The other two containers split the same names by how they can be compared: the set by lookup,
// the list one by one.
void TrpObjectNames::Add(const std::string& name)
{
    FAll.push_back(name);
    if (IsAscii(name))
        FAscii.insert(AsciiLower(name));
    else
        FOther.push_back(name);
}

bool TrpObjectNames::Contains(const std::string& name) const
{
    // Two names of ASCII only are the same when they agree but for the case
    // of their letters; a name holding other bytes is compared in full.
    if (!IsAscii(name))
        return std::any_of(FAll.begin(), FAll.end(), [&](const std::string& n) { return AnsiSameText(n, name); });
    // An ASCII name is still compared with the names holding other bytes, because those are not in
    // the set.
    return FAscii.count(AsciiLower(name)) > 0 ||
           std::any_of(FOther.begin(), FOther.end(), [&](const std::string& n) { return AnsiSameText(n, name); });
}

// Returns baseName with the lowest free number from the remembered start. With Band1 and Band2
// taken, "Band" tries 1 and 2, returns Band3 and remembers 3. The result is not entered in the
// index: a caller that uses it must call Add, or the next call returns Band3 again.
std::string TrpObjectNames::Unique(const std::string& baseName) const
{
    // Each name takes at most one number, so one of the first count + 1 is
    // free.
    std::size_t& first = FFirstFree.try_emplace(baseName, 1).first->second;
    for (std::size_t n = first; n <= FAll.size() + 1; ++n) {
        std::string candidate = baseName + std::to_string(n);
        if (!Contains(candidate)) {
            first = n;
            return candidate;
        }
    }
    return {};
}

// With an index at hand the name comes from it; otherwise one is built from the current report for
// this call alone, which walks all its objects, so naming many objects should share one index.
// With neither, the name stays empty.
void TrpView::CreateUniqueName(const TrpObjectNames* names)
{
    // Cleared before an index is built from the report, so that the object's own old name does not
    // count as taken.
    Name.clear();
    if (names) {
        Name = names->Unique(BaseName);
    } else if (rpCurReport) {
        Name = TrpObjectNames(rpCurReport).Unique(BaseName);
    }
}

// Replaces the geometry by device coordinates and keeps the original in the Save fields. At scale
// 2 without offset, Left 10, Width 100 and FrameWidth 1 become 20, 200 and 2, and gapx becomes 3.
// RestoreCoordinates must follow before the next call, or the scaled values would be saved as the
// original ones.
void TrpView::ScaleCoordinates()
{
    SaveX = Left;
    SaveY = Top;
    SaveDX = Width;
    SaveDY = Height;
    SaveFW = FrameWidth;
    // The designer works at scale 1 without offset, whatever scale an earlier preview or print
    // left in the view.
    if (rpDocMode == dmDesigning) {
        ScaleX = ScaleY = 1.0;
        OffsX = OffsY = 0;
    }
    const double sx = ScaleX, sy = ScaleY, fw = SaveFW;
    Left = Nearest(Left * sx) + OffsX;
    Top = Nearest(Top * sy) + OffsY;
    Width = Nearest(sx * Width);
    Height = Nearest(sy * Height);
    FrameWidth = static_cast<float>(sx * fw);
    const int32_t m = Nearest(sx * fw / 2);
    gapx = m + 2;
    const int32_t o = Nearest(sy * fw / 2);
    gapy = GapY(sy, SaveFW);
    // DRect is the area inside the frame: each side that has a frame line moves in by about half
    // the line's scaled width, as the line is centred on the edge.
    DRect.Left = Left + ((FrameTyp & frLeft) ? Nearest((sx * fw - 1) / 2) : 0);
    DRect.Top = Top + ((FrameTyp & frTop) ? Nearest((sy * fw - 1) / 2) : 0);
    DRect.Right = Nearest(sx * (SaveX + SaveDX) + OffsX) + 1 - ((FrameTyp & frRight) ? m : 0);
    DRect.Bottom = Nearest(sy * (SaveY + SaveDY) + OffsY) + 1 - ((FrameTyp & frBottom) ? o : 0);
}

// The integer division halves the already rounded half width: a frame of 4 at scale 1 gives 2 / 2
// + 1 = 2, while gapx in ScaleCoordinates would be 4.
int32_t TrpView::GapY(double scaleY, float frameWidth)
{
    return Nearest(scaleY * frameWidth / 2) / 2 + 1;
}

// Puts back what ScaleCoordinates saved. Each path out of a drawing method has to reach this, and
// changes made to the geometry in between are lost.
void TrpView::RestoreCoordinates()
{
    Left = SaveX;
    Top = SaveY;
    Width = SaveDX;
    Height = SaveDY;
    FrameWidth = SaveFW;
}

// Valid after ScaleCoordinates, since it reads the saved values. The sum is scaled before
// rounding, so neighbours that share an edge in the design share it on the device: Left 1 and
// Width 1 at scale 1.4 give 2.8, hence 3, while rounding each by itself would give 1 + 1 = 2.
int32_t TrpView::ScaledRight() const
{
    return Nearest((SaveX + SaveDX) * ScaleX + OffsX);
}

int32_t TrpView::ScaledBottom() const
{
    return Nearest((SaveY + SaveDY) * ScaleY + OffsY);
}

// Call between ScaleCoordinates and RestoreCoordinates. An object without a fill colour is left
// transparent on output but painted white in the designer, where the area inside the frame is
// filled instead of the whole rectangle.
void TrpView::ShowBackground()
{
    if (rpSkipOutput || !Canvas) return;
    TColor fill = FillColor;
    if (fill == clNone) {
        if (rpDocMode != dmDesigning) return;
        fill = clWhite;
    }
    Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    Canvas->GetBrush()->SetColor(fill);
    if (rpDocMode == dmDesigning)
        Canvas->FillRect(DRect);
    else
        Canvas->FillRect(TRect{Left, Top, ScaledRight(), ScaledBottom()});
}

// Draws the designer's corner marks and then the frame sides set in the low four bits of FrameTyp.
// It needs the scaled coordinates and is called after the content, so the frame lies on top.
void TrpView::ShowFrame()
{
    if (rpSkipOutput || !Canvas) return;
    if (rpDocMode != dmDesigning && (FrameTyp & 0xF) == 0) return;
    TCanvas* c = Canvas;
    // Marks for the four corners, so that an object without a frame can still be seen. A line
    // object has no width or no height and gets none.
    if (rpDocMode == dmDesigning && Width > 0 && Height > 0) {
        c->GetPen()->SetColor(clBlack);
        c->GetPen()->SetWidth(1);
        c->GetPen()->SetStyle(TPenStyle::psSolid);
        auto stroke = [c](int x1, int y1, int x2, int y2) {
            c->MoveTo(x1, y1);
            c->LineTo(x2, y2);
        };
        stroke(Left, Top + 3, Left, Top);
        stroke(Left, Top, Left + 4, Top);
        stroke(Left, Top + Height - 3, Left, Top + Height);
        stroke(Left, Top + Height, Left + 4, Top + Height);
        stroke(Left + Width - 3, Top, Left + Width, Top);
        stroke(Left + Width, Top, Left + Width, Top + 4);
        stroke(Left + Width - 3, Top + Height, Left + Width, Top + Height);
        stroke(Left + Width, Top + Height, Left + Width, Top + Height - 4);
    }
    if ((FrameTyp & 0xF) == 0) return;
    const int w = Nearest(FrameWidth);
    const int x = ScaledRight(), y = ScaledBottom();
    static const TPenStyle styles[] = {TPenStyle::psSolid, TPenStyle::psDash, TPenStyle::psDot,
                                       TPenStyle::psDashDot, TPenStyle::psDashDotDot, TPenStyle::psSolid};
    // An unknown style falls back to solid. Style 5, the double line, has a solid pen here and is
    // composed of strokes in the side lambda.
    const TPenStyle style = styles[FrameStyle < 6 ? FrameStyle : 0];
    c->GetPen()->SetColor(FrameColor);
    // A thin frame at a small scale can round to 0; it is still drawn one pixel wide.
    c->GetPen()->SetWidth(w < 1 ? 1 : w);
    c->GetPen()->SetStyle(style);
    // A complete solid frame is one rectangle. The brush is cleared for it, or the rectangle's
    // inside would paint over the content, and set back to solid afterwards.
    if ((FrameTyp & 0xF) == 0xF && FrameStyle == 0) {
        c->GetBrush()->SetStyle(TBrushStyle::bsClear);
        c->Rectangle(Left, Top, x + 1, y + 1);
        c->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        return;
    }
    // One side: a line from (x1, y1) to (x2, y2); vertical tells which way
    // the parallel strokes of a patterned or double side are offset.
    auto side = [&](int x1, int y1, int x2, int y2, bool vertical) {
        // A double side is two one-pixel strokes at distance w on either side of the edge, with
        // the edge itself drawn in the fill colour. For w = 2 on a vertical side at x, the strokes
        // stand at x - 2 and x + 2.
        if (FrameStyle == 5) {
            const int d = w;
            c->GetPen()->SetWidth(1);
            c->GetPen()->SetColor(FrameColor);
            for (int s : {-d, d}) {
                c->MoveTo(x1 + (vertical ? s : 0), y1 + (vertical ? 0 : s));
                c->LineTo(x2 + (vertical ? s : 0), y2 + (vertical ? 0 : s));
            }
            c->GetPen()->SetColor(FillColor == clNone ? clWhite : FillColor);
            c->MoveTo(x1, y1);
            c->LineTo(x2, y2);
            c->GetPen()->SetColor(FrameColor);
            return;
        }
        if (style == TPenStyle::psSolid) {
            c->MoveTo(x1, y1);
            c->LineTo(x2, y2);
            return;
        }
        c->GetPen()->SetWidth(1);
        c->GetBrush()->SetColor(FillColor == clNone ? clWhite : FillColor);
        // A patterned side is built up from one-pixel strokes. The division truncates toward zero:
        // w = 3 gives offsets -1 to 1, three strokes, and w = 4 gives -2 to 2, five strokes.
        for (int s = -w / 2; s <= w / 2; ++s) {
            c->MoveTo(x1 + (vertical ? s : 0), y1 + (vertical ? 0 : s));
            c->LineTo(x2 + (vertical ? s : 0), y2 + (vertical ? 0 : s));
        }
    };
    if (FrameTyp & frRight) side(x, Top, x, y + 1, true);
    if (FrameTyp & frLeft) side(Left, Top, Left, y + 1, true);
    if (FrameTyp & frBottom) side(Left, y, x + 1, y, false);
    if (FrameTyp & frTop) side(Left, Top, x + 1, Top, false);
    // The canvas is shared with whatever is drawn next, so a dashed pen must not stay behind.
    c->GetPen()->SetStyle(TPenStyle::psSolid);
}

// The rectangle the view covers, from its current Left, Top, Width and Height without any scaling.
// Frame lines are centred on the edges and reach outward, so each framed side is widened; a double
// frame of width 2 reaches 3 pixels to the left. The right and bottom edges lie one past the last
// pixel.
TRect TrpView::CreateClipRegion(bool enlarged) const
{
    int32_t d1, d2;
    if (FrameStyle == 5) {
        d1 = Nearest(1.5 * FrameWidth);
        d2 = Nearest(FrameWidth + (FrameWidth - 1) / 2.0);
    } else {
        d1 = Nearest(FrameWidth / 2.0);
        d2 = Nearest((FrameWidth - 1) / 2.0);
    }
    TRect r{Left - ((FrameTyp & frLeft) ? d1 : 0), Top - ((FrameTyp & frTop) ? d1 : 0),
            Left + Width + 1 + ((FrameTyp & frRight) ? d2 : 0), Top + Height + 1 + ((FrameTyp & frBottom) ? d2 : 0)};
    // A further margin of 10 pixels on each side.
    if (enlarged) {
        r.Left -= 10;
        r.Top -= 10;
        r.Right += 10;
        r.Bottom += 10;
    }
    return r;
}

// Makes a used view ready to read another record. It resets what a record may leave out, such as
// Name, Format, Script and Visible; the geometry, flags, frame and fill are not touched because
// LoadFromStream reads them in each case. IsPrepared becomes false, so a caller about to read a
// prepared record must set it after this call.
void TrpView::ResetViewForRecord()
{
    SaveX = SaveY = SaveDX = SaveDY = 0;
    SaveFW = 0;
    Canvas = nullptr;
    DRect = TRect{};
    gapx = gapy = 0;
    BlobDataSet = nullptr;
    BlobFieldName.clear();
    OriginalHeight = 0;
    IsPrepared = false;
    Parent = nullptr;
    Name.clear();
    Selected = 0;
    std::fill(std::begin(OriginalRect), std::end(OriginalRect), 0);
    ScaleX = ScaleY = 1.0;
    OffsX = OffsY = 0;
    IsPrinting = false;
    Format = 2 << 8 | ',';
    FormatStr.clear();
    Visible = true;
    if (Script->GetCount() > 0) Script->Clear();
}

// Written ahead of the record and not read by LoadFromStream: the reader needs the type, and for
// an add-in the class name, to create the object first. The two values match the parameters of
// rpCreateViewObject.
void TrpView::WriteTypeHeader(TStream* stream)
{
    rpWriteByte(stream, Typ);
    if (Typ == otAddIn) rpWriteString(stream, ViewClassName());
}

void TrpView::EnterRect()
{
    // Without a current report Memo1 keeps the plain copy of the template.
    if (rpCurReport) rpCurReport->EnterRect(Memo1, this);
}

// Writes the view to a prepared page. The order matters: Memo1 is filled from Memo before the
// report and the script see it, so the template stays unchanged, and Visible is tested after the
// script, so a script can hide the object. A hidden object writes nothing, not even its header.
void TrpView::Print(TStream* stream)
{
    // The canvas stays the same; the call makes this the current view for the script.
    AttachCanvas(Canvas);
    Memo1->Assign(Memo);
    EnterRect();
    if (rpLanguage.RunScript) rpLanguage.RunScript(Script);
    if (!Visible) return;
    WriteTypeHeader(stream);
    SaveToStream(stream);
}

void TrpView::ExportData()
{
    if (rpExportFilter) rpExportFilter->OnData(Left, Top, this);
}

// Reads the fields in the order SaveToStream writes them, so the two must be changed together.
// IsPrepared selects the layout and has to be set beforehand: a prepared record has no name and
// ends after its text, a design record goes on with format, template and script. Derived views
// call this first and then read their own fields.
void TrpView::LoadFromStream(TStream* stream)
{
    const bool current = rpStreamVersion >= rpCurrentStreamVersion;
    if (!IsPrepared) {
        // An older file holds no names: the page list names its objects
        // once read.
        if (current)
            Name = rpReadString(stream);
        else
            Name.clear();
    }
    Left = rpReadIntInRange(stream, -rpMaxCoordinate, rpMaxCoordinate);
    Top = rpReadIntInRange(stream, -rpMaxCoordinate, rpMaxCoordinate);
    Width = rpReadIntInRange(stream, -rpMaxCoordinate, rpMaxCoordinate);
    Height = rpReadIntInRange(stream, -rpMaxCoordinate, rpMaxCoordinate);
    Flags = rpReadWord(stream);
    FrameTyp = rpReadWord(stream);
    // A band keeps its type in the low byte of the frame word.
    if (Typ == otBand && (FrameTyp & 0xFF) >= rpBandTypeCount)
        throw EReadError("Stream read error: band type " + std::to_string(FrameTyp & 0xFF) + " unknown");
    FrameWidth = rpDecodeFrameWidth(rpReadInt(stream));
    FrameColor = rpReadInt(stream);
    FrameStyle = rpReadWord(stream);
    FillColor = rpReadInt(stream);
    // A prepared record holds the finished text, which goes to Memo1; Memo is left alone.
    if (IsPrepared) {
        rpReadStreamMemo(stream, Memo1);
        return;
    }
    Format = rpReadInt(stream);
    FormatStr = rpReadStreamString(stream);
    rpReadStreamMemo(stream, Memo);
    if (current) {
        rpReadMemo(stream, Script);
        Visible = rpReadBool16(stream);
    } else {
        // An older file has neither field, so both take their defaults instead of values from an
        // earlier load.
        Script->Clear();
        Visible = true;
    }
}

// Writes the design layout or, when IsPrepared is set, the shorter prepared one. The coordinates
// are limited on their way out; the view's own fields keep their values.
void TrpView::SaveToStream(TStream* stream)
{
    if (!IsPrepared) rpWriteString(stream, Name);
    // A place or size a script or a tall text made larger than any page is
    // written as the largest one the reader takes: the object is cut to the
    // page either way.
    const auto coordinate = [](int32_t v) { return std::clamp(v, -rpMaxCoordinate, rpMaxCoordinate); };
    rpWriteInt(stream, coordinate(Left));
    rpWriteInt(stream, coordinate(Top));
    rpWriteInt(stream, coordinate(Width));
    rpWriteInt(stream, coordinate(Height));
    rpWriteWord(stream, Flags);
    rpWriteWord(stream, FrameTyp);
    rpWriteInt(stream, rpEncodeFrameWidth(FrameWidth));
    rpWriteInt(stream, FrameColor);
    rpWriteWord(stream, FrameStyle);
    rpWriteInt(stream, FillColor);
    if (IsPrepared) {
        // A field's value can be any length: the prepared page keeps it
        // whole, in as many lines as the record holds, more than any page
        // shows of a text not split over pages.
        if (Memo1->GetCount() <= rpMaxMemoLines) {
            rpWriteMemo(stream, Memo1, true);
        } else {
            // Copies the first rpMaxMemoLines lines to a temporary list, so Memo1 itself is not
            // cut.
            TStringList shown;
            for (int i = 0; i < rpMaxMemoLines; ++i) shown.Add(Memo1->Line(i));
            rpWriteMemo(stream, &shown, true);
        }
        return;
    }
    rpWriteInt(stream, Format);
    rpWriteString(stream, FormatStr);
    rpWriteMemo(stream, Memo);
    rpWriteMemo(stream, Script);
    rpWriteBool16(stream, Visible);
}

// ---------------------------------------------------------------------------
// Band object

bool rpShowBandTitles = true;

TrpBandView::TrpBandView()
{
    Typ = otBand;
    BaseName = "Band";
    Flags = flOnFirstPage | flOnLastPage;
}

// Draws the band as the designer shows it, without scaling. It also changes the stored geometry: a
// cross band is stretched over the page height, any other over the page width, so just the
// remaining position and size are free.
void TrpBandView::Draw(TCanvas* canvas)
{
    AttachCanvas(canvas);
    FrameWidth = 1;
    const TrpBandType type = GetBandType();
    const bool cross = type >= btCrossHeader && type <= btCrossFooter;
    if (rpCurPage) {
        if (cross) {
            Top = 0;
            Height = rpCurPage->PrnInfo.PPgHeight;
        } else {
            Left = 0;
            Width = rpCurPage->PrnInfo.PPgWidth;
        }
    }
    const TRect r{Left, Top, Left + Width + 1, Top + Height + 1};
    canvas->GetBrush()->SetBitmap(rpBandHatch());
    canvas->FillRect(r);
    // The hatch bitmap belongs to rpBandHatch; the brush lets go of it here, or later fills would
    // be hatched as well.
    canvas->GetBrush()->SetBitmap(nullptr);
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    canvas->GetPen()->SetColor(clBtnFace);
    canvas->GetPen()->SetWidth(1);
    canvas->Rectangle(r);
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas->GetFont()->SetName("Arial");
    canvas->GetFont()->SetSize(8);
    canvas->GetFont()->SetColor(clBlack);
    if (!rpShowBandTitles) {
        // Without title tabs the band's name stands inside the band.
        canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
        canvas->TextOut(Left + (cross ? 2 : 4), Top + 2, rpBandNames[type]);
    } else if (cross) {
        canvas->GetBrush()->SetColor(clBtnFace);
        canvas->FillRect(TRect{Left - 18, Top, Left, Top + 100});
        canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
        canvas->TextOut(Left - 15, Top + 4, rpBandNames[type]);
    } else {
        canvas->GetBrush()->SetColor(clBtnFace);
        // The title tab, 100 by 18 pixels, stands above the band, outside its rectangle.
        // CreateClipRegion has to allow for the same 18 pixels; a cross band has its tab on the
        // left.
        canvas->FillRect(TRect{Left, Top - 18, Left + 100, Top});
        canvas->GetPen()->SetColor(clBtnShadow);
        canvas->MoveTo(Left + 98, Top - 18);
        canvas->LineTo(Left + 98, Top);
        canvas->GetPen()->SetColor(clBlack);
        canvas->MoveTo(Left + 99, Top - 18);
        canvas->LineTo(Left + 99, Top);
        canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
        canvas->TextOut(Left + 4, Top - 17, rpBandNames[type]);
    }
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
}

// Adds the room of the title tab to the base rectangle. Taking the minimum keeps the margins from
// adding up: an enlarged region that starts at Top - 10 moves to Top - 18, not Top - 28.
TRect TrpBandView::CreateClipRegion(bool enlarged) const
{
    TRect r = TrpView::CreateClipRegion(enlarged);
    const TrpBandType type = GetBandType();
    if (!rpShowBandTitles) return r;
    if (type >= btCrossHeader && type <= btCrossFooter)
        r.Left = std::min(r.Left, Left - 18);
    else
        r.Top = std::min(r.Top, Top - 18);
    return r;
}

// ---------------------------------------------------------------------------
// Sub-report object

TrpSubReportView::TrpSubReportView()
{
    Typ = otSubReport;
    BaseName = "SubReport";
}

void TrpSubReportView::Assign(const TrpView* from)
{
    TrpView::Assign(from);
    // Copied just from another sub-report; for any other kind of view SubPage keeps its value.
    if (auto* s = dynamic_cast<const TrpSubReportView*>(from)) SubPage = s->SubPage;
}

void TrpSubReportView::Draw(TCanvas* canvas)
{
    AttachCanvas(canvas);
    ScaleCoordinates();
    canvas->GetBrush()->SetColor(clWhite);
    canvas->GetPen()->SetColor(clBlack);
    canvas->GetPen()->SetWidth(1);
    canvas->GetPen()->SetStyle(TPenStyle::psSolid);
    canvas->Rectangle(Left, Top, Left + Width + 1, Top + Height + 1);
    canvas->GetFont()->SetName("Arial");
    canvas->GetFont()->SetSize(8);
    canvas->GetFont()->SetColor(clBlack);
    // SubPage counts from 0 and the label from 1. DRect, set by ScaleCoordinates, bounds the text.
    canvas->TextRect(DRect, Left + 2, Top + 2, "SubReport on page " + std::to_string(SubPage + 1));
    RestoreCoordinates();
}

void TrpSubReportView::LoadFromStream(TStream* stream)
{
    TrpView::LoadFromStream(stream);
    SubPage = rpReadInt(stream);
}

void TrpSubReportView::SaveToStream(TStream* stream)
{
    TrpView::SaveToStream(stream);
    rpWriteInt(stream, SubPage);
}

// ---------------------------------------------------------------------------
// Picture object

namespace {

// These values are stored in report files, so existing ones must not be renumbered.
enum : uint8_t { pkNone = 0, pkBitmap = 1, pkMetafile = 2, pkIcon = 3, pkJPEG = 4 };

// A missing, empty or unrecognised graphic counts as pkNone, for which SaveToStream writes no
// picture data.
uint8_t PictureKind(const TGraphic* g)
{
    if (!g || g->GetEmpty()) return pkNone;
    if (dynamic_cast<const TrpMetafile*>(g)) return pkMetafile;
    if (dynamic_cast<const TJPEGImage*>(g)) return pkJPEG;
    if (dynamic_cast<const TIcon*>(g)) return pkIcon;
    if (dynamic_cast<const TBitmap*>(g)) return pkBitmap;
    return pkNone;
}

// A picture of a record, of a report file or of a prepared page decodes to
// at most the pixels a data-aware image shows (kDBImageMaxPixels): a larger
// JPEG prints at a half, a quarter or an eighth of its size, its bytes kept
// as they are; a larger bitmap or icon, which cannot be read scaled, is
// refused from its header.
template <typename Graphic>
std::unique_ptr<TGraphic> NewPrinted()
{
    auto graphic = std::make_unique<Graphic>();
    graphic->MaxPixels = kDBImageMaxPixels;
    return graphic;
}

// Reads a signed number at a byte offset, lowest byte first. Two bytes are sign-extended, so FF FF
// gives -1. Nothing is checked here: the caller must know that at + bytes lies within the string.
int32_t LittleEndian(const std::string& b, std::size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    if (bytes == 2) return static_cast<int16_t>(v);
    return static_cast<int32_t>(v);
}

}  // namespace

// Another metafile gives its bytes and the size already worked out from them; any other source is
// left to the base class.
void TrpMetafile::Assign(const TPersistent* source)
{
    if (auto* m = dynamic_cast<const TrpMetafile*>(source)) {
        Data = m->Data;
        FWidth = m->FWidth;
        FHeight = m->FHeight;
        return;
    }
    TGraphic::Assign(source);
}

// Keeps the bytes as they are and reads just the picture's size from the header. Data that is too
// short or has neither header keeps a size of 0 by 0.
void TrpMetafile::SetData(std::string bytes)
{
    Data = std::move(bytes);
    FWidth = FHeight = 0;
    // Reversed bounds would give a negative size and become 0; a huge one is limited to
    // rpMaxCoordinate. The differences are taken in 64 bits, since two 32-bit bounds can differ by
    // more than 32 bits hold.
    auto clamp = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, rpMaxCoordinate)); };
    if (Data.size() >= 24 && LittleEndian(Data, 0, 4) == 1) {
        // Enhanced: the bounds rectangle, inclusive.
        FWidth = clamp(int64_t(LittleEndian(Data, 16, 4)) - LittleEndian(Data, 8, 4) + 1);
        // Both bounds belong to the picture, hence the + 1: 0 to 99 is 100 high.
        FHeight = clamp(int64_t(LittleEndian(Data, 20, 4)) - LittleEndian(Data, 12, 4) + 1);
    } else if (Data.size() >= 16 && static_cast<uint8_t>(Data[0]) == 0xD7 && static_cast<uint8_t>(Data[1]) == 0xCD) {
        // Placeable: the bounding box in its own units per inch, as pixels at 96.
        const int64_t perInch = static_cast<uint16_t>(LittleEndian(Data, 14, 2));
        if (perInch > 0) {
            // A box 1440 units wide at 1440 units per inch becomes 1440 * 96 / 1440 = 96 pixels.
            FWidth = clamp((int64_t(LittleEndian(Data, 10, 2)) - LittleEndian(Data, 6, 2)) * 96 / perInch);
            FHeight = clamp((int64_t(LittleEndian(Data, 12, 2)) - LittleEndian(Data, 8, 2)) * 96 / perInch);
        }
    }
    Changed();
}

// Takes everything from the current position to the end of the stream. A metafile inside a longer
// stream must therefore be cut out first, as TrpPictureView::LoadFromStream does.
void TrpMetafile::LoadFromStream(TStream* stream)
{
    std::string bytes(static_cast<std::size_t>(std::max<int64_t>(0, stream->GetSize() - stream->GetPosition())), '\0');
    if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    SetData(std::move(bytes));
}

void TrpMetafile::SaveToStream(TStream* stream)
{
    if (!Data.empty()) stream->WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
}

TrpPictureView::TrpPictureView() : Picture(new TPicture)
{
    Typ = otPicture;
    BaseName = "Picture";
    Flags = flStretched | flKeepAspectRatio;
}

TrpPictureView::~TrpPictureView()
{
    delete Picture;
}

void TrpPictureView::Assign(const TrpView* from)
{
    TrpView::Assign(from);
    if (auto* p = dynamic_cast<const TrpPictureView*>(from)) Picture->Assign(p->Picture);
}

void TrpPictureView::GetBlob(TField* field)
{
    if (!field || field->IsNull()) {
        // A null field clears the picture, so the one of the previous record is not printed again.
        Picture->SetGraphic(nullptr);
        return;
    }
    rpPictureFromBlob(Picture, field->GetAsString());
}

// Chooses the graphic class by the first bytes of the data, not by the field's type. Empty, very
// short, unknown or unreadable data leaves the picture without a graphic instead of stopping the
// report.
void rpPictureFromBlob(TPicture* picture, const std::string& bytes)
{
    TPicture* Picture = picture;
    std::unique_ptr<TGraphic> g;
    std::string data = bytes;
    if (bytes.size() > 3) {
        const auto b0 = static_cast<uint8_t>(bytes[0]), b1 = static_cast<uint8_t>(bytes[1]);
        if (b0 == 1) {
            // A graphic field: its 8-byte header, then the bitmap.
            g = NewPrinted<TBitmap>();
            data = bytes.size() > 8 ? bytes.substr(8) : std::string();
        } else if (b0 == 0xFF && b1 == 0xD8) {
            g = NewPrinted<TJPEGImage>();
        } else if (b0 == 'B' && b1 == 'M') {
            g = NewPrinted<TBitmap>();
        } else if (b0 == 0xD7 && b1 == 0xCD) {
            g = std::make_unique<TrpMetafile>();
        }
    }
    if (!g) {
        Picture->SetGraphic(nullptr);
        return;
    }
    TStringStream s(data);
    try {
        g->LoadFromStream(&s);
    } catch (const EInvalidGraphic&) {
        g.reset();   // unreadable data prints as no picture
    } catch (const EStreamError&) {
        g.reset();
    }
    // The unique_ptr still owns the graphic and frees it on return, so the picture must not depend
    // on this pointer afterwards.
    Picture->SetGraphic(g.get());
}

// After the common fields come a kind byte, the stream position where the picture ends, and the
// picture's bytes. The end position lets the reader step over a kind it does not know. Unlike
// rpPictureFromBlob, this does not catch decoding errors; they reach the caller.
void TrpPictureView::LoadFromStream(TStream* stream)
{
    TrpView::LoadFromStream(stream);
    const uint8_t kind = rpReadByte(stream);
    const int64_t endPos = rpReadEndPosition(stream);
    std::unique_ptr<TGraphic> g;
    switch (kind) {
        case pkBitmap: g = NewPrinted<TBitmap>(); break;
        case pkIcon: g = NewPrinted<TIcon>(); break;
        case pkJPEG: g = NewPrinted<TJPEGImage>(); break;
        case pkMetafile: g = std::make_unique<TrpMetafile>(); break;
        default: break;   // unknown kinds are skipped
    }
    if (g) {
        // A count of 0 would copy the whole stream from its start.
        const int64_t size = endPos - stream->GetPosition();
        // The picture is decoded from a copy of its own bytes, so a decoder that reads to the end
        // of its stream cannot run into the next object.
        TMemoryStream part;
        if (size > 0) part.CopyFrom(stream, size);
        part.SetPosition(0);
        g->LoadFromStream(&part);
        Picture->SetGraphic(g.get());
    } else {
        Picture->SetGraphic(nullptr);
    }
    // The next record starts here, however many bytes the decoder used.
    stream->SetPosition(endPos);
}

// The end position is known once the picture is written, so a 0 holds its place and is overwritten
// later. With the placeholder at 100 and 50 bytes of picture, the stored end is 100 + 4 + 50 =
// 154. It counts from the start of the stream, so the record cannot be copied to another offset
// unchanged.
void TrpPictureView::SaveToStream(TStream* stream)
{
    TrpView::SaveToStream(stream);
    TGraphic* g = Picture->GetGraphic();
    const uint8_t kind = PictureKind(g);
    rpWriteByte(stream, kind);
    const int64_t patch = stream->GetPosition();
    rpWriteInt(stream, 0);
    if (kind != pkNone) g->SaveToStream(stream);
    const int64_t end = stream->GetPosition();
    stream->SetPosition(patch);
    rpWriteInt(stream, static_cast<int32_t>(end));
    // Back to the end, or the next write would overwrite the picture.
    stream->SetPosition(end);
}

// Where a picture of pw by ph pixels goes inside DRect; call it after ScaleCoordinates.
// Unstretched, the picture keeps its own size and may extend beyond the object. Centring a
// stretched picture takes effect just when the aspect ratio is kept, since otherwise it fills
// DRect.
TRect TrpPictureView::PictureRect(int32_t pw, int32_t ph) const
{
    TRect r = DRect;
    if (Flags & flStretched) {
        int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
        if ((Flags & flKeepAspectRatio) && pw > 0 && ph > 0) {
            const double kx = static_cast<double>(Width) / pw, ky = static_cast<double>(Height) / ph;
            // The smaller factor decides, so the whole picture fits. An object of 200 by 100 with
            // a picture of 100 by 100 has kx = 2 and ky = 1: the width becomes 100 and the height
            // stays that of DRect.
            if (kx >= ky)
                w = Nearest(pw * ky);
            else
                h = Nearest(ph * kx);
            if (Flags & flCenterPicture) {
                r.Left += (r.Right - r.Left - w) / 2;
                r.Top += (r.Bottom - r.Top - h) / 2;
            }
        }
        r.Right = r.Left + w;
        r.Bottom = r.Top + h;
        return r;
    }
    if (Flags & flCenterPicture) {
        r.Left += (r.Right - r.Left - pw) / 2;
        r.Top += (r.Bottom - r.Top - ph) / 2;
    }
    r.Right = r.Left + pw;
    r.Bottom = r.Top + ph;
    return r;
}

void TrpPictureView::Draw(TCanvas* canvas)
{
    AttachCanvas(canvas);
    ScaleCoordinates();
    ShowBackground();
    TGraphic* g = Picture->GetGraphic();
    if (g && !g->GetEmpty()) {
        // The background is already painted and the frame follows, so the picture lies between
        // them.
        canvas->StretchDraw(PictureRect(g->GetWidth(), g->GetHeight()), g);
    } else if (rpDocMode == dmDesigning) {
        canvas->GetFont()->SetName("Arial");
        canvas->GetFont()->SetSize(8);
        canvas->GetFont()->SetColor(clBlack);
        // An empty picture shows this label in the designer; on output it stays blank.
        canvas->TextOut(Left + 2, Top + 2, "[Picture]");
    }
    ShowFrame();
    RestoreCoordinates();
}

// ---------------------------------------------------------------------------
// Line object

TrpLineView::TrpLineView()
{
    Typ = otLine;
    BaseName = "Line";
    Flags = flStretched;
    FrameTyp = frLeft;
}

// Makes the line exactly horizontal or vertical by its longer dimension: 100 by 3 becomes a height
// of 0 with a top frame side, and equal sizes become vertical. The line is then drawn as that
// single side.
void TrpLineView::Normalize()
{
    if (Height < Width) {
        Height = 0;
        FrameTyp = frTop;
    } else {
        Width = 0;
        FrameTyp = frLeft;
    }
}

void TrpLineView::Draw(TCanvas* canvas)
{
    AttachCanvas(canvas);
    // Must precede ScaleCoordinates, which saves the geometry: a change made after it would be
    // undone by RestoreCoordinates.
    Normalize();
    ScaleCoordinates();
    ShowFrame();
    RestoreCoordinates();
}

// Widens the rectangle across the line and not along it: a width of 4 adds 2 pixels on both sides,
// or 6 for a double line. The direction comes from FrameTyp, as Normalize sets it.
TRect TrpLineView::CreateClipRegion(bool enlarged) const
{
    const int32_t d = FrameStyle == 5 ? Nearest(1.5 * FrameWidth) : Nearest(FrameWidth / 2.0);
    TRect r{Left, Top, Left + Width + 1, Top + Height + 1};
    if (FrameTyp == frTop) {
        r.Top -= d;
        r.Bottom += d;
    } else {
        r.Left -= d;
        r.Right += d;
    }
    if (enlarged) {
        r.Left -= 10;
        r.Top -= 10;
        r.Right += 10;
        r.Bottom += 10;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Registries and factory

namespace {
std::vector<TrpAddInObjectInfo>& AddIns()
{
    // Created on first use, so a registration that runs during static initialisation finds the
    // list ready.
    static std::vector<TrpAddInObjectInfo> list;
    return list;
}
std::vector<TrpToolsInfo>& Tools()
{
    static std::vector<TrpToolsInfo> list;
    return list;
}
}  // namespace

const std::vector<TrpAddInObjectInfo>& rpAddInRegistry()
{
    return AddIns();
}

const std::vector<TrpToolsInfo>& rpToolRegistry()
{
    return Tools();
}

// className must equal what the object's ViewClassName returns, because that name is stored in
// files and looked up here by rpCreateViewObject. The bitmap is kept as a pointer and has to
// outlive the registry. If a name is registered twice, the first entry is the one used.
void rpRegisterAddInObject(const std::string& className, std::function<TrpView*()> create, TBitmap* buttonBmp,
                           const std::string& buttonHint, std::function<TrpObjEditorForm*()> editor)
{
    if (AddIns().size() >= rpRegistryCapacity)
        throw EListError("Too many report add-in objects (at most 32): " + className);
    AddIns().push_back({className, std::move(create), buttonBmp, buttonHint, std::move(editor)});
    // The button's number is 10 plus the entry's index: the first add-in gets 10, the second 11.
    // Without a designer just the list entry is made.
    if (rpDesigner) rpDesigner->AddObjectButton(buttonBmp, buttonHint, 10 + static_cast<int>(AddIns().size()) - 1);
}

void rpRegisterTool(const std::string& caption, TBitmap* buttonBmp, TNotifyEvent onClick)
{
    // Tools have a list of their own, so they do not use up places for add-in objects.
    if (Tools().size() >= rpRegistryCapacity) throw EListError("Too many report designer tools (at most 32): " + caption);
    Tools().push_back({caption, buttonBmp, onClick});
    if (rpDesigner) rpDesigner->AddToolItem(caption, buttonBmp, onClick);
}

// Null while there is no designer; the registration functions check it before use.
TrpReportDesigner* rpDesigner = nullptr;

// Makes the object for a type header and hands it to the caller. An unknown type byte returns
// null, which the caller must check, while an add-in whose class is not registered raises
// EClassNotFound. className matters for add-ins alone.
TrpView* rpCreateViewObject(uint8_t typ, const std::string& className)
{
    TrpView* v = nullptr;
    switch (typ) {
        case otMemo: v = new TrpMemoView; break;
        case otPicture: v = new TrpPictureView; break;
        case otBand: v = new TrpBandView; break;
        case otSubReport: v = new TrpSubReportView; break;
        case otLine: v = new TrpLineView; break;
        case otAddIn:
            for (const auto& info : AddIns())
                if (info.ClassName == className) {
                    v = info.Create();
                    v->Typ = otAddIn;
                    // Leaves the loop and not the switch; the check after the loop still runs.
                    break;
                }
            if (!v) throw EClassNotFound("Не найден класс " + className);
            break;
        default: return nullptr;
    }
    v->ID = rpObjectID++;
    return v;
}
