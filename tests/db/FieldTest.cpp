// Fields: exchange formats, conversions, the write path and its checks,
// validation and change events, calculated and lookup fields, default and
// persistent fields, blobs and texts.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "DataSetFixture.h"
#include "db/DBConsts.h"
#include "db/OemConv.h"
#include "support/ChildProcess.h"
#include "rtl/DateUtils.h"

namespace {

// One row of every field type, all null.
class TypedFieldTest : public ::testing::Test {
protected:
    TComponent Owner{nullptr};
    TMemDataSet* Data = new TMemDataSet(&Owner, {{"S", ftString, 5},
                                                 {"SI", ftSmallint, 0},
                                                 {"I", ftInteger, 0},
                                                 {"W", ftWord, 0},
                                                 {"L", ftLargeint, 0},
                                                 {"B", ftBoolean, 0},
                                                 {"F", ftFloat, 0},
                                                 {"C", ftCurrency, 0},
                                                 {"D", ftDate, 0},
                                                 {"T", ftTime, 0},
                                                 {"DT", ftDateTime, 0},
                                                 {"WS", ftWideString, 10},
                                                 {"BY", ftBytes, 4},
                                                 {"M", ftMemo, 0},
                                                 {"X", ftUnknown, 0}});

    void SetUp() override {
        Data->AddRow({});
        Data->Open();
        Data->Edit();
    }
    TField* Field(const std::string& name) const { return Data->FieldByName(name); }
};

struct ValueCase {
    const char* Column;
    Variant Value;
    std::string Text;   // AsString after posting
};

class FieldValueTest : public TypedFieldTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(FieldValueTest, TravelsThroughTheDatasetAndBack) {
    const ValueCase& c = GetParam();
    Field(c.Column)->SetValue(c.Value);
    Data->Post();
    EXPECT_EQ(Data->Stored(1, c.Column), c.Value) << c.Column;
    EXPECT_EQ(Field(c.Column)->GetAsString(), c.Text) << c.Column;
    EXPECT_EQ(Field(c.Column)->GetValue(), c.Value) << c.Column;
    EXPECT_FALSE(Field(c.Column)->IsNull());
}

INSTANTIATE_TEST_SUITE_P(
    Types, FieldValueTest,
    ::testing::Values(ValueCase{"S", Variant("abc"), "abc"},
                      ValueCase{"SI", Variant(int16_t(-5)), "-5"},
                      ValueCase{"I", Variant(123456), "123456"},
                      ValueCase{"W", Variant(uint16_t(65535)), "65535"},
                      ValueCase{"L", Variant(1234567890123LL), "1234567890123"},
                      ValueCase{"B", Variant(true), "Verdadeiro"},
                      ValueCase{"F", Variant(2.5), "2,5"},
                      ValueCase{"C", Variant::FromCurrency(10.25), "10,25"},
                      ValueCase{"D", Variant::FromDate(EncodeDate(2008, 9, 1)), "01/09/2008"},
                      ValueCase{"T", Variant::FromDate(EncodeTime(13, 45, 30, 0)), "13:45:30"},
                      ValueCase{"DT", Variant::FromDate(EncodeDateTime(2008, 9, 1, 13, 45, 30, 0)),
                                "01/09/2008 13:45:30"},
                      ValueCase{"WS", Variant(std::u16string(u"ação")), "ação"},
                      ValueCase{"BY", Variant::FromBytes({1, 2, 3}), std::string("\x01\x02\x03")},
                      ValueCase{"M", Variant("texto longo"), "texto longo"}));

TEST_F(TypedFieldTest, DatesAndTimesUseTheNativeEncodings) {
    Field("D")->SetAsDateTime(0);   // 1899-12-30
    int32_t day = 0;
    ASSERT_TRUE(Field("D")->GetData(&day));
    EXPECT_EQ(day, 693594);
    Field("T")->SetAsDateTime(EncodeTime(0, 0, 1, 500));
    int32_t msecs = 0;
    ASSERT_TRUE(Field("T")->GetData(&msecs));
    EXPECT_EQ(msecs, 1500);
    Field("DT")->SetAsDateTime(EncodeTime(0, 0, 2, 0));
    double stamp = 0;
    ASSERT_TRUE(Field("DT")->GetData(&stamp));
    EXPECT_DOUBLE_EQ(stamp, 693594.0 * 86400000.0 + 2000.0);
    uint16_t flag = 7;
    Field("B")->SetAsBoolean(false);
    ASSERT_TRUE(Field("B")->GetData(&flag));
    EXPECT_EQ(flag, 0);
}

// A date-time field's native value is a count of milliseconds. One handed
// in raw whose day a time stamp cannot hold, or no number, is refused with
// the conversion error and the field keeps its value, where its day number
// was cast to 32 bits unchecked and stored as some other moment; the first
// and last milliseconds of the calendar read as they are.
TEST_F(TypedFieldTest, ARawMomentNoTimeStampHoldsIsAConversionError) {
    const TDateTime kept = EncodeDateTime(2008, 9, 1, 13, 45, 30, 0);
    Field("DT")->SetAsDateTime(kept);
    const double beyond32Bits = (4294967296.0 + 733000.0) * MSecsPerDay;
    for (double raw : {beyond32Bits, -beyond32Bits, 1e20, -1e20, 1e300, HUGE_VAL, -HUGE_VAL, std::nan("")}) {
        EXPECT_THROW(Field("DT")->SetData(&raw), EConvertError) << raw;
        EXPECT_EQ(Field("DT")->GetAsDateTime(), kept) << raw;
    }
    double first = MSecsPerDay;
    Field("DT")->SetData(&first);
    EXPECT_EQ(Field("DT")->GetAsDateTime(), EncodeDate(1, 1, 1));
    double last = 3652060.0 * MSecsPerDay - 1;
    Field("DT")->SetData(&last);
    EXPECT_EQ(Field("DT")->GetAsString(), "31/12/9999 23:59:59");
}

// A moment past 9999-12-31 23:59:59.999 on that day is stored at that last
// millisecond, read by either way a field reads it, where it was stored as
// 10000-01-01.
TEST_F(TypedFieldTest, AMomentOfTheCalendarsLastDayIsStoredInsideIt) {
    const TDateTime moment = EncodeDate(9999, 12, 31) + 86399999.9 / MSecsPerDay;
    Field("DT")->SetAsDateTime(moment);
    double stamp = 0;
    ASSERT_TRUE(Field("DT")->GetData(&stamp));
    EXPECT_EQ(stamp, 3652060.0 * MSecsPerDay - 1);
    EXPECT_EQ(Field("DT")->GetAsDateTime(), EncodeDateTime(9999, 12, 31, 23, 59, 59, 999));
    EXPECT_EQ(Field("DT")->GetAsString(), "31/12/9999 23:59:59");
    Data->Post();
    EXPECT_EQ(Field("DT")->GetAsDateTime(), EncodeDateTime(9999, 12, 31, 23, 59, 59, 999));
    EXPECT_EQ(Field("DT")->GetAsString(), "31/12/9999 23:59:59");
}

TEST_F(TypedFieldTest, NullFieldsReadAsEmptyAndZero) {
    for (const char* name :
         {"S", "SI", "I", "W", "L", "B", "F", "C", "D", "T", "DT", "WS", "BY", "M"}) {
        TField* field = Field(name);
        EXPECT_TRUE(field->IsNull()) << name;
        EXPECT_TRUE(field->GetValue().IsNull()) << name;
        if (!field->IsBlob() && field->GetDataType() != ftBytes) {
            EXPECT_EQ(field->GetAsString(), "") << name;
        }
    }
    EXPECT_EQ(Field("I")->GetAsInteger(), 0);
    EXPECT_FALSE(Field("B")->GetAsBoolean());
    Field("I")->SetAsInteger(5);
    Field("I")->Clear();
    EXPECT_TRUE(Field("I")->IsNull());
    Field("I")->SetAsString(" ");
    EXPECT_TRUE(Field("I")->IsNull());
}

// A number typed into a float field reads with the format's separators:
// "." between groups of three digits is the thousands separator, so
// "1.000" is a thousand, and one elsewhere makes the text no number, where
// it was read as the point or refused by turns. The program's own values,
// given through AsString, keep "." as the point.
TEST_F(TypedFieldTest, ATypedNumberReadsTheThousandsSeparatorAsTyped) {
    const struct {
        const char* Typed;
        double Value;   // NAN: refused
    } cases[] = {{"1.000", 1000},         {"-1.000", -1000},       {" 12.345.678,5 ", 12345678.5},
                 {"1.000,25", 1000.25},   {"1000,25", 1000.25},    {"999", 999},
                 {"1.5", NAN},            {"1.0000", NAN},         {"1234.567", NAN},
                 {".500", NAN},           {"1..000", NAN},         {"1,500.000", NAN},
                 {"1.000,5.000", NAN},    {"1.00", NAN}};
    for (const char* column : {"F", "C"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(column) + " " + c.Typed);
            Field(column)->SetAsFloat(7);
            if (std::isnan(c.Value)) {
                EXPECT_THROW(Field(column)->SetText(c.Typed), EConvertError);
                EXPECT_EQ(Field(column)->GetAsFloat(), 7);
            } else {
                Field(column)->SetText(c.Typed);
                EXPECT_EQ(Field(column)->GetAsFloat(), c.Value);
            }
        }
    }
}

// A number typed into an integer field reads the thousands separator as a
// float field does: "1.000" is a thousand where it was refused, and a "."
// anywhere but between groups of three digits is still no number. Typed
// past the field's type it is refused as the plain digits are. The
// program's own values, given through AsString, are read as they were.
TEST_F(TypedFieldTest, ATypedWholeNumberReadsTheThousandsSeparator) {
    const struct {
        const char* Column;
        const char* Typed;
        int64_t Value;   // 7: refused
    } cases[] = {{"I", "1.000", 1000},
                 {"I", " -1.234.567 ", -1234567},
                 {"I", "2.147.483.647", 2147483647},
                 {"SI", "32.767", 32767},
                 {"SI", "-32.768", -32768},
                 {"W", "65.535", 65535},
                 {"L", "1.234.567", 1234567},
                 {"L", "-9.223.372.036.854.775.808", INT64_MIN},
                 {"L", "9.223.372.036.854.775.807", INT64_MAX},
                 {"L", "12", 12},
                 {"I", "1.2", 7},
                 {"I", "1.0000", 7},
                 {"I", ".100", 7},
                 {"I", "1..000", 7},
                 {"I", "1.000,5", 7},
                 {"I", "1.000.", 7},
                 {"SI", "32.768", 7},
                 {"W", "-1.000", 7},
                 {"L", "9.223.372.036.854.775.808", 7},
                 {"L", "1.00", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Column) + " " + c.Typed);
        TField* field = Field(c.Column);
        field->SetAsInteger(7);
        if (c.Value == 7) {
            EXPECT_ANY_THROW(field->SetText(c.Typed));
        } else {
            field->SetText(c.Typed);
        }
        EXPECT_EQ(field->GetAsLargeInt(), c.Value);
    }
    for (const char* column : {"SI", "I", "W", "L"}) {
        EXPECT_THROW(Field(column)->SetText("1.2"), EConvertError) << column;
        EXPECT_THROW(Field(column)->SetAsString("1.000"), EConvertError) << column;
        Field(column)->SetAsString("12");
        EXPECT_EQ(Field(column)->GetAsInteger(), 12) << column;
    }
}

// A typed "$10" or "0x10" is no number to a user: refused as "abc" is,
// the field keeping its value (it took 16). The program's own AsString
// still reads the prefixes, and a blank typed text still clears the field.
TEST_F(TypedFieldTest, ATypedHexadecimalPrefixIsNoNumber) {
    for (const char* column : {"SI", "I", "W", "L"}) {
        for (const char* typed : {"$10", "0x10", " 0X1f ", "-$10", "+0x1", "abc"}) {
            SCOPED_TRACE(std::string(column) + " " + typed);
            Field(column)->SetAsInteger(7);
            EXPECT_THROW(Field(column)->SetText(typed), EConvertError);
            EXPECT_EQ(Field(column)->GetAsLargeInt(), 7);
        }
        Field(column)->SetText(" 010 ");
        EXPECT_EQ(Field(column)->GetAsLargeInt(), 10) << column;
        Field(column)->SetText(" ");
        EXPECT_TRUE(Field(column)->IsNull()) << column;
        Field(column)->SetAsString("$10");
        EXPECT_EQ(Field(column)->GetAsLargeInt(), 16) << column;
    }
}

TEST_F(TypedFieldTest, IntegersOutsideTheirTypeAreRefused) {
    struct {
        const char* Column;
        int64_t Value;
    } cases[] = {{"SI", 40000}, {"SI", -32769}, {"W", -1}, {"W", 70000}, {"I", 3000000000LL}};
    for (const auto& c : cases) {
        Field(c.Column)->SetAsInteger(1);
        EXPECT_THROW(Field(c.Column)->SetAsLargeInt(c.Value), EDatabaseError)
            << c.Column << " " << c.Value;
        EXPECT_EQ(Field(c.Column)->GetAsInteger(), 1) << c.Column;
    }
    EXPECT_THROW(Field("SI")->SetAsFloat(1e6), EDatabaseError);
    Field("SI")->SetAsFloat(2.6);
    EXPECT_EQ(Field("SI")->GetAsInteger(), 3);
}

// The largest double shows by fifteen digits, beyond every double: that
// text, copied from the field and set again, gives the largest double back
// (it was refused); a text beyond it is still refused.
TEST_F(TypedFieldTest, TheLargestDoublesOwnTextReadsBack) {
    const double largest = std::numeric_limits<double>::max();
    for (const double value : {largest, -largest}) {
        Field("F")->SetAsFloat(value);
        const std::string text = Field("F")->GetAsString();
        EXPECT_EQ(text, value > 0 ? "1,79769313486232E308" : "-1,79769313486232E308");
        Field("F")->Clear();
        Field("F")->SetAsString(text);
        EXPECT_EQ(Field("F")->GetAsFloat(), value) << text;
    }
    Field("F")->SetAsFloat(1);
    for (const char* text : {"1,79769313486233E308", "-1,79769313486233E308", "1E309"}) {
        EXPECT_THROW(Field("F")->SetAsString(text), EConvertError) << text;
        EXPECT_EQ(Field("F")->GetAsFloat(), 1) << text;
    }
}

// A decimal, or a double carrying a wide decimal's digits, given to an
// integer field is rounded by its digits, halves away from zero as a double
// is; through the double, 9007199254740995.4 became 9007199254740996, a
// fraction just below a half rounded up, and 2^63 - 1 was refused. One
// beyond the range is refused and the field keeps its value.
TEST_F(TypedFieldTest, ADecimalGivenToAnIntegerFieldRoundsByItsDigits) {
    const auto decimal = [](uint32_t Hi, uint64_t Lo, uint8_t Scale, bool Negative = false) {
        TDecimal d;
        d.Hi32 = Hi;
        d.Lo64 = Lo;
        d.Scale = Scale;
        d.Negative = Negative;
        return Variant(d);
    };
    const auto wide = [](const char* Digits) { return Variant::FromWideDecimal(std::stod(Digits), Digits); };
    const struct {
        const char* Column;
        Variant Value;
        const char* Text;   // nullptr: refused
    } cases[] = {
        {"L", wide("9007199254740995.4"), "9007199254740995"},
        {"L", wide("9007199254740993.5"), "9007199254740994"},
        {"L", wide("-9007199254740993.5"), "-9007199254740994"},
        {"L", wide("9223372036854775807"), "9223372036854775807"},
        {"L", wide("-9223372036854775808.4"), "-9223372036854775808"},
        {"L", decimal(0, 90071992547409954ULL, 1), "9007199254740995"},
        {"L", decimal(4, 18446744073709551610ULL, 1), "9223372036854775807"},
        {"L", decimal(0, 5, 1, true), "-1"},
        {"I", decimal(1, 3028092401290448383ULL, 10), "2147483647"},
        {"SI", wide("-32768.4999999999999999999"), "-32768"},
        {"L", wide("9223372036854775807.5"), nullptr},
        {"L", decimal(5, 5, 1, true), nullptr},
        {"L", wide("99999999999999999999999999999999999999"), nullptr},
        {"I", decimal(0, 21474836475ULL, 1), nullptr},
        {"W", wide("-0.5"), nullptr},
        // Currency amounts near the top of their range, which a double
        // keeps only to an eighth.
        {"L", Variant::FromCurrency(922337203685477.4999L), "922337203685477"},
        {"L", Variant::FromCurrency(-922337203685477.4999L), "-922337203685477"},
        {"L", Variant::FromCurrency(922337203685476.5L), "922337203685477"},
        {"I", Variant::FromCurrency(2.4999L), "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Column) + " " + c.Value.ToString());
        Field(c.Column)->SetAsInteger(1);
        if (!c.Text) {
            EXPECT_THROW(Field(c.Column)->SetAsVariant(c.Value), EDatabaseError);
            EXPECT_EQ(Field(c.Column)->GetAsString(), "1");
            continue;
        }
        Field(c.Column)->SetAsVariant(c.Value);
        EXPECT_EQ(Field(c.Column)->GetAsString(), c.Text);
    }
}

// The size counts characters, not bytes: é takes two bytes, € three. A text
// wider than the field is refused by name and the field keeps its value,
// where it was stored cut without a word.
TEST_F(TypedFieldTest, StringsWiderThanTheSizeAreRefusedAndTheValueStays) {
    struct Case {
        const char* Text;
        bool Fits;
    };
    const Case cases[] = {
        {"abcd", true},   {"abcde", true},      {"abcdef", false},  {"abcdé", true},
        {"ãéíõ€", true},  {"ãéíõ€ú", false},   {"€€€€€", true},    {"€€€€€€", false},
        {"", true},       {"abcd😀", true},     {"abcd😀x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Field("S")->SetAsString("zz");
        if (!c.Fits) {
            try {
                Field("S")->SetAsString(c.Text);
                ADD_FAILURE() << "no error";
            } catch (const EDatabaseError& e) {
                EXPECT_NE(std::string(e.what()).find("'S'"), std::string::npos) << e.what();
            }
            EXPECT_EQ(Field("S")->GetAsString(), "zz");
            continue;
        }
        Field("S")->SetAsString(c.Text);
        EXPECT_EQ(Field("S")->GetAsString(), c.Text);
    }
    Field("S")->SetAsString("ãéíõ€");
    EXPECT_THROW(Field("S")->SetAsVariant(Variant(std::string("ãéíõ€ú"))), EDatabaseError);
    EXPECT_THROW(Field("S")->SetText("ãéíõ€ú"), EDatabaseError);
    Data->Post();
    EXPECT_EQ(Data->Stored(1, "S"), Variant(std::string("ãéíõ€")));
}

// A wide text field counts characters as its room in a record does, a pair
// of 16-bit units (an emoji) as one: a longer text is refused by name and
// the field keeps its value, where the record stored it cut.
TEST_F(TypedFieldTest, WideStringsWiderThanTheSizeAreRefusedAndTheValueStays) {
    std::u16string emoji;
    for (int i = 0; i < 10; ++i) emoji += u"\U0001F600";
    struct Case {
        std::u16string Text;
        bool Fits;
    };
    const Case cases[] = {{u"", true},          {u"abcdefghij", true},     {u"abcdefghijk", false},
                          {u"açãoéíõúüç", true}, {u"açãoéíõúüçx", false},  {emoji, true},
                          {emoji + u"x", false}, {u"\U0001F600" + std::u16string(9, u'a'), true},
                          // A lone half of a pair is a character of its own.
                          {std::u16string(10, u'\xD83D'), true}, {std::u16string(11, u'\xDE00'), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.Text));
        Field("WS")->SetAsString("zz");
        if (c.Fits) {
            Field("WS")->SetAsVariant(Variant(c.Text));
            EXPECT_EQ(Field("WS")->GetAsVariant(), Variant(c.Text));
            continue;
        }
        try {
            static_cast<TWideStringField*>(Field("WS"))->SetAsWideString(c.Text);
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("'WS'"), std::string::npos) << e.what();
        }
        EXPECT_THROW(Field("WS")->SetAsVariant(Variant(c.Text)), EDatabaseError);
        EXPECT_THROW(Field("WS")->SetAsString(Utf16ToUtf8(c.Text)), EDatabaseError);
        EXPECT_EQ(Field("WS")->GetAsString(), "zz");
    }
    Field("WS")->SetAsVariant(Variant(emoji));
    Data->Post();
    EXPECT_EQ(Data->Stored(1, "WS"), Variant(emoji));
}

// Bytes that start no character (a broken UTF-8 sequence, from a file or a
// blob) count no character: a text of them is bounded by the field's room
// in bytes too, where it was copied whole past the end of the buffer.
TEST_F(TypedFieldTest, BrokenSequencesStayWithinTheFieldsRoom) {
    const std::string broken = "a" + std::string(60, '\x96') + "b";
    const size_t room = StringByteRoom(5);
    std::vector<char> buffer(room + 1 + 64, '#');
    VariantToExchange(ftString, 5, Variant(broken), buffer.data());
    EXPECT_EQ(std::string(buffer.data()), broken.substr(0, room));
    EXPECT_EQ(std::string(buffer.begin() + static_cast<std::ptrdiff_t>(room) + 1, buffer.end()), std::string(64, '#'));
    EXPECT_EQ(CutToCharacters(broken, 5), broken.substr(0, room));
    const int code = childprocess::Run(
        [this, &broken] {
            Field("S")->SetAsString("ok");
            try {
                Field("S")->SetAsString(broken);
                return 3;
            } catch (const EDatabaseError&) {
            }
            return Field("S")->GetAsString() == "ok" ? 0 : 2;
        },
        20);
    EXPECT_EQ(code, 0);
}

TEST_F(TypedFieldTest, ConversionsTheTypeDoesNotHaveAreRefused) {
    try {
        Field("B")->SetAsDateTime(1);
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), Format(SFieldAccessError, "B", "DateTime"));
    }
    EXPECT_THROW(Field("D")->GetAsBoolean(), EDatabaseError);
    Field("C")->SetValue(Variant(3));   // an integer into a currency field
    EXPECT_EQ(Field("C")->GetAsCurrency(), 3);
}

TEST_F(TypedFieldTest, BooleanTextsArePortuguese) {
    Field("B")->SetAsString("falso");
    EXPECT_FALSE(Field("B")->GetAsBoolean());
    EXPECT_EQ(Field("B")->GetDisplayText(), "Falso");
    for (const char* text : {"V", "Verdadeiro", "true", "T"}) {
        Field("B")->SetAsBoolean(false);
        Field("B")->SetAsString(text);
        EXPECT_TRUE(Field("B")->GetAsBoolean()) << text;
    }
    EXPECT_THROW(Field("B")->SetAsString("talvez"), EDatabaseError);
}

TEST_F(TypedFieldTest, DefaultFieldsFollowTheDefinitions) {
    EXPECT_NE(dynamic_cast<TStringField*>(Field("S")), nullptr);
    EXPECT_EQ(Field("S")->GetSize(), 5);
    EXPECT_NE(dynamic_cast<TSmallintField*>(Field("SI")), nullptr);
    EXPECT_NE(dynamic_cast<TWordField*>(Field("W")), nullptr);
    EXPECT_NE(dynamic_cast<TLargeintField*>(Field("L")), nullptr);
    EXPECT_NE(dynamic_cast<TCurrencyField*>(Field("C")), nullptr);
    EXPECT_NE(dynamic_cast<TDateField*>(Field("D")), nullptr);
    EXPECT_NE(dynamic_cast<TWideStringField*>(Field("WS")), nullptr);
    EXPECT_NE(dynamic_cast<TBytesField*>(Field("BY")), nullptr);
    EXPECT_NE(dynamic_cast<TMemoField*>(Field("M")), nullptr);
    EXPECT_EQ(Data->FindField("X"), nullptr);   // an unknown type gives no field
    EXPECT_EQ(Data->GetFieldCount(), 14);
    EXPECT_TRUE(Data->GetDefaultFields());
    EXPECT_EQ(Field("I")->GetFieldNo(), 3);
    EXPECT_EQ(Field("I")->GetAlignment(), taRightJustify);
    EXPECT_EQ(Field("S")->GetAlignment(), taLeftJustify);
    Data->Close();
    EXPECT_EQ(Data->GetFieldCount(), 0);
    EXPECT_FALSE(Data->GetDefaultFields());
}

TEST(FieldDefsTest, DefinitionsAddedAfterAClearCarryNothingOfTheOldOnes) {
    TFieldDefs defs(nullptr);
    for (const char* name : {"A_LONG_COLUMN_NAME_OF_THE_OLD_LIST", "B", "C"}) {
        TFieldDef* def = defs.Add(name, ftString, 40, 0, true);
        def->Attributes.Include(faReadonly);
        def->Precision = 9;
    }
    defs.SetUpdated(true);
    defs.Clear();
    EXPECT_EQ(defs.GetCount(), 0);
    EXPECT_FALSE(defs.GetUpdated());
    // Fewer, then more definitions than before.
    for (const std::vector<std::string>& names :
         {std::vector<std::string>{"X"}, std::vector<std::string>{"P", "Q", "R", "S"}}) {
        defs.Clear();
        for (const std::string& name : names) defs.Add(name, ftInteger);
        ASSERT_EQ(defs.GetCount(), static_cast<int>(names.size()));
        for (int i = 0; i < defs.GetCount(); ++i) {
            const TFieldDef* def = defs.GetItem(i);
            EXPECT_EQ(def->Name, names[static_cast<size_t>(i)]);
            EXPECT_EQ(def->DataType, ftInteger);
            EXPECT_EQ(def->Size, 0);
            EXPECT_EQ(def->FieldNo, i + 1);
            EXPECT_FALSE(def->Required);
            EXPECT_FALSE(def->Attributes.Contains(faReadonly));
            EXPECT_EQ(def->Precision, 0);
            EXPECT_EQ(def->GetCollection(), &defs);
            EXPECT_EQ(defs.IndexOf(names[static_cast<size_t>(i)]), i);
        }
    }
    EXPECT_EQ(defs.FindDef("A_LONG_COLUMN_NAME_OF_THE_OLD_LIST"), nullptr);
}

// --- Memo and blob fields

TEST_F(TypedFieldTest, BlobDataGoesThroughStreams) {
    int changes = 0;
    Field("M")->OnChange = [&](TField*) { ++changes; };
    auto* memo = static_cast<TBlobField*>(Field("M"));
    memo->SetAsString("primeira linha");
    EXPECT_EQ(changes, 1);   // releasing the writing stream reports the change
    EXPECT_TRUE(Data->GetModified());
    EXPECT_EQ(memo->GetBlobSize(), 14);
    EXPECT_EQ(memo->GetValue(), Variant("primeira linha"));
    EXPECT_EQ(memo->GetDisplayText(), "(Memo)");
    EXPECT_EQ(memo->GetText(), "primeira linha");

    std::string path = ::testing::TempDir() + "memo_blob.txt";
    {
        std::ofstream file(path, std::ios::binary);
        file << "do arquivo";
    }
    memo->LoadFromFile(path);
    EXPECT_EQ(memo->GetAsString(), "do arquivo");
    TMemoryStream copy;
    memo->SaveToStream(&copy);
    EXPECT_EQ(std::string(copy.Bytes().begin(), copy.Bytes().end()), "do arquivo");
    std::remove(path.c_str());

    memo->Clear();
    EXPECT_TRUE(memo->IsNull());
    Data->Post();
    EXPECT_TRUE(Data->Stored(1, "M").IsNull());
}

// --- Transliteration

TEST(OemTranslationTest, CodePage850RoundTrip) {
    EXPECT_EQ(CharToOem("ação É"), std::string("a\x87\xC6o \x90"));
    EXPECT_EQ(OemToChar("a\x87\xC6o \x90"), "ação É");
    EXPECT_EQ(CharToOem("€"), "?");   // not in the page
    EXPECT_EQ(CharToOem("plain"), "plain");
}

TEST_F(TypedFieldTest, StringFieldsTranslateThroughTheDataset) {
    Data->OemTranslate = true;
    Field("S")->SetAsString("pé");
    Data->Post();
    EXPECT_EQ(Data->Stored(1, "S"), Variant(std::string("p\x82")));
    EXPECT_EQ(Field("S")->GetAsString(), "pé");
    Field("S")->SetTransliterate(false);
    EXPECT_EQ(Field("S")->GetAsString(), std::string("p\x82"));
}

// --- The write path

// Rows with persistent fields ID, NAME, VALUE and the calculated DOBRO.
class PersistentFieldTest : public RowsTest {
protected:
    TIntegerField* IdField = new TIntegerField(&Owner);
    TStringField* NameField = new TStringField(&Owner);
    TFloatField* ValueField = new TFloatField(&Owner);
    TFloatField* Double = new TFloatField(&Owner);
    std::vector<TDataSetState> CalcStates;

    void SetUp() override {
        Fill(3);
        IdField->SetFieldName("ID");
        NameField->SetFieldName("NAME");
        ValueField->SetFieldName("VALUE");
        Double->SetFieldName("DOBRO");
        Double->SetCalculated(true);
        for (TField* field : {static_cast<TField*>(IdField), static_cast<TField*>(NameField),
                              static_cast<TField*>(ValueField), static_cast<TField*>(Double)})
            field->SetDataSet(Data);
        Data->OnCalcFields = [this](TDataSet* dataSet) {
            CalcStates.push_back(dataSet->GetState());
            Double->SetAsFloat(ValueField->GetAsFloat() * 2);
        };
        Attach(1);
    }
};

TEST_F(PersistentFieldTest, PersistentFieldsSurviveClosing) {
    Data->Open();
    EXPECT_FALSE(Data->GetDefaultFields());
    EXPECT_EQ(NameField->GetFieldNo(), 2);
    EXPECT_LT(Double->GetFieldNo(), 1);
    EXPECT_EQ(NameField->GetAsString(), "N1");
    Data->Close();
    EXPECT_EQ(Data->GetFieldCount(), 4);
    EXPECT_EQ(NameField->GetFieldNo(), 0);
    Data->Open();
    EXPECT_EQ(Data->FieldByName("NAME"), NameField);
    EXPECT_THROW(NameField->SetIndex(0), EDatabaseError);   // the column order is fixed while open
    EXPECT_THROW(NameField->SetSize(3), EDatabaseError);
}

TEST_F(PersistentFieldTest, APersistentFieldMustMatchItsColumn) {
    struct {
        std::function<void()> Setup;
        std::string Message;
    } cases[] = {
        {[this] { NameField->SetFieldName("VALUE"); },
         Format(SFieldTypeMismatch, "VALUE", "String", "Float")},
        {[this] { NameField->SetFieldName("NAME2"); }, Format(SFieldNotFound, "NAME2")},
    };
    for (auto& c : cases) {
        NameField->SetFieldName("NAME");
        c.Setup();
        try {
            Data->Open();
            ADD_FAILURE() << "no error for " << c.Message;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_FALSE(Data->GetActive());
        EXPECT_EQ(Data->LiveBuffers, 0);
    }
}

TEST_F(PersistentFieldTest, CalculatedFieldsAreComputedForEveryFetchedRecord) {
    Data->Open();
    EXPECT_DOUBLE_EQ(Double->GetAsFloat(), 3.0);
    EXPECT_EQ(CalcStates.back(), dsCalcFields);
    EXPECT_EQ(Data->GetState(), dsBrowse);
    Data->Next();
    EXPECT_DOUBLE_EQ(Double->GetAsFloat(), 6.0);
    Data->Edit();
    ValueField->SetAsFloat(10);   // recomputed after each change
    EXPECT_DOUBLE_EQ(Double->GetAsFloat(), 20.0);
    Data->SetAutoCalcFields(false);
    ValueField->SetAsFloat(11);
    EXPECT_DOUBLE_EQ(Double->GetAsFloat(), 20.0);
    Data->Post();   // the post re-reads the record
    EXPECT_DOUBLE_EQ(Double->GetAsFloat(), 22.0);
}

struct WriteCheckCase {
    const char* Name;
    bool ReadOnlyDataSet;
    bool ReadOnlyField;
    bool Editing;
    bool Closed;
    bool Calculated;   // write the calculated field instead of NAME
    std::string Message;
};

class WriteCheckTest : public PersistentFieldTest,
                       public ::testing::WithParamInterface<WriteCheckCase> {};

// The fields make no checks of their own: the dataset's WriteFieldData
// decides, in its order (closed, read-only dataset, read-only field, state).
TEST_P(WriteCheckTest, TheDatasetDecidesInItsOrder) {
    const WriteCheckCase& c = GetParam();
    Data->Open();
    if (c.Editing) Data->Edit();
    Data->ReadOnly = c.ReadOnlyDataSet;
    NameField->SetReadOnly(c.ReadOnlyField);
    if (c.Closed) Data->Close();
    TField* target = c.Calculated ? static_cast<TField*>(Double) : NameField;
    try {
        target->SetAsString("1");
        ADD_FAILURE() << c.Name << ": no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), c.Message) << c.Name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Checks, WriteCheckTest,
    ::testing::Values(WriteCheckCase{"closed", true, true, false, true, false,
                                     "Operation is not allowed for closed dataset"},
                      WriteCheckCase{"read-only dataset", true, true, false, false, false,
                                     "Operation is not allowed in READ ONLY mode"},
                      WriteCheckCase{"read-only field", false, true, true, false, false,
                                     Format(SFieldReadOnly, "NAME")},
                      WriteCheckCase{"browsing", false, false, false, false, false, SNotEditing},
                      WriteCheckCase{"calculated on read-only", true, false, false, false, true,
                                     SNotEditing}),
    [](const ::testing::TestParamInfo<WriteCheckCase>& info) {
        return std::to_string(info.index);
    });

TEST_F(PersistentFieldTest, ValidationSeesTheProposedValueAndCanRefuseIt) {
    Data->Open();
    Data->Edit();
    std::string seen;
    NameField->OnValidate = [&](TField* field) {
        seen = field->GetAsString();
        if (seen == "ruim") throw EDatabaseError("valor recusado");
    };
    int changes = 0;
    NameField->OnChange = [&](TField*) { ++changes; };
    NameField->SetAsString("bom");
    EXPECT_EQ(seen, "bom");
    EXPECT_EQ(changes, 1);
    EXPECT_THROW(NameField->SetAsString("ruim"), EDatabaseError);
    EXPECT_EQ(seen, "ruim");
    EXPECT_EQ(NameField->GetAsString(), "bom");   // the refused value was not stored
    EXPECT_EQ(changes, 1);
}

TEST_F(PersistentFieldTest, AChangeMarksTheRecordThenTellsTheLinksThenTheField) {
    Data->Open();
    Data->Edit();
    NameField->OnChange = [this](TField* field) {
        Data->Log.push_back("OnChange(" + field->GetFieldName() +
                            ") modified=" + (Data->GetModified() ? "yes" : "no"));
    };
    Data->Log.clear();
    NameField->SetAsString("x");
    // DOBRO was recomputed as well; values written while computing send nothing.
    EXPECT_EQ(Data->LogOf({"link.", "OnChange"}),
              (Strings{"link.RecordChanged(NAME)", "OnChange(NAME) modified=yes"}));
}

TEST_F(PersistentFieldTest, OldValueIsTheStoredOne) {
    Data->Open();
    Data->Edit();
    NameField->SetAsString("novo");
    EXPECT_EQ(NameField->GetOldValue(), Variant("N1"));
    EXPECT_EQ(NameField->GetValue(), Variant("novo"));
    EXPECT_EQ(Data->GetState(), dsEdit);
}

// A calculated field's handler that asks for the record number puts the
// cursor on the active record while another record is read. A dataset whose
// fetch leaves the cursor on the row it read still scrolls through every
// row in turn, once, with a window of records or without.
TEST_F(PersistentFieldTest, AHandlerThatMovesTheCursorLeavesScrollingWhole) {
    for (int i = 4; i <= 8; ++i)
        Data->AddRow({Variant(i), Variant("N" + std::to_string(i)), Variant(i * 1.5)});
    Data->FetchPositionsCursor = true;
    Data->OnCalcFields = [this](TDataSet* dataSet) {
        dataSet->GetRecNo();
        Double->SetAsFloat(ValueField->GetAsFloat() * 2);
    };
    for (const int window : {1, 3}) {
        SCOPED_TRACE("window of " + std::to_string(window));
        Link.SetBufferCount(window);
        Data->Open();
        std::vector<int32_t> ids;
        std::vector<double> doubles;
        for (; !Data->GetEof(); Data->Next()) {
            ids.push_back(IdField->GetAsInteger());
            doubles.push_back(Double->GetAsFloat());
        }
        EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(doubles, (std::vector<double>{3, 6, 9, 12, 15, 18, 21, 24}));
        for (Data->Last(); !Data->GetBof(); Data->Prior()) ids.push_back(IdField->GetAsInteger());
        EXPECT_EQ(ids.size(), 16u);
        EXPECT_EQ(std::vector<int32_t>(ids.begin() + 8, ids.end()),
                  (std::vector<int32_t>{8, 7, 6, 5, 4, 3, 2, 1}));
        Data->Close();
    }
}

TEST_F(PersistentFieldTest, TextHandlersReplaceTheFieldsTexts) {
    Data->Open();
    NameField->OnGetText = [](TField* field, std::string& text, bool display) {
        text = (display ? "[" : "<") + field->GetAsString() + (display ? "]" : ">");
    };
    NameField->OnSetText = [](TField* field, const std::string& text) {
        field->SetAsString(text + "!");
    };
    EXPECT_EQ(NameField->GetDisplayText(), "[N1]");
    EXPECT_EQ(NameField->GetText(), "<N1>");
    Data->Edit();
    NameField->SetText("oi");
    EXPECT_EQ(NameField->GetAsString(), "oi!");
    EXPECT_EQ(ValueField->GetDisplayText(), "1,5");
}

TEST_F(PersistentFieldTest, FieldListsAreSemicolonSeparated) {
    Data->Open();
    std::vector<TField*> fields;
    Data->GetFieldList(fields, "ID; NAME");
    EXPECT_EQ(fields, (std::vector<TField*>{IdField, NameField}));
    try {
        Data->GetFieldList(fields, "ID;NOPE");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), Format(SFieldNotFound, "NOPE"));
    }
    TStringList names;
    Data->GetFieldNames(&names);
    EXPECT_EQ(names.GetCommaText(), "ID,NAME,VALUE,DOBRO");
}

// --- Lookup fields

TEST_F(PersistentFieldTest, LookupFieldsAskTheLookupDataset) {
    auto* codes = new TMemDataSet(&Owner, {{"CODE", ftInteger, 0}});
    auto* code = new TIntegerField(&Owner);
    code->SetFieldName("CODE");
    code->SetDataSet(codes);
    auto* name = new TStringField(&Owner);
    name->SetFieldName("NOMEREF");
    name->SetLookup(true);
    name->SetKeyFields("CODE");
    name->SetLookupDataSet(Data);
    name->SetLookupKeyFields("ID");
    name->SetLookupResultField("NAME");
    name->SetDataSet(codes);
    codes->AddRow({Variant(2)});

    codes->Open();   // the lookup dataset is closed: no value
    EXPECT_TRUE(name->IsNull());
    codes->Close();
    Data->Open();
    codes->Open();
    EXPECT_EQ(name->GetAsString(), "N2");
    codes->Edit();
    code->SetAsInteger(3);
    EXPECT_EQ(name->GetAsString(), "N3");
    code->SetAsInteger(42);
    EXPECT_TRUE(name->IsNull());
    codes->Cancel();

    delete Data;   // the field forgets a lookup dataset that goes away
    Data = nullptr;
    EXPECT_EQ(name->GetLookupDataSet(), nullptr);
}

}   // namespace
