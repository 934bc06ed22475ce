// Locate, Lookup and lookup fields by the value of a bytes column, checked
// on a real server: a byte array given for one key field is that field's
// value, compared byte by byte (NULs included; whole, or as a prefix for a
// partial key; never without case). Each server's test gives its bytes
// type and how it writes a literal of bytes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "db/DB.h"
#include "dbc/DsDbcIntfs.h"
#include "rtl/SysUtils.h"

class BytesKeyChecks {
public:
    // Literal writes hex digits ("" for no byte) as the server's literal of
    // bytes.
    BytesKeyChecks(TDsConnection& Connection, std::string Table, std::string BytesType,
                   std::function<std::string(const std::string&)> Literal)
        : FConnection(Connection), FTable(std::move(Table)), FType(std::move(BytesType)),
          FLiteral(std::move(Literal)) {}

    static Variant Bytes(const std::vector<uint8_t>& Value) { return Variant::FromBytes(Value); }
    // A looked-up ID as text; "null" for none.
    static std::string Shown(const Variant& Value) { return Value.IsNull() ? "null" : Value.ToString(); }
    static std::string ShownId(int Id) { return Id ? std::to_string(Id) : "null"; }

    // The rows: ID, K and K2 (bytes, as hex; null where absent). Keys with
    // NUL bytes, 0xFF bytes, no byte, null, the two cases of a letter, and
    // two that differ only in their last byte; row 10 repeats row 3's K.
    struct TRow {
        int Id;
        const char* K;
        const char* K2;
    };
    static const std::vector<TRow>& Rows() {
        static const std::vector<TRow> rows = {
            {1, "00", "00"},   {2, "0000", "00"}, {3, "41ff00", "01"}, {4, "41ff01", "01"},
            {5, "", "02"},     {6, nullptr, "02"}, {7, "61", "ff"},     {8, "41", "ff"},
            {9, "ff", nullptr}, {10, "41ff00", "02"},
        };
        return rows;
    }

    void CreateTable() {
        Run("DROP TABLE IF EXISTS " + FTable);
        Run("CREATE TABLE " + FTable + " (ID INT PRIMARY KEY, K " + FType + ", K2 " + FType + ")");
        for (const TRow& row : Rows())
            Run("INSERT INTO " + FTable + " VALUES (" + std::to_string(row.Id) + ", " + Cell(row.K) + ", " +
                Cell(row.K2) + ")");
    }

    void Open(TDsQuery& Query) {
        Query.SetConnection(&FConnection);
        Query.GetSQL()->SetText("SELECT ID, K, K2 FROM " + FTable + " ORDER BY ID");
        Query.Open();
    }

    // Every row is found again by the value its K field gives, with and
    // without case, by Locate and by Lookup; a key K holds twice leads to
    // its first row.
    void CheckOneKeyByFieldValue() {
        TDsQuery query(nullptr);
        Open(query);
        for (const TRow& row : Rows()) {
            if (!row.K) continue;
            SCOPED_TRACE("row " + std::to_string(row.Id));
            const int expected = row.Id == 10 ? 3 : row.Id;
            ASSERT_TRUE(query.Locate("ID", Variant(row.Id), {}));
            const Variant value = query.FieldByName("K")->GetValue();
            ASSERT_TRUE(value.IsArray());
            for (const TLocateOptions options : {TLocateOptions{}, TLocateOptions{loCaseInsensitive}}) {
                query.First();
                EXPECT_TRUE(query.Locate("K", value, options));
                EXPECT_EQ(query.FieldByName("ID")->GetAsInteger(), expected);
            }
            EXPECT_EQ(Shown(query.Lookup("K", value, "ID")), ShownId(expected));
        }
    }

    // Byte arrays made by hand, against the rows' keys.
    void CheckOneKeyByBytes() {
        TDsQuery query(nullptr);
        Open(query);
        const TLocateOptions ci{loCaseInsensitive}, partial{loCaseInsensitive, loPartialKey};
        const struct {
            Variant Key;
            TLocateOptions Options;
            int Id;  // 0: no row
        } cases[] = {
            {Bytes({0x41, 0xFF, 0x01}), ci, 4}, {Bytes({0x41, 0xFF, 0x00}), ci, 3}, {Bytes({0x41, 0xFF}), ci, 0},
            {Bytes({0x41, 0xFF, 0x00, 0x00}), ci, 0}, {Bytes({}), ci, 5}, {Variant::Null(), ci, 6},
            {Bytes({0x00}), ci, 1}, {Bytes({0x00, 0x00}), ci, 2}, {Bytes({0x00, 0x00, 0x00}), ci, 0},
            {Bytes({0xFF}), ci, 9}, {Bytes({0x41}), ci, 8}, {Bytes({0x61}), ci, 7}, {Bytes({0x42}), ci, 0},
            // A prefix of bytes, NULs and the case of letters its own.
            {Bytes({0x41, 0xFF}), partial, 3}, {Bytes({0x41, 0xFF, 0x01}), partial, 4},
            {Bytes({0x00, 0x00}), partial, 2}, {Bytes({0x61}), partial, 7}, {Bytes({0x41}), partial, 3},
            {Bytes({0x41, 0xFF, 0x02}), partial, 0}, {Bytes({0xFF}), partial, 9},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE("case of row " + std::to_string(c.Id));
            query.Last();
            const bool found = query.Locate("K", c.Key, c.Options);
            EXPECT_EQ(found, c.Id != 0);
            if (found) EXPECT_EQ(query.FieldByName("ID")->GetAsInteger(), c.Id);
            if (c.Options == ci) EXPECT_EQ(Shown(query.Lookup("K", c.Key, "ID")), ShownId(c.Id));
        }
    }

    // Two key fields take an array of values, any of which may be bytes.
    void CheckTwoKeys() {
        TDsQuery query(nullptr);
        Open(query);
        const struct {
            const char* Fields;
            Variant Keys;
            int Id;
        } cases[] = {
            {"K;K2", VarArrayOf({Bytes({0x41, 0xFF, 0x00}), Bytes({0x02})}), 10},
            {"K;K2", VarArrayOf({Bytes({0x41, 0xFF, 0x00}), Bytes({0x01})}), 3},
            {"K;K2", VarArrayOf({Bytes({0x41, 0xFF, 0x01}), Bytes({0x02})}), 0},
            {"K;K2", VarArrayOf({Bytes({}), Bytes({0x02})}), 5},
            {"K;K2", VarArrayOf({Variant::Null(), Bytes({0x02})}), 6},
            {"K;K2", VarArrayOf({Bytes({0xFF}), Variant::Null()}), 9},
            {"K;K2", VarArrayOf({Bytes({0x00}), Bytes({0x00})}), 1},
            {"K;K2", VarArrayOf({Bytes({0x00, 0x00}), Bytes({0x00})}), 2},
            {"K2;K", VarArrayOf({Bytes({0xFF}), Bytes({0x61})}), 7},
            {"ID;K", VarArrayOf({Variant(4), Bytes({0x41, 0xFF, 0x01})}), 4},
            {"ID;K", VarArrayOf({Variant(3), Bytes({0x41, 0xFF, 0x01})}), 0},
            {"K;ID", VarArrayOf({Bytes({}), Variant(5)}), 5},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Fields) + " of row " + std::to_string(c.Id));
            query.First();
            const bool found = query.Locate(c.Fields, c.Keys, {});
            EXPECT_EQ(found, c.Id != 0);
            if (found) EXPECT_EQ(query.FieldByName("ID")->GetAsInteger(), c.Id);
            EXPECT_EQ(Shown(query.Lookup(c.Fields, c.Keys, "ID")), ShownId(c.Id));
        }
    }

    // A lookup field keyed by a bytes field shows the row of its key (the
    // key of no byte too, which is not null).
    void CheckLookupField() {
        TDsQuery names(nullptr);
        Open(names);
        TDsQuery rows(nullptr);
        rows.SetConnection(&FConnection);
        rows.GetSQL()->SetText("SELECT ID, K FROM " + FTable + " ORDER BY ID");
        rows.GetFieldDefs()->Update();
        for (int i = 0; i < rows.GetFieldDefs()->GetCount(); ++i)
            rows.GetFieldDefs()->GetItem(i)->CreateField(&rows);
        auto* first = new TIntegerField(&rows);
        first->SetFieldName("FIRST_ID");
        first->SetLookup(true);
        first->SetKeyFields("K");
        first->SetLookupDataSet(&names);
        first->SetLookupKeyFields("K");
        first->SetLookupResultField("ID");
        first->SetDataSet(&rows);
        rows.Open();
        std::vector<std::string> shown;
        for (; !rows.GetEof(); rows.Next()) {
            if (rows.FieldByName("K")->IsNull()) continue;
            shown.push_back(rows.FieldByName("ID")->GetAsString() + ":" + rows.FieldByName("FIRST_ID")->GetAsString());
        }
        EXPECT_EQ(shown, (std::vector<std::string>{"1:1", "2:2", "3:3", "4:4", "5:5", "7:7", "8:8", "9:9", "10:3"}));
    }

    // A detail linked to its master by a bytes field shows the rows of the
    // master's bytes, every byte compared.
    void CheckMasterDetail() {
        TDsQuery master(nullptr);
        Open(master);
        TDataSource source(nullptr);
        source.SetDataSet(&master);
        TDsQuery detail(nullptr);
        detail.SetConnection(&FConnection);
        detail.GetSQL()->SetText("SELECT ID, K FROM " + FTable + " ORDER BY ID");
        detail.SetMasterSource(&source);
        detail.SetMasterFields("K");
        detail.SetLinkedFields("K");
        detail.Open();
        std::vector<std::string> shown;
        for (master.First(); !master.GetEof(); master.Next()) {
            std::string ids;
            for (detail.First(); !detail.GetEof(); detail.Next())
                ids += (ids.empty() ? "" : ",") + detail.FieldByName("ID")->GetAsString();
            shown.push_back(master.FieldByName("ID")->GetAsString() + ":" + ids);
        }
        EXPECT_EQ(shown, (std::vector<std::string>{"1:1", "2:2", "3:3,10", "4:4", "5:5", "6:6", "7:7", "8:8",
                                                   "9:9", "10:3,10"}));
    }

private:
    void Run(const std::string& SQL) {
        TDsQuery query(nullptr);
        query.SetConnection(&FConnection);
        query.GetSQL()->SetText(SQL);
        query.ExecuteSQL();
    }
    std::string Cell(const char* Hex) { return Hex ? FLiteral(Hex) : std::string("NULL"); }

    TDsConnection& FConnection;
    std::string FTable;
    std::string FType;
    std::function<std::string(const std::string&)> FLiteral;
};
