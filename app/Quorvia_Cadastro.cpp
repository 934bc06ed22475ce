/*
 * Builds the student registration window in code and runs its editing over three datasets of
 * Bases: the student record, the course status and the entrance-exam rows. The tab methods use
 * shared helpers that place a control on FPai, bind it to a data source and note its column and
 * caption, so FPai and FFonte must be right before each call. Saving, by navigator or on closing,
 * restores a lost connection, posts through GravaEdicao, and then updates the transcript or the
 * exam grid. While the window is open it also changes the main menu, which FormClose puts back.
 */
#include "Quorvia_Cadastro.h"

#include <array>

#include "DB_uteis.h"
#include "Funcoes_Uteis.h"
#include "Quorvia_Bases.h"
#include "Quorvia_Controles.h"
#include "Quorvia_Historico.h"
#include "Quorvia_MenuPrinc.h"
#include "gui/Dialogs.h"
#include "rtl/SysUtils.h"

TfrmCadastro* frmCadastro = nullptr;

namespace {

// The lists and details the window shows beside the record.
std::array<TDataSet*, 10> Listas() {
    // INF_VEST and Inf_Status are here and in Editaveis too, so FormClose closes them with the
    // lists. Aluno is only in Editaveis: closing the window leaves it open.
    return {Bases->Tab_Municipio, Bases->Nacionalidade, Bases->Tab_UF,          Bases->Cad_Curso,
            Bases->INF_VEST,      Bases->Inf_Estagio,   Bases->NotaFinal,       Bases->Inf_Trancamento,
            Bases->Inf_Status,    Bases->Tab_STATUS};
}

// The datasets the window edits: the record, its course status and its
// entrance-exam rows.
std::array<TDsQuery*, 3> Editaveis() { return {Bases->Aluno, Bases->Inf_Status, Bases->INF_VEST}; }

// A closed dataset counts as not being edited, so callers can test the datasets without checking
// first that they are open.
bool EmEdicao(TDataSet* Dados) {
    return Dados->GetActive() && (Dados->GetState() == dsEdit || Dados->GetState() == dsInsert);
}

// The window owns the sheet, and the page control shows the sheets in the order in which they are
// attached.
TTabSheet* NovaAba(TfrmCadastro* Janela, TPageControl* Paginas, const char* Nome, const char* Titulo) {
    auto* aba = new TTabSheet(Janela);
    aba->SetName(Nome);
    aba->SetPageControl(Paginas);
    aba->SetCaption(Titulo);
    return aba;
}

}  // namespace

TLabel* TfrmCadastro::Rotulo(int X, int Y, const std::string& Texto) {
    auto* rotulo = CriaControle<TLabel>(this, FPai, "", X, Y, 200, 13);
    rotulo->SetAutoSize(true);
    rotulo->SetCaption(Texto);
    return rotulo;
}

// Collects the captions by dataset while the tabs are built; the constructor hands them to
// RotulaCampos at the end. Captions are trimmed ("Sexo " becomes "Sexo"), and a blank one is
// skipped, so a second control without a label does not displace the caption noted by the first.
void TfrmCadastro::Rotula(TDataSource* Fonte, const std::string& Coluna, const std::string& Texto) {
    if (!Trim(Texto).empty()) FRotulos[Fonte->GetDataSet()].emplace_back(Coluna, Trim(Texto));
}

// Puts the label at Y and the edit 15 pixels lower. The offset stays the same without a label, so
// an edit such as the one for INSTITUICAO lines up with the labelled control beside it.
TDBEdit* TfrmCadastro::Campo(const char* Coluna, const std::string& Texto, int X, int Y, int W, bool Maiusculas,
                             bool SoLeitura) {
    if (!Texto.empty()) Rotulo(X, Y, Texto);
    auto* edit = CriaControle<TDBEdit>(this, FPai, "", X, Y + 15, W, 21);
    edit->SetDataSource(FFonte);
    edit->SetDataField(Coluna);
    if (Maiusculas) edit->SetCharCase(TEditCharCase::ecUpperCase);
    if (SoLeitura) edit->SetReadOnly(true);
    Registra(Coluna, edit);
    Rotula(FFonte, Coluna, Texto);
    return edit;
}

// Two sources are involved: FFonte and Coluna say where the chosen key is written, while Lista,
// Chave and Mostra say where the choices come from. For END_UF the record receives SIGLA while the
// user sees UF_EXT.
TXcDBLookupCombo* TfrmCadastro::Lista(const char* Coluna, const std::string& Texto, TDataSource* Lista,
                                      const char* Chave, const char* Mostra, int X, int Y, int W) {
    Rotulo(X, Y, Texto);
    auto* lista = CriaControle<TXcDBLookupCombo>(this, FPai, "", X, Y + 15, W, 21);
    lista->SetDataSource(FFonte);
    lista->SetDataField(Coluna);
    lista->SetLookupSource(Lista);
    lista->SetLookupField(Chave);
    lista->SetLookupDisplay(Mostra);
    Registra(Coluna, lista);
    Rotula(FFonte, Coluna, Texto);
    return lista;
}

// Itens and Valores are matched by position, so both need the same length and order: choosing the
// third income band, "de 11 à 15", stores "3". The frame carries its own caption, so the group
// sits at Y itself, without the 15 pixels Campo adds.
TDBRadioGroup* TfrmCadastro::Opcoes(const char* Coluna, const std::string& Texto,
                                    std::initializer_list<const char*> Itens,
                                    std::initializer_list<const char*> Valores, int Colunas, int X, int Y, int W,
                                    int H) {
    auto* grupo = CriaControle<TDBRadioGroup>(this, FPai, "", X, Y, W, H);
    grupo->SetCaption(Texto);
    grupo->SetDataSource(FFonte);
    grupo->SetDataField(Coluna);
    grupo->SetColumns(Colunas);
    for (const char* item : Itens) grupo->GetItems()->Add(item);
    for (const char* valor : Valores) grupo->GetValues()->Add(valor);
    Registra(Coluna, grupo);
    Rotula(FFonte, Coluna, Texto);
    return grupo;
}

// Binds to the Fonte it is given and not to FFonte, which may point to another dataset at that
// moment, as it does when the lock grid is built. The column titles are noted as captions, so
// messages about exam rows use them.
TGdXcDBGrid* TfrmCadastro::Grade(const char* Nome, TDataSource* Fonte,
                                 std::initializer_list<TColunaGrade> Colunas, int X, int Y,
                                 int W, int H, const std::string& Dica) {
    auto* grade = CriaControle<TGdXcDBGrid>(this, FPai, Nome, X, Y, W, H);
    grade->SetDataSource(Fonte);
    grade->SetShowTitlesWhenInactive(true);
    AparenciaDaGrade(grade, static_cast<TColor>(0xBAFF6F), clWindow);
    // Widths chosen so that every column shows without scrolling sideways.
    for (const TColunaGrade& c : Colunas) {
        // The widths should add up to less than W: the internship grid's five make 560 of 604
        // pixels, and the lock grid's make 332 of 390.
        TColumn* coluna = grade->GetColumns()->Add();
        coluna->SetFieldName(c.Campo);
        coluna->GetTitle()->SetCaption(c.Titulo);
        coluna->SetWidth(c.Largura);
        Rotula(Fonte, c.Campo, c.Titulo);
    }
    grade->SetHint(Dica);
    grade->SetShowHint(true);
    return grade;
}

// The handlers are set after the tabs are built because TipoEstagio and DBNavigator2 are created
// there, and the captions go to RotulaCampos last, once every tab has added its own.
TfrmCadastro::TfrmCadastro(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    SetName("frmCadastro");
    SetCaption("Cadastro do aluno");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientWidth(640);
    SetClientHeight(452);

    TDataSource* aluno = Bases->DSAluno;
    // Start values for the helpers. FFonte stays on the student record through the first three
    // tabs; the last two change it for some controls and set it back.
    FPai = this;
    FFonte = aluno;
    // Read-only because the detail datasets are tied to the record by this number.
    EdMatricula = Campo("MATRICULA", "Matrícula", 8, 4, 80, false, true);
    EdMatricula->SetColor(clSilver);
    EdNome = Campo("NOME", "Nome", 96, 4, 536, true);

    PageControl1 = CriaControle<TPageControl>(this, this, "PageControl1", 4, 44, 632, 372);
    TabSheet1 = NovaAba(this, PageControl1, "TabSheet1", "Endereço");
    TabSheet2 = NovaAba(this, PageControl1, "TabSheet2", "Dados Pessoais");
    TabSheet3 = NovaAba(this, PageControl1, "TabSheet3", "Nivel Médio/Vestivular");
    TabSheet4 = NovaAba(this, PageControl1, "TabSheet4", "Situação Acadêmica");
    TabSheet5 = NovaAba(this, PageControl1, "TabSheet5", "Estágio");

    CriaAbaEndereco();
    CriaAbaDadosPessoais();
    CriaAbaVestibular();
    CriaAbaSituacao();
    CriaAbaEstagio();

    DBNavigator1 = CriaControle<TDBNavigator>(this, this, "DBNavigator1", 8, 422, 160, 25);
    DBNavigator1->SetDataSource(aluno);
    // Without insert and delete buttons, this navigator can only change the record that is already
    // open.
    DBNavigator1->SetVisibleButtons({nbEdit, nbPost, nbCancel, nbRefresh});
    DBNavigator1->BeforeAction = [this](TObject* s, TNavigateBtn b) { DBNavigator1BeforeAction(s, b); };

    PageControl1->OnChange = [this](TObject* s) { PageControl1Change(s); };
    TipoEstagio->OnChange = [this](TObject* s) { TipoEstagioChange(s); };
    DBNavigator2->BeforeAction = [this](TObject* s, TNavigateBtn b) { DBNavigator2BeforeAction(s, b); };
    DBNavigator2->OnClick = [this](TObject* s, TNavigateBtn b) { DBNavigator2Click(s, b); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnHide = [this](TObject* s) { FormHide(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    // The datasets this window edits name their fields, in messages, as
    // the window shows them.
    for (TDataSet* editado : Editaveis()) RotulaCampos(editado, FRotulos[editado]);
    // A count of children, an entrance-exam score or a classification below
    // zero, which no student has, is refused before it reaches the server:
    // the record (or the test's row) stays in edit with what was typed.
    Bases->Aluno->BeforePost = [](TDataSet* Aluno) {
        // The check hangs on the dataset and not on a button, so it runs for a post from the
        // navigator as well as for one made on closing. It captures nothing from the window.
        ConfereFaixas(Aluno, {{"QTD_FILHOS", "Quantos", TFaixaDeValor::Contagem},
                              {"VEST_PONTOS", "Pontuação", TFaixaDeValor::Contagem},
                              {"VEST_CLASS", "Classificação", TFaixaDeValor::Contagem}});
    };
    Bases->INF_VEST->BeforePost = [](TDataSet* Provas) {
        ConfereFaixas(Provas, {{"PONTOS", "Pontuação", TFaixaDeValor::Contagem}});
    };
    EndLoading();
}

// The address tab, with the student-house address.
void TfrmCadastro::CriaAbaEndereco() {
    TDataSource* aluno = Bases->DSAluno;
    FPai = TabSheet1;
    Campo("ENDERECO", "Rua", 8, 6, 400, true);
    Campo("END_NUMERO", "Número", 416, 6, 70);
    Campo("END_COMPL", "Complemento (Apartamento, Bloco, etc. ...)", 8, 46, 300, true);
    Campo("END_CIDADE", "Cidade", 316, 46, 170, true);
    Campo("END_BAIRRO", "Bairro", 8, 86, 200, true);
    Lista("END_UF", "Estado", Bases->DSTab_UF, "SIGLA", "UF_EXT", 216, 86, 170);
    Campo("END_CEP", "CEP", 394, 86, 92);
    Campo("END_TEL", "Telefone", 8, 126, 150);
    Campo("END_EMAIL", "e-mail", 166, 126, 320);
    // The helpers do not create check boxes, so this one is bound, registered and captioned by
    // hand; without the last two calls its column would be missing from the lookup by column and
    // from the messages.
    auto* republica = CriaControle<TDBCheckBox>(this, TabSheet1, "", 8, 170, 300, 17);
    republica->SetCaption("Mora em República (Corvale)");
    republica->SetDataSource(aluno);
    republica->SetDataField("REPUBLICA");
    republica->SetValueChecked("S");
    republica->SetValueUnchecked("N");
    Registra("REPUBLICA", republica);
    Rotula(aluno, "REPUBLICA", republica->GetCaption());
    Campo("REP_END", "Rua", 8, 194, 400, true);
    Campo("REP_NUM", "Número", 416, 194, 70);
    Campo("REP_COMP", "Complemento", 8, 234, 240, true);
    Campo("REP_BAIRRO", "Bairro", 256, 234, 230, true);
    Campo("REP_CEP", "CEP", 8, 274, 100);
    Campo("REP_TEL", "Telefone", 116, 274, 150);
}

// The personal data tab, with the photo.
void TfrmCadastro::CriaAbaDadosPessoais() {
    TDataSource* aluno = Bases->DSAluno;
    FPai = TabSheet2;
    Campo("DATA_NASC", "Aniversário", 8, 6, 90);
    Campo("RG", "R.G.", 106, 6, 110);
    Campo("RG_UF", "Estado Emissor", 224, 6, 90);
    Campo("CPF", "C.P.F.", 322, 6, 120);
    Campo("NOME_MAE", "Nome da Mãe", 8, 46, 434, true);
    Campo("NOME_PAI", "Nome do Pai", 8, 86, 434, true);
    Opcoes("SEXO", "Sexo ", {"&Masculino", "&Feminino"}, {"M", "F"}, 1, 8, 128, 100, 60);
    Opcoes("EST_CIVIL", "Estado Civil", {"&Solteiro", "&Casado", "S&eparado", "&Divorciado", "&Outros"},
           {"S", "C", "E", "D", "O"}, 3, 116, 128, 326, 60);
    Opcoes("TRABALHA", "Trabalha", {"Sim", "Não"}, {"S", "N"}, 1, 8, 192, 100, 60);
    Opcoes("RENDA_FAM", "Renda Familiar (Salário Minimo)",
           {"de 0 à 5", "de 6 à 10", "de 11 à 15", "de 16 à 20", "de 21 à 25", "Maior que 26"},
           {"1", "2", "3", "4", "5", "6"}, 3, 116, 192, 326, 60);
    // Stores the whole words "Sim" and "Não", unlike TRABALHA above, which stores "S" and "N".
    // Code that reads the two columns must not mix them up.
    Opcoes("TEM_FILHOS", "Filhos", {"Sim", "Não"}, {"Sim", "Não"}, 1, 8, 256, 100, 60);
    Campo("QTD_FILHOS", "Quantos", 116, 256, 60);
    Lista("UF", "Estado", Bases->DSTab_UF, "SIGLA", "UF_EXT", 184, 256, 120);
    Lista("NATURALIDADE", "Naturalidade", Bases->DSTab_Municipio, "MUNICIPIO", "MUNICIPIO_UF", 312, 256, 130);
    Lista("NACIONALIDADE", "Nacionalidade", Bases->DSNacionalidade, "NACIONALIDADE", "NACIONALIDADE", 116, 296,
          200);
    Rotulo(452, 6, "Foto");
    // Bound by hand like the check box. FotoGrandeDemais later reads the picture through the FOTO
    // field, so control and check must name the same column.
    Foto = CriaControle<TDsDbImage>(this, TabSheet2, "Foto", 452, 22, 160, 200);
    Foto->SetDataSource(aluno);
    Foto->SetDataField("FOTO");
    Foto->SetStretch(true);
    Registra("FOTO", Foto);
    Rotula(aluno, "FOTO", "Foto");
}

// The secondary school and entrance examination tab.
void TfrmCadastro::CriaAbaVestibular() {
    FPai = TabSheet3;
    auto* medio = CriaControle<TGroupBox>(this, TabSheet3, "GroupBox1", 8, 4, 612, 66);
    medio->SetCaption("Dados do Nível Médio");
    // From here the coordinates count from the group box and not from the sheet.
    FPai = medio;
    Campo("COL_NOME", "Colégio", 8, 16, 230, true);
    Campo("COL_CIDADE", "Cidade", 246, 16, 140, true);
    Lista("COL_UF", "Estado", Bases->DSTab_UF, "SIGLA", "UF_EXT", 394, 16, 100);
    Campo("COL_CONCL", "Ano de  Conclusão", 502, 16, 100);
    auto* vestibular = CriaControle<TGroupBox>(this, TabSheet3, "GroupBox2", 8, 76, 612, 262);
    vestibular->SetCaption("Dados do Vestibular");
    FPai = vestibular;
    Campo("VEST_NINS", "Nº de Inscrição", 8, 16, 100);
    Campo("VEST_PONTOS", "Pontuação", 116, 16, 80);
    Campo("VEST_DATA", "Data", 204, 16, 90);
    Campo("VEST_CLASS", "Classificação", 302, 16, 80);
    Campo("VEST_LOCAL", "Local", 390, 16, 210, true);
    Rotulo(8, 58, "Provas");
    InfVest = Grade("InfVest", Bases->DSInf_Vest, {{"PROVA", "Prova", 260}, {"PONTOS", "Pontuação", 90}}, 8, 74, 400, 150,
                    "Dê um \"click\" duplo para \r\neditar as informações de \r\nvestibular.");
    // Starts without dgEditing and with whole-row selection, so the grid only selects.
    // DBNavigator2Click swaps the two options when a row is inserted or edited.
    InfVest->SetOptions({dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgRowSelect,
                         dgAlwaysShowSelection, dgCancelOnExit});
    // Moving past the last row does not start a new one; rows are added with the navigator's
    // insert button.
    InfVest->SetAllowAutoAppend(false);
    DBNavigator2 = CriaControle<TDBNavigator>(this, vestibular, "DBNavigator2", 8, 228, 240, 25);
    DBNavigator2->SetDataSource(Bases->DSInf_Vest);
    // A score is removed only as it was read: not one another user changed
    // meanwhile, nor told removed when he removed it.
    ConfereRemocoes(Bases->INF_VEST);
}

// The academic situation tab.
void TfrmCadastro::CriaAbaSituacao() {
    TDataSource* aluno = Bases->DSAluno;
    FPai = TabSheet4;
    // Kept in a member because AtualizaMenuPrincipal reads the text it displays to decide on the
    // lock menu item.
    SituacaoMatr = Lista("STATUS", "Situação da matrícula", Bases->DSTab_STATUS, "CODIGO", "SIGNIFICADO", 8, 4, 200);
    SituacaoMatr->SetDisplayEmpty("---Selecione um Status");
    SituacaoMatr->SetName("SituacaoMatr");
    // This list and the next read the same Cad_Curso rows, one for each pair of course and
    // curriculum: here COD_CURSO is stored, there COD_GRADE.
    Lista("CURSO", "Curso", Bases->DSCad_Curso, "COD_CURSO", "NOM_CURSO", 216, 4, 240)
        ->SetDisplayEmpty("--Selecione um Curso");
    Lista("GRADE", "Matrículado na Grade", Bases->DSCad_Curso, "COD_GRADE", "COD_GRADE", 464, 4, 150)
        ->SetDisplayEmpty("--Selecione uma Grade");
    Lista("INSTITUICAO", "Da Instituição", Bases->DSInst_Origem, "SIGLA", "NOME", 8, 44, 300)
        ->SetDisplayEmpty("--Selecione a Instituição");
    // A second control on the column of the list beside it: the list shows the institution's name,
    // this edit the stored code.
    Campo("INSTITUICAO", "", 316, 44, 80, true);
    auto* curso = CriaControle<TGroupBox>(this, TabSheet4, "GroupBox3", 404, 42, 216, 82);
    curso->SetCaption("Do Curso");
    FPai = curso;
    // Switched to the course status for the semester and the year, and set back below; otherwise
    // the date fields further down would be bound to the wrong dataset.
    FFonte = Bases->DSInf_Status;
    SemestreCurso = CriaControle<TDBRadioButtons>(this, curso, "SemestreCurso", 6, 14, 142, 62);
    SemestreCurso->SetDataSource(FFonte);
    SemestreCurso->SetDataField("SEMESTRE");
    for (const char* item : {"&Primeiro Semestre", "&Segundo Semestre"}) SemestreCurso->GetItems()->Add(item);
    for (const char* valor : {"1", "2"}) SemestreCurso->GetValues()->Add(valor);
    Registra("SEMESTRE", SemestreCurso);
    // The buttons have no caption of their own: the group's names them.
    Rotula(FFonte, "SEMESTRE", curso->GetCaption());
    Campo("ANO", "Ano", 154, 20, 54);
    FFonte = aluno;
    FPai = TabSheet4;
    Rotulo(8, 86, "Trancamentos");
    TblTranc = Grade("TblTranc", Bases->DSInf_Trancamento,
                     {{"ANO", "Trancou", 60}, {"SEMESTRE", "No Sem.", 56}, {"PERIODOS", "Por Períodos", 84},
                      {"ANO_ABER", "Reabriu em", 76}, {"SEM_ABER", "No Sem.", 56}},
                     8, 102, 390, 110, "Dê um \"click\" duplo para editar \r\nas informações de trancamento");
    TblTranc->SetReadOnly(true);
    TblTranc->SetRowColor1(cl3DLight);
    TblTranc->SetRowColor2(clTeal);
    Rotulo(8, 218, "Observações");
    auto* obs = CriaControle<TDBMemo>(this, TabSheet4, "", 8, 234, 390, 100);
    obs->SetDataSource(aluno);
    obs->SetDataField("OBS");
    Registra("OBS", obs);
    Rotula(aluno, "OBS", "Observações");
    auto* datas = CriaControle<TGroupBox>(this, TabSheet4, "GroupBox4", 404, 130, 216, 204);
    datas->SetCaption("Datas");
    FPai = datas;
    Campo("ANO_MATRICULA", "Matrícula", 8, 16, 120);
    Campo("DT_CONCLU", "Conclusão do curso", 8, 62, 120);
    Campo("DT_COLACAO", "Colação de grau", 8, 108, 120);
    Campo("DT_EMISSDIP", "Emissão do diploma", 8, 154, 120);
}

// The internships tab: read-only.
void TfrmCadastro::CriaAbaEstagio() {
    TDataSource* aluno = Bases->DSAluno;
    FPai = TabSheet5;
    // The option groups and the supervisor edit share this dataset with the grid, so they follow
    // the row selected in it. STATUS on this tab is the internship's column, not the student
    // record's.
    FFonte = Bases->DSInf_Estagio;
    Rotulo(8, 4, "Estágios Realizados");
    TabEstagio = Grade("TabEstagio", Bases->DSInf_Estagio,
                       {{"INICIO", "Início", 80},
                        {"FIM", "Fim", 80},
                        {"EMPRESA", "Empresa", 300},
                        {"CH", "C.H.", 50},
                        {"NOTA", "Nota", 50}},
                       8, 20, 604, 120, "Dê um \"click\" duplo para \r\neditar as informações de \r\nestágio.");
    TabEstagio->SetReadOnly(true);
    TabEstagio->SetShowTextEllipsis(true);
    Opcoes("STATUS", "Status do Estágio", {"&Matriculado", "&Sem matricula", "&Dispensado", "&Encerrado"},
           {"M", "S", "D", "E"}, 1, 8, 146, 150, 96)
        ->SetReadOnly(true);
    TipoEstagio = Opcoes("TIPO", "Tipo", {"&Curricular", "&Iniciação Científica", "&Equiv. Profissional"},
                         {"C", "I", "E"}, 1, 166, 146, 170, 96);
    TipoEstagio->SetName("TipoEstagio");
    TipoEstagio->SetReadOnly(true);
    // Made apart from its edit, which gets no caption, because TipoEstagioChange needs the label
    // to rename it.
    Label60 = Rotulo(344, 146, "Supervisor");
    Label60->SetName("Label60");
    Campo("ORIENTADOR", "", 344, 146, 276, false, true);
    Rotulo(344, 186, "Observação");
    auto* observacao = CriaControle<TDBMemo>(this, TabSheet5, "", 344, 202, 276, 60);
    observacao->SetDataSource(Bases->DSInf_Estagio);
    observacao->SetDataField("OBSERVACAO");
    observacao->SetReadOnly(true);
    // The final grade comes from a computed query and not from the record, hence its own source
    // for this one edit.
    FFonte = Bases->DSNotaFinal;
    Campo("NOTA_FINAL", "Nota Final", 8, 250, 80, false, true);
    FFonte = aluno;
    auto* estagiou = CriaControle<TDBCheckBox>(this, TabSheet5, "", 8, 300, 240, 17);
    estagiou->SetCaption("Estágio Curricular Concluido");
    estagiou->SetDataSource(aluno);
    estagiou->SetDataField("ESTAGIOU");
    estagiou->SetValueChecked("S");
    estagiou->SetValueUnchecked("N");
    estagiou->SetReadOnly(true);
    Registra("ESTAGIOU", estagiou);
    Rotula(aluno, "ESTAGIOU", estagiou->GetCaption());
}

// Returns null for a column without a registered control, so callers must test the result.
TControl* TfrmCadastro::ControleDoCampo(const std::string& Coluna) const {
    auto controle = FControles.find(Coluna);
    return controle == FControles.end() ? nullptr : controle->second;
}

// The record must be open before the window is shown, since the menu update at the end reads its
// registration number. The main window is made as wide as this one; FormClose gives it back the
// width of the screen.
void TfrmCadastro::FormShow(TObject* Sender) {
    SetLeft(Jan_Inicial->GetLeft());
    SetTop(TopoSobAFaixa());
    Jan_Inicial->SetWidth(GetWidth());
    PageControl1->SetActivePage(TabSheet2);
    // Called by hand because setting the page in code does not raise OnChange, and the navigator's
    // visibility depends on the page.
    PageControl1Change(PageControl1);
    for (TDBGrid* grade : std::initializer_list<TDBGrid*>{InfVest, TblTranc, TabEstagio})
        grade->SetBorderStyle(TBorderStyle::bsSingle);
    EdNome->SetFocus();
    AtualizaMenuPrincipal();
}

void TfrmCadastro::AtualizaMenuPrincipal() {
    const std::string numero = Bases->Aluno->FieldByName("MATRICULA")->GetAsString();
    Jan_Inicial->VerHistorico->SetCaption(Format("Ver Histórico (%s)", numero));
    Jan_Inicial->VerHistorico->SetEnabled(true);
    Jan_Inicial->MatriculaExOficio->SetEnabled(false);
    Jan_Inicial->CalculoDoCRA->SetEnabled(false);
    // The status shown is searched for inside the constant, not the other way round: "Cursando"
    // and "Trancou Matrícula" both occur in it, so either enables the item. An empty text does
    // not, because Contem refuses it.
    Jan_Inicial->mpTrancamentoMatricula->SetEnabled(
        Contem(SituacaoMatr->GetDisplayText(), "Cursando Trancou Matrícula"));
}

void TfrmCadastro::FormCloseQuery(TObject* Sender, bool& CanClose) { CanClose = ConfirmaAlteracoes(); }

// Returns true when the caller may go on: nothing was changed, the user gave the changes up, or
// they were all saved. False keeps the window as it is, after a cancel, an invalid value or a
// failed save. Closing the window and rereading the record both ask here, with different wording
// in Pergunta.
bool TfrmCadastro::ConfirmaAlteracoes(const char* Pergunta) {
    bool alterado = false;
    try {
        for (TDsQuery* dados : Editaveis()) {
            if (!EmEdicao(dados)) continue;
            // What the edits hold counts as a change too.
            dados->UpdateRecord();
            alterado = alterado || dados->GetModified();
        }
    } catch (const Exception& e) {
        // A value the field does not take: the user corrects it first.
        Application->ShowException(e);
        return false;
    }
    // Starting from "no" means that a dataset put in edit but not changed leaves it without a
    // question.
    TModalResult resposta = mrNo;
    if (alterado)
        resposta =
            MessageDlg(std::string("As alterações do cadastro do aluno ainda não foram gravadas.\r\n") + Pergunta,
                       TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel});
    if (resposta == mrNo) {
        // The details first: a record that leaves its edit moves them on,
        // which would post what was typed in them.
        const auto editaveis = Editaveis();
        for (auto dados = editaveis.rbegin(); dados != editaveis.rend(); ++dados)
            if (EmEdicao(*dados)) DesisteDaEdicao(*dados);
        return true;
    }
    if (resposta != mrYes) return false;
    try {
        GaranteConexaoDoCadastro(true);
        // The photo is checked before anything is posted, so one that is too large stops the whole
        // save and not only part of it.
        return !FotoGrandeDemais() && GravaAlteracoes();
    } catch (const Exception& e) {
        // Refused by the server: the window stays on what was typed.
        Application->ShowException(e);
        return false;
    }
}

// Posts the datasets in the order of Editaveis, the record before its details, and stops at the
// first that fails: those after it are not tried and stay in edit. Other errors are passed on to
// ConfirmaAlteracoes, which shows them.
bool TfrmCadastro::GravaAlteracoes() {
    for (TDsQuery* dados : Editaveis()) {
        if (!EmEdicao(dados)) continue;
        if (dados == Bases->Aluno) RegistroAGravar();
        bool gravado = false;
        try {
            gravado = GravaEdicao(dados);
        } catch (const std::exception& e) {
            // The course status is one row per student: a new one refused
            // for its key was stored by another user since the window read
            // none.
            if (dados != Bases->Inf_Status || dados->GetState() != dsInsert || !ChaveDuplicada(e)) throw;
            SituacaoGravadaPorOutro();
            return false;
        }
        if (!gravado) return false;
        if (dados == Bases->Aluno) RegistroGravado();
        if (dados == Bases->INF_VEST) DBNavigator2Click(DBNavigator2, nbPost);
    }
    return true;
}

// Turns a refused insert into an edit of the row the other user stored. The typed values are
// copied first, because Cancel discards them; then the stored row is read and the values are put
// back over it. Nothing is posted here: GravaAlteracoes returns false, so the user sees the notice
// and decides whether to save again.
void TfrmCadastro::SituacaoGravadaPorOutro() {
    TDsQuery* situacao = Bases->Inf_Status;
    situacao->UpdateRecord();
    std::vector<std::pair<std::string, Variant>> digitados;
    // A column left empty is not copied, so the other user's value in it stands.
    for (const char* coluna : {"SEMESTRE", "ANO"})
        if (TField* campo = situacao->FieldByName(coluna); !campo->IsNull())
            digitados.emplace_back(coluna, campo->GetValue());
    situacao->Cancel();
    situacao->Refresh();
    std::vector<std::string> alterados;
    for (const auto& [coluna, valor] : digitados)
        alterados.push_back(ValorDeOutro(situacao->FieldByName(coluna), situacao->FieldByName(coluna)));
    // The other user's row may be gone again by the time it is read; then the typed values go into
    // a new row.
    if (situacao->IsEmpty())
        situacao->Insert();
    else
        situacao->Edit();
    for (const auto& [coluna, valor] : digitados) situacao->FieldByName(coluna)->SetValue(valor);
    AvisaAlteradosPorOutro(alterados);
}

// Called once GravaEdicao has returned true. A failed read is swallowed on purpose, so that a save
// that succeeded is not reported as an error.
void TfrmCadastro::MostraComoGravado(TDataSet* Dados) {
    // The server may store a value otherwise than typed (a score rounded to
    // its column's two decimals): the window reads what it stored. Not while
    // another of the window's datasets is being edited, which reading them
    // again would post.
    for (TDsQuery* dados : Editaveis())
        if (EmEdicao(dados)) return;
    try {
        Dados->Refresh();
    } catch (const std::exception&) {
        // What was saved is saved; the window shows it as typed until the
        // next command reads it again.
    }
}

// Goes before the post and RegistroGravado after it. If the post fails in between, the second is
// not reached, and the figures stay marked as owed.
void TfrmCadastro::RegistroAGravar() {
    // Owed from before the record is stored until RegistroGravado computes them.
    FigurasDevidas(Bases->Aluno->FieldByName("MATRICULA")->GetAsString());
}

void TfrmCadastro::RegistroGravado() {
    // The curriculum, the name, the status of the record count in the
    // figures and in the transcript of the student.
    frmHistorico->AcompanhaAluno(Bases->Aluno->FieldByName("MATRICULA")->GetAsString());
}

// Undoes what AtualizaMenuPrincipal and FormShow did to the main window. FormShow does not open
// the lists closed here, so they have to be opened again before the window is next used.
void TfrmCadastro::FormClose(TObject* Sender, TCloseAction& Action) {
    for (TDataSet* lista : Listas()) lista->Close();
    Jan_Inicial->VerHistorico->SetCaption("Ver Histórico");
    Jan_Inicial->VerHistorico->SetEnabled(false);
    Jan_Inicial->TrancarDisc->SetEnabled(false);
    Jan_Inicial->mpTrancamentoMatricula->SetEnabled(false);
    Jan_Inicial->MatriculaExOficio->SetEnabled(true);
    Jan_Inicial->CalculoDoCRA->SetEnabled(true);
    Jan_Inicial->SetWidth(Screen->GetWidth());
}

void TfrmCadastro::PageControl1Change(TObject* Sender) {
    // The internship tab is read-only, so the record's edit buttons are hidden on it.
    DBNavigator1->SetVisible(PageControl1->GetActivePage() != TabSheet5);
}

void TfrmCadastro::TipoEstagioChange(TObject* Sender) {
    // Index 1 is "Iniciação Científica"; the other types, and no selection (-1), show
    // "Supervisor".
    Label60->SetCaption(TipoEstagio->GetItemIndex() == 1 ? "Orientador" : "Supervisor");
}

// Returns true when a new connection was made, which tells the caller that rows were read again.
// Gravando decides what a dead server does: when saving, the error is left for the post to report;
// otherwise it is raised here.
bool TfrmCadastro::GaranteConexaoDoCadastro(bool Gravando) {
    // A connection the server ended is made again first: the record and its
    // details come back (in edit with what was typed) and the lists are
    // read again.
    bool novaConexao = false;
    try {
        novaConexao = GaranteConexao(Bases->BD);
    } catch (const std::exception& e) {
        // The server does not answer: a post says so.
        if (!Gravando || !ConexaoPerdida(e)) throw;
    }
    if (novaConexao)
        for (TDataSet* lista : Listas())
            if (!lista->GetActive()) lista->Open();
    return novaConexao;
}

// Buttons other than post and refresh pass straight through. A refresh first settles pending
// edits, then returns and lets the navigator do the reading. A post is carried out here in full
// and ends in EAbort even when it succeeds, because that silent exception is what stops the
// navigator's own post.
void TfrmCadastro::DBNavigator1BeforeAction(TObject* Sender, TNavigateBtn Button) {
    if (Button != nbPost && Button != nbRefresh) return;
    // What is being edited in the details is saved or given up as the user
    // says, never posted unasked by reading the record again.
    if (Button == nbRefresh && !ConfirmaAlteracoes("Gravar antes de ler os dados de novo?"))
        throw EAbort("Alterações mantidas");
    GaranteConexaoDoCadastro(Button == nbPost);
    if (Button != nbPost) return;
    // A photo the server cannot take in one statement would make it drop
    // the connection: it is refused here, the record left in edit.
    if (FotoGrandeDemais()) throw EAbort("Foto grande demais");
    RegistroAGravar();
    // When the save fails the record is not read again, which would lose what was typed.
    if (GravaEdicao(Bases->Aluno)) {
        MostraComoGravado(Bases->Aluno);
        RegistroGravado();
    }
    // The post is done (or told about): the navigator does not post again.
    throw EAbort("Gravação feita pela janela");
}

// Returns true only after telling the user that the photo does not fit in one statement, so
// callers just stop. A record not in edit, an empty photo or an unchanged one returns false at
// once, without asking the server for its limit.
bool TfrmCadastro::FotoGrandeDemais() {
    TDsQuery* aluno = Bases->Aluno;
    if (aluno->GetState() != dsEdit && aluno->GetState() != dsInsert) return false;
    // The picture shown goes to its field first.
    aluno->UpdateRecord();
    TField* foto = aluno->FieldByName("FOTO");
    if (foto->IsNull() || !BinarioAlterado(foto)) return false;
    int64_t limite = 0;
    try {
        limite = LimiteDoComando(Bases->BD);
    } catch (const std::exception& e) {
        // Without the server the Post says so.
        if (ConexaoPerdida(e)) return false;
        throw;
    }
    if (CabeNumComando(foto->GetAsString(), limite)) return false;
    MessageDlg(Format("A foto não foi gravada: ela ocupa mais do que o servidor do banco de dados aceita (%d "
                      "bytes).\r\nUse uma foto menor.",
                      limite),
               TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    return true;
}

// Works like the record's navigator for a post, but leaves deletion and refresh to the navigator
// once the connection is known to be up. Insert, edit and cancel pass through untouched.
void TfrmCadastro::DBNavigator2BeforeAction(TObject* Sender, TNavigateBtn Button) {
    if (Button == nbDelete || Button == nbRefresh) {
        // The rows read again on a new connection may put another one under
        // the cursor: a deletion waits until the user selects the row again.
        if (GaranteConexaoDoCadastro(false) && Button == nbDelete) {
            AvisaDadosRelidos();
            throw EAbort("Linhas lidas de novo");
        }
        return;
    }
    if (Button != nbPost) return;
    GaranteConexaoDoCadastro(true);
    // A row the server cannot take now stays in the grid being edited.
    if (GravaEdicao(Bases->INF_VEST)) {
        MostraComoGravado(Bases->INF_VEST);
        // The EAbort below also keeps the navigator from raising OnClick, so the grid is returned
        // to row selection by hand.
        DBNavigator2Click(Sender, Button);
    }
    throw EAbort("Gravação feita pela janela");
}

// Switches the exam grid between typing and selecting. The two options are swapped together
// because a grid that selects whole rows does not open a cell for editing. Post, cancel, delete
// and refresh all lead back to row selection, and GravaAlteracoes calls this too after saving the
// rows.
void TfrmCadastro::DBNavigator2Click(TObject* Sender, TNavigateBtn Button) {
    TDBGridOptions opcoes = InfVest->GetOptions();
    if (Button == nbInsert || Button == nbEdit) {
        opcoes.Include(dgEditing);
        opcoes.Exclude(dgRowSelect);
    } else {
        opcoes.Exclude(dgEditing);
        opcoes.Include(dgRowSelect);
    }
    InfVest->SetOptions(opcoes);
}
