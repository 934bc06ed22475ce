// The data grid over the in-memory dataset: rows follow the data link's
// buffers, the mouse and keys move and edit records, the indicator and the
// painting hooks, columns, multi-selection and the scroll bar.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMenu>

#include "DBTestSupport.h"
#include "gui/DBGrids.h"
#include "gui/Menus.h"

using namespace guitest;

namespace {

// Reaches the grid's protected indicator and editor state.
class TTestDBGrid : public TDBGrid {
public:
    using TDBGrid::TDBGrid;
    using TCustomDBGrid::GetIndicatorKind;
    // Null until the grid has put up an in-place editor, or if the editor is of another class, so
    // the tests check for null before they read its text.
    TInplaceEditList* Editor() const { return dynamic_cast<TInplaceEditList*>(GetInplaceEditor()); }
};

// Adds a grid to the form, dataset and source of the base fixture. The form owns the grid, so the
// base TearDown frees it by deleting the form.
class DBGridsTest : public DataFormTest {
protected:
    // The source is connected while the dataset is still closed, which lets a test add its own
    // columns or handlers before OpenWith.
    void SetUp() override {
        DataFormTest::SetUp();
        Grid = new TTestDBGrid(Form);
        Grid->SetParent(Form);
        Grid->SetBounds(8, 8, 480, 300);
        Grid->SetDataSource(Source);
    }
    // Rows go in before the dataset opens. Fill appends and numbers from 1 each time, so a second
    // call in one test leaves the earlier rows in place and repeats their IDs.
    void OpenWith(int rows) {
        Fill(rows);
        ShowForm();
        Data->Open();
        Grid->SetFocus();
    }
    // The middle of the cell of a data column in a row of records (0 = the
    // top row shown).
    TPoint CellCenter(int dataCol, int dataRow) const {
        // Data columns start after the indicator column and data rows after the title row. With
        // both shown, data column 1 in data row 4 is raw cell (2, 5).
        const TRect r = Grid->CellRect(Grid->DataToRawColumn(dataCol), dataRow + Grid->GetTitleOffset());
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // Press and release land on the same point, and both carry the modifiers. The row counts from
    // the top row shown, so it equals ID - 1 only while the grid has not scrolled.
    void ClickCell(int dataCol, int dataRow, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const TPoint p = CellCenter(dataCol, dataRow);
        SendMouse(Grid, QEvent::MouseButtonPress, p.X, p.Y, Qt::LeftButton, Qt::LeftButton, modifiers);
        SendMouse(Grid, QEvent::MouseButtonRelease, p.X, p.Y, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    TTestDBGrid* Grid = nullptr;
};

TEST_F(DBGridsTest, TheGridFetchesOnlyTheRowsItShows) {
    OpenWith(1000);
    const int visible = Grid->GetVisibleRowCount();
    EXPECT_GT(visible, 5);
    EXPECT_LT(visible, 30);
    // The data link buffers one record per row shown, and the row count adds the title row to
    // that.
    EXPECT_EQ(Grid->GetDataLink()->GetBufferCount(), visible);
    EXPECT_EQ(Grid->GetRowCount(), visible + 1);
    // Out of 1000 records the opening may fetch no more than two beyond the rows shown.
    EXPECT_LE(Fetches(), visible + 2);

    // Fetches() is a running total since the dataset was made, so the cost of the page down is the
    // difference from here.
    const int before = Fetches();
    PressKey(Grid, VK_NEXT);
    // Page Down moves on by a whole page: with 14 rows shown, record 1 gives way to record 15.
    EXPECT_EQ(Id(), visible + 1);
    EXPECT_LE(Fetches() - before, visible + 1);
    // The current record's row moves with it; the buffers hold the rows shown.
    EXPECT_EQ(Grid->GetRow(), Grid->GetDataLink()->GetActiveRecord() + 1);

    // A taller grid shows, and fetches, more rows.
    Grid->SetHeight(500);
    EXPECT_GT(Grid->GetDataLink()->GetBufferCount(), visible);
}

// With no columns added by hand, the grid makes one for each visible field and keeps them in step
// with the fields while the dataset is open.
TEST_F(DBGridsTest, DefaultColumnsFollowTheVisibleFields) {
    OpenWith(3);
    ASSERT_EQ(Grid->GetColumns()->GetCount(), 3);
    EXPECT_EQ(Grid->GetColumns()->GetState(), csDefault);
    // Three data columns and the indicator, which is raw column 0.
    EXPECT_EQ(Grid->GetColCount(), 4);
    EXPECT_EQ(Grid->GetColWidths(0), IndicatorWidth);
    Field("NAME")->SetDisplayLabel("Nome");
    EXPECT_EQ(Grid->GetColumns()->GetItem(1)->GetTitle()->GetCaption(), "Nome");
    // Hiding a field takes its default column away at once. VALUE was the last column, so NAME
    // keeps index 1.
    Field("VALUE")->SetVisible(false);
    EXPECT_EQ(Grid->GetColumns()->GetCount(), 2);
    EXPECT_EQ(Grid->GetFields(1), Field("NAME"));
}

TEST_F(DBGridsTest, ClicksMoveTheRecordAndFireTheClickEvents) {
    OpenWith(20);
    // Both handlers write to one list, so the final check covers the order of the events as well
    // as their number.
    std::vector<std::string> clicks;
    Grid->OnCellClick = [&](TColumn* c) { clicks.push_back("cell " + c->GetFieldName()); };
    Grid->OnTitleClick = [&](TColumn* c) { clicks.push_back("title " + c->GetFieldName()); };

    ClickCell(1, 4);
    // The grid shows record 1 at the top, so data row 4 holds ID 5.
    EXPECT_EQ(Id(), 5);
    EXPECT_EQ(Grid->GetSelectedField(), Field("NAME"));
    // Raw row 0 is the title row; the column still has to be turned from a data index into a raw
    // one.
    const TRect title = Grid->CellRect(Grid->DataToRawColumn(2), 0);
    Click(Grid, (title.Left + title.Right) / 2, (title.Top + title.Bottom) / 2);
    EXPECT_EQ(Id(), 5);   // a title click moves no record
    EXPECT_EQ(clicks, (std::vector<std::string>{"cell NAME", "title VALUE"}));
}

TEST_F(DBGridsTest, DoubleClicksAndKeyUpsReachTheGridsEventsAlsoFromTheEditor) {
    OpenWith(5);
    int doubleClicks = 0;
    std::vector<WORD> keyUps;
    Grid->OnDblClick = [&](TObject*) { ++doubleClicks; };
    Grid->OnKeyUp = [&](TObject*, uint16_t& key, TShiftState) { keyUps.push_back(key); };
    const TPoint p = CellCenter(1, 2);
    DoubleClick(Grid, p.X, p.Y);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(Id(), 3);
    // Down goes to record 4, and the typed letter opens the editor there. The Up key is then sent
    // to the editor, and its release must still arrive at the grid's OnKeyUp.
    PressKey(Grid, VK_DOWN);
    TypeText(Grid, "q");
    PressKey(Grid->Editor(), VK_UP);
    // Just the first and last entries are compared, as the typing between the two keys may add
    // releases of its own.
    EXPECT_EQ(keyUps.front(), VK_DOWN);
    EXPECT_EQ(keyUps.back(), VK_UP);
}

TEST_F(DBGridsTest, ARightClickOpensTheColumnsMenuOrElseTheGrids) {
    auto* gridMenu = new TPopupMenu(Form);
    auto* columnMenu = new TPopupMenu(Form);
    std::vector<std::string> opened;
    gridMenu->OnPopup = [&](TObject*) { opened.push_back("grid"); };
    columnMenu->OnPopup = [&](TObject*) { opened.push_back("column"); };
    Grid->SetPopupMenu(gridMenu);
    // The ID column gets no menu of its own, so a right click on it has to fall back to the grid's
    // menu.
    Grid->GetColumns()->Add()->SetFieldName("ID");
    TColumn* name = Grid->GetColumns()->Add();
    name->SetFieldName("NAME");
    name->SetPopupMenu(columnMenu);
    OpenWith(3);
    auto rightClick = [&](int dataCol) {
        const TPoint p = CellCenter(dataCol, 0);
        QWidget* widget = Grid->GetWidget();
        // Cell coordinates start inside the grid's border, two pixels in from the widget's corner.
        // The same shift appears wherever this file reads pixels from a grab.
        const QPoint local(p.X + 2, p.Y + 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, widget->mapToGlobal(local));
        QCoreApplication::sendEvent(widget, &event);
    };
    rightClick(1);
    rightClick(0);
    EXPECT_EQ(opened, (std::vector<std::string>{"column", "grid"}));
    EXPECT_EQ(columnMenu->GetPopupComponent(), Grid);
    // Both menus are still up at this point and are hidden before TearDown deletes the form that
    // owns them.
    columnMenu->GetItems()->SubMenu()->hide();
    gridMenu->GetItems()->SubMenu()->hide();
}

TEST_F(DBGridsTest, TypingInACellEditsAndMovingOnPosts) {
    OpenWith(10);
    ClickCell(1, 2);
    TypeText(Grid, "Zed");
    EXPECT_EQ(Data->GetState(), dsEdit);
    ASSERT_NE(Grid->Editor(), nullptr);
    // The first typed character replaces the cell's text: the editor holds "Zed", not "N3Zed".
    EXPECT_EQ(Grid->Editor()->GetText(), "Zed");

    // The key goes to the editor, which has to pass it on: the grid posts the edit of record 3 and
    // then moves to record 4.
    PressKey(Grid->Editor(), VK_DOWN);
    EXPECT_EQ(Data->GetState(), dsBrowse);
    EXPECT_EQ(Data->Stored(3, "NAME").ToString(), "Zed");
    EXPECT_EQ(Id(), 4);
}

// A number typed into a cell reads "." as the thousands separator, as in
// an edit: "1.000" is a thousand, where the cell refused it.
TEST_F(DBGridsTest, ANumberTypedIntoACellReadsTheThousandsSeparator) {
    OpenWith(5);
    ClickCell(2, 0);
    TypeText(Grid, "1.000");
    ASSERT_NE(Grid->Editor(), nullptr);
    EXPECT_EQ(Grid->Editor()->GetText(), "1.000");
    // Leaving the row posts the edit, and this is where the text becomes a number: 1.5 in record 1
    // turns into 1000, not 1.
    PressKey(Grid->Editor(), VK_DOWN);
    EXPECT_EQ(Data->GetState(), dsBrowse);
    EXPECT_EQ(Data->Stored(1, "VALUE").ToDouble(), 1000);
}

// A character outside the 16-bit range reaches the grid as two WM_CHAR, one
// for each UTF-16 unit; the first typed into a cell opens its editor, and
// the editor takes the two as the one character.
TEST_F(DBGridsTest, ACharacterBeyondSixteenBitsTypedIntoACellIsTakenWhole) {
    const std::string smile = "\xF0\x9F\x98\x80";   // U+1F600
    const std::string clef = "\xF0\x9D\x84\x9E";    // U+1D11E
    // The cases put a character of two units alone, twice in a row, between plain letters, before
    // a character of one unit and before another pair.
    const std::string typed[] = {smile, smile + smile, "a" + smile + "b", clef + "\xC3\xA7", smile + clef};
    OpenWith(10);
    int row = 0;
    // Each text goes into a row of its own: data row 0 is record 1, and Down posts it before the
    // next click.
    for (const std::string& text : typed) {
        SCOPED_TRACE(text);
        ClickCell(1, row);
        TypeText(Grid, text);
        ASSERT_NE(Grid->Editor(), nullptr);
        EXPECT_EQ(Grid->Editor()->GetText(), text);
        PressKey(Grid->Editor(), VK_DOWN);
        EXPECT_EQ(Data->Stored(row + 1, "NAME").ToString(), text);
        ++row;
    }
}

TEST_F(DBGridsTest, EscapeThrowsTheTypedTextAwayAndThenTheEdit) {
    OpenWith(5);
    ClickCell(1, 0);
    TypeText(Grid, "abc");
    // The first Escape goes to the editor and puts the field's value back in it. The field never
    // received "abc", so it still reads N1.
    PressKey(Grid->Editor(), VK_ESCAPE);
    EXPECT_EQ(Grid->Editor()->GetText(), "N1");
    EXPECT_EQ(Field("NAME")->GetAsString(), "N1");
    // The second Escape goes to the grid and cancels the dataset's edit state, which the first one
    // left alone.
    PressKey(Grid, VK_ESCAPE);
    EXPECT_EQ(Data->GetState(), dsBrowse);
    EXPECT_EQ(Data->Stored(1, "NAME").ToString(), "N1");
}

TEST_F(DBGridsTest, AReadOnlyFieldRefusesTyping) {
    OpenWith(5);
    // The flag is set after opening because the field objects are looked up in the open dataset.
    Field("NAME")->SetReadOnly(true);
    ClickCell(1, 0);
    TypeText(Grid, "x");
    EXPECT_EQ(Data->GetState(), dsBrowse);
    // The grid may or may not put up an editor for a read-only field; if it does, the editor must
    // still show the stored text.
    if (Grid->Editor()) {
        EXPECT_EQ(Grid->Editor()->GetText(), "N1");
    }
}

TEST_F(DBGridsTest, DownOnTheLastRecordAppendsAndUpThrowsTheEmptyRecordAway) {
    OpenWith(3);
    // Ctrl+End goes to the last record, where Down has no next record to move to and appends one
    // instead.
    PressKey(Grid, VK_END, Qt::ControlModifier);
    PressKey(Grid, VK_DOWN);
    EXPECT_EQ(Data->GetState(), dsInsert);
    EXPECT_EQ(Grid->GetIndicatorKind(Grid->GetDataLink()->GetActiveRecord()), ikInsert);
    // Nothing was typed into the appended record, so Up cancels it rather than posting an empty
    // row, and the count stays at 3.
    PressKey(Grid, VK_UP);
    EXPECT_EQ(Data->GetState(), dsBrowse);
    EXPECT_EQ(Data->RowCount(), 3);
}

TEST_F(DBGridsTest, TheIndicatorShowsTheState) {
    OpenWith(5);
    ClickCell(0, 1);
    // Remembered before the cases run, because the last check needs the row of record 2 after the
    // insertion has been cancelled.
    const int active = Grid->GetDataLink()->GetActiveRecord();
    struct TCase {
        const char* Name;
        std::function<void()> Act;
        TIndicatorKind Kind;
    };
    // The cases run in order on one dataset, each starting from the state the one before left.
    // That is why the insert case first cancels the edit.
    const TCase cases[] = {
        {"browse", [] {}, ikArrow},
        {"edit", [&] { Data->Edit(); }, ikEdit},
        {"insert", [&] { Data->Cancel(); Data->Insert(); }, ikInsert},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Act();
        // The active record is read again for each case, since an insertion can change which
        // buffer row is current.
        EXPECT_EQ(Grid->GetIndicatorKind(Grid->GetDataLink()->GetActiveRecord()), c.Kind);
    }
    Data->Cancel();
    // The row under the current one has no mark, whatever state the dataset was in before.
    EXPECT_EQ(Grid->GetIndicatorKind(active + 1), ikNone);

    // The arrow is drawn in black in the current row's indicator cell.
    const QImage image = Grid->GrabImage();
    const TRect cell = Grid->CellRect(0, Grid->GetRow());
    int black = 0;
    // Counts nearly black pixels over the whole indicator cell, so the check does not depend on
    // the arrow's exact shape or place.
    for (int x = cell.Left; x < cell.Right; ++x)
        for (int y = cell.Top; y < cell.Bottom; ++y) black += qGray(image.pixel(x + 2, y + 2)) < 60;
    EXPECT_GT(black, 5);
}

TEST_F(DBGridsTest, DrawColumnCellCanColourOneRowAndTheGrabShowsTitlesAndRows) {
    OpenWith(8);
    // While a row is painted the dataset's fields read that row's record, so Field("ID") here is
    // the ID of the row being drawn and not of the current record. Selected cells are left alone
    // to keep their highlight.
    Grid->OnDrawColumnCell = [&](TObject*, const TRect& rect, int dataCol, TColumn* column, TGridDrawState state) {
        if (column->GetField() && Field("ID")->GetAsInteger() == 3 && !state.Contains(gdSelected)) {
            // The default drawing fills the cell with the canvas brush, so the colour has to be
            // set before the call.
            Grid->GetCanvas()->GetBrush()->SetColor(clYellow);
            Grid->DefaultDrawColumnCell(rect, dataCol, column, state);
        }
    };
    const QImage image = SaveGrab(Grid, "db-grid");
    auto at = [&](int dataCol, int dataRow) {
        const TRect r = Grid->CellRect(Grid->DataToRawColumn(dataCol), dataRow + 1);
        // Reads a pixel close to the cell's top right corner to get the background rather than the
        // text. The first 2 moves inside the cell, the second over the grid's border.
        return ColorToRGB(PixelAt(image, r.Right - 2 + 2, r.Top + 2 + 2));
    };
    EXPECT_EQ(at(1, 2), ColorToRGB(clYellow));   // the record with ID 3
    EXPECT_EQ(at(2, 2), ColorToRGB(clYellow));
    EXPECT_EQ(at(1, 3), ColorToRGB(clWindow));
    const TRect title = Grid->CellRect(1, 0);
    EXPECT_EQ(ColorToRGB(PixelAt(image, title.Right - 2 + 2, title.Top + 3 + 2)), ColorToRGB(clBtnFace));
    // Text in the title and in the rows.
    auto darkIn = [&](const TRect& r) {
        int dark = 0;
        for (int x = r.Left + 1; x < r.Right - 1; ++x)
            for (int y = r.Top + 1; y < r.Bottom - 1; ++y) dark += qGray(image.pixel(x + 2, y + 2)) < 100;
        return dark;
    };
    EXPECT_GT(darkIn(title), 5);
    // Raw cell (2, 4) is the NAME column of record 4, a row the handler does not colour.
    EXPECT_GT(darkIn(Grid->CellRect(2, 4)), 5);
}

// A cell drawn by default with another column writes that column's text:
// the NAME of each row in the ID column, as in the NAME column itself.
TEST_F(DBGridsTest, DefaultDrawingOfAnotherColumnWritesThatColumnsText) {
    OpenWith(6);
    Grid->OnDrawColumnCell = [&](TObject*, const TRect& rect, int dataCol, TColumn* column, TGridDrawState state) {
        // Only the ID cells are redrawn, with column 1 in place of their own; the NAME cells keep
        // their normal drawing and serve as the expected picture.
        if (column->GetField() == Field("ID"))
            Grid->DefaultDrawColumnCell(rect, dataCol, Grid->GetColumns()->GetItem(1), state);
    };
    ASSERT_EQ(Grid->GetColumns()->GetItem(1)->GetField(), Field("NAME"));
    const QImage image = Grid->GrabImage();
    // Data row 0 is left out because it holds the current record, whose selected cell is drawn
    // differently from its neighbours.
    for (const int dataRow : {1, 2, 4}) {
        const TRect id = Grid->CellRect(Grid->DataToRawColumn(0), dataRow + 1);
        const TRect name = Grid->CellRect(Grid->DataToRawColumn(1), dataRow + 1);
        // The two columns can differ in width, so the pictures are compared over the width they
        // share, from the left edge.
        const int width = std::min(id.Width(), name.Width());
        EXPECT_TRUE(image.copy(id.Left + 2, id.Top + 2, width, id.Height()) ==
                    image.copy(name.Left + 2, name.Top + 2, width, name.Height()))
            << "row " << dataRow;
    }
}

// Without drawing handlers a row's cells are written together (and kept
// as one picture of the row); the grid shows the pixels of the same cells
// written one by one, as a handler that draws nothing has them written, in
// every state it passes through and when painted again after it.
TEST_F(DBGridsTest, RowsWrittenTogetherShowTheCellsWrittenOneByOne) {
    OpenWith(8);
    struct TStep {
        const char* What;
        std::function<void()> Do;
    };
    // The steps add up: the yellow column, for example, is still yellow when whole rows are
    // selected, so later comparisons cover several settings at once.
    const TStep steps[] = {
        {"as opened", [] {}},
        {"the next record current", [&] { Data->Next(); }},
        {"a name changed", [&] {
             Data->Edit();
             Field("NAME")->SetAsString("Outro nome");
             Data->Post();
         }},
        {"a column coloured", [&] { Grid->GetColumns()->GetItem(1)->SetColor(clYellow); }},
        {"rows selected whole", [&] { Grid->SetOptions(Grid->GetOptions() + TDBGridOptions{dgRowSelect}); }},
        {"another font colour", [&] { Grid->GetColumns()->GetItem(0)->GetFont()->SetColor(clRed); }},
    };
    for (const TStep& step : steps) {
        step.Do();
        // Having no handler is what lets the grid write a row's cells together; any handler, even
        // an empty one, makes it go cell by cell.
        Grid->OnDrawColumnCell = nullptr;
        const QImage together = Grid->GrabImage();
        // A row is kept once written twice alike from kept text boxes: by
        // the fourth time it is written from what was kept.
        Grid->GrabImage();
        Grid->GrabImage();
        // This is the fourth grab without a handler and so the one that shows the kept row
        // picture; an outdated picture would differ from the cell by cell drawing.
        const QImage again = Grid->GrabImage();
        Grid->OnDrawColumnCell = [](TObject*, const TRect&, int, TColumn*, TGridDrawState) {};
        const QImage oneByOne = Grid->GrabImage();
        Grid->OnDrawColumnCell = nullptr;
        EXPECT_TRUE(together == oneByOne) << step.What;
        EXPECT_TRUE(again == oneByOne) << step.What << ", painted again";
    }
}

TEST_F(DBGridsTest, CtrlClickCollectsTheSelectedRows) {
    OpenWith(10);
    Grid->SetOptions(Grid->GetOptions() + TDBGridOptions{dgMultiSelect});
    ClickCell(1, 1);
    ClickCell(1, 4, Qt::ControlModifier);
    ClickCell(1, 6, Qt::ControlModifier);
    ClickCell(1, 4, Qt::ControlModifier);   // again: unselected
    // Ctrl+click toggles: records 2, 5 and 7 are collected and the second click on data row 4
    // drops 5 again, leaving 2 and 7 in that order.
    TBookmarkList* rows = Grid->GetSelectedRows();
    ASSERT_EQ(rows->GetCount(), 2);
    Data->GotoBookmark(rows->GetItem(0));
    EXPECT_EQ(Id(), 2);
    Data->GotoBookmark(rows->GetItem(1));
    EXPECT_EQ(Id(), 7);
    // Record 7 is both current and selected, which has an indicator of its own.
    EXPECT_EQ(Grid->GetIndicatorKind(Grid->GetDataLink()->GetActiveRecord()), ikMultiArrow);

    // A plain click starts the selection again; switching the option off empties it.
    ClickCell(1, 0);
    // A plain click leaves the clicked record selected, so the count is 1 and not 0.
    EXPECT_EQ(rows->GetCount(), 1);
    Grid->SetOptions(Grid->GetOptions() - TDBGridOptions{dgMultiSelect});
    EXPECT_EQ(rows->GetCount(), 0);
}

TEST_F(DBGridsTest, ShiftDownExtendsTheSelectionAndShiftUpShrinksIt) {
    OpenWith(10);
    Grid->SetOptions(Grid->GetOptions() + TDBGridOptions{dgMultiSelect});
    ClickCell(1, 0);
    // Starting at record 1, three steps select records 1 to 4.
    for (int i = 0; i < 3; ++i) PressKey(Grid, VK_DOWN, Qt::ShiftModifier);
    EXPECT_EQ(Grid->GetSelectedRows()->GetCount(), 4);
    // Moving back up to record 3 takes record 4, the row just left, out of the selection.
    PressKey(Grid, VK_UP, Qt::ShiftModifier);
    EXPECT_EQ(Grid->GetSelectedRows()->GetCount(), 3);
    EXPECT_FALSE(Grid->GetSelectedRows()->GetCurrentRowSelected() && Id() == 4);
    PressKey(Grid, VK_DOWN);
    // A plain arrow key empties the selection and does not select the record it arrives at, unlike
    // a plain click.
    EXPECT_EQ(Grid->GetSelectedRows()->GetCount(), 0);
}

TEST_F(DBGridsTest, CtrlDeleteAsksAndDeletesTheSelectedRows) {
    OpenWith(6);
    Grid->SetOptions(Grid->GetOptions() + TDBGridOptions{dgMultiSelect});
    ClickCell(1, 1);
    ClickCell(1, 3, Qt::ControlModifier);
    TResponderScope scope;
    // The answers are used up in order: the first Ctrl+Delete is cancelled and must delete
    // nothing, the second is confirmed. The scope has to be in place before the keys, as offscreen
    // dialogs with no responder throw.
    scope.Responder.MessageAnswers = {mrCancel, mrOk};
    PressKey(Grid, VK_DELETE, Qt::ControlModifier);
    EXPECT_EQ(Data->RowCount(), 6);
    PressKey(Grid, VK_DELETE, Qt::ControlModifier);
    ASSERT_EQ(scope.Responder.Messages.size(), 2u);
    EXPECT_EQ(scope.Responder.Messages[1].Text, SDeleteMultipleRecordsQuestion);
    EXPECT_EQ(Data->RowCount(), 4);
    // Records 2 and 4 are gone, leaving 1, 3, 5 and 6, so the second stored row now has ID 3.
    EXPECT_EQ(Data->Stored(2, "ID").ToInteger(), 3);
}

TEST_F(DBGridsTest, CustomizedColumnsKeepTheirTitlesWidthsAndOrder) {
    // Columns added before the opening are found by field name when the dataset opens, and their
    // presence stops the grid from making default ones.
    TColumn* name = Grid->GetColumns()->Add();
    name->SetFieldName("NAME");
    name->GetTitle()->SetCaption("Nome");
    name->SetWidth(120);
    TColumn* id = Grid->GetColumns()->Add();
    id->SetFieldName("ID");
    id->SetVisible(false);
    OpenWith(4);
    EXPECT_EQ(Grid->GetColumns()->GetState(), csCustomized);
    EXPECT_EQ(Grid->GetColumns()->GetCount(), 2);
    EXPECT_EQ(Grid->GetColWidths(1), 120);
    // A hidden column still counts as a column and keeps its raw index; it just has no width.
    EXPECT_LE(Grid->GetColWidths(2), 0);
    EXPECT_EQ(name->GetField(), Field("NAME"));

    // Sizing a column by its title line sets the column's width.
    const TRect title = Grid->CellRect(1, 0);
    // The press is on the right border of the first title. Dragging it 30 pixels further widens
    // the column from 120 to 150.
    SendMouse(Grid, QEvent::MouseButtonPress, title.Right, 5, Qt::LeftButton, Qt::LeftButton);
    SendMouse(Grid, QEvent::MouseMove, title.Right + 30, 5, Qt::NoButton, Qt::LeftButton);
    SendMouse(Grid, QEvent::MouseButtonRelease, title.Right + 30, 5, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(name->GetWidth(), 150);
}

TEST_F(DBGridsTest, DraggingATitleMovesTheColumn) {
    OpenWith(4);
    std::vector<std::pair<int, int>> moves;
    Grid->OnColumnMoved = [&](TObject*, int from, int to) { moves.emplace_back(from, to); };
    const TRect from = Grid->CellRect(1, 0);
    const TRect to = Grid->CellRect(3, 0);
    SendMouse(Grid, QEvent::MouseButtonPress, from.Left + 10, 5, Qt::LeftButton, Qt::LeftButton);
    SendMouse(Grid, QEvent::MouseMove, to.Left + 10, 5, Qt::NoButton, Qt::LeftButton);
    SendMouse(Grid, QEvent::MouseButtonRelease, to.Left + 10, 5, Qt::LeftButton, Qt::NoButton);
    // The event reports data column indices: raw titles 1 and 3 become 0 and 2. The order
    // afterwards is NAME, VALUE, ID.
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(Grid->GetColumns()->GetItem(2)->GetFieldName(), "ID");
    EXPECT_EQ(Grid->GetColumns()->GetItem(0)->GetFieldName(), "NAME");
}

TEST_F(DBGridsTest, APickListColumnEditsByChoosingAnItem) {
    TColumn* name = Grid->GetColumns()->Add();
    name->SetFieldName("NAME");
    name->GetPickList()->SetText("Ana\nBia\nCid");
    TColumn* value = Grid->GetColumns()->Add();
    value->SetFieldName("VALUE");
    value->SetButtonStyle(cbsEllipsis);
    int ellipsis = 0;
    Grid->OnEditButtonClick = [&](TObject*) { ++ellipsis; };
    OpenWith(3);

    // Two clicks on the same cell: after the second one the editor has to be up.
    ClickCell(0, 0);
    ClickCell(0, 0);
    ASSERT_NE(Grid->Editor(), nullptr);
    EXPECT_EQ(Grid->Editor()->GetEditStyle(), esPickList);
    Grid->Editor()->DropDown();
    Grid->Editor()->SetListIndex(1);
    // Closing with true takes the highlighted item, index 1 of the list, into the editor's text;
    // the field gets it with the Return key below.
    Grid->Editor()->CloseUp(true);
    EXPECT_EQ(Grid->Editor()->GetText(), "Bia");
    PressKey(Grid->Editor(), VK_RETURN, Qt::NoModifier, QStringLiteral("\r"));
    Data->Post();
    EXPECT_EQ(Data->Stored(1, "NAME").ToString(), "Bia");

    PressKey(Grid, VK_RIGHT);
    PressKey(Grid, VK_F1 + 1);   // F2 opens the editor
    EXPECT_EQ(Grid->Editor()->GetEditStyle(), esEllipsis);
    // Ctrl+Return in the editor stands for a click on its ellipsis button.
    PressKey(Grid->Editor(), VK_RETURN, Qt::ControlModifier);
    EXPECT_EQ(ellipsis, 1);
}

// A dataset that numbers its records.
class TNumberedMemDataSet : public TMemDataSet {
public:
    using TMemDataSet::TMemDataSet;

protected:
    // This answer is what makes the grid give the scroll bar one position per record; the plain
    // dataset gets the five positions of the next test.
    bool HasRecordNumbers() override { return true; }
};

TEST_F(DBGridsTest, TheVerticalScrollBarFollowsTheRecordNumber) {
    // This dataset takes the place of the fixture's on the source. Data stays closed, so
    // OpenWith() and Id(), which work on Data, are of no use here.
    auto* numbered = new TNumberedMemDataSet(Form, Columns());
    for (int i = 1; i <= 200; ++i) numbered->AddRow({Variant(i), Variant("N" + std::to_string(i)), Variant(0.5)});
    Source->SetDataSet(numbered);
    ShowForm();
    numbered->Open();
    TScrollInfo info;
    Grid->GetScrollInfo(SB_VERT, info);
    EXPECT_EQ(info.nMin, 1);
    // A scroll bar's thumb stops at nMax - nPage + 1. With 14 rows shown, nMax is 213 and the last
    // position is 213 - 14 + 1 = 200, the last record.
    EXPECT_EQ(info.nMax, 200 + Grid->GetVisibleRowCount() - 1);
    EXPECT_EQ(info.nPos, 1);
    EXPECT_EQ(static_cast<int>(info.nPage), Grid->GetVisibleRowCount());
    EXPECT_TRUE(Grid->IsScrollBarVisible(SB_VERT));

    Grid->Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 120), 0);
    EXPECT_EQ(numbered->FieldByName("ID")->GetAsInteger(), 120);
    Grid->GetScrollInfo(SB_VERT, info);
    EXPECT_EQ(info.nPos, 120);
}

TEST_F(DBGridsTest, WithoutRecordNumbersTheScrollBarTellsOnlyTheEnds) {
    OpenWith(200);
    // An ExpectedId of 0 means the record is not checked for that step, because it depends on how
    // many rows fit in the grid.
    struct TStep {
        WORD Code;
        int Pos;
        int ExpectedId;
        int ExpectedPos;
    };
    // The bar has positions 0 to 4: 0 at the first record, 4 at the last and 2 for anywhere
    // between. The steps follow on from each other, so the final line up starts from the last
    // record.
    const TStep steps[] = {
        {SB_LINEDOWN, 0, 0, 2},        // to the record under the last row shown
        {SB_THUMBPOSITION, 4, 200, 4},
        {SB_THUMBPOSITION, 0, 1, 0},
        {SB_BOTTOM, 0, 200, 4},
        {SB_LINEUP, 0, 0, 2},
    };
    TScrollInfo info;
    Grid->GetScrollInfo(SB_VERT, info);
    EXPECT_EQ(info.nMax, 4);
    EXPECT_EQ(info.nPos, 0);
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.Code);
        // The message carries the scroll code in the low word and the thumb position in the high
        // word.
        Grid->Perform(WM_VSCROLL, MAKEWPARAM(s.Code, static_cast<WORD>(s.Pos)), 0);
        if (s.ExpectedId > 0) {
            EXPECT_EQ(Id(), s.ExpectedId);
        }
        Grid->GetScrollInfo(SB_VERT, info);
        EXPECT_EQ(info.nPos, s.ExpectedPos);
    }
    EXPECT_EQ(Data->CountOf("CountRecords"), 0);   // the grid never counted the records
}

TEST_F(DBGridsTest, ClosingTheDatasetEmptiesTheGrid) {
    OpenWith(5);
    ClickCell(1, 0);
    TypeText(Grid, "x");
    // Typing put the dataset in edit state; the edit is dropped first, so the close has no pending
    // change to deal with.
    Data->Cancel();
    Data->Close();
    EXPECT_EQ(Grid->GetColumns()->GetCount(), 0);
    // An empty grid keeps two rows: the title and one blank row.
    EXPECT_EQ(Grid->GetRowCount(), 2);
    EXPECT_FALSE(Grid->GetEditorMode());
    Data->Open();
    EXPECT_EQ(Grid->GetColumns()->GetCount(), 3);
}

// Inside BeginReopen/EndReopen a grid of its own columns keeps its layout
// while the dataset is closed and takes the new rows and fields at the open;
// left closed, it ends as a plain close leaves it. Default columns go with
// the close as ever.
TEST_F(DBGridsTest, AReopeningKeepsTheLayoutOfOwnColumnsAndShowsTheNewRows) {
    struct TCase {
        const char* What;
        bool OwnColumns;
        bool OpenAgain;
    };
    const TCase cases[] = {
        {"own columns, opened again", true, true},
        {"own columns, left closed", true, false},
        {"default columns, opened again", false, true},
        {"default columns, left closed", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case starts from a closed dataset and a grid with no columns of its own, since the
        // case before may have left customized ones.
        Data->Close();
        Grid->GetColumns()->Clear();
        Grid->GetColumns()->SetState(csDefault);
        if (c.OwnColumns) {
            TColumn* name = Grid->GetColumns()->Add();
            name->SetFieldName("NAME");
            name->SetWidth(120);
            Grid->GetColumns()->Add()->SetFieldName("ID");
        }
        // Own columns are NAME and ID; default ones follow the three fields.
        const int columns = c.OwnColumns ? 2 : 3;
        OpenWith(1);   // the rows of the cases before stay
        const int rows = Data->RowCount();
        // Fill runs twice in each case, so the cases start with 1, 3, 5 and 7 rows; the checks are
        // relative to this count.
        ASSERT_EQ(Grid->GetRowCount(), rows + 1);
        Data->BeginReopen();
        Data->Close();
        // Nothing of the freed fields is held or painted.
        for (int i = 0; i < Grid->GetColumns()->GetCount(); ++i)
            EXPECT_EQ(Grid->GetColumns()->GetItem(i)->GetField(), nullptr);
        EXPECT_EQ(Grid->GetFields(0), nullptr);
        // The whole form is painted while the dataset is closed, which would bring out any use of
        // a freed field.
        EXPECT_FALSE(Form->GrabImage().isNull());
        EXPECT_EQ(Grid->GetColumns()->GetCount(), c.OwnColumns ? 2 : 0);
        Fill(1);
        // The opening has to come before EndReopen, which settles the grid as closed if the
        // dataset is not open by then.
        if (c.OpenAgain) Data->Open();
        Data->EndReopen();
        if (c.OpenAgain) {
            // The title, the rows there were before and the one added while closed.
            EXPECT_EQ(Grid->GetRowCount(), rows + 2);
            ASSERT_EQ(Grid->GetColumns()->GetCount(), columns);
            EXPECT_EQ(Grid->GetColCount(), columns + 1);
            EXPECT_EQ(Grid->GetFields(0), Field(c.OwnColumns ? "NAME" : "ID"));
            EXPECT_EQ(Grid->GetColumns()->GetItem(0)->GetField(), Field(c.OwnColumns ? "NAME" : "ID"));
            if (c.OwnColumns) {
                EXPECT_EQ(Grid->GetColWidths(1), 120);
            }
            EXPECT_EQ(Grid->GetRow(), Grid->GetDataLink()->GetActiveRecord() + 1);
            Data->Last();
            // Raw row 0 is the title, so the last of rows + 1 records sits in raw row rows + 1.
            EXPECT_EQ(Grid->GetRow(), rows + 1);
            Data->Close();
        }
        // Closed, by the reopening or by a plain close: the same grid.
        EXPECT_EQ(Grid->GetRowCount(), 2);
        EXPECT_EQ(Grid->GetColumns()->GetCount(), c.OwnColumns ? 2 : 0);
        EXPECT_EQ(Grid->GetFields(0), nullptr);
        EXPECT_FALSE(Grid->GetEditorMode());
        // A plain open and close must end in the same two rows, which shows that no reopening
        // state is left over.
        Data->Open();
        Data->Close();
        EXPECT_EQ(Grid->GetRowCount(), 2);
    }
}

}   // namespace
