/*
 * Checks the helpers around database connections: taking a connection URL apart, deciding which
 * SQL types convert, wrapping errors, reading catalogue patterns and classifying SQL text by its
 * words. Many tests are tables of cases run by one loop, with the input streamed into the failure
 * message so that a failing row can be told from its neighbours. The URL tests go through Resolve,
 * which gathers the output parameters into one value, and SqlError, which turns a raised
 * EDsSQLException into its text so that it can be compared like any other result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "rtl/SysUtils.h"

namespace {

struct ResolvedUrl {
    std::string Host;
    // Starts at -1 so that the 0 expected of a URL without a port must have been written by
    // ResolveDatabaseUrl and cannot be a leftover.
    int32_t Port = -1;
    std::string Database;
    std::string User;
    std::string Password;
    // The parameters as "name=value" lines, those of the URL before those of the caller's list.
    std::vector<std::string> Info;
};

// A null info means that the URL alone supplies the parameters. Each call starts from a new struct
// and a new list, so nothing carries over between URLs, and exceptions pass through to the test.
ResolvedUrl Resolve(const std::string& url, const TStrings* info = nullptr) {
    ResolvedUrl r;
    TStringList resultInfo;
    ResolveDatabaseUrl(url, info, r.Host, r.Port, r.Database, r.User, r.Password, resultInfo);
    r.Info = resultInfo.ToVector();
    return r;
}

// The message of the EDsSQLException that f raises.
std::string SqlError(const std::function<void()>& f) {
    try {
        f();
    } catch (const EDsSQLException& e) {
        // Checked here so that each test comparing a message also checks the code. An exception of
        // another type is not caught and fails the test.
        EXPECT_EQ(e.GetErrorCode(), -1);
        return e.Message();
    }
    // Differs from every message the tests expect, so a call that raises nothing shows up as a
    // mismatch in the caller.
    return "(nothing raised)";
}

TEST(DsDbcUtilsUrl, FullForm) {
    const auto r = Resolve("qdbc:mysql://server:3307/quorvdb?UID=ana;PWD=s3cr=t");
    EXPECT_EQ(r.Host, "server");
    EXPECT_EQ(r.Port, 3307);
    EXPECT_EQ(r.Database, "quorvdb");
    EXPECT_EQ(r.User, "ana");
    // Only the first "=" parts the name from the value: "PWD=s3cr=t" gives "s3cr=t".
    EXPECT_EQ(r.Password, "s3cr=t");
    // The user and password are copied out of the parameters, not removed from them.
    EXPECT_EQ(r.Info, (std::vector<std::string>{"UID=ana", "PWD=s3cr=t"}));
}

TEST(DsDbcUtilsUrl, HostAndDatabaseForms) {
    auto r = Resolve("qdbc:mysql:quorvdb");
    // Without "//" all that follows the protocol is the database, and the host falls back to
    // localhost. An empty host written between slashes, as in "///quorvdb" below, stays empty
    // instead.
    EXPECT_EQ(r.Host, "localhost");
    EXPECT_EQ(r.Port, 0);
    EXPECT_EQ(r.Database, "quorvdb");

    r = Resolve("qdbc:mysql://server/");
    EXPECT_EQ(r.Host, "server");
    EXPECT_EQ(r.Port, 0);
    EXPECT_EQ(r.Database, "");

    r = Resolve("qdbc:mysql:///quorvdb");
    EXPECT_EQ(r.Host, "");
    EXPECT_EQ(r.Database, "quorvdb");

    // The empty piece between the two semicolons is dropped, while the blanks inside a value are
    // kept.
    r = Resolve("qdbc:mysql://h/?x=1;;y= 2 ");
    EXPECT_EQ(r.Host, "h");
    EXPECT_EQ(r.Database, "");
    EXPECT_EQ(r.Info, (std::vector<std::string>{"x=1", "y= 2 "}));
}

// A "?" of the database name is written "%3F" and a "%" "%25"; any other
// "%" stays as it is, so that a name written by hand keeps working.
TEST(DsDbcUtilsUrl, TheDatabaseTakesItsEscapedCharactersBack) {
    // Decoding is a single pass: in "a%253Fb" the "%25" becomes "%", and the "3F" after it is not
    // joined to that "%" for a second decoding, so the name is "a%3Fb" and not "a?b".
    const struct {
        std::string Url, Database;
    } cases[] = {
        {"qdbc:sqlite:/tmp/a%3Fb.db?x=1", "/tmp/a?b.db"},
        {"qdbc:sqlite:/tmp/a%3fb.db", "/tmp/a?b.db"},
        {"qdbc:sqlite:/tmp/100%25.db", "/tmp/100%.db"},
        {"qdbc:sqlite:/tmp/a%253Fb", "/tmp/a%3Fb"},
        {"qdbc:sqlite:/tmp/100%.db", "/tmp/100%.db"},
        {"qdbc:sqlite:/tmp/a%20b%", "/tmp/a%20b%"},
        {"qdbc:mysql://h/a#b&c;d=e?PWD=x", "a#b&c;d=e"},
    };
    for (const auto& c : cases) EXPECT_EQ(Resolve(c.Url).Database, c.Database) << c.Url;
    // The escaped question mark does not start the parameters; the literal one after it does.
    EXPECT_EQ(Resolve("qdbc:sqlite:/tmp/a%3Fb.db?x=1").Info, std::vector<std::string>{"x=1"});
}

TEST(DsDbcUtilsUrl, TheDatabasePartRoundTrips) {
    // Names that already look escaped are the hard ones: if the "%" of "a%3Fb" were left as it is,
    // the name would come back as "a?b".
    for (const std::string name : {"quorvdb", "a?b", "??", "100%", "a%3Fb", "%25", "a#b&c;d=e",
                                   "/tmp/with space \xf0\x9f\x98\x80.db", ""}) {
        const std::string part = UrlDatabasePart(name);
        // A bare "?" would end the database name and turn its remainder into parameters.
        EXPECT_EQ(part.find('?'), std::string::npos) << name;
        EXPECT_EQ(Resolve("qdbc:mysql://h/" + part + "?PWD=p").Database, name);
    }
    EXPECT_EQ(UrlDatabasePart("quorvdb"), "quorvdb");
}

TEST(DsDbcUtilsUrl, UserAndPasswordPrecedence) {
    // UID wins over username and PWD over password even when they come later in the URL; the case
    // of the name does not matter.
    EXPECT_EQ(Resolve("qdbc:mysql:db?username=a;UID=b").User, "b");
    EXPECT_EQ(Resolve("qdbc:mysql:db?password=p;PWD=q").Password, "q");
    EXPECT_EQ(Resolve("qdbc:mysql:db?uid=lower").User, "lower");

    // The caller's list is appended after the URL's parameters and the first match wins, so
    // username=a hides username=c, while the password, absent from the URL, comes from the list.
    TStringList info{"username=c", "password=z"};
    const auto r = Resolve("qdbc:mysql:db?username=a", &info);
    EXPECT_EQ(r.User, "a");
    EXPECT_EQ(r.Password, "z");
    EXPECT_EQ(r.Info, (std::vector<std::string>{"username=a", "username=c", "password=z"}));
}

TEST(DsDbcUtilsUrl, MalformedUrlsRaise) {
    // The "//" form needs a slash after the host and port even when no database follows, and a "?"
    // does not stand in for it. A bracketed host needs its closing bracket, with no stray text
    // after it.
    for (const std::string url : {"qdbc:mysql://server", "qdbc:mysql//x", "qdbc:",
                                  "qdbc:mysql://server:3306", "qdbc:mysql://server:3306?x=1",
                                  "qdbc:mysql://server?x=1", "qdbc:mysql://[::1", "qdbc:mysql://[::1]",
                                  "qdbc:mysql://[::1]?x=1", "qdbc:mysql://[::1]x/db"}) {
        EXPECT_EQ(SqlError([&] { Resolve(url); }), "Incorrect connection URL: " + url) << url;
    }
    // A port that is no number raises the conversion error itself, which SqlError would not catch.
    EXPECT_THROW(Resolve("qdbc:mysql://server:abc/db"), EConvertError);
}

TEST(DsDbcUtilsUrl, ProtocolFromUrl) {
    // One name is a prefix of the other, so a match on the prefix alone would give "mysql" for a
    // "mysql-5" URL.
    const TStringDynArray protocols{"mysql", "mysql-5"};
    EXPECT_EQ(GetProtocolFromUrl("qdbc:mysql-5://h/db", protocols), "mysql-5");
    // The comparison respects case, and the message repeats the name as the URL spells it.
    EXPECT_EQ(SqlError([&] { GetProtocolFromUrl("qdbc:MySQL:db", protocols); }),
              "Unsupported protocol: MySQL");
    // A protocol counts only when it is not empty and a second colon closes it, so "qdbc:mysql" is
    // malformed although mysql is supported.
    for (const std::string url : {"qdbc::db", "qdbc", "qdbc:mysql"})
        EXPECT_EQ(SqlError([&] { GetProtocolFromUrl(url, protocols); }),
                  "Incorrect connection URL: " + url);
}

TEST(DsDbcUtils, ConversionMatrix) {
    // Collects the ordinals of the source types that convert to the given target, in ascending
    // order, which is the order the expected lists must have.
    auto allowed = [](TDsSQLType result) {
        std::vector<int> from;
        // Relies on the enumerators being contiguous; a type added after stBinaryStream would not
        // be visited.
        for (int t = stUnknown; t <= stBinaryStream; ++t)
            if (CheckConversion(static_cast<TDsSQLType>(t), result)) from.push_back(t);
        return from;
    };
    // The expected lists hold plain ordinals, so inserting a type in the middle of the enum shifts
    // them.
    const std::vector<int> scalars{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (TDsSQLType t : {stBoolean, stByte, stShort, stInteger, stLong, stFloat, stDouble,
                         stBigDecimal})
        EXPECT_EQ(allowed(t), scalars) << GetSQLTypeName(t);
    std::vector<int> every;
    for (int t = 0; t <= 17; ++t) every.push_back(t);
    // The two string types accept every source, stUnknown included.
    EXPECT_EQ(allowed(stString), every);
    EXPECT_EQ(allowed(stUnicodeString), every);
    EXPECT_EQ(allowed(stBytes), (std::vector<int>{9, 10, 11, 15, 16, 17}));
    EXPECT_EQ(allowed(stDate), (std::vector<int>{9, 10, 12, 14}));
    EXPECT_EQ(allowed(stTime), (std::vector<int>{9, 10, 13, 14}));
    EXPECT_EQ(allowed(stTimestamp), (std::vector<int>{9, 10, 12, 13, 14}));
    // A stream accepts only its own kind, not even a string.
    EXPECT_EQ(allowed(stAsciiStream), (std::vector<int>{15}));
    EXPECT_EQ(allowed(stUnicodeStream), (std::vector<int>{16}));
    EXPECT_EQ(allowed(stBinaryStream), (std::vector<int>{17}));
    // Nothing converts to stUnknown, itself included.
    EXPECT_EQ(allowed(stUnknown), (std::vector<int>{}));
}

TEST(DsDbcUtils, TypeNames) {
    EXPECT_EQ(GetSQLTypeName(stBoolean), "Boolean");
    EXPECT_EQ(GetSQLTypeName(stBigDecimal), "BigDecimal");
    EXPECT_EQ(GetSQLTypeName(stUnicodeString), "UnicodeString");
    EXPECT_EQ(GetSQLTypeName(stBinaryStream), "BinaryStream");
    EXPECT_EQ(GetSQLTypeName(stUnknown), "Unknown");
    // A value past the last enumerator must give the fallback name too.
    EXPECT_EQ(GetSQLTypeName(static_cast<TDsSQLType>(40)), "Unknown");
}

TEST(DsDbcUtils, ReraiseAsSQLException) {
    try {
        try {
            // Reaches the helper as a plain std::exception, yet keeps its status and its code of
            // 0, so the helper has to recognise the actual type. The EConvertError below has no
            // such details and gets the code -1.
            throw EDsSQLException::CreateWithStatus("42S02", "no table");
        } catch (const std::exception& e) {
            ReraiseAsSQLException(e);
        }
    } catch (const EDsSQLException& e) {
        EXPECT_EQ(e.Message(), "no table");
        EXPECT_EQ(e.GetErrorCode(), 0);
        EXPECT_EQ(e.GetStatusCode(), "42S02");
    }
    try {
        try {
            throw EConvertError("bad number");
        } catch (const std::exception& e) {
            ReraiseAsSQLException(e);
        }
    } catch (const EDsSQLException& e) {
        EXPECT_EQ(e.Message(), "bad number");
        EXPECT_EQ(e.GetErrorCode(), -1);
    }
}

TEST(DsDbcUtils, StatementParameterFallsBackToTheConnection) {
    // "chunk_size=" has an empty value, which counts as not set, so the connection's 4096 is
    // taken; names match in any case. A value that is set, like fetch=10, hides the connection's.
    TStringList statement{"chunk_size=", "fetch=10"};
    TStringList connection{"CHUNK_SIZE=4096", "fetch=1"};
    EXPECT_EQ(DefineStatementParameter(&statement, &connection, "chunk_size", "0"), "4096");
    EXPECT_EQ(DefineStatementParameter(&statement, &connection, "fetch", "0"), "10");
    // The connection's list may be null; the default is then the last resort.
    EXPECT_EQ(DefineStatementParameter(&statement, nullptr, "other", "d"), "d");
}

TEST(DsDbcUtils, QuotingForMetadataQueries) {
    // An empty text becomes the bare word null, without quotes; a quote inside a text is doubled.
    EXPECT_EQ(QuoteOrNull("", '\''), "null");
    EXPECT_EQ(QuoteOrNull("O'Hara", '\''), "'O''Hara'");
    // The default is returned as given, not quoted.
    EXPECT_EQ(QuoteOrDefault("", "default", '"'), "default");
    EXPECT_EQ(QuoteOrDefault("a\"b", "default", '"'), "\"a\"\"b\"");
    // In a LIKE comparison "%" matches any name, so an empty pattern puts no limit on the query.
    EXPECT_EQ(PatternOrAll(""), "%");
    EXPECT_EQ(PatternOrAll("ALU%"), "ALU%");
}

}  // namespace

// Floats become integers only when they fit the target; the error names the
// column and the target type.
TEST(CheckedFloatToIntegerTest, FitsOrRaisesNamingTheColumn) {
    // 2^63, one more than INT64_MAX, is the first positive value that a 64-bit integer cannot
    // hold, while its negative is exactly INT64_MIN.
    const long double two63 = 9223372036854775808.0L;
    // The fraction is cut off toward zero before the range counts: 2147483647.9 fits as 2147483647
    // and -32768.5 as -32768, but 2147483648.0 does not fit. NaN needs its own attention, since it
    // compares false with both bounds.
    const struct {
        long double Value;
        TDsSQLType Target;
        bool Fits;
        // Compared only when Fits is true; the other rows just hold 0.
        int64_t Result;
    } cases[] = {{1e30L, stLong, false, 0},
                 {-1e30L, stLong, false, 0},
                 {two63, stLong, false, 0},
                 {-two63, stLong, true, INT64_MIN},
                 {two63 - 1024, stLong, true, INT64_MAX - 1023},
                 {-2.9L, stLong, true, -2},
                 {2147483647.9L, stInteger, true, 2147483647},
                 {2147483648.0L, stInteger, false, 0},
                 {-32768.5L, stShort, true, -32768},
                 {32768.0L, stShort, false, 0},
                 {-128.99L, stByte, true, -128},
                 {128.0L, stByte, false, 0},
                 {std::numeric_limits<long double>::quiet_NaN(), stLong, false, 0},
                 {std::numeric_limits<long double>::infinity(), stInteger, false, 0}};
    for (const auto& c : cases) {
        if (c.Fits) {
            EXPECT_EQ(CheckedFloatToInteger(c.Value, "AMOUNT", c.Target), c.Result)
                << static_cast<double>(c.Value);
        } else {
            try {
                CheckedFloatToInteger(c.Value, "AMOUNT", c.Target);
                // Reached only when nothing was raised; it records the failure and lets the
                // remaining rows run.
                ADD_FAILURE() << "no error for " << static_cast<double>(c.Value);
            } catch (const EDsSQLException& e) {
                EXPECT_EQ(e.Message(), "Conversion error for field \"AMOUNT\" to SQLType \"" +
                                           GetSQLTypeName(c.Target) + "\"");
            }
        }
    }
}

// A catalogue pattern read with its driver's escape string: the name it
// stands for when it has no wildcard, and the LIKE pattern for a
// one-character escape.
TEST(ParseCatalogPatternTest, EscapesBecomeNamesOrLikePatterns) {
    // In "a//////_b" with the escape "//", the first two pairs stand for one literal "//" and the
    // third escapes the underscore, giving the name "a//_b". An escape before an ordinary
    // character, as in "meta\x", is literal text and so appears doubled in the LIKE pattern.
    const struct {
        const char* Pattern;
        const char* Escape;
        bool IsName;
        const char* Name;
        const char* Like;
    } cases[] = {{"VIDA\\_ACADEMICA", "\\", true, "VIDA_ACADEMICA", "VIDA\\_ACADEMICA"},
                 {"VIDA_ACADEMICA", "\\", false, "VIDAACADEMICA", "VIDA_ACADEMICA"},
                 {"a//_b//%c", "//", true, "a_b%c", "a\\_b\\%c"},
                 {"a//////_b", "//", true, "a//_b", "a//\\_b"},
                 {"x%", "/", false, "x", "x%"},
                 {"meta\\x", "\\", true, "meta\\x", "meta\\\\x"},
                 {"p\\\\q", "\\", true, "p\\q", "p\\\\q"},
                 {"", "/", true, "", ""}};
    for (const auto& c : cases) {
        // The last argument is the escape character written into LikePattern, whatever escape the
        // driver's own pattern used.
        const TDsCatalogPattern parsed = ParseCatalogPattern(c.Pattern, c.Escape, '\\');
        EXPECT_EQ(parsed.IsName, c.IsName) << c.Pattern;
        // A pattern with a wildcard stands for no single name, so the Name of those rows is not
        // compared.
        if (c.IsName) {
            EXPECT_EQ(parsed.Name, c.Name) << c.Pattern;
        }
        EXPECT_EQ(parsed.LikePattern, c.Like) << c.Pattern;
    }
}

// Whether a cached answer's pattern may name a table is what the parsed
// pattern says: a wildcard, or the name it stands for in upper case. Asked
// of patterns made of the characters that matter, every one up to five long.
TEST(ParseCatalogPatternTest, MayNameAgreesWithTheParsedPattern) {
    // A letter in both cases, the two wildcards and the characters that the escape strings are
    // made of.
    const std::string letters = "aA_%\\/";
    // Upper case throughout, because only the pattern's name is folded before the comparison.
    const std::string tables[] = {"A", "AA", "A_A", "A%", "A\\", "A/", ""};
    int checked = 0;
    std::string pattern;
    // Takes the slower full parse as the reference for CatalogPatternMayName. It reads the shared
    // pattern by reference, so it sees whatever grow has built so far.
    const auto check = [&](const std::string& Escape) {
        for (const std::string& table : tables) {
            const TDsCatalogPattern parsed = ParseCatalogPattern(pattern, Escape);
            const bool expected = !parsed.IsName || UpperCase(parsed.Name) == table;
            ASSERT_EQ(CatalogPatternMayName(pattern, Escape, table), expected)
                << "pattern " << pattern << " escape " << Escape << " table " << table;
            ++checked;
        }
    };
    // Walks the patterns depth first. It is a std::function because a lambda held in an auto
    // variable cannot call itself by name.
    std::function<void(size_t)> grow = [&](size_t Length) {
        check("\\");
        check("//");
        check("");
        // Tested after the checks, so that shorter patterns, the empty one included, and those of
        // full length are all checked.
        if (Length == 0) return;
        for (const char c : letters) {
            pattern.push_back(c);
            grow(Length - 1);
            // Undoes the push so that the next letter extends the same prefix.
            pattern.pop_back();
        }
    };
    grow(5);
    // Lengths 0 to 5 over six letters make 9331 patterns; with three escapes and seven tables that
    // is 195951 checks. The bound guards against a walk that stops early.
    EXPECT_GT(checked, 100000);
}

// A statement that may change the columns a table has is told by its words
// outside quotes, in any case.
TEST(DsDbcUtils, MayChangeSchemaReadsTheWordsOutsideQuotes) {
    // Whole words count, so "created" is not CREATE, and a doubled quote keeps the text open, so
    // the CREATE after "it''s" is still quoted. A later statement in the same text counts as well.
    const struct {
        const char* SQL;
        bool Changes;
    } cases[] = {
        {"CREATE TABLE t (a int)", true},
        {"  alter table t add b int", true},
        {"DROP TABLE IF EXISTS t", true},
        {"rename table t to u", true},
        {"INSERT INTO t VALUES (1); Drop TABLE u", true},
        {"SELECT created, dropped FROM t", false},
        {"SELECT * FROM t WHERE name = 'DROP' OR `alter` = 1", false},
        {"UPDATE t SET name = 'it''s CREATE'", false},
        {"SELECT \"Create\" FROM t", false},
        {"SELECT 1", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MayChangeSchema(c.SQL), c.Changes) << c.SQL;
}

// A statement that may set the session's own settings is told by its words
// outside quotes, in any case, comments included; a quoted text not read
// for sure (a backslash in it, or no closing quote) counts as one.
TEST(DsDbcUtils, MaySetSessionReadsTheWordsOutsideQuotes) {
    // The answer leans toward true: an ordinary UPDATE counts because of its SET, while the longer
    // word "settings" does not.
    const struct {
        const char* SQL;
        bool Sets;
    } cases[] = {
        {"SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED", true},
        {"set @@session.tx_isolation = 'SERIALIZABLE'", true},
        {"/*!40101 Set SESSION binlog_format = STATEMENT */", true},
        {"CALL quorvdb.muda()", true},
        {"execute s", true},
        {"BEGIN NOT ATOMIC SELECT 1; END", true},
        {"UPDATE t SET a = 1", true},
        {"SELECT 'it\\'s', 1; SET autocommit = 0", true},
        {"SELECT 'unclosed SET", true},
        {"SELECT settings, `set`, \"Set\", 'SET' FROM t WHERE a = 'it''s'", false},
        {"CREATE TEMPORARY TABLE H SELECT * FROM quorvdb.NOTAS WHERE MATRICULA = \"23C001\"", false},
        {"SHOW SESSION VARIABLES WHERE Variable_name IN ('tx_isolation', 'log_bin')", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MaySetSession(c.SQL), c.Sets) << c.SQL;
}

// A statement that only makes or drops named tables lets the catalogue keep
// what it knows of every other table; any other change (an alteration, a
// rename, a second statement after it) is told as of unknown tables.
TEST(DsDbcUtils, TablesMadeOrDroppedNamesOnlyWhatOneStatementMakesOrDrops) {
    const struct {
        const char* SQL;
        bool Named;
        // Names come without their quotes and schema: s."D" gives "D", and the doubled backtick in
        // `b``c` gives one.
        std::vector<std::string> Tables;
    } cases[] = {
        {"DROP TABLE IF EXISTS GRADE;", true, {"GRADE"}},
        {"drop temporary table a, `b``c`, s.\"D\" cascade", true, {"a", "b`c", "D"}},
        {"Create Temporary Table VIDA select A.* From q.G A Where B.X = \"DROP\";", true, {"VIDA"}},
        {"CREATE TABLE IF NOT EXISTS [my t] (a int)", true, {"my t"}},
        {"CREATE TEMP TABLE s.t AS SELECT 1", true, {"t"}},
        {"CREATE TABLE t (a int); DROP TABLE u", false, {}},
        {"DROP TABLE t; ALTER TABLE u ADD b int", false, {}},
        {"DROP TABLE t, ", false, {}},
        {"ALTER TABLE t ADD b int", false, {}},
        {"RENAME TABLE t TO u", false, {}},
        {"CREATE VIEW v AS SELECT 1", false, {}},
        {"DROP DATABASE d", false, {}},
        {"CREATE TABLE `unclosed", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> tables;
        EXPECT_EQ(TablesMadeOrDropped(c.SQL, tables), c.Named) << c.SQL;
        // After a false answer the list has no meaning for the caller, so it is not compared.
        if (c.Named) {
            EXPECT_EQ(tables, c.Tables) << c.SQL;
        }
    }
}

// A COMMIT or ROLLBACK statement alone ends the transaction; a savepoint's
// rollback, a chain, a longer text or another statement do not.
TEST(DsDbcUtils, EndsTransactionOnlyForAWholeCommitOrRollback) {
    // WORK and a closing semicolon are the only words or signs allowed after the keyword; comments
    // and blanks around it do not count.
    const struct {
        const char* SQL;
        bool Ends;
    } cases[] = {
        {"COMMIT", true},
        {"  commit work ; ", true},
        {"Rollback", true},
        {"ROLLBACK WORK;", true},
        {"ROLLBACK TO SAVEPOINT s", false},
        {"COMMIT AND CHAIN", false},
        {"COMMIT; INSERT INTO t VALUES (1)", false},
        {"COMMITTED", false},
        {"SELECT 'COMMIT'", false},
        {"", false},
        {"/* done */ COMMIT -- now", true},
        {"# done\nROLLBACK", true},
    };
    for (const auto& c : cases) EXPECT_EQ(EndsTransaction(c.SQL), c.Ends) << c.SQL;
}

// A statement's first word is read past blanks and comments; not past a
// comment the server runs, nor into a quoted text or a longer word.
TEST(DsDbcUtils, BeginsWithWordPassesOverComments) {
    // A line comment lasts until a line break, so "-- note DELETE FROM t" holds no statement at
    // all, whereas the same text broken after "note" begins with DELETE.
    const struct {
        const char* SQL;
        const char* Word;
        bool Begins;
    } cases[] = {
        {"update t set a = 1", "UPDATE", true},
        {"/* keep */ UPDATE t SET a = 1", "UPDATE", true},
        {"/* a */ /* b */\n  delete from t", "DELETE", true},
        {"-- note\nDELETE FROM t", "DELETE", true},
        {"# note\r\nINSERT INTO t VALUES (1)", "INSERT", true},
        {"-- note DELETE FROM t", "DELETE", false},
        {"/* UPDATE */ SELECT 1", "UPDATE", false},
        {"/*!UPDATE t SET a = 1 */", "UPDATE", false},
        {"/* never closed UPDATE", "UPDATE", false},
        {"'UPDATE'", "UPDATE", false},
        {"UPDATES", "UPDATE", false},
        {"", "UPDATE", false},
        {"/* x */ BEGIN", "BEGIN", true},
    };
    for (const auto& c : cases) EXPECT_EQ(BeginsWithWord(c.SQL, c.Word), c.Begins) << c.SQL;
    // The transaction helpers must pass over leading comments in the same way.
    EXPECT_TRUE(BeginsTransaction("-- open\nSTART TRANSACTION"));
    EXPECT_TRUE(CommitsTransaction("/* x */ COMMIT"));
}
