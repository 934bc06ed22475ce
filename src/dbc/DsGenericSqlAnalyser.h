// The statement analyser: cuts a statement's tokens into sections that each
// begin with a section key word (SELECT, FROM, WHERE, ...) and reads the
// select list and the FROM list of a SELECT into a select schema. A shallow,
// key-word-driven reading, not a parser.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbc/DsClasses.h"
#include "dbc/DsSelectSchema.h"
#include "dbc/DsTokenizer.h"

// One section: the key word in upper case (the words of a multi-word key word
// joined by "*", as in GROUP*BY; empty for a leading part without key word)
// and its tokens, starting with the key word's own.
class TDsStatementSection {
public:
    TDsStatementSection() = default;
    TDsStatementSection(std::string Name, TDsTokenList Tokens)
        : Name(std::move(Name)), Tokens(std::move(Tokens)) {}

    std::string Name;
    TDsTokenList Tokens;
};
using TDsStatementSectionList = std::vector<TDsStatementSection>;

// Upper-case key words; a "*" joins the words of a multi-word key word.
using TDsKeywordList = std::vector<std::string>;

class IDsStatementAnalyser : public virtual IInterface {
public:
    // The statement's tokens without end token; with Cleanup also without
    // comments and with every run of whitespace made one blank.
    virtual TDsTokenList TokenizeQuery(IDsTokenizer& Tokenizer, std::string_view SQL,
                                       bool Cleanup) const = 0;
    // Takes the tokens over (pass a copy to keep them).
    virtual TDsStatementSectionList SplitSections(TDsTokenList Tokens) const = 0;
    // The token texts concatenated.
    virtual std::string ComposeTokens(const TDsTokenList& Tokens) const = 0;
    virtual std::string ComposeSections(const TDsStatementSectionList& Sections) const = 0;
    // The select schema of a SELECT with a FROM section; null otherwise.
    virtual IDsSelectSchemaPtr DefineSelectSchemaFromSections(
        const TDsStatementSectionList& Sections) const = 0;
    virtual IDsSelectSchemaPtr DefineSelectSchemaFromQuery(IDsTokenizer& Tokenizer,
                                                           std::string_view SQL) const = 0;
};
using IDsStatementAnalyserPtr = std::shared_ptr<IDsStatementAnalyser>;

// The analyser with the generic key words. Dialects differ only in the four
// key word lists their constructors give to the protected constructor.
class TDsGenericStatementAnalyser : public TDsAbstractObject, public IDsStatementAnalyser {
public:
    TDsGenericStatementAnalyser();

    TDsTokenList TokenizeQuery(IDsTokenizer& Tokenizer, std::string_view SQL,
                               bool Cleanup) const override;
    TDsStatementSectionList SplitSections(TDsTokenList Tokens) const override;
    std::string ComposeTokens(const TDsTokenList& Tokens) const override;
    std::string ComposeSections(const TDsStatementSectionList& Sections) const override;
    IDsSelectSchemaPtr DefineSelectSchemaFromSections(
        const TDsStatementSectionList& Sections) const override;
    IDsSelectSchemaPtr DefineSelectSchemaFromQuery(IDsTokenizer& Tokenizer,
                                                   std::string_view SQL) const override;

protected:
    TDsGenericStatementAnalyser(TDsKeywordList SectionNames, TDsKeywordList SelectOptions,
                                TDsKeywordList FromJoins, TDsKeywordList FromClauses);

    static TDsKeywordList ArrayToStrings(std::initializer_list<const char*> Array);

    // The section key word of up to three words at Index (whitespace and
    // comments between them counted in WordCount); false, an empty Keyword
    // and a zero count when there is none.
    bool CheckForKeyword(const TDsTokenList& Tokens, size_t Index,
                         const TDsKeywordList& Keywords, std::string& Keyword,
                         size_t& WordCount) const;
    // Moves Index past whitespace, comments and the words of Options.
    bool SkipOptionTokens(const TDsTokenList& Tokens, size_t& Index,
                          const TDsKeywordList& Options) const;
    // Moves Index past the bracketed group that starts at Index.
    bool SkipBracketTokens(const TDsTokenList& Tokens, size_t& Index) const;

    void FillFieldRefs(IDsSelectSchema& Schema, const TDsTokenList& SelectTokens) const;
    void FillTableRefs(IDsSelectSchema& Schema, const TDsTokenList& FromTokens) const;

private:
    TDsKeywordList FSectionNames;
    TDsKeywordList FSelectOptions;
    TDsKeywordList FFromJoins;
    TDsKeywordList FFromClauses;
};
