// Shared start-up of the report engine's fuzz programs. Each program has
// seeds of its own: run with QUORVIA_FUZZ_SEEDS=<folder> it writes them
// there and ends (scripts/fuzz does that before fuzzing).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/DialogSeam.h"
#include "gui/QtSupport.h"
#include "report/RP_BarC.h"
#include "report/RP_Memo.h"
#include "report/RP_Report.h"
#include "report/RP_Rich.h"
#include "support/FuzzSeeds.h"

namespace rpfuzz {

// Answers every box the engine shows (the load error box) at once.
class SilentResponder : public TDialogResponder {
public:
    TModalResult Message(const TMessageRequest&) override { return mrOk; }
    bool InputQuery(const TInputRequest&, std::string&) override { return false; }
    bool FileDialog(const TFileRequest&, std::vector<std::string>&, int&) override { return false; }
    bool BrowseFolder(const TFolderRequest&, std::string&) override { return false; }
};

inline void Startup()
{
    static SilentResponder responder;
    SetDialogResponder(&responder);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureQtApplication();
    rpStartup();
    rpRichStartup();
    rpBarCodeStartup();
    // Freed before the engine's own tables go at exit, so the leak check
    // sees what a run left behind, not the engine's start-up.
    std::atexit([] {
        rpBarCodeShutdown();
        rpRichShutdown();
        rpShutdown();
    });
}

// Writes the seeds and ends the process when asked to.
inline void MaybeWriteSeeds(const std::vector<std::string>& seeds) { MaybeWriteFuzzSeeds(seeds); }

inline std::string Bytes(TMemoryStream& m)
{
    std::string b(static_cast<std::size_t>(m.GetSize()), '\0');
    m.SetPosition(0);
    if (!b.empty()) m.ReadBuffer(b.data(), m.GetSize());
    return b;
}

// A design with one object of every kind on a band that runs three times.
inline void FillDesign(TrpReport& r)
{
    r.Pages->Clear();
    r.Pages->Add();
    TrpPage* page = r.Pages->GetPage(0);
    auto add = [page](TrpView* v, int32_t left, int32_t top, int32_t w, int32_t h) {
        v->SetBounds(left, top, w, h);
        page->Objects.push_back(v);
        return v;
    };
    auto* band = static_cast<TrpBandView*>(add(new TrpBandView, 0, 100, 700, 60));
    band->SetBandType(btMasterData);
    band->FormatStr = "3";
    auto* memo = static_cast<TrpMemoView*>(add(new TrpMemoView, 10, 105, 200, 20));
    memo->Memo->SetText("Linha [LINE#] de [PAGE#]\r\n[COPY('abcdef', 2, 3)]");
    memo->Script->SetText("if [LINE#] = 2 then Visible := 0");
    memo->Adjust = 4;
    add(new TrpLineView, 0, 130, 300, 0);
    auto* pic = static_cast<TrpPictureView*>(add(new TrpPictureView, 400, 105, 50, 30));
    TBitmap bmp;
    bmp.SetSize(3, 2);
    pic->Picture->SetGraphic(&bmp);
    auto* rich = static_cast<TrpRichView*>(add(new TrpRichView, 220, 105, 150, 40));
    rich->RichEdit->LoadFromString("{\\rtf1 Nota [LINE#]}");
    auto* bar = static_cast<TrpBarCodeView*>(add(new TrpBarCodeView, 480, 105, 100, 40));
    bar->Memo->SetText("12345678");
    const int i = r.Values->AddValue();
    r.Values->Items->Put(i, "Total");
    r.Values->GetValue(i)->Kind = vtFRVar;
    r.Values->GetValue(i)->FieldName = "[LINE#] + 1";
    r.Variables->SetText("Aluno\r\n NOME");
}

}  // namespace rpfuzz
