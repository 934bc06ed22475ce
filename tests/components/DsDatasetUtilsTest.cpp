// The dataset utilities: type maps, field and sort lists, key values, the
// locate and master-detail comparisons and the native date buffers.
#include <gtest/gtest.h>

#include <cstring>

#include "DriverDouble.h"
#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "components/DsDatasetUtils.h"
#include "db/DBConsts.h"
#include "dbc/DsMessages.h"
#include "rtl/DateUtils.h"

namespace {

// A query opened on the double's table; its fields are bound to the
// columns of the result set the tests read directly.
class DsDatasetUtilsTest : public ::testing::Test {
protected:
    // The server double is one shared object, so it is reset before each test; otherwise a table
    // set by an earlier test could still answer this one. The connection has its protocol before
    // any query opens on it.
    void SetUp() override {
        RegisterDriverDouble();
        DoubleServer().Reset();
        Connection.SetProtocol("dsdouble");
        Query.SetConnection(&Connection);
    }

    // The table must be in place before the query opens, since the double answers with it. Rows
    // may be empty where a test needs only the fields.
    void Open(std::vector<TDoubleColumn> Columns, std::vector<std::vector<TDsVariant>> Rows) {
        DoubleServer().SetTable(std::move(Columns), std::move(Rows));
        Query.GetSQL()->SetText("SELECT * FROM T");
        Query.Open();
    }
    // Open must have run first, as the pointer is dereferenced as it stands. Opening another query
    // makes the double hand out a newer result set, so a test that opens two keeps its own pointer
    // to the first.
    IDsResultSet& ResultSet() { return *DoubleServer().LastResultSet; }
    // The result set on row Row.
    IDsResultSet& Row(int32_t Row) {
        // Rows count from 1. Each call moves the one shared cursor and returns the same object, so
        // a reference from an earlier call then shows the new row as well.
        ResultSet().MoveAbsolute(Row);
        return ResultSet();
    }
    // Columns of the labels and types, each of precision 10.
    static TDsColumnInfoList ColumnsOf(std::initializer_list<std::pair<const char*, TDsSQLType>> Columns) {
        TDsColumnInfoList columns;
        for (auto [label, type] : Columns) {
            TDsColumnInfo& info = columns.Add();
            info.ColumnLabel = label;
            info.ColumnType = type;
            info.Precision = 10;
        }
        return columns;
    }
    // Drops the only-data flag for tests that look at the fields alone. A list that does not parse
    // throws EDatabaseError straight through to the caller.
    TDsFieldArray Fields(const std::string& List) {
        bool onlyData = false;
        return ParseFieldList(Query, List, onlyData);
    }

    // Members are destroyed in reverse order, so the query declared below goes before the
    // connection it uses. Keep this order.
    TDsConnection Connection{nullptr};
    TDsQuery Query{nullptr};
};

// A null entry becomes "-", so a list with unresolved names can be compared whole, with its
// positions kept.
std::vector<std::string> NamesOf(const TDsFieldArray& Fields) {
    std::vector<std::string> names;
    for (const TField* field : Fields) names.push_back(field ? field->GetFieldName() : "-");
    return names;
}

}   // namespace

TEST(DsDatasetUtils, MapsColumnTypesAndFieldTypes) {
    // Several column types share one field type: stByte and stShort both give ftSmallint, and
    // stFloat, stDouble and stBigDecimal all give ftFloat. The mapping cannot simply be inverted,
    // which is why the way back has a table of its own.
    const std::pair<TDsSQLType, TFieldType> columns[] = {
        {stBoolean, ftBoolean},       {stByte, ftSmallint},      {stShort, ftSmallint},
        {stInteger, ftInteger},       {stLong, ftLargeint},      {stFloat, ftFloat},
        {stDouble, ftFloat},          {stBigDecimal, ftFloat},   {stString, ftString},
        {stUnicodeString, ftWideString}, {stUnicodeStream, ftWideString}, {stBytes, ftBytes},
        {stDate, ftDate},             {stTime, ftTime},          {stTimestamp, ftDateTime},
        {stAsciiStream, ftMemo},      {stBinaryStream, ftBlob},  {stUnknown, ftUnknown}};
    for (auto [column, field] : columns) EXPECT_EQ(FieldTypeOfColumnType(column), field) << column;

    // Here ftFloat comes back as the widest binary type, stDouble, while ftCurrency takes
    // stBigDecimal. Field types without a column type, such as ftWord, give stUnknown instead of
    // an error.
    const std::pair<TFieldType, TDsSQLType> fields[] = {
        {ftString, stString},     {ftSmallint, stShort},     {ftInteger, stInteger},
        {ftAutoInc, stInteger},   {ftBoolean, stBoolean},    {ftFloat, stDouble},
        {ftCurrency, stBigDecimal}, {ftDate, stDate},        {ftTime, stTime},
        {ftDateTime, stTimestamp}, {ftBytes, stBytes},       {ftBlob, stBinaryStream},
        {ftMemo, stAsciiStream},  {ftWideString, stUnicodeString}, {ftLargeint, stLong},
        {ftWord, stUnknown},      {ftGraphic, stUnknown},    {ftBCD, stUnknown}};
    for (auto [field, column] : fields) EXPECT_EQ(ColumnTypeOfFieldType(field), column) << field;
}

TEST(DsDatasetUtils, LongWideTextsBecomeStreamColumns) {
    TDsQuery query(nullptr);
    // The query is never opened: the fields are built by hand, so the column descriptions can come
    // only from the field definitions.
    auto* shortText = new TWideStringField(&query);
    shortText->SetFieldName("SHORT");
    shortText->SetSize(100);
    shortText->SetDisplayLabel("Curto");
    shortText->SetDataSet(&query);
    auto* longText = new TWideStringField(&query);
    longText->SetFieldName("LONG");
    // The test fixes only that 100 characters stay an ordinary column and 20000 become a stream;
    // the limit lies somewhere between.
    longText->SetSize(20000);
    longText->SetDataSet(&query);

    TDsColumnInfoList infos = ColumnInfosOfFields(*query.GetFields());
    ASSERT_EQ(infos.GetCount(), 2);
    EXPECT_EQ(infos[0].ColumnType, stUnicodeString);
    EXPECT_EQ(infos[0].ColumnName, "SHORT");
    EXPECT_EQ(infos[0].ColumnLabel, "Curto");
    // Room for 100 characters of two 16-bit units each.
    EXPECT_EQ(infos[0].Precision, 200);
    EXPECT_EQ(infos[1].ColumnType, stUnicodeStream);

    // Column numbers count from 1 in field order, so the second field gives 2, and a null field
    // gives -1. The list form keeps the order it was asked in: long before short yields {2, 1}.
    TDsFieldTable table = BuildFieldTable(*query.GetFields());
    EXPECT_EQ(ColumnOfField(table, longText), 2);
    EXPECT_EQ(ColumnOfField(table, nullptr), -1);
    EXPECT_EQ(ColumnsOfFields(table, {longText, shortText}), (TIntegerDynArray{2, 1}));
    EXPECT_TRUE(ColumnsOfFields(table, {}).empty());
}

// A text field wider than any declared column keeps its values as a
// stream in the records, bytes past what a 16-bit length counts as well:
// no record reserves their length.
TEST(DsDatasetUtils, HugeTextsAndBytesBecomeStreamColumns) {
    struct Case {
        TFieldType Type;
        int32_t Size;
        TDsSQLType Column;
    };
    // The sizes sit on both sides of each limit: text of 65535 is still stored in the record and
    // 65536 is a stream, while for bytes 32765 is the last stored size and 32766 the first stream.
    const Case cases[] = {{ftString, 20, stString},         {ftString, 65535, stString},
                          {ftString, 65536, stAsciiStream}, {ftString, 1 << 20, stAsciiStream},
                          {ftBytes, 32765, stBytes},        {ftBytes, 32766, stBinaryStream}};
    TDsQuery query(nullptr);
    for (const Case& c : cases) {
        // The casts give both branches of the conditional one common pointer type; without them it
        // would not compile.
        TField* field = c.Type == ftString ? static_cast<TField*>(new TStringField(&query))
                                           : static_cast<TField*>(new TBytesField(&query));
        // The count grows as each field is attached below, so every field gets a different name.
        field->SetFieldName("F" + std::to_string(query.GetFields()->GetCount()));
        field->SetSize(c.Size);
        field->SetDataSet(&query);
    }
    const TDsColumnInfoList infos = ColumnInfosOfFields(*query.GetFields());
    // The descriptions follow field order, so index i belongs to cases[i]. The assertion stops the
    // test before a longer list could read past the cases.
    ASSERT_EQ(infos.GetCount(), static_cast<int32_t>(std::size(cases)));
    for (int32_t i = 0; i < infos.GetCount(); ++i)
        EXPECT_EQ(infos[i].ColumnType, cases[i].Column) << cases[i].Size;
}

TEST(DsDatasetUtils, NativeDateBuffersRoundTrip) {
    const TDateTime moment = EncodeDate(2008, 9, 1) + EncodeTime(13, 45, 30, 250);
    int32_t day = 0;
    // A date buffer holds a 32-bit day number. The time of day is dropped, so reading it back
    // gives midnight of 1 September and not the original moment.
    DateTimeToFieldBuffer(ftDate, moment, &day);
    EXPECT_EQ(day, DateTimeToTimeStamp(moment).Date);
    EXPECT_DOUBLE_EQ(FieldBufferToDateTime(ftDate, &day), EncodeDate(2008, 9, 1));

    // A time buffer holds the milliseconds since midnight, again in 32 bits: 13:45:30.250 is 49530
    // seconds and 250 ms, or 49530250. The day is left out.
    int32_t msecs = 0;
    DateTimeToFieldBuffer(ftTime, moment, &msecs);
    EXPECT_EQ(msecs, ((13 * 60 + 45) * 60 + 30) * 1000 + 250);
    // The tolerance is in days: 1e-9 of a day is about 0.09 ms, so an error of a single
    // millisecond would still fail.
    EXPECT_NEAR(FieldBufferToDateTime(ftTime, &msecs), EncodeTime(13, 45, 30, 250), 1e-9);

    // A date-time buffer is a double, unlike the two above. The functions get only an address and
    // the field type, so the variable passed must have the width that type calls for.
    double stamp = 0;
    DateTimeToFieldBuffer(ftDateTime, moment, &stamp);
    EXPECT_NEAR(FieldBufferToDateTime(ftDateTime, &stamp), moment, 1e-9);

    // Milliseconds that make no time stamp give day and time 0.
    const double bad = -1;
    EXPECT_DOUBLE_EQ(FieldBufferToDateTime(ftDateTime, &bad), TimeStampToDateTime(TTimeStamp{}));
}

TEST_F(DsDatasetUtilsTest, FieldListsNameOrNumberFields) {
    Open({{"A", stInteger}, {"B", stInteger}, {"C", stInteger}, {"MY NAME", stString, 5}}, {});
    struct Case {
        std::string List;
        std::vector<std::string> Names;
    };
    // Comma, semicolon and blank all separate names. A bare number counts fields from 0, so "1" is
    // B. Quotes keep a name with a blank together, an unquoted name is found in any letter case,
    // and an empty list gives no fields.
    const Case cases[] = {{"A, B;C", {"A", "B", "C"}},
                          {"A B", {"A", "B"}},
                          {"1", {"B"}},
                          {"\"MY NAME\";a", {"MY NAME", "A"}},
                          {"", {}}};
    for (const Case& c : cases) EXPECT_EQ(NamesOf(Fields(c.List)), c.Names) << c.List;

    // Four fields have the numbers 0 to 3, so "4" is the first one out of range. It is reported as
    // an incorrect symbol, like an operator or a keyword; only a well-formed name that no field
    // bears gives the not-found message.
    const std::pair<std::string, std::string> errors[] = {
        {"A + B", Format(SIncorrectSymbol, "+")},
        {"4", Format(SIncorrectSymbol, "4")},
        {"A AND B", Format(SIncorrectSymbol, "AND")},
        {"Z", Format(SFieldNotFound, "Z")}};
    for (const auto& [list, message] : errors) {
        // Reaching the line after the call means the list was accepted, which counts as a failure
        // too; otherwise a missing exception would pass unnoticed.
        try {
            Fields(list);
            ADD_FAILURE() << list;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), message) << list;
        }
    }
}

TEST_F(DsDatasetUtilsTest, SortSpecificationsCarryDirections) {
    // One column bears the name of a direction word on purpose, to show that position decides how
    // the word is read.
    Open({{"NAME", stString, 5}, {"ID", stInteger}, {"DESC", stInteger}}, {});
    TDsFieldArray fields;
    TBooleanDynArray directions;
    bool onlyData = false;
    // True stands for ascending: NAME DESC gives false, and ID, with no word after it, defaults to
    // true.
    ParseSortSpec(Query, "NAME DESC, ID", fields, directions, onlyData);
    EXPECT_EQ(NamesOf(fields), (std::vector<std::string>{"NAME", "ID"}));
    EXPECT_EQ(directions, (TBooleanDynArray{false, true}));
    EXPECT_TRUE(onlyData);

    // At the start of an entry DESC is the field, not a direction. The arrays still hold two
    // entries from the call above, so the parser has to replace their contents and not append.
    ParseSortSpec(Query, "DESC", fields, directions, onlyData);
    EXPECT_EQ(NamesOf(fields), std::vector<std::string>{"DESC"});
    ParseSortSpec(Query, "ID asc; NAME Desc", fields, directions, onlyData);
    EXPECT_EQ(directions, (TBooleanDynArray{true, false}));
}

TEST_F(DsDatasetUtilsTest, DefaultKeysLeaveOutLargeValuesAndQuoteOddNames) {
    // The stream and byte columns are the ones left out of the key. The quotes matter because the
    // list is meant to be parsed again: MY NAME without them would read as two fields, just as "A
    // B" does.
    Open({{"ID", stInteger},
          {"MY NAME", stString, 5},
          {"A-B", stInteger},
          {"PHOTO", stBinaryStream},
          {"NOTE", stAsciiStream},
          {"RAW", stBytes, 4}},
         {});
    EXPECT_EQ(DefaultKeyFieldList(*Query.GetFields()), "ID,\"MY NAME\",\"A-B\"");
}

TEST_F(DsDatasetUtilsTest, KeyValuesAreReadWithTheFieldTypes) {
    const TDateTime day = EncodeDate(2001, 2, 3);
    // 1 << 40 does not fit in 32 bits, so a long read through a 32-bit getter would lose its
    // value. The second row holds a null in every type.
    Open({{"I", stInteger}, {"L", stLong}, {"F", stDouble}, {"S", stString, 5}, {"D", stDate},
          {"W", stUnicodeString, 5}},
         {{DInt(3), DInt(1LL << 40), DFloat(0.5), DText("x"), DDate(day), DWide(u"é")},
          {DNull(), DNull(), DNull(), DNull(), DNull(), DNull()}});
    TDsVariantDynArray values = ReadValuesFromResultSet(Fields("I,L,F,S,D,W"), Row(1));
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[0].Kind, vtInteger);
    EXPECT_EQ(values[1].IntegerValue, 1LL << 40);
    EXPECT_EQ(values[2].Kind, vtFloat);
    EXPECT_EQ(values[3].StringValue, "x");
    EXPECT_EQ(values[4].Kind, vtDateTime);
    EXPECT_DOUBLE_EQ(values[4].DateTimeValue, day);
    EXPECT_EQ(values[5].UnicodeValue, u"é");
    // A null has to stay a null for each field type and not turn into 0, an empty text or day
    // zero.
    for (const TDsVariant& value : ReadValuesFromResultSet(Fields("I,L,F,S,D,W"), Row(2)))
        EXPECT_EQ(value.Kind, vtNull);

    // The same from a record buffer holding the first row.
    TDsFieldTable table = BuildFieldTable(*Query.GetFields());
    TDsRowAccessor accessor(ColumnInfosOfFields(*Query.GetFields()));
    accessor.SetRowBuffer(accessor.Alloc());
    CopyRowFromResultSet(Row(1), table, accessor);
    TDsFieldArray fields = Fields("S,I");
    TDsVariantDynArray fromBuffer = ReadValuesFromBuffer(fields, ColumnsOfFields(table, fields),
                                                         accessor);
    EXPECT_EQ(fromBuffer[0].StringValue, "x");
    EXPECT_EQ(fromBuffer[1].IntegerValue, 3);
    accessor.Dispose();
}

TEST_F(DsDatasetUtilsTest, LocateComparesByColumnType) {
    const TDateTime moment = EncodeDate(2008, 1, 2) + EncodeTime(3, 4, 5, 0);
    // Rows 1 and 2 are near misses of each other: the floats differ by about 0.0001, the moments
    // by 1e-6 of a day (some 86 ms), and the names by letter case. Row 3 supplies the nulls.
    Open({{"F", stDouble}, {"S", stString, 10}, {"D", stTimestamp}, {"I", stInteger},
          {"W", stUnicodeString, 10}},
         {{DFloat(1.250004), DText("John"), DDate(moment), DInt(7), DWide(u"Ana")},
          {DFloat(1.2501), DText("JOSE"), DDate(moment + 1e-6), DNull(), DWide(u"ANA")},
          {DNull(), DText("maria"), DNull(), DInt(8), DWide(u"João")}});

    struct Case {
        const char* Field;
        TDsVariant Value;
        bool CaseInsensitive, PartialKey;
        std::vector<bool> Matches;   // rows 1..3
    };
    // A float column matches within a small tolerance: 1.250004 is found by 1.25, but 1.2501 is
    // not. Times are told apart at 86 ms. A null key finds only the null row, and a null row is
    // not found by a value. Case folding reaches beyond ASCII, so JOÃO finds João.
    const Case cases[] = {
        {"F", DFloat(1.25), false, false, {true, false, false}},
        {"F", DText("1.25"), false, false, {true, false, false}},
        {"D", DDate(moment), false, false, {true, false, false}},
        {"S", DText("jo"), true, true, {true, true, false}},
        {"S", DText("jo"), false, false, {false, false, false}},
        {"S", DText("Jo"), false, true, {true, false, false}},
        {"S", DText("john"), true, false, {true, false, false}},
        {"I", DText("7"), false, false, {true, false, false}},
        {"I", DNull(), false, false, {false, true, false}},
        {"W", DText("ana"), true, false, {true, true, false}},
        {"W", DWide(u"ANA"), false, false, {false, true, false}},
        {"W", DText("An"), false, true, {true, false, false}},
        {"W", DText("joão"), true, false, {false, false, true}},
        {"W", DText("JOÃO"), true, false, {false, false, true}},
        {"W", DWide(u"joão"), true, false, {false, false, true}},
    };
    for (const Case& c : cases) {
        TDsFieldArray fields = Fields(c.Field);
        // Each case gets a fresh array, because preparing rewrites the values in place into the
        // form the column compares by, such as the text "1.25" for a double column. Both calls
        // must be given the same two flags.
        TDsVariantDynArray values{c.Value};
        PrepareSearchValues(fields, values, ResultSet(), c.CaseInsensitive, c.PartialKey);
        for (int32_t row = 1; row <= 3; ++row)
            EXPECT_EQ(RowMatchesSearchValues(fields, values, Row(row), c.CaseInsensitive,
                                             c.PartialKey),
                      c.Matches[row - 1])
                << c.Field << " row " << row << " ci " << c.CaseInsensitive << " pk "
                << c.PartialKey;
    }
    // No key values match every row.
    EXPECT_TRUE(RowMatchesSearchValues({}, {}, Row(3), false, false));
}

// A float looked for in a text column is found by the text that names it:
// one that its 15 digits do not give back (0.30000000000000004) was looked
// for as "0.3" and found the row of that other number; one that they do
// keeps being looked for by them ("1E20").
TEST_F(DsDatasetUtilsTest, AFloatIsLookedForInATextByTheTextThatNamesIt) {
    Open({{"S", stString, 30}, {"W", stUnicodeString, 30}},
         {{DText("0.3"), DWide(u"0.3")},
          {DText("0.30000000000000004"), DWide(u"0.30000000000000004")},
          {DText("1E20"), DWide(u"1E20")}});
    struct Case {
        double Value;
        std::vector<bool> Matches;   // rows 1..3
    };
    // In doubles 0.1 + 0.2 is 0.30000000000000004, a neighbour of 0.3 that prints as 0.3 at 15
    // digits. Text columns have no tolerance, so each number must find just its own row.
    const Case cases[] = {
        {0.3, {true, false, false}},
        {0.1 + 0.2, {false, true, false}},
        {1e20, {false, false, true}},
    };
    for (const char* field : {"S", "W"}) {
        for (const Case& c : cases) {
            TDsFieldArray fields = Fields(field);
            TDsVariantDynArray values{DFloat(c.Value)};
            PrepareSearchValues(fields, values, ResultSet(), false, false);
            for (int32_t row = 1; row <= 3; ++row)
                EXPECT_EQ(RowMatchesSearchValues(fields, values, Row(row), false, false), c.Matches[row - 1])
                    << field << " " << c.Value << " row " << row;
        }
    }
}

TEST(DsDatasetUtils, BufferValuesCompareAsTextOrByValue) {
    struct Case {
        TDsVariant Key, Row;
        bool PartialKey, CaseInsensitive, Match;
    };
    // Two texts compare as text, where a partial key is a prefix: "jo" fits "John" only while case
    // is ignored. Across kinds the value counts, so the integer 7 matches the text "7" and the
    // float 2 the integer 2.
    const Case cases[] = {
        {DText("jo"), DText("John"), true, true, true},
        {DText("jo"), DText("John"), true, false, false},
        {DText("JOHN"), DText("john"), false, true, true},
        {DInt(7), DText("7"), false, false, true},
        {DFloat(2), DInt(2), false, false, true},
        {DInt(7), DInt(8), false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BufferValuesMatch({c.Key}, {c.Row}, c.PartialKey, c.CaseInsensitive), c.Match)
            << SoftVariantManager()->GetAsString(c.Key);
}

TEST_F(DsDatasetUtilsTest, DetailRowsMatchTheMasterByTheDetailType) {
    Open({{"BIG", stLong}, {"NAME", stString, 10}, {"F", stDouble}},
         {{DInt((1LL << 32) + 5), DText("Ana"), DFloat(16777217.0)}});
    // Taken before the master opens below, as that open replaces the double's last result set. The
    // shared pointer keeps the detail rows alive.
    IDsResultSetPtr detailRows = DoubleServer().LastResultSet;
    // The three compared master fields are calculated, so the test can give them any value without
    // a matching column in the master's table.
    TDsQuery master(nullptr);
    auto* masterBig = new TLargeintField(&master);
    masterBig->SetFieldName("M");
    masterBig->SetFieldKind(fkCalculated);
    masterBig->SetDataSet(&master);
    auto* masterName = new TStringField(&master);
    masterName->SetFieldName("N");
    masterName->SetFieldKind(fkCalculated);
    masterName->SetDataSet(&master);
    auto* masterFloat = new TFloatField(&master);
    masterFloat->SetFieldName("FL");
    masterFloat->SetFieldKind(fkCalculated);
    masterFloat->SetDataSet(&master);
    // 5 is the lower half of the detail's (1 << 32) + 5, so a comparison cut to 32 bits would
    // wrongly call them equal.
    int64_t big = 5;
    std::string name = "Ana";
    // 16777216 is 2^24. The detail's 16777217 has no single-precision form and would round to this
    // number.
    double number = 16777216.0;
    // The handler captures the variables by reference, so changing them and reopening the master
    // puts new values into its fields.
    master.OnCalcFields = [&](TDataSet*) {
        masterBig->SetAsLargeInt(big);
        masterName->SetAsString(name);
        masterFloat->SetAsFloat(number);
    };
    // The master's own table needs only one row, so that there is a record to calculate the fields
    // for.
    DoubleServer().SetTable({{"X", stInteger}}, {{DInt(1)}});
    master.SetConnection(&Connection);
    master.GetSQL()->SetText("SELECT X FROM M");
    master.Open();

    IDsResultSet& detail = *detailRows;
    detail.MoveAbsolute(1);
    TField& bigField = *Query.FieldByName("BIG");
    TField& nameField = *Query.FieldByName("NAME");
    TField& floatField = *Query.FieldByName("F");
    // Large integers compare in all 64 bits, floats in double precision:
    // equal lower halves, or equal single-precision roundings, are not a match.
    EXPECT_FALSE(DetailMatchesMaster(bigField, detail, *masterBig));
    EXPECT_TRUE(DetailMatchesMaster(nameField, detail, *masterName));
    EXPECT_FALSE(DetailMatchesMaster(floatField, detail, *masterFloat));
    master.Close();
    name = "ana";
    big = (1LL << 32) + 5;
    // The gap of 0.000001 is smaller than the one locating accepts for 1.25 and 1.250004, yet a
    // master link must reject it; otherwise details of one key would show under another.
    number = 16777217.000001;   // a neighbouring key, closer than any tolerance
    master.Open();
    EXPECT_TRUE(DetailMatchesMaster(bigField, detail, *masterBig));
    EXPECT_FALSE(DetailMatchesMaster(nameField, detail, *masterName));   // case counts
    EXPECT_FALSE(DetailMatchesMaster(floatField, detail, *masterFloat));
    master.Close();
    number = 16777217.0;
    master.Open();
    EXPECT_TRUE(DetailMatchesMaster(floatField, detail, *masterFloat));
}

TEST_F(DsDatasetUtilsTest, FilterVariablesReadTheirFields) {
    Open({{"ID", stInteger}, {"NAME", stString, 10}}, {{DInt(4), DText("Ana")}});
    TDsExpression expression;
    expression.SetTokenizer(CommonTokenizer());
    // Without an expression there are no variables, and the result is an empty list.
    EXPECT_TRUE(FieldsOfFilterVariables(Query, expression).empty());
    // The variables come in the order they appear, and literals are not among them. OTHER names no
    // field and stays in the list as a null, so that entry i still belongs to variable i.
    expression.SetExpression("ID > 1 AND NAME = 'x' AND OTHER = 2");
    TDsFieldArray fields = FieldsOfFilterVariables(Query, expression);
    EXPECT_EQ(NamesOf(fields), (std::vector<std::string>{"ID", "NAME", "-"}));
    LoadFilterVariables(fields, Row(1), *expression.GetDefaultVariables());
    EXPECT_EQ(expression.GetDefaultVariables()->GetValue(0).IntegerValue, 4);
    EXPECT_EQ(expression.GetDefaultVariables()->GetValue(1).StringValue, "Ana");
    // With ID 4 and NAME "Ana" the first comparison holds and the second fails, so the result is
    // false whatever OTHER is.
    EXPECT_TRUE(SoftVariantManager()->GetAsBoolean(expression.Evaluate()) == false);
}

// Rows of a result set that lends no view of its texts (as a driver's own
// rows, no cache over them) are read whole into a record, a zero byte inside
// a text kept, where the text ended at it.
TEST_F(DsDatasetUtilsTest, TextsOfAResultSetWithoutTextViewsAreReadWhole) {
    class TNoViews : public TDsVirtualResultSet {
    public:
        using TDsVirtualResultSet::TDsVirtualResultSet;
        bool GetTextView(int32_t, std::string_view&) override { return false; }
    };
    // Opened without rows, the query only lends its fields for the record layout; the rows come
    // from the result set built below.
    Open({{"ID", stInteger}, {"NAME", stString, 10}}, {});
    auto source = std::make_shared<TNoViews>(ColumnsOf({{"ID", stInteger}, {"NAME", stString}}), "");
    source->SetConcurrency(rcUpdatable);
    // The lengths are given because a string built from a bare literal ends at its first zero
    // byte. A reader stopping there would return "a" for the first text and nothing for the
    // second.
    const std::string texts[] = {std::string("a\0b", 3), std::string("\0\0x", 3), "", "abc"};
    for (int32_t i = 0; i < 4; ++i) {
        source->MoveToInsertRow();
        source->UpdateInt(1, i + 1);
        source->UpdateString(2, texts[i]);
        source->InsertRow();
    }
    // The fifth row holds a null, which must stay distinct from the empty text in the third.
    source->MoveToInsertRow();
    source->UpdateInt(1, 5);
    source->UpdateNull(2);
    source->InsertRow();

    TDsFieldTable table = BuildFieldTable(*Query.GetFields());
    TDsRowAccessor accessor(ColumnInfosOfFields(*Query.GetFields()));
    accessor.SetRowBuffer(accessor.Alloc());
    // One record buffer serves all five rows, so a value left over from the row before would show
    // up, for example "abc" where the last row is null.
    for (int32_t i = 0; i < 5; ++i) {
        ASSERT_TRUE(source->MoveAbsolute(i + 1));
        CopyRowFromResultSet(*source, table, accessor);
        bool isNull = false;
        EXPECT_EQ(accessor.GetInt(1, isNull), i + 1);
        const std::string text = accessor.GetString(2, isNull);
        EXPECT_EQ(isNull, i == 4) << i;
        if (i < 4) EXPECT_EQ(text, texts[i]) << i;
    }
    accessor.Dispose();
}

TEST_F(DsDatasetUtilsTest, RowsCopyIntoAnEditedResultSetRow) {
    Open({{"ID", stInteger}, {"NAME", stString, 10}, {"NOTE", stAsciiStream}}, {});
    // The target repeats the query's columns in the same order, so the numbers in the field table
    // fit both the record and the target.
    auto target = std::make_shared<TDsVirtualResultSet>(
        ColumnsOf({{"ID", stInteger}, {"NAME", stString}, {"NOTE", stAsciiStream}}), "");
    target->SetConcurrency(rcUpdatable);

    TDsFieldTable table = BuildFieldTable(*Query.GetFields());
    TDsRowAccessor accessor(ColumnInfosOfFields(*Query.GetFields()));
    accessor.SetRowBuffer(accessor.Alloc());
    // The record is filled directly with one plain value, one null and one stream text, so each
    // kind of copy is tried.
    accessor.SetInt(1, 12);
    accessor.SetNull(2);
    accessor.SetString(3, "long note");

    // The copy writes into the row being edited, so the target must be on its insert row first,
    // and only InsertRow stores what was copied.
    target->MoveToInsertRow();
    CopyRowToResultSet(*target, table, accessor);
    target->InsertRow();
    ASSERT_TRUE(target->First());
    EXPECT_EQ(target->GetInt(1), 12);
    EXPECT_TRUE(target->IsNull(2));
    EXPECT_EQ(target->GetString(3), "long note");
    accessor.Dispose();
}
