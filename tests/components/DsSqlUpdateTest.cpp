// The update SQL component on the driver double: its parameters, what each
// statement is bound to, the statement events, the refresh of a posted row
// and its ties to the dataset.
#include <gtest/gtest.h>

#include "DriverDouble.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "components/DsSequence.h"
#include "components/DsSqlUpdate.h"
#include "dbc/DsMessages.h"
#include "support/ChildProcess.h"

namespace {

class DsSqlUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterDriverDouble();
        DoubleServer().Reset();
        Connection = std::make_unique<TDsConnection>(nullptr);
        Connection->SetProtocol("dsdouble");
        Query = std::make_unique<TDsQuery>(nullptr);
        Query->SetConnection(Connection.get());
        Update = std::make_unique<TDsUpdateSQL>(nullptr);
        DoubleServer().SetTable({{"ID", stInteger}, {"NAME", stString, 20}},
                                {{DInt(1), DText("n1")}, {DInt(2), DText("n2")}});
    }
    void TearDown() override {
        Query.reset();
        Update.reset();
        Connection.reset();
    }

    void Open() {
        Query->SetUpdateObject(Update.get());
        Query->GetSQL()->SetText("SELECT ID, NAME FROM T");
        Query->Open();
    }
    void EditFirst(int32_t NewId, const std::string& NewName) {
        Query->First();
        Query->Edit();
        Query->FieldByName("ID")->SetAsInteger(NewId);
        Query->FieldByName("NAME")->SetAsString(NewName);
        Query->Post();
    }
    // The statements run, without the query's own.
    static std::vector<std::string> Executed() { return DoubleServer().Calls("Execute "); }

    std::unique_ptr<TDsConnection> Connection;
    std::unique_ptr<TDsQuery> Query;
    std::unique_ptr<TDsUpdateSQL> Update;
};

std::vector<std::string> ParamNames(const TParams& Params) {
    std::vector<std::string> names;
    for (int i = 0; i < Params.GetCount(); ++i) names.push_back(Params[i]->GetName());
    return names;
}

}   // namespace

TEST_F(DsSqlUpdateTest, ParamsComeFromTheFourListsAndKeepTheirValues) {
    Update->GetModifySQL()->SetText("UPDATE T SET NAME = :NAME WHERE ID = :OLD_ID");
    Update->GetInsertSQL()->SetText("INSERT INTO T VALUES (:ID, :NAME, :USER_NOTE)");
    Update->GetDeleteSQL()->SetText("DELETE FROM T WHERE ID = :OLD_ID");
    Update->GetRefreshSQL()->SetText("SELECT NAME FROM T WHERE ID = :ID AND X = :R");
    EXPECT_EQ(ParamNames(*Update->GetParams()),
              (std::vector<std::string>{"NAME", "OLD_ID", "ID", "USER_NOTE", "R"}));
    Update->GetParams()->ParamByName("R")->SetAsInteger(7);

    // Without ParamCheck the change lists keep their colons as text; the
    // refresh list still has parameters.
    Update->SetParamCheck(false);
    EXPECT_EQ(ParamNames(*Update->GetParams()), (std::vector<std::string>{"ID", "R"}));
    EXPECT_EQ(Update->GetParams()->ParamByName("R")->GetAsInteger(), 7);
    EXPECT_EQ(Update->GetModifySQL()->ParsedAt(0).GetMarkerCount(), 0);
}

TEST_F(DsSqlUpdateTest, StatementsBindNewAndOldColumnsAndOtherNamesFromParams) {
    Update->GetModifySQL()->SetText(
        "UPDATE T SET ID = :ID, NAME = :NEW_NAME, NOTE = :USER_NOTE, F = :F, L = :L, C = :C "
        "WHERE ID = :OLD_ID");
    Update->GetParams()->ParamByName("USER_NOTE")->SetAsString("O'Brien");
    Update->GetParams()->ParamByName("F")->SetAsFloat(1.1);
    Update->GetParams()->ParamByName("L")->SetAsLargeInt(5000000000LL);
    Update->GetParams()->ParamByName("C")->SetAsCurrency(12.34L);
    Open();
    EditFirst(10, "changed");
    EXPECT_EQ(Executed(),
              std::vector<std::string>{
                  "Execute UPDATE T SET ID = ?, NAME = ?, NOTE = ?, F = ?, L = ?, C = ? WHERE ID "
                  "= ? [1=10:Integer, 2=changed:String, 3=O'Brien:String, 4=1.1:Double, "
                  "5=5000000000:Long, 6=12.34:BigDecimal, 7=1:Integer]"});
    EXPECT_EQ(Query->FieldByName("ID")->GetAsInteger(), 10);
    EXPECT_TRUE(DoubleServer().Calls("Post").empty());   // not the driver's resolver
}

TEST_F(DsSqlUpdateTest, StatementsOfAListRunInOrderAndEventsCanSkipThem) {
    Update->GetInsertSQL()->SetText("INSERT INTO A VALUES (:ID); INSERT INTO B VALUES (:NAME)");
    std::vector<std::string> events;
    bool skipSecond = false;
    Update->BeforeInsertSQL = [&](TObject*) { events.push_back("before"); };
    Update->AfterInsertSQL = [&](TObject*) { events.push_back("after"); };
    Update->BeforeInsertSQLStatement = [&](TObject*, int32_t Index, bool& Execute) {
        events.push_back("before " + std::to_string(Index));
        Execute = !(skipSecond && Index == 1);
    };
    Update->AfterInsertSQLStatement = [&](TObject*, int32_t Index, bool& UpdateAutoIncFields) {
        events.push_back("after " + std::to_string(Index));
        UpdateAutoIncFields = Index == 0;
    };
    Open();
    Query->Append();
    Query->FieldByName("ID")->SetAsInteger(3);
    Query->FieldByName("NAME")->SetAsString("n3");
    Query->Post();
    EXPECT_EQ(events, (std::vector<std::string>{"before", "before 0", "after 0", "before 1",
                                                "after 1", "after"}));
    EXPECT_EQ(Executed(),
              (std::vector<std::string>{"Execute INSERT INTO A VALUES (?) [1=3:Integer]",
                                        "Execute INSERT INTO B VALUES (?) [1=n3:String]"}));
    // The first statement asked for the generated values.
    EXPECT_EQ(DoubleServer().Calls("UpdateAutoIncrementFields").size(), 1u);

    skipSecond = true;
    Query->Append();
    Query->FieldByName("ID")->SetAsInteger(4);
    Query->Post();
    EXPECT_EQ(Executed().size(), 3u);
}

// The dataset of an update object one of whose lists holds a text that was
// refused goes away without ending the program: its going made the list
// read the text again, the refusal came out of the dataset's destruction
// and the program was terminated. In a child with a time limit.
TEST_F(DsSqlUpdateTest, ADatasetGoesAwayBesideAListWhoseTextWasRefused) {
    const int code = childprocess::Run(
        [&] {
            Open();
            try {
                Update->GetDeleteSQL()->SetText("DELETE FROM A WHERE ID = :1");
                return 1;
            } catch (const EDsDatabaseError&) {
            }
            Query.reset();
            // The list is the update object's still, read without a dataset.
            Update->GetDeleteSQL()->SetText("DELETE FROM A WHERE ID = :OLD_ID");
            return Update->GetDeleteSQL()->GetParsedCount() == 1 ? 0 : 2;
        },
        60);
    EXPECT_EQ(code, 0);
}

TEST_F(DsSqlUpdateTest, RefreshSQLWritesItsColumnsIntoThePostedRow) {
    Update->GetModifySQL()->SetText("UPDATE T SET NAME = :NAME WHERE ID = :OLD_ID");
    Update->GetRefreshSQL()->SetText("SELECT NAME FROM T WHERE ID = :ID");
    Open();
    // What the server answers to the refresh.
    DoubleServer().SetTable({{"NAME", stString, 20}}, {{DText("FROM SERVER")}});
    EditFirst(1, "from client");
    EXPECT_EQ(Query->FieldByName("NAME")->GetAsString(), "FROM SERVER");
    EXPECT_EQ(DoubleServer().Calls("ExecuteQuery SELECT NAME").back(),
              "ExecuteQuery SELECT NAME FROM T WHERE ID = ? [1=1:Integer]");

    DoubleServer().SetTable({{"NAME", stString, 20}}, {});
    try {
        EditFirst(1, "again");
        ADD_FAILURE() << "no error";
    } catch (const EDsDatabaseError& e) {
        EXPECT_STREQ(e.what(), SUpdateSQLNoResult);
    }
    EXPECT_EQ(Query->GetState(), dsEdit);
    Query->Cancel();
}

TEST_F(DsSqlUpdateTest, AfterAnInsertTheRefreshFindsTheRowByTheSequence) {
    TDsSequence sequence(nullptr);
    sequence.SetSequenceName("GEN_ID");
    sequence.SetConnection(Connection.get());
    Query->SetSequence(&sequence);
    Query->SetSequenceField("ID");
    Update->SetUseSequenceFieldForRefreshSQL(true);
    Update->GetInsertSQL()->SetText("INSERT INTO T (NAME) VALUES (:NAME)");
    Update->GetRefreshSQL()->SetText(
        "SELECT ID, NAME FROM T WHERE ID = :old_id AND NOTE <> ':OLD_ID' AND N = :OLD_IDX");
    Open();
    Query->Append();
    Query->FieldByName("NAME")->SetAsString("x");
    Query->Post();
    // Only the marker of the sequence field is replaced; the rest stays as written.
    EXPECT_EQ(DoubleServer().Calls("Prepare SELECT ID, NAME FROM T WHERE").back(),
              "Prepare SELECT ID, NAME FROM T WHERE ID = CURRVAL(GEN_ID) AND NOTE <> ':OLD_ID' "
              "AND N = ?");
}

TEST_F(DsSqlUpdateTest, ARowInsertedAndDeletedBeforePostingRunsNothing) {
    Update->GetInsertSQL()->SetText("INSERT INTO T VALUES (:ID, :NAME)");
    Update->GetDeleteSQL()->SetText("DELETE FROM T WHERE ID = :OLD_ID");
    Open();
    Query->SetCachedUpdates(true);
    Query->Append();
    Query->FieldByName("ID")->SetAsInteger(3);
    Query->Post();
    Query->Delete();
    Query->First();
    Query->Delete();
    EXPECT_TRUE(Executed().empty());
    Query->SetCachedUpdates(false);   // posts what is pending: only the first row's delete
    EXPECT_EQ(Executed(),
              std::vector<std::string>{"Execute DELETE FROM T WHERE ID = ? [1=1:Integer]"});
}

TEST_F(DsSqlUpdateTest, TheComponentAndItsDatasetForgetEachOther) {
    Update->GetModifySQL()->SetText("UPDATE T SET NAME = :NAME WHERE ID = :OLD_ID");
    Open();
    EXPECT_EQ(Update->GetDataSet(), Query.get());

    // Another update object: the first one no longer writes for the dataset.
    TDsUpdateSQL other(nullptr);
    Query->SetUpdateObject(&other);
    EXPECT_EQ(Update->GetDataSet(), nullptr);
    EXPECT_EQ(other.GetDataSet(), Query.get());
    EditFirst(1, "native");
    EXPECT_TRUE(Executed().empty());   // an empty ModifySQL runs nothing

    // An update object that goes away closes its dataset.
    Query->SetUpdateObject(Update.get());
    Update.reset();
    EXPECT_EQ(Query->GetUpdateObject(), nullptr);
    EXPECT_FALSE(Query->GetActive());
    Query->Open();
    EditFirst(1, "driver");
    EXPECT_EQ(DoubleServer().Calls("Post"), std::vector<std::string>{"Post Modified 1,driver"});

    // A dataset that goes away leaves the component without one, and the
    // component still writes for a cached result set of its own.
    Update = std::make_unique<TDsUpdateSQL>(nullptr);
    Update->GetModifySQL()->SetText("UPDATE T SET NAME = :NAME WHERE ID = :OLD_ID");
    Update->GetRefreshSQL()->SetText("SELECT NAME FROM T WHERE ID = :OLD_ID");
    Update->SetUseSequenceFieldForRefreshSQL(true);
    Query->SetUpdateObject(Update.get());
    Query.reset();
    EXPECT_EQ(Update->GetDataSet(), nullptr);

    IDsPreparedStatementPtr statement =
        Connection->GetDbcConnection()->PrepareStatement("SELECT ID, NAME FROM T");
    statement->SetResultSetConcurrency(rcUpdatable);
    auto rows = std::dynamic_pointer_cast<IDsCachedResultSet>(statement->ExecuteQueryPrepared());
    rows->SetResolver(Update->GetResolver());
    rows->MoveAbsolute(1);
    rows->UpdateString(2, "alone");
    rows->UpdateRow();
    EXPECT_EQ(Executed(),
              std::vector<std::string>{
                  "Execute UPDATE T SET NAME = ? WHERE ID = ? [1=alone:String, 2=1:Integer]"});
    EXPECT_EQ(DoubleServer().Calls("Prepare SELECT NAME").back(),
              "Prepare SELECT NAME FROM T WHERE ID = ?");
}
