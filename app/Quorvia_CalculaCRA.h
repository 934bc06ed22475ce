// The student's figures shown in the transcript header (C.R.A., average,
// failures, credits and hours), computed from the transcript rows of the
// student's curriculum and stored as the student's one row of table CRA.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "components/DsConnection.h"

// Credits of the concluded curricular internship.
inline constexpr int CreditosEstagio = 24;
// Optional credits that count towards the curriculum total.
inline constexpr int CreditosOptativos = 8;

// Recomputes every figure of Matricula on Conexao and replaces (or inserts)
// its CRA row; true then. False when another station holds that row locked
// past a short wait (TransacaoComEsperaCurta), or computes the same
// student's figures past the same wait: nothing is stored, and the user is
// told. SQL errors raise. A connection lost while the figures are being
// stored leaves unknown whether the server stored them before it went: that
// is raised as EFigurasIncertas.
bool CalculaCRA(TDsConnection* Conexao, const std::string& Matricula);

// The connection was lost while a student's figures were being stored, so
// that they may or may not have been stored. It carries the error of the
// lost connection (its code included), and is told as one where nothing
// looks for this kind (ConexaoPerdida).
class EFigurasIncertas : public EDsDatabaseError {
public:
    EFigurasIncertas(const std::exception& Perda, int32_t Codigo) : EDsDatabaseError(Perda.what()) {
        ErrorCode = Codigo;
    }
};

// The credits still missing: the curriculum total less the credits taken
// (equivalences included), the internship's when it is concluded and the
// optional credits beyond those that count; never negative. In 64 bits:
// the credits of a curriculum's subjects may each be as many as their INT
// column holds, and their sums more.
int64_t CreditosFaltantes(int64_t TotalCurriculo, int64_t CreditosCursados, bool Estagiou,
                          int64_t CreditosOptativosCursados);
