// Alpha, effect and setting objects, and the effects on a background.
#include <gtest/gtest.h>

#include "controls/themed/ThBevel.h"
#include "controls/themed/ThBitmapEffectObject.h"
#include "controls/themed/ThCFCSettingObject.h"
#include "controls/themed/ThFXCaption.h"
#include "gui/GuiTest.h"

namespace {

// Checks alpha blending, bitmap effects and setting objects through their summary text, activity
// flags and resulting pixels. Solid makes the 24-bit single-colour bitmaps that serve as image
// strip, source and target, so that expected pixels can be worked out by hand. The effect tests
// pass a source rectangle and a larger target rectangle to ApplyEffects and read the target back.
// The setting tests look classes up by kind number or by name and count change reports.
std::unique_ptr<TBitmap> Solid(int w, int h, TColor color) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(TPixelFormat::pf24bit);
    b->SetSize(w, h);
    b->GetCanvas()->GetBrush()->SetColor(color);
    b->GetCanvas()->FillRect(Rect(0, 0, w, h));
    return b;
}

}  // namespace

TEST(ThAlphaObject, ActivityStorageAndListImages) {
    TThAlphaObject alpha(nullptr);
    EXPECT_FALSE(alpha.IsActive());
    EXPECT_FALSE(alpha.IsStrengthStored());
    EXPECT_EQ(alpha.GetSummaryText(), "{Disabled}");
    alpha.GetFillObject()->SetStyle(TThFillStyle::sfBrush);
    EXPECT_TRUE(alpha.IsActive());
    EXPECT_EQ(alpha.GetSummaryText(), "{Enabled (brush), strength: " +
                                          FloatToStrF(0.6f, TFloatFormat::ffFixed, 5, 3) + "}");
    // A fill style alone is not enough: at strength 1 the object counts as inactive although the
    // brush style is still set. The value now differs from the default of 0.6, so it has to be
    // stored.
    alpha.SetStrength(1.0f);
    EXPECT_FALSE(alpha.IsActive());
    EXPECT_TRUE(alpha.IsStrengthStored());

    TImageList list(nullptr);
    list.SetWidth(2);
    list.SetHeight(2);
    // A strip 6 pixels wide is cut into images of 2, which gives three, so index 2 is the last
    // valid one and 5 lies past the end.
    auto strip = Solid(6, 2, clBlue);
    list.Add(strip.get(), nullptr);
    ASSERT_EQ(list.GetCount(), 3);
    int changes = 0;
    alpha.OnChange = [&](TObject*) { ++changes; };
    alpha.SetImageList(&list);
    alpha.SetImageIndex(2);
    EXPECT_FALSE(alpha.GetFillObject()->GetListBitmap()->GetEmpty());
    // The setters above may have reported too, so only the difference from here counts.
    const int before = changes;
    alpha.SetImageIndex(2);   // the same value still refreshes and reports
    EXPECT_EQ(changes, before + 1);
    // An index past the end raises no error; it leaves the list bitmap empty.
    alpha.SetImageIndex(5);
    EXPECT_TRUE(alpha.GetFillObject()->GetListBitmap()->GetEmpty());
    // The list and the counter go out of scope before alpha, so the list is detached while both
    // still exist.
    alpha.SetImageList(nullptr);
}

TEST(ThBitmapEffectObject, SummaryActivityAndBuffer) {
    TThBitmapEffectObject fx(nullptr);
    EXPECT_FALSE(fx.IsEffectActive());
    EXPECT_EQ(fx.GetSummaryText(), "{Disabled}");
    fx.SetFlipVertical(true);
    fx.SetBrightness(40);
    EXPECT_TRUE(fx.IsEffectActive());
    EXPECT_EQ(fx.GetSummaryText(), "{FV,B}");
    fx.SetFlipVertical(false);
    fx.SetBrightness(0);
    fx.GetAlphaBlend()->GetFillObject()->SetStyle(TThFillStyle::sfBrush);
    EXPECT_EQ(fx.GetSummaryText(), "{alpha}");
    // At full strength the blend does nothing, and with flip and brightness reset no effect is
    // left, so the whole object turns inactive.
    fx.GetAlphaBlend()->SetStrength(1.0f);
    EXPECT_FALSE(fx.IsEffectActive());
    fx.GetAlphaBlend()->GetFillObject()->SetStyle(TThFillStyle::sfNone);

    // Buffered: the second paint reuses the result until a setting changes.
    fx.SetBuffered(true);
    fx.SetInvert(true);
    auto source = Solid(4, 4, RGB(10, 20, 30));
    auto target = Solid(6, 6, clBlack);
    fx.ApplyEffects(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 6, 6), target.get());
    EXPECT_TRUE(fx.IsBufferValid());
    // Inverting takes each channel from 255: 10, 20, 30 become 245, 235, 225.
    EXPECT_EQ(guitest::BitmapRgb(target.get(), 1, 1), RGB(245, 235, 225));
    // Repainting the source does not invalidate the buffer. A fresh run would invert white to
    // black, so the old colour below proves that the buffer was used.
    source->GetCanvas()->GetBrush()->SetColor(clWhite);
    source->GetCanvas()->FillRect(Rect(0, 0, 4, 4));
    fx.ApplyEffects(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 6, 6), target.get());
    EXPECT_EQ(guitest::BitmapRgb(target.get(), 1, 1), RGB(245, 235, 225));   // from the buffer
    fx.SetBrightness(-5);
    EXPECT_FALSE(fx.IsBufferValid());
    fx.ApplyEffects(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 6, 6), target.get());
    // Now the white source is read: it inverts to 0, and the lower brightness cannot go below
    // that.
    EXPECT_EQ(guitest::BitmapRgb(target.get(), 1, 1), RGB(0, 0, 0));
    fx.SetBuffered(false);
    EXPECT_EQ(fx.GetBuffer(), nullptr);
}

TEST(ThBitmapEffectObject, EffectsOnTheBackground) {
    // A background whose left column is red, the rest blue; the control
    // covers columns 2..5 of it, with the red column at 2.
    auto back = Solid(10, 4, clBlue);
    back->GetCanvas()->GetBrush()->SetColor(clRed);
    // The right edge is exclusive, so this paints column 2 only.
    back->GetCanvas()->FillRect(Rect(2, 0, 3, 4));
    auto target = Solid(6, 6, clBlack);
    TThBitmapEffectObject fx(nullptr);
    fx.SetFlipHorizontal(true);
    // The 4 by 4 picture is not stretched to the 6 by 6 target: it keeps its size at the top left,
    // which leaves columns 4 and 5 as margin.
    fx.ApplyEffects(back.get(), Rect(2, 0, 6, 4), Rect(0, 0, 6, 6), target.get());
    // The picture's four columns are mirrored: red lands at column 3.
    EXPECT_EQ(guitest::BitmapRgb(target.get(), 3, 0), clRed);
    EXPECT_EQ(guitest::BitmapRgb(target.get(), 0, 0), clBlue);
    EXPECT_EQ(guitest::BitmapRgb(target.get(), 4, 0), clBlack);   // the margin stays

    // Grey, then a white brush blend at strength 0.5.
    TThBitmapEffectObject grey(nullptr);
    grey.SetGrayScale(true);
    grey.GetAlphaBlend()->GetFillObject()->SetStyle(TThFillStyle::sfBrush);
    grey.GetAlphaBlend()->GetFillObject()->GetBrush()->SetColor(clWhite);
    grey.GetAlphaBlend()->SetStrength(0.5f);
    // This reads the unchanged background again, without a flip, so the red column is back at 0.
    grey.ApplyEffects(back.get(), Rect(2, 0, 6, 4), Rect(0, 0, 6, 6), target.get());
    // Red greys to 77; halfway to white: 255 + round(-178 / 2) = 166.
    EXPECT_EQ(guitest::BitmapRgb(target.get(), 0, 0), RGB(166, 166, 166));
}

TEST(ThSettingObjects, KindsAndSummaries) {
    EXPECT_EQ(std::string(SettingClassOfKind(0x87)->Name), "TThColorObject");
    // A kind without a class gives null, so a caller must check the result before using it.
    EXPECT_EQ(SettingClassOfKind(10), nullptr);
    EXPECT_EQ(SettingClassOfKind(0), nullptr);
    EXPECT_EQ(std::string(SettingClassOfKind(1)->Name), "TFont");
    TThFxCaption fx(nullptr);
    EXPECT_TRUE(SettingClassOfKind(2)->IsInstance(&fx));   // a descendant counts
    EXPECT_FALSE(SettingClassOfKind(4)->IsInstance(&fx));
    // Create hands over a new object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<TPersistent> made(FindSettingClass("TThBevel")->Create());
    EXPECT_NE(dynamic_cast<TThBevel*>(made.get()), nullptr);

    TThColorObject color(nullptr);
    EXPECT_EQ(color.GetSummaryText(), "clBtnFace");
    TThCtlSettings settings(nullptr);
    int n = 0;
    settings.OnChange = [&](TObject*) { ++n; };
    settings.SetValue(1, true);
    EXPECT_EQ(n, 0);
    settings.SetValue(0, true);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(settings.GetSummaryText(), "Transp.: True, CtlXP: True");
    TThStyleObject style(nullptr);
    style.SetStyleName("Azul");
    EXPECT_EQ(style.GetSummaryText(), "Azul");
    TThStyleObject copy(nullptr);
    copy.Assign(&style);
    EXPECT_EQ(copy.GetStyleName(), "Azul");
}
