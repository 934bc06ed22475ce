// Any text as the themed settings store's INI file, read in every
// scrambling mode: every value reads without a fault, and a scrambled value
// written back reads back exactly (or is refused when written).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controls/themed/ThIniCtrl.h"
#include "support/FuzzSeeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace std::string_literals;
    MaybeWriteFuzzSeeds({
        "[Conta]\nSenha=~610A20\nTaxa=2,5\n"s,
        "[Conta]\nSenha=7: HF9SHF9S\nBin=0A0bFF\n[Outra]\nx=\"q\"\n"s,
        "[Conta]\nSenha=~\nA=~6\nB=  \xff\x01 \n"s,
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    TThIniCtrl store(nullptr);
    store.IniPrefix = TThPathPrefix::ppFixed;
    store.SetIniFile("/dev/null/quorvia-fuzz");   // never written: the folder cannot exist
    store.SetTarget(TThIniTarget::itMemIniFile);
    TStringList lines;
    lines.SetText(text);
    store.GetMemIni()->SetStrings(&lines);
    store.Encoded = data[0] & 1;
    store.CryptMode = (data[0] & 2) ? TThIniCryptMode::icmTextKey : TThIniCryptMode::icmKey;
    store.EncKey = static_cast<uint16_t>(data[0] * 257);

    TStringList sections, values;
    store.GetMemIni()->ReadSections(&sections);
    for (int i = 0; i < sections.GetCount() && i < 8; ++i) {
        const std::string section = sections.Get(i);
        store.ReadSectionValues(section, &values);
        for (int j = 0; j < values.GetCount() && j < 16; ++j) {
            const std::string ident = values.GetName(j);
            if (ident.empty()) continue;
            const std::string value = store.ReadString(section, ident, "");
            try {
                store.ReadFloat(section, ident, 0);
            } catch (const Exception&) {   // not a number
            }
            store.ReadInteger(section, ident, 0);
            TMemoryStream bytes;
            store.GetMemIni()->ReadBinaryStream(section, ident, &bytes);
            try {
                store.WriteString(section, ident, value);
            } catch (const EIniFileException&) {   // refused, not changed
                continue;
            }
            if (store.ReadString(section, ident, "") != value) std::abort();
        }
    }
    return 0;
}
