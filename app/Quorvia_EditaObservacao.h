// The editor of a student's equivalence notes (OBS_EQUIVALENCIA), opened from
// the transcript row editor.
#pragma once

#include "Quorvia_Componentes.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"

class TfrmEditaObservacao : public TForm {
public:
    explicit TfrmEditaObservacao(TComponent* AOwner);

    TDBEdit* DBEditObs;
    TDBEdit* DBEditAno;
    TDBEdit* DBEditSeq;
    TDBEdit* DBEditNota;
    TDBEdit* DBEditConceito;
    TDBEdit* DBEditCH;
    TDBEdit* DBEditCreditos;
    TXcDBLookupCombo* Instituicao;
    TDBGrid* DBGrid1;
    TDBNavigator* DBNavigator1;
    TDBNavigator* DBNavigator2;
    TPanel* PanelAviso;

    // Fills the row editor's equivalence-code list with the codes of the
    // transcript's student.
    void CarregaCodigosEquivalencia();

private:
    // Saves the note being inserted or edited (its code is the "Seqüência"
    // typed); true when it was stored, else it stays in edit with what was
    // typed, the user told why.
    bool GravaNota();
    // A note typed and not saved is asked about before the window closes.
    void FormCloseQuery(TObject* Sender, bool& CanClose);
};

extern TfrmEditaObservacao* frmEditaObservacao;
