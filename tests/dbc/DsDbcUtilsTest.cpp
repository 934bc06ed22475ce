#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"

namespace {

struct ResolvedUrl {
    std::string Host;
    int32_t Port = -1;
    std::string Database;
    std::string User;
    std::string Password;
    std::vector<std::string> Info;
};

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
        EXPECT_EQ(e.GetErrorCode(), -1);
        return e.Message();
    }
    return "(nothing raised)";
}

TEST(DsDbcUtilsUrl, FullForm) {
    const auto r = Resolve("qdbc:mysql://server:3307/quorvdb?UID=ana;PWD=s3cr=t");
    EXPECT_EQ(r.Host, "server");
    EXPECT_EQ(r.Port, 3307);
    EXPECT_EQ(r.Database, "quorvdb");
    EXPECT_EQ(r.User, "ana");
    EXPECT_EQ(r.Password, "s3cr=t");
    EXPECT_EQ(r.Info, (std::vector<std::string>{"UID=ana", "PWD=s3cr=t"}));
}

TEST(DsDbcUtilsUrl, HostAndDatabaseForms) {
    auto r = Resolve("qdbc:mysql:quorvdb");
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

    r = Resolve("qdbc:mysql://h/?x=1;;y= 2 ");
    EXPECT_EQ(r.Host, "h");
    EXPECT_EQ(r.Database, "");
    EXPECT_EQ(r.Info, (std::vector<std::string>{"x=1", "y= 2 "}));
}

TEST(DsDbcUtilsUrl, UserAndPasswordPrecedence) {
    EXPECT_EQ(Resolve("qdbc:mysql:db?username=a;UID=b").User, "b");
    EXPECT_EQ(Resolve("qdbc:mysql:db?password=p;PWD=q").Password, "q");
    EXPECT_EQ(Resolve("qdbc:mysql:db?uid=lower").User, "lower");

    TStringList info{"username=c", "password=z"};
    const auto r = Resolve("qdbc:mysql:db?username=a", &info);
    EXPECT_EQ(r.User, "a");
    EXPECT_EQ(r.Password, "z");
    EXPECT_EQ(r.Info, (std::vector<std::string>{"username=a", "username=c", "password=z"}));
}

TEST(DsDbcUtilsUrl, MalformedUrlsRaise) {
    for (const std::string url : {"qdbc:mysql://server", "qdbc:mysql//x", "qdbc:",
                                  "qdbc:mysql://server:3306", "qdbc:mysql://server:3306?x=1",
                                  "qdbc:mysql://server?x=1"}) {
        EXPECT_EQ(SqlError([&] { Resolve(url); }), "Incorrect connection URL: " + url) << url;
    }
    EXPECT_THROW(Resolve("qdbc:mysql://server:abc/db"), EConvertError);
}

TEST(DsDbcUtilsUrl, ProtocolFromUrl) {
    const TStringDynArray protocols{"mysql", "mysql-5"};
    EXPECT_EQ(GetProtocolFromUrl("qdbc:mysql-5://h/db", protocols), "mysql-5");
    EXPECT_EQ(SqlError([&] { GetProtocolFromUrl("qdbc:MySQL:db", protocols); }),
              "Unsupported protocol: MySQL");
    for (const std::string url : {"qdbc::db", "qdbc", "qdbc:mysql"})
        EXPECT_EQ(SqlError([&] { GetProtocolFromUrl(url, protocols); }),
                  "Incorrect connection URL: " + url);
}

TEST(DsDbcUtils, ConversionMatrix) {
    auto allowed = [](TDsSQLType result) {
        std::vector<int> from;
        for (int t = stUnknown; t <= stBinaryStream; ++t)
            if (CheckConversion(static_cast<TDsSQLType>(t), result)) from.push_back(t);
        return from;
    };
    const std::vector<int> scalars{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (TDsSQLType t : {stBoolean, stByte, stShort, stInteger, stLong, stFloat, stDouble,
                         stBigDecimal})
        EXPECT_EQ(allowed(t), scalars) << GetSQLTypeName(t);
    std::vector<int> every;
    for (int t = 0; t <= 17; ++t) every.push_back(t);
    EXPECT_EQ(allowed(stString), every);
    EXPECT_EQ(allowed(stUnicodeString), every);
    EXPECT_EQ(allowed(stBytes), (std::vector<int>{9, 10, 11, 15, 16, 17}));
    EXPECT_EQ(allowed(stDate), (std::vector<int>{9, 10, 12, 14}));
    EXPECT_EQ(allowed(stTime), (std::vector<int>{9, 10, 13, 14}));
    EXPECT_EQ(allowed(stTimestamp), (std::vector<int>{9, 10, 12, 13, 14}));
    EXPECT_EQ(allowed(stAsciiStream), (std::vector<int>{15}));
    EXPECT_EQ(allowed(stUnicodeStream), (std::vector<int>{16}));
    EXPECT_EQ(allowed(stBinaryStream), (std::vector<int>{17}));
    EXPECT_EQ(allowed(stUnknown), (std::vector<int>{}));
}

TEST(DsDbcUtils, TypeNames) {
    EXPECT_EQ(GetSQLTypeName(stBoolean), "Boolean");
    EXPECT_EQ(GetSQLTypeName(stBigDecimal), "BigDecimal");
    EXPECT_EQ(GetSQLTypeName(stUnicodeString), "UnicodeString");
    EXPECT_EQ(GetSQLTypeName(stBinaryStream), "BinaryStream");
    EXPECT_EQ(GetSQLTypeName(stUnknown), "Unknown");
    EXPECT_EQ(GetSQLTypeName(static_cast<TDsSQLType>(40)), "Unknown");
}

TEST(DsDbcUtils, ReraiseAsSQLException) {
    try {
        try {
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
    TStringList statement{"chunk_size=", "fetch=10"};
    TStringList connection{"CHUNK_SIZE=4096", "fetch=1"};
    EXPECT_EQ(DefineStatementParameter(&statement, &connection, "chunk_size", "0"), "4096");
    EXPECT_EQ(DefineStatementParameter(&statement, &connection, "fetch", "0"), "10");
    EXPECT_EQ(DefineStatementParameter(&statement, nullptr, "other", "d"), "d");
}

TEST(DsDbcUtils, QuotingForMetadataQueries) {
    EXPECT_EQ(QuoteOrNull("", '\''), "null");
    EXPECT_EQ(QuoteOrNull("O'Hara", '\''), "'O''Hara'");
    EXPECT_EQ(QuoteOrDefault("", "default", '"'), "default");
    EXPECT_EQ(QuoteOrDefault("a\"b", "default", '"'), "\"a\"\"b\"");
    EXPECT_EQ(PatternOrAll(""), "%");
    EXPECT_EQ(PatternOrAll("ALU%"), "ALU%");
}

}  // namespace
