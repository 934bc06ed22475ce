// Student ID cards: prints the cards of every active student with a photo,
// or of a typed list, through a layout file the user chooses; also the
// withdrawal-control list and the list of active students without a photo,
// whose layouts lie in the card layout's folder.
#pragma once

#include <string>
#include <vector>

#include "Quorvia_Componentes.h"
#include "gui/Buttons.h"
#include "gui/ComCtrls.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"

class TrpReport;
class TrpDBDataSet;
class TrpBarCodeObject;
class TrpRichObject;
class TrpDesigner;

// The report designer's template folder: "Modelos" in the program's folder.
inline constexpr char PastaDeModelos[] = "Modelos";

inline constexpr char ArquivoControleDeRetirada[] = "CarteiraEstudantil_ControleDeRetirada.rlf";
inline constexpr char ArquivoAlunosSemFoto[] = "CarteiraEstudantil_AlunosSemFoto.rlf";

// The card data's SQL: every active student with a photo (Selecionados
// empty) or those of the list (each number already escaped), by name, with
// the validity text as VALIDADE.
std::string SQLCarteiras(const std::string& Validade, const std::vector<std::string>& Selecionados, bool Todos);

class TfrmImprimeCarteraEstudantil : public TForm {
public:
    explicit TfrmImprimeCarteraEstudantil(TComponent* AOwner);

    TLabel* Label1;
    TScFilenameEdit* NomeCarteira;
    TBitBtn* BitBtn1;
    TLabel* Label3;
    TDateTimePicker* Validade;
    TGroupBox* GroupBox1;
    TScRadioButton* ImprimeTodos;
    TScRadioButton* ImprimeSelecionados;
    TLabel* Label2;
    TEdit* Edit1;
    TBitBtn* AdMatricula;
    TScListView* AlunosSelecionados;
    TBitBtn* BitBtn2;
    TBitBtn* ImprimeControle;
    TButton* Button1;
    TrpReport* rpReport1;
    TrpDBDataSet* rpDBDataSet1;
    TrpBarCodeObject* rpBarCodeObject1;
    TrpRichObject* rpRichObject1;
    TrpDesigner* rpDesigner1;

    void FormShow(TObject* Sender);
    void NomeCarteiraAfterDialog(TObject* Sender, std::string& Name, bool& Action);
    void BitBtn1Click(TObject* Sender);
    void ImprimeTodosClick(TObject* Sender);
    void ImprimeSelecionadosClick(TObject* Sender);
    void AdMatriculaClick(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void ImprimeControleClick(TObject* Sender);
    void Button1Click(TObject* Sender);

private:
    // Enables the controls of the typed list.
    void HabilitaSelecao(bool Habilita);
    // The cards' SQL for the window's choice: the listed students when
    // "Dos alunos abaixo selecionados:" is chosen and the list holds any,
    // otherwise every active student with a photo.
    std::string SQLDaSelecao();
    // A layout in the folder of the card layout.
    std::string ArquivoNaPastaDaCarteira(const std::string& Nome);
    // Loads the layout and shows it (prepare and preview).
    void MostraRelatorio(const std::string& Arquivo);
};

extern TfrmImprimeCarteraEstudantil* frmImprimeCarteraEstudantil;
