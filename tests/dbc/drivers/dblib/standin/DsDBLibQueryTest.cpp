// A dataset through the connection component reads and edits a table of
// the stand-in server, over each protocol.
#include "DBLibStandinSupport.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"

namespace {

class DBLibQuery : public DBLibTest {};
QV_DBLIB_PROTOCOLS(DBLibQuery);

TEST_P(DBLibQuery, AQueryReadsAndEditsATable) {
    Connect();
    Run("create table pupils (id integer primary key, name varchar(30), grade money)");
    Run("insert into pupils (name, grade) values ('Ana', 9.5); "
        "insert into pupils (name, grade) values ('Caio', 7)");
    Connection.reset();

    TDsConnection connection(nullptr);
    connection.SetProtocol(Protocol());
    connection.SetHostName("localhost");
    connection.SetDatabase(Database);
    connection.SetUser("sa");
    connection.SetPassword("secret");
    TDsQuery query(nullptr);
    query.SetConnection(&connection);
    query.GetSQL()->SetText("select id, name, grade from pupils order by id");
    query.Open();
    ASSERT_EQ(query.GetRecordCount(), 2);
    EXPECT_EQ(query.FieldByName("name")->GetAsString(), "Ana");
    EXPECT_DOUBLE_EQ(query.FieldByName("grade")->GetAsFloat(), 9.5);

    query.Edit();
    query.FieldByName("name")->SetAsString("Ana O'Neil");
    query.Post();
    query.Append();
    query.FieldByName("name")->SetAsString("Davi");
    query.FieldByName("grade")->SetAsFloat(8.25);
    query.Post();
    query.First();
    query.Next();
    query.Delete();
    query.Close();

    Connect();
    EXPECT_EQ(Column("select id || ':' || name || ':' || grade from pupils order by id"),
              (std::vector<std::string>{"1:Ana O'Neil:9.5", "3:Davi:8.25"}));
}

}  // namespace
