// Any text as a dataset filter expression over variables of every kind, with
// both tokenizers: a value or the platform's errors, never a crash or a hang;
// evaluated twice, in place and by copy, it gives the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "components/DsExprToken.h"
#include "components/DsExpression.h"
#include "components/DsVariables.h"
#include "dbc/DsGenericSqlToken.h"
#include "dbc/DsVariant.h"
#include "support/FuzzSeeds.h"

namespace {

TDsVariant Value(int Kind) {
    TDsVariant value;
    switch (Kind) {
        case 0: value.Kind = vtInteger; value.IntegerValue = 500; break;
        case 1: value.Kind = vtFloat; value.FloatValue = 2.5L; break;
        case 2: value.Kind = vtString; value.StringValue = "Ana Araújo"; break;
        case 3: value.Kind = vtBoolean; value.BooleanValue = true; break;
        case 4: value.Kind = vtDateTime; value.DateTimeValue = 39692.5; break;
        case 5: value.Kind = vtUnicodeString; value.UnicodeValue = u"ç"; break;
        default: break;  // null
    }
    return value;
}

// The value as comparable text.
std::string Text(const TDsVariant& Value) {
    return std::to_string(Value.Kind) + ":" + SoftVariantManager()->GetAsString(Value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Run with QUORVIA_FUZZ_SEEDS=<folder> it writes its seeds there and ends.
    using namespace std::string_literals;
    const std::vector<std::string> seeds{
        "\0NINT > 500"s, "\x01" "A + B * 2 >= C OR D IS NULL AND NOT E"s,
        "\0UPPER(C) LIKE 'ANA%' AND F <> 'x' AND (A - 3) / 0 = 1"s,
        "\x01" "IIF(E, A, B) + LENGTH(C) + ABS(-A) XOR TRUE"s,
        "\0A = 1 = 2 = 3 ((((((B))))))) 'open"s};
    MaybeWriteFuzzSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) return 0;
    auto expression = std::make_shared<TDsExpression>();
    if (data[0] & 1)
        expression->SetTokenizer(std::make_shared<TDsExpressionTokenizer>());
    else
        expression->SetTokenizer(std::make_shared<TDsGenericSQLTokenizer>());
    try {
        expression->SetExpression(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    } catch (const std::exception&) {
        return 0;
    }
    // Every variable the text names gets a value of a kind the first byte picks.
    const IDsVariablesListPtr variables = expression->GetDefaultVariables();
    for (int32_t i = 0; i < variables->GetCount(); ++i)
        variables->SetValue(i, Value(((data[0] >> 1) + i) % 7));
    std::string first, second;
    try {
        first = Text(expression->Evaluate());
    } catch (const std::exception& e) {
        first = std::string("error: ") + e.what();
    }
    try {
        TDsExecutionStack stack;
        second = Text(
            expression->EvaluateInPlace(variables, expression->GetDefaultFunctions(), &stack));
    } catch (const std::exception& e) {
        second = std::string("error: ") + e.what();
    }
    if (first != second) std::abort();
    return 0;
}
