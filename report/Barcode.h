// The barcode component: turns a text into a row of bars and spaces in one
// of fifteen symbologies and draws it on a canvas at any angle, with an
// optional small caption.
//
// Encoders produce an element string, one character per bar or space:
// "0".."3" a space of width class 0..3, "5".."8" a full-height bar of class
// 0..3, "A".."D" a short bar (2/5 of the height, from the top edge) of class
// 0..3. Width classes are pixels: class 0 the module, class 1 the module
// times the ratio, class 2 one and a half times class 1, class 3 twice
// class 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "rtl/Classes.h"

class TCanvas;

enum TBarcodeType : uint8_t {
    bcCode_2_5_interleaved, bcCode_2_5_industrial, bcCode_2_5_matrix, bcCode39, bcCode39Extended,
    bcCode128A, bcCode128B, bcCode128C, bcCode93, bcCode93Extended, bcCodeMSI, bcCodePostNet,
    bcCodeCodabar, bcCodeEAN8, bcCodeEAN13
};
constexpr int bcTypeCount = 15;
// Display names, in TBarcodeType order.
extern const std::array<const char*, bcTypeCount> bcTypeNames;

class TBarCode : public TComponent {
public:
    explicit TBarCode(TComponent* owner);

    int32_t Height = 0;
    std::string Text;
    int32_t Top = 0, Left = 0;
    // Clamped to the symbology's range whenever the code is encoded.
    double Ratio = 2.0;
    TBarcodeType Typ = bcCodeEAN13;
    bool Checksum = false;
    double Angle = 0;   // degrees, counter-clockwise
    bool ShowText = false;

    int32_t GetModul() const { return FModul; }
    // Accepts 1 to 49; other values are ignored.
    void SetModul(int32_t value);
    // Total width of the encoded row in pixels.
    int32_t GetWidth();
    std::string GetTypeName() const;
    void DrawBarcode(TCanvas* canvas);

    // The element string of Text in Typ, after computing the width classes.
    // Raises Exception for a type above 14 and for a text the symbology cannot
    // carry whole ("%s:<symbology> bad Data <%s>").
    std::string MakeData();
    // Pixel widths of the four classes, as computed by the last MakeData.
    const std::array<uint8_t, 4>& WidthClasses() const { return FWidths; }

private:
    void ComputeWidthClasses();
    // Width of one element and whether it is a (short) bar; raises for an
    // unknown element character.
    void OneElement(char element, int32_t& width, bool& bar, bool& shortBar) const;
    // The width of an element string; raises for one wider than INT32_MAX.
    int32_t WidthOf(const std::string& data) const;
    void DrawLines(TCanvas* canvas, const std::string& data);
    void DrawCaption(TCanvas* canvas);

    int32_t FModul = 1;
    std::array<uint8_t, 4> FWidths{};
};

// The check digits, exposed for the object's editor and the tests.
// EAN: weights 3, 1, 3, ... from the rightmost digit.
char bcEanCheckDigit(const std::string& digits);
// MSI modulo 10: the rightmost digit and every second one before it doubled.
char bcMsiCheckDigit(const std::string& digits);
