// The memo: the report's text object. Its design text mixes plain text with
// bracketed expressions; it expands them, lays the text out into lines on
// the reference canvas, measures the height it needs and draws itself.
#pragma once

#include <string>
#include <vector>

#include "report/RP_Class.h"

// A laid-out line: the text, byte 1 when it ends a paragraph, then its width
// on the reference canvas in two bytes, high byte first.
constexpr char rpEndOfParagraph = '\x01';
std::string rpMakeLayoutLine(const std::string& text, bool endsParagraph, int width);
// Splits a laid-out line; false when the line carries no layout tail.
bool rpSplitLayoutLine(const std::string& line, std::string& text, bool& endsParagraph, int& width);

// Replaces every bracketed expression of a line by its formatted value, left
// to right; inserted text is not scanned again.
std::string rpExpandLine(const std::string& line);
// Draws a line at (x, y), clipped to clip, so that it takes exactly e
// pixels: a wider text first shrinks its font a pixel at a time, then what
// is left is spread evenly after its characters (the canvas's spaced text),
// so every device shows the line as wide as the reference layout.
void rpDrawFittedLine(TCanvas* c, const TRect& clip, int32_t x, int32_t y, const std::string& text, int32_t e);
// Syllable break positions of a word (character counts after which a break
// is allowed).
std::vector<int> rpHyphenate(const std::string& word);

class TrpMemoView : public TrpStretcheable {
public:
    TrpMemoView();
    ~TrpMemoView() override;
    std::string ViewClassName() const override { return "TrpMemoView"; }
    TrpView* CreateSame() const override { return new TrpMemoView; }

    TFont* Font;
    bool StopAtBottom = false;
    // While set, drawing sends each line to the export filter instead.
    bool Exporting = false;
    int32_t LineHeight = 0;
    int32_t LinesDrawn = 0;
    // Adjust: bits 0-1 horizontal alignment (0 left, 1 right, 2 centre,
    // 3 justify), bit 2 turned text, bits 3-4 vertical alignment (0 top,
    // 8 centre, 16 bottom).
    int32_t Adjust = 0;
    uint16_t HighlightStyle = 2;
    TColor HighlightFontColor = clBlack;
    TColor HighlightFillColor = clWhite;
    std::string HighlightCondition;
    int32_t LineSpacing = 2;
    int32_t CharacterSpacing = 0;
    // Set where Memo was just made a copy of Memo1 (a record read back for
    // drawing or export): drawing then takes Memo1 as it stands instead of
    // copying Memo over it again. Drawing clears it.
    bool ShownTextCurrent = false;

    void Assign(const TrpView* from) override;
    void Draw(TCanvas* canvas) override;
    void Print(TStream* stream) override;
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    void GetBlob(TField* field) override;
    // "Variable format...", "Font...", "Stretched", "Word wrap", "Auto size".
    void AddPopupItems(TPopupMenu* menu) override;
    void GetShownText(TStrings* lines) const override { lines->Assign(Memo1); }
    // The base export, then each line drawn goes to the filter as text.
    void ExportData() override;
    int32_t CalcHeight() override;
    int32_t MinHeight() override { return LineHeight; }
    int32_t RemainHeight() override { return (Memo1->GetCount() - FFirstLine) * LineHeight; }

    void SetFont(const TFont* font) { Font->Assign(font); }
    // Back to a new memo's values in everything a prepared record does not
    // set, so that one memo reads record after record (an export).
    void ResetForRecord();
    void ExpandMemo();
    // Lays Memo1 out into lines; returns the text height.
    int32_t WrapText();
    void DrawText();
    int32_t CalcWidth(const TStrings* lines);

private:
    // The enter-rectangle step and expansion shared by Print and CalcHeight.
    void ComputeText();
    void ApplyHighlight();
    void PrepareRefFont(TCanvas* c) const;
    // An export takes the lines of a memo without word wrap that starts
    // them at its left edge as they are (see WrapText); gapY is the gap
    // above them at scale 1.
    bool TakesBareLines() const;
    int32_t TakeBareLines(int32_t gapY);
    // How many laid-out lines of Memo1, from FFirstLine, fit above the clip
    // bottom.
    int CountFittingLines() const;
    // While the memo is output in pieces over pages (DrawMode 3), Memo1
    // keeps every laid-out line and this is the first one not output yet.
    int FFirstLine = 0;
    int32_t FTextHeight = 0;
    // Set while an export draws Memo1's lines as they are, not laid out.
    bool FBareLines = false;
    // Font and fill kept while a highlight applies.
    TFont* FSavedFont;
    TColor FSavedFill = clNone;
};
