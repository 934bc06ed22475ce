// Enrolment locks: the registration window's student locks the whole
// enrolment for some semesters (a row in INF_TRANCAMENTO, the current
// subjects and the student's status) and reopens it; the window shows when
// each lock ends and whether it has expired.
#pragma once

#include <cstdint>
#include <string>

#include "Quorvia_Componentes.h"
#include "gui/Buttons.h"
#include "gui/DBCtrls.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"

// Semesters a lock lasted: Periodos when it was never reopened (or was
// reopened exactly at the end label shown, Vencimento); otherwise the
// semesters from its start (Ano, Semestre) to its reopening (AnoAber,
// SemAber), up to three, 0 for any other reopening.
int32_t PeriodosDoTrancamento(const std::string& Ano, const std::string& Semestre, int32_t Periodos,
                              const std::string& AnoAber, const std::string& SemAber,
                              const std::string& Vencimento);

class TfrmTrancamento : public TForm {
public:
    explicit TfrmTrancamento(TComponent* AOwner);

    TDBRadioGroup* DBRadioGroup1;
    TLabel* Label1;
    TPanel* TotPer;
    TLabel* Label2;
    TPanel* Vencimento;
    TLabel* Label3;
    TPanel* Situacao;
    TPanel* Panel1;
    TPanel* Panel2;
    TGdDBGrid* DBGridEH1;
    TBitBtn* Tranca;
    TBitBtn* Reabre;
    TBitBtn* Fecha;
    TDBNavigator* DBNavigator1;

    // Semesters locked so far, as last computed.
    int32_t TotalDePeriodos = 0;
    // The end label of the selected lock, as last computed.
    std::string VencimentoAtual;

    // The end label and the state of the selected lock.
    void AtualizaSituacao();
    // The total of semesters locked over every lock; left as it was while
    // a lock row is being inserted or edited.
    void CalculaTotalDePeriodos();

    void FormShow(TObject* Sender);
    // Post goes through GravaEdicao; Delete and Refresh make sure of the
    // connection first, a deletion after a new one waiting until the lock
    // is selected again.
    void DBNavigator1BeforeAction(TObject* Sender, TNavigateBtn Button);
    void DBNavigator1Click(TObject* Sender, TNavigateBtn Button);
    void DBGridEH1KeyUp(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void DBGridEH1CellClick(TColumn* Column);
    // Asks for the number of periods and locks the enrolment; without the
    // server, or while another station holds one of its rows locked past a
    // short wait, nothing is stored, the user is told, and the number typed
    // is asked for again on the next click.
    void TrancaClick(TObject* Sender);
    // Reopens the selected lock; stored as a lock is, or not at all, the
    // lock then still selected.
    void ReabreClick(TObject* Sender);
    void FechaClick(TObject* Sender);

private:
    // A lock row typed in the grid and not saved is asked about before the
    // window closes.
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    // After a lock or its reopening of student Numero was stored: the
    // window, the record and the student's figures and transcript follow
    // it; when they cannot (the server gone right after), the user is told
    // that the change was stored and the figures are owed.
    void TravaGravada(const std::string& Numero);
    // The number of periods the question shows first: "4" when the window
    // shows, what was typed while a lock was not stored.
    std::string FPeriodos = "4";
};

extern TfrmTrancamento* frmTrancamento;
