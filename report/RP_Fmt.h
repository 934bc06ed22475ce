// The display-format dialog of memo objects: category, format, decimal
// digits and fraction symbol packed into one format word, plus the custom
// format string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"

// Fields of the format word.
constexpr int rpFmtCategoryShift = 24;   // bits 24..27
constexpr int rpFmtIndexShift = 16;      // bits 16..23
constexpr int rpFmtDigitsShift = 8;      // bits 8..15
constexpr int rpFmtCustomIndex = 4;

// The category names and, per category, the names of its formats as listed.
const std::vector<std::string>& rpFormatCategories();
std::vector<std::string> rpFormatNames(int category);

class TrpFmtForm : public TForm {
public:
    explicit TrpFmtForm(TComponent* owner);

    int32_t Format = 0;

    TGroupBox* GroupBox2;
    TComboBox* ComboBox1;
    TComboBox* ComboBox2;
    TPanel* Panel1;
    TLabel* Label5;
    TEdit* Edit3;
    TLabel* Label6;
    TEdit* SplEdit;
    TPanel* Panel2;
    TLabel* Label1;
    TEdit* Edit1;
    TButton* Button1;
    TButton* Button2;

    void FormActivate(TObject* sender);
    void ComboBox1Click(TObject* sender);
    void ComboBox1Change(TObject* sender);
    void ComboBox2Click(TObject* sender);
    void DesEditChange(TObject* sender);
    void SplEditChange(TObject* sender);
    void SplEditEnter(TObject* sender);

private:
    void ShowPanel1();
    void ShowPanel2();
    void SetField(int shift, int value);
    int Category() const { return (Format >> rpFmtCategoryShift) & 0x0F; }
    bool FActivating = false;
    bool FFillingEdits = false;
};
