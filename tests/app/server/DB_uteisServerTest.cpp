#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/DB_uteis.h"
#include "app/Funcoes_Uteis.h"
#include "app/server/AppServerSupport.h"

namespace {

using QueryRoutinesTest = AppServerTest;

// A command after the server ended the session (a restart, a timeout, a
// kill) runs on a new connection the first time, once; the open datasets
// are read again on it.
TEST_F(QueryRoutinesTest, AfterTheServerEndedTheSessionTheNextCommandRunsOnANewConnectionOnce) {
    TDsQuery* q = Bases->Query;
    TDsQuery* aberta = Bases->Query3;
    ASSERT_TRUE(AbreSQL(aberta, "SELECT NOME FROM quorvdb.CAD_ALUNOS WHERE MATRICULA LIKE \"23C%\" ORDER BY NOME"));
    aberta->MoveBy(2);
    const std::string contagem =
        "SELECT COUNT(*) AS N FROM quorvdb.TBL_NACIONALIDADE WHERE NACIONALIDADE = \"Perdida\"";
    for (const bool insere : {true, false}) {
        SCOPED_TRACE(insere ? "a change" : "a query");
        ASSERT_TRUE(AbreSQL(q, "SELECT CONNECTION_ID() AS ID"));
        const std::string antes = q->FieldByName("ID")->GetAsString();
        // The server ends the session, as a restart or a timeout would.
        ExecutaNoServidor("-e \"KILL " + antes + "\"");
        if (insere)
            ExecutaSQL(q, "INSERT INTO quorvdb.TBL_NACIONALIDADE (NACIONALIDADE) VALUES (\"Perdida\")");
        else
            ASSERT_TRUE(AbreSQL(q, contagem));
        ASSERT_TRUE(AbreSQL(q, contagem));
        EXPECT_EQ(q->FieldByName("N")->GetAsString(), "1");   // the insert was sent once
        ASSERT_TRUE(AbreSQL(q, "SELECT CONNECTION_ID() AS ID"));
        EXPECT_NE(q->FieldByName("ID")->GetAsString(), antes);
        EXPECT_TRUE(aberta->GetActive());
        EXPECT_EQ(aberta->GetRecNo(), 3);
    }
    // A lost connection's error is told apart; other errors leave the
    // connection alone.
    EXPECT_TRUE(DescartaConexaoPerdida(nullptr, EDsSQLException(2013, "Lost connection to server during query")));
    EXPECT_FALSE(DescartaConexaoPerdida(nullptr, EDsSQLException(1146, "Table doesn't exist")));
    EXPECT_THROW(AbreSQL(q, "SELECT * FROM quorvdb.NAO_EXISTE"), std::exception);
    EXPECT_TRUE(Bases->BD->GetConnected());
    ExecutaSQL(q, "DELETE FROM quorvdb.TBL_NACIONALIDADE WHERE NACIONALIDADE = \"Perdida\"");
}

TEST_F(QueryRoutinesTest, GaranteConexaoReplacesOnlyAConnectionTheServerEnded) {
    TDsQuery* q = Bases->Query;
    ASSERT_TRUE(AbreSQL(q, "SELECT CONNECTION_ID() AS ID"));
    const std::string antes = q->FieldByName("ID")->GetAsString();
    EXPECT_FALSE(GaranteConexao(Bases->BD));   // alive: kept, and the dataset stays open
    EXPECT_TRUE(q->GetActive());
    EXPECT_EQ(q->FieldByName("ID")->GetAsString(), antes);
    ExecutaNoServidor("-e \"KILL " + antes + "\"");
    EXPECT_TRUE(GaranteConexao(Bases->BD));
    // The dataset was read again on the new connection.
    EXPECT_TRUE(q->GetActive());
    EXPECT_NE(q->FieldByName("ID")->GetAsString(), antes);
    Bases->BD->Disconnect();
    EXPECT_TRUE(GaranteConexao(Bases->BD));   // closed: connected again
    EXPECT_TRUE(Bases->BD->GetConnected());
}

TEST_F(QueryRoutinesTest, AbreSQLTellsWhetherThereAreRows) {
    TDsQuery* q = Bases->Query;
    EXPECT_TRUE(AbreSQL(q, "SELECT NOME FROM quorvdb.CAD_ALUNOS WHERE MATRICULA LIKE \"23C%\" ORDER BY NOME"));
    EXPECT_EQ(q->GetRecordCount(), 5);
    EXPECT_EQ(q->FieldByName("NOME")->GetAsString(), "ANA BEATRIZ SOUZA");
    EXPECT_EQ(q->GetSQL()->GetCount(), 1);

    EXPECT_FALSE(AbreSQL(q, "SELECT NOME FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"99X999\""));
    EXPECT_TRUE(q->GetActive());
    // An aggregate without rows to aggregate still gives one row of NULLs.
    EXPECT_TRUE(AbreSQL(q, "SELECT SUM(CR) AS T FROM quorvdb.GRADE_CURRICULAR WHERE COD_GRADE = \"NENHUMA\""));
    EXPECT_TRUE(q->FieldByName("T")->IsNull());
}

TEST_F(QueryRoutinesTest, ExecutaSQLRunsChangesOnAnOpenDataset) {
    TDsQuery* q = Bases->Query3;
    AbreSQL(q, "SELECT * FROM quorvdb.TBL_STATUS");
    ExecutaSQL(q, "INSERT INTO quorvdb.TBL_STATUS (CODIGO, SIGNIFICADO) VALUES (\"Z\", \"Em teste\")");
    EXPECT_FALSE(q->GetActive());
    EXPECT_TRUE(AbreSQL(q, "SELECT SIGNIFICADO FROM quorvdb.TBL_STATUS WHERE CODIGO = \"Z\""));
    EXPECT_EQ(q->FieldByName("SIGNIFICADO")->GetAsString(), "Em teste");
    ExecutaSQL(q, "DELETE FROM quorvdb.TBL_STATUS WHERE CODIGO = \"Z\"");
    EXPECT_FALSE(AbreSQL(q, "SELECT SIGNIFICADO FROM quorvdb.TBL_STATUS WHERE CODIGO = \"Z\""));
}

// A text given again, unchanged, still runs again and is read afresh; a
// changed one brings its own columns.
TEST_F(QueryRoutinesTest, TheSameTextAgainRunsAgainAndIsReadAfresh) {
    TDsQuery* q = Bases->Query3;
    const std::string insere = "INSERT INTO T_REPETIDA (N) VALUES (1)";
    const std::string conta = "SELECT COUNT(*) AS N FROM T_REPETIDA";
    ExecutaSQL(q, "CREATE TEMPORARY TABLE T_REPETIDA (N INT)");
    for (int vezes = 1; vezes <= 3; ++vezes) {
        ExecutaSQL(q, insere);
        if (vezes == 2) ExecutaSQL(q, insere);   // twice in a row: both run
        ASSERT_TRUE(AbreSQL(q, conta));
        ASSERT_TRUE(AbreSQL(q, conta));
        EXPECT_EQ(q->FieldByName("N")->GetAsInteger(), vezes + (vezes >= 2 ? 1 : 0)) << vezes;
        ASSERT_EQ(q->GetSQL()->GetCount(), 1);
        EXPECT_EQ(q->GetSQL()->Get(0), conta);
    }
    ASSERT_TRUE(AbreSQL(q, "SELECT N, N + 1 AS M FROM T_REPETIDA LIMIT 1"));
    EXPECT_EQ(q->GetFieldCount(), 2);
    EXPECT_EQ(q->FieldByName("M")->GetAsInteger(), 2);
    ASSERT_TRUE(AbreSQL(q, conta));
    EXPECT_EQ(q->GetFieldCount(), 1);
    EXPECT_EQ(q->FindField("M"), nullptr);
    ExecutaSQL(q, "DROP TEMPORARY TABLE T_REPETIDA");
}

TEST_F(QueryRoutinesTest, ErrorsReachTheCaller) {
    EXPECT_THROW(AbreSQL(Bases->Query, "SELECT * FROM quorvdb.TABELA_QUE_NAO_EXISTE"), Exception);
    EXPECT_THROW(ExecutaSQL(Bases->Query, "UPDATE quorvdb.NOTAS SET"), Exception);
    EXPECT_THROW(AbreSQL(Bases->Query, ""), Exception);
}

// The copies into temporary tables read at READ COMMITTED, where they lock
// no row they read; the session gets its own level back afterwards, after
// an error too, so that the checks of saves still read as they did.
TEST_F(QueryRoutinesTest, CopiesReadWithoutLocksAndTheSessionKeepsItsLevel) {
    TDsQuery* q = Bases->Query;
    const auto nivel = [q] {
        return AbreSQL(q, "SELECT @@SESSION.tx_isolation AS N") ? q->FieldByName("N")->GetAsString() : "";
    };
    for (const char* antes : {"REPEATABLE READ", "SERIALIZABLE", "READ COMMITTED"}) {
        for (const bool falha : {false, true}) {
            SCOPED_TRACE(std::string(antes) + (falha ? ", failing" : ""));
            ExecutaSQL(q, std::string("SET SESSION TRANSACTION ISOLATION LEVEL ") + antes);
            std::string durante;
            const auto copia = [&] {
                CopiaSemTravar(Bases->BD, [&] {
                    durante = nivel();
                    if (falha) ExecutaSQL(q, "CREATE TEMPORARY TABLE T_COPIA SELECT * FROM quorvdb.NAO_EXISTE");
                });
            };
            if (falha)
                EXPECT_THROW(copia(), Exception);
            else
                copia();
            EXPECT_EQ(durante, "READ-COMMITTED");
            std::string esperado = antes;
            std::replace(esperado.begin(), esperado.end(), ' ', '-');
            EXPECT_EQ(nivel(), esperado);
        }
    }
    ExecutaSQL(q, "SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ");
}

// A copy made again on the same session does not ask the server for the
// session's level again while nothing may have changed it; a level set
// through a statement since, a statement of the copy that may set the
// session, or a session made anew has it read again, and the session gets
// that level back.
TEST_F(QueryRoutinesTest, CopiesMadeAgainReadTheSessionsLevelOnlyWhenItMayHaveChanged) {
    TDsQuery* q = Bases->Query;
    const auto nivel = [q] {
        return AbreSQL(q, "SELECT @@SESSION.tx_isolation AS N") ? q->FieldByName("N")->GetAsString() : "";
    };
    // The statements one copy sends: the level asked for or not, the two
    // changes of level, and the copy's own statements.
    const auto copia = [](const char* Durante) {
        const uint64_t antes = Bases->BD->GetDbcConnection()->GetStatementsRun();
        CopiaSemTravar(Bases->BD, [&] {
            ExecutaSQL(Bases->Query2, "DROP TEMPORARY TABLE IF EXISTS T_COPIA");
            if (Durante) ExecutaSQL(Bases->Query2, Durante);
        });
        return Bases->BD->GetDbcConnection()->GetStatementsRun() - antes;
    };
    const struct {
        const char* Antes;    // a statement run before the copy, if any
        const char* Durante;  // one the copy runs besides its own, if any
        uint64_t Enviados;
        const char* Nivel;    // the session's level after the copy
    } casos[] = {
        {"SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ", nullptr, 4, "REPEATABLE-READ"},
        {nullptr, nullptr, 3, "REPEATABLE-READ"},
        {nullptr, "SET @copia = 1", 4, "REPEATABLE-READ"},
        {nullptr, nullptr, 4, "REPEATABLE-READ"},
        {nullptr, nullptr, 3, "REPEATABLE-READ"},
        {"/*!40101 SET SESSION TRANSACTION ISOLATION LEVEL SERIALIZABLE */", nullptr, 4, "SERIALIZABLE"},
        {nullptr, nullptr, 3, "SERIALIZABLE"},
        {"SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED", nullptr, 2, "READ-COMMITTED"},
        {nullptr, nullptr, 1, "READ-COMMITTED"},
        {"SET SESSION TRANSACTION ISOLATION LEVEL SERIALIZABLE", nullptr, 4, "SERIALIZABLE"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.Antes ? caso.Antes : "-") + " / " + (caso.Durante ? caso.Durante : "-"));
        if (caso.Antes) ExecutaSQL(q, caso.Antes);
        EXPECT_EQ(copia(caso.Durante), caso.Enviados);
        EXPECT_EQ(nivel(), caso.Nivel);
    }
    // A session the server ended is made anew at the server's own level.
    ASSERT_TRUE(AbreSQL(q, "SELECT CONNECTION_ID() AS ID"));
    ExecutaNoServidor("-e \"KILL " + q->FieldByName("ID")->GetAsString() + "\"");
    ASSERT_TRUE(AbreSQL(q, "SELECT 1 AS N"));
    EXPECT_EQ(copia(nullptr), 4u);
    EXPECT_EQ(nivel(), "REPEATABLE-READ");
}

TEST_F(QueryRoutinesTest, EscapedTextsCannotLeaveTheirQuotes) {
    const std::string nomes[] = {"D'ÁVILA \"O MOÇO\"", "barra \\ final\\", "\" OR \"1\"=\"1", "linha\nnova"};
    TDsQuery* q = Bases->Query;
    for (const std::string& nome : nomes) {
        ExecutaSQL(q, Format("INSERT INTO quorvdb.CAD_ALUNOS (MATRICULA, NOME, STATUS) VALUES (\"%s\", \"%s\", \"A\")",
                             TextoSQL("99Z001"), TextoSQL(nome)));
        ASSERT_TRUE(AbreSQL(q, Format("SELECT NOME FROM quorvdb.CAD_ALUNOS WHERE NOME = \"%s\"", TextoSQL(nome))))
            << nome;
        EXPECT_EQ(q->GetRecordCount(), 1) << nome;
        EXPECT_EQ(q->FieldByName("NOME")->GetAsString(), nome);
        ExecutaSQL(q, "DELETE FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"99Z001\"");
    }
    // A text with a zero character is refused: every read of it back would
    // stop there.
    EXPECT_THROW(TextoSQL(std::string("ZÉ\0 D'ÁVILA", 12)), Exception);
    // A typed number that is not one never reaches the statement.
    EXPECT_THROW(ExecutaSQL(q, Format("DELETE FROM quorvdb.NOTAS WHERE ITEM = %s", InteiroSQL("1 OR 1=1"))),
                 EConvertError);
    EXPECT_TRUE(AbreSQL(q, "SELECT COUNT(*) AS N FROM quorvdb.NOTAS"));
    EXPECT_EQ(q->FieldByName("N")->GetAsInteger(), 98);
}

TEST_F(QueryRoutinesTest, EscapingConnectsFirstWhenNeeded) {
    Bases->BD->Disconnect();
    EXPECT_EQ(TextoSQL("O\"B"), "O\\\"B");
    EXPECT_TRUE(Bases->BD->GetConnected());
}

}  // namespace
