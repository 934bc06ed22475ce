/*
 * Lays out a banded listing over a dataset page by page and draws it on whatever canvas the caller
 * supplies. Render does the paging and asks a callback for each page's canvas and scale, so
 * printing and preview share one layout: Print hands out the printer's canvas, the preview a
 * recording picture. The report owns its bands and a band owns its elements; places are kept in
 * millimetres and become pixels only while drawing. Data texts read the current record, so a run
 * moves an active dataset from its first record to its end.
 */
#include "gui/ListingReport.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QPainter>
#include <QPicture>

#include "gui/Dialogs.h"
#include "gui/ExtCtrls.h"
#include "gui/ScrollBox.h"
#include "gui/StdCtrls.h"
#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"

double PixelsToMM(int pixels) { return pixels * 25.4 / 96.0; }

// Rounds to the nearest pixel: 210 mm gives 793.7, so 794. PixelsToMM does not round, so a pixel
// value stored through it reads back unchanged.
int MMToPixels(double mm) { return static_cast<int>(std::lround(mm * 96.0 / 25.4)); }

// ---------------------------------------------------------------------------
// Elements

TQRPrintable::TQRPrintable(TQRBand* band) : TComponent(band), FBand(band), FFont(new TFont) {
    // Taken from the band's font once, here; a font meant for all elements has to be set on the
    // band before they are made.
    FFont->Assign(band->GetFont());
    Size.Height = 4;
}

TQRPrintable::~TQRPrintable() { delete FFont; }

// The result depends on where Render has put the dataset's cursor. No dataset, no field name or an
// unknown field prints as empty text.
std::string TQRDBText::PrintText(int) const {
    if (!DataSet || DataField.empty()) return {};
    TField* field = DataSet->FindField(DataField);
    return field ? field->GetDisplayText() : std::string();
}

// The clock is read at each call, so a time repeated on several pages can differ between them.
std::string TQRSysData::PrintText(int page) const {
    switch (Data) {
        case qrsPageNumber:
            return Text + std::to_string(page);
        case qrsReportTitle:
            return Text + GetBand()->GetReport()->ReportTitle;
        case qrsDate:
            return Text + DateToStr(Now());
        case qrsTime:
            return Text + TimeToStr(Now());
        case qrsDateTime:
            return Text + DateTimeToStr(Now());
        default:
            return Text;
    }
}

// ---------------------------------------------------------------------------
// Bands

TQRBand::TQRBand(TQuickRep* report) : TComponent(report), FReport(report), FFont(new TFont) {
    FFont->Assign(report->GetFont());
}

TQRBand::~TQRBand() {
    // The elements go first: they refer to the band.
    while (GetComponentCount() > 0) delete GetComponent(GetComponentCount() - 1);
    delete FFont;
}

// Worked out at each call, so a change of paper, orientation or margin takes effect at once.
// Portrait A4 with a margin of 10 gives a width of 210 - 20 = 190. Top stays 0, because Render
// decides where a band lands.
TQRUnitSize TQRBand::GetSize() const {
    TQRUnitSize size;
    size.Left = FReport->Margin;
    size.Width = FReport->PageWidthMM() - 2 * FReport->Margin;
    size.Height = FHeight;
    return size;
}

std::vector<TQRPrintable*> TQRBand::Elements() const {
    std::vector<TQRPrintable*> elements;
    for (int i = 0; i < GetComponentCount(); ++i)
        if (auto* element = dynamic_cast<TQRPrintable*>(GetComponent(i))) elements.push_back(element);
    return elements;
}

// ---------------------------------------------------------------------------
// The report

TQuickRep::TQuickRep(TComponent* owner) : TComponent(owner), FFont(new TFont) {}

// Bands go from the last to the first, while the report they point to still exists; the loop ends
// because a deleted component leaves its owner's list.
TQuickRep::~TQuickRep() {
    while (GetComponentCount() > 0) delete GetComponent(GetComponentCount() - 1);
    delete FFont;
}

// Default paper counts as A4. Landscape swaps the two sides, so Letter is then 279.4 wide.
double TQuickRep::PageWidthMM() const {
    const double width = PaperSize == TQRPaperSize::Letter || PaperSize == TQRPaperSize::Legal ? 215.9 : 210.0;
    const double height = PaperSize == TQRPaperSize::Letter ? 279.4 : PaperSize == TQRPaperSize::Legal ? 355.6 : 297.0;
    return Orientation == TPrinterOrientation::poPortrait ? width : height;
}

// Has the same paper table as PageWidthMM with the orientation test turned round; a new paper size
// has to go into both.
double TQuickRep::PageHeightMM() const {
    const double width = PaperSize == TQRPaperSize::Letter || PaperSize == TQRPaperSize::Legal ? 215.9 : 210.0;
    const double height = PaperSize == TQRPaperSize::Letter ? 279.4 : PaperSize == TQRPaperSize::Legal ? 355.6 : 297.0;
    return Orientation == TPrinterOrientation::poPortrait ? height : width;
}

std::vector<TQRBand*> TQuickRep::Bands() const {
    std::vector<TQRBand*> bands;
    for (int i = 0; i < GetComponentCount(); ++i)
        if (auto* band = dynamic_cast<TQRBand*>(GetComponent(i))) bands.push_back(band);
    return bands;
}

namespace {

// Draws one band with its upper edge at top, in page millimetres; scale is pixels per millimetre.
// Edges are rounded from their place on the page, not summed from rounded heights, so a band's
// bottom pixel is the next band's top and rounding errors do not pile up down the page.
void DrawBand(TCanvas* canvas, TQRBand* band, double top, double scale, int page) {
    const TQRUnitSize size = band->GetSize();
    auto px = [scale](double mm) { return static_cast<int>(std::lround(mm * scale)); };
    const int left = px(size.Left), right = px(size.Left + size.Width);
    const int y0 = px(top), y1 = px(top + size.Height);
    for (TQRPrintable* element : band->Elements()) {
        const std::string text = element->PrintText(page);
        canvas->GetFont()->Assign(element->GetFont());
        // Points become device pixels: size 10 is 3.53 mm, which at 96 pixels per inch gives 13,
        // passed as -13 because a negative height means character height. It has to be set before
        // the text is measured below.
        canvas->GetFont()->SetHeight(-std::max(1, static_cast<int>(std::lround(
                                              element->GetFont()->GetSize() * 25.4 / 72.0 * scale))));
        canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
        const int x0 = px(size.Left + element->Size.Left);
        const int width = element->AutoSize ? canvas->TextWidth(text) : px(element->Size.Width);
        // The cell is cut at the band's right edge and reaches down to the band's bottom, whatever
        // the element's own height.
        const TRect cell{x0, px(top + element->Size.Top), std::min(x0 + width, right), y1};
        // An empty auto-sized text, or an element starting at or beyond the right edge, leaves
        // nothing to draw.
        if (cell.Right <= cell.Left) continue;
        int x = cell.Left;
        const int textWidth = canvas->TextWidth(text);
        // In a cell from 100 to 200, a text 60 wide starts at 140 when right-aligned and at 120
        // when centred. An auto-sized cell is as wide as its text, so alignment moves nothing
        // there unless the edge cuts the cell.
        if (element->Alignment == taRightJustify) x = cell.Right - textWidth;
        else if (element->Alignment == taCenter) x = cell.Left + (cell.Right - cell.Left - textWidth) / 2;
        canvas->TextRect(cell, x, cell.Top, text);
    }
    canvas->GetPen()->SetColor(clBlack);
    if (band->Frame.DrawTop) {
        canvas->MoveTo(left, y0);
        canvas->LineTo(right, y0);
    }
    if (band->Frame.DrawBottom) {
        canvas->MoveTo(left, y1);
        canvas->LineTo(right, y1);
    }
}

}  // namespace

// The callback gets the page number, from 1, and sets the scale through its reference. Bands are
// first sorted by type, keeping the order they were made in within each group.
void TQuickRep::Render(const std::function<TCanvas*(int page, double& pixelsPerMM)>& pageStart) {
    std::vector<TQRBand*> headers, columnHeaders, details, footers;
    for (TQRBand* band : Bands()) {
        switch (band->BandType) {
            case rbPageHeader: headers.push_back(band); break;
            case rbColumnHeader: columnHeaders.push_back(band); break;
            case rbDetail: details.push_back(band); break;
            case rbPageFooter: footers.push_back(band); break;
            default: break;
        }
    }
    auto heightOf = [](const std::vector<TQRBand*>& bands) {
        double height = 0;
        for (TQRBand* band : bands) height += band->GetSize().Height;
        return height;
    };
    // The line the details may not cross: portrait A4 with margin 10 and 8 mm of footers gives 297
    // - 10 - 8 = 279.
    const double bottom = PageHeightMM() - Margin - heightOf(footers);
    const double detailHeight = std::max(heightOf(details), 0.1);
    int page = 0;
    double y = 0;
    double scale = 1;
    TCanvas* canvas = nullptr;
    // Footers hang from the bottom margin, not from the last record, so they stand at the same
    // height on a half-filled page.
    auto endPage = [&] {
        double fy = PageHeightMM() - Margin - heightOf(footers);
        for (TQRBand* band : footers) {
            DrawBand(canvas, band, fy, scale, page);
            fy += band->GetSize().Height;
        }
    };
    auto startPage = [&] {
        // The footer has to be drawn before pageStart is asked for the next canvas, since the
        // callback closes the page in hand. The first call has no page to end.
        if (page > 0) endPage();
        ++page;
        canvas = pageStart(page, scale);
        y = Margin;
        for (const auto* group : {&headers, &columnHeaders})
            for (TQRBand* band : *group) {
                DrawBand(canvas, band, y, scale, page);
                y += band->GetSize().Height;
            }
    };
    // Started before the dataset is looked at, so an absent, closed or empty one still gives one
    // page with headers and footers.
    startPage();
    if (DataSet && DataSet->GetActive()) {
        DataSet->First();
        while (!DataSet->GetEof()) {
            // The detail bands of a record stay together: with bottom at 279 and 6 mm of details,
            // a record at 273 still fits and one at 274 moves on. The second test keeps a record
            // too tall for any page from leaving a page with headers alone.
            if (y + detailHeight > bottom && y > Margin + heightOf(headers) + heightOf(columnHeaders)) startPage();
            for (TQRBand* band : details) {
                DrawBand(canvas, band, y, scale, page);
                y += band->GetSize().Height;
            }
            DataSet->Next();
        }
    }
    endPage();
    // Set only when the run is complete; a run that throws leaves the earlier count.
    FPageCount = page;
}

void TQuickRep::Print() {
    TPrinter* printer = Printer();
    printer->Title = ReportTitle;
    printer->SetOrientation(Orientation);
    printer->BeginDoc();
    try {
        Render([printer](int page, double& scale) {
            // BeginDoc has already opened the first page, so only later ones are asked for.
            if (page > 1) printer->NewPage();
            // At 600 dots per inch this is about 23.6 pixels per millimetre.
            scale = printer->GetPixelsPerInchX() / 25.4;
            return printer->GetCanvas();
        });
    } catch (...) {
        // A failed run drops the job instead of ending it, and the caller still gets the error.
        printer->Abort();
        throw;
    }
    printer->EndDoc();
}

void TQuickRep::Preview() {
    std::unique_ptr<TQRPreviewForm> form(new TQRPreviewForm(Application, this));
    form->ShowModal();
}

// ---------------------------------------------------------------------------
// Preview

TQRPreviewForm::TQRPreviewForm(TComponent* owner, TQuickRep* report) : TForm(owner), FReport(report) {
    SetCaption("Print Preview");
    // Wide enough for a portrait A4 page at its own size.
    SetBounds(0, 0, 860, 720);
    SetPosition(TPosition::poScreenCenter);
    auto* bar = new TPanel(this);
    bar->SetParent(this);
    bar->SetAlign(TAlign::alTop);
    bar->SetHeight(30);
    auto button = [this, bar](int left, const char* caption, std::function<void()> click) {
        auto* b = new TButton(this);
        b->SetParent(bar);
        b->SetBounds(left, 3, 80, 24);
        b->SetCaption(caption);
        b->OnClick = [click](TObject*) { click(); };
        return b;
    };
    button(4, "Print", [this] { PrintReport(); });
    button(88, "Close", [this] { SetModalResult(mrCancel); });
    ZoomOutButton = button(184, "Zoom Out", [this] { ZoomOut(); });
    ZoomInButton = button(268, "Zoom In", [this] { ZoomIn(); });
    ZoomLabel = new TLabel(this);
    ZoomLabel->SetParent(bar);
    ZoomLabel->SetBounds(356, 8, 60, 16);
    FBox = new TScrollBox(this);
    FBox->SetParent(this);
    FBox->SetAlign(TAlign::alClient);
    FBox->SetColor(clAppWorkSpace);
    FImage = new TImage(this);
    FImage->SetParent(FBox);
    FImage->SetBounds(0, 0, 1, 1);
    // The pages recorded at the screen's resolution.
    const double scale = 96.0 / 25.4;
    std::unique_ptr<QPainter> painter;
    TCanvas canvas;
    // The canvas lets go of the painter before it is ended and destroyed. The first page has no
    // painter yet, hence the test.
    auto endPage = [&] {
        canvas.SetHandle(nullptr);
        if (painter) painter->end();
        painter.reset();
    };
    try {
        // By the time Render asks for another page, the footer of the last one is drawn, so its
        // recording can be closed here.
        report->Render([&, report, scale](int, double& pixelsPerMM) {
            endPage();
            pixelsPerMM = scale;
            FPages.push_back(std::make_unique<QPicture>());
            painter = std::make_unique<QPainter>(FPages.back().get());
            canvas.SetHandle(painter.get());
            canvas.GetBrush()->SetColor(clWhite);
            canvas.FillRect(TRect{0, 0, MMToPixels(report->PageWidthMM()), MMToPixels(report->PageHeightMM())});
            return &canvas;
        });
    } catch (...) {
        endPage();
        throw;
    }
    // Render calls back only at page starts, so the last recording is still open and has to be
    // closed before it can be played back.
    endPage();
    ShowPage(1);
}

// Defined here, where QPicture is a complete type, as the unique pointers need it to delete the
// pages.
TQRPreviewForm::~TQRPreviewForm() = default;

// Plays the page's recording into a new bitmap at the current zoom; a number out of range leaves
// the shown page alone. Portrait A4 is 794 pixels wide at 100 percent and 1191 at 150.
void TQRPreviewForm::ShowPage(int page) {
    if (page < 1 || page > GetPageCount()) return;
    FPage = page;
    const double zoom = FZoom / 100.0;
    const int width = std::max(1, static_cast<int>(std::lround(MMToPixels(FReport->PageWidthMM()) * zoom)));
    const int height = std::max(1, static_cast<int>(std::lround(MMToPixels(FReport->PageHeightMM()) * zoom)));
    TBitmap bitmap;
    bitmap.SetSize(width, height);
    TCanvas* canvas = bitmap.GetCanvas();
    canvas->GetBrush()->SetColor(clWhite);
    canvas->FillRect(TRect{0, 0, width, height});
    QPainter* painter = canvas->GetHandle();
    // Keeps the zoom and the hints from staying on the bitmap's painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->scale(zoom, zoom);
    painter->drawPicture(0, 0, *FPages[static_cast<size_t>(page - 1)]);
    painter->restore();
    FBox->ScrollTo(0, 0);
    FImage->GetPicture()->SetGraphic(&bitmap);
    FImage->SetBounds(0, 0, width, height);
    FBox->UpdateScrollRange();
    ZoomLabel->SetCaption(std::to_string(FZoom) + "%");
}

// Limits first, then compares, so zooming in at 400 redraws nothing. A real change replays the
// recording and does not run the report again, so the dataset stays untouched.
void TQRPreviewForm::SetZoom(int percent) {
    percent = std::clamp(percent, 25, 400);
    if (percent == FZoom) return;
    FZoom = percent;
    ShowPage(FPage);
}

// Runs the report anew at the printer's resolution, so the print shows the data as it is now, not
// as recorded.
void TQRPreviewForm::PrintReport() { FReport->Print(); }
