#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/AppTestSupport.h"
#include "app/LayoutsCarteira.h"
#include "gui/Printers.h"
#include "report/RP_Prntr.h"
#include "report/designer/RP_Desgn.h"

namespace {

std::string LeArquivo(const std::filesystem::path& Caminho) {
    std::ifstream f(Caminho, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The layouts in app/carteiras are made by CriaLayoutsCarteira; after a
// change there, run this test with QUORVIA_GRAVA_CARTEIRAS=1 to write them.
TEST(LayoutsCarteiraTest, TheShippedIdCardLayoutsAreTheOnesTheEngineBuilds) {
    rpStartup();
    // Laid out on the engine's virtual printer, whatever printers the
    // machine lists (a layout records the printer chosen when it is saved).
    Printer()->SetPrinterIndex(-1);
    rpGlobalPrinter()->SetPrinter(Printer());
    const std::filesystem::path enviados = std::filesystem::path(QUORVIA_SOURCE_DIR) / "app" / "carteiras";
    if (std::getenv("QUORVIA_GRAVA_CARTEIRAS")) layouts_carteira::CriaLayoutsCarteira(enviados);
    TPastaTemporaria pasta;
    layouts_carteira::CriaLayoutsCarteira(pasta.Pasta());
    for (const char* nome : {layouts_carteira::ArquivoCarteira, ArquivoControleDeRetirada, ArquivoAlunosSemFoto}) {
        const std::string feito = LeArquivo(pasta.Pasta() / nome);
        EXPECT_GT(feito.size(), 100u) << nome;
        EXPECT_EQ(feito, LeArquivo(enviados / nome)) << nome << ": write them again with QUORVIA_GRAVA_CARTEIRAS=1";
    }
}

// On the shipped card, a value as long as its column, of wide characters
// (20 emoji for the R.G.; capitals, with blanks or without one, for the
// name and the course), takes no more lines than its box holds: the lines
// past the box are cut away when the card prints. The boxes of the card's
// texts do not overlap.
TEST(LayoutsCarteiraTest, TheCardsBoxesHoldValuesAsLongAsTheirColumns) {
    rpStartup();
    Printer()->SetPrinterIndex(-1);
    rpGlobalPrinter()->SetPrinter(Printer());
    std::string emoji;
    for (int i = 0; i < 20; ++i) emoji += "😀";
    const std::pair<const char*, std::string> casos[] = {
        {"RG", emoji},
        {"RG", std::string(20, 'W')},
        {"NOME", "MARIA DA CONCEIÇÃO ÂNGELA JÚLIA ÉDIPO WÖLMER SANTANA ÑOÑO BRÁS DE ITÚ WANDERLÉIA"},
        {"NOM_CURSO", "LICENCIATURA EM MATEMÁTICA E CIÊNCIAS DA NATUREZA COM HABILITAÇÃO EM FÍSICA WWWW"},
        {"NOM_CURSO", "LICENCIATURAEMMATEMÁTICAECIÊNCIASDANATUREZACOMHABILITAÇÃOEMFÍSICAMMMMMMMMMMMMMMM"},
        {"NOM_CURSO", std::string(80, 'M')},
    };
    // The card holds a bar code, whose kind the window's component brings.
    TrpBarCodeObject barras(nullptr);
    TrpReport carteira(nullptr);
    carteira.LoadFromFile((std::filesystem::path(QUORVIA_SOURCE_DIR) / "app" / "carteiras" /
                           layouts_carteira::ArquivoCarteira).string());
    // The texts, and everything the card prints within its frame.
    std::vector<TrpMemoView*> textos;
    std::vector<TrpView*> pecas;
    TrpPage* pagina = carteira.Pages->GetPage(0);
    for (TrpView* objeto : pagina->Objects) {
        auto* texto = dynamic_cast<TrpMemoView*>(objeto);
        if (dynamic_cast<TrpBandView*>(objeto) || (texto && texto->FrameTyp != 0)) continue;
        pecas.push_back(objeto);
        if (texto) textos.push_back(texto);
    }
    for (const auto& [campo, valor] : casos) {
        SCOPED_TRACE(std::string(campo) + " = " + valor);
        const std::string referencia = layouts_carteira::Campo(campo);
        const auto achado = std::find_if(textos.begin(), textos.end(), [&](TrpMemoView* t) {
            return t->Memo->GetText().find(referencia) != std::string::npos;
        });
        ASSERT_NE(achado, textos.end());
        TrpMemoView preenchido;
        preenchido.Assign(*achado);
        std::string texto = (*achado)->Memo->GetText();
        texto.replace(texto.find(referencia), referencia.size(), valor);
        while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r')) texto.pop_back();
        preenchido.Memo->SetText(texto);
        // The text's height counts a gap of a pixel under its last line,
        // which may lie on the box's edge.
        EXPECT_LE(preenchido.CalcHeight(), (*achado)->Height + 1);
    }
    for (std::size_t i = 0; i < pecas.size(); ++i)
        for (std::size_t j = i + 1; j < pecas.size(); ++j) {
            const TrpView *a = pecas[i], *b = pecas[j];
            const bool separados = a->Left + a->Width <= b->Left || b->Left + b->Width <= a->Left ||
                                   a->Top + a->Height <= b->Top || b->Top + b->Height <= a->Top;
            EXPECT_TRUE(separados) << a->Name << " / " << b->Name;
        }
}

// The ID-card window carries the designer component; its template folder
// is the one the demo's start script makes beside the settings file.
TEST(LayoutsCarteiraTest, TheIdCardWindowGivesTheDesignerItsTemplateFolder) {
    TPastaTemporaria pasta;
    rpTemplateDir.clear();
    {
        TJanelas janelas;
        ASSERT_NE(frmImprimeCarteraEstudantil->rpDesigner1, nullptr);
        EXPECT_EQ(frmImprimeCarteraEstudantil->FindComponent("rpDesigner1"), frmImprimeCarteraEstudantil->rpDesigner1);
        EXPECT_EQ(frmImprimeCarteraEstudantil->rpDesigner1->TemplateDir, PastaDeModelos);
        EXPECT_EQ(rpTemplateDir, PastaDeModelos);
    }
    const std::string run = LeArquivo(std::filesystem::path(QUORVIA_SOURCE_DIR) / "scripts" / "run");
    EXPECT_NE(run.find(std::string("mkdir -p \"$demo/run/") + PastaDeModelos + "\""), std::string::npos);
    rpTemplateDir.clear();
}

}  // namespace
