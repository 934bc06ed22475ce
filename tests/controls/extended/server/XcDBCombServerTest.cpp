// The stored-value combo box over a query on the private MariaDB server:
// bytes and long texts typed, pasted and chosen, and what the server then
// holds; the lookup list and combo over display fields of bytes. The tables
// of these tests are xccomb_rows, xclookup_kinds and xclookup_users.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>

#include "components/server/DsServerSupport.h"
#include "controls/extended/XcDBComb.h"
#include "controls/extended/XcLookup.h"
#include "gui/GuiTest.h"
#include "rtl/SysUtils.h"
#include "support/LookupKeyTables.h"

using namespace guitest;

namespace {

// The bytes of a text in capital hexadecimal digits, as HEX() gives them.
std::string HexOf(const std::string& bytes) {
    std::string hex;
    for (unsigned char b : bytes) hex += Format("%.2X", static_cast<int>(b));
    return hex;
}

class XcDBCombServer : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Form = new TForm(nullptr);
        Form->SetBounds(10, 10, 420, 200);
        Connection = MakeServerConnection();
        RunSQL(*Connection,
               {"SET SESSION sql_mode = ''", "DROP TABLE IF EXISTS xccomb_rows",
                "CREATE TABLE xccomb_rows (ID INT PRIMARY KEY, VB VARBINARY(8), B BINARY(4), BL BLOB, "
                "V VARCHAR(40000)) CHARACTER SET latin1",
                "INSERT INTO xccomb_rows (ID, VB, B, BL, V) VALUES (1, 'ab', NULL, NULL, NULL), "
                "(2, 0x00FF41, NULL, NULL, NULL), (3, NULL, 'ab', NULL, NULL), (4, NULL, NULL, 0x6F6CC3A1, NULL), "
                "(5, NULL, NULL, 0xFFD8FFE0, NULL), (6, NULL, NULL, NULL, NULL), "
                "(7, NULL, NULL, NULL, REPEAT('a', 39990)), (8, 'cd', NULL, NULL, NULL), (9, NULL, NULL, NULL, 0x610062)"});
        Query = new TDsQuery(Form);
        Query->SetConnection(Connection.get());
        Query->GetSQL()->SetText("SELECT * FROM xccomb_rows ORDER BY ID");
        Source = new TDataSource(Form);
        Source->SetDataSet(Query);
        Box = new TXcDBComboBox(Form);
        Box->SetParent(Form);
        Box->SetBounds(8, 8, 200, 24);
        Box->SetDataSource(Source);
        Other = new TEdit(Form);
        Other->SetParent(Form);
        Other->SetBounds(8, 60, 200, 21);
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        delete Form;
        Connection.reset();
        Application->ProcessMessages();
    }
    // HEX() of a column of the row with ID id, "NULL" for a null.
    std::string StoredHex(const std::string& column, int id) {
        return ColumnOf(*Connection, "SELECT COALESCE(HEX(" + column + "), 'NULL') FROM xccomb_rows WHERE ID = " +
                                         std::to_string(id))
            .at(0);
    }
    // Focus leaves the box, which writes its text, and the record is posted.
    void Leave() {
        Other->SetFocus();
        if (Query->GetState() != dsBrowse) Query->Post();
    }

    TForm* Form = nullptr;
    std::unique_ptr<TDsConnection> Connection;
    TDsQuery* Query = nullptr;
    TDataSource* Source = nullptr;
    TXcDBComboBox* Box = nullptr;
    TEdit* Other = nullptr;
};

// The lookup controls' kinds of bytes (xclookup_kinds), the key of each
// user's kind (xclookup_users).
class XcLookupServer : public XcDBCombServer {
protected:
    void SetUp() override {
        XcDBCombServer::SetUp();
        RunSQL(*Connection,
               {"DROP TABLE IF EXISTS xclookup_kinds",
                "CREATE TABLE xclookup_kinds (ID INT PRIMARY KEY, VB VARBINARY(8), B BINARY(4))",
                "INSERT INTO xclookup_kinds VALUES (1, 'ab', 'abcd'), (2, 0x00FF41, 'ab'), "
                "(3, 0x6F6CC3A1, 0x6F6CC3A1), (4, 0x61C3, 0x0A0A0A0A)",
                "DROP TABLE IF EXISTS xclookup_users", "CREATE TABLE xclookup_users (ID INT PRIMARY KEY, KIND INT)",
                "INSERT INTO xclookup_users VALUES (1, 1), (2, 2), (3, 3), (4, 4)"});
        Kinds = new TDsQuery(Form);
        Kinds->SetConnection(Connection.get());
        Kinds->GetSQL()->SetText("SELECT * FROM xclookup_kinds ORDER BY ID");
        KindSource = new TDataSource(Form);
        KindSource->SetDataSet(Kinds);
        Query->GetSQL()->SetText("SELECT * FROM xclookup_users ORDER BY ID");
    }
    // Binds a lookup control to the users' kinds, shown by both their
    // fields, and opens both queries.
    void Bind(TXcLookupControl* control) {
        control->SetParent(Form);
        control->SetBounds(8, 100, 300, 21);
        control->SetLookupSource(KindSource);
        control->SetLookupField("ID");
        control->SetLookupDisplay("VB;B");
        control->SetDataSource(Source);
        control->SetDataField("KIND");
        Kinds->Open();
        Query->Open();
    }

    // The kind stored for user 1 (first of kind 1) once a new lookup
    // control over Kinds' NAME is typed into: a list, or a combo whose
    // drop-down list Enter then closes.
    std::vector<std::string> KindAfterTyping(bool combo, const std::string& typed) {
        RunSQL(*Connection, {"UPDATE xclookup_users SET KIND = 1 WHERE ID = 1"});
        Kinds->Open();
        Query->Open();
        TXcLookupControl* control = combo ? static_cast<TXcLookupControl*>(new TXcDBLookupCombo(Form))
                                          : static_cast<TXcLookupControl*>(new TXcDBLookupList(Form));
        control->SetParent(Form);
        control->SetBounds(8, 60, 300, combo ? 21 : 100);
        control->SetLookupSource(KindSource);
        control->SetLookupField("ID");
        control->SetLookupDisplay("NAME");
        control->SetDataSource(Source);
        control->SetDataField("KIND");
        control->SetFocus();
        Application->ProcessMessages();
        TypeKeys(control, typed + (combo ? "\r" : ""));
        if (Query->GetState() != dsBrowse) Query->Post();
        delete control;
        Query->Close();
        Kinds->Close();
        return ColumnOf(*Connection, "SELECT KIND FROM xclookup_users WHERE ID = 1");
    }

    TDsQuery* Kinds = nullptr;
    TDataSource* KindSource = nullptr;
};

// What the lookup controls show for the kind of each user: the bytes where
// they are text of one line, as a focused edit shows them; the field's kind
// for a zero byte, a byte of no character, a BINARY's padding or line breaks.
struct TShownKind {
    int User;
    std::string Bytes;    // VB's
    std::string Binary;   // B's
};

const TShownKind kShownKinds[] = {
    {1, "ab", "abcd"},
    {2, "(Bytes)", "(Bytes)"},
    {3, "ol\xC3\xA1", "ol\xC3\xA1"},
    {4, "(Bytes)", "(Bytes)"},
};

}  // namespace

// A drop-down box over a VARBINARY, a BINARY or a BLOB shows the bytes it
// holds where they are text, and keys and pastes add to them; bytes that
// are no text show the field's kind and take no key, so nothing is written
// over them. Emptied, bytes are stored as NULL, as an edit stores them. A
// text longer than 32767 characters is shown and written whole. A text
// holding a zero byte shows up to it and is kept so too: typing after it
// wrote the text cut at the zero byte.
TEST_F(XcDBCombServer, ABoxOverBytesTypesAfterThemOrKeepsThem) {
    Box->SetStyle(TComboBoxStyle::csDropDown);
    Box->SetDataField("ID");
    Query->Open();
    struct TCase {
        int Id;
        const char* Field;
        std::string Typed;
        bool Emptied;         // everything selected and erased afterwards
        std::string Shown;    // after the keys and a paste of "zz"
        std::string Stored;   // HEX() of the column afterwards
    };
    const std::string many(39990, 'a');
    const TCase cases[] = {
        {1, "VB", "xy", false, "abxyzz", HexOf("abxyzz")},
        {2, "VB", "x", false, "(Bytes)", "00FF41"},
        {3, "B", "x", false, "(Bytes)", "61620000"},
        {4, "BL", "!", false, "ol\xC3\xA1!zz", HexOf("ol\xC3\xA1!zz")},
        {5, "BL", "x", false, "(Blob)", "FFD8FFE0"},
        {6, "VB", "x", true, "", "NULL"},
        {7, "V", "x", false, many + "xzz", HexOf(many + "xzz")},
        {9, "V", "x", false, "a", "610062"},   // a text holding a zero byte is kept
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Id) + " " + c.Field);
        ASSERT_TRUE(Query->Locate("ID", Variant(c.Id), {}));
        Box->SetDataField(c.Field);
        Box->SetFocus();
        PressKey(Box, VK_END);
        TypeText(Box, c.Typed);
        QGuiApplication::clipboard()->setText(QStringLiteral("zz"));
        PressKey(Box, 'V', Qt::ControlModifier, QString(QChar(22)));
        if (c.Emptied) {
            PressKey(Box, 'A', Qt::ControlModifier, QString(QChar(1)));
            PressKey(Box, VK_BACK, Qt::NoModifier, QString(QChar(8)));
        }
        EXPECT_TRUE(Box->GetText() == c.Shown) << Box->GetText().substr(0, 80) << " " << Box->GetText().size();
        Leave();
        const std::string hex = StoredHex(c.Field, c.Id);
        EXPECT_TRUE(hex == c.Stored) << hex.substr(0, 80) << " " << hex.size();
    }
}

// A list of stored values over a VARBINARY shows the item of the bytes it
// holds, and a choice stores its value; over bytes that are no text no
// item shows and a choice is undone.
TEST_F(XcDBCombServer, AListOverBytesShowsAndStoresTheirValues) {
    for (const char* item : {"Primeiro", "Segundo"}) Box->GetItems()->Add(item);
    for (const char* value : {"ab", "cd"}) Box->GetValues()->Add(value);
    Box->SetEnableValues(true);
    Box->SetDataField("VB");
    Query->Open();
    struct TCase {
        int Id;
        int Shown;   // the item shown at first
        std::string Stored;
    };
    for (const TCase& c : {TCase{1, 0, HexOf("cd")}, TCase{8, 1, HexOf("cd")}, TCase{2, -1, "00FF41"}}) {
        SCOPED_TRACE(c.Id);
        ASSERT_TRUE(Query->Locate("ID", Variant(c.Id), {}));
        EXPECT_EQ(Box->GetItemIndex(), c.Shown);
        EXPECT_EQ(Box->GetFieldText(), c.Shown < 0 ? "" : Box->GetItems()->Get(c.Shown));
        Box->SetFocus();
        auto* widget = static_cast<QComboBox*>(Box->GetWidget());
        widget->setCurrentIndex(1);
        widget->activated(1);
        Leave();
        EXPECT_EQ(StoredHex("VB", c.Id), c.Stored);
    }
}

TEST_F(XcLookupServer, TheComboShowsTheBytesOfItsDisplayFields) {
    auto* combo = new TXcDBLookupCombo(Form);
    Bind(combo);
    for (const bool allFields : {false, true}) {
        combo->SetDisplayAllFields(allFields);
        combo->SetListStyle(allFields ? lsDelimited : lsFixed);
        for (const TShownKind& c : kShownKinds) {
            SCOPED_TRACE(std::to_string(c.User) + (allFields ? " all fields" : ""));
            ASSERT_TRUE(Query->Locate("ID", Variant(c.User), {}));
            EXPECT_EQ(combo->GetDisplayValue(), c.Bytes);
            EXPECT_EQ(combo->GetDisplayText(), allFields ? c.Bytes + ", " + c.Binary : c.Bytes);
        }
    }
}

TEST_F(XcLookupServer, TheListShowsTheBytesOfItsDisplayFields) {
    auto* list = new TXcDBLookupList(Form);
    Bind(list);
    for (const TShownKind& c : kShownKinds) {
        SCOPED_TRACE(c.User);
        ASSERT_TRUE(Query->Locate("ID", Variant(c.User), {}));
        EXPECT_EQ(list->GetDisplayValue(), c.Bytes);
        EXPECT_EQ(list->ItemText(false), c.Bytes + ", " + c.Binary);
    }
}

// A box typed into and back again leaves its column as it was, though its
// text shows the value rounded: a time stamp without its microseconds, the
// largest double by fifteen digits (beyond every double), a FLOAT by six.
// Writing that text back stored another value, or was refused.
TEST_F(XcDBCombServer, ATextTypedBackAgainLeavesItsColumnAsItWas) {
    RunSQL(*Connection, {"DROP TABLE IF EXISTS xccomb_rounded",
                         "CREATE TABLE xccomb_rounded (ID INT PRIMARY KEY, TS DATETIME(6), F DOUBLE, R FLOAT)",
                         "INSERT INTO xccomb_rounded VALUES (1, '9999-12-31 23:59:59.999999', "
                         "1.7976931348623157e308, 3.4028234e38), (2, '2020-02-29 10:00:00.123456', 0.1 + 0.2, "
                         "-1.17549435e-38)"});
    const auto row = [&](int id) {
        return ColumnOf(*Connection, "SELECT CONCAT_WS('|', TS, HEX(CAST(F AS BINARY)), R) FROM xccomb_rounded "
                                     "WHERE ID = " + std::to_string(id))
            .at(0);
    };
    Query->GetSQL()->SetText("SELECT * FROM xccomb_rounded ORDER BY ID");
    Box->SetStyle(TComboBoxStyle::csDropDown);
    Box->SetDataField("TS");
    Query->Open();
    for (const int id : {1, 2}) {
        for (const char* column : {"TS", "F", "R"}) {
            SCOPED_TRACE(std::string(column) + " " + std::to_string(id));
            ASSERT_TRUE(Query->Locate("ID", Variant(id), {}));
            const std::string before = row(id);
            Box->SetDataField(column);
            Box->SetFocus();
            PressKey(Box, VK_END);
            TypeKeys(Box, "1\b");
            EXPECT_EQ(Query->GetState(), dsEdit);
            Leave();
            EXPECT_EQ(row(id), before);
        }
    }
}

// A lookup combo and list keyed by a date, a date-time or a decimal with a
// fraction show the name of the key each user holds, wherever the lookup
// query stands: the key's text (03/02/2021, 2,5) was searched for as the
// query reads a text in SQL ("2021-02-03", "2.5"), found nothing and left
// the control empty. A wide decimal is found by every digit.
TEST_F(XcLookupServer, LookupsKeyedByDatesAndDecimalsShowTheirNames) {
    RunSQL(*Connection,
           {"DROP TABLE IF EXISTS xclookup_terms",
            "CREATE TABLE xclookup_terms (ID INT PRIMARY KEY, D DATE, TS DATETIME, DS DECIMAL(10,2), "
            "DW DECIMAL(65,30), NAME VARCHAR(20))",
            "INSERT INTO xclookup_terms VALUES (1, '2020-01-01', '2020-01-01 00:00:00', 1.5, "
            "1.000000000000000000000000000001, 'um'), (2, '2021-02-03', '2021-02-03 11:12:13', 2.5, "
            "1.000000000000000000000000000002, 'dois'), (3, '0001-01-01', '9999-12-31 23:59:59', -3.75, "
            "-99999999999999999999999999999999999.999999999999999999999999999999, 'tres')",
            "DROP TABLE IF EXISTS xclookup_terms_of",
            "CREATE TABLE xclookup_terms_of (ID INT PRIMARY KEY, D DATE, TS DATETIME, DS DECIMAL(10,2), "
            "DW DECIMAL(65,30))",
            "INSERT INTO xclookup_terms_of SELECT ID, D, TS, DS, DW FROM xclookup_terms"});
    Kinds->GetSQL()->SetText("SELECT * FROM xclookup_terms ORDER BY ID");
    Query->GetSQL()->SetText("SELECT * FROM xclookup_terms_of ORDER BY ID DESC");
    Kinds->Open();
    Query->Open();
    for (const char* key : {"D", "TS", "DS", "DW"}) {
        for (const bool inList : {false, true}) {
            TXcLookupControl* control = inList ? static_cast<TXcLookupControl*>(new TXcDBLookupList(Form))
                                               : static_cast<TXcLookupControl*>(new TXcDBLookupCombo(Form));
            control->SetParent(Form);
            control->SetBounds(8, 100, 300, 60);
            control->SetLookupSource(KindSource);
            control->SetLookupField(key);
            control->SetLookupDisplay("NAME");
            control->SetDataSource(Source);
            control->SetDataField(key);
            for (const auto& [id, name] : {std::pair{3, "tres"}, std::pair{2, "dois"}, std::pair{1, "um"}}) {
                SCOPED_TRACE(std::string(key) + (inList ? " list " : " combo ") + std::to_string(id));
                Kinds->First();
                ASSERT_TRUE(Query->Locate("ID", Variant(id), {}));
                EXPECT_EQ(control->GetDisplayValue(), name);
            }
            delete control;
        }
    }
}

// A key chosen in a lookup list or combo is stored as the lookup row holds
// it, and the control then shows that row's name: keys shown alike (the
// doubles 0.3 and 0.30000000000000004, moments a millisecond apart) were
// written as their text, so the server got the neighbour or a rounded key
// of no row, and the control stood on the first row shown so. A key of an
// empty text was stored as a null.
TEST_F(XcLookupServer, AChosenKeyIsStoredAsTheLookupRowHoldsIt) {
    struct TKind {
        const char* Type;
        std::vector<const char*> Keys;   // as SQL writes them, in the rows' order
    };
    const TKind kinds[] = {
        {"BIGINT", {"-9223372036854775808", "9223372036854775807", "0"}},
        {"BIGINT UNSIGNED", {"18446744073709551615", "18446744073709551614", "9223372036854775808"}},
        {"DECIMAL(65,30)",
         {"1.000000000000000000000000000001", "1.000000000000000000000000000002",
          "-99999999999999999999999999999999999.999999999999999999999999999999"}},
        {"DOUBLE", {"0.3", "0.30000000000000004", "-1.7976931348623157e308", "5e-324"}},
        {"DATE", {"'0001-01-01'", "'9999-12-31'"}},
        {"DATETIME(6)",
         {"'2020-01-01 10:00:00.001'", "'2020-01-01 10:00:00.002'", "'0001-01-01 00:00:00'",
          "'9999-12-31 23:59:59.999'"}},
        {"VARCHAR(20) CHARACTER SET utf8mb4",
         {"'\xF0\x9F\x98\x80'", "'a\xF0\x9F\x98\x80'", "'\xF0\x9F\x98\x80\xF0\x9F\x98\x80'"}},
        // An empty text is a key of its own, not a null.
        {"VARCHAR(20)", {"'a'", "''", "'b'"}},
    };
    for (const TKind& kind : kinds) {
        for (const std::string& sql : LookupKeyTablesSql("xclookup_edges", "xclookup_edges_of", kind.Type, kind.Keys))
            RunSQL(*Connection, {sql.c_str()});
        Kinds->GetSQL()->SetText("SELECT * FROM xclookup_edges ORDER BY ID");
        Query->GetSQL()->SetText("SELECT * FROM xclookup_edges_of");
        Kinds->Open();
        Query->Open();
        // How the control chooses: keys on a list, keys on a closed combo,
        // a click on the combo's drop-down list.
        for (const int way : {0, 1, 2}) {
            TXcLookupControl* control = way == 0 ? static_cast<TXcLookupControl*>(new TXcDBLookupList(Form))
                                                 : static_cast<TXcLookupControl*>(new TXcDBLookupCombo(Form));
            control->SetParent(Form);
            control->SetBounds(8, 60, 300, way == 0 ? 100 : 21);
            control->SetLookupSource(KindSource);
            control->SetLookupField("K");
            control->SetLookupDisplay("NAME");
            control->SetDataSource(Source);
            control->SetDataField("K");
            control->SetFocus();
            Application->ProcessMessages();
            for (size_t i = 0; i < kind.Keys.size(); ++i) {
                const std::string row = std::to_string(i + 1);
                SCOPED_TRACE(std::string(kind.Type) + " way " + std::to_string(way) + " row " + row);
                if (way == 2) {
                    auto* combo = static_cast<TXcDBLookupCombo*>(control);
                    Click(combo, combo->GetWidth() - 5, 10);
                    ASSERT_TRUE(combo->GetListVisible());
                    TXcPopupDataList* list = combo->GetDataList();
                    PressKey(combo, VK_HOME);
                    const int itemHeight = list->GetItemHeight();
                    Click(list, 10, 2 + itemHeight * static_cast<int>(i) + itemHeight / 2);
                    ASSERT_FALSE(combo->GetListVisible());
                } else {
                    // A closed combo's Down takes the first row where the field is empty.
                    PressKey(static_cast<TWinControl*>(control), i == 0 && way == 0 ? VK_HOME : VK_DOWN);
                }
                EXPECT_EQ(control->GetDisplayValue(), "k" + row);
                if (Query->GetState() != dsBrowse) Query->Post();
                EXPECT_EQ(ColumnOf(*Connection, "SELECT e.ID FROM xclookup_edges e JOIN xclookup_edges_of o "
                                                "ON o.K = e.K WHERE o.ID = 1"),
                          std::vector<std::string>{row});
                EXPECT_EQ(control->GetDisplayValue(), "k" + row);
            }
            delete control;
            RunSQL(*Connection, {"UPDATE xclookup_edges_of SET K = NULL"});
            Query->Close();
            Query->Open();
        }
        Query->Close();
        Kinds->Close();
    }
}

// A row whose key is an empty text shows the name of the lookup row of
// that key, a row of no key the empty item, and Escape on the combo makes
// the first a null; a list's Down from the empty item reaches the row of ''
// again. Both rows showed the empty item, Escape left '' as it was, and the
// row of '' chosen stored a null.
TEST_F(XcLookupServer, AnEmptyTextKeyIsAKeyNotANull) {
    for (const std::string& sql : LookupKeyTablesSql("xclookup_blank", "xclookup_blank_of", "VARCHAR(8)", {"'a'", "''"}))
        RunSQL(*Connection, {sql.c_str()});
    RunSQL(*Connection, {"INSERT INTO xclookup_blank_of VALUES (2, '')"});
    Kinds->GetSQL()->SetText("SELECT * FROM xclookup_blank ORDER BY ID");
    Query->GetSQL()->SetText("SELECT * FROM xclookup_blank_of ORDER BY ID");
    Kinds->Open();
    Query->Open();
    auto* combo = new TXcDBLookupCombo(Form);
    auto* list = new TXcDBLookupList(Form);
    for (TXcLookupControl* control : {static_cast<TXcLookupControl*>(combo), static_cast<TXcLookupControl*>(list)}) {
        control->SetParent(Form);
        control->SetBounds(8, control == combo ? 60 : 100, 300, control == combo ? 21 : 80);
        control->SetDisplayEmpty("--");
        control->SetLookupSource(KindSource);
        control->SetLookupField("K");
        control->SetLookupDisplay("NAME");
        control->SetDataSource(Source);
        control->SetDataField("K");
    }
    const auto stored = [&] {
        return ColumnOf(*Connection, "SELECT COALESCE(CONCAT('[', K, ']'), 'NULL') FROM xclookup_blank_of WHERE ID = 2")
            .at(0);
    };
    ASSERT_TRUE(Query->Locate("ID", Variant(1), {}));
    EXPECT_EQ(combo->GetDisplayText(), "--");
    EXPECT_EQ(list->GetDisplayValue(), "");
    ASSERT_TRUE(Query->Locate("ID", Variant(2), {}));
    EXPECT_EQ(combo->GetDisplayText(), "k2");
    EXPECT_EQ(list->GetDisplayValue(), "k2");
    combo->SetFocus();
    PressKey(combo, VK_ESCAPE, Qt::NoModifier, QString(QChar(27)));
    if (Query->GetState() != dsBrowse) Query->Post();
    EXPECT_EQ(stored(), "NULL");
    EXPECT_EQ(combo->GetDisplayText(), "--");
    // Down on the list, from the empty item, takes the rows in turn: '' after 'a'.
    list->SetFocus();
    PressKey(list, VK_DOWN);
    PressKey(list, VK_DOWN);
    if (Query->GetState() != dsBrowse) Query->Post();
    EXPECT_EQ(stored(), "[]");
    EXPECT_EQ(combo->GetDisplayText(), "k2");
}

// Typing into a lookup list, or into a closed combo (which opens its list,
// Enter taking the row), finds a name by any characters: letters beyond
// Latin-1, Greek, an emoji typed as one key of two UTF-16 units. Letters
// match in either case, Greek and Cyrillic ones too (these were found only
// in the case they were stored in). The key of the row
// found is what the server then holds. Such characters were ignored, so
// these names could not be reached by typing.
TEST_F(XcLookupServer, TypingFindsNamesByCharactersBeyondLatin1) {
    RunSQL(*Connection,
           {"DROP TABLE IF EXISTS xclookup_names",
            "CREATE TABLE xclookup_names (ID INT PRIMARY KEY, NAME VARCHAR(40)) CHARACTER SET utf8mb4",
            "INSERT INTO xclookup_names VALUES (1, 'Ana'), (2, '\xC5\x81ucja'), (3, '\xC5\x81ukasz'), "
            "(4, '\xC5\x90rsi'), (5, '\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1'), "
            "(6, '\xCE\xA3\xCF\x89\xCE\xBA\xCF\x81\xCE\xAC\xCF\x84\xCE\xB7\xCF\x82'), "
            "(7, '\xF0\x9F\x98\x80" "a'), (8, '\xF0\x9F\x98\x80" "b'), (9, '\xF0\x9F\x98\x81" "a'), "
            "(10, '\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0')"});
    Kinds->GetSQL()->SetText("SELECT * FROM xclookup_names ORDER BY ID");
    struct TCase {
        const char* Typed;
        int Id;
    };
    const TCase cases[] = {
        {"\xC5\x81uk", 3},                      // Łuk
        {"\xC5\x82uc", 2},                      // łuc
        {"\xC5\x91", 4},                        // ő
        {"\xCE\xA3\xCF\x89", 6},                // Σω
        {"\xF0\x9F\x98\x80" "b", 8},            // 😀b
        {"\xF0\x9F\x98\x81", 9},                // 😁
        {"\xCF\x83\xCF\x89", 6},                // σω
        {"\xCE\xA3\xCE\xA9\xCE\x9A", 6},        // ΣΩΚ
        {"\xD0\xBC\xD0\x9E\xD0\xA1", 10},       // мОС
    };
    for (const bool combo : {false, true}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(combo ? "combo " : "list ") + c.Typed);
            EXPECT_EQ(KindAfterTyping(combo, c.Typed), std::vector<std::string>{std::to_string(c.Id)});
        }
    }
}

// The typed search holds 32 bytes; a key past them is let go, and the row
// found stays. Such a key took the first row instead and stored its key,
// sooner for names of letters of several bytes.
TEST_F(XcLookupServer, AKeyPastTheSearchLengthKeepsTheRowFound) {
    const std::string greek = "\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1";   // Σοφία
    const std::string longName = "Bartholomew Christopher Desmond Ellington";
    RunSQL(*Connection, {"DROP TABLE IF EXISTS xclookup_long",
                         "CREATE TABLE xclookup_long (ID INT PRIMARY KEY, NAME VARCHAR(60)) CHARACTER SET utf8mb4",
                         ("INSERT INTO xclookup_long VALUES (1, 'Ana'), (2, '" + longName + "'), (3, '" + greek +
                          greek + greek + greek + "')")
                             .c_str()});
    Kinds->GetSQL()->SetText("SELECT * FROM xclookup_long ORDER BY ID");
    struct TCase {
        std::string Typed;
        int Id;
    };
    const TCase cases[] = {{longName.substr(0, 36), 2}, {greek + greek + greek + greek, 3}};
    for (const bool combo : {false, true}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(combo ? "combo " : "list ") + c.Typed);
            EXPECT_EQ(KindAfterTyping(combo, c.Typed), std::vector<std::string>{std::to_string(c.Id)});
        }
    }
}

// Characters beyond Latin-1 typed into the box (a euro sign, Greek, an
// emoji of two UTF-16 units) start editing as any other does: the server
// stores what was typed, within the column's characters. Typed first, they
// were lost, the box going back to the field's text at the next Latin-1
// key or never writing them at all.
TEST_F(XcDBCombServer, CharactersBeyondLatin1TypedAreStored) {
    const std::string smile = "\xF0\x9F\x98\x80";
    const std::string euro = "\xE2\x82\xAC";
    const std::string omega = "\xCE\xA9\xCE\xBC";
    struct TCase {
        std::string Typed, Stored;
    };
    const TCase cases[] = {
        {euro + "10", euro + "10"},
        {omega, omega},
        {smile, smile},
        {smile + smile + smile + smile + smile + smile, smile + smile + smile + smile + smile},
        {"a" + smile + euro, "a" + smile + euro},
    };
    RunSQL(*Connection, {"DROP TABLE IF EXISTS xccomb_wide",
                         "CREATE TABLE xccomb_wide (ID INT PRIMARY KEY, V VARCHAR(5)) CHARACTER SET utf8mb4",
                         "INSERT INTO xccomb_wide VALUES (1, ''), (2, NULL), (3, NULL), (4, ''), (5, NULL)"});
    Query->GetSQL()->SetText("SELECT * FROM xccomb_wide ORDER BY ID");
    Box->GetItems()->Add("abc");
    Box->SetDataField("V");
    Query->Open();
    int id = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(++id);
        ASSERT_TRUE(Query->Locate("ID", Variant(id), {}));
        Box->SetFocus();
        TypeText(Box, c.Typed);
        EXPECT_EQ(Box->GetText(), c.Stored);
        Leave();
        EXPECT_EQ(ColumnOf(*Connection, "SELECT HEX(V) FROM xccomb_wide WHERE ID = " + std::to_string(id)).at(0),
                  HexOf(c.Stored));
    }
}

// An item, or its stored value, longer than the column is refused when
// chosen, as typing it is: the box goes back to the field's text and the
// row keeps its value. It showed whole and the column got it cut to its
// characters. A choice within the column is stored whole.
TEST_F(XcDBCombServer, AChoicePastItsColumnIsRefused) {
    const std::string smile = "\xF0\x9F\x98\x80";
    const std::string five = smile + smile + smile + smile + smile;
    RunSQL(*Connection, {"DROP TABLE IF EXISTS xccomb_chosen",
                         "CREATE TABLE xccomb_chosen (ID INT PRIMARY KEY, V VARCHAR(5)) CHARACTER SET utf8mb4",
                         "INSERT INTO xccomb_chosen VALUES (1, 'x')"});
    Query->GetSQL()->SetText("SELECT * FROM xccomb_chosen");
    struct TCase {
        bool Values;
        int Index;
        std::string Stored;
    };
    const std::vector<std::string> items = {five + smile, "abcdef", five, "ok"};
    for (const TCase& c : {TCase{false, 0, "x"}, TCase{false, 1, "x"}, TCase{false, 2, five}, TCase{true, 0, five},
                           TCase{true, 1, five}, TCase{true, 3, "ok"}}) {
        SCOPED_TRACE(std::string(c.Values ? "value " : "item ") + std::to_string(c.Index));
        Box->SetDataField("");
        Box->GetItems()->Clear();
        Box->GetValues()->Clear();
        for (const std::string& item : items) {
            Box->GetItems()->Add(c.Values ? "item " + std::to_string(Box->GetItems()->GetCount()) : item);
            Box->GetValues()->Add(item);
        }
        Box->SetEnableValues(c.Values);
        Box->SetDataField("V");
        Query->Open();
        Box->SetFocus();
        auto* widget = static_cast<QComboBox*>(Box->GetWidget());
        widget->setCurrentIndex(c.Index);
        widget->activated(c.Index);
        Leave();
        EXPECT_EQ(ColumnOf(*Connection, "SELECT HEX(V) FROM xccomb_chosen").at(0), HexOf(c.Stored));
        EXPECT_EQ(Box->GetFieldText(), c.Values ? Box->GetItems()->Get(Box->GetValues()->IndexOf(c.Stored)) : c.Stored);
        Query->Close();
    }
}
