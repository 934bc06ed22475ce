// Hint windows: sizing to the text, and the application showing its
// controls' hints in one.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHelpEvent>

#include "gui/GuiTest.h"
#include "gui/HintWindow.h"
#include "gui/StdCtrls.h"

using namespace guitest;

namespace {

// A hint is measured first and shown second: CalcHintRect gives a rectangle at the origin and
// ActivateHint takes it, moved to a screen position. The rectangle is the text plus 6 pixels
// across and 2 down.
TEST(HintWindowTest, SizesToItsTextWithinTheMaximumWidth) {
    THintWindow hint(nullptr);
    const QFontMetrics metrics(hint.GetFont()->ToQFont());
    const TRect one = hint.CalcHintRect(300, "Localiza o aluno", nullptr);
    EXPECT_EQ(one.Left, 0);
    EXPECT_NEAR(one.Width(), metrics.horizontalAdvance("Localiza o aluno") + 6, 1);
    EXPECT_EQ(one.Height(), metrics.height() + 2);

    // A long text breaks into lines no wider than the maximum.
    const std::string text = "Localiza o aluno pelo número de matrícula ou pelo nome completo";
    const TRect wrapped = hint.CalcHintRect(120, text, nullptr);
    // The maximum bounds the text alone, so the 6 pixels of padding may come on top of the 120.
    EXPECT_LE(wrapped.Width(), 120 + 6);
    EXPECT_GE(wrapped.Height(), 3 * metrics.height() + 2);

    // Shown: 4 pixels taller, kept on the screen, painted in its colour.
    hint.SetColor(clYellow);
    TRect at = one;
    // The left edge starts 10 pixels from the right of the screen, so ActivateHint has to pull the
    // window back until its right edge meets the screen's.
    OffsetRect(at, Screen->GetWidth() - 10, 30);
    hint.ActivateHint(at, "Localiza o aluno");
    EXPECT_TRUE(hint.IsHintVisible());
    EXPECT_EQ(hint.GetLeft() + hint.GetWidth(), Screen->GetWidth());
    EXPECT_EQ(hint.GetHeight(), one.Height() + 4);
    const QImage image = SaveGrab(&hint, "hint-window");
    EXPECT_EQ(PixelAt(image, 3, image.height() - 3), clYellow);
    bool drawn = false;
    // The scan skips 2 pixels on each side, so a border cannot pass for drawn text.
    for (int x = 2; x < image.width() - 2 && !drawn; ++x)
        for (int y = 2; y < image.height() - 2 && !drawn; ++y) drawn = PixelAt(image, x, y) != clYellow;
    EXPECT_TRUE(drawn);
    hint.ReleaseHandle();
    EXPECT_FALSE(hint.IsHintVisible());
}

TEST(HintWindowTest, TheApplicationShowsAControlsShortHintAndHidesItOnLeaving) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 120, 24);
    edit->SetHint("Matrícula|Número de matrícula do aluno");
    edit->SetShowHint(true);
    form.Show();
    Application->SetHintColor(clAqua);
    QWidget* widget = edit->GetWidget();
    // The tooltip event is sent straight to the edit's widget, so the test need not wait for the
    // pointer to rest there.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(widget, &help);

    THintWindow* window = Application->GetHintWindow();
    EXPECT_TRUE(window->IsHintVisible());
    // Only the part of the hint before the "|" appears in the window.
    EXPECT_EQ(window->GetCaption(), "Matrícula");
    EXPECT_EQ(window->GetColor(), clAqua);
    EXPECT_EQ(Application->GetHintControl(), edit);
    const TRect expected = window->CalcHintRect(Screen->GetWidth() / 2, "Matrícula", nullptr);
    EXPECT_EQ(window->GetWidth(), expected.Width());
    EXPECT_EQ(window->GetTop(), edit->ClientToScreen({5, 25}).Y);

    LeaveWidget(edit);
    EXPECT_FALSE(window->IsHintVisible());
    EXPECT_EQ(Application->GetHintControl(), nullptr);
    // Application outlives this test, so the aqua must not stay behind for later ones.
    Application->SetHintColor(clInfoBk);
}

}  // namespace
