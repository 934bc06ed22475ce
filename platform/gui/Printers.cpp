/*
 * Wraps a QPrinter as a printer object with a device list, page settings and a document that a
 * canvas draws on. The wanted settings live in FDeviceMode and ApplyDeviceMode pushes them into
 * the QPrinter, while the page getters ask the QPrinter what it uses. A document runs from
 * BeginDoc through NewPage to EndDoc or Abort, and for that time a QPainter is attached to the
 * canvas. An index of -1 or the list's PDF entry prints to a file. One shared instance is made on
 * first use.
 */
#include "gui/Printers.h"

#include <algorithm>
#include <cmath>

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "gui/Dialogs.h"
#include "gui/QtSupport.h"

namespace {

constexpr int kFileResolution = 600;

QPageSize PageSizeOf(const TDeviceMode& mode) {
    // An unknown code falls through to the measures, kept in tenths of a millimetre: 2100 by 2970
    // becomes 210.0 by 297.0 mm. A zero or negative measure counts as 1, so the page is never
    // empty.
    if (mode.PaperSize != DMPAPER_USER) {
        const QPageSize::PageSizeId id = QPageSize::id(mode.PaperSize);
        if (id != QPageSize::Custom) return QPageSize(id);
    }
    const double width = std::max<int>(mode.PaperWidth, 1) / 10.0;
    const double length = std::max<int>(mode.PaperLength, 1) / 10.0;
    return QPageSize(QSizeF(width, length), QPageSize::Millimeter, QStringLiteral("Custom"), QPageSize::ExactMatch);
}

// A file name made of a document title: the characters a file name cannot
// hold are dropped.
std::string FileNameOfTitle(const std::string& title) {
    // The cast to unsigned keeps UTF-8 bytes above 0x7F where char is signed, while control
    // characters go. "A/B: C" gives "AB C"; a title with nothing left falls back to a fixed name.
    std::string name;
    for (char c : title)
        if (std::string_view("/\\:*?\"<>|").find(c) == std::string_view::npos && static_cast<unsigned char>(c) >= ' ')
            name += c;
    name = Trim(name);
    return name.empty() ? std::string("Quorvia") : name;
}

}  // namespace

TPrinter::TPrinter() : FCanvas(new TCanvas) {
    EnsureQtApplication();
    FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The system's default printer, else the PDF printer.
    TStrings* printers = GetPrinters();
    const QString fallback = QPrinterInfo::defaultPrinterName();
    const int system = fallback.isEmpty() ? -1 : printers->IndexOf(FromQString(fallback));
    // GetPrinters adds the PDF entry last, so the fallback lookup finds one even on a machine
    // without printers.
    SetPrinterIndex(system >= 0 ? system : printers->IndexOf(PdfPrinterName));
}

TPrinter::~TPrinter() {
    // Abort detaches the canvas, so it has to come before the canvas is deleted.
    if (FPrinting) Abort();
    delete FCanvas;
    delete FPrinters;
}

TStrings* TPrinter::GetPrinters() {
    // Built once, so a printer installed later does not appear while this object lives. The list
    // stays owned here.
    if (!FPrinters) {
        FPrinters = new TStringList;
        for (const QString& name : QPrinterInfo::availablePrinterNames()) FPrinters->Add(FromQString(name));
        FPrinters->Add(PdfPrinterName);
    }
    return FPrinters;
}

bool TPrinter::PrintsToFile() const {
    return FPrinterIndex < 0 ||
           (FPrinters && FPrinterIndex < FPrinters->GetCount() && FPrinters->Get(FPrinterIndex) == PdfPrinterName);
}

void TPrinter::SetPrinterIndex(int value) {
    if (FPrinting) throw EPrinter("Impressão em andamento");
    const int count = GetPrinters()->GetCount();
    if (value >= count) throw EPrinter("Impressora selecionada não é válida");
    // Every negative index becomes -1, the file. It is stored before the branch because
    // PrintsToFile reads it.
    FPrinterIndex = value < 0 ? -1 : value;
    if (PrintsToFile()) {
        FPrinter->setOutputFormat(QPrinter::PdfFormat);
        FPrinter->setResolution(kFileResolution);
        FPrinter->setFullPage(true);
    } else {
        FPrinter->setOutputFormat(QPrinter::NativeFormat);
        FPrinter->setPrinterName(ToQString(GetPrinters()->Get(FPrinterIndex)));
        FPrinter->setFullPage(false);
    }
    ApplyDeviceMode();
}

void TPrinter::ApplyDeviceMode() {
    FPrinter->setPageSize(PageSizeOf(FDeviceMode));
    FPrinter->setPageOrientation(FDeviceMode.Orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                                : QPageLayout::Portrait);
    FPrinter->setCopyCount(std::max<int>(1, FDeviceMode.Copies));
    // Zero margins make the printable area the whole sheet, so both physical offsets are 0 for a
    // file.
    if (PrintsToFile()) FPrinter->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

TDeviceMode TPrinter::GetDeviceMode() const {
    TDeviceMode mode = FDeviceMode;
    const QPageLayout layout = FPrinter->pageLayout();
    const QPageSize size = layout.pageSize();
    const int code = size.windowsId();
    mode.PaperSize = static_cast<int16_t>(code > 0 && size.id() != QPageSize::Custom ? code : DMPAPER_USER);
    // The size is that of the upright sheet, also in landscape, since the orientation is reported
    // on its own: 210 by 297 mm gives 2100 by 2970 either way.
    const QSizeF mm = size.size(QPageSize::Millimeter);
    mode.PaperWidth = static_cast<int16_t>(std::lround(mm.width() * 10));
    mode.PaperLength = static_cast<int16_t>(std::lround(mm.height() * 10));
    mode.Orientation = layout.orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    mode.Copies = static_cast<int16_t>(FPrinter->copyCount());
    return mode;
}

void TPrinter::SetDeviceMode(const TDeviceMode& mode) {
    if (mode.Fields & DM_PAPERSIZE) FDeviceMode.PaperSize = mode.PaperSize;
    if (mode.Fields & DM_PAPERLENGTH) FDeviceMode.PaperLength = mode.PaperLength;
    if (mode.Fields & DM_PAPERWIDTH) FDeviceMode.PaperWidth = mode.PaperWidth;
    if (mode.Fields & DM_ORIENTATION) FDeviceMode.Orientation = mode.Orientation;
    if (mode.Fields & DM_COPIES) FDeviceMode.Copies = mode.Copies;
    ApplyDeviceMode();
    // What the device took.
    FDeviceMode = GetDeviceMode();
}

std::vector<int> TPrinter::GetPaperCodes() const {
    std::vector<int> codes;
    if (!PrintsToFile()) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(FPrinter->printerName());
        for (const QPageSize& size : info.supportedPageSizes())
            if (size.windowsId() > 0) codes.push_back(size.windowsId());
    }
    // A file, or a printer that reports no sizes, offers the sizes Qt knows by a Windows code.
    if (codes.empty()) {
        for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
            const int code = QPageSize::windowsId(static_cast<QPageSize::PageSizeId>(id));
            if (code > 0 && code < DMPAPER_USER) codes.push_back(code);
        }
    }
    std::sort(codes.begin(), codes.end());
    // unique drops only neighbouring duplicates, hence the sort first: 9, 1, 9 becomes 1, 9, 9 and
    // then 1, 9.
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

std::vector<std::string> TPrinter::GetPaperNames() const {
    std::vector<std::string> names;
    for (int code : GetPaperCodes()) names.push_back(FromQString(QPageSize::name(QPageSize::id(code))));
    return names;
}

void TPrinter::SetCopies(int value) {
    FDeviceMode.Copies = static_cast<int16_t>(std::max(1, value));
    ApplyDeviceMode();
}

TPrinterOrientation TPrinter::GetOrientation() const {
    return FPrinter->pageLayout().orientation() == QPageLayout::Landscape ? TPrinterOrientation::poLandscape
                                                                          : TPrinterOrientation::poPortrait;
}

void TPrinter::SetOrientation(TPrinterOrientation value) {
    if (FPrinting) throw EPrinter("Impressão em andamento");
    FDeviceMode.Orientation = value == TPrinterOrientation::poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    ApplyDeviceMode();
}

int TPrinter::GetPixelsPerInchX() const { return FPrinter->logicalDpiX(); }
int TPrinter::GetPixelsPerInchY() const { return FPrinter->logicalDpiY(); }

int TPrinter::GetPhysicalWidth() const {
    return static_cast<int>(std::lround(FPrinter->paperRect(QPrinter::DevicePixel).width()));
}

int TPrinter::GetPhysicalHeight() const {
    return static_cast<int>(std::lround(FPrinter->paperRect(QPrinter::DevicePixel).height()));
}

int TPrinter::GetPhysicalOffsetX() const {
    // The distance from the sheet's edge to the printable area; a quarter-inch left margin at 600
    // dots per inch gives 150.
    return static_cast<int>(std::lround(FPrinter->pageRect(QPrinter::DevicePixel).left()));
}

int TPrinter::GetPhysicalOffsetY() const {
    return static_cast<int>(std::lround(FPrinter->pageRect(QPrinter::DevicePixel).top()));
}

int TPrinter::GetPageWidth() const {
    return static_cast<int>(std::lround(FPrinter->pageRect(QPrinter::DevicePixel).width()));
}

int TPrinter::GetPageHeight() const {
    return static_cast<int>(std::lround(FPrinter->pageRect(QPrinter::DevicePixel).height()));
}

void TPrinter::BeginDoc() {
    if (FPrinting) throw EPrinter("Impressão em andamento");
    const std::string document = DocumentTitle.empty() ? Title : DocumentTitle;
    // Serves a single document: the next one falls back to Title unless it is set again, even if
    // this one is cancelled below.
    DocumentTitle.clear();
    // A PDF's title is the document's; a printer's job is named by Title.
    FPrinter->setDocName(ToQString(PrintsToFile() ? document : Title));
    if (PrintsToFile()) {
        std::string file = OutputFileName;
        if (file.empty()) {
            TSaveDialog dialog(nullptr);
            dialog.Title = PdfPrinterName;
            dialog.Filter = "Arquivos PDF (*.pdf)|*.pdf";
            dialog.DefaultExt = "pdf";
            dialog.FileName = FileNameOfTitle(document) + ".pdf";
            dialog.Options.Include(TOpenOption::ofOverwritePrompt);
            if (!dialog.Execute()) throw EAbort("Impressão cancelada");
            file = dialog.FileName;
        }
        FPrinter->setOutputFileName(ToQString(file));
    }
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(FPrinter.get())) throw EPrinter("Impressora selecionada não é válida");
    FPainter = painter.release();
    // The resolution is stored before the size is set, so that 8 points are measured in the
    // printer's dots: 8 * 600 / 72, about 67 at 600 per inch.
    FCanvas->GetFont()->PixelsPerInch = GetPixelsPerInchY();
    FCanvas->GetFont()->SetSize(8);
    FCanvas->SetHandle(FPainter);
    FPrinting = true;
    FAborted = false;
    FPageNumber = 1;
}

void TPrinter::NewPage() {
    if (!FPrinting) throw EPrinter("Impressão não está em andamento");
    // BeginDoc already opened page 1, so this belongs between pages, not before the first.
    FPrinter->newPage();
    ++FPageNumber;
}

void TPrinter::EndDoc() {
    if (!FPrinting) throw EPrinter("Impressão não está em andamento");
    // The canvas lets go of the painter before it is deleted and would otherwise keep a dangling
    // pointer; ending the painter is what closes the document.
    FCanvas->SetHandle(nullptr);
    FPainter->end();
    delete FPainter;
    FPainter = nullptr;
    FPrinting = false;
    FPageNumber = 0;
}

void TPrinter::Abort() {
    if (!FPrinting) throw EPrinter("Impressão não está em andamento");
    FCanvas->SetHandle(nullptr);
    // The abort has to reach the printer while the painter is still active; end would otherwise
    // finish the job normally.
    FPrinter->abort();
    FPainter->end();
    delete FPainter;
    FPainter = nullptr;
    // Nothing of an aborted document stays behind.
    if (PrintsToFile()) DeleteFile(FromQString(FPrinter->outputFileName()));
    FPrinting = false;
    FAborted = true;
    FPageNumber = 0;
}

namespace {

std::unique_ptr<TPrinter>& GlobalPrinter() {
    static std::unique_ptr<TPrinter> printer;
    return printer;
}

}  // namespace

TPrinter* Printer() {
    auto& printer = GlobalPrinter();
    if (!printer) printer = std::make_unique<TPrinter>();
    return printer.get();
}

TPrinter* SetPrinter(TPrinter* printer) {
    auto& current = GlobalPrinter();
    // release gives up the old printer without deleting it, so the caller must free the returned
    // one; the passed one is owned here from now on. After a null, Printer builds a new one at its
    // next call.
    TPrinter* previous = current.release();
    current.reset(printer);
    return previous;
}
