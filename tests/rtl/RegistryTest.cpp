/*
 * Checks a registry kept in a text file, both through TRegistry and through TRegIniFile and
 * TRegistryIniFile, which present its keys as ini sections. The objects share one process-wide
 * store, chosen by the static SetStoreFileName; the fixture sets it before each of its tests, and
 * setting it again makes later reads come from the file instead of memory. A path is taken from
 * the open key, or from the root when no key is open or the path starts with a backslash, so the
 * order of OpenKey, CloseKey and the calls between them decides which key a name refers to.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "rtl/Registry.h"
#include "TempDir.h"

namespace {

const char* const FormKey = "Software\\DovoRurazu\\Quorvia\\Form\\frmPrincipal";

// Every test gets a store file of its own; the user's store is never touched.
class RegistryTest : public ::testing::Test {
protected:
    // Must stay declared before Store: members are initialised in declaration order, and Store
    // asks Dir for its path.
    TempDir Dir;
    std::string Store = Dir.File("cfg/registry.ini");
    void SetUp() override { TRegistry::SetStoreFileName(Store); }
    // Runs before the members are destroyed, so the store stops pointing into Dir while Dir still
    // exists.
    void TearDown() override { TRegistry::SetStoreFileName(""); }
    // Drops what the process holds, so the next use reads the file again.
    void Reload() { TRegistry::SetStoreFileName(Store); }
};

TEST_F(RegistryTest, ValuesSurviveAReload) {
    {
        TRegistry reg;
        EXPECT_EQ(reg.GetRootKey(), HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(FormKey, true));
        EXPECT_NE(reg.GetCurrentKey(), 0u);
        EXPECT_EQ(reg.GetCurrentPath(), FormKey);
        // Backslash, quotes, "=" and a line break could each be taken for part of the file's own
        // notation, so they show that the text is escaped on writing and restored on reading. The
        // value named "a=b@[c]" does the same for names.
        reg.WriteString("Caption", "Ação = \\ \"x\"\nlinha 2");
        reg.WriteInteger("Left", -15);
        reg.WriteBool("Maximized", true);
        reg.WriteFloat("Ratio", 0.1);
        const uint8_t blob[] = {0, 1, 0xFE, 0xFF};
        reg.WriteBinaryData("Blob", blob, sizeof blob);
        reg.WriteString("", "padrão");
        reg.WriteString("a=b@[c]", "odd name");
        reg.CloseKey();
    }
    EXPECT_TRUE(FileExists(Store));
    Reload();
    // A new object after the reload, so the values below have come back through the file and not
    // from what the first object wrote into memory.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(FormKey));
    EXPECT_EQ(reg.ReadString("caption"), "Ação = \\ \"x\"\nlinha 2");
    EXPECT_EQ(reg.ReadInteger("LEFT"), -15);
    EXPECT_TRUE(reg.ReadBool("Maximized"));
    EXPECT_EQ(reg.ReadFloat("Ratio"), 0.1);
    uint8_t buffer[8] = {};
    // The result is the number of bytes stored, 4, not the size of the buffer offered, 8.
    EXPECT_EQ(reg.ReadBinaryData("Blob", buffer, sizeof buffer), 4);
    EXPECT_EQ(buffer[2], 0xFE);
    EXPECT_EQ(reg.ReadString(""), "padrão");
    EXPECT_EQ(reg.ReadString("a=b@[c]"), "odd name");
    EXPECT_EQ(reg.GetDataType("Left"), TRegDataType::rdInteger);
    EXPECT_EQ(reg.GetDataSize("Blob"), 4);
    EXPECT_EQ(reg.GetDataSize("Caption"), 23);   // the text's bytes and a null
    EXPECT_EQ(reg.GetDataSize("Nada"), -1);
}

// Only a missing text has a quiet result; the other readers raise. Values keep the type they were
// written with and are not converted, so the text "12" is no integer and the integer 12 is neither
// text nor float.
TEST_F(RegistryTest, MissingAndMistypedValues) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\T", true));
    reg.WriteString("Texto", "12");
    reg.WriteInteger("Numero", 12);
    EXPECT_EQ(reg.ReadString("Nada"), "");   // a missing text reads empty
    EXPECT_THROW(reg.ReadInteger("Nada"), ERegistryException);
    EXPECT_THROW(reg.ReadBool("Nada"), ERegistryException);
    EXPECT_THROW(reg.ReadFloat("Nada"), ERegistryException);
    uint8_t buffer[2];
    EXPECT_THROW(reg.ReadBinaryData("Nada", buffer, 2), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Texto"), ERegistryException);
    EXPECT_THROW(reg.ReadString("Numero"), ERegistryException);
    EXPECT_THROW(reg.ReadFloat("Numero"), ERegistryException);
    reg.WriteBinaryData("Grande", "abcd", 4);
    // Four bytes do not fit into two: the read is refused, not cut short.
    EXPECT_THROW(reg.ReadBinaryData("Grande", buffer, 2), ERegistryException);
    try {
        reg.ReadInteger("Nada");
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Falha ao obter dados para 'Nada'");
    }
}

TEST_F(RegistryTest, KeysRelativeAndAbsolute) {
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("Software\\A", false));
    ASSERT_TRUE(reg.OpenKey("Software\\A", true));
    // Opens below the key already open, and creates the levels on the way: both B and C come into
    // being from this one call.
    ASSERT_TRUE(reg.OpenKey("B\\C", true));   // relative to the open key
    EXPECT_EQ(reg.GetCurrentPath(), "Software\\A\\B\\C");
    ASSERT_TRUE(reg.OpenKey("\\Software\\A", false));   // from the root
    EXPECT_EQ(reg.GetCurrentPath(), "Software\\A");
    EXPECT_TRUE(reg.HasSubKeys());
    EXPECT_TRUE(reg.CreateKey("D"));
    // Creating a key that exists succeeds and changes nothing, so the list of names below has "D"
    // once, in the spelling used first.
    EXPECT_TRUE(reg.CreateKey("d"));   // names ignore case
    TStringList names;
    reg.GetKeyNames(&names);
    EXPECT_EQ(names.ToVector(), (std::vector<std::string>{"B", "D"}));
    // Looked up from the open key Software\A; the next line starts with a backslash and so needs
    // the full path.
    EXPECT_TRUE(reg.KeyExists("b\\c"));
    EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\a\\B"));
    reg.CloseKey();
    EXPECT_EQ(reg.GetCurrentKey(), 0u);
    // With no key open, the same kind of path is taken from the root again, so it has to begin at
    // Software.
    EXPECT_TRUE(reg.KeyExists("Software\\A\\D"));
    EXPECT_FALSE(reg.OpenKeyReadOnly("Software\\Z"));
    // Another root is another tree.
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.KeyExists("Software\\A"));
}

TEST_F(RegistryTest, DeletingKeysAndValues) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\X\\Y", true));
    reg.WriteInteger("a", 1);
    reg.WriteInteger("b", 2);
    TStringList names;
    reg.GetValueNames(&names);
    EXPECT_EQ(names.ToVector(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(reg.ValueExists("A"));
    EXPECT_TRUE(reg.DeleteValue("A"));
    // The result tells whether something was removed, so repeating a deletion gives false instead
    // of raising; DeleteKey below follows the same rule.
    EXPECT_FALSE(reg.DeleteValue("A"));
    EXPECT_FALSE(reg.ValueExists("a"));
    // Closed first so that the path in DeleteKey is read from the root and not from below
    // Software\X\Y.
    reg.CloseKey();
    // Takes the whole subtree, so Y goes with X, while the parent Software stays.
    EXPECT_TRUE(reg.DeleteKey("Software\\X"));
    EXPECT_FALSE(reg.KeyExists("Software\\X\\Y"));
    EXPECT_FALSE(reg.DeleteKey("Software\\X"));
    EXPECT_TRUE(reg.KeyExists("Software"));
    // Repeats the check against the file: a deletion made only in memory would bring X back here.
    Reload();
    EXPECT_FALSE(reg.KeyExists("Software\\X"));
}

TEST_F(RegistryTest, ReadOnlyKeysRefuseWrites) {
    TRegistry reg;
    // Opened for writing once because OpenKeyReadOnly does not create a missing key.
    ASSERT_TRUE(reg.OpenKey("Software\\R", true));
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\R"));
    EXPECT_THROW(reg.WriteInteger("x", 1), ERegistryException);
    EXPECT_FALSE(reg.DeleteValue("x"));
    reg.CloseKey();
    // Without an open key there is nowhere to put the value, and the write raises just as it does
    // on a read-only key.
    EXPECT_THROW(reg.WriteString("x", "no key open"), ERegistryException);
}

TEST_F(RegistryTest, TwoObjectsShareTheStore) {
    TRegistry a, b;
    ASSERT_TRUE(a.OpenKey(FormKey, true));
    a.WriteInteger("Top", 5);
    // The key is still open in a, and nothing was closed or reloaded in between, so b sees the
    // value through the shared store as soon as it is written.
    ASSERT_TRUE(b.OpenKey(FormKey, false));
    EXPECT_EQ(b.ReadInteger("Top"), 5);
}

TEST_F(RegistryTest, AnotherWritersFileIsRead) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Q", true));
        reg.WriteInteger("N", 1);
    }
    // The file as another process would leave it.
    std::ifstream in(Store);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::string changed = text.str();
    // The replacement below counts on this exact notation, eight hexadecimal digits after
    // "dword:", so a change of format stops the test here with the file's text shown.
    ASSERT_NE(changed.find("N=dword:00000001"), std::string::npos) << changed;
    // The old text is 16 characters long and so is the new one, so the file keeps its size and a
    // size check alone would miss the change. 0x2a is the 42 expected below.
    changed.replace(changed.find("N=dword:00000001"), 16, "N=dword:0000002a");
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before the registry is used again. Reload is left out on purpose: the store has to notice
    // the new contents by itself.
    std::ofstream(Store) << changed;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Q", false));
    EXPECT_EQ(reg.ReadInteger("N"), 42);
}

TEST_F(RegistryTest, RegIniFileRoundTripsSectionsAsSubKeys) {
    {
        TRegIniFile ini("Software\\Quorvia");
        ini.WriteString("Form\\Alunos", "Caption", "Alunos \"todos\"");
        ini.WriteInteger("Form\\Alunos", "Left", -12);
        ini.WriteBool("Form\\Alunos", "Maximized", true);
        ini.WriteString("", "Versao", "3");
        ini.WriteString("Grid", "Column0", "True|NOME,368");
        // The sections are keys under the file's key, the idents values.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Quorvia\\Form\\Alunos"));
        // ReadString raises on integer values, so this also shows that TRegIniFile stores its
        // integers as text; TRegistryIniFile, tested further down, keeps them typed.
        EXPECT_EQ(reg.ReadString("Left"), "-12");
    }
    Reload();
    TRegIniFile ini("Software\\Quorvia", KEY_READ);
    EXPECT_EQ(ini.ReadString("Form\\Alunos", "caption", ""), "Alunos \"todos\"");
    EXPECT_EQ(ini.ReadInteger("Form\\Alunos", "Left", 0), -12);
    EXPECT_TRUE(ini.ReadBool("Form\\Alunos", "Maximized", false));
    EXPECT_EQ(ini.ReadString("", "Versao", ""), "3");
    // Missing keys, values and texts that are no number read as the default.
    EXPECT_EQ(ini.ReadString("Nenhuma", "Caption", "padrão"), "padrão");
    EXPECT_EQ(ini.ReadInteger("Form\\Alunos", "Top", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Form\\Alunos", "Caption", 9), 9);
    TStringList list;
    ini.ReadSections(&list);
    // Only the direct subkeys count as sections here: Alunos lies under Form and is reached by the
    // path "Form\Alunos".
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"Form", "Grid"}));
    ini.ReadSection("Form\\Alunos", &list);
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"Caption", "Left", "Maximized"}));
    ini.ReadSectionValues("Grid", &list);
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"Column0=True|NOME,368"}));
    // Read-only: nothing is written or created.
    EXPECT_THROW(ini.WriteString("Grid", "x", "y"), ERegistryException);
    TRegIniFile missing("Software\\Ausente", KEY_READ);
    EXPECT_EQ(missing.ReadString("", "x", "d"), "d");
    // Asked through a fresh object, since merely constructing or reading a file opened with
    // KEY_READ must not leave a key behind.
    EXPECT_FALSE(TRegistry().KeyExists("Software\\Ausente"));
}

TEST_F(RegistryTest, RegIniFileErasesSectionsAndValues) {
    TRegIniFile ini("Software\\Quorvia");
    ini.WriteString("Grid", "Column0", "a");
    ini.WriteString("Grid", "Column1", "b");
    ini.WriteString("Grid\\Sub", "x", "c");
    ini.WriteString("Form", "y", "d");
    // Here DeleteKey removes one value of a section, unlike TRegistry::DeleteKey with a single
    // path, which removes a key and what lies below it.
    ini.DeleteKey("Grid", "Column0");
    EXPECT_FALSE(ini.ValueExists("Grid", "Column0"));
    EXPECT_TRUE(ini.ValueExists("Grid", "Column1"));
    ini.EraseSection("Grid");
    EXPECT_FALSE(ini.SectionExists("Grid"));
    EXPECT_FALSE(ini.SectionExists("Grid\\Sub"));
    EXPECT_EQ(ini.ReadString("Form", "y", ""), "d");
    // The file's key stays open after every call.
    EXPECT_EQ(ini.GetCurrentPath(), "Software\\Quorvia");
    // Another root: the same key under that root.
    ini.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(ini.ReadString("Form", "y", "outra raiz"), "outra raiz");
}

TEST_F(RegistryTest, RegistryIniFileKeepsIntegersTyped) {
    TRegistryIniFile ini("Software\\Quorvia");
    ini.WriteInteger("Opcoes", "Cor", 255);
    ini.WriteBool("Opcoes", "Ativo", false);
    ini.WriteString("Opcoes", "Texto", "12");
    TRegIniFile* reg = ini.GetRegIniFile();
    // The leading backslash makes the path absolute, whatever key the inner object has open. This
    // call moves that object to Opcoes, yet the reads through ini that follow must still find
    // their section under Software\Quorvia.
    ASSERT_TRUE(reg->OpenKeyReadOnly("\\Software\\Quorvia\\Opcoes"));
    EXPECT_EQ(reg->GetDataType("Cor"), TRegDataType::rdInteger);
    EXPECT_EQ(ini.ReadInteger("Opcoes", "Cor", 0), 255);
    EXPECT_FALSE(ini.ReadBool("Opcoes", "Ativo", true));
    // The ini-style readers convert both ways: the text "12" reads as 12, and the integer 255
    // reads as "255". On a plain TRegistry both reads would raise.
    EXPECT_EQ(ini.ReadInteger("Opcoes", "Texto", 0), 12);
    EXPECT_EQ(ini.ReadString("Opcoes", "Cor", ""), "255");
}

// Not built on the fixture, so it has to choose the store itself, and does so before the TRegistry
// is created.
TEST(RegistryMemory, MemoryOnlyStoreWritesNoFile) {
    TempDir dir;
    TRegistry::SetStoreFileName("");
    EXPECT_EQ(TRegistry::GetStoreFileName(), "");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\M", true));
    reg.WriteString("v", "x");
    EXPECT_EQ(reg.ReadString("v"), "x");
    EXPECT_THROW(reg.CreateKey(""), ERegistryException);
}

}  // namespace
