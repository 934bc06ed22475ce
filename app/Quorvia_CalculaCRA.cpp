#include "Quorvia_CalculaCRA.h"

#include <algorithm>
#include <memory>

#include "DB_uteis.h"
#include "Funcoes_Uteis.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "rtl/SysUtils.h"

int64_t CreditosFaltantes(int64_t TotalCurriculo, int64_t CreditosCursados, bool Estagiou,
                          int64_t CreditosOptativosCursados) {
    int64_t faltante = TotalCurriculo - CreditosCursados - (Estagiou ? CreditosEstagio : 0);
    if (CreditosOptativosCursados > CreditosOptativos) faltante -= CreditosOptativosCursados - CreditosOptativos;
    return std::max<int64_t>(faltante, 0);
}

bool CalculaCRA(TDsConnection* Conexao, const std::string& Matricula) {
    const TConexaoGarantida garantida(Conexao);
    auto query = std::make_unique<TDsQuery>(nullptr);
    query->SetConnection(Conexao);
    const std::string n = TextoSQL(Conexao, Matricula);
    // No other computation of the same student's figures runs meanwhile, from
    // this station or another: one that read the rows before a change stored
    // elsewhere cannot store its figures after those computed from the
    // change; the later one waits, and reads the change.
    const TTravaDoAluno trava(Conexao, "CRA", Matricula,
                              "O CRA do aluno não pôde ser calculado: outro cálculo do mesmo aluno não terminou. "
                              "Tente de novo.");
    // Another station computing the same student's figures past the wait:
    // they stay owed, and the user is told.
    if (!trava.Obtida()) {
        AvisaGravacaoEmCurso(TOperacao::Figuras);
        return false;
    }

    // A figure the graded rows leave undefined (their credits add up to
    // zero, or none has a grade) is stored empty, and shows empty, instead
    // of as 0. A student without graded rows keeps his row of zeros.
    std::string cra = "0", media = "0";
    if (AbreSQL(query.get(),
                Format("SELECT AVG(IF(C.NOTA2 IS NULL, C.NOTA, C.NOTA2)) AS MEDIA, (SUM((IF(C.NOTA2 IS NULL, "
                       "C.NOTA, C.NOTA2) * A.CR)) /  SUM(A.CR)) AS CRA, B.STATUS FROM quorvdb.GRADE_CURRICULAR A, "
                       "quorvdb.CAD_ALUNOS B, quorvdb.NOTAS C WHERE A.COD_GRADE = B.GRADE AND B.MATRICULA = \"%s\" "
                       "AND C.MATRICULA = B.MATRICULA AND A.COD_DISC = C.COD_DISC AND C.STATUS IN (\"A\", \"R\", "
                       "\"F\") GROUP BY B.MATRICULA  ORDER BY CRA DESC;",
                       n))) {
        const auto figura = [&](const char* Nome) {
            TField* campo = query->FieldByName(Nome);
            return campo->IsNull() ? std::string("NULL") : RealParaSQL(campo->GetAsFloat());
        };
        cra = figura("CRA");
        media = figura("MEDIA");
    }

    // The sums are read whole, in 64 bits: one the figure's INT column cannot
    // hold is refused by the server, not stored wrapped around.
    int64_t totchEqv = 0, crCursados = 0, chCursada = 0, reprovacoes = 0, optCr = 0;
    if (AbreSQL(query.get(),
                Format("SELECT B.MATRICULA, SUM(IF(C.STATUS IN (\"R\", \"F\", \"J\"), 1, 0)) AS REPROVACOES, "
                       "SUM(IF(C.STATUS IN (\"A\", \"D\"), A.CR, 0)) AS CR_CURSADO, SUM(IF(C.STATUS IN (\"A\", "
                       "\"D\"), A.CH, 0)) AS CH_CURSADO, SUM(IF(C.STATUS IN (\"E\", \"P\", \"Q\"), A.CR, 0)) AS "
                       "CR_EQV, SUM(IF(C.STATUS IN (\"E\", \"P\", \"Q\"), A.CH, 0)) AS CH_EQV, SUM(IF(C.STATUS = "
                       "\"A\" AND A.TIPO = \"O\", A.CR, 0)) AS CR_CURSADO_OPT From quorvdb.GRADE_CURRICULAR A, "
                       "quorvdb.CAD_ALUNOS B, quorvdb.NOTAS C Where A.COD_GRADE = B.GRADE AND B.MATRICULA = "
                       "\"%s\" AND C.MATRICULA = B.MATRICULA AND A.COD_DISC = C.COD_DISC GROUP BY B.MATRICULA",
                       n))) {
        totchEqv = query->FieldByName("CH_EQV")->GetAsLargeInt();
        crCursados = query->FieldByName("CR_CURSADO")->GetAsLargeInt() + query->FieldByName("CR_EQV")->GetAsLargeInt();
        chCursada = query->FieldByName("CH_CURSADO")->GetAsLargeInt();
        reprovacoes = query->FieldByName("REPROVACOES")->GetAsLargeInt();
        optCr = query->FieldByName("CR_CURSADO_OPT")->GetAsLargeInt();
    }

    const bool estagiou =
        AbreSQL(query.get(), Format("SELECT ESTAGIOU FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"%s\";", n)) &&
        query->FieldByName("ESTAGIOU")->GetAsString() == "S";

    int64_t crFaltante = 0;
    if (AbreSQL(query.get(),
                Format("SELECT CRT FROM quorvdb.INF_GRADE WHERE COD_GRADE=matricula.getGrade(\"%s\");", n)))
        crFaltante = CreditosFaltantes(query->FieldByName("CRT")->GetAsLargeInt(), crCursados, estagiou, optCr);

    int64_t crCursando = 0, chCursando = 0;
    if (AbreSQL(query.get(),
                Format("SELECT IF(SUM(C.CR) IS NULL, 0, SUM(C.CR)) AS CRC, IF(SUM(C.CH) IS NULL, 0, SUM(C.CH)) AS "
                       "CHC FROM quorvdb.NOTAS A, quorvdb.CAD_ALUNOS B, quorvdb.GRADE_CURRICULAR C WHERE A.STATUS = "
                       "\"C\" AND B.GRADE = C.COD_GRADE  AND C.COD_DISC = A.COD_DISC AND B.MATRICULA = A.MATRICULA "
                       "AND A.MATRICULA = \"%s\"",
                       n))) {
        crCursando = query->FieldByName("CRC")->GetAsLargeInt();
        chCursando = query->FieldByName("CHC")->GetAsLargeInt();
    }

    // A row another station holds locked is waited for a few seconds only:
    // then the figures are not stored, and the user is told. A connection
    // lost once the statement was sent may have lost only its answer.
    const auto grava = [&](const std::string& Sql) {
        bool enviada = false;
        try {
            return TransacaoComEsperaCurta(Conexao, TOperacao::Figuras, [&] {
                enviada = true;
                ExecutaSQL(query.get(), Sql);
            });
        } catch (const EDsDatabaseError& e) {
            if (!enviada || !ConexaoPerdida(e)) throw;
            throw EFigurasIncertas(e, e.ErrorCode);
        } catch (const EDsSQLThrowable& e) {
            if (!enviada || !ConexaoPerdida(e)) throw;
            throw EFigurasIncertas(e, e.GetErrorCode());
        }
    };
    if (AbreSQL(query.get(), Format("SELECT * FROM quorvdb.CRA WHERE MATRICULA = \"%s\"", n)))
        return grava(Format("UPDATE quorvdb.CRA SET CRA = %s,                TOTCH_EQV = %d,                "
                            "CR_CURSADOS = %d,                CH_CURSADA = %d,                MEDIA = %s,         "
                            "       REPROVACOES = %d,                OPT_CR = %d,                CR_CURSANDO = %d, "
                            "               CH_CURSANDO = %d,                CR_FALTANTE = %d WHERE MATRICULA = "
                            "\"%s\"",
                            cra, totchEqv, crCursados, chCursada, media, reprovacoes, optCr, crCursando, chCursando,
                            crFaltante, n));
    return grava(Format("INSERT INTO quorvdb.CRA (MATRICULA, CRA, TOTCH_EQV, CR_CURSADOS, CH_CURSADA, MEDIA, "
                        "REPROVACOES, OPT_CR, CR_CURSANDO,  CH_CURSANDO, CR_FALTANTE) VALUES (\"%s\", %s, %d, %d, "
                        "%d, %s, %d, %d, %d, %d, %d);",
                        n, cra, totchEqv, crCursados, chCursada, media, reprovacoes, optCr, crCursando, chCursando,
                        crFaltante));
}
