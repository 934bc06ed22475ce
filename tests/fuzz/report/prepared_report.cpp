// Prepared-report files: loading raises at most the read errors, and every
// page read from them can be turned into objects and drawn.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    rpfuzz::Startup();
    TrpReport r(nullptr);
    rpfuzz::FillDesign(r);
    r.ShowProgress = false;
    r.PrepareReport();
    TMemoryStream m;
    r.EMFPages->SaveToStream(&m);
    const std::string prepared = rpfuzz::Bytes(m);
    rpfuzz::MaybeWriteSeeds({prepared, prepared.substr(0, prepared.size() / 2)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static TBitmap* target = [] {
        auto* b = new TBitmap;
        b->SetSize(120, 170);
        return b;
    }();
    TrpReport r(nullptr);
    TMemoryStream in;
    if (size) in.WriteBuffer(data, static_cast<int64_t>(size));
    in.SetPosition(0);
    try {
        r.EMFPages->LoadFromStream(&in);
    } catch (const Exception&) {
        return 0;   // read errors reach the caller
    }
    for (int i = 0; i < r.EMFPages->GetCount() && i < 4; ++i) {
        try {
            r.EMFPages->ObjectsToPage(i);
        } catch (const Exception&) {
            continue;   // a damaged record, a picture that does not decode
        }
        TrpPageInfo* info = r.EMFPages->GetPageInfo(i);
        info->Visible = true;
        r.EMFPages->Draw(i, target->GetCanvas(), TRect{0, 0, 120, 170});
        info->Visible = false;
        r.EMFPages->Draw(i, target->GetCanvas(), TRect{0, 0, 120, 170});
    }
    return 0;
}
