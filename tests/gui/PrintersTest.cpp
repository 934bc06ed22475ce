// The printer: paper and orientation through the device mode, page metrics,
// and pages printed to a PDF file when no printer is chosen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <unistd.h>

#include "gui/GuiTest.h"
#include "gui/Printers.h"

using namespace guitest;

namespace {

class PrintersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test process: ctest runs these tests side by side.
        Dir = std::filesystem::temp_directory_path() /
              ("quorvia-printer-" + std::to_string(::getpid()));
        std::filesystem::create_directories(Dir);
        Printer.SetPrinterIndex(-1);   // pages go to a PDF file
        Printer.OutputFileName = (Dir / "pagina.pdf").string();
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }
    std::string Pdf() const {
        std::ifstream file(Printer.OutputFileName, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }
    void SetPaper(int16_t code, int16_t orientation, int16_t width = 0, int16_t length = 0) {
        TDeviceMode mode;
        mode.PaperSize = code;
        mode.Orientation = orientation;
        mode.PaperWidth = width;
        mode.PaperLength = length;
        Printer.SetDeviceMode(mode);
    }
    std::filesystem::path Dir;
    TPrinter Printer;
};

TEST_F(PrintersTest, APageWithTextAndARectangleGoesToAnA4Pdf) {
    SetPaper(DMPAPER_A4, DMORIENT_PORTRAIT);
    Printer.Title = "Histórico";
    Printer.BeginDoc();
    EXPECT_TRUE(Printer.GetPrinting());
    TCanvas* canvas = Printer.GetCanvas();
    canvas->GetFont()->SetSize(14);
    canvas->GetFont()->SetStyle({TFontStyle::fsBold});
    canvas->TextOut(300, 300, "HISTÓRICO PARA SIMPLES CONFERÊNCIA");
    canvas->GetPen()->SetWidth(5);
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    canvas->Rectangle(300, 500, 4000, 1500);
    // A 14-point font on a 600 dpi page: 117 pixels of character height.
    EXPECT_EQ(canvas->GetFont()->GetHeight(), -117);
    Printer.EndDoc();
    EXPECT_FALSE(Printer.GetPrinting());

    const std::string pdf = Pdf();
    ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
    std::smatch box;
    ASSERT_TRUE(std::regex_search(pdf, box, std::regex(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])")));
    EXPECT_NEAR(std::stod(box[1]), 595.3, 1.0);   // 210 mm in points
    EXPECT_NEAR(std::stod(box[2]), 841.9, 1.0);   // 297 mm
    EXPECT_NE(pdf.find("/Count 1"), std::string::npos);
}

TEST_F(PrintersTest, TheDeviceModeSetsPaperOrientationAndMetrics) {
    SetPaper(DMPAPER_A4, DMORIENT_PORTRAIT);
    TDeviceMode mode = Printer.GetDeviceMode();
    EXPECT_EQ(mode.PaperSize, DMPAPER_A4);
    EXPECT_EQ(mode.PaperWidth, 2100);
    EXPECT_EQ(mode.PaperLength, 2970);
    EXPECT_EQ(Printer.GetPixelsPerInchX(), 600);
    // 210 x 297 mm at 600 dpi, within a quarter of a millimetre.
    EXPECT_NEAR(Printer.GetPageWidth(), 4961, 6);
    EXPECT_NEAR(Printer.GetPageHeight(), 7016, 6);
    EXPECT_EQ(Printer.GetPhysicalOffsetX(), 0);

    SetPaper(DMPAPER_A4, DMORIENT_LANDSCAPE);
    EXPECT_EQ(Printer.GetOrientation(), TPrinterOrientation::poLandscape);
    EXPECT_GT(Printer.GetPageWidth(), Printer.GetPageHeight());

    // A size of its own: 100 x 50 mm.
    SetPaper(DMPAPER_USER, DMORIENT_PORTRAIT, 1000, 500);
    mode = Printer.GetDeviceMode();
    EXPECT_EQ(mode.PaperSize, DMPAPER_USER);
    EXPECT_EQ(mode.PaperWidth, 1000);
    EXPECT_EQ(mode.PaperLength, 500);

    const std::vector<int> codes = Printer.GetPaperCodes();
    const std::vector<std::string> names = Printer.GetPaperNames();
    ASSERT_EQ(codes.size(), names.size());
    const auto a4 = std::find(codes.begin(), codes.end(), DMPAPER_A4);
    ASSERT_NE(a4, codes.end());
    EXPECT_EQ(names[static_cast<size_t>(a4 - codes.begin())], "A4");
}

TEST_F(PrintersTest, NewPagesCountAndAbortLeavesNoFile) {
    Printer.BeginDoc();
    Printer.NewPage();
    EXPECT_EQ(Printer.GetPageNumber(), 2);
    EXPECT_THROW(Printer.BeginDoc(), EPrinter);
    Printer.EndDoc();
    EXPECT_NE(Pdf().find("/Count 2"), std::string::npos);
    EXPECT_THROW(Printer.EndDoc(), EPrinter);

    Printer.OutputFileName = (Dir / "abortado.pdf").string();
    Printer.BeginDoc();
    Printer.GetCanvas()->TextOut(10, 10, "x");
    Printer.Abort();
    EXPECT_TRUE(Printer.GetAborted());
    EXPECT_FALSE(std::filesystem::exists(Dir / "abortado.pdf"));
}

// The PDF printer is always listed, after the installed printers, and is
// chosen when no printer is installed; without a file name it asks for one.
TEST(PdfPrinterTest, IsListedLastIsTheDefaultWithoutPrintersAndAsksForTheFile) {
    TPrinter printer;
    TStrings* printers = printer.GetPrinters();
    ASSERT_GE(printers->GetCount(), 1);
    const int pdf = printers->GetCount() - 1;
    EXPECT_EQ(printers->Get(pdf), "Imprimir em arquivo PDF");
    if (printers->GetCount() == 1) {
        EXPECT_EQ(printer.GetPrinterIndex(), pdf);
    }
    printer.SetPrinterIndex(pdf);
    EXPECT_TRUE(printer.PrintsToFile());

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quorvia-pdf-printer-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    TResponderScope dialogs;
    // Cancelled: nothing is printed and nothing is said.
    dialogs.Responder.FileAnswers.push_back(std::nullopt);
    printer.Title = "Quorvia: Histórico / 2024";
    EXPECT_THROW(printer.BeginDoc(), EAbort);
    EXPECT_FALSE(printer.GetPrinting());
    ASSERT_EQ(dialogs.Responder.Files.size(), 1u);
    EXPECT_TRUE(dialogs.Responder.Files[0].Save);
    EXPECT_TRUE(dialogs.Responder.Files[0].OverwritePrompt);
    EXPECT_EQ(dialogs.Responder.Files[0].Title, "Imprimir em arquivo PDF");
    EXPECT_EQ(dialogs.Responder.Files[0].FileName, "Quorvia Histórico  2024.pdf") << "no separators in the name";

    // Answered with a name without its extension: ".pdf" is added.
    dialogs.Responder.FileAnswers.push_back(std::vector<std::string>{(dir / "lista").string()});
    printer.BeginDoc();
    printer.GetCanvas()->TextOut(100, 100, "Lista");
    printer.EndDoc();
    EXPECT_TRUE(std::filesystem::exists(dir / "lista.pdf"));
    EXPECT_TRUE(printer.OutputFileName.empty()) << "the next document asks again";
    std::filesystem::remove_all(dir);
}

// A document title names the next PDF only: the file offered and the PDF's
// title are the document's, the job keeps its own title, and the document
// after it goes back to the job's title.
TEST(PdfPrinterTest, ADocumentTitleNamesTheNextFileAndItsTitle) {
    TPrinter printer;
    printer.SetPrinterIndex(printer.GetPrinters()->GetCount() - 1);
    ASSERT_TRUE(printer.PrintsToFile());
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quorvia-pdf-title-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    TResponderScope dialogs;
    printer.Title = "Motor: Histórico";
    printer.DocumentTitle = "Histórico";
    dialogs.Responder.FileAnswers.push_back(std::vector<std::string>{(dir / "escolhido.pdf").string()});
    printer.BeginDoc();
    EXPECT_TRUE(printer.DocumentTitle.empty());
    printer.GetCanvas()->TextOut(100, 100, "Página");
    printer.EndDoc();
    ASSERT_EQ(dialogs.Responder.Files.size(), 1u);
    EXPECT_EQ(dialogs.Responder.Files[0].FileName, "Histórico.pdf");
    EXPECT_EQ(printer.Title, "Motor: Histórico");
    std::ifstream pdf(dir / "escolhido.pdf", std::ios::binary);
    std::stringstream bytes;
    bytes << pdf.rdbuf();
    // The info dictionary's title, in UTF-16 with its byte-order mark.
    std::string titulo = "\xFE\xFF";
    for (char16_t c : std::u16string(u"Histórico")) titulo += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    EXPECT_NE(bytes.str().find("/Title (" + titulo + ")"), std::string::npos);

    dialogs.Responder.FileAnswers.push_back(std::nullopt);
    EXPECT_THROW(printer.BeginDoc(), EAbort);
    ASSERT_EQ(dialogs.Responder.Files.size(), 2u);
    EXPECT_EQ(dialogs.Responder.Files[1].FileName, "Motor Histórico.pdf");
    std::filesystem::remove_all(dir);
}

}  // namespace
