#include "Quorvia_LocalizaAluno.h"

#include "DB_uteis.h"
#include "Funcoes_Uteis.h"
#include "Quorvia_Bases.h"
#include "Quorvia_Controles.h"
#include "Quorvia_MenuPrinc.h"
#include "gui/Dialogs.h"
#include "rtl/SysUtils.h"

#include <algorithm>

TfrmLocalizaAluno* frmLocalizaAluno = nullptr;

namespace {

// Typed text inside a LIKE pattern, each character standing for itself: a
// backslash, "%" and "_" take the backslash that makes them plain (a typed
// "50%" would find every name holding "50", and a "_" any character).
std::string TextoLIKE(const std::string& Texto) {
    std::string padrao;
    for (char c : Texto) {
        if (c == '\\' || c == '%' || c == '_') padrao += '\\';
        padrao += c;
    }
    return padrao;
}

// The text holds a character beyond the 16-bit range (four bytes in UTF-8).
bool AlemDe16Bits(const std::string& Texto) {
    return std::any_of(Texto.begin(), Texto.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xF8) == 0xF0; });
}

}  // namespace

std::string SQLLocalizaAluno(const std::string& Matricula, const std::string& Nome) {
    // Blanks typed or pasted around them are no part of the number or the name.
    const std::string padraoMatricula = Vazio(Matricula) ? "%" : TextoLIKE(Trim(Matricula)) + "%";
    const std::string padraoNome = Vazio(Nome) ? "%" : "%" + TextoLIKE(Trim(Nome)) + "%";
    // The name's collation takes every character beyond the 16-bit range
    // (an emoji) for any other: a name holding one is also compared by a
    // collation that tells them apart, as caseless and accentless as the
    // column's own.
    const std::string distingue =
        AlemDe16Bits(padraoNome) ? Format(" AND NOME LIKE \"%s\" COLLATE utf8mb4_unicode_520_ci", TextoSQL(padraoNome))
                                 : std::string();
    return Format("SELECT A.MATRICULA, A.NOME, A.RG, A.DATA_NASC,  B.SIGNIFICADO FROM quorvdb.CAD_ALUNOS A, "
                  "quorvdb.TBL_STATUS B WHERE B.CODIGO = A.STATUS AND MATRICULA LIKE \"%s\" AND NOME LIKE \"%s\"%s "
                  "ORDER BY NOME",
                  TextoSQL(padraoMatricula), TextoSQL(padraoNome), distingue);
}

TfrmLocalizaAluno::TfrmLocalizaAluno(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    SetName("frmLocalizaAluno");
    SetCaption("Localiza aluno");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetBounds(0, 0, LarguraLocaliza, AlturaLocalizaCompacta);
    SetClientWidth(666);
    SetClientHeight(416);

    Panel1 = CriaControle<TPanel>(this, this, "Panel1", 0, 0, 666, 34);
    Panel1->SetColor(TColor(0xD9FFFF));  // #FFFFD9 as a BGR colour value
    Panel1->SetBevelOuter(TBevelCut::bvNone);
    auto* aviso = CriaControle<TLabel>(this, Panel1, "LabelAviso", 6, 2, 654, 30);
    aviso->SetAlignment(taCenter);
    aviso->SetWordWrap(true);
    aviso->SetCaption("Para selecionar um aluno ou um grupo de alunos, digite o número de matrícula parcial ou "
                      "completo e/ou o nome ou parte do nome.");

    Label1 = CriaControle<TLabel>(this, this, "Label1", 8, 40, 90, 13);
    Label1->SetCaption("Nº de Matricula");
    matricula = CriaControle<TEdit>(this, this, "matricula", 8, 56, 100, 21);
    matricula->SetCharCase(TEditCharCase::ecUpperCase);
    Label1->FocusControl = matricula;

    Label2 = CriaControle<TLabel>(this, this, "Label2", 116, 40, 90, 13);
    Label2->SetCaption("Nome do Aluno");
    Nome = CriaControle<TEdit>(this, this, "Nome", 116, 56, 370, 21);
    Nome->SetCharCase(TEditCharCase::ecUpperCase);
    Label2->FocusControl = Nome;

    BitBtn1 = CriaControle<TBitBtn>(this, this, "BitBtn1", 494, 54, 80, 25);
    BitBtn1->SetCaption("Localiza");
    BitBtn1->SetDefault(true);
    BitBtn1->SetEnabled(false);
    BitBtn2 = CriaControle<TBitBtn>(this, this, "BitBtn2", 580, 54, 80, 25);
    BitBtn2->SetCaption("Selecionar");

    Label3 = CriaControle<TLabel>(this, this, "Label3", 8, 90, 400, 13);
    Label3->SetCaption("Selecione um dos nomes abaixo:");

    DsDBGrid1 = CriaControle<TXcDBGrid>(this, this, "DsDBGrid1", 8, 108, 650, 250);
    DsDBGrid1->SetDataSource(Bases ? Bases->DSLocaliza : nullptr);
    DsDBGrid1->SetReadOnly(true);
    DsDBGrid1->SetOptions({dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgRowSelect,
                           dgAlwaysShowSelection, dgCancelOnExit});
    const struct { const char* Campo; const char* Titulo; int Largura; } colunas[] = {
        {"MATRICULA", "Matrícula", 70}, {"NOME", "Nome", 330}, {"DATA_NASC", "Aniversário", 90}, {"RG", "R.G.", 110}};
    for (const auto& c : colunas) {
        TColumn* coluna = DsDBGrid1->GetColumns()->Add();
        coluna->SetFieldName(c.Campo);
        coluna->GetTitle()->SetCaption(c.Titulo);
        coluna->SetWidth(c.Largura);
    }

    DBNavigator1 = CriaControle<TDBNavigator>(this, this, "DBNavigator1", 8, 364, 120, 25);
    DBNavigator1->SetDataSource(Bases ? Bases->DSLocaliza : nullptr);
    DBNavigator1->SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast});

    Status = CriaControle<TGdStatusBar>(this, this, "Status", 0, 397, 666, 19);
    Status->SetAlign(TAlign::alBottom);
    Status->GetPanels()->Add()->SetWidth(50);

    matricula->OnChange = [this](TObject* s) { matriculaChange(s); };
    Nome->OnChange = [this](TObject* s) { matriculaChange(s); };
    matricula->OnEnter = [this](TObject* s) { matriculaEnter(s); };
    Nome->OnEnter = [this](TObject* s) { NomeEnter(s); };
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    DsDBGrid1->OnDblClick = [this](TObject* s) { DsDBGrid1DblClick(s); };
    DsDBGrid1->OnKeyUp = [this](TObject* s, uint16_t& k, TShiftState sh) { DsDBGrid1KeyUp(s, k, sh); };
    DBNavigator1->OnClick = [this](TObject* s, TNavigateBtn b) { DBNavigator1Click(s, b); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    EndLoading();
}

void TfrmLocalizaAluno::TornaPadrao(TBitBtn* Botao) {
    BitBtn1->SetDefault(Botao == BitBtn1);
    BitBtn2->SetDefault(Botao == BitBtn2);
}

void TfrmLocalizaAluno::FormShow(TObject* Sender) {
    SetBounds(Jan_Inicial->GetLeft(), TopoSobAFaixa(), LarguraLocaliza,
              AlturaLocalizaCompacta);
    matricula->SetText("");
    Nome->SetText("");
    matricula->SetFocus();
    Jan_Inicial->SetWidth(LarguraLocaliza);
    TornaPadrao(BitBtn1);
    // "Selecionar" picks from the list a search of this opening shows: the
    // list of an earlier one, hidden now, may hold another student.
    BitBtn2->ModalResult = mrNone;
    Status->SetVisible(false);
    MostraLista(false);
}

void TfrmLocalizaAluno::MostraLista(bool Mostra) {
    // At the compact height the window's bottom edge would cut through the
    // list: it is hidden, with its heading (which would still count the last
    // search's students), until a search lists several students.
    Label3->SetVisible(Mostra);
    DsDBGrid1->SetVisible(Mostra);
    DBNavigator1->SetVisible(Mostra);
}

void TfrmLocalizaAluno::matriculaChange(TObject* Sender) {
    BitBtn1->SetEnabled(Preenchido(matricula->GetText()) || Preenchido(Nome->GetText()));
}

void TfrmLocalizaAluno::matriculaEnter(TObject* Sender) { TornaPadrao(BitBtn1); }

void TfrmLocalizaAluno::NomeEnter(TObject* Sender) { TornaPadrao(BitBtn1); }

void TfrmLocalizaAluno::BitBtn1Click(TObject* Sender) {
    TDsQuery* query1 = Bases->QueryLocaliza;
    if (!AbreSQL(query1, SQLLocalizaAluno(matricula->GetText(), Nome->GetText()))) {
        MessageDlg("Não foram encontrados registros!", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        return;
    }
    const int registros = query1->GetRecordCount();
    if (registros == 1) {
        SetHeight(AlturaLocalizaCompacta);
        Status->SetVisible(false);
        SetModalResult(mrOk);
        return;
    }
    SetHeight(AlturaLocalizaLista);
    MostraLista(true);
    Label3->SetCaption(Format("Foram encontados %d registros, selecione um:", registros));
    BitBtn2->ModalResult = mrOk;
    DsDBGrid1->SetFocus();
    TornaPadrao(BitBtn2);
    Status->SetVisible(true);
}

void TfrmLocalizaAluno::DsDBGrid1DblClick(TObject* Sender) { SetModalResult(mrOk); }

void TfrmLocalizaAluno::MostraSituacao() {
    TDsQuery* query1 = Bases->QueryLocaliza;
    if (!query1->GetActive() || query1->IsEmpty()) return;
    Status->GetPanels()->GetItem(0)->SetText(
        Format("Situação da Matrícula: %s", query1->FieldByName("SIGNIFICADO")->GetAsString()));
}

void TfrmLocalizaAluno::DsDBGrid1KeyUp(TObject* Sender, uint16_t& Key, TShiftState Shift) { MostraSituacao(); }

void TfrmLocalizaAluno::DBNavigator1Click(TObject* Sender, TNavigateBtn Button) { MostraSituacao(); }

void TfrmLocalizaAluno::FormClose(TObject* Sender, TCloseAction& Action) {
    TDsQuery* query1 = Bases->QueryLocaliza;
    if (query1->GetActive() && !query1->IsEmpty())
        matricula->SetText(query1->FieldByName("MATRICULA")->GetAsString());
    Jan_Inicial->SetWidth(Screen->GetWidth());
}
