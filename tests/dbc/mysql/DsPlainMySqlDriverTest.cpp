// The MySQL client binding against the installed client library (no server).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <set>
#include <type_traits>

#include "dbc/DsMessages.h"
#include "dbc/mysql/DsDbcMySql.h"
#include "dbc/mysql/DsMySqlAnalyser.h"
#include "dbc/mysql/DsMySqlToken.h"
#include "dbc/mysql/DsPlainMySql5.h"
#include "dbc/mysql/DsPlainMySqlDriver.h"
// After the driver's headers: the client header defines macros named like
// the driver's connect flags.
#include <mariadb/mysql.h>

namespace {

// The field description is read with the client header's layout.
#define QV_SAME_MEMBER(m)                                                          \
    static_assert(offsetof(MySqlClient::MYSQL_FIELD, m) == offsetof(::MYSQL_FIELD, m) && \
                  sizeof(MySqlClient::MYSQL_FIELD::m) == sizeof(::MYSQL_FIELD::m), #m)
// Offset and size are both compared, so a member may have another C++ type here as long as it
// occupies the same bytes at the same place. A difference stops the build and names the member.
QV_SAME_MEMBER(name);
QV_SAME_MEMBER(table);
QV_SAME_MEMBER(length);
QV_SAME_MEMBER(max_length);
QV_SAME_MEMBER(flags);
QV_SAME_MEMBER(decimals);
QV_SAME_MEMBER(charsetnr);
QV_SAME_MEMBER(type);
// The total size sets the step from one element to the next in an array of descriptions. It must
// match even though not every member is compared above.
static_assert(sizeof(MySqlClient::MYSQL_FIELD) == sizeof(::MYSQL_FIELD));
static_assert(MySqlClient::FIELD_FLAG_UNSIGNED == UNSIGNED_FLAG &&
              MySqlClient::FIELD_FLAG_BINARY == BINARY_FLAG);
// The two enumerations are unrelated types, so their codes are compared as int, which is also how
// the option code is passed to the client function.
static_assert(static_cast<int>(TDsMySQLOption::MYSQL_OPT_CONNECT_TIMEOUT) == ::MYSQL_OPT_CONNECT_TIMEOUT &&
              static_cast<int>(TDsMySQLOption::MYSQL_SET_CHARSET_NAME) == ::MYSQL_SET_CHARSET_NAME);

// The record's entry points have the client header's types, once the
// driver's opaque handle types are read as the header's (entry points with an
// enumeration parameter take it as an int and are left out).
template <typename T> struct TClientType { using Type = T; };
// A type without a specialisation maps to itself through the primary template. These six replace
// the driver's own structure names with the header's, and the partial specialisations below reach
// them through pointers, const and function types.
template <> struct TClientType<MySqlClient::MYSQL> { using Type = ::MYSQL; };
template <> struct TClientType<MySqlClient::MYSQL_RES> { using Type = ::MYSQL_RES; };
template <> struct TClientType<MySqlClient::MYSQL_STMT> { using Type = ::MYSQL_STMT; };
template <> struct TClientType<MySqlClient::MYSQL_BIND> { using Type = ::MYSQL_BIND; };
template <> struct TClientType<MySqlClient::MYSQL_ROWS> { using Type = ::MYSQL_ROWS; };
template <> struct TClientType<MySqlClient::MYSQL_FIELD> { using Type = ::MYSQL_FIELD; };
// Peels off one pointer level and recurses, so a pointer to a pointer is translated as well. A
// function pointer also fits this pattern, but the more specialised version further down is chosen
// for it.
template <typename T> struct TClientType<T*> { using Type = typename TClientType<T>::Type*; };
// Needed for parameters such as a pointer to a const structure: the pointer is peeled first, then
// the const, and both are put back around the translated type.
template <typename T> struct TClientType<const T> {
    using Type = const typename TClientType<T>::Type;
};
// Translates the return type and each parameter separately. For example, MySqlClient::MYSQL*
// (*)(MySqlClient::MYSQL*) becomes ::MYSQL* (*)(::MYSQL*), which can then be compared with the
// header's mysql_init.
template <typename R, typename... A> struct TClientType<R (*)(A...)> {
    using Type = typename TClientType<R>::Type (*)(typename TClientType<A>::Type...);
};
// Only the record's side is translated; the header's type is taken as it stands. The types must be
// identical, so a parameter that would merely convert, such as int for long, still fails.
template <typename Record, typename Header>
constexpr bool SameSignature = std::is_same_v<typename TClientType<Record>::Type, Header>;
#define QV_SAME_TYPE(f) \
    static_assert(SameSignature<decltype(MySqlClient::TMYSQL_API::f), decltype(&::f)>, #f)
// The functions are named only inside decltype, which is not evaluated, so these checks run wholly
// at compile time and need no symbol from the client library when linking.
QV_SAME_TYPE(mysql_affected_rows);
QV_SAME_TYPE(mysql_close);
QV_SAME_TYPE(mysql_data_seek);
QV_SAME_TYPE(mysql_errno);
QV_SAME_TYPE(mysql_error);
QV_SAME_TYPE(mysql_escape_string);
QV_SAME_TYPE(mysql_fetch_lengths);
QV_SAME_TYPE(mysql_fetch_row);
QV_SAME_TYPE(mysql_free_result);
QV_SAME_TYPE(mysql_get_client_version);
QV_SAME_TYPE(mysql_get_server_version);
QV_SAME_TYPE(mysql_init);
QV_SAME_TYPE(mysql_insert_id);
QV_SAME_TYPE(mysql_num_fields);
QV_SAME_TYPE(mysql_num_rows);
QV_SAME_TYPE(mysql_ping);
QV_SAME_TYPE(mysql_query);
QV_SAME_TYPE(mysql_real_connect);
QV_SAME_TYPE(mysql_real_escape_string);
QV_SAME_TYPE(mysql_real_query);
QV_SAME_TYPE(mysql_ssl_set);
QV_SAME_TYPE(mysql_store_result);
QV_SAME_TYPE(mysql_use_result);
QV_SAME_TYPE(mysql_server_init);
QV_SAME_TYPE(mysql_server_end);
QV_SAME_TYPE(mysql_field_count);
QV_SAME_TYPE(mysql_autocommit);
QV_SAME_TYPE(mysql_commit);
QV_SAME_TYPE(mysql_rollback);
QV_SAME_TYPE(mysql_more_results);
QV_SAME_TYPE(mysql_next_result);
QV_SAME_TYPE(mysql_stmt_prepare);
QV_SAME_TYPE(mysql_stmt_fetch_column);
QV_SAME_TYPE(mysql_stmt_send_long_data);

// The names the client library does not export.
const std::set<std::string> MissingFromTheClient = {
    "mysql_connect", "mysql_create_db", "mysql_drop_db", "my_init",
    "mysql_master_query", "mysql_master_send_query", "mysql_slave_query",
    "mysql_slave_send_query", "mysql_enable_rpl_parse", "mysql_disable_rpl_parse",
    "mysql_rpl_parse_enabled", "mysql_enable_reads_from_master",
    "mysql_disable_reads_from_master", "mysql_reads_from_master_enabled",
    "mysql_rpl_query_type", "mysql_rpl_probe", "mysql_set_master", "mysql_add_slave",
    "mysql_manager_init", "mysql_manager_connect", "mysql_manager_close",
    "mysql_manager_command", "mysql_manager_fetch_line",
};

}  // namespace

// Walks the whole entry point table and compares two booleans per name. It therefore fails in both
// directions: when an expected function is not bound, and when a name listed as missing turns out
// to be exported.
TEST(DsPlainMySqlDriver, BindsEveryEntryPointTheClientExports) {
    auto plainDriver = std::make_shared<TDsMySQL5PlainDriver>();
    EXPECT_FALSE(plainDriver->IsEntryPointBound("mysql_init"));  // nothing loaded yet
    plainDriver->Initialize();
    plainDriver->Initialize();  // cheap and harmless when loaded
    // A set silently drops duplicates, so the count also shows that no name was listed twice.
    ASSERT_EQ(MissingFromTheClient.size(), 23u);
    for (const auto& entry : MySqlClient::MySqlEntryPoints)
        EXPECT_EQ(plainDriver->IsEntryPointBound(entry.Name),
                  MissingFromTheClient.count(entry.Name) == 0)
            << entry.Name;
    // A name outside the table gives a plain false instead of an error.
    EXPECT_FALSE(plainDriver->IsEntryPointBound("mysql_no_such_function"));
}

TEST(DsPlainMySqlDriver, The41InterfaceLeavesThe5xEntryPointOut) {
    auto mysql41 = std::make_shared<TDsMySQL41PlainDriver>();
    auto mysql5 = std::make_shared<TDsMySQL5PlainDriver>();
    mysql41->Initialize();
    mysql5->Initialize();
    EXPECT_FALSE(mysql41->IsEntryPointBound("mysql_get_character_set_info"));
    EXPECT_TRUE(mysql5->IsEntryPointBound("mysql_get_character_set_info"));
    // Shows that the 4.1 driver did load and bind, so the false answer above is about that one
    // entry point and not about a failed load.
    EXPECT_TRUE(mysql41->IsEntryPointBound("mysql_stmt_store_result"));
    // Both client interfaces load the same file.
    EXPECT_EQ(DsPlainMySql41::LibraryLoader()->GetHandle(),
              DsPlainMySql5::LibraryLoader()->GetHandle());
}

// Both mysql_drop_db and mysql_connect are in the list of missing names. The calls must end in an
// EDsSQLException for want of the function, so a null connection handle is enough here.
TEST(DsPlainMySqlDriver, EntryPointsMissingFromTheLibraryRaiseInsteadOfCrashing) {
    auto plainDriver = std::make_shared<TDsMySQL41PlainDriver>();
    plainDriver->Initialize();
    try {
        plainDriver->DropDb(nullptr, "quorvdb");
        // FAIL returns from the test at once, so Connect below is not tried when DropDb raises
        // nothing.
        FAIL() << "no error";
    } catch (const EDsSQLException& e) {
        // The message has to name the missing client function, not just report a failure.
        EXPECT_NE(e.Message().find("mysql_drop_db"), std::string::npos) << e.Message();
    }
    EXPECT_THROW(plainDriver->Connect(nullptr, "h", "u", "p"), EDsSQLException);
}

// None of these drivers is initialised, so the protocol and description must be available without
// a loaded library.
TEST(DsPlainMySqlDriver, ProtocolsAndDescriptions) {
    const std::vector<std::pair<IDsMySQLPlainDriverPtr, std::pair<std::string, std::string>>>
        cases = {
            {std::make_shared<TDsMySQL41PlainDriver>(),
             {"mysql-4.1", "Native Plain Driver for MySQL 4.1+"}},
            {std::make_shared<TDsMySQLD41PlainDriver>(),
             {"mysqld-4.1", "Native Plain Driver for Embedded MySQL 4.1+"}},
            {std::make_shared<TDsMySQL5PlainDriver>(),
             {"mysql-5", "Native Plain Driver for MySQL 5.0+"}},
            {std::make_shared<TDsMySQLD5PlainDriver>(),
             {"mysqld-5", "Native Plain Driver for Embedded MySQL 5+"}},
        };
    for (const auto& [driver, expected] : cases) {
        EXPECT_EQ(driver->GetProtocol(), expected.first);
        EXPECT_EQ(driver->GetDescription(), expected.second);
    }
}

TEST(DsPlainMySqlDriver, EmbeddedServerBindingsLoadTheEmbeddedLibrary) {
    // Each pointer is converted to the interface type explicitly because the elements of a braced
    // list in a range-for must all have one type.
    for (IDsMySQLPlainDriverPtr driver : {IDsMySQLPlainDriverPtr(std::make_shared<TDsMySQLD41PlainDriver>()),
                                          IDsMySQLPlainDriverPtr(std::make_shared<TDsMySQLD5PlainDriver>())}) {
        EXPECT_NO_THROW(driver->Initialize()) << driver->GetProtocol();
        EXPECT_TRUE(driver->IsEntryPointBound("mysql_server_init")) << driver->GetProtocol();
    }
}

// The built arguments are shared state, read back through GetServerArguments, so the steps below
// depend on their order. Each BuildArguments call on an embedded driver replaces the earlier list.
TEST(DsPlainMySqlDriver, EmbeddedServerArguments) {
    auto embedded = std::make_shared<TDsMySQLD5PlainDriver>();

    // The first and third entries count: the name is matched by its beginning, without regard to
    // case, and the value is all that follows the first equals sign. The last name is one letter
    // short and is skipped. With the program name in front that makes three arguments.
    TStringList info{"ServerArgument1=--basedir=x", "other=1", "serverargumentB=--datadir=y",
                     "ServerArgumen=--no"};
    embedded->BuildArguments(&info);
    auto arguments = GetServerArguments();
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_NE(arguments[0].find("test_dbc_mysql"), std::string::npos) << arguments[0];
    EXPECT_EQ(arguments[1], "--basedir=x");
    EXPECT_EQ(arguments[2], "--datadir=y");

    embedded->BuildArguments(nullptr);
    arguments = GetServerArguments();
    // Two entries, the program name and the default data folder, show that the list was rebuilt
    // and not appended to. The default was not added before because the caller had given a data
    // folder.
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(arguments[1], "--datadir=./data/");

    // An empty data folder does not count.
    TStringList empty{"ServerArgument=--datadir="};
    // The empty setting stays in the list and the default is added after it, giving three entries.
    embedded->BuildArguments(&empty);
    EXPECT_EQ(GetServerArguments(),
              (TStringDynArray{arguments[0], "--datadir=", "--datadir=./data/"}));

    // The network client has no server arguments to build.
    std::make_shared<TDsMySQL5PlainDriver>()->BuildArguments(&info);
    EXPECT_EQ(GetServerArguments().size(), 3u);
}

TEST(DsMySQLDriver, ProtocolsAndVersions) {
    auto driver = std::make_shared<TDsMySQLDriver>();
    EXPECT_EQ(driver->GetSupportedProtocols(),
              (TStringDynArray{"mysql", "mysql-4.1", "mysql-5", "mysqld-4.1", "mysqld-5"}));
    EXPECT_EQ(driver->GetMajorVersion(), 1);
    EXPECT_EQ(driver->GetMinorVersion(), 1);
    EXPECT_EQ(driver->GetSubVersion(), 0);
    EXPECT_TRUE(driver->AcceptsURL("qdbc:mysql-4.1://h/db"));
    // The URL is also accepted without slashes and a host.
    EXPECT_TRUE(driver->AcceptsURL("qdbc:mysqld-5:db"));
    EXPECT_FALSE(driver->AcceptsURL("qdbc:postgresql-8://h/db"));
}

// The binding follows from the protocol part of the URL alone: host, database and parameters make
// no difference. The plain "mysql" protocol selects the same binding as "mysql-5".
TEST(DsMySQLDriver, ChoosesTheBindingOfTheProtocol) {
    auto driver = std::make_shared<TDsMySQLDriver>();
    const std::pair<const char*, const char*> cases[] = {
        {"qdbc:mysql-4.1://server/quorvdb?UID=a;PWD=b", "mysql-4.1"},
        {"qdbc:mysql://server/quorvdb", "mysql-5"},
        {"qdbc:mysql-5://server/quorvdb", "mysql-5"},
        {"qdbc:mysqld-4.1://localhost/quorvdb", "mysqld-4.1"},
        {"qdbc:mysqld-5://localhost/quorvdb", "mysqld-5"},
    };
    for (const auto& [url, protocol] : cases)
        EXPECT_EQ(driver->GetPlainDriver(url)->GetProtocol(), protocol) << url;
}

TEST(DsMySQLDriver, RefusesOtherProtocols) {
    auto driver = std::make_shared<TDsMySQLDriver>();
    // The unary plus turns each lambda into an ordinary function pointer. Without it the two would
    // have different types and could not share one braced list.
    for (auto call : {+[](TDsMySQLDriver& d) { d.Connect("qdbc:mysql-6://h/db", nullptr); },
                      +[](TDsMySQLDriver& d) { d.GetClientVersion("qdbc:mysql-6://h/db"); }}) {
        try {
            call(*driver);
            // ADD_FAILURE does not leave the test, so the second call is still checked when the
            // first raises nothing.
            ADD_FAILURE() << "no error";
        } catch (const EDsSQLException& e) {
            EXPECT_EQ(e.Message(), "Unsupported protocol: mysql-6");
        }
    }
}

TEST(DsMySQLDriver, ClientVersionComesFromTheLibrary) {
    auto driver = std::make_shared<TDsMySQLDriver>();
    const int32_t version = driver->GetClientVersion("qdbc:mysql-4.1://h/db");
    // The library's own text, such as "3.3.20".
    const std::string info = driver->GetPlainDriver("qdbc:mysql-4.1://h/db")->GetClientInfo();
    int major = 0, minor = 0, sub = 0;
    // All three numbers must be read before the comparison means anything. Text after the third is
    // ignored.
    ASSERT_EQ(std::sscanf(info.c_str(), "%d.%d.%d", &major, &minor, &sub), 3) << info;
    // With "3.3.20" this is 3 * 1000000 + 3 * 1000 + 20 = 3003020.
    EXPECT_EQ(version, major * 1000000 + minor * 1000 + sub);
}

// Checks the MySQL-specific types, and that a second request returns the same object instead of a
// new one.
TEST(DsMySQLDriver, KeepsItsMySqlTokenizerAndAnalyser) {
    auto driver = std::make_shared<TDsMySQLDriver>();
    auto tokenizer = driver->GetTokenizer();
    EXPECT_NE(std::dynamic_pointer_cast<TDsMySQLTokenizer>(tokenizer), nullptr);
    EXPECT_EQ(driver->GetTokenizer(), tokenizer);
    auto analyser = driver->GetStatementAnalyser();
    EXPECT_NE(std::dynamic_pointer_cast<TDsMySQLStatementAnalyser>(analyser), nullptr);
    EXPECT_EQ(driver->GetStatementAnalyser(), analyser);
}

TEST(DsMySQLDriver, RegistersOnceWithTheDriverManager) {
    // The reference is still used after the second registration, so that call must leave the
    // registered driver in place.
    const IDsDriverPtr& driver = RegisterMySqlDriver();
    RegisterMySqlDriver();
    int registered = 0;
    auto drivers = DriverManager()->GetDrivers();
    // Each comparison adds 0 or 1, so a second registration of the same driver would give 2.
    for (int32_t i = 0; i < drivers->GetCount(); ++i)
        registered += InterfaceIdentity(drivers->Get(i)) == InterfaceIdentity(driver);
    EXPECT_EQ(registered, 1);
    EXPECT_EQ(InterfaceIdentity(DriverManager()->GetDriver("qdbc:mysql-4.1://h/db")),
              InterfaceIdentity(driver));
}
