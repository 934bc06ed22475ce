/*
 * Holds rich text in a QTextDocument, prints it in reports page by page and lets the user edit it
 * in a modal form. A view keeps its source text in RichEdit; for measuring and printing, that text
 * goes into one work text shared by the views, its bracketed expressions are expanded there, and
 * FitRange finds how many lines fit. Because the next view overwrites the work text, filling it
 * and using it belong together. CalcHeight starts a text at its beginning, then RemainHeight and
 * Print carry on from PrintedUpTo. The form and the work text are created by rpRichStartup and
 * freed by rpRichShutdown, and the form edits a copy of a view's text that goes back on OK.
 */
#include "report/RP_Rich.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextList>
#include <QUrl>
#include <QVariant>

#include "db/DB.h"
#include "gui/Clipbrd.h"
#include "gui/Dialogs.h"
#include "gui/RichEdit.h"
#include "gui/WidgetBridge.h"
#include "report/RP_Ctrls.h"
#include "report/RP_Page.h"
#include "report/RP_Pars.h"
#include "report/RP_Stream.h"
#include "rtl/SysUtils.h"

namespace {

// Indents are kept in points in the document (QTextBlockFormat margins are
// pixels at 96 per inch).
constexpr double kPixelsPerPoint = kRichPixelsPerPoint;

// The texts of the views and the document of the editor both pass through here, so they start from
// the same setup.
void PrepareDocument(QTextDocument* doc)
{
    PrepareRichDocument(doc);
}

}  // namespace

void rpRtfToDocument(const std::string& rtf, QTextDocument* doc)
{
    RtfToDocument(rtf, doc);
}

std::string rpDocumentToRtf(const QTextDocument* doc)
{
    return DocumentToRtf(doc);
}

void rpLoadRichText(const std::string& data, QTextDocument* doc)
{
    LoadRichText(data, doc);
}

// ---------------------------------------------------------------------------
// TrpRichText

TrpRichText::TrpRichText() : FDoc(std::make_unique<QTextDocument>())
{
    // The same setup is repeated in Clear, so an emptied text starts out like a new one.
    PrepareDocument(FDoc.get());
}

TrpRichText::~TrpRichText() = default;

// QTextDocument counts the separator that ends the last paragraph, so an empty document has a
// character count of 1 and a length of 0 here. Positions run from 0 to this length.
int32_t TrpRichText::GetTextLen() const
{
    return FDoc->characterCount() - 1;
}

bool TrpRichText::IsEmpty() const
{
    return FDoc->isEmpty();
}

std::string TrpRichText::GetPlainText() const
{
    return FDoc->toPlainText().toStdString();
}

void TrpRichText::Clear()
{
    FDoc->clear();
    PrepareDocument(FDoc.get());
}

// Replaces the characters from start up to end and returns the position just after the new text,
// in document positions. The new text takes the format of the first replaced character.
int32_t TrpRichText::ReplaceRange(int32_t start, int32_t end, const std::string& text)
{
    QTextCursor c(FDoc.get());
    // A cursor reports the format of the character before it, so it has to stand one place past
    // start to see the first replaced character. At the end of the text there is no such place and
    // start itself is used.
    c.setPosition(start + 1 <= GetTextLen() ? start + 1 : start);
    const QTextCharFormat format = c.charFormat();
    c.setPosition(start);
    // Moving with KeepAnchor selects the old text, and insertText then replaces the selection.
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.insertText(QString::fromStdString(text), format);
    return c.position();
}

// An empty or reversed range leaves the text alone, so callers can pass a cut that falls at the
// end of the text.
void TrpRichText::DeleteRange(int32_t start, int32_t end)
{
    if (end <= start) return;
    QTextCursor c(FDoc.get());
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.removeSelectedText();
}

// Replaces each bracketed expression by its value, one paragraph at a time, so a bracket has to
// close in the paragraph where it opens. The scan goes on after an inserted value, so brackets
// inside a value are not expanded again.
void TrpRichText::ExpandBrackets()
{
    // Without an expander installed the brackets stay in the text as they are.
    if (!rpLanguage.ExpandVariable) return;
    int32_t pos = 0;
    while (pos < GetTextLen()) {
        const QTextBlock block = FDoc->findBlock(pos);
        if (!block.isValid()) break;
        const QString text = block.text();
        const int offset = pos - block.position();
        // The sentinel shows whether the bracket closes: an open bracket
        // makes the scan stop on it.
        const std::string tail = text.mid(offset).toStdString() + '\x01';
        std::size_t i = 0, j = 0;
        const std::string expression = ExtractBracketed(tail, i, j);
        // Either no bracket opens before the sentinel or the one that opens never closes. The rest
        // of the paragraph is then left as it is, and the block length, which includes the
        // separator, leads to the start of the next one.
        if (i >= tail.size() - 1 || tail[j] != ']') {
            pos = block.position() + block.length();
            continue;
        }
        // The scan counts UTF-8 bytes while the document counts UTF-16 units, so both ends are
        // converted. In "é [x]" the bracket opens at byte 3 and closes at byte 5, which gives the
        // range from pos + 2 to pos + 5.
        const int32_t from = pos + QString::fromStdString(tail.substr(0, i)).size();
        const int32_t to = pos + QString::fromStdString(tail.substr(0, j + 1)).size();
        const std::string value = rpLanguage.ExpandVariable(expression);
        // The walk goes on where the value ends in the document: a CR LF
        // in it takes one place there, not two.
        pos = ReplaceRange(from, to, value);
    }
}

int32_t TrpRichText::FitRange(int32_t start, int32_t height, double* top, double* bottom, bool takeFirstLine) const
{
    const int32_t length = GetTextLen();
    if (start >= length) {
        *top = *bottom = 0;
        return length;
    }
    QAbstractTextDocumentLayout* layout = FDoc->documentLayout();
    QTextBlock block = FDoc->findBlock(start);
    bool first = true;
    double base = 0, fitted = 0;
    for (; block.isValid(); block = block.next()) {
        const QTextLayout* tl = block.layout();
        const double blockTop = layout->blockBoundingRect(block).top();
        for (int n = 0; n < tl->lineCount(); ++n) {
            const QTextLine line = tl->lineAt(n);
            const int32_t lineStart = block.position() + line.textStart();
            const int32_t lineEnd = lineStart + line.textLength();
            if (first) {
                if (lineEnd <= start && !(n == tl->lineCount() - 1)) continue;
                if (lineEnd < start) continue;
                first = false;
                base = blockTop + line.y();
                fitted = base;
            }
            const double lineBottom = blockTop + line.y() + line.height();
            // With takeFirstLine a line too tall for the height is still accepted while nothing
            // has been taken yet. Without it the function returns start itself, so the caller
            // makes no progress at this height.
            if (lineBottom - base > height && !(takeFirstLine && fitted <= base)) {
                *top = base;
                *bottom = fitted;
                return std::max(lineStart, start);
            }
            fitted = lineBottom;
        }
    }
    *top = base;
    *bottom = fitted;
    return length;
}

// Tells where a piece of the given size would end without painting it. The width stays set on the
// document afterwards.
int32_t TrpRichText::FormatRange(int32_t start, int32_t width, int32_t height, bool takeFirstLine) const
{
    // Setting the width lays the text out again, even when it is the same.
    if (FDoc->textWidth() != width) FDoc->setTextWidth(width);
    double top, bottom;
    return FitRange(start, height, &top, &bottom, takeFirstLine);
}

// Paints the lines that fit from start and returns where the next piece begins. A null painter
// skips the painting but still gives that position.
int32_t TrpRichText::RenderRange(QPainter* painter, int32_t start, int32_t width, int32_t height, int32_t x,
                                 int32_t y, double sx, double sy) const
{
    if (FDoc->textWidth() != width) FDoc->setTextWidth(width);
    double top, bottom;
    const int32_t last = FitRange(start, height, &top, &bottom, true);
    // The first line is taken even when it is taller than the piece, so the bottom is held to the
    // piece's height and the clip cuts off the rest of that line.
    bottom = std::min(bottom, top + height);
    if (painter && bottom > top) {
        painter->save();
        // The painter applies the last transform first: the text is moved up by top, then scaled,
        // then placed. With top 40, scale 2 and target (10, 20), the document point (5, 50) lands
        // at (20, 40).
        painter->translate(x, y);
        painter->scale(sx, sy);
        painter->translate(0, -top);
        const QRectF clip(0, top, width, bottom - top);
        painter->setClipRect(clip, Qt::IntersectClip);
        FDoc->drawContents(painter, clip);
        painter->restore();
    }
    return last;
}

// Searches for the smallest whole height at which the text from start to its end fits. It takes
// about 20 layout walks, and a text 40.5 high gives 41.
int32_t TrpRichText::MeasureHeight(int32_t start, int32_t width) const
{
    const int32_t length = GetTextLen();
    int32_t lo = 0, hi = 1000000;
    // The range keeps a height that is too small in lo and one that is enough in hi. The upper
    // limit of 1000000 is not tested itself, so it is also the largest result.
    while (hi - lo > 1) {
        const int32_t m = lo + (hi - lo) / 2;
        const int32_t r = FormatRange(start, width, m);
        // An empty text always fits.
        if (r >= length || r == -1 || length == 0)
            hi = m;
        else
            lo = m;
    }
    // With nothing left to lay out hi sinks to 1, and such a text gets a height of 8 instead.
    return hi < 2 ? 8 : hi;
}

// ---------------------------------------------------------------------------
// TrpRichView

namespace {

TrpRichForm* gRichForm = nullptr;
TrpRichText* gRichWork = nullptr;

}  // namespace

// Creates the shared work text on first use. Callers do not own it; rpRichShutdown deletes it.
TrpRichText* rpRichWork()
{
    if (!gRichWork) gRichWork = new TrpRichText;
    return gRichWork;
}

// The view owns RichEdit from here until its destructor.
TrpRichView::TrpRichView() : RichEdit(new TrpRichText)
{
    Typ = otAddIn;
    BaseName = "Rich";
}

TrpRichView::~TrpRichView()
{
    delete RichEdit;
}

// A null field gives an empty text, so nothing of the previous record stays behind.
void TrpRichView::GetBlob(TField* field)
{
    RichEdit->LoadFromString(field ? field->GetAsString() : std::string());
}

void TrpRichView::Assign(const TrpView* from)
{
    TrpView::Assign(from);
    // A source of another view type passes on just the common properties, and the text here stays
    // as it was.
    if (auto* r = dynamic_cast<const TrpRichView*>(from)) RichEdit->Assign(r->RichEdit);
}

// The expansion is done in the work text, so RichEdit keeps its bracketed expressions for the next
// record.
void TrpRichView::PrepareWorkText()
{
    Memo1->Assign(Memo);
    EnterRect();
    TrpRichText* work = rpRichWork();
    work->Assign(RichEdit);
    work->ExpandBrackets();
}

// Begins a new run through the text, so PrintedUpTo goes back to 0 even when the view turns out to
// be hidden.
int32_t TrpRichView::CalcHeight()
{
    PrintedUpTo = 0;
    if (rpLanguage.RunScript) rpLanguage.RunScript(Script);
    // Tested after the script has run, because the script may change Visible.
    if (!Visible) return 0;
    PrepareWorkText();
    StartChar = 0;
    return rpRichWork()->MeasureHeight(StartChar, Width);
}

// Gives the height of what earlier pieces left over. The work text is filled again because another
// view may have used it since. PrintedUpTo is a position in the expanded text, so it fits only as
// long as the expressions give the same values again.
int32_t TrpRichView::RemainHeight()
{
    PrepareWorkText();
    StartChar = PrintedUpTo;
    // Nothing is left once the pieces took the whole text.
    if (StartChar >= rpRichWork()->GetTextLen() && StartChar > 0) return 0;
    return rpRichWork()->MeasureHeight(StartChar, Width);
}

// Writes the view with its expanded text to the stream. In DrawMode 3 the work text is first cut
// down to the piece for this page, and PrintedUpTo moves on to where the next piece begins.
void TrpRichView::Print(TStream* stream)
{
    AttachCanvas(Canvas);
    Memo1->Assign(Memo);
    EnterRect();
    if (rpLanguage.RunScript) rpLanguage.RunScript(Script);
    if (!Visible) return;
    TrpRichText* work = rpRichWork();
    work->Assign(RichEdit);
    work->ExpandBrackets();
    if (DrawMode == 3) {
        // This page takes what fits from where the previous piece stopped.
        StartChar = PrintedUpTo;
        // A piece that starts its page (or column) as high as the page lets
        // any band start takes its first line even when that line is taller
        // than the piece: no later page would take more of it, and an empty
        // piece here only added an empty page before it.
        const bool pageTop = rpCurBand && rpCurPage && rpCurBand->Parent == rpCurPage && rpCurBand->y <= rpCurPage->FreshY;
        // When not even one line fits, LastChar equals StartChar. The cuts below then leave an
        // empty text, and PrintedUpTo stays where it is for the next attempt.
        LastChar = work->FormatRange(StartChar, Width, Height, pageTop);
        // The piece ends with its last whole line, not with an empty
        // paragraph after it.
        int32_t cut = LastChar;
        if (cut > StartChar && work->Document()->characterAt(cut - 1) == QChar::ParagraphSeparator) --cut;
        // The tail goes first because removing the front would shift its positions. With
        // PrintedUpTo 100, LastChar 250 and 400 characters, 250 to 400 go and then 0 to 100, which
        // leaves 150. If character 249 is a paragraph separator the cut starts there and 149 stay.
        work->DeleteRange(cut, work->GetTextLen());
        work->DeleteRange(0, PrintedUpTo);
        PrintedUpTo = LastChar;
    }
    WriteTypeHeader(stream);
    // Makes SaveToStream take the work text instead of RichEdit. The flag has to be dropped on
    // failure too, or a later save of this view would write whatever the work text holds by then.
    FWritingWork = true;
    try {
        SaveToStream(stream);
    } catch (...) {
        FWritingWork = false;
        throw;
    }
    FWritingWork = false;
}

// Paints from position 0, since a printed piece was already cut to its own part when it was
// written.
void TrpRichView::Draw(TCanvas* canvas)
{
    AttachCanvas(canvas);
    StartChar = 0;
    ScaleCoordinates();
    ShowBackground();
    // The text is laid out SaveDX wide and the painter does the scaling, so the line breaks do not
    // change with ScaleX and ScaleY.
    if (QPainter* p = canvas->GetHandle())
        LastChar = RichEdit->RenderRange(p, StartChar, SaveDX, SaveDY, DRect.Left, DRect.Top, ScaleX, ScaleY);
    ShowFrame();
    RestoreCoordinates();
}

void TrpRichView::GetShownText(TStrings* lines) const
{
    lines->SetText(RichEdit->GetPlainText());
}

// Reads the common properties, a flag byte, the end position of the text and then the text up to
// that position, in the order SaveToStream writes them.
void TrpRichView::LoadFromStream(TStream* stream)
{
    TrpView::LoadFromStream(stream);
    const uint8_t flag = rpReadByte(stream);
    const int64_t end = rpReadEndPosition(stream);
    if (flag) {
        const int64_t size = end - stream->GetPosition();
        std::string data(static_cast<std::size_t>(size), '\0');
        if (size > 0) stream->ReadBuffer(data.data(), size);
        RichEdit->LoadFromString(data);
    } else {
        RichEdit->Clear();
    }
    // Leaves the stream at the recorded end in both cases, so whatever follows is read from the
    // right place.
    stream->SetPosition(end);
}

// The end position is known only after the text is written, so a zero holds its place and is
// overwritten afterwards. LoadFromStream gets the length of the text from it.
void TrpRichView::SaveToStream(TStream* stream)
{
    TrpView::SaveToStream(stream);
    // Both conditions are needed for the work text; a save outside Print writes the view's own
    // text with its brackets intact.
    const TrpRichText* text = IsPrepared && FWritingWork ? rpRichWork() : RichEdit;
    const bool flag = !text->IsEmpty();
    rpWriteByte(stream, flag ? 1 : 0);
    const int64_t endAt = stream->GetPosition();
    rpWriteInt(stream, 0);
    if (flag) {
        const std::string data = text->SaveToString();
        stream->WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    }
    const int64_t end = stream->GetPosition();
    stream->SetPosition(endAt);
    rpWriteInt(stream, static_cast<int32_t>(end));
    // Goes back behind the text, since filling in the end position left the stream in the middle
    // of the record.
    stream->Seek(0, soEnd);
}

// ---------------------------------------------------------------------------
// The editor

TrpRichEdit::TrpRichEdit(TComponent* owner) : TWinControl(owner) {}

QWidget* TrpRichEdit::CreateWidget()
{
    // The formatting rectangle stays 6 pixels in from the left and right.
    struct Widget : TBridgedScrollArea<QTextEdit> {
        using TBridgedScrollArea<QTextEdit>::TBridgedScrollArea;
        // setViewportMargins is protected in Qt, so the margins are set from inside the derived
        // class.
        void KeepMargins() { setViewportMargins(6, 0, 6, 0); }
        // A pasted or dropped text's pictures and the files it names are
        // not taken in, as in the rich edits.
        void insertFromMimeData(const QMimeData* source) override {
            InsertWithoutPictures(this, [&] { QTextEdit::insertFromMimeData(source); });
        }
        QVariant loadResource(int, const QUrl&) override { return NoRichTextResource(); }
    };
    auto* edit = new Widget(this);
    edit->KeepMargins();
    edit->setAcceptRichText(true);
    edit->setLineWrapMode(QTextEdit::WidgetWidth);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    PrepareDocument(edit->document());
    QFont f("Arial");
    f.setPixelSize(13);
    edit->setFont(f);
    return edit;
}

// Creates the widget on demand, so the result can be used before the form is shown. The cast holds
// because CreateWidget makes a QTextEdit.
QTextEdit* TrpRichEdit::Editor()
{
    HandleNeeded();
    return static_cast<QTextEdit*>(GetWidget());
}

QTextDocument* TrpRichEdit::Document()
{
    return Editor()->document();
}

namespace {

// Puts a flat button on the SpeedBar, which therefore must exist before the first call.
TrpSpeedButton* ToolButton(TrpRichForm* form, const char* name, int tag, const char* hint, int left, int width = 25)
{
    auto* b = rpNewControl<TrpSpeedButton>(form, form->SpeedBar, name, left, 2, width, 25);
    b->Tag = tag;
    b->SetHint(hint);
    b->SetFlat(true);
    return b;
}

}  // namespace

// Builds the controls first and joins them to the editor last, because SelectionChange reaches the
// buttons, the ruler marks and RichEdit1 and needs them to exist.
TrpRichForm::TrpRichForm(TComponent* owner) : TrpObjEditorForm(owner)
{
    SetName("rpRichForm");
    SetCaption("Rich Edit");
    SetClientWidth(560);
    SetClientHeight(360);

    SpeedBar = rpNewControl<TPanel>(this, this, "SpeedBar", 0, 0, 560, 29);
    SpeedBar->SetAlign(TAlign::alTop);
    OpenButton = ToolButton(this, "OpenButton", 300, "Open...", 2);
    SaveButton = ToolButton(this, "SaveButton", 301, "Save...", 27);
    UndoButton = ToolButton(this, "UndoButton", 302, "Undo", 52);
    SpeedButton2 = ToolButton(this, "SpeedButton2", 304, "Insert variable", 77, 30);
    SpeedButton2->SetCaption("Var");
    FontName = rpNewControl<TComboBox>(this, SpeedBar, "FontName", 112, 4, 120, 21);
    FontName->Tag = 307;
    FontName->SetHint("Font");
    for (const char* f : {"Arial", "Courier New", "Times New Roman"}) FontName->GetItems()->Add(f);
    E1 = rpNewControl<TEdit>(this, SpeedBar, "E1", 236, 4, 30, 21);
    E1->Tag = 308;
    E1->SetHint("Font size");
    SB1 = ToolButton(this, "SB1", 0, "", 268, 12);
    SB1->SetCaption("+");
    SB2 = ToolButton(this, "SB2", 0, "", 280, 12);
    SB2->SetCaption("-");
    BoldButton = ToolButton(this, "BoldButton", 309, "Bold", 296);
    ItalicButton = ToolButton(this, "ItalicButton", 310, "Italic", 321);
    UnderlineButton = ToolButton(this, "UnderlineButton", 311, "Underline", 346);
    int group = 1;
    for (TrpSpeedButton* b : {BoldButton, ItalicButton, UnderlineButton}) {
        // Each of the three gets a group of its own, 1 to 3, and may be released, so bold, italic
        // and underline switch independently. The alignment buttons below share group 10 without
        // that permission, so one of them stays down.
        b->SetGroupIndex(group++);
        b->SetAllowAllUp(true);
    }
    BoldButton->SetCaption("B");
    ItalicButton->SetCaption("I");
    UnderlineButton->SetCaption("U");
    LeftAlign = ToolButton(this, "LeftAlign", 312, "Left align", 375);
    CenterAlign = ToolButton(this, "CenterAlign", 313, "Center align", 400);
    RightAlign = ToolButton(this, "RightAlign", 314, "Right align", 425);
    for (TrpSpeedButton* b : {LeftAlign, CenterAlign, RightAlign}) {
        b->SetGroupIndex(10);
        b->OnClick = [this](TObject* s) { AlignButtonClick(s); };
    }
    LeftAlign->SetCaption("L");
    CenterAlign->SetCaption("C");
    RightAlign->SetCaption("R");
    BulletsButton = ToolButton(this, "BulletsButton", 315, "List", 450, 20);
    BulletsButton->SetGroupIndex(11);
    BulletsButton->SetAllowAllUp(true);
    BulletsButton->SetCaption("*");
    BulletsButton->OnClick = [this](TObject* s) { BulletsButtonClick(s); };
    CancBtn = ToolButton(this, "CancBtn", 50, "Cancel", 470);
    OkBtn = ToolButton(this, "OkBtn", 40, "Save and exit", 495);
    CancBtn->SetCaption("X");
    OkBtn->SetCaption("OK");
    HelpBtn = ToolButton(this, "HelpBtn", 0, "Show help", 522);
    HelpBtn->SetCaption("?");
    HelpBtn->OnClick = [this](TObject* s) { HelpBtnClick(s); };
    FHelpTool = std::make_unique<TrpHelpTool>(this, HelpBtn);

    Ruler = rpNewControl<TPanel>(this, this, "Ruler", 0, 29, 560, 26);
    Ruler->SetAlign(TAlign::alTop);
    Ruler->SetAlignment(TAlignment::taLeftJustify);
    std::string ticks;
    for (int i = 0; i < 100; ++i) ticks += "\t|";
    Ruler->SetCaption(ticks);
    RulerLine = rpNewControl<TPanel>(this, Ruler, "RulerLine", 4, 12, Ruler->GetClientWidth() - 8, 2);
    FirstInd = rpNewControl<TLabel>(this, Ruler, "FirstInd", 2, 2, 10, 9);
    LeftInd = rpNewControl<TLabel>(this, Ruler, "LeftInd", 2, 14, 10, 9);
    RightInd = rpNewControl<TLabel>(this, Ruler, "RightInd", 535, 14, 10, 9);
    FirstInd->SetCaption("\xe2\x96\xbc");
    LeftInd->SetCaption("\xe2\x96\xb2");
    RightInd->SetCaption("\xe2\x96\xb2");
    for (TLabel* mark : {FirstInd, LeftInd, RightInd}) {
        // Fixed width: the drag offset is half of it.
        mark->SetAutoSize(false);
        mark->SetWidth(10);
        mark->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
            RulerItemMouseDown(s, b, sh, x, y);
        };
        mark->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { RulerItemMouseMove(s, sh, x, y); };
    }
    FirstInd->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        FirstIndMouseUp(s, b, sh, x, y);
    };
    LeftInd->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        LeftIndMouseUp(s, b, sh, x, y);
    };
    RightInd->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        RightIndMouseUp(s, b, sh, x, y);
    };

    RichEdit1 = rpNewControl<TrpRichEdit>(this, this, "RichEdit1", 0, 55, 560, 305);
    RichEdit1->SetAlign(TAlign::alClient);
    // Never shown on the form: it carries the glyph that rpRichStartup copies for the designer's
    // button. The glyph is four lines of text, the last one shorter.
    Image1 = rpNewControl<TImage>(this, this, "Image1", 0, 0, 16, 16);
    Image1->SetVisible(false);
    TBitmap* glyph = Image1->GetPicture()->GetBitmap();
    glyph->SetSize(16, 16);
    for (int y : {3, 6, 9, 12})
        for (int x = 2; x < (y == 12 ? 9 : 14); ++x) glyph->GetCanvas()->SetPixel(x, y, clBlack);

    OpenButton->OnClick = [this](TObject* s) { FileOpen(s); };
    SaveButton->OnClick = [this](TObject* s) { FileSaveAs(s); };
    UndoButton->OnClick = [this](TObject* s) { EditUndo(s); };
    SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
    for (TrpSpeedButton* b : {BoldButton, ItalicButton, UnderlineButton})
        b->OnClick = [this](TObject* s) { BoldButtonClick(s); };
    FontName->OnChange = [this](TObject* s) { FontNameChange(s); };
    SB1->OnClick = [this](TObject* s) { SB1Click(s); };
    SB2->OnClick = [this](TObject* s) { SB2Click(s); };
    OkBtn->OnClick = [this](TObject*) { SetModalResult(mrOk); };
    CancBtn->OnClick = [this](TObject*) { SetModalResult(mrCancel); };
    OnActivate = [this](TObject*) {
        if (RichEdit1->CanFocus()) RichEdit1->SetFocus();
    };
    // Each move of the cursor brings the buttons, the font fields and the ruler marks in line with
    // the text under it.
    QObject::connect(RichEdit1->Editor(), &QTextEdit::cursorPositionChanged, [this] { SelectionChange(nullptr); });
    SelectionChange(nullptr);
}

// Edits a copy of the view's text and returns true when the user confirmed with OK. The view
// changes only then; a view of another type is refused with false.
bool TrpRichForm::ShowEditor(TrpView* view)
{
    auto* v = dynamic_cast<TrpRichView*>(view);
    if (!v) return false;
    rpLoadRichText(v->RichEdit->SaveToString(), RichEdit1->Document());
    SelectionChange(nullptr);
    bool ok = false;
    try {
        ok = ShowModal() == mrOk;
        if (ok) v->RichEdit->LoadFromString(rpDocumentToRtf(RichEdit1->Document()));
    } catch (...) {
        // The form outlives the call, so the edited text is dropped here as well as on the normal
        // way out.
        RichEdit1->Document()->clear();
        throw;
    }
    RichEdit1->Document()->clear();
    return ok;
}

// Shows the format at the cursor in the toolbar and on the ruler. While FUpdating is set the
// handlers of these controls return at once, so showing a state does not write it back into the
// text.
void TrpRichForm::SelectionChange(TObject*)
{
    FUpdating = true;
    QTextEdit* e = RichEdit1->Editor();
    const QTextCharFormat f = e->currentCharFormat();
    const QFont font = f.font();
    BoldButton->SetDown(font.bold());
    ItalicButton->SetDown(font.italic());
    UnderlineButton->SetDown(font.underline());
    E1->SetText(std::to_string(static_cast<int>(std::lround(font.pointSizeF()))));
    // A font that is not in the list gives index -1, which FontNameChange ignores.
    FontName->SetItemIndex(FontName->GetItems()->IndexOf(font.family().toStdString()));
    // Alignments other than center and right, justified among them, show as left.
    const Qt::Alignment a = e->alignment() & Qt::AlignHorizontal_Mask;
    (a & Qt::AlignHCenter ? CenterAlign : a & Qt::AlignRight ? RightAlign : LeftAlign)->SetDown(true);
    BulletsButton->SetDown(e->textCursor().currentList() != nullptr);
    PlaceRulerMarks();
    FUpdating = false;
}

// Returns the indents in whole points, with left counted from the first line and not from the
// margin. A left margin of 48 pixels with a text indent of -24 gives first 18 and left 18;
// SetIndents turns these back into 48 and -24.
void TrpRichForm::GetIndents(int& first, int& left, int& right)
{
    const QTextBlockFormat f = RichEdit1->Editor()->textCursor().blockFormat();
    auto points = [](double pixels) { return static_cast<int>(std::lround(pixels / kPixelsPerPoint)); };
    first = points(f.leftMargin() + f.textIndent());
    left = points(-f.textIndent());
    right = points(f.rightMargin());
}

void TrpRichForm::SetIndents(int first, int left, int right)
{
    QTextBlockFormat f;
    f.setLeftMargin((first + left) * kPixelsPerPoint);
    f.setTextIndent(-left * kPixelsPerPoint);
    f.setRightMargin(right * kPixelsPerPoint);
    // Merging touches just the three indents set above and keeps the other paragraph properties.
    // With a selection it applies to the paragraphs selected.
    RichEdit1->Editor()->textCursor().mergeBlockFormat(f);
}

// Places the marks at 4/3 pixels per point. The offsets match those in the mouse-up handlers,
// which do the reverse, so the two have to change together.
void TrpRichForm::PlaceRulerMarks()
{
    int first, left, right;
    GetIndents(first, left, right);
    FirstInd->SetLeft(static_cast<int>(first * 4.0 / 3) + 2);
    LeftInd->SetLeft(static_cast<int>((left + first) * 4.0 / 3) + 2);
    RightInd->SetLeft(Ruler->GetClientWidth() - static_cast<int>((right + 6) * 4.0 / 3) - 6);
}

// FDragOfs is half the width of the mark, 5 for a width of 10, and the mouse-up handlers use it
// again to get from the mark's left edge to its middle.
void TrpRichForm::RulerItemMouseDown(TObject* sender, TMouseButton, TShiftState, int, int)
{
    if (auto* mark = dynamic_cast<TControl*>(sender)) FDragOfs = mark->GetWidth() / 2;
    FDragging = true;
}

void TrpRichForm::RulerItemMouseMove(TObject* sender, TShiftState, int x, int)
{
    if (!FDragging) return;
    // x is relative to the mark, so adding its left edge gives the place on the ruler. The middle
    // of the mark follows the pointer, and the text does not change until the button is released.
    if (auto* mark = dynamic_cast<TControl*>(sender)) mark->SetLeft(x + mark->GetLeft() - FDragOfs);
}

void TrpRichForm::FirstIndMouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
    FDragging = false;
    int first, left, right;
    GetIndents(first, left, right);
    // Reverses PlaceRulerMarks: a mark for 18 points stands at 26, and (26 + 5 - 6) / (4/3) is
    // 18.75, cut to 18. A click without a move therefore keeps the indent.
    first = static_cast<int>((FirstInd->GetLeft() + FDragOfs - 6) / (4.0 / 3));
    // left is counted from first, so it is worked out again from its own mark. The other lines of
    // the paragraph stay in place while the first line moves.
    left = static_cast<int>((LeftInd->GetLeft() + FDragOfs - 6) / (4.0 / 3)) - first;
    SetIndents(first, left, right);
    SelectionChange(nullptr);
}

void TrpRichForm::LeftIndMouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
    FDragging = false;
    int first, left, right;
    GetIndents(first, left, right);
    left = static_cast<int>((LeftInd->GetLeft() + FDragOfs - 6) / (4.0 / 3)) - first;
    SetIndents(first, left, right);
    SelectionChange(nullptr);
}

void TrpRichForm::RightIndMouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
    FDragging = false;
    int first, left, right;
    GetIndents(first, left, right);
    // Reverses the placing of the right mark. For an indent of 0 it stands 14 pixels before the
    // ruler's end, and (14 + 5 - 2) / (4/3) is 12.75, cut to 12, less 12 gives 0.
    right = static_cast<int>((Ruler->GetClientWidth() + FDragOfs - RightInd->GetLeft() - 2) / (4.0 / 3)) - 12;
    SetIndents(first, left, right);
    SelectionChange(nullptr);
}

// The button has already changed when this runs, so its state is what the user wants. Switching
// off takes just the cursor's paragraph out of the list.
void TrpRichForm::BulletsButtonClick(TObject*)
{
    if (FUpdating) return;
    QTextCursor c = RichEdit1->Editor()->textCursor();
    if (QTextList* list = c.currentList()) {
        if (!BulletsButton->GetDown()) list->remove(c.block());
    } else if (BulletsButton->GetDown()) {
        c.createList(QTextListFormat::ListDisc);
    }
}

// Serves the bold, italic and underline buttons alike, so it sets the three attributes together
// from their states. The merge leaves font name, size and color as they are.
void TrpRichForm::BoldButtonClick(TObject*)
{
    if (FUpdating) return;
    QTextCharFormat f;
    f.setFontWeight(BoldButton->GetDown() ? QFont::Bold : QFont::Normal);
    f.setFontItalic(ItalicButton->GetDown());
    f.setFontUnderline(UnderlineButton->GetDown());
    RichEdit1->Editor()->mergeCurrentCharFormat(f);
}

void TrpRichForm::AlignButtonClick(TObject* sender)
{
    if (FUpdating) return;
    auto* b = dynamic_cast<TComponent*>(sender);
    // The tags 312 to 314 given in the constructor select the alignment; a sender that is not a
    // component counts as left.
    const intptr_t tag = b ? b->Tag : 312;
    RichEdit1->Editor()->setAlignment(tag == 313 ? Qt::AlignHCenter : tag == 314 ? Qt::AlignRight : Qt::AlignLeft);
}

void TrpRichForm::FontNameChange(TObject*)
{
    if (FUpdating || FontName->GetItemIndex() < 0) return;
    RichEdit1->Editor()->setFontFamily(QString::fromStdString(FontName->GetItems()->Get(FontName->GetItemIndex())));
}

void TrpRichForm::SetFontSize(int size)
{
    E1->SetText(std::to_string(size));
    QTextCharFormat f;
    f.setFontPointSize(size);
    RichEdit1->Editor()->mergeCurrentCharFormat(f);
}

void TrpRichForm::SB1Click(TObject*)
{
    if (FUpdating) return;
    SetFontSize(DecimalStrToInt(E1->GetText()) + 1);
}

void TrpRichForm::SB2Click(TObject*)
{
    if (FUpdating) return;
    // Stops at 1, because a font needs a point size above zero.
    SetFontSize(std::max(1, DecimalStrToInt(E1->GetText()) - 1));
}

void TrpRichForm::FileOpen(TObject*)
{
    TOpenDialog dialog(this);
    dialog.Filter = "Rich Text file (*.rtf)|*.rtf";
    dialog.InitialDir = std::filesystem::current_path().string();
    if (!dialog.Execute()) return;
    TMemoryStream s;
    s.LoadFromFile(dialog.FileName);
    std::string data(static_cast<std::size_t>(s.GetSize()), '\0');
    if (!data.empty()) s.ReadBuffer(data.data(), s.GetSize());
    rpLoadRichText(data, RichEdit1->Document());
    // Loading replaces the whole document, so the toolbar and ruler are brought up to date at
    // once.
    SelectionChange(nullptr);
}

void TrpRichForm::FileSaveAs(TObject*)
{
    TSaveDialog dialog(this);
    dialog.Filter = "Rich Text file (*.rtf)|*.rtf|ASCII Text file (*.txt)|*.txt";
    dialog.InitialDir = std::filesystem::current_path().string();
    if (!dialog.Execute()) return;
    // Rich text whichever filter was chosen.
    rpReplaceFile(dialog.FileName, rpDocumentToRtf(RichEdit1->Document()));
}

void TrpRichForm::EditUndo(TObject*)
{
    // Without a widget there is nothing to undo, and the test keeps Editor from creating one just
    // for this.
    if (RichEdit1->HandleAllocated()) RichEdit1->Editor()->undo();
}

void TrpRichForm::HelpBtnClick(TObject*)
{
    FHelpTool->Start();
    HelpBtn->Perform(CM_MOUSELEAVE);
}

// The help tool sees the click first; when it takes it, the form's own handling is skipped.
// FHelpTool is null until partway through the constructor, hence the test here and in Dispatch.
void TrpRichForm::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (!FHelpTool || !FHelpTool->MouseDown(x, y)) TrpObjEditorForm::MouseDown(button, shift, x, y);
}

void TrpRichForm::Dispatch(TMessage& message)
{
    TrpObjEditorForm::Dispatch(message);
    if (FHelpTool) FHelpTool->WindowMessage(message);
}

// Inserts the chosen variable as "[name]", the form that ExpandBrackets replaces when the report
// is printed, and leaves the same text on the clipboard. A cancelled choice or an empty name
// changes nothing.
void TrpRichForm::SpeedButton2Click(TObject*)
{
    std::string name;
    if (!rpPickLists.PickVariable || !rpPickLists.PickVariable(name) || name.empty()) return;
    Clipboard()->SetAsText("[" + name + "]");
    RichEdit1->Editor()->insertPlainText(QString::fromStdString("[" + name + "]"));
}

// ---------------------------------------------------------------------------
// Registration

TrpRichObject::TrpRichObject(TComponent* owner) : TComponent(owner)
{
    rpRichStartup();
}

// May be called repeatedly: the form and the work text are created when they are absent, also
// after rpRichShutdown, while the registration happens once.
void rpRichStartup()
{
    static bool registered = false;
    if (!gRichForm) gRichForm = new TrpRichForm(nullptr);
    rpRichWork();
    if (registered) return;
    registered = true;
    // A separate copy that is never deleted, so the registered picture stays valid after the form
    // that supplied it is gone.
    static TBitmap* buttonBmp = new TBitmap;
    buttonBmp->Assign(gRichForm->Image1->GetPicture()->GetBitmap());
    // The editor is looked up when it is needed rather than captured, so a form created after a
    // shutdown is found as well.
    rpRegisterAddInObject("TrpRichView", [] { return new TrpRichView; }, buttonBmp, "Insert RichText object",
                          [] { return static_cast<TrpObjEditorForm*>(rpRichForm()); });
}

// The pointers are cleared so that a later rpRichStartup or rpRichWork creates new objects instead
// of using deleted ones.
void rpRichShutdown()
{
    delete gRichWork;
    gRichWork = nullptr;
    delete gRichForm;
    gRichForm = nullptr;
}

// Does not create the form: the result is null before rpRichStartup and after rpRichShutdown.
TrpRichForm* rpRichForm()
{
    return gRichForm;
}
