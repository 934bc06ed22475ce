// The subject catalogue: lists CAD_DISCIPLINAS by name and adds, edits and
// removes subjects through the subject dialog.
#pragma once

#include <functional>
#include <string>

#include "Quorvia_Componentes.h"
#include "gui/Buttons.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"

class TfrmAdicionaEditaDisciplina;

class TfrmCadDisciplinas : public TForm {
public:
    explicit TfrmCadDisciplinas(TComponent* AOwner);

    TGdDBGrid* GdDBGrid1;
    TDBNavigator* DBNavigator1;
    TDBEdit* EdCodigo;
    TDBEdit* EdApelido;
    TDBEdit* EdCR;
    TDBEdit* EdCH;
    TBitBtn* Adiciona;
    TBitBtn* BitBtn4;
    TBitBtn* BitBtn2;
    TBitBtn* BitBtn3;

    void FormShow(TObject* Sender);
    void AdicionaClick(TObject* Sender);
    void BitBtn4Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);

private:
    // Re-reads the catalogue (reopening it when it was closed) and moves to
    // the subject whose Campo holds Valor: its key or its code, each of one
    // subject alone (subjects may share a name).
    void Reposiciona(const std::string& Campo, const Variant& Valor);
    // Before each command: a lost connection took the list with it; a new
    // connection is made and the list read again. True when that happened.
    bool ReabreSePerdida();
    // ReabreSePerdida for a command on the current subject: after a reopen
    // the subject whose ITEM is Item (when given) is made current again;
    // when it is not listed any more, the user is told to choose the
    // subject again, and true.
    bool ListaReaberta(const std::string& Item = "");
    // Runs Grava, which stores the dialog's values (true) or tells why it
    // did not (false), on a connection that answers; true when they were
    // stored. A code already in the catalogue, or a server that cannot be
    // reached, is told in Portuguese (false); other errors go on to the
    // caller. With Conta, the count of the rows holding the values Grava
    // stores, they are stored once (GravaUmaVez): found stored, Grava is
    // not run again.
    bool GravaDisciplina(const std::function<bool()>& Grava, const std::string& Conta);
    // The dialog's code, name and short name stop at what their columns hold
    // (in characters).
    void LimitaTextos(TfrmAdicionaEditaDisciplina* Dialogo);
};

// A text value of the subject statements: without the blanks around it,
// quoted and escaped, or NULL when blank.
std::string TextoOuNulo(const std::string& Texto);
// A number value (hours, credits): the integer written bare, or NULL when
// blank; anything else raises EConvertError.
std::string NumeroOuNulo(const std::string& Texto);

extern TfrmCadDisciplinas* frmCadDisciplinas;
