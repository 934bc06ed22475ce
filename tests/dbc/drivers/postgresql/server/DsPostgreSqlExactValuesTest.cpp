// Values travel exactly through a dataset on the PostgreSQL server: a Post
// writes only what changed, finds its row by the exact values read, and a
// numeric typed as text reaches the server with every digit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "components/DsAbstractDataset.h"
#include "components/ExactValueChecks.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/drivers/postgresql/PgTestConnection.h"
#include "rtl/DateUtils.h"
#include "support/ChildProcess.h"
#include "support/ErrorText.h"

namespace {

const char* const Pi36 = "3.14159265358979323846264338327950288";

const std::vector<TExactValueCase> Untouched = {
    {"numeric(30,0)", "123456789012345678901234567890", "123456789012345678901234567890"},
    {"numeric(20,0)", "9007199254740993", "9007199254740993"},
    {"numeric(18,6)", "123456789012.345678", "123456789012.345678"},
    {"numeric", Pi36, Pi36},
    {"numeric(10,2)", "-0.10", "-0.10"},
    // Times finer than a millisecond, and an oid beyond 31 bits.
    {"timestamp", "'2020-01-01 12:00:00.123456'", "2020-01-01 12:00:00.123456"},
    {"timestamp(6)", "'9999-12-31 23:59:59.999999'", "9999-12-31 23:59:59.999999"},
    {"time", "'12:00:00.123456'", "12:00:00.123456"},
    {"oid", "4294967295", "4294967295"},
    // More digits than a row keeps exactly.
    {"numeric(60,20)", "1234567890123456789012345678901234567890.12345678901234567890",
     "1234567890123456789012345678901234567890.12345678901234567890"},
    // The limits of the types, blanks and characters beyond three bytes,
    // zero bytes.
    {"bigint", "9223372036854775807", "9223372036854775807"},
    {"bigint", "-9223372036854775808", "-9223372036854775808"},
    {"numeric(18,0)", "-999999999999999999", "-999999999999999999"},
    {"numeric(18,2)", "9999999999999999.99", "9999999999999999.99"},
    {"numeric(18,18)", "-0.999999999999999999", "-0.999999999999999999"},
    {"date", "'0001-01-01'", "0001-01-01"},
    {"date", "'9999-12-31'", "9999-12-31"},
    {"timestamp", "'0001-01-01 00:00:00'", "0001-01-01 00:00:00"},
    {"time", "'23:59:59.999999'", "23:59:59.999999"},
    {"time", "'24:00:00'", "24:00:00"},
    {"char(5)", "'ab'", "ab"},
    {"varchar(10)", "'ab  '", "ab  "},
    {"varchar(10)", "'😀 x'", "😀 x"},
    {"bytea", "'\\x00610000'", "\\x00610000"},
};

const std::vector<TTypedValueCase> Typed = {
    {"numeric(18,4)", "12345678901234.5678", "12345678901234.5678"},
    {"numeric", Pi36, Pi36},
    {"numeric(30,0)", "123456789012345678901234567890", "123456789012345678901234567890"},
    {"numeric(18,6)", "-0.000001", "-0.000001"},
};

const std::vector<TKeyPairCase> Keys = {
    {"numeric(20,0)", "9007199254740992", "9007199254740993"},
    {"numeric(18,0)", "999999999999999998", "999999999999999999"},
    {"numeric(30,0)", "123456789012345678901234567890", "123456789012345678901234567891"},
    {"numeric(18,4)", "12345678901234.5678", "12345678901234.5679"},
    {"numeric(18,6)", "0.000001", "0.000002"},
    {"bigint", "-9223372036854775808", "-9223372036854775807"},
    {"bigint", "9223372036854775806", "9223372036854775807"},
    {"numeric(18,0)", "-999999999999999999", "-999999999999999998"},
    {"numeric(18,2)", "9999999999999999.98", "9999999999999999.99"},
    {"numeric(18,18)", "0.999999999999999998", "0.999999999999999999"},
};

// Keys written as literals: texts told apart by a blank at the end or a
// character beyond three bytes, the first and last days and the last
// microsecond of the calendar, and times of microseconds, to the day's last.
const std::vector<TKeyPairCase> LiteralKeys = {
    {"varchar(10)", "'ab'", "'ab '"},
    {"char(4)", "'a'", "'a b'"},
    {"varchar(10)", "'a😀'", "'a😁'"},
    {"date", "'0001-01-01'", "'0001-01-02'"},
    {"date", "'9999-12-30'", "'9999-12-31'"},
    {"timestamp", "'0001-01-01 00:00:00'", "'0001-01-01 00:00:00.001'"},
    {"timestamp", "'9999-12-31 23:59:58.999999'", "'9999-12-31 23:59:59.999'"},
    {"time", "'12:00:00.001'", "'12:00:00.002400'"},
    {"time", "'23:59:59.998'", "'23:59:59.999999'"},
};

class PgExactValues : public ::testing::TestWithParam<TDsWhereMode> {
protected:
    void SetUp() override {
        DsRegisterDrivers();
        Connection = std::make_unique<TDsConnection>(nullptr);
        PointAtPgTestServer(*Connection);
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

TEST_P(PgExactValues, AnEditOfAnotherColumnKeepsTheValue) {
    Values->CheckUntouched(Untouched, GetParam());
}

TEST_P(PgExactValues, APostWritingEveryColumnKeepsTheValues) {
    Values->CheckUntouched(Untouched, GetParam(), umUpdateAll);
}

// A date moved on a day, a time moved a whole second, keeps the
// microseconds; a value of another millisecond is stored as given.
TEST_P(PgExactValues, AMomentChangedKeepsItsMicrosecondsWhereItsMillisecondStays) {
    const auto moved = [](double Days) { return [Days](TField* F) { F->SetAsDateTime(F->GetAsDateTime() + Days); }; };
    const auto set = [](TDateTime Value) { return [Value](TField* F) { F->SetAsDateTime(Value); }; };
    Values->CheckSubMillisecondsKept({
        {"timestamp(6)", "'2020-01-01 12:00:00.123456'", moved(1), "2020-01-02 12:00:00.123456"},
        {"timestamp", "'2020-01-01 12:00:00.123600'", moved(-1), "2019-12-31 12:00:00.1236"},
        {"timestamp(4)", "'2020-01-01 23:59:59.9996'", moved(1), "2020-01-02 23:59:59.9996"},
        {"timestamp(6)", "'2020-01-01 12:00:00.123456'", set(EncodeDate(2020, 1, 2) + EncodeTime(12, 0, 0, 124)),
         "2020-01-02 12:00:00.124"},
        {"time(6)", "'12:00:00.123456'", set(EncodeTime(13, 0, 1, 123)), "13:00:01.123456"},
        {"time", "'12:00:00.000400'", set(EncodeTime(12, 0, 1, 0)), "12:00:01.0004"},
        {"time(6)", "'12:00:00.123456'", set(EncodeTime(12, 0, 0, 500)), "12:00:00.5"},
    }, GetParam());
    // A timestamptz, shown in the session's zone.
    const std::string stored = Values->Plain("SELECT CAST('2020-01-02 12:00:00.123456' AS timestamptz(6))");
    const std::string given = "'2020-01-01 12:00:00.123456'";
    Values->CheckSubMillisecondsKept({{"timestamptz(6)", given.c_str(), moved(1), stored.c_str()}}, GetParam());
}

// The widest varchar the server declares (10485760 characters) is read,
// validated and edited at the cost of its values: each write, and each
// read of a value being validated, reserved 40 MB for it.
TEST_P(PgExactValues, TheWidestVarcharReadsAndEditsItsValues) {
    Values->CheckWideText("varchar(10485760)", GetParam(), PointAtPgTestServer, size_t{24} << 20);
}

// A value as long as that column, of two-byte characters, reads whole and
// is stored whole.
TEST_P(PgExactValues, AValueAsLongAsTheWidestVarcharTravelsWhole) {
    const std::string table = Values->NewTable("ID INTEGER NOT NULL PRIMARY KEY, V varchar(10485760)");
    Values->Run("INSERT INTO " + table + " (ID, V) VALUES (1, repeat('\xC3\xA9', 10485760))");
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, V FROM " + table);
    query.Open();
    TField* value = query.FieldByName("V");
    EXPECT_EQ(value->GetAsString().size(), size_t{2} * 10485760);
    std::string whole;
    for (int i = 0; i < 10485760; ++i) whole += i % 2 ? "\xC3\xA7" : "a";
    query.Edit();
    value->SetAsString(whole);
    query.Post();
    query.Close();
    EXPECT_EQ(Values->Plain("SELECT char_length(V) || ' ' || octet_length(V) || ' ' || (V = repeat('a\xC3\xA7', "
                            "5242880)) FROM " + table),
              "10485760 15728640 true");
}

TEST_P(PgExactValues, ANumericTypedAsTextKeepsEveryDigit) { Values->CheckTyped(Typed, GetParam()); }

TEST_P(PgExactValues, AnEditFindsItsRowByTheExactKey) { Values->CheckKeys(Keys, GetParam()); }

TEST_P(PgExactValues, AnEditFindsItsRowByAKeyAtTheEdgeOfItsType) { Values->CheckKeys(LiteralKeys, GetParam()); }

TEST_P(PgExactValues, LocateLookupRefreshAndCachedUpdatesFindTheExactKey) {
    Values->CheckFoundByKey(Keys, GetParam());
}

TEST_P(PgExactValues, AKeyOfNoValueOfItsColumnFindsNoRow) {
    Values->CheckKeysOfNoValue("bigint", "numeric(20,2)");
}

TEST_P(PgExactValues, AFilterComparesAWideNumericByItsDigits) {
    Values->CheckFiltered("numeric(38,2)", WideDecimalRows, WideDecimalFilters);
}

TEST_P(PgExactValues, MomentsBeforeTheOriginSortAndFilterInTimeOrder) {
    Values->CheckMomentsInTimeOrder("timestamp");
}

TEST_P(PgExactValues, TheDayTheScaleCountsFromIsADateNotNull) {
    Values->CheckDayZero("date", "timestamp", GetParam());
}

TEST_P(PgExactValues, TextsAsLongAsTheirColumnsTravelWhole) {
    Values->CheckFullTexts("varchar(4)", "char(2)", GetParam());
}

// Of two rows alike in a table of no key, an edit or a deletion reaches one
// alone (both rows changed, and success was told).
TEST_P(PgExactValues, AnEditOfOneOfTwoRowsAlikeChangesItAlone) { Values->CheckRowsAlike(GetParam()); }

// A key the server makes (a generated column, an identity generated
// always): after each post, at once or as cached updates applied, the
// record shows the key the server holds, and the next edit finds the row
// by it. Applied cached updates left the record showing the key read
// before, and the next apply refused it as written ('The value of k cannot
// be written').
TEST_P(PgExactValues, AKeyTheServerMakesIsShownAfterEachPostAndFindsItsRow) {
    for (const char* key : {"K integer GENERATED ALWAYS AS (A * 10) STORED PRIMARY KEY",
                            "K bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY"}) {
        for (const bool cached : {false, true}) {
            SCOPED_TRACE(std::string(key) + (cached ? ", cached" : ""));
            const std::string table = Values->NewTable(std::string("A integer, N varchar(10), ") + key);
            Values->Run("INSERT INTO " + table + " (A, N) VALUES (1, 'a')");
            TDsQuery query(nullptr);
            Values->Prepare(query, GetParam(), "SELECT A, N, K FROM " + table + " ORDER BY A");
            query.SetCachedUpdates(cached);
            query.Open();
            const auto post = [&](bool Appended, int A) {
                if (Appended)
                    query.Append();
                else
                    query.Edit();
                query.FieldByName("A")->SetAsInteger(A);
                query.FieldByName("N")->SetAsString("n" + std::to_string(A));
                query.Post();
                if (!cached) return;
                query.SetCachedUpdates(false);
                query.SetCachedUpdates(true);
            };
            for (const auto& [appended, a] : {std::pair(false, 2), std::pair(false, 3), std::pair(true, 7),
                                              std::pair(false, 8)}) {
                SCOPED_TRACE(a);
                EXPECT_EQ(ErrorOf([&] { post(appended, a); }), "no error");
                const std::string where = " FROM " + table + " WHERE A = " + std::to_string(a);
                EXPECT_EQ(query.FieldByName("K")->GetAsString(), Values->Plain("SELECT K" + where));
                EXPECT_EQ(Values->Plain("SELECT N" + where), "n" + std::to_string(a));
            }
            EXPECT_EQ(Values->Plain("SELECT COUNT(*) FROM " + table), "2");
        }
    }
}

TEST_P(PgExactValues, CachedUpdatesAndTransactionsAreAllOrNothing) { Values->CheckAllOrNothing(tiReadCommitted); }

// A text or bytea emptied is stored empty, where it was stored null and a
// column that takes no null refused the Post.
TEST_P(PgExactValues, AnEmptyTextOrByteaIsStoredEmptyNotNull) {
    Values->CheckEmptyValueNotNull({"text", "bytea"}, GetParam());
}

// The server's text cannot hold a zero byte at all.
TEST_P(PgExactValues, ATextWithAZeroByteIsRefused) {
    Values->CheckZeroByteRefused("varchar(10)");
}

// The day's end, 24:00:00, shows as the day's last second, 23:59:59, and
// sorts after every other time of the day, where it showed the midnight
// 00:00:00 it is not; an edit of another column leaves it as stored.
TEST_P(PgExactValues, TheDaysEndShowsAsTheDaysLastSecond) {
    const std::string table = Values->NewTable("ID integer PRIMARY KEY, V time, N varchar(10)");
    Values->Run("INSERT INTO " + table + " VALUES (1, '24:00:00', 'a'), (2, '23:59:59.998', 'b'), (3, '00:00:00', 'c')");
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, V, N FROM " + table + " ORDER BY ID");
    query.Open();
    TField* time = query.FieldByName("V");
    EXPECT_EQ(time->GetAsString(), "23:59:59");
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", time->GetAsDateTime()), "23:59:59.999");
    const TDateTime end = time->GetAsDateTime();
    query.Edit();
    query.FieldByName("N")->SetAsString("edited");
    EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
    query.Next();
    EXPECT_LT(time->GetAsDateTime(), end);
    query.Next();
    EXPECT_EQ(time->GetAsString(), "00:00:00");
    EXPECT_EQ(Values->Plain("SELECT V || ' ' || N FROM " + table + " WHERE ID = 1"), "24:00:00 edited");
}

// The day's end, 24:00:00, reads as its last millisecond. As a key it is
// refused by name, never looked for as midnight, which another row holds;
// by every column the other columns find its row.
TEST_P(PgExactValues, TheDaysEndAsAKeyNeverFindsMidnightsRow) {
    const std::string table = Values->KeyPairTable({"time", "'00:00:00'", "'24:00:00'"});
    const auto stored = [&] { return Values->Plain("SELECT string_agg(N, ',' ORDER BY K) FROM " + table); };
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT K, N FROM " + table + " ORDER BY K");
    query.Open();
    query.Last();
    query.Edit();
    query.FieldByName("N")->SetAsString("edited");
    if (GetParam() == wmWhereKeyOnly) {
        EXPECT_NE(ErrorOf([&] { query.Post(); }).find("its key k"), std::string::npos);
        query.Cancel();
        EXPECT_NE(ErrorOf([&] { query.Delete(); }).find("its key k"), std::string::npos);
        EXPECT_EQ(stored(), "lower,upper");
    } else {
        query.Post();
        EXPECT_EQ(stored(), "lower,edited");
        query.Delete();
        EXPECT_EQ(stored(), "lower");
    }
}

// An oid reads whole beyond 31 bits, and the year 1 as itself.
TEST_P(PgExactValues, AnOidAndTheYearOneReadWhole) {
    const std::string table = Values->NewTable("ID integer PRIMARY KEY, O oid, D date, T timestamp");
    Values->Run("INSERT INTO " + table + " VALUES (1, 4294967295, '0001-01-01', '0001-01-01 00:00:00')");
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, O, D, T FROM " + table);
    query.Open();
    EXPECT_EQ(query.FieldByName("O")->GetAsLargeInt(), 4294967295LL);
    EXPECT_EQ(query.FieldByName("D")->GetAsDateTime(), EncodeDate(1, 1, 1));
    EXPECT_EQ(query.FieldByName("T")->GetAsDateTime(), EncodeDate(1, 1, 1));
}

// The server's floats and numerics beyond the finite (infinities, not a
// number), floats at zero (its negative, the smallest values) and a numeric
// of hundreds of digits read as their values, not as 0; a post writing
// every column, or finding the row by every column, leaves them as stored.
TEST_P(PgExactValues, InfinitiesAndLongNumbersReadAndStayAsStored) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::string longFraction = "0." + std::string(400, '1');
    const struct {
        const char* Type;
        std::string Literal;
        double Value;  // as the field reads it (NaN: not a number)
    } cases[] = {
        {"float8", "'Infinity'", inf},
        {"float8", "'-Infinity'", -inf},
        {"float8", "'NaN'", std::nan("")},
        {"real", "'-Infinity'", -inf},
        {"real", "'NaN'", std::nan("")},
        {"numeric", "'NaN'", std::nan("")},
        {"numeric", "'Infinity'", inf},
        {"numeric", "'" + longFraction + "'", 0.11111111111111111},
        // Zero below zero and the smallest values above it.
        {"float8", "'-0'", -0.0},
        {"real", "'-0'", -0.0},
        {"float8", "'4.9406564584124654e-324'", std::numeric_limits<double>::denorm_min()},
        {"real", "'1.4e-45'", std::numeric_limits<float>::denorm_min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Literal.substr(0, 20));
        const std::string table = Values->NewTable(std::string("ID integer PRIMARY KEY, V ") + c.Type + ", N varchar(10)");
        Values->Run("INSERT INTO " + table + " VALUES (1, " + c.Literal + ", 'a')");
        const std::string stored = Values->Plain("SELECT V FROM " + table);
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT ID, V, N FROM " + table);
        query.SetUpdateMode(umUpdateAll);
        query.Open();
        const double read = query.FieldByName("V")->GetAsFloat();
        if (std::isnan(c.Value))
            EXPECT_TRUE(std::isnan(read)) << read;
        else
            EXPECT_EQ(read, c.Value);
        query.Edit();
        query.FieldByName("N")->SetAsString("b");
        EXPECT_NO_THROW(query.Post());
        query.Close();
        EXPECT_EQ(Values->Plain("SELECT V FROM " + table), stored);
        EXPECT_EQ(Values->Plain("SELECT N FROM " + table), "b");
    }
}

// A float8 column holding not a number beside infinities and numbers: each
// filter shows the rows the server's own WHERE finds (not a number equals
// itself and follows every number), as one comparison and inside a larger
// expression, and a Locate of a number finds no row of not a number.
TEST_P(PgExactValues, AFilterBesideNotANumberShowsWhatTheServerFinds) {
    const std::string table = Values->NewTable("ID integer PRIMARY KEY, V float8, N varchar(10)");
    Values->Run("INSERT INTO " + table + " VALUES (1, 'NaN', 'a'), (2, 5, 'b'), (3, 'Infinity', 'c'), "
                "(4, '-Infinity', 'd'), (5, 1.5, 'e')");
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, V, N FROM " + table + " ORDER BY ID");
    query.Open();
    query.SetFiltered(true);
    for (const char* condition : {"V = 5", "V <> 5", "V > 5", "V < 5", "V >= 1.5", "V <= 1.5", "5 < V",
                                  "V = 'NaN'", "V = 'Infinity'"}) {
        const std::string server = Values->Plain("SELECT coalesce(string_agg(N, ',' ORDER BY ID), '') FROM " +
                                                 table + " WHERE " + condition);
        for (const std::string filter : {std::string(condition), std::string(condition) + " AND N <> ''"}) {
            query.SetFilter(filter);
            std::string names;
            for (query.First(); !query.GetEof(); query.Next())
                names += (names.empty() ? "" : ",") + query.FieldByName("N")->GetAsString();
            EXPECT_EQ(names, server) << filter;
        }
    }
    query.SetFiltered(false);
    EXPECT_TRUE(query.Locate("V", Variant(5.0), TLocateOptions{}));
    EXPECT_EQ(query.FieldByName("N")->GetAsString(), "b");
    EXPECT_EQ(query.Lookup("V", Variant(1.5), "N").ToString(), "e");
}

TEST_P(PgExactValues, AValueThatIsNotANumberIsStored) {
    Values->CheckNotANumber({{"float8", "1.5", "NaN"},
                             {"real", "1.5", "NaN"},
                             {"numeric", "1.5", "NaN"},
                             {"numeric(10,2)", "1.50", "NaN"}},
                            GetParam());
}

// A time stamp, time or numeric given finer than its column keeps (the
// moment, with its milliseconds, into a timestamp(0); 1.005 into a
// numeric(10,2)) is stored rounded to the column's places: as the key and as
// another column, the row is found again by it, for the next edit and the
// deletion, where they were told the row was changed or deleted by another
// user.
TEST_P(PgExactValues, AValueGivenFinerThanItsColumnKeepsFindsItsRowAgain) {
    const TDateTime moment = EncodeDate(2020, 1, 1) + EncodeTime(12, 0, 0, 650);
    const auto setMoment = [moment](TField* F) { F->SetAsDateTime(moment); };
    Values->CheckStoredRounded({
        {"timestamp(0)", "'2000-01-01'", setMoment, "'2020-01-01 12:00:01'"},
        {"timestamp(1)", "'2000-01-01'", setMoment, "'2020-01-01 12:00:00.7'"},
        {"timestamptz(0)", "'2000-01-01'", setMoment, "'2020-01-01 12:00:01'"},
        {"time(2)", "'00:00:00'", [](TField* F) { F->SetAsDateTime(EncodeTime(23, 59, 59, 996)); }, "'24:00:00'"},
        {"time(0)", "'00:00:00'", [](TField* F) { F->SetAsDateTime(EncodeTime(12, 0, 0, 650)); }, "'12:00:01'"},
        {"interval(0)", "'00:00:00'", [](TField* F) { F->SetAsString("1 day 00:00:01.6"); }, "'1 day 00:00:02'"},
        {"numeric(10,2)", "-1", [](TField* F) { F->SetAsString("1.005"); }, "1.01"},
        {"numeric(10,0)", "-1", [](TField* F) { F->SetAsFloat(2.5); }, "3"},
    }, GetParam());
}

// A numeric, a time stamp, a time or an interval given finer than its
// column keeps shows, once posted or applied, what the server stored, as a
// new row and as an edit: 1.005 in a numeric(10,2) showed 1,005 (and
// 12:00:00.650 in a time(0) showed 12:00:00) until the data was read again;
// an interval shows as the server writes it.
TEST_P(PgExactValues, AValueGivenFinerThanItsColumnShowsWhatWasStored) {
    const TDateTime moment = EncodeDate(2020, 1, 1) + EncodeTime(12, 0, 0, 650);
    const auto setMoment = [moment](TField* F) { F->SetAsDateTime(moment); };
    const struct {
        const char* Type;
        std::function<void(TField*)> Set;
    } cases[] = {
        {"numeric(10,2)", [](TField* F) { F->SetAsString("1.005"); }},
        {"numeric(10,2)", [](TField* F) { F->SetAsString("-2.344999"); }},
        {"numeric(10,0)", [](TField* F) { F->SetAsFloat(2.5); }},
        {"numeric(12,4)", [](TField* F) { F->SetAsFloat(0.1); }},
        {"timestamp(0)", setMoment},
        {"timestamp(1)", setMoment},
        {"timestamptz(0)", setMoment},
        {"time(0)", [](TField* F) { F->SetAsDateTime(EncodeTime(12, 0, 0, 650)); }},
        {"time(2)", [](TField* F) { F->SetAsDateTime(EncodeTime(12, 0, 0, 655)); }},
        {"interval(0)", [](TField* F) { F->SetAsString("1 day 00:00:01.6"); }},
        {"interval", [](TField* F) { F->SetAsString("36 hours"); }},
    };
    for (const auto& c : cases)
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(std::string(c.Type) + (cached ? ", cached" : ""));
        const std::string table = Values->NewTable(std::string("ID integer PRIMARY KEY, V ") + c.Type + ", N varchar(10)");
        Values->Run("INSERT INTO " + table + " (ID, N) VALUES (1, 'a')");
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT ID, V, N FROM " + table + " ORDER BY ID");
        query.SetCachedUpdates(cached);
        query.Open();
        // Posted at once, or applied as a cached update.
        const auto post = [&] {
            query.Post();
            if (!cached) return;
            query.SetCachedUpdates(false);
            query.SetCachedUpdates(true);
        };
        query.Edit();
        c.Set(query.FieldByName("V"));
        ASSERT_EQ(ErrorOf(post), "no error");
        query.Append();
        query.FieldByName("ID")->SetAsInteger(2);
        c.Set(query.FieldByName("V"));
        ASSERT_EQ(ErrorOf(post), "no error");
        // As shown, and a moment to the millisecond.
        const auto value = [&] {
            TField* field = query.FieldByName("V");
            const TFieldType type = field->GetDataType();
            const bool moment = type == ftDateTime || type == ftTime;
            return field->GetAsString() +
                   (moment ? " " + std::to_string(std::llround(field->GetAsDateTime() * MSecsPerDay)) : "");
        };
        std::vector<std::string> shown;
        for (query.First(); !query.GetEof(); query.Next()) shown.push_back(value());
        query.Close();
        query.Open();
        std::vector<std::string> stored;
        for (; !query.GetEof(); query.Next()) stored.push_back(value());
        EXPECT_EQ(shown, stored);
        // The next edit finds the rows by what they show.
        for (query.First(); !query.GetEof(); query.Next()) {
            query.Edit();
            query.FieldByName("N")->SetAsString("b");
            EXPECT_EQ(ErrorOf(post), "no error");
        }
        EXPECT_EQ(Values->Plain("SELECT COUNT(*) FROM " + table + " WHERE N = 'b'"), "2");
    }
}

// A local time the clocks skip when they go forward, given to a
// timestamptz, is stored as the instant an hour on: as the key and as
// another column, the row is found again by it, for the next edit and the
// deletion, where they were told the row was changed or deleted by another
// user.
TEST_P(PgExactValues, ALocalTimeTheClocksSkipFindsItsRowAgain) {
    Values->Run("SET TIME ZONE 'America/Sao_Paulo'");
    const auto setSkipped = [](TField* F) { F->SetAsDateTime(EncodeDate(2018, 11, 4) + EncodeTime(0, 30, 0, 0)); };
    Values->CheckStoredRounded({
        {"timestamptz", "'2000-01-01'", setSkipped, "'2018-11-04 01:30:00-02'"},
        {"timestamptz(0)", "'2000-01-01'", setSkipped, "'2018-11-04 01:30:00-02'"},
        {"timestamptz(3)", "'2000-01-01'", setSkipped, "'2018-11-04 01:30:00-02'"},
    }, GetParam());
}

// A numeric holds infinities and not a number beside numbers: each written
// over another (a number over not a number too) is stored as given, where
// an infinity was stored as 0 and a number over not a number was taken for
// no change; a sort puts them where the server's ORDER BY does, and Locate
// and Lookup of each value find its own row.
TEST_P(PgExactValues, InfinitiesAndNotANumberOfANumericAreWrittenSortedAndFound) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::string table = Values->NewTable("ID integer PRIMARY KEY, V numeric, N varchar(10)");
    Values->Run("INSERT INTO " + table + " VALUES (1, 1.5, 'a'), (2, 'Infinity', 'b'), (3, 'NaN', 'c'), "
                "(4, '-Infinity', 'd'), (5, 0, 'e')");
    const struct {
        int Id;
        double Value;
    } writes[] = {{1, inf}, {2, -inf}, {3, 2.5}, {4, std::nan("")}, {5, -inf}};
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, V, N FROM " + table + " ORDER BY ID");
    query.Open();
    for (const auto& w : writes) {
        ASSERT_TRUE(query.Locate("ID", Variant(w.Id), TLocateOptions{}));
        query.Edit();
        query.FieldByName("V")->SetAsFloat(w.Value);
        EXPECT_NO_THROW(query.Post()) << w.Id;
    }
    const std::string stored = "Infinity,-Infinity,2.5,NaN,-Infinity";
    EXPECT_EQ(Values->Plain("SELECT string_agg(V::text, ',' ORDER BY ID) FROM " + table), stored);
    query.Refresh();
    const auto ids = [&] {
        std::string text;
        for (query.First(); !query.GetEof(); query.Next())
            text += (text.empty() ? "" : ",") + query.FieldByName("ID")->GetAsString();
        return text;
    };
    for (const char* order : {"V", "V DESC"}) {
        query.SetSortedFields(order);
        EXPECT_EQ(ids(), Values->Plain(std::string("SELECT string_agg(ID::text, ',' ORDER BY ") + order +
                                       ", ID) FROM " + table));
    }
    query.SetSortedFields("");
    for (const auto& [value, id] : std::vector<std::pair<double, const char*>>{
             {inf, "1"}, {std::nan(""), "4"}, {2.5, "3"}, {-inf, "2"}}) {
        SCOPED_TRACE(value);
        query.First();
        EXPECT_TRUE(query.Locate("V", Variant(value), TLocateOptions{}));
        EXPECT_EQ(query.FieldByName("ID")->GetAsString(), id);
        EXPECT_EQ(query.Lookup("V", Variant(value), "ID").ToString(), id);
    }
}

// A master query and a detail query linked to it by their fields K.
struct TLinkedByKey {
    TLinkedByKey(ExactValues& Values, TDsWhereMode Where, const std::string& MasterSQL, const std::string& DetailSQL) {
        Values.Prepare(Master, Where, MasterSQL);
        Source.SetDataSet(&Master);
        Values.Prepare(Detail, Where, DetailSQL);
        Detail.SetMasterSource(&Source);
        Detail.SetMasterFields("K");
        Detail.SetLinkedFields("K");
    }
    TDsQuery Master{nullptr};
    TDataSource Source{nullptr};
    TDsQuery Detail{nullptr};
};

// The IDs of the rows Query shows, "1,5".
std::string IdsOf(TDsQuery& Query) {
    std::string text;
    for (Query.First(); !Query.GetEof(); Query.Next()) text += (text.empty() ? "" : ",") + Query.FieldByName("ID")->GetAsString();
    return text;
}

// A key the field reads as null though the server holds a date there
// (infinity, -infinity, a date before Christ) matches no key: a master row
// of such a key showed every detail row of a null key (and of any such
// key); a null master key shows the details of a null key alone.
TEST_P(PgExactValues, AnInfiniteDateKeyLinksNoDetailRows) {
    for (const char* type : {"date", "timestamp"}) {
        SCOPED_TRACE(type);
        const std::string master = Values->NewTable(std::string("ID integer PRIMARY KEY, K ") + type);
        const std::string detail = Values->NewTable(std::string("ID integer PRIMARY KEY, K ") + type);
        Values->Run("INSERT INTO " + master + " VALUES (1, 'infinity'), (2, NULL), (3, '2020-01-01'), "
                    "(4, '0044-03-15 BC'), (5, '-infinity')");
        Values->Run("INSERT INTO " + detail + " VALUES (1, NULL), (2, 'infinity'), (3, '2020-01-01'), "
                    "(4, '-infinity'), (5, '0044-03-15 BC'), (6, NULL)");
        TLinkedByKey linked(*Values, GetParam(), "SELECT ID, K FROM " + master + " ORDER BY ID",
                            "SELECT ID, K FROM " + detail + " ORDER BY ID");
        linked.Master.Open();
        linked.Detail.Open();
        for (const char* expected : {"", "1,6", "3", "", ""}) {
            EXPECT_EQ(IdsOf(linked.Detail), expected) << "master " << linked.Master.FieldByName("ID")->GetAsString();
            linked.Master.Next();
        }
    }
}

// A master whose key is not a number, or an infinity, in a float8, real or
// numeric: a detail linked by fields shows the rows the server finds by a
// parameter ("NaN" = "NaN" holds there), where it showed none under NaN,
// and a lookup of such a value finds its row.
TEST_P(PgExactValues, ADetailFollowsAMasterKeyThatIsNotANumber) {
    for (const char* type : {"float8", "real", "numeric"}) {
        SCOPED_TRACE(type);
        const std::string master = Values->NewTable(std::string("K ") + type + " PRIMARY KEY");
        const std::string detail = Values->NewTable(std::string("ID integer PRIMARY KEY, K ") + type);
        Values->Run("INSERT INTO " + master + " VALUES ('NaN'), ('Infinity'), ('-Infinity'), (0)");
        Values->Run("INSERT INTO " + detail + " VALUES (1, 'NaN'), (2, 'Infinity'), (3, '-Infinity'), (4, 0), "
                    "(5, 'NaN')");
        TLinkedByKey linked(*Values, GetParam(), "SELECT K FROM " + master + " ORDER BY K",
                            "SELECT ID, K FROM " + detail + " ORDER BY ID");
        TDsQuery& masterQuery = linked.Master;
        TDsQuery& byFields = linked.Detail;
        TDsQuery byParam(nullptr);
        Values->Prepare(byParam, GetParam(), "SELECT ID, K FROM " + detail + " WHERE K = :K ORDER BY ID");
        byParam.SetDataSource(&linked.Source);
        masterQuery.Open();
        byParam.Open();
        byFields.Open();
        // The server orders -Infinity, 0, Infinity, NaN.
        for (const char* expected : {"3", "4", "2", "1,5"}) {
            EXPECT_EQ(IdsOf(byParam), expected);
            EXPECT_EQ(IdsOf(byFields), expected);
            masterQuery.Next();
        }
        // A lookup finds the row of such a key too (it found none for NaN).
        TDsQuery all(nullptr);
        Values->Prepare(all, GetParam(), "SELECT ID, K FROM " + detail + " ORDER BY ID");
        all.Open();
        const double inf = std::numeric_limits<double>::infinity();
        for (const auto& [value, id] : std::vector<std::pair<double, const char*>>{
                 {std::nan(""), "1"}, {inf, "2"}, {-inf, "3"}, {0.0, "4"}}) {
            SCOPED_TRACE(value);
            EXPECT_EQ(all.Lookup("K", Variant(value), "ID").ToString(), id);
        }
    }
}

// An interval's text may be long (every part near its limit, written out
// in words): it reads whole, stays whole when every column is
// written, and a new one is written whole.
TEST_P(PgExactValues, LongIntervalsReadAndAreWrittenWhole) {
    const std::string widest = "-178956970 years -8 mons -2147483647 days -2562047787:59:59.999999";
    const std::string other = "178956970 years 7 mons 2147483647 days 2562047787:59:59.999999";
    const std::string table = Values->NewTable("ID integer PRIMARY KEY, V interval, N varchar(20)");
    Values->Run("INSERT INTO " + table + " VALUES (1, '" + widest + "', 'a')");
    for (const char* style : {"postgres", "postgres_verbose"}) {
        SCOPED_TRACE(style);
        Values->Run(std::string("SET intervalstyle = ") + style);
        const std::string stored = Values->Plain("SELECT V FROM " + table);
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT ID, V, N FROM " + table);
        query.SetUpdateMode(umUpdateAll);
        query.Open();
        EXPECT_EQ(query.FieldByName("V")->GetAsString(), stored);
        query.Edit();
        query.FieldByName("N")->SetAsString(style);
        query.Post();
        EXPECT_EQ(Values->Plain("SELECT V FROM " + table), stored);
        EXPECT_EQ(Values->Plain("SELECT N FROM " + table), style);
        query.Edit();
        query.FieldByName("V")->SetAsString(other);
        query.Post();
        EXPECT_EQ(Values->Plain("SELECT V = INTERVAL '" + other + "' FROM " + table), "t");
        query.Edit();
        query.FieldByName("V")->SetAsString(widest);
        query.Post();
        query.Close();
    }
    Values->Run("SET intervalstyle = postgres");
    EXPECT_EQ(Values->Plain("SELECT V FROM " + table), widest);
}

// A money amount is shown with a currency sign and thousands separators:
// it reads as its amount, to the cent while a double holds it, also from a
// thousand up and below zero, and a post writing every column, or finding
// the row by every column, leaves it as stored, also where the amount read
// is only the nearest double.
TEST_P(PgExactValues, MoneyReadsAsItsAmountAndStaysAsStored) {
    const std::pair<const char*, double> cases[] = {
        {"123.45", 123.45}, {"1234567.89", 1234567.89}, {"-1234.56", -1234.56},
        {"-0.01", -0.01},   {"90071992547.41", 90071992547.41},
        // Beyond the cents a double holds, up to the type's limits.
        {"100000000000000.01", 100000000000000.01},
        {"92233720368547758.07", 92233720368547758.07},
        {"-92233720368547758.08", -92233720368547758.08},
    };
    for (const auto& [literal, amount] : cases) {
        SCOPED_TRACE(literal);
        const std::string table = Values->NewTable("ID integer PRIMARY KEY, V money, N varchar(10)");
        Values->Run("INSERT INTO " + table + " VALUES (1, " + std::string(literal) + ", 'a')");
        const std::string stored = Values->Plain("SELECT V FROM " + table);
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT ID, V, N FROM " + table);
        query.SetUpdateMode(umUpdateAll);
        query.Open();
        EXPECT_EQ(query.FieldByName("V")->GetAsFloat(), amount);
        query.Edit();
        query.FieldByName("N")->SetAsString("b");
        EXPECT_NO_THROW(query.Post());
        query.Close();
        EXPECT_EQ(Values->Plain("SELECT V FROM " + table), stored);
        EXPECT_EQ(Values->Plain("SELECT N FROM " + table), "b");
    }
}

// Two rows told apart by their money key alone: an edit and a deletion of
// the upper one find it by its exact amount (cents, below zero, 13 digits
// before the point), with the key alone as with every column. An amount
// whose cents a double does not tell apart (just beyond 10^14, the type's
// limits) is refused by name rather than looked for as a neighbour; by
// every column, where the other column finds both rows, too.
TEST_P(PgExactValues, AMoneyKeyFindsItsRowByTheExactAmountOrIsRefused) {
    const struct {
        const char* Lower;
        const char* Upper;
        bool Exact;
    } cases[] = {
        {"0.01", "0.02", true},
        {"-1234.57", "-1234.56", true},
        {"-0.01", "0", true},
        {"90071992547.40", "90071992547.41", true},
        {"9999999999999.98", "9999999999999.99", true},
        {"100000000000000.01", "100000000000000.02", false},
        {"-92233720368547758.08", "-92233720368547758.07", false},
        {"92233720368547758.06", "92233720368547758.07", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Upper);
        const std::string table = Values->NewTable("K money PRIMARY KEY, N varchar(10)");
        Values->Run("INSERT INTO " + table + " VALUES (" + c.Lower + ", 'same'), (" + c.Upper + ", 'same')");
        const auto stored = [&] {
            return Values->Plain("SELECT string_agg(K::numeric || ' ' || N, ',' ORDER BY K) FROM " + table);
        };
        const std::string before = stored();
        const std::string lower = Values->Plain("SELECT K::numeric FROM " + table + " ORDER BY K LIMIT 1");
        const std::string upper = Values->Plain("SELECT K::numeric FROM " + table + " ORDER BY K DESC LIMIT 1");
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT K, N FROM " + table + " ORDER BY K");
        query.Open();
        query.Last();
        query.Edit();
        query.FieldByName("N")->SetAsString("edited");
        if (!c.Exact) {
            const std::string refusal = Format(GetParam() == wmWhereAll ? SRowNotAloneWithout : SKeyNotExact, "k");
            EXPECT_EQ(ErrorOf([&] { query.Post(); }), refusal);
            query.Cancel();
            EXPECT_EQ(ErrorOf([&] { query.Delete(); }), refusal);
            EXPECT_EQ(stored(), before);
            continue;
        }
        query.Post();
        EXPECT_EQ(stored(), lower + " same," + upper + " edited");
        query.Delete();
        EXPECT_EQ(stored(), lower + " same");
    }
}

// A money amount given to a field is stored as given, in a new row and as
// a new key of a row found by its old one, zero below zero as zero; an
// amount whose cents a double does not tell apart (just beyond 10^14, the
// type's limits) is refused by name rather than stored as a neighbouring
// amount, and nothing changes.
TEST_P(PgExactValues, AMoneyAmountIsWrittenExactlyOrRefused) {
    const struct {
        const char* Amount;
        bool Exact;
    } cases[] = {
        {"0.01", true},
        {"-0.01", true},
        {"-0", true},
        {"1234567.89", true},
        {"-9999999999999.99", true},
        {"100000000000000", true},
        {"100000000000000.01", false},
        {"92233720368547758.07", false},
        {"-92233720368547758.08", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Amount);
        const std::string table = Values->NewTable("K money PRIMARY KEY, N varchar(10)");
        Values->Run("INSERT INTO " + table + " VALUES (1, 'old')");
        const auto stored = [&] {
            return Values->Plain("SELECT string_agg(K::numeric || ' ' || N, ',' ORDER BY K) FROM " + table);
        };
        const std::string amount = Values->Plain(std::string("SELECT CAST(") + c.Amount + " AS money)::numeric");
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT K, N FROM " + table + " ORDER BY K");
        query.Open();
        query.Append();
        query.FieldByName("K")->SetAsFloat(std::stod(c.Amount));
        query.FieldByName("N")->SetAsString("new");
        if (c.Exact) {
            query.Post();
            EXPECT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE K = CAST(" + amount + " AS money)"), "new");
            query.Delete();
        } else {
            EXPECT_EQ(ErrorOf([&] { query.Post(); }), Format(SValueNotExact, "k"));
            query.Cancel();
        }
        EXPECT_EQ(stored(), "1.00 old");
        query.First();
        query.Edit();
        query.FieldByName("K")->SetAsFloat(std::stod(c.Amount));
        if (c.Exact) {
            query.Post();
            EXPECT_EQ(stored(), amount + " old");
        } else {
            EXPECT_EQ(ErrorOf([&] { query.Post(); }), Format(SValueNotExact, "k"));
            query.Cancel();
            EXPECT_EQ(stored(), "1.00 old");
        }
    }
}

// Columns of types the driver has no type of its own for read as the
// server's text, whole however long; an edit of another column finds the
// row also by every column (json, xml and point compare with no "=") and a
// post writing every column leaves them as stored.
TEST_P(PgExactValues, ColumnsOfOtherTypesReadAsTheirTextAndStayAsStored) {
    const std::string longJson = "{\"k\": \"" + std::string(300, 'j') + "\"}";
    const std::string longXml = "<a>" + std::string(300, 'x') + "</a>";
    const struct {
        const char* Type;
        std::string Literal;
    } cases[] = {
        {"uuid", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'"},
        {"json", "'" + longJson + "'"},
        {"jsonb", "'{\"a\": [1, 2, \"" + std::string(300, 'b') + "\"]}'"},
        {"xml", "'" + longXml + "'"},
        {"timetz", "'12:34:56.789+05:30'"},
        {"point", "'(1.5,-2.25)'"},
        {"bit(5)", "B'10110'"},
        {"varbit", "B'1011001'"},
        {"inet", "'192.168.10.5/24'"},
        {"cidr", "'10.1.0.0/16'"},
        {"macaddr", "'08:00:2b:01:02:03'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        const std::string table = Values->NewTable(std::string("ID integer PRIMARY KEY, V ") + c.Type + ", N varchar(10)");
        Values->Run("INSERT INTO " + table + " VALUES (1, " + c.Literal + ", 'a'), (2, " + c.Literal + ", 'z')");
        const std::string stored = Values->Plain("SELECT V FROM " + table + " WHERE ID = 1");
        for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll}) {
            TDsQuery query(nullptr);
            Values->Prepare(query, GetParam(), "SELECT ID, V, N FROM " + table + " ORDER BY ID");
            query.SetUpdateMode(update);
            query.Open();
            TField* field = query.FindField("V");
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->GetAsString(), stored);
            query.Edit();
            query.FieldByName("N")->SetAsString(update == umUpdateAll ? "all" : "changed");
            EXPECT_NO_THROW(query.Post());
            query.Close();
            EXPECT_EQ(Values->Plain("SELECT V FROM " + table + " WHERE ID = 1"), stored);
            EXPECT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE ID = 1"),
                      update == umUpdateAll ? "all" : "changed");
            EXPECT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE ID = 2"), "z");
        }
    }
}

// A column of Type whose texts the server orders otherwise than as texts,
// with the rows Rows ("(ID, V, N), ..."): the N of the rows in the index
// order of V, ascending and descending, under each filter, the row Locate
// finds for Located, and the server's own order.
struct TServerOrderCase {
    const char* Type;
    const char* Rows;
    const char* Ascending;
    const char* Descending;
    std::vector<std::pair<const char*, const char*>> Filters;
    const char* Located;
    const char* LocatedName;
    const char* ServerOrder;
};

void ExpectOrderedAsTheServer(ExactValues& Values, TDsWhereMode Where, const TServerOrderCase& Case) {
    const std::string table = Values.NewTable(std::string("ID integer PRIMARY KEY, V ") + Case.Type + ", N varchar(10)");
    Values.Run("INSERT INTO " + table + " VALUES " + Case.Rows);
    TDsQuery query(nullptr);
    Values.Prepare(query, Where, "SELECT ID, V, N FROM " + table + " ORDER BY ID");
    query.Open();
    const auto names = [&] {
        std::string text;
        for (query.First(); !query.GetEof(); query.Next()) text += query.FieldByName("N")->GetAsString();
        return text;
    };
    query.SetIndexFieldNames("V");
    EXPECT_EQ(names(), Case.Ascending);
    query.SetIndexFieldNames("V DESC");
    EXPECT_EQ(names(), Case.Descending);
    query.SetIndexFieldNames("");
    for (const auto& [filter, expected] : Case.Filters) {
        query.SetFilter(filter);
        query.SetFiltered(true);
        EXPECT_EQ(names(), expected) << filter;
    }
    query.SetFiltered(false);
    EXPECT_TRUE(query.Locate("V", Variant(Case.Located), {}));
    EXPECT_EQ(query.FieldByName("N")->GetAsString(), Case.LocatedName);
    EXPECT_EQ(Values.Plain("SELECT string_agg(N, '' ORDER BY V, N) FROM " + table + " WHERE V IS NOT NULL"),
              Case.ServerOrder);
}

// Intervals, read as the server spells them, are ordered, filtered and found
// by their lengths of time, as the server compares them (a month of 30
// days): the texts put '100:00:00' before '20:00:00' and '1 day' before
// '20:00:00', and a filter "V > '20:00:00'" took none of the longer ones.
TEST_P(PgExactValues, IntervalsAreOrderedByTheirLength) {
    ExpectOrderedAsTheServer(
        *Values, GetParam(),
        {"interval",
         "(1, '20:00:00', 'a'), (2, '100:00:00', 'b'), (3, '-01:00:00', 'c'), (4, '1 day', 'd'), "
         "(5, '-10:00:00', 'e'), (6, '1 mon -1 second', 'f'), (7, '-1 day +02:00:00', 'g'), (8, NULL, 'h')",
         "hgecadbf",
         "fbdacegh",
         {{"V > '20:00:00'", "bdf"}, {"V >= '-10:00:00' AND V < '1 day'", "ace"}, {"V = '24:00:00'", "d"}},
         "24:00:00",
         "d",
         "gecadbf"});
}

// Times with their zones are ordered, filtered and found by the instant
// they name within the day, as the server compares them (then by zone,
// equal only in the same zone): as texts '09:00:00+00' came before
// '10:00:00+05', an hour later in UTC, and a filter "V > '08:30:00+00'"
// took '10:00:00+05'.
TEST_P(PgExactValues, TimesWithZonesAreOrderedByTheirInstant) {
    ExpectOrderedAsTheServer(
        *Values, GetParam(),
        {"timetz",
         "(1, '10:00:00+05', 'a'), (2, '09:00:00+00', 'b'), (3, '07:00:00-03', 'c'), (4, '06:00:00+01', 'd'), "
         "(5, '05:00:00+00', 'e'), (6, NULL, 'f'), (7, '23:30:00-05:30', 'g'), (8, '00:00:00.5+00', 'h')",
         "fhadebcg",
         "gcbedahf",
         {{"V > '08:30:00+00'", "bcg"},
          {"V >= '10:00:00+05' AND V < '10:00:00+00'", "abde"},
          {"V = '09:00:00+00'", "b"},
          {"V = '07:00:00.000-03:00'", "c"},
          {"V = '10:00:00+00'", ""}},
         "09:00:00.000+00",
         "b",
         "hadebcg"});
}

// Dates and time stamps the calendar of a TDateTime lacks (infinities,
// dates before Christ) read as null rather than as another date, and an
// edit of another column leaves them as stored.
TEST_P(PgExactValues, InfiniteAndBeforeChristDatesReadAsNullAndStayAsStored) {
    const struct {
        const char* Type;
        const char* Literal;
    } cases[] = {
        {"date", "'infinity'"},
        {"date", "'-infinity'"},
        {"date", "'0044-03-15 BC'"},
        {"timestamp", "'infinity'"},
        {"timestamp", "'-infinity'"},
        {"timestamp", "'0044-03-15 12:00:00 BC'"},
        {"timestamp(0)", "'0044-03-15 12:00:00 BC'"},
        {"timestamptz", "'infinity'"},
        {"timestamptz", "'0044-03-15 12:00:00+00 BC'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Literal);
        const std::string table = Values->NewTable(std::string("ID integer PRIMARY KEY, V ") + c.Type + ", N varchar(10)");
        Values->Run("INSERT INTO " + table + " VALUES (1, " + c.Literal + ", 'a'), (2, '2000-01-01', 'z')");
        const std::string stored = Values->Plain("SELECT V FROM " + table + " WHERE ID = 1");
        // The driver's own rows (forward only, no cache) answer IsNull as
        // their getters.
        IDsStatementPtr forward = Connection->GetDbcConnection()->CreateStatement();
        forward->SetResultSetType(rtForwardOnly);
        IDsResultSetPtr rows = forward->ExecuteQuery("SELECT V FROM " + table + " ORDER BY ID");
        ASSERT_TRUE(rows->Next());
        EXPECT_TRUE(rows->IsNull(1));
        rows->GetTimestamp(1);
        EXPECT_TRUE(rows->WasNull());
        ASSERT_TRUE(rows->Next());
        EXPECT_FALSE(rows->IsNull(1));
        rows->Close();
        for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll}) {
            TDsQuery query(nullptr);
            Values->Prepare(query, GetParam(), "SELECT ID, V, N FROM " + table + " ORDER BY ID");
            query.SetUpdateMode(update);
            query.Open();
            EXPECT_TRUE(query.FieldByName("V")->IsNull()) << query.FieldByName("V")->GetAsString();
            query.Edit();
            query.FieldByName("N")->SetAsString(update == umUpdateAll ? "all" : "changed");
            EXPECT_NO_THROW(query.Post());
            query.Close();
            EXPECT_EQ(Values->Plain("SELECT V FROM " + table + " WHERE ID = 1"), stored);
            EXPECT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE ID = 1"),
                      update == umUpdateAll ? "all" : "changed");
            EXPECT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE ID = 2"), "z");
        }
        // Cleared by the user, it is written (the post used to succeed and
        // leave it as stored); the other row is not reached.
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT ID, V, N FROM " + table + " ORDER BY ID");
        query.Open();
        query.Edit();
        query.FieldByName("V")->Clear();
        EXPECT_NO_THROW(query.Post());
        query.Close();
        EXPECT_EQ(Values->Plain("SELECT COALESCE(CAST(V AS text), '-') FROM " + table + " WHERE ID = 1"), "-");
        EXPECT_EQ(Values->Plain("SELECT CAST(V AS date) || N FROM " + table + " WHERE ID = 2"), "2000-01-01z");
    }
}

// A key the calendar of a TDateTime lacks reads as null, which no key
// holds: with the key alone in the WHERE clause an edit or a deletion of its
// row is refused with a message naming the key, and every row stays as
// stored; with every column the row is found by the others.
TEST_P(PgExactValues, AKeyDateTheCalendarLacksIsRefusedByName) {
    for (const char* literal : {"'infinity'", "'-infinity'", "'0044-03-15 BC'"}) {
        SCOPED_TRACE(literal);
        const std::string table = Values->NewTable("K date PRIMARY KEY, N varchar(10)");
        Values->Run("INSERT INTO " + table + " VALUES (" + literal + ", 'a'), ('2000-01-01', 'z')");
        const auto stored = [&] {
            return Values->Plain("SELECT string_agg(K || N, ',' ORDER BY K) FROM " + table);
        };
        const std::string before = stored();
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT K, N FROM " + table + " WHERE N = 'a'");
        query.Open();
        ASSERT_TRUE(query.FieldByName("K")->IsNull());
        query.Edit();
        query.FieldByName("N")->SetAsString("b");
        if (GetParam() == wmWhereAll) {
            EXPECT_NO_THROW(query.Post());
            EXPECT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE K = " + literal), "b");
            EXPECT_EQ(Values->Plain("SELECT COUNT(*) FROM " + table), "2");
            continue;
        }
        EXPECT_EQ(ErrorOf([&] { query.Post(); }), Format(SKeyDateNotShown, "k"));
        query.Cancel();
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(ErrorOf([&] { query.Delete(); }), Format(SKeyDateNotShown, "k"));
        EXPECT_EQ(stored(), before);
        query.Close();
    }
}

// With large objects in oid columns a bytea column is described as bytes of
// a fixed room; a longer value (also one beyond what a row keeps inline)
// reads whole, and an edit of another column, also one writing every
// column, leaves it as stored. A value longer than any read is stored whole
// or refused, never cut.
TEST_P(PgExactValues, LongBytesBesideLargeObjectsReadWholeAndStayAsStored) {
    TDsConnection connection(nullptr);
    PointAtPgTestServer(connection);
    connection.GetProperties()->Add("oidasblob=true");
    connection.Connect();
    ExactValues values(connection, GetParam() == wmWhereAll ? "qv_lbytes_all" : "qv_lbytes_key");
    for (const size_t length : {257, 5000, 40000}) {
        std::string bytes;
        for (size_t i = 0; i < length; ++i) bytes += static_cast<char>((i * 7 + length) % 256);
        const std::string table = values.NewTable("ID integer PRIMARY KEY, B bytea, N varchar(10)");
        values.Run("INSERT INTO " + table + " VALUES (1, decode('" + BytesToHex(bytes) +
                   "', 'hex'), 'a'), (2, '\\x00ff', 'z')");
        for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll}) {
            SCOPED_TRACE(std::to_string(length) + (update == umUpdateAll ? " writing all" : ""));
            TDsQuery query(nullptr);
            values.Prepare(query, GetParam(), "SELECT ID, B, N FROM " + table + " ORDER BY ID");
            query.SetUpdateMode(update);
            query.Open();
            EXPECT_EQ(query.FieldByName("B")->GetAsString().size(), length);
            EXPECT_TRUE(query.FieldByName("B")->GetAsString() == bytes);
            query.Edit();
            query.FieldByName("N")->SetAsString(update == umUpdateAll ? "all" : "changed");
            EXPECT_NO_THROW(query.Post());
            query.Close();
            EXPECT_EQ(values.Plain("SELECT length(B) FROM " + table + " WHERE ID = 1"), std::to_string(length));
            EXPECT_EQ(values.Plain("SELECT B = decode('" + BytesToHex(bytes) + "', 'hex') FROM " + table +
                                   " WHERE ID = 1"),
                      "t");
            EXPECT_EQ(values.Plain("SELECT N FROM " + table + " WHERE ID = 1"),
                      update == umUpdateAll ? "all" : "changed");
            EXPECT_EQ(values.Plain("SELECT encode(B, 'hex') || N FROM " + table + " WHERE ID = 2"), "00ffz");
        }
        // The field holds the longest value read; a longer one is refused,
        // not cut.
        TDsQuery query(nullptr);
        values.Prepare(query, GetParam(), "SELECT ID, B, N FROM " + table + " ORDER BY ID");
        query.Open();
        query.Last();
        query.Edit();
        TField* field = query.FieldByName("B");
        const std::string longer = bytes + "more";
        if (ErrorOf([&] { field->SetAsString(longer); }) == "no error") {
            query.Post();
            EXPECT_EQ(values.Plain("SELECT length(B) FROM " + table + " WHERE ID = 2"), std::to_string(longer.size()));
        } else {
            EXPECT_EQ(field->GetAsString(), std::string("\x00\xff", 2));
            query.Cancel();
            EXPECT_EQ(values.Plain("SELECT encode(B, 'hex') FROM " + table + " WHERE ID = 2"), "00ff");
        }
    }
}

// The server ends the session while cached updates are applied in a
// transaction, at the second of three rows: the apply fails, nothing of the
// batch is stored, the changes stay pending and shown, and after a
// reconnect the rows read as the server holds them. Run in a child: a lost
// session must not hang.
TEST(PgServerGone, ASessionEndedMidApplyStoresNothingAndSaysSo) {
    const int code = childprocess::Run(
        [] {
            DsRegisterDrivers();
            TDsConnection connection(nullptr);
            PointAtPgTestServer(connection);
            connection.SetTransactIsolationLevel(tiReadCommitted);
            connection.Connect();
            ExactValues values(connection, "qv_gone");
            const std::string table = values.NewTable("id integer PRIMARY KEY, n varchar(20)");
            values.Run("INSERT INTO " + table + " VALUES (1, 'a'), (2, 'b'), (3, 'c')");
            values.Run("CREATE OR REPLACE FUNCTION " + table + "_end() RETURNS trigger AS $$ BEGIN "
                       "IF NEW.n = 'end' THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF; "
                       "RETURN NEW; END $$ LANGUAGE plpgsql");
            values.Run("CREATE TRIGGER " + table + "_end BEFORE UPDATE ON " + table +
                       " FOR EACH ROW EXECUTE PROCEDURE " + table + "_end()");
            const auto stored = [&] {
                TDsConnection observer(nullptr);
                PointAtPgTestServer(observer);
                observer.Connect();
                return ExactValues(observer).Plain("SELECT string_agg(n, ',' ORDER BY id) FROM " + table);
            };
            TDsQuery query(nullptr);
            values.Prepare(query, wmWhereKeyOnly, "SELECT id, n FROM " + table + " ORDER BY id");
            query.SetCachedUpdates(true);
            query.Open();
            for (const char* n : {"one", "end", "three"}) {
                query.Edit();
                query.FieldByName("n")->SetAsString(n);
                query.Post();
                query.Next();
            }
            int failed = 0;
            bool raised = false;
            try {
                query.SetCachedUpdates(false);
            } catch (const std::exception&) {
                raised = true;
            }
            if (!raised) failed |= 1;
            if (!query.GetCachedUpdates()) failed |= 2;
            if (stored() != "a,b,c") failed |= 4;
            query.First();
            std::string shown;
            for (; !query.GetEof(); query.Next()) shown += query.FieldByName("n")->GetAsString() + ",";
            if (shown != "one,end,three,") failed |= 8;
            try {
                connection.Disconnect();
            } catch (const std::exception&) {
            }
            connection.Connect();
            query.SetCachedUpdates(false);
            query.Open();
            shown.clear();
            for (; !query.GetEof(); query.Next()) shown += query.FieldByName("n")->GetAsString() + ",";
            if (shown != "a,b,c,") failed |= 16;
            return failed;
        },
        60);
    // 1: no error; 2: the changes left the cache; 4: part of the batch was
    // stored; 8: the rows no longer show the changes; 16: not read anew.
    EXPECT_EQ(code, 0);
}

// The names of a table's rows in the order of their ids, as another session
// reads them.
std::string StoredNames(const std::string& Table) {
    TDsConnection observer(nullptr);
    PointAtPgTestServer(observer);
    observer.Connect();
    return ExactValues(observer).Plain("SELECT string_agg(n, ',' ORDER BY id) FROM " + Table);
}

// The session ends between an Edit and its Post, with and without a
// transaction level: the Post fails, the row stays as stored, and after a
// reconnect the same edit is stored once.
TEST(PgServerGone, ASessionEndedBeforeAPostFailsItAndKeepsTheRow) {
    for (const TDsTransactIsolationLevel level : {tiNone, tiReadCommitted}) {
        SCOPED_TRACE(level == tiNone ? "no level" : "read committed");
        const int code = childprocess::Run(
            [level] {
                DsRegisterDrivers();
                TDsConnection connection(nullptr);
                PointAtPgTestServer(connection);
                connection.SetTransactIsolationLevel(level);
                connection.Connect();
                ExactValues values(connection, "qv_gone_post");
                const std::string table = values.NewTable("id integer PRIMARY KEY, n varchar(20)");
                values.Run("INSERT INTO " + table + " VALUES (1, 'a'), (2, 'b')");
                TDsQuery query(nullptr);
                values.Prepare(query, wmWhereKeyOnly, "SELECT id, n FROM " + table + " ORDER BY id");
                query.Open();
                query.Edit();
                query.FieldByName("n")->SetAsString("lost");
                EndSession(connection);
                int failed = 0;
                if (ErrorOf([&] { query.Post(); }) == "no error") failed |= 1;
                if (StoredNames(table) != "a,b") failed |= 2;
                query.Cancel();
                ErrorOf([&] { connection.Disconnect(); });
                connection.Connect();
                query.Open();
                query.Edit();
                query.FieldByName("n")->SetAsString("after");
                query.Post();
                if (StoredNames(table) != "after,b") failed |= 4;
                return failed;
            },
            60);
        // 1: no error; 2: the row changed; 4: not stored after a reconnect.
        EXPECT_EQ(code, 0);
    }
}

// The session ends before the Commit of a transaction of two posts: the
// Commit fails, neither post is stored, and the connection works again
// after a reconnect.
TEST(PgServerGone, ASessionEndedBeforeCommitStoresNeitherPost) {
    const int code = childprocess::Run(
        [] {
            DsRegisterDrivers();
            TDsConnection connection(nullptr);
            PointAtPgTestServer(connection);
            connection.SetTransactIsolationLevel(tiReadCommitted);
            connection.Connect();
            ExactValues values(connection, "qv_gone_commit");
            const std::string table = values.NewTable("id integer PRIMARY KEY, n varchar(20)");
            values.Run("INSERT INTO " + table + " VALUES (1, 'a'), (2, 'b')");
            TDsQuery query(nullptr);
            values.Prepare(query, wmWhereKeyOnly, "SELECT id, n FROM " + table + " ORDER BY id");
            query.Open();
            connection.StartTransaction();
            for (const char* n : {"one", "two"}) {
                query.Edit();
                query.FieldByName("n")->SetAsString(n);
                query.Post();
                query.Next();
            }
            EndSession(connection);
            int failed = 0;
            if (ErrorOf([&] { connection.Commit(); }) == "no error") failed |= 1;
            if (StoredNames(table) != "a,b") failed |= 2;
            ErrorOf([&] { connection.Disconnect(); });
            connection.Connect();
            query.Open();
            query.Edit();
            query.FieldByName("n")->SetAsString("after");
            query.Post();
            if (StoredNames(table) != "after,b") failed |= 4;
            return failed;
        },
        60);
    // 1: no error; 2: a post was stored; 4: not stored after a reconnect.
    EXPECT_EQ(code, 0);
}

// Without a transaction level every statement is stored as it runs, also
// while cached updates are applied: when the server refuses the second of
// three new rows, the apply fails, and once that row is put right a second
// apply stores the rest; no row is stored twice.
TEST(PgCachedUpdates, AnApplyWithoutALevelStoresEachRowOnce) {
    DsRegisterDrivers();
    TDsConnection connection(nullptr);
    PointAtPgTestServer(connection);
    connection.Connect();
    ASSERT_EQ(connection.GetTransactIsolationLevel(), tiNone);
    ExactValues values(connection, "qv_apply_once");
    const std::string table = values.NewTable("id integer, n varchar(20) CHECK (n <> 'bad')");
    TDsQuery query(nullptr);
    values.Prepare(query, wmWhereKeyOnly, "SELECT id, n FROM " + table + " ORDER BY id");
    query.SetCachedUpdates(true);
    query.Open();
    int id = 0;
    for (const char* n : {"one", "bad", "three"}) {
        query.Append();
        query.FieldByName("id")->SetAsInteger(++id);
        query.FieldByName("n")->SetAsString(n);
        query.Post();
    }
    EXPECT_NE(ErrorOf([&] { query.SetCachedUpdates(false); }), "no error");
    EXPECT_TRUE(query.GetCachedUpdates());
    ASSERT_TRUE(query.Locate("n", Variant("bad"), TLocateOptions{}));
    query.Edit();
    query.FieldByName("n")->SetAsString("two");
    query.Post();
    EXPECT_EQ(ErrorOf([&] { query.SetCachedUpdates(false); }), "no error");
    EXPECT_EQ(values.Plain("SELECT string_agg(n, ',' ORDER BY id) FROM " + table), "one,two,three");
}

// Every byte value, in a bytea literal.
std::string EveryByte() {
    std::string literal = "'\\x";
    for (int b = 0; b < 256; ++b) literal += Format("%.2x", b);
    return literal + "'";
}

// A numeric of hundreds of digits, and its neighbour in the last of them.
const std::string Nines300 = std::string(200, '9') + "." + std::string(100, '9');
const std::string Nines300Less = std::string(200, '9') + "." + std::string(99, '9') + "8";
const std::string Tiny = "0." + std::string(499, '0') + "1";
const std::string TinyMore = "0." + std::string(499, '0') + "2";

// Rows told apart by numerics of more digits than the decimal kind has
// alone are found by them, as their key and in a table of no key; such a
// numeric copied through a field's Value, set as a parameter or searched
// for by its Value (beside a calculated key too) keeps every digit.
TEST_P(PgExactValues, NumericsOfHundredsOfDigitsTravelWhole) {
    const std::string upper40 = "1234567890123456789012345678901234567890.5";
    const std::string lower40 = "1234567890123456789012345678901234567890.4999999999";
    const std::string lowest = "-" + Nines300;
    const std::string nextLowest = "-" + Nines300Less;
    const std::vector<TNeighbourCase> neighbours = {
        {"numeric", Nines300Less.c_str(), Nines300.c_str()},
        {"numeric", lowest.c_str(), nextLowest.c_str()},
        {"numeric(1000,500)", Tiny.c_str(), TinyMore.c_str()},
        {"numeric(60,20)", lower40.c_str(), upper40.c_str()},
    };
    Values->CheckNeighbours(neighbours, GetParam());
    std::vector<TKeyPairCase> keys;
    for (const TNeighbourCase& c : neighbours) keys.push_back({c.Type, c.Lower, c.Upper});
    Values->CheckFoundByKey(keys, GetParam());
    Values->CheckLocatedByValue(keys, GetParam());
    Values->CheckFoundBesideCalculated(keys, GetParam());
    Values->CheckCopiedThroughValue({
        {"numeric", Nines300.c_str(), Nines300.c_str(), varDouble},
        {"numeric(1000,500)", ("-" + TinyMore).c_str(), ("-" + TinyMore).c_str(), varDouble},
        {"numeric(60,20)", upper40.c_str(), (upper40 + std::string(19, '0')).c_str(), varDouble},
    }, GetParam());
}

// Values at the edges of their types copied from row to row by a post and
// by cached updates: numerics of every digit, in columns of up to a
// thousand digits and of none declared, integers at both ends, the first and last days of
// the calendar and a 29 February, intervals of many days and below zero,
// texts of characters beyond three bytes, and every byte.
TEST_P(PgExactValues, ValuesAtTheEdgesOfTheirTypesAreCopiedWhole) {
    const std::string bytes = EveryByte();
    Values->CheckCopied({
        {"numeric", "-99999999999999999999999999999999999999", "0.0000000000000000000000000000000000001"},
        {"numeric(1000,500)", "-9999999999999999999.9999999999999999999", "99999999999999999999999999999999999999"},
        {"numeric(1000,500)", ("-" + Nines300).c_str(), Tiny.c_str()},
        {"numeric", Nines300Less.c_str(), ("-" + TinyMore).c_str()},
        {"bigint", "-9223372036854775808", "9223372036854775807"},
        {"date", "'0001-01-01'", "'9999-12-31'"},
        {"date", "'2024-02-29'", "'1900-02-28'"},
        {"timestamp", "'0001-01-01 00:00:00'", "'9999-12-31 23:59:59.999'"},
        {"timestamp", "'2000-02-29 23:59:59'", "'1600-02-29 00:00:00'"},
        {"interval", "'-838:59:59'", "'838:59:59.5'"},
        {"varchar(4)", "'😀é'", "'😀😀😀😀'"},
        {"text", "'a'", "repeat('😀', 100000)"},
        {"bytea", "'\\x00'", bytes.c_str()},
    }, GetParam());
}

// Values at the edges of their types, next to each other: times and time
// stamps of microseconds, single and double floats of every digit they
// hold, and an empty text beside a null.
TEST_P(PgExactValues, NeighboursAtTheEdgesOfTheirTypesAreToldApart) {
    Values->CheckNeighbours({
        {"time", "'12:00:00.000001'", "'12:00:00.000002'", true},
        {"timestamptz", "'2020-01-01 12:00:00.000001+00'", "'2020-01-01 12:00:00.000002+00'", true},
        {"timestamp", "'2020-01-01 12:00:00.5'", "'2020-01-01 12:00:00.500001'", true},
        {"real", "CAST(0.1 AS real)", "CAST(0.2 AS real)"},
        {"real", "CAST(0.1 AS real)", "CAST(0.100000009 AS real)"},
        {"real", "CAST(3.4028235e38 AS real)", "'Infinity'"},
        {"float8", "0.3", "0.30000000000000004"},
        {"float8", "1.7976931348623155e308", "1.7976931348623157e308"},
        {"varchar(10)", "NULL", "''"},
        {"char(3)", "NULL", "''"},
        {"varchar(10)", "''", "' '"},
    }, GetParam());
}

// A citext compares without case, and the dataset reads it as a value of
// no type it compares: in a table of no key an edit of one of two rows told
// apart by it alone reached the other's row too, and is refused. A char(n)
// compares without its trailing blanks, which it holds for every value.
TEST_P(PgExactValues, ATextTheServerTakesForAnothersReachesItsOwnRowAlone) {
    Values->Run("CREATE EXTENSION IF NOT EXISTS citext");
    Values->CheckLooseTexts({
        {"citext", "'a'", "'A'", true},
        {"citext", "'a'", "'b'", true},
        {"varchar(10)", "'a'", "'a '"},
        {"char(5)", "'a'", "'A'"},
        {"text", "'a'", "'b'"},
        {"bytea", "'a'", "'A'", true},
    }, GetParam());
}

// A new row takes the next value of its column's sequence, beyond 2^53, of
// a serial column or an identity column (generated by default, or always,
// where the server alone makes it), and is found by it for an edit and a
// deletion; also with the dataset's defaults off, where the insert wrote
// NULL into a serial or identity generated by default and the server
// refused the row.
TEST_P(PgExactValues, ANewRowTakesItsGeneratedKey) {
    const std::pair<const char*, const char*> cases[] = {
        {"bigserial", "9007199254740993"},
        {"bigserial", "9223372036854775806"},
        {"serial", "2147483646"},
        {"bigint GENERATED BY DEFAULT AS IDENTITY", "9007199254740993"},
        {"integer GENERATED BY DEFAULT AS IDENTITY", "2147483647"},
        {"bigint GENERATED ALWAYS AS IDENTITY", "9007199254740993"},
        {"integer GENERATED ALWAYS AS IDENTITY", "2147483647"},
    };
    for (const bool defaults : {true, false})
    for (const auto& [type, next] : cases) {
        SCOPED_TRACE(std::string(type) + " " + next + (defaults ? "" : ", defaults off"));
        const std::string table = Values->NewTable(std::string("ID ") + type + " PRIMARY KEY, N varchar(10)");
        Values->Run("SELECT setval(pg_get_serial_sequence('" + table + "', 'id'), " + next + ", false)");
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT ID, N FROM " + table);
        TDsDatasetOptions options = query.GetOptions();
        if (!defaults) query.SetOptions(options.Exclude(doCalcDefaults));
        query.Open();
        query.Append();
        query.FieldByName("N")->SetAsString("new");
        query.Post();
        EXPECT_EQ(query.FieldByName("ID")->GetAsString(), next);
        query.Edit();
        query.FieldByName("N")->SetAsString("edited");
        query.Post();
        EXPECT_EQ(Values->Plain("SELECT ID || ' ' || N FROM " + table), std::string(next) + " edited");
        query.Delete();
        EXPECT_EQ(Values->Plain("SELECT COUNT(*) FROM " + table), "0");
    }
}

// Columns the server makes, an identity generated always and a generated
// column: a new row is stored without them and shows the values the server
// made, also a row of no other column; an edit shows the generated column
// made anew, so that the next edit finds the row by every column too. A
// value given to either is refused with a message naming it, and nothing
// changes.
TEST_P(PgExactValues, ColumnsTheServerMakesAreReadBackAndNeverWritten) {
    const std::string table = Values->NewTable(
        "ID bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, N varchar(10), "
        "L integer GENERATED ALWAYS AS (length(N)) STORED");
    Values->Run("SELECT setval(pg_get_serial_sequence('" + table + "', 'id'), 9007199254740993, false)");
    const auto stored = [&] {
        return Values->Plain("SELECT string_agg(ID || ' ' || COALESCE(N, '-') || ' ' || COALESCE(L, 0), ',' "
                             "ORDER BY ID) FROM " + table);
    };
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, N, L FROM " + table + " ORDER BY ID");
    query.Open();
    query.Append();
    query.FieldByName("N")->SetAsString("new");
    query.Post();
    EXPECT_EQ(query.FieldByName("ID")->GetAsString(), "9007199254740993");
    EXPECT_EQ(query.FieldByName("L")->GetAsInteger(), 3);
    for (const char* n : {"edited", "again"}) {
        query.Edit();
        query.FieldByName("N")->SetAsString(n);
        query.Post();
        EXPECT_EQ(query.FieldByName("L")->GetAsInteger(), static_cast<int>(std::string(n).size()));
    }
    EXPECT_EQ(stored(), "9007199254740993 again 5");
    // Its field is read only; a field made writable by the program has its
    // value refused when posted.
    for (const char* column : {"id", "l"}) {
        for (const bool unlocked : {false, true}) {
            SCOPED_TRACE(std::string(column) + (unlocked ? " unlocked" : ""));
            TField* field = query.FieldByName(column);
            EXPECT_TRUE(field->GetReadOnly());
            field->SetReadOnly(!unlocked);
            const auto given = [&] {
                field->SetAsString("7");
                query.Post();
            };
            const std::string refusal = unlocked ? Format(SValueServerMade, column) : "";
            query.Edit();
            const std::string edited = ErrorOf(given);
            query.Cancel();
            query.Append();
            query.FieldByName("n")->SetAsString("given");
            const std::string added = ErrorOf(given);
            query.Cancel();
            for (const std::string& error : {edited, added}) {
                if (unlocked)
                    EXPECT_EQ(error, refusal);
                else
                    EXPECT_NE(error, "no error");
            }
            field->SetReadOnly(true);
            EXPECT_EQ(stored(), "9007199254740993 again 5");
        }
    }
    query.Delete();
    EXPECT_EQ(Values->Plain("SELECT COUNT(*) FROM " + table), "0");

    // A row of nothing but what the server makes.
    TDsQuery keys(nullptr);
    Values->Prepare(keys, GetParam(), "SELECT ID, L FROM " + table);
    keys.Open();
    keys.Append();
    keys.Post();
    EXPECT_EQ(keys.FieldByName("ID")->GetAsString(), "9007199254740994");
    EXPECT_EQ(stored(), "9007199254740994 - 0");
    keys.Delete();
    EXPECT_EQ(Values->Plain("SELECT COUNT(*) FROM " + table), "0");
}

// New rows of a key the server makes, posted together as cached updates,
// each show their own key once stored, without and with a transaction
// level (where each is committed as it is stored), as another session
// reads them; the next edit finds its row.
TEST(PgCachedUpdates, NewRowsShowTheKeysTheServerMade) {
    for (const TDsTransactIsolationLevel level : {tiNone, tiReadCommitted}) {
        SCOPED_TRACE(level == tiNone ? "no level" : "read committed");
        DsRegisterDrivers();
        TDsConnection connection(nullptr);
        PointAtPgTestServer(connection);
        connection.Connect();
        ExactValues values(connection, "qv_made_cached");
        const std::string table =
            values.NewTable("id integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY, n varchar(20)");
        connection.SetTransactIsolationLevel(level);
        TDsQuery query(nullptr);
        values.Prepare(query, wmWhereKeyOnly, "SELECT id, n FROM " + table + " ORDER BY id");
        query.SetCachedUpdates(true);
        query.Open();
        for (const char* n : {"a", "b"}) {
            query.Append();
            query.FieldByName("n")->SetAsString(n);
            query.Post();
        }
        query.SetCachedUpdates(false);
        std::string shown;
        for (query.First(); !query.GetEof(); query.Next())
            shown += query.FieldByName("id")->GetAsString() + query.FieldByName("n")->GetAsString() + ",";
        EXPECT_EQ(shown, "1a,2b,");
        EXPECT_EQ(StoredNames(table), "a,b");
        query.Last();
        query.Edit();
        query.FieldByName("n")->SetAsString("edited");
        query.Post();
        EXPECT_EQ(StoredNames(table), "a,edited");
        query.Close();
        connection.SetTransactIsolationLevel(tiNone);
    }
}

// In the hour repeated when clocks go back, two instants show alike in the
// session's local time. An edit or deletion of one of two rows told apart
// by such a time alone, as their key or in a table of no key, is refused
// and neither row changes; once the row is alone in its hour it is found
// by its local time and changed alone.
TEST_P(PgExactValues, ATimeOfTheRepeatedHourReachesItsOwnRowOrIsRefused) {
    Values->Run("SET TIME ZONE 'Europe/Lisbon'");
    const char* const early = "'2020-10-25 01:30:00+01'";
    const char* const late = "'2020-10-25 01:30:00+00'";
    for (const char* type : {"timestamptz", "timestamptz(0)", "timestamptz(3)"}) {
        for (const bool keyed : {true, false}) {
            for (const bool deleting : {false, true}) {
                for (const char* shown : {early, late}) {
                    SCOPED_TRACE(std::string(type) + (keyed ? " key, " : " no key, ") +
                                 (deleting ? "deletion of " : "edit of ") + shown);
                    const std::string table =
                        Values->NewTable(std::string("K ") + type + (keyed ? " PRIMARY KEY" : "") + ", N varchar(10)");
                    Values->Run("INSERT INTO " + table + " VALUES (" + early + ", 'same'), (" + late + ", 'same')");
                    const auto stored = [&] {
                        return Values->Plain("SELECT string_agg(to_char(K AT TIME ZONE 'UTC', 'HH24:MI') || ' ' || N, "
                                             "',' ORDER BY K) FROM " + table);
                    };
                    const auto act = [&](TDsQuery& Query) {
                        if (deleting) return Query.Delete();
                        Query.Edit();
                        Query.FieldByName("N")->SetAsString("edited");
                        Query.Post();
                    };
                    const bool earlyShown = shown == early;
                    {
                        TDsQuery query(nullptr);
                        Values->Prepare(query, GetParam(), "SELECT K, N FROM " + table + " ORDER BY K");
                        query.Open();
                        if (!earlyShown) query.Last();
                        const std::string error = ErrorOf([&] { act(query); });
                        EXPECT_EQ(error.rfind("The row cannot be found", 0), 0u) << error;
                        query.Cancel();
                        EXPECT_EQ(stored(), "00:30 same,01:30 same");
                    }
                    // The other row gone, the shown one is found alone.
                    Values->Run("DELETE FROM " + table + " WHERE K = " + (earlyShown ? late : early));
                    TDsQuery query(nullptr);
                    Values->Prepare(query, GetParam(), "SELECT K, N FROM " + table + " ORDER BY K");
                    query.Open();
                    Values->Run("INSERT INTO " + table + " VALUES ('2020-10-25 03:30:00+00', 'other')");
                    act(query);
                    const std::string time = earlyShown ? "00:30" : "01:30";
                    EXPECT_EQ(stored(), (deleting ? "" : time + " edited,") + "03:30 other");
                }
            }
        }
    }
}

// A post writing every column leaves a time of the repeated hour as stored,
// where writing it as the local time read would move it to the other
// instant.
TEST_P(PgExactValues, ATimeOfTheRepeatedHourStaysItsInstantWhenEveryColumnIsWritten) {
    Values->Run("SET TIME ZONE 'Europe/Lisbon'");
    for (const char* type : {"timestamptz", "timestamptz(0)", "timestamptz(3)"}) {
        SCOPED_TRACE(type);
        const std::string table = Values->NewTable(std::string("ID integer PRIMARY KEY, T ") + type + ", N varchar(10)");
        Values->Run("INSERT INTO " + table + " VALUES (1, '2020-10-25 01:30:00+01', 'a'), "
                    "(2, '2020-10-25 01:30:00+00', 'b')");
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT ID, T, N FROM " + table + " ORDER BY ID");
        query.SetUpdateMode(umUpdateAll);
        query.Open();
        for (; !query.GetEof(); query.Next()) {
            query.Edit();
            query.FieldByName("N")->SetAsString(query.FieldByName("N")->GetAsString() + "2");
            query.Post();
        }
        EXPECT_EQ(Values->Plain("SELECT string_agg(to_char(T AT TIME ZONE 'UTC', 'HH24:MI') || ' ' || N, ',' "
                                "ORDER BY ID) FROM " + table),
                  "00:30 a2,01:30 b2");
    }
}

// A column of a domain is a field of the domain's base type, with the
// length, digits and places the domain declares, where it was a read-only
// text of 255 characters (a domain over timestamptz, numeric(p,s),
// varchar(n), bytea, bool); a domain made after the connection read its
// types, and a domain over a domain, are seen through as well. A value
// given to the field is stored as given, and an edit of another column
// leaves it as it was.
TEST_P(PgExactValues, AColumnOfADomainIsAFieldOfItsBaseType) {
    const struct {
        const char* Base;
        const char* Literal;
        std::string Given;
        const char* Stored;
    } cases[] = {
        {"timestamptz", "'2020-02-29 23:59:58.5+00'", "01/03/2021 10:20:30", ""},
        {"numeric(20,4)", "1234567890123456.7891", "-9999999999999999,9999", "-9999999999999999.9999"},
        {"varchar(8)", "'ab😀 '", "Zoë 😀", "Zoë 😀"},
        {"bytea", "'\\x00ff00'", std::string("a\0b", 3), "\\x610062"},
        {"bool", "true", "False", "f"},
    };
    // Every domain of the test is made after the connection read its types.
    Values->Plain("SELECT 1::int4");
    const std::string domain = Values->NewTable("ID integer") + "_d";
    int caseNo = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Base);
        const std::string name = domain + std::to_string(++caseNo);
        for (const std::string& drop : {name + "_over", name}) {
            try {
                Values->Run("DROP DOMAIN " + drop + " CASCADE");
            } catch (const std::exception&) {
                // Not there.
            }
        }
        Values->Run("CREATE DOMAIN " + name + " AS " + c.Base);
        Values->Run("CREATE DOMAIN " + name + "_over AS " + name);
        const std::string table =
            Values->NewTable("ID integer PRIMARY KEY, B " + std::string(c.Base) + ", D " + name + ", O " + name +
                             "_over, N varchar(10)");
        Values->Run("INSERT INTO " + table + " VALUES (1, " + c.Literal + ", " + c.Literal + ", " + c.Literal +
                    ", 'a')");
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT ID, B, D, O, N FROM " + table);
        query.Open();
        TField* base = query.FieldByName("B");
        for (const char* column : {"D", "O"}) {
            SCOPED_TRACE(column);
            TField* field = query.FieldByName(column);
            EXPECT_EQ(field->GetDataType(), base->GetDataType());
            EXPECT_EQ(field->GetSize(), base->GetSize());
            EXPECT_EQ(field->GetReadOnly(), base->GetReadOnly());
            EXPECT_FALSE(field->GetReadOnly());
            EXPECT_EQ(field->GetAsString(), base->GetAsString());
        }
        query.Edit();
        query.FieldByName("N")->SetAsString("b");
        EXPECT_NO_THROW(query.Post());
        const std::string stored = Values->Plain("SELECT D FROM " + table + " WHERE ID = 1");
        EXPECT_EQ(Values->Plain("SELECT B FROM " + table + " WHERE ID = 1"), stored);
        EXPECT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE ID = 1"), "b");
        query.Edit();
        query.FieldByName("D")->SetAsString(c.Given);
        EXPECT_NO_THROW(query.Post());
        query.Close();
        if (*c.Stored) {
            EXPECT_EQ(Values->Plain("SELECT D FROM " + table + " WHERE ID = 1"), c.Stored);
        }
        Values->Run("DROP TABLE " + table);
        Values->Run("DROP DOMAIN " + name + " CASCADE");
    }
}

// Keys of types a dataset holds as the server's text (uuid, a time with
// its zone, bit strings): a row is found by such a key for an edit, a
// refresh and a delete; the key itself is given and changed as text, and a
// key the server makes for a new row is the one the row shows.
struct TTextKeyCase {
    const char* Type;
    // Two keys as the server writes them, and a third as typed, with the
    // server's text of it.
    const char* First;
    const char* Second;
    const char* Typed;
    const char* Stored;
};

const TTextKeyCase TextKeyCases[] = {
    {"uuid", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a12",
     "B0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A13", "b0eebc99-9c0b-4ef8-bb6d-6bb9bd380a13"},
    {"timetz", "12:00:00.5+03", "12:00:00.5+02", "13:00+05:30", "13:00:00+05:30"},
    {"bit(4)", "1010", "0101", "1111", "1111"},
    {"varbit", "10", "100", "0", "0"},
};

// Two rows keyed by values of the type: one is edited (its name, then its
// key), refreshed and deleted, the other stays; a new row takes a key
// typed as text; also where the table has no key and the row is found by
// every column.
TEST_P(PgExactValues, ARowIsEditedRefreshedAndDeletedByAKeyHeldAsText) {
    for (const bool primary : {true, false}) {
        for (const TTextKeyCase& c : TextKeyCases) {
            SCOPED_TRACE(std::string(c.Type) + (primary ? " primary key" : " no key"));
            const std::string table = Values->NewTable(std::string("K ") + c.Type +
                                                       (primary ? " PRIMARY KEY" : "") + ", N varchar(10)");
            Values->Run("INSERT INTO " + table + " VALUES ('" + c.First + "', 'a'), ('" + c.Second + "', 'a')");
            const std::string first = std::string(c.First), second = std::string(c.Second);
            TDsQuery query(nullptr);
            Values->Prepare(query, GetParam(), "SELECT K, N FROM " + table);
            query.Open();
            ASSERT_TRUE(query.Locate("K", Variant(first), {}));
            query.Edit();
            query.FieldByName("N")->SetAsString("b");
            EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
            EXPECT_EQ(ErrorOf([&] { query.Refresh(); }), "no error");
            EXPECT_EQ(query.FieldByName("K")->GetAsString(), first);
            query.Edit();
            EXPECT_EQ(ErrorOf([&] { query.FieldByName("K")->SetAsString(c.Typed); }), "no error");
            EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
            EXPECT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE K = '" + c.Stored + "'"), "b");
            // The key as typed finds the row again.
            query.Edit();
            query.FieldByName("N")->SetAsString("c");
            EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
            EXPECT_EQ(ErrorOf([&] { query.Refresh(); }), "no error");
            EXPECT_EQ(query.FieldByName("N")->GetAsString(), "c");
            EXPECT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE K = '" + second + "'"), "a");
            EXPECT_EQ(ErrorOf([&] { query.Delete(); }), "no error");
            EXPECT_EQ(Values->Plain("SELECT COUNT(*) FROM " + table), "1");
            EXPECT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE K = '" + second + "'"), "a");
            query.Append();
            query.FieldByName("K")->SetAsString(c.First);
            query.FieldByName("N")->SetAsString("d");
            EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
            EXPECT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE K = '" + first + "'"), "d");
        }
    }
}

// A key the server makes for a new row (a default of a function of its
// own, other on each call) is the one stored, not another made for the
// row to show: the next edit of the row finds it.
TEST_P(PgExactValues, AKeyTheServerMakesIsTheOneTheNewRowShows) {
    const std::string table = Values->NewTable("K uuid PRIMARY KEY DEFAULT gen_random_uuid(), N varchar(10)");
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT K, N FROM " + table);
    query.Open();
    query.Append();
    query.FieldByName("N")->SetAsString("a");
    ASSERT_EQ(ErrorOf([&] { query.Post(); }), "no error");
    EXPECT_EQ(query.FieldByName("K")->GetAsString(), Values->Plain("SELECT K FROM " + table));
    query.Edit();
    query.FieldByName("N")->SetAsString("b");
    EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
    EXPECT_EQ(Values->Plain("SELECT N FROM " + table), "b");
}

// A moment of 9999-12-31 typed into a time stamp of fewer places than a
// millisecond, which the server rounds up, was stored in the year 10000:
// the post told success and the row read back as 30/12/1899 01:00:01, which
// no later edit found. Such a moment is written as the last of that day the
// column holds; one of the year 10000 or later stored by another program
// reads as null, and an edit of another column leaves it as stored.
TEST_P(PgExactValues, ATimeStampRoundedPastTheYear9999IsKeptInIt) {
    const struct {
        const char* Type;
        const char* Stored;
    } cases[] = {
        {"timestamp(0)", "9999-12-31 23:59:59"},
        {"timestamp(1)", "9999-12-31 23:59:59.9"},
        {"timestamp(2)", "9999-12-31 23:59:59.99"},
        {"timestamp(3)", "9999-12-31 23:59:59.999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        const std::string table = Values->NewTable(std::string("ID integer PRIMARY KEY, V ") + c.Type + ", N varchar(10)");
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT ID, V, N FROM " + table + " ORDER BY ID");
        query.Open();
        query.Append();
        query.FieldByName("ID")->SetAsInteger(1);
        query.FieldByName("V")->SetAsDateTime(EncodeDateTime(9999, 12, 31, 23, 59, 59, 999));
        query.FieldByName("N")->SetAsString("a");
        ASSERT_EQ(ErrorOf([&] { query.Post(); }), "no error");
        EXPECT_EQ(Values->Plain("SELECT V FROM " + table), c.Stored);
        EXPECT_EQ(query.FieldByName("V")->GetAsString(), "31/12/9999 23:59:59");
        query.Edit();
        query.FieldByName("N")->SetAsString("b");
        EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
        query.Close();
        query.Open();
        EXPECT_EQ(query.FieldByName("V")->GetAsString(), "31/12/9999 23:59:59");
        EXPECT_EQ(Values->Plain("SELECT V || ' ' || N FROM " + table), std::string(c.Stored) + " b");
    }
    // Years past 9999 that another program stored.
    const std::string table = Values->NewTable("ID integer PRIMARY KEY, V timestamp, D date, N varchar(10)");
    Values->Run("INSERT INTO " + table + " VALUES (1, '10000-01-01 00:00:00', '10000-01-01', 'a'), "
                "(2, '123456-07-08 09:10:11', '123456-07-08', 'a')");
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, V, D, N FROM " + table + " ORDER BY ID");
    query.Open();
    for (; !query.GetEof(); query.Next()) {
        EXPECT_TRUE(query.FieldByName("V")->IsNull());
        EXPECT_TRUE(query.FieldByName("D")->IsNull());
        query.Edit();
        query.FieldByName("N")->SetAsString("b");
        EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
    }
    query.Close();
    EXPECT_EQ(Values->Plain("SELECT string_agg(V || ' ' || D || ' ' || N, ',' ORDER BY ID) FROM " + table),
              "10000-01-01 00:00:00 10000-01-01 b,123456-07-08 09:10:11 123456-07-08 b");
}

INSTANTIATE_TEST_SUITE_P(WhereModes, PgExactValues,
                         ::testing::Values(wmWhereKeyOnly, wmWhereAll),
                         WhereModeName);

}  // namespace
