// The transcript window: one student's history ("Histórico Escolar") built in
// the connection's temporary tables GRADE, HISTORICO and VIDA_ACADEMICA,
// coloured by result, sorted five ways, printed, and changed through its add,
// remove and edit commands.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "Quorvia_Componentes.h"
#include "gui/Buttons.h"
#include "gui/Forms.h"
#include "gui/Menus.h"
#include "gui/StdCtrls.h"

class IDsConnection;
class TDsAbstractRODataset;
class TrpDBDataSet;
class TrpReport;

// The colour of a transcript result text; false when it has none ("Não
// Cursou" and anything unknown).
bool CorDaSituacao(const std::string& Situacao, TColor& Cor);

// A change of student Numero was stored, but the figures (or the
// transcript) that follow it could not be brought up to date: the user is
// told, with the error (or that the server does not answer), and the
// figures are kept as owed (FigurasPendentes) until they are computed.
void AvisaFigurasNaoAtualizadas(const std::string& Numero, const std::exception& E);
// A change of student Numero is about to be stored: its figures are owed
// (FigurasPendentes, kept in the settings file too) until they are computed
// (FigurasAtualizadas), so that a program ended at any point in between
// leaves them owed.
void FigurasDevidas(const std::string& Numero);
// The figures of Numero missed a change stored since they were computed:
// the next opening of the transcript (or its reading again on a new
// connection) computes them first.
bool FigurasPendentes(const std::string& Numero);
// The figures of Numero were just computed and stored.
void FigurasAtualizadas(const std::string& Numero);

class TfrmHistorico : public TForm {
public:
    explicit TfrmHistorico(TComponent* AOwner);

    // Header, on DS1 (the header row in Query1).
    TDBEdit* Matricula;
    TDBEdit* DBEdit2;
    TDsDbImage* FOTO;
    TDBEdit* DBEdit5;
    TDBEdit* DBEdit6;
    TDBEdit* DBEdit7;
    TDBEdit* DBEdit8;
    TDBEdit* DBEdit9;
    TDBEdit* DBEdit10;
    // Current row, on DS2.
    TDBEdit* DBEdit1;
    TDBEdit* DBEdit3;
    TDBEdit* DBEdit4;
    TGroupBox* GroupHistorico;
    TXcDBGrid* GridHistorico;
    TDBNavigator* DBNavigator;
    TBitBtn* BitBtn1;
    TBitBtn* BitBtn2;
    TScArrowButton* BitBtn3;
    TBitBtn* BitBtn4;

    TPopupMenu* pmMenu;
    TMenuItem* pmImprimir;
    TMenuItem* pmEditar;
    TMenuItem* pmRemover;
    TMenuItem* pmAdicionar;
    TMenuItem* pmOrdenar;
    TMenuItem* pmOrdemDefault;
    TMenuItem* pmOrdemDisciplina;
    TMenuItem* pmOrdemPeriodo;
    TMenuItem* pmOrdemAno;
    TMenuItem* pmOrdemSituacao;
    TPopupMenu* AdDisciplinaMenu;
    TMenuItem* Disciplinaoptativa1;
    TMenuItem* Disciplinaextracurricular1;

    // The printed transcript: the report over the list (rpDisciplinas on DS2)
    // and a bridge for the header row (rpAluno, not used by the report).
    TrpReport* rpHistorico;
    TrpDBDataSet* rpDisciplinas;
    TrpDBDataSet* rpAluno;

    // The ITEM of the current transcript row (0 for a subject not taken).
    int32_t ItemAtual = 0;

    // The registration number whose transcript the window holds: the one it
    // was opened for, whatever other windows do meanwhile.
    std::string NumeroAluno() const;
    // Opens the header row of Numero in Query1; true when it has one with
    // the student's figures (a student whose figures were never stored
    // shows them empty, and false).
    bool AbreCabecalho(const std::string& Numero);
    // Takes Numero as the window's student, binds the header to the header
    // row and shows the window.
    void MostraCabecalho(const std::string& Numero);

    // Rebuilds the temporary tables for Numero and opens the list in its
    // default order; true when it has a row.
    bool MontaHistorico(const std::string& Numero);
    // The temporary tables hold Numero's transcript on the connection now
    // open.
    bool TabelasDe(const std::string& Numero) const;
    // Before each command: when the connection was lost since the window
    // was filled, its temporary tables and datasets went with it; they are
    // rebuilt on a new connection for the window's student. True when that
    // happened (the current row is then the first one).
    bool ReabreSePerdido();
    // After a change to the student's data made in another window (the
    // record saved, the enrolment locked or reopened): the student's figures
    // are computed and stored again, and the temporary tables, and the
    // header when the window shows the student, are read again where they
    // are the student's. An error on the way is told as such: the change
    // itself was stored.
    void AcompanhaAluno(const std::string& Numero);
    // After a row of the transcript was added or removed: the student's
    // figures are computed and stored again and the header read again; an
    // error on the way is told as such (the row was stored, the figures on
    // screen are those from before it).
    void AtualizaFiguras(const std::string& Numero);
    // Moves to the first row of the subject that is being taken ("Cursando").
    void LocalizaCursando(const std::string& Codigo);

    // The class data confirmed in the dialog: 0 stop, 1 go on, 2 cancelled,
    // 3 equivalence.
    int ConfirmaTurma(const std::string& Codigo);
    // Free places of the class this semester; -1 when nobody is enrolled in it.
    int VagasNaTurma(const std::string& Codigo, const std::string& Turma);
    // The semester's credit limit allows the subject, or the user accepts.
    bool ConfirmaLimiteCreditos(const std::string& Codigo, const std::string& Semestre, const std::string& Ano);
    // True when the student already takes the subject ("Cursando") in that
    // semester and year.
    bool JaMatriculada(const std::string& Codigo, const std::string& Semestre, const std::string& Ano);
    // True when the addition the class-data dialog describes (not an
    // equivalence) would be a second "Cursando" row of the subject in its
    // semester.
    bool SegundaCursando(const std::string& Codigo);
    // Tells the user that the subject Nome is taken already in the semester
    // of the class-data dialog.
    void AvisaSegundaCursando(const std::string& Nome);
    // An addition after the user agreed, shared by both ways to add:
    // prerequisites, the class-data dialog, the checks of VerificaAdicao and
    // InsereNota with Query, then the student's figures recomputed and the
    // header read again, as a removal does. True when the row was stored.
    // When the server does not answer, the user is told that nothing was
    // stored and the dialog opens again on what was typed. Codigo is a code
    // read from the database and is pasted as stored, a zero character
    // another program stored in it included.
    bool AdicionaDisciplina(TDsAbstractRODataset* Query, const std::string& Codigo, const std::string& Nome,
                            const std::string& PreRequisitos);
    // The checks after the class-data dialog was confirmed: the class, a
    // second row in the semester and the credit limit; true when the row
    // may be inserted.
    bool VerificaAdicao(const std::string& Codigo, const std::string& Nome);
    // Inserts the row the class-data dialog describes, once (GravaUmaVez).
    void InsereNota(TDsAbstractRODataset* Query, const std::string& Codigo);
    // The count of the stored rows of the subject that hold what the
    // class-data dialog describes.
    std::string ContaDaNota(const std::string& Codigo);

    void FormShow(TObject* Sender);
    // Back on the window after its data went with a lost connection: the
    // data is read again at once.
    void FormActivate(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void DBEdit1Change(TObject* Sender);
    void DBEdit3Change(TObject* Sender);
    void DBEdit10Change(TObject* Sender);
    // The colours of a grid cell: the selection's for the highlighted row,
    // else the row's result colour (the grid draws the cell with them).
    void GridHistoricoGetCellParams(TObject* Sender, TField* Field, TFont* AFont, TColor& Background,
                                    bool Highlight);
    void pmOrdemDefaultClick(TObject* Sender);
    // The ORDER BY of the sort item the menu marks as its default, the
    // "Padrão" order when none is marked.
    std::string OrdemMarcada() const;
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void BitBtn3Click(TObject* Sender);
    void BitBtn4Click(TObject* Sender);
    void Disciplinaoptativa1Click(TObject* Sender);
    void Disciplinaextracurricular1Click(TObject* Sender);

private:
    // ReabreSePerdido for a command that acts on the current row: after a
    // rebuild the row whose ITEM is Item (when given) is made current again;
    // when it is not listed any more, the user is told to choose the row
    // again, and true.
    bool LinhaPerdida(int32_t Item = 0);
    // Tells the user that the transcript was read again on a new connection
    // and the row is to be chosen again; the grid takes the focus.
    void AvisaHistoricoReaberto();

    std::string FNumero;
    // The student and the connection the temporary tables were built for.
    std::string FAlunoDasTabelas;
    std::weak_ptr<IDsConnection> FConexaoDasTabelas;

    // Lays out rpHistorico's page: header with the student's figures, column
    // titles, the two-column list with grey bands on every other row, footer.
    void MontaRelatorio();
    // Moves Query2 to the first row whose Campo equals Valor, from the top.
    void Posiciona(const char* Campo, const std::string& Valor);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // Forgets a kept field when the field is freed. It owns nothing: the
    // notice it takes goes no further.
    class TVigiaDeCampo : public TComponent {
    public:
        TVigiaDeCampo(TComponent* Dono, TField*& Campo);
        void Notification(TComponent* AComponent, TOperation Operation) override;

    private:
        TField*& FCampo;
    };

    // Query2's STATUS field, looked up once for the grid's cells; forgotten
    // when the field is freed (Query2 closed or its fields rebuilt).
    TField* FCampoSituacao = nullptr;
    // Told by the field when it is freed, in the form's place: a notice to
    // the form would go on to each of its components.
    TVigiaDeCampo* FVigiaSituacao = nullptr;
};

extern TfrmHistorico* frmHistorico;
