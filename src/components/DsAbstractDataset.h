// The editable dataset: the read-only dataset over a cached result set whose
// rows can be inserted, changed and deleted. Unless cached updates are on,
// each post and delete reaches the database before it returns, through the
// cached result set's resolver: the driver's generated SQL, steered by the
// update and where modes, or the statements of a TDsUpdateSQL. A SequenceField
// left empty takes the next value of a TDsSequence when the record is posted.
// SQL errors of posting and deleting become EDsDatabaseError with the
// server's code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "components/DsAbstractRODataset.h"
#include "dbc/DsDbcCachedResultSet.h"

class TDsSequence;
class TDsUpdateSQL;

// Which columns an UPDATE writes: the changed ones or all of them.
enum TDsUpdateMode : uint8_t { umUpdateChanged, umUpdateAll };
// Which columns identify the row in WHERE: the key or all of them.
enum TDsWhereMode : uint8_t { wmWhereKeyOnly, wmWhereAll };

// What a handler of a failed or custom update asks for.
enum TDsUpdateAction : uint8_t { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };
using TDsUpdateErrorEvent = std::function<void(TDataSet* DataSet, EDatabaseError& E,
                                               TUpdateKind UpdateKind,
                                               TDsUpdateAction& UpdateAction)>;
using TDsUpdateRecordEvent =
    std::function<void(TDataSet* DataSet, TUpdateKind UpdateKind, TDsUpdateAction& UpdateAction)>;

class TDsAbstractDataset : public TDsAbstractRODataset {
public:
    // Live (ReadOnly off), UpdateMode umUpdateChanged, WhereMode wmWhereKeyOnly.
    explicit TDsAbstractDataset(TComponent* AOwner);
    ~TDsAbstractDataset() override;

    TDsUpdateSQL* GetUpdateObject() const { return FUpdateObject; }
    // The update object's statements write the changes from now on; null
    // goes back to the driver's.
    void SetUpdateObject(TDsUpdateSQL* Value);
    bool GetCachedUpdates() const { return FCachedUpdates; }
    // Switching it off posts the pending changes.
    void SetCachedUpdates(bool Value);
    bool HoldsPendingUpdates() override;
    bool PendingUpdatesMayBeStored() override;
    TDsUpdateMode GetUpdateMode() const { return FUpdateMode; }
    // Closes an open dataset: the mode reaches the database with a new statement.
    void SetUpdateMode(TDsUpdateMode Value);
    TDsWhereMode GetWhereMode() const { return FWhereMode; }
    // Closes an open dataset, as SetUpdateMode.
    void SetWhereMode(TDsWhereMode Value);
    TDsSequence* GetSequence() const { return FSequence; }
    void SetSequence(TDsSequence* Value);
    const std::string& GetSequenceField() const { return FSequenceField; }
    void SetSequenceField(const std::string& Value) { FSequenceField = Value; }

    // Finds the row by the old key values of Delta ("KeyFields" of
    // Properties, else every plain data field) and applies the change;
    // false when the row is not found or the change fails.
    bool ProviderUpdateRecord(TUpdateKind UpdateKind, const TProviderDelta& Delta) override;

    // Carried for the settings; nothing fires them.
    TDsUpdateErrorEvent OnApplyUpdateError;
    TDsUpdateRecordEvent OnUpdateRecord;
    TDataSetNotifyEvent BeforeApplyUpdates, AfterApplyUpdates;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // Adds "update" and "where" for the resolver.
    void AddStatementProperties(TStrings& Properties) const override;
    // Holds the cached result set and its own resolver, and gives it the
    // cached-updates switch and the update object.
    IDsResultSetPtr CreateResultSet(const std::string& SQL, int32_t MaxRows) override;
    void CloseCursor() override;

    void BeginRowEdit() override {}
    void CancelEdits() override;
    void PostRecord() override;
    void DeleteCurrentRow() override;
    void AppendRecordRow(TRecordBuffer Buffer, bool Append) override;

private:
    // The edit road of PostRecord.
    void UpdateCurrentRow(TDsRowBuffer* Buffer);
    // The current row no longer passes the row filter: it leaves the
    // visible rows.
    void RemoveCurrentRow();
    // The update object's resolver, or the result set's own.
    void InstallResolver();
    // Puts the provider's new values into the fields of the record.
    void CopyDeltaValues(const TProviderDelta& Delta);
    // Goes to the record with Delta's old key values.
    bool LocateDeltaRecord(const TProviderDelta& Delta);

    bool FCachedUpdates = false;
    TDsUpdateSQL* FUpdateObject = nullptr;
    IDsCachedResultSetPtr FCachedResultSet;
    IDsCachedResolverPtr FNativeResolver;
    TDsUpdateMode FUpdateMode = umUpdateChanged;
    TDsWhereMode FWhereMode = wmWhereKeyOnly;
    TDsSequence* FSequence = nullptr;
    std::string FSequenceField;
};
