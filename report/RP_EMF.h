// Prepared pages: per output page its paper and the objects written into it,
// as a byte stream of prepared object records.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "report/RP_Prntr.h"
#include "rtl/Classes.h"
#include "win/WinTypes.h"

class TCanvas;
class TrpPage;
class TrpReport;
class TrpView;

// Compression of prepared-report files: the file format has a flag and the
// two hooks, but no method is defined, so the flag is never set.
class TrpCompressor : public TObject {
public:
    bool Enabled = false;
    virtual void Compress(TStream* source, TStream* destination) {}
    virtual void DeCompress(TStream* source, TStream* destination) {}
};
TrpCompressor* rpCompressor();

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
    // Reads the page's objects like ObjectsToPage but hands each to the
    // export filter (rpExportFilter) and frees it at once.
    void ExportPage(int index);
    // Writes the live objects of a page back into its stream (design texts
    // become the computed texts).
    void PageToObjects(int index);
    // Draws a visible page into the rectangle (its live objects are made
    // once and kept); an invisible page only drops its live objects. On the
    // screen objects outside the canvas's visible area are skipped.
    void Draw(int index, TCanvas* canvas, const TRect& rect);

    // The prepared-report file: flag byte, printer name, page count, then per
    // page the position of the next record, the paper and the object stream.
    void SaveToStream(TStream* stream);
    void LoadFromStream(TStream* stream);

private:
    // The older file form: a printer memo and a metafile per page.
    void LoadOldFormat(TStream* stream);
    // Applies a record's paper to the report printer and fills its metrics.
    static void ApplyPaper(TrpPageInfo* info);
    // Reads the objects of a page's stream in prepared form, each handed on
    // with its design text set to its computed text.
    void ReadObjects(int index, const std::function<void(std::unique_ptr<TrpView>)>& take);
    std::vector<TrpPageInfo*> FPages;
};
