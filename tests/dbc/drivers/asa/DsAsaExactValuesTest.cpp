// Values at the edges of their types through a dataset on our own ASA
// client library: an edit of another column reaches exactly its row and
// leaves the value as the database file holds it, also when the post
// writes every column.
#include "AsaTestSupport.h"
#include "support/ErrorText.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "components/ExactValueChecks.h"
#include "dbc/drivers/DsRegisterDrivers.h"

namespace {

class AsaExactValues : public AsaFileTest, public ::testing::WithParamInterface<TDsWhereMode> {
protected:
    void SetUp() override {
        AsaFileTest::SetUp();
        DsRegisterDrivers();
        Component = std::make_unique<TDsConnection>(nullptr);
        Component->SetProtocol("ASA9");
        Component->SetDatabase(File);
        Component->SetUser("dba");
        Component->SetPassword("sql");
        Component->Connect();
        Values = std::make_unique<ExactValues>(*Component);
    }
    void TearDown() override {
        Values.reset();
        Component->Disconnect();
        Component.reset();
        AsaFileTest::TearDown();
    }
    // The first value SQL finds in the database file, with its storage
    // class, read past the library.
    std::string Stored(const std::string& SQL) {
        standin::Database db;
        db.Open(File);
        const standin::Outcome o = db.Execute(SQL);
        return o.rows.rows.empty() ? "<no row>" : o.rows.rows[0][0].AsText();
    }
    std::unique_ptr<TDsConnection> Component;
    std::unique_ptr<ExactValues> Values;
};

// Texts were fetched into as many bytes as the column has characters (wide
// characters and texts longer than their column came cut), decimals of more
// digits than a double holds came rounded, both were written back so, and
// no column could find its row by every column's value.
TEST_P(AsaExactValues, AnEditOfAnotherColumnKeepsTheValue) {
    const struct {
        const char* Type;
        const char* Literal;
        bool PastTheLibrary = false;
    } cases[] = {
        {"BIGINT", "9223372036854775807"},
        {"BIGINT", "-9223372036854775808"},
        {"NUMERIC(38,0)", "1e30"},
        {"NUMERIC(38,0)", "-9223372036854775808"},
        {"NUMERIC(38,0)", "9007199254740993"},
        {"NUMERIC(38,10)", "12345.25"},
        {"NUMERIC(30,2)", "0.1"},
        {"NUMERIC(20,16)", "0.1234567890123456"},
        {"NUMERIC(38,2)", "-123456789012345678901234567890123456.01"},
        {"DECIMAL(38,0)", "99999999999999999999999999999999999999"},
        {"DOUBLE", "9e999"},
        {"DOUBLE", "-9e999"},
        {"REAL", "1.2"},
        {"DATE", "'0001-01-01'"},
        {"DATE", "'9999-12-31'"},
        {"TIMESTAMP", "'9999-12-31 23:59:59.999'"},
        {"TIME", "'23:59:59.999'"},
        {"TIMESTAMP", "'2020-01-01 10:00:00.123456'"},
        {"TIME", "'10:00:00.123456'"},
        {"TIME", "'08:30:00'"},
        {"VARCHAR(10)", "'a😀b'"},
        {"VARCHAR(4)", "'😀😀😀😀'"},
        {"CHAR(2)", "'😀é'"},
        {"VARCHAR(4)", "'abcdefgh'", true},
        {"CHAR(5)", "'ab   '"},
        {"VARCHAR(10)", "CAST(x'610062' AS TEXT)"},
    };
    for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Type) + " " + c.Literal + (update == umUpdateAll ? " all" : ""));
            const std::string table = Values->NewTable(
                std::string("ID INTEGER NOT NULL PRIMARY KEY, V ") + c.Type + ", N VARCHAR(10)");
            for (const char* id : {"1", "2"}) {
                const std::string insert =
                    "INSERT INTO " + table + " (ID, V, N) VALUES (" + id + ", " + c.Literal + ", 'a')";
                // A text longer than its column, which the library refuses,
                // is put in the file past it.
                if (c.PastTheLibrary) {
                    standin::Database file;
                    file.Open(File);
                    file.Execute(insert);
                } else {
                    Values->Run(insert);
                }
            }
            const std::string value = "SELECT typeof(V) || ':' || hex(V) FROM " + table + " WHERE ID = 1";
            const std::string before = Stored(value);
            TDsQuery query(nullptr);
            Values->Prepare(query, GetParam(), "SELECT ID, V, N FROM " + table + " ORDER BY ID");
            query.SetUpdateMode(update);
            query.Open();
            query.Edit();
            query.FieldByName("N")->SetAsString("b");
            EXPECT_NO_THROW(query.Post());
            query.Close();
            EXPECT_EQ(Stored(value), before);
            EXPECT_EQ(Stored("SELECT group_concat(N, ',') FROM (SELECT N FROM " + table + " ORDER BY ID)"), "b,a");
        }
    }
}

// A REAL keeps a 4-byte float, written in a statement and updated: the
// file kept the double given (1.2), not the float the server keeps
// (1.2000000476837158), which the field reads. (An edit of another column
// leaves it so: see the cases above.)
TEST_P(AsaExactValues, ARealIsAFourByteFloat) {
    const std::string table = Values->NewTable("ID INTEGER NOT NULL PRIMARY KEY, V REAL");
    Values->Run("INSERT INTO " + table + " (ID, V) VALUES (1, 1.2)");
    const std::string value = "SELECT V FROM " + table;
    EXPECT_EQ(Stored(value), "1.2000000476837158");
    Values->Run("UPDATE " + table + " SET V = -0.1");
    EXPECT_EQ(Stored(value), "-0.10000000149011612");
}

TEST_P(AsaExactValues, TheDayTheScaleCountsFromIsADateNotNull) {
    // The library keeps a time stamp at midnight as its date alone.
    Values->CheckDayZero("DATE", "TIMESTAMP", GetParam(), "");
}

TEST_P(AsaExactValues, AnEditFindsItsRowByTheExactKey) {
    Values->CheckKeys({{"BIGINT", "9223372036854775806", "9223372036854775807"},
                       {"BIGINT", "-9223372036854775808", "-9223372036854775807"},
                       {"NUMERIC(38,0)", "1e30", "2e30"},
                       {"NUMERIC(38,0)", "9223372036854775806", "9223372036854775807"},
                       {"CHAR(5)", "'ab'", "'ab '"},
                       {"NUMERIC(38,2)", "123456789012345678901234567890123456.01",
                        "123456789012345678901234567890123456.02"},
                       {"DECIMAL(38,0)", "-99999999999999999999999999999999999999",
                        "-99999999999999999999999999999999999998"}},
                      GetParam());
}

// A text field is as wide as its column in characters, where it was as wide
// as the bytes a fetch takes for it (four a character, and the length's
// own): a user could type 20 letters into a VARCHAR(4), and the row stored
// so could not be read again. Each column holds its characters of the
// widest kind and gives them back whole.
TEST_P(AsaExactValues, ATextFieldIsAsWideAsItsColumnInCharacters) {
    const std::string table = Values->NewTable(
        "ID INTEGER NOT NULL PRIMARY KEY, U VARCHAR(4), C CHAR(2), W VARCHAR(255), L LONG VARCHAR");
    Values->Run("INSERT INTO " + table + " (ID, U, C, W) VALUES (1, 'a', 'b', 'c')");
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, U, C, W FROM " + table);
    query.Open();
    for (const auto& [name, size] : std::vector<std::pair<std::string, int>>{{"U", 4}, {"C", 2}, {"W", 255}})
        EXPECT_EQ(query.FieldByName(name)->GetSize(), size) << name;
    std::string wide;
    for (int i = 0; i < 255; ++i) wide += i % 2 ? "\xF0\x9F\x98\x80" : "\xC3\xA7";
    query.Edit();
    query.FieldByName("U")->SetAsString("\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x82\xF0\x9F\xA4\xA3");
    query.FieldByName("C")->SetAsString("\xC3\xA7\xF0\x9F\x98\x80");
    query.FieldByName("W")->SetAsString(wide);
    query.Post();
    query.Close();
    query.Open();
    EXPECT_EQ(query.FieldByName("U")->GetAsString(),
              "\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x82\xF0\x9F\xA4\xA3");
    EXPECT_EQ(query.FieldByName("C")->GetAsString(), "\xC3\xA7\xF0\x9F\x98\x80");
    EXPECT_EQ(query.FieldByName("W")->GetAsString(), wide);
    // A text wider than the column is refused: the row keeps what it held.
    query.Edit();
    EXPECT_THROW(query.FieldByName("U")->SetAsString("abcdefghijklmnopqrst"), EDatabaseError);
    query.Post();
    query.Close();
    EXPECT_EQ(Stored("SELECT U FROM " + table), "\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x82\xF0\x9F\xA4\xA3");
}

// A TINYINT holds 0 to 255 and an unsigned type its whole range: 255 was
// read as -1 (and 65535, 4294967295 likewise), shown so and written back so
// by an edit writing every column, and a row of no key found by it was
// found by none.
TEST_P(AsaExactValues, UnsignedValuesReadAsTheirNumbers) {
    const TNeighbourCase cases[] = {
        {"TINYINT", "127", "128"},
        {"TINYINT", "254", "255"},
        {"UNSIGNED SMALLINT", "65534", "65535"},
        {"UNSIGNED INT", "4294967294", "4294967295"},
        {"UNSIGNED BIGINT", "9223372036854775806", "9223372036854775807"},
        {"UNSIGNED BIGINT", "18446744073709551614", "18446744073709551615"},
    };
    for (const TNeighbourCase& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Upper);
        const std::string table = Values->NewTable(std::string("ID INTEGER NOT NULL PRIMARY KEY, V ") + c.Type);
        Values->Run("INSERT INTO " + table + " (ID, V) VALUES (1, " + c.Upper + ")");
        EXPECT_EQ(Values->Plain("SELECT V FROM " + table), c.Upper);
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT ID, V FROM " + table);
        query.Open();
        EXPECT_EQ(query.FieldByName("V")->GetAsString(), c.Upper);
    }
    Values->CheckNeighbours({std::begin(cases), std::end(cases)}, GetParam());
}

// An UNSIGNED BIGINT past the signed range reads as its number, where the
// upper half came as the negative number of its bits (18446744073709551615
// as -1), shown so and written back so; read as a 64-bit integer it is
// refused. The library stores such a number whole (it kept SQLite's REAL).
TEST_P(AsaExactValues, AnUnsignedBigintPastTheSignedRangeReadsAsItsNumber) {
    const std::string table = Values->NewTable("ID INTEGER NOT NULL PRIMARY KEY, V UNSIGNED BIGINT, N VARCHAR(10)");
    const char* expected[] = {"18446744073709551615", "9223372036854775808", "9223372036854775807"};
    int id = 0;
    for (const char* number : expected)
        Values->Run("INSERT INTO " + table + " VALUES (" + std::to_string(++id) + ", " + number + ", 'a')");
    IDsResultSetPtr rows =
        Component->GetDbcConnection()->CreateStatement()->ExecuteQuery("SELECT V FROM " + table + " ORDER BY ID");
    for (const char* number : expected) {
        SCOPED_TRACE(number);
        ASSERT_TRUE(rows->Next());
        EXPECT_EQ(rows->GetString(1), number);
        EXPECT_EQ(rows->GetBigDecimal(1), std::stold(number));
        if (std::string(number) != "9223372036854775807") {
            EXPECT_NE(ErrorOf([&] { rows->GetLong(1); }), "no error");
        }
    }
    rows->Close();
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, V, N FROM " + table + " ORDER BY ID");
    query.SetUpdateMode(umUpdateAll);
    query.Open();
    for (const char* number : expected) {
        EXPECT_EQ(query.FieldByName("V")->GetAsString(), number);
        query.Edit();
        query.FieldByName("N")->SetAsString("b");
        EXPECT_NO_THROW(query.Post());
        query.Next();
    }
    query.Close();
    EXPECT_EQ(Stored("SELECT group_concat(V || N, ',') FROM (SELECT * FROM " + table + " ORDER BY ID)"),
              "18446744073709551615b,9223372036854775808b,9223372036854775807b");
}

// A BINARY or VARBINARY column reads its bytes whole, zero bytes and all:
// it could not be read at all (a conversion error), and once it could, its
// field had no room and an edit of another column stored it as null.
TEST_P(AsaExactValues, BytesReadWholeAndStayAsStored) {
    const struct {
        const char* Type;
        const char* Literal;
        std::string Bytes;
    } cases[] = {
        {"BINARY(4)", "x'00610000'", std::string("\0a\0\0", 4)},
        {"VARBINARY(4)", "x'00'", std::string("\0", 1)},
        {"VARBINARY(10)", "x'ff00fe'", std::string("\xff\0\xfe", 3)},
        // No byte is a value, not null: an edit of another column stored null.
        {"VARBINARY(4)", "x''", std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Literal);
        const std::string table =
            Values->NewTable(std::string("ID INTEGER NOT NULL PRIMARY KEY, V ") + c.Type + ", N VARCHAR(10)");
        Values->Run("INSERT INTO " + table + " (ID, V, N) VALUES (1, " + c.Literal + ", 'a')");
        const std::string stored = "SELECT typeof(V) || ':' || hex(V) || ':' || N FROM " + table;
        const std::string before = Stored(stored);
        EXPECT_EQ(Values->Plain("SELECT V FROM " + table), c.Bytes);
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT ID, V, N FROM " + table);
        query.Open();
        EXPECT_EQ(query.FieldByName("V")->GetAsString(), c.Bytes);
        query.Edit();
        query.FieldByName("N")->SetAsString("b");
        EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
        query.Close();
        EXPECT_EQ(Stored(stored), before.substr(0, before.size() - 1) + "b");
    }
    Values->CheckNeighbours({{"BINARY(4)", "x'00000000'", "x'00000001'"}, {"VARBINARY(4)", "x'00'", "x'0000'"}},
                            GetParam());
}

// A decimal's scale is the column's, also once fetched as a double or as its
// text (it was 0): a float key on a column of six places found the row of a
// neighbour one millionth away by Locate and Lookup.
TEST_P(AsaExactValues, AKeyOfNoValueOfItsColumnFindsNoRow) { Values->CheckKeysOfNoValue("BIGINT", "DECIMAL(20,2)"); }

// A transaction asked for once connected reaches the server: every
// statement went on committing on its own, so cached updates applied in
// part stayed stored when a later row was refused, and a Rollback undid
// nothing.
TEST_P(AsaExactValues, CachedUpdatesAndTransactionsAreAllOrNothing) { Values->CheckAllOrNothing(tiReadCommitted); }

// A TIME reads as its time of day alone, exactly as its field holds it: it
// was taken back off the number of the day the library fills in and lost
// its last digits (10:00:00 read a few microseconds early), so that Locate
// and Lookup with the field's own value found no row.
TEST_P(AsaExactValues, ATimeIsFoundByItsFieldsValue) {
    Values->CheckLocatedByValue({{"TIME", "'00:00:01'", "'10:00:00'"}, {"TIME", "'23:59:59.998'", "'23:59:59.999'"}},
                                GetParam());
}

// Of two rows alike in a table of no key, which this client's SQL has no
// way to single out, an edit or a deletion is refused and neither changes
// (both rows changed, and success was told).
TEST_P(AsaExactValues, AnEditOfOneOfTwoRowsAlikeIsRefused) { Values->CheckRowsAlike(GetParam(), true); }

// The server's floats and decimals hold no value that is not a number: one
// given to a field is refused by the column's name, where it was sent, and
// the row stored a null in its place, reported as stored.
TEST_P(AsaExactValues, AValueThatIsNotANumberIsRefusedByName) {
    Values->CheckNotANumber({{"DOUBLE", "1.5", nullptr}, {"REAL", "1.5", nullptr}, {"NUMERIC(10,2)", "1.5", nullptr}},
                            GetParam());
}

INSTANTIATE_TEST_SUITE_P(WhereModes, AsaExactValues,
                         ::testing::Values(wmWhereKeyOnly, wmWhereAll), WhereModeName);

}  // namespace
