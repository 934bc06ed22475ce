// The registration window: one student's record with its address, personal
// data, school and entrance examination, academic situation and internships.
#pragma once

#include <map>
#include <string>

#include "Quorvia_Componentes.h"
#include "gui/ComCtrls.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"

// A grid column: its field, its title and its width in pixels.
struct TColunaGrade {
    const char* Campo;
    const char* Titulo;
    int Largura;
};

class TfrmCadastro : public TForm {
public:
    explicit TfrmCadastro(TComponent* AOwner);

    TDBEdit* EdMatricula;
    TDBEdit* EdNome;
    TPageControl* PageControl1;
    TTabSheet* TabSheet1;
    TTabSheet* TabSheet2;
    TTabSheet* TabSheet3;
    TTabSheet* TabSheet4;
    TTabSheet* TabSheet5;
    TDBNavigator* DBNavigator1;

    // "Dados Pessoais"
    TDsDbImage* Foto;
    // "Nivel Médio/Vestivular"
    TGdXcDBGrid* InfVest;
    TDBNavigator* DBNavigator2;
    // "Situação Acadêmica"
    TXcDBLookupCombo* SituacaoMatr;
    // The current semester of the course: "&Primeiro Semestre" and
    // "&Segundo Semestre" on SEMESTRE of Inf_Status.
    TDBRadioButtons* SemestreCurso;
    TGdXcDBGrid* TblTranc;
    // "Estágio"
    TGdXcDBGrid* TabEstagio;
    TDBRadioGroup* TipoEstagio;
    TLabel* Label60;

    void FormShow(TObject* Sender);
    // Names the shown student in the main menu and enables the commands that
    // act on that student; run whenever the window shows another record.
    void AtualizaMenuPrincipal();
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    // Before the window leaves the record (it closes, or shows another
    // student): changes typed in the record, its course status or its
    // entrance-exam rows and not yet saved are asked about. Yes saves them,
    // No drops them, Cancel keeps them. True when the record may be left;
    // false when the user cancelled or they could not be saved (the user
    // was told, and what was typed stays in the window). Pergunta ends the
    // question (what is about to happen).
    bool ConfirmaAlteracoes(const char* Pergunta = "Gravar antes de sair?");
    void FormHide(TObject* Sender) {}
    // The record navigator is hidden on the internship tab.
    void PageControl1Change(TObject* Sender);
    void TipoEstagioChange(TObject* Sender);
    // Cell editing in the entrance-exam grid while a row is inserted or edited.
    // The record's Post and Refresh first make sure of the connection; Post
    // goes through GravaEdicao (a record the server cannot take now stays
    // in edit with what was typed). Reading the record again would post
    // its course status and entrance-exam rows being edited: Refresh asks
    // about them first, as leaving the record does (ConfirmaAlteracoes).
    void DBNavigator1BeforeAction(TObject* Sender, TNavigateBtn Button);
    // The entrance-exam rows post the same way (GravaEdicao); a deletion
    // after a new connection waits until the row is selected again.
    void DBNavigator2BeforeAction(TObject* Sender, TNavigateBtn Button);
    void DBNavigator2Click(TObject* Sender, TNavigateBtn Button);
    void SituacaoMatrChange(TObject* Sender) {}

    // The record's controls by the column they show (first one of the
    // column); null when none does.
    TControl* ControleDoCampo(const std::string& Campo) const;

private:
    // Makes sure of the connection for the navigators' commands; after a
    // new connection the lists are read again. While the server does not
    // answer, the error is raised unless Gravando (GravaEdicao tells it then).
    // True when a new connection was made.
    bool GaranteConexaoDoCadastro(bool Gravando);
    // A photo put in the record being edited is longer than the server
    // takes in one statement: the user is told, and true.
    bool FotoGrandeDemais();
    // Posts whichever of the record, its course status and its
    // entrance-exam rows is being edited (GravaEdicao); false when one was
    // not stored.
    bool GravaAlteracoes();
    // The course status being added (the student had none) met the one
    // another user stored meanwhile: that one is read, with what was typed
    // over it, and the user told what he stored (AvisaAlteradosPorOutro).
    void SituacaoGravadaPorOutro();
    // Before the record is saved: its student's figures are owed
    // (FigurasDevidas).
    void RegistroAGravar();
    // After the record was saved: its student's figures and transcript
    // follow it.
    void RegistroGravado();
    // After Dados (the record or an entrance-exam row) was saved: it shows
    // as stored.
    void MostraComoGravado(TDataSet* Dados);
    std::map<std::string, TControl*> FControles;
    void Registra(const std::string& Coluna, TControl* Controle) { FControles.emplace(Coluna, Controle); }
    // The caption shown beside each column, by dataset (see RotulaCampos).
    std::map<TDataSet*, std::vector<std::pair<std::string, std::string>>> FRotulos;
    void Rotula(TDataSource* Fonte, const std::string& Coluna, const std::string& Texto);
    TWinControl* FPai = nullptr;
    TDataSource* FFonte = nullptr;
    TLabel* Rotulo(int X, int Y, const std::string& Texto);
    TDBEdit* Campo(const char* Coluna, const std::string& Texto, int X, int Y, int W, bool Maiusculas = false,
                   bool SoLeitura = false);
    TXcDBLookupCombo* Lista(const char* Coluna, const std::string& Texto, TDataSource* Lista, const char* Chave,
                            const char* Mostra, int X, int Y, int W);
    TDBRadioGroup* Opcoes(const char* Coluna, const std::string& Texto, std::initializer_list<const char*> Itens,
                          std::initializer_list<const char*> Valores, int Colunas, int X, int Y, int W, int H);
    TGdXcDBGrid* Grade(const char* Nome, TDataSource* Fonte,
                       std::initializer_list<TColunaGrade> Colunas, int X, int Y, int W, int H,
                       const std::string& Dica);
    // The controls of each tab.
    void CriaAbaEndereco();
    void CriaAbaDadosPessoais();
    void CriaAbaVestibular();
    void CriaAbaSituacao();
    void CriaAbaEstagio();
};

extern TfrmCadastro* frmCadastro;
