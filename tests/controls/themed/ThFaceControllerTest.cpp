// Control states and restyling from style definitions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "controls/themed/ThFXCaption.h"
#include "controls/themed/ThFaceController.h"
#include "gui/GuiTest.h"
#include "support/ChildProcess.h"
#include "support/CraftedPictures.h"
#include "support/PictureTests.h"

namespace {

// A control with a colour, a font and the state interfaces.
class StyledControl : public TControl, public IThPublished, public IThFaceClient, public IThEditState {
public:
    StyledControl() : TControl(nullptr) {}
    std::vector<TThPublishedProperty> GetPublishedProperties() override {
        std::vector<TThPublishedProperty> p(5);
        p[0] = {"Color", "TColor", TThPropKind::pkInteger, [this](int64_t v) { ColorValue = TColor(v); }, {}, {}, {}};
        p[1] = {"Font", "TFont", TThPropKind::pkClass, {}, {}, {}, [this] { return static_cast<TObject*>(&FontValue); }};
        p[2] = {"Hint", "String", TThPropKind::pkString, {}, [this](const std::string& v) { HintValue = v; }, {}, {}};
        p[3] = {"Glyph", "TBitmap", TThPropKind::pkClass, {}, {}, {}, [this] { return static_cast<TObject*>(&GlyphValue); }};
        p[4] = {"Icon", "TIcon", TThPropKind::pkClass, {}, {}, {}, [this] { return static_cast<TObject*>(&IconValue); }};
        return p;
    }
    std::vector<std::string> GetClassChain() override { return {"TStyledControl", "TThCustomControl"}; }
    bool IsFocusedState() override { return Focused; }
    bool IsMouseAboveState() override { return MouseAbove; }
    bool IsTransparentState() override { return false; }
    bool IsCtlXPState() override { return true; }
    bool IsCtl3DState() override { return true; }
    bool IsEnabledState() override { return Enabled; }
    TColor GetColorState() override { return ColorValue; }
    bool IsModifiedState() override { return false; }
    bool IsReadOnlyState() override { return ReadOnly; }
    bool IsWrongDataState() override { return WrongData; }

    TColor ColorValue = clWhite;
    TFont FontValue;
    TBitmap GlyphValue;
    TIcon IconValue;
    std::string HintValue;
    bool Focused = false, MouseAbove = false, Enabled = true, ReadOnly = false, WrongData = false;
};

class ThFaceControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThStatesStartup();
        Dir = std::filesystem::temp_directory_path() / ("thstyle-" + std::to_string(::getpid()));
        std::filesystem::create_directories(Dir);
        Manager = std::make_unique<TThStyleManager>(nullptr);
        Manager->IniCtrl->IniPrefix = TThPathPrefix::ppFixed;
        Manager->IniCtrl->SetIniFile((Dir / "estilos.ini").string());
        Manager->IniCtrl->SetTarget(TThIniTarget::itMemIniFile);
        Controller.StyleManager = Manager.get();
    }
    void TearDown() override {
        Manager.reset();
        std::filesystem::remove_all(Dir);
        ThStatesShutdown();
    }
    void Style(const std::string& section, const std::string& key, const std::string& value) {
        Manager->IniCtrl->WriteString(section, key, value);
        if (Manager->Sections.IndexOf(section) < 0) Manager->Sections.Add(section);
    }
    // A manager of the style file, held in memory, with the sections named.
    static std::unique_ptr<TThStyleManager> ManagerOf(const std::filesystem::path& file,
                                                      std::initializer_list<const char*> sections) {
        auto manager = std::make_unique<TThStyleManager>(nullptr);
        manager->IniCtrl->IniPrefix = TThPathPrefix::ppFixed;
        manager->IniCtrl->Common = true;
        manager->IniCtrl->SetIniFile(file.string());
        manager->IniCtrl->SetTarget(TThIniTarget::itMemIniFile);
        for (const char* section : sections) manager->Sections.Add(section);
        return manager;
    }
    std::filesystem::path Dir;
    std::unique_ptr<TThStyleManager> Manager;
    TThFaceController Controller{nullptr};
};

std::string NameOf(const TThStatePattern& p) {
    for (int i = 0; i < PredefinedStateCount(); ++i) {
        TThStatePattern q;
        GetPredefinedPattern(i, q);
        if (SamePattern(p, q)) return PredefinedStateName(i);
    }
    return "?";
}

}  // namespace

TEST_F(ThFaceControllerTest, StatesReduceByPriority) {
    struct Case {
        bool disabled, wrongData, focused, modified, down, mouseAbove, readOnly;
        const char* name;
    };
    const Case cases[] = {
        {true, false, true, false, false, true, false, "Disabled"},
        {false, true, true, false, false, false, false, "Error"},
        {false, false, true, true, true, true, true, "Focused"},
        {false, false, false, false, false, true, true, "ReadOnly"},
        {false, false, false, false, true, true, false, "Hot"},
        {false, false, false, true, true, false, false, "Pressed"},
        {false, false, false, true, false, false, false, "Modified"},
        {false, false, false, false, false, false, false, "Normal"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameOf(ReduceState(c.disabled, c.wrongData, c.focused, c.modified, c.down, c.mouseAbove, c.readOnly)),
                  c.name);
    StyledControl control;
    control.Focused = true;
    control.WrongData = true;
    EXPECT_EQ(NameOf(Controller.GetControlState(&control)), "Error");
    // A control without the interfaces counts as disabled and has no colour.
    TControl bare(nullptr);
    EXPECT_EQ(NameOf(Controller.GetControlState(&bare)), "Disabled");
    EXPECT_EQ(Controller.GetStateColor(&bare), clBackground);
    EXPECT_EQ(Controller.GetStateColor(&control), clWhite);
}

TEST_F(ThFaceControllerTest, SettingsPerState) {
    StyledControl control;
    auto item = std::make_unique<TThStateItem>();
    item->Pattern = ReduceState(false, false, true, false, false, false, false);
    auto* colour = new TThColorObject(nullptr);
    colour->SetColor(clYellow);
    item->Settings.emplace_back(colour);
    item->Settings.emplace_back(new TThFxCaption(nullptr));
    Controller.States.push_back(std::move(item));
    EXPECT_EQ(FindSettingIndex(*Controller.States[0], 7), 0);
    EXPECT_EQ(FindSettingIndex(*Controller.States[0], 2), 1);   // an effect caption is a 3-D caption
    EXPECT_EQ(FindSettingIndex(*Controller.States[0], 6), -1);
    EXPECT_EQ(FindSettingIndex(*Controller.States[0], 0), -1);
    EXPECT_EQ(Controller.GetStateColor(&control), clWhite);
    control.Focused = true;
    EXPECT_EQ(Controller.GetStateColor(&control), clYellow);
    EXPECT_NE(Controller.GetState3DCaption(&control), nullptr);
    EXPECT_EQ(Controller.GetStateBevel(&control), nullptr);

    Controller.RegisterControl(&control);
    EXPECT_EQ(Controller.Controls.size(), 1u);
    Controller.UnregisterControl(&control);
    EXPECT_TRUE(Controller.Controls.empty());
}

TEST_F(ThFaceControllerTest, MergedSectionsOverrideInOrder) {
    Style("(Default)", "Color:TColor", "clRed");
    Style("(Default)", "Hint:String", "padrão");
    Style("(Default)", "Font.Height:Integer", "-20");
    Style("Blue", "Color:TColor", "clBlue");
    Style("Blue", "Font.Color:TColor", "clNavy");
    Style("Blue|Big", "Font.Height:Integer", "-30");
    Style("Blue|Big", "Color", "clLime");               // no type name: skipped
    Style("Blue|Big", "_StyleKind:integer", "3");
    StyledControl control;
    LoadStyle(Manager.get(), &control, "Blue", "Big");
    EXPECT_EQ(control.ColorValue, clBlue);
    EXPECT_EQ(control.HintValue, "padrão");
    EXPECT_EQ(control.FontValue.GetColor(), clNavy);
    EXPECT_EQ(control.FontValue.GetHeight(), -30);
    // The work section is gone again.
    TStringList temp;
    Manager->IniCtrl->ReadSectionValues("...Temp", &temp);
    EXPECT_EQ(temp.GetCount(), 0);
}

// Every ancestor of a section is merged, the default section first and the
// section itself last, whatever the name's shape.
TEST_F(ThFaceControllerTest, AncestorsMergeFromTheDefaultSectionDown) {
    struct Case {
        const char* Style;
        const char* SubStyle;
        std::vector<const char*> Chain;   // root first; each sets the hint, the last one wins
    };
    const Case cases[] = {
        {"A", "", {"(Default)", "A"}},
        {"A", "B", {"(Default)", "A", "A|B"}},
        {"A|B", "C", {"(Default)", "A", "A|B", "A|B|C"}},
        {"A||B", "", {"(Default)", "A", "A|", "A||B"}},
        {"(Default)", "X", {"(Default)", "(Default)|X"}},
    };
    for (const Case& c : cases) {
        Manager->IniCtrl->EraseSection("(Default)");
        Style("(Default)", "Color:TColor", "clRed");
        StyledControl control;
        for (size_t i = 0; i < c.Chain.size(); ++i) {
            Style(c.Chain[i], "Hint:String", c.Chain[i]);
            if (i + 1 < c.Chain.size()) Style(c.Chain[i], "Font.Height:Integer", std::to_string(-10 - int(i)));
        }
        LoadStyle(Manager.get(), &control, c.Style, c.SubStyle);
        const int last = int(c.Chain.size()) - 1;
        EXPECT_EQ(control.HintValue, c.Chain[last]) << c.Style << " " << c.SubStyle;
        EXPECT_EQ(control.FontValue.GetHeight(), -10 - (last - 1)) << c.Style << " " << c.SubStyle;
        EXPECT_EQ(control.ColorValue, clRed) << c.Style << " " << c.SubStyle;
        for (const char* n : c.Chain) Manager->IniCtrl->EraseSection(n);
    }
    // A parent named in Visited (in any case) is left out with its own
    // ancestors.
    Style("A", "Hint:String", "A");
    Style("A|B", "Color:TColor", "clBlue");
    Manager->Visited.Clear();
    Manager->Visited.Add("a");
    MergeSection(Manager.get(), "A|B", "Junto");
    TStringList merged;
    Manager->IniCtrl->ReadSectionValues("Junto", &merged);
    ASSERT_EQ(merged.GetCount(), 1);
    EXPECT_EQ(merged.Get(0), "Color:TColor=clBlue");
}

// A section name from a style file may hold any number of '|': its ancestors
// are merged all the same, without running out of stack or time (each
// level's name was read from the style file and case-folded whole, so that
// two hundred thousand levels took minutes).
TEST_F(ThFaceControllerTest, DeeplyNestedSectionNameIsMerged) {
    for (const int depth : {20000, 200000}) {
        SCOPED_TRACE(depth);
        std::string deep = "Fundo";
        for (int i = 0; i < depth; ++i) deep += "|x";
        Style("(Default)", "Color:TColor", "clRed");
        Style("Fundo", "Font.Height:Integer", "-25");
        Style("Fundo|x|x", "Font.Color:TColor", "clNavy");
        Style(deep, "Hint:String", "fundo");
        const int code = childprocess::Run(
            [&] {
                StyledControl control;
                LoadStyle(Manager.get(), &control, deep, "");
                return control.ColorValue == clRed && control.FontValue.GetHeight() == -25 &&
                               control.FontValue.GetColor() == clNavy && control.HintValue == "fundo"
                           ? 0
                           : 1;
            },
            60, size_t(1) << 30);
        EXPECT_EQ(code, 0);
    }
}

// The ancestors of a name are found in any case, in an INI file read each
// time or held in memory, under the user's own prefix too (one holding a
// '|' itself); an ancestor missing from the chain is passed over.
TEST_F(ThFaceControllerTest, AncestorsAreFoundInEveryKindOfStore) {
    const struct {
        TThIniTarget Target;
        bool Common;
        const char* User;
    } stores[] = {
        {TThIniTarget::itMemIniFile, true, ""},
        {TThIniTarget::itIniFile, true, ""},
        {TThIniTarget::itMemIniFile, false, "ana"},
        {TThIniTarget::itIniFile, false, "a|b"},
    };
    int serial = 0;
    for (const auto& store : stores) {
        SCOPED_TRACE(std::string(store.User) + (store.Target == TThIniTarget::itIniFile ? " ini" : " mem"));
        TThStyleManager manager(nullptr);
        manager.IniCtrl->IniPrefix = TThPathPrefix::ppFixed;
        manager.IniCtrl->SetIniFile((Dir / ("lojas" + std::to_string(++serial) + ".ini")).string());
        manager.IniCtrl->SetTarget(store.Target);
        manager.IniCtrl->Common = store.Common;
        manager.IniCtrl->User = store.User;
        manager.IniCtrl->WriteString("(Default)", "Color:TColor", "clRed");
        manager.IniCtrl->WriteString("(Default)", "Hint:String", "padrão");
        manager.IniCtrl->WriteString("azul", "Font.Height:Integer", "-25");
        manager.IniCtrl->WriteString("Azul|Grande|x", "Hint:String", "grande");
        manager.IniCtrl->WriteString("Outro|Grande", "Color:TColor", "clLime");
        StyledControl control;
        LoadStyle(&manager, &control, "AZUL|grande", "X");
        EXPECT_EQ(control.ColorValue, clRed);
        EXPECT_EQ(control.FontValue.GetHeight(), -25);
        EXPECT_EQ(control.HintValue, "grande");
    }
}

// A style of twenty thousand keys loads at once, from a style file held in
// memory or read from disk: merging it wrote each key into the work
// section, and each new key read the whole style file again (and, on disk,
// wrote it), so that restyling the control took minutes.
TEST_F(ThFaceControllerTest, AStyleOfManyKeysLoadsAtOnce) {
    const std::filesystem::path file = Dir / "muitas.ini";
    std::string text = "[(Default)]\nColor:TColor=clRed\nHint:String=padrão\n[Muitas]\n";
    for (int i = 0; i < 20000; ++i) text += "Chave" + std::to_string(i) + ":String=" + std::to_string(i) + "\n";
    text += "Hint:String=muitas\n";
    std::ofstream(file) << text;
    for (const TThIniTarget target : {TThIniTarget::itMemIniFile, TThIniTarget::itIniFile}) {
        SCOPED_TRACE(target == TThIniTarget::itIniFile ? "ini" : "mem");
        const int code = childprocess::Run(
            [&] {
                const auto manager = ManagerOf(file, {"(Default)", "Muitas"});
                manager->IniCtrl->SetTarget(target);
                StyledControl control;
                LoadStyle(manager.get(), &control, "Muitas", "");
                TStringList temp;
                manager->IniCtrl->ReadSectionValues("...Temp", &temp);
                return control.ColorValue == clRed && control.HintValue == "muitas" && temp.GetCount() == 0 ? 0 : 1;
            },
            60);
        EXPECT_EQ(code, 0);
    }
    // The style file on disk keeps its sections, and no work section.
    std::ifstream in(file);
    const std::string after(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(after.compare(0, text.size(), text), 0);
    EXPECT_EQ(after.find("...Temp"), std::string::npos);
}

// A line without a key in a style file ("=value") sets nothing; the rest of
// the style still loads.
TEST_F(ThFaceControllerTest, LineWithoutKeyInAStyleFileIsPassedOver) {
    const std::filesystem::path file = Dir / "sem-chave.ini";
    std::ofstream(file) << "[(Default)]\n=1\nColor:TColor=clRed\n[Blue]\n = x\nHint:String=azul\n";
    const auto manager = ManagerOf(file, {"(Default)", "Blue"});
    StyledControl control;
    EXPECT_NO_THROW(LoadStyle(manager.get(), &control, "Blue", ""));
    EXPECT_EQ(control.ColorValue, clRed);
    EXPECT_EQ(control.HintValue, "azul");
}

namespace {

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        text.push_back(digits[static_cast<uint8_t>(c) >> 4]);
        text.push_back(digits[static_cast<uint8_t>(c) & 15]);
    }
    return text;
}

}  // namespace

// A style's bitmap or icon (hexadecimal in the style file) is read within
// 50 megapixels, refused from its header when it declares more: a bitmap's
// run-length rows or an icon's PNG claim a quarter of a gigabyte or more in
// a hundred bytes. Pictures within the bound are read.
TEST_F(ThFaceControllerTest, PicturesOfAStyleAreHeldToTheBound) {
    struct Case {
        const char* Section;
        const char* Key;
        std::string Bytes;
        const char* Message;
    };
    const Case refused[] = {
        {"Bitmap", "Glyph:TBitmap", crafted::RunLengthBmp(8192, 8192),
         "Imagem Bitmap de 8192 x 8192 pixels: maior do que o permitido"},
        {"Icon", "Icon:TIcon", crafted::IconHolding(crafted::Png(30000, 30000)),
         "Ícone de 30000 x 30000 pixels: maior do que o permitido"},
    };
    StyledControl control;
    for (const Case& c : refused) {
        Style(c.Section, c.Key, Hex(c.Bytes));
        EXPECT_EQ(picturetests::RefusedAsTooLarge([&] { LoadStyle(Manager.get(), &control, c.Section, ""); }, c.Message),
                  0)
            << c.Key;
    }
    Style("Small", "Glyph:TBitmap", Hex(crafted::RunLengthBmp(20, 10)));
    LoadStyle(Manager.get(), &control, "Small", "");
    EXPECT_EQ(control.GlyphValue.GetWidth(), 20);
}

// A value that is no colour or number raises the platform's conversion
// error to the caller, and the work section goes with it (it stayed in the
// style file); so for a style refused for a picture beyond the bound.
TEST_F(ThFaceControllerTest, ARefusedStyleLeavesNoWorkSection) {
    Style("(Default)", "Hint:String", "padrão");
    const std::pair<const char*, const char*> ruins[] = {
        {"Color:TColor", "notacolour"}, {"Font.Color:TColor", "$zz"}, {"Font.Height:Integer", "alto"}};
    StyledControl control;
    for (const auto& [chave, valor] : ruins) {
        SCOPED_TRACE(chave);
        Style("Ruim", chave, valor);
        EXPECT_THROW(LoadStyle(Manager.get(), &control, "Ruim", ""), EConvertError);
        TStringList temp;
        Manager->IniCtrl->ReadSectionValues("...Temp", &temp);
        EXPECT_EQ(temp.GetCount(), 0);
        Manager->IniCtrl->EraseSection("Ruim");
    }

    Style("Grande", "Glyph:TBitmap", Hex(crafted::RunLengthBmp(8192, 8192)));
    const int code = childprocess::Run(
        [&] {
            try {
                LoadStyle(Manager.get(), &control, "Grande", "");
            } catch (const EGraphicTooLarge&) {
                TStringList left;
                Manager->IniCtrl->ReadSectionValues("...Temp", &left);
                return left.GetCount() == 0 ? 0 : 2;
            }
            return 1;
        },
        60, size_t(256) << 20);
    EXPECT_EQ(code, 0);
}

TEST_F(ThFaceControllerTest, StateStylesAndClassSections) {
    Style("(Default)", "Color:TColor", "clSilver");
    Style("Base", "Color:TColor", "clGreen");
    Style("Base|Quente", "Color:TColor", "clMaroon");
    Controller.StyleName = "Base";
    StyledControl control;

    // Normal loads the base style, even with a state item for Normal.
    auto normal = std::make_unique<TThStateItem>();
    normal->Pattern = ReduceState(false, false, false, false, false, false, false);
    auto* other = new TThStyleObject(nullptr);
    other->SetStyleName("Quente");
    normal->Settings.emplace_back(other);
    Controller.States.push_back(std::move(normal));
    Controller.ApplyStyle(&control);
    EXPECT_EQ(control.ColorValue, clGreen);

    // Hot with a style object: the sub-style.
    auto hot = std::make_unique<TThStateItem>();
    hot->Pattern = ReduceState(false, false, false, false, false, true, false);
    auto* warm = new TThStyleObject(nullptr);
    warm->SetStyleName("Quente");
    hot->Settings.emplace_back(warm);
    Controller.States.push_back(std::move(hot));
    control.MouseAbove = true;
    Controller.ApplyStyle(&control);
    EXPECT_EQ(control.ColorValue, clMaroon);

    // A state item without a style object changes nothing.
    auto focused = std::make_unique<TThStateItem>();
    focused->Pattern = ReduceState(false, false, true, false, false, false, false);
    Controller.States.push_back(std::move(focused));
    control.MouseAbove = false;
    control.Focused = true;
    control.ColorValue = clWhite;
    Controller.ApplyStyle(&control);
    EXPECT_EQ(control.ColorValue, clWhite);
    // A section for the control's class is chosen over the plain style.
    Style("Base.TStyledControl", "Hint:String", "da classe");
    LoadStyle(Manager.get(), &control, "Base", "");
    EXPECT_EQ(control.HintValue, "da classe");
    EXPECT_EQ(control.ColorValue, clSilver);   // it inherits from (Default) only
    control.ColorValue = clWhite;
    // Suspended: nothing at all.
    Controller.Suspended = true;
    control.Focused = false;
    Controller.ApplyStyle(&control);
    EXPECT_EQ(control.ColorValue, clWhite);
}

// An encoded style file applies its real values, in a file on disk or held
// in memory, in either scrambling: the merge read the values as stored and
// encoded them a second time, so that the control took garbled ones.
TEST_F(ThFaceControllerTest, AnEncodedStyleAppliesItsRealValues) {
    const struct {
        TThIniTarget Target;
        TThIniCryptMode Mode;
    } stores[] = {
        {TThIniTarget::itMemIniFile, TThIniCryptMode::icmKey},
        {TThIniTarget::itIniFile, TThIniCryptMode::icmKey},
        {TThIniTarget::itIniFile, TThIniCryptMode::icmTextKey},
    };
    int serial = 0;
    for (const auto& store : stores) {
        SCOPED_TRACE(++serial);
        TThStyleManager manager(nullptr);
        manager.IniCtrl->IniPrefix = TThPathPrefix::ppFixed;
        manager.IniCtrl->SetIniFile((Dir / ("cifrado" + std::to_string(serial) + ".ini")).string());
        manager.IniCtrl->SetTarget(store.Target);
        manager.IniCtrl->CryptMode = store.Mode;
        manager.IniCtrl->Encoded = true;
        manager.IniCtrl->WriteString("(Default)", "Hint:String", "padrão");
        manager.IniCtrl->WriteString("Azul", "Color:TColor", "$00123456");
        manager.IniCtrl->WriteString("Azul", "Hint:String", "Observação à direita");
        manager.IniCtrl->WriteString("Azul", "Glyph:TBitmap", Hex(crafted::RunLengthBmp(20, 10)));
        manager.IniCtrl->WriteString("Azul|Grande", "Font.Height:Integer", "-30");
        StyledControl control;
        LoadStyle(&manager, &control, "Azul", "Grande");
        EXPECT_EQ(control.ColorValue, TColor(0x123456));
        EXPECT_EQ(control.HintValue, "Observação à direita");
        EXPECT_EQ(control.GlyphValue.GetWidth(), 20);
        EXPECT_EQ(control.FontValue.GetHeight(), -30);
        // A section applied as it stands reads its values as well.
        StyledControl plain;
        LoadStyle(&manager, &plain, "Azul", "", false);
        EXPECT_EQ(plain.ColorValue, TColor(0x123456));
        EXPECT_EQ(plain.HintValue, "Observação à direita");
    }
}

// Loading styles from a style file on disk leaves the file as it was: the
// work section left a blank line behind where it had stood.
TEST_F(ThFaceControllerTest, LoadingStylesLeavesTheFileAsItWas) {
    const std::filesystem::path file = Dir / "estilos-disco.ini";
    for (const char* text : {"[(Default)]\nColor:TColor=clRed\n[Azul]\nHint:String=azul\n",
                             "[(Default)]\nColor:TColor=clRed\n\n[Azul]\nHint:String=azul\n\n"}) {
        SCOPED_TRACE(text);
        std::ofstream(file) << text;
        const auto manager = ManagerOf(file, {"(Default)", "Azul"});
        manager->IniCtrl->SetTarget(TThIniTarget::itIniFile);
        StyledControl control;
        for (int i = 0; i < 3; ++i) LoadStyle(manager.get(), &control, "Azul", "");
        EXPECT_EQ(control.HintValue, "azul");
        std::ifstream in(file);
        const std::string after(std::istreambuf_iterator<char>(in), {});
        const std::string expected(text);
        EXPECT_EQ(after, expected.substr(0, expected.find_last_not_of('\n') + 2));
    }
}
