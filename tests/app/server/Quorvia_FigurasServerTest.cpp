// The transcript's header and the student's figures at their edges, walked
// from the main window's menu as staff walk them and checked in the
// database: a status the status table does not know, figures owed from an
// earlier run, and the C.R.A. of grades 0 and 10, of subjects without
// credits, of locked subjects and of very many attempts, against a
// computation by hand.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Quorvia_Configura.h"
#include "app/server/AppServerConsulta.h"
#include "app/server/AppServerSupport.h"
#include "rtl/Classes.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

using namespace guitest;

namespace {

// A stored real with the 14 decimals a 15-digit text keeps, trailing zeros
// cut; "NULL" for none.
std::string FiguraReal(const std::string& Coluna) {
    return "IFNULL(TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM CAST(" + Coluna +
           " AS DECIMAL(20,14)))), 'NULL')";
}

// The stored figures of a student, in the table's column order.
std::string FigurasDoAluno(const std::string& Matricula) {
    return ValorSQL("SELECT CONCAT_WS(' ', " + FiguraReal("CRA") + ", " + FiguraReal("MEDIA") +
                    ", REPROVACOES, CH_CURSADA, CR_CURSADOS, TOTCH_EQV, OPT_CR, CR_CURSANDO, CH_CURSANDO, "
                    "CR_FALTANTE) FROM quorvdb.CRA WHERE MATRICULA = '" +
                    Matricula + "'");
}

class FigurasTest : public AppMenuDemoTest {
protected:
    // "Calcular CRA..." for one typed number, as staff run it.
    void CalculaPelaJanela(const std::string& Numero) {
        NaJanela = [&Numero](TCustomForm* form) {
            ASSERT_EQ(form, frmCalculaCRA);
            Click(frmCalculaCRA->Individual);
            TypeText(frmCalculaCRA->Edit1, Numero);
            Click(frmCalculaCRA->BitBtn1);
            frmCalculaCRA->Close();
        };
        Escolhe(Jan_Inicial->CalculoDoCRA);
        NaJanela = nullptr;
    }
};

// A student whose status code the status table does not know (or who has
// none: another station changed it while his registration record was on
// screen) has his transcript opened from the record with the whole header,
// the code itself as the status's meaning, where the header came out empty;
// his figures are computed as any student's. A known code keeps its meaning.
TEST_F(FigurasTest, AStatusTheStatusTableDoesNotKnowShowsItsCodeInAWholeHeader) {
    struct Caso {
        const char* Status;   // SQL text of CAD_ALUNOS.STATUS
        bool ComFiguras;      // a row of figures stored before the opening
        const char* Mostrado;
    };
    const Caso casos[] = {
        {"'Z'", false, "Z"},
        {"'Z'", true, "Z"},
        {"NULL", false, ""},
        {"'A'", false, "Cursando"},
        {"'C'", true, "Trancou Matrícula"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.Status) + (caso.ComFiguras ? " with figures" : ""));
        ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET STATUS = 'A' WHERE MATRICULA = '23C003'");
        Escolhe(Jan_Inicial->DadosPessoais1, "23C003");
        ExecutaSQLTeste(std::string("UPDATE quorvdb.CAD_ALUNOS SET STATUS = ") + caso.Status +
                        " WHERE MATRICULA = '23C003'");
        ExecutaSQLTeste("DELETE FROM quorvdb.CRA");
        if (caso.ComFiguras)
            ExecutaSQLTeste("INSERT INTO quorvdb.CRA (MATRICULA, CRA, MEDIA, REPROVACOES, CH_CURSADA, CR_CURSADOS) "
                            "VALUES ('23C003', 6.875, 6.875, 0, 240, 16)");
        Dialogos.Responder.Messages.clear();
        Escolhe(Jan_Inicial->VerHistorico);
        EXPECT_EQ(Mensagens(), std::vector<std::string>{});
        ASSERT_TRUE(frmHistorico->GetVisible());
        EXPECT_EQ(frmHistorico->Matricula->GetText(), "23C003");
        EXPECT_EQ(frmHistorico->DBEdit2->GetText(), "CARLA MENDES DA SILVA");
        EXPECT_EQ(frmHistorico->DBEdit5->GetText(), "6,875");
        EXPECT_EQ(frmHistorico->DBEdit8->GetText(), "240");
        EXPECT_EQ(frmHistorico->DBEdit10->GetText(), caso.Mostrado);
        EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.CRA WHERE MATRICULA = '23C003'"), "1");
        // Still the student's transcript when the commands read it again.
        EXPECT_FALSE(frmHistorico->ReabreSePerdido());
        frmHistorico->Close();
        frmCadastro->Close();
    }
}

// Figures owed when the program ended (a grade stored, the server gone
// before they were computed) are kept in the settings file: the next run
// computes them when the student's transcript opens, and shows them, where
// the figures from before the change stayed stored and shown for good.
TEST_F(FigurasTest, FiguresOwedByAnEarlierRunAreComputedWhenTheTranscriptOpens) {
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    frmHistorico->Close();
    const std::string certas = FigurasDoAluno("23C003");
    ASSERT_EQ(certas.rfind("6.875 6.875 ", 0), 0u) << certas;
    // As the earlier run left it: a grade stored, its figures not.
    ExecutaSQLTeste("UPDATE quorvdb.CRA SET CRA = 1, MEDIA = 1 WHERE MATRICULA = '23C003'");
    Pasta.EscreveIni("[Servidor]\nNome=" + ServidorTeste() + "\nLoginPrompt=0\n[FigurasPendentes]\n23C003=S\n");

    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    EXPECT_EQ(FigurasDoAluno("23C003"), certas);
    EXPECT_EQ(frmHistorico->DBEdit5->GetText(), "6,875");
    EXPECT_EQ(PendentesNoIni(), "");
}

// Figures that cannot follow a stored change are written down in the
// settings file as owed, beside the server's own settings, and crossed out
// once they are computed.
TEST_F(FigurasTest, FiguresThatCannotFollowAChangeAreKeptAsOwedUntilComputed) {
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    ExecutaSQLTeste("UPDATE quorvdb.NOTAS SET NOTA = 1e308 WHERE MATRICULA = '23C003' AND COD_DISC = 'FIS101'");
    ASSERT_TRUE(Bases->Query2->Locate("COD_DISC", Variant("MAT101"), {}));
    NaJanela = [](TCustomForm* form) {
        ASSERT_EQ(form, frmEditaHistorico);
        Click(frmEditaHistorico->DBNavigator1->GetButton(nbEdit));
        Bases->Notas->FieldByName("NOTA")->SetAsFloat(10);
        Click(frmEditaHistorico->DBNavigator1->GetButton(nbPost));
        frmEditaHistorico->Close();
    };
    Click(frmHistorico->BitBtn1);
    NaJanela = nullptr;
    ASSERT_EQ(Mensagens().size(), 1u);
    EXPECT_EQ(PendentesNoIni(), "23C003");
    TIniFile arquivo(Pasta.Ini().string());
    EXPECT_EQ(arquivo.ReadString("Servidor", "Nome", ""), ServidorTeste());
    frmHistorico->Close();

    // FIS101 6 on 4 credits, MAT101 10, DCC101 8, MAT102 6.5: 30.5 * 4 / 16.
    ExecutaSQLTeste("UPDATE quorvdb.NOTAS SET NOTA = 6 WHERE MATRICULA = '23C003' AND COD_DISC = 'FIS101'");
    Dialogos.Responder.Messages.clear();
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    EXPECT_EQ(frmHistorico->DBEdit5->GetText(), "7,625");
    EXPECT_EQ(PendentesNoIni(), "");
}

// A change's figures are owed in the settings file from before the change
// is stored until they are computed: a program ended at any point in
// between leaves them owed, for the next run to compute. A registration
// number an INI key cannot hold as it is ("=", "[", "]", ";", blanks at its
// ends, a line break, a character outside ASCII) is kept there too, under a
// key the next run finds it by; a number of letters and digits keeps its
// own, as the files of earlier runs hold it.
TEST_F(FigurasTest, AChangesFiguresAreOwedInTheSettingsFileFromBeforeItIsStoredUntilComputed) {
    const auto edita = [this] { GravaNota("9", [] {}, [] { return std::string(); }); };
    const auto remove = [this] {
        Dialogos.Responder.MessageAnswers = {mrYes};
        Click(frmHistorico->BitBtn2);
    };
    const auto adiciona = [this] {
        NaJanela = ConfirmaTurmaAtual;
        Click(frmHistorico->BitBtn3);
    };
    const auto tranca = [this] {
        NaJanela = [](TCustomForm* form) {
            ASSERT_EQ(form, frmTrancaDisciplinas);
            frmTrancaDisciplinas->Disciplinas->FindCaption(0, "DCC201", false, true, false)->SetChecked(true);
            Click(frmTrancaDisciplinas->Disciplinas, 300, 170);
            Click(frmTrancaDisciplinas->Trancar);
        };
        Escolhe(Jan_Inicial->TrancarDisc);
    };
    const auto cadastro = [this] {
        auto* endereco = dynamic_cast<TDBEdit*>(frmCadastro->ControleDoCampo("ENDERECO"));
        ASSERT_NE(endereco, nullptr);
        endereco->SelectAll();
        TypeText(endereco, "rua nova");
        Click(frmCadastro->DBNavigator1->GetButton(nbPost));
    };
    struct Caso {
        const char* Nome;
        std::string Numero;
        const char* Codigo;            // the transcript row the change starts on; none for the record
        const char* Tabela;            // the table the change stores a row of
        std::function<void()> Comando;
        const char* Cra;               // the header's C.R.A. after the change; "" as before it
    };
    const Caso casos[] = {
        {"grade edit", "23C003", "MAT101", "NOTAS", edita, "7,375"},
        {"grade edit, signs of an INI file", "9=[;]9", "MAT101", "NOTAS", edita, "9"},
        {"grade edit, blanks at the ends and a letter outside ASCII", " 9\xC3\x87" "9 ", "MAT101", "NOTAS", edita,
         "9"},
        {"grade edit, a line break", "9\n9", "MAT101", "NOTAS", edita, "9"},
        {"removal", "23C003", "MAT101", "NOTAS", remove, "6,833"},
        {"addition", "23C003", "MAT110", "NOTAS", adiciona, ""},
        {"lock", "24C004", "DCC201", "NOTAS", tranca, ""},
        {"registration record", "24C002", nullptr, "CAD_ALUNOS", cadastro, ""},
    };
    const auto abre = [this](const std::string& Numero) {
        // A number the search cannot be typed with is opened as the search
        // opens it.
        if (Numero.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos)
            Escolhe(Jan_Inicial->HistricoEscolar1, Numero);
        else
            Jan_Inicial->AbreHistorico(Numero);
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        const std::string numero = TextoSQL(caso.Numero);
        if (caso.Numero.find_first_of("=\n ") != std::string::npos) {
            ExecutaSQLTeste("INSERT INTO quorvdb.CAD_ALUNOS (MATRICULA, NOME, STATUS, CURSO, GRADE, ESTAGIOU) VALUES "
                            "(\"" + numero + "\", 'TESTE DAS CHAVES', 'A', 'C', 'CC2019', 'N')");
            ExecutaSQLTeste("INSERT INTO quorvdb.NOTAS (MATRICULA, COD_DISC, STATUS, NOTA) VALUES (\"" + numero +
                            "\", 'MAT101', 'A', 6)");
        }
        std::string cra;
        if (caso.Codigo) {
            abre(caso.Numero);
            ASSERT_TRUE(frmHistorico->GetVisible());
            ASSERT_TRUE(Bases->Query2->Locate("COD_DISC", Variant(caso.Codigo), {}));
            cra = *caso.Cra ? caso.Cra : frmHistorico->DBEdit5->GetText();
        } else {
            Escolhe(Jan_Inicial->DadosPessoais1, caso.Numero);
        }
        // What the file holds when the change is stored.
        std::vector<std::string> lidos;
        std::optional<TSondaDeGravacao> sonda(std::in_place, caso.Tabela, [&] { lidos.push_back(PendentesNoIni()); });
        caso.Comando();
        sonda.reset();
        NaJanela = nullptr;
        ASSERT_FALSE(lidos.empty());
        const std::string chave = lidos.front();
        EXPECT_NE(chave, "");
        EXPECT_EQ(chave.find(' '), std::string::npos) << chave;
        for (const std::string& lido : lidos) EXPECT_EQ(lido, chave);
        if (caso.Numero.find_first_of("=\n ") == std::string::npos) {
            EXPECT_EQ(chave, caso.Numero);
        }
        // Computed, they are owed no more.
        EXPECT_EQ(PendentesNoIni(), "");
        if (frmCadastro->GetVisible()) frmCadastro->Close();
        if (!caso.Codigo) {
            CarregaBaseDemo();
            continue;
        }
        ASSERT_TRUE(frmHistorico->GetVisible());
        EXPECT_EQ(frmHistorico->DBEdit5->GetText(), cra);
        frmHistorico->Close();

        // The next run, as a program ended between the change and its
        // figures left the file, computes them when the transcript opens.
        ExecutaSQLTeste("UPDATE quorvdb.CRA SET CRA = 1, MEDIA = 1 WHERE MATRICULA = \"" + numero + "\"");
        Pasta.EscreveIni("[Servidor]\nNome=" + ServidorTeste() + "\nLoginPrompt=0\n[FigurasPendentes]\n" + chave +
                         "=S\n");
        Dialogos.Responder.Messages.clear();
        abre(caso.Numero);
        EXPECT_EQ(Mensagens(), std::vector<std::string>{});
        ASSERT_TRUE(frmHistorico->GetVisible());
        EXPECT_EQ(frmHistorico->DBEdit5->GetText(), cra);
        EXPECT_EQ(PendentesNoIni(), "");
        frmHistorico->Close();
        Pasta.EscreveIni("[Servidor]\nNome=" + ServidorTeste() + "\nLoginPrompt=0\n");
        CarregaBaseDemo();
    }
}

// The figures at their edges, computed with "Calcular CRA..." and shown in
// the transcript's header, against the computation by hand (curriculum
// CC2019: 80 credits in all, 4 credits and 60 hours a subject, the
// internship EST900 300 hours and no credits).
TEST_F(FigurasTest, FiguresAtTheirEdgesAreThoseComputedByHand) {
    ExecutaSQLTeste("INSERT INTO quorvdb.CAD_ALUNOS (MATRICULA, NOME, STATUS, CURSO, GRADE, ESTAGIOU) VALUES "
                    "('99C001', 'TESTE DAS BORDAS', 'A', 'C', 'CC2019', 'N')");
    struct Caso {
        const char* Nome;
        std::string Notas;    // VALUES of NOTAS (COD_DISC, STATUS, NOTA, NOTA2)
        const char* Figuras;  // CRA MEDIA REPROVACOES CH_CURSADA CR_CURSADOS TOTCH_EQV OPT_CR CR_CURSANDO
                              // CH_CURSANDO CR_FALTANTE
        const char* Cra;      // the header's C.R.A. and average
        const char* Media;
    };
    // 551 attempts of one subject graded 0, 1, ..., 10 in turn, passed from
    // 5 on: the grades add up to 50 * 55 + 0 = 2750; 251 of them fail.
    std::string muitas;
    for (int i = 0; i < 551; ++i)
        muitas += Format("%s('MAT101', '%s', %d, NULL)", muitas.empty() ? "" : ", ", i % 11 >= 5 ? "A" : "R", i % 11);
    const Caso casos[] = {
        {"no rows", "", "0 0 0 0 0 0 0 0 0 80", "0", "0"},
        {"one subject, 10", "('MAT101', 'A', 10, NULL)", "10 10 0 60 4 0 0 0 0 76", "10", "10"},
        {"one subject, 0", "('MAT101', 'R', 0, NULL)", "0 0 1 0 0 0 0 0 0 80", "0", "0"},
        {"0 then 10 as the second grade", "('MAT101', 'R', 0, NULL), ('DCC101', 'A', 0, 10)",
         "5 5 1 60 4 0 0 0 0 76", "5", "5"},
        // No credits: no weighted average, shown empty; the plain one stands.
        {"no credits", "('EST900', 'A', 9, NULL)", "NULL 9 0 300 0 0 0 0 0 80", "", "9"},
        // Locked subjects count in no figure; the one being taken only in
        // the credits and hours being taken.
        {"locked", "('MAT101', 'T', NULL, NULL), ('DCC101', 'T', 7, NULL), ('FIS101', 'A', 6, NULL), "
                   "('MAT102', 'C', NULL, NULL)",
         "6 6 0 60 4 0 0 4 60 76", "6", "6"},
        // 2750 / 551 = 4.990925589836660...; 300 passed: 1200 credits, 18000 hours.
        {"551 attempts", muitas, "4.99092558983666 4.99092558983666 251 18000 1200 0 0 0 0 0", "4,991", "4,991"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        ExecutaSQLTeste("DELETE FROM quorvdb.NOTAS WHERE MATRICULA = '99C001'");
        ExecutaSQLTeste("DELETE FROM quorvdb.CRA WHERE MATRICULA = '99C001'");
        std::string valores;
        if (!caso.Notas.empty()) {
            // Each row of the case tied to the student.
            std::string linhas = caso.Notas;
            for (std::size_t at = 0; (at = linhas.find("('", at)) != std::string::npos; at += 12)
                linhas.insert(at + 1, "'99C001', ");
            ExecutaSQLTeste("INSERT INTO quorvdb.NOTAS (MATRICULA, COD_DISC, STATUS, NOTA, NOTA2) VALUES " + linhas);
        }
        CalculaPelaJanela("99C001");
        EXPECT_EQ(FigurasDoAluno("99C001"), caso.Figuras);
        Dialogos.Responder.Messages.clear();
        Escolhe(Jan_Inicial->HistricoEscolar1, "99C001");
        EXPECT_EQ(Mensagens(), std::vector<std::string>{});
        ASSERT_TRUE(frmHistorico->GetVisible());
        EXPECT_EQ(frmHistorico->DBEdit5->GetText(), caso.Cra);
        EXPECT_EQ(frmHistorico->DBEdit6->GetText(), caso.Media);
        frmHistorico->Close();
    }
}

}  // namespace
