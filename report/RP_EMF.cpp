/*
 * Keeps each prepared page as a stream of object records, holding the most recently used pages in
 * memory and moving older ones to a temporary file. New pages enter through Insert; Resident then
 * puts the page in use at the back of FResident and spools out from the front when the limits are
 * passed. Readers either bring a page back into memory through PageStream or borrow its records
 * through Records, which leaves that order alone. ReadObjects turns records into views for
 * drawing, printing and export, and PageToObjects writes live views back. Saving and loading move
 * the same records to and from a report file.
 */
#include "report/RP_EMF.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "gui/Printers.h"

#include "report/RP_Memo.h"
#include "report/RP_Page.h"
#include "report/RP_Report.h"
#include "report/RP_Stream.h"

// An unnamed temporary file (removed from its folder as soon as it is
// made) that prepared pages are written to and read back from.
class TrpPageSpool {
public:
    // Null when no temporary file can be made.
    static std::unique_ptr<TrpPageSpool> Open()
    {
        std::error_code error;
        std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        if (error) folder = "/tmp";
        // mkostemp replaces the six X characters inside this string, so it has to be writable, and
        // unlink below then sees the real name.
        std::string name = (folder / "quorvia-pages-XXXXXX").string();
        const int handle = mkostemp(name.data(), O_CLOEXEC);
        if (handle < 0) return nullptr;
        // The file lives on without a name until the descriptor is closed, so nothing stays in the
        // folder even if the program crashes.
        unlink(name.c_str());
        return std::unique_ptr<TrpPageSpool>(new TrpPageSpool(handle));
    }
    ~TrpPageSpool() { close(FHandle); }
    TrpPageSpool(const TrpPageSpool&) = delete;
    TrpPageSpool& operator=(const TrpPageSpool&) = delete;

    // Loops because pwrite may take fewer bytes than asked; an interrupted call is repeated. On
    // false, part of the data may already have been written.
    bool Write(int64_t at, const uint8_t* data, int64_t size)
    {
        while (size > 0) {
            const ssize_t n = pwrite(FHandle, data, static_cast<size_t>(size), at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            at += n;
            size -= n;
        }
        return true;
    }

    // Reaching the end of the file before size bytes counts as failure, so a shortened page is not
    // passed off as a whole one.
    bool Read(int64_t at, uint8_t* data, int64_t size)
    {
        while (size > 0) {
            const ssize_t n = pread(FHandle, data, static_cast<size_t>(size), at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            at += n;
            size -= n;
        }
        return true;
    }

    // Forgets every page.
    void Reset()
    {
        // End goes back to 0 only when the file was really emptied; otherwise new pages go on
        // after the old ones.
        if (ftruncate(FHandle, 0) == 0) End = 0;
    }

    int64_t End = 0;   // where the next new place starts

private:
    explicit TrpPageSpool(int handle) : FHandle(handle) {}
    int FHandle;
};

namespace {

// How many pages, and how many bytes of them, stay in memory at most (the
// page in use always does). A cross-tab writes to a row of pages in turn;
// up to this many of them are written without going through the spool.
constexpr std::size_t MaxResidentPages = 16;
// 8 MiB. Whichever limit is passed first counts: three pages of 3 MiB make 9 MiB and push one out,
// although 3 is far below 16.
constexpr int64_t MaxResidentBytes = 8 << 20;

}  // namespace

TrpEMFPages::TrpEMFPages(TrpReport* parent) : Parent(parent) {}

TrpEMFPages::~TrpEMFPages()
{
    Clear();
}

// The pointer holds only until another page is made resident, since that may spool this page out
// and delete its stream. An index out of range throws.
TMemoryStream* TrpEMFPages::PageStream(int index)
{
    TrpPageInfo* info = FPages.at(index);
    Resident(info);
    return info->Stream;
}

// Makes a page the most recently used one, reading it back from the spool if needed. FResident
// runs from the longest unused page to the latest, and each page in it has a stream.
void TrpEMFPages::Resident(TrpPageInfo* info)
{
    // The limits are not checked on this short way, so growth of the page in use is noticed when
    // another page is asked for.
    if (!FResident.empty() && FResident.back() == info) return;
    if (info->Stream) {
        const auto at = std::find(FResident.begin(), FResident.end(), info);
        if (at != FResident.end()) FResident.erase(at);
    } else {
        // Held by a unique_ptr until the read succeeds: if it throws, the page stays spooled and
        // FResident is unchanged.
        auto stream = std::make_unique<TrpPageStream>();
        if (info->SpoolSize > 0) {
            stream->SetSize(info->SpoolSize);
            if (!FSpool || !FSpool->Read(info->SpoolAt, stream->Bytes().data(), info->SpoolSize))
                throw EReadError("Stream read error");
        }
        // Where the records written so far end: the next object goes there.
        stream->Seek(0, soEnd);
        info->Stream = stream.release();
    }
    FResident.push_back(info);
    // Sizes are added up anew each time because pages grow while they are written to.
    int64_t bytes = 0;
    for (const TrpPageInfo* r : FResident) bytes += r->Stream->GetSize();
    // The page just added is last and is kept even when it alone exceeds the byte limit. With 17
    // small pages the first one leaves and 16 remain.
    while (FResident.size() > 1 && (FResident.size() > MaxResidentPages || bytes > MaxResidentBytes)) {
        TrpPageInfo* old = FResident.front();
        // Taken before SpoolOut, which deletes the stream on success.
        const int64_t size = old->Stream->GetSize();
        SpoolOut(old);
        if (old->Stream) break;   // no spool: the pages stay in memory
        bytes -= size;
        FResident.erase(FResident.begin());
    }
}

// Moves a page to the spool. Success shows as a null Stream; on failure the stream stays, and the
// caller must check for that. The file is made at the first need, and a failure is remembered
// until Clear.
void TrpEMFPages::SpoolOut(TrpPageInfo* info)
{
    if (!FSpool && !FSpoolFailed) {
        FSpool = TrpPageSpool::Open();
        FSpoolFailed = !FSpool;
    }
    if (FSpoolFailed) return;
    const int64_t size = info->Stream->GetSize();
    // A page written again goes back to its place when it still fits there.
    const bool inPlace = info->SpoolAt >= 0 && size <= info->SpoolRoom;
    // A page that outgrew its place gets a new one at the end, and the old place is unused until
    // Reset. With room for 1000 bytes, a rewrite of 800 stays put and keeps the room of 1000; one
    // of 1200 moves.
    const int64_t at = inPlace ? info->SpoolAt : FSpool->End;
    if (!FSpool->Write(at, info->Stream->Bytes().data(), size)) {
        // A full disk: this page and the ones after it stay in memory.
        FSpoolFailed = true;
        // FSpool itself is kept, because pages spooled earlier must still be read from it.
        return;
    }
    if (!inPlace) {
        FSpool->End += size;
        info->SpoolRoom = size;
    }
    info->SpoolAt = at;
    info->SpoolSize = size;
    delete info->Stream;
    info->Stream = nullptr;
}

// Lends a page's records without making it resident, so a walk over all pages pushes none out. The
// result is either the page's own stream, at whatever position it was left, or the buffer, which
// the next call may overwrite.
TMemoryStream* TrpEMFPages::Records(TrpPageInfo* info, TMemoryStream& buffer)
{
    if (info->Stream) return info->Stream;
    // The buffer keeps its room from page to page.
    buffer.SetSize(info->SpoolSize);
    if (info->SpoolSize > 0) {
        if (!FSpool || !FSpool->Read(info->SpoolAt, buffer.Bytes().data(), info->SpoolSize))
            throw EReadError("Stream read error");
    }
    buffer.SetPosition(0);
    return &buffer;
}

// An index outside the existing pages appends. The stream starts with the version byte that
// ReadObjects expects first; without a page the paper fields are left for the loaders to fill.
void TrpEMFPages::Insert(int index, TrpPage* page)
{
    auto* info = new TrpPageInfo;
    info->Stream = new TrpPageStream;
    rpStreamVersion = rpCurrentStreamVersion;
    rpWriteByte(info->Stream, rpCurrentStreamVersion);
    if (page) {
        info->pgSize = static_cast<uint16_t>(page->PaperSize);
        info->pgWidth = page->PaperWidth;
        info->pgHeight = page->PaperHeight;
        info->pgOr = page->Orientation;
        info->pgMargins = page->UseMargins ? 1 : 0;
        info->PrnInfo = page->PrnInfo;
    }
    if (index < 0 || index >= GetCount())
        FPages.push_back(info);
    else
        FPages.insert(FPages.begin() + index, info);
    Resident(info);
}

// The events come after the insertion, so a handler finds the new page in place. The master report
// is told only when it is a different report, which avoids a second call of the same handler.
void TrpEMFPages::Add(TrpPage* page)
{
    Insert(GetCount(), page);
    if (rpCurReport && rpCurReport->OnBeginPage) rpCurReport->OnBeginPage(rpPageNo);
    if (rpMasterReport && rpMasterReport != rpCurReport && rpMasterReport->OnBeginPage)
        rpMasterReport->OnBeginPage(rpPageNo);
}

void TrpEMFPages::Delete(int index)
{
    TrpPageInfo* info = FPages.at(index);
    // Must leave FResident before it is freed, as Resident reads the stream size of each entry.
    // Its place in the spool is not reused until Clear.
    const auto resident = std::find(FResident.begin(), FResident.end(), info);
    if (resident != FResident.end()) FResident.erase(resident);
    delete info->Page;
    delete info->Stream;
    delete info;
    FPages.erase(FPages.begin() + index);
}

void TrpEMFPages::Clear()
{
    while (!FPages.empty()) Delete(GetCount() - 1);
    // With all pages gone no spool offset is in use, so the file can be emptied. Clearing the
    // failure flag lets the next set of pages try the spool again.
    if (FSpool) FSpool->Reset();
    FSpoolFailed = false;
}

// Reads a page's records one by one and hands each view to take. Without views, take becomes the
// owner of every view. With views, a single memo object serves all memo records and other views
// are freed after the call, so take must not keep the pointer.
void TrpEMFPages::ReadObjects(int index, const std::function<void(TrpView*)>& take, TrpRecordViews* views)
{
    // An export or a print reads page after page into one buffer.
    std::unique_ptr<TrpPageStream> own;
    TrpPageStream* buffer = views ? views->Buffer.get() : nullptr;
    if (!buffer) {
        own = std::make_unique<TrpPageStream>();
        buffer = own.get();
    }
    TMemoryStream* s = Records(FPages.at(index), *buffer);
    s->SetPosition(0);
    // A stream left empty (a compressed file) holds no objects.
    if (s->GetSize() > 0) rpStreamVersion = rpReadByte(s);
    while (s->GetPosition() < s->GetSize()) {
        const uint8_t typ = rpReadByte(s);
        // Only add-in records carry a class name after the type byte, just as PageToObjects writes
        // them.
        const std::string className = typ == otAddIn ? rpReadString(s) : std::string();
        std::unique_ptr<TrpView> v;
        TrpView* reused = nullptr;
        if (views && typ == otMemo) {
            if (!views->Memo) {
                views->Memo.reset(static_cast<TrpMemoView*>(rpCreateViewObject(typ, className)));
                // A text changed after it was read (by an export filter) is
                // the one to draw.
                TrpMemoView* memo = views->Memo.get();
                memo->Memo->OnChange = [memo](TObject*) { memo->ShownTextCurrent = false; };
            } else {
                views->Memo->ResetForRecord();
                views->Memo->ID = rpObjectID++;
            }
            reused = views->Memo.get();
        } else {
            v.reset(rpCreateViewObject(typ, className));
            if (!v) throw EReadError("Unknown report object type " + std::to_string(typ));
        }
        TrpView* read = reused ? reused : v.get();
        // On during loading so that the record is read in the prepared form, matching
        // PageToObjects, which sets the flag before saving.
        read->IsPrepared = true;
        read->LoadFromStream(s);
        read->IsPrepared = false;
        // The computed text is what the live object shows and what an edit
        // in the designer starts from.
        read->Memo->Assign(read->Memo1);
        // Has to follow the Assign above, since a change of Memo clears this flag through
        // OnChange. A change made later by take clears it again.
        if (reused) views->Memo->ShownTextCurrent = true;
        take(read);
        // Released after the call, so that a view is still freed here if take throws.
        if (!views) (void)v.release();   // take owns it
    }
}

// Builds the live page from its records, replacing an earlier one. Page stays null until every
// record has been read, so a failed read leaves no half-filled page behind.
void TrpEMFPages::ObjectsToPage(int index)
{
    TrpPageInfo* info = FPages.at(index);
    delete info->Page;
    info->Page = nullptr;
    auto page = std::make_unique<TrpPage>(info->pgSize, info->pgWidth, info->pgHeight, info->pgOr);
    ReadObjects(index, [&page](TrpView* v) { page->Objects.push_back(v); });
    info->Page = page.release();
}

TrpRecordViews::TrpRecordViews() : Buffer(std::make_unique<TrpPageStream>()) {}
TrpRecordViews::~TrpRecordViews() = default;

void TrpEMFPages::ExportPage(int index, TrpRecordViews& views)
{
    ReadObjects(index, [](TrpView* v) { v->ExportData(); }, &views);
}

// The reverse of ObjectsToPage: live objects replace the page's records. Without a live page the
// stream ends up holding just the version byte.
void TrpEMFPages::PageToObjects(int index)
{
    TrpPageInfo* info = FPages.at(index);
    TMemoryStream* s = PageStream(index);
    s->Clear();
    rpStreamVersion = rpCurrentStreamVersion;
    rpWriteByte(s, rpCurrentStreamVersion);
    if (!info->Page) return;
    for (TrpView* v : info->Page->Objects) {
        v->IsPrepared = true;
        rpWriteByte(s, v->Typ);
        if (v->Typ == otAddIn) rpWriteString(s, v->ViewClassName());
        // ReadObjects copies Memo1 to Memo; this copies it back, so that text edited in the live
        // object is what gets stored.
        v->Memo1->Assign(v->Memo);
        v->SaveToStream(s);
    }
}

// Live objects are built on the first draw and kept for later ones. Drawing a page that is not
// Visible paints nothing and frees them instead.
void TrpEMFPages::Draw(int index, TCanvas* canvas, const TRect& rect)
{
    TrpPageInfo* info = FPages.at(index);
    TPrinter* printer = rpGlobalPrinter()->Printer;
    const bool printing = printer && printer->GetPrinting() && printer->GetCanvas() == canvas;
    rpDocMode = dmPrinting;
    if (!info->Visible) {
        delete info->Page;
        info->Page = nullptr;
        return;
    }
    if (!info->Page) ObjectsToPage(index);
    // Scale from page units to the target: a page 800 wide drawn into a rectangle 400 wide gives
    // 0.5. A page without a known width is drawn unscaled.
    const double kx = info->PrnInfo.PPgWidth ? static_cast<double>(rect.Width()) / info->PrnInfo.PPgWidth : 1.0;
    const double ky = info->PrnInfo.PPgHeight ? static_cast<double>(rect.Height()) / info->PrnInfo.PPgHeight : 1.0;
    const TRect visible = printing ? TRect{} : canvas->GetClipRect();
    for (TrpView* v : info->Page->Objects) DrawObject(v, canvas, rect, kx, ky, printing, visible);
}

void TrpEMFPages::DrawObject(TrpView* v, TCanvas* canvas, const TRect& rect, double kx, double ky, bool printing,
                             const TRect& visible)
{
    if (!printing) {
        // The object's place on the canvas, widened by 10 on each side, decides whether it is
        // skipped. Left 100, Width 50, scale 0.5 and rect.Left 20 give 60 to 105. When printing
        // nothing is skipped.
        const TRect r{static_cast<int32_t>(std::lround(v->Left * kx + rect.Left - 10)),
                      static_cast<int32_t>(std::lround(v->Top * ky + rect.Top - 10)),
                      static_cast<int32_t>(std::lround((v->Left + v->Width) * kx + rect.Left + 10)),
                      static_cast<int32_t>(std::lround((v->Top + v->Height) * ky + rect.Top + 10))};
        TRect common;
        if (!IntersectRect(common, r, visible)) return;
    }
    v->ScaleX = kx;
    v->ScaleY = ky;
    v->OffsX = rect.Left;
    v->OffsY = rect.Top;
    v->IsPrinting = printing;
    v->Draw(canvas);
}

// A page with live objects is printed from them; otherwise the records are drawn one at a time
// through views, without building a page.
void TrpEMFPages::Print(int index, TCanvas* canvas, const TRect& rect, TrpRecordViews& views)
{
    TrpPageInfo* info = FPages.at(index);
    if (info->Page) {
        info->Visible = true;
        Draw(index, canvas, rect);
        // With Visible off this second Draw paints nothing: it frees the live objects, and the
        // page stays marked as not visible.
        info->Visible = false;
        Draw(index, canvas, rect);
        return;
    }
    TPrinter* printer = rpGlobalPrinter()->Printer;
    const bool printing = printer && printer->GetPrinting() && printer->GetCanvas() == canvas;
    rpDocMode = dmPrinting;
    const double kx = info->PrnInfo.PPgWidth ? static_cast<double>(rect.Width()) / info->PrnInfo.PPgWidth : 1.0;
    const double ky = info->PrnInfo.PPgHeight ? static_cast<double>(rect.Height()) / info->PrnInfo.PPgHeight : 1.0;
    const TRect visible = printing ? TRect{} : canvas->GetClipRect();
    ReadObjects(index, [&](TrpView* v) { DrawObject(v, canvas, rect, kx, ky, printing, visible); }, &views);
}

// Needs the pg fields filled in first. It changes the settings of the global printer and takes
// from it the page measures that Draw and Print scale by.
void TrpEMFPages::ApplyPaper(TrpPageInfo* info)
{
    TrpPrinter* p = rpGlobalPrinter();
    p->SetPrinterInfo(info->pgSize, info->pgWidth, info->pgHeight, info->pgOr);
    p->FillPrinterInfo(info->PrnInfo);
}

void TrpEMFPages::SaveToStream(TStream* stream)
{
    TrpCompressor* compressor = rpCompressor();
    rpStreamVersion = rpCurrentStreamVersion;
    rpWriteByte(stream, compressor->Enabled ? 1 : 0);
    rpWriteString(stream, rpGlobalPrinter()->CurrentPrinterName());
    rpWriteInt(stream, GetCount());
    TMemoryStream buffer;
    for (TrpPageInfo* info : FPages) {
        // The place of the next-page offset, unknown until the records are written. A 0 holds it
        // and is overwritten below: a page starting at 100 and ending at 5100 gets 5100 at 100.
        const int64_t patch = stream->GetPosition();
        rpWriteInt(stream, 0);
        rpWriteWord(stream, info->pgSize);
        rpWriteInt(stream, info->pgWidth);
        rpWriteInt(stream, info->pgHeight);
        rpWriteByte(stream, info->pgOr);
        rpWriteByte(stream, info->pgMargins);
        TMemoryStream* records = Records(info, buffer);
        records->SetPosition(0);
        if (compressor->Enabled)
            compressor->Compress(records, stream);
        else
            stream->CopyFrom(records, records->GetSize());
        const int64_t end = stream->GetPosition();
        // Each page starts with where the next one starts, in 32 bits: a
        // file reaching past them would be written and not read back.
        if (end > std::numeric_limits<int32_t>::max())
            throw EWriteError("Prepared report too large for a file (more than 2 GiB)");
        stream->SetPosition(patch);
        rpWriteInt(stream, static_cast<int32_t>(end));
        stream->SetPosition(end);
    }
}

// Replaces all pages. The page offsets are absolute positions, so the report has to start at
// position 0 of the stream. If an error is thrown midway, the pages read so far remain.
void TrpEMFPages::LoadFromStream(TStream* stream)
{
    Clear();
    const uint8_t compressed = rpReadByte(stream);
    // 0 means plain records, 1 and 255 packed ones. Any other value is already part of the old
    // format's data, hence the return to the start.
    if (compressed >= 2 && compressed != 255) {
        stream->SetPosition(0);
        LoadOldFormat(stream);
        return;
    }
    rpStreamVersion = rpCurrentStreamVersion;
    const std::string printerName = rpReadString(stream);
    if (Parent && !Parent->PrintToDefault) Parent->SetPrinterTo(printerName);
    // A report that printed no page holds a count of 0 and nothing after.
    const int32_t count = rpReadInt(stream);
    while (GetCount() < count) {
        const int32_t next = rpReadInt(stream);
        Insert(GetCount(), nullptr);
        TrpPageInfo* info = FPages.back();
        info->pgSize = rpReadWord(stream);
        info->pgWidth = rpReadInt(stream);
        info->pgHeight = rpReadInt(stream);
        info->pgOr = rpReadByte(stream);
        info->pgMargins = rpReadByte(stream);
        // Drops the version byte written by Insert, because the stored records bring their own.
        info->Stream->Clear();
        // What remains up to the next page is the records: next 500 at position 120 leaves 380
        // bytes. An offset behind the position or past the end of the stream is refused.
        const int64_t size = next - stream->GetPosition();
        if (size < 0 || next > stream->GetSize()) throw EReadError("Stream read error");
        if (compressed == 0) {
            if (size > 0) info->Stream->CopyFrom(stream, size);
        } else {
            // Copied out first, so that the decompressor gets this page's bytes alone and not
            // those of the pages after it.
            TMemoryStream packed;
            if (size > 0) packed.CopyFrom(stream, size);
            packed.SetPosition(0);
            rpCompressor()->DeCompress(&packed, info->Stream);
        }
        ApplyPaper(info);
        stream->SetPosition(next);
    }
}

void TrpEMFPages::LoadOldFormat(TStream* stream)
{
    TStringList printerMemo;
    rpReadMemoOld(stream, &printerMemo);
    if (printerMemo.GetCount() > 0 && Parent && !Parent->PrintToDefault) Parent->SetPrinterTo(printerMemo.Get(0));
    const int32_t count = rpReadInt(stream);
    while (GetCount() < count) {
        const int32_t next = rpReadInt(stream);
        Insert(GetCount(), nullptr);
        TrpPageInfo* info = FPages.back();
        info->pgSize = rpReadWord(stream);
        info->pgWidth = rpReadInt(stream);
        info->pgHeight = rpReadInt(stream);
        info->pgOr = rpReadByte(stream);
        info->pgMargins = rpReadByte(stream);
        // Must come before the picture is made, as its bounds are taken from PrnInfo.
        ApplyPaper(info);
        // The page was one metafile; it becomes a picture covering the page.
        // Metafiles cannot be drawn here, so the picture stays empty.
        TrpPictureView picture;
        picture.SetBounds(0, 0, info->PrnInfo.PPgWidth, info->PrnInfo.PPgHeight);
        picture.Flags = 0;
        picture.IsPrepared = true;
        info->Stream->Clear();
        rpStreamVersion = rpCurrentStreamVersion;
        // Version byte, type byte, then the object: the layout ReadObjects reads, so converted
        // pages need no special handling later.
        rpWriteByte(info->Stream, rpCurrentStreamVersion);
        rpWriteByte(info->Stream, otPicture);
        picture.SaveToStream(info->Stream);
        if (next < stream->GetPosition() || next > stream->GetSize()) throw EReadError("Stream read error");
        // Jumps over the metafile data, which is not read.
        stream->SetPosition(next);
    }
}

// One shared object, made at the first call, so its Enabled setting applies to every report saved.
TrpCompressor* rpCompressor()
{
    static TrpCompressor compressor;
    return &compressor;
}
