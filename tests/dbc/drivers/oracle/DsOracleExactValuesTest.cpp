// Values at the edges of their types through a dataset on our own OCI
// library: an edit of another column reaches exactly its row and leaves the
// value as the database file holds it, also when the post writes every
// column.
#include "OracleTestSupport.h"
#include "support/ErrorText.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "components/ExactValueChecks.h"
#include "dbc/drivers/DsRegisterDrivers.h"

namespace {

class OracleExactValues : public OracleFileTest,
                          public ::testing::WithParamInterface<TDsWhereMode> {
protected:
    void SetUp() override {
        OracleFileTest::SetUp();
        DsRegisterDrivers();
        Component = std::make_unique<TDsConnection>(nullptr);
        Component->SetProtocol("oracle");
        Component->SetDatabase(File);
        Component->SetUser("scott");
        Component->SetPassword("tiger");
        Component->Connect();
        Values = std::make_unique<ExactValues>(*Component);
    }
    void TearDown() override {
        Values.reset();
        Component->Disconnect();
        Component.reset();
        OracleFileTest::TearDown();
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

// A NUMBER beyond 64 bits was read through a 64-bit integer (1e30 came as
// the smallest one), an unconstrained NUMBER was an integer by the
// catalogue (0.1 came as 0), a DATE lost its time of day, texts of wide
// characters were cut to as many bytes as the column has characters and
// national texts to as many 16-bit units (one emoji of two): each was
// written back so.
TEST_P(OracleExactValues, AnEditOfAnotherColumnKeepsTheValue) {
    const struct {
        const char* Type;
        const char* Literal;
        bool PastTheLibrary = false;
    } cases[] = {
        {"NUMBER(19)", "9223372036854775807"},
        {"NUMBER(19)", "-9223372036854775808"},
        {"NUMBER(38)", "-9223372036854775808"},
        {"NUMBER(38)", "1e30"},
        {"NUMBER(38,10)", "12345.25"},
        {"NUMBER", "0.1"},
        {"NUMBER(20,16)", "0.1234567890123456"},
        {"NUMBER(38,2)", "-123456789012345678901234567890123456.01"},
        {"NUMBER(38)", "99999999999999999999999999999999999999"},
        {"NUMBER", "-1234.567890123456"},
        {"FLOAT", "9e999"},
        {"FLOAT", "-9e999"},
        {"DATE", "TO_DATE('0001-01-01', 'YYYY-MM-DD')"},
        {"DATE", "TO_DATE('9999-12-31 23:59:59', 'YYYY-MM-DD HH24:MI:SS')"},
        {"TIMESTAMP", "'9999-12-31 23:59:59.999'"},
        {"TIMESTAMP", "'2020-01-01 10:00:00.123456'"},
        {"BINARY_DOUBLE", "0.1"},
        {"BINARY_DOUBLE", "-1e300"},
        {"VARCHAR2(10)", "'a😀b'"},
        {"VARCHAR2(4)", "'😀😀😀😀'"},
        {"CHAR(2)", "'😀é'"},
        {"NVARCHAR2(2)", "'😀😀'"},
        {"NCHAR(2)", "'😀é'"},
        {"VARCHAR2(4)", "'abcdefgh'", true},
        {"CHAR(5)", "'ab   '"},
    };
    for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Type) + " " + c.Literal + (update == umUpdateAll ? " all" : ""));
            const std::string table = Values->NewTable(
                std::string("ID NUMBER(9) NOT NULL PRIMARY KEY, V ") + c.Type + ", N VARCHAR2(10)");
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
            const std::string value = "SELECT typeof(V) || ':' || quote(V) FROM " + table + " WHERE ID = 1";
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

TEST_P(OracleExactValues, TheDayTheScaleCountsFromIsADateNotNull) {
    // A DATE holds a time of day too, which the library keeps.
    Values->CheckDayZero("DATE", "DATE", GetParam(), " 00:00:00", " 00:00:00");
}

TEST_P(OracleExactValues, AnEditFindsItsRowByTheExactKey) {
    Values->CheckKeys({{"NUMBER(19)", "9223372036854775806", "9223372036854775807"},
                       {"NUMBER(19)", "-9223372036854775808", "-9223372036854775807"},
                       {"NUMBER(38)", "1e30", "2e30"},
                       {"CHAR(5)", "'ab'", "'ab '"},
                       {"TIMESTAMP(3)", "'2020-01-01 10:00:00.5'", "'2020-01-01 10:00:00.6'"},
                       {"NUMBER(38,2)", "123456789012345678901234567890123456.01",
                        "123456789012345678901234567890123456.02"},
                       {"NUMBER(38)", "-99999999999999999999999999999999999999",
                        "-99999999999999999999999999999999999998"}},
                      GetParam());
}

// Texts holding zero bytes read whole, from a statement and in a dataset's
// field: they came cut at the first zero byte, and an edit of another
// column writing every column stored the cut text. An edit that writes the
// text or finds its row by it cannot hand it to the library, which reads a
// text up to its first zero byte: it is refused, and the row keeps its text.
TEST_P(OracleExactValues, ATextWithZeroBytesReadsWholeAndIsNeverStoredCut) {
    for (const char* type : {"VARCHAR2(10)", "CHAR(6)"}) {
        for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll}) {
            SCOPED_TRACE(std::string(type) + (update == umUpdateAll ? " all" : ""));
            const std::string table =
                Values->NewTable(std::string("ID NUMBER(9) NOT NULL PRIMARY KEY, T ") + type + ", N VARCHAR2(10)");
            Values->Run("INSERT INTO " + table + " (ID, T, N) VALUES (1, CAST(x'61006200' AS TEXT), 'a')");
            const std::string stored = "SELECT hex(T) || ':' || N FROM " + table;
            ASSERT_EQ(Stored(stored), "61006200:a");
            EXPECT_EQ(Values->Plain("SELECT T FROM " + table), std::string("a\0b\0", 4));
            TDsQuery query(nullptr);
            Values->Prepare(query, GetParam(), "SELECT ID, T, N FROM " + table);
            query.SetUpdateMode(update);
            query.Open();
            EXPECT_EQ(query.FieldByName("T")->GetAsString(), std::string("a\0b\0", 4));
            query.Edit();
            query.FieldByName("N")->SetAsString("b");
            const std::string error = ErrorOf([&] { query.Post(); });
            query.Close();
            if (GetParam() == wmWhereKeyOnly && update == umUpdateChanged) {
                EXPECT_EQ(error, "no error");
                EXPECT_EQ(Stored(stored), "61006200:b");
            } else {
                EXPECT_NE(error.find("zero byte"), std::string::npos) << error;
                EXPECT_EQ(Stored(stored), "61006200:a");
            }
        }
    }
}

// A NUMBER or FLOAT holds no value that is not a number: one given to its
// field is refused by the column's name, where it was sent, and the row
// stored a null in its place, reported as stored.
TEST_P(OracleExactValues, AValueThatIsNotANumberIsRefusedByNameWhereNoneIsHeld) {
    Values->CheckNotANumber({{"NUMBER", "1.5", nullptr}, {"FLOAT", "1.5", nullptr}, {"NUMBER(10,2)", "1.5", nullptr}},
                            GetParam());
}

INSTANTIATE_TEST_SUITE_P(WhereModes, OracleExactValues,
                         ::testing::Values(wmWhereKeyOnly, wmWhereAll), WhereModeName);

// A value longer than the room the library was given is refused, never
// handed on cut.
TEST_F(OracleFileTest, AValueTheLibraryCutIsRefused) {
    Connect();
    Run("CREATE TABLE C (ID NUMBER(9), T VARCHAR2(1))");
    // Put in the file past the library, which refuses a text longer than
    // its column.
    standin::Database file;
    file.Open(File);
    file.Execute("INSERT INTO C VALUES (1, 'abcdefgh')");
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery("SELECT ID, T FROM C");
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetInt(1), 1);
    EXPECT_EQ(ErrorOf([&] { rows->GetString(2); }),
              "SQL Error: the value of column \"T\" is longer than the room the server described for it");
}

// Bytes and long values beyond the room the library fills are refused as
// well, also where their length is beyond what the indicator holds (-2): a
// LONG RAW of 200000 bytes, past the 128 KiB a LONG is read into, was read as
// null, so that an edit writing every column stored a null over it.
TEST_F(OracleFileTest, ALongValueBeyondTheRoomIsRefusedNeverCutNorNull) {
    Connect();
    Run("CREATE TABLE L (ID NUMBER(9), R RAW(4), LR LONG RAW, LT LONG)");
    standin::Database file;
    file.Open(File);
    // A RAW longer than its column is put in the file past the library.
    file.Execute("INSERT INTO L (ID, R) VALUES (1, X'0102030405')");
    IDsPreparedStatementPtr insert = Connection->PrepareStatement("INSERT INTO L (ID, LR) VALUES (2, ?)");
    insert->SetBytes(1, TByteDynArray(200000, 7));
    insert->ExecuteUpdatePrepared();
    insert = Connection->PrepareStatement("INSERT INTO L (ID, LT) VALUES (3, ?)");
    insert->SetString(1, std::string(200000, 't'));
    insert->ExecuteUpdatePrepared();
    insert = Connection->PrepareStatement("INSERT INTO L (ID, R, LR, LT) VALUES (4, ?, ?, ?)");
    insert->SetBytes(1, TByteDynArray{1, 2});
    insert->SetBytes(2, TByteDynArray(1000, 8));
    insert->SetString(3, std::string(1000, 'u'));
    insert->ExecuteUpdatePrepared();
    ASSERT_EQ(file.Execute("SELECT group_concat(coalesce(length(R), 0) || ':' || coalesce(length(LR), 0) || ':' || "
                           "coalesce(length(LT), 0), ',') FROM (SELECT * FROM L ORDER BY ID)")
                  .rows.rows.at(0).at(0).AsText(),
              "5:0:0,0:200000:0,0:0:200000,2:1000:1000");
    const std::string refused =
        "SQL Error: the value of column \"%s\" is longer than the room the server described for it";
    IDsResultSetPtr rows = Connection->CreateStatement()->ExecuteQuery("SELECT R, LR, LT FROM L ORDER BY ID");
    const struct {
        int Column;
        const char* Name;
    } cut[] = {{1, "R"}, {2, "LR"}, {3, "LT"}};
    for (const auto& c : cut) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(rows->Next());
        EXPECT_EQ(ErrorOf([&] { rows->GetBytes(c.Column); }), Format(refused, c.Name));
        EXPECT_EQ(ErrorOf([&] { rows->IsNull(c.Column); }), Format(refused, c.Name));
    }
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetBytes(1), (TByteDynArray{1, 2}));
    EXPECT_EQ(rows->GetBytes(2), TByteDynArray(1000, 8));
    EXPECT_EQ(rows->GetString(3), std::string(1000, 'u'));
}

}  // namespace
