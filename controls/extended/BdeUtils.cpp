/*
 * Searches the desktop engine's datasets for a field value, as the engine-specific half of the
 * search that TLocateObject::FindValue drives. FindValue first calls ValidateFieldType, then asks
 * CanUseIndex and CanUseLocate which way to go. The index and filter searches work on a clone, a
 * second cursor on the same rows, and move the real dataset to the clone's row once one is found;
 * a table already ordered by the lookup field is searched directly. Clones open as soon as they
 * are given a source cursor, so whatever opening depends on has to be set before that.
 */
#include "controls/extended/BdeUtils.h"

#include <memory>

#include "gui/Forms.h"

// ---------------------------------------------------------------------------
// Clones

namespace {

// A change of a clone's source cursor closes it; a cursor opens it again.
template <class TClone>
void SwitchSource(TClone* clone, hDBICur& source, hDBICur value) {
    // The same cursor leaves an open clone as it is, position included. Otherwise the clone closes
    // while it still holds the old source, and a null value leaves it closed.
    if (value == source) return;
    clone->Close();
    source = std::move(value);
    if (source) clone->Open();
}

}  // namespace

void TCloneDbDataset::SetReadOnly(bool value) {
    // The flag is read in CreateHandle, at opening, so a change on an open clone would have no
    // effect; CheckInactive raises instead. Call this before InitFromDataSet, which opens the
    // clone.
    CheckInactive();
    FReadOnly = value;
}

void TCloneDbDataset::SetSourceHandle(hDBICur value) { SwitchSource(this, FSourceHandle, std::move(value)); }

hDBICur TCloneDbDataset::CreateHandle() {
    // Check raises on this code, so opening a clone that has no source ends in an exception
    // instead of a null cursor.
    if (!FSourceHandle) Check(DBIERR_INVALIDPARAM);
    return FSourceHandle->Clone(FReadOnly);
}

void TCloneDbDataset::InitFromDataSet(TDBDataSet* source, bool reset) {
    // Session and database come before the source handle, because SetSourceHandle opens the clone
    // at once.
    SetSessionName(source->GetSessionName());
    SetDatabaseName(source->GetDatabaseName());
    SetSourceHandle(source->GetHandle());
    SetFilter(source->GetFilter());
    OnFilterRecord = source->OnFilterRecord;
    if (reset) {
        SetFiltered(false);
        First();
    } else {
        SetFiltered(source->GetFiltered());
    }
}

void TCloneTable::SetSourceHandle(hDBICur value) { SwitchSource(this, FSourceHandle, std::move(value)); }

hDBICur TCloneTable::CreateHandle() {
    if (!FSourceHandle) Check(DBIERR_INVALIDPARAM);
    return FSourceHandle->Clone(GetReadOnly());
}

void TCloneTable::InitFromTable(TTable* source, bool reset) {
    SetTableType(source->GetTableType());
    SetTableName(source->GetTableName());
    SetSessionName(source->GetSessionName());
    SetDatabaseName(source->GetDatabaseName());
    if (!reset) {
        // The index is chosen before the clone opens. An index name wins over index field names,
        // and just one of the two is set.
        if (!source->GetIndexName().empty())
            SetIndexName(source->GetIndexName());
        else if (!source->GetIndexFieldNames().empty())
            SetIndexFieldNames(source->GetIndexFieldNames());
    }
    SetSourceHandle(source->GetHandle());
    SetFilter(source->GetFilter());
    OnFilterRecord = source->OnFilterRecord;
    if (!reset) {
        SetFiltered(source->GetFiltered());
        return;
    }
    SetFiltered(false);
    // The range belongs to the cursor, so it can be lifted only while the clone is open, hence the
    // test.
    if (GetActive()) Check(GetHandle()->ResetRange());
    SetIndexName("");
    SetIndexFieldNames("");
    First();
}

// ---------------------------------------------------------------------------
// TDBLocate

void TDBLocate::ValidateFieldType(TField* field) {
    const std::string& value = FLookupValue;
    const TFieldType type = field->GetDataType();
    // Dates and times are let through unchecked; a text that is no date simply matches no record
    // later.
    if (type == ftDate || type == ftTime || type == ftDateTime) return;
    // The value in the engine's native form of the field's type.
    switch (FieldTypeToEngineType(type)) {
        case 2: {
            int32_t number = 0;
            // An empty value passes, as it stands for a field without a value.
            if (!value.empty() && !TryStrToInt(value, number))
                DatabaseError(Format("'%s' não é um inteiro válido para o campo '%s'", value, field->GetFieldName()));
            return;
        }
        case 4:
            // The result is dropped; what counts is the exception for a text that is no number,
            // which FindValue turns into "not found".
            StrToFloat(value);
            return;
        case DBIERR_NOTSUPPORTED:
            // Large integers, blobs, memos, pictures, cursors, references,
            // nested datasets and unknown kinds cannot be searched.
            Check(DBIERR_NOTSUPPORTED);
            return;
        default:
            return;   // texts, Booleans and bytes always convert
    }
}

bool TDBLocate::CanUseLocate() {
    auto* bde = dynamic_cast<TBDEDataSet*>(FDataSet);
    if (!bde) return true;
    if (!bde->GetHandle()) return false;
    int id = 0;
    // A trial: a filter is added and dropped again at once, just to learn from the result code
    // whether the cursor takes filters. Without a cursor the answer is no and FindValue scans the
    // records instead.
    const int32_t result = bde->GetHandle()->AddFilter(nullptr, id);
    if (result == DBIERR_NONE) bde->GetHandle()->DropFilter(id);
    return result == DBIERR_NONE || result == DBIERR_NA;
}

bool TDBLocate::CanUseIndex() {
    auto* table = dynamic_cast<TTable*>(FDataSet);
    if (!table) return false;
    bool indexField = false;
    for (int i = 0; i < table->GetIndexFieldCount(); ++i)
        if (table->GetIndexField(i) == FLookupField) indexField = true;
    // A field of the current index goes on to the checks below. Any other field needs IndexSwitch,
    // and on an SQL table a case-sensitive search as well.
    if (!indexField && !(IndexSwitch && (!table->IsSQLBased() || FCaseSensitive))) return false;
    // A prefix has a place in the key order only for text: 12 and 1250 are not neighbours among
    // numbers.
    if (!FLookupExact && !dynamic_cast<TStringField*>(FLookupField)) return false;
    table->UpdateIndexDefs();
    TIndexDefs* defs = table->GetIndexDefs();
    for (int i = 0; i < defs->GetCount(); ++i) {
        const TIndexDef& def = defs->GetItem(i);
        if (def.Options.Contains(ixExpression)) continue;
        // A search that ignores case needs an index that does too. FindValue makes searches on
        // non-text fields case-sensitive, so a plain index serves those.
        if (!def.Options.Contains(ixCaseInsensitive) && !FCaseSensitive) continue;
        // The index must consist of this field alone; one on "A;B" does not match "A".
        if (SameText(def.Fields, FLookupField->GetFieldName())) return true;
    }
    return false;
}

bool TDBLocate::KeySearch(TTable* table) {
    // Looked up by name because table may be the clone, which has field objects of its own.
    TField* field = table->FieldByName(FLookupField->GetFieldName());
    // After SetKey the assignment fills the search key, not the current record.
    table->SetKey();
    field->SetAsString(FLookupValue);
    if (FLookupExact) return table->GotoKey();
    table->GotoNearest();
    // GotoNearest stops at the first key not below the value, which may be no match: "Mas" can
    // land on "Mateus".
    return CurrentRecordMatches(field);
}

bool TDBLocate::SearchByIndex() {
    auto* table = dynamic_cast<TTable*>(FDataSet);
    if (!table) return false;
    try {
        table->CheckBrowseMode();
        // Already in the right order, so no clone is needed. This moves the dataset itself; after
        // a failure FindValue goes back to its bookmark.
        if (table->GetIndexFieldNames() == FLookupField->GetFieldName()) return KeySearch(table);
        std::unique_ptr<TCloneTable> clone(new TCloneTable(table));
        clone->SetReadOnly(true);
        clone->InitFromTable(table, true);
        clone->SetIndexFieldNames(FLookupField->GetFieldName());
        if (!KeySearch(clone.get())) return false;
        // Moves the engine's cursor beneath the table; Resync then refills the table's record
        // buffers from there.
        Check(table->GetHandle()->SetToCursor(*clone->GetHandle()));
        table->Resync(TResyncMode{rmExact, rmCenter});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TDBLocate::SearchByFilter() {
    auto* dataSet = dynamic_cast<TDBDataSet*>(FDataSet);
    if (!dataSet) return false;
    try {
        dataSet->CheckBrowseMode();
        std::unique_ptr<TCloneDbDataset> clone(new TCloneDbDataset(dataSet));
        clone->SetReadOnly(true);
        clone->InitFromDataSet(dataSet, true);
        const std::string name = FLookupField->GetFieldName();
        // Replaces the handler copied from the source. The field is fetched from data, since
        // FLookupField belongs to the original dataset. The handler reads this object's lookup
        // values, which stay set until FindValue finishes, after the clone is gone.
        clone->OnFilterRecord = [this, name](TDataSet* data, bool& accept) {
            accept = CurrentRecordMatches(data->FieldByName(name));
        };
        clone->SetFiltered(true);
        if (clone->IsEmpty()) return false;
        clone->First();
        Check(dataSet->GetHandle()->SetToCursor(*clone->GetHandle()));
        dataSet->Resync(TResyncMode{rmExact, rmCenter});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TDBLocate::SearchWithLocate() {
    // The filtered clone serves one case: a prefix of a non-text field in an engine dataset, such
    // as "12" finding 1250. The rest goes to the dataset's own locate.
    if (FLookupExact || dynamic_cast<TStringField*>(FLookupField) || !dynamic_cast<TDBDataSet*>(FDataSet))
        return TLocateObject::SearchWithLocate();
    const TCursor oldCursor = Screen->GetCursor();
    Screen->SetCursor(crHourGlass);
    bool found = false;
    try {
        found = SearchByFilter();
    } catch (...) {
        Screen->SetCursor(oldCursor);
        throw;
    }
    Screen->SetCursor(oldCursor);
    return found;
}

void RegisterDBLocate() {
    // The hook runs for each CreateLocateObject call, so each caller gets an object of its own to
    // free.
    SetCreateLocateObjectHook([] { return new TDBLocate; });
}
