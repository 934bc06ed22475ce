#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "rtl/DateUtils.h"
#include "rtl/IniFiles.h"
#include "support/ChildProcess.h"
#include "TempDir.h"

namespace {

std::string ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
}

class IniFileTest : public ::testing::Test {
protected:
    TempDir Dir;
    std::string Name = Dir.File("Quorvia.ini");
    void SetUp() override {
        WriteAll(Name,
                 "; settings\r\n"
                 "[Conexao]\r\n"
                 "Host = localhost \r\n"
                 "Porta=3306\r\n"
                 "Hex=0x1F\r\n"
                 "Dollar=$10\r\n"
                 "Ruim=12a\r\n"
                 "LoginPrompt=1\r\n"
                 "Desligado=0\r\n"
                 "Sim=sim\r\n"
                 "Fator=1,5\r\n"
                 "Ponto=1.5\r\n"
                 "Inicio=05/03/2024\r\n"
                 "Aspas=\"com espaços \"\r\n"
                 "host=segundo\r\n"
                 "\r\n"
                 "[Vazia]\r\n"
                 "[Janela]\r\n"
                 "Left=10\r\n");
    }
};

TEST_F(IniFileTest, ReadsWithDefaults) {
    TIniFile ini(Name);
    EXPECT_EQ(ini.ReadString("conexao", "HOST", "x"), "localhost");   // first key wins, trimmed
    EXPECT_EQ(ini.ReadString("Conexao", "Aspas", ""), "com espaços ");
    EXPECT_EQ(ini.ReadString("Conexao", "Falta", "padrão"), "padrão");
    EXPECT_EQ(ini.ReadString("Nenhuma", "Host", "d"), "d");
    struct IntCase {
        const char* Key;
        int32_t Expected;
    };
    const IntCase ints[] = {{"Porta", 3306}, {"Hex", 31}, {"Dollar", 16}, {"Ruim", -1}, {"Falta", -1}};
    for (const auto& c : ints) EXPECT_EQ(ini.ReadInteger("Conexao", c.Key, -1), c.Expected) << c.Key;
    EXPECT_TRUE(ini.ReadBool("Conexao", "LoginPrompt", false));
    EXPECT_FALSE(ini.ReadBool("Conexao", "Desligado", true));
    EXPECT_TRUE(ini.ReadBool("Conexao", "Sim", true));     // not a number: the default
    EXPECT_FALSE(ini.ReadBool("Conexao", "Sim", false));
    EXPECT_EQ(ini.ReadFloat("Conexao", "Fator", 0), 1.5);
    EXPECT_EQ(ini.ReadFloat("Conexao", "Ponto", 9), 9);    // not a number in these settings
    EXPECT_EQ(ini.ReadDate("Conexao", "Inicio", 0), EncodeDate(2024, 3, 5));
    EXPECT_EQ(ini.ReadDate("Conexao", "Host", 7), 7);
}

TEST_F(IniFileTest, SectionsAndKeys) {
    TIniFile ini(Name);
    TStringList list;
    list.Add("old");
    ini.ReadSections(&list);
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"Conexao", "Vazia", "Janela"}));
    ini.ReadSection("CONEXAO", &list);
    EXPECT_EQ(list.GetCount(), 12);   // the repeated "host" once
    EXPECT_EQ(list[0], "Host");
    ini.ReadSectionValues("Janela", &list);
    EXPECT_EQ(list.ToVector(), std::vector<std::string>{"Left=10"});
    EXPECT_TRUE(ini.SectionExists("janela"));
    EXPECT_FALSE(ini.SectionExists("Vazia"));   // no keys
    EXPECT_FALSE(ini.SectionExists("Nada"));
    EXPECT_TRUE(ini.ValueExists("Janela", "LEFT"));
    EXPECT_FALSE(ini.ValueExists("Janela", "Top"));
}

TEST_F(IniFileTest, WritesKeepTheRestOfTheFile) {
    {
        TIniFile ini(Name);
        ini.WriteString("Janela", "Top", "20");
        ini.WriteInteger("JANELA", "left", 15);
        ini.WriteBool("Opcoes", "Salvar", true);
        ini.WriteBool("Opcoes", "Avisar", false);
        ini.DeleteKey("Conexao", "Ruim");
        ini.EraseSection("Vazia");
    }
    std::string text = ReadAll(Name);
    EXPECT_EQ(text.find("; settings"), 0u);                         // comment kept
    EXPECT_NE(text.find("Host = localhost"), std::string::npos);   // untouched line kept as is
    EXPECT_NE(text.find("[Janela]\nleft=15\nTop=20\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n[Opcoes]\nSalvar=1\nAvisar=0\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Ruim"), std::string::npos);
    EXPECT_EQ(text.find("[Vazia]"), std::string::npos);
    TIniFile again(Name);
    EXPECT_EQ(again.ReadInteger("Janela", "Left", 0), 15);
    EXPECT_TRUE(again.ReadBool("Opcoes", "Salvar", false));
}

TEST_F(IniFileTest, WritersSeeEachOther) {
    TIniFile a(Name), b(Name);
    EXPECT_EQ(b.ReadInteger("Janela", "Left", 0), 10);
    a.WriteInteger("Janela", "Left", 99);
    EXPECT_EQ(b.ReadInteger("Janela", "Left", 0), 99);
    b.WriteString("Janela", "Nome", "b");
    EXPECT_EQ(a.ReadString("Janela", "Nome", ""), "b");
    EXPECT_EQ(a.ReadInteger("Janela", "Left", 0), 99);
}

TEST_F(IniFileTest, RoundTripsFloatsAndDates) {
    TIniFile ini(Name);
    ini.WriteFloat("V", "F", 0.1);
    ini.WriteDate("V", "D", EncodeDate(1999, 12, 31));
    ini.WriteDateTime("V", "DT", EncodeDateTime(2001, 2, 3, 4, 5, 6, 0));
    ini.WriteTime("V", "T", EncodeTime(7, 8, 9, 0));
    EXPECT_EQ(ini.ReadString("V", "F", ""), "0,1");
    EXPECT_EQ(ini.ReadFloat("V", "F", 0), 0.1);
    EXPECT_EQ(ini.ReadDate("V", "D", 0), EncodeDate(1999, 12, 31));
    EXPECT_DOUBLE_EQ(ini.ReadDateTime("V", "DT", 0), EncodeDateTime(2001, 2, 3, 4, 5, 6, 0));
    EXPECT_DOUBLE_EQ(ini.ReadTime("V", "T", 0), EncodeTime(7, 8, 9, 0));
}

TEST_F(IniFileTest, TextsThatWouldBreakTheFileAreRefused) {
    TIniFile ini(Name);
    EXPECT_THROW(ini.WriteString("S", "K", "a\nb"), EIniFileException);
    EXPECT_THROW(ini.WriteString("S", "K=X", "v"), EIniFileException);
    EXPECT_THROW(ini.WriteString("S]", "K", "v"), EIniFileException);
    EXPECT_THROW(ini.WriteString("", "K", "v"), EIniFileException);
    EXPECT_THROW(ini.WriteString("S", "", "v"), EIniFileException);
    ini.WriteString("S", "K", "a = b ; c");
    EXPECT_EQ(ini.ReadString("S", "K", ""), "a = b ; c");
}

TEST(IniFile, MissingFileReadsEmptyAndIsCreatedOnWrite) {
    TempDir dir;
    std::string name = dir.File("novo.ini");
    TIniFile ini(name);
    EXPECT_EQ(ini.ReadString("A", "B", "d"), "d");
    EXPECT_FALSE(FileExists(name));
    ini.WriteString("A", "B", "c");
    EXPECT_EQ(ReadAll(name), "[A]\nB=c\n");
    TIniFile bad(dir.File("no/such/dir/x.ini"));
    EXPECT_THROW(bad.WriteString("A", "B", "c"), EIniFileException);
}

TEST(MemIniFile, WritesOnlyOnUpdate) {
    TempDir dir;
    std::string name = dir.File("mem.ini");
    WriteAll(name, "[A]\nK=\"q\"\n");
    TMemIniFile ini(name);
    EXPECT_EQ(ini.ReadString("A", "K", ""), "\"q\"");   // quotes are kept
    ini.WriteInteger("A", "N", 5);
    EXPECT_EQ(ReadAll(name), "[A]\nK=\"q\"\n");
    ini.UpdateFile();
    EXPECT_EQ(ReadAll(name), "[A]\nK=\"q\"\nN=5\n");
    TStringList lines;
    ini.GetStrings(&lines);
    EXPECT_EQ(lines.GetCount(), 3);
    lines.SetText("[B]\nX=1");
    ini.SetStrings(&lines);
    EXPECT_EQ(ini.ReadInteger("B", "X", 0), 1);
    EXPECT_EQ(ini.ReadInteger("A", "N", 0), 0);
}

// Section and key names are found as the names compare (AnsiSameText):
// case aside, accents and all; the same for every pair of a table of names.
TEST(MemIniFile, NamesAreFoundAsTheyCompare) {
    const std::string names[] = {"Seção", "SEÇÃO", "Secao", "seçao", "Æon", "æON", "Straße", "STRAšE",
                                 "Straße ", "Š", "ß", "Ÿ", "ÿ", "y", "@x", "`x", "]x", "}x", "\xFFk", "\xC3"};
    TempDir dir;
    for (const std::string& stored : names) {
        const std::string name = dir.File("nomes.ini");
        WriteAll(name, "[" + stored + "]\n" + stored + "=1\n");
        TMemIniFile ini(name);
        for (const std::string& asked : names) {
            SCOPED_TRACE(stored + " / " + asked);
            const bool same = AnsiSameText(Trim(stored), Trim(asked));
            EXPECT_EQ(ini.ReadString(asked, stored, "-"), same ? "1" : "-");
            EXPECT_EQ(ini.ReadString(stored, asked, "-"), same ? "1" : "-");
        }
    }
}

// Reading takes a time that grows with the file, not with its square: a
// file of 300000 keys is read key by key, as a section and as a list of
// sections in moments (a minute's limit; each key looked for over the lines
// before it took many minutes). The first of repeated keys and sections
// wins, and the file written back unchanged is the file read.
TEST(MemIniFile, ALargeFileReadsInMoments) {
    constexpr int Keys = 300000;
    TempDir dir;
    const std::string name = dir.File("grande.ini");
    std::string text = "; alunos\n[Alunos]\n";
    for (int i = 0; i < Keys; ++i) text += "Aluno" + std::to_string(i) + "=" + std::to_string(i * 7) + "\n";
    text += "ALUNO5=repetido\n\n[Turmas]\nA=1\n[alunos]\nAluno1=outro\nNovo=2\n";
    for (int i = 0; i < 20000; ++i) text += "[T" + std::to_string(i) + "]\nK=" + std::to_string(i) + "\n";
    WriteAll(name, text);
    const int code = childprocess::Run(
        [&] {
            TMemIniFile ini(name);
            for (int i = 0; i < Keys; ++i)
                if (ini.ReadInteger("alunos", "ALUNO" + std::to_string(i), -1) != i * 7) return 1;
            if (ini.ReadString("Alunos", "Novo", "-") != "-") return 2;
            TStringList list;
            ini.ReadSectionValues("Alunos", &list);
            if (list.GetCount() != Keys || list[5] != "Aluno5=35" || list[Keys - 1] != "Aluno299999=2099993")
                return 3;
            ini.ReadSections(&list);
            if (list.GetCount() != 20002 || list[0] != "Alunos" || list[1] != "Turmas" || list[20001] != "T19999")
                return 4;
            for (int i = 0; i < 20000; i += 7)
                if (ini.ReadInteger("t" + std::to_string(i), "k", -1) != i) return 5;
            ini.UpdateFile();
            return ReadAll(name) == text ? 0 : 6;
        },
        60);
    EXPECT_EQ(code, 0);
}

// Writing new keys takes a time that grows with the keys, not with their
// square: sixty thousand new keys into a section in the middle of the
// file, one before a later section of the same name, and into a new section
// at its end, are written in moments (a minute's limit; each new key read
// the whole file again, and twenty thousand took minutes). Every key reads
// back from its own section and the file holds each where it belongs.
TEST(MemIniFile, ManyNewKeysAreWrittenInMoments) {
    constexpr int Keys = 60000;
    TempDir dir;
    const std::string name = dir.File("novas.ini");
    WriteAll(name, "[A]\nk=0\n\n\n[B]\nb=1\n[a]\ndup=2\n");
    const int code = childprocess::Run(
        [&] {
            TMemIniFile ini(name);
            for (int i = 0; i < Keys; ++i) {
                const std::string n = std::to_string(i);
                ini.WriteString(i % 3 == 0 ? "A" : i % 3 == 1 ? "b" : "C", "K" + n, n);
                // A key already there takes its new value in its place.
                if (i % 1000 == 0) ini.WriteString("a", "k", n);
            }
            for (int i = 0; i < Keys; ++i) {
                const std::string n = std::to_string(i);
                for (const char* section : {"A", "B", "C"}) {
                    const bool own = section[0] == (i % 3 == 0 ? 'A' : i % 3 == 1 ? 'B' : 'C');
                    if (ini.ReadString(section, "k" + n, "-") != (own ? n : "-")) return 1;
                }
            }
            if (ini.ReadString("A", "dup", "-") != "-" || ini.ReadString("B", "b", "-") != "1") return 2;
            TStringList list;
            ini.ReadSectionValues("C", &list);
            if (list.GetCount() != Keys / 3 || list[0] != "K2=2" || list[Keys / 3 - 1] != "K59999=59999") return 3;
            std::string text = "[A]\nk=59000\n";
            for (int i = 0; i < Keys; i += 3) text += "K" + std::to_string(i) + "=" + std::to_string(i) + "\n";
            text += "\n\n[B]\nb=1\n";
            for (int i = 1; i < Keys; i += 3) text += "K" + std::to_string(i) + "=" + std::to_string(i) + "\n";
            text += "[a]\ndup=2\n\n[C]\n";
            for (int i = 2; i < Keys; i += 3) text += "K" + std::to_string(i) + "=" + std::to_string(i) + "\n";
            ini.UpdateFile();
            return ReadAll(name) == text ? 0 : 4;
        },
        60);
    EXPECT_EQ(code, 0);
}

}  // namespace
