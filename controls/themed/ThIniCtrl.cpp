/*
 * Reads and writes named values in an INI file, a memory-held INI file or the registry, with
 * optional encoding of the text. Calls that take a section first pass through SectionName, which
 * adds the user prefix and remembers the result, then branch on FEffectiveTarget. SetTarget
 * chooses that target and keeps FMemIni alive exactly while the memory-held file is in use; the
 * other two stores are opened afresh for each call. Strings go out through StoredValue and come
 * back through PlainValue, which must stay exact inverses for data already stored to remain
 * readable.
 */
#include "ThIniCtrl.h"

#include <cctype>

#include "controls/themed/ThClass.h"
#include "controls/themed/ThStrings.h"
#include "controls/themed/ThSysInfo.h"
#include "controls/themed/ThUtils.h"
#include "rtl/DynLibs.h"

const char* const ThDefaultSection = "Common";
// Names the registry key itself instead of a section below it. SectionName turns it into an empty
// name, for the registry target only.
const char* const ThRootSection = "#ROOT";

HKEY RegRootKeyOf(TThRegRootKey root) {
    // Indexed directly by the enum value without a range check, so the order here must match the
    // declaration of TThRegRootKey.
    static const HKEY keys[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
                                HKEY_USERS, HKEY_CURRENT_CONFIG, HKEY_DYN_DATA};
    return keys[static_cast<size_t>(root)];
}

// ---------------------------------------------------------------------------

TThRegIniFile::TThRegIniFile(HKEY root, const std::string& path, uint32_t access)
    // Opened read-only under the current user first, so that nothing is
    // created there when the key belongs under another root.
    : TRegIniFile(path, KEY_READ) {
    // With LazyWrite on, closing a key does not force a flush to disk, so the many short-lived
    // objects made by OpenRegistry stay cheap.
    LazyWrite = true;
    SetAccess(access);
    SetRootKey(root);
}

// An empty section means the whole key this object was opened on, which is how erasing
// ThRootSection arrives here. A named section takes the inherited route.
void TThRegIniFile::EraseSection(const std::string& section) {
    if (!section.empty()) {
        TRegIniFile::EraseSection(section);
        return;
    }
    // Refused before the key is closed, so a read-only object is still usable after the exception.
    if (GetAccess() == KEY_READ) throw ERegistryException(Format("Falha ao excluir a chave %s", GetFileName()));
    CloseKey();
    // The leading backslash makes the path count from the root key and not from an open key.
    // GetRegPath may have ended the path with a backslash, which is removed to leave a plain key
    // name.
    DeleteKey("\\" + RemoveBackslash(GetFileName()));
}

// ---------------------------------------------------------------------------

TThMemIniFile::~TThMemIniFile() {
    // Destructors are noexcept by default, so an exception from UpdateFile that left this one
    // would end the program.
    try {
        UpdateFile();
    } catch (const Exception&) {
        // A store that cannot be written keeps nothing; freeing goes on.
    }
}

// The value is held as hexadecimal text, two digits to a byte, and the result is the number of
// bytes written to the stream. A missing or empty value gives 0 and leaves the stream untouched.
int TThMemIniFile::ReadBinaryStream(const std::string& section, const std::string& name, TStream* stream) {
    const std::string text = ReadString(section, name, "");
    if (text.empty()) return 0;
    const std::vector<uint8_t> bytes = HexToBytes(text);
    // A memory stream is put back to where the data begins, so the caller can read it at once. Any
    // other stream is left after the data, since it may not be able to seek.
    if (auto* memory = dynamic_cast<TMemoryStream*>(stream)) {
        const int64_t pos = memory->GetPosition();
        memory->WriteBuffer(bytes.data(), int64_t(bytes.size()));
        memory->SetPosition(pos);
        return static_cast<int>(bytes.size());
    }
    stream->WriteBuffer(bytes.data(), int64_t(bytes.size()));
    return static_cast<int>(bytes.size());
}

// ---------------------------------------------------------------------------
// Scrambled values in INI files. The INI format drops blanks around a value,
// strips a pair of quotes and cannot hold a line break or a null byte, while
// scrambled bytes may be anything. A scrambled value that the format keeps
// is stored as it is (so older files read as before); any other is stored as
// IniHexMark and its bytes in hexadecimal, as is one starting with the mark.

namespace {

constexpr char IniHexMark = '~';

// The file reads the text back as it was written.
bool IniKeepsText(const std::string& value) {
    if (value.empty()) return true;
    // The cast matters: with a signed char, bytes from 0x80 up would be negative and count as
    // blanks. All control characters at either end are treated like a space.
    if (static_cast<unsigned char>(value.front()) <= ' ' || static_cast<unsigned char>(value.back()) <= ' ')
        return false;
    // The explicit length 3 keeps the null byte in the search set; a plain literal would end
    // before it.
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return false;
    // Only a matching pair is at risk, so a lone quote character, of size 1, passes.
    if (value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\''))
        return false;
    return true;
}

// Text that itself starts with the mark must also be converted, or ScrambledFromIni could take it
// for hexadecimal.
bool IniKeepsValue(const std::string& value) {
    return IniKeepsText(value) && (value.empty() || value.front() != IniHexMark);
}

// Requires at least one pair of digits after from, so the mark alone is not accepted as an encoded
// value.
bool IsHexText(const std::string& text, size_t from) {
    if (text.size() <= from || (text.size() - from) % 2 != 0) return false;
    for (size_t i = from; i < text.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

}  // namespace

// The bytes 20 41 start with a blank and become "~2041"; the two characters "~a" become "~7E61".
// An empty string is kept as it is.
std::string ScrambledToIni(const std::string& scrambled) {
    if (IniKeepsValue(scrambled)) return scrambled;
    static const char digits[] = "0123456789ABCDEF";
    std::string out(1, IniHexMark);
    out.reserve(1 + scrambled.size() * 2);
    for (char c : scrambled) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

// Text that does not have the full form, the mark followed by an even, non-zero number of hex
// digits, is returned unchanged. So "~2041" gives back the bytes 20 41, while "~204" stays "~204".
std::string ScrambledFromIni(const std::string& stored) {
    if (stored.empty() || stored.front() != IniHexMark || !IsHexText(stored, 1)) return stored;
    const std::vector<uint8_t> bytes = HexToBytes(stored.substr(1));
    return std::string(bytes.begin(), bytes.end());
}

// ---------------------------------------------------------------------------

TThIniCtrl::TThIniCtrl(TComponent* owner) : TThCustomComponent(owner) {}

// If the memory-held file is still in use, destroying FMemIni here writes its pending changes
// through the destructor of TThMemIniFile.
TThIniCtrl::~TThIniCtrl() = default;

// Maps the caller's section to the stored one and remembers it, so a later call with a blank
// section reuses it. With User "ana", "Options" becomes "ana.Options"; a blank section then
// returns "ana.Options" without a second prefix. Call it once per operation, as it changes
// FLastSection.
std::string TThIniCtrl::SectionName(const std::string& section) {
    if (IsBlank(section)) return IsBlank(FLastSection) ? std::string(ThDefaultSection) : FLastSection;
    std::string result;
    if (FEffectiveTarget == TThIniTarget::itRegistry) {
        // The remembered name becomes empty too, so a blank section after ThRootSection falls back
        // to ThDefaultSection and does not address the whole key again.
        result = section == ThRootSection ? std::string() : section;
    } else if (Common) {
        result = section;
    } else if (FNetUser) {
        result = GetNetUserName() + "." + section;
    } else {
        result = User + "." + section;
    }
    FLastSection = result;
    return result;
}

// Without a set name, the program's own name is used and kept: Demo.exe gives Demo.INI. Unless the
// prefix is ppFixed, any folder in FIniFile is dropped and the special folder takes its place.
std::string TThIniCtrl::GetIniFileName() {
    if (FIniFile.empty()) FIniFile = ChangeFileExt(ExtractFileName(GetModuleFileName(0)), ".INI");
    if (IniPrefix == TThPathPrefix::ppFixed) return FIniFile;
    std::string folder;
    GetSpecialFolder(IniPrefix, true, folder);
    return folder + ExtractFileName(FIniFile);
}

std::string TThIniCtrl::GetRegPath() {
    if (IsBlank(RegPath)) return ThApplication() ? ThApplication()->RegistryRoot() : std::string();
    return AddBackslash(RegPath);
}

// Full access is requested only for writing, so reading also works for users who may not change
// the key. The caller owns the object, and a temporary one lives until the end of its statement.
std::unique_ptr<TThRegIniFile> TThIniCtrl::OpenRegistry(bool writing) {
    return std::make_unique<TThRegIniFile>(RegRootKeyOf(RegRoot), GetRegPath(),
                                           writing ? KEY_ALL_ACCESS : KEY_READ);
}

std::string TThIniCtrl::ReadString(const std::string& section, const std::string& ident,
                                   const std::string& def) {
    const std::string name = SectionName(section);
    std::string raw;
    switch (FEffectiveTarget) {
        case TThIniTarget::itIniFile:
        case TThIniTarget::itMemIniFile: {
            std::string text;
            bool found;
            if (FEffectiveTarget == TThIniTarget::itIniFile) {
                TIniFile ini(GetIniFileName());
                found = ini.ValueExists(name, ident);
                if (found) text = ini.ReadString(name, ident, "");
            } else {
                found = FMemIni->ValueExists(name, ident);
                if (found) text = FMemIni->ReadString(name, ident, "");
            }
            // The default is returned as given, without decoding, because it was never encoded.
            // Asking ValueExists first is what tells a missing value from an empty one.
            if (!found) return def;
            return PlainValue(text);
        }
        // Here no check for existence is made, so the default is encoded first and the common
        // decoding below turns it back.
        default: raw = OpenRegistry(false)->ReadString(name, ident, Encoded ? EncodeString(def) : def); break;
    }
    return PlainValue(raw);
}

std::string TThIniCtrl::PlainValue(const std::string& stored) {
    if (!Encoded) return stored;
    const bool inIni = FEffectiveTarget != TThIniTarget::itRegistry;
    // Undoes StoredValue in reverse order: first the hexadecimal form, which only the keyed mode
    // in an INI file uses, then the encoding itself.
    return DecodeString(inIni && CryptMode == TThIniCryptMode::icmKey ? ScrambledFromIni(stored) : stored);
}

// The registry takes the encoded text as it is; only the INI targets need a form that survives the
// file. Values that are not encoded are never checked or changed here.
std::string TThIniCtrl::StoredValue(const std::string& ident, const std::string& value) {
    std::string stored = Encoded ? EncodeString(value) : value;
    if (FEffectiveTarget == TThIniTarget::itRegistry || !Encoded) return stored;
    // The keyed bytes are put in a form the file keeps; any other scrambled
    // text that the file would change is refused.
    if (CryptMode == TThIniCryptMode::icmKey) return ScrambledToIni(stored);
    if (!IniKeepsText(stored))
        throw EIniFileException(Format("O valor cifrado de '%s' não pode ser gravado no arquivo INI", ident));
    return stored;
}

void TThIniCtrl::WriteString(const std::string& section, const std::string& ident,
                             const std::string& value) {
    const std::string name = SectionName(section);
    // Worked out before any store is opened, so a refused value raises without touching the file
    // or registry.
    const std::string stored = StoredValue(ident, value);
    switch (FEffectiveTarget) {
        case TThIniTarget::itIniFile: {
            TIniFile ini(GetIniFileName());
            ini.WriteString(name, ident, stored);
            break;
        }
        case TThIniTarget::itMemIniFile: FMemIni->WriteString(name, ident, stored); break;
        default: OpenRegistry(true)->WriteString(name, ident, stored); break;
    }
}

// The INI file or the registry is opened and written once for all the
// lines: written line by line, each line read and wrote the whole file (or
// registry) again, so that merging a style of two thousand keys into the
// work section of a style file took seconds, one of twenty thousand minutes.
void TThIniCtrl::WriteSectionValues(const std::string& section, const TStrings* lines) {
    const std::string name = SectionName(section);
    std::unique_ptr<TThRegIniFile> registry;
    std::unique_ptr<TMemIniFile> file;
    if (FEffectiveTarget == TThIniTarget::itRegistry) registry = OpenRegistry(true);
    else if (FEffectiveTarget == TThIniTarget::itIniFile) file = std::make_unique<TMemIniFile>(GetIniFileName());
    // Stays null when the registry is the target and no memory-held file exists; the loop then
    // uses registry only.
    TCustomIniFile* ini = file ? file.get() : FMemIni.get();
    for (int i = 0; i < lines->GetCount(); ++i) {
        const std::string line = lines->Get(i);
        // Only the first equals sign separates, so "a=b=c" stores "b=c" under "a". Lines without a
        // sign or without a name are skipped.
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        const std::string ident = line.substr(0, eq);
        const std::string stored = StoredValue(ident, line.substr(eq + 1));
        if (registry) registry->WriteString(name, ident, stored);
        else ini->WriteString(name, ident, stored);
    }
    // The temporary file is written once, here. Values put into FMemIni stay in memory until that
    // object is updated or freed.
    if (file) file->UpdateFile();
}

int32_t TThIniCtrl::ReadInteger(const std::string& section, const std::string& ident, int32_t def) {
    const std::string name = SectionName(section);
    switch (FEffectiveTarget) {
        case TThIniTarget::itIniFile: {
            TIniFile ini(GetIniFileName());
            return ini.ReadInteger(name, ident, def);
        }
        case TThIniTarget::itMemIniFile: return FMemIni->ReadInteger(name, ident, def);
        default: return OpenRegistry(false)->ReadInteger(name, ident, def);
    }
}

// Travels as text through ReadString, so decoding applies, and a default comes back with only the
// digits FloatToStr gives it.
long double TThIniCtrl::ReadFloat(const std::string& section, const std::string& ident, long double def) {
    return StrToFloat(ReadString(section, ident, FloatToStr(def)));
}

void TThIniCtrl::ReadSectionValues(const std::string& section, TStrings* strings) {
    const std::string name = SectionName(section);
    switch (FEffectiveTarget) {
        case TThIniTarget::itIniFile: {
            TIniFile ini(GetIniFileName());
            ini.ReadSectionValues(name, strings);
            break;
        }
        case TThIniTarget::itMemIniFile: FMemIni->ReadSectionValues(name, strings); break;
        default: OpenRegistry(false)->ReadSectionValues(name, strings); break;
    }
}

// False tells the caller that the registry target does not list its sections; the list is then
// emptied so that no old entries remain.
bool TThIniCtrl::ReadStoredSections(TStrings* strings) {
    switch (FEffectiveTarget) {
        case TThIniTarget::itIniFile: {
            TIniFile ini(GetIniFileName());
            ini.ReadSections(strings);
            return true;
        }
        case TThIniTarget::itMemIniFile: FMemIni->ReadSections(strings); return true;
        default: strings->Clear(); return false;
    }
}

void TThIniCtrl::EraseSection(const std::string& section) {
    const std::string name = SectionName(section);
    switch (FEffectiveTarget) {
        case TThIniTarget::itIniFile: {
            TIniFile ini(GetIniFileName());
            ini.EraseSection(name);
            break;
        }
        case TThIniTarget::itMemIniFile: FMemIni->EraseSection(name); break;
        default: OpenRegistry(true)->EraseSection(name); break;
    }
}

std::string TThIniCtrl::GetNetUserName() { return GetLoggedOnUserName(); }

// The keyed mode yields arbitrary bytes, while the text mode wraps those in EncodeText6. In other
// modes a handler edits a copy, and without a handler the value passes unchanged.
std::string TThIniCtrl::EncodeString(const std::string& value) {
    switch (CryptMode) {
        case TThIniCryptMode::icmKey: return EncodeKeyed(value, EncKey);
        case TThIniCryptMode::icmTextKey: return EncodeText6(EncodeKeyed(value, EncKey));
        default: {
            std::string data = value;
            if (OnEncodeString) OnEncodeString(this, data);
            return data;
        }
    }
}

std::string TThIniCtrl::DecodeString(const std::string& value) {
    switch (CryptMode) {
        case TThIniCryptMode::icmKey: return DecodeKeyed(value, EncKey);
        // The text layer was put on last and so comes off first.
        case TThIniCryptMode::icmTextKey: return DecodeKeyed(DecodeText6(value), EncKey);
        default: {
            std::string data = value;
            if (OnDecodeString) OnDecodeString(this, data);
            return data;
        }
    }
}

void TThIniCtrl::SetNetUser(bool value) {
    if (value == FNetUser) return;
    FNetUser = value;
    // Switching the option off later leaves this name in User, where SectionName goes on using it
    // as the prefix.
    if (value) User = GetNetUserName();
}

void TThIniCtrl::SetIniFile(const std::string& value) {
    FIniFile = ExtractFileExt(value).empty() ? value + ".INI" : value;
    if (FMemIni) FMemIni->Rename(FIniFile);
}

// The only place here that creates or frees FMemIni; the other methods use it without a null check
// when the effective target is itMemIniFile. itAuto resolves to the registry.
void TThIniCtrl::SetTarget(TThIniTarget value) {
    if (value == FTarget) return;
    FTarget = value;
    FEffectiveTarget = value == TThIniTarget::itAuto ? TThIniTarget::itRegistry : value;
    if (FEffectiveTarget != TThIniTarget::itMemIniFile) {
        FMemIni.reset();   // written back as it goes
    } else if (!FMemIni) {
        // The file name is taken at this moment, so IniPrefix should be set before this target is
        // chosen.
        FMemIni = std::make_unique<TThMemIniFile>(GetIniFileName());
    }
}

// While the option is on, FMaxEntries is held to 26: a limit of 40 drops to 26, and switching the
// option off does not bring 40 back.
void TThIniCtrl::SetAlphaCounter(bool value) {
    if (value == FAlphaCounter) return;
    FAlphaCounter = value;
    if (value && FMaxEntries > 26) FMaxEntries = 26;
}

// A value above 26 is ignored while FAlphaCounter is on, not reduced: setting 30 over a limit of
// 10 leaves 10.
void TThIniCtrl::SetMaxEntries(uint8_t value) {
    if (value != FMaxEntries && (!FAlphaCounter || value <= 26)) FMaxEntries = value;
}
