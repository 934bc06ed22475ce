// Any text as an INI file held in memory: every section, key and value reads
// without a fault (numbers and dates give their default when they do not
// parse); a value written to a key the file holds, or to a new one, reads back
// as written (or the write is refused with the INI error) and leaves every
// other key as it was; and the file saved reads back the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rtl/IniFiles.h"
#include "support/FuzzSeeds.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::string FileName() {
    static const std::string name = "/tmp/quorvia-fuzz-ini-" + std::to_string(::getpid()) + ".ini";
    return name;
}

// Every section with its keys and values, as the file reads them.
std::vector<std::string> Contents(TMemIniFile& ini) {
    std::vector<std::string> out;
    TStringList sections;
    ini.ReadSections(&sections);
    for (int i = 0; i < sections.GetCount(); ++i) {
        const std::string section = sections.Get(i);
        out.push_back("[" + section + "]");
        TStringList values;
        ini.ReadSectionValues(section, &values);
        for (int j = 0; j < values.GetCount(); ++j) out.push_back(values.Get(j));
    }
    return out;
}

// Reads every key with each reader.
void ReadAll(TMemIniFile& ini) {
    TStringList sections;
    ini.ReadSections(&sections);
    for (int i = 0; i < sections.GetCount(); ++i) {
        const std::string section = sections.Get(i);
        (void)ini.SectionExists(section);
        TStringList keys;
        ini.ReadSection(section, &keys);
        for (int j = 0; j < keys.GetCount(); ++j) {
            const std::string key = keys.Get(j);
            Check(ini.ValueExists(section, key));
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadBool(section, key, false);
            (void)ini.ReadFloat(section, key, 0);
            (void)ini.ReadDate(section, key, 0);
            (void)ini.ReadTime(section, key, 0);
            (void)ini.ReadDateTime(section, key, 0);
        }
    }
}

// Writes value to the key and checks that it reads back and that no other
// key changed.
void WriteAndCheck(TMemIniFile& ini, const std::string& section, const std::string& key,
                   const std::string& value) {
    const std::vector<std::string> before = Contents(ini);
    try {
        ini.WriteString(section, key, value);
    } catch (const EIniFileException&) {
        Check(Contents(ini) == before);
        return;
    }
    Check(ini.ReadString(section, key, value + "?") == value);
    TStringList sections;
    ini.ReadSections(&sections);
    for (int i = 0; i < sections.GetCount(); ++i) {
        const std::string other = sections.Get(i);
        TStringList keys;
        ini.ReadSection(other, &keys);
        for (int j = 0; j < keys.GetCount(); ++j) {
            if (AnsiSameText(other, section) && AnsiSameText(keys.Get(j), key)) continue;
            const std::string line = "[" + other + "]";
            // The key read before the write, in its section.
            std::string old;
            bool found = false;
            for (size_t k = 0; k < before.size(); ++k) {
                if (before[k] != line) continue;
                for (size_t m = k + 1; m < before.size() && before[m][0] != '['; ++m) {
                    const std::string name = before[m].substr(0, before[m].find('='));
                    if (AnsiSameText(name, keys.Get(j))) {
                        old = before[m].substr(before[m].find('=') + 1);
                        found = true;
                        break;
                    }
                }
                break;
            }
            Check(found && ini.ReadString(other, keys.Get(j), "") == old);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MaybeWriteFuzzSeeds({
        "[Servidor]\nNome=localhost\nPorta = 3306\n; comentário\n[vazia]\n\n[Outra]\nData=16/12/2026\n",
        "[a]\nk=1\n[A]\nK=2\nk = 3\n[ b ]\n=x\n;c=d\n[c]]\n",
        "x=1\r\n[s]\r\nv='q'\r\nw=0x1F\r\n",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every reading walks the lines before the one it wants: keep to files of
    // a size that settings files have.
    if (size > 8192) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::remove(FileName().c_str());
    TMemIniFile ini(FileName());
    TStringList lines;
    lines.SetText(text);
    ini.SetStrings(&lines);
    ReadAll(ini);

    // The file saved reads back the same.
    const std::vector<std::string> read = Contents(ini);
    ini.UpdateFile();
    {
        TMemIniFile saved(FileName());
        Check(Contents(saved) == read);
    }

    // A value written to the first key of each section and to a new key.
    TStringList sections;
    ini.ReadSections(&sections);
    const std::string value = "v" + std::to_string(size) + " x";
    for (int i = 0; i < sections.GetCount() && i < 8; ++i) {
        const std::string section = sections.Get(i);
        TStringList keys;
        ini.ReadSection(section, &keys);
        if (keys.GetCount() > 0) WriteAndCheck(ini, section, keys.Get(0), value);
        WriteAndCheck(ini, section, "Nova" + std::to_string(i), value);
    }
    WriteAndCheck(ini, "Seção nova", "Chave", value);

    const std::vector<std::string> written = Contents(ini);
    ini.UpdateFile();
    TMemIniFile saved(FileName());
    Check(Contents(saved) == written);
    std::remove(FileName().c_str());
    return 0;
}
