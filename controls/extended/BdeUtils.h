// TDBLocate: the locate object every lookup search uses once
// RegisterDBLocate has run. It checks the lookup value against the field's
// type first (a value that cannot be one of the field's values is not
// found). Over the desktop engine's datasets it searches through an index on
// a cloned cursor, or through a filtered clone; over any other dataset it
// searches every field kind, calculated and lookup fields included, with the
// dataset's own locate. TCloneDbDataset and TCloneTable are the clones: a
// second cursor on the rows of a dataset or table.
#pragma once

#include "controls/extended/DBUtils.h"
#include "db/DBTables.h"

class TCloneDbDataset : public TDBDataSet {
public:
    using TDBDataSet::TDBDataSet;
    // Database and cursor of source, its filter; with reset unfiltered and on
    // the first record, otherwise filtered as source.
    void InitFromDataSet(TDBDataSet* source, bool reset);
    bool GetReadOnly() const { return FReadOnly; }
    // Only while closed.
    void SetReadOnly(bool value);
    // A change closes the clone; a cursor opens it again.
    void SetSourceHandle(hDBICur value);

protected:
    hDBICur CreateHandle() override;

private:
    hDBICur FSourceHandle;
};

class TCloneTable : public TTable {
public:
    using TTable::TTable;
    // Table, database and cursor of source, its filter; without reset also its
    // index and whether it is filtered. With reset the clone is unfiltered,
    // without range or index, on the first record.
    void InitFromTable(TTable* source, bool reset);
    void SetSourceHandle(hDBICur value);

protected:
    hDBICur CreateHandle() override;

private:
    hDBICur FSourceHandle;
};

class TDBLocate : public TLocateObject {
protected:
    // Raises when the lookup value cannot be a value of the field.
    void ValidateFieldType(TField* field) override;
    bool SearchWithLocate() override;
    bool SearchByIndex() override;
    bool CanUseIndex() override;
    bool CanUseLocate() override;

private:
    bool SearchByFilter();
    // SetKey, the value, GotoKey or GotoNearest on table.
    bool KeySearch(TTable* table);
};

// Makes TDBLocate the kind of locate object CreateLocateObject makes (done
// once at start-up).
void RegisterDBLocate();
