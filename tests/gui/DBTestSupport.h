// Shared pieces of the grid and data-aware control tests: a shown form with
// the record-set tests' in-memory dataset and a data source on it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/MemDataSet.h"
#include "gui/Forms.h"
#include "gui/GuiTest.h"

class DataFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Form = new TForm(nullptr);
        Form->SetBounds(10, 10, 520, 380);
        Data = new TMemDataSet(Form, Columns());
        Source = new TDataSource(Form);
        Source->SetDataSet(Data);
    }
    void TearDown() override {
        delete Form;
        Application->ProcessMessages();
    }
    // ID, NAME and VALUE by default; a fixture may ask for others.
    virtual std::vector<TMemColumn> Columns() const {
        return {{"ID", ftInteger, 0}, {"NAME", ftString, 20}, {"VALUE", ftFloat, 0}};
    }
    // Rows ID = i, NAME = "N<i>", VALUE = i * 1.5.
    void Fill(int count) {
        for (int i = 1; i <= count; ++i)
            Data->AddRow({Variant(i), Variant("N" + std::to_string(i)), Variant(i * 1.5)});
    }
    void ShowForm() {
        Form->Show();
        Application->ProcessMessages();
    }
    TField* Field(const char* name) const { return Data->FieldByName(name); }
    int Id() const { return Field("ID")->GetAsInteger(); }
    int Fetches() const { return Data->CountOf("FetchRecord(next)") + Data->CountOf("FetchRecord(prior)"); }

    TForm* Form = nullptr;
    TMemDataSet* Data = nullptr;
    TDataSource* Source = nullptr;
};
