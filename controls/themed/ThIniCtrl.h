// The framework's settings store: values by section and name in an INI
// file, in the registry or in an INI file held in memory, with optional
// scrambling of stored texts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "controls/themed/ThCustomComponent.h"
#include "controls/themed/ThTypes.h"
#include "rtl/IniFiles.h"
#include "rtl/Registry.h"

enum class TThRegRootKey : uint8_t { rpClassesRoot, rpCurrentUser, rpLocalMachine, rpUsers, rpCurrentConfig, rpDynData };
enum class TThIniTarget : uint8_t { itIniFile, itRegistry, itAuto, itMemIniFile };
enum class TThIniCryptMode : uint8_t { icmKey, icmTextKey, icmCustom };
using TThIniCryptEvent = std::function<void(TObject* sender, std::string& data)>;

extern const char* const ThDefaultSection;   // "Common"
extern const char* const ThRootSection;      // "#ROOT"

HKEY RegRootKeyOf(TThRegRootKey root);

// Keyed-scrambled bytes as an INI file stores them: unchanged when the file
// keeps them, else "~" and their bytes in hexadecimal; and back.
std::string ScrambledToIni(const std::string& scrambled);
std::string ScrambledFromIni(const std::string& stored);

// The platform's registry INI file on a path below a root: a section is a
// sub-key of the path (the empty section the path's own key), a name a
// value. Opened read-only (KEY_READ) it creates nothing; otherwise the
// path's key is created under the root when missing. Writes are lazy.
class TThRegIniFile : public TRegIniFile {
public:
    TThRegIniFile(HKEY root, const std::string& path, uint32_t access);
    // Deletes the section's key; the empty section is the path's own key.
    void EraseSection(const std::string& section);
};

// A memory INI file that writes itself back when freed and reads
// hexadecimal binary values.
class TThMemIniFile : public TMemIniFile {
public:
    explicit TThMemIniFile(const std::string& fileName) : TMemIniFile(fileName) {}
    ~TThMemIniFile() override;
    void Rename(const std::string& fileName) { FFileName = fileName; }
    // Decodes the value's hexadecimal text into stream at its position and
    // answers the number of bytes (0 for an empty value). Decoding stops at
    // the first character pair that is not hexadecimal.
    int ReadBinaryStream(const std::string& section, const std::string& name, TStream* stream);
};

class TThIniCtrl : public TThCustomComponent {
public:
    explicit TThIniCtrl(TComponent* owner);
    ~TThIniCtrl() override;

    std::string SectionName(const std::string& section);
    std::string GetIniFileName();
    std::string GetRegPath();

    std::string ReadString(const std::string& section, const std::string& ident, const std::string& def);
    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    // Writes each "key=value" line of lines into section, in their order, as
    // WriteString would one by one (lines without a key are passed over).
    void WriteSectionValues(const std::string& section, const TStrings* lines);
    int32_t ReadInteger(const std::string& section, const std::string& ident, int32_t def);
    long double ReadFloat(const std::string& section, const std::string& ident, long double def);
    // The lines as stored: with Encoded, their values are scrambled.
    void ReadSectionValues(const std::string& section, TStrings* strings);
    // A value read as stored (ReadSectionValues) as ReadString answers it:
    // decoded with Encoded, as it is without.
    std::string PlainValue(const std::string& stored);
    // The names of the sections an INI file holds, as stored (SectionName);
    // false, with none, for the registry, whose sections are keys.
    bool ReadStoredSections(TStrings* strings);
    void EraseSection(const std::string& section);

    virtual std::string GetNetUserName();
    virtual std::string EncodeString(const std::string& value);
    virtual std::string DecodeString(const std::string& value);

    // Properties
    bool Common = true;
    std::string User;
    TThPathPrefix IniPrefix = TThPathPrefix::ppWindows;
    TThRegRootKey RegRoot = TThRegRootKey::rpCurrentUser;
    std::string RegPath;
    uint16_t EncKey = 60917;
    bool Encoded = false;
    TThIniCryptMode CryptMode = TThIniCryptMode::icmKey;
    TThIniCryptEvent OnEncodeString;
    TThIniCryptEvent OnDecodeString;

    bool GetNetUser() const { return FNetUser; }
    void SetNetUser(bool value);
    const std::string& GetIniFile() const { return FIniFile; }
    void SetIniFile(const std::string& value);
    const std::string& GetLastSection() const { return FLastSection; }
    TThIniTarget GetTarget() const { return FTarget; }
    void SetTarget(TThIniTarget value);
    TThIniTarget GetEffectiveTarget() const { return FEffectiveTarget; }
    bool GetAlphaCounter() const { return FAlphaCounter; }
    void SetAlphaCounter(bool value);
    uint8_t GetMaxEntries() const { return FMaxEntries; }
    void SetMaxEntries(uint8_t value);
    TThMemIniFile* GetMemIni() const { return FMemIni.get(); }

private:
    std::unique_ptr<TThRegIniFile> OpenRegistry(bool writing);
    // The value as the store keeps it (encoded, and put in a form the INI
    // file keeps); raises where the file cannot keep it.
    std::string StoredValue(const std::string& ident, const std::string& value);
    bool FNetUser = false;
    std::string FIniFile;
    std::string FLastSection;
    TThIniTarget FTarget = TThIniTarget::itAuto;
    TThIniTarget FEffectiveTarget = TThIniTarget::itRegistry;
    bool FAlphaCounter = false;
    uint8_t FMaxEntries = 16;
    std::unique_ptr<TThMemIniFile> FMemIni;
};
