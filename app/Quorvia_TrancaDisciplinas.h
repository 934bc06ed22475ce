// Subject locks: the subjects the student of the transcript last built is
// taking this semester, of which the checked ones go from "C" to "T",
// keeping at least CrMin credits enrolled or asking.
#pragma once

#include <cstdint>
#include <string>

#include "Quorvia_Componentes.h"
#include "gui/Buttons.h"
#include "gui/ComCtrls.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"

// Credits of all listed rows, of the checked rows, and the checked rows.
// The credits add up in 64 bits: a subject's credits may be as many as its
// INT column holds.
extern int64_t CreditosMatriculados;
extern int64_t CreditosTrancados;
extern int32_t DisciplinasMarcadas;

class TfrmTrancaDisciplinas : public TForm {
public:
    explicit TfrmTrancaDisciplinas(TComponent* AOwner);
    ~TfrmTrancaDisciplinas() override;

    TLabel* Label1;
    TEdit* Matricula;
    TLabel* Label2;
    TPanel* Nome;
    TLabel* Label3;
    TListView* Disciplinas;
    TGroupBox* GroupBox1;
    TLabel* Label4;
    TLabel* CrMatr;
    TLabel* Label5;
    TLabel* CrTranc;
    TLabel* Label6;
    TLabel* Sobra;
    TGdStatusBar* GdStatusBar1;
    TLabel* DiscTranc;
    TBitBtn* Trancar;
    TBitBtn* BitBtn2;

    // Fills the window with the subjects the student takes in the semester.
    void CarregaDisciplinas(const std::string& Numero);
    // Checks, focuses and selects the first row of the subject, then recounts.
    void MarcaDisciplina(const std::string& Codigo);
    // Recounts the checked rows, asking about each one that leaves fewer
    // than CrMin credits enrolled.
    void AtualizaTotais();
    void LimpaTela();

    void DisciplinasMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void TrancarClick(TObject* Sender);

private:
    // The semester and year of the subjects shown.
    void SemestreEAno(std::string& Semestre, std::string& Ano) const;

    // The student whose subjects are listed, and so the one locked; the
    // semester and year they are listed for, and so locked in.
    std::string FNumeroListado, FSemestreListado, FAnoListado;
};

extern TfrmTrancaDisciplinas* frmTrancaDisciplinas;
