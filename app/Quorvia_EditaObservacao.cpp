#include "Quorvia_EditaObservacao.h"

#include "DB_uteis.h"
#include "Quorvia_Bases.h"
#include "Quorvia_Controles.h"
#include "Quorvia_EditaHistorico.h"
#include "Quorvia_Historico.h"
#include "gui/Dialogs.h"
#include "rtl/SysUtils.h"

TfrmEditaObservacao* frmEditaObservacao = nullptr;

TfrmEditaObservacao::TfrmEditaObservacao(TComponent* AOwner) : TForm(AOwner) {
    SetName("frmEditaObservacao");
    SetCaption("Edita Observação");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poDesktopCenter);
    SetClientWidth(560);
    SetClientHeight(420);
    TDataSource* ds = Bases->DSObs_Eqv;

    PanelAviso = CriaControle<TPanel>(this, this, "PanelAviso", 0, 0, 560, 28);
    PanelAviso->SetAlign(TAlign::alTop);
    PanelAviso->SetCaption("Clique em um dos botões indicados antes de entrar com os novos dados!");
    PanelAviso->GetFont()->SetStyle({TFontStyle::fsBold});

    std::vector<std::pair<std::string, std::string>> rotulos;
    auto campo = [this, ds, &rotulos](const char* nome, const char* rotulo, const char* dado, int left, int top,
                                      int width) {
        auto* r = CriaControle<TLabel>(this, this, "", left, top, width, 14);
        r->SetCaption(rotulo);
        auto* e = CriaControle<TDBEdit>(this, this, nome, left, top + 15, width, 22);
        e->SetDataSource(ds);
        e->SetDataField(dado);
        rotulos.emplace_back(dado, rotulo);
        return e;
    };
    DBEditObs = campo("DBEditObs", "Observação", "OBS", 8, 36, 544);
    DBEditAno = campo("DBEditAno", "Ano", "ANO", 8, 76, 60);
    DBEditSeq = campo("DBEditSeq", "Seqüência", "SEQ_EQUIV", 76, 76, 80);
    DBEditSeq->SetCharCase(TEditCharCase::ecUpperCase);
    DBEditNota = campo("DBEditNota", "Nota", "NOTA", 164, 76, 60);
    DBEditConceito = campo("DBEditConceito", "Conceito", "CONCEITO", 232, 76, 60);
    DBEditCH = campo("DBEditCH", "C.H.", "CH", 300, 76, 60);
    DBEditCreditos = campo("DBEditCreditos", "Créditos", "EQV_CR", 368, 76, 60);

    auto* rotuloInst = CriaControle<TLabel>(this, this, "", 8, 116, 140, 14);
    rotuloInst->SetCaption("Instituição de Origem");
    Instituicao = CriaControle<TXcDBLookupCombo>(this, this, "Instituicao", 8, 131, 420, 22);
    Instituicao->SetDataSource(ds);
    Instituicao->SetDataField("INSTITUICAO");
    Instituicao->SetLookupSource(Bases->DSInst_Origem);
    Instituicao->SetLookupField("SIGLA");
    Instituicao->SetLookupDisplay("NOME");
    rotulos.emplace_back("INSTITUICAO", rotuloInst->GetCaption());
    RotulaCampos(Bases->Obs_Eqv, std::move(rotulos));

    DBGrid1 = CriaControle<TDBGrid>(this, this, "DBGrid1", 8, 162, 544, 200);
    DBGrid1->SetDataSource(ds);
    DBGrid1->SetReadOnly(true);
    for (auto [dado, titulo, largura] : {std::tuple{"SEQ_EQUIV", "Seqüência", 80}, std::tuple{"OBS", "OBS", 430}}) {
        TColumn* coluna = DBGrid1->GetColumns()->Add();
        coluna->SetFieldName(dado);
        coluna->GetTitle()->SetCaption(titulo);
        coluna->SetWidth(largura);
    }

    DBNavigator1 = CriaControle<TDBNavigator>(this, this, "DBNavigator1", 8, 374, 200, 28);
    DBNavigator1->SetDataSource(ds);
    DBNavigator1->SetVisibleButtons({nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh});
    DBNavigator1->BeforeAction = [this](TObject*, TNavigateBtn botao) {
        if (botao == nbDelete || botao == nbRefresh) {
            // A connection the server ended is made again first; the notes
            // read again may put another one under the cursor, so a deletion
            // waits until the user selects the note again.
            if (frmEditaHistorico->GaranteConexaoDaLinha() && botao == nbDelete) {
                AvisaDadosRelidos();
                throw EAbort("Notas lidas de novo");
            }
            return;
        }
        if (botao != nbPost) return;
        GravaNota();
        // The post is done (or told about): the navigator does not post again.
        throw EAbort("Gravação feita pela janela");
    };
    DBNavigator1->OnClick = [](TObject*, TNavigateBtn botao) {
        if (botao == nbInsert)
            Bases->Obs_Eqv->FieldByName("MATRICULA")->SetAsString(frmHistorico->NumeroAluno());
    };
    // A note is removed only as it was read: not one another user changed
    // meanwhile, nor told removed when he removed it.
    ConfereRemocoes(Bases->Obs_Eqv);
    // The grade, the hours and the credits of a note are checked before it
    // reaches the server, as the transcript row's grades are: out of range,
    // the note stays in edit with what was typed.
    Bases->Obs_Eqv->BeforePost = [](TDataSet* Notas) {
        ConfereFaixas(Notas, {{"NOTA", "Nota", TFaixaDeValor::NotaDecimo},
                              {"CH", "C.H.", TFaixaDeValor::Contagem},
                              {"EQV_CR", "Créditos", TFaixaDeValor::Contagem}});
    };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    DBNavigator2 = CriaControle<TDBNavigator>(this, this, "DBNavigator2", 420, 374, 132, 28);
    DBNavigator2->SetDataSource(ds);
    DBNavigator2->SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast});
}

bool TfrmEditaObservacao::GravaNota() {
    // The sequence left as shown is the one stored, whole: one that holds
    // a zero character (another program's) shows it as its sign, and the
    // code keeps those bytes, which a field is never set to.
    TField* sequencia = Bases->Obs_Eqv->FieldByName("SEQ_EQUIV");
    TField* codigo = Bases->Obs_Eqv->FieldByName("COD_EQV");
    const std::string texto = DBEditSeq->GetText();
    const std::string valor = texto == sequencia->GetText() ? sequencia->GetAsString() : texto;
    if (codigo->IsNull() || codigo->GetAsString() != valor) codigo->SetAsString(valor);
    // On a live connection: one the server ended is made again first (the
    // note comes back with what was typed, the editor's lists and the
    // transcript are read again). A note the server cannot take now stays
    // in the window, the user told.
    try {
        frmEditaHistorico->GaranteConexaoDaLinha();
    } catch (const std::exception& e) {
        if (!ConexaoPerdida(e)) throw;
    }
    return GravaEdicao(Bases->Obs_Eqv);
}

void TfrmEditaObservacao::FormCloseQuery(TObject* Sender, bool& CanClose) {
    // A new note's student, set by the insert, is nothing typed.
    CanClose = PodeFecharEdicao(Bases->Obs_Eqv,
                                "As alterações desta observação de equivalência ainda não foram gravadas.\r\nGravar "
                                "antes de fechar?",
                                [this] { return GravaNota(); }, "MATRICULA");
}

void TfrmEditaObservacao::CarregaCodigosEquivalencia() {
    TXcDBComboBox* lista = frmEditaHistorico->CodEqv;
    lista->GetItems()->Clear();
    TDsQuery* q = Bases->Query3;
    if (!AbreSQL(q, Format("SELECT DISTINCT COD_EQV FROM quorvdb.OBS_EQUIVALENCIA WHERE MATRICULA = \"%s\" ORDER BY "
                           "COD_EQV",
                           TextoSQL(frmHistorico->NumeroAluno()))))
        return;
    for (q->First(); !q->GetEof(); q->Next()) {
        // Shown whole, as the row's code shows: one holding a zero character
        // (another program's) picked again is the row's code as stored.
        const std::string codigo = TextoVisivel(q->FieldByName("COD_EQV")->GetAsString());
        lista->GetItems()->Add(codigo);
    }
    q->Close();
}
