// Builds, with the report engine, the three ID-card layouts the program
// ships in app/carteiras: the card itself, the withdrawal-control list and
// the list of active students without a photo. They read the card data of
// the data module's DsMySqlQuery1 through the window's rpDBDataSet1.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/Quorvia_ImprimeCarteiraEstudantil.h"
#include "gui/Printers.h"
#include "report/RP_BarC.h"
#include "report/RP_Class.h"
#include "report/RP_Memo.h"
#include "report/RP_Page.h"
#include "report/RP_Report.h"

namespace layouts_carteira {

inline constexpr char ArquivoCarteira[] = "CarteiraEstudantil.rlf";

// A field of the card data as the layouts name it.
inline std::string Campo(const char* Nome) { return std::string("[Bases.DsMySqlQuery1.\"") + Nome + "\"]"; }

class TLayout {
public:
    explicit TLayout(const char* Titulo) : FRelatorio(std::make_unique<TrpReport>(nullptr)) {
        FRelatorio->Title = Titulo;
        FRelatorio->Pages->Add();
        FPagina = FRelatorio->Pages->GetPage(0);
        FPagina->ChangePaper(9, 2100, 2970, static_cast<uint8_t>(TPrinterOrientation::poPortrait));
        FPagina->Margins = {36, 36, 36, 36};
        FPagina->UseMargins = true;
    }
    TrpPage* Pagina() { return FPagina; }
    TrpReport* Relatorio() { return FRelatorio.get(); }

    void Faixa(const char* Nome, TrpBandType Tipo, int Top, int Altura, uint16_t Flags,
               const char* Fonte = "") {
        auto* faixa = new TrpBandView;
        faixa->Name = Nome;
        faixa->SetBandType(Tipo);
        faixa->SetBounds(0, Top, 1000, Altura);
        faixa->Flags = Flags;
        faixa->FormatStr = Fonte;
        FPagina->Objects.push_back(faixa);
    }
    // A text object; Ajuste 0 left, 1 right, 2 centre; Moldura the frame sides.
    TrpMemoView* Texto(int Left, int Top, int Largura, int Altura, const std::string& Conteudo, int Tamanho,
                       bool Negrito = false, int Ajuste = 0, uint16_t Moldura = 0) {
        auto* texto = new TrpMemoView;
        texto->Name = "Memo" + std::to_string(++FMemos);
        texto->SetBounds(Left, Top, Largura, Altura);
        texto->Memo->SetText(Conteudo);
        texto->Font->SetName("Arial");
        texto->Font->SetSize(Tamanho);
        texto->Font->SetColor(clBlack);
        if (Negrito) texto->Font->SetStyle({TFontStyle::fsBold});
        texto->Adjust = Ajuste;
        texto->FrameTyp = Moldura;
        texto->FillColor = clNone;
        texto->Flags = flStretched | flWordWrap;
        FPagina->Objects.push_back(texto);
        return texto;
    }
    void Foto(int Left, int Top, int Largura, int Altura, const std::string& Conteudo) {
        auto* foto = new TrpPictureView;
        foto->Name = "Picture1";
        foto->SetBounds(Left, Top, Largura, Altura);
        foto->Memo->SetText(Conteudo);
        foto->Flags = flStretched | flKeepAspectRatio;
        foto->FrameTyp = 15;
        FPagina->Objects.push_back(foto);
    }
    void Barras(int Left, int Top, int Largura, int Altura, const std::string& Conteudo, bool ComTexto = true) {
        auto* barras = new TrpBarCodeView;
        barras->Name = "BarCode1";
        barras->SetBounds(Left, Top, Largura, Altura);
        barras->Memo->SetText(Conteudo);
        barras->Param.cShowText = ComTexto ? 1 : 0;
        FPagina->Objects.push_back(barras);
    }
    void Salva(const std::filesystem::path& Arquivo) { FRelatorio->SaveToFile(Arquivo.string()); }

private:
    std::unique_ptr<TrpReport> FRelatorio;
    TrpPage* FPagina = nullptr;
    int FMemos = 0;
};

// A list over the card data: title, column heads, one row per student and
// the page footer.
inline void Lista(const std::filesystem::path& Arquivo, const char* Titulo,
                  const std::vector<std::tuple<const char*, const char*, int>>& Colunas, bool Assinatura) {
    TLayout lista(Titulo);
    lista.Relatorio()->DoublePass = true;   // the footer counts the pages
    const uint16_t primeiraUltima = flOnFirstPage | flOnLastPage;
    lista.Faixa("PageHeader1", btPageHeader, 36, 40, primeiraUltima);
    lista.Texto(38, 40, 680, 22, Titulo, 14, true, 2);
    lista.Faixa("ColumnHeader1", btColumnHeader, 96, 18, primeiraUltima);
    lista.Faixa("MasterData1", btMasterData, 140, 22, flStretched, "rpDBDataSet1");
    lista.Faixa("PageFooter1", btPageFooter, 200, 18, primeiraUltima);
    int x = 38;
    for (const auto& [cabecalho, campo, largura] : Colunas) {
        lista.Texto(x, 98, largura - 4, 14, cabecalho, 8, true, 0, 2);
        lista.Texto(x, 144, largura - 4, 14, Campo(campo), 8);
        x += largura;
    }
    if (Assinatura) {
        lista.Texto(x, 98, 718 - x, 14, "Assinatura", 8, true, 0, 2);
        lista.Texto(x, 144, 718 - x, 16, "", 8, false, 0, 2);
    }
    lista.Texto(38, 202, 300, 14, "Impresso em: [DATE]", 8);
    lista.Texto(418, 202, 300, 14, "Página: [PAGE#]/[TOTALPAGES]", 8, false, 1);
    lista.Salva(Arquivo);
}

// Writes the three layouts into the folder.
inline void CriaLayoutsCarteira(const std::filesystem::path& Pasta) {
    std::filesystem::create_directories(Pasta);
    // The card: 85.6 x 54 mm, two cards side by side on A4.
    TLayout carteira("Carteiras Estudantis");
    carteira.Pagina()->ColCount = 2;
    carteira.Pagina()->ColGap = 18;
    carteira.Faixa("MasterData1", btMasterData, 40, 206, 0, "rpDBDataSet1");
    carteira.Texto(38, 42, 306, 194, "", 8, false, 0, 15);
    carteira.Texto(42, 46, 298, 14, "CARTEIRA DE ESTUDANTE", 10, true, 2);
    carteira.Foto(46, 62, 72, 96, Campo("FOTO"));
    // Room for four lines of the name: one as long as its column, of wide
    // capitals, takes them, and would otherwise run over the number.
    carteira.Texto(126, 62, 214, 48, Campo("NOME"), 7, true);
    carteira.Texto(126, 111, 214, 12, "Matrícula: " + Campo("MATRICULA"), 7);
    // Two lines of the R.G.: one as long as its column, of wide characters,
    // goes below its label, and would otherwise be cut away.
    carteira.Texto(126, 124, 214, 24, "R.G.: " + Campo("RG"), 7);
    // Four lines of the course: one as long as its column, of capitals
    // without a blank, goes below its label and takes three more.
    carteira.Texto(126, 149, 214, 48, "Curso: " + Campo("NOM_CURSO"), 7);
    carteira.Texto(126, 198, 214, 12, "Válida até " + Campo("VALIDADE"), 7);
    // The number the bars carry is printed above them, on its own line.
    carteira.Barras(126, 211, 180, 23, Campo("MATRICULA"), false);
    carteira.Salva(Pasta / ArquivoCarteira);

    Lista(Pasta / ArquivoControleDeRetirada, "CONTROLE DE RETIRADA DE CARTEIRAS ESTUDANTIS",
          {{"Grupo", "CONTROLE", 52}, {"Matrícula", "MATRICULA", 70}, {"Nome", "NOME", 248}, {"Curso", "NOM_CURSO", 160}},
          true);
    Lista(Pasta / ArquivoAlunosSemFoto, "ALUNOS COM MATRÍCULA ATIVA SEM FOTOGRAFIA",
          {{"Grupo", "CONTROLE", 52}, {"Matrícula", "MATRICULA", 80}, {"Nome", "NOME", 328}, {"Curso", "NOM_CURSO", 220}},
          false);
}

}  // namespace layouts_carteira
