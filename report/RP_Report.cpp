#include "report/RP_Report.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>

#include "db/DB.h"
#include "gui/Forms.h"
#include "gui/Printers.h"
#include "report/RP_DSet.h"
#include "report/RP_Funcs.h"
#include "report/RP_Lookup.h"
#include "report/RP_Progr.h"
#include "report/RP_Stream.h"

TrpDataManager* rpDataManager = nullptr;
std::function<void(TrpReport* Report, const std::string& Caption)> rpShowPreviewProc;
std::function<void(TrpReport* Report)> rpDesignReportProc;
const char* const rpDesignerHelpFile = "DAdovu.hlp";
bool rpDesignerModified = false;

namespace {

// Set by a composite report while the report it builds is followed by one
// whose first page joins the previous page.
bool gNextReportOnPrevPage = false;

void ErrorBox(const std::string& text)
{
    if (Application) Application->MessageBox(text, "Error", MB_OK | MB_ICONSTOP);
}

// The one progress window and the phase text of its progress line.
TrpProgressForm* gProgressForm = nullptr;
std::string gProgressPhase;
// The line shows " from " and the total while set (the final pass of a
// two-pass preparation).
bool gProgressShowsTotal = false;

bool ProgressShowing()
{
    return gProgressForm && gProgressForm->GetVisible();
}

// The parser asks the current report for names and unknown functions.
void InstallParserHooks()
{
    if (!rpParser) return;
    rpParser->OnGetValue = rpGetVariableValue;
    rpParser->OnFunction = rpDispatchFunction;
}

}  // namespace

void rpShowUnsupportedFormat()
{
    if (Application) Application->MessageBox("Unsupported RLF format", "Error", MB_OK | MB_ICONSTOP);
}

TrpReport::TrpReport(TComponent* owner)
    : TComponent(owner), Pages(new TrpPages(this)), EMFPages(new TrpEMFPages(this)), Variables(new TStringList),
      Values(new TrpValues)
{
}

TrpReport::~TrpReport()
{
    delete Pages;
    delete EMFPages;
    delete Variables;
    delete Values;
    if (rpCurReport == this) rpCurReport = nullptr;
    if (rpMasterReport == this) rpMasterReport = nullptr;
}

void TrpReport::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == Dataset) Dataset = nullptr;
}

void TrpReport::LoadFailed()
{
    LoadOK = false;
    rpShowUnsupportedFormat();
}

// The page list goes into a report of its own; only a list read to its end
// replaces this report's pages, values, variables and printer choice. A
// stream that breaks off leaves everything as it was, the printer included.
bool TrpReport::LoadPages(TStream* stream)
{
    TrpPage* const curPage = rpCurPage;
    TrpPrinter* const printer = rpGlobalPrinter();
    const int32_t printerIndex = printer->PrinterIndex;
    TrpReport fresh(nullptr);
    fresh.PrintToDefault = PrintToDefault;
    fresh.DoublePass = DoublePass;
    rpCurReport = &fresh;
    try {
        fresh.Pages->LoadFromStream(stream);
    } catch (const std::exception&) {
        rpCurReport = this;
        rpCurPage = curPage;
        if (printer->PrinterIndex != printerIndex) printer->SetPrinterIndex(printerIndex);
        return false;
    }
    rpCurReport = this;
    // The lists stay the report's own objects: only what they hold changes.
    Pages->SwapPages(*fresh.Pages);
    TMemoryStream values;
    fresh.Values->WriteBinaryData(&values);
    values.SetPosition(0);
    Values->ReadBinaryData(&values);
    Variables->Assign(fresh.Variables);
    PrintToDefault = fresh.PrintToDefault;
    DoublePass = fresh.DoublePass;
    if (rpCurPage == curPage && Pages->GetCount() > 0) rpCurPage = Pages->GetPage(0);
    return true;
}

void TrpReport::LoadFromStream(TStream* stream)
{
    rpCurReport = this;
    LoadOK = true;
    try {
        rpStreamVersion = rpReadByte(stream);
        if (rpStreamVersion < 21) {
            // The oldest layout has no version byte.
            rpStreamVersion = 21;
            stream->SetPosition(0);
        }
        if (rpStreamVersion > rpCurrentStreamVersion) {
            LoadOK = false;
            rpShowUnsupportedFormat();
            return;
        }
    } catch (const std::exception&) {
        LoadFailed();
        return;
    }
    if (!LoadPages(stream)) LoadFailed();
}

void TrpReport::SaveToStream(TStream* stream)
{
    rpCurReport = this;
    rpStreamVersion = rpCurrentStreamVersion;
    rpWriteByte(stream, rpCurrentStreamVersion);
    Pages->SaveToStream(stream);
}

void TrpReport::LoadFromFile(const std::string& fileName)
{
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&f);
    // A report that did not load keeps the name of what it still holds.
    if (LoadOK) FileName = fileName;
}


// The files are written whole once the report is in memory: a report that
// cannot be stored (a text too long for the stream) leaves the file as it
// was, not cut off where the error came.
void TrpReport::SaveToFile(const std::string& fileName)
{
    TMemoryStream m;
    SaveToStream(&m);
    rpReplaceFile(fileName, m);
}

void TrpReport::SaveTemplate(const std::string& fileName, const TStrings* comments, TBitmap* bitmap)
{
    rpCurReport = this;
    rpStreamVersion = rpCurrentStreamVersion;
    TMemoryStream f;
    rpWriteMemo(&f, comments);
    const int64_t patch = f.GetPosition();
    rpWriteInt(&f, 0);
    const bool hasBitmap = bitmap && !bitmap->GetEmpty();
    rpWriteByte(&f, hasBitmap ? 1 : 0);
    if (hasBitmap) bitmap->SaveToStream(&f);
    const int64_t pos = f.GetPosition();
    f.SetPosition(patch);
    rpWriteInt(&f, static_cast<int32_t>(pos));
    f.SetPosition(pos);
    Pages->SaveToStream(&f);
    rpReplaceFile(fileName, f);
}

void TrpReport::LoadTemplate(const std::string& fileName, TStrings* comments, TBitmap* bitmap, bool load)
{
    rpCurReport = this;
    rpStreamVersion = rpCurrentStreamVersion;
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    if (load) {
        TStringList skipped;
        rpReadMemo(&f, &skipped);
        const int32_t pos = rpReadInt(&f);
        f.SetPosition(pos);
        LoadOK = LoadPages(&f);
        if (!LoadOK) LoadFailed();
        return;
    }
    // A caller that wants only the preview passes no list for the comments.
    TStringList skipped;
    rpReadMemo(&f, comments ? comments : &skipped);
    rpReadInt(&f);
    if (bitmap) bitmap->SetSize(0, 0);
    if (rpReadByte(&f) == 1 && bitmap) {
        // The template's preview is held to the bound of pictures from files.
        bitmap->MaxPixels = kMaxPicturePixels;
        bitmap->LoadFromStream(&f);
    }
}

void TrpReport::WriteReportForm(TStream* stream)
{
    rpWriteInt(stream, rpCurrentStreamVersion);
    if (!StoreInDFM) return;
    TMemoryStream m;
    SaveToStream(&m);
    rpWriteInt(stream, static_cast<int32_t>(m.GetSize()));
    m.SetPosition(0);
    stream->CopyFrom(&m, m.GetSize());
}

void TrpReport::ReadReportForm(TStream* stream)
{
    rpReadInt(stream);
    if (!StoreInDFM) return;
    const int32_t n = rpReadInt(stream);
    TMemoryStream m;
    if (n > 0) m.CopyFrom(stream, n);
    m.SetPosition(0);
    LoadFromStream(&m);
}

TrpView* TrpReport::FindObject(const std::string& name) const
{
    for (int i = 0; i < Pages->GetCount(); ++i)
        if (TrpView* v = Pages->GetPage(i)->FindObject(name)) return v;
    return nullptr;
}

void TrpReport::EnterRect(TStrings* lines, TrpView* view)
{
    if (view->BlobDataSet && !view->BlobFieldName.empty()) {
        TField* field = view->BlobDataSet->FindField(view->BlobFieldName);
        if (field && field->IsBlob()) view->GetBlob(field);
    }
    if (OnEnterRect) OnEnterRect(lines, view);
}

TrpProgressForm* rpProgressForm()
{
    if (!gProgressForm) gProgressForm = new TrpProgressForm(nullptr);
    return gProgressForm;
}

bool TrpReport::RunWithProgress(const std::string& caption, const std::string& phase,
                                const std::function<bool()>& work)
{
    if (OnProgress || !ShowProgress) return work();
    TrpProgressForm* form = rpProgressForm();
    const std::string savedPhase = gProgressPhase;
    gProgressPhase = phase;
    if (form->GetVisible()) {
        // A build inside a build: the window that shows already serves it.
        const bool done = work();
        gProgressPhase = savedPhase;
        return done;
    }
    form->SetCaption(Title.empty() ? caption : caption + " - " + Title);
    form->Label1->SetCaption(phase + "  1");
    bool done = false;
    std::exception_ptr error;
    form->OnStartWork = [&](TObject*) {
        try {
            done = work();
        } catch (...) {
            error = std::current_exception();
        }
        form->SetModalResult(Terminated ? mrCancel : mrOk);
    };
    const TModalResult result = form->RunModal(this);
    form->OnStartWork = nullptr;
    gProgressPhase = savedPhase;
    if (error) std::rethrow_exception(error);
    return done && result != mrCancel;
}

void TrpReport::ProcessMessages()
{
    // Every few milliseconds: a click on Cancel is seen at once, and a build
    // of many short records does not spend its time asking for messages.
    static std::chrono::steady_clock::time_point last;
    if (!ProgressShowing() || !Application) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(5)) return;
    last = now;
    Application->ProcessMessages();
}

bool TrpReport::PrepareReport()
{
    rpDocMode = dmPrinting;
    rpTakePrepareDateTime();
    rpMasterReport = this;
    rpCurReport = this;
    InstallParserHooks();
    FFirstPass = true;
    Terminated = false;
    // A report of one pass knows no page count: TOTALPAGES is 0, not the
    // count of a report prepared or exported before it.
    if (!DoublePass) rpTotalPages = 0;
    if (OnBeginDoc) OnBeginDoc(this);
    bool done = false;
    try {
        done = RunWithProgress("Report preparing", DoublePass ? "Performing 1st pass:" : "Processing page:",
                               [this] { return DoPrepareReport(); });
    } catch (...) {
        // The pages formed before the failure (a source whose server went
        // away) are not the report: none is kept to be shown or printed.
        FinalPass = false;
        EMFPages->Clear();
        throw;
    }
    FinalPass = false;
    if (OnEndDoc) OnEndDoc(this);
    return done;
}

bool TrpReport::DoPrepareReport()
{
    Terminated = false;
    rpAppendPage = false;
    rpSkipOutput = false;
    FinalPass = true;
    rpPageNo = 0;
    EMFPages->Clear();
    if (DoublePass) {
        rpSkipOutput = true;
        FinalPass = false;
        BuildReport();
        rpTotalPages = EMFPages->GetCount();
        if (Terminated) {
            // Cancelled in the first pass: no final pass.
            DoublePass = true;
            return false;
        }
        FFirstPass = false;
        DoublePass = false;
        gProgressShowsTotal = true;
        gProgressPhase = "Processing page:";
        bool done = false;
        try {
            done = DoPrepareReport();
        } catch (...) {
            gProgressShowsTotal = false;
            DoublePass = true;
            throw;
        }
        gProgressShowsTotal = false;
        DoublePass = true;
        return done;
    }
    BuildReport();
    return !Terminated;
}

void TrpReport::BuildReport()
{
    rpNotifyList.clear();
    CanRebuild = true;
    rpDocMode = dmPrinting;
    rpCurReport = this;
    InstallParserHooks();
    rpErrorOccured = false;
    rpErrorText.clear();
    const bool multiple = ReportType == TrpReportType::rtMultiple && Dataset;
    if (multiple) {
        Dataset->Init();
        Dataset->First();
    }
    for (int i = 0; i < Pages->GetCount(); ++i) Pages->GetPage(i)->IsSubReportPage = false;
    for (int i = 0; i < Values->GetCount(); ++i) {
        TrpValue* v = Values->GetValue(i);
        if (v->Kind == vtDBField) v->DSet = rpFindReportComponent(v->DataSetName);
    }
    // Whatever ends the build, the run-time bands and objects go, the
    // sources close, and nothing engine-wide points at them any more.
    auto finish = [this, multiple] {
        for (int i = 0; i < Pages->GetCount(); ++i) {
            TrpPage* p = Pages->GetPage(i);
            // The report's own dataset is not the band's to exit.
            if (p->Bands[btMasterData] && p->Bands[btMasterData]->DataSet == Dataset &&
                !p->Bands[btMasterData]->IsVirtualDS) {
                if (!multiple && Dataset) Dataset->Exit();
                p->Bands[btMasterData]->DataSet = nullptr;
            }
            p->DoneReport();
        }
        if (multiple) Dataset->Exit();
        rpCurBand = nullptr;
        rpAggrBand = nullptr;
        rpCurView = nullptr;
    };
    try {
        FormPages(multiple);
    } catch (...) {
        try {
            finish();
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
    finish();
}

void TrpReport::FormPages(bool multiple)
{
    for (int i = 0; i < Pages->GetCount(); ++i) {
        TrpPage* p = Pages->GetPage(i);
        rpCurPage = p;
        p->InitReport();
        // A master data band without a source of its own takes the report's.
        if (!multiple && Dataset && p->Bands[btMasterData]->View && !p->Bands[btMasterData]->DataSet) {
            p->Bands[btMasterData]->DataSet = Dataset;
            Dataset->Init();
        }
        p->FindBlobSources();
    }
    do {
        UpdateProgress(rpPageNo + 1);
        for (int i = 0; i < Pages->GetCount() && !Terminated; ++i) {
            TrpPage* p = Pages->GetPage(i);
            if (p->IsSubReportPage) continue;
            rpCurPage = p;
            if (OnManualBuild)
                OnManualBuild(p);
            else
                p->FormPage();
            rpAppendPage = false;
            const bool last = i + 1 >= Pages->GetCount();
            const bool joinNext = last && gNextReportOnPrevPage && (!multiple || Dataset->Eof());
            if ((!last && Pages->GetPage(i + 1)->PrintToPrevPage) || joinNext) {
                rpAppendPage = true;
                --rpPageNo;
            } else {
                rpPageNo = EMFPages->GetCount();
                UpdateProgress(rpPageNo);
            }
        }
        UpdateProgress(rpPageNo);
        if (multiple && !Terminated) Dataset->Next();
    } while (multiple && !Terminated && !Dataset->Eof());
}

void TrpReport::UpdateProgress(int n, bool messagesWhenDue)
{
    if (OnProgress) {
        OnProgress(n);
        return;
    }
    if (ShowProgress && ProgressShowing()) {
        std::string line = gProgressPhase + "  " + IntToStr(n);
        if (gProgressShowsTotal) line += " from " + IntToStr(rpTotalPages);
        gProgressForm->Label1->SetCaption(line);
    }
    if (!Application) return;
    if (messagesWhenDue) {
        static std::chrono::steady_clock::time_point last;
        const auto now = std::chrono::steady_clock::now();
        if (now - last < std::chrono::milliseconds(5)) return;
        last = now;
    }
    Application->ProcessMessages();
}

void TrpReport::ShowReport()
{
    PrepareReport();
    if (rpErrorOccured) {
        ErrorBox(rpErrorText);
        EMFPages->Clear();
        return;
    }
    ShowPreparedReport();
}

void TrpReport::ShowPreparedReport()
{
    rpCurReport = this;
    rpMasterReport = this;
    rpDocMode = dmPrinting;
    if (EMFPages->GetCount() == 0) return;
    std::string caption = "Preview";
    if (!Title.empty()) caption += " - " + Title;
    if (rpShowPreviewProc) rpShowPreviewProc(this, caption);
}

void TrpReport::DesignReport()
{
    if (Pages->GetCount() == 0) Pages->Add();
    rpCurReport = this;
    if (!rpDesignReportProc) return;
    // The designer's help file while it shows; the application's again
    // afterwards, also when the designer fails.
    const std::string helpFile = Application->GetHelpFile();
    Application->SetHelpFile(rpDesignerHelpFile);
    try {
        rpDesignReportProc(this);
    } catch (...) {
        Application->SetHelpFile(helpFile);
        throw;
    }
    Application->SetHelpFile(helpFile);
}

void TrpReport::ExportTo(const TrpExportFilterClass& filterClass, const std::string& fileName)
{
    TFileStream file(fileName, fmCreate);
    std::unique_ptr<TrpExportFilter> filter(filterClass(&file));
    TrpExportFilter* saved = rpExportFilter;
    rpExportFilter = filter.get();
    try {
        filter->OnBeginDoc();
        rpCurReport = this;
        rpMasterReport = this;
        rpTotalPages = EMFPages->GetCount();
        Terminated = false;
        gProgressShowsTotal = true;
        RunWithProgress("Report preparing", "Processing page:", [this, &filter] {
            TrpRecordViews views;
            for (int i = 0; i < EMFPages->GetCount() && !Terminated; ++i) {
                filter->OnBeginPage();
                EMFPages->ExportPage(i, views);
                UpdateProgress(i + 1, true);
                filter->OnEndPage();
            }
            return !Terminated;
        });
        gProgressShowsTotal = false;
        filter->OnEndDoc();
        file.Flush();
    } catch (...) {
        gProgressShowsTotal = false;
        rpExportFilter = saved;
        throw;
    }
    rpExportFilter = saved;
}

void TrpReport::EditPreparedReport(int index)
{
    if (!rpDesignReportProc || index < 0 || index >= EMFPages->GetCount()) return;
    TMemoryStream design;
    SaveToStream(&design);
    Pages->Clear();
    TrpPageInfo* info = EMFPages->GetPageInfo(index);
    EMFPages->ObjectsToPage(index);
    TrpPage* page = info->Page;
    info->Page = nullptr;
    Pages->Adopt(page);
    rpDesignerModified = false;
    auto restore = [&] {
        // The page goes back to the prepared page (or is freed); the design
        // comes back from the stream.
        TrpPage* edited = Pages->GetCount() > 0 ? Pages->Extract(0) : nullptr;
        Pages->Clear();
        if (edited) {
            delete info->Page;
            info->Page = edited;
        }
        design.SetPosition(0);
        LoadFromStream(&design);
    };
    try {
        rpDesignReportProc(this);
        const bool save = rpDesignerModified && Application &&
                          Application->MessageBox("Save changes?", "Confirm", MB_YESNO | MB_ICONQUESTION) == IDYES;
        restore();
        if (save) EMFPages->PageToObjects(index);
        delete info->Page;
        info->Page = nullptr;
    } catch (...) {
        restore();
        delete info->Page;
        info->Page = nullptr;
        throw;
    }
}

void TrpReport::LoadPreparedReport(const std::string& fileName)
{
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    EMFPages->LoadFromStream(&f);
    CanRebuild = false;
}

void TrpReport::SavePreparedReport(const std::string& fileName)
{
    TMemoryStream m;
    EMFPages->SaveToStream(&m);
    rpReplaceFile(fileName, m);
}

int TrpReport::FindVariable(const std::string& name) const
{
    return Variables->IndexOf(" " + name);
}

void TrpReport::GetCategoryList(TStrings* list) const
{
    list->Clear();
    for (int i = 0; i < Variables->GetCount(); ++i) {
        const std::string& line = Variables->Get(i);
        if (!line.empty() && line[0] != ' ') list->Add(line);
    }
}

void TrpReport::GetVarList(int catNo, TStrings* list) const
{
    list->Clear();
    int category = -1;
    int i = 0;
    for (; i < Variables->GetCount(); ++i) {
        const std::string& line = Variables->Get(i);
        if (!line.empty() && line[0] != ' ' && ++category == catNo) break;
    }
    for (++i; i < Variables->GetCount(); ++i) {
        const std::string& line = Variables->Get(i);
        if (line.empty() || line[0] != ' ') break;
        list->Add(line.substr(1));
    }
}

bool TrpReport::ChangePrinter(int oldIndex, int newIndex)
{
    TrpPrinter* printer = rpGlobalPrinter();
    auto applyPaper = [this] {
        for (int i = 0; i < Pages->GetCount(); ++i) {
            TrpPage* p = Pages->GetPage(i);
            p->ChangePaper(p->PaperSize, p->PaperWidth, p->PaperHeight, p->Orientation);
        }
    };
    try {
        printer->SetPrinterIndex(newIndex);
        printer->PaperSize = -1;
        applyPaper();
        return true;
    } catch (const Exception&) {
        ErrorBox("Printer selected is not valid");
        printer->SetPrinterIndex(oldIndex);
        printer->PaperSize = -1;
        applyPaper();
        return false;
    }
}

void TrpReport::SetPrinterTo(const std::string& printerName)
{
    if (PrintToDefault) return;
    TrpPrinter* printer = rpGlobalPrinter();
    const int index = printer->Printers->IndexOf(printerName);
    if (index >= 0) printer->SetPrinterIndex(index);
}

std::vector<int> rpParsePageList(const std::string& text, int lastPage)
{
    std::string s;
    for (char c : text)
        if (c != ' ') s += c;
    std::vector<int> pages;
    if (s.empty()) return pages;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = s.find(',', start);
        const std::string item = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t dash = item.find('-', 1);
        if (dash == std::string::npos) {
            pages.push_back(DecimalStrToInt(item));
        } else {
            const int a = DecimalStrToInt(item.substr(0, dash));
            const int b = DecimalStrToInt(item.substr(dash + 1));
            // "1-2000000000" would list two thousand million numbers, and
            // one ending at the largest integer would never end; so would
            // one from far below the first page ("-2000000000-2"), which
            // starts at 0, or at its end when that is below 0.
            const int64_t begin = std::max<int64_t>(a, std::min(b, 0));
            const int64_t end = std::min<int64_t>(b, std::max<int64_t>(begin, int64_t{lastPage} + 1));
            for (int64_t n = begin; n <= end; ++n) pages.push_back(static_cast<int>(n));
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return pages;
}

namespace {

// The virtual printer keeps its paper to itself; when it prints (to a PDF
// file) the platform printer takes the page's paper.
void ApplyPaperToDevice(TPrinter* printer, const TrpPageInfo* info)
{
    if (!rpGlobalPrinter()->IsVirtual()) return;
    TDeviceMode mode = printer->GetDeviceMode();
    mode.Fields = DM_PAPERSIZE | DM_ORIENTATION | DM_PAPERLENGTH | DM_PAPERWIDTH;
    mode.PaperSize = static_cast<int16_t>(info->pgSize);
    // The device takes the sheet upright and turns it itself.
    const bool landscape = info->pgOr == 1;
    mode.PaperWidth = static_cast<int16_t>(landscape ? info->pgHeight : info->pgWidth);
    mode.PaperLength = static_cast<int16_t>(landscape ? info->pgWidth : info->pgHeight);
    mode.Orientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    printer->SetDeviceMode(mode);
}

}  // namespace

void TrpReport::PrintPreparedReportDlg(const std::string& pages, int copies)
{
    rpCurReport = this;
    rpMasterReport = this;
    Terminated = false;
    RunWithProgress("Report preparing", "Printing page:", [&] {
        PrintPreparedReport(pages, copies);
        return !Terminated;
    });
}

void TrpReport::PrintPreparedReport(const std::string& pages, int copies)
{
    rpCurReport = this;
    rpMasterReport = this;
    if (EMFPages->GetCount() == 0) return;
    TPrinter* device = Printer();
    TrpPrinter* printer = rpGlobalPrinter();
    printer->SetPrinter(device);
    const std::vector<int> list = rpParsePageList(pages, EMFPages->GetCount());
    std::vector<bool> listed(static_cast<std::size_t>(EMFPages->GetCount()) + 1, list.empty());
    for (int n : list)
        if (n >= 1 && n <= EMFPages->GetCount()) listed[static_cast<std::size_t>(n)] = true;
    if (copies < 1) copies = 1;
    const TrpPageInfo* firstPage = EMFPages->GetPageInfo(0);
    printer->SetPrinterInfo(firstPage->pgSize, firstPage->pgWidth, firstPage->pgHeight, firstPage->pgOr);
    ApplyPaperToDevice(device, firstPage);
    device->Title = "DovoRurazu: " + (Title.empty() ? std::string("Untitled") : Title);
    // A PDF file is titled and named after the report alone.
    device->DocumentTitle = Title.empty() ? std::string("Untitled") : Title;
    device->BeginDoc();
    bool first = true;
    TrpRecordViews views;
    for (int i = 0; i < EMFPages->GetCount(); ++i) {
        if (!listed[static_cast<std::size_t>(i) + 1]) continue;
        for (int c = 0; c < copies; ++c) {
            PrintPage(i, first, views);
            first = false;
            if (Terminated) {
                device->Abort();
                return;
            }
        }
    }
    device->EndDoc();
}

void TrpReport::PrintPage(int index, bool first, TrpRecordViews& views)
{
    TPrinter* device = Printer();
    TrpPrinter* printer = rpGlobalPrinter();
    TrpPageInfo* info = EMFPages->GetPageInfo(index);
    if (!printer->IsEqual(info->pgSize, info->pgWidth, info->pgHeight, info->pgOr)) {
        // A sheet of another paper. The job goes on (a new job would start a
        // new output file): the device changes paper for the next sheet.
        printer->SetPrinterInfo(info->pgSize, info->pgWidth, info->pgHeight, info->pgOr);
        ApplyPaperToDevice(device, info);
        if (!first) device->NewPage();
    } else if (!first) {
        device->NewPage();
    }
    printer->FillPrinterInfo(info->PrnInfo);
    const int offX = device->GetPhysicalOffsetX(), offY = device->GetPhysicalOffsetY();
    const TRect r = info->pgMargins
                        ? TRect{-offX, -offY, device->GetPhysicalWidth() - offX, device->GetPhysicalHeight() - offY}
                        : TRect{0, 0, device->GetPageWidth(), device->GetPageHeight()};
    EMFPages->Print(index, device->GetCanvas(), r, views);
    UpdateProgress(index + 1);
}

void rpStartup()
{
    rpBandHatch();
    rpRefCanvas();
    rpLanguageStartup();
    rpGlobalPrinter()->SetPrinter(Printer());
}

void rpShutdown()
{
    delete gProgressForm;
    gProgressForm = nullptr;
    rpLanguageShutdown();
    rpGlobalPrinter()->SetPrinter(nullptr);
}

void TrpCompositeReport::BuildReport()
{
    CanRebuild = true;
    rpPageNo = 0;
    for (std::size_t i = 0; i < Reports.size() && !Terminated; ++i) {
        TrpReport* r = Reports[i];
        TrpReport* next = i + 1 < Reports.size() ? Reports[i + 1] : nullptr;
        const bool nextOnPrevPage =
            next && next->Pages->GetCount() > 0 && next->Pages->GetPage(0)->PrintToPrevPage;
        gNextReportOnPrevPage = nextOnPrevPage;
        if (FFirstPass && r->OnBeginDoc) r->OnBeginDoc(r);
        // The report forms its pages into this report's prepared pages.
        TrpEMFPages* own = r->EMFPages;
        r->EMFPages = EMFPages;
        try {
            r->BuildReport();
        } catch (...) {
            r->EMFPages = own;
            gNextReportOnPrevPage = false;
            throw;
        }
        r->EMFPages = own;
        if (FinalPass && r->OnEndDoc) r->OnEndDoc(r);
        rpAppendPage = nextOnPrevPage;
        rpCurReport = this;
    }
    gNextReportOnPrevPage = false;
}
