// The enhanced grid over a query on the private MariaDB server: its check-box
// cells on an integer column toggled by click and written back to the server,
// and its proportional widths. The table of these tests is gdgrid_rows.
#include <gtest/gtest.h>

#include "components/server/DsServerSupport.h"
#include "controls/extended/XcLookup.h"
#include "controls/grids/GdDBGrid.h"
#include "controls/grids/GdXcDBGrid.h"
#include "gui/Clipbrd.h"
#include "gui/GuiTest.h"
#include "gui/Messaging.h"
#include "support/LookupKeyTables.h"

using namespace guitest;

namespace {

// The messages of what the grid's keys raise, which reaches the user,
// gathered while it lives.
struct TGuiErrors {
    std::vector<std::string> Messages;
    TGuiErrors() {
        SetGuiExceptionHandler([this](TObject*) {
            try {
                throw;
            } catch (const std::exception& e) {
                Messages.push_back(e.what());
            }
        });
    }
    ~TGuiErrors() { SetGuiExceptionHandler(nullptr); }
};

class GdGridServer : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Form = new TForm(nullptr);
        Form->SetBounds(10, 10, 420, 320);
        Connection = MakeServerConnection();
        RunSQL(*Connection, {"DROP TABLE IF EXISTS gdgrid_rows",
                             "CREATE TABLE gdgrid_rows (ID INT PRIMARY KEY, NOME VARCHAR(40), ATIVO INT)",
                             "INSERT INTO gdgrid_rows VALUES (1, 'Ana', 1), (2, 'Bruno', 0), (3, 'Carla', 1)"});
        Query = new TDsQuery(Form);
        Query->SetConnection(Connection.get());
        Query->GetSQL()->SetText("SELECT ID, NOME, ATIVO FROM gdgrid_rows ORDER BY ID");
        Source = new TDataSource(Form);
        Source->SetDataSet(Query);
        Grid = new TGdDBGrid(Form);
        Grid->SetParent(Form);
        Grid->SetBounds(8, 8, 400, 260);
        Grid->SetDataSource(Source);
        Grid->SetUseRowColors(true);
        Grid->OnIsBooleanField = [](TField* field) { return field->GetFieldName() == "ATIVO"; };
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        delete Form;
        Connection.reset();
        Application->ProcessMessages();
    }
    int Stored(int id) {
        return std::stoi(ColumnOf(*Connection, "SELECT ATIVO FROM gdgrid_rows WHERE ID = " + std::to_string(id)).at(0));
    }

    TForm* Form = nullptr;
    std::unique_ptr<TDsConnection> Connection;
    TDsQuery* Query = nullptr;
    TDataSource* Source = nullptr;
    TGdDBGrid* Grid = nullptr;
};

TEST_F(GdGridServer, CheckBoxClickWritesTheOtherValueToTheServer) {
    Query->Open();
    for (int i = 0; i < Grid->GetColumns()->GetCount(); ++i) Grid->GetColumns()->GetItem(i)->SetWidth(80);
    Grid->SetFocus();
    const TRect cell = Grid->CellRect(3, 2);   // ATIVO of ID 2
    Click(Grid, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    EXPECT_EQ(Query->FieldByName("ID")->GetAsInteger(), 2);
    EXPECT_EQ(Query->FieldByName("ATIVO")->GetAsInteger(), 1);
    Query->Post();
    EXPECT_EQ(Stored(2), 1);
    Click(Grid, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    Query->Post();
    EXPECT_EQ(Stored(2), 0);
    SaveGrab(Form, "gdgrid-server");
}

// A check box over a BIGINT is checked for every value but ValueUnChecked,
// however far beyond 32 bits: 2^32 read as 0 (unchecked), and a click made
// it ValueChecked where it goes to ValueUnChecked.
TEST_F(GdGridServer, CheckBoxesOverWideIntegersToggleByTheirWholeValue) {
    RunSQL(*Connection, {"DROP TABLE IF EXISTS gdgrid_flags",
                         "CREATE TABLE gdgrid_flags (ID INT PRIMARY KEY, NOME VARCHAR(40), ATIVO BIGINT)",
                         "INSERT INTO gdgrid_flags VALUES (1, 'a', 4294967296), (2, 'b', -9223372036854775808), "
                         "(3, 'c', 0)"});
    Query->GetSQL()->SetText("SELECT ID, NOME, ATIVO FROM gdgrid_flags ORDER BY ID");
    Query->Open();
    for (int i = 0; i < Grid->GetColumns()->GetCount(); ++i) Grid->GetColumns()->GetItem(i)->SetWidth(80);
    Grid->SetFocus();
    for (const auto& [id, stored] : {std::pair{1, "0"}, std::pair{2, "0"}, std::pair{3, "1"}}) {
        SCOPED_TRACE(id);
        const TRect cell = Grid->CellRect(3, id);
        Click(Grid, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
        ASSERT_EQ(Query->FieldByName("ID")->GetAsInteger(), id);
        Query->Post();
        EXPECT_EQ(ColumnOf(*Connection, "SELECT ATIVO FROM gdgrid_flags WHERE ID = " + std::to_string(id)).at(0), stored);
    }
}

// Over an unsigned BIGINT the same: a value past the largest signed one is
// checked, is painted without a word, and a click stores ValueUnChecked.
// Every paint of such a cell reported a range error, and a click changed
// nothing.
TEST_F(GdGridServer, CheckBoxesOverUnsignedBigintsToggleByTheirWholeValue) {
    RunSQL(*Connection, {"DROP TABLE IF EXISTS gdgrid_flags",
                         "CREATE TABLE gdgrid_flags (ID INT PRIMARY KEY, NOME VARCHAR(40), ATIVO BIGINT UNSIGNED)",
                         "INSERT INTO gdgrid_flags VALUES (1, 'a', 18446744073709551615), (2, 'b', 9223372036854775808), "
                         "(3, 'c', 0)"});
    std::vector<std::string> reported;
    struct TReported {
        TExceptionEvent Previous = Application->OnException;
        ~TReported() { Application->OnException = Previous; }
    } restore;
    Application->OnException = [&](TObject*, Exception& e) { reported.push_back(e.Message()); };
    Query->GetSQL()->SetText("SELECT ID, NOME, ATIVO FROM gdgrid_flags ORDER BY ID");
    Query->Open();
    for (int i = 0; i < Grid->GetColumns()->GetCount(); ++i) Grid->GetColumns()->GetItem(i)->SetWidth(80);
    Grid->SetFocus();
    Grid->Repaint();
    Application->ProcessMessages();
    EXPECT_EQ(reported, std::vector<std::string>{});
    for (const auto& [id, stored] : {std::pair{1, "0"}, std::pair{2, "0"}, std::pair{3, "1"}}) {
        SCOPED_TRACE(id);
        const TRect cell = Grid->CellRect(3, id);
        Click(Grid, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
        ASSERT_EQ(Query->FieldByName("ID")->GetAsInteger(), id);
        if (Query->GetState() != dsBrowse) Query->Post();
        EXPECT_EQ(ColumnOf(*Connection, "SELECT ATIVO FROM gdgrid_flags WHERE ID = " + std::to_string(id)).at(0), stored);
    }
    EXPECT_EQ(reported, std::vector<std::string>{});
}

TEST_F(GdGridServer, ProportionalWidthsFillTheClientArea) {
    Query->Open();
    Grid->SetGridAutoWidth(awProportional);
    int total = 0;
    for (int i = 0; i < Grid->GetColumns()->GetCount(); ++i) total += Grid->GetColumns()->GetItem(i)->GetWidth();
    // The columns, their lines and the indicator take the client width.
    EXPECT_EQ(total + 3 + IndicatorWidth + 1, Grid->GetClientWidth());
    EXPECT_EQ(Grid->GetGridAutoWidth(), awProportional);   // kept: it follows resizing
}

// The application's own query is not one of the desktop engine's datasets:
// title clicks do not sort it, search mode shows no edit, query by form
// refuses it, and OnTitleClick still fires.
TEST_F(GdGridServer, ApplicationQueriesAreNeitherSortedNorSearched) {
    class TLoadedGrid : public TGdXcDBGrid {
    public:
        using TGdXcDBGrid::Loaded;
        using TGdXcDBGrid::TGdXcDBGrid;
    };
    auto* grid = new TLoadedGrid(Form);
    grid->SetParent(Form);
    grid->SetBounds(8, 8, 400, 260);
    grid->SetDataSource(Source);
    grid->SetTitleButtons(true);
    grid->SetTitleCheck(true);
    grid->Loaded();
    delete Grid;
    Grid = nullptr;
    Query->Open();
    for (int i = 0; i < grid->GetColumns()->GetCount(); ++i) grid->GetColumns()->GetItem(i)->SetWidth(80);
    grid->SetFocus();
    Application->ProcessMessages();
    const std::string sql = Query->GetSQL()->GetText();
    auto clickTitle = [&](int col) {
        const TRect r = grid->CellRect(col, 0);
        Click(grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        Application->ProcessMessages();
    };
    clickTitle(2);   // NOME
    EXPECT_EQ(Query->GetSQL()->GetText(), sql);
    EXPECT_TRUE(grid->GetSortFieldName().empty());
    int titleClicks = 0;
    grid->OnTitleClick = [&](TColumn*) { ++titleClicks; };
    grid->SetTitleButtons(false);
    grid->SetSearchMode(true);
    clickTitle(2);
    EXPECT_EQ(titleClicks, 1);
    ASSERT_NE(grid->GetSearchEdit(), nullptr);
    EXPECT_FALSE(grid->GetSearchEdit()->GetVisible());

    TResponderScope scope;
    scope.Responder.PopupAnswers.push_back(std::string("Query By Form"));
    const TRect corner = grid->CellRect(0, 0);
    Click(grid, corner.Left + 3, corner.Top + 3);
    Application->ProcessMessages();
    ASSERT_EQ(scope.Responder.Messages.size(), 1u);
    EXPECT_EQ(scope.Responder.Messages[0].Text, "QBF called for a Grid with a wrong DataSource Type");
    EXPECT_EQ(Query->FieldByName("ID")->GetAsInteger(), 1);
}

}   // namespace

// The grid's memo editor gives its lines out ending in CR LF: a word typed
// into a TEXT of LF breaks goes back with them, the lines the user did not
// touch byte for byte as they were.
TEST_F(GdGridServer, TheMemoEditorKeepsTheLineBreaksOfItsText) {
    RunSQL(*Connection, {"DROP TABLE IF EXISTS gdgrid_notes",
                         "CREATE TABLE gdgrid_notes (ID INT PRIMARY KEY, OBS TEXT) CHARACTER SET utf8mb4",
                         "INSERT INTO gdgrid_notes VALUES (1, 0x756D0A646F6973)"});
    Query->GetSQL()->SetText("SELECT ID, OBS FROM gdgrid_notes ORDER BY ID");
    Query->Open();
    // The cell's memo editor, its caret at the end.
    Grid->SetFocus();
    Grid->SetSelectedIndex(Query->FieldByName("OBS")->GetIndex());
    Grid->ShowMemoEditor(false);
    TCustomMemo* editor = Grid->GetMemoEditor();
    ASSERT_NE(editor, nullptr);
    TypeText(editor, "X");
    Grid->SetFocus();
    Application->ProcessMessages();
    Query->Post();
    EXPECT_EQ(ColumnOf(*Connection, "SELECT HEX(OBS) FROM gdgrid_notes WHERE ID = 1").at(0),
              "756D0A646F697358");   // um LF doisX
}

// Ctrl+C puts a cell's value on the clipboard and Ctrl+V in the same cell
// leaves its column as it was, though the cell's text shows the value
// rounded: a time stamp without its microseconds, the largest double by
// fifteen digits (beyond every double), a FLOAT by six. That text, pasted
// back, stored another value or was refused. A double copied to another
// row's cell arrives there whole.
TEST_F(GdGridServer, ACellCopiedAndPastedBackLeavesItsColumnAsItWas) {
    RunSQL(*Connection, {"DROP TABLE IF EXISTS gdgrid_rounded",
                         "CREATE TABLE gdgrid_rounded (ID INT PRIMARY KEY, TS DATETIME(6), F DOUBLE, R FLOAT)",
                         "INSERT INTO gdgrid_rounded VALUES (1, '9999-12-31 23:59:59.999999', "
                         "1.7976931348623157e308, 3.4028234e38), (2, '2020-02-29 10:00:00.123456', 0.1e0 + 0.2e0, "
                         "-1.17549435e-38), (3, NULL, NULL, NULL)"});
    // What the keys raise reaches the user.
    TGuiErrors errors;
    const auto row = [&](int id) {
        return ColumnOf(*Connection, "SELECT CONCAT_WS('|', COALESCE(TS, 'NULL'), COALESCE(HEX(CAST(F AS BINARY)), "
                                     "'NULL'), COALESCE(R, 'NULL')) FROM gdgrid_rounded WHERE ID = " +
                                         std::to_string(id))
            .at(0);
    };
    Query->GetSQL()->SetText("SELECT * FROM gdgrid_rounded ORDER BY ID");
    Query->Open();
    const auto copyPaste = [&](int from, int to, const char* column) {
        ASSERT_TRUE(Query->Locate("ID", Variant(from), {}));
        Grid->SetFocus();
        Grid->SetSelectedField(Query->FieldByName(column));
        PressKey(Grid, 'C', Qt::ControlModifier, QString(QChar(3)));
        ASSERT_TRUE(Query->Locate("ID", Variant(to), {}));
        Query->Edit();
        PressKey(Grid, 'V', Qt::ControlModifier, QString(QChar(22)));
        Query->Post();
    };
    for (const int id : {1, 2}) {
        for (const char* column : {"TS", "F", "R"}) {
            SCOPED_TRACE(std::string(column) + " " + std::to_string(id));
            const std::string before = row(id);
            copyPaste(id, id, column);
            EXPECT_EQ(row(id), before);
        }
    }
    for (const int id : {1, 2}) {
        SCOPED_TRACE(id);
        copyPaste(id, 3, "F");
        EXPECT_EQ(ColumnOf(*Connection, "SELECT F = (SELECT F FROM gdgrid_rounded WHERE ID = " + std::to_string(id) +
                                            ") FROM gdgrid_rounded WHERE ID = 3")
                      .at(0),
                  "1");
    }
    EXPECT_TRUE(errors.Messages.empty()) << errors.Messages.front();
}

// A number pasted into a cell with Ctrl+V reads as a typed one does, the
// thousands separator between groups of three digits: "1.000" is a
// thousand in a DECIMAL, an INT, a BIGINT and a DOUBLE alike. The DECIMAL
// took it as 1 and the others refused it. A "." anywhere else is refused,
// and the cell keeps its value.
TEST_F(GdGridServer, ANumberPastedReadsTheThousandsSeparatorAsTyped) {
    RunSQL(*Connection, {"DROP TABLE IF EXISTS gdgrid_pasted",
                         "CREATE TABLE gdgrid_pasted (ID INT PRIMARY KEY, D DECIMAL(10,2), I INT, B BIGINT, F DOUBLE)",
                         "INSERT INTO gdgrid_pasted VALUES (1, 7, 7, 7, 7)"});
    TGuiErrors errors;
    struct TCase {
        const char* Column;
        const char* Pasted;
        const char* Stored;   // null: refused, the column as it was
    };
    const TCase cases[] = {
        {"D", "1.000", "1000.00"}, {"D", "1.234,5", "1234.50"}, {"D", "2,5", "2.50"}, {"D", "1.5", nullptr},
        {"I", "1.000", "1000"},    {"I", "1.00", nullptr},      {"B", "-1.234.567", "-1234567"},
        {"F", "1.000", "1000"},    {"F", "12", "12"},
    };
    Query->GetSQL()->SetText("SELECT * FROM gdgrid_pasted");
    Query->Open();
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Column) + " " + c.Pasted);
        const std::string stored = "SELECT CAST(" + std::string(c.Column) + " AS CHAR) FROM gdgrid_pasted";
        const std::string before = ColumnOf(*Connection, stored).at(0);
        errors.Messages.clear();
        Clipboard()->SetAsText(c.Pasted);
        Grid->SetFocus();
        Grid->SetSelectedField(Query->FieldByName(c.Column));
        Query->Edit();
        PressKey(Grid, 'V', Qt::ControlModifier, QString(QChar(22)));
        Query->Post();
        EXPECT_EQ(ColumnOf(*Connection, stored).at(0), c.Stored ? c.Stored : before);
        EXPECT_EQ(errors.Messages.size(), c.Stored ? 0u : 1u);
    }
}

// The date picker shows a cell's day as it is from the year 100 on, and an
// arrow key moves that day: a day before 1752 showed as 14/09/1752, and a
// key stored a day centuries away. A day before the year 100, which the
// picker cannot show, opens no picker and stays as it is.
TEST_F(GdGridServer, TheDatePickerMovesTheDayItsCellHolds) {
    RunSQL(*Connection, {"DROP TABLE IF EXISTS gdgrid_days", "CREATE TABLE gdgrid_days (ID INT PRIMARY KEY, D DATE)",
                         "INSERT INTO gdgrid_days VALUES (1, '1500-06-15'), (2, '0050-01-01'), (3, '2020-02-28'), "
                         "(4, '9999-12-30')"});
    Query->GetSQL()->SetText("SELECT ID, D FROM gdgrid_days ORDER BY ID");
    Query->Open();
    struct TCase {
        int Id;
        bool Shown;
        const char* Stored;   // after Up and Enter in the picker
    };
    for (const TCase& c : {TCase{1, true, "1500-06-16"}, TCase{2, false, "0050-01-01"}, TCase{3, true, "2020-02-29"},
                           TCase{4, true, "9999-12-31"}}) {
        SCOPED_TRACE(c.Id);
        ASSERT_TRUE(Query->Locate("ID", Variant(c.Id), {}));
        Grid->SetFocus();
        Grid->SetSelectedField(Query->FieldByName("D"));
        Grid->ShowDatePicker();
        TGdDateTimePicker* picker = Grid->GetDatePicker();
        EXPECT_EQ(picker && picker->GetVisible(), c.Shown);
        if (c.Shown) {
            PressKey(picker, VK_UP);
            PressKey(picker, VK_RETURN, Qt::NoModifier, "\r");
        }
        if (Query->GetState() != dsBrowse) Query->Post();
        EXPECT_EQ(ColumnOf(*Connection, "SELECT CAST(D AS CHAR) FROM gdgrid_days WHERE ID = " + std::to_string(c.Id)).at(0),
                  c.Stored);
    }
}

// The date picker over a DATETIME(6) cell moves its day and keeps the
// time's microseconds: the post stored them cut to the millisecond.
TEST_F(GdGridServer, TheDatePickerKeepsTheMicrosecondsOfItsCell) {
    RunSQL(*Connection, {"DROP TABLE IF EXISTS gdgrid_moments",
                         "CREATE TABLE gdgrid_moments (ID INT PRIMARY KEY, T DATETIME(6))",
                         "INSERT INTO gdgrid_moments VALUES (1, '2020-02-28 10:00:00.123456')"});
    Query->GetSQL()->SetText("SELECT ID, T FROM gdgrid_moments");
    Query->Open();
    Grid->SetFocus();
    Grid->SetSelectedField(Query->FieldByName("T"));
    Grid->ShowDatePicker();
    TGdDateTimePicker* picker = Grid->GetDatePicker();
    ASSERT_TRUE(picker && picker->GetVisible());
    PressKey(picker, VK_UP);
    PressKey(picker, VK_RETURN, Qt::NoModifier, "\r");
    if (Query->GetState() != dsBrowse) Query->Post();
    EXPECT_EQ(ColumnOf(*Connection, "SELECT CAST(T AS CHAR) FROM gdgrid_moments").at(0), "2020-02-29 10:00:00.123456");
}

// A lookup combo shown in a grid's cell for its key column stores the key
// chosen as the lookup row holds it: doubles past fifteen digits and moments
// a millisecond apart were written as their text, the neighbour shown alike
// or a key of no row; an empty text as a null.
TEST_F(GdGridServer, ALookupComboInACellStoresTheChosenKeyWhole) {
    struct TKind {
        const char* Type;
        std::vector<const char*> Keys;
    };
    const TKind kinds[] = {
        {"DOUBLE", {"0.3", "0.30000000000000004", "0.30000000000000009"}},
        {"DATETIME(3)", {"'2020-01-01 10:00:00.001'", "'2020-01-01 10:00:00.002'", "'9999-12-31 23:59:59.999'"}},
        {"VARCHAR(8)", {"'a'", "''", "'b'"}},
    };
    auto* keys = new TDsQuery(Form);
    keys->SetConnection(Connection.get());
    keys->GetSQL()->SetText("SELECT * FROM gdgrid_keys ORDER BY ID");
    auto* keySource = new TDataSource(Form);
    keySource->SetDataSet(keys);
    auto* combo = new TXcDBLookupCombo(Form);
    combo->SetName("KeyCombo");
    combo->SetParent(Form);
    combo->SetVisible(false);
    combo->SetLookupSource(keySource);
    combo->SetLookupField("K");
    combo->SetLookupDisplay("NAME");
    combo->SetDataSource(Source);
    combo->SetDataField("K");
    auto* binding = Grid->GetControls()->Add();
    binding->ControlName = "KeyCombo";
    binding->FieldName = "K";
    for (const TKind& kind : kinds) {
        for (const std::string& sql : LookupKeyTablesSql("gdgrid_keys", "gdgrid_key_users", kind.Type, kind.Keys))
            RunSQL(*Connection, {sql.c_str()});
        Query->GetSQL()->SetText("SELECT ID, K FROM gdgrid_key_users");
        keys->Open();
        Query->Open();
        Grid->SetFocus();
        Grid->SetSelectedIndex(1);
        for (size_t i = 0; i < kind.Keys.size(); ++i) {
            const std::string row = std::to_string(i + 1);
            SCOPED_TRACE(std::string(kind.Type) + " row " + row);
            Grid->SetEditorMode(true);
            ASSERT_EQ(Grid->GetCellControl(), combo);
            PressKey(combo, VK_DOWN);
            EXPECT_EQ(combo->GetDisplayValue(), "k" + row);
            Grid->SetFocus();
            Application->ProcessMessages();
            if (Query->GetState() != dsBrowse) Query->Post();
            EXPECT_EQ(ColumnOf(*Connection, "SELECT e.ID FROM gdgrid_keys e JOIN gdgrid_key_users u ON u.K = e.K"),
                      std::vector<std::string>{row});
        }
        Query->Close();
        keys->Close();
    }
}

// A row holding zero dates ('0000-00-00', which read as null and show
// blank), in a table without a key, takes a letter typed into its name and
// the walk through its date cells: the dates stay zero dates, no NULL is
// written and no error is raised.
TEST_F(GdGridServer, ZeroDatesStayAsTheyWereWhenAnotherCellIsEdited) {
    RunSQL(*Connection, {"SET SESSION sql_mode = ''", "DROP TABLE IF EXISTS gdgrid_zero",
                         "CREATE TABLE gdgrid_zero (N VARCHAR(10), D DATE NOT NULL, DT DATETIME, T TIMESTAMP NULL)",
                         "INSERT INTO gdgrid_zero VALUES ('a', '0000-00-00', '0000-00-00 00:00:00', "
                         "'0000-00-00 00:00:00'), ('c', '2020-01-01', NULL, NULL)"});
    TGuiErrors errors;
    Query->GetSQL()->SetText("SELECT N, D, DT, T FROM gdgrid_zero ORDER BY N");
    Query->Open();
    EXPECT_TRUE(Query->FieldByName("D")->IsNull());
    Grid->SetOptions(Grid->GetOptions() + TDBGridOptions{dgAlwaysShowEditor});
    Grid->SetFocus();
    Grid->SetSelectedField(Query->FieldByName("N"));
    TypeText(Grid, "b");
    for (int i = 0; i < 3; ++i) PressKey(Grid, VK_TAB, Qt::NoModifier, "\t");
    Application->ProcessMessages();
    if (Query->GetState() != dsBrowse) Query->Post();
    EXPECT_EQ(ColumnOf(*Connection, "SELECT CONCAT_WS('|', N, CAST(D AS CHAR), COALESCE(CAST(DT AS CHAR), 'NULL'), "
                                    "COALESCE(CAST(T AS CHAR), 'NULL')) FROM gdgrid_zero ORDER BY N"),
              (std::vector<std::string>{"ab|0000-00-00|0000-00-00 00:00:00|0000-00-00 00:00:00", "c|2020-01-01|NULL|NULL"}));
    EXPECT_TRUE(errors.Messages.empty()) << errors.Messages.front();
}

// A date picked that the server refuses at the post (a duplicate of a
// unique column) reaches the user, and the grid has the focus again with
// the record still in edit holding the date picked: Escape there takes the
// date back. The focus stayed on the hidden picker, and the grid took no
// key until clicked.
TEST_F(GdGridServer, ADateTheServerRefusesLeavesTheFocusOnTheGrid) {
    RunSQL(*Connection, {"DROP TABLE IF EXISTS gdgrid_unique_days",
                         "CREATE TABLE gdgrid_unique_days (ID INT PRIMARY KEY, D DATE UNIQUE)",
                         "INSERT INTO gdgrid_unique_days VALUES (1, '2000-01-01'), (2, '2000-01-02')"});
    TGuiErrors errors;
    Query->GetSQL()->SetText("SELECT * FROM gdgrid_unique_days ORDER BY ID");
    Query->Open();
    Grid->SetFocus();
    Grid->SetSelectedField(Query->FieldByName("D"));
    Grid->ShowDatePicker();
    TGdDateTimePicker* picker = Grid->GetDatePicker();
    ASSERT_TRUE(picker && picker->GetVisible());
    PressKey(picker, VK_UP);
    PressKey(picker, VK_RETURN, Qt::NoModifier, "\r");
    Application->ProcessMessages();
    ASSERT_EQ(errors.Messages.size(), 1u);
    EXPECT_NE(errors.Messages[0].find("Duplicate entry"), std::string::npos) << errors.Messages[0];
    EXPECT_FALSE(picker->GetVisible());
    EXPECT_TRUE(Grid->Focused());
    EXPECT_EQ(Query->GetState(), dsEdit);
    EXPECT_EQ(Query->FieldByName("D")->GetText(), "02/01/2000");
    PressKey(Grid, VK_ESCAPE, Qt::NoModifier, QString(QChar(27)));
    EXPECT_EQ(Query->GetState(), dsBrowse);
    EXPECT_EQ(Query->FieldByName("D")->GetText(), "01/01/2000");
}

// Leaving the date picker (a click on another cell) undoes a date changed
// in it without Enter, and nothing else: a name typed into the row before
// the picker opened stays and is stored. The picker cancelled the whole
// record, and the name typed was lost without a word.
TEST_F(GdGridServer, LeavingTheDatePickerKeepsWhatWasTypedInTheRow) {
    RunSQL(*Connection, {"DROP TABLE IF EXISTS gdgrid_picked",
                         "CREATE TABLE gdgrid_picked (ID INT PRIMARY KEY, N VARCHAR(10), D DATE)",
                         "INSERT INTO gdgrid_picked VALUES (1, 'a', '2000-01-01')"});
    TGuiErrors errors;
    Query->GetSQL()->SetText("SELECT * FROM gdgrid_picked ORDER BY ID");
    Query->Open();
    for (int i = 0; i < Grid->GetColumns()->GetCount(); ++i) Grid->GetColumns()->GetItem(i)->SetWidth(80);
    const auto clickCell = [&](const char* column) {
        Grid->SetFocus();
        const int col = Query->FieldByName(column)->GetIndex() + 1;   // after the indicator
        const TRect cell = Grid->CellRect(col, Grid->GetRow());
        Click(Grid, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
        Application->ProcessMessages();
    };
    const auto stored = [&] { return ColumnOf(*Connection, "SELECT CONCAT(N, ' ', D) FROM gdgrid_picked").at(0); };
    // A date changed in the picker, then a click away: the date goes back.
    clickCell("D");
    clickCell("D");
    TGdDateTimePicker* picker = Grid->GetDatePicker();
    ASSERT_TRUE(picker && picker->GetVisible());
    PressKey(picker, VK_UP);
    EXPECT_EQ(Query->FieldByName("D")->GetText(), "02/01/2000");
    clickCell("N");
    EXPECT_FALSE(picker->GetVisible());
    EXPECT_EQ(Query->GetState(), dsBrowse);
    EXPECT_EQ(Query->FieldByName("D")->GetText(), "01/01/2000");
    // A name typed, the picker opened on the same row, then a click away.
    Grid->SetSelectedField(Query->FieldByName("N"));
    TypeText(Grid, "X");
    PressKey(Grid, VK_TAB, Qt::NoModifier, "\t");
    ASSERT_EQ(Grid->GetSelectedField(), Query->FieldByName("D"));
    clickCell("D");
    clickCell("D");
    ASSERT_TRUE(picker->GetVisible());
    clickCell("N");
    EXPECT_FALSE(picker->GetVisible());
    EXPECT_EQ(Query->FieldByName("N")->GetText(), "X");
    if (Query->GetState() != dsBrowse) Query->Post();
    EXPECT_EQ(stored(), "X 2000-01-01");
    EXPECT_TRUE(errors.Messages.empty()) << errors.Messages.front();
}
