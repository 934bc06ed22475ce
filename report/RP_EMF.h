// Prepared pages: per output page its paper and the objects written into it,
// as a byte stream of prepared object records. Only the pages last used keep
// their records in memory; the others lie in an unnamed temporary file (the
// spool) and are read back a page at a time, so that a long report's pages
// do not fill the memory.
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
class TrpMemoView;
class TrpPageStream;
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
    // Owned: byte 23, then prepared records; null while the records lie in
    // the spool (use TrpEMFPages::PageStream).
    TMemoryStream* Stream = nullptr;
    TrpPage* Page = nullptr;           // owned: live objects while drawn
    int64_t SpoolAt = -1;              // the records' place in the spool
    int64_t SpoolSize = 0;             // their length
    int64_t SpoolRoom = 0;             // the length of that place
};

class TrpPageSpool;

// What an export or a print keeps from page to page: the memo that memo
// records are read into, one after another (a new memo for every record
// would cost more than handing its lines over or drawing them).
struct TrpRecordViews {
    std::unique_ptr<TrpMemoView> Memo;
    std::unique_ptr<TrpPageStream> Buffer;   // a page read back from the spool
    TrpRecordViews();
    ~TrpRecordViews();
};

class TrpEMFPages : public TObject {
public:
    explicit TrpEMFPages(TrpReport* parent);
    ~TrpEMFPages() override;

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
    // The page's records in memory, to write or to read (a page in the spool
    // is read back). The pages used least lately go to the spool when more
    // than a few are in memory; the stream stays valid until the next call
    // that brings a page into memory (PageStream, Insert, Add, loading).
    TMemoryStream* PageStream(int index);
    // Turns a page's stream into live objects (its Page).
    void ObjectsToPage(int index);
    // Reads the page's objects like ObjectsToPage but hands each to the
    // export filter (rpExportFilter) and lets it go at once: a memo record
    // goes to the memo of views, read afresh, any other object is new and
    // freed at once.
    void ExportPage(int index, TrpRecordViews& views);
    // Writes the live objects of a page back into its stream (design texts
    // become the computed texts).
    void PageToObjects(int index);
    // Draws a visible page into the rectangle (its live objects are made
    // once and kept); an invisible page only drops its live objects. On the
    // screen objects outside the canvas's visible area are skipped.
    void Draw(int index, TCanvas* canvas, const TRect& rect);
    // Prints a page (Draw, visible, then invisible): a page with live
    // objects draws them and drops them; any other page draws each object
    // as it is read, a memo record in the memo of views.
    void Print(int index, TCanvas* canvas, const TRect& rect, TrpRecordViews& views);

    // The prepared-report file: flag byte, printer name, page count, then per
    // page the position of the next record, the paper and the object stream.
    void SaveToStream(TStream* stream);
    void LoadFromStream(TStream* stream);

private:
    // The older file form: a printer memo and a metafile per page.
    void LoadOldFormat(TStream* stream);
    // Applies a record's paper to the report printer and fills its metrics.
    static void ApplyPaper(TrpPageInfo* info);
    // Reads the objects of a page's stream in prepared form, each handed to
    // take with its design text set to its computed text. Without views
    // take owns each object; with views (an export, a print) each is let go
    // after take, and memo records are read into the memo of views.
    void ReadObjects(int index, const std::function<void(TrpView*)>& take, TrpRecordViews* views = nullptr);
    // Draws one live object of a page drawn into rect with the scales kx, ky;
    // on the screen an object outside visible is skipped.
    static void DrawObject(TrpView* v, TCanvas* canvas, const TRect& rect, double kx, double ky, bool printing,
                           const TRect& visible);
    // The page's records: its stream in memory, or read from the spool into
    // buffer (which is returned then).
    TMemoryStream* Records(TrpPageInfo* info, TMemoryStream& buffer);
    // Puts the page in memory at the end of the used-lately list and sends
    // the pages used least lately to the spool.
    void Resident(TrpPageInfo* info);
    void SpoolOut(TrpPageInfo* info);
    std::vector<TrpPageInfo*> FPages;
    std::vector<TrpPageInfo*> FResident;   // pages in memory, used least lately first
    std::unique_ptr<TrpPageSpool> FSpool;
    bool FSpoolFailed = false;             // no spool: every page stays in memory
};
