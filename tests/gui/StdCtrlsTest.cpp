// Edits, masked edits, memos, buttons, check boxes, radio buttons, labels,
// combo boxes and list boxes, driven with real Qt input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QAccessible>
#include <QPaintDevice>
#include <QBackingStore>
#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QThreadPool>

#include "gui/Buttons.h"
#include "gui/ExtCtrls.h"
#include "gui/GuiTest.h"
#include "gui/Mask.h"
#include "gui/StdCtrls.h"
#include "support/ChildProcess.h"

using namespace guitest;

namespace {

class StdCtrlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBounds(0, 0, 400, 300);
    }
    void TearDown() override {
        delete Form;
        Application->ProcessMessages();
    }
    template <typename T>
    T* Add(int left, int top) {
        auto* control = new T(Form);
        control->SetParent(Form);
        control->SetLeft(left);
        control->SetTop(top);
        return control;
    }
    void ShowForm() {
        Form->Show();
        Application->ProcessMessages();
    }
    TForm* Form = nullptr;
};

TEST_F(StdCtrlsTest, TypedTextReachesTheEditWithItsCharCaseAndChangeEvents) {
    auto* edit = Add<TEdit>(10, 10);
    edit->SetCharCase(TEditCharCase::ecUpperCase);
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    ShowForm();
    TypeText(edit, "joão 1a");
    EXPECT_EQ(edit->GetText(), "JOÃO 1A");
    EXPECT_EQ(changes, 7);
    EXPECT_TRUE(edit->GetModified());

    // Setting the text from code changes it too (and tells OnChange).
    edit->SetText("maria");
    EXPECT_EQ(edit->GetText(), "MARIA");
    EXPECT_EQ(changes, 8);
}

TEST_F(StdCtrlsTest, AKeyPressHandlerCanChangeOrSwallowCharacters) {
    auto* edit = Add<TEdit>(10, 10);
    edit->OnKeyPress = [](TObject*, char16_t& key) {
        if (key == u'x') key = 0;           // swallowed
        else if (key == u'a') key = u'b';   // changed
    };
    ShowForm();
    TypeText(edit, "axa");
    EXPECT_EQ(edit->GetText(), "bb");
}

// Every key that typed a character comes up to the key-up handler, those
// of letters without a key code of their own (Greek, accented) as the key
// of a character; a key that typed nothing and has no code stays unseen.
TEST_F(StdCtrlsTest, EveryKeyThatTypedACharacterComesUp) {
    auto* edit = Add<TEdit>(10, 10);
    std::vector<uint16_t> keyUps;
    edit->OnKeyUp = [&](TObject*, uint16_t& key, TShiftState) { keyUps.push_back(key); };
    ShowForm();
    TypeText(edit, "aω çΩ");
    EXPECT_EQ(edit->GetText(), "aω çΩ");
    EXPECT_EQ(keyUps, (std::vector<uint16_t>{'A', VK_PACKET, VK_SPACE, VK_PACKET, VK_PACKET}));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString());
    QCoreApplication::sendEvent(KeyWidget(edit), &release);
    EXPECT_EQ(keyUps.size(), 5u);
}

TEST_F(StdCtrlsTest, EditLimitsAndReadOnlyFollowTheirMessages) {
    auto* edit = Add<TEdit>(10, 10);
    edit->SetMaxLength(4);
    ShowForm();
    // The limit counts bytes: "çç" takes four of them.
    TypeText(edit, "ççab");
    EXPECT_EQ(edit->GetText(), "çç");

    edit->Perform(EM_SETREADONLY, 1);
    EXPECT_TRUE(edit->GetReadOnly());
    EXPECT_TRUE(static_cast<QLineEdit*>(edit->GetWidget())->isReadOnly());
    TypeText(edit, "z");
    EXPECT_EQ(edit->GetText(), "çç");

    TRect format = Rect(0, 0, 80, 18);
    edit->Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&format));
    TRect back;
    edit->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&back));
    EXPECT_EQ(back, format);
    EXPECT_EQ(static_cast<QLineEdit*>(edit->GetWidget())->textMargins().right(), edit->GetWidth() - 80);
}

// A limit in bytes counts each character's UTF-8 bytes: one to four of
// them; a text inserted past the limit is refused whole.
TEST_F(StdCtrlsTest, EditLimitInBytesCountsEachCharactersUtf8Bytes) {
    auto* edit = Add<TEdit>(10, 10);
    edit->SetMaxLength(4);
    ShowForm();
    struct TCase {
        const char* Inserted;
        bool Fits;
    };
    const TCase cases[] = {
        {"abcd", true},  {"abcde", false}, {"aç€", false}, {"a€", true},
        {"ab€", false},  {"😀", true},     {"a😀", false}, {"çç", true},
    };
    for (const TCase& c : cases) {
        edit->SetText("");
        edit->SetSelText(c.Inserted);
        EXPECT_EQ(edit->GetText(), c.Fits ? std::string(c.Inserted) : std::string()) << c.Inserted;
    }
}

// A limit in characters (a text field's size) counts each character once,
// however many bytes or UTF-16 units it takes; typing stops there.
TEST_F(StdCtrlsTest, EditLimitInCharactersCountsEachCharacterOnce) {
    auto* edit = Add<TEdit>(10, 10);
    edit->SetMaxLength(4);
    edit->SetMaxLengthInCharacters(true);
    ShowForm();
    TypeText(edit, "ç€");
    edit->SetSelText("😀");   // one character, two UTF-16 units, four bytes
    TypeText(edit, "ab");
    EXPECT_EQ(edit->GetText(), "ç€😀a");
    edit->SetSelText("z");
    EXPECT_EQ(edit->GetText(), "ç€😀a");
}

TEST_F(StdCtrlsTest, SelectionAndClipboardMessagesWorkOnTheEdit) {
    auto* edit = Add<TEdit>(10, 10);
    ShowForm();
    edit->SetText("abcdef");
    edit->SetSelStart(1);
    edit->SetSelLength(3);
    EXPECT_EQ(edit->GetSelText(), "bcd");
    edit->CutToClipboard();
    EXPECT_EQ(edit->GetText(), "aef");
    edit->SetSelStart(3);
    edit->PasteFromClipboard();
    EXPECT_EQ(edit->GetText(), "aefbcd");
    edit->SetSelText("!");
    EXPECT_EQ(edit->GetText(), "aefbcd!");
}

// Text of several lines pasted or dropped into a one-line edit becomes the
// line the edit shows, in its case, whichever way it comes in; the edit's
// limit then takes it whole or not at all.
TEST_F(StdCtrlsTest, TextPastedOrDroppedIntoAnEditBecomesOneLineInItsCase) {
    auto* edit = Add<TEdit>(10, 10);
    edit->SetCharCase(TEditCharCase::ecUpperCase);
    ShowForm();
    const auto solta = [edit] {
        QMimeData dados;
        dados.setText(QGuiApplication::clipboard()->text());
        QDragEnterEvent entra(QPoint(5, 5), Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit->GetWidget(), &entra);
        QDropEvent solto(QPointF(5, 5), Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit->GetWidget(), &solto);
    };
    const struct {
        const char* Como;
        std::function<void()> Cola;
    } modos[] = {{"WM_PASTE", [edit] { edit->PasteFromClipboard(); }},
                 {"Ctrl+V", [edit] { PressKey(edit, 'V', Qt::ControlModifier); }},
                 {"Shift+Insert", [edit] { PressKey(edit, VK_INSERT, Qt::ShiftModifier); }},
                 {"drop", solta}};
    const struct {
        const char* Colado;
        int Limite;
        const char* Fica;
    } casos[] = {{"joão\r\nda\rsilva\n\r\n", 0, "JOÃO DA SILVA"},
                 {"\nab\r\n\r\ncd", 0, " AB  CD"},
                 {"ação\n", 4, "AÇÃO"},
                 {"a\nbcd", 4, ""},
                 {"\r\n", 0, ""}};
    for (const auto& modo : modos) {
        for (const auto& caso : casos) {
            SCOPED_TRACE(std::string(modo.Como) + ": " + caso.Colado);
            edit->SetMaxLength(caso.Limite);
            edit->SetMaxLengthInCharacters(true);
            edit->SetText("");
            QGuiApplication::clipboard()->setText(QString::fromUtf8(caso.Colado));
            modo.Cola();
            EXPECT_EQ(edit->GetText(), caso.Fica);
        }
    }
    // A read-only edit takes nothing.
    edit->SetMaxLength(0);
    edit->SetText("");
    edit->SetReadOnly(true);
    for (const auto& modo : modos) modo.Cola();
    EXPECT_EQ(edit->GetText(), "");
}

// So is one pasted or dropped into a combo box's edit.
TEST_F(StdCtrlsTest, TextPastedIntoAComboBoxsEditBecomesOneLine) {
    auto* combo = Add<TComboBox>(10, 10);
    combo->SetStyle(TComboBoxStyle::csDropDown);
    ShowForm();
    auto* edit = qobject_cast<QComboBox*>(combo->GetWidget())->lineEdit();
    ASSERT_NE(edit, nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("ab\r\ncd\n"));
    QKeyEvent cola(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::sendEvent(edit, &cola);
    EXPECT_EQ(combo->GetText(), "ab cd");
    QMimeData dados;
    dados.setText(QStringLiteral("\nef\rgh\r\n"));
    QDragEnterEvent entra(QPoint(1, 1), Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &entra);
    QDropEvent solto(QPointF(1, 1), Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &solto);
    EXPECT_EQ(combo->GetText(), " ef ghab cd");
}

// A read-only edit that draws its line from kept glyphs lets its line edit
// hold a new text without laying it out; whatever reads the line edit
// afterwards finds the text, its display included.
TEST_F(StdCtrlsTest, AReadOnlyEditHoldingItsTextUnlaidOutGivesItToEveryReader) {
    auto* edit = Add<TEdit>(10, 10);
    edit->SetReadOnly(true);
    auto* other = Add<TButton>(10, 50);
    ShowForm();
    auto* line = qobject_cast<QLineEdit*>(edit->GetWidget());
    ASSERT_NE(line, nullptr);
    struct TCase {
        const char* What;
        std::function<QString()> Read;
    };
    const TCase cases[] = {
        {"text", [&] { return line->text(); }},
        {"the control's text", [&] { return QString::fromStdString(edit->GetText()); }},
        {"display on focus", [&] {
             edit->SetFocus();
             Application->ProcessMessages();
             return line->displayText();
         }},
        {"selection", [&] {
             edit->SelectAll();
             return QString::fromStdString(edit->GetSelText());
         }},
        {"clipboard", [&] {
             QGuiApplication::clipboard()->clear();
             edit->SelectAll();
             edit->CopyToClipboard();
             return QGuiApplication::clipboard()->text();
         }},
        {"display under accessibility", [&] {
             QAccessible::setActive(true);
             const QString shown = line->displayText();
             QAccessible::setActive(false);
             return shown;
         }},
        {"display after a paint that the line edit draws", [&] {
             line->setSelection(1, 2);
             line->grab();
             return line->displayText();
         }},
        {"caret at the start, nothing selected", [&] {
             const bool atStart = edit->GetSelStart() == 0 && edit->GetSelLength() == 0 && line->cursorPosition() == 0;
             return atStart ? line->text() : QString();
         }},
    };
    int n = 0;
    for (const TCase& c : cases) {
        other->SetFocus();
        Application->ProcessMessages();
        line->deselect();
        edit->SetText("Aprovado");
        line->grab();
        line->grab();
        const int held = TCustomEdit::TextsHeldUnlaidOut();
        const std::string text = "Situação " + std::to_string(++n);
        edit->SetText(text);
        EXPECT_EQ(TCustomEdit::TextsHeldUnlaidOut(), held + 1) << c.What;
        EXPECT_EQ(c.Read(), QString::fromStdString(text)) << c.What;
    }
}

// A text too long for the box, given before the edit's window is made (the
// edits of a window filled before it is first shown), shows its start, the
// caret there, once the window is made, read-only or not.
TEST_F(StdCtrlsTest, ALongTextGivenBeforeTheWindowIsMadeShowsItsStart) {
    const std::string nome = "RAFAELA MONTEIRO DE CASTRO BRANDÃO E SILVA";
    // The first control takes the focus (an edit given it selects its whole
    // text, the caret at its end).
    auto* other = Add<TButton>(10, 70);
    auto* leitura = Add<TEdit>(10, 10);
    auto* escrita = Add<TEdit>(10, 40);
    ASSERT_FALSE(leitura->HandleAllocated());
    for (TEdit* edit : {leitura, escrita}) {
        edit->SetReadOnly(edit == leitura);
        edit->SetWidth(80);
        edit->SetText(nome);
    }
    ShowForm();
    ASSERT_TRUE(other->Focused());
    for (TEdit* edit : {leitura, escrita}) {
        auto* line = qobject_cast<QLineEdit*>(edit->GetWidget());
        ASSERT_NE(line, nullptr);
        ASSERT_FALSE(line->hasFocus());
        line->grab();
        EXPECT_EQ(line->cursorPosition(), 0) << edit->GetReadOnly();
        EXPECT_EQ(edit->GetSelStart(), 0) << edit->GetReadOnly();
        EXPECT_EQ(edit->GetText(), nome);
    }
}

// An edit that takes the focus (the first of a window shown, or the next
// one reached with Tab) selects its whole text with the caret before its
// first character: a text too long for the box shows its start there.
TEST_F(StdCtrlsTest, AnEditTakingTheFocusSelectsItsTextAndShowsItsStart) {
    const std::string nome = "RAFAELA MONTEIRO DE CASTRO BRANDÃO E SILVA";
    auto* primeiro = Add<TEdit>(10, 10);
    auto* segundo = Add<TEdit>(10, 40);
    for (TEdit* edit : {primeiro, segundo}) {
        edit->SetWidth(80);
        edit->SetText(nome);
    }
    ShowForm();
    for (TEdit* edit : {primeiro, segundo}) {
        SCOPED_TRACE(edit == primeiro ? "shown" : "tab");
        if (edit == segundo) PressKey(primeiro, VK_TAB, Qt::NoModifier, "\t");
        ASSERT_TRUE(edit->Focused());
        auto* line = qobject_cast<QLineEdit*>(edit->GetWidget());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(edit->GetSelText(), nome);
        EXPECT_EQ(edit->GetSelStart(), 0);
        EXPECT_EQ(edit->GetSelLength(), line->text().size());
        EXPECT_EQ(line->cursorPosition(), 0);
    }
}

// A text too long for the box, given while the line is held unlaid out,
// is painted by the line edit from its start, as the line edit shows it
// with its caret at the start.
TEST_F(StdCtrlsTest, ALongTextGivenToAHeldLineShowsItsStart) {
    auto* edit = Add<TEdit>(10, 10);
    edit->SetReadOnly(true);
    edit->SetWidth(80);
    auto* other = Add<TButton>(10, 50);
    ShowForm();
    other->SetFocus();
    Application->ProcessMessages();
    auto* line = qobject_cast<QLineEdit*>(edit->GetWidget());
    ASSERT_NE(line, nullptr);
    edit->SetText("Aprovado");
    line->grab();
    line->grab();
    const int held = TCustomEdit::TextsHeldUnlaidOut();
    edit->SetText("RAFAELA MONTEIRO DE CASTRO BRANDÃO E SILVA");
    ASSERT_EQ(TCustomEdit::TextsHeldUnlaidOut(), held + 1);
    const QImage shown = line->grab().toImage();
    EXPECT_EQ(line->cursorPosition(), 0);
    EXPECT_EQ(edit->GetSelStart(), 0);
    // The same line edit, its caret taken to the end and back to the start.
    line->end(false);
    line->home(false);
    EXPECT_EQ(shown, line->grab().toImage());
}

// An edit's OnChange that colours it, the background and then the font,
// gives its line edit one palette, with both colours, after it; a paint
// while the handler runs shows the colours set so far.
TEST_F(StdCtrlsTest, AChangeHandlerColouringTheEditGivesItOnePalette) {
    struct TPaletteChanges : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::PaletteChange) ++Count;
            return false;
        }
    };
    auto* edit = Add<TEdit>(10, 10);
    edit->SetReadOnly(true);
    ShowForm();
    auto* line = qobject_cast<QLineEdit*>(edit->GetWidget());
    ASSERT_NE(line, nullptr);
    const QRgb under = qRgb(255, 0, 0);
    QRgb painted = 0;
    struct TCase {
        const char* What;
        std::function<void()> Handler;
        int Palettes;
        QColor Base, Text;
    };
    const TCase cases[] = {
        {"background, then font", [&] {
             edit->SetColor(clRed);
             edit->GetFont()->SetColor(clYellow);
         }, 1, Qt::red, Qt::yellow},
        {"font, then background", [&] {
             edit->GetFont()->SetColor(clBlack);
             edit->SetColor(clWhite);
         }, 1, Qt::white, Qt::black},
        {"painted between", [&] {
             edit->SetColor(clRed);
             const QImage image = line->grab().toImage();
             painted = image.pixel(image.width() - 4, image.height() / 2);
             edit->GetFont()->SetColor(clWhite);
         }, 2, Qt::red, Qt::white},
        {"the same colours again", [&] {
             edit->SetColor(clRed);
             edit->GetFont()->SetColor(clWhite);
         }, 0, Qt::red, Qt::white},
        {"no colours", [] {}, 0, Qt::red, Qt::white},
    };
    int n = 0;
    for (const TCase& c : cases) {
        edit->OnChange = [&](TObject*) { c.Handler(); };
        TPaletteChanges changes;
        line->installEventFilter(&changes);
        painted = 0;
        edit->SetText("Situação " + std::to_string(++n));
        line->removeEventFilter(&changes);
        EXPECT_EQ(changes.Count, c.Palettes) << c.What;
        EXPECT_EQ(line->palette().color(QPalette::Base), c.Base) << c.What;
        EXPECT_EQ(line->palette().color(QPalette::Text), c.Text) << c.What;
        if (std::string(c.What) == "painted between") {
            EXPECT_EQ(painted, under) << c.What;
        }
    }
    edit->OnChange = nullptr;
}

// What the window shows of its read-only edits (its backing store) when
// they paint again from kept pictures is what their first painting
// showed: on a coloured form, one edit partly under a panel, and after a
// text, a colour and a size change (each first painted by the line edit).
TEST_F(StdCtrlsTest, AWindowShowsItsReadOnlyEditsAlikeWhenTheyPaintFromKeptPictures) {
    Form->SetColor(static_cast<TColor>(0x80C0FF));
    auto* first = Add<TEdit>(10, 10);
    auto* second = Add<TEdit>(10, 50);
    auto* cover = Add<TPanel>(60, 40);
    cover->SetBounds(60, 40, 80, 16);
    for (TEdit* edit : {first, second}) {
        edit->SetReadOnly(true);
        edit->SetWidth(150);
        edit->SetText("Aprovado");
    }
    ShowForm();
    QWidget* window = Form->GetWidget();
    ASSERT_NE(window->backingStore(), nullptr);
    auto shown = [&] {
        QPaintDevice* device = window->backingStore()->paintDevice();
        EXPECT_EQ(device->devType(), QInternal::Image);
        return static_cast<QImage*>(device)->copy();
    };
    auto repaint = [&] {
        for (TEdit* edit : {first, second}) edit->GetWidget()->update();
        Application->ProcessMessages();
    };
    struct TCase {
        const char* What;
        std::function<void()> Change;
    };
    const TCase cases[] = {
        {"as shown", [] {}},
        {"other text", [&] { second->SetText("Reprovado"); }},
        {"coloured", [&] { first->SetColor(static_cast<TColor>(0xC0FFC0)); }},
        {"wider", [&] { second->SetWidth(170); }},
    };
    for (const TCase& c : cases) {
        c.Change();
        Application->ProcessMessages();
        const QImage expected = shown();
        const int pictures = TCustomEdit::KeptPicturePaints();
        for (int again = 0; again < 3; ++again) {
            repaint();
            EXPECT_EQ(shown(), expected) << c.What << ", paint " << again;
        }
        EXPECT_GT(TCustomEdit::KeptPicturePaints(), pictures) << c.What;
    }
}

// Labels the form paints straight onto its painter look as they do through
// their window procedure (a procedure put in front of a label's sends it
// the usual way): the labels, a coloured one in a bold coloured font, one
// cut by the form's edge and one over a panel, and after a text, a colour,
// a font and a size change; and the form's painting after them is not
// changed by them.
TEST_F(StdCtrlsTest, LabelsLookAlikeWhetherTheyPaintInPlaceOrThroughTheirProcedure) {
    Form->SetColor(static_cast<TColor>(0x80C0FF));
    auto* panel = Add<TPanel>(200, 100);
    panel->SetBounds(200, 100, 120, 60);
    auto* plain = Add<TLabel>(10, 10);
    plain->SetCaption("Matrícula");
    auto* bold = Add<TLabel>(10, 40);
    bold->SetCaption("Situação da Matrícula");
    bold->SetColor(static_cast<TColor>(0xC0FFC0));
    bold->GetFont()->SetStyle({TFontStyle::fsBold});
    bold->GetFont()->SetColor(static_cast<TColor>(0x0000C0));
    auto* cut = Add<TLabel>(350, 70);
    cut->SetCaption("Reprovações por falta");
    auto* over = Add<TLabel>(190, 90);
    over->SetCaption("Período");
    // A see-through label painted after the others, in its own font and
    // colour (painted the usual way).
    auto* after = Add<TLabel>(10, 120);
    after->SetCaption("Histórico");
    after->SetTransparent(true);
    after->GetFont()->SetName("Serif");
    after->GetFont()->SetColor(static_cast<TColor>(0x800080));
    ShowForm();
    QWidget* window = Form->GetWidget();
    ASSERT_NE(window->backingStore(), nullptr);
    const std::vector<TLabel*> labels{plain, bold, cut, over};
    auto shown = [&](bool throughProcedure) {
        for (TLabel* label : labels)
            label->SetWindowProc(throughProcedure ? TWndMethod([label](TMessage& m) { label->WndProc(m); })
                                                  : TWndMethod());
        window->repaint();
        QPaintDevice* device = window->backingStore()->paintDevice();
        EXPECT_EQ(device->devType(), QInternal::Image);
        return static_cast<QImage*>(device)->copy(0, 0, window->width(), window->height());
    };
    struct TCase {
        const char* What;
        std::function<void()> Change;
    };
    const TCase cases[] = {
        {"as shown", [] {}},
        {"other text", [&] { plain->SetCaption("Código da Disc."); }},
        {"coloured", [&] { plain->SetColor(static_cast<TColor>(0xFFFFD9)); }},
        {"another font", [&] { over->GetFont()->SetSize(14); }},
        {"font colour", [&] { cut->GetFont()->SetColor(static_cast<TColor>(0x008000)); }},
        {"narrower", [&] { bold->SetAutoSize(false); bold->SetWidth(60); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        c.Change();
        Application->ProcessMessages();
        const QImage inPlace = shown(false);
        const QImage through = shown(true);
        EXPECT_EQ(inPlace, through);
        EXPECT_EQ(shown(false), through);
    }
}

namespace {

// A panel whose class fills its background red instead of erasing it.
class TRedBackgroundPanel : public TPanel {
public:
    using TPanel::TPanel;

protected:
    void WMEraseBkgnd(TMessage& m) override {
        if (auto* painter = reinterpret_cast<QPainter*>(m.WParam))
            painter->fillRect(QRect(0, 0, GetWidth(), GetHeight()), Qt::red);
        m.Result = 1;
    }
};

}  // namespace

// A panel's inside shows the panel's colour whatever was done with its
// background: erased by the default, filled with another colour by its
// class or by a procedure of its own, or erased by the default and then
// drawn over before the panel paints.
TEST_F(StdCtrlsTest, APanelsInsideShowsItsColourWhateverWasDoneWithItsBackground) {
    auto* panel = Add<TPanel>(20, 20);
    TPanel* own = Add<TRedBackgroundPanel>(200, 20);
    for (TPanel* p : {panel, own}) {
        p->SetBounds(p->GetLeft(), 20, 120, 80);
        p->SetColor(static_cast<TColor>(0x80C0FF));
    }
    ShowForm();
    QWidget* window = Form->GetWidget();
    ASSERT_NE(window->backingStore(), nullptr);
    auto fillRed = [](const TMessage& m) {
        auto* painter = reinterpret_cast<QPainter*>(m.WParam);
        if (m.Msg == WM_ERASEBKGND && painter) painter->fillRect(QRect(0, 0, 120, 80), Qt::red);
    };
    struct TCase {
        const char* What;
        TPanel* Panel;
        std::function<void(TMessage&)> Proc;
    };
    const TCase cases[] = {
        {"erased by the default", panel, nullptr},
        {"filled red by its class", own, nullptr},
        {"filled red by its procedure", panel,
         [&](TMessage& m) {
             if (m.Msg == WM_ERASEBKGND && m.WParam) {
                 fillRed(m);
                 m.Result = 1;
                 return;
             }
             panel->WndProc(m);
         }},
        {"erased, then drawn red over", panel,
         [&](TMessage& m) {
             panel->WndProc(m);
             fillRed(m);
         }},
    };
    for (const TCase& c : cases) {
        c.Panel->SetWindowProc(c.Proc ? TWndMethod(c.Proc) : TWndMethod());
        window->repaint();
        QPaintDevice* device = window->backingStore()->paintDevice();
        ASSERT_EQ(device->devType(), QInternal::Image);
        const QImage shown = static_cast<QImage*>(device)->copy();
        // Away from the bevel and the caption.
        const QPoint origin(c.Panel->GetLeft(), c.Panel->GetTop());
        for (const QPoint at : {QPoint(5, 5), QPoint(110, 70), QPoint(10, 65)})
            EXPECT_EQ(shown.pixelColor(origin + at), QColor(0xFF, 0xC0, 0x80))
                << c.What << " at " << at.x() << "," << at.y();
        c.Panel->SetWindowProc(TWndMethod());
    }
}

TEST_F(StdCtrlsTest, APasswordEditShowsItsMaskCharacter) {
    auto* edit = Add<TEdit>(10, 10);
    edit->SetPasswordChar('*');
    ShowForm();
    TypeText(edit, "segredo");
    EXPECT_EQ(edit->GetText(), "segredo");
    EXPECT_EQ(static_cast<QLineEdit*>(edit->GetWidget())->echoMode(), QLineEdit::Password);
}

TEST_F(StdCtrlsTest, MasksTranslateToTheEditAndKeepTheirPositions) {
    struct TCase {
        const char* Mask;
        const char* Typed;
        const char* Text;
        const char* EditText;
    };
    const TCase cases[] = {
        {"!99/99/0000;1;_", "05032009", "05/03/2009", "05/03/2009"},
        {"!99/99/0000;1;_", "0503", "05/03/    ", "05/03/____"},
        {"00000-000;0;_", "36570000", "36570000", "36570-000"},
        {">LL-0000;1;*", "ab1234", "AB-1234", "AB-1234"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Mask);
        auto* edit = Add<TMaskEdit>(10, 10);
        edit->SetEditMask(c.Mask);
        ShowForm();
        edit->SetFocus();
        TypeText(edit, c.Typed);
        EXPECT_EQ(edit->GetText(), c.Text);
        EXPECT_EQ(edit->GetEditText(), c.EditText);
        delete edit;
    }
}

TEST_F(StdCtrlsTest, AMaskedDateStartsBlankAndRefusesAHalfTypedValueOnExit) {
    auto* date = Add<TMaskEdit>(10, 10);
    auto* other = Add<TEdit>(10, 40);
    date->SetEditMask("!99/99/0000;1;_");
    ShowForm();
    date->SetText("//");
    EXPECT_EQ(date->GetEditText(), "__/__/____");
    EXPECT_NO_THROW(date->ValidateEdit());   // nothing typed is no entry

    TResponderScope scope;
    date->SetFocus();
    TypeText(date, "0503");
    other->SetFocus();
    ASSERT_EQ(scope.Responder.Messages.size(), 1u);
    EXPECT_EQ(scope.Responder.Messages[0].Text,
              "Valor de entrada inválido. Use a tecla Esc para abandonar as alterações.");
    // The edit keeps the focus until its value is whole or blank.
    EXPECT_TRUE(date->Focused());
    TypeText(date, "2009");
    other->SetFocus();
    EXPECT_TRUE(other->Focused());
    EXPECT_EQ(date->GetText(), "05/03/2009");
}

TEST_F(StdCtrlsTest, MemoLinesAndTextAgree) {
    auto* memo = Add<TMemo>(10, 10);
    memo->GetLines()->Add("primeira");
    memo->GetLines()->Add("segunda");
    EXPECT_EQ(memo->GetText(), "primeira\r\nsegunda");
    ShowForm();
    EXPECT_EQ(memo->GetLines()->GetCount(), 2);
    memo->GetLines()->Insert(1, "meio");
    EXPECT_EQ(memo->GetLines()->Get(1), "meio");
    EXPECT_EQ(memo->GetText(), "primeira\r\nmeio\r\nsegunda");
    memo->GetLines()->Delete(0);
    EXPECT_EQ(memo->GetLines()->GetText(), "meio\r\nsegunda\r\n");
    // A memo takes Enter for itself.
    EXPECT_NE(memo->Perform(WM_GETDLGCODE) & DLGC_WANTALLKEYS, 0);
}

// A memo's lines are its text split at CR LF, LF and a lone CR, every
// other byte kept (a window holds a text's broken UTF-8 as U+FFFD), the
// empty line after a last line break too; read again after any change of
// the text, they are the new text's.
TEST_F(StdCtrlsTest, MemoLinesFollowEveryChangeOfTheText) {
    auto* shown = Add<TMemo>(10, 10);
    auto* loose = new TMemo(Form);
    ShowForm();
    struct TCase {
        const char* Text;
        std::vector<std::string> Lines;
        std::vector<std::string> Shown;
    };
    const TCase cases[] = {
        {"", {}, {}},
        {"um\r\ndois", {"um", "dois"}, {"um", "dois"}},
        {"a\nb\rc", {"a", "b", "c"}, {"a", "b", "c"}},
        {"a\r\r\nb", {"a", "", "b"}, {"a", "", "b"}},
        {"fim\r\n", {"fim", ""}, {"fim", ""}},
        {"\r\n\r\n", {"", "", ""}, {"", "", ""}},
        {"x\xFF y\r\n\xC3", {"x\xFF y", "\xC3"}, {"x\xEF\xBF\xBD y", "\xEF\xBF\xBD"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        for (TMemo* memo : {loose, shown}) {
            memo->GetLines()->Add("antes");
            EXPECT_EQ(memo->GetLines()->Get(memo->GetLines()->GetCount() - 1), "antes");
            memo->SetText(c.Text);
            EXPECT_EQ(memo->GetLines()->ToVector(), memo == shown ? c.Shown : c.Lines);
        }
    }
    for (TMemo* memo : {loose, shown}) {
        memo->SetText("um\r\ndois");
        ASSERT_EQ(memo->GetLines()->GetCount(), 2);
        memo->SetSelStart(7);
        memo->SetSelText("\r\ntrês");
        EXPECT_EQ(memo->GetLines()->ToVector(), (std::vector<std::string>{"um", "dois", "três"}));
        memo->GetLines()->Put(0, "zero");
        EXPECT_EQ(memo->GetText(), "zero\r\ndois\r\ntrês");
        // A NUL byte ends its line, not the text.
        memo->GetLines()->Put(1, std::string("do\0is", 5));
        EXPECT_EQ(memo->GetText(), "zero\r\ndo\r\ntrês");
        memo->GetLines()->Put(1, "dois");
    }
    // Typed, pasted and undone in the window.
    shown->SetFocus();
    shown->SetSelStart(static_cast<int>(QString::fromUtf8(shown->GetText().c_str()).size()));
    TypeText(shown, "!");
    PressKey(shown, VK_RETURN);
    TypeText(shown, "quatro");
    EXPECT_EQ(shown->GetLines()->ToVector(), (std::vector<std::string>{"zero", "dois", "três!", "quatro"}));
    QGuiApplication::clipboard()->setText(QStringLiteral("\ncinco"));
    shown->PasteFromClipboard();
    EXPECT_EQ(shown->GetLines()->GetCount(), 5);
    EXPECT_EQ(shown->GetLines()->Get(4), "cinco");
    shown->Undo();
    EXPECT_EQ(shown->GetLines()->GetCount(), 4);
    // Lines kept through a window made again.
    shown->SetWordWrap(false);
    shown->SetScrollBars(TScrollStyle::ssBoth);
    EXPECT_EQ(shown->GetLines()->Get(3), "quatro");
}

// Lines put in between BeginUpdate and EndUpdate (as Assign and
// AddStrings do) become the text the memo would hold had each been added on
// its own, the empty lines at the start kept; a line the memo holds
// otherwise (a line break or broken UTF-8 in it) is split or changed as it
// would be, and whatever reads the memo in between reads those lines.
TEST_F(StdCtrlsTest, LinesPutInWhileUpdatingBecomeTheMemosText) {
    auto* memo = Add<TMemo>(10, 10);
    auto* loose = new TMemo(Form);
    ShowForm();
    struct TCase {
        std::vector<std::string> Lines;
        const char* Text;
        const char* Loose;
    };
    const TCase cases[] = {
        {{"", "", "x"}, "\r\n\r\nx", "\r\n\r\nx"},
        {{"a", "", "b", ""}, "a\r\n\r\nb\r\n", "a\r\n\r\nb\r\n"},
        {{"a\rb", "c"}, "a\r\nb\r\nc", "a\r\nb\r\nc"},
        {{"x\xFF", "y"}, "x\xEF\xBF\xBD\r\ny", "x\xFF\r\ny"},
        {{"u\xE2\x80\xA8v", "w"}, "u\r\nv\r\nw", "u\xE2\x80\xA8v\r\nw"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TStringList source;
        for (const auto& line : c.Lines) source.Add(line);
        memo->GetLines()->Assign(&source);
        EXPECT_EQ(memo->GetText(), c.Text);
        loose->GetLines()->Assign(&source);
        EXPECT_EQ(loose->GetText(), c.Loose);
    }
    TStrings* lines = memo->GetLines();
    lines->BeginUpdate();
    lines->Clear();
    lines->Add("um");
    lines->Add("dois");
    EXPECT_EQ(memo->GetText(), "um\r\ndois");
    lines->Insert(1, "meio");
    lines->Delete(0);
    EXPECT_EQ(lines->ToVector(), (std::vector<std::string>{"meio", "dois"}));
    lines->EndUpdate();
    EXPECT_EQ(memo->GetText(), "meio\r\ndois");
}

// A long text's lines are assigned to a memo and read back line by line in
// one pass over the text: 65,536 of them, with and without the memo's
// window, well within a minute in a child (splitting the whole text again
// for each line read or added took minutes).
TEST_F(StdCtrlsTest, LongMemoTextIsAssignedAndReadLineByLineInOnePass) {
    auto* shown = Add<TMemo>(10, 10);
    auto* loose = new TMemo(Form);
    ShowForm();
    TStringList source;
    for (int i = 0; i < 65536; ++i) source.Add("linha " + std::to_string(i) + " do texto");
    const std::vector<std::string> expected = source.ToVector();
    QThreadPool::globalInstance()->waitForDone();
    const int code = childprocess::Run(
        [&] {
            for (TMemo* memo : {loose, shown}) {
                memo->GetLines()->Assign(&source);
                if (memo->GetLines()->ToVector() != expected) return 1;
                if (memo->GetLines()->GetText() != source.GetText()) return 2;
            }
            return 0;
        },
        60);
    EXPECT_EQ(code, 0);
}

// Lines added one by one outside BeginUpdate/EndUpdate: each is the
// memo's text at once, told by one OnChange, the text then as SetText
// leaves it (not modified, nothing to undo, the caret at its start), with
// and without the memo's window; 100,000 of them within a minute in a
// child (each Add stored and read the whole text again: minutes).
TEST_F(StdCtrlsTest, LinesAddedOneByOneBecomeTheTextInOnePass) {
    auto* shown = Add<TMemo>(10, 10);
    auto* loose = new TMemo(Form);
    ShowForm();
    int changes = 0;
    for (TMemo* memo : {loose, shown}) {
        SCOPED_TRACE(memo == shown ? "shown" : "loose");
        memo->OnChange = [&](TObject*) { ++changes; };
        memo->SetText("x");
        if (memo == shown) {
            shown->SetFocus();
            shown->SetSelStart(1);
            TypeText(shown, "y");
            ASSERT_TRUE(shown->GetModified());
        }
        std::string text = memo->GetText();
        const std::vector<std::string> lines = {"", "um", "", "dois longo " + std::string(300, 'w'), "ação 😀", ""};
        for (const std::string& line : lines) {
            changes = 0;
            memo->GetLines()->Add(line);
            text += "\r\n" + line;
            EXPECT_EQ(changes, 1);
            EXPECT_EQ(memo->GetText(), text);
            EXPECT_FALSE(memo->GetModified());
            EXPECT_FALSE(memo->CanUndo());
            EXPECT_EQ(memo->GetSelStart(), 0);
            EXPECT_EQ(memo->GetLines()->Get(memo->GetLines()->GetCount() - 1), line);
        }
        EXPECT_EQ(memo->GetLines()->GetCount(), 7);
        // A text broken by a lone LF is written again with CR LF, and what
        // OnChange makes of the text is the text the next line goes after.
        memo->SetText("a\nb");
        memo->GetLines()->Add("c");
        EXPECT_EQ(memo->GetText(), "a\r\nb\r\nc");
        memo->OnChange = [memo](TObject*) {
            if (memo->GetText() == "a\r\nb\r\nc\r\nd") memo->SetText("z");
        };
        memo->GetLines()->Add("d");
        memo->GetLines()->Add("e");
        EXPECT_EQ(memo->GetText(), "z\r\ne");
        memo->OnChange = nullptr;
    }
    QThreadPool::globalInstance()->waitForDone();
    const int code = childprocess::Run(
        [&] {
            for (TMemo* memo : {loose, shown}) {
                memo->GetLines()->Clear();
                std::string expected;
                for (int i = 0; i < 100000; ++i) {
                    const std::string line = "linha " + std::to_string(i) + " do texto";
                    memo->GetLines()->Add(line);
                    expected += (i ? "\r\n" : "") + line;
                }
                if (memo->GetText() != expected) return 1;
                if (memo->GetLines()->GetCount() != 100000) return 2;
            }
            return 0;
        },
        60);
    EXPECT_EQ(code, 0);
}

// A memo's limit holds for whatever puts text in at the caret: typing and
// Enter stop at it, and a text pasted or inserted past it is refused whole,
// so a character beyond the 16-bit range is never cut in half. It counts
// the text the memo gives out (a line break is CR LF), in bytes of UTF-8 or
// in characters.
TEST_F(StdCtrlsTest, MemoLimitHoldsForTypingPastingAndInsertedText) {
    auto* memo = Add<TMemo>(10, 10);
    ShowForm();
    enum class THow { Type, Enter, Paste, Insert };
    struct TCase {
        int Limit;
        bool Characters;
        const char* Before;
        THow How;
        const char* Put;
        const char* After;
    };
    const TCase cases[] = {
        {6, false, "abcd", THow::Type, "efg", "abcdef"},
        {6, false, "abc", THow::Type, "çç", "abcç"},
        {6, false, "abcd", THow::Type, "😀", "abcd"},
        {6, false, "ab", THow::Type, "😀x", "ab😀"},
        {6, false, "abcd", THow::Enter, "", "abcd\r\n"},
        {6, false, "abcde", THow::Enter, "", "abcde"},
        {6, false, "abcd", THow::Paste, "xyz", "abcd"},
        {6, false, "abcd", THow::Paste, "xy", "abcdxy"},
        {6, false, "abc", THow::Paste, "x\ny", "abc"},
        {6, false, "abcde", THow::Insert, "é", "abcde"},
        {6, false, "abcd", THow::Insert, "é", "abcdé"},
        {3, true, "ab", THow::Type, "😀x", "ab😀"},
        {3, true, "a", THow::Paste, "€😀", "a€😀"},
        {3, true, "a", THow::Insert, "€😀x", "a"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Before) + " + " + c.Put);
        memo->SetMaxLength(0);
        memo->SetText(c.Before);
        memo->SetMaxLength(c.Limit);
        memo->SetMaxLengthInCharacters(c.Characters);
        memo->SetSelStart(static_cast<int>(QString::fromUtf8(c.Before).size()));
        switch (c.How) {
            case THow::Type: TypeText(memo, c.Put); break;
            case THow::Enter: PressKey(memo, VK_RETURN); break;
            case THow::Paste:
                QGuiApplication::clipboard()->setText(QString::fromUtf8(c.Put));
                memo->PasteFromClipboard();
                break;
            case THow::Insert: memo->SetSelText(c.Put); break;
        }
        EXPECT_EQ(memo->GetText(), c.After);
    }
    // Typing over a selection replaces it within the limit.
    memo->SetText("abcdef");
    memo->SetMaxLengthInCharacters(false);
    memo->SetMaxLength(6);
    memo->SelectAll();
    TypeText(memo, "z");
    EXPECT_EQ(memo->GetText(), "z");
}

TEST_F(StdCtrlsTest, DisabledButtonsAreDrawnGreyed) {
    // The darkest pixel of a grab: the caption's ink.
    const auto tinta = [](const QImage& imagem) {
        int escuro = 255;
        for (int y = 0; y < imagem.height(); ++y)
            for (int x = 0; x < imagem.width(); ++x) escuro = std::min(escuro, qGray(imagem.pixel(x, y)));
        return escuro;
    };
    auto* button = Add<TBitBtn>(10, 10);
    button->SetBounds(10, 10, 90, 28);
    button->SetCaption("Calcular");
    auto* plain = Add<TButton>(10, 50);
    plain->SetBounds(10, 50, 90, 28);
    plain->SetCaption("Cancelar");
    plain->GetFont()->SetColor(clBlack);
    ShowForm();
    for (TButton* b : {static_cast<TButton*>(button), plain}) {
        SCOPED_TRACE(b->GetCaption());
        const int ativo = tinta(SaveGrab(b, "gui-button-enabled"));
        b->SetEnabled(false);
        const int inativo = tinta(SaveGrab(b, "gui-button-disabled"));
        EXPECT_LT(ativo, 60);
        EXPECT_GT(inativo, ativo + 40);
    }
}

TEST_F(StdCtrlsTest, ClickingAButtonClicksItAndSetsTheFormsModalResult) {
    auto* button = Add<TButton>(10, 10);
    button->SetCaption("&Entrar");
    button->ModalResult = mrOk;
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    ShowForm();
    Click(button);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Form->GetModalResult(), mrOk);
    // BM_CLICK presses it the way the mouse does.
    button->Perform(BM_CLICK);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(button->GetCaption(), "&Entrar");
}

TEST_F(StdCtrlsTest, EnterPressesTheDefaultButtonAndEscapeTheCancelButton) {
    auto* edit = Add<TEdit>(10, 10);
    auto* ok = Add<TButton>(10, 40);
    auto* cancel = Add<TButton>(100, 40);
    ok->SetDefault(true);
    cancel->Cancel = true;
    std::vector<std::string> clicked;
    ok->OnClick = [&](TObject*) { clicked.push_back("ok"); };
    cancel->OnClick = [&](TObject*) { clicked.push_back("cancel"); };
    ShowForm();
    edit->SetFocus();
    PressKey(edit, VK_RETURN, Qt::NoModifier, "\r");
    PressKey(edit, VK_ESCAPE, Qt::NoModifier, QString(QChar(27)));
    EXPECT_EQ(clicked, (std::vector<std::string>{"ok", "cancel"}));
    // A focused button answers Enter itself, not the default one.
    cancel->SetFocus();
    PressKey(cancel, VK_RETURN, Qt::NoModifier, "\r");
    EXPECT_EQ(clicked.back(), "cancel");
}

TEST_F(StdCtrlsTest, TabMovesTheFocusInTabOrderWithEnterAndExit) {
    auto* first = Add<TEdit>(10, 10);
    auto* second = Add<TEdit>(10, 40);
    auto* third = Add<TEdit>(10, 70);
    third->SetTabOrder(1);   // between first and second
    std::vector<std::string> log;
    first->OnExit = [&](TObject*) { log.push_back("exit first"); };
    third->OnEnter = [&](TObject*) { log.push_back("enter third"); };
    ShowForm();
    first->SetFocus();
    PressKey(first, VK_TAB, Qt::NoModifier, "\t");
    EXPECT_EQ(Form->GetActiveControl(), third);
    EXPECT_TRUE(third->Focused());
    EXPECT_EQ(log, (std::vector<std::string>{"exit first", "enter third"}));
    PressKey(third, VK_TAB, Qt::NoModifier, "\t");
    EXPECT_EQ(Form->GetActiveControl(), second);
}

// With no active control the form takes the keyboard itself: the control
// that held it leaves it (its exit runs) and takes it again when focused,
// whether the form was showing or shown again after it was hidden. (A
// control reached by no tab stop stays out of the form's own choice.)
TEST_F(StdCtrlsTest, NoActiveControlTakesTheKeyboardFromTheControlThatHeldIt) {
    auto* edit = Add<TEdit>(10, 10);
    edit->SetTabStop(false);
    std::vector<std::string> log;
    edit->OnEnter = [&](TObject*) { log.push_back("enter"); };
    edit->OnExit = [&](TObject*) { log.push_back("exit"); };
    ShowForm();
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "shown again" : "showing");
        log.clear();
        edit->SetFocus();
        ASSERT_TRUE(edit->Focused());
        if (hidden) Form->Hide();
        Form->SetActiveControl(nullptr);
        if (hidden) ShowForm();
        EXPECT_FALSE(edit->Focused());
        EXPECT_EQ(Form->GetFocusedControl(), Form);
        EXPECT_EQ(Form->GetActiveControl(), nullptr);
        edit->SetFocus();
        EXPECT_TRUE(edit->Focused());
        EXPECT_EQ(log, (std::vector<std::string>{"enter", "exit", "enter"}));
        Form->SetActiveControl(nullptr);
    }
}

TEST_F(StdCtrlsTest, KeyPreviewLetsTheFormSeeKeysFirst) {
    auto* edit = Add<TEdit>(10, 10);
    Form->KeyPreview = true;
    Form->OnKeyDown = [](TObject*, uint16_t& key, TShiftState) {
        if (key == VK_F1) key = 0;
    };
    std::vector<uint16_t> editKeys;
    edit->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { editKeys.push_back(key); };
    ShowForm();
    edit->SetFocus();
    PressKey(edit, VK_F1);
    PressKey(edit, VK_F2);
    EXPECT_EQ(editKeys, (std::vector<uint16_t>{VK_F2}));
}

// An Alt+character that the focused control leaves reaches the form's
// controls, windowed or not and however deep, as CM_DIALOGCHAR; the first
// that answers non-zero takes it and the focused control never sees it.
TEST_F(StdCtrlsTest, UnhandledAltCharactersReachTheFormsControlsAsDialogCharacters) {
    auto* edit = Add<TEdit>(10, 10);
    auto* panel = Add<TPanel>(10, 60);
    auto* label = new TLabel(Form);
    label->SetParent(panel);
    label->SetCaption("&Kilo");
    std::vector<std::pair<TControl*, WPARAM>> seen;
    auto hook = [&](TControl* control, char16_t takes) {
        const TWndMethod previous = control->GetWindowProc();
        control->SetWindowProc(TWndMethod([&seen, control, previous, takes](TMessage& m) {
            if (m.Msg == CM_DIALOGCHAR) {
                seen.push_back({control, m.WParam});
                EXPECT_NE(m.LParam & 0x20000000, 0);   // the Alt flag of the key data
                if (m.WParam == takes) {
                    m.Result = 1;
                    return;
                }
            }
            previous(m);
        }));
    };
    hook(label, u'k');
    hook(panel, u'p');
    ShowForm();
    edit->SetFocus();
    PressKey(edit, 'K', Qt::AltModifier, "k");
    EXPECT_EQ(seen, (std::vector<std::pair<TControl*, WPARAM>>{{panel, u'k'}, {label, u'k'}}));
    seen.clear();
    PressKey(edit, 'P', Qt::AltModifier, "p");
    EXPECT_EQ(seen, (std::vector<std::pair<TControl*, WPARAM>>{{panel, u'p'}}));
    seen.clear();
    PressKey(edit, 'X', Qt::AltModifier, "x");   // nobody takes it: every control hears it
    EXPECT_EQ(seen.size(), 2u);
    seen.clear();
    TypeText(edit, "k");   // without Alt it is typing
    EXPECT_TRUE(seen.empty());
    // The characters taken never reached the edit; the one nobody took
    // went on to it as before.
    EXPECT_EQ(edit->GetText(), "xk");
}

TEST_F(StdCtrlsTest, CheckBoxesToggleOnClickAndSendBmSetCheck) {
    auto* box = Add<TCheckBox>(10, 10);
    box->SetCaption("Estágio Curricular Concluido");
    std::vector<WPARAM> setChecks;
    const TWndMethod previous = box->GetWindowProc();
    box->SetWindowProc(TWndMethod([&](TMessage& m) {
        if (m.Msg == BM_SETCHECK) setChecks.push_back(m.WParam);
        previous(m);
    }));
    int clicks = 0;
    box->OnClick = [&](TObject*) { ++clicks; };
    ShowForm();
    Click(box, 6, 8);
    EXPECT_TRUE(box->GetChecked());
    EXPECT_EQ(static_cast<QCheckBox*>(box->GetWidget())->checkState(), Qt::Checked);
    box->SetChecked(false);
    EXPECT_EQ(setChecks, (std::vector<WPARAM>{BST_CHECKED, BST_UNCHECKED}));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(box->Perform(BM_GETCHECK), static_cast<LRESULT>(BST_UNCHECKED));
    box->SetWindowProc(previous);
}

TEST_F(StdCtrlsTest, CheckingARadioButtonUnchecksItsSiblings) {
    auto* first = Add<TRadioButton>(10, 10);
    auto* second = Add<TRadioButton>(10, 40);
    std::vector<WPARAM> firstSetChecks;
    const TWndMethod previous = first->GetWindowProc();
    first->SetWindowProc(TWndMethod([&](TMessage& m) {
        if (m.Msg == BM_SETCHECK) firstSetChecks.push_back(m.WParam);
        previous(m);
    }));
    int secondClicks = 0;
    second->OnClick = [&](TObject*) { ++secondClicks; };
    ShowForm();
    first->SetChecked(true);
    Click(second, 6, 8);
    EXPECT_FALSE(first->GetChecked());
    EXPECT_TRUE(second->GetChecked());
    EXPECT_EQ(secondClicks, 1);
    EXPECT_EQ(firstSetChecks, (std::vector<WPARAM>{BST_CHECKED, BST_UNCHECKED}));
    // Clicking a checked button leaves it checked.
    Click(second, 6, 8);
    EXPECT_TRUE(second->GetChecked());
    first->SetWindowProc(previous);
}

TEST_F(StdCtrlsTest, ALabelSizesItselfToItsCaption) {
    auto* label = Add<TLabel>(10, 10);
    label->SetCaption("Nº de Matrícula");
    const int oneLine = label->GetHeight();
    EXPECT_GT(label->GetWidth(), 50);
    EXPECT_GT(oneLine, 8);
    label->SetAutoSize(false);
    label->SetWidth(60);
    label->SetWordWrap(true);
    label->SetAutoSize(true);
    EXPECT_EQ(label->GetWidth(), 60);
    EXPECT_GT(label->GetHeight(), oneLine);
}

TEST_F(StdCtrlsTest, ComboBoxesSelectItemsAndShowTheirList) {
    auto* combo = Add<TComboBox>(10, 10);
    combo->SetStyle(TComboBoxStyle::csDropDownList);
    combo->GetItems()->Add("Primeiro");
    combo->GetItems()->Add("Segundo");
    combo->SetItemIndex(1);
    int changes = 0, clicks = 0, drops = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    combo->OnClick = [&](TObject*) { ++clicks; };
    combo->OnDropDown = [&](TObject*) { ++drops; };
    ShowForm();
    EXPECT_EQ(combo->GetText(), "Segundo");
    auto* widget = static_cast<QComboBox*>(combo->GetWidget());
    EXPECT_EQ(widget->currentIndex(), 1);

    // A choice of the user clicks and changes; one made in code does not.
    combo->SetItemIndex(0);
    EXPECT_EQ(changes, 0);
    widget->activated(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(changes, 1);

    combo->SetDroppedDown(true);
    EXPECT_EQ(drops, 1);
    EXPECT_TRUE(combo->GetDroppedDown());
    combo->Perform(CB_SHOWDROPDOWN, 0);
    EXPECT_FALSE(combo->GetDroppedDown());

    // Sorted items go in order.
    combo->SetSorted(true);
    combo->GetItems()->Add("Dispensado");
    EXPECT_EQ(combo->GetItems()->Get(0), "Dispensado");
    EXPECT_EQ(widget->itemText(0), "Dispensado");
}

TEST_F(StdCtrlsTest, AnEditableComboKeepsTypedText) {
    auto* combo = Add<TComboBox>(10, 10);
    combo->GetItems()->Add("ABC");
    int changes = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    ShowForm();
    TypeText(combo, "xy");
    EXPECT_EQ(combo->GetText(), "xy");
    EXPECT_EQ(combo->GetItemIndex(), -1);
    EXPECT_EQ(changes, 2);
}

TEST_F(StdCtrlsTest, ListBoxesKeepItemsAndSelections) {
    auto* list = Add<TListBox>(10, 10);
    list->GetItems()->Add("um");
    list->GetItems()->Add("dois");
    list->GetItems()->Add("três");
    int clicks = 0;
    list->OnClick = [&](TObject*) { ++clicks; };
    ShowForm();
    auto* widget = static_cast<QListWidget*>(list->GetWidget());
    ASSERT_EQ(widget->count(), 3);
    const QRect second = widget->visualItemRect(widget->item(1));
    const QPoint at = widget->viewport()->mapTo(widget, second.center());
    Click(list, at.x(), at.y());
    EXPECT_EQ(list->GetItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list->ItemAtPos({at.x(), at.y()}, true), 1);
    list->GetItems()->Delete(0);
    EXPECT_EQ(widget->item(0)->text(), "dois");
    list->SetMultiSelect(true);
    list->SetSelected(0, true);
    list->SetSelected(1, true);
    EXPECT_EQ(list->GetSelCount(), 2);
}

TEST_F(StdCtrlsTest, OwnerDrawnListAndComboItemsAreDrawnAndMeasuredByTheirHandlers) {
    const TColor colours[] = {clRed, clLime, clBlue};
    auto* list = Add<TListBox>(10, 10);
    list->SetBounds(10, 10, 120, 100);
    for (const char* text : {"um", "dois", "três"}) list->GetItems()->Add(text);
    list->SetStyle(TListBoxStyle::lbOwnerDrawVariable);
    list->OnMeasureItem = [](TWinControl*, int index, int& height) { height = index == 1 ? 30 : 20; };
    list->OnDrawItem = [&](TWinControl* control, int index, const TRect& rect, TOwnerDrawState) {
        TCanvas* canvas = static_cast<TListBox*>(control)->GetCanvas();
        canvas->GetBrush()->SetColor(colours[index]);
        canvas->FillRect(rect);
    };
    auto* combo = Add<TComboBox>(150, 10);
    for (const char* text : {"um", "dois", "três"}) combo->GetItems()->Add(text);
    combo->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
    combo->SetItemHeight(24);
    combo->SetItemIndex(2);
    std::vector<std::pair<int, bool>> comboDrawn;   // index, on the face
    combo->OnDrawItem = [&](TWinControl*, int index, const TRect& rect, TOwnerDrawState state) {
        comboDrawn.emplace_back(index, state.Contains(odComboBoxEdit));
        combo->GetCanvas()->GetBrush()->SetColor(colours[index]);
        combo->GetCanvas()->FillRect(rect);
    };
    ShowForm();

    auto* widget = static_cast<QListWidget*>(list->GetWidget());
    EXPECT_EQ(widget->visualItemRect(widget->item(0)).height(), 20);
    EXPECT_EQ(widget->visualItemRect(widget->item(1)).height(), 30);
    const QImage listImage = SaveGrab(list, "stdctrls_listbox_ownerdraw");
    for (int i = 0; i < 3; ++i) {
        const QPoint at = widget->viewport()->mapTo(widget, widget->visualItemRect(widget->item(i)).center());
        EXPECT_EQ(ColorToRGB(PixelAt(listImage, at.x(), at.y())), ColorToRGB(colours[i])) << i;
    }
    // A fixed height comes from ItemHeight; OnMeasureItem is not asked.
    list->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    list->SetItemHeight(18);
    EXPECT_EQ(widget->visualItemRect(widget->item(1)).height(), 18);

    // The closed combo shows its chosen item as the handler draws it.
    comboDrawn.clear();
    const QImage face = SaveGrab(combo, "stdctrls_combo_ownerdraw");
    ASSERT_FALSE(comboDrawn.empty());
    EXPECT_EQ(comboDrawn.front(), std::make_pair(2, true));
    EXPECT_EQ(ColorToRGB(PixelAt(face, 10, combo->GetHeight() / 2)), ColorToRGB(clBlue));
    // Its list draws every item at ItemHeight.
    auto* qcombo = static_cast<QComboBox*>(combo->GetWidget());
    combo->SetDroppedDown(true);
    Application->ProcessMessages();
    QAbstractItemView* view = qcombo->view();
    EXPECT_EQ(view->visualRect(qcombo->model()->index(0, 0)).height(), 24);
    comboDrawn.clear();
    view->viewport()->grab();
    EXPECT_NE(std::find(comboDrawn.begin(), comboDrawn.end(), std::make_pair(0, false)), comboDrawn.end());
    combo->SetDroppedDown(false);
}

TEST_F(StdCtrlsTest, BitButtonKindsSetCaptionResultAndRole) {
    auto* ok = Add<TBitBtn>(10, 10);
    ok->SetKind(TBitBtnKind::bkOK);
    auto* cancel = Add<TBitBtn>(100, 10);
    cancel->SetKind(TBitBtnKind::bkCancel);
    TBitmap glyph;
    glyph.SetSize(32, 16);
    glyph.GetCanvas()->GetBrush()->SetColor(clLime);
    glyph.GetCanvas()->FillRect(Rect(0, 0, 32, 16));
    ok->SetGlyph(&glyph);
    ShowForm();
    EXPECT_EQ(ok->GetCaption(), "OK");
    EXPECT_EQ(ok->ModalResult, mrOk);
    EXPECT_TRUE(ok->GetDefault());
    EXPECT_EQ(cancel->GetCaption(), "Cancelar");
    EXPECT_TRUE(cancel->Cancel);
    EXPECT_EQ(ok->GetNumGlyphs(), 2);
    Click(cancel);
    EXPECT_EQ(Form->GetModalResult(), mrCancel);
}

// A group box measures its caption again only when the font, the caption
// or its line height change: after each change it looks as a group box
// made with those settings from the start.
TEST_F(StdCtrlsTest, GroupBoxCaptionFollowsItsFontAndText) {
    struct TLook {
        const char* What;
        std::string Caption;
        int Size;
        bool Bold;
    };
    const TLook looks[] = {
        {"first", "Histórico", 9, false},
        {"longer caption", "Histórico Escolar", 9, false},
        {"larger font", "Histórico Escolar", 14, false},
        {"bold", "Histórico Escolar", 14, true},
        {"shorter caption", "Notas", 14, true},
    };
    auto* kept = Add<TGroupBox>(10, 10);
    kept->SetBounds(10, 10, 180, 120);
    auto* fresh = static_cast<TGroupBox*>(nullptr);
    ShowForm();
    QImage previous;
    for (const TLook& look : looks) {
        kept->SetCaption(look.Caption);
        kept->GetFont()->SetSize(look.Size);
        kept->GetFont()->SetStyle(look.Bold ? TFontStyles{TFontStyle::fsBold} : TFontStyles{});
        delete fresh;
        fresh = Add<TGroupBox>(200, 10);
        fresh->SetBounds(200, 10, 180, 120);
        fresh->GetFont()->SetSize(look.Size);
        fresh->GetFont()->SetStyle(look.Bold ? TFontStyles{TFontStyle::fsBold} : TFontStyles{});
        fresh->SetCaption(look.Caption);
        Application->ProcessMessages();
        const QImage image = kept->GrabImage();
        EXPECT_TRUE(image == fresh->GrabImage()) << look.What;
        EXPECT_FALSE(image == previous) << look.What;
        previous = image;
    }
}

}  // namespace

// The application's style paints line edits and scroll bars as the plain
// style does, on a patterned image at a shift, through changes of size,
// state, value and palette in turn (a kept picture never stands in for
// another description or for other pixels under it).
TEST(StyleTest, LineEditsAndScrollBarsLookAsThePlainStyleDrawsThem) {
    EnsureQtApplication();
    std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    QLineEdit edits[2];
    QScrollBar bars[2];
    edits[1].setStyle(plain.get());
    bars[1].setStyle(plain.get());
    for (QScrollBar& bar : bars) {
        bar.setOrientation(Qt::Vertical);
        bar.setRange(0, 40);
        bar.setPageStep(10);
    }
    auto compare = [&](const char* what, QWidget* pair, QColor under) {
        QImage images[2];
        for (int i = 0; i < 2; ++i) {
            images[i] = QImage(140, 110, QImage::Format_RGB32);
            images[i].fill(under);
            for (int x = 0; x < images[i].width(); x += 3)
                images[i].setPixel(x, (x * 7) % images[i].height(), qRgb(x, 40, 200));
            QWidget* widget = i == 0 ? pair : (pair == &edits[0] ? static_cast<QWidget*>(&edits[1]) : &bars[1]);
            widget->render(&images[i], QPoint(5, 7), QRegion(), {});
        }
        EXPECT_EQ(images[0], images[1]) << what;
    };
    // The panel alone drawn by a new painter on a picture (as an edit's
    // look is made away from the screen), over one colour with specks.
    auto panel = [&](const char* what, QColor under, bool hinted = false) {
        QImage images[2];
        for (int i = 0; i < 2; ++i) {
            QLineEdit& e = edits[0];
            QStyleOptionFrame option;
            option.initFrom(&e);
            option.rect = e.rect();
            option.lineWidth = e.hasFrame() ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &e) : 0;
            option.midLineWidth = 0;
            option.state |= QStyle::State_Sunken;
            option.features = QStyleOptionFrame::None;
            images[i] = QImage(e.size(), QImage::Format_RGB32);
            images[i].fill(under);
            for (int x = 0; x < images[i].width(); x += 2)
                images[i].setPixel(x, (x * 5) % images[i].height(), qRgb(x, 90, 255 - x));
            QPainter painter(&images[i]);
            if (hinted) painter.setRenderHint(QPainter::Antialiasing);
            (i == 0 ? e.style() : plain.get())->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, &e);
        }
        EXPECT_EQ(images[0], images[1]) << what << " (the panel alone)";
    };
    auto edit = [&](const char* what, const std::function<void(QLineEdit&)>& change, QColor under = Qt::lightGray) {
        for (QLineEdit& e : edits) change(e);
        compare(what, &edits[0], under);
        for (QColor c : {QColor(Qt::black), QColor(Qt::white), under}) panel(what, c);
        panel(what, under, true);
    };
    auto bar = [&](const char* what, const std::function<void(QScrollBar&)>& change) {
        for (QScrollBar& b : bars) change(b);
        compare(what, &bars[0], Qt::lightGray);
    };
    edit("plain", [](QLineEdit& e) { e.resize(120, 22); });
    edit("again", [](QLineEdit&) {});
    edit("on another colour", [](QLineEdit&) {}, Qt::darkGreen);
    edit("narrower", [](QLineEdit& e) { e.resize(60, 22); });
    edit("with text", [](QLineEdit& e) { e.setText(QStringLiteral("Aprovado")); });
    edit("disabled", [](QLineEdit& e) { e.setEnabled(false); });
    edit("enabled", [](QLineEdit& e) { e.setEnabled(true); });
    edit("green", [](QLineEdit& e) {
        QPalette palette = e.palette();
        palette.setColor(QPalette::Base, QColor(0xCC, 0xFF, 0xCC));
        e.setPalette(palette);
    });
    edit("without a frame", [](QLineEdit& e) { e.setFrame(false); });

    bar("at the top", [](QScrollBar& b) { b.resize(16, 90); });
    bar("further down", [](QScrollBar& b) { b.setValue(25); });
    bar("disabled", [](QScrollBar& b) { b.setEnabled(false); });
    bar("enabled", [](QScrollBar& b) { b.setEnabled(true); });
    bar("shorter", [](QScrollBar& b) { b.resize(16, 60); });
}

// Menu bars (their items are drawn clipped to each item) and push buttons
// look as the plain style draws them, through changes of text, font,
// palette, size, state and what lies under them.
TEST(StyleTest, MenuBarsAndPushButtonsLookAsThePlainStyleDrawsThem) {
    EnsureQtApplication();
    std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    QMenuBar menus[2];
    QPushButton buttons[2];
    QAction* actions[2][3];
    for (int i = 0; i < 2; ++i) {
        actions[i][0] = menus[i].addMenu(QStringLiteral("Consultas"))->menuAction();
        actions[i][1] = menus[i].addMenu(QStringLiteral("&Ferramentas"))->menuAction();
        actions[i][2] = menus[i].addMenu(QStringLiteral("Ajuda"))->menuAction();
        menus[i].resize(300, 22);
        buttons[i].setText(QStringLiteral("Imprimir..."));
        buttons[i].resize(100, 28);
    }
    menus[1].setStyle(plain.get());
    buttons[1].setStyle(plain.get());
    auto compare = [](const char* what, QWidget* ours, QWidget* theirs, QColor under) {
        QImage images[2];
        for (int i = 0; i < 2; ++i) {
            images[i] = QImage(340, 60, QImage::Format_RGB32);
            images[i].fill(under);
            for (int x = 0; x < images[i].width(); x += 3)
                images[i].setPixel(x, (x * 7) % images[i].height(), qRgb(x % 256, 40, 200));
            (i == 0 ? ours : theirs)->render(&images[i], QPoint(5, 7), QRegion(), {});
        }
        EXPECT_EQ(images[0], images[1]) << what;
    };
    auto menu = [&](const char* what, const std::function<void(QMenuBar&, QAction**)>& change) {
        for (int i = 0; i < 2; ++i) change(menus[i], actions[i]);
        compare(what, &menus[0], &menus[1], Qt::lightGray);
    };
    auto button = [&](const char* what, const std::function<void(QPushButton&)>& change,
                      QColor under = Qt::lightGray) {
        for (QPushButton& b : buttons) change(b);
        compare(what, &buttons[0], &buttons[1], under);
    };
    auto repaint = [](QMenuBar&, QAction**) {};
    auto green = [](QWidget& w) {
        QPalette palette = w.palette();
        palette.setColor(QPalette::Window, QColor(0xCC, 0xFF, 0xCC));
        palette.setColor(QPalette::Button, QColor(0xCC, 0xFF, 0xCC));
        palette.setColor(QPalette::ButtonText, Qt::darkBlue);
        w.setPalette(palette);
    };
    menu("plain", repaint);
    menu("again", repaint);
    menu("an item renamed", [](QMenuBar&, QAction** a) { a[2]->setText(QStringLiteral("Sobre")); });
    menu("an item disabled", [](QMenuBar&, QAction** a) { a[0]->setEnabled(false); });
    menu("bold", [](QMenuBar& m, QAction**) {
        QFont font = m.font();
        font.setBold(true);
        m.setFont(font);
    });
    menu("green", [&](QMenuBar& m, QAction**) { green(m); });
    menu("narrower than its items", [](QMenuBar& m, QAction**) { m.resize(120, 22); });

    button("plain", [](QPushButton&) {});
    button("again", [](QPushButton&) {});
    button("on another colour", [](QPushButton&) {}, Qt::darkGreen);
    button("other text", [](QPushButton& b) { b.setText(QStringLiteral("Editar")); });
    button("default", [](QPushButton& b) { b.setDefault(true); });
    button("disabled", [](QPushButton& b) { b.setEnabled(false); });
    button("green", [&](QPushButton& b) {
        b.setEnabled(true);
        green(b);
    });
    button("italic", [](QPushButton& b) {
        QFont font = b.font();
        font.setItalic(true);
        b.setFont(font);
    });
    button("wider", [](QPushButton& b) { b.resize(160, 28); });
}

// A read-only edit draws its line from kept glyphs where it can, and looks
// exactly as a plain line edit with the plain style draws the same text,
// font, palette, size, alignment and margins, on a patterned image at a
// shift: on its first paint after a change (the line edit's own painting)
// and on the next ones (kept glyphs, and a kept picture of the whole edit,
// where the table says so).
TEST(StyleTest, AReadOnlyEditLooksAsAPlainLineEditDrawsIt) {
    EnsureQtApplication();
    std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(0, 0, 120, 22);
    edit->SetReadOnly(true);
    auto* ours = qobject_cast<QLineEdit*>(edit->GetWidget());
    ASSERT_NE(ours, nullptr);
    QLineEdit theirs;
    theirs.setStyle(plain.get());
    auto render = [](QWidget* widget, QColor under = Qt::lightGray) {
        QImage image(150, 50, QImage::Format_RGB32);
        image.fill(under);
        for (int x = 0; x < image.width(); x += 3) image.setPixel(x, (x * 7) % image.height(), qRgb(x, 40, 200));
        widget->render(&image, QPoint(5, 7), QRegion(), {});
        return image;
    };
    struct TCase {
        const char* What;
        std::function<void()> Change;
        bool Kept;
    };
    auto text = [&](const char* t) { return [=] { edit->SetText(t); }; };
    auto widget = [&](std::function<void(QLineEdit&)> change) { return [=] { change(*ours); }; };
    const TCase cases[] = {
        {"a word", text("Aprovado"), true},
        {"accented capitals", text("SITUAÇÃO"), true},
        {"digits", text("8,95"), true},
        {"a character from another font", text("Nota \xF0\x9F\x98\x80 10"), true},
        {"letters from other fonts", text("Nome 漢字 ☃"), true},
        {"empty", text(""), true},
        {"a space at the end", text("Aprovado "), false},
        {"too long for the box", text("RAFAELA MONTEIRO DE CASTRO BRANDÃO E SILVA"), false},
        {"short again", text("Cursando"), true},
        {"right to left", text("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"), false},
        {"bold and larger", [&] {
             edit->SetText("Reprovado");
             edit->GetFont()->SetSize(11);
             edit->GetFont()->SetStyle({TFontStyle::fsBold});
         }, true},
        {"coloured", [&] {
             edit->SetColor(static_cast<TColor>(0x008000));
             edit->GetFont()->SetColor(clWhite);
         }, true},
        {"taller", [&] { edit->SetBounds(0, 0, 120, 31); }, true},
        {"coloured again alike", [&] {
             edit->SetColor(clWindow);
             edit->SetColor(static_cast<TColor>(0x008000));
         }, true},
        {"another colour", [&] { edit->SetColor(static_cast<TColor>(0x80FFFF)); }, true},
        {"a descender low in its line", text("Grupo jáçgy"), true},
        {"lower than its text", [&] { edit->SetBounds(0, 0, 120, 13); }, true},
        {"aligned to the top", widget([](QLineEdit& e) {
             e.resize(120, 26);
             e.setAlignment(Qt::AlignLeft | Qt::AlignTop);
         }), true},
        {"aligned to the bottom", widget([](QLineEdit& e) { e.setAlignment(Qt::AlignLeft | Qt::AlignBottom); }), true},
        {"aligned to the right", widget([](QLineEdit& e) { e.setAlignment(Qt::AlignRight | Qt::AlignVCenter); }),
         false},
        {"left again, with margins", widget([](QLineEdit& e) {
             e.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
             e.setTextMargins(4, 1, 3, 2);
         }), true},
        {"without a frame", widget([](QLineEdit& e) { e.setFrame(false); }), true},
        {"disabled", [&] { edit->SetEnabled(false); }, true},
        {"a part selected", [&] {
             edit->SetEnabled(true);
             ours->setSelection(1, 3);
         }, false},
        {"unselected", widget([](QLineEdit& e) { e.deselect(); }), true},
        {"editable", [&] { edit->SetReadOnly(false); }, false},
    };
    const int boxes = TCustomEdit::KeptBoxPaints();
    for (const TCase& c : cases) {
        c.Change();
        theirs.setFont(ours->font());
        theirs.setPalette(ours->palette());
        theirs.setEnabled(ours->isEnabled());
        theirs.resize(ours->size());
        theirs.setFrame(ours->hasFrame());
        theirs.setAlignment(ours->alignment());
        theirs.setTextMargins(ours->textMargins());
        theirs.setReadOnly(ours->isReadOnly());
        theirs.setText(ours->text());
        theirs.setCursorPosition(ours->cursorPosition());
        if (ours->hasSelectedText()) theirs.setSelection(ours->selectionStart(), ours->selectedText().size());
        const QImage expected = render(&theirs);
        EXPECT_EQ(render(ours), expected) << c.What << ", first paint";
        const int kept = TCustomEdit::KeptLinePaints();
        EXPECT_EQ(render(ours), expected) << c.What << ", next paint";
        EXPECT_EQ(TCustomEdit::KeptLinePaints() > kept, c.Kept) << c.What;
        // Painted again, here and on other pixels, from the edit's kept
        // picture where its line is kept.
        const int pictures = TCustomEdit::KeptPicturePaints();
        EXPECT_EQ(render(ours), expected) << c.What << ", a further paint";
        EXPECT_EQ(render(ours, Qt::darkGreen), render(&theirs, Qt::darkGreen)) << c.What << ", on another colour";
        EXPECT_EQ(TCustomEdit::KeptPicturePaints() > pictures, c.Kept) << c.What;
    }
    // The plain panel's lines were drawn as kept boxes.
    EXPECT_GT(TCustomEdit::KeptBoxPaints(), boxes);
}

// Each text an edit shows is a look of its own, and only so many are kept:
// an edit whose look was dropped while others were painted is painted
// again as before (in a child process: a look used after it was dropped
// may crash).
namespace {

[[noreturn]] void PaintAfterItsLookWasDropped() {
    alarm(60);
    EnsureQtApplication();
    TForm form(nullptr);
    auto add = [&](int top) {
        auto* edit = new TEdit(&form);
        edit->SetParent(&form);
        edit->SetBounds(0, top, 120, 22);
        edit->SetReadOnly(true);
        return edit;
    };
    TEdit* first = add(0);
    TEdit* other = add(30);
    auto render = [](TEdit* edit) {
        QImage image(130, 30, QImage::Format_RGB32);
        image.fill(Qt::lightGray);
        edit->GetWidget()->render(&image, QPoint(4, 4), QRegion(), {});
        return image;
    };
    first->SetText("Aprovado");
    render(first);
    const QImage before = render(first);
    const int pictures = TCustomEdit::KeptPicturePaints();
    for (int i = 0; i < 100; ++i) {
        other->SetText("Situação " + std::to_string(i));
        render(other);
        render(other);
    }
    const bool drawn = TCustomEdit::KeptPicturePaints() > pictures;
    std::exit(!drawn ? 2 : render(first) != before ? 3 : render(first) != before ? 4 : 0);
}

}  // namespace

TEST(StyleTest, AnEditWhoseKeptLookWasDroppedIsPaintedAsBefore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PaintAfterItsLookWasDropped(), ::testing::ExitedWithCode(0), "");
}
