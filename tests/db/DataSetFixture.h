// Shared pieces of the record-set tests: a dataset of numbered rows, a link
// that writes its notifications to the dataset's log, and event logging.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MemDataSet.h"

// A link that records every notification it gets.
class TRecordingLink : public TDataLink {
public:
    explicit TRecordingLink(std::vector<std::string>* log) : FLog(log) {}
    std::vector<int> Scrolls;   // distances of DataSetScrolled

protected:
    void ActiveChanged() override {
        FLog->push_back(std::string("link.ActiveChanged(") + (GetActive() ? "on" : "off") + ")");
    }
    void RecordChanged(TField* field) override {
        FLog->push_back("link.RecordChanged(" +
                        (field ? field->GetFieldName() : std::string("nil")) + ")");
    }
    void DataSetChanged() override { FLog->push_back("link.DataSetChanged"); }
    void DataSetScrolled(int distance) override {
        Scrolls.push_back(distance);
        FLog->push_back("link.DataSetScrolled");
    }
    void LayoutChanged() override { FLog->push_back("link.LayoutChanged"); }
    void CheckBrowseMode() override { FLog->push_back("link.CheckBrowseMode"); }
    void UpdateData() override { FLog->push_back("link.UpdateData"); }
    void EditingChanged() override {
        FLog->push_back(std::string("link.EditingChanged(") + (GetEditing() ? "on" : "off") + ")");
    }

private:
    std::vector<std::string>* FLog;
};

// Writes the dataset's events to its log under their names.
inline void LogEvents(TMemDataSet* data) {
    auto log = [data](const char* name) {
        return [data, name](TDataSet*) { data->Log.push_back(name); };
    };
    data->BeforeOpen = log("BeforeOpen");
    data->AfterOpen = log("AfterOpen");
    data->BeforeClose = log("BeforeClose");
    data->AfterClose = log("AfterClose");
    data->BeforeInsert = log("BeforeInsert");
    data->AfterInsert = log("AfterInsert");
    data->BeforeEdit = log("BeforeEdit");
    data->AfterEdit = log("AfterEdit");
    data->BeforePost = log("BeforePost");
    data->AfterPost = log("AfterPost");
    data->BeforeCancel = log("BeforeCancel");
    data->AfterCancel = log("AfterCancel");
    data->BeforeDelete = log("BeforeDelete");
    data->AfterDelete = log("AfterDelete");
    data->BeforeScroll = log("BeforeScroll");
    data->AfterScroll = log("AfterScroll");
    data->BeforeRefresh = log("BeforeRefresh");
    data->AfterRefresh = log("AfterRefresh");
    data->OnNewRecord = log("OnNewRecord");
}

using Strings = std::vector<std::string>;

// A dataset of rows ID = i, NAME = "N<i>", VALUE = i * 1.5, owned by Owner,
// with a data source and a recording link.
class RowsTest : public ::testing::Test {
protected:
    TComponent Owner{nullptr};
    TMemDataSet* Data = new TMemDataSet(
        &Owner, {{"ID", ftInteger, 0}, {"NAME", ftString, 20}, {"VALUE", ftFloat, 0}});
    TDataSource* Source = new TDataSource(&Owner);
    TRecordingLink Link{&Data->Log};

    void Fill(int count) {
        for (int i = 1; i <= count; ++i)
            Data->AddRow({Variant(i), Variant("N" + std::to_string(i)), Variant(i * 1.5)});
    }
    // Connects the link with a window of bufferCount records.
    void Attach(int bufferCount) {
        Source->SetDataSet(Data);
        Link.SetBufferCount(bufferCount);
        Link.SetDataSource(Source);
    }
    int Id() const { return Data->FieldByName("ID")->GetAsInteger(); }
    TField* Field(const char* name) const { return Data->FieldByName(name); }
};
