#include "report/RP_EMF.h"

#include <memory>

#include "report/RP_Page.h"
#include "report/RP_Report.h"
#include "report/RP_Stream.h"

void TrpEMFPages::Insert(int index, TrpPage* page)
{
    auto* info = new TrpPageInfo;
    info->Stream = new TMemoryStream;
    rpStreamVersion = rpCurrentStreamVersion;
    rpWriteByte(info->Stream, rpCurrentStreamVersion);
    info->pgSize = static_cast<uint16_t>(page->PaperSize);
    info->pgWidth = page->PaperWidth;
    info->pgHeight = page->PaperHeight;
    info->pgOr = page->Orientation;
    info->pgMargins = page->UseMargins ? 1 : 0;
    info->PrnInfo = page->PrnInfo;
    if (index < 0 || index >= GetCount())
        FPages.push_back(info);
    else
        FPages.insert(FPages.begin() + index, info);
}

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
    delete info->Page;
    delete info->Stream;
    delete info;
    FPages.erase(FPages.begin() + index);
}

void TrpEMFPages::Clear()
{
    while (!FPages.empty()) Delete(0);
}

void TrpEMFPages::ObjectsToPage(int index)
{
    TrpPageInfo* info = FPages.at(index);
    delete info->Page;
    info->Page = nullptr;
    auto page = std::make_unique<TrpPage>(info->pgSize, info->pgWidth, info->pgHeight, info->pgOr);
    TMemoryStream* s = info->Stream;
    s->SetPosition(0);
    rpStreamVersion = rpReadByte(s);
    while (s->GetPosition() < s->GetSize()) {
        const uint8_t typ = rpReadByte(s);
        const std::string className = typ == otAddIn ? rpReadString(s) : std::string();
        std::unique_ptr<TrpView> v(rpCreateViewObject(typ, className));
        if (!v) throw EReadError("Unknown report object type " + std::to_string(typ));
        v->IsPrepared = true;
        v->LoadFromStream(s);
        v->IsPrepared = false;
        page->Objects.push_back(v.release());
    }
    info->Page = page.release();
}
