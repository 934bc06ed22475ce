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
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <mysql.h>

#include <QCoreApplication>
#include <QDateTime>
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

int EnvInt(const char* Name, int Default) {
    const char* text = std::getenv(Name);
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : Default;
}

const int RowCount = EnvInt("QUORVIA_BENCH_FETCH_ROWS", 100000);
const int RoundCount = EnvInt("QUORVIA_BENCH_FETCH_ROUNDS", 15);

constexpr char Query[] =
    "SELECT id, big, amount, name, day, stamp, ratio, nint, nname, note FROM qv_bench_fetch";
constexpr char FilterText[] = "nint > 500";

// What a loop read, summed so that nothing is optimised away and so that the
// ways can be compared with the raw loop.
struct TChecksum {
    int64_t Rows = 0;
    int64_t Ints = 0;       // id and the non-null nint
    int64_t Longs = 0;      // big
    double Amounts = 0;     // amount
    double Ratios = 0;      // ratio
    double Days = 0;        // day, days since 1899-12-30
    double Stamps = 0;      // stamp, days and fraction
    int64_t Bytes = 0;      // name, nname and note
    int64_t Nulls = 0;      // nint, nname and note

    // Text of every present cell as the server sends it (raw loop only).
    int64_t CellBytes = 0;
};

bool Near(double A, double B) { return std::fabs(A - B) <= 1e-9 * std::max(1.0, std::fabs(A)); }

// Which sums differ from the raw loop's; empty when all agree.
std::string Mismatch(const TChecksum& Raw, const TChecksum& Sum) {
    std::string out;
    const auto check = [&](bool Same, const char* Name) {
        if (!Same) out += std::string(out.empty() ? "" : ", ") + Name;
    };
    check(Raw.Rows == Sum.Rows, "rows");
    check(Raw.Ints == Sum.Ints, "integers");
    check(Raw.Longs == Sum.Longs, "big integers");
    check(Near(Raw.Amounts, Sum.Amounts), "decimals");
    check(Near(Raw.Ratios, Sum.Ratios), "doubles");
    check(Near(Raw.Days, Sum.Days), "dates");
    check(Near(Raw.Stamps, Sum.Stamps), "date-times");
    check(Raw.Bytes == Sum.Bytes, "text bytes");
    check(Raw.Nulls == Sum.Nulls, "nulls");
    return out;
}

// The number at the start of Text (0 when there is none).
template <typename T>
T Number(const char* Text, size_t Length) {
    T value{};
    std::from_chars(Text, Text + Length, value);
    return value;
}

// Days since 1899-12-30 of the civil date (proleptic Gregorian calendar).
long CivilDays(long Year, long Month, long Day) {
    Year -= Month <= 2;
    const long era = (Year >= 0 ? Year : Year - 399) / 400;
    const long yearOfEra = Year - era * 400;
    const long dayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468 + 25569;
}

// The decimal number of Count digits at Text.
long Digits(const char* Text, int Count) {
    long value = 0;
    for (int i = 0; i < Count; ++i) value = value * 10 + (Text[i] - '0');
    return value;
}

// "yyyy-mm-dd" and "yyyy-mm-dd hh:mm:ss".
double RawDate(const char* Text) {
    return static_cast<double>(CivilDays(Digits(Text, 4), Digits(Text + 5, 2), Digits(Text + 8, 2)));
}

double RawDateTime(const char* Text) {
    const long seconds = Digits(Text + 11, 2) * 3600 + Digits(Text + 14, 2) * 60 + Digits(Text + 17, 2);
    return RawDate(Text) + static_cast<double>(seconds) / 86400.0;
}

// ---------------------------------------------------------------------------
// Clocks and the heap

struct TClock {
    double Cpu;
    double Wall;
};

TClock Now() {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return {static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9, wall};
}

TClock Since(const TClock& Start) {
    const TClock now = Now();
    return {now.Cpu - Start.Cpu, now.Wall - Start.Wall};
}

// Bytes the program holds on the heap.
double HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Freed memory stays with the allocator and large blocks come from the heap,
// so that neither a way's frees nor its first touch of fresh pages decide
// its figure.
void ControlAllocator() {
    // 32 MiB is the largest mmap threshold the allocator accepts.
    if (mallopt(M_TRIM_THRESHOLD, 1 << 30) != 1 || mallopt(M_MMAP_THRESHOLD, 32 << 20) != 1 ||
        mallopt(M_TOP_PAD, 64 << 20) != 1)
        std::fprintf(stderr, "bench_fetch: the allocator refused a setting\n");
}

// ---------------------------------------------------------------------------
// Server, connections and the table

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
        "CREATE TABLE qv_bench_fetch (id INT NOT NULL PRIMARY KEY, big BIGINT NOT NULL, "
        "amount DECIMAL(10,2) NOT NULL, name VARCHAR(50) NOT NULL, day DATE NOT NULL, "
        "stamp DATETIME NOT NULL, ratio DOUBLE NOT NULL, nint INT NULL, "
        "nname VARCHAR(50) NULL, note TEXT NULL) CHARACTER SET utf8mb4");
    statement->ExecuteUpdate(
        "INSERT INTO qv_bench_fetch SELECT seq, seq * 1000003 + 5000000000, "
        "(seq * 7919 % 100000) / 100, CONCAT('Aluno ', seq, ' da Silva Araújo Pereira'), "
        "DATE_ADD('2000-01-01', INTERVAL seq % 3000 DAY), "
        "DATE_ADD('2001-01-01 00:00:00', INTERVAL seq * 37 SECOND), seq / 7, "
        "IF(seq % 3 = 0, NULL, seq % 1000), IF(seq % 4 = 0, NULL, CONCAT('Turma ', seq % 40, ' - Ensino Médio')), "
        "IF(seq % 2 = 0, NULL, CONCAT('Observação do histórico escolar do aluno ', seq)) "
        "FROM seq_1_to_" + std::to_string(RowCount));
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

// Called by a way once it has read every row and still holds them.
using THeld = std::function<void()>;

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

struct TOurWay {
    IDsStatementPtr Statement;
    explicit TOurWay(TDsResultSetConcurrency Concurrency)
        : Statement(OurConnection()->CreateStatement()) {
        Statement->SetResultSetConcurrency(Concurrency);
    }

    TChecksum Run(const THeld& Held) {
        TChecksum sum;
        IDsResultSetPtr rs = Statement->ExecuteQuery(Query);
        while (rs->Next()) {
            sum.Ints += rs->GetInt(1);
            sum.Longs += rs->GetLong(2);
            sum.Amounts += rs->GetDouble(3);
            sum.Bytes += static_cast<int64_t>(rs->GetString(4).size());
            sum.Days += rs->GetDate(5);
            sum.Stamps += rs->GetTimestamp(6);
            sum.Ratios += rs->GetDouble(7);
            const int32_t nint = rs->GetInt(8);
            if (rs->WasNull())
                ++sum.Nulls;
            else
                sum.Ints += nint;
            for (int32_t column : {9, 10}) {
                const std::string text = rs->GetString(column);
                if (rs->WasNull())
                    ++sum.Nulls;
                else
                    sum.Bytes += static_cast<int64_t>(text.size());
            }
            ++sum.Rows;
        }
        Held();
        rs->Close();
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

void ConnectComponent(TDsConnection& Connection) {
    const auto& server = TestServer();
    Connection.SetProtocol("mysql-4.1");
    Connection.SetHostName(server.Host);
    Connection.SetPort(server.Port);
    Connection.SetDatabase(server.Database);
    Connection.SetUser(server.User);
    Connection.SetPassword(server.Password);
}

struct TQueryWay {
    TDsConnection Connection{nullptr};
    TDsQuery Dataset{nullptr};
    TQueryWay() {
        ConnectComponent(Connection);
        Dataset.SetConnection(&Connection);
        Dataset.GetSQL()->SetText(Query);
    }

    TChecksum Run(const THeld& Held) {
        TChecksum sum;
        Dataset.Open();
        std::vector<TField*> f;
        for (int i = 0; i < 10; ++i) f.push_back(Dataset.GetFields()->GetField(i));
        while (!Dataset.GetEof()) {
            sum.Ints += f[0]->GetAsInteger();
            sum.Longs += f[1]->GetAsLargeInt();
            sum.Amounts += f[2]->GetAsFloat();
            sum.Bytes += static_cast<int64_t>(f[3]->GetAsString().size());
            sum.Days += f[4]->GetAsDateTime();
            sum.Stamps += f[5]->GetAsDateTime();
            sum.Ratios += f[6]->GetAsFloat();
            if (f[7]->IsNull())
                ++sum.Nulls;
            else
                sum.Ints += f[7]->GetAsInteger();
            for (int i : {8, 9}) {
                if (f[i]->IsNull())
                    ++sum.Nulls;
                else
                    sum.Bytes += static_cast<int64_t>(f[i]->GetAsString().size());
            }
            ++sum.Rows;
            Dataset.Next();
        }
        Held();
        Dataset.Close();
        return sum;
    }
};

// ---------------------------------------------------------------------------
// Rounds

struct TWay {
    TWay(const char* AName, std::function<TChecksum(const THeld&)> ARun)
        : Name(AName), Run(std::move(ARun)) {}
    const char* Name;
    std::function<TChecksum(const THeld&)> Run;
    std::vector<TClock> Times;
    std::vector<double> Ratios;
    double HeldBytes = 0;
};

double Median(std::vector<double> Values) {
    if (Values.empty()) return 0;
    std::sort(Values.begin(), Values.end());
    const size_t n = Values.size();
    return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

// Runs every way in each round, the order rotating; the first round is the
// untimed warm-up, in which the memory held is measured. Way 0 is the
// reference of the ratios. Throws when a way's check fails.
void RunRounds(std::vector<TWay>& Ways,
               const std::function<std::string(size_t Way, const TChecksum&)>& Check) {
    for (int round = 0; round <= RoundCount; ++round) {
        std::vector<TClock> times(Ways.size());
        for (size_t k = 0; k < Ways.size(); ++k) {
            const size_t w = (k + static_cast<size_t>(round)) % Ways.size();
            TWay& way = Ways[w];
            const double before = HeapInUse();
            double held = 0;
            const TClock start = Now();
            const TChecksum sum = way.Run([&] { held = HeapInUse() - before; });
            times[w] = Since(start);
            benchmark::DoNotOptimize(sum);
            const std::string wrong = Check(w, sum);
            if (!wrong.empty())
                throw std::runtime_error(std::string(way.Name) + " differs from " + Ways[0].Name +
                                         ": " + wrong);
            if (round == 0) way.HeldBytes = held;
        }
        if (round == 0) continue;
        for (size_t w = 0; w < Ways.size(); ++w) {
            Ways[w].Times.push_back(times[w]);
            Ways[w].Ratios.push_back(times[w].Cpu / std::max(times[0].Cpu, 1e-9));
        }
    }
}

void PrintWays(const char* Title, const std::vector<TWay>& Ways, int64_t Rows, bool Memory) {
    std::printf("\n%s (%d rounds, median)\n", Title, RoundCount);
    std::printf("%-10s %10s %10s %12s %14s", "way", "cpu ms", "wall ms", "rows/s cpu",
                "cpu / first");
    if (Memory) std::printf(" %12s", "held B/row");
    std::printf("\n");
    for (const TWay& way : Ways) {
        std::vector<double> cpu, wall;
        for (const TClock& t : way.Times) {
            cpu.push_back(t.Cpu);
            wall.push_back(t.Wall);
        }
        const double cpuMedian = Median(cpu);
        std::printf("%-10s %10.1f %10.1f %12.0f %14.2f", way.Name, cpuMedian * 1e3,
                    Median(wall) * 1e3, static_cast<double>(Rows) / std::max(cpuMedian, 1e-9),
                    Median(way.Ratios));
        if (Memory) std::printf(" %12.0f", way.HeldBytes / static_cast<double>(Rows));
        std::printf("\n");
    }
}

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
    RunRounds(locate, expect(locateAnswer, nullptr));
    RunRounds(filter, expect(filterAnswer, [&] { dataset.SetFiltered(false); }));
    RunRounds(sort, expect(sortAnswer, [&] { dataset.SetSortedFields("id"); }));

    PrintWays("Locate by an integer key, 10 keys", locate, static_cast<int64_t>(rows.size()), false);
    PrintWays("Filter expression \"nint > 500\"", filter, static_cast<int64_t>(rows.size()), false);
    PrintWays("Sort by amount", sort, static_cast<int64_t>(rows.size()), false);
    dataset.Close();
}

// ---------------------------------------------------------------------------

void FetchRounds() {
    TRawWay raw;
    TOurWay native(rcReadOnly);
    TOurWay cached(rcUpdatable);
    TQtWay qt;
    TQueryWay query;
    std::vector<TWay> ways{
        {"Raw", [&](const THeld& Held) { return raw.Run(Held); }},
        {"Native", [&](const THeld& Held) { return native.Run(Held); }},
        {"Cached", [&](const THeld& Held) { return cached.Run(Held); }},
        {"QtSql", [&](const THeld& Held) { return qt.Run(Held); }},
        {"DsQuery", [&](const THeld& Held) { return query.Run(Held); }}};
    // QUORVIA_BENCH_FETCH_WAYS="Cached,DsQuery" keeps only those ways
    // beside the raw loop (for profiling one of them).
    if (const char* only = std::getenv("QUORVIA_BENCH_FETCH_WAYS"); only && *only) {
        const std::string list = std::string(",") + only + ",";
        std::erase_if(ways, [&](const TWay& Way) {
            return std::string(Way.Name) != "Raw" &&
                   list.find(std::string(",") + Way.Name + ",") == std::string::npos;
        });
    }
    TChecksum reference;
    RunRounds(ways, [&](size_t Way, const TChecksum& Sum) {
        if (Way == 0) {
            if (reference.Rows != 0) return Mismatch(reference, Sum);
            reference = Sum;
            return Sum.Rows == RowCount && Sum.Nulls > 0 ? std::string()
                                                         : std::string("rows or nulls");
        }
        return reference.Rows == 0 ? std::string() : Mismatch(reference, Sum);
    });
    std::printf("\n%d rows x 10 columns; column text %.1f bytes per row\n", RowCount,
                static_cast<double>(reference.CellBytes) / RowCount);
    PrintWays("Fetching every row and reading every column", ways, RowCount, true);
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
    statement->ExecuteUpdate(
        "INSERT INTO qv_bench_peak SELECT seq, seq * 1000003 + 5000000000, "
        "(seq * 7919 % 100000) / 100, CONCAT('Aluno ', seq, ' da Silva Araújo Pereira'), "
        "DATE_ADD('2000-01-01', INTERVAL seq % 3000 DAY), "
        "DATE_ADD('2001-01-01 00:00:00', INTERVAL seq * 37 SECOND), seq / 7, "
        "IF(seq % 3 = 0, NULL, seq % 1000), IF(seq % 4 = 0, NULL, CONCAT('Turma ', seq % 40, ' - Ensino Médio')), "
        "IF(seq % 2 = 0, NULL, CONCAT('Observação do histórico escolar do aluno ', seq)) "
        "FROM seq_1_to_" + std::to_string(PeakRowCount));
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

bool Failed = false;

// The whole measurement as one benchmark of one iteration; the tables are
// printed as it runs.
void Fetch(benchmark::State& State) {
    for (auto _ : State) {
        try {
            FetchRounds();
            const char* only = std::getenv("QUORVIA_BENCH_FETCH_WAYS");
            if (!only || !*only || std::string(only).find("Search") != std::string::npos)
                SearchRounds();
            if (!only || !*only || std::string(only).find("Peak") != std::string::npos) PeakRounds();
        } catch (const std::exception& e) {
            State.SkipWithError(e.what());
            std::fprintf(stderr, "bench_fetch: %s\n", e.what());
            Failed = true;
        }
    }
}

BENCHMARK(Fetch)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    ControlAllocator();
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        TBenchServer server;
        CreateTable();
        benchmark::RunSpecifiedBenchmarks();
        OurConnection()->CreateStatement()->ExecuteUpdate("DROP TABLE IF EXISTS qv_bench_fetch");
        OurConnection()->Close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_fetch: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return Failed ? 1 : 0;
}
