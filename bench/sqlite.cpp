// Fetching the rows of a query from an SQLite file and reading every column
// as a typed value, beside a raw loop:
//   RawNoMutex sqlite3_step reading typed columns (sqlite3_column_int,
//              _int64, _double; the text of the texts, dates and
//              date-times, a std::string per text cell) on a connection
//              opened without the library's connection mutex, as the driver
//              opens its connections: the reference of the ratios;
//   Raw        the same loop on a connection opened with the mutex;
//   Statement  our statement's result set read by its getters (an SQLite
//              query is read into the row cache as it runs);
//   Forward    the same with a forward-only statement, whose result set
//              reads straight from the library as it steps (no cache);
//   Updatable  the same with an updatable result set;
//   DsQuery    our query component reading every field.
// The table and the sums are those of bench_fetch (ROWS rows, ten columns,
// three of them nullable); how it measures is told in bench/Rounds.h.
// QUORVIA_BENCH_SQLITE_ROWS (default 100000), QUORVIA_BENCH_SQLITE_ROUNDS
// (default 15); QUORVIA_BENCH_SQLITE_WAYS (a comma list of way names) keeps
// only those ways beside the reference loop.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <sqlite3.h>

#include <QCoreApplication>

#include "OurWays.h"
#include "Rounds.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/DsRegisterDrivers.h"

using namespace bench;

namespace {

const int RowCount = EnvInt("QUORVIA_BENCH_SQLITE_ROWS", 100000);
const int RoundCount = EnvInt("QUORVIA_BENCH_SQLITE_ROUNDS", 15);

constexpr char Query[] =
    "SELECT id, big, amount, name, day, stamp, ratio, nint, nname, note FROM qv_bench_fetch";

std::string File;

void Exec(sqlite3* Db, const std::string& SQL) {
    char* error = nullptr;
    if (sqlite3_exec(Db, SQL.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

void CreateTable() {
    sqlite3* db = nullptr;
    if (sqlite3_open(File.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + File);
    Exec(db,
         "CREATE TABLE qv_bench_fetch (id INT NOT NULL PRIMARY KEY, big BIGINT NOT NULL, "
         "amount DECIMAL(10,2) NOT NULL, name VARCHAR(50) NOT NULL, day DATE NOT NULL, "
         "stamp DATETIME NOT NULL, ratio DOUBLE NOT NULL, nint INT NULL, nname VARCHAR(50) NULL, "
         "note TEXT NULL)");
    Exec(db,
         "WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < " +
             std::to_string(RowCount) +
             ") INSERT INTO qv_bench_fetch SELECT n, n * 1000003 + 5000000000, "
             "(n * 7919 % 100000) / 100.0, 'Aluno ' || n || ' da Silva Araújo Pereira', "
             "date('2000-01-01', '+' || (n % 3000) || ' days'), "
             "datetime('2001-01-01 00:00:00', '+' || (n * 37) || ' seconds'), n / 7.0, "
             "CASE WHEN n % 3 = 0 THEN NULL ELSE n % 1000 END, "
             "CASE WHEN n % 4 = 0 THEN NULL ELSE 'Turma ' || (n % 40) || ' - Ensino Médio' END, "
             "CASE WHEN n % 2 = 0 THEN NULL ELSE 'Observação do histórico escolar do aluno ' || n END "
             "FROM seq");
    sqlite3_close(db);
}

struct TRawWay {
    sqlite3* Db = nullptr;
    explicit TRawWay(bool NoMutex = false) {
        if (NoMutex)
            sqlite3_open_v2(File.c_str(), &Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr);
        else
            sqlite3_open(File.c_str(), &Db);
    }
    ~TRawWay() { sqlite3_close(Db); }

    TChecksum Run(const THeld& Held) {
        TChecksum sum;
        sqlite3_stmt* vm = nullptr;
        if (sqlite3_prepare_v2(Db, Query, -1, &vm, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(Db));
        while (sqlite3_step(vm) == SQLITE_ROW) {
            sum.Ints += sqlite3_column_int(vm, 0);
            sum.Longs += sqlite3_column_int64(vm, 1);
            sum.Amounts += sqlite3_column_double(vm, 2);
            const std::string name(reinterpret_cast<const char*>(sqlite3_column_text(vm, 3)),
                                   static_cast<size_t>(sqlite3_column_bytes(vm, 3)));
            sum.Bytes += static_cast<int64_t>(name.size());
            sum.Days += RawDate(reinterpret_cast<const char*>(sqlite3_column_text(vm, 4)));
            sum.Stamps += RawDateTime(reinterpret_cast<const char*>(sqlite3_column_text(vm, 5)));
            sum.Ratios += sqlite3_column_double(vm, 6);
            if (sqlite3_column_type(vm, 7) == SQLITE_NULL)
                ++sum.Nulls;
            else
                sum.Ints += sqlite3_column_int(vm, 7);
            for (int i : {8, 9}) {
                if (sqlite3_column_type(vm, i) == SQLITE_NULL) {
                    ++sum.Nulls;
                    continue;
                }
                const std::string text(reinterpret_cast<const char*>(sqlite3_column_text(vm, i)),
                                       static_cast<size_t>(sqlite3_column_bytes(vm, i)));
                sum.Bytes += static_cast<int64_t>(text.size());
            }
            ++sum.Rows;
        }
        sqlite3_finalize(vm);
        Held();
        return sum;
    }
};

IDsConnectionPtr OurConnection() {
    static IDsConnectionPtr connection = [] {
        DsRegisterDrivers();
        return DriverManager()->GetConnection("qdbc:sqlite-3:" + File);
    }();
    return connection;
}

}  // namespace

int main(int argc, char** argv) {
    ControlAllocator();
    QCoreApplication application(argc, argv);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quorvia-bench-sqlite-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    File = (folder / "bench.db").string();
    const int status = RunMeasurement(argc, argv, "bench_sqlite", [] {
        CreateTable();
        TRawWay raw;
        TRawWay rawNoMutex(true);
        TStatementWay statement(OurConnection(), Query, rcReadOnly);
        TStatementWay forward(OurConnection(), Query, rcReadOnly, rtForwardOnly);
        TStatementWay updatable(OurConnection(), Query, rcUpdatable);
        TQueryWay query(Query, [](TDsConnection& c) {
            c.SetProtocol("sqlite-3");
            c.SetDatabase(File);
        });
        std::vector<TWay> ways{{"RawNoMutex", [&](const THeld& Held) { return rawNoMutex.Run(Held); }},
                               {"Raw", [&](const THeld& Held) { return raw.Run(Held); }},
                               {"Statement", [&](const THeld& Held) { return statement.Run(Held); }},
                               {"Forward", [&](const THeld& Held) { return forward.Run(Held); }},
                               {"Updatable", [&](const THeld& Held) { return updatable.Run(Held); }},
                               {"DsQuery", [&](const THeld& Held) { return query.Run(Held); }}};
        // QUORVIA_BENCH_SQLITE_WAYS="Statement,DsQuery" keeps only those
        // ways beside the reference loop.
        KeepNamedWays(ways, "QUORVIA_BENCH_SQLITE_WAYS");
        // Each way reads the table once before the rounds: the memory a
        // connection keeps for the file (the library's page cache, filled by
        // the first read through it) is then held by no way, where it was
        // counted for whichever way read first through the connection that
        // three of them share.
        for (TWay& way : ways) way.Run([] {});
        RunRounds(ways, RoundCount, RowCount);
        PrintWays("SQLite: fetching every row and reading every column", ways, RowCount, RoundCount);
    });
    if (OurConnection()) OurConnection()->Close();
    std::filesystem::remove_all(folder);
    return status;
}
