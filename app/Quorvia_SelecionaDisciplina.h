// The picker of optional and extra-curricular subjects for the transcript,
// and the prerequisite checks of every transcript addition.
#pragma once

#include <cstdint>
#include <string>

#include "Quorvia_Componentes.h"
#include "gui/Buttons.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"

// "do aluno" or "da aluna", for the picker's question.
extern std::string TratamentoAluno;

// The prerequisite text's quoted codes, each escaped for SQL, as an IN list
// ("\"A\", \"B\""); empty when the text quotes no code.
std::string ListaDeCodigosSQL(const std::string& PreRequisitos);

class TfrmSelecionaDisciplina : public TForm {
public:
    explicit TfrmSelecionaDisciplina(TComponent* AOwner);

    TPanel* PanelTopo;
    TGdDBGrid* GdDBGrid1;
    TDBNavigator* DBNavigator1;
    TPanel* PanelBaixo;
    TBitBtn* BitBtn1;
    TEdit* Edit1;
    TEdit* Edit2;
    TBitBtn* BitBtn2;

    // "OK!" or the text saying which prerequisite is missing.
    std::string VerificaPreRequisitos(const std::string& Matricula, const std::string& PreRequisitos,
                                      int32_t CreditosCursados);
    // The names of the quoted codes, "; " and a line feed between them and a
    // final ".".
    std::string NomesDasDisciplinas(const std::string& Lista);
    // 0 for a blank list, else one more than the number of commas.
    static int ContaCodigos(const std::string& Lista);
    // Lists the optional ("O") or extra-curricular ("E") subjects for the
    // student and shows the picker when there are any.
    void AbreSelecao(const std::string& Tipo, const std::string& Matricula);

    void BitBtn1Click(TObject* Sender);
    void GdDBGrid1CellClick(TColumn* Column);

private:
    // The list's query for the kind and student ("" for an unknown kind).
    static std::string SQLSelecao(const std::string& Tipo, const std::string& Matricula);

    // What the list was opened for, to read it again after a lost connection.
    std::string FTipo;
    std::string FMatricula;
    // The subject last picked in the list, as stored: the boxes show its
    // code and name with the sign for a zero character, where an edit's
    // text would end.
    std::string FCodigo;
    std::string FNome;
};

extern TfrmSelecionaDisciplina* frmSelecionaDisciplina;
