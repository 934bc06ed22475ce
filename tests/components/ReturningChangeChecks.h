// An update object's change that returns rows (UPDATE or DELETE ...
// RETURNING) and reached no row is told not found, as one without RETURNING
// is; one that reached its row is stored.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "components/DsSqlUpdate.h"
#include "components/ExactValueChecks.h"
#include "dbc/DsMessages.h"
#include "support/ErrorText.h"

// Connection is open and stores each statement as it runs.
inline void ExpectReturningChangeOfNoRowToldNotFound(TDsConnection& Connection, const std::string& Prefix) {
    ExactValues values(Connection, Prefix);
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "delete" : "modify");
        const std::string table = values.NewTable("ID INTEGER NOT NULL PRIMARY KEY, N VARCHAR(20)");
        values.Run("INSERT INTO " + table + " VALUES (1, 'a')");
        const auto stored = [&] {
            return values.Plain("SELECT ID FROM " + table) + ":" + values.Plain("SELECT N FROM " + table);
        };
        TDsUpdateSQL update(nullptr);
        update.GetModifySQL()->SetText("UPDATE " + table + " SET N = :N WHERE ID = :OLD_ID RETURNING ID");
        update.GetDeleteSQL()->SetText("DELETE FROM " + table + " WHERE ID = :OLD_ID RETURNING ID");
        TDsQuery query(nullptr);
        values.Prepare(query, wmWhereKeyOnly, "SELECT ID, N FROM " + table);
        query.SetUpdateObject(&update);
        const auto change = [&] {
            if (remove) {
                query.Delete();
                return;
            }
            query.Edit();
            query.FieldByName("N")->SetAsString("changed");
            query.Post();
        };
        query.Open();
        // Another user moves the row away meanwhile.
        values.Run("UPDATE " + table + " SET ID = 2");
        EXPECT_EQ(ErrorOf(change), remove ? SRowNotFoundForDelete : SRowNotFoundForUpdate);
        if (!remove) query.Cancel();
        EXPECT_EQ(stored(), "2:a");
        query.Close();
        // Reached, it is stored.
        values.Run("UPDATE " + table + " SET ID = 1");
        query.Open();
        EXPECT_EQ(ErrorOf(change), "no error");
        EXPECT_EQ(stored(), remove ? "<no row>:<no row>" : "1:changed");
        query.Close();
        query.SetUpdateObject(nullptr);
    }
}
