#include "dbc/DsDbcUtils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "dbc/DsDbcResultSetMetadata.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"
#include "rtl/SysUtils.h"

namespace {

[[noreturn]] void RaiseIncorrectUrl(const std::string& url) {
    throw EDsSQLException(Format(SIncorrectConnectionURL, url));
}

// The database part of a URL with "%25" and "%3F" (or "%3f") read back as
// "%" and "?"; any other "%" is the character itself.
std::string DatabaseOfUrlPart(std::string_view Part) {
    std::string database;
    database.reserve(Part.size());
    for (std::size_t i = 0; i < Part.size(); ++i) {
        const std::string_view code = Part.substr(i + 1, 2);
        if (Part[i] == '%' && code == "25") {
            database += '%';
            i += 2;
        } else if (Part[i] == '%' && (code == "3F" || code == "3f")) {
            database += '?';
            i += 2;
        } else {
            database += Part[i];
        }
    }
    return database;
}

}  // namespace

std::string GetProtocolFromUrl(const std::string& Url, const TStringDynArray& SupportedProtocols) {
    const auto first = Url.find(':');
    if (first == std::string::npos) RaiseIncorrectUrl(Url);
    const auto second = Url.find(':', first + 1);
    if (second == std::string::npos || second == first + 1) RaiseIncorrectUrl(Url);

    const std::string protocol = Url.substr(first + 1, second - first - 1);
    for (const auto& supported : SupportedProtocols)
        if (supported == protocol) return supported;
    throw EDsSQLException(Format(SUnsupportedProtocol, protocol));
}

void ResolveDatabaseUrl(const std::string& Url, const TStrings* Info, std::string& HostName,
                        int32_t& Port, std::string& Database, std::string& UserName,
                        std::string& Password, TStrings& ResultInfo) {
    HostName = "localhost";
    Port = 0;
    Database.clear();
    UserName.clear();
    Password.clear();
    ResultInfo.Clear();

    // Past "qdbc:" (not compared) and the protocol.
    std::string_view rest(Url);
    rest.remove_prefix(std::min<std::size_t>(5, rest.size()));
    const auto colon = rest.find(':');
    if (colon == std::string_view::npos) RaiseIncorrectUrl(Url);
    rest.remove_prefix(colon + 1);

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        if (rest.starts_with('[')) {
            // An IPv6 address, between brackets.
            const auto close = rest.find(']');
            if (close == std::string_view::npos || close + 1 == rest.size()) RaiseIncorrectUrl(Url);
            HostName = std::string(rest.substr(1, close - 1));
            rest.remove_prefix(close + 1);
        } else {
            const auto hostEnd = rest.find_first_of("/:?");
            if (hostEnd == std::string_view::npos) RaiseIncorrectUrl(Url);
            HostName = std::string(rest.substr(0, hostEnd));
            rest.remove_prefix(hostEnd);
        }

        if (rest.front() == ':') {
            rest.remove_prefix(1);
            const auto portEnd = rest.find_first_of("/?");
            if (portEnd == std::string_view::npos) RaiseIncorrectUrl(Url);
            Port = StrToInt(rest.substr(0, portEnd));
            rest.remove_prefix(portEnd);
        }
        if (rest.front() != '/') RaiseIncorrectUrl(Url);
        rest.remove_prefix(1);
    }

    const auto question = rest.find('?');
    Database = DatabaseOfUrlPart(rest.substr(0, question));
    if (question != std::string_view::npos) AppendSplitString(ResultInfo, rest.substr(question + 1), ";");
    if (Info) ResultInfo.AddStrings(Info);

    UserName = ResultInfo.GetValue("UID");
    if (UserName.empty()) UserName = ResultInfo.GetValue("username");
    Password = ResultInfo.GetValue("PWD");
    if (Password.empty()) Password = ResultInfo.GetValue("password");
}

std::string UrlDatabasePart(std::string_view Database) {
    std::string part;
    part.reserve(Database.size());
    for (const char c : Database) {
        if (c == '%')
            part += "%25";
        else if (c == '?')
            part += "%3F";
        else
            part += c;
    }
    return part;
}

bool CheckConversion(TDsSQLType InitialType, TDsSQLType ResultType) {
    switch (ResultType) {
        case stBoolean:
        case stByte:
        case stShort:
        case stInteger:
        case stLong:
        case stFloat:
        case stDouble:
        case stBigDecimal:
            return InitialType >= stBoolean && InitialType <= stUnicodeString;
        case stString:
        case stUnicodeString:
            return true;
        case stBytes:
            return InitialType == stString || InitialType == stUnicodeString ||
                   InitialType == stBytes || InitialType == stAsciiStream ||
                   InitialType == stUnicodeStream || InitialType == stBinaryStream;
        case stDate:
            return InitialType == stString || InitialType == stUnicodeString ||
                   InitialType == stDate || InitialType == stTimestamp;
        case stTime:
            return InitialType == stString || InitialType == stUnicodeString ||
                   InitialType == stTime || InitialType == stTimestamp;
        case stTimestamp:
            return InitialType == stString || InitialType == stUnicodeString ||
                   InitialType == stDate || InitialType == stTime || InitialType == stTimestamp;
        case stAsciiStream:
        case stUnicodeStream:
        case stBinaryStream:
            return InitialType == ResultType;
        default:
            return false;
    }
}

std::string GetSQLTypeName(TDsSQLType SQLType) {
    static const char* const names[] = {
        "Unknown", "Boolean", "Byte",          "Short",  "Integer",       "Long",
        "Float",   "Double",  "BigDecimal",    "String", "UnicodeString", "Bytes",
        "Date",    "Time",    "Timestamp",     "AsciiStream", "UnicodeStream", "BinaryStream"};
    return SQLType <= stBinaryStream ? names[SQLType] : names[stUnknown];
}

void ReraiseAsSQLException(const std::exception& E) {
    if (const auto* sql = dynamic_cast<const EDsSQLException*>(&E)) throw EDsSQLException(*sql);
    if (const auto* error = dynamic_cast<const Exception*>(&E))
        throw EDsSQLException(error->Message());
    throw EDsSQLException(E.what());
}

std::string DefineStatementParameter(const TStrings* StatementInfo,
                                     const TStrings* ConnectionInfo, const std::string& Name,
                                     const std::string& Default) {
    for (const TStrings* info : {StatementInfo, ConnectionInfo}) {
        if (!info) continue;
        std::string value = info->GetValue(Name);
        if (!value.empty()) return value;
    }
    return Default;
}

std::string DefineStatementParameter(const IDsStatementPtr& Statement, const std::string& Name,
                                     const std::string& Default) {
    IDsConnectionPtr connection = Statement->GetConnection();
    return DefineStatementParameter(Statement->GetParameters(),
                                    connection ? connection->GetParameters() : nullptr, Name,
                                    Default);
}

void CopyColumnInfos(const TDsColumnInfoList& FromList, TDsColumnInfoList& ToList) {
    ToList.Reserve(ToList.GetCount() + FromList.GetCount());
    for (int32_t i = 0; i < FromList.GetCount(); ++i) ToList.Add() = FromList[i];
}

std::string QuoteOrDefault(std::string_view Value, std::string_view DefaultText, char QuoteChar) {
    return Value.empty() ? std::string(DefaultText) : AnsiQuotedStr(Value, QuoteChar);
}

std::string DoubledQuotes(std::string_view Value, char QuoteChar) {
    const std::string quoted = AnsiQuotedStr(Value, QuoteChar);
    return quoted.substr(1, quoted.size() - 2);
}

std::string QuoteOrNull(std::string_view Value, char QuoteChar) {
    return QuoteOrDefault(Value, "null", QuoteChar);
}

std::string PatternOrAll(std::string_view Value) {
    return Value.empty() ? std::string("%") : std::string(Value);
}

int64_t CheckedFloatToInteger(long double Value, const std::string& ColumnName,
                              TDsSQLType Target) {
    // The bounds are powers of two, exact in long double: the value fits when
    // it is at least -2^(bits-1) and below 2^(bits-1) after truncation.
    int bits = 64;
    switch (Target) {
        case stByte: bits = 8; break;
        case stShort: bits = 16; break;
        case stInteger: bits = 32; break;
        default: break;
    }
    const long double limit = std::ldexp(1.0L, bits - 1);
    const long double whole = std::trunc(Value);
    if (!(whole >= -limit && whole < limit))
        throw EDsSQLException(Format(SErrorConvertionField, ColumnName, GetSQLTypeName(Target)));
    return static_cast<int64_t>(whole);
}

namespace {

// Reads Pattern with the escape Escape: Literal(text) for each piece that
// stands for itself, Wildcard(c) for each "%" or "_" that does not; stops
// when Wildcard returns false.
template <typename TLiteral, typename TWildcard>
void ReadCatalogPattern(std::string_view Pattern, std::string_view Escape, TLiteral Literal,
                        TWildcard Wildcard) {
    size_t i = 0;
    while (i < Pattern.size()) {
        if (!Escape.empty() && Pattern.substr(i).starts_with(Escape)) {
            const std::string_view rest = Pattern.substr(i + Escape.size());
            if (rest.starts_with(Escape)) {
                Literal(Escape);
                i += 2 * Escape.size();
            } else if (!rest.empty() && (rest[0] == '%' || rest[0] == '_')) {
                Literal(rest.substr(0, 1));
                i += Escape.size() + 1;
            } else {
                Literal(Escape);
                i += Escape.size();
            }
            continue;
        }
        const char c = Pattern[i++];
        if (c == '%' || c == '_') {
            if (!Wildcard(c)) return;
        } else {
            Literal(std::string_view(&Pattern[i - 1], 1));
        }
    }
}

}  // namespace

TDsCatalogPattern ParseCatalogPattern(std::string_view Pattern, std::string_view Escape,
                                      char LikeEscape) {
    TDsCatalogPattern result;
    result.IsName = true;
    ReadCatalogPattern(
        Pattern, Escape,
        [&](std::string_view Text) {
            result.Name += Text;
            for (char c : Text) {
                if (c == '%' || c == '_' || c == LikeEscape) result.LikePattern += LikeEscape;
                result.LikePattern += c;
            }
        },
        [&](char Wildcard) {
            result.IsName = false;
            result.LikePattern += Wildcard;
            return true;
        });
    return result;
}

bool CatalogPatternMayName(std::string_view Pattern, std::string_view Escape, std::string_view Table) {
    if (Escape.size() == 1) {
        // The escape of every catalogue here is one character: read in
        // line, as ReadCatalogPattern reads it.
        const char escape = Escape[0];
        size_t at = 0;
        bool same = true;
        for (size_t i = 0; i < Pattern.size();) {
            char c = Pattern[i++];
            if (c == escape) {
                if (i < Pattern.size() && (Pattern[i] == escape || Pattern[i] == '%' || Pattern[i] == '_'))
                    c = Pattern[i++];
            } else if (c == '%' || c == '_') {
                return true;
            }
            if (!same) continue;
            const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
            same = at < Table.size() && upper == Table[at];
            ++at;
        }
        return same && at == Table.size();
    }
    size_t at = 0;
    bool same = true, wildcard = false;
    ReadCatalogPattern(
        Pattern, Escape,
        [&](std::string_view Text) {
            for (const char c : Text) {
                if (!same) return;
                const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
                same = at < Table.size() && upper == Table[at];
                ++at;
            }
        },
        [&](char) {
            wildcard = true;
            return false;
        });
    return wildcard || (same && at == Table.size());
}

namespace {

// What the words of a statement outside quotes may change.
struct TStatementWords {
    int Schema = 0;        // how many of CREATE, ALTER, DROP and RENAME (counted up to 2)
    bool Session = false;  // SET, CALL, EXECUTE, EXEC or BEGIN; or quotes not read for sure
};

// The bytes of a word: letters, digits, "_" and every byte of a UTF-8
// sequence.
struct TWordBytes {
    bool Of[256] = {};
    constexpr TWordBytes() {
        for (int c = 0; c < 256; ++c)
            Of[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                    c >= 0x80;
    }
};
constexpr TWordBytes WordBytes;

// Whether Word is Candidate (upper case) in any case.
inline bool SameWord(const char* Word, std::string_view Candidate) {
    for (size_t k = 0; k < Candidate.size(); ++k)
        if (static_cast<char>(Word[k] & ~0x20) != Candidate[k]) return false;
    return true;
}

// Reads SQL's words outside quotes once, until both answers are known. A
// quote doubled inside is passed over as two quotes. A quoted text that
// holds a backslash (an escape on some servers, a plain character on
// others) or is not closed leaves the words after it unknown: of the
// session, they are taken as setting it. Every statement sent is read
// here: a word is compared only where its length and first letter fit.
TStatementWords ReadStatementWords(std::string_view SQL) {
    TStatementWords found;
    const char* const text = SQL.data();
    const size_t size = SQL.size();
    size_t i = 0;
    while (i < size && !(found.Schema >= 2 && found.Session)) {
        const char c = text[i];
        if (c == '\'' || c == '"' || c == '`') {
            const void* close = std::memchr(text + i + 1, c, size - i - 1);
            if (!close) {
                found.Session = true;
                break;
            }
            const size_t end = static_cast<size_t>(static_cast<const char*>(close) - text);
            if (std::memchr(text + i + 1, '\\', end - i - 1)) found.Session = true;
            i = end + 1;
            continue;
        }
        if (!WordBytes.Of[static_cast<unsigned char>(c)]) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < size && WordBytes.Of[static_cast<unsigned char>(text[end])]) ++end;
        const char* word = text + i;
        const char first = static_cast<char>(c & ~0x20);
        bool schema = false, session = false;
        switch (end - i) {
            case 3: session = first == 'S' && SameWord(word, "SET"); break;
            case 4:
                schema = first == 'D' && SameWord(word, "DROP");
                session = (first == 'C' && SameWord(word, "CALL")) || (first == 'E' && SameWord(word, "EXEC"));
                break;
            case 5:
                schema = first == 'A' && SameWord(word, "ALTER");
                session = first == 'B' && SameWord(word, "BEGIN");
                break;
            case 6:
                schema = (first == 'C' && SameWord(word, "CREATE")) || (first == 'R' && SameWord(word, "RENAME"));
                break;
            case 7: session = first == 'E' && SameWord(word, "EXECUTE"); break;
            default: break;
        }
        if (schema && found.Schema < 2) ++found.Schema;
        if (session) found.Session = true;
        i = end;
    }
    return found;
}

}  // namespace

bool MayChangeSchema(std::string_view SQL) { return ReadStatementWords(SQL).Schema > 0; }

bool MaySetSession(std::string_view SQL) { return ReadStatementWords(SQL).Session; }

namespace {

// Reads a statement's leading words and names: blanks and comments ("/* */",
// "--" or "#" to the line's end) are passed over, a name may be quoted with
// `, " or [ ]. A comment the server may run ("/*!") is not passed over: what
// follows it is not read as the statement's.
class TDdlReader {
public:
    explicit TDdlReader(std::string_view SQL) : FSQL(SQL) {}
    void SkipBlanks() {
        while (FPos < FSQL.size()) {
            const char c = FSQL[FPos];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++FPos;
            } else if (c == '/' && FPos + 1 < FSQL.size() && FSQL[FPos + 1] == '*') {
                if (FPos + 2 < FSQL.size() && FSQL[FPos + 2] == '!') return;
                const size_t close = FSQL.find("*/", FPos + 2);
                FPos = close == std::string_view::npos ? FSQL.size() : close + 2;
            } else if (c == '#' || (c == '-' && FPos + 1 < FSQL.size() && FSQL[FPos + 1] == '-')) {
                const size_t end = FSQL.find('\n', FPos);
                FPos = end == std::string_view::npos ? FSQL.size() : end + 1;
            } else {
                return;
            }
        }
    }
    // Takes the word Word (any case) when it comes next.
    bool Word(std::string_view Word) {
        SkipBlanks();
        size_t end = FPos;
        while (end < FSQL.size() && IsNameChar(FSQL[end])) ++end;
        if (end - FPos != Word.size()) return false;
        for (size_t k = 0; k < Word.size(); ++k)
            if (static_cast<char>(FSQL[FPos + k] & ~0x20) != Word[k]) return false;
        FPos = end;
        return true;
    }
    // Takes a name of one or more parts; Last gets its last part.
    bool Name(std::string& Last) {
        bool any = false;
        do {
            SkipBlanks();
            if (!Part(Last)) return false;
            any = true;
        } while (Take('.'));
        return any;
    }
    bool Take(char C) {
        SkipBlanks();
        if (FPos >= FSQL.size() || FSQL[FPos] != C) return false;
        ++FPos;
        return true;
    }
    bool AtEnd() {
        SkipBlanks();
        return FPos == FSQL.size();
    }
    std::string_view Rest() const { return FSQL.substr(FPos); }

private:
    static bool IsNameChar(char C) {
        return std::isalnum(static_cast<unsigned char>(C)) || C == '_' || C == '$' ||
               static_cast<unsigned char>(C) >= 0x80;
    }
    bool Part(std::string& Text) {
        if (FPos >= FSQL.size()) return false;
        const char open = FSQL[FPos];
        if (open == '`' || open == '"' || open == '[') {
            const char close = open == '[' ? ']' : open;
            Text.clear();
            for (size_t i = FPos + 1; i < FSQL.size(); ++i) {
                if (FSQL[i] != close) {
                    Text += FSQL[i];
                    continue;
                }
                if (close != ']' && i + 1 < FSQL.size() && FSQL[i + 1] == close) {
                    Text += close;
                    ++i;
                    continue;
                }
                FPos = i + 1;
                return !Text.empty();
            }
            return false;
        }
        size_t end = FPos;
        while (end < FSQL.size() && IsNameChar(FSQL[end])) ++end;
        if (end == FPos) return false;
        Text.assign(FSQL.substr(FPos, end - FPos));
        FPos = end;
        return true;
    }

    std::string_view FSQL;
    size_t FPos = 0;
};

}  // namespace

namespace {

// TablesMadeOrDropped, SchemaWords telling how many words of SQL
// MayChangeSchema finds (up to 2; -1 where not known): with one, the
// statement's own CREATE, nothing after the table's name is read again.
bool TablesMadeOrDroppedIn(std::string_view SQL, std::vector<std::string>& Tables, int SchemaWords) {
    Tables.clear();
    TDdlReader reader(SQL);
    const bool create = reader.Word("CREATE");
    if (!create && !reader.Word("DROP")) return false;
    if (!reader.Word("TEMPORARY")) reader.Word("TEMP");
    if (!reader.Word("TABLE")) return false;
    if (reader.Word("IF")) {
        if (create && !reader.Word("NOT")) return false;
        if (!reader.Word("EXISTS")) return false;
    }
    std::string name;
    if (create) {
        if (!reader.Name(name)) return false;
        Tables.push_back(name);
        // What makes the table (its columns, a SELECT) changes no other,
        // unless it holds a statement of its own.
        return SchemaWords == 1 || !MayChangeSchema(reader.Rest());
    }
    do {
        if (!reader.Name(name)) return false;
        Tables.push_back(name);
    } while (reader.Take(','));
    if (!reader.Word("CASCADE")) reader.Word("RESTRICT");
    reader.Take(';');
    return reader.AtEnd();
}

// Drops what the catalogue may tell of Tables, or all of it where the
// tables are not known.
void ForgetTables(IDsConnection* Connection, bool Named, const std::vector<std::string>& Tables) {
    IDsDatabaseMetadataPtr metadata = Connection->GetMetadata();
    if (!metadata) return;
    if (!Named) {
        metadata->ClearCache();
        return;
    }
    for (const std::string& table : Tables) metadata->ClearCacheOfTable(table);
}

void ForgetCatalogue(IDsConnection* Connection, std::string_view SQL, int SchemaWords) {
    std::vector<std::string> tables;
    const bool named = TablesMadeOrDroppedIn(SQL, tables, SchemaWords);
    ForgetTables(Connection, named, tables);
}

// What NoteStatementRun reads of a statement: its words and, where they may
// change the schema, whether the tables it makes or drops are known, and
// which.
struct TStatementReading {
    std::string SQL;
    TStatementWords Words;
    bool Named = false;
    std::vector<std::string> Tables;
    uint64_t Used = 0;  // when last read or found
};

// The statements read last, each kept with its text: a window sends the
// same statements again and again (the transcript drops and makes its
// tables at every opening), and a text kept here is not read again; a new
// one takes the place of the one found longest ago. Texts longer than a
// statement of a few lines are read each time.
constexpr size_t kReadingsKept = 32;
constexpr size_t kLongestReadingKept = 8192;
struct TStatementReadings {
    TStatementReading Kept[kReadingsKept];
    uint64_t Clock = 0;
};
thread_local TStatementReadings Readings;

const TStatementReading& ReadingOf(std::string_view SQL, TStatementReading& Own) {
    TStatementReading* oldest = &Readings.Kept[0];
    for (TStatementReading& kept : Readings.Kept) {
        if (kept.SQL.size() == SQL.size() && !kept.SQL.empty() && kept.SQL == SQL) {
            kept.Used = ++Readings.Clock;
            return kept;
        }
        if (kept.Used < oldest->Used) oldest = &kept;
    }
    TStatementReading& reading = SQL.empty() || SQL.size() > kLongestReadingKept ? Own : *oldest;
    // Emptied first: a reading that raises leaves no text behind to be found.
    reading.SQL.clear();
    reading.Words = ReadStatementWords(SQL);
    reading.Named = reading.Words.Schema > 0 && TablesMadeOrDroppedIn(SQL, reading.Tables, reading.Words.Schema);
    if (!reading.Named) reading.Tables.clear();
    if (&reading != &Own) {
        reading.SQL.assign(SQL);
        reading.Used = ++Readings.Clock;
    }
    return reading;
}

}  // namespace

bool TablesMadeOrDropped(std::string_view SQL, std::vector<std::string>& Tables) {
    return TablesMadeOrDroppedIn(SQL, Tables, -1);
}

bool EndsTransaction(std::string_view SQL) {
    TDdlReader reader(SQL);
    if (!reader.Word("COMMIT") && !reader.Word("ROLLBACK")) return false;
    reader.Word("WORK");
    reader.Take(';');
    return reader.AtEnd();
}

bool CommitsTransaction(std::string_view SQL) {
    TDdlReader reader(SQL);
    if (!reader.Word("COMMIT") && !reader.Word("END")) return false;
    if (!reader.Word("WORK")) reader.Word("TRANSACTION");
    return !reader.Word("PREPARED");
}

bool BeginsWithWord(std::string_view SQL, std::string_view Word) { return TDdlReader(SQL).Word(Word); }

bool BeginsTransaction(std::string_view SQL) {
    TDdlReader reader(SQL);
    if (reader.Word("START")) return reader.Word("TRANSACTION");
    return reader.Word("BEGIN") && !reader.Word("NOT");
}

void ForgetCatalogueOnSchemaChange(IDsConnection* Connection, std::string_view SQL) {
    if (!Connection) return;
    const int schemaWords = ReadStatementWords(SQL).Schema;
    if (schemaWords > 0) ForgetCatalogue(Connection, SQL, schemaWords);
}

void NoteStatementRun(IDsConnection* Connection, std::string_view SQL) {
    if (!Connection) return;
    // A transaction begun by text went with the session before this one,
    // or the server rolled it back whole: its COMMIT would store only what
    // ran since, as if it were the whole.
    if (const char* refusal = Connection->TextCommitRefusal()) {
        if (BeginsTransaction(SQL)) Connection->SetTextTransactionLost(false);
        if (CommitsTransaction(SQL)) throw EDsSQLException(refusal);
        TDdlReader reader(SQL);
        if (reader.Word("ROLLBACK") || reader.Word("ABORT")) {
            if (!reader.Word("WORK")) reader.Word("TRANSACTION");
            // Not the end of this transaction: of a savepoint, or of one
            // prepared for a two-phase commit.
            if (!reader.Word("TO") && !reader.Word("PREPARED")) Connection->SetTextTransactionLost(false);
        }
    }
    Connection->NoteStatementRun();
    // The text is read once for both, and once only while it is kept.
    TStatementReading own;
    const TStatementReading& reading = ReadingOf(SQL, own);
    if (reading.Words.Session) Connection->NoteSessionChange();
    if (reading.Words.Schema == 0) return;
    // Taken out of the readings kept, which what the catalogue does may read into.
    const std::vector<std::string> tables = reading.Tables;
    ForgetTables(Connection, reading.Named, tables);
}

void RefuseZeroByteInStatement(std::string_view SQL) {
    if (SQL.find('\0') != std::string_view::npos) throw EDsSQLException(SStatementHoldsZeroByte);
}
