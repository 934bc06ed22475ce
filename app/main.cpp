// The program block: registers the database drivers, creates every window
// once in its fixed order and runs the message loop until the main window
// closes.
#include "Quorvia_AdicionaEditaDisciplina.h"
#include "Quorvia_Bases.h"
#include "Quorvia_Cadastro.h"
#include "Quorvia_CadastroDisciplinas.h"
#include "Quorvia_CarregaFotos.h"
#include "Quorvia_EditaTrancamento.h"
#include "Quorvia_ImprimeCarteiraEstudantil.h"
#include "Quorvia_TrancaDisciplinas.h"
#include "Quorvia_CalcCRA.h"
#include "Quorvia_Configura.h"
#include "Quorvia_EditaHistorico.h"
#include "Quorvia_EditaObservacao.h"
#include "Quorvia_Historico.h"
#include "Quorvia_InsereDadosTurma.h"
#include "Quorvia_LocalizaAluno.h"
#include "Quorvia_Login.h"
#include "Quorvia_MatriculaExOficio.h"
#include "Quorvia_MenuPrinc.h"
#include "Quorvia_SelecionaDisciplina.h"
#include "controls/extended/BdeUtils.h"
#include "controls/extended/VCLUtils.h"
#include "controls/extended/vgDBUtl.h"
#include "controls/standard/ScCtlUtils.h"
#include "controls/themed/ThFramework.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "gui/Forms.h"
#include "gui/QtSupport.h"
#include "report/RP_Report.h"
#include "report/RP_View.h"
#include "report/designer/RP_Desgn.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool Definida(const char* Nome) {
    const char* valor = std::getenv(Nome);
    return valor && *valor;
}

}  // namespace

int main() {
    // Without a display the windows have nowhere to go: say so in one line
    // before anything of the window system starts.
    if (!Definida("DISPLAY") && !Definida("WAYLAND_DISPLAY") && !Definida("QT_QPA_PLATFORM")) {
        std::fputs("Quorvia: é preciso uma tela gráfica (DISPLAY ou WAYLAND_DISPLAY) para abrir as janelas; "
                   "scripts/run inicia uma, com um servidor VNC.\n",
                   stderr);
        return 1;
    }
    DsRegisterDrivers();
    Application->Initialize();
    // The control libraries (drawing helpers, dataset locate, drag cursors,
    // the themed controls' application object and theme binding) and the
    // report engine (language, printer) with the preview the windows print
    // through; the cursors and glyphs need the application in place.
    VCLUtilsStartup();
    RegisterDBLocate();
    VgDBUtlStartup();
    RegisterDragCursors();
    ThFrameworkStartup();
    rpStartup();
    rpRegisterPreview();
    // The report designer's one window, before the application's windows;
    // its settings go under the title the application has now.
    rpDesignerStartup();
    // Qt's own texts in the standard dialogs in Portuguese.
    InstallQtTranslations();
    Application->SetTitle("Quorvia");
    Application->CreateForm(Jan_Inicial);
    Application->CreateForm(Bases);
    Application->CreateForm(frmConfigura);
    Application->CreateForm(frmLocalizaAluno);
    Application->CreateForm(frmCadastro);
    Application->CreateForm(frmHistorico);
    Application->CreateForm(frmEditaHistorico);
    Application->CreateForm(frmEditaObservacao);
    Application->CreateForm(frmCalculaCRA);
    Application->CreateForm(frmTrancaDisciplinas);
    Application->CreateForm(frmTrancamento);
    Application->CreateForm(frmCarregaFotos);
    Application->CreateForm(frmSelecionaDisciplina);
    Application->CreateForm(frmInsereDadosTurma);
    Application->CreateForm(frmMatriculaExOficio);
    Application->CreateForm(frmImprimeCarteraEstudantil);
    Application->CreateForm(frmLogin);
    Application->CreateForm(frmCadDisciplinas);
    Application->CreateForm(frmAdicionaEditaDisciplina);
    Application->Run();
    rpDesignerShutdown();
    DoneApplication();
    ThFrameworkShutdown();
    return 0;
}
