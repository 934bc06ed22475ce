// Quoting, character sets, binary text, type mappings and the connection text
// of the PostgreSQL driver, without a server.
#include <gtest/gtest.h>

#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/postgresql/DsDbcPostgreSql.h"
#include "dbc/drivers/postgresql/DsDbcPostgreSqlUtils.h"
#include "dbc/drivers/postgresql/DsPlainPostgreSql8.h"
#include "dbc/drivers/postgresql/DsPostgreSqlToken.h"

namespace {

// Each special byte is written as a backslash and three octal digits: the quote is byte 39, octal
// 047, so O'Neil becomes 'O\047Neil'. The backslash is 134 and the zero byte 000.
TEST(PostgreSqlQuoting, TextLiteralsEscapeQuotesBackslashesAndZeroBytes) {
    struct Case {
        uint8_t Code;
        std::string Text;
        std::string Literal;
    };
    // 6 and 38 are the codes LookupCharacterSetCode returns for UTF8 and for an unknown name in
    // the next test. Only the SJIS code lets a backslash byte through, and only as the second byte
    // of a character.
    const uint8_t utf8 = 6, sjis = 28, other = 38;
    const Case cases[] = {
        {other, "O'Neil", "'O\\047Neil'"},
        {other, "a\\b", "'a\\134b'"},
        {other, std::string("a\0b", 3), "'a\\000b'"},
        {utf8, "x\\", "'x\\134'"},
        {other, "", "''"},
        // In SJIS a second byte 92 belongs to its character and stays as it is.
        {sjis, "\x83\x5C", "'\x83\x5C'"},
        // A quote can never close the literal, in any character set.
        {sjis, "\x83'; DROP TABLE t; --", "'\x83\\047; DROP TABLE t; --'"},
    };
    for (const Case& c : cases) EXPECT_EQ(QuoteTextLiteral(c.Code, c.Text), c.Literal) << c.Text;
    // Binary quoting takes no character set and treats its input as plain bytes. The explicit
    // length 3 keeps the trailing zero byte in the input.
    EXPECT_EQ(QuoteBinaryLiteral(std::string("'\\\0", 3)), "'\\047\\134\\000'");
}

TEST(PostgreSqlQuoting, CharacterSetCodes) {
    const std::pair<const char*, int> cases[] = {
        {"latin1", 8}, {"LATIN1", 8}, {"UTF8", 6}, {"unknown", 38}, {"", 38},
        // Both LATIN1 and LATIN10 occur inside; the longer one wins.
        {"LATIN10X", 17}};
    // Names match in either letter case and also when they only contain a known name. An unknown
    // or empty name falls back to 38 instead of failing.
    for (const auto& [name, code] : cases) EXPECT_EQ(LookupCharacterSetCode(name), code) << name;
}

TEST(PostgreSqlQuoting, LeadingDigits) {
    // Reading stops at the first character that is not a digit, so the 1 at the end of 2beta1 is
    // not counted. A text without leading digits gives 0.
    EXPECT_EQ(LeadingDigitsValue("2beta1"), 2);
    EXPECT_EQ(LeadingDigitsValue("18"), 18);
    EXPECT_EQ(LeadingDigitsValue("beta"), 0);
}

TEST(PostgreSqlBinaryText, EscapeAndHexFormsDecode) {
    // The input is a\047b\\c\' once C++ has read it: octal 047 is the quote, a doubled backslash
    // is one backslash, and a backslash before a quote is dropped.
    EXPECT_EQ(UnquoteBinaryText("a\\047b\\\\c\\'"), "a'b\\c'");
    EXPECT_EQ(UnquoteBinaryText("\\000\\377"), std::string("\0\xFF", 2));
    // A leading \x switches to the hex form, where each two digits are one byte: 41 is A, 42 is B
    // and ff is 255.
    EXPECT_EQ(UnquoteBinaryText("\\x4142ff"), "AB\xFF");
    EXPECT_EQ(UnquoteBinaryText(""), "");
}

TEST(PostgreSqlTypes, MappingsByOidAndByName) {
    // The flag swaps the stream type between two OIDs: when false, 17 is the binary stream and 26
    // a number; when true, 26 is the stream and 17 plain bytes.
    EXPECT_EQ(SQLTypeOfPostgreSQLOid(false, 17), stBinaryStream);
    EXPECT_EQ(SQLTypeOfPostgreSQLOid(true, 17), stBytes);
    EXPECT_EQ(SQLTypeOfPostgreSQLOid(false, 26), stLong);
    EXPECT_EQ(SQLTypeOfPostgreSQLOid(true, 26), stBinaryStream);
    EXPECT_EQ(SQLTypeOfPostgreSQLOid(false, 790), stDouble);
    EXPECT_EQ(SQLTypeOfPostgreSQLOid(false, 1007), stAsciiStream);
    EXPECT_EQ(SQLTypeOfPostgreSQLOid(false, 1043), stString);
    EXPECT_EQ(SQLTypeOfPostgreSQLOid(false, 600), stUnknown);
    // Type names are matched without regard to case. The leading underscore in _int4 is
    // PostgreSQL's mark for an array type, which is read as a text stream.
    EXPECT_EQ(SQLTypeOfPostgreSQLTypeName(false, "MONEY"), stDouble);
    EXPECT_EQ(SQLTypeOfPostgreSQLTypeName(false, "_int4"), stAsciiStream);
    EXPECT_EQ(SQLTypeOfPostgreSQLTypeName(true, "oid"), stBinaryStream);
    EXPECT_EQ(SQLTypeOfPostgreSQLTypeName(false, "oid"), stLong);
    EXPECT_EQ(SQLTypeOfPostgreSQLTypeName(false, "point"), stUnknown);
}

TEST(PostgreSqlPlainDriver, BindingsAndBinaryEscaping) {
    TDsPostgreSQL8PlainDriver plain8;
    TDsPostgreSQL7PlainDriver plain7;
    plain8.Initialize();
    plain7.Initialize();
    EXPECT_EQ(plain8.GetProtocol(), "postgresql-8");
    EXPECT_EQ(plain7.GetDescription(), "Native Plain Driver for PostgreSQL 7.x");
    // These counts pin the number of client functions listed for each version, so adding or
    // removing an entry point means changing the number here.
    EXPECT_EQ(DsPlainPostgreSql8::EntryPoints().size(), 69u);
    EXPECT_EQ(DsPlainPostgreSql7::EntryPoints().size(), 62u);
    // Without a connection the 8.x client still escapes, and the result is a
    // complete literal.
    const std::string escaped = plain8.EscapeBytea("", nullptr);
    EXPECT_EQ(escaped, "''");
    EXPECT_EQ(plain8.UnescapeBytea("\\x"), "");
    EXPECT_EQ(plain8.UnescapeBytea("\\x41ff"), "A\xFF");
    // The backslashes are doubled because the server reads the value twice: the E string turns
    // \\047 into \047, and the bytea input then turns that into the quote.
    EXPECT_EQ(plain7.EscapeBytea(std::string("a'\\\0\xFF", 5), nullptr),
              "E'a\\\\047\\\\134\\\\000\\\\377'");
    EXPECT_EQ(plain7.UnescapeBytea("\\x41ff"), "A\xFF");
    EXPECT_EQ(plain7.ResultErrorField(nullptr, 'C'), "");
}

// The connection text, from a connection the driver makes but does not open.
std::string ConnectionInfo(const std::string& Url) {
    // The driver is declared before the connection, so it is destroyed after it.
    TDsPostgreSQLDriver driver;
    auto connection = driver.Connect(Url, nullptr);
    auto* postgres = dynamic_cast<TDsPostgreSQLConnection*>(connection.get());
    // A fatal assertion cannot be used in a function that returns a value, so the return below
    // handles a failed cast itself.
    EXPECT_TRUE(postgres);
    EXPECT_TRUE(connection->IsClosed());
    return postgres ? postgres->BuildConnectionInfo() : std::string();
}

// A name gives host= and a numeric address hostaddr=, and a missing port becomes 5432. When
// sslmode is set, requiressl is left out. A timeout that is no number, such as x, is dropped,
// while 0 is passed on. An empty password is written as '' so that the key still has a value.
TEST(PostgreSqlConnectionInfo, Texts) {
    const std::pair<const char*, const char*> cases[] = {
        {"qdbc:postgresql://db.example/school?username=ann;password=pw",
         "host=db.example port=5432 dbname=school user=ann password=pw"},
        {"qdbc:postgresql-8://127.0.0.1:6000/school?UID=ann;PWD=pw",
         "hostaddr=127.0.0.1 port=6000 dbname=school user=ann password=pw"},
        {"qdbc:postgresql-7://h/d?UID=u;PWD=p;sslmode=require;requiressl=1;timeout=0",
         "host=h port=5432 dbname=d user=u password=p sslmode=require connect_timeout=0"},
        {"qdbc:postgresql://h/d?UID=u;PWD=p;requiressl=1;timeout=x",
         "host=h port=5432 dbname=d user=u password=p requiressl=1"},
        // Values the client would misread are quoted.
        {"qdbc:postgresql://h/d?UID=u;PWD=a b'c",
         "host=h port=5432 dbname=d user=u password='a b\\'c'"},
        {"qdbc:postgresql://h/d?UID=u", "host=h port=5432 dbname=d user=u password=''"},
    };
    for (const auto& [url, info] : cases) EXPECT_EQ(ConnectionInfo(url), info) << url;
}

TEST(PostgreSqlDriver, ProtocolsAndVersion) {
    TDsPostgreSQLDriver driver;
    EXPECT_EQ(driver.GetSupportedProtocols(),
              (TStringDynArray{"postgresql", "postgresql-7", "postgresql-8"}));
    EXPECT_TRUE(driver.AcceptsURL("qdbc:postgresql-8://h/d"));
    EXPECT_FALSE(driver.AcceptsURL("qdbc:postgresql-9://h/d"));
    EXPECT_EQ(driver.GetPlainDriver("qdbc:postgresql-7://h/d")->GetProtocol(), "postgresql-7");
    // The protocol without a version uses the 8.x client.
    EXPECT_EQ(driver.GetPlainDriver("qdbc:postgresql://h/d")->GetProtocol(), "postgresql-8");
    EXPECT_EQ(driver.GetMinorVersion(), 3);
    // The dialect's tokenizer, made once and kept.
    const IDsTokenizerPtr tokenizer = driver.GetTokenizer();
    EXPECT_TRUE(std::dynamic_pointer_cast<TDsPostgreSQLTokenizer>(tokenizer));
    // The first pointer is still held here, so a newly made tokenizer could not reuse its address
    // and match by chance.
    EXPECT_EQ(driver.GetTokenizer().get(), tokenizer.get());
}

TEST(PostgreSqlConnection, UnsupportedIsolationLevelsChangeNothing) {
    TDsPostgreSQLDriver driver;
    auto connection = driver.Connect("qdbc:postgresql://h/d", nullptr);
    // The level is set first so that the check after the two refused calls shows that the earlier
    // choice survived them.
    connection->SetTransactionIsolation(tiSerializable);
    EXPECT_THROW(connection->SetTransactionIsolation(tiRepeatableRead), EDsSQLException);
    EXPECT_THROW(connection->SetTransactionIsolation(tiReadUncommitted), EDsSQLException);
    EXPECT_EQ(connection->GetTransactionIsolation(), tiSerializable);
    EXPECT_THROW(connection->PingServer(), EDsSQLException);
}

}  // namespace
