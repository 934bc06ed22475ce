/*
 * Compiles small scripts with the report interpreter, checks the code lines it produces, then runs
 * them and checks the effects. Machine supplies what the interpreter asks of its host: reads and
 * writes of names go to Vars, and function calls are logged in Calls. Compile fills Code and
 * returns the errors, so it has to come before Run, which executes whatever Code holds. Tests read
 * Code as plain text for assignments and through Kind and Target for jumps. The last test uses the
 * variable store on its own.
 */
#include "report/RP_Intrp.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "RpTestSupport.h"

namespace {

// An interpreter whose names are plain variables and whose calls are logged.
class Machine : public TrpInterpretator {
public:
    TrpVariables Vars;
    std::vector<std::string> Calls;

    void GetValue(const std::string& Name, Variant& Value) override {
        // A name that was never set reads as 0 here, while GetVariable alone would give null.
        // Loops that count from an unset variable depend on this: `while i < 3` starts with i at
        // 0.
        Value = Vars.IndexOf(Name) >= 0 ? Vars.GetVariable(Name) : Variant(0);
    }
    void SetValue(const std::string& Name, const Variant& Value) override {
        Vars.SetVariable(Name, Value);
    }
    void DoFunction(const std::string& Name, Variant& p1, Variant& p2, Variant& p3,
                    std::string& Val) override {
        // Only the first parameter is logged, in the form it arrives: the text of the expression,
        // not its value, so Beep(1 + 2) is logged with "1 + 2".
        Calls.push_back(Name + "(" + p1.ToString() + ")");
        Val = "0";
    }

    // Compiles the lines; returns the errors (empty when none).
    std::vector<std::string> Compile(const std::vector<std::string>& source) {
        TStringList src, err;
        for (const auto& l : source) src.Add(l);
        PrepareScript(&src, &Code, &err);
        std::vector<std::string> errors;
        for (int i = 0; i < err.GetCount(); ++i) errors.push_back(err.Get(i));
        return errors;
    }
    // Vars and Calls are not reset, so a second run continues from the state the first one left.
    void Run() { DoScript(&Code); }
    std::vector<std::string> Lines() const {
        std::vector<std::string> r;
        for (int i = 0; i < Code.GetCount(); ++i) r.push_back(Code.Get(i));
        return r;
    }
    // Only meaningful for jump and call lines, which begin with a code character. An assignment
    // line such as "a 1" begins with the variable's name instead.
    char Kind(int i) const { return Code.Get(i)[0]; }
    // Targets are zero-based indexes into Code; one equal to the number of lines means the end of
    // the script.
    int Target(int i) const { return JumpTarget(Code.Get(i)); }

    TStringList Code;
};

TEST(ScriptCompileTest, IfThenElseCompilesToFiveLines) {
    Machine m;
    ASSERT_TRUE(m.Compile({"begin", "  a := 1;", "  if a > 0 then b := 2 else b := 3", "end"}).empty());
    auto lines = m.Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "a 1");
    EXPECT_EQ(m.Kind(1), rpcode::CondJump);
    EXPECT_EQ(m.Target(1), 4);
    EXPECT_EQ(lines[2], "b 2");
    EXPECT_EQ(m.Kind(3), rpcode::Jump);
    // Leaving the then branch has to pass over "b 3"; 5 is one past the last line, so the script
    // ends.
    EXPECT_EQ(m.Target(3), 5);
    EXPECT_EQ(lines[4], "b 3");
    m.Run();
    EXPECT_EQ(m.Vars.GetVariable("B"), Variant(2));
}

TEST(ScriptCompileTest, LoopsJumpBack) {
    Machine m;
    ASSERT_TRUE(m.Compile({"while i < 3 do i := i + 1"}).empty());
    ASSERT_EQ(m.Lines().size(), 3u);
    EXPECT_EQ(m.Kind(0), rpcode::CondJump);
    EXPECT_EQ(m.Target(0), 3);
    EXPECT_EQ(m.Kind(2), rpcode::Jump);
    EXPECT_EQ(m.Target(2), 0);
    m.Run();
    EXPECT_EQ(m.Vars.GetVariable("i"), Variant(3));

    Machine r;
    ASSERT_TRUE(r.Compile({"repeat i := i + 1 until i >= 3"}).empty());
    ASSERT_EQ(r.Lines().size(), 2u);
    EXPECT_EQ(r.Kind(1), rpcode::CondJump);
    EXPECT_EQ(r.Target(1), 0);
    // 10 already satisfies i >= 3, so a test made before the body would have left it at 10.
    r.Vars.SetVariable("I", Variant(10));
    r.Run();  // the body runs once before the test
    EXPECT_EQ(r.Vars.GetVariable("I"), Variant(11));
}

TEST(ScriptCompileTest, ProceduresAndCallsTakeEffectWhenTheScriptRuns) {
    Machine m;
    ASSERT_TRUE(m.Compile({"begin NEWPAGE; Beep(1 + 2); x := 5 end"}).empty());
    auto lines = m.Lines();
    ASSERT_EQ(lines.size(), 3u);
    // A procedure written without brackets is compiled with "0" as its argument.
    EXPECT_EQ(lines[0], std::string(1, rpcode::Call) + "NEWPAGE(0)");
    EXPECT_EQ(lines[1], std::string(1, rpcode::Call) + "Beep(1 + 2)");
    EXPECT_TRUE(m.Calls.empty());  // nothing is called while compiling
    m.Run();
    // The compiled line keeps the spelling Beep, but the handler receives the name in upper case.
    EXPECT_EQ(m.Calls, (std::vector<std::string>{"NEWPAGE(0)", "BEEP(1 + 2)"}));
    m.Run();
    // Running does not use up the code: two calls per run make four.
    EXPECT_EQ(m.Calls.size(), 4u);
}

TEST(ScriptCompileTest, ArrayElementsBecomeSetArrayCalls) {
    Machine m;
    ASSERT_TRUE(m.Compile({"a[i + 1] := 7"}).empty());
    // The array's name, the index and the value become the three arguments in that order, with the
    // index kept as an unevaluated expression.
    EXPECT_EQ(m.Lines(), (std::vector<std::string>{std::string(1, rpcode::Call) +
                                                   "SETARRAY(a, i + 1, 7)"}));
}

TEST(ScriptCompileTest, CommentsTabsAndSingleStatements) {
    struct Case {
        std::vector<std::string> source;
        std::vector<std::string> code;
    };
    const Case cases[] = {
        {{"x := 1 // comment", "{ comment }"}, {"x 1"}},
        {{"x := 'a{b'"}, {}},  // "{" cuts the line even inside a literal: unfinished string
        {{"x\t:=\t\t2"}, {"x 2"}},
        {{"a := 1 b := 2"}, {"a 1"}},  // only the first statement compiles
        {{""}, {}},
        {{"begin end"}, {}},
        {{"begin a := 1; end"}, {"a 1"}},
        {{"Memo1.Left := 10"}, {"Memo1.Left 10"}},
    };
    for (const Case& c : cases) {
        Machine m;
        // The returned errors are dropped on purpose, since some of these sources do not compile
        // fully; only the code lines produced are compared.
        m.Compile(c.source);
        EXPECT_EQ(m.Lines(), c.code) << c.source[0];
    }
}

TEST(ScriptCompileTest, ErrorsNameLineAndPosition) {
    struct Case {
        std::vector<std::string> source;
        const char* error;
    };
    // Positions are line/column, both counted from 1, and point at the token found instead of the
    // expected one. In "if a > 1 b := 2" that is the b in column 10; when the text runs out, as in
    // "x := (1 + 2" with its 11 characters, it is the column after the end, 12.
    const Case cases[] = {
        {{"begin", "  a := 1", "  b := 2", "end"}, "Строка 3/3: Здесь требуется \";\" или \"end\""},
        {{"if a > 1 b := 2"}, "Строка 1/10: Здесь требуется \"then\""},
        {{"goto x"}, "Строка 1/6: Метка в goto должна быть числом"},
        {{"x := (1 + 2"}, "Строка 1/12: Здесь требуется \")\""},
        {{"x 5"}, "Строка 1/3: Здесь требуется \":=\""},
        {{"repeat x := 1 y := 2"}, "Строка 1/15: Здесь требуется \";\" или \"until\""},
        {{"x := f(1 2)"}, "Строка 1/10: Здесь требуется \",\" или \")\""},
        {{"// note", "begin x := 1", "y := 2 end"}, "Строка 3/1: Здесь требуется \";\" или \"end\""},
    };
    for (const Case& c : cases) {
        Machine m;
        auto errors = m.Compile(c.source);
        ASSERT_EQ(errors.size(), 1u) << c.error;
        // Only the beginning of the message is compared, so it may go on after the expected text.
        EXPECT_EQ(errors[0].substr(0, std::string(c.error).size()), c.error);
    }
    // Lines compiled before the error stay.
    Machine m;
    m.Compile({"begin a := 1; b := 2 c := 3 end"});
    EXPECT_EQ(m.Lines(), (std::vector<std::string>{"a 1", "b 2"}));
}

TEST(ScriptCompileTest, GotoJumpsToItsLabel) {
    Machine m;
    ASSERT_TRUE(m.Compile({"begin", "  i := 0;", "  10: i := i + 1;", "  if i < 5 then goto 10;",
                           "  j := i", "end"})
                    .empty());
    m.Run();
    // i is raised before each test, so the loop stops when i < 5 first fails, at 5.
    EXPECT_EQ(m.Vars.GetVariable("j"), Variant(5));

    // A label the script does not define ends the script there.
    Machine u;
    // An undefined label is not a compile error; it only shows when the goto runs, leaving the
    // second assignment to a unreached.
    ASSERT_TRUE(u.Compile({"begin a := 1; goto 99; a := 2 end"}).empty());
    u.Run();
    EXPECT_EQ(u.Vars.GetVariable("a"), Variant(1));
}

// Scripts nested hundreds of thousands deep fail to compile with an error,
// where each level of statements or brackets took room on the program's
// stack until it crashed; long runs of labels, operators or statements
// without blanks compile in a time that grows with their length (a script
// of 200000 statements written without a blank took hours), and nesting a
// few dozen deep still compiles. A jump to a line beyond what its 16 bits
// hold fails too.
TEST(ScriptCompileTest, DeepAndLongScriptsCompileOrFailSafely) {
    const auto repeat = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += s;
        return r;
    };
    const int deep = 200000;
    struct Case {
        const char* Name;
        std::string Source;
        std::string Error;   // the compile error's text, or "" when a is set
        int A;
    };
    const Case cases[] = {
        {"begin", repeat("begin ", deep) + repeat("end ", deep), "Script nested too deeply", 0},
        {"if", repeat("if 1 then ", deep) + "a := 1", "Script nested too deeply", 0},
        {"while", repeat("while 1 = 0 do ", deep) + "a := 1", "Script nested too deeply", 0},
        {"brackets", "a := " + repeat("(", deep) + "1" + repeat(")", deep), "Script nested too deeply", 0},
        {"signs", "a := " + repeat("-", deep) + "1", "Script nested too deeply", 0},
        {"calls", "a := " + repeat("f(", deep) + "1" + repeat(")", deep), "Script nested too deeply", 0},
        {"labels", repeat("1:", deep) + "a := 7", "", 7},
        {"sum", "a := 1" + repeat(" + 1", deep), "", deep + 1},
        {"no blanks", "begin " + repeat("a:=a+1;", deep) + " end", "", deep},
        {"some nesting", repeat("begin if 1 = 1 then ", 40) + "a := " + repeat("(", 40) + "5" + repeat(")", 40) +
                             repeat(" end", 40), "", 5},
        // Jumps take lines of 16 bits: one past them fails, where it went
        // to a line near the start and ran the statements from there.
        {"jump past 16 bits", "begin if 1 = 0 then begin " + repeat("a := a + 1; ", 70000) + "end; b := 1 end",
         "Script too long", 0},
        {"label past 16 bits", "begin " + repeat("a := a + 1; ", 70000) + "10: a := a + 1; if a < 70002 then goto 10 end",
         "Script too long", 0},
        {"long without jumps", "begin " + repeat("a := a + 1; ", 70000) + "end", "", 70000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rptest::RunInChild(
                      [&] {
                          Machine m;
                          const auto errors = m.Compile({c.Source});
                          // A script expected to fail must give exactly one error, and it is never
                          // run.
                          if (!c.Error.empty())
                              return errors.size() == 1 && errors[0].find(c.Error) != std::string::npos;
                          if (!errors.empty()) return false;
                          m.Run();
                          return m.Vars.GetVariable("a") == Variant(c.A);
                      },
                      60),
                  "")
            << c.Name;
    }
}

TEST(ScriptCompileTest, SourceAndCodeMayBeOneList) {
    Machine m;
    TStringList script;
    script.Add("begin x := 2;");
    script.Add("y := x * 3 end");
    // With one list as source and target, the source must be read before its lines are replaced.
    // The error list may be null.
    m.PrepareScript(&script, &script, nullptr);
    // Two source lines also give two code lines, so the count alone proves little; y being 6 shows
    // that the list now holds compiled code.
    ASSERT_EQ(script.GetCount(), 2);
    m.DoScript(&script);
    EXPECT_EQ(m.Vars.GetVariable("y"), Variant(6));
}

TEST(ScriptRunTest, RunTimeErrorsPassThroughAndStopTheScript) {
    Machine m;
    ASSERT_TRUE(m.Compile({"begin a := 1; b := 'x' + 1; c := 3 end"}).empty());
    EXPECT_THROW(m.Run(), Exception);
    EXPECT_EQ(m.Vars.GetVariable("a"), Variant(1));
    // Vars is asked directly because Machine's GetValue would turn the missing c into 0.
    EXPECT_TRUE(m.Vars.GetVariable("c").IsNull());
}

TEST(VariablesTest, NamesCompareWithoutCaseAndIndexesAreGuarded) {
    TrpVariables v;
    v.SetVariable("Total", Variant(1));
    v.SetVariable("Ação", Variant("x"));
    // Differs from "Total" only in case, so it overwrites that entry: the count stays 2 and the
    // first spelling is kept.
    v.SetVariable("TOTAL", Variant(2));
    EXPECT_EQ(v.GetCount(), 2);
    EXPECT_EQ(v.GetName(0), "Total");
    EXPECT_EQ(v.GetVariable("total"), Variant(2));
    // Case is ignored for accented letters too, not just for ASCII.
    EXPECT_EQ(v.IndexOf("AÇÃO"), 1);
    EXPECT_TRUE(v.GetVariable("missing").IsNull());
    EXPECT_EQ(v.IndexOf("missing"), -1);
    EXPECT_EQ(v.GetName(5), "");
    // An index out of range gives 0, unlike an unknown name, which gives null.
    EXPECT_EQ(v.GetValue(-1), Variant(0));
    v.Delete(7);
    EXPECT_EQ(v.GetCount(), 2);
    v.Delete(0);
    // Deleting an entry moves the later ones down, so indexes obtained earlier no longer hold.
    EXPECT_EQ(v.GetName(0), "Ação");
    v.Clear();
    EXPECT_EQ(v.GetCount(), 0);
}

}  // namespace
