#include "Quorvia_Historico.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "DB_uteis.h"
#include "Funcoes_Uteis.h"
#include "Quorvia_Bases.h"
#include "Quorvia_Configura.h"
#include "Quorvia_Controles.h"
#include "Quorvia_EditaHistorico.h"
#include "Quorvia_EditaObservacao.h"
#include "Quorvia_InsereDadosTurma.h"
#include "Quorvia_MenuPrinc.h"
#include "Quorvia_SelecionaDisciplina.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "gui/Dialogs.h"
#include "gui/Printers.h"
#include "report/RP_DSet.h"
#include "report/RP_Memo.h"
#include "report/RP_Report.h"
#include "rtl/SysUtils.h"

TfrmHistorico* frmHistorico = nullptr;

namespace {

constexpr TColor clVerdeEscuro = 0x008000;

struct TCorSituacao {
    std::string_view Situacao;  // told apart by length first: asked for every cell of the grid
    TColor Cor;
};

// The result colours of the transcript (0x00BBGGRR).
constexpr TCorSituacao CoresSituacao[] = {
    {"Aprovado", 0xCCFFCC},     {"Reprovado", 0xEAD5FF},     {"Repr./Freq.", 0xEAD5FF},
    {"Cursando", 0xBFFFFF},     {"Dispensado", 0xFFFFD9},    {"Equivalência", 0xF9C559},
    {"Trancou", 0xE1E1E1},      {"Aproveitada", 0xC4D7D6},   {"Aprov. Equiv.", 0xC4D7D6},
};

constexpr char SelecionaVida[] = "SELECT * FROM VIDA_ACADEMICA ";
constexpr char OrdemPadrao[] = "ORDER BY ORDEM, ANO, SEMESTRE, NOME;";

// The captions shown beside the columns of a dataset (see RotulaCampos).
using TRotulos = std::vector<std::pair<std::string, std::string>>;

// A read-only labelled edit; given Campo, bound to it, its caption added to
// Rotulos.
TDBEdit* CriaCampo(TComponent* Owner, TWinControl* Parent, const char* Nome, const char* Rotulo, int Left, int Top,
                   int Width, TDataSource* Fonte, const char* Campo = nullptr, TRotulos* Rotulos = nullptr) {
    auto* rotulo = CriaControle<TLabel>(Owner, Parent, "", Left, Top, Width, 14);
    rotulo->SetCaption(Rotulo);
    auto* campo = CriaControle<TDBEdit>(Owner, Parent, Nome, Left, Top + 15, Width, 22);
    campo->SetDataSource(Fonte);
    campo->SetReadOnly(true);
    if (Campo) {
        campo->SetDataField(Campo);
        Rotulos->emplace_back(Campo, Rotulo);
    }
    return campo;
}

void AdicionaColuna(TDBGrid* Grade, const char* Campo, const char* Titulo, int Largura) {
    TColumn* coluna = Grade->GetColumns()->Add();
    coluna->SetFieldName(Campo);
    coluna->GetTitle()->SetCaption(Titulo);
    coluna->SetWidth(Largura);
}

bool Confirma(const std::string& Texto, TMsgDlgType Tipo = TMsgDlgType::mtWarning) {
    return MessageDlg(Texto, Tipo, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == mrYes;
}

// A window of the program is on screen (looked up by name, so this unit
// needs no other window's header).
bool JanelaVisivel(const char* Nome) {
    for (int i = 0; i < Screen->GetFormCount(); ++i) {
        TCustomForm* form = Screen->GetForms(i);
        if (form->GetName() == Nome) return form->GetVisible();
    }
    return false;
}


// One text object of the printed transcript (coordinates in report units).
struct TTextoRelatorio {
    const char* Nome;
    int Left, Top, Width, Height;
    const char* Texto;
    int Tamanho;
    bool Negrito;
    int Alinhamento;   // TrpMemoView::Adjust
    uint16_t Moldura;  // FrameTyp: 2 bottom line, 8 top line
    float LarguraMoldura;
    uint16_t Flags;    // besides flStretched, which every text has
};

constexpr int Esq = 0, Dir = 1, Centro = 2, Meio = 8;

constexpr TTextoRelatorio TextosRelatorio[] = {
    // Page header: title and the box with the student's figures.
    {"Memo18", 38, 37, 990, 26, "HISTÓRICO PARA SIMPLES CONFERÊNCIA", 14, true, Centro, 0, 2, flWordWrap},
    {"Memo17", 38, 66, 988, 33, "", 9, false, Dir, 10, 2, flWordWrap},
    {"Memo1", 41, 69, 54, 10, "Matrícula", 7, true, Esq, 0, 1, flWordWrap | flAutoSize},
    {"Memo2", 41, 81, 54, 14, "[Bases.Query1.\"MATRICULA\"]", 9, true, Esq, 0, 1, flWordWrap},
    {"Memo3", 97, 69, 48, 10, "Nome", 7, true, Esq, 0, 1, flWordWrap},
    {"Memo4", 97, 81, 316, 14, "[Bases.Query1.\"NOME\"]", 9, true, Esq, 0, 1, flWordWrap},
    {"Memo5", 415, 69, 54, 10, "C.R.A.", 7, true, Dir, 0, 1, flWordWrap},
    {"Memo6", 415, 81, 54, 14, "[Bases.Query1.\"CRA\"]", 9, false, Dir, 0, 1, flWordWrap},
    {"Memo7", 471, 69, 54, 10, "Média", 7, true, Dir, 0, 1, flWordWrap},
    {"Memo8", 471, 81, 54, 14, "[Bases.Query1.\"MEDIA\"]", 9, false, Dir, 0, 1, flWordWrap},
    {"Memo9", 533, 69, 86, 10, "N° Reprovações", 7, true, Dir, 0, 1, flWordWrap},
    {"Memo10", 533, 81, 86, 14, "[Bases.Query1.\"REPROVACOES\"]", 9, false, Dir, 0, 1, flWordWrap},
    {"Memo11", 625, 69, 100, 10, "C.H. Cursada", 7, true, Dir, 0, 1, flWordWrap},
    {"Memo12", 625, 81, 100, 14, "[Bases.Query1.\"CH_CURSADA\"]", 9, false, Dir, 0, 1, flWordWrap},
    {"Memo13", 729, 69, 68, 10, "Cr. Cursados", 7, true, Dir, 0, 1, flWordWrap},
    {"Memo14", 729, 81, 68, 14, "[Bases.Query1.\"CR_CURSADOS\"]", 9, false, Dir, 0, 1, flWordWrap},
    {"Memo15", 809, 69, 209, 10, "Situação da Matrícula", 7, true, Dir, 0, 1, flWordWrap},
    {"Memo16", 809, 81, 209, 14, "[Bases.Query1.\"SIGNIFICADO\"]", 9, false, Dir, 0, 1, flWordWrap},
    // Column header: the list's titles, underlined. The period column is
    // wide enough for "Extra-Curr." on one line (its text never wraps).
    {"Memo19", 36, 154, 54, 12, "Código", 6, true, Esq, 2, 1, flWordWrap},
    {"Memo21", 92, 154, 72, 12, "Disciplina", 6, true, Esq, 2, 1, flWordWrap},
    {"Memo23", 238, 154, 25, 12, "MF", 6, true, Dir, 2, 1, flWordWrap},
    {"Memo41", 265, 154, 25, 12, "MF2", 6, true, Dir, 2, 1, flWordWrap},
    {"Memo25", 291, 154, 35, 12, "% Freq.", 6, true, Dir, 2, 1, flWordWrap},
    {"Memo27", 328, 154, 26, 12, "Sem.", 6, true, Dir, 2, 1, flWordWrap},
    {"Memo29", 356, 154, 25, 12, "Ano", 6, true, Dir, 2, 1, flWordWrap},
    {"Memo31", 383, 154, 30, 12, "Turma", 6, true, Dir, 2, 1, flWordWrap},
    {"Memo35", 415, 154, 46, 12, "Período", 6, true, Dir, 2, 1, flWordWrap},
    {"Memo33", 463, 154, 56, 12, "Situação", 6, true, Esq, 2, 1, flWordWrap},
    // Data band: the grey band behind every other row, then the row's fields.
    {"Memo37", 36, 225, 478, 10, "", 10, true, Dir | Meio, 0, 2, flWordWrap},
    {"Memo20", 36, 225, 54, 10, "[Bases.Query2.\"COD_DISC\"]", 6, false, Esq | Meio, 0, 1, flWordWrap},
    {"Memo22", 92, 225, 145, 10, "[Bases.Query2.\"NOME\"]", 6, false, Esq | Meio, 0, 1, flWordWrap},
    {"Memo24", 238, 225, 25, 10, "[Bases.Query2.\"NOTA\"]", 6, false, Dir | Meio, 0, 1, flWordWrap},
    {"Memo42", 265, 225, 25, 10, "[Bases.Query2.\"NOTA2\"]", 5, false, Dir | Meio, 0, 1, flWordWrap},
    {"Memo26", 291, 225, 35, 10, "[Bases.Query2.\"PERC_FREQ\"]", 6, false, Dir | Meio, 0, 1, flWordWrap},
    {"Memo28", 328, 225, 26, 10, "[Bases.Query2.\"SEMESTRE\"]", 6, false, Dir | Meio, 0, 1, flWordWrap},
    {"Memo30", 356, 225, 25, 10, "[Bases.Query2.\"ANO\"]", 6, false, Dir | Meio, 0, 1, flWordWrap},
    {"Memo32", 383, 225, 30, 10, "[Bases.Query2.\"TURMA\"]", 6, false, Dir | Meio, 0, 1, flWordWrap},
    {"Memo36", 415, 225, 46, 10, "[Bases.Query2.\"PERIODO\"]", 6, false, Dir | Meio, 0, 1, 0},
    {"Memo34", 463, 225, 65, 10, "[Bases.Query2.\"STATUS\"]", 6, false, Esq | Meio, 0, 1, flWordWrap},
    // Page footer: a line above it, the print date and the page count.
    {"Memo38", 36, 320, 991, 21, "", 12, true, Dir, 8, 2, flWordWrap},
    {"Memo39", 38, 321, 252, 16, "Impresso em: [DATE]", 10, true, Esq, 0, 2, flWordWrap},
    {"Memo40", 765, 321, 260, 20, "Página: [PAGE#]/[TOTALPAGES]", 10, true, Dir, 0, 2, flWordWrap},
};

}  // namespace

bool CorDaSituacao(const std::string& Situacao, TColor& Cor) {
    for (const TCorSituacao& c : CoresSituacao)
        if (Situacao == c.Situacao) {
            Cor = c.Cor;
            return true;
        }
    return false;
}

TfrmHistorico::TfrmHistorico(TComponent* AOwner) : TForm(AOwner) {
    SetName("frmHistorico");
    SetCaption("Histórico Escolar");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientWidth(760);
    SetClientHeight(560);

    TDataSource* ds1 = Bases->DS1;
    TDataSource* ds2 = Bases->DS2;
    Matricula = CriaCampo(this, this, "Matricula", "Matrícula", 8, 4, 70, ds1);
    DBEdit2 = CriaCampo(this, this, "DBEdit2", "Nome", 84, 4, 420, ds1);
    auto* rotuloFoto = CriaControle<TLabel>(this, this, "", 650, 4, 60, 14);
    rotuloFoto->SetCaption("Foto");
    FOTO = CriaControle<TDsDbImage>(this, this, "FOTO", 650, 19, 100, 122);
    FOTO->SetDataSource(ds1);
    FOTO->SetStretch(true);
    FOTO->SetReadOnly(true);
    DBEdit5 = CriaCampo(this, this, "DBEdit5", "C.R.A.", 8, 44, 70, ds1);
    DBEdit6 = CriaCampo(this, this, "DBEdit6", "Média", 84, 44, 70, ds1);
    DBEdit7 = CriaCampo(this, this, "DBEdit7", "Reprovações", 160, 44, 80, ds1);
    DBEdit8 = CriaCampo(this, this, "DBEdit8", "CH Cursada", 246, 44, 80, ds1);
    DBEdit9 = CriaCampo(this, this, "DBEdit9", "Cr. Cursados", 332, 44, 80, ds1);
    DBEdit10 = CriaCampo(this, this, "DBEdit10", "Situação da Matrícula", 418, 44, 220, ds1);
    DBEdit10->OnChange = [this](TObject* s) { DBEdit10Change(s); };

    TRotulos rotulos;
    DBEdit1 = CriaCampo(this, this, "DBEdit1", "Código da Disc.", 8, 84, 100, ds2, "COD_DISC", &rotulos);
    DBEdit1->OnChange = [this](TObject* s) { DBEdit1Change(s); };
    DBEdit3 = CriaCampo(this, this, "DBEdit3", "Situação", 114, 84, 130, ds2, "STATUS", &rotulos);
    DBEdit3->OnChange = [this](TObject* s) { DBEdit3Change(s); };
    DBEdit4 = CriaCampo(this, this, "DBEdit4", "Período", 250, 84, 90, ds2, "PERIODO", &rotulos);

    pmMenu = new TPopupMenu(this);
    pmMenu->SetName("pmMenu");
    TMenuItem* raiz = pmMenu->GetItems();
    pmImprimir = CriaItem(this, raiz, "pmImprimir", "Imprimir...");
    pmImprimir->OnClick = [this](TObject* s) { BitBtn4Click(s); };
    pmEditar = CriaItem(this, raiz, "pmEditar", "Editar...");
    pmEditar->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    pmRemover = CriaItem(this, raiz, "pmRemover", "Remover");
    pmRemover->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    pmAdicionar = CriaItem(this, raiz, "pmAdicionar", "Adicionar");
    pmAdicionar->OnClick = [this](TObject* s) { BitBtn3Click(s); };
    CriaItem(this, raiz, "", "-");
    pmOrdenar = CriaItem(this, raiz, "pmOrdenar", "Ordenar");
    pmOrdemDefault = CriaItem(this, pmOrdenar, "pmOrdemDefault", "Padrão");
    pmOrdemDefault->SetDefault(true);
    CriaItem(this, pmOrdenar, "", "-");
    pmOrdemDisciplina = CriaItem(this, pmOrdenar, "pmOrdemDisciplina", "Disciplina");
    pmOrdemPeriodo = CriaItem(this, pmOrdenar, "pmOrdemPeriodo", "Período");
    pmOrdemAno = CriaItem(this, pmOrdenar, "pmOrdemAno", "Ano");
    pmOrdemSituacao = CriaItem(this, pmOrdenar, "pmOrdemSituacao", "Situação");
    for (TMenuItem* item : {pmOrdemDefault, pmOrdemDisciplina, pmOrdemPeriodo, pmOrdemAno, pmOrdemSituacao})
        item->OnClick = [this](TObject* s) { pmOrdemDefaultClick(s); };

    AdDisciplinaMenu = new TPopupMenu(this);
    AdDisciplinaMenu->SetName("AdDisciplinaMenu");
    Disciplinaoptativa1 =
        CriaItem(this, AdDisciplinaMenu->GetItems(), "Disciplinaoptativa1", "Disciplina optativa");
    Disciplinaoptativa1->OnClick = [this](TObject* s) { Disciplinaoptativa1Click(s); };
    Disciplinaextracurricular1 =
        CriaItem(this, AdDisciplinaMenu->GetItems(), "Disciplinaextracurricular1", "Disciplina extra-curricular");
    Disciplinaextracurricular1->OnClick = [this](TObject* s) { Disciplinaextracurricular1Click(s); };

    GroupHistorico = CriaControle<TGroupBox>(this, this, "GroupHistorico", 8, 148, 744, 360);
    GroupHistorico->SetCaption("Histórico Escolar");
    GridHistorico = CriaControle<TXcDBGrid>(this, GroupHistorico, "GridHistorico", 8, 20, 728, 332);
    GridHistorico->SetDataSource(ds2);
    GridHistorico->SetReadOnly(true);
    GridHistorico->SetOptions({dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgRowSelect,
                               dgAlwaysShowSelection});
    AdicionaColuna(GridHistorico, "NOME", "Nome", 330);
    AdicionaColuna(GridHistorico, "NOTA", "MF", 50);
    AdicionaColuna(GridHistorico, "NOTA2", "MF 2", 50);
    AdicionaColuna(GridHistorico, "PERC_FREQ", "% Freq.", 60);
    AdicionaColuna(GridHistorico, "SEMESTRE", "Sem.", 45);
    AdicionaColuna(GridHistorico, "ANO", "Ano", 50);
    AdicionaColuna(GridHistorico, "TURMA", "Turma", 60);
    // The transcript's rows name their fields, in messages, as this window
    // shows them.
    for (int i = 0; i < GridHistorico->GetColumns()->GetCount(); ++i) {
        TColumn* coluna = GridHistorico->GetColumns()->GetItem(i);
        rotulos.emplace_back(coluna->GetFieldName(), coluna->GetTitle()->GetCaption());
    }
    RotulaCampos(Bases->Query2, std::move(rotulos));
    GridHistorico->SetPopupMenu(pmMenu);
    GridHistorico->OnGetCellParams = [this](TObject* s, TField* f, TFont* fonte, TColor& fundo, bool destaque) {
        GridHistoricoGetCellParams(s, f, fonte, fundo, destaque);
    };

    DBNavigator = CriaControle<TDBNavigator>(this, this, "DBNavigator", 8, 520, 128, 28);
    DBNavigator->SetDataSource(ds2);
    DBNavigator->SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast});

    BitBtn1 = CriaControle<TBitBtn>(this, this, "BitBtn1", 330, 520, 90, 28);
    BitBtn1->SetCaption("Editar");
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2 = CriaControle<TBitBtn>(this, this, "BitBtn2", 426, 520, 90, 28);
    BitBtn2->SetCaption("Remover");
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    BitBtn3 = CriaControle<TScArrowButton>(this, this, "BitBtn3", 522, 520, 104, 28);
    BitBtn3->SetCaption("Adicionar");
    BitBtn3->OnClick = [this](TObject* s) { BitBtn3Click(s); };
    BitBtn3->DropDown = AdDisciplinaMenu;
    BitBtn4 = CriaControle<TBitBtn>(this, this, "BitBtn4", 652, 520, 100, 28);
    BitBtn4->SetCaption("Imprimir...");
    BitBtn4->OnClick = [this](TObject* s) { BitBtn4Click(s); };

    MontaRelatorio();

    OnShow = [this](TObject* s) { FormShow(s); };
    OnActivate = [this](TObject* s) { FormActivate(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

void TfrmHistorico::MontaRelatorio() {
    rpDisciplinas = new TrpDBDataSet(this);
    rpDisciplinas->SetName("rpDisciplinas");
    rpDisciplinas->SetDataSource(Bases->DS2);
    rpAluno = new TrpDBDataSet(this);
    rpAluno->SetName("rpAluno");
    rpAluno->RangeEndCount = 1;

    rpHistorico = new TrpReport(this);
    rpHistorico->SetName("rpHistorico");
    rpHistorico->Title = "Histórico";
    rpHistorico->Dataset = rpDisciplinas;
    rpHistorico->PreviewButtons = {TrpPreviewButton::pbZoom, TrpPreviewButton::pbPrint, TrpPreviewButton::pbExit};
    rpHistorico->PrintToDefault = false;
    rpHistorico->DoublePass = true;
    rpHistorico->Variables->Add("IMAGEM");
    rpHistorico->Variables->Add(" Fotografia");
    const int foto = rpHistorico->Values->AddValue();
    rpHistorico->Values->Items->Put(foto, "Fotografia");
    TrpValue* valor = rpHistorico->Values->GetValue(foto);
    valor->Kind = vtDBField;
    valor->DataSetName = "Bases.Query1";
    valor->FieldName = "FOTO";

    // A4 landscape in two columns.
    rpHistorico->Pages->Add();
    TrpPage* pagina = rpHistorico->Pages->GetPage(0);
    pagina->ChangePaper(9, 2970, 2100, static_cast<uint8_t>(TPrinterOrientation::poLandscape));
    pagina->Margins = {36, 36, 36, 36};
    pagina->UseMargins = true;
    pagina->ColCount = 2;
    pagina->ColGap = 18;

    struct TFaixa {
        const char* Nome;
        TrpBandType Tipo;
        int Top, Height;
        uint16_t Flags;
        const char* Fonte;
    };
    const uint16_t primeiraUltima = flOnFirstPage | flOnLastPage;
    const TFaixa faixas[] = {
        // A name longer than its box takes the lines it needs, the header
        // and its frame growing with it.
        {"PageHeader1", btPageHeader, 36, 64, static_cast<uint16_t>(flStretched | primeiraUltima), ""},
        {"ColumnHeader1", btColumnHeader, 152, 15, primeiraUltima, ""},
        {"Band1", btMasterData, 224, 12, static_cast<uint16_t>(flStretched | primeiraUltima), "rpDisciplinas"},
        {"PageFooter1", btPageFooter, 320, 16, primeiraUltima, ""},
    };
    for (const TFaixa& f : faixas) {
        auto* faixa = new TrpBandView;
        faixa->Name = f.Nome;
        faixa->SetBandType(f.Tipo);
        faixa->SetBounds(0, f.Top, 1000, f.Height);
        faixa->Flags = f.Flags;
        faixa->FormatStr = f.Fonte;
        pagina->Objects.push_back(faixa);
    }
    for (const TTextoRelatorio& t : TextosRelatorio) {
        auto* texto = new TrpMemoView;
        texto->Name = t.Nome;
        texto->SetBounds(t.Left, t.Top, t.Width, t.Height);
        texto->Memo->SetText(t.Texto);
        texto->Font->SetName("Arial");
        texto->Font->SetSize(t.Tamanho);
        texto->Font->SetColor(clBlack);
        texto->Font->SetCharset(DEFAULT_CHARSET);
        if (t.Negrito) texto->Font->SetStyle({TFontStyle::fsBold});
        texto->Adjust = t.Alinhamento;
        texto->FrameTyp = t.Moldura;
        texto->FrameWidth = t.LarguraMoldura;
        texto->FillColor = clNone;
        texto->Flags = flStretched | t.Flags;
        pagina->Objects.push_back(texto);
    }
    auto* faixaCinza = static_cast<TrpMemoView*>(pagina->FindObject("Memo37"));
    faixaCinza->HighlightCondition = "[Line#] mod 2";
    faixaCinza->HighlightFillColor = static_cast<TColor>(0xE2E2E2);
    // The CRA and the average are stored unrounded; as plain text their
    // fifteen digits would wrap at the decimal comma and leave only "7," in
    // the header's one line. Up to three decimals fit the box.
    for (const char* nome : {"Memo6", "Memo8"}) {
        auto* figura = static_cast<TrpMemoView*>(pagina->FindObject(nome));
        figura->Format = (1 << 24) | (4 << 16) | (3 << 8) | ',';
        figura->FormatStr = "0.###";
    }
    // So are the grades: one of many decimals printed broken over several
    // lines of its row. Up to two decimals fit the column.
    for (const char* nome : {"Memo24", "Memo42"}) {
        auto* nota = static_cast<TrpMemoView*>(pagina->FindObject(nome));
        nota->Format = (1 << 24) | (4 << 16) | (2 << 8) | ',';
        nota->FormatStr = "0.##";
    }
}

std::string TfrmHistorico::NumeroAluno() const { return FNumero; }

bool TfrmHistorico::AbreCabecalho(const std::string& Numero) {
    const std::string numero = TextoSQL(Numero);
    bool achou =
        AbreSQL(Bases->Query1,
                Format("Select A.MATRICULA, A.NOME, A.FOTO,B.CRA, B.MEDIA, B.REPROVACOES, B.CH_CURSADA, "
                       "B.CR_CURSADOS, C.SIGNIFICADO, A.SEXO From quorvdb.CAD_ALUNOS A, quorvdb.CRA B, "
                       "quorvdb.TBL_STATUS C Where A.MATRICULA = \"%s\" AND A.MATRICULA = B.MATRICULA AND "
                       "C.CODIGO = A.STATUS;",
                       numero));
    // A student whose figures were never stored (a first transcript, or
    // figures the server could not store) shows with them empty; one whose
    // status code the status table does not know (or who has none) shows
    // the code itself as its meaning. The figures count as found when the
    // student has a row of them.
    if (!achou &&
        AbreSQL(Bases->Query1,
                Format("Select A.MATRICULA, A.NOME, A.FOTO,B.CRA, B.MEDIA, B.REPROVACOES, B.CH_CURSADA, "
                       "B.CR_CURSADOS, IFNULL(C.SIGNIFICADO, A.STATUS) AS SIGNIFICADO, A.SEXO, B.MATRICULA AS "
                       "MATRICULA_CRA From quorvdb.CAD_ALUNOS A LEFT JOIN quorvdb.CRA B ON B.MATRICULA = "
                       "A.MATRICULA LEFT JOIN quorvdb.TBL_STATUS C ON C.CODIGO = A.STATUS Where A.MATRICULA = "
                       "\"%s\";",
                       numero)))
        achou = !Bases->Query1->FieldByName("MATRICULA_CRA")->IsNull();
    // The CRA and the average shown as the printed transcript shows them
    // (up to three decimals), not as the fifteen digits stored; edits
    // already bound to the header, which read the fields as it opened, read
    // them again.
    if (Bases->Query1->GetActive()) {
        for (const char* nome : {"CRA", "MEDIA"})
            if (TField* campo = Bases->Query1->FindField(nome))
                campo->OnGetText = [](TField* Campo, std::string& Texto, bool) {
                    Texto = Campo->IsNull() ? std::string() : FormatFloat("0.###", Campo->GetAsFloat());
                };
        Bases->Query1->DataEvent(deDataSetChange);
    }
    return achou;
}

void TfrmHistorico::MostraCabecalho(const std::string& Numero) {
    FNumero = Numero;
    Matricula->SetDataField("MATRICULA");
    DBEdit2->SetDataField("NOME");
    FOTO->SetDataField("FOTO");
    DBEdit5->SetDataField("CRA");
    DBEdit6->SetDataField("MEDIA");
    DBEdit7->SetDataField("REPROVACOES");
    DBEdit8->SetDataField("CH_CURSADA");
    DBEdit9->SetDataField("CR_CURSADOS");
    DBEdit10->SetDataField("SIGNIFICADO");
    Show();
}

bool TfrmHistorico::MontaHistorico(const std::string& Numero) {
    const TConexaoGarantida garantida(Bases->BD);
    TDsQuery* q = Bases->Query2;
    // The list closes at the first statement and opens again at the last.
    const TReabertura reabertura(q);
    const std::string n = TextoSQL(Numero);
    // The student's rows are copied as stored: a row another station holds
    // locked, its save under way, is not waited for.
    CopiaSemTravar(Bases->BD, [&] {
        ExecutaSQL(q, "DROP TABLE IF EXISTS GRADE;");
        ExecutaSQL(q, "DROP TABLE IF EXISTS HISTORICO;");
        ExecutaSQL(q, "DROP TABLE IF EXISTS VIDA_ACADEMICA;");
        ExecutaSQL(q, Format("Create Temporary Table GRADE select A.* From quorvdb.GRADE_CURRICULAR A, "
                             "quorvdb.CAD_ALUNOS B Where B.MATRICULA = \"%s\" AND A.COD_GRADE = B.GRADE;",
                             n));
        ExecutaSQL(q, Format("Create Temporary Table HISTORICO select * From quorvdb.NOTAS Where MATRICULA = "
                             "\"%s\";",
                             n));
        ExecutaSQL(q, Format("INSERT INTO HISTORICO (MATRICULA, COD_DISC, STATUS) SELECT \"%0:s\" AS MATRICULA, "
                             "G.COD_DISC, NULL AS STATUS FROM NOTAS N RIGHT JOIN GRADE G ON N.COD_DISC = G.COD_DISC "
                             "AND N.MATRICULA = \"%0:s\" WHERE N.MATRICULA IS NULL AND G.TIPO <> \"O\";",
                             n));
        ExecutaSQL(q,
                   "Create Temporary Table VIDA_ACADEMICA SELECT H.ITEM, H.COD_DISC, C.NOME, "
                   "CAST(REPLACE(H.NOTA,\".\",\",\") AS CHAR) AS NOTA, CAST(REPLACE(H.NOTA2,\".\",\",\") AS CHAR) AS "
                   "NOTA2, CAST(REPLACE(H.PERC_FREQ,\".00\",\"\") AS CHAR) AS PERC_FREQ, CASE H.SEMESTRE WHEN \"1\" "
                   "THEN \"1º\" WHEN \"2\" THEN \"2º\" ELSE \"\" END AS SEMESTRE, H.ANO, H.TURMA, CASE H.STATUS WHEN "
                   "\"A\" THEN \"Aprovado\" WHEN \"R\" THEN \"Reprovado\" WHEN \"C\" THEN \"Cursando\" WHEN \"D\" "
                   "THEN \"Dispensado\" WHEN \"E\" THEN \"Equivalência\" WHEN \"T\" THEN \"Trancou\" WHEN \"P\" THEN "
                   "\"Aproveitada\" WHEN \"Q\" THEN \"Aprov. Equiv.\" WHEN \"F\" THEN \"Repr./Freq.\" WHEN \"J\" THEN "
                   "\"Reprovado\" ELSE \"Não Cursou\" END AS STATUS, G.PRE_REQ, CAST(IF(G.PERIODO = 22, "
                   "\"Optativa\", IF(G.PERIODO = 20,\"Estágio\", IF(G.PERIODO IS NULL, \"Extra-Curr.\", "
                   "G.PERIODO))) AS CHAR) AS PERIODO, IF(G.PERIODO IS NULL, 99, G.PERIODO) AS ORDEM FROM HISTORICO "
                   "H LEFT JOIN GRADE G ON G.COD_DISC=H.COD_DISC LEFT JOIN CAD_DISCIPLINAS C ON H.COD_DISC = "
                   "C.CODIGO ");
    });
    FAlunoDasTabelas = Numero;
    FConexaoDasTabelas = Bases->BD->GetDbcConnection();
    // In the order the sort menu marks, which the list keeps across rebuilds.
    return AbreSQL(q, std::string(SelecionaVida) + OrdemMarcada());
}

bool TfrmHistorico::TabelasDe(const std::string& Numero) const {
    const IDsConnectionPtr conexao = FConexaoDasTabelas.lock();
    return conexao && conexao == Bases->BD->GetDbcConnection() && FAlunoDasTabelas == Numero;
}

bool TfrmHistorico::ReabreSePerdido() {
    const bool novaConexao = GaranteConexao(Bases->BD);
    if (!novaConexao && TabelasDe(FNumero) && Bases->Query1->GetActive() && Bases->Query2->GetActive())
        return false;
    // Figures that missed a change (the server gone meanwhile) are computed
    // before the header is read again.
    if (FigurasPendentes(FNumero)) {
        try {
            Jan_Inicial->AtualizaCRA(FNumero);
        } catch (const std::exception& e) {
            if (ConexaoPerdida(e)) throw;
        }
    }
    AbreCabecalho(FNumero);
    MontaHistorico(FNumero);
    return true;
}

namespace {

// The students whose figures missed a stored change, in this run.
std::set<std::string>& Pendentes() {
    static std::set<std::string> pendentes;
    return pendentes;
}

// The settings file's section that keeps the owed figures from one run to
// the next: a number there has its figures computed when its transcript is
// used again, though the program ended before the server answered.
constexpr char SecaoPendentes[] = "FigurasPendentes";

// The key a number is kept under in the settings file: the number itself
// where it reads back as written (letters and digits of ASCII and a few
// signs, as the files of earlier runs hold them); any other number (one with
// "=", "[", "]" or ";", blanks at its ends, a line break, a character
// outside ASCII) as "~" followed by the hexadecimal digits of its bytes,
// which tell it back whole and which no plain key begins with. Empty for a
// number no registration number's column could ever be asked to hold,
// kept as owed in memory alone.
std::string ChaveNoIni(const std::string& Numero) {
    if (Numero.empty() || Numero.size() > 255) return {};
    const auto simples = [](unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
               c == '_' || c == '.' || c == '/';
    };
    if (Numero.size() <= 64 && std::all_of(Numero.begin(), Numero.end(), simples)) return Numero;
    static constexpr char Digitos[] = "0123456789ABCDEF";
    std::string chave = "~";
    chave.reserve(1 + 2 * Numero.size());
    for (const unsigned char c : Numero) {
        chave += Digitos[c >> 4];
        chave += Digitos[c & 0x0F];
    }
    return chave;
}

// Runs Acao on the settings file opened afresh, of its own (a reader of
// the settings may hold Ini meanwhile).
template <typename F>
void NoIni(F&& Acao) {
    try {
        TIniFile arquivo(Format("%s/%s", GetCurrentDir(), ArquivoIni));
        Acao(arquivo);
    } catch (const std::exception&) {
        // A file that cannot be read or written leaves the owed figures to
        // this run's memory.
    }
}

}  // namespace

void FigurasDevidas(const std::string& Numero) {
    Pendentes().insert(Numero);
    if (const std::string chave = ChaveNoIni(Numero); !chave.empty())
        NoIni([&](TIniFile& Arquivo) { Arquivo.WriteString(SecaoPendentes, chave, "S"); });
}

void AvisaFigurasNaoAtualizadas(const std::string& Numero, const std::exception& E) {
    FigurasDevidas(Numero);
    MessageDlg(std::string("As alterações foram gravadas, mas o CRA e o histórico não puderam ser "
                           "atualizados:\r\n") +
                   (ConexaoPerdida(E) ? "não há conexão com o servidor do banco de dados. Eles serão atualizados "
                                        "no próximo uso do histórico do aluno, quando o servidor responder."
                                      : E.what()),
               TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
}

bool FigurasPendentes(const std::string& Numero) {
    if (Pendentes().count(Numero) != 0) return true;
    bool pendente = false;
    if (const std::string chave = ChaveNoIni(Numero); !chave.empty())
        NoIni([&](TIniFile& Arquivo) { pendente = Arquivo.ValueExists(SecaoPendentes, chave); });
    return pendente;
}

void FigurasAtualizadas(const std::string& Numero) {
    Pendentes().erase(Numero);
    if (const std::string chave = ChaveNoIni(Numero); !chave.empty())
        NoIni([&](TIniFile& Arquivo) {
            if (Arquivo.ValueExists(SecaoPendentes, chave)) Arquivo.DeleteKey(SecaoPendentes, chave);
        });
}

void TfrmHistorico::AcompanhaAluno(const std::string& Numero) {
    try {
        Jan_Inicial->AtualizaCRA(Numero);
        const bool mostrado = GetVisible() && FNumero == Numero;
        if (mostrado || TabelasDe(Numero)) MontaHistorico(Numero);
        if (mostrado) AbreCabecalho(Numero);
    } catch (const std::exception& e) {
        AvisaFigurasNaoAtualizadas(Numero, e);
    }
}

void TfrmHistorico::AtualizaFiguras(const std::string& Numero) {
    try {
        Jan_Inicial->AtualizaCRA(Numero);
        if (Bases->Query1->GetActive()) Bases->Query1->Refresh();
    } catch (const std::exception& e) {
        AvisaFigurasNaoAtualizadas(Numero, e);
    }
}

bool TfrmHistorico::LinhaPerdida(int32_t Item) {
    if (!ReabreSePerdido()) return false;
    if (Item > 0 && Bases->Query2->Locate("ITEM", Variant(Item), {})) return false;
    AvisaHistoricoReaberto();
    return true;
}

void TfrmHistorico::AvisaHistoricoReaberto() {
    MessageDlg("A conexão com o banco de dados foi refeita e o histórico foi reaberto. Selecione a disciplina e "
               "repita o comando.",
               TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    if (GridHistorico->CanFocus()) GridHistorico->SetFocus();
}

void TfrmHistorico::Posiciona(const char* Campo, const std::string& Valor) {
    TDsQuery* q = Bases->Query2;
    q->DisableControls();
    try {
        q->First();
        while (!q->GetEof() && q->FieldByName(Campo)->GetAsString() != Valor) {
            Application->ProcessMessages();
            q->Next();
        }
    } catch (...) {
        q->EnableControls();
        throw;
    }
    q->EnableControls();
}

void TfrmHistorico::LocalizaCursando(const std::string& Codigo) {
    TDsQuery* q = Bases->Query2;
    q->First();
    while (!q->GetEof() &&
           (q->FieldByName("COD_DISC")->GetAsString() != Codigo ||
            q->FieldByName("STATUS")->GetAsString() != "Cursando"))
        q->Next();
}

void TfrmHistorico::FormShow(TObject* Sender) {
    SetTop(TopoSobAFaixa());
    SetLeft(0);
    Jan_Inicial->SetWidth(GetWidth());
    if (GridHistorico->CanFocus()) GridHistorico->SetFocus();
    Jan_Inicial->VerHistorico->SetEnabled(false);
    Jan_Inicial->CalculoDoCRA->SetEnabled(false);
    Jan_Inicial->AdicionarDisciplina1->SetEnabled(true);
}

void TfrmHistorico::FormActivate(TObject* Sender) {
    if (!GetVisible() || FNumero.empty()) return;
    if (Bases->Query1->GetActive() && Bases->Query2->GetActive()) return;
    try {
        ReabreSePerdido();
    } catch (const std::exception&) {
        // The server is still out of reach; the next command says so.
    }
}

void TfrmHistorico::FormClose(TObject* Sender, TCloseAction& Action) {
    for (TDBEdit* campo : {Matricula, DBEdit2, DBEdit5, DBEdit6, DBEdit7, DBEdit8, DBEdit9, DBEdit10})
        campo->SetDataField("");
    FOTO->SetDataField("");
    const bool cadastroVisivel = JanelaVisivel("frmCadastro");
    Jan_Inicial->VerHistorico->SetEnabled(cadastroVisivel);
    Jan_Inicial->TrancarDisc->SetEnabled(cadastroVisivel);
    Jan_Inicial->CalculoDoCRA->SetEnabled(true);
    Jan_Inicial->AdicionarDisciplina1->SetEnabled(false);
    int largura = Screen->GetWidth();
    for (int i = 0; i < Screen->GetFormCount(); ++i)
        if (Screen->GetForms(i)->GetName() == "frmCadastro" && Screen->GetForms(i)->GetVisible())
            largura = Screen->GetForms(i)->GetWidth();
    Jan_Inicial->SetWidth(largura);
}

void TfrmHistorico::DBEdit1Change(TObject* Sender) {
    TField* item = Bases->Query2->GetActive() ? Bases->Query2->FindField("ITEM") : nullptr;
    ItemAtual = item && !item->IsNull() ? item->GetAsInteger() : 0;
    // Only a stored row is edited, the internship's too: left as the row
    // before it left it, "Editar" stayed off on the student's internship,
    // or opened nothing on one not taken and said it had been removed.
    BitBtn1->SetEnabled(ItemAtual > 0);
    if (DBEdit1->GetText() != Cod_Estagio) {
        BitBtn2->SetEnabled(ItemAtual > 0);
        BitBtn3->SetEnabled(ItemAtual >= 0);
    } else {
        BitBtn2->SetEnabled(false);
        BitBtn3->SetEnabled(false);
    }
    pmEditar->SetEnabled(BitBtn1->GetEnabled());
    pmRemover->SetEnabled(BitBtn2->GetEnabled());
    pmAdicionar->SetEnabled(BitBtn3->GetEnabled());
}

// The colours are worked out first and set once: each one set repaints and
// re-applies the edit's palette.
void TfrmHistorico::DBEdit3Change(TObject* Sender) {
    TColor cor = clSilver;
    CorDaSituacao(DBEdit3->GetText(), cor);
    DBEdit3->SetColor(cor);
    DBEdit3->GetFont()->SetColor(clBlack);
}

void TfrmHistorico::DBEdit10Change(TObject* Sender) {
    const std::string situacao = DBEdit10->GetText();
    Jan_Inicial->TrancarDisc->SetEnabled(situacao == "Cursando");
    TColor fundo = clSilver;
    TColor letra = clBlack;
    if (Contem(situacao, "Desligado;Cancelou Matrícula;Abandonou Curso;Novo Vestibular;Transferência Interna;"
                         "Foi Transferido")) {
        fundo = clRed;
        letra = clYellow;
    }
    if (Contem(situacao, "Cursando")) {
        fundo = clVerdeEscuro;
        letra = clWhite;
    }
    if (Contem(situacao, "Concluiu Curso")) {
        fundo = clOlive;
        letra = clBlack;
    }
    DBEdit10->SetColor(fundo);
    DBEdit10->GetFont()->SetColor(letra);
}

void TfrmHistorico::GridHistoricoGetCellParams(TObject* Sender, TField* Field, TFont* AFont, TColor& Background,
                                               bool Highlight) {
    if (Highlight) {
        Background = clHighlight;
        AFont->SetColor(clWhite);
        return;
    }
    if (!FCampoSituacao) {
        FCampoSituacao = Bases->Query2->FindField("STATUS");
        if (FCampoSituacao) {
            if (!FVigiaSituacao) FVigiaSituacao = new TVigiaDeCampo(this, FCampoSituacao);
            FCampoSituacao->FreeNotification(FVigiaSituacao);
        }
    }
    TColor cor;
    if (FCampoSituacao && CorDaSituacao(FCampoSituacao->GetAsString(), cor)) Background = cor;
}

void TfrmHistorico::Notification(TComponent* AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FCampoSituacao) FCampoSituacao = nullptr;
}

TfrmHistorico::TVigiaDeCampo::TVigiaDeCampo(TComponent* Dono, TField*& Campo) : TComponent(Dono), FCampo(Campo) {}

void TfrmHistorico::TVigiaDeCampo::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FCampo) FCampo = nullptr;
}

namespace {

// The sort items and the order each one gives the list.
constexpr std::pair<TMenuItem* TfrmHistorico::*, const char*> OrdensDoMenu[] = {
    {&TfrmHistorico::pmOrdemDefault, OrdemPadrao},
    {&TfrmHistorico::pmOrdemDisciplina, "ORDER BY NOME, ANO, PERIODO;"},
    {&TfrmHistorico::pmOrdemPeriodo, "ORDER BY PERIODO, ANO, SEMESTRE, NOME;"},
    {&TfrmHistorico::pmOrdemAno, "ORDER BY ANO, PERIODO, SEMESTRE, NOME;"},
    {&TfrmHistorico::pmOrdemSituacao, "ORDER BY STATUS, PERIODO, ANO, SEMESTRE, NOME;"},
};

}  // namespace

std::string TfrmHistorico::OrdemMarcada() const {
    for (const auto& [item, texto] : OrdensDoMenu)
        if ((this->*item)->GetDefault()) return texto;
    return OrdemPadrao;
}

void TfrmHistorico::pmOrdemDefaultClick(TObject* Sender) {
    bool clicado = false;
    for (const auto& [item, texto] : OrdensDoMenu) {
        (this->*item)->SetDefault(this->*item == Sender);
        clicado = clicado || this->*item == Sender;
    }
    if (!clicado) return;
    ReabreSePerdido();
    AbreSQL(Bases->Query2, std::string(SelecionaVida) + OrdemMarcada());
}

int TfrmHistorico::VagasNaTurma(const std::string& Codigo, const std::string& Turma) {
    TDsQuery* q = Bases->Query;
    const TDateTime hoje = Date();
    // The count starts from the offer: an offered class nobody takes yet has
    // all its places free, and only a class that is not offered gives -1.
    if (!AbreSQL(q, Format("SELECT B.VG_MAX, COUNT(A.MATRICULA) AS ALUNOS, (B.VG_MAX - COUNT(A.MATRICULA)) AS "
                           "VAGAS FROM quorvdb.DISC_VS_PROF B LEFT JOIN quorvdb.NOTAS A ON A.ANO = B.ANO AND "
                           "A.SEMESTRE = B.SEMESTRE AND A.COD_DISC = B.COD_DISC AND A.TURMA = B.TURMA AND A.STATUS = "
                           "\"C\" WHERE B.ANO = \"%s\" AND B.SEMESTRE = \"%s\" AND B.COD_DISC = \"%s\" AND "
                           "B.TURMA = \"%s\" GROUP BY B.COD_DISC",
                           AnoAtual(hoje), SemestreAtual(hoje), TextoGuardadoSQL(Codigo), TextoSQL(Turma))))
        return -1;
    return std::max(q->FieldByName("VAGAS")->GetAsInteger(), 0);
}

int TfrmHistorico::ConfirmaTurma(const std::string& Codigo) {
    TfrmInsereDadosTurma* dados = frmInsereDadosTurma;
    if (dados->Equiv->GetChecked()) return 3;
    const TDateTime hoje = Date();
    if (dados->SemestreEscolhido() != SemestreAtual(hoje) || dados->AnoDigitado() != AnoAtual(hoje)) return 1;
    const std::string turma = dados->TurmaDigitada();
    int resultado = 1;
    if (VagasNaTurma(Codigo, turma) == 0)
        resultado = Confirma(Format("A Disciplina \"%s - Turma %s\", não tem vagas neste semestre!",
                                    dados->Descricao->GetCaption(), turma) +
                             "\r\nContinua?")
                        ? 1
                        : 2;
    if (VagasNaTurma(Codigo, turma) >= 0) return resultado;
    MessageDlg(Format("A disciplina \"%s - Turma %s\" não foi oferecida no semestre!", dados->Descricao->GetCaption(),
                      turma),
               TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    return 0;
}

bool TfrmHistorico::ConfirmaLimiteCreditos(const std::string& Codigo, const std::string& Semestre,
                                           const std::string& Ano) {
    TDsQuery* q = Bases->Query;
    // In 64 bits: a subject's credits may be as many as their INT column
    // holds, and the semester's sum more.
    int64_t emCurso = 0;
    try {
        if (AbreSQL(q, Format("SELECT IF(SUM(G.CR) is NULL, 0, SUM(G.CR)) AS TOTAL_CR FROM HISTORICO H LEFT JOIN "
                              "GRADE G ON G.COD_DISC=H.COD_DISC LEFT JOIN CAD_DISCIPLINAS C ON H.COD_DISC = "
                              "C.CODIGO WHERE H.STATUS = \"C\" AND H.SEMESTRE = \"%s\" AND H.ANO = \"%s\"",
                              TextoSQL(Semestre), TextoSQL(Ano))))
            emCurso = q->FieldByName("TOTAL_CR")->GetAsLargeInt();
    } catch (const Exception&) {
        // A failing total counts as no credits: the limit then rarely asks.
    }
    int64_t creditos = 0;
    if (AbreSQL(q, Format("SELECT IF(G.CR is NULL, 0, G.CR) AS CR FROM CAD_DISCIPLINAS C LEFT JOIN GRADE G ON "
                          "G.COD_DISC = C.CODIGO WHERE C.CODIGO = \"%s\"",
                          TextoGuardadoSQL(Codigo))))
        creditos = q->FieldByName("CR")->GetAsLargeInt();
    const int64_t total = emCurso + creditos;
    if (total <= CrMax) return true;
    return MessageDlg(Format("Se a Disciplina \"%s\", for adicionada ao Histórico, o aluno ficará com %d créditos no "
                             "semestre. Ultrapassando o máximo de créditos que é %d créditos",
                             TextoVisivel(Codigo), total, CrMax) +
                          "\r\nContinua mesmo assim?",
                      TMsgDlgType::mtError, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) != mrNo;
}

bool TfrmHistorico::AdicionaDisciplina(TDsAbstractRODataset* Query, const std::string& Codigo,
                                       const std::string& Nome, const std::string& PreRequisitos) {
    const std::string preRequisitos = frmSelecionaDisciplina->VerificaPreRequisitos(
        NumeroAluno(), PreRequisitos, Bases->Query1->FieldByName("CR_CURSADOS")->GetAsInteger());
    if (preRequisitos != "OK!" && !Confirma(preRequisitos + "\r\r" + "Acrescenta a disciplina assim mesmo?"))
        return false;
    TfrmInsereDadosTurma* dados = frmInsereDadosTurma;
    dados->Codigo->SetCaption(TextoVisivel(Codigo));
    dados->Descricao->SetCaption(Nome);
    // The year and the class stop at what their transcript columns hold.
    LimitaAsColunas(Bases->Query, "quorvdb.NOTAS", {{dados->Ano, "ANO"}, {dados->Turma, "TURMA"}});
    // Confirmed while the server does not answer, nothing is stored: the
    // dialog opens again on what was typed, to be confirmed once it answers.
    dados->MantemDigitado = false;
    for (;;) {
        if (dados->ShowModal() != mrOk) return false;
        // A year that is no year is refused, and asked for again on what
        // was typed.
        if (const std::string erro = dados->DadosInvalidos(); !erro.empty()) {
            MessageDlg(erro, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
            dados->MantemDigitado = true;
            continue;
        }
        try {
            // The checks read the transcript's temporary tables, which a
            // connection made again meanwhile has to build anew.
            ReabreSePerdido();
            // A row whose answer the server never sent may be stored
            // already: it is not checked and added again.
            if (JaGravada(Query, ContaDaNota(Codigo))) break;
            if (!VerificaAdicao(Codigo, Nome)) return false;
            FigurasDevidas(NumeroAluno());
            // Rows another station holds locked (its own change of the
            // student's transcript under way) are waited for a few seconds
            // only: then nothing is stored, the user is told, and the
            // dialog opens again on what was typed.
            TDsConnection* conexao = Bases->BD;
            const TConexaoGarantida garantida(conexao);
            // Looked for again as it is stored: another station may have
            // added the subject to the semester while the user answered
            // the questions above. The look and the write are one: held
            // from the look to the write (and let go before anything is
            // shown), the student's lock keeps another station from adding
            // the same subject in between; one adding to the student
            // meanwhile is waited for a few seconds, as a locked row is,
            // and its row then found.
            bool obtida = false, segunda = false;
            if (TransacaoComEsperaCurta(conexao, TOperacao::Gravacao, [&] {
                    const TTravaDoAluno trava(conexao, "NOTAS", NumeroAluno());
                    obtida = trava.Obtida();
                    if (!obtida) return;
                    segunda = SegundaCursando(Codigo);
                    if (!segunda) InsereNota(Query, Codigo);
                })) {
                if (!obtida) {
                    AvisaGravacaoEmCurso(TOperacao::Gravacao);
                } else if (segunda) {
                    AvisaSegundaCursando(Nome);
                    return false;
                } else {
                    break;
                }
            }
            dados->MantemDigitado = true;
            continue;
        } catch (const std::exception& e) {
            if (!ConexaoPerdida(e)) throw;
            AvisaNaoGravado(e);
        }
        dados->MantemDigitado = true;
    }
    AtualizaFiguras(NumeroAluno());
    return true;
}

bool TfrmHistorico::VerificaAdicao(const std::string& Codigo, const std::string& Nome) {
    const int turma = ConfirmaTurma(Codigo);
    if (turma == 0 || turma == 2) return false;
    if (SegundaCursando(Codigo)) {
        AvisaSegundaCursando(Nome);
        return false;
    }
    return ConfirmaLimiteCreditos(Codigo, frmInsereDadosTurma->SemestreEscolhido(),
                                  frmInsereDadosTurma->AnoDigitado());
}

bool TfrmHistorico::SegundaCursando(const std::string& Codigo) {
    TfrmInsereDadosTurma* dados = frmInsereDadosTurma;
    // A second "Cursando" row of the same subject in one semester is refused.
    return !dados->Equiv->GetChecked() && JaMatriculada(Codigo, dados->SemestreEscolhido(), dados->AnoDigitado());
}

void TfrmHistorico::AvisaSegundaCursando(const std::string& Nome) {
    TfrmInsereDadosTurma* dados = frmInsereDadosTurma;
    MessageDlg(Format("A disciplina \"%s\" já está sendo cursada no %sº semestre de %s.", Nome,
                      dados->SemestreEscolhido(), dados->AnoDigitado()),
               TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

bool TfrmHistorico::JaMatriculada(const std::string& Codigo, const std::string& Semestre, const std::string& Ano) {
    return AbreSQL(Bases->Query, Format("SELECT ITEM FROM quorvdb.NOTAS WHERE MATRICULA = \"%s\" AND COD_DISC = "
                                        "\"%s\" AND SEMESTRE = \"%s\" AND ANO = \"%s\" AND STATUS = \"C\"",
                                        TextoSQL(NumeroAluno()), TextoGuardadoSQL(Codigo), TextoSQL(Semestre),
                                        TextoSQL(Ano)));
}

void TfrmHistorico::InsereNota(TDsAbstractRODataset* Query, const std::string& Codigo) {
    TfrmInsereDadosTurma* dados = frmInsereDadosTurma;
    // Stored once: a row whose answer the server never sent is found stored.
    GravaUmaVez(Query, ContaDaNota(Codigo), [&] {
        ExecutaSQL(Query, Format("INSERT INTO quorvdb.NOTAS (MATRICULA, COD_DISC, SEMESTRE, ANO, TURMA, STATUS) "
                                 "VALUES(\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s\")",
                                 TextoSQL(NumeroAluno()), TextoGuardadoSQL(Codigo), dados->SemestreEscolhido(),
                                 TextoSQL(dados->AnoDigitado()), TextoSQL(dados->TurmaDigitada()),
                                 dados->Equiv->GetChecked() ? "E" : "C"));
    });
}

std::string TfrmHistorico::ContaDaNota(const std::string& Codigo) {
    TfrmInsereDadosTurma* dados = frmInsereDadosTurma;
    return Format("SELECT COUNT(*) FROM quorvdb.NOTAS WHERE MATRICULA = \"%s\" AND COD_DISC = \"%s\" AND SEMESTRE "
                  "= \"%s\" AND ANO = \"%s\" AND TURMA = \"%s\" AND STATUS = \"%s\"",
                  TextoSQL(NumeroAluno()), TextoGuardadoSQL(Codigo), dados->SemestreEscolhido(),
                  TextoSQL(dados->AnoDigitado()), TextoSQL(dados->TurmaDigitada()),
                  dados->Equiv->GetChecked() ? "E" : "C");
}

void TfrmHistorico::BitBtn3Click(TObject* Sender) {
    if (LinhaPerdida()) return;
    const std::string codigo = Bases->Query2->FieldByName("COD_DISC")->GetAsString();
    const std::string nome = Bases->Query2->FieldByName("NOME")->GetAsString();
    if (Confirma(Format("Esta operação irá adicionar a disciplina \"%s\" ao Histórico do aluno.", nome) +
                 "\r\nContinua?")) {
        if (AdicionaDisciplina(Bases->Query3, codigo, nome, Bases->Query2->FieldByName("PRE_REQ")->GetAsString())) {
            MontaHistorico(NumeroAluno());
            LocalizaCursando(codigo);
        }
    }
    if (GridHistorico->CanFocus()) GridHistorico->SetFocus();
}

namespace {

// What became of a transcript row since the list was built.
enum class TNotaGuardada { Igual, Alterada, Removida };

// The transcript row Item read again locked (the lock holds until the
// transaction it is read in ends) and compared, every column, with the copy
// of it the list was built from (the temporary table HISTORICO); the
// columns another user changed go to Alterados as "column: stored value".
TNotaGuardada ConfereNota(int32_t Item, std::vector<std::string>& Alterados) {
    TDsQuery* nota = Bases->Query3;
    if (!AbreSQL(nota, Format("SELECT * FROM quorvdb.NOTAS WHERE ITEM = %d FOR UPDATE", Item)))
        return TNotaGuardada::Removida;
    TDsQuery lida(nullptr);
    lida.SetConnection(Bases->BD);
    // A list not built from this connection's copy has nothing to compare.
    if (!AbreSQL(&lida, Format("SELECT * FROM HISTORICO WHERE ITEM = %d", Item))) return TNotaGuardada::Igual;
    TFields* campos = nota->GetFields();
    for (int i = 0; i < campos->GetCount(); ++i) {
        TField* agora = campos->GetField(i);
        TField* antes = lida.FindField(agora->GetFieldName());
        if (!antes || agora->GetValue() == antes->GetValue()) continue;
        // Named as the transcript shows the column.
        TField* mostrado = Bases->Query2->GetActive() ? Bases->Query2->FindField(agora->GetFieldName()) : nullptr;
        Alterados.push_back(ValorDeOutro(mostrado ? mostrado : agora, agora));
    }
    return Alterados.empty() ? TNotaGuardada::Igual : TNotaGuardada::Alterada;
}

}  // namespace

void TfrmHistorico::BitBtn2Click(TObject* Sender) {
    // The row chosen, by its key: a transcript rebuilt on a new connection
    // finds it there.
    TField* campoItem = Bases->Query2->GetActive() ? Bases->Query2->FindField("ITEM") : nullptr;
    const int32_t escolhido = campoItem && !campoItem->IsNull() ? campoItem->GetAsInteger() : 0;
    try {
        if (LinhaPerdida(escolhido)) return;
    } catch (const std::exception& e) {
        // The server does not answer: nothing is removed, and the row stays
        // listed for the same command once it answers.
        if (!ConexaoPerdida(e)) throw;
        AvisaNaoGravado();
        return;
    }
    ItemAtual = Bases->Query2->FieldByName("ITEM")->GetAsInteger();
    const std::string codigo = Bases->Query2->FieldByName("COD_DISC")->GetAsString();
    const std::string nome = Bases->Query2->FieldByName("NOME")->GetAsString();
    if (Confirma(Format("Esta operação irá remover a disciplina \"%s\" do Histórico do aluno.", nome) +
                 "\r\nContinua?")) {
        const std::string numero = NumeroAluno();
        // The row is read again locked, compared with what the list showed
        // and removed in one transaction: one another user changed since
        // (what the user confirmed may no longer be that row) or removed is
        // not removed here.
        TNotaGuardada outro = TNotaGuardada::Igual;
        std::vector<std::string> alterados;
        try {
            // A connection made again while the question was open took the
            // list's copy of the rows with it: the list is read again, and
            // the row, which may now be another, is to be chosen again.
            if (ReabreSePerdido()) {
                AvisaHistoricoReaberto();
                return;
            }
            TDsConnection* conexao = Bases->BD;
            const TConexaoGarantida garantida(conexao);
            // A row another station holds locked stays listed as it is.
            if (!TransacaoComEsperaCurta(conexao, TOperacao::Remocao, [&] {
                    conexao->StartTransaction();
                    try {
                        outro = ConfereNota(ItemAtual, alterados);
                        if (outro == TNotaGuardada::Igual) {
                            FigurasDevidas(numero);
                            ExecutaSQL(Bases->Query3,
                                       Format("DELETE FROM quorvdb.NOTAS WHERE ITEM = %d", ItemAtual));
                            conexao->Commit();
                        } else {
                            Bases->Query3->Close();
                            conexao->Rollback();
                        }
                    } catch (...) {
                        DesfazTransacao(conexao);
                        throw;
                    }
                })) {
                if (GridHistorico->CanFocus()) GridHistorico->SetFocus();
                return;
            }
        } catch (const std::exception& e) {
            if (!ConexaoPerdida(e)) throw;
            // A removal whose answer the server never sent may have been
            // made: the row found gone once the server answers, it is done,
            // and the transcript (its tables gone with the connection) and
            // the figures are read again.
            if (!RemocaoFeita(Bases->Query3, e,
                              Format("SELECT COUNT(*) FROM quorvdb.NOTAS WHERE ITEM = %d", ItemAtual))) {
                AvisaNaoGravado();
                return;
            }
            AcompanhaAluno(numero);
            Posiciona("COD_DISC", codigo);
            if (GridHistorico->CanFocus()) GridHistorico->SetFocus();
            return;
        }
        if (outro != TNotaGuardada::Igual) {
            // The transcript and the figures are read again as stored, on
            // the row where it stands.
            const int32_t item = ItemAtual;
            AcompanhaAluno(numero);
            Posiciona("ITEM", IntToStr(item));
            if (outro == TNotaGuardada::Alterada)
                AvisaRemocaoAlteradaPorOutro(alterados);
            else
                AvisaRemocaoJaFeitaPorOutro();
            if (GridHistorico->CanFocus()) GridHistorico->SetFocus();
            return;
        }
        // The row is removed; a list that cannot follow is told as such.
        try {
            ExecutaSQL(Bases->Query3, Format("DELETE FROM HISTORICO WHERE ITEM = %d", ItemAtual));
            MontaHistorico(numero);
        } catch (const std::exception& e) {
            AvisaFigurasNaoAtualizadas(numero, e);
            return;
        }
        AtualizaFiguras(numero);
        Posiciona("COD_DISC", codigo);
    }
    if (GridHistorico->CanFocus()) GridHistorico->SetFocus();
}

void TfrmHistorico::BitBtn1Click(TObject* Sender) {
    if (LinhaPerdida()) return;
    const int32_t item = Bases->Query2->FieldByName("ITEM")->GetAsInteger();
    if (!AbreSQL(Bases->Notas, Format("SELECT * FROM quorvdb.NOTAS WHERE ITEM = %d", item))) {
        // The list shows a row that is gone: it and the figures are read
        // again, and the user told why nothing opens.
        AcompanhaAluno(NumeroAluno());
        MessageDlg("Esta disciplina não está mais no histórico do aluno: ela foi removida em outra janela ou por "
                   "outro usuário. O histórico foi lido de novo.",
                   TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
        return;
    }
    AbreSQL(Bases->Obs_Eqv, Format("SELECT * FROM quorvdb.OBS_EQUIVALENCIA WHERE MATRICULA = \"%s\" AND COD_EQV = "
                                   "\"%s\"",
                                   TextoGuardadoSQL(Bases->Notas->FieldByName("MATRICULA")->GetAsString()),
                                   TextoGuardadoSQL(Bases->Notas->FieldByName("COD_EQV")->GetAsString())));
    Bases->Inst_origem->Open();
    frmEditaObservacao->CarregaCodigosEquivalencia();
    frmEditaHistorico->CodigoDisciplina = Bases->Query2->FieldByName("COD_DISC")->GetAsString();
    frmEditaHistorico->Edit1->SetText(TextoVisivel(frmEditaHistorico->CodigoDisciplina));
    frmEditaHistorico->Edit2->SetText(TextoVisivel(Bases->Query2->FieldByName("NOME")->GetAsString()));
    frmEditaHistorico->ShowModal();
    Bases->Obs_Eqv->Close();
    Bases->Inst_origem->Close();
    if (DadosAlterados) Posiciona("ITEM", IntToStr(item));
    if (GridHistorico->CanFocus()) GridHistorico->SetFocus();
}

void TfrmHistorico::BitBtn4Click(TObject* Sender) {
    ReabreSePerdido();
    TDsQuery* lista = Bases->Query2;
    lista->DisableControls();
    try {
        rpHistorico->ShowReport();
    } catch (...) {
        lista->EnableControls();
        throw;
    }
    lista->EnableControls();
}

void TfrmHistorico::Disciplinaoptativa1Click(TObject* Sender) {
    ReabreSePerdido();
    frmSelecionaDisciplina->AbreSelecao("O", NumeroAluno());
}

void TfrmHistorico::Disciplinaextracurricular1Click(TObject* Sender) {
    ReabreSePerdido();
    frmSelecionaDisciplina->AbreSelecao("E", NumeroAluno());
}
