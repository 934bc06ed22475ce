#include <gtest/gtest.h>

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
