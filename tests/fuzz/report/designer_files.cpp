// The report designer's files: any bytes as a layout (File > Open) or as a
// template (New from a template, and the template chooser's description and
// picture), loaded into the designer's report and every page drawn on the
// designer's surface. The load ends in a design or the format error, and
// drawing a loaded design ends.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "FuzzSupport.h"
#include "report/RP_Stream.h"
#include "report/designer/RP_Desgn.h"

namespace {

TrpDesignerForm* Designer = nullptr;

std::string TemplateFile() {
    static const std::string name = "/tmp/quorvia-fuzz-template-" + std::to_string(::getpid()) + ".rlt";
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    rpfuzz::Startup();
    rpDesignerStartup();
    std::atexit(rpDesignerShutdown);
    Designer = rpDesignerForm();
    TrpReport r(nullptr);
    rpfuzz::FillDesign(r);
    r.Pages->GetPage(0)->ColCount = 3;
    TMemoryStream m;
    r.SaveToStream(&m);
    const std::string design = rpfuzz::Bytes(m);
    TStringList comments;
    comments.Add("Cartão");
    r.SaveTemplate(TemplateFile(), &comments, nullptr);
    std::ifstream in(TemplateFile(), std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The damaged files that crashed and hung the designer: a band of type
    // 32 (past the band names) and a page of 16,580,609 columns.
    auto damaged = [&](const std::function<void(TrpPage*)>& damage, bool asTemplate) {
        TrpReport d(nullptr);
        rpfuzz::FillDesign(d);
        damage(d.Pages->GetPage(0));
        if (asTemplate) {
            d.SaveTemplate(TemplateFile(), &comments, nullptr);
            std::ifstream t(TemplateFile(), std::ios::binary);
            return "T" + std::string((std::istreambuf_iterator<char>(t)), std::istreambuf_iterator<char>());
        }
        TMemoryStream s;
        d.SaveToStream(&s);
        return "L" + rpfuzz::Bytes(s);
    };
    auto bandType32 = [](TrpPage* p) {
        for (TrpView* v : p->Objects)
            if (v->Typ == otBand) v->FrameTyp = static_cast<uint16_t>((v->FrameTyp & 0xFF00) | 32);
    };
    auto manyColumns = [](TrpPage* p) { p->ColCount = 16580609; };
    rpfuzz::MaybeWriteSeeds({"L" + design, "T" + stored, "L" + design.substr(0, design.size() / 2),
                             damaged(bandType32, false), damaged(bandType32, true), damaged(manyColumns, false),
                             damaged(manyColumns, true)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 65536) return 0;
    TrpReport r(nullptr);
    rpCurReport = &r;
    if (data[0] == 'T') {
        {
            std::ofstream out(TemplateFile(), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
        }
        try {
            TStringList comments;
            TBitmap picture;
            r.LoadTemplate(TemplateFile(), &comments, &picture, false);
        } catch (const std::exception&) {
            // The chooser shows no description for a damaged template.
        }
        try {
            r.LoadTemplate(TemplateFile(), nullptr, nullptr, true);
        } catch (const std::exception&) {
            // A template too short for its header.
        }
    } else {
        TMemoryStream in;
        in.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
        in.SetPosition(0);
        r.LoadFromStream(&in);
    }
    if (r.Pages->GetCount() == 0) r.Pages->Add();
    for (int i = 0; i < r.Pages->GetCount() && i < 4; ++i) {
        Designer->SetCurrentPage(i);
        Designer->RedrawPage();
    }
    Designer->Page = nullptr;
    rpCurPage = nullptr;
    rpCurReport = nullptr;
    return 0;
}
