// Fields and parameters at the edges of their types on the MariaDB server:
// a value read as a narrower type than it holds raises rather than coming
// out as another number, and a parameter reaches the server as the number
// it was given or not at all. The tables are ds20_*.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DsServerSupport.h"
#include "components/DsAbstractDataset.h"
#include "db/DB.h"

namespace {

class DsFieldEdgesServer : public ::testing::Test {
protected:
    void SetUp() override { Connection = MakeServerConnection(); }
    std::unique_ptr<TDsConnection> Connection;
};

struct TWholeReadCase {
    const char* Column;
    const char* Stored;
    std::optional<int32_t> AsInteger;   // none: raises
    std::optional<int64_t> AsLargeInt;  // none: raises
};

// Every case is a row of its own; its column holds Stored, the others null.
const std::vector<TWholeReadCase> WholeReads = {
    {"B", "2147483647", 2147483647, 2147483647},
    {"B", "2147483648", std::nullopt, 2147483648},
    {"B", "-2147483649", std::nullopt, -2147483649},
    {"B", "9223372036854775807", std::nullopt, INT64_MAX},
    {"B", "-9223372036854775808", std::nullopt, INT64_MIN},
    {"U", "18446744073709551615", std::nullopt, std::nullopt},
    {"U", "9223372036854775808", std::nullopt, std::nullopt},
    {"U", "9223372036854775807", std::nullopt, INT64_MAX},
    {"U", "9007199254740993", std::nullopt, 9007199254740993},
    {"U", "4294967295", std::nullopt, 4294967295},
    {"D", "99999999999999999999999999999999999.999999999999999999999999999999", std::nullopt, std::nullopt},
    {"D", "-99999999999999999999999999999999999.999999999999999999999999999999", std::nullopt, std::nullopt},
    {"D", "-9223372036854775808.4", std::nullopt, INT64_MIN},
    {"D", "-9223372036854775808.5", std::nullopt, std::nullopt},
    {"D", "922337203685477.5808", std::nullopt, 922337203685478},
    {"D", "2147483647.4999", 2147483647, 2147483647},
    {"D", "2147483647.5", std::nullopt, 2147483648},
    {"D", "-2.5", -3, -3},
    {"F", "1.7976931348623157e308", std::nullopt, std::nullopt},
    {"F", "-1e19", std::nullopt, std::nullopt},
    {"F", "-2147483648.4", INT32_MIN, -2147483648},
    {"F", "2.5", 3, 3},
};

// A BIGINT, a BIGINT UNSIGNED, a DECIMAL(65,30) and a DOUBLE read as an
// Integer or a LargeInt give the whole number they hold (a decimal rounded
// by its digits, halves away from zero) or raise where it lies beyond the
// type: they used to come out wrapped, or as the lowest LargeInt.
TEST_F(DsFieldEdgesServer, AWholeNumberBeyondTheTypeReadRaises) {
    RunSQL(*Connection, {"DROP TABLE IF EXISTS ds20_whole",
                         "CREATE TABLE ds20_whole (ID INT PRIMARY KEY, B BIGINT, U BIGINT UNSIGNED, "
                         "D DECIMAL(65,30), F DOUBLE)"});
    for (size_t i = 0; i < WholeReads.size(); ++i) {
        const std::string sql = "INSERT INTO ds20_whole (ID, " + std::string(WholeReads[i].Column) +
                                ") VALUES (" + std::to_string(i) + ", " + WholeReads[i].Stored + ")";
        RunSQL(*Connection, {sql.c_str()});
    }
    TDsQuery query(nullptr);
    query.SetConnection(Connection.get());
    query.GetSQL()->SetText("SELECT * FROM ds20_whole ORDER BY ID");
    query.Open();
    for (const TWholeReadCase& c : WholeReads) {
        SCOPED_TRACE(std::string(c.Column) + " = " + c.Stored);
        ASSERT_FALSE(query.GetEof());
        TField* field = query.FieldByName(c.Column);
        if (c.AsInteger)
            EXPECT_EQ(field->GetAsInteger(), *c.AsInteger);
        else
            // The range of an Integer, which the value lies beyond.
            EXPECT_NE(ErrorOf<EDatabaseError>([&] { field->GetAsInteger(); }).find("de -2147483648 até 2147483647"),
                      std::string::npos);
        if (c.AsLargeInt)
            EXPECT_EQ(field->GetAsLargeInt(), *c.AsLargeInt);
        else
            EXPECT_THROW(field->GetAsLargeInt(), EDatabaseError);
        query.Next();
    }
}


struct TParamCase {
    const char* Column;
    std::function<void(TParam*)> Set;
    const char* Stored;   // as the server shows it; null: the parameter is refused
};

// The value a parameter carries, as the server stores it; or an error, where
// it cannot travel whole, and no row.
const std::vector<TParamCase> ParamCases = {
    {"U", [](TParam* p) { p->SetValue(VarFromPlainDecimal("18446744073709551615")); }, "18446744073709551615"},
    {"B", [](TParam* p) { p->SetAsLargeInt(INT64_MIN); }, "-9223372036854775808"},
    {"D",
     [](TParam* p) {
         p->SetValue(VarFromPlainDecimal("-99999999999999999999999999999999999.999999999999999999999999999999"));
     },
     "-99999999999999999999999999999999999.999999999999999999999999999999"},
    {"D", [](TParam* p) { p->SetAsCurrency(-922337203685477.5807L); },
     "-922337203685477.580700000000000000000000000000"},
    // Beyond a currency's ten-thousandths in 64 bits: it reached the server
    // as -922337203685477.5808.
    {"D", [](TParam* p) { p->SetAsCurrency(1e20L); }, nullptr},
    {"D", [](TParam* p) { p->SetAsCurrency(-922337203685477.5809L); }, nullptr},
    {"F", [](TParam* p) { p->SetAsFloat(1.7976931348623157e308); }, "1.7976931348623157e308"},
    {"F", [](TParam* p) { p->SetAsFloat(4.9406564584124654e-324); }, "5e-324"},
    // Beyond a SmallInt: it reached the server as -25536.
    {"S",
     [](TParam* p) {
         p->SetDataType(ftSmallint);
         p->SetValue(Variant(40000));
     },
     nullptr},
    {"S",
     [](TParam* p) {
         p->SetDataType(ftSmallint);
         p->SetValue(Variant(-32768));
     },
     "-32768"},
    {"DT", [](TParam* p) { p->SetAsDateTime(-693593.0000000115); }, "0001-01-01 00:00:00.001"},
    {"DT", [](TParam* p) { p->SetAsDateTime(2958465.9999999884); }, "9999-12-31 23:59:59.999"},
    {"T", [](TParam* p) { p->SetAsString(std::string("a\0b\xF0\x9F\x98\x80", 7)); }, "610062F09F9880"},
    {"VB", [](TParam* p) { p->SetValue(Variant::FromBytes({})); }, ""},
};

// Parameters at the edges of their types reach the server whole, or are
// refused where they cannot: a currency beyond its range and a SmallInt
// beyond its own reached it as other numbers.
TEST_F(DsFieldEdgesServer, AParameterReachesTheServerWholeOrNotAtAll) {
    RunSQL(*Connection, {"DROP TABLE IF EXISTS ds20_params",
                         "CREATE TABLE ds20_params (ID INT PRIMARY KEY, U BIGINT UNSIGNED, B BIGINT, "
                         "D DECIMAL(65,30), F DOUBLE, S INT, DT DATETIME(3), T VARCHAR(20), VB VARBINARY(10))"});
    for (size_t i = 0; i < ParamCases.size(); ++i) {
        const TParamCase& c = ParamCases[i];
        SCOPED_TRACE(i);
        TDsQuery query(nullptr);
        query.SetConnection(Connection.get());
        query.GetSQL()->SetText(std::string("INSERT INTO ds20_params (ID, ") + c.Column + ") VALUES (:ID, :V)");
        query.GetParams()->ParamByName("ID")->SetAsInteger(static_cast<int32_t>(i));
        const auto run = [&] {
            c.Set(query.GetParams()->ParamByName("V"));
            query.ExecuteSQL();
        };
        const std::string column = c.Column;
        const std::string shown = column == "T" || column == "VB" ? "HEX(" + column + ")" : column;
        if (!c.Stored) {
            EXPECT_THROW(run(), Exception);
            EXPECT_EQ(ColumnOf(*Connection, "SELECT COUNT(*) FROM ds20_params WHERE ID = " + std::to_string(i)),
                      std::vector<std::string>{"0"});
            continue;
        }
        run();
        EXPECT_EQ(ColumnOf(*Connection, "SELECT COALESCE(CONCAT('', " + shown + "), 'NULL') FROM ds20_params WHERE ID = " +
                                            std::to_string(i)),
                  std::vector<std::string>{c.Stored});
    }
}

// A VARBINARY holding no byte is a value, not null, through a dataset: an
// edit of another column left '' as NULL (and failed on a NOT NULL
// column), and no byte written by the user or in a new row was stored as
// NULL; whether a post writes the changed columns or all of them. A cleared
// field is null.
TEST_F(DsFieldEdgesServer, NoByteInAVarbinaryStaysAValue) {
    for (const TDsUpdateMode mode : {umUpdateChanged, umUpdateAll}) {
        SCOPED_TRACE(mode == umUpdateAll ? "update all" : "update changed");
        RunSQL(*Connection, {"DROP TABLE IF EXISTS ds20_bytes",
                             "CREATE TABLE ds20_bytes (ID INT PRIMARY KEY, VB VARBINARY(10), "
                             "VN VARBINARY(10) NOT NULL, N INT)",
                             "INSERT INTO ds20_bytes VALUES (1, '', '', 0), (2, NULL, 'ab', 0), (3, 'cd', 'ef', 0)"});
        TDsQuery query(nullptr);
        query.SetConnection(Connection.get());
        query.SetUpdateMode(mode);
        query.GetSQL()->SetText("SELECT * FROM ds20_bytes ORDER BY ID");
        query.Open();
        EXPECT_FALSE(query.FieldByName("VB")->IsNull());
        query.Edit();
        query.FieldByName("N")->SetAsInteger(1);
        query.Post();
        query.Next();
        query.Edit();
        query.FieldByName("VB")->SetAsString("");
        static_cast<TBinaryField*>(query.FieldByName("VN"))->SetAsBytes({});
        EXPECT_FALSE(query.FieldByName("VB")->IsNull());
        query.Post();
        query.Next();
        query.Edit();
        query.FieldByName("VB")->Clear();
        query.FieldByName("VN")->SetAsVariant(Variant::FromBytes({}));
        query.Post();
        query.Append();
        query.FieldByName("ID")->SetAsInteger(4);
        query.FieldByName("VB")->SetAsVariant(Variant::FromBytes({}));
        query.FieldByName("VN")->SetAsString("");
        query.Post();
        EXPECT_EQ(ColumnOf(*Connection, "SELECT CONCAT_WS(',', ID, COALESCE(HEX(VB), 'NULL'), "
                                        "COALESCE(HEX(VN), 'NULL'), N) FROM ds20_bytes ORDER BY ID"),
                  (std::vector<std::string>{"1,,,1", "2,,,0", "3,NULL,,0", "4,,"}));
        query.Refresh();
        query.First();
        EXPECT_FALSE(query.FieldByName("VB")->IsNull());
        EXPECT_TRUE(static_cast<TBinaryField*>(query.FieldByName("VB"))->GetAsBytes().empty());
    }
}

}  // namespace

// A field made narrower than its column (a persistent field of a smaller
// size) shows the first characters of a longer stored text; an edit of
// another column leaves the stored text whole, whichever columns find the
// row, where the post wrote the first sixteen bytes the record kept.
TEST_F(DsFieldEdgesServer, ATextLongerThanItsFieldStaysWholeWhenAnotherColumnIsEdited) {
    const std::string stored = "abcdefghijklmnopqrstuvwxyz😀😀";
    Connection->Connect();
    RunSQL(*Connection, {"DROP TABLE IF EXISTS ds20_narrow",
                         "CREATE TABLE ds20_narrow (ID INT PRIMARY KEY, NAME VARCHAR(40), N VARCHAR(10))"});
    RunSQL(*Connection, {("INSERT INTO ds20_narrow VALUES (1, '" + stored + "', 'a')").c_str()});
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "where all" : "where key");
        TDsQuery query(nullptr);
        query.SetConnection(Connection.get());
        query.SetWhereMode(where);
        const auto persist = [&query](TField* Field, const char* Name, int32_t Size) {
            Field->SetFieldName(Name);
            if (Size > 0) Field->SetSize(Size);
            Field->SetDataSet(&query);
            return Field;
        };
        persist(new TIntegerField(&query), "ID", 0);
        TField* name = persist(new TStringField(&query), "NAME", 4);
        TField* n = persist(new TStringField(&query), "N", 10);
        query.GetSQL()->SetText("SELECT ID, NAME, N FROM ds20_narrow");
        query.Open();
        EXPECT_EQ(name->GetAsString(), "abcd");
        const std::string note = where == wmWhereAll ? "all" : "key";
        query.Edit();
        n->SetAsString(note);
        query.Post();
        EXPECT_EQ(ColumnOf(*Connection, "SELECT CONCAT(NAME, '|', N) FROM ds20_narrow"),
                  std::vector<std::string>{stored + "|" + note});
    }
    RunSQL(*Connection, {"DROP TABLE ds20_narrow"});
}
