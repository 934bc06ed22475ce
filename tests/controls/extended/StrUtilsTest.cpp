#include <gtest/gtest.h>

#include <memory>

#include "controls/extended/StrUtils.h"
#include "controls/extended/VCLUtils.h"
#include "gui/Forms.h"

TEST(StrUtils, WordsOfDelimitedText) {
    const TCharSet comma{','};
    const TCharSet layout{' ', ','};
    struct TCase {
        int N;
        std::string Text;
        const TCharSet* Delims;
        int Start;
        std::string Word;
    };
    const TCase cases[] = {
        {1, ",,ab,,cd", &comma, 3, "ab"},
        {2, ",,ab,,cd", &comma, 7, "cd"},
        {3, ",,ab,,cd", &comma, 0, ""},
        {1, "3, 120", &layout, 1, "3"},
        {2, "3, 120", &layout, 4, "120"},
        {1, "", &layout, 0, ""},
        {1, " , ", &layout, 0, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text + " #" + std::to_string(c.N));
        EXPECT_EQ(FindWordStart(c.N, c.Text, *c.Delims), c.Start);
        EXPECT_EQ(ExtractNthWord(c.N, c.Text, *c.Delims), c.Word);
    }
}

TEST(StrUtils, NextFieldMovesPastTheDelimiter) {
    const TCharSet semicolon{';'};
    int pos = 1;
    EXPECT_EQ(NextField("a;b", pos, semicolon), "a");
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(NextField("a;b", pos, semicolon), "b");
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(NextField("a;b", pos, semicolon), "");
    EXPECT_EQ(pos, 4);
}

TEST(VCLUtils, EllipsizeTextShortensUntilItFits) {
    TBitmap bitmap;
    bitmap.SetSize(200, 20);
    TCanvas* canvas = bitmap.GetCanvas();
    EXPECT_EQ(EllipsizeText("abc", canvas, 1000), "abc");
    // One character wider than the room: "..." after one step, then stop.
    EXPECT_EQ(EllipsizeText("W", canvas, 1), "...");
    const std::string shortened = EllipsizeText("a fairly long column title", canvas, 60);
    EXPECT_LE(canvas->TextWidth(shortened), 60);
    EXPECT_EQ(shortened.substr(shortened.size() - 3), "...");
}

TEST(VCLUtils, DrawBitmapMaskedLeavesTheTransparentColourOut) {
    TBitmap glyph;
    glyph.SetSize(4, 4);
    glyph.GetCanvas()->GetBrush()->SetColor(clOlive);
    glyph.GetCanvas()->FillRect({0, 0, 4, 4});
    glyph.GetCanvas()->GetBrush()->SetColor(clRed);
    glyph.GetCanvas()->FillRect({1, 1, 3, 3});
    for (TColor transparent : {static_cast<TColor>(clOlive), static_cast<TColor>(clDefault)}) {
        TBitmap target;
        target.SetSize(8, 8);
        target.GetCanvas()->GetBrush()->SetColor(clWhite);
        target.GetCanvas()->FillRect({0, 0, 8, 8});
        DrawBitmapMasked(target.GetCanvas(), 2, 2, &glyph, transparent);
        EXPECT_EQ(target.GetCanvas()->GetPixel(2, 2), clWhite);
        EXPECT_EQ(target.GetCanvas()->GetPixel(3, 3), clRed);
    }
}

TEST(VCLUtils, DisabledBitmapEmbossesTheOutline) {
    TBitmap glyph;
    glyph.SetSize(4, 4);
    glyph.GetCanvas()->GetBrush()->SetColor(clWhite);
    glyph.GetCanvas()->FillRect({0, 0, 4, 4});
    glyph.GetCanvas()->SetPixel(1, 1, clBlack);
    std::unique_ptr<TBitmap> disabled(MakeDisabledBitmapEx(&glyph, clBlack, clSilver, clWhite, clGray, true));
    EXPECT_EQ(disabled->GetCanvas()->GetPixel(1, 1), clGray);
    EXPECT_EQ(disabled->GetCanvas()->GetPixel(2, 2), clWhite);
    EXPECT_EQ(disabled->GetCanvas()->GetPixel(0, 0), clSilver);
    std::unique_ptr<TBitmap> flat(MakeDisabledBitmapEx(&glyph, clBlack, clSilver, clWhite, clGray, false));
    EXPECT_EQ(flat->GetCanvas()->GetPixel(2, 2), clSilver);
}

TEST(VCLUtils, StartUpCursorsCentringAndBlocks) {
    Application->Initialize();
    VCLUtilsStartup();
    EXPECT_TRUE(Screen->HasCursor(crHandCursor));
    EXPECT_TRUE(Screen->HasCursor(crDragHandCursor));

    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    CenterOnScreen(&form);
    EXPECT_EQ(form.GetLeft(), (Screen->GetWidth() - 200) / 2);
    EXPECT_EQ(form.GetTop(), (Screen->GetHeight() - 100) / 2);
    form.SetBounds(0, 0, Screen->GetWidth() + 50, 100);
    CenterOnScreen(&form);
    EXPECT_EQ(form.GetLeft(), 0);

    void* block = AllocZeroed(16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(block)[15], 0);
    FreeZeroed(block);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(AllocZeroed(0), nullptr);
}
