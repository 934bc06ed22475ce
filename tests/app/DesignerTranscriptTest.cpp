// The report designer on the transcript's layout, as the program starts it:
// a grab of the window shows the bands and the text objects.
#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "report/RP_Page.h"
#include "report/RP_Report.h"
#include "report/designer/RP_Desgn.h"
#include "rtl/Registry.h"

using namespace guitest;

namespace {

TEST(DesignerTranscriptTest, GrabShowsTheBandsAndTextObjects) {
    TPastaTemporaria pasta;
    TRegistry::SetStoreFileName((pasta.Pasta() / "registry.ini").string());
    rpStartup();
    rpDesignerStartup();
    rpRegistryRoot = "Software\\DovoRurazu\\DesignerTranscriptTest";
    {
        TJanelas janelas;
        TrpDesignerForm* designer = rpDesignerForm();
        ASSERT_NE(designer, nullptr);
        TResponderScope scope;
        QImage grab, surface;
        TrpPage* page = nullptr;
        int surfaceLeft = 0, surfaceTop = 0;
        scope.Responder.OnModal = [&](TCustomForm* form) {
            ASSERT_EQ(form, designer);
            designer->SetBounds(0, 0, 1280, 900);
            designer->FormResize(designer);
            page = designer->Page;
            grab = SaveGrab(designer, "designer-transcript");
            surface = designer->PageView->GetImage()->Image().copy();
            const QPoint at = designer->PageView->GetWidget()->mapTo(designer->GetWidget(), QPoint(0, 0));
            surfaceLeft = at.x();
            surfaceTop = at.y();
        };
        frmHistorico->rpHistorico->DesignReport();
        ASSERT_NE(page, nullptr);
        ASSERT_FALSE(grab.isNull());
        EXPECT_EQ(designer->PageTabs->Tabs, std::vector<std::string>{"Page1"});

        // Every band shows its grey title tab above its top edge, and every
        // text object with a text shows dark pixels inside its rectangle.
        int bands = 0, texts = 0;
        for (TrpView* v : page->Objects) {
            if (v->Typ == otBand) {
                ++bands;
                EXPECT_EQ(PixelAt(surface, v->Left + 94, v->Top - 2), ColorToRGB(clBtnFace)) << v->Name;
                EXPECT_EQ(PixelAt(grab, surfaceLeft + v->Left + 94, surfaceTop + v->Top - 2), ColorToRGB(clBtnFace))
                    << v->Name;
            } else if (!v->Memo->GetText().empty() && v->Width > 20) {
                int dark = 0;
                for (int y = v->Top + 1; y < v->Top + v->Height; ++y)
                    for (int x = v->Left + 1; x < v->Left + v->Width; ++x)
                        if (qGray(surface.pixel(x, y)) < 100) ++dark;
                if (dark > 0) ++texts;
                EXPECT_GT(dark, 0) << v->Name;
            }
        }
        EXPECT_EQ(bands, 4);
        EXPECT_GT(texts, 30);
    }
    rpDesignerShutdown();
    TRegistry::SetStoreFileName("");
}

}  // namespace
