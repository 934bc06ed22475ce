#include "Quorvia_EditaTrancamento.h"

#include <functional>
#include <vector>

#include "DB_uteis.h"
#include "Funcoes_Uteis.h"
#include "Quorvia_Bases.h"
#include "Quorvia_Cadastro.h"
#include "Quorvia_Controles.h"
#include "Quorvia_Historico.h"
#include "Quorvia_MenuPrinc.h"
#include "gui/Dialogs.h"
#include "rtl/SysUtils.h"
#include "win/Messages.h"

TfrmTrancamento* frmTrancamento = nullptr;

namespace {

// Runs the statements Comandos builds, which change together or not at all
// (ExecutaJuntos). Without the server nothing is stored: the user is told,
// and false. So too when another station holds one of their rows locked for
// longer than a short wait (TransacaoComEsperaCurta tells the user). Other
// errors (the server refusing one) reach the caller. With Conta, the count
// of the rows the statements add (see GravaUmaVez), they are stored once: a
// commit whose answer was lost is found stored, not stored again. With
// Confere, a SELECT of the row the statements stand on as the window read
// it, that row is read again locked in the same transaction: when another
// user removed or changed it meanwhile, nothing is run and *Achada is false.
template <typename F>
bool GravaJuntos(F Comandos, const std::function<std::string()>& Conta = nullptr, const std::string& Confere = {},
                 bool* Achada = nullptr) {
    const auto executa = [&] {
        if (Confere.empty()) {
            ExecutaJuntos(Bases->Query, Comandos());
            return;
        }
        TDsConnection* conexao = Bases->BD;
        const TConexaoGarantida garantida(conexao);
        conexao->StartTransaction();
        try {
            *Achada = AbreSQL(Bases->Query, Confere);
            Bases->Query->Close();
            if (*Achada)
                for (const std::string& sql : Comandos()) ExecutaSQL(Bases->Query, sql);
            conexao->Commit();
        } catch (...) {
            DesfazTransacao(conexao);
            throw;
        }
    };
    try {
        // The session whose lock wait is shortened is one that answers.
        GaranteConexao(Bases->BD);
        return TransacaoComEsperaCurta(Bases->BD, TOperacao::Lote, [&] {
            if (Conta)
                GravaUmaVez(Bases->Query, Conta(), executa);
            else
                executa();
        });
    } catch (const std::exception& e) {
        if (!ConexaoPerdida(e)) throw;
        AvisaNaoGravado(e);
    }
    return false;
}

// A lock lasts one period at least: one of fewer would take periods off the
// total.
constexpr char PeriodoMinimo[] =
    "O trancamento dura pelo menos um período: informe um número de períodos maior que zero.";

}  // namespace

int32_t PeriodosDoTrancamento(const std::string& Ano, const std::string& Semestre, int32_t Periodos,
                              const std::string& AnoAber, const std::string& SemAber, const std::string& Vencimento) {
    if (Vazio(SemAber) || SemAber + "º Semestre/" + AnoAber == Vencimento) return Periodos;
    // A start whose year or semester is no number (typed so in the grid, or
    // stored so by another program) counts no semester.
    int32_t y = 0;
    if (!Vazio(Ano) && !TryDecimalStrToInt(Trim(Ano), y)) return 0;
    int32_t s = 0;
    if (!TryDecimalStrToInt(Trim(Semestre), s) || (s != 1 && s != 2)) return 0;
    const std::string reabertura = SemAber + AnoAber;
    // The semester digit and year of each of the three semesters after the start.
    const std::string depois[3] = {s == 1 ? "2" + IntToStr(y) : "1" + IntToStr(y + 1),
                                   s == 1 ? "1" + IntToStr(y + 1) : "2" + IntToStr(y + 1),
                                   s == 1 ? "2" + IntToStr(y + 1) : "1" + IntToStr(y + 2)};
    for (int32_t i = 0; i < 3; ++i)
        if (reabertura == depois[i]) return i + 1;
    return 0;
}

TfrmTrancamento::TfrmTrancamento(TComponent* AOwner) : TForm(AOwner) {
    SetName("frmTrancamento");
    SetCaption("Trancar/Reabrir matrícula");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientWidth(392);
    SetClientHeight(300);

    DBRadioGroup1 = CriaControle<TDBRadioGroup>(this, this, "DBRadioGroup1", 8, 4, 376, 40);
    DBRadioGroup1->SetCaption("Situação");
    DBRadioGroup1->SetColumns(3);
    for (const char* item : {"Ativo", "Reaberto", "Vencido"}) DBRadioGroup1->GetItems()->Add(item);
    for (const char* valor : {"A", "R", "V"}) DBRadioGroup1->GetValues()->Add(valor);
    DBRadioGroup1->SetDataSource(Bases->DSInf_Trancamento);
    DBRadioGroup1->SetDataField("STATUS");

    const auto painel = [this](const char* Rotulo, const char* NomeRotulo, const char* Nome, int Left, int Width,
                               TLabel*& Label) {
        Label = CriaControle<TLabel>(this, this, NomeRotulo, Left, 50, Width, 13);
        Label->SetCaption(Rotulo);
        TPanel* p = CriaControle<TPanel>(this, this, Nome, Left, 66, Width, 24);
        p->SetBevelOuter(TBevelCut::bvLowered);
        p->SetCaption("");
        return p;
    };
    TotPer = painel("Total de Períodos", "Label1", "TotPer", 8, 96, Label1);
    Vencimento = painel("Deverá ser Reaberto no:", "Label2", "Vencimento", 110, 150, Label2);
    Situacao = painel("Situacão:", "Label3", "Situacao", 266, 118, Label3);

    Panel1 = CriaControle<TPanel>(this, this, "Panel1", 8, 98, 196, 18);
    Panel1->SetCaption("Trancou Matícula");
    Panel2 = CriaControle<TPanel>(this, this, "Panel2", 204, 98, 125, 18);
    Panel2->SetCaption("Abriu Matícula");

    DBGridEH1 = CriaControle<TGdDBGrid>(this, this, "DBGridEH1", 8, 116, 376, 110);
    DBGridEH1->SetDataSource(Bases->DSInf_Trancamento);
    const struct {
        const char* Campo;
        const char* Titulo;
    } colunas[] = {{"SEMESTRE", "Semestre"},
                   {"ANO", "Ano"},
                   {"PERIODOS", "Por Periodos"},
                   {"ANO_ABER", "Ano"},
                   {"SEM_ABER", "Semestre"}};
    // The locks name their fields, in messages, as this window shows them.
    std::vector<std::pair<std::string, std::string>> rotulos{{"STATUS", DBRadioGroup1->GetCaption()}};
    for (const auto& c : colunas) {
        TColumn* coluna = DBGridEH1->GetColumns()->Add();
        coluna->SetFieldName(c.Campo);
        coluna->GetTitle()->SetCaption(c.Titulo);
        rotulos.emplace_back(c.Campo, c.Titulo);
    }
    RotulaCampos(Bases->Inf_Trancamento, std::move(rotulos));
    DBGridEH1->OnKeyUp = [this](TObject* s, uint16_t& k, TShiftState sh) { DBGridEH1KeyUp(s, k, sh); };
    DBGridEH1->OnCellClick = [this](TColumn* c) { DBGridEH1CellClick(c); };

    DBNavigator1 = CriaControle<TDBNavigator>(this, this, "DBNavigator1", 8, 232, 376, 25);
    DBNavigator1->SetDataSource(Bases->DSInf_Trancamento);
    // A lock is removed (with the navigator or the grid) only as it was
    // read: not one another user changed meanwhile, nor told removed when
    // he removed it.
    ConfereRemocoes(Bases->Inf_Trancamento);
    // The periods typed in the grid are refused below one, as those asked
    // for by "Trancar" are: the row stays in edit with what was typed. A
    // number of periods as it was read is let through.
    Bases->Inf_Trancamento->BeforePost = [](TDataSet* Travas) {
        TField* periodos = Travas->FieldByName("PERIODOS");
        if (periodos->IsNull() || (Travas->GetState() == dsEdit && periodos->GetValue() == periodos->GetOldValue()))
            return;
        if (periodos->GetAsInteger() < 1) throw EDatabaseError(PeriodoMinimo);
    };
    DBNavigator1->BeforeAction = [this](TObject* s, TNavigateBtn b) { DBNavigator1BeforeAction(s, b); };
    DBNavigator1->OnClick = [this](TObject* s, TNavigateBtn b) { DBNavigator1Click(s, b); };

    Tranca = CriaControle<TBitBtn>(this, this, "Tranca", 148, 266, 75, 25);
    Tranca->SetCaption("Trancar");
    Tranca->OnClick = [this](TObject* s) { TrancaClick(s); };
    Reabre = CriaControle<TBitBtn>(this, this, "Reabre", 228, 266, 75, 25);
    Reabre->SetCaption("Reabrir");
    Reabre->OnClick = [this](TObject* s) { ReabreClick(s); };
    Fecha = CriaControle<TBitBtn>(this, this, "Fecha", 308, 266, 75, 25);
    Fecha->SetCaption("Sair");
    Fecha->OnClick = [this](TObject* s) { FechaClick(s); };

    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
}

void TfrmTrancamento::FormCloseQuery(TObject* Sender, bool& CanClose) {
    // Saved as the navigator's post saves it; a new row's student, set by
    // its link to the record, is nothing typed.
    CanClose = PodeFecharEdicao(Bases->Inf_Trancamento,
                                "As alterações deste trancamento ainda não foram gravadas.\r\nGravar antes de fechar?",
                                [this] {
                                    if (!GravaEdicao(Bases->Inf_Trancamento)) return false;
                                    DBNavigator1Click(this, nbPost);
                                    return true;
                                },
                                "MATRICULA");
}

void TfrmTrancamento::FormShow(TObject* Sender) {
    // At the lower right of the registration window.
    SetTop(frmCadastro->GetTop() + frmCadastro->GetHeight() - GetHeight());
    SetLeft(frmCadastro->GetWidth() - GetWidth());
    int i = 0;
    for (int largura : {60, 50, 73, 55, 58}) DBGridEH1->GetColumns()->GetItem(i++)->SetWidth(largura);
    Bases->Inf_Trancamento->Last();
    FPeriodos = "4";
    AtualizaSituacao();
}

void TfrmTrancamento::AtualizaSituacao() {
    TDataSet* travas = Bases->Inf_Trancamento;
    if (travas->GetState() != TDataSetState::dsInsert) {
        try {
            VencimentoAtual = CalculaVencimento(travas->FieldByName("ANO")->GetAsString(),
                                                travas->FieldByName("SEMESTRE")->GetAsString(),
                                                travas->FieldByName("PERIODOS")->GetAsInteger());
        } catch (const EConvertError&) {
            // A lock whose year is no number has no end, as one of periods
            // outside 1 to 4: the window still opens on it, to be corrected.
            VencimentoAtual.clear();
        }
        Vencimento->SetCaption(VencimentoAtual);
        if (travas->FieldByName("STATUS")->GetAsString() == "R") {
            Situacao->SetCaption("Reaberto");
            Situacao->GetFont()->SetColor(clBlue);
        } else if (Preenchido(VencimentoAtual)) {
            const bool vencido = TrancamentoVencido(VencimentoAtual);
            Situacao->SetCaption(vencido ? "Vencido" : "Válido");
            Situacao->GetFont()->SetColor(vencido ? clRed : clGreen);
        }
        TButtonSet botoes = DBNavigator1->GetVisibleButtons();
        if (TotalDePeriodos < 0 || TotalDePeriodos > 3)
            botoes.Exclude(nbInsert);
        else
            botoes.Include(nbInsert);
        DBNavigator1->SetVisibleButtons(botoes);
    }
    CalculaTotalDePeriodos();
}

void TfrmTrancamento::CalculaTotalDePeriodos() {
    TDataSet* travas = Bases->Inf_Trancamento;
    // Walking the locks would leave the row being inserted or edited (an
    // untouched one is dropped at once, an edited one posted): the total
    // waits for the post.
    if (travas->GetState() == dsEdit || travas->GetState() == dsInsert) return;
    TotalDePeriodos = 0;
    travas->DisableControls();
    const TBookmark atual = travas->GetBookmark();
    try {
        for (travas->First(); !travas->GetEof(); travas->Next())
            TotalDePeriodos += PeriodosDoTrancamento(
                travas->FieldByName("ANO")->GetAsString(), travas->FieldByName("SEMESTRE")->GetAsString(),
                travas->FieldByName("PERIODOS")->GetAsInteger(), travas->FieldByName("ANO_ABER")->GetAsString(),
                travas->FieldByName("SEM_ABER")->GetAsString(), Vencimento->GetCaption());
        if (!atual.empty()) travas->GotoBookmark(atual);
    } catch (...) {
        travas->EnableControls();
        throw;
    }
    travas->EnableControls();
    TotPer->SetCaption(IntToStr(TotalDePeriodos));
}

void TfrmTrancamento::TrancaClick(TObject* Sender) {
    std::string& periodos = FPeriodos;
    int32_t numero = 0;
    // A text that is not a number the INT column holds is refused here with
    // the conversion's message, and the question comes back on what was
    // typed, instead of the server refusing it after the dialog is gone. So
    // is a lock of no period, or fewer, which would take periods off the
    // total.
    for (;;) {
        if (!InputQuery("Trancamento de Matrícula", "Entre com o número de períodos", periodos)) return;
        try {
            numero = DecimalStrToInt(Trim(periodos));
        } catch (const EConvertError& e) {
            Application->ShowException(e);
            continue;
        }
        if (numero >= 1) break;
        MessageDlg(PeriodoMinimo, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    }
    const std::string aluno = Bases->Aluno->FieldByName("MATRICULA")->GetAsString();
    // Today is read once: semester, year and date of one lock agree at midnight.
    const TDateTime hoje = Date();
    // The lock, the subjects and the status change together or not at all,
    // and once; the figures are owed from before.
    FigurasDevidas(aluno);
    if (!GravaJuntos(
            [&] {
                const std::string matricula = TextoSQL(aluno);
                return std::vector<std::string>{
                    Format("INSERT INTO INF_TRANCAMENTO (MATRICULA, SEMESTRE, ANO, PERIODOS, STATUS, TRANCOU_EM) "
                           "VALUES (\"%s\", \"%s\", \"%s\", %s, \"%s\", \"%s\")",
                           matricula, SemestreAtual(hoje), AnoAtual(hoje), IntToStr(numero), "A", DataAtualSQL(hoje)),
                    Format("UPDATE quorvdb.NOTAS SET STATUS = \"T\" WHERE MATRICULA = \"%s\" AND STATUS = \"C\"",
                           matricula),
                    Format("UPDATE quorvdb.CAD_ALUNOS SET STATUS = \"C\" WHERE MATRICULA = \"%s\"", matricula)};
            },
            [&] {
                return Format("SELECT COUNT(*) FROM quorvdb.INF_TRANCAMENTO WHERE MATRICULA = \"%s\" AND SEMESTRE = "
                              "\"%s\" AND ANO = \"%s\" AND PERIODOS = %s AND STATUS = \"A\" AND TRANCOU_EM = \"%s\"",
                              TextoSQL(aluno), SemestreAtual(hoje), AnoAtual(hoje), IntToStr(numero),
                              DataAtualSQL(hoje));
            }))
        return;
    periodos = "4";
    TravaGravada(aluno);
}

void TfrmTrancamento::TravaGravada(const std::string& Numero) {
    try {
        Bases->Inf_Trancamento->Refresh();
        // A record being edited in the registration window keeps what was
        // typed, to be saved or asked about there (reading it again would
        // post it unasked, over the status just stored); it shows the new
        // status once saved.
        TDataSet* aluno = Bases->Aluno;
        if (aluno->GetState() != dsEdit && aluno->GetState() != dsInsert) aluno->Refresh();
    } catch (const std::exception& e) {
        AvisaFigurasNaoAtualizadas(Numero, e);
        return;
    }
    AtualizaSituacao();
    frmHistorico->AcompanhaAluno(Numero);
}

void TfrmTrancamento::ReabreClick(TObject* Sender) {
    TDataSet* travas = Bases->Inf_Trancamento;
    // Without a selected lock there is nothing to reopen; nor on a new row
    // being added in the grid, stored under no number yet (the student was
    // made active with no lock reopened): the row stays as typed.
    if (travas->IsEmpty() || travas->GetState() == dsInsert) return;
    const TDateTime hoje = Date();
    const std::string numero = Bases->Aluno->FieldByName("MATRICULA")->GetAsString();
    const std::string item = IntToStr(travas->FieldByName("ITEM")->GetAsInteger());
    // The lock is reopened only as the window shows it: one another user
    // removed, or reopened (and the student perhaps locked again) since it
    // was read, is left as he stored it, with the student's status.
    TField* status = travas->FieldByName("STATUS");
    const Variant statusLido = travas->GetState() == dsEdit ? status->GetOldValue() : status->GetValue();
    const std::string confere =
        Format("SELECT ITEM FROM quorvdb.INF_TRANCAMENTO WHERE ITEM = %s AND STATUS <=> %s FOR UPDATE", item,
               statusLido.IsNull() ? std::string("NULL") : "\"" + TextoGuardadoSQL(VarToStr(statusLido)) + "\"");
    bool achada = true;
    // The lock and the status change together or not at all; a reopening
    // whose answer was lost is found stored. The figures are owed from
    // before.
    FigurasDevidas(numero);
    if (!GravaJuntos(
            [&] {
                return std::vector<std::string>{
                    Format("UPDATE INF_TRANCAMENTO SET ANO_ABER = \"%s\", SEM_ABER = \"%s\", REABRIU_EM = \"%s\", "
                           "STATUS = \"R\" WHERE ITEM = %s",
                           AnoAtual(hoje), SemestreAtual(hoje), DataAtualSQL(hoje), item),
                    Format("UPDATE CAD_ALUNOS SET STATUS = \"A\" WHERE MATRICULA = \"%s\"", TextoSQL(numero))};
            },
            [&] {
                return Format("SELECT COUNT(*) FROM quorvdb.INF_TRANCAMENTO WHERE ITEM = %s AND STATUS = \"R\" AND "
                              "ANO_ABER = \"%s\" AND SEM_ABER = \"%s\" AND REABRIU_EM = \"%s\"",
                              item, AnoAtual(hoje), SemestreAtual(hoje), DataAtualSQL(hoje));
            },
            confere, &achada))
        return;
    TravaGravada(numero);
    if (!achada)
        MessageDlg("A matrícula não foi reaberta: outro usuário alterou ou removeu este trancamento depois que ele "
                   "foi lido. Os trancamentos foram lidos de novo; confira.",
                   TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
}

void TfrmTrancamento::DBNavigator1BeforeAction(TObject* Sender, TNavigateBtn Button) {
    if (Button == nbDelete || Button == nbRefresh) {
        // The locks read again on a new connection may put another one
        // under the cursor: a deletion waits until the user selects it again.
        if (GaranteConexao(Bases->BD) && Button == nbDelete) {
            AvisaDadosRelidos();
            throw EAbort("Trancamentos lidos de novo");
        }
        return;
    }
    if (Button != nbPost) return;
    // On a live connection (GravaEdicao); a row the server cannot take now
    // stays in edit with what was typed.
    if (GravaEdicao(Bases->Inf_Trancamento)) DBNavigator1Click(Sender, Button);
    // The post is done (or told about): the navigator does not post again.
    throw EAbort("Gravação feita pela janela");
}

void TfrmTrancamento::DBNavigator1Click(TObject* Sender, TNavigateBtn Button) {
    AtualizaSituacao();
    if (Button == nbPost) CalculaTotalDePeriodos();
}

void TfrmTrancamento::DBGridEH1KeyUp(TObject* Sender, uint16_t& Key, TShiftState Shift) {
    if (Key == VK_TAB || Key == VK_RETURN || Key == VK_UP || Key == VK_DOWN) {
        CalculaTotalDePeriodos();
        AtualizaSituacao();
    }
}

void TfrmTrancamento::DBGridEH1CellClick(TColumn* Column) { AtualizaSituacao(); }

void TfrmTrancamento::FechaClick(TObject* Sender) { Close(); }
