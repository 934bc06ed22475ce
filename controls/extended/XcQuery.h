// SQL text with named macros: the macro character (by default "%")
// followed by a name stands for the macro's value, which is pasted into the
// text before it is run. A doubled macro character is the character itself;
// inside quotation marks nothing is a macro. TXcQuery is the engine's query
// with such a text: its SQL is the pattern, the inherited query holds the
// text with the macros expanded.
#pragma once

#include <cstdint>
#include <string>

#include "db/DB.h"
#include "db/DBTables.h"

// Adds to list a string parameter (value "0=0") for every macro name of text
// that list does not have yet.
void ParseMacros(TParams* list, const std::string& text, char macroChar = '%');
// The line with every macro occurrence replaced by the macro's value.
std::string ExpandLine(const std::string& line, const TParams& macros, char macroChar = '%');
// Every line of pattern expanded, into expanded.
void ExpandMacros(TStrings* pattern, const TParams& macros, TStrings* expanded, char macroChar = '%');

class TXcQuery : public TQuery {
public:
    explicit TXcQuery(TComponent* owner);
    ~TXcQuery() override;

    // The pattern. Setting it closes the query and parses the macros again,
    // keeping the values of the names that remain.
    TStrings* GetSQL() const { return FPattern; }
    void SetSQL(TStrings* value);
    // The text the query runs (the pattern with the macros expanded). Text
    // stored into it directly becomes the pattern as well.
    TStrings* GetQuerySQL() const { return TQuery::GetSQL(); }
    char GetMacroChar() const { return FMacroChar; }
    void SetMacroChar(char value);
    TParams* GetMacros();
    void SetMacros(TParams* value);
    // 2 while no cursor was made (or making it failed), 0 for a cursor, 1 for
    // a statement that ran without one.
    uint8_t GetCursorStatus() const { return FCursorStatus; }

    // Pastes the macro values into the query's text.
    void ExpandMacros();
    void ExecSQL();
    void ProviderExecute() override { ExecSQL(); }
    void Loaded() override;

protected:
    void OpenCursor() override;
    hDBICur CreateHandle() override;

private:
    void PatternChanged();
    void QueryTextChanged();
    void CreateMacros();
    bool FExpanding = false;
    TNotifyEvent FSavedQueryChange;
    char FMacroChar = '%';
    TParams* FMacros;
    TStringList* FPattern;
    bool FPatternPending = false;
    bool FRebuilding = false;
    uint8_t FCursorStatus = 2;
};
