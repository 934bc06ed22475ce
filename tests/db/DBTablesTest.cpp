// The desktop engine's datasets over SQLite files: index order, key
// searches, ranges, cloned cursors, editing and statements.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BDETestSupport.h"
#include "support/ChildProcess.h"
#include "db/DBTables.h"
#include "rtl/DateUtils.h"

namespace {

std::string Column(TDataSet* data, const char* field) {
    std::string text;
    data->First();
    while (!data->GetEof()) {
        text += (text.empty() ? "" : ",") + data->FieldByName(field)->GetAsString();
        data->Next();
    }
    return text;
}

class DBTables : public ::testing::Test {
protected:
    TBDETestDatabase Db{StudentTableSql()};
    std::unique_ptr<TTable> Table = MakeTable();

    std::unique_ptr<TTable> MakeTable() {
        auto table = std::make_unique<TTable>(nullptr);
        table->SetDatabaseName(Db.Name());
        table->SetTableName("ALUNO");
        return table;
    }
};

TEST_F(DBTables, TableReadsColumnsAndIndexes) {
    Table->Open();
    EXPECT_EQ(Table->FieldByName("ID")->GetDataType(), ftInteger);
    EXPECT_EQ(Table->FieldByName("NOME")->GetDataType(), ftString);
    EXPECT_EQ(Table->FieldByName("NOME")->GetSize(), 40);
    EXPECT_EQ(Table->FieldByName("NASC")->GetDataType(), ftDate);
    EXPECT_EQ(Table->FieldByName("OBS")->GetDataType(), ftMemo);
    EXPECT_EQ(Table->FieldByName("FOTO")->GetDataType(), ftGraphic);
    EXPECT_EQ(Table->FieldByName("NASC")->GetAsString(), "03/02/2001");

    TIndexDefs* defs = Table->GetIndexDefs();
    defs->Update();
    ASSERT_TRUE(defs->Find("PrimaryKey"));
    EXPECT_TRUE(defs->Find("PrimaryKey")->Options.Contains(ixPrimary));
    EXPECT_EQ(defs->Find("PrimaryKey")->Fields, "ID");
    EXPECT_TRUE(defs->Find("nome_idx")->Options.Contains(ixCaseInsensitive));
    EXPECT_EQ(defs->Find("CURSO_NOTA")->Fields, "CURSO;NOTA");
    EXPECT_TRUE(defs->Find("NOTAD")->Options.Contains(ixDescending));
    EXPECT_EQ(defs->Find("NADA"), nullptr);
}

TEST_F(DBTables, IndexesOrderTheRows) {
    Table->Open();
    EXPECT_EQ(Column(Table.get(), "ID"), "1,2,3,4");
    struct TCase {
        const char* IndexName;
        const char* IndexFieldNames;
        const char* Ids;
    };
    const TCase cases[] = {
        {"", "NOME", "2,3,1,4"},            // without case
        {"NOTAD", "", "2,1,3,4"},           // descending
        {"", "curso", "4,2,3,1"},           // the index CURSO_NOTA, whose leading field it is
        {"", "CURSO;NOTA", "4,2,3,1"},
        {"PrimaryKey", "", "1,2,3,4"},
        {"", "", "1,2,3,4"},
    };
    for (const TCase& c : cases) {
        if (*c.IndexName) Table->SetIndexName(c.IndexName);
        else Table->SetIndexFieldNames(c.IndexFieldNames);
        EXPECT_EQ(Column(Table.get(), "ID"), c.Ids) << c.IndexName << c.IndexFieldNames;
    }
    // No index for the fields, or no index of the name: an engine error, and
    // the order stays.
    Table->SetIndexFieldNames("NOME");
    EXPECT_THROW(Table->SetIndexFieldNames("NASC"), EDBEngineError);
    EXPECT_THROW(Table->SetIndexName("NASCD"), EDBEngineError);
    EXPECT_EQ(Table->GetIndexFieldNames(), "NOME");
    EXPECT_EQ(Column(Table.get(), "ID"), "2,3,1,4");
}

TEST_F(DBTables, KeySearchesAndRanges) {
    Table->Open();
    EXPECT_THROW(Table->FindKey({Variant("Ana")}), EDBEngineError);   // no index yet
    EXPECT_EQ(Table->GetState(), dsBrowse);
    Table->SetIndexFieldNames("NOME");
    EXPECT_TRUE(Table->FindKey({Variant("CARLA")}));   // the index ignores case
    EXPECT_EQ(Table->FieldByName("ID")->GetAsInteger(), 1);
    EXPECT_FALSE(Table->FindKey({Variant("Bia")}));
    EXPECT_EQ(Table->FieldByName("ID")->GetAsInteger(), 1);
    Table->FindNearest({Variant("Bia")});
    EXPECT_EQ(Table->FieldByName("NOME")->GetAsString(), "Bruno");

    Table->SetKey();
    Table->FieldByName("NOME")->SetAsString("dan");
    Table->GotoNearest();
    EXPECT_EQ(Table->FieldByName("NOME")->GetAsString(), "Daniel");

    Table->SetIndexFieldNames("CURSO;NOTA");
    Table->SetRangeStart();
    Table->FieldByName("CURSO")->SetAsString("MAT");
    Table->SetRangeEnd();
    Table->FieldByName("CURSO")->SetAsString("MAT");
    Table->ApplyRange();
    EXPECT_EQ(Column(Table.get(), "ID"), "3,1");
    Table->SetRange({Variant("FIS"), Variant(5.0)}, {Variant("MAT"), Variant(7.0)});
    EXPECT_EQ(Column(Table.get(), "ID"), "2,3");
    Table->CancelRange();
    EXPECT_EQ(Column(Table.get(), "ID"), "4,2,3,1");
}

// Keys of 64 bits that one double cannot tell apart: a locate, a lookup
// and a key search find the row of that exact key, never a neighbour before
// it; a search for a key between two neighbours stops at the greater.
TEST(DBTablesWideKeys, SixtyFourBitKeysFindTheirOwnRow) {
    TBDETestDatabase db("CREATE TABLE CHAVE (K BIGINT, N VARCHAR(10));"
                        "CREATE INDEX CHAVE_K ON CHAVE (K);"
                        "INSERT INTO CHAVE VALUES (9223372036854775806, 'max-1'), (9223372036854775807, 'max'),"
                        " (-9223372036854775808, 'min'), (-9223372036854775807, 'min+1'),"
                        " (9007199254740992, '2^53'), (9007199254740993, '2^53+1'), (9007199254740995, '2^53+3');");
    TTable table(nullptr);
    table.SetDatabaseName(db.Name());
    table.SetTableName("CHAVE");
    table.Open();
    const std::pair<int64_t, const char*> cases[] = {
        {INT64_MAX - 1, "max-1"}, {INT64_MAX, "max"},         {INT64_MIN, "min"},
        {INT64_MIN + 1, "min+1"}, {9007199254740992, "2^53"}, {9007199254740993, "2^53+1"},
    };
    for (const auto& [key, name] : cases) {
        SCOPED_TRACE(name);
        table.SetIndexFieldNames("");
        table.First();
        EXPECT_TRUE(table.Locate("K", Variant(static_cast<long long>(key)), {}));
        EXPECT_EQ(table.FieldByName("N")->GetAsString(), name);
        EXPECT_EQ(table.Lookup("K", Variant(static_cast<long long>(key)), "N").ToString(), name);
        table.SetIndexFieldNames("K");
        table.First();
        EXPECT_TRUE(table.FindKey({Variant(static_cast<long long>(key))}));
        EXPECT_EQ(table.FieldByName("N")->GetAsString(), name);
    }
    EXPECT_FALSE(table.FindKey({Variant(static_cast<long long>(9007199254740994))}));
    table.FindNearest({Variant(static_cast<long long>(9007199254740994))});
    EXPECT_EQ(table.FieldByName("N")->GetAsString(), "2^53+3");
}

TEST_F(DBTables, EditsReachTheFile) {
    Table->Open();
    Table->Edit();
    Table->FieldByName("NOME")->SetAsString("Carla O'Neil");
    Table->FieldByName("NOTA")->SetAsFloat(8.25);
    Table->Post();
    Table->Append();
    Table->FieldByName("NOME")->SetAsString("Eva");
    Table->FieldByName("NASC")->SetAsString("05/06/2002");
    Table->Post();
    Table->Locate("NOME", Variant("daniel"), TLocateOptions{loCaseInsensitive});
    Table->Delete();

    auto again = MakeTable();
    again->Open();
    EXPECT_EQ(Column(again.get(), "NOME"), "Carla O'Neil,Ana,Bruno,Eva");
    again->Locate("NOME", Variant("Eva"), {});
    EXPECT_EQ(again->FieldByName("NASC")->GetAsString(), "05/06/2002");
    EXPECT_EQ(again->FieldByName("ID")->GetAsInteger(), 5);

    auto readOnly = MakeTable();
    readOnly->SetReadOnly(true);
    readOnly->Open();
    EXPECT_FALSE(readOnly->CanModify());
    EXPECT_THROW(readOnly->Edit(), EDatabaseError);
}

TEST_F(DBTables, ClonedCursorsMoveOnTheirOwn) {
    Table->Open();
    Table->SetIndexFieldNames("CURSO");
    Table->SetRange({Variant("MAT")}, {Variant("MAT")});
    hDBICur clone = Table->GetHandle()->Clone(true);
    EXPECT_TRUE(clone->GetReadOnly());
    EXPECT_EQ(clone->GetRowCount(), 2);
    Check(clone->ResetRange());
    ASSERT_EQ(clone->GetRowCount(), 4);
    clone->Current = clone->PositionOf(2);
    // Ana (FIS) is outside the table's range: the table cannot stand on her.
    EXPECT_EQ(Table->GetHandle()->SetToCursor(*clone), DBIERR_NA);
    clone->Current = clone->PositionOf(3);
    ASSERT_EQ(Table->GetHandle()->SetToCursor(*clone), DBIERR_NONE);
    Table->Resync(TResyncMode{rmExact, rmCenter});
    EXPECT_EQ(Table->FieldByName("NOME")->GetAsString(), "Bruno");

    // Record filters on a cursor.
    int id = 0;
    ASSERT_EQ(clone->AddFilter(nullptr, id), DBIERR_NONE);
    EXPECT_EQ(clone->DropFilter(id), DBIERR_NONE);
    EXPECT_EQ(clone->DropFilter(id), DBIERR_INVALIDPARAM);
    try {
        Check(DBIERR_NOTSUPPORTED);
        FAIL();
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.GetErrorCode(), DBIERR_NOTSUPPORTED);
    }
}

TEST_F(DBTables, FiltersByEventAndExpression) {
    Table->SetFilter("NOTA >= 6");
    Table->SetFiltered(true);
    Table->Open();
    EXPECT_EQ(Column(Table.get(), "ID"), "1,2,3");
    Table->Close();
    Table->SetFilter("");
    Table->OnFilterRecord = [](TDataSet* data, bool& accept) {
        accept = data->FieldByName("CURSO")->GetAsString() == "FIS";
    };
    Table->Open();
    EXPECT_EQ(Column(Table.get(), "ID"), "2,4");
    EXPECT_EQ(Table->GetRecordCount(), 2);
}

// A filter stays one condition inside its brackets. A text that closes a
// bracket it did not open, ends the statement, leaves a comment or a text
// open, holds a parameter marker or a zero byte is refused, as is one the
// engine cannot read; the rows stay those of the filter before, inside the
// range and in the index's order, and so they do when the range is set again.
// A comment or a quoted bracket inside the filter is read as such.
TEST_F(DBTables, AFilterStaysInsideItsBrackets) {
    Table->Open();
    Table->SetIndexFieldNames("CURSO;NOTA");
    Table->SetRange({Variant("MAT")}, {Variant("MAT")});
    Table->SetFilter("NOTA >= 5");
    Table->SetFiltered(true);
    ASSERT_EQ(Column(Table.get(), "ID"), "3,1");

    const std::string refused[] = {
        "NOTA >= 5) --",              // the range and the order left out
        "NOTA >= 5) OR (1",           // the range made one side of an OR
        "1) ORDER BY ID DESC; --",
        "NOTA >= 5 /* ",
        "NOME = 'x",
        "NOTA > ?",
        "NOTA > :n",
        "NOTA > @n",
        "NOTA > $n",
        std::string("NOTA >= 5\0) OR (1", 17),
        "NOTA >>",                    // read by the engine, which refuses it
    };
    for (const std::string& text : refused) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Table->SetFilter(text), EDBEngineError);
        EXPECT_EQ(Table->GetFilter(), "NOTA >= 5");
        EXPECT_EQ(Column(Table.get(), "ID"), "3,1");
        EXPECT_NO_THROW(Table->SetRange({Variant("MAT")}, {Variant("MAT")}));
        EXPECT_EQ(Column(Table.get(), "ID"), "3,1");
        Table->SetFilter("NOTA >= 5");
    }

    const struct {
        const char* Text;
        const char* Ids;
    } accepted[] = {
        {"NOTA >= 5 -- até o fim", "3,1"},
        {"NOME = 'it''s' OR NOTA > 7", "1"},
        {"\"NOTA\" < 7 /* ) */", "3"},
        {"NOME LIKE '%;%' OR (NOTA > 7)", "1"},
        {"NOME <> ':x?)'", "3,1"},
        {"[NOTA] > 6", "1"},
    };
    for (const auto& c : accepted) {
        SCOPED_TRACE(c.Text);
        EXPECT_NO_THROW(Table->SetFilter(c.Text));
        EXPECT_EQ(Column(Table.get(), "ID"), c.Ids);
    }
}

// Date-times before 1899-12-30 and at the calendar's ends read as the
// moments the file holds and are written back unchanged by an edit of
// another column.
TEST_F(DBTables, DateTimesAtTheEdgesReadAndStayWhole) {
    const char* const moments[][2] = {
        {"1899-12-29 06:00:00", "29/12/1899 06:00:00"},
        {"1899-12-29 18:30:15", "29/12/1899 18:30:15"},
        {"0001-01-01 12:00:00", "01/01/0001 12:00:00"},
        {"9999-12-31 23:59:59", "31/12/9999 23:59:59"},
        {"1800-01-01 00:00:01", "01/01/1800 00:00:01"},
    };
    std::string rows;
    for (size_t i = 0; i < std::size(moments); ++i)
        rows += "INSERT INTO AGENDA VALUES (" + std::to_string(i + 1) + ", '" + moments[i][0] + "', 'a');";
    TBDETestDatabase db("CREATE TABLE AGENDA (ID INTEGER PRIMARY KEY, QUANDO DATETIME, N VARCHAR(10));" + rows);
    TTable table(nullptr);
    table.SetDatabaseName(db.Name());
    table.SetTableName("AGENDA");
    table.Open();
    ASSERT_EQ(table.FieldByName("QUANDO")->GetDataType(), ftDateTime);
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment[0]);
        EXPECT_EQ(table.FieldByName("QUANDO")->GetAsString(), moment[1]);
        table.Edit();
        table.FieldByName("N")->SetAsString("b");
        table.Post();
        table.Next();
    }
    TQuery stored(nullptr);
    stored.SetDatabaseName(db.Name());
    stored.GetSQL()->SetText("SELECT group_concat(QUANDO || ' ' || N, ',') AS T FROM (SELECT * FROM AGENDA ORDER BY ID)");
    stored.Open();
    EXPECT_EQ(stored.FieldByName("T")->GetAsString(),
              "1899-12-29 06:00:00 b,1899-12-29 18:30:15 b,0001-01-01 12:00:00 b,9999-12-31 23:59:59 b,"
              "1800-01-01 00:00:01 b");
}

// A time of day keeps its milliseconds: they are read, written, found by
// Locate and kept by an edit of another column (which dropped them, as it
// rewrote every column). Values the engine reads only in part (a fraction
// past the millisecond, a text in a date column) stay in the file as they
// are while another column is edited; a time of day the clock lacks reads as
// no value (it read as midnight). The ISO form's "T" before the time of day
// reads the time (it read as the day's midnight).
TEST_F(DBTables, MillisecondsAndUnreadValuesStayWhole) {
    struct TCase {
        const char* Column;
        const char* Stored;   // in the file, before and after the edit
        std::string Shown;    // the field's text, milliseconds after a comma
    };
    const TCase cases[] = {
        {"QUANDO", "2024-03-01 10:20:30.123", "01/03/2024 10:20:30,123"},
        {"QUANDO", "9999-12-31 23:59:59.999", "31/12/9999 23:59:59,999"},
        {"QUANDO", "0001-01-01 00:00:00.001", "01/01/0001 00:00:00,001"},
        {"QUANDO", "2024-03-01 10:20:30.123456", "01/03/2024 10:20:30,123"},
        {"QUANDO", "2024-03-01T10:20:30", "01/03/2024 10:20:30,000"},
        {"QUANDO", "2024-02-29T13:45:00.250", "29/02/2024 13:45:00,250"},
        {"QUANDO", "0001-01-01T00:00:01", "01/01/0001 00:00:01,000"},
        {"QUANDO", "9999-12-31T23:59:59.999", "31/12/9999 23:59:59,999"},
        {"QUANDO", "2024-03-01T25:00:00", ""},
        {"QUANDO", "2024-03-01T10:20", "01/03/2024 10:20:00,000"},
        {"DIA", "2024-03-01T10:20:30", "01/03/2024 00:00:00,000"},
        {"HORA", "10:20:30.456", "10:20:30,456"},
        {"HORA", "23:59:59.999", "23:59:59,999"},
        {"DIA", "sem data", ""},
        {"HORA", "25:00:00", ""},   // times the clock lacks read as no value
        {"QUANDO", "2024-03-01 10:61:00", ""},
        {"DIA", "2024-03-01 25:00:00", "01/03/2024 00:00:00,000"},
    };
    std::string rows;
    for (size_t i = 0; i < std::size(cases); ++i)
        rows += Format("INSERT INTO AGENDA (ID, %s, N) VALUES (%d, '%s', 'a');", cases[i].Column,
                       static_cast<int>(i + 1), cases[i].Stored);
    TBDETestDatabase db("CREATE TABLE AGENDA (ID INTEGER PRIMARY KEY, QUANDO DATETIME, HORA TIME, DIA DATE, "
                        "N VARCHAR(10));" + rows);
    TTable table(nullptr);
    table.SetDatabaseName(db.Name());
    table.SetTableName("AGENDA");
    table.Open();
    const auto shown = [](TField* field) {
        if (field->IsNull()) return std::string();
        const TDateTime value = field->GetAsDateTime();
        return FormatDateTime(field->GetDataType() == ftTime ? "hh:nn:ss,zzz" : "dd/mm/yyyy hh:nn:ss,zzz", value);
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored);
        EXPECT_EQ(shown(table.FieldByName(c.Column)), c.Shown);
        table.Edit();
        table.FieldByName("N")->SetAsString("b");
        table.Post();
        EXPECT_EQ(table.FieldByName("N")->GetAsString(), "b");
        table.Next();
    }
    TQuery stored(nullptr);
    stored.SetDatabaseName(db.Name());
    stored.GetSQL()->SetText("SELECT COALESCE(QUANDO, HORA, DIA) || ' ' || N AS T FROM AGENDA ORDER BY ID");
    stored.Open();
    for (const TCase& c : cases) {
        EXPECT_EQ(stored.FieldByName("T")->GetAsString(), c.Stored + std::string(" b"));
        stored.Next();
    }

    // Written with their milliseconds, read back and found by them.
    table.First();
    const TDateTime moment = EncodeDateTime(2024, 3, 1, 10, 20, 30, 7);
    const TDateTime late = EncodeDateTime(9999, 12, 31, 23, 59, 59, 998);
    table.Edit();
    table.FieldByName("QUANDO")->SetAsDateTime(moment);
    table.Post();
    table.Next();
    table.Edit();
    table.FieldByName("QUANDO")->SetAsDateTime(late);
    table.FieldByName("HORA")->SetAsDateTime(EncodeTime(23, 59, 59, 1));
    table.Post();
    TTable again(nullptr);
    again.SetDatabaseName(db.Name());
    again.SetTableName("AGENDA");
    again.Open();
    ASSERT_TRUE(again.Locate("QUANDO", Variant::FromDate(late), {}));
    EXPECT_EQ(again.FieldByName("ID")->GetAsInteger(), 2);
    EXPECT_EQ(shown(again.FieldByName("HORA")), "23:59:59,001");
    ASSERT_TRUE(again.Locate("QUANDO", Variant::FromDate(moment), {}));
    EXPECT_EQ(again.FieldByName("ID")->GetAsInteger(), 1);
    // A millisecond off is another moment (the ISO row holds 10:20:30.000).
    EXPECT_FALSE(again.Locate("QUANDO", Variant::FromDate(EncodeDateTime(2024, 3, 1, 10, 20, 30, 6)), {}));
    stored.Close();
    stored.GetSQL()->SetText("SELECT QUANDO || ' ' || HORA AS T FROM AGENDA WHERE ID = 2");
    stored.Open();
    EXPECT_EQ(stored.FieldByName("T")->GetAsString(), "9999-12-31 23:59:59.998 23:59:59.001");
}

// A record appended with fields left empty gives those columns the table's
// defaults: every column was written, a null included, so a NOT NULL column
// with a default refused the row and another lost its default. An empty text
// is a value and is stored as such.
TEST_F(DBTables, AppendedRowsTakeTheTablesDefaults) {
    TBDETestDatabase db("CREATE TABLE FICHA (ID INTEGER PRIMARY KEY, S VARCHAR(10) NOT NULL DEFAULT 'ativo', "
                        "M VARCHAR(10) DEFAULT 'x', N INT DEFAULT 7, Q DATETIME);");
    TTable table(nullptr);
    table.SetDatabaseName(db.Name());
    table.SetTableName("FICHA");
    table.Open();
    table.Append();
    table.FieldByName("Q")->SetAsDateTime(EncodeDateTime(2024, 3, 1, 10, 20, 30, 5));
    table.Post();
    EXPECT_EQ(table.FieldByName("S")->GetAsString(), "ativo");
    table.Append();
    table.FieldByName("S")->SetAsString("");
    table.FieldByName("M")->SetAsString("");
    table.Post();
    table.Append();
    table.Post();
    TQuery stored(nullptr);
    stored.SetDatabaseName(db.Name());
    stored.GetSQL()->SetText("SELECT group_concat(ID || ':' || quote(S) || ',' || quote(M) || ',' || quote(N) || ',' || "
                             "quote(Q), ' ') AS T FROM (SELECT * FROM FICHA ORDER BY ID)");
    stored.Open();
    EXPECT_EQ(stored.FieldByName("T")->GetAsString(),
              "1:'ativo','x',7,'2024-03-01 10:20:30.005' 2:'','',7,NULL 3:'ativo','x',7,NULL");
}

TEST_F(DBTables, QueriesRunTheirText) {
    TQuery query(nullptr);
    query.SetDatabaseName(Db.Name());
    query.GetSQL()->Add("SELECT NOME, NOTA FROM ALUNO");
    query.GetSQL()->Add("ORDER BY NOTA");
    query.Prepare();
    EXPECT_TRUE(query.GetPrepared());
    query.Open();
    EXPECT_FALSE(query.CanModify());
    EXPECT_EQ(Column(&query, "NOME"), "Daniel,Bruno,carla,Ana");
    EXPECT_EQ(query.FieldByName("NOTA")->GetDataType(), ftFloat);
    // A change of the text closes and unprepares the query.
    query.GetSQL()->SetText("SELECT COUNT(*) AS N FROM ALUNO WHERE CURSO = 'MAT'\n");
    EXPECT_FALSE(query.GetActive());
    EXPECT_FALSE(query.GetPrepared());
    query.Open();
    EXPECT_EQ(query.FieldByName("N")->GetAsInteger(), 2);
    query.Close();

    query.GetSQL()->SetText("SELECT * FROM ALUNO ORDER BY \"NO SUCH\"");
    EXPECT_THROW(query.Open(), EDBEngineError);
    EXPECT_FALSE(query.GetActive());
    EXPECT_THROW(query.Prepare(), EDBEngineError);

    query.GetSQL()->SetText("UPDATE ALUNO SET NOTA = 10 WHERE ID = 4");
    query.ExecSQL();
    query.GetSQL()->SetText("SELECT NOTA FROM ALUNO WHERE ID = 4");
    query.Open();
    EXPECT_EQ(query.FieldByName("NOTA")->GetAsFloat(), 10.0);
}

// A statement holding a zero byte is refused before anything runs: the
// engine read it up to that byte, so that what followed was left out unseen
// and each of these deleted every row.
TEST_F(DBTables, AStatementHoldingAZeroByteIsRefused) {
    using namespace std::string_literals;
    TQuery query(nullptr);
    query.SetDatabaseName(Db.Name());
    for (const std::string& text : {"DELETE FROM ALUNO\0 WHERE ID < 0"s,
                                    "DELETE FROM ALUNO WHERE NOTA > 0\0 AND ID = 7"s}) {
        for (const bool execute : {true, false}) {
            SCOPED_TRACE(execute ? "ExecSQL" : "Open");
            query.GetSQL()->SetText(text);
            ASSERT_NE(query.GetSQL()->GetText().find('\0'), std::string::npos);
            EXPECT_THROW(execute ? query.ExecSQL() : query.Open(), EDBEngineError);
        }
    }
    Table->Open();
    EXPECT_EQ(Column(Table.get(), "ID"), "1,2,3,4");
}

// A database name holding a zero byte is refused: the engine read it up to
// that byte and opened another file ("dados.db<zero byte>.bak" opened
// dados.db), and a statement run on it changed that file.
TEST_F(DBTables, ADatabaseNameHoldingAZeroByteIsRefused) {
    const std::string name = Db.Name() + std::string("\0.bak", 5);
    Table->SetDatabaseName(name);
    TQuery query(nullptr);
    query.SetDatabaseName(name);
    query.GetSQL()->SetText("DELETE FROM ALUNO");
    const std::function<void()> uses[] = {
        [&] { Table->Open(); },
        [&] { query.ExecSQL(); },
        [&] { ExecuteEngineStatement(name, "DELETE FROM ALUNO"); },
    };
    for (const auto& use : uses) {
        try {
            use();
            ADD_FAILURE() << "opened";
        } catch (const EDBEngineError& e) {
            EXPECT_STREQ(e.what(), "O nome do banco de dados contém um byte zero");
        }
    }
    EXPECT_FALSE(Table->GetActive());
    Table->SetDatabaseName(Db.Name());
    Table->Open();
    EXPECT_EQ(Column(Table.get(), "ID"), "1,2,3,4");
}

}  // namespace

// A column of bytes: its field gives the bytes, and Locate, Lookup and a key
// search by them find their own row, every byte compared (NULs, 0xFF, no
// byte against null, a letter against its other case).
TEST(DBTablesBytesKeys, BytesFindTheirOwnRow) {
    TBDETestDatabase db("CREATE TABLE CHAVE (K VARBYTES(4), N VARCHAR(10));"
                        "CREATE INDEX CHAVE_K ON CHAVE (K);"
                        "INSERT INTO CHAVE VALUES (X'00', 'nul'), (X'0000', 'nul2'), (X'41FF00', 'AFF0'),"
                        " (X'41FF01', 'AFF1'), (X'', 'vazio'), (NULL, 'nulo'), (X'61', 'a'), (X'41', 'A');");
    TTable table(nullptr);
    table.SetDatabaseName(db.Name());
    table.SetTableName("CHAVE");
    table.Open();
    const struct {
        std::vector<uint8_t> Bytes;
        const char* Name;
    } cases[] = {
        {{0x00}, "nul"}, {{0x00, 0x00}, "nul2"}, {{0x41, 0xFF, 0x00}, "AFF0"}, {{0x41, 0xFF, 0x01}, "AFF1"},
        {{}, "vazio"},   {{0x61}, "a"},          {{0x41}, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        table.SetIndexFieldNames("");
        ASSERT_TRUE(table.Locate("N", Variant(c.Name), {}));
        const Variant value = table.FieldByName("K")->GetValue();
        ASSERT_TRUE(value.IsArray());
        EXPECT_EQ(value.ToBytes(), c.Bytes);
        const Variant bytes = Variant::FromBytes(c.Bytes);
        table.First();
        EXPECT_TRUE(table.Locate("K", bytes, {loCaseInsensitive}));
        EXPECT_EQ(table.FieldByName("N")->GetAsString(), c.Name);
        EXPECT_EQ(table.Lookup("K", bytes, "N").ToString(), c.Name);
        table.First();
        EXPECT_TRUE(table.Locate("K;N", VarArrayOf({bytes, Variant(c.Name)}), {}));
        EXPECT_EQ(table.FieldByName("N")->GetAsString(), c.Name);
        table.SetIndexFieldNames("K");
        table.First();
        EXPECT_TRUE(table.FindKey({bytes}));
        EXPECT_EQ(table.FieldByName("N")->GetAsString(), c.Name);
    }
    table.SetIndexFieldNames("");
    EXPECT_FALSE(table.Locate("K", Variant::FromBytes({0x41, 0xFF}), {}));
    EXPECT_FALSE(table.Locate("K", Variant::FromBytes({0x00, 0x00, 0x00}), {}));
    EXPECT_TRUE(table.Locate("K", Variant::Null(), {}));
    EXPECT_EQ(table.FieldByName("N")->GetAsString(), "nulo");
}

namespace {

// The stored values of a table as SQLite quotes them, one row a line.
std::string QuotedRows(const TBDETestDatabase& db, const std::string& table, const std::string& columns) {
    TQuery stored(nullptr);
    stored.SetDatabaseName(db.Name());
    stored.GetSQL()->SetText("SELECT group_concat(T, '|') AS T FROM (SELECT " + columns + " AS T FROM " + table +
                             " ORDER BY rowid)");
    stored.Open();
    return stored.FieldByName("T")->GetAsString();
}

std::unique_ptr<TTable> OpenTable(const TBDETestDatabase& db, const char* name) {
    auto table = std::make_unique<TTable>(nullptr);
    table->SetDatabaseName(db.Name());
    table->SetTableName(name);
    table->Open();
    return table;
}

}  // namespace

// A value that no field of its column can hold (a number beyond 64 bits, or
// beyond an integer's 32 or a small integer's 16 bits, a text that is no
// number or truth) reads as
// no value, where it raised on every read of its row or, in a small integer,
// read as another number; an edit of another column leaves it in the file as
// it is, and a value the user gives replaces it.
TEST(DBTablesWholeNumbers, ValuesNoFieldHoldsReadAsNoneAndStay) {
    struct TCase {
        const char* Column;
        const char* Stored;   // as SQL, and as SQLite quotes it in the file
        const char* Quoted;
        const char* Shown;
    };
    const TCase cases[] = {
        {"B", "1e20", "1.0e+20", ""},
        {"B", "-1e19", "-1.0e+19", ""},
        {"I", "99999999999999999999", "1.0e+20", ""},
        {"I", "3000000000", "3000000000", ""},
        {"I", "-2147483649", "-2147483649", ""},
        {"I", "'abc'", "'abc'", ""},
        {"I", "X'01'", "X'01'", ""},
        {"S", "100000", "100000", ""},
        {"S", "-40000", "-40000", ""},
        {"F", "'abc'", "'abc'", ""},
        {"L", "'talvez'", "'talvez'", ""},
        {"I", "2.5", "2.5", ""},   // a fraction read as 2
        {"I", "-0.5", "-0.5", ""},
        {"S", "'7.25'", "7.25", ""},
        {"B", "-1.5", "-1.5", ""},
        {"I", "'42'", "42", "42"},   // what a field holds still reads
        {"S", "-32768", "-32768", "-32768"},
        {"F", "1.5", "1.5", "1,5"},
        {"L", "1", "1", "Verdadeiro"},
    };
    std::string rows;
    for (size_t i = 0; i < std::size(cases); ++i)
        rows += Format("INSERT INTO CONTA (ID, %s, N) VALUES (%d, %s, 'a');", cases[i].Column, static_cast<int>(i + 1),
                       cases[i].Stored);
    TBDETestDatabase db("CREATE TABLE CONTA (ID INTEGER PRIMARY KEY, I INT, B BIGINT, S SMALLINT, F FLOAT, "
                        "L BOOLEAN, N VARCHAR(4));" + rows);
    auto table = OpenTable(db, "CONTA");
    std::string expected;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored);
        TField* field = table->FieldByName(c.Column);
        EXPECT_EQ(field->GetAsString(), c.Shown);
        EXPECT_EQ(field->IsNull(), *c.Shown == 0);
        EXPECT_EQ(field->GetAsVariant().IsNull(), *c.Shown == 0);
        table->Edit();
        table->FieldByName("N")->SetAsString("b");
        table->Post();
        expected += (expected.empty() ? "" : "|") + std::string(c.Quoted) + " b";
        table->Next();
    }
    EXPECT_TRUE(table->GetEof());
    EXPECT_EQ(QuotedRows(db, "CONTA", "quote(COALESCE(I, B, S, F, L)) || ' ' || N"), expected);
    // A lookup answers what the field reads.
    EXPECT_TRUE(table->Lookup("ID", Variant(1), "B").IsNull());
    EXPECT_TRUE(table->Lookup("ID", Variant(4), "I").IsNull());
    EXPECT_TRUE(table->Lookup("ID", Variant(12), "I").IsNull());
    EXPECT_EQ(table->Lookup("ID", Variant(16), "I").ToInt64(), 42);

    ASSERT_TRUE(table->Locate("ID", Variant(8), {}));
    table->Edit();
    table->FieldByName("S")->SetAsInteger(5);
    table->Post();
    ASSERT_TRUE(table->Locate("ID", Variant(1), {}));
    table->Edit();
    table->FieldByName("B")->Clear();
    table->Post();
    EXPECT_EQ(QuotedRows(db, "CONTA WHERE ID IN (1, 8)", "quote(B) || ' ' || quote(S)"), "NULL NULL|NULL 5");
}

// Declared sizes are read as whole numbers, and those beyond the engine's
// largest field are taken as it: through a 32-bit conversion a size beyond
// it came out as any number, VARCHAR(4294967336) a field of 40 characters
// that cut its texts, BYTES(99999999999) one of 1215752191 bytes.
TEST(DBTablesDeclaredSizes, SizesReadWholeAndBounded) {
    const struct {
        const char* Declared;
        TFieldType Type;
        int32_t Size;
    } cases[] = {
        {"VARCHAR(40)", ftString, 40},
        {"VARCHAR(4294967336)", ftString, 8192},
        {"CHAR(99999999999999999999999)", ftString, 8192},
        {"VARCHAR( 12 )", ftString, 12},
        {"VARCHAR(-3)", ftString, 255},
        {"VARCHAR(+7)", ftString, 7},
        {"VARCHAR(8193)", ftString, 8192},
        {"BYTES(99999999999)", ftBytes, 8192},
        {"BYTES(4294967297)", ftBytes, 8192},
        {"VARBYTES(16)", ftVarBytes, 16},
        {"DECIMAL(99999999999,2)", ftFloat, 0},
    };
    std::string columns;
    for (size_t i = 0; i < std::size(cases); ++i)
        columns += Format(", C%d %s", static_cast<int>(i), cases[i].Declared);
    const std::string text(50, 'x');
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY" + columns + ");"
                        "INSERT INTO T (ID, C1) VALUES (1, '" + text + "');");
    auto table = OpenTable(db, "T");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Declared);
        TField* field = table->FieldByName(Format("C%d", static_cast<int>(i)));
        EXPECT_EQ(field->GetDataType(), cases[i].Type);
        EXPECT_EQ(field->GetSize(), cases[i].Size);
    }
    EXPECT_EQ(table->FieldByName("C1")->GetAsString(), text);
}


// The file keeps a text of any length in any column: a text column's field
// is as wide as its longest value, so that each reads whole (a VARCHAR(4)
// read "abcd" of "abcdefgh", an expression 255 characters of a longer text),
// and a column whose longest value is beyond the largest field is a memo.
// Edits of another column leave the texts as the file holds them; the wide
// field writes a long text whole.
TEST(DBTablesLongTexts, TextsLongerThanTheirColumnReadWhole) {
    const std::string huge = std::string(9000, 'z') + "fim";
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, C VARCHAR(4), U VARCHAR(2), M VARCHAR(10), "
                        "N VARCHAR(4));"
                        "INSERT INTO T VALUES (1, 'abcdefgh', 'çã', 'curto', 'a');"
                        "INSERT INTO T VALUES (2, 'ab', 'ãé\xF0\x9F\x98\x80', '" + huge + "', 'a');"
                        "INSERT INTO T VALUES (3, 123456, NULL, NULL, 'a');");
    auto table = OpenTable(db, "T");
    EXPECT_EQ(table->FieldByName("C")->GetDataType(), ftString);
    EXPECT_EQ(table->FieldByName("C")->GetSize(), 8);
    EXPECT_EQ(table->FieldByName("U")->GetSize(), 3);   // characters, not bytes
    EXPECT_EQ(table->FieldByName("M")->GetDataType(), ftMemo);
    const char* const shown[][3] = {{"abcdefgh", "çã", "curto"}, {"ab", "ãé\xF0\x9F\x98\x80", nullptr}, {"123456", "", ""}};
    for (const auto& row : shown) {
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(table->FieldByName("C")->GetAsString(), row[0]);
        EXPECT_EQ(table->FieldByName("U")->GetAsString(), row[1]);
        EXPECT_EQ(table->FieldByName("M")->GetAsString(), row[2] ? std::string(row[2]) : huge);
        table->Edit();
        table->FieldByName("N")->SetAsString("b");
        table->Post();
        table->Next();
    }
    EXPECT_EQ(QuotedRows(db, "T", "C || ' ' || coalesce(U, '-') || ' ' || coalesce(length(M), '-') || ' ' || N"),
              "abcdefgh çã 5 b|ab ãé\xF0\x9F\x98\x80 9003 b|123456 - - b");
    table->First();
    table->Edit();
    table->FieldByName("C")->SetAsString("12345678");
    table->Post();
    EXPECT_EQ(QuotedRows(db, "T WHERE ID = 1", "C"), "12345678");

    // An expression declares no size: its text reads whole.
    TQuery query(nullptr);
    query.SetDatabaseName(db.Name());
    query.GetSQL()->SetText("SELECT printf('%.300c', 'x') || C AS X FROM T ORDER BY ID");
    query.Open();
    EXPECT_EQ(query.FieldByName("X")->GetAsString(), std::string(300, 'x') + "12345678");
}

// A damaged file whose table gives one row id twice (the second row's id
// written over with the first's): opening the table raises an engine error
// that says so, where a pass over the rows never ended, as moving on from
// the second row found the first again.
TEST(DBTablesDamagedFiles, ARowIdGivenTwiceIsRefused) {
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, C VARCHAR(4));"
                        "INSERT INTO T VALUES (1, 'um'), (2, 'dois'), (3, 'tres');");
    std::string file;
    {
        std::ifstream in(db.Name(), std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The table's rows are the cells of its root page (page 2), a leaf:
    // each cell its payload's size and its row id, one byte each here.
    ASSERT_GE(file.size(), 18u);
    const size_t pageSize = static_cast<uint8_t>(file[16]) << 8 | static_cast<uint8_t>(file[17]);
    ASSERT_GE(file.size(), 2 * pageSize);
    const size_t page = pageSize;
    ASSERT_EQ(file[page], 0x0D);   // a table leaf
    ASSERT_EQ(static_cast<uint8_t>(file[page + 4]), 3);   // three cells
    std::vector<size_t> rowIds;
    for (size_t cell = 0; cell < 3; ++cell) {
        const size_t at = static_cast<uint8_t>(file[page + 8 + 2 * cell]) << 8 |
                          static_cast<uint8_t>(file[page + 9 + 2 * cell]);
        rowIds.push_back(page + at + 1);
    }
    ASSERT_EQ(file[rowIds[0]], 1);
    ASSERT_EQ(file[rowIds[1]], 2);
    file[rowIds[1]] = 1;
    {
        std::ofstream out(db.Name(), std::ios::binary | std::ios::trunc);
        out << file;
    }
    const int code = childprocess::Run(
        [&db] {
            TTable table(nullptr);
            table.SetDatabaseName(db.Name());
            table.SetTableName("T");
            try {
                table.Open();
            } catch (const EDBEngineError& e) {
                return std::string(e.what()) == "Tabela 'T' danificada: a linha 1 aparece mais de uma vez" ? 0 : 2;
            }
            int rows = 0;
            while (!table.GetEof()) table.Next(), ++rows;
            return 3;
        },
        20);
    EXPECT_EQ(code, 0);
}

// A lookup whose result is a calculated field answers its value for the row
// found, as the field reads it there; it read a value before the row's
// first, past the row's values (a fault, or any value).
TEST(DBTablesLookups, ACalculatedResultIsCalculatedForTheRowFound) {
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, N VARCHAR(4));"
                        "INSERT INTO T VALUES (1, 'um'), (2, 'dois');");
    const int code = childprocess::Run(
        [&db] {
            TTable table(nullptr);
            table.SetDatabaseName(db.Name());
            table.SetTableName("T");
            auto* id = new TIntegerField(&table);
            id->SetFieldName("ID");
            id->SetDataSet(&table);
            auto* name = new TStringField(&table);
            name->SetFieldName("N");
            name->SetSize(4);
            name->SetDataSet(&table);
            auto* shout = new TStringField(&table);
            shout->SetFieldName("GRITO");
            shout->SetFieldKind(fkCalculated);
            shout->SetDataSet(&table);
            table.OnCalcFields = [&](TDataSet*) { shout->SetAsString(name->GetAsString() + "!"); };
            table.Open();
            if (table.Lookup("ID", Variant(2), "GRITO").ToString() != "dois!") return 2;
            if (!table.Lookup("ID", Variant(3), "GRITO").IsNull()) return 3;
            // The record shown keeps its own.
            return shout->GetAsString() == "um!" && id->GetAsInteger() == 1 ? 0 : 4;
        },
        20);
    EXPECT_EQ(code, 0);
}

// A column of an expression declares no type: its first row's value gave it
// one, and a later value it did not fit read as none (a whole number beyond
// 32 bits, a text) or rounded (2.5 read 2); a 64-bit MAX(ID) alone read as
// none. Such a column takes the widest kind its rows hold.
TEST(DBTablesQueries, ExpressionColumnsTakeTheWidestKindTheirRowsHold) {
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, N VARCHAR(4));"
                        "INSERT INTO T VALUES (1, 'a'), (9000000000, 'b');");
    const struct {
        const char* Sql;
        TFieldType Type;
        const char* Shown;   // the rows, "|" between them
    } cases[] = {
        {"SELECT MAX(ID) AS X FROM T", ftLargeint, "9000000000"},
        {"SELECT ID + 0 AS X FROM T ORDER BY ID", ftLargeint, "1|9000000000"},
        {"SELECT 1 AS X UNION ALL SELECT -2147483649", ftLargeint, "1|-2147483649"},
        {"SELECT 1 AS X UNION ALL SELECT 2.5", ftFloat, "1|2,5"},
        {"SELECT 1 AS X UNION ALL SELECT 9000000000 UNION ALL SELECT 0.5", ftFloat, "1|9000000000|0,5"},
        {"SELECT 1 AS X UNION ALL SELECT 'abc'", ftString, "1|abc"},
        {"SELECT 'abc' AS X UNION ALL SELECT 7", ftString, "abc|7"},
        {"SELECT NULL AS X UNION ALL SELECT 7", ftString, "|7"},
        {"SELECT 1 AS X UNION ALL SELECT NULL UNION ALL SELECT 2147483647", ftInteger, "1||2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        TQuery query(nullptr);
        query.SetDatabaseName(db.Name());
        query.GetSQL()->SetText(c.Sql);
        query.Open();
        EXPECT_EQ(query.FieldByName("X")->GetDataType(), c.Type);
        std::string shown;
        for (query.First(); !query.GetEof(); query.Next())
            shown += (query.GetRecNo() > 1 ? "|" : "") + query.FieldByName("X")->GetAsString();
        EXPECT_EQ(shown, c.Shown);
    }
}


// A lookup of several result fields (";" between them) answers an array of
// their values, in the order given, as the other datasets' lookups do: it
// raised "Campo 'A;B' não encontrado". A value a field cannot hold is none
// there too.
TEST(DBTablesLookups, SeveralResultFieldsAnswerAnArray) {
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, A VARCHAR(4), B VARCHAR(4), I INT);"
                        "INSERT INTO T VALUES (1, 'um', 'one', 5000000000), (2, 'dois', NULL, 7);");
    auto table = OpenTable(db, "T");
    const struct {
        int Key;
        const char* Fields;
        const char* Values;   // "|" between them; "-" none
    } cases[] = {
        {1, "A;B", "um|one"},         {1, "B; A", "one|um"},    {2, "A;B;I;ID", "dois|-|7|2"},
        {1, "I;A", "-|um"},           {2, "A;A", "dois|dois"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fields);
        const Variant found = table->Lookup("ID", Variant(c.Key), c.Fields);
        ASSERT_TRUE(found.IsArray());
        std::string values;
        for (int i = found.ArrayLowBound(); i <= found.ArrayHighBound(); ++i) {
            const Variant item = found.GetElement(i);
            values += (values.empty() ? "" : "|") + (item.IsNull() ? std::string("-") : item.ToString());
        }
        EXPECT_EQ(values, c.Values);
    }
    EXPECT_EQ(table->Lookup("ID", Variant(2), "A").ToString(), "dois");
    EXPECT_TRUE(table->Lookup("ID", Variant(3), "A;B").IsNull());
    EXPECT_THROW(table->Lookup("ID", Variant(1), "A;NADA"), EDatabaseError);
    // The record shown stays.
    EXPECT_EQ(table->FieldByName("ID")->GetAsInteger(), 1);
}

// Two table objects on one file: an edit posted by one writes only the
// columns it changed, so another's change to the same row stays; an edit
// of a column the other changed meanwhile, or of a row the other deleted,
// is refused and stays open for the user: the first wrote over the other's
// value unseen, the second was told stored and was lost (and the table
// showed another row).
TEST(DBTablesTwoObjects, AnEditOfWhatTheOtherChangedMeanwhileIsRefused) {
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, A VARCHAR(4), B VARCHAR(4));"
                        "INSERT INTO T VALUES (1, 'a', 'b'), (2, 'c', 'd');");
    auto first = OpenTable(db, "T");
    auto second = OpenTable(db, "T");
    // Sets column of the table's row to value and posts.
    auto post = [](TTable* table, const char* column, const char* value) {
        table->Edit();
        table->FieldByName(column)->SetAsString(value);
        table->Post();
    };
    // The same, refused with message; the record stays open.
    auto refused = [](TTable* table, const char* column, const char* value, const char* message) {
        table->Edit();
        table->FieldByName(column)->SetAsString(value);
        try {
            table->Post();
            ADD_FAILURE() << "posted";
        } catch (const EDatabaseError& e) {
            EXPECT_STREQ(e.what(), message);
        }
        EXPECT_EQ(table->GetState(), dsEdit);
        EXPECT_EQ(table->FieldByName(column)->GetAsString(), value);
        table->Cancel();
        table->Refresh();
    };
    first->Last();
    post(first.get(), "B", "D");
    second->Last();
    post(second.get(), "A", "C");
    EXPECT_EQ(QuotedRows(db, "T", "ID || A || B"), "1ab|2CD");

    first->Refresh();
    post(first.get(), "A", "P");
    refused(second.get(), "A", "Q", "Registro alterado por outro usuário");
    EXPECT_EQ(QuotedRows(db, "T", "ID || A || B"), "1ab|2PD");
    EXPECT_EQ(second->FieldByName("A")->GetAsString(), "P");
    post(second.get(), "A", "Q");
    EXPECT_EQ(QuotedRows(db, "T", "ID || A || B"), "1ab|2QD");

    first->First();
    first->Delete();
    second->First();
    refused(second.get(), "A", "x", "Registro não encontrado");
    EXPECT_EQ(QuotedRows(db, "T", "ID || A || B"), "2QD");
    EXPECT_EQ(Column(second.get(), "A"), "Q");
}

// A text field of the application's own with a set size, narrower than the
// texts its column holds, reads them whole while the table is open: it read
// "abcd" of "abcdefgh", and the text given back to it stored those four
// characters alone; over a column its long texts made a memo the table did
// not open at all (a text field over a memo). Its own size comes back on
// close.
TEST(DBTablesLongTexts, TextFieldsOfASetSizeReadTheirTextsWhole) {
    const std::string huge = std::string(9000, 'z') + "fim";
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, C VARCHAR(4), M VARCHAR(4), W VARCHAR(4), "
                        "N VARCHAR(4));"
                        "INSERT INTO T VALUES (1, 'abcdefgh', '" + huge + "', 'ab', 'a');");
    TTable table(nullptr);
    table.SetDatabaseName(db.Name());
    table.SetTableName("T");
    const struct {
        const char* Name;
        int32_t Size;
    } fields[] = {{"C", 4}, {"M", 4}, {"W", 10}, {"N", 4}};
    std::vector<TStringField*> made;
    for (const auto& f : fields) {
        auto* field = new TStringField(&table);
        field->SetFieldName(f.Name);
        field->SetSize(f.Size);
        field->SetDataSet(&table);
        made.push_back(field);
    }
    ASSERT_NO_THROW(table.Open());
    EXPECT_EQ(made[0]->GetAsString(), "abcdefgh");
    EXPECT_EQ(made[1]->GetAsString(), huge);
    EXPECT_EQ(made[2]->GetSize(), 10);
    EXPECT_EQ(made[3]->GetSize(), 4);
    table.Edit();
    made[0]->SetAsString(made[0]->GetAsString());
    made[1]->SetAsString(made[1]->GetAsString());
    made[3]->SetAsString("b");
    table.Post();
    EXPECT_EQ(QuotedRows(db, "T", "C || ' ' || length(M) || ' ' || N"), "abcdefgh 9003 b");
    table.Edit();
    made[0]->SetAsString("1234567");
    table.Post();
    EXPECT_EQ(QuotedRows(db, "T", "C"), "1234567");
    table.Close();
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i]->GetSize(), fields[i].Size) << fields[i].Name;
}

// The row id is kept in a 32-bit field: a row whose id is beyond it showed
// an empty key, which copied elsewhere was no value (a record appended with
// it took a new id). Such a table is refused with a message naming the key,
// also when it is read again, which keeps the rows read before; a new row
// that would get such an id is not stored.
TEST(DBTablesWholeNumbers, RowIdsBeyondTheirFieldAreRefused) {
    const char* const message =
        "Tabela 'T': %s não é um valor válido para o campo 'ID'. O intervalo permitido é de -2147483648 até "
        "2147483647";
    for (const char* id : {"5000000000", "-2147483649", "9223372036854775807"}) {
        SCOPED_TRACE(id);
        TBDETestDatabase db(Format("CREATE TABLE T (ID INTEGER PRIMARY KEY, N VARCHAR(4));"
                                   "INSERT INTO T VALUES (1, 'a'), (%s, 'b');",
                                   id));
        TTable table(nullptr);
        table.SetDatabaseName(db.Name());
        table.SetTableName("T");
        try {
            table.Open();
            ADD_FAILURE() << "opened";
        } catch (const EDBEngineError& e) {
            EXPECT_EQ(std::string(e.what()), Format(message, id));
        }
        EXPECT_FALSE(table.GetActive());
    }

    // The new row would take the id after the greatest.
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, N VARCHAR(4));"
                        "CREATE TABLE A (ID INTEGER PRIMARY KEY AUTOINCREMENT, N VARCHAR(4));"
                        "INSERT INTO T VALUES (2147483647, 'a');"
                        "INSERT INTO A VALUES (2147483647, 'a'); DELETE FROM A;");
    for (const char* name : {"T", "A"}) {
        SCOPED_TRACE(name);
        auto table = OpenTable(db, name);
        table->Append();
        table->FieldByName("N")->SetAsString("b");
        try {
            table->Post();
            ADD_FAILURE() << "posted";
        } catch (const EDBEngineError& e) {
            EXPECT_EQ(std::string(e.what()),
                      Format("Tabela '%s': 2147483648 não é um valor válido para o campo 'ID'. O intervalo "
                             "permitido é de -2147483648 até 2147483647",
                             name));
        }
        table->Cancel();
        EXPECT_EQ(QuotedRows(db, name, "ID || N"), std::string(name) == "T" ? "2147483647a" : "");
        // A key given is stored.
        table->Append();
        table->FieldByName("ID")->SetAsInteger(7);
        table->FieldByName("N")->SetAsString("c");
        table->Post();
        EXPECT_EQ(table->FieldByName("ID")->GetAsInteger(), 7);
    }

    auto table = OpenTable(db, "T");
    db.Run("INSERT INTO T VALUES (2147483648, 'x');");
    EXPECT_THROW(table->Refresh(), EDBEngineError);
    EXPECT_EQ(Column(table.get(), "N"), "c,a");
    // Another INT column holds any number, shown empty where its field
    // cannot hold it.
    TBDETestDatabase other("CREATE TABLE T (ID INT PRIMARY KEY, N VARCHAR(4));"
                           "INSERT INTO T VALUES (5000000000, 'a');");
    auto wide = OpenTable(other, "T");
    EXPECT_TRUE(wide->FieldByName("ID")->IsNull());
}

// An edit of the row-id key moves the row to its new id: the table stays on
// it, where it showed the first row after the post, and the next edit went
// there.
TEST(DBTablesWholeNumbers, AnEditedRowIdKeepsItsRowShown) {
    for (const char* key : {"INTEGER PRIMARY KEY", "INT PRIMARY KEY"}) {
        SCOPED_TRACE(key);
        TBDETestDatabase db(Format("CREATE TABLE T (ID %s, N VARCHAR(4));"
                                   "INSERT INTO T VALUES (1, 'a'), (2, 'b'), (3, 'c');",
                                   key));
        auto table = OpenTable(db, "T");
        table->Next();
        table->Edit();
        table->FieldByName("ID")->SetAsInteger(10);
        table->Post();
        EXPECT_EQ(table->FieldByName("ID")->GetAsInteger(), 10);
        EXPECT_EQ(table->FieldByName("N")->GetAsString(), "b");
        table->Edit();
        table->FieldByName("N")->SetAsString("x");
        table->Post();
        EXPECT_EQ(QuotedRows(db, "T WHERE ID = 10", "N"), "x");
        EXPECT_EQ(QuotedRows(db, "T WHERE ID <> 10", "ID || N"), "1a|3c");
    }
}

// A table of a column named as the row id ("rowid", "_rowid_" or "oid")
// reads its rows by another of those names: the column was read for the row
// id, every row's id was 0 and the table was refused as damaged. Its rows
// are edited, added and deleted; a table whose columns take all three names
// is refused with a message that says so.
TEST(DBTablesDamagedFiles, AColumnNamedAsTheRowIdIsAColumn) {
    for (const char* columns : {"rowid TEXT", "rowid TEXT, _rowid_ INT", "oid INT, ROWID TEXT"}) {
        SCOPED_TRACE(columns);
        TBDETestDatabase db(Format("CREATE TABLE T (%s, N VARCHAR(4));"
                                   "INSERT INTO T (N) VALUES ('a'), ('b'), ('c');",
                                   columns));
        auto table = OpenTable(db, "T");
        EXPECT_EQ(Column(table.get(), "N"), "a,b,c");
        table->First();
        table->Edit();
        table->FieldByName("N")->SetAsString("x");
        table->Post();
        table->Next();
        table->Delete();
        table->Append();
        table->FieldByName("N")->SetAsString("d");
        table->Post();
        EXPECT_EQ(table->FieldByName("N")->GetAsString(), "d");
        TQuery stored(nullptr);
        stored.SetDatabaseName(db.Name());
        stored.GetSQL()->SetText("SELECT group_concat(N, '|') AS T FROM (SELECT N FROM T ORDER BY N)");
        stored.Open();
        EXPECT_EQ(stored.FieldByName("T")->GetAsString(), "c|d|x");
    }
    TBDETestDatabase db("CREATE TABLE T (rowid TEXT, _rowid_ TEXT, oid TEXT);");
    try {
        OpenTable(db, "T");
        ADD_FAILURE() << "opened";
    } catch (const EDBEngineError& e) {
        EXPECT_STREQ(e.what(), "Tabela 'T': as colunas rowid, _rowid_ e oid escondem a identificação das linhas");
    }
}

namespace {

// What a connection of its own reads of the file: what was committed.
std::string CommittedRows(const TBDETestDatabase& db, const std::string& sql) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(db.Name().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::string rows;
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            rows += (rows.empty() ? "" : "|") + std::string(text ? text : "");
        }
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    return rows;
}

}  // namespace

// A post that fails (the disk fills up, a key is given twice) raises, the
// record stays open with the user's values, and the file keeps what it
// held; the next posts are stored for good, not left in a transaction that
// no one ends.
TEST(DBTablesDamagedFiles, AFailedPostKeepsTheFileAsItWas) {
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, N VARCHAR(4), B BLOB);"
                        "INSERT INTO T (N) VALUES ('a'), ('b');");
    auto table = OpenTable(db, "T");
    // The file may not grow past the pages it has.
    ExecuteEngineStatement(db.Name(), "PRAGMA max_page_count = " +
                                          CommittedRows(db, "PRAGMA page_count"));
    const std::string big(100000, 'z');
    table->Edit();
    table->FieldByName("B")->SetAsString(big);
    EXPECT_THROW(table->Post(), EDBEngineError);
    EXPECT_EQ(table->GetState(), dsEdit);
    EXPECT_EQ(table->FieldByName("B")->GetAsString().size(), big.size());
    table->Cancel();
    table->Append();
    table->FieldByName("N")->SetAsString("c");
    table->FieldByName("B")->SetAsString(big);
    EXPECT_THROW(table->Post(), EDBEngineError);
    EXPECT_EQ(table->GetState(), dsInsert);
    table->Cancel();
    EXPECT_EQ(CommittedRows(db, "SELECT ID || N || quote(B) FROM T"), "1aNULL|2bNULL");

    ExecuteEngineStatement(db.Name(), "PRAGMA max_page_count = 1000000");
    table->Append();
    table->FieldByName("ID")->SetAsInteger(2);
    EXPECT_THROW(table->Post(), EDBEngineError);
    table->Cancel();
    table->Append();
    table->FieldByName("N")->SetAsString("d");
    table->Post();
    table->First();
    table->Edit();
    table->FieldByName("N")->SetAsString("x");
    table->Post();
    EXPECT_EQ(CommittedRows(db, "SELECT ID || N FROM T"), "1x|2b|3d");
    EXPECT_EQ(Column(table.get(), "N"), "x,b,d");
}

// A filter expression the engine refuses raises and leaves the former one
// with its rows: kept, it failed every later reading of the rows, so a post
// stored its row and still raised, and the record stayed open.
TEST_F(DBTables, ARefusedFilterLeavesTheFormerOne) {
    Table->SetFilter("NOTA >= 6");
    Table->SetFiltered(true);
    Table->Open();
    EXPECT_THROW(Table->SetFilter("NOTA >= "), EDBEngineError);
    EXPECT_EQ(Table->GetFilter(), "NOTA >= 6");
    EXPECT_EQ(Column(Table.get(), "ID"), "1,2,3");
    Table->First();
    Table->Edit();
    Table->FieldByName("NOME")->SetAsString("Carla");
    Table->Post();
    EXPECT_EQ(Table->GetState(), dsBrowse);
    EXPECT_EQ(Column(Table.get(), "NOME"), "Carla,Ana,Bruno");

    Table->SetFiltered(false);
    Table->SetFilter("NOTA >");
    EXPECT_THROW(Table->SetFiltered(true), EDBEngineError);
    EXPECT_FALSE(Table->GetFiltered());
    EXPECT_EQ(Column(Table.get(), "ID"), "1,2,3,4");
    Table->Refresh();
    EXPECT_EQ(Table->GetRecordCount(), 4);
}

// Another program adds a row whose row-id key the table's field cannot
// hold while the table is open: a post, an edit or a delete is refused with
// the message naming that key, and the file keeps what it held. The change
// was stored and still told failed, so the user made it again and a new
// row was stored twice.
TEST(DBTablesWholeNumbers, AChangeToldFailedIsNotStored) {
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, N VARCHAR(8));"
                        "INSERT INTO T VALUES (1, 'a');");
    auto table = OpenTable(db, "T");
    db.Run("INSERT INTO T VALUES (-2147483649, 'x');");
    const std::string message =
        "Tabela 'T': -2147483649 não é um valor válido para o campo 'ID'. O intervalo permitido é de -2147483648 "
        "até 2147483647";
    const std::string before = "-2147483649x|1a";
    const std::function<void()> changes[] = {
        [&] {
            if (table->GetState() != dsInsert) table->Append();
            table->FieldByName("N")->SetAsString("novo");
            table->Post();
        },
        [&] {
            if (table->GetState() != dsEdit) table->Edit();
            table->FieldByName("N")->SetAsString("outro");
            table->Post();
        },
        [&] { table->Delete(); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        // Told failed twice, stored neither time.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                changes[i]();
                ADD_FAILURE() << "stored";
            } catch (const EDBEngineError& e) {
                EXPECT_EQ(e.what(), message);
            }
            EXPECT_EQ(CommittedRows(db, "SELECT ID || N FROM T ORDER BY ID"), before);
        }
        table->Cancel();
        EXPECT_EQ(table->FieldByName("N")->GetAsString(), "a");
    }
    // Once the other program's row is gone, the changes are stored.
    db.Run("DELETE FROM T WHERE ID < 0;");
    table->Refresh();
    changes[0]();
    table->First();
    changes[1]();
    EXPECT_EQ(CommittedRows(db, "SELECT ID || N FROM T ORDER BY ID"), "1outro|2novo");
}

// A filter holding a common table expression is refused with "Filtro
// inválido": one that names itself without end read the rows for ever. The
// rows of the filter before stay; the word in a text or a quoted name is no
// such expression. A filter without one that asks for hours of work (many
// copies of the table joined, a view of the file that names itself) is
// stopped and refused alike.
TEST_F(DBTables, AFilterHoldingATableExpressionIsRefused) {
    Db.Run("CREATE VIEW V AS WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C) SELECT X FROM C;");
    Table->SetFilter("NOTA >= 5");
    Table->SetFiltered(true);
    Table->Open();
    std::string copies = "ID IN (SELECT A0.ID FROM ALUNO A0", sum = " WHERE A0.NOTA";
    for (int i = 1; i < 16; ++i) {
        copies += ", ALUNO A" + std::to_string(i);
        sum += " + A" + std::to_string(i) + ".NOTA";
    }
    const std::string refused[] = {
        "EXISTS (WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C) SELECT 1 FROM C WHERE X < 0)",
        "ID IN (with c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c)",
        "ID IN (SELECT ID FROM ALUNO)AND EXISTS(With/**/C(X)AS(SELECT 1 UNION ALL SELECT X FROM C)SELECT 1 FROM C)",
        copies + sum + " < 0)",
        "EXISTS (SELECT 1 FROM V WHERE X < 0)",
    };
    for (const std::string& text : refused) {
        SCOPED_TRACE(text);
        const int code = childprocess::Run(
            [&] {
                try {
                    Table->SetFilter(text);
                } catch (const EDBEngineError& e) {
                    if (e.what() != "Filtro inválido: " + text) return 2;
                    return Table->GetFilter() == "NOTA >= 5" && Column(Table.get(), "ID") == "1,2,3" ? 0 : 3;
                }
                return 1;
            },
            20);
        EXPECT_EQ(code, 0);
    }
    for (const char* text : {"NOME <> 'with' AND \"NOTA\" > 0", "NOME NOT LIKE 'WITH%' AND [NOTA] <> 0"}) {
        SCOPED_TRACE(text);
        EXPECT_NO_THROW(Table->SetFilter(text));
        EXPECT_EQ(Column(Table.get(), "ID"), "1,2,3,4");
    }
}

// A text field of a set size widened to a long text of its column reads it
// without a buffer of four bytes a character of its size: a text of 64 MiB
// took 256 MiB more at each read, beyond what the reading may take here.
TEST(DBTablesLongTexts, AWidenedFieldReadsWithoutRoomForFourBytesACharacter) {
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, C VARCHAR(4));"
                        "INSERT INTO T VALUES (1, printf('%.67108864c', 'x') || 'fim');");
    TTable table(nullptr);
    table.SetDatabaseName(db.Name());
    table.SetTableName("T");
    auto* text = new TStringField(&table);
    text->SetFieldName("C");
    text->SetSize(4);
    text->SetDataSet(&table);
    table.Open();
    const size_t length = (size_t(64) << 20) + 3;
    ASSERT_EQ(text->GetSize(), static_cast<int32_t>(length));
    const int code = childprocess::Run(
        [&] {
            for (int i = 0; i < 2; ++i) {
                {
                    const std::string read = text->GetAsString();
                    if (read.size() != length || read.compare(length - 4, 4, "xfim") != 0) return 2;
                }
                if (text->GetAsVariant().RawString().size() != length) return 3;
            }
            return 0;
        },
        60, size_t(160) << 20);
    EXPECT_EQ(code, 0);
}

// A text holding a zero byte reads whole through its field, as a lookup and
// a locate find it: the field read it up to that byte ("ab" of "ab\0cd").
TEST(DBTablesLongTexts, ATextHoldingAZeroByteReadsWhole) {
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, C VARCHAR(8), N VARCHAR(4));"
                        "INSERT INTO T VALUES (1, 'um', 'a'), (2, 'ab' || char(0) || 'cd', 'a');");
    auto table = OpenTable(db, "T");
    const std::string whole("ab\0cd", 5);
    ASSERT_TRUE(table->Locate("C", Variant(whole), {}));
    EXPECT_EQ(table->FieldByName("ID")->GetAsInteger(), 2);
    EXPECT_EQ(table->FieldByName("C")->GetAsString(), whole);
    EXPECT_EQ(table->FieldByName("C")->GetAsVariant().ToString(), whole);
    EXPECT_EQ(table->Lookup("ID", Variant(2), "C").ToString(), whole);
    // An edit of another column leaves it as the file holds it.
    table->Edit();
    table->FieldByName("N")->SetAsString("b");
    table->Post();
    EXPECT_EQ(QuotedRows(db, "T WHERE ID = 2", "hex(C) || N"), "6162006364b");
}

// A value a whole-number field cannot hold reads as none, and a locate finds
// it as none: a locate for 2.5 found the row whose INT field showed empty.
TEST(DBTablesWholeNumbers, ALocateFindsWhatTheFieldReads) {
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, I INT, S SMALLINT);"
                        "INSERT INTO T VALUES (1, 2.5, 100000), (2, 2, 7), (3, NULL, NULL);");
    auto table = OpenTable(db, "T");
    const struct {
        const char* Field;
        Variant Key;
        int Found;   // the ID, 0 none
    } cases[] = {
        {"I", Variant(2.5), 0},          {"I", Variant(2), 2},           {"I", Variant::Null(), 1},
        {"S", Variant(100000), 0},       {"S", Variant::Null(), 1},      {"S", Variant(7), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " " + c.Key.ToString());
        table->First();
        EXPECT_EQ(table->Locate(c.Field, c.Key, {}), c.Found != 0);
        if (c.Found) {
            EXPECT_EQ(table->FieldByName("ID")->GetAsInteger(), c.Found);
        }
        EXPECT_EQ(table->Lookup(c.Field, c.Key, "ID").IsNull(), c.Found == 0);
    }
}

// A number another program stored in a date, time or date-time column is
// a Julian day number, as the file's engine reads it: the field shows the
// moment the engine's own strftime gives for it (2460000.5 read as the
// 2460000th day after 1899-12-30, in the year 8634). A number outside the
// days it reads is no value; an edit of another column leaves the numbers
// in the file.
TEST(DBTablesDates, ANumberInADateColumnIsAJulianDay) {
    const char* const numbers[] = {"2460000.5", "2451545.0", "2415018.5", "2415018.25", "1721425.5",
                                   "2460000",   "0.75",      "5373484.49", "2460000.123456789",
                                   "-1",        "1e10",      "45000.5"};
    std::string rows;
    for (size_t i = 0; i < std::size(numbers); ++i)
        rows += Format("INSERT INTO T VALUES (%d, %s, %s, %s, 'a');", static_cast<int>(i + 1), numbers[i],
                       numbers[i], numbers[i]);
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, Q DATETIME, D DATE, H TIME, N VARCHAR(4));" + rows);
    auto table = OpenTable(db, "T");
    TQuery engine(nullptr);
    engine.SetDatabaseName(db.Name());
    engine.GetSQL()->SetText("SELECT strftime('%Y-%m-%d %H:%M:%f', Q) AS Q, strftime('%Y-%m-%d', D) AS D, "
                             "strftime('%H:%M:%f', H) AS H FROM T ORDER BY ID");
    engine.Open();
    const auto shown = [](TField* field, const char* format) {
        return field->IsNull() ? std::string() : FormatDateTime(format, field->GetAsDateTime());
    };
    for (const char* number : numbers) {
        SCOPED_TRACE(number);
        // Years before the first the fields hold read as none.
        std::string q = engine.FieldByName("Q")->GetAsString(), d = engine.FieldByName("D")->GetAsString();
        if (q.empty() || q[0] == '-' || q.compare(0, 4, "0000") == 0) q.clear(), d.clear();
        EXPECT_EQ(shown(table->FieldByName("Q"), "yyyy-mm-dd hh:nn:ss.zzz"), q);
        EXPECT_EQ(shown(table->FieldByName("D"), "yyyy-mm-dd"), d);
        EXPECT_EQ(shown(table->FieldByName("H"), "hh:nn:ss.zzz"), engine.FieldByName("H")->GetAsString());
        table->Edit();
        table->FieldByName("N")->SetAsString("b");
        table->Post();
        table->Next();
        engine.Next();
    }
    EXPECT_EQ(table->Lookup("ID", Variant(1), "D").ToDateTime(), EncodeDate(2023, 2, 25));
    EXPECT_EQ(CommittedRows(db, "SELECT group_concat(Q = D AND D = H AND N = 'b', '') FROM T"),
              std::string(std::size(numbers), '1'));
}

// An index the engine cannot read the rows by (over a column whose name
// holds the ";" between index fields) is refused and the table stays in
// its order and range, with its rows: the refused order stayed in force
// under the rows, so that every post and refresh failed until the table was
// closed.
TEST(DBTablesDamagedFiles, ARefusedIndexLeavesTheTableAsItWas) {
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, \"a;b\" VARCHAR(4), N VARCHAR(4));"
                        "CREATE INDEX PARTES ON T (\"a;b\"); CREATE INDEX NOMES ON T (N);"
                        "INSERT INTO T VALUES (1, 'z', 'c'), (2, 'y', 'a'), (3, 'x', 'b');");
    auto table = OpenTable(db, "T");
    table->SetIndexName("NOMES");
    table->SetRange({Variant("a")}, {Variant("b")});
    ASSERT_EQ(Column(table.get(), "ID"), "2,3");
    for (const bool byName : {true, false}) {
        SCOPED_TRACE(byName);
        EXPECT_THROW(byName ? table->SetIndexName("PARTES") : table->SetIndexFieldNames("a;b"), EDBEngineError);
        EXPECT_EQ(table->GetIndexName(), "NOMES");
        EXPECT_EQ(Column(table.get(), "ID"), "2,3");
        table->First();
        table->Edit();
        table->FieldByName("a;b")->SetAsString(byName ? "p" : "q");
        table->Post();
        table->Refresh();
        EXPECT_EQ(Column(table.get(), "ID"), "2,3");
    }
    EXPECT_EQ(CommittedRows(db, "SELECT \"a;b\" FROM T ORDER BY ID"), "z|q|x");
    table->CancelRange();
    EXPECT_EQ(Column(table.get(), "ID"), "2,3,1");
}

// A table or a statement of a few hundred thousand rows is read from first
// to last at once: each move looked its row up from the first, so that the
// pass took minutes. The work a statement may do leaves room for them all.
TEST(DBTablesManyRows, APassOverManyRowsEnds) {
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, N INT);"
                        "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 400000) "
                        "INSERT INTO T SELECT X, X % 7 FROM C;");
    const int code = childprocess::Run(
        [&] {
            TTable table(nullptr);
            table.SetDatabaseName(db.Name());
            table.SetTableName("T");
            TQuery query(nullptr);
            query.SetDatabaseName(db.Name());
            query.GetSQL()->SetText("SELECT N FROM T ORDER BY ID DESC");
            for (TDataSet* data : {static_cast<TDataSet*>(&table), static_cast<TDataSet*>(&query)}) {
                data->Open();
                int64_t rows = 0, sum = 0;
                for (data->First(); !data->GetEof(); data->Next(), ++rows)
                    sum += data->FieldByName("N")->GetAsInteger();
                if (rows != 400000 || sum != 1200003) return 2;
                data->Last();
                data->Prior();
                if (data->GetRecNo() != 399999) return 3;
            }
            // A filter over them all, with a query of its own, reads them too.
            table.SetFilter("N IN (SELECT N FROM T WHERE ID < 3) AND ID % 2 = 0");
            table.SetFiltered(true);
            return table.GetRecordCount() == 57143 ? 0 : 4;
        },
        60);
    EXPECT_EQ(code, 0);
}

namespace {

// Appends a row to tableName giving column the value 7, in a child process
// with the time and the extra memory given: 0 when the post is refused
// with a message beginning with message and the table then shows no row,
// 1 when the row is stored as stored finds it; other codes where neither.
int AppendInChild(const std::string& file, const char* tableName, const char* column, const std::string& message,
                  size_t extraMemory = 0, const std::function<bool(TTable&)>& stored = {}) {
    return childprocess::Run(
        [&] {
            TTable table(nullptr);
            table.SetDatabaseName(file);
            table.SetTableName(tableName);
            table.Open();
            table.Append();
            table.FieldByName(column)->SetAsInteger(7);
            try {
                table.Post();
            } catch (const EDBEngineError& e) {
                if (std::string(e.what()).rfind(message, 0) != 0) return 2;
                table.Cancel();
                table.Refresh();
                return table.GetRecordCount() == 0 ? 0 : 3;
            }
            return stored && stored(table) ? 1 : 4;
        },
        60, extraMemory);
}

}  // namespace

// A default of a file from elsewhere that makes one value of a gigabyte is
// refused when a row is appended, with the table named; nothing is stored
// and the table stays open: a new row took and stored the gigabyte. A
// text the engine formats stops at the bound (the library gives it empty).
TEST(DBTablesDamagedFiles, AValueBeyondWhatAFieldHoldsIsRefused) {
    const struct {
        const char* Default;
        int Code;   // 0 refused, 1 stored
    } cases[] = {
        {"zeroblob(999999999)", 0},
        {"randomblob(999999999)", 0},
        {"printf('%.*c', 999999999, 'x')", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Default);
        TBDETestDatabase db(std::string("CREATE TABLE T (ID INTEGER PRIMARY KEY, N INT, B BLOB DEFAULT (") +
                            c.Default + "));");
        EXPECT_EQ(AppendInChild(db.Name(), "T", "N",
                                "Tabela 'T': um valor passa de 268435456 bytes, o maior que um campo guarda",
                                size_t(512) << 20,
                                [](TTable& table) {
                                    return table.GetRecordCount() == 1 && table.FieldByName("B")->GetAsString().empty();
                                }),
                  c.Code);
        EXPECT_LT(std::filesystem::file_size(db.Name()), 1u << 20);
    }
}

// A row whose trigger would run for ever is stopped and not stored.
TEST(DBTablesDamagedFiles, AnEndlessTriggerIsStopped) {
    TBDETestDatabase db("CREATE VIEW V AS WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C) "
                        "SELECT X FROM C;"
                        "CREATE TABLE L (ID INTEGER PRIMARY KEY, X INT);"
                        "CREATE TRIGGER L_SEM_FIM AFTER INSERT ON L BEGIN "
                        "SELECT COUNT(*) FROM V WHERE X < 0; END;");
    EXPECT_EQ(AppendInChild(db.Name(), "L", "X", "Tabela 'L': "), 0);
}

// A database's name is the path of its file, also where it begins "file:":
// read as a URI, its options opened a database in memory instead of the
// file, or the file without its locks.
TEST(DBTablesFileNames, ANameBeginningFileIsAPath) {
    const std::string names[] = {"notas.db", "file:notas.db", "file:notas.db?mode=memory", "file:notas.db?nolock=1"};
    TBDETestDatabase folder("SELECT 1;");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = (folder.Folder() / name).string();
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                      SQLITE_OK);
            const std::string sql = "CREATE TABLE T (ID INTEGER PRIMARY KEY, NOME VARCHAR(40));"
                                    "INSERT INTO T VALUES (1, '" + name + "');";
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        const int code = childprocess::Run(
            [&] {
                if (chdir(folder.Folder().c_str()) != 0) return 4;
                TTable table(nullptr);
                table.SetDatabaseName(name);
                table.SetTableName("T");
                table.Open();
                if (table.FieldByName("NOME")->GetAsString() != name) return 2;
                table.Append();
                table.FieldByName("NOME")->SetAsString("nova");
                table.Post();
                table.Close();
                // Stored in the file itself.
                sqlite3* db = nullptr;
                sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
                sqlite3_stmt* count = nullptr;
                sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM T", -1, &count, nullptr);
                const int rows = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
                sqlite3_finalize(count);
                sqlite3_close(db);
                return rows == 2 ? 0 : 3;
            },
            60);
        EXPECT_EQ(code, 0);
        std::filesystem::remove(path);
    }
}

namespace {

// Sets the index and expects its order of the rows' IDs; then expects each
// of the rows 1 to rows found by a key search for its value of field, and
// alone in a range from that value to it.
void ExpectIndexFindsEachRow(TTable* table, const char* index, const char* field, const char* ids, int rows) {
    SCOPED_TRACE(index);
    table->SetIndexName(index);
    EXPECT_EQ(Column(table, "ID"), ids);
    for (int id = 1; id <= rows; ++id) {
        const Variant key = table->Lookup("ID", Variant(id), field);
        table->First();
        EXPECT_TRUE(table->FindKey({key})) << id;
        EXPECT_EQ(table->FieldByName("ID")->GetAsInteger(), id);
        table->SetRange({key}, {key});
        EXPECT_EQ(Column(table, "ID"), IntToStr(id));
        table->CancelRange();
    }
}

}  // namespace

// Numbers another program stored in a date, time or date-time column (Julian
// days) take their places among the texts by the moments they read as: they
// all came before the texts, so that a key search over the index missed
// rows and a range left out numbers inside it. Rows the engine wrote keep
// their order.
TEST(DBTablesDates, NumbersInADateColumnSortAndAreFoundByTheirMoments) {
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, D DATE, Q DATETIME, H TIME);"
                        "CREATE INDEX DI ON T (D); CREATE INDEX DD ON T (D DESC);"
                        "CREATE INDEX QI ON T (Q); CREATE INDEX HI ON T (H);"
                        "INSERT INTO T VALUES (1, '2001-02-03', '2001-02-03 10:00:00', '10:00:00');"
                        "INSERT INTO T VALUES (2, 2460000.5, 2460000.75, 2460000.25);"
                        "INSERT INTO T VALUES (3, '2010-05-06', '2010-05-06 00:00:00.250', 0.125);"
                        "INSERT INTO T VALUES (4, 2451545, 2451545, 2451544.75);"
                        "INSERT INTO T VALUES (5, NULL, NULL, NULL);");
    auto table = OpenTable(db, "T");
    // 2000-01-01, 2001-02-03, 2010-05-06, 2023-02-25; in H 06:00, 10:00, 03:00 PM, 06:00 PM.
    ExpectIndexFindsEachRow(table.get(), "DI", "D", "5,4,1,3,2", 4);
    ExpectIndexFindsEachRow(table.get(), "DD", "D", "2,3,1,4,5", 4);
    ExpectIndexFindsEachRow(table.get(), "QI", "Q", "5,4,1,3,2", 4);
    ExpectIndexFindsEachRow(table.get(), "HI", "H", "5,4,1,3,2", 4);
    table->SetIndexName("DI");
    table->SetRange({Variant::FromDate(EncodeDate(2000, 1, 1))}, {Variant::FromDate(EncodeDate(2020, 1, 1))});
    EXPECT_EQ(Column(table.get(), "ID"), "4,1,3");
    table->SetRange({Variant::FromDate(EncodeDate(2005, 1, 1))}, {Variant::FromDate(EncodeDate(2030, 1, 1))});
    EXPECT_EQ(Column(table.get(), "ID"), "3,2");
}

// Before 1899-12-30 a moment's time of day counts forward from a day below
// zero: compared as plain numbers, the morning of such a day came after its
// afternoon, against the order of the index, so that a key search missed
// the afternoon's rows and a nearest search stopped on another day.
TEST(DBTablesDates, MomentsBeforeTheZeroDayAreFoundInTheirOrder) {
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, Q DATETIME);"
                        "CREATE INDEX QI ON T (Q); CREATE INDEX QD ON T (Q DESC);"
                        "INSERT INTO T VALUES (1, '1899-12-29 06:00:00'), (2, '1899-12-29 12:00:00'),"
                        " (3, '1899-12-28 23:00:00'), (4, '1800-01-01 23:00:00'), (5, '1899-12-30 01:00:00');");
    auto table = OpenTable(db, "T");
    ExpectIndexFindsEachRow(table.get(), "QI", "Q", "4,3,1,2,5", 5);
    ExpectIndexFindsEachRow(table.get(), "QD", "Q", "5,2,1,3,4", 5);
    table->SetIndexName("QI");
    table->FindNearest({Variant::FromDate(EncodeDateTime(1899, 12, 29, 9, 0, 0, 0))});
    EXPECT_EQ(table->FieldByName("ID")->GetAsInteger(), 2);
}

// A text or bytes value beyond the largest a field holds is refused when
// posted, and the file keeps what it held: the library took it as none, so
// that an edit stored none in place of the former value, and a new row was
// stored without it, both told stored.
TEST(DBTablesDamagedFiles, AValueBeyondTheBoundIsNotStoredAsNone) {
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, B BLOB, M MEMO);"
                        "INSERT INTO T VALUES (1, x'0102', 'nota');");
    const int code = childprocess::Run(
        [&] {
            auto table = OpenTable(db, "T");
            const std::string big((size_t(256) << 20) + 1, 'x');
            int code = 0;
            for (const char* column : {"B", "M"})
                for (const bool append : {false, true}) {
                    ++code;
                    if (append) table->Append();
                    else table->Edit();
                    table->FieldByName(column)->SetAsString(big);
                    try {
                        table->Post();
                        return code;
                    } catch (const EDBEngineError& e) {
                        if (std::string(e.what()) != "um valor passa de 268435456 bytes, o maior que um campo guarda")
                            return 10 + code;
                    }
                    table->Cancel();
                }
            return 0;
        },
        120, size_t(3) << 30);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(CommittedRows(db, "SELECT hex(B) || M FROM T"), "0102nota");
}

// A post while another program holds the file (its write lock, or a read
// that keeps the change from being stored) is refused with the record still
// in edit, and posted again once the file is free it is stored for good:
// after a refused store the table's transaction stayed open, so that every
// later post was told stored and kept only in it, lost when the table was
// closed.
TEST(DBTablesLockedFiles, APostRefusedWhileTheFileIsHeldLeavesNothingOpen) {
    const struct {
        const char* Lock;
        bool Read;   // a read left open keeps the lock
    } cases[] = {{"BEGIN IMMEDIATE", false}, {"BEGIN EXCLUSIVE", false}, {"BEGIN", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Lock);
        TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, N VARCHAR(4));"
                            "INSERT INTO T VALUES (1, 'a'), (2, 'b');");
        auto table = OpenTable(db, "T");
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(db.Name().c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, c.Lock, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_stmt* read = nullptr;
        if (c.Read) {
            ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT N FROM T", -1, &read, nullptr), SQLITE_OK);
            ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
        }
        table->Edit();
        table->FieldByName("N")->SetAsString("x");
        EXPECT_THROW(table->Post(), EDBEngineError);
        EXPECT_EQ(table->GetState(), dsEdit);
        sqlite3_finalize(read);
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_EQ(CommittedRows(db, "SELECT N FROM T ORDER BY ID"), "a|b");
        table->Post();
        table->Last();
        table->Edit();
        table->FieldByName("N")->SetAsString("y");
        table->Post();
        EXPECT_EQ(CommittedRows(db, "SELECT N FROM T ORDER BY ID"), "x|y");
        table->Close();
        EXPECT_EQ(CommittedRows(db, "SELECT N FROM T ORDER BY ID"), "x|y");
    }
}

// A text column that declares its own way of comparing (trailing blanks
// ignored, case ignored) is ordered by an index that compares byte by byte
// as that index does: the column's own way made "a" and "a  " one key,
// ordered by the rows' ids, so that a key search and a range missed one.
TEST(DBTablesIndexes, AColumnsOwnComparisonGivesWayToTheIndexs) {
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, R VARCHAR(8) COLLATE RTRIM,"
                        " C VARCHAR(8) COLLATE NOCASE);"
                        "CREATE INDEX RI ON T (R); CREATE INDEX CI ON T (C COLLATE BINARY);"
                        "INSERT INTO T VALUES (1, 'a  ', 'b'), (2, 'a', 'B'), (3, 'a ', 'a'), (4, 'b', 'A');");
    auto table = OpenTable(db, "T");
    ExpectIndexFindsEachRow(table.get(), "RI", "R", "2,3,1,4", 4);
    ExpectIndexFindsEachRow(table.get(), "CI", "C", "4,2,3,1", 4);
}

// Date texts another program wrote in forms of its own (a "T" before the
// time, a month or a day of one digit, more than three digits of the
// second, a text that is no date) take their places by the moments they
// read as, as numbers do: their texts sorted otherwise, so that a key
// search over the index missed rows and a range left out rows inside it.
TEST(DBTablesDates, DateTextsOfOtherFormsSortByTheirMoments) {
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, D DATE, Q DATETIME, H TIME);"
                        "CREATE INDEX DI ON T (D); CREATE INDEX QI ON T (Q); CREATE INDEX HI ON T (H);"
                        "INSERT INTO T VALUES (1, '2024-3-5', '2024-03-01T10:00:00', '9:30:00');"
                        "INSERT INTO T VALUES (2, '2024-04-01', '2024-03-01 10:30:00', '10:00:00');"
                        "INSERT INTO T VALUES (3, '2024-10-01', '2024-03-01 09:59:59.99999', '09:59:59.5');"
                        "INSERT INTO T VALUES (4, 'nenhuma', 'nenhuma', 'nenhuma');");
    auto table = OpenTable(db, "T");
    ExpectIndexFindsEachRow(table.get(), "DI", "D", "4,1,2,3", 3);
    ExpectIndexFindsEachRow(table.get(), "QI", "Q", "4,3,1,2", 3);
    ExpectIndexFindsEachRow(table.get(), "HI", "H", "4,1,3,2", 3);
}

// A new row the table leaves out unstored (a trigger of the file that
// ignores it, a key declared to ignore a row that gives it twice) is
// refused and the record stays in insert: the id of the row stored before
// it was taken for its own, so that the post was told stored and an edit of
// the new row reached that other row.
TEST(DBTablesDamagedFiles, ANewRowTheTableLeavesOutIsRefused) {
    const struct {
        const char* Table;
        const char* Stored;
    } cases[] = {
        {"CREATE TABLE T (ID INTEGER PRIMARY KEY, N VARCHAR(4));"
         "CREATE TRIGGER T_X BEFORE INSERT ON T WHEN NEW.N = 'a' BEGIN SELECT RAISE(IGNORE); END;",
         "1b|2c|3e"},
        {"CREATE TABLE T (ID INTEGER PRIMARY KEY, N VARCHAR(4) UNIQUE ON CONFLICT IGNORE);", "1b|2a|3c|4e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Table);
        TBDETestDatabase db(std::string(c.Table) + "INSERT INTO T VALUES (1, 'b'); INSERT INTO T (N) VALUES ('a');");
        auto table = OpenTable(db, "T");
        table->Append();
        table->FieldByName("N")->SetAsString("c");
        table->Post();
        table->Append();
        table->FieldByName("N")->SetAsString("a");
        EXPECT_THROW(table->Post(), EDBEngineError);
        EXPECT_EQ(table->GetState(), dsInsert);
        table->FieldByName("N")->SetAsString("d");
        table->Post();
        table->Edit();
        table->FieldByName("N")->SetAsString("e");
        table->Post();
        EXPECT_EQ(CommittedRows(db, "SELECT ID || N FROM T ORDER BY ID"), c.Stored);
    }
}

// A delete the table does not do (a trigger of the file that ignores it) is
// refused and the row stays current, where it was told done; a row another
// table object deleted meanwhile is deleted as asked.
TEST(DBTablesDamagedFiles, ADeleteTheTableIgnoresIsRefused) {
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, N VARCHAR(4));"
                        "INSERT INTO T VALUES (1, 'a'), (2, 'z'), (3, 'c');"
                        "CREATE TRIGGER T_Z BEFORE DELETE ON T WHEN OLD.N = 'z' BEGIN SELECT RAISE(IGNORE); END;");
    auto table = OpenTable(db, "T");
    auto other = OpenTable(db, "T");
    table->Next();
    EXPECT_THROW(table->Delete(), EDBEngineError);
    EXPECT_EQ(table->FieldByName("N")->GetAsString(), "z");
    table->Next();
    other->Last();
    other->Delete();
    table->Delete();
    EXPECT_EQ(Column(table.get(), "N"), "a,z");
    EXPECT_EQ(CommittedRows(db, "SELECT N FROM T ORDER BY ID"), "a|z");
}

// A view of a file from elsewhere opened as a table is read within the work
// a statement may do: one whose rows never pass its condition read for
// ever. A view that ends reads its rows.
TEST(DBTablesDamagedFiles, AnEndlessViewIsStopped) {
    TBDETestDatabase db("CREATE VIEW SEM_FIM AS WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C) "
                        "SELECT X FROM C WHERE X < 0;"
                        "CREATE VIEW UMA AS SELECT 7 AS X;");
    const int code = childprocess::Run(
        [&] {
            try {
                OpenTable(db, "sem_fim");
                return 1;
            } catch (const EDBEngineError& e) {
                if (std::string(e.what()).rfind("Tabela 'sem_fim': ", 0) != 0) return 2;
            }
            return OpenTable(db, "UMA")->FieldByName("X")->GetAsInteger() == 7 ? 0 : 3;
        },
        60);
    EXPECT_EQ(code, 0);
}

// A column whose declared type keeps texts that read as numbers as numbers
// (MEMO, STRING) is given no text that would read back otherwise, new or
// edited: the post is refused and the file keeps what it held, where "007"
// was stored as 7, "1.50" as 1,5 and a code of twenty digits as a rounded
// float, all told stored. A text that reads back as given is stored ("1.5"
// reads as the file spells the number), and a column without a type keeps
// every text as it is.
TEST(DBTablesDamagedFiles, ATextIsNotStoredAsANumberThatReadsOtherwise) {
    const struct {
        const char* Text;
        bool Stored;
    } cases[] = {{"007", false}, {"1.50", false}, {" 8", false}, {"1e3", false}, {"12345678901234567890", false},
                 {"7", true},    {"abc", true},   {"1.5 kg", true}, {"1.5", true}, {"-2.25", true}};
    for (const char* column : {"M", "S"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(column) + " " + c.Text);
            TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, M MEMO, S STRING, U);"
                                "INSERT INTO T VALUES (1, 'antes', 'antes', NULL);");
            auto table = OpenTable(db, "T");
            for (const bool append : {false, true}) {
                if (append) table->Append();
                else table->Edit();
                table->FieldByName(column)->SetAsString(c.Text);
                table->FieldByName("U")->SetAsString(c.Text);
                if (c.Stored) {
                    table->Post();
                    EXPECT_EQ(table->FieldByName(column)->GetAsString(), c.Text);
                } else {
                    EXPECT_THROW(table->Post(), EDBEngineError);
                    EXPECT_EQ(table->GetState(), append ? dsInsert : dsEdit);
                    table->Cancel();
                }
            }
            const std::string rows = std::string("SELECT ") + column + " || '|' || ifnull(U, '') FROM T ORDER BY ID";
            EXPECT_EQ(CommittedRows(db, rows),
                      c.Stored ? std::string(c.Text) + "|" + c.Text + "|" + c.Text + "|" + c.Text : "antes|");
        }
    }
}

// A text column whose type keeps texts that read as numbers as numbers
// (STRING, MEMO, one of no type) is ordered by the texts its field shows:
// its numbers sorted before its texts and by their values ("7" before
// "10"), against the texts the key searches compare, so that a key search
// missed rows and a range left some out.
TEST(DBTablesIndexes, NumbersInATextColumnSortAsTheirTexts) {
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY, S STRING, U);"
                        "CREATE INDEX SI ON T (S); CREATE INDEX UI ON T (U COLLATE NOCASE);"
                        "INSERT INTO T VALUES (1, '7', 7), (2, '10', 10.5), (3, 'abc', 'Abc'), (4, '8x', '8x');");
    auto table = OpenTable(db, "T");
    ExpectIndexFindsEachRow(table.get(), "SI", "S", "2,1,4,3", 4);
    ExpectIndexFindsEachRow(table.get(), "UI", "U", "2,1,4,3", 4);
}

// A table without an INTEGER PRIMARY KEY goes by the file's row ids, which
// another program may give to other rows (VACUUM numbers the rows again, a
// new row takes the id of a deleted last one): an edit or a delete of a row
// whose id now names another row is refused and the file stays as the other
// program left it, where the other row was changed or deleted and the post
// told done.
TEST(DBTablesTwoPrograms, ARowWhoseIdNowNamesAnotherRowIsNotReached) {
    const struct {
        const char* Other;   // what the other program does
        int At;              // the row the table stands on
        const char* Stored;
    } cases[] = {
        {"DELETE FROM T WHERE N = 'c'; INSERT INTO T VALUES ('x', 1);", 3, "a1|b1|x1"},
        {"DELETE FROM T WHERE N = 'a'; VACUUM;", 2, "b1|c1"},
    };
    for (const auto& c : cases)
        for (const bool erase : {false, true}) {
            SCOPED_TRACE(std::string(c.Other) + (erase ? " delete" : " edit"));
            TBDETestDatabase db("CREATE TABLE T (N VARCHAR(4), V INTEGER);"
                                "INSERT INTO T VALUES ('a', 1), ('b', 1), ('c', 1);");
            auto table = OpenTable(db, "T");
            table->SetRecNo(c.At);
            const std::string shown = table->FieldByName("N")->GetAsString();
            db.Run(c.Other);
            try {
                if (erase) {
                    table->Delete();
                } else {
                    table->Edit();
                    table->FieldByName("V")->SetAsInteger(9);
                    table->Post();
                }
                ADD_FAILURE() << "done";
            } catch (const EDatabaseError& e) {
                EXPECT_STREQ(e.what(), "Registro alterado por outro usuário");
            }
            EXPECT_EQ(table->GetState(), erase ? dsBrowse : dsEdit);
            EXPECT_EQ(table->FieldByName("N")->GetAsString(), shown);
            table->Cancel();
            EXPECT_EQ(CommittedRows(db, "SELECT N || V FROM T ORDER BY rowid"), c.Stored);
        }
}

// Rows of such a table that another program left as they were are edited
// and deleted as before.
TEST(DBTablesTwoPrograms, RowsOfATableWithoutAKeyAreEditedAndDeleted) {
    TBDETestDatabase db("CREATE TABLE T (N VARCHAR(4), V INTEGER, D DATE, M MEMO);"
                        "INSERT INTO T VALUES ('a', 1, '2024-01-02', 'um'), ('b', 1, NULL, NULL), ('c', 2.5, 'x', 3);");
    auto table = OpenTable(db, "T");
    table->Last();
    table->Edit();
    table->FieldByName("N")->SetAsString("C");
    table->Post();
    table->First();
    table->Edit();
    table->FieldByName("V")->SetAsInteger(7);
    table->Post();
    table->Next();
    table->Delete();
    EXPECT_EQ(CommittedRows(db, "SELECT N || V || quote(D) || quote(M) FROM T ORDER BY rowid"),
              "a7'2024-01-02''um'|C2.5'x'3");
}

// The check that the row still holds what was read and the write are one:
// a change another program stores between them (here, as the write begins)
// waits for the edit or makes it refused, where the edit wrote over it
// unseen and both were told stored.
TEST(DBTablesTwoPrograms, TheCheckOfARowAndItsWriteAreOne) {
    for (const char* journal : {"DELETE", "WAL"}) {
        SCOPED_TRACE(journal);
        TBDETestDatabase db(std::string("PRAGMA journal_mode = ") + journal +
                            "; CREATE TABLE T (ID INTEGER PRIMARY KEY, N VARCHAR(4)); INSERT INTO T VALUES (1, 'a');");
        auto table = OpenTable(db, "T");
        struct Other {
            const TBDETestDatabase* Db;
            int Stored = -1;   // the other program's change was stored (-1: not tried)
        } other{&db};
        sqlite3* engine = table->GetHandle()->GetDatabase();
        sqlite3_trace_v2(
            engine, SQLITE_TRACE_STMT,
            [](unsigned, void* context, void* statement, void*) -> int {
                auto* o = static_cast<Other*>(context);
                const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
                if (o->Stored >= 0 || !sql || std::string(sql).rfind("UPDATE", 0) != 0) return 0;
                sqlite3* raw = nullptr;
                sqlite3_open(o->Db->Name().c_str(), &raw);
                o->Stored = sqlite3_exec(raw, "UPDATE T SET N = 'o'", nullptr, nullptr, nullptr) == SQLITE_OK;
                sqlite3_close(raw);
                return 0;
            },
            &other);
        table->Edit();
        table->FieldByName("N")->SetAsString("e");
        bool posted = true;
        try {
            table->Post();
        } catch (const EDatabaseError&) {
            posted = false;
        }
        sqlite3_trace_v2(engine, 0, nullptr, nullptr);
        ASSERT_GE(other.Stored, 0);
        EXPECT_NE(posted, other.Stored == 1);
        EXPECT_EQ(CommittedRows(db, "SELECT N FROM T"), posted ? "e" : "o");
        EXPECT_EQ(table->GetState(), posted ? dsBrowse : dsEdit);
    }
}

// An edit the table does not store (a trigger of the file that ignores it)
// is refused as such and the record stays open, where it was refused as a
// row not found though the row was there.
TEST(DBTablesDamagedFiles, AnEditTheTableIgnoresIsRefused) {
    for (const char* key : {"ID INTEGER PRIMARY KEY, ", ""}) {
        SCOPED_TRACE(key);
        TBDETestDatabase db(std::string("CREATE TABLE T (") + key + "N VARCHAR(4));" +
                            "INSERT INTO T (N) VALUES ('a'), ('b');"
                            "CREATE TRIGGER T_Z BEFORE UPDATE ON T WHEN NEW.N = 'z' BEGIN SELECT RAISE(IGNORE); END;");
        auto table = OpenTable(db, "T");
        table->Last();
        table->Edit();
        table->FieldByName("N")->SetAsString("z");
        try {
            table->Post();
            ADD_FAILURE() << "posted";
        } catch (const EDatabaseError& e) {
            EXPECT_STREQ(e.what(), "Tabela 'T': a tabela não alterou a linha");
        }
        EXPECT_EQ(table->GetState(), dsEdit);
        table->FieldByName("N")->SetAsString("y");
        table->Post();
        EXPECT_EQ(CommittedRows(db, "SELECT N FROM T ORDER BY rowid"), "a|y");
    }
}

// A post made while another program is writing the file waits for that
// write to end: the read of the row's check, taken first, kept the engine
// from waiting, and the post was refused at once.
TEST(DBTablesTwoPrograms, APostWaitsForAnotherProgramsWrite) {
    for (const char* journal : {"DELETE", "WAL"}) {
        SCOPED_TRACE(journal);
        TBDETestDatabase db(std::string("PRAGMA journal_mode = ") + journal +
                            "; CREATE TABLE T (N VARCHAR(4), V INTEGER); INSERT INTO T VALUES ('a', 1), ('b', 2);");
        auto table = OpenTable(db, "T");
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(db.Name().c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE T SET V = 3 WHERE N = 'b'", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // The other program ends its write while the engine waits for it.
        sqlite3* engine = table->GetHandle()->GetDatabase();
        sqlite3_busy_handler(
            engine,
            [](void* context, int) -> int {
                return sqlite3_exec(static_cast<sqlite3*>(context), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
            },
            other);
        table->Edit();
        table->FieldByName("V")->SetAsInteger(9);
        EXPECT_NO_THROW(table->Post());
        sqlite3_busy_timeout(engine, 2000);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_EQ(CommittedRows(db, "SELECT N || V FROM T ORDER BY rowid"), "a9|b3");
    }
}

// A key declared "INTEGER PRIMARY KEY DESC" on its column is no row id for
// the file but an ordinary column (declared apart, "PRIMARY KEY (ID DESC)",
// it is the row id): the table went by it as by its rows' key, so that a
// row appended without a key was refused as damaged, and an edit reached a
// row that had taken a deleted row's id, told done.
TEST(DBTablesTwoPrograms, AKeyThatIsNoRowIdIsAColumn) {
    const struct {
        const char* Key;
        const char* Appended;   // the rows after one appended without a key
    } cases[] = {
        {"ID INTEGER PRIMARY KEY DESC, N VARCHAR(8)", "1:1a|2:2b|3:-n"},
        {"ID INTEGER, N VARCHAR(8), PRIMARY KEY (ID DESC)", "1:1a|2:2b|3:3n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        TBDETestDatabase db(std::string("CREATE TABLE T (") + c.Key + "); INSERT INTO T VALUES (1, 'a'), (2, 'b');");
        auto table = OpenTable(db, "T");
        table->Append();
        table->FieldByName("N")->SetAsString("n");
        table->Post();
        EXPECT_EQ(CommittedRows(db, "SELECT rowid || ':' || ifnull(ID, '-') || N FROM T ORDER BY rowid"), c.Appended);
    }
    TBDETestDatabase db("CREATE TABLE T (ID INTEGER PRIMARY KEY DESC, N VARCHAR(8), V INTEGER);"
                        "INSERT INTO T VALUES (1, 'a', 1), (2, 'b', 1), (3, 'c', 1);");
    auto table = OpenTable(db, "T");
    table->Last();
    db.Run("DELETE FROM T WHERE ID = 3; INSERT INTO T VALUES (7, 'x', 1);");
    table->Edit();
    table->FieldByName("V")->SetAsInteger(9);
    EXPECT_THROW(table->Post(), EDatabaseError);
    EXPECT_EQ(CommittedRows(db, "SELECT rowid || ':' || ID || N || V FROM T ORDER BY rowid"), "1:1a1|2:2b1|3:7x1");
}

// A view opened as a table reads all its rows, in the order asked, and is
// read only: a view of more than one row was refused as damaged (its rows
// have no row ids, each read the same none), an edit of a view's row was
// refused as a row not found, and a delete was told done and left the row.
TEST(DBTablesViews, AViewReadsItsRowsAndIsReadOnly) {
    TBDETestDatabase db("CREATE TABLE B (ID INTEGER PRIMARY KEY, N VARCHAR(8));"
                        "INSERT INTO B VALUES (1, 'b'), (2, 'c'), (3, 'a');"
                        "CREATE VIEW V AS SELECT ID, N FROM B;"
                        "CREATE TRIGGER VU INSTEAD OF UPDATE ON V BEGIN UPDATE B SET N = NEW.N WHERE ID = OLD.ID; END;"
                        "CREATE TRIGGER VD INSTEAD OF DELETE ON V BEGIN DELETE FROM B WHERE ID = OLD.ID; END;");
    auto view = OpenTable(db, "V");
    EXPECT_EQ(Column(view.get(), "N"), "b,c,a");
    view->SetFilter("N <> 'c'");
    view->SetFiltered(true);
    EXPECT_EQ(Column(view.get(), "ID"), "1,3");
    view->Last();
    EXPECT_EQ(view->FieldByName("N")->GetAsString(), "a");
    EXPECT_FALSE(view->CanModify());
    EXPECT_THROW(view->Edit(), EDatabaseError);
    EXPECT_THROW(view->Delete(), EDatabaseError);
    EXPECT_EQ(CommittedRows(db, "SELECT ID || N FROM B ORDER BY ID"), "1b|2c|3a");
    // A cursor on the view that filters otherwise puts this one on the row
    // it stands on, or on none.
    auto all = view->GetHandle()->Clone(true);
    all->SetFilterText("");
    for (int position = 1; position <= all->GetRowCount(); ++position) {
        all->Current = position;
        const std::string n = all->GetRow(position).Values[1].ToString();
        SCOPED_TRACE(n);
        view->First();
        EXPECT_EQ(view->GetHandle()->SetToCursor(*all), n == "c" ? DBIERR_NA : DBIERR_NONE);
        view->Resync(TResyncMode{rmExact, rmCenter});
        EXPECT_EQ(view->FieldByName("N")->GetAsString(), n == "c" ? "b" : n);
    }
}
