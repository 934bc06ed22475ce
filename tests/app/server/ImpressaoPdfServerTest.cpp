// Printing as staff do on a machine without a printer: the window reached
// from the main menu, its preview's "Print", the print dialog on the PDF
// printer, the file name asked for, and the PDF read back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "app/server/AppServerConsulta.h"
#include "app/server/AppServerSupport.h"
#include "gui/Printers.h"
#include "report/RP_Page.h"
#include "report/RP_PrDlg.h"
#include "report/RP_Prntr.h"
#include "report/RP_Report.h"
#include "report/RP_View.h"

using namespace guitest;

namespace {

class ImpressaoPdfTest : public AppServerTest {
protected:
    TResponderScope Dialogos;
    std::string Busca;
    // What the print dialog listed and had chosen.
    std::vector<std::string> Impressoras;
    std::string Escolhida;
    int Previas = 0;
    // The preview is grabbed under this name before it prints (none: not grabbed).
    std::string GrabDaPrevia;
    std::function<void(TCustomForm*)> NaJanela;
    std::function<void(TCustomForm*)> AnteriorModal;
    decltype(rpShowPreviewProc) PreviaAnterior;

    void SetUp() override {
        AppServerTest::SetUp();
        const std::string carteira = std::string(QUORVIA_SOURCE_DIR) + "/app/carteiras/CarteiraEstudantil.rlf";
        Pasta.EscreveIni("[Servidor]\nNome=" + ServidorTeste() + "\nLoginPrompt=0\nArquivoCarteira=" + carteira + "\n");
        // The program's printer as a machine without printers has it.
        Printer()->GetPrinters()->Clear();
        Printer()->GetPrinters()->Add(TPrinter::PdfPrinterName);
        Printer()->SetPrinterIndex(0);
        Printer()->OutputFileName.clear();
        rpStartup();
        PreviaAnterior = rpShowPreviewProc;
        rpRegisterPreview();
        Application->InsertComponent(Bases);
        Dialogos.Responder.OnModal = [this](TCustomForm* form) {
            if (form == frmLocalizaAluno) {
                TypeText(frmLocalizaAluno->matricula, Busca);
                Click(frmLocalizaAluno->BitBtn1);
            } else if (auto* previa = dynamic_cast<TrpPreviewForm*>(form)) {
                ++Previas;
                ASSERT_TRUE(previa->PrintBtn->GetEnabled()) << "the PDF printer makes printing possible";
                if (!GrabDaPrevia.empty()) {
                    Application->ProcessMessages();
                    SaveGrab(previa, GrabDaPrevia);
                }
                Click(previa->PrintBtn);
                Click(previa->ExitBtn);
            } else if (auto* dialogo = dynamic_cast<TrpPrintForm*>(form)) {
                for (int i = 0; i < dialogo->CB1->GetItems()->GetCount(); ++i)
                    Impressoras.push_back(dialogo->CB1->GetItems()->Get(i));
                Escolhida = dialogo->CB1->GetText();
                Click(dialogo->Button1);
            } else if (NaJanela) {
                NaJanela(form);
            }
        };
        Jan_Inicial->Show();
    }
    void TearDown() override {
        rpShowPreviewProc = PreviaAnterior;
        Application->RemoveComponent(Bases);
        if (frmHistorico->GetVisible()) frmHistorico->Close();
    }
    void Escolhe(TMenuItem* Item, const std::string& Numero = "") {
        Busca = Numero;
        ASSERT_TRUE(ClickMenuItem(Jan_Inicial, Item)) << Item->GetCaption();
    }
    // The file dialog is answered with this file; the PDF must be there after.
    std::filesystem::path RespondeArquivo(const std::string& Nome) {
        const std::filesystem::path pdf = Pasta.Pasta() / Nome;
        Dialogos.Responder.FileAnswers.push_back(std::vector<std::string>{pdf.string()});
        return pdf;
    }
    // The ID-card window, when it opens, prints the card of that student alone.
    void ImprimeCarteiraDe(const std::string& Numero) {
        NaJanela = [Numero](TCustomForm* form) {
            if (form != frmImprimeCarteraEstudantil) return;
            Click(frmImprimeCarteraEstudantil->ImprimeSelecionados);
            frmImprimeCarteraEstudantil->Edit1->SetText(Numero);
            Click(frmImprimeCarteraEstudantil->AdMatricula);
            Click(frmImprimeCarteraEstudantil->BitBtn2);
            form->Close();
        };
    }
    void CopiaParaGrabs(const std::filesystem::path& Pdf, const std::string& Nome) {
        if (const char* grabs = std::getenv("QUORVIA_GRAB_DIR")) {
            std::filesystem::create_directories(grabs);
            std::filesystem::copy_file(Pdf, std::filesystem::path(grabs) / Nome,
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
};

// The "Title:" line of pdfinfo.
std::string TituloPdf(const std::filesystem::path& Pdf) {
    const std::string comando = "pdfinfo '" + Pdf.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> saida(popen(comando.c_str(), "r"), pclose);
    char linha[1024];
    while (fgets(linha, sizeof linha, saida.get())) {
        std::string texto = linha;
        if (texto.rfind("Title:", 0) != 0) continue;
        texto = texto.substr(6);
        const auto inicio = texto.find_first_not_of(' ');
        const auto fim = texto.find_last_not_of(" \n");
        return inicio == std::string::npos ? std::string() : texto.substr(inicio, fim - inicio + 1);
    }
    return {};
}

TEST_F(ImpressaoPdfTest, TheTranscriptPrintsFromItsPreviewToAPdfFile) {
    // A subject outside the curriculum: its period reads "Extra-Curr.".
    ExecutaSQLTeste("INSERT INTO quorvdb.NOTAS (MATRICULA, COD_DISC, SEMESTRE, ANO, TURMA, STATUS, NOTA, PERC_FREQ) "
                    "VALUES ('23C003', 'MAT201', '2', '2024', 'A', 'A', 7.5, 75.50)");
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
    ASSERT_TRUE(frmHistorico->GetVisible());
    const std::filesystem::path pdf = RespondeArquivo("historico.pdf");
    Click(frmHistorico->BitBtn4);
    ExecutaSQLTeste("DELETE FROM quorvdb.NOTAS WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT201'");

    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
    EXPECT_EQ(Previas, 1);
    EXPECT_EQ(Impressoras, std::vector<std::string>{"Imprimir em arquivo PDF"});
    EXPECT_EQ(Escolhida, "Imprimir em arquivo PDF");
    ASSERT_EQ(Dialogos.Responder.Files.size(), 1u);
    const TFileRequest& pedido = Dialogos.Responder.Files[0];
    EXPECT_TRUE(pedido.Save);
    EXPECT_EQ(pedido.Title, "Imprimir em arquivo PDF");
    EXPECT_EQ(pedido.DefaultExt, "pdf");
    EXPECT_EQ(std::filesystem::path(pedido.FileName).extension(), ".pdf");
    // The name offered and the PDF's title are the report's own title.
    EXPECT_EQ(pedido.FileName, "Histórico.pdf");
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(TituloPdf(pdf), "Histórico");
    CopiaParaGrabs(pdf, "app-historico-pdf.pdf");
    const std::string texto = TextoPdf(pdf);
    for (const char* esperado : {"HISTÓRICO PARA SIMPLES CONFERÊNCIA", "23C003", "CARLA MENDES DA SILVA", "MAT101",
                                 "Cálculo Diferencial e Integral I", "Período", "Situação", "Página: 1/1"})
        EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << "\n" << texto;
    // The period column holds "Extra-Curr." on one line, beside the
    // subject's row.
    bool naLinha = false;
    for (std::size_t at = 0, fim; at < texto.size(); at = fim + 1) {
        fim = texto.find('\n', at);
        if (fim == std::string::npos) fim = texto.size();
        const std::string linha = texto.substr(at, fim - at);
        if (linha.find("MAT201") != std::string::npos && linha.find("Extra-Curr.") != std::string::npos) naLinha = true;
    }
    EXPECT_TRUE(naLinha) << texto;
}

// A word of a PDF's text and its box, in points from the page's top left.
struct TPalavraPdf {
    std::string Texto;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};

// The words of a PDF's first page (pdftotext -bbox).
std::vector<TPalavraPdf> PalavrasPdf(const std::filesystem::path& Pdf) {
    const std::string comando = "pdftotext -bbox -f 1 -l 1 '" + Pdf.string() + "' -";
    std::unique_ptr<FILE, int (*)(FILE*)> saida(popen(comando.c_str(), "r"), pclose);
    std::string xml;
    char bloco[4096];
    while (std::size_t n = fread(bloco, 1, sizeof bloco, saida.get())) xml.append(bloco, n);
    std::vector<TPalavraPdf> palavras;
    for (std::size_t at = xml.find("<word "); at != std::string::npos; at = xml.find("<word ", at + 1)) {
        TPalavraPdf palavra;
        const auto atributo = [&](const char* Nome) {
            const std::size_t valor = xml.find(std::string(Nome) + "=\"", at) + std::strlen(Nome) + 2;
            return std::strtod(xml.c_str() + valor, nullptr);
        };
        palavra.XMin = atributo("xMin");
        palavra.YMin = atributo("yMin");
        palavra.XMax = atributo("xMax");
        palavra.YMax = atributo("yMax");
        const std::size_t inicio = xml.find('>', at) + 1;
        palavra.Texto = xml.substr(inicio, xml.find("</word>", inicio) - inicio);
        palavras.push_back(palavra);
    }
    return palavras;
}

// A grade stored with many decimals (the row editor takes any real from 0
// to 10) prints whole on its row's one line, with up to two decimals as the
// column holds, where its digits wrapped over several lines of the column;
// grades of two decimals or fewer print as they always did.
TEST_F(ImpressaoPdfTest, AGradeOfManyDecimalsPrintsWholeOnItsLine) {
    const struct {
        const char *Nota, *Impressa;
    } casos[] = {{"7.1234567891", "7,12"}, {"9.99999", "10"}, {"7.25", "7,25"}, {"8.5", "8,5"}, {"6", "6"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nota);
        ExecutaSQLTeste(std::string("UPDATE quorvdb.NOTAS SET NOTA = ") + caso.Nota + ", NOTA2 = " + caso.Nota +
                        " WHERE MATRICULA = '23C003' AND COD_DISC = 'MAT101'");
        Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
        ASSERT_TRUE(frmHistorico->GetVisible());
        const std::filesystem::path pdf = RespondeArquivo("nota.pdf");
        Click(frmHistorico->BitBtn4);
        frmHistorico->Close();
        ASSERT_TRUE(std::filesystem::exists(pdf));
        const std::vector<TPalavraPdf> palavras = PalavrasPdf(pdf);
        const auto codigo = std::find_if(palavras.begin(), palavras.end(),
                                         [](const TPalavraPdf& p) { return p.Texto == "MAT101"; });
        ASSERT_NE(codigo, palavras.end());
        // The words printed right of the subject's name, within its row's
        // height: both grades whole; no piece of one anywhere.
        std::vector<std::string> naLinha;
        for (const TPalavraPdf& p : palavras) {
            if (p.XMin > codigo->XMax + 140 && p.YMin >= codigo->YMin - 1 && p.YMax <= codigo->YMax + 1)
                naLinha.push_back(p.Texto);
            EXPECT_EQ(p.Texto.find("4567"), std::string::npos) << p.Texto;
        }
        EXPECT_EQ(std::count(naLinha.begin(), naLinha.end(), std::string(caso.Impressa)), 2);
        std::filesystem::remove(pdf);
    }
    ExecutaSQLTeste("UPDATE quorvdb.NOTAS SET NOTA = 7.0, NOTA2 = NULL WHERE MATRICULA = '23C003' AND COD_DISC = "
                    "'MAT101'");
}

// A name as long as its column prints whole in the transcript's header, on
// the lines it takes, left of the figures and above the list: on one line
// it ran under the figures, cut at the edge of its box.
TEST_F(ImpressaoPdfTest, TheTranscriptPrintsANameOfTheColumnsFullLengthWhole) {
    std::string largas;
    for (int i = 0; i < 7; ++i) largas += "WWWWWWWWW ";
    largas += "WWWWWWWWWW";
    for (const std::string& nome :
         {std::string("MARIA DA CONCEIÇÃO ÂNGELA JÚLIA ÉDIPO WÖLMER SANTANA ÑOÑO BRÁS DE ITÚ WANDERLÉIA"), largas}) {
        SCOPED_TRACE(nome);
        ASSERT_EQ(std::count_if(nome.begin(), nome.end(), [](char c) { return (c & 0xC0) != 0x80; }), 80);
        ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET NOME = '" + nome + "' WHERE MATRICULA = '23C003'");
        Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
        ASSERT_TRUE(frmHistorico->GetVisible());
        const std::filesystem::path pdf = RespondeArquivo("historico.pdf");
        Click(frmHistorico->BitBtn4);
        frmHistorico->Close();
        EXPECT_TRUE(Dialogos.Responder.Messages.empty());
        ASSERT_TRUE(std::filesystem::exists(pdf));
        const std::vector<TPalavraPdf> palavras = PalavrasPdf(pdf);
        const auto palavra = [&](const std::string& Texto) {
            const auto achada = std::find_if(palavras.begin(), palavras.end(),
                                             [&](const TPalavraPdf& p) { return p.Texto == Texto; });
            return achada == palavras.end() ? TPalavraPdf{} : *achada;
        };
        const TPalavraPdf rotulo = palavra("Nome"), figuras = palavra("C.R.A."), lista = palavra("Código");
        ASSERT_FALSE(rotulo.Texto.empty() || figuras.Texto.empty() || lista.Texto.empty());
        // The words below the label, left of the figures and above the list.
        std::string impresso;
        for (const TPalavraPdf& p : palavras)
            if (p.YMin >= rotulo.YMax && p.YMax <= lista.YMin && p.XMin >= rotulo.XMin - 1 && p.XMax < figuras.XMin)
                impresso += (impresso.empty() ? "" : " ") + p.Texto;
        EXPECT_EQ(impresso, nome);
        std::filesystem::remove(pdf);
    }
    ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET NOME = 'CARLA MENDES DA SILVA' WHERE MATRICULA = '23C003'");
}

TEST_F(ImpressaoPdfTest, TheIdCardSheetPrintsFromItsPreviewToAPdfFile) {
    GravaFotoDeTeste(Pasta.Pasta(), "24M001");
    ImprimeCarteiraDe("24M001");
    const std::filesystem::path pdf = RespondeArquivo("carteiras");   // no extension typed
    GrabDaPrevia = "app-carteira-preview";
    Escolhe(Jan_Inicial->ImprCarteiraEstudante);

    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
    EXPECT_EQ(Previas, 1);
    EXPECT_EQ(Escolhida, "Imprimir em arquivo PDF");
    const std::filesystem::path comExtensao = Pasta.Pasta() / "carteiras.pdf";
    ASSERT_TRUE(std::filesystem::exists(comExtensao));
    CopiaParaGrabs(comExtensao, "app-carteira-pdf.pdf");
    const std::string texto = TextoPdf(comExtensao);
    for (const char* esperado : {"CARTEIRA DE ESTUDANTE", "JOÃO PEDRO SANTOS", "24M001"})
        EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << "\n" << texto;
}

// A name as long as its column, of wide capitals with accents, is printed
// whole on the card, above the lines that follow it.
TEST_F(ImpressaoPdfTest, TheIdCardPrintsANameOfTheColumnsFullLengthWhole) {
    const std::string nome = "MARIA DA CONCEIÇÃO ÂNGELA JÚLIA ÉDIPO WÖLMER SANTANA ÑOÑO BRÁS DE ITÚ WANDERLÉIA";
    ASSERT_EQ(ValorSQL("SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                       "'quorvdb' AND TABLE_NAME = 'CAD_ALUNOS' AND COLUMN_NAME = 'NOME'"),
              std::to_string(std::count_if(nome.begin(), nome.end(), [](char c) { return (c & 0xC0) != 0x80; })));
    ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET NOME = '" + nome + "' WHERE MATRICULA = '24M001'");
    GravaFotoDeTeste(Pasta.Pasta(), "24M001");
    ImprimeCarteiraDe("24M001");
    const std::filesystem::path pdf = RespondeArquivo("carteira.pdf");
    Escolhe(Jan_Inicial->ImprCarteiraEstudante);
    ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET NOME = 'JOÃO PEDRO SANTOS', FOTO = NULL WHERE MATRICULA = '24M001'");

    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // The card's lines, as pdftotext lays them out, blanks squeezed.
    std::vector<std::string> linhas;
    const std::string texto = TextoPdf(pdf);
    for (std::size_t at = 0, fim; at < texto.size(); at = fim + 1) {
        fim = std::min(texto.find('\n', at), texto.size());
        std::string linha;
        for (char c : texto.substr(at, fim - at))
            if (c != ' ' || (!linha.empty() && linha.back() != ' ')) linha += c;
        while (!linha.empty() && linha.back() == ' ') linha.pop_back();
        if (!linha.empty()) linhas.push_back(linha);
    }
    // The name's lines, from the one after the title to the number's.
    std::string impresso;
    std::size_t i = 0;
    while (i < linhas.size() && linhas[i] != "CARTEIRA DE ESTUDANTE") ++i;
    for (++i; i < linhas.size() && linhas[i].rfind("Matrícula:", 0) != 0; ++i)
        impresso += (impresso.empty() ? "" : " ") + linhas[i];
    EXPECT_EQ(impresso, nome) << texto;
    ASSERT_LT(i, linhas.size()) << texto;
    EXPECT_EQ(linhas[i], "Matrícula: 24M001");
}

// A course name as long as its column, of capitals with accents, is printed
// whole on the card, above the validity line: its third line ran over it.
TEST_F(ImpressaoPdfTest, TheIdCardPrintsACourseNameOfTheColumnsFullLengthWhole) {
    const std::string curso = "LICENCIATURA EM MATEMÁTICA E CIÊNCIAS DA NATUREZA COM HABILITAÇÃO EM FÍSICA WWWW";
    ASSERT_EQ(ValorSQL("SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                       "'quorvdb' AND TABLE_NAME = 'CAD_CURSO' AND COLUMN_NAME = 'NOM_CURSO'"),
              std::to_string(std::count_if(curso.begin(), curso.end(), [](char c) { return (c & 0xC0) != 0x80; })));
    ExecutaSQLTeste("UPDATE quorvdb.CAD_CURSO SET NOM_CURSO = '" + curso + "' WHERE COD_CURSO = 'M'");
    GravaFotoDeTeste(Pasta.Pasta(), "24M001");
    ImprimeCarteiraDe("24M001");
    const std::filesystem::path pdf = RespondeArquivo("carteira.pdf");
    Escolhe(Jan_Inicial->ImprCarteiraEstudante);
    ExecutaSQLTeste("UPDATE quorvdb.CAD_CURSO SET NOM_CURSO = 'Matemática' WHERE COD_CURSO = 'M'");
    ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET FOTO = NULL WHERE MATRICULA = '24M001'");

    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::vector<TPalavraPdf> palavras = PalavrasPdf(pdf);
    const auto primeira = [&](const std::string& Texto) {
        const auto achada = std::find_if(palavras.begin(), palavras.end(),
                                         [&](const TPalavraPdf& p) { return p.Texto == Texto; });
        return achada == palavras.end() ? TPalavraPdf{} : *achada;
    };
    const TPalavraPdf rotulo = primeira("Curso:"), validade = primeira("Válida");
    ASSERT_FALSE(rotulo.Texto.empty() || validade.Texto.empty());
    // The words from the label's line down to the validity line, on the
    // card's right half.
    std::string impresso, linhaDaValidade;
    for (const TPalavraPdf& p : palavras) {
        if (p.XMin < rotulo.XMin - 1) continue;
        if (p.YMin >= rotulo.YMin - 1 && p.YMax <= validade.YMin + 1)
            impresso += (impresso.empty() ? "" : " ") + p.Texto;
        else if (std::abs(p.YMin - validade.YMin) < 1)
            linhaDaValidade += (linhaDaValidade.empty() ? "" : " ") + p.Texto;
    }
    EXPECT_EQ(impresso, "Curso: " + curso);
    EXPECT_EQ(linhaDaValidade.rfind("Válida até ", 0), 0u) << linhaDaValidade;
    EXPECT_EQ(linhaDaValidade.find("W"), std::string::npos) << linhaDaValidade;
}

// The header's C.R.A. and Média show the stored figures as the printed
// transcript does: up to three decimals.
TEST_F(ImpressaoPdfTest, TheHeaderShowsTheFiguresAsThePrintoutDoes) {
    struct Caso {
        const char *Cra, *Media, *CraMostrado, *MediaMostrada;
    };
    const Caso casos[] = {
        {"7.947368421052632", "7.5", "7,947", "7,5"},
        {"8", "6.6666666666666667", "8", "6,667"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Cra);
        ExecutaSQLTeste("DELETE FROM quorvdb.CRA WHERE MATRICULA = '23C001'");
        ExecutaSQLTeste(std::string("INSERT INTO quorvdb.CRA (MATRICULA, CRA, MEDIA) VALUES ('23C001', ") + caso.Cra +
                        ", " + caso.Media + ")");
        Escolhe(Jan_Inicial->HistricoEscolar1, "23C001");
        ASSERT_TRUE(frmHistorico->GetVisible());
        EXPECT_EQ(frmHistorico->DBEdit5->GetText(), caso.CraMostrado);
        EXPECT_EQ(frmHistorico->DBEdit6->GetText(), caso.MediaMostrada);
        if (&caso == casos) SaveGrab(frmHistorico, "app-historico-cabecalho");
        const std::filesystem::path pdf = RespondeArquivo(std::string("cabecalho") + caso.CraMostrado + ".pdf");
        Click(frmHistorico->BitBtn4);
        ASSERT_TRUE(std::filesystem::exists(pdf));
        const std::string texto = TextoPdf(pdf);
        EXPECT_NE(texto.find(caso.CraMostrado), std::string::npos) << texto;
        EXPECT_NE(texto.find(caso.MediaMostrada), std::string::npos) << texto;
        frmHistorico->Close();
    }
    ExecutaSQLTeste("DELETE FROM quorvdb.CRA");
}

// The session ends while the transcript's pages are formed: the rows were
// read when the window opened, so the PDF is whole (else the user is told
// and no PDF is left); printed again, the transcript is the same. Run in a
// child process started afresh under a time limit: a lost session must not
// hang the print.
int HistoricoComSessaoEncerrada(const std::function<void()>& Imprime, const std::filesystem::path& Primeiro,
                                const std::filesystem::path& Segundo, const std::vector<TMessageRequest>& Mensagens) {
    const std::string sessao = ValorSQL("SELECT CONNECTION_ID()");
    bool encerrada = false;
    frmHistorico->rpHistorico->OnBeginBand = [&](TrpBand* Faixa) {
        if (encerrada || Faixa->Typ != btMasterData) return;
        encerrada = true;
        ExecutaNoServidor("-e \"KILL " + sessao + "\"");
    };
    Imprime();
    frmHistorico->rpHistorico->OnBeginBand = nullptr;
    if (!encerrada) return 1;
    const bool avisado = !Mensagens.empty();
    if (avisado && std::filesystem::exists(Primeiro)) return 2;
    if (!avisado && !std::filesystem::exists(Primeiro)) return 3;
    Imprime();
    if (!std::filesystem::exists(Segundo)) return 4;
    const std::string texto = TextoPdf(Segundo);
    for (const char* esperado : {"23C003", "CARLA MENDES DA SILVA", "MAT101", "Página: 1/1"})
        if (texto.find(esperado) == std::string::npos) return 5;
    if (!avisado && TextoPdf(Primeiro) != texto) return 6;
    return 0;
}

TEST_F(ImpressaoPdfTest, TheTranscriptPrintedWhileTheSessionEndsIsWholeOrNotLeftAsAFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(120);
            Escolhe(Jan_Inicial->HistricoEscolar1, "23C003");
            const std::filesystem::path primeiro = RespondeArquivo("historico1.pdf");
            const std::filesystem::path segundo = RespondeArquivo("historico2.pdf");
            std::_Exit(frmHistorico->GetVisible()
                           ? HistoricoComSessaoEncerrada([] { Click(frmHistorico->BitBtn4); }, primeiro, segundo,
                                                         Dialogos.Responder.Messages)
                           : 10);
        },
        ::testing::ExitedWithCode(0), "");
}

// Giving up at the file name prints nothing and says nothing.
TEST_F(ImpressaoPdfTest, CancellingTheFileNameLeavesNoFileAndNoMessage) {
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C001");
    ASSERT_TRUE(frmHistorico->GetVisible());
    Dialogos.Responder.FileAnswers.push_back(std::nullopt);
    Click(frmHistorico->BitBtn4);
    EXPECT_EQ(Previas, 1);
    EXPECT_EQ(Dialogos.Responder.Files.size(), 1u);
    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
    for (const auto& entrada : std::filesystem::directory_iterator(Pasta.Pasta()))
        EXPECT_NE(entrada.path().extension(), ".pdf") << entrada.path();
}

// The withdrawal-control list prints the students whose cards were printed
// last: a number added to the list afterwards (for the next cards), or one
// mistyped and not found, took the printed rows' place, and the control
// list then named the student just added, or nobody.
TEST_F(ImpressaoPdfTest, TheControlListNamesThePrintedCardsThoughANumberWasAddedSince) {
    for (const char* numero : {"24M001", "23C005", "24C004"}) GravaFotoDeTeste(Pasta.Pasta(), numero);
    const std::filesystem::path cartoes = RespondeArquivo("cartoes.pdf");
    const std::filesystem::path controle1 = RespondeArquivo("controle1.pdf");
    const std::filesystem::path controle2 = RespondeArquivo("controle2.pdf");
    NaJanela = [](TCustomForm* form) {
        if (form != frmImprimeCarteraEstudantil) return;
        const auto adiciona = [](const char* Numero) {
            frmImprimeCarteraEstudantil->Edit1->SetText(Numero);
            Click(frmImprimeCarteraEstudantil->AdMatricula);
        };
        Click(frmImprimeCarteraEstudantil->ImprimeSelecionados);
        adiciona("24M001");
        adiciona("23C005");
        Click(frmImprimeCarteraEstudantil->BitBtn2);
        adiciona("24C004");
        Click(frmImprimeCarteraEstudantil->ImprimeControle);
        adiciona("99X999");
        Click(frmImprimeCarteraEstudantil->ImprimeControle);
        form->Close();
    };
    Escolhe(Jan_Inicial->ImprCarteiraEstudante);
    ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET FOTO = NULL");

    EXPECT_EQ(Previas, 3);
    std::vector<std::string> mensagens;
    for (const auto& m : Dialogos.Responder.Messages) mensagens.push_back(m.Text);
    EXPECT_EQ(mensagens, std::vector<std::string>{"Número de matrícula não encontrado, inativo ou sem foto!"});
    for (const auto& pdf : {cartoes, controle1, controle2}) {
        SCOPED_TRACE(pdf.filename().string());
        ASSERT_TRUE(std::filesystem::exists(pdf));
        const std::string texto = TextoPdf(pdf);
        for (const char* impresso : {"24M001", "23C005"}) EXPECT_NE(texto.find(impresso), std::string::npos) << texto;
        EXPECT_EQ(texto.find("24C004"), std::string::npos) << texto;
    }
}

}  // namespace
