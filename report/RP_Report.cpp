#include "report/RP_Report.h"

#include <memory>

#include "db/DB.h"
#include "gui/Forms.h"
#include "report/RP_DSet.h"
#include "report/RP_Stream.h"

TrpDataManager* rpDataManager = nullptr;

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
    Pages->Clear();
    Pages->Add();
    rpShowUnsupportedFormat();
}

void TrpReport::LoadFromStream(TStream* stream)
{
    rpCurReport = this;
    try {
        rpStreamVersion = rpReadByte(stream);
        if (rpStreamVersion < 21) {
            // The oldest layout has no version byte.
            rpStreamVersion = 21;
            stream->SetPosition(0);
        }
        if (rpStreamVersion > rpCurrentStreamVersion) {
            rpShowUnsupportedFormat();
            return;
        }
        Pages->LoadFromStream(stream);
    } catch (const std::exception&) {
        LoadFailed();
    }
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
    FileName = fileName;
}

void TrpReport::SaveToFile(const std::string& fileName)
{
    TFileStream f(fileName, fmCreate);
    SaveToStream(&f);
}

void TrpReport::SaveTemplate(const std::string& fileName, const TStrings* comments, TBitmap* bitmap)
{
    rpCurReport = this;
    rpStreamVersion = rpCurrentStreamVersion;
    TFileStream f(fileName, fmCreate);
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
        try {
            Pages->LoadFromStream(&f);
        } catch (const std::exception&) {
            LoadFailed();
        }
        return;
    }
    rpReadMemo(&f, comments);
    rpReadInt(&f);
    if (bitmap) bitmap->SetSize(0, 0);
    if (rpReadByte(&f) == 1 && bitmap) bitmap->LoadFromStream(&f);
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

bool TrpReport::PrepareReport()
{
    rpDocMode = dmPrinting;
    rpMasterReport = this;
    rpCurReport = this;
    if (OnBeginDoc) OnBeginDoc(this);
    const bool done = DoPrepareReport();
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
        DoublePass = false;
        const bool done = DoPrepareReport();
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
    rpErrorOccured = false;
    rpErrorText.clear();
    const bool multiple = ReportType == TrpReportType::rtMultiple && Dataset;
    if (multiple) {
        Dataset->Init();
        Dataset->First();
    }
    for (int i = 0; i < Pages->GetCount(); ++i) Pages->GetPage(i)->IsSubReportPage = false;
    for (int i = 0; i < Pages->GetCount(); ++i) {
        TrpPage* p = Pages->GetPage(i);
        rpCurPage = p;
        p->InitReport();
        // A master data band without a source of its own takes the report's.
        if (!multiple && Dataset && p->Bands[btMasterData]->View && !p->Bands[btMasterData]->DataSet) {
            p->Bands[btMasterData]->DataSet = Dataset;
            Dataset->Init();
        }
    }
    do {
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
            if (!last && Pages->GetPage(i + 1)->PrintToPrevPage) {
                rpAppendPage = true;
                --rpPageNo;
            } else {
                rpPageNo = EMFPages->GetCount();
            }
        }
        if (multiple && !Terminated) Dataset->Next();
    } while (multiple && !Terminated && !Dataset->Eof());
    for (int i = 0; i < Pages->GetCount(); ++i) {
        TrpPage* p = Pages->GetPage(i);
        // The report's own dataset is not the band's to exit.
        if (p->Bands[btMasterData] && p->Bands[btMasterData]->DataSet == Dataset && !p->Bands[btMasterData]->IsVirtualDS) {
            if (!multiple && Dataset) Dataset->Exit();
            p->Bands[btMasterData]->DataSet = nullptr;
        }
        p->DoneReport();
    }
    if (multiple) Dataset->Exit();
}
