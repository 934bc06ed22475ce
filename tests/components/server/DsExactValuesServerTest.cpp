// Values travel exactly through a dataset on the MariaDB server: a Post
// writes only what changed, finds its row by the exact values read, and a
// decimal typed as text reaches the server with every digit.
#include <gtest/gtest.h>

#include "components/DsAbstractDataset.h"
#include "components/ExactValueChecks.h"
#include "components/server/DsServerSupport.h"

namespace {

const std::vector<TExactValueCase> Untouched = {
    {"DECIMAL(30,0)", "123456789012345678901234567890", "123456789012345678901234567890"},
    {"DECIMAL(20,0)", "9007199254740993", "9007199254740993"},
    {"BIGINT UNSIGNED", "9007199254740993", "9007199254740993"},
    {"BIGINT UNSIGNED", "18446744073709551615", "18446744073709551615"},
    {"DECIMAL(18,6)", "123456789012.345678", "123456789012.345678"},
    {"DECIMAL(10,2)", "-0.10", "-0.10"},
    // A single-precision float, and times finer than a millisecond.
    {"FLOAT", "0.1", "0.1"},
    {"DATETIME(6)", "'2020-01-01 12:00:00.123456'", "2020-01-01 12:00:00.123456"},
    {"TIMESTAMP(6)", "'2020-01-01 12:00:00.123456'", "2020-01-01 12:00:00.123456"},
    // More digits than a row keeps exactly.
    {"DECIMAL(65,30)", "12345678901234567890123456789012345.123456789012345678901234567890",
     "12345678901234567890123456789012345.123456789012345678901234567890"},
};

const std::vector<TTypedValueCase> Typed = {
    {"DECIMAL(18,4)", "12345678901234.5678", "12345678901234.5678"},
    {"DECIMAL(30,0)", "123456789012345678901234567890", "123456789012345678901234567890"},
    {"DECIMAL(20,0)", "9007199254740993", "9007199254740993"},
    {"DECIMAL(18,6)", "-0.000001", "-0.000001"},
    {"BIGINT UNSIGNED", "18446744073709551615", "18446744073709551615"},
};

const std::vector<TKeyPairCase> Keys = {
    {"DECIMAL(20,0)", "9007199254740992", "9007199254740993"},
    {"BIGINT UNSIGNED", "18446744073709551614", "18446744073709551615"},
    {"DECIMAL(30,0)", "123456789012345678901234567890", "123456789012345678901234567891"},
    {"DECIMAL(18,4)", "12345678901234.5678", "12345678901234.5679"},
    {"DECIMAL(18,6)", "0.000001", "0.000002"},
    {"DECIMAL(38,0)", "-99999999999999999999999999999999999999", "-99999999999999999999999999999999999998"},
};

// Unsigned 64-bit integers, 64 bits and decimals of 16 to 38 digits, at the
// ends of their ranges; values of 15 digits or fewer stay doubles.
const std::vector<TValueCopyCase> Copied = {
    {"BIGINT UNSIGNED", "0", "0", varDouble},
    {"BIGINT UNSIGNED", "9007199254740993", "9007199254740993", varInt64},
    {"BIGINT UNSIGNED", "18446744073709551615", "18446744073709551615", varDecimal},
    {"BIT(64)", "0x7FFFFFFFFFFFFFFF", "9223372036854775807", varInt64},
    {"BIT(64)", "0x8000000000000000", "9223372036854775808", varDecimal},
    {"BIT(64)", "0xFFFFFFFFFFFFFFFF", "18446744073709551615", varDecimal},
    {"DECIMAL(16,2)", "99999999999999.99", "99999999999999.99", varDecimal},
    {"DECIMAL(16,2)", "-99999999999999.99", "-99999999999999.99", varDecimal},
    {"DECIMAL(16,0)", "-9999999999999999", "-9999999999999999", varInt64},
    {"DECIMAL(20,0)", "-9223372036854775808", "-9223372036854775808", varInt64},
    {"DECIMAL(20,0)", "-9223372036854775809", "-9223372036854775809", varDecimal},
    {"DECIMAL(29,0)", "79228162514264337593543950335", "79228162514264337593543950335", varDecimal},
    {"DECIMAL(30,28)", "-1.2345678901234567890123456789", "-1.2345678901234567890123456789", varDecimal},
    {"DECIMAL(10,2)", "-0.10", "-0.10", varDouble},
    {"DECIMAL(30,2)", "123456789012.50", "123456789012.50", varDouble},
    // Beyond what the decimal kind holds: a double carrying every digit.
    {"DECIMAL(29,0)", "79228162514264337593543950336", "79228162514264337593543950336", varDouble},
    {"DECIMAL(38,0)", "99999999999999999999999999999999999999", "99999999999999999999999999999999999999", varDouble},
    {"DECIMAL(38,0)", "-99999999999999999999999999999999999999", "-99999999999999999999999999999999999999", varDouble},
    {"DECIMAL(38,38)", "0.99999999999999999999999999999999999999", "0.99999999999999999999999999999999999999", varDouble},
    {"DECIMAL(38,10)", "-1234567890123456789012345678.1234567890", "-1234567890123456789012345678.1234567890", varDouble},
    // Of more digits than the decimal kind has, up to the 65 of the widest.
    {"DECIMAL(65,30)", "99999999999999999999999999999999999.999999999999999999999999999999",
     "99999999999999999999999999999999999.999999999999999999999999999999", varDouble},
    {"DECIMAL(65,30)", "-12345678901234567890123456789012345.123456789012345678901234567891",
     "-12345678901234567890123456789012345.123456789012345678901234567891", varDouble},
    {"DECIMAL(65,0)", "-99999999999999999999999999999999999999999999999999999999999999999",
     "-99999999999999999999999999999999999999999999999999999999999999999", varDouble},
};

const std::vector<TKeyPairCase> ValueKeys = {
    {"BIGINT UNSIGNED", "18446744073709551614", "18446744073709551615"},
    {"BIGINT UNSIGNED", "9223372036854775807", "9223372036854775808"},
    {"BIT(64)", "0x7FFFFFFFFFFFFFFE", "0x7FFFFFFFFFFFFFFF"},
    {"BIT(64)", "0xFFFFFFFFFFFFFFFE", "0xFFFFFFFFFFFFFFFF"},
    {"DECIMAL(16,2)", "99999999999999.98", "99999999999999.99"},
    {"DECIMAL(20,0)", "9007199254740992", "9007199254740993"},
    {"DECIMAL(29,0)", "79228162514264337593543950334", "79228162514264337593543950335"},
    {"DECIMAL(38,0)", "-99999999999999999999999999999999999999", "-99999999999999999999999999999999999998"},
    {"DECIMAL(38,0)", "99999999999999999999999999999999999998", "99999999999999999999999999999999999999"},
    {"DECIMAL(38,38)", "0.99999999999999999999999999999999999998", "0.99999999999999999999999999999999999999"},
    {"DECIMAL(65,30)", "99999999999999999999999999999999999.999999999999999999999999999998",
     "99999999999999999999999999999999999.999999999999999999999999999999"},
    {"DECIMAL(65,30)", "-1.000000000000000000000000000002", "-1.000000000000000000000000000001"},
};

// Neighbours of the widest decimals, of more digits than the decimal kind
// has: at the top of the range, at its foot, below zero and of every digit.
const std::vector<TNeighbourCase> WideNeighbours = {
    {"DECIMAL(65,30)", "99999999999999999999999999999999999.999999999999999999999999999998",
     "99999999999999999999999999999999999.999999999999999999999999999999"},
    {"DECIMAL(65,30)", "-99999999999999999999999999999999999.999999999999999999999999999999",
     "-99999999999999999999999999999999999.999999999999999999999999999998"},
    {"DECIMAL(65,30)", "0.000000000000000000000000000001", "0.000000000000000000000000000002"},
    {"DECIMAL(65,30)", "12345678901234567890123456789012345.123456789012345678901234567890",
     "12345678901234567890123456789012345.123456789012345678901234567891"},
    {"DECIMAL(65,30)", "1", "1.000000000000000000000000000001"},
    {"DECIMAL(65,0)", "99999999999999999999999999999999999999999999999999999999999999998",
     "99999999999999999999999999999999999999999999999999999999999999999"},
};

class DsExactValuesServer : public ::testing::TestWithParam<TDsWhereMode> {
protected:
    void SetUp() override {
        Connection = MakeServerConnection();
        Connection->Connect();
        Values = std::make_unique<ExactValues>(
            *Connection, GetParam() == wmWhereAll ? "qv_exact_all" : "qv_exact_key");
    }
    void TearDown() override {
        Values.reset();
        Connection->Disconnect();
    }
    std::unique_ptr<TDsConnection> Connection;
    std::unique_ptr<ExactValues> Values;
};

TEST_P(DsExactValuesServer, AnEditOfAnotherColumnKeepsTheValue) {
    Values->CheckUntouched(Untouched, GetParam());
}

// A date moved on a day, a time moved a whole second or a minute, keeps
// the microseconds; a value of another millisecond is stored as given.
TEST_P(DsExactValuesServer, AMomentChangedKeepsItsMicrosecondsWhereItsMillisecondStays) {
    const auto moved = [](double Days) { return [Days](TField* F) { F->SetAsDateTime(F->GetAsDateTime() + Days); }; };
    const auto set = [](TDateTime Value) { return [Value](TField* F) { F->SetAsDateTime(Value); }; };
    const TDateTime day = EncodeDate(2020, 1, 2);
    Values->CheckSubMillisecondsKept({
        {"DATETIME(6)", "'2020-01-01 12:00:00.123456'", moved(1), "2020-01-02 12:00:00.123456"},
        {"DATETIME(6)", "'2020-01-01 12:00:00.123600'", moved(-1), "2019-12-31 12:00:00.123600"},
        {"DATETIME(6)", "'2020-01-01 12:00:00.000400'", moved(1), "2020-01-02 12:00:00.000400"},
        {"DATETIME(6)", "'2020-01-01 23:59:59.999600'", moved(1), "2020-01-02 23:59:59.999600"},
        {"DATETIME(6)", "'2020-01-01 12:00:00.123456'", set(day + EncodeTime(12, 1, 5, 123)),
         "2020-01-02 12:01:05.123456"},
        {"DATETIME(6)", "'2020-01-01 12:00:00.123456'", set(day + EncodeTime(12, 0, 0, 124)),
         "2020-01-02 12:00:00.124000"},
        {"DATETIME(4)", "'2020-01-01 12:00:00.1236'", moved(1), "2020-01-02 12:00:00.1236"},
        {"TIMESTAMP(6)", "'2020-01-01 12:00:00.123456'", moved(1), "2020-01-02 12:00:00.123456"},
        {"DATETIME(6)", "'2020-01-01 12:00:00.123456'", [](TField* F) { F->SetAsString("02/01/2020 12:00:00"); },
         "2020-01-02 12:00:00.000000"},
    }, GetParam());
}

TEST_P(DsExactValuesServer, ADecimalTypedAsTextKeepsEveryDigit) {
    Values->CheckTyped(Typed, GetParam());
}

TEST_P(DsExactValuesServer, AnEditFindsItsRowByTheExactKey) {
    Values->CheckKeys(Keys, GetParam());
}

TEST_P(DsExactValuesServer, LocateLookupRefreshAndCachedUpdatesFindTheExactKey) {
    Values->CheckFoundByKey(Keys, GetParam());
}

TEST_P(DsExactValuesServer, AWideNumberCopiedThroughValueKeepsEveryDigit) {
    Values->CheckCopiedThroughValue(Copied, GetParam());
}

TEST_P(DsExactValuesServer, AWideKeysValueLocatesItsOwnRow) {
    Values->CheckLocatedByValue(ValueKeys, GetParam());
}

// At the connection's default level too: the server holds the statements
// out of auto-commit.
// Rows told apart by such decimals alone are found by them: as their key,
// where an edit was refused, and in a table of no key, where an edit found
// both rows (or none).
TEST_P(DsExactValuesServer, TheWidestDecimalsFindTheirRowsByEveryDigit) {
    Values->CheckNeighbours(WideNeighbours, GetParam());
    std::vector<TKeyPairCase> keys;
    for (const TNeighbourCase& c : WideNeighbours) keys.push_back({c.Type, c.Lower, c.Upper});
    Values->CheckFoundByKey(keys, GetParam());
}

// Beside a calculated key field too, where the keys are compared on the
// record's buffer: the decimal by every digit, not as a double.
TEST_P(DsExactValuesServer, ExactKeysAreFoundBesideACalculatedField) {
    std::vector<TKeyPairCase> keys = Keys;
    for (const TNeighbourCase& c : WideNeighbours) keys.push_back({c.Type, c.Lower, c.Upper});
    Values->CheckFoundBesideCalculated(keys, GetParam());
}

TEST_P(DsExactValuesServer, AKeyOfNoValueOfItsColumnFindsNoRow) {
    Values->CheckKeysOfNoValue("BIGINT", "DECIMAL(20,2)");
}

TEST_P(DsExactValuesServer, AFilterComparesAWideDecimalByItsDigits) {
    Values->CheckFiltered("DECIMAL(38,2)", WideDecimalRows, WideDecimalFilters);
}

// Of more digits than the decimal kind holds, the widest decimals too: a
// filter compared them as floats, and told a value from neither its
// neighbours nor itself.
TEST_P(DsExactValuesServer, AFilterComparesTheWidestDecimalsByTheirDigits) {
    const std::vector<TNamedValue> rows = {
        {"12345678901234567890123456789012345.123456789012345678901234567890", "a"},
        {"12345678901234567890123456789012345.123456789012345678901234567891", "b"},
        {"12345678901234567890123456789012345.123456789012345678901234567892", "c"},
        {"-99999999999999999999999999999999999.999999999999999999999999999999", "d"},
        {"1.500000000000000000000000000000", "e"},
    };
    const std::vector<TFilterCase> filters = {
        {"V = 12345678901234567890123456789012345.123456789012345678901234567891", "b"},
        {"V = 12345678901234567890123456789012345.1234567890123456789012345678910", "b"},
        {"V <> 12345678901234567890123456789012345.123456789012345678901234567891", "a,c,d,e"},
        {"V < 12345678901234567890123456789012345.123456789012345678901234567891", "a,d,e"},
        {"V >= 12345678901234567890123456789012345.123456789012345678901234567891", "b,c"},
        {"V > 12345678901234567890123456789012345.12345678901234567890123456789 AND "
         "V < 12345678901234567890123456789012345.123456789012345678901234567892", "b"},
        {"V = -99999999999999999999999999999999999.999999999999999999999999999999", "d"},
        {"V < -99999999999999999999999999999999999.999999999999999999999999999998", "d"},
        {"ABS(V) > 99999999999999999999999999999999999.999999999999999999999999999998", "d"},
        {"V = 1.5", "e"},
        {"V + 0 > 1", "a,b,c,e"},
    };
    Values->CheckFiltered("DECIMAL(65,30)", rows, filters);
}

TEST_P(DsExactValuesServer, MomentsBeforeTheOriginSortAndFilterInTimeOrder) {
    Values->CheckMomentsInTimeOrder("DATETIME");
}

// A generated column, virtual or stored: read only, left out of a post, and
// a value given to it refused by name, where the server refused it in
// strict mode (and the field took it) or dropped it with a warning. After
// a post the field shows the value the server made, found by the row's
// key, its auto-increment number or, without a key, by its values; it kept
// the value read before (or none, for a new row).
TEST_P(DsExactValuesServer, AGeneratedColumnIsNeverWritten) {
    const struct {
        const char* Key;
        bool Made;
    } keys[] = {
        {"ID INTEGER NOT NULL PRIMARY KEY", false},
        {"ID INTEGER NOT NULL AUTO_INCREMENT PRIMARY KEY", true},
        {"ID INTEGER NOT NULL", false},
    };
    for (const auto& key : keys)
        for (const char* kind : {"VIRTUAL", "PERSISTENT"}) {
            SCOPED_TRACE(std::string(key.Key) + " " + kind);
            Values->CheckServerMadeColumn(std::string("INTEGER AS (CHAR_LENGTH(N)) ") + kind, GetParam(), true,
                                          key.Key, key.Made);
        }
}

// Of two rows alike in a table of no key, an edit or a deletion reaches one
// alone (both rows changed, and success was told).
TEST_P(DsExactValuesServer, AnEditOfOneOfTwoRowsAlikeChangesItAlone) { Values->CheckRowsAlike(GetParam()); }

TEST_P(DsExactValuesServer, CachedUpdatesAndTransactionsAreAllOrNothing) {
    Values->CheckAllOrNothing(tiNone);
}

// The server holds no value that is not a number.
TEST_P(DsExactValuesServer, AValueThatIsNotANumberIsRefusedByName) {
    Values->CheckNotANumber({{"DOUBLE", "1.5", nullptr},
                             {"FLOAT", "1.5", nullptr},
                             {"DECIMAL(10,2)", "1.50", nullptr},
                             {"DECIMAL(65,30)", "1.500000000000000000000000000000", nullptr}},
                            GetParam());
}

// A memo or blob emptied (a memo's text deleted in a form) is stored empty,
// where it was stored null and a column that takes no null refused the Post.
TEST_P(DsExactValuesServer, AnEmptyTextOrBlobIsStoredEmptyNotNull) {
    Values->CheckEmptyValueNotNull({"TEXT", "MEDIUMTEXT", "BLOB", "LONGBLOB"}, GetParam());
}

TEST_P(DsExactValuesServer, ATextWithAZeroByteIsRefused) {
    Values->CheckZeroByteRefused("VARCHAR(10)");
}

// Binary columns hold any byte: a zero inside or at the end of a value is
// part of it, as read, as an edit of another column finds the row by it, and
// as a new value is written. A text column's value with zero bytes reads
// whole too, and an edit of another column finds its row by it.
TEST_P(DsExactValuesServer, BinaryValuesKeepTheirZeroBytes) {
    const std::string table = Values->NewTable(
        "ID INTEGER NOT NULL PRIMARY KEY, B VARBINARY(8), F BINARY(4), N VARCHAR(10), T VARCHAR(10)");
    Values->Run("INSERT INTO " + table + " (ID, B, F, N, T) VALUES (1, X'610062', X'0061', 'a', X'61006200')");
    auto hex = [&](const char* Column) { return Values->Plain(std::string("SELECT HEX(") + Column + ") FROM " + table); };
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, B, F, N, T FROM " + table);
    query.Open();
    EXPECT_EQ(query.FieldByName("B")->GetAsString(), std::string("a\0b", 3));
    EXPECT_EQ(query.FieldByName("F")->GetAsString(), std::string("\0a\0\0", 4));
    EXPECT_EQ(query.FieldByName("T")->GetAsString(), std::string("a\0b\0", 4));
    EXPECT_EQ(query.FieldByName("T")->GetText(), std::string("a\0b\0", 4));
    query.Edit();
    query.FieldByName("N")->SetAsString("b");
    query.Post();
    EXPECT_EQ(hex("B"), "610062");
    EXPECT_EQ(hex("F"), "00610000");
    EXPECT_EQ(hex("T"), "61006200");
    EXPECT_EQ(Values->Plain("SELECT N FROM " + table), "b");
    query.Edit();
    query.FieldByName("B")->SetAsString(std::string("\0x\0", 3));
    query.Post();
    query.Close();
    EXPECT_EQ(hex("B"), "007800");
    EXPECT_EQ(hex("F"), "00610000");
    EXPECT_EQ(hex("T"), "61006200");
}

// Locate and Lookup find texts of 4-byte characters and accents, with and
// without case and as prefixes, and bytes with zeros inside; a sort on the
// bytes keeps their order.
TEST_P(DsExactValuesServer, TextsOfEveryCharacterAndByteAreLocated) {
    const std::string table = Values->NewTable(
        "ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(10) CHARACTER SET utf8mb4, B VARBINARY(8)");
    Values->Run("INSERT INTO " + table + " VALUES (1, 'Ação😀', X'610062'), (2, 'AÇÃO😁', X'610063'), "
                "(3, 'ação', X'61')");
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, T, B FROM " + table + " ORDER BY ID");
    query.Open();
    const TLocateOptions none, ci{loCaseInsensitive}, partial{loPartialKey},
        both{loCaseInsensitive, loPartialKey};
    struct Case {
        const char* Field;
        std::string Value;
        TLocateOptions Options;
        int Id;  // 0: not found
    };
    const Case cases[] = {
        {"T", "Ação😀", none, 1},         {"T", "AÇÃO😀", ci, 1},
        {"T", "ação😁", ci, 2},           {"T", "Ação", none, 0},
        {"T", "AÇÃO😁", partial, 2},      {"T", "aç", partial, 3},
        {"T", "AÇ", both, 1},             {"T", "ação😁", both, 2},
        {"T", "ação😂", both, 0},         {"B", std::string("a\0c", 3), none, 2},
        {"B", std::string("a\0c", 3), partial, 2}, {"B", std::string("a\0", 2), partial, 1},
        {"B", "a", none, 3},              {"B", std::string("a\0", 2), none, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " " + c.Value);
        query.First();
        const bool found = query.Locate(c.Field, Variant(c.Value), c.Options);
        EXPECT_EQ(found ? query.FieldByName("ID")->GetAsInteger() : 0, c.Id);
        if (c.Options == none) {
            EXPECT_EQ(query.Lookup(c.Field, Variant(c.Value), "ID").ToString(),
                      c.Id ? std::to_string(c.Id) : "");
        }
    }
    query.SetSortedFields("B");
    std::string order;
    for (query.First(); !query.GetEof(); query.Next()) order += query.FieldByName("ID")->GetAsString();
    EXPECT_EQ(order, "312");
}

// The server's collations take texts apart by case, trailing blanks,
// accents, or (for utf8mb4_general_ci) any two characters beyond three bytes
// for one; in a table of no key an edit of one of them reached the other's
// row too. A TEXT or BLOB column is compared by no WHERE clause: rows told
// apart by it alone are refused.
TEST_P(DsExactValuesServer, ATextTheServerTakesForAnothersReachesItsOwnRowAlone) {
    Values->CheckLooseTexts({
        {"VARCHAR(10)", "'a'", "'A'"},
        {"VARCHAR(10)", "'A'", "'a'"},
        {"VARCHAR(10)", "'a'", "'a '"},
        {"VARCHAR(10)", "'a '", "'a'"},
        {"VARCHAR(10)", "'e'", "'é'"},
        {"VARCHAR(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci", "'😀'", "'😁'"},
        {"VARCHAR(10) CHARACTER SET latin1", "'é'", "'E'"},
        {"VARCHAR(10)", "'a'", "X'610062'"},
        {"CHAR(5)", "'a'", "'A'"},
        {"VARBINARY(10)", "'a'", "'A'"},
        {"VARBINARY(10)", "'a'", "X'6100'"},
        {"TINYTEXT", "'a'", "'A '", true},
        {"TEXT", "'a'", "'b'", true},
        {"BLOB", "'a'", "'b'", true},
    }, GetParam());
}

// A column left empty in a new row takes its default with every digit.
TEST_P(DsExactValuesServer, ANewRowTakesADecimalDefaultWhole) {
    const std::string table = Values->NewTable(
        "ID INTEGER NOT NULL PRIMARY KEY, V DECIMAL(30,0) DEFAULT 123456789012345678901234567890, "
        "F DECIMAL(18,6) DEFAULT 123456789012.345678, U BIGINT UNSIGNED DEFAULT 18446744073709551615");
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, V, F, U FROM " + table);
    query.Open();
    query.Append();
    query.FieldByName("ID")->SetAsInteger(1);
    query.Post();
    query.Close();
    EXPECT_EQ(Values->Plain("SELECT CONCAT(V, ' ', F, ' ', U) FROM " + table),
              "123456789012345678901234567890 123456789012.345678 18446744073709551615");
}

// A CHAR key written with blanks at its end is kept and given back without
// them: the row shows it so, and its next edit, a change of the key to
// another such value and its deletion find the row by it, under a collation
// that pads and under those that do not, by a key or by every column; the
// other row stays.
TEST_P(DsExactValuesServer, ACharKeyWrittenWithBlanksAtItsEndFindsItsRowAgain) {
    for (const bool primary : {true, false})
    for (const char* collation : {"utf8mb4_nopad_bin", "utf8mb4_general_nopad_ci", "utf8mb4_general_ci"}) {
        SCOPED_TRACE(std::string(collation) + (primary ? " key" : " no key"));
        const std::string table =
            Values->NewTable(std::string("K CHAR(5) CHARACTER SET utf8mb4 COLLATE ") + collation +
                             (primary ? " NOT NULL PRIMARY KEY" : "") + ", N INTEGER");
        Values->Run("INSERT INTO " + table + " VALUES ('x', 0)");
        const auto stored = [&] {
            return Values->Plain("SELECT GROUP_CONCAT(CONCAT('[', K, ']', N) ORDER BY K) FROM " + table);
        };
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT K, N FROM " + table);
        query.Open();
        query.Append();
        query.FieldByName("K")->SetAsString("ab ");
        query.FieldByName("N")->SetAsInteger(1);
        ASSERT_EQ(ErrorOf<std::exception>([&] { query.Post(); }), "(no error)");
        EXPECT_EQ(query.FieldByName("K")->GetAsString(), "ab");
        query.Edit();
        query.FieldByName("N")->SetAsInteger(2);
        EXPECT_EQ(ErrorOf<std::exception>([&] { query.Post(); }), "(no error)");
        EXPECT_EQ(stored(), "[ab]2,[x]0");
        query.Edit();
        query.FieldByName("K")->SetAsString("c  ");
        EXPECT_EQ(ErrorOf<std::exception>([&] { query.Post(); }), "(no error)");
        query.Edit();
        query.FieldByName("N")->SetAsInteger(3);
        EXPECT_EQ(ErrorOf<std::exception>([&] { query.Post(); }), "(no error)");
        EXPECT_EQ(stored(), "[c]3,[x]0");
        EXPECT_EQ(ErrorOf<std::exception>([&] { query.Delete(); }), "(no error)");
        EXPECT_EQ(stored(), "[x]0");
    }
}

INSTANTIATE_TEST_SUITE_P(WhereModes, DsExactValuesServer,
                         ::testing::Values(wmWhereKeyOnly, wmWhereAll),
                         WhereModeName);

}  // namespace
