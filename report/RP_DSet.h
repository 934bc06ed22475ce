// Report data sources: what a band runs its records over. A band calls Init
// once, then per run First and, while Eof is false, outputs a record and
// calls Next; Exit once at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "db/DB.h"
#include "rtl/Classes.h"

enum class TRangeBegin : uint8_t { rbFirst, rbCurrent };
enum class TRangeEnd : uint8_t { reLast, reCurrent, reCount };

using TCheckEOFEvent = std::function<void(TObject* Sender, bool& Eof)>;

// Where a source stands: its record counter and, over a record set, the
// bookmark of its record and whether its range had ended.
struct TrpRecordMark {
    int32_t RecNo = 0;
    TBookmark Bookmark;
    bool RangeEnded = false;
};

class TrpDataset : public TComponent {
public:
    explicit TrpDataset(TComponent* owner) : TComponent(owner) {}

    TRangeBegin RangeBegin = TRangeBegin::rbFirst;
    TRangeEnd RangeEnd = TRangeEnd::reLast;
    int32_t RangeEndCount = 0;
    TNotifyEvent OnFirst;
    TNotifyEvent OnNext;
    TCheckEOFEvent OnCheckEOF;

    virtual void Init() {}
    virtual void Exit() {}
    // Counter to 0, then OnFirst.
    virtual void First();
    // Counter + 1, then OnNext.
    virtual void Next();
    // With reCount, true once RangeEndCount records were counted; OnCheckEOF
    // may change the answer at every test.
    virtual bool Eof();

    int32_t RecordNo() const { return FRecNo; }

    // A group ends once Next has moved on to the next group's first record;
    // its footers are shown back on the group's last record, taken by Mark
    // before Next; a total that walks the source returns to where it
    // started. GotoMark returns without OnFirst or OnNext.
    virtual TrpRecordMark Mark();
    virtual void GotoMark(const TrpRecordMark& mark);

protected:
    int32_t FRecNo = 0;
};

// A source without records of its own: driven by its events or by a count.
class TdaDovuDataset : public TrpDataset {
public:
    using TrpDataset::TrpDataset;
};

// A source bound to a record set, directly or through a data source. Init
// opens it (OpenDataSource) and remembers the current record; Exit returns
// to that record when either end of the range is "current" and closes it
// (CloseDataSource).
class TrpDBDataSet : public TrpDataset {
public:
    using TrpDataset::TrpDataset;
    ~TrpDBDataSet() override;

    bool OpenDataSource = true;
    bool CloseDataSource = false;
    TNotifyEvent OnOpen;
    TNotifyEvent OnClose;

    // The DataSet property (the record set bound directly).
    TDataSet* GetBoundDataSet() const { return FDataSet; }
    // Clears DataSource.
    void SetDataSet(TDataSet* value);
    TDataSource* GetDataSource() const { return FDataSource; }
    // A non-empty data source clears DataSet.
    void SetDataSource(TDataSource* value);

    // The record set in use; EDatabaseError "Unable to open dataset <Name>"
    // when there is none.
    TDataSet* GetDataSet() const;
    void Open();
    void Close();

    void Init() override;
    void Exit() override;
    void First() override;
    void Next() override;
    bool Eof() override;
    TrpRecordMark Mark() override;
    // Moves the record set only when it stands elsewhere: at its end it
    // already stands on the last record.
    void GotoMark(const TrpRecordMark& mark) override;
    // Moves the record set to the record a run starts on (its first, or the
    // remembered one with rbCurrent), without counting or events.
    void GotoRangeStart();

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TDataSet* FDataSet = nullptr;
    TDataSource* FDataSource = nullptr;
    TBookmark FBookmark;
    bool FHasBookmark = false;
    bool FEof = false;
    // rbFirst with reCurrent: the remembered record was reached.
    bool FReachedStart = false;
};

// True for the seven blob field types.
bool rpIsBlobField(const TField* field);
void rpGetDataSetFieldNames(TDataSet* dataSet, TStrings* list);
TBookmark rpDataSetGetBookmark(TDataSet* dataSet);
void rpDataSetGotoBookmark(TDataSet* dataSet, const TBookmark& bookmark);
void rpDataSetFreeBookmark(TDataSet* dataSet, TBookmark& bookmark);
bool rpDataSetSameBookmark(TDataSet* dataSet, const TBookmark& a, const TBookmark& b);
