/*
 * Checks how a report's data bridge walks a record set, and which records it visits for each range
 * setting. The path is Init, then one or more loops of First, Eof and Next, then Exit, which
 * leaves the record set open or closes it as configured. The fixture's table and bridge share one
 * owner, and the tests move the table directly to choose the starting record. Further tests cover
 * the events, the binding to a data set or data source, the field helpers and a source that has a
 * count but no records.
 */
#include <gtest/gtest.h>

#include <vector>

#include "db/MemDataSet.h"
#include "report/RP_DSet.h"

namespace {

// Three records (ID 1, 2, 3) and a bridge over them, runs as a band makes them.
class DBDataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        table = new TMemDataSet(&owner, {{"ID", ftInteger}, {"FOTO", ftBlob}});
        for (int id = 1; id <= 3; ++id) table->AddRow({Variant(id), Variant::Null()});
        table->Open();
        bridge = new TrpDBDataSet(&owner);
        bridge->SetName("rpAluno");
        bridge->SetDataSet(table);
    }
    int CurrentId() { return table->FieldByName("ID")->GetAsInteger(); }
    // The IDs one run visits.
    std::vector<int> Run()
    {
        std::vector<int> ids;
        bridge->First();
        // The limit of 10 ends the loop if Eof never turns true, so a broken range fails the
        // comparison instead of hanging.
        while (!bridge->Eof() && ids.size() < 10) {
            ids.push_back(CurrentId());
            bridge->Next();
        }
        return ids;
    }

    TComponent owner{nullptr};
    TMemDataSet* table = nullptr;
    TrpDBDataSet* bridge = nullptr;
};

TEST_F(DBDataSetTest, RangesVisitTheirRecordsAndExitReturnsToTheStartRecord)
{
    struct Case {
        TRangeBegin begin;
        TRangeEnd end;
        int32_t count;
        std::vector<int> visited;
        int afterExit;   // the current ID after Exit
        bool eofAfter = false;
    };
    using B = TRangeBegin;
    using E = TRangeEnd;
    // Every run starts with record 2 current.
    const Case cases[] = {
        {B::rbFirst, E::reLast, 0, {1, 2, 3}, 3, true},
        {B::rbFirst, E::reCount, 0, {}, 1},
        {B::rbFirst, E::reCount, 2, {1, 2}, 3},
        {B::rbFirst, E::reCount, 5, {1, 2, 3}, 3, true},
        {B::rbCurrent, E::reLast, 0, {2, 3}, 2},
        {B::rbCurrent, E::reCount, 1, {2}, 2},
        {B::rbCurrent, E::reCurrent, 0, {2}, 2},
        {B::rbFirst, E::reCurrent, 0, {1, 2}, 2},
    };
    // Ranges from rbCurrent end with record 2 current again. Ranges from rbFirst with a count stay
    // where the run stopped: count 2 visits 1 and 2 and rests on 3, while count 0 visits nothing
    // and rests on 1. Count 5 runs out of records after 3.
    for (const Case& c : cases) {
        bridge->RangeBegin = c.begin;
        bridge->RangeEnd = c.end;
        bridge->RangeEndCount = c.count;
        // First and Next make record 2 current; this has to happen before Init, which begins the
        // use of the range.
        table->First();
        table->Next();
        bridge->Init();
        EXPECT_EQ(Run(), c.visited) << int(c.begin) << "/" << int(c.end) << "/" << c.count;
        // A detail source runs again for every master record.
        EXPECT_EQ(Run(), c.visited);
        bridge->Exit();
        // At the end of the data the last record stays current, so the first case has both Eof
        // true and ID 3.
        EXPECT_EQ(table->GetEof(), c.eofAfter);
        EXPECT_EQ(CurrentId(), c.afterExit) << int(c.begin) << "/" << int(c.end) << "/" << c.count;
        EXPECT_TRUE(table->GetActive());
    }
}

TEST_F(DBDataSetTest, EventsOpenAndCloseTheRecordSet)
{
    std::vector<std::string> events;
    bridge->OnOpen = [&](TObject*) { events.push_back("open"); };
    bridge->OnClose = [&](TObject*) { events.push_back("close"); };
    bridge->OnFirst = [&](TObject*) { events.push_back("first"); };
    bridge->OnNext = [&](TObject*) { events.push_back("next"); };
    // The end-of-data handler is asked at every test and has the last word.
    int tests = 0;
    // The flag arrives by reference with the bridge's own answer. Setting it true at the first
    // test ends the first run before any record; later tests leave it alone.
    bridge->OnCheckEOF = [&](TObject*, bool& eof) {
        if (++tests == 1) eof = true;
    };
    // Closed beforehand, so the active table after Init shows that the bridge opened it.
    // CloseDataSource then makes Exit close it.
    table->Close();
    bridge->CloseDataSource = true;
    bridge->Init();
    EXPECT_TRUE(table->GetActive());
    EXPECT_EQ(Run(), std::vector<int>{});
    EXPECT_EQ(Run(), (std::vector<int>{1, 2, 3}));
    bridge->Exit();
    EXPECT_FALSE(table->GetActive());
    EXPECT_EQ(events, (std::vector<std::string>{"open", "first", "first", "next", "next", "next", "close"}));
    // One test in the empty run, then four in the full one: before records 1, 2 and 3, and once
    // more at the end.
    EXPECT_EQ(tests, 5);
}

TEST_F(DBDataSetTest, DataSetAndDataSourceExcludeEachOther)
{
    auto* source = new TDataSource(&owner);
    source->SetDataSet(table);
    bridge->SetDataSource(source);
    EXPECT_EQ(bridge->GetBoundDataSet(), nullptr);
    // The direct binding is gone, yet the table is still found by way of the source.
    EXPECT_EQ(bridge->GetDataSet(), table);
    // Clearing the source does not bring the earlier direct binding back.
    bridge->SetDataSource(nullptr);
    EXPECT_EQ(bridge->GetBoundDataSet(), nullptr);
    bridge->SetDataSet(table);
    EXPECT_EQ(bridge->GetDataSource(), nullptr);

    // A bound component that goes away is forgotten.
    bridge->SetDataSource(source);
    delete source;
    EXPECT_EQ(bridge->GetDataSource(), nullptr);
    bridge->SetDataSet(table);
    // The table pointer dangles from here on, so the rest of the test goes through the bridge
    // alone.
    delete table;
    EXPECT_EQ(bridge->GetBoundDataSet(), nullptr);
    // Caught by hand because the message matters too: it carries the component name given in
    // SetUp.
    try {
        bridge->Init();
        FAIL() << "no record set";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Unable to open dataset rpAluno");
    }
}

TEST(DSetRoutinesTest, BlobFieldsAndFieldNames)
{
    TComponent owner(nullptr);
    auto* table = new TMemDataSet(&owner, {{"ID", ftInteger}, {"OBS", ftMemo}, {"FOTO", ftGraphic},
                                           {"NOME", ftString, 10}, {"DADOS", ftBlob}});
    table->Open();
    TStringList names;
    rpGetDataSetFieldNames(table, &names);
    // Names come in the order the fields were defined, not sorted, and blob fields are included.
    EXPECT_EQ(names.GetCommaText(), "ID,OBS,FOTO,NOME,DADOS");
    const std::pair<const char*, bool> cases[] = {
        {"ID", false}, {"OBS", true}, {"FOTO", true}, {"NOME", false}, {"DADOS", true}};
    for (auto [name, blob] : cases) EXPECT_EQ(rpIsBlobField(table->FieldByName(name)), blob) << name;
    // A null field is a valid argument and counts as no blob.
    EXPECT_FALSE(rpIsBlobField(nullptr));
}

TEST(DovuDataSetTest, CountedSourceYieldsItsCount)
{
    // A negative count acts like zero: -1 and 0 give no passes, 3 gives three.
    for (int count : {-1, 0, 3}) {
        TdaDovuDataset ds(nullptr);
        ds.RangeEnd = TRangeEnd::reCount;
        ds.RangeEndCount = count;
        int n = 0;
        for (ds.First(); !ds.Eof() && n < 10; ds.Next()) ++n;
        EXPECT_EQ(n, std::max(count, 0));
    }
}

}  // namespace
