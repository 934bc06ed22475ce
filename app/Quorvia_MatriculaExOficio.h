// Transfer-in registration: proposes the next registration number of the
// chosen course for the enrolment year and inserts the student's minimal
// record and figures.
#pragma once

#include <string>

#include "gui/Buttons.h"
#include "gui/Forms.h"
#include "gui/Mask.h"
#include "gui/StdCtrls.h"

class TfrmMatriculaExOficio : public TForm {
public:
    explicit TfrmMatriculaExOficio(TComponent* AOwner);

    TLabel* Label1;
    TEdit* Edit1;
    TLabel* Label2;
    TMaskEdit* DataMatricula;
    TLabel* Label3;
    // The courses of Cad_Curso in its order (one item per course and
    // curriculum); choosing one moves Cad_Curso to it. Stands in for the
    // unbound multi-field lookup combo.
    TComboBox* CursoSel;
    TLabel* Label4;
    TEdit* Edit2;
    TBitBtn* BitBtn1;
    TBitBtn* BitBtn2;

    std::string CodCurso;
    std::string CodGrade;
    std::string AnoMatricula;

    // The next registration number of course Curso among the numbers that
    // start with the two-digit year Ano; empty when the course has none yet.
    std::string NovaMatricula(const std::string& Ano, const std::string& Curso);

    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void CursoSelChange(TObject* Sender);
    // "OK": asks, then inserts the record and its CRA row.
    void BitBtn1Click(TObject* Sender);
};

extern TfrmMatriculaExOficio* frmMatriculaExOficio;
