/*
 * Collects semester, year and class for one new transcript row, or just the mark of an
 * equivalence. The state of the Confirma button is the dialog's own check: AnoChange enables it
 * when all three are given, EquivClick when the box is ticked. Whether the year is well formed is
 * not tested on closing; DadosInvalidos answers that for the code that opened the dialog, which
 * also reads the values through the trimmed getters. FormShow empties everything before each
 * showing unless MantemDigitado was set beforehand.
 */
#include "Quorvia_InsereDadosTurma.h"

#include <algorithm>

#include "Funcoes_Uteis.h"
#include "Quorvia_Controles.h"
#include "rtl/SysUtils.h"

TfrmInsereDadosTurma* frmInsereDadosTurma = nullptr;

TfrmInsereDadosTurma::TfrmInsereDadosTurma(TComponent* AOwner) : TForm(AOwner) {
    SetName("frmInsereDadosTurma");
    SetCaption("Entre com a informação de turma");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(330);
    SetClientHeight(230);

    Semestre = CriaControle<TRadioGroup>(this, this, "Semestre", 8, 8, 180, 44);
    Semestre->SetCaption(" Semestre ");
    Semestre->SetColumns(2);
    Semestre->GetItems()->Add("Primeiro");
    Semestre->GetItems()->Add("Segundo");
    // The semester, the year and the class share one handler, since each change can complete the
    // set or break it.
    Semestre->OnClick = [this](TObject* s) { AnoChange(s); };

    LabelAno = CriaControle<TLabel>(this, this, "LabelAno", 196, 8, 40, 14);
    LabelAno->SetCaption("Ano");
    Ano = CriaControle<TEdit>(this, this, "Ano", 196, 24, 56, 22);
    Ano->OnChange = [this](TObject* s) { AnoChange(s); };
    LabelTurma = CriaControle<TLabel>(this, this, "LabelTurma", 260, 8, 40, 14);
    LabelTurma->SetCaption("Turma");
    Turma = CriaControle<TEdit>(this, this, "Turma", 260, 24, 60, 22);
    Turma->SetCharCase(TEditCharCase::ecUpperCase);
    Turma->OnChange = [this](TObject* s) { AnoChange(s); };

    GroupDisciplina = CriaControle<TGroupBox>(this, this, "GroupDisciplina", 8, 60, 314, 90);
    GroupDisciplina->SetCaption(" Para a disciplina ");
    Codigo = CriaControle<TLabel>(this, GroupDisciplina, "Codigo", 10, 20, 290, 16);
    Codigo->GetFont()->SetStyle({TFontStyle::fsBold});
    Descricao = CriaControle<TLabel>(this, GroupDisciplina, "Descricao", 10, 40, 290, 44);
    Descricao->SetWordWrap(true);

    Equiv = CriaControle<TCheckBox>(this, this, "Equiv", 8, 160, 150, 20);
    Equiv->SetCaption("Equivalência");
    Equiv->OnClick = [this](TObject* s) { EquivClick(s); };

    BitBtn1 = CriaControle<TBitBtn>(this, this, "BitBtn1", 150, 192, 82, 28);
    BitBtn1->SetCaption("Confirma");
    // A click closes the dialog with this result at once, so the button must be enabled only when
    // the input is complete.
    BitBtn1->ModalResult = mrOk;
    BitBtn1->SetEnabled(false);
    BitBtn2 = CriaControle<TBitBtn>(this, this, "BitBtn2", 240, 192, 82, 28);
    BitBtn2->SetCaption("Cancela");
    BitBtn2->ModalResult = mrCancel;

    OnShow = [this](TObject* s) { FormShow(s); };
}

// The index is -1 with nothing chosen, which gives "0"; "Segundo" has index 1 and gives "2".
std::string TfrmInsereDadosTurma::SemestreEscolhido() const { return IntToStr(Semestre->GetItemIndex() + 1); }

std::string TfrmInsereDadosTurma::AnoDigitado() const { return Trim(Ano->GetText()); }

std::string TfrmInsereDadosTurma::TurmaDigitada() const { return Trim(Turma->GetText()); }

// Judges the year alone, as the button already asks for a semester and a class. A year typed along
// with an equivalence is checked too.
std::string TfrmInsereDadosTurma::DadosInvalidos() const {
    const std::string ano = AnoDigitado();
    // Blank only for an equivalence, which the button lets through without it.
    if (ano.empty()) return "";
    // "2024" passes; "24" fails on its length and "202A" on its last character.
    const bool quatroDigitos = ano.size() == 4 && std::all_of(ano.begin(), ano.end(), [](char c) {
                                   return c >= '0' && c <= '9';
                               });
    if (quatroDigitos) return "";
    return Format("'%s' não é um ano válido: informe o ano com quatro dígitos.", Ano->GetText());
}

void TfrmInsereDadosTurma::FormShow(TObject* Sender) {
    if (MantemDigitado) {
        // The flag serves one showing only. The button keeps its state as well, so the same data
        // can be confirmed again at once.
        MantemDigitado = false;
        return;
    }
    // Each addition starts unticked: an equivalence is chosen for one
    // addition, never carried into the next one.
    Equiv->SetChecked(false);
    Semestre->SetItemIndex(-1);
    Ano->SetText("");
    Turma->SetText("");
    // Comes last because the resets above can fire the change handlers, which set this button
    // themselves.
    BitBtn1->SetEnabled(false);
}

void TfrmInsereDadosTurma::AnoChange(TObject* Sender) {
    // A ticked equivalence needs none of the three fields, so typing in them must not disable the
    // button.
    if (Equiv->GetChecked()) return;
    BitBtn1->SetEnabled(Preenchido(Ano->GetText()) && Preenchido(Turma->GetText()) &&
                        Semestre->GetItemIndex() >= 0);
}

// Ticking the box is enough to confirm, with semester, year and class left blank.
void TfrmInsereDadosTurma::EquivClick(TObject* Sender) { BitBtn1->SetEnabled(Equiv->GetChecked()); }
