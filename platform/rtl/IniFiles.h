// INI files: sections of "key=value" lines. Section and key names compare
// without regard to case; blanks around names and values are dropped; the
// first line with a key wins; lines starting with ";" are comments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/FileStore.h"
#include "rtl/SysUtils.h"

QV_DECLARE_EXCEPTION(EIniFileException, Exception);

// The reading and writing shared by both kinds of INI file. The lines of the
// file are kept as they were read, so comments and order survive a write.
class TCustomIniFile : public TObject {
public:
    const std::string& FileName() const { return FFileName; }

    bool SectionExists(std::string_view section);
    bool ValueExists(std::string_view section, std::string_view ident);

    // The value, or def when the key is missing.
    std::string ReadString(std::string_view section, std::string_view ident,
                           const std::string& def);
    // Reading numbers, booleans and dates gives def when the key is missing
    // or its text is not a valid value. Integers may be written as "0x1F" or
    // "$1F"; a boolean is any integer, 0 meaning false.
    int32_t ReadInteger(std::string_view section, std::string_view ident, int32_t def);
    bool ReadBool(std::string_view section, std::string_view ident, bool def);
    double ReadFloat(std::string_view section, std::string_view ident, double def);
    TDateTime ReadDate(std::string_view section, std::string_view ident, TDateTime def);
    TDateTime ReadDateTime(std::string_view section, std::string_view ident, TDateTime def);
    TDateTime ReadTime(std::string_view section, std::string_view ident, TDateTime def);

    // Writing creates the section and the key as needed. A line break in a
    // value, a section name with "]" or a key with "=" cannot be kept in the
    // file and raises EIniFileException.
    void WriteString(std::string_view section, std::string_view ident, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view ident, int32_t value);
    void WriteBool(std::string_view section, std::string_view ident, bool value);  // "1" / "0"
    void WriteFloat(std::string_view section, std::string_view ident, double value);
    void WriteDate(std::string_view section, std::string_view ident, TDateTime value);
    void WriteDateTime(std::string_view section, std::string_view ident, TDateTime value);
    void WriteTime(std::string_view section, std::string_view ident, TDateTime value);

    // The lists are cleared first.
    void ReadSection(std::string_view section, TStrings* strings);        // key names
    void ReadSections(TStrings* strings);                                 // section names
    void ReadSectionValues(std::string_view section, TStrings* strings);  // "key=value"

    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view ident);
    // Writes the lines to the file (raises EIniFileException when it cannot).
    virtual void UpdateFile();

protected:
    // stripQuotes: a value enclosed in matching quotes reads without them.
    TCustomIniFile(std::string fileName, bool writeThrough, bool stripQuotes);

    void LoadLines();
    // Reloads when another writer changed the file since it was read.
    void Refresh();
    void Modified();
    // To be called whenever FLines changes: the places found in them go.
    void LinesChanged() { FIndexed = false; }

    std::string FFileName;
    std::vector<std::string> FLines;

private:
    // The first section of a name: its header's line, the range [First,
    // Last) of its body, and the first line of each key in it (counted from
    // First), by the keys' caseless form (qv_utf8::CaselessKey).
    struct TSectionPlace {
        size_t Header = 0, First = 0, Last = 0;
        std::unordered_map<std::string, size_t> Keys;
    };
    // The section's place, null when absent. The places are found in one
    // pass over the lines, when first asked for after a change.
    const TSectionPlace* FindSection(std::string_view section);
    // Keeps the places found after the line of a new key was inserted at
    // index at, in its section's body (see the source).
    void KeyLineInserted(size_t at, std::string_view ident);
    // Index of the key's first line in the section, or -1.
    static long FindKey(const TSectionPlace& place, std::string_view ident);
    std::string ValueOf(const std::string& line) const;
    bool ReadValue(std::string_view section, std::string_view ident, std::string& value);
    // Each key of the section once (at its first line) into strings, as
    // "key" or, withValues, "key=value".
    void ReadKeys(std::string_view section, TStrings* strings, bool withValues);
    // The key's value read by tryParse(text, result, format settings); def
    // when the key is missing or its value does not parse.
    template <typename T, typename TryParse>
    T ReadParsed(std::string_view section, std::string_view ident, T def, TryParse tryParse);

    bool FWriteThrough;
    bool FStripQuotes;
    qv_file::TFileStamp FStamp;
    // The places of the sections by their names' caseless form, while
    // FIndexed.
    std::unordered_map<std::string, TSectionPlace> FSections;
    bool FIndexed = false;
};

// An INI file read on first use and written after every change, as the
// platform's profile functions do; it rereads the file when another writer
// changed it.
class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(const std::string& fileName);
};

// An INI file held in memory: read once, written only by UpdateFile.
class TMemIniFile : public TCustomIniFile {
public:
    explicit TMemIniFile(const std::string& fileName);
    // Lines of the file as a whole text, and replacing them.
    void GetStrings(TStrings* list) const;
    void SetStrings(const TStrings* list);
    void Clear() {
        FLines.clear();
        LinesChanged();
    }
};
