// Parameters: types taken from values, typed access, copying from fields and
// the collection's lookups and value transfer.
#include <gtest/gtest.h>

#include "DataSetFixture.h"
#include "db/DBConsts.h"
#include "rtl/DateUtils.h"

namespace {

// A value and the type an untyped parameter should take from it.
struct KindCase {
    Variant Value;
    TFieldType Type;
};

class ParamKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(ParamKindTest, AnUntypedParameterTakesTheValuesType) {
    TParams params;
    TParam* param = params.CreateParam(ftUnknown, "P", ptUnknown);
    param->SetValue(GetParam().Value);
    EXPECT_EQ(param->GetDataType(), GetParam().Type);
    // A null value gave no type, so the parameter is still untyped and the text below would set
    // one.
    if (GetParam().Type == ftUnknown) return;
    param->SetValue(Variant("texto"));   // a typed parameter keeps its type
    EXPECT_EQ(param->GetDataType(), GetParam().Type);
}

// The integer cases differ only in C++ type, showing that the width of the variant decides, not
// the value. A date variant gives ftDateTime, not ftDate.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ParamKindTest,
    ::testing::Values(KindCase{Variant(int16_t(1)), ftSmallint}, KindCase{Variant(1), ftInteger},
                      KindCase{Variant(1LL), ftLargeint}, KindCase{Variant(1.5), ftFloat},
                      KindCase{Variant::FromCurrency(1.5), ftCurrency},
                      KindCase{Variant::FromDate(1), ftDateTime},
                      KindCase{Variant(true), ftBoolean}, KindCase{Variant("a"), ftString},
                      KindCase{Variant(std::u16string(u"a")), ftWideString},
                      KindCase{Variant::FromBytes({1}), ftBlob},
                      KindCase{Variant::Null(), ftUnknown}));

TEST(ParamTest, TypedSettersSetTheType) {
    TParams params;
    TParam* p = params.CreateParam(ftUnknown, "P", ptInput);
    // All cases share one parameter, so each setter must replace the type left by the one before:
    // after SetAsString the type is ftString, and SetAsMemo must turn it into ftMemo. SetValue, by
    // contrast, keeps a type already set.
    struct {
        std::function<void()> Set;
        TFieldType Type;
    } cases[] = {
        {[p] { p->SetAsString("x"); }, ftString},    {[p] { p->SetAsMemo("x"); }, ftMemo},
        {[p] { p->SetAsBlob("x"); }, ftBlob},        {[p] { p->SetAsSmallInt(1); }, ftSmallint},
        {[p] { p->SetAsInteger(1); }, ftInteger},    {[p] { p->SetAsLargeInt(1); }, ftLargeint},
        {[p] { p->SetAsBoolean(true); }, ftBoolean}, {[p] { p->SetAsFloat(1); }, ftFloat},
        {[p] { p->SetAsCurrency(1); }, ftCurrency},  {[p] { p->SetAsDate(1); }, ftDate},
        {[p] { p->SetAsTime(0.5); }, ftTime},        {[p] { p->SetAsDateTime(1.5); }, ftDateTime},
    };
    for (auto& c : cases) {
        c.Set();
        EXPECT_EQ(p->GetDataType(), c.Type) << FieldTypeName(c.Type);
        EXPECT_FALSE(p->IsNull());
    }
    // This is 2^53 + 1, which a double cannot hold; a detour through floating point would give
    // 9007199254740992.
    p->SetAsLargeInt(9007199254740993LL);
    EXPECT_EQ(p->GetAsLargeInt(), 9007199254740993LL);
    EXPECT_EQ(p->GetAsString(), "9007199254740993");
    // A cleared parameter reads as 0 or "" instead of raising, and keeps its direction.
    p->Clear();
    EXPECT_TRUE(p->IsNull());
    EXPECT_EQ(p->GetAsInteger(), 0);
    EXPECT_EQ(p->GetAsString(), "");
    EXPECT_EQ(p->GetParamType(), ptInput);
}

using ParamFieldTest = RowsTest;

TEST_F(ParamFieldTest, AssignFieldCopiesNameTypeAndValue) {
    Data->AddRow({Variant(1), Variant::Null(), Variant(2.5)});
    Data->Open();
    TParams params;
    TParam* p = params.CreateParam(ftUnknown, "", ptUnknown);
    // The parameter starts without name or type, so both can only come from the field.
    p->AssignField(Field("VALUE"));
    EXPECT_EQ(p->GetName(), "VALUE");
    EXPECT_EQ(p->GetDataType(), ftFloat);
    EXPECT_DOUBLE_EQ(p->GetAsFloat(), 2.5);
    // The second assignment replaces the name and type of the first. The type comes from the
    // field, so it is known even though the value is null.
    p->AssignField(Field("NAME"));   // null
    EXPECT_EQ(p->GetName(), "NAME");
    EXPECT_EQ(p->GetDataType(), ftString);
    EXPECT_TRUE(p->IsNull());
}

TEST(ParamsTest, LookupsIgnoreCase) {
    TParams params;
    TParam* id = params.CreateParam(ftInteger, "Id", ptInput);
    EXPECT_EQ(params.FindParam("ID"), id);
    EXPECT_EQ(params.ParamByName("id"), id);
    EXPECT_EQ(params.FindParam("nada"), nullptr);
    // Caught by hand because the message is checked too, not just the exception type.
    try {
        params.ParamByName("nada");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), Format(SParameterNotFound, "nada"));
    }
    // Index 1 is just past the only parameter.
    EXPECT_THROW(params.GetItem(1), EListError);
}

// Lookups among many parameters (the names are indexed past a few) find the
// first parameter of a name, in any case, after names are added, changed,
// copied over and cleared.
TEST(ParamsTest, LookupsAmongManyNamesFollowEveryChangeOfTheNames) {
    // Positions used below: P0 to P(count - 1) come first, the duplicate p0 is at index count, and
    // Late follows at count + 1.
    for (const int count : {3, 40, 5000}) {
        SCOPED_TRACE(count);
        TParams params;
        std::vector<TParam*> made;
        for (int i = 0; i < count; ++i) made.push_back(params.CreateParam(ftUnknown, "P" + IntToStr(i), ptInput));
        // A second parameter of a name already there is not the one found.
        params.CreateParam(ftUnknown, "p0", ptInput);
        // These lookups run before the names change, so an index built by them would have to be
        // kept up to date for the later checks to pass.
        for (int i = 0; i < count; ++i) ASSERT_EQ(params.FindParam("p" + IntToStr(i)), made[i]) << i;
        EXPECT_EQ(params.FindParam("P" + IntToStr(count)), nullptr);
        // A name that merely begins with an existing one must not match.
        EXPECT_EQ(params.FindParam("P1x"), nullptr);
        // Made after a lookup.
        TParam* late = params.CreateParam(ftUnknown, "Late", ptInput);
        EXPECT_EQ(params.FindParam("LATE"), late);
        // Renamed: found by its new name only; the duplicate now stands first.
        made[0]->SetName("Renamed");
        EXPECT_EQ(params.FindParam("renamed"), made[0]);
        // With count = 3, params[3] is the duplicate p0, hidden until now by the first P0.
        EXPECT_EQ(params.FindParam("P0"), params[count]);
        // Renamed by taking another parameter's name and type.
        TParams other;
        other.CreateParam(ftInteger, "Other", ptInput);
        made[count - 1]->Assign(other[0]);
        EXPECT_EQ(params.FindParam("OTHER"), made[count - 1]);
        // Its old name has no duplicate, so nothing is left to find.
        EXPECT_EQ(params.FindParam("P" + IntToStr(count - 1)), nullptr);
        // Copied over: the copy's parameters are found, not the old ones.
        TParams copy;
        copy.CreateParam(ftUnknown, "Old", ptInput);
        // This lookup comes before the assignment, so that names remembered from it would show up
        // as stale afterwards.
        EXPECT_NE(copy.FindParam("old"), nullptr);
        copy.Assign(&params);
        EXPECT_EQ(copy.FindParam("old"), nullptr);
        ASSERT_NE(copy.FindParam("renamed"), nullptr);
        // The parameter found must belong to the copy and not to the source.
        EXPECT_EQ(copy.FindParam("renamed")->GetCollection(), &copy);
        // The copy keeps the source's order, so Late is again at count + 1.
        EXPECT_EQ(copy.FindParam("late"), copy[count + 1]);
        // The pointers in made must not be used after this.
        params.Clear();
        EXPECT_EQ(params.FindParam("late"), nullptr);
        TParam* again = params.CreateParam(ftUnknown, "late", ptInput);
        EXPECT_EQ(params.FindParam("LATE"), again);
    }
}

// The owner of SQL rebuilds its parameters from the names it finds: values
// survive under names that stay, new names start empty, others go.
TEST(ParamsTest, RebuildingKeepsTheValuesOfSurvivingNames) {
    TParams params;
    // The leading zero would be lost if the value passed through a number on its way.
    params.CreateParam(ftUnknown, "MATRICULA", ptUnknown)->SetAsString("081001");
    params.CreateParam(ftUnknown, "ANO", ptUnknown)->SetAsInteger(2008);
    TParams saved;
    // The values are saved in a separate collection because Clear removes the originals.
    saved.Assign(&params);
    params.Clear();
    for (const char* name : {"matricula", "SEMESTRE"})
        params.CreateParam(ftUnknown, name, ptUnknown);
    // Matches by name in any case and carries the type along with the value: matricula was made
    // untyped and becomes ftString, but keeps its new spelling. ANO exists only in saved and is
    // not added, so the count stays 2.
    params.AssignValues(saved);
    ASSERT_EQ(params.GetCount(), 2);
    EXPECT_EQ(params[0]->GetName(), "matricula");
    EXPECT_EQ(params[0]->GetDataType(), ftString);
    EXPECT_EQ(params[0]->GetAsString(), "081001");
    EXPECT_TRUE(params[1]->IsNull());
    EXPECT_EQ(params[1]->GetDataType(), ftUnknown);
    EXPECT_EQ(params.FindParam("ANO"), nullptr);
}

TEST(ParamsTest, AssignCopiesEverything) {
    TParams source;
    source.CreateParam(ftDate, "D", ptOutput)->SetAsDate(EncodeDate(2008, 9, 1));
    TParams copy;
    // The target starts with a parameter of its own, to show that Assign replaces the contents
    // instead of adding to them.
    copy.CreateParam(ftString, "OLD", ptInput);
    copy.Assign(&source);
    ASSERT_EQ(copy.GetCount(), 1);
    EXPECT_EQ(copy[0]->GetName(), "D");
    EXPECT_EQ(copy[0]->GetParamType(), ptOutput);
    EXPECT_EQ(copy[0]->GetDataType(), ftDate);
    EXPECT_EQ(copy[0]->GetAsDateTime(), EncodeDate(2008, 9, 1));
    // The copied item belongs to its new collection.
    EXPECT_EQ(copy[0]->GetCollection(), &copy);
}

TEST(ProviderTest, DeltaFieldsByNameAndTheirStreams) {
    TProviderDelta delta;
    // The old value is null and the new one has two bytes, so a stream of size 2 can only come
    // from the new value.
    delta.Fields.push_back(
        {"FOTO", ftBlob, Variant::Null(), Variant::FromBytes({0xFF, 0xD8}), true});
    delta.Fields.push_back({"NOME", ftString, Variant("a"), Variant("b"), true});
    const TProviderDeltaField* foto = delta.FindField("foto");
    ASSERT_NE(foto, nullptr);
    EXPECT_TRUE(foto->IsBlob());
    auto stream = foto->NewValueStream();
    EXPECT_EQ(stream->GetSize(), 2);
    // The name is found like FOTO, but its string type makes it no blob.
    EXPECT_FALSE(delta.FindField("NOME")->IsBlob());
    EXPECT_EQ(delta.FindField("X"), nullptr);
}

}   // namespace
