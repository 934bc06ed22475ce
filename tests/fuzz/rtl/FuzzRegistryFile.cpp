// Any bytes as the registry's store file: every key and value it holds reads
// through TRegistry without a fault (a value of another type raises the
// registry's error), and after a value is written the file saved holds
// exactly what the store held: read again, it gives the same keys (as keys
// compare, without regard to case) and values.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "rtl/Registry.h"
#include "rtl/SysUtils.h"
#include "support/FuzzSeeds.h"

namespace {

std::string FileName() {
    static const std::string name = "/tmp/quorvia-fuzz-registry-" + std::to_string(::getpid()) + ".ini";
    return name;
}

const HKEY kRoots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,     HKEY_LOCAL_MACHINE, HKEY_USERS,
                       HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG, HKEY_DYN_DATA};

// Every value of the key at path (below the registry's root) and of its
// sub-keys, read with the getter of its type, as lines of text.
void ReadKey(TRegistry& reg, const std::string& path, int depth, std::vector<std::string>& out) {
    if (depth > 16 || !reg.OpenKeyReadOnly("\\" + path)) return;
    // A key made as the parent of another takes the case of the first path
    // that names it, which may change with the order of the saved file.
    out.push_back("[" + AnsiLowerCase(path) + "]");
    TStringList names;
    reg.GetValueNames(&names);
    for (int i = 0; i < names.GetCount(); ++i) {
        const std::string name = names.Get(i);
        TRegDataInfo info;
        if (!reg.GetDataInfo(name, info)) continue;
        std::string line = name + "=" + std::to_string(static_cast<int>(info.RegData)) + ":";
        switch (info.RegData) {
            case TRegDataType::rdString:
            case TRegDataType::rdExpandString: line += reg.ReadString(name); break;
            case TRegDataType::rdInteger: line += std::to_string(reg.ReadInteger(name)); break;
            default: {
                std::string bytes(static_cast<size_t>(info.DataSize), '\0');
                if (reg.ReadBinaryData(name, bytes.data(), info.DataSize) != info.DataSize) std::abort();
                line += bytes;
                try {
                    reg.ReadFloat(name);
                } catch (const ERegistryException&) {
                }
            }
        }
        try {
            reg.ReadInteger(name);
        } catch (const ERegistryException&) {
        }
        out.push_back(line);
    }
    TStringList keys;
    reg.GetKeyNames(&keys);
    for (int i = 0; i < keys.GetCount(); ++i) {
        // A name the file wrote with an empty part opens its parent again.
        const std::string key = keys.Get(i);
        if (key.empty()) continue;
        ReadKey(reg, path.empty() ? key : path + "\\" + key, depth + 1, out);
    }
}

std::vector<std::string> ReadAll() {
    std::vector<std::string> out;
    for (HKEY root : kRoots) {
        TRegistry reg;
        reg.SetRootKey(root);
        out.push_back("root");
        ReadKey(reg, "", 0, out);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MaybeWriteFuzzSeeds({
        "; Quorvia registry\n\n[HKEY_CURRENT_USER\\Software\\DovoRurazu\\Quorvia\\Form]\n"
        "Left=dword:00000010\n@=sz:default\nName\\=x=sz:a\\nb\\\\c\nData=hex:00ff10\n"
        "Ratio=hex:000000000000f83f\nPath=expand_sz:%HOME%\\\\x\n",
        "[HKEY_LOCAL_MACHINE\\A]\r\nX=dword:ffffffffff\r\nY=dword:\r\nZ=hex:abc\r\n[HKEY_USERS]\r\n"
        "[HKEY_CURRENT_USER\\a\\\\b\\]\n\\@=sz:at\n\\[=sz:\n=sz:empty\n[x\\y]\nq=sz:lost\n",
        "[HKEY_CURRENT_USER\\Grid]\nColumn0=sz:Nome,120,1\ncolumn0=sz:dup\n[HKEY_CURRENT_USER\\GRID]\nB=bogus:1\n",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    {
        std::ofstream out(FileName(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TRegistry::SetStoreFileName(FileName());
    ReadAll();
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKey("Software\\Fuzz", true)) std::abort();
        reg.WriteString("Written", "value");
        reg.CloseKey();
    }
    const std::vector<std::string> held = ReadAll();
    // Read from the saved file.
    TRegistry::SetStoreFileName(FileName());
    if (ReadAll() != held) std::abort();
    TRegistry::SetStoreFileName("");
    std::remove(FileName().c_str());
    return 0;
}
