// Settings files of the themed framework: any bytes as the INI file read
// through TThIniCtrl, from the file and from memory, plain and scrambled in
// both scrambling modes, and hexadecimal binary values. Every read answers a
// value or raises the platform's conversion error; nothing else.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "controls/themed/ThIniCtrl.h"
#include "rtl/SysUtils.h"
#include "support/FuzzSeeds.h"

namespace {

std::string FileName() {
    static const std::string name = "/tmp/quorvia-fuzz-thini-" + std::to_string(::getpid()) + ".ini";
    return name;
}

void ReadEverything(TThIniCtrl& ini) {
    TStringList sections;
    {
        TMemIniFile plain(FileName());
        plain.ReadSections(&sections);
    }
    for (int i = 0; i < sections.GetCount() && i < 16; ++i) {
        const std::string section = sections.Get(i);
        TStringList values;
        ini.ReadSectionValues(section, &values);
        for (int j = 0; j < values.GetCount() && j < 32; ++j) {
            const std::string name = values.GetName(j);
            ini.ReadString(section, name, "d");
            ini.ReadInteger(section, name, 7);
            try {
                ini.ReadFloat(section, name, 1.5);
            } catch (const EConvertError&) {
            }
            if (TThMemIniFile* mem = ini.GetMemIni()) {
                TMemoryStream stream;
                if (mem->ReadBinaryStream(section, name, &stream) != stream.GetSize()) std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MaybeWriteFuzzSeeds({
        "[Common]\r\nColor=255\r\nFont=Arial\r\nRatio=1,5\r\n[#ROOT]\r\nX=-2147483648\r\n",
        "[Common]\nData=0A0B0C0DFF\nOdd=ABC\nBad=GG12\n[User\\maria]\nName=\xC3\xA9\n",
        "[Common]\nScrambled=\x01\x02\x7f\xff\nText=Q1w2E3r4\n= \n[\n]\n==\n[Common]\nColor=1\n",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    for (TThIniTarget target : {TThIniTarget::itIniFile, TThIniTarget::itMemIniFile}) {
        for (int mode = 0; mode < 3; ++mode) {
            // The memory store writes its file back when it goes.
            {
                std::ofstream out(FileName(), std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
            }
            TThIniCtrl ini(nullptr);
            ini.Common = true;
            ini.IniPrefix = TThPathPrefix::ppFixed;
            ini.SetIniFile(FileName());
            ini.SetTarget(target);
            ini.Encoded = mode > 0;
            ini.CryptMode = mode == 2 ? TThIniCryptMode::icmTextKey : TThIniCryptMode::icmKey;
            ReadEverything(ini);
        }
    }
    return 0;
}
