// The data grid and a data-aware edit over a query on the private MariaDB
// server. The table of these tests is dbctl_rows.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include <QClipboard>
#include <QGuiApplication>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/mysql/DsDbcMySql.h"
#include "gui/DBCtrls.h"
#include "gui/DBGrids.h"
#include "gui/GuiTest.h"
#include "gui/RichEdit.h"
#include "rtl/SysUtils.h"
#include "support/LookupKeyTables.h"
#include "support/TestServer.h"

using namespace guitest;

namespace {

constexpr int RowCount = 1000;

// The bytes of a text in capital hexadecimal digits, as HEX() gives them.
std::string HexOf(const std::string& bytes) {
    std::string hex;
    for (unsigned char b : bytes) hex += Format("%.2X", static_cast<int>(b));
    return hex;
}


class DBGridServer : public ::testing::Test {
protected:
    static void CreateTable(TDsConnection* connection) {
        static bool created = false;
        if (created) return;
        TDsQuery query(nullptr);
        query.SetConnection(connection);
        for (const char* sql :
             {"DROP TABLE IF EXISTS dbctl_rows", "SET max_recursive_iterations = 100000",
              "CREATE TABLE dbctl_rows (ID INT PRIMARY KEY, NAME VARCHAR(40))",
              "INSERT INTO dbctl_rows (ID, NAME) WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL "
              "SELECT n + 1 FROM seq WHERE n < 1000) SELECT n, CONCAT('aluno ', n) FROM seq"}) {
            query.GetSQL()->SetText(sql);
            query.ExecuteSQL();
        }
        created = true;
    }

    void SetUp() override {
        RegisterMySqlDriver();
        Application->Initialize();
        Form = new TForm(nullptr);
        Form->SetBounds(10, 10, 420, 320);
        const TestServerInfo& server = TestServer();
        Connection = new TDsConnection(Form);
        Connection->SetProtocol("mysql-4.1");
        Connection->SetHostName(server.Host);
        Connection->SetPort(server.Port);
        Connection->SetDatabase(server.Database);
        Connection->SetUser(server.User);
        Connection->SetPassword(server.Password);
        CreateTable(Connection);
        Query = new TDsQuery(Form);
        Query->SetConnection(Connection);
        Query->GetSQL()->SetText("SELECT ID, NAME FROM dbctl_rows ORDER BY ID");
        Source = new TDataSource(Form);
        Source->SetDataSet(Query);
        Grid = new TDBGrid(Form);
        Grid->SetParent(Form);
        Grid->SetBounds(8, 40, 400, 260);
        Grid->SetDataSource(Source);
        Name = new TDBEdit(Form);
        Name->SetParent(Form);
        Name->SetBounds(8, 8, 200, 21);
        Name->SetDataSource(Source);
        Name->SetDataField("NAME");
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        delete Form;
        Application->ProcessMessages();
    }
    int Id() const { return Query->FieldByName("ID")->GetAsInteger(); }
    // Runs each statement on a query of its own.
    void Execute(std::initializer_list<const char*> statements) const {
        TDsQuery query(nullptr);
        query.SetConnection(Connection);
        for (const char* sql : statements) {
            query.GetSQL()->SetText(sql);
            query.ExecuteSQL();
        }
    }
    // HEX() of a column of the row of a table with ID id: the bytes the
    // server holds.
    std::string StoredHex(const std::string& table, const std::string& column, int id = 1) const {
        return Stored(table, "HEX(" + column + ")", id);
    }
    // An expression over the row of a table with ID id, as the server
    // gives it.
    std::string Stored(const std::string& table, const std::string& expression, int id = 1) const {
        TDsQuery query(nullptr);
        query.SetConnection(Connection);
        query.GetSQL()->SetText("SELECT " + expression + " AS H FROM " + table + " WHERE ID = " + std::to_string(id));
        query.Open();
        return query.FieldByName("H")->GetAsString();
    }

    // The grid's editor over field's cell (inGrid), or the edit Name shown
    // over field, focused.
    TCustomEdit* FocusEditorOf(bool inGrid, TField* field) {
        if (!inGrid) {
            Name->SetDataField(field->GetFieldName());
            Name->SetFocus();
            return Name;
        }
        Grid->SetFocus();
        Grid->SetSelectedField(field);
        Grid->SetEditorMode(true);
        return Grid->GetInplaceEditor();
    }
    // Types text over the whole text of field's cell in the grid's editor
    // (inGrid) or of the edit Name shown over it, and leaves it for the
    // grid: the text goes to the field.
    void TypeOver(bool inGrid, TField* field, const std::string& text) {
        TCustomEdit* typed = FocusEditorOf(inGrid, field);
        ASSERT_NE(typed, nullptr);
        typed->SelectAll();
        TypeText(typed, text);
        if (inGrid) Grid->SetEditorMode(false);
        Grid->SetFocus();
    }

    // Keys typed into a memo or a rich edit over a column of a row of its
    // own.
    struct TMemoKeys {
        bool InRich;
        const char* Field;
        std::string Before;   // the column's bytes
        int At;               // where the keys go, in the control's characters (a line break is one)
        std::string Keys;     // "\r" is Enter, "\b" Backspace
        std::string After;    // the column's bytes afterwards
    };
    // Makes table (an INT key ID, then columns) with a row of each case's
    // bytes, shows it through a memo and a rich edit (Memo and Rich), types
    // each case's keys into its control over its row and checks HEX() of
    // what the server stored. Name shows nameField.
    void TypeIntoMemos(const std::string& table, const std::string& columns, const char* nameField,
                       const std::vector<TMemoKeys>& cases) {
        Execute({("DROP TABLE IF EXISTS " + table).c_str(),
                 ("CREATE TABLE " + table + " (ID INT PRIMARY KEY, " + columns + ") CHARACTER SET utf8mb4").c_str()});
        Memo = new TDBMemo(Form);
        Rich = new TDBRichEdit(Form);
        for (TDBMemo* control : {Memo, Rich}) {
            control->SetParent(Form);
            control->SetBounds(220, 8, 180, 30);
            control->SetDataSource(Source);
        }
        for (size_t i = 0; i < cases.size(); ++i)
            Execute({("INSERT INTO " + table + " (ID, " + cases[i].Field + ") VALUES (" + std::to_string(i + 1) +
                      ", 0x" + HexOf(cases[i].Before) + ")")
                         .c_str()});
        Query->GetSQL()->SetText("SELECT * FROM " + table + " ORDER BY ID");
        Name->SetDataField(nameField);
        Query->Open();
        for (size_t i = 0; i < cases.size(); ++i) {
            const TMemoKeys& c = cases[i];
            const int id = static_cast<int>(i + 1);
            SCOPED_TRACE(std::to_string(id) + " " + c.Field);
            ASSERT_TRUE(Query->Locate("ID", Variant(id), {}));
            TDBMemo* typed = c.InRich ? Rich : Memo;
            for (TDBMemo* control : {Memo, Rich}) control->SetDataField(control == typed ? c.Field : "");
            typed->SetFocus();
            typed->SetSelStart(c.At);
            TypeKeys(typed, c.Keys);
            Grid->SetFocus();
            if (Query->GetState() != dsBrowse) Query->Post();
            EXPECT_EQ(StoredHex(table, c.Field, id), HexOf(c.After));
        }
    }

    TForm* Form = nullptr;
    TDsConnection* Connection = nullptr;
    TDsQuery* Query = nullptr;
    TDataSource* Source = nullptr;
    TDBGrid* Grid = nullptr;
    TDBEdit* Name = nullptr;
    TDBMemo* Memo = nullptr;
    TDBMemo* Rich = nullptr;
};

TEST_F(DBGridServer, TheGridShowsTheQuerysRowsAndFollowsItsRecordNumber) {
    Query->Open();
    const int visible = Grid->GetVisibleRowCount();
    EXPECT_EQ(Grid->GetDataLink()->GetBufferCount(), visible);
    EXPECT_EQ(Grid->GetRowCount(), visible + 1);
    ASSERT_EQ(Grid->GetColumns()->GetCount(), 2);
    EXPECT_EQ(Grid->GetColumns()->GetItem(1)->GetTitle()->GetCaption(), "NAME");
    EXPECT_EQ(Name->GetText(), "aluno 1");

    Grid->SetFocus();
    PressKey(Grid, VK_NEXT);
    PressKey(Grid, VK_NEXT);
    EXPECT_EQ(Id(), 2 * visible + 1);
    EXPECT_EQ(Name->GetText(), "aluno " + std::to_string(2 * visible + 1));
    TScrollInfo info;
    Grid->GetScrollInfo(SB_VERT, info);
    EXPECT_EQ(info.nMax - static_cast<int>(info.nPage) + 1, RowCount);
    EXPECT_EQ(info.nPos, Id());

    // A click on a row makes its record current.
    const TRect cell = Grid->CellRect(2, 3);
    Click(Grid, cell.Left + 5, cell.Top + 5);
    EXPECT_EQ(Grid->GetDataLink()->GetActiveRecord(), 2);
    EXPECT_EQ(Query->FieldByName("NAME")->GetAsString(), "aluno " + std::to_string(Id()));

    const QImage image = SaveGrab(Form, "db-grid-server");
    EXPECT_FALSE(image.isNull());
}

TEST_F(DBGridServer, TypingInTheGridEditsTheRowAndMovingOnWritesItToTheServer) {
    Query->Open();
    Grid->SetFocus();
    const TRect cell = Grid->CellRect(2, 2);   // the record with ID 2
    Click(Grid, cell.Left + 5, cell.Top + 5);
    Click(Grid, cell.Left + 5, cell.Top + 5);
    TypeText(Grid, "Zeca");
    EXPECT_EQ(Query->GetState(), dsEdit);
    PressKey(Grid->GetInplaceEditor(), VK_DOWN);
    EXPECT_EQ(Query->GetState(), dsBrowse);
    EXPECT_EQ(Id(), 3);

    TDsQuery check(nullptr);
    check.SetConnection(Connection);
    check.GetSQL()->SetText("SELECT NAME FROM dbctl_rows WHERE ID = 2");
    check.Open();
    EXPECT_EQ(check.FieldByName("NAME")->GetAsString(), "Zeca");
    check.Close();
    check.GetSQL()->SetText("UPDATE dbctl_rows SET NAME = 'aluno 2' WHERE ID = 2");
    check.ExecuteSQL();
}

// A VARCHAR(5) of a utf8mb4 table holds five characters of any plane: the
// data-aware edit and the grid's editor take five characters beyond the
// 16-bit range, typed as keys, refuse a sixth, and the server stores
// exactly the characters typed.
TEST_F(DBGridServer, FiveCharactersBeyondSixteenBitsFillAVarcharOfFive) {
    const std::string smile = "\xF0\x9F\x98\x80";   // U+1F600
    const std::string clef = "\xF0\x9D\x84\x9E";    // U+1D11E
    TDsQuery setup(nullptr);
    setup.SetConnection(Connection);
    for (const char* sql : {"DROP TABLE IF EXISTS dbctl_wide",
                            "CREATE TABLE dbctl_wide (ID INT PRIMARY KEY, NAME VARCHAR(5)) CHARACTER SET utf8mb4",
                            "INSERT INTO dbctl_wide VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd')"}) {
        setup.GetSQL()->SetText(sql);
        setup.ExecuteSQL();
    }
    Query->GetSQL()->SetText("SELECT ID, NAME FROM dbctl_wide ORDER BY ID");
    Query->Open();
    ASSERT_EQ(Query->FieldByName("NAME")->GetSize(), 5);
    struct TCase {
        bool InGrid;
        std::string Typed, Stored;
    };
    const TCase cases[] = {
        {false, smile + smile + smile + smile + smile + smile, smile + smile + smile + smile + smile},
        {false, "a" + smile + "\xC3\xA7" + clef + "\xE2\x82\xAC" + smile,
         "a" + smile + "\xC3\xA7" + clef + "\xE2\x82\xAC"},
        {true, smile + smile + smile + smile + smile + smile, smile + smile + smile + smile + smile},
        {true, clef + "abcd" + smile, clef + "abcd"},
    };
    int id = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(id + 1));
        ASSERT_TRUE(Query->Locate("ID", Variant(++id), {}));
        if (c.InGrid) {
            Grid->SetFocus();
            Grid->SetSelectedIndex(1);
            TypeText(Grid, c.Typed);
            ASSERT_NE(Grid->GetInplaceEditor(), nullptr);
            EXPECT_EQ(Grid->GetInplaceEditor()->GetText(), c.Stored);
        } else {
            Name->SetFocus();
            Name->SelectAll();
            TypeText(Name, c.Typed);
            EXPECT_EQ(Name->GetText(), c.Stored);
            Grid->SetFocus();
        }
        Grid->GetDataLink()->UpdateRecord();
        if (Query->GetState() != dsBrowse) Query->Post();
        setup.GetSQL()->SetText("SELECT HEX(NAME) AS H FROM dbctl_wide WHERE ID = " + std::to_string(id));
        setup.Open();
        std::string hex;
        for (unsigned char b : c.Stored) hex += Format("%.2X", static_cast<int>(b));
        EXPECT_EQ(setup.FieldByName("H")->GetAsString(), hex);
        setup.Close();
    }
}

// A decimal of more digits than a double keeps shows every digit, in the
// field's texts, in a data-aware edit and in a grid cell; one of 15 digits
// or fewer shows as it always did. The cell is written as the same text in
// a string column is.
TEST_F(DBGridServer, DecimalsOfManyDigitsShowEveryDigit) {
    struct TCase {
        const char* Column;
        const char* Literal;
        const char* Shown;   // "." for the decimal separator
    };
    const TCase cases[] = {
        {"A", "12345678901234567890.12", "12345678901234567890.12"},
        {"A", "-98765432109876543.21", "-98765432109876543.21"},
        {"A", "123456789012345.67", "123456789012345.67"},
        {"A", "1234567890123.45", "1234567890123.45"},
        {"A", "10000000000000000000.00", "1E19"},
        {"A", "2.50", "2.5"},
        {"B", "12345678901234567890.0123456789", "12345678901234567890.0123456789"},
        {"B", "1234567890.1234567891", "1234567890.1234567891"},
        {"B", "0.0000000001", "1E-10"},
        {"C", "9223372036854775807", "9223372036854775807"},
        {"C", "18446744073709551615", "18446744073709551615"},
        {"C", "9007199254740993", "9007199254740993"},
        {"C", "123456789012345", "123456789012345"},
    };
    const char separator = FormatSettings().DecimalSeparator;
    const auto shown = [&](std::string text) {
        for (char& c : text)
            if (c == '.') c = separator;
        return text;
    };
    TDsQuery setup(nullptr);
    setup.SetConnection(Connection);
    setup.GetSQL()->SetText("DROP TABLE IF EXISTS dbctl_decimals");
    setup.ExecuteSQL();
    setup.GetSQL()->SetText("CREATE TABLE dbctl_decimals (ID INT PRIMARY KEY, A DECIMAL(65,2), "
                            "B DECIMAL(30,10), C BIGINT UNSIGNED, S VARCHAR(60))");
    setup.ExecuteSQL();
    setup.GetSQL()->SetText("INSERT INTO dbctl_decimals (ID, S) VALUES (0, '')");
    setup.ExecuteSQL();
    int id = 0;
    for (const TCase& c : cases) {
        setup.GetSQL()->SetText("INSERT INTO dbctl_decimals (ID, " + std::string(c.Column) + ", S) VALUES (" +
                                std::to_string(++id) + ", " + c.Literal + ", '" + shown(c.Shown) + "')");
        setup.ExecuteSQL();
    }
    Grid->SetBounds(8, 40, 400, 80);
    id = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Column) + " " + c.Literal);
        // The row is shown below an empty one, away from the current row's
        // selected cell.
        Query->Close();
        Query->GetSQL()->SetText("SELECT " + std::string(c.Column) + ", S FROM dbctl_decimals WHERE ID IN (0, " +
                                 std::to_string(++id) + ") ORDER BY ID");
        Name->SetDataField(c.Column);
        Query->Open();
        ASSERT_EQ(Grid->GetColumns()->GetCount(), 2);
        for (int i = 0; i < 2; ++i) {
            Grid->GetColumns()->GetItem(i)->SetWidth(190);
            Grid->GetColumns()->GetItem(i)->SetAlignment(taLeftJustify);
        }
        const QImage image = Grid->GrabImage();
        const TRect number = Grid->CellRect(Grid->DataToRawColumn(0), 2);
        const TRect text = Grid->CellRect(Grid->DataToRawColumn(1), 2);
        // The texts' width, short of the grid's right edge.
        const int width = 170;
        EXPECT_TRUE(image.copy(number.Left + 2, number.Top + 2, width, number.Height() - 4) ==
                    image.copy(text.Left + 2, text.Top + 2, width, text.Height() - 4));
        Query->Last();
        TField* field = Query->GetFields()->GetField(0);
        EXPECT_EQ(field->GetDisplayText(), shown(c.Shown));
        EXPECT_EQ(field->GetText(), shown(c.Shown));
        EXPECT_EQ(Name->GetText(), shown(c.Shown));
    }
}

// A decimal typed into a grid cell with more digits after the point than
// its column keeps is stored rounded by the server (with a note, in any SQL
// mode), and once posted the cell shows it as stored, not as typed; the
// row's other columns stay as they were.
TEST_F(DBGridServer, ADecimalBeyondItsColumnsScaleShowsAsStored) {
    Execute({"DROP TABLE IF EXISTS dbctl_scales",
             "CREATE TABLE dbctl_scales (ID INT PRIMARY KEY, W DECIMAL(65,30), P DECIMAL(5,2), F DOUBLE, N VARCHAR(10))",
             "INSERT INTO dbctl_scales VALUES (1, -99999999999999999999999999999999999.999999999999999999999999999999, "
             "-999.99, 0.1, 'x')"});
    struct TCase {
        const char* Column;
        const char* Typed;
        const char* Stored;   // the column afterwards, as the server gives it
        const char* Shown;    // the field's text afterwards
    };
    const TCase cases[] = {
        {"W", "0,0000000000000000000000000000001", "0.000000000000000000000000000000", "0"},
        {"W", "-1,0000000000000000000000000000005", "-1.000000000000000000000000000001",
         "-1,000000000000000000000000000001"},
        {"W", "0,000000000000000000000000000002", "0.000000000000000000000000000002", "2E-30"},
        {"P", "1,005", "1.01", "1,01"},
        {"P", "-0,001", "0.00", "0"},
        {"P", "12,5", "12.50", "12,5"},
    };
    const auto row = [&] { return Stored("dbctl_scales", "CONCAT_WS('|', W, P, HEX(F), HEX(N))"); };
    Query->GetSQL()->SetText("SELECT * FROM dbctl_scales");
    Name->SetDataField("N");
    Query->Open();
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Column) + " " + c.Typed);
        std::string expected = row();
        TField* field = Query->FieldByName(c.Column);
        Grid->SetFocus();
        Grid->SetSelectedField(field);
        Grid->SetEditorMode(true);
        Grid->GetInplaceEditor()->SelectAll();
        TypeText(Grid->GetInplaceEditor(), c.Typed);
        Grid->SetEditorMode(false);   // the cell's text goes to the field
        ASSERT_EQ(Query->GetState(), dsEdit);
        Query->Post();
        const size_t start = c.Column[0] == 'W' ? 0 : expected.find('|') + 1;
        expected.replace(start, expected.find('|', start) - start, c.Stored);
        EXPECT_EQ(row(), expected);
        EXPECT_EQ(field->GetText(), c.Shown);
    }
}

// A grid cell or a data-aware edit typed into and back again leaves its
// column as it was, though its text shows the value rounded: a time stamp
// without its microseconds, a double by fifteen digits (the largest one
// shows as a number beyond every double), a FLOAT by six. Writing that text
// back stored another value, or was refused.
TEST_F(DBGridServer, ATextTypedBackAgainLeavesItsColumnAsItWas) {
    Execute({"DROP TABLE IF EXISTS dbctl_rounded",
             "CREATE TABLE dbctl_rounded (ID INT PRIMARY KEY, TS DATETIME(6), F DOUBLE, R FLOAT, N VARCHAR(10))",
             "INSERT INTO dbctl_rounded VALUES (1, '9999-12-31 23:59:59.999999', 1.7976931348623157e308, "
             "3.4028234e38, 'x'), (2, '2020-02-29 10:00:00.123456', 0.1 + 0.2, -1.17549435e-38, 'y')"});
    const auto row = [&](int id) {
        return Stored("dbctl_rounded", "CONCAT_WS('|', TS, HEX(CAST(F AS BINARY)), F, R, N)", id);
    };
    Query->GetSQL()->SetText("SELECT * FROM dbctl_rounded ORDER BY ID");
    Name->SetDataField("N");
    Query->Open();
    for (const bool inGrid : {true, false}) {
        for (const int id : {1, 2}) {
            for (const char* column : {"TS", "F", "R"}) {
                SCOPED_TRACE(std::string(inGrid ? "grid " : "edit ") + column + " " + std::to_string(id));
                ASSERT_TRUE(Query->Locate("ID", Variant(id), {}));
                const std::string before = row(id);
                TCustomEdit* typed = FocusEditorOf(inGrid, Query->FieldByName(column));
                typed->SetSelStart(static_cast<int>(typed->GetText().size()));
                TypeKeys(typed, "1\b");
                EXPECT_EQ(Query->GetState(), dsEdit);
                if (inGrid) Grid->SetEditorMode(false);
                Grid->SetFocus();
                Query->Post();
                EXPECT_EQ(row(id), before);
            }
        }
    }
}

// One edit shown over one field after another, from a VARCHAR(5) on: each
// takes the limit of the field it shows, so values at the ends of their
// types are typed whole and reach the server exactly; a text field of
// fewer characters, reopened, limits the edit again.
TEST_F(DBGridServer, AnEditTakesTheLimitOfEachFieldItShows) {
    TDsQuery setup(nullptr);
    setup.SetConnection(Connection);
    for (const char* sql :
         {"DROP TABLE IF EXISTS dbctl_edges", "DROP TABLE IF EXISTS dbctl_narrow",
          "CREATE TABLE dbctl_edges (ID INT PRIMARY KEY, V VARCHAR(5), B BIGINT, U BIGINT UNSIGNED, "
          "D DECIMAL(65,30), DT DATE, TS DATETIME, W VARCHAR(40)) CHARACTER SET utf8mb4",
          "INSERT INTO dbctl_edges (ID, V) VALUES (1, 'abcde')",
          "CREATE TABLE dbctl_narrow (ID INT PRIMARY KEY, W VARCHAR(3))", "INSERT INTO dbctl_narrow VALUES (1, 'a')"}) {
        setup.GetSQL()->SetText(sql);
        setup.ExecuteSQL();
    }
    const auto stored = [&](const std::string& column, const char* table) {
        setup.GetSQL()->SetText("SELECT CAST(" + column + " AS CHAR) AS S FROM " + table);
        setup.Open();
        const std::string text = setup.FieldByName("S")->GetAsString();
        setup.Close();
        return text;
    };
    const auto type = [&](const std::string& text) {
        Name->SetFocus();
        Name->SelectAll();
        TypeText(Name, text);
        Grid->SetFocus();
        Query->Post();
    };
    Query->GetSQL()->SetText("SELECT * FROM dbctl_edges");
    Name->SetDataField("V");
    Query->Open();
    const std::string smile = "\xF0\x9F\x98\x80";
    struct TCase {
        const char* Field;
        std::string Typed, Stored;
    };
    const TCase cases[] = {
        {"V", smile + smile + smile + smile + smile + "x", smile + smile + smile + smile + smile},
        {"B", "9223372036854775807", "9223372036854775807"},
        {"B", "-9223372036854775808", "-9223372036854775808"},
        {"U", "18446744073709551615", "18446744073709551615"},
        {"D", "-99999999999999999999999999999999999,999999999999999999999999999999",
         "-99999999999999999999999999999999999.999999999999999999999999999999"},
        {"D", "0,000000000000000000000000000001", "0.000000000000000000000000000001"},
        {"DT", "31/12/9999", "9999-12-31"},
        {"DT", "01/01/0001", "0001-01-01"},
        {"TS", "31/12/9999 23:59:59", "9999-12-31 23:59:59"},
        {"W", std::string(40, 'w') + "x", std::string(40, 'w')},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " " + c.Typed);
        Name->SetDataField(c.Field);
        type(c.Typed);
        EXPECT_EQ(stored(c.Field, "dbctl_edges"), c.Stored);
    }
    Query->Close();
    Query->GetSQL()->SetText("SELECT * FROM dbctl_narrow");
    Query->Open();
    type("abcdef");
    EXPECT_EQ(Name->GetText(), "abc");
    EXPECT_EQ(stored("W", "dbctl_narrow"), "abc");
}

// A memo over a TINYTEXT, TEXT or MEDIUMTEXT column takes the bytes the
// column holds as its limit (an emoji is four of them in utf8mb4), so typed
// or pasted text past it is refused at the memo and what the memo shows is
// what a server that cuts long texts without a word stores; a LONGTEXT
// limits nothing. An edit over a VARBINARY takes its bytes as its limit.
TEST_F(DBGridServer, AMemoTakesTheBytesItsTextColumnHolds) {
    const std::string smile = "\xF0\x9F\x98\x80";   // U+1F600
    Execute({"SET SESSION sql_mode = ''", "DROP TABLE IF EXISTS dbctl_memos",
             "CREATE TABLE dbctl_memos (ID INT PRIMARY KEY, TT TINYTEXT, T TEXT, MT MEDIUMTEXT, "
             "LT LONGTEXT, VB VARBINARY(6)) CHARACTER SET utf8mb4",
             "INSERT INTO dbctl_memos (ID) VALUES (1)"});
    const auto stored = [&](const std::string& column) { return StoredHex("dbctl_memos", column); };
    auto* notes = new TDBMemo(Form);
    notes->SetParent(Form);
    notes->SetBounds(220, 8, 180, 30);
    notes->SetDataSource(Source);
    // Ctrl+V, as the user pastes.
    const auto paste = [&](const std::string& text) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
        PressKey(notes, 'V', Qt::ControlModifier, QString(QChar(22)));
    };
    Query->GetSQL()->SetText("SELECT * FROM dbctl_memos");
    notes->SetDataField("TT");
    Name->SetDataField("VB");
    Query->Open();
    struct TSize {
        const char* Field;
        int Size;
    };
    for (const TSize& c : {TSize{"TT", 255}, {"T", 65535}, {"MT", 16777215}, {"LT", 0}, {"VB", 6}})
        EXPECT_EQ(Query->FieldByName(c.Field)->GetSize(), c.Size) << c.Field;

    struct TCase {
        const char* Field;
        std::string Before;   // pasted first, whole
        std::string Typed;    // typed after it, key by key
        std::string Pasted;   // pasted last: refused whole when past the limit
        std::string Stored;
    };
    std::string smiles;
    for (int i = 0; i < 63; ++i) smiles += smile;
    const std::string text(65530, 'a');
    const TCase cases[] = {
        {"TT", smiles, "abcd", "", smiles + "abc"},
        {"TT", std::string(254, 'x'), smile + "y", "", std::string(254, 'x') + "y"},
        {"TT", std::string(250, 'x'), "", "\xC3\xA7\xC3\xA7\xC3\xA7", std::string(250, 'x')},
        {"TT", std::string(250, 'x'), "", "\xC3\xA7\xC3\xA7y", std::string(250, 'x') + "\xC3\xA7\xC3\xA7y"},
        {"T", text, smile + "bcdef", "", text + smile + "b"},
        {"T", text, "", smile + "bc", text},
        {"MT", text + text, smile, "", text + text + smile},
        {"LT", text + text, smile, "", text + text + smile},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " " + std::to_string(c.Before.size()));
        notes->SetDataField(c.Field);
        notes->SetFocus();
        notes->SelectAll();
        paste(c.Before);
        TypeText(notes, c.Typed);
        if (!c.Pasted.empty()) paste(c.Pasted);
        EXPECT_EQ(notes->GetText(), c.Stored);
        Grid->SetFocus();
        Query->Post();
        EXPECT_EQ(stored(c.Field), HexOf(c.Stored));
    }

    // The edit over the VARBINARY(6) takes six bytes of the text typed.
    Name->SetFocus();
    Name->SelectAll();
    TypeText(Name, "ab\xC3\xA7" + smile);
    EXPECT_EQ(Name->GetText(), "ab\xC3\xA7");
    TypeText(Name, "cde");
    EXPECT_EQ(Name->GetText(), "ab\xC3\xA7" "cd");
    Grid->SetFocus();
    Query->Post();
    EXPECT_EQ(stored("VB"), HexOf("ab\xC3\xA7" "cd"));
}

// A rich edit over a TEXT column writes its formatted text: pasting and
// typing stop where that text would take more bytes than the column holds
// (a paste that would pass it is refused whole; undoing still works), so
// the server stores exactly the formatted text the edit shows.
TEST_F(DBGridServer, ARichEditKeepsItsFormattedTextWithinItsColumn) {
    TDsQuery setup(nullptr);
    setup.SetConnection(Connection);
    for (const char* sql : {"SET SESSION sql_mode = ''", "DROP TABLE IF EXISTS dbctl_rich",
                            "CREATE TABLE dbctl_rich (ID INT PRIMARY KEY, T TEXT) CHARACTER SET utf8mb4",
                            "INSERT INTO dbctl_rich VALUES (1, '')"}) {
        setup.GetSQL()->SetText(sql);
        setup.ExecuteSQL();
    }
    auto* rich = new TDBRichEdit(Form);
    rich->SetParent(Form);
    rich->SetBounds(220, 8, 180, 30);
    rich->SetDataSource(Source);
    rich->SetDataField("T");
    Name->SetDataField("ID");
    Query->GetSQL()->SetText("SELECT * FROM dbctl_rich");
    Query->Open();
    rich->SetFocus();
    // Pastes text with Ctrl+V; whether it was taken.
    const auto paste = [&](const QString& text) {
        const std::string before = rich->GetText();
        QGuiApplication::clipboard()->setText(text);
        PressKey(rich, 'V', Qt::ControlModifier, QString(QChar(22)));
        return rich->GetText() != before;
    };
    const QString line = QString(79, QLatin1Char('a')) + QLatin1Char('\n');
    int lines = 0;
    for (const int size : {50, 1}) {
        while (lines < 2000 && paste(line.repeated(size))) lines += size;
    }
    EXPECT_GT(lines, 500);
    EXPECT_LT(lines, 2000);
    TypeText(rich, std::string(150, 'b'));
    const std::string typed = rich->GetText();
    EXPECT_LE(rich->GetRichText().size(), 65535u);
    EXPECT_GT(rich->GetRichText().size(), 65520u);
    EXPECT_FALSE(paste(QStringLiteral("xyz")));
    EXPECT_EQ(rich->GetText(), typed);
    // Undoing still takes back what was typed.
    PressKey(rich, 'Z', Qt::ControlModifier, QString(QChar(26)));
    EXPECT_LT(rich->GetText().size(), typed.size());
    const std::string formatted = rich->GetRichText();
    Grid->SetFocus();
    Query->Post();
    setup.GetSQL()->SetText("SELECT T FROM dbctl_rich WHERE ID = 1");
    setup.Open();
    EXPECT_TRUE(setup.FieldByName("T")->GetAsString() == formatted);
    setup.Close();
}

}   // namespace

// An edit over a VARBINARY, BINARY or BLOB column shows, focused, the bytes
// it holds where they are text (UTF-8 without control characters): keys
// typed at their end add to them, within the column's bytes. Bytes that are
// no such text (a zero byte, a byte of no character, a BINARY's padding)
// are shown as the field's kind and refuse every key and paste, so the
// server keeps each of them; out of focus the edit shows the kind. A memo
// does the same, a BLOB's lines (ending in CR LF, LF or CR, each written
// back as it was) taken as its text.
TEST_F(DBGridServer, AnEditOverBytesTypesAfterThemOrKeepsThem) {
    Execute({"SET SESSION sql_mode = ''", "DROP TABLE IF EXISTS dbctl_bytes",
             "CREATE TABLE dbctl_bytes (ID INT PRIMARY KEY, VB VARBINARY(8), B BINARY(4), BL BLOB)",
             "INSERT INTO dbctl_bytes (ID, VB, B, BL) VALUES (1, 'ab', NULL, NULL), (2, 0x00FF41, NULL, NULL), "
             "(3, 'abcdefg', NULL, NULL), (4, NULL, 'ab', NULL), (5, NULL, NULL, 0x6F6CC3A1), "
             "(6, NULL, NULL, 0xFFD8FFE0), (7, NULL, NULL, NULL), (8, 0x61096200, NULL, NULL), "
             "(9, 0x61C3, NULL, NULL), (10, NULL, NULL, REPEAT('a', 40000)), (11, 'cd', NULL, 0x6C310D0A6C32), "
             "(12, NULL, NULL, 0x610A62), (13, NULL, NULL, 0x610D620D0A63)"});
    auto* memo = new TDBMemo(Form);
    memo->SetParent(Form);
    memo->SetBounds(220, 8, 180, 30);
    memo->SetDataSource(Source);
    Query->GetSQL()->SetText("SELECT * FROM dbctl_bytes ORDER BY ID");
    Name->SetDataField("VB");
    memo->SetDataField("ID");
    Query->Open();
    struct TCase {
        bool InMemo;
        int Id;
        const char* Field;
        std::string Typed;
        std::string Shown;    // focused, after the keys and a paste of "zz"
        std::string Stored;   // HEX() of the column afterwards
    };
    const std::string many(40000, 'a');
    const TCase cases[] = {
        {false, 1, "VB", "xy", "abxyzz", HexOf("abxyzz")},
        {false, 2, "VB", "x", "(Bytes)", "00FF41"},
        {false, 3, "VB", "xy", "abcdefgx", HexOf("abcdefgx")},
        {false, 4, "B", "x", "(Bytes)", "61620000"},
        {false, 5, "BL", "!", "ol\xC3\xA1!zz", HexOf("ol\xC3\xA1!zz")},
        {false, 6, "BL", "x", "(Blob)", "FFD8FFE0"},
        {false, 7, "VB", "z\xC3\xA7", "z\xC3\xA7zz", HexOf("z\xC3\xA7zz")},
        {false, 8, "VB", "x", "(Bytes)", "61096200"},
        {false, 9, "VB", "x", "(Bytes)", "61C3"},
        {false, 10, "BL", "x", many + "xzz", HexOf(many + "xzz")},
        {true, 11, "VB", "x", "cdxzz", HexOf("cdxzz")},
        {true, 2, "VB", "x", "(Bytes)", "00FF41"},
        {true, 11, "BL", "x", "l1\r\nl2xzz", HexOf("l1\r\nl2xzz")},
        {true, 12, "BL", "x", "a\r\nbxzz", HexOf("a\nbxzz")},
        {true, 13, "BL", "x", "a\r\nb\r\ncxzz", HexOf("a\rb\r\ncxzz")},
        {true, 6, "BL", "x", "(Blob)", "FFD8FFE0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.InMemo ? "memo " : "edit ") + std::to_string(c.Id) + " " + c.Field);
        ASSERT_TRUE(Query->Locate("ID", Variant(c.Id), {}));
        TCustomEdit* control = Name;
        if (c.InMemo) {
            memo->SetDataField(c.Field);
            control = memo;
        } else {
            Name->SetDataField(c.Field);
            EXPECT_EQ(Name->GetText(),
                      std::string("(") + FieldTypeName(Query->FieldByName(c.Field)->GetDataType()) + ")");
        }
        control->SetFocus();
        if (c.InMemo)
            control->SetSelStart(static_cast<int>(control->GetText().size()));   // its lines are ASCII
        else
            PressKey(control, VK_END);
        TypeText(control, c.Typed);
        QGuiApplication::clipboard()->setText(QStringLiteral("zz"));
        PressKey(control, 'V', Qt::ControlModifier, QString(QChar(22)));
        EXPECT_TRUE(control->GetText() == c.Shown) << control->GetText().substr(0, 80);
        Grid->SetFocus();
        if (Query->GetState() != dsBrowse) Query->Post();
        const std::string hex = StoredHex("dbctl_bytes", c.Field, c.Id);
        EXPECT_TRUE(hex == c.Stored) << hex.substr(0, 80);
    }
}

// The grid's cell editor over a TINYTEXT, a TEXT or a VARBINARY (edited
// through text handlers of their fields, as the application's grids edit
// memos) takes the bytes the column holds as its limit, as the data-aware
// controls do, and a VARCHAR's characters after them: what the editor
// shows is what a server that cuts long values without a word stores.
TEST_F(DBGridServer, AGridCellTakesTheBytesItsColumnHolds) {
    const std::string smile = "\xF0\x9F\x98\x80";   // U+1F600
    Execute({"SET SESSION sql_mode = ''", "DROP TABLE IF EXISTS dbctl_cells",
             "CREATE TABLE dbctl_cells (ID INT PRIMARY KEY, TT TINYTEXT, T TEXT, VB VARBINARY(6), "
             "V VARCHAR(3)) CHARACTER SET utf8mb4",
             "INSERT INTO dbctl_cells (ID) VALUES (1)"});
    const auto stored = [&](const std::string& column) { return StoredHex("dbctl_cells", column); };
    Query->GetSQL()->SetText("SELECT * FROM dbctl_cells");
    Name->SetDataField("ID");
    Query->Open();
    for (const char* name : {"TT", "T", "VB"}) {
        TField* field = Query->FieldByName(name);
        field->OnGetText = [](TField* f, std::string& text, bool) { text = f->GetAsString(); };
        field->OnSetText = [](TField* f, const std::string& text) { f->SetAsString(text); };
    }
    struct TCase {
        const char* Field;
        std::string Pasted;   // pasted first, over the whole text
        std::string Typed;    // typed after it, key by key
        std::string Stored;
    };
    std::string smiles;
    for (int i = 0; i < 63; ++i) smiles += smile;
    const std::string text(65530, 'a');
    const TCase cases[] = {
        {"TT", smiles, "abcd", smiles + "abc"},
        {"T", text, smile + "bcdef", text + smile + "b"},
        {"VB", "ab", "\xC3\xA7" + smile + "cde", "ab\xC3\xA7" "cd"},
        {"V", "", smile + smile + smile + "x", smile + smile + smile},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Field);
        Grid->SetFocus();
        Grid->SetSelectedIndex(Query->FieldByName(c.Field)->GetIndex());
        TypeText(Grid, "q");
        TInplaceEdit* editor = Grid->GetInplaceEditor();
        ASSERT_NE(editor, nullptr);
        editor->SelectAll();
        if (!c.Pasted.empty()) {
            QGuiApplication::clipboard()->setText(QString::fromStdString(c.Pasted));
            PressKey(editor, 'V', Qt::ControlModifier, QString(QChar(22)));
        } else {
            PressKey(editor, VK_BACK, Qt::NoModifier, QString(QChar(8)));
        }
        TypeText(editor, c.Typed);
        EXPECT_TRUE(editor->GetText() == c.Stored) << editor->GetText().size();
        Grid->GetDataLink()->UpdateRecord();
        if (Query->GetState() != dsBrowse) Query->Post();
        EXPECT_TRUE(stored(c.Field) == HexOf(c.Stored)) << stored(c.Field).size();
    }

    // Bytes whose field gives no text of its own have their kind's name as
    // their text: a cell over them is not edited, so no key writes that
    // name over them.
    Query->FieldByName("VB")->OnGetText = nullptr;
    Grid->SetFocus();
    Grid->SetSelectedIndex(Query->FieldByName("VB")->GetIndex());
    PressKey(Grid, VK_F2);
    if (TInplaceEdit* editor = Grid->GetInplaceEditor()) {
        PressKey(editor, VK_END);
        TypeText(editor, "x");
    }
    EXPECT_EQ(Query->GetState(), dsBrowse);
    Grid->GetDataLink()->UpdateRecord();
    if (Query->GetState() != dsBrowse) Query->Post();
    EXPECT_EQ(stored("VB"), HexOf("ab\xC3\xA7" "cd"));
}

// A memo gives its lines out ending in CR LF. A text the user types into
// goes back with the line breaks it has: a word typed into a text of LF
// breaks (or of CR alone, or of both kinds) leaves every line the user did
// not touch byte for byte as it was, a new line takes the break the text
// has (CR LF where it has none yet), and a text typed into and back again,
// or not typed into at all, is not written. A rich edit over a VARCHAR
// writes its plain text the same way.
TEST_F(DBGridServer, AMemoKeepsTheLineBreaksItsTextHas) {
    TypeIntoMemos("dbctl_lines", "T TEXT, V VARCHAR(100), N INT", "N",
                  {
                      {false, "T", "um\ndois\ntr\xC3\xAAs", 3, "X", "um\nXdois\ntr\xC3\xAAs"},
                      {false, "T", "um\r\ndois\r\ntr\xC3\xAAs", 3, "X", "um\r\nXdois\r\ntr\xC3\xAAs"},
                      {false, "T", "um\ndois\n", 7, "\rtr\xC3\xAAs", "um\ndois\ntr\xC3\xAAs\n"},
                      {false, "T", "um\ndois", 1, "\r", "u\nm\ndois"},
                      {false, "T", "um", 2, "\rdois", "um\r\ndois"},
                      {false, "T", "um\r\ndois\ntr\xC3\xAAs\n", 4, "X", "um\r\ndXois\ntr\xC3\xAAs\n"},
                      {false, "T", "um\rdois\rtr\xC3\xAAs", 0, "X", "Xum\rdois\rtr\xC3\xAAs"},
                      {false, "T", "um\ndois\n", 0, "X\b", "um\ndois\n"},
                      {false, "V", "um\ndois", 7, "X", "um\ndoisX"},
                      {true, "V", "um\ndois", 0, "X", "Xum\ndois"},
                  });

    // A memo the user leaves untouched writes nothing while another column
    // of its record is typed into and posted.
    ASSERT_TRUE(Query->Locate("ID", Variant(1), {}));
    Memo->SetDataField("T");
    Rich->SetDataField("");
    Memo->SetFocus();
    Name->SetFocus();
    TypeText(Name, "7");
    Grid->SetFocus();
    Query->Post();
    EXPECT_EQ(StoredHex("dbctl_lines", "N", 1), "7");
    EXPECT_EQ(StoredHex("dbctl_lines", "T", 1), HexOf("um\nXdois\ntr\xC3\xAAs"));
}

// A memo shows a no-break space, a line separator and a paragraph
// separator of its text as a space and line breaks: a word typed into such
// a text keeps each of them where the user did not touch it (a line break
// typed beside a separator is one too), and the first key leaves the caret
// where the user put it. A rich edit over a VARCHAR writes its plain text
// the same way.
TEST_F(DBGridServer, AMemoKeepsTheSpacesAndSeparatorsItsTextHas) {
    const std::string nbsp = "\xC2\xA0", line = "\xE2\x80\xA8", paragraph = "\xE2\x80\xA9";
    const std::string three = "tr\xC3\xAAs";
    TypeIntoMemos("dbctl_marks", "T TEXT, V VARCHAR(100)", "ID",
                  {
                      {false, "T", "a" + nbsp + "b\ncd", 4, "X", "a" + nbsp + "b\nXcd"},
                      {false, "T", "um" + line + "dois" + paragraph + three, 3, "X",
                       "um" + line + "Xdois" + paragraph + three},
                      {false, "T", "um" + paragraph + "dois\n" + three, 8, "X", "um" + paragraph + "dois\nX" + three},
                      {false, "T", "um" + paragraph + "dois", 2, "\r", "um" + paragraph + paragraph + "dois"},
                      {false, "V", nbsp + "a" + line + "b", 2, "X", nbsp + "aX" + line + "b"},
                      {true, "V", "a" + nbsp + "b" + line + "c" + paragraph + "d", 6, "X",
                       "a" + nbsp + "b" + line + "c" + paragraph + "Xd"},
                  });
}

// A memo's limit counts its text as the memo writes it: a line break of a
// text of LF breaks is one byte (and one character), a line separator
// three bytes, so the text takes as many keys as the column holds, and
// never one more that the server would cut. A rich edit over a VARCHAR
// counts the same way.
TEST_F(DBGridServer, AMemoLimitCountsTheTextItWrites) {
    const std::string line = "\xE2\x80\xA8";
    std::string lines;
    for (int i = 0; i < 125; ++i) lines += "a\n";
    Execute({"SET SESSION sql_mode = ''"});
    TypeIntoMemos("dbctl_counts", "TT TINYTEXT, V VARCHAR(6)", "ID",
                  {
                      {false, "TT", lines, 250, "abcdef", lines + "abcde"},
                      {false, "TT", line + std::string(251, 'x'), 252, "yz", line + std::string(251, 'x') + "y"},
                      {false, "V", "a\nb\nc", 5, "def", "a\nb\ncd"},
                      {true, "V", "a\nb\nc", 5, "def", "a\nb\ncd"},
                  });
}

// A lookup combo box whose list field holds bytes lists them where they
// are text of one line, as a focused edit shows them; bytes that are no
// text (a zero byte, a byte of no character, a BINARY's padding) are listed
// as the field's kind.
TEST_F(DBGridServer, ALookupComboListsTheBytesOfItsListField) {
    Execute({"DROP TABLE IF EXISTS dbctl_kinds",
             "CREATE TABLE dbctl_kinds (ID INT PRIMARY KEY, VB VARBINARY(8), B BINARY(4))",
             "INSERT INTO dbctl_kinds VALUES (1, 'ab', 'abcd'), (2, 0x00FF41, 'ab'), (3, 0x6F6CC3A1, 0x6F6CC3A1), "
             "(4, 0x61C3, 0x0A0A0A0A)",
             "DROP TABLE IF EXISTS dbctl_kind_users", "CREATE TABLE dbctl_kind_users (ID INT PRIMARY KEY, KIND INT)",
             "INSERT INTO dbctl_kind_users VALUES (1, 3)"});
    auto* kinds = new TDsQuery(Form);
    kinds->SetConnection(Connection);
    kinds->GetSQL()->SetText("SELECT * FROM dbctl_kinds ORDER BY ID");
    auto* kindSource = new TDataSource(Form);
    kindSource->SetDataSet(kinds);
    auto* combo = new TDBLookupComboBox(Form);
    combo->SetParent(Form);
    combo->SetBounds(220, 8, 180, 24);
    combo->SetDataSource(Source);
    combo->SetDataField("KIND");
    combo->SetListSource(kindSource);
    combo->SetKeyField("ID");
    Query->GetSQL()->SetText("SELECT * FROM dbctl_kind_users");
    Name->SetDataField("ID");
    kinds->Open();
    Query->Open();
    struct TCase {
        const char* ListField;
        std::vector<std::string> Items;
        std::string Shown;   // for the key 3
    };
    const TCase cases[] = {
        {"VB", {"ab", "(Bytes)", "ol\xC3\xA1", "(Bytes)"}, "ol\xC3\xA1"},
        {"B", {"abcd", "(Bytes)", "ol\xC3\xA1", "(Bytes)"}, "ol\xC3\xA1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ListField);
        combo->SetListField(c.ListField);
        std::vector<std::string> items;
        for (int i = 0; i < combo->GetItems()->GetCount(); ++i) items.push_back(combo->GetItems()->Get(i));
        EXPECT_EQ(items, c.Items);
        EXPECT_EQ(combo->GetDisplayText(), c.Shown);
    }
}

// A text holding a zero byte shows up to it in an edit, a memo or a grid
// cell, which keep it as it is: keys and pastes change nothing, and the
// bytes after the zero stay stored. Typing after the shown part wrote the
// text cut at the zero byte, its rest lost unseen. Another row's text of no
// zero byte is still typed after.
TEST_F(DBGridServer, ATextHoldingAZeroByteIsKeptAsItIs) {
    Execute({"DROP TABLE IF EXISTS dbctl_zero",
             "CREATE TABLE dbctl_zero (ID INT PRIMARY KEY, V VARCHAR(10), M TEXT) CHARACTER SET utf8mb4",
             "INSERT INTO dbctl_zero VALUES (1, 0x610062, 0x6D006E), (2, 'ab', 'mn'), (3, 'cd', NULL)"});
    auto* memo = new TDBMemo(Form);
    memo->SetParent(Form);
    memo->SetBounds(220, 8, 180, 30);
    memo->SetDataSource(Source);
    memo->SetDataField("ID");
    Query->GetSQL()->SetText("SELECT * FROM dbctl_zero ORDER BY ID");
    Name->SetDataField("ID");
    Query->Open();
    enum TWay { InEdit, InMemo, InCell };
    struct TCase {
        TWay Way;
        int Id;
        const char* Field;
        std::string Stored;   // HEX() of the column afterwards
    };
    const TCase cases[] = {
        {InEdit, 1, "V", "610062"},        {InEdit, 1, "M", "6D006E"}, {InMemo, 1, "V", "610062"},
        {InMemo, 1, "M", "6D006E"},        {InCell, 1, "V", "610062"}, {InEdit, 2, "V", HexOf("abxzz")},
        {InMemo, 2, "M", HexOf("mnxzz")}, {InCell, 3, "V", HexOf("cdxzz")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Way) + " " + std::to_string(c.Id) + " " + c.Field);
        ASSERT_TRUE(Query->Locate("ID", Variant(c.Id), {}));
        TCustomEdit* control = Name;
        if (c.Way == InCell) {
            Grid->SetFocus();
            Grid->SetSelectedField(Query->FieldByName(c.Field));
            Grid->SetEditorMode(true);
            control = Grid->GetInplaceEditor();
        } else if (c.Way == InMemo) {
            memo->SetDataField(c.Field);
            control = memo;
        } else {
            Name->SetDataField(c.Field);
        }
        control->SetFocus();
        control->SetSelStart(static_cast<int>(control->GetText().size()));
        TypeText(control, "x");
        QGuiApplication::clipboard()->setText(QStringLiteral("zz"));
        PressKey(control, 'V', Qt::ControlModifier, QString(QChar(22)));
        if (c.Id == 1) EXPECT_EQ(Query->GetState(), dsBrowse);
        if (c.Way == InCell) Grid->SetEditorMode(false);
        Grid->SetFocus();
        if (Query->GetState() != dsBrowse) Query->Post();
        EXPECT_EQ(StoredHex("dbctl_zero", c.Field, c.Id), c.Stored);
    }
}

// A lookup combo box stores the key of the item chosen as the list row
// holds it, keys shown alike (doubles past fifteen digits, moments a
// millisecond apart) and keys at the edges of their kinds alike.
TEST_F(DBGridServer, ALookupComboStoresTheChosenKeyWhole) {
    struct TKind {
        const char* Type;
        std::vector<const char*> Keys;
    };
    const TKind kinds[] = {
        {"DOUBLE", {"0.3", "0.30000000000000004", "-1.7976931348623157e308"}},
        {"DATETIME(6)", {"'2020-01-01 10:00:00.001'", "'2020-01-01 10:00:00.002'", "'9999-12-31 23:59:59.999'"}},
        {"DECIMAL(65,30)", {"1.000000000000000000000000000001", "1.000000000000000000000000000002"}},
        {"BIGINT", {"-9223372036854775808", "9223372036854775807"}},
        {"DATE", {"'0001-01-01'", "'9999-12-31'"}},
        {"VARCHAR(8) CHARACTER SET utf8mb4", {"'\xF0\x9F\x98\x80'", "'a\xF0\x9F\x98\x80'"}},
    };
    for (const TKind& kind : kinds) {
        for (const std::string& sql : LookupKeyTablesSql("dbctl_edge_keys", "dbctl_edge_users", kind.Type, kind.Keys))
            Execute({sql.c_str()});
        auto* keys = new TDsQuery(Form);
        keys->SetConnection(Connection);
        keys->GetSQL()->SetText("SELECT * FROM dbctl_edge_keys ORDER BY ID");
        auto* keySource = new TDataSource(Form);
        keySource->SetDataSet(keys);
        auto* combo = new TDBLookupComboBox(Form);
        combo->SetParent(Form);
        combo->SetBounds(220, 8, 180, 24);
        combo->SetDataSource(Source);
        combo->SetDataField("K");
        combo->SetListSource(keySource);
        combo->SetKeyField("K");
        combo->SetListField("NAME");
        Query->GetSQL()->SetText("SELECT * FROM dbctl_edge_users");
        Name->SetDataField("ID");
        keys->Open();
        Query->Open();
        combo->SetFocus();
        for (size_t i = 0; i < kind.Keys.size(); ++i) {
            const std::string row = std::to_string(i + 1);
            SCOPED_TRACE(std::string(kind.Type) + " row " + row);
            PressKey(combo, VK_DOWN);
            EXPECT_EQ(combo->GetDisplayText(), "k" + row);
            if (Query->GetState() != dsBrowse) Query->Post();
            EXPECT_EQ(Stored("dbctl_edge_users",
                             "(SELECT GROUP_CONCAT(e.ID) FROM dbctl_edge_keys e WHERE e.K = dbctl_edge_users.K)"),
                      row);
            EXPECT_EQ(combo->GetDisplayText(), "k" + row);
        }
        Query->Close();
        delete combo;
        delete keySource;
        delete keys;
    }
}

// A whole number typed with the thousands separator, into a data-aware edit
// or a grid cell over an integer column of each width, is stored as the
// number it groups: "1.000" was refused. A "." anywhere but between groups
// of three digits is still refused, and the row keeps its value.
TEST_F(DBGridServer, AWholeNumberTypedInThousandsIsStoredAsThatNumber) {
    Execute({"DROP TABLE IF EXISTS dbctl_whole",
             "CREATE TABLE dbctl_whole (ID INT PRIMARY KEY, S SMALLINT, I INT, B BIGINT, W SMALLINT UNSIGNED)",
             "INSERT INTO dbctl_whole VALUES (1, 7, 7, 7, 7)"});
    Query->GetSQL()->SetText("SELECT * FROM dbctl_whole");
    Name->SetDataField("S");
    Query->Open();
    struct TCase {
        bool InGrid;
        const char* Column;
        const char* Typed;
        const char* Stored;
    };
    const TCase cases[] = {
        {false, "S", "1.000", "1000"},
        {true, "S", "-32.768", "-32768"},
        {false, "I", "1.234.567", "1234567"},
        {true, "I", "-2.147.483.648", "-2147483648"},
        {false, "B", "-9.223.372.036.854.775.808", "-9223372036854775808"},
        {true, "B", "9.223.372.036.854.775.807", "9223372036854775807"},
        {false, "W", "65.535", "65535"},
        {true, "W", "1.000", "1000"},
        {false, "I", "12", "12"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.InGrid ? "grid " : "edit ") + c.Column + " " + c.Typed);
        TField* field = Query->FieldByName(c.Column);
        TypeOver(c.InGrid, field, c.Typed);
        if (Query->GetState() != dsBrowse) Query->Post();
        EXPECT_EQ(Stored("dbctl_whole", std::string("CAST(") + c.Column + " AS CHAR)"), c.Stored);
        EXPECT_EQ(field->GetAsString(), c.Stored);
    }
    Name->SetDataField("I");
    for (const char* typed : {"1.2", "1.0000", "1.000,5"}) {
        SCOPED_TRACE(typed);
        Name->SetFocus();
        Name->SelectAll();
        TypeText(Name, typed);
        EXPECT_THROW(Query->Post(), EConvertError);
        Query->Cancel();
        EXPECT_EQ(Stored("dbctl_whole", "CAST(I AS CHAR)"), "12");
    }
}

// A grid column's pick list offers items past its column's length: such an
// item chosen is refused whole, as a paste of it is, and the cell keeps
// its text. It showed whole in the editor and was stored cut to the
// column's characters. An item within them is taken and stored whole.
TEST_F(DBGridServer, APickListItemPastItsColumnIsRefused) {
    const std::string smile = "\xF0\x9F\x98\x80";
    const std::string five = smile + smile + smile + smile + smile;
    Execute({"DROP TABLE IF EXISTS dbctl_picked",
             "CREATE TABLE dbctl_picked (ID INT PRIMARY KEY, V VARCHAR(5)) CHARACTER SET utf8mb4",
             "INSERT INTO dbctl_picked VALUES (1, 'x')"});
    Query->GetSQL()->SetText("SELECT * FROM dbctl_picked");
    Name->SetDataField("ID");
    TColumn* column = Grid->GetColumns()->Add();
    column->SetFieldName("V");
    for (const std::string& item : {five + smile, std::string("abcdef"), five}) column->GetPickList()->Add(item);
    Query->Open();
    struct TCase {
        int Item;            // from 0, in the list
        std::string Shown;   // in the editor after the choice, and stored
    };
    for (const TCase& c : {TCase{0, "x"}, TCase{1, "x"}, TCase{2, five}}) {
        SCOPED_TRACE(c.Item);
        Grid->SetFocus();
        Grid->SetSelectedIndex(0);
        Grid->SetEditorMode(true);
        TCustomEdit* editor = Grid->GetInplaceEditor();
        ASSERT_NE(editor, nullptr);
        PressKey(editor, VK_DOWN, Qt::AltModifier);
        for (int i = 0; i <= c.Item; ++i) PressKey(editor, VK_DOWN);
        PressKey(editor, VK_RETURN);
        EXPECT_EQ(Grid->GetInplaceEditor()->GetText(), c.Shown);
        Grid->SetEditorMode(false);
        if (Query->GetState() != dsBrowse) Query->Post();
        EXPECT_EQ(StoredHex("dbctl_picked", "V"), HexOf(c.Shown));
    }
}

// A number with a fraction typed into an unsigned BIGINT, which the server
// rounds to a whole one without a warning or a note, shows once posted as
// the server stored it, in the grid and in an edit: it went on showing as
// typed (1,5 where the column held 2). A whole number shows as typed.
TEST_F(DBGridServer, AFractionInAnUnsignedBigintShowsAsStored) {
    Execute({"DROP TABLE IF EXISTS dbctl_unsigned",
             "CREATE TABLE dbctl_unsigned (ID INT PRIMARY KEY, U BIGINT UNSIGNED, N VARCHAR(10))",
             "INSERT INTO dbctl_unsigned VALUES (1, 7, 'x')"});
    struct TCase {
        bool InGrid;
        const char* Typed;
        const char* Stored;   // the column afterwards, as the server gives it and the field shows it
    };
    const TCase cases[] = {
        {true, "1,5", "2"},
        {false, "18446744073709551614,5", "18446744073709551615"},
        {true, "0,4", "0"},
        {false, "2,49", "2"},
        {true, "9223372036854775808", "9223372036854775808"},
    };
    Query->GetSQL()->SetText("SELECT * FROM dbctl_unsigned");
    Name->SetDataField("N");
    Query->Open();
    TField* field = Query->FieldByName("U");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        TypeOver(c.InGrid, field, c.Typed);
        ASSERT_EQ(Query->GetState(), dsEdit);
        Query->Post();
        EXPECT_EQ(Stored("dbctl_unsigned", "CONCAT_WS('|', U, N)"), std::string(c.Stored) + "|x");
        EXPECT_EQ(field->GetText(), c.Stored);
        if (!c.InGrid) EXPECT_EQ(Name->GetText(), c.Stored);
    }
}

// A number typed into a FLOAT, which the server stores as the nearest
// single-precision one, two digits typed into a YEAR, which it stores as a
// year of 1970 to 2069, or members of an ENUM or a SET typed in another
// case or order, show once posted as the server gives them back, as the
// query read again shows them, in the grid and in an edit, though the
// server tells neither a warning nor a note: they went on showing as typed
// (16777217 where the column held 16777216 and a query read again showed
// 16777200, 69 for 2069, "y,x" for 'x,y'). The row's next change finds it by
// what it holds.
TEST_F(DBGridServer, AValueTheServerStoresOtherwiseShowsAsStored) {
    Execute({"DROP TABLE IF EXISTS dbctl_stored",
             "CREATE TABLE dbctl_stored (F FLOAT, Y YEAR, E ENUM('a','b'), S SET('x','y'), N VARCHAR(10))",
             "INSERT INTO dbctl_stored VALUES (1, 2000, 'a', 'x', 'x')"});
    struct TCase {
        bool InGrid;
        const char* Column;
        const char* Typed;
        const char* Shown;   // the field's text afterwards
        const char* Stored;  // as the server gives it
    };
    const TCase cases[] = {
        {false, "F", "16777217", "16777200", "16777216"},
        {true, "F", "123456789", "123457000", "123456792"},
        {false, "F", "0,5", "0,5", "0.5"},
        {true, "F", "0,1234567", "0,123457", "0.12345670163631439"},
        {true, "Y", "69", "2069", "2069"},
        {false, "Y", "70", "1970", "1970"},
        {true, "Y", "1999", "1999", "1999"},
        {false, "E", "B", "b", "b"},
        {true, "S", "y,x", "x,y", "x,y"},
        {false, "S", "Y,y", "y", "y"},
    };
    Query->GetSQL()->SetText("SELECT * FROM dbctl_stored");
    Name->SetDataField("N");
    Query->Open();
    const auto stored = [&](const char* column) {
        TDsQuery query(nullptr);
        query.SetConnection(Connection);
        const std::string value = column[0] == 'F' || column[0] == 'Y' ? std::string("CAST(") + column + " AS DOUBLE)" : column;
        query.GetSQL()->SetText("SELECT CONCAT_WS('|', " + value + ", N) AS H FROM dbctl_stored");
        query.Open();
        return query.FieldByName("H")->GetAsString();
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Column) + " " + c.Typed);
        TField* field = Query->FieldByName(c.Column);
        TypeOver(c.InGrid, field, c.Typed);
        ASSERT_EQ(Query->GetState(), dsEdit);
        Query->Post();
        EXPECT_EQ(stored(c.Column), std::string(c.Stored) + "|x");
        EXPECT_EQ(field->GetText(), c.Shown);
    }
    TypeOver(false, Query->FieldByName("N"), "y");
    EXPECT_NO_THROW(Query->Post());
    EXPECT_EQ(stored("Y"), "1999|y");
    Query->Close();
    Query->Open();
    EXPECT_EQ(Query->FieldByName("F")->GetText(), "0,123457");
    EXPECT_EQ(Query->FieldByName("S")->GetText(), "y");
    TypeOver(true, Query->FieldByName("Y"), "69");
    Query->Post();
    TypeOver(false, Query->FieldByName("N"), "z");
    EXPECT_NO_THROW(Query->Post());
    EXPECT_EQ(stored("Y"), "2069|z");
}
