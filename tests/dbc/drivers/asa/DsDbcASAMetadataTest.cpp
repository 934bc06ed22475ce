// The ASA metadata on the catalogue procedures of our own ASA client library,
// and a query edited through the dataset with the protocol "ASA9".
#include "AsaTestSupport.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "dbc/drivers/DsRegisterDrivers.h"
#include "dbc/drivers/asa/DsDbcASAMetadata.h"
#include "rtl/DateUtils.h"

namespace {

// Points a dataset connection at the test's database file, as "ASA9".
void PointAtFile(TDsConnection& Connection, const std::string& File) {
    // The tests that call this never call Connect themselves: setting the properties opens
    // nothing, and the connection comes up with the query that uses it.
    DsRegisterDrivers();
    Connection.SetProtocol("ASA9");
    Connection.SetDatabase(File);
    Connection.SetUser("dba");
    Connection.SetPassword("sql");
}

// Reads one named column from the cursor's current position to its end, so the values keep the
// order the server gave them. It leaves Rows past its last row, which is why each check below asks
// the metadata for a fresh result set.
std::vector<std::string> Column(const IDsResultSetPtr& Rows, const std::string& Name) {
    std::vector<std::string> values;
    while (Rows->Next()) values.push_back(Rows->GetStringByName(Name));
    return values;
}

// The statement takes its arguments in another order than the method: the table name, third in the
// method, comes first in the call, and the owner second. An empty argument becomes null, without
// quotes. The list of types travels as a single argument in double quotes, with each type in
// single quotes inside it.
TEST(AsaMetadataTextTest, ArgumentsAreQuotedOrNull) {
    EXPECT_EQ(TDsASADatabaseMetadata::TablesSQL("", "", "T1", {"TABLE", "VIEW"}),
              "exec sp_jdbc_tables 'T1', null, null, \"'TABLE','VIEW'\"");
    // A quote inside a name is doubled, so O'Hara goes as 'O''Hara', and an empty list of types
    // becomes null rather than an empty text.
    EXPECT_EQ(TDsASADatabaseMetadata::TablesSQL("", "dba", "O'Hara", {}),
              "exec sp_jdbc_tables 'O''Hara', 'dba', null, null");
    // The last pair expects stUnknown: a code can map to no usable type without an exception being
    // raised.
    const std::pair<int16_t, TDsSQLType> codes[] = {
        {12, stString}, {4, stInteger}, {-5, stLong}, {93, stTimestamp}, {1111, stBinaryStream},
        {-10, stAsciiStream}, {2000, stUnknown}};
    for (const auto& [code, type] : codes) EXPECT_EQ(ConvertASAJDBCToSqlType(code), type) << code;
}

TEST_F(AsaFileTest, CatalogueAnswersComeFromTheProcedures) {
    Connect();
    // Each column stands for one answer of GetColumns. SALARY's default is the word autoincrement
    // with blanks around it, and the column is still expected as auto-increment below, so the
    // blanks must not matter. TOTAL is computed, which makes it read-only.
    Run("CREATE TABLE EMP (ID INTEGER PRIMARY KEY, NAME VARCHAR(30) NOT NULL, "
        "SALARY DOUBLE DEFAULT ' autoincrement ', TOTAL DOUBLE GENERATED ALWAYS AS (SALARY * 12))");
    Run("CREATE VIEW EMP_V AS SELECT ID FROM EMP");
    IDsDatabaseMetadataPtr metadata = Connection->GetMetadata();
    // An empty list of types filters nothing, so the pattern EMP% brings the table and the view
    // alike. In the next check the pattern matches any name, and it is the type that leaves EMP
    // out.
    EXPECT_EQ(Column(metadata->GetTables("", "", "EMP%", {}), "TABLE_NAME"),
              (std::vector<std::string>{"EMP", "EMP_V"}));
    EXPECT_EQ(Column(metadata->GetTables("", "", "%", {"VIEW"}), "TABLE_NAME"),
              (std::vector<std::string>{"EMP_V"}));
    EXPECT_EQ(Column(metadata->GetTableTypes(), "TABLE_TYPE"),
              (std::vector<std::string>{"TABLE", "BASE", "SYSTEM", "VIEW", "GLOBAL TEMPORARY"}));
    EXPECT_EQ(Column(metadata->GetPrimaryKeys("", "", "EMP"), "COLUMN_NAME"),
              (std::vector<std::string>{"ID"}));

    // An empty column pattern stands for every column of the table; four rows are expected.
    IDsResultSetPtr columns = metadata->GetColumns("", "", "EMP", "");
    std::vector<std::string> seen;
    while (columns->Next()) {
        // The catalogue is an empty text and not null. WasNull speaks of the value read last, so
        // it has to follow this read directly.
        EXPECT_EQ(columns->GetStringByName("TABLE_CAT"), "");
        EXPECT_FALSE(columns->WasNull());
        // Folds four answers into one text per column, so that a single comparison checks them all
        // together with the column order: TOTAL, nullable and computed, gives "TOTAL:YES:-:ro".
        seen.push_back(columns->GetStringByName("COLUMN_NAME") + ":" +
                       columns->GetStringByName("IS_NULLABLE") + ":" +
                       (columns->GetBooleanByName("AUTO_INCREMENT") ? "auto" : "-") + ":" +
                       (columns->GetBooleanByName("READONLY") ? "ro" : "rw"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"ID:NO:auto:rw", "NAME:NO:-:rw", "SALARY:YES:auto:rw",
                                              "TOTAL:YES:-:ro"}));
    EXPECT_EQ(metadata->GetDefaultTransactionIsolation(), tiReadUncommitted);
    EXPECT_EQ(metadata->GetDatabaseProductName(), "Sybase ASA");
    // The escape expected is one backslash; the second belongs to the C++ literal.
    EXPECT_EQ(metadata->GetSearchStringEscape(), "\\");
}

TEST_F(AsaFileTest, AQueryReadsAndEditsATable) {
    Connect();
    Run("CREATE TABLE PEOPLE (ID INTEGER PRIMARY KEY, NAME VARCHAR(40), BORN DATE, NOTE LONG VARCHAR)");
    Run("INSERT INTO PEOPLE VALUES (1, 'Ana', '1990-05-01', NULL)");
    Run("INSERT INTO PEOPLE VALUES (2, 'O''Hara', NULL, NULL)");
    // The fixture's connection has done its work once the rows are in the file; from here on the
    // dataset uses a connection of its own.
    Connection->Close();

    TDsConnection db(nullptr);
    PointAtFile(db, File);
    TDsQuery query(nullptr);
    query.SetConnection(&db);
    // The order makes Ana the first row and O'Hara the second, which the edit, Next and Delete
    // below count on.
    query.GetSQL()->SetText("SELECT ID, NAME, BORN, NOTE FROM PEOPLE ORDER BY ID");
    query.Open();
    EXPECT_EQ(query.FieldByName("NAME")->GetAsString(), "Ana");
    EXPECT_DOUBLE_EQ(query.FieldByName("BORN")->GetAsDateTime(), EncodeDate(1990, 5, 1));
    query.Edit();
    query.FieldByName("NAME")->SetAsString("Ana Maria");
    // 400 characters are more than the 255 that the descriptor still sends as a plain varying
    // text, so this note goes as a long value.
    query.FieldByName("NOTE")->SetAsString(std::string(400, 'n'));
    query.Post();
    query.Next();
    EXPECT_EQ(query.FieldByName("NAME")->GetAsString(), "O'Hara");
    // Deletes O'Hara, the row that Next moved to, and not the row just edited.
    query.Delete();
    query.Append();
    query.FieldByName("ID")->SetAsInteger(3);
    query.FieldByName("NAME")->SetAsString("Zé");
    query.Post();
    query.Close();

    // Opened again so that the names come from the database and not from the rows the dataset held
    // while editing.
    query.Open();
    std::vector<std::string> names;
    for (; !query.GetEof(); query.Next()) names.push_back(query.FieldByName("NAME")->GetAsString());
    EXPECT_EQ(names, (std::vector<std::string>{"Ana Maria", "Zé"}));
    // The loop above ran to the end of the data; the note belongs to Ana Maria, the first row.
    query.First();
    EXPECT_EQ(query.FieldByName("NOTE")->GetAsString(), std::string(400, 'n'));
}

// The connection is dropped under an open query (disconnected under the
// driver): a post, an insert and cached updates applied each raise, and no
// row of the database file changes.
TEST_F(AsaFileTest, ALostConnectionFailsEveryWriteAndChangesNoRow) {
    Connect();
    Run("CREATE TABLE PEOPLE (ID INTEGER PRIMARY KEY, NAME VARCHAR(40))");
    Run("INSERT INTO PEOPLE VALUES (1, 'Ana')");
    Run("INSERT INTO PEOPLE VALUES (2, 'Bia')");
    Connection->Close();

    TDsConnection db(nullptr);
    PointAtFile(db, File);
    TDsQuery query(nullptr);
    query.SetConnection(&db);
    query.GetSQL()->SetText("SELECT ID, NAME FROM PEOPLE ORDER BY ID");
    query.Open();
    // The communication area and the plain driver are reached through the driver's own interface,
    // so the connection is cast to it.
    auto asa = std::dynamic_pointer_cast<IDsASAConnection>(db.GetDbcConnection());
    ASSERT_TRUE(asa);
    // A writable array, since a string literal cannot be passed as a plain char pointer.
    char none[] = "";
    // Ends the link below the component, which is not told of it and goes on as if connected.
    asa->GetPlainDriver()->db_string_disconnect(asa->GetSQLCA(), none);

    query.Edit();
    query.FieldByName("NAME")->SetAsString("lost");
    EXPECT_THROW(query.Post(), std::exception);
    // A failed post leaves the dataset editing its row; Cancel drops the change so that the next
    // step starts clean.
    query.Cancel();
    // An insert fails as early as its defaults are asked for.
    EXPECT_THROW(
        {
            query.Append();
            query.FieldByName("ID")->SetAsInteger(3);
            query.FieldByName("NAME")->SetAsString("new");
            query.Post();
        },
        std::exception);
    query.Cancel();
    // With cached updates on, Post keeps the change in memory and has no need of the server, so it
    // must not raise. Turning them off applies what is waiting; that write fails, and the mode has
    // to stay on.
    query.SetCachedUpdates(true);
    query.First();
    query.Edit();
    query.FieldByName("NAME")->SetAsString("cached");
    query.Post();
    EXPECT_THROW(query.SetCachedUpdates(false), std::exception);
    EXPECT_TRUE(query.GetCachedUpdates());

    // Reads the file directly, as the component's link is gone and its buffer could show changes
    // that were never stored.
    standin::Database file;
    file.Open(File);
    const standin::Outcome rows = file.Execute("SELECT group_concat(ID || ':' || NAME, ',') FROM PEOPLE");
    EXPECT_EQ(rows.rows.rows.at(0).at(0).AsText(), "1:Ana,2:Bia");
}

// The library describes a result column's name in 30 bytes: a longer name
// comes cut. An edit of such a column reaches that column, named whole,
// whichever way the query names it: it was stored in the column whose name
// is the cut one (B's value went into A, reported as stored).
TEST_F(AsaFileTest, AColumnWhoseNameTheLibraryCutsIsEditedItself) {
    // The second name is 37 characters long and begins with the first, so cut to 30 it is exactly
    // the first column's name.
    const std::string a(30, 'C'), b = a + "_LONGER";
    Connect();
    Run("CREATE TABLE T (ID INTEGER PRIMARY KEY, " + a + " VARCHAR(10), " + b + " VARCHAR(10))");
    Run("INSERT INTO T VALUES (1, 'a', 'b')");
    Connection->Close();
    TDsConnection db(nullptr);
    PointAtFile(db, File);
    // Position counts the fields from 0: B is field 1 when it follows ID, and field 2 under "*",
    // where A stands between them.
    const struct {
        std::string Select;
        int Position;
    } cases[] = {
        {"ID, " + b, 1},
        {"*", 2},
        {"ID, " + b + ", " + a, 1},
        {"T.ID, T." + b, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Select);
        TDsQuery query(nullptr);
        query.SetConnection(&db);
        query.GetSQL()->SetText("SELECT " + c.Select + " FROM T");
        query.Open();
        // Taken by position, because the name is the very thing in doubt. The assertion below
        // makes sure it is B's field before anything is written.
        TField* field = query.GetFields()->GetField(c.Position);
        ASSERT_EQ(field->GetAsString(), "b");
        query.Edit();
        field->SetAsString("edited");
        query.Post();
        query.Close();
        TDsQuery check(nullptr);
        check.SetConnection(&db);
        check.GetSQL()->SetText("SELECT " + a + " || '|' || " + b + " FROM T");
        check.Open();
        // Both columns are read in one text: A must still hold its 'a', and B alone the new value.
        EXPECT_EQ(check.GetFields()->GetField(0)->GetAsString(), "a|edited");
        check.Close();
        // The cases share one row, so B gets its value back; otherwise the next case would stop at
        // its check for "b".
        db.GetDbcConnection()->CreateStatement()->ExecuteUpdate("UPDATE T SET " + b + " = 'b'");
    }
}

}  // namespace
