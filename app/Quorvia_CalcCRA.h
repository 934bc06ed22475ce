// The CRA window: computes the figures of one typed registration number or
// of every student, with progress and a cancel button.
#pragma once

#include <string>

#include "Quorvia_Componentes.h"
#include "gui/Buttons.h"
#include "gui/ComCtrls.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"

class TfrmCalculaCRA : public TForm {
public:
    explicit TfrmCalculaCRA(TComponent* AOwner);

    TThRadioButton* Individual;
    TThRadioButton* Coletivo;
    TLabel* Label2;
    TEdit* Edit1;
    TLabel* Label1;
    TProgressBar* Progresso;
    TBitBtn* BitBtn1;
    TBitBtn* BitBtn2;

    // Set by "Cancelar"; the collective run stops before its next student.
    bool Interromper = false;

    void FormShow(TObject* Sender);
    void IndividualClick(TObject* Sender);
    void ColetivoClick(TObject* Sender);
    void Edit1Change(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);

private:
    // The collective run over every student, until the end or "Cancelar".
    void CalculaTodos();
    // The student whose figures the collective run is computing.
    std::string EmCalculo;
    // Tells the user that the figures of Numero may have been stored, the
    // connection lost before the server answered, and that they stay owed.
    void AvisaFigurasIncertas(const std::string& Numero);
};

extern TfrmCalculaCRA* frmCalculaCRA;
