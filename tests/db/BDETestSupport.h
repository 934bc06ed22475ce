// A desktop-engine database file for tests: a fresh SQLite file in a folder
// of its own, filled by the statements given, removed with the fixture.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

class TBDETestDatabase {
public:
    explicit TBDETestDatabase(const std::string& statements) {
        static int serial = 0;
        FFolder = std::filesystem::temp_directory_path() /
                  ("quorvia-bde-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(FFolder);
        FFile = (FFolder / "dados.db").string();
        Run(statements);
    }
    ~TBDETestDatabase() {
        std::error_code ignored;
        std::filesystem::remove_all(FFolder, ignored);
    }
    const std::string& Name() const { return FFile; }
    const std::filesystem::path& Folder() const { return FFolder; }
    // Runs statements on the file (outside the engine).
    void Run(const std::string& statements) const {
        sqlite3* db = nullptr;
        sqlite3_open(FFile.c_str(), &db);
        char* message = nullptr;
        const int rc = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &message);
        const std::string text = message ? message : "";
        sqlite3_free(message);
        sqlite3_close(db);
        if (rc != SQLITE_OK) throw std::runtime_error(text);
    }

private:
    std::filesystem::path FFolder;
    std::string FFile;
};

// A table of students: ID (row-id key), NOME (case-insensitive index
// NOME_IDX), CURSO with NOTA (index CURSO_NOTA), NOTA also descending
// (index NOTAD), a memo and a picture.
inline const char* StudentTableSql() {
    return "CREATE TABLE ALUNO (ID INTEGER PRIMARY KEY, NOME VARCHAR(40), CURSO VARCHAR(10), NOTA FLOAT,"
           " NASC DATE, OBS MEMO, FOTO GRAPHIC);"
           "CREATE INDEX NOME_IDX ON ALUNO (NOME COLLATE NOCASE);"
           "CREATE INDEX CURSO_NOTA ON ALUNO (CURSO, NOTA);"
           "CREATE INDEX NOTAD ON ALUNO (NOTA DESC);"
           "INSERT INTO ALUNO VALUES (1, 'carla', 'MAT', 7.5, '2001-02-03', 'boa aluna', NULL);"
           "INSERT INTO ALUNO VALUES (2, 'Ana', 'FIS', 9.0, '2000-10-20', NULL, NULL);"
           "INSERT INTO ALUNO VALUES (3, 'Bruno', 'MAT', 6.0, NULL, NULL, NULL);"
           "INSERT INTO ALUNO VALUES (4, 'Daniel', 'FIS', 4.5, NULL, NULL, NULL);";
}
