// The JPEG path of the data-aware picture: any bytes after a JPEG signature
// stored in a photo column, shown by a TDsDbImage bound to it and drawn. The
// picture shows or stays empty; a header that claims more than the data (or
// the pixel cap) allows is refused before anything is allocated for it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "controls/image/DsImage.h"
#include "db/MemDataSet.h"
#include "gui/Forms.h"
#include "gui/QtSupport.h"
#include "support/CraftedPictures.h"
#include "support/FuzzSeeds.h"
#include "support/QtJpeg.h"

namespace {

TForm* Form = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnsureQtApplication();
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 200, 200);
    MaybeWriteFuzzSeeds({QtJpeg(30, 20, false), QtJpeg(7, 300, true), crafted::Jpeg(16, 16, 1),
                         crafted::Jpeg(60000, 60000, 66), crafted::Jpeg(16000, 16000, 60),
                         crafted::Jpeg(16, 16, 1, true), crafted::Jpeg(16384, 16384, 109, true),
                         crafted::ProgressiveAcFirstJpeg(16384, 16384), crafted::ProgressiveManyScansJpeg(2048, 2048, 1000),
                         crafted::SubsampledFirstScanJpeg(8192, 8192, 16384)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // The column's first bytes pick the JPEG reader.
    if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xD8') bytes.insert(0, "\xFF\xD8");
    auto* table = new TMemDataSet(Form, {{"ID", ftInteger, 0}, {"FOTO", ftGraphic, 0}});
    table->AddRow({Variant(1), Variant(bytes)});
    auto* source = new TDataSource(Form);
    source->SetDataSet(table);
    auto* photo = new TDsDbImage(Form);
    photo->SetParent(Form);
    photo->SetBounds(0, 0, 92, 122);
    photo->SetStretch(true);
    photo->SetDataSource(source);
    photo->SetDataField("FOTO");
    table->Open();
    if (!photo->GetPictureLoaded()) std::abort();
    if (TGraphic* graphic = photo->GetPicture()->GetGraphic()) {
        TBitmap canvas;
        canvas.SetSize(40, 40);
        canvas.GetCanvas()->StretchDraw(Rect(0, 0, 40, 40), graphic);
    }
    delete photo;
    delete source;
    delete table;
    return 0;
}
