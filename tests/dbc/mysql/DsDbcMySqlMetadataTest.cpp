// The MySQL metadata's version-dependent answers, on a connection that
// reports any server version; servers before 4.1 are asked "SELECT VERSION()".
#include <gtest/gtest.h>

#include "dbc/DsDbcConnection.h"
#include "dbc/DsDbcStatement.h"
#include "dbc/DsSysUtils.h"
#include "dbc/mysql/DsDbcMySqlMetadata.h"

namespace {

// Answers every query with one row holding the version text.
class TVersionStatement : public TDsAbstractStatement {
public:
    // The query log is held by reference, so each statement writes into the vector its connection
    // owns. The entries can still be read after the statement is gone, but the connection has to
    // outlive any use of the statement.
    TVersionStatement(const IDsConnectionPtr& Connection, std::string Version,
                      std::vector<std::string>& Queries)
        : TDsAbstractStatement(Connection, nullptr),
          FVersion(std::move(Version)),
          FQueries(Queries) {}

    IDsResultSetPtr ExecuteQuery(const std::string& SQL) override {
        FQueries.push_back(SQL);
        TDsColumnInfoList columns;
        TDsColumnInfo& column = columns.Add();
        column.ColumnLabel = "VERSION()";
        column.ColumnType = stString;
        column.Precision = 40;
        auto rows = std::make_shared<TDsVirtualResultSet>(columns, SQL);
        // The single row goes in through the insert-row steps, in this order: make the set
        // updatable, move to the insert row, fill column 1, insert. BeforeFirst then puts the
        // cursor ahead of the row, so the reader's first step forward lands on the version text.
        rows->SetConcurrency(rcUpdatable);
        rows->MoveToInsertRow();
        rows->UpdateString(1, FVersion);
        rows->InsertRow();
        rows->BeforeFirst();
        return rows;
    }

private:
    std::string FVersion;
    std::vector<std::string>& FQueries;
};

class TVersionConnection : public TDsAbstractConnection {
public:
    TVersionConnection(int32_t HostVersion, std::string Version)
        : TDsAbstractConnection(nullptr, "qdbc:mysql://localhost/quorvdb", nullptr, "localhost", 0,
                                "quorvdb", "", "", nullptr),
          FHostVersion(HostVersion),
          FVersion(std::move(Version)) {
        // The metadata gets the raw this pointer, because no shared pointer to the object exists
        // yet while its constructor runs. It calls back through that pointer for the host version
        // and for statements, so it must not be used after the connection is destroyed.
        FMetadata = std::make_shared<TDsMySQLDatabaseMetadata>(
            this, "qdbc:mysql://localhost/quorvdb", FInfo.get());
    }

    int32_t GetHostVersion() override { return FHostVersion; }
    IDsStatementPtr CreateRegularStatement(const TStrings*) override {
        return std::make_shared<TVersionStatement>(As<IDsConnection>(), FVersion, Queries);
    }

    std::vector<std::string> Queries;

private:
    int32_t FHostVersion;
    std::string FVersion;
};

}  // namespace

TEST(MySqlMetadataVersions, AnswersFollowTheServerVersion) {
    struct TCase {
        int32_t HostVersion;
        // Left empty in the rows that expect no query, where the text plays no part in the
        // answers.
        std::string VersionText;  // what SELECT VERSION() answers
        bool Asks;
        bool UnionAll, OrderByUnrelated, CatalogsInDataManipulation;
    };
    // Three rows share the host version 3.0.0 and differ only in their text, which shows that the
    // answer to the query decides: "3.23.58-log" allows catalogs in data manipulation, "3.21.33"
    // does not, and the unreadable "unknown" gets false for all three features. The 4.1.22 row is
    // the lowest version here that is answered without a query.
    const std::vector<TCase> cases = {
        {ComposeVersionNumber(5, 0, 45), "", false, true, true, true},
        {ComposeVersionNumber(10, 11, 6), "", false, true, true, true},
        {ComposeVersionNumber(4, 1, 22), "", false, true, false, true},
        {ComposeVersionNumber(4, 0, 0), "4.0.27-standard", true, true, false, true},
        {ComposeVersionNumber(3, 0, 0), "3.23.58-log", true, false, false, true},
        {ComposeVersionNumber(3, 0, 0), "3.21.33", true, false, false, false},
        {ComposeVersionNumber(3, 0, 0), "unknown", true, false, false, false},
    };
    for (const TCase& c : cases) {
        // The text labels a failure where there is one, since the number alone would not tell the
        // three 3.0.0 rows apart.
        SCOPED_TRACE(c.VersionText.empty() ? IntToStr(c.HostVersion) : c.VersionText);
        // A new connection for each row starts with an empty query log and with metadata that has
        // not yet learned any version.
        auto connection = std::make_shared<TVersionConnection>(c.HostVersion, c.VersionText);
        IDsDatabaseMetadataPtr metadata = connection->GetMetadata();
        EXPECT_EQ(metadata->SupportsUnionAll(), c.UnionAll);
        EXPECT_EQ(metadata->SupportsOrderByUnrelated(), c.OrderByUnrelated);
        EXPECT_EQ(metadata->SupportsCatalogsInDataManipulation(), c.CatalogsInDataManipulation);
        // The log is read after the three answers, because it is asking for them that triggers the
        // query. Only its first entry is compared, so the number of queries is left open.
        EXPECT_EQ(connection->Queries.empty(), !c.Asks);
        if (c.Asks) {
            EXPECT_EQ(connection->Queries.front(), "SELECT VERSION()");
        }
    }
}

TEST(MySqlMetadataVersions, FixedAnswersAndTheUrlDatabase) {
    auto connection = std::make_shared<TVersionConnection>(ComposeVersionNumber(5, 0, 0), "");
    // The test needs the concrete class, and the assertion ends it before a failed cast could be
    // dereferenced below.
    auto metadata = std::dynamic_pointer_cast<TDsMySQLDatabaseMetadata>(connection->GetMetadata());
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(metadata->GetDatabase(), "quorvdb");
    EXPECT_EQ(metadata->GetDriverName(), "Quorvia Database Connectivity Driver for MySQL");
    EXPECT_EQ(metadata->GetDatabaseProductVersion(), "3+");
    EXPECT_EQ(metadata->GetSearchStringEscape(), "\\");
    EXPECT_EQ(metadata->GetCatalogTerm(), "Database");
    EXPECT_EQ(metadata->GetSchemaTerm(), "");
    EXPECT_EQ(metadata->GetMaxRowSize(), 2147483639);
    EXPECT_EQ(metadata->GetMaxStatementLength(), 65531);
    EXPECT_EQ(metadata->GetDefaultTransactionIsolation(), tiNone);
    EXPECT_FALSE(metadata->SupportsGroupByUnrelated());
    EXPECT_TRUE(metadata->SupportsGroupByBeyondSelect());
    EXPECT_FALSE(metadata->SupportsOpenStatementsAcrossCommit());
    EXPECT_TRUE(metadata->UsesLocalFilePerTable());
    // The underscore, the percent sign and the backslash itself each get the search escape in
    // front: a_b%c\d becomes a\_b\%c\\d once the C++ escapes are read.
    EXPECT_EQ(metadata->AddEscapeCharToWildcards("a_b%c\\d"), "a\\_b\\%c\\\\d");
    // For the long comma-separated lists only the start or the end is compared.
    EXPECT_TRUE(metadata->GetSQLKeywords().starts_with("AUTO_INCREMENT,BINARY,BLOB,"));
    EXPECT_TRUE(metadata->GetTimeDateFunctions().ends_with(",WEEKOFYEAR,YEARWEEK"));
}
