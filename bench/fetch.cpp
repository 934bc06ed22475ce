// Fetching the rows of a query and reading every column as a typed value,
// five ways over the same table on the private MariaDB server:
//   Raw        a plain libmariadb loop: mysql_store_result, mysql_fetch_row,
//              std::from_chars for the numbers, a date and a date-time
//              parse, and a std::string per text cell;
//   Native     our statement and native result set;
//   Cached     our cached result set over it (what the datasets read);
//   QtSql      Qt SQL's MySQL driver, QSqlQuery forward-only;
//   DsQuery    our query component reading every field (fields taken once
//              per open, as data-aware controls hold them).
// Then, over the rows of an open TDsQuery, locate by an integer key, a filter
// expression and a sort, each beside a plain C++ loop over the same rows held
// in a std::vector.
//
// The table: ROWS rows of INT, BIGINT, DECIMAL(10,2), VARCHAR(50), DATE,
// DATETIME, DOUBLE, nullable INT, nullable VARCHAR(50) and nullable TEXT,
// utf8mb4.
//
// How it measures: the allocator keeps freed memory (no trimming, no mmap for
// large blocks) so that page faults do not stand in for work; one untimed
// warm-up round runs every way; then ROUNDS rounds run every way once, in an
// order that rotates from round to round. A way's figure is the median over
// the rounds of its time divided by the raw loop's time in the same round,
// on the client's own CPU time (the server runs in another process); wall
// time is shown beside it. Each way's sums must equal the raw loop's, or the
// program fails. Memory per row is what the heap holds once a way has read
// every row (still holding them), divided by the row count.
//
// Last, the peak memory of a larger fetch (PEAK_ROWS rows): a TDsQuery
// reading every row and the raw loop's stored result, each in a child
// process with the allocator's default settings, as the growth of the peak
// resident memory over the column text of the rows.
//
// QUORVIA_BENCH_FETCH_WAYS (a comma list of way names, "Search" for locate,
// filter and sort, "Peak" for the peak memory) keeps only those ways beside
// the raw loop. PEAK_ROWS comes from QUORVIA_BENCH_FETCH_PEAK_ROWS (default
// 1000000). ROWS and ROUNDS
// come from QUORVIA_BENCH_FETCH_ROWS (default 100000) and
// QUORVIA_BENCH_FETCH_ROUNDS (default 15). The server is the one CTest starts
// for the server tests (its state file in QUORVIA_MARIADB_STATE); run alone,
// the program starts its own with scripts/mariadb-test-server and stops it at
// the end.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mysql.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "OurWays.h"
#include "Rounds.h"
#include "Servers.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "support/TestServer.h"

using namespace bench;

namespace {

const int RowCount = EnvInt("QUORVIA_BENCH_FETCH_ROWS", 100000);
const int RoundCount = EnvInt("QUORVIA_BENCH_FETCH_ROUNDS", 15);

constexpr char Query[] =
    "SELECT id, big, amount, name, day, stamp, ratio, nint, nname, note FROM qv_bench_fetch";
constexpr char FilterText[] = "nint > 500";

// ---------------------------------------------------------------------------
// Server, connections and the table

IDsConnectionPtr OurConnection() {
    static IDsConnectionPtr connection = [] {
        DsRegisterDrivers();
        const auto& server = TestServer();
        return DriverManager()->GetConnectionWithLogin(server.Url, server.User, server.Password);
    }();
    return connection;
}

// Fills Table (made like qv_bench_fetch) with Rows rows.
void FillTable(const std::string& Table, int Rows) {
    OurConnection()->CreateStatement()->ExecuteUpdate(
        "INSERT INTO " + Table + " SELECT seq, seq * 1000003 + 5000000000, "
        "(seq * 7919 % 100000) / 100, CONCAT('Aluno ', seq, ' da Silva Araújo Pereira'), "
        "DATE_ADD('2000-01-01', INTERVAL seq % 3000 DAY), "
        "DATE_ADD('2001-01-01 00:00:00', INTERVAL seq * 37 SECOND), seq / 7, "
        "IF(seq % 3 = 0, NULL, seq % 1000), IF(seq % 4 = 0, NULL, CONCAT('Turma ', seq % 40, ' - Ensino Médio')), "
        "IF(seq % 2 = 0, NULL, CONCAT('Observação do histórico escolar do aluno ', seq)) "
        "FROM seq_1_to_" + std::to_string(Rows));
}

void CreateTable() {
    auto statement = OurConnection()->CreateStatement();
    statement->ExecuteUpdate("DROP TABLE IF EXISTS qv_bench_fetch");
    statement->ExecuteUpdate(
        "CREATE TABLE qv_bench_fetch (id INT NOT NULL PRIMARY KEY, big BIGINT NOT NULL, "
        "amount DECIMAL(10,2) NOT NULL, name VARCHAR(50) NOT NULL, day DATE NOT NULL, "
        "stamp DATETIME NOT NULL, ratio DOUBLE NOT NULL, nint INT NULL, "
        "nname VARCHAR(50) NULL, note TEXT NULL) CHARACTER SET utf8mb4");
    FillTable("qv_bench_fetch", RowCount);
}

MYSQL* RawConnect() {
    const auto& server = TestServer();
    MYSQL* mysql = mysql_init(nullptr);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(mysql, server.Host.c_str(), server.User.c_str(),
                            server.Password.c_str(), server.Database.c_str(),
                            static_cast<unsigned>(server.Port), nullptr, 0)) {
        const std::string error = mysql_error(mysql);
        mysql_close(mysql);
        throw std::runtime_error(error);
    }
    return mysql;
}

// ---------------------------------------------------------------------------
// The ways

struct TRawWay {
    MYSQL* Mysql = RawConnect();
    ~TRawWay() { mysql_close(Mysql); }

    TChecksum Run(const THeld& Held) {
        TChecksum sum;
        if (mysql_query(Mysql, Query) != 0) throw std::runtime_error(mysql_error(Mysql));
        MYSQL_RES* result = mysql_store_result(Mysql);
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            const unsigned long* lengths = mysql_fetch_lengths(result);
            for (int i = 0; i < 10; ++i)
                if (row[i]) sum.CellBytes += static_cast<int64_t>(lengths[i]);
            sum.Ints += Number<int32_t>(row[0], lengths[0]);
            sum.Longs += Number<int64_t>(row[1], lengths[1]);
            sum.Amounts += Number<double>(row[2], lengths[2]);
            const std::string name(row[3], lengths[3]);
            sum.Bytes += static_cast<int64_t>(name.size());
            sum.Days += RawDate(row[4]);
            sum.Stamps += RawDateTime(row[5]);
            sum.Ratios += Number<double>(row[6], lengths[6]);
            if (row[7])
                sum.Ints += Number<int32_t>(row[7], lengths[7]);
            else
                ++sum.Nulls;
            for (int i : {8, 9}) {
                if (row[i]) {
                    const std::string text(row[i], lengths[i]);
                    sum.Bytes += static_cast<int64_t>(text.size());
                } else {
                    ++sum.Nulls;
                }
            }
            ++sum.Rows;
        }
        Held();
        mysql_free_result(result);
        return sum;
    }
};

struct TQtWay {
    QSqlDatabase Db;
    TQtWay() {
        const auto& server = TestServer();
        Db = QSqlDatabase::addDatabase("QMYSQL", "bench");
        Db.setHostName(QString::fromStdString(server.Host));
        Db.setPort(server.Port);
        Db.setUserName(QString::fromStdString(server.User));
        Db.setPassword(QString::fromStdString(server.Password));
        Db.setDatabaseName(QString::fromStdString(server.Database));
        if (!Db.open()) throw std::runtime_error(Db.lastError().text().toStdString());
    }
    ~TQtWay() {
        Db.close();
        Db = QSqlDatabase();
        QSqlDatabase::removeDatabase("bench");
    }

    TChecksum Run(const THeld& Held) {
        TChecksum sum;
        static const QDate epoch(1899, 12, 30);
        QSqlQuery query(Db);
        query.setForwardOnly(true);
        if (!query.exec(Query)) throw std::runtime_error(query.lastError().text().toStdString());
        while (query.next()) {
            sum.Ints += query.value(0).toInt();
            sum.Longs += query.value(1).toLongLong();
            sum.Amounts += query.value(2).toDouble();
            sum.Bytes += query.value(3).toString().toUtf8().size();
            sum.Days += static_cast<double>(epoch.daysTo(query.value(4).toDate()));
            const QDateTime stamp = query.value(5).toDateTime();
            sum.Stamps += static_cast<double>(epoch.daysTo(stamp.date())) +
                          stamp.time().msecsSinceStartOfDay() / 86400000.0;
            sum.Ratios += query.value(6).toDouble();
            const QVariant nint = query.value(7);
            if (nint.isNull())
                ++sum.Nulls;
            else
                sum.Ints += nint.toInt();
            for (int column : {8, 9}) {
                const QVariant text = query.value(column);
                if (text.isNull())
                    ++sum.Nulls;
                else
                    sum.Bytes += text.toString().toUtf8().size();
            }
            ++sum.Rows;
        }
        Held();
        return sum;
    }
};

void ConnectComponent(TDsConnection& Connection) { ConnectTo(Connection, "mysql-4.1", TestServer()); }

// ---------------------------------------------------------------------------
// Locate, filter and sort beside plain loops

struct TPlainRow {
    int32_t Id;
    int64_t Big;
    double Amount;
    std::string Name;
    double Day;
    double Stamp;
    double Ratio;
    bool NIntNull;
    int32_t NInt;
    std::string NName;
    std::string Note;
};

std::vector<TPlainRow> PlainRows() {
    TRawWay raw;
    std::vector<TPlainRow> rows;
    mysql_query(raw.Mysql, Query);
    MYSQL_RES* result = mysql_store_result(raw.Mysql);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        const auto text = [&](int i) {
            return row[i] ? std::string(row[i], lengths[i]) : std::string();
        };
        rows.push_back({static_cast<int32_t>(std::strtol(row[0], nullptr, 10)),
                        std::strtoll(row[1], nullptr, 10), std::strtod(row[2], nullptr), text(3),
                        RawDate(row[4]), RawDateTime(row[5]), std::strtod(row[6], nullptr),
                        row[7] == nullptr,
                        row[7] ? static_cast<int32_t>(std::strtol(row[7], nullptr, 10)) : 0,
                        text(8), text(9)});
    }
    mysql_free_result(result);
    return rows;
}

// The keys looked up in one run: ten ids spread over the later rows, so that
// a search walks most of the table.
std::vector<int32_t> LocateKeys(const std::vector<TPlainRow>& Rows) {
    std::vector<int32_t> keys;
    const size_t n = Rows.size();
    for (size_t k = 1; k <= 10; ++k) keys.push_back(Rows[n - 1 - (k - 1) * n / 25].Id);
    return keys;
}

void SearchRounds() {
    const std::vector<TPlainRow> rows = PlainRows();
    const std::vector<int32_t> keys = LocateKeys(rows);

    TDsConnection connection(nullptr);
    ConnectComponent(connection);
    TDsQuery dataset(nullptr);
    dataset.SetConnection(&connection);
    dataset.GetSQL()->SetText(Query);
    dataset.Open();
    dataset.Last();
    TField* amount = dataset.FieldByName("amount");

    // Each run answers with a number both sides must agree on: the sum of
    // the positions found, the count of rows passing, the first row's amount
    // in cents.
    std::vector<TWay> locate{
        {"plain",
         [&](const THeld&) {
             TChecksum sum;
             for (int32_t key : keys) {
                 const auto it = std::find_if(rows.begin(), rows.end(),
                                              [key](const TPlainRow& r) { return r.Id == key; });
                 sum.Ints += it - rows.begin() + 1;
             }
             return sum;
         }},
        {"Locate",
         [&](const THeld&) {
             TChecksum sum;
             for (int32_t key : keys) {
                 if (!dataset.Locate("id", Variant(key), TLocateOptions{}))
                     throw std::runtime_error("Locate did not find a key");
                 sum.Ints += dataset.GetRecNo();
             }
             return sum;
         }}};
    std::vector<TWay> filter{
        {"plain",
         [&](const THeld&) {
             TChecksum sum;
             sum.Ints = std::count_if(rows.begin(), rows.end(), [](const TPlainRow& r) {
                 return !r.NIntNull && r.NInt > 500;
             });
             return sum;
         }},
        {"Filter",
         [&](const THeld&) {
             dataset.SetFilter(FilterText);
             dataset.SetFiltered(true);
             TChecksum sum;
             sum.Ints = dataset.GetRecordCount();
             return sum;
         }}};
    std::vector<TWay> sort{
        {"plain",
         [&](const THeld&) {
             std::vector<int32_t> order(rows.size());
             std::iota(order.begin(), order.end(), 0);
             std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
                 return rows[static_cast<size_t>(a)].Amount < rows[static_cast<size_t>(b)].Amount;
             });
             TChecksum sum;
             sum.Ints = std::llround(rows[static_cast<size_t>(order[0])].Amount * 100);
             return sum;
         }},
        {"Sort",
         [&](const THeld&) {
             dataset.SetSortedFields("amount");
             dataset.First();
             TChecksum sum;
             sum.Ints = std::llround(amount->GetAsFloat() * 100);
             return sum;
         }}};

    // Each answer must equal the plain loop's, computed once here; the
    // dataset is put back after each of its runs.
    const auto answerOf = [](TWay& Plain) { return Plain.Run(nullptr).Ints; };
    const int64_t locateAnswer = answerOf(locate[0]);
    const int64_t filterAnswer = answerOf(filter[0]);
    const int64_t sortAnswer = answerOf(sort[0]);
    const auto expect = [](int64_t Answer, const std::function<void()>& Reset) {
        return [Answer, Reset](size_t Way, const TChecksum& Sum) {
            if (Way == 0) return Sum.Ints == Answer ? std::string() : std::string("plain loop");
            if (Reset) Reset();
            return Sum.Ints == Answer ? std::string() : std::string("another answer");
        };
    };
    RunRounds(locate, RoundCount, expect(locateAnswer, nullptr));
    RunRounds(filter, RoundCount, expect(filterAnswer, [&] { dataset.SetFiltered(false); }));
    RunRounds(sort, RoundCount, expect(sortAnswer, [&] { dataset.SetSortedFields("id"); }));

    const auto count = static_cast<int64_t>(rows.size());
    PrintWays("Locate by an integer key, 10 keys", locate, count, RoundCount, false);
    PrintWays("Filter expression \"nint > 500\"", filter, count, RoundCount, false);
    PrintWays("Sort by amount", sort, count, RoundCount, false);
    dataset.Close();
}

// ---------------------------------------------------------------------------

void FetchRounds() {
    TRawWay raw;
    TStatementWay native(OurConnection(), Query, rcReadOnly);
    TStatementWay cached(OurConnection(), Query, rcUpdatable);
    TQtWay qt;
    TQueryWay query(Query, ConnectComponent);
    std::vector<TWay> ways{
        {"Raw", [&](const THeld& Held) { return raw.Run(Held); }},
        {"Native", [&](const THeld& Held) { return native.Run(Held); }},
        {"Cached", [&](const THeld& Held) { return cached.Run(Held); }},
        {"QtSql", [&](const THeld& Held) { return qt.Run(Held); }},
        {"DsQuery", [&](const THeld& Held) { return query.Run(Held); }}};
    // QUORVIA_BENCH_FETCH_WAYS="Cached,DsQuery" keeps only those ways
    // beside the raw loop.
    KeepNamedWays(ways, "QUORVIA_BENCH_FETCH_WAYS");
    const TChecksum reference = RunRounds(ways, RoundCount, RowCount);
    std::printf("\n%d rows x 10 columns; column text %.1f bytes per row\n", RowCount,
                static_cast<double>(reference.CellBytes) / RowCount);
    PrintWays("Fetching every row and reading every column", ways, RowCount, RoundCount);
}

// ---------------------------------------------------------------------------
// Peak memory of a large fetch

const int PeakRowCount = EnvInt("QUORVIA_BENCH_FETCH_PEAK_ROWS", 1000000);

// The resident memory of this process now, in bytes.
double ResidentBytes() {
    std::ifstream status("/proc/self/statm");
    long pages = 0, resident = 0;
    status >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

struct TPeak {
    double Growth = 0;     // peak RSS less the RSS before the fetch
    double TextBytes = 0;  // column text of the rows read (raw way only)
    int64_t Rows = 0;
};

// Runs Way in a child with the allocator's default settings, so that the
// peak resident memory is the way's own: the child reports its RSS before
// the fetch, the parent takes the peak from wait4.
TPeak PeakOf(const std::function<TPeak()>& Way) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(fds[0]);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        mallopt(M_TOP_PAD, 128 * 1024);
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        malloc_trim(0);
        double result[4] = {0, 0, 0, 0};
        try {
            result[0] = ResidentBytes();
            const TPeak peak = Way();
            result[1] = peak.TextBytes;
            result[2] = static_cast<double>(peak.Rows);
            result[3] = 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_fetch: %s\n", e.what());
        }
        if (write(fds[1], result, sizeof result) != sizeof result) _exit(2);
        _exit(result[3] == 1 ? 0 : 1);
    }
    close(fds[1]);
    double result[4] = {0, 0, 0, 0};
    const ssize_t got = read(fds[0], result, sizeof result);
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (got != sizeof result || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the peak-memory child failed");
    TPeak peak;
    peak.Growth = static_cast<double>(usage.ru_maxrss) * 1024.0 - result[0];
    peak.TextBytes = result[1];
    peak.Rows = static_cast<int64_t>(result[2]);
    return peak;
}

constexpr char PeakQuery[] =
    "SELECT id, big, amount, name, day, stamp, ratio, nint, nname, note FROM qv_bench_peak";

// Peak memory of a TDsQuery reading every row of PeakRowCount rows, beside
// the raw loop's stored result and the column text itself. A fresh
// connection in each child (the parent's stays untouched).
void PeakRounds() {
    auto statement = OurConnection()->CreateStatement();
    statement->ExecuteUpdate("DROP TABLE IF EXISTS qv_bench_peak");
    statement->ExecuteUpdate("CREATE TABLE qv_bench_peak LIKE qv_bench_fetch");
    FillTable("qv_bench_peak", PeakRowCount);
    const TPeak raw = PeakOf([] {
        MYSQL* mysql = RawConnect();
        TPeak peak;
        if (mysql_query(mysql, PeakQuery) != 0) throw std::runtime_error(mysql_error(mysql));
        MYSQL_RES* result = mysql_store_result(mysql);
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            const unsigned long* lengths = mysql_fetch_lengths(result);
            for (int i = 0; i < 10; ++i)
                if (row[i]) peak.TextBytes += static_cast<double>(lengths[i]);
            ++peak.Rows;
        }
        mysql_free_result(result);
        mysql_close(mysql);
        return peak;
    });
    const TPeak query = PeakOf([] {
        TDsConnection connection(nullptr);
        ConnectComponent(connection);
        TDsQuery dataset(nullptr);
        dataset.SetConnection(&connection);
        dataset.GetSQL()->SetText(PeakQuery);
        dataset.Open();
        dataset.Last();
        TPeak peak;
        peak.Rows = dataset.GetRecordCount();
        dataset.Close();
        return peak;
    });
    statement->ExecuteUpdate("DROP TABLE IF EXISTS qv_bench_peak");
    if (query.Rows != raw.Rows || raw.Rows != PeakRowCount)
        throw std::runtime_error("the peak-memory ways read different row counts");
    const double text = raw.TextBytes / static_cast<double>(raw.Rows);
    std::printf("\nPeak memory of a fetch, %d rows; column text %.1f bytes per row\n", PeakRowCount, text);
    std::printf("%-10s %16s %14s\n", "way", "peak B/row", "peak / text");
    for (const auto& [name, peak] : {std::pair<const char*, TPeak>{"Raw", raw}, {"DsQuery", query}})
        std::printf("%-10s %16.0f %14.2f\n", name, peak.Growth / static_cast<double>(PeakRowCount),
                    peak.Growth / static_cast<double>(PeakRowCount) / text);
}

}  // namespace

int main(int argc, char** argv) {
    ControlAllocator();
    QCoreApplication application(argc, argv);
    return RunMeasurement(argc, argv, "bench_fetch", [] {
        TBenchServer server("mariadb", QUORVIA_SOURCE_DIR);
        CreateTable();
        FetchRounds();
        const char* only = std::getenv("QUORVIA_BENCH_FETCH_WAYS");
        if (!only || !*only || std::string(only).find("Search") != std::string::npos) SearchRounds();
        if (!only || !*only || std::string(only).find("Peak") != std::string::npos) PeakRounds();
        OurConnection()->CreateStatement()->ExecuteUpdate("DROP TABLE IF EXISTS qv_bench_fetch");
        OurConnection()->Close();
    });
}
