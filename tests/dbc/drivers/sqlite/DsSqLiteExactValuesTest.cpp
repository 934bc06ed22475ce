// Values travel exactly through a dataset on an SQLite database: a Post
// writes only what changed and finds its row by the exact values read. A
// decimal column holds what SQLite keeps: whole 64-bit integers, doubles,
// and texts that are no plain number.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include "components/DsAbstractDataset.h"
#include "components/ExactValueChecks.h"
#include "dbc/drivers/sqlite/SqLiteTestSupport.h"
#include "support/ErrorText.h"

namespace {

const std::vector<TExactValueCase> Untouched = {
    {"DECIMAL(20,0)", "9007199254740993", "9007199254740993"},
    {"NUMERIC(19,0)", "9223372036854775807", "9223372036854775807"},
    {"NUMERIC(18,6)", "-0.000001", "-0.000001"},
    {"DECIMAL(18,2)", "0.1", "0.1"},
};

const std::vector<TTypedValueCase> Typed = {
    {"DECIMAL(20,0)", "9007199254740993", "9007199254740993"},
    {"NUMERIC(19,0)", "-9223372036854775808", "-9223372036854775808"},
    {"DECIMAL(18,2)", "12.25", "12.25"},
};

const std::vector<TKeyPairCase> Keys = {
    {"DECIMAL(20,0)", "9007199254740992", "9007199254740993"},
    {"NUMERIC(19,0)", "9223372036854775806", "9223372036854775807"},
    {"DECIMAL(18,6)", "0.000001", "0.000002"},
};

class SqLiteExactValues : public SqLiteFileTest,
                          public ::testing::WithParamInterface<TDsWhereMode> {
protected:
    void SetUp() override {
        SqLiteFileTest::SetUp();
        Component = std::make_unique<TDsConnection>(nullptr);
        Component->SetProtocol("sqlite-3");
        Component->SetDatabase(File);
        Component->Connect();
        Values = std::make_unique<ExactValues>(*Component);
    }
    void TearDown() override {
        Values.reset();
        Component->Disconnect();
        Component.reset();
        SqLiteFileTest::TearDown();
    }
    // The first column of the first row of SQL as the file keeps it, read
    // through the library's own calls; Bind, where given, is its one
    // parameter.
    std::string Stored(const std::string& SQL, const char* Bind = nullptr) const {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(File.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* select = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, SQL.c_str(), -1, &select, nullptr), SQLITE_OK);
        if (Bind) sqlite3_bind_text(select, 1, Bind, -1, SQLITE_TRANSIENT);
        std::string text = "<no row>";
        if (sqlite3_step(select) == SQLITE_ROW && sqlite3_column_text(select, 0))
            text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        sqlite3_finalize(select);
        sqlite3_close(db);
        return text;
    }
    // The error of a deletion of the query's current row (Remove), or of an
    // edit of its column N to "edited"; "no error".
    static std::string EditOrDelete(TDsQuery& Query, bool Remove) {
        return ErrorOf([&] {
            if (Remove) {
                Query.Delete();
            } else {
                Query.Edit();
                Query.FieldByName("N")->SetAsString("edited");
                Query.Post();
            }
        });
    }
    std::unique_ptr<TDsConnection> Component;
    std::unique_ptr<ExactValues> Values;
};

TEST_P(SqLiteExactValues, AnEditOfAnotherColumnKeepsTheValue) {
    Values->CheckUntouched(Untouched, GetParam());
}

TEST_P(SqLiteExactValues, ADecimalTypedAsTextKeepsEveryDigit) {
    Values->CheckTyped(Typed, GetParam());
}

TEST_P(SqLiteExactValues, AnEditFindsItsRowByTheExactKey) { Values->CheckKeys(Keys, GetParam()); }

TEST_P(SqLiteExactValues, LocateLookupRefreshAndCachedUpdatesFindTheExactKey) {
    Values->CheckFoundByKey(Keys, GetParam());
}

// SQLite would store a bound value that is not a number as NULL.
TEST_P(SqLiteExactValues, AKeyOfNoValueOfItsColumnFindsNoRow) {
    Values->CheckKeysOfNoValue("BIGINT", "DECIMAL(20,2)");
}

// A decimal column keeps whole 64-bit integers exactly: a filter tells each
// from its neighbour one apart, up to the ends of the type.
TEST_P(SqLiteExactValues, AFilterComparesAWideDecimalByItsDigits) {
    Values->CheckFiltered("NUMERIC(19,0)",
                          {{"9223372036854775806", "a"}, {"9223372036854775807", "b"},
                           {"-9223372036854775808", "c"}, {"-9223372036854775807", "d"},
                           {"9007199254740993", "e"}, {"9007199254740992", "f"}},
                          {{"V = 9223372036854775807.0", "b"},
                           {"V < 9223372036854775807.0 AND V > 9007199254740993.0", "a"},
                           {"V = -9223372036854775808.0", "c"},
                           {"V > -9223372036854775808.0 AND V < 0.0", "d"},
                           {"V = 9007199254740993.0", "e"},
                           {"V <> 9007199254740993.0", "a,b,c,d,f"},
                           {"V >= 9007199254740992.5", "a,b,e"}});
}

TEST_P(SqLiteExactValues, MomentsBeforeTheOriginSortAndFilterInTimeOrder) {
    Values->CheckMomentsInTimeOrder("DATETIME");
}

// 1899-12-30 read as null made a row keyed by it refused, and a date typed
// as that day was shown empty once posted.
TEST_P(SqLiteExactValues, TheDayTheScaleCountsFromIsADateNotNull) {
    Values->CheckDayZero("DATE", "DATETIME", GetParam());
}

TEST_P(SqLiteExactValues, AValueThatIsNotANumberIsRefusedByName) {
    const auto read = [&](const std::string& Table, int Id) {
        return Stored("SELECT typeof(MEASURE) || ':' || quote(MEASURE) FROM " + Table + " WHERE ID = " +
                      std::to_string(Id));
    };
    Values->CheckNotANumber({{"DOUBLE", "real:1.5", nullptr}, {"FLOAT", "real:1.5", nullptr}}, GetParam(), read);
}

// A generated column, virtual or stored: read only, left out of a post,
// shown as made after it, and a value given to it refused by name.
TEST_P(SqLiteExactValues, AGeneratedColumnIsReadBackAndNeverWritten) {
    for (const char* kind : {"VIRTUAL", "STORED"}) {
        SCOPED_TRACE(kind);
        Values->CheckServerMadeColumn(std::string("INTEGER GENERATED ALWAYS AS (length(N)) ") + kind, GetParam(),
                                      true);
    }
}

// Of two rows alike in a table of no key, an edit or a deletion reaches one
// alone (both rows changed, and success was told).
TEST_P(SqLiteExactValues, AnEditOfOneOfTwoRowsAlikeChangesItAlone) { Values->CheckRowsAlike(GetParam()); }

TEST_P(SqLiteExactValues, CachedUpdatesAndTransactionsAreAllOrNothing) { Values->CheckAllOrNothing(tiSerializable); }

// Without a transaction level every statement is stored as it runs, also
// while cached updates are applied: when the second of three new rows is
// refused, the apply fails, and once that row is put right a second apply
// stores the rest; no row is stored twice.
TEST_P(SqLiteExactValues, AnApplyWithoutALevelStoresEachRowOnce) {
    ASSERT_EQ(Component->GetTransactIsolationLevel(), tiNone);
    const std::string table = Values->NewTable("ID INTEGER NOT NULL PRIMARY KEY, N VARCHAR(20) CHECK (N <> 'bad')");
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, N FROM " + table + " ORDER BY ID");
    query.SetCachedUpdates(true);
    query.Open();
    int id = 0;
    for (const char* n : {"one", "bad", "three"}) {
        query.Append();
        query.FieldByName("ID")->SetAsInteger(++id);
        query.FieldByName("N")->SetAsString(n);
        query.Post();
    }
    EXPECT_NE(ErrorOf([&] { query.SetCachedUpdates(false); }), "no error");
    EXPECT_TRUE(query.GetCachedUpdates());
    ASSERT_TRUE(query.Locate("N", Variant("bad"), TLocateOptions{}));
    query.Edit();
    query.FieldByName("N")->SetAsString("two");
    query.Post();
    EXPECT_EQ(ErrorOf([&] { query.SetCachedUpdates(false); }), "no error");
    EXPECT_EQ(Values->Plain("SELECT group_concat(N, ',') FROM (SELECT N FROM " + table + " ORDER BY ID)"),
              "one,two,three");
}

TEST_P(SqLiteExactValues, ATextWithAZeroByteIsRefused) {
    Values->CheckZeroByteRefused("VARCHAR(10)");
}

// Values with zero bytes inside, stored as a blob and as a text: they read
// whole, an edit of another column finds their row, a new binary value with
// zero bytes is written, and parameters holding them find their row.
TEST_P(SqLiteExactValues, ValuesWithZeroBytesAreFoundAndWritten) {
    const std::string table =
        Values->NewTable("ID INTEGER NOT NULL PRIMARY KEY, B VARBINARY(8), T VARCHAR(8), N VARCHAR(8)");
    Values->Run("INSERT INTO " + table + " VALUES (1, x'610062', CAST(x'61006200' AS TEXT), 'a')");
    Values->Run("INSERT INTO " + table + " VALUES (2, x'6100', CAST(x'6100' AS TEXT), 'a')");
    auto hex = [&](const char* Column) {
        return Values->Plain(std::string("SELECT HEX(") + Column + ") FROM " + table + " WHERE ID = 1");
    };
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, B, T, N FROM " + table + " ORDER BY ID");
    query.Open();
    EXPECT_EQ(query.FieldByName("B")->GetAsString(), std::string("a\0b", 3));
    EXPECT_EQ(query.FieldByName("T")->GetAsString(), std::string("a\0b\0", 4));
    query.Edit();
    query.FieldByName("N")->SetAsString("b");
    EXPECT_NO_THROW(query.Post());
    EXPECT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE ID = 1"), "b");
    query.Edit();
    query.FieldByName("B")->SetAsString(std::string("\0x\0", 3));
    EXPECT_NO_THROW(query.Post());
    query.Close();
    EXPECT_EQ(hex("B"), "007800");
    EXPECT_EQ(hex("T"), "61006200");
    EXPECT_EQ(Values->Plain("SELECT N FROM " + table + " WHERE ID = 2"), "a");

    struct Case {
        const char* Column;
        TFieldType Type;
        std::string Value;
    };
    const Case cases[] = {{"B", ftVarBytes, std::string("\0x\0", 3)},
                          {"B", ftBytes, std::string("a\0", 2)},
                          {"T", ftString, std::string("a\0b\0", 4)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Column);
        TDsQuery find(nullptr);
        find.SetConnection(&*Component);
        find.GetSQL()->SetText(std::string("SELECT ID FROM ") + table + " WHERE " + c.Column + " = :V");
        TParam* param = find.GetParams()->ParamByName("V");
        param->SetDataType(c.Type);
        param->SetValue(Variant(c.Value));
        EXPECT_NO_THROW(find.Open());
        EXPECT_EQ(find.GetActive() ? find.GetRecordCount() : -1, 1);
    }
}

// A decimal column keeps a whole number of 64 bits as it is and any other
// number as its nearest real: a value typed into a new row or over a stored
// one that the real would change (a number beyond 64 bits, or of more
// digits than a double keeps) is refused by name and nothing is stored,
// where it was stored as another number and the post told success; a value
// the real keeps is stored.
TEST_P(SqLiteExactValues, ADecimalTheFileWouldKeepAsAnotherNumberIsRefused) {
    const struct {
        const char* Type;
        const char* Typed;
        const char* Stored;  // as the file keeps it, nullptr: refused
    } cases[] = {
        {"DECIMAL(30,0)", "123456789012345678901234567890", nullptr},
        {"DECIMAL(20,0)", "18446744073709551615", nullptr},
        {"NUMERIC(19,0)", "9223372036854775808", "real:9.22337203685478e+18"},
        {"NUMERIC(19,0)", "-9223372036854775809", nullptr},
        {"DECIMAL(18,4)", "12345678901234.5678", nullptr},
        {"DECIMAL(18,2)", "0.12345678901234567", nullptr},
        {"NUMERIC(19,0)", "9223372036854775807", "integer:9223372036854775807"},
        {"NUMERIC(19,0)", "-9223372036854775808", "integer:-9223372036854775808"},
        {"DECIMAL(18,2)", "12.25", "real:12.25"},
        {"DECIMAL(18,2)", "0.1", "real:0.1"},
        {"DECIMAL(18,6)", "-0.000001", "real:-1.0e-06"},
        {"DECIMAL(20,0)", "18446744073709551616", "real:1.84467440737096e+19"},
    };
    const std::string refusal = "The value of V cannot be stored whole";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Typed);
        const std::string table =
            Values->NewTable(std::string("ID INTEGER NOT NULL PRIMARY KEY, V ") + c.Type + ", N VARCHAR(10)");
        Values->Run("INSERT INTO " + table + " VALUES (1, 5, 'a')");
        const auto stored = [&](int Id) {
            return Stored("SELECT typeof(V) || ':' || V FROM " + table + " WHERE ID = " + std::to_string(Id));
        };
        // Typed as a user types it, with the format's decimal point.
        std::string typed = c.Typed;
        for (char& ch : typed)
            if (ch == '.') ch = FormatSettings().DecimalSeparator;
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT ID, V, N FROM " + table + " ORDER BY ID");
        query.Open();
        // Posts the row being edited, whose ID is Id, and checks what the
        // file keeps there; Before: what it kept before the post.
        const auto post = [&](int Id, const std::string& Before) {
            query.FieldByName("V")->SetAsString(typed);
            if (c.Stored) {
                query.Post();
                EXPECT_EQ(stored(Id), c.Stored);
                return;
            }
            const std::string error = ErrorOf([&] { query.Post(); });
            EXPECT_EQ(error.rfind(refusal, 0), 0u) << error;
            query.Cancel();
            EXPECT_EQ(stored(Id), Before);
        };
        // Over the stored row, then in a new row.
        query.Edit();
        query.FieldByName("N")->SetAsString("b");
        post(1, "integer:5");
        query.Append();
        query.FieldByName("ID")->SetAsInteger(2);
        post(2, "<no row>");
        EXPECT_EQ(Stored("SELECT N FROM " + table + " WHERE ID = 1"), c.Stored ? "b" : "a");
    }
}

// A real beyond the finite is kept as one: a post writing every column, or
// finding the row by every column, leaves it as stored.
TEST_P(SqLiteExactValues, InfinitiesStayAsStored) {
    for (const char* literal : {"9e999", "-9e999"}) {
        SCOPED_TRACE(literal);
        const std::string table = Values->NewTable("ID INTEGER NOT NULL PRIMARY KEY, V DOUBLE, N VARCHAR(8)");
        Values->Run("INSERT INTO " + table + " VALUES (1, " + literal + ", 'a')");
        const std::string stored = Values->Plain("SELECT typeof(V) || ':' || V FROM " + table);
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT ID, V, N FROM " + table);
        query.SetUpdateMode(umUpdateAll);
        query.Open();
        query.Edit();
        query.FieldByName("N")->SetAsString("b");
        EXPECT_NO_THROW(query.Post());
        query.Close();
        EXPECT_EQ(Values->Plain("SELECT typeof(V) || ':' || V FROM " + table), stored);
        EXPECT_EQ(Values->Plain("SELECT N FROM " + table), "b");
    }
}

// A whole number beyond 32 bits in a key column (SQLite keeps 64 bits
// whatever the column declares). Declared INTEGER (the row id), BIGINT or
// INT8 the key holds 64 bits: the row shows it, and an edit or a delete
// reaches that row. Declared INT it reads as null, not as 0 (an edit of its
// row then reached the row whose key is 0): an edit or a delete found by the
// key is refused and no row changes; found by every column, it reaches that
// row alone, by the columns it holds exactly.
TEST_P(SqLiteExactValues, AnIntegerBeyondItsDeclaredTypeIsNotTakenForAnother) {
    const bool byKey = GetParam() == wmWhereKeyOnly;
    for (const char* type : {"INT", "INTEGER", "BIGINT", "INT8"}) {
        const bool held = std::string(type) != "INT";
        for (const char* big : {"4294967297", "-2147483649", "9223372036854775807", "-9223372036854775808"}) {
            SCOPED_TRACE(std::string(type) + " " + big);
            const std::string table =
                Values->NewTable(std::string("ID ") + type + " NOT NULL PRIMARY KEY, N VARCHAR(8)");
            Values->Run("INSERT INTO " + table + " VALUES (0, 'zero')");
            Values->Run("INSERT INTO " + table + " VALUES (" + std::string(big) + ", 'big')");
            const auto rows = [&] {
                return Values->Plain("SELECT group_concat(ID || ':' || N, ' ') FROM (SELECT * FROM " + table +
                                     " ORDER BY ID)");
            };
            const std::string before = rows();
            for (const bool remove : {false, true}) {
                TDsQuery query(nullptr);
                Values->Prepare(query, GetParam(), "SELECT ID, N FROM " + table + " WHERE N <> 'zero'");
                query.Open();
                EXPECT_EQ(query.FieldByName("ID")->GetAsString(), held ? big : "");
                const bool refused = byKey && !held;
                if (remove) {
                    if (refused)
                        EXPECT_THROW(query.Delete(), Exception);
                    else
                        EXPECT_NO_THROW(query.Delete());
                } else {
                    query.Edit();
                    query.FieldByName("N")->SetAsString("edited");
                    if (refused)
                        EXPECT_THROW(query.Post(), Exception);
                    else
                        EXPECT_NO_THROW(query.Post());
                }
                query.Close();
                std::string expected = before;
                if (!refused) {
                    const std::string bigRow = std::string(big) + ":big";
                    const size_t at = expected.find(bigRow);
                    expected = remove ? "0:zero" : expected.replace(at, bigRow.size(), std::string(big) + ":edited");
                }
                EXPECT_EQ(rows(), expected);
            }
        }
    }
}

// A view over a table keyed by INTEGER reads the key as 64 bits too, also
// in a column after the first (the catalogue, which describes a view's
// columns as of 32 bits, does not narrow it), so the key shows whole.
TEST_P(SqLiteExactValues, AViewShowsAnIntegerKeyWhole) {
    const std::string table = Values->NewTable("ID INTEGER PRIMARY KEY, N VARCHAR(8)");
    Values->Run("INSERT INTO " + table + " VALUES (9007199254740993, 'big')");
    Values->Run("CREATE VIEW " + table + "_V AS SELECT * FROM " + table);
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT N, ID FROM " + table + "_V");
    query.Open();
    EXPECT_EQ(query.FieldByName("ID")->GetDataType(), ftLargeint);
    EXPECT_EQ(query.FieldByName("ID")->GetAsString(), "9007199254740993");
}

// Columns declared with the names of the library's own list of types, some
// of several words, or written with blanks, make the fields of the types
// they name: an UNSIGNED BIG INT holds 64 bits as a BIGINT does (it was read
// as a text), an INT2 is a SMALLINT, a DECIMAL (10, 2) a decimal.
TEST_P(SqLiteExactValues, TypesOfSeveralWordsMakeTheFieldsTheyName) {
    const std::pair<const char*, const char*> alike[] = {
        {"UNSIGNED BIG INT", "BIGINT"},  {"INT2", "SMALLINT"},
        {"INT8", "BIGINT"},              {"DOUBLE PRECISION", "DOUBLE"},
        {"DECIMAL (10, 2)", "DECIMAL(10,2)"}, {"VARYING CHARACTER(20)", "VARCHAR(20)"},
        {"NATIVE CHARACTER(70)", "CHAR(70)"}, {"NCHAR(55)", "CHAR(55)"},
        {"NVARCHAR(100)", "VARCHAR(100)"},
    };
    std::string columns = "ID INTEGER PRIMARY KEY";
    for (size_t i = 0; i < std::size(alike); ++i)
        columns += ", A" + std::to_string(i) + " " + alike[i].first + ", B" + std::to_string(i) + " " +
                   alike[i].second;
    const std::string table = Values->NewTable(columns);
    Values->Run("INSERT INTO " + table + " (ID, A0) VALUES (1, 9223372036854775807)");
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT * FROM " + table);
    query.Open();
    for (size_t i = 0; i < std::size(alike); ++i) {
        SCOPED_TRACE(alike[i].first);
        const TField* named = query.FieldByName("A" + std::to_string(i));
        const TField* as = query.FieldByName("B" + std::to_string(i));
        EXPECT_EQ(named->GetDataType(), as->GetDataType());
        EXPECT_EQ(named->GetSize(), as->GetSize());
    }
    EXPECT_EQ(query.FieldByName("A0")->GetDataType(), ftLargeint);
    EXPECT_EQ(query.FieldByName("A0")->GetAsLargeInt(), INT64_MAX);
}

// A raw count of milliseconds handed to a date-time field whose day number
// 32 bits do not hold is refused with the conversion error and the field
// keeps its value, where the day number was cast unchecked and the field
// took some other moment.
TEST_P(SqLiteExactValues, ARawMomentBeyondATimeStampIsRefused) {
    const std::string table = Values->NewTable("ID INTEGER PRIMARY KEY, T TIMESTAMP");
    Values->Run("INSERT INTO " + table + " VALUES (1, '2020-01-02 03:04:05')");
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, T FROM " + table);
    query.Open();
    const TDateTime kept = query.FieldByName("T")->GetAsDateTime();
    query.Edit();
    for (double raw : {(4294967296.0 + 733000.0) * MSecsPerDay, 9.9e17}) {
        EXPECT_THROW(query.FieldByName("T")->SetData(&raw), EConvertError) << raw;
        EXPECT_EQ(query.FieldByName("T")->GetAsDateTime(), kept) << raw;
    }
    query.Post();
    EXPECT_EQ(Values->Plain("SELECT T FROM " + table), "2020-01-02 03:04:05");
}

// Tables and columns named with blanks, characters beyond three bytes and
// double quotes (doubled in the SQL) take edits, inserts of 64-bit keys and
// deletions, also as cached updates, and keep texts of such characters
// whole; a table with a double quote in its name made a dataset that could
// not be changed ("Cannot update this query type"), its name read with the
// quote doubled.
TEST_P(SqLiteExactValues, NamesWithBlanksEmojiAndQuotesTakeChanges) {
    const std::string emoji = "\xF0\x9F\x98\x80";
    int tableNo = 0;
    for (const std::string& name : {std::string("T q"), "T" + emoji, std::string("T\"q")}) {
        for (const std::string& column : {std::string("N q"), "N" + emoji, std::string("N\"q")}) {
            const auto quoted = [](std::string Name) {
                for (size_t at = 0; (at = Name.find('"', at)) != std::string::npos; at += 2) Name.insert(at, 1, '"');
                return "\"" + Name + "\"";
            };
            const std::string table = quoted(name + std::to_string(++tableNo));
            SCOPED_TRACE(table + " " + quoted(column));
            Values->Run("CREATE TABLE " + table + " (ID INTEGER PRIMARY KEY, " + quoted(column) + " TEXT)");
            const auto rows = [&] {
                return Values->Plain("SELECT group_concat(ID || ':' || " + quoted(column) + ", ' ') FROM (SELECT * FROM " +
                                     table + " ORDER BY ID)");
            };
            for (const bool cached : {false, true}) {
                Values->Run("DELETE FROM " + table);
                Values->Run("INSERT INTO " + table + " VALUES (9223372036854775807, 'a" + emoji + "')");
                Values->Run("INSERT INTO " + table + " VALUES (1, 'b')");
                TDsQuery query(nullptr);
                Values->Prepare(query, GetParam(), "SELECT * FROM " + table + " ORDER BY ID");
                query.Open();
                query.SetCachedUpdates(cached);
                TField* text = query.FieldByName(column);
                query.Last();
                EXPECT_EQ(text->GetAsString(), "a" + emoji);
                query.Edit();
                text->SetAsString("c" + emoji);
                EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
                query.Append();
                query.FieldByName("ID")->SetAsLargeInt(INT64_MIN);
                text->SetAsString(emoji);
                EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
                query.First();
                EXPECT_EQ(ErrorOf([&] { query.Delete(); }), "no error");
                if (cached) {
                    EXPECT_EQ(ErrorOf([&] { query.SetCachedUpdates(false); }), "no error");
                }
                EXPECT_EQ(rows(), "-9223372036854775808:" + emoji + " 9223372036854775807:c" + emoji);
            }
        }
    }
}

// SQLite keeps in a column whatever value it is given, also one its declared
// type cannot hold: a text or a real in an INTEGER column, a number beyond a
// SMALLINT, a date the calendar lacks (null, also with a time, where it
// showed that time of 1899-12-30) or one with a time, an integer in a
// BOOLEAN one, a blob in a text column, a text or a number in a binary one
// (which the driver writes as a blob, or as an escaped text for a BLOB
// column), a number in a column declared without a type. The row
// shows such a value as its type reads it; a post writing every column, or
// finding the row by every column, leaves the stored value as it is while
// nobody changed it, and as a key it is refused instead of finding no row or
// another one. Checked with the library's own calls.
TEST_P(SqLiteExactValues, AValueItsDeclaredTypeCannotHoldStaysAsStored) {
    // Shown: the field's text, a truth value's as 1 or 0 (empty for null,
    // not looked at for a moment, which is shown present; the row keeps its
    // mark beside the value). Refusal: what an edit of the row says where
    // the value is its key and the row is found by its key (a date the
    // calendar lacks reads as null, which no value written matches).
    struct Case {
        const char* Type;
        const char* Literal;
        const char* Shown;
        const char* Refusal;
    };
    const char* const notExact = "its key K holds a value the dataset does not keep exactly";
    const char* const notShown = "holds a date the dataset cannot show";
    const Case cases[] = {
        {"INTEGER", "'abc'", "0", notExact},         {"INTEGER", "1.5", "0", notExact},
        {"INT", "4294967297", "", notExact},         {"INTEGER", "-2147483649", "", notExact},
        {"SMALLINT", "70000", "4464", notExact},     {"TINYINT", "300", "44", notExact},
        {"BIGINT", "1.5", "0", notExact},            {"DOUBLE", "'abc'", "0", notExact},
        {"BOOLEAN", "1", "1", notExact},             {"BOOLEAN", "0", "0", notExact},
        {"BOOLEAN", "'yes'", "1", notExact},      {"DATE", "'2020-02-30'", "", notShown},
        {"DATE", "'someday'", "", notShown},         {"DATE", "'2020-01-01 10:00:00'", nullptr, notExact},
        {"DATE", "20200101", nullptr, notExact},     {"TIME", "'25:00:00'", "", notExact},
        {"TIME", "'10:61:00'", "", notExact},         {"TIME", "36000", "", notExact},
        {"TIME", "'2020-01-01 24:30:00'", "", notExact},
        {"TIMESTAMP", "'2020-13-01 10:00:00'", "", notShown},
        {"TIMESTAMP", "'2020-02-30 10:00:00'", "", notShown},
        {"TIMESTAMP", "2458849.5", "", notShown},     {"TIMESTAMP", "'20201340100000'", "", notShown},
        {"TIMESTAMP", "'2020-01-01T10:00:00'", nullptr, notExact},
        {"VARCHAR(10)", "x'00ff'", nullptr, notExact},   {"VARCHAR(10)", "x''", nullptr, notExact},
        {"VARBINARY(10)", "'ab'", "ab", notExact},       {"VARBINARY(10)", "12", "12", notExact},
        {"TEXT", "x'00ff'", nullptr, notExact},         {"BLOB", "x'00ff'", nullptr, notExact},
        {"BLOB", "'a%b'", "ab", notExact},              {"BLOB", "12", "12", notExact},
        {"VARCHAR(2)", "x'00ff00ff00'", nullptr, notExact}, {"VARBINARY(2)", "'abcde'", "abcde", notExact},
        {"", "5", "5", notExact},                       {"", "1.5", "1.5", notExact},
    };
    // Column Column of the row whose N is Name, as the file keeps it.
    const auto stored = [&](const std::string& Table, const char* Column, const char* Name) {
        return Stored(std::string("SELECT typeof(") + Column + ") || ':' || quote(" + Column + ") FROM " + Table +
                          " WHERE N = ?",
                      Name);
    };
    const auto shown = [](TField* Field) -> std::string {
        if (Field->IsNull() || Field->GetDataType() != ftBoolean) return Field->GetAsString();
        return Field->GetAsBoolean() ? "1" : "0";
    };
    for (const Case& c : cases) {
        for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll}) {
            SCOPED_TRACE(std::string(c.Type) + " " + c.Literal + (update == umUpdateAll ? " update all" : ""));
            // Another column of the row edited.
            const std::string table =
                Values->NewTable(std::string("ID INTEGER NOT NULL PRIMARY KEY, V ") + c.Type + ", N VARCHAR(10)");
            Values->Run("INSERT INTO " + table + " VALUES (1, " + c.Literal + ", 'a')");
            Values->Run("INSERT INTO " + table + " VALUES (2, NULL, 'z')");
            const std::string before = stored(table, "V", "a");
            {
                TDsQuery query(nullptr);
                Values->Prepare(query, GetParam(), "SELECT ID, V, N FROM " + table + " ORDER BY ID");
                query.SetUpdateMode(update);
                query.Open();
                EXPECT_EQ(query.FieldByName("V")->IsNull(), c.Shown && *c.Shown == 0);
                if (c.Shown) {
                    EXPECT_EQ(shown(query.FieldByName("V")), c.Shown);
                }
                query.Edit();
                query.FieldByName("N")->SetAsString("b");
                EXPECT_NO_THROW(query.Post());
                // Again, twice: the row the first post left keeps the value as
                // read, not as written back.
                for (const char* n : {"c", "b"}) {
                    query.Edit();
                    query.FieldByName("N")->SetAsString(n);
                    EXPECT_NO_THROW(query.Post());
                }
                if (c.Shown) {
                    EXPECT_EQ(shown(query.FieldByName("V")), c.Shown);
                }
            }
            EXPECT_EQ(stored(table, "V", "b"), before);
            EXPECT_EQ(stored(table, "V", "z"), "null:NULL");

            // The value as the row's key (a key declared INTEGER would be the
            // row id, which holds integers only).
            const std::string keyType = std::string(c.Type) == "INTEGER" ? "INT" : c.Type;
            const std::string keyed = Values->NewTable("K " + keyType + " NOT NULL PRIMARY KEY, N VARCHAR(10)");
            Values->Run("INSERT INTO " + keyed + " VALUES (" + c.Literal + ", 'a')");
            {
                TDsQuery query(nullptr);
                Values->Prepare(query, GetParam(), "SELECT K, N FROM " + keyed);
                query.SetUpdateMode(update);
                query.Open();
                query.Edit();
                query.FieldByName("N")->SetAsString("b");
                if (GetParam() == wmWhereKeyOnly) {
                    try {
                        query.Post();
                        ADD_FAILURE() << "posted";
                    } catch (const Exception& e) {
                        EXPECT_NE(std::string(e.what()).find(c.Refusal), std::string::npos) << e.what();
                    }
                    query.Cancel();
                } else {
                    EXPECT_NO_THROW(query.Post());
                }
            }
            EXPECT_EQ(stored(keyed, "K", GetParam() == wmWhereKeyOnly ? "a" : "b"), before);
        }
    }
}

// A value the user sets over one its column's type cannot hold is written,
// also when it is the value the field shows ('abc' in an INTEGER column
// shows 0, and 0 is set; a date or time stamp the calendar lacks shows
// null, and null is set): the post used to succeed and leave the stored
// value as it was. The day 1899-12-30 shows as itself, and cleared is
// written as null too. The row's other such cell (W, 'xyz') stays as stored through this
// post and the next edit of another column, and the other row holding the
// same values is not reached. A value set to the one its cell holds
// exactly (7) is still not written where only changed columns are.
TEST_P(SqLiteExactValues, AValueSetOverOneItsTypeCannotHoldIsWritten) {
    struct Case {
        const char* Type;
        const char* Literal;
        void (*Set)(TField*);
        const char* Stored;   // typeof:quote of the value set
    };
    const Case cases[] = {
        {"INTEGER", "'abc'", [](TField* F) { F->SetAsInteger(0); }, "integer:0"},
        {"INTEGER", "1.5", [](TField* F) { F->SetAsInteger(0); }, "integer:0"},
        {"SMALLINT", "70000", [](TField* F) { F->SetAsInteger(4464); }, "integer:4464"},
        {"DOUBLE", "'abc'", [](TField* F) { F->SetAsFloat(0); }, "real:0.0"},
        {"BOOLEAN", "'yes'", [](TField* F) { F->SetAsBoolean(true); }, "text:'Y'"},
        {"BOOLEAN", "0", [](TField* F) { F->SetAsBoolean(false); }, "text:'N'"},
        {"DATE", "'2020-01-01 10:00:00'", [](TField* F) { F->SetAsDateTime(EncodeDate(2020, 1, 1)); },
         "text:'2020-01-01'"},
        {"TIMESTAMP", "'2020-13-01 10:00:00'", [](TField* F) { F->Clear(); }, "null:NULL"},
        {"TIMESTAMP", "'1899-12-30 00:00:00'", [](TField* F) { F->Clear(); }, "null:NULL"},
        {"DATE", "'2020-02-30'", [](TField* F) { F->Clear(); }, "null:NULL"},
        {"DATE", "'someday'", [](TField* F) { F->SetAsString(""); }, "null:NULL"},
        {"DATE", "'1899-12-30'", [](TField* F) { F->Clear(); }, "null:NULL"},
        {"DATE", "'2020-02-30'", [](TField* F) { F->SetAsDateTime(EncodeDate(2020, 3, 1)); }, "text:'2020-03-01'"},
        {"VARCHAR(10)", "x'6162'", [](TField* F) { F->SetAsString("ab"); }, "text:'ab'"},
        {"TEXT", "x'6162'", [](TField* F) { F->SetAsString("ab"); }, "text:'ab'"},
        {"BLOB", "x'6162'", [](TField* F) { F->SetAsString("ab"); }, "text:'ab'"},
        {"VARBINARY(10)", "'ab'", [](TField* F) { F->SetAsString("ab"); }, "blob:X'6162'"},
        {"", "5", [](TField* F) { F->SetAsString("5"); }, "text:'5'"},
        {"INTEGER", "7", [](TField* F) { F->SetAsInteger(7); }, "integer:7"},
    };
    // ID:V:W:N of each row, V and W as typeof:quote, as the file keeps them,
    // and the number of updates of a row.
    const auto plain = [&](const std::string& SQL) { return Stored(SQL); };
    const auto rows = [&](const std::string& Table) {
        return plain("SELECT group_concat(ID || ':' || typeof(V) || ':' || quote(V) || ':' || typeof(W) || ':' || "
                     "quote(W) || ':' || N, ' / ') FROM (SELECT * FROM " + Table + " ORDER BY ID)");
    };
    for (const Case& c : cases) {
        // With a calculated field the rows are read into the records field
        // by field instead of whole (which lost the marks: the next post
        // wrote W as read, or looked for it and found no row).
        for (const bool calculated : {false, true}) {
            for (const TDsUpdateMode update : {umUpdateChanged, umUpdateAll}) {
                SCOPED_TRACE(std::string(c.Type) + " " + c.Literal + (update == umUpdateAll ? " update all" : "") +
                             (calculated ? " calculated" : ""));
                const std::string table = Values->NewTable(std::string("ID INTEGER NOT NULL PRIMARY KEY, V ") +
                                                           c.Type + ", W INTEGER, N VARCHAR(10)");
                const std::string log = Values->NewTable("ID INTEGER");
                Values->Run("CREATE TRIGGER " + table + "_U AFTER UPDATE ON " + table + " BEGIN INSERT INTO " +
                            log + " VALUES (OLD.ID); END");
                for (const char* id : {"1", "2"})
                    Values->Run("INSERT INTO " + table + " VALUES (" + id + ", " + c.Literal + ", 'xyz', 'a')");
                const std::string before = rows(table);
                const std::string other = before.substr(before.find(" / "));
                const std::string written = "1:" + std::string(c.Stored) + ":text:'xyz':";
                const bool exact = std::string(c.Literal) == "7";
                TDsQuery query(nullptr);
                Values->Prepare(query, GetParam(), "SELECT ID, V, W, N FROM " + table + " ORDER BY ID");
                query.SetUpdateMode(update);
                if (calculated) {
                    TIntegerField* twice = ExactValues::AddCalculatedField(query, "TWICE");
                    query.OnCalcFields = [twice, &query](TDataSet*) {
                        twice->SetAsInteger(query.FieldByName("ID")->GetAsInteger() * 2);
                    };
                }
                query.Open();
                query.Edit();
                c.Set(query.FieldByName("V"));
                EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
                EXPECT_EQ(rows(table), written + "a" + other);
                EXPECT_EQ(plain("SELECT group_concat(ID) FROM " + log),
                          exact && update == umUpdateChanged ? "<no row>" : "1");
                query.Edit();
                query.FieldByName("N")->SetAsString("b");
                EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
                EXPECT_EQ(rows(table), written + "b" + other);
            }
        }
    }
}

// Keys holding a zero byte, and a text key holding a blob: an edit or a
// delete found by the key reaches its own row alone (not the row whose key
// is the text before the zero byte), or, for a blob, which the key's text
// would not find, is refused; found by every column it reaches its row by
// the columns it holds exactly. Checked with the library's own calls.
TEST_P(SqLiteExactValues, KeysWithAZeroByteOrABlobReachTheirOwnRowAlone) {
    struct Case {
        const char* Type;
        const char* Literal;
        bool Refused;
    };
    const Case cases[] = {
        {"VARCHAR(10)", "CAST(x'610062' AS TEXT)", false},
        {"TEXT", "CAST(x'610062' AS TEXT)", false},
        {"VARCHAR(10)", "x'6100'", true},
        {"TEXT", "x'6100'", true},
    };
    // The rows as the file keeps them, by N.
    const auto rows = [&](const std::string& Table) {
        return Stored("SELECT group_concat(typeof(K) || ':' || hex(K) || ':' || N, ' ') FROM (SELECT * FROM " + Table +
                      " ORDER BY N)");
    };
    const bool byKey = GetParam() == wmWhereKeyOnly;
    for (const Case& c : cases) {
        for (const bool remove : {false, true}) {
            SCOPED_TRACE(std::string(c.Type) + " " + c.Literal + (remove ? " delete" : " edit"));
            const std::string table =
                Values->NewTable(std::string("K ") + c.Type + " NOT NULL PRIMARY KEY, N VARCHAR(10)");
            Values->Run("INSERT INTO " + table + " VALUES ('a', 'other')");
            Values->Run("INSERT INTO " + table + " VALUES (" + c.Literal + ", 'mine')");
            const std::string before = rows(table);
            const std::string mine = before.substr(0, before.find(' '));
            const std::string other = "text:61:other";
            ASSERT_EQ(before, mine + " " + other);
            std::string error;
            {
                TDsQuery query(nullptr);
                Values->Prepare(query, GetParam(), "SELECT K, N FROM " + table + " WHERE N = 'mine'");
                query.Open();
                error = EditOrDelete(query, remove);
            }
            const bool refused = byKey && c.Refused;
            if (refused) {
                EXPECT_NE(error.find("its key K holds a value the dataset does not keep exactly"), std::string::npos) << error;
            } else {
                EXPECT_EQ(error, "no error");
            }
            const std::string edited = mine.substr(0, mine.rfind(':')) + ":edited " + other;
            EXPECT_EQ(rows(table), refused ? before : remove ? other : edited);
        }
    }
}

// Values at the edges of their types, next to each other: reals of
// seventeen digits, times of microseconds, integers about 2^63, and an
// empty text beside a null.
TEST_P(SqLiteExactValues, NeighboursAtTheEdgesOfTheirTypesAreToldApart) {
    Values->CheckNeighbours({
        {"REAL", "0.3", "0.30000000000000004"},
        {"REAL", "0.10000000000000001", "0.10000000000000003"},
        {"DOUBLE", "1.7976931348623155e308", "1.7976931348623157e308"},
        {"FLOAT", "0.1", "0.10000000149011612"},
        {"BIGINT", "9223372036854775806", "9223372036854775807"},
        {"TIMESTAMP", "'2020-01-01 12:00:00.000001'", "'2020-01-01 12:00:00.000002'", true},
        {"TIME", "'12:00:00.000001'", "'12:00:00.000002'", true},
        {"VARCHAR(10)", "NULL", "''"},
        {"CHAR(3)", "NULL", "''"},
        {"VARCHAR(10)", "''", "' '"},
    }, GetParam());
}

// A column declared to compare without case or trailing blanks takes 'a',
// 'A' and 'a ' for one; in a table of no key an edit of one of them reached
// the other's row too.
TEST_P(SqLiteExactValues, ATextTheLibraryTakesForAnothersReachesItsOwnRowAlone) {
    Values->CheckLooseTexts({
        {"VARCHAR(10) COLLATE NOCASE", "'a'", "'A'"},
        {"VARCHAR(10) COLLATE RTRIM", "'a'", "'a '"},
        {"VARCHAR(10) COLLATE RTRIM", "'a '", "'a'"},
        {"VARCHAR(10)", "'a'", "'A'"},
    }, GetParam());
}

// A new row takes the row id the library gave it as its key, also one
// beyond 32 bits (which was not held: the key showed empty, and an edit
// found by the key alone was refused); the edit and the deletion then reach
// that row, not the row keyed 1 (the id cut to 32 bits).
TEST_P(SqLiteExactValues, ANewRowsIdBeyondItsKeyColumnNeverFindsAnotherRow) {
    const struct {
        const char* Next;
    } cases[] = {{"2147483647"}, {"4294967297"}, {"9223372036854775807"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Next);
        const std::string table = Values->NewTable("ID INTEGER PRIMARY KEY AUTOINCREMENT, N VARCHAR(10)");
        Values->Run("INSERT INTO " + table + " (ID, N) VALUES (1, 'other')");
        Values->Run("INSERT INTO " + table + " (ID, N) VALUES (" + std::to_string(std::stoll(c.Next) - 1) + ", 'x')");
        Values->Run("DELETE FROM " + table + " WHERE N = 'x'");
        const auto stored = [&] {
            return Stored("SELECT group_concat(ID || ':' || N) FROM (SELECT ID, N FROM " + table + " ORDER BY ID)");
        };
        const std::string other = "1:other,";
        TDsQuery query(nullptr);
        Values->Prepare(query, GetParam(), "SELECT ID, N FROM " + table);
        query.Open();
        query.Append();
        query.FieldByName("N")->SetAsString("new");
        query.Post();
        EXPECT_EQ(query.FieldByName("ID")->GetAsString(), c.Next);
        EXPECT_EQ(stored(), other + c.Next + ":new");
        query.Edit();
        query.FieldByName("N")->SetAsString("edited");
        query.Post();
        EXPECT_EQ(stored(), other + c.Next + ":edited");
        query.Delete();
        EXPECT_EQ(stored(), "1:other");
    }
}

// A row of every kind SQLite keeps at its edges, numbers kept as texts in
// typed columns among them: an edit of another column leaves each value as
// stored, its kind and bytes.
TEST_P(SqLiteExactValues, AnEditOfAnotherColumnLeavesARowOfEdgeValuesAsStored) {
    Values->CheckEdgeRowUntouched(
        {
            {"IMIN", "INTEGER", "-9223372036854775808", "typeof(IMIN) || ':' || IMIN"},
            {"IMAX", "BIGINT", "9223372036854775807", "typeof(IMAX) || ':' || IMAX"},
            {"RMAX", "REAL", "1.7976931348623157e308", "typeof(RMAX) || ':' || printf('%!.17g', RMAX)"},
            {"RMIN", "DOUBLE", "4.9e-324", "typeof(RMIN) || ':' || printf('%!.17g', RMIN)"},
            {"RNEG", "REAL", "-0.0", "typeof(RNEG) || ':' || printf('%!.17g', RNEG)"},
            {"T", "TEXT", "CAST(x'61006200f09f9880' AS TEXT)", "typeof(T) || ':' || hex(T)"},
            {"B", "BLOB", "x'00ff00'", "typeof(B) || ':' || hex(B)"},
            {"D1", "DATE", "'0001-01-01'", "typeof(D1) || ':' || hex(D1)"},
            {"T9", "DATETIME", "'9999-12-31 23:59:59.999'", "typeof(T9) || ':' || hex(T9)"},
            {"TF", "TIMESTAMP", "'2020-01-01 12:00:00.123456'", "typeof(TF) || ':' || hex(TF)"},
            {"NT", "DECIMAL(18,2)", "'1,50'", "typeof(NT) || ':' || hex(NT)"},
            {"NI", "INTEGER", "'0x10'", "typeof(NI) || ':' || hex(NI)"},
            {"NW", "NUMERIC(30,2)", "'123456789012345678901234567.89'", "typeof(NW) || ':' || hex(NW)"},
            {"DX", "DATE", "'2020-02-30'", "typeof(DX) || ':' || hex(DX)"},
            {"DR", "DATETIME", "2459000.123456789", "typeof(DR) || ':' || printf('%!.17g', DR)"},
            {"IR", "INTEGER", "1.5", "typeof(IR) || ':' || printf('%!.17g', IR)"},
            {"BT", "BLOB", "'a text'", "typeof(BT) || ':' || hex(BT)"},
            {"TB", "VARCHAR(8)", "x'00ff'", "typeof(TB) || ':' || hex(TB)"},
        },
        GetParam());
}

// A date and time whose time of day is out of range ("24:00:00", a leap
// second, minute 60) reads as another moment than the text stored (the
// day's last millisecond, the date alone): it is not taken for that moment
// when the row is found. Such a key
// was: an edit or a deletion of its row reached the row keyed by the date at
// midnight instead and was told done (by the key alone), or was refused as
// changed by another user (by every column). Found by the key alone, the
// row is now refused by name; found by every column, or where the moment
// is no key, it is found by the text stored and takes the change alone.
TEST_P(SqLiteExactValues, ATimeOfDayOutOfRangeIsNotTakenForTheDateAlone) {
    struct Case {
        const char* Type;
        const char* Text;
    };
    const Case cases[] = {
        {"DATETIME", "2020-01-01 24:00:00"},
        {"TIMESTAMP", "2016-12-31 23:59:60"},
        {"DATETIME", "2020-01-01 12:60:00"},
    };
    const auto rows = [&](const std::string& Table) {
        return Stored("SELECT group_concat(K || '=' || N, ' ') FROM (SELECT * FROM " + Table + " ORDER BY N)");
    };
    for (const Case& c : cases) {
        const std::string day = std::string(c.Text).substr(0, 10);
        for (const bool remove : {false, true}) {
            SCOPED_TRACE(std::string(c.Type) + " " + c.Text + (remove ? " delete" : " edit"));
            const std::string keyed = Values->NewTable(std::string("K ") + c.Type + " NOT NULL PRIMARY KEY, N VARCHAR(10)");
            Values->Run("INSERT INTO " + keyed + " VALUES ('" + c.Text + "', 'mine')");
            Values->Run("INSERT INTO " + keyed + " VALUES ('" + day + " 00:00:00', 'other')");
            const std::string before = rows(keyed);
            const std::string plain = Values->NewTable(std::string("ID INTEGER PRIMARY KEY, K ") + c.Type + ", N VARCHAR(10)");
            Values->Run("INSERT INTO " + plain + " (ID, K, N) VALUES (1, '" + c.Text + "', 'mine')");
            Values->Run("INSERT INTO " + plain + " (ID, K, N) VALUES (2, '" + day + " 00:00:00', 'other')");
            for (const std::string& table : {keyed, plain}) {
                TDsQuery query(nullptr);
                Values->Prepare(query, GetParam(), "SELECT * FROM " + table + " WHERE N = 'mine'");
                query.Open();
                const std::string error = EditOrDelete(query, remove);
                if (table == keyed && GetParam() == wmWhereKeyOnly) {
                    EXPECT_NE(error.find("its key K holds a value the dataset does not keep exactly"), std::string::npos)
                        << error;
                    EXPECT_EQ(rows(keyed), before);
                } else {
                    EXPECT_EQ(error, "no error");
                    EXPECT_EQ(rows(table), (remove ? "" : std::string(c.Text) + "=edited ") + day + " 00:00:00=other");
                }
            }
        }
    }
}

// The day's end "24:00:00" and the leap second "23:59:60" show as the day's
// last millisecond, 23:59:59.999 of their day, and sort after every other
// time of it, where they showed its first moment, 00:00:00; an edit of
// another column leaves them as stored.
TEST_P(SqLiteExactValues, TheDaysEndShowsAsTheDaysLastMillisecond) {
    const std::string table = Values->NewTable("ID INTEGER PRIMARY KEY, S TIMESTAMP, T TIME, N VARCHAR(10)");
    Values->Run("INSERT INTO " + table + " VALUES (1, '2020-01-01 24:00:00', '24:00:00', 'a'), "
                "(2, '2016-12-31 23:59:60.5', '23:59:60', 'b'), (3, '1850-06-30 24:00:00.000', '23:59:59.998', 'c'), "
                "(4, '2020-01-01 00:00:00', '00:00:00', 'd'), (5, '2020-01-01 24:00:00.5', '24:00:01', 'e')");
    const std::string before = Stored("SELECT group_concat(S || ' ' || T, ',') FROM (SELECT * FROM " + table + " ORDER BY ID)");
    TDsQuery query(nullptr);
    Values->Prepare(query, GetParam(), "SELECT ID, S, T, N FROM " + table + " ORDER BY ID");
    query.SetUpdateMode(umUpdateAll);
    query.Open();
    const char* const shown[][2] = {
        {"2020-01-01 23:59:59.999", "23:59:59.999"},
        {"2016-12-31 23:59:59.999", "23:59:59.999"},
        {"1850-06-30 23:59:59.999", "23:59:59.998"},
        {"2020-01-01 00:00:00.000", "00:00:00.000"},
        {"2020-01-01 00:00:00.000", "00:00:00.000"},
    };
    for (const auto& row : shown) {
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", query.FieldByName("S")->GetAsDateTime()), row[0]);
        EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", query.FieldByName("T")->GetAsDateTime()), row[1]);
        query.Edit();
        query.FieldByName("N")->SetAsString("edited");
        EXPECT_EQ(ErrorOf([&] { query.Post(); }), "no error");
        query.Next();
    }
    const auto order = [&](const char* Fields) {
        query.SetIndexFieldNames(Fields);
        std::string ids;
        for (query.First(); !query.GetEof(); query.Next()) ids += query.FieldByName("ID")->GetAsString();
        return ids;
    };
    // '24:00:01' is a time the clock lacks: null, first.
    EXPECT_EQ(order("T"), "54312");
    // Rows 4 and 5 show the same moment: they stay in the order of their ids.
    order("ID");
    EXPECT_EQ(order("S"), "32451");
    EXPECT_EQ(Stored("SELECT group_concat(S || ' ' || T, ',') FROM (SELECT * FROM " + table + " ORDER BY ID)"), before);
    EXPECT_EQ(Stored("SELECT group_concat(N, ',') FROM " + table), "edited,edited,edited,edited,edited");
}

// A primary key that is no row id keeps null, in any number of rows. Found
// by such a key, an edit or a deletion of one row changed or deleted every
// row of a null key and was told done; now the rows found are counted
// first, and a null key that another row shares is refused by name. A row
// the other columns tell apart (every column compared) or whose null key is
// its own alone takes the change alone.
TEST_P(SqLiteExactValues, ANullKeySharedByAnotherRowReachesNoRowButItsOwn) {
    struct Case {
        std::vector<const char*> Rows;  // the values of (K, N), the first the row changed
        bool SharedByKey;               // the key alone finds another row as well
        bool SharedByAll;               // so does every column
    };
    const Case cases[] = {
        {{"NULL, 'mine'", "NULL, 'other'", "'a', 'keyed'"}, true, false},
        {{"NULL, 'mine'", "'a', 'keyed'"}, false, false},
        {{"NULL, 'mine'", "NULL, 'mine'", "'a', 'keyed'"}, true, true},
    };
    const auto rows = [&](const std::string& Table) {
        return Stored("SELECT group_concat(ifnull(K, 'null') || '=' || N, ' ') FROM (SELECT * FROM " + Table +
                      " ORDER BY rowid)");
    };
    for (const Case& c : cases) {
        for (const bool remove : {false, true}) {
            SCOPED_TRACE(std::to_string(c.Rows.size()) + " rows" + (c.SharedByKey ? ", key shared" : "") +
                         (remove ? ", delete" : ", edit"));
            const std::string table = Values->NewTable("K VARCHAR(10) PRIMARY KEY, N VARCHAR(10)");
            for (const char* row : c.Rows) Values->Run("INSERT INTO " + table + " VALUES (" + row + ")");
            const std::string before = rows(table);
            TDsQuery query(nullptr);
            Values->Prepare(query, GetParam(), "SELECT K, N FROM " + table + " ORDER BY rowid");
            query.Open();
            const std::string error = EditOrDelete(query, remove);
            if (GetParam() == wmWhereKeyOnly ? c.SharedByKey : c.SharedByAll) {
                EXPECT_EQ(error, "The row cannot be found alone: its key K is null, as another row's key is");
                EXPECT_EQ(rows(table), before);
            } else {
                EXPECT_EQ(error, "no error");
                const std::string first = std::string("null=mine");
                EXPECT_EQ(rows(table), remove ? before.substr(first.size() + 1)
                                              : "null=edited" + before.substr(first.size()));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WhereModes, SqLiteExactValues,
                         ::testing::Values(wmWhereKeyOnly, wmWhereAll),
                         WhereModeName);

}  // namespace
