/*
 * Steps a report band through its records, either by a bare counter with events or over a database
 * record set. The record-set class moves the set first and then calls the base method, so the
 * counter changes and the event fires with the new record already current. Init has to come before
 * a run that uses the current record, because it stores the bookmark that First, Next and Exit go
 * back to or compare with. The two ways of binding a record set exclude each other.
 */
#include "report/RP_DSet.h"

void TrpDataset::First()
{
    FRecNo = 0;
    if (OnFirst) OnFirst(this);
}

void TrpDataset::Next()
{
    ++FRecNo;
    if (OnNext) OnNext(this);
}

bool TrpDataset::Eof()
{
    // The counter holds the records already stepped past: with RangeEndCount 3 it reads 0, 1 and 2
    // while records are output, and the third Next makes it 3, which ends the run. A count of 0
    // ends it before the first record.
    bool result = RangeEnd == TRangeEnd::reCount && FRecNo >= RangeEndCount;
    if (OnCheckEOF) OnCheckEOF(this, result);
    return result;
}

TrpRecordMark TrpDataset::Mark()
{
    TrpRecordMark mark;
    mark.RecNo = FRecNo;
    return mark;
}

void TrpDataset::GotoMark(const TrpRecordMark& mark)
{
    FRecNo = mark.RecNo;
}

// ---------------------------------------------------------------------------
// TrpDBDataSet

TrpDBDataSet::~TrpDBDataSet()
{
    if (FDataSet) FDataSet->RemoveFreeNotification(this);
    if (FDataSource) FDataSource->RemoveFreeNotification(this);
}

void TrpDBDataSet::SetDataSet(TDataSet* value)
{
    if (FDataSource) FDataSource->RemoveFreeNotification(this);
    FDataSource = nullptr;
    if (FDataSet) FDataSet->RemoveFreeNotification(this);
    FDataSet = value;
    if (FDataSet) FDataSet->FreeNotification(this);
}

void TrpDBDataSet::SetDataSource(TDataSource* value)
{
    if (FDataSource) FDataSource->RemoveFreeNotification(this);
    FDataSource = value;
    // A null source leaves a direct binding in place; a real one replaces it below, so the two
    // pointers are not set together.
    if (!FDataSource) return;
    FDataSource->FreeNotification(this);
    if (FDataSet) FDataSet->RemoveFreeNotification(this);
    FDataSet = nullptr;
}

void TrpDBDataSet::Notification(TComponent* component, TOperation operation)
{
    TrpDataset::Notification(component, operation);
    if (operation != opRemove) return;
    // The binding being destroyed is cleared, so GetDataSet reports a missing record set instead
    // of returning a dead pointer.
    if (component == FDataSource)
        FDataSource = nullptr;
    else if (component == FDataSet)
        FDataSet = nullptr;
}

TDataSet* TrpDBDataSet::GetDataSet() const
{
    if (FDataSource && FDataSource->GetDataSet()) return FDataSource->GetDataSet();
    if (FDataSet) return FDataSet;
    DatabaseError("Unable to open dataset " + GetName());
}

void TrpDBDataSet::Open()
{
    TDataSet* ds = GetDataSet();
    if (OpenDataSource) ds->Open();
    if (OnOpen) OnOpen(this);
}

void TrpDBDataSet::Close()
{
    TDataSet* ds = GetDataSet();
    if (OnClose) OnClose(this);
    if (CloseDataSource) ds->Close();
}

void TrpDBDataSet::Init()
{
    Open();
    FBookmark = rpDataSetGetBookmark(GetDataSet());
    FHasBookmark = true;
    FEof = false;
}

void TrpDBDataSet::Exit()
{
    if (FHasBookmark) {
        TDataSet* ds = GetDataSet();
        // The jump back needs the bookmark and an open set, so it comes before the freeing and
        // before Close. With rbFirst and reLast the set stays where the run ended.
        if (RangeBegin == TRangeBegin::rbCurrent || RangeEnd == TRangeEnd::reCurrent)
            rpDataSetGotoBookmark(ds, FBookmark);
        rpDataSetFreeBookmark(ds, FBookmark);
    }
    FHasBookmark = false;
    FBookmark.clear();
    Close();
}

void TrpDBDataSet::GotoRangeStart()
{
    TDataSet* ds = GetDataSet();
    if (RangeBegin == TRangeBegin::rbFirst)
        ds->First();
    else
        rpDataSetGotoBookmark(ds, FBookmark);
}

void TrpDBDataSet::First()
{
    GotoRangeStart();
    FEof = false;
    FReachedStart = false;
    TrpDataset::First();
}

void TrpDBDataSet::Next()
{
    FEof = false;
    TDataSet* ds = GetDataSet();
    if (RangeEnd == TRangeEnd::reCurrent) {
        TBookmark current = rpDataSetGetBookmark(ds);
        const bool same = rpDataSetSameBookmark(ds, current, FBookmark);
        rpDataSetFreeBookmark(ds, current);
        // With rbFirst and the third record remembered, Next on records 1 and 2 moves on, while
        // Next on record 3 just sets FEof, so three records are output. In that last step the set
        // and the counter stay put and OnNext does not fire.
        if (same || RangeBegin == TRangeBegin::rbCurrent) {
            // The run ends on the remembered record. (With rbCurrent the run
            // starts there, so it is always the one just output.)
            FEof = true;
            return;
        }
        // rbFirst: walk on from the first record up to the remembered one.
        ds->Next();
        TrpDataset::Next();
        return;
    }
    ds->Next();
    TrpDataset::Next();
}

TrpRecordMark TrpDBDataSet::Mark()
{
    TrpRecordMark mark = TrpDataset::Mark();
    mark.RangeEnded = FEof;
    TDataSet* ds = GetDataSet();
    if (ds->GetActive()) mark.Bookmark = rpDataSetGetBookmark(ds);
    return mark;
}

void TrpDBDataSet::GotoMark(const TrpRecordMark& mark)
{
    TrpDataset::GotoMark(mark);
    FEof = mark.RangeEnded;
    TDataSet* ds = GetDataSet();
    // A mark taken while the set was closed has no bookmark; then just the counter and the end
    // flag are restored.
    if (mark.Bookmark.empty() || !ds->GetActive()) return;
    if (rpDataSetGetBookmark(ds) != mark.Bookmark) rpDataSetGotoBookmark(ds, mark.Bookmark);
}

bool TrpDBDataSet::Eof()
{
    // An OnCheckEOF handler can end the run early or lift the count limit, but its false does not
    // override the end of the record set or FEof.
    if (TrpDataset::Eof()) return true;
    if (GetDataSet()->GetEof()) return true;
    return FEof;
}

// ---------------------------------------------------------------------------

bool rpIsBlobField(const TField* field)
{
    if (!field) return false;
    switch (field->GetDataType()) {
        case ftBlob:
        case ftMemo:
        case ftGraphic:
        case ftFmtMemo:
        case ftParadoxOle:
        case ftDBaseOle:
        case ftTypedBinary:
            return true;
        default:
            return false;
    }
}

void rpGetDataSetFieldNames(TDataSet* dataSet, TStrings* list)
{
    dataSet->GetFieldNames(list);
}

TBookmark rpDataSetGetBookmark(TDataSet* dataSet)
{
    return dataSet->GetBookmark();
}

void rpDataSetGotoBookmark(TDataSet* dataSet, const TBookmark& bookmark)
{
    dataSet->GotoBookmark(bookmark);
}

void rpDataSetFreeBookmark(TDataSet* dataSet, TBookmark& bookmark)
{
    dataSet->FreeBookmark(bookmark);
}

bool rpDataSetSameBookmark(TDataSet* dataSet, const TBookmark& a, const TBookmark& b)
{
    return dataSet->CompareBookmarks(a, b) == 0;
}
