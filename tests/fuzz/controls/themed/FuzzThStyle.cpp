// Style definitions of the themed framework: any bytes as the style file,
// every section (up to a bound) loaded onto a control with and without a
// sub-style, merged with its ancestors and applied, its values read plain
// and read encoded. Every load ends, setting
// what it can or raising the platform's conversion error (a value that is no
// number), nothing else, and leaves no work section behind.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "controls/themed/ThFaceController.h"
#include "rtl/SysUtils.h"
#include "support/FuzzSeeds.h"

namespace {

std::string FileName() {
    static const std::string name = "/tmp/quorvia-fuzz-thstyle-" + std::to_string(::getpid()) + ".ini";
    return name;
}

// A control with a colour, a font and a text to be styled.
class StyledControl : public TControl, public IThPublished {
public:
    StyledControl() : TControl(nullptr) {}
    std::vector<TThPublishedProperty> GetPublishedProperties() override {
        std::vector<TThPublishedProperty> p(3);
        p[0] = {"Color", "TColor", TThPropKind::pkInteger, [this](int64_t v) { ColorValue = TColor(v); }, {}, {}, {}};
        p[1] = {"Font", "TFont", TThPropKind::pkClass, {}, {}, {}, [this] { return static_cast<TObject*>(&FontValue); }};
        p[2] = {"Hint", "String", TThPropKind::pkString, {}, [this](const std::string& v) { HintValue = v; }, {}, {}};
        return p;
    }
    std::vector<std::string> GetClassChain() override { return {"TStyledControl", "TThCustomControl"}; }

    TColor ColorValue = clWhite;
    TFont FontValue;
    std::string HintValue;
};

void Load(TThStyleManager& manager, const std::string& style, const std::string& subStyle, bool merge) {
    StyledControl control;
    try {
        LoadStyle(&manager, &control, style, subStyle, merge);
    } catch (const EConvertError&) {
    }
    if (!merge) return;
    TStringList left;
    manager.IniCtrl->ReadSectionValues("...Temp", &left);
    if (left.GetCount() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MaybeWriteFuzzSeeds({
        "[(Default)]\nColor:TColor=clRed\nHint:String=base\n[Blue]\nColor:TColor=$FF0000\n"
        "[Blue|Big]\nFont.Height:Integer=-30\nFont.Color:TColor=clNavy\n_StyleKind:integer=3\n",
        "[Base]\nColor:TColor=clGreen\n[Base.TStyledControl]\nHint:String=da classe\n"
        "[Base|Quente]\nColor:TColor=notacolour\nFont.Size:Integer=x\n[|||]\nHint=\n[A||B|]\nColor=1\n",
        "[(default)]\nFont.Style:TFontStyles=[fsBold]\n[(Default)|X|Y]\nFont.Name:TFontName=Arial\n"
        "[Font.Height]\n.:=\n[...Temp]\nColor:TColor=clLime\n",
        "[(Default)]\nColor:TColor=notacolour\nFont.Height:Integer=99999999999\nFont.Color:TColor=$zz\n"
        "[Big]\nFont.Size:Integer=grande\nHint:String=ok\n",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    {
        std::ofstream out(FileName(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ThStatesStartup();
    // As plain values, then as values stored encoded in either scrambling.
    for (int pass = 0; pass < 3; ++pass) {
        TThStyleManager manager(nullptr);
        manager.IniCtrl->Common = true;
        manager.IniCtrl->IniPrefix = TThPathPrefix::ppFixed;
        manager.IniCtrl->SetIniFile(FileName());
        manager.IniCtrl->SetTarget(TThIniTarget::itMemIniFile);
        manager.IniCtrl->Encoded = pass > 0;
        manager.IniCtrl->CryptMode = pass == 2 ? TThIniCryptMode::icmTextKey : TThIniCryptMode::icmKey;
        {
            TMemIniFile plain(FileName());
            plain.ReadSections(&manager.Sections);
        }
        const int count = std::min(manager.Sections.GetCount(), 16);
        for (int i = 0; i < count; ++i) {
            const std::string section = manager.Sections.Get(i);
            Load(manager, section, "", true);
            Load(manager, section, "Big", true);
            Load(manager, section, "", false);
        }
        Load(manager, "", "", true);
    }
    ThStatesShutdown();
    return 0;
}
