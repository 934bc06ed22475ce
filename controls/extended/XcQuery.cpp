/*
 * Keeps a SQL pattern with named macros beside the inherited query's text and pastes the macro
 * values into the latter. A change of the pattern closes the query, parses the macro list again
 * and expands the text; opening or executing expands it once more with the current values. Both
 * texts report changes, so flags and detached handlers keep one update from setting off the other.
 */
#include "controls/extended/XcQuery.h"

#include <algorithm>

namespace {

// Parsing and expansion share this set to decide where a name ends. Any other character belongs to
// the name, so "%A=1" parses as the name "A=1".
bool IsMacroDelimiter(char c) {
    return c == '\n' || c == '\r' || c == ' ' || c == ')' || c == ',' || c == ';' || c == '.';
}

bool IsQuote(char c) { return c == '\'' || c == '"'; }

}  // namespace

void ParseMacros(TParams* list, const std::string& text, char macroChar) {
    std::string s = text;
    bool literal = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsQuote(s[i])) {
            literal = !literal;
            continue;
        }
        if (literal || s[i] != macroChar || i + 1 >= s.size()) continue;
        if (s[i + 1] == macroChar) {
            // One character stays at i and the loop steps past it, so "%%A" yields no macro.
            s.erase(i, 1);   // an escaped macro character
            continue;
        }
        // The name runs to the first delimiter outside quotation marks.
        size_t end = i + 1;
        bool nameLiteral = false;
        while (end < s.size() && (nameLiteral || !IsMacroDelimiter(s[end]))) {
            if (IsQuote(s[end])) nameLiteral = !nameLiteral;
            ++end;
        }
        std::string name = s.substr(i + 1, end - i - 1);
        if (!name.empty() && IsQuote(name.front())) {
            name.erase(0, 1);
            if (!name.empty() && IsQuote(name.back())) name.pop_back();
        }
        if (!name.empty() && !list->FindParam(name)) {
            TParam* macro = list->CreateParam(ftString, name, ptInput);
            // The default is a true condition, so "where %W" is valid SQL before W gets a value.
            macro->SetAsString("0=0");
        }
        s.replace(i, end - i, "?");
    }
}

std::string ExpandLine(const std::string& line, const TParams& macros, char macroChar) {
    std::string result = line;
    // Going from last to first, a later macro's value may hold the token of an earlier one and
    // still have it expanded.
    for (int m = macros.GetCount() - 1; m >= 0; --m) {
        TParam* macro = macros.GetItem(m);
        if (macro->GetDataType() == ftUnknown) continue;
        const std::string token = std::string(1, macroChar) + macro->GetName();
        const std::string value = macro->GetAsString();
        // A value holding its own token is pasted once per occurrence.
        size_t from = 0;
        for (;;) {
            const size_t at = result.find(token, from);
            if (at == std::string::npos) break;
            const size_t after = at + token.size();
            if (after < result.size() && !IsMacroDelimiter(result[after])) break;
            const auto quotes = std::count_if(result.begin(), result.begin() + at, IsQuote);
            if (quotes % 2 == 1) break;
            result.replace(at, token.size(), value);
            // Resuming past the pasted text keeps the loop finite: token "%T" found at 5 with
            // value "x.%T" continues at 9.
            from = value.find(token) == std::string::npos ? 0 : at + value.size();
        }
    }
    return result;
}

void ExpandMacros(TStrings* pattern, const TParams& macros, TStrings* expanded, char macroChar) {
    expanded->Clear();
    for (int i = 0; i < pattern->GetCount(); ++i) expanded->Add(ExpandLine(pattern->Get(i), macros, macroChar));
}

// ---------------------------------------------------------------------------
// TXcQuery

namespace {

// Sets flag for the time of fn, also when fn raises.
template <class F>
void WithFlag(bool& flag, F&& fn) {
    flag = true;
    try {
        fn();
    } catch (...) {
        flag = false;
        throw;
    }
    // The flag ends as false, not as its former value, so calls on the same flag must not nest.
    flag = false;
}

}  // namespace

TXcQuery::TXcQuery(TComponent* owner) : TQuery(owner), FMacros(new TParams), FPattern(new TStringList) {
    TStringList* own = static_cast<TStringList*>(TQuery::GetSQL());
    FSavedQueryChange = own->OnChange;
    own->OnChange = [this](TObject*) { QueryTextChanged(); };
    FPattern->OnChange = [this](TObject*) { PatternChanged(); };
}

TXcQuery::~TXcQuery() {
    Destroying();
    Close();
    // The installed handler uses FPattern, so it must be gone before the pattern is deleted.
    static_cast<TStringList*>(TQuery::GetSQL())->OnChange = FSavedQueryChange;
    delete FMacros;
    delete FPattern;
}

void TXcQuery::SetSQL(TStrings* value) {
    Close();
    // Detached so that the assignment itself triggers nothing; the single call below does the work
    // once.
    FPattern->OnChange = nullptr;
    FPattern->Assign(value);
    FPattern->OnChange = [this](TObject*) { PatternChanged(); };
    PatternChanged();
}

void TXcQuery::SetMacroChar(char value) {
    if (value == FMacroChar) return;
    FMacroChar = value;
    CreateMacros();
}

TParams* TXcQuery::GetMacros() {
    if (FPatternPending) {
        FPatternPending = false;
        PatternChanged();
    }
    return FMacros;
}

void TXcQuery::SetMacros(TParams* value) { FMacros->AssignValues(*value); }

void TXcQuery::Loaded() {
    TQuery::Loaded();
    // Called for its side effect: it carries out a pattern change put off during loading.
    GetMacros();
}

void TXcQuery::CreateMacros() {
    if (ComponentState().Contains(TComponentStateFlag::csReading)) {
        FMacros->Clear();
        ParseMacros(FMacros, FPattern->GetText(), FMacroChar);
        return;
    }
    TParams list;
    ParseMacros(&list, FPattern->GetText(), FMacroChar);
    // Values carry over by name into the fresh list, which drops names no longer in the pattern.
    list.AssignValues(*FMacros);
    FMacros->Assign(&list);
}

void TXcQuery::PatternChanged() {
    if (IsLoading()) {
        FPatternPending = true;
        return;
    }
    Close();
    CreateMacros();
    // FRebuilding gets past the early return in ExpandMacros, so a pattern without macros still
    // reaches the query.
    WithFlag(FRebuilding, [this] { ExpandMacros(); });
}

void TXcQuery::ExpandMacros() {
    if (!FRebuilding && !FPatternPending && FMacros->GetCount() == 0) return;
    TStringList expanded;
    ::ExpandMacros(FPattern, *FMacros, &expanded, FMacroChar);
    WithFlag(FExpanding, [&] { TQuery::GetSQL()->Assign(&expanded); });
}

void TXcQuery::QueryTextChanged() {
    if (FSavedQueryChange) FSavedQueryChange(this);
    // Text written by ExpandMacros is already derived from the pattern and must not replace it.
    if (FExpanding) return;
    // A copy is needed because SetSQL can rewrite the very list the text comes from.
    TStringList text;
    text.Assign(TQuery::GetSQL());
    SetSQL(&text);
}

void TXcQuery::OpenCursor() {
    // Macro values can change without notice to the query, so the text is rebuilt just before use.
    ExpandMacros();
    TQuery::OpenCursor();
}

void TXcQuery::ExecSQL() {
    ExpandMacros();
    TQuery::ExecSQL();
}

hDBICur TXcQuery::CreateHandle() {
    // Set first, so an exception below leaves 2 instead of the previous run's result.
    FCursorStatus = 2;
    hDBICur handle = TQuery::CreateHandle();
    FCursorStatus = handle ? 0 : 1;
    return handle;
}
