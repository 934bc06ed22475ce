// The locate object and the field layout over the in-memory dataset.
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "controls/extended/DBUtils.h"
#include "db/MemDataSet.h"

namespace {

// Four records with IDs 1 to 4: Alice, BRUNO, bruna and Carla. The two names starting with "br"
// differ in case, so the ID reached tells how a search compared them.
class DBUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Data = std::make_unique<TMemDataSet>(nullptr, std::vector<TMemColumn>{
                                                          {"ID", ftInteger, 0}, {"NAME", ftString, 20}});
        // The name serves the layout test: it becomes the INI section and the prefix of each key,
        // as in QID.
        Data->SetName("Q");
        for (const char* name : {"Alice", "BRUNO", "bruna", "Carla"})
            Data->AddRow({Variant(Data->RowCount() + 1), Variant(name)});
        // Persistent fields (their order can change while the dataset is
        // closed) and a calculated copy of NAME, which is searched by scanning.
        IdField->SetFieldName("ID");
        NameField->SetFieldName("NAME");
        TagField->SetFieldName("TAG");
        TagField->SetSize(20);
        TagField->SetCalculated(true);
        for (TField* field : {static_cast<TField*>(IdField), static_cast<TField*>(NameField),
                              static_cast<TField*>(TagField)})
            field->SetDataSet(Data.get());
        // The handler is set before Open so that TAG can be filled from the first record on.
        Data->OnCalcFields = [this](TDataSet*) { TagField->SetAsString(NameField->GetAsString()); };
        Data->Open();
        Locate.reset(CreateLocateObject(Data.get()));
    }
    int Id() const { return Data->FieldByName("ID")->GetAsInteger(); }

    // Members are destroyed in reverse order: the locate object goes before the dataset it
    // searches, and the dataset before the owner that frees the fields.
    TComponent Owner{nullptr};
    TIntegerField* IdField = new TIntegerField(&Owner);
    TStringField* NameField = new TStringField(&Owner);
    TStringField* TagField = new TStringField(&Owner);
    std::unique_ptr<TMemDataSet> Data;
    std::unique_ptr<TLocateObject> Locate;
};

}  // namespace

TEST_F(DBUtilsTest, FindValueByPrefixWholeValueAndCase) {
    // A calculated field is searched record by record.
    struct TCase {
        const char* Value;
        bool Exact;
        bool CaseSensitive;
        int FoundId;   // 0: not found, the dataset stays put
    };
    // Ignoring case, "br" stops at BRUNO (2); respecting it, at bruna (3). "BRUN" is only a
    // prefix, so an exact search fails.
    const TCase cases[] = {
        {"br", false, false, 2}, {"br", false, true, 3}, {"bruna", true, true, 3},
        {"BRUN", true, false, 0}, {"Carla", true, true, 4}, {"x", false, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Value);
        // Each case starts from record 1, which is why a failed search is expected to show ID 1.
        Data->First();
        EXPECT_EQ(Locate->FindValue("TAG", c.Value, c.Exact, c.CaseSensitive), c.FoundId != 0);
        EXPECT_EQ(Id(), c.FoundId ? c.FoundId : 1);
    }
}

TEST_F(DBUtilsTest, FindValueOfADataFieldUsesTheDatasetsLocate) {
    Data->First();
    EXPECT_TRUE(Locate->FindValue("NAME", "Carla", true, true));
    EXPECT_EQ(Id(), 4);
    // A miss leaves the dataset on Carla, the record found before.
    EXPECT_FALSE(Locate->FindValue("NAME", "Nobody", true, true));
    EXPECT_EQ(Id(), 4);
}

TEST_F(DBUtilsTest, FindValueOnTheMatchingRecordDoesNotMove) {
    // "BRUNO" comes first, but the current "bruna" already matches.
    Data->MoveBy(2);
    EXPECT_TRUE(Locate->FindValue("TAG", "br", false, false));
    EXPECT_EQ(Id(), 3);
}

TEST_F(DBUtilsTest, FindValueOfAnUnknownFieldRaises) {
    EXPECT_THROW(Locate->FindValue("MISSING", "x", true, true), EDatabaseError);
}

// The bookmark helper answers false instead of raising: for an empty bookmark, and also for a good
// one once the dataset is closed. A closed dataset counts as empty.
TEST_F(DBUtilsTest, EmptinessAndSafeBookmarks) {
    EXPECT_FALSE(IsDataSetEmpty(Data.get()));
    Data->MoveBy(2);
    const TBookmark mark = Data->GetBookmark();
    Data->First();
    EXPECT_TRUE(GotoBookmarkSafely(Data.get(), mark));
    EXPECT_EQ(Id(), 3);
    EXPECT_FALSE(GotoBookmarkSafely(Data.get(), TBookmark()));
    Data->Close();
    EXPECT_TRUE(IsDataSetEmpty(Data.get()));
    EXPECT_FALSE(GotoBookmarkSafely(Data.get(), mark));
}

TEST_F(DBUtilsTest, FieldLayoutRoundTrip) {
    // The process id in the name keeps test runs at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() / ("qv_dbutils_layout-" + std::to_string(::getpid()) + ".ini");
    std::filesystem::remove(path);
    TIniFile ini(path.string());
    // The fields are persistent, so they can still be reached by name and reordered while the
    // dataset is closed.
    Data->Close();
    Data->FieldByName("ID")->SetDisplayWidth(10);
    Data->FieldByName("NAME")->SetDisplayWidth(33);
    Data->FieldByName("NAME")->SetVisible(false);
    // Each entry holds index, display width and visibility: NAME at index 1, 33 wide and hidden
    // gives "1,33,0".
    SaveFieldLayout(Data.get(), &ini, "");
    EXPECT_EQ(ini.ReadString("Q", "QID", ""), "0,10,1");
    EXPECT_EQ(ini.ReadString("Q", "QNAME", ""), "1,33,0");
    EXPECT_TRUE(ini.ValueExists("Q", "QTAG"));

    // Both fields ask for index 0: the first of them gets it. Visibility
    // comes back only when asked for.
    ini.WriteString("Q", "QID", "0,12,1");
    ini.WriteString("Q", "QNAME", "0,40,1");
    ini.WriteString("Q", "QTAG", "");
    // The last argument decides about visibility. With false NAME stays hidden although its entry
    // ends in 1.
    RestoreFieldLayout(Data.get(), &ini, "", false);
    EXPECT_EQ(Data->FieldByName("ID")->GetIndex(), 0);
    EXPECT_EQ(Data->FieldByName("NAME")->GetDisplayWidth(), 40);
    EXPECT_FALSE(Data->FieldByName("NAME")->GetVisible());

    // Each word is taken on its own: ID still moves to index 1 although its width is no number,
    // and NAME moves to 0 although the rest of its entry is missing.
    ini.WriteString("Q", "QID", "1,x,1");
    ini.WriteString("Q", "QNAME", "0");
    RestoreFieldLayout(Data.get(), &ini, "", true);
    EXPECT_EQ(Data->FieldByName("NAME")->GetIndex(), 0);
    EXPECT_EQ(Data->FieldByName("ID")->GetDisplayWidth(), 12);   // not a number: kept
    EXPECT_FALSE(Data->FieldByName("NAME")->GetVisible());        // word missing: kept
    std::filesystem::remove(path);
}
