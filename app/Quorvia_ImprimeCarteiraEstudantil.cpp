/*
 * Every report here goes through one shared query, Bases->DsMySqlQuery1, and one report object,
 * rpReport1. A command first opens its rows in the query, then MostraRelatorio loads a layout file
 * and previews it over those rows. SQLDaSelecao turns the window's choice into the card query, for
 * printing as well as for the layout editor. The withdrawal-control list opens no query of its own
 * and prints the rows still held there, so its button stays disabled until a report has been
 * shown. The layout path in NomeCarteira is kept in the settings file and also gives the folder of
 * the two list layouts.
 */
#include "Quorvia_ImprimeCarteiraEstudantil.h"

#include <memory>

#include "DB_uteis.h"
#include "Funcoes_Uteis.h"
#include "Quorvia_Bases.h"
#include "Quorvia_Configura.h"
#include "Quorvia_Controles.h"
#include "gui/Dialogs.h"
#include "report/RP_BarC.h"
#include "report/RP_DSet.h"
#include "report/RP_Report.h"
#include "report/RP_Rich.h"
#include "report/designer/RP_Desgn.h"
#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"

TfrmImprimeCarteraEstudantil* frmImprimeCarteraEstudantil = nullptr;

namespace {

// The grouping letter: the name's first letter with the accented capital
// vowels taken as plain ones.
constexpr char ControleSQL[] =
    "SELECT CASE SUBSTRING(A.NOME, 1, 1) WHEN \"Á\" THEN \"A\" WHEN \"É\" THEN \"E\" WHEN \"Í\" THEN \"I\" WHEN \"Ó\" "
    "THEN \"O\" WHEN \"Ú\" THEN \"U\" ELSE SUBSTRING(A.NOME, 1, 1) END AS CONTROLE, ";

}  // namespace

std::string SQLCarteiras(const std::string& Validade, const std::vector<std::string>& Selecionados, bool Todos) {
    // The validity is the same for the whole run, so it travels as a constant column, where a
    // layout can read it like any other field of the row.
    std::string sql = std::string(ControleSQL) + "A.MATRICULA, A.NOME, A.RG, A.FOTO, B.NOM_CURSO, A.SEXO, " +
                      Format("\"%s\" as VALIDADE ", Validade) + "FROM " + "quorvdb.CAD_ALUNOS A, " +
                      "quorvdb.CAD_CURSO B " + "WHERE " + "A.CURSO = B.COD_CURSO AND ";
    if (Todos) return sql + "A.STATUS = \"A\" AND A.FOTO IS NOT NULL " + "order by NOME";
    std::string lista;
    for (const std::string& numero : Selecionados) {
        // The numbers 101 and 102 give "101", "102", each one quoted, with the comma put before
        // every number but the first.
        if (!lista.empty()) lista += ", ";
        lista += Format("\"%s\"", numero);
    }
    // Status and photo are tested again although AdMatriculaClick tested them: a student who lost
    // either one after being listed gets no card.
    return sql + "A.STATUS = \"A\" AND A.FOTO IS NOT NULL AND " + Format("MATRICULA IN (%s) ", lista) + "order by NOME";
}

TfrmImprimeCarteraEstudantil::TfrmImprimeCarteraEstudantil(TComponent* AOwner) : TForm(AOwner) {
    SetName("frmImprimeCarteraEstudantil");
    SetCaption("Imprime Carteira Estudantil");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(480);
    SetClientHeight(440);

    Label1 = CriaControle<TLabel>(this, this, "Label1", 8, 8, 120, 13);
    Label1->SetCaption("Padrão de Carteira");
    NomeCarteira = CriaControle<TScFilenameEdit>(this, this, "NomeCarteira", 8, 24, 380, 21);
    NomeCarteira->SetFilter("Arquivos de Relatório (*.RLF)|*.rlf");
    NomeCarteira->SetDialogTitle("Selecione o Arquivo de  Carteira");
    NomeCarteira->SetDialogOptions({TOpenOption::ofReadOnly, TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing});
    // The text is used as a path just as it stands, by LoadFromFile and ExtractFileDir, so no
    // quotes may be put around a name with blanks.
    NomeCarteira->AddQuotes = false;
    NomeCarteira->OnAfterDialog = [this](TObject* s, std::string& n, bool& a) { NomeCarteiraAfterDialog(s, n, a); };
    BitBtn1 = CriaControle<TBitBtn>(this, this, "BitBtn1", 396, 22, 76, 25);
    BitBtn1->SetCaption("Editar");
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };

    Label3 = CriaControle<TLabel>(this, this, "Label3", 8, 54, 60, 13);
    Label3->SetCaption("Validade");
    Validade = CriaControle<TDateTimePicker>(this, this, "Validade", 8, 70, 120, 21);
    Validade->SetDateFormat(TDTDateFormat::dfShort);
    Validade->SetDateMode(TDTDateMode::dmComboBox);

    GroupBox1 = CriaControle<TGroupBox>(this, this, "GroupBox1", 8, 100, 464, 294);
    GroupBox1->SetCaption(" Quais Carteias Imprimir ");
    ImprimeTodos = CriaControle<TScRadioButton>(this, GroupBox1, "ImprimeTodos", 12, 20, 220, 17);
    ImprimeTodos->SetCaption("De todos alunos matriculados.");
    ImprimeTodos->SetLeftText(true);
    ImprimeTodos->OnClick = [this](TObject* s) { ImprimeTodosClick(s); };
    ImprimeSelecionados = CriaControle<TScRadioButton>(this, GroupBox1, "ImprimeSelecionados", 12, 40, 220, 17);
    ImprimeSelecionados->SetCaption("Dos alunos abaixo selecionados:");
    ImprimeSelecionados->SetLeftText(true);
    ImprimeSelecionados->OnClick = [this](TObject* s) { ImprimeSelecionadosClick(s); };
    Label2 = CriaControle<TLabel>(this, GroupBox1, "Label2", 12, 66, 100, 13);
    Label2->SetCaption("N.º de Matrícula");
    Edit1 = CriaControle<TEdit>(this, GroupBox1, "Edit1", 12, 82, 100, 21);
    Edit1->SetCharCase(TEditCharCase::ecUpperCase);
    AdMatricula = CriaControle<TBitBtn>(this, GroupBox1, "AdMatricula", 118, 80, 90, 25);
    AdMatricula->SetCaption("Adicionar");
    // Enter adds the typed number. As AdMatriculaClick empties the field and gives it the focus
    // back, a series of numbers can be typed without the mouse.
    AdMatricula->SetDefault(true);
    AdMatricula->SetLayout(TButtonLayout::blGlyphRight);
    AdMatricula->OnClick = [this](TObject* s) { AdMatriculaClick(s); };
    AlunosSelecionados = CriaControle<TScListView>(this, GroupBox1, "AlunosSelecionados", 12, 110, 440, 140);
    AlunosSelecionados->ViewStyle = TViewStyle::vsReport;
    AlunosSelecionados->SetColumnClick(false);
    for (const auto& [titulo, largura] : {std::pair{"Matrícula", 70}, std::pair{"Nome do Aluno", 367}}) {
        TListColumn* coluna = AlunosSelecionados->GetColumns()->Add();
        coluna->SetCaption(titulo);
        coluna->SetWidth(largura);
    }
    // Repeats the column order and the widths set in the loop above; a width changed in one place
    // has to be changed in the other.
    AlunosSelecionados->SetColumnsOrder("0=70,1=367");
    BitBtn2 = CriaControle<TBitBtn>(this, GroupBox1, "BitBtn2", 12, 258, 120, 25);
    BitBtn2->SetCaption("Imprimir");
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    ImprimeControle = CriaControle<TBitBtn>(this, GroupBox1, "ImprimeControle", 140, 258, 200, 25);
    ImprimeControle->SetCaption("Imprime Controle de Retirada");
    ImprimeControle->SetEnabled(false);
    ImprimeControle->OnClick = [this](TObject* s) { ImprimeControleClick(s); };

    Button1 = CriaControle<TButton>(this, this, "Button1", 8, 404, 260, 25);
    Button1->SetCaption("Imprime Lista de Alunos sem Fotografia");
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };

    rpDBDataSet1 = new TrpDBDataSet(this);
    rpDBDataSet1->SetName("rpDBDataSet1");
    // Bases must exist before this window is created. The report follows whatever rows the shared
    // query holds when it is shown.
    rpDBDataSet1->SetDataSet(Bases->DsMySqlQuery1);
    rpReport1 = new TrpReport(this);
    rpReport1->SetName("rpReport1");
    rpReport1->Title = "Carteiras Estudantis";
    rpReport1->Dataset = rpDBDataSet1;
    rpReport1->PreviewButtons = {TrpPreviewButton::pbZoom, TrpPreviewButton::pbPrint, TrpPreviewButton::pbExit};
    rpBarCodeObject1 = new TrpBarCodeObject(this);
    rpBarCodeObject1->SetName("rpBarCodeObject1");
    rpRichObject1 = new TrpRichObject(this);
    rpRichObject1->SetName("rpRichObject1");
    rpDesigner1 = new TrpDesigner(this);
    rpDesigner1->SetName("rpDesigner1");
    rpDesigner1->TemplateDir = PastaDeModelos;
    // The designer is built in code and not read from a form file, so the Loaded call that such
    // reading would make is made here, after its properties are set.
    rpDesigner1->Loaded();

    OnShow = [this](TObject* s) { FormShow(s); };
}

void TfrmImprimeCarteraEstudantil::HabilitaSelecao(bool Habilita) {
    for (TControl* controle : std::initializer_list<TControl*>{Label2, Edit1, AdMatricula, AlunosSelecionados})
        controle->SetEnabled(Habilita);
}

// Each showing starts with no choice made and an empty list. The control-list button is disabled
// too, because the shared query may by now hold rows that did not come from this window.
void TfrmImprimeCarteraEstudantil::FormShow(TObject* Sender) {
    ImprimeControle->SetEnabled(false);
    HabilitaSelecao(false);
    ImprimeTodos->SetChecked(false);
    ImprimeSelecionados->SetChecked(false);
    AlunosSelecionados->GetItems()->Clear();
    frmConfigura->AbreIni();
    NomeCarteira->SetText(Ini->ReadString(SecaoServidor, "ArquivoCarteira", ""));
    Ini.reset();
}

// Runs after the file dialog only, so a path typed into the field is used but not remembered. A
// cancelled or empty choice changes nothing. The layout is loaded before the setting is written:
// if loading throws, the earlier path stays stored.
void TfrmImprimeCarteraEstudantil::NomeCarteiraAfterDialog(TObject* Sender, std::string& Name, bool& Action) {
    if (Name.empty()) return;
    rpReport1->LoadFromFile(Name);
    frmConfigura->AbreIni();
    Ini->WriteString(SecaoServidor, "ArquivoCarteira", rpReport1->FileName);
    Ini.reset();
}

void TfrmImprimeCarteraEstudantil::BitBtn1Click(TObject* Sender) {
    rpReport1->LoadFromFile(NomeCarteira->GetText());
    // The editor is reached through a hook that may be null. Testing it here stops the command
    // before the query is opened.
    if (!rpDesignReportProc) throw Exception("O editor de relatórios não está disponível nesta versão.");
    // The designer's preview runs the layout on the cards' query: the cards
    // printing would make now.
    AbreSQL(Bases->DsMySqlQuery1, SQLDaSelecao());
    // The query's result is not looked at, so the editor opens even when no student matches.
    rpReport1->DesignReport();
}

std::string TfrmImprimeCarteraEstudantil::SQLDaSelecao() {
    // The inner quotes keep "de" literal; without them its d would be read as the day. The 5th of
    // March 2024 becomes "05 de março de 2024" with Portuguese month names.
    const std::string validade = TextoSQL(FormatDateTime("dd \"de\" mmmm \"de\" yyyy", Validade->GetDate()));
    TListItems* linhas = AlunosSelecionados->GetItems();
    // An empty list falls back to all active students. Only the layout editor gets here that way,
    // as BitBtn2Click refuses to print an empty list.
    if (!ImprimeSelecionados->GetChecked() || linhas->GetCount() == 0) return SQLCarteiras(validade, {}, true);
    std::vector<std::string> numeros;
    for (int i = 0; i < linhas->GetCount(); ++i) numeros.push_back(TextoSQL(linhas->GetItem(i)->GetCaption()));
    return SQLCarteiras(validade, numeros, false);
}

// Only disables the controls: rows already listed stay and count again when the other option is
// chosen.
void TfrmImprimeCarteraEstudantil::ImprimeTodosClick(TObject* Sender) { HabilitaSelecao(false); }

void TfrmImprimeCarteraEstudantil::ImprimeSelecionadosClick(TObject* Sender) { HabilitaSelecao(true); }

// A number enters the list only when the database has it as an active student with a photo. The
// stored number and name are listed, not the typed text. A number added twice still prints one
// card, since IN matches a student's row once.
void TfrmImprimeCarteraEstudantil::AdMatriculaClick(TObject* Sender) {
    // Read apart from DsMySqlQuery1, which keeps the rows of the cards
    // printed last for the withdrawal-control list: a number added for the
    // next cards (or one not found) would take their place there.
    auto consulta = std::make_unique<TDsQuery>(nullptr);
    consulta->SetConnection(Bases->BD);
    TDsQuery* query = consulta.get();
    // Blanks typed or pasted around the number are no part of it.
    if (AbreSQL(query, Format("SELECT MATRICULA, NOME FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"%s\" AND STATUS = "
                              "\"A\" AND FOTO IS NOT NULL",
                              TextoSQL(Trim(Edit1->GetText())))))
        AdicionaLinha(AlunosSelecionados,
                      {query->FieldByName("MATRICULA")->GetAsString(), query->FieldByName("NOME")->GetAsString()});
    else
        MessageDlg("Número de matrícula não encontrado, inativo ou sem foto!", TMsgDlgType::mtError,
                   {TMsgDlgBtn::mbOK});
    Edit1->SetText("");
    // SetFocus raises an exception on a control that cannot take the focus, hence the test.
    if (Edit1->CanFocus()) Edit1->SetFocus();
}

void TfrmImprimeCarteraEstudantil::BitBtn2Click(TObject* Sender) {
    // Without a choice (or with an empty list) there is nothing to ask the
    // server for: the user is told what to choose.
    if (!ImprimeTodos->GetChecked() && !ImprimeSelecionados->GetChecked()) {
        MessageDlg("Escolha quais carteiras imprimir: \"De todos alunos matriculados.\" ou \"Dos alunos abaixo "
                   "selecionados:\".",
                   TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
        return;
    }
    if (ImprimeSelecionados->GetChecked() && AlunosSelecionados->GetItems()->GetCount() == 0) {
        MessageDlg("Adicione à lista os números de matrícula dos alunos cujas carteiras serão impressas.",
                   TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
        return;
    }
    // Without rows no preview opens, and the control-list button keeps the state it had.
    if (!AbreSQL(Bases->DsMySqlQuery1, SQLDaSelecao())) return;
    MostraRelatorio(NomeCarteira->GetText());
    // Reached only when the preview raised no exception; from here on the query holds rows for the
    // control list.
    ImprimeControle->SetEnabled(true);
}

// With the card layout at D:/Cartoes/Padrao.rlf, the name Lista.rlf gives D:/Cartoes/Lista.rlf.
std::string TfrmImprimeCarteraEstudantil::ArquivoNaPastaDaCarteira(const std::string& Nome) {
    return ExtractFileDir(NomeCarteira->GetText()) + "/" + Nome;
}

// Lists the rows of the last query opened on DsMySqlQuery1. That may be the one of Button1Click or
// of the layout editor, not only that of the printed cards.
void TfrmImprimeCarteraEstudantil::ImprimeControleClick(TObject* Sender) {
    MostraRelatorio(ArquivoNaPastaDaCarteira(ArquivoControleDeRetirada));
}

// Sorting by CONTROLE first keeps the names of one letter together, "Álvaro" among the A names,
// then by course and name within the letter. Cards are sorted by name alone.
void TfrmImprimeCarteraEstudantil::Button1Click(TObject* Sender) {
    if (!AbreSQL(Bases->DsMySqlQuery1,
                 std::string(ControleSQL) +
                     "A.MATRICULA, A.NOME, B.NOM_CURSO FROM CAD_ALUNOS A, CAD_CURSO B WHERE A.CURSO = B.COD_CURSO AND "
                     "A.STATUS = \"A\" AND A.FOTO IS  NULL order by CONTROLE, NOM_CURSO, NOME")) {
        MessageDlg("Não existem no sistema alunos com matrícula ATIVA, sem fotografia.", TMsgDlgType::mtInformation,
                   {TMsgDlgBtn::mbOK});
        return;
    }
    MostraRelatorio(ArquivoNaPastaDaCarteira(ArquivoAlunosSemFoto));
    ImprimeControle->SetEnabled(true);
}

// The caller opens the rows first. The same report object serves each layout, so the file is
// loaded anew every time. A missing preview hook raises an exception, which also keeps the callers
// from enabling the control list.
void TfrmImprimeCarteraEstudantil::MostraRelatorio(const std::string& Arquivo) {
    rpReport1->LoadFromFile(Arquivo);
    if (!rpShowPreviewProc) throw Exception("A visualização de relatórios não está disponível nesta versão.");
    rpReport1->ShowReport();
}
