#include "Quorvia_CadastroDisciplinas.h"

#include <functional>
#include <optional>
#include <vector>

#include "DB_uteis.h"
#include "Funcoes_Uteis.h"
#include "Quorvia_AdicionaEditaDisciplina.h"
#include "Quorvia_Bases.h"
#include "Quorvia_Controles.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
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
    // The list is read again on a connection that answers: with the server
    // down the user is told and the list keeps what it shows (a refresh
    // that failed closed it, and with it the button that reads it again).
    DBNavigator1->BeforeAction = [this](TObject*, TNavigateBtn Button) {
        if (Button == nbRefresh) ReabreSePerdida();
    };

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

void TfrmCadDisciplinas::Reposiciona(const std::string& Campo, const Variant& Valor) {
    TDsQuery* disciplinas = Bases->Disciplinas;
    if (disciplinas->GetActive())
        disciplinas->Refresh();
    else
        AbreSQL(disciplinas, SelecionaCatalogo);
    disciplinas->Locate(Campo, Valor, {});
}

bool TfrmCadDisciplinas::GravaDisciplina(const std::function<bool()>& Grava, const std::string& Conta) {
    try {
        // The dialog may have stayed open for long: the statement goes on a
        // connection that answers (the list, if it went, is read again after).
        GaranteConexao(Bases->BD);
        if (Conta.empty()) return Grava();
        // Found stored (its answer lost before), the change is done.
        bool gravada = true;
        GravaUmaVez(Bases->Query, Conta, [&] { gravada = Grava(); });
        return gravada;
    } catch (const std::exception& e) {
        // Without the server the dialog opens again on what was typed, to
        // be saved once the server answers.
        if (ConexaoPerdida(e)) {
            AvisaNaoGravado(e);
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
        // A code another station holds locked (its own addition or edit of
        // it under way) is waited for a few seconds only: then nothing is
        // stored, the user is told, and the dialog opens again on what was
        // typed.
        if (GravaDisciplina(
                [&] {
                    TDsConnection* conexao = Bases->BD;
                    const TConexaoGarantida garantida(conexao);
                    return TransacaoComEsperaCurta(conexao, TOperacao::Gravacao, [&] {
                        ExecutaSQL(Bases->Query, Format("INSERT INTO CAD_DISCIPLINAS (CODIGO, NOME, APELIDO, CH, CR) "
                                                        "VALUES (%s, %s, %s, %s, %s)",
                                                        codigo, nome, apelido, ch, cr));
                    });
                },
                Format("SELECT COUNT(*) FROM CAD_DISCIPLINAS WHERE CODIGO <=> %s AND NOME <=> %s AND APELIDO <=> %s "
                       "AND CH <=> %s AND CR <=> %s",
                       codigo, nome, apelido, ch, cr)))
            break;
    }
    // The subject just added, by its code: the first of its name may be
    // another subject, which the next command would then edit or remove.
    Reposiciona("CODIGO", Variant(Trim(dialogo->CODIGO->GetText())));
}

namespace {

// A column of the subject dialog being edited.
struct TColunaEditada {
    TEdit* Edit;
    const char* Nome;
    const char* Rotulo;
    bool Numero;
    std::optional<std::string> Lido;   // the stored value it was read with (none for NULL)
    std::string Mostrado;              // what the edit showed of it
    bool Inteiro = true;               // it showed the stored value whole

    // The edit shows Valor, as read from the row.
    void Mostra(const std::optional<std::string>& Valor) {
        Lido = Valor;
        Edit->SetText(Valor.value_or(""));
        Mostrado = Edit->GetText();
        Inteiro = Mostrado == Valor.value_or("");
    }
    // The user changed what the edit showed.
    bool Digitado() const { return Edit->GetText() != Mostrado; }
    // What the edit's text is stored as (see TextoOuNulo, NumeroOuNulo).
    std::optional<std::string> ComoGuardado() const {
        const std::string texto = Edit->GetText();
        if (Vazio(texto)) return std::nullopt;
        return Numero ? InteiroSQL(texto) : Trim(texto);
    }
};

std::optional<std::string> ValorDaDisciplina(TField* Campo) {
    if (Campo->IsNull()) return std::nullopt;
    return Campo->GetAsString();
}

// What another user did to the subject since the dialog read it.
enum class TDisciplinaGuardada { Igual, Alterada, Removida };

// The dialog's code, name, short name, hours and credits.
constexpr size_t ColunasDoDialogo = 5;

// The subject Item read again into Bases->Query, locked until the
// transaction it is read in ends, so that no other user changes it before
// the statement that follows; false when it is gone.
bool LeDisciplinaTravada(const std::string& Item) {
    return AbreSQL(Bases->Query, Format("SELECT CODIGO, NOME, APELIDO, CH, CR FROM quorvdb.CAD_DISCIPLINAS WHERE "
                                        "ITEM = %s FOR UPDATE",
                                        InteiroSQL(Item)));
}

}  // namespace

void TfrmCadDisciplinas::BitBtn4Click(TObject* Sender) {
    if (ListaReaberta()) return;
    TDsQuery* disciplinas = Bases->Disciplinas;
    if (!disciplinas->GetActive() || disciplinas->IsEmpty()) return;
    TfrmAdicionaEditaDisciplina* dialogo = frmAdicionaEditaDisciplina;
    LimitaTextos(dialogo);
    const std::string item = disciplinas->FieldByName("ITEM")->GetAsString();
    TColunaEditada colunas[ColunasDoDialogo] = {{dialogo->CODIGO, "CODIGO", "Código", false, {}, {}},
                                                {dialogo->DISCIPLINA, "NOME", "Disciplina", false, {}, {}},
                                                {dialogo->APELIDO, "APELIDO", "Apelido", false, {}, {}},
                                                {dialogo->CH, "CH", "Carga Horária", true, {}, {}},
                                                {dialogo->CR, "CR", "Créditos", true, {}, {}}};
    for (TColunaEditada& coluna : colunas) coluna.Mostra(ValorDaDisciplina(disciplinas->FieldByName(coluna.Nome)));
    dialogo->SetCaption(Format("Editar Disciplina (RegNo:%s)", item));
    // A value an edit cannot show whole (another program stored a zero
    // character in it, where the edit's text ends) is kept as stored while
    // the user leaves the edit as it showed it, instead of being cut there;
    // so is one another user stored since the dialog read the subject, in
    // a column this user left as it showed.
    const auto valor = [](const TColunaEditada& Coluna, bool Guardado) {
        const std::string texto = Coluna.Edit->GetText();
        if (!Coluna.Digitado() && (!Coluna.Inteiro || Guardado)) return std::string(Coluna.Nome);
        return Coluna.Numero ? NumeroOuNulo(texto) : TextoOuNulo(texto);
    };
    // The subject is read again locked, compared with what the dialog read,
    // and written in one transaction, so that no other user's change comes
    // between the check and the UPDATE.
    TDisciplinaGuardada outro = TDisciplinaGuardada::Igual;
    const auto grava = [&]() {
        TDsConnection* conexao = Bases->BD;
        const TConexaoGarantida garantida(conexao);
        TDsQuery* query = Bases->Query;
        bool gravada = false;
        TransacaoComEsperaCurta(conexao, TOperacao::Gravacao, [&] {
            conexao->StartTransaction();
            try {
                std::vector<std::string> alterados;
                bool guardado[ColunasDoDialogo] = {};
                if (!LeDisciplinaTravada(item)) {
                    outro = TDisciplinaGuardada::Removida;
                } else {
                    for (size_t i = 0; i < ColunasDoDialogo; ++i) {
                        const std::optional<std::string> agora = ValorDaDisciplina(query->FieldByName(colunas[i].Nome));
                        if (agora == colunas[i].Lido) continue;
                        guardado[i] = true;
                        // What was typed, stored already (this user's own save
                        // whose answer was lost), is no other user's change.
                        if (colunas[i].Digitado() && agora != colunas[i].ComoGuardado())
                            alterados.push_back(ValorDeOutro(colunas[i].Rotulo, agora));
                    }
                    if (!alterados.empty()) {
                        // What the other user stored shows where this user typed
                        // nothing; what was typed stays over the rest.
                        outro = TDisciplinaGuardada::Alterada;
                        for (TColunaEditada& coluna : colunas) {
                            const std::optional<std::string> agora = ValorDaDisciplina(query->FieldByName(coluna.Nome));
                            if (coluna.Digitado()) {
                                const std::string texto = coluna.Edit->GetText();
                                coluna.Mostra(agora);
                                coluna.Edit->SetText(texto);
                            } else {
                                coluna.Mostra(agora);
                            }
                        }
                    }
                }
                if (outro != TDisciplinaGuardada::Igual) {
                    conexao->Rollback();
                    if (outro == TDisciplinaGuardada::Alterada) {
                        // The window behind the dialog shows the subject as stored.
                        try {
                            disciplinas->Refresh();
                        } catch (const std::exception& e) {
                            if (ConexaoPerdida(e)) throw;
                        }
                        AvisaAlteradosPorOutro(alterados);
                    }
                    return;
                }
                ExecutaSQL(query, std::string("UPDATE quorvdb.CAD_DISCIPLINAS SET ") +
                                      Format("CODIGO=%s, ", valor(colunas[0], guardado[0])) +
                                      Format("NOME=%s, ", valor(colunas[1], guardado[1])) +
                                      Format("APELIDO=%s, ", valor(colunas[2], guardado[2])) +
                                      Format("CH=%s, ", valor(colunas[3], guardado[3])) +
                                      Format("CR=%s", valor(colunas[4], guardado[4])) +
                                      Format(" WHERE ITEM=%s", InteiroSQL(item)));
                conexao->Commit();
                gravada = true;
            } catch (...) {
                DesfazTransacao(conexao);
                throw;
            }
        });
        return gravada;
    };
    // An edit whose answer the server never sent is found stored (the row
    // counted holding what was typed in it).
    for (;;) {
        if (dialogo->ShowModal() != mrYes) return;
        outro = TDisciplinaGuardada::Igual;
        std::string iguais;
        for (const TColunaEditada& coluna : colunas)
            if (coluna.Digitado()) iguais += Format(" AND %s <=> %s", coluna.Nome, valor(coluna, false));
        const std::string conta =
            Format("SELECT COUNT(*) FROM quorvdb.CAD_DISCIPLINAS WHERE ITEM=%s", InteiroSQL(item)) + iguais;
        if (GravaDisciplina(grava, conta)) break;
        if (outro == TDisciplinaGuardada::Removida) break;
    }
    if (outro == TDisciplinaGuardada::Removida) {
        std::vector<std::string> digitados;
        for (const TColunaEditada& coluna : colunas)
            if (!Vazio(coluna.Edit->GetText()))
                digitados.push_back(std::string(coluna.Rotulo) + ": " + Trim(coluna.Edit->GetText()));
        AvisaLinhaRemovidaPorOutro(digitados);
        disciplinas->Refresh();
        return;
    }
    Reposiciona("ITEM", Variant(StrToInt64(item)));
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
    // The subject as the list showed it when the user chose it.
    const std::pair<const char*, const char*> colunas[ColunasDoDialogo] = {
        {"CODIGO", "Código"}, {"NOME", "Disciplina"}, {"APELIDO", "Apelido"}, {"CH", "Carga Horária"},
        {"CR", "Créditos"}};
    std::optional<std::string> lidos[ColunasDoDialogo];
    for (size_t i = 0; i < ColunasDoDialogo; ++i) lidos[i] = ValorDaDisciplina(disciplinas->FieldByName(colunas[i].first));
    if (MessageDlg(Format("Você quer realmente remover a disciplina \"%s\" do cadastro?", nome),
                   TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) != mrYes)
        return;
    // The subject is read again locked, compared with what the user chose and
    // removed in one transaction: one another user changed since (what was
    // confirmed may be another subject now) or removed is not removed here.
    TDisciplinaGuardada outro = TDisciplinaGuardada::Igual;
    std::vector<std::string> alterados;
    try {
        TDsConnection* conexao = Bases->BD;
        const TConexaoGarantida garantida(conexao);
        TDsQuery* query = Bases->Query;
        // A subject another station holds locked is left as listed.
        if (!TransacaoComEsperaCurta(conexao, TOperacao::Remocao, [&] {
                conexao->StartTransaction();
                try {
                    if (!LeDisciplinaTravada(item)) {
                        outro = TDisciplinaGuardada::Removida;
                    } else {
                        for (size_t i = 0; i < ColunasDoDialogo; ++i) {
                            const std::optional<std::string> agora =
                                ValorDaDisciplina(query->FieldByName(colunas[i].first));
                            if (agora != lidos[i]) alterados.push_back(ValorDeOutro(colunas[i].second, agora));
                        }
                        if (!alterados.empty()) outro = TDisciplinaGuardada::Alterada;
                    }
                    query->Close();
                    if (outro == TDisciplinaGuardada::Igual) {
                        ExecutaSQL(query,
                                   Format("DELETE FROM quorvdb.CAD_DISCIPLINAS WHERE ITEM = %s", InteiroSQL(item)));
                        conexao->Commit();
                    } else {
                        conexao->Rollback();
                    }
                } catch (...) {
                    DesfazTransacao(conexao);
                    throw;
                }
            }))
            return;
    } catch (const std::exception& e) {
        if (!ConexaoPerdida(e)) throw;
        // A removal whose answer the server never sent may have been made:
        // the subject found gone once the server answers, it is done.
        if (!RemocaoFeita(Bases->Query, e,
                          Format("SELECT COUNT(*) FROM quorvdb.CAD_DISCIPLINAS WHERE ITEM = %s", InteiroSQL(item)))) {
            AvisaNaoGravado();
            return;
        }
    }
    try {
        // The list shows the subjects as stored, on the one chosen while it
        // is there.
        disciplinas->Refresh();
        if (outro == TDisciplinaGuardada::Alterada) disciplinas->Locate("ITEM", Variant(StrToInt64(item)), {});
    } catch (const std::exception& e) {
        // The list is read again by the next command.
        if (!ConexaoPerdida(e)) throw;
    }
    if (outro == TDisciplinaGuardada::Alterada) AvisaRemocaoAlteradaPorOutro(alterados);
    if (outro == TDisciplinaGuardada::Removida) AvisaRemocaoJaFeitaPorOutro();
}

bool TfrmCadDisciplinas::ListaReaberta(const std::string& Item) {
    if (!ReabreSePerdida()) return false;
    if (!Item.empty() && Bases->Disciplinas->Locate("ITEM", Variant(StrToInt64(Item)), {})) return false;
    MessageDlg("A conexão com o banco de dados foi refeita e a lista de disciplinas foi reaberta. Selecione a "
               "disciplina e repita o comando.",
               TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    return true;
}
