/*
 * Keeps tool bars in rows inside docks at a window's edges or in small float windows, and stores
 * bar and form positions in the registry. A drag enters through the bar or its drag box and
 * reaches MoveInDock, which shifts the bar within its dock or hands it to a float window. That
 * window leads the drag on with a dotted screen frame and asks the bar whether a dock lies under
 * the cursor. Bar and window point at each other, so whichever goes first must cut both links. A
 * dock's thickness follows from its visible bars and is recomputed after they change.
 */
#include "report/RP_Dock.h"

#include <algorithm>
#include <vector>

#include <QPainter>
#include <QWidget>

#include "gui/Forms.h"
#include "rtl/Registry.h"
#include "rtl/SysUtils.h"
#include "win/Windows.h"

std::string rpRegistryRoot = "Software\\DovoRurazu";

namespace {

bool Visible(const TControl* c)
{
    return c->GetVisible();
}

// Returns a copy, so callers can move or realign the controls in a loop without upsetting the
// iteration.
std::vector<TControl*> Children(const TWinControl* w)
{
    std::vector<TControl*> out;
    for (int i = 0; i < w->GetControlCount(); ++i) out.push_back(w->GetControl(i));
    return out;
}

void FillFace(TCanvas* c, const TRect& r)
{
    c->GetBrush()->SetColor(clBtnFace);
    c->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    c->FillRect(r);
}

// A registry key below the root, opened for writing or reading.
bool OpenPositionKey(TRegistry& reg, const std::string& sub, bool write)
{
    reg.SetRootKey(HKEY_CURRENT_USER);
    const std::string key = "\\" + rpRegistryRoot + "\\" + sub;
    // Saving creates a missing key; reading one returns false and leaves the registry as it was.
    return write ? reg.OpenKey(key, true) : reg.OpenKeyReadOnly(key);
}

int ReadInt(TRegistry& reg, bool open, const char* name, int def)
{
    if (!open || !reg.ValueExists(name)) return def;
    try {
        // Two failures end in def: text that is no number, through StrToIntDef, and a value that
        // ReadString rejects, through the exception.
        return StrToIntDef(reg.ReadString(name), def);
    } catch (const ERegistryException&) {
        return def;
    }
}

// A stored place on the screen; one beyond the coordinates a window system
// takes (a damaged store) is not taken.
int ReadPlace(TRegistry& reg, bool open, const char* name, int def)
{
    const int v = ReadInt(reg, open, name, def);
    return v >= -32768 && v <= 32767 ? v : def;
}

// A stored width or height; one below zero or beyond the screen's is not
// taken: a window that size would need memory for pixels nobody sees.
int ReadExtent(TRegistry& reg, bool open, const char* name, int def, bool across)
{
    // Without a Screen object the limit falls back to 32767. The default is returned untested, so
    // it may lie beyond the limit.
    const int screen = Screen ? (across ? Screen->GetWidth() : Screen->GetHeight()) : 0;
    const int v = ReadInt(reg, open, name, def);
    return v >= 0 && v <= (screen > 0 ? screen : 32767) ? v : def;
}

bool ReadFlag(TRegistry& reg, bool open, const char* name, bool def)
{
    return ReadInt(reg, open, name, def ? 1 : 0) != 0;
}

std::string ReadText(TRegistry& reg, bool open, const char* name, const std::string& def)
{
    if (!open || !reg.ValueExists(name)) return def;
    try {
        return reg.ReadString(name);
    } catch (const ERegistryException&) {
        return def;
    }
}

// The frame that follows a dragged float window: a transparent top-level
// widget that paints four nested dotted rectangles.
class TFocusFrame : public QWidget {
public:
    TFocusFrame()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput)
    {
        // Together with the window flags this makes a pure overlay: input passes through to the
        // windows below, so the mouse moves that drive the drag are not caught by the frame, and
        // showing it does not take the activation.
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    // The rectangle as requested, kept apart from the widget's geometry because that is raised to
    // at least one pixel; the toggle compares with this one.
    TRect Shown{};

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        // drawRect covers one pixel more than the width it is given, hence the 1: in a widget 100
        // wide the first rectangle spans pixels 0 to 99 and the second 1 to 98.
        for (int i = 0; i < 4; ++i) p.drawRect(i, i, width() - 1 - 2 * i, height() - 1 - 2 * i);
    }
};

// Exists only while a frame is shown.
TFocusFrame* FocusFrame = nullptr;

}  // namespace

// Works as a toggle: a second call with the same rectangle removes the frame, a different
// rectangle moves it. Callers must keep the last rectangle and pass it again unchanged to clear
// the frame.
void rpDrawScreenFocusFrame(const TRect& rect)
{
    if (FocusFrame && FocusFrame->Shown == rect) {
        delete FocusFrame;
        FocusFrame = nullptr;
        return;
    }
    if (!FocusFrame) FocusFrame = new TFocusFrame;
    FocusFrame->Shown = rect;
    FocusFrame->setGeometry(rect.Left, rect.Top, std::max(1, rect.Width()), std::max(1, rect.Height()));
    FocusFrame->show();
}

bool rpScreenFocusFrameShown()
{
    return FocusFrame != nullptr;
}

// ---------------------------------------------------------------------------
// TrpDock

TrpDock::TrpDock(TComponent* owner) : TPanel(owner)
{
    SetBevelOuter(TBevelCut::bvNone);
    // One pixel is also the thickness AdjustBounds gives a dock without visible bars.
    SetHeight(1);
}

void TrpDock::Loaded()
{
    TPanel::Loaded();
    AdjustBounds();
}

void TrpDock::Paint()
{
    FillFace(GetCanvas(), GetClientRect());
    if (ComponentState().Contains(TComponentStateFlag::csDesigning)) {
        GetCanvas()->GetBrush()->SetColor(clBtnShadow);
        GetCanvas()->FrameRect(GetClientRect());
    }
}

// Removes empty rows, then fits the thickness to the bars. Near is the edge at coordinate 0, far
// the opposite one. A top or left dock counts its rows from the near edge; the others count from
// the far edge, because their new rows open at the near one. Hidden bars hold no row.
void TrpDock::AdjustBounds()
{
    const bool horz = IsHorizontal();
    const bool nearEdge = GetAlign() == TAlign::alTop || GetAlign() == TAlign::alLeft;
    auto setThickness = [&](int t) {
        if (horz)
            SetHeight(t);
        else
            SetWidth(t);
    };
    if (GetControlCount() == 0) {
        setThickness(1);
        return;
    }
    std::vector<TControl*> bars;
    for (TControl* c : Children(this))
        if (Visible(c)) bars.push_back(c);
    auto nearOf = [&](TControl* c) { return horz ? c->GetTop() : c->GetLeft(); };
    auto farOf = [&](TControl* c) { return horz ? c->GetTop() + c->GetHeight() : c->GetLeft() + c->GetWidth(); };
    auto shift = [&](TControl* c, int d) {
        if (horz)
            c->SetTop(c->GetTop() + d);
        else
            c->SetLeft(c->GetLeft() + d);
    };

    const int thickness = horz ? GetHeight() : GetWidth();
    int rows = thickness / RowSize;
    if (nearEdge) {
        // Suppose RowSize is 26, the thickness 79, and two bars 26 thick start at 0 and 52. Row 0
        // is occupied, the row at 26 is not, so the second bar moves to 26 and rows drops to 2. k
        // stays on that row, because what moved into it has yet to be tested.
        for (int k = 0; k < rows;) {
            const int b = k * RowSize;
            const bool occupied = std::any_of(bars.begin(), bars.end(), [&](TControl* c) {
                return nearOf(c) == b || (nearOf(c) < b && b < farOf(c));
            });
            if (occupied) {
                ++k;
                continue;
            }
            for (TControl* c : bars)
                if (nearOf(c) > b) shift(c, -RowSize);
            --rows;
        }
    } else {
        const int original = rows;
        // The same figures at a bottom dock: bars ending at 79 and 27 leave the row ending at 53
        // empty, so the first bar moves to end at 53. k advances in either case, since the shifted
        // bars belong to rows already tested.
        for (int k = 0; k < original; ++k) {
            const int b = thickness - k * RowSize;
            const bool occupied = std::any_of(bars.begin(), bars.end(), [&](TControl* c) {
                return farOf(c) == b || (nearOf(c) < b && b < farOf(c));
            });
            if (occupied) continue;
            for (TControl* c : bars)
                if (farOf(c) > b) shift(c, -RowSize);
            --rows;
        }
    }

    int c = rows * RowSize + 1;
    for (TControl* bar : bars) {
        // A bar dropped on the open side of a bottom or right dock has a negative position. The
        // bars are shifted together so that this one starts at 1: a bar 26 high at -25 in an empty
        // dock gives d = 26 and a thickness of 27.
        if (!nearEdge && nearOf(bar) < 0) {
            const int d = 1 - nearOf(bar);
            for (TControl* other : bars) shift(other, d);
            c += d;
            break;
        }
        // A bar in a new outer row reaches past the rows counted so far: placed at 26 with a
        // height of 26 it ends at 52, beyond 27, so the dock becomes 53 thick.
        if (nearEdge && farOf(bar) > c) {
            c = farOf(bar) + 1;
            break;
        }
    }
    if (!nearEdge)
        for (TControl* bar : bars) c = std::max(c, farOf(bar));
    setThickness(c);
}

// ---------------------------------------------------------------------------
// TrpDragBox

TrpDragBox::TrpDragBox(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(0, 0, 11, 11);
}

void TrpDragBox::Paint()
{
    TCanvas* c = GetCanvas();
    FillFace(c, GetClientRect());
    auto* bar = dynamic_cast<TrpToolBar*>(GetParent());
    // In a dock at the left or right side the two ridges lie one below the other, otherwise side
    // by side.
    const bool horz = !bar || bar->GetDockAlign() != 3;
    for (int from : {2, 5}) {
        TRect r = horz ? TRect{from, 0, from + 3, GetHeight()} : TRect{0, from, GetWidth(), from + 3};
        Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
    }
}

void TrpDragBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    // The bar keeps the drag state, so its own surface and this box act alike. Screen coordinates
    // are needed because the box travels with the bar, and client coordinates would change under a
    // cursor at rest.
    if (auto* bar = dynamic_cast<TrpToolBar*>(GetParent())) bar->DragStart(ClientToScreen(TPoint{x, y}));
}

void TrpDragBox::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (auto* bar = dynamic_cast<TrpToolBar*>(GetParent())) bar->DragMove(ClientToScreen(TPoint{x, y}));
}

void TrpDragBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseUp(button, shift, x, y);
    if (auto* bar = dynamic_cast<TrpToolBar*>(GetParent())) bar->DragEnd();
}

// ---------------------------------------------------------------------------
// TrpToolBar

TrpToolBar::TrpToolBar(TComponent* owner) : TPanel(owner)
{
    SetBevelOuter(TBevelCut::bvNone);
    SetHeight(26);
    FDragBox = new TrpDragBox(this);
    FDragBox->SetParent(this);
    FDragBox->SetAlign(TAlign::alLeft);
}

TrpToolBar::~TrpToolBar()
{
    if (FFloatWindow) {
        // The link is cleared and the bar unparented before the window is deleted. The window's
        // destructor then finds that the bar no longer refers to it and does not call back into a
        // bar that is being destroyed.
        TrpFloatWindow* w = FFloatWindow;
        FFloatWindow = nullptr;
        SetParent(nullptr);
        w->ReleaseToolBar();
        w->Hide();
        delete w;
    }
}

TrpDock* TrpToolBar::ParentDock() const
{
    return dynamic_cast<TrpDock*>(GetParent());
}

void TrpToolBar::InsertControl(TControl* control)
{
    // The drag box is a child too and takes one of the places. The test comes before the
    // insertion, so a refused control leaves the bar unchanged.
    if (GetControlCount() >= MaxControls)
        throw EInvalidOperation("A tool bar holds at most " + std::to_string(MaxControls) + " controls");
    TPanel::InsertControl(control);
}

// Folds the parent's alignment into a direction: 1 for top or bottom, 3 for left or right, 0
// without a parent. The callers here compare with 1 and 3.
int TrpToolBar::GetDockAlign() const
{
    if (!GetParent()) return 0;
    switch (GetParent()->GetAlign()) {
    case TAlign::alTop:
    case TAlign::alBottom: return 1;
    case TAlign::alLeft:
    case TAlign::alRight: return 3;
    default: return static_cast<int>(GetParent()->GetAlign());
    }
}

bool TrpToolBar::GetIsVisible() const
{
    // A floating bar is shown and hidden through its window; its own flag counts while it is
    // docked or has no window yet.
    return FFloating && FFloatWindow ? FFloatWindow->GetVisible() : GetVisible();
}

void TrpToolBar::SetIsVisible(bool value)
{
    if (FFloating && FFloatWindow)
        FFloatWindow->SetVisible(value);
    else
        SetVisible(value);
}

void TrpToolBar::Paint()
{
    TRect r = GetClientRect();
    FillFace(GetCanvas(), r);
    if (!FFloating) Frame3D(GetCanvas(), r, clBtnHighlight, clBtnShadow, 1);
}

void TrpToolBar::Loaded()
{
    TPanel::Loaded();
    AdjustBounds();
}

// Sorts the children by position and turns their alignments to the bar's present direction. It
// reads the parent and FFloating, so both must be set before the call; a floating bar is laid out
// horizontally.
void TrpToolBar::ArrangeControls()
{
    std::vector<TControl*> items = Children(this);
    if (items.size() > static_cast<size_t>(MaxControls)) items.resize(MaxControls);
    const bool vertical = GetDockAlign() == 3 && !FFloating;
    auto endAligned = [](TControl* c, TAlign a, TAlign b) { return c->GetAlign() == a || c->GetAlign() == b; };
    // Bubble passes over adjacent pairs.
    for (size_t pass = 0; pass + 1 < items.size(); ++pass)
        for (size_t i = 0; i + 1 < items.size() - pass; ++i) {
            TControl* a = items[i];
            TControl* b = items[i + 1];
            bool swap;
            if (vertical)
                swap = endAligned(a, TAlign::alTop, TAlign::alBottom) && endAligned(b, TAlign::alTop, TAlign::alBottom) &&
                       a->GetTop() > b->GetTop();
            else
                swap = a->GetLeft() > b->GetLeft();
            // The comparisons are strict, so controls with equal positions, such as stacked ones
            // sharing one Left, stay in child order.
            if (swap) std::swap(items[i], items[i + 1]);
        }
    // Holds back the layout until the loop is done; otherwise the children would be rearranged
    // between the single changes and lose the positions still to be read.
    DisableAlign();
    if (!vertical) {
        // A bar coming from a side dock swaps its extents: 26 by 200 becomes 200 by 26.
        if (GetHeight() > GetWidth()) SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
        for (TControl* c : items) {
            if (c->GetAlign() == TAlign::alLeft || c->GetAlign() == TAlign::alRight) continue;
            if (c->GetAlign() == TAlign::alBottom) {
                c->SetAlign(TAlign::alRight);
            } else {
                c->SetAlign(TAlign::alNone);
                // The old Top becomes the Left, so controls stacked from top to bottom keep that
                // order from left to right.
                c->SetLeft(c->GetTop());
                c->SetAlign(TAlign::alLeft);
            }
        }
    } else {
        if (GetWidth() > GetHeight()) SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
        for (TControl* c : items) {
            if (c->GetAlign() == TAlign::alTop || c->GetAlign() == TAlign::alBottom) continue;
            if (c->GetAlign() == TAlign::alRight) {
                c->SetAlign(TAlign::alBottom);
            } else {
                c->SetAlign(TAlign::alNone);
                c->SetTop(c->GetLeft());
                c->SetAlign(TAlign::alTop);
            }
        }
    }
    EnableAlign();
}

void TrpToolBar::AdjustBounds()
{
    ArrangeControls();
    const bool vertical = GetDockAlign() == 3 && !FFloating;
    // Hidden children count as well. A drag box of 11 and three buttons of 23 give 4 + 11 + 69 =
    // 84.
    int length = 4;
    for (TControl* c : Children(this)) length += vertical ? c->GetHeight() : c->GetWidth();
    if (vertical)
        SetHeight(length);
    else
        SetWidth(length);
}

void TrpToolBar::AddToDock(TrpDock* dock, int x, int y)
{
    Hide();
    if (FFloating && FFloatWindow) {
        TrpFloatWindow* w = FFloatWindow;
        w->Hide();
        FFloatWindow = nullptr;
        SetParent(nullptr);
        w->ReleaseToolBar();
        // Release defers the destruction. This call can come from the window's own MouseMove by
        // way of DockAtPoint, and the window must outlive that handler.
        w->Release();
    }
    TrpDock* oldDock = ParentDock();
    SetParent(dock);
    if (oldDock && oldDock != dock) oldDock->AdjustBounds();
    // Has to precede ArrangeControls, which would otherwise lay the bar out horizontally even in a
    // side dock.
    FFloating = false;
    FDragBox->Show();
    ArrangeControls();
    // The size is read after ArrangeControls, which may have swapped width and height.
    SetBounds(x, y, GetWidth(), GetHeight());
    Show();
    // Comes after Show, since the dock skips hidden bars when it looks for occupied rows.
    dock->AdjustBounds();
}

void TrpToolBar::DockTo(TrpDock* dock)
{
    switch (dock->GetAlign()) {
    // The bar overlaps the dock's open edge by one pixel, which opens a new row. A bar 26 high
    // goes to -25, and the dock's AdjustBounds then shifts it into view; a top dock 27 high takes
    // it at 26 and grows.
    case TAlign::alBottom: AddToDock(dock, 0, 1 - GetHeight()); break;
    case TAlign::alLeft: AddToDock(dock, dock->GetWidth() - 1, 0); break;
    case TAlign::alRight: AddToDock(dock, 1 - GetWidth(), 0); break;
    default: AddToDock(dock, 0, dock->GetHeight() - 1); break;
    }
}

bool TrpToolBar::DockAtPoint(TWinControl* window, const TPoint& p)
{
    TrpDock* dock = nullptr;
    for (TControl* c : Children(window)) {
        auto* d = dynamic_cast<TrpDock*>(c);
        // The point is in the window's client coordinates. Both edges are inclusive, so an empty
        // dock of thickness 1 is hit at two positions; the first dock found wins.
        if (d && p.X >= d->GetLeft() && p.X <= d->GetLeft() + d->GetWidth() && p.Y >= d->GetTop() &&
            p.Y <= d->GetTop() + d->GetHeight()) {
            dock = d;
            break;
        }
    }
    if (!dock) return false;
    const bool horzDock = dock->IsHorizontal();
    if (Orientation == TrpOrientation::toHorzOnly && !horzDock) return false;
    if (Orientation == TrpOrientation::toVertOnly && horzDock) return false;
    int x, y;
    if (!horzDock) {
        // A floating bar lies horizontally, so its height is what becomes its thickness in a side
        // dock.
        x = dock->GetAlign() == TAlign::alRight ? 1 - GetHeight() : dock->GetWidth() - 1;
        y = std::clamp(p.Y - dock->GetTop(), 0, std::max(0, dock->GetHeight() - GetHeight()));
    } else {
        x = std::clamp(p.X - dock->GetLeft(), 0, std::max(0, dock->GetWidth() - GetWidth()));
        y = dock->GetAlign() == TAlign::alBottom ? 1 - GetHeight() : dock->GetHeight() - 1;
    }
    AddToDock(dock, x, y);
    TPoint cursor;
    GetCursorPos(cursor);
    // The drag goes on inside the dock, measured from the present cursor and not from where an
    // earlier drag began.
    DragStart(cursor);
    return true;
}

void TrpToolBar::FloatAt(int x, int y)
{
    FFloating = true;
    if (FFloatWindow) {
        FFloatWindow->SetBounds(x, y, FFloatWindow->GetWidth(), FFloatWindow->GetHeight());
        return;
    }
    Hide();
    FDragBox->Hide();
    // The form becomes the float window's owner, and the window later searches that owner for
    // docks. It is looked up while the bar still sits on the form.
    TCustomForm* holder = GetParentForm(this);
    FFloatWindow = new TrpFloatWindow(holder, this);
    FFloatWindow->SetBounds(x, y, FFloatWindow->GetWidth(), FFloatWindow->GetHeight());
    FFloatWindow->SetCaption(GetCaption());
    // Remembered before the bar changes its parent, because ParentDock finds nothing afterwards
    // and the row left behind could not be closed.
    TrpDock* oldDock = ParentDock();
    SetParent(FFloatWindow);
    ArrangeControls();
    if (oldDock) oldDock->AdjustBounds();
    // The hidden drag box is 11 wide and is left out: a bar 84 wide gives a client width of 73.
    FFloatWindow->SetClientWidth(GetWidth() - 11);
    FFloatWindow->SetClientHeight(GetHeight());
    SetBounds(0, 0, GetWidth(), GetHeight());
    Show();
}

void TrpToolBar::FloatAtCursor()
{
    FFloating = true;
    TPoint p;
    GetCursorPos(p);
    FloatAt(p.X, p.Y);
    // Carries the drag over to the window, whose frame follows the cursor from here on.
    FFloatWindow->StartDrag();
}

// Returns true when the bar was placed or floats, false when the place was refused. DragMove keeps
// its starting point after a refusal, so the distance goes on growing and a later move can jump
// past the obstacle.
bool TrpToolBar::MoveInDock(int x, int y)
{
    if (FFloating) return true;
    TrpDock* dock = ParentDock();
    if (!dock) return false;
    const bool horz = dock->IsHorizontal();
    bool toFloat = false;
    int passes = 0;
    for (;;) {
        ++passes;
        int adjusted = 0;
        int& pos = horz ? x : y;
        const int length = horz ? GetWidth() : GetHeight();
        const int dockLength = horz ? dock->GetWidth() : dock->GetHeight();
        // Positions from -20 to -1 are merely pulled back to 0; from -21 on the bar is to be torn
        // off.
        if (pos < -20) toFloat = true;
        if (pos < 0) {
            pos = 0;
            ++adjusted;
        }
        if (pos + length > dockLength) {
            pos = dockLength - length;
            ++adjusted;
        }
        if (!toFloat) {
            for (TControl* other : Children(dock)) {
                if (other == this || !Visible(other)) continue;
                // Bars that merely touch, such as 0 to 26 and 26 to 52, are in different rows.
                const bool sameRow = horz ? (other->GetTop() < y + GetHeight() && y < other->GetTop() + other->GetHeight())
                                          : (other->GetLeft() < x + GetWidth() && x < other->GetLeft() + other->GetWidth());
                if (!sameRow) continue;
                const int oStart = horz ? other->GetLeft() : other->GetTop();
                const int oEnd = oStart + (horz ? other->GetWidth() : other->GetHeight());
                // With length 100 and a neighbour from 0 to 80, pos 50 becomes 80 and the second
                // pass changes nothing. If another neighbour lies from 150 to 300, the first
                // pushes the bar to 80 and the second back to 50, pass after pass.
                if (pos >= oStart && pos < oEnd) {
                    pos = oEnd;
                    ++adjusted;
                }
                if (oStart > pos && oStart < pos + length) {
                    pos = oStart - length;
                    ++adjusted;
                }
            }
        }
        if (!(adjusted > 0 && !toFloat && passes < 4)) break;
    }
    if (!CanFloat) toFloat = false;
    if (toFloat) {
        FloatAtCursor();
        return true;
    }
    // Three passes mean that the second one still had to correct the position, as in a gap
    // narrower than the bar, so the move is refused.
    if (passes >= 3) return false;
    const bool across = horz ? (y < 0 || y + GetHeight() > dock->GetHeight())
                             : (x < 0 || x + GetWidth() > dock->GetWidth());
    // The old thickness matters when the bar sticks out of the dock crosswise. Otherwise 0 stands
    // in, which equals no thickness, as AdjustBounds gives at least 1.
    const int remembered = across ? (horz ? dock->GetHeight() : dock->GetWidth()) : 0;
    SetBounds(x, y, GetWidth(), GetHeight());
    dock->AdjustBounds();
    // An unchanged thickness means that no row was gained. A lone bar pulled from 0 to 26 in a
    // dock 27 thick is shifted back to 0 and the dock stays at 27, so the bar floats instead.
    if (CanFloat && remembered == (horz ? dock->GetHeight() : dock->GetWidth())) FloatAtCursor();
    return true;
}

void TrpToolBar::DragStart(const TPoint& cursor)
{
    FDragStart = cursor;
    FDragging = true;
}

void TrpToolBar::DragMove(const TPoint& cursor)
{
    // Once the bar floats, its window leads the drag, and moves still arriving here end the dock
    // drag.
    if (FFloating) {
        Screen->SetCursor(crDefault);
        FDragging = false;
        return;
    }
    if (!FDragging) return;
    TrpDock* dock = ParentDock();
    if (!dock) return;
    const int row = dock->RowSize;
    const int sx = dock->IsHorizontal() ? 1 : row;
    const int sy = dock->IsHorizontal() ? row : 1;
    // Along the dock a step is one pixel, across it a whole row. The division truncates toward
    // zero: with RowSize 26 a drag of 25 either way gives 0 and one of 30 gives 26.
    const int dx = sx * ((cursor.X - FDragStart.X) / sx);
    const int dy = sy * ((cursor.Y - FDragStart.Y) / sy);
    if (dx == 0 && dy == 0) return;
    if (MoveInDock(GetLeft() + dx, GetTop() + dy)) {
        // An axis without a step keeps its starting point, so small movements across the dock add
        // up to a full row.
        if (dx != 0) FDragStart.X = cursor.X;
        if (dy != 0) FDragStart.Y = cursor.Y;
    }
}

void TrpToolBar::DragEnd()
{
    FDragging = false;
}

void TrpToolBar::BarResized()
{
    // The constructor sets the height before it creates the drag box, so a resize may find no box
    // to place.
    if (ComponentState().Contains(TComponentStateFlag::csDestroying) || !FDragBox) return;
    FDragBox->SetBounds(0, 0, 11, 11);
    FDragBox->SetAlign(GetDockAlign() == 1 ? TAlign::alLeft : TAlign::alTop);
}

void TrpToolBar::Resize()
{
    TPanel::Resize();
    BarResized();
}

void TrpToolBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TPanel::MouseDown(button, shift, x, y);
    DragStart(ClientToScreen(TPoint{x, y}));
}

void TrpToolBar::MouseMove(TShiftState shift, int x, int y)
{
    TPanel::MouseMove(shift, x, y);
    DragMove(ClientToScreen(TPoint{x, y}));
}

void TrpToolBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TPanel::MouseUp(button, shift, x, y);
    DragEnd();
}

// ---------------------------------------------------------------------------
// TrpFloatWindow

TrpFloatWindow::TrpFloatWindow(TComponent* owner, TrpToolBar* toolBar) : TForm(owner), ToolBar(toolBar)
{
    SetBorderStyle(TFormBorderStyle::bsToolWindow);
    SetBorderIcons(TBorderIcons{TBorderIcon::biSystemMenu});
    FormStyle = TFormStyle::fsStayOnTop;
}

TrpFloatWindow::~TrpFloatWindow()
{
    // Applies when the window goes before the bar, for example together with the form that owns
    // it. The bar drops its pointer and leaves the window before the base destructors run.
    if (ToolBar && ToolBar->GetFloatWindow() == this) {
        TrpToolBar* bar = ToolBar;
        ToolBar = nullptr;
        bar->ForgetFloatWindow();
        bar->SetParent(nullptr);
    }
}

void TrpFloatWindow::StartDrag()
{
    BeginDrag();
}

void TrpFloatWindow::BeginDrag()
{
    TPoint p;
    GetCursorPos(p);
    FDragRect = Bounds(p.X, p.Y, GetWidth(), GetHeight());
    // Pending messages are handled before the frame appears. In a new drag FDragging is still
    // false here, so mouse messages handled in this call return early and do not toggle the frame.
    Application->ProcessMessages();
    rpDrawScreenFocusFrame(FDragRect);
    FDragging = true;
}

void TrpFloatWindow::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TForm::MouseDown(button, shift, x, y);
    BeginDrag();
}

void TrpFloatWindow::MouseMove(TShiftState shift, int x, int y)
{
    TForm::MouseMove(shift, x, y);
    if (!FDragging || !ToolBar) return;
    TPoint p;
    GetCursorPos(p);
    // Passing the old rectangle removes the frame. While FDragging is true, the frame on screen
    // has to match FDragRect between events, or this call would move it instead of clearing it.
    rpDrawScreenFocusFrame(FDragRect);
    FDragRect = Bounds(p.X, p.Y, FDragRect.Width(), FDragRect.Height());
    auto* holder = dynamic_cast<TWinControl*>(GetOwner());
    // On success the bar has left this window, which is already marked for release, and the frame
    // stays cleared.
    if (holder && ToolBar->DockAtPoint(holder, holder->ScreenToClient(p))) {
        FDragging = false;
        return;
    }
    rpDrawScreenFocusFrame(FDragRect);
}

void TrpFloatWindow::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TForm::MouseUp(button, shift, x, y);
    if (!FDragging) return;
    rpDrawScreenFocusFrame(FDragRect);
    // The window stood still during the drag and now jumps to where the frame was, keeping its
    // size.
    SetBounds(FDragRect.Left, FDragRect.Top, GetWidth(), GetHeight());
    Show();
    FDragging = false;
}

// ---------------------------------------------------------------------------
// Positions in the registry

void rpSaveToolbarPosition(TrpToolBar* toolBar)
{
    TRegistry reg;
    if (!OpenPositionKey(reg, "ToolBar\\" + toolBar->GetName(), true)) return;
    const bool floating = toolBar->GetFloating() && toolBar->GetFloatWindow();
    reg.WriteString("isFloat", floating ? "1" : "0");
    reg.WriteString("isVisible", toolBar->GetIsVisible() ? "1" : "0");
    // The position comes from the float window when there is one, but the width and height below
    // are those of the bar in both cases.
    TControl* placed = floating ? static_cast<TControl*>(toolBar->GetFloatWindow()) : toolBar;
    reg.WriteString("XPosition", std::to_string(placed->GetLeft()));
    reg.WriteString("YPosition", std::to_string(placed->GetTop()));
    reg.WriteString("Width", std::to_string(toolBar->GetWidth()));
    reg.WriteString("Height", std::to_string(toolBar->GetHeight()));
    // A floating bar writes no dock name, so a name from an earlier save stays in the key;
    // restoring a floating bar does not read it.
    if (!floating && toolBar->GetParent()) reg.WriteString("DockName", toolBar->GetParent()->GetName());
}

void rpRestoreToolbarPosition(TrpToolBar* toolBar)
{
    TRegistry reg;
    const bool open = OpenPositionKey(reg, "ToolBar\\" + toolBar->GetName(), false);
    toolBar->SetIsVisible(false);
    const int x = ReadPlace(reg, open, "XPosition", toolBar->GetLeft());
    const int y = ReadPlace(reg, open, "YPosition", toolBar->GetTop());
    const int w = ReadExtent(reg, open, "Width", toolBar->GetWidth(), true);
    const int h = ReadExtent(reg, open, "Height", toolBar->GetHeight(), false);
    // The size is set before FloatAt, which derives the window's client area from the bar.
    toolBar->SetBounds(toolBar->GetLeft(), toolBar->GetTop(), w, h);
    if (ReadFlag(reg, open, "isFloat", false)) {
        toolBar->FloatAt(x, y);
    } else {
        toolBar->SetBounds(x, y, toolBar->GetWidth(), toolBar->GetHeight());
        const std::string current = toolBar->GetParent() ? toolBar->GetParent()->GetName() : std::string();
        const std::string dockName = ReadText(reg, open, "DockName", current);
        TComponent* owner = toolBar->GetOwner();
        TComponent* found = owner && !dockName.empty() ? owner->FindComponent(dockName) : nullptr;
        // An unknown or empty name leaves the bar with its present parent, while a name that
        // belongs to another kind of component throws.
        if (found) {
            auto* dock = dynamic_cast<TrpDock*>(found);
            if (!dock) throw EInvalidOperation("Invalid class typecast");
            if (dock != toolBar->GetParent()) toolBar->AddToDock(dock, x, y);
        }
        // Recomputes the length from the children, so the stored length does not last when the
        // buttons have changed since.
        toolBar->AdjustBounds();
        if (auto* dock = dynamic_cast<TrpDock*>(toolBar->GetParent())) dock->AdjustBounds();
    }
    // Comes last, so that it acts on the float window if one was just created. Without a stored
    // flag the bar is shown.
    toolBar->SetIsVisible(ReadFlag(reg, open, "isVisible", true));
}

void rpSaveFormPosition(TCustomForm* form)
{
    TRegistry reg;
    if (!OpenPositionKey(reg, "Form\\" + form->GetName(), true)) return;
    reg.WriteString("isVisible", form->GetVisible() ? "1" : "0");
    reg.WriteString("XPosition", std::to_string(form->GetLeft()));
    reg.WriteString("YPosition", std::to_string(form->GetTop()));
    reg.WriteString("Width", std::to_string(form->GetWidth()));
    reg.WriteString("Height", std::to_string(form->GetHeight()));
}

void rpRestoreFormPosition(TCustomForm* form)
{
    TRegistry reg;
    const bool open = OpenPositionKey(reg, "Form\\" + form->GetName(), false);
    form->Hide();
    // A missing or rejected value keeps the form's present one, so a first start without a key
    // leaves its bounds unchanged.
    form->SetBounds(ReadPlace(reg, open, "XPosition", form->GetLeft()), ReadPlace(reg, open, "YPosition", form->GetTop()),
                    ReadExtent(reg, open, "Width", form->GetWidth(), true),
                    ReadExtent(reg, open, "Height", form->GetHeight(), false));
    // The form was hidden above and stays hidden when the stored flag is 0, even if it was visible
    // before the call.
    if (ReadFlag(reg, open, "isVisible", true)) form->Show();
}
