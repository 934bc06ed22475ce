// Texts through a dataset on the ADO driver over an SQLite file: the blanks
// that end a varying text are part of it.
#include <gtest/gtest.h>

#include <filesystem>

#include "AdoDriverSupport.h"
#include "StandinKit.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "components/ExactValueChecks.h"

namespace {

// Every string lost its trailing blanks when read: an update writing every
// column stored the text without them, and one comparing every column
// found no row.
TEST(AdoExactText, TrailingBlanksOfAVaryingTextStayAsStored) {
    const std::string file = FreshSQLiteFile("AdoExactText");
    OdbcDrivers();
    DsRegisterDrivers();
    TDsConnection component(nullptr);
    component.SetProtocol("ado");
    component.SetDatabase(SQLiteConnectionString(file));
    component.Connect();
    ExactValues values(component);
    for (const TDsWhereMode where : {wmWhereKeyOnly, wmWhereAll}) {
        SCOPED_TRACE(WhereModeName({where, 0}));
        const std::string table = values.NewTable("ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(10), N VARCHAR(10)");
        values.Run("INSERT INTO " + table + " (ID, V, N) VALUES (1, 'ab   ', 'a')");
        TDsQuery query(nullptr);
        values.Prepare(query, where, "SELECT ID, V, N FROM " + table);
        query.SetUpdateMode(umUpdateAll);
        query.Open();
        EXPECT_EQ(query.FieldByName("V")->GetAsString(), "ab   ");
        query.Edit();
        query.FieldByName("N")->SetAsString("b");
        EXPECT_NO_THROW(query.Post());
        query.Close();

        standin::Database db;
        db.Open(file);
        const standin::Outcome stored = db.Execute("SELECT quote(V) || ',' || N FROM " + table);
        EXPECT_EQ(stored.rows.rows.at(0).at(0).AsText(), "'ab   ',b");
    }
    component.Disconnect();
    std::filesystem::remove(file);
}

}  // namespace
