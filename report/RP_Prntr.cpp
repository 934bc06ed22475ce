/*
 * Keeps the selected printer and paper of the report engine and converts them to page geometry in
 * design units. Binding or selecting a printer refreshes the paper list, from the built-in table
 * for the virtual entry and from the driver for a real printer. A page's own paper comes in
 * through SetPrinterInfo, which stores the paper fields and has SetSettings apply them; a real
 * printer's answer is read back over those fields, so they may differ from what was asked.
 * FillPrinterInfo works from this state and must therefore be called after the paper is set.
 */
#include "report/RP_Prntr.h"

#include <algorithm>
#include <cmath>

#include "gui/Printers.h"

// Sizes are in tenths of a millimetre before any turn to landscape: Letter is 8.5 inches wide,
// 215.9 mm, hence 2159. The codes have a gap after 47, so a row's position is not its code (code
// 50 is at index 47). "Custom" has to stay last, because PaperIndex answers the last entry for a
// code it does not find.
const std::array<TPaperInfo, rpPaperCount> rpPaperTable = {{
    {1, "Letter, 8 1/2 x 11\"", 2159, 2794},
    {2, "Letter small, 8 1/2 x 11\"", 2159, 2794},
    {3, "Tabloid, 11 x 17\"", 2794, 4318},
    {4, "Ledger, 17 x 11\"", 4318, 2794},
    {5, "Legal, 8 1/2 x 14\"", 2159, 3556},
    {6, "Statement, 5 1/2 x 8 1/2\"", 1397, 2159},
    {7, "Executive, 7 1/4 x 10 1/2\"", 1842, 2667},
    {8, "A3 297 x 420 mm", 2970, 4200},
    {9, "A4 210 x 297 mm", 2100, 2970},
    {10, "A4 small sheet, 210 x 297 mm", 2100, 2970},
    {11, "A5 148 x 210 mm", 1480, 2100},
    {12, "B4 250 x 354 mm", 2500, 3540},
    {13, "B5 182 x 257 mm", 1820, 2570},
    {14, "Folio, 8 1/2 x 13\"", 2159, 3302},
    {15, "Quarto Sheet, 215 x 275 mm", 2150, 2750},
    {16, "10 x 14\"", 2540, 3556},
    {17, "11 x 17\"", 2794, 4318},
    {18, "Note, 8 1/2 x 11\"", 2159, 2794},
    {19, "9 Envelope, 3 7/8 x 8 7/8\"", 984, 2254},
    {20, "#10 Envelope, 4 1/8  x 9 1/2\"", 1048, 2413},
    {21, "#11 Envelope, 4 1/2 x 10 3/8\"", 1143, 2635},
    {22, "#12 Envelope, 4 3/4 x 11\"", 1207, 2794},
    {23, "#14 Envelope, 5 x 11 1/2\"", 1270, 2921},
    {24, "C Sheet, 17 x 22\"", 4318, 5588},
    {25, "D Sheet, 22 x 34\"", 5588, 8636},
    {26, "E Sheet, 34 x 44\"", 8636, 11176},
    {27, "DL Envelope, 110 x 220 mm", 1100, 2200},
    {28, "C5 Envelope, 162 x 229 mm", 1620, 2290},
    {29, "C3 Envelope,  324 x 458 mm", 3240, 4580},
    {30, "C4 Envelope,  229 x 324 mm", 2290, 3240},
    {31, "C6 Envelope,  114 x 162 mm", 1140, 1620},
    {32, "C65 Envelope, 114 x 229 mm", 1140, 2290},
    {33, "B4 Envelope,  250 x 353 mm", 2500, 3530},
    {34, "B5 Envelope,  176 x 250 mm", 1760, 2500},
    {35, "B6 Envelope,  176 x 125 mm", 1760, 1250},
    {36, "Italy Envelope, 110 x 230 mm", 1100, 2300},
    {37, "Monarch Envelope, 3 7/8 x 7 1/2\"", 984, 1905},
    {38, "6 3/4 Envelope, 3 5/8 x 6 1/2\"", 920, 1651},
    {39, "US Std Fanfold, 14 7/8 x 11\"", 3778, 2794},
    {40, "German Std Fanfold, 8 1/2 x 12\"", 2159, 3048},
    {41, "German Legal Fanfold, 8 1/2 x 13\"", 2159, 3302},
    {42, "B4 (ISO) 250 x 353 mm", 2500, 3530},
    {43, "Japanese Postcard 100 x 148 mm", 1000, 1480},
    {44, "9 x 11\"", 2286, 2794},
    {45, "10 x 11\"", 2540, 2794},
    {46, "15 x 11\"", 3810, 2794},
    {47, "Envelope Invite 220 x 220 mm", 2200, 2200},
    {50, "Letter Extra 9/275 x 12\"", 2355, 3048},
    {51, "Legal Extra 9/275 x 15\"", 2355, 3810},
    {52, "Tabloid Extra 11.69 x 18\"", 2969, 4572},
    {53, "A4 Extra 9.27 x 12.69\"", 2354, 3223},
    {54, "Letter Transverse 8/275 x 11\"", 2101, 2794},
    {55, "A4 Transverse 210 x 297 mm", 2100, 2970},
    {56, "Letter Extra Transverse 9/275 x 12\"", 2355, 3048},
    {57, "SuperASuperAA4 227 x 356 mm", 2270, 3560},
    {58, "SuperBSuperBA3 305 x 487 mm", 3050, 4870},
    {59, "Letter Plus 8.5 x 12.69\"", 2159, 3223},
    {60, "A4 Plus 210 x 330 mm", 2100, 3300},
    {61, "A5 Transverse 148 x 210 mm", 1480, 2100},
    {62, "B5 (JIS) Transverse 182 x 257 mm", 1820, 2570},
    {63, "A3 Extra 322 x 445 mm", 3220, 4450},
    {64, "A5 Extra 174 x 235 mm", 1740, 2350},
    {65, "B5 (ISO) Extra 201 x 276 mm", 2010, 2760},
    {66, "A2 420 x 594 mm", 4200, 5940},
    {67, "A3 Transverse 297 x 420 mm", 2970, 4200},
    {68, "A3 Extra Transverse 322 x 445 mm", 3220, 4450},
    {256, "Custom", 0, 0},
}};

namespace {
int32_t NearestUnits(double v)
{
    // Under the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    return static_cast<int32_t>(std::nearbyint(v));
}
}  // namespace

TrpPrinter::TrpPrinter()
    : PaperNames(new TStringList), Printers(new TStringList)
{
    // Starts on the virtual entry as the only one in the list. PaperSize is still -1, which
    // matches no table row, so width and height stay 0 until a paper is set.
    SetPrinter(nullptr);
}

TrpPrinter::~TrpPrinter()
{
    delete PaperNames;
    delete Printers;
}

void TrpPrinter::SetPrinter(TPrinter* printer)
{
    Printer = printer;
    Printers->Clear();
    PrinterIndex = 0;
    const int installed = printer ? printer->GetPrinters()->GetCount() : 0;
    if (installed > 0) {
        Printers->Assign(printer->GetPrinters());
        PrinterIndex = printer->GetPrinterIndex();
    }
    Printers->Add("Default printer");
    // The virtual entry goes behind the installed printers so that their indexes equal the
    // platform's: with two printers they are 0 and 1, and this one is 2.
    DefaultPrinterIndex = Printers->GetCount() - 1;
    // A platform printer with no printer chosen, or with its PDF printer
    // chosen, prints to a file: that is the virtual entry (the built-in
    // paper table; the file takes whatever paper the pages have).
    if (installed == 0 || PrinterIndex < 0 || printer->PrintsToFile()) PrinterIndex = DefaultPrinterIndex;
    if (IsVirtual())
        SetSettings();
    else
        GetSettings();
}

void TrpPrinter::SetPrinterIndex(int32_t index)
{
    // Checked before anything is changed, so a refused index leaves the selection as it was.
    if (index < 0 || index >= Printers->GetCount()) throw EPrinter("Printer selected is not valid");
    PrinterIndex = index;
    if (IsVirtual()) {
        SetSettings();
    } else if (Printer && Printer->GetPrinters()->GetCount() > 0) {
        Printer->SetPrinterIndex(index);
        // Known only once the platform has switched to the chosen printer. The platform keeps that
        // printer, while the selection here moves to the virtual entry and its paper table.
        if (Printer->PrintsToFile()) {
            PrinterIndex = DefaultPrinterIndex;
            SetSettings();
        } else {
            GetSettings();
        }
    }
}

void TrpPrinter::GetSettings()
{
    if (!Printer || IsVirtual()) return;
    const TDeviceMode mode = Printer->GetDeviceMode();
    PaperSize = mode.PaperSize;
    // Pixels divided by pixels per inch give inches, and 254 tenths of a millimetre make an inch:
    // 4960 pixels at 600 per inch come to 2099.7, rounded to 2100, the width of A4. The cast keeps
    // the fraction in the division.
    PaperWidth = NearestUnits(static_cast<double>(Printer->GetPhysicalWidth()) / Printer->GetPixelsPerInchX() * 254);
    PaperHeight = NearestUnits(static_cast<double>(Printer->GetPhysicalHeight()) / Printer->GetPixelsPerInchY() * 254);
    // Clears codes left from a longer list, so the entries past PaperCount are 0.
    PaperCodes.fill(0);
    const std::vector<int> codes = Printer->GetPaperCodes();
    const std::vector<std::string> names = Printer->GetPaperNames();
    // The code array holds 256 entries; a driver listing more is cut there.
    PaperCount = static_cast<int32_t>(std::min<std::size_t>(codes.size(), PaperCodes.size()));
    PaperNames->Clear();
    for (int i = 0; i < PaperCount; ++i) {
        PaperCodes[i] = static_cast<uint16_t>(codes[i]);
        // A missing name is added as an empty string, which keeps PaperNames and PaperCodes in
        // step index by index.
        PaperNames->Add(i < static_cast<int>(names.size()) ? names[i] : std::string());
    }
}

void TrpPrinter::SetSettings()
{
    if (IsVirtual() || !Printer) {
        PaperNames->Clear();
        for (int i = 0; i < rpPaperCount; ++i) {
            const TPaperInfo& row = rpPaperTable[i];
            PaperNames->Add(row.Name);
            PaperCodes[i] = static_cast<uint16_t>(row.Typ);
            // A custom paper keeps the width and height it was given, since its table row holds
            // only zeros. A code that is not in the table also leaves the size alone.
            if (PaperSize != rpCustomPaper && PaperSize == row.Typ) {
                PaperWidth = row.X;
                PaperHeight = row.Y;
                // Landscape A4 becomes 2970 by 2100. Custom sizes do not pass through here and are
                // taken as already turned.
                if (Orientation == 1) std::swap(PaperWidth, PaperHeight);
            }
        }
        PaperCount = rpPaperCount;
        return;
    }
    TDeviceMode mode = Printer->GetDeviceMode();
    // Fields tells the driver which members of the device mode to heed; length and width are only
    // added for a custom paper.
    mode.Fields = DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES;
    if (PaperSize == rpCustomPaper) {
        mode.Fields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        // The device mode holds 16-bit lengths, so a custom side can be at most 32767, about 3.27
        // m.
        mode.PaperLength = static_cast<int16_t>(PaperHeight);
        mode.PaperWidth = static_cast<int16_t>(PaperWidth);
    }
    mode.PaperSize = static_cast<int16_t>(PaperSize);
    mode.Orientation = Orientation == 1 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    mode.Copies = 1;
    Printer->SetDeviceMode(mode);
    // The driver may settle on another paper or size, so the fields and the paper list are taken
    // from it again.
    GetSettings();
}

bool TrpPrinter::IsEqual(int32_t pgSize, int32_t pgWidth, int32_t pgHeight, uint8_t pgOr) const
{
    if (pgSize != PaperSize) return false;
    // Width and height only count for a custom paper; for other codes the code stands for the
    // size, so A4 asked for with 0 by 0 still equals a selected A4.
    if (pgSize == rpCustomPaper && (pgWidth != PaperWidth || pgHeight != PaperHeight)) return false;
    return pgOr == Orientation;
}

void TrpPrinter::SetPrinterInfo(int32_t pgSize, int32_t pgWidth, int32_t pgHeight, uint8_t pgOr)
{
    // An unchanged paper returns early, which spares a real printer a new device mode for each
    // page of the same format.
    if (IsEqual(pgSize, pgWidth, pgHeight, pgOr)) return;
    PaperSize = pgSize;
    PaperWidth = pgWidth;
    PaperHeight = pgHeight;
    Orientation = pgOr;
    // Comes after all four fields are stored, because it reads the code, the size and the
    // orientation together.
    SetSettings();
}

void TrpPrinter::FillPrinterInfo(TrpPageMetrics& p) const
{
    if (IsVirtual() || !Printer) {
        // A4 upright, 2100 by 2970, gives 752 by 1071 units. The pixel fields of p are not written
        // on this path.
        p.PPgWidth = NearestUnits(PaperWidth * rpUnitsPerInchX / 254.0);
        p.PPgHeight = NearestUnits(PaperHeight * rpUnitsPerInchY / 254.0);
        // The virtual printer has a margin of 5 mm on each side, 18 units in both directions, so
        // the printable part of A4 is 716 by 1035.
        p.OfsX = NearestUnits(50 * rpUnitsPerInchX / 254.0);
        p.OfsY = NearestUnits(50 * rpUnitsPerInchY / 254.0);
        p.PrnPgWidth = p.PPgWidth - 2 * p.OfsX;
        p.PrnPgHeight = p.PPgHeight - 2 * p.OfsY;
        return;
    }
    // Design units per printer pixel, separate for each direction because both the unit and the
    // resolution can differ: at 600 pixels per inch, 4960 pixels across become 752 units.
    const double fx = rpUnitsPerInchX / Printer->GetPixelsPerInchX();
    const double fy = rpUnitsPerInchY / Printer->GetPixelsPerInchY();
    p.PPgw = Printer->GetPhysicalWidth();
    p.PPgh = Printer->GetPhysicalHeight();
    p.POfx = Printer->GetPhysicalOffsetX();
    p.POfy = Printer->GetPhysicalOffsetY();
    p.PPw = Printer->GetPageWidth();
    p.PPh = Printer->GetPageHeight();
    p.PPgWidth = NearestUnits(p.PPgw * fx);
    p.PPgHeight = NearestUnits(p.PPgh * fy);
    p.OfsX = NearestUnits(p.POfx * fx);
    p.OfsY = NearestUnits(p.POfy * fy);
    p.PrnPgWidth = NearestUnits(p.PPw * fx);
    p.PrnPgHeight = NearestUnits(p.PPh * fy);
}

int32_t TrpPrinter::PaperIndex(int32_t code) const
{
    for (int i = 0; i < PaperCount; ++i)
        if (PaperCodes[i] == code) return i;
    // An unknown code gives the last entry, which is "Custom" in the built-in table. With an empty
    // paper list this is -1, so a caller must check before indexing.
    return PaperCount - 1;
}

std::string TrpPrinter::CurrentPrinterName() const
{
    // An index outside the list gives an empty name instead of an error.
    return PrinterIndex >= 0 && PrinterIndex < Printers->GetCount() ? Printers->Get(PrinterIndex) : std::string();
}

TrpPrinter* rpGlobalPrinter()
{
    // The static object belongs to this function and callers must not delete it. It offers only
    // the virtual entry until SetPrinter binds it to a platform printer.
    static TrpPrinter printer;
    return &printer;
}
