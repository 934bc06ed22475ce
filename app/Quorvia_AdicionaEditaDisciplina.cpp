/*
 * Builds the subject dialog in code and checks its fields when "Salvar" is pressed. The dialog
 * itself stores nothing: the caller learns from the modal result whether to go on and reads the
 * values from the edits. BitBtn1Click collects the first error found, in the order required
 * fields, zero characters, numbers, and with an error it takes back the modal result so that the
 * dialog stays open.
 */
#include "Quorvia_AdicionaEditaDisciplina.h"

#include "DB_uteis.h"
#include "Funcoes_Uteis.h"
#include "Quorvia_Controles.h"
#include "gui/Dialogs.h"
#include "rtl/SysUtils.h"

TfrmAdicionaEditaDisciplina* frmAdicionaEditaDisciplina = nullptr;

TfrmAdicionaEditaDisciplina::TfrmAdicionaEditaDisciplina(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    SetName("frmAdicionaEditaDisciplina");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(400);
    SetClientHeight(176);

    // Creates a label with its edit 16 pixels below. The pointers come by reference, so the call
    // fills the form's own members, and FocusControl ties the label to its edit.
    const auto campo = [this](TLabel*& Rotulo, TEdit*& Edit, const char* NomeRotulo, const char* Nome,
                              const char* Texto, int X, int Y, int W) {
        Rotulo = CriaControle<TLabel>(this, this, NomeRotulo, X, Y, W, 13);
        Rotulo->SetCaption(Texto);
        Edit = CriaControle<TEdit>(this, this, Nome, X, Y + 16, W, 21);
        Rotulo->FocusControl = Edit;
    };
    campo(Label1, CODIGO, "Label1", "CODIGO", "Código", 12, 10, 100);
    CODIGO->SetMaxLength(10);
    campo(Label2, DISCIPLINA, "Label2", "DISCIPLINA", "Disciplina", 120, 10, 268);
    campo(Label3, APELIDO, "Label3", "APELIDO", "Apelido", 12, 56, 200);
    campo(Label4, CR, "Label4", "CR", "Créditos", 220, 56, 80);
    campo(Label5, CH, "Label5", "CH", "Carga Horária", 308, 56, 80);

    BitBtn1 = CriaControle<TBitBtn>(this, this, "BitBtn1", 220, 138, 80, 25);
    BitBtn1->SetCaption("Salvar");
    // The button's result is already set when its OnClick runs; that is why BitBtn1Click has to
    // reset it to refuse.
    BitBtn1->ModalResult = mrYes;
    BitBtn1->SetDefault(true);
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2 = CriaControle<TBitBtn>(this, this, "BitBtn2", 308, 138, 80, 25);
    BitBtn2->SetCaption("Cancelar");
    BitBtn2->ModalResult = mrCancel;
    BitBtn2->Cancel = true;
    EndLoading();
}

void TfrmAdicionaEditaDisciplina::BitBtn1Click(TObject* Sender) {
    std::string erro;
    TEdit* campo = nullptr;
    if (Vazio(CODIGO->GetText())) {
        erro = "Preencha o campo \"Código\".";
        campo = CODIGO;
    } else if (Vazio(DISCIPLINA->GetText())) {
        erro = "Preencha o campo \"Disciplina\".";
        campo = DISCIPLINA;
    }
    // A pasted zero character would be refused only once the dialog had
    // closed, with what was typed gone: it is refused here.
    for (const auto& [edit, rotulo] :
         {std::pair<TEdit*, const char*>{CODIGO, "Código"}, {DISCIPLINA, "Disciplina"}, {APELIDO, "Apelido"}}) {
        if (!erro.empty()) break;
        if (edit->GetText().find('\0') == std::string::npos) continue;
        erro = Format("O campo \"%s\" não pode conter o caractere zero.", rotulo);
        campo = edit;
    }
    if (erro.empty()) {
        for (const auto& [edit, rotulo] : {std::pair<TEdit*, const char*>{CR, "Créditos"}, {CH, "Carga Horária"}}) {
            // Credits and hours may stay blank; only a filled one has to be a whole number.
            if (Vazio(edit->GetText())) continue;
            try {
                // The columns are INT: a number past their range is refused
                // here, with what was typed still in the dialog; so are
                // negative credits or hours, which no subject has (the
                // transcript would print them).
                const int32_t valor = DecimalStrToInt(Trim(edit->GetText()));
                // A typed -3 converts well and is refused here with "Créditos: o valor não pode
                // ser negativo.", while "abc" raises EConvertError and takes the catch below.
                erro = ValorForaDaFaixa(rotulo, valor, TFaixaDeValor::Contagem);
            } catch (const EConvertError& e) {
                erro = Format("%s: %s", rotulo, e.what());
            }
            if (!erro.empty()) {
                campo = edit;
                break;
            }
        }
    }
    // Without an error the result stays mrYes and the dialog closes.
    if (erro.empty()) return;
    SetModalResult(mrNone);
    MessageDlg(erro, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    // Each branch that sets erro also sets campo, so the pointer is not null here.
    if (campo->CanFocus()) campo->SetFocus();
}
