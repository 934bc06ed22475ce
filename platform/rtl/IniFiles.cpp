/*
 * Serves INI reads and edits from a vector of the file's text lines, with an index over it that
 * maps section and key names to line positions. A read or edit first calls Refresh, which in
 * write-through mode reloads the lines if the file's stamp has changed, and then looks up the
 * section and key. Edits alter the lines and end in Modified, which in the same mode writes the
 * whole file back. Since the index holds plain line numbers, code that moves lines must either
 * drop it with LinesChanged or shift it, as KeyLineInserted does.
 */
#include "rtl/IniFiles.h"

#include <unordered_set>

#include "rtl/DateUtils.h"
#include "rtl/FileStore.h"
#include "rtl/Utf8.h"

namespace {

// The cast matters where char is signed: the bytes of non-ASCII UTF-8 letters would be negative
// there and count as blanks.
inline bool IsIniBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The result points into s, so it lives only as long as the text passed in. A text of nothing but
// blanks gives an empty view.
std::string_view TrimView(std::string_view s) {
    size_t i = 0, n = s.size();
    while (i < n && IsIniBlank(s[i])) ++i;
    while (n > i && IsIniBlank(s[n - 1])) --n;
    return s.substr(i, n - i);
}

// The section name of a header line "[name]", or false for other lines.
bool SectionOfLine(std::string_view line, std::string_view& name) {
    // Blanks are dropped outside and inside the brackets, so " [ Main ] " gives "Main". A line
    // with text after the "]" is no header.
    std::string_view t = TrimView(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    name = TrimView(t.substr(1, t.size() - 2));
    return true;
}

// The key of a "key=value" line (comments and other lines give false).
bool KeyOfLine(std::string_view line, std::string_view& key) {
    std::string_view t = TrimView(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return false;
    // The first "=" ends the key, so "a = b=c" has the key "a" and the rest belongs to the value.
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    key = TrimView(t.substr(0, eq));
    return true;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

TCustomIniFile::TCustomIniFile(std::string fileName, bool writeThrough, bool stripQuotes)
    : FFileName(std::move(fileName)), FWriteThrough(writeThrough), FStripQuotes(stripQuotes) {
    LoadLines();
}

void TCustomIniFile::LoadLines() {
    FLines.clear();
    LinesChanged();
    // The stamp is taken before the text is read: a change made in between leaves an older stamp
    // here, and the next Refresh loads the file again.
    FStamp = qv_file::StampOf(FFileName);
    std::string text;
    // A missing or unreadable file reads as empty, as the profile functions do.
    if (!qv_file::ReadWholeFile(FFileName, text)) return;
    TStringList list;
    list.SetText(text);
    FLines = list.ToVector();
    LinesChanged();
}

// Must run before any place or line index is looked up, since a reload replaces the lines they
// refer to. Without write-through nothing is reloaded, which keeps edits that are still only in
// memory.
void TCustomIniFile::Refresh() {
    if (FWriteThrough && !(qv_file::StampOf(FFileName) == FStamp)) LoadLines();
}

void TCustomIniFile::Modified() {
    if (FWriteThrough) UpdateFile();
}

void TCustomIniFile::UpdateFile() {
    std::string data;
    for (const std::string& line : FLines) {
        data += line;
        data += '\n';
    }
    if (!qv_file::ReplaceWholeFile(FFileName, data))
        throw EIniFileException(Format("Não foi possível gravar em %s", FFileName));
    // Stamped anew after the replacement, or the next Refresh would take this object's own write
    // for another writer's and reload.
    FStamp = qv_file::StampOf(FFileName);
}

// The pointer returned stays good only until the index is rebuilt. With the lines "[A]", "x=1",
// "[B]", "[a]", "y=2", A gets Header 0, First 1, Last 2 and x at offset 0, B gets Header 2 with
// the empty body 3 to 3, and "[a]" with its y is passed over.
const TCustomIniFile::TSectionPlace* TCustomIniFile::FindSection(std::string_view section) {
    if (!FIndexed) {
        // The first section of each name; a later one of the same name is
        // never looked into, its keys are not kept.
        FSections.clear();
        // Points at a map element, which unordered_map keeps in place when it grows; null before
        // the first header and inside a repeated section.
        TSectionPlace* filling = nullptr;
        std::string_view name;
        for (size_t i = 0; i < FLines.size(); ++i) {
            if (SectionOfLine(FLines[i], name)) {
                if (filling) filling->Last = i;
                auto [place, added] = FSections.try_emplace(qv_utf8::CaselessKey(name));
                filling = added ? &place->second : nullptr;
                if (filling) filling->Header = i, filling->First = filling->Last = i + 1;
            } else if (filling && KeyOfLine(FLines[i], name)) {
                // try_emplace leaves an existing entry alone, which is what makes the first line
                // of a repeated key win.
                filling->Keys.try_emplace(qv_utf8::CaselessKey(name), i - filling->First);
            }
        }
        // No header follows the last section, so the end of the lines closes it.
        if (filling) filling->Last = FLines.size();
        FIndexed = true;
    }
    const auto place = FSections.find(qv_utf8::CaselessKey(TrimView(section)));
    return place == FSections.end() ? nullptr : &place->second;
}

// The places stay found, moved past the new line: found again from the
// lines, every new key read the whole file once more, so that writing a
// section of twenty thousand keys took minutes. Only the lines from at on
// move: the sections after the key's, whose keys keep their places in their
// bodies. The key's section, the one place that starts before at and ends
// at it or after, ends a line later; its keys all stand before at (only
// blank lines follow its last key).
void TCustomIniFile::KeyLineInserted(size_t at, std::string_view ident) {
    // For a section with Header 4, First 5 and Last 9 and a key inserted at 7, Last becomes 10 and
    // the key gets offset 2. A following section with its header at 9 moves to 10.
    for (auto& [name, place] : FSections) {
        if (place.Header >= at) {
            ++place.Header;
            ++place.First;
            ++place.Last;
        } else if (place.Last >= at) {
            ++place.Last;
            place.Keys.try_emplace(qv_utf8::CaselessKey(TrimView(ident)), at - place.First);
        }
    }
}

long TCustomIniFile::FindKey(const TSectionPlace& place, std::string_view ident) {
    const auto key = place.Keys.find(qv_utf8::CaselessKey(TrimView(ident)));
    return key == place.Keys.end() ? -1 : static_cast<long>(place.First + key->second);
}

// Expects a line that KeyOfLine accepted. Trimming comes before the quotes are removed, so blanks
// inside them survive, and a single pair goes: "'a'" in double quotes reads as 'a' in single ones.
// The size check keeps a lone quote character from counting as a pair.
std::string TCustomIniFile::ValueOf(const std::string& line) const {
    std::string_view t = TrimView(line);
    std::string_view value = TrimView(t.substr(t.find('=') + 1));
    if (FStripQuotes && value.size() >= 2 && value.front() == value.back() &&
        (value.front() == '"' || value.front() == '\''))
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// Leaves value untouched when it returns false, so callers fall back on their own default.
bool TCustomIniFile::ReadValue(std::string_view section, std::string_view ident, std::string& value) {
    Refresh();
    const TSectionPlace* place = FindSection(section);
    if (!place) return false;
    long index = FindKey(*place, ident);
    if (index < 0) return false;
    value = ValueOf(FLines[index]);
    return true;
}

bool TCustomIniFile::SectionExists(std::string_view section) {
    // Like the platform: a section counts when it holds a key.
    TStringList keys;
    ReadSection(section, &keys);
    return keys.GetCount() > 0;
}

// A line "key=" with nothing after it counts as existing, and ReadString then gives an empty
// string, not the default.
bool TCustomIniFile::ValueExists(std::string_view section, std::string_view ident) {
    std::string value;
    return ReadValue(section, ident, value);
}

std::string TCustomIniFile::ReadString(std::string_view section, std::string_view ident,
                                       const std::string& def) {
    std::string value;
    return ReadValue(section, ident, value) ? value : def;
}

int32_t TCustomIniFile::ReadInteger(std::string_view section, std::string_view ident, int32_t def) {
    std::string value;
    if (!ReadValue(section, ident, value)) return def;
    return StrToIntDef(value, def);
}

bool TCustomIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) {
    std::string value;
    if (!ReadValue(section, ident, value)) return def;
    // The default goes in as 1 or 0, so text that is no integer comes back as def, while "2" reads
    // as true.
    return StrToIntDef(value, def ? 1 : 0) != 0;
}

template <typename T, typename TryParse>
T TCustomIniFile::ReadParsed(std::string_view section, std::string_view ident, T def,
                             TryParse tryParse) {
    std::string value;
    T v;
    // The order of the two tests matters: parsing needs the text that ReadValue fills in, and v is
    // returned only after tryParse has succeeded.
    if (!ReadValue(section, ident, value) || !tryParse(value, v, FormatSettings())) return def;
    return v;
}

double TCustomIniFile::ReadFloat(std::string_view section, std::string_view ident, double def) {
    return ReadParsed(section, ident, def,
                      [](const std::string& s, double& v, const TFormatSettings& settings) {
                          return TryStrToFloat(s, v, settings);
                      });
}

TDateTime TCustomIniFile::ReadDate(std::string_view section, std::string_view ident, TDateTime def) {
    return ReadParsed(section, ident, def, TryStrToDate);
}

TDateTime TCustomIniFile::ReadDateTime(std::string_view section, std::string_view ident,
                                       TDateTime def) {
    return ReadParsed(section, ident, def, TryStrToDateTime);
}

TDateTime TCustomIniFile::ReadTime(std::string_view section, std::string_view ident, TDateTime def) {
    return ReadParsed(section, ident, def, TryStrToTime);
}

void TCustomIniFile::WriteString(std::string_view section, std::string_view ident,
                                 std::string_view value) {
    // Names are trimmed before the checks and all checks come before Refresh, so a rejected call
    // changes neither the lines nor the file.
    section = TrimView(section);
    ident = TrimView(ident);
    if (section.empty() || HasLineBreak(section) || section.find(']') != std::string_view::npos)
        throw EIniFileException(Format("Nome de seção inválido: '%s'", section));
    if (ident.empty() || HasLineBreak(ident) || ident.find('=') != std::string_view::npos ||
        ident.front() == ';' || ident.front() == '[')
        throw EIniFileException(Format("Nome de chave inválido: '%s'", ident));
    if (HasLineBreak(value))
        throw EIniFileException(Format("O valor de '%s' não pode ter quebras de linha", ident));
    Refresh();
    std::string line;
    line.reserve(ident.size() + value.size() + 1);
    line.append(ident);
    line += '=';
    line.append(value);
    if (const TSectionPlace* place = FindSection(section)) {
        long index = FindKey(*place, ident);
        if (index >= 0) {
            // An identical line ends the call without writing the file. The whole line is
            // compared, so "Key = 1" is still replaced by "Key=1".
            if (FLines[index] == line) return;
            // The index stays valid here, as the new line has the same caseless key at the same
            // position.
            FLines[index] = line;
        } else {
            // After the section's last non-blank line.
            size_t at = place->Last;
            while (at > place->First && TrimView(FLines[at - 1]).empty()) --at;
            FLines.insert(FLines.begin() + static_cast<long>(at), line);
            KeyLineInserted(at, ident);
        }
    } else {
        // A blank line sets the new section apart, unless the file is empty or already ends with
        // one.
        if (!FLines.empty() && !TrimView(FLines.back()).empty()) FLines.emplace_back();
        FLines.push_back("[" + std::string(section) + "]");
        FLines.push_back(line);
        LinesChanged();
    }
    Modified();
}

// This and the typed writers below only turn the value into text; WriteString does the name
// checks, the comparison with the old line and the saving.
void TCustomIniFile::WriteInteger(std::string_view section, std::string_view ident, int32_t value) {
    WriteString(section, ident, IntToStr(value));
}

void TCustomIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

void TCustomIniFile::WriteFloat(std::string_view section, std::string_view ident, double value) {
    WriteString(section, ident, FloatToStr(value));
}

void TCustomIniFile::WriteDate(std::string_view section, std::string_view ident, TDateTime value) {
    WriteString(section, ident, DateToStr(value));
}

void TCustomIniFile::WriteDateTime(std::string_view section, std::string_view ident,
                                   TDateTime value) {
    WriteString(section, ident, DateTimeToStr(value));
}

void TCustomIniFile::WriteTime(std::string_view section, std::string_view ident, TDateTime value) {
    WriteString(section, ident, TimeToStr(value));
}

void TCustomIniFile::ReadSection(std::string_view section, TStrings* strings) {
    ReadKeys(section, strings, false);
}

void TCustomIniFile::ReadSections(TStrings* strings) {
    strings->BeginUpdate();
    strings->Clear();
    Refresh();
    std::unordered_set<std::string> seen;
    std::string_view name;
    // Scans the lines instead of the index because the unordered map has no file order. Headers
    // without keys are listed too, although SectionExists gives false for them.
    for (const std::string& line : FLines) {
        if (!SectionOfLine(line, name) || !seen.insert(qv_utf8::CaselessKey(name)).second) continue;
        strings->Add(std::string(name));
    }
    strings->EndUpdate();
}

void TCustomIniFile::ReadSectionValues(std::string_view section, TStrings* strings) {
    ReadKeys(section, strings, true);
}

// Keys come out in file order and as spelled in the file. An absent section leaves the list empty.
void TCustomIniFile::ReadKeys(std::string_view section, TStrings* strings, bool withValues) {
    strings->BeginUpdate();
    strings->Clear();
    Refresh();
    if (const TSectionPlace* place = FindSection(section)) {
        std::string_view key;
        for (size_t i = place->First; i < place->Last; ++i) {
            // Each key at its first line.
            if (!KeyOfLine(FLines[i], key) || FindKey(*place, key) != static_cast<long>(i)) continue;
            if (withValues)
                strings->Add(std::string(key) + "=" + ValueOf(FLines[i]));
            else
                strings->Add(std::string(key));
        }
    }
    strings->EndUpdate();
}

void TCustomIniFile::EraseSection(std::string_view section) {
    Refresh();
    bool changed = false;
    // Each pass removes the first section of the name; the index is then rebuilt, and a later
    // section of that name becomes the first, until none is left.
    while (const TSectionPlace* place = FindSection(section)) {
        size_t from = place->Header;
        // The file's last section goes with the blank lines before it (a
        // new section is written after one): a section written and erased
        // again and again, as a work section is, left a blank line behind.
        if (place->Last == FLines.size())
            while (from > 0 && TrimView(FLines[from - 1]).empty()) --from;
        FLines.erase(FLines.begin() + static_cast<long>(from), FLines.begin() + static_cast<long>(place->Last));
        LinesChanged();
        changed = true;
    }
    // Saved once after the loop, and not at all when the section was absent.
    if (changed) Modified();
}

void TCustomIniFile::DeleteKey(std::string_view section, std::string_view ident) {
    Refresh();
    const TSectionPlace* place = FindSection(section);
    if (!place) return;
    long index = FindKey(*place, ident);
    if (index < 0) return;
    // Removes the key's first line alone; if the section repeats the key further down, that line
    // is the one read from then on.
    FLines.erase(FLines.begin() + index);
    LinesChanged();
    Modified();
}

// Write-through with quotes stripped: each changing call saves the file, and reads check its stamp
// first.
TIniFile::TIniFile(const std::string& fileName) : TCustomIniFile(fileName, true, true) {}

// Neither write-through nor quote stripping: the file is read at construction, and values keep
// their quotes.
TMemIniFile::TMemIniFile(const std::string& fileName) : TCustomIniFile(fileName, false, false) {}

void TMemIniFile::GetStrings(TStrings* list) const {
    list->BeginUpdate();
    list->Clear();
    for (const std::string& line : FLines) list->Add(line);
    list->EndUpdate();
}

// Replaces the lines in memory only; they reach the file with the next UpdateFile.
void TMemIniFile::SetStrings(const TStrings* list) {
    FLines = list->ToVector();
    LinesChanged();
}
