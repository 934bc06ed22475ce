// The rich edit, the scroll box and the print dialog of the platform.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>

#include "gui/ExtCtrls.h"
#include "gui/GuiTest.h"
#include "gui/PrintDlg.h"
#include "gui/Printers.h"
#include "gui/RichEdit.h"
#include "gui/ScrollBox.h"
#include "support/ChildProcess.h"

using namespace guitest;

namespace {

const char* const kRich =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red200\\green0\\blue0;}\r\n"
    "\\pard\\qc {\\f0\\fs28\\b Negrito}{\\f0\\fs20  e }{\\f1\\fs20\\i\\cf1 it\\'e1lico}\\par\r\n"
    "\\pard\\ql {\\f0\\fs20 segunda linha}}";

QTextCharFormat FormatAt(QTextEdit* editor, int position) {
    QTextCursor cursor(editor->document());
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

class RichEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Form.SetBounds(10, 10, 400, 300);
    }
    TForm Form{nullptr};
    TResponderScope Scope;
};

}  // namespace

TEST_F(RichEditTest, ShowsFormattedTextAndGivesItBackAsRtf) {
    auto* edit = new TRichEdit(&Form);
    edit->SetParent(&Form);
    edit->SetAlign(TAlign::alClient);
    Form.Show();
    edit->SetText(kRich);
    // The text is the plain text; the formats are in the window.
    EXPECT_EQ(edit->GetText(), "Negrito e itálico\r\nsegunda linha");
    ASSERT_EQ(edit->GetLines()->GetCount(), 2);
    EXPECT_EQ(edit->GetLines()->Get(1), "segunda linha");
    QTextEdit* editor = edit->Editor();
    EXPECT_TRUE(FormatAt(editor, 0).font().bold());
    EXPECT_EQ(FormatAt(editor, 0).font().pointSizeF(), 14);
    EXPECT_FALSE(FormatAt(editor, 8).font().bold());
    EXPECT_TRUE(FormatAt(editor, 11).font().italic());
    EXPECT_EQ(FormatAt(editor, 11).foreground().color(), QColor(200, 0, 0));
    EXPECT_EQ(editor->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    SaveGrab(&Form, "richedit");

    // Typing keeps the formats around it, and the RTF read again is the same text.
    edit->SetSelStart(0);
    TypeText(edit, "Mais ");
    const std::string rtf = edit->GetRichText();
    EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u);
    TRichEdit again(&Form);
    again.SetParent(&Form);
    again.SetText(rtf);
    EXPECT_EQ(again.GetText(), "Mais Negrito e itálico\r\nsegunda linha");
    EXPECT_TRUE(FormatAt(again.Editor(), 0).font().bold());
    EXPECT_TRUE(FormatAt(again.Editor(), 16).font().italic());

    // Plain text stays plain, and a damaged RTF text shows as the text it is.
    edit->SetText("linha 1\r\nlinha 2");
    EXPECT_EQ(edit->GetLines()->GetCount(), 2);
    edit->SetText("{\\rtf1 {sem fim");
    EXPECT_EQ(edit->GetText(), "{\\rtf1 {sem fim");
}

// The text shown is where the user's edits start: an undo takes back
// nothing of it, however it was read.
TEST_F(RichEditTest, UndoLeavesTheTextShown) {
    auto* edit = new TRichEdit(&Form);
    edit->SetParent(&Form);
    Form.Show();
    for (const char* text : {kRich, "texto simples"}) {
        SCOPED_TRACE(text);
        edit->SetText(text);
        const std::string shown = edit->GetText();
        edit->Editor()->undo();
        EXPECT_EQ(edit->GetText(), shown);
    }
}

TEST_F(RichEditTest, ScrollBoxScrollsChildrenPastItsEdges) {
    auto* box = new TScrollBox(&Form);
    box->SetParent(&Form);
    box->SetBounds(0, 0, 200, 150);
    auto* panel = new TPanel(&Form);
    panel->SetParent(box);
    panel->SetBounds(0, 0, 120, 80);
    Form.Show();
    Application->ProcessMessages();
    box->UpdateScrollRange();
    EXPECT_FALSE(box->HorzScrollBar()->isVisible());
    EXPECT_FALSE(box->VertScrollBar()->isVisible());
    panel->SetBounds(0, 0, 600, 500);
    box->UpdateScrollRange();
    EXPECT_TRUE(box->HorzScrollBar()->isVisible());
    EXPECT_TRUE(box->VertScrollBar()->isVisible());
    box->VertScrollBar()->setValue(100);
    EXPECT_EQ(panel->GetTop(), -100);
    box->ScrollTo(1000, 1000);   // as far as the extent goes
    EXPECT_EQ(panel->GetLeft() + panel->GetWidth(), box->GetClientWidth() - box->VertScrollBar()->width());
    EXPECT_EQ(panel->GetTop() + panel->GetHeight(), box->GetClientHeight() - box->HorzScrollBar()->height());
    // Growing past the child scrolls back to show it whole.
    box->SetBounds(0, 0, 700, 600);
    Application->ProcessMessages();
    EXPECT_EQ(panel->GetLeft(), 0);
    EXPECT_EQ(panel->GetTop(), 0);
    EXPECT_FALSE(box->VertScrollBar()->isVisible());
}

TEST_F(RichEditTest, PrintDialogAppliesTheChoiceOnlyOnOk) {
    TPrintDialog dialog(&Form);
    Printer()->SetCopies(1);
    struct Case {
        const char* Copies;
        bool Ok;
        bool Answer;
        int After;
    };
    // A typed "$10" or "0x10" is no count (not 16 copies).
    const Case cases[] = {{"3", true, true, 3},    {"5", false, false, 3},   {"abc", true, true, 3},
                          {"0", true, true, 3},    {"$10", true, true, 3},   {"0x10", true, true, 3},
                          {" 12 ", true, true, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Copies);
        Scope.Responder.OnModal = [&](TCustomForm* form) {
            auto* window = dynamic_cast<TPrintDialogForm*>(form);
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->GetCaption(), "Imprimir");
            EXPECT_EQ(window->PrinterBox->GetItems()->Get(0), "Arquivo PDF");
            window->CopiesEdit->SetText(c.Copies);
            Click(c.Ok ? window->OkButton : window->CancelButton);
        };
        EXPECT_EQ(dialog.Execute(), c.Answer);
        EXPECT_EQ(Printer()->GetCopies(), c.After);
    }
    Printer()->SetCopies(1);
}

// Font names that the font table's syntax uses itself (";" ends a name, "\"
// and braces are escapes and groups) or that lie outside ASCII come back
// unchanged from a write and a read.
TEST_F(RichEditTest, FontNamesSurviveAWriteAndARead) {
    const QString names[] = {
        "a;b", ";", "Back\\slash", "{Braced}", "Ab}re{", "Sem\\'3bdica",
        QString::fromUtf8("Ações Élan"), QString::fromUtf8("明朝"), QString::fromUtf8("x;{\\}ñ;"),
        QString::fromUtf8("Tab\there"),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QTextDocument doc;
        QTextCursor cursor(&doc);
        QTextCharFormat format;
        QFont font;
        font.setFamily(name);
        font.setPointSize(10);
        format.setFont(font);
        cursor.insertText("x", format);
        const std::string rtf = DocumentToRtf(&doc);

        QTextDocument back;
        RtfToDocument(rtf, &back);
        EXPECT_EQ(back.toPlainText(), "x");
        QTextCursor at(&back);
        at.setPosition(1);
        EXPECT_EQ(at.charFormat().font().family(), name) << rtf;
    }

    // A name read with an escaped ";" keeps it through the next write.
    QTextDocument read;
    RtfToDocument("{\\rtf1{\\fonttbl\\f0 a\\'3bb;}\\f0 x}", &read);
    QTextDocument again;
    RtfToDocument(DocumentToRtf(&read), &again);
    QTextCursor at(&again);
    at.setPosition(1);
    EXPECT_EQ(at.charFormat().font().family(), "a;b");
}

// RTF of many bullet paragraphs, as the editor writes a long list, reads
// in moments and little memory, every item a bullet of a list that others
// share: 200,000 of them in a child with a minute and 256 MiB of room
// (two lists made for each paragraph took 13 seconds and 330 MB).
TEST_F(RichEditTest, ManyBulletParagraphsReadInLittleMemory) {
    const int count = 200000;
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
    for (int i = 0; i < count; ++i) {
        if (i) rtf += "\\par\n";
        rtf += "\\pard\\ql {\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}{\\pntext\\'b7\\tab}{\\f0\\fs20 item ";
        rtf += std::to_string(i) + "}";
    }
    rtf += "\\par\\pard fim}";
    const int result = childprocess::Run(
        [&] {
            QTextDocument doc;
            RtfToDocument(rtf, &doc);
            if (doc.blockCount() != count + 1) return 1;
            std::set<QTextList*> lists;
            QTextBlock block = doc.begin();
            for (int i = 0; i < count; ++i, block = block.next()) {
                QTextList* list = block.textList();
                if (!list || list->format().style() != QTextListFormat::ListDisc) return 2;
                if (block.text() != QString("item %1").arg(i)) return 3;
                lists.insert(list);
            }
            // Items share lists.
            if (lists.size() > static_cast<size_t>(count / 16)) return 5;
            if (block.textList() || block.text() != "fim") return 4;
            return 0;
        },
        60, size_t(256) << 20);
    EXPECT_EQ(result, 0);
}

// A text of two megabytes with no space in it (base64 data) shows whole in
// moments, plain or formatted, unwrapped: wrapping it took many minutes. A
// text of words wraps at the editor's width.
TEST_F(RichEditTest, ALongTextWithoutSpacesShows) {
    auto* edit = new TRichEdit(&Form);
    edit->SetParent(&Form);
    edit->SetBounds(0, 0, 200, 100);
    Form.Show();
    const std::string run(2000000, 'x');
    for (const std::string& data : {run, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard " + run + "}"}) {
        const int result = childprocess::Run(
            [&] {
                edit->SetText(data);
                return edit->GetText() == run ? 0 : 1;
            },
            60);
        EXPECT_EQ(result, 0);
    }
    edit->SetText("palavras curtas");
    EXPECT_EQ(edit->Editor()->lineWrapMode(), QTextEdit::WidgetWidth);
}

// Formatted text pasted from another program names pictures and
// backgrounds by address: the editor reads none of them (a picture of
// "file:///dev/zero" was read until memory ran out, one of a named pipe
// waited for forever), and the pictures are left out, as the rich text
// cannot keep them (one was kept as an odd character). Its formatting and
// its text stay, printed too.
TEST_F(RichEditTest, APastedTextNamesNoFileTheEditorReads) {
    auto* edit = new TRichEdit(&Form);
    edit->SetParent(&Form);
    edit->SetBounds(10, 10, 300, 200);
    Form.Show();
    const std::string fifo = (std::filesystem::temp_directory_path() / ("qv_richedit-" + std::to_string(::getpid()))).string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Printer()->OutputFileName = fifo + ".pdf";
    const int result = childprocess::Run(
        [&] {
            edit->SetFocus();
            for (const char* source : {"file:///dev/zero", "/dev/zero", "file://FIFO", "FIFO"}) {
                std::string address = source;
                if (const size_t at = address.find("FIFO"); at != std::string::npos) address.replace(at, 4, fifo);
                auto* data = new QMimeData;
                data->setHtml(QString::fromStdString("<table background=\"" + address + "\"><tr><td><b>negrito</b> <img src=\"" +
                                                     address + "\"> fim</td></tr></table>"));
                QGuiApplication::clipboard()->setMimeData(data);
                edit->SetText("");
                PressKey(edit, 'V', Qt::ControlModifier, QString(QChar(22)));
                edit->Repaint();
                Application->ProcessMessages();
                // The table's cell is a paragraph of its own.
                const std::string text = edit->GetText();
                if (text.find("negrito  fim") == std::string::npos || text.find("\xEF\xBF\xBC") != std::string::npos)
                    return 1;
                const std::string rtf = edit->GetRichText();
                if (rtf.find("\\b negrito") == std::string::npos || rtf.find("\\u") != std::string::npos) return 2;
                edit->Print("colado");
            }
            return 0;
        },
        60, size_t(1) << 30);
    std::filesystem::remove(fifo);
    std::filesystem::remove(fifo + ".pdf");
    Printer()->OutputFileName.clear();
    EXPECT_EQ(result, 0);
}
