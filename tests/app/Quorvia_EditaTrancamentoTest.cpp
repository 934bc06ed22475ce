#include <gtest/gtest.h>

#include "app/Quorvia_EditaTrancamento.h"

namespace {

TEST(PeriodosDoTrancamentoTest, AReopenedLockCountsTheSemestersItLastedUpToThree) {
    struct Caso {
        const char* Ano;
        const char* Semestre;
        int32_t Periodos;
        const char* AnoAber;
        const char* SemAber;
        const char* Vencimento;
        int32_t Esperado;
    } const casos[] = {
        {"2008", "1", 4, "", "", "1º Semestre/2010", 4},          // never reopened
        {"2008", "1", 4, "2008", "2", "1º Semestre/2010", 1},
        {"2008", "1", 4, "2009", "1", "1º Semestre/2010", 2},
        {"2008", "1", 4, "2009", "2", "1º Semestre/2010", 3},
        {"2008", "1", 4, "2010", "1", "1º Semestre/2010", 4},     // reopened at the label shown
        {"2008", "1", 4, "2010", "1", "2º Semestre/2009", 0},     // later than three semesters
        {"2008", "1", 4, "2008", "1", "1º Semestre/2010", 0},     // reopened in its own semester
        {"2008", "2", 2, "2009", "1", "2º Semestre/2009", 1},
        {"2008", "2", 2, "2009", "2", "1º Semestre/2010", 2},
        {"2008", "2", 4, "2010", "1", "2º Semestre/2010", 3},
        {"", "1", 2, "0", "2", "", 1},                             // a blank year counts as 0
        {"2008", "3", 2, "2009", "1", "", 0},                      // an unknown semester
        {"20x8", "1", 2, "2009", "1", "", 0},                      // a year that is no number
        {"abcd", "2", 2, "2025", "1", "", 0},
        {"$7D8", "1", 4, "2009", "1", "1º Semestre/2010", 0},     // no hexadecimal year (2008)
        {"2008", "0x1", 4, "2009", "1", "1º Semestre/2010", 0},   // nor semester
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(PeriodosDoTrancamento(c.Ano, c.Semestre, c.Periodos, c.AnoAber, c.SemAber, c.Vencimento),
                  c.Esperado)
            << c.Ano << "/" << c.Semestre << " reopened " << c.AnoAber << "/" << c.SemAber;
    }
}

}  // namespace
