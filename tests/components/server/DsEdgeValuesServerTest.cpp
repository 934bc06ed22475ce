// Values and keys at the edges of their types on the MariaDB server: a
// change reaches the row it was read from, or none and says so, and what it
// does not change stays as the server holds it. The tables are ds19_*.
#include <gtest/gtest.h>

#include "components/DsAbstractDataset.h"
#include "components/ExactValueChecks.h"
#include "components/server/DsServerSupport.h"
#include "rtl/DateUtils.h"

namespace {

// The texts of column N of the rows Filter shows, joined by ",".
std::string FilteredNames(TDsQuery& Query, const char* Filter) {
    Query.SetFilter(Filter);
    Query.SetFiltered(true);
    std::string names;
    for (const std::string& name : FieldValues(Query, "N")) names += (names.empty() ? "" : ",") + name;
    return names;
}

class DsEdgeValuesServer : public ::testing::TestWithParam<TDsWhereMode> {
protected:
    void SetUp() override {
        Connection = MakeServerConnection();
        Connection->Connect();
        Values = std::make_unique<ExactValues>(
            *Connection, GetParam() == wmWhereAll ? "ds19_edge_all" : "ds19_edge_key");
    }
    void TearDown() override {
        Values.reset();
        Connection->Disconnect();
    }
    // A table of durations T of one place of a second, beyond a day and
    // below zero, named a to h (h null).
    std::string DurationsTable() {
        const std::string table = Values->NewTable("ID INTEGER NOT NULL PRIMARY KEY, T TIME(1), N VARCHAR(10)");
        Values->Run("INSERT INTO " + table + " VALUES (1, '20:00:00', 'a'), (2, '100:00:00', 'b'), "
                    "(3, '-01:00:00', 'c'), (4, '-10:00:00', 'd'), (5, '00:00:00', 'e'), (6, '838:59:59', 'f'), "
                    "(7, '20:00:00.5', 'g'), (8, NULL, 'h')");
        return table;
    }
    std::unique_ptr<TDsConnection> Connection;
    std::unique_ptr<ExactValues> Values;
};

// A decimal key of more digits than 128 bits hold is kept by every digit:
// by the key alone and with every column, an edit and a deletion of the
// upper row reach that row alone, where its nearest value might have been
// another row's key (and the key was refused).
TEST_P(DsEdgeValuesServer, AKeyOfMoreDigitsThanADecimalHoldsFindsItsOwnRow) {
    const std::vector<TKeyPairCase> cases = {
        {"DECIMAL(65,0)", "10000000000000000000000000000000000000000",
         "10000000000000000000000000000000000000001"},
        {"DECIMAL(65,0)", "99999999999999999999999999999999999999999999999999999999999999998",
         "99999999999999999999999999999999999999999999999999999999999999999"},
        {"DECIMAL(65,30)", "12345678901234567890123456789012345.123456789012345678901234567890",
         "12345678901234567890123456789012345.123456789012345678901234567891"},
    };
    for (const TKeyPairCase& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Upper);
        const std::string table = Values->KeyPairTable(c);
        const auto stored = [&] {
            return Values->Plain("SELECT GROUP_CONCAT(K = " + std::string(c.Upper) +
                                 ", ':', N ORDER BY K) FROM " + table);
        };
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT K, N FROM " + table + " ORDER BY K");
        query.Open();
        query.Last();
        query.Edit();
        query.FieldByName("N")->SetAsString("edited");
        query.Post();
        EXPECT_EQ(stored(), "0:lower,1:edited");
        query.Delete();
        EXPECT_EQ(stored(), "0:lower");
    }
}

// Decimals of more digits and time stamps of finer fractions than a row
// keeps stay whole through edits of another column, posted one after
// another, whether a post writes the changed columns or all of them.
TEST_P(DsEdgeValuesServer, EditsOfAnotherColumnLeaveLongDecimalsAndFineTimesWhole) {
    const char* const wide = "12345678901234567890123456789012345.123456789012345678901234567891";
    const char* const whole = "99999999999999999999999999999999999999999999999999999999999999999";
    const char* const fine = "2020-01-01 12:00:00.123456";
    for (const TDsUpdateMode mode : {umUpdateChanged, umUpdateAll}) {
        SCOPED_TRACE(mode == umUpdateAll ? "update all" : "update changed");
        const std::string table = Values->NewTable(
            "ID INTEGER NOT NULL PRIMARY KEY, V DECIMAL(65,30), W DECIMAL(65,0), T DATETIME(6), "
            "S TIMESTAMP(4) NULL, N VARCHAR(10)");
        Values->Run("INSERT INTO " + table + " VALUES (1, " + wide + ", " + whole + ", '" + fine +
                    "', '" + fine + "', 'a')");
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT ID, V, W, T, S, N FROM " + table);
        query.SetUpdateMode(mode);
        query.Open();
        for (const char* name : {"b", "c"}) {
            query.Edit();
            query.FieldByName("N")->SetAsString(name);
            query.Post();
        }
        query.Close();
        EXPECT_EQ(Values->Plain("SELECT CONCAT_WS(' ', V, W, T, S, N) FROM " + table),
                  std::string(wide) + " " + whole + " " + fine + " 2020-01-01 12:00:00.1234 c");
    }
}

// A column left empty in a new row takes its default whole also when it has
// more digits or finer fractions than a row keeps: the server writes it.
TEST_P(DsEdgeValuesServer, ANewRowTakesADefaultOfMoreDigitsWhole) {
    const char* const wide = "12345678901234567890123456789012345678901234567890123456789012345";
    const std::string table = Values->NewTable(
        std::string("ID INTEGER NOT NULL PRIMARY KEY, V DECIMAL(65,0) DEFAULT ") + wide +
        ", W DECIMAL(65,30) DEFAULT 1.5, T DATETIME(6) DEFAULT '2020-01-01 12:00:00.123456'");
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, V, W, T FROM " + table);
    query.Open();
    query.Append();
    query.FieldByName("ID")->SetAsInteger(1);
    query.Post();
    query.Close();
    EXPECT_EQ(Values->Plain("SELECT CONCAT_WS(' ', V, W, T) FROM " + table),
              std::string(wide) + " 1.500000000000000000000000000000 2020-01-01 12:00:00.123456");
}

// A date the calendar lacks, which the server holds where zero dates are
// allowed, reads as null, with a time or without; an edit of another column
// leaves it as it was, whether a post writes the changed columns or all of
// them, and finds its row, whichever columns it finds it by.
TEST_P(DsEdgeValuesServer, ADateTheCalendarLacksStaysAsTheServerHoldsIt) {
    for (const TDsUpdateMode mode : {umUpdateChanged, umUpdateAll}) {
        SCOPED_TRACE(mode == umUpdateAll ? "update all" : "update changed");
        const std::string table = Values->NewTable(
            "ID INTEGER NOT NULL PRIMARY KEY, D DATE, T DATETIME NOT NULL, N VARCHAR(10)");
        Values->Run("INSERT INTO " + table + " VALUES (1, '0000-00-00', '0000-00-00 00:00:00', 'a'), "
                    "(2, '2020-02-00', '2020-00-10 10:00:00', 'a'), (3, NULL, '2020-01-01', 'a'), "
                    "(4, '1899-12-30', '1899-12-30 10:00:00', 'a')");
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT ID, D, T, N FROM " + table + " ORDER BY ID");
        query.SetUpdateMode(mode);
        query.Open();
        for (; !query.GetEof(); query.Next()) {
            query.Edit();
            query.FieldByName("N")->SetAsString("b");
            query.Post();
        }
        query.Close();
        EXPECT_EQ(Values->Plain("SELECT GROUP_CONCAT(CONCAT_WS(' ', IFNULL(D, '-'), T, N) ORDER BY ID) "
                                "FROM " + table),
                  "0000-00-00 0000-00-00 00:00:00 b,2020-02-00 2020-00-10 10:00:00 b,"
                  "- 2020-01-01 00:00:00 b,1899-12-30 1899-12-30 10:00:00 b");
    }
}

// A date the calendar lacks, read as null, or the day the scale counts
// from (1899-12-30, read as itself), cleared by the user (or set to a
// date) is written: the post used to succeed and leave the stored value as
// it was. The row's other such date
// stays as stored through this post and the next edit of another column,
// and the other row holding the same values is not reached.
TEST_P(DsEdgeValuesServer, ADateTheCalendarLacksClearedOrSetIsWritten) {
    struct Case {
        const char* D;       // D DATE and T DATETIME of both rows
        const char* T;
        const char* Field;   // the field set in the first row
        void (*Set)(TField*);
        const char* Stored;  // D T of the first row then
    };
    const auto clear = [](TField* F) { F->Clear(); };
    const auto empty = [](TField* F) { F->SetAsString(""); };
    const Case cases[] = {
        {"0000-00-00", "0000-00-00 00:00:00", "D", clear, "- 0000-00-00 00:00:00"},
        {"2020-00-10", "2020-02-00 10:00:00", "D", empty, "- 2020-02-00 10:00:00"},
        {"1899-12-30", "0000-00-00 00:00:00", "D", clear, "- 0000-00-00 00:00:00"},
        {"0000-00-00", "0000-00-00 00:00:00", "T", clear, "0000-00-00 -"},
        {"0000-00-00", "2020-00-10 10:00:00", "T", empty, "0000-00-00 -"},
        {"0000-00-00", "1899-12-30 00:00:00", "T", clear, "0000-00-00 -"},
        {"2020-00-10", "0000-00-00 00:00:00", "D",
         [](TField* F) { F->SetAsDateTime(EncodeDate(2020, 3, 1)); }, "2020-03-01 0000-00-00 00:00:00"},
    };
    for (const Case& c : cases) {
        for (const TDsUpdateMode mode : {umUpdateChanged, umUpdateAll}) {
            SCOPED_TRACE(std::string(c.D) + " " + c.T + " " + c.Field +
                         (mode == umUpdateAll ? " update all" : " update changed"));
            const std::string table =
                Values->NewTable("ID INTEGER NOT NULL PRIMARY KEY, D DATE, T DATETIME, N VARCHAR(10)");
            for (const char* id : {"1", "2"})
                Values->Run("INSERT INTO " + table + " VALUES (" + id + ", '" + c.D + "', '" + c.T + "', 'a')");
            const auto stored = [&] {
                return Values->Plain("SELECT GROUP_CONCAT(ID, ':', CONCAT_WS(' ', IFNULL(D, '-'), IFNULL(T, '-'), N) "
                                     "ORDER BY ID) FROM " + table);
            };
            const std::string other = ",2:" + std::string(c.D) + " " + c.T + " a";
            TDsQuery query(nullptr);
            Values->Prepare(query, GetParam(), "SELECT ID, D, T, N FROM " + table + " ORDER BY ID");
            query.SetUpdateMode(mode);
            query.Open();
            EXPECT_EQ(query.FieldByName(c.Field)->IsNull(),
                      !std::string(std::string(c.Field) == "D" ? c.D : c.T).starts_with("1899-12-30"));
            query.Edit();
            c.Set(query.FieldByName(c.Field));
            EXPECT_EQ(ErrorOf<Exception>([&] { query.Post(); }), "(no error)");
            EXPECT_EQ(stored(), "1:" + std::string(c.Stored) + " a" + other);
            query.Edit();
            query.FieldByName("N")->SetAsString("b");
            EXPECT_EQ(ErrorOf<Exception>([&] { query.Post(); }), "(no error)");
            EXPECT_EQ(stored(), "1:" + std::string(c.Stored) + " b" + other);
        }
    }
}

// A key is never null; a date key read as null is a date the calendar
// lacks (1899-12-30, the day the scale counts from, is read as itself, at
// midnight with a time too, and found by it). By the key alone the row is
// found where no other row's key reads as null beside the same other key
// columns; else an edit or a deletion is refused and no other row is
// reached. By every column the other columns find it.
TEST_P(DsEdgeValuesServer, ADateKeyReadAsNullNeverFindsAnotherRow) {
    struct Case {
        const char* Key;     // the key columns, K among them
        const char* Rows;    // (key..., N): the row "target" is edited
        const char* Stored;  // the rows "K:N" by N once it is found and edited
        bool Alone;          // found by the key alone
    };
    const Case cases[] = {
        {"K DATE", "('0000-00-00', 'target'), ('2020-01-01', 'other')",
         "0000-00-00:edited,2020-01-01:other", true},
        {"K DATE", "('2020-02-00', 'target'), ('2020-01-01', 'other')",
         "2020-02-00:edited,2020-01-01:other", true},
        {"K DATE", "('1899-12-30', 'target'), ('1899-12-31', 'other')",
         "1899-12-30:edited,1899-12-31:other", true},
        {"K DATE", "('1899-12-30', 'target'), ('0000-00-00', 'zero')",
         "1899-12-30:edited,0000-00-00:zero", true},
        {"K DATE", "('0000-00-00', 'target'), ('1899-12-30', 'other')",
         "0000-00-00:edited,1899-12-30:other", true},
        {"K DATE", "('0000-00-00', 'target'), ('2020-00-05', 'zero')",
         "0000-00-00:edited,2020-00-05:zero", false},
        {"K DATETIME", "('1899-12-30 00:00:00', 'target'), ('1899-12-30 10:00:00', 'other')",
         "1899-12-30 00:00:00:edited,1899-12-30 10:00:00:other", true},
        {"K DATETIME", "('1899-12-30 00:00:00', 'target'), ('0000-00-00 00:00:00', 'zero')",
         "1899-12-30 00:00:00:edited,0000-00-00 00:00:00:zero", true},
        {"K DATETIME", "('0000-00-00 00:00:00', 'target'), ('1899-12-30 00:00:00', 'other')",
         "0000-00-00 00:00:00:edited,1899-12-30 00:00:00:other", true},
        {"K TIMESTAMP", "('0000-00-00 00:00:00', 'target'), ('2020-01-01 00:00:00', 'other')",
         "0000-00-00 00:00:00:edited,2020-01-01 00:00:00:other", true},
        {"A INTEGER NOT NULL, K DATE",
         "(1, '0000-00-00', 'target'), (2, '1899-12-30', 'other'), (1, '2020-01-01', 'zero')",
         "0000-00-00:edited,1899-12-30:other,2020-01-01:zero", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + " " + c.Rows);
        const std::string keys = std::string(c.Key).starts_with("A ") ? "A, K" : "K";
        const std::string table =
            Values->NewTable(std::string(c.Key) + " NOT NULL, N VARCHAR(10), PRIMARY KEY (" + keys + ")");
        Values->Run("INSERT INTO " + table + " (" + keys + ", N) VALUES " + c.Rows);
        const auto stored = [&] {
            return Values->Plain("SELECT GROUP_CONCAT(K, ':', N ORDER BY N) FROM " + table);
        };
        const std::string before = stored();
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT " + keys + ", N FROM " + table);
        query.Open();
        ASSERT_TRUE(query.Locate("N", Variant("target"), {}));
        query.Edit();
        query.FieldByName("N")->SetAsString("edited");
        if (GetParam() == wmWhereKeyOnly && !c.Alone) {
            const std::string error = ErrorOf<Exception>([&] { query.Post(); });
            EXPECT_NE(error.find("key K holds a date read as empty"), std::string::npos) << error;
            query.Cancel();
            EXPECT_NE(ErrorOf<Exception>([&] { query.Delete(); }), "(no error)");
            EXPECT_EQ(stored(), before);
        } else {
            const std::string error = ErrorOf<Exception>([&] { query.Post(); });
            EXPECT_EQ(error, "(no error)");
            if (error != "(no error)") continue;
            EXPECT_EQ(stored(), c.Stored);
            EXPECT_EQ(ErrorOf<Exception>([&] { query.Delete(); }), "(no error)");
            // "edited" comes first.
            EXPECT_EQ(stored(), std::string(c.Stored).substr(std::string(c.Stored).find(',') + 1));
        }
    }
}

// An enumeration holding '', the value the server puts where it was given
// none of its own, cannot be written again under strict SQL mode: an edit
// of another column leaves it as it is and succeeds, whether a post writes
// the changed columns or all of them. One of 'Y' and 'N', read as a
// Boolean, is neither true nor false there. As the key it finds its own row
// or none: by the key alone a Boolean one is refused, by every column the
// other columns find it.
TEST_P(DsEdgeValuesServer, AnEnumerationHoldingItsErrorValueStaysThroughAnEditOfAnotherColumn) {
    struct Case {
        const char* Members;
        const char* Kept;      // a member no edit touches
        const char* Set;       // the member F of the first row is set to
        const char* Typed;     // Set as typed into its field
        const char* Stored;    // ID:E:F:N of each row, E and F by index and text
        bool KeyAlone;         // a key holding '' is found by the key alone
    };
    const Case cases[] = {
        {"'x', 'y'", "x", "y", "y", "1:0:2y:b,2:2y:1x:b", true},
        {"'x,y', '\xF0\x9F\x98\x80'", "x,y", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80",
         "1:0:2\xF0\x9F\x98\x80:b,2:2\xF0\x9F\x98\x80:1x,y:b", true},
        {"'Y','N'", "N", "Y", "True", "1:0:1Y:b,2:1Y:2N:b", false},
        {"'N','Y'", "N", "Y", "True", "1:0:2Y:b,2:2Y:1N:b", false},
    };
    for (const Case& c : cases) {
        const std::string type = std::string("ENUM(") + c.Members + ")";
        for (const TDsUpdateMode mode : {umUpdateChanged, umUpdateAll}) {
            SCOPED_TRACE(type + (mode == umUpdateAll ? " update all" : " update changed"));
            const std::string table = Values->NewTable("ID INTEGER NOT NULL PRIMARY KEY, E " + type +
                                                       " NOT NULL, F " + type + ", N VARCHAR(10)");
            Values->Run("INSERT IGNORE INTO " + table + " VALUES (1, 'wrong', 'wrong', 'a'), (2, '" +
                        c.Set + "', '" + c.Kept + "', 'a')");
            TDsQuery query(nullptr);
            Values->Prepare(query, GetParam(), "SELECT ID, E, F, N FROM " + table + " ORDER BY ID");
            query.SetUpdateMode(mode);
            query.Open();
            for (; !query.GetEof(); query.Next()) {
                query.Edit();
                query.FieldByName("N")->SetAsString("b");
                EXPECT_EQ(ErrorOf<Exception>([&] { query.Post(); }), "(no error)");
            }
            query.First();
            query.Edit();
            query.FieldByName("F")->SetAsString(c.Typed);
            EXPECT_EQ(ErrorOf<Exception>([&] { query.Post(); }), "(no error)");
            query.Close();
            EXPECT_EQ(Values->Plain("SELECT GROUP_CONCAT(ID, ':', E + 0, E, ':', F + 0, F, ':', N "
                                    "ORDER BY ID) FROM " + table),
                      c.Stored);
        }
        SCOPED_TRACE(type + " key");
        const std::string table =
            Values->NewTable("K " + type + " NOT NULL PRIMARY KEY, N VARCHAR(10)");
        Values->Run("INSERT IGNORE INTO " + table + " VALUES ('wrong', 'target'), ('" + c.Kept +
                    "', 'other')");
        const auto stored = [&] {
            return Values->Plain("SELECT GROUP_CONCAT(K + 0, ':', N ORDER BY K + 0) FROM " + table);
        };
        const std::string before = stored();
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT K, N FROM " + table);
        query.Open();
        ASSERT_TRUE(query.Locate("N", Variant("target"), {}));
        query.Edit();
        query.FieldByName("N")->SetAsString("edited");
        if (GetParam() == wmWhereKeyOnly && !c.KeyAlone) {
            const std::string error = ErrorOf<Exception>([&] { query.Post(); });
            EXPECT_NE(error.find("key K"), std::string::npos) << error;
            query.Cancel();
            EXPECT_NE(ErrorOf<Exception>([&] { query.Delete(); }), "(no error)");
            EXPECT_EQ(stored(), before);
        } else {
            EXPECT_EQ(ErrorOf<Exception>([&] { query.Post(); }), "(no error)");
            const std::string other = before.substr(before.find(','));
            EXPECT_EQ(stored(), "0:edited" + other);
            EXPECT_EQ(ErrorOf<Exception>([&] { query.Delete(); }), "(no error)");
            EXPECT_EQ(stored(), other.substr(1));
        }
    }
}

// An enumeration of 'Y' and 'N' holding '' reads as a false Boolean; false
// set on purpose, as a Boolean or typed, is written as 'N' (the post used to
// succeed and leave ''), whether a post writes the changed columns or all of
// them. The row's other such column (F) stays '' through this post and the
// next edit of another column, and the other row holding the same values is
// not reached.
TEST_P(DsEdgeValuesServer, FalseSetOverAnEnumerationHoldingItsErrorValueIsWritten) {
    struct Case {
        const char* Members;
        void (*Set)(TField*);
        const char* Stored;   // ID:E:F of the first row, E and F by index and text
    };
    const Case cases[] = {
        {"'Y','N'", [](TField* F) { F->SetAsBoolean(false); }, "1:2N:0"},
        {"'N','Y'", [](TField* F) { F->SetAsBoolean(false); }, "1:1N:0"},
        {"'Y','N'", [](TField* F) { F->SetAsString("False"); }, "1:2N:0"},
    };
    for (const Case& c : cases) {
        const std::string type = std::string("ENUM(") + c.Members + ")";
        for (const TDsUpdateMode mode : {umUpdateChanged, umUpdateAll}) {
            SCOPED_TRACE(type + (mode == umUpdateAll ? " update all" : " update changed"));
            const std::string table = Values->NewTable("ID INTEGER NOT NULL PRIMARY KEY, E " + type + ", F " +
                                                       type + ", N VARCHAR(10)");
            Values->Run("INSERT IGNORE INTO " + table + " VALUES (1, 'wrong', 'wrong', 'a'), (2, 'wrong', 'wrong', 'a')");
            const auto stored = [&] {
                return Values->Plain("SELECT GROUP_CONCAT(ID, ':', E + 0, E, ':', F + 0, F, ':', N ORDER BY ID) FROM " +
                                     table);
            };
            ASSERT_EQ(stored(), "1:0:0:a,2:0:0:a");
            TDsQuery query(nullptr);
            Values->Prepare(query, GetParam(), "SELECT ID, E, F, N FROM " + table + " ORDER BY ID");
            query.SetUpdateMode(mode);
            query.Open();
            EXPECT_FALSE(query.FieldByName("E")->GetAsBoolean());
            query.Edit();
            c.Set(query.FieldByName("E"));
            EXPECT_EQ(ErrorOf<Exception>([&] { query.Post(); }), "(no error)");
            EXPECT_EQ(stored(), std::string(c.Stored) + ":a,2:0:0:a");
            query.Edit();
            query.FieldByName("N")->SetAsString("b");
            EXPECT_EQ(ErrorOf<Exception>([&] { query.Post(); }), "(no error)");
            EXPECT_EQ(stored(), std::string(c.Stored) + ":b,2:0:0:a");
        }
    }
}

// The server keeps a SET's members in the order of their declaration: one
// typed in another order is stored so, and the row is found again by its
// other columns for the next edit.
TEST_P(DsEdgeValuesServer, ASetTypedInAnotherOrderIsFoundAgainForTheNextEdit) {
    for (const TDsUpdateMode mode : {umUpdateChanged, umUpdateAll}) {
        SCOPED_TRACE(mode == umUpdateAll ? "update all" : "update changed");
        const std::string table =
            Values->NewTable("ID INTEGER NOT NULL PRIMARY KEY, S SET('a','b','c'), N VARCHAR(10)");
        Values->Run("INSERT INTO " + table + " VALUES (1, 'b', 'x'), (2, 'a,c', 'x')");
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT ID, S, N FROM " + table + " ORDER BY ID");
        query.SetUpdateMode(mode);
        query.Open();
        for (const char* typed : {"c,a", "c,b,a"}) {
            query.Edit();
            query.FieldByName("S")->SetAsString(typed);
            EXPECT_EQ(ErrorOf<Exception>([&] { query.Post(); }), "(no error)");
        }
        query.Edit();
        query.FieldByName("N")->SetAsString("y");
        EXPECT_EQ(ErrorOf<Exception>([&] { query.Post(); }), "(no error)");
        query.Delete();
        query.Close();
        EXPECT_EQ(Values->Plain("SELECT GROUP_CONCAT(ID, ':', S, ':', N ORDER BY ID) FROM " + table),
                  "2:a,c:x");
    }
}

// Addresses and identifiers the server keeps in types of its own read and
// write as their texts, and find their row.
TEST_P(DsEdgeValuesServer, AddressAndIdentifierColumnsReadAndWriteAsText) {
    const std::string table = Values->NewTable(
        "ID INTEGER NOT NULL PRIMARY KEY, A INET6, B INET4, U UUID, N VARCHAR(10)");
    Values->Run("INSERT INTO " + table +
                " VALUES (1, '2001:db8::1', '10.0.0.1', '123e4567-e89b-12d3-a456-426655440000', 'a')");
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, A, B, U, N FROM " + table);
    query.Open();
    EXPECT_EQ(query.FieldByName("A")->GetAsString(), "2001:db8::1");
    EXPECT_EQ(query.FieldByName("B")->GetAsString(), "10.0.0.1");
    EXPECT_EQ(query.FieldByName("U")->GetAsString(), "123e4567-e89b-12d3-a456-426655440000");
    query.Edit();
    query.FieldByName("N")->SetAsString("b");
    query.Post();
    query.Edit();
    query.FieldByName("A")->SetAsString("::ffff:1.2.3.4");
    query.FieldByName("U")->SetAsString("00000000-0000-0000-0000-000000000001");
    query.Post();
    query.Close();
    EXPECT_EQ(Values->Plain("SELECT CONCAT_WS(' ', A, B, U, N) FROM " + table),
              "::ffff:1.2.3.4 10.0.0.1 00000000-0000-0000-0000-000000000001 b");
}

// A new row takes the key the server generated for it, of every integer
// type and size, so that it is found again for an edit and a deletion.
TEST_P(DsEdgeValuesServer, ANewRowTakesItsGeneratedKeyOfEveryIntegerType) {
    const std::pair<const char*, const char*> cases[] = {
        {"INT", "2147483646"},
        {"INT UNSIGNED", "4294967294"},
        {"BIGINT", "9007199254740993"},
        {"BIGINT", "9223372036854775806"},
        {"BIGINT UNSIGNED", "7"},
        {"BIGINT UNSIGNED", "9223372036854775808"},
        {"BIGINT UNSIGNED", "18446744073709551614"},
    };
    for (const auto& [type, next] : cases) {
        SCOPED_TRACE(std::string(type) + " " + next);
        const std::string table = Values->NewTable(
            std::string("ID ") + type + " NOT NULL AUTO_INCREMENT PRIMARY KEY, N VARCHAR(10)");
        Values->Run("ALTER TABLE " + table + " AUTO_INCREMENT = " + next);
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT ID, N FROM " + table);
        query.Open();
        query.Append();
        query.FieldByName("N")->SetAsString("new");
        query.Post();
        EXPECT_EQ(query.FieldByName("ID")->GetAsString(), next);
        query.Edit();
        query.FieldByName("N")->SetAsString("edited");
        query.Post();
        EXPECT_EQ(Values->Plain("SELECT CONCAT(ID, ' ', N) FROM " + table),
                  std::string(next) + " edited");
        query.Delete();
        EXPECT_EQ(Values->Plain("SELECT COUNT(*) FROM " + table), "0");
    }
}

// A row keeps time stamps to the millisecond. A key of finer fractions
// finds its row within a millisecond of the value kept, when no other key
// lies there; else an edit or a deletion is refused, and no other row is
// reached. By every column the key is left out and the other columns find
// the row.
TEST_P(DsEdgeValuesServer, ATimeStampKeyFinerThanAMillisecondNeverFindsAnotherRow) {
    struct Case {
        TKeyPairCase Keys;
        const char* Refusal;  // by the key alone; null: no other key lies near
    };
    const char* const near = "another row's key K lies within a millisecond";
    // A TIMESTAMP shows its local time, which the hour repeated when clocks
    // go back shows twice: its message tells both.
    const char* const nearLocal = "another row's K shows the same local time (within a millisecond";
    const Case cases[] = {
        {{"DATETIME(6)", "'2020-01-01 12:00:00'", "'2020-01-01 12:00:00.000002'"}, near},
        {{"TIMESTAMP(6)", "'2020-01-01 12:00:00.0009'", "'2020-01-01 12:00:00.001'"}, nearLocal},
        {{"DATETIME(6)", "'2020-01-01 12:00:00.001'", "'2020-01-01 12:00:00.0014'"}, near},
        {{"DATETIME(6)", "'2020-01-01 12:00:00.001'", "'2020-01-01 12:00:00.003400'"}, nullptr},
        {{"DATETIME(4)", "'1970-01-01 00:00:00'", "'1970-01-01 00:00:00.0015'"}, nullptr},
        // At the calendar's ends the range stops there.
        {{"DATETIME(6)", "'0001-01-01 00:00:00'", "'0001-01-01 00:00:00.000001'"}, near},
        {{"DATETIME(6)", "'9999-12-31 23:59:58'", "'9999-12-31 23:59:58.500001'"}, nullptr},
        {{"DATETIME(6)", "'9999-12-31 23:59:59.998'", "'9999-12-31 23:59:59.999'"}, nullptr},
        {{"DATETIME(6)", "'9999-12-31 23:59:59.9985'", "'9999-12-31 23:59:59.999'"}, near},
    };
    const bool byKey = GetParam() == wmWhereKeyOnly;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Keys.Type) + " " + c.Keys.Upper);
        const std::string table = Values->KeyPairTable(c.Keys);
        const auto stored = [&] {
            return Values->Plain("SELECT GROUP_CONCAT(N ORDER BY K) FROM " + table);
        };
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT K, N FROM " + table + " ORDER BY K");
        query.Open();
        query.Last();
        query.Edit();
        query.FieldByName("N")->SetAsString("edited");
        if (byKey && c.Refusal) {
            const std::string error = ErrorOf<Exception>([&] { query.Post(); });
            EXPECT_NE(error.find(c.Refusal), std::string::npos) << error;
            query.Cancel();
            EXPECT_NE(ErrorOf<Exception>([&] { query.Delete(); }), "(no error)");
            EXPECT_EQ(stored(), "lower,upper");
        } else {
            query.Post();
            EXPECT_EQ(stored(), "lower,edited");
            query.Delete();
            EXPECT_EQ(stored(), "lower");
        }
    }
}

// A BIT column reads as the number it holds, of one bit to 64; a number
// typed into it, as text or as an integer, is stored as that number, and
// its row is found by it, whichever columns find it.
TEST_P(DsEdgeValuesServer, ABitColumnReadsWritesAndFindsItsRowAsANumber) {
    struct Case {
        const char* Type;
        const char* Key;      // as an INSERT writes it
        const char* KeyText;  // as the number it is
        const char* Typed;    // into another column of the type
        bool AsInteger;       // typed by SetAsInteger, else SetAsString
    };
    const Case cases[] = {
        {"BIT(1)", "b'1'", "1", "1", false},
        {"BIT(1)", "b'1'", "1", "1", true},
        {"BIT(8)", "b'10000000'", "128", "255", false},
        {"BIT(12)", "b'101'", "5", "4095", true},
        {"BIT(63)", "b'100'", "4", "9223372036854775807", false},
        {"BIT(64)", "0xFFFFFFFFFFFFFFFF", "18446744073709551615", "18446744073709551614", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Key + (c.AsInteger ? " integer" : " text"));
        const std::string table = Values->NewTable(
            std::string("K ") + c.Type + " NOT NULL PRIMARY KEY, V " + c.Type + ", N VARCHAR(10)");
        Values->Run("INSERT INTO " + table + " VALUES (0, 0, 'other'), (" + c.Key + ", 0, 'a')");
        const auto stored = [&] {
            return Values->Plain("SELECT GROUP_CONCAT(CONCAT_WS(' ', K + 0, V + 0, N) ORDER BY K) FROM " +
                                 table);
        };
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT K, V, N FROM " + table + " ORDER BY K");
        query.Open();
        query.Last();
        // 64 bits go beyond a signed integer: the field shows the nearest
        // double, the row keeps every digit.
        EXPECT_EQ(query.FieldByName("K")->GetAsFloat(), std::stod(c.KeyText));
        EXPECT_EQ(query.FieldByName("V")->GetAsFloat(), 0);
        query.Edit();
        if (c.AsInteger)
            query.FieldByName("V")->SetAsInteger(std::stoi(c.Typed));
        else
            query.FieldByName("V")->SetAsString(c.Typed);
        query.Post();
        EXPECT_EQ(query.FieldByName("V")->GetAsFloat(), std::stod(c.Typed));
        query.Edit();
        query.FieldByName("N")->SetAsString("b");
        query.Post();
        EXPECT_EQ(stored(), std::string("0 0 other,") + c.KeyText + " " + c.Typed + " b");
        // Opened again, the rows read as the cache takes them, then of
        // columns described before.
        for (int again = 0; again < 2; ++again) {
            query.Close();
            query.Open();
            query.Last();
            EXPECT_EQ(query.FieldByName("V")->GetAsFloat(), std::stod(c.Typed));
        }
        query.Delete();
        EXPECT_EQ(stored(), "0 0 other");
    }
}

// A single-precision float is shown rounded to the digits it holds, so
// that two values may show alike. Beside other columns it is left out and
// the other columns find the row; as the key an edit or a deletion is
// refused and no row changes.
TEST_P(DsEdgeValuesServer, ASinglePrecisionFloatNeverFindsAnotherRow) {
    const std::vector<TKeyPairCase> cases = {
        {"FLOAT", "0.1", "0.2"},
        {"FLOAT", "0.5", "0.50000006"},
        {"FLOAT", "0.123", "0.1234567"},
        {"FLOAT UNSIGNED", "16777216", "16777218"},
    };
    const bool byKey = GetParam() == wmWhereKeyOnly;
    for (const TKeyPairCase& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Upper);
        const std::string table = Values->KeyPairTable(c);
        const auto stored = [&] {
            return Values->Plain("SELECT GROUP_CONCAT(K = CAST(" + std::string(c.Upper) +
                                 " AS FLOAT), ':', N ORDER BY K) FROM " + table);
        };
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT K, N FROM " + table + " ORDER BY K");
        for (const TDsUpdateMode mode : {umUpdateChanged, umUpdateAll}) {
            query.SetUpdateMode(mode);
            query.Open();
            query.Last();
            query.Edit();
            query.FieldByName("N")->SetAsString(mode == umUpdateAll ? "all" : "changed");
            if (byKey) {
                const std::string error = ErrorOf<Exception>([&] { query.Post(); });
                EXPECT_NE(error.find("key K"), std::string::npos) << error;
                query.Cancel();
                EXPECT_EQ(stored(), "0:lower,1:upper");
            } else {
                query.Post();
                EXPECT_EQ(stored(), mode == umUpdateAll ? "0:lower,1:all" : "0:lower,1:changed");
            }
            query.Close();
        }
        query.Open();
        query.Last();
        if (byKey) {
            EXPECT_NE(ErrorOf<Exception>([&] { query.Delete(); }), "(no error)");
            EXPECT_EQ(stored(), "0:lower,1:upper");
        } else {
            query.Delete();
            EXPECT_EQ(stored(), "0:lower");
        }
    }
}

// Values at the edges of their types, next to each other: times of
// microseconds, beyond a day and below zero, years, a truth value holding
// 2, unsigned integers about 2^63, doubles of 17 digits, and an empty text
// beside a null.
TEST_P(DsEdgeValuesServer, NeighboursAtTheEdgesOfTheirTypesAreToldApart) {
    Values->CheckNeighbours({
        {"TIME(6)", "'12:00:00.000001'", "'12:00:00.000002'"},
        {"TIME(6)", "'838:59:58.999999'", "'838:59:59'"},
        {"TIME(6)", "'-838:59:59'", "'-838:59:58.999999'"},
        {"TIME(6)", "'-00:00:00.000001'", "'00:00:00'"},
        {"TIME", "'00:00:00'", "'24:00:00'"},
        {"YEAR", "1901", "2155"},
        {"YEAR", "0", "1901"},
        {"TINYINT(1)", "1", "2"},
        {"TINYINT", "-128", "-1"},
        {"BIGINT UNSIGNED", "9223372036854775807", "9223372036854775808"},
        {"DOUBLE", "0.3", "0.30000000000000004"},
        {"DOUBLE", "1.7976931348623155e308", "1.7976931348623157e308"},
        {"DATETIME(6)", "'2020-01-01 12:00:00.000001'", "'2020-01-01 12:00:00.000002'", true},
        {"TIMESTAMP(6)", "'2020-01-01 12:00:00.5'", "'2020-01-01 12:00:00.500001'", true},
        {"VARCHAR(10)", "NULL", "''"},
        {"CHAR(3)", "NULL", "''"},
    }, GetParam());
}

// A DOUBLE is found by the number it was stored as, as the server finds
// it: a Locate or Lookup by that number as text (of more digits than a
// double keeps, whose nearest double lay further off than the tolerance of
// two floats), and a filter comparing it with an integer on either side
// (where the float was cut to an integer, so that 2 = K held for 2.4, and an
// integer column's 1 was taken for 1.5).
TEST_P(DsEdgeValuesServer, ADoubleIsFoundByTheNumberItWasStoredAs) {
    const char* const stored[] = {"2.4", "123456789012345678", "9007199254740993", "1.7976931348623157e308",
                                  "-1.7976931348623157e308", "0.1"};
    const std::string table = Values->NewTable("ID INTEGER NOT NULL PRIMARY KEY, K DOUBLE, N VARCHAR(30)");
    int id = 0;
    for (const char* value : stored)
        Values->Run("INSERT INTO " + table + " VALUES (" + std::to_string(++id) + ", " + value + ", '" + value + "')");
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, K, N FROM " + table + " ORDER BY ID");
    query.Open();
    for (const char* value : stored) {
        SCOPED_TRACE(value);
        ASSERT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE K = " + value), value);
        query.First();
        EXPECT_TRUE(query.Locate("K", Variant(std::string(value)), TLocateOptions{}));
        EXPECT_EQ(query.FieldByName("N")->GetAsString(), value);
        EXPECT_EQ(query.Lookup("K", Variant(std::string(value)), "N").ToString(), value);
    }
    const struct {
        const char* Filter;
        const char* Names;
    } filters[] = {
        {"K = 123456789012345678", "123456789012345678"},
        {"123456789012345678 = K", "123456789012345678"},
        {"K > 0 AND K = 9007199254740993", "9007199254740993"},
        {"2 = K", ""},
        {"K = 2", ""},
        {"2 < K AND K < 3", "2.4"},
        {"3 > K AND K >= 0", "2.4,0.1"},
        {"K <> 2", "2.4,123456789012345678,9007199254740993,1.7976931348623157e308,-1.7976931348623157e308,0.1"},
        // An integer column beside a float.
        {"ID = 1.5", ""},
        {"ID < 1.5", "2.4"},
        {"ID > 5.5", "0.1"},
    };
    for (const auto& f : filters) {
        SCOPED_TRACE(f.Filter);
        EXPECT_EQ(FilteredNames(query, f.Filter), f.Names);
    }
}

// A date in a filter or a Locate written as the user types it (dd/mm/yyyy)
// finds the rows of that date; it was read as 1899-12-30, so the filter
// showed no row, or that day's row, and the Locate found nothing or that
// row. A text that is no date finds no row by Locate and is refused by a
// filter.
TEST_P(DsEdgeValuesServer, ADateTypedInTheShortFormatFindsItsRows) {
    const std::string table = Values->NewTable("ID INTEGER NOT NULL PRIMARY KEY, D DATE, T DATETIME, N VARCHAR(10)");
    Values->Run("INSERT INTO " + table + " VALUES (1, '1899-12-30', '1899-12-30 00:00:00', 'zero'), "
                "(2, '2020-12-31', '2020-12-31 13:45:00', 'eve'), (3, '2021-01-01', '2021-01-01 00:00:00', 'new')");
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, D, T, N FROM " + table + " ORDER BY ID");
    query.Open();
    const struct {
        const char* Filter;
        const char* Names;
    } filters[] = {
        {"D = '31/12/2020'", "eve"},
        {"D = '2020-12-31'", "eve"},
        {"D > '31/12/2020'", "new"},
        {"D <> '31/12/2020'", "zero,new"},
        {"T = '31/12/2020 13:45:00'", "eve"},
        {"T < '31/12/2020 13:45'", "zero"},
        {"D = '30/12/1899'", "zero"},
        {"'31/12/2020' = D", "eve"},
        {"'31/12/2020' < D", "new"},
    };
    for (const auto& f : filters) {
        SCOPED_TRACE(f.Filter);
        EXPECT_EQ(FilteredNames(query, f.Filter), f.Names);
    }
    query.SetFiltered(false);
    query.SetFilter("");
    const struct {
        const char* Field;
        const char* Value;
        const char* Name;  // empty: no row
    } searches[] = {
        {"D", "31/12/2020", "eve"},
        {"D", "2020-12-31", "eve"},
        {"T", "31/12/2020 13:45:00", "eve"},
        {"D", "01/01/2021", "new"},
        {"D", "no date", ""},
        {"T", "31/12/2020 25:00", ""},
    };
    for (const auto& c : searches) {
        SCOPED_TRACE(std::string(c.Field) + " " + c.Value);
        query.First();
        EXPECT_EQ(query.Locate(c.Field, Variant(std::string(c.Value)), TLocateOptions{}), *c.Name != 0);
        if (*c.Name != 0) {
            EXPECT_EQ(query.FieldByName("N")->GetAsString(), c.Name);
        }
    }
    query.SetFilter("D = 'no date'");
    EXPECT_THROW(
        {
            query.SetFiltered(true);
            FieldValues(query, "N");
        },
        EConvertError);
}

// A TIME, read as its text, is sorted by its duration: beyond a day and
// below zero too, where the texts put '100:00:00' before '20:00:00' and
// '-01:00:00' before '-10:00:00'. An edit of another column leaves it as
// stored.
TEST_P(DsEdgeValuesServer, DurationsAreSortedByTheirLength) {
    const std::string table = DurationsTable();
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, T, N FROM " + table + " ORDER BY ID");
    query.Open();
    const std::vector<std::string> ascending = {"", "-10:00:00.0", "-01:00:00.0", "00:00:00.0", "20:00:00.0",
                                                "20:00:00.5", "100:00:00.0", "838:59:59.0"};
    query.SetIndexFieldNames("T");
    EXPECT_EQ(FieldValues(query, "T"), ascending);
    query.SetIndexFieldNames("T DESC");
    EXPECT_EQ(FieldValues(query, "T"), std::vector<std::string>(ascending.rbegin(), ascending.rend()));
    query.First();
    query.Edit();
    query.FieldByName("N")->SetAsString("edited");
    query.Post();
    EXPECT_EQ(Values->Plain("SELECT CONCAT(T, ':', N) FROM " + table + " WHERE ID = 6"), "838:59:59.0:edited");
}

// A filter compares a TIME with a duration given as text by their lengths
// of time, as the sort orders them: beyond a day and below zero too, where
// the texts kept '100:00:00' below '20:00:00' and '-10:00:00' above
// '-01:00:00', and '20:00:00.0' is the duration '20:00:00'. A pattern still
// reads the text.
TEST_P(DsEdgeValuesServer, AFilterComparesDurationsByTheirLength) {
    const std::string table = DurationsTable();
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, T, N FROM " + table + " ORDER BY ID");
    query.Open();
    const struct {
        const char* Filter;
        const char* Names;
    } cases[] = {
        {"T > '20:00:00'", "b,f,g"},
        {"T >= '-01:00:00' AND T < '20:00:00'", "c,e"},
        {"'100:00:00' <= T", "b,f"},
        {"T = '20:00:00'", "a"},
        {"T > '-10:00:00' AND T <= '-1:00:00'", "c"},
        {"T > '-838:59:59' AND T < '-09:59:59.9'", "d"},
        {"T LIKE '*:00.5'", "g"},
        {"T IS NULL", "h"},
    };
    for (const auto& c : cases) EXPECT_EQ(FilteredNames(query, c.Filter), c.Names) << c.Filter;
}

// A duration is found by its length of time, whatever places of a second
// its text gives: by Locate and Lookup, and by a detail linked to a master
// TIME of other places ('20:00:00' and '20:00:00.000'), which showed no rows.
TEST_P(DsEdgeValuesServer, ADurationIsFoundByItsLength) {
    const std::string master = Values->NewTable("ID INTEGER NOT NULL PRIMARY KEY, T TIME(0)");
    const std::string detail = Values->NewTable("ID INTEGER NOT NULL PRIMARY KEY, T TIME(3), N VARCHAR(10)");
    Values->Run("INSERT INTO " + master + " VALUES (1, '20:00:00'), (2, '-100:00:00'), (3, '838:59:59')");
    Values->Run("INSERT INTO " + detail + " VALUES (1, '20:00:00.5', 'half'), (2, '20:00:00', 'a'), "
                "(3, '-100:00:00', 'b'), (4, '838:59:59', 'c'), (5, '-100:00:00', 'd')");
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, T, N FROM " + detail + " ORDER BY ID");
    query.Open();
    const struct {
        const char* Key;
        const char* Name;  // empty: no row
    } keys[] = {
        {"20:00:00", "a"}, {"20:00:00.000", "a"}, {"20:00:00.5", "half"}, {"-100:00:00.0", "b"},
        {"838:59:59", "c"}, {"20:00", ""}, {"20:00:01", ""}, {"100:00:00", ""},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Key);
        query.First();
        EXPECT_EQ(query.Locate("T", Variant(std::string(k.Key)), {}), *k.Name != 0);
        if (*k.Name != 0) EXPECT_EQ(query.FieldByName("N")->GetAsString(), k.Name);
        EXPECT_EQ(query.Lookup("T", Variant(std::string(k.Key)), "N").ToString(), k.Name);
    }
    query.Close();

    TDsQuery masterQuery(nullptr);
    Values->Prepare(masterQuery, GetParam(), "SELECT ID, T FROM " + master + " ORDER BY ID");
    masterQuery.Open();
    TDataSource source(nullptr);
    source.SetDataSet(&masterQuery);
    query.SetMasterSource(&source);
    query.SetMasterFields("T");
    query.SetLinkedFields("T");
    query.Open();
    const std::vector<std::vector<std::string>> shown = {{"a"}, {"b", "d"}, {"c"}};
    for (const auto& names : shown) {
        EXPECT_EQ(FieldValues(query, "N"), names) << masterQuery.FieldByName("T")->GetAsString();
        masterQuery.Next();
    }
}

// A sort that takes a calculated field orders a TIME by its duration, as a
// sort of the data fields alone does.
TEST_P(DsEdgeValuesServer, ASortWithACalculatedFieldOrdersDurationsByTheirLength) {
    const std::string table = Values->NewTable("ID INTEGER NOT NULL PRIMARY KEY, T TIME(1)");
    Values->Run("INSERT INTO " + table + " VALUES (1, '20:00:00'), (2, '100:00:00'), (3, '-01:00:00'), "
                "(4, '-10:00:00'), (5, '838:59:59'), (6, NULL)");
    TDsQuery query(nullptr);
    auto* id = new TIntegerField(&query);
    id->SetFieldName("ID");
    id->SetDataSet(&query);
    auto* time = new TStringField(&query);
    time->SetFieldName("T");
    time->SetSize(20);
    time->SetDataSet(&query);
    auto* even = new TIntegerField(&query);
    even->SetFieldName("EVEN");
    even->SetFieldKind(fkCalculated);
    even->SetDataSet(&query);
    query.OnCalcFields = [&](TDataSet*) { even->SetAsInteger(id->GetAsInteger() % 2); };
    Values->Prepare(query, GetParam(), "SELECT ID, T FROM " + table + " ORDER BY ID");
    query.Open();
    query.SetIndexFieldNames("T;EVEN");
    EXPECT_EQ(FieldValues(query, "T"),
              (std::vector<std::string>{"", "-10:00:00.0", "-01:00:00.0", "20:00:00.0", "100:00:00.0", "838:59:59.0"}));
    query.SetIndexFieldNames("EVEN;T DESC");
    EXPECT_EQ(FieldValues(query, "ID"), (std::vector<std::string>{"2", "4", "6", "5", "1", "3"}));
}

// A BINARY value shorter than its column, given to a new row or an edit,
// is stored padded with zero bytes: the row shows it so, and the next edit
// and the deletion of that row find it by the key and by every column, posted
// at once or as cached updates; they were told the row was changed or
// deleted by another user.
TEST_P(DsEdgeValuesServer, AShortBinaryValueIsKeptAsTheServerPadsIt) {
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "posted");
        const std::string table = Values->NewTable(
            "K BINARY(4) NOT NULL PRIMARY KEY, B BINARY(16), V VARBINARY(4), N VARCHAR(10)");
        Values->Run("INSERT INTO " + table + " VALUES ('zz', NULL, 'zz', 'other')");
        const auto rows = [&] {
            return Values->Plain("SELECT GROUP_CONCAT(HEX(K), ':', COALESCE(HEX(B), '-'), ':', HEX(V), ':', N "
                                 "ORDER BY K) FROM " + table);
        };
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT K, B, V, N FROM " + table + " ORDER BY K");
        query.SetCachedUpdates(cached);
        query.Open();
        // Cached updates are applied as they are turned off.
        const auto apply = [&] {
            if (!cached) return;
            query.SetCachedUpdates(false);
            query.SetCachedUpdates(true);
        };
        const auto post = [&] {
            query.Post();
            apply();
        };
        query.Append();
        query.FieldByName("K")->SetAsString("ab");
        query.FieldByName("B")->SetAsString(std::string("\x01", 1));
        query.FieldByName("V")->SetAsString("ab");
        query.FieldByName("N")->SetAsString("new");
        ASSERT_NO_THROW(post());
        EXPECT_EQ(query.FieldByName("K")->GetAsString(), std::string("ab\0\0", 4));
        EXPECT_EQ(query.FieldByName("V")->GetAsString(), "ab");
        query.Edit();
        query.FieldByName("N")->SetAsString("edited");
        EXPECT_NO_THROW(post());
        query.Edit();
        query.FieldByName("K")->SetAsString("c");
        EXPECT_NO_THROW(post());
        query.Edit();
        query.FieldByName("N")->SetAsString("again");
        EXPECT_NO_THROW(post());
        EXPECT_EQ(rows(), "63000000:01000000000000000000000000000000:6162:again,7A7A0000:-:7A7A:other");
        EXPECT_NO_THROW({
            query.Delete();
            apply();
        });
        EXPECT_EQ(rows(), "7A7A0000:-:7A7A:other");
    }
}

// A time stamp the server sets on every change of its row (ON UPDATE
// CURRENT_TIMESTAMP), which an edit of another column leaves alone, shows
// the value the server set after each post, and the next edits and the
// deletion find the row, posted at once or as cached updates; by every
// column they were told the row was changed by another user.
TEST_P(DsEdgeValuesServer, ATimeStampTheServerSetsOnEachChangeIsReadBack) {
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "posted");
        const std::string table = Values->NewTable(
            "ID INTEGER NOT NULL PRIMARY KEY, T TIMESTAMP(3) NOT NULL DEFAULT '2000-01-01 00:00:00' ON UPDATE "
            "CURRENT_TIMESTAMP(3), D DATETIME NULL DEFAULT NULL ON UPDATE CURRENT_TIMESTAMP, N VARCHAR(10)");
        Values->Run("INSERT INTO " + table + " (ID, N) VALUES (1, 'a'), (2, 'b')");
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT ID, T, D, N FROM " + table + " ORDER BY ID");
        query.SetCachedUpdates(cached);
        query.Open();
        const auto shown = [&](const char* Name) {
            return FormatDateTime("yyyy-mm-dd hh:nn:ss", query.FieldByName(Name)->GetAsDateTime(),
                                  TFormatSettings::Invariant());
        };
        for (const char* name : {"x", "y", "z"}) {
            SCOPED_TRACE(name);
            query.Edit();
            query.FieldByName("N")->SetAsString(name);
            EXPECT_EQ(ErrorOf<std::exception>([&] {
                          query.Post();
                          if (!cached) return;
                          query.SetCachedUpdates(false);
                          query.SetCachedUpdates(true);
                      }),
                      "(no error)");
            EXPECT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE ID = 1"), name);
            EXPECT_EQ(shown("T"), Values->Plain("SELECT DATE_FORMAT(T, '%Y-%m-%d %H:%i:%s') FROM " + table +
                                                " WHERE ID = 1"));
            EXPECT_EQ(shown("D"), Values->Plain("SELECT DATE_FORMAT(D, '%Y-%m-%d %H:%i:%s') FROM " + table +
                                                " WHERE ID = 1"));
        }
        EXPECT_EQ(ErrorOf<std::exception>([&] {
                      query.Delete();
                      if (cached) query.SetCachedUpdates(false);
                  }),
                  "(no error)");
        EXPECT_EQ(Values->Plain("SELECT GROUP_CONCAT(ID) FROM " + table), "2");
    }
}

// A time stamp, time or decimal given finer than its column keeps (the
// moment, with its milliseconds, into a DATETIME; 1.005 into a
// DECIMAL(10,2)) is stored cut or rounded to the column's places:
// as the key and as another column, the row is found again by it, for the
// next edit and the deletion, where they were told the row was changed or
// deleted by another user.
TEST_P(DsEdgeValuesServer, AValueGivenFinerThanItsColumnKeepsFindsItsRowAgain) {
    const TDateTime moment = EncodeDate(2020, 1, 1) + EncodeTime(12, 0, 0, 650);
    const auto setMoment = [moment](TField* F) { F->SetAsDateTime(moment); };
    Values->CheckStoredRounded({
        {"DATETIME", "'2000-01-01'", setMoment, "'2020-01-01 12:00:00'"},
        {"DATETIME(1)", "'2000-01-01'", setMoment, "'2020-01-01 12:00:00.6'"},
        {"TIMESTAMP", "'2000-01-01'", setMoment, "'2020-01-01 12:00:00'", " NULL"},
        {"TIME", "'-500:00:00'", [](TField* F) { F->SetAsString("10:00:00.7"); }, "'10:00:00'"},
        {"TIME(3)", "'-500:00:00'", [](TField* F) { F->SetAsString("-01:00:00.1234"); }, "'-01:00:00.123'"},
        {"DECIMAL(10,2)", "-1", [](TField* F) { F->SetAsString("1.005"); }, "1.01"},
        {"DECIMAL(10,2) UNSIGNED", "0", [](TField* F) { F->SetAsString("99999999.985"); }, "99999999.99"},
        {"DECIMAL(65,30)", "-1", [](TField* F) { F->SetAsString("1.0000000000000000000000000000005"); },
         "1.000000000000000000000000000001"},
    }, GetParam());
}

// Every byte value, in a hexadecimal literal.
std::string EveryByte() {
    std::string literal = "X'";
    for (int b = 0; b < 256; ++b) literal += Format("%.2X", b);
    return literal + "'";
}

// Values at the edges of their types copied from row to row by a post and
// by cached updates: decimals of every digit, the widest too, integers at
// both ends, the first
// and last days of the calendar and a 29 February, times beyond a day and
// below zero, texts of characters beyond three bytes, every bit and every
// byte, enumerations and sets.
TEST_P(DsEdgeValuesServer, ValuesAtTheEdgesOfTheirTypesAreCopiedWhole) {
    const std::string bytes = EveryByte();
    Values->CheckCopied({
        {"DECIMAL(65,30)", "-99999999.999999999999999999999999999999", "0.000000000000000000000000000001"},
        {"DECIMAL(65,0)", "-99999999999999999999999999999999999999", "99999999999999999999999999999999999999"},
        {"DECIMAL(65,30)", "-99999999999999999999999999999999999.999999999999999999999999999999",
         "12345678901234567890123456789012345.000000000000000000000000000001"},
        {"BIGINT", "-9223372036854775808", "9223372036854775807"},
        {"BIGINT UNSIGNED", "0", "18446744073709551615"},
        {"DATE", "'0001-01-01'", "'9999-12-31'"},
        {"DATE", "'2024-02-29'", "'1900-02-28'"},
        {"DATETIME(6)", "'0001-01-01 00:00:00'", "'9999-12-31 23:59:59.999'"},
        {"DATETIME", "'2000-02-29 23:59:59'", "'1600-02-29 00:00:00'"},
        {"TIME", "'-838:59:59'", "'838:59:59'"},
        {"TIME(6)", "'-00:00:00.000001'", "'100:00:00.5'"},
        {"VARCHAR(4) CHARACTER SET utf8mb4", "'😀é'", "'😀😀😀😀'"},
        {"TEXT CHARACTER SET utf8mb4", "'a'", "REPEAT('😀', 16383)"},
        {"BIT(64)", "0", "0xFFFFFFFFFFFFFFFF"},
        {"BIT(64)", "0x8000000000000000", "0x7FFFFFFFFFFFFFFF"},
        {"VARBINARY(256)", "X'00'", bytes.c_str()},
        {"BLOB", "X'00'", bytes.c_str()},
        {"ENUM('a','😀')", "'a'", "'😀'"},
        {"SET('x','y')", "''", "'x,y'"},
        {"YEAR", "1901", "2155"},
    }, GetParam());
}

INSTANTIATE_TEST_SUITE_P(WhereModes, DsEdgeValuesServer,
                         ::testing::Values(wmWhereKeyOnly, wmWhereAll), WhereModeName);

}  // namespace
