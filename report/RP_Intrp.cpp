#include "report/RP_Intrp.h"

#include <cctype>

// ---------------------------------------------------------------------------
// TrpVariables

int TrpVariables::IndexOf(const std::string& name) const {
    for (int i = 0; i < GetCount(); ++i)
        if (AnsiSameText(FItems[i].first, name)) return i;
    return -1;
}

void TrpVariables::SetVariable(const std::string& name, const Variant& value) {
    int i = IndexOf(name);
    if (i >= 0) FItems[i].second = value;
    else FItems.emplace_back(name, value);
}

Variant TrpVariables::GetVariable(const std::string& name) const {
    int i = IndexOf(name);
    return i >= 0 ? FItems[i].second : Variant::Null();
}

std::string TrpVariables::GetName(int index) const {
    return index >= 0 && index < GetCount() ? FItems[index].first : std::string();
}

Variant TrpVariables::GetValue(int index) const {
    return index >= 0 && index < GetCount() ? FItems[index].second : Variant(0);
}

void TrpVariables::Delete(int index) {
    if (index >= 0 && index < GetCount()) FItems.erase(FItems.begin() + index);
}

// ---------------------------------------------------------------------------
// The compiler
//
// Code lines keep their expressions as written; they are converted to
// postfix when the line runs, so function calls (NEWPAGE, NEWCOLUMN,
// aggregates) take effect while the script runs, not while it compiles.

namespace {

constexpr const char* ErrSemicolonOrEnd = "Здесь требуется \";\" или \"end\"";
constexpr const char* ErrThen = "Здесь требуется \"then\"";
constexpr const char* ErrDo = "Здесь требуется \"do\"";
constexpr const char* ErrSemicolonOrUntil = "Здесь требуется \";\" или \"until\"";
constexpr const char* ErrAssign = "Здесь требуется \":=\"";
constexpr const char* ErrParen = "Здесь требуется \")\"";
constexpr const char* ErrBracket = "Здесь требуется \"]\"";
constexpr const char* ErrCommaOrParen = "Здесь требуется \",\" или \")\"";
constexpr const char* ErrGotoLabel = "Метка в goto должна быть числом";
constexpr const char* ErrString = "Незавершенная строка";
constexpr const char* ErrNesting = "Script nested too deeply";
constexpr const char* ErrTooLong = "Script too long";

// Statements and expressions within one another that a script may nest:
// each level takes room on the program's stack while it compiles.
constexpr int MaxScriptNesting = 256;
// The characters of a word read to compare it with a keyword: a longer word
// matches none, and reading no further keeps a script of one long run of
// characters without blanks from being read again at every statement.
constexpr std::size_t MaxWordRead = 32;

// A jump target no label defines, and the placeholder of a jump whose target
// is not known yet: running it ends the script (code left by a compile error
// never jumps back to the start).
constexpr int UnresolvedTarget = 0xFFFF;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsPrintable(char c) { return static_cast<unsigned char>(c) > 32; }

std::string TargetBytes(int target) {
    std::string r(2, '\0');
    r[0] = static_cast<char>(target & 0xFF);
    r[1] = static_cast<char>((target >> 8) & 0xFF);
    return r;
}

// Counts the characters that are neither blanks nor control characters.
int CountPrintable(std::string_view s) {
    int n = 0;
    for (char c : s)
        if (IsPrintable(c)) ++n;
    return n;
}

}  // namespace

class TrpInterpretator::Compiler {
public:
    Compiler(std::string buffer, std::vector<std::string>& code)
        : buf(std::move(buffer)), code(code) {}

    void Run() {
        if (buf.find_first_not_of(' ') == std::string::npos) return;
        Statement();
        Finish();
    }

    bool failed = false;
    std::size_t errorPos = 0;
    std::string errorText;

private:
    std::string buf;
    std::size_t p = 0;
    std::vector<std::string>& code;
    std::vector<std::pair<std::string, int>> labels;
    std::vector<int> gotoLines;
    int depth = 0;

    // One level of nesting for the life of the object; past the bound the
    // compilation fails instead of recursing further.
    class TNest {
    public:
        explicit TNest(Compiler& c) : FCompiler(c) {
            if (++FCompiler.depth > MaxScriptNesting) FCompiler.Error(ErrNesting);
        }
        ~TNest() { --FCompiler.depth; }
        TNest(const TNest&) = delete;
        TNest& operator=(const TNest&) = delete;

    private:
        Compiler& FCompiler;
    };

    char At(std::size_t k) const { return k < buf.size() ? buf[k] : '\0'; }
    void SkipSpace() {
        while (p < buf.size() && buf[p] == ' ') ++p;
    }
    // The next word (up to a blank), upper-cased; p moves after it. Of a
    // word longer than MaxWordRead only that many characters and one more
    // are read, p after them: it is no keyword, and every caller moves back
    // before it.
    std::string Word() {
        SkipSpace();
        std::size_t s = p;
        while (p < buf.size() && IsPrintable(buf[p]) && p - s <= MaxWordRead) ++p;
        return AnsiUpperCase(buf.substr(s, p - s));
    }
    // Reads a word and tells whether it starts with the keyword; p moves to
    // just after the keyword when it does and back before the word when not.
    bool WordStarts(const char* keyword) {
        std::size_t save = p;
        SkipSpace();
        std::size_t start = p;
        std::string w = Word();
        std::string k(keyword);
        if (w.compare(0, k.size(), k) == 0) {
            p = start + k.size();
            return true;
        }
        p = save;
        return false;
    }
    bool WordIs(const char* keyword) {
        std::size_t save = p;
        if (Word() == keyword) return true;
        p = save;
        return false;
    }
    void Error(const char* text) {
        if (failed) return;
        SkipSpace();
        failed = true;
        errorPos = p;
        errorText = text;
    }
    int NextIndex() const { return static_cast<int>(code.size()); }
    // A jump's target bytes; a line past the 16 bits they hold (0xFFFF
    // marking none) fails the compilation, where it wrapped round to a line
    // near the start.
    std::string Target(int target) {
        if (target >= UnresolvedTarget) Error(ErrTooLong);
        return TargetBytes(target);
    }
    void SetTarget(int line, int target) { code[line].replace(1, 2, Target(target)); }
    std::string Extent(std::size_t from) const {
        return Trim(std::string_view(buf).substr(from, p - from));
    }

    // --- statements

    void Statement() {
        if (failed) return;
        const TNest nest(*this);
        if (failed) return;
        // Labels: digits directly followed by ":", each marking the
        // statement that follows.
        for (;;) {
            SkipSpace();
            std::size_t k = p;
            while (IsDigit(At(k))) ++k;
            if (k == p || At(k) != ':' || At(k + 1) == '=') break;
            std::string label = buf.substr(p, k + 1 - p);
            bool known = false;
            for (const auto& l : labels) known = known || l.first == label;
            if (!known) labels.emplace_back(label, NextIndex());
            p = k + 1;
        }
        std::size_t start = p;
        std::string w = Word();
        if (w == "BEGIN") return Compound();
        if (w == "IF") return If();
        if (w == "REPEAT") return Repeat();
        if (w == "WHILE") return While();
        if (w == "GOTO") return Goto();
        p = start;
        if (w.compare(0, 3, "END") == 0) return;  // an empty statement
        if (IsVariableAt(p)) {
            Variable();
            if (failed) return;
            std::string name = Trim(std::string_view(buf).substr(start, p - start));
            SkipSpace();
            if (p >= buf.size() || At(p) == ';') {
                code.push_back(std::string(1, rpcode::Call) + name + "(0)");
                return;
            }
            if (At(p) == ':' && At(p + 1) == '=') {
                p += 2;
                std::size_t from = p;
                Expression();
                if (failed) return;
                std::string expr = Extent(from);
                std::size_t br = name.find('[');
                if (br != std::string::npos) {
                    std::size_t close = name.rfind(']');
                    std::string index = name.substr(br + 1, close == std::string::npos
                                                                 ? std::string::npos
                                                                 : close - br - 1);
                    code.push_back(std::string(1, rpcode::Call) + "SETARRAY(" + name.substr(0, br) +
                                   ", " + index + ", " + expr + ")");
                } else {
                    code.push_back(name + " " + expr);
                }
                return;
            }
            return Error(ErrAssign);
        }
        Expression();
        if (failed) return;
        std::string expr = Extent(start);
        if (!expr.empty()) code.push_back(std::string(1, rpcode::Call) + expr);
    }

    void Compound() {
        for (;;) {
            Statement();
            if (failed) return;
            if (WordStarts(";")) continue;
            if (WordStarts("END")) return;
            return Error(ErrSemicolonOrEnd);
        }
    }

    void If() {
        std::size_t from = p;
        Expression();
        if (failed) return;
        int condLine = NextIndex();
        code.push_back(std::string(1, rpcode::CondJump) + TargetBytes(UnresolvedTarget) + Extent(from));
        if (!WordIs("THEN")) return Error(ErrThen);
        Statement();
        if (failed) return;
        if (WordIs("ELSE")) {
            int jumpLine = NextIndex();
            code.push_back(std::string(1, rpcode::Jump) + TargetBytes(UnresolvedTarget));
            SetTarget(condLine, NextIndex());
            Statement();
            SetTarget(jumpLine, NextIndex());
        } else {
            SetTarget(condLine, NextIndex());
        }
    }

    void Repeat() {
        int top = NextIndex();
        for (;;) {
            Statement();
            if (failed) return;
            if (WordStarts(";")) continue;
            if (WordStarts("UNTIL")) break;
            return Error(ErrSemicolonOrUntil);
        }
        std::size_t from = p;
        Expression();
        if (failed) return;
        code.push_back(std::string(1, rpcode::CondJump) + Target(top) + Extent(from));
    }

    void While() {
        int top = NextIndex();
        std::size_t from = p;
        Expression();
        if (failed) return;
        int condLine = NextIndex();
        code.push_back(std::string(1, rpcode::CondJump) + TargetBytes(UnresolvedTarget) + Extent(from));
        if (!WordIs("DO")) return Error(ErrDo);
        Statement();
        if (failed) return;
        code.push_back(std::string(1, rpcode::Jump) + Target(top));
        SetTarget(condLine, NextIndex());
    }

    void Goto() {
        SkipSpace();
        std::size_t from = p;
        while (IsDigit(At(p))) ++p;
        if (p == from) return Error(ErrGotoLabel);
        gotoLines.push_back(NextIndex());
        code.push_back(std::string(1, rpcode::Jump) + buf.substr(from, p - from));
    }

    // --- expressions (their extent only)

    bool IsVariableAt(std::size_t k) const {
        if (!IsLetter(At(k))) return false;
        while (IsLetter(At(k)) || IsDigit(At(k)) || At(k) == '_' || At(k) == '.') ++k;
        return At(k) != '(';
    }

    void Expression() {
        if (failed) return;
        const TNest nest(*this);
        if (failed) return;
        SimpleExpression();
        if (failed) return;
        SkipSpace();
        if ((At(p) == '>' || At(p) == '<') && (At(p + 1) == '=' || At(p + 1) == '>')) {
            if (!(At(p) == '>' && At(p + 1) == '>')) {
                p += 2;
                return SimpleExpression();
            }
        }
        if (At(p) == '<' || At(p) == '=' || At(p) == '>') {
            ++p;
            SimpleExpression();
        }
    }

    // Terms joined by "+", "-" or OR, however many.
    void SimpleExpression() {
        for (;;) {
            Term();
            if (failed) return;
            SkipSpace();
            if (At(p) == '+' || At(p) == '-') {
                ++p;
                continue;
            }
            if (!WordStarts("OR")) return;
        }
    }

    // Factors joined by "*", "/", AND or MOD, however many.
    void Term() {
        for (;;) {
            Factor();
            if (failed) return;
            SkipSpace();
            if (At(p) == '*' || At(p) == '/') {
                ++p;
                continue;
            }
            if (!WordStarts("AND") && !WordStarts("MOD")) return;
        }
    }

    void Factor() {
        SkipSpace();
        char c = At(p);
        if (c == '(') {
            ++p;
            Expression();
            if (failed) return;
            SkipSpace();
            if (At(p) != ')') return Error(ErrParen);
            ++p;
            return;
        }
        if (c == '[') {
            std::size_t from = p, to;
            ExtractBracketed(buf, from, to);
            if (At(to) != ']') return Error(ErrBracket);
            p = to + 1;
            return;
        }
        if (c == '+' || c == '-') {
            ++p;
            return Expression();
        }
        if (AnsiUpperCase(buf.substr(p, 3)) == "NOT" && !IsLetter(At(p + 3)) && !IsDigit(At(p + 3)) &&
            At(p + 3) != '_') {
            p += 3;
            return Expression();
        }
        if (IsVariableAt(p)) return Variable();
        if (c == '\'') {
            std::size_t close = buf.find('\'', p + 1);
            if (close == std::string::npos) return Error(ErrString);
            p = close + 1;
            return;
        }
        if (IsDigit(c)) {
            while (IsDigit(At(p))) ++p;
            if (At(p) == '.') {
                ++p;
                while (IsDigit(At(p))) ++p;
            }
            return;
        }
        if (IsLetter(c)) return FunctionCall();
    }

    void Variable() {
        while (IsLetter(At(p)) || IsDigit(At(p)) || At(p) == '_' || At(p) == '.') ++p;
        if (At(p) == '[') {
            ++p;
            Expression();
            if (failed) return;
            SkipSpace();
            if (At(p) != ']') return Error(ErrBracket);
            ++p;
        }
    }

    void FunctionCall() {
        while (IsLetter(At(p)) || IsDigit(At(p)) || At(p) == '_') ++p;
        if (At(p) != '(') return;
        ++p;
        for (;;) {
            Expression();
            if (failed) return;
            SkipSpace();
            if (At(p) == ',') {
                ++p;
                continue;
            }
            if (At(p) == ')') {
                ++p;
                return;
            }
            return Error(ErrCommaOrParen);
        }
    }

    // --- finishing: jumps to labels get their target lines

    void Finish() {
        // Only GOTO lines carry label digits: a resolved jump's target bytes
        // may look like digits too.
        for (int index : gotoLines) {
            std::string& line = code[index];
            std::string label = line.substr(1) + ":";
            std::string target = TargetBytes(UnresolvedTarget);
            for (const auto& l : labels)
                if (l.first == label) {
                    target = Target(l.second);
                    break;
                }
            line = std::string(1, rpcode::Jump) + target;
        }
    }
};

// ---------------------------------------------------------------------------
// TrpInterpretator

TrpInterpretator::TrpInterpretator() : Parser(new TrpParser) {
    Parser->OnGetValue = [this](const std::string& name, Variant& value) { GetValue(name, value); };
    Parser->OnFunction = [this](const std::string& name, Variant& p1, Variant& p2, Variant& p3,
                                std::string& val) { DoFunction(name, p1, p2, p3, val); };
}

TrpInterpretator::~TrpInterpretator() { delete Parser; }

int TrpInterpretator::JumpTarget(const std::string& line) {
    if (line.size() < 3) return UnresolvedTarget;
    return static_cast<unsigned char>(line[1]) | (static_cast<unsigned char>(line[2]) << 8);
}

void TrpInterpretator::PrepareScript(TStrings* MemoFrom, TStrings* MemoTo, TStrings* MemoErr) {
    // Each line: a leading blank, comments cut, tabs and runs of blanks made one blank.
    std::vector<std::string> source;
    std::string buffer;
    for (int i = 0; i < MemoFrom->GetCount(); ++i) {
        std::string line = " " + MemoFrom->Get(i);
        source.push_back(line);
        std::size_t cut = line.find("//");
        if (cut != std::string::npos) line.erase(cut);
        cut = line.find('{');
        if (cut != std::string::npos) line.erase(cut);
        for (char c : line) {
            if (c == '\t') c = ' ';
            if (c == ' ' && !buffer.empty() && buffer.back() == ' ') continue;
            buffer += c;
        }
    }

    std::vector<std::string> code;
    Compiler compiler(buffer, code);
    compiler.Run();

    MemoTo->Clear();
    for (const std::string& line : code) MemoTo->Add(line);
    if (MemoErr) {
        MemoErr->Clear();
        if (compiler.failed) {
            // Line and position of the error: the printable characters
            // before it, counted again along the source lines without their
            // comments.
            int n = CountPrintable(std::string_view(buffer).substr(0, compiler.errorPos));
            int lineNo = static_cast<int>(source.size()), pos = 1;
            for (std::size_t l = 0; l < source.size(); ++l) {
                std::string_view text = source[l];
                text = text.substr(0, text.find("//"));
                text = text.substr(0, text.find('{'));
                int count = CountPrintable(text);
                if (n < count) {
                    lineNo = static_cast<int>(l) + 1;
                    for (std::size_t k = 0; k < text.size(); ++k) {
                        if (!IsPrintable(text[k])) continue;
                        if (n-- == 0) {
                            pos = static_cast<int>(k);  // the leading blank is not the user's
                            break;
                        }
                    }
                    break;
                }
                n -= count;
                if (l + 1 == source.size()) pos = static_cast<int>(text.size());
            }
            MemoErr->Add("Строка " + IntToStr(lineNo) + "/" + IntToStr(pos) + ": " +
                         compiler.errorText);
        }
    }
}

void TrpInterpretator::DoScript(TStrings* Memo) {
    int count = Memo->GetCount();
    int i = 0;
    int64_t steps = 0;
    // Each line counts one step, and one more for every TextBytesPerStep
    // bytes of text its expressions handled, so that a loop over a long text
    // stops as soon as one over numbers does.
    const int64_t textBytesBefore = rpTextBytesEvaluated();
    while (i < count) {
        if (StepLimit > 0 && ++steps + (rpTextBytesEvaluated() - textBytesBefore) / TextBytesPerStep > StepLimit)
            throw EParserError("Script runs too long");
        std::string line = Memo->Get(i);
        char kind = line.empty() ? ' ' : line[0];
        if (kind == rpcode::CondJump) {
            Variant cond = Parser->Calc(line.substr(3));
            i = cond == Variant(0) ? JumpTarget(line) : i + 1;
        } else if (kind == rpcode::Jump) {
            i = JumpTarget(line);
        } else if (kind == rpcode::Call) {
            Parser->Calc(line.substr(1));
            ++i;
        } else {
            std::size_t blank = line.find(' ');
            std::string name = line.substr(0, blank);
            SetValue(name, blank == std::string::npos ? Variant() : Parser->Calc(line.substr(blank + 1)));
            ++i;
        }
    }
}
