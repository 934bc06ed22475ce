#include <gtest/gtest.h>

#include "app/DB_uteis.h"
#include "app/server/AppServerSupport.h"

using namespace guitest;

namespace {

class LocalizaAlunoTest : public AppServerTest {
protected:
    TResponderScope Dialogos;

    // "Dados Pessoais...": the search is answered by typing the number and
    // the name and pressing "Localiza"; Depois then works the open window.
    void Pesquisa(const std::string& Matricula, const std::string& Nome,
                  std::function<void(TfrmLocalizaAluno*)> Depois = {}) {
        Dialogos.Responder.OnModal = [&](TCustomForm* form) {
            auto* busca = dynamic_cast<TfrmLocalizaAluno*>(form);
            ASSERT_NE(busca, nullptr);
            EXPECT_FALSE(busca->BitBtn1->GetEnabled());
            TypeText(busca->matricula, Matricula);
            TypeText(busca->Nome, Nome);
            ASSERT_TRUE(busca->BitBtn1->GetEnabled());
            Click(busca->BitBtn1);
            if (Depois) Depois(busca);
        };
        Jan_Inicial->DadosPessoais1->Click();
    }
    // The numbers beginning with Prefixo that the search of Matricula and
    // Nome listed (or opened at once), in the list's order; when none, the
    // search said that nothing was found.
    std::vector<std::string> Achados(const std::string& Matricula, const std::string& Nome,
                                     const std::string& Prefixo) {
        Dialogos.Responder.Messages.clear();
        std::vector<std::string> achados;
        Pesquisa(Matricula, Nome, [&](TfrmLocalizaAluno* busca) {
            TDsQuery* lista = Bases->QueryLocaliza;
            for (lista->First(); lista->GetActive() && !lista->GetEof(); lista->Next())
                if (lista->FieldByName("MATRICULA")->GetAsString().rfind(Prefixo, 0) == 0)
                    achados.push_back(lista->FieldByName("MATRICULA")->GetAsString());
            if (busca->GetModalResult() == mrNone) busca->Close();
        });
        if (achados.empty()) {
            EXPECT_EQ(Dialogos.Responder.Messages.size(), 1u);
            if (!Dialogos.Responder.Messages.empty()) {
                EXPECT_EQ(Dialogos.Responder.Messages[0].Text, "Não foram encontrados registros!");
            }
        }
        if (frmCadastro->GetVisible()) frmCadastro->Close();
        return achados;
    }
};

// The visible controls of the window that its bottom edge cuts through.
std::vector<std::string> Cortados(TfrmLocalizaAluno* Busca) {
    std::vector<std::string> nomes;
    for (int i = 0; i < Busca->GetControlCount(); ++i) {
        TControl* c = Busca->GetControl(i);
        if (c->GetVisible() && c->GetTop() + c->GetHeight() > Busca->GetClientHeight()) nomes.push_back(c->GetName());
    }
    return nomes;
}

// At its compact height the window shows nothing of the list; the list
// shows whole when a search finds several students.
TEST_F(LocalizaAlunoTest, TheCompactWindowShowsNoPartOfTheList) {
    std::vector<std::string> compacta, lista;
    Pesquisa("23", "", [&](TfrmLocalizaAluno* busca) {
        lista = Cortados(busca);
        EXPECT_TRUE(busca->DsDBGrid1->GetVisible());
        EXPECT_TRUE(busca->Label3->GetVisible());
        busca->Close();
    });
    Dialogos.Responder.OnModal = [&](TCustomForm* form) {
        auto* busca = dynamic_cast<TfrmLocalizaAluno*>(form);
        ASSERT_NE(busca, nullptr);
        Application->ProcessMessages();
        EXPECT_EQ(busca->GetHeight(), AlturaLocalizaCompacta);
        compacta = Cortados(busca);
        // Nothing of the last search's list, its count included.
        EXPECT_FALSE(busca->DsDBGrid1->GetVisible());
        EXPECT_FALSE(busca->Label3->GetVisible());
        SaveGrab(busca, "app-localiza-aluno-compacta");
        busca->Close();
    };
    Jan_Inicial->DadosPessoais1->Click();
    EXPECT_EQ(compacta, std::vector<std::string>{});
    EXPECT_EQ(lista, std::vector<std::string>{});
}

TEST_F(LocalizaAlunoTest, AUniqueMatchOpensTheRegistrationRecordAtOnce) {
    Pesquisa("24M0", "SANTOS");
    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
    EXPECT_EQ(frmLocalizaAluno->matricula->GetText(), "24M001");
    EXPECT_EQ(frmLocalizaAluno->GetHeight(), AlturaLocalizaCompacta);
    ASSERT_TRUE(frmCadastro->GetVisible());
    EXPECT_EQ(Bases->Aluno->FieldByName("NOME")->GetAsString(), "JOÃO PEDRO SANTOS");
    frmCadastro->Close();
}

TEST_F(LocalizaAlunoTest, SeveralMatchesListedByNameUntilTheUserPicksOne) {
    // The first two digits of the number find every student of that year.
    Pesquisa("23", "", [](TfrmLocalizaAluno* busca) {
        EXPECT_EQ(busca->GetHeight(), AlturaLocalizaLista);
        EXPECT_EQ(busca->Label3->GetCaption(), "Foram encontados 5 registros, selecione um:");
        EXPECT_TRUE(busca->Status->GetVisible());
        EXPECT_TRUE(busca->BitBtn2->GetDefault());
        EXPECT_EQ(Bases->QueryLocaliza->FieldByName("NOME")->GetAsString(), "ANA BEATRIZ SOUZA");
        SaveGrab(busca, "app-localiza-aluno-lista");
        Click(busca->DBNavigator1->GetButton(nbNext));
        EXPECT_EQ(busca->Status->GetPanels()->GetItem(0)->GetText(), "Situação da Matrícula: Cursando");
        Click(busca->BitBtn2);
    });
    EXPECT_EQ(frmLocalizaAluno->matricula->GetText(), "23C002");
    ASSERT_TRUE(frmCadastro->GetVisible());
    EXPECT_EQ(Bases->Aluno->FieldByName("MATRICULA")->GetAsString(), "23C002");
    frmCadastro->Close();
}

TEST_F(LocalizaAlunoTest, ClosingTheListWithTheCloseBoxKeepsTheRowButOpensNothing) {
    // A part of a name matches anywhere in it.
    Pesquisa("", "AR", [](TfrmLocalizaAluno* busca) {
        // CARLA, ARAÚJO, MARTINS, CARVALHO, LARISSA, MARCOS.
        EXPECT_EQ(Bases->QueryLocaliza->GetRecordCount(), 6);
        busca->Close();
    });
    EXPECT_EQ(frmLocalizaAluno->matricula->GetText(), "23C003");
    EXPECT_FALSE(frmCadastro->GetVisible());
    EXPECT_EQ(Jan_Inicial->GetWidth(), Screen->GetWidth());
}

TEST_F(LocalizaAlunoTest, NoMatchSaysSoAndTheWindowStays) {
    Pesquisa("99", "", [this](TfrmLocalizaAluno* busca) {
        ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
        EXPECT_EQ(Dialogos.Responder.Messages[0].Text, "Não foram encontrados registros!");
        EXPECT_EQ(Dialogos.Responder.Messages[0].DlgType, TMsgDlgType::mtError);
        EXPECT_EQ(busca->GetModalResult(), mrNone);
        busca->Close();
    });
    EXPECT_FALSE(frmCadastro->GetVisible());
}

TEST_F(LocalizaAlunoTest, QuotesAndBackslashesInANameAreSearchedLiterally) {
    ExecutaSQL(Bases->Query, "INSERT INTO quorvdb.CAD_ALUNOS (MATRICULA, NOME, STATUS) VALUES "
                             "(\"25X001\", \"ZÉ D'ÁVILA \\\\ \\\"SOUZA\\\"\", \"A\")");
    Pesquisa("", "D'ÁVILA \\ \"SOUZA\"");
    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
    EXPECT_EQ(frmLocalizaAluno->matricula->GetText(), "25X001");
    if (frmCadastro->GetVisible()) frmCadastro->Close();

    // A value that would close the literal finds nothing instead of everything.
    Pesquisa("\" OR \"\"=\"", "", [](TfrmLocalizaAluno* busca) { busca->Close(); });
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
    EXPECT_EQ(Dialogos.Responder.Messages[0].Text, "Não foram encontrados registros!");
    ExecutaSQL(Bases->Query, "DELETE FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"25X001\"");
}

// Blanks typed or pasted around the number or the name are no part of
// what is searched for.
TEST_F(LocalizaAlunoTest, BlanksAroundTheNumberOrTheNameAreNotSearchedFor) {
    const struct {
        const char* Matricula;
        const char* Nome;
    } casos[] = {{" 24M001", ""}, {"24M001 ", ""}, {"  24M0  ", "SANTOS "}, {"", "  JOÃO PEDRO  "}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string("[") + caso.Matricula + "][" + caso.Nome + "]");
        Dialogos.Responder.Messages.clear();
        Pesquisa(caso.Matricula, caso.Nome, [](TfrmLocalizaAluno* busca) {
            if (busca->GetModalResult() == mrNone) busca->Close();
        });
        EXPECT_TRUE(Dialogos.Responder.Messages.empty());
        ASSERT_TRUE(frmCadastro->GetVisible());
        EXPECT_EQ(Bases->Aluno->FieldByName("MATRICULA")->GetAsString(), "24M001");
        frmCadastro->Close();
    }
}

// Characters beyond the 16-bit range (emoji) in the name searched for find
// only the names that hold those very characters, in either case of the
// letters around them: the column's collation takes every such character
// for any other, so that one emoji found the names of every other.
TEST_F(LocalizaAlunoTest, CharactersBeyondSixteenBitsFindOnlyNamesHoldingThem) {
    ExecutaSQL(Bases->Query, "INSERT INTO quorvdb.CAD_ALUNOS (MATRICULA, NOME, STATUS) VALUES "
                             "(\"25X001\", \"ANA 😀 SOUZA\", \"A\"), (\"25X002\", \"ANA 🎓 SOUZA\", \"A\"), "
                             "(\"25X003\", \"Ana 😀 Lima\", \"A\"), (\"25X004\", \"ANA SOUZA\", \"A\")");
    const struct {
        const char* Nome;
        std::vector<std::string> Achados;
    } casos[] = {{"😀", {"25X003", "25X001"}},
                 {"ANA 🎓", {"25X002"}},
                 {"😀 SOUZA", {"25X001"}},
                 {"ANA 😀 L", {"25X003"}},
                 {"🎓😀", {}}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        EXPECT_EQ(Achados("", caso.Nome, "25X"), caso.Achados);
    }
    ExecutaSQL(Bases->Query, "DELETE FROM quorvdb.CAD_ALUNOS WHERE MATRICULA LIKE \"25X%\"");
}

// A "%" or "_" in the number or the name searched for is that character,
// not a wildcard: "50%" found every name holding "50", and a search whose
// wildcard matched one other student alone opened that student's record.
TEST_F(LocalizaAlunoTest, PercentAndUnderscoreAreSearchedLiterally) {
    ExecutaSQL(Bases->Query, "INSERT INTO quorvdb.CAD_ALUNOS (MATRICULA, NOME, STATUS) VALUES "
                             "(\"25X001\", \"ANA 50% SOUZA\", \"A\"), (\"25X002\", \"ANA 500 SOUZA\", \"A\"), "
                             "(\"25X003\", \"JOÃO_LIMA\", \"A\"), (\"25X004\", \"JOÃOALIMA\", \"A\"), "
                             "(\"25X005\", \"BIA 😀_ REIS\", \"A\"), (\"25X006\", \"BIA 😀X REIS\", \"A\"), "
                             "(\"25_%07\", \"CAIO\", \"A\")");
    const struct {
        const char* Matricula;
        const char* Nome;
        std::vector<std::string> Achados;
    } casos[] = {{"", "50%", {"25X001"}},         {"", "O_L", {"25X003"}},   {"", "_", {"25X005", "25X003"}},
                 {"", "%", {"25X001"}},           {"", "😀_", {"25X005"}},   {"25X00_", "", {}},
                 {"25_", "", {"25_%07"}},         {"25_%", "CAIO", {"25_%07"}}, {"2_X", "", {}}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string("[") + caso.Matricula + "][" + caso.Nome + "]");
        EXPECT_EQ(Achados(caso.Matricula, caso.Nome, "25"), caso.Achados);
    }
    ExecutaSQL(Bases->Query, "DELETE FROM quorvdb.CAD_ALUNOS WHERE MATRICULA LIKE \"25X%\" OR MATRICULA = \"25_%07\"");
}

}  // namespace
