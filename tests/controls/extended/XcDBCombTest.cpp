// The stored-value combo box over the in-memory dataset: a semester field
// that stores "1" or "2" while the box shows "Primeiro" or "Segundo".
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include <cmath>

#include "controls/extended/XcDBComb.h"
#include "gui/DBTestSupport.h"

using namespace guitest;

namespace {

class XcDBCombTest : public DataFormTest {
protected:
    std::vector<TMemColumn> Columns() const override { return {{"ID", ftInteger, 0}, {"SEM", ftString, 5}}; }
    void SetUp() override {
        DataFormTest::SetUp();
        Box = new TXcDBComboBox(Form);
        Box->SetParent(Form);
        Box->SetBounds(10, 10, 150, 24);
        for (const char* item : {"Primeiro", "Segundo", "Terceiro"}) Box->GetItems()->Add(item);
        for (const char* value : {"1", "2"}) Box->GetValues()->Add(value);
        Box->SetEnableValues(true);
        Box->SetDataSource(Source);
        Box->SetDataField("SEM");
        for (const char* sem : {"2", "9", "1"}) Data->AddRow({Variant(Data->RowCount() + 1), Variant(sem)});
        ShowForm();
        Data->Open();
    }
    // The user picks an item from the list.
    void Choose(int index) {
        auto* widget = static_cast<QComboBox*>(Box->GetWidget());
        widget->setCurrentIndex(index);
        widget->activated(index);
    }
    TXcDBComboBox* Box = nullptr;
};

// A shown drop-down box over the one row of a memory dataset, bound to no
// field yet.
struct TBoxOverRow {
    TBoxOverRow(std::vector<TMemColumn> columns, std::vector<Variant> row)
        : Form((Application->Initialize(), static_cast<TComponent*>(nullptr))),
          Data(&Form, std::move(columns)),
          Source(&Form) {
        Data.AddRow(std::move(row));
        Source.SetDataSet(&Data);
        Box = new TXcDBComboBox(&Form);
        Box->SetParent(&Form);
        Box->SetStyle(TComboBoxStyle::csDropDown);
        Box->SetDataSource(&Source);
        Form.Show();
        Data.Open();
    }
    TForm Form;
    TMemDataSet Data;
    TDataSource Source;
    TXcDBComboBox* Box = nullptr;
};

}  // namespace

TEST_F(XcDBCombTest, StoredValuesKeepTheListStyle) {
    EXPECT_EQ(Box->GetStyle(), TComboBoxStyle::csDropDownList);
    Box->SetStyle(TComboBoxStyle::csDropDown);
    EXPECT_EQ(Box->GetStyle(), TComboBoxStyle::csDropDownList);
    Box->SetEnableValues(false);
    Box->SetStyle(TComboBoxStyle::csDropDown);
    EXPECT_EQ(Box->GetStyle(), TComboBoxStyle::csDropDown);
}

TEST_F(XcDBCombTest, TheFieldsValueShowsItsItem) {
    struct TCase {
        int Record;
        int ItemIndex;
        std::string FieldText;
    };
    for (const TCase& c : {TCase{1, 1, "Segundo"}, TCase{2, -1, ""}, TCase{3, 0, "Primeiro"}}) {
        SCOPED_TRACE(c.Record);
        Data->SetRecNo(c.Record);
        EXPECT_EQ(Box->GetItemIndex(), c.ItemIndex);
        EXPECT_EQ(Box->GetFieldText(), c.FieldText);
    }
}

TEST_F(XcDBCombTest, ChoosingAnItemStoresItsValue) {
    Choose(0);
    EXPECT_EQ(Data->GetState(), dsEdit);
    Data->Post();
    EXPECT_EQ(Field("SEM")->GetAsString(), "1");
    // An item beyond the values stores an empty text.
    Choose(2);
    Data->Post();
    EXPECT_EQ(Field("SEM")->GetAsString(), "");
}

TEST_F(XcDBCombTest, EscapeRestoresTheFieldsValue) {
    Box->SetFocus();
    Choose(0);
    EXPECT_EQ(Box->GetItemIndex(), 0);
    PressKey(Box, VK_ESCAPE, Qt::NoModifier, QString(QChar(27)));
    EXPECT_EQ(Box->GetItemIndex(), 1);
    EXPECT_EQ(Box->GetComboText(), "2");
}

TEST_F(XcDBCombTest, AReadOnlyFieldUndoesAChoice) {
    Box->SetReadOnly(true);
    Box->SetFocus();
    Choose(0);
    EXPECT_EQ(Box->GetItemIndex(), 1);
    EXPECT_EQ(Data->GetState(), dsBrowse);
    PressKey(Box, VK_DOWN);
    EXPECT_EQ(Box->GetItemIndex(), 1);
}

TEST(XcDBComboBox, WithoutValuesTheItemsAreStored) {
    Application->Initialize();
    TForm form(nullptr);
    TMemDataSet data(&form, {{"STATUS", ftString, 20}});
    data.AddRow({Variant("Aprovado")});
    TDataSource source(&form);
    source.SetDataSet(&data);
    auto* box = new TXcDBComboBox(&form);
    box->SetParent(&form);
    box->SetStyle(TComboBoxStyle::csDropDownList);
    for (const char* item : {"Aprovado", "Reprovado"}) box->GetItems()->Add(item);
    box->SetDataSource(&source);
    box->SetDataField("STATUS");
    form.Show();
    data.Open();
    EXPECT_EQ(box->GetItemIndex(), 0);
    auto* widget = static_cast<QComboBox*>(box->GetWidget());
    widget->setCurrentIndex(1);
    widget->activated(1);
    data.Post();
    EXPECT_EQ(data.FieldByName("STATUS")->GetAsString(), "Reprovado");
}

// A box shown over one field after another takes the limit of each: the
// characters of a text field, none for a number; a limit set on the box
// itself stays over every field.
TEST(XcDBComboBox, TheLimitFollowsTheFieldShown) {
    TBoxOverRow row({{"SEM", ftString, 5}, {"NOTE", ftString, 12}, {"N", ftLargeint, 0}},
                    {Variant("1"), Variant("a"), Variant(int64_t(1))});
    TXcDBComboBox* box = row.Box;
    TMemDataSet& data = row.Data;
    struct TCase {
        const char* Field;
        int OwnLimit;
        std::string Typed, Stored;
    };
    const TCase cases[] = {
        {"SEM", 0, "123456", "12345"},
        {"NOTE", 0, "Observação longa", "Observação l"},
        {"N", 0, "-9223372036854775808", "-9223372036854775808"},
        {"SEM", 0, "abcdefg", "abcde"},
        {"NOTE", 3, "abcdef", "abc"},
        {"N", 3, "12345", "123"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " " + c.Typed);
        if (c.OwnLimit) box->SetMaxLength(c.OwnLimit);
        box->SetDataField(c.Field);
        box->SetFocus();
        static_cast<QComboBox*>(box->GetWidget())->lineEdit()->selectAll();
        TypeText(box, c.Typed);
        EXPECT_EQ(box->GetText(), c.Stored);
        data.Post();
        EXPECT_EQ(data.FieldByName(c.Field)->GetAsString(), c.Stored);
    }
}

// A number typed into a box reads as a data-aware edit reads it, with the
// format's separators: "1,5" is one and a half, "1.000" a thousand, and a
// "." where no thousands separator stands ("1.5") makes the text no number,
// refused as typed. The box dropped the "." with a beep, so "1.5" was
// stored as 15 (and "1,5" in a whole number as 15).
TEST(XcDBComboBox, ANumberTypedIsReadWithTheFormatsSeparators) {
    TBoxOverRow row({{"F", ftFloat, 0}, {"C", ftCurrency, 0}, {"N", ftInteger, 0}, {"L", ftLargeint, 0}},
                    {Variant(7.0), Variant(7.0), Variant(7), Variant(int64_t(7))});
    TXcDBComboBox* box = row.Box;
    TMemDataSet& data = row.Data;
    struct TCase {
        const char* Field;
        std::string Typed;
        double Stored;   // NAN: the text is refused and the field keeps 7
    };
    const TCase cases[] = {
        {"F", "1,5", 1.5},       {"F", "1.000", 1000},     {"F", "1.234,5", 1234.5}, {"F", "1.5", NAN},
        {"F", "-2,5e3", -2500},  {"C", "1.5", NAN},        {"C", "12,25", 12.25},    {"N", "1.000", 1000},
        {"N", "1.5", NAN},       {"N", "1,5", NAN},        {"L", "-1.000.000", -1e6}, {"L", "1.00", NAN},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " " + c.Typed);
        box->SetDataField(c.Field);
        box->SetFocus();
        static_cast<QComboBox*>(box->GetWidget())->lineEdit()->selectAll();
        TypeText(box, c.Typed);
        EXPECT_EQ(box->GetText(), c.Typed);
        if (std::isnan(c.Stored)) {
            EXPECT_THROW(data.Post(), EConvertError);
            data.Cancel();
            EXPECT_EQ(data.FieldByName(c.Field)->GetAsFloat(), 7);
        } else {
            data.Post();
            EXPECT_EQ(data.FieldByName(c.Field)->GetAsFloat(), c.Stored);
            data.Edit();
            data.FieldByName(c.Field)->SetAsFloat(7);
            data.Post();
        }
    }
}

// Values (or items) that differ in case alone are each their own: a field
// holding "A" showed the item of an "a" before it, and choosing that item
// again stored "a". A value found in no case as it stands still shows the
// item that differs from it in case alone; choosing that item stores the
// item's own value.
TEST(XcDBComboBox, ValuesDifferingInCaseAreEachTheirOwn) {
    TBoxOverRow row({{"ST", ftString, 5}}, {Variant("A")});
    TXcDBComboBox* box = row.Box;
    TMemDataSet& data = row.Data;
    box->SetStyle(TComboBoxStyle::csDropDownList);
    box->SetDataField("ST");
    auto* widget = static_cast<QComboBox*>(box->GetWidget());
    struct TCase {
        std::vector<std::string> Items, Values;
        std::string Stored;
        int Shown;
        std::string Chosen;   // the field's value once the item shown is chosen
    };
    const TCase cases[] = {
        {{"minúsculo", "maiúsculo"}, {"a", "A"}, "A", 1, "A"},
        {{"minúsculo", "maiúsculo"}, {"a", "A"}, "a", 0, "a"},
        {{"maiúsculo", "minúsculo"}, {"A", "a"}, "a", 1, "a"},
        {{"maiúsculo"}, {"A"}, "a", 0, "A"},
        {{"a", "A"}, {}, "A", 1, "A"},
        {{"a", "A"}, {}, "a", 0, "a"},
        {{"Ção", "ção"}, {}, "ção", 1, "ção"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored + " over " + std::to_string(c.Items.size()) + " items");
        box->SetEnableValues(false);
        box->GetItems()->Clear();
        for (const std::string& item : c.Items) box->GetItems()->Add(item);
        box->GetValues()->Clear();
        for (const std::string& value : c.Values) box->GetValues()->Add(value);
        box->SetEnableValues(!c.Values.empty());
        data.Edit();
        data.FieldByName("ST")->SetAsString(c.Stored);
        data.Post();
        EXPECT_EQ(box->GetItemIndex(), c.Shown);
        // The user picks the item the box shows.
        widget->setCurrentIndex(c.Shown);
        widget->activated(c.Shown);
        if (data.GetState() == dsEdit) data.Post();
        EXPECT_EQ(data.FieldByName("ST")->GetAsString(), c.Chosen);
        EXPECT_EQ(box->GetItemIndex(), c.Shown);
    }
}
