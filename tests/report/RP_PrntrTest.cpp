#include <gtest/gtest.h>

#include "report/RP_Prntr.h"

namespace {

// The virtual "Default printer", unbound from any platform printer.
class VirtualPrinterTest : public ::testing::Test {
protected:
    TrpPrinter printer;
};

TEST_F(VirtualPrinterTest, ListsOnlyTheDefaultPrinterWithTheBuiltInPapers)
{
    EXPECT_EQ(printer.Printers->GetCount(), 1);
    EXPECT_EQ(printer.Printers->Get(0), "Default printer");
    EXPECT_EQ(printer.PrinterIndex, printer.DefaultPrinterIndex);
    EXPECT_EQ(printer.PaperCount, 67);
    EXPECT_EQ(printer.PaperNames->Get(19), "#10 Envelope, 4 1/8  x 9 1/2\"");
    EXPECT_EQ(printer.PaperNames->Get(66), "Custom");
    EXPECT_EQ(printer.PaperIndex(9), 8);
    // Codes 48 and 49 are not in the table: the last paper answers.
    EXPECT_EQ(printer.PaperIndex(48), 66);
}

TEST_F(VirtualPrinterTest, PaperSizesAndPageMetrics)
{
    struct Case {
        int32_t code, width, height;
        uint8_t orientation;
        int32_t paperWidth, paperHeight;   // 0.1 mm, as taken
        int32_t pageWidth, pageHeight;     // design units
    };
    const Case cases[] = {
        {9, 0, 0, 0, 2100, 2970, 752, 1071},
        {9, 0, 0, 1, 2970, 2100, 1064, 758},
        {256, 1000, 500, 0, 1000, 500, 358, 180},
        {4, 0, 0, 0, 4318, 2794, 1547, 1008},   // Ledger is wider than high
    };
    for (const Case& c : cases) {
        printer.SetPrinterInfo(c.code, c.width, c.height, c.orientation);
        TrpPageMetrics m;
        printer.FillPrinterInfo(m);
        EXPECT_EQ(printer.PaperWidth, c.paperWidth) << c.code;
        EXPECT_EQ(printer.PaperHeight, c.paperHeight) << c.code;
        EXPECT_EQ(m.PPgWidth, c.pageWidth) << c.code;
        EXPECT_EQ(m.PPgHeight, c.pageHeight) << c.code;
        // A 5 mm margin all round.
        EXPECT_EQ(m.OfsX, 18);
        EXPECT_EQ(m.OfsY, 18);
        EXPECT_EQ(m.PrnPgWidth, c.pageWidth - 36);
        EXPECT_EQ(m.PrnPgHeight, c.pageHeight - 36);
    }
}

TEST_F(VirtualPrinterTest, IsEqualComparesSizesOnlyForCustomPaper)
{
    printer.SetPrinterInfo(9, 0, 0, 0);
    EXPECT_TRUE(printer.IsEqual(9, 0, 0, 0));
    EXPECT_TRUE(printer.IsEqual(9, 123, 456, 0));
    EXPECT_FALSE(printer.IsEqual(9, 0, 0, 1));
    EXPECT_FALSE(printer.IsEqual(8, 0, 0, 0));
    printer.SetPrinterInfo(256, 1000, 500, 0);
    EXPECT_TRUE(printer.IsEqual(256, 1000, 500, 0));
    EXPECT_FALSE(printer.IsEqual(256, 1000, 501, 0));
}

}  // namespace

namespace {

// Whatever the machine has installed, the report tests lay pages out on the
// virtual printer (VirtualPrinterEnvironment): an A4 page is 752 x 1071.
TEST(VirtualPrinterPinned, EngineLaysOutOnTheVirtualPrinter)
{
    TrpPrinter* p = rpGlobalPrinter();
    EXPECT_TRUE(p->IsVirtual());
    EXPECT_EQ(p->CurrentPrinterName(), "Default printer");
    TrpPageMetrics m;
    p->SetPrinterInfo(rpPaperA4, 0, 0, 0);
    p->FillPrinterInfo(m);
    EXPECT_EQ(m.PPgWidth, 752);
    EXPECT_EQ(m.PPgHeight, 1071);
}

}  // namespace
