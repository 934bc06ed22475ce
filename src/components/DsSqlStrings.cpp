#include "components/DsSqlStrings.h"

#include <algorithm>
#include <unordered_map>

#include "components/DsAbstractRODataset.h"
#include "components/DsConnection.h"
#include "components/DsDatasetUtils.h"
#include "components/DsSqlProcessor.h"
#include "dbc/DsMessages.h"
#include "dbc/DsTokenizer.h"

// ---------------------------------------------------------------------------
// TDsSQLStatement

std::string TDsSQLStatement::NameOfMarker(int32_t Index) const {
    if (FParamIndices.empty() || !FParamNames) return {};
    return FParamNames->Get(FParamIndices.at(static_cast<size_t>(Index)));
}

TStringDynArray TDsSQLStatement::MarkerNames() const {
    TStringDynArray names;
    names.reserve(FParamIndices.size());
    for (int32_t index : FParamIndices) names.push_back(FParamNames->Get(index));
    return names;
}

// ---------------------------------------------------------------------------
// TDsSQLStrings

namespace {

// The tokenizer of the owner's connection: the driver's dialect. Owners
// without a connection, and connections no driver accepts, get the generic one.
IDsTokenizerPtr TokenizerOf(TComponent* Owner) {
    TDsConnection* connection = nullptr;
    if (auto* dataset = dynamic_cast<TDsAbstractRODataset*>(Owner))
        connection = dataset->GetConnection();
    else if (auto* processor = dynamic_cast<TDsSQLProcessor*>(Owner))
        connection = processor->GetConnection();
    if (connection)
        if (IDsDriverPtr driver = connection->ResolveDriver())
            if (IDsTokenizerPtr tokenizer = driver->GetTokenizer()) return tokenizer;
    return CommonTokenizer();
}

bool IsQuoted(const std::string& Name) {
    return !Name.empty() &&
           (Name[0] == '"' || Name[0] == '\'' || Name[0] == '[' || Name[0] == '`');
}

}   // namespace

IDsTokenizerPtr TDsSQLStrings::GetTokenizer() const { return TokenizerOf(FOwnerComponent); }

TDsSQLStrings::TDsSQLStrings() = default;
TDsSQLStrings::~TDsSQLStrings() = default;

void TDsSQLStrings::SetOwnerComponent(TComponent* Value) {
    if (Value == FOwnerComponent) return;
    FOwnerComponent = Value;
    Rebuild();
}

void TDsSQLStrings::SetParamCheck(bool Value) {
    if (Value == FParamCheck) return;
    FParamCheck = Value;
    Rebuild();
}

void TDsSQLStrings::SetMultiStatements(bool Value) {
    if (Value == FMultiStatements) return;
    FMultiStatements = Value;
    Rebuild();
}

void TDsSQLStrings::Changed() {
    if (UpdateCount() == 0) Rebuild();
    TStringList::Changed();
}

void TDsSQLStrings::Rebuild() {
    FParamNames.Clear();
    // The text is written where the one statement before kept its own: a
    // text put anew over one of about its length needs no new room.
    std::string text;
    if (FStatements.size() == 1) text = std::move(FStatements.front()->FText);
    FStatements.clear();
    WriteText(text);
    // Blank: nothing above a space (as Trim takes away).
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; }))
        return;
    const bool hasColon = text.find(':') != std::string::npos;
    const bool hasSemicolon = text.find(';') != std::string::npos;
    if ((FParamCheck && hasColon) || (FMultiStatements && hasSemicolon)) {
        ParseTokens(text);
        return;
    }
    FStatements.push_back(
        std::make_unique<TDsSQLStatement>(std::move(text), std::vector<int32_t>{}, &FParamNames));
}

void TDsSQLStrings::AddStatement(std::string& Text, std::vector<int32_t>& Indices) {
    std::string trimmed = Trim(Text);
    if (!trimmed.empty())
        FStatements.push_back(
            std::make_unique<TDsSQLStatement>(std::move(trimmed), std::move(Indices), &FParamNames));
    Text.clear();
    Indices.clear();
}

namespace {

bool IsAscii(std::string_view Text) {
    return std::all_of(Text.begin(), Text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

void TDsSQLStrings::ParseTokens(const std::string& Text) {
    const IDsTokenizerPtr tokenizer = GetTokenizer();
    const TDsTokenList tokens =
        tokenizer->TokenizeBufferToList(Text, {tkoSkipComments, tkoUnifyWhitespace});

    std::string current;
    std::vector<int32_t> indices;
    // The names met, by their upper-cased text while every name is ASCII
    // (where case is all the list's comparison sets aside): a text of tens
    // of thousands of names searched the list for each one.
    std::unordered_map<std::string, int32_t> asciiNames;
    bool onlyAscii = true;
    for (int32_t n = 0; n < FParamNames.GetCount() && onlyAscii; ++n) {
        const std::string known = FParamNames.Get(n);
        onlyAscii = IsAscii(known);
        asciiNames.try_emplace(UpperCase(known), n);
    }
    const auto indexOfName = [&](const std::string& Name) {
        if (onlyAscii && IsAscii(Name)) {
            const auto [found, added] = asciiNames.try_emplace(UpperCase(Name), FParamNames.GetCount());
            if (added) FParamNames.Add(Name);
            return found->second;
        }
        onlyAscii = false;
        const int32_t index = FParamNames.IndexOf(Name);
        return index >= 0 ? index : FParamNames.Add(Name);
    };
    // Inside a comment whose text the server runs (a symbol that opens a
    // comment, up to the symbol "*/" that closes it), as one piece with
    // what stands around it: a ";" there parts no statements.
    bool inRunComment = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TDsToken* token = &tokens[i];
        if (token->TokenType == tkSymbol && token->Value.size() >= 2) {
            const std::string& text = token->Value;
            if (text.rfind("/*", 0) == 0 &&
                (text.size() < 4 || text.compare(text.size() - 2, 2, "*/") != 0))
                inRunComment = true;
            else if (text == "*/")
                inRunComment = false;
        }
        if (FParamCheck && token->Value == ":" && i + 1 < tokens.size()) {
            token = &tokens[++i];
            if (token->TokenType != tkEOF && token->Value != ":") {
                if (token->TokenType != tkQuoted && token->TokenType != tkQuotedIdentifier &&
                    token->TokenType != tkWord)
                    throw EDsDatabaseError(SIncorrectToken);
                current += '?';
                std::string name = token->Value;
                if (IsQuoted(name))
                    if (TDsQuoteState* quotes = tokenizer->GetQuoteState())
                        name = quotes->DecodeString(name, name[0]);
                indices.push_back(indexOfName(name));
                continue;
            }
        }
        if (token->TokenType == tkEOF ||
            (FMultiStatements && !inRunComment && token->Value == ";")) {
            AddStatement(current, indices);
            if (token->TokenType == tkEOF) break;
            continue;
        }
        current += token->Value;
    }
    // A tokenizer that gives no end-of-text token still ends the last statement.
    AddStatement(current, indices);
}

// ---------------------------------------------------------------------------

void RebuildParams(TParams& Params, std::initializer_list<const TDsSQLStrings*> Lists) {
    // No parameters before nor now: nothing to carry over.
    if (Params.GetCount() == 0 &&
        std::all_of(Lists.begin(), Lists.end(), [](const TDsSQLStrings* List) { return List->GetNameCount() == 0; }))
        return;
    TParams previous;
    previous.Assign(&Params);
    Params.Clear();
    for (const TDsSQLStrings* list : Lists)
        for (int32_t i = 0; i < list->GetNameCount(); ++i) {
            const std::string name = list->NameAt(i);
            if (!Params.FindParam(name)) Params.CreateParam(ftUnknown, name, ptUnknown);
        }
    Params.AssignValues(previous);
}
