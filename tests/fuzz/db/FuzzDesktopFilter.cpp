// Any text as the filter of a desktop table read within a range of its
// index: refused with the engine's error, leaving the rows as they were, or
// the rows shown are rows of the range that the table holds, in the index's
// order. No filter reaches past its brackets into the rest of the statement.
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "db/DBTables.h"
#include "support/FuzzSeeds.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::string FileName() {
    static const std::string name = "/tmp/quorvia-fuzz-filter-" + std::to_string(::getpid()) + ".db";
    return name;
}

// A table of courses and grades; the range is the course MAT, rows 1, 3, 5, 6.
TTable& Table() {
    static TTable* table = [] {
        ::unlink(FileName().c_str());
        sqlite3* db = nullptr;
        Check(sqlite3_open(FileName().c_str(), &db) == SQLITE_OK);
        Check(sqlite3_exec(db,
                           "CREATE TABLE ALUNO (ID INTEGER PRIMARY KEY, NOME VARCHAR(20), CURSO VARCHAR(10), "
                           "NOTA FLOAT);"
                           "CREATE INDEX CURSO_NOTA ON ALUNO (CURSO, NOTA);"
                           "INSERT INTO ALUNO VALUES (1, 'carla', 'MAT', 7.5), (2, 'Ana', 'FIS', 9.0), "
                           "(3, 'Bruno', 'MAT', 6.0), (4, 'Daniel', 'FIS', 4.5), (5, 'Eva', 'MAT', 9.5), "
                           "(6, 'it''s; --)', 'MAT', 6.0), (7, 'Zé', 'QUI', 1.0)",
                           nullptr, nullptr, nullptr) == SQLITE_OK);
        sqlite3_close(db);
        std::atexit([] { ::unlink(FileName().c_str()); });
        auto* made = new TTable(nullptr);
        made->SetDatabaseName(FileName());
        made->SetTableName("ALUNO");
        made->Open();
        made->SetIndexFieldNames("CURSO;NOTA");
        made->SetRange({Variant("MAT")}, {Variant("MAT")});
        made->SetFiltered(true);
        return made;
    }();
    return *table;
}

// The IDs shown, each checked to be a row of the range, in the index's order.
std::set<int> ShownRows(TTable& table) {
    std::set<int> ids;
    double last = -1;
    for (table.First(); !table.GetEof(); table.Next()) {
        const int id = table.FieldByName("ID")->GetAsInteger();
        Check(id == 1 || id == 3 || id == 5 || id == 6);
        Check(table.FieldByName("CURSO")->GetAsString() == "MAT");
        const double grade = table.FieldByName("NOTA")->GetAsFloat();
        Check(grade >= last);
        last = grade;
        Check(ids.insert(id).second);
    }
    return ids;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MaybeWriteFuzzSeeds({
        std::string("NOTA >= 7"),
        std::string("NOTA >= 5) OR (1"),
        std::string("NOME = 'it''s; --)' -- a comment (\n OR NOTA > 9"),
        std::string("\"NOTA\" < 7 /* ) */ AND [NOME] LIKE '%a%'"),
        std::string("ID IN (SELECT ID FROM ALUNO WHERE CURSO = 'FIS')"),
        std::string("1) ORDER BY ID DESC; --"),
        std::string("NOTA > ? OR NOTA > :n OR NOTA > $x"),
        std::string("NOTA >= 5\0) OR (1", 17),
        std::string("EXISTS (WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C) SELECT 1 FROM C "
                    "WHERE X < 0)"),
        std::string("NOME <> 'with' AND [with] IS NULL"),
        std::string("ID IN (SELECT A.ID FROM ALUNO A, ALUNO B, ALUNO C, ALUNO D, ALUNO E, ALUNO F, ALUNO G, ALUNO H, "
                    "ALUNO I, ALUNO J, ALUNO K WHERE A.NOTA + B.NOTA + C.NOTA + D.NOTA + E.NOTA + F.NOTA + G.NOTA + "
                    "H.NOTA + I.NOTA + J.NOTA + K.NOTA < 0)"),
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    TTable& table = Table();
    table.SetFilter("NOTA >= 7");
    const std::set<int> before = ShownRows(table);
    Check(before == std::set<int>({1, 5}));
    try {
        table.SetFilter(text);
    } catch (const EDatabaseError&) {
        // Refused: the rows are those of the filter before.
        Check(ShownRows(table) == before);
        return 0;
    }
    ShownRows(table);
    return 0;
}
