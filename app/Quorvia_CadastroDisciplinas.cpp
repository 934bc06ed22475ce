#include "Quorvia_CadastroDisciplinas.h"

#include "DB_uteis.h"
#include "Funcoes_Uteis.h"
#include "Quorvia_AdicionaEditaDisciplina.h"
#include "Quorvia_Bases.h"
#include "Quorvia_Controles.h"
#include "gui/Dialogs.h"
#include "rtl/SysUtils.h"

TfrmCadDisciplinas* frmCadDisciplinas = nullptr;

std::string TextoOuNulo(const std::string& Texto) {
    return Vazio(Texto) ? "NULL" : Format("\"%s\"", TextoSQL(Trim(Texto)));
}

std::string NumeroOuNulo(const std::string& Texto) { return Vazio(Texto) ? "NULL" : InteiroSQL(Texto); }

TfrmCadDisciplinas::TfrmCadDisciplinas(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    SetName("frmCadDisciplinas");
    SetCaption("Cadastro de Disciplinas");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(560);
    SetClientHeight(360);

    TDataSource* fonte = Bases->DSDisciplinas;
    GdDBGrid1 = CriaControle<TGdDBGrid>(this, this, "GdDBGrid1", 8, 8, 360, 310);
    GdDBGrid1->SetDataSource(fonte);
    GdDBGrid1->SetReadOnly(true);
    GdDBGrid1->SetOptions({dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgRowSelect,
                           dgAlwaysShowSelection, dgCancelOnExit});
    TColumn* coluna = GdDBGrid1->GetColumns()->Add();
    coluna->SetFieldName("NOME");
    coluna->GetTitle()->SetCaption("Disciplina");
    coluna->SetWidth(320);
    AparenciaDaGrade(GdDBGrid1, static_cast<TColor>(0xBAFF6F), clWindow);

    DBNavigator1 = CriaControle<TDBNavigator>(this, this, "DBNavigator1", 8, 326, 150, 25);
    DBNavigator1->SetDataSource(fonte);
    DBNavigator1->SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast, nbRefresh});

    const auto campo = [this, fonte](const char* Coluna, const char* Texto, int Y) {
        auto* rotulo = CriaControle<TLabel>(this, this, "", 380, Y, 170, 13);
        rotulo->SetCaption(Texto);
        auto* edit = CriaControle<TDBEdit>(this, this, "", 380, Y + 16, 170, 21);
        edit->SetDataSource(fonte);
        edit->SetDataField(Coluna);
        edit->SetReadOnly(true);
        return edit;
    };
    EdCodigo = campo("CODIGO", "Código", 8);
    EdApelido = campo("APELIDO", "Apelido", 54);
    EdCR = campo("CR", "Nº de Créditos", 100);
    EdCH = campo("CH", "Carga Horária", 146);

    const auto botao = [this](const char* Nome, const char* Texto, int Y) {
        auto* b = CriaControle<TBitBtn>(this, this, Nome, 380, Y, 170, 25);
        b->SetCaption(Texto);
        return b;
    };
    Adiciona = botao("Adiciona", "Adicionar Disciplina", 200);
    BitBtn4 = botao("BitBtn4", "Editar Disciplina", 230);
    BitBtn2 = botao("BitBtn2", "Remover Disciplina", 260);
    BitBtn3 = botao("BitBtn3", "Fechar", 326);

    Adiciona->OnClick = [this](TObject* s) { AdicionaClick(s); };
    BitBtn4->OnClick = [this](TObject* s) { BitBtn4Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    BitBtn3->OnClick = [this](TObject*) { Close(); };
    OnShow = [this](TObject* s) { FormShow(s); };
    EndLoading();
}

namespace {

constexpr char SelecionaCatalogo[] = "SELECT * FROM quorvdb.CAD_DISCIPLINAS ORDER BY NOME";

}  // namespace

void TfrmCadDisciplinas::FormShow(TObject* Sender) { AbreSQL(Bases->Disciplinas, SelecionaCatalogo); }

bool TfrmCadDisciplinas::ReabreSePerdida() {
    const bool novaConexao = GaranteConexao(Bases->BD);
    if (!novaConexao && Bases->Disciplinas->GetActive()) return false;
    AbreSQL(Bases->Disciplinas, SelecionaCatalogo);
    return true;
}

void TfrmCadDisciplinas::Reposiciona(const std::string& Nome) {
    TDsQuery* disciplinas = Bases->Disciplinas;
    if (disciplinas->GetActive())
        disciplinas->Refresh();
    else
        AbreSQL(disciplinas, SelecionaCatalogo);
    disciplinas->Locate("NOME", Variant(Nome), {loCaseInsensitive});
}

bool TfrmCadDisciplinas::GravaDisciplina(const std::string& Sql, const std::string& Conta) {
    try {
        // The dialog may have stayed open for long: the statement goes on a
        // connection that answers (the list, if it went, is read again after).
        GaranteConexao(Bases->BD);
        if (Conta.empty())
            ExecutaSQL(Bases->Query, Sql);
        else
            GravaUmaVez(Bases->Query, Conta, [&] { ExecutaSQL(Bases->Query, Sql); });
        return true;
    } catch (const std::exception& e) {
        // Without the server the dialog opens again on what was typed, to
        // be saved once the server answers.
        if (ConexaoPerdida(e)) {
            AvisaNaoGravado();
            return false;
        }
        if (!ChaveDuplicada(e)) throw;
    }
    MessageDlg(Format("Já existe uma disciplina com o código \"%s\" no cadastro. Informe outro código.",
                      Trim(frmAdicionaEditaDisciplina->CODIGO->GetText())),
               TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    return false;
}

void TfrmCadDisciplinas::LimitaTextos(TfrmAdicionaEditaDisciplina* Dialogo) {
    LimitaAsColunas(Bases->Query, "quorvdb.CAD_DISCIPLINAS",
                    {{Dialogo->CODIGO, "CODIGO"}, {Dialogo->DISCIPLINA, "NOME"}, {Dialogo->APELIDO, "APELIDO"}});
}

void TfrmCadDisciplinas::AdicionaClick(TObject* Sender) {
    ReabreSePerdida();
    TfrmAdicionaEditaDisciplina* dialogo = frmAdicionaEditaDisciplina;
    LimitaTextos(dialogo);
    dialogo->SetCaption("Adicionar Disciplina");
    for (TEdit* edit : {dialogo->CODIGO, dialogo->DISCIPLINA, dialogo->APELIDO, dialogo->CH, dialogo->CR})
        edit->SetText("");
    // A duplicate code opens the dialog again on what was typed. An
    // addition whose answer the server never sent is found stored (counted
    // by what the dialog holds), not added again nor refused as a code
    // already there.
    for (;;) {
        if (dialogo->ShowModal() != mrYes) return;
        const std::string codigo = TextoOuNulo(dialogo->CODIGO->GetText());
        const std::string nome = TextoOuNulo(dialogo->DISCIPLINA->GetText());
        const std::string apelido = TextoOuNulo(dialogo->APELIDO->GetText());
        const std::string ch = NumeroOuNulo(dialogo->CH->GetText());
        const std::string cr = NumeroOuNulo(dialogo->CR->GetText());
        if (GravaDisciplina(Format("INSERT INTO CAD_DISCIPLINAS (CODIGO, NOME, APELIDO, CH, CR) VALUES (%s, %s, "
                                   "%s, %s, %s)",
                                   codigo, nome, apelido, ch, cr),
                            Format("SELECT COUNT(*) FROM CAD_DISCIPLINAS WHERE CODIGO <=> %s AND NOME <=> %s AND "
                                   "APELIDO <=> %s AND CH <=> %s AND CR <=> %s",
                                   codigo, nome, apelido, ch, cr)))
            break;
    }
    Reposiciona(Trim(dialogo->DISCIPLINA->GetText()));
}

void TfrmCadDisciplinas::BitBtn4Click(TObject* Sender) {
    if (ListaReaberta()) return;
    TDsQuery* disciplinas = Bases->Disciplinas;
    if (!disciplinas->GetActive() || disciplinas->IsEmpty()) return;
    TfrmAdicionaEditaDisciplina* dialogo = frmAdicionaEditaDisciplina;
    LimitaTextos(dialogo);
    const std::string item = disciplinas->FieldByName("ITEM")->GetAsString();
    struct TColuna {
        TEdit* Edit;
        const char* Nome;
        bool Numero;
        std::string Mostrado;   // what the edit showed of the stored value
        bool Inteiro;           // it showed the stored value whole
    };
    TColuna colunas[] = {{dialogo->CODIGO, "CODIGO", false, {}, true},
                         {dialogo->DISCIPLINA, "NOME", false, {}, true},
                         {dialogo->APELIDO, "APELIDO", false, {}, true},
                         {dialogo->CH, "CH", true, {}, true},
                         {dialogo->CR, "CR", true, {}, true}};
    for (TColuna& coluna : colunas) {
        const std::string guardado = disciplinas->FieldByName(coluna.Nome)->GetAsString();
        coluna.Edit->SetText(guardado);
        coluna.Mostrado = coluna.Edit->GetText();
        coluna.Inteiro = coluna.Mostrado == guardado;
    }
    dialogo->SetCaption(Format("Editar Disciplina (RegNo:%s)", item));
    // A value an edit cannot show whole (another program stored a zero
    // character in it, where the edit's text ends) is kept as stored while
    // the user leaves the edit as it showed it, instead of being cut there.
    const auto valor = [](const TColuna& Coluna) {
        const std::string texto = Coluna.Edit->GetText();
        if (!Coluna.Inteiro && texto == Coluna.Mostrado) return std::string(Coluna.Nome);
        return Coluna.Numero ? NumeroOuNulo(texto) : TextoOuNulo(texto);
    };
    // An edit whose answer the server never sent is found stored (the row
    // counted holding what the dialog holds).
    for (;;) {
        if (dialogo->ShowModal() != mrYes) return;
        std::string valores, iguais;
        for (const TColuna& coluna : colunas) {
            const std::string v = valor(coluna);
            valores += Format("%s%s=%s", valores.empty() ? "" : ", ", coluna.Nome, v);
            iguais += Format(" AND %s <=> %s", coluna.Nome, v);
        }
        if (GravaDisciplina("UPDATE quorvdb.CAD_DISCIPLINAS SET " + valores + Format(" WHERE ITEM=%s", InteiroSQL(item)),
                            Format("SELECT COUNT(*) FROM quorvdb.CAD_DISCIPLINAS WHERE ITEM=%s", InteiroSQL(item)) +
                                iguais))
            break;
    }
    Reposiciona(Trim(dialogo->DISCIPLINA->GetText()));
}

void TfrmCadDisciplinas::BitBtn2Click(TObject* Sender) {
    TDsQuery* disciplinas = Bases->Disciplinas;
    // The subject chosen, by its key: a list read again on a new connection
    // finds it there.
    const std::string escolhida =
        disciplinas->GetActive() && !disciplinas->IsEmpty() ? disciplinas->FieldByName("ITEM")->GetAsString() : "";
    try {
        if (ListaReaberta(escolhida)) return;
    } catch (const std::exception& e) {
        // The server does not answer: nothing is removed, and the subject
        // stays listed for the same command once it answers.
        if (!ConexaoPerdida(e)) throw;
        AvisaNaoGravado();
        return;
    }
    if (!disciplinas->GetActive() || disciplinas->IsEmpty()) return;
    const std::string item = disciplinas->FieldByName("ITEM")->GetAsString();
    const std::string nome = disciplinas->FieldByName("NOME")->GetAsString();
    if (MessageDlg(Format("Você quer realmente remover a disciplina \"%s\" do cadastro?", nome),
                   TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) != mrYes)
        return;
    try {
        ExecutaSQL(Bases->Query, Format("DELETE FROM quorvdb.CAD_DISCIPLINAS WHERE ITEM = %s", InteiroSQL(item)));
    } catch (const std::exception& e) {
        if (!ConexaoPerdida(e)) throw;
        AvisaNaoGravado();
        return;
    }
    try {
        disciplinas->Refresh();
    } catch (const std::exception& e) {
        // The subject is removed; the list is read again by the next command.
        if (!ConexaoPerdida(e)) throw;
    }
}

bool TfrmCadDisciplinas::ListaReaberta(const std::string& Item) {
    if (!ReabreSePerdida()) return false;
    if (!Item.empty() && Bases->Disciplinas->Locate("ITEM", Variant(StrToInt64(Item)), {})) return false;
    MessageDlg("A conexão com o banco de dados foi refeita e a lista de disciplinas foi reaberta. Selecione a "
               "disciplina e repita o comando.",
               TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    return true;
}
