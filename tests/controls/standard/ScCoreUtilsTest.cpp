// File-name, text and command-line routines, and the font follower.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <QImage>

#include "gui/GuiTest.h"
#include "controls/standard/ScCoreUtils.h"
#include "controls/standard/ScCtlUtils.h"

namespace {

// Whole paths count as names here: separators and the drive colon pass, while an empty string, the
// wildcards ? and *, and the characters <, | and the double quote are refused.
TEST(ScCoreUtilsTest, FileNameValidity) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {
        {"/home/user/report.rlf", true}, {"C:\\Reports\\card.rlf", true}, {"card.rlf", true},
        {"", false},                     {"card?.rlf", false},            {"*.rlf", false},
        {"a<b", false},                  {"a|b", false},                  {"\"quoted\"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidFileName(c.name), c.valid) << c.name;
}

TEST(ScCoreUtilsTest, FoldersAndTrailingSeparator) {
    const auto dir = std::filesystem::temp_directory_path();
    EXPECT_TRUE(FolderExists(dir.string()));
    EXPECT_FALSE(FolderExists((dir / "no-such-folder-sc").string()));
    // An empty path stays empty. A separator added to it would turn "no folder" into the root
    // folder "/".
    EXPECT_EQ(WithTrailingBackslash(""), "");
    EXPECT_EQ(WithTrailingBackslash("/tmp/"), "/tmp/");
    EXPECT_EQ(WithTrailingBackslash("/tmp"), "/tmp/");
    // The path has to exist: a missing one gives an empty string. For an existing one just the
    // last component comes back, so /tmp gives "tmp".
    EXPECT_EQ(LongFileNameOf((dir / "no-such-file-sc").string()), "");
    EXPECT_EQ(LongFileNameOf(dir.string()), dir.filename().string());
}

TEST(ScCoreUtilsTest, CommandLineParameters) {
    // The two blanks after the program and the empty pair of quotes are the edge cases. Neither
    // yields a parameter, so the line counts as prog.exe, -a, second arg and third, which makes 4,
    // and index 2 is "second arg".
    const std::string line = R"(prog.exe  -a "" "second arg" third)";
    EXPECT_EQ(CountCommandLineParams(line), 4);
    EXPECT_EQ(CommandLineParam(line, 0), "prog.exe");
    EXPECT_EQ(CommandLineParam(line, 2), "second arg");
    EXPECT_EQ(CommandLineParam(line, 3), "third");
    // Valid indexes run from 0 to 3 here. One past the end answers with an empty string instead of
    // raising.
    EXPECT_EQ(CommandLineParam(line, 4), "");
    std::string program, params;
    SplitProgramAndParams(line, program, params);
    EXPECT_EQ(program, "prog.exe");
    // The parameters are not the raw tail of the line: the empty "" is gone and the run of blanks
    // is not carried over, yet the quotes around "second arg" stay, so the result can be split
    // again into the same parameters.
    EXPECT_EQ(params, R"(-a "second arg" third)");
    // Both strings still hold the results of the call before, so this also shows that a blank line
    // overwrites them with empty text.
    SplitProgramAndParams("   ", program, params);
    EXPECT_EQ(program, "");
    EXPECT_EQ(params, "");
    // A quoted path with a blank is one parameter without its quotes.
    EXPECT_EQ(CommandLineParam(R"("/tmp/my file.rlf")", 0), "/tmp/my file.rlf");
    // A parameter is cut at 256 characters.
    EXPECT_EQ(CommandLineParam(std::string(300, 'x'), 0).size(), 256u);
}

TEST(ScCoreUtilsTest, ShortenTextToWidth) {
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    TCanvas* canvas = bitmap.GetCanvas();
    const std::string text = "Nome do Aluno";
    EXPECT_EQ(ShortenTextToWidth(text, canvas, 1000), text);
    // The room is measured with the same canvas that does the shortening, so the expected cut does
    // not depend on the installed font. The width is exactly that of "Nome d...", which shows that
    // a text as wide as the room still fits.
    const std::string cut = ShortenTextToWidth(text, canvas, canvas->TextWidth("Nome d..."));
    EXPECT_EQ(cut, "Nome d...");
    // Narrower than "..." itself: every length is tried, "..." is what remains.
    EXPECT_EQ(ShortenTextToWidth(text, canvas, 1), "...");
}

// However narrow the room, the caption is cut between characters, never
// inside a character's UTF-8 bytes (in a monospaced font the replacement
// character drawn for a cut emoji is narrower than the emoji).
TEST(ScCoreUtilsTest, ShortenTextToWidthCutsBetweenCharacters) {
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    TCanvas* canvas = bitmap.GetCanvas();
    canvas->GetFont()->SetName("Liberation Mono");
    // The texts mix characters of two, three and four bytes, such as C3 A7, E2 82 AC and F0 9F 98
    // 80, so a cut by bytes could land inside each kind.
    const std::string texts[] = {"Situa\xC3\xA7\xC3\xA3o", "Nota \xF0\x9F\x98\x80\xF0\x9F\x98\x80 final",
                                 "\xE2\x82\xAC\xF0\x9D\x84\x9E\xC3\xA7\xF0\x9F\x98\x80",
                                 "Nota \xE2\x80\x94 final"};
    for (const std::string& text : texts) {
        // Stepping through each pixel width from 0 to the full width makes the cut pass every
        // position it can take in the text.
        for (int width = 0; width <= canvas->TextWidth(text); ++width) {
            SCOPED_TRACE(text + " in " + std::to_string(width));
            const std::string cut = ShortenTextToWidth(text, canvas, width);
            // Decoding replaces broken UTF-8 with the replacement character, so a cut inside a
            // character would not come back as the same bytes.
            EXPECT_EQ(QString::fromUtf8(cut.data(), static_cast<qsizetype>(cut.size())).toStdString(), cut);
            if (cut == text) continue;
            // This has to stop the test on failure, because size() - 3 on a shorter string would
            // wrap around and substr would throw.
            ASSERT_GE(cut.size(), 3u);
            EXPECT_EQ(cut.substr(cut.size() - 3), "...");
            // What precedes the dots must be an unchanged beginning of the text. For "Situa..."
            // the size is 8, so the first 5 bytes are compared.
            EXPECT_EQ(text.compare(0, cut.size() - 3, cut, 0, cut.size() - 3), 0);
        }
    }
}

TEST(ScCtlUtilsTest, UpdateTrackFontFollowsUnpreservedAttributes) {
    using O = TScTrackFontOption;
    TFont font, track;
    font.SetName("Serif");
    font.SetHeight(-20);
    font.SetColor(clRed);
    font.SetStyle({TFontStyle::fsBold});
    track.SetName("Sans");
    track.SetHeight(-11);
    track.SetColor(clBlue);

    // Without hoFollowFont the call changes nothing, whatever else the set holds.
    UpdateTrackFont(&track, &font, {O::hoPreserveColor, O::hoPreserveStyle});   // no hoFollowFont
    EXPECT_EQ(track.GetName(), "Sans");

    // Name and height are not listed as preserved and so are taken over. Colour and style keep the
    // track font's own values, which is why the bold of the source must not appear below.
    UpdateTrackFont(&track, &font, {O::hoFollowFont, O::hoPreserveColor, O::hoPreserveStyle});
    EXPECT_EQ(track.GetName(), "Serif");
    EXPECT_EQ(track.GetHeight(), -20);
    EXPECT_EQ(track.GetColor(), clBlue);
    EXPECT_FALSE(track.GetStyle().Contains(TFontStyle::fsBold));
}

}  // namespace

namespace {

// Builds a 4 x 4 picture with one black pixel at (1, 1) as a landmark. The fill comes first, since
// it would wipe out the single pixels. The caller owns the returned bitmap.
TBitmap* Picture(QRgb background, QRgb bottomLeft) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(background);
    image.setPixel(1, 1, qRgb(0, 0, 0));
    image.setPixel(0, 3, bottomLeft);
    auto* bitmap = new TBitmap;
    bitmap->SetImage(image);
    return bitmap;
}

TEST(ScCtlUtilsTest, DrawBitmapTransparentLeavesOutTheKeyColour) {
    std::unique_ptr<TBitmap> source(Picture(qRgb(255, 0, 0), qRgb(255, 0, 0)));
    const struct {
        TColor key;
        // The colour expected where the picture's background lands: white if the key left it out,
        // red if it was copied.
        TColor atBackground;
    } cases[] = {{clDefault, clWhite}, {clRed, clWhite}, {clNone, clRed}, {clBlue, clRed}};
    for (const auto& c : cases) {
        TBitmap target;
        target.SetSize(8, 8);
        target.GetCanvas()->GetBrush()->SetColor(clWhite);
        target.GetCanvas()->FillRect(Rect(0, 0, 8, 8));
        // Drawn at (2, 2), source pixel (0, 0) lands on (2, 2) and the black (1, 1) on (3, 3).
        // clDefault takes the key from the picture itself, clNone uses no key, and clBlue does not
        // occur in the picture, so the last two copy the red.
        DrawBitmapTransparentAt(target.GetCanvas(), 2, 2, source.get(), c.key);
        EXPECT_EQ(target.GetCanvas()->GetPixel(2, 2), c.atBackground) << c.key;
        EXPECT_EQ(target.GetCanvas()->GetPixel(3, 3), clBlack);
    }
    // Stretched: the 4 x 4 picture into 8 x 8.
    TBitmap target;
    target.SetSize(8, 8);
    // At twice the size, source pixel (1, 1) covers target pixels 2 and 3 in both directions, so
    // (3, 3) is black.
    DrawBitmapRectTransparent(target.GetCanvas(), 0, 0, 8, 8, 0, 0, 0, 0, source.get(), clNone);
    EXPECT_EQ(target.GetCanvas()->GetPixel(3, 3), clBlack);
}

TEST(ScCtlUtilsTest, DisabledImages) {
    std::unique_ptr<TBitmap> source(Picture(qRgb(255, 255, 255), qRgb(255, 255, 255)));
    std::unique_ptr<TBitmap> embossed(CreateEmbossedImage(source.get(), clWhite));
    // The dark pixel becomes shadow in its own place and highlight one pixel further right and
    // down, at (2, 2); elsewhere the given background shows. System colours are symbolic, so they
    // go through ColorToRGB before being compared with a pixel.
    EXPECT_EQ(embossed->GetCanvas()->GetPixel(1, 1), ColorToRGB(clBtnShadow));
    EXPECT_EQ(embossed->GetCanvas()->GetPixel(2, 2), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(embossed->GetCanvas()->GetPixel(0, 0), clWhite);
    std::unique_ptr<TBitmap> twoTone(CreateDisabledGlyph(source.get(), clBlack));
    EXPECT_EQ(twoTone->GetCanvas()->GetPixel(1, 1), ColorToRGB(clBtnShadow));
    EXPECT_EQ(twoTone->GetCanvas()->GetPixel(2, 2), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(twoTone->GetCanvas()->GetPixel(3, 0), ColorToRGB(clBtnFace));

    // An image-list entry: its opaque pixels embossed, the rest untouched.
    TImageList list(nullptr);
    list.SetWidth(4);
    list.SetHeight(4);
    // Masking out white leaves the black pixel as the single opaque one of the entry.
    list.AddMasked(source.get(), clWhite);
    TBitmap target;
    target.SetSize(6, 6);
    target.GetCanvas()->GetBrush()->SetColor(clWhite);
    target.GetCanvas()->FillRect(Rect(0, 0, 6, 6));
    DrawImageListDisabled(&list, target.GetCanvas(), 0, 0, 0, clBtnShadow, clBtnHighlight, true);
    EXPECT_EQ(target.GetCanvas()->GetPixel(1, 1), ColorToRGB(clBtnShadow));
    EXPECT_EQ(target.GetCanvas()->GetPixel(2, 2), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(target.GetCanvas()->GetPixel(3, 3), clWhite);
}

TEST(ScCtlUtilsTest, DragCursorsAreRegistered) {
    RegisterDragCursors();
    for (TCursor c : {100, 101, 102, 103}) EXPECT_TRUE(Screen->HasCursor(c)) << c;
}

}  // namespace
