#include "Quorvia_TrancaDisciplinas.h"

#include <vector>

#include "DB_uteis.h"
#include "Funcoes_Uteis.h"
#include "Quorvia_Bases.h"
#include "Quorvia_Controles.h"
#include "Quorvia_EditaHistorico.h"
#include "Quorvia_Historico.h"
#include "Quorvia_LocalizaAluno.h"
#include "Quorvia_MenuPrinc.h"
#include "gui/Dialogs.h"
#include "rtl/SysUtils.h"
#include "win/Messages.h"

int64_t CreditosMatriculados = 0;
int64_t CreditosTrancados = 0;
int32_t DisciplinasMarcadas = 0;
TfrmTrancaDisciplinas* frmTrancaDisciplinas = nullptr;

namespace {

enum TColunaDisciplina { cdTurma = 0, cdNome = 1, cdCreditos = 2 };

int64_t CreditosDaLinha(TListItem* Linha) {
    return StrToInt64Def(Trim(Linha->GetSubItems()->Get(cdCreditos)), 0);
}

}  // namespace

TfrmTrancaDisciplinas::TfrmTrancaDisciplinas(TComponent* AOwner) : TForm(AOwner) {
    SetName("frmTrancaDisciplinas");
    SetCaption("Trancamento de Disciplinas");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poDesktopCenter);
    SetClientWidth(600);
    SetClientHeight(384);

    Label1 = CriaControle<TLabel>(this, this, "Label1", 8, 8, 90, 13);
    Label1->SetCaption("Nº de Matrícula");
    Matricula = CriaControle<TEdit>(this, this, "Matricula", 8, 24, 90, 21);
    Matricula->SetCharCase(TEditCharCase::ecUpperCase);
    Label2 = CriaControle<TLabel>(this, this, "Label2", 106, 8, 60, 13);
    Label2->SetCaption("Nome");
    Nome = CriaControle<TPanel>(this, this, "Nome", 106, 24, 486, 21);
    Nome->SetBevelOuter(TBevelCut::bvLowered);
    Nome->SetAlignment(taLeftJustify);
    Nome->SetCaption("");
    Nome->SetShowHint(true);
    // The hint is the student's name, which may hold a "|": it shows whole,
    // not cut there as a short hint is.
    Nome->SetWindowProc(TWndMethod([this, anterior = Nome->GetWindowProc()](TMessage& Mensagem) {
        if (Mensagem.Msg == CM_HINTSHOW) reinterpret_cast<THintInfo*>(Mensagem.LParam)->HintStr = Nome->GetHint();
        anterior(Mensagem);
    }));

    Label3 = CriaControle<TLabel>(this, this, "Label3", 8, 54, 300, 13);
    Label3->SetCaption("Selecione as disciplinas que serão trancadas");
    Disciplinas = CriaControle<TListView>(this, this, "Disciplinas", 8, 70, 584, 190);
    Disciplinas->ViewStyle = TViewStyle::vsReport;
    Disciplinas->SetCheckboxes(true);
    Disciplinas->SetRowSelect(true);
    Disciplinas->SetMultiSelect(true);
    Disciplinas->SetSortType(TListSortType::stText);
    const struct {
        const char* Titulo;
        int Largura;
        TAlignment Alinhamento;
    } colunas[] = {{"Código", 100, taLeftJustify},
                   {"Turma", 80, taLeftJustify},
                   {"Nome", 304, taLeftJustify},
                   // Wide enough for the credits at either end of their INT column.
                   {"Créditos", 90, taRightJustify}};
    for (const auto& c : colunas) {
        TListColumn* coluna = Disciplinas->GetColumns()->Add();
        coluna->SetCaption(c.Titulo);
        coluna->SetWidth(c.Largura);
        coluna->SetAlignment(c.Alinhamento);
    }
    Disciplinas->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        DisciplinasMouseDown(s, b, sh, x, y);
    };

    GroupBox1 = CriaControle<TGroupBox>(this, this, "GroupBox1", 8, 266, 584, 44);
    GroupBox1->SetCaption(" Créditos ");
    const auto contador = [this](const char* NomeRotulo, const char* Rotulo, const char* NomeValor, int Left,
                                 TLabel*& Valor) {
        TLabel* rotulo = CriaControle<TLabel>(this, GroupBox1, NomeRotulo, Left, 20, 70, 13);
        rotulo->SetCaption(Rotulo);
        Valor = CriaControle<TLabel>(this, GroupBox1, NomeValor, Left + 74, 20, 40, 13);
        Valor->SetCaption("0");
        return rotulo;
    };
    Label4 = contador("Label4", "Pedidos:", "CrMatr", 16, CrMatr);
    Label5 = contador("Label5", "Trancados:", "CrTranc", 200, CrTranc);
    Label6 = contador("Label6", "Matriculado:", "Sobra", 384, Sobra);

    Trancar = CriaControle<TBitBtn>(this, this, "Trancar", 362, 318, 140, 25);
    Trancar->SetCaption("Trancar Disciplina");
    Trancar->SetEnabled(false);
    Trancar->OnClick = [this](TObject* s) { TrancarClick(s); };
    BitBtn2 = CriaControle<TBitBtn>(this, this, "BitBtn2", 510, 318, 82, 25);
    BitBtn2->SetCaption("Sair");
    BitBtn2->ModalResult = mrCancel;
    BitBtn2->Cancel = true;

    GdStatusBar1 = CriaControle<TGdStatusBar>(this, this, "GdStatusBar1", 0, 365, 600, 19);
    GdStatusBar1->SetAlign(TAlign::alBottom);
    DiscTranc = CriaControle<TLabel>(this, GdStatusBar1, "DiscTranc", 6, 3, 300, 13);
    DiscTranc->SetCaption("Disciplinas selecionadas: 0");

    // The row editor locks a subject being taken through this window.
    TrancaDisciplinaDaEdicao = [](const std::string& Numero, const std::string& Codigo) {
        frmTrancaDisciplinas->CarregaDisciplinas(Numero);
        frmTrancaDisciplinas->MarcaDisciplina(Codigo);
        frmTrancaDisciplinas->ShowModal();
    };
}

TfrmTrancaDisciplinas::~TfrmTrancaDisciplinas() { TrancaDisciplinaDaEdicao = nullptr; }

void TfrmTrancaDisciplinas::LimpaTela() {
    for (TLabel* valor : {CrMatr, CrTranc, Sobra}) valor->SetCaption("0");
    DiscTranc->SetCaption("Disciplinas selecionadas: 0");
    Nome->SetCaption("");
    Nome->SetHint("");
    Matricula->SetText("");
    Trancar->SetCaption("Trancar Disciplina");
    Trancar->SetEnabled(false);
    Matricula->SetEnabled(true);
    Disciplinas->GetItems()->Clear();
}

void TfrmTrancaDisciplinas::SemestreEAno(std::string& Semestre, std::string& Ano) const {
    if (ChamadoDaEdicao) {
        Ano = frmEditaHistorico->DBEditAno->GetText();
        Semestre = Bases->Notas->FieldByName("SEMESTRE")->GetAsString();
    } else {
        const TDateTime hoje = Date();   // read once: year and semester of one moment
        Ano = AnoAtual(hoje);
        Semestre = SemestreAtual(hoje);
    }
}

void TfrmTrancaDisciplinas::CarregaDisciplinas(const std::string& Numero) {
    LimpaTela();
    std::string semestre, ano;
    SemestreEAno(semestre, ano);
    CreditosMatriculados = CreditosTrancados = DisciplinasMarcadas = 0;
    Matricula->SetText(Numero);
    FNumeroListado = Numero;
    FSemestreListado = semestre;
    FAnoListado = ano;

    // The list reads the transcript's temporary tables: they are built anew
    // for this student, from his rows as stored now (a class, year or
    // semester just saved in the row editor is listed, and locked, as
    // saved), unless a transcript of another one is on screen. A transcript
    // of his on screen stays on the row it showed.
    const bool outroNaTela = frmHistorico->GetVisible() && frmHistorico->NumeroAluno() != Numero;
    if (!outroNaTela) {
        GaranteConexao(Bases->BD);
        TDsQuery* historico = Bases->Query2;
        TField* item = frmHistorico->TabelasDe(Numero) && historico->GetActive() ? historico->FindField("ITEM")
                                                                                  : nullptr;
        const bool naLinha = item && !item->IsNull();
        const Variant mostrado = naLinha ? item->GetValue() : Variant();
        frmHistorico->MontaHistorico(Numero);
        if (naLinha) historico->Locate("ITEM", mostrado, {});
    }
    TDsQuery* query = Bases->Query;
    if (!AbreSQL(query,
                 Format("SELECT F.NOME AS NOME_ALUNO, H.COD_DISC AS CODIGO, H.TURMA, C.NOME, IF(G.CR IS NULL, C.CR, "
                        "G.CR) AS CR, IF(G.PERIODO IS NULL, 99, G.PERIODO) AS ORDEM FROM HISTORICO H LEFT JOIN GRADE "
                        "G ON G.COD_DISC=H.COD_DISC LEFT JOIN CAD_DISCIPLINAS C ON H.COD_DISC = C.CODIGO LEFT JOIN "
                        "CAD_ALUNOS F ON H.MATRICULA = F.MATRICULA WHERE H.STATUS = \"C\" AND H.SEMESTRE = \"%s\" "
                        "AND H.ANO = \"%s\" AND H.MATRICULA = \"%s\" ORDER BY ORDEM;",
                        TextoSQL(semestre), TextoSQL(ano), TextoSQL(Numero)))) {
        MessageDlg("Não foram encontrados registros!\r\nVerifique se já foi executada a aceitação das matrícula",
                   TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
        return;
    }
    // A name wider than the panel shows its start there and, under the
    // mouse, the whole of it.
    const std::string nome = query->FieldByName("NOME_ALUNO")->GetAsString();
    Nome->SetCaption(" " + nome);
    Nome->SetHint(nome);
    for (query->First(); !query->GetEof(); query->Next()) {
        const std::string cr = query->FieldByName("CR")->GetAsString();
        AdicionaLinha(Disciplinas, {query->FieldByName("CODIGO")->GetAsString(),
                                    query->FieldByName("TURMA")->GetAsString(),
                                    query->FieldByName("NOME")->GetAsString(), cr});
        CreditosMatriculados += StrToInt64Def(cr, 0);
    }
    CrMatr->SetCaption(IntToStr(CreditosMatriculados));
    Sobra->SetCaption(IntToStr(CreditosMatriculados));
    Matricula->SetEnabled(false);
}

void TfrmTrancaDisciplinas::MarcaDisciplina(const std::string& Codigo) {
    TListItem* linha = Disciplinas->FindCaption(0, Codigo, false, true, false);
    if (linha) {
        linha->SetChecked(true);
        linha->SetFocused(true);
        linha->SetSelected(true);
    }
    AtualizaTotais();
}

void TfrmTrancaDisciplinas::AtualizaTotais() {
    CreditosTrancados = 0;
    DisciplinasMarcadas = 0;
    TListItems* linhas = Disciplinas->GetItems();
    for (int i = 0; i < linhas->GetCount(); ++i) {
        TListItem* linha = linhas->GetItem(i);
        if (!linha->GetChecked()) continue;
        const int64_t creditos = CreditosDaLinha(linha);
        CreditosTrancados += creditos;
        ++DisciplinasMarcadas;
        if (CreditosMatriculados - CreditosTrancados < CrMin &&
            Application->MessageBox(Format("Trancando esta disciplina o número de créditos matriculados será "
                                           "inferior a %d.\n\rTranca mesmo assim?",
                                           CrMin),
                                    "Atenção", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDNO) {
            linha->SetChecked(false);
            CreditosTrancados -= creditos;
            --DisciplinasMarcadas;
        }
    }
    Trancar->SetEnabled(DisciplinasMarcadas > 0);
    Trancar->SetCaption(DisciplinasMarcadas > 1 ? "Trancar Disciplinas" : "Trancar Disciplina");
    DiscTranc->SetCaption(Format("Disciplinas selecionadas: %d", DisciplinasMarcadas));
    CrTranc->SetCaption(IntToStr(CreditosTrancados));
    Sobra->SetCaption(IntToStr(CreditosMatriculados - CreditosTrancados));
}

void TfrmTrancaDisciplinas::DisciplinasMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                                                 int Y) {
    AtualizaTotais();
}

void TfrmTrancaDisciplinas::TrancarClick(TObject* Sender) {
    TListItems* linhas = Disciplinas->GetItems();
    int marcadas = 0;
    for (int i = 0; i < linhas->GetCount(); ++i) marcadas += linhas->GetItem(i)->GetChecked() ? 1 : 0;
    std::string texto = marcadas < 2 ? "A disciplina abaixo será \"trancada\" \r\n\r\n"
                                     : "As disciplinas abaixo serão \"trancadas\" \r\n\r\n";
    for (int i = 0; i < linhas->GetCount(); ++i) {
        TListItem* linha = linhas->GetItem(i);
        if (linha->GetChecked())
            texto = Format("%s %s (Turma: %s)", texto, linha->GetSubItems()->Get(cdNome),
                           TextoVisivel(linha->GetSubItems()->Get(cdTurma))) +
                    "\r\n";
    }
    texto += "\r\nConfirma?";
    if (Application->MessageBox(texto, "Atenção!", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;

    // The rows are locked in the semester and year they were listed for.
    const std::string semestre = FSemestreListado, ano = FAnoListado;
    // The checked subjects are locked together or not at all. A class the
    // row does not have is listed empty, and matched so.
    bool trancadas = false;
    // Each checked row, by its conditions, and as the confirmation named it.
    std::vector<std::pair<std::string, std::string>> escolhidas;
    try {
        std::vector<std::string> travas;
        // The locked rows of the student in that semester: a lock whose
        // commit lost its answer is found stored.
        std::string conta;
        for (int i = 0; i < linhas->GetCount(); ++i) {
            TListItem* linha = linhas->GetItem(i);
            if (!linha->GetChecked()) continue;
            // The code and the class as the row holds them, a zero character
            // another program stored in them included.
            const std::string linhaDaTrava = Format(
                "COD_DISC = \"%s\" AND IFNULL(TURMA, \"\") = \"%s\" AND MATRICULA = \"%s\" AND ANO = \"%s\" AND "
                "SEMESTRE = \"%s\"",
                TextoGuardadoSQL(linha->GetCaption()), TextoGuardadoSQL(linha->GetSubItems()->Get(cdTurma)),
                TextoSQL(FNumeroListado), TextoSQL(ano), TextoSQL(semestre));
            // Only a row still being taken: one another station gave its
            // result since it was listed keeps it.
            travas.push_back("UPDATE quorvdb.NOTAS SET STATUS = \"T\" WHERE " + linhaDaTrava + " AND STATUS = \"C\"");
            conta += (conta.empty() ? "" : " OR ") + ("(" + linhaDaTrava + ")");
            escolhidas.emplace_back(linhaDaTrava, Format(" %s (Turma: %s)", linha->GetSubItems()->Get(cdNome),
                                                       TextoVisivel(linha->GetSubItems()->Get(cdTurma))));
        }
        // The figures are owed from before the subjects are locked.
        FigurasDevidas(FNumeroListado);
        // The session whose lock wait is shortened is one that answers.
        GaranteConexao(Bases->BD);
        trancadas = TransacaoComEsperaCurta(Bases->BD, TOperacao::Lote, [&] {
            if (conta.empty())
                ExecutaJuntos(Bases->Query, travas);
            else
                GravaUmaVez(Bases->Query,
                            "SELECT COUNT(*) FROM quorvdb.NOTAS WHERE STATUS = \"T\" AND (" + conta + ")",
                            [&] { ExecutaJuntos(Bases->Query, travas); });
        });
    } catch (const std::exception& e) {
        // Without the server nothing was locked: the user is told, and the
        // list stays as checked, to be locked once the server answers.
        if (!ConexaoPerdida(e)) throw;
        AvisaNaoGravado(e);
        return;
    }
    // Another station held one of the rows locked past a short wait: the
    // user was told, and the list stays as checked, to be locked again.
    if (!trancadas) return;
    DadosAlterados = true;
    // The checked rows another station changed since they were listed, left
    // as it stored them.
    std::vector<std::string> naoTrancadas;
    try {
        for (const auto& [linhaDaTrava, descricao] : escolhidas)
            if (!AbreSQL(Bases->Query, "SELECT ITEM FROM quorvdb.NOTAS WHERE STATUS = \"T\" AND " + linhaDaTrava))
                naoTrancadas.push_back(descricao);
        Bases->Query->Close();
    } catch (const std::exception& e) {
        // The server gone: the list and the figures below tell it.
        if (!ConexaoPerdida(e)) throw;
        naoTrancadas.clear();
    }

    LimpaTela();
    // The figures and the list of the student just locked; the subjects are
    // locked even when they cannot follow, which the user is told.
    const std::string numero = FNumeroListado;
    try {
        if (Bases->Query2->GetActive()) Bases->Query2->Refresh();
        if (!frmHistorico->GetVisible() || frmHistorico->NumeroAluno() == numero)
            frmHistorico->MontaHistorico(numero);
        Jan_Inicial->AtualizaCRA(numero);
        if (Bases->Query1->GetActive()) Bases->Query1->Refresh();
    } catch (const std::exception& e) {
        AvisaFigurasNaoAtualizadas(numero, e);
    }
    if (!naoTrancadas.empty()) {
        std::string aviso = naoTrancadas.size() < 2
                                ? "Esta disciplina não foi trancada: outro usuário alterou a situação dela depois que "
                                  "ela foi listada."
                                : "Estas disciplinas não foram trancadas: outro usuário alterou a situação delas "
                                  "depois que elas foram listadas.";
        aviso += " O histórico foi lido de novo; confira.";
        for (const std::string& descricao : naoTrancadas) aviso += "\r\n" + descricao;
        MessageDlg(aviso, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
    }
    Close();
}
