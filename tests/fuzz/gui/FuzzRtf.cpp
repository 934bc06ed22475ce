// Any text as RTF read into a document and laid out: a document or the read
// error, never a fault; and what the document is written as reads back into
// a document that is written the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QTextDocument>

#include "gui/QtSupport.h"
#include "gui/RichEdit.h"
#include "rtl/Classes.h"
#include "support/FuzzSeeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MaybeWriteFuzzSeeds({
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "\\pard\\qc\\li720\\fi-360\\sb120\\f0\\fs24\\b Nome\\b0  \\i aluno\\i0\\par\\cf1\\ul vermelho\\ulnone\\tab x\\line "
        "\\'e9\\u233?\\u-3913? fim}",
        "{\\rtf1{\\*\\generator x;}\\pard\\plain\\fs99999\\li-999999 {\\b{\\i a}b}c\\par{\\pntext 1.\\tab}\\pard\\ri100 d}",
        "{\\rtf1 \\{\\}\\\\ \\~\\-\\_ {\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt y}}}",
    });
    EnsureQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    QTextDocument doc;
    PrepareRichDocument(&doc);
    try {
        RtfToDocument(text, &doc);
    } catch (const EReadError&) {
        return 0;
    }
    doc.setTextWidth(400);
    doc.size();
    const std::string written = DocumentToRtf(&doc);
    QTextDocument again;
    PrepareRichDocument(&again);
    RtfToDocument(written, &again);
    if (DocumentToRtf(&again) != written) std::abort();
    return 0;
}
