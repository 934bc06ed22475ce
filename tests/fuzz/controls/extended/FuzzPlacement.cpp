// Any text as the INI file a form's placement is kept in: the form shows
// with what it restores (or its own bounds where the file holds nothing it
// can take), saves its placement back and closes, never a fault; the bounds
// it takes stay within the window system's coordinates.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "controls/extended/Placemnt.h"
#include "gui/Forms.h"
#include "gui/QtSupport.h"
#include "support/FuzzSeeds.h"

namespace {

std::string FileName() {
    static const std::string name = "/tmp/quorvia-fuzz-placement-" + std::to_string(::getpid()) + ".ini";
    return name;
}

class TPlacedForm : public TForm {
public:
    explicit TPlacedForm(TComponent* owner) : TForm(owner) {
        SetBorderStyle(TFormBorderStyle::bsSizeable);
        Placement = new TFormPlacement(this);
        Placement->SetIniFileName(FileName());
    }
    TFormPlacement* Placement;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MaybeWriteFuzzSeeds({
        "[TPlacedForm]\nFlags=0\nShowCmd=1\nPixelsPerInch=96\nMinMaxPos=-1,-1,-1,-1\nNormPos=40,50,340,250\n"
        "Visible=0\nFormVersion=0\n",
        "[TPlacedForm]\nShowCmd=3\nPixelsPerInch=96\nNormPos=-32768,-32768,32767,32767\nActiveControl=x\n",
        "[TPlacedForm]\nShowCmd=2\nNormPos=1 2 3 4\nMinMaxPos=2147483647,,-2147483648\n",
    });
    EnsureQtApplication();
    Application->Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    {
        std::ofstream out(FileName(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto* form = new TPlacedForm(nullptr);
    form->SetBounds(10, 20, 300, 200);
    form->Show();
    const TRect r = form->GetBoundsRect();
    if (r.Left < -32768 || r.Top < -32768 || r.Right > 65535 || r.Bottom > 65535) std::abort();
    (void)form->CloseQuery();
    delete form;
    std::remove(FileName().c_str());
    return 0;
}
