// The subject dialog: the five values of a catalogue subject, for adding
// and editing. Its caption is set before each use.
#pragma once

#include "gui/Buttons.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"

class TfrmAdicionaEditaDisciplina : public TForm {
public:
    explicit TfrmAdicionaEditaDisciplina(TComponent* AOwner);

    TLabel* Label1;
    TEdit* CODIGO;
    TLabel* Label2;
    TEdit* DISCIPLINA;
    TLabel* Label3;
    TEdit* APELIDO;
    TLabel* Label4;
    TEdit* CR;
    TLabel* Label5;
    TEdit* CH;
    TBitBtn* BitBtn1;
    TBitBtn* BitBtn2;

    // "Salvar": a subject without code or name, or with credits or hours
    // that are not whole numbers, is refused and the dialog stays open on
    // what was typed.
    void BitBtn1Click(TObject* Sender);
};

extern TfrmAdicionaEditaDisciplina* frmAdicionaEditaDisciplina;
