// Prepared pages: per output page its paper and the objects written into it,
// as a byte stream of prepared object records.
#pragma once

#include <cstdint>
#include <vector>

#include "report/RP_Prntr.h"
#include "rtl/Classes.h"
#include "win/WinTypes.h"

class TrpPage;
class TrpReport;

struct TrpPageInfo {
    TRect R{};
    uint16_t pgSize = 0;
    int32_t pgWidth = 0, pgHeight = 0;
    uint8_t pgOr = 0;
    uint8_t pgMargins = 0;
    TrpPageMetrics PrnInfo;
    bool Visible = false;
    TMemoryStream* Stream = nullptr;   // owned: byte 23, then prepared records
    TrpPage* Page = nullptr;           // owned: live objects while drawn
};

class TrpEMFPages : public TObject {
public:
    explicit TrpEMFPages(TrpReport* parent) : Parent(parent) {}
    ~TrpEMFPages() override { Clear(); }

    TrpReport* Parent;
    int GetCount() const { return static_cast<int>(FPages.size()); }
    TrpPageInfo* GetPageInfo(int index) const { return FPages.at(index); }
    // A new record with the design page's paper; appended when index is not
    // below the count.
    void Insert(int index, TrpPage* page);
    // Appends, then fires OnBeginPage(rpPageNo) on the current report and on
    // the master report when it differs.
    void Add(TrpPage* page);
    void Delete(int index);
    void Clear();
    // Turns a page's stream into live objects (its Page).
    void ObjectsToPage(int index);

private:
    std::vector<TrpPageInfo*> FPages;
};
