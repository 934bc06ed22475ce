// The design surface: the white sheet of the current page on which the
// designer draws the page's objects with the grid, margins and columns, the
// selection marks and the outlines of what is dragged, and on which objects
// are selected, inserted, moved and sized with the mouse. The selection
// state it keeps is shared by the designer's commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/ExtCtrls.h"
#include "report/RP_Class.h"

class TrpDesignerForm;

// ---------------------------------------------------------------------------
// State of the designer shared by the window, the surface and the commands

extern int SelNum;                    // number of selected objects
extern TrpView* AnchorObject;         // the object selected alone last
extern bool SelectionBoxValid;
extern TRect SelectionBox;            // the selection's box when last computed
extern TRect OldRect;                 // what is being dragged
extern TRect SelectionRegion;         // what the selection covers, enlarged
extern bool FirstChangePending;       // the first step of a drag records undo
extern bool StickyInsert;             // the insert tool stays after an insertion
extern bool ShowOldRect;              // the coordinate box shows OldRect

// Attributes given to newly inserted objects.
extern std::string LastFontName;
extern int LastFontSize;
extern uint16_t LastFontStyle;
extern TColor LastFontColor;
extern int32_t LastAdjust;
extern uint16_t LastFrameTyp;
extern float LastFrameWidth;
extern float LastLineWidth;
extern TColor LastFrameColor;
extern TColor LastFillColor;

// Index of the topmost selected object; the last index when none is.
int rpTopSelected();
bool rpBandExists(TrpBandType type);
// Puts the bands under every other object: bands keep their order, the
// first overlay band goes to the very bottom, the cross bands to the top of
// the bands.
void rpSortBands(TrpPage* page);
// SelectionRegion := what the selected objects cover (enlarged).
void rpBuildSelectionRegion();
bool rpIsBand(const TrpView* v);
// A new object of the same class assigned from v; with keepID it carries
// v's ID, else a new one.
TrpView* rpCopyView(const TrpView* v, bool keepID);

// Cursor numbers of the designer.
constexpr TCursor crPencil = 11;

class TrpDesignerPage : public TPanel {
public:
    explicit TrpDesignerPage(TComponent* owner);
    ~TrpDesignerPage() override;

    TrpDesignerForm* Form;
    bool Down = false;
    bool Moved = false;
    bool SkipMouseDown = false;
    bool RubberBand = false;
    bool SelectMode = true;
    int ResizeMode = 0;
    int LastX = 0, LastY = 0;
    struct {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int Edge = 0;
        TrpView* LeftView = nullptr;
        TrpView* RightView = nullptr;
    } Split;
    int RightBottom = -1;
    int LeftTopX = 10000, LeftTopY = 10000;
    bool FirstMove = true;

    void Init();
    // Places and sizes the surface for the current page.
    void SetPage();
    // Redraws the objects up to index limit (all objects still hide what
    // lies under them) and the background, inside clip (everything when
    // empty); marks follow unless the button is down.
    void Draw(int limit, const TRect& clip = TRect{});
    // 0 draw the selected objects, 1 toggle their marks, 2 toggle outlines.
    void DrawSelected(int mode);
    // The selection marks on or off (drawing them twice removes them).
    void ShowMarks();
    void HideMarks();
    bool MarksShown() const { return FMarksShown; }
    TCursor GetDesignCursor() const { return FCursor; }
    void SetDesignCursor(TCursor cursor);
    void GetMultipleSelected();
    // The surface's pixels (what Paint shows).
    TBitmap* GetImage() const { return FImage; }
    void MDown(TMouseButton button, TShiftState shift, int x, int y);
    void MMove(TShiftState shift, int x, int y);
    void MUp(TMouseButton button, TShiftState shift, int x, int y);
    void DClick();
    // The pointer left the surface.
    void MLeave();
    // Rounded grid steps of the pointer since LastX, LastY; false when the
    // step is too small to act on.
    bool GridStep(int x, int y, int& dx, int& dy) const;
    // XOR helpers on the surface's pixels.
    void XorRect(const TRect& r, TColor color);
    void XorFrame(const TRect& r, TColor color);
    void NotLine(int x0, int y0, int x1, int y1, int width);

protected:
    void Paint() override;
    void WMEraseBkgnd(TMessage& message) override { message.Result = 1; }
    // The arrows move and size the selection rather than the focus.
    LRESULT DialogCode() const override { return DLGC_WANTARROWS; }
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void DblClick() override;
    void CMMouseLeave(TMessage& message) override;

private:
    void DrawBackground(TCanvas* c, const TRect& clip);
    void DrawOutline(const TRect& r);
    void DrawLinePreview();
    void DrawInsertShadow();
    TRect ShadowRect(int x, int y) const;
    void SnapPoint(int& x, int& y) const;
    void LineStart(int& x, int& y) const;
    void ApplyMove(int dx, int dy);
    void ApplyResize(int dx, int dy);
    void ApplyGroupResize(int dx, int dy);
    void Insert();
    void InsertLine();
    void EndRubberBand();
    void EndDrag();
    void ExtendBandSelection(TShiftState shift);
    bool OnHandle(int hx, int hy, int x, int y, int tolerance) const;
    // Redraws the union of what the objects covered before and cover now.
    void RedrawChanged(const TRect& before);
    TBitmap* FImage;
    TCursor FCursor = crDefault;
    int FTolerance = 2;
    bool FMarksShown = false;
    bool FOutlines = false;
};
