/*
 * Checks the helper routines for lock expiry, blank and search tests, dates, SQL numbers and list
 * rows by direct calls; a list view without an owner is the only control made. The expiry tests
 * run from tables, and the second one gets its labels from CalculaVencimento, so
 * TrancamentoVencido is tried on the very text that routine writes. Dates are passed in as fixed
 * values, apart from one check that reads today, so the other results do not depend on the day of
 * the run.
 */
#include <gtest/gtest.h>

#include "app/Funcoes_Uteis.h"
#include "gui/ComCtrls.h"
#include "gui/GuiTest.h"
#include "rtl/SysUtils.h"

namespace {

// Ano and Semestre are texts because the routine takes them so. An empty Esperado stands for a
// number of periods outside 1 to 4, which gives no label and no exception.
struct VencimentoCase {
    const char* Ano;
    const char* Semestre;
    int Periodos;
    const char* Esperado;
};

TEST(CalculaVencimento, GivesTheSemesterOfReturn) {
    // Periods count forward from the semester of the lock: 2008/1 plus 3 passes 2008/2 and 2009/1
    // and ends at the second semester of 2009.
    const VencimentoCase cases[] = {
        {"2008", "1", 1, "2º Semestre/2008"}, {"2008", "1", 2, "1º Semestre/2009"},
        {"2008", "1", 3, "2º Semestre/2009"}, {"2008", "1", 4, "1º Semestre/2010"},
        {"2008", "2", 1, "1º Semestre/2009"}, {"2008", "2", 2, "2º Semestre/2009"},
        {"2008", "2", 3, "1º Semestre/2010"}, {"2008", "2", 4, "2º Semestre/2010"},
        // Only "1" is the first semester; anything else counts as the second.
        {"2008", "", 1, "1º Semestre/2009"},
        {"2008", "1", 0, ""}, {"2008", "2", 5, ""}, {"2008", "1", -1, ""},
        // The first cell copies the year text as it is.
        {"08", "1", 1, "2º Semestre/08"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalculaVencimento(c.Ano, c.Semestre, c.Periodos), c.Esperado)
            << c.Ano << "/" << c.Semestre << " + " << c.Periodos;
}

// The year is converted only when the result falls in a later year. From semester 1, one period
// stays in the same year, which is why "08" passes in the table above; from semester 2, or with
// two periods, the year must be added to.
TEST(CalculaVencimento, RefusesAYearThatIsNotANumberWhenItMustCount) {
    EXPECT_THROW(CalculaVencimento("20x8", "2", 1), EConvertError);
    // A year typed "$7D8" or "0x7D8" is no year (it counted as 2008).
    EXPECT_THROW(CalculaVencimento("$7D8", "2", 1), EConvertError);
    EXPECT_THROW(CalculaVencimento("0x7D8", "1", 2), EConvertError);
    // An empty year is refused too, rather than counted as 0.
    EXPECT_THROW(CalculaVencimento("", "1", 2), EConvertError);
}

TEST(TrancamentoVencido, ComparesTheLabelWithToday) {
    const std::string segundo2008 = CalculaVencimento("2008", "1", 1);
    const std::string primeiro2010 = CalculaVencimento("2008", "1", 4);
    // A lock is expired from the first day of the semester its label names: "2º Semestre/2008" is
    // still valid on 30 June 2008 and expired on 1 July. The year weighs more than the semester,
    // so February 2009 is past that label although it lies in a first semester, and December 2007
    // is not. The last rows need the years compared as numbers, since as text "10000" would sort
    // before "9999".
    struct Case {
        std::string Rotulo;
        TDateTime Hoje;
        bool Vencido;
    } cases[] = {
        {segundo2008, EncodeDate(2008, 5, 20), false},
        {segundo2008, EncodeDate(2008, 6, 30), false},
        {segundo2008, EncodeDate(2008, 7, 1), true},
        {segundo2008, EncodeDate(2008, 11, 3), true},
        {segundo2008, EncodeDate(2009, 2, 1), true},
        {segundo2008, EncodeDate(2007, 12, 31), false},
        {primeiro2010, EncodeDate(2009, 12, 31), false},
        {primeiro2010, EncodeDate(2010, 1, 4), true},
        {primeiro2010, EncodeDate(2010, 8, 4), true},
        // A lock of year 9999 ends in year 10000: after any day of 9999.
        {CalculaVencimento("9999", "2", 1), EncodeDate(9999, 12, 31), false},
        {CalculaVencimento("9999", "1", 3), EncodeDate(9999, 12, 31), false},
        {CalculaVencimento("9999", "1", 1), EncodeDate(9999, 12, 31), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrancamentoVencido(c.Rotulo, c.Hoje), c.Vencido)
            << c.Rotulo << " on " << FormatDateTime("yyyy-mm-dd", c.Hoje);
}

TEST(TextRoutines, BlankFilledChooseContain) {
    EXPECT_TRUE(Vazio(""));
    EXPECT_TRUE(Vazio("   "));
    // Tabs and line ends count as blank, not only spaces.
    EXPECT_TRUE(Vazio(" \t\r\n "));
    EXPECT_FALSE(Vazio(" x "));
    EXPECT_TRUE(Preenchido(" x "));
    EXPECT_FALSE(Preenchido("  "));

    EXPECT_EQ(EscolheTexto(true, "do aluno", "da aluna"), "do aluno");
    EXPECT_EQ(EscolheTexto(false, "do aluno", "da aluna"), "da aluna");

    // The first text is looked for inside the second, with case respected. An empty text counts as
    // not contained, unlike std::string::find, which would find it at position 0.
    EXPECT_TRUE(Contem("Cursando", "Cursando Trancou Matrícula"));
    EXPECT_TRUE(Contem("Trancou Matrícula", "Cursando Trancou Matrícula"));
    EXPECT_FALSE(Contem("", "Cursando Trancou Matrícula"));
    EXPECT_FALSE(Contem("cursando", "Cursando Trancou Matrícula"));
    EXPECT_FALSE(Contem("Concluiu Curso", "Cursando Trancou Matrícula"));
}

TEST(TextRoutines, SubstituiReplacesEveryOccurrenceIgnoringCase) {
    // The string is changed in place, and the new text goes in exactly as given, whatever the case
    // of the match it replaces.
    std::string texto = "Nota: 7.5; NOTA final; nota";
    Substitui("nota", "Grau", texto);
    EXPECT_EQ(texto, "Grau: 7.5; Grau final; Grau");
    std::string semOcorrencia = "Cálculo I";
    Substitui("II", "2", semOcorrencia);
    EXPECT_EQ(semOcorrencia, "Cálculo I");
}

TEST(DateRoutines, SemesterYearAndSqlDate) {
    // 30 June and 1 July are the two sides of the semester boundary.
    EXPECT_EQ(SemestreAtual(EncodeDate(2008, 1, 1)), "1");
    EXPECT_EQ(SemestreAtual(EncodeDate(2008, 6, 30)), "1");
    EXPECT_EQ(SemestreAtual(EncodeDate(2008, 7, 1)), "2");
    EXPECT_EQ(SemestreAtual(EncodeDate(2008, 12, 31)), "2");
    EXPECT_EQ(AnoAtual(EncodeDate(2008, 3, 5)), "2008");
    // Month and day are padded to two digits.
    EXPECT_EQ(DataAtualSQL(EncodeDate(2008, 3, 5)), "2008-03-05");
    // Today is read once, so the year cannot turn between two readings.
    const TDateTime hoje = Date();
    EXPECT_EQ(AnoAtual(hoje), IntToStr(YearOf(hoje)));
    EXPECT_EQ(SemestreAtual(hoje), MonthOf(hoje) <= 6 ? "1" : "2");
}

TEST(RealParaSQL, WritesAPointAndFifteenDigitsWhateverTheDisplaySeparator) {
    // The comma must be the display separator here, or the points expected below would prove
    // nothing.
    ASSERT_EQ(FormatSettings().DecimalSeparator, ',');
    EXPECT_EQ(RealParaSQL(7.5), "7.5");
    // Fifteen significant digits: one before the point and fourteen after it.
    EXPECT_EQ(RealParaSQL(22.0 / 3.0), "7.33333333333333");
    EXPECT_EQ(RealParaSQL(0), "0");
    EXPECT_EQ(RealParaSQL(-0.25), "-0.25");
    EXPECT_EQ(RealParaSQL(123456.5), "123456.5");
}

TEST(AdicionaLinha, AppendsCaptionAndSubItems) {
    TListView lista(nullptr);
    // The first text becomes the caption and the others the sub-items, so sub-item indexes run one
    // behind the list: "4", the fourth text of the next row, is sub-item 2.
    AdicionaLinha(&lista, {"23C001", "ANA BEATRIZ SOUZA"});
    AdicionaLinha(&lista, {"DCC301", "A", "Engenharia de Software", "4"});
    // Repeats the first row on purpose: an equal row is appended, not merged.
    AdicionaLinha(&lista, {"23C001", "ANA BEATRIZ SOUZA"});
    ASSERT_EQ(lista.GetItems()->GetCount(), 3);
    TListItem* segunda = lista.GetItems()->GetItem(1);
    EXPECT_EQ(segunda->GetCaption(), "DCC301");
    ASSERT_EQ(segunda->GetSubItems()->GetCount(), 3);
    EXPECT_EQ(segunda->GetSubItems()->Get(0), "A");
    EXPECT_EQ(segunda->GetSubItems()->Get(2), "4");
    EXPECT_EQ(lista.GetItems()->GetItem(2)->GetSubItems()->Get(0), "ANA BEATRIZ SOUZA");
}

}  // namespace
