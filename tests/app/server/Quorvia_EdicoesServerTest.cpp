// Edits made from the main window's menu as staff make them, checked in the
// database: each one lands on the student whose data the window shows, and
// each command says whether it stored its change. Also what the windows do
// when the server ends their connection while they are open.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/Funcoes_Uteis.h"
#include "app/server/AppServerConsulta.h"
#include "app/server/AppServerSupport.h"
#include "gui/Jpeg.h"
#include "win/Messages.h"

using namespace guitest;

namespace {

class EdicoesTest : public AppMenuTest {
protected:
    void TearDown() override {
        NaJanela = nullptr;
        AppMenuTest::TearDown();
        CarregaBaseDemo();
    }

    // Only enabled commands are chosen here.
    void Escolhe(TMenuItem* Item, const std::string& Numero = "") {
        ASSERT_TRUE(Item->GetEnabled()) << Item->GetCaption();
        AppMenuTest::Escolhe(Item, Numero);
    }
    std::vector<std::string> Mensagens() const {
        std::vector<std::string> textos;
        for (const auto& m : Dialogos.Responder.Messages) textos.push_back(m.Text);
        return textos;
    }
    static void VaiPara(const std::string& Codigo) {
        ASSERT_TRUE(Bases->Query2->Locate("COD_DISC", Variant(Codigo), {})) << Codigo;
    }
    // A transcript row as "SEMESTRE|ANO|TURMA|STATUS|NOTA" (the latest attempt).
    static std::string Nota(const std::string& Matricula, const std::string& Codigo) {
        return ValorSQL("SELECT CONCAT_WS('|', SEMESTRE, IFNULL(ANO, ''), IFNULL(TURMA, ''), STATUS, "
                        "IFNULL(NOTA, '')) FROM quorvdb.NOTAS WHERE MATRICULA = '" + Matricula +
                        "' AND COD_DISC = '" + Codigo + "' ORDER BY ITEM DESC LIMIT 1");
    }
    // Registers a transfer-in from the menu, its name given by Nome (typed
    // or pasted into the name edit), and confirms it: what the name edit
    // showed then. The one confirmation asked and the stored name hold
    // Guardado; the new student, 24M004, is removed again.
    std::string RegistraExOficio(const std::function<void(TEdit*)>& Nome, const std::string& Guardado) {
        std::string mostrado;
        NaJanela = [&](TCustomForm* form) {
            ASSERT_EQ(form, frmMatriculaExOficio);
            TfrmMatriculaExOficio* janela = frmMatriculaExOficio;
            Nome(janela->Edit1);
            mostrado = janela->Edit1->GetText();
            janela->DataMatricula->SetText("10/03/2024");
            janela->CursoSel->SetItemIndex(janela->CursoSel->GetItems()->IndexOf("Matemática"));
            janela->CursoSelChange(janela->CursoSel);
            Click(janela->BitBtn1);
        };
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.MessageAnswers = {mrYes};
        Escolhe(Jan_Inicial->MatriculaExOficio);
        NaJanela = nullptr;
        EXPECT_EQ(Mensagens().size(), 1u);
        if (!Mensagens().empty()) {
            EXPECT_NE(Mensagens()[0].find("Nome: \"" + Guardado + "\"\r\n"), std::string::npos) << Mensagens()[0];
        }
        EXPECT_EQ(ValorSQL("SELECT CONCAT('[', NOME, ']') FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24M004'"),
                  "[" + Guardado + "]");
        if (frmCadastro->GetVisible()) frmCadastro->Close();
        ExecutaSQLTeste("DELETE FROM quorvdb.CRA WHERE MATRICULA = '24M004'");
        ExecutaSQLTeste("DELETE FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24M004'");
        return mostrado;
    }
    // Gives the current transcript row the grade Valor through the row
    // editor (its "Editar" button), saved.
    void EditaNota(double Valor) {
        NaJanela = [Valor](TCustomForm* form) {
            ASSERT_EQ(form, frmEditaHistorico);
            Click(frmEditaHistorico->DBNavigator1->GetButton(nbEdit));
            Bases->Notas->FieldByName("NOTA")->SetAsFloat(Valor);
            Click(frmEditaHistorico->DBNavigator1->GetButton(nbPost));
            frmEditaHistorico->Close();
        };
        Click(frmHistorico->BitBtn1);
    }
    // The open transfer-in window filled in: Nome typed, enrolled on
    // 10/03/2024 in "Matemática" (the number proposed for it, 24M004).
    static TfrmMatriculaExOficio* PreencheExOficio(const std::string& Nome) {
        TfrmMatriculaExOficio* janela = frmMatriculaExOficio;
        TypeText(janela->Edit1, Nome);
        janela->DataMatricula->SetText("10/03/2024");
        janela->CursoSel->SetItemIndex(janela->CursoSel->GetItems()->IndexOf("Matemática"));
        janela->CursoSelChange(janela->CursoSel);
        return janela;
    }
    static std::string Figuras(const std::string& Matricula) {
        return ValorSQL("SELECT CONCAT_WS('|', CRA, MEDIA, CR_CURSADOS) FROM quorvdb.CRA WHERE MATRICULA = '" +
                        Matricula + "'");
    }
};

TEST_F(EdicoesTest, ASearchWhileATranscriptIsOpenLeavesTheTranscriptAndItsFiguresOnItsStudent) {
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    ASSERT_TRUE(frmHistorico->GetVisible());
    const std::string outro = Figuras("24M001");

    Escolhe(Jan_Inicial->DadosPessoais1, "24M001");
    ASSERT_TRUE(frmCadastro->GetVisible());
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    EXPECT_EQ(frmHistorico->NumeroAluno(), "23C003");
    EXPECT_EQ(frmHistorico->Matricula->GetText(), "23C003");
    EXPECT_EQ(frmHistorico->DBEdit2->GetText(), "CARLA MENDES DA SILVA");

    VaiPara("MAT101");
    EditaNota(9);
    EXPECT_EQ(Nota("23C003", "MAT101"), "1|2023|A|A|9");
    EXPECT_EQ(frmHistorico->DBEdit5->GetText(), "7,375");
    EXPECT_EQ(Figuras("24M001"), outro);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
}

// The list keeps the order its menu marks when a change rebuilds it: it
// went back to the "Padrão" order while the menu still marked the other.
TEST_F(EdicoesTest, TheTranscriptKeepsTheSortOrderItsMenuMarksAcrossAChange) {
    const auto codigos = [] {
        std::vector<std::string> lista;
        TDsQuery* q = Bases->Query2;
        for (q->First(); !q->GetEof(); q->Next()) lista.push_back(q->FieldByName("COD_DISC")->GetAsString());
        return lista;
    };
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    frmHistorico->pmOrdemDisciplina->Click();
    const std::vector<std::string> porNome = codigos();
    frmHistorico->pmOrdemDefault->Click();
    ASSERT_NE(codigos(), porNome);
    frmHistorico->pmOrdemDisciplina->Click();

    VaiPara("MAT101");
    EditaNota(9);
    EXPECT_EQ(Nota("23C003", "MAT101"), "1|2023|A|A|9");
    EXPECT_TRUE(frmHistorico->pmOrdemDisciplina->GetDefault());
    EXPECT_FALSE(frmHistorico->pmOrdemDefault->GetDefault());
    EXPECT_EQ(codigos(), porNome);
}

TEST_F(EdicoesTest, TrancarDisciplinasLocksTheSubjectsOfTheStudentItLists) {
    // 23C001 takes DCC301, DCC302 and DCC402 this semester; the search last
    // found 24C004, who takes DCC201, DCC202 and EST201.
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C001");
    Escolhe(Jan_Inicial->DadosPessoais1, "24C004");
    ASSERT_EQ(frmLocalizaAluno->matricula->GetText(), "24C004");
    std::vector<std::string> listadas;
    NaJanela = [&listadas](TCustomForm* form) {
        ASSERT_EQ(form, frmTrancaDisciplinas);
        TListItems* linhas = frmTrancaDisciplinas->Disciplinas->GetItems();
        for (int i = 0; i < linhas->GetCount(); ++i) listadas.push_back(linhas->GetItem(i)->GetCaption());
        if (frmTrancaDisciplinas->Matricula->GetText() != "23C001") return;
        EXPECT_EQ(frmTrancaDisciplinas->Nome->GetCaption(), " ANA BEATRIZ SOUZA");
        frmTrancaDisciplinas->Disciplinas->FindCaption(0, "DCC302", false, true, false)->SetChecked(true);
        Click(frmTrancaDisciplinas->Disciplinas, 300, 170);
        Click(frmTrancaDisciplinas->Trancar);
    };
    Dialogos.Responder.MessageAnswers = {mrYes};
    Escolhe(Jan_Inicial->TrancarDisc);
    EXPECT_EQ(listadas, (std::vector<std::string>{"DCC301", "DCC302", "DCC402"}));
    EXPECT_EQ(Nota("23C001", "DCC302").substr(Nota("23C001", "DCC302").size() - 2), "T|");
    for (const char* codigo : {"DCC201", "DCC202", "EST201"})
        EXPECT_EQ(Nota("24C004", codigo).substr(Nota("24C004", codigo).size() - 2), "C|") << codigo;
    VaiPara("DCC302");
    EXPECT_EQ(Bases->Query2->FieldByName("STATUS")->GetAsString(), "Trancou");

    // With the transcript closed, the registration window's student is
    // listed, from tables built for that student.
    frmHistorico->Close();
    listadas.clear();
    NaJanela = [&listadas](TCustomForm* form) {
        ASSERT_EQ(form, frmTrancaDisciplinas);
        EXPECT_EQ(frmTrancaDisciplinas->Matricula->GetText(), "24C004");
        TListItems* linhas = frmTrancaDisciplinas->Disciplinas->GetItems();
        for (int i = 0; i < linhas->GetCount(); ++i) listadas.push_back(linhas->GetItem(i)->GetCaption());
    };
    Escolhe(Jan_Inicial->TrancarDisc);
    EXPECT_EQ(listadas, (std::vector<std::string>{"DCC201", "DCC202", "EST201"}));
}

// Subjects being taken whose stored code or class another program wrote
// with a zero character are locked as listed: the lock stopped with a
// message blaming the user's typing for that character, and nothing was
// locked. The confirmation shows such a class whole, with the visible sign.
TEST_F(EdicoesTest, TrancarDisciplinasLocksSubjectsWhoseStoredCodeOrClassHoldsAZeroCharacter) {
    ExecutaSQLTeste("UPDATE quorvdb.NOTAS SET TURMA = CONCAT('A', CHAR(0), 'B') WHERE MATRICULA = '23C001' AND "
                    "COD_DISC = 'DCC302'");
    ExecutaSQLTeste("UPDATE quorvdb.NOTAS SET COD_DISC = CONCAT('DCC4', CHAR(0), '02') WHERE MATRICULA = '23C001' "
                    "AND COD_DISC = 'DCC402'");
    const std::string linhas = "SELECT GROUP_CONCAT(CONCAT_WS('/', HEX(COD_DISC), HEX(TURMA), STATUS) ORDER BY "
                               "COD_DISC SEPARATOR ' ') FROM quorvdb.NOTAS WHERE MATRICULA = '23C001' AND ANO = '" +
                               AnoAtual() + "'";
    const std::string antes = ValorSQL(linhas);
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C001");
    int listadas = 0;
    NaJanela = [&listadas](TCustomForm* form) {
        ASSERT_EQ(form, frmTrancaDisciplinas);
        TListItems* itens = frmTrancaDisciplinas->Disciplinas->GetItems();
        listadas = itens->GetCount();
        for (int i = 0; i < itens->GetCount(); ++i)
            if (itens->GetItem(i)->GetCaption() != "DCC301") itens->GetItem(i)->SetChecked(true);
        Click(frmTrancaDisciplinas->Disciplinas, 300, 170);
        Click(frmTrancaDisciplinas->Trancar);
    };
    Dialogos.Responder.MessageAnswers = {mrYes};
    Escolhe(Jan_Inicial->TrancarDisc);
    EXPECT_EQ(listadas, 3);
    // Only the confirmation, the class shown with the visible sign.
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"As disciplinas abaixo serão \"trancadas\" \r\n\r\n Redes de "
                                                    "Computadores (Turma: A\xE2\x90\x80" "B)\r\n  (Turma: A)\r\n\r\n"
                                                    "Confirma?"});
    std::string depois = antes;
    for (const std::string& travada : {ValorSQL("SELECT HEX(CONCAT('A', CHAR(0), 'B'))") + "/C",
                                       ValorSQL("SELECT CONCAT(HEX(CONCAT('DCC4', CHAR(0), '02')), '/', HEX('A'))") +
                                           "/C"}) {
        const std::size_t at = depois.find(travada);
        ASSERT_NE(at, std::string::npos) << travada << " in " << depois;
        depois[at + travada.size() - 1] = 'T';
    }
    EXPECT_EQ(ValorSQL(linhas), depois);
    EXPECT_FALSE(frmTrancaDisciplinas->GetVisible());
}

// "Trancou" chosen in the row editor of a subject being taken, after other
// fields of the row were typed over: what was typed was dropped without a
// word as the lock window opened. Now the user is asked first: saved (the
// lock window then lists the row as saved), given up, or the editor stays
// on what was typed, the status as stored and no lock window opened (saved
// then, the row keeps its status).
TEST_F(EdicoesTest, TrancouChosenAfterOtherChangesOfTheRowAsksAboutThemFirst) {
    const struct {
        TModalResult Resposta;
        const char* Guardada;   // TURMA|STATUS stored
        const char* Listada;    // the class the lock window listed ("" when it did not open)
        const char* Mostrada;   // the class and status the editor showed afterwards
    } casos[] = {
        {mrYes, "B|C", "B", "B|Cursando"},
        {mrNo, "A|C", "A", "A|Cursando"},
        {mrCancel, "B|C", "", "B|Cursando"},
    };
    const std::string linha = "SELECT CONCAT_WS('|', TURMA, STATUS) FROM quorvdb.NOTAS WHERE MATRICULA = '23C001' "
                              "AND COD_DISC = 'DCC301'";
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C001");
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Guardada);
        ExecutaSQLTeste("UPDATE quorvdb.NOTAS SET TURMA = 'A' WHERE MATRICULA = '23C001' AND COD_DISC = 'DCC301'");
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.MessageAnswers = {caso.Resposta};
        VaiPara("DCC301");
        std::string listada, mostrada;
        bool editando = false;
        NaJanela = [&](TCustomForm* form) {
            if (form == frmTrancaDisciplinas) {
                listada = frmTrancaDisciplinas->Disciplinas->FindCaption(0, "DCC301", false, true, false)
                              ->GetSubItems()
                              ->Get(0);
                Click(frmTrancaDisciplinas->BitBtn2);
                return;
            }
            ASSERT_EQ(form, frmEditaHistorico);
            TfrmEditaHistorico* editor = frmEditaHistorico;
            Click(editor->DBNavigator1->GetButton(nbEdit));
            editor->DBEditTurma->SetText("");
            TypeText(editor->DBEditTurma, "B");
            // The user picks "Trancou" in the list.
            editor->XcDBComboBox3->SetItemIndex(5);
            editor->XcDBComboBox3->Perform(CN_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), 0);
            mostrada = editor->DBEditTurma->GetText() + "|" + editor->StatusMostrado();
            editando = Bases->Notas->GetState() == dsEdit;
            if (editando) Click(editor->DBNavigator1->GetButton(nbPost));
            editor->Close();
        };
        Click(frmHistorico->BitBtn1);
        EXPECT_EQ(Mensagens(), std::vector<std::string>{"As alterações desta disciplina ainda não foram gravadas.\r\n"
                                                        "Gravar antes de trancar?"});
        EXPECT_EQ(ValorSQL(linha), caso.Guardada);
        EXPECT_EQ(listada, caso.Listada);
        EXPECT_EQ(mostrada, caso.Mostrada);
        EXPECT_EQ(editando, caso.Resposta == mrCancel);
    }
}

TEST_F(EdicoesTest, EveryStoredEditRecomputesTheFiguresAndUnpostedEditsAreAskedAbout) {
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    const std::string pergunta = "As alterações desta disciplina ainda não foram gravadas.\r\nGravar antes de fechar?";
    struct Caso {
        const char* Nome;
        double Nota;
        bool Grava;                  // posts with the navigator
        std::deque<TModalResult> Respostas;   // to the closing question
        const char* Guardada;        // the grade stored afterwards
        const char* Cra;             // the header's figure afterwards
    };
    const Caso casos[] = {
        {"post, then refresh", 9, true, {}, "9", "7,375"},
        {"closed unposted, saved", 5, false, {mrYes}, "5", "6,375"},
        {"closed unposted, dropped", 3, false, {mrNo}, "5", "6,375"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.MessageAnswers = caso.Respostas;
        VaiPara("MAT101");
        NaJanela = [&caso](TCustomForm* form) {
            ASSERT_EQ(form, frmEditaHistorico);
            TDBNavigator* nav = frmEditaHistorico->DBNavigator1;
            Click(nav->GetButton(nbEdit));
            Bases->Notas->FieldByName("NOTA")->SetAsFloat(caso.Nota);
            if (caso.Grava) {
                Click(nav->GetButton(nbPost));
                Click(nav->GetButton(nbRefresh));
            }
            frmEditaHistorico->Close();
        };
        Click(frmHistorico->BitBtn1);
        EXPECT_EQ(Mensagens(), caso.Grava ? std::vector<std::string>{} : std::vector<std::string>{pergunta});
        EXPECT_EQ(ValorSQL("SELECT NOTA FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'"),
                  caso.Guardada);
        EXPECT_EQ(frmHistorico->DBEdit5->GetText(), caso.Cra);
        EXPECT_EQ(Bases->Query2->FieldByName("NOTA")->GetAsString(), caso.Guardada);
    }
}

TEST_F(EdicoesTest, EachAdditionStartsWithoutEquivalenceAndAnOfferedClassTakesItsFirstStudent) {
    const std::string sem = SemestreAtual();
    const std::string ano = AnoAtual();
    // Class B of MAT110 is offered with 30 places and nobody takes it yet.
    ExecutaSQLTeste("INSERT INTO quorvdb.DISC_VS_PROF (ANO, SEMESTRE, COD_DISC, TURMA, VG_MAX) VALUES ('" + ano +
                    "', '" + sem + "', 'MAT110', 'B', 30)");
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    bool marcada = true;
    NaJanela = [&marcada](TCustomForm* form) {
        ASSERT_EQ(form, frmInsereDadosTurma);
        marcada = frmInsereDadosTurma->Equiv->GetChecked();
        Click(frmInsereDadosTurma->Equiv);
        Click(frmInsereDadosTurma->BitBtn1);
    };
    VaiPara("MAT110");
    Dialogos.Responder.MessageAnswers = {mrYes};
    Click(frmHistorico->BitBtn3);
    EXPECT_FALSE(marcada);
    EXPECT_EQ(Nota("23C003", "MAT110"), "0|||E|");

    NaJanela = [&marcada, &sem, &ano](TCustomForm* form) {
        ASSERT_EQ(form, frmInsereDadosTurma);
        marcada = frmInsereDadosTurma->Equiv->GetChecked();
        frmInsereDadosTurma->Semestre->SetItemIndex(StrToInt(sem) - 1);
        TypeText(frmInsereDadosTurma->Ano, ano);
        TypeText(frmInsereDadosTurma->Turma, "B");
        Click(frmInsereDadosTurma->BitBtn1);
    };
    VaiPara("MAT110");
    Dialogos.Responder.Messages.clear();
    Dialogos.Responder.MessageAnswers = {mrYes};
    Click(frmHistorico->BitBtn3);
    EXPECT_FALSE(marcada);
    EXPECT_EQ(Mensagens().size(), 1u);   // only the confirmation: no "not offered"
    EXPECT_EQ(Nota("23C003", "MAT110"), sem + "|" + ano + "|B|C|");
    EXPECT_EQ(Bases->Query2->FieldByName("STATUS")->GetAsString(), "Cursando");
}

// The class dialog's year and class stop at what their transcript columns
// hold: a year or class exactly as long is stored whole, a longer one
// cannot be typed (the server would refuse the addition).
TEST_F(EdicoesTest, TheClassDialogsYearAndClassStopAtTheirColumns) {
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    std::vector<std::string> digitados;
    NaJanela = [&digitados](TCustomForm* form) {
        ASSERT_EQ(form, frmInsereDadosTurma);
        frmInsereDadosTurma->Semestre->SetItemIndex(0);
        TypeText(frmInsereDadosTurma->Ano, "20199");
        TypeText(frmInsereDadosTurma->Turma, "ABCDEFGHIJK");
        digitados = {frmInsereDadosTurma->Ano->GetText(), frmInsereDadosTurma->Turma->GetText()};
        Click(frmInsereDadosTurma->BitBtn1);
    };
    VaiPara("MAT110");
    Dialogos.Responder.MessageAnswers = {mrYes};
    Click(frmHistorico->BitBtn3);
    EXPECT_EQ(digitados, (std::vector<std::string>{"2019", "ABCDEFGHIJ"}));
    EXPECT_EQ(Mensagens().size(), 1u);   // only the confirmation
    EXPECT_EQ(Nota("23C003", "MAT110"), "1|2019|ABCDEFGHIJ|C|");
}

// The class dialog's year is four digits or, for an equivalence, nothing:
// another one is refused with its message and asked for again on what was
// typed, and nothing is stored. The class is stored without the blanks
// typed around it.
TEST_F(EdicoesTest, AYearThatIsNoYearIsAskedForAgainAndBlanksAroundAreLeftOut) {
    const struct {
        const char* Ano;
        const char* Turma;
        bool Equivalencia;
        const char* Guardada;   // the new row as Nota() shows it; nullptr: refused
    } casos[] = {
        {"abcd", "A", false, nullptr},
        {"201", "A", false, nullptr},
        {"2O19", "A", false, nullptr},
        {"abcd", "", true, nullptr},
        {"2019", "  B ", false, "1|2019|B|C|"},
        {"", "   ", true, "0|||E|"},
    };
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Ano);
        const std::string antes = ValorSQL("SELECT MAX(ITEM) FROM quorvdb.NOTAS");
        std::vector<std::string> mostrados;   // the year each showing of the dialog holds
        NaJanela = [&caso, &mostrados](TCustomForm* form) {
            ASSERT_EQ(form, frmInsereDadosTurma);
            mostrados.push_back(frmInsereDadosTurma->Ano->GetText());
            if (mostrados.size() > 1) {
                Click(frmInsereDadosTurma->BitBtn2);
                return;
            }
            if (caso.Equivalencia)
                Click(frmInsereDadosTurma->Equiv);
            else
                frmInsereDadosTurma->Semestre->SetItemIndex(0);
            TypeText(frmInsereDadosTurma->Ano, caso.Ano);
            TypeText(frmInsereDadosTurma->Turma, caso.Turma);
            Click(frmInsereDadosTurma->BitBtn1);
        };
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.MessageAnswers = {mrYes};
        VaiPara("MAT110");
        Click(frmHistorico->BitBtn3);
        const std::string nova = ValorSQL(
            "SELECT CONCAT_WS('|', SEMESTRE, IFNULL(ANO, ''), IFNULL(TURMA, ''), STATUS, IFNULL(NOTA, '')) "
            "FROM quorvdb.NOTAS WHERE ITEM > " + antes);
        if (caso.Guardada) {
            EXPECT_EQ(mostrados.size(), 1u);
            EXPECT_EQ(Mensagens().size(), 1u);   // only the confirmation
            EXPECT_EQ(nova, caso.Guardada);
            continue;
        }
        EXPECT_EQ(mostrados, (std::vector<std::string>{"", caso.Ano}));
        ASSERT_EQ(Mensagens().size(), 2u);
        EXPECT_EQ(Mensagens()[1], std::string("'") + caso.Ano + "' não é um ano válido: informe o ano com quatro "
                                                                 "dígitos.");
        EXPECT_EQ(Dialogos.Responder.Messages[1].DlgType, TMsgDlgType::mtError);
        EXPECT_EQ(nova, "");
    }
}

// Every addition leaves the student's figures as a full computation gives
// them, at once: the stored row, and the header the transcript shows.
TEST_F(EdicoesTest, EveryAdditionRecomputesTheFiguresAsARemovalDoes) {
    const std::string sem = SemestreAtual();
    const std::string ano = AnoAtual();
    const auto linhaCra = [] {
        return ValorSQL("SELECT CONCAT_WS('|', CRA, MEDIA, REPROVACOES, CH_CURSADA, CR_CURSADOS, TOTCH_EQV, "
                        "OPT_CR, CR_CURSANDO, CH_CURSANDO, CR_FALTANTE) FROM quorvdb.CRA WHERE MATRICULA = "
                        "'23C003'");
    };
    const auto coluna = [](const char* Nome) {
        return StrToInt(ValorSQL(std::string("SELECT ") + Nome + " FROM quorvdb.CRA WHERE MATRICULA = '23C003'"));
    };
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    Jan_Inicial->AtualizaCRA("23C003");

    // The class-data dialog: this semester's class A, or an equivalence, or
    // a past semester (no offer to check).
    enum TTurma { EsteSemestre, Equivalencia, Passado };
    struct Caso {
        const char* Nome;
        TMenuItem* TJan_Inicial::*Menu;   // the picker's menu item; null: the transcript's Adicionar
        const char* Codigo;
        TTurma Turma;
        const char* Status;
        int MaisCursando, MaisCursados;
    };
    const Caso casos[] = {
        {"enrolment", nullptr, "MAT110", EsteSemestre, "C", 4, 0},
        {"equivalence", nullptr, "EST201", Equivalencia, "E", 0, 4},
        {"optional", &TJan_Inicial::Optativa1, "LET101", Passado, "C", 2, 0},
        {"extra-curricular", &TJan_Inicial::Extracurricular1, "MAT201", Passado, "C", 0, 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        const int cursando = coluna("CR_CURSANDO");
        const int cursados = coluna("CR_CURSADOS");
        const auto dadosDaTurma = [&caso, &sem, &ano] {
            TfrmInsereDadosTurma* dados = frmInsereDadosTurma;
            if (caso.Turma == Equivalencia) {
                Click(dados->Equiv);
            } else {
                dados->Semestre->SetItemIndex(caso.Turma == EsteSemestre ? StrToInt(sem) - 1 : 0);
                TypeText(dados->Ano, caso.Turma == EsteSemestre ? ano : "2020");
                TypeText(dados->Turma, "A");
            }
            Click(dados->BitBtn1);
        };
        NaJanela = [&caso, &dadosDaTurma](TCustomForm* form) {
            if (form == frmInsereDadosTurma) {
                dadosDaTurma();
                return;
            }
            ASSERT_EQ(form, frmSelecionaDisciplina);
            ASSERT_TRUE(Bases->Query3->Locate("COD_DISC", Variant(std::string(caso.Codigo)), {}));
            frmSelecionaDisciplina->GdDBGrid1CellClick(nullptr);
            Click(frmSelecionaDisciplina->BitBtn1);
            Click(frmSelecionaDisciplina->BitBtn2);
        };
        Dialogos.Responder.MessageAnswers = {mrYes, mrYes};
        if (caso.Menu) {
            Escolhe(Jan_Inicial->*caso.Menu);
        } else {
            VaiPara(caso.Codigo);
            Click(frmHistorico->BitBtn3);
        }
        ASSERT_EQ(Nota("23C003", caso.Codigo).substr(Nota("23C003", caso.Codigo).size() - 2),
                  std::string(caso.Status) + "|");
        EXPECT_EQ(coluna("CR_CURSANDO"), cursando + caso.MaisCursando);
        EXPECT_EQ(coluna("CR_CURSADOS"), cursados + caso.MaisCursados);
        EXPECT_EQ(frmHistorico->DBEdit9->GetText(), IntToStr(cursados + caso.MaisCursados));
        SaveGrab(frmHistorico, std::string("historico-adicao-") + caso.Codigo);
        const std::string guardada = linhaCra();
        Jan_Inicial->AtualizaCRA("23C003");
        EXPECT_EQ(linhaCra(), guardada);
    }
}

// A row added to or removed from a transcript, or a subject locked, while
// the student's figures cannot be computed (a grade another program stored,
// whose sum overflows on the server) is stored and shown in the list, and
// the user is told that the figures were not brought up to date, as an edit
// of a row tells it. The error alone came out before, the added row missing
// from the list as if nothing had been added, the lock window left open
// with its list emptied.
TEST_F(EdicoesTest, AChangedRowIsShownAndFiguresThatCannotFollowAreTold) {
    const std::string sem = SemestreAtual();
    const std::string ano = AnoAtual();
    struct Caso {
        const char* Nome;
        const char* Matricula;
        const char* Codigo;
        std::function<void()> Comando;
        const char* Situacao;   // the subject's row in the list afterwards
        const char* Guardado;   // the subject's rows stored afterwards, by status
    };
    const Caso casos[] = {
        {"addition", "23C003", "MAT110", [] { Click(frmHistorico->BitBtn3); }, "Cursando", "C"},
        {"removal", "23C003", "MAT102", [] { Click(frmHistorico->BitBtn2); }, "Não Cursou", ""},
        {"lock", "24C004", "DCC201", [this] { Escolhe(Jan_Inicial->TrancarDisc); }, "Trancou", "T"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        CarregaBaseDemo();
        Escolhe(Jan_Inicial->HistricoEscolar1, caso.Matricula);
        const std::string cra = frmHistorico->DBEdit5->GetText();
        ExecutaSQLTeste(std::string("UPDATE quorvdb.NOTAS SET NOTA = 1e308 WHERE MATRICULA = '") + caso.Matricula +
                        "' AND COD_DISC = 'FIS101'");
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.MessageAnswers = {mrYes};
        bool listaAberta = false;
        NaJanela = [&](TCustomForm* form) {
            if (form == frmTrancaDisciplinas) {
                frmTrancaDisciplinas->Disciplinas->FindCaption(0, caso.Codigo, false, true, false)->SetChecked(true);
                Click(frmTrancaDisciplinas->Disciplinas, 300, 170);
                Click(frmTrancaDisciplinas->Trancar);
                listaAberta = frmTrancaDisciplinas->GetModalResult() == mrNone;
                if (listaAberta) Click(frmTrancaDisciplinas->BitBtn2);
                return;
            }
            ASSERT_EQ(form, frmInsereDadosTurma);
            frmInsereDadosTurma->Semestre->SetItemIndex(StrToInt(sem) - 1);
            TypeText(frmInsereDadosTurma->Ano, ano);
            TypeText(frmInsereDadosTurma->Turma, "A");
            Click(frmInsereDadosTurma->BitBtn1);
        };
        VaiPara(caso.Codigo);
        caso.Comando();
        NaJanela = nullptr;
        ASSERT_FALSE(Mensagens().empty());
        EXPECT_EQ(Mensagens().back().rfind("As alterações foram gravadas, mas o CRA e o histórico não puderam ser "
                                           "atualizados:",
                                           0),
                  0u)
            << Mensagens().back();
        EXPECT_FALSE(listaAberta);
        EXPECT_EQ(ValorSQL(std::string("SELECT GROUP_CONCAT(STATUS) FROM quorvdb.NOTAS WHERE MATRICULA = '") +
                           caso.Matricula + "' AND COD_DISC = '" + caso.Codigo + "' AND ANO = '" + ano + "'"),
                  caso.Guardado);
        VaiPara(caso.Codigo);
        EXPECT_EQ(Bases->Query2->FieldByName("STATUS")->GetAsString(), caso.Situacao);
        EXPECT_EQ(frmHistorico->DBEdit5->GetText(), cra);
        frmHistorico->Close();
    }
}

// The characters of a UTF-8 text.
size_t Caracteres(const std::string& Texto) {
    return static_cast<size_t>(
        std::count_if(Texto.begin(), Texto.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// 300 characters, many of them of two bytes.
std::string TextoLongo() {
    std::string texto;
    for (int i = 0; i < 30; ++i) texto += "Ação 10 ªº";
    return texto;
}

// A text edit takes what its column holds in characters, accented or not,
// and what it took is stored whole; the session is strict, so the server
// would refuse a longer value instead of cutting it.
TEST_F(EdicoesTest, TextEditsStopAtTheirColumnsLengthInCharacters) {
    EXPECT_NE(ValorSQL("SELECT @@SESSION.sql_mode").find("STRICT_ALL_TABLES"), std::string::npos);
    Escolhe(Jan_Inicial->DadosPessoais1, "24C002");
    ASSERT_TRUE(frmCadastro->GetVisible());
    Click(frmCadastro->DBNavigator1->GetButton(nbEdit));
    const std::pair<const char*, size_t> colunas[] = {{"END_NUMERO", 10}, {"NOME", 80}};
    std::vector<std::string> digitados;
    for (const auto& [coluna, tamanho] : colunas) {
        auto* campo = dynamic_cast<TDBEdit*>(frmCadastro->ControleDoCampo(coluna));
        ASSERT_NE(campo, nullptr) << coluna;
        campo->SetText("");
        TypeText(campo, TextoLongo());
        digitados.push_back(campo->GetText());
        EXPECT_EQ(Caracteres(digitados.back()), tamanho) << coluna;
    }
    SaveGrab(frmCadastro, "cadastro-textos-longos");
    Click(frmCadastro->DBNavigator1->GetButton(nbPost));
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    for (size_t i = 0; i < std::size(colunas); ++i)
        EXPECT_EQ(ValorSQL(std::string("SELECT ") + colunas[i].first +
                           " FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24C002'"),
                  digitados[i])
            << colunas[i].first;
}

// The row editor's equivalence code (a combo box with free text) stops at
// its column's length in characters, as the text edits do, so what is
// stored is what the editor showed, not a value cut by the field.
TEST_F(EdicoesTest, TheEquivalenceCodeStopsAtItsColumnsLengthInCharacters) {
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    VaiPara("MAT101");
    std::string mostrado;
    NaJanela = [&mostrado](TCustomForm* form) {
        ASSERT_EQ(form, frmEditaHistorico);
        Click(frmEditaHistorico->DBNavigator1->GetButton(nbEdit));
        frmEditaHistorico->CodEqv->SetText("");
        TypeText(frmEditaHistorico->CodEqv, "ÁÉÍÓÚÇÃÕÂÊÔ");
        mostrado = frmEditaHistorico->CodEqv->GetText();
        Click(frmEditaHistorico->DBNavigator1->GetButton(nbPost));
        frmEditaHistorico->Close();
    };
    Click(frmHistorico->BitBtn1);
    EXPECT_EQ(mostrado, "ÁÉÍÓÚÇÃÕÂÊ");
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    EXPECT_EQ(ValorSQL("SELECT COD_EQV FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'"),
              mostrado);
}

// The transfer-in's name stops at its column's length; a record the server
// refuses leaves the window open on what was typed, the error told, and it
// is stored once the server takes it.
TEST_F(EdicoesTest, TransferInNameStopsAtItsColumnAndARefusedRecordKeepsWhatWasTyped) {
    std::string nome;
    std::vector<std::string> aposRecusa;
    TModalResult resultadoRecusado = mrOk;
    NaJanela = [&](TCustomForm* form) {
        ASSERT_EQ(form, frmMatriculaExOficio);
        TfrmMatriculaExOficio* janela = frmMatriculaExOficio;
        TypeText(janela->Edit1, TextoLongo());
        nome = janela->Edit1->GetText();
        janela->DataMatricula->SetText("10/03/2024");
        janela->CursoSel->SetItemIndex(janela->CursoSel->GetItems()->IndexOf("Matemática"));
        janela->CursoSelChange(janela->CursoSel);
        ExecutaSQLTeste("CREATE TRIGGER quorvdb.recusa_aluno BEFORE INSERT ON quorvdb.CAD_ALUNOS FOR EACH ROW "
                        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Cadastro recusado pelo servidor'");
        Click(janela->BitBtn1);
        resultadoRecusado = janela->GetModalResult();
        SaveGrab(janela, "matricula-ex-oficio-recusada");
        aposRecusa = {janela->Edit1->GetText(), janela->DataMatricula->GetText(), janela->CursoSel->GetText(),
                      janela->Edit2->GetText()};
        ExecutaSQLTeste("DROP TRIGGER quorvdb.recusa_aluno");
        Click(janela->BitBtn1);
    };
    Dialogos.Responder.MessageAnswers = {mrYes, mrOk, mrYes};
    Escolhe(Jan_Inicial->MatriculaExOficio);
    EXPECT_EQ(Caracteres(nome), 80u);
    EXPECT_EQ(resultadoRecusado, mrNone);
    EXPECT_EQ(aposRecusa, (std::vector<std::string>{nome, "10/03/2024", "Matemática", "24M004"}));
    ASSERT_EQ(Mensagens().size(), 3u);
    EXPECT_NE(Mensagens()[0].find("Nome: \"" + nome + "\""), std::string::npos) << Mensagens()[0];
    EXPECT_NE(Mensagens()[1].find("Cadastro recusado pelo servidor"), std::string::npos) << Mensagens()[1];
    EXPECT_EQ(ValorSQL("SELECT NOME FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24M004'"), nome);
    EXPECT_TRUE(frmCadastro->GetVisible());
}

// The name is stored, and asked about, without the blanks typed around it;
// the blanks inside stay.
TEST_F(EdicoesTest, TransferInStoresTheNameWithoutTheBlanksAroundIt) {
    const struct {
        const char* Digitado;
        const char* Guardado;
    } casos[] = {{"  Rui  da Silva  ", "RUI  DA SILVA"}, {" Ana", "ANA"}, {"Rui ", "RUI"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Digitado);
        RegistraExOficio([&caso](TEdit* Nome) { TypeText(Nome, caso.Digitado); }, caso.Guardado);
    }
}

// Pastes Texto into the one-line edit as staff paste: with Ctrl+V, or
// through the edit's own paste command.
void Cola(TCustomEdit* Edit, const std::string& Texto, bool ComTeclas) {
    QGuiApplication::clipboard()->setText(QString::fromUtf8(Texto.data(), static_cast<qsizetype>(Texto.size())));
    if (ComTeclas)
        PressKey(Edit, 'V', Qt::ControlModifier);
    else
        Edit->PasteFromClipboard();
}

// A text of several lines pasted into a one-line field is one line there:
// its line breaks blanks, those at its end dropped, and its letters in the
// field's case, as typed ones are. The field showed the breaks as blanks,
// but they were stored (a name the search could not find, a card printing
// it on two lines), and an upper-case field stored pasted small letters.
TEST_F(EdicoesTest, TextPastedIntoAOneLineFieldIsStoredAsTheLineItShows) {
    for (const bool comTeclas : {false, true}) {
        SCOPED_TRACE(comTeclas ? "Ctrl+V" : "paste command");
        EXPECT_EQ(RegistraExOficio(
                      [comTeclas](TEdit* Nome) { Cola(Nome, "maria\r\nda silva\nçé\r\n", comTeclas); },
                      "MARIA DA SILVA ÇÉ"),
                  "MARIA DA SILVA ÇÉ");

        // The registration record's fields, in capitals too.
        Dialogos.Responder.Messages.clear();
        Escolhe(Jan_Inicial->DadosPessoais1, "24C002");
        ASSERT_TRUE(frmCadastro->GetVisible());
        Click(frmCadastro->DBNavigator1->GetButton(nbEdit));
        auto* pai = dynamic_cast<TDBEdit*>(frmCadastro->ControleDoCampo("NOME_PAI"));
        ASSERT_NE(pai, nullptr);
        pai->SetText("");
        Cola(pai, "José\r\nde\rSouza\n\n", comTeclas);
        EXPECT_EQ(pai->GetText(), "JOSÉ DE SOUZA");
        Click(frmCadastro->DBNavigator1->GetButton(nbPost));
        EXPECT_EQ(Mensagens(), std::vector<std::string>{});
        EXPECT_EQ(ValorSQL("SELECT NOME_PAI FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24C002'"), "JOSÉ DE SOUZA");
        frmCadastro->Close();

        // The transcript row editor's equivalence code, a box with an edit.
        Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
        VaiPara("MAT101");
        std::string codigo;
        NaJanela = [&](TCustomForm* form) {
            ASSERT_EQ(form, frmEditaHistorico);
            Click(frmEditaHistorico->DBNavigator1->GetButton(nbEdit));
            frmEditaHistorico->CodEqv->SetText("");
            QGuiApplication::clipboard()->setText(QStringLiteral("EQ\r\n01\n"));
            QKeyEvent cola(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
            QCoreApplication::sendEvent(KeyWidget(frmEditaHistorico->CodEqv), &cola);
            codigo = frmEditaHistorico->CodEqv->GetText();
            Click(frmEditaHistorico->DBNavigator1->GetButton(nbPost));
            frmEditaHistorico->Close();
        };
        Click(frmHistorico->BitBtn1);
        NaJanela = nullptr;
        EXPECT_EQ(codigo, "EQ 01");
        EXPECT_EQ(ValorSQL("SELECT COD_EQV FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'"),
                  "EQ 01");
        frmHistorico->Close();

        // The search finds the name of the pasted lines.
        Dialogos.Responder.OnModal = [comTeclas](TCustomForm* form) {
            ASSERT_EQ(form, frmLocalizaAluno);
            Cola(frmLocalizaAluno->Nome, "pedro\nsantos\n", comTeclas);
            Click(frmLocalizaAluno->BitBtn1);
        };
        ASSERT_TRUE(ClickMenuItem(Jan_Inicial, Jan_Inicial->DadosPessoais1));
        EXPECT_EQ(Mensagens(), std::vector<std::string>{});
        ASSERT_TRUE(frmCadastro->GetVisible());
        EXPECT_EQ(Bases->Aluno->FieldByName("MATRICULA")->GetAsString(), "24M001");
        frmCadastro->Close();
        Dialogos.Responder.OnModal = [this](TCustomForm* form) {
            if (form == frmLocalizaAluno) {
                TypeText(frmLocalizaAluno->matricula, Busca);
                Click(frmLocalizaAluno->BitBtn1);
            } else if (NaJanela) {
                NaJanela(form);
            }
        };
    }
}

TEST_F(EdicoesTest, TheCatalogueRefusesADuplicateCodeInPortugueseAndKeepsWhatWasTyped) {
    EXPECT_THROW(ExecutaSQLTeste("INSERT INTO quorvdb.CAD_DISCIPLINAS (CODIGO, NOME) VALUES ('MAT101', 'Outra')"),
                 std::exception);
    std::vector<std::string> reaberto;
    int aberturas = 0;
    NaJanela = [&](TCustomForm* form) {
        if (form == frmCadDisciplinas) {
            Click(frmCadDisciplinas->Adiciona);
            return;
        }
        ASSERT_EQ(form, frmAdicionaEditaDisciplina);
        TfrmAdicionaEditaDisciplina* d = frmAdicionaEditaDisciplina;
        if (++aberturas == 1) {
            TypeText(d->CODIGO, "MAT101");
            TypeText(d->DISCIPLINA, "Calculo Repetido");
            TypeText(d->CR, "4");
        } else {
            reaberto = {d->CODIGO->GetText(), d->DISCIPLINA->GetText(), d->CR->GetText()};
            d->CODIGO->SetText("MAT999");
        }
        Click(d->BitBtn1);
    };
    Escolhe(Jan_Inicial->CadastrodeDisciplinas1);
    EXPECT_EQ(aberturas, 2);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{
                               "Já existe uma disciplina com o código \"MAT101\" no cadastro. Informe outro código."});
    EXPECT_EQ(reaberto, (std::vector<std::string>{"MAT101", "Calculo Repetido", "4"}));
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO = 'MAT101'"), "1");
    EXPECT_EQ(ValorSQL("SELECT NOME FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO = 'MAT999'"), "Calculo Repetido");

    // Editing a subject to another one's code: refused the same way; the
    // user gives up and the row stays as it was.
    Dialogos.Responder.Messages.clear();
    aberturas = 0;
    NaJanela = [&](TCustomForm* form) {
        if (form == frmCadDisciplinas) {
            ASSERT_TRUE(Bases->Disciplinas->Locate("CODIGO", Variant(std::string("MAT999")), {}));
            Click(frmCadDisciplinas->BitBtn4);
            return;
        }
        ASSERT_EQ(form, frmAdicionaEditaDisciplina);
        if (++aberturas == 1) {
            frmAdicionaEditaDisciplina->CODIGO->SetText("DCC101");
            Click(frmAdicionaEditaDisciplina->BitBtn1);
        } else {
            EXPECT_EQ(frmAdicionaEditaDisciplina->CODIGO->GetText(), "DCC101");
            Click(frmAdicionaEditaDisciplina->BitBtn2);
        }
    };
    Escolhe(Jan_Inicial->CadastrodeDisciplinas1);
    EXPECT_EQ(aberturas, 2);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{
                               "Já existe uma disciplina com o código \"DCC101\" no cadastro. Informe outro código."});
    EXPECT_EQ(ValorSQL("SELECT NOME FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO = 'MAT999'"), "Calculo Repetido");
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO = 'DCC101'"), "1");
}

TEST_F(EdicoesTest, ThePickerChecksThePrerequisiteOfTheSubjectBeingAdded) {
    // 23C003's optional subjects: DCC401 (needs DCC102, which she locked),
    // DCC402 (needs DCC201) and LET101 (no prerequisite).
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    std::string linhaAtual;
    NaJanela = [&linhaAtual](TCustomForm* form) {
        if (form == frmInsereDadosTurma) {
            Click(frmInsereDadosTurma->BitBtn2);
            return;
        }
        ASSERT_EQ(form, frmSelecionaDisciplina);
        TDsQuery* lista = Bases->Query3;
        ASSERT_TRUE(lista->Locate("COD_DISC", Variant(std::string("LET101")), {}));
        frmSelecionaDisciplina->GdDBGrid1CellClick(nullptr);
        // The grid moves on without a new pick.
        lista->First();
        ASSERT_EQ(lista->FieldByName("COD_DISC")->GetAsString(), "DCC401");
        Click(frmSelecionaDisciplina->BitBtn1);
        linhaAtual = lista->FieldByName("COD_DISC")->GetAsString();
        Click(frmSelecionaDisciplina->BitBtn2);
    };
    Dialogos.Responder.MessageAnswers = {mrYes};
    Escolhe(Jan_Inicial->Optativa1);
    ASSERT_EQ(Mensagens().size(), 1u);
    EXPECT_NE(Mensagens()[0].find("\"Inglês Instrumental\""), std::string::npos) << Mensagens()[0];
    EXPECT_EQ(linhaAtual, "LET101");
    EXPECT_NE(std::find(Dialogos.Responder.ModalForms.begin(), Dialogos.Responder.ModalForms.end(),
                        static_cast<TCustomForm*>(frmInsereDadosTurma)),
              Dialogos.Responder.ModalForms.end());
}

// A prerequisite whose quoted code another program stored with a zero
// character is checked as any other: the subject's addition stopped with a
// message blaming the user's typing for that character. The code, which no
// subject of the catalogue has, is named as not passed (with the visible
// sign) and the user decides; answered no, nothing is added.
TEST_F(EdicoesTest, APrerequisiteCodeHoldingAZeroCharacterIsNamedAndTheUserDecides) {
    ExecutaSQLTeste("UPDATE quorvdb.GRADE_CURRICULAR SET PRE_REQ = CONCAT('\"DCC1', CHAR(0), '02\"') WHERE "
                    "COD_GRADE = 'CC2019' AND COD_DISC = 'LET101'");
    const std::string linhas = "SELECT COUNT(*) FROM quorvdb.NOTAS WHERE MATRICULA = '23C003'";
    const std::string antes = ValorSQL(linhas);
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    NaJanela = [](TCustomForm* form) {
        ASSERT_EQ(form, frmSelecionaDisciplina);
        ASSERT_TRUE(Bases->Query3->Locate("COD_DISC", Variant(std::string("LET101")), {}));
        frmSelecionaDisciplina->GdDBGrid1CellClick(nullptr);
        Click(frmSelecionaDisciplina->BitBtn1);
        Click(frmSelecionaDisciplina->BitBtn2);
    };
    Dialogos.Responder.MessageAnswers = {mrYes, mrNo};
    Escolhe(Jan_Inicial->Optativa1);
    ASSERT_EQ(Mensagens().size(), 2u);
    EXPECT_EQ(Mensagens()[1], "Não cumpriu o pré-requisito Abaixo:\r\n\r\nDCC1\xE2\x90\x80" "02 (disciplina não "
                              "cadastrada).\r\rAcrescenta a disciplina assim mesmo?");
    EXPECT_EQ(ValorSQL(linhas), antes);
}

// A subject whose stored code holds a zero character (another program's
// row): the boxes showed its code up to that character, and adding took
// the code as the box gave it back, so the subject of the cut code (LET101)
// was added in place of the one picked and confirmed by its name. It is
// added under its code as stored (the addition stopped with a message
// blaming the user's typing for the zero character).
TEST_F(EdicoesTest, ThePickerNeverAddsAnotherSubjectThanThePickedOne) {
    ExecutaSQLTeste("INSERT INTO quorvdb.CAD_DISCIPLINAS (CODIGO, NOME, APELIDO, CH, CR) VALUES "
                    "(CONCAT('LET101', CHAR(0), 'B'), 'Inglês Avançado', 'Inglês B', 30, 2)");
    ExecutaSQLTeste("INSERT INTO quorvdb.GRADE_CURRICULAR (COD_GRADE, COD_DISC, CH, CR, PRE_REQ, PERIODO, TIPO) "
                    "VALUES ('CC2019', CONCAT('LET101', CHAR(0), 'B'), 30, 2, '', 22, 'O')");
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    std::string codigoMostrado, codigoNoDialogo;
    NaJanela = [&codigoMostrado, &codigoNoDialogo](TCustomForm* form) {
        if (form == frmInsereDadosTurma) {
            codigoNoDialogo = frmInsereDadosTurma->Codigo->GetCaption();
            frmInsereDadosTurma->Semestre->SetItemIndex(0);
            TypeText(frmInsereDadosTurma->Ano, "2020");
            TypeText(frmInsereDadosTurma->Turma, "A");
            Click(frmInsereDadosTurma->BitBtn1);
            return;
        }
        ASSERT_EQ(form, frmSelecionaDisciplina);
        ASSERT_TRUE(Bases->Query3->Locate("NOME", Variant(std::string("Inglês Avançado")), {}));
        frmSelecionaDisciplina->GdDBGrid1CellClick(nullptr);
        codigoMostrado = frmSelecionaDisciplina->Edit1->GetText();
        Click(frmSelecionaDisciplina->BitBtn1);
        Click(frmSelecionaDisciplina->BitBtn2);
    };
    Dialogos.Responder.MessageAnswers = {mrYes, mrYes, mrYes};
    Escolhe(Jan_Inicial->Optativa1);
    EXPECT_EQ(codigoMostrado, "LET101\u2400B");
    ASSERT_FALSE(Mensagens().empty());
    EXPECT_NE(Mensagens()[0].find("\"Inglês Avançado\""), std::string::npos) << Mensagens()[0];
    for (const std::string& mensagem : Mensagens())
        EXPECT_EQ(mensagem.find("caractere zero"), std::string::npos) << mensagem;
    EXPECT_EQ(codigoNoDialogo, "LET101\u2400B");
    EXPECT_EQ(ValorSQL("SELECT CONCAT_WS('|', SEMESTRE, ANO, TURMA, STATUS) FROM quorvdb.NOTAS WHERE MATRICULA = "
                       "'23C003' AND COD_DISC = CONCAT('LET101', CHAR(0), 'B')"),
              "1|2020|A|C");
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'LET101'"), "0");
}

TEST_F(EdicoesTest, TransferInProposesTheNumberOfTheDatesYearAndChecksItAgainOnOK) {
    NaJanela = [](TCustomForm* form) {
        if (form != frmMatriculaExOficio) return;
        TfrmMatriculaExOficio* janela = PreencheExOficio("RUI");
        EXPECT_EQ(janela->Edit2->GetText(), "24M004");
        janela->DataMatricula->SetText("10/03/2023");
        EXPECT_EQ(janela->Edit2->GetText(), "23M001");
        // Someone registers that number meanwhile.
        ExecutaSQLTeste("INSERT INTO quorvdb.CAD_ALUNOS (MATRICULA, NOME, CURSO, STATUS, GRADE) VALUES ('23M001', "
                        "'OUTRA', 'M', 'A', 'MAT2018')");
        Click(janela->BitBtn1);
    };
    Dialogos.Responder.MessageAnswers = {mrYes};
    Escolhe(Jan_Inicial->MatriculaExOficio);
    ASSERT_FALSE(Mensagens().empty());
    EXPECT_NE(Mensagens()[0].find("Nº de matrícula: \"23M002\""), std::string::npos) << Mensagens()[0];
    EXPECT_EQ(ValorSQL("SELECT CONCAT_WS('|', NOME, ANO_MATRICULA, CURSO) FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = "
                       "'23M002'"),
              "RUI|10/03/2023|M");
    EXPECT_EQ(ValorSQL("SELECT NOME FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '23M001'"), "OUTRA");
}

// Another station stores a student under the proposed number while this one
// confirms it: the user is told in the window's words, the next free number
// is proposed with nothing typed lost, and the next OK stores it.
TEST_F(EdicoesTest, TransferInWhoseNumberAnotherStationTookMeanwhileProposesTheNextOne) {
    std::vector<std::string> aposRecusa;
    TModalResult resultadoRecusado = mrOk;
    bool outraEstacao = false;
    Dialogos.Responder.OnMessage = [&](const TMessageRequest& Pergunta) {
        if (outraEstacao || Pergunta.Text.find("Nº de matrícula: \"24M004\"") == std::string::npos) return;
        outraEstacao = true;
        ExecutaSQLTeste("INSERT INTO quorvdb.CAD_ALUNOS (MATRICULA, NOME, CURSO, STATUS, GRADE) VALUES ('24M004', "
                        "'OUTRA', 'M', 'A', 'MAT2018')");
    };
    NaJanela = [&](TCustomForm* form) {
        if (form != frmMatriculaExOficio) return;
        TfrmMatriculaExOficio* janela = PreencheExOficio("RUI");
        Click(janela->BitBtn1);
        resultadoRecusado = janela->GetModalResult();
        aposRecusa = {janela->Edit1->GetText(), janela->DataMatricula->GetText(), janela->CursoSel->GetText(),
                      janela->Edit2->GetText()};
        Click(janela->BitBtn1);
    };
    Dialogos.Responder.MessageAnswers = {mrYes, mrOk, mrYes};
    Escolhe(Jan_Inicial->MatriculaExOficio);
    Dialogos.Responder.OnMessage = nullptr;
    EXPECT_EQ(resultadoRecusado, mrNone);
    EXPECT_EQ(aposRecusa, (std::vector<std::string>{"RUI", "10/03/2024", "Matemática", "24M005"}));
    ASSERT_EQ(Mensagens().size(), 3u);
    EXPECT_EQ(Mensagens()[1],
              "O número de matrícula \"24M004\" acabou de ser usado em outro cadastro. Foi proposto o número "
              "seguinte livre, \"24M005\": confira os dados e clique em OK de novo.");
    EXPECT_NE(Mensagens()[2].find("Nº de matrícula: \"24M005\""), std::string::npos) << Mensagens()[2];
    EXPECT_EQ(ValorSQL("SELECT NOME FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24M004'"), "OUTRA");
    EXPECT_EQ(ValorSQL("SELECT CONCAT_WS('|', NOME, ANO_MATRICULA, CURSO) FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = "
                       "'24M005'"),
              "RUI|10/03/2024|M");
}

TEST_F(EdicoesTest, APhotoWithoutAStudentIsReportedAsNotLoaded) {
    const std::filesystem::path fotos = Pasta.Pasta() / "fotos";
    std::filesystem::create_directories(fotos);
    TBitmap imagem;
    imagem.SetSize(20, 20);
    TJPEGImage jpeg;
    jpeg.Assign(&imagem);
    for (const char* nome : {"23C005.jpg", "99X999.jpg"}) jpeg.SaveToFile((fotos / nome).string());
    NaJanela = [&fotos, this](TCustomForm* form) {
        ASSERT_EQ(form, frmCarregaFotos);
        Dialogos.Responder.FolderAnswers.push_back(fotos.string());
        Click(frmCarregaFotos->Diretorio->GetButton());
        Click(frmCarregaFotos->Carrega);
    };
    Escolhe(Jan_Inicial->CarregarFotos1);
    TListItems* linhas = frmCarregaFotos->ListaDeFotos->GetItems();
    ASSERT_EQ(linhas->GetCount(), 2);
    EXPECT_EQ(linhas->GetItem(0)->GetImageIndex(), ImagemTemFoto);   // 23C005
    EXPECT_EQ(linhas->GetItem(1)->GetImageIndex(), -1);               // 99X999
    EXPECT_EQ(frmCarregaFotos->Label2->GetCaption(),
              "Fotos carregadas: 1. 1 arquivo(s) não carregado(s): sem aluno relacionado.");
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '23C005' AND FOTO IS NOT NULL"),
              "1");
}

// Each listed file is stored in the student its row names, or counted as not
// loaded: a file named more than the number and ".jpg" is not taken for that
// student's photo, nor does its row load the number's own file once more.
TEST_F(EdicoesTest, EveryListedPhotoIsLoadedOrCountedAsNotLoaded) {
    const std::filesystem::path fotos = Pasta.Pasta() / "fotos";
    std::filesystem::create_directories(fotos);
    const struct {
        const char* Arquivo;
        TColor Cor;
    } arquivos[] = {{"24C001.backup.jpg", clRed}, {"24C002 (1).jpg", clBlue}, {"24c003.JPG", clGreen},
                    {"24C004.jpg", clYellow},      {"24C004.old.jpg", clAqua}};
    for (const auto& a : arquivos) {
        TBitmap imagem;
        imagem.SetSize(20, 20);
        imagem.GetCanvas()->GetBrush()->SetColor(a.Cor);
        imagem.GetCanvas()->FillRect(TRect{0, 0, 20, 20});
        TJPEGImage jpeg;
        jpeg.Assign(&imagem);
        jpeg.SaveToFile((fotos / a.Arquivo).string());
    }
    NaJanela = [&fotos, this](TCustomForm* form) {
        ASSERT_EQ(form, frmCarregaFotos);
        Dialogos.Responder.FolderAnswers.push_back(fotos.string());
        Click(frmCarregaFotos->Diretorio->GetButton());
        Click(frmCarregaFotos->Carrega);
    };
    Escolhe(Jan_Inicial->CarregarFotos1);
    ASSERT_EQ(frmCarregaFotos->ListaDeFotos->GetItems()->GetCount(), 5);
    const auto le = [&fotos](const char* Arquivo) {
        std::ifstream f(fotos / Arquivo, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    const struct {
        const char* Matricula;
        std::string Foto;   // "" for none
    } alunos[] = {{"24C001", ""}, {"24C002", ""}, {"24C003", le("24c003.JPG")}, {"24C004", le("24C004.jpg")}};
    for (const auto& a : alunos) {
        EXPECT_TRUE(ValorSQL(std::string("SELECT IFNULL(FOTO, '') FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '") +
                             a.Matricula + "'") == a.Foto)
            << a.Matricula;
    }
    EXPECT_EQ(frmCarregaFotos->FotosCarregadas, 2);
    EXPECT_EQ(frmCarregaFotos->FotosSemAluno, 1);
    EXPECT_EQ(frmCarregaFotos->FotosOutroNome, 2);
    EXPECT_EQ(frmCarregaFotos->Label2->GetCaption(),
              "Fotos carregadas: 2. 1 arquivo(s) não carregado(s): sem aluno relacionado. 2 arquivo(s) não "
              "carregado(s): nome diferente de \"<matrícula>.jpg\".");
    // The rows of the files not loaded are not shown as loaded.
    const std::vector<int> imagens = {-1, -1, ImagemTemFoto, -1, ImagemTemFoto};   // by name: "24c003.JPG" last
    std::vector<int> mostradas;
    TListItems* linhas = frmCarregaFotos->ListaDeFotos->GetItems();
    for (int i = 0; i < linhas->GetCount(); ++i) mostradas.push_back(linhas->GetItem(i)->GetImageIndex());
    EXPECT_EQ(mostradas, imagens);
}

// The server ends the application's session, as a restart or a timeout would.
void DerrubaConexao() {
    ExecutaNoServidor("-e \"KILL " + ValorSQL("SELECT CONNECTION_ID()") + "\"");
}

TEST_F(EdicoesTest, AfterALostConnectionTheOpenWindowsReopenTheirDataAndReportOnlyWhatHappened) {
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    const int linhas = Bases->Query2->GetRecordCount();

    // The catalogue: an addition after the loss is stored once and shown;
    // an edit asks for the subject again instead of acting on a lost row.
    int dialogos = 0;
    NaJanela = [&dialogos](TCustomForm* form) {
        if (form == frmAdicionaEditaDisciplina) {
            ++dialogos;
            TypeText(frmAdicionaEditaDisciplina->CODIGO, "TST900");
            TypeText(frmAdicionaEditaDisciplina->DISCIPLINA, "Nova");
            Click(frmAdicionaEditaDisciplina->BitBtn1);
            return;
        }
        ASSERT_EQ(form, frmCadDisciplinas);
        DerrubaConexao();
        Click(frmCadDisciplinas->Adiciona);
        EXPECT_TRUE(Bases->Disciplinas->GetActive());
        EXPECT_EQ(Bases->Disciplinas->FieldByName("NOME")->GetAsString(), "Nova");
        DerrubaConexao();
        Click(frmCadDisciplinas->BitBtn4);
    };
    Escolhe(Jan_Inicial->CadastrodeDisciplinas1);
    EXPECT_EQ(dialogos, 1);
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO = 'TST900'"), "1");
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"A conexão com o banco de dados foi refeita e a lista de "
                                                    "disciplinas foi reaberta. Selecione a disciplina e repita o "
                                                    "comando."});

    // The transcript: its datasets and temporary tables went with the first
    // connection; going back to the window (as when the catalogue closes)
    // read them again for its student.
    Dialogos.Responder.Messages.clear();
    NaJanela = nullptr;
    EXPECT_EQ(Bases->Query2->GetRecordCount(), linhas);
    EXPECT_EQ(frmHistorico->DBEdit2->GetText(), "CARLA MENDES DA SILVA");
    EXPECT_TRUE(frmHistorico->TabelasDe("23C003"));

    // A command after a loss nobody noticed yet rebuilds them first.
    DerrubaConexao();
    frmHistorico->pmOrdemDisciplina->Click();
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    EXPECT_EQ(Bases->Query2->GetRecordCount(), linhas);
    EXPECT_EQ(Bases->Query2->FieldByName("NOME")->GetAsString(), "Álgebra Linear");

    // A command on the current row after another loss: the list is rebuilt
    // and the user asked to choose the row again; nothing is stored.
    DerrubaConexao();
    VaiPara("MAT110");
    Click(frmHistorico->BitBtn3);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"A conexão com o banco de dados foi refeita e o histórico foi "
                                                    "reaberto. Selecione a disciplina e repita o comando."});
    EXPECT_EQ(std::count(Dialogos.Responder.ModalForms.begin(), Dialogos.Responder.ModalForms.end(),
                         static_cast<TCustomForm*>(frmInsereDadosTurma)),
              0);
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT110'"),
              "0");

    // Repeated, it is stored once and shown.
    Dialogos.Responder.Messages.clear();
    NaJanela = [](TCustomForm* form) {
        ASSERT_EQ(form, frmInsereDadosTurma);
        frmInsereDadosTurma->Semestre->SetItemIndex(0);
        TypeText(frmInsereDadosTurma->Ano, "2020");
        TypeText(frmInsereDadosTurma->Turma, "K");
        Click(frmInsereDadosTurma->BitBtn1);
    };
    VaiPara("MAT110");
    Dialogos.Responder.MessageAnswers = {mrYes};
    Click(frmHistorico->BitBtn3);
    EXPECT_EQ(Mensagens().size(), 1u);
    EXPECT_EQ(Nota("23C003", "MAT110"), "1|2020|K|C|");
    EXPECT_EQ(Bases->Query2->FieldByName("COD_DISC")->GetAsString(), "MAT110");

    // Sorting after a loss sorts the rebuilt list, without an error.
    DerrubaConexao();
    Dialogos.Responder.Messages.clear();
    NaJanela = nullptr;
    frmHistorico->pmOrdemDefault->Click();
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    EXPECT_EQ(Bases->Query2->GetRecordCount(), linhas);

    // Data that went while another window had the focus comes back when the
    // transcript gets it again.
    frmHistorico->Perform(CM_DEACTIVATE, 0, 0);
    Bases->BD->Disconnect();
    Bases->BD->Connect();
    EXPECT_FALSE(Bases->Query2->GetActive());
    frmHistorico->Perform(CM_ACTIVATE, 0, 0);
    EXPECT_EQ(Bases->Query2->GetRecordCount(), linhas);
    EXPECT_EQ(frmHistorico->DBEdit2->GetText(), "CARLA MENDES DA SILVA");
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
}

// What was typed in the registration window (the record and the course
// status's year) is saved by Post, and asked about when the window is
// closed or another student is opened: Yes saves it, No drops it, Cancel
// keeps the window on the record with what was typed (and the program
// running).
TEST_F(EdicoesTest, TypedChangesOfTheRecordAreSavedOrAskedAboutBeforeTheyAreLeft) {
    const auto digita = [](const char* Coluna, const std::string& Texto) {
        auto* campo = dynamic_cast<TDBEdit*>(frmCadastro->ControleDoCampo(Coluna));
        ASSERT_NE(campo, nullptr) << Coluna;
        campo->SelectAll();
        TypeText(campo, Texto);
    };
    const std::function<void()> grava = [] { Click(frmCadastro->DBNavigator1->GetButton(nbPost)); };
    const std::function<void()> fecha = [] { frmCadastro->Close(); };
    const std::function<void()> outro = [this] { Escolhe(Jan_Inicial->DadosPessoais1, "24C001"); };
    const std::function<void()> sai = [this] { Escolhe(Jan_Inicial->SairdoPrograma1); };
    const struct {
        const char* Caso;
        const std::function<void()>& Sai;
        TModalResult Resposta;
        bool Pergunta, Grava;
        std::string Mostrado;   // the student shown afterwards ("" when the window closed)
    } casos[] = {
        {"post", grava, mrNone, false, true, "24C002"},
        {"close, yes", fecha, mrYes, true, true, ""},
        {"close, no", fecha, mrNo, true, false, ""},
        {"close, cancel", fecha, mrCancel, true, false, "24C002"},
        {"another student, yes", outro, mrYes, true, true, "24C001"},
        {"another student, no", outro, mrNo, true, false, "24C001"},
        {"another student, cancel", outro, mrCancel, true, false, "24C002"},
        {"leaving the program, cancel", sai, mrCancel, true, false, "24C002"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Caso);
        Escolhe(Jan_Inicial->DadosPessoais1, "24C002");
        ASSERT_TRUE(frmCadastro->GetVisible());
        digita("ENDERECO", "rua nova");
        digita("ANO", "2027");
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.MessageAnswers.clear();
        if (caso.Resposta != mrNone) Dialogos.Responder.MessageAnswers.push_back(caso.Resposta);
        caso.Sai();

        EXPECT_EQ(Mensagens(), caso.Pergunta ? std::vector<std::string>{"As alterações do cadastro do aluno ainda "
                                                                         "não foram gravadas.\r\nGravar antes de "
                                                                         "sair?"}
                                             : std::vector<std::string>{});
        EXPECT_EQ(ValorSQL("SELECT CONCAT_WS('|', A.ENDERECO, S.ANO) FROM quorvdb.CAD_ALUNOS A JOIN "
                           "quorvdb.INF_STATUS S ON S.MATRICULA = A.MATRICULA WHERE A.MATRICULA = '24C002'"),
                  caso.Grava ? "RUA NOVA|2027" : "AVENIDA RIO BRANCO|2024");
        EXPECT_EQ(frmCadastro->GetVisible(), !caso.Mostrado.empty());
        if (!caso.Mostrado.empty()) {
            EXPECT_EQ(Bases->Aluno->FieldByName("MATRICULA")->GetAsString(), caso.Mostrado);
            EXPECT_TRUE(Bases->BD->GetConnected());
            // Kept: still in edit with what was typed.
            const bool mantido = caso.Resposta == mrCancel;
            EXPECT_EQ(Bases->Aluno->GetState() == dsEdit, mantido);
            if (mantido) {
                EXPECT_EQ(Bases->Aluno->FieldByName("ENDERECO")->GetAsString(), "RUA NOVA");
            }
        }
        for (TDataSet* dados : std::initializer_list<TDataSet*>{Bases->Aluno, Bases->Inf_Status})
            if (dados->GetActive()) dados->Cancel();
        if (frmCadastro->GetVisible()) frmCadastro->Close();
        ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET ENDERECO = 'AVENIDA RIO BRANCO' WHERE MATRICULA = '24C002'");
        ExecutaSQLTeste("UPDATE quorvdb.INF_STATUS SET ANO = '2024' WHERE MATRICULA = '24C002'");
    }
}

// Locking the enrolment turns the subjects being taken into locked ones and
// reopening it makes the student active again: the stored figures and a
// transcript open on the student follow, as after a subject lock.
TEST_F(EdicoesTest, LockingOrReopeningTheEnrolmentUpdatesTheFiguresAndTheOpenTranscript) {
    const auto emCurso = [] {
        return ValorSQL("SELECT CONCAT_WS('|', CR_CURSANDO, CH_CURSANDO) FROM quorvdb.CRA WHERE MATRICULA = '23C001'");
    };
    Escolhe(Jan_Inicial->DadosPessoais1, "23C001");
    Escolhe(Jan_Inicial->VerHistorico);
    ASSERT_TRUE(frmHistorico->GetVisible());
    ASSERT_EQ(emCurso(), "12|180");
    VaiPara("DCC301");
    ASSERT_EQ(Bases->Query2->FieldByName("STATUS")->GetAsString(), "Cursando");

    const struct {
        TBitBtn* TfrmTrancamento::*Botao;
        const char* Figuras;
        const char* Disciplina;
        const char* Situacao;
    } passos[] = {
        {&TfrmTrancamento::Tranca, "0|0", "Trancou", "Trancou Matrícula"},
        {&TfrmTrancamento::Reabre, "0|0", "Trancou", "Cursando"},
    };
    for (const auto& passo : passos) {
        SCOPED_TRACE(passo.Situacao);
        NaJanela = [&passo](TCustomForm* form) {
            ASSERT_EQ(form, frmTrancamento);
            Click(frmTrancamento->*passo.Botao);
        };
        Dialogos.Responder.InputAnswers = {std::string("2")};
        Escolhe(Jan_Inicial->mpTrancamentoMatricula);
        EXPECT_EQ(Mensagens(), std::vector<std::string>{});
        EXPECT_EQ(emCurso(), passo.Figuras);
        VaiPara("DCC301");
        EXPECT_EQ(Bases->Query2->FieldByName("STATUS")->GetAsString(), passo.Disciplina);
        EXPECT_EQ(frmHistorico->DBEdit10->GetText(), passo.Situacao);
        EXPECT_EQ(Jan_Inicial->TrancarDisc->GetEnabled(), std::string(passo.Situacao) == "Cursando");
    }
}

// The record and the transcript of one student open side by side: once the
// record is saved (a new name, another curriculum), the stored figures are
// those of the record as saved, and the transcript shows it.
TEST_F(EdicoesTest, SavingTheRecordUpdatesTheFiguresAndTheTranscriptOfTheStudent) {
    Escolhe(Jan_Inicial->DadosPessoais1, "24M001");
    Escolhe(Jan_Inicial->VerHistorico);
    ASSERT_TRUE(frmHistorico->GetVisible());
    VaiPara("MAT203");
    ASSERT_NE(Bases->Query2->FieldByName("PERIODO")->GetAsString(), "Extra-Curr.");
    const std::string antes = Figuras("24M001");

    Click(frmCadastro->DBNavigator1->GetButton(nbEdit));
    auto* nome = dynamic_cast<TDBEdit*>(frmCadastro->ControleDoCampo("NOME"));
    nome->SelectAll();
    TypeText(nome, "JOAO PEDRO SANTOS FILHO");
    Bases->Aluno->FieldByName("GRADE")->SetAsString("CC2019");
    Click(frmCadastro->DBNavigator1->GetButton(nbPost));
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    ASSERT_EQ(ValorSQL("SELECT CONCAT_WS('|', NOME, GRADE) FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24M001'"),
              "JOAO PEDRO SANTOS FILHO|CC2019");

    const std::string depois = Figuras("24M001");
    EXPECT_NE(depois, antes);
    Jan_Inicial->AtualizaCRA("24M001");
    EXPECT_EQ(depois, Figuras("24M001"));
    EXPECT_EQ(frmHistorico->DBEdit2->GetText(), "JOAO PEDRO SANTOS FILHO");
    EXPECT_EQ(frmHistorico->DBEdit9->GetText(), ValorSQL("SELECT CR_CURSADOS FROM quorvdb.CRA WHERE MATRICULA = '24M001'"));
    VaiPara("MAT203");
    EXPECT_EQ(Bases->Query2->FieldByName("PERIODO")->GetAsString(), "Extra-Curr.");
}

// A transcript row removed elsewhere (another window, another user) while
// the transcript shows it: Editar says so instead of doing nothing, and the
// list and the figures are read again without it.
TEST_F(EdicoesTest, EditingARowRemovedElsewhereSaysSoAndRereadsTheTranscript) {
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C001");
    ASSERT_EQ(ValorSQL("SELECT CR_CURSANDO FROM quorvdb.CRA WHERE MATRICULA = '23C001'"), "12");
    VaiPara("DCC301");
    ASSERT_EQ(Bases->Query2->FieldByName("STATUS")->GetAsString(), "Cursando");
    ExecutaNoServidor("-e \"DELETE FROM quorvdb.NOTAS WHERE MATRICULA = '23C001' AND COD_DISC = 'DCC301'\"");
    Dialogos.Responder.ModalForms.clear();
    Click(frmHistorico->BitBtn1);
    EXPECT_EQ(Dialogos.Responder.ModalForms, std::vector<TCustomForm*>{});
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Esta disciplina não está mais no histórico do aluno: ela foi "
                                                    "removida em outra janela ou por outro usuário. O histórico foi "
                                                    "lido de novo."});
    VaiPara("DCC301");
    EXPECT_EQ(Bases->Query2->FieldByName("STATUS")->GetAsString(), "Não Cursou");
    EXPECT_EQ(ValorSQL("SELECT CR_CURSANDO FROM quorvdb.CRA WHERE MATRICULA = '23C001'"), "8");
}

// A grade goes from 0 to 10 (with every decimal typed), an attendance from
// 0 to 100: out of range, the row editor refuses the value with its message
// (saved with Post or on closing) and stays in edit on what was typed; the
// value typed next is stored. Nothing out of range reaches the transcript
// or the figures.
TEST_F(EdicoesTest, AGradeOrAttendanceOutOfItsRangeIsRefusedAndAskedForAgain) {
    const std::string nota = ": a nota deve ser um número de 0 a 10.";
    const std::string pergunta = "As alterações desta disciplina ainda não foram gravadas.\r\nGravar antes de fechar?";
    struct Caso {
        TDBEdit* TfrmEditaHistorico::*Campo;
        const char* Digitada;
        bool PeloFechamento;   // saved through the question on closing, not Post
        std::string Mensagem;
        const char* Depois;    // typed next
        const char* Guardada;  // NOTA|NOTA2|PERC_FREQ stored then
    };
    const Caso casos[] = {
        {&TfrmEditaHistorico::DBEditNota, "99999999999999999999", false, "Grau Final" + nota, "10", "10||90.00"},
        {&TfrmEditaHistorico::DBEditNota, "10,05", false, "Grau Final" + nota, "0", "0||90.00"},
        {&TfrmEditaHistorico::DBEditNota, "-0,5", true, "Grau Final" + nota, "7,3", "7.3||90.00"},
        {&TfrmEditaHistorico::DBEditNota, "10,001", false, "Grau Final" + nota, "7,25", "7.25||90.00"},
        {&TfrmEditaHistorico::DBEditNota2, "11", false, "Grau Final 2" + nota, "9,5", "7.25|9.5|90.00"},
        {&TfrmEditaHistorico::DBEditFreq, "100,01", false, "% de Freq.: a frequência deve ser um número de 0 a 100.",
         "100", "7.25|9.5|100.00"},
        {&TfrmEditaHistorico::DBEditFreq, "-1", true, "% de Freq.: a frequência deve ser um número de 0 a 100.", "0",
         "7.25|9.5|0.00"},
    };
    const auto linha = [] {
        return ValorSQL("SELECT CONCAT_WS('|', NOTA, IFNULL(NOTA2, ''), PERC_FREQ) FROM quorvdb.NOTAS WHERE "
                        "MATRICULA = '23C003' AND COD_DISC = 'MAT101'");
    };
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Digitada);
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.MessageAnswers = {mrYes};
        const std::string antes = linha();
        std::string guardadaRecusada, mostrada;
        bool editando = false, aberta = false;
        NaJanela = [&](TCustomForm* form) {
            ASSERT_EQ(form, frmEditaHistorico);
            TfrmEditaHistorico* editor = frmEditaHistorico;
            TDBEdit* campo = editor->*caso.Campo;
            Click(editor->DBNavigator1->GetButton(nbEdit));
            campo->SetText("");
            TypeText(campo, caso.Digitada);
            if (caso.PeloFechamento)
                aberta = !editor->CloseQuery();
            else
                Click(editor->DBNavigator1->GetButton(nbPost));
            if (!caso.PeloFechamento) aberta = editor->GetVisible();
            editando = Bases->Notas->GetState() == dsEdit;
            mostrada = campo->GetText();
            guardadaRecusada = linha();
            campo->SetText("");
            TypeText(campo, caso.Depois);
            Click(editor->DBNavigator1->GetButton(nbPost));
            editor->Close();
        };
        VaiPara("MAT101");
        Click(frmHistorico->BitBtn1);
        const std::vector<std::string> mensagens =
            caso.PeloFechamento ? std::vector<std::string>{pergunta, caso.Mensagem}
                                : std::vector<std::string>{caso.Mensagem};
        EXPECT_EQ(Mensagens(), mensagens);
        EXPECT_TRUE(aberta);
        EXPECT_TRUE(editando);
        EXPECT_EQ(mostrada, caso.Digitada);
        EXPECT_EQ(guardadaRecusada, antes);
        EXPECT_EQ(linha(), caso.Guardada);
    }
    // The figures follow what was stored last: 7,25 in MAT101 (its second grade
    // 9,5 counts), 8 and 6 in DCC101 and FIS101, 6,5 in MAT102.
    EXPECT_EQ(Figuras("23C003"), "7.5|7.5|16");

    // A grade stored otherwise (by another program) does not stop an edit of
    // the row's other columns.
    ExecutaSQLTeste("UPDATE quorvdb.NOTAS SET NOTA2 = 12 WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'");
    Dialogos.Responder.Messages.clear();
    NaJanela = [](TCustomForm* form) {
        ASSERT_EQ(form, frmEditaHistorico);
        Click(frmEditaHistorico->DBNavigator1->GetButton(nbEdit));
        frmEditaHistorico->DBEditFreq->SetText("");
        TypeText(frmEditaHistorico->DBEditFreq, "80");
        Click(frmEditaHistorico->DBNavigator1->GetButton(nbPost));
        frmEditaHistorico->Close();
    };
    VaiPara("MAT101");
    Click(frmHistorico->BitBtn1);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    EXPECT_EQ(linha(), "7.25|12|80.00");
}

// Graded subjects whose credits add up to zero leave the CRA undefined: it
// is stored and shown empty, not as 0 beside an average of 6,875, and stays
// so after a grade is edited, while the average follows the grades.
TEST_F(EdicoesTest, TheCRAOfGradedSubjectsWithoutCreditsIsEmptyNotZero) {
    ExecutaSQLTeste("UPDATE quorvdb.GRADE_CURRICULAR SET CR = 0 WHERE COD_GRADE = (SELECT GRADE FROM "
                    "quorvdb.CAD_ALUNOS WHERE MATRICULA = '23C003')");
    const auto armazenadas = [] {
        return ValorSQL("SELECT CONCAT_WS('|', IFNULL(CRA, 'NULL'), MEDIA) FROM quorvdb.CRA WHERE MATRICULA = "
                        "'23C003'");
    };
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    EXPECT_EQ(armazenadas(), "NULL|6.875");
    EXPECT_EQ(frmHistorico->DBEdit5->GetText(), "");
    EXPECT_EQ(frmHistorico->DBEdit6->GetText(), "6,875");

    NaJanela = [](TCustomForm* form) {
        ASSERT_EQ(form, frmEditaHistorico);
        Click(frmEditaHistorico->DBNavigator1->GetButton(nbEdit));
        frmEditaHistorico->DBEditNota->SetText("");
        TypeText(frmEditaHistorico->DBEditNota, "9,5");
        Click(frmEditaHistorico->DBNavigator1->GetButton(nbPost));
        frmEditaHistorico->Close();
    };
    VaiPara("MAT101");
    Click(frmHistorico->BitBtn1);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    EXPECT_EQ(armazenadas(), "NULL|7.5");
    EXPECT_EQ(frmHistorico->DBEdit5->GetText(), "");
    EXPECT_EQ(frmHistorico->DBEdit6->GetText(), "7,5");
}

// A subject's credits may be as many as their INT column holds (the
// catalogue takes 2147483647): the subject lock window adds them up whole,
// where the sum went round to a negative count of credits enrolled and the
// window asked about going below the minimum at every click.
TEST_F(EdicoesTest, TheLockWindowAddsUpCreditsAtTheirColumnsMaximumWhole) {
    // 24C004 also takes MAT201, outside the curriculum, of the catalogue's credits.
    ExecutaSQLTeste("UPDATE quorvdb.CAD_DISCIPLINAS SET CR = 2147483647 WHERE CODIGO = 'MAT201'");
    ExecutaSQLTeste("INSERT INTO quorvdb.NOTAS (MATRICULA, COD_DISC, SEMESTRE, ANO, TURMA, STATUS) SELECT "
                    "MATRICULA, 'MAT201', SEMESTRE, ANO, 'A', 'C' FROM quorvdb.NOTAS WHERE MATRICULA = '24C004' "
                    "AND COD_DISC = 'DCC201'");
    Escolhe(Jan_Inicial->HistricoEscolar1, "24C004");
    std::vector<std::string> listados, marcados;
    NaJanela = [&](TCustomForm* form) {
        ASSERT_EQ(form, frmTrancaDisciplinas);
        TfrmTrancaDisciplinas* janela = frmTrancaDisciplinas;
        const auto contadores = [janela] {
            return std::vector<std::string>{janela->CrMatr->GetCaption(), janela->CrTranc->GetCaption(),
                                            janela->Sobra->GetCaption()};
        };
        listados = contadores();
        janela->Disciplinas->FindCaption(0, "MAT201", false, true, false)->SetChecked(true);
        Click(janela->Disciplinas, 300, 170);
        marcados = contadores();
        SaveGrab(janela, "tranca-disciplinas-creditos-no-maximo");
        Click(janela->BitBtn2);
    };
    Escolhe(Jan_Inicial->TrancarDisc);
    EXPECT_EQ(listados, (std::vector<std::string>{"2147483659", "0", "2147483659"}));
    EXPECT_EQ(marcados, (std::vector<std::string>{"2147483659", "2147483647", "12"}));
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
}

// The subject lock window shows a subject's credits whole at either end of
// their INT column, where the list cut 2147483647 to "214748…".
TEST_F(EdicoesTest, TheLockWindowShowsCreditsAtTheEndsOfTheirColumnWhole) {
    ExecutaSQLTeste("UPDATE quorvdb.CAD_DISCIPLINAS SET CR = 2147483647 WHERE CODIGO = 'MAT201'");
    ExecutaSQLTeste("INSERT INTO quorvdb.CAD_DISCIPLINAS (CODIGO, NOME, APELIDO, CH, CR) VALUES ('TST903', "
                    "'Seminário', 'Seminário', 30, -2147483648)");
    for (const char* codigo : {"MAT201", "TST903"})
        ExecutaSQLTeste(std::string("INSERT INTO quorvdb.NOTAS (MATRICULA, COD_DISC, SEMESTRE, ANO, TURMA, STATUS) "
                                    "SELECT MATRICULA, '") +
                        codigo + "', SEMESTRE, ANO, 'A', 'C' FROM quorvdb.NOTAS WHERE MATRICULA = '24C004' AND "
                                 "COD_DISC = 'DCC201'");
    Escolhe(Jan_Inicial->HistricoEscolar1, "24C004");
    std::vector<std::string> mostrados;
    NaJanela = [&mostrados](TCustomForm* form) {
        ASSERT_EQ(form, frmTrancaDisciplinas);
        auto* lista = qobject_cast<QTreeWidget*>(frmTrancaDisciplinas->Disciplinas->WidgetIfAllocated());
        ASSERT_NE(lista, nullptr);
        // An item view draws a cell's text inside a margin on either side.
        const int margem = 2 * (lista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lista) + 1);
        const QFontMetrics medidas(lista->font());
        const int coluna = 3;
        for (int i = 0; i < lista->topLevelItemCount(); ++i) {
            const QString texto = lista->topLevelItem(i)->text(coluna);
            mostrados.push_back(
                medidas.elidedText(texto, Qt::ElideRight, lista->columnWidth(coluna) - margem).toStdString());
        }
        SaveGrab(frmTrancaDisciplinas, "tranca-disciplinas-creditos-nas-pontas");
        Click(frmTrancaDisciplinas->BitBtn2);
    };
    Escolhe(Jan_Inicial->TrancarDisc);
    std::sort(mostrados.begin(), mostrados.end());
    EXPECT_EQ(mostrados, (std::vector<std::string>{"-2147483648", "2147483647", "4", "4", "4"}));
}

// Curriculum credits at their INT column's maximum (stored by another
// program) are added up whole: the figures, whose credit sums no INT column
// holds, are not stored wrapped around (as 6 credits taken) but told as not
// updated; and a subject added to a semester already past the credit limit
// is asked about, where the wrapped sum let it in without a question.
TEST_F(EdicoesTest, CurriculumCreditsAtTheirColumnsMaximumAreAddedUpWhole) {
    // Both transcripts opened once, their figures computed before.
    Escolhe(Jan_Inicial->HistricoEscolar1, "24C004");
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    const std::string antes = Figuras("23C003");
    ExecutaSQLTeste("UPDATE quorvdb.GRADE_CURRICULAR SET CR = 2147483647 WHERE COD_GRADE = 'CC2019' AND COD_DISC "
                    "IN ('MAT101', 'DCC101', 'DCC201')");
    NaJanela = [](TCustomForm* form) {
        ASSERT_EQ(form, frmEditaHistorico);
        Click(frmEditaHistorico->DBNavigator1->GetButton(nbEdit));
        frmEditaHistorico->DBEditNota->SetText("");
        TypeText(frmEditaHistorico->DBEditNota, "8");
        Click(frmEditaHistorico->DBNavigator1->GetButton(nbPost));
        frmEditaHistorico->Close();
    };
    VaiPara("MAT101");
    Click(frmHistorico->BitBtn1);
    NaJanela = nullptr;
    ASSERT_EQ(Mensagens().size(), 1u);
    EXPECT_EQ(Mensagens()[0].rfind("As alterações foram gravadas, mas o CRA e o histórico não puderam ser "
                                   "atualizados:",
                                   0),
              0u)
        << Mensagens()[0];
    EXPECT_EQ(Nota("23C003", "MAT101"), "1|2023|A|A|8");
    EXPECT_EQ(Figuras("23C003"), antes);
    frmHistorico->Close();

    // 24C004 takes DCC201 this semester, now of 2147483647 credits.
    Dialogos.Responder.Messages.clear();
    Escolhe(Jan_Inicial->HistricoEscolar1, "24C004");
    NaJanela = ConfirmaTurmaAtual;
    Dialogos.Responder.MessageAnswers = {mrYes, mrNo};
    VaiPara("DCC301");
    Click(frmHistorico->BitBtn3);
    ASSERT_EQ(Mensagens().size(), 2u);
    EXPECT_EQ(Mensagens()[1], "Se a Disciplina \"DCC301\", for adicionada ao Histórico, o aluno ficará com "
                              "2147483659 créditos no semestre. Ultrapassando o máximo de créditos que é 30 "
                              "créditos\r\nContinua mesmo assim?");
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.NOTAS WHERE MATRICULA = '24C004' AND COD_DISC = 'DCC301'"), "0");
}

// A student whose figures no INT column holds (curriculum credits at their
// column's maximum, added up) or that the server cannot compute (a grade
// another program stored, whose weighted sum overflows) has his first
// transcript opened all the same, where the server's "Out of range" was all
// the user got: the header and the list show, the figures empty, and the
// user is told they could not be computed and stored. Nothing is stored
// wrapped round.
TEST_F(EdicoesTest, AFirstTranscriptWhoseFiguresCannotBeStoredOpensWithoutThemAndSaysSo) {
    const struct {
        const char* Nome;
        const char* Sql;
    } casos[] = {
        {"credit sums beyond INT", "UPDATE quorvdb.GRADE_CURRICULAR SET CR = 2147483647 WHERE COD_GRADE = 'CC2019' "
                                   "AND COD_DISC IN ('MAT101', 'DCC101', 'FIS101')"},
        {"a grade whose sum overflows",
         "UPDATE quorvdb.NOTAS SET NOTA = 1e308 WHERE MATRICULA = '23C003' AND COD_DISC = 'FIS101'"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        CarregaBaseDemo();
        ExecutaSQLTeste(caso.Sql);
        Dialogos.Responder.Messages.clear();
        Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
        ASSERT_EQ(Mensagens().size(), 1u);
        EXPECT_EQ(Mensagens()[0].rfind("O histórico foi aberto, mas o CRA e os demais números do aluno não puderam "
                                       "ser calculados e gravados:\r\n",
                                       0),
                  0u)
            << Mensagens()[0];
        EXPECT_EQ(Dialogos.Responder.Messages[0].DlgType, TMsgDlgType::mtWarning);
        ASSERT_TRUE(frmHistorico->GetVisible());
        EXPECT_EQ(frmHistorico->NumeroAluno(), "23C003");
        EXPECT_EQ(frmHistorico->DBEdit2->GetText(), "CARLA MENDES DA SILVA");
        EXPECT_NE(frmHistorico->DBEdit10->GetText(), "");
        for (TDBEdit* figura : {frmHistorico->DBEdit5, frmHistorico->DBEdit6, frmHistorico->DBEdit9})
            EXPECT_EQ(figura->GetText(), "") << figura->GetName();
        VaiPara("FIS101");
        EXPECT_EQ(Bases->Query2->FieldByName("STATUS")->GetAsString(), "Aprovado");
        EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.CRA WHERE MATRICULA = '23C003'"), "0");
        SaveGrab(frmHistorico, "historico-sem-figuras");
        frmHistorico->Close();
    }
}

// Texts another program stored with a zero character in them show whole in
// the registration window and the transcript row editor, the zero as its
// visible sign, where they showed only up to it (and a row whose
// equivalence code held one did not open at all). Saving a change of
// another field leaves them as stored; a text the user types over keeps
// the bytes he left as shown.
TEST_F(EdicoesTest, StoredTextsWithAZeroCharacterShowWholeAndKeepTheirBytes) {
    const std::string zero = "\xE2\x90\x80";   // the sign shown for it
    const std::string aluno = "SELECT CONCAT_WS('|', HEX(NOME), HEX(END_COMPL), END_NUMERO) FROM quorvdb.CAD_ALUNOS "
                              "WHERE MATRICULA = '23C002'";
    ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET NOME = CONCAT('BRUNO', CHAR(0), ' ALVES'), END_COMPL = "
                    "CONCAT('AP', CHAR(0), ' 1') WHERE MATRICULA = '23C002'");
    const std::string antes = ValorSQL(aluno);
    Escolhe(Jan_Inicial->DadosPessoais1, "23C002");
    ASSERT_TRUE(frmCadastro->GetVisible());
    frmCadastro->PageControl1->SetActivePage(frmCadastro->TabSheet1);
    auto* nome = dynamic_cast<TDBEdit*>(frmCadastro->ControleDoCampo("NOME"));
    auto* complemento = dynamic_cast<TDBEdit*>(frmCadastro->ControleDoCampo("END_COMPL"));
    auto* numero = dynamic_cast<TDBEdit*>(frmCadastro->ControleDoCampo("END_NUMERO"));
    EXPECT_EQ(nome->GetText(), "BRUNO" + zero + " ALVES");
    EXPECT_EQ(complemento->GetText(), "AP" + zero + " 1");
    SaveGrab(frmCadastro, "cadastro-texto-com-zero");

    Click(frmCadastro->DBNavigator1->GetButton(nbEdit));
    nome->SetFocus();
    numero->SetFocus();
    numero->SetText("");
    TypeText(numero, "77");
    complemento->SetFocus();
    Click(frmCadastro->DBNavigator1->GetButton(nbPost));
    EXPECT_EQ(ValorSQL(aluno), antes.substr(0, antes.rfind('|')) + "|77");
    EXPECT_EQ(nome->GetText(), "BRUNO" + zero + " ALVES");

    // A name changed with the sign still in it is refused (a field takes no
    // zero character) and stays as typed; without the sign it is stored.
    Click(frmCadastro->DBNavigator1->GetButton(nbEdit));
    nome->SetFocus();
    nome->SetText(nome->GetText() + " JR");
    Click(frmCadastro->DBNavigator1->GetButton(nbPost));
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"O campo \"Nome\" contém o caractere zero, mostrado como \"" +
                                                    zero + "\", que não pode ser gravado: apague-o e tente de novo."});
    EXPECT_EQ(Bases->Aluno->GetState(), dsEdit);
    EXPECT_EQ(nome->GetText(), "BRUNO" + zero + " ALVES JR");
    EXPECT_EQ(ValorSQL(aluno), antes.substr(0, antes.rfind('|')) + "|77");
    nome->SetText("BRUNO ALVES JR");
    Click(frmCadastro->DBNavigator1->GetButton(nbPost));
    EXPECT_EQ(ValorSQL("SELECT NOME FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '23C002'"), "BRUNO ALVES JR");
    frmCadastro->Close();
    Dialogos.Responder.Messages.clear();

    const std::string linha = "SELECT CONCAT_WS('|', HEX(TURMA), HEX(CONCEITO), HEX(COD_EQV), NOTA) FROM "
                              "quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'";
    ExecutaSQLTeste("UPDATE quorvdb.NOTAS SET TURMA = CONCAT('A', CHAR(0), 'B'), CONCEITO = CONCAT('B', CHAR(0)), "
                    "COD_EQV = CONCAT('EQ', CHAR(0), '9') WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'");
    ExecutaSQLTeste("UPDATE quorvdb.CAD_DISCIPLINAS SET NOME = CONCAT('Cálculo', CHAR(0), ' I') WHERE CODIGO = "
                    "'MAT101'");
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    std::vector<std::string> mostrados;
    NaJanela = [&mostrados](TCustomForm* form) {
        ASSERT_EQ(form, frmEditaHistorico);
        TfrmEditaHistorico* editor = frmEditaHistorico;
        mostrados = {editor->Edit2->GetText(), editor->DBEditTurma->GetText(), editor->DBEditConceito->GetText(),
                     editor->CodEqv->GetText()};
        SaveGrab(editor, "edita-historico-texto-com-zero");
        Click(editor->DBNavigator1->GetButton(nbEdit));
        editor->DBEditTurma->SetFocus();
        editor->DBEditConceito->SetFocus();
        editor->DBEditNota->SetFocus();
        editor->DBEditNota->SetText("");
        TypeText(editor->DBEditNota, "8");
        Click(editor->DBNavigator1->GetButton(nbPost));
        editor->Close();
    };
    VaiPara("MAT101");
    Click(frmHistorico->BitBtn1);
    NaJanela = nullptr;
    EXPECT_EQ(mostrados, (std::vector<std::string>{"Cálculo" + zero + " I", "A" + zero + "B", "B" + zero,
                                                   "EQ" + zero + "9"}));
    EXPECT_EQ(ValorSQL(linha), "410042|4200|45510039|8");
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
}

// The observations of the registration record (a memo) and of an
// internship, stored by another program with a zero character, show whole,
// the zero as its sign, where they showed only up to it. Saving another
// change of the record leaves the observations' stored bytes as they were;
// the observations changed with the sign still in them are refused, as a
// one-line edit refuses them, and stored once the sign is deleted.
TEST_F(EdicoesTest, ObservationsWithAZeroCharacterShowWholeAndKeepTheirBytes) {
    const std::string zero = "\xE2\x90\x80";
    const std::string aluno = "SELECT CONCAT_WS('|', HEX(OBS), END_NUMERO) FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = "
                              "'23C004'";
    ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET OBS = CONCAT('Bolsista', CHAR(0), ' até 2026') WHERE MATRICULA = "
                    "'23C004'");
    ExecutaSQLTeste("UPDATE quorvdb.INF_ESTAGIO SET OBSERVACAO = CONCAT('Frota', CHAR(0), ' e rotas') WHERE "
                    "MATRICULA = '23C004' AND EMPRESA LIKE 'MINERA%'");
    const std::string antes = ValorSQL(aluno);
    Escolhe(Jan_Inicial->DadosPessoais1, "23C004");
    ASSERT_TRUE(frmCadastro->GetVisible());
    frmCadastro->PageControl1->SetActivePage(frmCadastro->TabSheet4);
    auto* obs = dynamic_cast<TDBMemo*>(frmCadastro->ControleDoCampo("OBS"));
    ASSERT_NE(obs, nullptr);
    EXPECT_EQ(obs->GetText(), "Bolsista" + zero + " até 2026");
    SaveGrab(frmCadastro, "cadastro-observacoes-com-zero");
    TDBMemo* estagio = nullptr;
    for (int i = 0; i < frmCadastro->TabSheet5->GetControlCount(); ++i)
        if (auto* memo = dynamic_cast<TDBMemo*>(frmCadastro->TabSheet5->GetControl(i))) estagio = memo;
    ASSERT_NE(estagio, nullptr);
    ASSERT_TRUE(Bases->Inf_Estagio->Locate("EMPRESA", Variant("MINERAÇÃO SERRA AZUL LTDA"), {}));
    EXPECT_EQ(estagio->GetText(), "Frota" + zero + " e rotas");

    // Another field changed and saved, the memo entered and left on the way.
    auto* numero = dynamic_cast<TDBEdit*>(frmCadastro->ControleDoCampo("END_NUMERO"));
    Click(frmCadastro->DBNavigator1->GetButton(nbEdit));
    obs->SetFocus();
    frmCadastro->PageControl1->SetActivePage(frmCadastro->TabSheet1);
    numero->SetFocus();
    numero->SetText("");
    TypeText(numero, "77");
    Click(frmCadastro->DBNavigator1->GetButton(nbPost));
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    EXPECT_EQ(ValorSQL(aluno), antes.substr(0, antes.rfind('|')) + "|77");
    EXPECT_EQ(obs->GetText(), "Bolsista" + zero + " até 2026");

    frmCadastro->PageControl1->SetActivePage(frmCadastro->TabSheet4);
    Click(frmCadastro->DBNavigator1->GetButton(nbEdit));
    obs->SetFocus();
    obs->SetText(obs->GetText() + ".");
    Click(frmCadastro->DBNavigator1->GetButton(nbPost));
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"O campo \"Observações\" contém o caractere zero, mostrado como \"" +
                                                    zero + "\", que não pode ser gravado: apague-o e tente de novo."});
    EXPECT_EQ(Bases->Aluno->GetState(), dsEdit);
    EXPECT_EQ(obs->GetText(), "Bolsista" + zero + " até 2026.");
    EXPECT_EQ(ValorSQL(aluno), antes.substr(0, antes.rfind('|')) + "|77");
    obs->SetText("Bolsista até 2026.");
    Click(frmCadastro->DBNavigator1->GetButton(nbPost));
    EXPECT_EQ(ValorSQL("SELECT OBS FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '23C004'"), "Bolsista até 2026.");
    frmCadastro->Close();
}

// An equivalence note whose sequence (and code) another program stored with
// a zero character shows its texts whole in the notes window. Another of
// its fields changed and saved, the note keeps its code as stored: the
// code cut at the zero character tore the note away from its transcript
// row, whose grid then showed it no more. A sequence changed with the sign
// still in it is refused, as any text is. The row editor lists such a code
// whole too, and the row keeps it when it is picked there again.
TEST_F(EdicoesTest, AnEquivalenceNoteWithAZeroCharacterKeepsItsCodeWhenAnotherFieldIsSaved) {
    const std::string zero = "\xE2\x90\x80";
    const std::string codigo = ValorSQL("SELECT HEX(CONCAT('E', CHAR(0), '1'))");
    for (const char* tabela : {"OBS_EQUIVALENCIA", "NOTAS"})
        ExecutaSQLTeste(std::string("UPDATE quorvdb.") + tabela + " SET COD_EQV = CONCAT('E', CHAR(0), '1') WHERE "
                        "COD_EQV = 'EQ1'");
    ExecutaSQLTeste("UPDATE quorvdb.OBS_EQUIVALENCIA SET SEQ_EQUIV = COD_EQV, OBS = CONCAT('Cálculo I ', CHAR(0), "
                    "' USP') WHERE SEQ_EQUIV = 'EQ1'");
    const std::string nota = "SELECT CONCAT_WS('|', HEX(COD_EQV), HEX(SEQ_EQUIV), OBS, CH) FROM "
                             "quorvdb.OBS_EQUIVALENCIA WHERE MATRICULA = '24C001' AND OBS LIKE 'Cálculo I %'";
    std::string seq, obs;
    int notasDaLinha = 0;
    AbreNotaDeEquivalencia([&] {
        TfrmEditaObservacao* janela = frmEditaObservacao;
        seq = janela->DBEditSeq->GetText();
        obs = janela->DBEditObs->GetText();
        Click(janela->DBNavigator1->GetButton(nbEdit));
        janela->DBEditCH->SetText("");
        TypeText(janela->DBEditCH, "72");
        Click(janela->DBNavigator1->GetButton(nbPost));
        EXPECT_EQ(Bases->Obs_Eqv->GetState(), dsBrowse);
        // The sequence typed over with the sign left in it.
        Click(janela->DBNavigator1->GetButton(nbEdit));
        janela->DBEditSeq->SetText(seq + "X");
        Click(janela->DBNavigator1->GetButton(nbPost));
        EXPECT_EQ(Bases->Obs_Eqv->GetState(), dsEdit);
        Click(janela->DBNavigator1->GetButton(nbCancel));
    });
    // The row editor's grid, reopened on the row, still lists its note; its
    // list of codes shows them whole, and the row's own code picked there
    // again while its grade is changed leaves the code as stored.
    std::string codigos;
    NaJanela = [&](TCustomForm* form) {
        ASSERT_EQ(form, frmEditaHistorico);
        TfrmEditaHistorico* editor = frmEditaHistorico;
        notasDaLinha = Bases->Obs_Eqv->GetRecordCount();
        for (int i = 0; i < editor->CodEqv->GetItems()->GetCount(); ++i)
            codigos += (codigos.empty() ? "" : "|") + editor->CodEqv->GetItems()->Get(i);
        Click(editor->DBNavigator1->GetButton(nbEdit));
        editor->CodEqv->SetItemIndex(0);
        editor->CodEqv->Perform(CN_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), 0);
        editor->DBEditNota->SetText("");
        TypeText(editor->DBEditNota, "9");
        Click(editor->DBNavigator1->GetButton(nbPost));
        editor->Close();
    };
    ASSERT_TRUE(Bases->Query2->Locate("COD_DISC", Variant("MAT101"), {}));
    Click(frmHistorico->BitBtn1);
    EXPECT_EQ(seq, "E" + zero + "1");
    EXPECT_EQ(obs, "Cálculo I " + zero + " USP");
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"O campo \"Seqüência\" contém o caractere zero, mostrado como \"" +
                                                    zero + "\", que não pode ser gravado: apague-o e tente de novo."});
    EXPECT_EQ(ValorSQL(nota), codigo + "|" + codigo + "|Cálculo I " + std::string(1, '\0') + " USP|72");
    EXPECT_EQ(notasDaLinha, 1);
    EXPECT_EQ(codigos, "E" + zero + "1|EQ2");
    EXPECT_EQ(ValorSQL("SELECT CONCAT_WS('|', HEX(COD_EQV), NOTA) FROM quorvdb.NOTAS WHERE MATRICULA = '24C001' AND "
                       "COD_DISC = 'MAT101'"),
              codigo + "|9");
}

// The transcript of a student removed by another program while his record
// is on screen (his transcript rows left behind, his figures never stored)
// is not found, as any unknown number: no row of figures is stored for
// him, where one of zeros was, and the transcript on screen keeps its
// student.
TEST_F(EdicoesTest, TheTranscriptOfAStudentWhoNoLongerExistsIsNotFoundAndGetsNoFigures) {
    ExecutaSQLTeste("INSERT INTO quorvdb.CAD_ALUNOS (MATRICULA, NOME, STATUS, CURSO, GRADE, ESTAGIOU) VALUES "
                    "('99C001', 'TESTE', 'A', 'C', 'CC2019', 'N')");
    ExecutaSQLTeste("INSERT INTO quorvdb.NOTAS (MATRICULA, COD_DISC, SEMESTRE, ANO, STATUS, NOTA) VALUES "
                    "('99C001', 'MAT101', '1', '2024', 'A', 8.0)");
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    Escolhe(Jan_Inicial->DadosPessoais1, "99C001");
    ASSERT_TRUE(frmCadastro->GetVisible());
    ExecutaSQLTeste("DELETE FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '99C001'");
    Dialogos.Responder.Messages.clear();
    Escolhe(Jan_Inicial->VerHistorico);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Registro de Histórico não encontrado!"});
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.CRA WHERE MATRICULA = '99C001'"), "0");
    EXPECT_EQ(frmHistorico->NumeroAluno(), "23C003");
    EXPECT_EQ(frmHistorico->DBEdit2->GetText(), "CARLA MENDES DA SILVA");
}

// A transfer-in whose figures cannot follow (here the server lacks the
// function they are computed with) is stored all the same, and the user is
// told the figures were not brought up to date, where the server's error
// alone came out, as if the student had not been stored; the record opens.
TEST_F(EdicoesTest, ATransferInWhoseFiguresCannotFollowIsStoredAndSaysSo) {
    ExecutaSQLTeste("DROP FUNCTION matricula.getGrade");
    NaJanela = [](TCustomForm* form) {
        ASSERT_EQ(form, frmMatriculaExOficio);
        TfrmMatriculaExOficio* janela = frmMatriculaExOficio;
        TypeText(janela->Edit1, "Caio D'Ávila \\ \"Zé\" 😀");
        janela->DataMatricula->SetText("31/12/9999");
        janela->CursoSel->SetItemIndex(janela->CursoSel->GetItems()->IndexOf("Matemática"));
        janela->CursoSelChange(janela->CursoSel);
        Click(janela->BitBtn1);
    };
    Dialogos.Responder.MessageAnswers = {mrYes};
    Escolhe(Jan_Inicial->MatriculaExOficio);
    ASSERT_EQ(Mensagens().size(), 2u);
    EXPECT_EQ(Mensagens()[1].rfind("As alterações foram gravadas, mas o CRA e o histórico não puderam ser "
                                   "atualizados:\r\n",
                                   0),
              0u)
        << Mensagens()[1];
    EXPECT_EQ(ValorSQL("SELECT CONCAT_WS('|', MATRICULA, NOME, ANO_MATRICULA) FROM quorvdb.CAD_ALUNOS WHERE "
                       "MATRICULA = '99M001'"),
              "99M001|CAIO D'ÁVILA \\ \"ZÉ\" 😀|31/12/9999");
    EXPECT_TRUE(frmCadastro->GetVisible());
    EXPECT_EQ(Bases->Aluno->FieldByName("MATRICULA")->GetAsString(), "99M001");
}

// The entrance-exam scores keep two decimals: a score typed with more is
// stored rounded, and once saved the registration window shows it as
// stored (the record's total and a row of the tests), not as typed.
TEST_F(EdicoesTest, AfterSavingTheRegistrationShowsTheScoresAsStored) {
    struct Caso {
        const char* Nome;
        std::function<TDBNavigator*()> Navegador;
        std::function<void()> Prepara;   // selects the row when there are several
        TDataSet* (*Dados)();
        const char* Campo;
        const char* Digitado;
        const char* Mostrado;
        const char* Consulta;
        const char* Guardado;
    };
    const Caso casos[] = {
        {"record", [] { return frmCadastro->DBNavigator1; }, [] {}, []() -> TDataSet* { return Bases->Aluno; },
         "VEST_PONTOS", "712,345", "712,35",
         "SELECT CAST(VEST_PONTOS AS CHAR) FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '23C002'", "712.35"},
        // "." is the thousands separator of what a user types.
        {"record in thousands", [] { return frmCadastro->DBNavigator1; }, [] {},
         []() -> TDataSet* { return Bases->Aluno; }, "VEST_PONTOS", "1.000", "1000",
         "SELECT CAST(VEST_PONTOS AS CHAR) FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '23C002'", "1000.00"},
        {"test row", [] { return frmCadastro->DBNavigator2; },
         [] { ASSERT_TRUE(Bases->INF_VEST->Locate("ITEM", Variant(4), {})); },
         []() -> TDataSet* { return Bases->INF_VEST; }, "PONTOS", "77,555", "77,56",
         "SELECT CAST(PONTOS AS CHAR) FROM quorvdb.INF_VEST WHERE ITEM = 4", "77.56"},
    };
    Escolhe(Jan_Inicial->DadosPessoais1, "23C002");
    ASSERT_TRUE(frmCadastro->GetVisible());
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        caso.Prepara();
        Click(caso.Navegador()->GetButton(nbEdit));
        if (auto* edit = dynamic_cast<TDBEdit*>(frmCadastro->ControleDoCampo(caso.Campo))) {
            edit->SetText("");
            TypeText(edit, caso.Digitado);
        } else {
            caso.Dados()->FieldByName(caso.Campo)->SetAsString(caso.Digitado);
        }
        Click(caso.Navegador()->GetButton(nbPost));
        EXPECT_EQ(Mensagens(), std::vector<std::string>{});
        EXPECT_EQ(caso.Dados()->GetState(), dsBrowse);
        EXPECT_EQ(caso.Dados()->FieldByName(caso.Campo)->GetAsString(), caso.Mostrado);
        if (auto* edit = dynamic_cast<TDBEdit*>(frmCadastro->ControleDoCampo(caso.Campo))) {
            EXPECT_EQ(edit->GetText(), caso.Mostrado);
        }
        EXPECT_EQ(ValorSQL(caso.Consulta), caso.Guardado);
    }
}

// A score beyond what its column holds is told in Portuguese, naming the
// field, where the server's English text came out; the record stays in edit
// on what was typed and nothing is stored.
TEST_F(EdicoesTest, AScoreBeyondItsColumnIsToldAsOutOfRange) {
    const std::string consulta = "SELECT CAST(VEST_PONTOS AS CHAR) FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '23C002'";
    const std::string antes = ValorSQL(consulta);
    Escolhe(Jan_Inicial->DadosPessoais1, "23C002");
    ASSERT_TRUE(frmCadastro->GetVisible());
    auto* edit = dynamic_cast<TDBEdit*>(frmCadastro->ControleDoCampo("VEST_PONTOS"));
    ASSERT_NE(edit, nullptr);
    Click(frmCadastro->DBNavigator1->GetButton(nbEdit));
    edit->SetText("");
    TypeText(edit, "100000");
    Dialogos.Responder.Messages.clear();
    Click(frmCadastro->DBNavigator1->GetButton(nbPost));
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"O valor \"100000\" está fora da faixa que o campo Pontuação aceita."});
    EXPECT_EQ(Bases->Aluno->GetState(), dsEdit);
    EXPECT_EQ(edit->GetText(), "100000");
    EXPECT_EQ(ValorSQL(consulta), antes);
    Click(frmCadastro->DBNavigator1->GetButton(nbCancel));
}

// A negative count of children, entrance-exam score or classification is
// refused with the caption of its field, the record staying in edit on what
// was typed and nothing stored; zero is taken.
TEST_F(EdicoesTest, ANegativeCountOfChildrenOrClassificationIsRefused) {
    const struct {
        const char* Coluna;
        const char* Digitada;
        const char* Mensagem;
        const char* Zero;
    } casos[] = {
        {"QTD_FILHOS", "-1", "Quantos: o valor não pode ser negativo.", "0"},
        {"VEST_PONTOS", "-0,01", "Pontuação: o valor não pode ser negativo.", "0.00"},
        {"VEST_CLASS", "-2147483648", "Classificação: o valor não pode ser negativo.", "0"},
    };
    const auto guardado = [](const std::string& Coluna) {
        return ValorSQL("SELECT IFNULL(" + Coluna + ", 'NULL') FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '23C002'");
    };
    Escolhe(Jan_Inicial->DadosPessoais1, "23C002");
    ASSERT_TRUE(frmCadastro->GetVisible());
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Coluna);
        const std::string antes = guardado(caso.Coluna);
        auto* edit = dynamic_cast<TDBEdit*>(frmCadastro->ControleDoCampo(caso.Coluna));
        ASSERT_NE(edit, nullptr);
        Click(frmCadastro->DBNavigator1->GetButton(nbEdit));
        edit->SetText("");
        TypeText(edit, caso.Digitada);
        Dialogos.Responder.Messages.clear();
        Click(frmCadastro->DBNavigator1->GetButton(nbPost));
        EXPECT_EQ(Mensagens(), std::vector<std::string>{caso.Mensagem});
        EXPECT_EQ(Bases->Aluno->GetState(), dsEdit);
        EXPECT_EQ(edit->GetText(), caso.Digitada);
        EXPECT_EQ(guardado(caso.Coluna), antes);
        edit->SetText("");
        TypeText(edit, "0");
        Dialogos.Responder.Messages.clear();
        Click(frmCadastro->DBNavigator1->GetButton(nbPost));
        EXPECT_EQ(Mensagens(), std::vector<std::string>{});
        EXPECT_EQ(Bases->Aluno->GetState(), dsBrowse);
        EXPECT_EQ(guardado(caso.Coluna), caso.Zero);
    }
}

// A negative score in the grid of the entrance-exam tests, in a row edited
// or added, is refused as the record's own: the row stays in edit on what
// was typed and nothing is stored; zero is taken.
TEST_F(EdicoesTest, ANegativeScoreOfAnEntranceExamTestIsRefused) {
    const std::string provas =
        "SELECT GROUP_CONCAT(CONCAT_WS(':', ITEM, PROVA, PONTOS) ORDER BY ITEM) FROM quorvdb.INF_VEST";
    const std::string antes = ValorSQL(provas);
    Escolhe(Jan_Inicial->DadosPessoais1, "23C002");
    ASSERT_TRUE(frmCadastro->GetVisible());
    TDBNavigator* navegador = frmCadastro->DBNavigator2;
    TDataSet* notas = Bases->INF_VEST;
    for (const TNavigateBtn botao : {nbEdit, nbInsert}) {
        SCOPED_TRACE(botao == nbEdit ? "edited" : "added");
        ASSERT_TRUE(notas->Locate("ITEM", Variant(4), {}));
        Click(navegador->GetButton(botao));
        if (botao == nbInsert) notas->FieldByName("PROVA")->SetAsString("Física");
        notas->FieldByName("PONTOS")->SetAsString("-12,5");
        Dialogos.Responder.Messages.clear();
        Click(navegador->GetButton(nbPost));
        EXPECT_EQ(Mensagens(), std::vector<std::string>{"Pontuação: o valor não pode ser negativo."});
        EXPECT_EQ(notas->GetState(), botao == nbEdit ? dsEdit : dsInsert);
        EXPECT_EQ(notas->FieldByName("PONTOS")->GetAsString(), "-12,5");
        EXPECT_EQ(ValorSQL(provas), antes);
        Click(navegador->GetButton(nbCancel));
    }
    ASSERT_TRUE(notas->Locate("ITEM", Variant(4), {}));
    Click(navegador->GetButton(nbEdit));
    notas->FieldByName("PONTOS")->SetAsString("0");
    Dialogos.Responder.Messages.clear();
    Click(navegador->GetButton(nbPost));
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    EXPECT_EQ(notas->GetState(), dsBrowse);
    EXPECT_EQ(ValorSQL("SELECT CAST(PONTOS AS CHAR) FROM quorvdb.INF_VEST WHERE ITEM = 4"), "0.00");
}

// The equivalence notes keep their grade from 0 to 10 with one decimal at
// most and their hours and credits not negative: out of range, the note is refused
// with its message and stays in edit on what was typed; nothing is stored.
TEST_F(EdicoesTest, AnEquivalenceNoteWithItsGradeOrCreditsOutOfRangeIsRefused) {
    const struct {
        TDBEdit* TfrmEditaObservacao::*Campo;
        const char* Digitada;
        const char* Mensagem;
    } casos[] = {
        {&TfrmEditaObservacao::DBEditNota, "12", "Nota: a nota deve ser um número de 0 a 10, com no máximo uma casa "
                                                 "decimal."},
        {&TfrmEditaObservacao::DBEditNota, "8,25", "Nota: a nota deve ser um número de 0 a 10, com no máximo uma "
                                                   "casa decimal."},
        {&TfrmEditaObservacao::DBEditCreditos, "-4", "Créditos: o valor não pode ser negativo."},
        // A hexadecimal prefix is no number typed (it stored 16).
        {&TfrmEditaObservacao::DBEditCreditos, "$10", "'$10' não é um valor inteiro válido."},
        {&TfrmEditaObservacao::DBEditCH, "-60", "C.H.: o valor não pode ser negativo."},
    };
    const std::string nota = "SELECT CONCAT_WS('|', NOTA, CH, EQV_CR) FROM quorvdb.OBS_EQUIVALENCIA WHERE COD_EQV = 'EQ1'";
    const std::string antes = ValorSQL(nota);
    ASSERT_EQ(antes, "8.0|60|4");
    Escolhe(Jan_Inicial->HistricoEscolar1, "24C001");
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Digitada);
        Dialogos.Responder.Messages.clear();
        std::string mostrada;
        bool editando = false;
        NaJanela = [&](TCustomForm* form) {
            if (form == frmEditaHistorico) {
                Click(frmEditaHistorico->BitBtn1);
                frmEditaHistorico->Close();
                return;
            }
            ASSERT_EQ(form, frmEditaObservacao);
            TDBEdit* campo = frmEditaObservacao->*caso.Campo;
            Click(frmEditaObservacao->DBNavigator1->GetButton(nbEdit));
            campo->SetText("");
            TypeText(campo, caso.Digitada);
            Click(frmEditaObservacao->DBNavigator1->GetButton(nbPost));
            editando = Bases->Obs_Eqv->GetState() == dsEdit;
            mostrada = campo->GetText();
            Click(frmEditaObservacao->DBNavigator1->GetButton(nbCancel));
            frmEditaObservacao->Close();
        };
        VaiPara("MAT101");
        Click(frmHistorico->BitBtn1);
        EXPECT_EQ(Mensagens(), std::vector<std::string>{caso.Mensagem});
        EXPECT_TRUE(editando);
        EXPECT_EQ(mostrada, caso.Digitada);
        EXPECT_EQ(ValorSQL(nota), antes);
    }
}

// A student in no curriculum (GRADE NULL) has every subject of a curriculum
// outside his own: the extra-curricular picker lists them, and the one
// chosen is added to his transcript.
TEST_F(EdicoesTest, TheExtraCurricularPickerOfAStudentInNoCurriculumListsTheCurriculaSubjects) {
    ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET GRADE = NULL WHERE MATRICULA = '24M003'");
    Escolhe(Jan_Inicial->HistricoEscolar1, "24M003");
    ASSERT_TRUE(frmHistorico->GetVisible());
    std::string codigos;
    NaJanela = [&codigos](TCustomForm* form) {
        if (form == frmInsereDadosTurma) return ConfirmaTurmaPassada(form);
        ASSERT_EQ(form, frmSelecionaDisciplina);
        TDsQuery* lista = Bases->Query3;
        for (lista->First(); !lista->GetEof(); lista->Next())
            if (codigos.find(lista->FieldByName("COD_DISC")->GetAsString()) == std::string::npos)
                codigos += lista->FieldByName("COD_DISC")->GetAsString() + " ";
        ASSERT_TRUE(lista->Locate("COD_DISC", Variant(std::string("DCC202")), {}));
        frmSelecionaDisciplina->GdDBGrid1CellClick(nullptr);
        Click(frmSelecionaDisciplina->BitBtn1);
        Click(frmSelecionaDisciplina->BitBtn2);
    };
    Dialogos.Responder.MessageAnswers = {mrYes, mrYes};
    Escolhe(Jan_Inicial->Extracurricular1);
    for (const char* codigo : {"MAT101", "DCC101", "DCC202", "MAT201", "LET101", "EST900"})
        EXPECT_NE(codigos.find(codigo), std::string::npos) << codigo << " in " << codigos;
    EXPECT_EQ(Nota("24M003", "DCC202"), "1|2020|B|C|");
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.NOTAS WHERE COD_DISC = 'DCC202' AND ANO = '2020'"), "1");
}

// A name pasted with a zero character in it is refused before the
// confirmation and before anything is stored: the server would keep the
// whole text, but every read of the record stops at the zero, so the student
// would show, and be confirmed, under a cut name. The window stays open on
// what was typed.
TEST_F(EdicoesTest, ATransferInNameWithAZeroCharacterIsRefusedBeforeAnythingIsStored) {
    TModalResult resultado = mrOk;
    NaJanela = [&resultado](TCustomForm* form) {
        auto* janela = dynamic_cast<TfrmMatriculaExOficio*>(form);
        ASSERT_NE(janela, nullptr);
        QString nome = QString::fromUtf8("ZÉ");
        nome += QChar(0);
        nome += QString::fromUtf8(" D'ÁVILA");
        QGuiApplication::clipboard()->setText(nome);
        janela->Edit1->PasteFromClipboard();
        janela->DataMatricula->SetText("10/03/2024");
        janela->CursoSel->SetItemIndex(janela->CursoSel->GetItems()->IndexOf("Matemática"));
        janela->CursoSelChange(janela->CursoSel);
        Click(janela->BitBtn1);
        resultado = janela->GetModalResult();
        Click(janela->BitBtn2);
    };
    Dialogos.Responder.MessageAnswers = {mrYes};
    Escolhe(Jan_Inicial->MatriculaExOficio);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"O campo \"Nome do aluno\" não pode conter o caractere zero."});
    EXPECT_EQ(resultado, mrNone);
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24M004' OR NOME LIKE 'ZÉ%'"), "0");
    EXPECT_FALSE(frmCadastro->GetVisible());
}

// The course chosen in the transfer-in is the one registered: after the
// server ended the session with the window open, the list of courses was
// read again on the new connection, and with a course another station added
// meanwhile each name chosen then gave the codes of the course read at its
// place (the record stored under another course than the one confirmed).
TEST_F(EdicoesTest, ATransferInRegistersTheCourseChosenAfterTheCoursesAreReadAgain) {
    std::vector<std::string> propostos;
    NaJanela = [&propostos](TCustomForm* form) {
        ASSERT_EQ(form, frmMatriculaExOficio);
        TfrmMatriculaExOficio* janela = frmMatriculaExOficio;
        TypeText(janela->Edit1, "Rui Novo");
        janela->DataMatricula->SetText("10/03/2024");
        ExecutaNoServidor("-e \"INSERT INTO quorvdb.CAD_CURSO VALUES ('A', 'Administração', 'Bacharel'); INSERT "
                          "INTO quorvdb.INF_GRADE (COD_GRADE, CURSO, CRT) VALUES ('ADM2020', 'A', 10)\"");
        DerrubaConexao();
        for (const char* curso : {"Matemática", "Ciência da Computação"}) {
            janela->CursoSel->SetItemIndex(janela->CursoSel->GetItems()->IndexOf(curso));
            janela->CursoSelChange(janela->CursoSel);
            propostos.push_back(janela->Edit2->GetText());
        }
        Click(janela->BitBtn1);
    };
    Dialogos.Responder.MessageAnswers = {mrYes};
    Escolhe(Jan_Inicial->MatriculaExOficio);
    EXPECT_EQ(propostos, (std::vector<std::string>{"24M004", "24C005"}));
    ASSERT_EQ(Mensagens().size(), 1u);
    EXPECT_NE(Mensagens()[0].find("Curso: \"Ciência da Computação\" \r\nGrade: \"CC2019\""), std::string::npos)
        << Mensagens()[0];
    EXPECT_EQ(ValorSQL("SELECT CONCAT_WS('|', MATRICULA, CURSO, GRADE) FROM quorvdb.CAD_ALUNOS WHERE NOME = "
                       "'RUI NOVO'"),
              "24C005|C|CC2019");
    EXPECT_TRUE(frmCadastro->GetVisible());
}

// A text pasted into the record's "Observações" that would take it past
// what its column holds (65,535 bytes) is refused whole and the user is
// told so, as a text too long for a field is; what the memo held stays,
// and a paste that fits is stored.
TEST_F(EdicoesTest, ATextPastedPastWhatTheNotesHoldIsToldAndTheNotesKept) {
    const std::string longo = "Texto longo demais para o campo 'Observações'. O tamanho máximo é de 65535 caracteres.";
    Escolhe(Jan_Inicial->DadosPessoais1, "24C002");
    ASSERT_TRUE(frmCadastro->GetVisible());
    Click(frmCadastro->DBNavigator1->GetButton(nbEdit));
    auto* obs = dynamic_cast<TDBMemo*>(frmCadastro->ControleDoCampo("OBS"));
    ASSERT_NE(obs, nullptr);
    obs->SetText("");
    TypeText(obs, "antes");
    for (const bool comTeclas : {false, true}) {
        SCOPED_TRACE(comTeclas ? "Ctrl+V" : "paste command");
        Dialogos.Responder.Messages.clear();
        QGuiApplication::clipboard()->setText(QString(65531, QChar('x')));
        if (comTeclas)
            PressKey(obs, 'V', Qt::ControlModifier);
        else
            obs->PasteFromClipboard();
        EXPECT_EQ(Mensagens(), std::vector<std::string>{longo});
        EXPECT_EQ(obs->GetText(), "antes");
    }
    Dialogos.Responder.Messages.clear();
    QGuiApplication::clipboard()->setText(QString(65530, QChar('x')));
    obs->PasteFromClipboard();
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    Click(frmCadastro->DBNavigator1->GetButton(nbPost));
    EXPECT_EQ(ValorSQL("SELECT LENGTH(OBS) FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24C002'"), "65535");
    frmCadastro->Close();
}

}  // namespace
