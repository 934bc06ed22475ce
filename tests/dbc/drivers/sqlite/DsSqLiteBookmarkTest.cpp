// Bookmarks of a dataset on an SQLite file after a Refresh that brings rows
// another connection added before them, or took away: each leads back to its
// own row, or is found no more.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "db/DBBookmarks.h"
#include "dbc/DsMessages.h"
#include "dbc/drivers/sqlite/SqLiteTestSupport.h"

namespace {

class SqLiteBookmarks : public SqLiteFileTest {
protected:
    void SetUp() override {
        SqLiteFileTest::SetUp();
        Connect();
        Run("CREATE TABLE pupil (id integer PRIMARY KEY, name varchar(20))");
        Run("INSERT INTO pupil VALUES (1, 'b'), (2, 'd'), (3, 'f'), (4, 'h'), (5, 'j')");
        Component = std::make_unique<TDsConnection>(nullptr);
        Component->SetProtocol("sqlite-3");
        Component->SetDatabase(File);
        Query = std::make_unique<TDsQuery>(nullptr);
        Query->SetConnection(Component.get());
        Query->GetSQL()->SetText("SELECT id, name FROM pupil ORDER BY name");
        Query->Open();
    }
    void TearDown() override {
        Query.reset();
        Component.reset();
        SqLiteFileTest::TearDown();
    }

    std::string Name() { return Query->FieldByName("name")->GetAsString(); }
    void GoTo(const std::string& Name) {
        ASSERT_TRUE(Query->Locate("name", Variant(Name), TLocateOptions{})) << Name;
    }
    TBookmark BookmarkOf(const std::string& Name) {
        GoTo(Name);
        return Query->GetBookmark();
    }
    // The names of the rows the file holds, in order, as one text.
    std::string StoredNames() {
        return Scalar("SELECT group_concat(name, '') FROM (SELECT name FROM pupil ORDER BY name)");
    }
    // A multi-selecting grid's selection over the query (its data link's
    // bookmark list), with the rows of Names selected.
    struct TSelection {
        TDataSource Source{nullptr};
        TDataLink Link;
        TBookmarkList List{&Link};
        TSelection(SqLiteBookmarks& Test, std::initializer_list<const char*> Names) {
            Source.SetDataSet(Test.Query.get());
            Link.SetDataSource(&Source);
            for (const char* name : Names) {
                Test.GoTo(name);
                List.SetCurrentRowSelected(true);
            }
        }
        ~TSelection() { Link.SetDataSource(nullptr); }
    };
    // The rows the other connection added and took away meanwhile: 'a'
    // before all of them, 'c' after 'b', and 'f' gone.
    void ChangeElsewhereAndRefresh() {
        Run("INSERT INTO pupil VALUES (6, 'a'), (7, 'c')");
        Run("DELETE FROM pupil WHERE name = 'f'");
        Query->Refresh();
    }
    std::string NotFoundError(const std::function<void()>& Action) {
        try {
            Action();
        } catch (const EDsDatabaseError& e) {
            return e.what();
        }
        return "(no error)";
    }

    std::unique_ptr<TDsConnection> Component;
    std::unique_ptr<TDsQuery> Query;
};

}   // namespace

TEST_F(SqLiteBookmarks, ABookmarkLeadsBackToItsOwnRowOrIsGone) {
    const TBookmark d = BookmarkOf("d");
    const TBookmark f = BookmarkOf("f");
    const TBookmark j = BookmarkOf("j");
    ChangeElsewhereAndRefresh();
    for (const auto& [bookmark, name] :
         std::vector<std::pair<TBookmark, std::string>>{{d, "d"}, {j, "j"}, {d, "d"}}) {
        EXPECT_TRUE(Query->BookmarkValid(bookmark)) << name;
        Query->GotoBookmark(bookmark);
        EXPECT_EQ(Name(), name);
    }
    // The row deleted elsewhere: no neighbour stands in for it.
    EXPECT_FALSE(Query->BookmarkValid(f));
    EXPECT_EQ(NotFoundError([&] { Query->GotoBookmark(f); }), SBookmarkWasNotFound);
    EXPECT_EQ(Name(), "d");

    // Bookmarks from before and after the Refresh compare by the rows' order.
    GoTo("c");
    const TBookmark c = Query->GetBookmark();
    EXPECT_EQ(Query->CompareBookmarks(d, c), 1);
    EXPECT_EQ(Query->CompareBookmarks(c, d), -1);
    EXPECT_EQ(Query->CompareBookmarks(d, j), -1);
    GoTo("d");
    EXPECT_EQ(Query->CompareBookmarks(d, Query->GetBookmark()), 0);

    // A second Refresh finds them again as well.
    Query->Refresh();
    Query->GotoBookmark(j);
    EXPECT_EQ(Name(), "j");
}

// The selected rows of a multi-selecting grid are its data link's bookmark
// list: after the Refresh they are the rows the user chose, and deleting the
// selection deletes those rows and no other.
TEST_F(SqLiteBookmarks, ASelectionOfRowsIsTheSameRowsAfterARefresh) {
    TSelection grid(*this, {"d", "f", "h"});
    TBookmarkList& selection = grid.List;
    ChangeElsewhereAndRefresh();
    // The row that went does not hide the others, before the list lets it go.
    for (const char* name : {"a", "b", "c", "d", "h", "j"}) {
        GoTo(name);
        const bool chosen = std::string(name) == "d" || std::string(name) == "h";
        EXPECT_EQ(selection.GetCurrentRowSelected(), chosen) << name;
    }
    EXPECT_TRUE(selection.Refresh());   // 'f' is gone
    ASSERT_EQ(selection.GetCount(), 2);
    selection.Delete();
    EXPECT_EQ(StoredNames(), "abcj");
}

// Deleting the selection straight after the Refresh: the row that went
// elsewhere is passed over, every other selected row is deleted, and none
// is left half done. A row the filter hides is not deleted and stays
// selected for when it shows again.
TEST_F(SqLiteBookmarks, DeletingASelectionPassesOverTheRowThatWent) {
    struct Case {
        const char* Filter;
        const char* Left;
        bool HiddenStaysSelected;
    };
    for (const Case& c : {Case{"", "abcj", false}, Case{"name <> 'h'", "abchj", true}}) {
        SCOPED_TRACE(c.Filter);
        Run("DELETE FROM pupil");
        Run("INSERT INTO pupil VALUES (1, 'b'), (2, 'd'), (3, 'f'), (4, 'h'), (5, 'j')");
        Query->Refresh();
        TSelection grid(*this, {"d", "f", "h"});
        TBookmarkList& selection = grid.List;
        ChangeElsewhereAndRefresh();
        if (*c.Filter) {
            Query->SetFilter(c.Filter);
            Query->SetFiltered(true);
        }
        EXPECT_EQ(NotFoundError([&] { selection.Delete(); }), "(no error)");
        EXPECT_EQ(StoredNames(), c.Left);
        Query->SetFiltered(false);
        if (c.HiddenStaysSelected) {
            GoTo("h");
            EXPECT_TRUE(selection.GetCurrentRowSelected());
        }
    }
}
