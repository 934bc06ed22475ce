// The printer: the installed printers, the page and its metrics in device
// pixels, the device mode (paper, orientation, copies) and a canvas per
// page. Beside the installed printers the list always holds a PDF printer
// (PdfPrinterName), the default where no printer is installed: it asks for
// the file's name when a document begins.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/Graphics.h"

class QPrinter;

QV_DECLARE_EXCEPTION(EPrinter, Exception);

enum class TPrinterOrientation : uint8_t { poPortrait, poLandscape };

// The device mode's fields (which ones it holds), as a driver reads them.
constexpr uint32_t DM_ORIENTATION = 0x00000001;
constexpr uint32_t DM_PAPERSIZE = 0x00000002;
constexpr uint32_t DM_PAPERLENGTH = 0x00000004;
constexpr uint32_t DM_PAPERWIDTH = 0x00000008;
constexpr uint32_t DM_COPIES = 0x00000100;
constexpr int16_t DMORIENT_PORTRAIT = 1;
constexpr int16_t DMORIENT_LANDSCAPE = 2;
constexpr int16_t DMPAPER_LETTER = 1;
constexpr int16_t DMPAPER_A4 = 9;
constexpr int16_t DMPAPER_USER = 256;

struct TDeviceMode {
    uint32_t Fields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES;
    int16_t Orientation = DMORIENT_PORTRAIT;
    int16_t PaperSize = DMPAPER_A4;
    int16_t PaperLength = 0;   // 0.1 mm, for DMPAPER_USER
    int16_t PaperWidth = 0;    // 0.1 mm, for DMPAPER_USER
    int16_t Copies = 1;
};

class TPrinter : public TObject {
public:
    TPrinter();
    ~TPrinter() override;

    // The name of the PDF printer listed beside the installed ones.
    static constexpr const char* PdfPrinterName = "Imprimir em arquivo PDF";
    // The installed printers, then the PDF printer.
    TStrings* GetPrinters();
    // -1: no entry chosen, pages go to OutputFileName as PDF.
    int GetPrinterIndex() const { return FPrinterIndex; }
    void SetPrinterIndex(int value);
    // Pages go to a PDF file (the PDF printer or no entry chosen).
    bool PrintsToFile() const;
    // The PDF file written. When empty, BeginDoc asks for it through a save
    // dialog (proposing "<document title>.pdf"); giving up there raises EAbort.
    std::string OutputFileName;
    // The print job's title.
    std::string Title;
    // The document's own title, for the next document only (BeginDoc takes
    // it and empties it): a PDF file is titled and proposed under it, while
    // a printer's job keeps Title. Empty: Title.
    std::string DocumentTitle;
    int GetCopies() const { return FDeviceMode.Copies; }
    void SetCopies(int value);
    TPrinterOrientation GetOrientation() const;
    void SetOrientation(TPrinterOrientation value);

    // The device mode in force, and applying one (what the device does not
    // take reads back changed).
    TDeviceMode GetDeviceMode() const;
    void SetDeviceMode(const TDeviceMode& mode);
    // The paper codes the device takes and their names, in the same order.
    std::vector<int> GetPaperCodes() const;
    std::vector<std::string> GetPaperNames() const;

    // Device pixels per inch, the paper's size and where printing starts on
    // it, and the printable page (all in device pixels).
    int GetPixelsPerInchX() const;
    int GetPixelsPerInchY() const;
    int GetPhysicalWidth() const;
    int GetPhysicalHeight() const;
    int GetPhysicalOffsetX() const;
    int GetPhysicalOffsetY() const;
    int GetPageWidth() const;
    int GetPageHeight() const;

    void BeginDoc();
    void NewPage();
    void EndDoc();
    void Abort();
    bool GetPrinting() const { return FPrinting; }
    bool GetAborted() const { return FAborted; }
    int GetPageNumber() const { return FPageNumber; }
    // The canvas of the page being printed (it draws only while printing).
    TCanvas* GetCanvas() const { return FCanvas; }

    QPrinter* QtPrinter() const { return FPrinter.get(); }

private:
    void ApplyDeviceMode();
    std::unique_ptr<QPrinter> FPrinter;
    TStringList* FPrinters = nullptr;
    TCanvas* FCanvas;
    QPainter* FPainter = nullptr;
    TDeviceMode FDeviceMode;
    int FPrinterIndex = -1;
    bool FPrinting = false;
    bool FAborted = false;
    int FPageNumber = 0;
};

// The program's printer, made on first use.
TPrinter* Printer();
// Replaces it (null frees it); returns the previous one, which the caller
// then owns.
TPrinter* SetPrinter(TPrinter* printer);
