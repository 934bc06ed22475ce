/*
 * Builds the dialog that edits the server name kept in the settings file. Showing it loads the
 * stored name into the edit box, and the save button checks the text and writes it back. Both go
 * through the shared Ini, which AbreIni fills and they empty again before returning.
 */
#include "Quorvia_Configura.h"

#include "Quorvia_Controles.h"
#include "gui/Dialogs.h"
#include "rtl/SysUtils.h"

std::unique_ptr<TIniFile> Ini;
TfrmConfigura* frmConfigura = nullptr;

TfrmConfigura::TfrmConfigura(TComponent* AOwner) : TForm(AOwner) {
    SetName("frmConfigura");
    SetCaption("Configuração do Sistema");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(290);
    SetClientHeight(96);

    Label1 = CriaControle<TLabel>(this, this, "Label1", 12, 12, 60, 13);
    Label1->SetCaption("Servidor");

    Servidor = CriaControle<TEdit>(this, this, "Servidor", 12, 28, 266, 21);
    Label1->FocusControl = Servidor;

    BitBtn1 = CriaControle<TBitBtn>(this, this, "BitBtn1", 116, 62, 78, 25);
    BitBtn1->SetCaption("Salvar");
    BitBtn1->ModalResult = mrOk;
    BitBtn1->SetDefault(true);
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };

    BitBtn2 = CriaControle<TBitBtn>(this, this, "BitBtn2", 200, 62, 78, 25);
    BitBtn2->SetCaption("Cancelar");
    // Needs no handler: closing this way writes nothing, and the next FormShow replaces the
    // abandoned text with the stored name.
    BitBtn2->ModalResult = mrCancel;
    BitBtn2->Cancel = true;

    OnShow = [this](TObject* s) { FormShow(s); };
}

void TfrmConfigura::AbreIni() {
    // The path is rebuilt on each call, so it follows the current folder: in "/srv/app" it gives
    // "/srv/app/Quorvia.ini".
    Ini = std::make_unique<TIniFile>(Format("%s/%s", GetCurrentDir(), ArquivoIni));
}

void TfrmConfigura::FormShow(TObject* Sender) {
    AbreIni();
    // Without a stored name the box shows "localhost", which reaches the file only if the user
    // saves.
    Servidor->SetText(Ini->ReadString(SecaoServidor, "Nome", "localhost"));
    Ini.reset();
}

void TfrmConfigura::BitBtn1Click(TObject* Sender) {
    // A pasted zero character would be saved, and at the next start the
    // program would connect to no server: the window stays open on it.
    if (Servidor->GetText().find('\0') != std::string::npos) {
        // Takes back the button's mrOk, which would otherwise close the window.
        SetModalResult(mrNone);
        MessageDlg("O campo \"Servidor\" não pode conter o caractere zero.", TMsgDlgType::mtError,
                   {TMsgDlgBtn::mbOK});
        return;
    }
    AbreIni();
    Ini->WriteString(SecaoServidor, "Nome", Servidor->GetText());
    Ini.reset();
}
