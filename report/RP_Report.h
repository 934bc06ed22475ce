// The report component: design pages, value table and variable list, the
// report stream and report files, preparing (building the prepared pages),
// prepared-report files, showing and printing; the engine's start-up.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "report/RP_Class.h"
#include "report/RP_EMF.h"
#include "report/RP_Page.h"
#include "report/RP_Pars.h"
#include "report/RP_Values.h"
#include "rtl/Types.h"

class TrpDataset;

enum class TrpReportType : uint8_t { rtSimple, rtMultiple };

using TrpBandEvent = std::function<void(TrpBand* Band)>;
using TrpPageEvent = std::function<void(int pgNo)>;
using TrpEnterRectEvent = std::function<void(TStrings* Memo, TrpView* View)>;
using TrpPrintColumnEvent = std::function<void(int ColNo, int& Width)>;
using TrpManualBuildEvent = std::function<void(TrpPage* Page)>;
using TrpProgressEvent = std::function<void(int n)>;
// Functions no library knows: Val (in and out) is the result text.
using TrpUserFunctionEvent = std::function<void(const std::string& Name, Variant& p1, Variant& p2,
                                                Variant& p3, std::string& Val)>;

enum class TrpPreviewZoom : uint8_t { pzDefault, pzPageWidth, pzOnePage, pzTwoPages };
enum class TrpPreviewButton : uint8_t { pbZoom, pbLoad, pbSave, pbPrint, pbFind, pbHelp, pbExit };
using TrpPreviewButtons = TSet<TrpPreviewButton>;

// The preview window and the designer live in units above this one; they
// install themselves here. Without a preview nothing is shown; without a
// designer DesignReport and EditPreparedReport skip their designer step.
extern std::function<void(TrpReport* Report, const std::string& Caption)> rpShowPreviewProc;
extern std::function<void(TrpReport* Report)> rpDesignReportProc;
// The help file of the designer and the preview ("DAdovu.hlp"; none is
// shipped).
extern const char* const rpDesignerHelpFile;
// Set by the designer when the user changed the design it showed.
extern bool rpDesignerModified;

// Something that reads and writes its own block after tag 253.
class TrpDataManager {
public:
    virtual ~TrpDataManager() = default;
    virtual void LoadFromStream(TStream* stream) = 0;
    virtual void SaveToStream(TStream* stream) = 0;
};
extern TrpDataManager* rpDataManager;

class TrpReport : public TComponent {
public:
    explicit TrpReport(TComponent* owner);
    ~TrpReport() override;

    TrpDataset* Dataset = nullptr;
    TrpReportType ReportType = TrpReportType::rtSimple;
    bool StoreInDFM = false;
    std::string Title;
    bool GrayedButtons = false;
    TrpPreviewZoom InitialZoom = TrpPreviewZoom::pzDefault;
    bool ModalPreview = true;
    bool ModifyPrepared = true;
    TrpPreviewButtons PreviewButtons{TrpPreviewButton::pbZoom, TrpPreviewButton::pbLoad, TrpPreviewButton::pbSave,
                                     TrpPreviewButton::pbPrint, TrpPreviewButton::pbFind, TrpPreviewButton::pbHelp,
                                     TrpPreviewButton::pbExit};
    bool ShowProgress = true;

    // First chance to give the value of a name (leaving it unassigned passes
    // the name on).
    TGetPValueEvent OnGetValue;
    TrpUserFunctionEvent OnUserFunction;
    // Replaces the progress display while preparing and printing.
    TrpProgressEvent OnProgress;

    TrpBandEvent OnBeginBand;
    TrpBandEvent OnEndBand;
    TrpPageEvent OnBeginPage;
    TrpPageEvent OnEndPage;
    TrpEnterRectEvent OnEnterRect;
    TrpBandEvent OnBeginColumn;
    TrpPrintColumnEvent OnPrintColumn;
    TrpManualBuildEvent OnManualBuild;
    TNotifyEvent OnBeginDoc;
    TNotifyEvent OnEndDoc;

    TrpPages* Pages;
    TrpEMFPages* EMFPages;
    TStringList* Variables;
    TrpValues* Values;
    bool CanRebuild = false;
    bool Terminated = false;
    bool PrintToDefault = true;
    bool DoublePass = false;
    bool FinalPass = false;
    std::string FileName = "Untitled";
    // False after the last LoadFromStream met a stream it could not read
    // (the error box was shown; the report kept what it held before).
    bool LoadOK = true;

    // Report stream: version byte, then the page list. Loading raises
    // nothing: a failure shows one error box and leaves the report, its
    // pages, values, variables and file name as they were.
    void LoadFromStream(TStream* stream);
    void SaveToStream(TStream* stream);
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    // Template files: description, the page list's position, an optional
    // preview bitmap, then the page list.
    void LoadTemplate(const std::string& fileName, TStrings* comments, TBitmap* bitmap, bool load);
    void SaveTemplate(const std::string& fileName, const TStrings* comments, TBitmap* bitmap);
    // The "ReportForm" window-resource property.
    void WriteReportForm(TStream* stream);
    void ReadReportForm(TStream* stream);

    // Prepared-report files (".rlp"); after loading the report cannot be
    // rebuilt.
    void LoadPreparedReport(const std::string& fileName);
    void SavePreparedReport(const std::string& fileName);

    TrpView* FindObject(const std::string& name) const;
    // Variables: category lines, each followed by its variables with one
    // leading blank. FindVariable gives the line index of " " + name or -1.
    int FindVariable(const std::string& name) const;
    void GetCategoryList(TStrings* list) const;
    // The variables of the category with that 0-based index.
    void GetVarList(int catNo, TStrings* list) const;
    // Blob loading and OnEnterRect, just before an object is output.
    void EnterRect(TStrings* lines, TrpView* view);

    // Forms every design page into prepared pages; true when it ran to the end.
    bool PrepareReport();
    virtual void BuildReport();
    // Prepares, then shows the preview; a build error is shown in a box and
    // the prepared pages are dropped.
    void ShowReport();
    void ShowPreparedReport();
    // Prints the prepared pages of the page list ("1,3,5-7"; empty: all),
    // each page copies times in a row.
    void PrintPreparedReportDlg(const std::string& pages, int copies);
    void PrintPreparedReport(const std::string& pages, int copies);
    void DesignReport();
    // Lets the user edit one prepared page (0-based) in the designer: the
    // design is put aside, the page's objects become the only design page,
    // and after "Save changes?" is answered Yes the edited page replaces the
    // prepared one. Without a designer nothing happens.
    void EditPreparedReport(int index);
    // Writes the prepared pages into the file through a filter made by
    // filterClass (in the progress window unless OnProgress or ShowProgress
    // says otherwise).
    void ExportTo(const TrpExportFilterClass& filterClass, const std::string& fileName);
    // Makes another printer current and re-applies every page's paper;
    // false (after a message box) when that printer cannot be used.
    bool ChangePrinter(int oldIndex, int newIndex);
    // Selects the printer of that name unless PrintToDefault is set.
    void SetPrinterTo(const std::string& printerName);
    // OnProgress; else, while the progress window shows, its line becomes
    // the phase text and n; then pending window messages are processed
    // (with messagesWhenDue only every few milliseconds: for work whose
    // steps take less time than asking for messages).
    void UpdateProgress(int n, bool messagesWhenDue = false);
    // Lets pending window messages through while the progress window shows,
    // so that its Cancel can stop the work (the data loop calls it before
    // every record).
    void ProcessMessages();

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    bool DoPrepareReport();
    // Runs the work directly (OnProgress assigned, or ShowProgress off) or
    // inside the modal progress window; false when it did not finish or was
    // cancelled.
    bool RunWithProgress(const std::string& caption, const std::string& phase, const std::function<bool()>& work);
    void FormPages(bool multiple);
    void PrintPage(int index, bool first, TrpRecordViews& views);

protected:
    // True in the first pass of a two-pass preparation and in a single pass.
    bool FFirstPass = true;
    // Shows the error box of a stream that could not be read.
    void LoadFailed();
    // Reads a page list aside and takes it over when it was read whole;
    // false (nothing changed) when the stream broke off.
    bool LoadPages(TStream* stream);
};

// Builds several reports, in order, into one prepared document; a report
// whose first page has PrintToPrevPage continues on the last page of the
// report before it.
class TrpCompositeReport : public TrpReport {
public:
    using TrpReport::TrpReport;
    std::vector<TrpReport*> Reports;   // not owned
    void BuildReport() override;
};

class TrpProgressForm;
// The progress window preparing and printing run in (made at its first use,
// freed by rpShutdown).
TrpProgressForm* rpProgressForm();

// Shows the stop box "Unsupported RLF format".
void rpShowUnsupportedFormat();

// The 1-based page numbers of a page list: blanks ignored, items separated
// by commas, "a-b" for a range (none when b < a). An empty text gives an
// empty list (all pages); a non-numeric item (a hexadecimal "$A" too)
// raises EConvertError. A range reaching past lastPage lists its numbers
// only to the first one past it (or its start, when that lies past it), and
// one reaching below the first page lists its numbers only from 0 (or its
// end, when that lies below 0), so that it selects the same pages of a
// report of lastPage pages without listing numbers no page has.
std::vector<int> rpParsePageList(const std::string& text,
                                 int lastPage = std::numeric_limits<int>::max());

// Engine start-up: the report language, and the report printer bound to the
// platform printer. Calling it again changes nothing. rpShutdown undoes it.
void rpStartup();
void rpShutdown();
