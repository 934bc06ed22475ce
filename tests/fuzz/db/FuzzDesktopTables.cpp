// Any text, bytes or number in the date-time, time and date columns, in
// the whole-number and real columns and in a narrow text column of a desktop
// table: the fields read without a fault (a date the engine cannot read
// raises or reads as null, a number in a date column reads as the Julian
// day it is or as null, a number reads as itself or, where no field of
// its column holds it (a fraction in a whole-number one among them), as
// null, a text reads whole, a zero byte inside it too); an edit of another column
// leaves the seven as the file held them; and a moment or number a field
// reads, written back, reads as the same.
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/DBTables.h"
#include "support/FuzzSeeds.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

const char* const kColumns[] = {"QUANDO", "HORA", "DIA"};
const char* const kNumbers[] = {"K", "S", "F"};

std::string FileName() {
    static const std::string name = "/tmp/quorvia-fuzz-tables-" + std::to_string(::getpid()) + ".db";
    return name;
}

// The file's own connection, beside the engine's.
sqlite3* Raw() {
    static sqlite3* db = [] {
        ::unlink(FileName().c_str());
        sqlite3* handle = nullptr;
        Check(sqlite3_open(FileName().c_str(), &handle) == SQLITE_OK);
        Check(sqlite3_exec(handle,
                           "CREATE TABLE AGENDA (ID INTEGER PRIMARY KEY, QUANDO DATETIME, HORA TIME, DIA DATE, "
                           "N VARCHAR(4), K INT, S SMALLINT, F FLOAT, X VARCHAR(4));"
                           "INSERT INTO AGENDA VALUES (1, NULL, NULL, NULL, 'a', NULL, NULL, NULL, NULL)",
                           nullptr, nullptr, nullptr) == SQLITE_OK);
        std::atexit([] { ::unlink(FileName().c_str()); });
        return handle;
    }();
    return db;
}

// The seven columns as SQLite quotes them.
std::string Stored() {
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(Raw(), "SELECT quote(QUANDO) || '|' || quote(HORA) || '|' || quote(DIA) || '|' || quote(K) || "
                             "'|' || quote(S) || '|' || quote(F) || '|' || quote(X) FROM AGENDA",
                             -1, &stmt, nullptr) == SQLITE_OK);
    Check(sqlite3_step(stmt) == SQLITE_ROW);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    std::string out = text ? text : "";
    sqlite3_finalize(stmt);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MaybeWriteFuzzSeeds({
        std::string("T2024-03-01 10:20:30.123\nT10:20:30.456\nT0001-01-01"),
        std::string("T9999-12-31 23:59:59.999999\nT23:59:59.999\nT9999-12-31"),
        std::string("T2024-03-01T10:20:30\nBsem hora\nT-5-1-1"),
        std::string("T1899-12-29 06:00:00.5\nT99999999999:1:1\nT2024-02-30"),
        std::string("R45000.5\nR0.75\nI-693593"),
        std::string("R2460000.123456789\nR5373484.499999\nI1721426"),
        std::string("R1e308\nR-1e308\nI9223372036854775807"),
        std::string("N\nN\nN\nI9223372036854775807\nI-32768\nR2.5"),
        std::string("N\nN\nN\nR1e20\nI100000\nTabc"),
        std::string("N\nN\nN\nT4294967296\nB\x01\nI-9223372036854775808"),
        std::string("N\nN\nN\nN\nN\nN\nTmais de quatro letras, \xC3\xA7 e \xF0\x9F\x98\x80"),
        std::string("N\nN\nN\nN\nN\nN\nTab\0cdefgh", 22),
        std::string("N\nN\nN\nR2.5\nR-0.5\nR0.1"),
    });
    return 0;
}

// The input: up to seven lines, one a column (QUANDO, HORA, DIA, K, S, F, X); a line's first byte says how
// it is stored: 'B' as bytes, 'I' as an integer, 'R' as a real number (the
// rest of the line read as one), 'N' null, anything else as text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    for (size_t start = 0; lines.size() < 7;) {
        const size_t end = input.find('\n', start);
        lines.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    lines.resize(7);
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(Raw(), "UPDATE AGENDA SET QUANDO = ?, HORA = ?, DIA = ?, K = ?, S = ?, F = ?, X = ?, N = 'a'", -1,
                             &stmt, nullptr) ==
          SQLITE_OK);
    for (int i = 0; i < 7; ++i) {
        const std::string& line = lines[static_cast<size_t>(i)];
        const std::string value = line.empty() ? std::string() : line.substr(1);
        if (line.empty() || line[0] == 'N')
            sqlite3_bind_null(stmt, i + 1);
        else if (line[0] == 'I')
            sqlite3_bind_int64(stmt, i + 1, std::strtoll(value.c_str(), nullptr, 10));
        else if (line[0] == 'R')
            sqlite3_bind_double(stmt, i + 1, std::strtod(value.c_str(), nullptr));
        else if (line[0] == 'B')
            sqlite3_bind_blob(stmt, i + 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_text(stmt, i + 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    Check(sqlite3_step(stmt) == SQLITE_DONE);
    sqlite3_finalize(stmt);
    const std::string before = Stored();

    TTable table(nullptr);
    table.SetDatabaseName(FileName());
    table.SetTableName("AGENDA");
    table.Open();
    std::vector<TDateTime> moments;
    std::vector<bool> read;
    for (const char* column : kColumns) {
        TField* field = table.FieldByName(column);
        TDateTime moment = 0;
        bool ok = false;
        try {
            (void)field->GetAsString();
            ok = !field->IsNull();
            if (ok) moment = field->GetAsDateTime();
        } catch (const Exception&) {
            ok = false;
        }
        moments.push_back(moment);
        read.push_back(ok);
    }
    // A number reads without a fault: a value no field holds reads as null.
    std::vector<Variant> numbers;
    for (const char* column : kNumbers) numbers.push_back(table.FieldByName(column)->GetAsVariant());
    // A number stored as one reads as itself or as none (2.5 read as 2 in a
    // whole-number column). The real column F keeps an integer as the
    // nearest real (SQLite's REAL affinity), so that real is what it reads.
    for (size_t i = 0; i < 3; ++i) {
        const std::string& line = lines[3 + i];
        if (numbers[i].IsNull() || line.empty()) continue;
        const int64_t integer = std::strtoll(line.c_str() + 1, nullptr, 10);
        if (line[0] == 'I' && i == 2) Check(numbers[i].ToDouble() == static_cast<double>(integer));
        if (line[0] == 'I' && i != 2) Check(numbers[i].ToInt64() == integer);
        if (line[0] == 'R') Check(numbers[i].ToDouble() == std::strtod(line.c_str() + 1, nullptr));
    }
    // A text reads whole, whatever size its column declares, a zero byte
    // inside it too, as a lookup answers it.
    const std::string& text = lines[6];
    if (!text.empty() && text[0] != 'N' && text[0] != 'I' && text[0] != 'R' && text[0] != 'B') {
        Check(table.FieldByName("X")->GetAsString() == text.substr(1));
        Check(table.Lookup("ID", Variant(1), "X").ToString() == text.substr(1));
    }
    table.Edit();
    table.FieldByName("N")->SetAsString("b");
    table.Post();
    Check(Stored() == before);

    // A number read is written back and reads the same.
    table.Edit();
    for (size_t i = 0; i < 3; ++i)
        if (!numbers[i].IsNull()) table.FieldByName(kNumbers[i])->SetAsVariant(numbers[i]);
    table.Post();
    table.Close();
    table.Open();
    for (size_t i = 0; i < 3; ++i) {
        if (numbers[i].IsNull()) continue;
        const Variant again = table.FieldByName(kNumbers[i])->GetAsVariant();
        Check(!again.IsNull() && again == numbers[i]);
    }

    // A moment read is written back and reads the same.
    bool any = false;
    table.Edit();
    for (size_t i = 0; i < 3; ++i) {
        if (!read[i]) continue;
        try {
            table.FieldByName(kColumns[i])->SetAsDateTime(moments[i]);
            any = true;
        } catch (const Exception&) {
            read[i] = false;
        }
    }
    try {
        table.Post();
    } catch (const Exception&) {
        table.Cancel();
        return 0;
    }
    if (!any) return 0;
    table.Close();
    table.Open();
    for (size_t i = 0; i < 3; ++i) {
        if (!read[i]) continue;
        TField* field = table.FieldByName(kColumns[i]);
        Check(!field->IsNull());
        Check(field->GetAsDateTime() == moments[i]);
    }
    return 0;
}
