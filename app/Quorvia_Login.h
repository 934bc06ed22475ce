// The login window: user name and password for the database connection.
#pragma once

#include "gui/Buttons.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"

class TfrmLogin : public TForm {
public:
    explicit TfrmLogin(TComponent* AOwner);

    TPanel* Panel1;
    TLabel* Label1;
    TLabel* Label2;
    TEdit* user;
    TEdit* password;
    TBitBtn* LoginBtn;
    TBitBtn* BitBtn1;
    TBitBtn* CancelBtn;

    void FormShow(TObject* Sender);
    // "Entrar" is enabled exactly when the password is not blank.
    void passwordChange(TObject* Sender);
    // "Limpar": empties both fields and goes back to the user name.
    void BitBtn1Click(TObject* Sender);
};

extern TfrmLogin* frmLogin;
