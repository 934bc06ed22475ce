// The barcode report object: draws its first memo line as a barcode through
// TBarCode, with an optional human-readable line, at 0, 90, 180 or 270
// degrees; its editor window; and the component whose presence registers
// the object with the engine.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "gui/Forms.h"
#include "gui/StdCtrls.h"
#include "report/Barcode.h"
#include "report/RP_Class.h"

class TrpSpeedButton;
class TImage;

// The object's settings, stored after the view record as 24 bytes
// (little-endian): check, text, reserved, type bytes; module int32; ratio
// and angle doubles.
struct TrpBarCodeParams {
    uint8_t cCheckSum = 1;
    uint8_t cShowText = 1;
    uint8_t cReserved = 0;
    uint8_t cType = bcCode39;
    int32_t cModul = 1;
    double cRatio = 2.0;
    double cAngle = 0.0;
};

struct TrpBarCodeTypeInfo {
    const char* Name;
    char Chars;   // 'A' any text, 'N' numbers only
};
extern const std::array<TrpBarCodeTypeInfo, bcTypeCount> rpBarCodeTypes;

// The text stands for a number: leading blanks, a sign, digits with "." as
// the decimal point and an exponent; nothing may follow.
bool rpIsNumberText(const std::string& text);

class TrpBarCodeView : public TrpView {
public:
    TrpBarCodeView();
    ~TrpBarCodeView() override;
    std::string ViewClassName() const override { return "TrpBarCodeView"; }
    void AddPopupItems(TPopupMenu*) override {}
    TrpView* CreateSame() const override { return new TrpBarCodeView; }

    TrpBarCodeParams Param;

    void Assign(const TrpView* from) override;
    // The human-readable line, when it is shown.
    void GetShownText(TStrings* lines) const override;
    void Draw(TCanvas* canvas) override;
    void Print(TStream* stream) override;
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;

    // The text the bars carry for a memo line: numbers-only symbologies get
    // "12345678" for a text that is not a number, and so does a reference
    // ("[...]") in the designer.
    std::string BarText(const std::string& line) const;

private:
    TBarCode* FBarCode;
};

class TrpBarCodeForm : public TrpObjEditorForm {
public:
    explicit TrpBarCodeForm(TComponent* owner);

    TLabel* Label1;
    TEdit* M1;
    TrpSpeedButton* DBBtn;
    TrpSpeedButton* VarBtn;
    TLabel* Label2;
    TComboBox* cbType;
    TGroupBox* GroupBox1;
    TCheckBox* ckCheckSum;
    TCheckBox* ckViewText;
    TGroupBox* GroupBox2;
    TRadioButton* RB1;
    TRadioButton* RB2;
    TRadioButton* RB3;
    TRadioButton* RB4;
    TImage* Image1;
    TButton* bOk;
    TButton* bCancel;

    // Edits one object: true when it was changed (OK).
    bool ShowEditor(TrpView* view) override;

    void bOkClick(TObject* sender);
    void DBBtnClick(TObject* sender);
    void VarBtnClick(TObject* sender);
    void FormActivate(TObject* sender);
};

// Placing one in an application makes the barcode object available to its
// reports.
class TrpBarCodeObject : public TComponent {
public:
    explicit TrpBarCodeObject(TComponent* owner);
};

// Registers the object with the engine and creates the editor window, once;
// the shutdown frees the window.
void rpBarCodeStartup();
void rpBarCodeShutdown();
TrpBarCodeForm* rpBarCodeForm();
