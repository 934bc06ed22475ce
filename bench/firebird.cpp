// Fetching the rows of a query from the private Firebird server and reading
// every column as a typed value, beside a raw libfbclient loop:
//   Raw        isc_dsql_fetch into a descriptor block the loop allocated,
//              the typed columns read from their buffers (integers, the
//              scaled NUMERIC(18,4) as a double, VARCHAR as a std::string
//              per cell, DATE and TIMESTAMP counted in days from the
//              client's day numbers);
//   Native     our statement and native (forward-only, read-only) result set;
//   Cached     our statement's scrollable result set (the rows cached as
//              they are read);
//   DsQuery    our query component reading every field.
// The table and the sums are those of bench_fetch (ROWS rows, ten columns,
// three of them nullable; the note is a VARCHAR here); how it measures is
// told in bench/Rounds.h. The server is the one CTest starts (its state file
// in QUORVIA_FIREBIRD_STATE); run alone, the program starts its own with
// scripts/firebird-test-server and stops it at the end.
// QUORVIA_BENCH_FB_ROWS (default 100000), QUORVIA_BENCH_FB_ROUNDS (default 15).
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <ibase.h>

#include <QCoreApplication>

#include "OurWays.h"
#include "Rounds.h"
#include "Servers.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/DsDbcIntfs.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/drivers/interbase/FirebirdTestSupport.h"

using namespace bench;

namespace {

const int RowCount = EnvInt("QUORVIA_BENCH_FB_ROWS", 100000);
const int RoundCount = EnvInt("QUORVIA_BENCH_FB_ROUNDS", 15);

constexpr char Query[] =
    "SELECT id, big, amount, name, day_, stamp, ratio, nint, nname, note FROM qv_bench_fetch";

IDsConnectionPtr OurConnection() {
    static IDsConnectionPtr connection = [] {
        DsRegisterDrivers();
        const auto& server = FbTestServer();
        return DriverManager()->GetConnectionWithLogin(server.UrlFor("firebird-2.0"), server.User,
                                                       server.Password);
    }();
    return connection;
}

void Run(const std::string& SQL) { OurConnection()->CreateStatement()->ExecuteUpdate(SQL); }

bool TableExists() {
    auto rows = OurConnection()->CreateStatement()->ExecuteQuery(
        "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'QV_BENCH_FETCH'");
    return rows->Next() && rows->GetInt(1) > 0;
}

// "SELECT a.x + 10 * b.x + ... + 1 FROM d a CROSS JOIN d b ...": the numbers
// from 1 to at least Rows, from as many tables d of the ten digits as it takes.
std::string Numbers(int Rows) {
    std::string sum = "d0.x", tables = "d d0";
    long long scale = 10;
    for (int k = 1; scale < Rows; ++k, scale *= 10) {
        const std::string name = "d" + std::to_string(k);
        sum += " + " + std::to_string(scale) + " * " + name + ".x";
        tables += " CROSS JOIN d " + name;
    }
    return "SELECT " + sum + " + 1 FROM " + tables;
}

void CreateTable() {
    if (TableExists()) Run("DROP TABLE qv_bench_fetch");
    Run("CREATE TABLE qv_bench_fetch (id INTEGER NOT NULL PRIMARY KEY, big BIGINT NOT NULL, "
        "amount NUMERIC(18,4) NOT NULL, name VARCHAR(50) NOT NULL, day_ DATE NOT NULL, "
        "stamp TIMESTAMP NOT NULL, ratio DOUBLE PRECISION NOT NULL, nint INTEGER, "
        "nname VARCHAR(50), note VARCHAR(100))");
    // The numbers 1 to RowCount from digits (recursion is too shallow).
    Run("INSERT INTO qv_bench_fetch WITH d (x) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT 1 "
        "FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE UNION ALL SELECT 3 FROM RDB$DATABASE "
        "UNION ALL SELECT 4 FROM RDB$DATABASE UNION ALL SELECT 5 FROM RDB$DATABASE UNION ALL SELECT 6 "
        "FROM RDB$DATABASE UNION ALL SELECT 7 FROM RDB$DATABASE UNION ALL SELECT 8 FROM RDB$DATABASE "
        "UNION ALL SELECT 9 FROM RDB$DATABASE), "
        "seq (n) AS (" + Numbers(RowCount) + ") "
        "SELECT n, n * 1000003 + 5000000000, MOD(n * 7919, 100000) / 100.00, "
        "'Aluno ' || n || ' da Silva Araújo Pereira', DATEADD(MOD(n, 3000) DAY TO DATE '2000-01-01'), "
        "DATEADD(n * 37 SECOND TO TIMESTAMP '2001-01-01 00:00:00'), CAST(n AS DOUBLE PRECISION) / 7, "
        "IIF(MOD(n, 3) = 0, NULL, MOD(n, 1000)), "
        "IIF(MOD(n, 4) = 0, NULL, 'Turma ' || MOD(n, 40) || ' - Ensino Médio'), "
        "IIF(MOD(n, 2) = 0, NULL, 'Observação do histórico escolar do aluno ' || n) "
        "FROM seq WHERE n <= " + std::to_string(RowCount));
    OurConnection()->Commit();
}

// Days from the client's day 0 (1858-11-17) to 1899-12-30.
constexpr double DayShift = 15018;
constexpr double TimeUnitsPerDay = 86400.0 * ISC_TIME_SECONDS_PRECISION;

struct TRawWay {
    ISC_STATUS_ARRAY Status{};
    isc_db_handle Db = 0;
    isc_tr_handle Tr = 0;

    TRawWay() {
        const auto& server = FbTestServer();
        const std::string name = server.Host + "/" + std::to_string(server.Port) + ":" + server.Database;
        std::string dpb(1, static_cast<char>(isc_dpb_version1));
        const std::pair<int, std::string> login[] = {{isc_dpb_user_name, server.User},
                                                     {isc_dpb_password, server.Password}};
        for (const auto& [code, value] : login) {
            dpb += static_cast<char>(code);
            dpb += static_cast<char>(value.size());
            dpb += value;
        }
        isc_attach_database(Status, static_cast<short>(name.size()), name.c_str(), &Db,
                            static_cast<short>(dpb.size()), dpb.data());
        Check();
        static char tpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
        isc_start_transaction(Status, &Tr, 1, &Db, static_cast<unsigned short>(sizeof tpb), tpb);
        Check();
    }
    ~TRawWay() {
        isc_commit_transaction(Status, &Tr);
        isc_detach_database(Status, &Db);
    }

    void Check() {
        if (Status[0] == 1 && Status[1] > 0) {
            char text[512];
            const ISC_STATUS* vector = Status;
            std::string message;
            while (fb_interpret(text, sizeof text, &vector) > 0) message += std::string(text) + " ";
            throw std::runtime_error(message);
        }
    }

    TChecksum Run(const THeld& Held) {
        TChecksum sum;
        isc_stmt_handle statement = 0;
        isc_dsql_allocate_statement(Status, &Db, &statement);
        Check();
        std::vector<char> room(XSQLDA_LENGTH(10));
        auto* out = reinterpret_cast<XSQLDA*>(room.data());
        out->version = SQLDA_VERSION1;
        out->sqln = 10;
        isc_dsql_prepare(Status, &Tr, &statement, 0, Query, SQL_DIALECT_V6, out);
        Check();
        std::vector<std::vector<char>> buffers(10);
        std::vector<short> nulls(10);
        for (int i = 0; i < 10; ++i) {
            XSQLVAR& var = out->sqlvar[i];
            buffers[static_cast<size_t>(i)].resize(static_cast<size_t>(var.sqllen) + 2);
            var.sqldata = buffers[static_cast<size_t>(i)].data();
            var.sqlind = &nulls[static_cast<size_t>(i)];
        }
        isc_dsql_execute(Status, &Tr, &statement, SQL_DIALECT_V6, nullptr);
        Check();
        const auto integer = [&](int i) {
            int32_t value;
            std::memcpy(&value, out->sqlvar[i].sqldata, 4);
            return value;
        };
        const auto int64 = [&](int i) {
            int64_t value;
            std::memcpy(&value, out->sqlvar[i].sqldata, 8);
            return value;
        };
        const auto text = [&](int i) {
            uint16_t length;
            std::memcpy(&length, out->sqlvar[i].sqldata, 2);
            return std::string(out->sqlvar[i].sqldata + 2, length);
        };
        while (isc_dsql_fetch(Status, &statement, SQL_DIALECT_V6, out) == 0) {
            sum.Ints += integer(0);
            sum.Longs += int64(1);
            sum.Amounts += static_cast<double>(int64(2)) / 10000.0;
            sum.Bytes += static_cast<int64_t>(text(3).size());
            ISC_DATE day;
            std::memcpy(&day, out->sqlvar[4].sqldata, 4);
            sum.Days += day - DayShift;
            ISC_TIMESTAMP stamp;
            std::memcpy(&stamp, out->sqlvar[5].sqldata, sizeof stamp);
            sum.Stamps += stamp.timestamp_date - DayShift + stamp.timestamp_time / TimeUnitsPerDay;
            double ratio;
            std::memcpy(&ratio, out->sqlvar[6].sqldata, 8);
            sum.Ratios += ratio;
            if (nulls[7] == -1)
                ++sum.Nulls;
            else
                sum.Ints += integer(7);
            for (int i : {8, 9}) {
                if (nulls[static_cast<size_t>(i)] == -1)
                    ++sum.Nulls;
                else
                    sum.Bytes += static_cast<int64_t>(text(i).size());
            }
            ++sum.Rows;
        }
        Check();
        Held();
        isc_dsql_free_statement(Status, &statement, DSQL_drop);
        return sum;
    }
};

}  // namespace

int main(int argc, char** argv) {
    ControlAllocator();
    QCoreApplication application(argc, argv);
    return RunMeasurement(argc, argv, "bench_firebird", [] {
        TBenchServer server("firebird", QUORVIA_SOURCE_DIR);
        PrepareFirebirdEnvironment();
        CreateTable();
        {
            TRawWay raw;
            // Forward-only and read-only: the driver's own reader, not a cache over it.
            TStatementWay native(OurConnection(), Query, rcReadOnly, rtForwardOnly);
            TStatementWay cached(OurConnection(), Query, rcReadOnly, rtScrollInsensitive);
            TQueryWay query(Query, [](TDsConnection& c) { ConnectTo(c, "firebird-2.0", FbTestServer()); });
            std::vector<TWay> ways{{"Raw", [&](const THeld& Held) { return raw.Run(Held); }},
                                   {"Native", [&](const THeld& Held) { return native.Run(Held); }},
                                   {"Cached", [&](const THeld& Held) { return cached.Run(Held); }},
                                   {"DsQuery", [&](const THeld& Held) { return query.Run(Held); }}};
            RunRounds(ways, RoundCount, RowCount);
            PrintWays("Firebird: fetching every row and reading every column", ways, RowCount, RoundCount);
        }
        Run("DROP TABLE qv_bench_fetch");
        OurConnection()->Close();
    });
}
