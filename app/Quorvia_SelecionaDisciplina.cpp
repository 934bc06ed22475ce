#include "Quorvia_SelecionaDisciplina.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "DB_uteis.h"
#include "Funcoes_Uteis.h"
#include "Quorvia_Bases.h"
#include "Quorvia_Controles.h"
#include "Quorvia_Historico.h"
#include "gui/Dialogs.h"
#include "rtl/SysUtils.h"

TfrmSelecionaDisciplina* frmSelecionaDisciplina = nullptr;
std::string TratamentoAluno;

namespace {

constexpr char PreRequisitoNaoCumprido[] = "Não cumpriu o pré-requisito Abaixo:\r\n\r\n";
constexpr char PreRequisitosNaoCumpridos[] = "Não cumpriu os pré-requisitos Abaixo:\r\n\r\n";

// The codes of a prerequisite list, each between double quotes, as stored.
std::vector<std::string> CodigosDaLista(const std::string& PreRequisitos) {
    std::vector<std::string> codigos;
    size_t inicio = PreRequisitos.find('"');
    while (inicio != std::string::npos) {
        const size_t fim = PreRequisitos.find('"', inicio + 1);
        if (fim == std::string::npos) break;
        codigos.push_back(PreRequisitos.substr(inicio + 1, fim - inicio - 1));
        inicio = PreRequisitos.find('"', fim + 1);
    }
    return codigos;
}

}  // namespace

std::string ListaDeCodigosSQL(const std::string& PreRequisitos) {
    std::string lista;
    // The codes as stored, a zero character another program wrote in one
    // included: it is no text the user typed.
    for (const std::string& codigo : CodigosDaLista(PreRequisitos)) {
        if (!lista.empty()) lista += ", ";
        lista += "\"" + TextoGuardadoSQL(codigo) + "\"";
    }
    return lista;
}

TfrmSelecionaDisciplina::TfrmSelecionaDisciplina(TComponent* AOwner) : TForm(AOwner) {
    SetName("frmSelecionaDisciplina");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(560);
    SetClientHeight(400);

    PanelTopo = CriaControle<TPanel>(this, this, "PanelTopo", 0, 0, 560, 30);
    PanelTopo->SetAlign(TAlign::alTop);
    PanelTopo->SetCaption("Selecione a disciplina que será adicionada no Histórico .");

    GdDBGrid1 = CriaControle<TGdDBGrid>(this, this, "GdDBGrid1", 8, 38, 544, 250);
    GdDBGrid1->SetDataSource(Bases->DS3);
    // Not read-only: a read-only grid reports no cell clicks. Without
    // dgEditing nothing is edited in it.
    GdDBGrid1->SetOptions({dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgRowSelect,
                           dgAlwaysShowSelection});
    for (auto [campo, titulo, largura] : {std::tuple{"COD_DISC", "Código", 80}, std::tuple{"NOME", "Disciplina", 300},
                                          std::tuple{"CR", "Créditos", 60}, std::tuple{"CH", "C.H.", 50}}) {
        TColumn* coluna = GdDBGrid1->GetColumns()->Add();
        coluna->SetFieldName(campo);
        coluna->GetTitle()->SetCaption(titulo);
        coluna->SetWidth(largura);
    }
    TGdMenuOptions comandos = AllGdMenuOptions();
    comandos.Exclude(exAutoSize).Exclude(exAutoWidth);
    AparenciaDaGrade(GdDBGrid1, static_cast<TColor>(0xBAFF6F), clWindow, comandos);
    GdDBGrid1->SetGridAutoWidth(awProportional);
    GdDBGrid1->OnCellClick = [this](TColumn* c) { GdDBGrid1CellClick(c); };

    DBNavigator1 = CriaControle<TDBNavigator>(this, this, "DBNavigator1", 8, 294, 128, 26);
    DBNavigator1->SetDataSource(Bases->DS3);
    DBNavigator1->SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast});

    PanelBaixo = CriaControle<TPanel>(this, this, "PanelBaixo", 8, 326, 544, 36);
    BitBtn1 = CriaControle<TBitBtn>(this, PanelBaixo, "BitBtn1", 4, 4, 90, 28);
    BitBtn1->SetCaption("Adicionar");
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    Edit1 = CriaControle<TEdit>(this, PanelBaixo, "Edit1", 100, 7, 80, 22);
    Edit1->SetReadOnly(true);
    Edit2 = CriaControle<TEdit>(this, PanelBaixo, "Edit2", 186, 7, 352, 22);
    Edit2->SetReadOnly(true);

    BitBtn2 = CriaControle<TBitBtn>(this, this, "BitBtn2", 462, 368, 90, 28);
    BitBtn2->SetCaption("Cancelar");
    BitBtn2->OnClick = [this](TObject*) { Close(); };
}

int TfrmSelecionaDisciplina::ContaCodigos(const std::string& Lista) {
    if (Vazio(Lista)) return 0;
    return 1 + static_cast<int>(std::count(Lista.begin(), Lista.end(), ','));
}

std::string TfrmSelecionaDisciplina::NomesDasDisciplinas(const std::string& Lista) {
    TDsQuery* q = Bases->QueryNome;
    if (q->GetActive()) q->Close();
    q->GetSQL()->Clear();
    q->GetSQL()->Add(Format("SELECT NOME FROM CAD_DISCIPLINAS WHERE CODIGO IN(%s)", ListaDeCodigosSQL(Lista)));
    q->Open();
    std::vector<std::string> nomes;
    for (; !q->GetEof(); q->Next()) nomes.push_back(q->FieldByName("NOME")->GetAsString());
    q->Close();
    // A code the catalogue lacks has no name to show: the code itself is
    // named, so that the message never lists nothing.
    std::vector<std::string> codigos = CodigosDaLista(Lista);
    std::sort(codigos.begin(), codigos.end());
    codigos.erase(std::unique(codigos.begin(), codigos.end()), codigos.end());
    if (nomes.size() < codigos.size()) {
        for (const std::string& codigo : codigos) {
            q->GetSQL()->Clear();
            q->GetSQL()->Add(
                Format("SELECT CODIGO FROM CAD_DISCIPLINAS WHERE CODIGO = \"%s\" LIMIT 1", TextoGuardadoSQL(codigo)));
            q->Open();
            if (q->GetEof()) nomes.push_back(Format("%s (disciplina não cadastrada)", TextoVisivel(codigo)));
            q->Close();
        }
    }
    std::string texto;
    for (size_t i = 0; i < nomes.size(); ++i) texto += nomes[i] + (i + 1 < nomes.size() ? ";\n" : ".");
    return texto;
}

std::string TfrmSelecionaDisciplina::VerificaPreRequisitos(const std::string& Matricula,
                                                           const std::string& PreRequisitos,
                                                           int32_t CreditosCursados) {
    if (Vazio(PreRequisitos)) return "OK!";
    // A number of credits, "(024 CR)", quotes no code: a list of codes one of
    // which holds "CR" ("CRI101") is checked as codes (its characters 2 to 4
    // are no number, and the subject could not be added at all).
    if (Contem("CR", PreRequisitos) && PreRequisitos.find('"') == std::string::npos) {
        // Characters 2 to 4 that are no decimal number ("(2 4CR)", "CR",
        // "($10 CR)") give no requirement to check: the user is told which
        // prerequisite is malformed and asked, as for one not met, instead
        // of a conversion error that stopped every addition of the subject.
        int32_t necessarios = 0;
        if (!TryDecimalStrToInt(PreRequisitos.substr(1, 3), necessarios))
            return Format("O pré-requisito \"%s\" desta disciplina não é válido: ele contém \"CR\", mas os "
                          "caracteres 2 a 4 não formam o número de créditos necessários.",
                          PreRequisitos);
        if (CreditosCursados < necessarios)
            return Format("O aluno(a) não tem créditos suficientes para pedir matrícula nessa disciplina. Ele(a) "
                          "cursou %d dos  %s necessários, até o momento.",
                          CreditosCursados, PreRequisitos);
        return "OK!";
    }
    // Nor does one that quotes no code (codes typed without their quotes,
    // a quote left open, a word): an empty list of codes would stop every
    // addition of the subject with the server's syntax error.
    if (CodigosDaLista(PreRequisitos).empty())
        return Format("O pré-requisito \"%s\" desta disciplina não é válido: ele não traz códigos de disciplinas "
                      "entre aspas nem o número de créditos necessários.",
                      PreRequisitos);
    TDsQuery* q = Bases->Query;
    const std::string n = TextoSQL(Matricula);
    const std::string lista = ListaDeCodigosSQL(PreRequisitos);
    if (!AbreSQL(q, Format("SELECT COD_DISC FROM NOTAS WHERE MATRICULA = \"%s\" AND STATUS IN (\"A\", \"E\", \"D\", "
                           "\"P\", \"Q\") AND COD_DISC IN (%s)",
                           n, lista))) {
        q->Close();
        return (ContaCodigos(PreRequisitos) < 2 ? PreRequisitoNaoCumprido : PreRequisitosNaoCumpridos) +
               NomesDasDisciplinas(PreRequisitos);
    }
    q->Close();
    ExecutaSQL(q, "DROP TABLE IF EXISTS PR;");
    ExecutaSQL(q, "DROP TABLE IF EXISTS PR_CURSADOS;");
    // Copied as stored, without waiting for a row another station holds
    // locked.
    CopiaSemTravar(Bases->BD, [&] {
        ExecutaSQL(q,
                   Format("CREATE TEMPORARY TABLE PR SELECT CODIGO FROM CAD_DISCIPLINAS WHERE CODIGO IN (%s)", lista));
        ExecutaSQL(q, Format("CREATE TEMPORARY TABLE PR_CURSADOS SELECT COD_DISC, STATUS FROM NOTAS WHERE COD_DISC IN "
                             "(%s) AND MATRICULA = \"%s\" AND STATUS IN (\"A\", \"E\", \"D\", \"P\", \"Q\")",
                             lista, n));
    });
    std::string faltam;
    int quantos = 0;
    if (AbreSQL(q, "SELECT P.CODIGO FROM PR P LEFT JOIN PR_CURSADOS C ON P.CODIGO = C.COD_DISC WHERE C.COD_DISC IS "
                   "NULL")) {
        for (q->First(); !q->GetEof(); q->Next(), ++quantos)
            faltam += (faltam.empty() ? "\"" : ", \"") + q->FieldByName("CODIGO")->GetAsString() + "\"";
    }
    q->Close();
    // A code the catalogue lacks is in no row of PR: not passed either, it
    // is still owed, as it is when the student passed none of the list
    // (above), where it was taken for met.
    for (const std::string& codigo : CodigosDaLista(PreRequisitos)) {
        const std::string c = TextoGuardadoSQL(codigo);
        if (AbreSQL(q, Format("SELECT CODIGO FROM PR WHERE CODIGO = \"%s\" UNION ALL SELECT COD_DISC FROM "
                              "PR_CURSADOS WHERE COD_DISC = \"%s\" LIMIT 1",
                              c, c)))
            continue;
        if (faltam.find("\"" + codigo + "\"") != std::string::npos) continue;
        faltam += (faltam.empty() ? "\"" : ", \"") + codigo + "\"";
        ++quantos;
    }
    q->Close();
    const std::string resultado =
        quantos == 0 ? std::string("OK!")
                     : (quantos == 1 ? PreRequisitoNaoCumprido : PreRequisitosNaoCumpridos) + NomesDasDisciplinas(faltam);
    ExecutaSQL(q, "DROP TABLE PR");
    ExecutaSQL(q, "DROP TABLE PR_CURSADOS");
    return resultado;
}

std::string TfrmSelecionaDisciplina::SQLSelecao(const std::string& Tipo, const std::string& Matricula) {
    std::string sql;
    if (Tipo == "O")
        sql = "SELECT C.NOME, B.COD_DISC, B.CH, B.CR, B.PRE_REQ, B.PERIODO FROM quorvdb.CAD_ALUNOS A, "
              "quorvdb.GRADE_CURRICULAR B, quorvdb.CAD_DISCIPLINAS C WHERE A.MATRICULA = \"%s\" AND B.COD_GRADE = "
              "A.GRADE AND C.CODIGO = B.COD_DISC AND TIPO = \"O\"  ORDER BY C.NOME";
    else if (Tipo == "E")
        // Subjects of the curricula other than the student's; a student in
        // no curriculum (GRADE NULL) has every curriculum as another one.
        sql = "SELECT DISTINCT C.NOME, B.COD_DISC, B.CH, B.CR, B.PRE_REQ, B.PERIODO FROM quorvdb.CAD_ALUNOS A, "
              "quorvdb.CAD_DISCIPLINAS C LEFT JOIN quorvdb.GRADE_CURRICULAR B ON C.CODIGO = B.COD_DISC WHERE "
              "A.MATRICULA = \"%s\" AND B.COD_GRADE IS NOT NULL AND NOT (B.COD_GRADE <=> A.GRADE) ORDER BY "
              "C.NOME";
    else
        return "";
    return Format(sql, TextoSQL(Matricula));
}

void TfrmSelecionaDisciplina::AbreSelecao(const std::string& Tipo, const std::string& Matricula) {
    const std::string sql = SQLSelecao(Tipo, Matricula);
    if (sql.empty()) return;
    if (!AbreSQL(Bases->Query3, sql)) return;
    FTipo = Tipo;
    FMatricula = Matricula;
    SetCaption(Tipo == "O" ? "Seleciona Disciplina Optativa" : "Seleciona Disciplina Extra-curricular");
    // Nothing picked yet in this list: the boxes do not show the last pick.
    FCodigo.clear();
    FNome.clear();
    Edit1->SetText("");
    Edit2->SetText("");
    ShowModal();
}

void TfrmSelecionaDisciplina::GdDBGrid1CellClick(TColumn* Column) {
    FCodigo = Bases->Query3->FieldByName("COD_DISC")->GetAsString();
    FNome = Bases->Query3->FieldByName("NOME")->GetAsString();
    Edit1->SetText(TextoVisivel(FCodigo));
    Edit2->SetText(TextoVisivel(FNome));
}

void TfrmSelecionaDisciplina::BitBtn1Click(TObject* Sender) {
    TfrmHistorico* historico = frmHistorico;
    // A lost connection took the transcript's tables and this list with it:
    // both are read again before anything is checked.
    if (historico->ReabreSePerdido() || !Bases->Query3->GetActive())
        AbreSQL(Bases->Query3, SQLSelecao(FTipo, FMatricula));
    // The subject added is the one in the boxes, with its own prerequisite:
    // the list moves to it. Nothing picked, or a pick from another list:
    // nothing to add.
    TDsQuery* lista = Bases->Query3;
    const std::string codigo = FCodigo;
    const bool naLinha = !lista->IsEmpty() && lista->FieldByName("COD_DISC")->GetAsString() == codigo;
    if (Vazio(codigo) || (!naLinha && !lista->Locate("COD_DISC", Variant(codigo), {}))) {
        MessageDlg("Nenhuma disciplina foi selecionada: clique na disciplina que será adicionada.",
                   TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
        return;
    }
    const std::string preRequisitos = lista->FieldByName("PRE_REQ")->GetAsString();
    TratamentoAluno = Bases->Query1->FieldByName("SEXO")->GetAsString() == "M" ? "do aluno" : "da aluna";
    if (MessageDlg(Format("Você irá adicionar a Disciplina \r\r\"%s\" \r\rno Histórico Escolar %s:\r\r %s. "
                          "\r\rContinua?",
                          TextoVisivel(FNome), TratamentoAluno, historico->DBEdit2->GetText()),
                   TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) != mrYes)
        return;
    if (!historico->AdicionaDisciplina(Bases->Query, codigo, FNome, preRequisitos)) return;
    historico->MontaHistorico(historico->NumeroAluno());
    historico->LocalizaCursando(codigo);
}
