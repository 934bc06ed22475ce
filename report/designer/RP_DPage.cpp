/*
 * Turns mouse input on the designer's sheet into selecting, moving, resizing, splitting and
 * inserting report objects, and shows the result through an off-screen bitmap that Paint copies to
 * the panel. A gesture starts in MDown, advances in MMove by the steps GridStep allows, and ends
 * in MUp, which hands over to Insert, InsertLine, EndRubberBand or EndDrag. The stored cursor
 * FCursor, the pressed tool and the flags Down, RubberBand and SelectMode decide which gesture is
 * running. Marks, outlines and shadows are XORed into the bitmap, so the geometry in OldRect and
 * in the views must not change between drawing and erasing them. SetPage must have sized the
 * bitmap before Draw fills it.
 */
#include "report/designer/RP_DPage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "report/RP_Memo.h"
#include "report/RP_Page.h"
#include "report/RP_Report.h"
#include "report/RP_Stream.h"
#include "report/designer/RP_Desgn.h"

// Count of objects whose Selected flag is set. It is kept by hand beside the flags, so code that
// changes a flag must adjust it too; GetMultipleSelected and the hover code index Objects on the
// strength of it.
int SelNum = 0;
// The object that was selected alone before others joined it. MDown keeps it while it stays
// selected and drops it once it is deselected or nothing is selected.
TrpView* AnchorObject = nullptr;
// True after GetMultipleSelected found two or more selected objects. Group resizing and edge
// splitting in MMove and EndDrag depend on it.
bool SelectionBoxValid = false;
// Holds the group's box as it was before a group resize, the base of the scale factors. During an
// insert it holds the hover shadow instead, which Insert takes when the user clicked without
// dragging.
TRect SelectionBox{};
// Working rectangle of the running gesture: rubber band, insert shadow, line preview or stretched
// group box. Right may be less than Left, and Bottom less than Top, while the user drags left or
// up.
TRect OldRect{};
TRect SelectionRegion{};
// Set by MDown and cleared by rpBuildSelectionRegion, so that one drag records one undo entry
// however many steps it has.
bool FirstChangePending = false;
bool StickyInsert = false;
bool ShowOldRect = false;

// Insert gives these font and frame values to each new object it creates; the font values and
// LastAdjust go to memo views alone.
std::string LastFontName = "Arial";
int LastFontSize = 10;
uint16_t LastFontStyle = 0;
TColor LastFontColor = clBlack;
int32_t LastAdjust = 0;
uint16_t LastFrameTyp = 0;
float LastFrameWidth = 1;
// Lines have their own width: InsertLine and the preview use this one, whereas Insert uses
// LastFrameWidth.
float LastLineWidth = 2;
TColor LastFrameColor = clBlack;
TColor LastFillColor = clNone;

namespace {

TrpPage* CurPage()
{
    return rpDesigner ? rpDesigner->Page : nullptr;
}

// Without a current page this yields a shared empty list, so loops need no null check. Nothing may
// be added through that fallback, because it outlives the call and would show up as objects of no
// page.
std::vector<TrpView*>& Objects()
{
    static std::vector<TrpView*> none;
    TrpPage* p = CurPage();
    return p ? p->Objects : none;
}

// An empty rectangle counts as nothing rather than as a point. rpBuildSelectionRegion starts from
// an all-zero rectangle, which would otherwise pull the union out to the sheet's corner.
TRect Union(const TRect& a, const TRect& b)
{
    if (a.Right <= a.Left || a.Bottom <= a.Top) return b;
    if (b.Right <= b.Left || b.Bottom <= b.Top) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

TRect Normalized(const TRect& r)
{
    return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
            std::max(r.Top, r.Bottom)};
}

// The right and bottom edges lie outside: a rectangle from 0 to 10 contains 9 but not 10.
bool Contains(const TRect& r, int x, int y)
{
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

bool IsResizeCursor(TCursor c)
{
    return c == crSizeNWSE || c == crSizeNESW || c == crSizeWE || c == crSizeNS;
}

}  // namespace

bool rpIsBand(const TrpView* v)
{
    return v->Typ == otBand;
}

// Searches from the top of the drawing order down. With nothing selected it returns the last
// index, and -1 for an empty page, so a caller that indexes with the result must first know that
// something is selected.
int rpTopSelected()
{
    const auto& objs = Objects();
    for (int i = static_cast<int>(objs.size()) - 1; i >= 0; --i)
        if (objs[i]->Selected) return i;
    return static_cast<int>(objs.size()) - 1;
}

bool rpBandExists(TrpBandType type)
{
    for (TrpView* v : Objects())
        if (rpIsBand(v) && static_cast<TrpBandView*>(v)->GetBandType() == type) return true;
    return false;
}

// Reorders the drawing list: the first overlay band, then the other bands, then the bands from
// btCrossHeader to btCrossFooter, then the remaining objects. Since Draw paints in list order,
// bands end up beneath the objects. Order within each group is kept: cross header, master data,
// overlay becomes overlay, master data, cross header.
void rpSortBands(TrpPage* page)
{
    if (!page) return;
    std::vector<TrpView*> bands, others;
    for (TrpView* v : page->Objects) (rpIsBand(v) ? bands : others).push_back(v);
    auto bandType = [](TrpView* v) { return static_cast<TrpBandView*>(v)->GetBandType(); };
    auto overlay = std::find_if(bands.begin(), bands.end(), [&](TrpView* v) { return bandType(v) == btOverlay; });
    // Rotating the range that ends just after the overlay moves it to the front and shifts the
    // bands before it by one, without changing their order.
    if (overlay != bands.end()) std::rotate(bands.begin(), overlay, overlay + 1);
    // The iterator still marks a position after the rotation, so comparing it with the end still
    // tells whether an overlay was found. If so, the first slot is left out of the partition.
    std::stable_partition(bands.begin() + (overlay != bands.end() ? 1 : 0), bands.end(), [&](TrpView* v) {
        return !(bandType(v) >= btCrossHeader && bandType(v) <= btCrossFooter);
    });
    page->Objects = bands;
    page->Objects.insert(page->Objects.end(), others.begin(), others.end());
}

// Also ends the wait for the first change, so MMove calls this just before it records the undo
// entry.
void rpBuildSelectionRegion()
{
    SelectionRegion = TRect{};
    for (TrpView* v : Objects())
        if (v->Selected) SelectionRegion = Union(SelectionRegion, v->CreateClipRegion(true));
    FirstChangePending = false;
}

// The ID is set after Assign, so the choice made here wins over whatever Assign does to that
// field. Without keepID the copy takes the next number from rpObjectID.
TrpView* rpCopyView(const TrpView* v, bool keepID)
{
    TrpView* copy = v->CreateSame();
    copy->Assign(v);
    copy->ID = keepID ? v->ID : rpObjectID++;
    return copy;
}

// ---------------------------------------------------------------------------

TrpDesignerPage::TrpDesignerPage(TComponent* owner) : TPanel(owner), Form(nullptr), FImage(new TBitmap)
{
    SetBevelOuter(TBevelCut::bvNone);
    SetBevelInner(TBevelCut::bvNone);
    SetColor(clWhite);
    // XorRect and the grid drawing address pixels as four bytes each, so the format must stay 32
    // bit.
    FImage->SetPixelFormat(TPixelFormat::pf32bit);
}

TrpDesignerPage::~TrpDesignerPage()
{
    delete FImage;
}

// Resets the state of a gesture but leaves the selection and the rectangles shared at file level
// as they are.
void TrpDesignerPage::Init()
{
    Down = false;
    RubberBand = false;
    SkipMouseDown = false;
    FCursor = crDefault;
    SetCursor(crDefault);
    ResizeMode = 0;
}

// Fits panel and bitmap to the page size but does not redraw the contents. The sheet is centred
// when the scroll box is more than 20 pixels wider than the page, else it starts at 10: a box of
// 1000 and a page of 780 give a left edge of 110 before scrolling.
void TrpDesignerPage::SetPage()
{
    TrpPage* page = CurPage();
    if (!page || !Form) return;
    // At least one pixel each way, so that a page without a size still gives a usable bitmap.
    const int w = std::max(1, page->PrnInfo.PPgWidth);
    const int h = std::max(1, page->PrnInfo.PPgHeight);
    const int boxWidth = Form->ScrollBox1->GetClientWidth();
    const int left = boxWidth > w + 20 ? (boxWidth - w) / 2 : 10;
    SetBounds(left - Form->ScrollX, 10 - Form->ScrollY, w, h);
    if (FImage->GetWidth() != w || FImage->GetHeight() != h) FImage->SetSize(w, h);
    Form->Spacer1->SetBounds(GetLeft() + w + 10, GetTop(), 1, 1);
    Form->Spacer2->SetBounds(GetLeft(), GetTop() + h + 10, 1, 1);
}

void TrpDesignerPage::Paint()
{
    GetCanvas()->Draw(0, 0, FImage);
}

// -- pixels -----------------------------------------------------------------

void TrpDesignerPage::XorRect(const TRect& r0, TColor color)
{
    // ScanLine gives raw memory, so the rectangle is cut to the bitmap before pixels are touched.
    // Handles and outlines may well reach past the sheet's edge.
    const TRect r{std::max(0, r0.Left), std::max(0, r0.Top), std::min(FImage->GetWidth(), r0.Right),
                  std::min(FImage->GetHeight(), r0.Bottom)};
    if (r.Left >= r.Right || r.Top >= r.Bottom) return;
    const uint32_t c = ColorToRGB(color);
    // A TColor keeps red in its lowest byte, while the bitmap stores blue first, hence the
    // reversed order in the loop.
    const uint8_t red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
    for (int y = r.Top; y < r.Bottom; ++y) {
        uint8_t* p = FImage->ScanLine(y) + r.Left * 4;
        for (int x = r.Left; x < r.Right; ++x, p += 4) {
            // XOR with the same colour a second time brings back the old pixel, so the caller
            // erases by repeating the call. The fourth byte is left alone.
            p[0] ^= blue;
            p[1] ^= green;
            p[2] ^= red;
        }
    }
    Invalidate();
}

// Each pixel of the frame is touched exactly once, because a corner drawn by two sides would
// cancel itself out. The vertical sides therefore skip the top and bottom rows, and a frame one
// pixel high or wide gets no second side. An empty rectangle draws nothing.
void TrpDesignerPage::XorFrame(const TRect& r0, TColor color)
{
    const TRect r = Normalized(r0);
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    XorRect({r.Left, r.Top, r.Right, r.Top + 1}, color);
    if (r.Bottom - 1 > r.Top) XorRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, color);
    if (r.Bottom - r.Top > 2) {
        XorRect({r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1}, color);
        if (r.Right - 1 > r.Left) XorRect({r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1}, color);
    }
}

// Draws horizontal or vertical lines; when the x values differ, y1 is ignored. Both end points are
// included. The width is spread around the line: 3 gives one pixel on either side, while 2 puts
// the extra pixel to the right or below.
void TrpDesignerPage::NotLine(int x0, int y0, int x1, int y1, int width)
{
    width = std::max(1, width);
    const int before = (width - 1) / 2, after = width / 2 + 1;
    if (x0 == x1)
        XorRect({x0 - before, std::min(y0, y1), x0 + after, std::max(y0, y1) + 1}, clWhite);
    else
        XorRect({std::min(x0, x1), y0 - before, std::max(x0, x1) + 1, y0 + after}, clWhite);
}

// -- drawing ----------------------------------------------------------------

void TrpDesignerPage::DrawBackground(TCanvas* c, const TRect&)
{
    // The page is used without a null check, as Draw has already made sure of it.
    TrpPage* page = CurPage();
    const int w = FImage->GetWidth(), h = FImage->GetHeight();
    c->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    c->GetBrush()->SetColor(clWhite);
    c->FillRect({0, 0, w, h});
    // Other grid sizes still snap in GridStep and SnapPoint but show no dots.
    if (Form->ShowGrid && (Form->GridSize == 4 || Form->GridSize == 8 || Form->GridSize == 18)) {
        const int step = Form->GridSize;
        for (int y = 0; y < h; y += step) {
            uint8_t* line = FImage->ScanLine(y);
            for (int x = 0; x < w; x += step) {
                uint8_t* p = line + x * 4;
                p[0] = p[1] = p[2] = 0;
            }
        }
    }
    // A clear brush makes Rectangle draw its outline alone, which keeps the grid dots visible
    // inside.
    c->GetBrush()->SetStyle(TBrushStyle::bsClear);
    c->GetPen()->SetMode(TPenMode::pmCopy);
    c->GetPen()->SetWidth(1);
    c->GetPen()->SetStyle(TPenStyle::psSolid);
    c->GetPen()->SetColor(clGray);
    if (page->UseMargins)
        c->Rectangle(page->LeftMargin(), page->TopMargin(), page->RightMargin(), page->BottomMargin());
    if (page->ColCount >= 2) {
        // Drawing also stores the column width in the page: margins 700 apart with two columns
        // give 350.
        page->ColWidth = (page->RightMargin() - page->LeftMargin()) / page->ColCount;
        c->GetPen()->SetStyle(TPenStyle::psDot);
        int x = page->LeftMargin();
        for (int i = 0; i < page->ColCount && x < w; ++i) {
            // The top and bottom edges fall outside the bitmap, so just the vertical column
            // borders show.
            c->Rectangle(x, -1, x + page->ColWidth + 1, h + 1);
            x += page->ColWidth + page->ColGap;
        }
        c->GetPen()->SetStyle(TPenStyle::psSolid);
    }
    c->GetBrush()->SetStyle(TBrushStyle::bsSolid);
}

// The first argument is ignored, and so is the clip rectangle once DrawBackground receives it;
// callers get a full redraw whatever they pass.
void TrpDesignerPage::Draw(int, const TRect& clip)
{
    TrpPage* page = CurPage();
    if (!page || !Form) return;
    rpDocMode = dmDesigning;
    rpCurPage = page;
    TCanvas* c = FImage->GetCanvas();
    // The whole sheet is drawn again: the background, then every object
    // from the bottom up, so that what lies above hides what lies below.
    DrawBackground(c, clip);
    for (TrpView* v : page->Objects) {
        c->GetPen()->SetMode(TPenMode::pmCopy);
        v->Draw(c);
    }
    FImage->Dormant();
    // The redraw has wiped the marks from the bitmap. The flag must say so before DrawSelected(1),
    // which flips it.
    FMarksShown = false;
    // During a drag the marks stay off, as the bounds change with each step and the marks could
    // not be erased at their old place.
    if (!Down) DrawSelected(1);
    Invalidate();
}

// Mode 0 draws the selected views themselves, mode 1 toggles their handles, and other values
// toggle their outlines. A toggle erases properly as long as bounds, selection, SelNum and
// RightBottom are the same as when it was drawn.
void TrpDesignerPage::DrawSelected(int mode)
{
    const auto& objs = Objects();
    if (mode == 1) FMarksShown = !FMarksShown;
    for (int i = 0; i < static_cast<int>(objs.size()); ++i) {
        TrpView* v = objs[i];
        if (!v->Selected) continue;
        const int l = v->Left, t = v->Top, r = v->Left + v->Width, b = v->Top + v->Height;
        if (mode == 0) {
            v->Draw(FImage->GetCanvas());
            FImage->Dormant();
        } else if (mode == 1) {
            // A handle is a square of 5 by 5 pixels centred on the point, since the right and
            // bottom bounds are exclusive.
            auto dot = [&](int x, int y, TColor color) { XorRect({x - 2, y - 2, x + 3, y + 3}, color); };
            dot(l, t, clWhite);
            dot(r, t, clWhite);
            dot(l, b, clWhite);
            // Teal marks the one corner by which a group can be resized; the hover code in MMove
            // tests the same corner.
            dot(r, b, i == RightBottom ? clTeal : clWhite);
            // The handles in the middle of the sides appear for a single object, because a group
            // has no resizing by its sides.
            if (SelNum == 1) {
                dot(l + v->Width / 2, t, clWhite);
                dot(l + v->Width / 2, b, clWhite);
                dot(l, t + v->Height / 2, clWhite);
                dot(r, t + v->Height / 2, clWhite);
            }
        } else {
            // One is added because XorFrame leaves out the right and bottom bounds, while the
            // handles sit on Left + Width and Top + Height.
            DrawOutline({l, t, r + 1, b + 1});
        }
    }
}

void TrpDesignerPage::ShowMarks()
{
    if (!FMarksShown) DrawSelected(1);
}

void TrpDesignerPage::HideMarks()
{
    if (FMarksShown) DrawSelected(1);
}

void TrpDesignerPage::DrawOutline(const TRect& r)
{
    XorFrame(r, clSilver);
}

// The preview follows the longer axis and starts at the press point: a drag of 30 across and 10 up
// shows a horizontal line at the starting height. Equal lengths count as vertical.
void TrpDesignerPage::DrawLinePreview()
{
    const int w = OldRect.Right - OldRect.Left, h = OldRect.Bottom - OldRect.Top;
    const int width = static_cast<int>(std::lround(LastLineWidth));
    if (std::abs(h) >= std::abs(w))
        NotLine(OldRect.Left, OldRect.Top, OldRect.Left, OldRect.Bottom, width);
    else
        NotLine(OldRect.Left, OldRect.Top, OldRect.Right, OldRect.Top, width);
}

// Needs SelNum to agree with the Selected flags, because objs[RightBottom] is read after the loop.
// RightBottom becomes the object reaching furthest right, with the lower bottom edge deciding a
// tie. The box ends at that object's corner, so a narrower object may extend below it.
void TrpDesignerPage::GetMultipleSelected()
{
    LeftTopX = LeftTopY = 10000;
    RightBottom = -1;
    SelectionBoxValid = false;
    if (SelNum < 2) return;
    const auto& objs = Objects();
    for (int i = 0; i < static_cast<int>(objs.size()); ++i) {
        TrpView* v = objs[i];
        if (!v->Selected) continue;
        // The bounds saved here are what ApplyGroupResize scales from throughout the drag.
        v->SaveX = v->Left;
        v->SaveY = v->Top;
        v->SaveDX = v->Width;
        v->SaveDY = v->Height;
        if (RightBottom < 0) {
            RightBottom = i;
        } else {
            TrpView* rb = objs[RightBottom];
            const int right = v->Left + v->Width, rbRight = rb->Left + rb->Width;
            if (right > rbRight || (right == rbRight && v->Top + v->Height > rb->Top + rb->Height)) RightBottom = i;
        }
        LeftTopX = std::min(LeftTopX, v->Left);
        LeftTopY = std::min(LeftTopY, v->Top);
    }
    TrpView* rb = objs[RightBottom];
    SelectionBox = {LeftTopX, LeftTopY, rb->Left + rb->Width, rb->Top + rb->Height};
    // ApplyGroupResize stretches OldRect and compares it with SelectionBox, so both must start out
    // equal.
    OldRect = SelectionBox;
    SelectionBoxValid = true;
}

// -- grid -------------------------------------------------------------------

bool TrpDesignerPage::GridStep(int x, int y, int& dx, int& dy) const
{
    // The step is measured from the last point acted on, not from the last mouse event. Callers
    // advance LastX and LastY by the returned step, so a remainder carries over to the next move.
    dx = x - LastX;
    dy = y - LastY;
    // Without alignment this reports true even for a step of zero, which is why callers test dx or
    // dy where that matters.
    if (!Form->GridAlign) return true;
    const int g = Form->GridSize;
    if (std::abs(dx) < g && std::abs(dy) < g) return false;
    // The remainder is cut towards zero: with a grid of 8, a distance of 19 gives 16 and -19 gives
    // -16. When just one axis has reached the grid size, the other becomes 0.
    dx -= dx % g;
    dy -= dy % g;
    return true;
}

// Drops to the grid line at or before the point: with a grid of 8, 23 becomes 16. Compare
// LineStart, which rounds to the nearest line.
void TrpDesignerPage::SnapPoint(int& x, int& y) const
{
    if (!Form->GridAlign) return;
    x = x / Form->GridSize * Form->GridSize;
    y = y / Form->GridSize * Form->GridSize;
}

// Attaches a new line to the nearest corner of an object that is closer than one grid step, so
// that lines meet existing objects even off the grid. Otherwise the point goes to the nearest grid
// crossing: with a grid of 8, 21 becomes 24.
void TrpDesignerPage::LineStart(int& x, int& y) const
{
    if (!Form->GridAlign) return;
    const int g = Form->GridSize;
    double best = g;
    int bx = 0, by = 0;
    bool found = false;
    for (TrpView* v : Objects()) {
        const int xs[2] = {v->Left, v->Left + v->Width}, ys[2] = {v->Top, v->Top + v->Height};
        for (int cx : xs)
            for (int cy : ys) {
                const double d = std::hypot(cx - x, cy - y);
                if (d < best) {
                    best = d;
                    bx = cx;
                    by = cy;
                    found = true;
                }
            }
    }
    if (found) {
        x = bx;
        y = by;
    } else {
        x = static_cast<int>(std::lround(static_cast<double>(x) / g)) * g;
        y = static_cast<int>(std::lround(static_cast<double>(y) / g)) * g;
    }
}

// The area reaches one pixel further right and down than left and up: a handle at 50 with
// tolerance 2 takes 48 to 53.
bool TrpDesignerPage::OnHandle(int hx, int hy, int x, int y, int tolerance) const
{
    return hx - tolerance <= x && x <= hx + tolerance + 1 && hy - tolerance <= y && y <= hy + tolerance + 1;
}

// OB3 is the tool from which Insert makes a band, so its shadow spans the page width; other tools
// show the form's default size.
TRect TrpDesignerPage::ShadowRect(int x, int y) const
{
    TrpTBButton* tool = Form->PressedTool();
    if (tool == Form->OB3) return {x, y, x + CurPage()->PrnInfo.PPgWidth, y + 40};
    const TSize size = Form->GetDefaultSize();
    return {x, y, x + size.cx, y + size.cy};
}

// Toggles the shadow at OldRect. Call it once before OldRect changes and once after.
void TrpDesignerPage::DrawInsertShadow()
{
    XorFrame({OldRect.Left, OldRect.Top, OldRect.Right + 1, OldRect.Bottom + 1}, clSilver);
}

// The rectangle is ignored and the whole sheet is drawn again.
void TrpDesignerPage::RedrawChanged(const TRect&)
{
    Draw(rpTopSelected());
}

// -- mouse ------------------------------------------------------------------

void TrpDesignerPage::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TPanel::MouseDown(button, shift, x, y);
    MDown(button, shift, x, y);
}

void TrpDesignerPage::MouseMove(TShiftState shift, int x, int y)
{
    TPanel::MouseMove(shift, x, y);
    MMove(shift, x, y);
}

void TrpDesignerPage::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TPanel::MouseUp(button, shift, x, y);
    MUp(button, shift, x, y);
}

void TrpDesignerPage::DblClick()
{
    TPanel::DblClick();
    DClick();
}

void TrpDesignerPage::CMMouseLeave(TMessage& message)
{
    TPanel::CMMouseLeave(message);
    MLeave();
}

// FCursor also selects the gesture in MDown, MMove and MUp, so the cursor must be changed here to
// keep the stored and the visible one equal.
void TrpDesignerPage::SetDesignCursor(TCursor cursor)
{
    FCursor = cursor;
    SetCursor(cursor);
}

void TrpDesignerPage::MDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // DClick sets this flag so that the next press is dropped instead of starting a gesture.
    if (SkipMouseDown) {
        SkipMouseDown = false;
        return;
    }
    if (!CurPage()) return;
    // A right press breaks off a rubber band. Its frame has to be erased while OldRect still
    // describes it.
    if (button == TMouseButton::mbRight && Down && RubberBand) XorFrame(Normalized(OldRect), clSilver);
    RubberBand = false;
    // The marks must go before the selection changes, since they are erased by drawing them again
    // from the current selection.
    HideMarks();
    Down = true;
    auto& objs = Objects();
    const bool left = button == TMouseButton::mbLeft;
    auto startFresh = [&] {
        Form->Unselect();
        RightBottom = -1;
        SelectionBoxValid = false;
        AnchorObject = nullptr;
        Form->SelectionChanged();
    };
    if (left && (shift.Contains(TShiftStateFlag::ssCtrl) || FCursor == crCross)) {
        RubberBand = true;
        if (FCursor == crCross) {
            // Removes the hover shadow, then keeps its rectangle in SelectionBox before OldRect
            // becomes the start of the drag.
            DrawInsertShadow();
            SnapPoint(x, y);
            SelectionBox = OldRect;
        }
        OldRect = {x, y, x, y};
        startFresh();
        return;
    }
    if (left && FCursor == crPencil) {
        LineStart(x, y);
        OldRect = {x, y, x, y};
        startFresh();
        LastX = x;
        LastY = y;
        return;
    }
    // With a resize or split cursor this block is skipped: the press landed on a handle or shared
    // edge, and the selection must stay as it is.
    if (FCursor == crDefault) {
        TrpView* found = nullptr;
        // Runs backwards because later objects are drawn on top, so the one the user sees under
        // the pointer is found first.
        for (int i = static_cast<int>(objs.size()) - 1; i >= 0 && !found; --i)
            if (Contains(objs[i]->CreateClipRegion(false), x, y)) found = objs[i];
        bool unchanged = false;
        if (found) {
            if (shift.Contains(TShiftStateFlag::ssShift)) {
                found->Selected = !found->Selected;
                SelNum += found->Selected ? 1 : -1;
            } else if (found->Selected) {
                // Pressing on an already selected object keeps the whole group, so that the group
                // can be dragged.
                unchanged = true;
            } else {
                Form->Unselect();
                found->Selected = 1;
                SelNum = 1;
            }
            if (SelNum == 0) {
                AnchorObject = nullptr;
            } else if (SelNum == 1) {
                // A Shift click may have deselected the found object and left a different one as
                // the only selection.
                AnchorObject = found->Selected ? found : Form->SelectedObject();
            } else if (AnchorObject && !AnchorObject->Selected) {
                AnchorObject = nullptr;
            }
        } else {
            Form->Unselect();
            AnchorObject = nullptr;
            // A left press on an empty spot starts a rubber band and ends here. A right press goes
            // on to the popup menu with the selection cleared.
            if (left) {
                RubberBand = true;
                OldRect = {x, y, x, y};
                GetMultipleSelected();
                Form->SelectionChanged();
                return;
            }
        }
        GetMultipleSelected();
        if (!unchanged) Form->SelectionChanged();
    }
    if (SelNum == 0) {
        RightBottom = -1;
        SelectionBoxValid = false;
    }
    LastX = x;
    LastY = y;
    Moved = false;
    FirstChangePending = true;
    FirstMove = true;
    FTolerance = 2;
    if (!left) {
        ShowMarks();
        // Cleared before the menu opens, so that later mouse moves are not taken for a drag.
        Down = false;
        Form->Popup1Popup(Form->Popup1);
        const TPoint p = ClientToScreen({x, y});
        Form->Popup1->Popup(p.X, p.Y);
    } else if (Form->ObjectMoving == 0) {
        // With ObjectMoving at 0 a drag shows outlines instead of redrawing the objects. FOutlines
        // tells MUp to erase them.
        DrawSelected(2);
        FOutlines = true;
    }
}

void TrpDesignerPage::ExtendBandSelection(TShiftState shift)
{
    // Dragging a band alone takes the objects lying wholly inside it.
    if (SelNum != 1 || shift.Contains(TShiftStateFlag::ssAlt)) return;
    // The band test needs a single selection, so once objects have been added a second call
    // returns at once. Holding Alt moves the band without its contents.
    TrpView* band = Form->SelectedObject();
    if (!band || !rpIsBand(band)) return;
    int added = 0;
    for (TrpView* v : Objects())
        if (!rpIsBand(v) && !v->Selected && v->Left >= band->Left && v->Top >= band->Top &&
            v->Left + v->Width <= band->Left + band->Width && v->Top + v->Height <= band->Top + band->Height) {
            v->Selected = 1;
            ++added;
        }
    if (!added) return;
    SelNum += added;
    Form->SelectionChanged();
    // The saved bounds and the group box must include the added objects.
    GetMultipleSelected();
}

void TrpDesignerPage::MMove(TShiftState shift, int x, int y)
{
    TrpPage* page = CurPage();
    if (!page) return;
    Moved = true;
    int dx = 0, dy = 0;
    // Rubber bands and the pencil are left out because they change no existing object; Insert and
    // InsertLine record entries of their own. The entry is made before the step is applied, so it
    // can hold the old state.
    if (FirstChangePending && Down && !RubberBand && FCursor != crPencil && SelNum > 0 && GridStep(x, y, dx, dy)) {
        // The first step that acts records the undo entry, after a dragged
        // band took the objects inside it, so that undo restores them too.
        if (FCursor == crDefault && FirstMove && (dx || dy)) ExtendBandSelection(shift);
        rpBuildSelectionRegion();
        Form->AddUndoAction(acEdit);
    }
    TrpTBButton* tool = Form->PressedTool();
    // While no button is held, the pressed tool sets cursor and mode: OB6 draws lines, OB1 or no
    // tool selects, and any other tool shows an insert shadow and returns early.
    if (!Down) {
        if (tool == Form->OB6) {
            SelectMode = true;
            if (FCursor != crPencil) SetDesignCursor(crPencil);
        } else if (tool == Form->OB1 || !tool) {
            SelectMode = true;
            if (FCursor == crCross || FCursor == crPencil) SetDesignCursor(crDefault);
        } else {
            SelectMode = false;
            SnapPoint(x, y);
            // On entering insert mode there is no shadow to erase yet. Later moves erase the old
            // one, shift it without changing its size and draw it again.
            if (FCursor != crCross) {
                OldRect = ShadowRect(x, y);
                DrawInsertShadow();
                SetDesignCursor(crCross);
            } else {
                DrawInsertShadow();
                OldRect = {x, y, x + OldRect.Width(), y + OldRect.Height()};
                DrawInsertShadow();
            }
            ShowOldRect = true;
            Form->PBox1->Invalidate();
            return;
        }
    }
    auto& objs = Objects();
    if (SelectMode || Down) {
        if (!Down && SelNum == 1 && tool != Form->OB6) {
            TrpView* v = objs[rpTopSelected()];
            const int l = v->Left, t = v->Top, r = v->Left + v->Width, b = v->Top + v->Height;
            const int mx = l + v->Width / 2, my = t + v->Height / 2;
            TCursor c = crDefault;
            // Corners are tested before sides, so on a small object whose handles overlap the
            // corner wins.
            if (OnHandle(l, t, x, y, FTolerance) || OnHandle(r, b, x, y, FTolerance)) c = crSizeNWSE;
            else if (OnHandle(r, t, x, y, FTolerance) || OnHandle(l, b, x, y, FTolerance)) c = crSizeNESW;
            else if (OnHandle(mx, t, x, y, FTolerance) || OnHandle(mx, b, x, y, FTolerance)) c = crSizeNS;
            else if (OnHandle(l, my, x, y, FTolerance) || OnHandle(r, my, x, y, FTolerance)) c = crSizeWE;
            SetDesignCursor(c);
        } else if (!Down && SelNum > 1 && tool != Form->OB6) {
            TCursor c = crDefault;
            if (RightBottom >= 0) {
                TrpView* rb = objs[RightBottom];
                if (OnHandle(rb->Left + rb->Width, rb->Top + rb->Height, x, y, FTolerance)) c = crSizeNWSE;
            }
            for (TrpView* v : objs) {
                if (c != crDefault) break;
                // Looks for two selected objects, not bands, that share a vertical edge exactly,
                // with the pointer at most 2 pixels from it inside v. If o spans 0 to 100 and v
                // starts at 100, x from 100 to 102 qualifies, with o as the left view and v as the
                // right.
                if (!v->Selected || rpIsBand(v)) continue;
                if (x < v->Left || x > v->Left + v->Width || y < v->Top || y > v->Top + v->Height) continue;
                for (TrpView* o : objs) {
                    if (o == v || !o->Selected || rpIsBand(o)) continue;
                    const bool leftOf = o->Left + o->Width == v->Left && x >= v->Left && x <= v->Left + 2;
                    const bool rightOf = o->Left == v->Left + v->Width && x <= v->Left + v->Width &&
                                         x >= v->Left + v->Width - 2;
                    if (!leftOf && !rightOf) continue;
                    c = crHSplit;
                    // Edge keeps the starting place while x0 and x1 follow the pointer; EndDrag
                    // takes their difference as the shift.
                    Split.Edge = leftOf ? v->Left : v->Left + v->Width;
                    Split.x0 = Split.x1 = Split.Edge;
                    Split.y0 = v->Top;
                    Split.y1 = v->Top + v->Height;
                    Split.LeftView = leftOf ? o : v;
                    Split.RightView = leftOf ? v : o;
                    break;
                }
            }
            SetDesignCursor(c);
        } else if (Down && SelectionBoxValid && FCursor == crHSplit) {
            // Vertical movement alone can satisfy GridStep, so dx is tested as well.
            if (GridStep(x, y, dx, dy) && dx) {
                NotLine(Split.x0, Split.y0, Split.x1, Split.y1, 1);
                Split.x0 += dx;
                Split.x1 += dx;
                NotLine(Split.x0, Split.y0, Split.x1, Split.y1, 1);
                LastX += dx;
            }
        } else if (Down && SelectionBoxValid && SelNum > 1 && FCursor == crSizeNWSE) {
            // ApplyGroupResize advances LastX and LastY itself, unlike ApplyMove and ApplyResize.
            if (GridStep(x, y, dx, dy)) ApplyGroupResize(dx, dy);
        } else if (Down && FCursor == crDefault && SelNum > 0 && !RubberBand) {
            if (GridStep(x, y, dx, dy)) {
                if (FirstMove && (dx || dy)) ExtendBandSelection(shift);
                FirstMove = false;
                ApplyMove(dx, dy);
                LastX += dx;
                LastY += dy;
                Form->PBox1->Invalidate();
            }
        } else if (Down && SelNum == 1 && IsResizeCursor(FCursor)) {
            if (GridStep(x, y, dx, dy)) {
                FTolerance = 3;
                ApplyResize(dx, dy);
                LastX += dx;
                LastY += dy;
                Form->PBox1->Invalidate();
            }
        } else if (Down && FCursor == crPencil) {
            if (GridStep(x, y, dx, dy)) {
                DrawLinePreview();
                // The end point may lie left of or above the start; InsertLine sorts this out
                // later.
                OldRect.Right += dx;
                OldRect.Bottom += dy;
                DrawLinePreview();
                LastX += dx;
                LastY += dy;
            }
        }
    }
    if (Down && RubberBand) {
        XorFrame(Normalized(OldRect), clSilver);
        // SelectMode is false while inserting, so a new object's corner snaps to the grid, whereas
        // a selecting rubber band follows the pointer freely.
        if (!SelectMode) SnapPoint(x, y);
        OldRect = {OldRect.Left, OldRect.Top, x, y};
        XorFrame(Normalized(OldRect), clSilver);
        if (!SelectMode) {
            ShowOldRect = true;
            Form->PBox1->Invalidate();
        }
    }
}

// In outline mode the outlines are erased at the old bounds and drawn at the new ones, so the
// change of bounds must stay between the two calls. The objects themselves are redrawn in EndDrag.
void TrpDesignerPage::ApplyMove(int dx, int dy)
{
    const bool shape = Form->ObjectMoving == 0;
    if (shape) DrawSelected(2);
    for (TrpView* v : Objects())
        if (v->Selected) {
            v->Left += dx;
            v->Top += dy;
        }
    if (shape)
        DrawSelected(2);
    else
        RedrawChanged(SelectionRegion);
}

void TrpDesignerPage::ApplyResize(int dx, int dy)
{
    TrpView* v = Objects()[rpTopSelected()];
    const bool shape = Form->ObjectMoving == 0;
    if (shape) DrawSelected(2);
    const int l = v->Left, t = v->Top, r = v->Left + v->Width;
    const int mx = l + v->Width / 2, my = t + v->Height / 2;
    if (FCursor == crSizeNWSE) {
        // The handle is chosen at the first step and kept until EndDrag clears ResizeMode, since
        // the object's edges move away from the point tested here. LastX and LastY still hold the
        // press point then, as MMove advances them after this call.
        if (ResizeMode != 1 && ResizeMode != 2) ResizeMode = OnHandle(l, t, LastX, LastY, 3) ? 1 : 2;
    } else if (FCursor == crSizeNESW) {
        if (ResizeMode != 3 && ResizeMode != 4) ResizeMode = OnHandle(r, t, LastX, LastY, 3) ? 3 : 4;
    } else if (FCursor == crSizeWE) {
        if (ResizeMode != 5 && ResizeMode != 6) ResizeMode = OnHandle(l, my, LastX, LastY, 3) ? 5 : 6;
    } else if (FCursor == crSizeNS) {
        if (ResizeMode != 7 && ResizeMode != 8) ResizeMode = OnHandle(mx, t, LastX, LastY, 3) ? 7 : 8;
    }
    switch (ResizeMode) {
        // Moving a left or top edge changes position and size by opposite amounts, which holds the
        // other edge still: Left 100 and Width 50 with dx 8 become 108 and 42. A size may turn
        // negative here; EndDrag puts that right.
        case 1: v->Left += dx; v->Width -= dx; v->Top += dy; v->Height -= dy; break;
        case 2: v->Width += dx; v->Height += dy; break;
        case 3: v->Top += dy; v->Width += dx; v->Height -= dy; break;
        case 4: v->Left += dx; v->Width -= dx; v->Height += dy; break;
        case 5: v->Left += dx; v->Width -= dx; break;
        case 6: v->Width += dx; break;
        case 7: v->Top += dy; v->Height -= dy; break;
        case 8: v->Height += dy; break;
        default: break;
    }
    if (shape)
        DrawSelected(2);
    else
        RedrawChanged(SelectionRegion);
}

void TrpDesignerPage::ApplyGroupResize(int dx, int dy)
{
    const bool shape = Form->ObjectMoving == 0;
    if (shape) DrawSelected(2);
    OldRect.Right += dx;
    OldRect.Bottom += dy;
    LastX += dx;
    LastY += dy;
    // A box without width (or height) keeps that dimension rather than
    // dividing by zero.
    const int boxW = SelectionBox.Width(), boxH = SelectionBox.Height();
    // Factors compare the stretched box with the original one: 120 against 100 gives 1.2.
    const double kx = boxW != 0 ? static_cast<double>(OldRect.Width()) / boxW : 1.0;
    const double ky = boxH != 0 ? static_cast<double>(OldRect.Height()) / boxH : 1.0;
    // Rounds both ends and takes the length between them, so objects that touched still touch.
    // With k 1.5 and origin 0, neighbours at 0 and 5, each 5 wide, become 0 with width 8 and 8
    // with width 7. Rounding each length alone would give 8 twice and an overlap.
    auto scale = [](int saved, int size, int origin, double k, int& pos, int& len) {
        const double from = (saved - origin) * k;
        const long start = std::lround(from);
        const long scaled = std::lround(size * k);
        pos = static_cast<int>(start) + origin;
        len = static_cast<int>(scaled + (std::lround(from + size * k) - start - scaled));
    };
    for (TrpView* v : Objects()) {
        if (!v->Selected) continue;
        // Scales from the saved bounds rather than the current ones, so rounding errors do not add
        // up over many steps.
        scale(v->SaveX, v->SaveDX, LeftTopX, kx, v->Left, v->Width);
        scale(v->SaveY, v->SaveDY, LeftTopY, ky, v->Top, v->Height);
    }
    if (shape)
        DrawSelected(2);
    else
        RedrawChanged(SelectionRegion);
    Form->PBox1->Invalidate();
}

void TrpDesignerPage::MUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button != TMouseButton::mbLeft || !CurPage()) return;
    if (!Down) return;
    // Must come before the finishing methods, because Draw shows the marks again just when Down is
    // false.
    Down = false;
    if (FOutlines) {
        // Erases the outlines while the bounds and the selection still match what was drawn.
        DrawSelected(2);
        FOutlines = false;
    }
    // Inserting and selecting both set RubberBand; SelectMode tells them apart, so this test has
    // to come before the plain rubber band case.
    if (!SelectMode && RubberBand) {
        Insert();
    } else if (FCursor == crPencil) {
        InsertLine();
    } else if (RubberBand) {
        EndRubberBand();
    } else {
        EndDrag();
    }
    ShowOldRect = false;
    Form->PBox1->Invalidate();
}

void TrpDesignerPage::Insert()
{
    TrpPage* page = CurPage();
    SelectMode = true;
    // The frame is erased before OldRect is replaced or normalized.
    XorFrame(Normalized(OldRect), clSilver);
    // A click without a drag takes the place and size of the shadow that MDown saved.
    if (OldRect.Left == OldRect.Right && OldRect.Top == OldRect.Bottom) OldRect = SelectionBox;
    OldRect = Normalized(OldRect);
    RubberBand = false;
    TrpTBButton* tool = Form->PressedTool();
    TrpView* v = nullptr;
    if (tool == Form->OB3) {
        TrpBandType type = btMasterData;
        // If no chooser is set or it returns false, v stays null and nothing is inserted.
        if (Form->ChooseBandType && Form->ChooseBandType(type)) {
            v = rpCreateViewObject(otBand, "");
            static_cast<TrpBandView*>(v)->SetBandType(type);
            std::string base = rpBandNames[type];
            // Joins the first two words of the band's name: "Master data" would become
            // "MasterData". Further blanks stay.
            const auto blank = base.find(' ');
            if (blank != std::string::npos) {
                base.erase(blank, 1);
                if (blank < base.size()) base[blank] = static_cast<char>(std::toupper(static_cast<unsigned char>(base[blank])));
            }
            v->BaseName = base;
        }
    } else if (tool == Form->OB5) {
        v = rpCreateViewObject(otSubReport, "");
        // The page count before Add is the zero-based index of the page about to be added: with
        // two pages it is 2. The two lines must keep this order.
        static_cast<TrpSubReportView*>(v)->SubPage = rpCurReport->Pages->GetCount();
        rpCurReport->Pages->Add();
    } else if (tool && tool->Tag >= 10) {
        const auto& addIns = rpAddInRegistry();
        // Tags from 10 upwards count through the registered add-ins, so 12 means index 2. An index
        // beyond the registry inserts nothing.
        const std::size_t index = static_cast<std::size_t>(tool->Tag - 10);
        if (index < addIns.size()) v = rpCreateViewObject(otAddIn, addIns[index].ClassName);
    } else if (tool && (tool->Tag == 0 || tool->Tag == 1)) {
        v = rpCreateViewObject(static_cast<uint8_t>(tool->Tag), "");
    }
    if (v) {
        page->Objects.push_back(v);
        v->CreateUniqueName();
        // A drag that is flat in either direction gives up both dimensions: 80 by 0 becomes the
        // default size for a memo and 40 by 40 for other objects.
        if (OldRect.Width() == 0 || OldRect.Height() == 0) {
            TSize size{40, 40};
            if (dynamic_cast<TrpMemoView*>(v)) size = Form->GetDefaultSize();
            OldRect = {OldRect.Left, OldRect.Top, OldRect.Left + size.cx, OldRect.Top + size.cy};
        }
        Form->Unselect();
        v->SetBounds(OldRect.Left, OldRect.Top, OldRect.Width(), OldRect.Height());
        if (rpIsBand(v)) {
            const TrpBandType type = static_cast<TrpBandView*>(v)->GetBandType();
            // Cross bands keep the drawn width unless it nearly fills the sheet, in which case
            // they shrink to 40.
            if (type >= btCrossHeader && type <= btCrossFooter) {
                if (v->Width > GetWidth() - 10) v->Width = 40;
            } else {
                // A band spans the page.
                v->Left = 0;
                v->Width = page->PrnInfo.PPgWidth;
            }
        }
        v->FrameWidth = LastFrameWidth;
        v->FrameColor = LastFrameColor;
        v->FillColor = LastFillColor;
        if (!rpIsBand(v)) v->FrameTyp = LastFrameTyp;
        if (auto* m = dynamic_cast<TrpMemoView*>(v)) {
            m->Font->SetName(LastFontName);
            m->Font->SetSize(LastFontSize);
            m->Font->SetColor(LastFontColor);
            m->Font->SetStyle(rpFontStyleFromInt(LastFontStyle));
            m->Adjust = LastAdjust;
        }
        v->Selected = 1;
        SelNum = 1;
        // The new band was appended on top of the objects and has to be sorted beneath them before
        // Draw.
        if (rpIsBand(v)) rpSortBands(page);
        if (v->Typ == otSubReport) Form->UpdatePageTabs();
        Draw(rpTopSelected());
        Form->SelectionChanged();
        Form->AddUndoAction(acInsert);
        // Relies on AddUndoAction having just put this insert's entry at the end of the list; the
        // flag records that a page came with the object.
        if (v->Typ == otSubReport && !Form->UndoList.empty()) Form->UndoList.back().PageAdded = true;
        if (Form->EditAfterInsert) Form->ShowEditor();
    }
    if (StickyInsert) {
        // The tool stays active with the cross cursor, so the next MMove will erase a shadow at
        // OldRect. Drawing it here keeps the XOR pairs even.
        DrawInsertShadow();
    } else {
        Form->OB1->SetDown(true);
        SetDesignCursor(crDefault);
    }
}

// Turns the preview into a line object. Tool and cursor are left unchanged, so another line can
// follow at once.
void TrpDesignerPage::InsertLine()
{
    DrawLinePreview();
    TrpView* v = rpCreateViewObject(otLine, "");
    v->CreateUniqueName();
    int w = OldRect.Right - OldRect.Left, h = OldRect.Bottom - OldRect.Top;
    v->Left = OldRect.Left;
    v->Top = OldRect.Top;
    // Width and height are made positive, but the position moves just along the longer axis, to
    // match the preview: w -30 and h 10 give width 30 with Left at the end point. For a mostly
    // vertical line Left stays at the press point.
    if (w < 0) {
        w = -w;
        if (std::abs(h) < w) v->Left = OldRect.Right;
    }
    if (h < 0) {
        h = -h;
        if (w < h) v->Top = OldRect.Bottom;
    }
    v->Width = w;
    v->Height = h;
    Form->Unselect();
    v->Selected = 1;
    v->FrameWidth = LastLineWidth;
    v->FrameColor = LastFrameColor;
    SelNum = 1;
    CurPage()->Objects.push_back(v);
    Draw(rpTopSelected());
    Form->SelectionChanged();
    Form->AddUndoAction(acInsert);
}

// Touching the frame is enough to be selected, as the comparisons include the edges. Bands are
// passed over, since they would be caught by almost any frame drawn among their objects.
void TrpDesignerPage::EndRubberBand()
{
    XorFrame(Normalized(OldRect), clSilver);
    RubberBand = false;
    const TRect r = Normalized(OldRect);
    for (TrpView* v : Objects()) {
        if (rpIsBand(v)) continue;
        if (v->Left <= r.Right && v->Left + v->Width >= r.Left && v->Top <= r.Bottom && v->Top + v->Height >= r.Top) {
            v->Selected = 1;
            ++SelNum;
        }
    }
    GetMultipleSelected();
    Form->SelectionChanged();
    ShowMarks();
}

void TrpDesignerPage::EndDrag()
{
    auto& objs = Objects();
    if (FCursor == crHSplit && Moved && SelectionBoxValid && Split.LeftView) {
        NotLine(Split.x0, Split.y0, Split.x1, Split.y1, 1);
        const int diff = Split.x0 - Split.Edge;
        // The split is dropped as a whole if either view would lose its full width: with a right
        // view of 60, a shift of 60 changes nothing.
        if (Split.LeftView->Width + diff > 0 && Split.RightView->Width - diff > 0) {
            Split.LeftView->Width += diff;
            Split.RightView->Left += diff;
            Split.RightView->Width -= diff;
        }
        // RightBottom and the saved bounds are renewed before Draw, which marks the RightBottom
        // corner.
        GetMultipleSelected();
        Draw(rpTopSelected());
    } else if (Moved && SelectionBoxValid && SelNum > 1 && FCursor == crSizeNWSE) {
        Draw(rpTopSelected());
    } else if (!Moved) {
        // A press without movement changed nothing, so the marks hidden by MDown are simply shown
        // again.
        ShowMarks();
    } else if (SelNum == 1) {
        TrpView* v = objs[rpTopSelected()];
        // An object dragged past its opposite edge is turned over: Left 100 with Width -20 becomes
        // Left 80 with Width 20.
        if (v->Width < 0) {
            v->Left += v->Width;
            v->Width = -v->Width;
        }
        if (v->Height < 0) {
            v->Top += v->Height;
            v->Height = -v->Height;
        }
        // ResizeMode is 0 after a plain move, so the view is told of a new size just when a handle
        // was dragged.
        if (ResizeMode != 0) v->Resized();
        Draw(rpTopSelected());
    } else if (SelNum > 1) {
        Draw(rpTopSelected());
        GetMultipleSelected();
    } else {
        ShowMarks();
    }
    Form->ShowPosition();
    Moved = false;
    // Lets the next resize choose its handle afresh.
    ResizeMode = 0;
}

void TrpDesignerPage::DClick()
{
    // MUp returns early when Down is false, so the release that follows the double click ends no
    // gesture.
    Down = false;
    if (SelNum == 0) {
        // Set before the dialog or editor opens, so it is already in force when control returns
        // from there.
        SkipMouseDown = true;
        Form->PageOptions();
    } else if (SelNum == 1) {
        SkipMouseDown = true;
        Form->ShowEditor();
    }
}

// Matters just for the hovering insert shadow. Erasing it, moving OldRect far off the sheet and
// leaving the cross cursor make the next MMove build a new shadow instead of erasing one that is
// gone.
void TrpDesignerPage::MLeave()
{
    if (SelectMode || Down) return;
    if (FCursor == crCross) DrawInsertShadow();
    OldRect = {OldRect.Left - 10000, OldRect.Top - 10000, OldRect.Right - 10000, OldRect.Bottom - 10000};
    SetDesignCursor(crDefault);
}
