#include "Quorvia_CalcCRA.h"

#include "DB_uteis.h"
#include "Funcoes_Uteis.h"
#include "Quorvia_Bases.h"
#include "Quorvia_CalculaCRA.h"
#include "Quorvia_Controles.h"
#include "Quorvia_MenuPrinc.h"
#include "gui/Dialogs.h"
#include "rtl/SysUtils.h"

TfrmCalculaCRA* frmCalculaCRA = nullptr;

TfrmCalculaCRA::TfrmCalculaCRA(TComponent* AOwner) : TForm(AOwner) {
    SetName("frmCalculaCRA");
    SetCaption("Cálculo do C.R.A.");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poDesktopCenter);
    SetClientWidth(360);
    SetClientHeight(190);

    Individual = CriaControle<TThRadioButton>(this, this, "Individual", 16, 12, 120, 20);
    Individual->SetCaption("Individual");
    Individual->GetAlignment()->SetAlignment(TThAlignment::agTopLeft);
    Individual->GetAlignment()->SetSpacing(4);
    Individual->SetChecked(false);
    Individual->SetTabOrder(0);
    Individual->OnClick = [this](TObject* s) { IndividualClick(s); };
    Coletivo = CriaControle<TThRadioButton>(this, this, "Coletivo", 180, 12, 120, 20);
    Coletivo->SetCaption("Coletivo");
    Coletivo->GetAlignment()->SetAlignment(TThAlignment::agTopLeft);
    Coletivo->GetAlignment()->SetSpacing(4);
    Coletivo->SetChecked(false);
    Coletivo->SetTabOrder(1);
    Coletivo->OnClick = [this](TObject* s) { ColetivoClick(s); };

    Label2 = CriaControle<TLabel>(this, this, "Label2", 16, 44, 80, 14);
    Label2->SetCaption("Matrícula");
    Label2->SetEnabled(false);
    Edit1 = CriaControle<TEdit>(this, this, "Edit1", 16, 60, 100, 22);
    Edit1->SetCharCase(TEditCharCase::ecUpperCase);
    Edit1->SetEnabled(false);
    Edit1->OnChange = [this](TObject* s) { Edit1Change(s); };

    Label1 = CriaControle<TLabel>(this, this, "Label1", 16, 94, 328, 14);
    Label1->SetCaption("Cálculo do CRA (Parado)");
    Label1->SetEnabled(false);
    Progresso = CriaControle<TProgressBar>(this, this, "Progresso", 16, 112, 328, 18);
    Progresso->SetMin(0);
    Progresso->SetMax(100);
    Progresso->SetEnabled(false);

    BitBtn1 = CriaControle<TBitBtn>(this, this, "BitBtn1", 164, 150, 86, 28);
    BitBtn1->SetCaption("Calcular");
    BitBtn1->SetDefault(true);
    BitBtn1->SetEnabled(false);
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2 = CriaControle<TBitBtn>(this, this, "BitBtn2", 258, 150, 86, 28);
    BitBtn2->SetCaption("Cancelar");
    BitBtn2->Cancel = true;
    BitBtn2->SetEnabled(false);
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };

    OnShow = [this](TObject* s) { FormShow(s); };
}

void TfrmCalculaCRA::FormShow(TObject* Sender) {
    BitBtn1->SetEnabled(false);
    BitBtn2->SetEnabled(false);
    Individual->SetChecked(false);
    Coletivo->SetChecked(false);
    // Neither choice ticked: the number box disabled, grey and empty (a
    // number left from the last use would sit there with "Calcular" off).
    Label2->SetEnabled(false);
    Edit1->SetEnabled(false);
    Edit1->SetText("");
    Edit1->SetColor(clBtnFace);
    // Nor is the number box (or a choice) of the last opening still the
    // form's active control: an arrow key pressed before any click would
    // move from it and tick a choice.
    SetActiveControl(nullptr);
}

void TfrmCalculaCRA::IndividualClick(TObject* Sender) {
    Label2->SetEnabled(Individual->GetChecked());
    Edit1->SetEnabled(Individual->GetChecked());
    // White only while it takes a number: a click that unticks the choice
    // (the window's opening unticks both) leaves it grey.
    Edit1->SetColor(Individual->GetChecked() ? clWhite : clBtnFace);
    // Turned from the collective run, "Calcular" waits for a number again.
    if (Individual->GetChecked()) BitBtn1->SetEnabled(Preenchido(Edit1->GetText()));
    Label1->SetEnabled(Coletivo->GetChecked());
    Progresso->SetEnabled(Coletivo->GetChecked());
    if (Edit1->CanFocus()) Edit1->SetFocus();
}

void TfrmCalculaCRA::ColetivoClick(TObject* Sender) {
    Label1->SetEnabled(Coletivo->GetChecked());
    Progresso->SetEnabled(Coletivo->GetChecked());
    BitBtn1->SetEnabled(Coletivo->GetChecked());
    Label2->SetEnabled(Individual->GetChecked());
    Edit1->SetEnabled(Individual->GetChecked());
    Edit1->SetColor(clBtnFace);
}

void TfrmCalculaCRA::Edit1Change(TObject* Sender) { BitBtn1->SetEnabled(Preenchido(Edit1->GetText())); }

void TfrmCalculaCRA::BitBtn1Click(TObject* Sender) {
    if (Individual->GetChecked()) {
        // A mistyped number would get a row of zeros: it is reported instead.
        std::string numero = Trim(Edit1->GetText());
        if (!AbreSQL(Bases->Query, Format("SELECT MATRICULA FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"%s\"",
                                          TextoSQL(numero)))) {
            MessageDlg(Format("Número de matrícula \"%s\" não encontrado!", numero), TMsgDlgType::mtError,
                       {TMsgDlgBtn::mbOK});
            return;
        }
        // The student the server found (a number typed with an accent the
        // comparison ignores is his): his figures go under his number as
        // stored, not a row under the number typed.
        numero = Bases->Query->FieldByName("MATRICULA")->GetAsString();
        try {
            Jan_Inicial->AtualizaCRA(numero);
        } catch (const EFigurasIncertas&) {
            AvisaFigurasIncertas(numero);
        }
        return;
    }
    if (!Coletivo->GetChecked()) return;
    Interromper = false;
    BitBtn1->SetEnabled(false);
    BitBtn2->SetEnabled(true);
    try {
        CalculaTodos();
    } catch (...) {
        // Stopped by an error (the server gone, say): told as interrupted,
        // and the run can be started again.
        Label1->SetCaption("Cálculo interrompido!");
        BitBtn1->SetEnabled(true);
        BitBtn2->SetEnabled(false);
        try {
            throw;
        } catch (const EFigurasIncertas&) {
            AvisaFigurasIncertas(EmCalculo);
        }
    }
}

void TfrmCalculaCRA::AvisaFigurasIncertas(const std::string& Numero) {
    MessageDlg(Format("O CRA e os demais números do aluno \"%s\" podem ter sido gravados: a conexão com o servidor "
                      "do banco de dados caiu antes que ele respondesse.\r\nEles serão calculados de novo no "
                      "próximo uso do histórico do aluno, ou calcule-os de novo quando o servidor responder.",
                      TextoVisivel(Numero)),
               TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
}

void TfrmCalculaCRA::CalculaTodos() {
    TDsQuery* alunos = Bases->Query3;
    AbreSQL(alunos, "SELECT MATRICULA FROM quorvdb.CAD_ALUNOS WHERE MATRICULA != \"\" ORDER BY MATRICULA");
    Progresso->SetMin(alunos->GetRecNo());
    Progresso->SetMax(alunos->GetRecordCount());
    while (true) {
        if (alunos->GetEof()) {
            Label1->SetCaption("Cálculo concluído.");
            return;
        }
        Application->ProcessMessages();
        if (Interromper) {
            Label1->SetCaption("Cálculo interrompido!");
            BitBtn1->SetEnabled(true);
            BitBtn2->SetEnabled(false);
            return;
        }
        const std::string matricula = alunos->FieldByName("MATRICULA")->GetAsString();
        Label1->SetCaption(
            Format("Calculando CRA Registro %d/%d (%s)", alunos->GetRecNo(), alunos->GetRecordCount(), matricula));
        Progresso->SetPosition(alunos->GetRecNo());
        EmCalculo = matricula;
        Jan_Inicial->AtualizaCRA(matricula);
        Application->ProcessMessages();
        alunos->Next();
    }
}

void TfrmCalculaCRA::BitBtn2Click(TObject* Sender) { Interromper = true; }
