// Fetching the rows of a query from the private PostgreSQL server and
// reading every column as a typed value, beside a raw libpq loop:
//   Raw        PQexec, PQgetvalue with std::from_chars for the numbers, a
//              date and a date-time parse, a std::string per text cell;
//   Native     our statement and native result set;
//   Cached     our cached result set over it (what the datasets read);
//   DsQuery    our query component reading every field.
// The table and the sums are those of bench_fetch (ROWS rows, ten columns,
// three of them nullable); how it measures is told in bench/Rounds.h. The
// server is the one CTest starts (its state file in
// QUORVIA_POSTGRESQL_STATE); run alone, the program starts its own with
// scripts/postgresql-test-server and stops it at the end.
// QUORVIA_BENCH_PG_ROWS (default 100000), QUORVIA_BENCH_PG_ROUNDS (default 15).
#include <string>

#include <libpq-fe.h>

#include <QCoreApplication>

#include "OurWays.h"
#include "Rounds.h"
#include "Servers.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/drivers/postgresql/PgTestServer.h"

using namespace bench;

namespace {

const int RowCount = EnvInt("QUORVIA_BENCH_PG_ROWS", 100000);
const int RoundCount = EnvInt("QUORVIA_BENCH_PG_ROUNDS", 15);

constexpr char Query[] =
    "SELECT id, big, amount, name, day, stamp, ratio, nint, nname, note FROM qv_bench_fetch";

IDsConnectionPtr OurConnection() {
    static IDsConnectionPtr connection = [] {
        DsRegisterDrivers();
        const auto& server = PgTestServer();
        return DriverManager()->GetConnectionWithLogin(server.UrlFor("postgresql"), server.User, server.Password);
    }();
    return connection;
}

void CreateTable() {
    auto statement = OurConnection()->CreateStatement();
    statement->ExecuteUpdate("DROP TABLE IF EXISTS qv_bench_fetch");
    statement->ExecuteUpdate(
        "CREATE TABLE qv_bench_fetch (id INT NOT NULL PRIMARY KEY, big BIGINT NOT NULL, "
        "amount NUMERIC(10,2) NOT NULL, name VARCHAR(50) NOT NULL, day DATE NOT NULL, "
        "stamp TIMESTAMP NOT NULL, ratio FLOAT8 NOT NULL, nint INT NULL, nname VARCHAR(50) NULL, note TEXT NULL)");
    statement->ExecuteUpdate(
        "INSERT INTO qv_bench_fetch SELECT n, n * 1000003::bigint + 5000000000, (n * 7919 % 100000) / 100.0, "
        "'Aluno ' || n || ' da Silva Araújo Pereira', DATE '2000-01-01' + n % 3000, "
        "TIMESTAMP '2001-01-01 00:00:00' + n * 37 * INTERVAL '1 second', n / 7.0::float8, "
        "CASE WHEN n % 3 = 0 THEN NULL ELSE n % 1000 END, "
        "CASE WHEN n % 4 = 0 THEN NULL ELSE 'Turma ' || (n % 40) || ' - Ensino Médio' END, "
        "CASE WHEN n % 2 = 0 THEN NULL ELSE 'Observação do histórico escolar do aluno ' || n END "
        "FROM generate_series(1, " + std::to_string(RowCount) + ") AS n");
}

struct TRawWay {
    PGconn* Conn = nullptr;
    TRawWay() {
        const auto& server = PgTestServer();
        const std::string info = "host=" + server.Host + " port=" + std::to_string(server.Port) +
                                 " dbname=" + server.Database + " user=" + server.User +
                                 " password=" + server.Password;
        Conn = PQconnectdb(info.c_str());
        if (PQstatus(Conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(Conn));
    }
    ~TRawWay() { PQfinish(Conn); }

    TChecksum Run(const THeld& Held) {
        TChecksum sum;
        PGresult* result = PQexec(Conn, Query);
        if (PQresultStatus(result) != PGRES_TUPLES_OK) throw std::runtime_error(PQerrorMessage(Conn));
        const int rows = PQntuples(result);
        for (int r = 0; r < rows; ++r) {
            const auto cell = [&](int c) { return PQgetvalue(result, r, c); };
            const auto length = [&](int c) { return static_cast<size_t>(PQgetlength(result, r, c)); };
            sum.Ints += Number<int32_t>(cell(0), length(0));
            sum.Longs += Number<int64_t>(cell(1), length(1));
            sum.Amounts += Number<double>(cell(2), length(2));
            const std::string name(cell(3), length(3));
            sum.Bytes += static_cast<int64_t>(name.size());
            sum.Days += RawDate(cell(4));
            sum.Stamps += RawDateTime(cell(5));
            sum.Ratios += Number<double>(cell(6), length(6));
            if (PQgetisnull(result, r, 7))
                ++sum.Nulls;
            else
                sum.Ints += Number<int32_t>(cell(7), length(7));
            for (int i : {8, 9}) {
                if (PQgetisnull(result, r, i)) {
                    ++sum.Nulls;
                    continue;
                }
                const std::string text(cell(i), length(i));
                sum.Bytes += static_cast<int64_t>(text.size());
            }
            ++sum.Rows;
        }
        Held();
        PQclear(result);
        return sum;
    }
};

}  // namespace

int main(int argc, char** argv) {
    ControlAllocator();
    QCoreApplication application(argc, argv);
    return RunMeasurement(argc, argv, "bench_postgresql", [] {
        TBenchServer server("postgresql", QUORVIA_SOURCE_DIR);
        CreateTable();
        {
            TRawWay raw;
            TStatementWay native(OurConnection(), Query, rcReadOnly);
            TStatementWay cached(OurConnection(), Query, rcUpdatable);
            TQueryWay query(Query, [](TDsConnection& c) { ConnectTo(c, "postgresql", PgTestServer()); });
            std::vector<TWay> ways{{"Raw", [&](const THeld& Held) { return raw.Run(Held); }},
                                   {"Native", [&](const THeld& Held) { return native.Run(Held); }},
                                   {"Cached", [&](const THeld& Held) { return cached.Run(Held); }},
                                   {"DsQuery", [&](const THeld& Held) { return query.Run(Held); }}};
            RunRounds(ways, RoundCount, RowCount);
            PrintWays("PostgreSQL: fetching every row and reading every column", ways, RowCount, RoundCount);
        }
        OurConnection()->CreateStatement()->ExecuteUpdate("DROP TABLE IF EXISTS qv_bench_fetch");
        OurConnection()->Close();
    });
}
