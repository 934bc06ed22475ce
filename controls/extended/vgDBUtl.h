// Dataset routines keyed on a primary-key field (by default "ID"):
// remembering the current record by its key, locating a key, opening a
// dataset with a retry prompt and reopening it on the same record; and a
// stack of screen cursors.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "db/DB.h"
#include "gui/Controls.h"

inline constexpr const char* DefaultKeyField = "ID";
inline constexpr const char* SOpenRetry = "Cannot open table or query\n'%s'\nRetry?";

struct TPKBookMarkData {
    std::string KeyField;
    Variant KeyValue;
};
using PPKBookMarkData = std::unique_ptr<TPKBookMarkData>;

// The current record's key; nothing when the dataset has no such field.
PPKBookMarkData GetKeyBookmark(TDataSet* dataSet, const std::string& keyField);
bool GotoKeyBookmark(TDataSet* dataSet, const TPKBookMarkData* bookmark);
void FreeKeyBookmark(PPKBookMarkData& bookmark);
// Never raises: a failure answers false.
bool LocateKey(TDataSet* dataSet, const std::string& keyField, const Variant& keyValue);
// Opens the dataset; a failure asks whether to retry (No aborts silently).
void OpenWithRetry(TDataSet* dataSet);
// Closes and reopens the dataset, then goes to keyValue, or back to the
// record that was current when keyValue is empty or no longer exists.
void RefreshDataSet(TDataSet* dataSet, const std::string& keyField, const Variant& keyValue);

// The routines LocateKey and RefreshDataSet call.
extern std::function<bool(TDataSet*, const std::string&, const Variant&)> LocateRoutine;
extern std::function<void(TDataSet*)> ReopenRoutine;

// Only on the main thread; elsewhere they change nothing.
void PushScreenCursor(TCursor cursor);
void PopScreenCursor();
