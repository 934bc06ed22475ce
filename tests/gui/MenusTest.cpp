// Popup menus run modally: they return once closed, and the chosen item's
// command arrives afterwards through the queue.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include "gui/GuiTest.h"
#include "gui/Menus.h"

using namespace guitest;

namespace {

// Builds a small popup menu whose handlers write to one Log, so a test can read the order of
// events. Popup adds "popup" and "init" before it returns, while a "click" entry appears only once
// Application->ProcessMessages has run the queued command. The tests choose an item either through
// a scripted responder or by keys sent to the real Qt menu.
class PopupMenuTest : public ::testing::Test {
protected:
    PopupMenuTest() {
        Menu = new TPopupMenu(&Form);
        Open = Add(Menu->GetItems(), "&Abrir");
        Sort = Add(Menu->GetItems(), "Ordenar");
        ByName = Add(Sort, "Nome");
        ByDate = Add(Sort, "Data");
        Remove = Add(Menu->GetItems(), "Excluir");
        Remove->SetEnabled(false);
        Menu->OnPopup = [this](TObject*) { Log.push_back("popup"); };
        Menu->GetItems()->OnClick = [this](TObject*) { Log.push_back("init"); };
        // Replaces the "click" handler that Add gave this item. Its sub-menu opening would log
        // "init Ordenar"; the scripted responder picks by path without opening it, so that entry
        // is not expected below.
        Sort->OnClick = [this](TObject*) { Log.push_back("init Ordenar"); };
    }
    // Runs commands still queued while the form, its items and Log are alive, as the handlers use
    // them through the fixture.
    void TearDown() override { Application->ProcessMessages(); }

    TMenuItem* Add(TMenuItem* parent, const std::string& caption) {
        auto* item = new TMenuItem(&Form);
        item->SetCaption(caption);
        // The caption is captured by value because the handler outlives this call. StripHotkey
        // drops the mark, so "&Abrir" logs "click Abrir".
        item->OnClick = [this, caption](TObject*) { Log.push_back("click " + StripHotkey(caption)); };
        parent->Add(item);
        return item;
    }

    TForm Form{nullptr};
    TPopupMenu* Menu;
    TMenuItem *Open, *Sort, *ByName, *ByDate, *Remove;
    std::vector<std::string> Log;
};

TEST_F(PopupMenuTest, PopupReturnsAfterTheChoiceAndTheCommandArrivesLater) {
    struct TCase {
        std::optional<std::string> Answer;
        std::vector<std::string> After;   // what the queued command adds
    };
    const TCase cases[] = {
        {"Abrir", {"click Abrir"}},
        {"Ordenar|Data", {"click Data"}},
        {std::nullopt, {}},   // cancelled
        {"Excluir", {}},      // disabled: nothing to run
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Answer.value_or("(cancel)"));
        TResponderScope scope;
        // The responder walks the path one caption at a time: "Ordenar|Data" finds "Ordenar" among
        // the top items, then "Data" from position 8 on among its children.
        scope.Responder.PopupAnswers.push_back(c.Answer);
        Log.clear();
        Menu->Popup(40, 50);
        // An assertion that stops the test here, since the next lines index the first request.
        ASSERT_EQ(scope.Responder.Popups.size(), 1u);
        EXPECT_EQ(scope.Responder.Popups[0].Menu, Menu);
        EXPECT_EQ(scope.Responder.Popups[0].At.X, 40);
        EXPECT_EQ(Menu->GetPopupPoint().Y, 50);
        // OnPopup, then WM_INITMENUPOPUP; no click before the menu returned.
        EXPECT_EQ(Log, (std::vector<std::string>{"popup", "init"}));
        Application->ProcessMessages();
        std::vector<std::string> expected{"popup", "init"};
        expected.insert(expected.end(), c.After.begin(), c.After.end());
        EXPECT_EQ(Log, expected);
    }
}

TEST_F(PopupMenuTest, TheCommandOfAnItemFreedBeforeItArrivesIsDropped) {
    TResponderScope scope;
    scope.Responder.PopupAnswers.push_back("Abrir");
    Menu->Popup(0, 0);
    // The choice is already queued at this point but its item is gone, so delivery must not reach
    // the freed object. The log staying at two entries shows that the command was dropped.
    delete Open;
    Application->ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"popup", "init"}));
}

// A responder that lets the real Qt menu run; keys typed into it work it.
class TRealMenu : public TDialogResponder {
public:
    // PopupMenu is left alone on purpose of the test: the base class's version stands, and with it
    // the real menu runs. These four answer the other dialogs with OK or cancel.
    TModalResult Message(const TMessageRequest&) override { return mrOk; }
    bool InputQuery(const TInputRequest&, std::string&) override { return false; }
    bool FileDialog(const TFileRequest&, std::vector<std::string>&, int&) override { return false; }
    bool BrowseFolder(const TFolderRequest&, std::string&) override { return false; }
};

void TypeIntoMenuLater(QMenu* menu, QAction* active, int key) {
    // Popup blocks until the menu closes, so the key has to be arranged beforehand. A zero timer
    // fires once the menu's own event loop runs, and with the menu as context it is dropped if the
    // menu is destroyed first.
    QTimer::singleShot(0, menu, [menu, active, key] {
        if (active) menu->setActiveAction(active);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(menu, &press);
    });
}

TEST_F(PopupMenuTest, TheQtMenuRunsModallyAndItsChoiceComesAsACommand) {
    TRealMenu real;
    // The responder lives on this stack frame, so the previous one is kept and put back at the end
    // of the test.
    TDialogResponder* previous = SetDialogResponder(&real);
    QMenu* qmenu = Menu->GetItems()->SubMenu();

    TypeIntoMenuLater(qmenu, Open->Action(), Qt::Key_Return);
    Menu->Popup(10, 10);
    EXPECT_FALSE(qmenu->isVisible());
    EXPECT_EQ(Log, (std::vector<std::string>{"popup", "init"}));
    Application->ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"popup", "init", "click Abrir"}));

    Log.clear();
    // Escape needs no active entry, hence the null action; the menu closes and no command is
    // queued.
    TypeIntoMenuLater(qmenu, nullptr, Qt::Key_Escape);
    Menu->Popup(10, 10);
    Application->ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"popup", "init"}));
    SetDialogResponder(previous);
}

TEST_F(PopupMenuTest, ALineDrawsAsAPlainSeparatorWithoutItsDash) {
    TMenuItem* line = Add(Menu->GetItems(), cLineCaption);
    Add(Menu->GetItems(), "Fechar");
    EXPECT_TRUE(line->IsLine());
    EXPECT_EQ(line->GetCaption(), "-");
    QAction* action = line->Action();
    EXPECT_TRUE(action->isSeparator());
    EXPECT_TRUE(action->text().isEmpty());
    // The separator's strip shows only its light line, never a dash drawn
    // in the dark text colour.
    QMenu* qmenu = Menu->GetItems()->SubMenu();
    // The menu is never shown here, so it is styled and sized by hand before its entries'
    // positions are read and it is grabbed.
    qmenu->ensurePolished();
    qmenu->adjustSize();
    const QImage image = qmenu->grab().toImage();
    const QRect strip = qmenu->actionGeometry(action);
    ASSERT_FALSE(strip.isEmpty());
    // Lightness runs from 0 to 255, and a pixel below 100 counts as dark, as text would be.
    int darkPixels = 0;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x)
            if (image.pixelColor(x, y).lightness() < 100) ++darkPixels;
    EXPECT_EQ(darkPixels, 0);
    // Turning a line into a command gives it its text back.
    line->SetCaption("Salvar");
    EXPECT_FALSE(action->isSeparator());
    EXPECT_EQ(action->text(), "Salvar");
}

// An item's action, once made, follows the item: visible as the item is,
// enabled when the item is enabled and visible (Qt disables a hidden
// action), with its caption and default mark kept.
TEST_F(PopupMenuTest, TheActionFollowsTheItemAfterItWasMade) {
    ByName->SetDefault(true);
    QAction* action = ByName->Action();
    // All four combinations, each applied to the same action. In the third the item is enabled but
    // hidden, so the action is disabled; the last shows that it recovers.
    const struct {
        bool Enabled, Visible;
    } cases[] = {{false, true}, {false, false}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        ByName->SetEnabled(c.Enabled);
        ByName->SetVisible(c.Visible);
        EXPECT_EQ(action->isEnabled(), c.Enabled && c.Visible);
        EXPECT_EQ(action->isVisible(), c.Visible);
        EXPECT_EQ(action->text(), "Nome");
        EXPECT_TRUE(action->font().bold());
    }
    EXPECT_FALSE(Remove->Action()->isEnabled());
}

TEST_F(PopupMenuTest, OffscreenWithoutAScriptTheMenuClosesAtOnce) {
    // No responder is installed, so nothing would choose or cancel; Popup has to return by itself
    // or the test would hang.
    Menu->Popup(10, 10);
    Application->ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"popup", "init"}));
}

}  // namespace
