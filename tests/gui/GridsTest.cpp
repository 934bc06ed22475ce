// The cell grid: geometry, keyboard and mouse, scrolling, sizing and moving
// columns, the in-place editor and cell painting.
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include <QScrollBar>

#include "gui/Forms.h"
#include "gui/GuiTest.h"
#include "gui/Grids.h"

using namespace guitest;

namespace {

// A string grid whose protected scrolling is reachable from the tests.
class TTestGrid : public TStringGrid {
public:
    using TStringGrid::TStringGrid;
    using TCustomGrid::IsActiveControl;
};

class GridsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Form = new TForm(nullptr);
        Form->SetBounds(10, 10, 400, 300);
        Grid = new TTestGrid(Form);
        Grid->SetParent(Form);
        Grid->SetBounds(8, 8, 300, 200);
        Grid->SetColCount(5);
        Grid->SetRowCount(6);
        Grid->SetDefaultColWidth(50);
        Grid->SetDefaultRowHeight(20);
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        delete Form;
        Application->ProcessMessages();
    }
    TGridCoord Current() const { return {Grid->GetCol(), Grid->GetRow()}; }
    void Drag(int x1, int y1, int x2, int y2, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        SendMouse(Grid, QEvent::MouseButtonPress, x1, y1, Qt::LeftButton, Qt::LeftButton, modifiers);
        SendMouse(Grid, QEvent::MouseMove, x2, y2, Qt::NoButton, Qt::LeftButton, modifiers);
        SendMouse(Grid, QEvent::MouseButtonRelease, x2, y2, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    TForm* Form = nullptr;
    TTestGrid* Grid = nullptr;
};

TEST_F(GridsTest, CellsLieAfterTheirLinesAndHiddenColumnsTakeNoRoom) {
    Grid->SetColWidths(2, 0);
    Grid->SetColWidths(3, 30);
    // Columns 50 | 50 | hidden | 30 | 50 and rows of 20, each followed by a
    // one-pixel line.
    EXPECT_EQ(Grid->CellRect(0, 0), Rect(0, 0, 50, 20));
    EXPECT_EQ(Grid->CellRect(3, 1), Rect(102, 21, 132, 41));
    EXPECT_EQ(Grid->CellRect(4, 2), Rect(133, 42, 183, 62));
    EXPECT_TRUE(IsRectEmpty(Grid->CellRect(2, 1)));

    struct TCase {
        int X, Y;
        TGridCoord Cell;
    };
    const TCase cases[] = {
        {0, 0, {0, 0}},     {49, 19, {0, 0}},   {50, 20, {0, 0}},    // the line belongs to the cell before it
        {51, 21, {1, 1}},   {102, 25, {3, 1}},  {182, 61, {4, 2}},
        {190, 10, {-1, -1}}, {10, 150, {-1, -1}},                    // beyond the last column or row
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y));
        EXPECT_EQ(Grid->MouseCoord(c.X, c.Y), c.Cell);
    }
}

TEST_F(GridsTest, KeysMoveTheCurrentCellWithinTheScrollingCells) {
    Grid->SetColWidths(2, 0);
    Grid->SetOptions(Grid->GetOptions() + TGridOptions{goTabs});
    struct TStep {
        WORD Key;
        Qt::KeyboardModifiers Modifiers;
        TGridCoord Expected;
    };
    const TStep steps[] = {
        {VK_RIGHT, Qt::NoModifier, {3, 1}},        // over the hidden column
        {VK_UP, Qt::NoModifier, {3, 1}},           // not into the fixed row
        {VK_END, Qt::NoModifier, {4, 1}},
        {VK_TAB, Qt::NoModifier, {1, 2}},          // past the last column to the next row
        {VK_TAB, Qt::ShiftModifier, {4, 1}},
        {VK_HOME, Qt::NoModifier, {1, 1}},
        {VK_END, Qt::ControlModifier, {4, 5}},
        {VK_HOME, Qt::ControlModifier, {1, 1}},
        {VK_DOWN, Qt::NoModifier, {1, 2}},
    };
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.Key);
        PressKey(Grid, s.Key, s.Modifiers);
        EXPECT_EQ(Current(), s.Expected);
    }
}

TEST_F(GridsTest, TheViewFollowsTheCurrentCellAndTheScrollBar) {
    Grid->SetRowCount(50);
    EXPECT_TRUE(Grid->IsScrollBarVisible(SB_VERT));
    EXPECT_FALSE(Grid->IsScrollBarVisible(SB_HORZ));
    EXPECT_EQ(Grid->GetClientRect().Width(), 300 - 2 * 2 - 17);

    Grid->SetRow(40);
    EXPECT_GT(Grid->GetTopRow(), 1);
    const TRect cell = Grid->CellRect(Grid->GetCol(), 40);
    ASSERT_FALSE(IsRectEmpty(cell));
    EXPECT_LE(cell.Bottom, Grid->GetClientRect().Height());
    TScrollInfo info;
    Grid->GetScrollInfo(SB_VERT, info);
    EXPECT_EQ(info.nPos, Grid->GetTopRow() - 1);

    Grid->Perform(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    EXPECT_EQ(Grid->GetTopRow(), 1);
    Grid->Perform(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(Grid->GetTopRow(), 2);
    EXPECT_EQ(Grid->GetRow(), 40);   // scrolling leaves the current cell alone
}

// The scroll bar's thumb dragged in a grid of more rows than 16 bits count
// shows the rows it was dragged to, when released and while dragged: the
// grid took the place's low 16 bits, and row 70,001 showed row 4,465.
TEST_F(GridsTest, TheThumbDraggedPastSixteenBitsShowsItsRows) {
    Grid->SetRowCount(100001);
    QScrollBar* bar = nullptr;
    for (QScrollBar* child : Grid->GetWidget()->findChildren<QScrollBar*>())
        if (child->orientation() == Qt::Vertical) bar = child;
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->maximum(), 70000);
    for (const bool tracking : {false, true}) {
        SCOPED_TRACE(tracking ? "tracking" : "released");
        Grid->Perform(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
        TGridOptions options = Grid->GetOptions();
        if (tracking) options.Include(goThumbTracking);
        else options.Exclude(goThumbTracking);
        Grid->SetOptions(options);
        bar->setSliderDown(true);
        bar->setSliderPosition(70000);
        if (tracking) EXPECT_EQ(Grid->GetTopRow(), 70001);
        bar->setSliderDown(false);
        EXPECT_EQ(Grid->GetTopRow(), 70001);
        EXPECT_EQ(bar->value(), 70000);
    }
}

TEST_F(GridsTest, ShiftClickSelectsARangeAndRowSelectTakesWholeRows) {
    Click(Grid, 60, 25);   // cell (1, 1)
    const TRect far = Grid->CellRect(3, 3);
    SendMouse(Grid, QEvent::MouseButtonPress, far.Left + 5, far.Top + 5, Qt::LeftButton, Qt::LeftButton,
              Qt::ShiftModifier);
    SendMouse(Grid, QEvent::MouseButtonRelease, far.Left + 5, far.Top + 5, Qt::LeftButton, Qt::NoButton,
              Qt::ShiftModifier);
    EXPECT_EQ(Grid->GetSelection(), (TGridRect{1, 1, 3, 3}));

    Grid->SetOptions(Grid->GetOptions() + TGridOptions{goRowSelect});
    Grid->SetRow(2);
    EXPECT_EQ(Grid->GetSelection(), (TGridRect{1, 2, 4, 2}));
}

TEST_F(GridsTest, DraggingATitleLineSizesTheColumn) {
    Grid->SetOptions(Grid->GetOptions() + TGridOptions{goColSizing});
    Drag(50, 5, 80, 5);   // the line after column 0, in the fixed row
    EXPECT_EQ(Grid->GetColWidths(0), 80);
    EXPECT_EQ(Grid->GetColWidths(1), 50);
    // Inside a cell nothing is sized.
    Drag(20, 5, 40, 5);
    EXPECT_EQ(Grid->GetColWidths(0), 80);
}

TEST_F(GridsTest, DraggingATitleMovesTheColumnWithItsCells) {
    Grid->SetOptions(Grid->GetOptions() + TGridOptions{goColMoving});
    for (int col = 0; col < 5; ++col) Grid->SetCells(col, 1, std::string(1, static_cast<char>('a' + col)));
    std::vector<std::pair<int, int>> moves;
    Grid->OnColumnMoved = [&](TObject*, int from, int to) { moves.emplace_back(from, to); };

    Drag(70, 5, 160, 5);   // title of column 1 onto column 3

    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_EQ(Grid->GetCells(1, 1), "c");
    EXPECT_EQ(Grid->GetCells(2, 1), "d");
    EXPECT_EQ(Grid->GetCells(3, 1), "b");
    // The fixed column stays where it is.
    Drag(160, 5, 10, 5);
    EXPECT_EQ(moves.back(), (std::pair<int, int>{3, 1}));
    EXPECT_EQ(Grid->GetCells(0, 1), "a");
}

TEST_F(GridsTest, TypingOpensTheEditorAndEnterClosesIt) {
    Grid->SetOptions(Grid->GetOptions() + TGridOptions{goEditing});
    Grid->SetCells(1, 1, "old");
    Grid->SetFocus();
    TypeText(Grid, "new");
    ASSERT_NE(Grid->GetInplaceEditor(), nullptr);
    EXPECT_TRUE(Grid->GetEditorMode());
    EXPECT_TRUE(Grid->GetInplaceEditor()->GetVisible());
    EXPECT_EQ(Grid->GetInplaceEditor()->GetText(), "new");
    EXPECT_EQ(Grid->GetCells(1, 1), "new");

    PressKey(Grid->GetInplaceEditor(), VK_RETURN, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_FALSE(Grid->GetEditorMode());
    EXPECT_FALSE(Grid->GetInplaceEditor()->GetVisible());
    EXPECT_TRUE(Grid->IsActiveControl());

    // The editor moves along with the current cell and keeps what was typed.
    PressKey(Grid, VK_DOWN);
    TypeText(Grid, "z");
    EXPECT_EQ(Grid->GetCells(1, 2), "z");
    EXPECT_EQ(Grid->GetCells(1, 1), "new");
}

TEST_F(GridsTest, EveryShownCellIsPaintedWithItsState) {
    auto* grid = new TDrawGrid(Form);
    grid->SetParent(Form);
    grid->SetBounds(8, 8, 200, 100);
    grid->SetColCount(3);
    grid->SetRowCount(3);
    grid->SetDefaultColWidth(40);
    grid->SetDefaultRowHeight(20);
    std::map<std::pair<int, int>, std::pair<TRect, TGridDrawState>> painted;
    grid->OnDrawCell = [&](TObject*, int col, int row, TRect rect, TGridDrawState state) {
        painted[{col, row}] = {rect, state};
    };
    grid->SetFocus();
    grid->GrabImage();
    ASSERT_EQ(painted.size(), 9u);
    EXPECT_EQ((painted[{0, 0}]).second, (TGridDrawState{gdFixed}));
    EXPECT_EQ((painted[{1, 0}]).second, (TGridDrawState{gdFixed}));
    EXPECT_EQ((painted[{1, 1}]).second, (TGridDrawState{gdSelected, gdFocused}));
    EXPECT_EQ((painted[{2, 2}]).second, TGridDrawState{});
    EXPECT_EQ((painted[{2, 1}]).first, grid->CellRect(2, 1));
}

TEST_F(GridsTest, AGrabShowsFixedCellsTextAndTheSelection) {
    Grid->SetOptions(Grid->GetOptions() + TGridOptions{goDrawFocusSelected});
    Grid->SetCells(1, 0, "Título");
    Grid->SetCells(2, 2, "texto");
    Grid->SetRow(2);
    Grid->SetCol(2);
    const QImage image = SaveGrab(Grid, "string-grid");
    const int border = 2;
    auto at = [&](int x, int y) { return ColorToRGB(PixelAt(image, x + border, y + border)); };
    EXPECT_EQ(at(45, 15), ColorToRGB(clBtnFace));    // a fixed cell
    EXPECT_EQ(at(70, 35), ColorToRGB(clWindow));     // a scrolling cell
    const TRect selected = Grid->CellRect(2, 2);
    EXPECT_EQ(at(selected.Right - 3, selected.Bottom - 3), ColorToRGB(clHighlight));
    // The title's text is drawn in it.
    int dark = 0;
    const TRect title = Grid->CellRect(1, 0);
    for (int x = title.Left + 1; x < title.Right - 1; ++x)
        for (int y = title.Top + 1; y < title.Bottom - 1; ++y) dark += qGray(image.pixel(x + border, y + border)) < 100;
    EXPECT_GT(dark, 10);
}


namespace {

// A draw grid that says whether its cells' painting keeps inside them.
class TKeepingGrid : public TDrawGrid {
public:
    using TDrawGrid::TDrawGrid;
    bool Inside = true;

protected:
    bool PaintCellKeepsInside(int, int) const override { return Inside; }
};

}  // namespace

// Each cell shows its fill (the selection's colour where selected) under
// what its own painting drew, whether the grid fills a block's cells all
// first (their painting keeps inside them) or each just before painting
// it, in which case a cell's fill covers what the cell before it drew
// across its edge.
TEST_F(GridsTest, CellFillsLieUnderEachCellsOwnPainting) {
    for (const bool inside : {true, false}) {
        auto* grid = new TKeepingGrid(Form);
        grid->Inside = inside;
        grid->SetParent(Form);
        grid->SetBounds(8, 8, 220, 120);
        grid->SetColCount(4);
        grid->SetRowCount(4);
        grid->SetDefaultColWidth(40);
        grid->SetDefaultRowHeight(20);
        grid->SetOptions(grid->GetOptions() + TGridOptions{goRangeSelect, goDrawFocusSelected});
        grid->SetSelection({1, 1, 2, 2});
        grid->OnDrawCell = [&](TObject*, int col, int row, TRect rect, TGridDrawState) {
            TCanvas* canvas = grid->GetCanvas();
            canvas->GetBrush()->SetColor(clBlack);
            canvas->FillRect(Rect(rect.Left + 2, rect.Top + 2, rect.Left + 5, rect.Top + 5));
            if (!inside && col < 3) {
                // Across into the next cell, where its fill goes over it.
                canvas->GetBrush()->SetColor(clRed);
                canvas->FillRect(Rect(rect.Right - 2, rect.Top + 10, rect.Right + 8, rect.Top + 11));
            }
            (void)row;
        };
        const QImage image = grid->GrabImage();
        const int border = 2;
        auto at = [&](int x, int y) { return ColorToRGB(PixelAt(image, x + border, y + border)); };
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row) {
                const TRect r = grid->CellRect(col, row);
                const bool fixed = col == 0 || row == 0;
                const bool selected = col >= 1 && col <= 2 && row >= 1 && row <= 2;
                const TColor fill = fixed ? clBtnFace : selected ? clHighlight : clWindow;
                EXPECT_EQ(at(r.Left + 3, r.Top + 3), ColorToRGB(clBlack)) << inside << " " << col << "," << row;
                EXPECT_EQ(at(r.Left + 20, r.Top + 15), ColorToRGB(fill)) << inside << " " << col << "," << row;
                if (!inside && col > 0) {
                    EXPECT_EQ(at(r.Left + 4, r.Top + 10), ColorToRGB(fill)) << col << "," << row;
                }
            }
        delete grid;
    }
}

// A grid stands opaque over its parent and skips erasing its background
// when its painting covers it: every pixel of it is painted, whatever
// lines it draws and whether its cells fill it or leave room beyond them.
TEST_F(GridsTest, AGridPaintsEveryPixelOfItself) {
    const QColor unpainted(255, 0, 255);
    struct TCase {
        int Cols, Rows;
        TGridOptions Add, Remove;
        TBorderStyle Border;
    };
    const TCase cases[] = {
        {3, 3, {}, {}, TBorderStyle::bsSingle},
        {12, 30, {}, {}, TBorderStyle::bsSingle},
        {2, 2, {}, {goFixedVertLine, goVertLine, goFixedHorzLine, goHorzLine}, TBorderStyle::bsNone},
        {4, 4, {}, {goVertLine, goHorzLine}, TBorderStyle::bsSingle},
        {4, 40, {goRowSelect}, {goFixedVertLine}, TBorderStyle::bsSingle},
    };
    for (const TCase& c : cases) {
        Grid->SetColCount(c.Cols);
        Grid->SetRowCount(c.Rows);
        Grid->SetOptions(Grid->GetOptions() + c.Add - c.Remove);
        Grid->SetBorderStyle(c.Border);
        Grid->SetColWidths(1, -1);
        Application->ProcessMessages();
        QWidget* widget = Grid->GetWidget();
        ASSERT_TRUE(widget->testAttribute(Qt::WA_OpaquePaintEvent));
        QImage image(widget->size(), QImage::Format_RGB32);
        image.fill(unpainted);
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int left = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) left += image.pixelColor(x, y) == unpainted;
        EXPECT_EQ(left, 0) << c.Cols << "x" << c.Rows;
        Grid->SetOptions(Grid->GetOptions() - c.Add + c.Remove);
        Grid->SetColWidths(1, 50);
    }
}


// The lines between cells: black after fixed cells, silver after the
// others, each kind only where its option asks for it; where none is
// drawn the gap keeps the grid's colour.
TEST_F(GridsTest, LinesFollowTheirOptionsAfterFixedAndScrollingCells) {
    Grid->SetColCount(4);
    Grid->SetRowCount(4);
    Grid->SetBorderStyle(TBorderStyle::bsNone);
    struct TCase {
        TGridOptions Options;
        TColor FixedVert, Vert, FixedHorz, Horz;
    };
    const TCase cases[] = {
        {{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine}, clBlack, clSilver, clBlack, clSilver},
        {{goFixedVertLine, goFixedHorzLine}, clBlack, clWindow, clBlack, clWindow},
        {{goVertLine, goHorzLine}, clWindow, clSilver, clWindow, clSilver},
        {{goFixedVertLine, goHorzLine}, clBlack, clWindow, clWindow, clSilver},
    };
    for (const TCase& c : cases) {
        Grid->SetOptions(c.Options);
        const QImage image = Grid->GrabImage();
        auto at = [&](int x, int y) { return ColorToRGB(PixelAt(image, x, y)); };
        // Column 0 and row 0 are fixed; cells are 50 by 20 after 1 pixel lines.
        EXPECT_EQ(at(50, 30), ColorToRGB(c.FixedVert));  // right of fixed column 0, in row 1
        EXPECT_EQ(at(101, 50), ColorToRGB(c.Vert));      // right of column 1, in row 2
        EXPECT_EQ(at(75, 20), ColorToRGB(c.FixedHorz));  // below fixed row 0, in column 1
        EXPECT_EQ(at(125, 41), ColorToRGB(c.Horz));      // below row 1, in column 2
        // The crossing of two scrolling lines takes the scrolling colour.
        if (c.Vert == clSilver && c.Horz == clSilver) {
            EXPECT_EQ(at(101, 41), ColorToRGB(clSilver));
        }
    }
}

// Fixed cells stand raised: the light edge along the top and down the left,
// the shadow down the right and along the bottom, which takes both corners
// it shares with the light edge.
TEST_F(GridsTest, FixedCellsShowALightAndAShadowEdge) {
    Grid->SetBorderStyle(TBorderStyle::bsNone);
    const QImage image = Grid->GrabImage();
    auto at = [&](int x, int y) { return ColorToRGB(PixelAt(image, x, y)); };
    struct TCase {
        int Col, Row;
    };
    const TCase cases[] = {{0, 0}, {1, 0}, {3, 0}, {0, 1}, {0, 4}};
    for (const TCase& c : cases) {
        const TRect r = Grid->CellRect(c.Col, c.Row);
        const int midX = (r.Left + r.Right) / 2, midY = (r.Top + r.Bottom) / 2;
        SCOPED_TRACE(testing::Message() << "cell " << c.Col << "," << c.Row);
        EXPECT_EQ(at(r.Left, r.Top), ColorToRGB(clBtnHighlight));
        EXPECT_EQ(at(r.Right - 2, r.Top), ColorToRGB(clBtnHighlight));
        EXPECT_EQ(at(r.Left, r.Bottom - 2), ColorToRGB(clBtnHighlight));
        EXPECT_EQ(at(midX, r.Top), ColorToRGB(clBtnHighlight));
        EXPECT_EQ(at(r.Left, midY), ColorToRGB(clBtnHighlight));
        EXPECT_EQ(at(r.Right - 1, r.Top), ColorToRGB(clBtnShadow));
        EXPECT_EQ(at(r.Left, r.Bottom - 1), ColorToRGB(clBtnShadow));
        EXPECT_EQ(at(r.Right - 1, r.Bottom - 1), ColorToRGB(clBtnShadow));
        EXPECT_EQ(at(midX, r.Bottom - 1), ColorToRGB(clBtnShadow));
        EXPECT_EQ(at(r.Right - 1, midY), ColorToRGB(clBtnShadow));
        EXPECT_EQ(at(midX, midY), ColorToRGB(clBtnFace));
    }
    // A scrolling cell has no such edges.
    const TRect plain = Grid->CellRect(2, 2);
    EXPECT_EQ(at(plain.Left, plain.Top), ColorToRGB(clWindow));
    EXPECT_EQ(at(plain.Right - 1, plain.Bottom - 1), ColorToRGB(clWindow));
}

}   // namespace

// A column as wide as an int can say (a stored layout's) is laid out as
// wide as a window can be: summed with the others it wrapped round, and the
// grid took a cell past it for one shown, never scrolling to it.
TEST_F(GridsTest, AColumnOfTheLargestWidthLeavesTheOthersInTheirPlaces) {
    for (const int width : {100000, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(width);
        Grid->SetLeftCol(1);
        Grid->SetCol(1);
        Grid->SetColWidths(2, width);
        const TRect wide = Grid->CellRect(2, 1);
        EXPECT_EQ(wide.Left, 102);
        EXPECT_GE(wide.Right, Grid->GetClientRect().Width());
        Grid->SetCol(4);
        const TRect cell = Grid->CellRect(4, 1);
        ASSERT_FALSE(IsRectEmpty(cell));
        EXPECT_GE(cell.Left, 51);
        EXPECT_LE(cell.Right, Grid->GetClientRect().Width());
        EXPECT_EQ(Grid->MouseCoord((cell.Left + cell.Right) / 2, 25), (TGridCoord{4, 1}));
        PressKey(Grid, VK_LEFT);
        EXPECT_EQ(Grid->GetCol(), 3);
        PressKey(Grid, VK_LEFT);
        EXPECT_EQ(Grid->GetCol(), 2);
        EXPECT_EQ(Grid->GetLeftCol(), 2);
    }
}
