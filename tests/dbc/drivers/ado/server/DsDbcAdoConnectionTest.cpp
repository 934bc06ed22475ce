// The ADO connection against MariaDB: transaction rules, read-only mode,
// catalogue, errors and what it logs.
#include "AdoServerFixture.h"

namespace {

using Strings = std::vector<std::string>;

// Checks the ADO connection's transactions, open mode, catalogue, escaping and errors on a live
// MariaDB server. State is read from the underlying ADO object through GetComConnection, and
// stored rows through a second connection where it matters that only committed work is visible. A
// TLogCapture made just before a step shows what that step logged. The fixture supplies an open,
// writable, auto-committing connection and an empty ado_items for each test, and its TearDown
// reopens a connection left closed.
TEST_F(AdoServer, ReadCommittedKeepsOneTransactionOpenWhileAutoCommitIsOff) {
    TLogCapture log;
    // The level comes first: with tiNone, turning auto-commit off begins no transaction.
    Connection->SetTransactionIsolation(tiReadCommitted);
    Connection->SetAutoCommit(false);
    EXPECT_TRUE(Connection->GetComConnection()->InTransaction());
    EXPECT_TRUE(log.Contains("BEGIN TRANSACTION"));
    auto other = Connect();

    Run("INSERT INTO ado_items (name) VALUES ('rolled back')");
    Connection->Rollback();
    // Rollback ends one transaction and begins the next at once, so the insert below is again
    // uncommitted.
    EXPECT_TRUE(Connection->GetComConnection()->InTransaction());
    Run("INSERT INTO ado_items (name) VALUES ('kept')");
    // The first row was rolled back and the second is not yet committed, so the other connection
    // sees neither.
    EXPECT_EQ(Names(*other), Strings{});
    Connection->Commit();
    EXPECT_TRUE(Connection->GetComConnection()->InTransaction());
    EXPECT_EQ(Names(*other), Strings{"kept"});

    // A level change commits the open transaction and begins the next.
    Run("INSERT INTO ado_items (name) VALUES ('level')");
    Connection->SetTransactionIsolation(tiSerializable);
    EXPECT_EQ(Connection->GetComConnection()->GetIsolationLevel(), adXactSerializable);
    EXPECT_TRUE(Connection->GetComConnection()->InTransaction());
    // Undoes only the serializable transaction, which is empty; 'level' was committed by the
    // change before it.
    Connection->Rollback();
    EXPECT_EQ(Names(*other), (Strings{"kept", "level"}));

    // Auto-commit on commits and begins nothing.
    Run("INSERT INTO ado_items (name) VALUES ('last')");
    Connection->SetAutoCommit(true);
    EXPECT_FALSE(Connection->GetComConnection()->InTransaction());
    EXPECT_EQ(Names(*other), (Strings{"kept", "level", "last"}));
    other->Close();
}

TEST_F(AdoServer, WithoutALevelEveryStatementCommitsAndCommitReportsTheProvider) {
    Connection->SetAutoCommit(false);   // level tiNone
    EXPECT_FALSE(Connection->GetComConnection()->InTransaction());
    Run("INSERT INTO ado_items (name) VALUES ('at once')");
    auto other = Connect();
    EXPECT_EQ(Names(*other), Strings{"at once"});
    other->Close();

    TLogCapture log;
    // No transaction was begun, so the provider refuses the commit. Its error is logged under
    // COMMIT and then reaches the caller.
    EXPECT_THROW(Connection->Commit(), EOleException);
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries().back().Message, "COMMIT");
    EXPECT_EQ(log.Entries().back().Error, "No transaction is active.");
    EXPECT_FALSE(Connection->GetComConnection()->InTransaction());
}

TEST_F(AdoServer, ReadOnlyIsReadAtOpenAndClosingTwiceDoesNothing) {
    // Made by AdoConnect because the fixture's Connect already clears read-only and opens.
    auto connection = AdoConnect(MariaDbAdoUrl(), TestServer().User, TestServer().Password);
    EXPECT_TRUE(connection->IsClosed());
    EXPECT_TRUE(connection->IsReadOnly());
    // Making a statement opens a closed connection.
    connection->CreateStatement();
    EXPECT_FALSE(connection->IsClosed());
    EXPECT_EQ(connection->GetComConnection()->GetMode(), adModeRead);
    connection->SetReadOnly(false);
    // The change has no effect on the open connection; it shows only after Close and Open, as
    // adModeUnknown.
    EXPECT_EQ(connection->GetComConnection()->GetMode(), adModeRead);
    connection->Close();
    // Capturing starts after the first Close, so an empty log speaks for the second alone.
    TLogCapture log;
    connection->Close();
    EXPECT_TRUE(log.Entries().empty());
    connection->Open();
    EXPECT_EQ(connection->GetComConnection()->GetMode(), adModeUnknown);
    connection->Close();
}

TEST_F(AdoServer, PastedTextsAreEscapedForTheServer) {
    // MariaDB by default reads a backslash in a literal as an escape, so the last one, left
    // single, would take the closing quote with it.
    const std::string text = "O'Brien \\' OR 1=1 -- \\";
    Run("INSERT INTO ado_items (name) VALUES ('" + Connection->EscapeString(text) + "')");
    EXPECT_EQ(Names(*Connection), Strings{text});
}

TEST_F(AdoServer, CatalogIsSetOnlyOnAnOpenConnection) {
    EXPECT_EQ(Connection->GetCatalog(), TestServer().Database);
    Connection->SetCatalog("information_schema");
    EXPECT_EQ(Connection->GetCatalog(), "information_schema");
    Connection->SetCatalog(TestServer().Database);
    Connection->Close();
    TLogCapture log;
    // On a closed connection the call neither throws nor logs anything.
    Connection->SetCatalog("mysql");
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(AdoServer, ErrorsPassOnWithTheServerTextAfterTheyAreLogged) {
    TLogCapture log;
    const std::string sql = "UPDATE ado_items SET no_such_column = 1";
    try {
        Connection->CreateStatement()->ExecuteUpdate(sql);
        FAIL() << "no error";
    } catch (const EOleException& e) {
        EXPECT_NE(e.Message().find("no_such_column"), std::string::npos) << e.Message();
        EXPECT_EQ(e.ErrorCode(), DB_E_ERRORSINCOMMAND);
    }
    // Asserted, not just expected, because the lines below index the first entry.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].Category, lcExecute);
    EXPECT_EQ(log.Entries()[0].Protocol, "ado");
    EXPECT_EQ(log.Entries()[0].Message, sql);
    // The log entry carries 0 even though the exception has the provider's code.
    EXPECT_EQ(log.Entries()[0].ErrorCode, 0);

    // A wrong password: the connection stays closed, the connect is logged.
    auto refused = AdoConnect(MariaDbAdoUrl(), TestServer().User, "wrong password");
    EXPECT_THROW(refused->Open(), EOleException);
    EXPECT_TRUE(refused->IsClosed());
    EXPECT_EQ(log.Entries().back().Category, lcConnect);
    // The server's own reason for the refusal must be in the logged error.
    EXPECT_NE(log.Entries().back().Error.find("denied"), std::string::npos)
        << log.Entries().back().Error;
}

}  // namespace
