/*
 * Drives the student card window against the test database and checks what reaches the user: the
 * messages, the rows of the card query, the layouts sent to preview or design, and the text of
 * printed PDFs. SetUp gives some students a photo, writes blank layouts into the test folder and
 * replaces the global preview hook, so that a print ends in a recorded file name. A test then
 * shows the window, directly or from the main menu, clicks its controls and reads back Dialogos,
 * Previstos or the query in Bases. The window, the query and the hooks are global, so TearDown has
 * to put back what a test changed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include <QClipboard>
#include <QGuiApplication>

#include "app/Quorvia_ImprimeCarteiraEstudantil.h"
#include "app/server/AppServerConsulta.h"
#include "app/server/AppServerSupport.h"
#include "gui/Jpeg.h"
#include "gui/Printers.h"
#include "report/RP_Report.h"
#include "rtl/DateUtils.h"
#include "rtl/IniFiles.h"

using namespace guitest;

namespace {

// Tests of the look of a print use ImprimeEnviados, which swaps the hook again and prints the real
// layouts. The others use the blank layouts and look only at which file was previewed and which
// rows the query held.
class CarteiraTest : public AppServerTest {
protected:
    void SetUp() override {
        AppServerTest::SetUp();
        // Active students with a photo, and an inactive one with a photo.
        ExecutaSQLTeste(
            "UPDATE quorvdb.CAD_ALUNOS SET FOTO = \"jpeg\" WHERE MATRICULA IN "
            "(\"23C005\", \"24C004\", \"24M001\", \"23C003\")");
        // The path is kept as a member because the tests compare it, joined with a file name, with
        // what the window loaded.
        Layouts = Pasta.Pasta() / "layouts";
        std::filesystem::create_directory(Layouts);
        // One blank page per layout is enough for the window to load and prepare it. The file
        // names of the two lists come from the constants in the application's headers, and all
        // three files share one folder, where the tests expect the lists to be found.
        for (const char* nome : {"Carteira.rlf", ArquivoControleDeRetirada, ArquivoAlunosSemFoto}) {
            TrpReport layout(nullptr);
            layout.Pages->Add();
            layout.SaveToFile((Layouts / nome).string());
        }
        // Saved before the next line overwrites it, so that TearDown can put it back.
        PreviewAnterior = rpShowPreviewProc;
        // No preview window opens: the file name is noted and the print counts as shown. The
        // lambda holds this fixture, so it must not outlive the test.
        rpShowPreviewProc = [this](TrpReport* Report, const std::string&) { Previstos.push_back(Report->FileName); };
    }
    void TearDown() override {
        // The hook goes back first, as the one from SetUp points into this fixture.
        rpShowPreviewProc = PreviewAnterior;
        frmImprimeCarteraEstudantil->Hide();
        // Clears the photo of every student, not just the four from SetUp, because one test gives
        // a photo to all of them.
        ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET FOTO = NULL");
    }
    // Shows the window with the card layout chosen and the validity set.
    void Abre() {
        // The settings are written before Show because the window reads the layout's path from
        // them as it is shown.
        Pasta.EscreveIni("[Servidor]\nArquivoCarteira=" + (Layouts / "Carteira.rlf").string() + "\n");
        frmImprimeCarteraEstudantil->Show();
        frmImprimeCarteraEstudantil->Validade->SetDate(EncodeDate(2009, 3, 5));
    }
    // Needs ImprimeSelecionados clicked first, since the number box is disabled until then. A
    // refused number adds no row and leaves a message in Dialogos.
    void Adiciona(const std::string& Numero) {
        frmImprimeCarteraEstudantil->Edit1->SetText(Numero);
        Click(frmImprimeCarteraEstudantil->AdMatricula);
    }
    // The column of every row of the card data, joined by "|".
    std::string Coluna(const char* Campo) {
        // Walks the query the reports print from, so it gives the rows in print order, for example
        // "23C005|24C004|24M001". It moves the cursor to the end, and an empty result gives an
        // empty string.
        std::string valores;
        TDataSet* dados = Bases->DsMySqlQuery1;
        for (dados->First(); !dados->GetEof(); dados->Next())
            valores += (valores.empty() ? "" : "|") + dados->FieldByName(Campo)->GetAsString();
        return valores;
    }

    // The shipped layouts printed to PDF for 24M001 with Validade: its card,
    // the control list, and the list of those without a photo where asked;
    // the text of each, in order.
    std::vector<std::string> ImprimeEnviados(TDateTime Validade, bool SemFoto) {
        rpStartup();
        Application->InsertComponent(Bases);
        // Used as a scope guard: the deleter only takes Bases out of Application again and does
        // not destroy it, whichever way the function ends.
        std::unique_ptr<TComponent, void (*)(TComponent*)> devolve(Bases, [](TComponent* b) {
            Application->RemoveComponent(b);
        });
        std::vector<std::string> textos;
        // Takes the place of the hook from SetUp, so Previstos stays empty in tests that print
        // this way. Each prepared report is printed to its own PDF and read back as text.
        rpShowPreviewProc = [this, &textos](TrpReport* Relatorio, const std::string&) {
            // The text is added only after printing, so the size is the number of the current
            // print: impresso0.pdf is the card, impresso1.pdf the control list, impresso2.pdf the
            // list without photos.
            const std::filesystem::path pdf = Pasta.Pasta() / ("impresso" + std::to_string(textos.size()) + ".pdf");
            Printer()->SetPrinterIndex(-1);
            Printer()->OutputFileName = pdf.string();
            Relatorio->PrintPreparedReport("", 1);
            textos.push_back(TextoPdf(pdf));
        };
        const std::string enviados = std::string(QUORVIA_SOURCE_DIR) + "/app/carteiras/";
        Pasta.EscreveIni("[Servidor]\nArquivoCarteira=" + enviados + "CarteiraEstudantil.rlf\n");
        frmImprimeCarteraEstudantil->Show();
        frmImprimeCarteraEstudantil->Validade->SetDate(Validade);
        // Comes before Adiciona because this choice enables the number box.
        Click(frmImprimeCarteraEstudantil->ImprimeSelecionados);
        Adiciona("24M001");
        Click(frmImprimeCarteraEstudantil->BitBtn2);
        // Must follow the card print, which enables this button; the control list then uses the
        // rows that print left in the query.
        Click(frmImprimeCarteraEstudantil->ImprimeControle);
        if (SemFoto) Click(frmImprimeCarteraEstudantil->Button1);
        return textos;
    }

    // Answers the dialogs the window opens and keeps each request in order. A file answer has to
    // be queued, and OnModal set, before the click that opens the dialog.
    TResponderScope Dialogos;
    std::filesystem::path Layouts;
    // File names of the previewed reports in order, so its size also tells how many previews there
    // were.
    std::vector<std::string> Previstos;
    std::function<void(TrpReport*, const std::string&)> PreviewAnterior;
};

TEST_F(CarteiraTest, TheLayoutChosenInTheDialogIsRememberedInTheSettings) {
    frmImprimeCarteraEstudantil->Show();
    EXPECT_EQ(frmImprimeCarteraEstudantil->NomeCarteira->GetText(), "");
    EXPECT_FALSE(frmImprimeCarteraEstudantil->Edit1->GetEnabled());
    EXPECT_FALSE(frmImprimeCarteraEstudantil->ImprimeControle->GetEnabled());

    const std::string layout = (Layouts / "Carteira.rlf").string();
    // Queued before the click, because the dialog takes its answer while the click is still
    // running.
    Dialogos.Responder.FileAnswers.push_back(std::vector<std::string>{layout});
    Click(frmImprimeCarteraEstudantil->NomeCarteira->GetButton());
    // ASSERT rather than EXPECT, as the next lines index the first element.
    ASSERT_EQ(Dialogos.Responder.Files.size(), 1u);
    EXPECT_EQ(Dialogos.Responder.Files[0].Title, "Selecione o Arquivo de  Carteira");
    EXPECT_EQ(Dialogos.Responder.Files[0].Filter, "Arquivos de Relatório (*.RLF)|*.rlf");
    EXPECT_EQ(frmImprimeCarteraEstudantil->NomeCarteira->GetText(), layout);
    // Read through a new TIniFile, so the value comes from the settings file and not from the
    // window.
    EXPECT_EQ(TIniFile(Pasta.Ini().string()).ReadString("Servidor", "ArquivoCarteira", ""), layout);

    frmImprimeCarteraEstudantil->Hide();
    // The box is emptied while the window is hidden, so the path seen after the second Show can
    // only come from the settings.
    frmImprimeCarteraEstudantil->NomeCarteira->SetText("");
    frmImprimeCarteraEstudantil->Show();
    EXPECT_EQ(frmImprimeCarteraEstudantil->NomeCarteira->GetText(), layout);
}

// Six numbers are tried: the two entries of 24M001 become two rows, and the other four give one
// message each.
TEST_F(CarteiraTest, OnlyActiveStudentsWithAPhotoCanBeAddedToTheList) {
    Abre();
    Click(frmImprimeCarteraEstudantil->ImprimeSelecionados);
    EXPECT_TRUE(frmImprimeCarteraEstudantil->Edit1->GetEnabled());
    EXPECT_TRUE(frmImprimeCarteraEstudantil->AlunosSelecionados->GetEnabled());

    Adiciona("24M001");
    Adiciona("24M001");  // twice is allowed
    // Inactive, without a photo, unknown, and a quote that would match everyone.
    for (const char* recusado : {"23C003", "23C001", "99X999", "24M001\" OR \"1\"=\"1"}) Adiciona(recusado);

    TListItems* linhas = frmImprimeCarteraEstudantil->AlunosSelecionados->GetItems();
    ASSERT_EQ(linhas->GetCount(), 2);
    EXPECT_EQ(linhas->GetItem(0)->GetCaption(), "24M001");
    EXPECT_EQ(linhas->GetItem(0)->GetSubItems()->Get(0), "JOÃO PEDRO SANTOS");
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 4u);
    for (const TMessageRequest& m : Dialogos.Responder.Messages) {
        EXPECT_EQ(m.Text, "Número de matrícula não encontrado, inativo ou sem foto!");
        EXPECT_EQ(m.DlgType, TMsgDlgType::mtError);
    }
    // The last number tried was refused, so the box is emptied after a refusal too.
    EXPECT_EQ(frmImprimeCarteraEstudantil->Edit1->GetText(), "");

    // Choosing all students turns the number box off again.
    Click(frmImprimeCarteraEstudantil->ImprimeTodos);
    EXPECT_FALSE(frmImprimeCarteraEstudantil->Edit1->GetEnabled());
    SaveGrab(frmImprimeCarteraEstudantil, "app-carteira-estudantil");
}

// Blanks typed or pasted around a number are no part of it, as in the
// search: the student is added, not reported as unknown.
TEST_F(CarteiraTest, ANumberWithBlanksAroundItIsAddedFromTheMenusWindow) {
    // This test shows the main window as well, so the settings also carry the server's name and
    // LoginPrompt=0.
    Pasta.EscreveIni("[Servidor]\nNome=" + ServidorTeste() + "\nLoginPrompt=0\nArquivoCarteira=" +
                     (Layouts / "Carteira.rlf").string() + "\n");
    std::vector<std::string> linhas;
    // Runs while the card window is open as a modal form. The captions are copied out so that they
    // can be checked after it has closed.
    Dialogos.Responder.OnModal = [&linhas](TCustomForm* form) {
        // A failed ASSERT leaves only this lambda; the test itself goes on to its own checks.
        ASSERT_EQ(form, frmImprimeCarteraEstudantil);
        Click(frmImprimeCarteraEstudantil->ImprimeSelecionados);
        TypeText(frmImprimeCarteraEstudantil->Edit1, " 24M001");
        Click(frmImprimeCarteraEstudantil->AdMatricula);
        // The second number goes in through the clipboard, so typed and pasted blanks are both
        // covered.
        QGuiApplication::clipboard()->setText(QStringLiteral(" 24C004  "));
        frmImprimeCarteraEstudantil->Edit1->PasteFromClipboard();
        Click(frmImprimeCarteraEstudantil->AdMatricula);
        TListItems* itens = frmImprimeCarteraEstudantil->AlunosSelecionados->GetItems();
        for (int i = 0; i < itens->GetCount(); ++i) linhas.push_back(itens->GetItem(i)->GetCaption());
    };
    Jan_Inicial->Show();
    ASSERT_TRUE(ClickMenuItem(Jan_Inicial, Jan_Inicial->ImprCarteiraEstudante));
    EXPECT_EQ(linhas, (std::vector<std::string>{"24M001", "24C004"}));
    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
}

// 23C003 has a photo but is inactive, so it is missing from the rows.
TEST_F(CarteiraTest, PrintingAllGivesTheActiveStudentsWithAPhotoThenTheControlListUsesTheSameRows) {
    Abre();
    Click(frmImprimeCarteraEstudantil->ImprimeTodos);
    Click(frmImprimeCarteraEstudantil->BitBtn2);

    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
    EXPECT_EQ(Coluna("MATRICULA"), "23C005|24C004|24M001");
    EXPECT_EQ(Coluna("CONTROLE"), "E|I|J");
    EXPECT_EQ(Coluna("NOM_CURSO"), "Ciência da Computação|Ciência da Computação|Matemática");
    // Coluna has left the cursor at the end, so this reads the last row. The text is the date Abre
    // set, 5 March 2009, written out in Portuguese.
    EXPECT_EQ(Bases->DsMySqlQuery1->FieldByName("VALIDADE")->GetAsString(), "05 de março de 2009");
    ASSERT_EQ(Previstos.size(), 1u);
    EXPECT_EQ(Previstos[0], (Layouts / "Carteira.rlf").string());
    EXPECT_TRUE(frmImprimeCarteraEstudantil->ImprimeControle->GetEnabled());

    Click(frmImprimeCarteraEstudantil->ImprimeControle);
    ASSERT_EQ(Previstos.size(), 2u);
    EXPECT_EQ(Previstos[1], (Layouts / ArquivoControleDeRetirada).string());
    // The same three rows again: printing the control list has not changed the query's result.
    EXPECT_EQ(Coluna("MATRICULA"), "23C005|24C004|24M001");
}

TEST_F(CarteiraTest, PrintingTheListGivesItsStudentsOnly) {
    Abre();
    Click(frmImprimeCarteraEstudantil->ImprimeSelecionados);
    Adiciona("24M001");
    Adiciona("23C005");
    Click(frmImprimeCarteraEstudantil->BitBtn2);
    // The students were added as 24M001, 23C005 and come out the other way round, so the order is
    // the query's and not the list's. 24C004 could be printed too, but is not on the list and
    // stays out.
    EXPECT_EQ(Coluna("MATRICULA"), "23C005|24M001");
    EXPECT_EQ(Previstos.size(), 1u);
}

TEST_F(CarteiraTest, StudentsWithoutAPhotoAreListedByGroupCourseAndName) {
    Abre();
    Click(frmImprimeCarteraEstudantil->Button1);
    EXPECT_EQ(Coluna("MATRICULA"), "23C001|23C002|24C001|24C003|24M002");
    ASSERT_EQ(Previstos.size(), 1u);
    EXPECT_EQ(Previstos[0], (Layouts / ArquivoAlunosSemFoto).string());
    // This list enables the control list button as well, not only a card print.
    EXPECT_TRUE(frmImprimeCarteraEstudantil->ImprimeControle->GetEnabled());

    // With a photo for everyone the query finds no rows, which must give a message instead of an
    // empty report.
    ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET FOTO = \"jpeg\"");
    Click(frmImprimeCarteraEstudantil->Button1);
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
    EXPECT_EQ(Dialogos.Responder.Messages[0].Text,
              "Não existem no sistema alunos com matrícula ATIVA, sem fotografia.");
    EXPECT_EQ(Dialogos.Responder.Messages[0].DlgType, TMsgDlgType::mtInformation);
    // Still the one preview from the first click.
    EXPECT_EQ(Previstos.size(), 1u);
}

TEST_F(CarteiraTest, WithoutAChoiceOrALayoutNothingIsShown) {
    Abre();
    // Neither radio button, or an empty list: the user is told what to choose.
    Click(frmImprimeCarteraEstudantil->BitBtn2);
    Click(frmImprimeCarteraEstudantil->ImprimeSelecionados);
    Click(frmImprimeCarteraEstudantil->BitBtn2);
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 2u);
    EXPECT_EQ(Dialogos.Responder.Messages[0].Text,
              "Escolha quais carteiras imprimir: \"De todos alunos matriculados.\" ou \"Dos alunos abaixo "
              "selecionados:\".");
    EXPECT_EQ(Dialogos.Responder.Messages[1].Text,
              "Adicione à lista os números de matrícula dos alunos cujas carteiras serão impressas.");
    // A layout file that does not exist.
    frmImprimeCarteraEstudantil->NomeCarteira->SetText((Layouts / "nao-existe.rlf").string());
    // With all students chosen the list no longer matters, so the missing file is the only thing
    // left to stop the print.
    Click(frmImprimeCarteraEstudantil->ImprimeTodos);
    Click(frmImprimeCarteraEstudantil->BitBtn2);
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 3u);
    // Said wholly in Portuguese.
    EXPECT_EQ(Dialogos.Responder.Messages[2].Text,
              "Não é possível abrir o arquivo \"" + (Layouts / "nao-existe.rlf").string() +
                  "\". O arquivo ou a pasta não existe.");
    EXPECT_TRUE(Previstos.empty());
    // Stays disabled because no attempt got as far as a print.
    EXPECT_FALSE(frmImprimeCarteraEstudantil->ImprimeControle->GetEnabled());
}

TEST_F(CarteiraTest, TheShippedLayoutsPrintTheCardsAndBothLists) {
    // A real photo for one card.
    GravaFotoDeTeste(Pasta.Pasta(), "24M001");
    // Asking for the list without photos gives three texts: the card, the control list and that
    // list.
    const std::vector<std::string> textos = ImprimeEnviados(EncodeDate(2009, 3, 5), true);

    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
    ASSERT_EQ(textos.size(), 3u);
    // Each text is searched for on its own, so its place on the page does not matter; on failure
    // the whole PDF text is shown.
    for (const char* esperado : {"CARTEIRA DE ESTUDANTE", "JOÃO PEDRO SANTOS", "24M001", "Matemática",
                                 "05 de março de 2009"})
        EXPECT_NE(textos[0].find(esperado), std::string::npos) << esperado << "\n" << textos[0];
    // Every heading of the lists prints whole.
    for (const char* esperado : {"CONTROLE DE RETIRADA DE CARTEIRAS ESTUDANTIS", "JOÃO PEDRO SANTOS", "Grupo",
                                 "Matrícula", "Nome", "Curso", "Assinatura"})
        EXPECT_NE(textos[1].find(esperado), std::string::npos) << esperado << "\n" << textos[1];
    for (const char* esperado : {"ALUNOS COM MATRÍCULA ATIVA SEM FOTOGRAFIA", "ANA BEATRIZ SOUZA", "Grupo", "Matrícula",
                                 "Nome", "Curso", "Página: 1/1"})
        EXPECT_NE(textos[2].find(esperado), std::string::npos) << esperado << "\n" << textos[2];
    // The card is copied out for viewing only when the variable is set; an older copy is
    // overwritten so that repeated runs do not fail.
    if (const char* grabs = std::getenv("QUORVIA_GRAB_DIR")) {
        std::filesystem::create_directories(grabs);
        std::filesystem::copy_file(Pasta.Pasta() / "impresso0.pdf", std::filesystem::path(grabs) / "app-carteira.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

// A name of emoji and accents as long as the column holds, and a validity
// on the calendar's last day, print whole on the card and in the control list.
TEST_F(CarteiraTest, ANameOfEmojiAsLongAsTheColumnAndTheLastDayPrintWhole) {
    GravaFotoDeTeste(Pasta.Pasta(), "24M001");
    std::string nome = "😀 JOÃO 👩‍🎓 ";
    // 80 characters: each byte that does not continue a character starts one.
    const auto caracteres = [](const std::string& t) {
        // In UTF-8 a continuation byte has the form 10xxxxxx. "Ç" is C3 87: C3 masked gives C0 and
        // counts, 87 masked gives 80 and does not, so it is one character. The start of the name
        // has 11, counting the joined emoji as three, and the loop adds 69.
        return std::count_if(t.begin(), t.end(), [](char b) { return (static_cast<unsigned char>(b) & 0xC0) != 0x80; });
    };
    while (caracteres(nome) < 80) nome += "Ç";
    ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET NOME = '" + nome + "' WHERE MATRICULA = '24M001'");
    // Another scope guard: the pointer only has to be non-null for the deleter to run. It restores
    // the name even when an ASSERT ends the test early, as other tests expect JOÃO PEDRO SANTOS.
    std::unique_ptr<const char, void (*)(const char*)> restaura("24M001", [](const char*) {
        ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET NOME = 'JOÃO PEDRO SANTOS' WHERE MATRICULA = '24M001'");
    });
    // Shows that the database kept the whole name, so a later failure is about printing and not
    // about storage.
    ASSERT_EQ(ValorSQL("SELECT NOME FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24M001'"), nome);

    const std::vector<std::string> textos = ImprimeEnviados(EncodeDate(9999, 12, 31), false);

    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
    ASSERT_EQ(textos.size(), 2u);
    EXPECT_NE(textos[0].find("Válida até 31 de dezembro de 9999"), std::string::npos) << textos[0];
    // The list wraps the name over its lines: every one of its letters is there.
    const auto letras = [](const std::string& t) {
        std::size_t n = 0;
        // Searching from at + 1 lands inside the two-byte letter just found, so the next one is
        // not skipped.
        for (std::size_t at = t.find("Ç"); at != std::string::npos; at = t.find("Ç", at + 1)) ++n;
        return n;
    };
    // Counting letters works across line breaks, where a search for the whole name would fail. The
    // counts must be equal, so neither a lost nor a repeated letter passes.
    EXPECT_EQ(letras(textos[1]), letras(nome)) << textos[1];
    EXPECT_NE(textos[1].find("JOÃO"), std::string::npos) << textos[1];
}

TEST_F(CarteiraTest, EditarOpensTheChosenLayoutInTheDesigner) {
    // TearDown restores only the preview hook, so this test saves the designer hook itself.
    const auto designerAnterior = rpDesignReportProc;
    std::vector<std::string> desenhados;
    rpDesignReportProc = [&desenhados](TrpReport* Report) { desenhados.push_back(Report->FileName); };
    Abre();
    Click(frmImprimeCarteraEstudantil->BitBtn1);
    // Put back before the first ASSERT, which could leave the test early with the hook still
    // pointing at the local vector.
    rpDesignReportProc = designerAnterior;
    ASSERT_EQ(desenhados.size(), 1u);
    EXPECT_EQ(desenhados[0], (Layouts / "Carteira.rlf").string());
}

TEST_F(CarteiraTest, TheMenuCommandOpensTheWindowModal) {
    Dialogos.Responder.OnModal = [](TCustomForm* form) {
        EXPECT_EQ(form, frmImprimeCarteraEstudantil);
        // Setting a modal result closes the window, which lets the menu click below return.
        form->SetModalResult(mrCancel);
    };
    Jan_Inicial->ImprCarteiraEstudante->Click();
    EXPECT_EQ(Dialogos.Responder.ModalForms.size(), 1u);
}

TEST_F(CarteiraTest, FromTheMenuTheFileEditsButtonTakesTheLayoutFileChosenInTheDialog) {
    const std::string layout = (Layouts / "Carteira.rlf").string();
    std::string texto, carregado;
    TOpenOptions opcoes;
    // What the checks need is copied into locals while the window is open, and compared after the
    // click has returned.
    Dialogos.Responder.OnModal = [&](TCustomForm* form) {
        ASSERT_EQ(form, frmImprimeCarteraEstudantil);
        TScFilenameEdit* edit = frmImprimeCarteraEstudantil->NomeCarteira;
        opcoes = edit->GetDialogOptions();
        Dialogos.Responder.FileAnswers.push_back(std::vector<std::string>{layout});
        Click(edit->GetButton());
        texto = edit->GetText();
        // The report's own file name shows that the layout was loaded, not just written into the
        // box.
        carregado = frmImprimeCarteraEstudantil->rpReport1->FileName;
        form->SetModalResult(mrCancel);
    };
    Jan_Inicial->ImprCarteiraEstudante->Click();
    ASSERT_EQ(Dialogos.Responder.ModalForms.size(), 1u);
    ASSERT_EQ(Dialogos.Responder.Files.size(), 1u);
    EXPECT_EQ(Dialogos.Responder.Files[0].Title, "Selecione o Arquivo de  Carteira");
    EXPECT_TRUE(opcoes.Contains(TOpenOption::ofReadOnly));
    // The bare path (no quotes), loaded and remembered.
    EXPECT_EQ(texto, layout);
    EXPECT_EQ(carregado, layout);
    EXPECT_EQ(TIniFile(Pasta.Ini().string()).ReadString("Servidor", "ArquivoCarteira", ""), layout);
}

}  // namespace
