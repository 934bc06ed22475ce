// The extended data grid over the in-memory dataset: its own multi-selection,
// deletion, title buttons, glyph fields, cell parameters, fixed columns and
// the column layout.
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <QBackingStore>
#include <QImage>

#include "controls/extended/XCConst.h"
#include "controls/extended/XCDBCtrl.h"
#include "gui/DBTestSupport.h"

using namespace guitest;

namespace {

// Stands in for the real grid in these tests, so that one test can compare the two ways of
// painting its cells; with Straight left false it behaves as TXcDBGrid does.
class TTestXcDBGrid : public TXcDBGrid {
public:
    using TXcDBGrid::TXcDBGrid;
    // The cells drawn straight, their boxes of text not put off in a run.
    bool Straight = false;

protected:
    // Straight can only turn the drawing in runs off. While it is false the base class still
    // decides, so the other tests exercise the grid's usual path.
    bool PaintCellDrawsOnCanvas() const override { return !Straight && TXcDBGrid::PaintCellDrawsOnCanvas(); }
};

// SetUp builds the grid and binds it to the source but leaves the dataset closed and the form
// unshown. A test can therefore set columns, options or fixed columns first and then call OpenWith
// to see how they survive the opening.
class XcDBGridTest : public DataFormTest {
protected:
    void SetUp() override {
        DataFormTest::SetUp();
        Grid = new TTestXcDBGrid(Form);
        // The name is part of the layout keys: ColumnLayoutRoundTrip finds the NAME column's entry
        // under "Grade.NAME".
        Grid->SetName("Grade");
        Grid->SetParent(Form);
        Grid->SetBounds(8, 8, 480, 300);
        Grid->SetDataSource(Source);
    }
    // The rows go in before the dataset opens, and the focus is set last, so the keys a test sends
    // next are meant for the grid.
    void OpenWith(int rows) {
        Fill(rows);
        ShowForm();
        Data->Open();
        Grid->SetFocus();
    }
    // Takes zero-based data indexes and turns them into raw grid cells, past the indicator and the
    // title. With both shown, data cell (1, 0) is raw cell (2, 1), the second field of the first
    // record.
    TPoint CellCenter(int dataCol, int dataRow) const {
        const TRect r = Grid->CellRect(Grid->DataToRawColumn(dataCol), dataRow + Grid->GetTitleOffset());
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    void ClickCell(int dataCol, int dataRow, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const TPoint p = CellCenter(dataCol, dataRow);
        SendMouse(Grid, QEvent::MouseButtonPress, p.X, p.Y, Qt::LeftButton, Qt::LeftButton, modifiers);
        SendMouse(Grid, QEvent::MouseButtonRelease, p.X, p.Y, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    // The selected rows' IDs in bookmark order.
    std::vector<int> SelectedIds() {
        // Reading an ID means moving the dataset to each bookmark in turn. The position is saved
        // first and restored at the end, because callers go on to check the current record or send
        // keys that start from it.
        std::vector<int> ids;
        const TBookmark here = Data->GetBookmark();
        for (int i = 0; i < Grid->GetSelectedRows()->GetCount(); ++i) {
            Data->GotoBookmark(Grid->GetSelectedRows()->GetItem(i));
            ids.push_back(Id());
        }
        Data->GotoBookmark(here);
        return ids;
    }
    TTestXcDBGrid* Grid = nullptr;
};

}  // namespace

// Multi-selection is a flag of the extended grid's own. Its GetOptions adds dgMultiSelect to the
// answer, while the set held by the base class must stay without it.
TEST_F(XcDBGridTest, OptionsKeepMultiSelectToThemselves) {
    EXPECT_EQ(Grid->GetOptions(), (TDBGridOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines,
                                                  dgRowLines, dgConfirmDelete, dgCancelOnExit}));
    Grid->SetOptions(Grid->GetOptions() + TDBGridOptions{dgMultiSelect});
    EXPECT_TRUE(Grid->GetMultiSelect());
    EXPECT_TRUE(Grid->GetOptions().Contains(dgMultiSelect));
    // The qualified call bypasses the grid's own GetOptions and reads what the base class really
    // holds.
    EXPECT_FALSE(Grid->TCustomDBGrid::GetOptions().Contains(dgMultiSelect));
    // Without column lines the fixed cells lose theirs as well.
    Grid->SetOptions(Grid->GetOptions() - TDBGridOptions{dgColLines});
    EXPECT_FALSE(Grid->TCustomGrid::GetOptions().Contains(goFixedVertLine));
    EXPECT_TRUE(Grid->TCustomGrid::GetOptions().Contains(goFixedHorzLine));
}

TEST_F(XcDBGridTest, ClicksAndShiftKeysBuildTheSelection) {
    OpenWith(10);
    Grid->SetMultiSelect(true);
    ClickCell(1, 0);
    EXPECT_EQ(SelectedIds(), (std::vector<int>{1}));
    // Ctrl+click toggles one row and leaves the others alone. Data rows 3 and 5 are IDs 4 and 6;
    // the second click on row 3 takes ID 4 out again, which leaves 1 and 6.
    ClickCell(1, 3, Qt::ControlModifier);
    ClickCell(1, 5, Qt::ControlModifier);
    ClickCell(1, 3, Qt::ControlModifier);
    EXPECT_EQ(SelectedIds(), (std::vector<int>{1, 6}));
    // The last click made ID 4 current while deselecting it, so the current row is unselected
    // although the selection is not empty.
    EXPECT_TRUE(Grid->IsCurrentRowSelected() == false);

    // Shift+Down three times from row 1 selects rows 1 to 4; Shift+Up shrinks back.
    ClickCell(1, 0);
    for (int i = 0; i < 3; ++i) PressKey(Grid, VK_DOWN, Qt::ShiftModifier);
    EXPECT_EQ(SelectedIds(), (std::vector<int>{1, 2, 3, 4}));
    PressKey(Grid, VK_UP, Qt::ShiftModifier);
    EXPECT_EQ(SelectedIds(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Id(), 3);
    // The indicator marks selected rows: a dot, an arrowhead on the current one.
    const QImage image = SaveGrab(Grid, "xcdbgrid_selection");
    // Counts the nearly black pixels in a cell, those with a grey level below 60 of 255, as a
    // measure of the mark drawn there.
    const auto darkIn = [&](const TRect& r) {
        int dark = 0;
        for (int x = r.Left; x < r.Right; ++x)
            for (int y = r.Top; y < r.Bottom; ++y)
                if (qGray(image.pixel(x, y)) < 60) ++dark;
        return dark;
    };
    // Column 0 is the indicator. Row 1 is selected but not current, row 5 is neither, and ID 3 is
    // current, so the difference comes from the selection mark alone. The margin of 3 keeps a few
    // stray pixels from passing for a mark.
    EXPECT_GT(darkIn(Grid->CellRect(0, 1)), darkIn(Grid->CellRect(0, 5)) + 3);
    // A plain move drops the selection; switching multi-select off empties it.
    PressKey(Grid, VK_DOWN);
    EXPECT_TRUE(SelectedIds().empty());
    ClickCell(1, 2);
    Grid->SetMultiSelect(false);
    EXPECT_TRUE(SelectedIds().empty());
}

TEST_F(XcDBGridTest, ClearSelectionOffKeepsAPlainClickFromSelecting) {
    OpenWith(5);
    Grid->SetMultiSelect(true);
    // With ClearSelection off, a plain click only moves to the row. Ctrl+click still toggles, so
    // data row 1 gives a selection of ID 2 alone.
    Grid->SetClearSelection(false);
    ClickCell(1, 2);
    EXPECT_TRUE(SelectedIds().empty());
    ClickCell(1, 1, Qt::ControlModifier);
    EXPECT_EQ(SelectedIds(), (std::vector<int>{2}));
}

TEST_F(XcDBGridTest, CtrlDeleteAsksInTheGridsOwnWords) {
    OpenWith(6);
    Grid->SetMultiSelect(true);
    TResponderScope scope;
    // One row: the singular question; No keeps it.
    scope.Responder.MessageAnswers = {mrNo, mrYes, mrYes};
    PressKey(Grid, VK_DELETE, Qt::ControlModifier);
    ASSERT_EQ(scope.Responder.Messages.size(), 1u);
    EXPECT_EQ(scope.Responder.Messages[0].Text, SDeleteRecordQuestion1);
    EXPECT_EQ(Data->RowCount(), 6);

    // IDs 2 and 4 are selected and deleted together, leaving 1, 3, 5 and 6. Stored counts records
    // from one, so record 2 then holds ID 3.
    ClickCell(1, 1);
    ClickCell(1, 3, Qt::ControlModifier);
    PressKey(Grid, VK_DELETE, Qt::ControlModifier);
    ASSERT_EQ(scope.Responder.Messages.size(), 2u);
    EXPECT_EQ(scope.Responder.Messages[1].Text, SDeleteMultipleRecordsQuestion1);
    EXPECT_EQ(Data->RowCount(), 4);
    EXPECT_EQ(Data->Stored(2, "ID").ToInteger(), 3);

    // Without dgConfirmDelete nothing is asked.
    Grid->SetOptions(Grid->GetOptions() - TDBGridOptions{dgConfirmDelete});
    // The earlier deletion used up the selection, so this one takes a single row: four rows become
    // three, with the message count still at two.
    PressKey(Grid, VK_DELETE, Qt::ControlModifier);
    EXPECT_EQ(scope.Responder.Messages.size(), 2u);
    EXPECT_EQ(Data->RowCount(), 3);
}

TEST_F(XcDBGridTest, TitleButtonsClickOnlyWhenReleasedOverTheTitle) {
    OpenWith(3);
    Grid->SetTitleButtons(true);
    std::vector<std::string> clicks;
    // The handler gets the data column's index, not the raw one: a click on raw cell 2 arrives as
    // 1, the NAME field.
    Grid->OnTitleBtnClick = [&](TObject*, int col, TField* field) {
        clicks.push_back(std::to_string(col) + ":" + field->GetFieldName());
    };
    bool checked = true;
    // The lambda holds checked by reference, so changing the variable further down makes the same
    // handler refuse the button.
    Grid->OnCheckButton = [&](TObject*, int, TField*, bool& enabled) { enabled = checked; };
    const TRect title = Grid->CellRect(2, 0);
    const int x = (title.Left + title.Right) / 2;
    SendMouse(Grid, QEvent::MouseButtonPress, x, 5, Qt::LeftButton, Qt::LeftButton);
    const QImage down = SaveGrab(Grid, "xcdbgrid_title_down");
    SendMouse(Grid, QEvent::MouseButtonRelease, x, 5, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicks, (std::vector<std::string>{"1:NAME"}));

    // Released over the next title: no click.
    SendMouse(Grid, QEvent::MouseButtonPress, x, 5, Qt::LeftButton, Qt::LeftButton);
    const TRect next = Grid->CellRect(3, 0);
    // The move carries the left button as still held, as in a real drag. The press began on raw
    // column 2 and ends over column 3, so neither title may report a click.
    SendMouse(Grid, QEvent::MouseMove, next.Left + 10, 5, Qt::NoButton, Qt::LeftButton);
    SendMouse(Grid, QEvent::MouseButtonRelease, next.Left + 10, 5, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicks.size(), 1u);

    // A refused button does not track.
    checked = false;
    Click(Grid, x, 5);
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(XcDBGridTest, SortMarkerIsDrawnInTheTitle) {
    OpenWith(3);
    Grid->SetTitleButtons(true);
    // Only the NAME column gets a marker and a yellow title, so the search below has one title to
    // look in.
    Grid->OnGetBtnParams = [](TObject*, TField* field, TFont*, TColor& bg, TSortMarker& marker, bool) {
        if (field->GetFieldName() == "NAME") marker = smkDown, bg = clYellow;
    };
    Grid->GetColumns()->RebuildColumns();
    Grid->GetColumns()->GetItem(1)->SetWidth(120);
    Application->ProcessMessages();
    const QImage image = SaveGrab(Grid, "xcdbgrid_sort_marker");
    const TRect title = Grid->CellRect(2, 0);
    // The down marker's glyph stands whole at the title's right edge,
    // vertically centred: every pixel of it but its fuchsia key is on screen.
    const QImage glyph = GridGlyph(7)->Image().convertToFormat(QImage::Format_RGB32);
    // Tells whether the glyph stands with its top left corner at the given point. Fuchsia pixels
    // are skipped because they are the transparent ones, and the mask drops the alpha byte so that
    // only colours are compared.
    const auto glyphAt = [&](int left, int top) {
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x) {
                const QRgb g = glyph.pixel(x, y) & 0xFFFFFF;
                if (g != 0xFF00FF && (image.pixel(left + x, top + y) & 0xFFFFFF) != g) return false;
            }
        return true;
    };
    // Tries each position at which the glyph fits wholly inside the title. Exactly one match is
    // required: none would mean a missing or clipped marker, two a marker drawn twice.
    std::vector<std::pair<int, int>> found;
    for (int left = title.Left; left + glyph.width() <= title.Right; ++left)
        for (int top = title.Top; top + glyph.height() <= title.Bottom; ++top)
            if (glyphAt(left, top)) found.emplace_back(left, top);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_GE(found[0].first, title.Right - glyph.width() - 6);
    // The glyph's middle is compared with the title's in floating point, so an odd height keeps
    // its half pixel; two pixels of difference are allowed.
    EXPECT_NEAR(found[0].second + glyph.height() / 2.0, (title.Top + title.Bottom) / 2.0, 2.0);
}

namespace {

// The same grid over a memo and a blob field. The test adds a row to suit these columns itself, in
// place of calling OpenWith.
class XcDBGridBlobTest : public XcDBGridTest {
protected:
    std::vector<TMemColumn> Columns() const override {
        return {{"ID", ftInteger, 0}, {"NOTE", ftMemo, 0}, {"PHOTO", ftBlob, 0}};
    }
};

}  // namespace

TEST_F(XcDBGridBlobTest, BlobFieldsShowAPictureAndRefuseTheEditor) {
    Data->AddRow({Variant(1), Variant("text"), Variant("\x01\x02")});
    ShowForm();
    Data->Open();
    Grid->SetFocus();
    // The index names the picture shown in place of the field's content, and -1 means the field is
    // drawn as text. Turning ShowGlyphs off, at the end of the test, makes the blob field answer
    // -1 too.
    EXPECT_EQ(Grid->FieldGlyphIndex(Field("ID")), -1);
    EXPECT_EQ(Grid->FieldGlyphIndex(Field("NOTE")), 1);
    EXPECT_EQ(Grid->FieldGlyphIndex(Field("PHOTO")), 0);
    // The in-place editor may not have been created yet, so a null pointer counts as not shown.
    const auto editorShown = [this] {
        return Grid->GetInplaceEditor() && Grid->GetInplaceEditor()->GetVisible();
    };
    Grid->SetSelectedIndex(2);
    // VK_F1 + 1 is the F2 key, which opens the editor on an ordinary cell. Column 2 is PHOTO,
    // where it must stay closed; column 0, tried next, shows that the key does work.
    PressKey(Grid, VK_F1 + 1);
    EXPECT_FALSE(editorShown());
    PressKey(Grid, VK_ESCAPE);
    Grid->SetSelectedIndex(0);
    PressKey(Grid, VK_F1 + 1);
    EXPECT_TRUE(editorShown());
    PressKey(Grid, VK_ESCAPE);
    EXPECT_FALSE(editorShown());

    bool asked = false;
    // Setting allow to false vetoes the editor on the very field where F2 has just opened it, so
    // the refusal can only come from the handler.
    Grid->OnShowEditor = [&](TObject*, TField* field, bool& allow) {
        asked = field == Field("ID");
        allow = false;
    };
    PressKey(Grid, VK_F1 + 1);
    EXPECT_FALSE(editorShown());
    EXPECT_TRUE(asked);

    SaveGrab(Grid, "xcdbgrid_glyphs");
    Grid->SetShowGlyphs(false);
    EXPECT_EQ(Grid->FieldGlyphIndex(Field("PHOTO")), -1);
}

TEST_F(XcDBGridTest, CellParametersColourCellsButNotTheSelection) {
    OpenWith(4);
    Grid->SetOptions(Grid->GetOptions() + TDBGridOptions{dgRowSelect});
    // OnGetCellProps alone: a highlighted cell keeps its font colour.
    std::vector<bool> highlighted;
    // While a row is drawn its record is the dataset's active one, so reading ID here gives the
    // row being painted and not the row with the cursor.
    Grid->OnGetCellProps = [&](TObject*, TField* field, TFont* font, TColor& background) {
        font->SetColor(clRed);
        background = field->GetDataSet()->FieldByName("ID")->GetAsInteger() == 3 ? clYellow : clWhite;
    };
    Application->ProcessMessages();
    QImage image = SaveGrab(Grid, "xcdbgrid_cell_props");
    // Raw cell (2, 3) is NAME in the record with ID 3. The pixels are taken near the top right
    // corner, where background is expected and not text.
    const TRect third = Grid->CellRect(2, 3);
    EXPECT_EQ(PixelAt(image, third.Right - 3, third.Top + 2), clYellow);
    const TRect current = Grid->CellRect(2, 1);
    // With dgRowSelect the whole current row is highlighted. Its colour must be neither of the two
    // the handler can set, so the highlight has won over the handler's background.
    EXPECT_NE(PixelAt(image, current.Right - 3, current.Top + 2), clYellow);
    EXPECT_NE(PixelAt(image, current.Right - 3, current.Top + 2), clWhite);

    // OnGetCellParams wins and is told which cells are highlighted.
    Grid->OnGetCellParams = [&](TObject*, TField*, TFont*, TColor& background, bool highlight) {
        highlighted.push_back(highlight);
        background = clAqua;
    };
    Grid->Repaint();
    Application->ProcessMessages();
    image = SaveGrab(Grid, "xcdbgrid_cell_params");
    EXPECT_EQ(PixelAt(image, third.Right - 3, third.Top + 2), clAqua);
    EXPECT_NE(std::count(highlighted.begin(), highlighted.end(), true), 0);
    EXPECT_NE(std::count(highlighted.begin(), highlighted.end(), false), 0);
}

// The rows of a block are drawn in one run: whatever a row's cells set on
// the canvas (font, its colour, the background), the next rows give the
// pixels of the same grid drawn straight, cell by cell.
TEST_F(XcDBGridTest, RowsOfOtherLooksInOneRunGiveThePixelsOfTheGridDrawnStraight) {
    OpenWith(8);
    struct TCase {
        const char* What;
        // Works on a row's ID, so all the cells of a row get the same look and the changes fall
        // between rows, where a setting could leak from one row into the next.
        std::function<void(int id, TFont* font, TColor& background)> Look;
    };
    const TCase cases[] = {
        {"all alike", [](int, TFont*, TColor&) {}},
        {"a row of another background", [](int id, TFont*, TColor& back) { if (id == 3) back = clYellow; }},
        {"every other row's pen", [](int id, TFont* font, TColor&) { if (id % 2) font->SetColor(clRed); }},
        {"a bold row between plain ones", [](int id, TFont* font, TColor&) {
             if (id == 4) font->SetStyle({TFontStyle::fsBold});
         }},
        {"rows alike again after others", [](int id, TFont* font, TColor& back) {
             // Rows 2 and 5 share a look with plain rows between them, and row 6 changes only the
             // font size. Rows 3, 4, 7 and 8 must come back to the grid's own font and background.
             if (id == 2 || id == 5) font->SetColor(clBlue), back = clAqua;
             if (id == 6) font->SetSize(font->GetSize() + 2);
         }},
    };
    for (const TCase& c : cases) {
        Grid->OnGetCellParams = [&](TObject*, TField* field, TFont* font, TColor& background, bool) {
            c.Look(field->GetDataSet()->FieldByName("ID")->GetAsInteger(), font, background);
        };
        // What the window shows, painted into its backing store as on
        // screen.
        auto grab = [&](bool straight) {
            Grid->Straight = straight;
            // update() only queues a paint, so the messages have to be processed before the
            // backing store holds the new picture.
            Grid->GetWidget()->update();
            Application->ProcessMessages();
            QPaintDevice* device = Form->GetWidget()->backingStore()->paintDevice();
            EXPECT_EQ(device->devType(), QInternal::Image);
            // The next grab paints into the backing store again, so the pixels are copied out now.
            return static_cast<QImage*>(device)->copy();
        };
        const QImage inRun = grab(false);
        EXPECT_TRUE(inRun == grab(true)) << c.What;
        // Going back to drawing in runs must give the first picture again, which shows that the
        // straight pass left nothing behind.
        EXPECT_TRUE(grab(false) == inRun) << c.What << ", again";
    }
}

TEST_F(XcDBGridTest, FixedColumnsStayLeftOfTheDataColumns) {
    // Set while the dataset is still closed; the count must be the same once the fields have
    // brought their columns.
    Grid->SetFixedCols(1);
    EXPECT_EQ(Grid->GetFixedCols(), 1);
    OpenWith(3);
    EXPECT_EQ(Grid->GetFixedCols(), 1);
    // The base class counts the indicator as fixed too: 1 + 1 = 2, so the first data column that
    // can scroll is raw column 2.
    EXPECT_EQ(Grid->TCustomGrid::GetFixedCols(), 2);
    EXPECT_EQ(Grid->FirstDataColumn(), 2);
    EXPECT_GE(Grid->GetCol(), 2);
    // More fixed columns than the grid can have leave one scrolling column.
    Grid->SetFixedCols(10);
    EXPECT_EQ(Grid->GetFixedCols(), 2);
    Grid->SetFixedCols(1);
    Grid->SetSelectedIndex(2);
    // Ctrl+Left goes to the first column that is not fixed, index 1, and a further Left must not
    // step into the fixed column 0.
    PressKey(Grid, VK_LEFT, Qt::ControlModifier);
    EXPECT_EQ(Grid->GetSelectedIndex(), 1);
    PressKey(Grid, VK_LEFT);
    EXPECT_EQ(Grid->GetSelectedIndex(), 1);
}

TEST_F(XcDBGridTest, RowsHeightSetsTheRowsAndTheTitle) {
    // Thirty records are more than the 300-pixel grid can show, so the visible count depends on
    // the row height and not on the number of records.
    OpenWith(30);
    const int rows = Grid->GetVisibleRowCount();
    Grid->SetRowsHeight(Grid->GetRowsHeight());   // unchanged: nothing happens
    EXPECT_EQ(Grid->GetVisibleRowCount(), rows);
    Grid->SetRowsHeight(40);
    EXPECT_EQ(Grid->GetDefaultRowHeight(), 40);
    // The title row follows the setting with 2 pixels more than the data rows: 42 against 40.
    EXPECT_EQ(Grid->GetRowHeights(0), 42);
    EXPECT_LT(Grid->GetVisibleRowCount(), rows);
}

TEST_F(XcDBGridTest, KeyPressGoesToTheGridsOwnHandler) {
    OpenWith(3);
    // Without dgEditing the letters do not open the in-place editor, so they reach the grid's own
    // key handler.
    Grid->SetOptions(Grid->GetOptions() - TDBGridOptions{dgEditing});
    std::u16string typed;
    Grid->OnKeyPress = [&](TObject*, char16_t& key) {
        typed += key;
        // The key is passed by reference; zeroing it marks the character as handled.
        key = 0;
    };
    TypeText(Grid, "ab");
    EXPECT_EQ(typed, u"ab");
    // The grid's OnKeyPress hides an event of the same name in TWinControl. The inherited one must
    // stay unassigned, or a handler could be set in the wrong place.
    EXPECT_FALSE(Grid->TWinControl::OnKeyPress);
}

TEST_F(XcDBGridTest, ColumnLayoutRoundTrip) {
    for (const char* name : {"ID", "NAME", "VALUE"}) Grid->GetColumns()->Add()->SetFieldName(name);
    OpenWith(2);
    // The process ID in the name keeps test runs going on at the same time apart, and the removal
    // clears any file left under that name.
    const auto path = std::filesystem::temp_directory_path() / ("qv_xcdbgrid_layout-" + std::to_string(::getpid()) + ".ini");
    std::filesystem::remove(path);
    TIniFile ini(path.string());
    Grid->GetColumns()->GetItem(1)->SetWidth(90);
    Grid->SaveLayout(&ini, "Grades");
    // An entry is the column's index and width, under the grid's name and the field's name: NAME
    // at index 1, 90 wide, gives "1,90".
    EXPECT_EQ(ini.ReadString("Grades", "Grade.NAME", ""), "1,90");

    // VALUE first, ID second; NAME wants an index beyond the columns and
    // ends where the other moves put it.
    ini.WriteString("Grades", "Grade.VALUE", "0,50");
    // An entry may hold the index alone, without a width.
    ini.WriteString("Grades", "Grade.ID", "1");
    ini.WriteString("Grades", "Grade.NAME", "7,70");
    Grid->RestoreLayout(&ini, "Grades");
    TDBGridColumns* columns = Grid->GetColumns();
    EXPECT_EQ(columns->GetItem(0)->GetFieldName(), "VALUE");
    EXPECT_EQ(columns->GetItem(1)->GetFieldName(), "ID");
    EXPECT_EQ(columns->GetItem(2)->GetFieldName(), "NAME");
    EXPECT_EQ(columns->GetItem(0)->GetWidth(), 50);
    EXPECT_EQ(columns->GetItem(2)->GetWidth(), 70);
    std::filesystem::remove(path);
}

TEST_F(XcDBGridTest, WheelMovesTheRecord) {
    OpenWith(5);
    const TPoint p = CellCenter(1, 1);
    // An angle delta of -120 is one notch of an ordinary wheel turned down, and it must move
    // exactly one record, from ID 1 to ID 2.
    QWheelEvent down(QPointF(p.X, p.Y), QPointF(p.X, p.Y), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(Grid->GetWidget(), &down);
    EXPECT_EQ(Id(), 2);
}

TEST_F(XcDBGridTest, APressInAFixedColumnMovesToItsRow) {
    Grid->SetFixedCols(1);
    // The fixed column is raw column 1 with the indicator and raw column 0 without it; a press
    // must find the right record in both layouts.
    for (bool indicator : {true, false}) {
        SCOPED_TRACE(indicator);
        Grid->SetOptions(indicator ? Grid->GetOptions() + TDBGridOptions{dgIndicator}
                                   : Grid->GetOptions() - TDBGridOptions{dgIndicator});
        // The dataset is filled and opened in the first pass only. The second pass reuses its six
        // rows, and First puts the cursor back at the top.
        if (!Data->GetActive()) OpenWith(6);
        Data->First();
        const int column = Grid->GetSelectedIndex();
        // The first press moves down to ID 4 and the next one up to ID 2, so both directions are
        // covered.
        ClickCell(0, 3);
        EXPECT_EQ(Id(), 4);
        ClickCell(0, 1);
        EXPECT_EQ(Id(), 2);
        EXPECT_EQ(Grid->GetSelectedIndex(), column);   // the fixed column is not selected
    }
}

TEST_F(XcDBGridTest, TheLastFixedTitleIsClosedWhenTheNextColumnIsHidden) {
    for (const char* name : {"ID", "NAME", "VALUE"}) Grid->GetColumns()->Add()->SetFieldName(name);
    // Without the indicator the fixed ID column is raw column 0, and without row lines the only
    // lines left to look for are the vertical ones.
    Grid->SetOptions((Grid->GetOptions() + TDBGridOptions{dgColLines}) - TDBGridOptions{dgRowLines, dgIndicator});
    Grid->SetFixedCols(1);
    Grid->SetCtl3D(false);   // no raised edge over the fixed cells
    OpenWith(3);
    const TRect title = Grid->CellRect(0, 0);
    const auto edge = [&] {
        const QImage grab = SaveGrab(Grid, "xcdbgrid_fixed_title");
        const TPoint offset = Grid->ClientOffset();
        // CellRect counts from the client area while the grab shows the whole control, so the
        // offset is added. Right - 1 is the title's last pixel column.
        return PixelAt(grab, title.Right - 1 + offset.X, title.Top + 3 + offset.Y);
    };
    EXPECT_NE(edge(), clBlack);
    Grid->GetColumns()->GetItem(1)->SetVisible(false);
    // Hiding NAME puts VALUE next to the fixed column, and the ID title must then end in a black
    // line, which it did not have before.
    EXPECT_EQ(edge(), clBlack);
}

TEST_F(XcDBGridTest, RestoredColumnsTakeTheirPlacesInTheOrderOfTheMoment) {
    for (const char* name : {"ID", "NAME", "VALUE"}) Grid->GetColumns()->Add()->SetFieldName(name);
    OpenWith(2);
    TMemIniFile ini("");
    // Two columns want the front: the first of them in the current order gets it.
    ini.WriteString("Grades", "Grade.ID", "1");
    // NAME comes before VALUE in the current order, so it gets index 0. ID keeps the index 1 it
    // asked for, and VALUE is left with the last place.
    ini.WriteString("Grades", "Grade.NAME", "0");
    ini.WriteString("Grades", "Grade.VALUE", "0");
    Grid->RestoreLayout(&ini, "Grades");
    std::string order;
    for (int i = 0; i < 3; ++i) order += Grid->GetColumns()->GetItem(i)->GetFieldName() + " ";
    EXPECT_EQ(order, "NAME ID VALUE ");
}
