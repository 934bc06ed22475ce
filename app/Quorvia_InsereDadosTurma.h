// The class-data dialog of a transcript addition: semester, year and class
// of the new row, or an equivalence without them.
#pragma once

#include <string>

#include "gui/Buttons.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"

class TfrmInsereDadosTurma : public TForm {
public:
    explicit TfrmInsereDadosTurma(TComponent* AOwner);

    TRadioGroup* Semestre;
    TLabel* LabelAno;
    TEdit* Ano;
    TLabel* LabelTurma;
    TEdit* Turma;
    TGroupBox* GroupDisciplina;
    TLabel* Codigo;
    TLabel* Descricao;
    TCheckBox* Equiv;
    TBitBtn* BitBtn1;
    TBitBtn* BitBtn2;

    // The chosen semester: "1" or "2", "0" when none is chosen.
    std::string SemestreEscolhido() const;
    // The year and the class typed, without the blanks around them.
    std::string AnoDigitado() const;
    std::string TurmaDigitada() const;
    // Why what was typed cannot be stored ("" when it can): a year, when
    // given, has four digits.
    std::string DadosInvalidos() const;

    // The next showing keeps what was typed instead of starting empty: the
    // same addition, confirmed and not stored, is confirmed again.
    bool MantemDigitado = false;

    void FormShow(TObject* Sender);
    void AnoChange(TObject* Sender);
    void EquivClick(TObject* Sender);
};

extern TfrmInsereDadosTurma* frmInsereDadosTurma;
