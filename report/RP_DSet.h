// Report data sources: what a band runs its records over. A band calls Init
// once, then per run First and, while Eof is false, outputs a record and
// calls Next; Exit once at the end.
#pragma once

#include <cstdint>
#include <functional>

#include "rtl/Classes.h"

enum class TRangeBegin : uint8_t { rbFirst, rbCurrent };
enum class TRangeEnd : uint8_t { reLast, reCurrent, reCount };

using TCheckEOFEvent = std::function<void(TObject* Sender, bool& Eof)>;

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

protected:
    int32_t FRecNo = 0;
};

// A source without records of its own: driven by its events or by a count.
class TdaDovuDataset : public TrpDataset {
public:
    using TrpDataset::TrpDataset;
};
