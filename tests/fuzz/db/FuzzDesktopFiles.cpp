// Any bytes as a desktop database file: every table it names is opened, its
// indexes read and taken in turn, every field of every row read, and a row
// edited, added and deleted. A damaged file raises engine errors, never a
// fault; an edit of one column that is told stored leaves the row's other
// columns as the file held them.
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "db/DBTables.h"
#include "support/FuzzSeeds.h"

namespace {

// Aborts instead of throwing, so the handlers for Exception further down cannot swallow a failed
// check, and it works in builds where assert is compiled out.
void Check(bool condition) {
    if (!condition) std::abort();
}

// The process id in the name keeps fuzzers running side by side off each other's files; the static
// builds the name once per process.
std::string FileName() {
    static const std::string name = "/tmp/quorvia-fuzz-files-" + std::to_string(::getpid()) + ".db";
    return name;
}

// A file made by SQLite from statements, as bytes.
std::string MadeFile(const std::string& statements) {
    const std::string name = FileName() + ".seed";
    ::unlink(name.c_str());
    sqlite3* db = nullptr;
    Check(sqlite3_open(name.c_str(), &db) == SQLITE_OK);
    // The page size has to be set before the first table is made, as SQLite fixes it when it
    // creates the database. 512 is the smallest it takes, which keeps the seeds short.
    Check(sqlite3_exec(db, ("PRAGMA page_size = 512;" + statements).c_str(), nullptr, nullptr, nullptr) ==
          SQLITE_OK);
    // Closed before the file is read back, so the bytes are those of a finished database.
    sqlite3_close(db);
    std::ifstream in(name, std::ios::binary);
    // The extra brackets round the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(name.c_str());
    return bytes;
}

// Doubles each quote inside the name, so a"b becomes "a""b" and a name from a damaged file stays
// one identifier in the SQL built here.
std::string Quoted(const std::string& name) {
    std::string quoted = "\"";
    for (char ch : name) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return quoted + "\"";
}

// The row's columns in file as SQLite quotes them; with edited, after SQLite
// itself gave that column the text "f" ("?" where the file cannot say).
std::string StoredRow(const std::string& file, const std::string& table, const std::vector<std::string>& columns,
                      int64_t id, const std::string& rowId, const std::string* edited = nullptr) {
    // Starting from an empty text lets every column add the same piece. A row of ID 1 and N 'um'
    // gives |1|'um'. quote() turns a null into the word NULL, so one null column does not make the
    // whole result null.
    std::string sql = "SELECT ''";
    for (const std::string& column : columns) sql += " || '|' || quote(" + Quoted(column) + ")";
    sql += " FROM " + Quoted(table) + " WHERE " + rowId + " = " + std::to_string(id);
    sqlite3* db = nullptr;
    // Neither mode includes the create flag, so a missing file fails to open instead of becoming a
    // new empty database.
    if (sqlite3_open_v2(file.c_str(), &db, edited ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        // SQLite can hand back a connection even when opening fails, and it must be closed all the
        // same.
        sqlite3_close(db);
        return "?";
    }
    std::string out = "?";
    const std::string update = edited ? "UPDATE " + Quoted(table) + " SET " + Quoted(*edited) + " = 'f' WHERE " +
                                            rowId + " = " + std::to_string(id)
                                      : std::string();
    sqlite3_stmt* stmt = nullptr;
    // The order matters: the update runs first and the row is read after it. If any step fails or
    // no row matches, out stays "?".
    if ((!edited || sqlite3_exec(db, update.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        // The text belongs to the statement, so it is copied before the finalize below.
        out = text ? text : "";
    }
    // Finalized before the close, since sqlite3_close refuses a connection that still has
    // statements. Finalizing a null statement does nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// A copy of the file, for SQLite's own edit.
std::string CopyOfFile() {
    const std::string copy = FileName() + ".copy";
    std::ifstream in(FileName(), std::ios::binary);
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    // Both streams close on return, so the copy is complete before the caller opens it.
    out << in.rdbuf();
    return copy;
}

// triggers: the file has triggers, which may change other columns of an
// edited row.
void Exercise(const std::string& tableName, bool triggers) {
    TTable table(nullptr);
    table.SetDatabaseName(FileName());
    table.SetTableName(tableName);
    try {
        table.Open();
    } catch (const Exception&) {
        return;
    }
    try {
        table.GetIndexDefs()->Update();
        for (int i = 0; i < table.GetIndexDefs()->GetCount(); ++i) {
            // Caught for each index, so one that cannot be taken does not keep the rest from being
            // tried.
            try {
                table.SetIndexName(table.GetIndexDefs()->GetItem(i).Name);
            } catch (const Exception&) {
            }
        }
        table.SetIndexName("");
        int rows = 0;
        // The bound of 1000 rows keeps one input from taking too long.
        for (table.First(); !table.GetEof() && rows < 1000; table.Next(), ++rows)
            for (int f = 0; f < table.GetFieldCount(); ++f) {
                TField* field = table.GetFields()->GetField(f);
                try {
                    (void)field->GetDisplayText();
                    (void)field->GetAsVariant();
                } catch (const Exception&) {
                }
            }
        table.First();
        if (table.IsEmpty()) return;
        // An edit of the first text field of the first row.
        size_t edited = 0;
        TField* text = nullptr;
        for (int f = 0; f < table.GetFieldCount() && !text; ++f)
            if (table.GetFields()->GetField(f)->GetDataType() == ftString) {
                text = table.GetFields()->GetField(f);
                // The same position is used below to pick from columns, which relies on the fields
                // standing in the order of the handle's columns.
                edited = static_cast<size_t>(f);
            }
        if (text) {
            std::vector<std::string> columns;
            for (const TBDEColumn& column : table.GetHandle()->GetColumns()) columns.push_back(column.Name);
            const int64_t id = table.GetHandle()->GetRow(table.GetHandle()->Current).Id;
            // The row id by a name no column takes.
            std::string rowId;
            // A column called rowid hides the real row id under that name, whatever its case, so
            // the next alias is tried. With all three taken, rowId stays empty and no comparison
            // is made.
            for (const char* name : {"rowid", "_rowid_", "oid"}) {
                bool taken = false;
                for (const std::string& column : columns) taken = taken || SameText(column, name);
                if (!taken) {
                    rowId = name;
                    break;
                }
            }
            // What SQLite's own edit of that column makes of the row.
            std::string expected = "?";
            if (!rowId.empty() && !triggers) {
                const std::string copy = CopyOfFile();
                // The expected row comes from SQLite's own update, not from the old row with one
                // value swapped, so anything SQLite derives from the edited column, such as a
                // generated column, is counted too.
                expected = StoredRow(copy, tableName, columns, id, rowId, &columns[edited]);
                ::unlink(copy.c_str());
            }
            bool stored = false;
            try {
                table.Edit();
                text->SetAsString("f");
                table.Post();
                // Reached only when Post returns, so a refused edit is never compared.
                stored = true;
            } catch (const Exception&) {
                table.Cancel();
            }
            // For a row of ID 1 and N 'um', both sides should be |1|'f'. Once expected is known, a
            // "?" from the file itself fails the check.
            if (stored && expected != "?") Check(StoredRow(FileName(), tableName, columns, id, rowId) == expected);
        }
        // Posts a row with no field set. If the table refuses it, the outer handler ends the
        // exercise, and the delete and lookup are skipped.
        table.Append();
        table.Post();
        table.First();
        table.Delete();
        (void)table.Lookup(table.GetFields()->GetField(0)->GetFieldName(), Variant(1),
                           table.GetFields()->GetField(0)->GetFieldName());
    } catch (const Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The arguments are built before the call, so without this test every run would create the
    // seed databases.
    if (std::getenv("QUORVIA_FUZZ_SEEDS")) {
        // The first seed has values longer than its 512-byte pages, the second numbers and times
        // at or past their limits, the third a semicolon in a column name and a zero byte in a
        // text, the last huge defaults and a trigger that counts an endless view.
        MaybeWriteFuzzSeeds({
            MadeFile("CREATE TABLE T (ID INTEGER PRIMARY KEY, N VARCHAR(4), M MEMO, B BLOB, D DATE, F FLOAT);"
                     "CREATE INDEX TN ON T (N COLLATE NOCASE); CREATE INDEX TD ON T (D DESC, F);"
                     "INSERT INTO T VALUES (1, 'um', printf('%.900c', 'm'), randomblob(700), '2024-01-02', 1.5);"
                     "INSERT INTO T VALUES (2, 'dois', NULL, X'00FF', '0001-01-01', -1e308);"),
            MadeFile("CREATE TABLE U (ID INT, N TEXT, PRIMARY KEY (ID, N)); INSERT INTO U VALUES (1, 'a');"
                     "CREATE TABLE V (K BIGINT, S SMALLINT, Q DATETIME, H TIME, C VARCHAR(2));"
                     "INSERT INTO V VALUES (9223372036854775807, 40000, '2024-03-01 10:20:30.125', '25:00', "
                     "'\xF0\x9F\x98\x80\xC3\xA7');"),
            MadeFile("CREATE TABLE W (ID INTEGER PRIMARY KEY, \"a;b\" VARCHAR(2), D DATE, T TEXT);"
                     "CREATE INDEX WAB ON W (\"a;b\"); CREATE INDEX WD ON W (D);"
                     "INSERT INTO W VALUES (1, 'x', 2460000.5, 'um' || char(0) || 'dois');"
                     "INSERT INTO W VALUES (2, 'y', -1, NULL), (3, 'z', '2024-01-02', '');"),
            MadeFile("CREATE TABLE G (ID INTEGER PRIMARY KEY, N INT, B BLOB DEFAULT (zeroblob(999999999)), "
                     "R BLOB DEFAULT (randomblob(999999999)));"
                     "CREATE VIEW S AS WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C) SELECT X FROM C;"
                     "CREATE TABLE L (ID INTEGER PRIMARY KEY, X INT);"
                     "CREATE TRIGGER L_SEM_FIM AFTER INSERT ON L BEGIN SELECT COUNT(*) FROM S WHERE X < 0; END;"),
        });
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        // The inner block closes the stream, so all bytes are written before the engine opens the
        // file.
        std::ofstream out(FileName(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<std::string> tables;
    // Starts as true, so if the count cannot be read, the comparison with SQLite's edit stays off.
    bool triggers = true;
    try {
        TQuery names(nullptr);
        names.SetDatabaseName(FileName());
        // N counts the triggers of the whole file, so each row carries the same number. The limit
        // bounds the work for one input.
        names.GetSQL()->SetText("SELECT name, (SELECT count(*) FROM sqlite_master WHERE type = 'trigger') AS N "
                                "FROM sqlite_master WHERE type = 'table' LIMIT 8");
        names.Open();
        for (; !names.GetEof(); names.Next()) {
            tables.push_back(names.FieldByName("name")->GetAsString());
            triggers = names.FieldByName("N")->GetAsInteger() != 0;
        }
    } catch (const Exception&) {
    }
    // Runs after the query is gone, as Exercise changes the file. Names gathered before an error
    // are still used.
    for (const std::string& name : tables) Exercise(name, triggers);
    ::unlink(FileName().c_str());
    ::unlink((FileName() + "-journal").c_str());
    return 0;
}
