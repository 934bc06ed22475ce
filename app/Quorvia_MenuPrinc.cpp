/*
 * Builds the main window's menu strip and turns each menu choice into a call on another window or
 * on the shared data module Bases. The constructor wires the menus; FormShow then reads the
 * settings, logs in when they ask for it and starts the timer, and FormCloseQuery undoes this by
 * disconnecting. Registration and transcript requests go through AbreCadastro and AbreHistorico,
 * which fill datasets of Bases before their window is shown. Those datasets are shared, so the
 * order of checking, reading and showing matters in the handlers.
 */
#include "Quorvia_MenuPrinc.h"

#include "DB_uteis.h"
#include "Quorvia_Bases.h"
#include "Quorvia_CalcCRA.h"
#include "Quorvia_CalculaCRA.h"
#include "Quorvia_Cadastro.h"
#include "Quorvia_CadastroDisciplinas.h"
#include "Quorvia_CarregaFotos.h"
#include "Quorvia_EditaTrancamento.h"
#include "Quorvia_ImprimeCarteiraEstudantil.h"
#include "Quorvia_TrancaDisciplinas.h"
#include "Quorvia_Configura.h"
#include "Quorvia_Controles.h"
#include "Quorvia_Historico.h"
#include "Quorvia_LocalizaAluno.h"
#include "Quorvia_Login.h"
#include "Quorvia_MatriculaExOficio.h"
#include "Quorvia_SelecionaDisciplina.h"
#include "gui/Dialogs.h"
#include "rtl/SysUtils.h"
#include "win/Windows.h"

// CrMin, CrMax and Cod_Estagio start with the same values LeConfiguracao falls back on when the
// settings lack an entry.
int32_t CrMin = 0;
int32_t CrMax = 30;
std::string Cod_Estagio;
// The constructor does not set this pointer, so it stays null until the code that creates the form
// assigns it.
TJan_Inicial* Jan_Inicial = nullptr;

// The caption height plus an edge above and below: a caption of 23 pixels and edges of 2 give 23 +
// 2 * 2 = 27.
int AlturaDaBarraDeTitulo() { return GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYEDGE); }

// Jan_Inicial must already exist here, as it is read without a test. With a caption room of 27,
// FormShow puts the strip at Top 27 with height 65, so a window under it gets 27 + 65 + 27 = 119:
// the last 27 leave room for its own caption.
int TopoSobAFaixa() { return Jan_Inicial->GetTop() + Jan_Inicial->GetHeight() + AlturaDaBarraDeTitulo(); }

std::string TituloJanelaPrincipal(const std::string& Servidor) {
    // A host without a dot (such as "localhost") shows empty brackets.
    const size_t ponto = Servidor.find('.');
    // The search stops at the first dot, so "srv1.campus.lan" gives "[srv1]" and the domain is
    // dropped.
    return Format("[%s] Quorvia v3-r2008.09.01", ponto == std::string::npos ? "" : Servidor.substr(0, ponto));
}

TJan_Inicial::TJan_Inicial(TComponent* AOwner) : TForm(AOwner) {
    SetName("Jan_Inicial");
    SetCaption("Quorvia");
    SetBorderIcons({TBorderIcon::biSystemMenu, TBorderIcon::biMinimize});
    // The width of 800 is provisional: FormShow stretches the strip to the screen's width.
    SetBounds(0, 0, 800, AlturaJanelaPrincipal);

    MainMenu1 = new TMainMenu(this);
    MainMenu1->SetName("MainMenu1");
    TMenuItem* raiz = MainMenu1->GetItems();

    Consultas1 = CriaItem(this, raiz, "Consultas1", "Consultas");
    DadosPessoais1 = CriaItem(this, Consultas1, "DadosPessoais1", "Dados Pessoais...");
    DadosPessoais1->OnClick = [this](TObject* s) { DadosPessoais1Click(s); };
    HistricoEscolar1 = CriaItem(this, Consultas1, "HistricoEscolar1", "Histórico Escolar...");
    HistricoEscolar1->OnClick = [this](TObject* s) { HistricoEscolar1Click(s); };
    // A caption of a single hyphen makes the menu item a separator line, here and for N2 and N3.
    N1 = CriaItem(this, Consultas1, "N1", "-");
    CadastrodeCursos1 = CriaItem(this, Consultas1, "CadastrodeCursos1", "Cadastro de Cursos...", false);
    CadastrodeDisciplinas1 = CriaItem(this, Consultas1, "CadastrodeDisciplinas1", "Cadastro de Disciplinas...");
    CadastrodeDisciplinas1->OnClick = [this](TObject* s) { CadastrodeDisciplinas1Click(s); };
    GradeCurricular1 = CriaItem(this, Consultas1, "GradeCurricular1", "Grade Curricular...", false);
    GradeCurricular1->OnClick = [this](TObject* s) { GradeCurricular1Click(s); };
    N2 = CriaItem(this, Consultas1, "N2", "-");
    SairdoPrograma1 = CriaItem(this, Consultas1, "SairdoPrograma1", "Sair do Programa");
    SairdoPrograma1->OnClick = [this](TObject* s) { SairdoPrograma1Click(s); };

    Ferramentas1 = CriaItem(this, raiz, "Ferramentas1", "Ferramentas");
    MatriculaExOficio =
        CriaItem(this, Ferramentas1, "MatriculaExOficio", "Matrícula Ex-oficio (Transferência externa)...");
    MatriculaExOficio->OnClick = [this](TObject* s) { MatriculaExOficioClick(s); };
    mpTrancamentoMatricula =
        CriaItem(this, Ferramentas1, "mpTrancamentoMatricula", "Trancar/Reabrir matrícula...", false);
    mpTrancamentoMatricula->OnClick = [this](TObject* s) { mpTrancamentoMatriculaClick(s); };
    TrancarDisc = CriaItem(this, Ferramentas1, "TrancarDisc", "Trancar Disciplinas", false);
    TrancarDisc->OnClick = [this](TObject* s) { TrancarDiscClick(s); };
    VerHistorico = CriaItem(this, Ferramentas1, "VerHistorico", "Ver Histórico ()", false);
    VerHistorico->OnClick = [this](TObject* s) { VerHistoricoClick(s); };
    AdicionarDisciplina1 = CriaItem(this, Ferramentas1, "AdicionarDisciplina1", "Adicionar Disciplina", false);
    // The parent is AdicionarDisciplina1 and not Ferramentas1, which places this item and the next
    // in a submenu.
    Optativa1 = CriaItem(this, AdicionarDisciplina1, "Optativa1", "Optativa");
    Extracurricular1 = CriaItem(this, AdicionarDisciplina1, "Extracurricular1", "Extra-curricular");
    Optativa1->OnClick = [this](TObject* s) { Optativa1Click(s); };
    Extracurricular1->OnClick = [this](TObject* s) { Extracurricular1Click(s); };
    CalculoDoCRA = CriaItem(this, Ferramentas1, "CalculoDoCRA", "Calcular CRA...");
    CalculoDoCRA->OnClick = [this](TObject* s) { CalculoDoCRAClick(s); };
    CarregarFotos1 = CriaItem(this, Ferramentas1, "CarregarFotos1", "Carregar Fotos...");
    CarregarFotos1->OnClick = [this](TObject* s) { CarregarFotos1Click(s); };
    ImprCarteiraEstudante =
        CriaItem(this, Ferramentas1, "ImprCarteiraEstudante", "Imprime Carteira de Estudante...");
    ImprCarteiraEstudante->OnClick = [this](TObject* s) { ImprCarteiraEstudanteClick(s); };
    N3 = CriaItem(this, Ferramentas1, "N3", "-");
    ConfiguraodoSistema1 = CriaItem(this, Ferramentas1, "ConfiguraodoSistema1", "Configuração do Sistema...");
    ConfiguraodoSistema1->OnClick = [this](TObject* s) { ConfiguraodoSistema1Click(s); };
    SetMenu(MainMenu1);

    Status = CriaControle<TScStatusBar>(this, this, "Status", 0, 0, 800, 19);

    Timer = new TTimer(this);
    Timer->SetName("Timer");
    // Kept off until FormShow has finished with the login; a cancelled login never turns it on.
    Timer->SetEnabled(false);
    Timer->OnTimer = [this](TObject* s) { TimerTimer(s); };

    // The form's events are assigned last, so the SetBounds call above does not itself run
    // FormResize on a form still being built.
    OnShow = [this](TObject* s) { FormShow(s); };
    OnResize = [this](TObject* s) { FormResize(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

// The result is the LoginPrompt setting, not success or failure: true asks FormShow to run Login.
// Absent entries give localhost, a login prompt, the credit range 0 to 30 and an empty internship
// code.
bool TJan_Inicial::LeConfiguracao() {
    // Opens the shared Ini object that the reads below go through; they must stay between this
    // call and the reset.
    frmConfigura->AbreIni();
    Bases->BD->SetHostName(Ini->ReadString(SecaoServidor, "Nome", "localhost"));
    const bool loginPrompt = Ini->ReadBool(SecaoServidor, "LoginPrompt", true);
    CrMin = Ini->ReadInteger(SecaoServidor, "CrMin", 0);
    CrMax = Ini->ReadInteger(SecaoServidor, "CrMax", 30);
    Cod_Estagio = Ini->ReadString(SecaoServidor, "Cod_Estagio", "");
    // Releases the settings file. The prompt flag was copied to a local variable first because Ini
    // can no longer be read from here on.
    Ini.reset();
    return loginPrompt;
}

// Expects a closed connection, which FormShow ensures. The dialog comes back after a failed
// attempt, and the loop ends only with an open connection or a cancel.
bool TJan_Inicial::Login() {
    TDsConnection* bd = Bases->BD;
    TModalResult resposta;
    do {
        resposta = frmLogin->ShowModal();
        if (resposta == mrOk) {
            bd->SetUser(frmLogin->user->GetText());
            bd->SetPassword(frmLogin->password->GetText());
            try {
                bd->Connect();
            } catch (...) {
                // The error is told and not passed on: the connection is still closed and the
                // answer is still mrOk, so the loop asks again.
                MessageDlg("Não foi possível conectar com a base de dados! Verifique seu nome de usuário e senha.",
                           TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
            }
        }
    } while (!bd->GetConnected() && resposta != mrCancel);
    // Leaving the loop without a cancel means the connection opened, so true also means connected.
    return resposta != mrCancel;
}

void TJan_Inicial::FormShow(TObject* Sender) {
    SetBounds(0, AlturaDaBarraDeTitulo(), Screen->GetWidth(), AlturaJanelaPrincipal);
    // Disconnects before the settings are read, so that the host name read next serves the next
    // connection and Login does not find an old one open.
    if (Bases->BD->GetConnected()) Bases->BD->Disconnect();
    // LeConfiguracao must stay on the left: it runs on every show and stores the settings, while
    // Login is skipped when it returns false. In that case nothing in this method opens the
    // connection.
    if (LeConfiguracao() && !Login()) {
        // Close passes through FormCloseQuery, like any other way of closing the strip.
        Close();
        return;
    }
    SetCaption(TituloJanelaPrincipal(Bases->BD->GetHostName()));
    Timer->SetEnabled(true);
}

void TJan_Inicial::FormResize(TObject* Sender) {
    // The test ends the recursion: setting the height raises another resize, which then finds 65
    // and does nothing. The width is left as it is.
    if (GetHeight() != AlturaJanelaPrincipal) SetHeight(AlturaJanelaPrincipal);
}

void TJan_Inicial::FormCloseQuery(TObject* Sender, bool& CanClose) {
    // Refuses by default, so that the early return below keeps the program open when the user does
    // not settle the pending changes.
    CanClose = false;
    // A registration record with changes not saved is asked about first.
    if (frmCadastro->GetVisible() && !frmCadastro->ConfirmaAlteracoes()) return;
    Timer->SetEnabled(false);
    Bases->BD->Disconnect();
    // The window closes only if the connection really ended.
    CanClose = !Bases->BD->GetConnected();
}

void TJan_Inicial::FormClose(TObject* Sender, TCloseAction& Action) { Timer->SetEnabled(false); }

// Goes through FormCloseQuery, so the menu asks about unsaved changes just as the caption's close
// button does.
void TJan_Inicial::SairdoPrograma1Click(TObject* Sender) { Close(); }

void TJan_Inicial::ConfiguraodoSistema1Click(TObject* Sender) { frmConfigura->ShowModal(); }

void TJan_Inicial::DadosPessoais1Click(TObject* Sender) {
    if (frmLocalizaAluno->ShowModal() != mrOk) return;
    // The record on screen is left: changes not saved in it are asked about.
    if (frmCadastro->GetVisible() && !frmCadastro->ConfirmaAlteracoes()) return;
    // AbreCadastro runs a new query on Bases->Aluno, the dataset the open registration window
    // works on, so it must come after the question about unsaved changes.
    if (AbreCadastro(frmLocalizaAluno->matricula->GetText()))
        MostraCadastro();
    else
        MessageDlg("Registro de Cadastro não encontrado!", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

void TJan_Inicial::HistricoEscolar1Click(TObject* Sender) {
    if (frmLocalizaAluno->ShowModal() == mrOk) AbreHistorico(frmLocalizaAluno->matricula->GetText());
}

void TJan_Inicial::VerHistoricoClick(TObject* Sender) {
    // The activity test comes first because a closed dataset has no current row to read. Without a
    // student loaded, the command does nothing.
    if (Bases->Aluno->GetActive() && !Bases->Aluno->IsEmpty())
        AbreHistorico(Bases->Aluno->FieldByName("MATRICULA")->GetAsString());
}

void TJan_Inicial::CadastrodeDisciplinas1Click(TObject* Sender) { frmCadDisciplinas->ShowModal(); }

void TJan_Inicial::MatriculaExOficioClick(TObject* Sender) {
    // The new record opens when it exists; answering No leaves none.
    if (frmMatriculaExOficio->ShowModal() == mrOk && AbreCadastro(frmMatriculaExOficio->Edit2->GetText()))
        MostraCadastro();
}

void TJan_Inicial::CarregarFotos1Click(TObject* Sender) { frmCarregaFotos->ShowModal(); }

void TJan_Inicial::mpTrancamentoMatriculaClick(TObject* Sender) { frmTrancamento->ShowModal(); }

void TJan_Inicial::ImprCarteiraEstudanteClick(TObject* Sender) { frmImprimeCarteraEstudantil->ShowModal(); }

void TJan_Inicial::TrancarDiscClick(TObject* Sender) {
    // The subjects listed and the ones locked belong to one student: the
    // transcript's while it is shown, else the registration window's, else
    // the one last chosen in the search.
    std::string numero = frmLocalizaAluno->matricula->GetText();
    if (frmHistorico->GetVisible()) {
        // A lost connection takes the transcript's tables with it, so they are restored before the
        // student's number is asked for.
        frmHistorico->ReabreSePerdido();
        numero = frmHistorico->NumeroAluno();
    } else if (frmCadastro->GetVisible() && Bases->Aluno->GetActive() && !Bases->Aluno->IsEmpty()) {
        numero = Bases->Aluno->FieldByName("MATRICULA")->GetAsString();
    }
    // The list is loaded before ShowModal, which does not return until the window is closed.
    frmTrancaDisciplinas->CarregaDisciplinas(numero);
    frmTrancaDisciplinas->ShowModal();
}

void TJan_Inicial::Optativa1Click(TObject* Sender) { frmHistorico->Disciplinaoptativa1Click(Sender); }

void TJan_Inicial::Extracurricular1Click(TObject* Sender) { frmHistorico->Disciplinaextracurricular1Click(Sender); }

void TJan_Inicial::CalculoDoCRAClick(TObject* Sender) { frmCalculaCRA->ShowModal(); }

// There are three ways out: figures stored clear the debt, figures not stored or a lost connection
// record it, and any other error leaves the record of owed figures as it was. Both kinds of error
// reach the caller.
void TJan_Inicial::AtualizaCRA(const std::string& Matricula) {
    bool gravadas = false;
    try {
        gravadas = CalculaCRA(Bases->BD, Matricula);
    } catch (const std::exception& e) {
        // Figures the server may not have stored stay owed.
        if (ConexaoPerdida(e)) FigurasDevidas(Matricula);
        // Rethrows the same exception object, so that AbreHistorico can still tell a lost
        // connection from other errors and show its text.
        throw;
    }
    if (gravadas)
        FigurasAtualizadas(Matricula);
    else
        FigurasDevidas(Matricula);
}

void TJan_Inicial::AbreHistorico(const std::string& Matricula) {
    // The header and the list are one command: the connection is made sure
    // of once for both.
    const TConexaoGarantida garantida(Bases->BD);
    TfrmHistorico* historico = frmHistorico;
    // The figures of a first transcript are computed and stored. Figures the
    // server cannot compute or store (sums beyond their INT columns) are
    // stored not at all: the transcript opens without them, and the user
    // is told why.
    std::string semFiguras;
    // So are figures that missed a change stored since (the server gone
    // between the change and their computation).
    const bool comFiguras = historico->AbreCabecalho(Matricula);
    // Figures are computed for two reasons: the header has none, or a stored change is still owed
    // to them. The student lookup inside serves only the first case, and only when the header
    // query gave no row.
    if (!comFiguras || FigurasPendentes(Matricula)) {
        // A number no student has (one removed by another program while
        // its record was on screen) gets no figures: it is not found.
        if (!comFiguras && Bases->Query1->IsEmpty() &&
            !AbreSQL(Bases->Query, Format("SELECT MATRICULA FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"%s\"",
                                          TextoSQL(Matricula)))) {
            HistoricoNaoEncontrado();
            return;
        }
        try {
            AtualizaCRA(Matricula);
        } catch (const std::exception& e) {
            // A lost connection ends the command, since the reads below need the server;
            // AtualizaCRA has already noted the figures as owed. Other errors only leave a text
            // for the warning at the end.
            if (ConexaoPerdida(e)) throw;
            semFiguras = e.what();
        }
        // The header was read before the computation, so it is read again to pick up the new
        // figures. This also happens after a failed computation.
        historico->AbreCabecalho(Matricula);
    }
    if (!historico->MontaHistorico(Matricula)) {
        HistoricoNaoEncontrado();
        return;
    }
    // Reached only when the list could be built, so a number without a transcript never replaces
    // the header on screen.
    historico->MostraCabecalho(Matricula);
    if (!semFiguras.empty())
        MessageDlg("O histórico foi aberto, mas o CRA e os demais números do aluno não puderam ser calculados e "
                   "gravados:\r\n" + semFiguras,
                   TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
}

void TJan_Inicial::HistoricoNaoEncontrado() {
    MessageDlg("Registro de Histórico não encontrado!", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    // A transcript already on screen keeps its student and its list.
    TfrmHistorico* historico = frmHistorico;
    // The failed request has already run the header query for the other number, so a visible
    // window gets both header and list read again. With no window visible there is nothing to
    // restore.
    if (historico->GetVisible()) {
        historico->AbreCabecalho(historico->NumeroAluno());
        historico->MontaHistorico(historico->NumeroAluno());
    }
}

void TJan_Inicial::MostraCadastro() {
    // Already open on another student: the menu follows the record now shown.
    if (frmCadastro->GetVisible())
        frmCadastro->AtualizaMenuPrincipal();
    else
        frmCadastro->Show();
}

bool TJan_Inicial::AbreCadastro(const std::string& Matricula) {
    // The number is put through TextoSQL because it goes between double quotes in the statement.
    // When no row comes back, the lists below are not opened.
    if (!AbreSQL(Bases->Aluno,
                 Format("SELECT * FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"%s\"", TextoSQL(Matricula))))
        return false;
    // The element type is written out so that datasets of different classes can share one list
    // through their common base pointer.
    for (TDataSet* lista : std::initializer_list<TDataSet*>{
             Bases->Tab_Municipio, Bases->Nacionalidade, Bases->Tab_UF, Bases->Cad_Curso, Bases->INF_VEST,
             Bases->Inf_Estagio, Bases->NotaFinal, Bases->Inf_Trancamento, Bases->Inf_Status, Bases->Tab_STATUS})
        lista->Open();
    return true;
}
