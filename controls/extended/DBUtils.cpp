#include "controls/extended/DBUtils.h"

#include <vector>

#include "controls/extended/AppUtils.h"
#include "controls/extended/StrUtils.h"
#include "gui/Forms.h"

namespace {

TCreateLocateObject& LocateHook() {
    static TCreateLocateObject hook;
    return hook;
}

// Whole-number word n of a layout value, or def when it is missing or not a number.
int LayoutWord(const std::string& value, int n, int def) {
    const std::string word = ExtractNthWord(n, value, TCharSet{' ', ','});
    int result = def;
    return !word.empty() && TryStrToInt(word, result) ? result : def;
}

}  // namespace

void SetCreateLocateObjectHook(TCreateLocateObject hook) { LocateHook() = std::move(hook); }

TLocateObject* CreateLocateObject(TDataSet* dataSet) {
    TLocateObject* result = LocateHook() ? LocateHook()() : new TLocateObject;
    if (result && dataSet) result->SetDataSet(dataSet);
    return result;
}

void TLocateObject::SetDataSet(TDataSet* value) {
    DataSetAssigned();
    FDataSet = value;
}

bool TLocateObject::CurrentRecordMatches(TField* field) const {
    std::string text = field->GetAsString();
    if (!FLookupExact && text.size() > FLookupValue.size()) text.resize(FLookupValue.size());
    return FCaseSensitive ? AnsiCompareStr(text, FLookupValue) == 0 : AnsiCompareText(text, FLookupValue) == 0;
}

bool TLocateObject::CanUseLocate() {
    return FLookupField->GetFieldKind() == fkData || FLookupField->GetFieldKind() == fkInternalCalc;
}

bool TLocateObject::SearchWithLocate() {
    const TCursor oldCursor = Screen->GetCursor();
    Screen->SetCursor(crHourGlass);
    try {
        TLocateOptions options;
        if (!FCaseSensitive) options.Include(loCaseInsensitive);
        if (!FLookupExact) options.Include(loPartialKey);
        const Variant value = FLookupValue.empty() ? Variant() : Variant(FLookupValue);
        const bool found = FDataSet->Locate(FLookupField->GetFieldName(), value, options);
        Screen->SetCursor(oldCursor);
        return found;
    } catch (...) {
        Screen->SetCursor(oldCursor);
        throw;
    }
}

bool TLocateObject::SearchByScan() {
    FDataSet->First();
    while (!FDataSet->GetEof()) {
        if (CurrentRecordMatches(FLookupField)) return true;
        FDataSet->Next();
    }
    return false;
}

bool TLocateObject::FindValue(const std::string& fieldName, const std::string& value, bool exact,
                              bool caseSensitive) {
    if (!FDataSet) return false;
    FDataSet->CheckBrowseMode();
    FLookupField = FDataSet->FieldByName(fieldName);
    FDataSet->CursorPosChanged();
    FLookupValue = value;
    FLookupExact = exact;
    FCaseSensitive = caseSensitive;
    const auto finish = [this] {
        FLookupValue.clear();
        FLookupField = nullptr;
        FBookmark.clear();
    };
    bool result = false;
    try {
        // Only text compares without case.
        if (FLookupField->GetDataType() != ftString) FCaseSensitive = true;
        try {
            ValidateFieldType(FLookupField);
        } catch (const Exception&) {
            finish();
            return false;
        }
        FBookmark = FDataSet->GetBookmark();
        FDataSet->DisableControls();
        try {
            result = CurrentRecordMatches(FLookupField);
            if (!result) {
                try {
                    result = CanUseIndex() ? SearchByIndex() : CanUseLocate() ? SearchWithLocate() : SearchByScan();
                } catch (const Exception&) {
                    result = false;
                }
                if (!result) GotoBookmarkSafely(FDataSet, FBookmark);
            }
        } catch (...) {
            FDataSet->EnableControls();
            throw;
        }
        FDataSet->EnableControls();
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return result;
}

void RaiseDatabaseError(const std::string& message) { throw EDatabaseError(message); }

bool IsDataSetEmpty(TDataSet* dataSet) {
    return !dataSet->GetActive() || (dataSet->GetBof() && dataSet->GetEof());
}

bool GotoBookmarkSafely(TDataSet* dataSet, const TBookmark& bookmark) {
    if (!dataSet->GetActive() || bookmark.empty() || IsDataSetEmpty(dataSet) || !dataSet->BookmarkValid(bookmark))
        return false;
    try {
        dataSet->GotoBookmark(bookmark);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

std::string DataSetSectionName(TDataSet* dataSet) {
    if (dynamic_cast<TCustomForm*>(dataSet->GetOwner())) return DefaultSectionFor(dataSet->GetOwner());
    return dataSet->GetName();
}

std::string DataSetSection(TDataSet* dataSet, const std::string& section) {
    return section.empty() ? DataSetSectionName(dataSet) : section;
}

void SaveFieldLayout(TDataSet* dataSet, TObject* iniObject, const std::string& section) {
    const std::string sectionName = DataSetSection(dataSet, section);
    for (int i = 0; i < dataSet->GetFieldCount(); ++i) {
        TField* field = dataSet->GetFields()->GetField(i);
        StorageWriteString(iniObject, sectionName, dataSet->GetName() + field->GetFieldName(),
                           Format("%d,%d,%d", field->GetIndex(), field->GetDisplayWidth(),
                                               field->GetVisible() ? 1 : 0));
    }
}

void RestoreFieldLayout(TDataSet* dataSet, TObject* iniObject, const std::string& section,
                        bool restoreVisible) {
    const std::string sectionName = DataSetSection(dataSet, section);
    struct TWanted {
        TField* Field;
        int Index;
    };
    std::vector<TWanted> wanted;
    for (int i = 0; i < dataSet->GetFieldCount(); ++i) {
        TField* field = dataSet->GetFields()->GetField(i);
        const std::string value =
            StorageReadString(iniObject, sectionName, dataSet->GetName() + field->GetFieldName(), "");
        if (value.empty()) {
            wanted.push_back({field, -1});
            continue;
        }
        wanted.push_back({field, LayoutWord(value, 1, field->GetIndex())});
        field->SetDisplayWidth(LayoutWord(value, 2, field->GetDisplayWidth()));
        if (restoreVisible) field->SetVisible(LayoutWord(value, 3, field->GetVisible() ? 1 : 0) != 0);
    }
    for (int i = 0; i < static_cast<int>(wanted.size()); ++i)
        for (const TWanted& w : wanted)
            if (w.Index == i) {
                if (w.Field->GetIndex() != i) w.Field->SetIndex(i);
                break;
            }
}
