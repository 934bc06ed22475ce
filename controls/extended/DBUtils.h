// Searching a dataset for a field value (TLocateObject), a few dataset
// routines, and saving and restoring a dataset's field layout (order,
// display width, visibility) in an INI file.
#pragma once

#include <functional>
#include <string>

#include "db/DB.h"
#include "rtl/IniFiles.h"

class TLocateObject : public TObject {
public:
    TLocateObject() = default;
    ~TLocateObject() override = default;

    TDataSet* GetDataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* value);
    bool IndexSwitch = true;

    // Makes the dataset's record whose field matches value the current one:
    // the whole value when exact, else a prefix. A failed search leaves the
    // dataset where it was. A field name the dataset lacks raises.
    bool FindValue(const std::string& fieldName, const std::string& value, bool exact, bool caseSensitive);

protected:
    virtual void ValidateFieldType(TField* field) {}
    virtual void DataSetAssigned() {}
    virtual bool SearchWithLocate();
    virtual bool SearchByIndex() { return false; }
    virtual bool SearchByScan();
    virtual bool CanUseIndex() { return false; }
    virtual bool CanUseLocate();
    bool CurrentRecordMatches(TField* field) const;

    TDataSet* FDataSet = nullptr;
    TField* FLookupField = nullptr;
    std::string FLookupValue;
    bool FLookupExact = false;
    bool FCaseSensitive = false;
    TBookmark FBookmark;
};

// The routine that makes every locate object (empty: plain TLocateObject).
using TCreateLocateObject = std::function<TLocateObject*()>;
void SetCreateLocateObjectHook(TCreateLocateObject hook);
// A new locate object on dataSet; the caller owns it.
TLocateObject* CreateLocateObject(TDataSet* dataSet);

[[noreturn]] void RaiseDatabaseError(const std::string& message);
bool GotoBookmarkSafely(TDataSet* dataSet, const TBookmark& bookmark);
// Inactive, or at its beginning and end at once.
bool IsDataSetEmpty(TDataSet* dataSet);

std::string DataSetSectionName(TDataSet* dataSet);
std::string DataSetSection(TDataSet* dataSet, const std::string& section);
// One key per field, dataset name + field name: "index,display width,visible".
void SaveFieldLayout(TDataSet* dataSet, TObject* iniObject, const std::string& section);
void RestoreFieldLayout(TDataSet* dataSet, TObject* iniObject, const std::string& section,
                        bool restoreVisible);
