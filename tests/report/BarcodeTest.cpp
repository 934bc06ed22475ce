#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/Graphics.h"
#include "gui/QtSupport.h"
#include "report/Barcode.h"

namespace {

// The element string as modules, "1" a bar module and "0" a space module,
// with Modul 1 and Ratio 2 (class c is c + 1 modules wide).
std::string ModuleString(const std::string& elements)
{
    std::string out;
    for (char e : elements) {
        if (e >= '0' && e <= '3') out += std::string(e - '0' + 1, '0');
        else if (e >= '5' && e <= '8') out += std::string(e - '5' + 1, '1');
        else if (e >= 'A' && e <= 'D') out += std::string(e - 'A' + 1, 'h');
        else ADD_FAILURE() << "unexpected element " << e;
    }
    return out;
}

std::string Encode(TBarcodeType typ, const std::string& text, bool checksum = false)
{
    TBarCode code(nullptr);
    code.Typ = typ;
    code.Text = text;
    code.Checksum = checksum;
    return code.MakeData();
}

// Published module patterns of the EAN digit sets.
const char* const kL[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                            "0110001", "0101111", "0111011", "0110111", "0001011"};
const char* const kG[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                            "0111001", "0000101", "0010001", "0001001", "0010111"};
const char* const kR[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                            "1001110", "1010000", "1000100", "1001000", "1110100"};

struct KnownCode {
    const char* name;
    TBarcodeType typ;
    const char* text;
    bool checksum;
    std::string modules;
};

class KnownEncodings : public ::testing::TestWithParam<KnownCode> {};

TEST_P(KnownEncodings, GivePublishedModulePatterns)
{
    const KnownCode& c = GetParam();
    EXPECT_EQ(ModuleString(Encode(c.typ, c.text, c.checksum)), c.modules);
}

std::string Code39Modules(std::initializer_list<const char*> symbols)
{
    std::string out;
    for (const char* s : symbols) out += std::string(out.empty() ? "" : "0") + s;
    return out;
}

const char* const k39Star = "100101101101";

INSTANTIATE_TEST_SUITE_P(
    Barcode, KnownEncodings,
    ::testing::Values(
        KnownCode{"Ean13", bcCodeEAN13, "400638133393", true,
                  std::string("101") + kL[0] + kG[0] + kL[6] + kL[3] + kG[8] + kG[1] + "01010" + kR[3] + kR[3] +
                      kR[3] + kR[9] + kR[3] + kR[1] + "101"},
        KnownCode{"Ean13NoCheckTakenAsIs", bcCodeEAN13, "4006381333931", false,
                  std::string("101") + kL[0] + kG[0] + kL[6] + kL[3] + kG[8] + kG[1] + "01010" + kR[3] + kR[3] +
                      kR[3] + kR[9] + kR[3] + kR[1] + "101"},
        KnownCode{"Ean8", bcCodeEAN8, "9638507", true,
                  std::string("101") + kL[9] + kL[6] + kL[3] + kL[8] + "01010" + kR[5] + kR[0] + kR[7] + kR[4] +
                      "101"},
        KnownCode{"Ean8ShortTextPadded", bcCodeEAN8, "5", true,
                  std::string("101") + kL[0] + kL[0] + kL[0] + kL[0] + "01010" + kR[0] + kR[0] + kR[5] + kR[5] +
                      "101"},
        KnownCode{"Code39", bcCode39, "CODE 39", false,
                  Code39Modules({k39Star, "110110100101", "110101101001", "101011001011", "110101100101",
                                 "100110101101", "110110010101", "101100101101", k39Star})},
        KnownCode{"Code39Check", bcCode39, "CODE 39", true,
                  Code39Modules({k39Star, "110110100101", "110101101001", "101011001011", "110101100101",
                                 "100110101101", "110110010101", "101100101101", "110101011001" /* R */,
                                 k39Star})},
        KnownCode{"Code39Symbols", bcCode39, "-.$/+%", false,
                  Code39Modules({k39Star, "100101011011", "110010101101", "100100100101", "100100101001",
                                 "100101001001", "101001001001", k39Star})},
        KnownCode{"Interleaved", bcCode_2_5_interleaved, "12", false, "1010" "11010010101100" "1101"},
        KnownCode{"Industrial", bcCode_2_5_industrial, "1", false, "11011010" "110101010110" "11010110"},
        KnownCode{"Matrix", bcCode_2_5_matrix, "1", false, "11101010" "11010110" "1110101"},
        KnownCode{"Codabar", bcCodeCodabar, "1", false, "1011001001" "0" "101011001" "0" "1001001011"},
        KnownCode{"PostNet", bcCodePostNet, "1", false, "100" "h00h00h00100100" "1"},
        KnownCode{"MsiWithCheck8", bcCodeMSI, "1", false,
                  "110" "100100100110" "110100100100" "1001"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Barcode, CheckDigits)
{
    struct Case {
        const char* digits;
        char ean;
        char msi;
    };
    const Case cases[] = {{"400638133393", '1', '2'}, {"9638507", '4', '5'}, {"1234567", '0', '4'},
                          {"0", '0', '0'}, {"1", '7', '8'}};
    for (const Case& c : cases) {
        EXPECT_EQ(bcEanCheckDigit(c.digits), c.ean) << c.digits;
        EXPECT_EQ(bcMsiCheckDigit(c.digits), c.msi) << c.digits;
    }
}

TEST(Barcode, Ean13IsNinetyFiveModulesInFiftyNineElements)
{
    TBarCode code(nullptr);
    code.Text = "400638133393";
    code.Checksum = true;
    EXPECT_EQ(code.MakeData().size(), 59u);
    EXPECT_EQ(code.GetWidth(), 95);
    code.SetModul(2);
    EXPECT_EQ(code.GetWidth(), 190);
}

// Every symbol of the module-based codes is 11 (Code 128) or 9 (Code 93)
// modules: one-character codes have a fixed width whatever the character,
// which catches a mistyped pattern anywhere in the tables.
TEST(Barcode, EveryModuleSymbolHasItsFixedWidth)
{
    TBarCode code(nullptr);
    auto widthOf = [&code](TBarcodeType typ, const std::string& text) {
        code.Typ = typ;
        code.Text = text;
        return code.GetWidth();
    };
    for (int c = 32; c <= 126; ++c) {
        const std::string one(1, static_cast<char>(c));
        EXPECT_EQ(widthOf(bcCode128B, one), 11 * 3 + 13) << c;
        if (c <= 95) {
            EXPECT_EQ(widthOf(bcCode128A, one), 11 * 3 + 13) << c;
        }
    }
    for (int v = 0; v < 100; ++v) {
        const std::string pair = std::to_string(v / 10) + std::to_string(v % 10);
        EXPECT_EQ(widthOf(bcCode128C, pair), 11 * 3 + 13) << pair;
    }
    for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%"))
        EXPECT_EQ(widthOf(bcCode93, std::string(1, c)), 9 * 4 + 10) << c;
    // The four shifts, each before an "A" in the full ASCII form.
    for (char c : std::string("\x01\x1b!a"))
        EXPECT_EQ(widthOf(bcCode93Extended, std::string(1, c)), 9 * 5 + 10) << static_cast<int>(c);
    // Code 39: 6 narrow and 3 wide elements, then the one-module gap.
    for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%"))
        EXPECT_EQ(widthOf(bcCode39, std::string(1, c)), 13 * 3 - 1) << c;
    // "*" starts and stops every code.
    EXPECT_EQ(widthOf(bcCode39, ""), 13 * 2 - 1);
}

// The n-th symbol (6 elements each) of a Code 128 or Code 93 element string.
std::string Symbol(const std::string& elements, int n)
{
    return elements.substr(6 * n, 6);
}

TEST(Barcode, Code128CheckSymbolWeighsPositions)
{
    // (104 + 65 x 1 + 66 x 2) mod 103 = 95.
    const std::string ab = Encode(bcCode128B, "ab");
    ASSERT_EQ(ab.size(), 4u * 6 + 7);
    EXPECT_EQ(ModuleString(Symbol(ab, 0)), "11010010000");     // start B
    EXPECT_EQ(ModuleString(Symbol(ab, 3)), "10111101000");     // value 95
    EXPECT_EQ(ModuleString(ab.substr(24)), "1100011101011");   // stop
    // Set A carries the control characters as values 64 to 95.
    EXPECT_EQ(Symbol(Encode(bcCode128A, "\x01"), 1), Symbol(Encode(bcCode128B, "a") /* value 65 */, 1));
    // Set C: pairs of digits.
    const std::string c = Encode(bcCode128C, "12");
    EXPECT_EQ(ModuleString(Symbol(c, 0)), "11010011100");   // start C
    // (105 + 12 x 1) mod 103 = 14, the symbol of value 14.
    EXPECT_EQ(Symbol(c, 2), Symbol(Encode(bcCode128B, ".") /* value 14 */, 1));
}

TEST(Barcode, Code93ChecksOfTest93AreCAndK)
{
    // The published example: TEST93 carries the checks "+" and "6".
    const std::string e = Encode(bcCode93, "TEST93");
    EXPECT_EQ(Symbol(e, 7), Symbol(Encode(bcCode93, "+"), 1));
    EXPECT_EQ(Symbol(e, 8), Symbol(Encode(bcCode93, "6"), 1));
    EXPECT_EQ(ModuleString(Symbol(e, 0)), "101011110");
    EXPECT_EQ(ModuleString(e.substr(54)), "1010111101");
}

TEST(Barcode, ExtendedCodesUseTheFullAsciiMapping)
{
    TBarCode code(nullptr);
    code.Typ = bcCode39Extended;
    code.Text = "a$\x7f";   // a, $, DEL
    EXPECT_EQ(code.MakeData(), Encode(bcCode39, "+A/D%T"));
    EXPECT_EQ(code.Text, "a$\x7f");
    code.Checksum = true;
    EXPECT_EQ(code.MakeData(), Encode(bcCode39, "+A/D%T", true));
    // Code 93: "a" is (+)A, "$" is (/)D, 0x01 is ($)A, DEL is (%)T, the
    // shifts of the published modules; the checks over the values
    // 46 10 45 13 43 10 44 29 are C = 1092 mod 47 = 11 (B) and
    // K = 1343 mod 47 = 27 (R).
    const std::string e = Encode(bcCode93Extended, "a$\x01\x7f");
    ASSERT_EQ(e.size(), 11u * 6 + 7);
    auto plain = [](char c) { return Symbol(Encode(bcCode93, std::string(1, c)), 1); };
    const std::string shiftPlus = "100110010", shiftSlash = "111010110", shiftDollar = "100100110",
                      shiftPercent = "111011010";
    const std::string expected[] = {shiftPlus,   ModuleString(plain('A')), shiftSlash,   ModuleString(plain('D')),
                                    shiftDollar, ModuleString(plain('A')), shiftPercent, ModuleString(plain('T')),
                                    ModuleString(plain('B')), ModuleString(plain('R'))};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ModuleString(Symbol(e, i + 1)), expected[i]) << i;
}

// A text the symbology cannot carry whole gets no bars: the code is refused
// as bad data, where the characters it has no bars for were left out (or,
// in Code 128, made blanks) and the bars read as another code. The full
// ASCII form carries lower case whole.
TEST(Barcode, ATextASymbologyCannotCarryWholeIsRefused)
{
    const struct {
        TBarcodeType typ;
        const char* text;
        const char* message;
    } refused[] = {
        {bcCode39, "23c002", "TBarCode:Code39 bad Data <23c002>"},
        {bcCode39, "23Ç002", "TBarCode:Code39 bad Data <23Ç002>"},
        {bcCode39, "23*002", "TBarCode:Code39 bad Data <23*002>"},
        {bcCode39Extended, "23ç002", "TBarCode:Full ASCII bad Data <23ç002>"},
        {bcCode39Extended, "23\xF0\x9F\x98\x80", "TBarCode:Full ASCII bad Data <23\xF0\x9F\x98\x80>"},
        {bcCode93Extended, "é", "TBarCode:Full ASCII bad Data <é>"},
        {bcCode128A, "23c002", "TBarCode:Code128A bad Data <23c002>"},
        {bcCode128B, "23é", "TBarCode:Code128B bad Data <23é>"},
        {bcCode128C, "123", "TBarCode:Code128C bad Data <123>"},
        {bcCode128C, "12a4", "TBarCode:Code128C bad Data <12a4>"},
        {bcCode_2_5_interleaved, "123", "TBarCode:2_5_interleaved bad Data <123>"},
        {bcCode_2_5_interleaved, "12C4", "TBarCode:2_5_interleaved bad Data <12C4>"},
        {bcCode_2_5_industrial, "1C", "TBarCode:2_5_industrial bad Data <1C>"},
        {bcCode_2_5_matrix, "1-2", "TBarCode:2_5_matrix bad Data <1-2>"},
        {bcCodeCodabar, "1e5", "TBarCode:Codabar bad Data <1e5>"},
        {bcCodeCodabar, "1A2", "TBarCode:Codabar bad Data <1A2>"},
        // A sign or a point has no bars: "15" would be read.
        {bcCodeMSI, "-15", "TBarCode:MSI bad Data <-15>"},
        {bcCodeMSI, "1.5", "TBarCode:MSI bad Data <1.5>"},
        {bcCodePostNet, "1.5", "TBarCode:PostNet bad Data <1.5>"},
        {bcCodePostNet, "+15", "TBarCode:PostNet bad Data <+15>"},
        // Brackets and braces are the shifts of the full ASCII form.
        {bcCode93, "A[B", "TBarCode:Code93 bad Data <A[B>"},
        {bcCode93, "{}", "TBarCode:Code93 bad Data <{}>"},
        {bcCode93, "1]", "TBarCode:Code93 bad Data <1]>"},
        // A digit too many was cut from the left: another number's bars.
        {bcCodeEAN13, "14006381333931", "TBarCode:EAN13 bad Data <14006381333931>"},
        {bcCodeEAN8, "196385074", "TBarCode:EAN8 bad Data <196385074>"},
        {bcCodeEAN13, "1-5", "TBarCode:EAN13 bad Data <1-5>"},
        {bcCodeEAN8, "96385.07", "TBarCode:EAN8 bad Data <96385.07>"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        TBarCode code(nullptr);
        code.Typ = c.typ;
        code.Text = c.text;
        try {
            code.MakeData();
            ADD_FAILURE() << "no exception for " << code.GetTypeName();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // Lower case in the full ASCII form: "+" shifts.
    EXPECT_EQ(Encode(bcCode39Extended, "23c002"), Encode(bcCode39, "23+C002"));
}

// With the check digit asked for, a text of the code's full length is the
// whole code typed: printed as it stands when its last digit is the check,
// refused when it is not, where the first digit was dropped and a new check
// appended.
TEST(Barcode, EanOfTheFullLengthWithTheCheckAskedForIsTheTypedCode)
{
    const struct {
        TBarcodeType typ;
        const char* text;
        bool refused;
    } cases[] = {
        {bcCodeEAN13, "4006381333931", false}, {bcCodeEAN13, "4006381333932", true},
        {bcCodeEAN13, "9006381333931", true},  {bcCodeEAN8, "96385074", false},
        {bcCodeEAN8, "96385075", true},        {bcCodeEAN8, "16385074", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TBarCode code(nullptr);
        code.Typ = c.typ;
        code.Text = c.text;
        code.Checksum = true;
        if (c.refused) {
            EXPECT_THROW(code.MakeData(), Exception);
        } else {
            code.Checksum = false;
            const std::string asTyped = code.MakeData();
            code.Checksum = true;
            EXPECT_EQ(code.MakeData(), asTyped);
        }
    }
}

// Reads an EAN-8 or EAN-13 back from its modules ("1" bar, "0" space); ""
// when the guards or a digit's pattern are not the published ones.
std::string DecodeEan(const std::string& m)
{
    const std::size_t half = m.size() == 95 ? 6 : m.size() == 67 ? 4 : 0;
    if (half == 0 || m.compare(0, 3, "101") != 0 || m.compare(3 + 7 * half, 5, "01010") != 0 ||
        m.compare(m.size() - 3, 3, "101") != 0)
        return "";
    auto find = [](const char* const set[10], const std::string& pattern) {
        for (int d = 0; d < 10; ++d)
            if (pattern == set[d]) return d;
        return -1;
    };
    std::string digits, parity;
    for (std::size_t i = 0; i < half; ++i) {
        const std::string p = m.substr(3 + 7 * i, 7);
        const int l = find(kL, p), g = find(kG, p);
        if (l < 0 && (g < 0 || half == 4)) return "";
        digits += static_cast<char>('0' + (l >= 0 ? l : g));
        parity += l >= 0 ? 'L' : 'G';
    }
    for (std::size_t i = 0; i < half; ++i) {
        const int r = find(kR, m.substr(8 + 7 * half + 7 * i, 7));
        if (r < 0) return "";
        digits += static_cast<char>('0' + r);
    }
    if (half == 6) {
        const char* const first[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                       "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
        int d = 0;
        while (d < 10 && parity != first[d]) ++d;
        if (d == 10) return "";
        digits.insert(digits.begin(), static_cast<char>('0' + d));
    }
    return digits;
}

// Whatever an EAN code prints reads back as the text's own number: the
// check digit appended, or leading zeros, and nothing else.
TEST(Barcode, EanBarsReadBackAsTheTextsNumber)
{
    const struct {
        TBarcodeType typ;
        const char* text;
        bool checksum;
        const char* read;
    } cases[] = {
        {bcCodeEAN13, "400638133393", true, "4006381333931"},
        {bcCodeEAN13, "4006381333931", true, "4006381333931"},
        {bcCodeEAN13, "4006381333931", false, "4006381333931"},
        {bcCodeEAN13, "12345", true, "0000000123457"},
        {bcCodeEAN13, "12345678", false, "0000012345678"},
        {bcCodeEAN8, "9638507", true, "96385074"},
        {bcCodeEAN8, "96385074", true, "96385074"},
        {bcCodeEAN8, "42", false, "00000042"},
        {bcCodeEAN8, "1234567", true, "12345670"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecodeEan(ModuleString(Encode(c.typ, c.text, c.checksum))), c.read);
    }
}

TEST(Barcode, Errors)
{
    TBarCode code(nullptr);
    code.Typ = bcCode93;
    code.Text = "abc";
    try {
        code.MakeData();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TBarCode:Code93 bad Data <abc>");
    }
    code.Typ = static_cast<TBarcodeType>(15);
    try {
        code.GetWidth();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TBarCode: wrong BarcodeType");
    }
    EXPECT_EQ(code.GetTypeName(), "");
}

// A row wider than the pixel range is refused, where its width ran past
// the 32-bit range (a negative width) and so did the drawing position.
TEST(Barcode, ARowWiderThanThePixelRangeIsRefused)
{
    TBarCode code(nullptr);
    code.Typ = bcCode128B;
    code.SetModul(49);
    code.Ratio = 3.0;
    code.Text = std::string(5000000, 'A');   // 11 modules of 49 pixels at least each
    try {
        code.GetWidth();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TBarCode: too wide");
    }
    code.Text = std::string(1000, 'A');
    EXPECT_GT(code.GetWidth(), 0);
}

TEST(Barcode, RatioIsClampedPerSymbologyAndModulRange)
{
    struct Case {
        TBarcodeType typ;
        int modul;
        double ratio;
        double clamped;
        std::array<uint8_t, 4> widths;
    };
    const Case cases[] = {
        {bcCode39, 1, 1.5, 2.0, {1, 2, 3, 4}},
        {bcCode39, 1, 3.5, 3.0, {1, 3, 4, 6}},
        {bcCode39, 1, 2.5, 2.5, {1, 2, 3, 4}},   // 2.5 rounds to even
        {bcCode39, 3, 2.5, 2.5, {3, 8, 12, 16}},  // 7.5 rounds to even
        {bcCode_2_5_matrix, 2, 2.0, 2.25, {2, 4, 6, 8}},
        {bcCode128B, 1, 1.5, 1.5, {1, 2, 3, 4}},
        {bcCodePostNet, 1, 4.0, 4.0, {1, 4, 6, 8}},
        {bcCodeCodabar, 1, 1.0, 2.0, {1, 2, 3, 4}},
        {bcCodeEAN13, 49, 3.0, 3.0, {49, 147, 220, 255}},   // class 3 capped at a byte
    };
    for (const Case& c : cases) {
        TBarCode code(nullptr);
        code.Typ = c.typ;
        code.SetModul(c.modul);
        code.Ratio = c.ratio;
        code.Text = "12";
        code.MakeData();
        EXPECT_DOUBLE_EQ(code.Ratio, c.clamped) << bcTypeNames[c.typ];
        EXPECT_EQ(code.WidthClasses(), c.widths) << bcTypeNames[c.typ] << " " << c.ratio;
    }
    TBarCode code(nullptr);
    for (int ignored : {0, -1, 50, 60}) {
        code.SetModul(ignored);
        EXPECT_EQ(code.GetModul(), 1) << ignored;
    }
    code.SetModul(49);
    EXPECT_EQ(code.GetModul(), 49);
}

TEST(Barcode, DefaultsAndNames)
{
    TBarCode code(nullptr);
    EXPECT_EQ(code.Typ, bcCodeEAN13);
    EXPECT_DOUBLE_EQ(code.Ratio, 2.0);
    EXPECT_EQ(code.GetModul(), 1);
    EXPECT_FALSE(code.Checksum);
    EXPECT_FALSE(code.ShowText);
    EXPECT_EQ(code.GetTypeName(), "EAN13");
    code.Typ = bcCodeCodabar;
    EXPECT_EQ(code.GetTypeName(), "Codebar");
}

class BarcodeDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureQtApplication();
        bitmap.SetSize(120, 120);
        canvas = bitmap.GetCanvas();
        code.Typ = bcCode39;
        code.Text = "1";
        code.Height = 20;
    }
    bool Black(int x, int y) { return canvas->GetPixel(x, y) == clBlack; }

    TBitmap bitmap;
    TCanvas* canvas = nullptr;
    TBarCode code{nullptr};
};

TEST_F(BarcodeDrawing, BarsFollowTheElementsAndCanvasStateIsRestored)
{
    code.Left = 10;
    code.Top = 5;
    canvas->GetBrush()->SetColor(clRed);
    canvas->GetPen()->SetColor(clBlue);
    code.DrawBarcode(canvas);
    EXPECT_EQ(canvas->GetBrush()->GetColor(), clRed);
    EXPECT_EQ(canvas->GetPen()->GetColor(), clBlue);
    const std::string modules = ModuleString(code.MakeData());
    ASSERT_EQ(static_cast<int>(modules.size()), code.GetWidth());
    for (int i = 0; i < static_cast<int>(modules.size()); ++i) {
        EXPECT_EQ(Black(10 + i, 6), modules[i] == '1') << "column " << i;
        EXPECT_EQ(Black(10 + i, 24), modules[i] == '1') << "column " << i;
    }
    EXPECT_FALSE(Black(10, 4));
    EXPECT_FALSE(Black(10, 26));
    EXPECT_FALSE(Black(9, 10));
}

TEST_F(BarcodeDrawing, RotatedNinetyDegreesBarsRunHorizontallyUpwards)
{
    code.Angle = 90;
    code.Left = 10;
    code.Top = 100;
    code.DrawBarcode(canvas);
    const std::string modules = ModuleString(code.MakeData());
    for (int i = 0; i < static_cast<int>(modules.size()); ++i) {
        EXPECT_EQ(Black(11, 100 - i), modules[i] == '1') << "row " << i;
        EXPECT_EQ(Black(29, 100 - i), modules[i] == '1') << "row " << i;
    }
    EXPECT_FALSE(Black(11, 101));
}

TEST_F(BarcodeDrawing, ShortPostNetBarsHangFromTheTop)
{
    code.Typ = bcCodePostNet;
    code.Left = 0;
    code.Top = 0;
    code.DrawBarcode(canvas);
    // "51" (a bar and a two-module space), then digit 1 starts with a half bar.
    EXPECT_TRUE(Black(0, 19));
    EXPECT_FALSE(Black(1, 5));
    EXPECT_TRUE(Black(3, 7));
    EXPECT_FALSE(Black(3, 10));
}

TEST_F(BarcodeDrawing, CaptionShowsTextAndTypeName)
{
    code.ShowText = true;
    code.Left = 0;
    code.Top = 60;
    code.Height = 0;
    bitmap.SetSize(120, 120);
    canvas->GetBrush()->SetColor(clWhite);
    canvas->FillRect(TRect{0, 0, 120, 120});
    code.DrawBarcode(canvas);
    // The bars alone, then the two lines written over them in the caption's
    // small font: the text at the code's top left, the type name 14 pixels below.
    TBitmap expected;
    expected.SetSize(120, 120);
    TCanvas* reference = expected.GetCanvas();
    reference->GetBrush()->SetColor(clWhite);
    reference->FillRect(TRect{0, 0, 120, 120});
    code.ShowText = false;
    code.DrawBarcode(reference);
    reference->GetFont()->SetSize(4);
    reference->GetBrush()->SetColor(clWhite);
    reference->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    reference->TextOut(0, 60, code.Text);
    reference->TextOut(0, 74, code.GetTypeName());
    int ink = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            ink += reference->GetPixel(x, y) != clWhite;
            ASSERT_EQ(canvas->GetPixel(x, y), reference->GetPixel(x, y)) << x << "," << y;
        }
    EXPECT_GT(ink, 0);
}

}  // namespace
