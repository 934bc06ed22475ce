// The editable dataset on the driver double: where inserted, changed and
// deleted rows stand afterwards, the errors of posting, the statement
// properties of the modes, the sequence field, the table dataset and the
// provider's record updates, searches and filters over stored rows.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "DriverDouble.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "components/DsSequence.h"
#include "db/DBConsts.h"
#include "dbc/DsMessages.h"

namespace {

class DsAbstractDatasetTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterDriverDouble();
        DoubleServer().Reset();
        Connection = std::make_unique<TDsConnection>(nullptr);
        Connection->SetProtocol("dsdouble");
        Query = std::make_unique<TDsQuery>(nullptr);
        Query->SetConnection(Connection.get());
    }
    void TearDown() override {
        Query.reset();
        Connection.reset();
    }

    // A table of Count rows: ID 1..Count and NAME "n<ID>".
    static void NumberedRows(int Count) {
        std::vector<std::vector<TDsVariant>> rows;
        for (int i = 1; i <= Count; ++i) rows.push_back({DInt(i), DText("n" + std::to_string(i))});
        DoubleServer().SetTable({{"ID", stInteger}, {"NAME", stString, 20}}, std::move(rows));
    }
    void OpenSQL(const std::string& SQL) {
        Query->GetSQL()->SetText(SQL);
        Query->Open();
    }
    int32_t Id() { return Query->FieldByName("ID")->GetAsInteger(); }
    // The IDs of the visible rows, in order; the current record is kept.
    std::vector<int32_t> Ids() {
        std::vector<int32_t> ids;
        const TBookmark bookmark = Query->GetBookmark();
        for (Query->First(); !Query->GetEof(); Query->Next()) ids.push_back(Id());
        if (!bookmark.empty()) Query->GotoBookmark(bookmark);
        return ids;
    }
    void InsertRow(int32_t NewId, const std::string& Name, bool Append = false) {
        if (Append)
            Query->Append();
        else
            Query->Insert();
        Query->FieldByName("ID")->SetAsInteger(NewId);
        Query->FieldByName("NAME")->SetAsString(Name);
        Query->Post();
    }

    std::unique_ptr<TDsConnection> Connection;
    std::unique_ptr<TDsQuery> Query;
};

// The bytes of a text in hexadecimal, zero bytes and all.
std::string HexOf(const std::string& Text) {
    std::string out;
    char cell[4];
    for (unsigned char c : Text) {
        std::snprintf(cell, sizeof(cell), "%02x", c);
        out += cell;
    }
    return out;
}

}   // namespace

TEST_F(DsAbstractDatasetTest, NewRowsStandWhereTheyWereInsertedAndReachTheResolver) {
    NumberedRows(3);
    OpenSQL("SELECT ID, NAME FROM T");
    EXPECT_FALSE(Query->GetReadOnly());
    Query->Next();
    InsertRow(10, "ten");
    EXPECT_EQ(Id(), 10);
    InsertRow(20, "twenty", true);
    EXPECT_EQ(Id(), 20);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 10, 2, 3, 20}));
    EXPECT_EQ(Id(), 20);
    EXPECT_EQ(DoubleServer().Calls("Post"),
              (std::vector<std::string>{"Post Inserted 10,ten", "Post Inserted 20,twenty"}));

    Query->First();
    Query->Edit();
    Query->FieldByName("NAME")->SetAsString("one");
    Query->Post();
    EXPECT_EQ(DoubleServer().Calls("Post").back(), "Post Modified 1,one");
    EXPECT_EQ(Query->FieldByName("NAME")->GetAsString(), "one");
    EXPECT_EQ(Query->UpdateStatus(), usUnmodified);   // posted at once
}

TEST_F(DsAbstractDatasetTest, DeletedRowsHideUntilTheirStatusIsShown) {
    NumberedRows(3);
    OpenSQL("SELECT ID, NAME FROM T");
    Query->Last();
    Query->Delete();
    // The new last row is current.
    EXPECT_EQ(Id(), 2);
    EXPECT_EQ(Query->GetRecordCount(), 2);
    EXPECT_EQ(DoubleServer().Calls("Post"), std::vector<std::string>{"Post Deleted 3,n3"});

    Query->First();
    Query->Delete();
    EXPECT_EQ(Id(), 2);
    EXPECT_EQ(Ids(), std::vector<int32_t>{2});

    Query->SetShowRecordTypes(TUpdateStatusSet{usUnmodified, usDeleted});
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2, 3}));
    Query->First();
    EXPECT_EQ(Query->UpdateStatus(), usDeleted);
}

// With cached updates each changed row keeps its status: every set of shown
// statuses shows exactly the rows of those statuses, filtered or not.
TEST_F(DsAbstractDatasetTest, EachSetOfShownStatusesShowsExactlyItsRows) {
    NumberedRows(4);
    OpenSQL("SELECT ID, NAME FROM T");
    Query->SetCachedUpdates(true);
    Query->Locate("ID", Variant(2), {});
    Query->Edit();
    Query->FieldByName("NAME")->SetAsString("two");
    Query->Post();
    InsertRow(10, "ten");
    Query->Locate("ID", Variant(4), {});
    Query->Delete();
    const std::map<int32_t, TUpdateStatus> statusOf = {
        {1, usUnmodified}, {2, usModified}, {3, usUnmodified}, {4, usDeleted}, {10, usInserted}};
    const TUpdateStatus statuses[] = {usUnmodified, usModified, usInserted, usDeleted};
    Query->SetShowRecordTypes(TUpdateStatusSet{usUnmodified, usModified, usInserted, usDeleted});
    const std::vector<int32_t> order = Ids();
    ASSERT_EQ(order.size(), statusOf.size());

    for (const bool filtered : {false, true}) {
        Query->SetFilter("ID <> 3");
        Query->SetFiltered(filtered);
        for (unsigned bits = 0; bits < 16; ++bits) {
            TUpdateStatusSet shown;
            for (unsigned i = 0; i < 4; ++i)
                if (bits & (1u << i)) shown.Include(statuses[i]);
            std::vector<int32_t> expected;
            for (int32_t id : order)
                if (shown.Contains(statusOf.at(id)) && !(filtered && id == 3))
                    expected.push_back(id);
            SCOPED_TRACE("statuses " + std::to_string(bits) + (filtered ? ", filtered" : ""));
            Query->SetShowRecordTypes(shown);
            EXPECT_EQ(Ids(), expected);
        }
    }
}

TEST_F(DsAbstractDatasetTest, SqlErrorsOfRowChangesBecomeDatasetErrorsWithTheServerCode) {
    NumberedRows(2);
    OpenSQL("SELECT ID, NAME FROM T");
    struct Case {
        const char* FailOn;
        std::function<void()> Change;
        TDataSetState StateAfter;
    };
    const Case cases[] = {
        {"Post Modified",
         [&] {
             Query->Edit();
             Query->FieldByName("NAME")->SetAsString("changed");
             Query->Post();
         },
         dsEdit},
        {"Post Inserted", [&] { InsertRow(7, "seven"); }, dsInsert},
        {"Post Deleted", [&] { Query->Delete(); }, dsBrowse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.FailOn);
        DoubleServer().FailOn = c.FailOn;
        try {
            c.Change();
            ADD_FAILURE() << "no error";
        } catch (const EDsDatabaseError& e) {
            EXPECT_EQ(e.ErrorCode, 1205);
            EXPECT_EQ(std::string(e.what()).rfind("SQL Error: " + std::string(c.FailOn), 0), 0u);
        }
        EXPECT_EQ(Query->GetState(), c.StateAfter);
        DoubleServer().FailOn.clear();
        Query->Cancel();
        // The cached row is as it was.
        EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(Query->FieldByName("NAME")->GetAsString(), "n1");
    }
}

TEST_F(DsAbstractDatasetTest, AnEditThatFailsTheFilterHidesTheRow) {
    NumberedRows(4);
    OpenSQL("SELECT ID, NAME FROM T");
    Query->SetFilter("ID < 10");
    Query->SetFiltered(true);
    Query->Next();
    Query->Edit();
    Query->FieldByName("ID")->SetAsInteger(12);
    Query->Post();
    EXPECT_EQ(Id(), 3);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 3, 4}));
    EXPECT_EQ(Id(), 3);
}

TEST_F(DsAbstractDatasetTest, AnEmptySequenceFieldTakesTheNextSequenceValue) {
    NumberedRows(1);
    TDsSequence sequence(nullptr);
    sequence.SetSequenceName("GEN_ID");
    sequence.SetConnection(Connection.get());
    Query->SetSequence(&sequence);
    Query->SetSequenceField("ID");
    OpenSQL("SELECT ID, NAME FROM T");

    Query->Append();
    Query->FieldByName("NAME")->SetAsString("from sequence");
    Query->Post();
    EXPECT_EQ(Id(), 1);
    EXPECT_EQ(DoubleServer().SequenceValue, 1);
    InsertRow(77, "own value", true);   // a value of its own is kept
    EXPECT_EQ(Id(), 77);
    EXPECT_EQ(DoubleServer().SequenceValue, 1);
    EXPECT_EQ(DoubleServer().Calls("Post Inserted"),
              (std::vector<std::string>{"Post Inserted 1,from sequence",
                                        "Post Inserted 77,own value"}));

    // A sequence that goes away is forgotten.
    {
        TDsSequence other(nullptr);
        Query->SetSequence(&other);
    }
    EXPECT_EQ(Query->GetSequence(), nullptr);
}

TEST_F(DsAbstractDatasetTest, UpdateAndWhereModesReachANewStatement) {
    NumberedRows(1);
    OpenSQL("SELECT ID FROM T");
    Query->SetUpdateMode(umUpdateAll);
    EXPECT_FALSE(Query->GetActive());
    Query->Open();
    Query->SetWhereMode(wmWhereAll);
    EXPECT_FALSE(Query->GetActive());
    Query->Open();
    Query->SetWhereMode(wmWhereAll);   // unchanged: stays open
    EXPECT_TRUE(Query->GetActive());
    EXPECT_EQ(DoubleServer().Calls("Prepare"),
              (std::vector<std::string>{
                  "Prepare SELECT ID FROM T\r\n {update=changed,where=keyonly,defaults=true}",
                  "Prepare SELECT ID FROM T\r\n {update=all,where=keyonly,defaults=true}",
                  "Prepare SELECT ID FROM T\r\n {update=all,where=all,defaults=true}"}));
}

// The properties a statement is prepared with are kept from one statement to
// the next; each way of changing the list or a mode reaches the next one.
TEST_F(DsAbstractDatasetTest, EveryChangeOfThePropertiesReachesTheNextStatement) {
    NumberedRows(1);
    TStringList other;
    other.Add("useresult=false");
    struct TStep {
        const char* What;
        std::function<void()> Change;
        const char* Prepared;
    };
    const TStep steps[] = {
        {"nothing changed", [] {}, "{update=changed,where=keyonly,defaults=true}"},
        {"a line added", [&] { Query->GetProperties()->Add("useresult=true"); },
         "{useresult=true,update=changed,where=keyonly,defaults=true}"},
        {"nothing changed again", [] {}, "{useresult=true,update=changed,where=keyonly,defaults=true}"},
        {"a value set", [&] { Query->GetProperties()->SetValue("useresult", "no"); },
         "{useresult=no,update=changed,where=keyonly,defaults=true}"},
        {"a mode set by a line", [&] { Query->GetProperties()->Add("where=all"); },
         "{useresult=no,where=keyonly,update=changed,defaults=true}"},
        {"the list replaced", [&] { Query->SetProperties(&other); },
         "{useresult=false,update=changed,where=keyonly,defaults=true}"},
        {"the list cleared", [&] { Query->GetProperties()->Clear(); },
         "{update=changed,where=keyonly,defaults=true}"},
        {"the update mode", [&] { Query->SetUpdateMode(umUpdateAll); }, "{update=all,where=keyonly,defaults=true}"},
        {"the options", [&] { Query->SetOptions(TDsDatasetOptions{}); }, "{update=all,where=keyonly,defaults=false}"},
        {"a change inside an update", [&] {
             Query->GetProperties()->BeginUpdate();
             Query->GetProperties()->Add("useresult=true");
             Query->GetProperties()->EndUpdate();
         }, "{useresult=true,update=all,where=keyonly,defaults=false}"},
        {"a change with the list's OnChange taken", [&] {
             dynamic_cast<TStringList*>(Query->GetProperties())->OnChange = [](TObject*) {};
             Query->GetProperties()->Add("fetch=1");
         }, "{useresult=true,fetch=1,update=all,where=keyonly,defaults=false}"},
    };
    Query->GetSQL()->SetText("SELECT ID FROM T");
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        step.Change();
        Query->Open();
        Query->Close();
        const std::vector<std::string> prepared = DoubleServer().Calls("Prepare");
        ASSERT_FALSE(prepared.empty());
        EXPECT_EQ(prepared.back(), std::string("Prepare SELECT ID FROM T\r\n ") + step.Prepared);
    }
}

TEST_F(DsAbstractDatasetTest, ATableSelectsEveryColumnOfItsTable) {
    TDsTable table(nullptr);
    table.SetTableName("T");
    EXPECT_EQ(table.GetSQL()->GetCount(), 1);
    EXPECT_EQ(table.GetSQL()->Get(0), "SELECT * FROM T");
    EXPECT_EQ(table.ProviderGetTableName(), "T");
    EXPECT_FALSE(table.ProviderIsSQLBased());
    table.ProviderSetCommandText("U");
    EXPECT_EQ(table.GetTableName(), "U");
    EXPECT_EQ(table.GetSQL()->Get(0), "SELECT * FROM U");
    table.SetTableName("");
    EXPECT_EQ(table.GetSQL()->GetCount(), 0);
}

TEST_F(DsAbstractDatasetTest, ProviderUpdatesFindTheRowByItsWholeOldKey) {
    // Two keys that agree in their lower 32 bits.
    DoubleServer().SetTable({{"BIG", stLong}, {"NAME", stString, 20}},
                            {{DInt(5), DText("five")}, {DInt((1LL << 32) + 5), DText("big")}});
    Query->GetProperties()->Add("KeyFields=BIG");
    OpenSQL("SELECT BIG, NAME FROM T");
    auto delta = [](const Variant& OldKey, const std::string& NewName) {
        TProviderDelta d;
        TProviderDeltaField key;
        key.FieldName = "BIG";
        key.DataType = ftLargeint;
        key.OldValue = OldKey;
        d.Fields.push_back(key);
        TProviderDeltaField name;
        name.FieldName = "NAME";
        name.DataType = ftString;
        name.NewValue = Variant(NewName);
        name.NewValueAssigned = true;
        d.Fields.push_back(name);
        return d;
    };
    const Variant bigKey = Variant(static_cast<int64_t>((1LL << 32) + 5));
    EXPECT_TRUE(Query->ProviderUpdateRecord(ukModify, delta(bigKey, "changed")));
    EXPECT_EQ(DoubleServer().Calls("Post"),
              std::vector<std::string>{"Post Modified 4294967301,changed"});
    EXPECT_EQ(Query->FieldByName("BIG")->GetAsLargeInt(), 5);   // back where it was

    EXPECT_FALSE(Query->ProviderUpdateRecord(ukModify, delta(Variant(99), "x")));
    EXPECT_TRUE(Query->ProviderUpdateRecord(ukDelete, delta(Variant(5), "")));
    EXPECT_EQ(DoubleServer().Calls("Post").back(), "Post Deleted 5,five");

    TProviderDelta insert = delta(Variant::Null(), "new");
    insert.Fields[0].NewValue = Variant(static_cast<int64_t>(8));
    insert.Fields[0].NewValueAssigned = true;
    DoubleServer().FailOn = "Post Inserted";
    EXPECT_FALSE(Query->ProviderUpdateRecord(ukInsert, insert));   // swallowed
    EXPECT_EQ(Query->GetState(), dsBrowse);
    DoubleServer().FailOn.clear();
    EXPECT_TRUE(Query->ProviderUpdateRecord(ukInsert, insert));
    EXPECT_EQ(DoubleServer().Calls("Post").back(), "Post Inserted 8,new");

    // A closed dataset opens for the update and closes again.
    Query->Close();
    EXPECT_TRUE(Query->ProviderUpdateRecord(ukModify, delta(bigKey, "again")));
    EXPECT_FALSE(Query->GetActive());
}

TEST_F(DsAbstractDatasetTest, ANewDetailRecordTakesTheMastersLinkedValues) {
    DoubleServer().SetTable({{"MATRICULA", stLong}}, {{DInt((1LL << 32) + 5)}});
    TDsQuery master(nullptr);
    master.SetConnection(Connection.get());
    master.GetSQL()->SetText("SELECT MATRICULA FROM M");
    master.Open();
    TDataSource source(nullptr);
    source.SetDataSet(&master);

    // A text column linked to a large-integer master field.
    DoubleServer().SetTable({{"MATRICULA", stString, 20}, {"NOTE", stString, 20}},
                            {{DText("4294967301"), DText("mine")}, {DText("5"), DText("other")}});
    Query->SetMasterSource(&source);
    Query->SetMasterFields("MATRICULA");
    Query->SetLinkedFields("MATRICULA");
    OpenSQL("SELECT MATRICULA, NOTE FROM D");
    EXPECT_EQ(Query->GetRecordCount(), 1);
    EXPECT_EQ(Query->FieldByName("NOTE")->GetAsString(), "mine");

    Query->Append();
    EXPECT_EQ(Query->FieldByName("MATRICULA")->GetAsString(), "4294967301");
    Query->FieldByName("NOTE")->SetAsString("new");
    Query->Post();
    EXPECT_EQ(Query->GetRecordCount(), 2);
    Query->Close();
}

// With a window of records, as a grid keeps, the query's cursor stays on the
// last record fetched while another record of the window is active: a change
// to that record reaches its own row, over fetched (packed) rows as over
// rows made in memory, and scrolling on goes on from the window's edge.
TEST_F(DsAbstractDatasetTest, ChangesInsideAWindowOfRecordsReachTheirOwnRows) {
    for (const bool fetched : {false, true}) {
        SCOPED_TRACE(fetched ? "fetched rows" : "rows in memory");
        DoubleServer().Reset();
        DoubleServer().FetchedRows = fetched;
        NumberedRows(8);
        Query = std::make_unique<TDsQuery>(nullptr);
        Query->SetConnection(Connection.get());
        TDataSource source(nullptr);
        source.SetDataSet(Query.get());
        TDataLink window;
        window.SetBufferCount(3);
        window.SetDataSource(&source);
        OpenSQL("SELECT ID, NAME FROM T");
        Query->MoveBy(4);   // records 3 to 5 shown
        Query->Prior();
        EXPECT_EQ(Id(), 4);
        Query->Edit();
        Query->FieldByName("NAME")->SetAsString("four");
        Query->Post();
        Query->Prior();
        Query->Delete();
        EXPECT_EQ(Id(), 4);
        Query->MoveBy(2);
        EXPECT_EQ(Id(), 6);
        EXPECT_EQ(Query->GetRecNo(), 5);
        EXPECT_EQ(DoubleServer().Calls("Post"),
                  (std::vector<std::string>{"Post Modified 4,four", "Post Deleted 3,n3"}));
        EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2, 4, 5, 6, 7, 8}));
        std::vector<std::string> names;
        for (Query->First(); !Query->GetEof(); Query->Next())
            names.push_back(Query->FieldByName("NAME")->GetAsString());
        EXPECT_EQ(names, (std::vector<std::string>{"n1", "n2", "four", "n5", "n6", "n7", "n8"}));
        window.SetDataSource(nullptr);
        Query->Close();
    }
}

// Scrolling on through a query's rows one at a time, as a loop without
// controls does, reads every row once and in order whatever changes how the
// next row is fetched part way (the busy cursor, a step back, a filter that
// keeps every row or hides one, a row deleted, a refresh, a window of records),
// over fetched (packed) rows as over rows made in memory.
TEST_F(DsAbstractDatasetTest, ScrollingOnReadsEveryRowWhateverChangesPartWay) {
    struct Case {
        const char* Name;
        std::function<void(TDsQuery&)> AtThree;
        std::vector<int32_t> Ids;
    };
    TDataSource source(nullptr);
    TDataLink window;
    window.SetBufferCount(3);
    const std::vector<int32_t> all{1, 2, 3, 4, 5, 6, 7};
    const std::vector<Case> cases{
        {"nothing", [](TDsQuery&) {}, all},
        {"busy cursor", [this](TDsQuery&) { Connection->SetSQLHourGlass(true); }, all},
        {"a step back",
         [](TDsQuery& Q) {
             Q.Prior();
             Q.Next();
         },
         all},
        {"filter keeping every row",
         [](TDsQuery& Q) {
             Q.SetFilter("ID > 0");
             Q.SetFiltered(true);
         },
         all},
        {"filter hiding a row",
         [](TDsQuery& Q) {
             Q.SetFilter("ID <> 5");
             Q.SetFiltered(true);
         },
         {1, 2, 3, 4, 6, 7}},
        {"row deleted", [](TDsQuery& Q) { Q.Delete(); }, {1, 2, 4, 5, 6, 7}},
        {"refresh", [](TDsQuery& Q) { Q.Refresh(); }, all},
        {"window of records", [&](TDsQuery& Q) { window.SetDataSource(&source); }, all},
    };
    for (const bool fetched : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (fetched ? ", fetched rows" : ", rows in memory"));
            DoubleServer().Reset();
            DoubleServer().FetchedRows = fetched;
            NumberedRows(7);
            Connection->SetSQLHourGlass(false);
            Query = std::make_unique<TDsQuery>(nullptr);
            Query->SetConnection(Connection.get());
            source.SetDataSet(Query.get());
            OpenSQL("SELECT ID, NAME FROM T");
            std::vector<int32_t> ids;
            for (; !Query->GetEof(); Query->Next()) {
                // The name read with the id: the record shows one row whole.
                ASSERT_EQ(Query->FieldByName("NAME")->GetAsString(), "n" + std::to_string(Id()));
                if (Id() == 3 && ids.size() == 2) c.AtThree(*Query);
                ids.push_back(Id());
            }
            EXPECT_EQ(ids, c.Ids);
            EXPECT_EQ(Id(), c.Ids.back());
            EXPECT_EQ(Query->GetRecNo(), static_cast<int>(c.Ids.size()));
            window.SetDataSource(nullptr);
            source.SetDataSet(nullptr);
            Query->Close();
        }
    Connection->SetSQLHourGlass(false);
}

// A query over a cache that fetched its rows (stored packed) reads, finds,
// sorts and changes them as one over rows made in memory.
TEST_F(DsAbstractDatasetTest, FetchedRowsAreReadSearchedSortedAndChangedAlike) {
    const auto transcript = [this](bool Fetched) {
        DoubleServer().Reset();
        DoubleServer().FetchedRows = Fetched;
        DoubleServer().SetTable(
            {{"ID", stInteger}, {"NAME", stString, 40}, {"WIDE", stUnicodeString, 10},
             {"NOTE", stAsciiStream}},
            {{DInt(1), DText("carla"), DWide(u"ç1"), DText("nota 1")},
             {DInt(2), DText("ana"), DNull(), DText("nota 2")},
             {DInt(3), DText("bruno"), DWide(u"ü3"), DNull()},
             {DInt(4), DNull(), DWide(u"x"), DText("nota 4")}});
        Query = std::make_unique<TDsQuery>(nullptr);
        Query->SetConnection(Connection.get());
        OpenSQL("SELECT ID, NAME, WIDE, NOTE FROM T");
        std::vector<std::string> lines;
        const auto rows = [&](const std::string& Title) {
            std::string line = Title + ":";
            for (Query->First(); !Query->GetEof(); Query->Next()) {
                line += " " + std::to_string(Id());
                for (const char* name : {"NAME", "WIDE", "NOTE"}) {
                    TField* field = Query->FieldByName(name);
                    line += "|" + (field->IsNull() ? std::string("null") : field->GetAsString());
                }
            }
            lines.push_back(line);
        };
        const auto locate = [&](const char* Fields, const Variant& Value, TLocateOptions Options) {
            lines.push_back(std::string("locate ") + Fields + ": " +
                            (Query->Locate(Fields, Value, Options) ? std::to_string(Id())
                                                                   : std::string("none")));
        };
        rows("fetched");
        locate("NAME", Variant("bruno"), {});
        locate("WIDE", Variant(u"ç1"), {});
        locate("NAME", Variant("BR"), {loCaseInsensitive, loPartialKey});
        locate("NAME", Variant::Null(), {});
        Query->SetSortedFields("NAME");
        rows("by name");
        Query->SetSortedFields("WIDE DESC");
        rows("by wide, descending");
        Query->SetSortedFields("");

        Query->Locate("ID", Variant(2), {});
        Query->Edit();
        Query->FieldByName("NAME")->SetAsString(std::string(40, 'z'));
        Query->FieldByName("WIDE")->SetAsString("wide, long");
        Query->Post();
        Query->Locate("ID", Variant(1), {});
        Query->Edit();
        Query->FieldByName("NAME")->SetAsString("dropped");
        Query->Cancel();
        Query->Locate("ID", Variant(3), {});
        Query->Delete();
        InsertRow(5, "eva");
        rows("changed");
        Query->SetSortedFields("NAME DESC");
        rows("changed, by name descending");
        locate("NAME", Variant(std::string(40, 'z')), {});
        for (const std::string& post : DoubleServer().Calls("Post")) lines.push_back(post);
        Query->Close();
        return lines;
    };
    const std::vector<std::string> made = transcript(false);
    EXPECT_EQ(transcript(true), made);
    EXPECT_EQ(made.front(),
              "fetched: 1|carla|ç1|nota 1 2|ana|null|nota 2 3|bruno|ü3|null 4|null|x|nota 4");
    EXPECT_EQ(made[1], "locate NAME: 3");
    EXPECT_EQ(made[3], "locate NAME: 3");
}

// Records read from fetched rows point at the texts the cache keeps; they
// read right after the cache is replaced by a refresh, in the record, the
// old and the new value, and after the cache is gone.
TEST_F(DsAbstractDatasetTest, RecordsReadTheirTextsAfterTheFetchedRowsAreReplaced) {
    DoubleServer().FetchedRows = true;
    const auto table = [](const std::string& Word) {
        DoubleServer().SetTable({{"ID", stInteger}, {"NOTE", stAsciiStream}},
                                {{DInt(1), DText(Word + " 1")}, {DInt(2), DText(Word + " 2")}});
    };
    table("nota");
    Query = std::make_unique<TDsQuery>(nullptr);
    Query->SetConnection(Connection.get());
    OpenSQL("SELECT ID, NOTE FROM T");
    Query->Next();
    TField* note = Query->FieldByName("NOTE");
    EXPECT_EQ(note->GetAsString(), "nota 2");
    EXPECT_EQ(note->GetOldValue().ToString(), "nota 2");
    table("nova");
    Query->Refresh();
    EXPECT_EQ(Id(), 2);
    EXPECT_EQ(note->GetAsString(), "nova 2");
    EXPECT_EQ(note->GetOldValue().ToString(), "nova 2");
    Query->First();
    EXPECT_EQ(note->GetAsString(), "nova 1");
    Query->Close();
}

// Records of a cache's packed rows read them where the cache keeps them;
// whatever the record is read through, and whatever is done with it, it
// reads as a record copied from rows that are not packed: every value whole
// (extreme keys, decimals of every width, the first and the last day, texts
// with zero bytes, emoji and of every length, blobs kept with the row and
// apart), while browsing, filtering, going to a bookmark, editing,
// cancelling, inserting, after a delete that failed and after a refresh.
TEST_F(DsAbstractDatasetTest, RecordsOfPackedRowsReadAsCopiedOnes) {
    const std::string zeroes("a\0b\0c", 5);
    const std::string long300(300, 'x');
    const std::string blob3000(3000, 'B');
    const auto transcript = [this, &zeroes, &long300, &blob3000](bool Fetched) {
        DoubleServer().Reset();
        DoubleServer().FetchedRows = Fetched;
        DoubleServer().SetTable(
            {{"ID", stLong}, {"AMOUNT", stBigDecimal}, {"DAY", stDate}, {"STAMP", stTimestamp},
             {"NAME", stString, 400}, {"NOTE", stAsciiStream}, {"N", stInteger}, {"F", stDouble}},
            {{DInt(INT64_MAX), DText("99999999999999999999999999999999999999"), DDate(-693593),
              DDate(2958465.99999), DText(zeroes + "😀"), DText(blob3000), DNull(), DFloat(-0.5)},
             {DInt(INT64_MIN), DText("-0.01"), DDate(2958465), DDate(-693593.5), DText(long300),
              DText("nota 😀"), DInt(0), DNull()},
             {DInt(3), DText("12345678901234567.89"), DNull(), DNull(), DNull(), DNull(), DInt(7),
              DFloat(1e300)},
             {DInt(4), DText("1.5"), DDate(0), DDate(0.25), DText(""), DText(""), DInt(-1),
              DFloat(0)}});
        Query = std::make_unique<TDsQuery>(nullptr);
        Query->SetConnection(Connection.get());
        OpenSQL("SELECT ID, AMOUNT, DAY, STAMP, NAME, NOTE, N, F FROM T");
        std::vector<std::string> lines;
        // Every field of the record, each way it can be read.
        const auto record = [&](const std::string& Title) {
            std::string line = Title + ":";
            for (int i = 0; i < Query->GetFieldCount(); ++i) {
                TField* field = Query->GetFields()->GetField(i);
                char number[64];
                std::snprintf(number, sizeof(number), "%.17g",
                              field->IsNull() || field->IsBlob() || field->GetDataType() == ftString
                                  ? 0.0
                                  : field->GetAsFloat());
                line += " " + field->GetFieldName() + "=" + (field->IsNull() ? "null" : "") + "[" +
                        HexOf(field->GetAsString()) + "|" + field->GetDisplayText() + "|" + number +
                        "|" + HexOf(field->GetAsVariant().ToString()) + "|" +
                        HexOf(field->GetOldValue().ToString()) + "]";
            }
            lines.push_back(line);
        };
        const auto all = [&](const std::string& Title) {
            for (Query->First(); !Query->GetEof(); Query->Next()) record(Title);
        };
        all("browsed");
        Query->Last();
        for (; !Query->GetBof(); Query->Prior()) record("backwards");

        Query->Locate("ID", Variant(3), {});
        const TBookmark bookmark = Query->GetBookmark();
        Query->First();
        Query->GotoBookmark(bookmark);
        record("bookmark");

        Query->OnFilterRecord = [&](TDataSet*, bool& Accept) {
            record("filtering");
            Accept = !Query->FieldByName("N")->IsNull();
        };
        Query->SetFiltered(true);
        all("filtered");
        Query->SetFiltered(false);
        Query->OnFilterRecord = nullptr;

        Query->Locate("ID", Variant(INT64_MIN), {});
        Query->Edit();
        record("editing");
        Query->FieldByName("N")->SetAsInteger(42);
        Query->FieldByName("NAME")->SetAsString("changed 😀");
        record("edited");
        Query->Cancel();
        record("cancelled");
        Query->Edit();
        Query->FieldByName("NOTE")->SetAsString("nova nota");
        Query->FieldByName("AMOUNT")->SetAsString("-12345678901234567890,125");
        Query->Post();
        record("posted");
        Query->Insert();
        Query->FieldByName("ID")->SetAsLargeInt(5);
        Query->FieldByName("NAME")->SetAsString("inserted 😀");
        record("inserting");
        Query->Post();
        all("after the insert");

        // A packed row: the cache clears it as it takes the row apart.
        Query->Locate("ID", Variant(4), {});
        DoubleServer().FailOn = "Post Deleted";
        try {
            Query->Delete();
            ADD_FAILURE() << "no error";
        } catch (const EDsDatabaseError&) {
        }
        DoubleServer().FailOn.clear();
        record("delete failed");
        Query->Delete();
        record("deleted");
        Query->Refresh();
        all("refreshed");
        for (const std::string& post : DoubleServer().Calls("Post")) lines.push_back(HexOf(post));
        Query->Close();
        return lines;
    };
    const std::vector<std::string> copied = transcript(false);
    EXPECT_EQ(transcript(true), copied);
    // The values themselves, as a copy reads them.
    ASSERT_FALSE(copied.empty());
    EXPECT_NE(copied.front().find("ID=[39323233333732303336383534373735383037|"), std::string::npos)
        << copied.front();
    EXPECT_NE(copied.front().find(HexOf(zeroes + "😀")), std::string::npos) << copied.front();
}

// Searches and filters over a cache read the cells straight from its stored
// rows, packed as fetched or full once edited. Every integer kind, doubles,
// nulls, keys of two fields, edited, inserted and deleted rows (shown or
// not) must give what the rows' values say.
TEST_F(DsAbstractDatasetTest, LocateAndFilterReadStoredRowsAsTheirValuesSay) {
    struct TRow {
        int32_t Id;
        int16_t Small;
        int64_t Big;
        std::optional<int32_t> N;
        std::optional<double> F;
        bool Deleted = false;
    };
    std::vector<TRow> model;
    std::vector<std::vector<TDsVariant>> rows;
    for (int32_t i = 1; i <= 40; ++i) {
        TRow row{i, static_cast<int16_t>(i % 7 - 3), i * 1000000007LL, std::nullopt, std::nullopt};
        if (i % 3 != 0) row.N = i % 10;
        if (i % 4 != 0) row.F = i / 4.0;
        model.push_back(row);
        rows.push_back({DInt(row.Id), DInt(row.Small), DInt(row.Big), row.N ? DInt(*row.N) : DNull(),
                        row.F ? DFloat(*row.F) : DNull(), DText("n" + std::to_string(i))});
    }
    DoubleServer().FetchedRows = true;
    DoubleServer().SetTable({{"ID", stInteger},
                             {"SMALL", stShort},
                             {"BIG", stLong},
                             {"N", stInteger},
                             {"F", stDouble},
                             {"NAME", stString, 20}},
                            std::move(rows));
    OpenSQL("SELECT ID, SMALL, BIG, N, F, NAME FROM T");
    Query->SetCachedUpdates(true);
    // Row 5 edited (stored in full), 8 deleted, 100 added at the end.
    ASSERT_TRUE(Query->Locate("ID", Variant(5), {}));
    Query->Edit();
    Query->FieldByName("N")->SetAsInteger(99);
    Query->FieldByName("F")->Clear();
    Query->Post();
    model[4].N = 99;
    model[4].F.reset();
    ASSERT_TRUE(Query->Locate("ID", Variant(8), {}));
    Query->Delete();
    model[7].Deleted = true;
    Query->Append();
    Query->FieldByName("ID")->SetAsInteger(100);
    Query->FieldByName("SMALL")->SetAsInteger(-3);
    Query->FieldByName("BIG")->SetAsLargeInt(-5);
    Query->FieldByName("N")->SetAsInteger(7);
    Query->Post();
    model.push_back({100, -3, -5, 7, std::nullopt});

    for (const bool showDeleted : {false, true}) {
        SCOPED_TRACE(showDeleted ? "deleted rows shown" : "deleted rows hidden");
        TUpdateStatusSet shown{usUnmodified, usModified, usInserted};
        if (showDeleted) shown.Include(usDeleted);
        Query->SetShowRecordTypes(shown);
        std::vector<TRow> visible;
        for (const TRow& row : model)
            if (showDeleted || !row.Deleted) visible.push_back(row);
        std::vector<int32_t> order;
        for (const TRow& row : visible) order.push_back(row.Id);
        ASSERT_EQ(Ids(), order);

        struct TSearch {
            const char* Fields;
            Variant Key;
            std::function<bool(const TRow&)> Matches;
        };
        const TSearch searches[] = {
            {"ID", Variant(37), [](const TRow& r) { return r.Id == 37; }},
            {"ID", Variant(8), [](const TRow& r) { return r.Id == 8; }},
            {"ID", Variant(100), [](const TRow& r) { return r.Id == 100; }},
            {"ID", Variant(12345), [](const TRow&) { return false; }},
            {"N", Variant::Null(), [](const TRow& r) { return !r.N; }},
            {"N", Variant(99), [](const TRow& r) { return r.N == 99; }},
            {"N", Variant("7"), [](const TRow& r) { return r.N == 7; }},
            // A null cell is no zero: row 3 (null) comes before row 10 (0).
            {"N", Variant(0), [](const TRow& r) { return r.N == 0; }},
            {"SMALL;N", Variant::ArrayOf({Variant(0), Variant(0)}),
             [](const TRow& r) { return r.Small == 0 && r.N == 0; }},
            {"SMALL", Variant(-3), [](const TRow& r) { return r.Small == -3; }},
            {"BIG", Variant(23 * 1000000007LL), [](const TRow& r) { return r.Big == 23 * 1000000007LL; }},
            {"SMALL;N", Variant::ArrayOf({Variant(1), Variant(4)}),
             [](const TRow& r) { return r.Small == 1 && r.N == 4; }},
            {"N;ID", Variant::ArrayOf({Variant::Null(), Variant(9)}),
             [](const TRow& r) { return !r.N && r.Id == 9; }},
        };
        for (const TSearch& search : searches) {
            SCOPED_TRACE(std::string("locate ") + search.Fields + " " +
                         (search.Key.IsArray() ? std::string("[...]") : VarToStr(search.Key)));
            const auto it = std::find_if(visible.begin(), visible.end(), search.Matches);
            Query->First();
            EXPECT_EQ(Query->Locate(search.Fields, search.Key, {}), it != visible.end());
            if (it != visible.end()) {
                EXPECT_EQ(Id(), it->Id);
            }
        }

        // A null on the left of a comparison is below every value.
        struct TFilter {
            const char* Text;
            std::function<bool(const TRow&)> Passes;
        };
        const TFilter filters[] = {
            {"N > 5", [](const TRow& r) { return r.N && *r.N > 5; }},
            {"N <= 2", [](const TRow& r) { return !r.N || *r.N <= 2; }},
            {"SMALL = 2", [](const TRow& r) { return r.Small == 2; }},
            {"BIG > 2000000000 * 15", [](const TRow& r) { return r.Big > 30000000000LL; }},
            {"F >= 2.5", [](const TRow& r) { return r.F && *r.F >= 2.5; }},
            {"N IS NULL OR F < 1", [](const TRow& r) { return !r.N || !r.F || *r.F < 1; }},
            {"N > 5 AND ID < 30", [](const TRow& r) { return r.N && *r.N > 5 && r.Id < 30; }},
            {"NAME = 'n7' OR N = 99", [](const TRow& r) { return r.Id == 7 || r.N == 99; }},
        };
        for (const TFilter& filter : filters) {
            SCOPED_TRACE(filter.Text);
            std::vector<int32_t> passing;
            for (const TRow& row : visible)
                if (filter.Passes(row)) passing.push_back(row.Id);
            Query->SetFilter(filter.Text);
            Query->SetFiltered(true);
            EXPECT_EQ(Ids(), passing);
            EXPECT_EQ(Query->GetRecordCount(), static_cast<int32_t>(passing.size()));
            Query->SetFiltered(false);
        }
    }
}

// A driver whose texts may be longer than their columns declare: the
// dataset reads the rows before it makes its fields, each as wide as the
// longest value of its column, and no value is cut on its way to a field,
// to the resolver or back. A text typed longer than any read makes the
// cache lay its rows out again while the dataset reads them in place; the
// dataset then reads them field by field, whole.
TEST_F(DsAbstractDatasetTest, TextsLongerThanTheirColumnsTravelWhole) {
    const std::string longest(300, 'L');
    std::string emoji;
    for (int i = 0; i < 20; ++i) emoji += "😀";
    DoubleServer().FetchedRows = true;
    DoubleServer().LongValues = true;
    DoubleServer().SetTable({{"ID", stInteger}, {"T", stString, 4}, {"N", stString, 10}},
                            {{DInt(1), DText("ab"), DText("um")},
                             {DInt(2), DText(emoji), DText("dois")},
                             {DInt(3), DText(longest), DText("tres")},
                             {DInt(4), DNull(), DText("quatro")}});
    OpenSQL("SELECT ID, T, N FROM T");
    TField* t = Query->FieldByName("T");
    EXPECT_GE(t->GetSize(), static_cast<int32_t>(longest.size()));
    const std::vector<std::string> texts = {"ab", emoji, longest, ""};
    for (Query->First(); !Query->GetEof(); Query->Next())
        EXPECT_EQ(t->GetAsString(), texts[static_cast<size_t>(Id() - 1)]) << Id();

    // Another column edited: the resolver gets the whole text.
    Query->Locate("ID", Variant(2), TLocateOptions{});
    Query->Edit();
    Query->FieldByName("N")->SetAsString("DOIS");
    Query->Post();
    EXPECT_EQ(DoubleServer().Calls("Post").back(), "Post Modified 2," + emoji + ",DOIS");
    // The text itself, in as many characters as the field holds but in
    // more bytes than any read: as typed.
    std::string typed(100, 'x');
    for (int i = 0; i < 100; ++i) typed += "😀";
    ASSERT_LE(100 + 100, t->GetSize());
    Query->Locate("ID", Variant(3), TLocateOptions{});
    Query->Edit();
    t->SetAsString(typed);
    Query->Post();
    EXPECT_EQ(DoubleServer().Calls("Post").back(), "Post Modified 3," + typed + ",tres");
    EXPECT_EQ(t->GetAsString(), typed);
    std::vector<std::string> read;
    for (Query->First(); !Query->GetEof(); Query->Next()) read.push_back(t->GetAsString());
    EXPECT_EQ(read, (std::vector<std::string>{"ab", emoji, typed, ""}));
    Query->Close();
}


// A wide text field longer than its size is refused by name and the field
// keeps its value, where the record kept its first characters and the post
// stored them.
TEST_F(DsAbstractDatasetTest, WideTextsWiderThanTheirFieldAreRefusedAndTheValueStays) {
    DoubleServer().SetTable({{"ID", stInteger}, {"W", stUnicodeString, 4}}, {{DInt(1), DWide(u"ab")}});
    OpenSQL("SELECT ID, W FROM T");
    TField* w = Query->FieldByName("W");
    ASSERT_EQ(w->GetDataType(), ftWideString);
    ASSERT_EQ(w->GetSize(), 4);
    struct Case {
        const char* Text;
        bool Fits;
    };
    const Case cases[] = {{"abcd", true}, {"abcde", false}, {"ação", true}, {"açãoé", false}, {"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Query->Edit();
        w->SetAsString("zz");
        if (c.Fits) {
            w->SetAsString(c.Text);
        } else {
            try {
                w->SetAsString(c.Text);
                ADD_FAILURE() << "no error";
            } catch (const EDatabaseError& e) {
                EXPECT_NE(std::string(e.what()).find("'W'"), std::string::npos) << e.what();
            }
            EXPECT_THROW(w->SetAsVariant(Variant(Utf8ToUtf16(c.Text))), EDatabaseError);
        }
        Query->Post();
        const std::string stored = c.Fits ? c.Text : "zz";
        EXPECT_EQ(w->GetAsString(), stored);
        EXPECT_EQ(DoubleServer().Calls("Post").back(), "Post Modified 1," + stored);
    }
}


// The rows a result set keeps hold a wide text in the 16-bit units its
// column declares, an emoji taking two: a text of as many characters as the
// field holds but of more units than the column is refused at the post by
// the field's name, the record still in edit, where it was stored cut (an
// emoji halved).
TEST_F(DsAbstractDatasetTest, AWideTextOfMoreUnitsThanItsColumnIsRefusedAtThePost) {
    for (const bool fetched : {false, true}) {
        SCOPED_TRACE(fetched ? "fetched" : "in memory");
        DoubleServer().Reset();
        DoubleServer().FetchedRows = fetched;
        DoubleServer().SetTable({{"ID", stInteger}, {"W", stUnicodeString, 4}}, {{DInt(1), DWide(u"ab")}});
        Query = std::make_unique<TDsQuery>(nullptr);
        Query->SetConnection(Connection.get());
        OpenSQL("SELECT ID, W FROM T");
        TField* w = Query->FieldByName("W");
        for (const char* text : {"😀😀😀😀", "abc😀", "😀😀😀"}) {
            SCOPED_TRACE(text);
            Query->Edit();
            w->SetAsString(text);
            try {
                Query->Post();
                ADD_FAILURE() << "no error";
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(std::string(e.what()), Format(SFieldTextTooLong, "W", 4));
            }
            EXPECT_EQ(Query->GetState(), dsEdit);
            Query->Cancel();
            EXPECT_EQ(w->GetAsString(), "ab");
        }
        for (const char* text : {"ab😀", "😀😀", "abcd"}) {
            SCOPED_TRACE(text);
            Query->Edit();
            w->SetAsString(text);
            Query->Post();
            EXPECT_EQ(DoubleServer().Calls("Post").back(), std::string("Post Modified 1,") + text);
            EXPECT_EQ(w->GetAsString(), text);
        }
        Query.reset();
    }
}


// A cache that lays its rows out again while a dataset reads them in place
// (a value longer than its column's room from a driver that declares its
// lengths binding): the dataset stops copying rows as blocks of the old
// layout and reads the rest field by field. Run apart: a block copy of the
// wrong layout would write past the record.
TEST_F(DsAbstractDatasetTest, ACacheLaidOutAgainIsReadFieldByField) {
    EXPECT_EXIT(
        {
            DoubleServer().FetchedRows = true;
            DoubleServer().SetTable({{"ID", stInteger}, {"T", stString, 4}, {"N", stString, 10}},
                                    {{DInt(1), DText("ab"), DText("um")},
                                     {DInt(2), DText("cdef"), DText("dois")},
                                     {DInt(3), DText(std::string(20000, 'L')), DText("tres")},
                                     {DInt(4), DText("gh"), DText("quatro")}});
            OpenSQL("SELECT ID, T, N FROM T");
            std::string read;
            for (Query->First(); !Query->GetEof(); Query->Next())
                read += Query->FieldByName("T")->GetAsString() + "," + Query->FieldByName("N")->GetAsString() + ";";
            Query->Close();
            // The field is as wide as its column declares.
            std::exit(read == "ab,um;cdef,dois;LLLL,tres;gh,quatro;" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Blob fields of every blob type read and change the stream columns under
// them, zero bytes and all, in rows fetched and made in memory alike.
TEST_F(DsAbstractDatasetTest, BlobFieldsOfEveryBlobTypeReadAndChangeTheirStreams) {
    const std::string bytes("\x01\0\xff\0z", 5);
    const std::string text("nota\0😀", 9);
    const std::string changed("new\0", 4);
    for (const bool fetched : {false, true}) {
        for (const TFieldType type : {ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
                                      ftTypedBinary, ftOraBlob, ftOraClob}) {
            SCOPED_TRACE(std::string(fetched ? "fetched, " : "in memory, ") + "type " +
                         std::to_string(static_cast<int>(type)));
            DoubleServer().Reset();
            DoubleServer().FetchedRows = fetched;
            DoubleServer().SetTable({{"ID", stInteger}, {"DATA", stBinaryStream}, {"NOTE", stAsciiStream}},
                                    {{DInt(1), DText(bytes), DText(text)}, {DInt(2), DNull(), DNull()}});
            Query = std::make_unique<TDsQuery>(nullptr);
            Query->SetConnection(Connection.get());
            auto* id = new TIntegerField(Query.get());
            id->SetFieldName("ID");
            id->SetDataSet(Query.get());
            auto* data = new TBlobField(Query.get());
            data->SetFieldName("DATA");
            data->SetBlobType(type);
            data->SetDataSet(Query.get());
            auto* note = new TBlobField(Query.get());
            note->SetFieldName("NOTE");
            note->SetBlobType(type);
            note->SetDataSet(Query.get());
            OpenSQL("SELECT ID, DATA, NOTE FROM T");

            EXPECT_FALSE(data->IsNull());
            EXPECT_EQ(HexOf(data->GetAsString()), HexOf(bytes));
            EXPECT_EQ(HexOf(note->GetAsString()), HexOf(text));
            Query->Next();
            EXPECT_TRUE(data->IsNull());
            EXPECT_EQ(data->GetAsString(), "");

            Query->First();
            Query->Edit();
            data->SetAsString(changed);
            EXPECT_EQ(HexOf(data->GetAsString()), HexOf(changed));
            EXPECT_EQ(HexOf(note->GetAsString()), HexOf(text));
            Query->Cancel();
            EXPECT_EQ(HexOf(data->GetAsString()), HexOf(bytes));

            // Posted, the new bytes are what the row holds and what the
            // server is sent.
            Query->Edit();
            data->SetAsString(changed);
            Query->Post();
            EXPECT_EQ(HexOf(data->GetAsString()), HexOf(changed));
            EXPECT_EQ(HexOf(note->GetAsString()), HexOf(text));
            EXPECT_EQ(DoubleServer().Calls("Post"), std::vector<std::string>{"Post Modified 1," + changed + "," + text});
        }
    }
}

// A field made narrower than its column (a persistent field of a smaller
// size) shows the first characters of a longer stored text; an edit of
// another column leaves the stored text whole, where the post wrote it cut
// from the rows the dataset fetched. The field itself, written, stores what
// is written.
TEST_F(DsAbstractDatasetTest, ATextLongerThanItsFieldStaysWholeWhenAnotherColumnIsEdited) {
    for (const bool fetched : {false, true}) {
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(std::string(fetched ? "fetched" : "in memory") + (wide ? ", wide" : ""));
            DoubleServer().Reset();
            DoubleServer().FetchedRows = fetched;
            const auto text = [wide](const std::string& Text) { return wide ? DWide(Utf8ToUtf16(Text)) : DText(Text); };
            DoubleServer().SetTable({{"ID", stInteger}, {"NAME", wide ? stUnicodeString : stString, 40}, {"N", stString, 10}},
                                    {{DInt(1), text("abcdefghijklmnopqrstuvwxyzàéîõü"), DText("um")},
                                     {DInt(2), text("abç"), DText("dois")}});
            Query = std::make_unique<TDsQuery>(nullptr);
            Query->SetConnection(Connection.get());
            Query->SetWhereMode(wmWhereAll);
            const auto persist = [this](TField* Field, const char* Name, int32_t Size) {
                Field->SetFieldName(Name);
                if (Size > 0) Field->SetSize(Size);
                Field->SetDataSet(Query.get());
                return Field;
            };
            persist(new TIntegerField(Query.get()), "ID", 0);
            TField* name = persist(wide ? static_cast<TField*>(new TWideStringField(Query.get()))
                                        : new TStringField(Query.get()),
                                   "NAME", 4);
            TField* n = persist(new TStringField(Query.get()), "N", 10);
            OpenSQL("SELECT ID, NAME, N FROM T");
            EXPECT_EQ(name->GetAsString().substr(0, 4), "abcd");
            Query->Edit();
            n->SetAsString("UM");
            Query->Post();
            EXPECT_EQ(DoubleServer().Calls("Post").back(), "Post Modified 1,abcdefghijklmnopqrstuvwxyzàéîõü,UM");
            EXPECT_EQ(name->GetAsString().substr(0, 4), "abcd");
            // Again, the row read anew from the rows kept.
            Query->Next();
            Query->Prior();
            Query->Edit();
            n->SetAsString("Um");
            Query->Post();
            EXPECT_EQ(DoubleServer().Calls("Post").back(), "Post Modified 1,abcdefghijklmnopqrstuvwxyzàéîõü,Um");
            Query->Edit();
            name->SetAsString("novo");
            Query->Post();
            EXPECT_EQ(DoubleServer().Calls("Post").back(), "Post Modified 1,novo,Um");
            Query->Next();
            Query->Edit();
            n->SetAsString("DOIS");
            Query->Post();
            EXPECT_EQ(DoubleServer().Calls("Post").back(), "Post Modified 2,abç,DOIS");
            Query.reset();
        }
    }
}

// A function's name without its brackets is read as a name, which no field
// gives a value: it is refused as any name that is no field, where it was
// null in every row ("ID > PI" showed nothing, without a word). Called, it
// is the function; a field of that name is the field.
TEST_F(DsAbstractDatasetTest, AFunctionNamedWithoutItsBracketsInAFilterIsRefused) {
    DoubleServer().SetTable({{"ID", stInteger}, {"E", stInteger}},
                            {{DInt(1), DInt(5)}, {DInt(3), DInt(2)}, {DInt(4), DInt(1)}});
    OpenSQL("SELECT ID, E FROM T");
    Query->SetFiltered(true);
    struct Case {
        const char* Filter;
        const char* Refused;   // the name refused, or null
        std::vector<int32_t> Shown;
    };
    const Case cases[] = {
        {"ID > PI", "PI", {}},
        {"ID > pi", "PI", {}},
        {"ID > PI() OR ID < ABS", "ABS", {}},
        {"ID < NOW", "NOW", {}},
        {"ID > PI()", nullptr, {4}},
        {"ID > pi() - 2 AND ABS(-1) = 1", nullptr, {3, 4}},
        {"E > ID", nullptr, {1}},
        {"E() > ID", nullptr, {1}},
    };
    Query->SetFilter("ID <> 3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Filter);
        if (c.Refused) {
            try {
                Query->SetFilter(c.Filter);
                ADD_FAILURE() << "no error";
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(std::string(e.what()), Format(SFieldNotFound, c.Refused));
            }
            EXPECT_EQ(Query->GetFilter(), "ID <> 3");
            EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 4}));
            continue;
        }
        Query->SetFilter(c.Filter);
        EXPECT_EQ(Ids(), c.Shown);
        Query->SetFilter("ID <> 3");
    }
}
