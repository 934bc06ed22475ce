// The lookup list and combo over queries on the private MariaDB server whose
// display fields hold bytes. The tables of these tests are xclookup_kinds
// and xclookup_users.
#include <gtest/gtest.h>

#include "components/server/DsServerSupport.h"
#include "controls/extended/XcLookup.h"
#include "gui/GuiTest.h"

using namespace guitest;

namespace {

class XcLookupServer : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Form = new TForm(nullptr);
        Form->SetBounds(10, 10, 420, 200);
        Connection = MakeServerConnection();
        RunSQL(*Connection,
               {"DROP TABLE IF EXISTS xclookup_kinds",
                "CREATE TABLE xclookup_kinds (ID INT PRIMARY KEY, VB VARBINARY(8), B BINARY(4))",
                "INSERT INTO xclookup_kinds VALUES (1, 'ab', 'abcd'), (2, 0x00FF41, 'ab'), "
                "(3, 0x6F6CC3A1, 0x6F6CC3A1), (4, 0x61C3, 0x0A0A0A0A)",
                "DROP TABLE IF EXISTS xclookup_users",
                "CREATE TABLE xclookup_users (ID INT PRIMARY KEY, KIND INT)",
                "INSERT INTO xclookup_users VALUES (1, 1), (2, 2), (3, 3), (4, 4)"});
        Kinds = new TDsQuery(Form);
        Kinds->SetConnection(Connection.get());
        Kinds->GetSQL()->SetText("SELECT * FROM xclookup_kinds ORDER BY ID");
        KindSource = new TDataSource(Form);
        KindSource->SetDataSet(Kinds);
        Users = new TDsQuery(Form);
        Users->SetConnection(Connection.get());
        Users->GetSQL()->SetText("SELECT * FROM xclookup_users ORDER BY ID");
        Source = new TDataSource(Form);
        Source->SetDataSet(Users);
    }
    void TearDown() override {
        delete Form;
        Connection.reset();
        Application->ProcessMessages();
    }
    // Shows the control's form and opens both queries.
    void Open() {
        Form->Show();
        Application->ProcessMessages();
        Kinds->Open();
        Users->Open();
    }

    TForm* Form = nullptr;
    std::unique_ptr<TDsConnection> Connection;
    TDsQuery* Kinds = nullptr;
    TDataSource* KindSource = nullptr;
    TDsQuery* Users = nullptr;
    TDataSource* Source = nullptr;
};

// What the controls show for the kind of each user: the bytes where they are
// text of one line, as a focused edit shows them; the field's kind for a zero
// byte, a byte of no character, a BINARY's padding or line breaks.
struct TShownKind {
    int User;
    std::string Bytes;    // VB's
    std::string Binary;   // B's
};

const TShownKind kShownKinds[] = {
    {1, "ab", "abcd"},
    {2, "(Bytes)", "(Bytes)"},
    {3, "ol\xC3\xA1", "ol\xC3\xA1"},
    {4, "(Bytes)", "(Bytes)"},
};

}  // namespace

TEST_F(XcLookupServer, TheComboShowsTheBytesOfItsDisplayFields) {
    auto* combo = new TXcDBLookupCombo(Form);
    combo->SetParent(Form);
    combo->SetBounds(8, 8, 300, 21);
    combo->SetLookupSource(KindSource);
    combo->SetLookupField("ID");
    combo->SetLookupDisplay("VB;B");
    combo->SetDataSource(Source);
    combo->SetDataField("KIND");
    Open();
    for (const bool allFields : {false, true}) {
        combo->SetDisplayAllFields(allFields);
        combo->SetListStyle(allFields ? lsDelimited : lsFixed);
        for (const TShownKind& c : kShownKinds) {
            SCOPED_TRACE(std::to_string(c.User) + (allFields ? " all fields" : ""));
            ASSERT_TRUE(Users->Locate("ID", Variant(c.User), {}));
            EXPECT_EQ(combo->GetDisplayValue(), c.Bytes);
            EXPECT_EQ(combo->GetDisplayText(), allFields ? c.Bytes + ", " + c.Binary : c.Bytes);
        }
    }
}

TEST_F(XcLookupServer, TheListShowsTheBytesOfItsDisplayFields) {
    auto* list = new TXcDBLookupList(Form);
    list->SetParent(Form);
    list->SetBounds(8, 8, 300, 120);
    list->SetLookupSource(KindSource);
    list->SetLookupField("ID");
    list->SetLookupDisplay("VB;B");
    list->SetDataSource(Source);
    list->SetDataField("KIND");
    Open();
    for (const TShownKind& c : kShownKinds) {
        SCOPED_TRACE(c.User);
        ASSERT_TRUE(Users->Locate("ID", Variant(c.User), {}));
        EXPECT_EQ(list->GetDisplayValue(), c.Bytes);
        EXPECT_EQ(list->ItemText(false), c.Bytes + ", " + c.Binary);
    }
}
