// The type check of TDBLocate over the in-memory dataset, and the SQL-macro
// routines.
#include <gtest/gtest.h>

#include <memory>

#include "controls/extended/BdeUtils.h"
#include "controls/extended/XcQuery.h"
#include "db/MemDataSet.h"

TEST(DBLocate, ValuesThatCannotBeTheFieldsAreNotFound) {
    TMemDataSet data(nullptr, {{"ID", ftInteger, 0}, {"BIG", ftLargeint, 0}, {"NOTA", ftFloat, 0}});
    data.AddRow({Variant(1), Variant(int64_t{10}), Variant(7.5)});
    data.AddRow({Variant(2), Variant(int64_t{20}), Variant(8.0)});
    data.Open();
    RegisterDBLocate();
    std::unique_ptr<TLocateObject> locate(CreateLocateObject(&data));
    SetCreateLocateObjectHook(nullptr);
    ASSERT_TRUE(dynamic_cast<TDBLocate*>(locate.get()));
    EXPECT_FALSE(locate->FindValue("ID", "abc", true, true));
    EXPECT_FALSE(locate->FindValue("NOTA", "x", true, true));
    EXPECT_FALSE(locate->FindValue("BIG", "20", true, true));   // large integers are never searched
    EXPECT_EQ(data.FieldByName("ID")->GetAsInteger(), 1);
    EXPECT_TRUE(locate->FindValue("ID", "2", true, true));
    EXPECT_EQ(data.FieldByName("ID")->GetAsInteger(), 2);
}

TEST(XcQueryMacros, ParsingFindsNamesOutsideQuotes) {
    TParams macros;
    ParseMacros(&macros, "SELECT * FROM ALUNO WHERE %COND AND NOME LIKE '%A' AND X = 100%% ORDER BY %\"ORDEM\"");
    ASSERT_EQ(macros.GetCount(), 2);
    EXPECT_EQ(macros[0]->GetName(), "COND");
    EXPECT_EQ(macros[0]->GetAsString(), "0=0");
    EXPECT_EQ(macros[1]->GetName(), "ORDEM");

    // A new pattern keeps the values of the names that survive.
    macros[0]->SetAsString("ATIVO = 1");
    TParams next;
    ParseMacros(&next, "SELECT * FROM ALUNO WHERE %COND AND %OUTRA");
    next.AssignValues(macros);
    EXPECT_EQ(next.ParamByName("COND")->GetAsString(), "ATIVO = 1");
    EXPECT_EQ(next.ParamByName("OUTRA")->GetAsString(), "0=0");
}

TEST(XcQueryMacros, ExpandingReplacesWholeTokensOutsideQuotes) {
    TParams macros;
    ParseMacros(&macros, "%COND %T");
    macros.ParamByName("T")->SetAsString("ALUNO");
    struct TCase {
        const char* Line;
        const char* Expanded;
    };
    const TCase cases[] = {
        {"SELECT * FROM %T WHERE %COND", "SELECT * FROM ALUNO WHERE 0=0"},
        {"WHERE NOME = '%COND' AND %COND", "WHERE NOME = '%COND' AND %COND"},
        {"FROM %TX, %T", "FROM %TX, %T"},
        {"FROM %T,%T", "FROM ALUNO,ALUNO"},
    };
    for (const TCase& c : cases) EXPECT_EQ(ExpandLine(c.Line, macros), c.Expanded) << c.Line;

    // A value holding its own token is pasted once.
    macros.ParamByName("T")->SetAsString("%T");
    EXPECT_EQ(ExpandLine("FROM %T", macros), "FROM %T");

    TStringList pattern, expanded;
    pattern.Add("SELECT *");
    pattern.Add("WHERE %COND");
    ExpandMacros(&pattern, macros, &expanded);
    EXPECT_EQ(expanded.Get(1), "WHERE 0=0");
}
