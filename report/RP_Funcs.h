// The report language's vocabulary: function libraries with the standard
// one (aggregates, text and date helpers), the report's script interpreter
// that binds script names to variables, object properties and colours, and
// the engine-wide parser, interpreter and variable list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/RP_Intrp.h"
#include "report/RP_Pars.h"
#include "rtl/Classes.h"

// A named set of report functions.
class TrpFunctionLibrary : public TObject {
public:
    TrpFunctionLibrary();
    ~TrpFunctionLibrary() override;

    // The names answered, sorted, looked up without regard to case.
    TStringList* List;

    // When List holds the name: DoFunction with its index, true. Otherwise
    // false and Val is left alone.
    bool CallFunction(const std::string& Name, Variant& p1, Variant& p2, Variant& p3,
                      std::string& Val);
    // p1..p3 hold the argument texts, unevaluated; Val is the text that
    // replaces the call in the expression.
    virtual void DoFunction(int FNo, Variant& p1, Variant& p2, Variant& p3, std::string& Val) = 0;
};

// AVG COUNT FORMATDATETIME FORMATFLOAT INPUT LOWERCASE MAX MIN NAMECASE
// STRTODATE STRTOTIME SUM UPPERCASE (indexes 0..12 in this order).
class TrpStdFunctionLibrary : public TrpFunctionLibrary {
public:
    TrpStdFunctionLibrary();
    void DoFunction(int FNo, Variant& p1, Variant& p2, Variant& p3, std::string& Val) override;

private:
    void Aggregate(int FNo, const std::string& arg1, const std::string& arg2,
                   const std::string& arg3, std::string& Val);
};

// The registered libraries in registration order (owned; at most 32).
const std::vector<TrpFunctionLibrary*>& rpFunctionLibraries();
// Takes ownership of the library and appends it.
void rpRegisterFunctionLibrary(TrpFunctionLibrary* library);

// The report's script interpreter.
class TInterpretator : public TrpInterpretator {
public:
    void GetValue(const std::string& Name, Variant& Value) override;
    void SetValue(const std::string& Name, const Variant& Value) override;
    void DoFunction(const std::string& Name, Variant& p1, Variant& p2, Variant& p3,
                    std::string& Val) override;
};

// The properties a script reads and writes; 0..10 on every object, 11..15
// on memos only.
extern const char* const rpPropNames[16];
// Colour names with their values; the last (clTransparent) is clNone.
struct TrpColorName {
    const char* Name;
    int32_t Value;
};
extern const TrpColorName rpColorNames[17];

// True while the cross-tab cells of a band are drawn: band-form aggregates
// then keep one entry per cross column.
extern bool rpDrawingCross;

// The engine-wide instances, made by rpLanguageStartup.
extern TrpParser* rpParser;
extern TInterpretator* rpInterpreter;
extern TrpVariables* rpVariables;

// Creates the parser, the interpreter and the script variables, registers
// the standard function library, installs the report's value and function
// hooks on the parser, and connects the object model's language hooks
// (bracket expansion, expressions, scripts). Called once at start-up;
// calling it again does nothing.
void rpLanguageStartup();
// Frees what rpLanguageStartup made and every registered library.
void rpLanguageShutdown();
