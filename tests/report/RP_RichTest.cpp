/*
 * Checks the rich text report object from the RTF reader and writer up to its editor form. Most
 * tests load text into a TrpRichText, or into the RichEdit of a TrpRichView, and inspect the
 * resulting QTextDocument or plain text; others go on through bracket expansion, measuring, page
 * splitting, drawing and streams. Editor tests call rpRichStartup before rpRichForm, and where the
 * form is shown modally a responder plays the user's part. The language hooks, the work text and
 * the form are shared by the whole process, so what a test leaves in them reaches the next one
 * unless it is reset.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "gui/Forms.h"
#include "gui/GuiTest.h"
#include "gui/QtSupport.h"
#include "report/RP_Ctrls.h"
#include "report/RP_Rich.h"
#include "report/RP_Stream.h"
#include "report/RpTestSupport.h"
#include "support/ChildProcess.h"

namespace {

const char* const kSample =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}"
    "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
    "\\pard\\qc\\li720 Plain {\\b bold} {\\i\\cf1 red italic}\\par\r\n"
    "\\pard\\qr {\\f1\\fs36\\ul Big \\'e9t\\u233?}\\par\r\n"
    "{\\*\\generator skipped}\\pard last\\tab tab\\line next}";

QTextCharFormat FormatAt(QTextDocument* doc, int pos)
{
    // A cursor reports the format of the character before it, so the one at pos is read from pos +
    // 1. For pos 6 in "Plain bold" the cursor stands at 7, just after the "b".
    QTextCursor c(doc);
    c.setPosition(pos + 1);
    return c.charFormat();
}

class RichTest : public ::testing::Test {
protected:
    // Fonts and text layout in Qt need an application object, so it has to exist before a test
    // creates its first document.
    void SetUp() override { EnsureQtApplication(); }
    void TearDown() override
    {
        // Tests put lambdas here that hold references to their own local variables. Left in place,
        // they would be called by a later test after those variables are gone.
        rpLanguage = {};
        rpPickLists = {};
    }
};

TEST_F(RichTest, ReadsTheRtfSubset)
{
    QTextDocument doc;
    rpRtfToDocument(kSample, &doc);
    ASSERT_EQ(doc.blockCount(), 3);
    // Three line breaks for three blocks: toPlainText gives a newline for the \line character
    // inside the last block as well as for the two paragraph ends.
    EXPECT_EQ(doc.toPlainText().toStdString(),
              "Plain bold red italic\nBig \xc3\xa9t\xc3\xa9\nlast\ttab\nnext");
    EXPECT_TRUE(doc.lastBlock().text().contains(QChar(0x2028)));   // a line break, not a paragraph
    const QTextBlock first = doc.begin();
    EXPECT_TRUE(first.blockFormat().alignment() & Qt::AlignHCenter);
    // Margins are in pixels at 96 to the inch, so 36 points x 96 / 72 = 48.
    EXPECT_DOUBLE_EQ(first.blockFormat().leftMargin(), 48.0);   // 720 twips = 36 points
    EXPECT_TRUE(first.next().blockFormat().alignment() & Qt::AlignRight);
    EXPECT_TRUE(first.next().next().blockFormat().alignment() & Qt::AlignLeft);   // \pard resets

    EXPECT_FALSE(FormatAt(&doc, 0).font().bold());
    // "Plain " takes positions 0 to 5, so "bold" starts at 6 and "red" at 11.
    EXPECT_TRUE(FormatAt(&doc, 6).font().bold());
    const QTextCharFormat red = FormatAt(&doc, 11);
    EXPECT_TRUE(red.font().italic());
    EXPECT_EQ(red.foreground().color(), QColor(255, 0, 0));
    const QTextCharFormat big = FormatAt(&doc, first.next().position());
    EXPECT_EQ(big.font().family(), "Courier New");
    // \fs counts half points, so 36 is 18 points.
    EXPECT_DOUBLE_EQ(big.font().pointSizeF(), 18.0);
    EXPECT_TRUE(big.font().underline());
}

TEST_F(RichTest, WrittenRtfReadsBackTheSame)
{
    TrpRichText a, b;
    a.LoadFromString(kSample);
    const std::string rtf = a.SaveToString();
    b.LoadFromString(rtf);
    EXPECT_EQ(b.GetPlainText(), a.GetPlainText());
    // Comparing the second writing with the first also catches formats that the plain text cannot
    // show, as long as the writer puts them out.
    EXPECT_EQ(b.SaveToString(), rtf);
    EXPECT_EQ(FormatAt(b.Document(), 11).foreground().color(), QColor(255, 0, 0));

    // Plain text is taken as such; braces and backslashes survive a round trip.
    a.LoadFromString("one {two}\r\nthree \\ four\r\n");
    // Without an RTF header the braces are ordinary characters, and the CR LF at the end opens no
    // third paragraph.
    EXPECT_EQ(a.GetPlainText(), "one {two}\nthree \\ four");
    b.LoadFromString(a.SaveToString());
    EXPECT_EQ(b.GetPlainText(), "one {two}\nthree \\ four");

    QTextDocument doc;
    // In turn: a group left open at the end, an escape whose digits are not hexadecimal, and text
    // without the RTF header. LoadFromString takes that last kind as plain text, but the reader
    // called directly refuses it.
    for (const char* damaged : {"{\\rtf1 unclosed {\\b group}", "{\\rtf1 bad \\'zz hex}", "not rich text"})
        EXPECT_THROW(rpRtfToDocument(damaged, &doc), EReadError) << damaged;
}

// Plain text keeps its lines, whether they end in CR LF, LF or a lone CR
// (lines split by CR alone were joined); the break of the last line ends
// it and opens none.
TEST_F(RichTest, PlainTextKeepsEveryLine)
{
    struct TCase {
        const char* Data;
        const char* Plain;
    };
    // In "a\r\r\n" the first CR ends "a" and the CR LF ends an empty second line, so two
    // paragraphs remain and the plain text is "a\n". Taking CR CR LF as one break would lose the
    // empty line.
    for (const TCase& c : {TCase{"one\rtwo\rthree", "one\ntwo\nthree"}, TCase{"one\rtwo\r", "one\ntwo"},
                           TCase{"a\nb\r\nc\rd\n", "a\nb\nc\nd"}, TCase{"a\r\r\n", "a\n"}}) {
        SCOPED_TRACE(c.Data);
        TrpRichText t;
        t.LoadFromString(c.Data);
        EXPECT_EQ(t.GetPlainText(), c.Plain);
    }
}

TEST_F(RichTest, BracketsExpandInTheFormatOfTheBracket)
{
    std::vector<std::string> asked;
    rpLanguage.ExpandVariable = [&asked](const std::string& e) {
        asked.push_back(e);
        // The answer for SUM contains no brackets of any kind, while other expressions come back
        // in angle brackets, so the printed text shows exactly what was asked for.
        return e == "SUM([Qty])" ? std::string("1.234,50") : std::string("<" + e + ">");
    };
    TrpRichText t;
    // This covers a bracket nested in an expression, one left open at the end of its paragraph, a
    // "[" quoted inside an expression and a whole bracket inside double quotes.
    t.LoadFromString(
        "{\\rtf1{\\fonttbl{\\f0 Arial;}}Total: {\\b [SUM([Qty])]} open [never closed\\par "
        "[IF(X = '[', 'a', 'b')] and \"[quoted]\"}");
    t.ExpandBrackets();
    // Brackets inside quotes belong to the text.
    EXPECT_EQ(t.GetPlainText(), "Total: 1.234,50 open [never closed\n<IF(X = '[', 'a', 'b')> and \"[quoted]\"");
    // The inner [Qty] is handed over as part of its outer expression and not asked for separately,
    // and the open bracket does not swallow the paragraph after it.
    EXPECT_EQ(asked, (std::vector<std::string>{"SUM([Qty])", "IF(X = '[', 'a', 'b')"}));
    // The value "1.234,50" has eight characters and fills positions 7 to 14. Its first and last
    // are bold like the bracket they replace, while "open", from 16 on, is not.
    EXPECT_TRUE(FormatAt(t.Document(), 7).font().bold());
    EXPECT_TRUE(FormatAt(t.Document(), 14).font().bold());
    EXPECT_FALSE(FormatAt(t.Document(), 16).font().bold());

    // A value is not scanned again.
    rpLanguage.ExpandVariable = [](const std::string&) { return std::string("[x]"); };
    // The value is itself a bracket, so scanning the result again would ask for "x" and go on
    // without end.
    t.LoadFromString("a [b] c");
    t.ExpandBrackets();
    EXPECT_EQ(t.GetPlainText(), "a [x] c");
}

// A value holding Windows line breaks (a memo field's text) leaves the
// brackets after it to be expanded: each CR LF becomes one paragraph break
// in the text, and the walk went on one place further for each, past the
// next bracket's "[", which was printed as it stood.
TEST_F(RichTest, BracketsAfterAValueWithLineBreaksExpand)
{
    using namespace std::string_literals;
    // Each value has a different length in the document than in its string. The emoji is four
    // bytes in UTF-8 but two positions in a QTextDocument, and CR LF shrinks to one. The value
    // with a zero byte needs the s suffix, as a plain literal would be cut at the zero.
    const struct {
        std::string Value, Printed;
    } cases[] = {
        {"x\r\ny", "x\ny<B> <C>"},
        {"😀\r\n😀\r\n", "😀\n😀\n<B> <C>"},
        {"x\ry\nz", "x\ny\nz<B> <C>"},
        {"a\0b"s, "a\0b<B> <C>"s},
    };
    for (const auto& c : cases) {
        // [A] gives the value under test and the others give their own name, so a bracket that was
        // stepped over stays visible as "[B]" or "[C]".
        rpLanguage.ExpandVariable = [&](const std::string& e) { return e == "A" ? c.Value : "<" + e + ">"; };
        TrpRichText t;
        t.LoadFromString("[A][B] [C]");
        t.ExpandBrackets();
        EXPECT_EQ(t.GetPlainText(), c.Printed);
    }
}

TEST_F(RichTest, FormatRangeAnswersWhereTheNextPieceStarts)
{
    TrpRichText t;
    std::string text;
    for (int i = 1; i <= 20; ++i) text += "Line " + std::to_string(i) + "\r\n";
    t.LoadFromString(text);
    const int32_t length = t.GetTextLen();
    const int32_t whole = t.MeasureHeight(0, 300);
    // FormatRange takes a start position, a width and a height, and returns the position where the
    // next piece begins. Given the full measured height it reaches the end of the text; one unit
    // less must leave something out.
    EXPECT_EQ(t.FormatRange(0, 300, whole), length);
    EXPECT_LT(t.FormatRange(0, 300, whole - 1), length);
    // A third of the height takes whole lines only, and the next request
    // continues with the first line left out.
    const int32_t stop = t.FormatRange(0, 300, whole / 3);
    // With a stop at 0 the checks below would pass or fail without meaning anything, so the test
    // ends here in that case.
    ASSERT_GT(stop, 0);
    // Every line is a short paragraph of its own, so a cut between lines must fall on the first
    // position of a block.
    EXPECT_EQ(t.Document()->findBlock(stop).position(), stop);
    const int32_t next = t.FormatRange(stop, 300, whole / 3);
    EXPECT_GT(next, stop);
    EXPECT_LT(t.MeasureHeight(stop, 300), whole);
    // Nothing fits into a sliver: the request stops where it started.
    EXPECT_EQ(t.FormatRange(stop, 300, 2), stop);

    TrpRichText empty;
    // An empty text measures 8 and not 0. The split test below relies on this: a remaining height
    // above 8 means that text is still to come.
    EXPECT_EQ(empty.MeasureHeight(0, 300), 8);
    // Narrower text wraps into more lines.
    t.LoadFromString("many words in one long paragraph that has to wrap several times over");
    EXPECT_GT(t.MeasureHeight(0, 80), t.MeasureHeight(0, 2000));
}

TEST_F(RichTest, StreamRecordHasFlagEndOffsetAndText)
{
    TrpRichView view;
    EXPECT_EQ(view.Typ, otAddIn);
    EXPECT_EQ(view.BaseName, "Rich");
    view.Name = "Rich1";
    TMemoryStream empty;
    view.SaveToStream(&empty);
    // The record of an empty text closes with a flag byte of 0 and a four-byte end offset, five
    // bytes in all. Nothing follows it here, so the offset equals the size of the stream.
    empty.SetPosition(empty.GetSize() - 5);
    EXPECT_EQ(rpReadByte(&empty), 0);
    EXPECT_EQ(rpReadInt(&empty), empty.GetSize());

    view.RichEdit->LoadFromString(kSample);
    TMemoryStream s;
    view.SaveToStream(&s);
    rpWriteInt(&s, 12345);   // whatever follows the object
    s.SetPosition(0);
    TrpRichView back;
    back.LoadFromStream(&s);
    EXPECT_EQ(back.Name, "Rich1");
    EXPECT_EQ(back.RichEdit->GetPlainText(), view.RichEdit->GetPlainText());
    // The number is read intact only if loading left the stream exactly at the end of the record,
    // neither short of it nor past it.
    EXPECT_EQ(rpReadInt(&s), 12345);

    // A prepared object saved again (an edited preview page) keeps its own text.
    rpRichWork()->LoadFromString("work text of another object");
    view.IsPrepared = true;
    TMemoryStream again;
    view.SaveToStream(&again);
    again.SetPosition(0);
    TrpRichView reread;
    // The reading object is marked prepared just as the writing one was, because both sides must
    // agree on the form of the record.
    reread.IsPrepared = true;
    reread.LoadFromStream(&again);
    EXPECT_EQ(reread.RichEdit->GetPlainText(), view.RichEdit->GetPlainText());
    view.IsPrepared = false;

    TrpRichView copy;
    copy.Assign(&view);
    EXPECT_EQ(copy.RichEdit->GetPlainText(), view.RichEdit->GetPlainText());
}

TEST_F(RichTest, SplitObjectGivesEachPageOnlyWhatFits)
{
    rpLanguage.ExpandVariable = [](const std::string& e) { return "v" + e; };
    TrpRichView view;
    view.SetBounds(0, 0, 300, 40);
    std::string text;
    for (int i = 1; i <= 12; ++i) text += "Row [" + std::to_string(i) + "]\r\n";
    view.RichEdit->LoadFromString(text);
    const int32_t whole = view.CalcHeight();
    EXPECT_GT(whole, 40);

    // CalcHeight leaves the expanded text in the shared work text. PrintedUpTo counts in that text
    // and not in the design text: "Row [1]" has seven characters, "Row v1" only six.
    const int32_t total = rpRichWork()->GetTextLen();
    std::string printed;
    int pieces = 0;
    view.DrawMode = 3;
    view.IsPrepared = true;
    // The division rounds down, so the added 1 keeps three heights from falling short of the
    // whole. A whole of 200 gives 67, and 3 x 67 = 201.
    view.Height = whole / 3 + 1;
    // Each Print moves PrintedUpTo on by what it wrote. The limit of ten ends the loop should a
    // piece make no progress.
    while (view.PrintedUpTo < total && pieces < 10) {
        TMemoryStream s;
        view.Print(&s);
        s.SetPosition(0);
        // Print puts the object type and the class name before the record. Both must be read off
        // before LoadFromStream, which starts at the record itself.
        EXPECT_EQ(rpReadByte(&s), otAddIn);
        EXPECT_EQ(rpReadString(&s), "TrpRichView");
        TrpRichView piece;
        piece.IsPrepared = true;
        piece.LoadFromStream(&s);
        const std::string t = piece.RichEdit->GetPlainText();
        // The stored piece is measured again by itself at the same width, which shows that it
        // holds only its own lines and not the rest of the text.
        EXPECT_LE(piece.RichEdit->MeasureHeight(0, 300), view.Height) << t;
        printed += t;
        ++pieces;
        if (view.PrintedUpTo < total) {
            EXPECT_GT(view.RemainHeight(), 8);
        }
    }
    EXPECT_EQ(pieces, 3);
    std::string expected;
    for (int i = 1; i <= 12; ++i) expected += "Row v" + std::to_string(i) + (i < 12 ? "\n" : "");
    // Each piece ends at a line start, so the pieces join without the breaks
    // between them.
    std::string joined = printed;
    std::string flat = expected;
    // Line breaks are removed on both sides, so the comparison is about text lost or printed twice
    // at the cuts.
    joined.erase(std::remove(joined.begin(), joined.end(), '\n'), joined.end());
    flat.erase(std::remove(flat.begin(), flat.end(), '\n'), flat.end());
    EXPECT_EQ(joined, flat);
}

TEST_F(RichTest, InvisibleObjectWritesNothingAndMeasuresZero)
{
    TrpRichView view;
    view.SetBounds(0, 0, 100, 20);
    view.RichEdit->LoadFromString("text");
    // The object's script hides it while it is being measured. The height is then 0, and Print
    // leaves the stream empty, without even a type byte.
    rpLanguage.RunScript = [&view](TStrings*) { view.Visible = false; };
    EXPECT_EQ(view.CalcHeight(), 0);
    TMemoryStream s;
    view.Print(&s);
    EXPECT_EQ(s.GetSize(), 0);
}

TEST_F(RichTest, DrawRendersTheTextInsideTheObject)
{
    TrpRichView view;
    view.SetBounds(10, 10, 200, 40);
    view.RichEdit->LoadFromString("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\fs40 WWWW\\par WWWW\\par WWWW}");
    TBitmap b;
    b.SetSize(240, 100);
    // The document mode is global and TearDown does not reset it, so it is put back by hand right
    // after drawing.
    rpDocMode = dmPrinting;
    view.Draw(b.GetCanvas());
    rpDocMode = dmDesigning;
    int inside = 0, below = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 240; ++x) {
            if (b.GetCanvas()->GetPixel(x, y) == clWhite) continue;
            // The right and bottom edges are exclusive: the object covers x from 10 to 209 and y
            // from 10 to 49. The other counter takes ink on every side of it, not just below.
            if (x >= 10 && x < 210 && y >= 10 && y < 50) ++inside;
            else ++below;
        }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(below, 0);   // the third line does not fit and is not drawn
    // Drawing records in LastChar how far it got, so it stays short of the text length when lines
    // were left out.
    EXPECT_LT(view.LastChar, view.RichEdit->GetTextLen());
}

// Works the editor once it is shown.
class RichEditorResponder : public rptest::RecordingResponder {
public:
    std::function<void(TrpRichForm*)> Work;
    std::string SaveName;
    bool ShowModal(TCustomForm* form) override
    {
        // The cast is unchecked, so only a TrpRichForm may be shown while this responder is in
        // use. Work must be set before that, as calling an empty std::function throws.
        Work(static_cast<TrpRichForm*>(form));
        return true;
    }
    bool FileDialog(const TFileRequest& request, std::vector<std::string>& files, int& filterIndex) override
    {
        Filters.push_back(request.Filter);
        files = {SaveName};
        // Picks the second filter, the ASCII one when saving. The same answer is given when
        // opening, where the filter has a single entry.
        filterIndex = 2;
        return true;
    }
    std::vector<std::string> Filters;
};

TEST_F(RichTest, EditorEditsSavesAsRtfAndCancelKeeps)
{
    rpRichStartup();
    TrpRichForm* form = rpRichForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetCaption(), "Rich Edit");
    TrpRichView view;
    view.RichEdit->LoadFromString("hello");

    // The process number keeps test programs running side by side from using the same file.
    const auto file = std::filesystem::temp_directory_path() / ("quorvia-rich-editor-" + std::to_string(::getpid()) + ".txt");
    RichEditorResponder r;
    r.SaveName = file.string();
    r.Work = [](TrpRichForm* f) {
        QTextEdit* e = f->RichEdit1->Editor();
        EXPECT_EQ(e->toPlainText().toStdString(), "hello");
        e->selectAll();
        // The handlers are called directly, so the button state that a real click would change is
        // set first.
        f->BoldButton->SetDown(true);
        f->BoldButtonClick(f->BoldButton);
        f->E1->SetText("11");
        f->SB1Click(nullptr);
        EXPECT_EQ(f->E1->GetText(), "12");
        f->CenterAlign->SetDown(true);
        f->AlignButtonClick(f->CenterAlign);
        f->FileSaveAs(nullptr);
        // The modal result decides what becomes of the edits: with mrOk ShowEditor returns true
        // and the text goes to the view, with mrCancel the view keeps what it had.
        f->SetModalResult(mrOk);
    };
    EXPECT_TRUE(form->ShowEditor(&view));
    // The form outlives the call, so its editor is emptied once the text has been handed over.
    EXPECT_TRUE(form->RichEdit1->Document()->isEmpty());
    EXPECT_EQ(view.RichEdit->GetPlainText(), "hello");
    const QTextCharFormat f = FormatAt(view.RichEdit->Document(), 0);
    EXPECT_TRUE(f.font().bold());
    EXPECT_DOUBLE_EQ(f.font().pointSizeF(), 12.0);
    EXPECT_TRUE(view.RichEdit->Document()->begin().blockFormat().alignment() & Qt::AlignHCenter);

    // Saved under a ".txt" name, still rich text.
    EXPECT_EQ(r.Filters, std::vector<std::string>{"Rich Text file (*.rtf)|*.rtf|ASCII Text file (*.txt)|*.txt"});
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses round the first iterator keep the line from being parsed as the
    // declaration of a function.
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved.rfind("{\\rtf1", 0), 0u);

    // Opening reads rich text, and plain text as such.
    {
        // The inner block closes the stream, so the text is on disk before FileOpen reads it.
        std::ofstream out(file, std::ios::binary);
        out << "plain {text}\r\n";
    }
    form->FileOpen(nullptr);
    EXPECT_EQ(form->RichEdit1->Editor()->toPlainText().toStdString(), "plain {text}");
    EXPECT_EQ(r.Filters.back(), "Rich Text file (*.rtf)|*.rtf");
    std::filesystem::remove(file);

    r.Work = [](TrpRichForm* f) {
        // Changes the text before cancelling, so that "hello" in the view afterwards proves the
        // edit was dropped.
        f->RichEdit1->Editor()->setPlainText("changed");
        f->E1->SetText("x");
        EXPECT_THROW(f->SB1Click(nullptr), EConvertError);
        // Nor is a size typed "$10" a number (it went up to 17 points).
        f->E1->SetText("$10");
        EXPECT_THROW(f->SB1Click(nullptr), EConvertError);
        EXPECT_THROW(f->SB2Click(nullptr), EConvertError);
        f->SetModalResult(mrCancel);
    };
    EXPECT_FALSE(form->ShowEditor(&view));
    EXPECT_EQ(view.RichEdit->GetPlainText(), "hello");

    // "Var" pastes the chosen variable in brackets at the caret.
    rpPickLists.PickVariable = [](std::string& name) {
        name = "PAGE#";
        return true;
    };
    form->RichEdit1->Editor()->setPlainText("p ");
    // setPlainText leaves the caret at the start, where the variable would be pasted in front of
    // "p ".
    form->RichEdit1->Editor()->moveCursor(QTextCursor::End);
    form->SpeedButton2Click(nullptr);
    EXPECT_EQ(form->RichEdit1->Editor()->toPlainText().toStdString(), "p [PAGE#]");
}

// The editor's text saved over a file the disk cannot take it whole into
// (files of this process end at 4 KiB, as on a full disk) fails and leaves
// the old file as it was, where it was cut to nothing and then written in
// part.
TEST_F(RichTest, SavingTheTextOverAFileTheDiskCannotTakeKeepsTheOldFile)
{
    rpRichStartup();
    TrpRichForm* form = rpRichForm();
    const auto file = std::filesystem::temp_directory_path() / ("quorvia-rich-full-" + std::to_string(::getpid()) + ".rtf");
    {
        std::ofstream out(file, std::ios::binary);
        out << "{\\rtf1 antigo}";
    }
    RichEditorResponder r;
    r.SaveName = file.string();
    form->RichEdit1->Editor()->setPlainText(QString(20000, QLatin1Char('x')));
    // The file size limit holds for a whole process and could not be raised again by an ordinary
    // user, so it is set in a child and ends with it. RunInChild answers with an empty string when
    // the function returned true.
    EXPECT_EQ(rptest::RunInChild([&] {
                  // By default this signal kills a process that writes past the limit. Once
                  // ignored, the write fails with an error instead, much as it does on a full
                  // disk.
                  std::signal(SIGXFSZ, SIG_IGN);
                  // 4 << 10 is 4096 bytes, far less than the 20000 characters in the editor.
                  const rlimit limit{4 << 10, 4 << 10};
                  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
                  try {
                      form->FileSaveAs(nullptr);
                  } catch (const EFCreateError&) {
                      return true;
                  }
                  return false;
              }),
              "");
    // The parent reads the file after the child has ended, so it sees what really stayed on disk.
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "{\\rtf1 antigo}");
    form->RichEdit1->Editor()->clear();
    std::filesystem::remove(file);
}

TEST_F(RichTest, TheHelpButtonsClickShowsTheContextHelpOfTheControlClicked)
{
    rpRichStartup();
    TrpRichForm* form = rpRichForm();
    TrpRichView view;
    std::vector<intptr_t> asked;
    Application->OnHelp = [&](UINT command, intptr_t data, bool& callHelp) {
        EXPECT_EQ(command, HELP_CONTEXTPOPUP);
        asked.push_back(data);
        // Tells the caller that the request is dealt with, so no real help viewer is opened.
        callHelp = false;
        return true;
    };
    RichEditorResponder r;
    r.Work = [&](TrpRichForm* f) {
        auto click = [](TControl* c) {
            const int x = c->GetWidth() / 2, y = c->GetHeight() / 2;
            // The last argument is the set of buttons held after the event: the left one after a
            // press, none after a release.
            guitest::SendMouse(c, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
            guitest::SendMouse(c, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
        };
        for (TControl* c : std::initializer_list<TControl*>{f->BoldButton, f->E1, f->HelpBtn}) {
            SCOPED_TRACE(c->GetName());
            // The first click switches help mode on. The second goes to the control under test, is
            // used up by the help request and switches the mode off again.
            click(f->HelpBtn);
            EXPECT_TRUE(f->GetHelpMode());
            EXPECT_EQ(Screen->GetCursor(), crHelp);
            click(c);
            EXPECT_FALSE(f->GetHelpMode());
            EXPECT_EQ(Screen->GetCursor(), crDefault);
        }
        // Bold and the size box by their tags; the help button itself shows nothing.
        EXPECT_EQ(asked, (std::vector<intptr_t>{309, 308}));
        // The click on Bold only asked for help and did not press the button.
        EXPECT_FALSE(f->BoldButton->GetDown());
        f->SetModalResult(mrCancel);
    };
    EXPECT_FALSE(form->ShowEditor(&view));
    // The handler refers to local variables of this test, and TearDown does not clear it.
    Application->OnHelp = nullptr;
}

TEST_F(RichTest, BulletsSurviveRtf)
{
    TrpRichText a, b;
    // The \pn group makes the paragraph a bullet. The \pntext group repeats the bullet and a tab
    // for readers that know no lists; reading it as text would put both in front of "item". \pard
    // ends the list before "plain".
    a.LoadFromString("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}{\\pntext\\'b7\\tab}item\\par\\pard plain}");
    EXPECT_EQ(a.GetPlainText(), "item\nplain");
    EXPECT_NE(a.Document()->begin().textList(), nullptr);
    EXPECT_EQ(a.Document()->lastBlock().textList(), nullptr);
    b.LoadFromString(a.SaveToString());
    EXPECT_EQ(b.GetPlainText(), "item\nplain");
    EXPECT_NE(b.Document()->begin().textList(), nullptr);
    EXPECT_EQ(b.Document()->lastBlock().textList(), nullptr);
}

TEST_F(RichTest, RulerMarksFollowAndSetTheIndents)
{
    rpRichStartup();
    TrpRichForm* f = rpRichForm();
    f->RichEdit1->Editor()->setPlainText("paragraph");
    // The second number is relative to the first: the other lines start at 36 + 18 = 54 points,
    // which is where the left mark is expected below.
    f->SetIndents(36, 18, 9);
    f->SelectionChange(nullptr);
    const int width = f->Ruler->GetClientWidth();
    EXPECT_EQ(f->FirstInd->GetLeft(), 50);   // trunc(36 x 4/3) + 2
    EXPECT_EQ(f->LeftInd->GetLeft(), 74);    // trunc(54 x 4/3) + 2
    EXPECT_EQ(f->RightInd->GetLeft(), width - 26);

    // The cases run on from one another, each starting at the indents the previous one left. A
    // pixel is 3/4 of a point, so 8 pixels add 6 to the first indent (36 to 42) and take 6 from
    // the relative left one (18 to 12), as 42 + 12 is still 54. Moving the right mark 4 pixels
    // left adds 3, from 9 to 12.
    struct Case {
        TLabel* mark;
        int move;
        int first, left, right;
    };
    // Taking a mark and letting it go where it was keeps the indents;
    // moving the first-line mark keeps the other lines where they are.
    const Case cases[] = {{f->FirstInd, 0, 36, 18, 9}, {f->LeftInd, 0, 36, 18, 9}, {f->RightInd, 0, 36, 18, 9},
                          {f->FirstInd, 8, 42, 12, 9}, {f->LeftInd, -8, 42, 6, 9},  {f->RightInd, -4, 42, 6, 12}};
    for (const Case& c : cases) {
        // The mark is gripped at 5, 5 inside itself, so a move to 5 + c.move shifts it by c.move.
        // On release the mark has already followed the mouse, and the pointer is at 5 within it
        // again.
        f->RulerItemMouseDown(c.mark, TMouseButton::mbLeft, {}, 5, 5);
        f->RulerItemMouseMove(c.mark, {}, 5 + c.move, 5);
        if (c.mark == f->FirstInd) f->FirstIndMouseUp(c.mark, TMouseButton::mbLeft, {}, 5, 5);
        if (c.mark == f->LeftInd) f->LeftIndMouseUp(c.mark, TMouseButton::mbLeft, {}, 5, 5);
        if (c.mark == f->RightInd) f->RightIndMouseUp(c.mark, TMouseButton::mbLeft, {}, 5, 5);
        int first, left, right;
        f->GetIndents(first, left, right);
        EXPECT_EQ(std::vector<int>({first, left, right}), std::vector<int>({c.first, c.left, c.right}))
            << c.mark->GetName() << " moved " << c.move;
    }
    f->RichEdit1->Document()->clear();
}

// Formatted text pasted into the object's editor from another program
// brings no picture, and the editor reads no file the text names: a picture
// of a named pipe waited for forever, one of "/dev/zero" read until memory
// ran out.
TEST_F(RichTest, APastedTextNamesNoFileTheEditorReads)
{
    const std::string fifo =
        (std::filesystem::temp_directory_path() / ("qv_rprich-" + std::to_string(::getpid()))).string();
    // Opening a named pipe for reading waits until someone writes to it, and nobody does here, so
    // any attempt to read the picture would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TForm form(nullptr);
    auto* edit = new TrpRichEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(0, 0, 300, 200);
    form.Show();
    // The two limits match the two addresses: 60 seconds end a wait on the pipe, and 1 GiB of
    // memory ends endless reading from the device.
    const int result = childprocess::Run(
        [&] {
            for (const std::string& address : {fifo, std::string("file:///dev/zero")}) {
                // The clipboard takes ownership of the data, so it is not deleted here.
                auto* data = new QMimeData;
                data->setHtml(QString::fromStdString("<b>negrito</b> <img src=\"" + address + "\"> fim"));
                QGuiApplication::clipboard()->setMimeData(data);
                edit->Document()->clear();
                edit->Editor()->paste();
                // Pictures may be fetched only when the text is laid out or painted, so the
                // control is drawn and its events handled before the check.
                edit->Repaint();
                Application->ProcessMessages();
                // The two spaces are those on either side of the dropped picture. A picture that
                // had been kept would stand between them as a character of its own.
                if (edit->Editor()->toPlainText() != QStringLiteral("negrito  fim")) return 1;
            }
            return 0;
        },
        60, size_t(1) << 30);
    std::filesystem::remove(fifo);
    EXPECT_EQ(result, 0);
}

TEST_F(RichTest, StartupRegistersTheObjectOnce)
{
    { TrpRichObject placed(nullptr); }
    // Other tests in the same process may have called this already, and a placed object comes
    // before it here, yet the registry must still hold a single entry.
    rpRichStartup();
    int found = 0;
    for (const TrpAddInObjectInfo& info : rpAddInRegistry())
        if (info.ClassName == "TrpRichView") {
            ++found;
            EXPECT_EQ(info.ButtonHint, "Insert RichText object");
        }
    EXPECT_EQ(found, 1);
    // Creates the object from its type and class name, the same two values that Print writes ahead
    // of a record.
    std::unique_ptr<TrpView> v(rpCreateViewObject(otAddIn, "TrpRichView"));
    EXPECT_NE(dynamic_cast<TrpRichView*>(v.get()), nullptr);
}

}  // namespace
