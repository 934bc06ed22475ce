// The registry: a per-user store of keys and typed values with the
// platform's TRegistry interface. Keys are paths such as
// "Software\DovoRurazu\Quorvia\Form" separated by backslashes; key and value
// names compare without regard to case.
//
// The store is one file, by default $XDG_CONFIG_HOME/quorvia/registry.ini
// ($HOME/.config when XDG_CONFIG_HOME is unset). SetStoreFileName points the
// whole process at another file, or at none (memory only) with "".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

QV_DECLARE_EXCEPTION(ERegistryException, Exception);

using HKEY = uintptr_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_PERFORMANCE_DATA = 0x80000004u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;
constexpr HKEY HKEY_DYN_DATA = 0x80000006u;

// Access rights; kept for the interface (the store checks only writing).
constexpr uint32_t KEY_READ = 0x20019;
constexpr uint32_t KEY_WRITE = 0x20006;
constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

enum class TRegDataType : uint8_t { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
    TRegDataType RegData = TRegDataType::rdUnknown;
    int DataSize = 0;
};

class TRegistry : public TObject {
public:
    TRegistry();
    explicit TRegistry(uint32_t access);
    ~TRegistry() override;   // closes the key, saving what changed

    HKEY GetRootKey() const { return FRootKey; }
    void SetRootKey(HKEY value);   // closes the current key
    uint32_t GetAccess() const { return FAccess; }
    void SetAccess(uint32_t value) { FAccess = value; }
    // 0 when no key is open.
    HKEY GetCurrentKey() const { return FCurrentKey; }
    const std::string& GetCurrentPath() const { return FCurrentPath; }
    bool LazyWrite = true;

    // A key starting with "\" is taken from the root key, any other from the
    // open key. OpenKey creates the missing keys when canCreate.
    bool OpenKey(std::string_view key, bool canCreate);
    bool OpenKeyReadOnly(std::string_view key);
    void CloseKey();
    bool CreateKey(std::string_view key);
    // Deletes the key with its sub-keys and values.
    bool DeleteKey(std::string_view key);
    bool KeyExists(std::string_view key);
    bool HasSubKeys();
    // Names of the open key's sub-keys and values (the lists are cleared first).
    void GetKeyNames(TStrings* strings);
    void GetValueNames(TStrings* strings);

    bool ValueExists(std::string_view name);
    bool DeleteValue(std::string_view name);
    bool GetDataInfo(std::string_view name, TRegDataInfo& info);
    TRegDataType GetDataType(std::string_view name);
    // Bytes of the value (texts count their terminating null); -1 when missing.
    int GetDataSize(std::string_view name);

    // A missing text reads as ""; every other missing value, and a value of
    // another type, raises ERegistryException.
    std::string ReadString(std::string_view name);
    int32_t ReadInteger(std::string_view name);
    bool ReadBool(std::string_view name);
    double ReadFloat(std::string_view name);
    TDateTime ReadDateTime(std::string_view name);
    // Copies the binary value into buffer (at most bufSize bytes, else raises)
    // and returns its size.
    int ReadBinaryData(std::string_view name, void* buffer, int bufSize);

    void WriteString(std::string_view name, std::string_view value);
    void WriteExpandString(std::string_view name, std::string_view value);
    void WriteInteger(std::string_view name, int32_t value);
    void WriteBool(std::string_view name, bool value);
    void WriteFloat(std::string_view name, double value);   // binary, 8 bytes
    void WriteDateTime(std::string_view name, TDateTime value);
    void WriteBinaryData(std::string_view name, const void* buffer, int bufSize);
    bool GetReadOnly() const { return FReadOnly; }

    // The store file of the process ("" = memory only). Setting it drops the
    // values held in memory and reads the new file on next use.
    static void SetStoreFileName(const std::string& fileName);
    static std::string GetStoreFileName();

private:
    // The full path of a key argument ("HKEY_CURRENT_USER\Software\x").
    std::string FullPath(std::string_view key) const;
    void CheckOpen(std::string_view name) const;
    void CheckWritable(std::string_view name) const;
    void PutValue(std::string_view name, TRegDataType type, std::string data);
    void ValuesChanged();
    // The raw bytes of a value of that type; raises when missing or of another type.
    std::string GetData(std::string_view name, TRegDataType type);

    HKEY FRootKey = HKEY_CURRENT_USER;
    HKEY FCurrentKey = 0;
    std::string FCurrentPath;   // relative to the root key
    std::string FCurrentFull;   // with the root key's name
    bool FReadOnly = false;
    bool FModified = false;
    uint32_t FAccess = KEY_ALL_ACCESS;
};

// The registry seen as an INI file: the object opens one key (its "file
// name", under the current user unless the root is changed), its sections
// are that key's sub-keys (an empty section is the key itself) and the
// idents are their values. A read-only access (no KEY_SET_VALUE or
// KEY_CREATE_SUB_KEY) opens the key without creating it; reading from a
// missing key or value gives the default. Numbers are kept as text and read
// back from text or from an integer value.
class TRegIniFile : public TRegistry {
public:
    explicit TRegIniFile(const std::string& fileName, uint32_t access = KEY_ALL_ACCESS);
    const std::string& GetFileName() const { return FFileName; }
    // Changing the root opens the file's key again under the new root
    // (creating it unless the access is read-only).
    void SetRootKey(HKEY value);

    std::string ReadString(std::string_view section, std::string_view ident, const std::string& def);
    int32_t ReadInteger(std::string_view section, std::string_view ident, int32_t def);
    bool ReadBool(std::string_view section, std::string_view ident, bool def);
    void WriteString(std::string_view section, std::string_view ident, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view ident, int32_t value);
    void WriteBool(std::string_view section, std::string_view ident, bool value);
    // Value names of a section, the sections, and "name=value" lines (the
    // lists are cleared first).
    void ReadSection(std::string_view section, TStrings* strings);
    void ReadSections(TStrings* strings);
    void ReadSectionValues(std::string_view section, TStrings* strings);
    // Deletes the section's whole key.
    void EraseSection(std::string_view section);
    // Deletes one value of a section.
    void DeleteKey(std::string_view section, std::string_view ident);
    using TRegistry::DeleteKey;
    bool SectionExists(std::string_view section);
    bool ValueExists(std::string_view section, std::string_view ident);
    using TRegistry::ValueExists;

private:
    friend class TRegistryIniFile;
    bool Writable() const;
    void OpenFileKey();
    // Runs f with the section's key open (created when write), then opens
    // the file's key again; false without running f when the key cannot
    // be opened.
    template <typename F>
    bool InSection(std::string_view section, bool write, F f);
    std::string FFileName;
};

// The same store through the INI-file routines, with integers kept as
// integer values (text values are still read).
class TRegistryIniFile : public TObject {
public:
    explicit TRegistryIniFile(const std::string& fileName, uint32_t access = KEY_ALL_ACCESS);
    ~TRegistryIniFile() override;
    TRegIniFile* GetRegIniFile() const { return FRegIniFile; }
    const std::string& FileName() const { return FRegIniFile->GetFileName(); }

    std::string ReadString(std::string_view section, std::string_view ident, const std::string& def) {
        return FRegIniFile->ReadString(section, ident, def);
    }
    int32_t ReadInteger(std::string_view section, std::string_view ident, int32_t def) {
        return FRegIniFile->ReadInteger(section, ident, def);
    }
    bool ReadBool(std::string_view section, std::string_view ident, bool def) {
        return ReadInteger(section, ident, def ? 1 : 0) != 0;
    }
    void WriteString(std::string_view section, std::string_view ident, std::string_view value) {
        FRegIniFile->WriteString(section, ident, value);
    }
    void WriteInteger(std::string_view section, std::string_view ident, int32_t value);
    void WriteBool(std::string_view section, std::string_view ident, bool value) {
        WriteInteger(section, ident, value ? 1 : 0);
    }
    void ReadSection(std::string_view section, TStrings* strings) { FRegIniFile->ReadSection(section, strings); }
    void ReadSections(TStrings* strings) { FRegIniFile->ReadSections(strings); }
    void ReadSectionValues(std::string_view section, TStrings* strings) {
        FRegIniFile->ReadSectionValues(section, strings);
    }
    void EraseSection(std::string_view section) { FRegIniFile->EraseSection(section); }
    void DeleteKey(std::string_view section, std::string_view ident) { FRegIniFile->DeleteKey(section, ident); }
    bool SectionExists(std::string_view section) { return FRegIniFile->SectionExists(section); }
    bool ValueExists(std::string_view section, std::string_view ident) {
        return FRegIniFile->ValueExists(section, ident);
    }
    // Writes what changed to the store.
    void UpdateFile() {
        FRegIniFile->CloseKey();
        FRegIniFile->OpenFileKey();
    }

private:
    TRegIniFile* FRegIniFile;
};
