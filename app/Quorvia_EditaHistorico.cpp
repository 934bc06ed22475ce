#include "Quorvia_EditaHistorico.h"

#include "DB_uteis.h"
#include "Quorvia_Bases.h"
#include "Quorvia_Controles.h"
#include "Quorvia_EditaObservacao.h"
#include "Quorvia_Historico.h"
#include "Quorvia_MenuPrinc.h"
#include "gui/DBGrids.h"
#include "gui/Dialogs.h"

TfrmEditaHistorico* frmEditaHistorico = nullptr;
bool DadosAlterados = false;
bool ChamadoDaEdicao = false;
std::string StatusAnterior;
std::function<void(const std::string&, const std::string&)> TrancaDisciplinaDaEdicao;

namespace {

// The captions shown beside the columns of Notas (see RotulaCampos).
using TRotulos = std::vector<std::pair<std::string, std::string>>;

TDBEdit* CampoNotas(TComponent* Owner, TWinControl* Parent, const char* Nome, const char* Rotulo, const char* Campo,
                    int Left, int Top, int Width, TDataSource* Fonte, TRotulos& Rotulos) {
    auto* rotulo = CriaControle<TLabel>(Owner, Parent, "", Left, Top, Width + 40, 14);
    rotulo->SetCaption(Rotulo);
    auto* campo = CriaControle<TDBEdit>(Owner, Parent, Nome, Left, Top + 15, Width, 22);
    campo->SetDataSource(Fonte);
    campo->SetDataField(Campo);
    Rotulos.emplace_back(Campo, Rotulo);
    return campo;
}

// A labelled combo box on a column of Notas. With items, a drop-down list that
// writes each item's value; without, free text.
TXcDBComboBox* Escolha(TComponent* Owner, TWinControl* Parent, const char* Nome, const char* Rotulo,
                       const char* Campo, int Left, int Top, int Width,
                       std::initializer_list<std::pair<const char*, const char*>> Itens, TRotulos& Rotulos) {
    auto* rotulo = CriaControle<TLabel>(Owner, Parent, "", Left, Top, Width, 14);
    rotulo->SetCaption(Rotulo);
    auto* escolha = CriaControle<TXcDBComboBox>(Owner, Parent, Nome, Left, Top + 15, Width, 22);
    if (Itens.size() > 0) {
        escolha->SetStyle(TComboBoxStyle::csDropDownList);
        escolha->SetEnableValues(true);
    }
    for (const auto& [texto, valor] : Itens) {
        escolha->GetItems()->Add(texto);
        escolha->GetValues()->Add(valor);
    }
    escolha->SetDataSource(Bases->DSNotas);
    escolha->SetDataField(Campo);
    Rotulos.emplace_back(Campo, Rotulo);
    return escolha;
}

}  // namespace

TfrmEditaHistorico::TfrmEditaHistorico(TComponent* AOwner) : TForm(AOwner) {
    SetName("frmEditaHistorico");
    SetCaption("Edição de Histórico");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poDesktopCenter);
    SetClientWidth(620);
    SetClientHeight(446);
    TDataSource* ds = Bases->DSNotas;
    TRotulos rotulos;

    auto* rotulo1 = CriaControle<TLabel>(this, this, "", 8, 8, 60, 14);
    rotulo1->SetCaption("Código");
    Edit1 = CriaControle<TEdit>(this, this, "Edit1", 8, 23, 90, 22);
    Edit1->SetReadOnly(true);
    auto* rotulo2 = CriaControle<TLabel>(this, this, "", 104, 8, 80, 14);
    rotulo2->SetCaption("Disciplina");
    Edit2 = CriaControle<TEdit>(this, this, "Edit2", 104, 23, 508, 22);
    Edit2->SetReadOnly(true);

    DBEditNota = CampoNotas(this, this, "DBEditNota", "Grau Final", "NOTA", 8, 52, 70, ds, rotulos);
    DBEditNota2 = CampoNotas(this, this, "DBEditNota2", "Grau Final 2", "NOTA2", 88, 52, 70, ds, rotulos);
    DBEditFreq = CampoNotas(this, this, "DBEditFreq", "% de Freq.", "PERC_FREQ", 168, 52, 70, ds, rotulos);
    DBEditAno = CampoNotas(this, this, "DBEditAno", "Ano", "ANO", 248, 52, 60, ds, rotulos);
    DBEditTurma = CampoNotas(this, this, "DBEditTurma", "Turma", "TURMA", 318, 52, 60, ds, rotulos);
    DBEditConceito = CampoNotas(this, this, "DBEditConceito", "Conceito", "CONCEITO", 388, 52, 60, ds, rotulos);

    XcDBComboBox1 = Escolha(this, this, "XcDBComboBox1", "Semestre", "SEMESTRE", 8, 96, 150,
                            {{"Primeiro", "1"}, {"Segundo", "2"}}, rotulos);
    XcDBComboBox2 = Escolha(this, this, "XcDBComboBox2", "Período do curso", "PERIODO", 166, 96, 150,
                            {{"Regular", "N"}, {"Curso de Verão", "C_Ver"}}, rotulos);
    XcDBComboBox3 = Escolha(this, this, "XcDBComboBox3", "Status", "STATUS", 324, 96, 288,
                            {{"Aprovado", "A"},
                             {"Reprovado", "R"},
                             {"Cursando", "C"},
                             {"Dispensado", "D"},
                             {"Equivalência", "E"},
                             {"Trancou", "T"},
                             {"Aproveitamento de estudos", "P"},
                             {"Reprovado por Freqüência", "F"},
                             {"Reprovado", "J"}},
                            rotulos);
    XcDBComboBox3->OnChange = [this](TObject* s) { XcDBComboBox3Change(s); };
    CodEqv = Escolha(this, this, "CodEqv", "Codigo de Equivalência", "COD_EQV", 8, 142, 200, {}, rotulos);
    RotulaCampos(Bases->Notas, std::move(rotulos));

    GroupEquivalencia = CriaControle<TGroupBox>(this, this, "GroupEquivalencia", 8, 188, 604, 214);
    GroupEquivalencia->SetCaption("Informação de Equivalência");
    DBGridEquivalencia = CriaControle<TDBGrid>(this, GroupEquivalencia, "DBGridEquivalencia", 8, 20, 588, 120);
    DBGridEquivalencia->SetDataSource(Bases->DSObs_Eqv);
    DBGridEquivalencia->SetReadOnly(true);
    for (auto [campo, titulo, largura] :
         {std::tuple{"OBS", "Observação", 250}, std::tuple{"ANO", "Ano", 50}, std::tuple{"NOTA", "Nota", 50},
          std::tuple{"CONCEITO", "Conceito", 60}, std::tuple{"CH", "C.H.", 50}, std::tuple{"EQV_CR", "Créditos", 60}}) {
        TColumn* coluna = DBGridEquivalencia->GetColumns()->Add();
        coluna->SetFieldName(campo);
        coluna->GetTitle()->SetCaption(titulo);
        coluna->SetWidth(largura);
    }
    auto* rotuloInst = CriaControle<TLabel>(this, GroupEquivalencia, "", 8, 146, 140, 14);
    rotuloInst->SetCaption("Instituição de Origem");
    Instituicao = CriaControle<TXcDBLookupCombo>(this, GroupEquivalencia, "Instituicao", 8, 162, 420, 22);
    Instituicao->SetDataSource(Bases->DSObs_Eqv);
    Instituicao->SetDataField("INSTITUICAO");
    Instituicao->SetLookupSource(Bases->DSInst_Origem);
    Instituicao->SetLookupField("SIGLA");
    Instituicao->SetLookupDisplay("NOME");
    Instituicao->SetReadOnly(true);
    BitBtn1 = CriaControle<TBitBtn>(this, GroupEquivalencia, "BitBtn1", 440, 158, 150, 28);
    BitBtn1->SetCaption("Edita Equivalência");
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };

    DBNavigator1 = CriaControle<TDBNavigator>(this, this, "DBNavigator1", 8, 410, 160, 28);
    DBNavigator1->SetDataSource(ds);
    DBNavigator1->SetVisibleButtons({nbEdit, nbPost, nbCancel, nbRefresh});
    DBNavigator1->BeforeAction = [this](TObject* s, TNavigateBtn b) { DBNavigator1BeforeAction(s, b); };
    DBNavigator1->OnClick = [this](TObject* s, TNavigateBtn b) { DBNavigator1Click(s, b); };

    // Every stored change of the row counts, whatever button came after it.
    Bases->Notas->AfterPost = [](TDataSet*) { DadosAlterados = true; };
    // A grade or an attendance out of its range is refused before it reaches
    // the server (where it would feed the figures): the row stays in edit
    // with what was typed, and the message says what to type.
    Bases->Notas->BeforePost = [](TDataSet* Notas) {
        ConfereFaixas(Notas, {{"NOTA", "Grau Final", TFaixaDeValor::Nota},
                              {"NOTA2", "Grau Final 2", TFaixaDeValor::Nota},
                              {"PERC_FREQ", "% de Freq.", TFaixaDeValor::Frequencia}});
    };

    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

std::string TfrmEditaHistorico::StatusMostrado() const {
    const int indice = XcDBComboBox3->GetItemIndex();
    return indice >= 0 ? XcDBComboBox3->GetItems()->Get(indice) : std::string();
}

void TfrmEditaHistorico::FormShow(TObject* Sender) {
    if (DBEditNota->CanFocus()) DBEditNota->SetFocus();
    DadosAlterados = false;
    StatusAnterior = StatusMostrado();
}

bool TfrmEditaHistorico::GaranteConexaoDaLinha() {
    if (!GaranteConexao(Bases->BD)) return false;
    // The new connection brought the row back (in edit with what was
    // typed); the equivalence notes, the institutions and the transcript
    // behind the editor are read again.
    for (TDsQuery* lista : {Bases->Obs_Eqv, Bases->Inst_origem})
        if (!lista->GetActive()) lista->Open();
    frmHistorico->ReabreSePerdido();
    return true;
}

bool TfrmEditaHistorico::GravaLinha() {
    try {
        GaranteConexaoDaLinha();
    } catch (const std::exception& e) {
        // The server does not answer: GravaEdicao says so.
        if (!ConexaoPerdida(e)) throw;
    }
    // Owed from before the row is stored until the editor closes.
    FigurasDevidas(frmHistorico->NumeroAluno());
    // A save that stored nothing (its commit lost with the server, say,
    // after the row took the post) changed nothing the figures count.
    const bool alteradosAntes = DadosAlterados;
    if (!GravaEdicao(Bases->Notas)) {
        DadosAlterados = alteradosAntes;
        return false;
    }
    // The server may store a value otherwise than typed (a percentage
    // rounded to its two decimals): the editor shows the row as stored.
    Bases->Notas->Refresh();
    return true;
}

void TfrmEditaHistorico::DBNavigator1BeforeAction(TObject* Sender, TNavigateBtn Button) {
    if (Button == nbRefresh) GaranteConexaoDaLinha();
    if (Button != nbPost) return;
    GravaLinha();
    // The post is done (or told about): the navigator does not post again.
    throw EAbort("Gravação feita pela janela");
}

void TfrmEditaHistorico::DBNavigator1Click(TObject* Sender, TNavigateBtn Button) {
    // A post marks the change through Notas' AfterPost; a later refresh or
    // cancel does not undo what was stored.
}

void TfrmEditaHistorico::FormCloseQuery(TObject* Sender, bool& CanClose) {
    TDsQuery* notas = Bases->Notas;
    if (!notas->GetActive() || (notas->GetState() != dsEdit && notas->GetState() != dsInsert)) return;
    // What the edits hold counts as a change too.
    try {
        notas->UpdateRecord();
    } catch (const Exception& e) {
        CanClose = false;
        Application->ShowException(e);
        return;
    }
    if (!notas->GetModified()) {
        DesisteDaEdicao(notas);
        return;
    }
    const TModalResult resposta =
        MessageDlg("As alterações desta disciplina ainda não foram gravadas.\r\nGravar antes de fechar?",
                   TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel});
    if (resposta == mrYes) {
        try {
            // Not stored: the editor stays open on what was typed.
            CanClose = GravaLinha();
        } catch (const Exception& e) {
            CanClose = false;
            Application->ShowException(e);
        }
    } else if (resposta == mrNo) {
        DesisteDaEdicao(notas);
    } else {
        CanClose = false;
    }
}

void TfrmEditaHistorico::XcDBComboBox3Change(TObject* Sender) {
    // Loading the row before the editor shows is no change of the user's.
    if (!GetVisible()) return;
    if (StatusAnterior != "Cursando" || StatusMostrado() != "Trancou") return;
    // The lock window changes the status, not this edit: the box shows the
    // stored one again. What was typed in the row's other fields is not
    // dropped unasked: it is saved first (the lock window then lists the
    // row as saved), given up, or the editor stays on it.
    TDsQuery* notas = Bases->Notas;
    XcDBComboBox3->GetDataLink()->Reset();
    if (notas->GetState() == dsEdit) {
        try {
            notas->UpdateRecord();
        } catch (const Exception& e) {
            Application->ShowException(e);
            return;
        }
        if (notas->GetModified()) {
            const TModalResult resposta =
                MessageDlg("As alterações desta disciplina ainda não foram gravadas.\r\nGravar antes de trancar?",
                           TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel});
            if (resposta == mrCancel) return;
            // Not stored: the editor stays on what was typed (the user was told).
            if (resposta == mrYes && !GravaLinha()) return;
        }
    }
    notas->Cancel();
    ChamadoDaEdicao = true;
    try {
        if (TrancaDisciplinaDaEdicao) TrancaDisciplinaDaEdicao(frmHistorico->NumeroAluno(), CodigoDisciplina);
        if (DadosAlterados) Bases->Notas->Refresh();
    } catch (...) {
        ChamadoDaEdicao = false;
        throw;
    }
    ChamadoDaEdicao = false;
}

void TfrmEditaHistorico::FormClose(TObject* Sender, TCloseAction& Action) {
    const std::string numero = frmHistorico->NumeroAluno();
    if (!DadosAlterados) {
        // The row was removed by another user while it was edited (its save
        // said so): the transcript and the figures are read again without it.
        if (Bases->Notas->GetActive() && Bases->Notas->IsEmpty()) frmHistorico->AcompanhaAluno(numero);
        return;
    }
    try {
        Jan_Inicial->AtualizaCRA(numero);
        // A transcript whose data went with a lost connection is read again
        // whole; else its header and its list.
        if (!frmHistorico->ReabreSePerdido()) {
            Bases->Query1->Refresh();
            frmHistorico->MontaHistorico(numero);
        }
    } catch (const std::exception& e) {
        // The row is saved, but the figures on screen and in the database
        // are those from before it: the user is told instead of left with
        // them as if they were up to date.
        AvisaFigurasNaoAtualizadas(numero, e);
    }
}

void TfrmEditaHistorico::BitBtn1Click(TObject* Sender) {
    frmEditaObservacao->ShowModal();
    frmEditaObservacao->CarregaCodigosEquivalencia();
}
