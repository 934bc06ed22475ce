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
    bool result = RangeEnd == TRangeEnd::reCount && FRecNo >= RangeEndCount;
    if (OnCheckEOF) OnCheckEOF(this, result);
    return result;
}
