#include "controls/grids/UnitReport.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "db/DBConsts.h"
#include "gui/Dialogs.h"
#include "gui/Graphics.h"
#include "gui/ListingReport.h"

namespace {

bool IsBlobLike(TFieldType type) {
    switch (type) {
        case ftVarBytes:
        case ftBlob:
        case ftMemo:
        case ftGraphic:
        case ftFmtMemo:
        case ftParadoxOle:
        case ftDBaseOle:
        case ftTypedBinary:
        case ftCursor:
            return true;
        default:
            return false;
    }
}

TAlignment AlignmentOf(TFieldType type) {
    switch (type) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftBytes:
        case ftAutoInc:
            return taRightJustify;
        case ftBoolean:
        case ftDate:
        case ftTime:
        case ftDateTime:
            return taCenter;
        default:
            return taLeftJustify;
    }
}

// The pixels (96 per inch) the widest of a boolean field's printed texts
// needs in the font given, as the page draws it, with a little room for the
// printer's own rounding of the letters.
int BooleanTextWidth(const TFont* font, TFontStyles style) {
    TBitmap bitmap;
    bitmap.SetSize(1, 1);
    TCanvas* canvas = bitmap.GetCanvas();
    canvas->GetFont()->Assign(font);
    canvas->GetFont()->SetStyle(style);
    canvas->GetFont()->SetHeight(-std::max(1, static_cast<int>(std::lround(font->GetSize() * 96.0 / 72.0))));
    return std::max(canvas->TextWidth(STextTrue), canvas->TextWidth(STextFalse)) + 4;
}

// A portrait page turns to landscape for a column that does not fit. One
// that does not fit even so is left out alone: the narrower ones after it
// may still fit.
void TurnWhenWide(TQuickRep* report, bool tooWide) {
    if (tooWide && report->Orientation == TPrinterOrientation::poPortrait)
        report->Orientation = TPrinterOrientation::poLandscape;
}

// Dataset fields, millimetres: a field's display width in characters is its
// width in millimetres.
void LayOutFields(TQuickRep* report, TDataSet* dataSet, TQRBand* detail, TQRBand* columnHeader, TQRBand* header) {
    double x = 1;
    for (int i = 0; i < dataSet->GetFieldCount(); ++i) {
        TField* field = dataSet->GetFields()->GetField(i);
        const int width = field->GetDisplayWidth();
        if (width == 0 || !field->GetVisible() || IsBlobLike(field->GetDataType())) continue;
        TurnWhenWide(report, x + width > header->GetSize().Width);
        if (x + width > header->GetSize().Width) continue;
        auto* text = new TQRDBText(detail);
        text->DataSet = dataSet;
        text->AutoSize = false;
        text->AutoStretch = true;
        text->Size.Left = x;
        text->Size.Top = 0;
        text->DataField = field->GetFieldName();
        text->Size.Width = width;
        text->Alignment = AlignmentOf(field->GetDataType());
        auto* label = new TQRLabel(columnHeader);
        label->SetHeight(20);
        label->Size.Left = x;
        label->Size.Top = 0;
        label->AutoSize = false;
        label->Size.Width = width;
        label->AutoStretch = true;
        label->Alignment = AlignmentOf(field->GetDataType());
        label->Caption = field->GetDisplayLabel();
        x += width + 5;
    }
}

// Grid columns, pixels.
void LayOutColumns(TQuickRep* report, TCustomDBGrid* grid, TDataSet* dataSet, TQRBand* detail,
                   TQRBand* columnHeader, TQRBand* header) {
    int x = 1;
    TDBGridColumns* columns = grid->GetColumns();
    for (int i = 0; i < columns->GetCount(); ++i) {
        TColumn* column = columns->GetItem(i);
        try {
            int width = column->GetWidth();
            TField* field = column->GetField();
            // A column without a field has nothing to list; one of no width
            // or less (a stored layout's) the grid does not show.
            if (width <= 0 || !field || IsBlobLike(field->GetDataType()) || !column->GetVisible()) continue;
            // A boolean column prints its field's text where the grid may
            // draw a check box: it is printed as wide as that text.
            if (field->GetDataType() == ftBoolean)
                width = std::max(width, BooleanTextWidth(detail->GetFont(), column->GetFont()->GetStyle()));
            // Measured from the room left: a width near the largest one
            // wrapped round past it and was laid out.
            TurnWhenWide(report, header->GetWidth() - x < width);
            if (header->GetWidth() - x < width) continue;
            auto* text = new TQRDBText(detail);
            text->DataSet = dataSet;
            text->AutoSize = false;
            text->AutoStretch = true;
            text->SetTop(1);
            text->SetLeft(x);
            text->SetWidth(width);
            text->Alignment = column->GetAlignment();
            text->DataField = field->GetFieldName();
            text->GetFont()->SetStyle(column->GetFont()->GetStyle());
            const std::string fontName = column->GetFont()->GetName();
            if (SameText(fontName, "Wingdings") || SameText(fontName, "Symbol")) text->GetFont()->SetName(fontName);
            auto* label = new TQRLabel(columnHeader);
            label->SetHeight(80);
            label->SetLeft(x);
            label->SetTop(1);
            label->AutoSize = false;
            label->SetWidth(width);
            label->Alignment = taCenter;
            label->Caption = column->GetTitle()->GetCaption();
            x += width + 5;
        } catch (const Exception& e) {
            MessageDlg("Error: " + e.Message(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
        }
    }
}

void BuildListing(TDataSet* dataSet, TCustomDBGrid* grid, const std::string& title, int mode) {
    if (grid) dataSet = grid->GetDataSource() ? grid->GetDataSource()->GetDataSet() : nullptr;
    std::unique_ptr<TForm> form(new TForm(Application));
    std::unique_ptr<TQuickRep> report(new TQuickRep(Application));
    report->GetFont()->SetName("Tahoma");
    report->ReportTitle = title;
    report->GetFont()->SetSize(8);
    report->DataSet = dataSet;

    auto* detail = new TQRBand(report.get());
    detail->BandType = rbDetail;
    detail->SetHeightMM(4);
    auto* header = new TQRBand(report.get());
    header->BandType = rbPageHeader;
    header->Frame.DrawTop = header->Frame.DrawBottom = true;
    header->SetHeightMM(10);
    auto* columnHeader = new TQRBand(report.get());
    columnHeader->BandType = rbColumnHeader;
    columnHeader->Frame.DrawTop = columnHeader->Frame.DrawBottom = true;
    columnHeader->SetHeightMM(16);
    columnHeader->GetFont()->SetStyle(TFontStyles{TFontStyle::fsBold});
    columnHeader->GetFont()->SetColor(static_cast<TColor>(128));
    auto* footer = new TQRBand(report.get());
    footer->BandType = rbPageFooter;

    if (grid)
        LayOutColumns(report.get(), grid, dataSet, detail, columnHeader, header);
    else if (dataSet)
        LayOutFields(report.get(), dataSet, detail, columnHeader, header);

    auto* caption = new TQRLabel(header);
    caption->AutoSize = false;
    caption->SetLeft(0);
    caption->SetWidth(header->GetWidth());
    caption->Caption = title;
    caption->Size.Top = 1;
    caption->GetFont()->SetStyle(TFontStyles{TFontStyle::fsBold});
    caption->GetFont()->SetColor(static_cast<TColor>(0xFF0000));
    caption->GetFont()->SetSize(9);
    caption->Alignment = taCenter;
    caption->AutoStretch = true;

    auto* pageNumber = new TQRSysData(footer);
    pageNumber->Data = qrsPageNumber;
    pageNumber->AutoSize = false;
    pageNumber->SetLeft(0);
    pageNumber->SetTop(0);
    pageNumber->SetWidth(footer->GetWidth());
    pageNumber->Text = "Page: ";
    pageNumber->Alignment = taCenter;

    report->PaperSize = TQRPaperSize::Default;
    report->PrinterPaperSize = TQRPaperSize::Default;
    if (mode == 0) report->Print();
    else if (mode == 1) report->Preview();
}

}  // namespace

void PrintDataSetListing(TDataSet* dataSet, const std::string& title, int mode) {
    BuildListing(dataSet, nullptr, title, mode);
}

void PrintGridListing(TCustomDBGrid* grid, const std::string& title, int mode) {
    BuildListing(nullptr, grid, title, mode);
}
