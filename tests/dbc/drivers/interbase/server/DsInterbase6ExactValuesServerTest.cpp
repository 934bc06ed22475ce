// Exact decimals through datasets, readers and parameters on the server.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "components/DsSequence.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/drivers/interbase/FirebirdExactValues.h"
#include "dbc/drivers/interbase/FirebirdTestSupport.h"
#include "rtl/DateUtils.h"
#include "support/ErrorText.h"

namespace {

class FirebirdServerExact : public ::testing::Test {
protected:
    void SetUp() override {
        PrepareFirebirdEnvironment();
        DsRegisterDrivers();
        const auto& server = FbTestServer();
        Connection = std::make_unique<TDsConnection>(nullptr);
        Connection->SetProtocol("firebird-2.0");
        Connection->SetHostName(server.Host);
        Connection->SetPort(server.Port);
        Connection->SetDatabase(server.Database);
        Connection->SetUser(server.User);
        Connection->SetPassword(server.Password);
        Connection->Connect();
    }
    void TearDown() override { Connection->Disconnect(); }
    std::unique_ptr<TDsConnection> Connection;
};

TEST_F(FirebirdServerExact, ADatasetPostsDecimalsExactly) {
    fbexact::CheckDataset(*Connection, "QV_EXACT");
}

TEST_F(FirebirdServerExact, ReadersAndParametersKeepEveryDigit) {
    fbexact::CheckReadersAndParameters(*Connection, "QV_EXACT_READ");
}

TEST_F(FirebirdServerExact, MomentsBeforeTheOriginSortAndFilterInTimeOrder) {
    ExactValues(*Connection, "QV_MOMENTS").CheckMomentsInTimeOrder("TIMESTAMP");
}

TEST_F(FirebirdServerExact, TheDayTheScaleCountsFromIsADateNotNull) {
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "where all" : "where key");
        ExactValues(*Connection, where == wmWhereAll ? "QV_DAYZERO_A" : "QV_DAYZERO_K")
            .CheckDayZero("DATE", "TIMESTAMP", where);
    }
}

// Times keep ten-thousandths of a second, finer than a row keeps: an edit of
// another column finds the row without them and leaves them as they were,
// also when the post writes every column; so too the first and last days
// of the calendar.
TEST_F(FirebirdServerExact, AnEditOfAnotherColumnKeepsTimesFinerThanAMillisecond) {
    const std::pair<const char*, const char*> cases[] = {
        {"TIMESTAMP", "2020-01-01 12:00:00.1234"},
        {"TIMESTAMP", "9999-12-31 23:59:59.9999"},
        {"TIME", "12:00:00.1234"},
        {"TIME", "23:59:59.9999"},
        {"DATE", "0001-01-01"},
        {"DATE", "9999-12-31"},
        {"TIMESTAMP", "0001-01-01 00:00:00.0000"},
    };
    for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll})
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        ExactValues values(*Connection, where == wmWhereAll ? "QV_TIMES_A" : "QV_TIMES_K");
        for (const auto& [type, text] : cases) {
            SCOPED_TRACE(std::string(type) + " " + text + (where == wmWhereAll ? " all" : " key") +
                         (update == umUpdateAll ? " writing all" : ""));
            const std::string table = values.NewTable(
                std::string("ID INTEGER NOT NULL PRIMARY KEY, V ") + type + ", N VARCHAR(10)");
            values.Run("INSERT INTO " + table + " (ID, V, N) VALUES (1, '" + text + "', 'a')");
            TDsQuery query(nullptr);
            values.Prepare(query, where, "SELECT ID, V, N FROM " + table);
            query.SetUpdateMode(update);
            query.Open();
            query.Edit();
            query.FieldByName("N")->SetAsString("b");
            EXPECT_NO_THROW(query.Post());
            query.Close();
            EXPECT_EQ(values.Plain("SELECT CAST(V AS VARCHAR(30)) FROM " + table), text);
            EXPECT_EQ(values.Plain("SELECT N FROM " + table), "b");
        }
    }
}

// A date moved on a day, a time moved a whole second, keeps the
// ten-thousandths of a second; a value of another millisecond is stored as
// given.
TEST_F(FirebirdServerExact, AMomentChangedKeepsItsTenThousandthsWhereItsMillisecondStays) {
    const auto moved = [](double Days) { return [Days](TField* F) { F->SetAsDateTime(F->GetAsDateTime() + Days); }; };
    const auto set = [](TDateTime Value) { return [Value](TField* F) { F->SetAsDateTime(Value); }; };
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "where all" : "where key");
        ExactValues(*Connection, where == wmWhereAll ? "QV_SUBMS_A" : "QV_SUBMS_K")
            .CheckSubMillisecondsKept({
                {"TIMESTAMP", "'2020-01-01 12:00:00.1234'", moved(1), "2020-01-02 12:00:00.1234"},
                {"TIMESTAMP", "'2020-01-01 12:00:00.1236'", moved(-1), "2019-12-31 12:00:00.1236"},
                {"TIMESTAMP", "'2020-01-01 12:00:00.9999'", moved(1), "2020-01-02 12:00:00.9999"},
                {"TIMESTAMP", "'9999-12-30 23:59:59.9989'", moved(1), "9999-12-31 23:59:59.9989"},
                {"TIMESTAMP", "'9999-12-30 23:59:59.9999'", moved(1), "9999-12-31 23:59:59.9999"},
                {"TIMESTAMP", "'2020-01-01 23:59:59.9995'", moved(1), "2020-01-02 23:59:59.9995"},
                {"TIMESTAMP", "'1850-06-30 23:59:59.9996'", moved(-1), "1850-06-29 23:59:59.9996"},
                {"TIMESTAMP", "'0001-01-02 00:00:00.0004'", moved(-1), "0001-01-01 00:00:00.0004"},
                {"TIMESTAMP", "'2020-01-01 12:00:00.1234'", set(EncodeDate(2020, 1, 2) + EncodeTime(12, 0, 0, 500)),
                 "2020-01-02 12:00:00.5000"},
                {"TIME", "'12:00:00.1234'", set(EncodeTime(13, 0, 1, 123)), "13:00:01.1234"},
                {"TIME", "'12:00:00.0004'", set(EncodeTime(12, 0, 0, 1)), "12:00:00.0010"},
            }, where, umUpdateChanged, "CAST(V AS VARCHAR(30))");
    }
}

// A time past its last millisecond is the day's end: it shows 23:59:59 and
// sorts after 23:59:59.998, where it showed the midnight 00:00:00.
TEST_F(FirebirdServerExact, ATimePastTheDaysLastMillisecondShowsAsTheDaysEnd) {
    ExactValues values(*Connection, "QV_DAYS_END");
    const std::string table = values.NewTable("ID INTEGER NOT NULL PRIMARY KEY, V TIME");
    values.Run("INSERT INTO " + table + " (ID, V) VALUES (1, '23:59:59.9999')");
    values.Run("INSERT INTO " + table + " (ID, V) VALUES (2, '23:59:59.9980')");
    values.Run("INSERT INTO " + table + " (ID, V) VALUES (3, '00:00:00.0000')");
    TDsQuery query(nullptr);
    values.Prepare(query, wmWhereKeyOnly, "SELECT ID, V FROM " + table + " ORDER BY ID");
    query.Open();
    TField* time = query.FieldByName("V");
    EXPECT_EQ(time->GetAsString(), "23:59:59");
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", time->GetAsDateTime()), "23:59:59.999");
    const TDateTime end = time->GetAsDateTime();
    query.Next();
    EXPECT_LT(time->GetAsDateTime(), end);
    query.Next();
    EXPECT_EQ(time->GetAsString(), "00:00:00");
    EXPECT_LT(time->GetAsDateTime(), end);
}

// A time or time stamp the server keeps finer than a millisecond is found
// by the value its field shows: by Locate and Lookup with that value or its
// text, and by a detail linked to it, where none of them found the row (the
// day's end, 23:59:59.9999, showed 23:59:59.999 and was looked for at it).
TEST_F(FirebirdServerExact, AFineTimeIsFoundByTheValueItShows) {
    ExactValues values(*Connection, "QV_FOUND_SHOWN");
    const std::string table = values.NewTable("ID INTEGER NOT NULL PRIMARY KEY, V TIME, S TIMESTAMP");
    values.Run("INSERT INTO " + table + " (ID, V, S) VALUES (1, '23:59:59.9999', '2020-01-01 23:59:59.9999')");
    values.Run("INSERT INTO " + table + " (ID, V, S) VALUES (2, '12:00:00.1236', '1850-06-30 12:00:00.1234')");
    values.Run("INSERT INTO " + table + " (ID, V, S) VALUES (3, '00:00:00.0000', '2020-01-02 00:00:00.0000')");
    TDsQuery query(nullptr);
    values.Prepare(query, wmWhereKeyOnly, "SELECT ID, V, S FROM " + table + " ORDER BY ID");
    query.Open();
    for (const char* name : {"V", "S"}) {
        for (int id = 1; id <= 3; ++id) {
            SCOPED_TRACE(std::string(name) + " of row " + std::to_string(id));
            ASSERT_TRUE(query.Locate("ID", Variant(id), {}));
            const Variant shown = query.FieldByName(name)->GetValue();
            const std::string text = FormatDateTime(*name == 'V' ? "hh:nn:ss.zzz" : "yyyy-mm-dd hh:nn:ss.zzz",
                                                    query.FieldByName(name)->GetAsDateTime());
            query.Last();
            EXPECT_TRUE(query.Locate(name, shown, {}));
            EXPECT_EQ(query.FieldByName("ID")->GetAsInteger(), id);
            EXPECT_EQ(query.Lookup(name, shown, "ID").ToString(), std::to_string(id));
            query.Last();
            EXPECT_TRUE(query.Locate(name, Variant(text), {})) << text;
            EXPECT_EQ(query.FieldByName("ID")->GetAsInteger(), id);
        }
    }
    // A neighbouring millisecond is no match.
    EXPECT_FALSE(query.Locate("V", Variant(EncodeTime(23, 59, 59, 998)), {}));
    EXPECT_FALSE(query.Locate("V", Variant(EncodeTime(12, 0, 0, 123)), {}));

    // A filter by the text a field shows takes that row; a range that ends at
    // the day's last millisecond takes the day's end.
    const struct {
        const char* Filter;
        const char* Ids;
    } filters[] = {
        {"V = '23:59:59.999'", "1"},
        {"V = '12:00:00.124'", "2"},
        {"V > '12:00:00.123' AND V < '12:00:00.125'", "2"},
        {"S = '2020-01-01 23:59:59.999'", "1"},
        {"S = '1850-06-30 12:00:00.123'", "2"},
        {"S >= '2020-01-01 12:00:00' AND S <= '2020-01-01 23:59:59.999'", "1"},
    };
    for (const auto& f : filters) {
        query.SetFilter(f.Filter);
        query.SetFiltered(true);
        std::string ids;
        for (query.First(); !query.GetEof(); query.Next())
            ids += (ids.empty() ? "" : ",") + query.FieldByName("ID")->GetAsString();
        EXPECT_EQ(ids, f.Ids) << f.Filter;
    }
    query.SetFiltered(false);

    TDataSource source(nullptr);
    source.SetDataSet(&query);
    TDsQuery detail(nullptr);
    values.Prepare(detail, wmWhereKeyOnly, "SELECT ID, V, S FROM " + table + " ORDER BY ID");
    detail.SetMasterSource(&source);
    for (const char* name : {"V", "S"}) {
        SCOPED_TRACE(name);
        detail.Close();
        detail.SetMasterFields(name);
        detail.SetLinkedFields(name);
        detail.Open();
        for (int id = 1; id <= 3; ++id) {
            ASSERT_TRUE(query.Locate("ID", Variant(id), {}));
            EXPECT_EQ(detail.GetRecordCount(), 1) << id;
            EXPECT_EQ(detail.FieldByName("ID")->GetAsInteger(), id);
        }
    }
}

// A time stamp past its day's last millisecond stays in its day: it shows
// 23:59:59 of that day, before the next day's midnight, where it showed
// that midnight.
TEST_F(FirebirdServerExact, ATimeStampPastItsDaysLastMillisecondStaysInItsDay) {
    ExactValues values(*Connection, "QV_STAMP_END");
    const std::string table = values.NewTable("ID INTEGER NOT NULL PRIMARY KEY, V TIMESTAMP");
    const struct {
        const char* Stored;
        const char* Shown;
    } cases[] = {
        {"2020-01-01 23:59:59.9999", "01/01/2020 23:59:59.999"},
        {"2020-01-02 00:00:00.0000", "02/01/2020 00:00:00.000"},
        {"2020-01-01 23:59:59.9995", "01/01/2020 23:59:59.999"},
        {"2020-01-01 23:59:59.9994", "01/01/2020 23:59:59.999"},
        {"1850-06-30 23:59:59.9996", "30/06/1850 23:59:59.999"},
    };
    int id = 0;
    for (const auto& c : cases)
        values.Run("INSERT INTO " + table + " (ID, V) VALUES (" + std::to_string(++id) + ", '" + c.Stored + "')");
    TDsQuery query(nullptr);
    values.Prepare(query, wmWhereKeyOnly, "SELECT ID, V FROM " + table + " ORDER BY ID");
    query.Open();
    TField* stamp = query.FieldByName("V");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", stamp->GetAsDateTime()), c.Shown);
        query.Next();
    }
    query.First();
    const TDateTime end = stamp->GetAsDateTime();
    query.Next();
    EXPECT_LT(end, stamp->GetAsDateTime());
    EXPECT_EQ(stamp->GetAsString(), "02/01/2020");
    query.First();
    EXPECT_EQ(stamp->GetAsString(), "01/01/2020 23:59:59");
}

// A row keeps a time stamp or a time to the millisecond, the server to the
// ten-thousandth. A key finds its row within a millisecond of the value
// kept, up to the calendar's and the day's first and last moments, when no
// other key lies there; else an edit or a deletion is refused by name and
// no row changes. By every column the key is left out and the other columns
// find the row.
TEST_F(FirebirdServerExact, ATimeKeyFinerThanAMillisecondFindsItsRowAlone) {
    const char* const near = "another row's key K lies within a millisecond";
    const struct {
        const char* Type;
        const char* Key;    // of the row edited
        const char* Other;  // of the row beside it
        const char* Refusal;  // by the key alone; null: found alone
    } cases[] = {
        {"TIMESTAMP", "2020-01-01 10:00:00.1234", "2020-01-01 10:00:00.1220", nullptr},
        {"TIMESTAMP", "2020-01-01 10:00:00.1234", "2020-01-01 10:00:00.1240", nullptr},
        {"TIMESTAMP", "2020-01-01 10:00:00.1234", "2020-01-01 10:00:00.1226", near},
        {"TIMESTAMP", "2020-01-01 10:00:00.1234", "2020-01-01 10:00:00.1230", near},
        {"TIMESTAMP", "1850-06-30 23:59:59.9996", "1850-07-01 00:00:00.0010", nullptr},
        {"TIMESTAMP", "0001-01-01 00:00:00.0001", "0001-01-01 00:00:00.0010", nullptr},
        {"TIMESTAMP", "0001-01-01 00:00:00.0001", "0001-01-01 00:00:00.0000", near},
        {"TIMESTAMP", "9999-12-31 23:59:59.9999", "9999-12-31 23:59:59.9990", nullptr},
        {"TIMESTAMP", "9999-12-31 23:59:59.9999", "9999-12-31 23:59:59.9995", near},
        {"TIMESTAMP", "9999-12-31 23:59:59.9988", "9999-12-31 23:59:59.9978", nullptr},
        {"TIMESTAMP", "9999-12-31 23:59:59.9988", "9999-12-31 23:59:59.9999", near},
        {"TIME", "12:00:00.0004", "12:00:00.0010", nullptr},
        {"TIME", "12:00:00.0004", "12:00:00.0000", near},
        {"TIME", "00:00:00.0001", "00:00:00.0010", nullptr},
        {"TIME", "23:59:59.9999", "23:59:59.9990", nullptr},
        {"TIME", "23:59:59.9999", "00:00:00.0000", nullptr},
        {"TIME", "23:59:59.9999", "23:59:59.9994", near},
    };
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        ExactValues values(*Connection, where == wmWhereAll ? "QV_TIME_KEY_A" : "QV_TIME_KEY_K");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Type) + " " + c.Key + " beside " + c.Other +
                         (where == wmWhereAll ? " all" : " key"));
            const std::string table = values.NewTable(std::string("K ") + c.Type +
                                                      " NOT NULL PRIMARY KEY, N VARCHAR(10)");
            values.Run("INSERT INTO " + table + " (K, N) VALUES ('" + c.Key + "', 'this')");
            values.Run("INSERT INTO " + table + " (K, N) VALUES ('" + c.Other + "', 'other')");
            const auto stored = [&] {
                std::string rows;
                for (const char* key : {c.Key, c.Other})
                    rows += values.Plain("SELECT N FROM " + table + " WHERE K = '" + key + "'") + ";";
                return rows;
            };
            TDsQuery query(nullptr);
            values.Prepare(query, where, "SELECT K, N FROM " + table);
            query.Open();
            ASSERT_TRUE(query.Locate("N", Variant("this"), TLocateOptions{}));
            query.Edit();
            query.FieldByName("N")->SetAsString("edited");
            if (where == wmWhereKeyOnly && c.Refusal) {
                const std::string error = ErrorOf([&] { query.Post(); });
                EXPECT_NE(error.find(c.Refusal), std::string::npos) << error;
                query.Cancel();
                EXPECT_NE(ErrorOf([&] { query.Delete(); }).find(c.Refusal), std::string::npos);
                EXPECT_EQ(stored(), "this;other;");
            } else {
                EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
                EXPECT_EQ(stored(), "edited;other;");
                EXPECT_EQ(ErrorOf([&] { query.Delete(); }), "no error");
                EXPECT_EQ(stored(), "<no row>;other;");
            }
        }
    }
}

// A table without a primary key is found by every column, a time finer
// than a millisecond left out. Where the other columns find another row as
// well, an edit or a deletion is refused by name, and neither row changes;
// where they find the row alone, it changes alone.
TEST_F(FirebirdServerExact, ARowFoundWithoutItsFineTimeIsChangedOnlyWhenFoundAlone) {
    const struct {
        const char* OtherName;  // of the row beside it, whose time alone differs
        bool Refused;
    } cases[] = {{"a", true}, {"z", false}};
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        ExactValues values(*Connection, where == wmWhereAll ? "QV_NO_KEY_A" : "QV_NO_KEY_K");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.OtherName) + (where == wmWhereAll ? " all" : " key"));
            const std::string table = values.NewTable("V TIMESTAMP, N VARCHAR(10)");
            values.Run("INSERT INTO " + table + " VALUES ('2020-01-01 10:00:00.1234', 'a')");
            values.Run("INSERT INTO " + table + " VALUES ('2020-01-01 10:00:00.5678', '" +
                       c.OtherName + "')");
            const auto stored = [&] {
                return values.Plain("SELECT LIST(N, ',') FROM (SELECT N FROM " + table +
                                    " ORDER BY V)");
            };
            const std::string before = stored();
            TDsQuery query(nullptr);
            values.Prepare(query, where, "SELECT V, N FROM " + table + " ORDER BY V");
            query.Open();
            query.Edit();
            query.FieldByName("N")->SetAsString("b");
            if (c.Refused) {
                EXPECT_NE(ErrorOf([&] { query.Post(); }).find("V cannot be compared"), std::string::npos);
                query.Cancel();
                EXPECT_NE(ErrorOf([&] { query.Delete(); }).find("V cannot be compared"), std::string::npos);
                EXPECT_EQ(stored(), before);
            } else {
                EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
                EXPECT_EQ(stored(), std::string("b,") + c.OtherName);
                EXPECT_EQ(ErrorOf([&] { query.Delete(); }), "no error");
                EXPECT_EQ(stored(), c.OtherName);
            }
        }
    }
}

// A row of every type at its edges: an edit of another column leaves each
// value as stored, byte for byte.
TEST_F(FirebirdServerExact, AnEditOfAnotherColumnLeavesARowOfEdgeValuesAsStored) {
    const std::vector<TEdgeColumn> columns = {
        {"BMIN", "BIGINT", "-9223372036854775808", "BMIN"},
        {"BMAX", "BIGINT", "9223372036854775807", "BMAX"},
        {"DW", "DECIMAL(18,4)", "-99999999999999.9999", "DW"},
        {"DI", "NUMERIC(18,0)", "999999999999999999", "DI"},
        {"DF", "NUMERIC(18,18)", "0.999999999999999999", "DF"},
        {"SM", "SMALLINT", "-32768", "SM"},
        {"IM", "INTEGER", "2147483647", "IM"},
        {"DS", "NUMERIC(4,2)", "-327.68", "DS"},
        {"DN", "NUMERIC(9,9)", "-0.999999999", "DN"},
        // A float reads in fewer digits than it holds: compared whole.
        {"FMAX", "DOUBLE PRECISION", "1.7976931348623157e308", "IIF(FMAX = 1.7976931348623157e308, 'max', FMAX)"},
        {"FMIN", "DOUBLE PRECISION", "-4.9e-300 * 1e-23", "IIF(FMIN = -4.9e-300 * 1e-23, 'min', FMIN)"},
        {"FS", "FLOAT", "3.4028234e38", "IIF(FS = CAST(3.4028234e38 AS FLOAT), 'max', FS)"},
        {"D1", "DATE", "'0001-01-01'", "CAST(D1 AS VARCHAR(10))"},
        {"D9", "DATE", "'9999-12-31'", "CAST(D9 AS VARCHAR(10))"},
        {"T1", "TIMESTAMP", "'0001-01-01 00:00:00.0001'", "CAST(T1 AS VARCHAR(30))"},
        {"T9", "TIMESTAMP", "'9999-12-31 23:59:59.9999'", "CAST(T9 AS VARCHAR(30))"},
        {"TM", "TIME", "'23:59:59.9999'", "CAST(TM AS VARCHAR(20))"},
        {"BT", "BLOB SUB_TYPE TEXT CHARACTER SET UTF8", "'😀' || ASCII_CHAR(0) || 'é'",
         "OCTET_LENGTH(BT) || ':' || CAST(BT AS VARCHAR(20) CHARACTER SET OCTETS)"},
        {"BB", "BLOB SUB_TYPE BINARY", "x'00FF0000'",
         "OCTET_LENGTH(BB) || ':' || CAST(BB AS VARCHAR(20) CHARACTER SET OCTETS)"},
        {"C", "CHAR(4) CHARACTER SET UTF8", "'😀'", "OCTET_LENGTH(C) || ':' || C"},
        {"V", "VARCHAR(10) CHARACTER SET UTF8", "'😀é '", "OCTET_LENGTH(V) || ':' || V"},
        {"VO", "VARCHAR(4) CHARACTER SET OCTETS", "x'00410000'", "OCTET_LENGTH(VO) || ':' || VO"},
        {"CO", "CHAR(3) CHARACTER SET OCTETS", "x'41'", "OCTET_LENGTH(CO) || ':' || CO"},
        {"VL", "VARCHAR(2000) CHARACTER SET UTF8", "LPAD('', 2000, '😀')", "OCTET_LENGTH(VL) || ':' || VL"},
        {"BO", "BOOLEAN", "FALSE", "BO"},
    };
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "where all" : "where key");
        ExactValues values(*Connection, where == wmWhereAll ? "QV_EDGE_ROW_A" : "QV_EDGE_ROW_K");
        values.CheckEdgeRowUntouched(columns, where);
    }
}

// Of two rows alike in a table of no key, an edit or a deletion reaches one
// alone (both rows changed, and success was told); so too of rows alike in
// texts the server compares loosely (refused as told apart by trailing
// blanks or case alone, which they were not).
TEST_F(FirebirdServerExact, AnEditOfOneOfTwoRowsAlikeChangesItAlone) {
    const char* const types[] = {"INTEGER", "VARCHAR(10)", "CHAR(5)",
                                 "VARCHAR(10) CHARACTER SET UTF8 COLLATE UNICODE_CI"};
    for (size_t type = 0; type < std::size(types); ++type)
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "all" : "key");
        ExactValues values(*Connection, std::string(where == wmWhereAll ? "QV_ALIKE_A" : "QV_ALIKE_K") +
                                            std::to_string(type));
        values.CheckRowsAlike(where, false, types[type]);
    }
}

// The server holds a float that is not a number (read back as "NAN"); as "="
// never finds one, an edit by every column finds its row by the others. A
// NUMERIC or DECIMAL holds none: it is refused by name (one of up to nine
// digits was stored as the lowest integer, -21474836.48).
TEST_F(FirebirdServerExact, AValueThatIsNotANumberIsStored) {
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "where all" : "where key");
        ExactValues values(*Connection, where == wmWhereAll ? "QV_NAN_A" : "QV_NAN_K");
        values.CheckNotANumber({{"DOUBLE PRECISION", "1.5", "NAN"},
                                {"FLOAT", "1.5", "NAN"},
                                {"NUMERIC(9,2)", "1.5", nullptr},
                                {"DECIMAL(4,1)", "1.5", nullptr},
                                {"NUMERIC(18,2)", "1.5", nullptr}},
                               where);
    }
}


// A parameter of a NUMERIC or DECIMAL column given a float that is not a
// number, an infinity or one beyond the column's scaled integer is refused
// and the row keeps its value: a NaN into NUMERIC(9,2) was stored as the
// lowest integer, -21474836.48, and told done. A float column keeps them.
TEST_F(FirebirdServerExact, AParameterAColumnCannotHoldIsRefusedNotWrapped) {
    enum TSetter { sDouble, sFloat, sBigDecimal, sQueryFloat };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* Type;
        double Value;
        const char* Stored;  // null: refused, the row keeps its 1
    } cases[] = {
        {"NUMERIC(9,2)", nan, nullptr},      {"NUMERIC(9,2)", inf, nullptr},
        {"NUMERIC(9,2)", -inf, nullptr},     {"NUMERIC(9,2)", 1e30, nullptr},
        {"NUMERIC(18,4)", nan, nullptr},     {"NUMERIC(18,4)", -inf, nullptr},
        {"NUMERIC(18,4)", 1e30, nullptr},    {"DECIMAL(4,1)", nan, nullptr},
        {"DECIMAL(4,1)", inf, nullptr},      {"DECIMAL(18,2)", nan, nullptr},
        {"INTEGER", nan, nullptr},           {"BIGINT", inf, nullptr},
        {"NUMERIC(9,2)", 2.25, "2.25"},      {"DOUBLE PRECISION", nan, "nan"},
    };
    ExactValues values(*Connection, "QV_PARAM_NAN");
    const IDsConnectionPtr& connection = Connection->GetDbcConnection();
    for (const auto& c : cases)
    for (const TSetter setter : {sDouble, sFloat, sBigDecimal, sQueryFloat}) {
        SCOPED_TRACE(std::string(c.Type) + " " + std::to_string(c.Value) + " setter " + std::to_string(setter));
        // A float does not reach 1e30 exactly, nor does a scaled decimal a NaN.
        if (setter == sFloat && c.Value == 1e30) continue;
        const bool floatColumn = std::string(c.Type) == "DOUBLE PRECISION";
        if (setter == sBigDecimal && floatColumn) continue;
        const std::string table = values.NewTable(std::string("ID INTEGER NOT NULL PRIMARY KEY, V ") + c.Type);
        values.Run("INSERT INTO " + table + " (ID, V) VALUES (1, 1)");
        const std::string kept = values.Plain("SELECT CAST(V AS VARCHAR(40)) FROM " + table);
        const auto run = [&] {
            if (setter == sQueryFloat) {
                TDsQuery query(nullptr);
                query.SetConnection(Connection.get());
                query.GetSQL()->SetText("UPDATE " + table + " SET V = :V WHERE ID = 1");
                query.GetParams()->ParamByName("V")->SetAsFloat(c.Value);
                query.ExecuteSQL();
                return;
            }
            auto update = connection->PrepareStatement("UPDATE " + table + " SET V = ? WHERE ID = 1");
            if (setter == sDouble) update->SetDouble(1, c.Value);
            if (setter == sFloat) update->SetFloat(1, static_cast<float>(c.Value));
            if (setter == sBigDecimal) update->SetBigDecimal(1, c.Value);
            update->ExecuteUpdatePrepared();
            update->Close();
        };
        if (c.Stored) {
            EXPECT_NO_THROW(run());
            EXPECT_EQ(values.Plain("SELECT CAST(V AS VARCHAR(40)) FROM " + table), c.Stored);
        } else {
            std::string error = "no error";
            try {
                run();
            } catch (const Exception& e) {
                error = e.what();
            }
            if (std::isnan(c.Value) && setter != sBigDecimal) {
                EXPECT_NE(error.find("it is not a number"), std::string::npos) << error;
            }
            EXPECT_NE(error, "no error");
            EXPECT_EQ(values.Plain("SELECT CAST(V AS VARCHAR(40)) FROM " + table), kept);
        }
    }
}

// Values at the edges of their types, next to each other: single and
// double floats of every digit they hold, integers about 2^63, time stamps
// of ten-thousandths, and an empty text beside a null.
TEST_F(FirebirdServerExact, NeighboursAtTheEdgesOfTheirTypesAreToldApart) {
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "where all" : "where key");
        ExactValues values(*Connection, where == wmWhereAll ? "QV_NEAR_A" : "QV_NEAR_K");
        values.CheckNeighbours({
            {"FLOAT", "CAST(0.1 AS FLOAT)", "CAST(0.2 AS FLOAT)"},
            {"FLOAT", "CAST(0.1 AS FLOAT)", "CAST(0.100000009 AS FLOAT)"},
            {"DOUBLE PRECISION", "0.3", "0.30000000000000004"},
            {"BIGINT", "9223372036854775806", "9223372036854775807"},
            {"TIMESTAMP", "'2020-01-01 12:00:00.0001'", "'2020-01-01 12:00:00.0002'", true},
            {"VARCHAR(10)", "NULL", "''"},
            {"CHAR(3)", "NULL", "''"},
        }, where);
    }
}

// The server compares texts without trailing blanks, and by a collation
// of no case without it: in a table of no key an edit of one of two rows
// told apart by such texts alone reached the other's row too, and is
// refused; texts "=" tells apart are found as before.
TEST_F(FirebirdServerExact, ATextTheServerTakesForAnothersReachesItsOwnRowAlone) {
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(where == wmWhereAll ? "where all" : "where key");
        ExactValues values(*Connection, where == wmWhereAll ? "QV_LOOSE_A" : "QV_LOOSE_K");
        values.CheckLooseTexts({
            {"VARCHAR(10)", "'a'", "'a '", true},
            {"VARCHAR(10)", "'a '", "'a'", true},
            {"VARCHAR(10) CHARACTER SET UTF8 COLLATE UNICODE_CI", "'a'", "'A'", true},
            {"VARCHAR(10) CHARACTER SET UTF8 COLLATE UNICODE_CI_AI", "'e'", "'É'", true},
            {"VARCHAR(10)", "'a'", "'A'"},
            {"CHAR(5)", "'a'", "'A'"},
            {"BLOB SUB_TYPE TEXT", "'a'", "'b'", true},
        }, where);
    }
}

// A new row takes the next value of a generator beyond 2^53, given by the
// dataset's sequence or by the identity of its key column, and is found by
// it for an edit and a deletion.
TEST_F(FirebirdServerExact, ANewRowTakesItsGeneratedKeyBeyondADouble) {
    for (const bool identity : {false, true}) {
        SCOPED_TRACE(identity ? "identity" : "sequence");
        ExactValues values(*Connection, identity ? "QV_GEN_I" : "QV_GEN_S");
        const std::string table = values.NewTable(std::string("ID BIGINT ") +
                                                  (identity ? "GENERATED BY DEFAULT AS IDENTITY " : "") +
                                                  "NOT NULL PRIMARY KEY, N VARCHAR(10)");
        TDsSequence sequence(nullptr);
        TDsQuery query(nullptr);
        values.Prepare(query, wmWhereKeyOnly, "SELECT ID, N FROM " + table);
        if (identity) {
            values.Run("ALTER TABLE " + table + " ALTER ID RESTART WITH 9007199254740992");
        } else {
            try {
                values.Run("DROP SEQUENCE " + table + "_G");
            } catch (const std::exception&) {
                // Not there.
            }
            values.Run("CREATE SEQUENCE " + table + "_G");
            values.Run("ALTER SEQUENCE " + table + "_G RESTART WITH 9007199254740992");
            sequence.SetConnection(Connection.get());
            sequence.SetSequenceName(table + "_G");
            query.SetSequence(&sequence);
            query.SetSequenceField("ID");
        }
        query.Open();
        query.Append();
        query.FieldByName("N")->SetAsString("new");
        query.Post();
        EXPECT_EQ(query.FieldByName("ID")->GetAsString(), "9007199254740993");
        query.Edit();
        query.FieldByName("N")->SetAsString("edited");
        query.Post();
        EXPECT_EQ(values.Plain("SELECT ID || ' ' || N FROM " + table), "9007199254740993 edited");
        query.Delete();
        EXPECT_EQ(values.Plain("SELECT COUNT(*) FROM " + table), "0");
    }
}

// A NUMERIC or DECIMAL given more places than its column keeps shows, once
// posted, what the server stored, as a new row and as an edit, in a table
// of a key and of none (1.005 in a NUMERIC(10,2) showed 1,005 until the
// data was read again); the next edit finds the rows by what they show.
TEST_F(FirebirdServerExact, ANumberGivenFinerThanItsColumnShowsWhatWasStored) {
    const struct {
        const char* Type;
        const char* Given;
    } cases[] = {
        {"NUMERIC(10,2)", "1.005"},
        {"NUMERIC(10,2)", "-2.344999"},
        {"NUMERIC(18,0)", "2.5"},
        {"DECIMAL(12,4)", "0.12345"},
        {"NUMERIC(18,3)", "-1.0005"},
        {"NUMERIC(9,2)", "1,005"},
        {"DECIMAL(9,3)", "2,0005"},
    };
    int caseNo = 0;
    for (const auto& c : cases)
    for (const bool key : {true, false})
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Given + (key ? ", key" : ", no key") +
                     (where == wmWhereAll ? ", where all" : ", where key"));
        ExactValues values(*Connection, "QV_FINER_" + std::to_string(++caseNo));
        const std::string table = values.NewTable(std::string(key ? "ID INTEGER NOT NULL PRIMARY KEY" : "ID INTEGER") +
                                                  ", V " + c.Type + ", N VARCHAR(10)");
        values.Run("INSERT INTO " + table + " (ID, N) VALUES (1, 'a')");
        TDsQuery query(nullptr);
        values.Prepare(query, where, "SELECT ID, V, N FROM " + table + " ORDER BY ID");
        query.Open();
        query.Edit();
        query.FieldByName("V")->SetAsString(c.Given);
        ASSERT_EQ(ErrorOf([&] { query.Post(); }), "no error");
        query.Append();
        query.FieldByName("ID")->SetAsInteger(2);
        query.FieldByName("V")->SetAsString(c.Given);
        ASSERT_EQ(ErrorOf([&] { query.Post(); }), "no error");
        std::vector<std::string> shown;
        for (query.First(); !query.GetEof(); query.Next()) shown.push_back(query.FieldByName("V")->GetAsString());
        query.Close();
        query.Open();
        std::vector<std::string> stored;
        for (; !query.GetEof(); query.Next()) stored.push_back(query.FieldByName("V")->GetAsString());
        EXPECT_EQ(shown, stored);
        query.Close();
        query.Open();
        query.Edit();
        query.FieldByName("V")->SetAsString(c.Given);
        query.FieldByName("N")->SetAsString("b");
        ASSERT_EQ(ErrorOf([&] { query.Post(); }), "no error");
        query.Edit();
        query.FieldByName("N")->SetAsString("c");
        EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
        EXPECT_EQ(values.Plain("SELECT N FROM " + table + " WHERE ID = 1"), "c");
        EXPECT_EQ(ErrorOf([&] { query.Delete(); }), "no error");
        EXPECT_EQ(values.Plain("SELECT COUNT(*) FROM " + table), "1");
        query.Close();
        // The catalogue stays as small as the other tests find it.
        values.Run("DROP TABLE " + table);
    }
}

// A detail's VARCHAR key with blanks at its end follows the master's CHAR
// key where both collations pad with blanks, as the server's "=" compares
// them; under a collation of NO PAD it stays hidden, as the server would
// not find it. A difference of case or of a blank at the start is never
// overlooked.
TEST_F(FirebirdServerExact, ADetailKeyWithBlanksAtItsEndFollowsAsTheServerCompares) {
    ExactValues values(*Connection, "QV_PADDED");
    try {
        values.Run("CREATE COLLATION QV_UTF8_NO_PAD FOR UTF8 FROM UNICODE NO PAD");
    } catch (const std::exception&) {
        // Made by an earlier run.
    }
    const struct {
        const char* Collation;
        std::vector<std::string> Shown;
    } cases[] = {
        {"UTF8", {"1", "2", "3"}},
        {"UNICODE", {"1", "2", "3"}},
        {"QV_UTF8_NO_PAD", {"1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Collation);
        const std::string master = values.NewTable("ID INTEGER NOT NULL PRIMARY KEY, K CHAR(6) CHARACTER SET UTF8");
        const std::string detail = values.NewTable(
            std::string("ID INTEGER NOT NULL PRIMARY KEY, K VARCHAR(6) CHARACTER SET UTF8 COLLATE ") + c.Collation);
        values.Run("INSERT INTO " + master + " VALUES (1, 'ab  ')");
        for (const char* row : {"1, 'ab'", "2, 'ab '", "3, 'ab   '", "4, ' ab'", "5, 'Ab'", "6, 'a'"})
            values.Run("INSERT INTO " + detail + " VALUES (" + row + ")");
        TDsQuery masterQuery(nullptr);
        values.Prepare(masterQuery, wmWhereKeyOnly, "SELECT ID, K FROM " + master + " ORDER BY ID");
        TDataSource source(nullptr);
        source.SetDataSet(&masterQuery);
        TDsQuery detailQuery(nullptr);
        values.Prepare(detailQuery, wmWhereKeyOnly, "SELECT ID, K FROM " + detail + " ORDER BY ID");
        detailQuery.SetMasterSource(&source);
        detailQuery.SetMasterFields("K");
        detailQuery.SetLinkedFields("K");
        masterQuery.Open();
        detailQuery.Open();
        std::vector<std::string> shown;
        for (; !detailQuery.GetEof(); detailQuery.Next()) shown.push_back(detailQuery.FieldByName("ID")->GetAsString());
        EXPECT_EQ(shown, c.Shown);
        detailQuery.Close();
        masterQuery.Close();
        values.Run("DROP TABLE " + detail);
        values.Run("DROP TABLE " + master);
    }
}

// An identity column (generated by default) shows the value the server
// gave a new row, whether it is the key or not and whether the dataset works
// out defaults before a post or not, so that the next edit and a deletion
// find the row; a value given to it is stored as given, as the server
// allows.
TEST_F(FirebirdServerExact, AnIdentityColumnShowsTheValueTheServerGave) {
    int caseNo = 0;
    for (const bool key : {true, false})
    for (const bool defaults : {true, false})
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(std::string(key ? "key" : "not the key") + (defaults ? ", defaults" : ", no defaults") +
                     (where == wmWhereAll ? ", where all" : ", where key"));
        // A table of its own for each case: no metadata of another is reused.
        ExactValues values(*Connection, "QV_IDENT_" + std::to_string(++caseNo));
        const std::string table =
            key ? values.NewTable("ID BIGINT GENERATED BY DEFAULT AS IDENTITY NOT NULL PRIMARY KEY, N VARCHAR(10)")
                : values.NewTable("ID BIGINT GENERATED BY DEFAULT AS IDENTITY NOT NULL, K INTEGER NOT NULL PRIMARY "
                                  "KEY, N VARCHAR(10)");
        values.Run("ALTER TABLE " + table + " ALTER ID RESTART WITH 9007199254740992");
        TDsQuery query(nullptr);
        values.Prepare(query, where, "SELECT * FROM " + table + " ORDER BY ID");
        TDsDatasetOptions options = query.GetOptions();
        if (defaults) options.Include(doCalcDefaults);
        else options.Exclude(doCalcDefaults);
        query.SetOptions(options);
        query.Open();
        query.Append();
        if (!key) query.FieldByName("K")->SetAsInteger(1);
        query.FieldByName("N")->SetAsString("new");
        EXPECT_NO_THROW(query.Post());
        EXPECT_EQ(query.FieldByName("ID")->GetAsString(), "9007199254740993");
        query.Edit();
        query.FieldByName("N")->SetAsString("edited");
        EXPECT_NO_THROW(query.Post());
        EXPECT_EQ(values.Plain("SELECT ID || ' ' || N FROM " + table), "9007199254740993 edited");
        // A value of the user's own.
        query.Append();
        if (!key) query.FieldByName("K")->SetAsInteger(2);
        query.FieldByName("ID")->SetAsString("-9223372036854775808");
        query.FieldByName("N")->SetAsString("given");
        EXPECT_NO_THROW(query.Post());
        EXPECT_EQ(values.Plain("SELECT N FROM " + table + " WHERE ID = -9223372036854775808"), "given");
        query.Last();
        EXPECT_NO_THROW(query.Delete());
        query.Close();
        EXPECT_EQ(values.Plain("SELECT COUNT(*) || ' ' || MIN(ID) FROM " + table), "1 9007199254740993");
    }
}

}  // namespace
