// The application's date, semester, text and list routines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/DateUtils.h"
#include "rtl/Types.h"

class TCustomListView;

// The label of the semester in which a lock that starts in semester
// Semestre of year Ano and lasts Periodos semesters ends: "1º Semestre/2010"
// or "2º Semestre/2010"; empty for Periodos outside 1 to 4. Raises
// EConvertError when Ano must be incremented and is not an integer.
std::string CalculaVencimento(const std::string& Ano, const std::string& Semestre, int32_t Periodos);
// The lock ending in the semester of the label (as CalculaVencimento builds
// it) has expired: Hoje lies in that semester or later.
bool TrancamentoVencido(const std::string& Vencimento, TDateTime Hoje = Date());

// The text is empty once blanks and control characters are trimmed at both ends.
bool Vazio(const std::string& Texto);
bool Preenchido(const std::string& Texto);
std::string EscolheTexto(bool Condicao, const std::string& A, const std::string& B);
// A occurs in B (case-sensitive); an empty A never does.
bool Contem(const std::string& A, const std::string& B);
// Replaces every occurrence of Antigo, ignoring case, by Novo in Texto.
void Substitui(const std::string& Antigo, const std::string& Novo, std::string& Texto);

// "1" from January to June, else "2".
std::string SemestreAtual(TDateTime Hoje = Date());
// The year, four digits.
std::string AnoAtual(TDateTime Hoje = Date());
// The day as "yyyy-mm-dd".
std::string DataAtualSQL(TDateTime Hoje = Date());
// The number with up to 15 significant digits and "." as the decimal point,
// whatever the display settings' separator.
std::string RealParaSQL(double Valor);

// The kinds of number typed in the windows, each with its range: a grade
// from 0 to 10 (a transcript grade keeps every digit typed); a grade from 0
// to 10 with at most one decimal, where its column keeps one (an
// equivalence note); an attendance percentage from 0 to 100 (its column
// keeps two decimals, so it counts rounded to them); a number of credits
// (or a count, or a score), not negative.
enum class TFaixaDeValor { Nota, NotaDecimo, Frequencia, Contagem };
// Empty when Valor lies in the range of Faixa; else the message that says
// so, headed by Rotulo (the label of the field typed in).
std::string ValorForaDaFaixa(const std::string& Rotulo, double Valor, TFaixaDeValor Faixa);

// Appends a row whose caption is the first text and whose sub-items are the
// others, in order. Textos holds at least one text.
void AdicionaLinha(TCustomListView* Lista, const std::vector<std::string>& Textos);
