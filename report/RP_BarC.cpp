#include "report/RP_BarC.h"

#include <cmath>
#include <cstring>
#include <memory>

#include <QFontMetrics>
#include <QPainter>

#include "gui/ExtCtrls.h"
#include "gui/Graphics.h"
#include "report/RP_Ctrls.h"
#include "report/RP_Stream.h"
#include "rtl/Variants.h"
#include "win/Messages.h"

const std::array<TrpBarCodeTypeInfo, bcTypeCount> rpBarCodeTypes = {{
    {"2_5_interleaved", 'A'}, {"2_5_industrial", 'A'}, {"2_5_matrix", 'A'}, {"Code39", 'A'},
    {"Code39 Extended", 'A'}, {"Code128A", 'A'}, {"Code128B", 'A'}, {"Code128C", 'A'}, {"Code93", 'A'},
    {"Code93 Extended", 'A'}, {"MSI", 'N'}, {"PostNet", 'N'}, {"Codebar", 'N'}, {"EAN8", 'N'}, {"EAN13", 'N'},
}};

namespace {

const char* const kDefaultCode = "12345678";

// The code drawn in place of a text the object cannot draw or does not know
// yet. EAN-8 with its check digit takes seven digits and appends the eighth:
// the default code's eighth digit is no check of the seven before it, and
// its bars would be refused.
std::string DefaultCode(uint8_t type, bool checksum)
{
    const std::string code = kDefaultCode;
    return type == bcCodeEAN8 && checksum ? code.substr(0, 7) : code;
}
// Pixels the human-readable line takes from the bars.
constexpr int kTextRoom = 14;
// The colour of the picture's pixels that nothing was drawn on.
constexpr TColor kUnpainted = 0x00FE00FE;

bool IsCodeDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A memo line that names a field or a variable, computed when printing.
bool IsReference(const std::string& line)
{
    return !line.empty() && line[0] == '[';
}

double ReadDouble(TStream* stream)
{
    uint8_t bytes[8];
    stream->ReadBuffer(bytes, 8);
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | bytes[i];
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

void WriteDouble(TStream* stream, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    stream->WriteBuffer(bytes, 8);
}

bool Turned(double angle)
{
    return angle == 90 || angle == 270;
}

// The human-readable line, rotated with the bars and centred along the free
// edge of a width x height picture.
void DrawHumanText(TCanvas* canvas, const std::string& text, double angle, int width, int height)
{
    TFont font;
    font.SetName("Courier New");
    font.SetHeight(12);
    font.SetStyle({});
    // Hard edges: blended edges would mix with the picture's clear colour.
    QFont qfont = font.ToQFont();
    qfont.setStyleStrategy(QFont::NoAntialias);
    const QString s = QString::fromStdString(text);
    const int tw = QFontMetrics(qfont).horizontalAdvance(s);
    int x, y;
    if (angle == 0) {
        x = (width - tw) / 2;
        y = height - 12;
    } else if (angle == 90) {
        x = width - 12;
        y = height - (height - tw) / 2;
    } else if (angle == 180) {
        x = width - (width - tw) / 2;
        y = 12;
    } else {
        x = 12;
        y = (height - tw) / 2;
    }
    QPainter* p = canvas->GetHandle();
    if (!p) return;
    p->save();
    p->setRenderHint(QPainter::TextAntialiasing, false);
    p->setFont(qfont);
    p->setPen(QColor(Qt::black));
    p->translate(x, y);
    p->rotate(-std::lround(angle * 10) / 10.0);
    p->drawText(QPointF(0, QFontMetrics(qfont).ascent()), s);
    p->restore();
}

}  // namespace

bool rpIsNumberText(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && IsCodeDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsCodeDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < text.size() && IsCodeDigit(text[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == text.size();
}

// ---------------------------------------------------------------------------
// TrpBarCodeView

TrpBarCodeView::TrpBarCodeView() : FBarCode(new TBarCode(nullptr))
{
    Typ = otAddIn;
    BaseName = "Bar";
    Memo->Add(kDefaultCode);
}

TrpBarCodeView::~TrpBarCodeView()
{
    delete FBarCode;
}

void TrpBarCodeView::Assign(const TrpView* from)
{
    TrpView::Assign(from);
    if (auto* b = dynamic_cast<const TrpBarCodeView*>(from)) Param = b->Param;
}

std::string TrpBarCodeView::BarText(const std::string& line) const
{
    // A type outside the table is left to the component, which refuses it.
    if (Param.cType < bcTypeCount && rpBarCodeTypes[Param.cType].Chars == 'N' && !rpIsNumberText(line))
        return DefaultCode(Param.cType, Param.cCheckSum != 0);
    // A field or variable reference, computed only when the report prints,
    // shows in the designer as a sample code: its own characters are no code.
    if (rpDocMode == dmDesigning && IsReference(line)) return DefaultCode(Param.cType, Param.cCheckSum != 0);
    return line;
}

void TrpBarCodeView::GetShownText(TStrings* lines) const
{
    lines->Clear();
    if (Param.cShowText && Memo->GetCount() > 0) lines->Add(Memo->Get(0));
}

void TrpBarCodeView::Draw(TCanvas* canvas)
{
    AttachCanvas(canvas);
    Memo1->Assign(Memo);
    const std::string text = Memo1->GetCount() > 0 ? Memo1->Get(0) : DefaultCode(Param.cType, Param.cCheckSum != 0);
    const double angle = Param.cAngle;
    FBarCode->Angle = angle;
    FBarCode->Ratio = Param.cRatio;
    FBarCode->SetModul(Param.cModul);
    FBarCode->Checksum = Param.cCheckSum != 0;
    FBarCode->Typ = static_cast<TBarcodeType>(Param.cType);
    FBarCode->ShowText = false;
    FBarCode->Text = BarText(text);

    int32_t codeWidth = 0;
    try {
        codeWidth = FBarCode->GetWidth();
    } catch (const Exception&) {
        // A text the symbology cannot encode: the object shows no bars.
        ScaleCoordinates();
        ShowBackground();
        ShowFrame();
        RestoreCoordinates();
        return;
    }
    if (Turned(angle))
        Height = codeWidth;
    else
        Width = codeWidth;
    FBarCode->Height = (Turned(angle) ? Width : Height) - (Param.cShowText ? kTextRoom : 0);
    // The origin sits on the last pixel row or column where the code runs
    // backwards, so that its first module is inside the picture.
    if (angle == 0) {
        FBarCode->Left = 0;
        FBarCode->Top = 0;
    } else if (angle == 90) {
        FBarCode->Left = 0;
        FBarCode->Top = Height - 1;
    } else if (angle == 180) {
        FBarCode->Left = Width - 1;
        FBarCode->Top = Height - 1;
    } else {
        FBarCode->Left = Width - 1;
        FBarCode->Top = 0;
    }

    // The picture stands in for a metafile: what is not drawn stays clear.
    // A picture only as large as a page could want: stored geometry decides
    // its size, and a damaged file must not claim gigabytes.
    constexpr int64_t maxPixels = 16'000'000;
    TBitmap picture;
    if (Width > 0 && Height > 0 && static_cast<int64_t>(Width) * Height <= maxPixels) {
        picture.SetSize(Width, Height);
        TCanvas* pc = picture.GetCanvas();
        pc->GetBrush()->SetColor(kUnpainted);
        pc->FillRect(TRect{0, 0, Width, Height});
        FBarCode->DrawBarcode(pc);
        if (Param.cShowText) DrawHumanText(pc, text, angle, Width, Height);
        picture.SetTransparentColor(kUnpainted);
        picture.SetTransparent(true);
    }

    ScaleCoordinates();
    ShowBackground();
    // The picture covers the object's own rectangle, pixel for pixel at scale 1.
    if (!picture.GetEmpty()) canvas->StretchDraw(TRect{Left, Top, Left + Width, Top + Height}, &picture);
    ShowFrame();
    RestoreCoordinates();
}

void TrpBarCodeView::Print(TStream* stream)
{
    AttachCanvas(Canvas);
    Memo1->Assign(Memo);
    EnterRect();
    if (rpLanguage.RunScript) rpLanguage.RunScript(Script);
    if (!Visible) return;
    if (Memo1->GetCount() > 0 && IsReference(Memo1->Get(0)) && rpLanguage.Calc)
        Memo1->Put(0, VarToStr(rpLanguage.Calc(Memo1->Get(0))));
    WriteTypeHeader(stream);
    SaveToStream(stream);
}

void TrpBarCodeView::LoadFromStream(TStream* stream)
{
    TrpView::LoadFromStream(stream);
    // A prepared object draws the text it was printed with.
    if (IsPrepared) Memo->Assign(Memo1);
    Param.cCheckSum = rpReadByte(stream);
    Param.cShowText = rpReadByte(stream);
    Param.cReserved = rpReadByte(stream);
    Param.cType = rpReadByte(stream);
    Param.cModul = rpReadInt(stream);
    Param.cRatio = ReadDouble(stream);
    Param.cAngle = ReadDouble(stream);
    // The editor sets a quarter turn; an angle beyond a full turn could not
    // be drawn (its tenths of a degree overflow).
    if (!std::isfinite(Param.cRatio) || !std::isfinite(Param.cAngle) || std::fabs(Param.cRatio) > 1000 ||
        std::fabs(Param.cAngle) > 360 || Param.cType >= bcTypeCount)
        throw EReadError("Stream read error: barcode type, ratio or angle out of range");
}

void TrpBarCodeView::SaveToStream(TStream* stream)
{
    TrpView::SaveToStream(stream);
    rpWriteByte(stream, Param.cCheckSum);
    rpWriteByte(stream, Param.cShowText);
    rpWriteByte(stream, Param.cReserved);
    rpWriteByte(stream, Param.cType);
    rpWriteInt(stream, Param.cModul);
    WriteDouble(stream, Param.cRatio);
    WriteDouble(stream, Param.cAngle);
}

// ---------------------------------------------------------------------------
// The editor

TrpBarCodeForm::TrpBarCodeForm(TComponent* owner) : TrpObjEditorForm(owner)
{
    SetName("rpBarCodeForm");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(290);
    SetClientHeight(200);
    SetCaption("Barcode editor");

    Label1 = rpNewControl<TLabel>(this, this, "Label1", 8, 8, 60, 16);
    Label1->SetCaption("&Code");
    M1 = rpNewControl<TEdit>(this, this, "M1", 8, 26, 232, 21);
    M1->SetText("0");
    DBBtn = rpNewControl<TrpSpeedButton>(this, this, "DBBtn", 244, 28, 17, 17);
    DBBtn->SetCaption("D");
    DBBtn->SetHint("Insert DB field");
    DBBtn->OnClick = [this](TObject* s) { DBBtnClick(s); };
    VarBtn = rpNewControl<TrpSpeedButton>(this, this, "VarBtn", 264, 28, 17, 17);
    VarBtn->SetCaption("V");
    VarBtn->SetHint("Insert variable");
    VarBtn->OnClick = [this](TObject* s) { VarBtnClick(s); };

    Label2 = rpNewControl<TLabel>(this, this, "Label2", 8, 54, 120, 16);
    Label2->SetCaption("&Type of barcode");
    cbType = rpNewControl<TComboBox>(this, this, "cbType", 8, 72, 272, 21);
    cbType->SetStyle(TComboBoxStyle::csDropDownList);
    for (const TrpBarCodeTypeInfo& t : rpBarCodeTypes) cbType->GetItems()->Add(t.Name);
    cbType->SetItemIndex(0);

    GroupBox1 = rpNewControl<TGroupBox>(this, this, "GroupBox1", 8, 100, 132, 60);
    GroupBox1->SetCaption("Options");
    ckCheckSum = rpNewControl<TCheckBox>(this, GroupBox1, "ckCheckSum", 8, 16, 116, 17);
    ckCheckSum->SetCaption("Check&sum");
    ckViewText = rpNewControl<TCheckBox>(this, GroupBox1, "ckViewText", 8, 36, 116, 17);
    ckViewText->SetCaption("&Human readable");

    GroupBox2 = rpNewControl<TGroupBox>(this, this, "GroupBox2", 148, 100, 132, 60);
    GroupBox2->SetCaption("Rotation");
    RB1 = rpNewControl<TRadioButton>(this, GroupBox2, "RB1", 8, 16, 56, 17);
    RB1->SetCaption("0°");
    RB2 = rpNewControl<TRadioButton>(this, GroupBox2, "RB2", 68, 16, 56, 17);
    RB2->SetCaption("90°");
    RB3 = rpNewControl<TRadioButton>(this, GroupBox2, "RB3", 8, 36, 56, 17);
    RB3->SetCaption("180°");
    RB4 = rpNewControl<TRadioButton>(this, GroupBox2, "RB4", 68, 36, 56, 17);
    RB4->SetCaption("270°");

    // The picture the designer's insert button shows.
    Image1 = rpNewControl<TImage>(this, this, "Image1", 8, 168, 16, 16);
    Image1->SetVisible(false);
    TBitmap* glyph = Image1->GetPicture()->GetBitmap();
    glyph->SetSize(16, 16);
    for (int x : {2, 3, 5, 8, 9, 11, 13})
        for (int y = 2; y < 14; ++y) glyph->GetCanvas()->SetPixel(x, y, clBlack);

    bOk = rpNewControl<TButton>(this, this, "bOk", 124, 168, 75, 25);
    bOk->SetCaption("OK");
    bOk->SetDefault(true);
    bOk->OnClick = [this](TObject* s) { bOkClick(s); };
    bCancel = rpNewControl<TButton>(this, this, "bCancel", 205, 168, 75, 25);
    bCancel->SetCaption("Cancel");
    bCancel->Cancel = true;
    bCancel->ModalResult = mrCancel;

    OnActivate = [this](TObject* s) { FormActivate(s); };
}

void TrpBarCodeForm::FormActivate(TObject*)
{
    if (M1->CanFocus()) M1->SetFocus();
}

bool TrpBarCodeForm::ShowEditor(TrpView* view)
{
    auto* v = dynamic_cast<TrpBarCodeView*>(view);
    if (!v) return false;
    if (v->Memo->GetCount() > 0) M1->SetText(v->Memo->Get(0));
    cbType->SetItemIndex(v->Param.cType < bcTypeCount ? v->Param.cType : -1);
    ckCheckSum->SetChecked(v->Param.cCheckSum != 0);
    ckViewText->SetChecked(v->Param.cShowText != 0);
    const double angle = v->Param.cAngle;
    (angle == 0 ? RB1 : angle == 90 ? RB2 : angle == 180 ? RB3 : RB4)->SetChecked(true);
    if (ShowModal() != mrOk) return false;
    v->Memo->Clear();
    v->Memo->Add(M1->GetText());
    v->Param.cCheckSum = ckCheckSum->GetChecked() ? 1 : 0;
    v->Param.cShowText = ckViewText->GetChecked() ? 1 : 0;
    if (cbType->GetItemIndex() >= 0) v->Param.cType = static_cast<uint8_t>(cbType->GetItemIndex());
    v->Param.cAngle = RB1->GetChecked() ? 0 : RB2->GetChecked() ? 90 : RB3->GetChecked() ? 180 : 270;
    return true;
}

void TrpBarCodeForm::bOkClick(TObject*)
{
    TBarCode code(nullptr);
    // A reference is computed when the report prints: the symbology is
    // checked with a sample code.
    code.Checksum = ckCheckSum->GetChecked();
    code.Typ = static_cast<TBarcodeType>(cbType->GetItemIndex() < 0 ? 0 : cbType->GetItemIndex());
    code.Text = IsReference(M1->GetText()) ? DefaultCode(code.Typ, code.Checksum) : M1->GetText();
    TBitmap probe;
    probe.SetSize(16, 16);
    try {
        code.DrawBarcode(probe.GetCanvas());
    } catch (const std::exception&) {
        Application->MessageBox("Error in barcode", "Error", MB_OK | MB_ICONERROR);
        return;
    }
    SetModalResult(mrOk);
}

void TrpBarCodeForm::DBBtnClick(TObject*)
{
    std::string name;
    if (rpPickLists.PickField && rpPickLists.PickField(name) && !name.empty()) M1->SetText("[" + name + "]");
    if (M1->CanFocus()) M1->SetFocus();
}

void TrpBarCodeForm::VarBtnClick(TObject*)
{
    std::string name;
    if (rpPickLists.PickVariable && rpPickLists.PickVariable(name) && !name.empty()) M1->SetText("[" + name + "]");
    if (M1->CanFocus()) M1->SetFocus();
}

// ---------------------------------------------------------------------------
// Registration

namespace {

TrpBarCodeForm* gBarCodeForm = nullptr;

}  // namespace

TrpBarCodeObject::TrpBarCodeObject(TComponent* owner) : TComponent(owner)
{
    rpBarCodeStartup();
}

void rpBarCodeStartup()
{
    static bool registered = false;
    if (!gBarCodeForm) gBarCodeForm = new TrpBarCodeForm(nullptr);
    if (registered) return;
    registered = true;
    // The registry keeps the button picture for the whole run.
    static TBitmap* buttonBmp = new TBitmap;
    buttonBmp->Assign(gBarCodeForm->Image1->GetPicture()->GetBitmap());
    rpRegisterAddInObject("TrpBarCodeView", [] { return new TrpBarCodeView; }, buttonBmp,
                          "Insert Barcode object", [] { return static_cast<TrpObjEditorForm*>(rpBarCodeForm()); });
}

void rpBarCodeShutdown()
{
    delete gBarCodeForm;
    gBarCodeForm = nullptr;
}

TrpBarCodeForm* rpBarCodeForm()
{
    return gBarCodeForm;
}
