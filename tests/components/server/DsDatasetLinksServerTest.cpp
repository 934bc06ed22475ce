// Master-detail links, filters, sorting, locate and refresh of the datasets
// against the private MariaDB server. The tables of these tests are named
// ds10_* and are made anew for every test.
#include <gtest/gtest.h>

#include "DsServerSupport.h"
#include "db/DBConsts.h"
#include "dbc/DsMessages.h"

using Strings = std::vector<std::string>;

namespace {

class DsLinksServer : public ::testing::Test {
protected:
    // Names (K, NOME of table NamesTable, by K) open, and Rows (ID, K of
    // RowsTable, by ID) with a lookup field NOME of Names' NOME by K, closed.
    void LookUpNames(TDsQuery& Names, const std::string& NamesTable, TDsQuery& Rows, const std::string& RowsTable) {
        Names.SetConnection(Connection.get());
        Names.GetSQL()->SetText("SELECT K, NOME FROM " + NamesTable + " ORDER BY K");
        Names.Open();
        Rows.SetConnection(Connection.get());
        Rows.GetSQL()->SetText("SELECT ID, K FROM " + RowsTable + " ORDER BY ID");
        Rows.GetFieldDefs()->Update();
        for (int i = 0; i < Rows.GetFieldDefs()->GetCount(); ++i)
            Rows.GetFieldDefs()->GetItem(i)->CreateField(&Rows);
        auto* name = new TStringField(&Rows);
        name->SetFieldName("NOME");
        name->SetSize(10);
        name->SetLookup(true);
        name->SetKeyFields("K");
        name->SetLookupDataSet(&Names);
        name->SetLookupKeyFields("K");
        name->SetLookupResultField("NOME");
        name->SetDataSet(&Rows);
    }

    void SetUp() override {
        Connection = MakeServerConnection();
        // Registration numbers 5 and 2^32 + 5 agree in their lower 32 bits.
        RunSQL(*Connection,
               {"DROP TABLE IF EXISTS ds10_aluno, ds10_historico, ds10_nome",
                "CREATE TABLE ds10_aluno (MATRICULA BIGINT PRIMARY KEY, NOME VARCHAR(40))",
                "INSERT INTO ds10_aluno VALUES (5, 'Ana'), (4294967301, 'Bruno'), (7, 'Carla')",
                "CREATE TABLE ds10_historico (ID INT AUTO_INCREMENT PRIMARY KEY, "
                "MATRICULA BIGINT NOT NULL, DISCIPLINA VARCHAR(20))",
                "INSERT INTO ds10_historico (MATRICULA, DISCIPLINA) VALUES (5, 'Calculo'), "
                "(4294967301, 'Fisica'), (5, 'Algebra'), (7, 'Quimica'), (4294967301, 'Desenho')",
                "CREATE TABLE ds10_nome (ID INT PRIMARY KEY, NAME VARCHAR(20), F DOUBLE)",
                "INSERT INTO ds10_nome VALUES (1, 'abc', 1.250004), (2, 'John', 1.2501), "
                "(3, 'JOSE', 2.5), (4, 'Ana', 3), (5, 'a', 4)"});
        Master = std::make_unique<TDsQuery>(nullptr);
        Master->SetConnection(Connection.get());
        Master->GetSQL()->SetText("SELECT MATRICULA, NOME FROM ds10_aluno ORDER BY MATRICULA");
        Source = std::make_unique<TDataSource>(nullptr);
        Source->SetDataSet(Master.get());
        Query = std::make_unique<TDsQuery>(nullptr);
        Query->SetConnection(Connection.get());
    }
    void TearDown() override {
        Query.reset();
        Source.reset();
        Master.reset();
        Connection.reset();
    }

    void OpenNames() {
        Query->GetSQL()->SetText("SELECT ID, NAME, F FROM ds10_nome ORDER BY ID");
        Query->Open();
    }
    int32_t Id() { return Query->FieldByName("ID")->GetAsInteger(); }
    // Detail reading SQL and following the master by its field K.
    void LinkByKey(TDsQuery& Detail, const char* SQL) {
        Detail.SetConnection(Connection.get());
        Detail.GetSQL()->SetText(SQL);
        Detail.SetMasterSource(Source.get());
        Detail.SetMasterFields("K");
        Detail.SetLinkedFields("K");
    }
    // Master keys of Type (MasterRows, the VALUES of ds10_chave_m (K)) and
    // detail rows of DetailType (DetailRows, of ds10_chave_d (ID, K)), the
    // master read in key order and open; ByParam follows it by a parameter,
    // ByFields by its field K.
    void OpenKeyTables(const std::string& Type, const std::string& DetailType, const std::string& MasterRows,
                       const std::string& DetailRows, TDsQuery& ByParam, TDsQuery& ByFields) {
        RunSQL(*Connection, {"DROP TABLE IF EXISTS ds10_chave_m, ds10_chave_d"});
        RunSQL(*Connection, {("CREATE TABLE ds10_chave_m (K " + Type + " PRIMARY KEY)").c_str(),
                             ("CREATE TABLE ds10_chave_d (ID INT PRIMARY KEY, K " + DetailType + ")").c_str(),
                             ("INSERT INTO ds10_chave_m VALUES " + MasterRows).c_str(),
                             ("INSERT INTO ds10_chave_d VALUES " + DetailRows).c_str()});
        Master->Close();
        Master->GetSQL()->SetText("SELECT K FROM ds10_chave_m ORDER BY K");
        ByParam.SetConnection(Connection.get());
        ByParam.GetSQL()->SetText("SELECT ID, K FROM ds10_chave_d WHERE K = :K ORDER BY ID");
        ByParam.SetDataSource(Source.get());
        LinkByKey(ByFields, "SELECT ID, K FROM ds10_chave_d ORDER BY ID");
        Master->Open();
        ByParam.Open();
        ByFields.Open();
    }
    // The IDs both details show are Ids.
    static void ExpectDetailIds(TDsQuery& ByParam, TDsQuery& ByFields, const Strings& Ids) {
        EXPECT_EQ(FieldValues(ByParam, "ID"), Ids);
        EXPECT_EQ(FieldValues(ByFields, "ID"), Ids);
    }
    // A detail following the master by its registration number.
    void LinkByField(TDsQuery& Detail) {
        Detail.SetMasterSource(Source.get());
        Detail.SetMasterFields("MATRICULA");
        Detail.SetLinkedFields("MATRICULA");
    }

    std::unique_ptr<TDsConnection> Connection;
    std::unique_ptr<TDsQuery> Master;
    std::unique_ptr<TDataSource> Source;
    std::unique_ptr<TDsQuery> Query;
};

}   // namespace

TEST_F(DsLinksServer, ADetailLinkedBothWaysShowsOnlyTheCurrentMastersRows) {
    // As the application links its details: a parameter and a field link.
    Query->GetSQL()->SetText(
        "SELECT ID, MATRICULA, DISCIPLINA FROM ds10_historico WHERE MATRICULA = :MATRICULA "
        "ORDER BY ID");
    Query->SetDataSource(Source.get());
    LinkByField(*Query);
    Query->SetSortedFields("MATRICULA");
    Query->SetIndexFieldNames("MATRICULA Asc");
    Master->Open();
    Query->Open();

    EXPECT_EQ(FieldValues(*Query, "DISCIPLINA"), (Strings{"Calculo", "Algebra"}));
    Master->Next();
    EXPECT_EQ(FieldValues(*Query, "DISCIPLINA"), Strings{"Quimica"});
    Master->Next();
    EXPECT_EQ(FieldValues(*Query, "DISCIPLINA"), (Strings{"Fisica", "Desenho"}));
    Master->First();
    EXPECT_EQ(FieldValues(*Query, "DISCIPLINA"), (Strings{"Calculo", "Algebra"}));

    // The master cannot follow its own detail.
    TDataSource detailSource(nullptr);
    detailSource.SetDataSet(Query.get());
    EXPECT_EQ(ErrorOf<EDsDatabaseError>([&] { Master->SetMasterSource(&detailSource); }),
              SCircularLink);
    EXPECT_EQ(ErrorOf<EDsDatabaseError>([&] { Master->SetDataSource(&detailSource); }),
              SCircularLink);
}

TEST_F(DsLinksServer, AFieldLinkedDetailFiltersTheFetchedRowsByTheWholeKey) {
    Query->GetSQL()->SetText("SELECT ID, MATRICULA, DISCIPLINA FROM ds10_historico ORDER BY ID");
    LinkByField(*Query);
    Master->Open();
    Query->Open();
    EXPECT_EQ(FieldValues(*Query, "DISCIPLINA"), (Strings{"Calculo", "Algebra"}));
    Master->Last();
    EXPECT_EQ(FieldValues(*Query, "DISCIPLINA"), (Strings{"Fisica", "Desenho"}));

    // While the master is edited the detail keeps its rows...
    Master->First();
    Master->Edit();
    Master->FieldByName("MATRICULA")->SetAsLargeInt(7);
    EXPECT_EQ(FieldValues(*Query, "DISCIPLINA"), (Strings{"Calculo", "Algebra"}));
    Master->Cancel();
    // ...unless it is asked to follow every change.
    Query->SetOptions(TDsDatasetOptions{doCalcDefaults, doAlwaysDetailResync});
    Master->Edit();
    Master->FieldByName("MATRICULA")->SetAsLargeInt(7);
    EXPECT_EQ(FieldValues(*Query, "DISCIPLINA"), Strings{"Quimica"});
    Master->Cancel();
    EXPECT_EQ(FieldValues(*Query, "DISCIPLINA"), (Strings{"Calculo", "Algebra"}));

    // Without the master every row shows.
    Query->SetMasterSource(nullptr);
    EXPECT_EQ(Query->GetRecordCount(), 5);
}

TEST_F(DsLinksServer, ANewDetailRowTakesTheMastersKey) {
    Query->GetSQL()->SetText(
        "SELECT ID, MATRICULA, DISCIPLINA FROM ds10_historico WHERE MATRICULA = :MATRICULA");
    Query->SetDataSource(Source.get());
    LinkByField(*Query);
    Master->Open();
    Master->Last();
    Query->Open();
    Query->Append();
    EXPECT_EQ(Query->FieldByName("MATRICULA")->GetAsLargeInt(), 4294967301LL);
    Query->FieldByName("DISCIPLINA")->SetAsString("Optica");
    Query->Post();
    EXPECT_GT(Query->FieldByName("ID")->GetAsInteger(), 5);   // the server's new number
    EXPECT_EQ(FieldValues(*Query, "DISCIPLINA"), (Strings{"Fisica", "Desenho", "Optica"}));
    EXPECT_EQ(ColumnOf(*Connection,
                       "SELECT MATRICULA FROM ds10_historico WHERE DISCIPLINA = 'Optica'"),
              Strings{"4294967301"});
}

TEST_F(DsLinksServer, FilterExpressionsSelectRowsAndFindWithoutHiding) {
    OpenNames();
    struct Case {
        const char* Filter;
        Strings Names;
    };
    const Case cases[] = {
        {"NAME LIKE 'A*'", {"abc", "Ana", "a"}},
        {"NAME LIKE 'a%'", {}},
        {"NAME <> 'a'", {"abc", "John", "JOSE", "Ana"}},
        {"F > 2 AND ID < 5", {"JOSE", "Ana"}},
    };
    Query->SetFiltered(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Filter);
        Query->SetFilter(c.Filter);
        EXPECT_EQ(FieldValues(*Query, "NAME"), c.Names);
    }
    EXPECT_EQ(ErrorOf<Exception>([&] { Query->SetFilter("NAME != 'a'"); }),
              Format(SUnknownSymbol, "!"));
    // A refused text leaves the filter before in force, also for the rows
    // read again: they were tested against what was read of the refused
    // text ("Variable ... was not found", "Internal error").
    EXPECT_EQ(ErrorOf<Exception>([&] { Query->SetFilter("ID < 3 AND"); }), std::string(SUnexpectedExprEnd));
    EXPECT_EQ(Query->GetFilter(), "F > 2 AND ID < 5");
    EXPECT_NO_THROW(Query->Refresh());
    EXPECT_EQ(FieldValues(*Query, "NAME"), (Strings{"JOSE", "Ana"}));
    Query->Close();
    EXPECT_EQ(ErrorOf<Exception>([&] { Query->SetFilter("NAME != 'a'"); }), Format(SUnknownSymbol, "!"));
    Query->Open();
    EXPECT_EQ(FieldValues(*Query, "NAME"), (Strings{"JOSE", "Ana"}));

    // Find over a filter that does not hide the other rows.
    Query->SetFiltered(false);
    Query->SetFilter("F > 2");
    EXPECT_EQ(Query->GetRecordCount(), 5);
    EXPECT_TRUE(Query->FindFirst());
    EXPECT_EQ(Id(), 3);
    EXPECT_TRUE(Query->FindNext());
    EXPECT_EQ(Id(), 4);
    EXPECT_TRUE(Query->FindLast());
    EXPECT_EQ(Id(), 5);
    EXPECT_FALSE(Query->FindNext());
    EXPECT_EQ(Id(), 5);
    EXPECT_TRUE(Query->FindPrior());
    EXPECT_EQ(Id(), 4);
    EXPECT_EQ(Query->GetRecordCount(), 5);
}

// A number written with an exponent is the float it stands for, not the name
// of a field that is none (null, so every row above 0 passed "F > 1e0").
TEST_F(DsLinksServer, FilterNumbersWithAnExponentAreFloats) {
    OpenNames();   // F: 1.250004, 1.2501, 2.5, 3, 4
    struct Case {
        const char* Filter;
        Strings Names;
    };
    const Case cases[] = {
        {"F < 3e0", {"abc", "John", "JOSE"}},
        {"F > 2.6E0", {"Ana", "a"}},
        {"F >= 25e-1", {"JOSE", "Ana", "a"}},
        {"F * 1e+3 < 1250.05", {"abc"}},
        {"F > .3e1", {"a"}},
        {"ID = 2E0 OR F = 4e0", {"John", "a"}},
        {"F > 1e-3 AND F < 1.26", {"abc", "John"}},
    };
    Query->SetFiltered(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Filter);
        try {
            Query->SetFilter(c.Filter);
            EXPECT_EQ(FieldValues(*Query, "NAME"), c.Names);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// A name in a filter that is no field was null in every row: "NOME = 'a'"
// (a misspelt NAME) showed nothing and "F > 0x10" every row, without a word.
TEST_F(DsLinksServer, AFilterNamingNoFieldIsRefused) {
    OpenNames();
    Query->SetFiltered(true);
    Query->SetFilter("F > 2");
    const Strings shown{"JOSE", "Ana", "a"};
    struct Case {
        const char* Filter;
        const char* Name;
    };
    const Case cases[] = {
        {"NOME = 'a'", "NOME"},
        {"F > 0x10", "0X10"},
        {"ID = 1 OR \"F 2\" > 1", "F 2"},
        {"f > 1 AND Nam LIKE 'a*'", "NAM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Filter);
        EXPECT_EQ(ErrorOf<Exception>([&] { Query->SetFilter(c.Filter); }),
                  Format(SFieldNotFound, c.Name));
        EXPECT_EQ(Query->GetFilter(), "F > 2");
        EXPECT_EQ(FieldValues(*Query, "NAME"), shown);
    }
    // Names of fields in any case, and functions, are no such names.
    Query->SetFilter("name = LOWER('A') OR iD = 1 + ABS(-3)");
    EXPECT_EQ(FieldValues(*Query, "NAME"), (Strings{"Ana", "a"}));

    // A closed dataset learns its fields at the opening, which fails.
    Query->Close();
    Query->SetFilter("NOME = 'a'");
    EXPECT_EQ(ErrorOf<Exception>([&] { Query->Open(); }), Format(SFieldNotFound, "NOME"));
    EXPECT_FALSE(Query->GetActive());
    // Unfiltered it opens; filtering and a search over the filter refuse.
    Query->SetFiltered(false);
    Query->Open();
    EXPECT_EQ(ErrorOf<Exception>([&] { Query->SetFiltered(true); }), Format(SFieldNotFound, "NOME"));
    EXPECT_FALSE(Query->GetFiltered());
    EXPECT_EQ(Query->GetRecordCount(), 5);
    EXPECT_EQ(ErrorOf<Exception>([&] { Query->FindFirst(); }), Format(SFieldNotFound, "NOME"));
    EXPECT_EQ(Query->GetRecordCount(), 5);
}

TEST_F(DsLinksServer, DeletedRowsHideUntilTheyAreAskedFor) {
    OpenNames();
    Query->Delete();
    EXPECT_EQ(Query->GetRecordCount(), 4);
    EXPECT_EQ(Id(), 2);
    Query->SetShowRecordTypes(TUpdateStatusSet{usUnmodified, usModified, usInserted, usDeleted});
    EXPECT_EQ(Query->GetRecordCount(), 5);
    Query->First();
    EXPECT_EQ(Id(), 1);
    EXPECT_EQ(Query->UpdateStatus(), usDeleted);
    EXPECT_EQ(ColumnOf(*Connection, "SELECT COUNT(*) FROM ds10_nome"), Strings{"4"});
}

TEST_F(DsLinksServer, SortingOrdersTheRowsAndClearingItBringsTheServerOrderBack) {
    OpenNames();
    Query->Next();
    Query->SetSortedFields("F DESC");
    EXPECT_EQ(Query->GetSortType(), stDescending);
    EXPECT_EQ(Query->GetSortedFields(), "F");
    EXPECT_EQ(Id(), 2);   // still the current record
    EXPECT_EQ(FieldValues(*Query, "ID"), (Strings{"5", "4", "3", "2", "1"}));

    Query->SetSortedFields("F ASC, ID DESC");
    EXPECT_EQ(Query->GetSortType(), stIgnored);
    EXPECT_EQ(Query->GetSortedFields(), "F ASC, ID DESC");
    EXPECT_EQ(FieldValues(*Query, "ID"), (Strings{"1", "2", "3", "4", "5"}));

    Query->SetIndexFieldNames("[NAME]");
    EXPECT_EQ(Query->GetSortedFields(), "NAME");
    EXPECT_EQ(FieldValues(*Query, "NAME"), (Strings{"a", "abc", "Ana", "John", "JOSE"}));

    Query->SetSortedFields("");
    EXPECT_EQ(FieldValues(*Query, "ID"), (Strings{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(Id(), 2);
}

TEST_F(DsLinksServer, LocateMatchesFloatsWithinATolerance) {
    OpenNames();
    EXPECT_TRUE(Query->Locate("F", Variant(1.25), {}));
    EXPECT_EQ(Id(), 1);   // 1.250004
    EXPECT_TRUE(Query->Locate("f", Variant(1.2501), {}));
    EXPECT_EQ(Id(), 2);
    Query->SetFilter("ID <> 1");
    Query->SetFiltered(true);
    EXPECT_FALSE(Query->Locate("F", Variant(1.25), {}));   // 1.2501 is too far
    EXPECT_FALSE(Query->GetFound());
}

TEST_F(DsLinksServer, LocateByPartialTextIgnoringCase) {
    OpenNames();
    const TLocateOptions partial{loCaseInsensitive, loPartialKey};
    EXPECT_TRUE(Query->Locate("NAME", Variant("jo"), partial));
    EXPECT_EQ(Query->FieldByName("NAME")->GetAsString(), "John");
    EXPECT_FALSE(Query->Locate("NAME", Variant("jo"), TLocateOptions{loCaseInsensitive}));
    Query->SetFilter("ID <> 2");
    Query->SetFiltered(true);
    EXPECT_TRUE(Query->Locate("NAME", Variant("jo"), partial));
    EXPECT_EQ(Query->FieldByName("NAME")->GetAsString(), "JOSE");

    EXPECT_TRUE(Query->Locate("ID;NAME", Variant::ArrayOf({Variant(4), Variant("Ana")}), {}));
    EXPECT_EQ(ErrorOf<EDsDatabaseError>([&] { Query->Locate("ID;NAME", Variant(4), {}); }),
              SIncorrectSearchFieldsNumber);

    // A lookup answers without moving.
    const Variant found = Query->Lookup("ID", Variant(3), "NAME;F");
    EXPECT_EQ(found.GetElement(0).ToString(), "JOSE");
    EXPECT_DOUBLE_EQ(found.GetElement(1).ToDouble(), 2.5);
    EXPECT_EQ(Id(), 4);
    EXPECT_TRUE(Query->Lookup("ID", Variant(99), "NAME").IsNull());
}

TEST_F(DsLinksServer, RefreshComesBackToTheSameKey) {
    OpenNames();
    Query->Locate("ID", Variant(3), {});
    RunSQL(*Connection, {"UPDATE ds10_nome SET F = 9 WHERE ID = 4",
                         "INSERT INTO ds10_nome VALUES (0, 'zero', 0)"});
    Query->Refresh();
    EXPECT_EQ(Id(), 3);
    EXPECT_EQ(Query->GetRecordCount(), 6);
    EXPECT_EQ(FieldValues(*Query, "ID"), (Strings{"0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(Query->Lookup("ID", Variant(4), "F").ToDouble(), 9);

    // By default every field is part of the key; "KeyFields" names the key.
    RunSQL(*Connection, {"UPDATE ds10_nome SET F = 10 WHERE ID = 3"});
    Query->Refresh();
    EXPECT_EQ(Id(), 0);   // not found: the reopened dataset's first row
    Query->Locate("ID", Variant(3), {});
    Query->GetProperties()->Add("KeyFields=ID");
    RunSQL(*Connection, {"UPDATE ds10_nome SET F = 11, NAME = 'Jose' WHERE ID = 3"});
    Query->Refresh();
    EXPECT_EQ(Id(), 3);
    EXPECT_EQ(Query->FieldByName("NAME")->GetAsString(), "Jose");

    EXPECT_EQ(Query->ProviderGetQuoteChar(), "`");
    EXPECT_EQ(Query->ProviderGetTableName(), "ds10_nome");
}

// Keys beyond a double's 53 bits, and decimals closer than any tolerance,
// also where one side holds the number as a text: a detail follows its
// master by the exact key, whether linked by a parameter or by fields, and a
// detail row made under a master takes its key whole.
TEST_F(DsLinksServer, ADetailFollowsTheMastersExactDecimalKey) {
    struct Case {
        const char* Type;
        const char* DetailType;
        const char* Lower;
        const char* Upper;
    };
    const Case cases[] = {
        {"DECIMAL(20,0)", "DECIMAL(20,0)", "9007199254740992", "9007199254740993"},
        {"BIGINT UNSIGNED", "BIGINT UNSIGNED", "18446744073709551614", "18446744073709551615"},
        {"DECIMAL(30,0)", "DECIMAL(30,0)", "123456789012345678901234567890",
         "123456789012345678901234567891"},
        {"DECIMAL(18,6)", "DECIMAL(18,6)", "0.000001", "0.000002"},
        {"DECIMAL(12,0)", "BIGINT", "4999999999", "5000000000"},
        {"BIGINT", "BIGINT", "9223372036854775806", "9223372036854775807"},
        {"BIGINT", "BIGINT", "-9223372036854775808", "-9223372036854775807"},
        {"DECIMAL(30,2)", "DECIMAL(30,2)", "12345678901234567.88", "12345678901234567.89"},
        {"DECIMAL(38,2)", "DECIMAL(38,2)", "999999999999999999999999999999999999.98",
         "999999999999999999999999999999999999.99"},
        // Of more digits than the decimal kind holds.
        {"DECIMAL(65,30)", "DECIMAL(65,30)",
         "12345678901234567890123456789012345.123456789012345678901234567890",
         "12345678901234567890123456789012345.123456789012345678901234567891"},
        {"DECIMAL(65,30)", "DECIMAL(65,30)", "1234567890123456789.0", "1234567890123456789.1"},
        {"DECIMAL(65,0)", "BIGINT UNSIGNED", "18446744073709551614", "18446744073709551615"},
        {"BIGINT UNSIGNED", "DECIMAL(65,30)", "18446744073709551614", "18446744073709551615"},
        // Doubles closer than a float's tolerance are still two keys.
        {"DOUBLE", "DOUBLE", "1.000001", "1.000002"},
        {"DOUBLE", "DOUBLE", "0", "0.000000001"},
        // A number on one side and a text on the other: the text was
        // compared with the number as shown ("0,3"), so no row followed,
        // or the number read through a double took a neighbour's rows; a
        // new row under a number stored it as shown ("1,84467440737096E19").
        {"DECIMAL(30,0)", "VARCHAR(30)", "'18446744073709551614'", "'18446744073709551615'"},
        {"BIGINT UNSIGNED", "VARCHAR(30)", "'18446744073709551614'", "'18446744073709551615'"},
        {"DECIMAL(10,4)", "VARCHAR(30)", "'-0.0001'", "'12.5'"},
        {"BIGINT", "VARCHAR(30)", "'-9223372036854775808'", "'9223372036854775807'"},
        {"DOUBLE", "VARCHAR(30)", "'0.3'", "'0.30000000000000004'"},
        {"DOUBLE", "VARCHAR(30)", "'-1e-300'", "'1e+300'"},
        {"VARCHAR(30)", "DECIMAL(30,0)", "'18446744073709551614'", "'18446744073709551615'"},
        {"VARCHAR(30)", "BIGINT UNSIGNED", "'18446744073709551614'", "'18446744073709551615'"},
        {"VARCHAR(30)", "DOUBLE", "'0.3'", "'0.30000000000000004'"},
        {"VARCHAR(40)", "DECIMAL(36,2)", "'1234567890123456789012345678901234.01'",
         "'1234567890123456789012345678901234.02'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.DetailType + " " + c.Upper);
        TDsQuery byParam(nullptr);
        TDsQuery byFields(nullptr);
        OpenKeyTables(c.Type, c.DetailType, std::string("(") + c.Lower + "), (" + c.Upper + ")",
                      std::string("(1, ") + c.Lower + "), (2, " + c.Upper + ")", byParam, byFields);
        ExpectDetailIds(byParam, byFields, Strings{"1"});
        Master->Next();
        ExpectDetailIds(byParam, byFields, Strings{"2"});

        byFields.Append();
        byFields.FieldByName("ID")->SetAsInteger(3);
        byFields.Post();
        EXPECT_EQ(FieldValues(byFields, "ID"), (Strings{"2", "3"}));
        EXPECT_EQ(ColumnOf(*Connection, std::string("SELECT K = ") + c.Upper + " FROM ds10_chave_d WHERE ID = 3"),
                  Strings{"1"});
    }
}

// A whole-number detail key under a master key with a fraction: the detail
// linked by fields shows the rows the server finds by a parameter, none (it
// showed the rows of the key the fraction rounds to), and a detail row made
// under that master is refused, where it was stored under the rounded key,
// another master's.
TEST_F(DsLinksServer, AWholeNumberDetailKeyNeverTakesAMastersKeyRounded) {
    struct Case {
        const char* Type;
        const char* DetailType;
    };
    const Case cases[] = {
        {"DOUBLE", "BIGINT"}, {"DOUBLE", "INT"}, {"DECIMAL(10,1)", "BIGINT"},
        {"DECIMAL(10,1)", "INT"}, {"VARCHAR(10)", "BIGINT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.DetailType);
        TDsQuery byParam(nullptr);
        TDsQuery byFields(nullptr);
        OpenKeyTables(c.Type, c.DetailType, "('2.5'), ('3')", "(1, 2), (2, 3)", byParam, byFields);
        ExpectDetailIds(byParam, byFields, Strings{});
        EXPECT_THROW(
            {
                byFields.Append();
                byFields.FieldByName("ID")->SetAsInteger(3);
                byFields.Post();
            },
            Exception);
        if (byFields.GetState() != dsBrowse) byFields.Cancel();
        EXPECT_EQ(ColumnOf(*Connection, "SELECT COUNT(*) FROM ds10_chave_d"), Strings{"2"});
        Master->Next();
        ExpectDetailIds(byParam, byFields, Strings{"2"});
        byFields.Append();
        byFields.FieldByName("ID")->SetAsInteger(3);
        byFields.Post();
        EXPECT_EQ(ColumnOf(*Connection, "SELECT K FROM ds10_chave_d WHERE ID = 3"), Strings{"3"});
    }
}

// A detail linked by fields shows under a master of a null key only the
// rows of a null key, and under a master of the empty text or 0 none of
// them: a null was read as that value.
TEST_F(DsLinksServer, ANullKeyFollowsOnlyANullKey) {
    struct Case {
        const char* Type;
        const char* Value;   // what a null was read as
    };
    const Case cases[] = {
        {"VARCHAR(10)", "''"},
        {"BLOB", "''"},
        {"INT", "0"},
        {"DOUBLE", "0"},
        {"DECIMAL(65,30)", "0.000000000000000000000000000001"},
        {"BIGINT UNSIGNED", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        RunSQL(*Connection, {"DROP TABLE IF EXISTS ds10_nulo_m, ds10_nulo_d"});
        for (const char* table : {"ds10_nulo_m", "ds10_nulo_d"})
            RunSQL(*Connection,
                   {(std::string("CREATE TABLE ") + table + " (ID INT PRIMARY KEY, K " + c.Type + ")").c_str(),
                    (std::string("INSERT INTO ") + table + " VALUES (1, " + c.Value + "), (2, NULL)").c_str()});
        Master->Close();
        Master->GetSQL()->SetText("SELECT ID, K FROM ds10_nulo_m ORDER BY ID");
        TDsQuery detail(nullptr);
        LinkByKey(detail, "SELECT ID, K FROM ds10_nulo_d ORDER BY ID");
        Master->Open();
        detail.Open();
        EXPECT_EQ(FieldValues(detail, "ID"), Strings{"1"});
        Master->Next();
        EXPECT_EQ(FieldValues(detail, "ID"), Strings{"2"});
    }
}

// A detail's VARCHAR key with blanks at its end follows the master's CHAR
// key (which the server gives back without them) where both collations pad
// with blanks, as the server's "=" compares them; where the detail's
// collation does not pad, it stays hidden, as the server would not find it.
// A difference of case or of a blank at the start is never overlooked.
TEST_F(DsLinksServer, ADetailKeyWithBlanksAtItsEndFollowsAsTheServerCompares) {
    const struct {
        const char* Collation;
        Strings Shown;
    } cases[] = {
        {"utf8mb4_general_ci", Strings{"1", "2", "3"}},
        {"utf8mb4_bin", Strings{"1", "2", "3"}},
        {"utf8mb4_nopad_bin", Strings{"1"}},
        {"utf8mb4_general_nopad_ci", Strings{"1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Collation);
        RunSQL(*Connection, {"DROP TABLE IF EXISTS ds10_pad_m, ds10_pad_d",
                             "CREATE TABLE ds10_pad_m (ID INT PRIMARY KEY, K CHAR(6) COLLATE utf8mb4_general_ci)",
                             "INSERT INTO ds10_pad_m VALUES (1, 'ab  ')"});
        RunSQL(*Connection, {(std::string("CREATE TABLE ds10_pad_d (ID INT PRIMARY KEY, K VARCHAR(6) COLLATE ") +
                              c.Collation + ")")
                                 .c_str(),
                             "INSERT INTO ds10_pad_d VALUES (1, 'ab'), (2, 'ab '), (3, 'ab   '), (4, ' ab'), "
                             "(5, 'Ab'), (6, 'a')"});
        Master->Close();
        Master->GetSQL()->SetText("SELECT ID, K FROM ds10_pad_m ORDER BY ID");
        TDsQuery detail(nullptr);
        LinkByKey(detail, "SELECT ID, K FROM ds10_pad_d ORDER BY ID");
        Master->Open();
        detail.Open();
        EXPECT_EQ(FieldValues(detail, "ID"), c.Shown);
    }
}

// A lookup field keyed on such a key shows the name of the row of that exact
// key, between its neighbours one apart.
TEST_F(DsLinksServer, ALookupFieldFindsItsRowByTheExactDecimalKey) {
    struct Case {
        const char* Type;
        const char* Keys[3];
    };
    const Case cases[] = {
        {"DECIMAL(30,2)", {"12345678901234567.88", "12345678901234567.89", "12345678901234567.90"}},
        {"DECIMAL(38,2)",
         {"-999999999999999999999999999999999999.99", "-999999999999999999999999999999999999.98",
          "-999999999999999999999999999999999999.97"}},
        {"DECIMAL(20,0)", {"9007199254740992", "9007199254740993", "9007199254740994"}},
        {"DECIMAL(18,6)", {"0.000001", "0.000002", "0.000003"}},
        {"DECIMAL(65,30)",
         {"99999999999999999999999999999999999.999999999999999999999999999997",
          "99999999999999999999999999999999999.999999999999999999999999999998",
          "99999999999999999999999999999999999.999999999999999999999999999999"}},
        {"BIGINT UNSIGNED", {"18446744073709551613", "18446744073709551614", "18446744073709551615"}},
        {"BIGINT", {"-9223372036854775808", "-9223372036854775807", "-9223372036854775806"}},
        // Doubles closer than a float's tolerance.
        {"DOUBLE", {"1.000001", "1.000002", "1.000003"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        const std::string type = c.Type;
        RunSQL(*Connection, {"DROP TABLE IF EXISTS ds10_busca_r, ds10_busca_s"});
        RunSQL(*Connection,
               {("CREATE TABLE ds10_busca_r (K " + type + " PRIMARY KEY, NOME VARCHAR(10))").c_str(),
                ("CREATE TABLE ds10_busca_s (ID INT PRIMARY KEY, K " + type + ")").c_str(),
                (std::string("INSERT INTO ds10_busca_r VALUES (") + c.Keys[0] + ", 'antes'), (" + c.Keys[1] +
                 ", 'exata'), (" + c.Keys[2] + ", 'depois')")
                    .c_str(),
                (std::string("INSERT INTO ds10_busca_s VALUES (1, ") + c.Keys[1] + ")").c_str()});
        TDsQuery names(nullptr), rows(nullptr);
        LookUpNames(names, "ds10_busca_r", rows, "ds10_busca_s");
        rows.Open();
        EXPECT_EQ(rows.FieldByName("NOME")->GetAsString(), "exata");
    }
}

// A lookup of a text holding a zero byte shows the text up to it, and the
// dataset opens: the zero byte stopped the whole dataset with "não pode
// conter o caractere zero", though a lookup writes nothing back.
TEST_F(DsLinksServer, ALookupOfATextWithAZeroByteShowsItUpToTheZero) {
    RunSQL(*Connection, {"DROP TABLE IF EXISTS ds10_zero_r, ds10_zero_s",
                         "CREATE TABLE ds10_zero_r (K INT PRIMARY KEY, NOME VARCHAR(10))",
                         "CREATE TABLE ds10_zero_s (ID INT PRIMARY KEY, K INT)",
                         "INSERT INTO ds10_zero_r VALUES (1, CONCAT('ab', CHAR(0), 'cd')), (2, 'plain')",
                         "INSERT INTO ds10_zero_s VALUES (1, 1), (2, 2)"});
    TDsQuery names(nullptr), rows(nullptr);
    LookUpNames(names, "ds10_zero_r", rows, "ds10_zero_s");
    EXPECT_EQ(ErrorOf<std::exception>([&] { rows.Open(); }), "(no error)");
    ASSERT_TRUE(rows.GetActive());
    EXPECT_EQ(rows.FieldByName("NOME")->GetAsString(), "ab");
    rows.Next();
    EXPECT_EQ(rows.FieldByName("NOME")->GetAsString(), "plain");
}

// A refresh comes back to the row of the exact decimal key it was on, by
// the key fields named and by every field, not to a neighbour whose key
// has the same double.
TEST_F(DsLinksServer, RefreshComesBackToTheRowOfAnExactDecimalKey) {
    struct Case {
        const char* Type;
        const char* Lower;
        const char* Upper;
    };
    const Case cases[] = {
        {"DECIMAL(20,0)", "9007199254740992", "9007199254740993"},
        {"BIGINT UNSIGNED", "18446744073709551614", "18446744073709551615"},
        {"DECIMAL(65,30)", "-1.000000000000000000000000000002", "-1.000000000000000000000000000001"},
    };
    for (const Case& c : cases) {
        for (const char* keyFields : {"KeyFields=K", ""}) {
            SCOPED_TRACE(std::string(c.Type) + " " + keyFields);
            RunSQL(*Connection, {"DROP TABLE IF EXISTS ds10_chave"});
            RunSQL(*Connection,
                   {("CREATE TABLE ds10_chave (K " + std::string(c.Type) +
                     " PRIMARY KEY, N VARCHAR(10))").c_str(),
                    (std::string("INSERT INTO ds10_chave VALUES (") + c.Lower + ", 'baixa'), (" +
                     c.Upper + ", 'alta')").c_str()});
            TDsQuery query(nullptr);
            query.SetConnection(Connection.get());
            query.GetProperties()->Add(keyFields);
            query.GetSQL()->SetText("SELECT K, N FROM ds10_chave ORDER BY K");
            query.Open();
            query.Last();
            ASSERT_EQ(query.FieldByName("N")->GetAsString(), "alta");
            query.Refresh();
            EXPECT_EQ(query.FieldByName("N")->GetAsString(), "alta");
            query.Edit();
            query.FieldByName("N")->SetAsString("editada");
            query.Post();
            EXPECT_EQ(ColumnOf(*Connection, "SELECT N FROM ds10_chave ORDER BY K"),
                      (Strings{"baixa", "editada"}));
        }
    }
}
