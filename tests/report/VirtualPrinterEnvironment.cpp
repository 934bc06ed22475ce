// Every report test lays pages out on the engine's virtual printer: page
// sizes and the print commands must not depend on the printers a machine
// happens to have installed (a real printer's paper gives other metrics).
#include <gtest/gtest.h>

#include "gui/Printers.h"
#include "report/RP_Prntr.h"

namespace {

class VirtualPrinterEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        TPrinter* printer = Printer();
        printer->SetPrinterIndex(-1);    // the PDF file
        printer->GetPrinters()->Clear();  // no installed printer is listed
        rpGlobalPrinter()->SetPrinter(printer);
    }
};

[[maybe_unused]] ::testing::Environment* const gVirtualPrinter =
    ::testing::AddGlobalTestEnvironment(new VirtualPrinterEnvironment);

}  // namespace
