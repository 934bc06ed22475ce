// Data sources and data links: how data events arrive, the controls
// switch, master links, field links, circular links, removal and the
// bookmark list of multi-selecting controls.
#include "DataSetFixture.h"
#include "db/DBBookmarks.h"
#include "db/DBConsts.h"

namespace {

// Overrides only what a detail dataset's parameter link overrides.
class TRecordOnlyLink : public TDataLink {
public:
    // Holds one entry for each override that ran, in order of arrival.
    Strings Calls;

protected:
    void ActiveChanged() override { Calls.push_back("ActiveChanged"); }
    // A null field is logged as nil, which tells a whole-record change from the change of one
    // named field.
    void RecordChanged(TField* field) override {
        Calls.push_back("RecordChanged(" + (field ? field->GetFieldName() : std::string("nil")) +
                        ")");
    }
};

using LinkTest = RowsTest;

// The move from row 1 to 2 and the jump from 2 to 5 each reach the link as a single RecordChanged
// with no field, whatever the distance.
TEST_F(LinkTest, AScrollArrivesAsAWholeRecordChange) {
    Fill(5);
    Source->SetDataSet(Data);
    TRecordOnlyLink link;
    link.SetDataSource(Source);
    Data->Open();
    link.Calls.clear();
    Data->Next();
    Data->Last();
    EXPECT_EQ(link.Calls, (Strings{"RecordChanged(nil)", "RecordChanged(nil)"}));
    // Edit can notify the link too, so from here on only the last call is compared.
    Data->Edit();
    Field("NAME")->SetAsString("x");
    EXPECT_EQ(link.Calls.back(), "RecordChanged(NAME)");
    Data->Close();
    EXPECT_EQ(link.Calls.back(), "ActiveChanged");
}

// With a window of 3 the first two moves only shift the active row from 0 to 2, so the reported
// distance is 0. The next two push the window down by one row each, leaving it on rows 3 to 5 with
// row 5 active.
TEST_F(LinkTest, ScrolledDistanceFollowsTheWindow) {
    Fill(10);
    Attach(3);
    Data->Open();
    for (int i = 0; i < 4; ++i) Data->Next();
    EXPECT_EQ(Link.Scrolls, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(Link.GetActiveRecord(), 2);
    Link.Scrolls.clear();
    // From row 5, two of the three steps stay inside the window and the third moves it up by one.
    // That gives a single call with -1, and the window then starts at row 2.
    Data->MoveBy(-3);   // back to the top of the window, then one above it
    EXPECT_EQ(Link.Scrolls, (std::vector<int>{-1}));
    EXPECT_EQ(Link.GetActiveRecord(), 0);
    EXPECT_EQ(Id(), 2);
}

// Moving 5 on from row 1 lands on row 6, the bottom of a window holding rows 3 to 6.
// SetActiveRecord only chooses which buffered row the fields read, which is how a grid can paint
// several rows from one dataset.
TEST_F(LinkTest, ActiveRecordPaintsOneRowAtATime) {
    Fill(10);
    Attach(4);
    Data->Open();
    Data->MoveBy(5);
    std::vector<int> ids;
    // The loop overwrites the active index, so it is saved first. Without putting it back, the
    // fields would go on reading whichever row was painted last.
    const int active = Link.GetActiveRecord();
    for (int row = 0; row < Link.GetRecordCount(); ++row) {
        Link.SetActiveRecord(row);
        ids.push_back(Id());
    }
    Link.SetActiveRecord(active);
    EXPECT_EQ(ids, (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(Id(), 6);
}

// Two links share one source and the larger buffer count wins. LiveBuffers is one above that count
// in both states: 6 for a window of 5, then 3 for a window of 2. Growing and shrinking must both
// leave row 2 active.
TEST_F(LinkTest, GrowingTheWindowFetchesMoreRecords) {
    Fill(10);
    Attach(2);
    Data->Open();
    Data->Next();
    TRecordingLink wide(&Data->Log);
    wide.SetBufferCount(5);
    wide.SetDataSource(Source);
    EXPECT_EQ(wide.GetRecordCount(), 5);
    EXPECT_EQ(Id(), 2);
    EXPECT_EQ(Data->LiveBuffers, 6);
    wide.SetDataSource(nullptr);   // the ring shrinks back, keeping the active record
    EXPECT_EQ(Data->LiveBuffers, 3);
    EXPECT_EQ(Id(), 2);
    EXPECT_EQ(Link.GetRecordCount(), 2);
}

// DisableControls nests: two calls need two EnableControls, and after the first of these the
// controls are still off. The scroll, edit, field change and post made meanwhile reach the link as
// one DataSetChanged when the count gets back to zero.
TEST_F(LinkTest, DisabledControlsHearNothingUntilEnabled) {
    Fill(5);
    Attach(1);
    Data->Open();
    int changes = 0;
    Field("NAME")->OnChange = [&](TField*) { ++changes; };
    Data->Log.clear();
    Data->DisableControls();
    Data->DisableControls();
    Data->Next();
    Data->Edit();
    Field("NAME")->SetAsString("x");
    Data->Post();
    Data->EnableControls();
    EXPECT_TRUE(Data->ControlsDisabled());
    EXPECT_TRUE(Data->LogOf({"link."}).empty());
    EXPECT_EQ(changes, 1);   // field events are not the controls'
    Data->EnableControls();
    EXPECT_FALSE(Data->ControlsDisabled());
    EXPECT_EQ(Data->LogOf({"link."}), (Strings{"link.DataSetChanged"}));

    // If the dataset was closed while disabled, enabling sends the deactivation and no
    // DataSetChanged.
    Data->Log.clear();
    Data->DisableControls();
    Data->Close();
    Data->EnableControls();
    EXPECT_EQ(Data->LogOf({"link."}), (Strings{"link.ActiveChanged(off)"}));
}

// The field is hidden before the link is attached, so the pending layout change cannot be kept in
// the link. The log is cleared after Attach to leave out what attaching itself reports.
TEST_F(LinkTest, ALayoutChangeWhileDisabledReachesASourceAttachedMeanwhile) {
    Fill(3);
    Data->Open();
    Data->DisableControls();
    Field("NAME")->SetVisible(false);   // nobody listens yet
    Attach(1);
    Data->Log.clear();
    Data->EnableControls();
    EXPECT_EQ(Data->LogOf({"link."}), (Strings{"link.LayoutChanged"}));
}

// Open, Edit and Cancel give browse, edit, browse. Next changes no state and so adds nothing.
// Disabling the source makes it inactive at once, so the later Close adds no second entry.
TEST_F(LinkTest, TheSourceMirrorsTheDatasetState) {
    Fill(2);
    Source->SetDataSet(Data);
    std::vector<TDataSetState> states;
    Source->OnStateChange = [&](TObject*) { states.push_back(Source->GetState()); };
    int dataChanges = 0;
    Source->OnDataChange = [&](TObject*, TField*) { ++dataChanges; };
    Data->Open();
    Data->Edit();
    Data->Cancel();
    Data->Next();
    Source->SetEnabled(false);
    Data->Close();
    EXPECT_EQ(states, (std::vector<TDataSetState>{dsBrowse, dsEdit, dsBrowse, dsInactive}));
    EXPECT_GE(dataChanges, 3);
    // Enabling the source reads the dataset's state afresh, and the dataset was closed in the
    // meantime.
    Source->SetEnabled(true);
    EXPECT_EQ(Source->GetState(), dsInactive);
}

// The dataset stays open throughout; the source's Enabled switch alone decides whether the link is
// active.
TEST_F(LinkTest, ADisabledSourceDeactivatesItsLinks) {
    Fill(2);
    Attach(1);
    Data->Open();
    EXPECT_TRUE(Link.GetActive());
    Source->SetEnabled(false);
    EXPECT_FALSE(Link.GetActive());
    Source->SetEnabled(true);
    EXPECT_TRUE(Link.GetActive());
}

// With AutoEdit off, Edit on the link returns false and leaves the dataset browsing instead of
// raising an error.
TEST_F(LinkTest, EditThroughTheSourceFollowsAutoEdit) {
    Fill(2);
    Attach(1);
    Data->Open();
    Source->SetAutoEdit(false);
    EXPECT_FALSE(Link.Edit());
    EXPECT_EQ(Data->GetState(), dsBrowse);
    Source->SetAutoEdit(true);
    EXPECT_TRUE(Link.Edit());
    EXPECT_EQ(Data->GetState(), dsEdit);
    // The dataset was put into dsEdit just above, yet a read-only link does not report itself as
    // editing.
    Link.SetReadOnly(true);
    EXPECT_FALSE(Link.GetEditing());
}

// --- Removal

TEST_F(LinkTest, RemovedSourcesAndDatasetsAreForgotten) {
    Fill(2);
    Attach(1);
    Data->Open();
    // Deleting the source must clear the link's pointer to it and report the deactivation, because
    // the link lives on. The fixture's own pointer is not cleared by the delete, so the test
    // resets it.
    delete Source;
    Source = nullptr;
    EXPECT_EQ(Link.GetDataSource(), nullptr);
    EXPECT_FALSE(Link.GetActive());
    EXPECT_EQ(Data->LogOf({"link."}).back(), "link.ActiveChanged(off)");

    // With no owner in common, the source can learn of the dataset's deletion only through the
    // link between the two. Having no owner also leaves the source for the test to delete.
    auto* other = new TDataSource(nullptr);   // no common owner
    Link.SetDataSource(other);
    other->SetDataSet(Data);
    EXPECT_TRUE(Link.GetActive());
    delete Data;
    Data = nullptr;
    EXPECT_EQ(other->GetDataSet(), nullptr);
    EXPECT_FALSE(Link.GetActive());
    // Detached first, so that the source is deleted with no link left on it.
    Link.SetDataSource(nullptr);
    delete other;
}

// --- Circular links

TEST_F(LinkTest, LinkedToFollowsSourcesThroughTheirDatasets) {
    auto* second = new TMemDataSet(&Owner, {{"ID", ftInteger, 0}});
    auto* third = new TMemDataSet(&Owner, {{"ID", ftInteger, 0}});
    auto* secondSource = new TDataSource(&Owner);
    secondSource->SetDataSet(second);
    Source->SetDataSet(Data);
    second->MasterSource = Source;                 // second follows Data
    // The walk goes from secondSource to second, on through its MasterSource to Data, and so finds
    // the dataset it was asked about. The opposite question ends at Data, which has no master, and
    // a null source is never linked.
    EXPECT_TRUE(Data->IsLinkedTo(secondSource));   // Data following second would close a loop
    EXPECT_FALSE(second->IsLinkedTo(Source));
    EXPECT_FALSE(Data->IsLinkedTo(nullptr));

    // A source may not be given a dataset that follows it.
    auto* thirdSource = new TDataSource(&Owner);
    // third already follows thirdSource, so making it that source's dataset would close a loop of
    // one. The assignment must throw and leave the source without a dataset.
    third->MasterSource = thirdSource;
    try {
        thirdSource->SetDataSet(third);
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), SCircularDataLink);
    }
    EXPECT_EQ(thirdSource->GetDataSet(), nullptr);

    // A loop elsewhere does not hang the walk.
    Data->MasterSource = secondSource;
    // Data and second now follow each other. A walk from Source circles through them without
    // meeting third, so it has to notice the repetition and return false.
    EXPECT_FALSE(third->IsLinkedTo(Source));
    Data->MasterSource = nullptr;
    second->MasterSource = nullptr;
    third->MasterSource = nullptr;
}

// --- Master links

class MasterLinkTest : public RowsTest {
protected:
    // Detail must be declared before Master, since members are initialised in declaration order
    // and Master is built from the pointer.
    TMemDataSet* Detail = new TMemDataSet(&Owner, {{"ID", ftInteger, 0}, {"NOTE", ftString, 10}});
    TMasterDataLink Master{Detail};
    Strings Calls;

    // Both datasets are left closed, so each test picks the order of opening. The handlers are in
    // place before the source is connected, and no notification from connecting can be missed.
    void SetUp() override {
        Fill(3);
        Detail->AddRow({Variant(1), Variant("a")});
        Source->SetDataSet(Data);
        Master.SetFieldNames("ID");
        Master.OnMasterChange = [this](TObject*) { Calls.push_back("change"); };
        Master.OnMasterDisable = [this](TObject*) { Calls.push_back("disable"); };
        Master.SetDataSource(Source);
    }
};

// Field names are only stored until the master opens. Activation turns them into field pointers
// and reports a change; closing the master empties the list and reports disable.
TEST_F(MasterLinkTest, TheMasterFieldsAreLookedUpWhenTheLinkActivates) {
    Detail->Open();
    EXPECT_TRUE(Calls.empty());   // no master yet
    Data->Open();
    ASSERT_EQ(Master.GetFields().size(), 1u);
    EXPECT_EQ(Master.GetFields()[0], Field("ID"));
    EXPECT_EQ(Calls.back(), "change");
    Data->Close();
    EXPECT_TRUE(Master.GetFields().empty());
    EXPECT_EQ(Calls.back(), "disable");
}

// Only ID is a linked field, so writing NAME is silent while writing ID reports a change. Calls is
// cleared after Edit because entering edit mode can notify the link as well.
TEST_F(MasterLinkTest, MasterChangesFollowScrollsAndLinkedFieldsOnly) {
    Detail->Open();
    Data->Open();
    Calls.clear();
    Data->Next();
    EXPECT_EQ(Calls, (Strings{"change"}));
    Data->Edit();
    Calls.clear();
    Field("NAME")->SetAsString("outro");
    EXPECT_TRUE(Calls.empty());
    Field("ID")->SetAsInteger(7);
    EXPECT_EQ(Calls, (Strings{"change"}));
    Data->Cancel();
    Detail->Close();
    Calls.clear();
    Data->Next();   // an inactive detail hears nothing
    EXPECT_TRUE(Calls.empty());
}

// The detail's edit belongs to the old master row, so it has to be stored before the master leaves
// that row.
TEST_F(MasterLinkTest, ScrollingTheMasterPostsTheDetailsEdit) {
    Detail->Open();
    Data->Open();
    Detail->Edit();
    Detail->FieldByName("NOTE")->SetAsString("salva");
    Data->Next();
    EXPECT_EQ(Detail->GetState(), dsBrowse);
    EXPECT_EQ(Detail->Stored(1, "NOTE"), Variant("salva"));
}

// Setting the unknown name raises nothing by itself. The error comes out of the master's Open,
// where the name is looked up, and no partial field list remains.
TEST_F(MasterLinkTest, AnUnknownMasterFieldIsAnError) {
    Master.SetFieldNames("NOPE");
    Detail->Open();
    EXPECT_THROW(Data->Open(), EDatabaseError);
    EXPECT_TRUE(Master.GetFields().empty());
}

// --- Field links

TEST_F(LinkTest, AFieldLinkFollowsItsField) {
    Fill(3);
    Source->SetDataSet(Data);
    TFieldDataLink link;
    int dataChanges = 0, editingChanges = 0, updates = 0;
    link.OnDataChange = [&](TObject*) { ++dataChanges; };
    link.OnEditingChange = [&](TObject*) { ++editingChanges; };
    // Plays the part of the control: it is asked to write its pending text into the field.
    link.OnUpdateData = [&](TObject*) {
        ++updates;
        link.GetField()->SetAsString("do controle");
    };
    link.SetFieldName("NAME");
    link.SetDataSource(Source);
    EXPECT_EQ(link.GetField(), nullptr);
    Data->Open();
    EXPECT_EQ(link.GetField(), Field("NAME"));
    EXPECT_EQ(dataChanges, 1);
    Data->Next();
    EXPECT_EQ(dataChanges, 2);
    EXPECT_TRUE(link.Edit());
    EXPECT_TRUE(link.GetEditing());
    EXPECT_EQ(editingChanges, 1);
    // Edit may already have raised the counter, so the two checks below compare with a fresh
    // baseline.
    int before = dataChanges;
    Field("VALUE")->SetAsFloat(9);   // another field's change does not concern the link
    EXPECT_EQ(dataChanges, before);
    // Row 2 already holds N2, so the notification follows the assignment and not a difference in
    // value.
    Field("NAME")->SetAsString("N2");
    EXPECT_EQ(dataChanges, before + 1);
    Data->Cancel();
    link.Edit();
    Data->Post();   // nothing modified in the control: no update
    EXPECT_EQ(updates, 0);
    // Modified marks the control as holding unsaved text. Only then does Post call OnUpdateData,
    // and it does so before storing, so the handler's text ends up in row 2.
    link.Edit();
    link.Modified();
    Data->Post();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(Data->Stored(2, "NAME"), Variant("do controle"));
    EXPECT_FALSE(link.GetEditing());

    Data->ReadOnly = true;
    EXPECT_FALSE(link.GetCanModify());
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(Data->GetState(), dsBrowse);
    // The link is a local and would go away while the fixture's source still exists, so it is
    // detached first.
    link.SetDataSource(nullptr);
}

// As with master links, the name is accepted while the dataset is closed and fails when Open looks
// it up.
TEST_F(LinkTest, AFieldLinkToAMissingFieldIsAnError) {
    Fill(1);
    Source->SetDataSet(Data);
    TFieldDataLink link;
    link.SetFieldName("NOPE");
    link.SetDataSource(Source);
    EXPECT_THROW(Data->Open(), EDatabaseError);
    link.SetDataSource(nullptr);
}

TEST_F(LinkTest, FocusGoesToTheControlOfTheField) {
    class TFocusLink : public TDataLink {
    public:
        TField* Focused = nullptr;

    protected:
        // The pointer comes by reference, so the link can clear it for the caller once it has
        // taken the focus.
        void FocusControl(TField*& field) override {
            Focused = field;
            field = nullptr;
        }
    } link;
    Fill(1);
    Source->SetDataSet(Data);
    link.SetDataSource(Source);
    Data->Open();
    Field("VALUE")->FocusControl();
    EXPECT_EQ(link.Focused, Field("VALUE"));
    link.SetDataSource(nullptr);
}

// --- Bookmark list

TEST_F(LinkTest, BookmarkListKeepsTheSelectionInDatasetOrder) {
    // Rows are selected in the order 5, 2, 8 but listed as 2, 5, 8: the list is sorted by dataset
    // position, not by time of selection. Each selection fires OnChange once.
    Fill(10);
    Attach(1);
    Data->Open();
    TBookmarkList selection(&Link);
    int changes = 0;
    selection.OnChange = [&](TObject*) { ++changes; };
    for (int id : {5, 2, 8}) {
        Data->SetRecNo(id);
        selection.SetCurrentRowSelected(true);
    }
    EXPECT_EQ(selection.GetCount(), 3);
    EXPECT_EQ(changes, 3);
    std::vector<int> order;
    for (int i = 0; i < selection.GetCount(); ++i) {
        Data->GotoBookmark(selection.GetItem(i));
        order.push_back(Id());
    }
    EXPECT_EQ(order, (std::vector<int>{2, 5, 8}));
    Data->SetRecNo(5);
    EXPECT_TRUE(selection.GetCurrentRowSelected());
    selection.SetCurrentRowSelected(false);
    EXPECT_FALSE(selection.GetCurrentRowSelected());
    EXPECT_EQ(selection.GetCount(), 2);

    // Of ten rows, eight remain. The list empties itself, and any disabling of controls during the
    // deletion must be balanced by the time it returns.
    selection.Delete();   // deletes rows 2 and 8
    EXPECT_EQ(selection.GetCount(), 0);
    EXPECT_EQ(Data->RowCount(), 8);
    EXPECT_FALSE(Data->ControlsDisabled());

    // This row is deleted through the dataset, behind the list's back. Refresh drops the dead
    // bookmark and returns true because the list changed.
    Data->SetRecNo(1);
    selection.SetCurrentRowSelected(true);
    Data->Delete();
    EXPECT_TRUE(selection.Refresh());   // the row it pointed at is gone
    EXPECT_EQ(selection.GetCount(), 0);
}

}   // namespace
