// The preview window driven offscreen: layout per zoom, paging, keys, search,
// saving, the print and find dialogs through the dialog seam, the embedded
// panel and the progress window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "gui/GuiTest.h"
#include "gui/Printers.h"
#include "report/RP_BarC.h"
#include "report/RP_Memo.h"
#include "report/RP_PrDlg.h"
#include "report/RP_Progr.h"
#include "report/RP_Report.h"
#include "report/RP_Rich.h"
#include "report/RP_Srch.h"
#include "report/RP_View.h"
#include "rtl/Registry.h"
#include "win/Windows.h"

namespace fs = std::filesystem;

namespace {

// Tests call Pages first, which designs and prepares the report, then Preview, which opens a
// window that takes the prepared pages over. Whatever must influence the window, such as
// PreviewButtons or InitialZoom, is set between the two calls.
class RpPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureQtApplication();
        TRegistry::SetStoreFileName("");
        // The zoom of one preview is the starting zoom of the next through these two globals, so
        // they are reset for each test.
        rpLastScale = 1.0;
        rpLastZoomMode = 0;
        report = new TrpReport(&owner);
        report->SetName("Relatorio");
        // OnModal is called when a form is shown modally and lets a test act as the user. This one
        // leaves the form alone; tests that need to press or type something replace it.
        responder.Responder.OnModal = [](TCustomForm*) {};
    }
    void TearDown() override
    {
        // The previews are deleted here, while the report they were opened on still exists; it
        // goes later, with the owner member.
        for (TrpPreviewForm* f : forms) delete f;
    }

    // One prepared page per text; each text is one memo line per "|".
    void Pages(const std::vector<std::string>& texts)
    {
        // "Total parcial|Outra|TOTAL geral" becomes one page with three memos at tops 24, 44 and
        // 64. The band spans 20 to 120, so four lines of height 18 fit inside it; a fifth would
        // end at 122.
        for (const std::string& text : texts) {
            TrpPage* page = report->Pages->GetPage(report->Pages->Add());
            auto* band = new TrpBandView;
            band->SetBandType(btReportTitle);
            band->SetBounds(0, 20, 700, 100);
            band->Flags = flOnFirstPage | flOnLastPage;
            page->Objects.push_back(band);
            int top = 24;
            size_t start = 0;
            // The exit test comes after the memo is added, so a text without a bar still gives one
            // memo and a text with two bars gives three.
            for (;;) {
                const size_t bar = text.find('|', start);
                auto* memo = new TrpMemoView;
                memo->SetBounds(20, top, 300, 18);
                memo->Flags = 0;
                memo->Memo->SetText(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
                page->Objects.push_back(memo);
                top += 20;
                if (bar == std::string::npos) break;
                start = bar + 1;
            }
        }
        // A failed ASSERT leaves this helper only, not the test that called it, so later failures
        // in the same test may just follow from this one.
        ASSERT_TRUE(report->PrepareReport()) << rpErrorText;
        ASSERT_EQ(report->EMFPages->GetCount(), static_cast<int>(texts.size()));
        // Preparing ran in the progress window; the tests count what follows.
        ASSERT_EQ(responder.Responder.ModalForms.size(), 1u);
        EXPECT_EQ(responder.Responder.ModalForms[0], rpProgressForm());
        // With the list emptied, a test that opens one preview finds exactly one modal form
        // recorded.
        responder.Responder.ModalForms.clear();
    }

    // A preview whose page box is boxWidth x boxHeight, showing the report.
    TrpPreviewForm* Preview(int boxWidth = 800, int boxHeight = 560)
    {
        auto* form = new TrpPreviewForm(nullptr);
        // Recorded before the form is sized or shown, so that TearDown deletes it however the test
        // ends.
        forms.push_back(form);
        // The scroll bar and tool panels take their share of the client area, so their sizes are
        // added to leave the page box exactly the size asked for. Layout numbers in the tests
        // depend on it, hence the two checks below.
        form->SetClientWidth(boxWidth + form->RPanel->GetWidth());
        form->SetClientHeight(boxHeight + form->TopPanel->GetHeight() + form->BPanel->GetHeight());
        form->ShowPreview(report);
        EXPECT_EQ(form->GetPageBox()->GetWidth(), boxWidth);
        EXPECT_EQ(form->GetPageBox()->GetHeight(), boxHeight);
        return form;
    }

    // Takes page numbers counted from 1, as the window's label and GetCurPage do, while
    // GetPageInfo counts from 0.
    static TRect R(TrpPreviewForm* f, int page) { return f->GetPages()->GetPageInfo(page - 1)->R; }
    static void Key(TrpPreviewForm* f, uint16_t key, bool ctrl, bool expectConsumed)
    {
        // The handler reports a consumed key by setting it to 0 in the caller's variable. It works
        // on a copy so that the failure message can still name the key sent.
        uint16_t k = key;
        f->FormKeyDown(f, k, ctrl ? TShiftState{TShiftStateFlag::ssCtrl} : TShiftState{});
        EXPECT_EQ(k == 0, expectConsumed) << "key " << key << (ctrl ? " with Ctrl" : "");
    }

    TComponent owner{nullptr};
    TrpReport* report = nullptr;
    std::vector<TrpPreviewForm*> forms;
    guitest::TResponderScope responder;
};

TEST_F(RpPreviewTest, ShowTakesThePagesAndLeavesTheReportAnEmptyList)
{
    Pages({"Um", "Dois"});
    TrpEMFPages* prepared = report->EMFPages;
    TrpPreviewForm* f = Preview();
    // The same list object changes hands, it is not copied; the report is left with another, empty
    // one.
    EXPECT_EQ(f->GetPages(), prepared);
    EXPECT_EQ(report->EMFPages->GetCount(), 0);
    EXPECT_EQ(responder.Responder.ModalForms.size(), 1u) << "ModalPreview shows it modally";
    EXPECT_EQ(f->Label1->GetCaption(), "Page 1/2");
    EXPECT_FALSE(f->N5->GetVisible()) << "no designer: no page editing";
    EXPECT_FALSE(f->PrintBtn->GetEnabled()) << "no printer installed";
}

TEST_F(RpPreviewTest, PreviewButtonsChooseTheVisibleToolBarItems)
{
    Pages({"Um"});
    // Set before the window is shown, which is when the tool bar items are chosen. Separators
    // follow their groups: the first goes with the hidden zoom button, the third stays for the
    // help button.
    report->PreviewButtons = TrpPreviewButtons{TrpPreviewButton::pbPrint, TrpPreviewButton::pbHelp};
    TrpPreviewForm* f = Preview();
    EXPECT_FALSE(f->ZoomBtn->GetVisible());
    EXPECT_FALSE(f->rpTBSeparator1->GetVisible());
    EXPECT_TRUE(f->PrintBtn->GetVisible());
    EXPECT_FALSE(f->FindBtn->GetVisible());
    EXPECT_TRUE(f->rpTBSeparator3->GetVisible()) << "help is shown";
    EXPECT_FALSE(f->ExitBtn->GetVisible());
}

TEST_F(RpPreviewTest, TheHelpButtonsClickShowsTheContextHelpOfTheControlClicked)
{
    Pages({"Um"});
    std::vector<std::pair<UINT, intptr_t>> asked;
    // Records each help request. Setting callHelp to false keeps the application from going on to
    // open a help viewer.
    Application->OnHelp = [&](UINT command, intptr_t data, bool& callHelp) {
        asked.emplace_back(command, data);
        callHelp = false;
        return true;
    };
    // A file name of the application's own, to see that the preview replaces it while shown and
    // puts it back afterwards.
    Application->SetHelpFile("quorvia.hlp");
    std::string helpFileWhileShown;
    // The checks run from inside the modal call, because the help mode needs a window that is on
    // screen to capture the mouse.
    responder.Responder.OnModal = [&](TCustomForm* shown) {
        auto* f = dynamic_cast<TrpPreviewForm*>(shown);
        if (!f) return;
        helpFileWhileShown = Application->GetHelpFile();
        // Presses and releases in the middle of the control. For the release the last argument is
        // NoButton, since Qt reports there the buttons still held after the event.
        auto click = [](TControl* c) {
            const int x = c->GetWidth() / 2, y = c->GetHeight() / 2;
            guitest::SendMouse(c, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
            guitest::SendMouse(c, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
        };
        const struct {
            TControl* control;
            std::vector<std::pair<UINT, intptr_t>> help;
        } cases[] = {
            {f->ZoomBtn, {{HELP_CONTEXTPOPUP, 200}}},
            {f->FindBtn, {{HELP_CONTEXTPOPUP, 204}}},
            {f->HelpBtn, {}},   // the help button itself shows nothing
        };
        // Each round takes two clicks. The first, on the help button, turns the help mode on: help
        // cursor, mouse captured by the form. The second, on the control, ends the mode and asks
        // for that control's context, for example 200 for ZoomBtn. Clicking HelpBtn again ends it
        // without a request.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.control->GetName());
            asked.clear();
            click(f->HelpBtn);
            EXPECT_TRUE(f->GetHelpMode());
            EXPECT_EQ(Screen->GetCursor(), crHelp);
            EXPECT_EQ(GetCapture(), f->GetHandle());
            click(c.control);
            EXPECT_FALSE(f->GetHelpMode());
            EXPECT_EQ(Screen->GetCursor(), crDefault);
            EXPECT_NE(GetCapture(), f->GetHandle());
            EXPECT_EQ(asked, c.help);
        }
        // Losing the mouse to another window ends the help mode unanswered.
        asked.clear();
        click(f->HelpBtn);
        CancelMouseCapture();
        EXPECT_FALSE(f->GetHelpMode());
        EXPECT_EQ(Screen->GetCursor(), crDefault);
        EXPECT_TRUE(asked.empty());
    };
    Preview();
    // The handler refers to the local vector above, so it must not stay installed after the test.
    Application->OnHelp = nullptr;
    EXPECT_EQ(helpFileWhileShown, "DAdovu.hlp");
    // The application's help file comes back when the form is hidden, so it is hidden before the
    // check.
    forms.back()->Hide();
    EXPECT_EQ(Application->GetHelpFile(), "quorvia.hlp");
    Application->SetHelpFile("");
}

TEST_F(RpPreviewTest, WithTheDesignerGrayingComesFromItsSettingsAndPagesCanBeEdited)
{
    Pages({"Um", "Dois"});
    // A procedure being installed is what tells the preview that there is a designer; this one is
    // never expected to do anything.
    rpDesignReportProc = [](TrpReport*) {};
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\DovoRurazu\\" + Application->GetTitle() + "\\Form\\rpDesignerForm", true));
    // The designer's stored setting says gray and the report's own says not, so the checks below
    // show which of the two the window follows.
    reg.WriteString("GrayButtons", "1");
    reg.CloseKey();
    report->GrayedButtons = false;
    TrpPreviewForm* f = Preview();
    // Cleared once the window is open. Page editing still works below, so the form settles the
    // question of the designer when it is shown.
    rpDesignReportProc = nullptr;
    EXPECT_TRUE(f->ZoomBtn->GetGrayedInactive());
    EXPECT_TRUE(f->ExitBtn->GetGrayedInactive());
    EXPECT_TRUE(f->N5->GetVisible());
    // One answer is enough: deleting a page asks, inserting one does not.
    responder.Responder.MessageAnswers = {mrYes};
    Key(f, VK_DELETE, false, true);
    EXPECT_EQ(f->GetPages()->GetCount(), 1);
    Key(f, VK_INSERT, false, true);
    EXPECT_EQ(f->GetPages()->GetCount(), 2);
    // Without the designer the report's own setting counts.
    f->ReturnPages();
    report->GrayedButtons = false;
    TrpPreviewForm* plain = Preview();
    EXPECT_FALSE(plain->ZoomBtn->GetGrayedInactive());
}

TEST_F(RpPreviewTest, PageWidthZoomOnAnA4Page)
{
    Pages({"Um"});
    ASSERT_EQ(report->EMFPages->GetPageInfo(0)->PrnInfo.PPgWidth, 752);
    report->InitialZoom = TrpPreviewZoom::pzPageWidth;
    TrpPreviewForm* f = Preview(800);
    // Page width leaves a margin of 10 pixels on each side: 800 - 20 = 780, over a page of 752
    // units, is about 1.037 and is shown rounded as 104%.
    EXPECT_DOUBLE_EQ(f->GetScale(), 780.0 / 752);
    EXPECT_EQ(f->ZoomBtn->GetCaption(), "104%");
    EXPECT_TRUE(f->N1->GetChecked());
    EXPECT_EQ(rpLastZoomMode, 1);
}

TEST_F(RpPreviewTest, PagesPerRowFollowTheZoom)
{
    Pages({"Um", "Dois", "Tres"});
    struct Case {
        const char* name;
        int boxWidth;
        // A pointer to member lets the table name a menu item before any form exists; each case
        // applies it to the form it opens.
        TMenuItem* TrpPreviewForm::*item;
        int secondLeft, secondTop;   // where page 2 goes, relative to page 1
    };
    // 100%: 752-unit pages fit once in 800 pixels (a centred column) and twice
    // in 1600; two-pages zoom always puts two in a row, whole-page one.
    const Case cases[] = {
        {"100% narrow", 800, &TrpPreviewForm::N1001, 0, 1},
        {"100% wide", 1600, &TrpPreviewForm::N1001, 1, 0},
        {"two pages", 800, &TrpPreviewForm::N3, 1, 0},
        {"whole page", 1600, &TrpPreviewForm::N2, 0, 1},
    };
    for (const Case& c : cases) {
        TrpPreviewForm* f = Preview(c.boxWidth);
        TMenuItem* item = f->*c.item;
        item->Click();
        const TRect p1 = R(f, 1), p2 = R(f, 2);
        // A set secondLeft means page 2 stands beside page 1. At 100% in 1600 pixels, two pages of
        // 752 with three gaps of 10 need 1534 and fit. In 800 pixels one page fits, and it is
        // centred at (800 - 752) / 2 = 24.
        if (c.secondLeft) {
            EXPECT_EQ(p1.Left, 10) << c.name;
            EXPECT_EQ(p2.Left, p1.Right + 10) << c.name;
            EXPECT_EQ(p2.Top, p1.Top) << c.name;
        } else {
            EXPECT_EQ(p1.Left, (c.boxWidth - p1.Width()) / 2) << c.name << ": centred";
            EXPECT_EQ(p2.Left, p1.Left) << c.name;
            EXPECT_EQ(p2.Top, p1.Bottom + 10) << c.name;
        }
        if (item == f->N2) {
            // 10 pixels are kept free above and below the page.
            EXPECT_EQ(p1.Height(), 560 - 20) << "whole page fits the height";
        }
        // Holds for both layouts: with two pages in a row the third starts the second row, with
        // one in a row it is the third down.
        EXPECT_EQ(R(f, 3).Top > p1.Top, true) << c.name;
        EXPECT_TRUE(item->GetChecked()) << c.name;
        // Gives the pages back to the report; without this the next case would open a preview with
        // nothing to take.
        f->ReturnPages();
    }
}

TEST_F(RpPreviewTest, ZoomChosenLastStartsTheNextPreview)
{
    Pages({"Um"});
    TrpPreviewForm* first = Preview();
    first->N501->Click();
    EXPECT_DOUBLE_EQ(first->GetScale(), 0.5);
    EXPECT_EQ(first->ZoomBtn->GetCaption(), "50%");
    first->ReturnPages();

    TrpPreviewForm* second = Preview();
    EXPECT_DOUBLE_EQ(second->GetScale(), 0.5);
    EXPECT_TRUE(second->N501->GetChecked());
    EXPECT_FALSE(second->N1001->GetChecked());
    second->ReturnPages();

    // The last preview left 50% behind, so mode 3 shows that a zoom set on the report goes before
    // the remembered one.
    report->InitialZoom = TrpPreviewZoom::pzTwoPages;
    TrpPreviewForm* third = Preview();
    EXPECT_EQ(third->GetZoomMode(), 3);
}

TEST_F(RpPreviewTest, PagingScrollsAndLabels)
{
    Pages({"Um", "Dois", "Tres"});
    TrpPreviewForm* f = Preview();
    f->PgDown->Click();
    EXPECT_EQ(f->GetCurPage(), 2);
    EXPECT_EQ(f->Label1->GetCaption(), "Page 2/3");
    // Paging scrolls to 10 pixels above the page, so that the gap over it stays in sight. The
    // drawing offset is the scroll position with its sign turned.
    EXPECT_EQ(f->VScrollBar->GetPosition(), R(f, 2).Top - 10);
    EXPECT_EQ(f->GetOffsetY(), -(R(f, 2).Top - 10));
    f->PgUp->Click();
    // The second click comes when page 1 is current already and must leave it there.
    f->PgUp->Click();
    EXPECT_EQ(f->GetCurPage(), 1);

    // Scrolling picks the page whose rectangle spans the line 11 pixels
    // below the top.
    f->VScrollBar->SetPosition(R(f, 3).Top - 5);
    // The position is 5 above page 3, so the line looked at is Top - 5 + 11 = Top + 6, inside the
    // page. After paging to Top - 10 the line falls at Top + 1, which is why paging and scrolling
    // agree on the current page.
    EXPECT_EQ(f->GetCurPage(), 3);

    // Clicking a page makes it current.
    f->VScrollBar->SetPosition(0);
    // With the scroll bar at 0 the page rectangles and the mouse coordinates have the same origin,
    // so the point needs no correction.
    f->PageBoxMouseDown(TMouseButton::mbLeft, R(f, 2).Left + 5, R(f, 2).Top + 5);
    EXPECT_EQ(f->GetCurPage(), 2);
}

TEST_F(RpPreviewTest, KeysMoveAndOnlyHandledKeysAreConsumed)
{
    Pages({"Um", "Dois", "Tres"});
    TrpPreviewForm* f = Preview();
    Key(f, VK_END, true, true);
    EXPECT_EQ(f->GetCurPage(), 3);
    EXPECT_EQ(f->Label1->GetCaption(), "Page 3/3");
    Key(f, VK_HOME, false, false);
    EXPECT_NE(f->VScrollBar->GetPosition(), 0) << "Home alone does nothing";
    Key(f, VK_HOME, true, true);
    EXPECT_EQ(f->VScrollBar->GetPosition(), 0);
    EXPECT_EQ(f->GetCurPage(), 1);

    Key(f, VK_DOWN, false, true);
    // An arrow key scrolls 10 pixels and Page Down alone adds 200, giving 210; with Ctrl, Page
    // Down goes to the next page instead.
    EXPECT_EQ(f->VScrollBar->GetPosition(), 10);
    Key(f, VK_NEXT, false, true);
    EXPECT_EQ(f->VScrollBar->GetPosition(), 210);
    Key(f, VK_NEXT, true, true);
    EXPECT_EQ(f->GetCurPage(), 2);
    Key(f, 'S', false, false);
    Key(f, 'Q', true, true);   // any key with Ctrl is consumed
    Key(f, VK_DELETE, false, false);   // page editing needs the designer

    // Keys reach the window before its controls.
    f->Show();
    // Sent as a real key event to the shown window, unlike the direct handler calls above. The
    // current page is 2 at this point, so Ctrl+Page Up must give 1.
    guitest::PressKey(f, VK_PRIOR, Qt::ControlModifier);
    EXPECT_EQ(f->GetCurPage(), 1);
}

TEST_F(RpPreviewTest, DeleteAsksAndNeverRemovesTheLastPage)
{
    Pages({"Um"});
    TrpPreviewForm* f = Preview();
    f->DelPageBtnClick(f);
    EXPECT_TRUE(responder.Responder.Messages.empty()) << "one page: no question";
    EXPECT_EQ(f->GetPages()->GetCount(), 1);

    f->NewPageBtnClick(f);
    ASSERT_EQ(f->GetPages()->GetCount(), 2);
    // Answers are used in order: the first delete gets No and both pages stay, the second gets Yes
    // and one is left.
    responder.Responder.MessageAnswers = {mrNo, mrYes};
    f->DelPageBtnClick(f);
    ASSERT_EQ(responder.Responder.Messages.size(), 1u);
    EXPECT_EQ(responder.Responder.Messages[0].Text, "Remove this page?");
    EXPECT_EQ(responder.Responder.Messages[0].Caption, "Confirm");
    EXPECT_EQ(f->GetPages()->GetCount(), 2);
    f->DelPageBtnClick(f);
    EXPECT_EQ(f->GetPages()->GetCount(), 1);
}

TEST_F(RpPreviewTest, FindIsCaseInsensitiveAndF3ResumesAfterTheHit)
{
    // The matches are the first and third lines of page 2 and, as part of a longer word, the only
    // line of page 3. Page 1 has none and must be passed over.
    Pages({"Nada", "Total parcial|Outra|TOTAL geral", "subtotal"});
    TrpPreviewForm* f = Preview();
    f->SetFind("total", false, true);
    f->FindNext();
    ASSERT_TRUE(f->GetHit());
    EXPECT_EQ(f->GetCurPage(), 2);
    const int firstTop = f->GetHitBounds().Top;
    EXPECT_TRUE(f->GetReady());

    Key(f, VK_F3, false, true);
    ASSERT_TRUE(f->GetHit());
    EXPECT_EQ(f->GetCurPage(), 2) << "the next hit on the same page comes first";
    // Pages sets its memos 20 units apart and the preview is at 100%, so the third line lies 40
    // pixels below the first.
    EXPECT_EQ(f->GetHitBounds().Top, firstTop + 40) << "the third line of the page";

    Key(f, VK_F3, false, true);
    ASSERT_TRUE(f->GetHit());
    EXPECT_EQ(f->GetCurPage(), 3);

    Key(f, VK_F3, false, true);
    // The search stops after the last page; it does not start again at page 2.
    EXPECT_FALSE(f->GetHit()) << "no more hits";

    f->SetFind("total", true, true);
    f->FindNext();
    EXPECT_EQ(f->GetCurPage(), 3) << "case-sensitive: only \"subtotal\"";
}

TEST_F(RpPreviewTest, FindLooksThroughRichTextAndShownBarcodeText)
{
    rpRichStartup();
    rpBarCodeStartup();
    // Builds a prepared page around one view without forming a report, so that each kind of view
    // can be searched on a page of its own. The lambda takes over the view: it becomes an object
    // of the page.
    auto addPage = [&](TrpView* v) {
        TrpPage design(rpPaperA4, 0, 0, 0);
        report->EMFPages->Add(&design);
        const int i = report->EMFPages->GetCount() - 1;
        TrpPageInfo* info = report->EMFPages->GetPageInfo(i);
        info->Page = new TrpPage(rpPaperA4, 0, 0, 0);
        v->SetBounds(40, 100 + 50 * i, 200, 40);
        info->Page->Objects.push_back(v);
        report->EMFPages->PageToObjects(i);
        // The searches below still find the text after the page is gone, so PageToObjects has
        // stored its contents in the list. Page is set to null so that nothing goes on using the
        // deleted object.
        delete info->Page;
        info->Page = nullptr;
    };
    auto* rich = new TrpRichView;
    rich->RichEdit->LoadFromString("{\\rtf1 Nota final: 9}");
    addPage(rich);
    auto* hidden = new TrpBarCodeView;
    hidden->Memo->SetText("98765");
    // The same text is on pages 2 and 3 and only this flag differs, so a hit on page 3 proves that
    // page 2 was skipped.
    hidden->Param.cShowText = 0;
    addPage(hidden);
    auto* shown = new TrpBarCodeView;
    shown->Memo->SetText("98765");
    shown->Param.cShowText = 1;
    addPage(shown);
    TrpPreviewForm* f = Preview();
    f->SetFind("nota", false, true);
    f->FindNext();
    ASSERT_TRUE(f->GetHit());
    EXPECT_EQ(f->GetCurPage(), 1);
    f->SetFind("98765", false, true);
    f->FindNext();
    ASSERT_TRUE(f->GetHit());
    EXPECT_EQ(f->GetCurPage(), 3) << "only a barcode that shows its text";
}

TEST_F(RpPreviewTest, FindDialogStartsTheSearch)
{
    Pages({"Alpha", "Beta"});
    TrpPreviewForm* f = Preview();
    // Plays the user in the find dialog: checks its initial state, types the text and accepts. The
    // search itself runs after the dialog has returned.
    responder.Responder.OnModal = [](TCustomForm* form) {
        auto* search = dynamic_cast<TrpPreviewSearchForm*>(form);
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->GetCaption(), "Find text");
        EXPECT_TRUE(search->RB1->GetChecked());
        search->Edit1->SetText("beta");
        search->SetModalResult(mrOk);
    };
    f->FindBtnClick(f);
    EXPECT_TRUE(f->GetHit());
    EXPECT_EQ(f->GetCurPage(), 2);
    // A search that ignores case keeps its text in capitals, so "beta" typed in the dialog is held
    // as "BETA".
    EXPECT_EQ(f->GetFindText(), "BETA");
}

TEST_F(RpPreviewTest, SavingForcesTheRlpExtensionAndLoadingTakesThePagesBack)
{
    Pages({"Um", "Dois"});
    TrpPreviewForm* f = Preview();
    // The process id in the name keeps test runs at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("rp_preview_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Queued before the click, because the save dialog takes its answer from here. The name
    // carries a wrong extension on purpose.
    responder.Responder.FileAnswers.push_back(std::vector<std::string>{(dir / "abc.txt").string()});
    f->SaveBtnClick(f);
    ASSERT_EQ(responder.Responder.Files.size(), 1u);
    EXPECT_EQ(responder.Responder.Files[0].Filter, "Report file (*.rlp)|*.rlp");
    EXPECT_TRUE(fs::exists(dir / "abc.rlp"));
    EXPECT_FALSE(fs::exists(dir / "abc.txt"));
    EXPECT_EQ(f->GetPages()->GetCount(), 2) << "the window holds the pages again";
    EXPECT_EQ(report->EMFPages->GetCount(), 0);

    // Moves to page 2 first, so that page 1 below is the result of loading and not just where the
    // window stood.
    f->PgDown->Click();
    f->LoadPreparedFile((dir / "abc.rlp").string());
    EXPECT_EQ(f->GetPages()->GetCount(), 2);
    EXPECT_EQ(f->GetCurPage(), 1);
    // The pages shown now come from a file and not from forming this report, so the report is
    // marked as one that cannot be formed again.
    EXPECT_FALSE(report->CanRebuild);
    fs::remove_all(dir);
}

TEST_F(RpPreviewTest, PrintWithoutPrinterOrWhenCancelledPrintsNothing)
{
    Pages({"Um"});
    TrpPreviewForm* f = Preview();
    // The tests see no installed printer (VirtualPrinterEnvironment).
    ASSERT_EQ(Printer()->GetPrinters()->GetCount(), 0);
    EXPECT_FALSE(f->PrintBtn->GetEnabled());
    // The click handler is called directly, past the disabled button, so it has to find out for
    // itself that there is no printer.
    f->PrintBtnClick(f);
    EXPECT_EQ(responder.Responder.ModalForms.size(), 1u) << "no print dialog";
    Key(f, 'P', true, true);
    // Ctrl+P was consumed and still opened nothing: the one form counted is the preview itself.
    EXPECT_EQ(responder.Responder.ModalForms.size(), 1u);
    EXPECT_EQ(f->GetPages()->GetCount(), 1);
}

TEST_F(RpPreviewTest, PrintDialogCancelOrABadCopyCountKeepsThePages)
{
    // A listed printer makes the print command available; nothing here
    // reaches the device.
    TStrings* printers = Printer()->GetPrinters();
    // The printer list is shared by the whole program. The entry is added before the preview
    // opens, so that the print button is enabled, and removed at the end because other tests
    // expect an empty list.
    printers->Add("Test printer");
    Pages({"Um", "Dois"});
    TrpPreviewForm* f = Preview();
    EXPECT_TRUE(f->PrintBtn->GetEnabled());

    std::string shown;
    responder.Responder.OnModal = [&](TCustomForm* form) {
        if (dynamic_cast<TrpPrintForm*>(form)) shown = form->GetCaption();
        form->SetModalResult(mrCancel);
    };
    Key(f, 'P', true, true);
    EXPECT_EQ(shown, "Print");
    EXPECT_EQ(f->GetPages()->GetCount(), 2);

    // A typed "$2" or "0x2" is no count either (it printed 2 copies), and
    // a count past the most copies the dialog takes is refused (any count
    // was printed, two thousand million copies of each page for a slip of
    // the keyboard).
    for (const char* copies : {"dois", "$2", "0x2", "10000"}) {
        // The four cases are a word, two spellings of hexadecimal numbers and a count one above
        // the limit of 9999. All must end in the same conversion error.
        SCOPED_TRACE(copies);
        bool printing = false;
        // Serves both forms that may appear. The print dialog is filled in and accepted; any other
        // form would mean that printing had begun, which is noted and cancelled at once.
        responder.Responder.OnModal = [copies, &printing](TCustomForm* form) {
            auto* dialog = dynamic_cast<TrpPrintForm*>(form);
            if (!dialog) {
                // The progress window of a print that started.
                printing = true;
                form->SetModalResult(mrCancel);
                return;
            }
            // Prints a range made of page 2 only, so the copy count is the one entry in the dialog
            // that is wrong.
            dialog->RB3->SetChecked(true);
            dialog->E2->SetText("2");
            dialog->E1->SetText(copies);
            dialog->SetModalResult(mrOk);
        };
        EXPECT_THROW(f->PrintBtnClick(f), EConvertError);
        EXPECT_FALSE(printing);
        EXPECT_EQ(f->GetPages()->GetCount(), 2) << "the window still holds its pages";
        // The refusal must come before the pages are handed to the report, or be undone: the
        // window keeps both pages and the report's list stays empty.
        EXPECT_EQ(report->EMFPages->GetCount(), 0);
    }
    printers->Delete(printers->IndexOf("Test printer"));
}

// Print on another printer forms the report again for its paper. A forming
// that was cancelled, failed on a value or raised is not the report: nothing
// is printed, and the window says why (a raised error goes to its caller).
TEST_F(RpPreviewTest, PrintOnAnotherPrinterPrintsNothingWhenTheReportIsNotFormedAgain)
{
    TStrings* printers = Printer()->GetPrinters();
    printers->Add("Test printer");
    printers->Add(TPrinter::PdfPrinterName);
    rpGlobalPrinter()->SetPrinter(Printer());
    const fs::path pdf = fs::temp_directory_path() / ("rp_view_print_" + std::to_string(::getpid()) + ".pdf");
    // "[V]" is "dois" until the printer is chosen.
    const TrpLanguageHooks language = rpLanguage;
    // Gives "dois" for V and returns other expressions as they are. It is installed again for each
    // case, since the cases replace the hook with failing ones.
    const auto valueV = [](const std::string& e) { return e == "V" ? std::string("dois") : e; };
    // Each case forms the report twice. The first time, in Pages, must succeed so that there is
    // something to preview; Arm then plants the fault, so that only the forming for the newly
    // chosen printer meets it.
    struct Case {
        const char* Name;
        std::function<void(TrpReport*)> Arm;   // once the printer is chosen
        bool Raises;
        std::string Message;
    };
    const Case cases[] = {
        {"formed", [](TrpReport*) {}, false, ""},
        {"cancelled",
         [](TrpReport* r) {
             rpLanguage.ExpandVariable = [r](const std::string& e) {
                 // Terminated is set while a value is being worked out, so the forming is
                 // cancelled halfway and not before it starts.
                 r->Terminated = true;
                 return e;
             };
         },
         false, "The report was not printed: forming it for the printer chosen was cancelled."},
        {"a value failed",
         [](TrpReport*) {
             rpLanguage.ExpandVariable = [](const std::string&) -> std::string { throw Exception("no value"); };
         },
         false, "An error occured during calculating\r[V]\rno value\rReport: Relatorio\rBand: Report title"},
        {"raised", [](TrpReport* r) { r->OnProgress = [](int) { throw EDatabaseError("Lost connection"); }; },
         true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Pages adds to the report's design and expects as many prepared pages as texts, so the
        // design of the previous case has to go first. The next two lines undo what that case's
        // Arm installed.
        report->Pages->Clear();
        rpLanguage.ExpandVariable = valueV;
        report->OnProgress = nullptr;
        // Starts on the test printer at index 0. The dialog later picks index 1, the PDF printer,
        // and it is this change of printer that makes the report be formed again.
        Printer()->SetPrinterIndex(0);
        responder.Responder.OnModal = [](TCustomForm*) {};
        responder.Responder.ModalForms.clear();
        Pages({"Um", "[V]"});
        TrpPreviewForm* f = Preview();
        Printer()->OutputFileName = pdf.string();
        // A file left by the previous case would look like a successful print in this one.
        fs::remove(pdf);
        responder.Responder.Messages.clear();
        responder.Responder.OnModal = [&](TCustomForm* form) {
            if (auto* dialog = dynamic_cast<TrpPrintForm*>(form)) {
                // The index is set and the click handler called for it, as a user's choice would
                // do. Arm comes last, still inside the dialog, so the fault is in place before the
                // forming begins.
                dialog->CB1->SetItemIndex(1);
                dialog->CB1Click(dialog);
                dialog->SetModalResult(mrOk);
                c.Arm(report);
            }
        };
        if (c.Raises)
            EXPECT_THROW(f->PrintBtnClick(f), EDatabaseError);
        else
            f->PrintBtnClick(f);
        // The PDF exists in the first case only. The raised error has an empty message too, which
        // is why Raises is asked as well.
        EXPECT_EQ(fs::exists(pdf), c.Message.empty() && !c.Raises) << "printed";
        std::vector<std::string> shown;
        for (const TMessageRequest& m : responder.Responder.Messages) shown.push_back(m.Text);
        // An empty message stands for no message box at all; otherwise exactly one is expected,
        // with this text.
        EXPECT_EQ(shown, c.Message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Message});
        EXPECT_NE(f->GetPages(), nullptr) << "the window holds a list of pages";
        Printer()->OutputFileName.clear();
    }
    report->OnProgress = nullptr;
    // The hooks are global and were replaced above, so the copy taken at the start is put back for
    // the tests that follow.
    rpLanguage = language;
    fs::remove(pdf);
    printers->Delete(printers->IndexOf(TPrinter::PdfPrinterName));
    printers->Delete(printers->IndexOf("Test printer"));
    rpGlobalPrinter()->SetPrinter(Printer());
}

TEST_F(RpPreviewTest, PrintDialogCopiesAndRange)
{
    TrpPrintForm dialog(nullptr);
    EXPECT_EQ(dialog.GetCaption(), "Print");
    EXPECT_EQ(dialog.E1->GetText(), "1");
    EXPECT_TRUE(dialog.RB1->GetChecked());
    // Two clicks up take the count from 1 to 3; four clicks down would reach -1 but stop at 1. At
    // the other end, 9998 and two clicks up stop at 9999.
    dialog.rpSpeedButton1->Click();
    dialog.rpSpeedButton1->Click();
    EXPECT_EQ(dialog.E1->GetText(), "3");
    for (int i = 0; i < 4; ++i) dialog.rpSpeedButton2->Click();
    EXPECT_EQ(dialog.E1->GetText(), "1") << "never below one copy";
    dialog.E1->SetText("9998");
    dialog.rpSpeedButton1->Click();
    dialog.rpSpeedButton1->Click();
    EXPECT_EQ(dialog.E1->GetText(), "9999") << "never past the most copies the dialog takes";
    EXPECT_EQ(dialog.E1->GetMaxLength(), 4) << "no more digits are typed";
    // A click in the page range box selects its radio button, so that what is typed there is also
    // what is printed.
    dialog.E2Click(&dialog);
    EXPECT_TRUE(dialog.RB3->GetChecked());
    EXPECT_EQ(dialog.CB1->GetItems()->GetCount(), Printer()->GetPrinters()->GetCount());
}

TEST_F(RpPreviewTest, GrabShowsGreyBoxWithWhitePages)
{
    Pages({"Relatório de teste|Segunda linha", "Página dois"});
    TrpPreviewForm* f = Preview(800, 560);
    // At 50% the lower edge of page 1 lies inside the 560 pixel high box, where one of the samples
    // below is taken; at 100% it would be far outside.
    f->N501->Click();
    f->Show();
    guitest::SaveGrab(f, "rp_preview_window");
    const QImage shot = guitest::SaveGrab(f->GetPageBox(), "rp_preview_50");
    const TRect p1 = R(f, 1);
    // The point (3, 3) is in the 10 pixel margin around the pages, so it shows the box's own
    // colour.
    EXPECT_EQ(guitest::PixelAt(shot, 3, 3), static_cast<TColor>(0x808080));
    EXPECT_EQ(guitest::PixelAt(shot, p1.Left + 2, p1.Bottom - 3), clWhite);
    EXPECT_EQ(guitest::PixelAt(shot, p1.Left, p1.Top + 5), clBlack) << "page border";
    // Some text was drawn inside the first page.
    int dark = 0;
    // Counts dark pixels over an area instead of testing single points, because the exact shape
    // and place of the letters depend on the font.
    for (int y = p1.Top + 5; y < p1.Top + 40; ++y)
        for (int x = p1.Left + 5; x < p1.Left + 160; ++x)
            if (qGray(shot.pixel(x, y)) < 128) ++dark;
    EXPECT_GT(dark, 10);
}

TEST_F(RpPreviewTest, EmbeddedPanelShowsPagesAndIgnoresBadPageNumbers)
{
    Pages({"Um", "Dois", "Tres"});
    TForm host(nullptr);
    host.SetBounds(0, 0, 700, 500);
    // Owned by the host form, which goes at the end of the test and takes the panel along.
    auto* panel = new TrpPreview(&host);
    panel->SetParent(&host);
    panel->SetAlign(TAlign::alClient);
    EXPECT_EQ(panel->PageCount(), 0);
    panel->ShowPreview(report);
    EXPECT_EQ(panel->PageCount(), 3);
    // The embedded preview is built on a preview window whose page area has been moved into this
    // panel, so the tests can ask that window for the current page.
    EXPECT_EQ(panel->GetWindow()->PreviewPanel->GetParent(), panel);
    panel->SetPage(3);
    EXPECT_EQ(panel->GetWindow()->GetCurPage(), 3);
    // 0 and 4 lie just outside the pages 1 to 3, and both calls must leave page 3 current.
    panel->SetPage(0);
    panel->SetPage(4);
    EXPECT_EQ(panel->GetWindow()->GetCurPage(), 3);
    // With vertical scrolling only, the bottom panel is hidden and the right one stays.
    panel->SetScrollBars(TScrollStyle::ssVertical);
    EXPECT_FALSE(panel->GetWindow()->BPanel->GetVisible());
    EXPECT_TRUE(panel->GetWindow()->RPanel->GetVisible());
}

TEST_F(RpPreviewTest, ALongReportsPagesAreFoundAndShownFromTheSpool)
{
    // More pages than are kept in memory: the first ones are read back.
    std::vector<std::string> texts;
    // Numbered texts tell the pages apart, so that a page read back in the wrong place would be
    // noticed.
    for (int i = 1; i <= 40; ++i) texts.push_back("Folha " + std::to_string(i));
    Pages(texts);
    TrpPreviewForm* f = Preview();
    Key(f, VK_END, true, true);
    EXPECT_EQ(f->Label1->GetCaption(), "Page 40/40");
    // "folha 3" is part of "Folha 3" and of "Folha 30" to "Folha 39", but not of "Folha 13". After
    // page 3 the next hit is therefore on page 30.
    f->SetFind("folha 3", false, true);
    f->FindNext();
    ASSERT_TRUE(f->GetHit());
    EXPECT_EQ(f->GetCurPage(), 3);
    Key(f, VK_F3, false, true);
    ASSERT_TRUE(f->GetHit());
    EXPECT_EQ(f->GetCurPage(), 30);
    Key(f, VK_HOME, true, true);
    f->Show();
    guitest::SaveGrab(f->GetPageBox(), "rp_preview_long");
    // The window has just been painted at the top after a visit to page 40, so page 1 had to be in
    // memory again for drawing.
    const TrpPage* first = f->GetPages()->GetPageInfo(0)->Page;
    ASSERT_NE(first, nullptr) << "the first page was painted";
    // The design had a band and a memo; the prepared page holds the memo alone.
    ASSERT_EQ(first->Objects.size(), 1u);
    EXPECT_EQ(first->Objects[0]->Memo->Get(0), "Folha 1");
}

TEST_F(RpPreviewTest, ProgressWindowRunsTheWorkInsideItsModalLoop)
{
    TrpProgressForm progress(nullptr);
    EXPECT_EQ(progress.Button1->GetCaption(), "Cancel");
    int runs = 0;
    // The work presses Cancel on its own window, which must both end the dialog and set the
    // report's Terminated flag.
    progress.OnStartWork = [&](TObject* sender) {
        ++runs;
        EXPECT_EQ(sender, &progress);
        progress.Button1Click(&progress);
    };
    // The work is started by a message handled while the window is modal, so the messages have to
    // be processed here or OnStartWork would not run.
    responder.Responder.OnModal = [](TCustomForm*) { Application->ProcessMessages(); };
    progress.RunModal(report);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(report->Terminated) << "Cancel stops the report";
    EXPECT_EQ(progress.GetModalResult(), mrCancel);
}

}  // namespace

namespace {

// The program's preview (maximised, as rpRegisterPreview shows it), opened
// one time after another: every one lays its pages out for the window it
// has on screen, not for the size the window had before it was maximised.
TEST_F(RpPreviewTest, EveryMaximisedPreviewFillsItsWindow)
{
    // rpRegisterPreview replaces this global procedure, so the old one is kept and put back after
    // the last preview.
    auto previous = rpShowPreviewProc;
    rpRegisterPreview();
    rpLastZoomMode = 1;   // page width
    std::vector<std::pair<int, int>> seen;   // (page box width, page width)
    // Forming the report shows the progress window modally as well; the cast lets that one pass
    // and measures previews only.
    responder.Responder.OnModal = [&](TCustomForm* form) {
        auto* f = dynamic_cast<TrpPreviewForm*>(form);
        if (!f) return;
        // Whatever the window manager does (or does not do) with the
        // maximised state, the window has the screen's size at once.
        Application->ProcessMessages();
        seen.emplace_back(f->GetPageBox()->GetWidth(), R(f, 1).Width());
        f->SetModalResult(mrOk);
    };
    Pages({"Um"});
    for (int i = 0; i < 3; ++i) {
        // Showing a preview takes the pages out of the report, so they are prepared again for the
        // second and third round. Pages has done it for the first, and calling it again would add
        // another page to the design.
        if (i > 0) {
            ASSERT_TRUE(report->PrepareReport());
        }
        report->ShowPreparedReport();
    }
    rpShowPreviewProc = previous;
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& [box, page] : seen) {
        EXPECT_GT(box, 640) << "the maximised window";
        // 10 pixels are left free on each side. A page laid out for the window's earlier, smaller
        // size would be narrower than this.
        EXPECT_EQ(page, box - 20) << "the page fills the box's width";
    }
}

}  // namespace
