#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbc/DsCollections.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/DsMessages.h"

namespace {

// A driver that accepts "qdbc:<protocol>:" and remembers what it was asked.
class TRecordingDriver : public TInterfacedObject, public virtual IDsDriver {
public:
    explicit TRecordingDriver(std::string protocol) : FProtocol(std::move(protocol)) {}

    TStringDynArray GetSupportedProtocols() override { return {FProtocol}; }
    IDsConnectionPtr Connect(const std::string& Url, const TStrings* Info) override {
        ++Connects;
        // A null Info is recorded as an empty list, so tests can't tell the two apart. Copying the
        // strings keeps them readable after the caller's list is gone.
        ConnectInfo = Info ? Info->ToVector() : std::vector<std::string>{};
        // No connection is made, so tests judge a connect by Connects and ConnectInfo and not by
        // the returned pointer.
        return nullptr;
    }
    int32_t GetClientVersion(const std::string&) override { return 5000045; }
    bool AcceptsURL(const std::string& Url) override {
        // Counted before the match, so a refused URL counts as asked too.
        ++Asked;
        return Url.starts_with("qdbc:" + FProtocol + ":");
    }
    std::unique_ptr<TStrings> GetPropertyInfo(const std::string&, const TStrings*) override {
        return nullptr;
    }
    int32_t GetMajorVersion() override { return 1; }
    int32_t GetMinorVersion() override { return 0; }
    int32_t GetSubVersion() override { return 0; }
    IDsTokenizerPtr GetTokenizer() override { return nullptr; }
    IDsStatementAnalyserPtr GetStatementAnalyser() override { return nullptr; }

    int Asked = 0;
    int Connects = 0;
    std::vector<std::string> ConnectInfo;

private:
    std::string FProtocol;
};

class TRecordingListener : public TInterfacedObject, public virtual IDsLoggingListener {
public:
    explicit TRecordingListener(bool raises = false) : FRaises(raises) {}
    void LogEvent(const TDsLoggingEvent& Event) override {
        // The event is stored before the raise, so a failing listener still shows what reached it.
        Events.push_back(Event);
        if (FRaises) throw Exception("listener failed");
    }
    std::vector<TDsLoggingEvent> Events;

private:
    bool FRaises;
};

// GoogleTest builds a new fixture for each test, so registrations and counters start empty. The
// drivers exist but aren't registered; each test does that in the order it needs.
class DsDriverManager : public ::testing::Test {
protected:
    std::shared_ptr<TDsDriverManager> manager = std::make_shared<TDsDriverManager>();
    std::shared_ptr<TRecordingDriver> mysql = std::make_shared<TRecordingDriver>("mysql");
    std::shared_ptr<TRecordingDriver> other = std::make_shared<TRecordingDriver>("other");
};

TEST_F(DsDriverManager, RegistersEachDriverOnce) {
    manager->RegisterDriver(mysql);
    manager->RegisterDriver(mysql);
    auto drivers = manager->GetDrivers();
    EXPECT_EQ(drivers->GetCount(), 1);
    try {
        // The list handed out is read-only: changing it must raise and leave the registry as it
        // was.
        drivers->Clear();
        FAIL() << "the driver list changed";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), SImmutableOpIsNotAllowed);
    }
    EXPECT_EQ(manager->GetDrivers()->GetCount(), 1);

    manager->DeregisterDriver(mysql);
    // Removing a driver that is no longer registered does nothing and doesn't raise.
    manager->DeregisterDriver(mysql);
    EXPECT_EQ(manager->GetDrivers()->GetCount(), 0);
}

TEST_F(DsDriverManager, FindsTheFirstDriverThatAccepts) {
    auto second = std::make_shared<TRecordingDriver>("mysql");
    // The order matters: the first driver refuses the URL, the next accepts it, and the last would
    // accept it too but must never be reached.
    manager->RegisterDriver(other);
    manager->RegisterDriver(mysql);
    manager->RegisterDriver(second);
    EXPECT_EQ(manager->GetDriver("qdbc:mysql:db"), IDsDriverPtr(mysql));
    // Must stay ahead of the next lookup, which no driver accepts and which therefore asks this
    // one as well.
    EXPECT_EQ(second->Asked, 0);
    EXPECT_EQ(manager->GetDriver("qdbc:none:db"), nullptr);
    EXPECT_EQ(manager->GetClientVersion("qdbc:mysql:db"), 5000045);
}

TEST_F(DsDriverManager, MissingDriverRaises) {
    manager->RegisterDriver(mysql);
    // On a miss GetDriver returns null, but these calls raise, since they need a driver to go on.
    const std::function<void()> lookups[] = {
        [&] { manager->GetConnection("qdbc:none:db"); },
        [&] { manager->GetConnectionWithParams("qdbc:none:db", nullptr); },
        [&] { manager->GetConnectionWithLogin("qdbc:none:db", "u", "p"); },
        [&] { manager->GetClientVersion("qdbc:none:db"); }};
    for (const auto& lookup : lookups) {
        try {
            lookup();
            ADD_FAILURE() << "no driver should be found";
        } catch (const EDsSQLException& e) {
            EXPECT_EQ(e.Message(), SDriverWasNotFound);
            EXPECT_EQ(e.GetErrorCode(), -1);
        }
    }
    // The registered driver refuses the URL, so it must not have been asked to connect.
    EXPECT_EQ(mysql->Connects, 0);
}

TEST_F(DsDriverManager, LoginPassesUserAndPassword) {
    manager->RegisterDriver(mysql);
    manager->GetConnectionWithLogin("qdbc:mysql:db", "ana", "");
    // The empty password is still passed as an entry of its own, and the comparison also fixes the
    // order, user first.
    EXPECT_EQ(mysql->ConnectInfo, (std::vector<std::string>{"username=ana", "password="}));
    manager->GetConnection("qdbc:mysql:db");
    EXPECT_TRUE(mysql->ConnectInfo.empty());
    EXPECT_EQ(mysql->Connects, 2);
}

TEST_F(DsDriverManager, LoginTimeoutIsStored) {
    EXPECT_EQ(manager->GetLoginTimeout(), 0);
    manager->SetLoginTimeout(30);
    EXPECT_EQ(manager->GetLoginTimeout(), 30);
}

TEST_F(DsDriverManager, LoggingReachesEveryListener) {
    auto failing = std::make_shared<TRecordingListener>(true);
    auto second = std::make_shared<TRecordingListener>();
    // Logging without listeners is allowed, and the event isn't kept for later: the listener added
    // below receives only one.
    manager->LogError(lcExecute, "mysql", "SELECT 1", 1064, "bad");  // nobody listens

    // The failing listener goes first, so its exception would keep the event from the second one
    // if the manager let it through.
    manager->AddLoggingListener(failing);
    manager->AddLoggingListener(second);
    EXPECT_NO_THROW(manager->LogError(lcExecute, "mysql", "SELECT 1", 1064, "bad"));
    ASSERT_EQ(second->Events.size(), 1u);
    // This reference points into the vector and may dangle once another event is added, so it is
    // used only before the next log call.
    const TDsLoggingEvent& event = second->Events[0];
    EXPECT_EQ(event.Category, lcExecute);
    EXPECT_EQ(event.Protocol, "mysql");
    EXPECT_EQ(event.Message, "SELECT 1");
    EXPECT_EQ(event.ErrorCode, 1064);
    EXPECT_EQ(event.Error, "bad");
    EXPECT_GT(event.Timestamp, 0);
    EXPECT_EQ(failing->Events.size(), 1u);

    manager->LogMessage(lcConnect, "mysql", "connect");
    ASSERT_EQ(second->Events.size(), 2u);
    EXPECT_EQ(second->Events[1].ErrorCode, 0);
    EXPECT_EQ(second->Events[1].Error, "");

    // A listener added twice hears twice; removing drops one occurrence.
    manager->AddLoggingListener(second);
    manager->LogMessage(lcOther, "", "x");
    // Two events before, plus one for each of its two registrations, makes 4.
    EXPECT_EQ(second->Events.size(), 4u);
    manager->RemoveLoggingListener(second);
    manager->RemoveLoggingListener(failing);
    manager->LogMessage(lcOther, "", "y");
    // One registration is left, so the total grows from 4 to 5. The failing listener stays at 3,
    // having been removed before this message.
    EXPECT_EQ(second->Events.size(), 5u);
    EXPECT_EQ(failing->Events.size(), 3u);
}

// A driver registered through one call of DriverManager() is found through
// the next: every caller shares one registry.
TEST(DsDriverManagerGlobal, IsOneObject) {
    ASSERT_TRUE(DriverManager());
    auto driver = std::make_shared<TRecordingDriver>("one-registry");
    DriverManager()->RegisterDriver(driver);
    EXPECT_EQ(DriverManager()->GetDriver("qdbc:one-registry://h/d"), driver);
    // The registry outlives the test, so the driver has to be taken out again or later lookups
    // would still find it.
    DriverManager()->DeregisterDriver(driver);
    EXPECT_EQ(DriverManager()->GetDriver("qdbc:one-registry://h/d"), nullptr);
}

TEST(DsSQLException, Constructors) {
    const EDsSQLException plain("m");
    // The default code depends on the constructor: -1 with a message alone, but 0 when a status is
    // given.
    EXPECT_EQ(plain.GetErrorCode(), -1);
    EXPECT_EQ(plain.GetStatusCode(), "");
    const EDsSQLException coded(1045, "denied");
    EXPECT_EQ(coded.GetErrorCode(), 1045);
    const EDsSQLException status = EDsSQLException::CreateWithStatus("HY000", "m");
    EXPECT_EQ(status.GetErrorCode(), 0);
    EXPECT_EQ(status.GetStatusCode(), "HY000");
    // A copy must keep the status as well as the message.
    const EDsSQLException clone(status);
    EXPECT_EQ(clone.Message(), "m");
    EXPECT_EQ(clone.GetStatusCode(), "HY000");
}

}  // namespace
