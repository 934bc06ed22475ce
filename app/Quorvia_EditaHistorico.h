// The transcript row editor: one NOTAS row (the data module's Notas) with
// its equivalence notes, and the state the transcript's commands share.
#pragma once

#include <functional>
#include <string>

#include "Quorvia_Componentes.h"
#include "gui/Buttons.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"

// The row editor or the subject-lock window changed data.
extern bool DadosAlterados;
// The subject-lock window is open from the row editor.
extern bool ChamadoDaEdicao;
// The result text the row editor showed when it opened.
extern std::string StatusAnterior;
// Opens the subject-lock window for the student with the subject checked;
// set by the unit of that window.
extern std::function<void(const std::string& Matricula, const std::string& Codigo)> TrancaDisciplinaDaEdicao;

class TfrmEditaHistorico : public TForm {
public:
    explicit TfrmEditaHistorico(TComponent* AOwner);

    TEdit* Edit1;
    TEdit* Edit2;
    // The code of the subject being edited, as stored; Edit1 shows it with
    // the sign for a zero character, where an edit's text would end.
    std::string CodigoDisciplina;
    TDBEdit* DBEditNota;
    TDBEdit* DBEditNota2;
    TDBEdit* DBEditFreq;
    TXcDBComboBox* XcDBComboBox1;   // SEMESTRE
    TDBEdit* DBEditAno;
    TDBEdit* DBEditTurma;
    TXcDBComboBox* XcDBComboBox2;   // PERIODO
    TXcDBComboBox* XcDBComboBox3;   // STATUS
    TDBEdit* DBEditConceito;
    TXcDBComboBox* CodEqv;
    TGroupBox* GroupEquivalencia;
    TDBGrid* DBGridEquivalencia;
    TXcDBLookupCombo* Instituicao;
    TBitBtn* BitBtn1;
    TDBNavigator* DBNavigator1;

    // The result text shown for the row ("" when none).
    std::string StatusMostrado() const;

    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    // Makes sure of the connection before a command of the row reaches the
    // server; after a new connection the editor's lists and the transcript
    // are read again. True when a new connection was made.
    bool GaranteConexaoDaLinha();
    // Posts the row on a live connection. When the server cannot be
    // reached, the user is told that the change was not saved and the row
    // stays in edit with what was typed; false then.
    bool GravaLinha();
    // Post goes through GravaLinha; Refresh first makes sure of the
    // connection.
    void DBNavigator1BeforeAction(TObject* Sender, TNavigateBtn Button);
    void DBNavigator1Click(TObject* Sender, TNavigateBtn Button);
    void XcDBComboBox3Change(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
};

extern TfrmEditaHistorico* frmEditaHistorico;
