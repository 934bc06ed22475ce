// The report script language: a compiler from Pascal-like statements
// (BEGIN..END, IF, WHILE, REPEAT, GOTO, assignments and procedure calls) into
// a list of code lines, and the machine that runs such a list. What names,
// assignments and calls mean is left to a subclass; TrpVariables holds the
// script variables.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "report/RP_Pars.h"
#include "rtl/Classes.h"
#include "rtl/Variants.h"

class TrpVariables : public TObject {
public:
    ~TrpVariables() override { Clear(); }

    // Replaces the value of the variable of that name, or appends a new one.
    void SetVariable(const std::string& name, const Variant& value);
    // The value, or Null when there is no such variable.
    Variant GetVariable(const std::string& name) const;
    // Names compare without regard to case (accented letters included); -1 when absent.
    int IndexOf(const std::string& name) const;
    int GetCount() const { return static_cast<int>(FItems.size()); }
    // Empty for an index out of range.
    std::string GetName(int index) const;
    // The integer 0 for an index out of range.
    Variant GetValue(int index) const;
    void Delete(int index);
    void Clear() { FItems.clear(); }

private:
    std::vector<std::pair<std::string, Variant>> FItems;
};

// Kinds of code lines (the first character of the line).
namespace rpcode {
constexpr char CondJump = 1;  // target low, target high, condition
constexpr char Jump = 2;      // target low, target high
constexpr char Call = 3;      // expression evaluated for its effects
}  // namespace rpcode

class TrpInterpretator : public TObject {
public:
    TrpInterpretator();
    ~TrpInterpretator() override;

    // Value of a name used in an expression (nothing here).
    virtual void GetValue(const std::string& Name, Variant& Value) {}
    // Assignment of a value to a name (nothing here).
    virtual void SetValue(const std::string& Name, const Variant& Value) {}
    // A procedure or function call (nothing here).
    virtual void DoFunction(const std::string& Name, Variant& p1, Variant& p2, Variant& p3,
                            std::string& Val) {}
    // Compiles the source lines into code lines; compile errors are added to
    // the error lines ("Строка <line>/<position>: <message>"). Source and
    // code may be the same list.
    virtual void PrepareScript(TStrings* MemoFrom, TStrings* MemoTo, TStrings* MemoErr);
    // Runs code lines. The parser's and the hooks' exceptions pass through.
    virtual void DoScript(TStrings* Memo);

    // The target line index of a jump line.
    static int JumpTarget(const std::string& line);

    // When above 0, DoScript raises EParserError after running that many
    // code lines in one call (a script that never ends), each line counting
    // one more for every TextBytesPerStep bytes of text its expressions
    // handled. 0: no limit.
    int64_t StepLimit = 0;
    static constexpr int64_t TextBytesPerStep = 1024;

protected:
    TrpParser* Parser;

private:
    class Compiler;
};
