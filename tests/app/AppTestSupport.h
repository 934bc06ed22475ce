// What the application's tests share: a scratch current folder (the
// settings file lives there) and the windows of the program created as the
// program block creates them.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/Quorvia_AdicionaEditaDisciplina.h"
#include "app/Quorvia_Bases.h"
#include "app/Quorvia_CalcCRA.h"
#include "app/Quorvia_Cadastro.h"
#include "app/Quorvia_CadastroDisciplinas.h"
#include "app/Quorvia_CarregaFotos.h"
#include "app/Quorvia_Configura.h"
#include "app/Quorvia_EditaHistorico.h"
#include "app/Quorvia_EditaObservacao.h"
#include "app/Quorvia_EditaTrancamento.h"
#include "app/Quorvia_ImprimeCarteiraEstudantil.h"
#include "app/Quorvia_Historico.h"
#include "app/Quorvia_InsereDadosTurma.h"
#include "app/Quorvia_LocalizaAluno.h"
#include "app/Quorvia_Login.h"
#include "app/Quorvia_MatriculaExOficio.h"
#include "app/Quorvia_MenuPrinc.h"
#include "app/Quorvia_SelecionaDisciplina.h"
#include "app/Quorvia_TrancaDisciplinas.h"
#include "gui/GuiTest.h"
#include "support/TestClock.h"

// Makes a fresh folder the current one for the life of the object. Window
// grabs still go to "grabs" of the folder the test started in.
class TPastaTemporaria {
public:
    TPastaTemporaria() : FAnterior(std::filesystem::current_path()) {
        setenv("QUORVIA_GRAB_DIR", (FAnterior / "grabs").c_str(), 0);
        std::string modelo = (std::filesystem::temp_directory_path() / "quorvia-app.XXXXXX").string();
        FPasta = mkdtemp(modelo.data());
        std::filesystem::current_path(FPasta);
    }
    ~TPastaTemporaria() {
        std::filesystem::current_path(FAnterior);
        std::filesystem::remove_all(FPasta);
    }
    const std::filesystem::path& Pasta() const { return FPasta; }
    std::filesystem::path Ini() const { return FPasta / "Quorvia.ini"; }
    // Writes the settings file with the given lines.
    void EscreveIni(const std::string& Linhas) const { std::ofstream(Ini()) << Linhas; }

private:
    std::filesystem::path FAnterior;
    std::filesystem::path FPasta;
};

// The main window, the data module and the other windows built so far, in
// the program's order; freed in reverse.
class TJanelas {
public:
    TJanelas() {
        Cria(Jan_Inicial);
        Cria(Bases);
        Cria(frmConfigura);
        Cria(frmLocalizaAluno);
        Cria(frmCadastro);
        Cria(frmHistorico);
        Cria(frmEditaHistorico);
        Cria(frmEditaObservacao);
        Cria(frmCalculaCRA);
        Cria(frmTrancaDisciplinas);
        Cria(frmTrancamento);
        Cria(frmCarregaFotos);
        Cria(frmSelecionaDisciplina);
        Cria(frmInsereDadosTurma);
        Cria(frmMatriculaExOficio);
        Cria(frmImprimeCarteraEstudantil);
        Cria(frmLogin);
        Cria(frmCadDisciplinas);
        Cria(frmAdicionaEditaDisciplina);
    }
    ~TJanelas() {
        Libera(frmAdicionaEditaDisciplina);
        Libera(frmCadDisciplinas);
        Libera(frmLogin);
        Libera(frmImprimeCarteraEstudantil);
        Libera(frmMatriculaExOficio);
        Libera(frmInsereDadosTurma);
        Libera(frmSelecionaDisciplina);
        Libera(frmCarregaFotos);
        Libera(frmTrancamento);
        Libera(frmTrancaDisciplinas);
        Libera(frmCalculaCRA);
        Libera(frmEditaObservacao);
        Libera(frmEditaHistorico);
        Libera(frmHistorico);
        Libera(frmCadastro);
        Libera(frmLocalizaAluno);
        Libera(frmConfigura);
        Libera(Bases);
        Libera(Jan_Inicial);
    }

private:
    template <typename T>
    static void Cria(T*& Instancia) {
        Instancia = new T(nullptr);
        Instancia->AfterConstruction();
    }
    template <typename T>
    static void Libera(T*& Instancia) {
        Instancia->BeforeDestruction();
        delete Instancia;
        Instancia = nullptr;
    }
};

// Answers the login window: types the user name and password and presses
// "Entrar", or presses "Cancelar" when Cancela is set.
inline void RespondeLogin(TCustomForm* Form, const std::string& Usuario, const std::string& Senha,
                          bool Cancela = false) {
    auto* login = dynamic_cast<TfrmLogin*>(Form);
    ASSERT_NE(login, nullptr);
    if (Cancela) {
        guitest::Click(login->CancelBtn);
        return;
    }
    guitest::TypeText(login->user, Usuario);
    guitest::TypeText(login->password, Senha);
    ASSERT_TRUE(login->LoginBtn->GetEnabled());
    guitest::Click(login->LoginBtn);
}
