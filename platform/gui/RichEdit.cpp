#include "gui/RichEdit.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include <QFont>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QUrl>
#include <QVariant>

#include "gui/Printers.h"
#include "gui/QtSupport.h"
#include "gui/WidgetBridge.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

namespace {

// Font sizes and indents read from a file stay within what a page can use
// (1638 points; 22 inches): a damaged file must not make the text engine
// lay out glyphs metres high.
constexpr int kMaxHalfPoints = 3276;
constexpr int kMaxIndentTwips = 31680;

}  // namespace

namespace {

constexpr double kTwipsPerPoint = 20.0;
constexpr double kPixelsPerPoint = kRichPixelsPerPoint;

QFont DefaultRichFont()
{
    QFont f("Arial");
    f.setPointSizeF(10);
    return f;
}

}  // namespace

void PrepareRichDocument(QTextDocument* doc)
{
    doc->setDocumentMargin(0);
    doc->setDefaultFont(DefaultRichFont());
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
}

namespace {

void PrepareDocument(QTextDocument* doc) { PrepareRichDocument(doc); }

// --- RTF reading -------------------------------------------------------------

struct RtfState {
    bool bold = false, italic = false, underline = false;
    int font = -1;        // index into the font table
    int halfPoints = 0;   // 0: default size
    int color = 0;        // 0: automatic
    int skipUnicode = 1;  // characters after \uN to skip
    enum Dest { Text, FontTable, ColorTable, Skip } dest = Text;
};

struct RtfPara {
    Qt::Alignment align = Qt::AlignLeft;
    int left = 0, right = 0, first = 0;   // twips
    bool bullet = false;
};

class RtfReader {
public:
    RtfReader(const std::string& s, QTextDocument* doc) : FS(s), FDoc(doc), FCursor(doc) {}

    void Run()
    {
        if (FS.compare(0, 5, "{\\rtf") != 0) throw EReadError("Invalid rich text");
        FDoc->clear();
        PrepareDocument(FDoc);
        FCursor = QTextCursor(FDoc);
        // One edit for the whole text: the document takes in the change
        // once at the end, where taking in each piece as it came went over
        // the paragraph so far, a text of many short runs taking minutes.
        // The text read is where the user's edits start: nothing to undo.
        FCursor.beginEditBlock();
        struct TEndEdit {
            QTextCursor& Cursor;
            QTextDocument* Doc;
            ~TEndEdit() {
                Cursor.endEditBlock();
                Doc->clearUndoRedoStacks();
            }
        } endEdit{FCursor, FDoc};
        std::vector<RtfState> stack;
        RtfState st;
        int pendingSkip = 0;
        bool first = true;
        std::size_t i = 0;
        while (i < FS.size()) {
            const char c = FS[i];
            if (c == '{') {
                stack.push_back(st);
                ++i;
                if (FS.compare(i, 2, "\\*") == 0) st.dest = RtfState::Skip;
                continue;
            }
            if (c == '}') {
                if (stack.empty()) throw EReadError("Invalid rich text");
                FlushText(st);
                if (st.dest == RtfState::FontTable && !FFontName.isEmpty()) EndFontName();
                st = stack.back();
                stack.pop_back();
                ++i;
                if (stack.empty()) break;
                continue;
            }
            if (c == '\r' || c == '\n') {
                ++i;
                continue;
            }
            if (c != '\\') {
                if (pendingSkip > 0) {
                    --pendingSkip;
                    ++i;
                    continue;
                }
                Put(st, QString(QChar(static_cast<unsigned char>(c))), c);
                ++i;
                continue;
            }
            // A control symbol or word.
            ++i;
            if (i >= FS.size()) break;
            const char d = FS[i];
            if (d == '\\' || d == '{' || d == '}') {
                Put(st, QString(QChar(d)), d);
                ++i;
                continue;
            }
            if (d == '\'') {
                const int value = Hex(i + 1);
                i += 3;
                if (pendingSkip > 0) {
                    --pendingSkip;
                    continue;
                }
                Put(st, QString(QChar(Latin1Or1252(value))), 0);
                continue;
            }
            if (d == '~') {
                Put(st, QString(QChar(0xA0)), 0);
                ++i;
                continue;
            }
            if (!std::isalpha(static_cast<unsigned char>(d))) {
                ++i;   // \- \_ \| and the like
                continue;
            }
            std::size_t k = i;
            while (k < FS.size() && std::isalpha(static_cast<unsigned char>(FS[k]))) ++k;
            const std::string word = FS.substr(i, k - i);
            bool hasParam = false;
            int param = 0;
            if (k < FS.size() && (FS[k] == '-' || std::isdigit(static_cast<unsigned char>(FS[k])))) {
                const bool negative = FS[k] == '-';
                std::size_t e = negative ? k + 1 : k;
                long value = 0;
                for (; e < FS.size() && std::isdigit(static_cast<unsigned char>(FS[e])); ++e)
                    value = std::min(value * 10 + (FS[e] - '0'), 1L << 20);
                param = static_cast<int>(negative ? -value : value);
                hasParam = true;
                k = e;
            }
            if (k < FS.size() && FS[k] == ' ') ++k;
            i = k;
            if (first) {
                first = false;   // \rtf1
                continue;
            }
            if (word == "u" && hasParam) {
                Put(st, QString(QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param))), 0);
                pendingSkip = st.skipUnicode;
                continue;
            }
            pendingSkip = 0;
            Control(st, word, hasParam, param);
        }
        if (!stack.empty()) throw EReadError("Invalid rich text");
        FlushText(st);
        PlacePara();
        // The document starts with one empty block that the first paragraph
        // took over; nothing else to tidy.
    }

private:
    // The two hex digits of a \'hh escape.
    int Hex(std::size_t at) const
    {
        int value = 0;
        for (std::size_t n = at; n < at + 2; ++n) {
            const char h = n < FS.size() ? FS[n] : '\0';
            const int digit = h >= '0' && h <= '9' ? h - '0'
                              : h >= 'a' && h <= 'f' ? h - 'a' + 10
                              : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                     : -1;
            if (digit < 0) throw EReadError("Invalid rich text");
            value = value * 16 + digit;
        }
        return value;
    }

    static char16_t Latin1Or1252(int value)
    {
        static const char16_t k1252[32] = {0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F,
                                           0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};
        return value >= 0x80 && value < 0xA0 ? k1252[value - 0x80] : static_cast<char16_t>(value);
    }

    void Control(RtfState& st, const std::string& w, bool hasParam, int p)
    {
        // The bullet mark lives in a group that is otherwise skipped.
        if (w == "pnlvlblt") {
            FPara.bullet = true;
            ApplyPara();
            return;
        }
        if (w == "fonttbl") st.dest = RtfState::FontTable;
        else if (w == "colortbl") {
            st.dest = RtfState::ColorTable;
            FColors.clear();
            FColor = QColor(0, 0, 0);
        } else if (w == "stylesheet" || w == "info" || w == "pict" || w == "header" || w == "footer" ||
                   w == "headerl" || w == "headerr" || w == "footerl" || w == "footerr" || w == "object" ||
                   w == "pntext" || w == "pn" || w == "listtable" || w == "listoverridetable" || w == "fldinst")
            st.dest = RtfState::Skip;
        else if (st.dest == RtfState::FontTable) {
            if (w == "f") {
                if (!FFontName.isEmpty()) EndFontName();
                FFontIndex = p;
            }
        } else if (st.dest == RtfState::ColorTable) {
            if (w == "red") FColor.setRed(p);
            else if (w == "green") FColor.setGreen(p);
            else if (w == "blue") FColor.setBlue(p);
        } else if (st.dest == RtfState::Skip) {
        } else if (w == "par") {
            FlushText(st);
            PlacePara();
            // The new paragraph takes its format from PlacePara, not from
            // the one before (whose list it would join and then leave).
            FCursor.insertBlock(QTextBlockFormat());
            ApplyPara();
        } else if (w == "line") Put(st, QString(QChar(0x2028)), 0);
        else if (w == "tab") Put(st, QString("\t"), 0);
        else if (w == "b") SetChar(st, st.bold, !hasParam || p != 0);
        else if (w == "i") SetChar(st, st.italic, !hasParam || p != 0);
        else if (w == "ul") SetChar(st, st.underline, !hasParam || p != 0);
        else if (w == "ulnone") SetChar(st, st.underline, false);
        else if (w == "plain") {
            FlushText(st);
            st.bold = st.italic = st.underline = false;
            st.font = -1;
            st.halfPoints = 0;
            st.color = 0;
        } else if (w == "f") SetInt(st, st.font, p);
        else if (w == "fs") SetInt(st, st.halfPoints, std::clamp(p, 1, kMaxHalfPoints));
        else if (w == "cf") SetInt(st, st.color, p);
        else if (w == "uc") st.skipUnicode = p;
        else if (w == "pard") {
            FPara = RtfPara{};
            ApplyPara();
        } else if (w == "ql") SetAlign(Qt::AlignLeft);
        else if (w == "qc") SetAlign(Qt::AlignHCenter);
        else if (w == "qr") SetAlign(Qt::AlignRight);
        else if (w == "qj") SetAlign(Qt::AlignJustify);
        else if (w == "li") SetIndent(FPara.left, p);
        else if (w == "ri") SetIndent(FPara.right, p);
        else if (w == "fi") SetIndent(FPara.first, p);
    }

    void SetChar(RtfState& st, bool& field, bool value)
    {
        if (field == value) return;
        FlushText(st);
        field = value;
    }
    void SetInt(RtfState& st, int& field, int value)
    {
        if (field == value) return;
        FlushText(st);
        field = value;
    }
    void SetAlign(Qt::Alignment a)
    {
        FPara.align = a;
        ApplyPara();
    }
    void SetIndent(int& field, int twips)
    {
        field = std::clamp(twips, -kMaxIndentTwips, kMaxIndentTwips);
        ApplyPara();
    }
    // The paragraph's format changed: it is given to the paragraph once,
    // before its text or its end (PlacePara), not at each control word.
    void ApplyPara() { FParaChanged = true; }
    void PlacePara()
    {
        if (!FParaChanged) return;
        FParaChanged = false;
        QTextBlockFormat f;
        f.setAlignment(FPara.align);
        f.setLeftMargin(FPara.left / kTwipsPerPoint * kPixelsPerPoint);
        f.setRightMargin(FPara.right / kTwipsPerPoint * kPixelsPerPoint);
        f.setTextIndent(FPara.first / kTwipsPerPoint * kPixelsPerPoint);
        // The format leaves the paragraph out of any list.
        FCursor.setBlockFormat(f);
        if (!FPara.bullet) return;
        // A bullet paragraph after another joins its list: a list of its
        // own for each took seconds and hundreds of megabytes for a long
        // one. The document lays out every item of a list again when one
        // joins it, so a list holds a bounded number of them; bullets look
        // the same in any grouping.
        QTextList* previous = FCursor.block().previous().textList();
        if (previous && previous->format().style() == QTextListFormat::ListDisc &&
            previous->count() < kBulletsPerList)
            previous->add(FCursor.block());
        else
            FCursor.createList(QTextListFormat::ListDisc);
    }

    void Put(RtfState& st, const QString& text, char raw)
    {
        switch (st.dest) {
        case RtfState::Text: FPending += text; break;
        case RtfState::FontTable:
            if (raw == ';') EndFontName();
            else FFontName += text;
            break;
        case RtfState::ColorTable:
            if (raw == ';') {
                FColors.push_back(FColor);
                FColor = QColor(0, 0, 0);
            }
            break;
        case RtfState::Skip: break;
        }
    }

    void EndFontName()
    {
        if (FFontIndex >= 0) {
            if (static_cast<int>(FFonts.size()) <= FFontIndex) FFonts.resize(FFontIndex + 1);
            FFonts[FFontIndex] = FFontName.trimmed();
        }
        FFontName.clear();
    }

    void FlushText(const RtfState& st)
    {
        if (FPending.isEmpty()) return;
        PlacePara();
        QTextCharFormat f;
        QFont font = DefaultRichFont();
        if (st.font >= 0 && st.font < static_cast<int>(FFonts.size()) && !FFonts[st.font].isEmpty())
            font.setFamily(FFonts[st.font]);
        if (st.halfPoints > 0) font.setPointSizeF(st.halfPoints / 2.0);
        font.setBold(st.bold);
        font.setItalic(st.italic);
        font.setUnderline(st.underline);
        f.setFont(font);
        // Colour 0 of the table is the automatic colour.
        if (st.color > 0 && st.color < static_cast<int>(FColors.size())) f.setForeground(FColors[st.color]);
        FCursor.insertText(FPending, f);
        FPending.clear();
    }

    const std::string& FS;
    QTextDocument* FDoc;
    QTextCursor FCursor;
    QString FPending;
    std::vector<QString> FFonts;
    int FFontIndex = -1;
    QString FFontName;
    std::vector<QColor> FColors;
    QColor FColor;
    RtfPara FPara;
    bool FParaChanged = false;
    static constexpr int kBulletsPerList = 64;
};

// --- RTF writing -------------------------------------------------------------

std::string EscapeRtf(const QString& text)
{
    std::string out;
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c == 0x2028) {
            out += "\\line ";
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
        }
    }
    return out;
}

// A font name for the font table, where a raw ";" ends the name and line
// breaks are dropped: those and the other control characters go as hex
// escapes, so the name reads back as it was written.
std::string EscapeRtfFontName(const QString& name)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (QChar qc : name) {
        const char16_t c = qc.unicode();
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == ';' || c < 0x20 || c == 0x7F) {
            out += "\\'";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
        }
    }
    return out;
}

int IndexOf(std::vector<QString>& list, const QString& value)
{
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end()) return static_cast<int>(it - list.begin());
    list.push_back(value);
    return static_cast<int>(list.size()) - 1;
}

int ColorIndex(std::vector<QColor>& list, const QColor& value)
{
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end()) return static_cast<int>(it - list.begin()) + 1;
    list.push_back(value);
    return static_cast<int>(list.size());
}

int Twips(double pixels)
{
    return static_cast<int>(std::lround(pixels / kPixelsPerPoint * kTwipsPerPoint));
}

}  // namespace

void RtfToDocument(const std::string& rtf, QTextDocument* doc)
{
    RtfReader(rtf, doc).Run();
}

std::string DocumentToRtf(const QTextDocument* doc)
{
    std::vector<QString> fonts{doc->defaultFont().family()};
    std::vector<QColor> colors;
    std::string body;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat bf = block.blockFormat();
        body += "\\pard";
        const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
        body += a & Qt::AlignHCenter ? "\\qc" : a & Qt::AlignRight ? "\\qr" : a & Qt::AlignJustify ? "\\qj" : "\\ql";
        if (bf.leftMargin() != 0) body += "\\li" + std::to_string(Twips(bf.leftMargin()));
        if (bf.rightMargin() != 0) body += "\\ri" + std::to_string(Twips(bf.rightMargin()));
        if (bf.textIndent() != 0) body += "\\fi" + std::to_string(Twips(bf.textIndent()));
        body += ' ';
        if (block.textList()) body += "{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}{\\pntext\\'b7\\tab}";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            const QFont font = f.font();
            body += "{\\f" + std::to_string(IndexOf(fonts, font.family()));
            body += "\\fs" + std::to_string(static_cast<int>(std::lround(font.pointSizeF() * 2)));
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                body += "\\cf" + std::to_string(ColorIndex(colors, f.foreground().color()));
            if (font.bold()) body += "\\b";
            if (font.italic()) body += "\\i";
            if (font.underline()) body += "\\ul";
            body += ' ' + EscapeRtf(fragment.text()) + '}';
        }
        if (block.next().isValid()) body += "\\par\r\n";
    }
    std::string out = "{\\rtf1\\ansi\\deff0{\\fonttbl";
    for (std::size_t i = 0; i < fonts.size(); ++i)
        out += "{\\f" + std::to_string(i) + ' ' + EscapeRtfFontName(fonts[i]) + ";}";
    out += "}{\\colortbl;";
    for (const QColor& c : colors)
        out += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green()) + "\\blue" +
               std::to_string(c.blue()) + ';';
    out += "}\r\n" + body + "}";
    return out;
}

void LoadRichText(const std::string& data, QTextDocument* doc)
{
    if (IsRichText(data)) {
        RtfToDocument(data, doc);
        return;
    }
    doc->clear();
    PrepareDocument(doc);
    // The break of the last line ends it.
    QString text = EditorText(data);
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    QTextCursor(doc).insertText(text);
}

bool IsRichText(const std::string& data) { return data.compare(0, 5, "{\\rtf") == 0; }

QVariant NoRichTextResource()
{
    // A picture, not no data: for a resource it cannot make a picture of,
    // the text engine opens the file the text names by itself.
    QImage none(1, 1, QImage::Format_ARGB32);
    none.fill(Qt::transparent);
    return QVariant(none);
}

void InsertWithoutPictures(QTextEdit* editor, const std::function<void()>& insert)
{
    const int from = editor->textCursor().selectionStart();
    insert();
    const int to = editor->textCursor().position();
    QTextDocument* doc = editor->document();
    std::vector<std::pair<int, int>> pictures;   // position and length
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() < to; block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat() && fragment.position() >= from &&
                fragment.position() + fragment.length() <= to)
                pictures.emplace_back(fragment.position(), fragment.length());
        }
    QTextCursor cursor(doc);
    for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) {
        cursor.setPosition(it->first);
        cursor.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

// ---------------------------------------------------------------------------
// The rich edit controls

namespace {

// The window of rich edits. Where its control holds its text within a
// limit (a data-aware one over a field of a bounded size), a change that
// takes the text, as the control would store it, past the limit and past
// its length before is undone whole, and cannot be redone: typing, pasting,
// dropping, input methods and text the program inserts.
class TRichEditWidget : public TBridgedScrollArea<QTextEdit> {
public:
    using TBridgedScrollArea<QTextEdit>::TBridgedScrollArea;

    // The limit of the control's text as it stores it (0: none), and the
    // length it takes so; asked only while the control has the window.
    std::function<int64_t()> Limit;
    std::function<int64_t()> StoredLength;

    template <class Change>
    void Limited(Change change) {
        const int64_t limit = !isReadOnly() && Control && Limit ? Limit() : 0;
        QTextDocument* doc = document();
        if (limit <= 0 || !doc->isUndoRedoEnabled()) {
            change();
            return;
        }
        const int64_t before = StoredLength();
        const int steps = doc->availableUndoSteps();
        // The change in an undo step of its own.
        QTextCursor block(doc);
        block.beginEditBlock();
        change();
        block.endEditBlock();
        if (!Control || doc->availableUndoSteps() <= steps) return;
        const int64_t after = StoredLength();
        if (after <= limit || after <= before) return;
        doc->undo();
        doc->clearUndoRedoStacks(QTextDocument::RedoStack);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Undoing and redoing take back changes made within the limit.
        if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
            QTextEdit::keyPressEvent(event);
        else
            Limited([&] { QTextEdit::keyPressEvent(event); });
    }
    void inputMethodEvent(QInputMethodEvent* event) override {
        Limited([&] { QTextEdit::inputMethodEvent(event); });
    }
    void insertFromMimeData(const QMimeData* source) override {
        Limited([&] { InsertWithoutPictures(this, [&] { QTextEdit::insertFromMimeData(source); }); });
    }
    QVariant loadResource(int, const QUrl&) override { return NoRichTextResource(); }
};

// Shows data in the editor's document without announcing a change; with
// wordWrap its lines wrap at the editor's width, unless the text holds a
// long word: the editor took minutes to wrap a run of thousands of
// characters with no space (base64 data), at word boundaries or anywhere,
// so such a text is shown unwrapped.
void ShowRichData(QTextEdit* editor, const std::string& data, bool wordWrap) {
    const QSignalBlocker blocker(editor);
    editor->setLineWrapMode(QTextEdit::NoWrap);
    QTextDocument* doc = editor->document();
    if (IsRichText(data)) {
        try {
            RtfToDocument(data, doc);
        } catch (const EReadError&) {
            // Damaged formatting shows as the text it is.
            doc->clear();
            PrepareRichDocument(doc);
            doc->setPlainText(EditorText(data));
        }
    } else {
        doc->clear();
        PrepareRichDocument(doc);
        doc->setPlainText(EditorText(data));
    }
    if (wordWrap && !HoldsLongWord(doc->toPlainText())) editor->setLineWrapMode(QTextEdit::WidgetWidth);
    doc->setModified(false);
    editor->moveCursor(QTextCursor::Start);
}

}  // namespace

template <class TBase>
QTextEdit* TRichEditOf<TBase>::Editor() {
    return static_cast<QTextEdit*>(this->GetWidget());
}

template <class TBase>
QWidget* TRichEditOf<TBase>::CreateWidget() {
    auto* editor = new TRichEditWidget(this);
    editor->Limit = [this] { return this->StoredLimit(); };
    editor->StoredLength = [this] { return this->StoredLength(); };
    editor->setAcceptRichText(true);
    PrepareRichDocument(editor->document());
    QObject::connect(editor, &QTextEdit::textChanged, [editor] {
        OnControl<TRichEditOf<TBase>>(editor, [](TRichEditOf<TBase>* control) {
            control->SendCommandNotification(EN_CHANGE);
        });
    });
    return editor;
}

template <class TBase>
void TRichEditOf<TBase>::InitWidget() {
    auto* editor = static_cast<QTextEdit*>(this->FWidget);
    const QSignalBlocker blocker(editor);
    // The memo's own set-up is for its plain-text window: the windowed
    // control's set-up, then the rich window's.
    TWinControl::InitWidget();
    editor->setReadOnly(this->FReadOnly);
    editor->setLineWrapMode(this->GetWordWrap() ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    const TScrollStyle bars = this->GetScrollBars();
    const bool vertical = bars == TScrollStyle::ssVertical || bars == TScrollStyle::ssBoth;
    const bool horizontal = bars == TScrollStyle::ssHorizontal || bars == TScrollStyle::ssBoth;
    editor->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    editor->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    editor->setTabChangesFocus(!this->WantTabs);
}

template <class TBase>
std::string TRichEditOf<TBase>::GetWidgetText() {
    // The document's own characters: its plain text would give a no-break
    // space as a space.
    if (auto* editor = qobject_cast<QTextEdit*>(this->FWidget))
        return EditorLinesText(editor->document()->toRawText());
    return this->FText;
}

template <class TBase>
void TRichEditOf<TBase>::SetWidgetText(const std::string& text) {
    auto* editor = qobject_cast<QTextEdit*>(this->FWidget);
    if (!editor) return;
    if (text == FShownData && !editor->document()->isModified() && !text.empty()) return;
    ShowRichData(editor, text, this->GetWordWrap());
    FShownData = text;
}

template <class TBase>
std::string TRichEditOf<TBase>::GetRichText() {
    return DocumentToRtf(Editor()->document());
}

template <class TBase>
void TRichEditOf<TBase>::SetRichText(const std::string& data) {
    this->SetText(data);
}

template <class TBase>
void TRichEditOf<TBase>::DefaultHandler(TMessage& m) {
    auto* editor = qobject_cast<QTextEdit*>(this->FWidget);
    if (!editor) {
        TBase::DefaultHandler(m);
        return;
    }
    switch (m.Msg) {
        case EM_SETREADONLY:
            this->FReadOnly = m.WParam != 0;
            editor->setReadOnly(this->FReadOnly);
            m.Result = 1;
            return;
        case EM_GETSEL: {
            const QTextCursor cursor = editor->textCursor();
            const int start = cursor.selectionStart(), end = cursor.selectionEnd();
            if (m.WParam) *reinterpret_cast<DWORD*>(m.WParam) = static_cast<DWORD>(start);
            if (m.LParam) *reinterpret_cast<DWORD*>(m.LParam) = static_cast<DWORD>(end);
            m.Result = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end)));
            return;
        }
        case EM_SETSEL: {
            const int length = std::max(0, editor->document()->characterCount() - 1);
            int start = static_cast<int>(static_cast<intptr_t>(m.WParam));
            int end = static_cast<int>(m.LParam);
            if (start < 0) start = end = -1;
            if (end < 0 || end > length) end = length;
            start = std::clamp(start, -1, length);
            QTextCursor cursor = editor->textCursor();
            if (start < 0) {
                cursor.clearSelection();
            } else {
                cursor.setPosition(start);
                cursor.setPosition(end, QTextCursor::KeepAnchor);
            }
            editor->setTextCursor(cursor);
            return;
        }
        case EM_REPLACESEL: {
            const QString text = EditorText(m.LParam ? reinterpret_cast<const char*>(m.LParam) : "");
            if (HoldsLongWord(text)) editor->setLineWrapMode(QTextEdit::NoWrap);
            static_cast<TRichEditWidget*>(editor)->Limited([&] { editor->insertPlainText(text); });
            return;
        }
        case EM_GETMODIFY: m.Result = editor->document()->isModified(); return;
        case EM_SETMODIFY:
            this->FModified = m.WParam != 0;
            editor->document()->setModified(this->FModified);
            return;
        case EM_CANUNDO: m.Result = editor->document()->isUndoAvailable(); return;
        case EM_UNDO:
        case WM_UNDO:
            editor->undo();
            m.Result = 1;
            return;
        case WM_CUT: editor->cut(); return;
        case WM_COPY: editor->copy(); return;
        case WM_PASTE: editor->paste(); return;
        case WM_CLEAR: editor->textCursor().removeSelectedText(); return;
        default: TBase::DefaultHandler(m); return;
    }
}

template <class TBase>
void TRichEditOf<TBase>::Print(const std::string& title) {
    // The text laid out a printed page wide, drawn page by page.
    // The copy asks the editor for the resources its text names, as the
    // editor's own document does: without a parent it read them itself.
    std::unique_ptr<QTextDocument> doc(Editor()->document()->clone(Editor()));
    TPrinter* printer = Printer();
    printer->Title = title;
    printer->BeginDoc();
    try {
        QPainter* painter = printer->GetCanvas()->GetHandle();
        const double scale = printer->GetPixelsPerInchX() / 96.0;
        const double pageWidth = printer->GetPageWidth() / scale;
        const double pageHeight = printer->GetPageHeight() * (printer->GetPixelsPerInchX() / 96.0) /
                                  (printer->GetPixelsPerInchY() / 96.0) / scale;
        doc->setTextWidth(pageWidth);
        const double total = doc->size().height();
        const int pages = std::max(1, static_cast<int>(std::ceil(total / pageHeight)));
        for (int page = 0; page < pages; ++page) {
            if (page > 0) {
                printer->NewPage();
                painter = printer->GetCanvas()->GetHandle();
            }
            painter->save();
            painter->scale(scale, printer->GetPixelsPerInchY() / 96.0);
            painter->translate(0, -page * pageHeight);
            doc->drawContents(painter, QRectF(0, page * pageHeight, pageWidth, pageHeight));
            painter->restore();
        }
    } catch (...) {
        if (printer->GetPrinting()) printer->Abort();
        throw;
    }
    printer->EndDoc();
}

template <class TBase>
int64_t TRichEditOf<TBase>::StoredLimit() {
    return 0;
}

template <class TBase>
int64_t TRichEditOf<TBase>::StoredLength() {
    return 0;
}

template class TRichEditOf<TCustomMemo>;
template class TRichEditOf<TDBMemo>;

int64_t TDBRichEdit::StoredLimit() { return GetField() ? GetMaxLength() : 0; }

int64_t TDBRichEdit::StoredLength() {
    TField* field = GetField();
    if (!field) return 0;
    // A memo field gets the formatted text once it is edited.
    if (field->IsBlob()) return static_cast<int64_t>(GetRichText().size());
    return StoredTextLength(GetText());
}

bool TDBRichEdit::BlobText(TField* field, std::string& text) {
    text = field->GetAsString();
    return true;
}

void TDBRichEdit::UpdateData() {
    TField* field = GetField();
    if (!field) return;
    if (!field->IsBlob()) {
        // Plain text goes back as a memo's does.
        TDBMemo::UpdateData();
        return;
    }
    // An unchanged text keeps the field's own bytes; an edited one is
    // written as formatted text.
    if (!Editor()->document()->isModified()) return;
    field->SetAsString(GetRichText());
}
