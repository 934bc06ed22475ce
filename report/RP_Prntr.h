// The report printer: the paper table, paper selection and the page
// geometry in design units (93/1.022 units per inch across, 93/1.015 down;
// paper sizes in tenths of a millimetre).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "rtl/Classes.h"

class TPrinter;

constexpr double rpUnitsPerInchX = 93.0 / 1.022;
constexpr double rpUnitsPerInchY = 93.0 / 1.015;
constexpr int32_t rpCustomPaper = 256;
constexpr int32_t rpPaperA4 = 9;

struct TPaperInfo {
    int32_t Typ;
    const char* Name;
    int32_t X, Y;   // 0.1 mm
};

constexpr int rpPaperCount = 67;
extern const std::array<TPaperInfo, rpPaperCount> rpPaperTable;

// A page's geometry on the selected printer.
struct TrpPageMetrics {
    int32_t PPgw = 0, PPgh = 0;       // paper in printer pixels
    int32_t PPgWidth = 0, PPgHeight = 0;   // paper in design units
    int32_t POfx = 0, POfy = 0;       // printable offsets in printer pixels
    int32_t OfsX = 0, OfsY = 0;       // printable offsets in design units
    int32_t PPw = 0, PPh = 0;         // printable size in printer pixels
    int32_t PrnPgWidth = 0, PrnPgHeight = 0;   // printable size in design units
};

// The printer the report engine lays pages out for. The last entry of
// Printers, "Default printer", is a virtual printer with the built-in paper
// table, so reports can be designed, formed and previewed without a printer
// installed.
class TrpPrinter : public TObject {
public:
    TrpPrinter();
    ~TrpPrinter() override;

    // The platform printer it is bound to (not owned; null: only the
    // virtual entry).
    TPrinter* Printer = nullptr;

    TStringList* PaperNames;
    TStringList* Printers;
    int32_t PrinterIndex = 0;
    int32_t DefaultPrinterIndex = 0;
    uint8_t Orientation = 0;
    int32_t PaperSize = -1;
    int32_t PaperWidth = 0, PaperHeight = 0;
    std::array<uint16_t, 256> PaperCodes{};
    int32_t PaperCount = 0;

    // Binds to a platform printer: its printers, then "Default printer";
    // the platform's current printer becomes the selection.
    void SetPrinter(TPrinter* printer);
    // An index outside Printers raises EPrinter.
    void SetPrinterIndex(int32_t index);
    // Reads back the paper, its size and the paper list of the selected
    // real printer.
    void GetSettings();
    // Applies the paper fields: the built-in table for the virtual entry,
    // the device mode for a real printer (then reads back what it took).
    void SetSettings();
    bool IsVirtual() const { return PrinterIndex == DefaultPrinterIndex; }
    bool IsEqual(int32_t pgSize, int32_t pgWidth, int32_t pgHeight, uint8_t pgOr) const;
    void SetPrinterInfo(int32_t pgSize, int32_t pgWidth, int32_t pgHeight, uint8_t pgOr);
    void FillPrinterInfo(TrpPageMetrics& p) const;
    int32_t PaperIndex(int32_t code) const;
    // The name of the selected entry.
    std::string CurrentPrinterName() const;
};

// The one report printer of the program, made at its first use.
TrpPrinter* rpGlobalPrinter();
