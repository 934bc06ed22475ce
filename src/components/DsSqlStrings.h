// SQL text with named parameters. Every change of the text splits it into
// statements and turns each ":name" into a positional "?" marker, keeping
// which name stands at which position.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "db/DB.h"
#include "dbc/DsTokenizer.h"
#include "rtl/Classes.h"

// One statement of a TDsSQLStrings: its text with "?" markers and, per
// marker, the index of its name in the owning list's name list.
class TDsSQLStatement {
public:
    TDsSQLStatement(std::string Text, std::vector<int32_t> ParamIndices, const TStrings* ParamNames)
        : FText(std::move(Text)), FParamIndices(std::move(ParamIndices)), FParamNames(ParamNames) {}

    const std::string& GetText() const { return FText; }
    int32_t GetMarkerCount() const { return static_cast<int32_t>(FParamIndices.size()); }
    // The parameter name at a marker position (from 0).
    std::string NameOfMarker(int32_t Index) const;
    // The names of all marker positions, in order.
    TStringDynArray MarkerNames() const;
    const std::vector<int32_t>& GetParamIndices() const { return FParamIndices; }

private:
    // The list takes the text's room back when it is parsed anew.
    friend class TDsSQLStrings;

    std::string FText;
    std::vector<int32_t> FParamIndices;
    const TStrings* FParamNames;
};

// A string list of SQL text. The owner component decides the tokenizer: a
// dataset or an SQL processor with a connection uses its driver's, every
// other owner the process-wide generic one.
class TDsSQLStrings : public TStringList {
public:
    TDsSQLStrings();
    ~TDsSQLStrings() override;

    TComponent* GetOwnerComponent() const { return FOwnerComponent; }
    void SetOwnerComponent(TComponent* Value);
    // The tokenizer the owner component decides.
    IDsTokenizerPtr GetTokenizer() const;
    // Colons introduce parameters (default on).
    bool GetParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool Value);
    // ";" separates statements (default on).
    bool GetMultiStatements() const { return FMultiStatements; }
    void SetMultiStatements(bool Value);

    int32_t GetParsedCount() const { return static_cast<int32_t>(FStatements.size()); }
    const TDsSQLStatement& ParsedAt(int32_t Index) const { return *FStatements.at(Index); }
    // Distinct parameter names in order of first appearance.
    int32_t GetNameCount() const { return FParamNames.GetCount(); }
    std::string NameAt(int32_t Index) const { return FParamNames.Get(Index); }
    // Without regard to case; -1 when absent.
    int32_t IndexOfName(const std::string& Name) const { return FParamNames.IndexOf(Name); }
    const TStrings& GetParamNames() const { return FParamNames; }

protected:
    // Parses the text anew, then fires OnChange.
    void Changed() override;

private:
    void Rebuild();
    void ParseTokens(const std::string& Text);
    void AddStatement(std::string& Text, std::vector<int32_t>& Indices);

    TComponent* FOwnerComponent = nullptr;
    bool FParamCheck = true;
    bool FMultiStatements = true;
    std::vector<std::unique_ptr<TDsSQLStatement>> FStatements;
    TStringList FParamNames;
};

// Rebuilds Params from the names of the lists, in order, keeping the values
// of the parameters whose names are still there. New parameters are made
// with type ftUnknown and kind ptUnknown.
void RebuildParams(TParams& Params, std::initializer_list<const TDsSQLStrings*> Lists);
