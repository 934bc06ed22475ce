#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "gui/ExtCtrls.h"
#include "gui/QtSupport.h"
#include "report/RP_BarC.h"
#include "report/RP_Stream.h"
#include "report/RpTestSupport.h"

namespace {

// Modules of a code as drawn: true for a bar pixel column.
std::vector<bool> Columns(TBarcodeType typ, const std::string& text, bool checksum)
{
    TBarCode code(nullptr);
    code.Typ = typ;
    code.Text = text;
    code.Checksum = checksum;
    TBitmap b;
    code.Height = 2;
    b.SetSize(code.GetWidth(), 3);
    code.DrawBarcode(b.GetCanvas());
    std::vector<bool> out;
    for (int x = 0; x < b.GetWidth(); ++x) out.push_back(b.GetCanvas()->GetPixel(x, 1) == clBlack);
    return out;
}

class BarCodeObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureQtApplication();
        rpDocMode = dmPrinting;   // no design marks around the object
        bitmap.SetSize(220, 220);
        canvas = bitmap.GetCanvas();
        view.SetBounds(10, 10, 50, 60);
    }
    void TearDown() override
    {
        rpDocMode = dmDesigning;
        rpLanguage = {};
    }
    bool Black(int x, int y) { return canvas->GetPixel(x, y) == clBlack; }
    int DarkIn(int x1, int y1, int x2, int y2)
    {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) n += Black(x, y);
        return n;
    }

    TBitmap bitmap;
    TCanvas* canvas = nullptr;
    TrpBarCodeView view;
};

TEST_F(BarCodeObject, NewObjectDrawsCode39WithCheckAndTextAndTakesItsWidth)
{
    EXPECT_EQ(view.Typ, otAddIn);
    EXPECT_EQ(view.BaseName, "Bar");
    EXPECT_EQ(view.Memo->GetText(), "12345678\r\n");
    EXPECT_EQ(view.Param.cType, bcCode39);
    view.Draw(canvas);
    const std::vector<bool> modules = Columns(bcCode39, "12345678", true);
    ASSERT_EQ(view.Width, static_cast<int>(modules.size()));
    EXPECT_EQ(view.Width, 11 * 13 - 1);   // start, 8 digits, check, stop
    for (int i = 0; i < view.Width; ++i) {
        EXPECT_EQ(Black(10 + i, 12), modules[i]) << i;
        EXPECT_EQ(Black(10 + i, 10 + 60 - 15), modules[i]) << i;
    }
    // The bars stop 14 pixels above the bottom; the text sits below them.
    EXPECT_EQ(DarkIn(10, 10 + 60 - 13, 10 + view.Width, 10 + 60 - 12), 0);
    EXPECT_GT(DarkIn(10, 10 + 60 - 12, 10 + view.Width, 10 + 60), 20);
}

// EAN-8 with its check digit draws the default code's first seven digits
// and their check (12345670) for a text that is no number, and for a
// reference in the designer: the eight digits of the default code, whose
// last is no check of the seven before, have no bars.
TEST_F(BarCodeObject, Ean8WithCheckDrawsTheDefaultCodesSevenDigitsAndTheirCheck)
{
    view.Param.cType = bcCodeEAN8;
    view.Param.cCheckSum = 1;
    view.Param.cShowText = 0;
    const std::vector<bool> modules = Columns(bcCodeEAN8, "12345670", false);
    ASSERT_EQ(modules.size(), 67u);
    for (const char* text : {"ABC", "[Bases.Alunos.\"MATRICULA\"]"}) {
        SCOPED_TRACE(text);
        rpDocMode = *text == '[' ? dmDesigning : dmPrinting;
        view.Memo->SetText(text);
        EXPECT_EQ(view.BarText(text), "1234567");
        rpDocMode = dmPrinting;
        view.Draw(canvas);
        ASSERT_EQ(view.Width, 67);
        for (int i = 0; i < view.Width; ++i) EXPECT_EQ(Black(10 + i, 65), modules[i]) << i;
    }
}

TEST_F(BarCodeObject, NumbersOnlyCodeOfTextEncodesTheDefault)
{
    view.Param.cType = bcCodeEAN13;
    view.Param.cShowText = 0;
    view.Memo->SetText("ABC");
    view.Draw(canvas);
    EXPECT_EQ(view.Width, 95);
    const std::vector<bool> modules = Columns(bcCodeEAN13, "12345678", true);
    for (int i = 0; i < view.Width; ++i) EXPECT_EQ(Black(10 + i, 65), modules[i]) << i;
    // The memo is kept as typed.
    EXPECT_EQ(view.Memo->Get(0), "ABC");

    struct Case {
        const char* text;
        bool number;
    };
    const Case cases[] = {{"123", true},    {"  -1.5e3", true}, {"+.5", true},  {"7.", true}, {"", false},
                          {"ABC", false},   {"12a", false},     {"1e", false},  {"-", false}, {"1 ", false},
                          {"1,5", false},   {"1E+05", true}};
    for (const Case& c : cases) EXPECT_EQ(rpIsNumberText(c.text), c.number) << '"' << c.text << '"';
    EXPECT_EQ(view.BarText("1e5"), "1e5");
    view.Param.cType = bcCode128B;
    EXPECT_EQ(view.BarText("ABC"), "ABC");
}

// A key Code 39 has no bars for (lower case, an accent, an emoji) prints
// no bars at all, where the bars of the other characters read as another
// key; the full ASCII form prints it whole.
TEST_F(BarCodeObject, AKeyCode39CannotCarryWholePrintsNoBars)
{
    view.Param.cShowText = 0;
    for (const char* key : {"23c002", "23Ç002", "23C002\xF0\x9F\x98\x80"}) {
        SCOPED_TRACE(key);
        canvas->GetBrush()->SetColor(clWhite);
        canvas->FillRect(TRect{0, 0, 220, 220});
        view.Memo->SetText(key);
        view.Draw(canvas);
        EXPECT_EQ(DarkIn(0, 0, 220, 220), 0);
    }
    // In the designer a reference shows as the sample code.
    rpDocMode = dmDesigning;
    view.Memo->SetText("[Bases.Alunos.\"MATRICULA\"]");
    EXPECT_EQ(view.BarText(view.Memo->Get(0)), "12345678");
    rpDocMode = dmPrinting;
    view.Param.cType = bcCode39Extended;
    view.Memo->SetText("23c002");
    view.Draw(canvas);
    const std::vector<bool> modules = Columns(bcCode39, "23+C002", true);
    ASSERT_EQ(view.Width, static_cast<int>(modules.size()));
    for (int i = 0; i < view.Width; ++i) EXPECT_EQ(Black(10 + i, 12), modules[i]) << i;
}

TEST_F(BarCodeObject, TurnedNinetyDegreesHeightTakesTheCodeAndTextRunsUpTheRightEdge)
{
    view.Param.cAngle = 90;
    view.Draw(canvas);
    const std::vector<bool> modules = Columns(bcCode39, "12345678", true);
    EXPECT_EQ(view.Height, static_cast<int>(modules.size()));
    EXPECT_EQ(view.Width, 50);
    // Bars run across, growing upwards from the bottom edge.
    for (int i = 0; i < view.Height; ++i) EXPECT_EQ(Black(12, 10 + view.Height - 1 - i), modules[i]) << i;
    EXPECT_EQ(DarkIn(10 + 50 - 13, 10, 10 + 50 - 12, 10 + view.Height), 0);
    EXPECT_GT(DarkIn(10 + 50 - 12, 10, 10 + 50, 10 + view.Height), 20);
}

TEST_F(BarCodeObject, StreamKeepsTheTwentyFourByteBlock)
{
    view.Name = "Bar1";
    view.Param = {0, 1, 7, bcCodeEAN8, 3, 2.5, 270.0};
    TMemoryStream s;
    view.SaveToStream(&s);
    ASSERT_GE(s.GetSize(), 24);
    s.SetPosition(s.GetSize() - 24);
    uint8_t block[24];
    s.ReadBuffer(block, 24);
    const uint8_t expected[24] = {0, 1, 7, 13, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0x40, 0, 0, 0, 0, 0, 0xE0, 0x70, 0x40};
    EXPECT_EQ(std::vector<uint8_t>(block, block + 24), std::vector<uint8_t>(expected, expected + 24));

    s.SetPosition(0);
    TrpBarCodeView copy;
    copy.LoadFromStream(&s);
    EXPECT_EQ(copy.Name, "Bar1");
    EXPECT_EQ(copy.Param.cCheckSum, 0);
    EXPECT_EQ(copy.Param.cReserved, 7);
    EXPECT_EQ(copy.Param.cType, bcCodeEAN8);
    EXPECT_EQ(copy.Param.cModul, 3);
    EXPECT_DOUBLE_EQ(copy.Param.cRatio, 2.5);
    EXPECT_DOUBLE_EQ(copy.Param.cAngle, 270.0);
    EXPECT_EQ(s.GetPosition(), s.GetSize());

    TrpBarCodeView assigned;
    assigned.Assign(&view);
    EXPECT_EQ(assigned.Param.cType, bcCodeEAN8);
    EXPECT_DOUBLE_EQ(assigned.Param.cAngle, 270.0);
}

TEST_F(BarCodeObject, AStoredAngleBeyondAFullTurnIsRefused)
{
    // The angle is the block's last eight bytes.
    const struct {
        double angle;
        bool loads;
    } cases[] = {{-270, true}, {360, true}, {-360, true}, {361, false}, {1e300, false}, {-1e300, false}};
    TMemoryStream saved;
    view.SaveToStream(&saved);
    for (const auto& c : cases) {
        TMemoryStream s;
        s.WriteBuffer(saved.Memory(), saved.GetSize());
        s.SetPosition(s.GetSize() - 8);
        s.WriteBuffer(&c.angle, 8);
        s.SetPosition(0);
        TrpBarCodeView copy;
        if (c.loads) {
            copy.LoadFromStream(&s);
            EXPECT_DOUBLE_EQ(copy.Param.cAngle, c.angle);
        } else {
            EXPECT_THROW(copy.LoadFromStream(&s), EReadError) << c.angle;
        }
    }
}

TEST_F(BarCodeObject, PrintEvaluatesABracketedFirstLineOnly)
{
    std::vector<std::string> asked;
    rpLanguage.Calc = [&asked](const std::string& e) {
        asked.push_back(e);
        return Variant(std::string("4006381333931"));
    };
    auto printed = [this](const std::string& memo) {
        view.Memo->SetText(memo);
        view.IsPrepared = true;
        TMemoryStream s;
        view.Print(&s);
        s.SetPosition(0);
        EXPECT_EQ(rpReadByte(&s), otAddIn);
        EXPECT_EQ(rpReadString(&s), "TrpBarCodeView");
        TrpBarCodeView back;
        back.IsPrepared = true;
        back.LoadFromStream(&s);
        view.IsPrepared = false;
        return back.Memo->GetText();
    };
    EXPECT_EQ(printed("[Alunos.\"MATRICULA\"]\r\nsecond"), "4006381333931\r\nsecond\r\n");
    EXPECT_EQ(asked, std::vector<std::string>{"[Alunos.\"MATRICULA\"]"});
    EXPECT_EQ(printed("literal [x]"), "literal [x]\r\n");
    EXPECT_EQ(asked.size(), 1u);

    view.Visible = false;
    rpLanguage.RunScript = [this](TStrings*) { view.Visible = false; };
    TMemoryStream s;
    view.Print(&s);
    EXPECT_EQ(s.GetSize(), 0);
}

// Works the editor from a script of actions once it is shown.
class EditorResponder : public rptest::RecordingResponder {
public:
    std::function<void(TrpBarCodeForm*)> Work;
    bool ShowModal(TCustomForm* form) override
    {
        Work(static_cast<TrpBarCodeForm*>(form));
        return true;
    }
};

TEST(BarCodeEditor, OkWritesBackCancelKeepsAndBadCodeStaysOpen)
{
    EnsureQtApplication();
    rpBarCodeStartup();
    TrpBarCodeForm* form = rpBarCodeForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetCaption(), "Barcode editor");
    EXPECT_EQ(form->cbType->GetItems()->GetCount(), 15);

    TrpBarCodeView view;
    EditorResponder r;
    bool stayedOpen = false;
    r.Work = [&](TrpBarCodeForm* f) {
        EXPECT_EQ(f->M1->GetText(), "12345678");
        EXPECT_EQ(f->cbType->GetItemIndex(), bcCode39);
        EXPECT_TRUE(f->ckCheckSum->GetChecked());
        EXPECT_TRUE(f->RB1->GetChecked());
        f->M1->SetText("abc");
        f->cbType->SetItemIndex(bcCode93);
        f->bOk->Click();
        stayedOpen = f->GetModalResult() == mrNone;
        f->cbType->SetItemIndex(bcCode128B);
        f->ckViewText->SetChecked(false);
        f->RB4->SetChecked(true);
        f->bOk->Click();
    };
    EXPECT_TRUE(form->ShowEditor(&view));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(r.Messages, std::vector<std::string>{"Error: Error in barcode"});
    EXPECT_EQ(view.Memo->GetText(), "abc\r\n");
    EXPECT_EQ(view.Param.cType, bcCode128B);
    EXPECT_EQ(view.Param.cShowText, 0);
    EXPECT_DOUBLE_EQ(view.Param.cAngle, 270.0);

    r.Work = [](TrpBarCodeForm* f) {
        EXPECT_TRUE(f->RB4->GetChecked());
        f->M1->SetText("999");
        f->bCancel->Click();
    };
    EXPECT_FALSE(form->ShowEditor(&view));
    EXPECT_EQ(view.Memo->GetText(), "abc\r\n");

    // The pick-list buttons put the chosen name in brackets. Only a field
    // list is set (a test before may have set the application's lists).
    rpPickLists = {};
    rpPickLists.PickField = [](std::string& name) {
        name = "Bases.Alunos.\"MATRICULA\"";
        return true;
    };
    form->DBBtnClick(nullptr);
    EXPECT_EQ(form->M1->GetText(), "[Bases.Alunos.\"MATRICULA\"]");
    form->VarBtnClick(nullptr);   // no variable list: unchanged
    EXPECT_EQ(form->M1->GetText(), "[Bases.Alunos.\"MATRICULA\"]");
    rpPickLists = {};

    // A reference, computed when printing, is taken in every symbology: its
    // brackets and quotes are no part of the code.
    r.Work = [](TrpBarCodeForm* f) {
        f->M1->SetText("[Bases.Alunos.\"MATRICULA\"]");
        f->cbType->SetItemIndex(bcCode39);
        f->bOk->Click();
    };
    r.Messages.clear();
    EXPECT_TRUE(form->ShowEditor(&view));
    EXPECT_EQ(r.Messages, std::vector<std::string>{});
    EXPECT_EQ(view.Memo->GetText(), "[Bases.Alunos.\"MATRICULA\"]\r\n");
    // With the check digit asked for too: the sample code is one the
    // symbology carries (EAN-8 refused the eight digits whose last is no
    // check of the seven before).
    for (int typ = 0; typ < bcTypeCount; ++typ)
        for (bool checksum : {false, true}) {
            SCOPED_TRACE(std::string(bcTypeNames[typ]) + (checksum ? " with check" : ""));
            r.Work = [typ, checksum](TrpBarCodeForm* f) {
                f->M1->SetText("[Bases.Alunos.\"MATRICULA\"]");
                f->cbType->SetItemIndex(typ);
                f->ckCheckSum->SetChecked(checksum);
                f->bOk->Click();
            };
            r.Messages.clear();
            EXPECT_TRUE(form->ShowEditor(&view));
            EXPECT_EQ(r.Messages, std::vector<std::string>{});
        }
}

TEST(BarCodeEditor, StartupRegistersTheObjectOnce)
{
    EnsureQtApplication();
    { TrpBarCodeObject placed(nullptr); }
    rpBarCodeStartup();
    int found = 0;
    for (const TrpAddInObjectInfo& info : rpAddInRegistry())
        if (info.ClassName == "TrpBarCodeView") {
            ++found;
            EXPECT_EQ(info.ButtonHint, "Insert Barcode object");
            ASSERT_NE(info.ButtonBmp, nullptr);
            EXPECT_EQ(info.ButtonBmp->GetWidth(), 16);
        }
    EXPECT_EQ(found, 1);
    std::unique_ptr<TrpView> v(rpCreateViewObject(otAddIn, "TrpBarCodeView"));
    EXPECT_NE(dynamic_cast<TrpBarCodeView*>(v.get()), nullptr);
}

}  // namespace
