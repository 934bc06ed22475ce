// The settings window and the settings file "Quorvia.ini" of the current
// folder, which every reader opens afresh with AbreIni and releases at once.
#pragma once

#include <memory>

#include "gui/Buttons.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"
#include "rtl/IniFiles.h"

inline constexpr char ArquivoIni[] = "Quorvia.ini";
inline constexpr char SecaoServidor[] = "Servidor";

// The settings file while one operation reads or writes it; reset it when done.
extern std::unique_ptr<TIniFile> Ini;

class TfrmConfigura : public TForm {
public:
    explicit TfrmConfigura(TComponent* AOwner);

    TLabel* Label1;
    TEdit* Servidor;
    TBitBtn* BitBtn1;
    TBitBtn* BitBtn2;

    // Opens "Quorvia.ini" of the current folder afresh in Ini.
    void AbreIni();

    void FormShow(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
};

extern TfrmConfigura* frmConfigura;
