// A TDsQuery through TDsConnection reads and edits a table on our own OCI
// library with the protocol "oracle".
#include "OracleTestSupport.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "rtl/DateUtils.h"

namespace {

// Drives the dataset components from SQL text down to the stored rows. Each test starts with a
// fresh PEOPLE table of two rows, built through the same Db that Query then reads and edits.
// Changes made by field and Post are checked by other routes: a second query, a second connection,
// or the database file opened directly. Query holds a plain pointer to Db, so Db has to outlive
// it.
class OracleQueryTest : public OracleFileTest {
protected:
    // The base SetUp goes first because it fills in File, which SetDatabase needs. Connect is not
    // called here, so the first RunSQL relies on its query to open the connection.
    void SetUp() override {
        OracleFileTest::SetUp();
        DsRegisterDrivers();
        Db = std::make_unique<TDsConnection>(nullptr);
        Db->SetProtocol("oracle");
        Db->SetDatabase(File);
        Db->SetUser("scott");
        Db->SetPassword("tiger");
        Query = std::make_unique<TDsQuery>(nullptr);
        Query->SetConnection(Db.get());
        RunSQL("CREATE TABLE PEOPLE (ID NUMBER(9) PRIMARY KEY, NAME VARCHAR2(40), "
               "BORN DATE, SALARY NUMBER(8,2))");
        RunSQL("INSERT INTO PEOPLE VALUES (1, 'Ana', TO_DATE('1990-05-01', 'YYYY-MM-DD'), 10.5)");
        // The doubled quote is stored as one, so the name reads back as O'Hara.
        RunSQL("INSERT INTO PEOPLE VALUES (2, 'O''Hara', NULL, NULL)");
    }
    // Query goes before the connection it points to, and both go before the base removes the
    // database folder.
    void TearDown() override {
        Query.reset();
        Db.reset();
        OracleFileTest::TearDown();
    }
    void RunSQL(const std::string& SQL) {
        TDsQuery query(nullptr);
        query.SetConnection(Db.get());
        query.GetSQL()->SetText(SQL);
        query.ExecuteSQL();
    }
    // Reads through a query of its own, so the result shows what the table holds and not what
    // Query has buffered. An empty table gives an empty vector.
    std::vector<std::string> Names() {
        TDsQuery query(nullptr);
        query.SetConnection(Db.get());
        query.GetSQL()->SetText("SELECT NAME FROM PEOPLE ORDER BY ID");
        query.Open();
        std::vector<std::string> names;
        for (; !query.GetEof(); query.Next()) names.push_back(query.FieldByName("NAME")->GetAsString());
        return names;
    }

    std::unique_ptr<TDsConnection> Db;
    std::unique_ptr<TDsQuery> Query;
};

TEST_F(OracleQueryTest, ReadsAndEditsATable) {
    // With FIRST bound to 1 both rows qualify, in ID order, so the steps below can count on Ana
    // first and O'Hara second.
    Query->GetSQL()->SetText("SELECT ID, NAME, BORN, SALARY FROM PEOPLE WHERE ID >= :FIRST ORDER BY ID");
    Query->GetParams()->ParamByName("FIRST")->SetAsInteger(1);
    Query->Open();
    EXPECT_EQ(Query->FieldByName("ID")->GetAsInteger(), 1);
    EXPECT_EQ(Query->FieldByName("NAME")->GetAsString(), "Ana");
    EXPECT_DOUBLE_EQ(Query->FieldByName("BORN")->GetAsDateTime(), EncodeDate(1990, 5, 1));
    EXPECT_DOUBLE_EQ(Query->FieldByName("SALARY")->GetAsFloat(), 10.5);

    Query->Edit();
    Query->FieldByName("NAME")->SetAsString("Ana Maria");
    Query->Post();
    Query->Next();
    EXPECT_EQ(Query->FieldByName("NAME")->GetAsString(), "O'Hara");
    // The cursor stands on row 2 after Next, so O'Hara is deleted. With row 1 renamed and row 3
    // appended, IDs 1 and 3 remain.
    Query->Delete();
    Query->Append();
    Query->FieldByName("ID")->SetAsInteger(3);
    Query->FieldByName("NAME")->SetAsString("Zé");
    Query->FieldByName("BORN")->SetAsDateTime(EncodeDate(2001, 12, 31));
    Query->Post();
    Query->Close();

    EXPECT_EQ(Names(), (std::vector<std::string>{"Ana Maria", "Zé"}));
    // Another connection to the same database sees the committed rows.
    auto other = DriverManager()->GetConnection(Url());
    IDsResultSetPtr rows =
        other->CreateStatement()->ExecuteQuery("SELECT BORN FROM PEOPLE WHERE ID = 3");
    ASSERT_TRUE(rows->Next());
    EXPECT_DOUBLE_EQ(rows->GetTimestamp(1), EncodeDate(2001, 12, 31));
}

// A table whose name holds "_" and "%" is edited like any other: its
// columns are found by the escaped name, not by a pattern that matches
// nothing (or another table).
TEST_F(OracleQueryTest, ATableNamedWithWildcardsIsEditable) {
    RunSQL("CREATE TABLE \"VIDA_ACADEMICA%X\" (ID NUMBER(9) PRIMARY KEY, NAME VARCHAR2(40))");
    // Taken as a pattern, VIDA_ACADEMICA%X matches this name too: "_" takes the X and "%" the Y.
    // Its second column is OTHER, not NAME, so columns taken from the wrong table would differ.
    RunSQL("CREATE TABLE VIDAXACADEMICAYX (ID NUMBER(9) PRIMARY KEY, OTHER NUMBER(9))");
    RunSQL("INSERT INTO \"VIDA_ACADEMICA%X\" VALUES (1, 'Ana')");
    Query->GetSQL()->SetText("SELECT ID, NAME FROM \"VIDA_ACADEMICA%X\"");
    Query->Open();
    Query->Edit();
    Query->FieldByName("NAME")->SetAsString("Bia");
    Query->Post();
    Query->Close();

    TDsQuery check(nullptr);
    check.SetConnection(Db.get());
    check.GetSQL()->SetText("SELECT NAME FROM \"VIDA_ACADEMICA%X\"");
    check.Open();
    EXPECT_EQ(check.FieldByName("NAME")->GetAsString(), "Bia");
}

// The server goes away under an open query (its session detached under the
// driver): a post, an insert and cached updates applied each raise, and
// no row of the database file changes.
TEST_F(OracleQueryTest, ALostConnectionFailsEveryWriteAndChangesNoRow) {
    Query->GetSQL()->SetText("SELECT ID, NAME FROM PEOPLE ORDER BY ID");
    Query->Open();
    auto oracle = std::dynamic_pointer_cast<IDsOracleConnection>(Db->GetDbcConnection());
    ASSERT_TRUE(oracle);
    // The detach uses the connection's own handles but bypasses its methods, so the components are
    // not told. The assertion stops the test if the session is still attached.
    ASSERT_EQ(oracle->GetPlainDriver()->OCIServerDetach(oracle->GetServerHandle(), oracle->GetErrorHandle(), 0),
              OCI_SUCCESS);
    Query->Edit();
    Query->FieldByName("NAME")->SetAsString("lost");
    EXPECT_THROW(Query->Post(), std::exception);
    // Drops the failed edit, so that Append starts without a pending change.
    Query->Cancel();
    Query->Append();
    Query->FieldByName("ID")->SetAsInteger(3);
    Query->FieldByName("NAME")->SetAsString("new");
    EXPECT_THROW(Query->Post(), std::exception);
    Query->Cancel();
    Query->SetCachedUpdates(true);
    Query->First();
    Query->Edit();
    Query->FieldByName("NAME")->SetAsString("cached");
    // With cached updates on, the change is only held in the dataset, so this Post has to succeed
    // without a server.
    Query->Post();
    // Switching the mode off applies the held change, which is where the lost session shows. The
    // mode must stay on after the failure.
    EXPECT_THROW(Query->SetCachedUpdates(false), std::exception);
    EXPECT_TRUE(Query->GetCachedUpdates());

    // Opened directly, since the query's session can no longer read. Both original names and no
    // row 3 prove that none of the three writes arrived.
    standin::Database file;
    file.Open(File);
    const standin::Outcome rows = file.Execute("SELECT group_concat(ID || ':' || NAME, ',') FROM PEOPLE");
    EXPECT_EQ(rows.rows.rows.at(0).at(0).AsText(), "1:Ana,2:O'Hara");
}

}  // namespace
