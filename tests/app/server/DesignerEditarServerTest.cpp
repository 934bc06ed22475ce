// "Editar" in the ID-card window, reached from the main menu: the designer
// opens on the chosen layout, a dragged object and Save change the file,
// and the cards printed afterwards follow the changed layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>

#include "app/Quorvia_ImprimeCarteiraEstudantil.h"
#include "app/Quorvia_MenuPrinc.h"
#include "app/server/AppServerConsulta.h"
#include "app/server/AppServerSupport.h"
#include "gui/Jpeg.h"
#include "gui/Printers.h"
#include "report/RP_BarC.h"
#include "report/RP_Memo.h"
#include "report/RP_Page.h"
#include "report/RP_Report.h"
#include "report/designer/RP_Desgn.h"
#include "report/designer/RP_Edit.h"
#include "rtl/DateUtils.h"
#include "rtl/Registry.h"

using namespace guitest;

namespace {

// The left edge (points) of the first word of a PDF equal to word; -1 when absent.
double WordLeft(const std::filesystem::path& pdf, const std::string& word) {
    // With -bbox, pdftotext writes each word as a <word> element with its box in points, and the
    // final "-" sends that to standard output, where the pipe picks it up. The single quotes keep
    // a path with spaces in one argument.
    const std::string comando = "pdftotext -bbox '" + pdf.string() + "' -";
    // pclose as the deleter ends the pipe and reaps the child on every way out of the function.
    std::unique_ptr<FILE, int (*)(FILE*)> saida(popen(comando.c_str(), "r"), pclose);
    std::string html;
    char bloco[4096];
    while (std::size_t n = fread(bloco, 1, sizeof bloco, saida.get())) html.append(bloco, n);
    // The word goes into the pattern unescaped, so pass plain letters: a dot or bracket would be
    // read as regex syntax. It must fill the whole element, so "CARTEIRA" does not match
    // "CARTEIRAS"; [^>]* skips the other three box attributes.
    const std::regex palavra("<word xMin=\"([0-9.]+)\"[^>]*>" + word + "</word>");
    std::smatch m;
    // The pattern takes digits and dots alone, so a found edge is never negative and -1 cannot be
    // mistaken for one.
    return std::regex_search(html, m, palavra) ? std::stod(m[1]) : -1;
}

// Binary mode keeps the comparison byte for byte. A file that cannot be opened reads as an empty
// string, not as an error.
std::string Bytes(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

class EditarTest : public AppServerTest {};

// One visit to the card window prints, edits the layout and prints again, so the two PDFs differ
// by the edit alone.
TEST_F(EditarTest, EditarMovesAnObjectSavesTheLayoutAndPrintingFollowsIt) {
    TRegistry::SetStoreFileName((Pasta.Pasta() / "registry.ini").string());
    rpStartup();
    rpDesignerStartup();
    rpRegistryRoot = "Software\\DovoRurazu\\EditarTest";
    // With all photos cleared, the student given one below is the only one who has any.
    ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET FOTO = NULL");
    // One student with a real photo.
    GravaFotoDeTeste(Pasta.Pasta(), "24M001");
    Application->InsertComponent(Bases);
    // The deleter takes Bases out of Application without destroying it, and runs even when an
    // ASSERT returns early from the test.
    std::unique_ptr<TComponent, void (*)(TComponent*)> devolve(Bases, [](TComponent* b) {
        Application->RemoveComponent(b);
    });

    // Save overwrites the layout in use, so the test edits a copy and leaves the one in the source
    // tree as it was.
    const std::filesystem::path layout = Pasta.Pasta() / "CarteiraEstudantil.rlf";
    std::filesystem::copy_file(std::string(QUORVIA_SOURCE_DIR) + "/app/carteiras/CarteiraEstudantil.rlf", layout);
    const std::string original = Bytes(layout);
    Pasta.EscreveIni("[Servidor]\nArquivoCarteira=" + layout.string() + "\n");

    std::vector<std::filesystem::path> impressos;
    const auto previewAnterior = rpShowPreviewProc;
    rpShowPreviewProc = [&](TrpReport* Relatorio, const std::string&) {
        impressos.push_back(Pasta.Pasta() / ("impresso" + std::to_string(impressos.size()) + ".pdf"));
        Printer()->SetPrinterIndex(-1);
        Printer()->OutputFileName = impressos.back().string();
        Relatorio->PrintPreparedReport("", 1);
    };

    TResponderScope dialogos;
    TrpDesignerForm* designer = rpDesignerForm();
    int movidoDe = 0, movidoPara = 0;
    // The calls nest: while the card window's call waits in its click on "Editar", the designer
    // opens and calls this handler again. An ASSERT in here leaves the handler, not the test.
    dialogos.Responder.OnModal = [&](TCustomForm* form) {
        if (form == designer) {
            // Drag the card's title 36 pixels to the right, then Save.
            TrpView* titulo = nullptr;
            for (TrpView* v : designer->Page->Objects)
                if (v->Memo->GetText().find("CARTEIRA DE ESTUDANTE") != std::string::npos) titulo = v;
            ASSERT_NE(titulo, nullptr);
            movidoDe = titulo->Left;
            // The object's own position serves directly as surface coordinates. Pressing at its
            // centre keeps clear of its edges.
            const int x = titulo->Left + titulo->Width / 2, y = titulo->Top + titulo->Height / 2;
            TrpDesignerPage* superficie = designer->PageView;
            SendMouse(superficie, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
            // Qt's convention for a drag: a move names no button of its own but lists the left one
            // as held, while the release names the left button and lists none as held.
            SendMouse(superficie, QEvent::MouseMove, x + 36, y, Qt::NoButton, Qt::LeftButton);
            SendMouse(superficie, QEvent::MouseButtonRelease, x + 36, y, Qt::LeftButton, Qt::NoButton);
            movidoPara = titulo->Left;
            // Saving before leaving matters: closing with unsaved changes would raise a question,
            // and the test expects no messages.
            EXPECT_TRUE(ClickMenuItem(designer, designer->N20));
            Click(designer->ExitB);
            return;
        }
        // The progress window of report preparing works by itself.
        if (form != frmImprimeCarteraEstudantil) return;
        frmImprimeCarteraEstudantil->Validade->SetDate(EncodeDate(2009, 3, 5));
        Click(frmImprimeCarteraEstudantil->ImprimeSelecionados);
        frmImprimeCarteraEstudantil->Edit1->SetText("24M001");
        Click(frmImprimeCarteraEstudantil->AdMatricula);
        // This first print must come before "Editar", as it records where the title stood in the
        // unchanged layout; the same button afterwards prints with the changed one.
        Click(frmImprimeCarteraEstudantil->BitBtn2);
        Click(frmImprimeCarteraEstudantil->BitBtn1);   // "Editar"
        Click(frmImprimeCarteraEstudantil->BitBtn2);
        form->SetModalResult(mrCancel);
    };
    Jan_Inicial->ImprCarteiraEstudante->Click();
    rpShowPreviewProc = previewAnterior;

    EXPECT_TRUE(dialogos.Responder.Messages.empty());
    // Both values stay 0 if the designer never opened, and 0 against 36 then fails.
    EXPECT_EQ(movidoPara, movidoDe + 36);
    EXPECT_NE(Bytes(layout), original) << "Save wrote the layout";
    // An ASSERT, because the lines below index both entries.
    ASSERT_EQ(impressos.size(), 2u);
    const double antes = WordLeft(impressos[0], "CARTEIRA");
    const double depois = WordLeft(impressos[1], "CARTEIRA");
    // Rules out the -1 of a missing word before the difference is taken. The shift expected below
    // is 10 mm / 25.4 * 72 = 28.35 points.
    ASSERT_GT(antes, 0);
    // 36 design pixels are 10 mm, about 28 points.
    EXPECT_NEAR(depois - antes, 28.35, 2.0);

    rpDesignerShutdown();
    TRegistry::SetStoreFileName("");
}

TEST_F(EditarTest, TheBarcodeGetsItsEditorAndAFailedOpenLeavesTheLayoutToSave) {
    TRegistry::SetStoreFileName((Pasta.Pasta() / "registry.ini").string());
    rpStartup();
    rpDesignerStartup();
    rpRegistryRoot = "Software\\DovoRurazu\\EditarTest";
    const std::filesystem::path layout = Pasta.Pasta() / "CarteiraEstudantil.rlf";
    std::filesystem::copy_file(std::string(QUORVIA_SOURCE_DIR) + "/app/carteiras/CarteiraEstudantil.rlf", layout);
    const std::string original = Bytes(layout);
    const std::filesystem::path cortado = Pasta.Pasta() / "Cortado.rlf";
    // The first half of a real layout: it starts as a valid file does and ends too early.
    std::ofstream(cortado, std::ios::binary) << original.substr(0, original.size() / 2);
    Pasta.EscreveIni("[Servidor]\nArquivoCarteira=" + layout.string() + "\n");

    TResponderScope dialogos;
    TrpDesignerForm* designer = rpDesignerForm();
    std::size_t objetos = 0;
    std::vector<std::string> editores;
    uint8_t textoVisivel = 0;
    // Three levels can nest here: the card window opens the designer, and the double click in the
    // designer opens the barcode's editor.
    dialogos.Responder.OnModal = [&](TCustomForm* form) {
        if (auto* barras = dynamic_cast<TrpBarCodeForm*>(form)) {
            editores.push_back("barras");
            // Flipping the option, rather than setting it, guarantees a change whatever the layout
            // holds.
            barras->ckViewText->SetChecked(!barras->ckViewText->GetChecked());
            Click(barras->bOk);
            return;
        }
        // The text editor is not expected. It is cancelled so that the run goes on, and its entry
        // in the list makes the comparison after the double click fail.
        if (dynamic_cast<TrpEditorForm*>(form)) {
            editores.push_back("texto");
            form->SetModalResult(mrCancel);
            return;
        }
        if (form == designer) {
            // The window the user works in: maximised, its template folder
            // the demo's.
            EXPECT_TRUE(designer->GetWidget()->isMaximized());
            EXPECT_EQ(rpTemplateDir, PastaDeModelos);
            TrpBarCodeView* barras = nullptr;
            for (TrpView* v : designer->Page->Objects)
                if (auto* b = dynamic_cast<TrpBarCodeView*>(v)) barras = b;
            ASSERT_NE(barras, nullptr);
            // Taken before the double click, as the value that both the edited object and the
            // saved file must differ from.
            textoVisivel = barras->Param.cShowText;
            objetos = designer->Page->Objects.size();
            DoubleClick(designer->PageView, barras->Left + 3, barras->Top + 3);
            EXPECT_EQ(editores, std::vector<std::string>{"barras"});
            EXPECT_NE(barras->Param.cShowText, textoVisivel);
            // A cut-off file does not load; Save then writes the layout shown.
            dialogos.Responder.FileAnswers = {std::vector<std::string>{cortado.string()}};
            EXPECT_TRUE(ClickMenuItem(designer, designer->N19));
            // The changed barcode is saved first (Yes), then the file fails.
            ASSERT_EQ(dialogos.Responder.Messages.size(), 2u);
            EXPECT_EQ(dialogos.Responder.Messages[0].Text, "Save changes to CarteiraEstudantil.rlf?");
            EXPECT_EQ(dialogos.Responder.Messages[1].Text, "Unsupported RLF format");
            EXPECT_EQ(designer->Page->Objects.size(), objetos);
            // The name must still be the layout's, or the Save that follows would write over the
            // cut-off file.
            EXPECT_EQ(designer->FileName, layout.string());
            EXPECT_TRUE(ClickMenuItem(designer, designer->N20));
            Click(designer->ExitB);
            return;
        }
        if (form != frmImprimeCarteraEstudantil) return;
        Click(frmImprimeCarteraEstudantil->BitBtn1);   // "Editar"
        form->SetModalResult(mrCancel);
    };
    Jan_Inicial->ImprCarteiraEstudante->Click();

    // Still 0 if the designer's branch was never reached, so this shows that the checks inside the
    // handler ran.
    ASSERT_GT(objetos, 0u);
    // A fresh report reads the file back, so the checks see what was written and not what the
    // designer holds in memory.
    TrpReport relido(nullptr);
    relido.LoadFromFile(layout.string());
    ASSERT_TRUE(relido.LoadOK);
    ASSERT_EQ(relido.Pages->GetPage(0)->Objects.size(), objetos);
    bool achou = false;
    // As in the handler, the last barcode on the page decides, so both look at the same object;
    // without a barcode achou stays false.
    for (TrpView* v : relido.Pages->GetPage(0)->Objects)
        if (auto* b = dynamic_cast<TrpBarCodeView*>(v)) achou = b->Param.cShowText != textoVisivel;
    EXPECT_TRUE(achou) << "the barcode's changed option was saved";
    EXPECT_EQ(Bytes(cortado).size(), original.size() / 2) << "the cut-off file was left alone";

    rpDesignerShutdown();
    TRegistry::SetStoreFileName("");
}

// The designer's preview, opened from "Editar" before anything was printed,
// shows the cards printing would make: every student with a photo when no
// list was chosen, the listed students when one was.
TEST_F(EditarTest, ThePreviewInTheDesignerShowsTheCardsPrintingWouldMake) {
    TRegistry::SetStoreFileName((Pasta.Pasta() / "registry.ini").string());
    rpStartup();
    rpDesignerStartup();
    rpRegistryRoot = "Software\\DovoRurazu\\EditarTest";
    ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET FOTO = NULL");
    GravaFotoDeTeste(Pasta.Pasta(), "24M001");
    GravaFotoDeTeste(Pasta.Pasta(), "23C001");
    Application->InsertComponent(Bases);
    std::unique_ptr<TComponent, void (*)(TComponent*)> devolve(Bases, [](TComponent* b) {
        Application->RemoveComponent(b);
    });
    const std::filesystem::path layout = Pasta.Pasta() / "CarteiraEstudantil.rlf";
    std::filesystem::copy_file(std::string(QUORVIA_SOURCE_DIR) + "/app/carteiras/CarteiraEstudantil.rlf", layout);
    Pasta.EscreveIni("[Servidor]\nNome=" + ServidorTeste() + "\nLoginPrompt=0\nArquivoCarteira=" + layout.string() + "\n");

    // Empty means that no preview has run; each case clears it first, so a PDF from the case
    // before cannot pass for its own.
    std::filesystem::path previa;
    const auto previewAnterior = rpShowPreviewProc;
    rpShowPreviewProc = [&](TrpReport* Relatorio, const std::string&) {
        previa = Pasta.Pasta() / "previa.pdf";
        Printer()->SetPrinterIndex(-1);
        Printer()->OutputFileName = previa.string();
        Relatorio->PrintPreparedReport("", 1);
    };
    // One row per choice of students, with the texts its PDF must contain and those it must not.
    struct Caso {
        const char* Selecionado;   // "": no choice made
        std::vector<std::string> Presentes, Ausentes;
    };
    const Caso casos[] = {
        {"", {"JOÃO PEDRO SANTOS", "24M001", "ANA BEATRIZ SOUZA", "23C001"}, {}},
        {"23C001", {"ANA BEATRIZ SOUZA", "23C001"}, {"JOÃO PEDRO SANTOS", "24M001"}},
    };
    TResponderScope dialogos;
    TrpDesignerForm* designer = rpDesignerForm();
    Jan_Inicial->Show();
    Application->ProcessMessages();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Selecionado);
        previa.clear();
        // Set anew in each pass because it captures that pass's caso by reference.
        dialogos.Responder.OnModal = [&](TCustomForm* form) {
            if (form == designer) {
                Click(designer->FileBtn4);   // "Preview report"
                SaveGrab(designer, std::string("app-carteira-designer-") + (*caso.Selecionado ? "lista" : "todos"));
                Click(designer->ExitB);
                return;
            }
            if (form != frmImprimeCarteraEstudantil) return;
            // Tests the first character: the empty string of the first case skips the choice,
            // leaving the window as it opened.
            if (*caso.Selecionado) {
                Click(frmImprimeCarteraEstudantil->ImprimeSelecionados);
                frmImprimeCarteraEstudantil->Edit1->SetText(caso.Selecionado);
                Click(frmImprimeCarteraEstudantil->AdMatricula);
            }
            // Nothing is printed from this window beforehand, so the designer's preview has to
            // gather the cards itself.
            Click(frmImprimeCarteraEstudantil->BitBtn1);   // "Editar"
            form->SetModalResult(mrCancel);
        };
        ASSERT_TRUE(ClickMenuItem(Jan_Inicial, Jan_Inicial->ImprCarteiraEstudante));
        EXPECT_TRUE(dialogos.Responder.Messages.empty());
        ASSERT_FALSE(previa.empty()) << "the preview ran";
        const std::string texto = TextoPdf(previa);
        for (const std::string& nome : caso.Presentes) EXPECT_NE(texto.find(nome), std::string::npos) << nome;
        for (const std::string& nome : caso.Ausentes) EXPECT_EQ(texto.find(nome), std::string::npos) << nome;
        // When the variable names a folder, the PDF is kept there for viewing, replacing the one
        // from an earlier run.
        if (const char* grabs = std::getenv("QUORVIA_GRAB_DIR"))
            std::filesystem::copy_file(previa,
                                       std::filesystem::path(grabs) /
                                           (std::string("app-carteira-previa-") + (*caso.Selecionado ? "lista" : "todos") + ".pdf"),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    rpShowPreviewProc = previewAnterior;
    rpDesignerShutdown();
    TRegistry::SetStoreFileName("");
}

}  // namespace
