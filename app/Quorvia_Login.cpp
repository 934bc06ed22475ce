/*
 * Builds the login window in code and hands back what was typed, without checking any credentials
 * itself. The constructor lays out the controls and wires their events; FormShow resets them at
 * each showing. LoginBtn and CancelBtn end the dialog through their modal results, and the text
 * stays readable in the public edits user and password until the next showing.
 */
#include "Quorvia_Login.h"

#include "Funcoes_Uteis.h"
#include "Quorvia_Controles.h"

// Stays null until code outside the constructor assigns it.
TfrmLogin* frmLogin = nullptr;

TfrmLogin::TfrmLogin(TComponent* AOwner) : TForm(AOwner) {
    // The layout is being loaded: the first focused control can be named
    // before the window shows.
    BeginLoading();
    SetName("frmLogin");
    SetCaption("Sistema de Quorvia");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetBorderIcons({});
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(300);
    SetClientHeight(150);

    Panel1 = CriaControle<TPanel>(this, this, "Panel1", 0, 0, 300, 33);
    Panel1->SetAlign(TAlign::alTop);
    Panel1->SetColor(clWhite);
    Panel1->GetFont()->SetStyle({TFontStyle::fsBold});
    Panel1->SetCaption("Identificação de usuário");

    Label1 = CriaControle<TLabel>(this, this, "Label1", 24, 50, 60, 13);
    Label1->SetCaption("Usuário:");
    user = CriaControle<TEdit>(this, this, "user", 90, 46, 186, 21);
    Label1->FocusControl = user;

    Label2 = CriaControle<TLabel>(this, this, "Label2", 24, 80, 60, 13);
    Label2->SetCaption("Senha:");
    password = CriaControle<TEdit>(this, this, "password", 90, 76, 186, 21);
    password->SetPasswordChar('*');
    password->OnChange = [this](TObject* s) { passwordChange(s); };
    Label2->FocusControl = password;

    LoginBtn = CriaControle<TBitBtn>(this, this, "LoginBtn", 24, 114, 80, 25);
    LoginBtn->SetCaption("Entrar");
    LoginBtn->ModalResult = mrOk;
    LoginBtn->SetDefault(true);

    // Has no ModalResult, so clicking it leaves the window open for another try.
    BitBtn1 = CriaControle<TBitBtn>(this, this, "BitBtn1", 110, 114, 80, 25);
    BitBtn1->SetCaption("Limpar");
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };

    CancelBtn = CriaControle<TBitBtn>(this, this, "CancelBtn", 196, 114, 80, 25);
    CancelBtn->SetCaption("Cancelar");
    CancelBtn->ModalResult = mrCancel;
    CancelBtn->Cancel = true;

    SetActiveControl(user);
    OnShow = [this](TObject* s) { FormShow(s); };
    EndLoading();
}

void TfrmLogin::FormShow(TObject* Sender) {
    // Set directly, so the button's state does not depend on the clearing below raising OnChange.
    LoginBtn->SetEnabled(false);
    user->SetText("");
    password->SetText("");
}

// The user name plays no part: an empty user with password "x" still enables the button.
void TfrmLogin::passwordChange(TObject* Sender) { LoginBtn->SetEnabled(Preenchido(password->GetText())); }

void TfrmLogin::BitBtn1Click(TObject* Sender) {
    user->SetText("");
    password->SetText("");
    user->SetFocus();
}
