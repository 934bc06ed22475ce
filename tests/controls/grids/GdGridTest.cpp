// The two enhanced grids over the in-memory dataset. Every behaviour they
// share runs as one typed test against both twins.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <cmath>
#include <regex>
#include <set>

#include <unistd.h>

#include <QAction>
#include <QDateTimeEdit>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

#include "controls/grids/GdDBGrid.h"
#include "controls/grids/GdDBGridCtls.h"
#include "controls/grids/GdStatusBar.h"
#include "controls/grids/GdXcDBGrid.h"
#include "controls/grids/UnitReport.h"
#include "gui/Clipbrd.h"
#include "gui/DBTestSupport.h"
#include "gui/Printers.h"
#include "gui/StdCtrls.h"
#include "rtl/DateUtils.h"
#include "support/ChildProcess.h"
#include "support/CraftedPictures.h"

using namespace guitest;

namespace {

// The grid with the protected handlers the tests drive directly.
template <class G>
class TTestGrid : public G {
public:
    using G::G;
    using G::HandleCellClick;
    using G::HandleKeyDown;
    using G::Loaded;
    // Calls G's own handler by its qualified name, without virtual dispatch. RowHeights uses it to
    // run the row-height handler by hand after changing a single row.
    void HandleRowHeightsChangeForTest() { G::HandleRowHeightsChange(); }
};

// The fixture puts one grid, wired to the base fixture's Source, on the base fixture's Form. The
// dataset stays closed until a test opens it, so rows can be added first. The base class depends
// on G, which is why the test bodies reach members through this->.
template <class G>
class GdGridTest : public DataFormTest {
protected:
    using Grid_t = TTestGrid<G>;

    // The base SetUp has to run first, since Form and Source are used straight after it. The grid
    // is constructed with Form as its owner, so no test deletes it.
    void SetUp() override {
        DataFormTest::SetUp();
        Form->SetBounds(10, 10, 640, 420);
        Grid = new Grid_t(Form);
        Grid->SetName("Grade");
        Grid->SetParent(Form);
        Grid->SetBounds(8, 8, 600, 360);
        Grid->SetDataSource(Source);
    }
    // The order matters: AddRow gives its values by position, and several tests count on indexes,
    // such as NAME at 1, ACTIVE at 2 and FLAG at 3, or on there being seven columns.
    std::vector<TMemColumn> Columns() const override {
        return {{"ID", ftInteger, 0},   {"NAME", ftString, 40}, {"ACTIVE", ftBoolean, 0},
                {"FLAG", ftString, 2},  {"BORN", ftDate, 0},    {"PHOTO", ftGraphic, 0},
                {"NOTES", ftMemo, 0}};
    }
    // Values go in the order of Columns(). BORN is a January day of 2000 taken from the id, id %
    // 28 + 1, which stays within 1 to 28: id 1 gives 2 January and id 28 gives 1 January. NOTES is
    // "nota " followed by the name.
    void AddRow(int id, const std::string& name, Variant active, const std::string& flag, Variant photo = Variant::Null()) {
        Data->AddRow({Variant(id), Variant(name), active, Variant(flag),
                      Variant::FromDate(EncodeDate(2000, 1, id % 28 + 1)), photo, Variant("nota " + name)});
    }
    // Adds rows numbered from 1, named N1, N2 and so on, then shows the form and opens the
    // dataset. Odd rows get ACTIVE false with FLAG "1", even rows ACTIVE true with FLAG "0". The
    // grid takes the focus because many tests send it keys, and the messages are processed so that
    // it is laid out before cells are measured.
    void Open(int rows) {
        for (int i = 1; i <= rows; ++i) AddRow(i, "N" + std::to_string(i), Variant(i % 2 == 0), i % 2 ? "1" : "0");
        ShowForm();
        Data->Open();
        Grid->SetFocus();
        Application->ProcessMessages();
    }
    // Searches by field name, so it still finds a column after its position has changed. The
    // comparison is exact, and a name without a column gives nullptr, which the callers here
    // dereference; pass a name from Columns().
    TColumn* Column(const char* field) {
        for (int i = 0; i < Grid->GetColumns()->GetCount(); ++i)
            if (Grid->GetColumns()->GetItem(i)->GetFieldName() == field) return Grid->GetColumns()->GetItem(i);
        return nullptr;
    }
    // Takes data coordinates: column 0 is the first field and row 0 the first row shown under the
    // titles, not a record number. The grid adds its indicator and title offsets: data cell (3, 3)
    // is raw cell (4, 4), as CellRangeSelection checks.
    TPoint CellCenter(int dataCol, int dataRow) const {
        const TRect r = Grid->CellRect(Grid->DataToRawColumn(dataCol), dataRow + Grid->GetTitleOffset());
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // The messages are processed after the click, so an editor or picker it opens is in place when
    // the test looks at it.
    void ClickCell(int dataCol, int dataRow) {
        const TPoint p = CellCenter(dataCol, dataRow);
        Click(Grid, p.X, p.Y);
        Application->ProcessMessages();
    }
    Grid_t* Grid = nullptr;
};

using GridTwins = ::testing::Types<TGdXcDBGrid, TGdDBGrid>;
TYPED_TEST_SUITE(GdGridTest, GridTwins);

}  // namespace

// Reads a grid just built by SetUp, with its dataset still closed, so the values come from the
// constructor and from SetUp's own few calls.
TYPED_TEST(GdGridTest, PublishedDefaults) {
    auto* g = this->Grid;
    // The qualified call asks the base grid for its setting, whatever the enhanced grid declares
    // under the same name.
    EXPECT_FALSE(g->TCustomGrid::GetDefaultDrawing());
    EXPECT_EQ(g->GetScrollBars(), TScrollStyle::ssBoth);
    EXPECT_EQ(g->GetEditColor(), clWindow);
    EXPECT_EQ(g->GetRowColor1(), static_cast<TColor>(12255087));
    EXPECT_EQ(g->GetRowColor2(), clWindow);
    EXPECT_EQ(g->GetHighlightColor(), static_cast<TColor>(0x800000));
    EXPECT_EQ(g->GetImageHighlightColor(), clWindow);
    EXPECT_EQ(g->GetHighlightFontColor(), static_cast<TColor>(0xFFFFFF));
    EXPECT_EQ(g->GetHotTrackColor(), static_cast<TColor>(0x800000));
    EXPECT_EQ(g->GetLockedColor(), static_cast<TColor>(0x808080));
    EXPECT_EQ(g->GetLockedCols(), 0);
    EXPECT_EQ(g->GetGridAutoWidth(), awNone);
    EXPECT_EQ(g->GetLinesPerRow(), 1);
    EXPECT_EQ(g->ValueChecked, 1);
    EXPECT_EQ(g->ValueUnChecked, 0);
    EXPECT_EQ(g->GetGdMenuOptions(), AllGdMenuOptions());
    EXPECT_EQ(g->ExportDelimiter, TExportDelimiter::Pipe);
    EXPECT_EQ(g->GetFlatCheckBoxType(), TFlatCheckBoxType::Normal);
    EXPECT_EQ(g->GetMemoViewType(), TMemoViewType::WordWrapOn);
    EXPECT_EQ(g->GetMemoInplaceEditor(), TMemoInplaceEditor::Memo);
    EXPECT_TRUE(g->RegistrySaveName.empty());
    EXPECT_TRUE(g->GetMaskedColumnDrag());
    EXPECT_EQ(g->GetDragScrollTimer()->GetInterval(), 500u);
    EXPECT_FALSE(g->GetDragScrollTimer()->GetEnabled());
    // Each flag is read once here, with its name beside it so that a failure in the loop below can
    // say which one differs.
    const std::vector<std::pair<const char*, bool>> flags = {
        {"DisplayImages", g->GetDisplayImages()},   {"DisplayMemo", g->GetDisplayMemo()},
        {"DisplayBoolean", g->GetDisplayBoolean()}, {"DisplayDateTime", g->GetDisplayDateTime()},
        {"GridAutoSize", g->GetGridAutoSize()},     {"GridAutoWidthOnResize", g->GetGridAutoWidthOnResize()},
        {"FullSizeMemo", g->GetFullSizeMemo()},     {"Cells3D", g->GetCells3D()},
        {"CellHints", g->GetCellHints()},           {"UseRowColors", g->GetUseRowColors()},
        {"MultiLineTitles", g->GetMultiLineTitles()}, {"TitleCheck", g->GetTitleCheck()},
        {"UseBackgroundPicture", g->GetUseBackgroundPicture()}, {"AllowAutoAppend", g->GetAllowAutoAppend()},
        {"DrawFocusRect", g->GetDrawFocusRect()},   {"EnterAsTab", g->EnterAsTab},
        {"HotTrack", g->HotTrack},                  {"FlatCheckBox", g->GetFlatCheckBox()},
        {"ShowTextEllipsis", g->GetShowTextEllipsis()}, {"ShowTitleEllipsis", g->GetShowTitleEllipsis()},
        {"MultiLineRows", g->GetMultiLineRows()},   {"SearchMode", g->GetSearchMode()},
        {"ScrollHints", g->GetScrollHints()},       {"UseBitmapDrawing", g->GetUseBitmapDrawing()},
        {"DisplayPopupEditors", g->GetDisplayPopupEditors()},
        {"ShowTitlesWhenInactive", g->GetShowTitlesWhenInactive()},
        {"EnableCellRangeSelect", g->GetEnableCellRangeSelect()}, {"RowSizingAllowed", g->GetRowSizingAllowed()},
    };
    // The flags named here must be on and the others in the table off. A name spelt differently
    // from the table's would count as off by default.
    const std::set<std::string> onByDefault = {"DisplayImages", "DisplayMemo", "DisplayBoolean", "DisplayDateTime",
                                               "GridAutoWidthOnResize", "AllowAutoAppend", "DrawFocusRect",
                                               "FlatCheckBox"};
    for (const auto& [name, value] : flags) EXPECT_EQ(value, onByDefault.count(name) == 1) << name;
}

// Entries are addressed by position in the menu, here and in the other menu tests. Inserting an
// entry shifts the indexes and the visibility strings together.
TYPED_TEST(GdGridTest, OptionMenuEntriesFollowTheMenuOptions) {
    TPopupMenu* menu = this->Grid->GetOptionMenu();
    ASSERT_NE(menu, nullptr);
    TMenuItem* items = menu->GetItems();
    ASSERT_EQ(items->GetCount(), 37);
    EXPECT_EQ(items->GetItem(0)->GetCaption(), "Auto Size");
    EXPECT_EQ(items->GetItem(16)->GetCaption(), "Fixed Columns");
    EXPECT_EQ(items->GetItem(30)->GetCaption(), "RichEdit Editor Mode");
    EXPECT_EQ(items->GetItem(36)->GetCaption(), "Load Layout");
    TMenuItem* fixed = items->GetItem(16);
    ASSERT_EQ(fixed->GetCount(), 6);
    EXPECT_EQ(fixed->GetItem(0)->GetCaption(), "0 Fixed Columns");
    EXPECT_EQ(fixed->GetItem(1)->GetCaption(), "1 Fixed Column");
    EXPECT_TRUE(fixed->GetItem(0)->GetChecked());
    // Gives one character for each top-level entry, x for visible and a dot for hidden, so the
    // position in the string is the entry's index and a failure shows the whole menu at once.
    auto visible = [&] {
        std::string marks;
        for (int i = 0; i < items->GetCount(); ++i) marks += items->GetItem(i)->GetVisible() ? 'x' : '.';
        return marks;
    };
    struct Case {
        TGdMenuOptions Options;
        const char* Visible;
    };
    // Without the two sizing options the first three entries go: Auto Size, Auto Width and the
    // entry after them.
    TGdMenuOptions noSizing = AllGdMenuOptions();
    noSizing.Exclude(exAutoSize).Exclude(exAutoWidth);
    const Case cases[] = {
        {AllGdMenuOptions(), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {noSizing, "...xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {{exExportGrid, exMemoInplaceEditors}, ".....................xx......xxx....."},
        {{exSaveLayout, exLoadLayout, exFixedColumns}, "................x.................xxx"},
        {{}, "....................................."},
    };
    // The cases run on one grid in sequence, so applying options must show entries again as well
    // as hide them: Fixed Columns, entry 16, is hidden by the third case and back in the fourth.
    for (const Case& c : cases) {
        this->Grid->SetGdMenuOptions(c.Options);
        EXPECT_EQ(visible(), c.Visible);
    }
}

// An entry that the menu counts as a line must reach Qt as a real separator without text, or it
// would be drawn as an ordinary entry with a caption.
TYPED_TEST(GdGridTest, OptionMenuSeparatorsAreBareLines) {
    this->Open(2);
    TPopupMenu* menu = this->Grid->GetOptionMenu();
    ASSERT_NE(menu, nullptr);
    TMenuItem* items = menu->GetItems();
    int lines = 0;
    for (int i = 0; i < items->GetCount(); ++i) {
        TMenuItem* item = items->GetItem(i);
        if (!item->IsLine()) continue;
        ++lines;
        EXPECT_TRUE(item->Action()->isSeparator()) << i;
        EXPECT_TRUE(item->Action()->text().isEmpty()) << i;
    }
    EXPECT_EQ(lines, 10);
    // The menu is not popped up here, so it is styled and given its size by hand before grab()
    // renders it to a file.
    QMenu* qmenu = items->SubMenu();
    qmenu->ensurePolished();
    qmenu->adjustSize();
    qmenu->grab().save(QString::fromStdString((GrabDir() / "gdgrid-option-menu.png").string()), "PNG");
}

// Clicks the entries by index and looks both at the grid's property and at the check mark, since
// the two have to agree after a click and after the menu opens again.
TYPED_TEST(GdGridTest, MenuTogglesAndChecks) {
    this->Open(3);
    TMenuItem* items = this->Grid->GetOptionMenu()->GetItems();
    this->Grid->SetGridAutoWidth(awNone);
    this->Grid->MenuPopup();   // the check marks, as the menu opens
    items->GetItem(15)->Click();   // Use Row Colors
    EXPECT_TRUE(this->Grid->GetUseRowColors());
    EXPECT_TRUE(items->GetItem(15)->GetChecked());
    items->GetItem(5)->Click();   // Display Memo
    EXPECT_FALSE(this->Grid->GetDisplayMemo());
    // Auto width needs column resizing: without dgColumnResize the modes read back as awNone, as
    // AutoWidthShares shows.
    this->Grid->SetOptions(this->Grid->GetOptions() + TDBGridOptions{dgColumnResize});
    // With resize following on, the chosen mode stays set and can be read back. With it off, the
    // widths are applied once and the mode returns to awNone.
    this->Grid->SetGridAutoWidthOnResize(true);
    items->GetItem(1)->Click();   // Auto Width switches to the uniform mode
    EXPECT_EQ(this->Grid->GetGridAutoWidth(), awUniform);
    // The entry switches to the uniform mode, but its check mark stands for proportional as well.
    // The mode is set in code here, so MenuPopup is called to bring the marks up to date.
    this->Grid->SetGridAutoWidth(awProportional);
    this->Grid->MenuPopup();
    EXPECT_TRUE(items->GetItem(1)->GetChecked());
    items->GetItem(16)->GetItem(2)->Click();   // 2 Fixed Columns
    EXPECT_EQ(this->Grid->GetLockedCols(), 2);
    // The memo editor entries exclude each other: choosing the RichEdit one, entry 30, must leave
    // entry 29 unchecked.
    items->GetItem(30)->Click();
    EXPECT_EQ(this->Grid->GetMemoInplaceEditor(), TMemoInplaceEditor::RichEdit);
    EXPECT_FALSE(items->GetItem(29)->GetChecked());
    // Printing and the column chooser open their windows through the dialog
    // seam; query and sort by form refuse a dataset that is not a table.
    {
        // Within this scope modal forms and messages go to the responder. Each modal form is
        // answered with mrCancel at once, as nobody is there to close it. The five entries give
        // three modal forms and two messages.
        TResponderScope scope;
        scope.Responder.OnModal = [](TCustomForm* form) { form->SetModalResult(mrCancel); };
        for (int entry : {18, 19, 26, 27, 32}) EXPECT_NO_THROW(items->GetItem(entry)->Click());
        EXPECT_EQ(scope.Responder.ModalForms.size(), 3u);
        // Stops the test if the count differs, because the next line reads the second message by
        // index.
        ASSERT_EQ(scope.Responder.Messages.size(), 2u);
        EXPECT_EQ(scope.Responder.Messages[1].Text, "QBF called for a Grid with a wrong DataSource Type");
    }
    // Select All marks the three rows. The next entry clears them and also takes dgMultiSelect out
    // of the options, so multiple selection does not stay on afterwards.
    items->GetItem(23)->Click();   // Select All
    EXPECT_EQ(this->Grid->GetSelectedRows()->GetCount(), 3);
    items->GetItem(24)->Click();
    EXPECT_EQ(this->Grid->GetSelectedRows()->GetCount(), 0);
    EXPECT_FALSE(this->Grid->GetOptions().Contains(dgMultiSelect));
}

// A dataset error halfway through a command that has disabled the controls must still enable them
// again, or the form would stop following the dataset.
TYPED_TEST(GdGridTest, FailingMenuCommandReenablesTheControls) {
    this->Open(3);
    // Auto size, like auto width, needs column resizing. Without it the command would not go
    // through the records, and the failure set below would not be met.
    this->Grid->SetOptions(this->Grid->GetOptions() + TDBGridOptions{dgColumnResize});
    // Set after Open, so that the fetches of opening do not use up the single failure and the menu
    // command is the one to meet it.
    this->Data->Faults["FetchRecord"] = FailTimes("FetchRecord", 1);
    EXPECT_THROW(this->Grid->GetOptionMenu()->GetItems()->GetItem(0)->Click(), EDatabaseError);   // Auto Size
    EXPECT_FALSE(this->Data->ControlsDisabled());
}

// The current record is moved to the sixth row and the first four are sampled, so the highlight
// does not fall on a banded row under test.
TYPED_TEST(GdGridTest, RowBandsAlternate) {
    this->Open(6);
    this->Grid->SetDefaultRowHeight(17);
    this->Grid->SetRowColor1(clLime);
    this->Grid->SetRowColor2(clAqua);
    this->Grid->SetUseRowColors(true);
    this->Data->Last();   // the current row is highlighted, not banded
    Application->ProcessMessages();
    const QImage image = SaveGrab(this->Grid, "gdgrid-bands");
    std::vector<TColor> colours;
    for (int row = 0; row < 4; ++row) {
        // Row 0 of the grid is the title row, so the first record is at row 1.
        const TRect r = this->Grid->CellRect(this->Grid->DataToRawColumn(1), row + 1);
        EXPECT_EQ(r.Height(), 17);
        // Sampled near the bottom right corner, clear of the short names at the left and inside
        // the cell's lines.
        colours.push_back(PixelAt(image, r.Right - 3, r.Bottom - 2));
    }
    EXPECT_EQ(colours, (std::vector<TColor>{clLime, clAqua, clLime, clAqua}));
}

// Calls the click handler directly with a column, so the toggling is tested without mouse
// positions. Open(3) leaves the dataset on record 1, whose ACTIVE starts as false.
TYPED_TEST(GdGridTest, CheckBoxCellsToggle) {
    this->Open(3);
    TColumn* active = this->Column("ACTIVE");
    TField* field = this->Field("ACTIVE");
    const bool before = field->GetAsBoolean();
    this->Grid->HandleCellClick(active);
    EXPECT_EQ(field->GetAsBoolean(), !before);
    // Ends the edit that the toggle began, so the cases below start from a dataset in browse
    // state.
    this->Data->Post();

    // A text field declared Boolean alternates between the two values; any
    // other value counts as checked and becomes ValueUnChecked.
    this->Grid->OnIsBooleanField = [](TField* f) { return f->GetFieldName() == "FLAG"; };
    TColumn* flag = this->Column("FLAG");
    TField* flagField = this->Field("FLAG");
    struct Case {
        const char* Before;
        const char* After;
    };
    for (const Case& c : {Case{"1", "0"}, Case{"0", "1"}, Case{"7", "0"}}) {
        this->Data->Edit();
        flagField->SetAsString(c.Before);
        this->Grid->HandleCellClick(flag);
        EXPECT_EQ(flagField->GetAsString(), c.After) << c.Before;
        this->Data->Post();
    }
    // A read-only grid toggles nothing and fires no cell click.
    int clicks = 0;
    // Counts only the clicks made from here on. The first comes while the grid is read-only and
    // must leave the count at 0, the second afterwards brings it to 1.
    this->Grid->OnCellClick = [&](TColumn*) { ++clicks; };
    this->Grid->SetReadOnly(true);
    this->Grid->HandleCellClick(active);
    EXPECT_EQ(clicks, 0);
    this->Grid->SetReadOnly(false);
    this->Grid->HandleCellClick(active);
    EXPECT_EQ(clicks, 1);
}

// An exception from the field's validation has to reach the caller with the old value still in the
// field.
TYPED_TEST(GdGridTest, FailingToggleKeepsTheValueAndRaises) {
    this->Open(2);
    TField* field = this->Field("ACTIVE");
    const bool before = field->GetAsBoolean();
    field->OnValidate = [](TField*) { throw EDatabaseError("recusado"); };
    EXPECT_THROW(this->Grid->HandleCellClick(this->Column("ACTIVE")), EDatabaseError);
    // Checked on its own, because a cleared field could read as false too, which is the value
    // record 1 started with, and pass the comparison below.
    EXPECT_FALSE(field->IsNull());
    EXPECT_EQ(field->GetAsBoolean(), before);
}

// Space acts on the selected column, so ACTIVE is selected first. The dataset is still on record
// 1.
TYPED_TEST(GdGridTest, SpaceTogglesAndEnterActsAsTab) {
    this->Open(2);
    this->Grid->SetSelectedIndex(this->Column("ACTIVE")->GetIndex());
    TField* field = this->Field("ACTIVE");
    const bool before = field->GetAsBoolean();
    PressKey(this->Grid, VK_SPACE, Qt::NoModifier, " ");
    EXPECT_EQ(field->GetAsBoolean(), !before);
    // Throws away the pending toggle, so the Enter part starts from an unchanged record.
    this->Data->Cancel();
    this->Grid->EnterAsTab = true;
    const int index = this->Grid->GetSelectedIndex();
    // The handler is called directly with the key and an empty shift state. With EnterAsTab on,
    // the selection moves one column to the right, from ACTIVE at index 2 to FLAG at index 3.
    uint16_t key = VK_RETURN;
    this->Grid->HandleKeyDown(key, {});
    EXPECT_EQ(this->Grid->GetSelectedIndex(), index + 1);
}

// Down on the last record would otherwise start a new one. With auto append off, the dataset has
// to stay in browse state on record 3 with its three rows.
TYPED_TEST(GdGridTest, NoAppendPastTheLastRecord) {
    this->Open(3);
    this->Data->Last();
    this->Grid->SetAllowAutoAppend(false);
    PressKey(this->Grid, VK_DOWN);
    EXPECT_EQ(this->Data->GetState(), dsBrowse);
    EXPECT_EQ(this->Id(), 3);
    EXPECT_EQ(this->Data->RowCount(), 3);
}

TYPED_TEST(GdGridTest, BlobCellShowsItsPicture) {
    // A bitmap file, a bitmap behind a 78-byte object header, a JPEG file.
    const std::string bmp = ImageFileBytes("BMP", 40, 20, QColor(220, 20, 20));
    // The first three rows hold the same red picture in different wrappings. The fourth holds
    // plain text, which must leave the cell without a picture and raise nothing.
    this->AddRow(1, "bmp", Variant(true), "1", Variant(bmp));
    this->AddRow(2, "ole", Variant(true), "1", Variant(std::string(78, '\x01') + bmp));
    this->AddRow(3, "jpg", Variant(true), "1", Variant(ImageFileBytes("JPG", 40, 20, QColor(220, 20, 20))));
    this->AddRow(4, "none", Variant(true), "1", Variant(std::string("not a picture")));
    this->ShowForm();
    this->Data->Open();
    this->Column("PHOTO")->SetWidth(60);
    Application->ProcessMessages();
    const QImage image = SaveGrab(this->Grid, "gdgrid-pictures");
    for (int row = 0; row < 4; ++row) {
        const TPoint p = this->CellCenter(this->Column("PHOTO")->GetIndex(), row);
        const QColor c = image.pixelColor(p.X, p.Y);
        // The limits are loose around the painted colour (220, 20, 20) because JPEG does not keep
        // colours exact and the picture may be scaled into the cell.
        const bool red = c.red() > 150 && c.green() < 90 && c.blue() < 90;
        EXPECT_EQ(red, row < 3) << row;
    }
}

// A JPEG cell of more than 50 megapixels is read at a half, a quarter or
// an eighth of its size, within them: a file of 600 kilobytes can claim
// 16384 x 16384, a gigabyte each time the cell was drawn. A JPEG of 24
// megapixels is read whole.
TEST(GdGridPictures, AJpegOfMoreThan50MegapixelsIsReadScaledDown) {
    // These picture tests use no form or grid: a dataset on the stack supplies the field, and the
    // loading function is called on it directly.
    Application->Initialize();
    TMemDataSet data(nullptr, {{"PHOTO", ftGraphic, 0}});
    data.AddRow({Variant(crafted::Jpeg(8192, 8192, 160000))});
    data.AddRow({Variant(crafted::Jpeg(6000, 4000, 60000))});
    data.Open();
    // 8192 x 8192 is 67,108,864 pixels, over the bound, and half the size, 4096 x 4096, is
    // 16,777,216, within it, so no smaller scale is needed. 6000 x 4000 is 24,000,000 and keeps
    // its size.
    for (const auto& [width, height] : {std::pair{4096, 4096}, std::pair{6000, 4000}}) {
        const std::unique_ptr<TGraphic> picture = gdgrid::LoadBlobPicture(data.FieldByName("PHOTO"));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetWidth(), width);
        EXPECT_EQ(picture->GetHeight(), height);
        // Goes to the next record, so the order of the rows added above has to match the order of
        // the sizes in this loop.
        data.Next();
    }
}

// A picture cell decodes a JPEG at the smallest of its scales, down to an
// eighth, that still has the pixels the cell shows of it: a grid of photos
// decoded each one whole at every drawing, seconds for each repaint of a
// dozen rows of camera pictures. A bitmap is read as it is.
TEST(GdGridPictures, ACellReadsAJpegAtTheScaleItShows) {
    Application->Initialize();
    struct TCase {
        const char* Format;
        int Width, Height;            // of the picture
        int CellWidth, CellHeight;
        int ReadWidth, ReadHeight;    // of the picture the cell draws
    };
    // The scale follows from the cell. 1600 x 1200 at an eighth is 200 x 150, still more than a 60
    // x 17 cell shows. 300 x 300 in a 100 x 100 cell stops at a half, since a quarter would be 75.
    // 40 x 20 fills 34 x 17 of its cell, and a half, 20 x 10, would be too small, so it is read
    // whole.
    const TCase cases[] = {
        {"JPG", 1600, 1200, 60, 17, 200, 150},   // an eighth
        {"JPG", 300, 300, 100, 100, 150, 150},   // a half, not a quarter below the cell
        {"JPG", 400, 300, 400, 300, 400, 300},
        {"JPG", 40, 20, 60, 17, 40, 20},
        {"BMP", 400, 300, 60, 17, 400, 300},
    };
    for (const TCase& c : cases) {
        // Names the failing case by format, picture width and cell width, as the expectations
        // below are shared by the whole table.
        SCOPED_TRACE(std::string(c.Format) + " " + std::to_string(c.Width) + " in " + std::to_string(c.CellWidth));
        TMemDataSet data(nullptr, {{"PHOTO", ftGraphic, 0}});
        data.AddRow({Variant(ImageFileBytes(c.Format, c.Width, c.Height, QColor(220, 20, 20)))});
        data.Open();
        const std::unique_ptr<TGraphic> picture =
            gdgrid::LoadCellPicture(data.FieldByName("PHOTO"), c.CellWidth, c.CellHeight);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetWidth(), c.ReadWidth);
        EXPECT_EQ(picture->GetHeight(), c.ReadHeight);
    }
}

// A bitmap cell of more than 50 megapixels, bare or behind an embedded
// object's header, is not read (run-length rows let a hundred bytes declare
// 8192 x 8192, a quarter of a gigabyte each time the cell was drawn); one
// of 24 megapixels is read whole.
TEST(GdGridPictures, ABitmapOfMoreThan50MegapixelsIsNotRead) {
    Application->Initialize();
    const std::string object(78, '\0');
    // The number beside each picture is the width expected from reading it, with 0 for one that
    // must be refused. The refused and the accepted size each come bare and behind the 78-byte
    // header.
    const std::pair<std::string, int> cases[] = {
        {crafted::RunLengthBmp(8192, 8192), 0},
        {object + crafted::RunLengthBmp(8192, 8192), 0},
        {crafted::RunLengthBmp(6000, 4000), 6000},
        {object + crafted::RunLengthBmp(6000, 4000), 6000},
    };
    TMemDataSet data(nullptr, {{"PHOTO", ftGraphic, 0}});
    for (const auto& c : cases) data.AddRow({Variant(c.first)});
    data.Open();
    // Whether the cell of cases[i] reads as it says.
    const auto reads = [&](size_t i) {
        // Record numbers start at 1, while the cases are indexed from 0.
        data.SetRecNo(static_cast<int>(i) + 1);
        const std::unique_ptr<TGraphic> picture = gdgrid::LoadBlobPicture(data.FieldByName("PHOTO"));
        // A refused picture comes back as a null pointer and counts as width 0, which lets one
        // comparison serve both kinds of case.
        return (picture ? picture->GetWidth() : 0) == cases[i].second;
    };
    // The cells to refuse are read in a child, the others here (a forked
    // child waits forever for the threads of Qt's conversions).
    const int result = childprocess::Run(
        [&] {
            // The grid's bound, whatever allocation limit Qt's readers have.
            QImageReader::setAllocationLimit(1024);
            // Goes through the refused cases only. The result is the index of the first wrong case
            // plus one, so a failure tells which picture was read, and 0 is left to mean that each
            // was refused.
            for (size_t i = 0; i < std::size(cases); ++i)
                if (cases[i].second == 0 && !reads(i)) return static_cast<int>(i) + 1;
            return 0;
        },
        60, size_t(1024) << 20);
    EXPECT_EQ(result, 0);
    for (size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].second > 0) {
            EXPECT_TRUE(reads(i)) << i;
        }
}

// Two clicks open the picker, and Return takes the new date into the field, posts the record and
// hides the picker.
TYPED_TEST(GdGridTest, DatePickerEditsADate) {
    this->Open(3);
    TColumn* born = this->Column("BORN");
    this->Grid->SetSelectedIndex(born->GetIndex());
    // A second click on the same cell opens the picker.
    const TPoint p = this->CellCenter(born->GetIndex(), 0);
    this->ClickCell(born->GetIndex(), 0);
    this->ClickCell(born->GetIndex(), 0);
    TGdDateTimePicker* picker = this->Grid->GetDatePicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->GetVisible());
    // The picker's border takes the grid's edit colour, so it looks like part of the cell.
    EXPECT_EQ(picker->GetBorderColor(), this->Grid->GetEditColor());
    EXPECT_EQ(picker->GetDate(), this->Field("BORN")->GetAsDateTime());
    (void)p;
    picker->SetDate(EncodeDate(1999, 12, 31));
    PressKey(picker, VK_RETURN);
    EXPECT_FALSE(picker->GetVisible());
    // Browse state shows that Return posted the change and did not merely put the date in the
    // field.
    EXPECT_EQ(this->Data->GetState(), dsBrowse);
    EXPECT_EQ(this->Field("BORN")->GetAsDateTime(), EncodeDate(1999, 12, 31));
    // Reads the value the dataset has stored, besides the one the field shows, to make sure that
    // the post reached the data.
    EXPECT_EQ(this->Data->Stored(1, "BORN").ToDateTime(), EncodeDate(1999, 12, 31));
}

// A date in a narrow cell must not lose digits of its year. The picker may grow wider than the
// cell, but its left edge stays on the cell's left edge.
TYPED_TEST(GdGridTest, DatePickerShowsTheWholeYearInASeventyFivePixelCell) {
    this->Open(3);
    TColumn* born = this->Column("BORN");
    born->SetWidth(75);
    this->Grid->SetSelectedIndex(born->GetIndex());
    this->ClickCell(born->GetIndex(), 0);
    this->ClickCell(born->GetIndex(), 0);
    TGdDateTimePicker* picker = this->Grid->GetDatePicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->GetVisible());
    EXPECT_GE(picker->GetWidth(), 75);
    // The picker is placed in the form's coordinates, so the cell's left edge is shifted by the
    // grid's position and by the offset of its client area. Raw row 1 is the first record under
    // the titles.
    EXPECT_EQ(picker->GetLeft(), this->Grid->CellRect(this->Grid->DataToRawColumn(born->GetIndex()), 1).Left +
                                     this->Grid->GetLeft() + this->Grid->ClientOffset().X);
    SaveGrab(picker, "gddatepicker-cell");
    // The text field inside the picker is wide enough for the whole date.
    auto* edit = qobject_cast<QDateTimeEdit*>(picker->GetWidget());
    ASSERT_NE(edit, nullptr);
    // Record 1 has BORN on 2 January 2000, and the date is shown with the day first.
    EXPECT_EQ(edit->text(), "02/01/2000");
    auto* line = edit->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    // Measured with the line edit's own font. The field must be at least 4 pixels wider than the
    // text, so that the last digit is not cut at its edge.
    const int text = line->fontMetrics().horizontalAdvance(edit->text());
    EXPECT_GE(line->width(), text + 4) << line->width() << " for " << text;
    // A wide cell keeps the picker to the cell.
    PressKey(picker, VK_ESCAPE);
    // The pair of clicks goes to the next row: the first selects the new cell and the second opens
    // the same picker again, now as wide as the cell.
    born->SetWidth(160);
    this->ClickCell(born->GetIndex(), 1);
    this->ClickCell(born->GetIndex(), 1);
    ASSERT_TRUE(picker->GetVisible());
    EXPECT_EQ(picker->GetWidth(), 160);
    PressKey(picker, VK_ESCAPE);
}

// Checks the arithmetic of both auto width modes over a known client width, then the cases where
// there is nothing to share or the mode is not allowed.
TYPED_TEST(GdGridTest, AutoWidthShares) {
    this->Open(2);
    this->Grid->SetOptions(this->Grid->GetOptions() + TDBGridOptions{dgColumnResize});
    TDBGridColumns* columns = this->Grid->GetColumns();
    // Three visible columns; the others hidden.
    for (int i = 3; i < columns->GetCount(); ++i) columns->GetItem(i)->SetVisible(false);
    // A client area 200 pixels wide: 200 - 3 lines - indicator 11 - 1 line = 185.
    const int frame = this->Grid->GetWidth() - this->Grid->GetClientWidth();
    // Both options take pixels from the columns, the lines and the indicator, and the 185 pixels
    // worked out above depend on them.
    this->Grid->SetOptions(this->Grid->GetOptions() + TDBGridOptions{dgColLines, dgIndicator});
    this->Grid->SetScrollBars(TScrollStyle::ssNone);
    this->Grid->SetWidth(200 + frame);
    // The expected widths hold for this client width alone. The frame was measured before the
    // scroll bars were turned off, so the result is checked before going on.
    ASSERT_EQ(this->Grid->GetClientWidth(), 200);
    this->Grid->SetGridAutoWidthOnResize(false);
    struct Case {
        TAutoWidth Mode;
        std::vector<int> Before, After;
    };
    // The last column takes what is left, so the three add up to 185. Widths 100, 50, 50 have
    // shares of 92.5, 46.25 and 46.25: the first two get 92 and 46, and the last 185 - 138 = 47.
    // The uniform share is 61.67, giving 62, 62 and the remaining 61. For the two largest widths
    // each share is 92.5, giving 92, 92 and 1.
    const Case cases[] = {
        {awProportional, {100, 50, 50}, {92, 46, 47}},
        {awProportional, {10, 10, 180}, {9, 9, 167}},
        {awUniform, {100, 50, 50}, {62, 62, 61}},
        {awProportional, {0, 0, 0}, {62, 62, 61}},   // nothing to share out: uniform
        // Widths as large as an int holds (a stored layout's) share as they
        // stand: summed in an int they wrapped round and were shared alike.
        {awProportional, {std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 0}, {92, 92, 1}},
    };
    for (const Case& c : cases) {
        // The mode is back at awNone after each case, so setting the widths one by one does not
        // make the grid share them out again before the mode is applied.
        for (int i = 0; i < 3; ++i) columns->GetItem(i)->SetWidth(c.Before[i]);
        this->Grid->SetGridAutoWidth(c.Mode);
        std::vector<int> widths;
        for (int i = 0; i < 3; ++i) widths.push_back(columns->GetItem(i)->GetWidth());
        EXPECT_EQ(widths, c.After);
        EXPECT_EQ(this->Grid->GetGridAutoWidth(), awNone);   // applied once, without resize following
    }
    // No visible column: nothing happens.
    for (int i = 0; i < 3; ++i) columns->GetItem(i)->SetVisible(false);
    EXPECT_NO_THROW(this->Grid->SetGridAutoWidth(awProportional));
    // Without column resizing the modes read back off.
    this->Grid->SetOptions(this->Grid->GetOptions() - TDBGridOptions{dgColumnResize});
    this->Grid->SetGridAutoWidth(awUniform);
    EXPECT_EQ(this->Grid->GetGridAutoWidth(), awNone);
    this->Grid->SetGridAutoSize(true);
    EXPECT_FALSE(this->Grid->GetGridAutoSize());
}

// Fitting a column has to read the records, so the longest name counts whichever record is
// current. The dataset ends on the first record, even when it started elsewhere.
TYPED_TEST(GdGridTest, AutoSizeFitsTheWidestValueAndLeavesTheFirstRecord) {
    this->Open(5);
    this->Data->Edit();
    this->Field("NAME")->SetAsString("A much longer name than the others");
    this->Data->Post();
    // Moves off the first record, so that the check of the id at the end shows that the sizing
    // moved back to it.
    this->Data->Last();
    this->Grid->SetOptions(this->Grid->GetOptions() + TDBGridOptions{dgColumnResize});
    this->Grid->SetGridAutoSize(true);
    TColumn* name = this->Column("NAME");
    // The canvas must measure with the column's font, or the text width would differ from the one
    // the grid used. The column gets that width plus 5 pixels.
    this->Grid->GetCanvas()->SetFont(name->GetFont());
    EXPECT_EQ(name->GetWidth(), this->Grid->GetCanvas()->TextWidth("A much longer name than the others") + 5);
    EXPECT_EQ(this->Id(), 1);
}

// Locked columns become fixed columns of the grid beside the indicator, so they keep their place
// when the rest scrolls sideways.
TYPED_TEST(GdGridTest, LockedColumnsStayWhileScrolling) {
    this->Open(3);
    for (int i = 0; i < this->Grid->GetColumns()->GetCount(); ++i) this->Grid->GetColumns()->GetItem(i)->SetWidth(150);
    this->Grid->SetLockedCols(2);
    // Two locked columns and the indicator make three fixed ones.
    EXPECT_EQ(this->Grid->TCustomGrid::GetFixedCols(), 3);
    EXPECT_EQ(this->Column("NAME")->GetColor(), this->Grid->GetLockedColor());
    // Raw column 2 is NAME, the second locked one. Its rectangle has to be the same after the
    // first scrollable column shown becomes raw column 4.
    const TRect before = this->Grid->CellRect(2, 1);
    this->Grid->SetLeftCol(4);
    Application->ProcessMessages();
    EXPECT_EQ(this->Grid->CellRect(2, 1), before);
    EXPECT_EQ(this->Grid->GetLeftCol(), 4);
    // Seven data columns: at most five can be locked; six or more fix none.
    for (const auto& [locked, fixed] : std::vector<std::pair<int, int>>{{0, 1}, {5, 6}, {0, 1}, {6, 1}, {9, 1}}) {
        // The indicator is always among the fixed columns here: 0 locked gives 1, and 5 locked
        // gives 6. Asking for 6 or 9 locks nothing and leaves the indicator's 1.
        this->Grid->SetLockedCols(locked);
        EXPECT_EQ(this->Grid->TCustomGrid::GetFixedCols(), fixed) << locked;
    }
}

// Sends the press, moves and release of a whole drag along the title row. The columns change their
// order at the release, and the names are read back from the column list.
TYPED_TEST(GdGridTest, TitleDragMovesAColumn) {
    this->Open(3);
    this->Grid->SetOptions(this->Grid->GetOptions() + TDBGridOptions{dgColumnResize});
    const TRect from = this->Grid->CellRect(1, 0);   // ID
    const TRect to = this->Grid->CellRect(3, 0);     // FLAG
    const int y = (from.Top + from.Bottom) / 2;
    SendMouse(this->Grid, QEvent::MouseButtonPress, from.Left + 10, y, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(this->Grid->GetTitleDragging());
    // A short move with the button down, still inside the ID title, is enough to make the drag
    // image: one picture as wide as the dragged column.
    SendMouse(this->Grid, QEvent::MouseMove, from.Left + 30, y, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(this->Grid->GetDragImages()->GetCount(), 1);
    EXPECT_EQ(this->Grid->GetDragImages()->GetWidth(), from.Width());
    // The pointer stops 5 pixels inside FLAG. A release in that left part puts ID in front of
    // FLAG, so the order becomes NAME, ACTIVE, ID, FLAG.
    SendMouse(this->Grid, QEvent::MouseMove, to.Left + 5, y, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(this->Grid->GetDragImagePos().X, to.Left + 5);
    SendMouse(this->Grid, QEvent::MouseButtonRelease, to.Left + 5, y, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(this->Grid->GetTitleDragging());
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) names.push_back(this->Grid->GetColumns()->GetItem(i)->GetFieldName());
    EXPECT_EQ(names, (std::vector<std::string>{"NAME", "ACTIVE", "ID", "FLAG"}));
}

// The grid replaces the window procedure of the control it shows in a cell, in order to see its
// keys and the loss of focus. It gives the old procedure back only if its own is still the one
// installed.
TYPED_TEST(GdGridTest, CellControlHookIsRestoredOnlyWhileStillOurs) {
    this->Open(3);
    auto* editor = new TEdit(this->Form);
    editor->SetName("NameEditor");
    editor->SetParent(this->Form);
    // Kept for comparison: it tells whether the grid has hooked the editor or given the procedure
    // back.
    const TWndMethod own = editor->GetWindowProc();
    auto* binding = this->Grid->GetControls()->Add();
    binding->ControlName = "NameEditor";
    binding->FieldName = "name";   // letter case does not matter
    this->Grid->SetSelectedIndex(this->Column("NAME")->GetIndex());
    // Entering editor mode on a column with a bound control shows that control instead of the
    // built-in editor, and puts the dataset in edit state.
    this->Grid->SetEditorMode(true);
    EXPECT_EQ(this->Grid->GetCellControl(), editor);
    EXPECT_TRUE(editor->GetVisible());
    EXPECT_NE(editor->GetWindowProc(), own);
    EXPECT_EQ(this->Data->GetState(), dsEdit);
    // Its bounds are the cell's, in the parent's coordinates.
    const TRect cell = this->Grid->CellRect(this->Grid->GetCol(), this->Grid->GetRow());
    EXPECT_EQ(editor->GetLeft(), this->Grid->GetLeft() + cell.Left);
    EXPECT_EQ(editor->GetWidth(), cell.Width());
    // Escape gives the procedure back and hides the control.
    editor->Perform(WM_KEYUP, VK_ESCAPE, 0);
    EXPECT_EQ(this->Grid->GetCellControl(), nullptr);
    EXPECT_EQ(editor->GetWindowProc(), own);
    EXPECT_FALSE(editor->GetVisible());

    // Losing the focus releases it as well.
    this->Grid->ShowCellControl(editor, this->Grid->GetCol(), this->Grid->GetRow());
    EXPECT_TRUE(editor->Focused());
    this->Grid->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(this->Grid->GetCellControl(), nullptr);
    EXPECT_EQ(editor->GetWindowProc(), own);

    // Hooked again by someone else after the grid: the grid leaves that hook.
    this->Grid->ShowCellControl(editor, this->Grid->GetCol(), this->Grid->GetRow());
    const TWndMethod gridHook = editor->GetWindowProc();
    int seen = 0;
    // Passes each message on to the grid's hook, as a second subclasser would. The grid's
    // procedure is captured by copy, so the chain does not depend on the local variable.
    const TWndMethod other([&, gridHook](TMessage& m) {
        ++seen;
        gridHook(m);
    });
    editor->SetWindowProc(other);
    // The grid lets go of the control and hides it but leaves the procedure alone, as putting its
    // own saved one back would cut the later hook out of the chain.
    this->Grid->ReleaseCellControl();
    EXPECT_EQ(editor->GetWindowProc(), other);
    EXPECT_FALSE(editor->GetVisible());
    // That hook counts into this body's local: the editor, destroyed with the
    // form after the body, goes back to its own procedure before.
    editor->SetWindowProc(own);
}

// Drags from a lower right cell to an upper left one, so the range's end lies before its start.
// The events, the stored range and the painting all have to cope with that order.
TYPED_TEST(GdGridTest, CellRangeSelection) {
    this->Open(6);
    this->Grid->SetEnableCellRangeSelect(true);
    int starts = 0, ends = 0;
    this->Grid->OnStartCellChanged = [&](TObject*) { ++starts; };
    this->Grid->OnEndCellChanged = [&](TObject*) { ++ends; };
    const TPoint a = this->CellCenter(3, 3);
    const TPoint b = this->CellCenter(1, 1);
    SendMouse(this->Grid, QEvent::MouseButtonPress, a.X, a.Y, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(this->Grid->GetMouseCapture());
    // A stop on the way, 20 pixels below the target, so that the end of the range passes through
    // another cell before it reaches the last one.
    SendMouse(this->Grid, QEvent::MouseMove, b.X, b.Y + 20, Qt::NoButton, Qt::LeftButton);
    SendMouse(this->Grid, QEvent::MouseMove, b.X, b.Y, Qt::NoButton, Qt::LeftButton);
    SendMouse(this->Grid, QEvent::MouseButtonRelease, b.X, b.Y, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(this->Grid->GetMouseCapture());
    // Ranges are kept in raw coordinates: data cell (3, 3) is stored as {4, 4} and (1, 1) as {2,
    // 2}. They stay in the order of the drag and are not sorted.
    EXPECT_EQ(this->Grid->GetRangeStart(), (TGridCoord{4, 4}));
    EXPECT_EQ(this->Grid->GetRangeEnd(), (TGridCoord{2, 2}));
    // The start is reported once for the whole drag. The end is reported again as the pointer
    // reaches other cells, and the release, on the cell already reached, adds nothing.
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 3);
    const QImage image = SaveGrab(this->Grid, "gdgrid-range");
    auto highlighted = [&](int col, int row) {
        const TPoint p = this->CellCenter(col, row);
        return PixelAt(image, p.X, p.Y - 4) == this->Grid->GetHighlightColor();
    };
    // The range covers data columns 1 to 3 and rows 1 to 3. Two cells inside it, away from the
    // dragged corners, must be painted in the highlight colour. A cell one column to the left and
    // a cell one row below must not.
    EXPECT_TRUE(highlighted(1, 2));
    EXPECT_TRUE(highlighted(3, 1));
    EXPECT_FALSE(highlighted(0, 2));
    EXPECT_FALSE(highlighted(1, 4));
}

// A text too long for its cell is shown in a hint of the grid's own, and moving to a cell whose
// text fits hides it again.
TYPED_TEST(GdGridTest, CellHintsShowClippedTexts) {
    this->Open(3);
    this->Data->Edit();
    this->Field("NAME")->SetAsString("Um nome bem comprido para a coluna");
    this->Data->Post();
    this->Grid->SetCellHints(true);
    // A hint holds a short and a long part separated by "|". The cell's text replaces the short
    // part, and the long one must survive.
    this->Grid->SetHint("antes|ajuda longa");
    this->Column("NAME")->SetWidth(40);
    const TPoint clipped = this->CellCenter(this->Column("NAME")->GetIndex(), 0);
    MoveMouse(this->Grid, clipped.X, clipped.Y);
    EXPECT_TRUE(this->Grid->GetCellHint().Visible);
    EXPECT_EQ(this->Grid->GetCellHint().Text, "Um nome bem comprido para a coluna");
    EXPECT_TRUE(this->Grid->GetCellHintWindow()->IsHintVisible());
    EXPECT_EQ(this->Grid->GetCellHintWindow()->GetCaption(), "Um nome bem comprido para a coluna");
    EXPECT_EQ(this->Grid->GetHint(), "Um nome bem comprido para a coluna|ajuda longa");
    // The id in the second row is one digit, which fits its column, so the same mouse move that
    // leaves the clipped cell must take the hint away.
    const TPoint fits = this->CellCenter(this->Column("ID")->GetIndex(), 1);
    MoveMouse(this->Grid, fits.X, fits.Y);
    EXPECT_FALSE(this->Grid->GetCellHint().Visible);
    EXPECT_FALSE(this->Grid->GetCellHintWindow()->IsHintVisible());
}

// A memo cell of megabytes draws only the start of its text that the cell
// can show, and shows what the whole text shows: all of it was laid out for
// each cell at every paint, a second a cell. Wrapped or cut with an
// ellipsis, in lines or in one run; the start is cut between characters.
TYPED_TEST(GdGridTest, AMemoCellOfMegabytesDrawsWhatItShows) {
    // Two texts of 2 MiB: one broken into short lines, the other a single run of words. Both hold
    // letters of two bytes in UTF-8, so a cut at any byte could fall inside a letter.
    std::string lines, run;
    for (int i = 0; lines.size() < (2u << 20); ++i) lines += "linha número " + std::to_string(i) + "\r\n";
    for (int i = 0; run.size() < (2u << 20); ++i) run += "palavra" + std::to_string(i % 10) + "ção ";
    // The part taken for a cell 120 pixels wide stays under 64 KiB of the 2 MiB, and a short text
    // comes back whole.
    EXPECT_LT(gdgrid::CellTextShown(lines, 120, 17, 13).size(), size_t(64) << 10);
    EXPECT_EQ(gdgrid::CellTextShown("curto", 120, 17, 13), "curto");
    // A megabyte of one two-byte letter. With "x" in front the letters start at odd offsets, so a
    // cut at a fixed byte count would split a letter in one of the two texts. Without the x, the
    // part shown must be an even number of bytes.
    std::string twoByte;
    for (int i = 0; i < (1 << 19); ++i) twoByte += "\xC3\xA9";
    for (const std::string& start : {twoByte, "x" + twoByte}) {
        const std::string_view shown = gdgrid::CellTextShown(start, 120, 17, 13);
        ASSERT_LT(shown.size(), start.size());
        EXPECT_EQ((shown.size() - (start[0] == 'x' ? 1 : 0)) % 2, 0u);
    }
    this->Open(2);
    // The other columns are made narrow so that NOTES, the last one, is fully in view and can be
    // grabbed.
    for (const char* other : {"ID", "NAME", "ACTIVE", "FLAG", "BORN", "PHOTO"}) this->Column(other)->SetWidth(20);
    this->Column("NOTES")->SetWidth(120);
    for (const bool ellipsis : {false, true}) {
        this->Grid->SetShowTextEllipsis(ellipsis);
        for (const std::string* text : {&lines, &run}) {
            // Stores a value in the first record and returns the picture of that one cell.
            // Whatever differs between two grabs comes from the text.
            const auto grab = [&](const std::string& value) {
                this->Data->First();
                this->Data->Edit();
                this->Field("NOTES")->SetAsString(value);
                this->Data->Post();
                Application->ProcessMessages();
                const TRect cell = this->Grid->CellRect(this->Grid->DataToRawColumn(this->Column("NOTES")->GetIndex()), 1);
                // Makes sure that the cell is on the screen with its width, since two grabs of a
                // cell out of view would be equal for the wrong reason.
                EXPECT_GT(cell.Width(), 100);
                return this->Grid->GetWidget()->grab(QRect(cell.Left, cell.Top, cell.Width(), cell.Height())).toImage();
            };
            const QImage shown = grab(*text);
            // The first 4000 bytes are far more than the cell shows, so the picture must be the
            // same as for the whole text, wherever the cut falls.
            EXPECT_EQ(shown, grab(text->substr(0, 4000))) << ellipsis;
            // The text must have left some mark, or two blank cells would pass the comparison
            // above.
            EXPECT_NE(shown, grab("")) << ellipsis;
        }
    }
}

// A clipped text holding "|" shows whole in its cell hint: the hint showed
// the text up to its first "|", as the short part of the grid's Hint.
TYPED_TEST(GdGridTest, CellHintsShowATextHoldingABarWhole) {
    // The text has 38 characters, within the 40 of NAME, and is far wider than the 40 pixels the
    // column gets below.
    const std::string text = "Turma A | Turma B e Turma C do noturno";
    this->Open(3);
    this->Data->Edit();
    this->Field("NAME")->SetAsString(text);
    this->Data->Post();
    this->Grid->SetCellHints(true);
    this->Column("NAME")->SetWidth(40);
    const TPoint clipped = this->CellCenter(this->Column("NAME")->GetIndex(), 0);
    MoveMouse(this->Grid, clipped.X, clipped.Y);
    EXPECT_TRUE(this->Grid->GetCellHint().Visible);
    EXPECT_EQ(this->Grid->GetCellHint().Text, text);
    EXPECT_EQ(this->Grid->GetCellHintWindow()->GetCaption(), text);
}

// A cell of megabytes gives its hint the start of its text that a hint can
// show: the whole text was measured and laid out at every mouse move.
TYPED_TEST(GdGridTest, CellHintsOfMegabytesHoldWhatAHintShows) {
    std::string text;
    for (int i = 0; text.size() < (4u << 20); ++i) text += "palavra" + std::to_string(i % 10) + "ção ";
    this->Open(3);
    this->Data->Edit();
    this->Field("NOTES")->SetAsString(text);
    this->Data->Post();
    this->Grid->SetCellHints(true);
    // Brings the last column into view, so that the mouse can be moved over its cell.
    for (const char* other : {"ID", "NAME", "ACTIVE", "FLAG", "BORN", "PHOTO"}) this->Column(other)->SetWidth(20);
    this->Column("NOTES")->SetWidth(40);
    const TPoint clipped = this->CellCenter(this->Column("NOTES")->GetIndex(), 0);
    MoveMouse(this->Grid, clipped.X, clipped.Y);
    ASSERT_TRUE(this->Grid->GetCellHint().Visible);
    const std::string& shown = this->Grid->GetCellHint().Text;
    // Bounded from both sides: enough text to fill a hint, but less than half of the 4 MiB. It
    // must also be the exact start of the cell's text, with nothing such as an ellipsis added.
    EXPECT_GT(shown.size(), 1000u);
    EXPECT_LT(shown.size(), text.size() / 2);
    EXPECT_EQ(text.compare(0, shown.size(), shown), 0);
    EXPECT_EQ(this->Grid->GetCellHintWindow()->GetCaption(), shown);
}

TYPED_TEST(GdGridTest, ScrollHintTellsTheRecord) {
    // Added here and not through Open, which would give the rows other values. What counts is the
    // number of records, as the hint tells the total.
    for (int i = 1; i <= 250; ++i) this->AddRow(i, "N", Variant(true), "1");
    this->ShowForm();
    this->Data->Open();
    this->Grid->SetScrollHints(true);
    this->Data->SetRecNo(10);
    // The message is sent straight to the grid, so no scroll bar has to be moved. The text stays
    // readable after the scroll has ended, and it has a space at each end.
    this->Grid->Perform(WM_VSCROLL, SB_ENDSCROLL, 0);
    EXPECT_EQ(this->Grid->GetScrollHint().Text, " 10 of 250 ");
}

// The dataset is left closed throughout. The grid then paints a plain surface in its own colour,
// and with the titles asked for, the same spot near the top left corner is covered by them.
TYPED_TEST(GdGridTest, InactiveGridShowsAnEmptySurface) {
    this->ShowForm();
    this->Grid->SetColor(clYellow);
    Application->ProcessMessages();
    QImage image = SaveGrab(this->Grid, "gdgrid-inactive");
    EXPECT_EQ(PixelAt(image, 5, 5), clYellow);
    this->Grid->SetShowTitlesWhenInactive(true);
    Application->ProcessMessages();
    image = SaveGrab(this->Grid, "gdgrid-inactive-titles");
    EXPECT_NE(PixelAt(image, 5, 5), clYellow);
}

TYPED_TEST(GdGridTest, MemoEditorOpensOnTheSecondClick) {
    this->Open(3);
    // Seven columns of 70 pixels take 490 of the grid's 600, so NOTES can be clicked without
    // scrolling.
    for (int i = 0; i < this->Grid->GetColumns()->GetCount(); ++i) this->Grid->GetColumns()->GetItem(i)->SetWidth(70);
    const int notes = this->Column("NOTES")->GetIndex();
    this->ClickCell(notes, 1);
    // The first click only selects the cell: no editor has been created yet, so the getter still
    // gives a null pointer.
    EXPECT_EQ(this->Grid->GetMemoEditor(), nullptr);
    this->ClickCell(notes, 1);
    TCustomMemo* editor = this->Grid->GetMemoEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->GetVisible());
    // Data row 1 is the second record, whose note is made from the name N2.
    EXPECT_EQ(editor->GetText(), "nota N2");
    EXPECT_EQ(editor->GetColor(), this->Grid->GetEditColor());
    // Escape throws the change away.
    TypeText(editor, "x");
    PressKey(editor, VK_ESCAPE);
    EXPECT_FALSE(editor->GetVisible());
    EXPECT_EQ(this->Data->GetState(), dsBrowse);
    EXPECT_EQ(this->Field("NOTES")->GetAsString(), "nota N2");
    // Leaving it keeps the change pending in the record.
    this->Grid->ShowMemoEditor(false);
    TypeText(editor, "z");
    this->Grid->SetFocus();
    Application->ProcessMessages();
    EXPECT_FALSE(editor->GetVisible());
    // The typed text is in the field but not posted, so the user can still cancel the record.
    EXPECT_EQ(this->Data->GetState(), dsEdit);
    EXPECT_EQ(this->Field("NOTES")->GetAsString(), "nota N2z");
}

TYPED_TEST(GdGridTest, CopyAndPasteACell) {
    this->Open(3);
    this->Grid->SetSelectedIndex(this->Column("NAME")->GetIndex());
    // With Ctrl held, C and V arrive as the control characters 3 and 22, their places in the
    // alphabet, so the key events carry those texts.
    PressKey(this->Grid, 'C', Qt::ControlModifier, QString(QChar(3)));
    EXPECT_EQ(Clipboard()->GetAsText(), "N1");
    // Moves to the second record in browse state, so that the paste which is refused and the one
    // which works both aim at a value other than the copied one.
    this->Data->Next();
    // Outside editing a paste only beeps.
    PressKey(this->Grid, 'V', Qt::ControlModifier, QString(QChar(22)));
    EXPECT_EQ(this->Field("NAME")->GetAsString(), "N2");
    this->Data->Edit();
    PressKey(this->Grid, 'V', Qt::ControlModifier, QString(QChar(22)));
    EXPECT_EQ(this->Field("NAME")->GetAsString(), "N1");
}

TYPED_TEST(GdGridTest, MenusFromTheMouse) {
    this->Open(3);
    // The option menu opens from the title-check cell only.
    int opened = 0;
    // The handler calls MenuPopup itself to bring the check marks up to date, and counts how often
    // the menu opens.
    this->Grid->GetOptionMenu()->OnPopup = [&](TObject*) {
        ++opened;
        this->Grid->MenuPopup();
    };
    const TRect corner = this->Grid->CellRect(0, 0);
    Click(this->Grid, corner.Left + 3, corner.Top + 3);
    EXPECT_EQ(opened, 0);
    // Until the title check is on, a click in the corner cell opens nothing. The same click is
    // repeated to show that the option makes the difference.
    this->Grid->SetTitleCheck(true);
    Click(this->Grid, corner.Left + 3, corner.Top + 3);
    EXPECT_EQ(opened, 1);
    // A right click on a data cell opens the grid's menu, or fires
    // OnRightClick instead when that is assigned.
    auto* menu = new TPopupMenu(this->Form);
    int popups = 0;
    menu->OnPopup = [&](TObject*) { ++popups; };
    this->Grid->SetPopupMenu(menu);
    const TPoint p = this->CellCenter(1, 1);
    SendMouse(this->Grid, QEvent::MouseButtonPress, p.X, p.Y, Qt::RightButton, Qt::RightButton);
    SendMouse(this->Grid, QEvent::MouseButtonRelease, p.X, p.Y, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(popups, 1);
    int rightClicks = 0;
    // From here on the right click goes to the event, although the popup menu is still assigned.
    this->Grid->OnRightClick = [&](TObject*) { ++rightClicks; };
    SendMouse(this->Grid, QEvent::MouseButtonPress, p.X, p.Y, Qt::RightButton, Qt::RightButton);
    SendMouse(this->Grid, QEvent::MouseButtonRelease, p.X, p.Y, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(rightClicks, 1);
}

TYPED_TEST(GdGridTest, HotTrackColoursTheFontWhileThePointerIsOver) {
    this->Open(2);
    this->Grid->GetFont()->SetColor(clBlack);
    this->Grid->Loaded();   // the font colour to come back to
    this->Grid->HotTrack = true;
    this->Grid->SetHotTrackColor(clRed);
    EnterWidget(this->Grid);
    EXPECT_EQ(this->Grid->GetFont()->GetColor(), clRed);
    LeaveWidget(this->Grid);
    EXPECT_EQ(this->Grid->GetFont()->GetColor(), clBlack);
}

// Goes through the ways a row height is set: directly, by resizing one row, by lines per row and
// by wrapped titles. They run on one grid, so each step also starts from the state the last one
// left.
TYPED_TEST(GdGridTest, RowHeights) {
    this->Open(5);
    this->Grid->SetDefaultRowHeight(30);
    // A layout change keeps the height asked for.
    this->Grid->SetOptions(this->Grid->GetOptions() - TDBGridOptions{dgRowLines});
    EXPECT_EQ(this->Grid->GetDefaultRowHeight(), 30);
    EXPECT_EQ(this->Grid->GetRowHeights(2), 30);
    // Resizing one data row gives every row that height.
    this->Grid->SetRowSizingAllowed(true);
    EXPECT_TRUE(this->Grid->TCustomGrid::GetOptions().Contains(goRowSizing));
    // Changes raw row 2 alone and then runs the handler, which takes that height as the default
    // for the other data rows.
    this->Grid->SetRowHeights(2, 24);
    this->Grid->HandleRowHeightsChangeForTest();
    EXPECT_EQ(this->Grid->GetDefaultRowHeight(), 24);
    EXPECT_EQ(this->Grid->GetRowHeights(4), 24);
    // Lines per row under MultiLineRows.
    this->Grid->SetMultiLineRows(true);
    this->Grid->SetLinesPerRow(2);
    // Lines per row decide the height, so sizing rows by hand is switched off. Two lines of 17
    // pixels make 34.
    EXPECT_FALSE(this->Grid->GetRowSizingAllowed());
    EXPECT_EQ(this->Grid->GetDefaultRowHeight(), 34);
    // Multi-line titles grow the title row to the wrapped caption.
    this->Column("NAME")->GetTitle()->SetCaption("Um título comprido que se quebra em várias linhas");
    this->Column("NAME")->SetWidth(60);
    this->Grid->SetMultiLineTitles(true);
    // The caption wraps into several lines at 60 pixels. More than 40 pixels means higher than two
    // lines of 17. Turning the option off brings the title row back to one line.
    EXPECT_GT(this->Grid->GetRowHeights(0), 40);
    this->Grid->SetMultiLineTitles(false);
    EXPECT_EQ(this->Grid->GetRowHeights(0), 17);
}

TYPED_TEST(GdGridTest, CellColoursFollowTheLook) {
    this->Open(2);
    // Flat: a grid in the button-face colour paints in the window colour.
    this->Grid->SetColor(clBtnFace);
    // The grab makes the grid paint before its colour is read back. The same holds for the 3-D
    // look below.
    SaveGrab(this->Grid, "gdgrid-flat");
    EXPECT_EQ(this->Grid->GetColor(), clWindow);
    // 3-D cells with both kinds of lines take the fixed colour.
    this->Grid->SetCells3D(true);
    SaveGrab(this->Grid, "gdgrid-3d");
    EXPECT_EQ(this->Grid->GetColor(), this->Grid->GetFixedColor());
    // The title-check marker: a black triangle in the corner cell.
    this->Grid->SetTitleCheck(true);
    const QImage image = SaveGrab(this->Grid, "gdgrid-titlecheck");
    const TRect corner = this->Grid->CellRect(0, 0);
    // The marker fills a box of 7 by 7 pixels centred in the corner cell, with c as its top and f
    // as its left offset. A corner 17 pixels high gives c = (17 - 7) / 2 = 5. The pixel tested is
    // in the middle column of the box, on its third line.
    const int c = (corner.Bottom - corner.Top - 7) / 2;
    const int f = (corner.Right - corner.Left - 7) / 2;
    EXPECT_EQ(PixelAt(image, corner.Left + f + 3, corner.Top + c + 2), clBlack);
}

// Compares whole images, so any pixel that the offscreen path paints differently fails the test.
// Row colours are on to give the cells more than one background.
TYPED_TEST(GdGridTest, OffscreenBitmapDrawingPaintsTheSame) {
    this->Open(4);
    this->Grid->SetUseRowColors(true);
    Application->ProcessMessages();
    const QImage direct = this->Grid->GrabImage();
    this->Grid->SetUseBitmapDrawing(true);
    Application->ProcessMessages();
    EXPECT_EQ(this->Grid->GrabImage(), direct);
}

// ---------------------------------------------------------------------------
// The status bar and the date picker

TEST(GdStatusBarTest, HoldsChildControls) {
    Application->Initialize();
    // The form is on the stack and owns the bar and the label, which go with it at the end of the
    // test.
    TForm form(nullptr);
    form.SetBounds(10, 10, 400, 200);
    auto* bar = new TGdStatusBar(&form);
    bar->SetParent(&form);
    bar->SetAlign(TAlign::alBottom);
    EXPECT_TRUE(bar->ControlStyle.Contains(TControlStyleFlag::csAcceptsControls));
    auto* label = new TLabel(&form);
    label->SetParent(bar);
    label->SetBounds(4, 3, 200, 14);
    label->SetCaption("Disciplinas selecionadas: 0");
    form.Show();
    Application->ProcessMessages();
    EXPECT_EQ(label->GetParent(), bar);
    // Taken in screen coordinates, because the label's position inside the bar does not change.
    // The form grows from 200 to 260, and the bar at its bottom carries the label down by 60
    // pixels.
    const TPoint before = label->ClientToScreen({0, 0});
    form.SetHeight(260);
    Application->ProcessMessages();
    EXPECT_EQ(label->ClientToScreen({0, 0}).Y, before.Y + 60);
    SaveGrab(&form, "gdstatusbar");
}

// ---------------------------------------------------------------------------
// The blob viewer's background

namespace {
// A windowless child that paints nothing, opaque or not.
class TBlock : public TGraphicControl {
public:
    // The style and the visibility are set before the block gets its parent, so the form sees it
    // in its final state. The owner frees it, which lets the tests create blocks without keeping
    // the pointer.
    TBlock(TComponent* owner, TWinControl* parent, const TRect& bounds, bool opaque, bool visible)
        : TGraphicControl(owner) {
        if (opaque)
            ControlStyle.Include(TControlStyleFlag::csOpaque);
        else
            ControlStyle.Exclude(TControlStyleFlag::csOpaque);
        SetVisible(visible);
        SetParent(parent);
        SetBoundsRect(bounds);
    }
};
}  // namespace

TEST(GdDBGridCtlsFormTest, ErasingSkipsOnlyVisibleOpaqueWindowlessChildren) {
    Application->Initialize();
    // Has the form erase into an image filled with magenta, so a pixel still magenta afterwards is
    // one that the form left out.
    auto erase = [](TGdDBGridCtlsForm& form) {
        const TRect client = form.GetClientRect();
        QImage image(client.Width(), client.Height(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        // The message carries the painter's address in its first parameter, where the erase
        // message has its drawing surface. The result 1 says that the form has erased the
        // background itself.
        EXPECT_EQ(form.Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&painter), 0), 1);
        // The painter's state is as the form found it.
        EXPECT_FALSE(painter.hasClipping());
        // The painter must be finished before the image it draws on is returned.
        painter.end();
        return image;
    };
    {
        TGdDBGridCtlsForm form(nullptr);
        // Covers x from 10 to 59 and y from 10 to 49. That is why the points below take (59, 49)
        // as its last pixel and (60, 30) as the first beside it.
        new TBlock(&form, &form, Bounds(10, 10, 50, 40), true, true);
        new TBlock(&form, &form, Bounds(100, 10, 50, 40), false, true);
        new TBlock(&form, &form, Bounds(200, 10, 50, 40), true, false);
        // A child with a window of its own. The form is expected to fill the area under it like
        // bare background, unlike the area of an opaque windowless child.
        auto* panel = new TPanel(&form);
        panel->SetParent(&form);
        panel->SetBounds(10, 100, 80, 40);
        const QImage image = erase(form);
        SaveGrab(&form, "gddbgridctls_erase");
        // The form's colour may be a system colour, so it is resolved to plain RGB before it is
        // compared with pixels.
        const TColor face = ColorToRGB(form.GetColor());
        const struct {
            const char* what;
            int x, y;
            TColor color;
        } points[] = {
            {"visible opaque child", 30, 30, FromQColor(QColor(Qt::magenta))},
            {"its last pixel", 59, 49, FromQColor(QColor(Qt::magenta))},
            {"beside it", 60, 30, face},
            {"child that is not opaque", 120, 30, face},
            {"hidden opaque child", 220, 30, face},
            {"windowed child", 30, 120, face},
            {"bare form", 300, 300, face},
        };
        for (const auto& p : points) EXPECT_EQ(PixelAt(image, p.x, p.y), p.color) << p.what;
    }
    {
        // An opaque child over the whole client area: nothing is left to fill.
        TGdDBGridCtlsForm form(nullptr);
        const TRect client = form.GetClientRect();
        new TBlock(&form, &form, client, true, true);
        // Lies inside the area already left out by the first block. Leaving it out a second time
        // must not bring it back into the area to fill, and the point (8, 8) below tests that.
        new TBlock(&form, &form, Bounds(5, 5, 10, 10), true, true);
        const QImage image = erase(form);
        for (const TPoint& p : {TPoint{0, 0}, TPoint{client.Right - 1, client.Bottom - 1}, TPoint{8, 8}})
            EXPECT_EQ(PixelAt(image, p.X, p.Y), FromQColor(QColor(Qt::magenta)));
    }
}

TEST(GdDateTimePickerTest, BorderColour) {
    Application->Initialize();
    TForm form(nullptr);
    auto* picker = new TGdDateTimePicker(&form);
    picker->SetParent(&form);
    picker->SetBounds(10, 10, 120, 24);
    EXPECT_EQ(picker->GetBorderColor(), clWhite);
    form.Show();
    Application->ProcessMessages();
    // Kept to compare the address: setting the colour the picker already has must leave its widget
    // in place.
    QWidget* widget = picker->GetWidget();
    picker->SetBorderColor(clWhite);
    EXPECT_EQ(picker->GetWidget(), widget);   // the same colour recreates nothing
    picker->SetBorderColor(clRed);
    Application->ProcessMessages();
    const QImage image = SaveGrab(picker, "gddatepicker");
    // The two points lie in the first and second pixel columns at the left, so the border has to
    // be at least two pixels wide there.
    EXPECT_EQ(PixelAt(image, 0, 0), clRed);
    EXPECT_EQ(PixelAt(image, 1, picker->GetHeight() / 2), clRed);
}

// The listing prints a boolean column's texts whole, though the grid keeps
// the column no wider than its check box: the next column starts after them.
TYPED_TEST(GdGridTest, ListingPrintsABooleanColumnAsWideAsItsText) {
    // Of the four rows two are true and two false, so both texts are printed, and FLAG is the
    // column next to them.
    this->Open(4);
    this->Column("ACTIVE")->SetWidth(18);
    // The process number in the name keeps test runs going on at the same time from writing to the
    // same file.
    const std::filesystem::path pdf =
        std::filesystem::temp_directory_path() / ("quorvia-listagem-ativos-" + std::to_string(::getpid()) + ".pdf");
    // The printer object is shared, so the file name is cleared again right after the listing, or
    // later printing would go to this file.
    Printer()->OutputFileName = pdf.string();
    PrintGridListing(this->Grid, "Ativos", 0);
    Printer()->OutputFileName.clear();
    // pdftotext with -bbox writes a word element for each word with its box on the page. That
    // gives the positions to compare, and pclose ends the process when the pointer goes out of
    // scope.
    std::unique_ptr<FILE, int (*)(FILE*)> saida(popen(("pdftotext -bbox '" + pdf.string() + "' -").c_str(), "r"),
                                                pclose);
    std::string html;
    char bloco[4096];
    while (std::size_t n = fread(bloco, 1, sizeof bloco, saida.get())) html.append(bloco, n);
    // Keeps a copy for looking at when the variable names a directory. It has to be made before
    // the file is removed below.
    if (const char* grabs = std::getenv("QUORVIA_GRAB_DIR")) {
        std::filesystem::create_directories(grabs);
        std::filesystem::copy_file(pdf, std::filesystem::path(grabs) / "gdgrid-listagem-booleana.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::remove(pdf);
    // One printed word: its left edge, top and right edge on the page, and its text.
    struct Palavra {
        double Esquerda, Topo, Direita;
        std::string Texto;
    };
    std::vector<Palavra> palavras;
    // The groups are xMin, yMin, xMax and the text, in the order of the struct's members. The yMax
    // value is matched but not captured.
    const std::regex padrao("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), padrao); it != std::sregex_iterator(); ++it)
        palavras.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), (*it)[4]});
    int vistas = 0;
    for (const Palavra& p : palavras) {
        if (p.Texto != "Verdadeiro" && p.Texto != "Falso") continue;
        ++vistas;
        // The flag printed beside it on the same line.
        const Palavra* seguinte = nullptr;
        // Looks for the nearest word to the right whose top is less than 1 unit away, which is the
        // word in the next column of the same row.
        for (const Palavra& q : palavras)
            if (std::abs(q.Topo - p.Topo) < 1 && q.Esquerda > p.Esquerda && (!seguinte || q.Esquerda < seguinte->Esquerda))
                seguinte = &q;
        ASSERT_NE(seguinte, nullptr) << p.Texto;
        // The right edge may touch the next word's left edge but not pass it.
        EXPECT_LE(p.Direita, seguinte->Esquerda) << p.Texto << " runs into " << seguinte->Texto;
    }
    // One text for each of the four rows. Without this count the test would pass when no boolean
    // text was found at all.
    EXPECT_EQ(vistas, 4);
}
// A memo of megabytes sizes its column to the whole client area, as a
// narrower one does: measured whole, its width wrapped round to some forty
// pixels.
TYPED_TEST(GdGridTest, AMemoOfMegabytesSizesItsColumnToTheClientArea) {
    this->Open(3);
    // Columns are sized by the grid, so resizing has to be allowed, as in the other sizing tests.
    this->Grid->SetOptions(this->Grid->GetOptions() + TDBGridOptions{dgColumnResize});
    // Both lengths are far wider than the grid, so they must come to the same width: 4 MiB, where
    // the measuring itself is at stake, and 1000 letters, where it is not.
    for (const size_t length : {size_t(4) << 20, size_t(1000)}) {
        SCOPED_TRACE(length);
        this->Data->Edit();
        this->Field("NOTES")->SetAsString(std::string(length, 'W'));
        this->Data->Post();
        // Switched off and on again so that the column is measured anew for the text just posted:
        // in the second round the option is already on.
        this->Grid->SetFullSizeMemo(false);
        this->Grid->SetFullSizeMemo(true);
        EXPECT_EQ(this->Column("NOTES")->GetWidth(), this->Grid->GetClientWidth());
    }
}
