// Tokenizing and analysing SQL in the MySQL dialect, beside a plain byte scan
// over the same bytes. Several MB of statements are generated from the shapes
// the application runs: SELECTs with joins and a WHERE on MATRICULA with
// quoted values, INSERT ... VALUES, UPDATE ... SET, DELETE, and comments.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dbc/mysql/DsMySqlAnalyser.h"
#include "dbc/mysql/DsMySqlToken.h"
#include "rtl/SysUtils.h"

namespace {

// A floor, not an exact size: the generator checks it before each new statement, so the text ends
// with the statement that reaches or crosses 4 MiB.
constexpr size_t WorkloadSize = 4 * 1024 * 1024;

// A small deterministic generator, so every run measures the same text.
class TRandom {
public:
    // A linear congruential step whose 64-bit product and sum wrap on overflow. The result is
    // taken from the top 31 bits because the low bits of such a generator repeat with short
    // periods. It lies in 0 to Limit - 1, so Limit must not be zero.
    uint32_t Next(uint32_t Limit) {
        FState = FState * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(FState >> 33) % Limit;
    }

private:
    // A fixed start, so each new TRandom yields the same sequence; changing it changes the text
    // that is measured.
    uint64_t FState = 20080901;
};

struct TWorkload {
    std::vector<std::string> Statements;
    size_t Bytes = 0;  // of all statements
};

// Built once, on the first call, and shared by the three benchmarks. Each of them calls this
// before its timed loop, which keeps the generation out of the measured time. The reference stays
// valid until the program ends.
const TWorkload& Workload() {
    static const TWorkload workload = [] {
        // The accented letters and the apostrophe in D'Ávila put non-ASCII bytes and a lone single
        // quote inside double-quoted values.
        static const char* const Names[] = {"João da Silva", "Maria Conceição", "José D'Ávila",
                                            "Ana Luíza", "Sebastião Araújo", "Érica Gonçalves"};
        static const char* const Subjects[] = {"MAT101", "FIS201", "QUI110", "LET300", "COMP42"};
        static const char* const Statuses[] = {"A", "R", "C", "D", "E", "T"};
        TRandom random;
        TWorkload result;
        while (result.Bytes < WorkloadSize) {
            // Two-digit year, course letter, three-digit sequence: "05A123".
            const uint32_t year = random.Next(100), sequence = random.Next(1000);
            // Division and remainder keep the leading zeros: year 5 gives '0' and '5', and
            // sequence 7 gives '0', '0' and '7'.
            const std::string matricula{char('0' + year / 10), char('0' + year % 10),
                                        "ABCDE"[random.Next(5)], char('0' + sequence / 100),
                                        char('0' + sequence / 10 % 10), char('0' + sequence % 10)};
            // Subject and status are drawn for every statement, even for shapes that use neither.
            // The limits 5 and 6 repeat the lengths of the arrays above and must change with them,
            // or an index runs past the end.
            const char* subject = Subjects[random.Next(5)];
            const char* status = Statuses[random.Next(6)];
            std::string sql;
            // Draws 0 to 7, so the default branch stands for 7 alone and each shape has the same
            // chance by count, though not by bytes.
            switch (random.Next(8)) {
            case 0:
                sql = Format("SELECT * FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"%s\"", matricula);
                break;
            case 1:
                // Each %%%% pair leaves one percent sign: "05A123" is cut to its first three
                // characters and gives LIKE "05A%".
                sql = Format(
                    "SELECT A.MATRICULA, A.NOME, A.RG, A.DATA_NASC,  B.SIGNIFICADO FROM "
                    "quorvdb.CAD_ALUNOS A, quorvdb.TBL_STATUS B WHERE B.CODIGO = A.STATUS AND "
                    "MATRICULA LIKE \"%s%%\" AND NOME LIKE \"%s%%\" ORDER BY NOME",
                    matricula.substr(0, 3), Names[random.Next(6)]);
                break;
            case 2:
                // The newline ends the line comment; without it the whole SELECT would belong to
                // the comment.
                sql = Format(
                    "-- disciplinas em curso\n"
                    "SELECT F.NOME AS NOME_ALUNO, H.COD_DISC AS CODIGO, H.TURMA, C.NOME, "
                    "IF(G.CR IS NULL, C.CR, G.CR) AS CR, IF(G.PERIODO IS NULL, 99, G.PERIODO) AS "
                    "ORDEM FROM HISTORICO H LEFT JOIN GRADE G ON G.COD_DISC=H.COD_DISC LEFT JOIN "
                    "CAD_DISCIPLINAS C ON H.COD_DISC = C.CODIGO LEFT JOIN CAD_ALUNOS F ON "
                    "H.MATRICULA = F.MATRICULA WHERE H.STATUS = \"C\" AND H.SEMESTRE = \"%d\" AND "
                    "H.ANO = \"%d\" AND H.MATRICULA = \"%s\"",
                    1 + random.Next(2), 2000 + random.Next(9), matricula);
                break;
            case 3:
                sql = Format(
                    "INSERT INTO quorvdb.NOTAS (MATRICULA, COD_DISC, SEMESTRE, ANO, TURMA, STATUS) "
                    "VALUES(\"%s\",\"%s\",\"%d\",\"%d\",\"%s\",\"%s\")",
                    matricula, subject, 1 + random.Next(2), 2000 + random.Next(9), "T1", status);
                break;
            case 4:
                // The two digits form an unquoted decimal from 0.0 to 9.9, beside the quoted
                // values.
                sql = Format(
                    "UPDATE quorvdb.NOTAS SET STATUS = \"%s\", NOTA = %d.%d WHERE COD_DISC = \"%s\" "
                    "AND TURMA = \"T1\" AND MATRICULA = \"%s\" AND ANO = \"2008\" AND SEMESTRE = "
                    "\"2\"",
                    status, random.Next(10), random.Next(10), subject, matricula);
                break;
            case 5:
                sql = Format(
                    "/* CRA do aluno */ SELECT AVG(IF(C.NOTA2 IS NULL, C.NOTA, C.NOTA2)) AS MEDIA, "
                    "(SUM((IF(C.NOTA2 IS NULL, C.NOTA, C.NOTA2) * A.CR)) /  SUM(A.CR)) AS CRA, "
                    "B.STATUS FROM quorvdb.GRADE_CURRICULAR A, quorvdb.CAD_ALUNOS B, quorvdb.NOTAS "
                    "C WHERE A.COD_GRADE = B.GRADE AND B.MATRICULA = \"%s\" AND C.MATRICULA = "
                    "B.MATRICULA AND A.COD_DISC = C.COD_DISC AND C.STATUS IN (\"A\", \"R\", \"F\") "
                    "GROUP BY B.MATRICULA",
                    matricula);
                break;
            case 6:
                sql = Format(
                    "UPDATE quorvdb.CAD_ALUNOS SET NOME = \"%s\", STATUS = \"%s\" WHERE "
                    "MATRICULA = \"%s\"",
                    Names[random.Next(6)], status, matricula);
                break;
            default:
                sql = Format("DELETE FROM quorvdb.NOTAS WHERE ITEM = %d", random.Next(100000));
                break;
            }
            // The size is added before the move, since a moved-from string no longer has a
            // dependable length.
            result.Bytes += sql.size();
            result.Statements.push_back(std::move(sql));
        }
        return result;
    }();
    return workload;
}

// Reference: one pass over every byte of the statements with a table
// lookup, the least a table-driven scanner does.
void BM_ByteScan(benchmark::State& State) {
    const TWorkload& workload = Workload();
    uint8_t classes[256] = {};
    // Space and the control characters get 1, the other characters below '0' get 2, such as the
    // comma, and everything from '0' up gets 3, including letters and bytes above 127.
    for (int c = 0; c < 256; ++c) classes[c] = static_cast<uint8_t>(c <= ' ' ? 1 : c < '0' ? 2 : 3);
    for (auto _ : State) {
        uint64_t sum = 0;
        // The cast to uint8_t matters where char is signed: a byte of an accented letter would
        // otherwise be a negative index.
        for (const std::string& sql : workload.Statements)
            for (char c : sql) sum += classes[static_cast<uint8_t>(c)];
        // Without this use of the sum the compiler could drop the whole scan.
        benchmark::DoNotOptimize(sum);
    }
    // Iterations times the bytes of one pass, in all three benchmarks, so their throughputs
    // compare directly.
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * workload.Bytes));
}
BENCHMARK(BM_ByteScan)->Unit(benchmark::kMillisecond);

// Statement by statement, every token kept (as the emulated prepared
// statement and the parameter scan cut their texts).
void BM_TokenizeMySql(benchmark::State& State) {
    const TWorkload& workload = Workload();
    TDsMySQLTokenizer tokenizer;
    size_t tokens = 0;
    for (auto _ : State) {
        // Reset on each pass, so the counter reports the tokens of one pass however many
        // iterations run.
        tokens = 0;
        for (const std::string& sql : workload.Statements) {
            // The list is built and destroyed inside the loop, so its allocation and release are
            // part of the time.
            const TDsTokenList list = tokenizer.TokenizeBufferToList(sql, {});
            tokens += list.size();
        }
        benchmark::DoNotOptimize(tokens);
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * workload.Bytes));
    State.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_TokenizeMySql)->Unit(benchmark::kMillisecond);

// Statement by statement, as result-set metadata reads them: tokens with
// clean-up, sections, and the linked select schema of every SELECT.
void BM_TokenizeAndAnalyseMySql(benchmark::State& State) {
    const TWorkload& workload = Workload();
    // Tokenizer and analyser are made once and reused for every statement, so their construction
    // is not timed.
    TDsMySQLTokenizer tokenizer;
    TDsMySQLStatementAnalyser analyser;
    size_t schemas = 0;
    for (auto _ : State) {
        schemas = 0;
        for (const std::string& sql : workload.Statements) {
            const TDsStatementSectionList sections =
                analyser.SplitSections(analyser.TokenizeQuery(tokenizer, sql, true));
            // A null schema skips the linking and is not counted, so the time of such a statement
            // covers only tokenizing, sections and the attempt.
            if (IDsSelectSchemaPtr schema = analyser.DefineSelectSchemaFromSections(sections)) {
                schema->LinkReferences(nullptr);
                ++schemas;
            }
        }
        benchmark::DoNotOptimize(schemas);
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * workload.Bytes));
    State.counters["statements"] = static_cast<double>(workload.Statements.size());
    // Read beside the statements counter, this shows how many of the statements gave a schema in
    // one pass.
    State.counters["schemas"] = static_cast<double>(schemas);
}
BENCHMARK(BM_TokenizeAndAnalyseMySql)->Unit(benchmark::kMillisecond);

}  // namespace

// Expands to main, which must stand outside the unnamed namespace; it runs the benchmarks
// registered above.
BENCHMARK_MAIN();
