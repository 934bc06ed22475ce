// The settings store and its text routines.
#include <gtest/gtest.h>

#include <filesystem>

#include "controls/themed/ThClass.h"
#include "controls/themed/ThIniCtrl.h"
#include "controls/themed/ThStrings.h"
#include "gui/Forms.h"
#include "gui/GuiTest.h"
#include "rtl/DynLibs.h"

// Checks the text routines a settings store rests on, then the store itself against a registry and
// files on disk. Plain functions come first: a 6-bit text form, a keyed byte scrambling, string
// and path helpers. The fixture's tests then write through a TThIniCtrl, and where the stored form
// matters they read it again through a separate TRegistry or TIniFile, since the store alone could
// hide a wrong key, section or encoding. Target, path and crypt mode are set before the values
// they govern, because they decide where a value lands and in which form.
TEST(ThStrings, SixBitTextForm) {
    // The length in decimal, a colon and a blank, then four characters for three bytes: each 6-bit
    // group, high bits first, plus 48. For "abc" (61 62 63 hex) the groups are 24, 22, 9 and 35,
    // which give H, F, 9 and S.
    EXPECT_EQ(EncodeText6("abc"), "3: HF9S");
    EXPECT_EQ(DecodeText6("3: HF9S"), "abc");
    // The lone "a" does not fill a group of three bytes, so the length in front must tell the
    // decoder where to cut. The explicit size 6 keeps the NUL inside the third text; without it
    // the literal would end after "ab".
    for (std::string s : {std::string(), std::string("a"), std::string("ab\0\xff\n=", 6), std::string(100, 'z')}) {
        const std::string encoded = EncodeText6(s);
        for (char c : encoded) EXPECT_TRUE(c >= 32 && c < 127) << encoded;
        EXPECT_EQ(DecodeText6(encoded), s);
    }
    // Damaged texts decode to what can be read, never past their end.
    EXPECT_EQ(DecodeText6("no length"), "");
    EXPECT_EQ(DecodeText6("x: HF9S"), "");
    // The length is an upper limit: with 9 announced and one group of four present, the three
    // bytes found are returned. An incomplete group, as "HF" below, gives nothing.
    EXPECT_EQ(DecodeText6("9: HF9S"), "abc");
    EXPECT_EQ(DecodeText6("3: HF"), "");
}

TEST(ThStrings, KeyedScramblingRoundTrips) {
    const std::string plain = "senha secreta \xc3\xa7";
    // 60917 is EDF5 hex, so the first byte is XORed with ED. The result can hold any byte value,
    // which is why the INI tests further down need a second, printable form.
    const std::string scrambled = EncodeKeyed(plain, 60917);
    EXPECT_EQ(scrambled.size(), plain.size());
    EXPECT_NE(scrambled, plain);
    EXPECT_EQ(DecodeKeyed(scrambled, 60917), plain);
    // A wrong key raises no error, it only yields other bytes: 1234 is 04D2 hex, so the first byte
    // is already XORed with 04 instead of ED.
    EXPECT_NE(DecodeKeyed(scrambled, 1234), plain);
    // The first byte is XORed with the key's high byte.
    EXPECT_EQ(uint8_t(EncodeKeyed("A", 0x1200)[0]), 'A' ^ 0x12);
}

TEST(ThStrings, TextAndPathHelpers) {
    EXPECT_EQ(CountChar("a.b.c", '.'), 2);
    EXPECT_EQ(CountChar("", '.'), 0);
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank("   "));
    EXPECT_FALSE(IsBlank(" x "));
    EXPECT_EQ(TextBeforeLast("A|B|C", '|'), "A|B");
    // Without a separator the whole text comes back, not an empty one.
    EXPECT_EQ(TextBeforeLast("ABC", '|'), "ABC");
    EXPECT_EQ(AddBackslash("Software"), "Software\\");
    EXPECT_EQ(AddBackslash("Software\\"), "Software\\");
    // An empty path also gets its backslash, so the result ends in one for every input tried here.
    EXPECT_EQ(AddBackslash(""), "\\");
    EXPECT_EQ(RemoveBackslash("Software\\"), "Software");
    EXPECT_EQ(RemoveBackslash("Software"), "Software");
}

namespace {

// Gives each test a fresh framework, a known application title and a folder of its own for INI
// files.
class ThIniCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        TRegistry::SetStoreFileName("");
        // The title becomes part of the default registry path, Software\QuorviaTeste\, which the
        // tests below spell out.
        Application->SetTitle("QuorviaTeste");
        ThClassStartup();
        // Process id and test name together keep test processes running side by side, and tests
        // within one process, out of each other's files.
        Dir = std::filesystem::temp_directory_path() /
              ("thini-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override {
        ThClassShutdown();
        std::filesystem::remove_all(Dir);
        TRegistry::SetStoreFileName("");
    }
    // Reads through a TRegistry of its own, so the answer does not depend on the store under test.
    // The two marker texts tell a missing key from a missing value in a failure message.
    std::string ReadRegistry(const std::string& key, const std::string& name) {
        TRegistry reg(KEY_READ);
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKeyReadOnly(key)) return "<missing key>";
        return reg.ValueExists(name) ? reg.ReadString(name) : "<missing value>";
    }
    std::filesystem::path Dir;
};

}  // namespace

TEST_F(ThIniCtrlTest, DefaultsStoreInTheRegistryUnderTheApplicationRoot) {
    TThIniCtrl store(nullptr);
    EXPECT_EQ(store.GetTarget(), TThIniTarget::itAuto);
    // itAuto stays the configured target; the effective one is worked out from it and is the
    // registry here.
    EXPECT_EQ(store.GetEffectiveTarget(), TThIniTarget::itRegistry);
    EXPECT_EQ(store.GetRegPath(), "Software\\QuorviaTeste\\");
    store.WriteString("Setup", "Cor", "azul");
    EXPECT_EQ(ReadRegistry("\\Software\\QuorviaTeste\\Setup", "Cor"), "azul");
    EXPECT_EQ(store.GetLastSection(), "Setup");
    EXPECT_EQ(store.ReadString("Setup", "Cor", "x"), "azul");
    EXPECT_EQ(store.ReadString("Setup", "Falta", "padrão"), "padrão");
    // A blank section is the last one used.
    EXPECT_EQ(store.ReadString("", "Cor", ""), "azul");

    // "#ROOT" is the path's own key.
    store.WriteString("#ROOT", "Versao", "3");
    EXPECT_EQ(ReadRegistry("\\Software\\QuorviaTeste", "Versao"), "3");
    EXPECT_EQ(store.ReadInteger("#ROOT", "Versao", 0), 3);

    TStringList values;
    store.ReadSectionValues("Setup", &values);
    // Only "Cor" is listed: "Versao" went to the path's own key, not into Setup.
    ASSERT_EQ(values.GetCount(), 1);
    EXPECT_EQ(values.Get(0), "Cor=azul");
    store.EraseSection("Setup");
    EXPECT_EQ(store.ReadString("Setup", "Cor", "sumiu"), "sumiu");

    // The field takes the path without a closing backslash; GetRegPath adds it, so section names
    // can be appended directly.
    store.RegPath = "Software\\Outro";
    EXPECT_EQ(store.GetRegPath(), "Software\\Outro\\");
}

TEST_F(ThIniCtrlTest, ARegistryStoreUnderAnotherRootCreatesNothingElsewhere) {
    TThIniCtrl store(nullptr);
    store.RegRoot = TThRegRootKey::rpLocalMachine;
    store.RegPath = "Software\\Maquina";
    // Looks below a given root with read access only, so that the check cannot itself create the
    // key it asks about.
    auto keyExists = [](HKEY root, const std::string& key) {
        TRegistry reg(KEY_READ);
        reg.SetRootKey(root);
        return reg.KeyExists(key);
    };
    // Reading a missing key creates it nowhere.
    EXPECT_EQ(store.ReadString("Setup", "Cor", "padrão"), "padrão");
    EXPECT_EQ(store.ReadInteger("#ROOT", "Versao", 7), 7);
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "\\Software\\Maquina"));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "\\Software\\Maquina"));
    // Writing creates it under its own root only.
    store.WriteString("Setup", "Cor", "verde");
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, "\\Software\\Maquina\\Setup"));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "\\Software\\Maquina"));
    EXPECT_EQ(store.ReadString("Setup", "Cor", ""), "verde");
    // Erasing the root marker takes the path's own key with its sections.
    store.EraseSection("#ROOT");
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "\\Software\\Maquina"));
}

TEST_F(ThIniCtrlTest, IniFileSectionsFollowTheUserRules) {
    TThIniCtrl store(nullptr);
    store.SetTarget(TThIniTarget::itIniFile);
    store.IniPrefix = TThPathPrefix::ppFixed;
    // With ppFixed the folder is taken as given, but a name without an extension still gets
    // ".INI".
    store.SetIniFile((Dir / "config").string());
    EXPECT_EQ(store.GetIniFile(), (Dir / "config.INI").string());
    // With Common off, sections are prefixed with the user's name and a dot: "Setup" is stored as
    // "ana.Setup". This lets several users share one file.
    store.Common = false;
    store.User = "ana";
    store.WriteString("Setup", "Tema", "claro");
    store.WriteString("#ROOT", "Tema", "escuro");   // only the registry knows the root marker
    TIniFile ini((Dir / "config.INI").string());
    EXPECT_EQ(ini.ReadString("ana.Setup", "Tema", ""), "claro");
    EXPECT_EQ(ini.ReadString("ana.#ROOT", "Tema", ""), "escuro");
    EXPECT_EQ(store.ReadString("Setup", "Tema", ""), "claro");
    // Switching this on replaces the "ana" set by hand with the network user's name.
    store.SetNetUser(true);
    EXPECT_EQ(store.User, store.GetNetUserName());
    EXPECT_EQ(store.SectionName("Setup"), store.GetNetUserName() + ".Setup");
    // Common wins over a user name that is still set: the prefix is dropped.
    store.Common = true;
    EXPECT_EQ(store.SectionName("Setup"), "Setup");

    // The default file: the executable's name with ".INI" in the Windows folder.
    TThIniCtrl plain(nullptr);
    const std::string name = plain.GetIniFileName();
    EXPECT_EQ(ExtractFileExt(name), ".INI");
    EXPECT_EQ(ExtractFileName(name), ChangeFileExt(ExtractFileName(GetModuleFileName(0)), ".INI"));
}

TEST_F(ThIniCtrlTest, ScrambledValues) {
    TThIniCtrl store(nullptr);
    store.Encoded = true;
    // Keyed scrambling in the registry.
    store.WriteString("Conta", "Senha", "segredo");
    EXPECT_EQ(ReadRegistry("\\Software\\QuorviaTeste\\Conta", "Senha"), EncodeKeyed("segredo", 60917));
    EXPECT_EQ(store.ReadString("Conta", "Senha", ""), "segredo");
    // A default is returned as it is, without decoding. Run through the unscrambling, "padrão"
    // would come back garbled.
    EXPECT_EQ(store.ReadString("Conta", "Falta", "padrão"), "padrão");
    EXPECT_EQ(store.ReadInteger("Conta", "Falta", 7), 7);

    // Keyed plus the 6-bit text form in an INI file.
    store.SetTarget(TThIniTarget::itIniFile);
    store.IniPrefix = TThPathPrefix::ppFixed;
    store.SetIniFile((Dir / "cifra.ini").string());
    store.CryptMode = TThIniCryptMode::icmTextKey;
    store.WriteString("Conta", "Senha", "segredo");
    TIniFile ini((Dir / "cifra.ini").string());
    // The order matters: scrambling first, then the 6-bit form, so that what reaches the file is
    // printable whatever bytes the key produced. Reading undoes the two steps in reverse.
    EXPECT_EQ(ini.ReadString("Conta", "Senha", ""), EncodeText6(EncodeKeyed("segredo", 60917)));
    EXPECT_EQ(store.ReadString("Conta", "Senha", ""), "segredo");
    EXPECT_EQ(store.ReadString("Conta", "Falta", "padrão"), "padrão");

    // Scrambling by events, and floats through the same road.
    store.CryptMode = TThIniCryptMode::icmCustom;
    store.OnEncodeString = [](TObject*, std::string& s) { s = "[" + s + "]"; };
    // Undoes exactly what the encoder did. On an empty text substr(1) would throw, so the handler
    // relies on getting only texts its partner wrote.
    store.OnDecodeString = [](TObject*, std::string& s) { s = s.substr(1, s.size() - 2); };
    store.WriteString("Conta", "Taxa", "2,5");
    EXPECT_EQ(ini.ReadString("Conta", "Taxa", ""), "[2,5]");
    // The comma is the decimal separator in the stored text. 2.5 and 1.25 are exact in binary, so
    // they can be compared with plain equality.
    EXPECT_EQ(store.ReadFloat("Conta", "Taxa", 0), 2.5L);
    EXPECT_EQ(store.ReadFloat("Conta", "Falta", 1.25L), 1.25L);
}

// Every printable text (and a few with blanks, quotes and the mark) comes
// back exactly from an INI file and from a memory INI file with the keyed
// scrambling, whatever bytes the scrambling gives ("263" ends in a blank).
TEST_F(ThIniCtrlTest, KeyedScramblingSurvivesIniFiles) {
    std::vector<std::string> texts = {"263", " lead", "trail ", "\"q\"", "'q'", "~41", "", "a=b;c", "\xc3\xa7\xc3\xa3o"};
    // Each printable character appears alone, where it is both first and last, and inside a longer
    // text: for ";" that is ";" and "x;59". With the nine texts above this makes 199.
    for (int c = 32; c < 127; ++c) {
        texts.push_back(std::string(1, char(c)));
        texts.push_back(std::string("x") + char(c) + std::to_string(c));
    }
    for (const TThIniTarget target : {TThIniTarget::itIniFile, TThIniTarget::itMemIniFile}) {
        TThIniCtrl store(nullptr);
        store.Encoded = true;
        store.IniPrefix = TThPathPrefix::ppFixed;
        store.SetIniFile((Dir / (target == TThIniTarget::itIniFile ? "k.ini" : "m.ini")).string());
        store.SetTarget(target);
        int marked = 0, kept = 0;
        for (size_t i = 0; i < texts.size(); ++i) {
            const std::string ident = "V" + std::to_string(i);
            // The write may throw when the file cannot keep a text, as the custom case below
            // shows; for keyed scrambling it must not, because such texts are marked instead.
            ASSERT_NO_THROW(store.WriteString("Cifra", ident, texts[i])) << texts[i];
            EXPECT_EQ(store.ReadString("Cifra", ident, "?"), texts[i]) << int(target) << " " << texts[i];
            const std::string scrambled = EncodeKeyed(texts[i], 60917);
            // ScrambledToIni leaves a text alone if the file would keep it and otherwise returns a
            // marked one, so a difference means the mark was needed.
            if (ScrambledToIni(scrambled) != scrambled) {
                ++marked;
            } else if (target == TThIniTarget::itIniFile) {
                // A value the file keeps is stored as it is, so older
                // files read as before.
                TIniFile ini((Dir / "k.ini").string());
                EXPECT_EQ(ini.ReadString("Cifra", ident, "?"), scrambled) << texts[i];
                ++kept;
            }
        }
        EXPECT_GT(marked, 0);   // the table holds values the file would have changed
        if (target == TThIniTarget::itIniFile) {
            // Shows that the raw comparison above ran at least once; with every value marked it
            // would have tested nothing.
            EXPECT_GT(kept, 0);
        }
        EXPECT_EQ(store.ReadString("Cifra", "Falta", "padrão"), "padrão");
    }
    // The marked form is "~" and two hex digits for each byte: 61, 0A and 20 for "a", newline and
    // blank.
    EXPECT_EQ(ScrambledToIni(std::string("a\n ", 3)), "~610A20");
    EXPECT_EQ(ScrambledFromIni("~610A20"), std::string("a\n ", 3));
    // "G" is no hex digit, so the text is not a marked value and comes back whole instead of half
    // decoded.
    EXPECT_EQ(ScrambledFromIni("~61G"), "~61G");

    // Scrambling by events: a text the file would change is refused when
    // written, not changed.
    TThIniCtrl custom(nullptr);
    custom.Encoded = true;
    custom.CryptMode = TThIniCryptMode::icmCustom;
    custom.IniPrefix = TThPathPrefix::ppFixed;
    custom.SetIniFile((Dir / "c.ini").string());
    custom.SetTarget(TThIniTarget::itIniFile);
    custom.OnEncodeString = [](TObject*, std::string& s) { s = s + " "; };
    custom.OnDecodeString = [](TObject*, std::string& s) { s = s.substr(0, s.size() - 1); };
    // The encoder turns "abc" into "abc " and the file would lose the closing blank. The exception
    // comes before anything is stored, so the read below finds no entry and gives the default.
    EXPECT_THROW(custom.WriteString("Cifra", "X", "abc"), EIniFileException);
    EXPECT_EQ(custom.ReadString("Cifra", "X", "nada"), "nada");
}

TEST_F(ThIniCtrlTest, MemoryStoreWritesItsFileWhenLeft) {
    const std::string file = (Dir / "mem.INI").string();
    {
        TThIniCtrl store(nullptr);
        store.IniPrefix = TThPathPrefix::ppFixed;
        store.SetIniFile(file);
        store.SetTarget(TThIniTarget::itMemIniFile);
        ASSERT_NE(store.GetMemIni(), nullptr);
        store.WriteString("Dados", "Bin", "0A0bFF");
        EXPECT_FALSE(std::filesystem::exists(file));
        TMemoryStream bytes;
        // Hex pairs in either case become bytes, the return value counts them, and the stream is
        // left at position 0, ready for reading.
        EXPECT_EQ(store.GetMemIni()->ReadBinaryStream("Dados", "Bin", &bytes), 3);
        EXPECT_EQ(bytes.Bytes(), (std::vector<uint8_t>{0x0A, 0x0B, 0xFF}));
        EXPECT_EQ(bytes.GetPosition(), 0);
        TStringStream other;
        store.WriteString("Dados", "Meio", "41zz42");
        // Decoding stops at the first pair that is not hex: 41 gives "A", "zz" ends it and the 42
        // behind is not reached.
        EXPECT_EQ(store.GetMemIni()->ReadBinaryStream("Dados", "Meio", &other), 1);
        EXPECT_EQ(other.DataString(), "A");
        EXPECT_EQ(store.GetMemIni()->ReadBinaryStream("Dados", "Falta", &other), 0);
        // Leaving the memory target writes the file and drops the memory object, so a pointer
        // taken from GetMemIni must not be kept across this call.
        store.SetTarget(TThIniTarget::itIniFile);
        EXPECT_EQ(store.GetMemIni(), nullptr);
        EXPECT_TRUE(std::filesystem::exists(file));
        store.SetTarget(TThIniTarget::itMemIniFile);
        // Written just before the block ends, so only the store's destructor can bring it to disk.
        // "Bin" must also survive this second write.
        store.WriteString("Dados", "Depois", "1");
    }
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("Dados", "Bin", ""), "0A0bFF");
    EXPECT_EQ(ini.ReadString("Dados", "Depois", ""), "1");
}

TEST_F(ThIniCtrlTest, EntryLimits) {
    TThIniCtrl store(nullptr);
    EXPECT_EQ(store.GetMaxEntries(), 16);
    store.SetMaxEntries(30);
    store.SetAlphaCounter(true);
    // Turning the counter on cuts a limit already set, 30 to 26. Later settings are held to the
    // same ceiling: 27 becomes 26, while 20 stays.
    EXPECT_EQ(store.GetMaxEntries(), 26);
    store.SetMaxEntries(27);
    EXPECT_EQ(store.GetMaxEntries(), 26);
    store.SetMaxEntries(20);
    EXPECT_EQ(store.GetMaxEntries(), 20);
}
