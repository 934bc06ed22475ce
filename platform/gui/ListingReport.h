// The listing report classes: a report over a dataset made of bands (page
// header, column header, detail, page footer) that hold labels, data texts
// and system data. The report pages itself: each page starts with the page
// header and the column header, takes one detail band per record while they
// fit and ends with the page footer. It prints on the platform printer or
// shows a preview.
//
// Sizes set through Size are millimetres; Left, Top, Width and Height are
// screen pixels (96 per inch).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/DB.h"
#include "gui/Forms.h"
#include "gui/Graphics.h"
#include "gui/Printers.h"

class TQuickRep;
class TQRBand;

enum TQRBandType : uint8_t {
    rbTitle, rbPageHeader, rbDetail, rbPageFooter, rbSummary, rbGroupHeader, rbGroupFooter, rbSubDetail,
    rbColumnHeader, rbOverlay, rbChild
};
enum TQRSysDataType : uint8_t {
    qrsTime, qrsDate, qrsDateTime, qrsPageNumber, qrsReportTitle, qrsDetailCount, qrsDetailNo
};
enum class TQRPaperSize : uint8_t { Default, A4, Letter, Legal };

// Millimetres.
struct TQRUnitSize {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
};

struct TQRFrame {
    bool DrawTop = false;
    bool DrawBottom = false;
    bool DrawLeft = false;
    bool DrawRight = false;
};

// Millimetres from and to screen pixels.
double PixelsToMM(int pixels);
int MMToPixels(double mm);

// An element on a band.
class TQRPrintable : public TComponent {
public:
    // On band (its owner), with the band's font.
    explicit TQRPrintable(TQRBand* band);
    ~TQRPrintable() override;
    TQRBand* GetBand() const { return FBand; }

    TQRUnitSize Size;
    bool AutoSize = true;
    bool AutoStretch = false;
    TAlignment Alignment = TAlignment::taLeftJustify;
    TFont* GetFont() const { return FFont; }
    int GetLeft() const { return MMToPixels(Size.Left); }
    void SetLeft(int value) { Size.Left = PixelsToMM(value); }
    int GetTop() const { return MMToPixels(Size.Top); }
    void SetTop(int value) { Size.Top = PixelsToMM(value); }
    int GetWidth() const { return MMToPixels(Size.Width); }
    void SetWidth(int value) { Size.Width = PixelsToMM(value); }
    int GetHeight() const { return MMToPixels(Size.Height); }
    void SetHeight(int value) { Size.Height = PixelsToMM(value); }

    // The text the element prints on the given page.
    virtual std::string PrintText(int page) const = 0;

private:
    TQRBand* FBand;
    TFont* FFont;
};

class TQRLabel : public TQRPrintable {
public:
    using TQRPrintable::TQRPrintable;
    std::string Caption;
    std::string PrintText(int) const override { return Caption; }
};

class TQRDBText : public TQRPrintable {
public:
    using TQRPrintable::TQRPrintable;
    TDataSet* DataSet = nullptr;
    std::string DataField;
    // The field's display text on the current record.
    std::string PrintText(int) const override;
};

class TQRSysData : public TQRPrintable {
public:
    using TQRPrintable::TQRPrintable;
    TQRSysDataType Data = qrsPageNumber;
    // Printed before the value.
    std::string Text;
    std::string PrintText(int page) const override;
};

class TQRBand : public TComponent {
public:
    // A band of the report (its owner), in the report's font.
    explicit TQRBand(TQuickRep* report);
    ~TQRBand() override;
    TQuickRep* GetReport() const { return FReport; }

    TQRBandType BandType = rbDetail;
    TQRFrame Frame;
    // Height in millimetres; the width is the page's printable width.
    TQRUnitSize GetSize() const;
    void SetHeightMM(double value) { FHeight = value; }
    int GetWidth() const { return MMToPixels(GetSize().Width); }
    TFont* GetFont() const { return FFont; }
    // The elements on the band, in the order they were made.
    std::vector<TQRPrintable*> Elements() const;

private:
    TQuickRep* FReport;
    double FHeight = 10;
    TFont* FFont;
};

class TQuickRep : public TComponent {
public:
    explicit TQuickRep(TComponent* owner);
    ~TQuickRep() override;

    TFont* GetFont() const { return FFont; }
    std::string ReportTitle;
    TDataSet* DataSet = nullptr;
    TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
    TQRPaperSize PaperSize = TQRPaperSize::Default;
    TQRPaperSize PrinterPaperSize = TQRPaperSize::Default;
    // Page margins, millimetres.
    double Margin = 10;

    // The paper in millimetres as the orientation turns it.
    double PageWidthMM() const;
    double PageHeightMM() const;
    std::vector<TQRBand*> Bands() const;

    // Prints on the platform printer.
    void Print();
    // Shows the pages in a preview window (modal) from which they can be printed.
    void Preview();
    // The number of pages the last run made.
    int GetPageCount() const { return FPageCount; }

    // Draws every page: pageStart is called before each page and answers the
    // canvas to draw on and its pixels per millimetre.
    void Render(const std::function<TCanvas*(int page, double& pixelsPerMM)>& pageStart);

private:
    TFont* FFont;
    int FPageCount = 0;
};

// The preview window of a report: one page at a time, with "Print", drawn
// at a zoom (100: the paper's own size on the screen) and scrolled when it
// is larger than the window. The pages are recorded once and drawn at each
// zoom from the recording.
class TQRPreviewForm : public TForm {
public:
    TQRPreviewForm(TComponent* owner, TQuickRep* report);
    ~TQRPreviewForm() override;
    int GetPageCount() const { return static_cast<int>(FPages.size()); }
    // The page shown (from 1).
    void ShowPage(int page);
    int GetPage() const { return FPage; }
    void PrintReport();
    // Percent of the paper's size; kept within 25..400.
    int GetZoom() const { return FZoom; }
    void SetZoom(int percent);
    void ZoomIn() { SetZoom(FZoom + 25); }
    void ZoomOut() { SetZoom(FZoom - 25); }
    class TImage* GetImage() const { return FImage; }
    class TScrollBox* GetScrollBox() const { return FBox; }
    class TButton* ZoomInButton;
    class TButton* ZoomOutButton;
    class TLabel* ZoomLabel;

private:
    TQuickRep* FReport;
    class TScrollBox* FBox;
    class TImage* FImage;
    std::vector<std::unique_ptr<class QPicture>> FPages;
    int FPage = 0;
    int FZoom = 100;
};
