// The student search: finds students by a registration-number prefix and a
// part of the name, and leaves the chosen number in its matricula edit.
#pragma once

#include "Quorvia_Componentes.h"
#include "gui/Buttons.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"

// The window's heights with and without the list of matches.
inline constexpr int AlturaLocalizaCompacta = 135;
inline constexpr int AlturaLocalizaLista = 443;
inline constexpr int LarguraLocaliza = 674;

class TfrmLocalizaAluno : public TForm {
public:
    explicit TfrmLocalizaAluno(TComponent* AOwner);

    TPanel* Panel1;
    TLabel* Label1;
    TEdit* matricula;
    TLabel* Label2;
    TEdit* Nome;
    TBitBtn* BitBtn1;
    TBitBtn* BitBtn2;
    TLabel* Label3;
    TXcDBGrid* DsDBGrid1;
    TDBNavigator* DBNavigator1;
    TGdStatusBar* Status;

    void FormShow(TObject* Sender);
    // "Localiza" is enabled while either field holds something.
    void matriculaChange(TObject* Sender);
    void matriculaEnter(TObject* Sender);
    void NomeEnter(TObject* Sender);
    // "Localiza": the search.
    void BitBtn1Click(TObject* Sender);
    void DsDBGrid1DblClick(TObject* Sender);
    // The status bar shows the enrolment status of the current row.
    void DsDBGrid1KeyUp(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void DBNavigator1Click(TObject* Sender, TNavigateBtn Button);
    void FormClose(TObject* Sender, TCloseAction& Action);

private:
    void MostraSituacao();
    void TornaPadrao(TBitBtn* Botao);
    // Shows or hides the result list (its heading, the grid and its navigator).
    void MostraLista(bool Mostra);
};

// The search's statement for the typed number and name: a prefix match on
// the number and a substring match on the name, both escaped, the blanks
// around them left out.
std::string SQLLocalizaAluno(const std::string& Matricula, const std::string& Nome);

extern TfrmLocalizaAluno* frmLocalizaAluno;
