// The program block: registers the database drivers, creates every window
// once in its fixed order and runs the message loop until the main window
// closes.
#include "Quorvia_Bases.h"
#include "Quorvia_Configura.h"
#include "Quorvia_Login.h"
#include "Quorvia_MenuPrinc.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "gui/Forms.h"

int main() {
    DsRegisterDrivers();
    Application->Initialize();
    Application->SetTitle("Quorvia");
    Application->CreateForm(Jan_Inicial);
    Application->CreateForm(Bases);
    Application->CreateForm(frmConfigura);
    Application->CreateForm(frmLogin);
    Application->Run();
    DoneApplication();
    return 0;
}
