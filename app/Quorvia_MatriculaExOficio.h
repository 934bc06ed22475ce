// Transfer-in registration: proposes the next registration number of the
// chosen course for the enrolment year and inserts the student's minimal
// record and figures.
#pragma once

#include <string>
#include <utility>
#include <vector>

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
    // The course and curriculum codes of each item of CursoSel, as listed.
    std::vector<std::pair<std::string, std::string>> CursosListados;
    // The characters a registration number takes in the record (read when
    // the window shows).
    int TamanhoMatricula = 0;

    // The next registration number of course Curso among the numbers that
    // start with the two-digit year Ano; the year's first number (Ano, the
    // course character, "001") when the course has none yet; empty without a
    // two-digit year or a course.
    std::string NovaMatricula(const std::string& Ano, const std::string& Curso);
    // What keeps the typed data from being registered (a field left empty,
    // a date that does not exist, a proposed number longer than the record
    // takes), as the message shown; empty when none.
    std::string DadosInvalidos() const;
    // The proposed number for the date's year and the chosen course.
    void AtualizaNumero();

    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void CursoSelChange(TObject* Sender);
    // The date changed: with a course chosen, the number follows its year.
    void DataMatriculaChange(TObject* Sender);
    // "OK": asks, then inserts the record and its CRA row.
    void BitBtn1Click(TObject* Sender);

private:
    // The stored students of the typed name, enrolment date and course, as
    // the condition of a statement, and their count.
    std::string CondicaoDosDados() const;
    std::string ContaDosDados() const;
    // The number of the latest of the students of Condicao.
    std::string NumeroGravado(const std::string& Condicao);
    // The number of the registration whose answer the server never sent,
    // when it was stored after all: the one sent last with its outcome not
    // known (whatever the window holds now), or one of the typed data;
    // empty otherwise. Errors (the server not answering) reach the caller.
    std::string GravadaSemResposta();
    // The registration sent last whose outcome is not known, its answer
    // lost with the server: its count (see GravaUmaVez) and its condition;
    // empty when none.
    std::string FContaIncerta;
    std::string FCondicaoIncerta;
    // Its number once it is found stored, empty otherwise; it is forgotten
    // once its outcome is known.
    std::string IncertaGravada();
    // The stored student's CRA row.
    void CriaFiguras(const std::string& Numero);
};

extern TfrmMatriculaExOficio* frmMatriculaExOficio;
