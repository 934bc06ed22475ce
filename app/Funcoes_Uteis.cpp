/*
 * Holds the small stateless helpers the windows share: lock end labels and their expiry, text
 * tests, dates and numbers formatted for SQL, range checks on typed numbers, and rows for a list
 * view. CalculaVencimento builds the label that TrancamentoVencido later takes apart, so the
 * layout written by Rotulo and the parsing there must change together. The day is passed in as
 * Hoje, so a result depends on the arguments and not on a clock read here.
 */
#include "Funcoes_Uteis.h"

#include <cmath>

#include "gui/ComCtrls.h"
#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"

namespace {

std::string Rotulo(int Semestre, const std::string& Ano) {
    return Format("%dº Semestre/%s", Semestre, Ano);
}

std::string AnoMais(const std::string& Ano, int Anos) {
    return IntToStr(static_cast<int64_t>(DecimalStrToInt(Ano)) + Anos);
}

}  // namespace

// A Semestre other than "1" is treated as the second. A lock from semester 2 of 2010 for 3 periods
// covers 1/2011, 2/2011 and 1/2012, so it gives "1º Semestre/2012".
std::string CalculaVencimento(const std::string& Ano, const std::string& Semestre, int32_t Periodos) {
    if (Periodos < 1 || Periodos > 4) return {};
    if (Semestre == "1") {
        switch (Periodos) {
            // The one case that ends in the starting year, so Ano goes into the label as it
            // stands, without being parsed.
            case 1: return Rotulo(2, Ano);
            case 2: return Rotulo(1, AnoMais(Ano, 1));
            case 3: return Rotulo(2, AnoMais(Ano, 1));
            default: return Rotulo(1, AnoMais(Ano, 2));
        }
    }
    switch (Periodos) {
        case 1: return Rotulo(1, AnoMais(Ano, 1));
        case 2: return Rotulo(2, AnoMais(Ano, 1));
        case 3: return Rotulo(1, AnoMais(Ano, 2));
        default: return Rotulo(2, AnoMais(Ano, 2));
    }
}

bool TrancamentoVencido(const std::string& Vencimento, TDateTime Hoje) {
    const std::string semestre = Copy(Vencimento, 1, 1);
    // The year follows the "/" of "2º Semestre/2010"; compared as a number,
    // so that the five digits of a lock ending after 9999 count whole.
    const size_t barra = Vencimento.find('/');
    // A label without "/" or without a readable year gets year 0, so it counts as expired in any
    // current year.
    const int64_t ano = barra == std::string::npos ? 0 : StrToInt64Def(Trim(Vencimento.substr(barra + 1)), 0);
    const int64_t anoAtual = YearOf(Hoje);
    if (anoAtual != ano) return anoAtual > ano;
    // Both sides are one digit, so comparing them as text orders them as numbers: "2º
    // Semestre/2010" is still running in June 2010 ("1") and expired from July ("2").
    return SemestreAtual(Hoje) >= semestre;
}

bool Vazio(const std::string& Texto) { return Trim(Texto).empty(); }

bool Preenchido(const std::string& Texto) { return !Vazio(Texto); }

std::string EscolheTexto(bool Condicao, const std::string& A, const std::string& B) {
    return Condicao ? A : B;
}

bool Contem(const std::string& A, const std::string& B) {
    // The guard is needed because find reports an empty text as present at position 0.
    return !A.empty() && B.find(A) != std::string::npos;
}

void Substitui(const std::string& Antigo, const std::string& Novo, std::string& Texto) {
    Texto = StringReplace(Texto, Antigo, Novo, rfReplaceAll | rfIgnoreCase);
}

std::string SemestreAtual(TDateTime Hoje) { return MonthOf(Hoje) > 6 ? "2" : "1"; }

std::string AnoAtual(TDateTime Hoje) { return FormatDateTime("yyyy", Hoje); }

std::string DataAtualSQL(TDateTime Hoje) { return FormatDateTime("yyyy-mm-dd", Hoje); }

std::string RealParaSQL(double Valor) {
    return StringReplace(FloatToStr(Valor), ",", ".", rfReplaceAll);
}

std::string ValorForaDaFaixa(const std::string& Rotulo, double Valor, TFaixaDeValor Faixa) {
    switch (Faixa) {
        case TFaixaDeValor::Nota:
            if (Valor >= 0 && Valor <= 10) return {};
            return Rotulo + ": a nota deve ser um número de 0 a 10.";
        case TFaixaDeValor::NotaDecimo: {
            // Tenths compared with a margin: 7,3 is no exact binary number.
            const double decimos = Valor * 10;
            // 7.35 gives 73.5 tenths, half a unit from a whole number, and is refused.
            if (Valor >= 0 && Valor <= 10 && std::fabs(decimos - std::round(decimos)) < 1e-6) return {};
            return Rotulo + ": a nota deve ser um número de 0 a 10, com no máximo uma casa decimal.";
        }
        case TFaixaDeValor::Frequencia: {
            const double centesimos = std::round(Valor * 100);
            // 100.004 rounds to 10000 hundredths and passes; 100.01 gives 10001 and is refused.
            if (centesimos >= 0 && centesimos <= 10000) return {};
            return Rotulo + ": a frequência deve ser um número de 0 a 100.";
        }
        case TFaixaDeValor::Contagem:
            if (Valor >= 0) return {};
            return Rotulo + ": o valor não pode ser negativo.";
    }
    return {};
}

void AdicionaLinha(TCustomListView* Lista, const std::vector<std::string>& Textos) {
    TListItem* linha = Lista->GetItems()->Add();
    linha->SetCaption(Textos.at(0));
    for (size_t i = 1; i < Textos.size(); ++i) linha->GetSubItems()->Add(Textos[i]);
}
