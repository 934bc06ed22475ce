/*
 * Cuts a statement's tokens into sections at the key words that stand outside brackets, and reads
 * the first SELECT and FROM sections into a select schema. A query runs through TokenizeQuery and
 * SplitSections to DefineSelectSchemaFromSections, which hands the two sections to FillFieldRefs
 * and FillTableRefs. Both walk their tokens once, gather each list item in a TNameParts and reset
 * it when the item ends. The methods only read the four key word lists set by the constructor, so
 * nothing carries over from one statement to the next.
 */
#include "dbc/DsGenericSqlAnalyser.h"

#include <algorithm>
#include <iterator>

#include "rtl/SysUtils.h"

namespace {

// An optimizer hint ("/*+ ... */") is a symbol that survives clean-up, but
// it names no field nor table: it is passed over as a comment is.
bool IsWhitespaceOrComment(const TDsToken& Token) {
    // rfind at position 0 tests the start of the text alone. SkipOptionTokens thus reaches
    // DISTINCT behind a hint that follows SELECT.
    return Token.TokenType == tkWhitespace || Token.TokenType == tkComment ||
           (Token.TokenType == tkSymbol && Token.Value.rfind("/*+", 0) == 0);
}

// A word or a back-quoted name: what a dotted name is made of.
bool IsNameToken(const TDsToken& Token) {
    return Token.TokenType == tkWord || Token.TokenType == tkQuotedIdentifier;
}

// The token is the one-byte text Value (a bracket, a comma).
bool IsChar(const TDsToken& Token, char Value) {
    return Token.Value.size() == 1 && Token.Value[0] == Value;
}

// Text, in any case, is one of the upper-case Keywords.
bool IsKeywordIn(const TDsKeywordList& Keywords, std::string_view Text) {
    for (const std::string& keyword : Keywords)
        if (SameKeywordText(keyword, Text)) return true;
    return false;
}

// Word, in any case, is the first word of one of the Keywords; no key word
// can start with any other word.
bool StartsKeyword(const TDsKeywordList& Keywords, std::string_view Word) {
    // A longer entry counts only where a "*" comes next: "GROUP" starts "GROUP*BY", but "GRO" does
    // not, as a "U" follows there. This is a quick filter, after which CheckForKeyword compares
    // the full key.
    for (const std::string& keyword : Keywords)
        if ((keyword.size() == Word.size() ||
             (keyword.size() > Word.size() && keyword[Word.size()] == '*')) &&
            SameKeywordText(std::string_view(keyword).substr(0, Word.size()), Word))
            return true;
    return false;
}

// The parts of a dotted name and its alias while a reader walks a list item.
struct TNameParts {
    std::string Catalog, Schema, Table, Field, Alias;
    // True while the name is read; whitespace after the name or "AS"
    // switches to the alias.
    bool ReadingName = true;

    // ReadingName becomes true again too, so the next list item starts with its name.
    void Clear() { *this = TNameParts(); }
    // Whitespace before the name keeps reading it.
    void SwitchToAlias(bool NameRead, bool IsAs) {
        // The switch goes one way until Clear. In "t.f AS x" the blank after f turns ReadingName
        // off and x becomes the alias; a blank after a comma changes nothing, as no name has been
        // read yet.
        ReadingName = ReadingName && !NameRead && !IsAs;
    }
};

}  // namespace

// Entries must be upper case, as CheckForKeyword looks for its upper-cased key by exact
// comparison. "FOR UPDATE" opens one section although UPDATE is an entry too, since the scan meets
// FOR first and steps over both words.
TDsGenericStatementAnalyser::TDsGenericStatementAnalyser()
    : TDsGenericStatementAnalyser(
          ArrayToStrings({"SELECT", "UPDATE", "DELETE", "INSERT", "FROM", "WHERE", "INTO",
                          "GROUP*BY", "HAVING", "ORDER*BY", "FOR*UPDATE", "LIMIT", "OFFSET"}),
          ArrayToStrings({"DISTINCT", "ALL"}),
          ArrayToStrings({"NATURAL", "RIGHT", "LEFT", "INNER", "OUTER", "JOIN"}),
          ArrayToStrings({"ON"})) {}

TDsGenericStatementAnalyser::TDsGenericStatementAnalyser(TDsKeywordList SectionNames,
                                                         TDsKeywordList SelectOptions,
                                                         TDsKeywordList FromJoins,
                                                         TDsKeywordList FromClauses)
    : FSectionNames(std::move(SectionNames)),
      FSelectOptions(std::move(SelectOptions)),
      FFromJoins(std::move(FromJoins)),
      FFromClauses(std::move(FromClauses)) {}

TDsKeywordList TDsGenericStatementAnalyser::ArrayToStrings(std::initializer_list<const char*> Array) {
    return TDsKeywordList(Array.begin(), Array.end());
}

bool TDsGenericStatementAnalyser::CheckForKeyword(const TDsTokenList& Tokens, size_t Index,
                                                  const TDsKeywordList& Keywords,
                                                  std::string& Keyword, size_t& WordCount) const {
    // Reset before any return: SplitSections relies on the empty name and zero count for a leading
    // part without key word.
    Keyword.clear();
    WordCount = 0;
    if (Index >= Tokens.size() || Tokens[Index].TokenType != tkWord ||
        !StartsKeyword(Keywords, Tokens[Index].Value))
        return false;
    std::string key;
    size_t count = 0;
    // The shortest entry that matches wins, and one of more than three words is never found. For
    // "group by" the key grows from "GROUP", which is no entry, to "GROUP*BY"; WordCount is then
    // 3, the two words and the blank between them.
    for (int word = 0; word < 3; ++word) {
        if (Index >= Tokens.size() || Tokens[Index].TokenType != tkWord) break;
        if (!key.empty()) key += '*';
        key += AnsiUpperCase(Tokens[Index].Value);
        ++Index;
        ++count;
        if (std::find(Keywords.begin(), Keywords.end(), key) != Keywords.end()) {
            Keyword = std::move(key);
            WordCount = count;
            return true;
        }
        // Counted so that the caller can step over the whole key word by WordCount alone. Blanks
        // after the last word stay out, as a match has returned before this.
        for (; Index < Tokens.size() && IsWhitespaceOrComment(Tokens[Index]); ++Index) ++count;
    }
    return false;
}

bool TDsGenericStatementAnalyser::SkipOptionTokens(const TDsTokenList& Tokens, size_t& Index,
                                                   const TDsKeywordList& Options) const {
    const size_t start = Index;
    // Blanks and option words may mix in any order and number, so "LEFT OUTER JOIN" is passed in
    // one call.
    while (Index < Tokens.size() &&
           (IsWhitespaceOrComment(Tokens[Index]) || IsKeywordIn(Options, Tokens[Index].Value)))
        ++Index;
    return Index != start;
}

bool TDsGenericStatementAnalyser::SkipBracketTokens(const TDsTokenList& Tokens,
                                                    size_t& Index) const {
    // Index stays where it was on false, so the caller has to move on itself.
    if (Index >= Tokens.size() || !IsChar(Tokens[Index], '(')) return false;
    int depth = 0;
    // The first pass counts the opening bracket, so depth is 1 before it is first tested. In
    // "(a(b)c)" it goes 1, 2, 1, 0 and Index stops behind the last bracket; a group that is never
    // closed runs to the end of the tokens.
    do {
        if (IsChar(Tokens[Index], '('))
            ++depth;
        else if (IsChar(Tokens[Index], ')'))
            --depth;
        ++Index;
    } while (Index < Tokens.size() && depth > 0);
    return true;
}

TDsTokenList TDsGenericStatementAnalyser::TokenizeQuery(IDsTokenizer& Tokenizer,
                                                        std::string_view SQL,
                                                        bool Cleanup) const {
    TDsTokenizeOptions options{tkoSkipEOF};
    if (Cleanup) options << tkoSkipComments << tkoUnifyWhitespace;
    return Tokenizer.TokenizeBufferToList(SQL, options);
}

TDsStatementSectionList TDsGenericStatementAnalyser::SplitSections(TDsTokenList Tokens) const {
    // Sections follow each other without gaps: find where each starts, then
    // move its tokens over in one go.
    std::vector<std::pair<std::string, size_t>> starts;
    std::string keyword;
    size_t wordCount = 0;
    // When the statement starts with no section key word, keyword stays empty and the leading
    // tokens become a section without name, so no token is lost.
    CheckForKeyword(Tokens, 0, FSectionNames, keyword, wordCount);
    bool sectionOpen = true;
    size_t index = 0;
    while (index < Tokens.size()) {
        if (sectionOpen) {
            starts.emplace_back(std::move(keyword), index);
            // Without this step the check below would find the same key word again and the loop
            // would not end.
            index += wordCount;
            sectionOpen = false;
        }
        if (CheckForKeyword(Tokens, index, FSectionNames, keyword, wordCount)) {
            sectionOpen = true;
            continue;
        }
        // A bracketed group goes whole, so key words of sub-queries stay inside.
        if (index < Tokens.size() && !SkipBracketTokens(Tokens, index)) ++index;
    }

    TDsStatementSectionList result;
    result.reserve(starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        auto first = Tokens.begin() + starts[i].second;
        // A section ends where the next one starts, and the last takes the rest. In "SELECT a FROM
        // t" the starts are 0 and 4, so the sections get tokens 0 to 3 and 4 to 6.
        auto last = i + 1 < starts.size() ? Tokens.begin() + starts[i + 1].second : Tokens.end();
        result.emplace_back(std::move(starts[i].first),
                            TDsTokenList(std::make_move_iterator(first),
                                         std::make_move_iterator(last)));
    }
    return result;
}

std::string TDsGenericStatementAnalyser::ComposeTokens(const TDsTokenList& Tokens) const {
    size_t size = 0;
    for (const TDsToken& token : Tokens) size += token.Value.size();
    std::string result;
    result.reserve(size);
    for (const TDsToken& token : Tokens) result += token.Value;
    return result;
}

std::string TDsGenericStatementAnalyser::ComposeSections(
    const TDsStatementSectionList& Sections) const {
    std::string result;
    for (const TDsStatementSection& section : Sections) result += ComposeTokens(section.Tokens);
    return result;
}

IDsSelectSchemaPtr TDsGenericStatementAnalyser::DefineSelectSchemaFromSections(
    const TDsStatementSectionList& Sections) const {
    // Also keeps Sections[1] in range for the test that follows.
    if (Sections.size() < 2) return nullptr;
    // An unnamed part may come before SELECT, such as leading blanks or a WITH clause, whose
    // bracketed queries SplitSections leaves inside it.
    if (Sections[0].Name != "SELECT" &&
        !(Sections[0].Name.empty() && Sections[1].Name == "SELECT"))
        return nullptr;
    auto named = [&](std::string_view name) {
        // The first section of that name is taken.
        return std::find_if(Sections.begin(), Sections.end(),
                            [&](const TDsStatementSection& s) { return s.Name == name; });
    };
    auto select = named("SELECT");
    auto from = named("FROM");
    if (select == Sections.end() || from == Sections.end()) return nullptr;

    auto schema = std::make_shared<TDsSelectSchema>();
    FillFieldRefs(*schema, select->Tokens);
    FillTableRefs(*schema, from->Tokens);
    return schema;
}

IDsSelectSchemaPtr TDsGenericStatementAnalyser::DefineSelectSchemaFromQuery(
    IDsTokenizer& Tokenizer, std::string_view SQL) const {
    // Cleanup matters here: FillFieldRefs would take a comment for the start of an expression and
    // drop the name read so far.
    return DefineSelectSchemaFromSections(SplitSections(TokenizeQuery(Tokenizer, SQL, true)));
}

void TDsGenericStatementAnalyser::FillFieldRefs(IDsSelectSchema& Schema,
                                                const TDsTokenList& Tokens) const {
    TNameParts parts;
    auto addField = [&] {
        Schema.AddField(std::make_unique<TDsFieldRef>(true, parts.Catalog, parts.Schema,
                                                      parts.Table, parts.Field, parts.Alias,
                                                      nullptr));
    };
    size_t index = 1;  // after SELECT
    // Otherwise DISTINCT or ALL would be read as the first field's name.
    SkipOptionTokens(Tokens, index, FSelectOptions);
    while (index < Tokens.size()) {
        const TDsToken& token = Tokens[index];
        const std::string& text = token.Value;
        const bool isAs = SameKeywordText("AS", text);
        if (token.TokenType == tkWhitespace || isAs) {
            parts.SwitchToAlias(!parts.Field.empty(), isAs);
        } else if (parts.ReadingName && (IsNameToken(token) || IsChar(token, '*'))) {
            // Each new part pushes the earlier ones up one place: "s.t.f" ends as Schema s, Table
            // t and Field f. The moves must run in this order, from the outermost part inwards, so
            // that none is overwritten before it has moved on.
            parts.Catalog = std::move(parts.Schema);
            parts.Schema = std::move(parts.Table);
            parts.Table = std::move(parts.Field);
            parts.Field = text;
        } else if (parts.ReadingName && IsChar(token, '.')) {
            // the dot between two parts of the name
        } else if (!parts.ReadingName && token.TokenType == tkWord) {
            parts.Alias = text;
        } else if (IsChar(token, ',')) {
            if (!parts.Field.empty()) addField();
            parts.Clear();
        } else {
            // An expression: only a name after its first blank, as in
            // "COUNT(*) total", gives it an alias.
            parts.Clear();
            bool afterWhitespace = false;
            while (index < Tokens.size() && !IsChar(Tokens[index], ',')) {
                // Brackets go whole, so the commas between a function's arguments do not end the
                // item.
                if (SkipBracketTokens(Tokens, index)) continue;
                const TDsToken& item = Tokens[index];
                if (item.TokenType == tkWhitespace)
                    afterWhitespace = true;
                else if (afterWhitespace && IsNameToken(item))
                    parts.Alias = item.Value;
                else if (item.TokenType != tkComment)
                    parts.Alias.clear();
                ++index;
            }
            if (!parts.Alias.empty())
                Schema.AddField(
                    std::make_unique<TDsFieldRef>(false, "", "", "", "", parts.Alias, nullptr));
            parts.Clear();
        }
        ++index;  // also past the "," that ended an expression
    }
    // The last item has no comma behind it to add it.
    if (!parts.Field.empty()) addField();
}

void TDsGenericStatementAnalyser::FillTableRefs(IDsSelectSchema& Schema,
                                                const TDsTokenList& Tokens) const {
    TNameParts parts;
    auto addTable = [&] {
        Schema.AddTable(
            std::make_unique<TDsTableRef>(parts.Catalog, parts.Schema, parts.Table, parts.Alias));
    };
    size_t index = 1;  // after FROM
    while (index < Tokens.size()) {
        const TDsToken& token = Tokens[index];
        const std::string& text = token.Value;
        if (IsKeywordIn(FFromJoins, text)) {
            // A join word ends the table before it, just as a comma does.
            if (!parts.Table.empty()) addTable();
            parts.Clear();
            // Passes at least the current token, which is known to be in the list, so the loop
            // moves on.
            SkipOptionTokens(Tokens, index, FFromJoins);
            continue;
        }
        if (IsKeywordIn(FFromClauses, text)) {
            // ON and USING conditions run to the next join or ",".
            ++index;
            // The table read before the condition stays in parts, and the join word, comma or end
            // of the list that follows adds it. Brackets go whole, so the comma in "IN (1, 2)"
            // does not end the condition.
            while (index < Tokens.size() && !IsChar(Tokens[index], ',') &&
                   !IsKeywordIn(FFromJoins, Tokens[index].Value))
                if (!SkipBracketTokens(Tokens, index)) ++index;
            continue;
        }
        const bool isAs = SameKeywordText("AS", text);
        if (token.TokenType == tkWhitespace || isAs) {
            parts.SwitchToAlias(!parts.Table.empty(), isAs);
        } else if (parts.ReadingName && IsNameToken(token)) {
            // Shifts the parts as FillFieldRefs does, but with the table as the innermost one.
            parts.Catalog = std::move(parts.Schema);
            parts.Schema = std::move(parts.Table);
            parts.Table = text;
        } else if (!parts.ReadingName && token.TokenType == tkWord) {
            parts.Alias = text;
        }
        if (IsChar(token, ',')) {
            if (!parts.Table.empty()) addTable();
            parts.Clear();
        }
        // A derived table's sub-query is passed over.
        if (!SkipBracketTokens(Tokens, index)) ++index;
    }
    // Adds the last table, which neither a comma nor a join word follows.
    if (!parts.Table.empty()) addTable();
}
