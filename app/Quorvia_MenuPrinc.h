// The main window: a menu strip across the top of the screen that reads the
// settings, logs in to the database and opens every other window.
#pragma once

#include <cstdint>
#include <string>

#include "controls/standard/ScStatusBar.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/Menus.h"

// The settings read once when the main window first shows.
extern int32_t CrMin;              // credits that must stay enrolled when locking subjects
extern int32_t CrMax;              // credit limit of a semester
extern std::string Cod_Estagio;    // the internship subject's code

// The strip's fixed height.
inline constexpr int AlturaJanelaPrincipal = 65;

// A window's Left and Top place its client area; the window manager draws
// the caption above it. This is the room the caption takes, so that the
// strip's caption starts at the screen's top edge and each window placed
// under the strip shows its own caption below the strip.
int AlturaDaBarraDeTitulo();
// The Top of a window placed under the strip.
int TopoSobAFaixa();

class TJan_Inicial : public TForm {
public:
    explicit TJan_Inicial(TComponent* AOwner);

    TMainMenu* MainMenu1;
    TMenuItem* Consultas1;
    TMenuItem* DadosPessoais1;
    TMenuItem* HistricoEscolar1;
    TMenuItem* N1;
    TMenuItem* CadastrodeCursos1;
    TMenuItem* CadastrodeDisciplinas1;
    TMenuItem* GradeCurricular1;
    TMenuItem* N2;
    TMenuItem* SairdoPrograma1;
    TMenuItem* Ferramentas1;
    TMenuItem* MatriculaExOficio;
    TMenuItem* mpTrancamentoMatricula;
    TMenuItem* TrancarDisc;
    TMenuItem* VerHistorico;
    TMenuItem* AdicionarDisciplina1;
    TMenuItem* Optativa1;
    TMenuItem* Extracurricular1;
    TMenuItem* CalculoDoCRA;
    TMenuItem* CarregarFotos1;
    TMenuItem* ImprCarteiraEstudante;
    TMenuItem* N3;
    TMenuItem* ConfiguraodoSistema1;
    // The status bar: no panels, never written.
    TScStatusBar* Status;
    // Enabled once logged in; its tick does nothing.
    TTimer* Timer;

    // Runs the registration record's query for Matricula and, when it gives
    // a row, opens the lookup and detail lists of the registration window;
    // false when there is no such student.
    bool AbreCadastro(const std::string& Matricula);

    void FormShow(TObject* Sender);
    void FormResize(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void TimerTimer(TObject* Sender) {}
    void GradeCurricular1Click(TObject* Sender) {}
    void SairdoPrograma1Click(TObject* Sender);
    void ConfiguraodoSistema1Click(TObject* Sender);
    void DadosPessoais1Click(TObject* Sender);
    void HistricoEscolar1Click(TObject* Sender);
    void VerHistoricoClick(TObject* Sender);
    void CadastrodeDisciplinas1Click(TObject* Sender);
    void MatriculaExOficioClick(TObject* Sender);
    void CarregarFotos1Click(TObject* Sender);
    void mpTrancamentoMatriculaClick(TObject* Sender);
    void TrancarDiscClick(TObject* Sender);
    void ImprCarteiraEstudanteClick(TObject* Sender);
    void Optativa1Click(TObject* Sender);
    void Extracurricular1Click(TObject* Sender);
    void CalculoDoCRAClick(TObject* Sender);

    // Opens the transcript window for Matricula (computing its figures first
    // when it has none yet). A number no student has, or without a
    // transcript, is told as not found; no figures are stored for it.
    void AbreHistorico(const std::string& Matricula);
    // Recomputes and stores the student's figures on the data module's
    // connection. Figures another station kept from being stored (the user
    // told, see CalculaCRA) are owed (FigurasDevidas) until computed; so
    // are those the connection was lost for (its error reaches the caller).
    void AtualizaCRA(const std::string& Matricula);

private:
    // Tells that the transcript asked for was not found; a transcript on
    // screen is read again for its own student.
    void HistoricoNaoEncontrado();
    // Shows the registration window on the record AbreCadastro opened.
    void MostraCadastro();
    // Reads the settings file; the connection takes its host name.
    bool LeConfiguracao();
    // Asks for user name and password until the connection opens; false
    // when the user cancels.
    bool Login();
};

// "[host up to its first dot] Quorvia v3-r2008.09.01"; empty brackets for a
// host without a dot.
std::string TituloJanelaPrincipal(const std::string& Servidor);

extern TJan_Inicial* Jan_Inicial;
