// Formatted text: the RTF subset the system reads and writes (paragraphs,
// font table and font changes, sizes, bold, italic, underline, colour
// table and colours, alignment, indents, tabs, line breaks, \u and \'hh
// characters; everything else is skipped on reading), and the rich-text
// edit controls that show and edit it.
//
// A rich edit is a memo whose window keeps formatted text: text set on it
// that starts with "{\rtf" is read as RTF, its Text and Lines are the plain
// text, and GetRichText gives the formatted text back as RTF.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gui/DBCtrls.h"
#include "gui/StdCtrls.h"

class QTextDocument;
class QTextEdit;
class QVariant;

// Pixels (at 96 per inch) per point, the unit of indents in a document.
constexpr double kRichPixelsPerPoint = 96.0 / 72.0;

// The document's defaults for formatted text (Arial 10, no margin, words
// wrapped).
void PrepareRichDocument(QTextDocument* doc);
// Fills doc from RTF text; raises EReadError for a text that is not RTF or
// whose groups do not close.
void RtfToDocument(const std::string& rtf, QTextDocument* doc);
std::string DocumentToRtf(const QTextDocument* doc);
// RTF text when data starts with "{\rtf", else plain text (UTF-8 lines).
void LoadRichText(const std::string& data, QTextDocument* doc);
// Whether data is RTF text (starts with "{\rtf").
bool IsRichText(const std::string& data);

// What a rich text window gives its text for a resource the text names (a
// picture or a background, by file, address or inline data): a picture of
// one transparent pixel, read from nowhere. A text pasted or dropped from
// another program names what it likes, and a picture of "file:///dev/zero"
// was read until memory ran out.
QVariant NoRichTextResource();
// Runs insert, which puts a pasted or dropped text into editor at its
// caret, and takes the pictures out of what it put there: the rich text
// keeps no pictures (a picture was written as an odd character).
void InsertWithoutPictures(QTextEdit* editor, const std::function<void()>& insert);

// The rich-text window over any memo class.
template <class TBase>
class TRichEditOf : public TBase {
public:
    using TBase::TBase;
    // The formatted text as RTF (plain text set on the control comes back
    // formatted in the control's default font).
    std::string GetRichText();
    // Shows data: RTF text formatted, anything else as plain text.
    void SetRichText(const std::string& data);
    // Prints the text on the program's printer, page after page, with
    // title as the document's title.
    void Print(const std::string& title);
    QTextEdit* Editor();

protected:
    QWidget* CreateWidget() override;
    void InitWidget() override;
    void DefaultHandler(TMessage& message) override;
    std::string GetWidgetText() override;
    void SetWidgetText(const std::string& text) override;
    // The most the text may take as the control stores it (0: no limit; a
    // rich edit of its own keeps none), and what it takes so.
    virtual int64_t StoredLimit();
    virtual int64_t StoredLength();

private:
    // The text last shown: showing it again while unedited changes nothing
    // (the caret stays where it is).
    std::string FShownData;
};

class TCustomRichEdit : public TRichEditOf<TCustomMemo> {
public:
    using TRichEditOf<TCustomMemo>::TRichEditOf;
};

class TRichEdit : public TCustomRichEdit {
public:
    using TCustomRichEdit::TCustomRichEdit;
};

// The data-aware rich edit: shows a memo field's formatted text and writes
// it back as RTF.
class TDBRichEdit : public TRichEditOf<TDBMemo> {
public:
    using TRichEditOf<TDBMemo>::TRichEditOf;

protected:
    void UpdateData() override;
    // Any bytes: read as formatted text, written back only once edited.
    bool BlobText(TField* field, std::string& text) override;
    // The limit taken from the field (MaxLength). Over a memo field the
    // bytes of the formatted text it writes; over a text field its text as
    // it writes it, in characters or bytes as the limit counts.
    int64_t StoredLimit() override;
    int64_t StoredLength() override;
};
