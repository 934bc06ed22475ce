// The DB-Library stand-in's entry points: login records, connections, the
// batch walk with its results, remote procedure calls, and the handlers
// through which errors and server messages reach the caller.
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>

#include "DBLibStandin.h"

using namespace dblib;
using standin::Value;

namespace dblib {

namespace {

// Both handlers are shared by the whole process, not kept per connection. While one is null,
// messages of its kind are dropped silently; the calls still return FAIL or null as usual.
EHANDLEFUNC ErrorHandler = nullptr;
MHANDLEFUNC MessageHandler = nullptr;
int LoginTime = 0;
// Never destroyed: the caller may shut the library down (dbexit) from its
// own static destructors, after this file's would have run.
std::set<DBPROCESS*>& Open() {
    // The set holds the connections dbopen has handed out and dbclose has not yet taken back. Live
    // looks a pointer up here, so the entry points can refuse a closed or foreign pointer before
    // reading through it.
    static auto* open = new std::set<DBPROCESS*>();
    return *open;
}

// A server error raised inside the batch walk.
struct ServerError {
    // Number 0 means the failure has already been reported: RunBatch then sends no message but
    // still stops the batch and returns FAIL.
    int number;
    std::string text;
};

// SQLite failures as the server's message numbers.
const standin::ErrorMap& Errors() {
    // Each row pairs a SQLite result code or a piece of message text with a server number, and
    // 50000 stands outside the rows. The two tables differ on purpose: a duplicate primary key
    // (1555) becomes 2627 here, but 2601 in the other table, where it shares the number of a
    // unique index.
    static const standin::ErrorMap ms{{{2067, "", 2601},
                                       {1555, "", 2627},
                                       {1299, "", 515},
                                       {787, "", 547},
                                       {275, "", 547},
                                       {0, "no such table", 208},
                                       {0, "no such column", 207},
                                       {0, "syntax error", 102},
                                       {0, "already exists", 2714},
                                       {20, "Conversion failed", 245},
                                       {0, standin::MomentOutOfRange, 242}},
                                      50000};
    static const standin::ErrorMap sybase{{{2067, "", 2601},
                                           {1555, "", 2601},
                                           {1299, "", 233},
                                           {787, "", 546},
                                           {275, "", 548},
                                           {0, "no such table", 208},
                                           {0, "no such column", 207},
                                           {0, "syntax error", 102},
                                           {0, "already exists", 2714},
                                           {20, "Conversion failed", 249},
                                           {0, standin::MomentOutOfRange, 247}},
                                          50000};
    return MsBuild() ? ms : sybase;
}

// Server and database names become parts of a file path, so a name may hold letters, digits, "_",
// "-" and "." but no path separator, and the two directory names made of dots are refused.
// "sales.2" passes; "a/b", an empty name and one of 129 characters do not.
bool ValidName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name == "." || name == "..") return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
            return false;
    return true;
}

// p->root is the data directory plus the server's name, so databases of the same name on two
// servers are separate files.
std::string DatabaseFile(const DBPROCESS* p, const std::string& name) {
    return p->root + "/" + name + ".db";
}

// Opens a database file of the server: a REAL (FLOAT(1) to FLOAT(24))
// keeps a number as a 4-byte float, as the server does.
void OpenDatabase(DBPROCESS* p, const std::string& file) {
    p->db.Open(file);
    p->db.RoundFloats([](const standin::DeclaredType& type) {
        return type.name == "REAL" || (type.name == "FLOAT" && type.precision >= 1 && type.precision <= 24);
    });
}

// Serves both the USE statement and dbuse. The file must exist beforehand, because opening a
// missing one would create it, as CREATE DATABASE relies on. On a bad or unknown name the current
// database stays open, 911 is reported and the result is false, so callers must not report it
// again.
bool SwitchDatabase(DBPROCESS* p, const std::string& name) {
    if (!ValidName(name) || !std::filesystem::exists(DatabaseFile(p, name))) {
        ServerMessage(p, 911,
                      16, "Database '" + name + "' does not exist. Make sure that the name is "
                          "entered correctly.");
        return false;
    }
    OpenDatabase(p, DatabaseFile(p, name));
    p->dbname = name;
    // The count described the database that was open before; the one just opened starts outside a
    // transaction.
    p->trancount = 0;
    // Severity 0 reaches the message handler alone, since ServerMessage raises a library error
    // only above severity 10.
    ServerMessage(p, 5701, 0, "Changed database context to '" + name + "'.");
    return true;
}

// ---- batch text -----------------------------------------------------------

// A type the stand-in holds as a date and time of day.
bool DateTimeType(const std::string& lowerName) {
    return lowerName == "datetime" || lowerName == "smalldatetime" || lowerName == "date" || lowerName == "time";
}

// Whether a word that follows the text written so far stands where a
// column's type does: right after the column's name.
bool TypeAfterName(const std::string& written) {
    // At least one blank must separate the name from the word. For "create table t (a " the last
    // visible character is "a", so a type may follow; for "create table t (" it is the bracket, so
    // a column that is itself called date is not taken for a type.
    const size_t last = written.find_last_not_of(" \t\r\n");
    if (last == std::string::npos || last + 1 == written.size()) return false;
    const unsigned char c = static_cast<unsigned char>(written[last]);
    return std::isalnum(c) || c == '_' || c == '"' || c == ']' || c == '#' || c == '$';
}

// The column's name (as written, quoted or not) that ends the text
// written so far; empty when none does.
std::string ColumnNameBefore(const std::string& written) {
    const size_t last = written.find_last_not_of(" \t\r\n");
    if (last == std::string::npos) return {};
    const char end = written[last];
    if (end == ']' || end == '"') {
        // The search starts one character before the closing mark, because with double quotes
        // opening and closing look alike and the search would otherwise find the closing one. A
        // lone quote at position 0 is found as itself and gives an empty name.
        const size_t open = written.find_last_of(end == ']' ? '[' : '"', last - (last > 0 ? 1 : 0));
        return open == std::string::npos || open == last ? std::string() : written.substr(open, last + 1 - open);
    }
    // An unquoted name is found by walking back from its last character: "(id int, born " gives
    // "born". When the text ends in another character, such as a bracket, the walk does not move
    // and the result is empty.
    size_t first = last + 1;
    while (first > 0 && (std::isalnum(static_cast<unsigned char>(written[first - 1])) || written[first - 1] == '_' ||
                         written[first - 1] == '#' || written[first - 1] == '$'))
        --first;
    return written.substr(first, last + 1 - first);
}

// Rewrites what SQLite does not read: N'...' literals, 0x... binary
// literals, and (MS) a backslash before a line break inside a literal,
// which continues the line unless the backslash is doubled.
std::string Rewrite(const std::string& in, const std::string& dbname) {
    // One pass from left to right, in which literals, quoted names and comments are each consumed
    // whole. Words inside them therefore never reach the branches that rewrite names, types and
    // numbers.
    std::string out;
    out.reserve(in.size());
    const size_t n = in.size();
    // True when the character before i belongs to a name or variable, so that i is not the start
    // of a token. Without it the "0x1" in "a0x1" would turn into a binary literal.
    auto word = [&](size_t i) {
        return i > 0 && (std::isalnum(static_cast<unsigned char>(in[i - 1])) || in[i - 1] == '_' ||
                         in[i - 1] == '@' || in[i - 1] == '#' || in[i - 1] == '$');
    };
    // The bound is checked here, so callers may ask about positions past the end of the text.
    auto isBreak = [&](size_t i) { return i < n && (in[i] == '\r' || in[i] == '\n'); };
    // A money column keeps its amount as text (SQLite's numbers keep 15
    // digits of it), and a number of more digits than that goes as text.
    static const std::regex createTable(R"(^\s*create\s+table\b)", std::regex::icase);
    // Type words are rewritten only when this is set. In a SELECT, a column called money or date
    // must come through unchanged.
    const bool createsTable = std::regex_search(in, createTable);
    auto breakLength = [&](size_t i) {
        // CR LF counts as one line break of two characters; a lone CR or LF has length 1. Call it
        // only where isBreak holds.
        if (in[i] == '\r' && i + 1 < n && in[i + 1] == '\n') return size_t{2};
        return size_t{1};
    };
    for (size_t i = 0; i < n;) {
        const char c = in[i];
        if (c == '\'' ) {
            out += c;
            ++i;
            while (i < n) {
                // A doubled quote is copied doubled, since SQLite escapes quotes the same way, and
                // the literal goes on. A single one ends it. An unclosed literal runs to the end
                // of the text.
                if (in[i] == '\'') {
                    out += '\'';
                    ++i;
                    if (i < n && in[i] == '\'') {
                        out += '\'';
                        ++i;
                        continue;
                    }
                    break;
                }
                // The doubled backslash has to be tested before the single one, or its second half
                // would be read as a continuation. One backslash is written here and the line
                // break is copied on the next round, so both stay in the literal.
                if (MsBuild() && in[i] == '\\' && i + 1 < n && in[i + 1] == '\\' && isBreak(i + 2)) {
                    out += '\\';
                    i += 2;
                    continue;
                }
                // The backslash and the break after it both vanish: "ab", a backslash, CR LF and
                // "cd" become "abcd", with i moving on by 1 + 2.
                if (MsBuild() && in[i] == '\\' && isBreak(i + 1)) {
                    i += 1 + breakLength(i + 1);
                    continue;
                }
                out += in[i++];
            }
        } else if (c == '"' || c == '[') {
            const char close = c == '[' ? ']' : '"';
            const size_t end = in.find(close, i + 1);
            const size_t stop = end == std::string::npos ? n : end + 1;
            out.append(in, i, stop - i);
            i = stop;
        } else if (c == '-' && i + 1 < n && in[i + 1] == '-') {
            const size_t end = in.find('\n', i);
            const size_t stop = end == std::string::npos ? n : end;
            // The copy stops before the line break, which the main loop then copies; it has to
            // survive, as it ends the comment for SQLite too.
            out.append(in, i, stop - i);
            i = stop;
        } else if (c == '/' && i + 1 < n && in[i + 1] == '*') {
            const size_t end = in.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? n : end + 2;
            out.append(in, i, stop - i);
            i = stop;
        } else if (!word(i) && (std::isalpha(static_cast<unsigned char>(c)) || c == '_')) {
            // A name; "db.owner.name", "db..name" and "owner.name" of this
            // database and its one owner stand for the name alone.
            size_t j = i;
            // Returns the position just past the name characters that start at from, or from
            // itself when there are none.
            auto name = [&](size_t from) {
                size_t k = from;
                while (k < n && (std::isalnum(static_cast<unsigned char>(in[k])) || in[k] == '_' ||
                                 in[k] == '$' || in[k] == '#'))
                    ++k;
                return k;
            };
            j = name(i);
            // Lower case serves comparison only; what goes to the output is copied from the input
            // with its case kept.
            const std::string first = standin::Lower(in.substr(i, j - i));
            if ((c == 'N' || c == 'n') && j == i + 1 && j < n && in[j] == '\'') {
                ++i;  // N'...': the literal follows
                continue;
            }
            // How many characters of qualifier to drop. With dbname "shop", "shop.dbo.t" has j =
            // 4, k = 5 and e = 8, so skip is 9; "shop..t" has its second dot at 5, so skip is 6.
            // Both leave i at "t", which the next round treats as a name of its own.
            size_t skip = 0;
            if (first == standin::Lower(dbname) && j + 1 < n && in[j] == '.') {
                size_t k = j + 1;
                if (in[k] == '.') {
                    skip = k + 1 - i;
                } else {
                    const size_t e = name(k);
                    if (standin::Lower(in.substr(k, e - k)) == "dbo" && e < n && in[e] == '.')
                        skip = e + 1 - i;
                }
            } else if (first == "dbo" && j < n && in[j] == '.' && (i == 0 || in[i - 1] != '.')) {
                // The owner is dropped only where no dot stands before it. In "other.dbo.t" it
                // stays, so a reference to a different database is not quietly turned into one to
                // this database.
                skip = j + 1 - i;
            }
            if (skip > 0) {
                i += skip;
            } else if (createsTable && first == "money") {
                // SQLite gives a column whose declared type contains "TEXT" text affinity, so the
                // amount is not converted to a number on storing. The word money stays in the
                // declaration.
                out += "money text";
                i = j;
            } else if (const size_t taken = createsTable && TypeAfterName(out)
                                                ? standin::RewriteWideNumberType(std::string_view(in).substr(i, j - i),
                                                                                 std::string_view(in).substr(j), out)
                                                : 0) {
                // A NUMERIC or DECIMAL of more digits than a REAL keeps is
                // kept as its text and compared as the number it names.
                i = j + taken;
            } else if (createsTable && DateTimeType(first) && TypeAfterName(out) &&
                       (j == n || in[std::min(in.find_first_not_of(" \t\r\n", j), n - 1)] != '(')) {
                // Kept as the text that wrote it (never read as a number,
                // as "20010206" would be), compared as the moment it names.
                // A DATETIME or SMALLDATETIME refuses a moment out of its
                // range, as the server does.
                const std::string column = ColumnNameBefore(out);
                // The column's name has to be taken before this append, because ColumnNameBefore
                // reads the end of out. A word followed by "(" does not come here, so a call such
                // as date(...) is left as it is.
                out.append(in, i, j - i);
                out += std::string(" text COLLATE ") +
                       (first == "smalldatetime" ? standin::SmallDateTimeCollation : standin::DateTimeCollation);
                // DATE and TIME get the collation but no range check. For "born datetime" the
                // CHECK calls the function with born and 'datetime'; a quoted name is passed on
                // with its quotes.
                if ((first == "datetime" || first == "smalldatetime") && !column.empty())
                    out += std::string(" CHECK (") + standin::MomentCheckFunction + "(" + column + ", '" + first + "'))";
                i = j;
            } else {
                out.append(in, i, j - i);
                i = j;
            }
        } else if ((c == 'N' || c == 'n') && i + 1 < n && in[i + 1] == '\'' && !word(i)) {
            ++i;  // the literal follows
        } else if (c == '0' && i + 1 < n && (in[i + 1] == 'x' || in[i + 1] == 'X') && !word(i)) {
            size_t j = i + 2;
            while (j < n && std::isxdigit(static_cast<unsigned char>(in[j]))) ++j;
            std::string digits = in.substr(i + 2, j - i - 2);
            // SQLite's X'...' needs whole bytes, so an odd count of digits gets a zero in front:
            // 0xABC becomes X'0ABC'. A bare 0x becomes the empty blob X''.
            if (digits.size() % 2) digits.insert(0, "0");
            out += "X'" + digits + "'";
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c)) && !word(i)) {
            // A number of more digits than a REAL keeps goes as its text.
            i += standin::RewriteNumberLiteral(std::string_view(in).substr(i), out);
        } else {
            // Variables pass through here too: after "@", word() holds for each following letter,
            // so "@date" is copied one character at a time and is never taken for a type or an
            // owner.
            out += c;
            ++i;
        }
    }
    return out;
}

// The end of the statement that starts text: the first ";" outside quotes.
size_t StatementEnd(std::string_view text) {
    // Returns the position of the ";" or, without one, the length of the text. A doubled quote
    // needs no case of its own: 'it''s' is passed over as two literals side by side.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'' || c == '"' || c == '[') {
            const char close = c == '[' ? ']' : c;
            const size_t end = text.find(close, i + 1);
            // With the closing mark missing, no later ";" can be told from quoted text, so the
            // rest counts as one statement.
            if (end == std::string_view::npos) return text.size();
            i = end;
        } else if (c == ';') {
            return i;
        }
    }
    return text.size();
}

// The literal arguments of "exec name a, b, ...": 'text' (quotes doubled),
// "text", null, numbers; "@name =" before a value is skipped.
std::vector<Value> ParseArguments(std::string_view text) {
    // Values are gathered in the order written, and RunProcedure matches them to parameters by
    // position. Text that is blank after the procedure's name gives an empty list; malformed text
    // throws a ServerError, which RunBatch reports.
    std::vector<Value> args;
    size_t i = 0;
    auto blanks = [&] {
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    };
    while (true) {
        blanks();
        if (i >= text.size()) break;
        if (text[i] == '@') {
            // Only the part up to "=" is passed over. An "@" with no "=" after it is an error, so
            // a variable cannot be passed as an argument here.
            const size_t eq = text.find('=', i);
            if (eq == std::string_view::npos) throw ServerError{102, "Incorrect syntax near '@'."};
            i = eq + 1;
            blanks();
        }
        if (i < text.size() && (text[i] == '\'' || text[i] == '"')) {
            const char q = text[i++];
            std::string s;
            bool closed = false;
            while (i < text.size()) {
                if (text[i] == q) {
                    // A doubled quote stands for one quote character in the value: 'it''s' gives
                    // it's. The other kind of quote is ordinary text inside the literal.
                    if (i + 1 < text.size() && text[i + 1] == q) {
                        s += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                s += text[i++];
            }
            if (!closed) throw ServerError{105, "Unclosed quotation mark after the character string."};
            args.push_back(Value::Str(s));
        } else {
            // An unquoted value ends at a comma or a blank.
            size_t j = i;
            while (j < text.size() && text[j] != ',' && static_cast<unsigned char>(text[j]) > ' ')
                ++j;
            const std::string word(text.substr(i, j - i));
            i = j;
            if (standin::Upper(word) == "NULL") {
                args.push_back(Value());
            } else {
                char* end = nullptr;
                // An integer is tried first, so "12" stays an exact whole number. For "1.5" the
                // integer reading stops at the dot and the word is read again as the real 1.5;
                // "abc" fails both readings and is a syntax error.
                const long long whole = std::strtoll(word.c_str(), &end, 10);
                if (!word.empty() && *end == 0) {
                    args.push_back(Value::Int(whole));
                } else {
                    const double real = std::strtod(word.c_str(), &end);
                    // An empty word, as between the commas of "1,,2", must be tested for by
                    // itself: the number parsers stop at its end just as they do after a complete
                    // number.
                    if (word.empty() || *end != 0)
                        throw ServerError{102, "Incorrect syntax near '" + word + "'."};
                    args.push_back(Value::Real(real));
                }
            }
        }
        blanks();
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        // Something other than a comma after a value, as in "1 2", is an error rather than a
        // second argument.
        if (i < text.size()) throw ServerError{102, "Incorrect syntax near ','."};
        break;
    }
    return args;
}

// ---- stored procedures of the database ------------------------------------

const char ProcTable[] = "qv_standin_procedures";

// One declared parameter. declared holds the type as text. defaultText holds the default as
// unevaluated SQL, and is absent when the declaration has none, which differs from a default of
// null.
struct ProcParam {
    std::string name;  // without "@", lower case
    std::string declared;
    bool output = false;
    std::optional<std::string> defaultText;
};

// Procedures live in a table of the current database, so switching databases changes which ones
// can be found. Called before each use of the table, because a new database does not have it.
// NOCASE makes the names match whatever the case of their ASCII letters.
void EnsureProcTable(DBPROCESS* p) {
    p->db.ExecuteAll(std::string("CREATE TABLE IF NOT EXISTS ") + ProcTable +
                     " (name TEXT PRIMARY KEY COLLATE NOCASE, params TEXT, body TEXT)");
}

// "@a int, @b varchar(10) = 'x' output" (parentheses around it optional).
std::vector<ProcParam> ParseProcParams(std::string text) {
    text = standin::Trim(text);
    if (!text.empty() && text.front() == '(' && text.back() == ')')
        text = text.substr(1, text.size() - 2);
    std::vector<std::string> pieces;
    // Only commas outside brackets separate parameters: "@a numeric(10,2), @b int" gives two
    // pieces, not three.
    int depth = 0;
    std::string piece;
    for (char c : text) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ',' && depth == 0) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // Blank text after the last comma is dropped, so a procedure without parameters gives an empty
    // list. A blank piece between two commas is kept and refused in the loop below.
    if (!standin::Trim(piece).empty()) pieces.push_back(piece);
    std::vector<ProcParam> params;
    for (std::string s : pieces) {
        s = standin::Trim(s);
        if (s.empty() || s[0] != '@') throw ServerError{102, "Incorrect syntax near '" + s + "'."};
        ProcParam pp;
        size_t i = 1;
        while (i < s.size() && static_cast<unsigned char>(s[i]) > ' ') ++i;
        // Names are kept in upper case. The variables of a running procedure are keyed by this
        // form, so each lookup has to go through Upper as well.
        pp.name = standin::Upper(s.substr(1, i - 1));
        std::string rest = standin::Trim(s.substr(i));
        std::string up = standin::Upper(rest);
        // The output mark comes off before the default is looked for, as it follows the default in
        // the text. "@b varchar(10) = 'x' output" becomes output = true, then default 'x', then
        // declared "varchar(10)". The leading blank in the marks keeps a word that merely ends in
        // "out" from matching.
        for (const char* mark : {" OUTPUT", " OUT"}) {
            const size_t len = std::strlen(mark);
            if (up.size() >= len && up.compare(up.size() - len, len, mark) == 0) {
                pp.output = true;
                rest = standin::Trim(rest.substr(0, rest.size() - len));
                up = standin::Upper(rest);
                break;
            }
        }
        const size_t eq = rest.find('=');
        if (eq != std::string::npos) {
            pp.defaultText = standin::Trim(rest.substr(eq + 1));
            rest = standin::Trim(rest.substr(0, eq));
        }
        pp.declared = rest;
        params.push_back(pp);
    }
    return params;
}

// Writes one line per parameter, with name, type, output flag and default split by tabs. The
// default has a "1" in front, or is just "0" when there is none, so an empty default and a missing
// one stay apart: "B", "varchar(10)", "1", "1'x'". LoadParams reads this layout, so the two must
// change together.
std::string StoreParams(const std::vector<ProcParam>& params) {
    std::string out;
    for (const ProcParam& pp : params)
        out += pp.name + "\t" + pp.declared + "\t" + (pp.output ? "1" : "0") + "\t" +
               (pp.defaultText ? "1" + *pp.defaultText : "0") + "\n";
    return out;
}

std::vector<ProcParam> LoadParams(const std::string& text) {
    std::vector<ProcParam> params;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        std::vector<std::string> f;
        size_t s = 0;
        // Only the first three tabs split the line. The rest is the default, which may itself
        // contain tabs.
        for (int k = 0; k < 3; ++k) {
            const size_t tab = line.find('\t', s);
            if (tab == std::string::npos) break;
            f.push_back(line.substr(s, tab - s));
            s = tab + 1;
        }
        if (f.size() != 3) continue;
        ProcParam pp{f[0], f[1], f[2] == "1", std::nullopt};
        const std::string d = line.substr(s);
        if (!d.empty() && d[0] == '1') pp.defaultText = d.substr(1);
        params.push_back(pp);
    }
    return params;
}

// Splits a procedure body at the ";" outside quotes.
std::vector<std::string> SplitBody(const std::string& body) {
    std::vector<std::string> out;
    std::string_view rest(body);
    while (!rest.empty()) {
        const size_t end = StatementEnd(rest);
        const std::string s = standin::Trim(rest.substr(0, end));
        if (!s.empty()) out.push_back(s);
        // Steps over the ";" too. When the last statement has none, end + 1 would pass the end of
        // the view, so the step is cut to what is left.
        rest.remove_prefix(std::min(rest.size(), end + 1));
    }
    return out;
}

// Sets what a later "select @@rowcount" answers: the rows returned by a query, the rows changed by
// a write, or 0 for a statement that does neither.
void NoteOutcome(DBPROCESS* p, const standin::Outcome& o) {
    if (o.hasColumns) {
        p->rowcount = static_cast<int64_t>(o.rows.rows.size());
    } else if (o.changedRows) {
        p->rowcount = o.changes;
    } else {
        p->rowcount = 0;
    }
}

// The identity changes only on an INSERT that stored something, so "select @@identity" still
// answers correctly after other statements have run in between.
void NoteInsert(DBPROCESS* p, std::string_view statement, const standin::Outcome& o) {
    const std::string head = standin::Upper(standin::Trim(statement).substr(0, 6));
    if (head == "INSERT" && o.changes > 0) p->identity = p->db.LastInsertRowId();
}

// Runs a procedure with arguments in order; its row results are appended to
// the pending list and the last result carries the return status and the
// values of the parameters returned (wanted[i]: parameter i is returned).
void RunProcedure(DBPROCESS* p, const std::string& rawName, const std::vector<Value>& args,
                  const std::vector<bool>& wanted) {
    std::string name = rawName;
    // "db.owner.name" and "owner.name": the last part names it.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(dot + 1);
    Result done;
    done.returnStatus = 0;
    Result rows;
    // Catalog procedures are tried first, so a stored procedure with the same name is not reached.
    // Even here the rows and the return status are two separate results.
    if (RunCatalogProcedure(p, standin::Lower(name), args, rows)) {
        p->rowcount = rows.count;
        p->pending.push_back(std::move(rows));
        p->pending.push_back(std::move(done));
        return;
    }
    EnsureProcTable(p);
    const standin::Outcome found = p->db.Execute(
        std::string("SELECT params, body FROM ") + ProcTable + " WHERE name = ?", {Value::Str(name)});
    // found holds the parameters and the body as TryCreateProcedure saved them. The body had
    // already been through Rewrite as part of its batch, so its statements run below without
    // another rewrite.
    if (found.rows.rows.empty())
        throw ServerError{2812, "Could not find stored procedure '" + name + "'."};
    const std::vector<ProcParam> params = LoadParams(found.rows.rows[0][0].AsText());
    const std::string body = found.rows.rows[0][1].AsText();

    std::map<std::string, Value> vars;
    for (size_t i = 0; i < params.size(); ++i) {
        // A given argument wins, even a null one; then the default, evaluated as SQL; then an
        // error. An output parameter with neither stays unset, and reads as null at the end unless
        // the body assigns it.
        if (i < args.size()) {
            vars[params[i].name] = args[i];
        } else if (params[i].defaultText) {
            vars[params[i].name] = p->db.Execute("SELECT " + *params[i].defaultText).rows.rows.at(0).at(0);
        } else if (!params[i].output) {
            throw ServerError{201, "Procedure '" + name + "' expects parameter '@" +
                                       standin::Lower(params[i].name) + "', which was not supplied."};
        }
    }
    // The variables are captured by reference, so a value assigned by one statement is seen by the
    // next. A name that is not a variable gives no value, which differs from a variable holding
    // null.
    const standin::Database::NameBinder binder =
        [&vars](std::string_view n) -> std::optional<Value> {
        auto it = vars.find(standin::Upper(n));
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
    static const std::regex returnRe(R"(^return(?:\s+(-?\d{1,9}))?\s*$)", std::regex::icase);
    static const std::regex assignRe(R"(^(?:select|set)\s+@(\w+)\s*=\s*([\s\S]*)$)",
                                     std::regex::icase);
    for (const std::string& statement : SplitBody(body)) {
        std::smatch m;
        if (std::regex_match(statement, m, returnRe)) {
            // A bare "return" gives 0. The pattern allows at most nine digits, which keeps
            // std::stoi within the range of int. Statements after the return do not run.
            done.returnStatus = m[1].matched ? std::stoi(m[1].str()) : 0;
            break;
        }
        // The length limit keeps very long statements away from this pattern, since std::regex
        // implementations may recurse for each character matched. Such a statement runs as
        // ordinary SQL instead.
        if (statement.size() < 4096 && std::regex_match(statement, m, assignRe)) {
            size_t used = 0;
            // An assignment runs as a SELECT of its right side, and the first column of the first
            // row becomes the value, or null when no row comes back. It adds no result and leaves
            // the row count alone.
            const standin::Outcome o =
                p->db.ExecuteOne("SELECT " + m[2].str(), used, {}, binder);
            vars[standin::Upper(m[1].str())] =
                o.rows.rows.empty() ? Value() : o.rows.rows[0].at(0);
            continue;
        }
        RefreshSystemTables(p, statement);
        size_t used = 0;
        const standin::Outcome o = p->db.ExecuteOne(statement, used, {}, binder);
        NoteOutcome(p, o);
        NoteInsert(p, statement, o);
        if (o.hasColumns) p->pending.push_back(MakeRows(o.rows, p));
    }
    for (size_t i = 0; i < params.size(); ++i) {
        // A parameter is returned only if it was declared as output and the caller asked for it. A
        // batch passes an empty wanted list, so "exec" returns none; SendRpc asks for those marked
        // DBRPCRETURN.
        if (!params[i].output || i >= wanted.size() || !wanted[i]) continue;
        const ColumnDesc c = DescribeDeclared(params[i].name, params[i].declared);
        bool ok = true;
        const Value& v = vars[params[i].name];
        Native data = Encode(v, c, 0, ok);
        if (!ok) data.reset();
        if (c.fixed && data) data = standin::Trim(*data);  // returned CHAR is not padded
        done.returns.push_back({"@" + standin::Lower(params[i].name), c.type, data});
    }
    // The status goes last, so the caller meets it after the rows. If a statement throws, this
    // line is not reached: the rows gathered so far stay pending, without a return status.
    p->pending.push_back(std::move(done));
}

// "create procedure name params as body": the rest of the batch is the body.
bool TryCreateProcedure(DBPROCESS* p, std::string_view text, size_t& consumed) {
    static const std::regex head(R"(create\s+proc(?:edure)?\s+([\w.#]+))", std::regex::icase);
    std::cmatch m;
    // The pattern must match at the very start of the text, and just the first 300 characters are
    // examined, so a long statement that creates no procedure is dismissed cheaply.
    if (!std::regex_search(text.data(), text.data() + std::min<size_t>(text.size(), 300), m, head,
                           std::regex_constants::match_continuous))
        return false;
    std::string name = m[1].str();
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(dot + 1);
    const std::string rest(text.substr(static_cast<size_t>(m.length(0))));
    static const std::regex asWord(R"(\bas\b)", std::regex::icase);
    std::smatch a;
    // The word "as" that ends the parameter list has to appear within the first 4000 characters,
    // which bounds the search when it is missing. What stands before the first "as" is the
    // parameters, what follows is the body.
    const std::string header = rest.substr(0, std::min<size_t>(rest.size(), 4000));
    if (!std::regex_search(header, a, asWord))
        throw ServerError{102, "Incorrect syntax near '" + name + "'."};
    const std::vector<ProcParam> params = ParseProcParams(a.prefix().str());
    const std::string body = rest.substr(static_cast<size_t>(a.position(0) + a.length(0)));
    EnsureProcTable(p);
    const standin::Outcome exists = p->db.Execute(
        std::string("SELECT 1 FROM ") + ProcTable + " WHERE name = ?", {Value::Str(name)});
    // Checked before inserting, so that the caller gets the server's 2714 and not the number for a
    // duplicate key.
    if (!exists.rows.rows.empty())
        throw ServerError{2714, "There is already an object named '" + name + "' in the database."};
    p->db.Execute(std::string("INSERT INTO ") + ProcTable + " VALUES (?, ?, ?)",
                  {Value::Str(name), Value::Str(StoreParams(params)), Value::Str(body)});
    // Reporting the whole text as used keeps RunBatch from running the body's own statements at
    // once.
    consumed = text.size();
    return true;
}

// ---- vendor statements ----------------------------------------------------

struct Context {
    // What a vendor statement's handler works on. Both pointers are borrowed: result points to a
    // local of RunBatch that lives for one statement, so a handler must not keep it.
    DBPROCESS* p;
    Result* result;
};

// Builds a result of one row and one column. The length is 4 for SYBINT4 and 8 for other types, so
// a type of another width needs the length worked out differently.
Result Scalar(const std::string& column, const Value& v, int type) {
    Result r;
    r.hasRows = true;
    ColumnDesc c;
    c.name = column;
    c.type = type;
    c.length = type == SYBINT4 ? 4 : 8;
    r.columns.push_back(c);
    bool ok = true;
    r.rows.push_back({Encode(v, c, 0, ok)});
    r.count = 1;
    return r;
}

// The router is built on first use and then shared by all connections, so handlers reach a
// connection through their Context alone. The patterns that end in a lookahead for ";" or the end
// match complete statements: "select @@rowcount, 1" is not taken for "select @@rowcount".
const standin::VendorSql<Context>& Vendor() {
    static const standin::VendorSql<Context> router = [] {
        standin::VendorSql<Context> r;
        const std::string tran = R"((?:\s+tran(?:saction)?)?\b)";
        r.Add(R"(if\s+@@trancount\s*>\s*0\s+rollback)" + tran, [](const std::cmatch&, Context& c) {
            // Unlike a plain ROLLBACK, this guarded form does nothing, and raises no error, when
            // no transaction is open.
            if (c.p->trancount > 0) c.p->db.Rollback();
            c.p->trancount = 0;
            return true;
        });
        r.Add(R"(begin\s+tran(?:saction)?\b)", [](const std::cmatch&, Context& c) {
            // Nested BEGINs are merely counted; SQLite sees the outermost one. With begin, begin,
            // commit, commit the count runs 1, 2, 1, 0, and the database commits at the last step.
            if (c.p->trancount++ == 0) c.p->db.Begin();
            return true;
        });
        r.Add(R"(commit)" + tran, [](const std::cmatch&, Context& c) {
            if (c.p->trancount == 0)
                throw ServerError{3902,
                                  "The COMMIT TRANSACTION request has no corresponding BEGIN "
                                  "TRANSACTION."};
            if (--c.p->trancount == 0) c.p->db.Commit();
            return true;
        });
        r.Add(R"(rollback)" + tran, [](const std::cmatch&, Context& c) {
            if (c.p->trancount == 0)
                throw ServerError{3903,
                                  "The ROLLBACK TRANSACTION request has no corresponding BEGIN "
                                  "TRANSACTION."};
            // A rollback undoes every level at once, so a count of 2 goes straight to 0 and a
            // further COMMIT is an error.
            c.p->db.Rollback();
            c.p->trancount = 0;
            return true;
        });
        r.Add(R"(set\s+textsize\s+(-?\d{1,10})\b)", [](const std::cmatch& m, Context& c) {
            c.p->textsize = std::stoll(m[1].str());
            return true;
        });
        r.Add(R"(set\s+quoted_identifier\s+(on|off)\b)", [](const std::cmatch& m, Context& c) {
            c.p->quotedIdentifier = standin::Upper(m[1].str()) == "ON";
            return true;
        });
        r.Add(
            R"(set\s+transaction\s+isolation\s+level\s+(read\s+uncommitted|read\s+committed|repeatable\s+read|serializable|\d{1,3})\b)",
            [](const std::cmatch& m, Context& c) {
                const std::string level = m[1].str();
                const bool digit = std::isdigit(static_cast<unsigned char>(level[0]));
                // One server takes the level's name, the other its number.
                if (digit == MsBuild() || (digit && std::stoi(level) > 3))
                    throw ServerError{102, "Incorrect syntax near '" + level + "'."};
                c.p->isolation = standin::Upper(level);
                return true;
            });
        r.Add(R"(select\s+@@rowcount(?=\s*(;|$)))", [](const std::cmatch&, Context& c) {
            *c.result = Scalar("", Value::Int(c.p->rowcount), SYBINT4);
            // The query itself returned one row, so asking a second time answers 1.
            c.p->rowcount = 1;
            return true;
        });
        // Before the first recorded insert the answer is null. The value travels as an 8-byte
        // float, not as an integer.
        r.Add(R"(select\s+@@identity(?=\s*(;|$)))", [](const std::cmatch&, Context& c) {
            *c.result = Scalar("", c.p->identity ? Value::Real(static_cast<double>(*c.p->identity))
                                                  : Value(),
                               SYBFLT8);
            c.p->rowcount = 1;
            return true;
        });
        r.Add(R"(select\s+@@trancount(?=\s*(;|$)))", [](const std::cmatch&, Context& c) {
            *c.result = Scalar("", Value::Int(c.p->trancount), SYBINT4);
            c.p->rowcount = 1;
            return true;
        });
        r.Add(R"(use\s+([A-Za-z_][\w.-]{0,127})(?=\s*(;|$)))", [](const std::cmatch& m, Context& c) {
            // SwitchDatabase has sent message 911 by now; number 0 stops the batch without a
            // second message.
            if (!SwitchDatabase(c.p, m[1].str()))
                throw ServerError{0, ""};  // reported already
            return true;
        });
        // The server stops: this connection is dead from now on.
        r.Add(R"(shutdown(?:\s+with\s+nowait)?(?=\s*(;|$)))", [](const std::cmatch&, Context& c) {
            // From here dbdead answers 1 and dbcmd refuses new text. The rest of the current batch
            // still runs, and its results can be read.
            c.p->dead = true;
            return true;
        });
        r.Add(R"(create\s+database\s+([A-Za-z_][\w-]{0,127})(?=\s*(;|$)))",
              [](const std::cmatch& m, Context& c) {
                  const std::string file = DatabaseFile(c.p, m[1].str());
                  if (std::filesystem::exists(file))
                      throw ServerError{1801, "Database '" + m[1].str() + "' already exists."};
                  standin::Database created;
                  // Opening the file is what creates it. The connection stays on its current
                  // database; a USE has to follow to enter the new one.
                  created.Open(file);
                  return true;
              });
        r.Add(R"(drop\s+proc(?:edure)?\s+([\w.#]{1,128})(?=\s*(;|$)))",
              [](const std::cmatch& m, Context& c) {
                  // Makes sure that dropping from a database without procedures reports 3701 and
                  // not a missing table.
                  EnsureProcTable(c.p);
                  const standin::Outcome o = c.p->db.Execute(
                      std::string("DELETE FROM ") + ProcTable + " WHERE name = ?",
                      {Value::Str(m[1].str())});
                  if (o.changes == 0)
                      throw ServerError{3701, "Cannot drop the procedure '" + m[1].str() +
                                                  "', because it does not exist."};
                  return true;
              });
        return r;
    }();
    return router;
}

// Runs the whole batch now; its results wait for dbresults.
RETCODE RunBatch(DBPROCESS* p, const std::string& batch) {
    // What was left of the previous batch is discarded first, so a failing batch cannot leave old
    // rows or an old return status to be read. The row count, the identity and the transaction
    // count are kept, since the next batch may ask for them.
    p->pending.clear();
    p->current.reset();
    p->row = 0;
    p->lastReturnStatus.reset();
    p->lastReturns.clear();
    const std::string text = Rewrite(batch, p->dbname);
    size_t at = standin::SkipSeparators(text);
    while (at < text.size()) {
        const std::string_view rest = std::string_view(text).substr(at);
        size_t used = 0;
        try {
            Result r;
            Context context{p, &r};
            static const std::regex exec(R"(exec(?:ute)?\s+([\w.#]{1,200}))", std::regex::icase);
            std::cmatch m;
            // The order matters: vendor statements and procedure text are not SQLite's SQL and
            // must be caught before the last branch hands the text to the database. Each vendor
            // statement queues a result, even an empty one, so the caller steps through it with
            // dbresults like any other.
            if (Vendor().Try(rest, context, used)) {
                p->pending.push_back(std::move(r));
            } else if (TryCreateProcedure(p, rest, used)) {
                p->pending.push_back(Result());
            } else if (std::regex_search(rest.data(),
                                         rest.data() + std::min<size_t>(rest.size(), 220), m, exec,
                                         std::regex_constants::match_continuous)) {
                // The arguments end at the first ";" outside quotes, and anything after it is the
                // next statement of the batch.
                const size_t end = StatementEnd(rest);
                const std::vector<Value> args = ParseArguments(
                    rest.substr(static_cast<size_t>(m.length(0)), end - static_cast<size_t>(m.length(0))));
                RunProcedure(p, m[1].str(), args, {});
                used = end;
            } else {
                RefreshSystemTables(p, rest.substr(0, StatementEnd(rest)));
                const standin::Outcome o = p->db.ExecuteOne(rest, used);
                // Nothing was consumed, so there is no statement left to run; going on would loop
                // on the same text.
                if (used == 0) break;
                NoteOutcome(p, o);
                NoteInsert(p, rest.substr(0, used), o);
                if (o.hasColumns) {
                    r = MakeRows(o.rows, p);
                } else if (o.changedRows) {
                    r.count = static_cast<DBINT>(o.changes);
                }
                p->pending.push_back(std::move(r));
            }
        } catch (const ServerError& e) {
            // The batch stops at the first error. Results of the statements before it stay pending
            // and can still be fetched, although the call returns FAIL.
            if (e.number != 0) ServerMessage(p, e.number, 16, e.text);
            return FAIL;
        } catch (const standin::SqlError& e) {
            ServerMessage(p, Errors().Map(e), 16, e.what());
            return FAIL;
        }
        if (used == 0) break;
        at = standin::SkipSeparators(text, at + used);
    }
    return SUCCEED;
}

bool Live(DBPROCESS* p) { return p && Open().count(p) != 0; }

// Columns count from 1. Without a current row set the answer is null and nothing is reported; a
// number out of range reports SYBECNOR as well. The pointer holds until the current result is
// replaced or dropped.
const ColumnDesc* ColumnOf(DBPROCESS* p, int column) {
    if (!Live(p) || !p->current || !p->current->hasRows) return nullptr;
    if (column < 1 || static_cast<size_t>(column) > p->current->columns.size()) {
        LibraryError(p, 7, SYBECNOR, "Column number out of range.");
        return nullptr;
    }
    return &p->current->columns[static_cast<size_t>(column - 1)];
}

// p->row counts from 1: 0 means before the first row, and one more than the number of rows means
// past the last. A null pointer means there is no such value to read, while a pointer to an empty
// Native means the value is null.
const Native* ValueOf(DBPROCESS* p, int column) {
    if (!ColumnOf(p, column) || p->row == 0 || p->row > p->current->rows.size()) return nullptr;
    return &p->current->rows[p->row - 1][static_cast<size_t>(column - 1)];
}

// Numbers count from 1. The values belong to the last return status fetched through dbresults, so
// nothing is found until the caller has stepped that far.
const Result::Ret* ReturnOf(DBPROCESS* p, int number) {
    if (!Live(p) || number < 1 || static_cast<size_t>(number) > p->lastReturns.size()) return nullptr;
    return &p->lastReturns[static_cast<size_t>(number - 1)];
}

// The size in bytes of a type of fixed length. 0 marks the types whose length the caller must
// give, which dbrpcparam depends on.
size_t FixedSize(int type) {
    switch (type) {
        case SYBINT1:
        case SYBBIT: return 1;
        case SYBINT2: return 2;
        case SYBINT4:
        case SYBREAL:
        case SYBMONEY4:
        case SYBDATETIME4: return 4;
        case SYBFLT8:
        case SYBINT8:
        case SYBMONEY:
        case SYBDATETIME: return 8;
        default: return 0;
    }
}

// The call is used up however it ends: name and parameters are cleared, so a repeat needs
// dbrpcinit and its parameters again.
RETCODE SendRpc(DBPROCESS* p) {
    if (!Live(p) || p->rpcName.empty()) return FAIL;
    std::vector<Value> args;
    std::vector<bool> wanted;
    for (const RpcParam& rp : p->rpcParams) {
        args.push_back(rp.data ? Decode(rp.type, reinterpret_cast<const BYTE*>(rp.data->data()),
                                        static_cast<DBINT>(rp.data->size()))
                               : Value());
        wanted.push_back((rp.status & DBRPCRETURN) != 0);
        // The server refuses a float that is no finite number.
        if (args.back().kind == Value::Float && !std::isfinite(args.back().real)) {
            p->rpcName.clear();
            p->rpcParams.clear();
            ServerMessage(p, 8023, 16,
                          "Parameter " + std::to_string(args.size()) +
                              ": the value is not a valid float.");
            return FAIL;
        }
    }
    // The name is copied out first, since the connection's own copy is cleared before the
    // procedure runs.
    const std::string name = p->rpcName;
    p->rpcName.clear();
    p->rpcParams.clear();
    p->pending.clear();
    p->current.reset();
    p->row = 0;
    p->lastReturnStatus.reset();
    p->lastReturns.clear();
    try {
        RunProcedure(p, name, args, wanted);
    } catch (const ServerError& e) {
        ServerMessage(p, e.number, 16, e.text);
        return FAIL;
    } catch (const standin::SqlError& e) {
        ServerMessage(p, Errors().Map(e), 16, e.what());
        return FAIL;
    }
    return SUCCEED;
}

}  // namespace

const TDBLibNumbering& Numbering() { return MsBuild() ? MSSqlNumbering : SybaseNumbering; }

// Fixed when the library is built, not chosen at run time; the error numbers, option numbers and
// some exported names depend on it.
bool MsBuild() {
#ifdef STANDIN_MS_NUMBERING
    return true;
#else
    return false;
#endif
}

// An unset variable gives an empty path, which dbopen treats as an unreachable server.
std::string DataRoot() {
    const char* dir = std::getenv("QUORVIA_DBLIB_STANDIN_DIR");
    return dir ? dir : "";
}

// p is null when the error arises before a connection exists. The handler takes writable text, so
// it gets a copy that is gone after the call. Its return value is not used.
void LibraryError(DBPROCESS* p, int severity, int number, const std::string& text) {
    if (!ErrorHandler) return;
    std::string message = text;
    ErrorHandler(p, severity, number, -1, message.data(), nullptr);
}

void ServerMessage(DBPROCESS* p, int number, int severity, const std::string& text) {
    if (MessageHandler) {
        std::string message = text;
        std::string server = p ? p->server : std::string();
        std::string proc;
        MessageHandler(p, number, 1, severity, message.data(), server.data(), proc.data(), 1);
    }
    // An error above severity 10 therefore reaches the caller twice: first the message handler
    // with the server's number and text, then the error handler with the general SYBESMSG.
    if (severity > 10)
        LibraryError(p, 5, SYBESMSG, "General SQL Server error: Check messages from the SQL Server");
}

}  // namespace dblib

// ---- the exported entry points ----------------------------------------------

extern "C" {

STANDIN_EXPORT RETCODE dbinit(void) { return SUCCEED; }

// Returns the handler it replaces, so the caller can put it back later. Passing null turns
// reporting off.
STANDIN_EXPORT EHANDLEFUNC dberrhandle(EHANDLEFUNC handler) {
    EHANDLEFUNC previous = ErrorHandler;
    ErrorHandler = handler;
    return previous;
}

STANDIN_EXPORT MHANDLEFUNC dbmsghandle(MHANDLEFUNC handler) {
    MHANDLEFUNC previous = MessageHandler;
    MessageHandler = handler;
    return previous;
}

STANDIN_EXPORT void dbclose(DBPROCESS* p) {
    // A second close of the same pointer, or a null one, is ignored, because the first close
    // removed it from the set.
    if (!Live(p)) return;
    Open().erase(p);
    delete p;
}

STANDIN_EXPORT void dbexit(void) {
    while (!Open().empty()) dbclose(*Open().begin());
}

// The caller owns the record and frees it with the matching call below. dbopen reads it without
// keeping the pointer, so it may be freed while the connection is still in use.
STANDIN_EXPORT LOGINREC* dblogin(void) { return new LOGINREC(); }

#ifdef STANDIN_MS_NUMBERING
STANDIN_EXPORT void dbfreelogin(LOGINREC* login) { delete login; }
STANDIN_EXPORT void dbwinexit(void) {}
#else
STANDIN_EXPORT void dbloginfree(LOGINREC* login) { delete login; }
#endif

STANDIN_EXPORT RETCODE dbsetlname(LOGINREC* login, const char* value, int which) {
    if (!login) return FAIL;
    // The item numbers depend on the build. An item numbered 0 does not exist in that numbering,
    // so CharSetItem and SecureItem are compared only when nonzero. The secure item is switched on
    // by being set at all, whatever its value.
    const TDBLibNumbering& n = Numbering();
    const std::string v = value ? value : "";
    if (v.size() > 255) return FAIL;
    if (which == n.HostItem) login->host = v;
    else if (which == n.UserItem) login->user = v;
    else if (which == n.PasswordItem) login->password = v;
    else if (which == n.AppItem) login->app = v;
    else if (which == n.LanguageItem) login->language = v;
    else if (n.CharSetItem != 0 && which == n.CharSetItem) login->charset = v;
    else if (n.SecureItem != 0 && which == n.SecureItem) login->secure = true;
    else return FAIL;
    return SUCCEED;
}

STANDIN_EXPORT RETCODE dbsetlogintime(int seconds) {
    if (seconds < 0) return FAIL;
    LoginTime = seconds;
    return SUCCEED;
}

STANDIN_EXPORT RETCODE dbsetmaxprocs(int count) { return count > 0 ? SUCCEED : FAIL; }

STANDIN_EXPORT DBPROCESS* dbopen(LOGINREC* login, const char* server) {
    const std::string root = DataRoot();
    const std::string name = server && *server ? server : "localhost";
    // The data directory must exist already, whereas the server's own directory is created below
    // on the first connection. A missing or empty server name means "localhost".
    if (!login || root.empty() || !ValidName(name) || !std::filesystem::is_directory(root)) {
        LibraryError(nullptr, 9, SYBECONN,
                     "Unable to connect: server is unavailable or does not exist.");
        return nullptr;
    }
    // A secure login needs no user name; another login without one is refused. No connection
    // exists yet, so the message goes out with a null DBPROCESS.
    if (!login->secure && login->user.empty()) {
        ServerMessage(nullptr, MsBuild() ? 18456 : 4002, 14, "Login failed for user ''.");
        return nullptr;
    }
    auto* p = new DBPROCESS();
    p->server = name;
    p->root = root + "/" + name;
    try {
        std::filesystem::create_directories(p->root);
        OpenDatabase(p, DatabaseFile(p, "master"));
    } catch (const std::exception& e) {
        // Exceptions must not leave a C entry point, so a failure becomes SYBECONN and a null
        // result. The connection is not yet in Open(), and deleting it is all the cleanup needed.
        delete p;
        LibraryError(nullptr, 9, SYBECONN, std::string("Unable to connect: ") + e.what());
        return nullptr;
    }
    p->dbname = "master";
    Open().insert(p);
    return p;
}

STANDIN_EXPORT RETCODE dbcancel(DBPROCESS* p) {
    if (!Live(p)) return FAIL;
    // Rows and waiting results go, but the command text and the last return status stay.
    p->pending.clear();
    p->current.reset();
    p->row = 0;
    return SUCCEED;
}

STANDIN_EXPORT RETCODE dbcmd(DBPROCESS* p, const char* text) {
    if (!Live(p) || !text) return FAIL;
    if (p->dead) {
        LibraryError(p, 1, SYBEDDNE, "DBPROCESS is dead or not enabled.");
        return FAIL;
    }
    // Text collects over several calls until it is sent, and the first call after sending starts
    // afresh. As sending does not clear it, calling dbsqlexec again without new text repeats the
    // same batch.
    if (p->commandSent) {
        p->command.clear();
        p->commandSent = false;
    }
    p->command += text;
    return SUCCEED;
}

STANDIN_EXPORT RETCODE dbsqlsend(DBPROCESS* p) {
    if (!Live(p)) return FAIL;
    // Set before the batch runs, so that the text of a failed batch is replaced too and not added
    // to.
    p->commandSent = true;
    return RunBatch(p, p->command);
}

// There is nothing to wait for: dbsqlsend has already run the batch and returned its outcome.
STANDIN_EXPORT RETCODE dbsqlok(DBPROCESS* p) { return Live(p) ? SUCCEED : FAIL; }

STANDIN_EXPORT RETCODE dbsqlexec(DBPROCESS* p) { return dbsqlsend(p); }

STANDIN_EXPORT RETCODE dbresults(DBPROCESS* p) {
    if (!Live(p)) return FAIL;
    if (p->pending.empty()) {
        p->current.reset();
        return NO_MORE_RESULTS;
    }
    // Moving the next result in destroys the previous one, so pointers obtained from dbdata or
    // dbcolname must not be used after this call.
    p->current = std::move(p->pending.front());
    p->pending.pop_front();
    p->row = 0;
    // A return status arrives as a result of its own, without rows. It is copied out so that
    // dbretstatus and the dbret calls still answer after the next dbresults.
    if (p->current->returnStatus) {
        p->lastReturnStatus = p->current->returnStatus;
        p->lastReturns = p->current->returns;
    }
    return SUCCEED;
}

STANDIN_EXPORT RETCODE dbcanquery(DBPROCESS* p) {
    if (!Live(p)) return FAIL;
    // Placed past the last row, so dbnextrow reports the end and dbdata gives null. Results still
    // waiting are not touched.
    if (p->current) p->row = p->current->rows.size() + 1;
    return SUCCEED;
}

STANDIN_EXPORT RETCODE dbmorecmds(DBPROCESS* p) {
    return Live(p) && !p->pending.empty() ? SUCCEED : FAIL;
}

STANDIN_EXPORT RETCODE dbuse(DBPROCESS* p, const char* name) {
    if (!Live(p) || !name) return FAIL;
    try {
        return SwitchDatabase(p, name) ? SUCCEED : FAIL;
    } catch (const standin::SqlError& e) {
        ServerMessage(p, 911, 16, e.what());
        return FAIL;
    }
}

#ifdef STANDIN_MS_NUMBERING
STANDIN_EXPORT RETCODE dbsetopt(DBPROCESS* p, int option, const char* param)
#else
STANDIN_EXPORT RETCODE dbsetopt(DBPROCESS* p, int option, const char* param, int)
#endif
{
    if (!Live(p) || option < 0 || option > 64) return FAIL;
    const std::string value = param ? param : "";
    p->options[option] = value;
    // The text limit must be a complete decimal number. Other text, or none, returns FAIL and
    // leaves the old limit in force.
    if (option == Numbering().TextLimitOption) {
        char* end = nullptr;
        const long long limit = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end != 0) return FAIL;
        p->textlimit = limit;
    }
    return SUCCEED;
}

// The pointer leads into the connection's own string, so copy the name before switching databases
// or closing.
STANDIN_EXPORT char* dbname(DBPROCESS* p) { return Live(p) ? p->dbname.data() : nullptr; }

STANDIN_EXPORT RETCODE dbcmdrow(DBPROCESS* p) {
    return Live(p) && p->current && p->current->hasRows ? SUCCEED : FAIL;
}

STANDIN_EXPORT int dbnumcols(DBPROCESS* p) {
    return Live(p) && p->current ? static_cast<int>(p->current->columns.size()) : 0;
}

STANDIN_EXPORT char* dbcolname(DBPROCESS* p, int column) {
    const ColumnDesc* c = ColumnOf(p, column);
    return c ? const_cast<char*>(c->name.c_str()) : nullptr;
}

STANDIN_EXPORT int dbcoltype(DBPROCESS* p, int column) {
    const ColumnDesc* c = ColumnOf(p, column);
    return c ? c->type : -1;
}

STANDIN_EXPORT DBINT dbcollen(DBPROCESS* p, int column) {
    const ColumnDesc* c = ColumnOf(p, column);
    return c ? c->length : -1;
}

#ifndef STANDIN_MS_NUMBERING
// The precision and scale of a NUMERIC or DECIMAL column (the MS-style
// library has no such call); null for another column.
STANDIN_EXPORT DBTYPEINFO* dbcoltypeinfo(DBPROCESS* p, int column) {
    const ColumnDesc* c = ColumnOf(p, column);
    if (!c || (c->type != SYBNUMERIC && c->type != SYBDECIMAL)) return nullptr;
    c->typeInfo = {c->precision, c->scale};
    return &c->typeInfo;
}
#endif

STANDIN_EXPORT BYTE* dbdata(DBPROCESS* p, int column) {
    const Native* v = ValueOf(p, column);
    // Null is returned both for a null value and when there is no current row or column; dbdatlen
    // tells them apart with 0 and -1. An empty string gives a non-null pointer with length 0.
    return v && *v ? reinterpret_cast<BYTE*>(const_cast<char*>((*v)->data())) : nullptr;
}

STANDIN_EXPORT DBINT dbdatlen(DBPROCESS* p, int column) {
    const Native* v = ValueOf(p, column);
    if (!v) return -1;
    return *v ? static_cast<DBINT>((*v)->size()) : 0;
}

STANDIN_EXPORT DBINT dbconvert(DBPROCESS* p, int srcType, const BYTE* src, DBINT srcLength,
                               int destType, BYTE* dest, DBINT destLength) {
    return Convert(p, srcType, src, srcLength, destType, dest, destLength);
}

STANDIN_EXPORT STATUS dbnextrow(DBPROCESS* p) {
    if (!Live(p) || !p->current || !p->current->hasRows) return NO_MORE_ROWS;
    // With two rows the position runs 0, 1, 2 and then 3, where it stays however often the call is
    // repeated.
    if (p->row >= p->current->rows.size()) {
        p->row = p->current->rows.size() + 1;
        return NO_MORE_ROWS;
    }
    ++p->row;
    return REG_ROW;
}

STANDIN_EXPORT STATUS dbgetrow(DBPROCESS* p, DBINT row) {
    // All rows are in memory, so a row can be visited again in any order, and dbnextrow goes on
    // from there. A number out of range leaves the position alone.
    if (!Live(p) || !p->current || row < 1 || static_cast<size_t>(row) > p->current->rows.size())
        return NO_MORE_ROWS;
    p->row = static_cast<size_t>(row);
    return REG_ROW;
}

STANDIN_EXPORT DBINT dbcount(DBPROCESS* p) {
    return Live(p) && p->current ? p->current->count : -1;
}

STANDIN_EXPORT RETCODE dbrpcinit(DBPROCESS* p, const char* name, DBSMALLINT) {
    if (!Live(p) || !name || !*name || std::strlen(name) > 255) return FAIL;
    p->rpcName = standin::Trim(name);
    // Parameters of an earlier call that was never sent are dropped, so they cannot slip into this
    // one.
    p->rpcParams.clear();
    return SUCCEED;
}

STANDIN_EXPORT RETCODE dbrpcparam(DBPROCESS* p, const char* name, BYTE status, int type,
                                  DBINT maxLength, DBINT dataLength, const BYTE* value) {
    if (!Live(p) || p->rpcName.empty() || dataLength < -1 || maxLength < -1) return FAIL;
    RpcParam rp;
    rp.name = name ? name : "";
    rp.status = status;
    rp.type = type;
    const size_t fixed = FixedSize(type);
    // A value with length 0 means null for a fixed-size type, but an empty string for the others.
    // For SYBINT4, -1 means its own 4 bytes, while 2 is refused as too short to read.
    if (value && !(dataLength == 0 && fixed != 0)) {
        size_t n;
        if (dataLength == -1) {
            if (fixed == 0) return FAIL;  // a variable-length value needs its length
            n = fixed;
        } else {
            n = static_cast<size_t>(dataLength);
            if (fixed != 0 && n < fixed) return FAIL;
        }
        // The bytes are copied, so the caller may reuse its buffer before dbrpcsend.
        rp.data = std::string(reinterpret_cast<const char*>(value), n);
    } else if (!value && dataLength > 0) {
        // A length without a value contradicts itself and is refused. With length 0 or -1 a null
        // pointer passes null.
        return FAIL;
    }
    p->rpcParams.push_back(std::move(rp));
    return SUCCEED;
}

STANDIN_EXPORT RETCODE dbrpcsend(DBPROCESS* p) { return SendRpc(p); }

#ifdef STANDIN_MS_NUMBERING
STANDIN_EXPORT RETCODE dbrpcexec(DBPROCESS* p) {
    return SendRpc(p) == SUCCEED ? dbsqlok(p) : FAIL;
}
#endif

// 0 can mean a status of zero or no status at all; dbhasretstat tells which.
STANDIN_EXPORT DBINT dbretstatus(DBPROCESS* p) {
    return Live(p) && p->lastReturnStatus ? *p->lastReturnStatus : 0;
}

STANDIN_EXPORT DBBOOL dbhasretstat(DBPROCESS* p) {
    return Live(p) && p->lastReturnStatus ? 1 : 0;
}

STANDIN_EXPORT int dbnumrets(DBPROCESS* p) {
    return Live(p) ? static_cast<int>(p->lastReturns.size()) : 0;
}

STANDIN_EXPORT char* dbretname(DBPROCESS* p, int number) {
    const Result::Ret* r = ReturnOf(p, number);
    return r ? const_cast<char*>(r->name.c_str()) : nullptr;
}

STANDIN_EXPORT BYTE* dbretdata(DBPROCESS* p, int number) {
    const Result::Ret* r = ReturnOf(p, number);
    return r && r->data ? reinterpret_cast<BYTE*>(const_cast<char*>(r->data->data())) : nullptr;
}

STANDIN_EXPORT DBINT dbretlen(DBPROCESS* p, int number) {
    const Result::Ret* r = ReturnOf(p, number);
    if (!r) return -1;
    // A returned null has length 0 and a null dbretdata; -1 means there is no such return value.
    return r->data ? static_cast<DBINT>(r->data->size()) : 0;
}

STANDIN_EXPORT int dbrettype(DBPROCESS* p, int number) {
    const Result::Ret* r = ReturnOf(p, number);
    return r ? r->type : -1;
}

// A closed or null connection counts as dead, so callers can test it before anything else.
STANDIN_EXPORT DBBOOL dbdead(DBPROCESS* p) { return Live(p) ? (p->dead ? 1 : 0) : 1; }

}  // extern "C"
