/*
 * Checks the helpers that split delimited text, then those for drawing, cursors, centring and
 * zeroed memory. The text cases count positions from 1 and read 0 as "no such word". The drawing
 * cases fill a small off-screen bitmap, call the helper and read pixels or text widths back, so
 * they show no window. The last test initializes Application first, because it goes on to register
 * cursors and to create a form.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QString>

#include "controls/extended/StrUtils.h"
#include "controls/extended/VCLUtils.h"
#include "gui/Forms.h"

TEST(StrUtils, WordsOfDelimitedText) {
    const TCharSet comma{','};
    // With both characters as delimiters, the comma and the blank in "3, 120" form one gap, so
    // word 2 starts at position 4, on the '1'.
    const TCharSet layout{' ', ','};
    struct TCase {
        int N;
        std::string Text;
        const TCharSet* Delims;
        // One-based: in ",,ab,,cd" the commas take 1 and 2, so "ab" starts at 3 and "cd" at 7. A
        // word number past the last gives 0.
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
        // Both functions get the same arguments, so a start of 0 has to go together with an empty
        // word.
        EXPECT_EQ(FindWordStart(c.N, c.Text, *c.Delims), c.Start);
        EXPECT_EQ(ExtractNthWord(c.N, c.Text, *c.Delims), c.Word);
    }
}

TEST(StrUtils, NextFieldMovesPastTheDelimiter) {
    const TCharSet semicolon{';'};
    // The position is one-based and moved by the call. From 1 the field is "a" and the ';' at 2 is
    // passed, leaving 3; the next call stops at 4, one past the end. From there the result is
    // empty and the position stays, so a loop can end once the position exceeds the length.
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
    // The limit counts the dots as well, not just the kept text.
    EXPECT_LE(canvas->TextWidth(shortened), 60);
    EXPECT_EQ(shortened.substr(shortened.size() - 3), "...");
}

// However narrow the room, the text is cut between characters: what is kept
// is a whole-character start of the text, never part of a character's
// UTF-8 bytes. In a monospaced font the replacement character drawn for a
// cut character is narrower than an emoji drawn from another font, so a cut
// inside the emoji would fit where the emoji does not.
TEST(VCLUtils, EllipsizeTextCutsBetweenCharacters) {
    TBitmap bitmap;
    bitmap.SetSize(200, 20);
    TCanvas* canvas = bitmap.GetCanvas();
    canvas->GetFont()->SetName("Liberation Mono");
    const std::string texts[] = {"Situa\xC3\xA7\xC3\xA3o do aluno", "Nota \xF0\x9F\x98\x80\xF0\x9F\x98\x80 final",
                                 "\xE2\x82\xAC\xF0\x9D\x84\x9E\xC3\xA7\xF0\x9F\x98\x80",
                                 "Nota \xE2\x80\x94 final", "\xE5\xAD\xA6\xE7\x94\x9F\xE5\x90\x8D\xE7\xB0\xBF"};
    for (const std::string& text : texts) {
        // Going pixel by pixel from no room to the full width reaches the cut points of the text
        // one after another.
        for (int width = 0; width <= canvas->TextWidth(text); ++width) {
            SCOPED_TRACE(text + " in " + std::to_string(width));
            const std::string shortened = EllipsizeText(text, canvas, width);
            // Decoding replaces broken UTF-8 with the replacement character, so a text cut inside
            // a character comes back with different bytes.
            EXPECT_EQ(QString::fromUtf8(shortened.data(), static_cast<qsizetype>(shortened.size())).toStdString(),
                      shortened);
            if (shortened == text) continue;
            // Stops here because size() is unsigned: a result shorter than the dots would make
            // size() - 3 wrap round.
            ASSERT_GE(shortened.size(), 3u);
            EXPECT_EQ(shortened.substr(shortened.size() - 3), "...");
            // Without its dots the result must equal the start of the text; for a bare "..." that
            // is zero bytes, which match.
            EXPECT_EQ(text.compare(0, shortened.size() - 3, shortened, 0, shortened.size() - 3), 0);
        }
    }
}

TEST(VCLUtils, DrawBitmapMaskedLeavesTheTransparentColourOut) {
    TBitmap glyph;
    glyph.SetSize(4, 4);
    glyph.GetCanvas()->GetBrush()->SetColor(clOlive);
    glyph.GetCanvas()->FillRect({0, 0, 4, 4});
    glyph.GetCanvas()->GetBrush()->SetColor(clRed);
    // The right and bottom edges are exclusive: red fills pixels 1 and 2 both ways and leaves an
    // olive border one pixel wide.
    glyph.GetCanvas()->FillRect({1, 1, 3, 3});
    // With clDefault the outcome must be the same as with olive named, so the colour has to come
    // from the bitmap itself.
    for (TColor transparent : {static_cast<TColor>(clOlive), static_cast<TColor>(clDefault)}) {
        TBitmap target;
        target.SetSize(8, 8);
        target.GetCanvas()->GetBrush()->SetColor(clWhite);
        target.GetCanvas()->FillRect({0, 0, 8, 8});
        DrawBitmapMasked(target.GetCanvas(), 2, 2, &glyph, transparent);
        // Drawn at (2, 2), the glyph's olive corner falls here and leaves the white; (3, 3) is the
        // glyph's (1, 1), which is red.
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
    // The black pixel turns into the shadow colour in place, with a highlight one pixel right and
    // down, at (2, 2); the rest takes the background colour. The caller owns the returned bitmap.
    std::unique_ptr<TBitmap> disabled(MakeDisabledBitmapEx(&glyph, clBlack, clSilver, clWhite, clGray, true));
    EXPECT_EQ(disabled->GetCanvas()->GetPixel(1, 1), clGray);
    EXPECT_EQ(disabled->GetCanvas()->GetPixel(2, 2), clWhite);
    EXPECT_EQ(disabled->GetCanvas()->GetPixel(0, 0), clSilver);
    // The last argument switches the highlight off, so (2, 2) is plain background.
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
    // Centring a form 50 pixels wider than the screen would put its left edge at -25; it is held
    // at 0 instead.
    form.SetBounds(0, 0, Screen->GetWidth() + 50, 100);
    CenterOnScreen(&form);
    EXPECT_EQ(form.GetLeft(), 0);

    void* block = AllocZeroed(16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(block)[15], 0);
    // Takes the pointer by reference and clears it, so the variable does not keep the address of
    // freed memory.
    FreeZeroed(block);
    EXPECT_EQ(block, nullptr);
    // A size of zero gives null, not an empty block.
    EXPECT_EQ(AllocZeroed(0), nullptr);
}
