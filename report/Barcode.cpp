#include "report/Barcode.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "gui/Graphics.h"
#include "rtl/SysUtils.h"

const std::array<const char*, bcTypeCount> bcTypeNames = {
    "2_5_interleaved", "2_5_industrial", "2_5_matrix", "Code39", "Code39 Extended",
    "Code128A", "Code128B", "Code128C", "Code93", "Code93 Extended",
    "MSI", "PostNet", "Codebar", "EAN8", "EAN13"};

namespace {

const char* const kClassName = "TBarCode";

bool IsBarcodeDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A text the symbology cannot carry whole is refused: bars that leave out
// or change a character would read as another code.
[[noreturn]] void BadData(const char* symbology, const std::string& text)
{
    throw Exception(Format("%s:%s bad Data <%s>", kClassName, symbology, text));
}

// The text of a symbology of digits alone: every character a digit, and an
// even count of them where the digits go in pairs.
const std::string& OnlyDigits(const char* symbology, const std::string& text, bool pairs = false)
{
    if (!std::all_of(text.begin(), text.end(), IsBarcodeDigit) || (pairs && text.size() % 2 != 0))
        BadData(symbology, text);
    return text;
}

// Wide (1) and narrow (0) elements of a digit in the 2 of 5 family.
const char* const kTwoOfFive[10] = {"00110", "10001", "01001", "11000", "00101",
                                    "10100", "01100", "00011", "10010", "01010"};

// A pattern of "n" and "w" whose elements alternate bar, space, bar, ...
std::string NarrowWide(const char* pattern)
{
    std::string out;
    for (int i = 0; pattern[i]; ++i) {
        const int cls = pattern[i] == 'w' ? 1 : 0;
        out += static_cast<char>((i % 2 == 0 ? '5' : '0') + cls);
    }
    return out;
}

// Module counts alternating bar, space, ...: count c is class c - 1.
std::string Modules(const char* modules)
{
    std::string out;
    for (int i = 0; modules[i]; ++i) {
        const int cls = modules[i] - '1';
        out += static_cast<char>((i % 2 == 0 ? '5' : '0') + cls);
    }
    return out;
}

// --- 2 of 5 ----------------------------------------------------------------

std::string Interleaved(const std::string& text)
{
    const std::string& d = OnlyDigits("2_5_interleaved", text, true);
    std::string out = "5050";
    for (std::size_t i = 0; i + 1 < d.size(); i += 2) {
        const char* bars = kTwoOfFive[d[i] - '0'];
        const char* spaces = kTwoOfFive[d[i + 1] - '0'];
        for (int k = 0; k < 5; ++k) {
            out += static_cast<char>('5' + (bars[k] - '0'));
            out += static_cast<char>('0' + (spaces[k] - '0'));
        }
    }
    return out + "605";
}

std::string Industrial(const std::string& text)
{
    std::string out = "606050";
    for (char c : OnlyDigits("2_5_industrial", text))
        for (int k = 0; k < 5; ++k) out += kTwoOfFive[c - '0'][k] == '1' ? "60" : "50";
    return out + "605060";
}

std::string Matrix(const std::string& text)
{
    std::string out = "705050";
    for (char c : OnlyDigits("2_5_matrix", text)) {
        for (int k = 0; k < 5; ++k) out += static_cast<char>((k % 2 == 0 ? '5' : '0') + (kTwoOfFive[c - '0'][k] - '0'));
        out += '0';
    }
    return out + "70505";
}

// --- Code 39 ---------------------------------------------------------------

// Characters by value; "*" (start and stop) last.
const std::string kCode39Chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
const char* const kCode39[44] = {
    "nnnwwnwnn", "wnnwnnnnw", "nnwwnnnnw", "wnwwnnnnn", "nnnwwnnnw", "wnnwwnnnn", "nnwwwnnnn",
    "nnnwnnwnw", "wnnwnnwnn", "nnwwnnwnn", "wnnnnwnnw", "nnwnnwnnw", "wnwnnwnnn", "nnnnwwnnw",
    "wnnnwwnnn", "nnwnwwnnn", "nnnnnwwnw", "wnnnnwwnn", "nnwnnwwnn", "nnnnwwwnn", "wnnnnnnww",
    "nnwnnnnww", "wnwnnnnwn", "nnnnwnnww", "wnnnwnnwn", "nnwnwnnwn", "nnnnnnwww", "wnnnnnwwn",
    "nnwnnnwwn", "nnnnwnwwn", "wwnnnnnnw", "nwwnnnnnw", "wwwnnnnnn", "nwnnwnnnw", "wwnnwnnnn",
    "nwwnwnnnn", "nwnnnnwnw", "wwnnnnwnn", "nwwnnnwnn", "nwnwnwnnn", "nwnwnnnwn", "nwnnnwnwn",
    "nnnwnwnwn", "nwnnwnwnn"};

// The full-ASCII mapping shared by Code 39 and Code 93: each code 0..127 as
// one or two characters, the first of a pair being one of the shifts
// "$", "%", "/", "+".
const char* const kFullAscii[128] = {
    "%U", "$A", "$B", "$C", "$D", "$E", "$F", "$G", "$H", "$I", "$J", "$K", "$L", "$M", "$N", "$O",
    "$P", "$Q", "$R", "$S", "$T", "$U", "$V", "$W", "$X", "$Y", "$Z", "%A", "%B", "%C", "%D", "%E",
    " ",  "/A", "/B", "/C", "/D", "/E", "/F", "/G", "/H", "/I", "/J", "/K", "/L", "-",  ".",  "/O",
    "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "/Z", "%F", "%G", "%H", "%I", "%J",
    "%V", "A",  "B",  "C",  "D",  "E",  "F",  "G",  "H",  "I",  "J",  "K",  "L",  "M",  "N",  "O",
    "P",  "Q",  "R",  "S",  "T",  "U",  "V",  "W",  "X",  "Y",  "Z",  "%K", "%L", "%M", "%N", "%O",
    "%W", "+A", "+B", "+C", "+D", "+E", "+F", "+G", "+H", "+I", "+J", "+K", "+L", "+M", "+N", "+O",
    "+P", "+Q", "+R", "+S", "+T", "+U", "+V", "+W", "+X", "+Y", "+Z", "%P", "%Q", "%R", "%S", "%T"};

std::string Code39(const std::string& text, bool checksum)
{
    std::string out = NarrowWide(kCode39[43]) + "0";
    int sum = 0;
    for (char c : text) {
        // "*" starts and stops the code: inside it, it would end it.
        const std::size_t v = kCode39Chars.find(c);
        if (c == '\0' || v == std::string::npos || v == 43) BadData("Code39", text);
        sum += static_cast<int>(v);
        out += NarrowWide(kCode39[v]) + "0";
    }
    if (checksum) out += NarrowWide(kCode39[sum % 43]) + "0";
    return out + NarrowWide(kCode39[43]);
}

std::string FullAscii(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 128) BadData("Full ASCII", text);
        out += kFullAscii[c];
    }
    return out;
}

// --- Code 128 --------------------------------------------------------------

const char* const kCode128[106] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232"};
const char* const kCode128Stop = "2331112";

std::string Code128(const std::string& text, TBarcodeType typ)
{
    std::vector<int> values;
    int start = 0;
    if (typ == bcCode128C) {
        start = 105;
        const std::string& d = OnlyDigits("Code128C", text, true);
        for (std::size_t i = 0; i + 1 < d.size(); i += 2) values.push_back((d[i] - '0') * 10 + (d[i + 1] - '0'));
    } else {
        // Set A: upper case, digits, signs and the control characters
        // (values 64 to 95); set B: every character from the blank to DEL.
        const bool setA = typ == bcCode128A;
        start = setA ? 103 : 104;
        for (unsigned char c : text) {
            if (c >= 32 && c <= (setA ? 95 : 127))
                values.push_back(c - 32);
            else if (setA && c < 32)
                values.push_back(c + 64);
            else
                BadData(setA ? "Code128A" : "Code128B", text);
        }
    }
    int sum = start;
    std::string out = Modules(kCode128[start]);
    for (std::size_t i = 0; i < values.size(); ++i) {
        sum += values[i] * static_cast<int>(i + 1);
        out += Modules(kCode128[values[i]]);
    }
    out += Modules(kCode128[sum % 103]);
    return out + Modules(kCode128Stop);
}

// --- Code 93 ---------------------------------------------------------------

// Characters by value; the four shifts are written "[", "]", "{", "}".
const std::string kCode93Chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%[]{}";
const char* const kCode93[47] = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211", "141111",
    "211113", "211212", "211311", "221112", "221211", "231111", "112113", "112212", "112311", "122112",
    "132111", "111123", "111222", "111321", "121122", "131121", "212112", "212211", "211122", "211221",
    "221121", "222111", "112122", "112221", "122121", "123111", "121131", "311112", "311211", "321111",
    "112131", "113121", "211131", "121221", "312111", "311121", "122211"};

// The values of the 43 data characters; the four shifts are values 43 to 46
// and stand only in the full ASCII form, which writes them "[", "]", "{", "}".
constexpr std::size_t kCode93DataChars = 43;

// shifts: whether "[", "]", "{", "}" are the shifts of the full ASCII form
// rather than characters of the text, which plain Code 93 has no bars for.
std::string Code93(const std::string& text, bool shifts)
{
    const std::size_t count = shifts ? kCode93Chars.size() : kCode93DataChars;
    std::vector<int> values;
    for (char c : text) {
        const std::size_t v = kCode93Chars.find(c);
        if (c == '\0' || v >= count) BadData("Code93", text);
        values.push_back(static_cast<int>(v));
    }
    auto weighted = [&values](int maxWeight) {
        int sum = 0, weight = 1;
        for (auto it = values.rbegin(); it != values.rend(); ++it) {
            sum += *it * weight;
            weight = weight == maxWeight ? 1 : weight + 1;
        }
        return sum % 47;
    };
    values.push_back(weighted(20));
    values.push_back(weighted(15));
    std::string out = Modules("111141");
    for (int v : values) out += Modules(kCode93[v]);
    return out + Modules("1111411");
}

std::string Code93Extended(const std::string& text)
{
    std::string mapped;
    for (char c : FullAscii(text)) {
        switch (c) {
        case '$': mapped += '['; break;
        case '%': mapped += ']'; break;
        case '/': mapped += '{'; break;
        case '+': mapped += '}'; break;
        default: mapped += c;
        }
    }
    // FullAscii writes a plain "$", "%", "/" or "+" as a shift pair, so every
    // one of these characters in its output is a shift.
    return Code93(mapped, true);
}

// --- MSI, PostNet, Codabar -------------------------------------------------

std::string Msi(const std::string& text)
{
    // A sign or a decimal point has no bars: left out, the bars would read
    // as another number.
    const std::string& d = OnlyDigits("MSI", text);
    std::string out = "60";
    auto digit = [&out](char c) {
        const int v = c - '0';
        for (int bit = 3; bit >= 0; --bit) out += (v >> bit) & 1 ? "60" : "51";
    };
    for (char c : d) digit(c);
    digit(bcMsiCheckDigit(d));
    return out + "515";
}

const char* const kPostNet[10] = {"11000", "00011", "00101", "00110", "01001",
                                  "01010", "01100", "10001", "10010", "10100"};

std::string PostNet(const std::string& text)
{
    std::string out = "51";
    for (char c : OnlyDigits("PostNet", text))
        for (int k = 0; k < 5; ++k) out += kPostNet[c - '0'][k] == '1' ? "51" : "A1";
    return out + "5";
}

const std::string kCodabarChars = "0123456789-$:/.+ABCD";
const char* const kCodabar[20] = {"nnnnnww", "nnnnwwn", "nnnwnnw", "wwnnnnn", "nnwnnwn", "wnnnnwn", "nwnnnnw",
                                  "nwnnwnn", "nwwnnnn", "wnnwnnn", "nnnwwnn", "nnwwnnn", "wnnnwnw", "wnwnnnw",
                                  "wnwnwnn", "nnwnwnw", "nnwwnwn", "nwnwnnw", "nnnwnww", "nnnwwwn"};

std::string Codabar(const std::string& text)
{
    std::string out = NarrowWide(kCodabar[16]) + "0";
    for (char c : text) {
        // A to D start and stop the code: inside it, one would end it.
        const std::size_t v = kCodabarChars.find(c);
        if (c == '\0' || v == std::string::npos || v >= 16) BadData("Codabar", text);
        out += NarrowWide(kCodabar[v]) + "0";
    }
    return out + NarrowWide(kCodabar[17]);
}

// --- EAN -------------------------------------------------------------------

// Module widths of the left-hand odd-parity set, space first; the right-hand
// set has the same widths bar first, the even-parity set is them reversed.
const char* const kEanL[10] = {"3211", "2221", "2122", "1411", "1132", "1231", "1114", "1312", "1213", "3112"};
const char* const kEan13Parity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                      "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

std::string EanDigit(char digit, char set)
{
    const char* widths = kEanL[digit - '0'];
    std::string out;
    for (int k = 0; k < 4; ++k) {
        const char w = set == 'G' ? widths[3 - k] : widths[k];
        const bool bar = set == 'R' ? k % 2 == 0 : k % 2 == 1;
        out += static_cast<char>((bar ? '5' : '0') + (w - '1'));
    }
    return out;
}

// The digits an EAN code carries, all of them the text's: a shorter text is
// padded on the left with zeros, which leaves its number as it is; a longer
// one, or one with a character other than a digit, is refused, as cutting it
// would print the bars of another number. With the check, a text of
// length - 1 digits or fewer gets the check digit appended; a text of the
// full length is taken as it stands when its last digit is the check of the
// others (the whole code typed), and refused when it is not.
std::string EanDigits(const char* symbology, const std::string& text, std::size_t length, bool checksum)
{
    std::string d = OnlyDigits(symbology, text);
    if (d.size() > length || (checksum && d.size() == length && d.back() != bcEanCheckDigit(d.substr(0, length - 1))))
        BadData(symbology, text);
    const std::size_t keep = checksum && d.size() < length ? length - 1 : length;
    if (d.size() < keep) d.insert(0, keep - d.size(), '0');
    if (d.size() < length) d += bcEanCheckDigit(d);
    return d;
}

std::string Ean8(const std::string& text, bool checksum)
{
    const std::string d = EanDigits("EAN8", text, 8, checksum);
    std::string out = "505";
    for (int i = 0; i < 4; ++i) out += EanDigit(d[i], 'L');
    out += "05050";
    for (int i = 4; i < 8; ++i) out += EanDigit(d[i], 'R');
    return out + "505";
}

std::string Ean13(const std::string& text, bool checksum)
{
    const std::string d = EanDigits("EAN13", text, 13, checksum);
    const char* parity = kEan13Parity[d[0] - '0'];
    std::string out = "505";
    for (int i = 1; i <= 6; ++i) out += EanDigit(d[i], parity[i - 1]);
    out += "05050";
    for (int i = 7; i < 13; ++i) out += EanDigit(d[i], 'R');
    return out + "505";
}

}  // namespace

char bcEanCheckDigit(const std::string& digits)
{
    int sum = 0, weight = 3;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += (*it - '0') * weight;
        weight = 4 - weight;
    }
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

char bcMsiCheckDigit(const std::string& digits)
{
    int sum = 0;
    bool doubled = true;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        int v = *it - '0';
        if (doubled) {
            v *= 2;
            v = v / 10 + v % 10;
        }
        sum += v;
        doubled = !doubled;
    }
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// ---------------------------------------------------------------------------
// TBarCode

TBarCode::TBarCode(TComponent* owner) : TComponent(owner) {}

void TBarCode::SetModul(int32_t value)
{
    if (value >= 1 && value < 50) FModul = value;
}

std::string TBarCode::GetTypeName() const
{
    return Typ < bcTypeCount ? bcTypeNames[Typ] : "";
}

void TBarCode::ComputeWidthClasses()
{
    if (Typ == bcCode_2_5_matrix)
        Ratio = std::clamp(Ratio, 2.25, 3.0);
    else if (Typ < bcCode128A || Typ > bcCodePostNet)
        Ratio = std::clamp(Ratio, 2.0, 3.0);
    auto byte = [](long value) { return static_cast<uint8_t>(std::clamp<long>(value, 0, 255)); };
    const long c1 = std::lrint(FModul * Ratio);   // to nearest, halves to even
    FWidths = {byte(FModul), byte(c1), byte(c1 * 3 / 2), byte(c1 * 2)};
}

std::string TBarCode::MakeData()
{
    ComputeWidthClasses();
    switch (Typ) {
    case bcCode_2_5_interleaved: return Interleaved(Text);
    case bcCode_2_5_industrial: return Industrial(Text);
    case bcCode_2_5_matrix: return Matrix(Text);
    case bcCode39: return Code39(Text, Checksum);
    case bcCode39Extended: return Code39(FullAscii(Text), Checksum);
    case bcCode128A:
    case bcCode128B:
    case bcCode128C: return Code128(Text, Typ);
    case bcCode93: return Code93(Text, false);
    case bcCode93Extended: return Code93Extended(Text);
    case bcCodeMSI: return Msi(Text);
    case bcCodePostNet: return PostNet(Text);
    case bcCodeCodabar: return Codabar(Text);
    case bcCodeEAN8: return Ean8(Text, Checksum);
    case bcCodeEAN13: return Ean13(Text, Checksum);
    }
    throw Exception(Format("%s: wrong BarcodeType", kClassName));
}

void TBarCode::OneElement(char element, int32_t& width, bool& bar, bool& shortBar) const
{
    bar = shortBar = false;
    int cls = 0;
    if (element >= '0' && element <= '3') {
        cls = element - '0';
    } else if (element >= '5' && element <= '8') {
        cls = element - '5';
        bar = true;
    } else if (element >= 'A' && element <= 'D') {
        cls = element - 'A';
        bar = shortBar = true;
    } else {
        throw Exception(Format("%s: internal Error", kClassName));
    }
    width = FWidths[cls];
}

int32_t TBarCode::WidthOf(const std::string& data) const
{
    // A row wider than the pixel range (a text of millions of characters)
    // is refused: its width and the drawing position ran past it.
    int64_t total = 0;
    for (char e : data) {
        int32_t w;
        bool bar, shortBar;
        OneElement(e, w, bar, shortBar);
        total += w;
        if (total > INT32_MAX) throw Exception(Format("%s: too wide", kClassName));
    }
    return static_cast<int32_t>(total);
}

int32_t TBarCode::GetWidth()
{
    return WidthOf(MakeData());
}

void TBarCode::DrawLines(TCanvas* canvas, const std::string& data)
{
    const double a = Angle * std::numbers::pi / 180.0;
    const double cs = std::cos(a), sn = std::sin(a);
    auto rotate = [&](int px, int py) {
        return TPoint{static_cast<int32_t>(std::lround(px * cs + py * sn)) + Left,
                      static_cast<int32_t>(std::lround(-px * sn + py * cs)) + Top};
    };
    canvas->GetPen()->SetWidth(1);
    int x = 0;
    for (char e : data) {
        int32_t w;
        bool bar, shortBar;
        OneElement(e, w, bar, shortBar);
        const TColor color = bar ? clBlack : clWhite;
        canvas->GetPen()->SetColor(color);
        canvas->GetBrush()->SetColor(color);
        canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        const int h = shortBar ? Height * 2 / 5 : Height;
        canvas->Polygon({rotate(x, 0), rotate(x, h), rotate(x + w - 1, h), rotate(x + w - 1, 0)});
        x += w;
    }
}

void TBarCode::DrawCaption(TCanvas* canvas)
{
    canvas->GetFont()->SetSize(4);
    canvas->GetPen()->SetColor(clBlack);
    canvas->GetBrush()->SetColor(clWhite);
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas->TextOut(Left, Top, Text);
    canvas->TextOut(Left, Top + 14, GetTypeName());
}

void TBarCode::DrawBarcode(TCanvas* canvas)
{
    TFont font;
    TPen pen;
    TBrush brush;
    font.Assign(canvas->GetFont());
    pen.Assign(canvas->GetPen());
    brush.Assign(canvas->GetBrush());
    try {
        const std::string data = MakeData();
        WidthOf(data);
        DrawLines(canvas, data);
        if (ShowText) DrawCaption(canvas);
    } catch (...) {
        canvas->GetFont()->Assign(&font);
        canvas->GetPen()->Assign(&pen);
        canvas->GetBrush()->Assign(&brush);
        throw;
    }
    canvas->GetFont()->Assign(&font);
    canvas->GetPen()->Assign(&pen);
    canvas->GetBrush()->Assign(&brush);
}
