/*
 * Keeps a tree of keys and typed values in memory and mirrors it in one text file. A single store,
 * shared by the whole process, holds the map, reads the file when needed and rewrites it whole on
 * saving. Registry objects hold just the path and state of their open key and go to the store,
 * under its lock, for the values. A written value enters the map at once and reaches the file when
 * the key closes, or immediately when LazyWrite is off. The INI-style classes open a section's key
 * for one operation and then return to their file's key.
 */
#include "rtl/Registry.h"

#include <charconv>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "rtl/FileStore.h"

namespace {

// ---------------------------------------------------------------------------
// The store: keys by lower-cased full path, each with its values.
//
// File format: one "[full\key\path]" line per key, then "name=type:data"
// lines with the types sz, expand_sz, dword (8 hex digits) and hex (bytes).
// In names "\", "=", "[", ";", "@" and line breaks are escaped with "\"; in
// data "\" and line breaks are. "@" alone is the key's default value.

struct TRegValue {
    // Empty for the key's default value, which Save writes as "@".
    std::string Name;
    TRegDataType Type = TRegDataType::rdUnknown;
    std::string Data;   // raw bytes; texts without their terminating null
};

struct TRegKey {
    std::string Path;   // as first written
    std::vector<TRegValue> Values;

    // Linear search, so values keep the order in which they were added. The pointer leads into
    // Values: adding or erasing a value, or reloading the store, makes it invalid.
    TRegValue* Find(std::string_view name) {
        for (auto& v : Values)
            if (AnsiSameText(v.Name, name)) return &v;
        return nullptr;
    }
};

// The name becomes the first part of each full path, in the map and in the file, so changing one
// would cut off the keys already saved under it. An unknown handle gives null, which FullPath
// turns into an exception.
const char* RootName(HKEY root) {
    switch (root) {
        case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
        case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
        case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
        case HKEY_USERS: return "HKEY_USERS";
        case HKEY_PERFORMANCE_DATA: return "HKEY_PERFORMANCE_DATA";
        case HKEY_CURRENT_CONFIG: return "HKEY_CURRENT_CONFIG";
        case HKEY_DYN_DATA: return "HKEY_DYN_DATA";
        default: return nullptr;
    }
}

// Line breaks have to be escaped because Load splits the text at "\n" and drops a trailing "\r".
// The other characters matter only in names: "=" would end the name early, and "[", ";" or "@" at
// its start would change the meaning of the line. The name a=b is written as a\=b.
void EscapeInto(std::string& out, std::string_view s, bool name) {
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '=': case '[': case ';': case '@':
                if (name) out += '\\';
                out += c;
                break;
            default: out += c; break;
        }
    }
}

// Reads an escaped text up to an unescaped stop character (0: to the end);
// pos is left on the stop character.
std::string Unescape(std::string_view s, size_t& pos, char stop) {
    std::string r;
    // An escaped stop character never reaches this test, since the backslash branch consumes it
    // together with the backslash. With stop '=', the text a\=b=sz:x gives "a=b" and leaves pos at
    // 4, on the second "=".
    while (pos < s.size() && !(stop && s[pos] == stop)) {
        char c = s[pos++];
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (c == '\\' && pos < s.size()) {
            char e = s[pos++];
            r += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
            r += c;
        }
    }
    return r;
}

// These tags are what Load recognises, so both places must change together. A value of unknown
// type is saved as hex and therefore comes back as rdBinary.
const char* TypeTag(TRegDataType type) {
    switch (type) {
        case TRegDataType::rdString: return "sz";
        case TRegDataType::rdExpandString: return "expand_sz";
        case TRegDataType::rdInteger: return "dword";
        default: return "hex";
    }
}

std::string ToHex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string r;
    r.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        r += digits[b >> 4];
        r += digits[b & 15];
    }
    return r;
}

// Accepts digits in either case; an odd length or a foreign character fails, possibly after part
// of bytes has been filled. "1f" gives 1 * 16 + 15 = 31, and an empty text gives empty bytes.
bool FromHex(std::string_view hex, std::string& bytes) {
    if (hex.size() % 2) return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int v = 0;
        for (size_t k = 0; k < 2; ++k) {
            char c = hex[i + k];
            int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0) return false;
            v = v * 16 + d;
        }
        bytes += static_cast<char>(v);
    }
    return true;
}

// Lowest byte first, whatever the machine's own byte order: 0x01020304 becomes the bytes 04 03 02
// 01. DwordOf is the inverse.
std::string DwordBytes(uint32_t v) {
    std::string r(4, '\0');
    for (int i = 0; i < 4; ++i) r[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return r;
}

// Bytes missing from a short text count as zero, and bytes after the fourth are ignored.
uint32_t DwordOf(std::string_view bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return v;
}

// The methods do not lock by themselves: callers hold Lock for as long as they use the store or a
// pointer obtained from it. Lookups and changes go through Refresh first, so they work on the
// current content of the file.
class TRegStore {
public:
    static TRegStore& Instance() {
        static TRegStore store;
        return store;
    }

    // Recursive because methods that hold it call others that take it again, as OpenKey does with
    // CloseKey.
    std::recursive_mutex Lock;

    // Changes not yet saved are dropped, not written to the old file. Clearing FLoaded makes the
    // next Refresh read the new one.
    void SetFileName(const std::string& fileName) {
        FFileName = fileName;
        FKeys.clear();
        FLoaded = false;
        FDirty = false;
    }

    // Works out the default path once, on first use, unless a name was set before. With neither
    // variable set, the path is relative to the current directory.
    const std::string& FileName() {
        if (!FFileNameSet) {
            FFileNameSet = true;
            std::string base = GetEnvironmentVariable("XDG_CONFIG_HOME");
            if (base.empty()) {
                std::string home = GetEnvironmentVariable("HOME");
                base = home.empty() ? std::string(".config") : home + "/.config";
            }
            FFileName = base + "/quorvia/registry.ini";
        }
        return FFileName;
    }

    // Without this mark the first call of FileName would replace the chosen name by the default,
    // including a deliberately empty one.
    void MarkFileNameSet() { FFileNameSet = true; }

    // Reads the file on first use, and again when another writer changed it
    // while nothing here is waiting to be saved.
    void Refresh() {
        const std::string& file = FileName();
        // With no file the map is the only copy, so it must not go through Load, which would clear
        // it.
        if (file.empty()) {
            FLoaded = true;
            return;
        }
        // Unsaved changes take precedence: a reload would throw them away. Otherwise an unchanged
        // stamp means that the map still matches the file.
        if (FLoaded && (FDirty || qv_file::StampOf(file) == FStamp)) return;
        Load(file);
    }

    bool KeyExists(const std::string& path) {
        Refresh();
        // A path without a backslash is a root key and counts as present even when the map has no
        // entry for it, so a root can be opened in an empty store.
        return IsRoot(path) || FKeys.count(AnsiLowerCase(path)) > 0;
    }

    // Gives null for a root that has no entry, although KeyExists accepts it. The pointer stays
    // usable only while Lock is held and no later Refresh reloads the map.
    TRegKey* FindKey(const std::string& path) {
        Refresh();
        auto it = FKeys.find(AnsiLowerCase(path));
        return it == FKeys.end() ? nullptr : &it->second;
    }

    // Creates the key and the missing keys above it.
    TRegKey& CreateKey(const std::string& path) {
        Refresh();
        return AddKeyWithParents(path);
    }

    bool DeleteKey(const std::string& path) {
        Refresh();
        std::string lower = AnsiLowerCase(path);
        auto it = FKeys.find(lower);
        if (it == FKeys.end()) return false;
        std::string prefix = lower + "\\";
        it = FKeys.erase(it);
        while (it != FKeys.end() && it->first.compare(0, prefix.size(), prefix) == 0) it = FKeys.erase(it);
        FDirty = true;
        return true;
    }

    std::vector<std::string> SubKeyNames(const std::string& path) {
        Refresh();
        std::vector<std::string> names;
        std::string prefix = AnsiLowerCase(path) + "\\";
        // Keys sharing the prefix lie next to each other in the sorted map, so the scan starts at
        // the first and stops at the first one that differs.
        for (auto it = FKeys.lower_bound(prefix);
             it != FKeys.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
            // Another backslash after the prefix means a deeper level. Under "Software", the entry
            // "software\form" gives a name and "software\form\main" is passed over.
            if (it->first.find('\\', prefix.size()) != std::string::npos) continue;
            names.push_back(it->second.Path.substr(prefix.size()));
        }
        return names;
    }

    void Touch() { FDirty = true; }

    // Writes the whole map, in the order of the lower-cased paths, and does nothing when no change
    // is waiting. In memory-only mode it just clears the mark.
    void Save() {
        const std::string& file = FileName();
        if (!FDirty || file.empty()) {
            FDirty = false;
            return;
        }
        std::string data = "; Quorvia registry\n";
        for (const auto& [lower, key] : FKeys) {
            // Keys that only hold sub-keys need no line of their own.
            if (key.Values.empty() && HasChildren(lower)) continue;
            data += '\n';
            data += '[';
            data += key.Path;
            data += "]\n";
            for (const auto& v : key.Values) {
                if (v.Name.empty())
                    data += '@';
                else
                    EscapeInto(data, v.Name, true);
                data += '=';
                data += TypeTag(v.Type);
                data += ':';
                // The form chosen here has to match the tag written just before, because Load
                // picks its decoder by that tag.
                switch (v.Type) {
                    case TRegDataType::rdString:
                    case TRegDataType::rdExpandString:
                        EscapeInto(data, v.Data, false);
                        break;
                    case TRegDataType::rdInteger: {
                        char buf[16];
                        // Always eight digits: the value 31 is written as 0000001f.
                        std::snprintf(buf, sizeof buf, "%08x", DwordOf(v.Data));
                        data += buf;
                        break;
                    }
                    default:
                        data += ToHex(v.Data);
                        break;
                }
                data += '\n';
            }
        }
        ForceDirectories(ExtractFileDir(file));
        // On failure the exception leaves FDirty set, so the changes stay in memory, Refresh does
        // not reload over them and a later Save tries again.
        if (!qv_file::ReplaceWholeFile(file, data))
            throw ERegistryException(Format("Não foi possível gravar o registro em %s", file));
        // Taking the new stamp keeps the next Refresh from mistaking this write for one by
        // somebody else.
        FStamp = qv_file::StampOf(file);
        FDirty = false;
    }

private:
    static bool IsRoot(const std::string& path) { return path.find('\\') == std::string::npos; }

    // Looks only at the key that follows in map order. A false answer merely makes Save write a
    // header line without values, so no data depends on it.
    bool HasChildren(const std::string& lower) const {
        auto it = FKeys.upper_bound(lower);
        return it != FKeys.end() && it->first.size() > lower.size() &&
               it->first.compare(0, lower.size(), lower) == 0 && it->first[lower.size()] == '\\';
    }

    // An existing key keeps its first spelling and does not mark the store as changed. Sections
    // that repeat a path in the file are thereby merged into one key.
    TRegKey& AddKey(const std::string& path) {
        auto [it, added] = FKeys.try_emplace(AnsiLowerCase(path));
        if (added) {
            it->second.Path = path;
            FDirty = true;
        }
        return it->second;
    }

    void Load(const std::string& file) {
        FKeys.clear();
        FLoaded = true;
        FDirty = false;
        // Taken before reading: if the file changes in between, the stamp no longer matches and
        // the next Refresh reads it again.
        FStamp = qv_file::StampOf(file);
        std::string text;
        // A file that cannot be read leaves an empty store that counts as loaded.
        if (!qv_file::ReadWholeFile(file, text)) return;
        TRegKey* key = nullptr;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string_view line(text.data() + start, end - start);
            start = end + 1;
            // Accepts files whose lines end in "\r\n". No value data is lost, since Save escapes a
            // "\r" that belongs to a text.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.empty() || line[0] == ';') continue;
            if (line[0] == '[') {
                // Reset first, so that after a header that is not accepted the value lines are
                // skipped instead of landing in the previous key.
                key = nullptr;
                if (line.size() > 2 && line.back() == ']') {
                    std::string path(line.substr(1, line.size() - 2));
                    if (!IsRoot(path)) key = &AddKeyWithParents(path);
                }
                continue;
            }
            if (!key) continue;
            TRegValue v;
            size_t pos = 0;
            // Only a bare "@" directly before "=" is the default value. A value really named "@"
            // is stored as "\@" and takes the other branch.
            if (line.size() >= 2 && line[0] == '@' && line[1] == '=')
                pos = 1;
            else
                v.Name = Unescape(line, pos, '=');
            // No unescaped "=" was found, so this is not a value line.
            if (pos >= line.size()) continue;
            ++pos;
            // The first colon ends the type tag, and later ones belong to the data: in a=sz:C:\\x
            // the tag is "sz" and the text is C:\x.
            size_t colon = line.find(':', pos);
            if (colon == std::string_view::npos) continue;
            std::string_view tag = line.substr(pos, colon - pos);
            std::string_view raw = line.substr(colon + 1);
            if (tag == "sz" || tag == "expand_sz") {
                v.Type = tag == "sz" ? TRegDataType::rdString : TRegDataType::rdExpandString;
                size_t p = 0;
                v.Data = Unescape(raw, p, 0);
            } else if (tag == "dword") {
                uint32_t dword = 0;
                auto r = std::from_chars(raw.data(), raw.data() + raw.size(), dword, 16);
                // The whole text must be a hexadecimal number that fits 32 bits. "1f" is taken as
                // 31, while "0x1f" stops at the "x" and "123456789" overflows, so both lines are
                // skipped.
                if (raw.empty() || r.ec != std::errc() || r.ptr != raw.data() + raw.size()) continue;
                v.Type = TRegDataType::rdInteger;
                v.Data = DwordBytes(dword);
            } else if (tag == "hex") {
                if (!FromHex(raw, v.Data)) continue;
                v.Type = TRegDataType::rdBinary;
            } else {
                continue;
            }
            // When a name occurs twice in a key, ignoring case, the first line wins.
            if (!key->Find(v.Name)) key->Values.push_back(std::move(v));
        }
        // AddKey has marked the store as changed while the keys were being built, yet the map now
        // only repeats the file. Left set, the mark would cause a needless write and keep Refresh
        // from noticing outside changes.
        FDirty = false;
    }

    // Adds each level from the root down. For "HKEY_CURRENT_USER\A\B" these are
    // "HKEY_CURRENT_USER", "HKEY_CURRENT_USER\A" and the full path. Save relies on this when it
    // leaves out keys that hold only sub-keys: loading a sub-key brings them back.
    TRegKey& AddKeyWithParents(const std::string& path) {
        size_t pos = path.find('\\');
        while (pos != std::string::npos) {
            AddKey(path.substr(0, pos));
            pos = path.find('\\', pos + 1);
        }
        return AddKey(path);
    }

    // Keyed by the lower-cased full path, which makes lookups independent of case; the spelling to
    // show is in TRegKey::Path. The sorted order is needed by the prefix scans.
    std::map<std::string, TRegKey> FKeys;
    std::string FFileName;
    bool FFileNameSet = false;
    bool FLoaded = false;
    // The map holds changes that the file does not have yet.
    bool FDirty = false;
    // State of the file at the last load or save, compared by Refresh.
    qv_file::TFileStamp FStamp;
};

// "a\\b\" -> "a\b": empty parts dropped.
std::string NormalizeKey(std::string_view key) {
    std::string r;
    size_t i = 0;
    while (i < key.size()) {
        size_t end = key.find('\\', i);
        if (end == std::string_view::npos) end = key.size();
        if (end > i) {
            if (!r.empty()) r += '\\';
            r.append(key.substr(i, end - i));
        }
        i = end + 1;
    }
    return r;
}

// Paths are written unescaped between the brackets of a header line, so a line break in one would
// split that line.
bool ValidKey(std::string_view key) { return key.find_first_of("\r\n") == std::string_view::npos; }

// The number only marks a key as open; the store looks keys up by path. Counting starts at 1
// because 0 means that no key is open. The counter has no lock of its own and relies on the
// callers holding the store's.
HKEY NextKeyHandle() {
    static HKEY next = 1;
    return next++;
}

}  // namespace

// ---------------------------------------------------------------------------
// TRegistry

TRegistry::TRegistry() = default;

TRegistry::TRegistry(uint32_t access) : FAccess(access) {}

TRegistry::~TRegistry() {
    try {
        CloseKey();
    } catch (const Exception&) {
        // A store that cannot be written must not end the program here.
    }
}

// Objects that have a key open keep its path, and their next access looks it up in the new store.
void TRegistry::SetStoreFileName(const std::string& fileName) {
    TRegStore& store = TRegStore::Instance();
    std::lock_guard guard(store.Lock);
    store.SetFileName(fileName);
    store.MarkFileNameSet();
}

std::string TRegistry::GetStoreFileName() {
    TRegStore& store = TRegStore::Instance();
    std::lock_guard guard(store.Lock);
    return store.FileName();
}

void TRegistry::SetRootKey(HKEY value) {
    if (value == FRootKey) return;
    // Closed under the old root, because the stored current path belongs to it.
    CloseKey();
    FRootKey = value;
}

// With "HKEY_CURRENT_USER\Software" open, "Quorvia\Form" gives
// "HKEY_CURRENT_USER\Software\Quorvia\Form", while "\Quorvia" gives "HKEY_CURRENT_USER\Quorvia".
// An empty key means the open key, or the root when none is open.
std::string TRegistry::FullPath(std::string_view key) const {
    const char* root = RootName(FRootKey);
    if (!root) throw ERegistryException("Chave raiz do registro inválida");
    std::string relative = NormalizeKey(key);
    std::string base = root;
    if ((key.empty() || key[0] != '\\') && FCurrentKey != 0) base = FCurrentFull;
    return relative.empty() ? base : base + "\\" + relative;
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
    if (!ValidKey(key)) return false;
    TRegStore& store = TRegStore::Instance();
    std::lock_guard guard(store.Lock);
    // Resolved before CloseKey, which clears the path that a relative key starts from. If opening
    // fails, the key that was open stays open.
    std::string path = FullPath(key);
    if (!store.KeyExists(path)) {
        if (!canCreate) return false;
        store.CreateKey(path);
        // A new key is written at once, even with LazyWrite on; the delay applies to values only.
        store.Save();
    }
    CloseKey();
    FCurrentFull = path;
    size_t slash = path.find('\\');
    FCurrentPath = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    FCurrentKey = NextKeyHandle();
    FReadOnly = false;
    return true;
}

// Never creates a key. FReadOnly makes CheckWritable raise and DeleteValue return false until
// another key is opened or this one is closed.
bool TRegistry::OpenKeyReadOnly(std::string_view key) {
    if (!ValidKey(key)) return false;
    TRegStore& store = TRegStore::Instance();
    std::lock_guard guard(store.Lock);
    std::string path = FullPath(key);
    if (!store.KeyExists(path)) return false;
    CloseKey();
    FCurrentFull = path;
    size_t slash = path.find('\\');
    FCurrentPath = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    FCurrentKey = NextKeyHandle();
    FReadOnly = true;
    return true;
}

void TRegistry::CloseKey() {
    TRegStore& store = TRegStore::Instance();
    std::lock_guard guard(store.Lock);
    if (FModified) {
        // Cleared before saving, so if Save raises, the key stays open but the next CloseKey
        // closes it without a second attempt by this object. The store itself still knows that it
        // has changes to write.
        FModified = false;
        store.Touch();
        store.Save();
    }
    FCurrentKey = 0;
    FCurrentPath.clear();
    FCurrentFull.clear();
    FReadOnly = false;
}

bool TRegistry::CreateKey(std::string_view key) {
    // An empty path would name the open key or the root itself, and that is refused here as it is
    // in DeleteKey.
    if (!ValidKey(key) || NormalizeKey(key).empty())
        throw ERegistryException(Format("Falha ao criar a chave %s", key));
    TRegStore& store = TRegStore::Instance();
    std::lock_guard guard(store.Lock);
    std::string path = FullPath(key);
    if (!store.KeyExists(path)) {
        store.CreateKey(path);
        store.Save();
    }
    return true;
}

bool TRegistry::DeleteKey(std::string_view key) {
    if (!ValidKey(key) || NormalizeKey(key).empty()) return false;
    TRegStore& store = TRegStore::Instance();
    std::lock_guard guard(store.Lock);
    std::string path = FullPath(key);
    if (!store.DeleteKey(path)) return false;
    store.Save();
    // The open key may have gone with it.
    if (FCurrentKey != 0 && !store.KeyExists(FCurrentFull)) {
        // The store has just been saved, so closing has nothing left to write.
        FModified = false;
        CloseKey();
    }
    return true;
}

bool TRegistry::KeyExists(std::string_view key) {
    if (!ValidKey(key)) return false;
    TRegStore& store = TRegStore::Instance();
    std::lock_guard guard(store.Lock);
    return store.KeyExists(FullPath(key));
}

bool TRegistry::HasSubKeys() {
    TRegStore& store = TRegStore::Instance();
    std::lock_guard guard(store.Lock);
    // Without an open key the root's sub-keys are looked at; GetKeyNames does the same.
    return !store.SubKeyNames(FCurrentKey ? FCurrentFull : FullPath("")).empty();
}

void TRegistry::GetKeyNames(TStrings* strings) {
    TRegStore& store = TRegStore::Instance();
    std::lock_guard guard(store.Lock);
    strings->BeginUpdate();
    strings->Clear();
    for (const auto& name : store.SubKeyNames(FCurrentKey ? FCurrentFull : FullPath("")))
        strings->Add(name);
    strings->EndUpdate();
}

void TRegistry::GetValueNames(TStrings* strings) {
    TRegStore& store = TRegStore::Instance();
    std::lock_guard guard(store.Lock);
    strings->BeginUpdate();
    strings->Clear();
    if (FCurrentKey)
        if (TRegKey* key = store.FindKey(FCurrentFull))
            for (const auto& v : key->Values) strings->Add(v.Name);
    strings->EndUpdate();
}

bool TRegistry::ValueExists(std::string_view name) {
    TRegDataInfo info;
    return GetDataInfo(name, info);
}

bool TRegistry::DeleteValue(std::string_view name) {
    // Unlike the write methods, this reports a closed or read-only key by returning false.
    if (FCurrentKey == 0 || FReadOnly) return false;
    TRegStore& store = TRegStore::Instance();
    std::lock_guard guard(store.Lock);
    TRegKey* key = store.FindKey(FCurrentFull);
    if (!key) return false;
    for (auto it = key->Values.begin(); it != key->Values.end(); ++it) {
        if (AnsiSameText(it->Name, name)) {
            key->Values.erase(it);
            // The loop must end here, since erasing has invalidated the iterator.
            ValuesChanged();
            return true;
        }
    }
    return false;
}

bool TRegistry::GetDataInfo(std::string_view name, TRegDataInfo& info) {
    // Reset first, so a missing value leaves rdUnknown behind. GetDataType depends on that and
    // ignores the result.
    info = TRegDataInfo();
    if (FCurrentKey == 0) return false;
    TRegStore& store = TRegStore::Instance();
    std::lock_guard guard(store.Lock);
    TRegKey* key = store.FindKey(FCurrentFull);
    TRegValue* v = key ? key->Find(name) : nullptr;
    if (!v) return false;
    info.RegData = v->Type;
    bool text = v->Type == TRegDataType::rdString || v->Type == TRegDataType::rdExpandString;
    // The stored text has no terminating null, but the reported size counts one: "abc" gives 4 and
    // an empty text gives 1.
    info.DataSize = static_cast<int>(v->Data.size()) + (text ? 1 : 0);
    return true;
}

TRegDataType TRegistry::GetDataType(std::string_view name) {
    TRegDataInfo info;
    GetDataInfo(name, info);
    return info.RegData;
}

int TRegistry::GetDataSize(std::string_view name) {
    TRegDataInfo info;
    return GetDataInfo(name, info) ? info.DataSize : -1;
}

void TRegistry::CheckOpen(std::string_view name) const {
    if (FCurrentKey == 0)
        throw ERegistryException(Format("Falha ao gravar dados para '%s'", name));
}

// Goes by how the key was opened; FAccess plays no part here.
void TRegistry::CheckWritable(std::string_view name) const {
    CheckOpen(name);
    if (FReadOnly) throw ERegistryException(Format("Falha ao gravar dados para '%s'", name));
}

void TRegistry::PutValue(std::string_view name, TRegDataType type, std::string data) {
    CheckWritable(name);
    TRegStore& store = TRegStore::Instance();
    std::lock_guard guard(store.Lock);
    // The open key may have been deleted by another object: write it again.
    TRegKey& key = store.CreateKey(FCurrentFull);
    // An existing value keeps its place and the first spelling of its name, but may change its
    // type.
    if (TRegValue* v = key.Find(name)) {
        v->Type = type;
        v->Data = std::move(data);
    } else {
        key.Values.push_back(TRegValue{std::string(name), type, std::move(data)});
    }
    ValuesChanged();
}

// Called by PutValue and DeleteValue with the store locked, right after they have changed the map.
// Touch comes first because Save does nothing while the store is unmarked.
void TRegistry::ValuesChanged() {
    TRegStore& store = TRegStore::Instance();
    store.Touch();
    // Saved when the key closes, or at once without lazy writing.
    FModified = LazyWrite;
    // Save writes the whole store, so earlier delayed changes go out with this one and FModified
    // can be false.
    if (!LazyWrite) store.Save();
}

std::string TRegistry::GetData(std::string_view name, TRegDataType type) {
    TRegStore& store = TRegStore::Instance();
    std::lock_guard guard(store.Lock);
    TRegKey* key = FCurrentKey ? store.FindKey(FCurrentFull) : nullptr;
    TRegValue* v = key ? key->Find(name) : nullptr;
    if (!v) throw ERegistryException(Format("Falha ao obter dados para '%s'", name));
    // An expandable text may be read as a plain one, and it comes back without being expanded. No
    // other mixing of types is accepted.
    bool ok = v->Type == type || (type == TRegDataType::rdString && v->Type == TRegDataType::rdExpandString);
    if (!ok) throw ERegistryException(Format("Tipo de dado inválido para '%s'", name));
    return v->Data;
}

std::string TRegistry::ReadString(std::string_view name) {
    // A size below zero means a missing value or no open key. An empty text has size 1 and goes on
    // to GetData.
    if (GetDataSize(name) < 0) return {};
    return GetData(name, TRegDataType::rdString);
}

int32_t TRegistry::ReadInteger(std::string_view name) {
    return static_cast<int32_t>(DwordOf(GetData(name, TRegDataType::rdInteger)));
}

bool TRegistry::ReadBool(std::string_view name) { return ReadInteger(name) != 0; }

double TRegistry::ReadFloat(std::string_view name) {
    std::string data = GetData(name, TRegDataType::rdBinary);
    // Floats are stored as binary values holding the raw bytes of a double, so any other length
    // cannot be one.
    if (data.size() != sizeof(double))
        throw ERegistryException(Format("Tipo de dado inválido para '%s'", name));
    double v;
    std::memcpy(&v, data.data(), sizeof v);
    return v;
}

TDateTime TRegistry::ReadDateTime(std::string_view name) { return ReadFloat(name); }

int TRegistry::ReadBinaryData(std::string_view name, void* buffer, int bufSize) {
    std::string data = GetData(name, TRegDataType::rdBinary);
    // Checked before copying, so buffer is untouched when this raises.
    if (static_cast<int>(data.size()) > bufSize)
        throw ERegistryException(Format("Tipo de dado inválido para '%s'", name));
    if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
    return static_cast<int>(data.size());
}

void TRegistry::WriteString(std::string_view name, std::string_view value) {
    PutValue(name, TRegDataType::rdString, std::string(value));
}

void TRegistry::WriteExpandString(std::string_view name, std::string_view value) {
    PutValue(name, TRegDataType::rdExpandString, std::string(value));
}

void TRegistry::WriteInteger(std::string_view name, int32_t value) {
    PutValue(name, TRegDataType::rdInteger, DwordBytes(static_cast<uint32_t>(value)));
}

void TRegistry::WriteBool(std::string_view name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistry::WriteFloat(std::string_view name, double value) {
    std::string data(sizeof value, '\0');
    std::memcpy(data.data(), &value, sizeof value);
    PutValue(name, TRegDataType::rdBinary, std::move(data));
}

void TRegistry::WriteDateTime(std::string_view name, TDateTime value) { WriteFloat(name, value); }

void TRegistry::WriteBinaryData(std::string_view name, const void* buffer, int bufSize) {
    // A negative size would turn into a huge one in the cast below.
    if (bufSize < 0) throw ERegistryException(Format("Falha ao gravar dados para '%s'", name));
    PutValue(name, TRegDataType::rdBinary,
             std::string(static_cast<const char*>(buffer), static_cast<size_t>(bufSize)));
}

// ---------------------------------------------------------------------------
// TRegIniFile

TRegIniFile::TRegIniFile(const std::string& fileName, uint32_t access) : TRegistry(access), FFileName(fileName) {
    OpenFileKey();
}

// Either of the two write bits is enough: KEY_READ (0x20019) & 0x6 is 0, while KEY_WRITE (0x20006)
// & 0x6 is 6.
bool TRegIniFile::Writable() const { return (GetAccess() & 0x6) != 0; }

void TRegIniFile::OpenFileKey() {
    // The leading backslash makes the path start at the root. Without it the file's key would be
    // looked for below whatever section is open.
    const std::string key = "\\" + NormalizeKey(FFileName);
    if (Writable()) OpenKey(key, true);
    else OpenKeyReadOnly(key);
}

void TRegIniFile::SetRootKey(HKEY value) {
    TRegistry::SetRootKey(value);
    // The base method has closed the key if the root changed, and the section calls expect the
    // file's key to be open between them.
    OpenFileKey();
}

template <typename F>
bool TRegIniFile::InSection(std::string_view section, bool write, F f) {
    // Checked before opening, because OpenKey with canCreate would create the section even for a
    // read-only object.
    if (write && !Writable()) throw ERegistryException(Format("Falha ao gravar dados para '%s'", section));
    std::string key = "\\" + NormalizeKey(FFileName);
    const std::string sub = NormalizeKey(section);
    if (!sub.empty()) key += "\\" + sub;
    const bool opened = write ? OpenKey(key, true) : OpenKeyReadOnly(key);
    if (!opened) {
        OpenFileKey();
        return false;
    }
    // A guard object, so the file's key is opened again even when f raises. Reopening also closes
    // the section's key and thereby saves delayed writes. Its destructor has to catch exceptions,
    // as one leaving it would end the program.
    struct TReopen {
        TRegIniFile* Self;
        ~TReopen() {
            try {
                Self->OpenFileKey();
            } catch (const Exception&) {
            }
        }
    } reopen{this};
    f();
    return true;
}

std::string TRegIniFile::ReadString(std::string_view section, std::string_view ident, const std::string& def) {
    std::string result = def;
    InSection(section, false, [&] {
        // Binary values and missing ones fall to the default branch and leave def as the result.
        // The calls name TRegistry because the three-argument methods of this class hide the base
        // ones.
        switch (GetDataType(ident)) {
            case TRegDataType::rdString:
            case TRegDataType::rdExpandString: result = TRegistry::ReadString(ident); break;
            case TRegDataType::rdInteger: result = IntToStr(TRegistry::ReadInteger(ident)); break;
            default: break;
        }
    });
    return result;
}

int32_t TRegIniFile::ReadInteger(std::string_view section, std::string_view ident, int32_t def) {
    int32_t result = def;
    InSection(section, false, [&] {
        switch (GetDataType(ident)) {
            case TRegDataType::rdString:
            // Text that is not a number gives def, so "12" reads as 12 and "abc" as the default.
            case TRegDataType::rdExpandString: result = StrToIntDef(TRegistry::ReadString(ident), def); break;
            case TRegDataType::rdInteger: result = TRegistry::ReadInteger(ident); break;
            default: break;
        }
    });
    return result;
}

bool TRegIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) {
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
    InSection(section, true, [&] { TRegistry::WriteString(ident, value); });
}

void TRegIniFile::WriteInteger(std::string_view section, std::string_view ident, int32_t value) {
    // Stored as text, which ReadInteger converts back. TRegistryIniFile goes round this to store a
    // real integer.
    WriteString(section, ident, IntToStr(value));
}

void TRegIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
    WriteInteger(section, ident, value ? 1 : 0);
}

void TRegIniFile::ReadSection(std::string_view section, TStrings* strings) {
    // Needed here because the function below is not run when the section is missing, and the list
    // would keep its old lines.
    strings->Clear();
    InSection(section, false, [&] { GetValueNames(strings); });
}

void TRegIniFile::ReadSections(TStrings* strings) {
    strings->Clear();
    // GetKeyNames lists the root's sub-keys when no key is open, and those are not sections of
    // this file.
    if (GetCurrentKey() != 0) GetKeyNames(strings);
}

void TRegIniFile::ReadSectionValues(std::string_view section, TStrings* strings) {
    // The names are collected first because each ReadString opens and leaves the section again. A
    // binary value appears as "name=" with nothing after it.
    TStringList names;
    ReadSection(section, &names);
    strings->BeginUpdate();
    strings->Clear();
    for (int i = 0; i < names.GetCount(); ++i)
        strings->Add(names.Get(i) + "=" + ReadString(section, names.Get(i), ""));
    strings->EndUpdate();
}

void TRegIniFile::EraseSection(std::string_view section) {
    if (!Writable()) throw ERegistryException(Format("Falha ao excluir a chave %s", section));
    if (NormalizeKey(section).empty()) return;   // the file's own key stays
    TRegistry::DeleteKey("\\" + NormalizeKey(FFileName) + "\\" + NormalizeKey(section));
    // Deleting closes the current key if it disappeared too, so the file's key is opened again.
    OpenFileKey();
}

void TRegIniFile::DeleteKey(std::string_view section, std::string_view ident) {
    // Opened for writing because DeleteValue refuses a read-only key; this also creates the
    // section if it is missing.
    InSection(section, true, [&] { DeleteValue(ident); });
}

bool TRegIniFile::SectionExists(std::string_view section) {
    // The empty function does nothing; the result tells whether the key could be opened. An empty
    // section asks about the file's own key.
    return InSection(section, false, [] {});
}

bool TRegIniFile::ValueExists(std::string_view section, std::string_view ident) {
    bool result = false;
    InSection(section, false, [&] { result = TRegistry::ValueExists(ident); });
    return result;
}

// ---------------------------------------------------------------------------
// TRegistryIniFile

TRegistryIniFile::TRegistryIniFile(const std::string& fileName, uint32_t access)
    : FRegIniFile(new TRegIniFile(fileName, access)) {}

// The inner object is owned here, and deleting it closes its key, which saves delayed changes.
TRegistryIniFile::~TRegistryIniFile() { delete FRegIniFile; }

void TRegistryIniFile::WriteInteger(std::string_view section, std::string_view ident, int32_t value) {
    // Calls the base method inside the section so that the number is stored as rdInteger; the
    // method of TRegIniFile would store text.
    FRegIniFile->InSection(section, true, [&] { FRegIniFile->TRegistry::WriteInteger(ident, value); });
}
