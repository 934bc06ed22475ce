// Report pages and the page former: a design page is turned into chains of
// run-time bands, one per band type, each owning the copies of the objects
// that lie on it; the former then walks titles, headers, the master, detail
// and subdetail data loops with groups and aggregates, page and column
// breaks, and the footers, writing every object it outputs into the current
// prepared page.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "report/RP_Class.h"
#include "report/RP_DSet.h"
#include "report/RP_Prntr.h"

class TrpDataset;
class TrpPage;
class TrpReport;

class TrpBand : public TObject {
public:
    TrpBand(TrpBandType type, TrpPage* page);
    ~TrpBand() override;

    TrpPage* Parent;
    TrpBandView* View = nullptr;   // the band object it was made from
    uint16_t Flags = 0;
    TrpBand* Next = nullptr;
    TrpBand* Prev = nullptr;
    TrpBand* LastBand = nullptr;   // in the first band of a chain
    int32_t LineNo = 1;            // "LINE#": record number, restarts per run
    int32_t LineThrough = 1;       // "LINETHROUGH#": running record count
    Variant LastGroupValue;        // group headers
    TrpBand* HeaderBand = nullptr;
    TrpBand* FooterBand = nullptr;
    // Aggregates: lines key=F+value, F "1" when the current record is counted.
    TStringList* Values;
    int32_t Count = 0;             // records aggregated
    bool IsReShow = false;
    int32_t CalculatedHeight = -1;
    int32_t x = 0, y = 0, dx = 0, dy = 0;
    TrpBandType Typ;
    bool PrintIfSubsetEmpty = false;
    bool NewPageAfter = false;
    bool Stretched = false;
    bool PageBreak = false;        // breaked: may be split across pages
    bool Visible = true;
    std::vector<TrpView*> Objects;  // not owned
    TStringList* Memo;
    TStringList* Script;
    TrpDataset* DataSet = nullptr;
    bool IsVirtualDS = false;      // DataSet made (and owned) by the band
    // A recorded page's replay: where DataSet stood before its last Next and
    // after it, while the footers of a group that ended are shown.
    TrpRecordMark BeforeNext, AfterNext;
    TrpDataset* CrossDataSet = nullptr;   // this band's own cross source
    bool IsVirtualCrossDS = false;        // CrossDataSet owned by the band
    std::string GroupCondition;
    bool ForceNewPage = false;     // NEWPAGE from a script
    bool ForceNewColumn = false;   // NEWCOLUMN from a script

    void InitDataSource(const std::string& text);
    void InitCrossDataSource(const std::string& text);
    // Shows the band; true when it did not fit. An error is recorded
    // (rpRecordError), not raised.
    bool Show();
    // The group condition's value; an error is recorded and gives empty.
    Variant GroupValue();
    int32_t CalcHeight();
    void Draw();
    bool CheckPageBreak(int32_t ay, int32_t ady, bool checkOnly);
    void DrawObject(TrpView* view);
    void DrawObjects();
    void DrawPageBreak();
    // Cross-tab: a band holding cells of the cross bands outputs them once
    // per record of the cross data source, left to right, continuing on
    // pages to the right when the columns do not fit.
    bool HasCrossObjects() const;
    void DrawCrossCells();
    // Outputs this band's cells of a cross band at x.
    void DrawCross(TrpBand* cross, int32_t atX);
    // Moves the columns on to the next page to the right.
    void CrossPageOverflow(int32_t& atX);
    bool IsCrossBand() const { return Typ >= btCrossHeader && Typ <= btCrossFooter; }
    // Sub-reports: the sub-report objects from index first on run their
    // pages side by side inside this band. DoSubReports replays them piece
    // by piece; true when some did not finish and the band waits on a
    // sub-report page.
    void InitSubReports(int first);
    bool DoSubReports();

    int SubReportStart = -1;
    int32_t SubReportMaxY = 0;            // the lowest y its sub-reports reached
    std::vector<bool> SubReportDone;      // per object index
    bool SubReportsStarted = false;
    void ShiftObjectsBelow(TrpView* view, int32_t growth);
    void StretchObjects(int32_t height);
    void DoAggregate();
    void InitValues();
    bool IsDataBand() const { return Typ == btMasterData || Typ == btDetailData || Typ == btSubDetailData; }

private:
    bool DoShow();
    TrpPage* SubReportPage(const TrpView* view) const;
    bool FSubReportsTookOver = false;
    bool FSubReportsPending = false;
    void DoDraw();
    int32_t StretchedHeight();
    std::vector<int32_t> FDesignHeights;
};

// What a recorded page did: show a band, First or Next on its source,
// restart its record number (a new group), take its source back to the
// record before its last Next for the footers of a group that ended, and
// on again, or Next past a record not output (its numbers unchanged).
constexpr int rpActionShow = 0, rpActionFirst = 1, rpActionNext = 2, rpActionRestartLine = 3,
              rpActionToGroupEnd = 4, rpActionFromGroupEnd = 5, rpActionSkip = 6;
struct TrpAction {
    TrpBand* Band;
    int Action;
};

class TrpPage : public TObject {
public:
    TrpPage(int32_t paperSize, int32_t paperWidth, int32_t paperHeight, uint8_t orientation);
    ~TrpPage() override;

    std::array<TrpBand*, rpBandTypeCount> Bands{};
    bool IsSubReportPage = false;
    bool IsBuilt = false;
    int32_t CurColumn = 0;
    int32_t XAdjust = 0;
    int32_t ColPos = 1;        // "COLUMN#"
    int32_t CurPosition = 1;   // "CURRENT#"
    int32_t PaperSize = 0, PaperWidth = 0, PaperHeight = 0;
    std::array<int32_t, 4> Margins{};   // left, top, right, bottom
    uint8_t Orientation = 0;
    bool PrintToPrevPage = false;
    bool UseMargins = true;
    TrpPageMetrics PrnInfo;
    int32_t ColCount = 1, ColWidth = 0, ColGap = 0;
    std::vector<TrpView*> Objects;     // design objects (owned)
    std::vector<TrpView*> RTObjects;   // run-time copies (owned)
    int32_t CurY = 0, CurBottomY = 0, ColumnTopY = 0;
    // Sub-report pages: while Recording, showing a band and the data loop's
    // First and Next are recorded; ReplayActions runs them from ReplayPos
    // and answers true when a band did not fit (it is shown again next time).
    bool Recording = false;
    std::vector<TrpAction> Actions;
    std::size_t ReplayPos = 0;
    TrpBand* PendingSubReports = nullptr;   // a band of this page waiting on its sub-reports
    // Where the current page, column or sub-report piece starts taking
    // bands: a band that does not fit there would not fit after another
    // break either, so it is placed, cut to the page.
    int32_t FreshY = 0;
    // Above 0 while a page or column break shows its footers and headers:
    // nothing shown then starts another break.
    int BreakDepth = 0;
    // False when a break would not help a band starting at y.
    bool CanBreakAt(int32_t y) const { return BreakDepth == 0 && y > FreshY; }
    void RecordBand(TrpBand* band, int action);
    bool ReplayActions();

    void ChangePaper(int32_t paperSize, int32_t paperWidth, int32_t paperHeight, uint8_t orientation);
    void Clear();
    void Delete(int index);
    int FindObjectByID(int32_t id) const;
    TrpView* FindObject(const std::string& name) const;
    TrpView* FindRTObject(const std::string& name) const;
    void InitReport();
    void DoneReport();
    int32_t TopMargin() const;
    int32_t BottomMargin() const;
    int32_t LeftMargin() const;
    int32_t RightMargin() const;
    void FormPage();
    bool ShowBand(TrpBand* band);
    // source and ended: a data band's source moved on past the record the
    // page ends with; the page's footers show that record, the next page's
    // headers the one the source stands on.
    // Without them, a page or column that ends before anything of the
    // record a source has moved on to is printed (the record's band did not
    // fit) shows its footers on the record printed before it.
    void NewPage(TrpDataset* source = nullptr, const TrpRecordMark* ended = nullptr);
    void NewColumn(TrpBand* band);
    void ShowPageFooters();
    void LoadFromStream(TStream* stream);
    // Refuses (EReadError) a page read from a file whose size, margins or
    // columns no page can hold.
    void CheckLoadedLayout() const;
    // What of the page's size, margins or columns a file cannot hold ("" when
    // nothing): the rule CheckLoadedLayout reads by.
    std::string LayoutFault() const;
    void SaveToStream(TStream* stream) const;

    // Objects whose first memo line is "[DataSet.Field]" (or a value of a
    // database field) take that field as their blob source.
    void FindBlobSources();

    // The band object's height when it has objects, else 0.
    int32_t BandHeight(TrpBandType type) const;

private:
    friend class TrpBand;
    // The steps of InitReport.
    void CreateRuntimeObjects();
    void ConfigureBand(TrpBand* band, TrpBandView* view) const;
    void PlaceCrossBands();
    void ChainBands(int type);
    void LinkHeadersAndFooters();
    void InitCrossDataSources();
    void DoLoop(int level);
    void FormDataLoop();
    // last: where the data band's source stood before its Next, the record
    // whose group ends.
    void ShowGroupChange(TrpBand* data, bool atEnd, const TrpRecordMark& last);
    void OutputStack();
    std::vector<TrpBand*> FStack;
    // The record a data band printed last, once its source has moved on to
    // the next one (or past its end) and until that band prints again: one
    // for each source (a detail's source stays on the record after its last
    // printed one while its master's next record prints).
    // A source whose records follow its master's (a linked detail) has its
    // records read again whenever a source around it moves: once one has
    // moved on, the detail's record is found by its place among its
    // master's records (the marks of the old ones lead nowhere), until a
    // source around it prints its next record.
    struct TPrinted {
        TrpDataset* Source;
        TrpRecordMark Mark;
        int Pages = 0;        // the prepared pages when it was printed
        bool ByPlace = false; // Mark.RecNo records after its runs start
        int32_t At = 0;       // by place: where it stands now, as Mark.RecNo (-1: read again, on its first)
    };
    std::vector<TPrinted> FPrinted;
    // The sources of the data loops running, the outermost first.
    std::vector<TrpDataset*> FLoopSources;
    std::size_t LevelOf(const TrpDataset* source) const;
    void SetPrinted(TrpDataset* source, const TrpRecordMark& mark);
    // A data band of source prints: its record and those of its linked
    // details are no more the last printed.
    void ClearPrinted(TrpDataset* source);
    // A source's First has taken it to where its runs start.
    void StartedRun(TrpDataset* source);
    // Takes a linked detail, its records read again, place records after
    // the one its runs start on (its first when place is -1), with the
    // record counter and end of counters; false when its records do not
    // reach that far.
    static bool GotoPlace(TrpDataset* source, int32_t place, const TrpRecordMark& counters);
    // Runs show with those sources back on those records; source and ended,
    // when given, take that source back to ended instead.
    void OnPrintedRecord(const std::function<void()>& show, TrpDataset* source = nullptr,
                         const TrpRecordMark* ended = nullptr);
    int FMaxLevel = 0;
    bool FHasGroups = false;
    // The column footer after the data was shown: breaks after it (in the
    // summary) do not show it again.
    bool FColumnFooterDone = false;
};

class TrpPages : public TObject {
public:
    explicit TrpPages(TrpReport* parent) : Parent(parent) {}
    ~TrpPages() override { Clear(); }

    TrpReport* Parent;
    int GetCount() const { return static_cast<int>(FPages.size()); }
    TrpPage* GetPage(int index) const { return FPages.at(index); }
    TrpPage* operator[](int index) const { return GetPage(index); }
    void Clear();
    int Add();
    // Appends a page made elsewhere (owned from then on).
    void Adopt(TrpPage* page) { FPages.push_back(page); }
    // Exchanges the pages of the two lists (each keeps its report).
    void SwapPages(TrpPages& other) { FPages.swap(other.FPages); }
    // Removes the page from the list without freeing it.
    TrpPage* Extract(int index);
    void Delete(int index);
    void LoadFromStream(TStream* stream);
    void SaveToStream(TStream* stream) const;

private:
    std::vector<TrpPage*> FPages;
};

// Records an error raised while the report is built and terminates the
// master report: the first error of a build is kept in rpErrorText ("An
// error occured during calculating", the object's design text, the detail,
// the report's name and the band type).
void rpRecordError(TrpView* view, const std::string& detail = std::string());

// The record set of the data band a band of this type reads its fields
// from (master, detail, subdetail or cross data), when that band's source
// is a database bridge; null otherwise.
TDataSet* rpBandDefaultDataSet(const TrpBand* band);

// Collects the current record into every band of the given types.
void rpAggregateInto(TrpPage* page, std::initializer_list<TrpBandType> types);
