/*
 * Tests paths and file names, cuts text to a pixel width, takes command lines apart, and matches
 * and positions button captions. The functions share no state; each works from its arguments, the
 * file system, the canvas or the message queue alone. Command-line work rests on one scanner,
 * which takes a position and returns the next; callers feed that position back in and take an
 * empty parameter as the end of the line.
 */
#include "ScCoreUtils.h"

#include <cstring>

#include <cctype>
#include <filesystem>
#include <vector>

#include "gui/Messaging.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"

namespace fs = std::filesystem;

bool FolderExists(const std::string& Path) {
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing.
    return !Path.empty() && fs::is_directory(fs::path(Path), ec);
}

bool ContainsAnyChar(const std::string& Text, const std::string& Chars) {
    return Text.find_first_of(Chars) != std::string::npos;
}

bool IsValidFileName(const std::string& Name) {
    return !Name.empty() && !ContainsAnyChar(Name, "<>\"?*|");
}

std::string LongFileNameOf(const std::string& Path) {
    std::error_code ec;
    fs::path p = fs::path(Path);
    if (Path.empty() || !fs::exists(p, ec)) return {};
    p = p.lexically_normal();
    // A trailing separator survives normalizing and leaves the filename empty, so "a/b/" steps up
    // to "a/b" and yields "b".
    if (!p.has_filename()) p = p.parent_path();
    return p.filename().string();
}

std::string ShortFileNameOf(const std::string& Path) { return LongFileNameOf(Path); }

std::string WithTrailingBackslash(const std::string& Text) {
    if (Text.empty() || Text.back() == '/' || Text.back() == '\\') return Text;
    return Text + "/";
}

std::string ShortenTextToWidth(const std::string& Text, TCanvas* Canvas, int MaxWidth) {
    std::string candidate = Text;
    if (Canvas->TextWidth(candidate) <= MaxWidth) return candidate;
    // Counted in characters and cut where one starts, never inside its
    // UTF-8 bytes.
    std::vector<size_t> starts;
    for (size_t at = 0; at < Text.size();) {
        starts.push_back(at);
        qv_utf8::Decode(Text, at);
    }
    const int length = static_cast<int>(starts.size());
    for (int k = 1; k <= length; ++k) {
        // The first cut already drops two characters: six characters give four plus "...", then
        // three. The clamp at 0 makes the last candidate a bare "...".
        const int keep = std::max(0, length - k - 1);
        candidate = Text.substr(0, starts[static_cast<size_t>(keep)]) + "...";
        if (Canvas->TextWidth(candidate) <= MaxWidth) return candidate;
    }
    return candidate;
}

char* NewCStringCopy(const std::string& Text) {
    char* copy = new char[Text.size() + 1];
    std::memcpy(copy, Text.c_str(), Text.size() + 1);
    return copy;
}

void RemovePendingMessage(HWND Window, UINT Msg) {
    TMsg msg{};
    // A WM_QUIT can come back despite the message filter. Dropping it would keep the application
    // from ending, so it is posted again with its exit code from wParam.
    if (PeekWindowMessage(msg, Window, Msg, Msg, PM_REMOVE) && msg.message == WM_QUIT)
        PostQuit(static_cast<int>(msg.wParam));
}

size_t NextCommandLineParam(const std::string& Line, size_t Position, std::string& Param) {
    constexpr size_t MaxParam = 256;
    Param.clear();
    size_t i = Position;
    const size_t n = Line.size();
    // Blanks and control characters, and empty pairs of quotes.
    for (;;) {
        while (i < n && static_cast<unsigned char>(Line[i]) >= 1 && static_cast<unsigned char>(Line[i]) <= 32) ++i;
        // Empty pairs are skipped here because an empty Param would tell the callers that the line
        // has ended.
        if (i + 1 < n && Line[i] == '"' && Line[i + 1] == '"') {
            i += 2;
            continue;
        }
        break;
    }
    // Quotes may open inside a parameter: "a b"c d gives a bc and returns the index of the blank
    // before d. Characters beyond the limit are still consumed, so the next call starts at the
    // next parameter, not in the cut-off rest.
    while (i < n && static_cast<unsigned char>(Line[i]) > 32) {
        if (Line[i] == '"') {
            ++i;
            while (i < n && Line[i] != '"') {
                if (Param.size() < MaxParam) Param += Line[i];
                ++i;
            }
            // An unclosed quote runs to the end of the line, where there is no closing quote to
            // step over.
            if (i < n) ++i;
        } else {
            if (Param.size() < MaxParam) Param += Line[i];
            ++i;
        }
    }
    return i;
}

int CountCommandLineParams(const std::string& Line) {
    int count = 0;
    std::string param;
    size_t pos = 0;
    for (;;) {
        pos = NextCommandLineParam(Line, pos, param);
        if (param.empty()) return count;
        ++count;
    }
}

std::string CommandLineParam(const std::string& Line, int Index) {
    std::string param;
    size_t pos = 0;
    // Scans from the start on each call; a negative Index skips the loop and gives the empty text.
    for (int k = 0; k <= Index; ++k) {
        pos = NextCommandLineParam(Line, pos, param);
        if (param.empty()) return {};
    }
    return param;
}

void SplitProgramAndParams(const std::string& Line, std::string& Program, std::string& Params) {
    Program.clear();
    Params.clear();
    std::string param;
    size_t pos = NextCommandLineParam(Line, 0, Program);
    for (;;) {
        pos = NextCommandLineParam(Line, pos, param);
        if (param.empty()) break;
        if (!Params.empty()) Params += ' ';
        // The scanner dropped the quotes, so they are put back: prog "a b" c leaves "a b" c in
        // Params, which splits the same way again.
        Params += param.find(' ') != std::string::npos ? "\"" + param + "\"" : param;
    }
}

bool IsCaptionAccelerator(uint16_t Key, const std::string& Caption) {
    for (size_t i = 0; i + 1 < Caption.size(); ++i) {
        if (Caption[i] != '&') continue;
        // A doubled '&' is passed over as a pair; the first single one decides the result, so
        // later ones are not looked at.
        if (Caption[i + 1] == '&') {
            ++i;
            continue;
        }
        const auto c = static_cast<unsigned char>(Caption[i + 1]);
        // Keys from 128 up never match, which also keeps the argument of toupper in its valid
        // range.
        return Key < 128 && std::toupper(c) == std::toupper(static_cast<int>(Key));
    }
    return false;
}

void PlaceGlyphAndCaption(TButtonLayout Layout, int Client, int Glyph, int Text, int Margin, int Spacing,
                          TPoint& GlyphPos, TPoint& TextPos) {
    int glyphAt, textAt;
    if (Layout == TButtonLayout::blGlyphLeft || Layout == TButtonLayout::blGlyphTop) {
        glyphAt = Margin;
        textAt = Margin + Glyph + Spacing;
    } else {
        // Measured back from the far edge: Client 100, Glyph 16, Text 40, Margin 5 and Spacing 4
        // put the glyph at 79 and the caption at 35; the other branch gives 5 and 25.
        glyphAt = Client - Margin - Glyph;
        textAt = glyphAt - Spacing - Text;
    }
    if (Layout == TButtonLayout::blGlyphLeft || Layout == TButtonLayout::blGlyphRight) {
        GlyphPos.X = glyphAt;
        TextPos.X = textAt;
    } else {
        GlyphPos.Y = glyphAt;
        TextPos.Y = textAt;
    }
}

QRgb OpaqueRgb(TColor Color) { return ToQColor(Color).rgb() | 0xFF000000u; }
