/*
 * Checks the text, comparison, path and file helpers against literal inputs and fixed answers.
 * Each case calls a helper directly and compares its result, so a failing line names the broken
 * rule. The equality functions are also held to the ordering functions over tables of pairs, in
 * both argument orders, since callers may use either for the same question. Text is UTF-8 held in
 * plain strings, so many inputs mix accented letters and malformed bytes to show where bytes and
 * letters part ways. The tests share no state and may run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"
#include "TempDir.h"

namespace {

TEST(CaseFolding, AccentedLettersChangeCase) {
    EXPECT_EQ(AnsiUpperCase("ação"), "AÇÃO");
    EXPECT_EQ(AnsiLowerCase("AÇÃO"), "ação");
    EXPECT_EQ(AnsiUpperCase("àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþ"), "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞ");
    EXPECT_EQ(AnsiLowerCase("ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞ"), "àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþ");
    // ÿ is U+00FF but its capital is U+0178, so the fixed distance of 0x20 between other Latin-1
    // pairs does not hold here. ß comes back unchanged rather than growing into two letters.
    EXPECT_EQ(AnsiUpperCase("ÿ œ š ž ß"), "Ÿ Œ Š Ž ß");
    EXPECT_EQ(AnsiLowerCase("Ÿ Œ Š Ž"), "ÿ œ š ž");
    // × (U+00D7) and ÷ (U+00F7) lie 0x20 apart in the middle of the accented letters, so a shift
    // applied to the whole range would turn one into the other.
    EXPECT_EQ(AnsiUpperCase("× ÷ 1-a"), "× ÷ 1-A");
    // ASCII-only functions leave other letters alone.
    EXPECT_EQ(UpperCase("ação"), "AçãO");
    EXPECT_EQ(LowerCase("AÇÃO"), "aÇÃo");
}

TEST(CaseFolding, InvalidBytesStayAsTheyAre) {
    std::string latin1 = "caf\xE9";   // not UTF-8
    // 0xE9 announces a three-byte sequence that never follows. The byte is passed through while
    // the ASCII letters before it still change case.
    EXPECT_EQ(AnsiUpperCase(latin1), "CAF\xE9");
    EXPECT_EQ(AnsiUpperCase("\xC3"), "\xC3");
}

TEST(Compare, OrdinalComparisons) {
    EXPECT_LT(CompareStr("a", "b"), 0);
    EXPECT_GT(CompareStr("a", "B"), 0);   // byte order
    // When one text is the start of the other, the shorter comes first.
    EXPECT_LT(CompareStr("ab", "abc"), 0);
    EXPECT_EQ(CompareText("Hello", "hELLO"), 0);
    EXPECT_TRUE(SameText("Nome", "NOME"));
    EXPECT_FALSE(SameText("ação", "AÇÃO"));   // only ASCII folds
    EXPECT_TRUE(SameStr("a", "a"));
}

// Same but for ASCII case, and not: the same answer as the order's, for
// letters, the signs beside them in the code table and other bytes.
TEST(Compare, SameTextAgreesWithCompareText) {
    // The signs in these pairs differ only in bit 0x20, exactly as A and a do: @ is 0x40 and ` is
    // 0x60. Folding by that bit without first checking for a letter would make them equal.
    const std::pair<const char*, const char*> pairs[] = {
        {"STATUS", "status"}, {"STATUS", "StAtUs"}, {"STATUS", "STATUT"}, {"Nome", "Nomes"}, {"", ""},
        {"", "a"},           {"@", "`"},           {"[", "{"},           {"]", "}"},       {"^", "~"},
        {"_", "\x7f"},       {"Z", "z"},           {"A", "a"},           {"ação", "AÇÃO"}, {"x\xc1", "x\xe1"},
        {"1a", "1A"},         {"1a", "1b"},         {"COD_DISC", "cod_disc"},
    };
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(std::string(a) + " / " + b);
        EXPECT_EQ(SameText(a, b), CompareText(a, b) == 0);
        EXPECT_EQ(SameText(b, a), CompareText(b, a) == 0);
    }
    // The loop shows only that the two functions agree; these lines fix what the answer itself
    // must be.
    EXPECT_FALSE(SameText("@", "`"));   // 0x40 and 0x60: not letters
    EXPECT_TRUE(SameText("cod_disc", "COD_DISC"));
}

TEST(Compare, AnsiCompareStrOrdersLikeADictionary) {
    // Base letters first, then accents, then case with lower before upper.
    std::vector<std::string> words = {"Zebra", "ação", "abacaxi", "Ação", "acao", "Acao", "árvore",
                                      "arvore", "b", "B", "10", "2", "", "a b", "éter", "eter", "ética"};
    std::sort(words.begin(), words.end(),
              [](const std::string& a, const std::string& b) { return AnsiCompareStr(a, b) < 0; });
    // Accents and case count only once the base letters are equal over the whole text. So éter
    // precedes ética because e comes before i, and acao, Acao, ação, Ação shows an accent
    // outweighing case. Digits compare as characters, which puts 10 before 2.
    const std::vector<std::string> expected = {"", "10", "2", "a b", "abacaxi", "acao", "Acao", "ação",
                                               "Ação", "arvore", "árvore", "b", "B", "eter", "éter",
                                               "ética", "Zebra"};
    EXPECT_EQ(words, expected);
}

// Texts that are the same but for case, and texts that differ, with ASCII
// starts before and after other letters: the same answer as the order's.
TEST(Compare, AnsiSameTextAgreesWithTheOrder) {
    const std::pair<const char*, const char*> pairs[] = {
        {"useresult", "USERESULT"}, {"useresult", "update"}, {"where", "wherE"}, {"a", "ab"}, {"ab", "a"},
        {"", ""}, {"", "a"}, {"@", "`"}, {"[", "{"}, {"_", "\x7f"}, {"KeyFields", "keyfields"},
        {"Ação", "AÇÃO"}, {"ação", "acao"}, {"acao", "ação"}, {"São Paulo", "SÃO PAULO"}, {"São", "Sao"},
        {"straße", "STRASSE"}, {"x\xff", "X\xff"}, {"x\xc3", "x"}, {"1a", "1A"}, {"1a", "1b"},
    };
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(std::string(a) + " / " + b);
        // Only agreement is asked here, so a pair such as straße and STRASSE may be equal or not,
        // as long as both functions say the same.
        EXPECT_EQ(AnsiSameText(a, b), AnsiCompareText(a, b) == 0);
        EXPECT_EQ(AnsiSameText(b, a), AnsiCompareText(b, a) == 0);
    }
    EXPECT_TRUE(AnsiSameText("useresult", "UseResult"));
    EXPECT_FALSE(AnsiSameText("@", "`"));   // 0x40 and 0x60: not letters
}

TEST(Compare, AnsiCompareTextIgnoresOnlyCase) {
    EXPECT_EQ(AnsiCompareText("AÇÃO", "ação"), 0);
    EXPECT_TRUE(AnsiSameText("São Paulo", "SÃO PAULO"));
    EXPECT_FALSE(AnsiSameText("ação", "acao"));
    EXPECT_LT(AnsiCompareText("acao", "ação"), 0);
    // The fourth base letter, o against z, settles this before the accents are looked at.
    EXPECT_LT(AnsiCompareText("ação", "ACAZ"), 0);
    EXPECT_EQ(AnsiCompareStr("abc", "abc"), 0);
    // Byte order says the opposite, because a is 0x61 and A is 0x41.
    EXPECT_LT(AnsiCompareStr("abc", "Abc"), 0);
    EXPECT_GT(AnsiCompareStr("b", "A"), 0);
    EXPECT_EQ(AnsiStrIComp("X", "x"), 0);
    EXPECT_LT(AnsiStrComp("x", "X"), 0);
    EXPECT_FALSE(AnsiSameStr("a", "A"));
}

TEST(Compare, CaseIsIgnoredInEveryScript) {
    struct Case {
        const char* A;
        const char* B;
        bool Same;
    };
    const Case cases[] = {
        {"ω", "Ω", true},
        {"ΣΟΦΊΑ", "σοφία", true},
        {"ς", "Σ", true},                    // final sigma
        {"Москва", "МОСКВА", true},
        {"ёж", "ЁЖ", true},
        {"Ճ", "ճ", true},                    // Armenian
        {"\u212A", "k", true},               // Kelvin sign
        {"ẞ", "ß", true},
        {"ǅ", "ǆ", true},                    // Latin Extended-B
        {"ω", "ο", false},
        {"Москва", "Mосква", false},         // a Latin M
        // Latin letters as they were.
        {"ação", "AÇÃO", true},
        {"ação", "acao", false},
        {"ı", "İ", true},
        {"ſ", "s", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.A) + " / " + c.B);
        // The same verdict must come from equality, from the order, from folded texts and from
        // caseless keys. A key that disagreed with the comparison would make a lookup by key miss
        // a text that compares as equal.
        EXPECT_EQ(AnsiSameText(c.A, c.B), c.Same);
        EXPECT_EQ(AnsiCompareText(c.A, c.B) == 0, c.Same);
        EXPECT_EQ(qv_utf8::FoldCase(c.A) == qv_utf8::FoldCase(c.B), c.Same);
        EXPECT_EQ(qv_utf8::CaselessKey(c.A) == qv_utf8::CaselessKey(c.B), c.Same);
    }
    // Case still orders texts that are otherwise the same, lower first;
    // other forms of a letter are other texts.
    EXPECT_LT(AnsiCompareStr("ω", "Ω"), 0);
    // Ignoring case, ς matches Σ and the Kelvin sign matches k, yet the case-sensitive order must
    // still tell each form from each of these letters.
    for (const char* form : {"ς", "\u212A", "\u212B"})
        for (const char* letter : {"σ", "Σ", "k", "K", "å", "Å"}) EXPECT_NE(AnsiCompareStr(form, letter), 0) << form << letter;
    // The first letters differ only in case, so the comparison moves on and a against b decides.
    EXPECT_LT(AnsiCompareText("Ωa", "ωb"), 0);
    EXPECT_EQ(qv_utf8::FoldCase(std::string("caf\xE9 \xC3")), "caf\xE9 \xC3");
}

TEST(Strings, TrimAndQuote) {
    EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    // The first byte of ç is 0xC3, which is negative where char is signed; a plain test for values
    // up to the space would strip it.
    EXPECT_EQ(Trim("ção "), "ção");
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
    EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
    EXPECT_EQ(AnsiDequotedStr("plain", '\''), "plain");
    // The quote after a is neither doubled nor the last character, so the text is not one quoted
    // string and comes back whole.
    EXPECT_EQ(AnsiDequotedStr("'a'b'", '\''), "'a'b'");
    EXPECT_EQ(AnsiDequotedStr("''", '\''), "");
    EXPECT_EQ(StringOfChar('-', 3), "---");
    EXPECT_EQ(StringOfChar('-', -1), "");
}

TEST(Strings, OneBasedPositions) {
    EXPECT_EQ(Pos("b", "abcb"), 2);
    EXPECT_EQ(Pos("x", "abc"), 0);
    EXPECT_EQ(Pos("", "abc"), 0);
    EXPECT_EQ(PosEx("b", "abcb", 3), 4);
    // A start past the last character, or below 1 as in the next line, finds nothing and gives 0.
    EXPECT_EQ(PosEx("b", "abcb", 5), 0);
    EXPECT_EQ(PosEx("b", "abcb", 0), 0);
    EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
    // A start below 1 is taken as 1 and the count is not shortened for it: two characters come
    // back, not one.
    EXPECT_EQ(Copy("abcdef", 0, 2), "ab");
    EXPECT_EQ(Copy("abcdef", 5, 100), "ef");
    EXPECT_EQ(Copy("abcdef", 7, 1), "");
    EXPECT_EQ(Copy("abcdef", 2, -1), "");
    std::string s = "abcdef";
    // Delete and Insert change s in place, so each step below starts from the result of the one
    // before.
    Delete(s, 2, 2);
    EXPECT_EQ(s, "adef");
    Delete(s, 10, 1);
    EXPECT_EQ(s, "adef");
    Insert("XY", s, 2);
    EXPECT_EQ(s, "aXYdef");
    Insert("!", s, 100);
    EXPECT_EQ(s, "aXYdef!");
    // The first argument is a set of single characters, not a text to find; the backslash at
    // position 4 is the last match.
    EXPECT_EQ(LastDelimiter("/\\", "a/b\\c.txt"), 4);
    EXPECT_EQ(LastDelimiter(".", "abc"), 0);
}

TEST(Strings, StringReplace) {
    EXPECT_EQ(StringReplace("a-b-c", "-", "+", 0), "a+b-c");
    EXPECT_EQ(StringReplace("a-b-c", "-", "+", rfReplaceAll), "a+b+c");
    EXPECT_EQ(StringReplace("Ação ação", "AÇÃO", "x", rfReplaceAll | rfIgnoreCase), "x x");
    // Replaced text is not searched again. If it were, the new a's would match without end.
    EXPECT_EQ(StringReplace("aaa", "a", "aa", rfReplaceAll), "aaaaaa");
    EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
    EXPECT_EQ(StringReplace("O'Neil", "'", "''", rfReplaceAll), "O''Neil");
}

TEST(Strings, Utf16RoundTrip) {
    std::string text = "ação 😀 €";
    std::u16string wide = Utf8ToUtf16(text);
    // The emoji lies above U+FFFF and takes a surrogate pair, so the way back must join two units
    // into one four-byte sequence.
    EXPECT_EQ(wide, u"ação 😀 €");
    EXPECT_EQ(Utf16ToUtf8(wide), text);
    // A byte that is not UTF-8 reads as its Latin-1 letter.
    EXPECT_EQ(Utf8ToUtf16("caf\xE9"), u"café");
    // A lone surrogate becomes the replacement character.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Paths, Parts) {
    EXPECT_EQ(ExtractFilePath("/a/b/c.rlf"), "/a/b/");
    EXPECT_EQ(ExtractFileDir("/a/b/c.rlf"), "/a/b");
    // The root keeps its slash, since removing it would leave an empty path.
    EXPECT_EQ(ExtractFileDir("/c.rlf"), "/");
    EXPECT_EQ(ExtractFileName("/a/b/c.rlf"), "c.rlf");
    EXPECT_EQ(ExtractFileName("c.rlf"), "c.rlf");
    EXPECT_EQ(ExtractFileExt("/a/b/c.tar.gz"), ".gz");
    // The only dot belongs to a folder, so the name has no extension; ChangeFileExt follows the
    // same rule below and appends instead of cutting at that dot.
    EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
    EXPECT_EQ(ChangeFileExt("/a/b/c.rlf", ".bak"), "/a/b/c.bak");
    EXPECT_EQ(ChangeFileExt("/a.b/c", ".txt"), "/a.b/c.txt");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
    EXPECT_EQ(ExtractFileName("C:\\fotos\\123.jpg"), "123.jpg");
}

TEST(Files, ExistDeleteAndForceDirectories) {
    TempDir dir;
    std::string nested = dir.File("x/y/z");
    EXPECT_FALSE(DirectoryExists(nested));
    EXPECT_TRUE(ForceDirectories(nested));
    EXPECT_TRUE(DirectoryExists(nested));
    EXPECT_FALSE(FileExists(nested));   // a folder is not a file
    std::string file = nested + "/f.txt";
    FILE* f = fopen(file.c_str(), "w");
    // An assertion that ends the test is needed here, because fclose must not be given a null
    // pointer.
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(DeleteFile(file));
    EXPECT_FALSE(FileExists(file));
    // Deleting a file that is already gone reports false and raises nothing.
    EXPECT_FALSE(DeleteFile(file));
    EXPECT_FALSE(ForceDirectories(""));
}

TEST(Misc, ClassNamesAndTicks) {
    TObject o;
    EXPECT_EQ(o.ClassName(), "TObject");
    EListError e("x");
    const Exception& base = e;
    // The name comes from the object's real class even through a reference to its base.
    EXPECT_EQ(base.ClassName(), "EListError");
    EXPECT_THROW(AbstractError(), EAbstractError);
    uint32_t t0 = GetTickCount();
    Sleep(5);
    // Ticks are whole milliseconds, so a sleep of 5 may show as a difference of 4.
    EXPECT_GE(GetTickCount() - t0, 4u);
    EXPECT_FALSE(GetCurrentDir().empty());
    EXPECT_EQ(GetEnvironmentVariable("QV_SURELY_UNSET_VARIABLE"), "");
}

}  // namespace
