// The data grid's selection of rows over a query on an SQLite file, while
// the rows change under it: deleted through the selection, deleted by
// another connection and refreshed, hidden by a filter, closed and opened;
// a memo over such a query, emptied and saved; and a text column told
// 2 GiB long, edited in place.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/drivers/sqlite/SqLiteTestSupport.h"
#include "gui/DBCtrls.h"
#include "gui/DBGrids.h"
#include "gui/Forms.h"
#include "gui/GuiTest.h"

using namespace guitest;

namespace {

class DBGridSqLite : public SqLiteFileTest {
protected:
    void SetUp() override {
        SqLiteFileTest::SetUp();
        Connect();
        Run("CREATE TABLE pupil (id integer PRIMARY KEY, name varchar(20))");
        Application->Initialize();
        Form = new TForm(nullptr);
        Form->SetBounds(10, 10, 420, 320);
        Component = new TDsConnection(Form);
        Component->SetProtocol("sqlite-3");
        Component->SetDatabase(File);
        Query = new TDsQuery(Form);
        Query->SetConnection(Component);
        Query->GetSQL()->SetText("SELECT id, name FROM pupil ORDER BY name");
        Source = new TDataSource(Form);
        Source->SetDataSet(Query);
        Grid = new TDBGrid(Form);
        Grid->SetParent(Form);
        Grid->SetBounds(8, 8, 400, 260);
        Grid->SetDataSource(Source);
        Grid->SetOptions(Grid->GetOptions() + TDBGridOptions{dgMultiSelect} -
                         TDBGridOptions{dgConfirmDelete});
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        delete Form;
        Application->ProcessMessages();
        SqLiteFileTest::TearDown();
    }

    // The rows b, d, f, h and j, opened afresh, with those of Names selected.
    void OpenAndSelect(std::initializer_list<const char*> Names) {
        Query->Close();
        Query->SetFiltered(false);
        Run("DELETE FROM pupil");
        Run("INSERT INTO pupil VALUES (1, 'b'), (2, 'd'), (3, 'f'), (4, 'h'), (5, 'j')");
        Query->Open();
        for (const char* name : Names) {
            GoTo(name);
            Selection()->SetCurrentRowSelected(true);
        }
    }
    void GoTo(const std::string& Name) {
        ASSERT_TRUE(Query->Locate("name", Variant(Name), TLocateOptions{})) << Name;
    }
    TBookmarkList* Selection() const { return Grid->GetSelectedRows(); }
    // The names of the selected rows, in order.
    std::string SelectedNames() {
        std::string names;
        for (int i = 0; i < Selection()->GetCount(); ++i) {
            if (!Query->BookmarkValid(Selection()->GetItem(i))) {
                names += '?';
                continue;
            }
            Query->GotoBookmark(Selection()->GetItem(i));
            names += Query->FieldByName("name")->GetAsString();
        }
        return names;
    }
    std::string StoredNames() {
        return Scalar("SELECT group_concat(name, '') FROM (SELECT name FROM pupil ORDER BY name)");
    }
    void CtrlDelete() {
        Grid->SetFocus();
        PressKey(Grid, VK_DELETE, Qt::ControlModifier);
    }

    TForm* Form = nullptr;
    TDsConnection* Component = nullptr;
    TDsQuery* Query = nullptr;
    TDataSource* Source = nullptr;
    TDBGrid* Grid = nullptr;
};

}  // namespace

// Another connection takes 'f' away and the query is refreshed: the
// selection keeps 'd' and 'h' and lets 'f' go, so Ctrl+Delete deletes the
// two, and the next Ctrl+Delete, with nothing selected, the current row.
// While a filter is on, a selected row it hides stays selected, is not
// deleted, and leaves Ctrl+Delete to the current row as well; with the
// filter off, it shows selected again.
TEST_F(DBGridSqLite, TheSelectionHoldsOnlyRowsThatExist) {
    struct Case {
        const char* Filter;
        const char* AfterSelectionDelete;
        const char* AfterCurrentRowDelete;
    };
    const Case cases[] = {{"", "bj", "b"}, {"name <> 'h'", "bhj", "bh"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Filter);
        OpenAndSelect({"d", "f", "h"});
        if (*c.Filter) {
            Query->SetFilter(c.Filter);
            Query->SetFiltered(true);
        }
        Run("DELETE FROM pupil WHERE name = 'f'");
        Query->Refresh();
        if (!*c.Filter) {
            EXPECT_EQ(SelectedNames(), "dh");
        }
        CtrlDelete();
        EXPECT_EQ(StoredNames(), c.AfterSelectionDelete);
        GoTo("j");
        CtrlDelete();
        EXPECT_EQ(StoredNames(), c.AfterCurrentRowDelete);
        Query->SetFiltered(false);
        EXPECT_EQ(SelectedNames(), *c.Filter ? "h" : "");
    }
}

// A row of the selection deleted by itself, through the dataset, leaves the
// selection; a close and an open leave nothing selected.
TEST_F(DBGridSqLite, ARowDeletedOrAQueryReopenedLeavesTheSelection) {
    OpenAndSelect({"d", "h"});
    GoTo("d");
    Query->Delete();
    EXPECT_EQ(SelectedNames(), "h");
    Query->Close();
    Query->Open();
    EXPECT_EQ(Selection()->GetCount(), 0);
}

// The library keeps a text of any length in any column: a memo over a
// TEXT(20) or a CLOB column takes no limit from its declared size, and a
// longer text typed into it is stored whole.
TEST_F(DBGridSqLite, AMemoOverADeclaredTextSizeTakesNoLimit) {
    Run("CREATE TABLE notes (id integer PRIMARY KEY, t text(20), c clob)");
    Run("INSERT INTO notes VALUES (1, '', '')");
    Query->GetSQL()->SetText("SELECT id, t, c FROM notes");
    auto* memo = new TDBMemo(Form);
    memo->SetParent(Form);
    memo->SetBounds(8, 270, 200, 40);
    memo->SetDataSource(Source);
    Query->Open();
    const std::string text(30, 'x');
    for (const char* column : {"t", "c"}) {
        SCOPED_TRACE(column);
        memo->SetDataField(column);
        EXPECT_EQ(Query->FieldByName(column)->GetSize(), 0);
        EXPECT_EQ(memo->GetMaxLength(), 0);
        memo->SetFocus();
        memo->SelectAll();
        TypeText(memo, text);
        Grid->SetFocus();
        Query->Post();
        Query->Refresh();
        EXPECT_EQ(Query->FieldByName(column)->GetAsString(), text);
    }
}

// A memo whose text the user selects and deletes, then saves, stores the
// empty text: it was stored as NULL, so a column that takes no NULL refused
// the save. A field cleared by Clear still stores NULL where it may.
TEST_F(DBGridSqLite, AMemoEmptiedWithTheKeysIsStoredEmpty) {
    Run("CREATE TABLE note (id integer PRIMARY KEY, body text NOT NULL, extra text)");
    Run("INSERT INTO note VALUES (1, 'abc', 'x')");
    auto* notes = new TDsQuery(Form);
    notes->SetConnection(Component);
    notes->GetSQL()->SetText("SELECT id, body, extra FROM note");
    auto* source = new TDataSource(Form);
    source->SetDataSet(notes);
    auto* memo = new TDBMemo(Form);
    memo->SetParent(Form);
    memo->SetBounds(8, 270, 200, 40);
    memo->SetDataSource(source);
    memo->SetDataField("body");
    notes->Open();
    ASSERT_EQ(memo->GetText(), "abc");
    memo->SetFocus();
    memo->SelectAll();
    PressKey(memo, VK_DELETE);
    ASSERT_EQ(notes->GetState(), dsEdit);
    ASSERT_EQ(memo->GetText(), "");
    notes->FieldByName("extra")->Clear();
    notes->Post();
    EXPECT_EQ(Scalar("SELECT quote(body) || ',' || quote(extra) FROM note"), "'',NULL");
}
// A text column told 2 GiB long is edited in place in the grid and in an
// edit: the grid's column for it was as wide as its characters (past what
// a window can be, its width overflowing), so typing opened no editor that
// took the keys and the value stayed as it was.
TEST_F(DBGridSqLite, ATextColumnToldAsLongAsTwoGigabytesIsEditedInPlace) {
    Run("CREATE TABLE wide (id integer PRIMARY KEY, v varchar(2147483647))");
    Run("INSERT INTO wide VALUES (1, 'abc'), (2, 'def')");
    Query->GetSQL()->SetText("SELECT id, v FROM wide ORDER BY id");
    auto* edit = new TDBEdit(Form);
    edit->SetParent(Form);
    edit->SetBounds(8, 270, 200, 20);
    edit->SetDataSource(Source);
    edit->SetDataField("v");
    Query->Open();
    ASSERT_EQ(Query->FieldByName("v")->GetSize(), 2147483647);
    edit->SetFocus();
    edit->SelectAll();
    TypeText(edit, "typed \xC3\xA9");
    Grid->SetFocus();
    Query->Post();
    Query->Next();
    Grid->SetSelectedIndex(1);
    TypeText(Grid, "grid");
    ASSERT_NE(Grid->GetInplaceEditor(), nullptr);
    EXPECT_EQ(Grid->GetInplaceEditor()->GetText(), "grid");
    PressKey(Grid->GetInplaceEditor(), VK_RETURN, Qt::NoModifier, QStringLiteral("\r"));
    if (Query->GetState() != dsBrowse) Query->Post();
    EXPECT_EQ(Scalar("SELECT group_concat(v, ',') FROM (SELECT v FROM wide ORDER BY id)"), "typed \xC3\xA9,grid");
}
