// Fetching the rows of a query and reading every column as a typed value,
// four ways over the same table on the private MariaDB server:
//   (a) Raw        a plain libmariadb loop: mysql_store_result, mysql_fetch_row,
//                  strtol / strtod and a date parse;
//   (b) Native     our statement and native result set;
//   (c) Cached     our cached result set over it (what the datasets read);
//   (d) QtSql      Qt SQL's MySQL driver, QSqlQuery forward-only;
//   (e) DsQuery    our query component, reading its fields by name.
// The table has 200,000 rows of INT, VARCHAR(40), DECIMAL(10,2), DATE and a
// TEXT that is null in every other row. After the runs a table gives rows per
// second and each way's time relative to (a).
//
// The server is the one CTest starts for the server tests (its state file in
// QUORVIA_MARIADB_STATE); run alone, the program starts its own with
// scripts/mariadb-test-server and stops it at the end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <mysql.h>

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "support/TestServer.h"

namespace {

constexpr int RowCount = 200000;
constexpr char Query[] = "SELECT id, name, amount, day, note FROM qv_bench_fetch";

// What a loop read, summed so that nothing is optimised away.
struct TChecksum {
    int64_t Ids = 0;
    size_t Bytes = 0;
    double Amounts = 0;
    double Days = 0;
    int Nulls = 0;
};

// Seconds per iteration and rows per iteration of each way's last run.
struct TTiming {
    double Seconds = 0;
    int64_t Rows = 0;
};
std::map<std::string, TTiming>& Timings() {
    static std::map<std::string, TTiming> timings;
    return timings;
}

// Days since 1899-12-30 of "yyyy-mm-dd".
double RawDate(const char* Text) {
    char* end = nullptr;
    long year = std::strtol(Text, &end, 10);
    const long month = std::strtol(end + 1, &end, 10);
    const long day = std::strtol(end + 1, &end, 10);
    // Days from the civil date (proleptic Gregorian calendar).
    year -= month <= 2;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yearOfEra = year - era * 400;
    const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<double>(era * 146097 + dayOfEra - 719468 + 25569);
}

class TBenchServer {
public:
    TBenchServer() {
        std::string state = TestServerStateFile();
        if (state.empty() || !std::ifstream(state)) {
            FOwnState = std::string("/tmp/quorvia-bench-fetch-") + std::to_string(getpid()) + ".env";
            const std::string command = std::string(QUORVIA_SOURCE_DIR) +
                                        "/scripts/mariadb-test-server start " + FOwnState +
                                        " >/dev/null";
            if (std::system(command.c_str()) != 0)
                throw std::runtime_error("could not start the MariaDB test server");
            setenv("QUORVIA_MARIADB_STATE", FOwnState.c_str(), 1);
        }
    }
    ~TBenchServer() {
        if (FOwnState.empty()) return;
        const std::string command = std::string(QUORVIA_SOURCE_DIR) +
                                    "/scripts/mariadb-test-server stop " + FOwnState;
        std::system(command.c_str());
    }

private:
    std::string FOwnState;
};

IDsConnectionPtr OurConnection() {
    static IDsConnectionPtr connection = [] {
        DsRegisterDrivers();
        const auto& server = TestServer();
        return DriverManager()->GetConnectionWithLogin(server.Url, server.User, server.Password);
    }();
    return connection;
}

void CreateTable() {
    auto statement = OurConnection()->CreateStatement();
    statement->ExecuteUpdate("DROP TABLE IF EXISTS qv_bench_fetch");
    statement->ExecuteUpdate(
        "CREATE TABLE qv_bench_fetch (id INT NOT NULL PRIMARY KEY, name VARCHAR(40) NOT NULL, "
        "amount DECIMAL(10,2) NOT NULL, day DATE NOT NULL, note TEXT NULL)");
    statement->ExecuteUpdate(
        "INSERT INTO qv_bench_fetch SELECT seq, CONCAT('Aluno ', seq, ' da Silva Araújo'), "
        "(seq % 100000) / 100, DATE_ADD('2000-01-01', INTERVAL seq % 3000 DAY), "
        "IF(seq % 2 = 0, NULL, CONCAT('Observação do histórico ', seq)) "
        "FROM seq_1_to_" + std::to_string(RowCount));
}

void Record(benchmark::State& State, const char* Name, double Seconds, int64_t Rows,
            const TChecksum& Sum) {
    if (Rows != static_cast<int64_t>(State.iterations()) * RowCount || Sum.Nulls == 0)
        State.SkipWithError("wrong number of rows read");
    State.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(Rows), benchmark::Counter::kIsRate);
    Timings()[Name] = {Seconds / static_cast<double>(State.iterations()), RowCount};
}

MYSQL* RawConnect() {
    const auto& server = TestServer();
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql_real_connect(mysql, server.Host.c_str(), server.User.c_str(),
                            server.Password.c_str(), server.Database.c_str(),
                            static_cast<unsigned>(server.Port), nullptr, 0)) {
        const std::string error = mysql_error(mysql);
        mysql_close(mysql);
        throw std::runtime_error(error);
    }
    return mysql;
}

// One run of the query through the client; the number of rows read.
int64_t RawRead(MYSQL* Mysql, TChecksum& Sum) {
    int64_t rows = 0;
    mysql_query(Mysql, Query);
    MYSQL_RES* result = mysql_store_result(Mysql);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        Sum.Ids += std::strtol(row[0], nullptr, 10);
        const std::string name(row[1], lengths[1]);
        Sum.Bytes += name.size();
        Sum.Amounts += std::strtod(row[2], nullptr);
        Sum.Days += RawDate(row[3]);
        if (row[4]) {
            const std::string note(row[4], lengths[4]);
            Sum.Bytes += note.size();
        } else {
            ++Sum.Nulls;
        }
        ++rows;
    }
    mysql_free_result(result);
    return rows;
}

// (a) The raw client loop.
void Raw(benchmark::State& State) {
    MYSQL* mysql = RawConnect();
    TChecksum sum;
    int64_t rows = 0;
    double seconds = 0;
    for (auto _ : State) {
        const auto start = std::chrono::steady_clock::now();
        rows += RawRead(mysql, sum);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    benchmark::DoNotOptimize(sum);
    mysql_close(mysql);
    Record(State, "a Raw", seconds, rows, sum);
}

// One untimed run first, so that no way pays alone for the server's first
// read of the table or for growing the process's heap.
void WarmUp() {
    MYSQL* mysql = RawConnect();
    TChecksum sum;
    RawRead(mysql, sum);
    benchmark::DoNotOptimize(sum);
    mysql_close(mysql);
}

// Reads the rows of a result set of ours.
void ReadOurs(benchmark::State& State, const char* Name, TDsResultSetConcurrency Concurrency) {
    auto statement = OurConnection()->CreateStatement();
    statement->SetResultSetConcurrency(Concurrency);
    TChecksum sum;
    int64_t rows = 0;
    double seconds = 0;
    for (auto _ : State) {
        const auto start = std::chrono::steady_clock::now();
        IDsResultSetPtr rs = statement->ExecuteQuery(Query);
        while (rs->Next()) {
            sum.Ids += rs->GetInt(1);
            const std::string name = rs->GetString(2);
            sum.Bytes += name.size();
            sum.Amounts += rs->GetDouble(3);
            sum.Days += rs->GetDate(4);
            const std::string note = rs->GetString(5);
            if (rs->WasNull())
                ++sum.Nulls;
            else
                sum.Bytes += note.size();
            ++rows;
        }
        rs->Close();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    benchmark::DoNotOptimize(sum);
    Record(State, Name, seconds, rows, sum);
}

// (b) Our statement and native result set.
void Native(benchmark::State& State) { ReadOurs(State, "b Native", rcReadOnly); }

// (c) Our cached result set (an updatable query is cached).
void Cached(benchmark::State& State) { ReadOurs(State, "c Cached", rcUpdatable); }

// (d) Qt SQL's MySQL driver.
void QtSql(benchmark::State& State) {
    const auto& server = TestServer();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", "bench");
        db.setHostName(QString::fromStdString(server.Host));
        db.setPort(server.Port);
        db.setUserName(QString::fromStdString(server.User));
        db.setPassword(QString::fromStdString(server.Password));
        db.setDatabaseName(QString::fromStdString(server.Database));
        if (!db.open()) {
            State.SkipWithError(db.lastError().text().toStdString().c_str());
        } else {
            TChecksum sum;
            int64_t rows = 0;
            double seconds = 0;
            const QDate epoch(1899, 12, 30);
            for (auto _ : State) {
                const auto start = std::chrono::steady_clock::now();
                QSqlQuery query(db);
                query.setForwardOnly(true);
                query.exec(Query);
                while (query.next()) {
                    sum.Ids += query.value(0).toInt();
                    sum.Bytes += query.value(1).toString().size();
                    sum.Amounts += query.value(2).toDouble();
                    sum.Days += static_cast<double>(epoch.daysTo(query.value(3).toDate()));
                    const QVariant note = query.value(4);
                    if (note.isNull())
                        ++sum.Nulls;
                    else
                        sum.Bytes += note.toString().size();
                    ++rows;
                }
                seconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
            benchmark::DoNotOptimize(sum);
            Record(State, "d QtSql", seconds, rows, sum);
        }
    }
    QSqlDatabase::removeDatabase("bench");
}

// (e) Our query component, as the application reads it: fields by name.
void DsQuery(benchmark::State& State) {
    const auto& server = TestServer();
    TDsConnection connection(nullptr);
    connection.SetProtocol("mysql-4.1");
    connection.SetHostName(server.Host);
    connection.SetPort(server.Port);
    connection.SetDatabase(server.Database);
    connection.SetUser(server.User);
    connection.SetPassword(server.Password);
    TDsQuery query(nullptr);
    query.SetConnection(&connection);
    query.GetSQL()->SetText(Query);
    TChecksum sum;
    int64_t rows = 0;
    double seconds = 0;
    for (auto _ : State) {
        const auto start = std::chrono::steady_clock::now();
        query.Open();
        while (!query.GetEof()) {
            sum.Ids += query.FieldByName("id")->GetAsInteger();
            sum.Bytes += query.FieldByName("name")->GetAsString().size();
            sum.Amounts += query.FieldByName("amount")->GetAsFloat();
            sum.Days += query.FieldByName("day")->GetAsDateTime();
            TField* note = query.FieldByName("note");
            if (note->IsNull())
                ++sum.Nulls;
            else
                sum.Bytes += note->GetAsString().size();
            ++rows;
            query.Next();
        }
        query.Close();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    benchmark::DoNotOptimize(sum);
    Record(State, "e DsQuery", seconds, rows, sum);
}

BENCHMARK(Raw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Native)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Cached)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QtSql)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DsQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintSummary() {
    const auto& timings = Timings();
    const auto raw = timings.find("a Raw");
    if (raw == timings.end() || raw->second.Seconds <= 0) return;
    std::printf("\n%-10s %14s %14s\n", "way", "rows/s", "time / raw");
    for (const auto& [name, timing] : timings)
        std::printf("%-10s %14.0f %14.2f\n", name.c_str(),
                    static_cast<double>(timing.Rows) / timing.Seconds,
                    timing.Seconds / raw->second.Seconds);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        TBenchServer server;
        CreateTable();
        WarmUp();
        benchmark::RunSpecifiedBenchmarks();
        OurConnection()->CreateStatement()->ExecuteUpdate("DROP TABLE IF EXISTS qv_bench_fetch");
        OurConnection()->Close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_fetch: %s\n", e.what());
        return 1;
    }
    PrintSummary();
    benchmark::Shutdown();
    return 0;
}
