/*
 * Checks the base connection, driver and sequence classes without a database, through thin
 * subclasses that add little more than access or a protocol list. A connection is built from
 * literal arguments, and each test then reads back what it holds, what it refuses and what it
 * counts. Operations the base class doesn't support are expected to raise, while plain settings
 * are expected to be stored and returned. No test shares an object with another, so their order
 * doesn't matter.
 */
#include <gtest/gtest.h>

#include <functional>

#include "dbc/DsDbcConnection.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"

namespace {

// Supplies the protocol list that the base class leaves abstract, so AcceptsURL can be run against
// any list, the empty one included.
class TTestDriver : public TDsAbstractDriver {
public:
    explicit TTestDriver(TStringDynArray Protocols) : FProtocols(std::move(Protocols)) {}
    TStringDynArray GetSupportedProtocols() override { return FProtocols; }

private:
    TStringDynArray FProtocols;
};

// Inherits the constructors and overrides nothing, so the base class's own behaviour is what the
// sequence test sees.
class TTestSequence : public TDsAbstractSequence {
public:
    using TDsAbstractSequence::TDsAbstractSequence;
};

// Exposes what only subclasses see.
class TTestConnection : public TDsAbstractConnection {
public:
    using TDsAbstractConnection::TDsAbstractConnection;
    using TDsAbstractConnection::GetPassword;
    using TDsAbstractConnection::GetUser;
};

// Only the login and Info vary between tests; the driver is null, so nothing tested here can rely
// on one. Info may be null too, as several tests pass it.
std::shared_ptr<TTestConnection> MakeConnection(const std::string& User,
                                                const std::string& Password,
                                                const TStrings* Info) {
    return std::make_shared<TTestConnection>(nullptr, "qdbc:test:db", nullptr, "host", 0, "db",
                                             User, Password, Info);
}

}  // namespace

TEST(DsAbstractConnection, UserAndPasswordFallBackToInfo) {
    // The names must be exactly these, since the connection looks up "username" and "password" in
    // Info when its own arguments are empty.
    TStringList info{"username=a", "password=pa"};
    auto fromInfo = MakeConnection("", "", &info);
    EXPECT_EQ(fromInfo->GetUser(), "a");
    EXPECT_EQ(fromInfo->GetPassword(), "pa");
    // Info still holds a and pa here, so getting b and pb shows that non-empty arguments win over
    // it.
    auto own = MakeConnection("b", "pb", &info);
    EXPECT_EQ(own->GetUser(), "b");
    EXPECT_EQ(own->GetPassword(), "pb");
}

TEST(DsAbstractConnection, FreshConnectionDefaults) {
    TStringList info{"x=1"};
    auto connection = MakeConnection("u", "p", &info);
    EXPECT_TRUE(connection->IsClosed());
    EXPECT_TRUE(connection->GetAutoCommit());
    // A new connection starts read-only, so code that needs to write must call SetReadOnly(false)
    // first.
    EXPECT_TRUE(connection->IsReadOnly());
    EXPECT_EQ(connection->GetTransactionIsolation(), tiNone);
    EXPECT_EQ(connection->GetCatalog(), "");
    EXPECT_EQ(connection->GetWarnings(), nullptr);
    // The base class hands the SQL back untranslated.
    EXPECT_EQ(connection->NativeSQL("select 1"), "select 1");
    EXPECT_EQ(connection->GetClientVersion(), 0);
    EXPECT_EQ(connection->GetHostVersion(), 0);

    // The connection keeps its own copy of Info, and hands out that copy.
    info.Add("y=2");
    // Still 1, because y=2 went into the caller's list after construction. The assertion is fatal,
    // so the lines below run only on a list of the expected size.
    ASSERT_EQ(connection->GetParameters()->GetCount(), 1);
    connection->GetParameters()->Add("z=3");
    EXPECT_EQ(connection->GetParameters()->GetValue("z"), "3");
}

TEST(DsAbstractConnection, StoresItsSettingsAndOpensAndCloses) {
    auto connection = MakeConnection("", "", nullptr);
    connection->SetAutoCommit(false);
    connection->SetReadOnly(false);
    connection->SetTransactionIsolation(tiSerializable);
    // The call is accepted but has no effect in the base class: GetCatalog still returns an empty
    // string below.
    connection->SetCatalog("ignored");
    EXPECT_FALSE(connection->GetAutoCommit());
    EXPECT_FALSE(connection->IsReadOnly());
    EXPECT_EQ(connection->GetTransactionIsolation(), tiSerializable);
    EXPECT_EQ(connection->GetCatalog(), "");
    connection->Open();
    EXPECT_FALSE(connection->IsClosed());
    connection->Close();
    EXPECT_TRUE(connection->IsClosed());
    // Closing isn't final; the same object can be opened again.
    connection->Open();
    EXPECT_FALSE(connection->IsClosed());
}

// What was read of a session holds while its count of changes stands: it
// moves as the session is made or ended, as its isolation level is set,
// and as a statement that may set it goes; any other statement leaves it.
TEST(DsAbstractConnection, SessionChangesMoveWithWhatMayChangeTheSession) {
    auto connection = MakeConnection("", "", nullptr);
    // The steps run in order on one connection, so each starts from what the earlier ones left.
    // Repeated texts therefore come after their first run, where a remembered verdict could be
    // reused. "cell muda()" has the same 11 characters in length as "call muda()" but must not
    // count as a change, so a verdict remembered by length alone would fail here.
    const struct {
        const char* Step;
        std::function<void()> Run;
        bool Moves;
    } steps[] = {
        {"open", [&] { connection->Open(); }, true},
        {"a query", [&] { NoteStatementRun(connection.get(), "SELECT @@tx_isolation"); }, false},
        {"a set", [&] { NoteStatementRun(connection.get(), "SET SESSION TRANSACTION ISOLATION LEVEL SERIALIZABLE"); },
         true},
        {"a copy", [&] { NoteStatementRun(connection.get(), "CREATE TEMPORARY TABLE T SELECT * FROM U"); }, false},
        {"a call", [&] { NoteStatementRun(connection.get(), "call muda()"); }, true},
        // The same texts again, and others of their length.
        {"the call again", [&] { NoteStatementRun(connection.get(), "call muda()"); }, true},
        {"a text of its length", [&] { NoteStatementRun(connection.get(), "cell muda()"); }, false},
        {"the query again", [&] { NoteStatementRun(connection.get(), "SELECT @@tx_isolation"); }, false},
        {"the set again", [&] { NoteStatementRun(connection.get(), "SET SESSION TRANSACTION ISOLATION LEVEL SERIALIZABLE"); },
         true},
        {"a query of its length",
         [&] { NoteStatementRun(connection.get(), "SELECT 'SESSION TRANSACTION ISOLATION LEVEL SERIALIZABLE'"); }, false},
        {"the isolation", [&] { connection->SetTransactionIsolation(tiReadCommitted); }, true},
        {"close", [&] { connection->Close(); }, true},
    };
    for (const auto& step : steps) {
        // Both counters are read just before the step, so each step is judged by its own
        // difference and not by the running total.
        const uint64_t before = connection->GetSessionChanges();
        const uint64_t statements = connection->GetStatementsRun();
        step.Run();
        // Only a difference is required, not an increase of exactly one, so a step may move the
        // count more than once.
        EXPECT_EQ(connection->GetSessionChanges() != before, step.Moves) << step.Step;
        // A step may add one statement or none. The subtraction is unsigned, so a counter that
        // went backwards would wrap to a huge value and fail as well.
        EXPECT_LE(connection->GetStatementsRun() - statements, 1u) << step.Step;
    }
}

TEST(DsAbstractConnection, UnsupportedOperationsRaiseWithoutChangingState) {
    auto connection = MakeConnection("", "", nullptr);
    // Each operation is paired with its name, which is printed on failure, as the loop's own line
    // number would not tell which one broke.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"CreateStatement", [&] { connection->CreateStatement(); }},
        {"PrepareStatement", [&] { connection->PrepareStatement("select 1"); }},
        {"PrepareCall", [&] { connection->PrepareCall("call p"); }},
        {"CreateStatementWithParams", [&] { connection->CreateStatementWithParams(nullptr); }},
        {"PrepareStatementWithParams",
         [&] { connection->PrepareStatementWithParams("select 1", nullptr); }},
        {"PrepareCallWithParams", [&] { connection->PrepareCallWithParams("call p", nullptr); }},
        {"CreateByName", [&] { connection->CreateByName("x"); }},
        {"CreateSequence", [&] { connection->CreateSequence("s", 1); }},
        {"Commit", [&] { connection->Commit(); }},
        {"Rollback", [&] { connection->Rollback(); }},
        {"PrepareTransaction", [&] { connection->PrepareTransaction("t"); }},
        {"CommitPrepared", [&] { connection->CommitPrepared("t"); }},
        {"RollbackPrepared", [&] { connection->RollbackPrepared("t"); }},
        {"PingServer", [&] { connection->PingServer(); }},
    };
    for (const auto& [name, operation] : operations) {
        try {
            operation();
            // A non-fatal failure, so the remaining operations are still tried after one that
            // doesn't raise.
            ADD_FAILURE() << name << " did not raise";
        } catch (const EDsSQLException& e) {
            // The message and the code -1 are both part of what callers see. An exception of
            // another type isn't caught here and fails the test.
            EXPECT_EQ(e.Message(), SUnsupportedOperation) << name;
            EXPECT_EQ(e.GetErrorCode(), -1) << name;
        }
    }
    // Checked after all the attempts, so neither the failed Commit and Rollback nor the others may
    // have opened the connection or switched auto-commit off.
    EXPECT_TRUE(connection->IsClosed());
    EXPECT_TRUE(connection->GetAutoCommit());
}

TEST(DsAbstractConnection, EscapeStringUsesCEscapes) {
    auto connection = MakeConnection("", "", nullptr);
    EXPECT_EQ(connection->EscapeString("it's"), "it\\'s");
    // The length 7 is passed because the text holds a zero character, at which a plain literal
    // would be cut: a, quote, b, backslash, c, zero, d. The zero comes out as a backslash and
    // three octal digits, so a digit following it could not be read as part of the escape.
    EXPECT_EQ(connection->EscapeString(std::string("a\"b\\c\0d", 7)), "a\\\"b\\\\c\\000d");
}

TEST(DsAbstractDriver, AcceptsUrlsOfItsProtocolsOnly) {
    struct TCase {
        TStringDynArray Protocols;
        std::string Url;
        bool Accepted;
    };
    // A URL is accepted when it starts with "qdbc:", a listed protocol and a colon, compared with
    // case. So "qdbc:mysql-4.1:x" fails although it begins with mysql, since a hyphen follows
    // where the colon must be, and "qdbc:mysql" fails for lack of the closing colon. An empty list
    // accepts nothing.
    const TCase cases[] = {
        {{"mysql", "mysql-5"}, "qdbc:mysql-5:x", true},
        {{"mysql", "mysql-5"}, "qdbc:mysql://host/db", true},
        {{"mysql", "mysql-5"}, "QDBC:mysql:x", false},
        {{"mysql", "mysql-5"}, "qdbc:MySQL:x", false},
        {{"mysql", "mysql-5"}, "qdbc:mysql-4.1:x", false},
        {{"mysql", "mysql-5"}, "qdbc:mysql", false},
        {{}, "qdbc:mysql:x", false},
    };
    for (const auto& c : cases) {
        auto driver = std::make_shared<TTestDriver>(c.Protocols);
        EXPECT_EQ(driver->AcceptsURL(c.Url), c.Accepted) << c.Url;
    }
}

TEST(DsAbstractDriver, Defaults) {
    auto driver = std::make_shared<TTestDriver>(TStringDynArray{"test"});
    // Unlike the unsupported operations of a connection, these two return null instead of raising,
    // so a caller has to check the result.
    EXPECT_EQ(driver->Connect("qdbc:test:x", nullptr), nullptr);
    EXPECT_EQ(driver->GetPropertyInfo("qdbc:test:x", nullptr), nullptr);
    EXPECT_EQ(driver->GetMajorVersion(), 1);
    EXPECT_EQ(driver->GetMinorVersion(), 0);
    EXPECT_EQ(driver->GetSubVersion(), 0);
    EXPECT_EQ(driver->GetClientVersion("qdbc:test:x"), 0);
}

TEST(DsAbstractDriver, KeepsItsTokenizerAndAnalyser) {
    auto driver = std::make_shared<TTestDriver>(TStringDynArray{"test"});
    auto tokenizer = driver->GetTokenizer();
    ASSERT_NE(tokenizer, nullptr);
    // Compares pointers: the second call must return the same object, not an equal new one.
    EXPECT_EQ(driver->GetTokenizer(), tokenizer);
    auto analyser = driver->GetStatementAnalyser();
    ASSERT_NE(analyser, nullptr);
    EXPECT_EQ(driver->GetStatementAnalyser(), analyser);
}

TEST(DsAbstractDriver, ProtocolsAreAbstract) {
    // The base class can be instantiated, so a subclass that forgets to override this method still
    // compiles and fails only when it is called.
    auto driver = std::make_shared<TDsAbstractDriver>();
    EXPECT_THROW(driver->GetSupportedProtocols(), EAbstractError);
}

TEST(DsAbstractSequence, KeepsItsFieldsAndLeavesExpressionsAbstract) {
    auto connection = MakeConnection("", "", nullptr);
    auto sequence = std::make_shared<TTestSequence>(connection, "seq", 10);
    EXPECT_EQ(sequence->GetName(), "seq");
    EXPECT_EQ(sequence->GetBlockSize(), 10);
    sequence->SetName("other");
    sequence->SetBlockSize(5);
    EXPECT_EQ(sequence->GetName(), "other");
    EXPECT_EQ(sequence->GetBlockSize(), 5);
    // Both values are 0 in the base class, whatever the block size; GetNextValue doesn't advance
    // anything.
    EXPECT_EQ(sequence->GetCurrentValue(), 0);
    EXPECT_EQ(sequence->GetNextValue(), 0);
    EXPECT_EQ(sequence->GetConnection(), connection);
    // The SQL for reading a sequence has no default, so a usable subclass must override both
    // expressions.
    EXPECT_THROW(sequence->CurrentValueExpression(), EAbstractError);
    EXPECT_THROW(sequence->NextValueExpression(), EAbstractError);
}
